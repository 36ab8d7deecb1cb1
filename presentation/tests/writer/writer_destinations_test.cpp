// A writer's liveliness assertion, resends, locator lists, matched destinations and matched
// readers, over a real service with recording protocol services and an event generator that keeps
// every post: the assertion per liveliness kind, the resend window merge and directed resends with
// their identities and lists, a resend reaching the resend event's handler, the pooled locator
// lists, and the walk over the matched remote readers.
#include "presentation/writer/writer_destinations.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/match_record.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_resend_events.h"

namespace korvane::test {
namespace {

// The code that resend, assertLiveliness and the walk leave in failReason on success as well as on
// refusal. The helpers start failReason at 0, so finding this value proves the call wrote it; the
// return value alone tells success.
constexpr int FAIL_REASON_ERROR = 0x020D1001;

// Buffers handed out of the pool and not yet returned. Tests compare it with a count taken in
// SetUp and not with zero, so buffers already out by then do not matter.
int32_t inUse(REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.buffersInUse;
}
// How many buffers the pool can still hand out before it must grow: with 8 allocated and 3 in use,
// 5. Asking for one more than this while the heap refuses allocations makes exactly the last get
// fail.
int32_t freeBuffers(REDAFastBufferPool *pool) {
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(pool, &info);
  return info.bufferCount - info.buffersInUse;
}

QEXNetioLocator locatorAt(uint32_t port) {
  QEXNetioLocator l{};
  l.kind = 1;
  l.address.network_ordered_value[12] = 127;
  l.address.network_ordered_value[15] = 1;
  l.port = port;
  return l;
}
// Fills the policy in the order given: {7501, 7502} sets locators[0] and locators[1] and leaves
// count at 2. There is no bounds check, so the list must fit the policy's fixed array.
PRESLocatorQosPolicy policyOf(std::initializer_list<uint32_t> ports) {
  PRESLocatorQosPolicy p{};
  for (uint32_t port : ports) p.locators[p.count++] = locatorAt(port);
  return p;
}
std::vector<uint32_t> portsOf(const REDAInlineList *list) {
  std::vector<uint32_t> out;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    // The cast from node to element works only while the list node sits at the start of
    // QEXNetioLocatorInlineList.
    out.push_back(reinterpret_cast<QEXNetioLocatorInlineList *>(n)->locator.port);
  }
  return out;
}

// Base of all the fixtures below: an enabled writer plus the state of the two locator pools before
// the test, so that any test can end by checking that each list and node taken has been returned.
class WriterDestinationsTest : public WriterFixture {
 protected:
  // The pool counts are read after the writer is enabled, so whatever enabling takes belongs to
  // the baseline. The HasFatalFailure check is needed because a failed ASSERT in the base SetUp
  // returns from that function only, and rw_ could still be null here.
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    me_ = &rw_->endpoint;
    listsBefore_ = inUse(service_->pools.locatorListBufferPool);
    nodesBefore_ = inUse(service_->pools.locatorBufferPool);
  }
  // The liveliness fixture points writerInfo at an array inside the test object. It is detached
  // before the base class tears the writer down, so that teardown does not work on records the
  // service does not own. rw_ stays null if SetUp failed early.
  void TearDown() override {
    if (rw_ != nullptr) {
      rw_->_rtpsWriters.writerInfo = nullptr;
      rw_->_rtpsWriterCount = 0;
    }
    WriterFixture::TearDown();
  }

  // Keeps only the posts made to the resend listener, so indices such as posts[0] count resends
  // even when the writer posts other events.
  std::vector<RecordingGenerator::Post> resendPosts() { return postsTo(service_->eventListeners.writerResend); }
  // Reads the typed event back out of the post's opaque storage. The result is a copy, but its
  // locatorList still points at the pooled list, which is valid only until the event's last firing
  // gives it back.
  static PRESPsServiceWriterResendEventStorage eventOf(const RecordingGenerator::Post &p) {
    return PRESPsServiceEvent_fromStorage<PRESPsServiceWriterResendEventStorage>(&p.storage);
  }
  // With both sequences null the resend goes to every destination; with either one given it is a
  // directed resend to those locators. The times are taken by value so that tests can pass brace
  // literals, whose addresses are then handed on.
  int resend(QEXNtpTime minWait, QEXNtpTime maxWait, int32_t count, const PRESLocatorQosPolicy *first = nullptr,
             const PRESLocatorQosPolicy *second = nullptr) {
    int failReason = 0;
    const int ok = PRESPsWriter_resend(me_, &failReason, &minWait, &maxWait, count, first, second, worker_);
    EXPECT_EQ(FAIL_REASON_ERROR, failReason) << "the result code is set on entry and left so";
    return ok;
  }
  // Fires a recorded resend post through its listener, as the event thread would.
  int32_t fire(const RecordingGenerator::Post &p) {
    // The listener gets a writable storage, so it works on a copy and the recorded post can be
    // fired again. An answer of 1 asks for another firing; 0 ends the event's chain.
    QEXEventGeneratorListenerStorage storage = p.storage;
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime at = now(), snooze{0, 0};
    return p.listener->onEvent(p.listener, &newTime, &newSnooze, &at, &at, &snooze, &storage, worker_);
  }
  // Equality catches both directions: a buffer kept raises the count above the baseline, and one
  // returned twice could drop it below.
  void expectPoolsBack() {
    EXPECT_EQ(listsBefore_, inUse(service_->pools.locatorListBufferPool));
    EXPECT_EQ(nodesBefore_, inUse(service_->pools.locatorBufferPool));
  }

