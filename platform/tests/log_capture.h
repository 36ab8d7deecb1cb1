// Test helper: captures the log and print output with the masks of the OS layer, the clocks and the
// ODBC driver loader fully enabled (or the OS layer's alone, at chosen levels), and restores the
// process-wide log state afterwards. A layer's capture derives from it and opens its own module's
// masks as well (openModule).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace korvane::test {

class LogCapture {
 public:
  using GetBitmaps = void (*)(uint32_t *submoduleMask, uint32_t *instrumentationMask);
  using SetBitmaps = void (*)(uint32_t submoduleMask, uint32_t instrumentationMask);

  LogCapture() {
    openModule(&QEXOsapiLog_getBitmaps, &QEXOsapiLog_setBitmaps);
    openModule(&QEXClockLog_getBitmaps, &QEXClockLog_setBitmaps);
    openModule(&DLDRIVERLog_getBitmaps, &DLDRIVERLog_setBitmaps);
    start();
  }
  ~LogCapture() {
    QEXLog_setPrintFunction(nullptr);
    QEXLog_setOutputFunction(nullptr);
    for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) {
      s->set(s->submoduleMask, s->instrumentationMask);
    }
  }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // The lines captured so far.
  std::vector<std::string> all() const {
    std::lock_guard<std::mutex> g(mutex());
    std::vector<std::string> out;
    for (const auto &l : lines()) out.push_back(l.second);
    return out;
  }
  // The lines the calling thread logged, joined: for checks on what a call says while the
  // participants' own threads log beside it.
  std::string textOfThisThread() const {
    std::lock_guard<std::mutex> g(mutex());
    std::string s;
    for (const auto &l : lines()) {
      if (l.first == std::this_thread::get_id()) s += l.second;
    }
    return s;
  }
  // How many captured lines contain the text.
  int count(const std::string &text) const {
    int n = 0;
    for (const std::string &l : all()) {
      if (l.find(text) != std::string::npos) {
        ++n;
      }
    }
    return n;
  }
  bool contains(const std::string &text) const { return count(text) > 0; }
  // The captured lines joined, for checks on text that spans several outputs.
  std::string text() const {
    std::string s;
    for (const std::string &l : all()) {
      s += l;
    }
    return s;
  }
  void clear() {
    std::lock_guard<std::mutex> g(mutex());
    lines().clear();
  }

 protected:
  // Opens only the OS layer's masks, at the given levels, and leaves the clocks' and the driver
  // loader's as they are: for a layer that checks the OS layer's errors among its own lines.
  explicit LogCapture(uint32_t osLevels) {
    openModule(&QEXOsapiLog_getBitmaps, &QEXOsapiLog_setBitmaps, osLevels);
    start();
  }

  // Sets a module's masks for the capture's lifetime (every submodule, the given levels); the
  // destructor restores them, the last opened first.
  void openModule(GetBitmaps get, SetBitmaps set, uint32_t levels = 0xFFFFFFFFu) {
    Saved s{set, 0, 0};
    get(&s.submoduleMask, &s.instrumentationMask);
    saved_.push_back(s);
    set(0xFFFFFFFFu, levels);
  }

 private:
  void start() {
    clear();
    QEXLog_setOutputFunction(&capture);
    QEXLog_setPrintFunction(&capture);
  }

  struct Saved {
    SetBitmaps set;
    uint32_t submoduleMask;
    uint32_t instrumentationMask;
  };

  static std::mutex &mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<std::thread::id, std::string>> &lines() {
    static std::vector<std::pair<std::thread::id, std::string>> l;
    return l;
  }
  static int capture(const char *text) {
    std::lock_guard<std::mutex> g(mutex());
    lines().emplace_back(std::this_thread::get_id(), text != nullptr ? text : "");
    return 0;
  }

  std::vector<Saved> saved_;
};

// Test helper: every module's level mask at errors only, as a process starts, for tests of what
// the default levels let through; the masks as they were come back afterwards.
class ErrorLevelsOnly {
 public:
  ErrorLevelsOnly() {
    for (const Module &m : modules()) {
      Saved s{m.set, 0, 0};
      m.get(&s.submoduleMask, &s.instrumentationMask);
      saved_.push_back(s);
      m.set(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
    }
  }
  ~ErrorLevelsOnly() {
    for (const Saved &s : saved_) s.set(s.submoduleMask, s.instrumentationMask);
  }
  ErrorLevelsOnly(const ErrorLevelsOnly &) = delete;
  ErrorLevelsOnly &operator=(const ErrorLevelsOnly &) = delete;

 private:
  struct Module {
    LogCapture::GetBitmaps get;
    LogCapture::SetBitmaps set;
  };
  struct Saved {
    LogCapture::SetBitmaps set;
    uint32_t submoduleMask;
    uint32_t instrumentationMask;
  };
  static std::vector<Module> modules() {
    return {{&QEXOsapiLog_getBitmaps, &QEXOsapiLog_setBitmaps},
            {&QEXClockLog_getBitmaps, &QEXClockLog_setBitmaps},
            {&QEXEventLog_getBitmaps, &QEXEventLog_setBitmaps},
            {&ADVLOGLog_getBitmaps, &ADVLOGLog_setBitmaps},
            {&REDALog_getBitmaps, &REDALog_setBitmaps},
            {&ZOVA_TransportLog_getBitmaps, &ZOVA_TransportLog_setBitmaps},
            {&QEXNetioLog_getBitmaps, &QEXNetioLog_setBitmaps},
            {&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps},
            {&MIGLog_getBitmaps, &MIGLog_setBitmaps},
            {&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps},
            {&WriterHistoryLog_getBitmaps, &WriterHistoryLog_setBitmaps},
            {&PRESLog_getBitmaps, &PRESLog_setBitmaps},
            {&DISCLog_getBitmaps, &DISCLog_setBitmaps},
            {&DLDRIVERLog_getBitmaps, &DLDRIVERLog_setBitmaps}};
  }
  std::vector<Saved> saved_;
};

}  // namespace korvane::test
