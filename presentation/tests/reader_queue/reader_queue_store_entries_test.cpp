// The unkeyed reader queue turns one DATA, batch or local sample into entries: the embedded
// sample of a plain DATA, the inline QoS read into the entry, the writer's content-filter result,
// one entry per run of one original writer in a batch, the numbers and timestamps of batch
// samples, local samples numbered after the writer queue's last one, the sample limit and pool
// exhaustion, duplicates through another writer, and samples the type cannot read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/reader_queue/reader_queue_virtual.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/reader_queue/reader_queue_store_fixture.h"

namespace korvane::test {
namespace {

using ReaderQueueStoreTest = ReaderQueueStoreFixture;

const MIGRtpsGuid kOtherWriter = {{0x0D000001u, 0x0E000002u, 0x0F000003u}, 0x00000202u};


// A reader's content filter that can evaluate, with a signature of sixteen 0x5A octets.
struct EvaluatingFilter {
  PRESContentFilterPolicy policy{};
  EvaluatingFilter() {
    policy.evaluate = [](void *, void *, const void *, const void *) { return 1; };
    policy.doFilter = 1;
    std::memset(policy.signature, 0x5A, sizeof policy.signature);
  }
};

// Content-filter information: the result words, then the signatures (the reader's at readerAt,
// others of 0x11 octets).
std::vector<char> filterInfo(const std::vector<uint32_t> &words, uint32_t signatures, uint32_t readerAt) {
  std::vector<char> v;
  putLe32(&v, static_cast<uint32_t>(words.size()));
  for (uint32_t w : words) putLe32(&v, w);
  putLe32(&v, signatures);
  for (uint32_t i = 0; i < signatures; ++i) v.insert(v.end(), 16, static_cast<char>(i == readerAt ? 0x5A : 0x11));
  return v;
}


TEST_F(ReaderQueueStoreTest, PlainDataGivesOneEntryWithItsEmbeddedSample) {
  QueueData d;
  d.sn = 12;
  d.value = 42;
  ASSERT_EQ(store(d), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  PRESPsReaderQueueEntry *entry = lastEntries_[0];
  const auto samples = samplesOf(entry);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0], &entry->firstSample) << "a plain DATA needs no pool sample";
  EXPECT_EQ(inUse(world_->samplePool), 0);
  EXPECT_EQ(valueOf(samples[0]), 42);
  EXPECT_EQ(samples[0]->sampleState, PRES_NOT_READ_SAMPLE_STATE);
  EXPECT_EQ(REDASequenceNumber_toInt64(entry->sn), 12);
  EXPECT_EQ(REDASequenceNumber_toInt64(samples[0]->sn), 12);
  EXPECT_EQ(REDASequenceNumber_toInt64(samples[0]->virtualSn), 12);
  EXPECT_TRUE(sameGuid(samples[0]->virtualWriterGuid, kWriterGuid));
  EXPECT_TRUE(sameGuid(entry->remoteWriterGuid, kWriterGuid));
  EXPECT_TRUE(sameGuid(entry->sourceGuid, kWriterGuid)) << "no source GUID: the writer's virtual GUID";
  EXPECT_EQ(entry->hasRemoteWriterGuids, 1);
  EXPECT_EQ(entry->ownershipStrength, 7);
  EXPECT_EQ(entry->isDirectedToReader, 1);
  EXPECT_EQ(entry->setFirstSn.high, -1);
  EXPECT_EQ(entry->setFirstSn.low, 0xFFFFFFFFu);
  EXPECT_EQ(lastCount_, 1);
  EXPECT_EQ(q()._entryCount, 1);
  EXPECT_EQ(statistics.sampleCount, 1);

