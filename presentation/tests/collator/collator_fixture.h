// Test fixture of the keyed reader collator: a passive participant of the harness (manual clock,
// worker), the Key8 test type, a collator property the test changes before create(), remote
// writer queues made from small numbers, and helpers that build DATA (payload, key, inline QoS),
// store it through the collator's receive path and read or take what became visible.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdr/stream.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/tests/fixtures/received_data_builder.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/store/virtual_writer_fixture.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"

namespace korvane::test {

// Status-info bits of a DATA's inline QoS.
constexpr uint32_t kStatusDisposed = 0x1;
constexpr uint32_t kStatusUnregistered = 0x2;

// What one DATA carries.
struct DataSpec {
  int64_t sn = 1;
  int64_t virtualSn = 0;  // 0: the same as sn
  uint8_t keyByte = 1;
  int32_t value = 0;
  uint32_t statusInfo = 0;   // put into the inline QoS when non-zero
  bool keyOnly = false;      // K flag: a serialized key instead of the sample
  bool noPayload = false;    // neither D nor K
  bool withKeyHash = false;  // a key-hash parameter
  QEXNtpTime sourceTimestamp{0, 0};  // valid when sec or frac is non-zero
  InlineQos extraQos;                // added before the status and key hash
  uint16_t vendorId = MIG_RTPS_OWN_VENDOR_ID;
};

// A DATA of one sample.
inline DataSpec dataSpec(int64_t sn, uint8_t keyByte, int32_t value) {
  DataSpec spec;
  spec.sn = sn;
  spec.keyByte = keyByte;
  spec.value = value;
  return spec;
}

// A dispose or an unregister: the key only, with its status.
inline DataSpec lifecycleSpec(int64_t sn, uint8_t keyByte, uint32_t status) {
  DataSpec spec = dataSpec(sn, keyByte, 0);
  spec.keyOnly = true;
  spec.statusInfo = status;
  return spec;
}

// What a store call reported.
struct StoreOutcome {
  int result = 0;
  int dataAvailable = 0;
  int32_t lostCount = 0;
  int32_t lostReason = 0;
  int32_t rejectedCount = 0;
  int32_t rejectedReason = 0;
  PRESTypePluginInstanceHandle rejectedKeyHash{};
};

// One sample of a read or take, copied out of the loan.
struct TakenSample {
  bool validData = false;
  uint8_t keyByte = 0;
  int32_t value = 0;
  int32_t sampleState = 0;
  int32_t viewState = 0;
  int32_t instanceState = 0;
  int32_t sampleRank = 0;
  int32_t generationRank = 0;
  int32_t absoluteGenerationRank = 0;
  int64_t sn = 0;
  int64_t receptionSn = 0;
  PRESTypePluginInstanceHandle instanceHandle{};
  PRESTypePluginInstanceHandle publicationHandle{};
  PRESSampleInfo info{};  // the whole record, for the fields not copied above
};

// One lent sample of a test type and its info, copied.
inline TakenSample takenSampleOf(const PRESSampleInfo *info, const void *data) {
  TakenSample t;
  t.validData = info->valid_data != 0;
  t.sampleState = info->sample_state;
  t.viewState = info->view_state;
  t.instanceState = info->instance_state;
  t.sampleRank = info->sample_rank;
  t.generationRank = info->generation_rank;
  t.absoluteGenerationRank = info->absolute_generation_rank;
  t.sn = REDASequenceNumber_toInt64(info->publication_sequence_number);
  t.receptionSn = REDASequenceNumber_toInt64(info->reception_sequence_number);
  t.instanceHandle = info->instance_handle;
  t.publicationHandle = info->publication_handle;
  t.info = *info;
  const auto *sample = static_cast<const TestTypeSample *>(data);
  if (t.validData && sample != nullptr) {
    t.keyByte = sample->key[0];
    t.value = sample->value;
  }
  return t;
}

// The reliable protocol's view of each writer queue: the numbers received or given up by a GAP,
// and the writer's first available number (a heartbeat that starts later than 1).
struct RelevantNumbers {
  std::map<const void *, std::set<int64_t>> received;
  std::map<const void *, int64_t> base;
  // The lowest number from the writer's first available one on that is neither received nor
  // given up.
  int64_t firstRelevantOf(const void *queue) {
    int64_t sn = base.count(queue) != 0 ? base[queue] : 1;
    const std::set<int64_t> &got = received[queue];
    while (got.count(sn) != 0) ++sn;
    return sn;
  }
};

// Builds the received samples (DATA descriptors with payload and inline QoS) of a test type, in
// buffers of its own that stay valid until the next build.
struct GeneratorSampleBuilder {
  explicit GeneratorSampleBuilder(TestType *type) : type_(type) {}

