// The bookkeeping objects in memory mode: virtual writer list, remote reader manager, durable
// subscription manager.
#include <gtest/gtest.h>

#include <string>

#include "history/durable_subscription.h"
#include "history/remote_reader_manager.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/virtual_writer_list.h"

namespace {

using korvane::test::AppAckFor;
using korvane::test::guidOf;
using korvane::test::OwnIntervalList;
using korvane::test::snOf;
using korvane::test::text;

// The numbers given to guidOf also matter for order: the reader tests below rely on a smaller
// number sorting before a larger one. The writers here use 100 and up, away from the readers' 1 to
// 3.
const MIGRtpsGuid kWriter = guidOf(100);
const MIGRtpsGuid kOwn = guidOf(101);  // the writer's own virtual GUID
const MIGRtpsGuid kOther = guidOf(200);

// Turns the two-part number into a plain integer, so that the checks can compare it and print it
// on failure.
int64_t value(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }

// A test calls make() before add(), remove() or listed(), since these use list_ without a check.
// Scope, acknowledgement and limit differ from test to test, which is why the list is not built in
// SetUp.
class VirtualWriterListTest : public ::testing::Test {
 protected:
  // Call it once per test: a second call would overwrite list_ and the first list would never be
  // deleted. The null check does not stop the test, it only records the failure.
  WriterHistoryVirtualWriterList *make(int32_t scope, int appAck, int durSub, int32_t maxWriters = -1) {
    list_ = WriterHistoryVirtualWriterList_new(1, scope, &kWriter, &kOwn, nullptr, 100, 4, 2, maxWriters, nullptr,
                                               appAck, durSub);
    EXPECT_NE(nullptr, list_);
    return list_;
  }
  // Takes the writer's own number first and the virtual number second: add(kOther, 10, 3) is
  // virtual sample 3 of kOther, carried by sample 10. Returns nonzero on success; the created
  // sample is dropped, so tests find it again through the list.
  int add(const MIGRtpsGuid &g, int64_t sn, int64_t vsn, int appAcked = 0, int durAcked = 0) {
    REDASequenceNumber s = snOf(sn);
    REDASequenceNumber v = snOf(vsn);
    WriterHistoryVirtualSample *out = nullptr;
    return WriterHistoryVirtualWriterList_addVirtualSample(list_, &out, &s, &v, &g, appAcked, durAcked, nullptr);
  }
  // The virtual GUID and virtual number alone identify a sample here; the writer's own number is
  // not needed.
  int remove(const MIGRtpsGuid &g, int64_t vsn) {
    REDASequenceNumber v = snOf(vsn);
    return WriterHistoryVirtualWriterList_removeVirtualSample(list_, &g, &v, nullptr);
  }
  // Being listed is separate from being known: findVirtualWriter can return a record that is not
  // in virtualWriterInfos, as the own writer in group scope shows.
  bool listed(WriterHistoryVirtualWriter *vw) {
    return REDAInlineList_isNodeInList(&list_->virtualWriterInfos, &vw->info.node) != 0;
  }
  void TearDown() override {
    if (list_ != nullptr) {
      WriterHistoryVirtualWriterList_delete(list_);
    }
  }
  // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole life
  // of the list.
  korvane::test::HistoryLogCapture log_;
  // Owned by the fixture. Null until make() runs, which is why TearDown checks it.
  WriterHistoryVirtualWriterList *list_ = nullptr;
};

// Follows one virtual writer from its first sample to its last and checks that both ranges,
// virtual and own numbers, move together with the count.
TEST_F(VirtualWriterListTest, SamplesOfAVirtualWriterMoveItsRangeAndCount) {
  make(1, 0, 0);
  ASSERT_TRUE(add(kOther, 10, 3));
  WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOther);
  ASSERT_NE(nullptr, vw);
  EXPECT_TRUE(listed(vw));
  EXPECT_EQ(1u, vw->sampleCount);
  EXPECT_EQ(3, value(WriterHistoryVirtualWriter_firstVirtualSn(vw)));
  EXPECT_EQ(10, value(WriterHistoryVirtualWriter_firstSn(vw)));
  // Leaves gaps on purpose, virtual 4 and own 11. The range only keeps its ends, 3 to 5 and 10 to
  // 12, while the count stays at 2; the search below uses the gap.
  ASSERT_TRUE(add(kOther, 12, 5));
  EXPECT_EQ(2u, vw->sampleCount);
  EXPECT_EQ(3, value(WriterHistoryVirtualWriter_firstVirtualSn(vw)));
  EXPECT_EQ(5, value(WriterHistoryVirtualWriter_lastVirtualSn(vw)));
  EXPECT_EQ(12, value(WriterHistoryVirtualWriter_lastSn(vw)));

