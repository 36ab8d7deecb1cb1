// A reliable stream with the writer's default protocol settings. Between two processes on one CPU
// (the writer's process runs its whole time slice before the reader's gets the CPU) bursts of
// small and of 8 KiB samples reach the reader with no datagram dropped by its socket and nothing
// to repair: the writer waits for room in its send window, which fits the reader's default
// receive buffer. In one process, with a heartbeat period far longer than the test: a writer
// whose max_samples is unlimited still asks for acknowledgements as its window fills (its
// unacknowledged samples, which its history keeps, stay within about one window), a few samples
// left unacknowledged at the end of a burst are acknowledged on the fast heartbeat, and samples
// lost on arrival are repaired on the NACK that those heartbeats bring.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "testsupport/proc_counters.h"
#include "testsupport/test_env.h"
#include "transports/udp_property.h"

namespace korvane::test {
namespace {

// The octets of a sample before its payload: the eight key octets, the value and the payload's
// length.
constexpr uint32_t kSampleHead = 16;
// Every sample kept on both sides, the pools starting small.
constexpr PRESResourceLimitsQosPolicy kStreamLimits = {16, -1, -1, 1, -1, -1, -1, 1};
// A heartbeat period that no test here waits out.
constexpr QEXNtpTime kLongPeriod = {30, 0};

// The reliable-queue figures of the side's writer: unacknowledged samples now.
struct QueueCounts {
  int32_t unacknowledged = -1;
};
QueueCounts queueCounts(PairParticipant &side, REDAWorker *worker) {
  QueueCounts c;
  PairParticipant_withEndpointRecord<PRESPsServiceWriterRW>(side, worker, [&](PRESPsServiceWriterRW *rw) {
    c.unacknowledged = rw->statuses.publicationReliableQueue.unacknowledgedSampleCount;
  });
  return c;
}

// Writes count samples of the serialized size given, values from first on; false (with a test
// failure) when a write fails.
bool writeSamples(PRESLocalEndpoint *writer, int32_t first, int32_t count, uint32_t size, REDAWorker *worker,
                  const std::string &log) {
  auto sample = std::make_unique<TestTypeSample>();
  sample->key[0] = 5;
  sample->payloadLength = size - kSampleHead;
  std::memset(sample->payload, 's', sample->payloadLength);
  for (int32_t i = 0; i < count; ++i) {
    sample->value = first + i;
    int32_t failReason = 0;
    if (writeTestSample(writer, *sample, worker, &failReason) != 1) {
      ADD_FAILURE() << "write " << first + i << " failed, reason 0x" << std::hex << failReason << "\n" << log;
      return false;
    }
  }
  return true;
}

// The pair's writer waits for room as an application's writer does (for its blocking time, here
// generous for a loaded machine); everything else is the default.
class StreamBetweenProcesses : public ProcessPairTest {
 protected:
  StreamBetweenProcesses() {
    pairLimits_ = &kStreamLimits;
    pairReaderKeepsAll_ = true;
    pairWriterAdjust_ = [](PRESPsWriterProperty *w) { w->reliability.maxBlockingTime = {5, 0}; };
  }
  void TearDown() override {
    finishChild(20000, "the reader's process failed");
    ProcessPairTest::TearDown();
    if (placed_) placeProcessThreads(getpid(), before_);
  }
  // Every thread of this process, and so the child it starts, on the CPU this thread runs on.
  bool placeOnOneCpu() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    placed_ = true;
    return placeProcessThreads(getpid(), one);
  }
  cpu_set_t before_{};
  bool placed_ = false;
};

KORVANE_CHILD_MODE(stream_reader) {
  return ProcessPair_runChild(argc, argv, "StreamBetweenProcesses.DISABLED_ReaderInTheChild");
}

// The reader's side, run only as the child: its listener takes what arrives on the receive thread.
TEST_F(StreamBetweenProcesses, DISABLED_ReaderInTheChild) {
  struct Taker {
    PRESPsReaderListener listener{};  // first: the service hands its address
    std::atomic<int64_t> failures{0};
  } taker;
  taker.listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *reader, REDAWorker *worker) {
    std::vector<Arrival> taken;
    if (takeAvailable(reinterpret_cast<PRESLocalEndpoint *>(reader), &taken, worker) < 0) {
      reinterpret_cast<Taker *>(l)->failures.fetch_add(1);
    }
  };
  startInChild([&] {
    int failReason = 0;
    EXPECT_EQ(1, b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, &taker.listener, 0x0080,
                                                    worker_))
        << std::hex << failReason;
  });
  EXPECT_TRUE(waitForRelease(120000)) << "the writer's process did not let the reader finish";
  int failReason = 0;
  b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, nullptr, 0, worker_);
  EXPECT_EQ(0, taker.failures.load()) << "takes that failed";
}