  // The serialized sample (or key) of a DATA, with its encapsulation header.
  std::vector<char> payloadOf(uint8_t keyByte, int32_t value, bool keyOnly) {
    auto sample = makeTestSample(keyByte, value);
    std::vector<char> out(16 + sizeof(TestTypeSample));
    QEXCdrStream s;
    QEXCdrStream_init(&s);
    QEXCdrStream_set(&s, out.data(), static_cast<int32_t>(out.size()));
    QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
    int ok = 0;
    if (keyOnly) {
      ok = type_->plugin.serializeKeyFnc(type_->endpointData(), sample.get(), &s, 1, ENCAPSULATION_ID_CDR_LE, 1,
                                        nullptr);
    } else {
      ok = type_->plugin.serializeFnc(type_->endpointData(), sample.get(), &s, 1, ENCAPSULATION_ID_CDR_LE, 1, nullptr);
    }
    EXPECT_EQ(ok, 1);
    out.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)));
    return out;
  }
  MIGRtpsKeyHash keyHashOf(uint8_t keyByte) {
    auto sample = makeTestSample(keyByte, 0);
    PRESTypePluginKeyHash hash{};
    EXPECT_EQ(type_->plugin.instanceToKeyHashFnc(type_->endpointData(), &hash, sample.get()), 1);
    MIGRtpsKeyHash out{};
    std::memcpy(out.value, hash.value, 16);
    out.length = 16;
    return out;
  }

  // Builds the received sample of spec into the builder's buffers (valid until the next call).
  MIGGeneratorSample &build(const DataSpec &spec) {
    sample_ = MIGGeneratorSample{};
    sample_.sn = snOf(spec.sn);
    sample_.virtualSn = spec.virtualSn != 0 ? snOf(spec.virtualSn) : sample_.sn;
    sample_.relatedSn = REDASequenceNumber{-1, 0xFFFFFFFFu};
    sample_.targetReaderGuid = GUID_UNKNOWN;
    sample_.flags = 0x01;  // little endian
    sample_.sourceVendorId = spec.vendorId;
    if (spec.sourceTimestamp.sec != 0 || spec.sourceTimestamp.frac != 0) {
      sample_.sourceTimestamp = spec.sourceTimestamp;
      sample_.flags2 |= MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID;
    }
    payload_.clear();
    if (!spec.noPayload) {
      payload_ = payloadOf(spec.keyByte, spec.value, spec.keyOnly);
      sample_.flags |= spec.keyOnly ? 0x08 : 0x04;
      sample_.data = {static_cast<int32_t>(payload_.size()), payload_.data()};
    }
    InlineQos qos = spec.extraQos;
    if (spec.statusInfo != 0) qos.statusInfo(spec.statusInfo);
    if (spec.withKeyHash) qos.keyHash(keyHashOf(spec.keyByte));
    if (!qos.empty()) {
      inlineQos_ = qos.finished();
      sample_.flags |= 0x02;
      sample_.inlineQos = {static_cast<int32_t>(inlineQos_.size()), inlineQos_.data()};
      sample_.inlineQosLength = static_cast<int32_t>(inlineQos_.size());
    }
    return sample_;
  }

  MIGGeneratorSample sample_{};
  std::vector<char> payload_;
  std::vector<char> inlineQos_;

 private:
  TestType *type_;
};