  // Points into rw_ and is not owned; set once the writer is enabled.
  PRESPsWriter *me_ = nullptr;
  int32_t listsBefore_ = 0, nodesBefore_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Resends
// ---------------------------------------------------------------------------------------------

// A resend to every destination whose window encloses the pending one's joins it; one that does
// not stores its window and moves the pending event (same identity).
TEST_F(WriterDestinationsTest, AnEnclosingWindowJoinsThePendingResendAndAnotherMovesIt) {
  // Nothing is pending yet, so this call posts the event and stores both its window of 2 to 3 s
  // and its count of 3.
  ASSERT_EQ(1, resend({2, 0}, {3, 0}, 3)) << log_.text();
  ASSERT_EQ(1u, resendPosts().size());
  EXPECT_EQ(3, rw_->_resendPendingCount);

  // 1 to 5 s encloses 2 to 3 s, so firing in the pending window satisfies both requests. No post
  // is needed, and the count becomes the larger of 3 and 5.
  ASSERT_EQ(1, resend({1, 0}, {5, 0}, 5)) << log_.text();
  EXPECT_EQ(1u, resendPosts().size()) << "one event";
  EXPECT_EQ(5, rw_->_resendPendingCount);
  EXPECT_EQ(2, rw_->_resendMinWait.sec) << "the pending window stays";
  EXPECT_EQ(3, rw_->_resendMaxWait.sec);

  // A fraction of 0x80000000 is half a second, so this window starts at 2.5 s. The pending one
  // starts at 2 s and could fire too early for it, hence the new window and the second post. The
  // count stays 5 because 4 is smaller.
  ASSERT_EQ(1, resend({2, 0x80000000u}, {5, 0}, 4)) << log_.text();
  const auto posts = resendPosts();
  ASSERT_EQ(2u, posts.size()) << "the window does not enclose 2..3 s: the event is posted again";
  EXPECT_EQ(5, rw_->_resendPendingCount) << "the larger count stays";
  EXPECT_EQ(0, QEXNtpTime_compare(rw_->_resendMinWait, QEXNtpTime{2, 0x80000000u}));
  EXPECT_EQ(5, rw_->_resendMaxWait.sec);
  // Only the first length octets are compared, since they are what identifies an event; the rest
  // of the storage plays no part in it.
  EXPECT_EQ(0, std::memcmp(&posts[0].storage, &posts[1].storage, static_cast<size_t>(posts[1].length)))
      << "the same identity, so the pending event moves";
  // A null list marks a resend to every destination.
  EXPECT_EQ(nullptr, eventOf(posts[1]).locatorList);
  // The delay may fall anywhere between the two waits, so the test can only bound it: at least 2.5
  // s and at most 5 s.
  EXPECT_LE(QEXNtpTime_compare(QEXNtpTime{2, 0x80000000u}, posts[1].snooze), 0);
  EXPECT_LE(QEXNtpTime_compare(posts[1].snooze, QEXNtpTime{5, 0}), 0) << "the delay lies within the window";
  EXPECT_EQ(0, QEXNtpTime_compare(now(), posts[1].time));
}

// Each directed resend has an event of its own: the epoch is part of the identity, whose length
// covers it on a 64-bit host, and the padding beyond it is zero.
TEST_F(WriterDestinationsTest, TwoDirectedResendsAreTwoEventsWithDistinctIdentities) {
  const PRESLocatorQosPolicy first = policyOf({7501, 7502}), second = policyOf({7503});
  const PRESLocatorQosPolicy third = policyOf({7601});
  // The two sequences are joined into one list for a single event: two locators from the first and
  // one from the second make three nodes.
  ASSERT_EQ(1, resend({1, 0}, {2, 0}, 2, &first, &second)) << log_.text();
  ASSERT_EQ(1, resend({1, 0}, {2, 0}, 1, nullptr, &third)) << log_.text();
  const auto posts = resendPosts();
  ASSERT_EQ(2u, posts.size());
  // Each directed resend raises the writer's epoch by one, and the event carries the raised value:
  // 1 for the first, 2 for the second.
  EXPECT_EQ(2u, rw_->_resendEpoch);
  for (const auto &p : posts) {
    EXPECT_GE(static_cast<size_t>(p.length), offsetof(PRESPsServiceWriterResendEventStorage, epoch) + sizeof(uint32_t))
        << "the identity covers the epoch";
    const auto *octets = reinterpret_cast<const unsigned char *>(&p.storage);
    // An identity is compared octet by octet and its length may run on into the gap before the
    // aligned list pointer. A stray octet there would make two posts of the same event look
    // different.
    for (size_t i = offsetof(PRESPsServiceWriterResendEventStorage, epoch) + sizeof(uint32_t);
         i < offsetof(PRESPsServiceWriterResendEventStorage, locatorList); ++i) {
      EXPECT_EQ(0, octets[i]) << "padding octet " << i;
    }
  }
  // Were the identities equal, the second post would move the first event instead of adding one,
  // and the first list would lose its event.
  EXPECT_NE(0, std::memcmp(&posts[0].storage, &posts[1].storage, static_cast<size_t>(posts[0].length)));
  const auto a = eventOf(posts[0]), b = eventOf(posts[1]);
  EXPECT_EQ(1u, a.epoch);
  EXPECT_EQ(2u, b.epoch);
  ASSERT_NE(nullptr, a.locatorList);
  ASSERT_NE(nullptr, b.locatorList);
  EXPECT_EQ((std::vector<uint32_t>{7501, 7502, 7503}), portsOf(a.locatorList)) << "first sequence, then second";
  // The number of sends still owed travels with the list itself, stored as an integer in its user
  // pointer, here the 2 passed to resend.
  EXPECT_EQ(2, reinterpret_cast<intptr_t>(a.locatorList->_userData));
  EXPECT_EQ((std::vector<uint32_t>{7601}), portsOf(b.locatorList));
  EXPECT_EQ(0, rw_->_resendPendingCount) << "directed resends owe nothing to every destination";

  // Fired until their sends are spent, both events give their lists back.
  ASSERT_NO_FATAL_FAILURE(write(4));
  // The writes are finished before any event is fired, so the handler finds a sample to resend and
  // no write still under way.
  finishAll();
  // The first event owes two sends: the first firing answers 1 to be called again, the second
  // answers 0 and gives the list back. The other event owes one, so its first firing already ends
  // it.
  EXPECT_EQ(1, fire(posts[0])) << log_.text();
  EXPECT_EQ(0, fire(posts[0]));
  EXPECT_EQ(0, fire(posts[1]));
  expectPoolsBack();
}

// A resend made here reaches the resend event's handler, which writes the latest sample to the
// given locators; a pending resend to every destination made before it no longer acts.
TEST_F(WriterDestinationsTest, ADirectedResendIsWrittenToItsLocatorsByTheHandler) {
  ASSERT_EQ(1, write(4)) << log_.text();
  finishAll();
  // As a best-effort writer it resends through the best-effort service alone, so a single recorded
  // write is expected.
  rw_->_isReliable = 0;
  // Equal minimum and maximum waits form a valid window of no width. This pending resend to every
  // destination is made first so that the directed one can overtake it.
  ASSERT_EQ(1, resend({1, 0}, {1, 0}, 2)) << log_.text();
  const PRESLocatorQosPolicy to = policyOf({7701, 7702});
  ASSERT_EQ(1, resend({1, 0}, {1, 0}, 1, &to)) << log_.text();
  const auto posts = resendPosts();
  ASSERT_EQ(2u, posts.size());
  EXPECT_EQ(&service_->eventListeners.writerResend.base, posts[1].listener);

  // The directed event is fired first, while the older one still waits, so that the single write
  // found can only be its own.
  EXPECT_EQ(0, fire(posts[1])) << "one send owed: the chain ends" << log_.text();
  ASSERT_EQ(1u, writes_.size()) << log_.text();
  EXPECT_EQ("bew", writes_[0].service);
  EXPECT_EQ(1u, writes_[0].sn.low);
  ASSERT_EQ(2, writes_[0].destinationLocatorCount);
  EXPECT_EQ(7701u, writes_[0].destinationLocators[0].port);
  EXPECT_EQ(7702u, writes_[0].destinationLocators[1].port);
  expectPoolsBack();

  // This event was posted under epoch 0 and the writer now stands at 1. The handler sees the
  // mismatch and ends the chain without writing, even though two sends were owed.
  EXPECT_EQ(0, fire(posts[0])) << "the directed resend changed the epoch";
  EXPECT_EQ(1u, writes_.size());
}

// Zero waits or a zero count are a successful request for nothing, so the answer is 1 and not a
// refusal. The call must end before it takes a list from the pool or raises the epoch, as nothing
// would later undo either.
TEST_F(WriterDestinationsTest, AZeroWindowOrCountSchedulesNothingAndLeavesTheWriterAlone) {
  // A recognisable time other than the current one, so that a refresh of the last write time would
  // show.
  rw_->_lastWriteTime = {5, 0};
  const PRESLocatorQosPolicy to = policyOf({7701});
  EXPECT_EQ(1, resend({0, 0}, {0, 0}, 3, &to));
  EXPECT_EQ(1, resend({1, 0}, {2, 0}, 0, &to));
  EXPECT_EQ(1, resend({1, 0}, {2, 0}, 0));
  EXPECT_TRUE(resendPosts().empty());
  EXPECT_EQ(5, rw_->_lastWriteTime.sec) << "not even the last write time";
  EXPECT_EQ(0u, rw_->_resendEpoch);
  EXPECT_EQ(0, rw_->_resendPendingCount);
  expectPoolsBack();
}

// An infinite wait is not a point within a window: the post gets the infinite time itself, whole
// seconds and fraction both at their largest, although the minimum given had a zero fraction.
TEST_F(WriterDestinationsTest, AnInfiniteMinimumWaitNeverFires) {
  ASSERT_EQ(1, resend({0x7FFFFFFF, 0}, {0x7FFFFFFF, 0xFFFFFFFFu}, 1)) << log_.text();
  const auto posts = resendPosts();
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ(0x7FFFFFFF, posts[0].snooze.sec);
  EXPECT_EQ(0xFFFFFFFFu, posts[0].snooze.frac);
  EXPECT_EQ(0, QEXNtpTime_compare(now(), rw_->_lastWriteTime)) << "the resend refreshed the last write time";
}

// Refusals: a window upside down, too many locators, a writer not enabled, a post the generator
// refuses (its list goes back).
TEST_F(WriterDestinationsTest, RefusedResendsScheduleNothingAndGiveTheirListBack) {
  // The minimum exceeds the maximum by one unit of the fraction, the smallest inversion there is.
  EXPECT_EQ(0, resend({2, 1}, {2, 0}, 1)) << "minimum above maximum";
  EXPECT_NE(std::string::npos, log_.text().find("!precondition")) << log_.text();
  // Only one locator is filled in and just the count is too large, so the count has to be refused
  // before the locators are read.
  PRESLocatorQosPolicy tooMany = policyOf({7701});
  tooMany.count = PRES_LOCATOR_LIST_MAX_SIZE + 1;
  EXPECT_EQ(0, resend({1, 0}, {2, 0}, 1, &tooMany));
  EXPECT_TRUE(resendPosts().empty());

  // The generator refuses the post after the list and its two nodes have been taken. No event then
  // owns them, so resend itself has to return them.
  generator_->answer = 0;
  const PRESLocatorQosPolicy to = policyOf({7701, 7702});
  // Cleared so that the search below can match only the message of this call; the log gathers text
  // across calls.
  log_.clear();
  EXPECT_EQ(0, resend({1, 0}, {2, 0}, 1, &to));
  EXPECT_NE(std::string::npos, log_.text().find("!add event")) << log_.text();
  expectPoolsBack();
  generator_->answer = 1;

  // A node pool that cannot grow for the last locator: the list and the nodes taken go back.
  PRESLocatorQosPolicy many{};
  // One locator more than the pool has free nodes, so all but the last are served and the last one
  // needs the pool to grow.
  many.count = freeBuffers(service_->pools.locatorBufferPool) + 1;
  // Beyond this size the loop would write past the policy's array, and resend would refuse the
  // count itself before it reached the pool.
  ASSERT_LE(many.count, PRES_LOCATOR_LIST_MAX_SIZE);
  for (int32_t i = 0; i < many.count; ++i) many.locators[i] = locatorAt(7710 + static_cast<uint32_t>(i));
  log_.clear();
  // Compared with the count taken here and not with zero, so it does not matter whether the
  // generator recorded the post it refused above.
  const size_t postsBefore = resendPosts().size();
  // A countdown of 0 makes the next heap allocation fail; -1 switches the failures off again. It
  // is reset right after the call so that the checks and their messages can allocate.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(0, resend({1, 0}, {2, 0}, 1, &many));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_NE(std::string::npos, log_.text().find("!get locator list")) << log_.text();
  EXPECT_EQ(postsBefore, resendPosts().size()) << "nothing posted";
  expectPoolsBack();

  // Leaving the enabled state is enough for the writer to be refused. The state is put back at the
  // end so that teardown finds the writer as SetUp left it.
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  log_.clear();
  EXPECT_EQ(0, resend({1, 0}, {2, 0}, 1));
  EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
}

// ---------------------------------------------------------------------------------------------
// Locator lists
// ---------------------------------------------------------------------------------------------

TEST_F(WriterDestinationsTest, ALocatorListHoldsTheLocatorsInOrderAndGoesBackWhole) {
  const QEXNetioLocator locators[3] = {locatorAt(7801), locatorAt(7802), locatorAt(7803)};
  REDAInlineList *list = PRESPsWriter_getLocatorList(me_, locators, 3, worker_);
  ASSERT_NE(nullptr, list) << log_.text();
  EXPECT_EQ((std::vector<uint32_t>{7801, 7802, 7803}), portsOf(list));
  // A fresh list owes no sends; a resend puts its count here afterwards.
  EXPECT_EQ(nullptr, list->_userData);
  // A count of zero gives a real list without nodes. Null is kept for failure, so callers can tell
  // the two apart.
  REDAInlineList *empty = PRESPsWriter_getLocatorList(me_, locators, 0, worker_);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(empty));
  PRESPsWriter_returnLocatorList(me_, list, worker_);
  PRESPsWriter_returnLocatorList(me_, empty, worker_);
  expectPoolsBack();
  // A negative count, or a positive one without an array, is refused with null.
  EXPECT_EQ(nullptr, PRESPsWriter_getLocatorList(me_, locators, -1, worker_));
  EXPECT_EQ(nullptr, PRESPsWriter_getLocatorList(me_, nullptr, 1, worker_));
}

