// Test fixture of the unkeyed reader queue's storing: the queue record of ReaderQueueRecordFixture
// with what storing uses (entry, sample and signature pools, its two CDR streams, the unkeyed test
// type with its shared deserialization sample), one remote writer queue, builders of received
// DATA and batches from the RTPS layouts, and a call of the store that gives its entries back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/collator/virtual_writer_list.h"
#include "presentation/tests/collator/virtual_writer_fixture.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "presentation/tests/fixtures/received_data_builder.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

// One sample of a batch sent to the unkeyed reader.
struct QueueBatchSample {
  int32_t value = 0;
  uint8_t flags = kRecordData;       // kRecordInlineQos and kRecordSnOffset are added as needed
  uint32_t snOffset = 0;             // written (flag 0x04) when non-zero
  InlineQos qos;                     // written (flag 0x02) when not empty
  int64_t declaredLength = -1;       // serializedDataLength as sent; -1: the true one
  int32_t declaredOctetsToInlineQos = -1;  // -1: the true one
};

// What a DATA to the unkeyed reader carries.
struct QueueData {
  int64_t sn = 1;
  int32_t value = 0;
  bool noPayload = false;
  InlineQos qos;  // sent when not empty
  uint16_t vendorId = MIG_RTPS_OWN_VENDOR_ID;
  std::vector<QueueBatchSample> batch;     // a DATA_BATCH when not empty
  std::optional<int32_t> batchSampleCount;  // none: the number of records
  int32_t payloadCut = 0;                   // octets taken off the end of the payload
};

class ReaderQueueStoreFixture : public ReaderQueueRecordFixture {
 protected:
  void SetUp() override {
    ReaderQueueRecordFixture::SetUp();
    const REDAFastBufferPoolProperty growth = {{4, -1, -1}, 0, 0, 0};
    entryPool_ = REDAFastBufferPool_new(sizeof(PRESPsReaderQueueEntry), alignof(PRESPsReaderQueueEntry), &growth);
    samplePool_ = REDAFastBufferPool_new(sizeof(PRESPsReaderQueueSample), alignof(PRESPsReaderQueueSample), &growth);
    signaturePool_ = REDAFastBufferPool_new(sizeof(PRESSampleSignature), alignof(PRESSampleSignature), &growth);
    QEXCdrStream_init(&stream_);
    QEXCdrStream_init(&infoStream_);
    q()._entryPool = entryPool_;
    q()._samplePool = samplePool_;
    q()._stream = &stream_;
    q()._batchSampleInfoStream = &infoStream_;
    q()._typePlugin = &type_.plugin;
    q()._typePluginEndpointData = type_.endpointData();
    q()._deserializationSample = type_.plugin.createSampleFnc(type_.endpointData());
    q()._property.guid = {{0x0A000001u, 0x0B000002u, 0x0C000003u}, 0x00000104u};
    q()._property.virtualGuid = q()._property.guid;
    q()._property.topicName = const_cast<char *>("QueueTopic");
    q()._property.typeName = const_cast<char *>("TestUnkeyed");
    q()._viewState = 1;
    q()._instanceState = 1;
    writer_ = makeWriterQueue(kWriterGuid, 0);
  }
  void TearDown() override {
    returnStored();
    EXPECT_EQ(q()._entryCount, 0) << "samples still counted after every entry went back";
    EXPECT_EQ(inUse(entryPool_), 0) << "entries not given back";
    EXPECT_EQ(inUse(samplePool_), 0) << "samples not given back";
    EXPECT_EQ(inUse(signaturePool_), 0) << "signature buffers not given back";
    PRESReaderQueueVirtualWriterList_delete(virtualWriterList_);
    type_.plugin.destroySampleFnc(type_.endpointData(), q()._deserializationSample);
    REDAFastBufferPool_delete(entryPool_);
    REDAFastBufferPool_delete(samplePool_);
    REDAFastBufferPool_delete(signaturePool_);
  }

  static constexpr MIGRtpsGuid kWriterGuid = {{0x0D000001u, 0x0E000002u, 0x0F000003u}, 0x00000102u};

  static int32_t inUse(REDAFastBufferPool *pool) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pool, &info);
    return info.buffersInUse;
  }

  // A remote writer queue record as matching leaves it: the writer's GUID as its virtual GUID, an
  // infinite lifespan, the service kind (1: it relays the data of other writers).
  std::unique_ptr<PRESPsReaderQueueRemoteWriterQueue> makeWriterQueue(const MIGRtpsGuid &guid, int32_t serviceKind) {
    auto writer = std::make_unique<PRESPsReaderQueueRemoteWriterQueue>();
    writer->writerGuid = guid;
    writer->virtualGuid = guid;
    writer->lifespanQos.duration = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    writer->serviceQos = serviceKind;
    writer->readerQueue = &q();
    return writer;
  }
  // A virtual writer list (durable state off) for the duplicate checks; the writer queue's own
  // virtual writer in it.
  void useVirtualWriters() {
    const PRESReaderQueueVirtualWriterListProperty property = listProperty();
    virtualWriterList_ = PRESReaderQueueVirtualWriterList_new(&property, nullptr, nullptr);
    ASSERT_NE(virtualWriterList_, nullptr);
    const PRESReaderQueueVirtualReaderProperty readerProperty = {0, 1, 0, {0, 0, 0}, 0x7FFF};
    q()._virtualReader = PRESReaderQueueVirtualWriterList_assertVirtualReader(
        virtualWriterList_, &q()._property.virtualGuid, &readerProperty, nullptr);
    ASSERT_NE(q()._virtualReader, nullptr);
    q()._virtualWriterList = virtualWriterList_;
    int reason = 0;
    writer_->virtualWriter = PRESReaderQueueVirtualWriterList_assertVirtualWriter(
        virtualWriterList_, q()._virtualReader, &reason, &writer_->virtualGuid, 0);
    ASSERT_NE(writer_->virtualWriter, nullptr);
  }
  void useSignatures() { q()._sampleSignaturePool = signaturePool_; }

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
      for (const QueueBatchSample &s : spec.batch) {
        std::vector<char> payload;
        if ((s.flags & (kRecordDropped | kRecordData)) == kRecordData) payload = body(s.value);
        uint8_t flags = s.flags;
        if (s.snOffset != 0) flags |= kRecordSnOffset;
        const std::vector<char> qos = s.qos.empty() ? std::vector<char>{} : s.qos.finished();
        if (!qos.empty()) flags |= kRecordInlineQos;
        const uint32_t fields = 4u + ((flags & kRecordTimestamp) ? 8u : 0u) + ((flags & kRecordSnOffset) ? 4u : 0u);
        const uint32_t octets = s.declaredOctetsToInlineQos >= 0 ? static_cast<uint32_t>(s.declaredOctetsToInlineQos)
                                                                 : fields;
        const uint32_t length = s.declaredLength >= 0 ? static_cast<uint32_t>(s.declaredLength)
                                                      : static_cast<uint32_t>(payload.size());
        appendBatchRecord(&info_, flags, octets, length, s.snOffset, qos);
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

  TestType type_{TestTypeKind::Unkeyed};
  REDAFastBufferPool *entryPool_ = nullptr;
  REDAFastBufferPool *samplePool_ = nullptr;
  REDAFastBufferPool *signaturePool_ = nullptr;
  PRESReaderQueueVirtualWriterList *virtualWriterList_ = nullptr;
  QEXCdrStream stream_{};
  QEXCdrStream infoStream_{};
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