  // A number already held fails and changes nothing.
  EXPECT_FALSE(add(kOther, 13, 5));
  // The count and both skip lists are checked because a sample is held in each of them: a failed
  // add that had reached only one would leave them disagreeing.
  EXPECT_EQ(2u, vw->sampleCount);
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&vw->virtualSampleList));
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&vw->appAckSampleList));

  // Search between two samples gives the later one, after the last nothing.
  int found = 1;
  REDASequenceNumber four = snOf(4);
  WriterHistoryVirtualSample *s = WriterHistoryVirtualWriterList_findVirtualSample(list_, vw, 0, 0, &four, &found);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(5, value(s->virtualSn));
  // found started at 1, so a 0 here was written by the call. A returned sample alone does not mean
  // an exact match; callers have to look at this flag.
  EXPECT_FALSE(found);
  REDASequenceNumber six = snOf(6);
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_findVirtualSample(list_, vw, 0, 0, &six, &found));
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_findVirtualSample(list_, vw, 1, 1, &six, &found));

  // With 3 gone the range starts at the next sample still held, virtual 5 with own number 12, not
  // at the number 4 that follows. The record survives because one sample remains, so vw may still
  // be read.
  ASSERT_TRUE(remove(kOther, 3));
  EXPECT_EQ(5, value(WriterHistoryVirtualWriter_firstVirtualSn(vw)));
  EXPECT_EQ(12, value(WriterHistoryVirtualWriter_firstSn(vw)));
  // Without application acknowledgement or subscriptions the last removal removes the writer.
  ASSERT_TRUE(remove(kOther, 5));
  // Asked by a new lookup, since vw must not be read once its record is gone.
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOther));
}

// Adding the first sample of a new writer needs a writer record and a sample. If the sample cannot
// be had, the record must go again, or an empty writer would stay in the list.
TEST_F(VirtualWriterListTest, AFailedFirstAddLeavesNoWriterBehind) {
  // The writer limit of 4 is not reached by the writers used here, so the failure below comes from
  // the samples and not from the limit.
  make(1, 0, 0, 4);
  // A sample pool that cannot grow: make the virtual sample pool fail by exhausting it.
  int i = 0;
  // Runs until the first add that fails. The numbers keep rising, so no add fails as a duplicate,
  // and the bound of 1000 ends the test if the pool keeps growing.
  while (add(kOther, 100 + i, 100 + i)) {
    ++i;
    ASSERT_LT(i, 1000);
  }
  const MIGRtpsGuid fresh = guidOf(300);
  EXPECT_FALSE(add(fresh, 5000, 1));
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_findVirtualWriter(list_, &fresh));
}

TEST_F(VirtualWriterListTest, GroupScopeHidesTheOwnWriterAndKeepsOthersListedEmpty) {
  // Application acknowledgement is on, unlike in the first test, so removing the last sample of
  // kOther does not remove its record.
  make(2, 1, 0);
  ASSERT_TRUE(add(kOwn, 1, 1));
  ASSERT_TRUE(add(kOther, 2, 7));
  WriterHistoryVirtualWriter *own = WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOwn);
  WriterHistoryVirtualWriter *other = WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOther);
  // The list keeps a direct pointer to the own writer; it must be the same record that the lookup
  // by GUID returns.
  EXPECT_EQ(own, list_->ownVirtualWriter);
  EXPECT_FALSE(listed(own));
  EXPECT_TRUE(listed(other));
  ASSERT_TRUE(remove(kOther, 7));
  // Still listed, with an empty range, and kept (application acknowledgement is on).
  EXPECT_EQ(other, WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOther));
  EXPECT_TRUE(listed(other));
  // An empty range is written as first = last + 1, so that last - first + 1 gives 0 samples. Both
  // the own and the virtual numbers keep this rule.
  EXPECT_EQ(value(WriterHistoryVirtualWriter_lastSn(other)) + 1, value(WriterHistoryVirtualWriter_firstSn(other)));
  EXPECT_EQ(value(WriterHistoryVirtualWriter_lastVirtualSn(other)) + 1,
            value(WriterHistoryVirtualWriter_firstVirtualSn(other)));
}

