// Batching between two whole participants on UDPv4 loopback, with the real protocol services and
// the participants' threads running: A's reliable keyed writer batches its samples and B's
// reliable keyed reader takes them. A hundred samples of 64 octets go out in batches of ten (the
// reader receives at most ten DATA_BATCH) and are all taken in write order; a batch that never
// fills goes out on the application's flush, and, with a finite flush delay, on the
// publisher's batch flush thread. A coherent set of five samples written by two writers of one
// publisher reaches the reader with each writer's part whole or not at all, never before the set
// ends, also with one DATA in five lost on arrival.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/time_utility.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/writer/publisher_group.h"
#include "presentation/writer/writer_batch.h"

namespace korvane::test {
namespace {

constexpr int32_t kSamples = 100;
constexpr int32_t kInstances = 4;
constexpr int32_t kSamplesPerBatch = 10;
// The serialized sample: 8 key octets, the value, the payload length and the payload.
constexpr uint32_t kPayloadOctets = 64 - 16;
constexpr PRESResourceLimitsQosPolicy kBatchLimits = {2 * kSamples, -1, -1, kInstances, -1, -1, -1, 1};

class BatchPair : public ReaderFirstPairTest<ParticipantPairTest> {
 protected:
  BatchPair() {
    pairLimits_ = &kBatchLimits;
    pairReaderKeepsAll_ = true;
  }

  // A publisher of A with a reliable keyed KEEP_ALL writer that batches kSamplesPerBatch samples
  // with the flush delay given.
  PRESLocalEndpoint *createBatchWriter(const QEXNtpTime &maxFlushDelay) {
    PRESPsWriterGroupProperty g;
    PRESPsWriterGroupProperty_initialize(&g);
    g.asynchronousPublisher.disableAsynchronousBatch = 0;
    PRESPsWriterProperty w;
    PRESPsWriterProperty_initialize(&w);
    w.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    w.history.kind = kKeepAllHistory;
    w.protocol.rtpsReliableWriter.lowWatermark = kPairLowWatermark;
    w.protocol.rtpsReliableWriter.highWatermark = kPairHighWatermark;
    w.resourceLimits = kBatchLimits;
    w.batch.enable = 1;
    w.batch.maxSamples = kSamplesPerBatch;
    w.batch.maxDataBytes = 64 * 1024;
    w.batch.maxFlushDelay = maxFlushDelay;
    w.batch.threadSafeWrite = 1;
    return createGroupAndEndpoint(&a_, kPublisherKind, &g, kKeyedWriterKind, w, nullptr);
  }

  // The pair's endpoints enabled and told to each other, as the exchange of the first milestone
  // starts: the reader to A, the writer to B once A matched the reader, then until the writer
  // counts an acknowledgement.
  void startExchange(const QEXNtpTime &maxFlushDelay) {
    ASSERT_NE(nullptr, createBatchWriter(maxFlushDelay));
    ASSERT_NE(nullptr, createPairReader());
    connectReaderFirst();
  }

  // Writes sample i (instance i % kInstances, value i, 64 octets serialized) into the batch.
  int writeSample(int32_t i, int32_t *failReason) {
    TestTypeSample data{};
    data.key[0] = static_cast<uint8_t>(i % kInstances);
    data.value = i;
    data.payloadLength = kPayloadOctets;
    for (uint32_t k = 0; k < kPayloadOctets; ++k) data.payload[k] = static_cast<uint8_t>(i + k);
    PlainWriteParams w;
    auto *writer = reinterpret_cast<PRESPsWriter *>(a_.endpoint);
    return PRESPsWriter_writeBatchInternal(writer, failReason, PRES_PS_WRITER_BATCH_KIND_WRITE, -1, nullptr, nullptr,
                                           &data, writer->exposedDriver, &w.params, worker_);
  }