  QueueData empty;
  empty.sn = 13;
  empty.noPayload = true;
  ASSERT_EQ(store(empty), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  EXPECT_EQ(lastEntries_[0]->firstSample.userData, q()._deserializationSample)
      << "a DATA without payload shares the queue's sample";
  EXPECT_EQ(lastEntries_[0]->firstSample.ownsUserData, 0);
  EXPECT_EQ(q()._entryCount, 2);
  EXPECT_EQ(statistics.sampleCountPeak, 2);
}

TEST_F(ReaderQueueStoreTest, InlineQosPoliciesLifespanCoherentSetAndAddressee) {
  struct Case {
    std::string name;
    InlineQos qos;
    uint32_t bitmap;
  };
  const std::vector<Case> cases = {
      {"durability", InlineQos().add(0x001D, zeroOctets(4)), 0x1},
      {"presentation", InlineQos().add(0x0021, zeroOctets(8)), 0x2},
      {"deadline", InlineQos().add(0x0023, zeroOctets(8)), 0x4},
      {"latency budget", InlineQos().add(0x0027, zeroOctets(8)), 0x8},
      {"ownership", InlineQos().add(0x001F, zeroOctets(4)), 0x10},
      {"ownership strength", InlineQos().add(0x0006, zeroOctets(4)), 0x20},
      {"liveliness", InlineQos().add(0x001B, zeroOctets(12)), 0x40},
      {"partition", InlineQos().add(0x0029, zeroOctets(4)), 0x80},
      {"reliability", InlineQos().add(0x001A, zeroOctets(12)), 0x100},
      {"transport priority", InlineQos().add(0x0049, zeroOctets(4)), 0x200},
      {"destination order", InlineQos().add(0x0025, zeroOctets(4)), 0x800},
      {"key hash: no bit, ignored", InlineQos().add(0x0070, zeroOctets(16)), 0x0},
      {"a known id with the must-understand bit", InlineQos().add(0x4000 | 0x001D, zeroOctets(4)), 0x1},
  };
  int64_t sn = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QueueData d;
    d.sn = ++sn;
    d.qos = c.qos;
    ASSERT_EQ(store(d), 1);
    ASSERT_EQ(lastEntries_.size(), 1u);
    EXPECT_EQ(lastEntries_[0]->receivedInlineQosBitmap, c.bitmap);
  }

  // Lifespan: kept in the entry and taken by the writer queue, which then has to check expiration.
  std::vector<char> lifespan;
  putLe32(&lifespan, 30);
  putLe32(&lifespan, 0);
  std::vector<char> directedElsewhere = guidValue(kOtherWriter);
  QueueData d;
  d.sn = ++sn;
  d.qos.add(0x002B, lifespan).coherentSet(5).add(0x0057, directedElsewhere);
  ASSERT_EQ(store(d), 1);
  PRESPsReaderQueueEntry *entry = lastEntries_[0];
  EXPECT_EQ(entry->receivedInlineQosBitmap, 0x400u | 0x1000u);
  EXPECT_EQ(entry->lifespan.sec, 30);
  EXPECT_EQ(writer_->lifespanQos.duration.sec, 30);
  EXPECT_EQ(q()._checkExpiration, 1);
  EXPECT_EQ(REDASequenceNumber_toInt64(entry->setFirstSn), 5);
  EXPECT_EQ(entry->isDirectedToReader, 0) << "directed to another reader";

  QueueData mine;
  mine.sn = ++sn;
  mine.qos.add(0x0057, guidValue(q()._property.guid));
  ASSERT_EQ(store(mine), 1);
  EXPECT_EQ(lastEntries_[0]->isDirectedToReader, 1) << "directed to this reader";
}

TEST_F(ReaderQueueStoreTest, WritersContentFilterResultByTheReadersSignature) {
  EvaluatingFilter filter;
  q()._contentFilter = &filter.policy;
  struct Case {
    std::string name;
    std::vector<char> value;
    int32_t status;
  };
  const std::vector<Case> cases = {
      {"signature at index 3, its bit set: passed", filterInfo({0x10000000u}, 4, 3), 1},
      {"signature at index 3, its bit clear: filtered out", filterInfo({0}, 4, 3), 2},
      {"no signature of the reader's: not evaluated", filterInfo({0xFFFFFFFFu}, 2, 9), 0},
      // A standard filter result is a sequence of words: index 33 is bit 1 of the second word.
      {"two result words, signature at index 33", filterInfo({0, 0x40000000u}, 34, 33), 1},
      // An index beyond the result words names no bit: the reader evaluates itself.
      {"signature at index 40 with one result word", filterInfo({0xFFFFFFFFu}, 41, 40), 0},
  };
  int64_t sn = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QueueData d;
    d.sn = ++sn;
    d.qos.add(0x0055, c.value);
    ASSERT_EQ(store(d), 1);
    ASSERT_EQ(lastEntries_.size(), 1u);
    EXPECT_EQ(lastEntries_[0]->receivedInlineQosBitmap, 0x2000u);
    EXPECT_EQ(lastEntries_[0]->contentFilterResult, c.status);
    EXPECT_EQ(lastEntries_[0]->firstSample.contentFilterResult, c.status);
  }
  q()._contentFilter = nullptr;
  QueueData d;
  d.sn = ++sn;
  d.qos.add(0x0055, filterInfo({0x10000000u}, 4, 3));
  ASSERT_EQ(store(d), 1);
  EXPECT_EQ(lastEntries_[0]->contentFilterResult, 0) << "a reader without a filter reads no result";
}