TEST_F(VirtualWriterListTest, AcknowledgedListsAndIterationSkipRemovedSamples) {
  make(1, 1, 1);
  // Sample 2 arrives already acknowledged and never enters the unacknowledged list, which then
  // holds 1, 3 and 4.
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(add(kOther, n, n, n == 2, 0));
  }
  WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_findVirtualWriter(list_, &kOther);
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&vw->appAckSampleList));
  // Starts the iteration over samples not yet acknowledged by the application. The cursor is kept
  // in the writer record, so getNext needs no position from the caller.
  WriterHistoryVirtualSample *first = WriterHistoryVirtualWriterList_getFirstVirtualSample(list_, vw, 1, 0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, value(first->virtualSn));
  // Acknowledging the sample under the cursor moves the cursor on.
  WriterHistoryVirtualWriterList_appAckVirtualSample(list_, vw, first);
  // The cursor stood on 1 and the acknowledgement moved it to 3. getNext steps on from there, so
  // it returns 4 and 3 is not returned in this pass.
  WriterHistoryVirtualSample *next = WriterHistoryVirtualWriterList_getNextVirtualSample(list_, vw);
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(4, value(next->virtualSn));
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_getNextVirtualSample(list_, vw));
  // Asking again after the end must give nothing again and not start over.
  EXPECT_EQ(nullptr, WriterHistoryVirtualWriterList_getNextVirtualSample(list_, vw));
}

TEST_F(VirtualWriterListTest, DurableAcknowledgementByTheOwnWritersProtocolPosition) {
  make(1, 0, 1);
  ASSERT_TRUE(add(kOwn, 1, 1));
  // Set directly in place of a real acknowledgement. The position is inclusive: own number 5
  // counts as acknowledged, 6 does not.
  list_->ownVirtualWriter->durAckSn = snOf(5);
  REDASequenceNumber v = snOf(40);
  REDASequenceNumber s5 = snOf(5);
  REDASequenceNumber s6 = snOf(6);
  // Nothing was acknowledged for kOther or its virtual number 40, so the answer can only come from
  // comparing the own number with durAckSn.
  EXPECT_TRUE(WriterHistoryVirtualWriterList_isSampleDurAck(list_, nullptr, &kOther, &v, &s5));
  EXPECT_FALSE(WriterHistoryVirtualWriterList_isSampleDurAck(list_, nullptr, &kOther, &v, &s6));
}

// At the virtual writer limit a query about an unknown writer cannot make its record: the sample
// must count as not acknowledged, or the history would reclaim it before anyone had it.
TEST_F(VirtualWriterListTest, QueriesAboutAWriterBeyondTheLimitAnswerNotAcknowledged) {
  // The limit of 2 is used up by kOwn and kOther, so the record for a third writer is refused.
  make(1, 1, 1, 2);
  ASSERT_TRUE(add(kOwn, 1, 1));
  ASSERT_TRUE(add(kOther, 2, 1));
  const MIGRtpsGuid third = guidOf(300);
  REDASequenceNumber one = snOf(1);
  EXPECT_FALSE(WriterHistoryVirtualWriterList_isSampleAppAck(list_, nullptr, &third, &one));
  EXPECT_FALSE(WriterHistoryVirtualWriterList_isSampleDurAck(list_, nullptr, &third, &one, &one));
  // A writer with no acknowledgements would also answer false. The log entry shows that the limit
  // was really hit.
  EXPECT_TRUE(log_.contains("exceeded max virtual writers"));
}

