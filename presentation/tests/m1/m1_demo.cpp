// Milestone M1: an application sample from one participant to another over UDPv4 loopback, with
// the pair's reliable keyed KEEP_ALL writer and reader matched by hand, first with both
// participants in this process, then with the reader's participant in a child process. Each step
// prints what it wrote, what arrived and how long the exchange took; built as
// <build>/presentation/m1_demo and run by CTest as presentation.m1.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "presentation/collator/reader_collator.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/reader/reader_read.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_instances.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// The reader's loss simulation of the lossy runs: random, about one sample in five, every
// sequence number, no time limit.
constexpr const char *kLossEveryFifth = "R,20,65535,255,";

// The exchange: samples 0 to 99, sample i of instance i % 10 with the value i.
constexpr int kSamples = 100;
constexpr int kInstances = 10;

// The writer's history and the reader's store hold the whole exchange: no limit on samples or
// instances.
constexpr PRESResourceLimitsQosPolicy kExchangeLimits = {kSamples, -1, -1, kInstances, -1, -1, -1, 1};

using Clock = std::chrono::steady_clock;
// Nanoseconds on the monotonic clock, which both processes of a host share.
int64_t nowNs() { return exchangeNowNs(); }

// The key octets of an instance: its number, then a pattern that makes every octet count.
TestTypeSample sampleOf(int i) {
  TestTypeSample s{};
  s.key[0] = static_cast<uint8_t>(i % kInstances);
  for (int k = 1; k < 8; ++k) s.key[k] = static_cast<uint8_t>(0xA0 + k);
  s.value = i;
  return s;
}

// The instance handle of a key: its key hash, the eight key octets then zeros.
PRESInstanceHandle keyHashOf(int instance) {
  const TestTypeSample s = sampleOf(instance);
  PRESInstanceHandle h{};
  std::memcpy(h.keyHash, s.key, 8);
  h.length = 16;
  h.isValid = 1;
  return h;
}

// Writes sample i with the write road; the write's time in *writtenNs.
int writeSample(PRESLocalEndpoint *writer, int i, int64_t *writtenNs, REDAWorker *worker, int32_t *failReason) {
  const TestTypeSample data = sampleOf(i);
  *writtenNs = nowNs();
  return writeTestSample(writer, data, worker, failReason);
}

// The exchange's result on the reader: all 100 samples once, in write order per instance, each
// instance handle its key hash, each sequence number the writer's (sample i is the writer's
// (i + 1)th). The step that fails first, or empty.
std::string checkArrivals(const std::vector<Arrival> &arrivals) {
  std::ostringstream why;
  if (static_cast<int>(arrivals.size()) != kSamples) why << arrivals.size() << " samples arrived, not " << kSamples << "; ";
  std::vector<int> seen(kSamples, 0);
  std::map<int, int> lastOfInstance;
  for (const Arrival &a : arrivals) {
    if (a.value < 0 || a.value >= kSamples) {
      why << "a value " << a.value << " that was never written; ";
      continue;
    }
    if (++seen[a.value] == 2) why << "sample " << a.value << " twice; ";
    if (a.instance != a.value % kInstances) why << "sample " << a.value << " of instance " << a.instance << "; ";
    auto last = lastOfInstance.find(a.instance);
    if (last != lastOfInstance.end() && last->second > a.value) {
      why << "instance " << a.instance << ": " << a.value << " after " << last->second << "; ";
    }
    lastOfInstance[a.instance] = a.value;
    const PRESInstanceHandle expected = keyHashOf(a.instance);
    if (std::memcmp(a.handle.keyHash, expected.keyHash, 16) != 0 || a.handle.length != 16 || a.handle.isValid != 1) {
      why << "sample " << a.value << ": the instance handle is not its key hash; ";
    }
    if (a.sn.high != 0 || a.sn.low != static_cast<uint32_t>(a.value) + 1) {
      why << "sample " << a.value << ": sequence number (" << a.sn.high << "," << a.sn.low << "); ";
    }
  }
  return why.str();
}