  // Takes until count samples arrived or the time given ran out (a bound on a run that would
  // otherwise hang, never a timed assertion).
  std::vector<Arrival> takeUntil(size_t count, int milliseconds = 20000) {
    std::vector<Arrival> arrivals;
    EXPECT_TRUE(korvane::test::takeUntil(b_.endpoint, count, &arrivals, worker_, milliseconds)) << "the take failed";
    return arrivals;
  }

  // What the reliable writer pushed so far (DATA_BATCH first sent, without repairs).
  uint64_t pushedBatches() { return PairParticipant_writerStatistics(a_, worker_).pushed_sample_count; }
};

TEST_F(BatchPair, AHundredSamplesGoInTenBatchesAndAreTakenInOrder) {
  startExchange(PRES_PS_SERVICE_TIME_INFINITE);
  if (HasFatalFailure()) return;
  const MIGRtpsGuid writerGuid = a_.endpoint->parent.guid;
  const uint64_t before = PairParticipant_readerCounts(b_, writerGuid, worker_).publication.received_sample_count;
  // Every sample to instance 0 (multiples of kInstances), so the take hands them all out in the
  // order they were written.
  for (int32_t i = 0; i < kSamples; ++i) {
    int32_t failReason = 0;
    ASSERT_EQ(1, writeSample(i * kInstances, &failReason)) << std::hex << failReason << "\n" << log_.text();
  }
  const std::vector<Arrival> arrivals = takeUntil(kSamples);
  ASSERT_EQ(static_cast<size_t>(kSamples), arrivals.size()) << log_.text();
  for (int32_t i = 0; i < kSamples; ++i) {
    EXPECT_EQ(i * kInstances, arrivals[i].value) << "take " << i;
    EXPECT_EQ(0, arrivals[i].instance) << "take " << i;
  }
  // B's reader protocol counts each DATA_BATCH it receives (first copies, no duplicates) once.
  const uint64_t received =
      PairParticipant_readerCounts(b_, writerGuid, worker_).publication.received_sample_count - before;
  EXPECT_GE(received, 1u);
  EXPECT_LE(received, static_cast<uint64_t>(kSamples / kSamplesPerBatch)) << "the samples went in batches";
  std::printf("%d samples of 64 octets in %llu DATA_BATCH\n", kSamples, static_cast<unsigned long long>(received));
}

TEST_F(BatchPair, ABatchThatNeverFillsGoesOutOnTheApplicationsFlush) {
  startExchange(PRES_PS_SERVICE_TIME_INFINITE);
  if (HasFatalFailure()) return;
  for (int32_t i = 0; i < 3; ++i) {
    int32_t failReason = 0;
    ASSERT_EQ(1, writeSample(i, &failReason)) << std::hex << failReason << "\n" << log_.text();
  }
  // An open batch stays with the writer: nothing arrives in a while.
  std::vector<Arrival> early = takeUntil(1, 300);
  EXPECT_TRUE(early.empty()) << "a batch that is not full stays open";
  int32_t failReason = 0;
  ASSERT_EQ(1, PRESPsWriter_flushBatchInternal(reinterpret_cast<PRESPsWriter *>(a_.endpoint), &failReason, 1,
                                               worker_))
      << std::hex << failReason << "\n" << log_.text();
  const std::vector<Arrival> arrivals = takeUntil(3);
  ASSERT_EQ(3u, arrivals.size()) << log_.text();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(i, arrivals[i].value);
}

TEST_F(BatchPair, AFiniteFlushDelaySendsAnOpenBatchFromTheBatchThread) {
  startExchange(QEXNtpTime{0, 214748365});  // 50 ms
  if (HasFatalFailure()) return;
  bool threadFound = false;
  for (const std::string &name : threadNames()) threadFound = threadFound || name.rfind("rBat", 0) == 0;
  EXPECT_TRUE(threadFound) << "the publisher's batch flush thread runs";
  int32_t failReason = 0;
  ASSERT_EQ(1, writeSample(7, &failReason)) << std::hex << failReason << "\n" << log_.text();
  const std::vector<Arrival> arrivals = takeUntil(1);
  ASSERT_EQ(1u, arrivals.size()) << "the flush event sent the batch" << log_.text();
  EXPECT_EQ(7, arrivals[0].value);
}

// Two batching writers of a coherent publisher with GROUP access scope on A, a reader of a
// coherent subscriber on B (losing about one DATA in five when asked to).
class CoherentSetPair : public BatchPair {
 protected:
  static constexpr PRESPresentationQosPolicy kGroupCoherent = {2, 1, 0};