// Puts a remote reader manager on top of a virtual writer list that has both application
// acknowledgement and durable subscriptions on. The readers report what they acknowledged, and the
// manager combines it into the records of the list.
class RemoteReaderManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list has to exist first, as the manager is created with a pointer to it.
    list_ = WriterHistoryVirtualWriterList_new(1, 1, &kWriter, &kOwn, nullptr, 100, 4, 2, -1, nullptr, 1, 1);
    ASSERT_NE(nullptr, list_);
    WriterHistoryRemoteReaderManagerProperty property = {-1, -1, -1, 100};
    manager_ = WriterHistoryRemoteReaderManager_new(&property, list_, nullptr, &kOwn, nullptr, &nextSn_);
    ASSERT_NE(nullptr, manager_);
  }
  void TearDown() override {
    // The reverse of SetUp: the manager was given the list, so it goes first.
    WriterHistoryRemoteReaderManager_delete(manager_);
    WriterHistoryVirtualWriterList_delete(list_);
  }
  // Asserting the same number again returns the existing record and takes one more reference. A
  // null name makes a reader without a durable subscription.
  WriterHistoryRemoteReader *reader(uint32_t n, int appAck = 1, const char *name = nullptr) {
    const MIGRtpsGuid g = guidOf(n);
    return WriterHistoryRemoteReaderManager_assertRemoteReader(manager_, nullptr, nullptr, &g, &g, name, appAck);
  }
  // Records intervals, both ends included, for one reader and returns only the numbers new to that
  // reader. The writer's combined set does not change until updateAppAckState runs.
  REDASequenceNumberIntervalList *ack(WriterHistoryRemoteReader *r, const MIGRtpsGuid &writer,
                                      std::vector<std::pair<int64_t, int64_t>> intervals) {
    AppAckFor content(writer, intervals);
    REDASequenceNumberIntervalList *newly = nullptr;
    EXPECT_TRUE(
        WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(manager_, &newly, r, nullptr, content.get()));
    return newly;
  }
  // Returns null for an unknown writer. Acknowledgements are enough to make the record: the
  // intersection tests use it without adding a sample.
  WriterHistoryVirtualWriter *writer(const MIGRtpsGuid &g) {
    return WriterHistoryVirtualWriterList_findVirtualWriter(list_, &g);
  }
  korvane::test::HistoryLogCapture log_;
  // Reads as 50. The manager gets the address of this member, so it has to outlive the manager.
  REDASequenceNumber nextSn_ = {0, 50};
  WriterHistoryVirtualWriterList *list_ = nullptr;
  WriterHistoryRemoteReaderManager *manager_ = nullptr;
};

TEST_F(RemoteReaderManagerTest, ReferencesAndTheAcknowledgementKindOfCreation) {
  WriterHistoryRemoteReader *r = reader(1, 0);
  // The second assert asks for application acknowledgement, but the kind is fixed when the record
  // is created. It also takes a second reference, so two plain removals are needed.
  EXPECT_EQ(r, reader(1, 1));  // stays a reader without application acknowledgement
  EXPECT_FALSE(r->isAppAck);
  EXPECT_EQ(0, WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(manager_));
  const MIGRtpsGuid g = guidOf(1);
  WriterHistoryRemoteReaderManager_removeRemoteReader(manager_, &g, nullptr, 0);
  EXPECT_EQ(1, WriterHistoryRemoteReaderManager_getRemoteReaderCount(manager_));
  WriterHistoryRemoteReaderManager_removeRemoteReader(manager_, &g, nullptr, 0);
  EXPECT_EQ(0, WriterHistoryRemoteReaderManager_getRemoteReaderCount(manager_));
  reader(2, 1);
  reader(2, 1);
  const MIGRtpsGuid g2 = guidOf(2);
  // A last argument of 1 removes the record at once, although two references are held.
  WriterHistoryRemoteReaderManager_removeRemoteReader(manager_, &g2, nullptr, 1);
  EXPECT_EQ(0, WriterHistoryRemoteReaderManager_getRemoteReaderCount(manager_));
  // The removed reader may have been the first changed one; a pointer left here would lead to a
  // deleted record.
  EXPECT_EQ(nullptr, manager_->firstChangedAppAckRemoteReader);
}