// Arrivals as text lines ("value instance snHigh snLow takenNs" with the handle's octets checked
// by the reader itself), and back.
void writeArrivals(const std::string &path, const std::vector<Arrival> &arrivals) {
  std::ofstream out(path + ".part");
  for (const Arrival &a : arrivals) {
    out << a.value << ' ' << a.instance << ' ' << a.sn.high << ' ' << a.sn.low << ' ' << a.takenNs << '\n';
  }
  out.close();
  std::rename((path + ".part").c_str(), path.c_str());  // whole or not at all
}
std::vector<Arrival> readArrivals(const std::string &path) {
  std::vector<Arrival> arrivals;
  std::ifstream in(path);
  Arrival a;
  while (in >> a.value >> a.instance >> a.sn.high >> a.sn.low >> a.takenNs) arrivals.push_back(a);
  return arrivals;
}

// The time from each sample's write to its take: median and largest, in microseconds.
std::string latencies(const std::vector<int64_t> &writtenNs, const std::vector<Arrival> &arrivals) {
  std::vector<double> us;
  for (const Arrival &a : arrivals) {
    if (a.value >= 0 && a.value < static_cast<int>(writtenNs.size())) {
      us.push_back(static_cast<double>(a.takenNs - writtenNs[a.value]) / 1000.0);
    }
  }
  if (us.empty()) return "none";
  std::sort(us.begin(), us.end());
  char text[128];
  std::snprintf(text, sizeof text, "median %.0f us, largest %.0f us", us[us.size() / 2], us.back());
  return text;
}

// Prints the steps of an exchange as a new user would follow them.
void printExchange(const char *form, const std::string &loss, const std::vector<int64_t> &writtenNs,
                   const std::vector<Arrival> &arrivals) {
  std::printf("\n[%s%s%s]\n", form, loss.empty() ? "" : ", reader loss ", loss.c_str());
  std::printf("  wrote    %d samples over %d instances (sample i: instance i %% %d, value i)\n", kSamples,
              kInstances, kInstances);
  std::map<int, std::string> perInstance;
  for (const Arrival &a : arrivals) perInstance[a.instance] += " " + std::to_string(a.value);
  std::printf("  arrived  %zu samples; per instance, in the order taken:\n", arrivals.size());
  for (const auto &[instance, values] : perInstance) std::printf("    instance %d:%s\n", instance, values.c_str());
  if (!writtenNs.empty() && !arrivals.empty()) {
    int64_t last = 0;
    for (const Arrival &a : arrivals) last = std::max(last, a.takenNs);
    std::printf("  write to take: %s; first write to last take %.1f ms\n", latencies(writtenNs, arrivals).c_str(),
                static_cast<double>(last - writtenNs.front()) / 1e6);
  }
  std::fflush(stdout);
}

// What the reader's store has lent: the buffers in use of its sample, entry, information and
// pointer-array pools.
struct StorePools {
  int32_t inUse[4] = {-1, -1, -1, -1};
  bool operator==(const StorePools &o) const { return std::equal(inUse, inUse + 4, o.inUse); }
};

