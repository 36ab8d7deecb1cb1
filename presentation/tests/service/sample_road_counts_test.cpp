// What one sample costs in the containers' steps on its two roads, in steady state, with the pair
// of the round-trip benchmark in one process (a reliable keyed KEEP_ALL writer on A with the
// default watermarks, a reliable keyed reader on B whose listener takes on the receive thread):
//
//   the write road: from the presentation writer's write down to the protocol writer's send, on
//   the writing thread (the write returns once the sample is sent);
//   the delivery road: from a received DATA at the protocol reader up to the presentation
//   reader's queue and its listener, on B's receive thread (what that thread ran between the end
//   of one listener call and the start of the next, while one sample at a time is on its way).
//
// Each road's cursor starts, record lookups by key, weak-reference resolutions and
// exclusive-area entries (mutex takes and re-entries) are counted by the thread that runs the
// road; the median over some hundreds of samples after a warm-up must stay at or below the
// figures below, which are what the roads take now. A step added to a road shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "containers/thread_counters.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

// The round-trip benchmark's limits: room for every sample, one instance.
constexpr PRESResourceLimitsQosPolicy kRoadLimits = {64, -1, -1, 1, -1, -1, -1, 1};
// Samples written before counting (the pools and tables have grown to their steady size), then
// the samples counted.
constexpr int32_t kWarmUp = 100;
constexpr int32_t kCounted = 400;

// The bounds of one road: each count's median per sample must stay at or below its bound.
struct RoadBounds {
  uint64_t cursorStarts;
  uint64_t keyLookups;
  uint64_t weakReferenceLookups;
  uint64_t exclusiveAreaEntries;
  uint64_t exclusiveAreaReentries;
};

// The counts per sample of one road, and their medians and means.
struct RoadCounts {
  std::vector<REDAThreadCounters> samples;

  static uint64_t field(const REDAThreadCounters &c, int which) {
    switch (which) {
      case 0: return c.cursorStarts;
      case 1: return c.keyLookups;
      case 2: return c.weakReferenceLookups;
      case 3: return c.exclusiveAreaEntries;
      default: return c.exclusiveAreaReentries;
    }
  }
  uint64_t median(int which) const {
    std::vector<uint64_t> v;
    for (const REDAThreadCounters &c : samples) v.push_back(field(c, which));
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
  double mean(int which) const {
    double sum = 0;
    for (const REDAThreadCounters &c : samples) sum += static_cast<double>(field(c, which));
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
  }
  // Checks the medians against the bounds; prints medians and means for the record.
  void check(const char *road, const RoadBounds &bounds) const {
    static const char *const names[] = {"cursor starts", "key lookups", "weak-reference lookups",
                                        "exclusive-area entries", "exclusive-area re-entries"};
    const uint64_t limits[] = {bounds.cursorStarts, bounds.keyLookups, bounds.weakReferenceLookups,
                               bounds.exclusiveAreaEntries, bounds.exclusiveAreaReentries};
    ASSERT_GE(samples.size(), static_cast<size_t>(kCounted / 2)) << road << ": too few samples counted";
    for (int i = 0; i < 5; ++i) {
      std::printf("%s: %s per sample: median %llu, mean %.2f\n", road, names[i],
                  static_cast<unsigned long long>(median(i)), mean(i));
      EXPECT_LE(median(i), limits[i]) << road << ": " << names[i] << " per sample";
    }
    // A road that counted nothing did not run through the counted steps at all.
    EXPECT_GT(median(0), 0u) << road << ": no cursor started";
    EXPECT_GT(median(3), 0u) << road << ": no exclusive area entered";
  }
};

// B's reader listener: takes what arrived, keeps the highest value and wakes the test; counts
// what its receive thread ran since the end of its last call.
struct CountingTaker {
  PRESPsReaderListener listener{};  // first: the service hands its address
  std::mutex mutex;
  std::condition_variable arrived;
  int32_t highest = -1;
  int64_t failures = 0;
  bool counting = false;
  RoadCounts delivery;
  // The receive thread's counts at the end of the last call, and whether there was one.
  REDAThreadCounters lastEnd{};
  bool haveLastEnd = false;