// With one node too few in the pool (its growth refused by the heap) no list comes back and
// every node taken is back in the pool.
TEST_F(WriterDestinationsTest, ALocatorPoolOneNodeShortGivesNoListAndTakesNothing) {
  // A free list in the list pool, so that only the node pool must grow.
  const QEXNetioLocator any = locatorAt(7900);
  // Taking and returning an empty list leaves a free one in the list pool and touches no node.
  // Without it the refused allocation could strike the list instead of the node, and the expected
  // message would not appear.
  PRESPsWriter_returnLocatorList(me_, PRESPsWriter_getLocatorList(me_, &any, 0, worker_), worker_);
  // Measured after the warm-up, so that it is the exact number of nodes left for the call below.
  const int32_t room = freeBuffers(service_->pools.locatorBufferPool);
  std::vector<QEXNetioLocator> locators(static_cast<size_t>(room) + 1, locatorAt(7901));
  QEXOsapiHeap_setFailureCountdown(0);
  REDAInlineList *list = PRESPsWriter_getLocatorList(me_, locators.data(), room + 1, worker_);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(nullptr, list);
  EXPECT_NE(std::string::npos, log_.text().find("!get locator node")) << log_.text();
  expectPoolsBack();
  // The free count is the same as before, so the nodes taken were returned and the pool did not
  // grow.
  EXPECT_EQ(room, freeBuffers(service_->pools.locatorBufferPool));
}