TEST_F(StreamBetweenProcesses, BurstsOnOneCpuLoseNoDatagramAtTheReadersSocket) {
  if (!inPrivateNamespace()) GTEST_SKIP() << "the UDP counters are the host's outside the tests' network namespace";
  if (receiveBufferMax() < ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT.recv_socket_buffer_size) {
    GTEST_SKIP() << "net.core.rmem_max is " << receiveBufferMax() << ": the kernel caps receive buffers below the default";
  }
  ASSERT_TRUE(placeOnOneCpu()) << "the test's threads could not be placed on one CPU";
  startWithChild("stream_reader");
  if (HasFatalFailure()) return;
  const UdpCounters before = udpCounters();
  const COMMENDLocalWriterStatistics writerBefore = PairParticipant_writerStatistics(a_, worker_);
  ASSERT_TRUE(before.valid) << "no UDP counters in /proc/net/snmp";
  struct Burst {
    int32_t count;
    uint32_t size;
  };
  int32_t value = 0;
  for (const Burst &burst : {Burst{4000, 64}, Burst{4000, 8192}}) {
    ASSERT_TRUE(writeSamples(a_.endpoint, value, burst.count, burst.size, worker_, log_.text()));
    value += burst.count;
  }
  EXPECT_TRUE(waitUntil([&] { return queueCounts(a_, worker_).unacknowledged == 0; }, 60000))
      << "the reader did not acknowledge every sample\n"
      << log_.text();
  const UdpCounters after = udpCounters();
  const COMMENDLocalWriterStatistics writerAfter = PairParticipant_writerStatistics(a_, worker_);
  EXPECT_EQ(0u, after.receiveBufferErrors - before.receiveBufferErrors) << "datagrams dropped for a full receive buffer";
  EXPECT_EQ(0u, writerAfter.pulled_sample_count - writerBefore.pulled_sample_count) << "samples sent again";
  EXPECT_EQ(static_cast<uint64_t>(value), writerAfter.pushed_sample_count - writerBefore.pushed_sample_count);
}