  CountingTaker() {
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *reader, REDAWorker *worker) {
      auto *me = reinterpret_cast<CountingTaker *>(l);
      const REDAThreadCounters start = REDAThreadCounters_get();
      std::vector<Arrival> taken;
      const int n = takeAvailable(reinterpret_cast<PRESLocalEndpoint *>(reader), &taken, worker);
      int32_t highest = -1;
      for (const Arrival &a : taken) highest = std::max(highest, a.value);
      {
        std::lock_guard<std::mutex> g(me->mutex);
        if (n < 0) ++me->failures;
        // One sample per call (the test writes the next only once this one arrived): what the
        // thread ran since the last call's end is this sample's delivery.
        if (me->counting && me->haveLastEnd && taken.size() == 1) {
          me->delivery.samples.push_back(REDAThreadCounters_difference(start, me->lastEnd));
        }
        me->highest = std::max(me->highest, highest);
      }
      me->arrived.notify_all();
      me->lastEnd = REDAThreadCounters_get();
      me->haveLastEnd = true;
    };
  }
  bool waitFor(int32_t value) {
    std::unique_lock<std::mutex> g(mutex);
    return arrived.wait_for(g, std::chrono::seconds(20), [&] { return highest >= value; });
  }
};

class SampleRoadCounts : public ReaderFirstPairTest<ParticipantPairTest> {
 protected:
  SampleRoadCounts() {
    pairLimits_ = &kRoadLimits;
    pairWriterAdjust_ = &pairWriterWithDefaultWatermarks;
  }
  void TearDown() override {
    if (b_.endpoint != nullptr && listening_) {
      int failReason = 0;
      b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, nullptr, 0, worker_);
    }
    ReaderFirstPairTest<ParticipantPairTest>::TearDown();
  }
  // The pair connected, B's reader with the counting listener.
  void connect() {
    ASSERT_NE(nullptr, createPairWriter());
    ASSERT_NE(nullptr, createPairReader());
    connectReaderFirst();
    if (HasFatalFailure()) return;
    int failReason = 0;
    ASSERT_EQ(1, b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, &taker_.listener, 0x0080,
                                                    worker_))
        << std::hex << failReason;
    listening_ = true;
  }
  // Writes the warm-up samples and then the counted ones, one at a time, each once the one before
  // arrived; the write road's counts of the counted writes.
  RoadCounts run() {
    RoadCounts writes;
    auto sample = std::make_unique<TestTypeSample>();
    sample->key[0] = 7;
    sample->payloadLength = 64 - 16;
    std::memset(sample->payload, 'p', sample->payloadLength);
    for (int32_t i = 0; i < kWarmUp + kCounted; ++i) {
      if (i == kWarmUp) {
        std::lock_guard<std::mutex> g(taker_.mutex);
        taker_.counting = true;
      }
      sample->value = i;
      int32_t failReason = 0;
      const REDAThreadCounters before = REDAThreadCounters_get();
      const int ok = writeTestSample(a_.endpoint, *sample, worker_, &failReason);
      const REDAThreadCounters after = REDAThreadCounters_get();
      if (ok != 1) {
        ADD_FAILURE() << "write " << i << " failed, reason 0x" << std::hex << failReason << "\n" << log_.text();
        break;
      }
      if (i >= kWarmUp) writes.samples.push_back(REDAThreadCounters_difference(after, before));
      if (!taker_.waitFor(i)) {
        ADD_FAILURE() << "sample " << i << " did not arrive\n" << log_.text();
        break;
      }
    }
    int failReason = 0;
    b_.ops()->setLocalEndpointListener(b_.ops(), &failReason, b_.endpoint, nullptr, 0, worker_);
    listening_ = false;
    EXPECT_EQ(0, taker_.failures) << "takes that failed";
    return writes;
  }
  CountingTaker taker_;
  bool listening_ = false;
};

TEST_F(SampleRoadCounts, TheWriteRoadKeepsItsCountsPerSample) {
  connect();
  if (HasFatalFailure()) return;
  const RoadCounts writes = run();
  if (HasFatalFailure()) return;
  writes.check("write road", {7, 2, 8, 1, 7});
}

TEST_F(SampleRoadCounts, TheDeliveryRoadKeepsItsCountsPerSample) {
  connect();
  if (HasFatalFailure()) return;
  run();
  if (HasFatalFailure()) return;
  std::lock_guard<std::mutex> g(taker_.mutex);
  taker_.delivery.check("delivery road", {8, 2, 5, 4, 6});
}

}  // namespace
}  // namespace korvane::test
