// Test helper: captures the log and print output of the transport and OS modules with every level
// enabled, and restores the process-wide log state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"

namespace korvane::test {

class TransportLogCapture {
 public:
  TransportLogCapture() {
    saveState();
    {
      std::lock_guard<std::mutex> g(mutex());
      lines().clear();
    }
    ZOVA_TransportLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    QEXOsapiLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING);
    QEXLog_setOutputFunction(&capture);
    QEXLog_setPrintFunction(&capture);
  }
  ~TransportLogCapture() {
    QEXLog_setPrintFunction(nullptr);
    QEXLog_setOutputFunction(nullptr);
    ZOVA_TransportLog_setBitmaps(sub_, inst_);
    QEXOsapiLog_setBitmaps(osSub_, osInst_);
  }
  TransportLogCapture(const TransportLogCapture &) = delete;
  TransportLogCapture &operator=(const TransportLogCapture &) = delete;

  std::vector<std::string> all() const {
    std::lock_guard<std::mutex> g(mutex());
    return lines();
  }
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
  std::string text() const {
    std::string t;
    for (const std::string &l : all()) {
      t += l;
    }
    return t;
  }

 private:
  void saveState() {
    ZOVA_TransportLog_getBitmaps(&sub_, &inst_);
    QEXOsapiLog_getBitmaps(&osSub_, &osInst_);
  }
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
  uint32_t sub_ = 0, inst_ = 0, osSub_ = 0, osInst_ = 0;
};

}  // namespace korvane::test