// The pair in one process, its writer's periodic heartbeats out of the test's reach; the values of
// the writer's property not named here are the defaults.
class StreamInOneProcess : public ReaderFirstPairTest<ParticipantPairTest> {
 protected:
  StreamInOneProcess() {
    pairLimits_ = &kStreamLimits;
    pairReaderKeepsAll_ = true;
  }
  // The pair connected; the reader with the property list given, if any.
  void connect(const PRESPropertyQosPolicy *readerProperties = nullptr) {
    ASSERT_NE(nullptr, createPairWriter());
    ASSERT_NE(nullptr, createPairReader(nullptr, readerProperties));
    connectReaderFirst();
  }
  // Takes until count samples in all arrived (20 s at most: a bound on a run that would otherwise
  // hang, not a timed assertion).
  void takeUntil(size_t count) {
    ASSERT_TRUE(waitUntil(
        [&] {
          if (takeAvailable(b_.endpoint, &arrivals_, worker_) < 0) {
            ADD_FAILURE() << "the take failed";
            return true;
          }
          return arrivals_.size() >= count;
        },
        20000))
        << arrivals_.size() << " of " << count << " samples arrived\n"
        << log_.text();
  }
  // Writes total samples of 64 octets in groups of kGroup, each group taken before the next is
  // written, as a slow stream goes, the writer's periodic and fast heartbeats out of reach: every
  // heartbeat counted is one its pacing put in a sample's datagram, at least minHeartbeats of them
  // (how soon the reader answers them depends on the machine's load, how many are sent does not).
  // The reader answers them whenever the load lets it: the stream ends with all but the few
  // samples after the last of them acknowledged.
  static constexpr int32_t kGroup = 16;
  void expectPacedStream(int32_t total, uint64_t minHeartbeats) {
    const COMMENDLocalWriterStatistics before = PairParticipant_writerStatistics(a_, worker_);
    for (int32_t written = 0; written < total; written += kGroup) {
      ASSERT_TRUE(writeSamples(a_.endpoint, written, kGroup, 64, worker_, log_.text()));
      takeUntil(static_cast<size_t>(written + kGroup));
      if (HasFatalFailure()) return;
    }
    const COMMENDLocalWriterStatistics after = PairParticipant_writerStatistics(a_, worker_);
    EXPECT_GE(after.sent_heartbeat_count - before.sent_heartbeat_count, minHeartbeats)
        << "heartbeats asking for acknowledgements in " << total << " samples";
    EXPECT_TRUE(waitUntil([&] { return queueCounts(a_, worker_).unacknowledged < kGroup; }, 10000))
        << queueCounts(a_, worker_).unacknowledged << " samples still unacknowledged of " << total << "\n"
        << log_.text();
  }
  std::vector<Arrival> arrivals_;
};

// max_samples unlimited: without a send window the piggybacked heartbeat would come once per
// hundred million samples, and every sample would wait (in the history) for the periodic one.
TEST_F(StreamInOneProcess, AnUnlimitedHistoryAsksForAcknowledgementsWithinItsSendWindow) {
  pairWriterAdjust_ = [](PRESPsWriterProperty *w) {
    w->protocol.rtpsReliableWriter.heartbeatPeriod = kLongPeriod;
    w->protocol.rtpsReliableWriter.fastHeartbeatPeriod = kLongPeriod;
    w->protocol.rtpsReliableWriter.lateJoinerHeartbeatPeriod = kLongPeriod;
  };
  PRESPsWriterProperty defaults;
  PRESPsWriterProperty_initialize(&defaults);
  const int32_t window = defaults.protocol.rtpsReliableWriter.maxSendWindowSize;
  ASSERT_GT(window, 0) << "the default writer has no send window";
  connect();
  if (HasFatalFailure()) return;
  // Ten windows' worth, at least one heartbeat for every eighth of a window.
  const int32_t total = 10 * window;
  expectPacedStream(total, static_cast<uint64_t>(8 * total / window));
}