// The steps both forms share.
// Writes the 100 samples, keeping their write times.
void writeAll(PRESLocalEndpoint *writer, REDAWorker *worker, std::vector<int64_t> *writtenNs, const PresLogCapture &log) {
  writtenNs->assign(kSamples, 0);
  for (int i = 0; i < kSamples; ++i) {
    int32_t failReason = 0;
    ASSERT_EQ(1, writeSample(writer, i, &(*writtenNs)[i], worker, &failReason))
        << "sample " << i << ": " << std::hex << failReason << "\n" << log.text();
  }
}
// Takes until the 100 samples arrived, the time is up (a wait, not a timed check) or stop holds.
template <typename Stop>
void takeAll(PRESLocalEndpoint *reader, REDAWorker *worker, std::vector<Arrival> *arrivals, int milliseconds, Stop stop) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (static_cast<int>(arrivals->size()) < kSamples && Clock::now() < deadline && !stop()) {
    const int taken = takeAvailable(reader, arrivals, worker);
    ASSERT_GE(taken, 0) << "the take failed";
    if (taken == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}
// The buffers the reader's store has lent of its sample, entry, information and pointer-array
// pools.
StorePools storePools(PairParticipant &reader, REDAWorker *worker) {
  StorePools p;
  PairParticipant_withEndpointRecord<PRESPsServiceReaderRW>(reader, worker, [&](PRESPsServiceReaderRW *rw) {
    const PRESCstReaderCollator *c = rw->_collator;
    if (c == nullptr) return;
    const REDAFastBufferPool *pools[4] = {c->_samplePool, c->_entryPool, c->_infoPool, c->_ptrArrayPool};
    for (int i = 0; i < 4; ++i) {
      REDAFastBufferPoolInfo info{};
      if (pools[i] != nullptr) REDAFastBufferPool_getInfo(pools[i], &info);
      p.inUse[i] = info.buffersInUse;
    }
  });
  return p;
}
std::string describe(const StorePools &p) {
  return "samples " + std::to_string(p.inUse[0]) + ", entries " + std::to_string(p.inUse[1]) + ", information " +
         std::to_string(p.inUse[2]) + ", arrays " + std::to_string(p.inUse[3]);
}

// The pair as the exchange needs it: room for the whole exchange, a reader that keeps every
// sample as the writer does, and a writer that acknowledges as a default one.
template <typename Pair>
class M1Pair : public Pair {
 protected:
  M1Pair() {
    this->pairLimits_ = &kExchangeLimits;
    this->pairReaderKeepsAll_ = true;
    this->pairWriterAdjust_ = &Pair::pairWriterWithDefaultWatermarks;
  }
};

// Both participants in this process.
class M1OneProcess : public M1Pair<ReaderFirstPairTest<ParticipantPairTest>> {
 protected:
  // The pair's writer and reader (with the loss setting given), enabled and told to each other:
  // the reader to A first, the writer to B once A matched the reader; then until the writer
  // counts an acknowledgement.
  void startExchange(const char *loss) {
    if (loss != nullptr) lossProperty_ = std::make_unique<Properties>(
                             std::initializer_list<std::pair<const char *, const char *>>{
                                 {"dds.data_reader.loss_percentage", loss}});
    ASSERT_NE(nullptr, createPairWriter());
    ASSERT_NE(nullptr, createPairReader(nullptr, loss != nullptr ? &lossProperty_->policy : nullptr));
    connectReaderFirst();
  }

  // The hundred samples written and taken, checked and printed.
  void exchangeHundred(const char *loss) {
    startExchange(loss);
    if (HasFatalFailure()) return;
    const StorePools before = storePools(b_, worker_);
    std::vector<int64_t> writtenNs;
    writeAll(a_.endpoint, worker_, &writtenNs, log_);
    if (HasFatalFailure()) return;
    std::vector<Arrival> arrivals;
    takeAll(b_.endpoint, worker_, &arrivals, 30000, [] { return false; });
    printExchange("one process", loss != nullptr ? loss : "", writtenNs, arrivals);
    EXPECT_EQ("", checkArrivals(arrivals)) << log_.text();
    const StorePools after = storePools(b_, worker_);
    EXPECT_EQ(describe(before), describe(after)) << "every loan returned: the store's pools as before";
  }

  std::unique_ptr<Properties> lossProperty_;
};

TEST_F(M1OneProcess, HundredSamplesArriveOnceInWriteOrder) { exchangeHundred(nullptr); }

// With the reader dropping about one DATA in five on arrival, the protocol repairs every loss.
TEST_F(M1OneProcess, HundredSamplesArriveOnceThroughTheReadersLoss) {
  const uint32_t seed32 = static_cast<uint32_t>(seed());
  QEXOsapiUtility_setRandomSeed(seed32);
  std::printf("random generator seeded with %u\n", seed32);
  exchangeHundred(kLossEveryFifth);
}

// A reader listener that counts its data-available and data-on-readers calls and keeps the
// threads they came on.
struct RecordingReaderListener {
  PRESPsReaderListener listener{};  // first: the service hands its address
  std::atomic<int> dataAvailable{0};
  std::atomic<int> dataOnReaders{0};
  std::mutex mutex;
  std::vector<pthread_t> threads;
  std::vector<std::string> threadNames;
  PRESPsReaderGroup *group = nullptr;

  static RecordingReaderListener *of(PRESPsReaderListener *l) { return reinterpret_cast<RecordingReaderListener *>(l); }
  void note() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard<std::mutex> lock(mutex);
    threads.push_back(pthread_self());
    threadNames.emplace_back(name);
  }
  RecordingReaderListener() {
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *, REDAWorker *) {
      of(l)->note();
      of(l)->dataAvailable.fetch_add(1);
    };
    listener.onDataOnReaders = [](PRESPsReaderListener *l, PRESPsReaderGroup *g, REDAWorker *) {
      of(l)->note();
      {
        std::lock_guard<std::mutex> lock(of(l)->mutex);
        of(l)->group = g;
      }
      of(l)->dataOnReaders.fetch_add(1);
    };
  }
  bool calledOnlyOffThread(pthread_t test) {
    std::lock_guard<std::mutex> lock(mutex);
    for (pthread_t t : threads) {
      if (pthread_equal(t, test)) return false;
    }
    return !threads.empty();
  }
};