// Readers A < B < C acknowledge 1-20, 10-15 and 1-30: the writer's set is 10-15. B then acknowledges
// 10-25; the walk starts at A's stored prefix and the newly acknowledged numbers are 16-20.
TEST_F(RemoteReaderManagerTest, IncrementalIntersectionOfTheApplicationAcknowledgements) {
  WriterHistoryRemoteReader *a = reader(1);
  WriterHistoryRemoteReader *b = reader(2);
  WriterHistoryRemoteReader *c = reader(3);
  ack(a, kOther, {{1, 20}});
  ack(b, kOther, {{10, 15}});
  ack(c, kOther, {{1, 30}});
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateAppAckState(manager_, nullptr));
  WriterHistoryVirtualWriter *w = writer(kOther);
  // Each reader stores the intersection of its own set with those of the readers before it: A has
  // 1-20, B 10-15 and C 10-15. The last one is the writer's set.
  EXPECT_EQ("[10,15]", text(w->appAckedSnIntervalList));
  const MIGRtpsGuid ga = guidOf(1);
  const MIGRtpsGuid gb = guidOf(2);
  WriterHistoryRemoteReaderVirtualWriter *sa = WriterHistoryRemoteReaderManager_findRemoteReaderVirtualWriter(manager_, a, &kOther);
  EXPECT_EQ("[1,20]", text(&sa->prefixAckSnIntervalList));

  REDASequenceNumberIntervalList *newly = ack(b, kOther, {{10, 25}});
  // Relative to B alone: 10-15 was known, so 16-25 is new, even though A has not acknowledged
  // 21-25.
  EXPECT_EQ("[16,25]", text(newly));
  // Marks where the next walk starts. A's prefix is still valid because no reader before B
  // changed.
  EXPECT_EQ(b, manager_->firstChangedAppAckRemoteReader);
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateAppAckState(manager_, &kOther));
  EXPECT_EQ("[10,20]", text(w->appAckedSnIntervalList));
  EXPECT_EQ("[16,20]", text(w->newAppAckedSnIntervalList));
  WriterHistoryRemoteReaderVirtualWriter *sc = WriterHistoryRemoteReaderManager_findRemoteReaderVirtualWriter(manager_, c, &kOther);
  // C did not change but comes after B, so its prefix has to be computed again: 10-20 with 1-30
  // gives 10-20.
  EXPECT_EQ("[10,20]", text(&sc->prefixAckSnIntervalList));
  EXPECT_EQ(nullptr, manager_->firstChangedAppAckRemoteReader);

  // A repetition adds nothing, leaves the state and still marks the writer.
  w->isAppAckDirty = 0;
  newly = ack(b, kOther, {{10, 25}});
  EXPECT_EQ("", text(newly));
  EXPECT_TRUE(w->isAppAckDirty);
  EXPECT_EQ(nullptr, manager_->firstChangedAppAckRemoteReader);

  // Removing the smallest reader makes its successor the first changed one.
  WriterHistoryRemoteReaderManager_removeRemoteReader(manager_, &ga, nullptr, 1);
  // B's stored prefix was cut by A's 1-20 and is now too small. Computing again from B gives
  // 10-25, and C's 1-30 leaves it so.
  EXPECT_EQ(b, manager_->firstChangedAppAckRemoteReader);
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateAppAckState(manager_, nullptr));
  EXPECT_EQ("[10,25]", text(w->appAckedSnIntervalList));
  (void)gb;
}

TEST_F(RemoteReaderManagerTest, AWriterOneReaderNeverAcknowledgedStaysUnacknowledged) {
  WriterHistoryRemoteReader *a = reader(1);
  // This reader has no state for kOther. That must count as an empty set: skipping the reader
  // would make 1-9 acknowledged for both.
  reader(2);
  ack(a, kOther, {{1, 9}});
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_updateAppAckState(manager_, nullptr));
  EXPECT_EQ("", text(writer(kOther)->appAckedSnIntervalList));
}

// The given number is the first one not yet acknowledged, so 5 acknowledges 1-4. The cases share
// one reader and depend on their order: repeating 5 or going back to 3 gives the empty interval
// 5-4, and 9 then adds only 5-8.
TEST_F(RemoteReaderManagerTest, ProtocolAcknowledgementAdvancesOnlyForward) {
  WriterHistoryRemoteReader *r = reader(1, 0);
  struct Case {
    int64_t given;
    int changed;
    int64_t first;
    int64_t last;
  } cases[] = {{5, 1, 1, 4}, {5, 0, 5, 4}, {3, 0, 5, 4}, {9, 1, 5, 8}};
  for (const Case &c : cases) {
    // Neither 0 nor 1, so a call that leaves it unwritten fails the check.
    int changed = -1;
    REDASequenceNumberListInterval interval{};
    REDASequenceNumber given = snOf(c.given);
    WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState(manager_, &changed, &interval, &given, r);
    EXPECT_EQ(c.changed, changed) << c.given;
    EXPECT_EQ(c.first, value(interval.firstSn)) << c.given;
    EXPECT_EQ(c.last, value(interval.lastSn)) << c.given;
  }
}