// Five samples whose third and fourth name another original writer (from a relay of this
// system): three entries, 1-2, 3-4 and 5, positions 1, 2, 3; with virtual reliability 2 one entry
// per sample. Numbers follow the previous sample by 1, or by the record's offset.
TEST_F(ReaderQueueStoreTest, BatchGivesOneEntryPerRunOfOneOriginalWriter) {
  auto relay = makeWriterQueue(kOtherWriter, PRES_PERSISTENCE_SERVICE_QOS);
  const MIGRtpsGuid original = {{0x01010101u, 0x02020202u, 0x03030303u}, 0x00000102u};
  auto batch = [&](int64_t sn) {
    QueueData d;
    d.sn = sn;
    for (int i = 0; i < 5; ++i) {
      BatchSampleSpec s;
      s.value = 10 + i;
      if (i == 2) s.snOffset = 5;
      if (i == 2 || i == 3) s.qos.add(0x0061, originalWriterValue(original, 100 + i));
      d.batch.push_back(s);
    }
    return d;
  };
  ASSERT_EQ(store(build(batch(20)), relay.get()), 1);
  ASSERT_EQ(lastEntries_.size(), 3u);
  const std::vector<std::vector<int32_t>> runs = {{10, 11}, {12, 13}, {14}};
  const std::vector<std::vector<int64_t>> numbers = {{20, 21}, {26, 27}, {28}};
  for (size_t e = 0; e < 3; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    EXPECT_EQ(lastEntries_[e]->indexInData, static_cast<int32_t>(e + 1));
    EXPECT_EQ(REDASequenceNumber_toInt64(lastEntries_[e]->sn), 20) << "every entry carries the batch's number";
    const auto samples = samplesOf(lastEntries_[e]);
    ASSERT_EQ(samples.size(), runs[e].size());
    EXPECT_EQ(lastEntries_[e]->sampleCount, static_cast<int32_t>(runs[e].size()));
    for (size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(valueOf(samples[i]), runs[e][i]);
      EXPECT_EQ(REDASequenceNumber_toInt64(samples[i]->sn), numbers[e][i]);
      EXPECT_EQ(samples[i]->hasSourceTimestamp, 0);
    }
  }
  EXPECT_TRUE(sameGuid(samplesOf(lastEntries_[1])[0]->virtualWriterGuid, original));
  EXPECT_EQ(REDASequenceNumber_toInt64(samplesOf(lastEntries_[1])[1]->virtualSn), 103);
  EXPECT_TRUE(sameGuid(samplesOf(lastEntries_[2])[0]->virtualWriterGuid, kOtherWriter));
  EXPECT_EQ(REDASequenceNumber_toInt64(samplesOf(lastEntries_[2])[0]->virtualSn), 28);
  EXPECT_EQ(lastCount_, 5);
  EXPECT_EQ(q()._entryCount, 5);
  returnStored();

  q()._property.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  ASSERT_EQ(store(build(batch(40)), relay.get()), 1);
  ASSERT_EQ(lastEntries_.size(), 5u);
  for (size_t e = 0; e < 5; ++e) {
    EXPECT_EQ(lastEntries_[e]->indexInData, static_cast<int32_t>(e + 1));
    EXPECT_EQ(samplesOf(lastEntries_[e]).size(), 1u);
  }
}