// ---------------------------------------------------------------------------------------------
// Liveliness
// ---------------------------------------------------------------------------------------------

class WriterAssertLivelinessTest : public WriterDestinationsTest {
 protected:
  // Replaces the assertion slot of all three writer services with a recorder and gives each writer
  // reference an index of its own: 10 and 11 best-effort, 20 and 21 reliable, 30 anonymous. An
  // index in the record thus tells both the kind and the channel that was asked.
  void SetUp() override {
    WriterDestinationsTest::SetUp();
    if (HasFatalFailure()) return;
    current_ = this;
    for (FakeWriterService *fake : {&srWriter_, &beWriter_, &anonWriter_}) {
      // The slot is a plain function pointer, so the lambda can capture nothing and reaches the
      // running test through the static current_.
      fake->methods.assertLiveliness = [](COMMENDWriterService *me, const REDAWeakReference *writer, REDAWorker *) {
        FakeWriterService *f = FakeWriterService::of(me);
        // Recorded before the refusal is decided, so a refusing service still appears in the order
        // of asks.
        current_->asserted_.push_back({f->name, *writer});
        const bool refuse = current_->refusing_ == f->name;
        return refuse ? 0 : f->note("assertLiveliness", 0);
      };
    }
    // Two channels, each with its own RTPS writers.
    for (int i = 0; i < 2; ++i) {
      channels_[i].bestEffortWriterWR = fakeReference(10 + i);
      channels_[i].reliableWriterWR = fakeReference(20 + i);
    }
    rw_->_anonRtpsWriterWR = fakeReference(30);
    // The participant takes liveliness updates only while enabled.
    participantState_ = participant_->_parent.state.exchange(PRES_ENTITY_STATE_ENABLED);
    // An old time, so the tests can tell a refreshed participant from one left alone.
    participant_->lastLivelinessUpdate = {1, 0};
  }
  // The participant gets its former state back before the base fixtures are torn down, since
  // enabling it was this fixture's doing.
  void TearDown() override {
    if (participant_ != nullptr) participant_->_parent.state.store(participantState_);
    WriterDestinationsTest::TearDown();
  }
  // The reference names no real record; the fakes only note its index. The creation epoch is the
  // same for all, so the index is what sets them apart.
  static REDAWeakReference fakeReference(uint32_t index) {
    REDAWeakReference wr{};
    wr._referentIndex = index;
    wr._referentEpochAtCreation = 1;
    return wr;
  }
  // The writer borrows the array, which lives in the test object; the base TearDown takes it away
  // again.
  void useTwoChannels() {
    rw_->_rtpsWriters.writerInfo = channels_;
    rw_->_rtpsWriterCount = 2;
  }
  int assertLiveliness() {
    int failReason = 0;
    const int ok = PRESPsWriter_assertLiveliness(me_, &failReason, worker_);
    EXPECT_EQ(FAIL_REASON_ERROR, failReason);
    return ok;
  }
  // The services asked, with the index of the writer reference each was handed.
  std::vector<std::pair<std::string, uint32_t>> asked() {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto &a : asserted_) out.push_back({a.first, a.second._referentIndex});
    return out;
  }

  // Each ask in the order it was made: the service's name and the writer reference it was given.
  std::vector<std::pair<std::string, REDAWeakReference>> asserted_;
  // Name of the service that is to refuse; while empty, none does.
  std::string refusing_;
  PRESPsServiceWriterInfo channels_[2]{};
  int32_t participantState_ = PRES_ENTITY_STATE_CREATED;
  static inline WriterAssertLivelinessTest *current_ = nullptr;
};