// The status bits of the two data statuses.
constexpr PRESStatusKind kDataOnReaders = 0x0004;
constexpr PRESStatusKind kDataAvailable = 0x0080;

// A sample's arrival reaches the reader's listener on the receive thread that took it. With a
// subscriber listener for data on readers, that listener hears it first, with the subscriber,
// and the reader's own listener does not; the reader keeps its data-available mark for the
// subscriber's notification of its readers.
TEST_F(M1OneProcess, DataAvailableReachesTheReaderListenerOnTheReceiveThread) {
  startExchange(nullptr);
  if (HasFatalFailure()) return;
  RecordingReaderListener readerListener, subscriberListener;
  int failReason = 0;
  ASSERT_EQ(1, b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, &readerListener.listener,
                                                  kDataAvailable, worker_))
      << std::hex << failReason;
  int64_t writtenNs = 0;
  int32_t writeFail = 0;
  ASSERT_EQ(1, writeSample(a_.endpoint, 0, &writtenNs, worker_, &writeFail)) << std::hex << writeFail;
  EXPECT_TRUE(waitUntil([&] { return readerListener.dataAvailable.load() >= 1; }, 20000)) << log_.text();
  EXPECT_TRUE(readerListener.calledOnlyOffThread(pthread_self())) << "called on the receive thread, not the test's";
  {
    std::lock_guard<std::mutex> lock(readerListener.mutex);
    if (!readerListener.threadNames.empty()) {
      std::printf("data available reached the reader listener on thread \"%s\"\n",
                  readerListener.threadNames.front().c_str());
    }
  }
  std::vector<Arrival> arrivals;
  ASSERT_EQ(1, takeAvailable(b_.endpoint, &arrivals, worker_));

  ASSERT_EQ(1, b_.ops()->setGroupListener(b_.ops(), &failReason, b_.group, &subscriberListener.listener,
                                          kDataOnReaders, worker_))
      << std::hex << failReason;
  const int readerCallsBefore = readerListener.dataAvailable.load();
  ASSERT_EQ(1, writeSample(a_.endpoint, 1, &writtenNs, worker_, &writeFail)) << std::hex << writeFail;
  EXPECT_TRUE(waitUntil([&] { return subscriberListener.dataOnReaders.load() >= 1; }, 20000)) << log_.text();
  EXPECT_TRUE(subscriberListener.calledOnlyOffThread(pthread_self()));
  {
    std::lock_guard<std::mutex> lock(subscriberListener.mutex);
    EXPECT_EQ(reinterpret_cast<PRESGroup *>(subscriberListener.group), b_.group) << "called with the subscriber";
  }
  EXPECT_EQ(readerCallsBefore, readerListener.dataAvailable.load()) << "the subscriber's listener went first";
  EXPECT_EQ(1, reinterpret_cast<PRESPsReader *>(b_.endpoint)->_dataAvailablePending)
      << "the reader keeps its mark for the subscriber's notification of its readers";
  arrivals.clear();
  EXPECT_EQ(1, takeAvailable(b_.endpoint, &arrivals, worker_));
}