TEST_F(RemoteReaderManagerTest, FirstNonAcknowledgedSequenceNumberOfAReader) {
  const MIGRtpsGuid none = guidOf(999);
  REDASequenceNumber s;
  // Own numbers 11-15 carry virtual numbers 1-5. The offset of 10 shows which of the two
  // numberings a result is in.
  for (int n = 1; n <= 5; ++n) {
    REDASequenceNumber sn = snOf(10 + n);
    REDASequenceNumber vsn = snOf(n);
    ASSERT_TRUE(WriterHistoryVirtualWriterList_addVirtualSample(list_, nullptr, &sn, &vsn, &kOther, 0, 0, nullptr));
  }
  WriterHistoryRemoteReader *r = reader(1);
  // No state for the announced writer: left as it was.
  EXPECT_EQ(1, value(r->firstNonAppAckedSn));
  ack(r, kOther, {{1, 3}});
  // The acknowledgement is recorded by ack(), but this test reads firstNonAppAckedSn only after a
  // refresh has computed it from the samples held.
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(manager_, r, nullptr));
  EXPECT_EQ(14, value(r->firstNonAppAckedSn));  // the sample of virtual number 4
  ack(r, kOther, {{1, 5}});
  ASSERT_TRUE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(manager_, r, nullptr));
  EXPECT_EQ(50, value(r->firstNonAppAckedSn));  // none left: the next number
  // With no record given, the reader is looked up by GUID; an unknown one makes the call fail.
  EXPECT_FALSE(WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(manager_, nullptr, &none));
  (void)s;
}

// The name travels from a remote reader: 255 characters fit the record, 256 are refused, never cut.
TEST_F(RemoteReaderManagerTest, DurableSubscriptionNamesOfMoreThan255CharactersAreRefused) {
  const std::string fits(255, 'n');
  WriterHistoryRemoteReader *r = reader(1, 0, fits.c_str());
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(fits, r->durableSubscriptionName);
  EXPECT_EQ(1, manager_->durSubRemoteReaderCount);
  const std::string tooLong(256, 'n');
  const MIGRtpsGuid g = guidOf(2);
  int reason = 0;
  EXPECT_EQ(nullptr, WriterHistoryRemoteReaderManager_assertRemoteReader(manager_, &reason, nullptr, &g, &g,
                                                                         tooLong.c_str(), 0));
  EXPECT_EQ(WRITERHISTORY_REASON_PRECONDITION, reason);
  // Still only the first reader: the refused one must leave no record behind.
  EXPECT_EQ(1, WriterHistoryRemoteReaderManager_getRemoteReaderCount(manager_));
}

// Adds the durable subscription manager to the list and readers of the base fixture. Readers join
// a subscription by carrying its name; the tests feed their acknowledgements in by hand through
// appAck() and protocolAck().
class DurableSubscriptionManagerTest : public RemoteReaderManagerTest {
 protected:
  void SetUp() override {
    // The base must run first, since it creates the list_ passed to the new manager.
    RemoteReaderManagerTest::SetUp();
    WriterHistoryDurableSubscriptionManagerProperty property = {-1, 100, 0, kOwn};
    durSubs_ = WriterHistoryDurableSubscriptionManager_new(&property, list_, nullptr, nullptr);
    ASSERT_NE(nullptr, durSubs_);
  }
  void TearDown() override {
    // Deleted before the base TearDown frees the list it was created with.
    WriterHistoryDurableSubscriptionManager_delete(durSubs_);
    RemoteReaderManagerTest::TearDown();
  }
  WriterHistoryDurableSubscription *subscription(const char *name, int32_t quorum) {
    return WriterHistoryDurableSubscriptionManager_assertDurSub(durSubs_, nullptr, name, quorum);
  }
  // With a null subscription the manager finds it through the reader's name; with a null reader
  // the acknowledgement goes straight to the given subscription. The interval list lives only
  // until this call returns.
  int appAck(WriterHistoryDurableSubscription *s, WriterHistoryRemoteReader *r,
             std::vector<std::pair<int64_t, int64_t>> intervals) {
    OwnIntervalList list(intervals);
    return WriterHistoryDurableSubscriptionManager_updateDurSubAckState(durSubs_, s, r, &kOther, nullptr, list.get());
  }
  // Protocol acknowledgements go in as one interval, both ends included, under the own writer's
  // GUID, whereas appAck() passes a list for kOther.
  int protocolAck(WriterHistoryRemoteReader *r, int64_t first, int64_t last) {
    REDASequenceNumberListInterval interval{};
    interval.firstSn = snOf(first);
    interval.lastSn = snOf(last);
    return WriterHistoryDurableSubscriptionManager_updateDurSubAckState(durSubs_, nullptr, r, &kOwn, &interval,
                                                                        nullptr);
  }
  WriterHistoryDurableSubscriptionVirtualWriter *state(WriterHistoryDurableSubscription *s) {
    return WriterHistoryDurableSubscriptionManager_findDurSubVirtualWriter(durSubs_, s, &kOther);
  }
  WriterHistoryDurableSubscriptionManager *durSubs_ = nullptr;
};

