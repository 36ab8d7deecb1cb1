// A writer that writes from its own publication-matched listener, between two whole participants on
// UDPv4 loopback: it greets each reader as the match is reported (from the pass that links the
// remote reader, on the participant's event thread) and writes a last sample when the match is
// reported gone (from the pass that removes the remote participant's endpoints). Both writes
// succeed, and the greeted reader takes its greeting.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

constexpr PRESStatusKind kPublicationMatched = 0x2000;
constexpr int32_t kGreeting = 100;
constexpr int32_t kFarewell = 200;

// The writer's listener: what each publication-matched call wrote.
struct GreetingListener {
  PRESPsWriterListener listener{};  // first: the service hands its address
  struct Write {
    int32_t change;  // the call's current-count change
    int result;
    int32_t failReason;
  };
  std::mutex mutex;
  std::vector<Write> writes;

  GreetingListener() {
    listener.onPublicationMatched = [](PRESPsWriterListener *l, PRESPsWriter *writer, const void *status,
                                       REDAWorker *worker) {
      auto *me = reinterpret_cast<GreetingListener *>(l);
      const auto *matched = static_cast<const PRESPublicationMatchStatus *>(status);
      TestTypeSample data{};
      data.key[0] = 1;
      data.value = matched->currentCountChange > 0 ? kGreeting : kFarewell;
      int32_t failReason = 0;
      const int ok = writeTestSample(reinterpret_cast<PRESLocalEndpoint *>(writer), data, worker, &failReason);
      std::lock_guard<std::mutex> lock(me->mutex);
      me->writes.push_back({matched->currentCountChange, ok, failReason});
    };
  }
  std::vector<Write> copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return writes;
  }
};

class MatchedListenerWritePair : public ReaderFirstPairTest<ParticipantPairTest> {
 protected:
  // A's publisher with the pair's writer, whose listener takes the publication matched status;
  // B's reader.
  void createEndpoints() {
    ASSERT_NE(nullptr, createPairWriter(nullptr, nullptr, kKeyedWriterKind, &greeter_.listener, kPublicationMatched));
    ASSERT_NE(nullptr, createPairReader());
  }

  GreetingListener greeter_;
};

// The match reported from the pass that links the remote reader: the greeting written from inside
// the listener goes through and reaches the reader.
TEST_F(MatchedListenerWritePair, AReaderIsGreetedFromTheListenerThatReportsItsMatch) {
  ASSERT_NO_FATAL_FAILURE(createEndpoints());
  connectReaderFirst();
  if (HasFatalFailure()) return;
  const std::vector<GreetingListener::Write> writes = greeter_.copy();
  ASSERT_EQ(1u, writes.size()) << log_.text();
  EXPECT_EQ(1, writes[0].change);
  EXPECT_EQ(1, writes[0].result) << std::hex << writes[0].failReason << "\n" << log_.text();
  std::vector<Arrival> arrivals;
  ASSERT_TRUE(takeUntil(b_.endpoint, 1, &arrivals, worker_)) << "the take failed";
  ASSERT_EQ(1u, arrivals.size()) << log_.text();
  EXPECT_EQ(kGreeting, arrivals[0].value);
  EXPECT_EQ(std::string::npos, log_.text().find("!start")) << log_.text();
}

// The match reported gone from the pass that removes it, whether the remote participant or only
// its reader goes: the write from that call succeeds.
enum class Departure { Participant, Reader };
class MatchedListenerRemovalPair : public MatchedListenerWritePair, public ::testing::WithParamInterface<Departure> {};

TEST_P(MatchedListenerRemovalPair, TheListenerThatReportsAMatchGoneCanWrite) {
  ASSERT_NO_FATAL_FAILURE(createEndpoints());
  connectReaderFirst();
  if (HasFatalFailure()) return;
  ASSERT_EQ(1u, greeter_.copy().size()) << log_.text();
  log_.clear();
  if (GetParam() == Departure::Participant) {
    const MIGRtpsGuid peer = {b_.guid.prefix, 0};
    ASSERT_EQ(1, a_.ops()->removeMatchingRemoteEndpoints(a_.ops(), &peer, 0, worker_)) << log_.text();
  } else {
    int failReason = 0;
    ASSERT_EQ(1, a_.ops()->removeRemoteEndpoint(a_.ops(), &failReason, &b_.endpoint->parent.guid, worker_))
        << std::hex << failReason << log_.text();
  }
  ASSERT_TRUE(waitUntil([&] { return greeter_.copy().size() >= 2; }, 20000)) << log_.text();
  const std::vector<GreetingListener::Write> writes = greeter_.copy();
  ASSERT_EQ(2u, writes.size());
  EXPECT_EQ(-1, writes[1].change);
  EXPECT_EQ(1, writes[1].result) << std::hex << writes[1].failReason << "\n" << log_.text();
  EXPECT_EQ(std::string::npos, log_.text().find("!start")) << log_.text();
}

INSTANTIATE_TEST_SUITE_P(Departures, MatchedListenerRemovalPair,
                         ::testing::Values(Departure::Participant, Departure::Reader),
                         [](const auto &info) { return info.param == Departure::Participant ? "Participant" : "Reader"; });

}  // namespace
}  // namespace korvane::test
