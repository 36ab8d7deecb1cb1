// Test fixture of the unkeyed reader queue's storing: the queue record of ReaderQueueRecordFixture
// with what storing uses (ReaderQueueStoreWorld), one remote writer queue, builders of received
// DATA and batches from the RTPS layouts, and a call of the store that keeps the entries it made
// until they are given back; at the end nothing may be left in the pools or counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "presentation/tests/fixtures/received_data_builder.h"
#include "presentation/tests/reader_queue/reader_queue_store_program.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

// What a DATA to the unkeyed reader carries.
struct QueueData {
  int64_t sn = 1;
  int32_t value = 0;
  bool noPayload = false;
  InlineQos qos;  // sent when not empty
  uint16_t vendorId = MIG_RTPS_OWN_VENDOR_ID;
  std::vector<BatchSampleSpec> batch;  // keyByte unused     // a DATA_BATCH when not empty
  std::optional<int32_t> batchSampleCount;  // none: the number of records
  int32_t payloadCut = 0;                   // octets taken off the end of the payload
};

class ReaderQueueStoreFixture : public ReaderQueueRecordFixture {
 protected:
  void SetUp() override {
    ReaderQueueRecordFixture::SetUp();
    world_ = std::make_unique<ReaderQueueStoreWorld>(&q());
    writer_ = makeWriterQueue(kWriterGuid, 0);
  }
  void TearDown() override {
    returnStored();
    EXPECT_EQ(q()._entryCount, 0) << "samples still counted after every entry went back";
    EXPECT_EQ(inUse(world_->entryPool), 0) << "entries not given back";
    EXPECT_EQ(inUse(world_->samplePool), 0) << "samples not given back";
    EXPECT_EQ(inUse(world_->signaturePool), 0) << "signature buffers not given back";
    world_.reset();
  }

  static constexpr MIGRtpsGuid kWriterGuid = {{0x0D000001u, 0x0E000002u, 0x0F000003u}, 0x00000102u};

  static int32_t inUse(REDAFastBufferPool *pool) { return ReaderQueueStoreWorld::inUse(pool); }
  std::unique_ptr<PRESPsReaderQueueRemoteWriterQueue> makeWriterQueue(const MIGRtpsGuid &guid, int32_t serviceKind) {
    return world_->writerQueue(guid, serviceKind);
  }
  void useVirtualWriters(int32_t acknowledgmentKind = 0) {
    ASSERT_TRUE(world_->useVirtualWriters(writer_.get(), acknowledgmentKind));
  }
  void useSignatures() { q()._sampleSignaturePool = world_->signaturePool; }
  TestType &type() { return world_->type; }

  // The serialized unkeyed sample: long value, an empty octet sequence.
  static std::vector<char> body(int32_t value) {
    std::vector<char> out;
    putLe32(&out, static_cast<uint32_t>(value));
    putLe32(&out, 0);
    return out;
  }

  // Builds the received DATA of spec into the fixture's buffers (valid until the next call).
  MIGGeneratorSample &build(const QueueData &spec) {
    data_ = MIGGeneratorSample{};
    data_.sn = REDASequenceNumber_fromInt64(spec.sn);
    data_.virtualSn = data_.sn;
    data_.relatedSn = {-1, 0xFFFFFFFFu};
    data_.targetReaderGuid = GUID_UNKNOWN;
    data_.flags = 0x01;  // little endian
    data_.sourceVendorId = spec.vendorId;
    payload_ = {0x00, 0x01, 0x00, 0x00};  // CDR_LE
    info_.clear();
    if (spec.batch.empty()) {
      if (!spec.noPayload) {
        const std::vector<char> b = body(spec.value);
        payload_.insert(payload_.end(), b.begin(), b.end());
        data_.flags |= 0x04;
      } else {
        payload_.clear();
      }
    } else {
      data_.flags |= 0x04;
      for (const BatchSampleSpec &s : spec.batch) {
        std::vector<char> payload;
        if ((s.flags & (kRecordDropped | kRecordData)) == kRecordData) payload = body(s.value);
        appendBatchSample(&info_, s, payload);
        payload_.insert(payload_.end(), payload.begin(), payload.end());
      }
      data_.batchSampleInfo = {static_cast<int32_t>(info_.size()), info_.data()};
      data_.batchSampleCount = spec.batchSampleCount.value_or(static_cast<int32_t>(spec.batch.size()));
    }
    payload_.resize(payload_.size() - std::min<size_t>(payload_.size(), static_cast<size_t>(spec.payloadCut)));
    data_.data = {static_cast<int32_t>(payload_.size()), payload_.data()};
    if (!spec.qos.empty()) {
      qos_ = spec.qos.finished();
      data_.flags |= 0x02;
      data_.inlineQos = {static_cast<int32_t>(qos_.size()), qos_.data()};
      data_.inlineQosLength = static_cast<int32_t>(qos_.size());
    }
    return data_;
  }

  // Stores a DATA from a writer queue (the fixture's one by default) in one pass that allocates
  // and deserializes; the entries made are kept in entries_ until returnStored().
  int store(const MIGGeneratorSample &data, PRESPsReaderQueueRemoteWriterQueue *writer = nullptr,
            int checkVirtualWriter = 1) {
    REDAInlineList list;
    REDAInlineList_init(&list);
    int32_t count = 0;
    int failReason = 0;
    const int inBatch = data.batchSampleInfo.pointer != nullptr ? 1 : 0;
    const int r = PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, &count, &list,
                                                       writer != nullptr ? writer : writer_.get(), &data, nullptr,
                                                       nullptr, 7, inBatch, checkVirtualWriter, 1, 1, nullptr);
    lastCount_ = count;
    lastEntries_.clear();
    while (REDAInlineListNode *n = REDAInlineList_getFirst(&list)) {
      REDAInlineList_removeNodeEA(&list, n);
      auto *entry = reinterpret_cast<PRESPsReaderQueueEntry *>(n);
      lastEntries_.push_back(entry);
      entries_.push_back(entry);
    }
    return r;
  }
  int store(const QueueData &spec) { return store(build(spec)); }

  // The samples of an entry, in order.
  static std::vector<PRESPsReaderQueueSample *> samplesOf(PRESPsReaderQueueEntry *entry) {
    std::vector<PRESPsReaderQueueSample *> out;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sampleList); n != nullptr; n = n->next) {
      out.push_back(reinterpret_cast<PRESPsReaderQueueSample *>(n));
    }
    return out;
  }
  static int32_t valueOf(const PRESPsReaderQueueSample *sample) {
    return static_cast<const TestTypeSample *>(sample->userData)->value;
  }
  void returnStored() {
    for (PRESPsReaderQueueEntry *entry : entries_) PRESPsReaderQueue_returnQueueEntry(&q(), entry);
    entries_.clear();
    lastEntries_.clear();
  }

  std::unique_ptr<ReaderQueueStoreWorld> world_;
  std::unique_ptr<PRESPsReaderQueueRemoteWriterQueue> writer_;
  MIGGeneratorSample data_{};
  std::vector<char> payload_;
  std::vector<char> info_;
  std::vector<char> qos_;
  std::vector<PRESPsReaderQueueEntry *> entries_;
  std::vector<PRESPsReaderQueueEntry *> lastEntries_;
  int32_t lastCount_ = 0;
};

}  // namespace korvane::test