class CollatorTest : public PassiveParticipantTest {
 protected:
  void SetUp() override {
    PassiveParticipantTest::SetUp();
    if (HasFatalFailure()) return;
    resetProperty();
  }
  // The property create() starts from: the default one of a Key8 reader on its topic.
  void resetProperty() {
    PRESCstReaderCollatorProperty_getDefault(&prop_);
    prop_.guid = guidOf(100, 0x00000107u);
    prop_.virtualGuid = prop_.guid;
    prop_.topicName = const_cast<char *>("CollatorTopic");
    prop_.typeName = const_cast<char *>("TestKey8");
  }
  void TearDown() override {
    destroyCollator();
    PassiveParticipantTest::TearDown();
  }

  // Creates the collator from prop_ (a Key8 type unless the test set type_ otherwise).
  bool create(PRESContentFilterPolicy *contentFilter = nullptr) {
    collator_ = PRESCstReaderCollator_new(&prop_, listener_ != nullptr ? &listener_->listener : nullptr,
                                          listener_ != nullptr ? &listener_->storage : nullptr, &type_.plugin,
                                          type_.endpointData(), &manual_.base, contentFilter, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    return collator_ != nullptr;
  }
  void destroyCollator() {
    if (collator_ != nullptr) {
      PRESCstReaderCollator_delete(collator_);
      collator_ = nullptr;
    }
  }
  bool reliable() const { return prop_.reliabilityQos.kind == PRES_RELIABLE_RELIABILITY_QOS; }
  void makeReliable() { prop_.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS; }

  // A remote writer queue for writer n (its GUID from guidOf), with an infinite lifespan.
  PRESCstReaderCollatorRemoteWriterQueue *addWriter(uint32_t n, int32_t strength = 0,
                                                    QEXNtpTime lifespan = kInfinite,
                                                    PRESServiceQosPolicy service = {0}, int *failReason = nullptr,
                                                    const MIGRtpsGuid *virtualGuid = nullptr) {
    return addWriterOf(guidOf(n), strength, lifespan, service, failReason, virtualGuid);
  }
  // The same for a writer named by its GUID (a writer met on the wire).
  PRESCstReaderCollatorRemoteWriterQueue *addWriterOf(const MIGRtpsGuid &guid, int32_t strength = 0,
                                                      QEXNtpTime lifespan = kInfinite,
                                                      PRESServiceQosPolicy service = {0}, int *failReason = nullptr,
                                                      const MIGRtpsGuid *virtualGuid = nullptr) {
    const PRESLifespanQosPolicy lifespanQos = {lifespan};
    const PRESPresentationQosPolicy presentation = prop_.presentationQos;
    int reason = 0;
    PRESCstReaderCollatorRemoteWriterQueue *queue = PRESCstReaderCollator_getRemoteWriterQueue(
        collator_, &reason, nullptr, &guid, virtualGuid, nullptr, &lifespanQos, nullptr, &service, nullptr,
        &presentation, nullptr, 0);
    if (failReason != nullptr) *failReason = reason;
    if (queue != nullptr) {
      queue->ownershipStrength = strength;
      received_[queue] = {};
      base_[queue] = 1;
    }
    return queue;
  }
  // Gives a writer's queue back (the writer is gone).
  int removeWriter(PRESCstReaderCollatorRemoteWriterQueue *queue) {
    const QEXNtpTime now = manual_.now;
    received_.erase(queue);
    base_.erase(queue);
    return PRESCstReaderCollator_returnRemoteWriterQueue(collator_, queue, &readConditionState_, queryConditionState_,
                                                         &now, &now, 1);
  }

  // The serialized sample (or key) of a DATA, the key hash of a key byte, and the received sample
  // of spec in the fixture's buffers (valid until the next call).
  std::vector<char> payloadOf(uint8_t keyByte, int32_t value, bool keyOnly) {
    return builder_.payloadOf(keyByte, value, keyOnly);
  }
  MIGRtpsKeyHash keyHashOf(uint8_t keyByte) { return builder_.keyHashOf(keyByte); }
  MIGGeneratorSample &build(const DataSpec &spec) { return builder_.build(spec); }

  // Stores a received sample through the collator's receive path; the reliable protocol's first
  // relevant number is the queue's (set with relevant()).
  StoreOutcome store(PRESCstReaderCollatorRemoteWriterQueue *queue, const MIGGeneratorSample &data,
                     int32_t strength = 0, int accept = 1, int32_t reservedCount = -1) {
    StoreOutcome out;
    const QEXNtpTime now = manual_.now;
    // The protocol hands over its first relevant number from before this DATA and the one after.
    const REDASequenceNumber firstSn = snOf(firstRelevantOf(queue));
    const int64_t sn = REDASequenceNumber_toInt64(data.sn);
    const bool tracked = received_.count(queue) != 0;
    const bool fresh = tracked && received_[queue].insert(sn).second;
    const REDASequenceNumber nextSn = snOf(firstRelevantOf(queue));
    const REDASequenceNumber *first = reliable() ? &firstSn : nullptr;
    const REDASequenceNumber *next = reliable() ? &nextSn : nullptr;
    out.result = PRESCstReaderCollator_newData(
        collator_, &out.dataAvailable, &out.lostCount, &out.lostReason, &out.rejectedCount, &out.rejectedReason,
        &out.rejectedKeyHash, nullptr, queue, first, next, accept, &data, nullptr, nullptr, strength, reservedCount, &now,
        &now, &readConditionState_, queryConditionState_, worker_);
    // A DATA the store refused is not received: the reliable protocol clears its number again and
    // asks for it.
    if (fresh && reliable() && out.result == 0) received_[queue].erase(sn);
    return out;
  }
  StoreOutcome write(PRESCstReaderCollatorRemoteWriterQueue *queue, const DataSpec &spec, int32_t strength = 0,
                     int32_t reservedCount = -1) {
    return store(queue, build(spec), strength, 1, reservedCount);
  }
  // The reliable protocol's first relevant number of a queue.
  int64_t firstRelevantOf(PRESCstReaderCollatorRemoteWriterQueue *queue) { return relevant_.firstRelevantOf(queue); }
  // The writer's first available number (a heartbeat that starts later than 1).
  void firstAvailable(PRESCstReaderCollatorRemoteWriterQueue *queue, int64_t sn) { base_[queue] = sn; }
  // A GAP for first..last: the protocol moves the first relevant number and reports the commit.
  int gap(PRESCstReaderCollatorRemoteWriterQueue *queue, int64_t first, int64_t last, StoreOutcome *out = nullptr) {
    for (int64_t sn = first; sn <= last; ++sn) received_[queue].insert(sn);
    StoreOutcome o;
    const REDASequenceNumber firstSn = snOf(firstRelevantOf(queue));
    const QEXNtpTime now = manual_.now;
    o.dataAvailable = PRESCstReaderCollator_commitData(collator_, &o.lostCount, &o.lostReason, &o.rejectedCount,
                                                       &o.rejectedReason, &o.rejectedKeyHash, queue, &firstSn, -1,
                                                       &now, &now, &readConditionState_, queryConditionState_,
                                                       worker_);
    if (out != nullptr) *out = o;
    return o.dataAvailable;
  }
  // Every registered instance, in table order.
  std::vector<PRESCstReaderCollatorRegisteredInstance *> instances() {
    std::vector<PRESCstReaderCollatorRegisteredInstance *> out;
    PRESCstReaderCollator_beginInstanceIteration(collator_);
    for (PRESCstReaderCollatorRegisteredInstance *i = PRESCstReaderCollator_getInstanceIteration(collator_);
         i != nullptr; i = PRESCstReaderCollator_getInstanceIteration(collator_)) {
      out.push_back(i);
    }
    PRESCstReaderCollator_endInstanceIteration(collator_);
    return out;
  }
  PRESCstReaderCollatorRegisteredInstance *instanceOf(uint8_t keyByte) {
    const MIGRtpsKeyHash hash = keyHashOf(keyByte);
    PRESCstReaderCollatorKeyedEntry *keyed = PRESCstReaderCollator_findInstance(collator_, &hash);
    return keyed != nullptr ? keyed->registeredInstance : nullptr;
  }

  // One lent sample and its info, copied.
  static TakenSample copyOf(const PRESSampleInfo *info, const void *data) { return takenSampleOf(info, data); }

  // Reads or takes up to max samples with the masks, hands each lent sample with its info to
  // each, then returns the loan; the read's or take's result.
  template <typename Each>
  int lendEach(bool take, Each &&each, int32_t max = -1, int32_t sampleMask = PRES_ANY_STATE_MASK,
               int32_t viewMask = PRES_ANY_STATE_MASK, int32_t instanceMask = PRES_ANY_STATE_MASK) {
    void **data = nullptr;
    void **infos = nullptr;
    int32_t dataCount = 0;
    int32_t infoCount = 0;
    int32_t success = 0;
    const int r = take ? PRESCstReaderCollator_take(collator_, &success, &data, &dataCount, &infos, &infoCount, max,
                                                    sampleMask, viewMask, instanceMask, -1, nullptr,
                                                    &readConditionState_, queryConditionState_, worker_)
                       : PRESCstReaderCollator_read(collator_, &success, &data, &dataCount, &infos, &infoCount, max,
                                                    sampleMask, viewMask, instanceMask, -1, nullptr,
                                                    &readConditionState_, queryConditionState_, worker_);
    if (r != 1) return r;
    EXPECT_EQ(dataCount, infoCount);
    for (int32_t i = 0; i < infoCount; ++i) each(static_cast<const PRESSampleInfo *>(infos[i]), data[i]);
    if (infoCount > 0 || data != nullptr || infos != nullptr) {
      PRESCstReaderCollator_finish(collator_, data, dataCount, infos, infoCount, &readConditionState_,
                                   queryConditionState_, worker_);
    }
    return r;
  }
  // Reads or takes up to max samples with the masks, copies them out and returns the loan.
  std::vector<TakenSample> readOrTake(bool take, int32_t max = -1, int32_t sampleMask = PRES_ANY_STATE_MASK,
                                      int32_t viewMask = PRES_ANY_STATE_MASK,
                                      int32_t instanceMask = PRES_ANY_STATE_MASK, int *result = nullptr) {
    std::vector<TakenSample> out;
    const int r = lendEach(
        take, [&](const PRESSampleInfo *info, const void *data) { out.push_back(copyOf(info, data)); }, max,
        sampleMask, viewMask, instanceMask);
    if (result != nullptr) *result = r;
    return out;
  }
  std::vector<TakenSample> takeAll() { return readOrTake(true); }
  std::vector<TakenSample> readAll() { return readOrTake(false); }
  std::vector<int32_t> valuesOf(const std::vector<TakenSample> &samples) {
    std::vector<int32_t> v;
    for (const TakenSample &s : samples) {
      if (s.validData) v.push_back(s.value);
    }
    return v;
  }

  static constexpr REDASequenceNumber kSnUnknownValue = {-1, 0xFFFFFFFFu};

  TestType type_{TestTypeKind::Key8};
  PRESCstReaderCollatorProperty prop_{};
  PRESCstReaderCollator *collator_ = nullptr;
  RecordingReaderQueueListener *listener_ = nullptr;  // the store listener create() hands over, if any
  uint32_t readConditionState_ = 0;
  uint32_t queryConditionState_[33] = {};  // the change record: changed bits, then a state per filter
  RelevantNumbers relevant_;
  std::map<const void *, std::set<int64_t>> &received_ = relevant_.received;
  std::map<const void *, int64_t> &base_ = relevant_.base;
  GeneratorSampleBuilder builder_{&type_};
};

}  // namespace korvane::test