// For these two kinds the assertion is local: it stamps the writer's last write time and the
// participant's update time and sends nothing through the writer services.
TEST_F(WriterAssertLivelinessTest, AutomaticAndParticipantWritersRefreshTheirTimesAndAskNoProtocol) {
  for (int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    rw_->_liveliness.kind = kind;
    // The clock moves in each round, so the times stamped in the first round cannot satisfy the
    // checks of the second.
    advance(1);
    ASSERT_EQ(1, assertLiveliness()) << log_.text();
    EXPECT_EQ(0, QEXNtpTime_compare(now(), rw_->_lastWriteTime));
    EXPECT_EQ(0, QEXNtpTime_compare(now(), participant_->lastLivelinessUpdate)) << "the participant's liveliness";
  }
  EXPECT_TRUE(asserted_.empty());
}

TEST_F(WriterAssertLivelinessTest, AManualByTopicWriterAsksEveryReliableWriterBeforeTheBestEffortOnes) {
  rw_->_liveliness.kind = 2;
  useTwoChannels();
  ASSERT_EQ(1, assertLiveliness()) << log_.text();
  using Ask = std::vector<std::pair<std::string, uint32_t>>;
  // The order runs over both channels for the reliable writers before the best-effort ones start:
  // 20, 21, 10, 11 and not 20, 10, 21, 11.
  EXPECT_EQ((Ask{{"srw", 20}, {"srw", 21}, {"bew", 10}, {"bew", 11}}), asked());

  asserted_.clear();
  rw_->_isReliable = 0;
  ASSERT_EQ(1, assertLiveliness());
  EXPECT_EQ((Ask{{"bew", 10}, {"bew", 11}}), asked()) << "a best-effort writer has no reliable writers";

  // The first refusal fails the assertion; the writers after it are not asked.
  asserted_.clear();
  rw_->_isReliable = 1;
  refusing_ = "srw";
  EXPECT_EQ(0, assertLiveliness());
  EXPECT_EQ((Ask{{"srw", 20}}), asked());
  EXPECT_NE(std::string::npos, log_.text().find("!srw->assertLiveliness")) << log_.text();
  asserted_.clear();
  // Now both reliable writers have accepted before writer 10 refuses. The call still fails as a
  // whole, and best-effort writer 11 is left out.
  refusing_ = "bew";
  EXPECT_EQ(0, assertLiveliness());
  EXPECT_EQ((Ask{{"srw", 20}, {"srw", 21}, {"bew", 10}}), asked());
  EXPECT_NE(std::string::npos, log_.text().find("!bew->assertLiveliness")) << log_.text();
}

