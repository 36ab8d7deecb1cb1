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
    korvane::history_harness::HarnessConfig config;
    config.keepAll = true;
    config.durable = (settings & SETTING_VOLATILE) == 0;
    config.appAck = (settings & SETTING_APP_ACK) != 0;
    config.maxSamples = (settings & SETTING_SAMPLE_MAXIMUM) != 0 ? 100 : -1;
    property_ = harness_.property(config);
    property_.singleInstance = (settings & SETTING_UNKEYED) != 0 ? 1 : 0;
    property_.supportsRequiredSubscriptions = (settings & SETTING_REQUIRED_SUBSCRIPTIONS) != 0 ? 1 : 0;
    property_.virtualWriterInfoEnabled = (settings & SETTING_VIRTUAL_WRITER_INFO) != 0 ? 1 : 0;
    property_.inlineQosMaxSize = 64;
    const int count = (settings & SETTING_TWO_ENCAPSULATIONS) != 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      encapsulations_.push_back(QEXEncapsulationInfo{static_cast<uint32_t>(i + 1), 0, 0, 0});
      sampleSizes_.push_back(ZOVA_WriterHistory_SizeAndAlignment{64, 4});
      keySizes_.push_back(ZOVA_WriterHistory_SizeAndAlignment{property_.singleInstance ? 0 : 20, 4});
    }
    property_.encapsulationCount = count;
    property_.encapsulationInfos = encapsulations_.data();
    property_.serializedSampleMaxSizes = sampleSizes_.data();
    property_.serializedKeyMaxSizes = keySizes_.data();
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
  int32_t create(const std::vector<std::pair<std::string, std::string>> &attributes) {
    std::vector<std::pair<std::string, std::string>> all = attributes;
    all.emplace_back("dsn", "fuzz");
    all.emplace_back("driver_ptr", korvane::test::FakeOdbcDriver::recordText());
    std::vector<ZOVA_WriterHistory_Attribute> list;
    for (auto &a : all) {
      list.push_back(ZOVA_WriterHistory_Attribute{a.first.data(), a.second.data()});
    }
    ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                        list.data()};
    return plugin_->create_history(plugin_, &history_, &property_, &harness_.listener, &writerGuid(), &writerGuid(),
                                   &seq, &harness_.clock.clock, reinterpret_cast<REDAExclusiveArea *>(&area_));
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
  ZOVA_WriterHistory_Property &property() { return property_; }

 private:
  int64_t heap_ = 0;
  int handles_ = 0;
  int area_ = 0;  // the writer's exclusive area as the connections key it; never entered
  korvane::history_harness::HistoryHarness harness_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  ZOVA_WriterHistory_Property property_{};
  std::vector<QEXEncapsulationInfo> encapsulations_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> sampleSizes_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> keySizes_;
};

}  // namespace odbc_fuzz
