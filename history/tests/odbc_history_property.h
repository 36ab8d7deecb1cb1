// The writer's property of a database-kept history in its tests and fuzz targets (the harness's
// property, keep all, with the encapsulation arrays it points at kept here), and create_history
// with an attribute list of name/value texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "history/tests/history_harness.h"
#include "history/writer_history.h"

namespace korvane::test {

using OdbcAttributes = std::vector<std::pair<std::string, std::string>>;

class OdbcHistoryProperty {
 public:
  // Keep all; durable (transient local) or volatile; application acknowledgement; a sample
  // maximum (-1 unlimited); keyed or single-instance; one encapsulation.
  void make(korvane::history_harness::HistoryHarness &harness, bool keyed, bool durable = true, bool appAck = false,
            int32_t maxSamples = -1) {
    korvane::history_harness::HarnessConfig config;
    config.keepAll = true;
    config.durable = durable;
    config.appAck = appAck;
    config.maxSamples = maxSamples;
    property_ = harness.property(config);
    property_.singleInstance = keyed ? 0 : 1;
    property_.inlineQosMaxSize = 64;
    encapsulations(1);
  }
  // Encapsulations with ids 1..count, each with a 64-byte data column and, keyed, a 20-byte key.
  void encapsulations(int count) {
    encapsulations_.clear();
    sampleSizes_.clear();
    keySizes_.clear();
    for (int i = 1; i <= count; ++i) {
      encapsulations_.push_back(QEXEncapsulationInfo{static_cast<uint32_t>(i), 0, 0, 0});
      sampleSizes_.push_back(ZOVA_WriterHistory_SizeAndAlignment{64, 4});
      keySizes_.push_back(ZOVA_WriterHistory_SizeAndAlignment{property_.singleInstance ? 0 : 20, 4});
    }
  }
  // The property, pointing at the arrays.
  ZOVA_WriterHistory_Property &get() {
    property_.encapsulationCount = static_cast<int32_t>(encapsulations_.size());
    property_.encapsulationInfos = encapsulations_.data();
    property_.serializedSampleMaxSizes = sampleSizes_.data();
    property_.serializedKeyMaxSizes = keySizes_.data();
    return property_;
  }

 private:
  ZOVA_WriterHistory_Property property_{};
  std::vector<QEXEncapsulationInfo> encapsulations_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> sampleSizes_;
  std::vector<ZOVA_WriterHistory_SizeAndAlignment> keySizes_;
};

// create_history through the plug-in's table with the attributes (the first of two equal names
// counts) and the harness's listener and clock.
inline int32_t OdbcHistory_create(ZOVA_WriterHistory_Plugin *plugin, ZOVA_WriterHistory_Handle **history_out,
                                  OdbcHistoryProperty &property, korvane::history_harness::HistoryHarness &harness,
                                  const OdbcAttributes &attributes, const MIGRtpsGuid &writerGuid,
                                  const MIGRtpsGuid &virtualGuid, REDAExclusiveArea *ea) {
  OdbcAttributes copy = attributes;
  std::vector<ZOVA_WriterHistory_Attribute> list;
  for (auto &a : copy) {
    list.push_back(ZOVA_WriterHistory_Attribute{a.first.data(), a.second.data()});
  }
  ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                      list.data()};
  return plugin->create_history(plugin, history_out, &property.get(), &harness.listener, &writerGuid, &virtualGuid,
                                &seq, &harness.clock.clock, ea);
}

}  // namespace korvane::test
