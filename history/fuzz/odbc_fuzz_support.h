// What the fuzz targets of the database-kept history share: a plug-in and one history over the
// recording ODBC driver (its record given as "driver_ptr"), the harness's listener and clock, a
// property chosen by a settings byte, the logs silenced, and the checks that a history created or
// refused leaves no middleware heap block, no driver handle and no driver misuse behind.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_plugin.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "testsupport/odbc_fake_driver.h"

namespace odbc_fuzz {

inline void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

inline int discardLogText(const char *) { return 0; }

// Once per process: no log text.
inline void quietStart() {
  QEXLog_setOutputFunction(&discardLogText);
  QEXLog_setPrintFunction(&discardLogText);
}

// The property's variants, one bit each of the settings byte.
enum : uint8_t {
  SETTING_UNKEYED = 0x01,
  SETTING_VOLATILE = 0x02,
  SETTING_APP_ACK = 0x04,
  SETTING_REQUIRED_SUBSCRIPTIONS = 0x08,
  SETTING_TWO_ENCAPSULATIONS = 0x10,
  SETTING_SAMPLE_MAXIMUM = 0x20,  // 100 samples at most, else unlimited
  SETTING_VIRTUAL_WRITER_INFO = 0x40,
};

inline const MIGRtpsGuid &writerGuid() {
  static const MIGRtpsGuid guid = {{0x01020304u, 0x05060708u, 0x090A0B0Cu}, 0x00000102u};
  return guid;
}

// One plug-in and at most one history over the recording driver, for one input.
class FuzzHistory {
 public:
  explicit FuzzHistory(uint8_t settings, const std::string &dbmsName = "SQLite", const std::string &version = "3.40.1") {
    // The harness (made before this body) keeps its own blocks until after the check.
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    korvane::test::FakeOdbcDriver::instance().reset(dbmsName, version);
    handles_ = korvane::test::FakeOdbcDriver::instance().openHandles();
    require(ZOVA_WriterHistory_OdbcPlugin_create(&plugin_) == 0);
    property_.make(harness_, (settings & SETTING_UNKEYED) == 0, (settings & SETTING_VOLATILE) == 0,
                   (settings & SETTING_APP_ACK) != 0, (settings & SETTING_SAMPLE_MAXIMUM) != 0 ? 100 : -1);
    property_.encapsulations((settings & SETTING_TWO_ENCAPSULATIONS) != 0 ? 2 : 1);
    ZOVA_WriterHistory_Property &p = property_.get();
    p.supportsRequiredSubscriptions = (settings & SETTING_REQUIRED_SUBSCRIPTIONS) != 0 ? 1 : 0;
    p.virtualWriterInfoEnabled = (settings & SETTING_VIRTUAL_WRITER_INFO) != 0 ? 1 : 0;
  }
  FuzzHistory(const FuzzHistory &) = delete;
  FuzzHistory &operator=(const FuzzHistory &) = delete;
  // Destroys what is left and checks that nothing outlives the input.
  ~FuzzHistory() {
    destroy();
    require(plugin_->destroy(plugin_) == 0);
    korvane::test::FakeOdbcDriver &driver = korvane::test::FakeOdbcDriver::instance();
    require(driver.openHandles() == handles_);
    require(driver.misuse().empty());
    harness_.freeBuffers();
    require(QEXOsapiHeap_g_outstandingAllocations.load() == heap_);
  }

  // create_history with the attributes, then a data source name and the recording driver's record
  // (the first of two equal names counts); the result code.
  int32_t create(const korvane::test::OdbcAttributes &attributes) {
    korvane::test::OdbcAttributes all = attributes;
    all.emplace_back("dsn", "fuzz");
    all.emplace_back("driver_ptr", korvane::test::FakeOdbcDriver::recordText());
    return korvane::test::OdbcHistory_create(plugin_, &history_, property_, harness_, all, writerGuid(), writerGuid(),
                                             reinterpret_cast<REDAExclusiveArea *>(&area_));
  }
  void destroy() {
    if (history_ != nullptr) {
      require(plugin_->destroy_history(plugin_, history_) == 0);
      history_ = nullptr;
    }
  }

  ZOVA_WriterHistory_Plugin *plugin() { return plugin_; }
  ZOVA_WriterHistory_Handle *handle() { return history_; }
  WriterHistoryOdbcHistory *history() { return static_cast<WriterHistoryOdbcHistory *>(history_); }
  ZOVA_WriterHistory_Property &property() { return property_.get(); }

 private:
  int64_t heap_ = 0;
  int handles_ = 0;
  int area_ = 0;  // the writer's exclusive area as the connections key it; never entered
  korvane::history_harness::HistoryHarness harness_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  korvane::test::OdbcHistoryProperty property_;
};

}  // namespace odbc_fuzz