TEST_F(ReaderQueueStoreTest, BatchSamplesTakeTheirTimestampOrThePrevious) {
  QueueData d;
  d.sn = 3;
  BatchSampleSpec plain;
  BatchSampleSpec stamped;
  stamped.flags = kRecordData | kRecordTimestamp;
  BatchSampleSpec keyOnly;
  keyOnly.flags = kRecordDropped;
  BatchSampleSpec noData;
  noData.flags = 0;
  d.batch = {plain, stamped, keyOnly, plain, noData};
  MIGGeneratorSample &data = build(d);
  data.sourceTimestamp = {7, 0};
  data.flags2 |= MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID;
  ASSERT_EQ(store(data), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  const auto samples = samplesOf(lastEntries_[0]);
  ASSERT_EQ(samples.size(), 4u) << "the key-only sample is dropped";
  EXPECT_EQ(samples[0]->sourceTimestamp.sec, 7) << "the batch's timestamp";
  EXPECT_EQ(samples[1]->sourceTimestamp.sec, 100) << "its own";
  EXPECT_EQ(samples[2]->sourceTimestamp.sec, 100) << "the previous sample's, also across a dropped one";
  EXPECT_EQ(REDASequenceNumber_toInt64(samples[2]->sn), 6) << "numbering goes on across the dropped sample";
  EXPECT_EQ(samples[3]->userData, q()._deserializationSample);
  EXPECT_EQ(samples[3]->ownsUserData, 0);
  EXPECT_EQ(lastCount_, 4);
}

TEST_F(ReaderQueueStoreTest, LocalSampleNumberedAfterTheWritersLastOne) {
  TestTypeSample value{};
  value.value = 77;
  PRESCstReaderCollatorLocalData local{};
  local.userData = &value;
  local.timestamp = {5, 500000000};
  local.sn = {-1, 0xFFFFFFFFu};
  local.virtualSn = {-1, 0xFFFFFFFFu};
  local.relatedVirtualSn = {-1, 0xFFFFFFFFu};
  local.statusFlags = 0x4;
  writer_->lastLocalSn = REDASequenceNumber_fromInt64(9);
  REDAInlineList list;
  REDAInlineList_init(&list);
  int failReason = 0;
  int32_t count = 0;
  ASSERT_EQ(PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, &count, &list, writer_.get(), nullptr, &local,
                                                 nullptr, 0, 0, 0, 1, 1, nullptr),
            1);
  auto *entry = reinterpret_cast<PRESPsReaderQueueEntry *>(REDAInlineList_getFirst(&list));
  ASSERT_NE(entry, nullptr);
  REDAInlineList_removeNodeEA(&list, &entry->listNode);
  entries_.push_back(entry);
  EXPECT_EQ(REDASequenceNumber_toInt64(entry->sn), 10);
  EXPECT_EQ(REDASequenceNumber_toInt64(entry->firstSample.virtualSn), 10);
  EXPECT_EQ(REDASequenceNumber_toInt64(writer_->lastLocalSn), 10) << "stored back once the sample is kept";
  EXPECT_EQ(valueOf(&entry->firstSample), 77);
  EXPECT_EQ(entry->firstSample.sourceTimestamp.sec, 5);
  EXPECT_NEAR(static_cast<double>(entry->firstSample.sourceTimestamp.frac), 2147483648.0, 8.0);
  EXPECT_EQ(entry->firstSample.statusFlags, 0x4u);
  EXPECT_TRUE(sameGuid(entry->originalVirtualWriterGuid, kWriterGuid));
  EXPECT_EQ(count, 1);

  // A local sample the type cannot copy is not stored, and the number is not used up.
  PRESCstReaderCollatorLocalData broken = local;
  PRESTypePluginCopySampleFunction copy = type().plugin.copySampleFnc;
  type().plugin.copySampleFnc = [](PRESTypePluginEndpointData, void *, const void *) { return 0; };
  EXPECT_EQ(PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, &count, &list, writer_.get(), nullptr, &broken,
                                                 nullptr, 0, 0, 0, 1, 1, nullptr),
            0);
  type().plugin.copySampleFnc = copy;
  EXPECT_EQ(REDAInlineList_getFirst(&list), nullptr) << "the entries went back";
  EXPECT_EQ(REDASequenceNumber_toInt64(writer_->lastLocalSn), 10);
  EXPECT_TRUE(log.contains("copy local data to sample"));
}

