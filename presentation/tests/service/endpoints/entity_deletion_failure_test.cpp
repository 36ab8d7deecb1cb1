// Deleting a writer, a reader and their groups on two whole participants whose endpoints have
// matched and exchanged samples, with each allocation the deletion makes on the calling thread
// failing in turn. A deletion that fails
// reports it and can be made again; whatever its outcome, once both sides have destroyed what is
// left no table record, lent pool buffer or thread is left, and once the participants are gone
// every heap block taken since the test began is back (the participants' threads hold a varying
// handful of blocks while they run, so the blocks are counted once they are gone).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"

namespace korvane::test {
namespace {

constexpr int kSamples = 3;
// The writer keeps its samples once the reader has acknowledged them (TRANSIENT_LOCAL): its
// deletion disposes of its instances into a history that holds them all, whenever the
// acknowledgements come.
constexpr PRESDurabilityQosPolicy kKeptDurability = {1, 1};

// One deletion: what is done first, the deletion itself (its result), and what the fixture forgets
// of what went.
struct Deletion {
  const char *name;
  std::function<void()> prepare;
  std::function<int(int *failReason)> run;
  std::function<void()> forget;
};

class EntityDeletionFailure : public ParticipantPairTest {
 protected:
  void SetUp() override {
    blocksBefore_ = QEXOsapiHeap_g_outstandingAllocations.load();
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    pairReaderKeepsAll_ = true;  // every sample written reaches the take
    pairWriterDurability_ = &kKeptDurability;
    assertParticipantsToEachOther();
    participantThreads_ = threadNames().size();
  }
  // With the participants gone, every heap block taken since the test began is back.
  void TearDown() override {
    ParticipantPairTest::TearDown();
    EXPECT_EQ(blocksBefore_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }

  // A's writer and B's reader made anew, told to each other, matched, and kSamples samples of two
  // instances written and taken.
  void exchange() {
    ASSERT_NE(nullptr, createPairWriter());
    ASSERT_NE(nullptr, createPairReader());
    enablePairEndpoints();
    if (HasFatalFailure()) return;
    assertEndpointsByHand();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] { return pairWriterMatched(); })) << log_.text();
    for (int i = 0; i < kSamples; ++i) {
      auto sample = makeTestSample(static_cast<uint8_t>(1 + i % 2), 100 + i);
      int failReason = 0;
      ASSERT_EQ(1, writeTestSample(a_.endpoint, *sample, worker_, &failReason)) << std::hex << failReason;
    }
    std::vector<Arrival> arrivals;
    ASSERT_TRUE(waitUntil([&] {
      EXPECT_GE(takeAvailable(b_.endpoint, &arrivals, worker_), 0);
      return arrivals.size() >= static_cast<size_t>(kSamples);
    })) << arrivals.size() << " taken\n"
        << log_.text();
  }

  // Both sides destroy what is left, as the pair's teardown does; what either still holds.
  Leftovers destroyBoth() {
    Leftovers sum;
    for (PairParticipant *side : {&a_, &b_}) {
      Leftovers left;
      destroyEntities(side, &left);
      sum.records += left.records;
      sum.remoteRecords += left.remoteRecords;
      sum.poolBuffers += left.poolBuffers;
    }
    return sum;
  }

  template <typename Names>
  static std::string namesOf(const Names &names) {
    std::string s;
    for (const std::string &name : names) s += " " + name;
    return s;
  }

