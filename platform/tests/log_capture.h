// Test helper: captures the log output of the OS layer, the clocks and the ODBC driver loader with
// every level enabled,
// and restores the process-wide log state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"

namespace korvane::test {

class LogCapture {
 public:
  LogCapture() {
    QEXOsapiLog_getBitmaps(&osSub_, &osInst_);
    QEXClockLog_getBitmaps(&clockSub_, &clockInst_);
    DLDRIVERLog_getBitmaps(&driverSub_, &driverInst_);
    {
      std::lock_guard<std::mutex> g(mutex());
      lines().clear();
    }
    QEXOsapiLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    QEXClockLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    DLDRIVERLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    QEXLog_setOutputFunction(&capture);
    QEXLog_setPrintFunction(&capture);
  }
  ~LogCapture() {
    QEXLog_setPrintFunction(nullptr);
    QEXLog_setOutputFunction(nullptr);
    QEXOsapiLog_setBitmaps(osSub_, osInst_);
    QEXClockLog_setBitmaps(clockSub_, clockInst_);
    DLDRIVERLog_setBitmaps(driverSub_, driverInst_);
  }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // The lines captured so far.
  std::vector<std::string> all() const {
    std::lock_guard<std::mutex> g(mutex());
    return lines();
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
  void clear() {
    std::lock_guard<std::mutex> g(mutex());
    lines().clear();
  }

 private:
  static std::mutex &mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string> &lines() {
    static std::vector<std::string> l;
    return l;
  }
  static int capture(const char *text) {
    std::lock_guard<std::mutex> g(mutex());
    lines().emplace_back(text != nullptr ? text : "");
    return 0;
  }
  uint32_t osSub_ = 0, osInst_ = 0, clockSub_ = 0, clockInst_ = 0, driverSub_ = 0, driverInst_ = 0;
};

}  // namespace korvane::test