// A disposed instance reaches the reader as not alive, disposed. Unregistering an instance of a
// writer that disposes unregistered instances, with an identity the application gives, sends
// two samples, the dispose and the unregister, whose sequence numbers follow each other: the
// unregister takes the next number after the dispose's, which kept the given one.
TEST_F(M1OneProcess, DisposeAndUnregisterWithAnIdentityReachTheReader) {
  startExchange(nullptr);
  if (HasFatalFailure()) return;
  std::vector<int64_t> writtenNs;
  writeAll(a_.endpoint, worker_, &writtenNs, log_);
  if (HasFatalFailure()) return;
  std::vector<Arrival> arrivals;
  takeAll(b_.endpoint, worker_, &arrivals, 30000, [] { return false; });
  ASSERT_EQ(kSamples, static_cast<int>(arrivals.size())) << log_.text();
  auto *writer = reinterpret_cast<PRESPsWriter *>(a_.endpoint);
  auto stateOf = [&](int instance, std::vector<StateChange> *seen) {
    const PRESInstanceHandle h = keyHashOf(instance);
    waitUntil([&] {
      if (takeAvailable(b_.endpoint, &arrivals, worker_, seen) < 0) return true;
      for (const StateChange &c : *seen) {
        if (std::memcmp(c.handle.keyHash, h.keyHash, 16) == 0) return true;
      }
      return false;
    }, 20000);
    for (const StateChange &c : *seen) {
      if (std::memcmp(c.handle.keyHash, h.keyHash, 16) == 0) return c.instanceState;
    }
    return 0;
  };

  const TestTypeSample three = sampleOf(3);
  PlainWriteParams dispose;
  int failReason = 0;
  ASSERT_EQ(1, PRESPsWriter_disposeInternal(writer, &failReason, nullptr, nullptr, &three, &dispose.params, worker_))
      << std::hex << failReason << "\n" << log_.text();
  std::vector<StateChange> seen;
  EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, stateOf(3, &seen)) << "instance 3 disposed";

  const COMMENDLocalWriterStatistics before = PairParticipant_writerStatistics(a_, worker_);
  const TestTypeSample five = sampleOf(5);
  PlainWriteParams unregister;
  const PRESOriginalWriterInfo identity = {a_.endpoint->parent.guid, {0, 500}};
  failReason = 0;
  ASSERT_EQ(1, PRESPsWriter_unregisterInstanceInternal(writer, &failReason, nullptr, &five, &identity,
                                                       &unregister.params, worker_))
      << "refused with " << std::hex << failReason << "\n" << log_.text();
  const COMMENDLocalWriterStatistics after = PairParticipant_writerStatistics(a_, worker_);
  EXPECT_EQ(before.pushed_sample_count + 2, after.pushed_sample_count) << "the dispose and the unregister";
  // The identity names the writer itself, so its number is the sample's: the dispose keeps 500
  // and the unregister takes the next, 501, which the reader's protocol hears as the last.
  PairReaderCounts heard;
  EXPECT_TRUE(waitUntil([&] {
    heard = PairParticipant_readerCounts(b_, a_.endpoint->parent.guid, worker_);
    return heard.publication.last_available_sample_sequence_number.low == 501;
  }, 20000)) << "the reader's protocol hears of sequence number 501, not "
             << heard.publication.last_available_sample_sequence_number.low;
  EXPECT_EQ(0, heard.publication.last_available_sample_sequence_number.high);
  seen.clear();
  EXPECT_EQ(PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, stateOf(5, &seen)) << "instance 5 disposed as it was unregistered";
  std::printf("disposed instance 3; unregistered instance 5 with identity sequence number 500: the writer sent %llu "
              "samples for it, the last numbered %u\n",
              static_cast<unsigned long long>(after.pushed_sample_count - before.pushed_sample_count),
              heard.publication.last_available_sample_sequence_number.low);
}

// The reader's process: the child of the two-process runs.
KORVANE_CHILD_MODE(m1_reader) { return ProcessPair_runChild(argc, argv, "M1TwoProcesses.DISABLED_ReaderInTheChild"); }

// The round trips of the two-process runs: sample 1000 + k written here, taken in the reader's
// process and written back on its writer of the way back, taken here.
constexpr int kRoundTrips = 20;
constexpr int kFirstEcho = 1000;
// The wait for each round trip, and the reader's process echoes for as long as all of them may take.
constexpr int kRoundTripWaitSeconds = 30;

class M1TwoProcesses : public M1Pair<ProcessPairTest> {
 protected:
  M1TwoProcesses() { withReply_ = true; }