  void startCoherentExchange(const char *loss, bool batching) {
    batching_ = batching;
    PRESPsWriterGroupProperty g;
    PRESPsWriterGroupProperty_initialize(&g);
    g.presentation = kGroupCoherent;
    PRESPsWriterProperty w;
    PRESPsWriterProperty_initialize(&w);
    w.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    w.history.kind = kKeepAllHistory;
    w.resourceLimits = kBatchLimits;
    w.batch.enable = batching ? 1 : 0;
    w.batch.maxSamples = kSamplesPerBatch;
    w.batch.maxDataBytes = 64 * 1024;
    w.batch.maxFlushDelay = PRES_PS_SERVICE_TIME_INFINITE;
    w.batch.threadSafeWrite = 1;
    writers_[0] = createGroupAndEndpoint(&a_, kPublisherKind, &g, kKeyedWriterKind, w, nullptr);
    ASSERT_NE(nullptr, writers_[0]);
    int failReason = 0;
    writers_[1] = a_.ops()->createLocalEndpoint(a_.ops(), &failReason, nullptr, a_.group, &a_.topic->localTopicWR,
                                                &a_.type->plugin, kKeyedWriterKind, &w, nullptr, 0, worker_);
    ASSERT_NE(nullptr, writers_[1]) << std::hex << failReason << log_.text();

    if (loss != nullptr) {
      lossProperty_ = std::make_unique<Properties>(
          std::initializer_list<std::pair<const char *, const char *>>{{"dds.data_reader.loss_percentage", loss}});
    }
    PRESPsReaderGroupProperty rg;
    PRESPsReaderGroupProperty_initialize(&rg);
    rg.presentation = kGroupCoherent;
    PRESPsReaderProperty r;
    PRESPsReaderProperty_initialize(&r);
    r.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    r.history.kind = kKeepAllHistory;
    r.resourceLimits = kBatchLimits;
    r.presentation = kGroupCoherent;
    if (lossProperty_ != nullptr) r.property = lossProperty_->policy;
    ASSERT_NE(nullptr, createGroupAndEndpoint(&b_, kSubscriberKind, &rg, kKeyedReaderKind, r, nullptr));
    connectReaderFirst({writers_[0], writers_[1]});
  }

  // Writes one sample of instance with value on writer index w (into its batch when it batches).
  int writeTo(int w, int32_t instance, int32_t value, int32_t *failReason) {
    TestTypeSample data{};
    data.key[0] = static_cast<uint8_t>(instance);
    data.value = value;
    data.payloadLength = kPayloadOctets;
    PlainWriteParams p;
    auto *writer = reinterpret_cast<PRESPsWriter *>(writers_[w]);
    if (!batching_) return PRESPsWriter_writeInternal(writer, failReason, -1, nullptr, nullptr, &data, &p.params, worker_);
    return PRESPsWriter_writeBatchInternal(writer, failReason, PRES_PS_WRITER_BATCH_KIND_WRITE, -1, nullptr, nullptr,
                                           &data, writer->exposedDriver, &p.params, worker_);
  }