// With the anonymous property set, the anonymous writer is asked in place of the reliable and
// best-effort ones. Its refusal does not change the answer, unlike a refusal by either of those.
TEST_F(WriterAssertLivelinessTest, AnAnonymousWritersRefusalIsLoggedAndTheAssertionStands) {
  rw_->_liveliness.kind = 2;
  rw_->_writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_ANON;
  refusing_ = "anonw";
  EXPECT_EQ(1, assertLiveliness());
  using Ask = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ((Ask{{"anonw", 30}}), asked());
  EXPECT_NE(std::string::npos, log_.text().find("!anonw->assertLiveliness")) << log_.text();
}

TEST_F(WriterAssertLivelinessTest, ABuiltinWriterLeavesTheParticipantsLivelinessAlone) {
  rw_->_liveliness.kind = 1;
  const uint32_t objectId = writer_->parent.guid.objectId;
  // The low octet of an RTPS entity id is its kind, and its top two bits mark a builtin entity;
  // 0xC2 is a builtin writer with a key. The upper three octets stay as they were.
  writer_->parent.guid.objectId = (objectId & ~0xFFu) | 0xC2;
  advance(1);
  EXPECT_EQ(1, assertLiveliness());
  // Restored before the checks, so the rest of the test and the teardown see the writer's own id.
  writer_->parent.guid.objectId = objectId;
  EXPECT_EQ(0, QEXNtpTime_compare(now(), rw_->_lastWriteTime));
  // Still the 1 s set in SetUp, although the same call refreshed the writer's own time.
  EXPECT_EQ(1, participant_->lastLivelinessUpdate.sec);
}

TEST_F(WriterAssertLivelinessTest, AWriterNotEnabledIsRefused) {
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, assertLiveliness());
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
  // A null writer is refused, and the reason pointer may be null as well.
  EXPECT_EQ(0, PRESPsWriter_assertLiveliness(nullptr, nullptr, worker_));
}

// ---------------------------------------------------------------------------------------------
// Matched destinations
// ---------------------------------------------------------------------------------------------

// The writer services' destinations: each fake keeps the slot's contract (at most the room
// given written, the full count answered) and records the room and writer it was handed.
class WriterMatchedDestinationsTest : public WriterDestinationsTest {
 protected:
  // One query as the service saw it, noted before the service overwrites the count with its own
  // total.
  struct Ask {
    std::string service;
    int32_t room;  // -1: no array
    uint32_t writerIndex;
  };
  void SetUp() override {
    WriterDestinationsTest::SetUp();
    if (HasFatalFailure()) return;
    current_ = this;
    for (FakeWriterService *fake : {&srWriter_, &beWriter_}) {
      fake->methods.getMatchedDestinations = [](COMMENDWriterService *me, int32_t *count, QEXNetioLocator *locators,
                                                const REDAWeakReference *writer, REDAWorker *) {
        FakeWriterService *f = FakeWriterService::of(me);
        const std::vector<uint32_t> &ports = std::string(f->name) == "bew" ? current_->bePorts_ : current_->srPorts_;
        // The count is both input and output: it arrives as the room and leaves as the number of
        // destinations. The room must therefore be noted here, before it is overwritten.
        current_->asks_.push_back({f->name, locators != nullptr ? *count : -1, writer->_referentIndex});
        const int32_t room = locators != nullptr && *count > 0 ? *count : 0;
        for (int32_t i = 0; i < room && i < static_cast<int32_t>(ports.size()); ++i) locators[i] = locatorAt(ports[i]);
        *count = static_cast<int32_t>(ports.size());
        // The count is set even when the answer is a refusal, so a caller that added it without
        // looking at the answer would be caught.
        return f->answer;
      };
    }
    // These indices show which of the writer's two references each service was given.
    rw_->_rtpsWriters.inlineWriterInfo.bestEffortWriterWR._referentIndex = 10;
    rw_->_rtpsWriters.inlineWriterInfo.reliableWriterWR._referentIndex = 20;
  }

  // The two services use different port ranges, so the order of the locators in the result shows
  // which one wrote where.
  std::vector<uint32_t> bePorts_{7001, 7002, 7003};
  std::vector<uint32_t> srPorts_{7101, 7102};
  std::vector<Ask> asks_;
  static inline WriterMatchedDestinationsTest *current_ = nullptr;
};

// The total is the sum of both services, 3 + 2 = 5, with the best-effort one asked first. For a
// best-effort writer the second query is left out and 3 remains.
TEST_F(WriterMatchedDestinationsTest, WithoutAnArrayBothProtocolWritersAreCounted) {
  EXPECT_EQ(5, PRESPsWriter_getMatchedDestinations(me_, nullptr, 0, worker_)) << log_.text();
  ASSERT_EQ(2u, asks_.size());
  EXPECT_EQ("bew", asks_[0].service);
  EXPECT_EQ(-1, asks_[0].room) << "only counting";
  EXPECT_EQ(10u, asks_[0].writerIndex);
  EXPECT_EQ("srw", asks_[1].service);
  EXPECT_EQ(-1, asks_[1].room);
  EXPECT_EQ(20u, asks_[1].writerIndex);

  asks_.clear();
  rw_->_isReliable = 0;
  EXPECT_EQ(3, PRESPsWriter_getMatchedDestinations(me_, nullptr, 0, worker_)) << "only its best-effort destinations";
  EXPECT_EQ(1u, asks_.size());
}