TEST_F(ReaderQueueStoreTest, EntryLimitAndPoolExhaustion) {
  int failReason = 0;
  q()._maxSamples = 1;
  PRESPsReaderQueueEntry *first = PRESPsReaderQueue_getQueueEntry(&q(), &failReason, 1, 1, 1, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(q()._entryCount, 1);
  EXPECT_NE(first->firstSample.userData, nullptr) << "data allocated now";
  EXPECT_EQ(PRESPsReaderQueue_getQueueEntry(&q(), &failReason, 1, 1, 1, 1), nullptr);
  EXPECT_EQ(failReason, 1) << "the sample limit";
  PRESPsReaderQueueEntry *unchecked = PRESPsReaderQueue_getQueueEntry(&q(), &failReason, 1, 1, 0, 0);
  ASSERT_NE(unchecked, nullptr) << "the limit applies only when checked";
  EXPECT_EQ(unchecked->firstSample.userData, nullptr) << "data comes with the deserialize pass";
  PRESPsReaderQueue_returnQueueEntry(&q(), unchecked);
  PRESPsReaderQueue_returnQueueEntry(&q(), first);
  EXPECT_EQ(q()._entryCount, 0);

  // Without a shared sample, a sample without data cannot be had.
  void *shared = q()._deserializationSample;
  q()._deserializationSample = nullptr;
  failReason = 0;
  EXPECT_EQ(PRESPsReaderQueue_getQueueEntry(&q(), &failReason, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(failReason, 2);
  EXPECT_TRUE(log.contains("shared sample"));
  q()._deserializationSample = shared;

  // A pool that cannot grow: the entry is refused as out of resources.
  const REDAFastBufferPoolProperty fixed = {{1, 1, 0}, 0, 0, 0};
  REDAFastBufferPool *small = REDAFastBufferPool_new(sizeof(PRESPsReaderQueueEntry), alignof(PRESPsReaderQueueEntry),
                                                     &fixed);
  q()._entryPool = small;
  PRESPsReaderQueueEntry *only = PRESPsReaderQueue_getQueueEntry(&q(), &failReason, 0, 0, 0, 0);
  ASSERT_NE(only, nullptr);
  failReason = 0;
  EXPECT_EQ(PRESPsReaderQueue_getQueueEntry(&q(), &failReason, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(failReason, 2);
  QueueData d;
  EXPECT_EQ(store(d), 0) << "a DATA without an entry is refused";
  PRESPsReaderQueue_returnQueueEntry(&q(), only);
  q()._entryPool = world_->entryPool;
  REDAFastBufferPool_delete(small);
  EXPECT_EQ(q()._entryCount, 0);
}

// A DATA received again through another writer of the same virtual writer: its virtual number is
// not above what that virtual writer committed, so it is dropped without being counted.
TEST_F(ReaderQueueStoreTest, DuplicateThroughAnotherWriterIsDroppedUncounted) {
  useVirtualWriters();
  auto relay = makeWriterQueue(kOtherWriter, PRES_PERSISTENCE_SERVICE_QOS);
  writer_->virtualWriter->lastCommittedVirtualSn = REDASequenceNumber_fromInt64(8);
  QueueData d;
  d.sn = 3;
  d.qos.add(0x0061, originalWriterValue(kWriterGuid, 8));
  ASSERT_EQ(store(build(d), relay.get()), 1);
  EXPECT_TRUE(lastEntries_.empty());
  EXPECT_EQ(lastCount_, 0);
  EXPECT_EQ(q()._entryCount, 0);
  d.qos = InlineQos();
  d.qos.add(0x0061, originalWriterValue(kWriterGuid, 9));
  ASSERT_EQ(store(build(d), relay.get()), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  EXPECT_EQ(lastEntries_[0]->originalVirtualWriter, nullptr) << "the link lives only for the check";
  EXPECT_EQ(lastCount_, 1);
  // Without the check the same DATA is kept.
  d.qos = InlineQos();
  d.qos.add(0x0061, originalWriterValue(kWriterGuid, 8));
  ASSERT_EQ(store(build(d), relay.get(), 0), 1);
  EXPECT_EQ(lastEntries_.size(), 1u);
}

TEST_F(ReaderQueueStoreTest, SampleTheTypeCannotReadIsDroppedNotFailed) {
  type().data.failDeserialize = 1;
  QueueData d;
  ASSERT_EQ(store(d), 1);
  EXPECT_TRUE(lastEntries_.empty());
  EXPECT_TRUE(log.contains("deserialize sample error in topic 'QueueTopic' with type 'TestUnkeyed'"));
  // In a batch only that sample goes.
  QueueData b;
  b.sn = 2;
  b.batch.resize(3);
  for (int i = 0; i < 3; ++i) b.batch[i].value = i;
  type().data.failDeserialize = 0;
  ASSERT_EQ(store(b), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  EXPECT_EQ(samplesOf(lastEntries_[0]).size(), 3u);
  returnStored();
  // The batch's encapsulation header cannot be read: nothing is stored.
  type().data.failDeserialize = 1;
  ASSERT_EQ(store(b), 0);
  EXPECT_TRUE(lastEntries_.empty());
  EXPECT_TRUE(log.contains("batch encapsulation header"));
}

// An allocate pass, then a deserialize pass over the same entries: the payload of each sample is
// found where the first pass located it.
TEST_F(ReaderQueueStoreTest, AllocateThenDeserializePass) {
  QueueData b;
  b.sn = 4;
  b.batch.resize(3);
  for (int i = 0; i < 3; ++i) b.batch[i].value = 50 + i;
  MIGGeneratorSample &data = build(b);
  REDAInlineList list;
  REDAInlineList_init(&list);
  int failReason = 0;
  int32_t count = 0;
  ASSERT_EQ(PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, &count, &list, writer_.get(), &data, nullptr,
                                                 nullptr, 0, 1, 0, 1, 0, nullptr),
            1);
  auto *entry = reinterpret_cast<PRESPsReaderQueueEntry *>(REDAInlineList_getFirst(&list));
  ASSERT_NE(entry, nullptr);
  for (PRESPsReaderQueueSample *s : samplesOf(entry)) EXPECT_EQ(s->userData, nullptr);
  ASSERT_EQ(PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, nullptr, &list, writer_.get(), &data, nullptr,
                                                 nullptr, 0, 1, 0, 0, 1, nullptr),
            1);
  const auto samples = samplesOf(entry);
  ASSERT_EQ(samples.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(valueOf(samples[i]), 50 + i);
  REDAInlineList_removeNodeEA(&list, &entry->listNode);
  entries_.push_back(entry);

  // A deserialize pass handed another DATA than the one its entries were made from reads none of
  // it: the entries go back. The other DATA's payload starts 8 octets into the first one's, so
  // that the first position found before lies just before it and the stream's own bounds would
  // still let it be read.
  std::vector<char> twice(payload_);
  twice.insert(twice.end(), payload_.begin(), payload_.end());
  MIGGeneratorSample first = data;
  first.data = {static_cast<int32_t>(payload_.size()), twice.data()};
  MIGGeneratorSample other = data;
  other.data = {static_cast<int32_t>(payload_.size()), twice.data() + 8};
  ASSERT_EQ(PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, &count, &list, writer_.get(), &first, nullptr,
                                                 nullptr, 0, 1, 0, 1, 0, nullptr),
            1);
  EXPECT_EQ(PRESPsReaderQueue_storeSampleToEntry(&q(), &failReason, nullptr, &list, writer_.get(), &other, nullptr,
                                                 nullptr, 0, 1, 0, 0, 1, nullptr),
            0);
  EXPECT_EQ(REDAInlineList_getFirst(&list), nullptr);
}

// The value of an unkeyed sample read at the stream's position (the data behind its header).
int32_t serializedValue(const void *stream) {
  int32_t value = 0;
  std::memcpy(&value, QEXCdrStream_getCurrentPosition(static_cast<const QEXCdrStream *>(stream)), 4);
  return value;
}

// A queue that filters on the serialized form: the reader's content filter and the query filters
// that can evaluate there see the data behind the header, a filter that cannot is left for later,
// the sample hash covers the data, and a sample the reader's own filter or the writer filtered out
// is neither deserialized nor handed to the query filters.
TEST_F(ReaderQueueStoreTest, FiltersOnTheSerializedFormAndHashesTheData) {
  q()._filterOnSerializedOnly = 1;
  q()._computeSampleHash = 1;
  PRESContentFilterPolicy cf{};
  cf.evaluate = [](void *, void *, const void *, const void *) { return 1; };
  cf.evaluateOnSerialized = [](void *, void *, const void *stream, const void *) {
    return serializedValue(stream) % 2 == 0 ? 1 : 0;
  };
  cf.evaluateOnSerializedEnabled = 1;
  std::memset(cf.signature, 0x5A, sizeof cf.signature);
  q()._contentFilter = &cf;
  PRESPsReaderQueueQueryConditionContentFilterEntry filters[2] = {};
  filters[0].evaluateOnSerialized = [](void *, void *, const void *stream, const void *) {
    return serializedValue(stream) > 10 ? 1 : 0;
  };
  q()._queryConditionFilterInfo = filters;
  q()._property.maxQueryConditionFilters = 2;
  q()._queryConditionFilterMask = 0x3;

  struct Case {
    int32_t value;
    uint32_t evaluated;
    uint32_t passed;
    int32_t status;
    bool deserialized;
  };
  int64_t sn = 0;
  for (const Case &c : {Case{12, 0x1, 0x1, 1, true}, Case{7, 0x0, 0x0, 2, false}}) {
    SCOPED_TRACE(c.value);
    const int before = type().data.deserializeCalls;
    QueueData d;
    d.sn = ++sn;
    d.value = c.value;
    ASSERT_EQ(store(d), 1);
    ASSERT_EQ(lastEntries_.size(), 1u);
    const PRESPsReaderQueueSample &sample = lastEntries_[0]->firstSample;
    EXPECT_EQ(sample.contentFilterResult, c.status);
    EXPECT_EQ(sample.queryEvaluatedMask, c.evaluated)
        << "the filter without a serialized form is left for later, a rejected sample is not evaluated";
    EXPECT_EQ(sample.queryPassedMask, c.passed);
    EXPECT_EQ(type().data.deserializeCalls - before, c.deserialized ? 1 : 0)
        << "a sample the reader's filter rejected was deserialized all the same";
    if (!c.deserialized) {
      continue;
    }
    EXPECT_EQ(valueOf(&sample), c.value);
    PRESSampleHash expected{};
    PRESSampleHash_initialize(&expected);
    const std::vector<char> data = body(c.value);
    PRESSampleHash_compute(&expected, data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(std::memcmp(&expected, &sample.sampleHash, sizeof expected), 0) << "the hash leaves out the header";
  }

  // The writer filtered the sample out for this reader: with filtering on the serialized form the
  // queue does not deserialize it.
  const int calls = type().data.deserializeCalls;
  QueueData filteredOut;
  filteredOut.sn = ++sn;
  filteredOut.value = 12;
  filteredOut.qos.add(0x0055, filterInfo({0}, 1, 0));
  ASSERT_EQ(store(filteredOut), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  EXPECT_EQ(lastEntries_[0]->contentFilterResult, 2);
  EXPECT_EQ(type().data.deserializeCalls, calls);
  q()._queryConditionFilterInfo = nullptr;
  q()._queryConditionFilterMask = 0;
}

// Under application acknowledgement, a visible sample given back unread is acknowledged on its
// virtual writer (the application will never see it); a read one, or one of an entry given back
// before it was visible, is not.
TEST_F(ReaderQueueStoreTest, UnreadVisibleSamplesGivenBackAreAcknowledged) {
  useVirtualWriters(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
  ManualClock clock;
  q()._clock = &clock.base;
  q()._property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  q()._property.samplesPerAppAck = -1;
  // Whether the virtual writer already held the number as acknowledged.
  auto acknowledgedBefore = [&](int64_t sn) {
    const REDASequenceNumber n = REDASequenceNumber_fromInt64(sn);
    int modified = 0;
    EXPECT_EQ(PRESPsReaderQueue_acknowledgeVirtualSample(&q(), &modified, writer_->virtualWriter, nullptr, &n,
                                                         nullptr, 0),
              1);
    return modified == 0;
  };
  struct Case {
    const char *name;
    int64_t sn;
    bool visible;
    int32_t sampleState;
    bool acknowledged;
  };
  for (const Case &c : {Case{"visible, unread", 5, true, PRES_NOT_READ_SAMPLE_STATE, true},
                        Case{"visible, read", 6, true, PRES_READ_SAMPLE_STATE, false},
                        Case{"never visible", 7, false, PRES_NOT_READ_SAMPLE_STATE, false}}) {
    SCOPED_TRACE(c.name);
    QueueData d;
    d.sn = c.sn;
    ASSERT_EQ(store(d), 1);
    ASSERT_EQ(lastEntries_.size(), 1u);
    PRESPsReaderQueueEntry *entry = lastEntries_[0];
    if (c.visible) entry->receptionSn = REDASequenceNumber_fromInt64(c.sn);
    entry->firstSample.sampleState = c.sampleState;
    returnStored();
    EXPECT_EQ(acknowledgedBefore(c.sn), c.acknowledged);
  }
}

}  // namespace
}  // namespace korvane::test