  // The deletions of the pair's entities.
  Deletion localEndpoint(const char *name, PairParticipant *side) {
    return {name, [] {},
            [this, side](int *failReason) {
              return side->ops()->destroyLocalEndpoint(side->ops(), failReason, side->group, side->endpoint, worker_);
            },
            [side] { side->endpoint = nullptr; }};
  }
  Deletion group(const char *name, PairParticipant *side) {
    return {name,
            [this, side] {
              int failReason = 0;
              ASSERT_EQ(1, side->ops()->destroyLocalEndpoint(side->ops(), &failReason, side->group, side->endpoint,
                                                             worker_))
                  << std::hex << failReason << log_.text();
              side->endpoint = nullptr;
            },
            [this, side](int *failReason) {
              return side->ops()->destroyGroup(side->ops(), failReason, side->group, worker_);
            },
            [side] { side->group = nullptr; }};
  }
  // Every allocation of the deletion failed in turn on a fresh exchange.
  void sweep(const Deletion &d) {
    // Two whole lives first, the second with its first allocation failing.
    for (int life = 0; life < 2; ++life) {
      exchange();
      if (HasFatalFailure()) return;
      d.prepare();
      if (HasFatalFailure()) return;
      int failReason = 0, ok = 0;
      if (life == 1) failAllocation(0, [&] { ok = d.run(&failReason); });
      if (!ok) {
        ASSERT_EQ(1, d.run(&failReason)) << log_.text();
      }
      d.forget();
      destroyBoth();
    }
    int64_t allocations = 0;
    {
      exchange();
      if (HasFatalFailure()) return;
      d.prepare();
      if (HasFatalFailure()) return;
      int failReason = 0, ok = 0;
      allocations = countAllocations([&] { ok = d.run(&failReason); });
      ASSERT_EQ(1, ok) << log_.text();
      d.forget();
      const Leftovers left = destroyBoth();
      ASSERT_EQ(0, left.records + left.remoteRecords + left.poolBuffers);
    }
    std::cout << d.name << ": the deletion makes " << allocations << " allocations\n";
    // How many allocations a deletion makes varies a little with what the participants' threads
    // have done by then: the sweep goes on past the count above for as long as failures still
    // land, and a number a shorter deletion does not reach is passed over.
    int64_t refused = 0, injected = 0;
    for (int64_t n = 0;; ++n) {
      exchange();
      if (HasFatalFailure()) return;
      d.prepare();
      if (HasFatalFailure()) return;
      log_.clear();
      int failReason = 0, ok = 0;
      const bool landed = failAllocation(n, [&] { ok = d.run(&failReason); });
      injected += landed ? 1 : 0;
      if (!ok) {
        // Refused: what was to go is still there, and deleting it again succeeds.
        ++refused;
        failReason = 0;
        ASSERT_EQ(1, d.run(&failReason)) << d.name << ", allocation " << n << "\n" << log_.text();
      }
      d.forget();
      const Leftovers left = destroyBoth();
      ASSERT_EQ(0, left.records) << d.name << ", allocation " << n << "\n" << log_.text();
      ASSERT_EQ(0, left.remoteRecords) << d.name << ", allocation " << n;
      ASSERT_EQ(0, left.poolBuffers) << d.name << ", allocation " << n;
      std::multiset<std::string> seen;
      ASSERT_TRUE(waitUntil([&] {
        seen = threadNames();
        return seen.size() == participantThreads_;
      })) << "threads left after failing allocation "
          << n << " of " << d.name << ":" << namesOf(seen);
      if (!landed && n >= allocations) break;
    }
    std::cout << d.name << ": " << injected << " allocations failed in turn, " << refused
              << " of them refused the deletion\n";
    // A deletion that allocates nothing on the calling thread (the reader's and the groups' do
    // so today) cannot fail for memory: its sweep is its lives above, and it stays a sweep the day
    // the deletion takes memory.
    if (allocations > 0) {
      EXPECT_GT(2 * injected, allocations) << "most deletions made the allocations counted";
    }
  }

  int64_t blocksBefore_ = 0;
  size_t participantThreads_ = 0;  // those of the participants alone: an exchange's go with it
};

TEST_F(EntityDeletionFailure, EachAllocationOfDeletingTheWriterFailedInTurnLeavesNothingBehind) {
  sweep(localEndpoint("the writer", &a_));
}

TEST_F(EntityDeletionFailure, EachAllocationOfDeletingTheReaderFailedInTurnLeavesNothingBehind) {
  sweep(localEndpoint("the reader", &b_));
}

TEST_F(EntityDeletionFailure, EachAllocationOfDeletingThePublisherFailedInTurnLeavesNothingBehind) {
  sweep(group("the publisher", &a_));
}

TEST_F(EntityDeletionFailure, EachAllocationOfDeletingTheSubscriberFailedInTurnLeavesNothingBehind) {
  sweep(group("the subscriber", &b_));
}

}  // namespace
}  // namespace korvane::test