TEST_F(WriterMatchedDestinationsTest, AnArrayWithRoomForAllGetsTheBestEffortLocatorsFirst) {
  std::vector<QEXNetioLocator> all(5);
  // The best-effort service fills elements 0 to 2, and the reliable one continues at element 3
  // with 5 - 3 = 2 places.
  EXPECT_EQ(5, PRESPsWriter_getMatchedDestinations(me_, all.data(), 5, worker_)) << log_.text();
  std::vector<uint32_t> ports;
  for (const auto &l : all) ports.push_back(l.port);
  EXPECT_EQ((std::vector<uint32_t>{7001, 7002, 7003, 7101, 7102}), ports);
  ASSERT_EQ(2u, asks_.size());
  EXPECT_EQ(5, asks_[0].room);
  EXPECT_EQ(2, asks_[1].room) << "the reliable writer gets the room the best-effort one left";
}

// Destinations that grew after the caller counted them: only the array's room is written (an
// array of exactly that size, so that a write past it is caught), the full count is answered.
TEST_F(WriterMatchedDestinationsTest, AnArraySmallerThanTheCountGetsOnlyItsRoomAndTheFullCount) {
  // No room at all, room that ends within the three best-effort locators, and room that ends
  // within the reliable ones.
  for (int32_t room : {0, 2, 4}) {
    SCOPED_TRACE(room);
    asks_.clear();
    // One element beyond the room is allocated and filled with a fixed pattern. The test passes
    // only the room, so a change in that last element reveals a write too far.
    std::unique_ptr<QEXNetioLocator[]> array(new QEXNetioLocator[static_cast<size_t>(room) + 1]);
    std::memset(static_cast<void *>(array.get()), 0x5A, sizeof(QEXNetioLocator) * (static_cast<size_t>(room) + 1));
    const QEXNetioLocator guard = array[room];
    EXPECT_EQ(5, PRESPsWriter_getMatchedDestinations(me_, array.get(), room, worker_)) << log_.text();
    EXPECT_EQ(0, std::memcmp(&guard, &array[room], sizeof guard)) << "nothing past the room is written";
    const uint32_t want[] = {7001, 7002, 7003, 7101};
    for (int32_t i = 0; i < room; ++i) EXPECT_EQ(want[i], array[i].port) << i;
    ASSERT_EQ(2u, asks_.size());
    // With room for 4 the best-effort locators use 3 and leave 1. With 0 or 2 nothing is left, and
    // the reliable service gets no array but is still asked, because its 2 destinations belong in
    // the total of 5.
    EXPECT_EQ(room > 3 ? 1 : -1, asks_[1].room) << "the reliable writer only counts once the room is used up";
  }
}

