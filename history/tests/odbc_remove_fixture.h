// What the removal and making-room tests of the database-kept history share: a keyed history over
// SQLite, the private PostgreSQL cluster or the recording driver, driven through the plug-in's
// table (writes with the loan given back, disposes, protocol acknowledgement) and the instance
// operations, with every replace notice the listener got, and the tables read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "history/odbc_history.h"
#include "history/odbc_instances.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_ack_fixture.h"
#include "history/tests/odbc_history_property.h"
#include "testsupport/hex.h"

namespace korvane::test {

// The limits and modes of one history.
struct RoomShape {
  bool durable = true;
  bool inMemoryState = true;
  int32_t maxSamples = -1;
  int32_t maxInstances = -1;
  int32_t maxSamplesPerInstance = -1;
  int32_t replacementKind = 0;
  bool replaceEmptyInstances = false;
  int32_t keepLastDepth = 0;  // above 0: keep last with this depth, else keep all
  int32_t lifespanSeconds = -1;  // -1 infinite
  int32_t keepDurationSeconds = 0;  // the minimum and maximum keep duration
};

// A replace notice as the listener got it: the key hash's first byte and its length word.
struct ReplaceNotice {
  unsigned char first;
  uint32_t length;
};

class RoomHistory {
 public:
  explicit RoomHistory(const RoomShape &shape) : shape_(shape) {
    EXPECT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin_));
    property_.make(harness_, true, shape.durable, false, shape.maxSamples);
    ZOVA_WriterHistory_Property &p = property_.get();
    p.instanceCount.maximalCount = shape.maxInstances;
    p.maxSamplesPerInstance = shape.maxSamplesPerInstance;
    p.instanceReplacementKind = shape.replacementKind;
    p.replaceEmptyInstances = shape.replaceEmptyInstances ? 1 : 0;
    if (shape.lifespanSeconds >= 0) {
      p.lifespan = QEXNtpTime{shape.lifespanSeconds, 0};
    }
    if (shape.keepDurationSeconds > 0) {
      p.minKeepDuration = QEXNtpTime{shape.keepDurationSeconds, 0};
      p.maxKeepDuration = QEXNtpTime{shape.keepDurationSeconds, 0};
    }
    if (shape.keepLastDepth > 0) {
      p.historyKind = 0;
      p.historyDepth = shape.keepLastDepth;
    }
    harness_.listener.listener_data = this;
    harness_.listener.allocator.newAllocator = [](ZOVA_WriterHistory_Listener *l, int32_t, int32_t,
                                                  int32_t) -> void * {
      return &static_cast<RoomHistory *>(l->listener_data)->harness_;
    };
    harness_.listener.on_replace_instance = [](ZOVA_WriterHistory_Listener *l, const MIGRtpsKeyHash *keyHash) -> int {
      auto *me = static_cast<RoomHistory *>(l->listener_data);
      me->notices.push_back({keyHash->value[0], keyHash->length});
      return me->refuseReplacement ? 1 : 0;
    };
  }
  ~RoomHistory() {
    destroy();
    if (plugin_ != nullptr) {
      EXPECT_EQ(0, plugin_->destroy(plugin_));
    }
  }
  RoomHistory(const RoomHistory &) = delete;
  RoomHistory &operator=(const RoomHistory &) = delete;

  int32_t create(const AckDataSource &source, OdbcAttributes more = {}) {
    more.push_back({"in_memory_state", shape_.inMemoryState ? "1" : "0"});
    return OdbcHistory_create(plugin_, &history_, property_, harness_, source.attributes(more), kAckWriter,
                              kAckVirtual, reinterpret_cast<REDAExclusiveArea *>(&area_));
  }
  int32_t destroy() {
    int32_t rc = 0;
    if (history_ != nullptr) {
      rc = plugin_->destroy_history(plugin_, history_);
      history_ = nullptr;
    }
    return rc;
  }

  // A sample of instance i (a data sample, or a dispose); one second later than the last. The loan
  // is given back unless keepLoan_out is given (it then receives the lent sample).
  int32_t write(uint32_t instance, ZOVA_WriterHistory_SampleKind kind = ZOVA_WRITERHISTORY_DATA_SAMPLE,
                ZOVA_WriterHistory_Sample **keepLoan_out = nullptr) {
    const MIGRtpsKeyHash key = history_harness::HistoryHarness::keyHash(instance);
    int32_t count = 0;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstSn{};
    REDASequenceNumber firstVirtualSn{};
    QEXNtpTime &now = harness_.clock.now;
    ++now.sec;
    const int32_t rc = plugin_->add_sample(plugin_, &count, &sample, &session, &firstSn, &firstVirtualSn, history_,
                                           kind, &key, &now, nullptr, &harness_.userData, nullptr,
                                           &harness_.filterStatus, nullptr, nullptr, nullptr, &now, 0, 1, nullptr,
                                           nullptr);
    if (rc == 0 && sample != nullptr) {
      if (keepLoan_out != nullptr) {
        *keepLoan_out = sample;
      } else {
        int32_t reusable = 0;
        EXPECT_EQ(0, plugin_->return_sample_loan(plugin_, &reusable, history_, sample, &now));
      }
    }
    return rc;
  }
  // Keep-duration mode on (acknowledgements awaited).
  int32_t keepDurationMode() {
    const int32_t session = 0;
    return plugin_->set_sample_keep_duration_mode(plugin_, history_, 1, &session, 1, 1);
  }
  // The clock of the writes moves on.
  void advance(int32_t seconds) { harness_.clock.now.sec += seconds; }
  // Every sample below sn is acknowledged by the protocol.
  int32_t acknowledge(int64_t sn) {
    int32_t reusable = 0;
    REDASequenceNumber virtualSn{};
    const REDASequenceNumber first = REDASequenceNumber_fromInt64(sn);
    return plugin_->change_first_non_reclaimable_sn(plugin_, &reusable, &virtualSn, history_, 0, nullptr, 0, &first,
                                                    &harness_.clock.now);
  }
  int32_t unregister(uint32_t instance) {
    const MIGRtpsKeyHash key = history_harness::HistoryHarness::keyHash(instance);
    ++harness_.clock.now.sec;
    return WriterHistoryOdbcPlugin_unregisterInstance(plugin_, history_, &key, &harness_.clock.now,
                                                      &harness_.clock.now);
  }
  // The cached sample of a sequence number, or null.
  WriterHistoryOdbcSample *cachedSample(int64_t sn) {
    const REDASequenceNumber key = REDASequenceNumber_fromInt64(sn);
    void *found = nullptr;
    return WriterHistoryOdbcCache_findNode(&found, &history()->sampleCache, &key)
               ? static_cast<WriterHistoryOdbcSample *>(found)
               : nullptr;
  }
  WriterHistoryOdbcInstance *cachedInstance(uint32_t instance) {
    const MIGRtpsKeyHash key = history_harness::HistoryHarness::keyHash(instance);
    void *found = nullptr;
    return WriterHistoryOdbcCache_findNode(&found, &history()->instanceCache, &key)
               ? static_cast<WriterHistoryOdbcInstance *>(found)
               : nullptr;
  }
  // The first key bytes of the replace notices in hexadecimal, in their order ("" none).
  std::string replacedKeys() const {
    std::string keys;
    for (const ReplaceNotice &n : notices) {
      char text[3];
      std::snprintf(text, sizeof text, "%02X", n.first);
      keys += text;
    }
    return keys;
  }

  ZOVA_WriterHistory_Plugin *plugin() { return plugin_; }
  ZOVA_WriterHistory_Handle *handle() { return history_; }
  WriterHistoryOdbcHistory *history() { return static_cast<WriterHistoryOdbcHistory *>(history_); }

  std::vector<ReplaceNotice> notices;
  bool refuseReplacement = false;

 private:
  RoomShape shape_;
  int area_ = 0;  // the writer's exclusive area as the connections key it; never entered
  history_harness::HistoryHarness harness_;
  ZOVA_WriterHistory_Plugin *plugin_ = nullptr;
  ZOVA_WriterHistory_Handle *history_ = nullptr;
  OdbcHistoryProperty property_;
};

// The output lines of a one-column query joined with ",".
inline std::string joinedLines(const AckDataSource &source, const std::string &sql) {
  std::string list;
  for (char c : source.query(sql)) {
    list += c == '\n' ? ',' : c;
  }
  if (!list.empty()) {
    list.pop_back();
  }
  return list;
}

// "sn,sn,..." of the samples table.
inline std::string sampleRows(const AckDataSource &source) {
  return joinedLines(source, "SELECT sn FROM WS" + ackTableSuffix(kAckVirtual) + " ORDER BY sn;");
}

// "00,02,..." of the instances table: the first key-hash byte in hexadecimal, the instance number
// of the harness's key hashes.
inline std::string instanceKeys(const AckDataSource &source) {
  const std::string first = source.database == AckDatabase::Postgres
                                ? "upper(encode(substring(instance_key_hash from 1 for 1), 'hex'))"
                                : "hex(substr(instance_key_hash, 1, 1))";
  return joinedLines(source, "SELECT " + first + " FROM WI" + ackTableSuffix(kAckVirtual) + " ORDER BY 1;");
}

}  // namespace korvane::test