// Neither a send window nor a limit on its samples: the default window paces the writer, at least
// PRES_HEARTBEATS_PER_SEND_WINDOW heartbeats in every window's worth of samples (its queue alone,
// counted as a hundred million samples, would ask for none in the stream), and more where its
// heartbeats per max samples, taken per window, ask for more.
class StreamWithoutASendWindow : public StreamInOneProcess {
 protected:
  // Four default windows' worth of samples; at least heartbeatsPerWindow heartbeats counted in
  // every window's worth.
  template <int32_t heartbeatsPerMaxSamples>
  void expectHeartbeatsInEveryWindow(int32_t heartbeatsPerWindow) {
    pairWriterAdjust_ = [](PRESPsWriterProperty *w) {
      PRESPsReliableWriterProtocol &r = w->protocol.rtpsReliableWriter;
      r.heartbeatPeriod = kLongPeriod;
      r.fastHeartbeatPeriod = kLongPeriod;
      r.lateJoinerHeartbeatPeriod = kLongPeriod;
      r.minSendWindowSize = -1;
      r.maxSendWindowSize = -1;
      r.heartbeatsPerMaxSamples = heartbeatsPerMaxSamples;
    };
    connect();
    if (HasFatalFailure()) return;
    PairParticipant_withEndpointRecord<PRESPsServiceWriterRW>(a_, worker_, [&](PRESPsServiceWriterRW *rw) {
      EXPECT_EQ(-1, rw->_currentSendWindowSize) << "the writer has a send window";
      EXPECT_EQ(-1, rw->_resourceLimits.maxSamples) << "the writer's samples are limited";
      EXPECT_TRUE(PRESPsService_isPacedByDefaultSendWindow(rw));
    });
    const int32_t window = PRES_PS_WRITER_DEFAULT_SEND_WINDOW_SIZE;
    const int32_t total = 4 * window;
    expectPacedStream(total, static_cast<uint64_t>(heartbeatsPerWindow * total / window));
  }
};

TEST_F(StreamWithoutASendWindow, TheDefaultWindowPacesItsHeartbeats) {
  expectHeartbeatsInEveryWindow<1>(PRES_HEARTBEATS_PER_SEND_WINDOW);
}

TEST_F(StreamWithoutASendWindow, HeartbeatsPerMaxSamplesCountPerDefaultWindowWhereTheyAskForMore) {
  expectHeartbeatsInEveryWindow<32>(32);
}

// Fewer samples than one piggybacked heartbeat's worth: the fast heartbeat, which the writer uses
// from its high watermark on, asks for their acknowledgement well before the periodic one.
TEST_F(StreamInOneProcess, SamplesLeftUnacknowledgedAreAcknowledgedOnTheFastHeartbeat) {
  pairWriterAdjust_ = [](PRESPsWriterProperty *w) {
    w->protocol.rtpsReliableWriter.heartbeatPeriod = kLongPeriod;
    w->protocol.rtpsReliableWriter.lateJoinerHeartbeatPeriod = kLongPeriod;
  };
  connect();
  if (HasFatalFailure()) return;
  constexpr int32_t kFew = 10;
  ASSERT_GT(kFew, kPairHighWatermark);
  ASSERT_TRUE(writeSamples(a_.endpoint, 0, kFew, 64, worker_, log_.text()));
  takeUntil(kFew);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitUntil([&] { return queueCounts(a_, worker_).unacknowledged == 0; }, 10000))
      << queueCounts(a_, worker_).unacknowledged << " samples still unacknowledged\n"
      << log_.text();
}

// One DATA in ten lost on arrival: the heartbeat that the window's samples carry, or the fast one
// after the last of them, brings the reader's NACK, which the writer answers at once; nothing
// waits for the periodic heartbeat.
TEST_F(StreamInOneProcess, LostSamplesAreRepairedWithoutWaitingForThePeriodicHeartbeat) {
  pairWriterAdjust_ = [](PRESPsWriterProperty *w) {
    w->protocol.rtpsReliableWriter.heartbeatPeriod = kLongPeriod;
    w->protocol.rtpsReliableWriter.lateJoinerHeartbeatPeriod = kLongPeriod;
  };
  Properties loss({{"dds.data_reader.loss_percentage", "R,10,65535,255,"}});
  connect(&loss.policy);
  if (HasFatalFailure()) return;
  constexpr int32_t kSamples = 300;
  ASSERT_TRUE(writeSamples(a_.endpoint, 0, kSamples, 64, worker_, log_.text()));
  takeUntil(kSamples);
  if (HasFatalFailure()) return;
  EXPECT_GT(PairParticipant_writerStatistics(a_, worker_).pulled_sample_count, 0u) << "no sample was lost and repaired";
}

}  // namespace
}  // namespace korvane::test