  // The round trips, each waited for (at most 30 s: through the lossy reader a round trip may take
  // a repair, a heartbeat period each time the sample is dropped again, and more on a loaded
  // machine); their times in microseconds, sorted.
  std::vector<double> roundTrips() {
    std::vector<double> us;
    std::vector<Arrival> echoes;
    for (int k = 0; k < kRoundTrips; ++k) {
      int64_t sentNs = 0;
      int32_t failReason = 0;
      EXPECT_EQ(1, writeSample(a_.endpoint, kFirstEcho + k, &sentNs, worker_, &failReason)) << std::hex << failReason;
      // Polled every 100 us: a round trip is far shorter than the fixture's wait steps.
      const auto deadline = Clock::now() + std::chrono::seconds(kRoundTripWaitSeconds);
      bool back = false;
      while (!back && Clock::now() < deadline) {
        const size_t before = echoes.size();
        if (takeAvailable(replyA_.endpoint, &echoes, worker_) < 0) break;
        for (size_t i = before; i < echoes.size(); ++i) back = back || echoes[i].value == kFirstEcho + k;
        if (!back) std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      if (!back || echoes.empty() || echoes.back().value != kFirstEcho + k) {
        ADD_FAILURE() << "round trip " << k << " did not come back";
        break;
      }
      us.push_back(static_cast<double>(echoes.back().takenNs - sentNs) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return us;
  }
  // The file the child makes once it is ready for the samples: beside its result file.
  std::string readyFile() const { return resultFile() + ".ready"; }
  // Starts the child (with the loss setting given for its reader) and asserts this side's
  // endpoints; then waits until the writer counts an acknowledgement from the child's reader.
  void startExchange(const char *loss) {
    role_.loss = loss != nullptr ? loss : "";
    startWithChild("m1_reader");
  }
  // The hundred samples written here and taken in the child, which checks them and leaves them
  // in its result file once it has all (or its time is up); printed here with the time from each
  // write to its take (both processes read the same monotonic clock).
  void exchangeHundred(const char *loss) {
    startExchange(loss);
    if (HasFatalFailure()) return;
    // The child's reader acknowledges as soon as it is enabled, which may be before the child has
    // noted what its store holds with nothing arrived: it says when it has.
    ASSERT_TRUE(waitUntil([&] { return access(readyFile().c_str(), F_OK) == 0; }, 20000))
        << "the reader's process did not say that it is ready";
    std::remove(readyFile().c_str());
    std::vector<int64_t> writtenNs;
    writeAll(a_.endpoint, worker_, &writtenNs, log_);
    if (HasFatalFailure()) return;
    const bool reported = waitUntil([&] { return access(resultFile().c_str(), F_OK) == 0; }, 40000);
    const std::vector<Arrival> arrivals = readArrivals(resultFile());
    printExchange("two processes", role_.loss, writtenNs, arrivals);
    EXPECT_TRUE(reported) << "the reader's process left no result";
    EXPECT_EQ(kSamples, static_cast<int>(arrivals.size()));
    if (reported) {
      const std::vector<double> us = roundTrips();
      if (!us.empty()) {
        std::printf("  round trip (written here, taken there, written back, taken here): median %.0f us, "
                    "largest %.0f us over %zu\n",
                    us[us.size() / 2], us.back(), us.size());
        std::fflush(stdout);
      }
    }
    finishExchange();
  }

  // Lets the child end and checks that its test passed.
  void finishExchange() {
    child_.release();
    EXPECT_EQ(0, child_.finish(30000)) << "the reader's process failed";
  }

  // The hundred samples exchanged while the pair's ports are captured, the capture stopped after
  // them; the test is skipped where capturing is not possible here (the caller returns on
  // IsSkipped()).
  void capturedExchange(WireCapture *capture, const char *prefix) {
    bool skip = false;
    if (const std::string why = startPairCapture(capture, prefix, &skip); !why.empty()) {
      if (skip) GTEST_SKIP() << why;
      FAIL() << why;
    }
    exchangeHundred(nullptr);
    if (HasFatalFailure()) return;
    std::string report;
    EXPECT_EQ(0, capture->stop(&report)) << report;
  }
};

TEST_F(M1TwoProcesses, HundredSamplesArriveOnceInWriteOrder) { exchangeHundred(nullptr); }

// The reader in the child drops about one DATA in five on arrival, with the random generator
// seeded from this process's seed.
TEST_F(M1TwoProcesses, HundredSamplesArriveOnceThroughTheReadersLoss) { exchangeHundred(kLossEveryFifth); }

// The two-process run captured on the pair's four ports: every frame is clean RTPS to an
// independent dissector, and the capture holds the writer's DATA and HEARTBEAT and the reader's
// ACKNACK.
TEST_F(M1TwoProcesses, TheTwoProcessRunIsCleanRtpsOnTheWire) {
  WireCapture capture;
  ASSERT_NO_FATAL_FAILURE(capturedExchange(&capture, "korvane-m1-"));
  if (IsSkipped()) return;
  int status = -1;
  const std::vector<std::string> faults = capture.faultyFrames(&status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(faults.empty()) << faults.size() << " frames with a fault, the first: " << faults.front();
  EXPECT_FALSE(capture.lines("rtps.sm.id == 0x07").empty()) << "no HEARTBEAT captured";
  EXPECT_FALSE(capture.lines("rtps.sm.id == 0x06").empty()) << "no ACKNACK captured";
  EXPECT_GE(capture.lines("rtps.sm.id == 0x15").size(), static_cast<size_t>(1)) << "no DATA captured";
  std::printf("capture of the two-process run: %zu frames with a fault\n", faults.size());
  if (HasFailure()) capture.keep();
}

// The two-process run counted on the wire: the hundred samples and the round trips (a sample each
// way) take few datagrams beyond their DATA, because each writer's heartbeats go in the datagrams
// of its samples (every eighth of its send window) and the readers answer only those; a heartbeat
// in a datagram of its own (and the ACKNACK that answers it) comes only after a burst's last
// sample or for a repair.
TEST_F(M1TwoProcesses, TheHeartbeatsGoInTheDatagramsOfTheSamples) {
  WireCapture capture;
  ASSERT_NO_FATAL_FAILURE(capturedExchange(&capture, "korvane-m1-datagrams-"));
  if (IsSkipped()) return;
  const std::string rtps = std::string("rtps && ") + WireCapture::kNotTransportPing + " && " +
                           WireCapture::kNotCaptureProbe + " && " + WireCapture::kNotUnblockDatagram;
  const size_t datagrams = capture.lines(rtps).size();
  const size_t withData = capture.lines(rtps + " && rtps.sm.id == 0x15").size();
  const size_t dataAndHeartbeat = capture.lines(rtps + " && rtps.sm.id == 0x15 && rtps.sm.id == 0x07").size();
  const size_t heartbeatAlone = capture.lines(rtps + " && rtps.sm.id == 0x07 && !(rtps.sm.id == 0x15)").size();
  std::printf("datagrams of the two-process run: %zu, %zu with DATA (%zu of them with a HEARTBEAT), %zu with a "
              "HEARTBEAT alone\n",
              datagrams, withData, dataAndHeartbeat, heartbeatAlone);
  // The hundred samples, and each round trip's sample and its echo.
  ASSERT_GE(withData, static_cast<size_t>(kSamples + 2 * kRoundTrips));
  EXPECT_GE(dataAndHeartbeat, withData / 16) << "heartbeats piggybacked on the samples";
  EXPECT_LE(heartbeatAlone, withData / 8) << "heartbeats in datagrams of their own";
  // Each heartbeat with its ACKNACK: 1.25 datagrams a sample at one heartbeat in eight.
  EXPECT_LE(static_cast<double>(datagrams), 1.5 * static_cast<double>(withData)) << "datagrams beyond the samples'";
  if (HasFailure()) capture.keep();
}

// The reader's side, run only in the child: takes the hundred samples and checks them, leaving
// what arrived in the result file (it stops taking early when the parent lets it finish), then
// writes back every sample that comes until the parent lets it finish.
TEST_F(M1TwoProcesses, DISABLED_ReaderInTheChild) {
  StorePools before;
  startInChild([&] {
    before = storePools(b_, worker_);
    std::ofstream(readyFile()) << "ready\n";
  });
  if (HasFatalFailure()) return;
  std::vector<Arrival> arrivals;
  const auto released = [&] { return access(role_.releaseFile.c_str(), F_OK) == 0; };
  takeAll(b_.endpoint, worker_, &arrivals, 30000, released);
  if (HasFatalFailure()) return;
  if (!arrivals.empty()) {
    EXPECT_EQ("", checkArrivals(arrivals)) << log_.text();
    const StorePools after = storePools(b_, worker_);
    EXPECT_EQ(describe(before), describe(after)) << "every loan returned: the store's pools as before";
  }
  writeArrivals(resultFile(), arrivals);
  // Then every sample that comes goes back on the way back, until the parent lets go.
  const auto deadline = Clock::now() + std::chrono::seconds(kRoundTrips * kRoundTripWaitSeconds);
  while (!released() && Clock::now() < deadline) {
    std::vector<Arrival> pings;
    ASSERT_GE(takeAvailable(b_.endpoint, &pings, worker_), 0) << "the take failed";
    for (const Arrival &p : pings) {
      int64_t sentNs = 0;
      int32_t failReason = 0;
      EXPECT_EQ(1, writeSample(replyB_.endpoint, p.value, &sentNs, worker_, &failReason)) << std::hex << failReason;
    }
    if (pings.empty()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_TRUE(released()) << "the writer's process did not let the reader finish";
}

}  // namespace
}  // namespace korvane::test