  // One coherent set: three samples of instance 1 from the first writer, two of instance 2 from
  // the second; nothing is visible before the end, then each writer's part arrives whole.
  void exchangeOneSet() {
    auto *group = reinterpret_cast<PRESPsWriterGroup *>(a_.group);
    int32_t failReason = 0;
    ASSERT_EQ(1, PRESPsWriterGroup_beginCoherentChanges(group, &failReason, worker_)) << log_.text();
    for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(1, writeTo(0, 1, v, &failReason)) << std::hex << failReason;
    for (int32_t v = 3; v < 5; ++v) ASSERT_EQ(1, writeTo(1, 2, v, &failReason)) << std::hex << failReason;
    EXPECT_TRUE(takeUntil(1, 300).empty()) << "nothing of an open set is visible";
    ASSERT_EQ(1, PRESPsWriterGroup_endCoherentChanges(group, &failReason, worker_))
        << std::hex << failReason << "\n" << log_.text();
    // Each take sees a writer's part whole or not at all.
    std::vector<Arrival> all;
    int takes[3] = {0, 0, 0};  // per instance: the takes that brought any of its samples
    waitUntil(
        [&] {
          std::vector<Arrival> now;
          if (takeAvailable(b_.endpoint, &now, worker_) < 0) return true;
          int counts[3] = {0, 0, 0};
          for (const Arrival &a : now) {
            if (a.instance >= 1 && a.instance <= 2) ++counts[a.instance];
          }
          for (int i = 1; i <= 2; ++i) takes[i] += counts[i] > 0 ? 1 : 0;
          EXPECT_TRUE(counts[1] == 0 || counts[1] == 3) << "the first writer's part came in part: " << counts[1];
          EXPECT_TRUE(counts[2] == 0 || counts[2] == 2) << "the second writer's part came in part: " << counts[2];
          all.insert(all.end(), now.begin(), now.end());
          return all.size() >= 5;
        },
        30000);
    ASSERT_EQ(5u, all.size()) << "pushed " << PairParticipant_writerStatistics(a_, worker_, writers_[0]).pushed_sample_count
                              << " and " << PairParticipant_writerStatistics(a_, worker_, writers_[1]).pushed_sample_count
                              << log_.text();
    EXPECT_EQ(1, takes[1]);
    EXPECT_EQ(1, takes[2]);
    std::vector<int> seen(5, 0);
    for (const Arrival &a : all) {
      ASSERT_TRUE(a.value >= 0 && a.value < 5);
      ++seen[a.value];
    }
    for (int v = 0; v < 5; ++v) EXPECT_EQ(1, seen[v]) << "value " << v;
  }

  PRESLocalEndpoint *writers_[2] = {};
  bool batching_ = false;
  std::unique_ptr<Properties> lossProperty_;
};

TEST_F(CoherentSetPair, ASetOverTwoWritersIsVisibleOnlyWhole) {
  startCoherentExchange(nullptr, false);
  if (HasFatalFailure()) return;
  exchangeOneSet();
}

TEST_F(CoherentSetPair, ASetOverTwoWritersIsVisibleOnlyWholeWithOneDataInFiveLost) {
  const uint32_t seed32 = static_cast<uint32_t>(seed());
  QEXOsapiUtility_setRandomSeed(seed32);
  std::printf("random generator seeded with %u\n", seed32);
  startCoherentExchange("R,20,65535,255,", false);
  if (HasFatalFailure()) return;
  for (int round = 0; round < 3 && !HasFatalFailure(); ++round) exchangeOneSet();
}

// Under GROUP access scope two batching writers of one publisher share the group's virtual GUID,
// so their samples, their batches and their end-of-set markers all take the group's numbers: a
// batch known by its writer history's own next number, or a marker numbered per writer, would
// repeat the other writer's numbers and the reader would keep only the first writer's part. The
// end of the set flushes both batches and sends both markers (each writer pushes two DATA).
TEST_F(CoherentSetPair, ASetOverTwoBatchingWritersIsVisibleOnlyWhole) {
  startCoherentExchange(nullptr, true);
  if (HasFatalFailure()) return;
  exchangeOneSet();
}

}  // namespace
}  // namespace korvane::test