TEST_F(DurableSubscriptionManagerTest, QuorumLevelsCountDistinctReaders) {
  WriterHistoryDurableSubscription *s = subscription("line", 2);
  WriterHistoryRemoteReader *a = reader(1, 0, "line");
  WriterHistoryRemoteReader *b = reader(2, 0, "line");
  ASSERT_TRUE(appAck(nullptr, a, {{1, 10}}));
  ASSERT_TRUE(appAck(nullptr, b, {{5, 15}}));
  WriterHistoryDurableSubscriptionVirtualWriter *t = state(s);
  ASSERT_NE(nullptr, t);
  // Level n holds the numbers acknowledged by at least n readers. The cast relies on the list node
  // being at the start of the quorum record.
  auto *level1 = reinterpret_cast<WriterHistoryDurableSubscriptionQuorum *>(REDAInlineList_getFirst(&t->quorumList));
  EXPECT_EQ("[1,15]", text(level1->resultSnIntervalList));
  // The last level is the quorum of 2: 1-10 and 5-15 overlap in 5-10, and only that counts for the
  // subscription.
  EXPECT_EQ("[5,10]", text(&t->ackSnIntervalList));
  EXPECT_EQ(1u, s->changeCount);  // only b brought numbers to the last level

  // Protocol acknowledgements: the subscription's position is the quorum's.
  ASSERT_TRUE(protocolAck(a, 1, 8));
  // One reader is not a quorum of two, so the position stays at 0. After B's 1-6 both readers
  // cover 1-6, and it moves to 6.
  EXPECT_EQ(0, value(s->lastProtocolAckSn));
  ASSERT_TRUE(protocolAck(b, 1, 6));
  EXPECT_EQ(6, value(s->lastProtocolAckSn));
  REDASequenceNumber v = snOf(99);
  REDASequenceNumber s6 = snOf(6);
  REDASequenceNumber s7 = snOf(7);
  // The virtual number 99 plays no part for the own writer; the own number is compared with the
  // position, 6 included.
  EXPECT_TRUE(WriterHistoryDurableSubscriptionManager_isSampleDurAck(durSubs_, s, &kOwn, &v, &s6));
  EXPECT_FALSE(WriterHistoryDurableSubscriptionManager_isSampleDurAck(durSubs_, s, &kOwn, &v, &s7));
}

// A reader matched again starts over and presents what it acknowledged before: it must not count
// as a second reader, or a quorum of two is met by one reader.
TEST_F(DurableSubscriptionManagerTest, AReaderMatchedAgainDoesNotCountTwiceTowardsTheQuorum) {
  WriterHistoryDurableSubscription *s = subscription("line", 2);
  WriterHistoryRemoteReader *a = reader(1, 0, "line");
  ASSERT_TRUE(appAck(nullptr, a, {{1, 10}}));
  ASSERT_TRUE(protocolAck(a, 1, 10));
  const MIGRtpsGuid ga = guidOf(1);
  WriterHistoryRemoteReaderManager_removeRemoteReader(manager_, &ga, nullptr, 1);
  // The forced removal ended the old record, so the pointer has to be taken anew before use.
  a = reader(1, 0, "line");
  ASSERT_TRUE(appAck(nullptr, a, {{1, 10}}));
  ASSERT_TRUE(protocolAck(a, 1, 10));
  EXPECT_EQ("", text(&state(s)->ackSnIntervalList));
  EXPECT_EQ(0, value(s->lastProtocolAckSn));
  WriterHistoryRemoteReader *b = reader(2, 0, "line");
  ASSERT_TRUE(appAck(nullptr, b, {{4, 6}}));
  // A's earlier 1-10 still counts once, so B's 4-6 completes the quorum for exactly those numbers.
  EXPECT_EQ("[4,6]", text(&state(s)->ackSnIntervalList));
}