// A refusing best-effort writer stops the query; a refusing reliable one keeps the best-effort
// count. Both leave the writer's area, so the next query works.
TEST_F(WriterMatchedDestinationsTest, ARefusingProtocolWriterIsLoggedAndWhatWasCountedStays) {
  // The refusing reliable service still reports 2 destinations, yet the total is 3, so a refused
  // count is not added.
  srWriter_.answer = 0;
  EXPECT_EQ(3, PRESPsWriter_getMatchedDestinations(me_, nullptr, 0, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("!get srw getMatchedDestinations")) << log_.text();
  beWriter_.answer = 0;
  log_.clear();
  EXPECT_EQ(0, PRESPsWriter_getMatchedDestinations(me_, nullptr, 0, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("!get bew getMatchedDestinations")) << log_.text();
  srWriter_.answer = 1;
  beWriter_.answer = 1;
  // Both services answer again, so the earlier failures have left nothing held that would block
  // this query.
  EXPECT_EQ(5, PRESPsWriter_getMatchedDestinations(me_, nullptr, 0, worker_));
  EXPECT_EQ(0, PRESPsWriter_getMatchedDestinations(nullptr, nullptr, 0, worker_));
}

// ---------------------------------------------------------------------------------------------
// Matched readers
// ---------------------------------------------------------------------------------------------

class WriterMatchedReadersTest : public WriterDestinationsTest {
 protected:
  // The number goes into the third word of the prefix and everything else is fixed, so the order
  // of the numbers is the order of the keys. The low octet 0x07 of the object id is the RTPS kind
  // of a reader with a key.
  static MIGRtpsGuid readerGuid(uint32_t n) { return MIGRtpsGuid{{0x01020304u, 0x0A0B0C0Du, n}, 0x00000107u}; }
  // A pair of a remote reader and the local writer of objectId, in state with the compatibility
  // flag matched.
  void addPair(uint32_t n, uint32_t objectId, int32_t state, int32_t matched) {
    // The key joins the remote reader to the local writer's object id, so one table holds the
    // matches of several writers and a walk has to leave out those of the others.
    const PRESPsServiceMatchingKey key{readerGuid(n), objectId};
    const PRESPsServiceWrrRO ro{rw_->endpoint.selfReference, REDAWeakReference{}, 0};
    PRESPsServiceWrrRW area{};
    area._state = state;
    area._isMatched = matched;
    insertRecord(service_->tables.writerMatchCursor[0], &key, &ro, &area);
  }
  // The handles the walk answers, until it answers false.
  std::vector<uint32_t> walk(REDACursor *iterator) {
    // Reduces each handle to its reader's number and checks on the way that it is a valid 16-octet
    // key, so the tests can compare plain lists of numbers.
    std::vector<uint32_t> out;
    PRESTypePluginInstanceHandle h{};
    int failReason = 0;
    while (PRESPsWriter_getNextMatchingPsReader(me_, &failReason, iterator, &h, worker_)) {
      EXPECT_EQ(16u, h.length);
      EXPECT_EQ(1, h.isValid);
      // Each word most significant octet first: the third word is the reader's number.
      out.push_back(static_cast<uint32_t>(h.keyHash[8]) << 24 | static_cast<uint32_t>(h.keyHash[9]) << 16 |
                    static_cast<uint32_t>(h.keyHash[10]) << 8 | h.keyHash[11]);
      // The first and last octets come from the prefix word 0x01020304 and the object id
      // 0x00000107, which confirms the octet order at both ends of the key.
      EXPECT_EQ(0x01, h.keyHash[0]);
      EXPECT_EQ(0x07, h.keyHash[15]);
      // Keeps a walk that never ends from hanging the test; the tests insert far fewer records
      // than this.
      if (out.size() > 16) break;
    }
    EXPECT_EQ(FAIL_REASON_ERROR, failReason);
    return out;
  }
};

TEST_F(WriterMatchedReadersTest, TheWalkAnswersEachLinkedCompatibleReaderOfThisWriterOnce) {
  // Readers are inserted as 5 before 2, so an answer of 2, 5 cannot come from insertion order. The
  // records of the other writer, 1 and 6, lie at both ends, so the walk must pass over one before
  // its first answer and must not return one at the end.
  const uint32_t oid = writer_->parent.guid.objectId;
  addPair(5, oid, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  addPair(2, oid, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  addPair(3, oid, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, 1);  // not linked
  addPair(4, oid, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 0);    // not compatible
  addPair(1, oid + 0x100, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);  // another writer's
  addPair(6, oid + 0x100, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  int32_t records = -1;
  REDACursor *iterator = PRESPsWriter_getMatchingPsReaderIterator(me_, &records, worker_);
  ASSERT_NE(nullptr, iterator) << log_.text();
  // The number counts table records before any filtering, so it is an upper bound for the handles
  // and not their number: 6 records here, 2 answers.
  EXPECT_EQ(6, records) << "the match records of every writer";
  EXPECT_EQ((std::vector<uint32_t>{2, 5}), walk(iterator)) << "in key order";
  EXPECT_EQ((std::vector<uint32_t>{2, 5}), walk(iterator)) << "after the end the walk starts again";
  PRESPsWriter_returnMatchingPsReaderIterator(iterator);
}

// The table is not empty: its single record belongs to another writer, so the first step already
// has to answer false.
TEST_F(WriterMatchedReadersTest, AWriterWithoutReadersAnswersNone) {
  addPair(1, writer_->parent.guid.objectId + 0x100, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  REDACursor *iterator = PRESPsWriter_getMatchingPsReaderIterator(me_, nullptr, worker_);
  ASSERT_NE(nullptr, iterator);
  EXPECT_TRUE(walk(iterator).empty());
  PRESTypePluginInstanceHandle h{};
  EXPECT_EQ(0, PRESPsWriter_getNextMatchingPsReader(me_, nullptr, iterator, nullptr, worker_)) << "no handle out";
  PRESPsWriter_returnMatchingPsReaderIterator(iterator);
  // A null iterator is refused too, even with a valid place for the handle.
  EXPECT_EQ(0, PRESPsWriter_getNextMatchingPsReader(me_, nullptr, nullptr, &h, worker_));
}

// The locked walk: begin holds the writer's area until end; a second begin before the end finds
// the worker's cursor taken and is refused, leaving the first walk as it was.
TEST_F(WriterMatchedReadersTest, BeginAndEndHoldTheWalkAndASecondBeginIsRefused) {
  const uint32_t oid = writer_->parent.guid.objectId;
  addPair(3, oid, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  addPair(1, oid, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  addPair(2, oid + 0x100, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
  REDACursor *iterator = nullptr;
  int32_t records = -1;
  ASSERT_EQ(1, PRESPsWriter_beginGetMatchingPsReaders(me_, &iterator, &records, worker_)) << log_.text();
  ASSERT_NE(nullptr, iterator);
  EXPECT_EQ(3, records);
  // Starts at null and must stay so: the refused begin may not hand out the cursor that the first
  // walk is using.
  REDACursor *second = nullptr;
  EXPECT_EQ(0, PRESPsWriter_beginGetMatchingPsReaders(me_, &second, nullptr, worker_));
  EXPECT_EQ(nullptr, second);
  EXPECT_NE(std::string::npos, log_.text().find("!get PRESPsWriter_getMatchingPsReaderIterator")) << log_.text();
  // The refused begin has neither moved the cursor nor ended the first walk, which still gives
  // both readers from the start.
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), walk(iterator)) << "the first walk goes on";
  EXPECT_EQ(1, PRESPsWriter_endGetMatchingPsReaders(me_, iterator, worker_)) << log_.text();
  // Ending without an iterator is refused; the walk was already ended by the call before.
  EXPECT_EQ(0, PRESPsWriter_endGetMatchingPsReaders(me_, nullptr, worker_));

  // Ended, the walk can begin again.
  ASSERT_EQ(1, PRESPsWriter_beginGetMatchingPsReaders(me_, &iterator, nullptr, worker_)) << log_.text();
  // A begin that succeeds after the end shows that the cursor was given back and that the refused
  // begin left nothing held.
  EXPECT_EQ((std::vector<uint32_t>{1, 3}), walk(iterator));
  EXPECT_EQ(1, PRESPsWriter_endGetMatchingPsReaders(me_, iterator, worker_));
  // Without a place to put the iterator, begin is refused, as the caller would have nothing to end
  // the walk with.
  EXPECT_EQ(0, PRESPsWriter_beginGetMatchingPsReaders(me_, nullptr, nullptr, worker_));
}

}  // namespace
}  // namespace korvane::test