TEST_F(DurableSubscriptionManagerTest, DurableAcknowledgementIsTheIntersectionOverSubscriptions) {
  // With a quorum of 1 a single acknowledgement is enough, so the test needs no readers and passes
  // null for them.
  WriterHistoryDurableSubscription *a = subscription("a", 1);
  WriterHistoryDurableSubscription *b = subscription("b", 1);
  ASSERT_TRUE(appAck(a, nullptr, {{1, 20}}));
  ASSERT_TRUE(appAck(b, nullptr, {{10, 15}}));
  ASSERT_TRUE(WriterHistoryDurableSubscriptionManager_updateDurAckState(durSubs_, nullptr));
  WriterHistoryVirtualWriter *w = writer(kOther);
  EXPECT_EQ("[10,15]", text(w->durAckSnIntervalList));
  ASSERT_TRUE(appAck(b, nullptr, {{16, 30}}));
  EXPECT_EQ(b, durSubs_->firstChangedDurSub);
  ASSERT_TRUE(WriterHistoryDurableSubscriptionManager_updateDurAckState(durSubs_, &kOther));
  // b now holds 10-30 and a 1-20, which gives 10-20. Taking away the earlier 10-15 leaves 16-20 as
  // new.
  EXPECT_EQ("[10,20]", text(w->durAckSnIntervalList));
  EXPECT_EQ("[16,20]", text(w->newDurAckSnIntervalList));

  // A new subscription with a quorum of 0 acknowledges nothing, so nothing is durably acknowledged.
  subscription("c", 0);
  ASSERT_TRUE(WriterHistoryDurableSubscriptionManager_updateDurAckState(durSubs_, nullptr));
  // The durably acknowledged set can shrink: adding a subscription takes back 10-20, so a caller
  // must not assume that it only grows.
  EXPECT_EQ("", text(w->durAckSnIntervalList));
}

TEST_F(DurableSubscriptionManagerTest, UnknownSubscriptionsAndNamesOfMoreThan255Characters) {
  WriterHistoryRemoteReader *r = reader(1, 0, "nobody");
  // A name without a subscription is not an error: the call succeeds, and the count below shows
  // that no subscription was made for it.
  EXPECT_TRUE(appAck(nullptr, r, {{1, 3}}));
  EXPECT_EQ(0, WriterHistoryDurableSubscriptionManager_getDurSubCount(durSubs_));
  EXPECT_EQ(nullptr, subscription(std::string(256, 'x').c_str(), 1));
  EXPECT_NE(nullptr, subscription(std::string(255, 'x').c_str(), 1));
  // Counts only the name of 255 characters; the refused one left nothing behind.
  EXPECT_EQ(1, WriterHistoryDurableSubscriptionManager_getDurSubCount(durSubs_));
}

// At the virtual writer limit the subscription's state for a new writer cannot be made: the
// sample is not acknowledged by the subscription.
TEST(DurableSubscriptionLimit, AStateBeyondTheVirtualWriterLimitAnswersNotAcknowledged) {
  korvane::test::HistoryLogCapture log;
  // Built by hand and not by the fixture, because the limit of one virtual writer has to be set
  // when the list is created.
  WriterHistoryVirtualWriterList *list =
      WriterHistoryVirtualWriterList_new(1, 1, &kWriter, &kOwn, nullptr, 100, 4, 1, 1, nullptr, 0, 1);
  ASSERT_NE(nullptr, list);
  WriterHistoryDurableSubscriptionManagerProperty property = {1, 100, 0, kOwn};
  WriterHistoryDurableSubscriptionManager *m = WriterHistoryDurableSubscriptionManager_new(&property, list, nullptr, nullptr);
  ASSERT_NE(nullptr, m);
  WriterHistoryDurableSubscription *s = WriterHistoryDurableSubscriptionManager_assertDurSub(m, nullptr, "x", 1);
  ASSERT_NE(nullptr, s);
  REDASequenceNumber one = snOf(1);
  EXPECT_FALSE(WriterHistoryDurableSubscriptionManager_isSampleDurAck(m, s, &kOther, &one, &one));
  // Same order as in the fixture: the manager was given the list and goes first.
  WriterHistoryDurableSubscriptionManager_delete(m);
  WriterHistoryVirtualWriterList_delete(list);
}

}  // namespace
