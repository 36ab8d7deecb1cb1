// A reader's statuses over the service's own reader record: reads that clear the change counts
// only when asked, the status-change mask (data available among it), the explicit listener call
// with its reader, group and service levels and the data-available and data-on-readers rules, the
// cache status over the reader's and its topic queries' stores, the protocol statistics, the
// exclusive area and the walk over the matched writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "presentation/conditions/status_condition.h"
#include "presentation/reader/reader_status.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/service_core.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/status_getter_table.h"

namespace korvane::test {
namespace {

// The listener callbacks are plain function pointers with no room for a test object, so they
// record into the static calls_ list. That list outlives a single test, which is why SetUp empties
// it.
class ReaderStatusTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    // A fatal assertion inside the base SetUp returns only from that function, so the derived one
    // has to ask before it goes on with a half-built fixture.
    if (HasFatalFailure()) return;
    calls_.clear();
  }
  void TearDown() override {
    // The service hands back the very address it was given, and in CallListenerTable that is a
    // local of the test body, already gone here. It is taken out before the base fixture tears the
    // service down.
    if (service_ != nullptr) PRESPsService_setServiceListener(ops(), nullptr, 0);
    // CallListenerTable enables the subscriber; this puts its state back to created before the
    // base teardown runs.
    if (subscriber_ != nullptr) subscriber_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    ReaderFixture::TearDown();
  }
  // The endpoint is embedded in the service's reader record, so a field changed through reader()
  // is what the functions called with ps() see. Entity state, GUID and status condition are
  // reached through reader_->parent instead.
  PRESPsReader *ps() { return &reader()->endpoint; }
  // The cast holds only while the group's record starts at the address subscriber_ points to. The
  // data-on-readers flag is read and written through it.
  PRESPsReaderGroup *group() { return reinterpret_cast<PRESPsReaderGroup *>(subscriber_); }
  PRESStatusCondition *condition() { return &reader_->parent.statusCondition; }
  PRESStatusCondition *groupCondition() { return &subscriber_->_parent.statusCondition; }
  // Given a mask of several bits, this is true as soon as one of them is triggered.
  bool triggered(PRESStatusKind bit) { return (condition()->triggeredStatuses & bit) != 0; }

  // What a listener heard: through which record, what, and the first change field of the copy.
  struct Call {
    // Kept as a bare address, because the tests tell the reader's, the group's and the service's
    // listener apart by identity alone.
    const void *listener;
    std::string what;
    const void *entity;
    int32_t change;
  };
  static inline std::vector<Call> calls_;
  // The change count is copied out during the call, so the test does not depend on how long the
  // status it was handed stays valid.
  static void onDeadline(PRESPsReaderListener *l, PRESPsReader *r, const void *s, REDAWorker *) {
    calls_.push_back({l, "deadline", r, static_cast<const PRESRequestedDeadlineMissedStatus *>(s)->totalCountChange});
  }
  // This callback carries no status, so the change is recorded as 0 and has no meaning for "data"
  // and "readers" calls.
  static void onData(PRESPsReaderListener *l, PRESPsReader *r, REDAWorker *) { calls_.push_back({l, "data", r, 0}); }
  static void onReaders(PRESPsReaderListener *l, PRESPsReaderGroup *g, REDAWorker *) {
    calls_.push_back({l, "readers", g, 0});
  }
  // Value initialization leaves the callbacks not set here null. The three set ones cover the
  // three bits used in CallListenerTable; a table row with another status bit would need its
  // callback added here.
  static PRESPsReaderListener recordingListener() {
    PRESPsReaderListener l{};
    l.onRequestedDeadlineMissed = &onDeadline;
    l.onDataAvailable = &onData;
    l.onDataOnReaders = &onReaders;
    return l;
  }
};

typedef StatusGetterRow<PRESPsReader, PRESPsReaderStatuses> StatusRow;

// Each row holds a name, the bit expected in the change mask, a function that plants changes in
// the stored statuses, the getter under test, and a function that reads the same change fields
// from the store. Both readings shrink a status to a vector of its change fields, so the copy and
// the record can be compared alike for every status type.
std::vector<StatusRow> statusRows() {
  auto total = [](const auto &s) { return std::vector<int32_t>{s.totalCountChange}; };
  // Liveliness has four fields that count as changes. Leaving out the two transition counters
  // would make the row with cancelling counts look like an unchanged status.
  auto liveliness = [](const PRESLivelinessChangedStatus &s) {
    return std::vector<int32_t>{s.aliveCountChange, s.notAliveCountChange, s.aliveTransitionsSinceLastRead,
                                s.notAliveTransitionsSinceLastRead};
  };
  auto match = [](const PRESSubscriptionMatchStatus &s) {
    return std::vector<int32_t>{s.totalCountChange, s.currentCountChange};
  };
  return {
      {"requested deadline missed", 0x0020,
       [](PRESPsReaderStatuses &s) { s.requestedDeadlineMissed.totalCount = 3, s.requestedDeadlineMissed.totalCountChange = 2; },
       statusGetter<PRESPsReader, PRESRequestedDeadlineMissedStatus>(&PRESPsReader_getRequestedDeadlineMissedStatus, total),
       [=](const PRESPsReaderStatuses &s) { return total(s.requestedDeadlineMissed); }},
      {"requested incompatible qos", 0x0040,
       [](PRESPsReaderStatuses &s) { s.requestedIncompatibleQos.totalCountChange = 1; },
       statusGetter<PRESPsReader, PRESRequestedIncompatibleQosStatus>(&PRESPsReader_getRequestedIncompatibleQosStatus, total),
       [=](const PRESPsReaderStatuses &s) { return total(s.requestedIncompatibleQos); }},
      {"sample rejected", 0x0008,
       [](PRESPsReaderStatuses &s) { s.sampleRejected.totalCountChange = 4, s.sampleRejected.lastReason = 2; },
       statusGetter<PRESPsReader, PRESSampleRejectedStatus>(&PRESPsReader_getSampleRejectedStatus, total),
       [=](const PRESPsReaderStatuses &s) { return total(s.sampleRejected); }},
      {"liveliness changed: transitions whose counts cancel out", 0x0010,
       [](PRESPsReaderStatuses &s) {
         // One transition each way leaves both count changes at 0, yet the status has changed. A
         // mask computed from the count changes alone would miss bit 0x0010 here.
         s.livelinessChanged.aliveTransitionsSinceLastRead = 1;
         s.livelinessChanged.notAliveTransitionsSinceLastRead = 1;
       },
       statusGetter<PRESPsReader, PRESLivelinessChangedStatus>(&PRESPsReader_getLivelinessChangedStatus, liveliness),
       [=](const PRESPsReaderStatuses &s) { return liveliness(s.livelinessChanged); }},
      {"liveliness changed: all four", 0x0010,
       [](PRESPsReaderStatuses &s) {
         // Four different values, so that two fields swapped or cleared by mistake show up in the
         // comparison.
         s.livelinessChanged.aliveCountChange = 1;
         s.livelinessChanged.notAliveCountChange = 2;
         s.livelinessChanged.aliveTransitionsSinceLastRead = 3;
         s.livelinessChanged.notAliveTransitionsSinceLastRead = 4;
       },
       statusGetter<PRESPsReader, PRESLivelinessChangedStatus>(&PRESPsReader_getLivelinessChangedStatus, liveliness),
       [=](const PRESPsReaderStatuses &s) { return liveliness(s.livelinessChanged); }},
      {"sample lost", 0x0002, [](PRESPsReaderStatuses &s) { s.sampleLost.totalCountChange = 5, s.sampleLost.lastReason = 11; },
       statusGetter<PRESPsReader, PRESSampleLostStatus>(&PRESPsReader_getSampleLostStatus, total),
       [=](const PRESPsReaderStatuses &s) { return total(s.sampleLost); }},
      {"subscription matched", 0x4000,
       [](PRESPsReaderStatuses &s) {
         s.subscriptionMatch.totalCountChange = 2;
         // A current count can fall while the total rises, so the change is signed and has to come
         // through the copy as -1.
         s.subscriptionMatch.currentCountChange = -1;
       },
       statusGetter<PRESPsReader, PRESSubscriptionMatchStatus>(&PRESPsReader_getSubscriptionMatchStatus, match),
       [=](const PRESPsReaderStatuses &s) { return match(s.subscriptionMatch); }},
  };
}

TEST_F(ReaderStatusTest, GettersClearChangeCountsOnlyWhenAskedAndTheMaskFollows) {
  for (const StatusRow &row : statusRows()) {
    // The rows share one record, and two of them use the same liveliness status. Without this
    // reset the changes of one row could still set bits in the mask of the next.
    PRESPsReaderStatuses_initialize(&reader()->statuses);
    checkStatusGetterRow(row, ps(), reader()->statuses, condition(), &PRESPsReader_getStatusChange, worker_);
  }
  // Messages about failed calls are found by their exclamation mark, as in "!take semaphore", so a
  // count of 0 means that no row logged one.
  EXPECT_EQ(0, log_.count("!")) << log_.text();
}

TEST_F(ReaderStatusTest, DataAvailableIsInTheMaskExactlyWhileTheFlagIsSet) {
  // A second, ordinary status change is pending throughout, so the test sees the flag's bit come
  // and go beside it: 0x0082 with the flag set, 0x0002 without it.
  reader()->statuses.sampleLost.totalCountChange = 1;
  ps()->_dataAvailablePending = 1;
  EXPECT_EQ(0x0002u | 0x0080u, PRESPsReader_getStatusChange(ps(), worker_));
  ps()->_dataAvailablePending = 0;
  EXPECT_EQ(0x0002u, PRESPsReader_getStatusChange(ps(), worker_));
  ps()->_dataAvailablePending = 1;
  // The flag and the lost-sample change are both still set, so a mask of 0 can come only from the
  // check of the entity state.
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0u, PRESPsReader_getStatusChange(ps(), worker_)) << "a reader not enabled reports nothing";
  EXPECT_EQ(nullptr, PRESPsReader_getEndpointData(ps(), worker_));
  EXPECT_EQ(0, log_.count("already destroyed")) << "both answer without a message";
}

TEST_F(ReaderStatusTest, SettersWorkInAnyStateAndGettersRefuseDestruction) {
  // In order: total count 7, change 3, last reason 11.
  PRESSampleLostStatus in{7, 3, 11};
  reader_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReader_setSampleLostStatus(ps(), &failReason, &in, worker_));
  // The same value is expected in CallListenerNeedsAnEnabledReaderOnlyForAMask, where the call
  // fails. Success therefore has to be read from the return value and not from failReason.
  EXPECT_EQ(0x020D1001, failReason);
  EXPECT_EQ(7, reader()->statuses.sampleLost.totalCount);
  EXPECT_EQ(11, reader()->statuses.sampleLost.lastReason);
  EXPECT_FALSE(triggered(0x0002)) << "a setter leaves the condition";
  PRESSampleLostStatus out{};
  EXPECT_EQ(0, PRESPsReader_getSampleLostStatus(ps(), &out, 0, worker_));
  // A second state that getters refuse, tried with a different getter. Each refusal logs one
  // message, which gives the count of 2 below.
  reader_->parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN);
  PRESPsDataReaderCacheStatus cache{};
  EXPECT_EQ(0, PRESPsReader_getDataReaderCacheStatus(ps(), &cache, 0, worker_));
  EXPECT_EQ(2, log_.count("pres psReader already destroyed")) << log_.text();
  // Enabled again, the reader gives out the change of 3 that was set while it was destroyed, so
  // the setter really wrote into the record.
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  ASSERT_EQ(1, PRESPsReader_getSampleLostStatus(ps(), &out, 0, worker_));
  EXPECT_EQ(3, out.totalCountChange);
}

// The explicit listener call: each row sets the masks and listeners of the three levels, calls
// with its mask and says who hears what and where the flags end.
TEST_F(ReaderStatusTest, CallListenerTable) {
  // The levels stand in the order in which a status looks for a listener. NOBODY covers both an
  // empty search and one stopped by a mask without a listener.
  enum Level { NOBODY, READER, GROUP, SERVICE };
  struct Row {
    const char *what;
    PRESStatusKind mask;  // handed to callListener
    // A level claims a status through its mask alone. The listener flags below are separate so
    // that a row can claim a status with no listener to take it.
    PRESStatusKind readerMask, groupMask, serviceMask;
    bool readerListener, groupListener, serviceListener;
    uint32_t readerKind;  // 0: the fixture's own (0x07)
    uint32_t groupKind;   // 0: the fixture's own (0x09)
    bool builtin;
    Level heard;
    const char *how;  // "deadline", "data", "readers"
    int32_t dataAvailableAfter, dataOnReadersAfter;  // -1: not looked at
  };
  // D is an ordinary status with counters in the reader's record. DA and DOR have no counters,
  // only a pending flag on the reader and on its group.
  const PRESStatusKind D = 0x0020, DA = 0x0080, DOR = 0x0004;
  // For D the first level whose mask has the bit decides, even when it has no listener. For DA the
  // data-on-readers masks of group and service come first, then the data-available masks of
  // reader, group and service. A data-on-readers call clears only the group's flag (1, 0), a data
  // call clears both (0, 0), and an unheard one leaves both set (1, 1). A built-in reader skips
  // the data-on-readers step altogether.
  const Row rows[] = {
      {"reader takes its status", D, D, D, D, true, true, true, 0, 0, false, READER, "deadline", -1, -1},
      {"reader mask without listener stops the search", D, D, D, D, false, true, true, 0, 0, false, NOBODY, "", -1, -1},
      {"group takes it", D, 0, D, D, true, true, true, 0, 0, false, GROUP, "deadline", -1, -1},
      {"group mask without listener stops the search", D, 0, D, D, true, false, true, 0, 0, false, NOBODY, "", -1, -1},
      {"service takes it", D, 0, 0, D, true, true, true, 0, 0, false, SERVICE, "deadline", -1, -1},
      {"service mask without listener", D, 0, 0, D, true, true, false, 0, 0, false, NOBODY, "", -1, -1},
      {"virtual subscription skips the service", D, 0, 0, D, true, true, true, 0x3C, 0, false, NOBODY, "", -1, -1},
      {"virtual collating reader skips the service", D, 0, 0, D, true, true, true, 0x3D, 0, false, NOBODY, "", -1, -1},
      {"data on readers first, even over the reader's data available", DA, DA, DOR, 0, true, true, true, 0, 0, false,
       GROUP, "readers", 1, 0},
      {"group data-on-readers mask without listener: nobody", DA, DA, DOR, DOR, true, false, true, 0, 0, false, NOBODY,
       "", 1, 1},
      {"a built-in reader skips the group rules", DA, DA, DOR, DOR, true, true, true, 0, 0, true, READER, "data", 0, 0},
      {"service data on readers", DA, DA, 0, DOR, true, true, true, 0, 0, false, SERVICE, "readers", 1, 0},
      {"service data-on-readers mask without listener: nobody", DA, DA, 0, DOR, true, true, false, 0, 0, false, NOBODY,
       "", 1, 1},
      {"a virtual reader group skips service data on readers", DA, DA, 0, DOR, true, true, true, 0, 0x3E, false, READER,
       "data", 0, 0},
      {"reader data available", DA, DA, DA, DA, true, true, true, 0, 0, false, READER, "data", 0, 0},
      {"reader data-available mask without listener stops the search", DA, DA, DA, DA, false, true, true, 0, 0, false,
       NOBODY, "", 1, 1},
      {"group data available, with the reader", DA, 0, DA, DA, true, true, true, 0, 0, false, GROUP, "data", 0, 0},
      {"service data available", DA, 0, 0, DA, true, true, true, 0, 0, false, SERVICE, "data", 0, 0},
      {"a virtual reader's data available skips the service", DA, 0, 0, DA, true, true, true, 0x3C, 0, false, NOBODY,
       "", 1, 1},
      {"nobody registered", DA, 0, 0, 0, true, true, true, 0, 0, false, NOBODY, "", 1, 1},
  };
  PRESPsReaderListener own = recordingListener();
  PRESPsReaderListener groupListener = recordingListener();
  PRESPsServiceListener service{};
  service.reader = recordingListener();
  PRESPsServiceReaderRW *rw = reader();
  // The rows change the lowest byte of both object ids, so the fixture's own values are kept to
  // derive each row from and to put back.
  const uint32_t readerOid = reader_->parent.guid.objectId;
  const uint32_t groupOid = subscriber_->_parent.guid.objectId;
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    calls_.clear();
    rw->listener = row.readerListener ? &own : nullptr;
    // The masks are written straight into the record, which leaves listener and mask free to
    // disagree, as the rows without a listener need.
    rw->listenerMask = row.readerMask;
    rw->groupListener = row.groupListener ? &groupListener : nullptr;
    rw->groupListenerMask = row.groupMask;
    rw->_builtinFlag = row.builtin ? 1 : 0;
    ASSERT_EQ(1, PRESPsService_setServiceListener(ops(), row.serviceListener ? &service : nullptr, row.serviceMask));
    // Only the kind byte changes. With kind 0x3C, an id ending in 07 becomes the same id ending in
    // 3C, and the upper 24 bits stay as they were.
    reader_->parent.guid.objectId = row.readerKind != 0 ? (readerOid & ~0xFFu) | row.readerKind : readerOid;
    subscriber_->_parent.guid.objectId = row.groupKind != 0 ? (groupOid & ~0xFFu) | row.groupKind : groupOid;
    // Rows that nobody hears leave bits triggered on the reader's or the group's condition, which
    // would make the next row fail without this reset.
    PRESStatusCondition_reset_trigger(condition(), 0xFFFFFFFF, worker_);
    PRESStatusCondition_reset_trigger(groupCondition(), 0xFFFFFFFF, worker_);
    // Total 4 and change 2 differ, so the checks below can tell a cleared change from a cleared
    // total.
    rw->statuses.requestedDeadlineMissed.totalCount = 4;
    rw->statuses.requestedDeadlineMissed.totalCountChange = 2;
    // Both flags start at 0, so any 1 seen afterwards was set by callListener itself from the mask
    // it was given.
    ps()->_dataAvailablePending = 0;
    group()->_dataOnReadersPending = 0;

    const int ok = PRESPsReader_callListener(ps(), nullptr, row.mask, worker_);
    // The ids go back before the assertion, because a failing ASSERT returns at once and the
    // teardown would then meet a reader and a group with altered ids.
    reader_->parent.guid.objectId = readerOid;
    subscriber_->_parent.guid.objectId = groupOid;
    ASSERT_EQ(1, ok) << log_.text();

    if (row.heard == NOBODY) {
      EXPECT_TRUE(calls_.empty());
    } else {
      ASSERT_EQ(1u, calls_.size());
      // Comparing with &service works because the reader listener sits at the very start of the
      // service listener, so both have one address.
      const void *expected = row.heard == READER  ? static_cast<const void *>(&own)
                             : row.heard == GROUP ? static_cast<const void *>(&groupListener)
                                                  : static_cast<const void *>(&service);
      EXPECT_EQ(expected, calls_[0].listener);
      EXPECT_EQ(row.how, calls_[0].what);
      // A data-on-readers call names the group as its entity; the other two kinds of call name the
      // reader.
      const void *entity = calls_[0].what == "readers" ? static_cast<const void *>(group())
                                                       : static_cast<const void *>(ps());
      EXPECT_EQ(entity, calls_[0].entity);
    }
    // D is judged by its counters and the reader's condition, DA by the two pending flags and the
    // conditions of both reader and group.
    if (row.mask == D) {
      const bool taken = row.heard != NOBODY;
      if (taken) {
        EXPECT_EQ(2, calls_[0].change) << "delivered with the counts it had";
      }
      // Delivery counts as a read: the change drops from 2 to 0, while the total stays at 4 either
      // way. A status nobody took keeps its change for a later getter.
      EXPECT_EQ(taken ? 0 : 2, rw->statuses.requestedDeadlineMissed.totalCountChange);
      EXPECT_EQ(!taken, triggered(D)) << "only a status nobody took stays triggered";
      EXPECT_EQ(4, rw->statuses.requestedDeadlineMissed.totalCount);
    } else {
      EXPECT_EQ(row.dataAvailableAfter, ps()->_dataAvailablePending);
      EXPECT_EQ(row.dataOnReadersAfter, group()->_dataOnReadersPending);
      // One delivery settles both conditions. When a listener hears "readers", the reader's
      // data-available bit is left untriggered too, although its pending flag stays at 1.
      EXPECT_EQ(row.heard == NOBODY, triggered(DA));
      EXPECT_EQ(row.heard == NOBODY, (groupCondition()->triggeredStatuses & DOR) != 0);
    }
  }
}

TEST_F(ReaderStatusTest, CallListenerNeedsAnEnabledReaderOnlyForAMask) {
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  // With no bits there is nothing to deliver, so the state is not looked at. The single message
  // counted at the end shows that this call logged none.
  EXPECT_EQ(1, PRESPsReader_callListener(ps(), nullptr, 0, worker_)) << "an empty mask reaches no record";
  int failReason = 0;
  EXPECT_EQ(0, PRESPsReader_callListener(ps(), &failReason, 0x0020, worker_));
  EXPECT_EQ(0x020D1001, failReason);
  EXPECT_EQ(1, log_.count("already destroyed"));
}

// Topic queries whose stores are collators of two further readers, chained behind the reader.
TEST_F(ReaderStatusTest, CacheStatusSumsTheFirstThreeCountersOverTopicQueryStores) {
  // Treats the status as 11 adjacent 64-bit counters from sampleCount on, so filled(100) holds 100
  // to 110. A field added or moved in the struct would break both this loop and the checks below.
  auto filled = [](int64_t base) {
    PRESPsDataReaderCacheStatus s{};
    int64_t *v = &s.sampleCount;
    for (int i = 0; i < 11; ++i) v[i] = base + i;
    return s;
  };
  PRESLocalEndpoint *a = makeReader();
  PRESLocalEndpoint *b = makeReader();
  ASSERT_TRUE(a && b);
  const PRESPsDataReaderCacheStatus own = filled(100), first = filled(200), second = filled(300);
  // Every store gets its own hundred, so a sum shows which stores went into it.
  PRESCstReaderCollator_setStatistics(collator(), &own);
  PRESCstReaderCollator_setStatistics(recordOf(a)->_collator, &first);
  PRESCstReaderCollator_setStatistics(recordOf(b)->_collator, &second);
  PRESTopicQuery q1{}, q2{}, q3{};
  q1.collator = recordOf(a)->_collator;
  q2.collator = recordOf(b)->_collator;
  q3.collator = collator();  // behind a query without a store: never reached
  // Its collator is null, which ends the walk even though the list goes on. If q3 were reached,
  // the reader's own store would be added twice and the first counter would be 700 rather than
  // 600.
  PRESTopicQuery empty{};
  q1.node.next = &q2.node;
  q2.node.next = &empty.node;
  empty.node.next = &q3.node;
  reader()->_topicQueryList = &q1;
  PRESPsDataReaderCacheStatus s{};
  const int ok = PRESPsReader_getDataReaderCacheStatus(ps(), &s, 0, worker_);
  // The queries are locals of this test, so the list is unhooked before an assertion can return
  // and leave the reader pointing at them.
  reader()->_topicQueryList = nullptr;
  ASSERT_EQ(1, ok) << log_.text();
  const int64_t *v = &s.sampleCount;
  // 100 + 200 + 300. The next two are 101 + 201 + 301 = 603 and 102 + 202 + 302 = 606.
  EXPECT_EQ(600, v[0]);
  EXPECT_EQ(603, v[1]);
  EXPECT_EQ(606, v[2]);
  for (int i = 3; i < 11; ++i) EXPECT_EQ(100 + i, v[i]) << "counter " << i << " is the reader's own store's";

  // With the query list gone, a read returns exactly what was set: 1 in the first counter and 11
  // in the eleventh.
  PRESPsDataReaderCacheStatus set = filled(1);
  ASSERT_EQ(1, PRESPsReader_setDataReaderCacheStatus(ps(), &set, worker_));
  ASSERT_EQ(1, PRESPsReader_getDataReaderCacheStatus(ps(), &s, 0, worker_));
  EXPECT_EQ(1, s.sampleCount);
  EXPECT_EQ(11, s.timeFilteredSampleBytesChange);
}

// Reader protocol services that answer from the test: per reference, what each getter returns.
class ReaderProtocolStatusTest : public ReaderStatusTest {
 protected:
  void SetUp() override {
    ReaderStatusTest::SetUp();
    if (HasFatalFailure()) return;
    // The lambdas below have to convert to plain function pointers and so cannot capture; they
    // find the running test through this static pointer.
    current_ = this;
    knownWriter_ = guidOf(5, 0x102);
    // Both services get the same functions, which tell the reliable from the best-effort one by
    // comparing the address they are called on.
    for (FakeReaderService *f : {&srReader_, &beReader_}) {
      f->methods.getLocalReaderStatistics = [](COMMENDReaderService *me, COMMENDLocalReaderStatistics *s,
                                               const REDAWeakReference *, int clear, REDAWorker *) {
        ReaderProtocolStatusTest *t = current_;
        const bool be = me == &t->beReader_.methods;
        // Noted before the failure check, so clears_ holds one entry for every statistics request,
        // failed ones included, in the order they came.
        t->clears_.push_back(clear);
        if (be && t->failBestEffort_) return 0;
        // Copies 30 adjacent 64-bit values from received_sample_count on; the struct must keep at
        // least that many in a row.
        uint64_t *v = &s->received_sample_count;
        const COMMENDLocalReaderStatistics &stored = be ? t->beStored_ : t->srStored_;
        const uint64_t *from = &stored.received_sample_count;
        for (int i = 0; i < 30; ++i) v[i] = from[i];
        return 1;
      };
      f->methods.setLocalReaderStatistics = [](COMMENDReaderService *me, const COMMENDLocalReaderStatistics *s,
                                               const REDAWeakReference *, REDAWorker *) {
        ReaderProtocolStatusTest *t = current_;
        (me == &t->beReader_.methods ? t->beStored_ : t->srStored_) = *s;
        return 1;
      };
      f->methods.getMatchedPublicationStatistics = [](COMMENDReaderService *me,
                                                      COMMENDMatchedPublicationStatistics *s, const MIGRtpsGuid *guid,
                                                      const REDAWeakReference *, int, REDAWorker *) {
        ReaderProtocolStatusTest *t = current_;
        // Any GUID other than knownWriter_ makes the service answer failure, which is how the
        // tests get an unmatched writer.
        if (std::memcmp(guid, &t->knownWriter_, sizeof *guid) != 0) return 0;
        const bool be = me == &t->beReader_.methods;
        // Chosen so that a sum differs from either part: 5 + 2 and 4 + 3 both give 7. The sequence
        // numbers 9 and 70 cannot be mistaken for each other, so the test sees whose is reported.
        s->received_sample_count = be ? 2 : 5;
        s->rejected_sample_count_change = be ? 1 : 1;
        s->uncommitted_sample_count = be ? 3 : 4;
        s->last_committed_sample_sequence_number = {0, be ? 70u : 9u};
        return 1;
      };
    }
    // The manager addresses are invented and must not be dereferenced. They only make the
    // references differ from empty ones, which stand for a reader without a protocol reader; the
    // fakes ignore the reference they get.
    reader()->_srRtpsReaderWR = REDAWeakReference{reinterpret_cast<REDAWeakReferenceManager *>(0x1000), 1, 1};
    reader()->_beRtpsReaderWR = REDAWeakReference{reinterpret_cast<REDAWeakReferenceManager *>(0x2000), 2, 1};
    // The reliable reader reports 10 to 39 and the best-effort one 1000 throughout, so a summed
    // counter reads 1010 or more and an unsummed one below 40.
    for (int i = 0; i < 30; ++i) {
      (&srStored_.received_sample_count)[i] = 10 + i;
      (&beStored_.received_sample_count)[i] = 1000;
    }
  }
  void TearDown() override {
    current_ = nullptr;
    ReaderStatusTest::TearDown();
  }
  // Sets up a reader for which the reliable and the best-effort protocol readers are both asked.
  // Service kind 1 on its own is enough to turn this off again.
  void delegate() {
    reader()->_delegateReliability = 1;
    reader()->_serviceKind = 0;
    reader()->_durability.kind = 2;
  }
  MIGRtpsGuid knownWriter_{};
  COMMENDLocalReaderStatistics srStored_{}, beStored_{};
  bool failBestEffort_ = false;
  std::vector<int> clears_;
  static inline ReaderProtocolStatusTest *current_ = nullptr;
};

TEST_F(ReaderProtocolStatusTest, ReliableReaderWithoutItsProtocolReaderReportsOnlyItsStore) {
  reader()->_srRtpsReaderWR = REDAWeakReference{};
  PRESPsDataReaderCacheStatus cache{};
  cache.sampleCount = 6;
  PRESCstReaderCollator_setStatistics(collator(), &cache);
  PRESDataReaderProtocolStatus s{};
  // Planted so that the 0 expected below proves the output was overwritten and not just left
  // alone.
  s.statistics.received_sample_count = 99;
  ASSERT_EQ(1, PRESPsReader_getDataReaderProtocolStatus(ps(), &s, 0, worker_));
  EXPECT_EQ(0u, s.statistics.received_sample_count) << "zeros";
  EXPECT_EQ(6, s.cache.sampleCount);
  // No entry means that the protocol service was not even asked; an empty reference is answered
  // with zeros and the store's counters.
  EXPECT_TRUE(clears_.empty());
}

TEST_F(ReaderProtocolStatusTest, DelegatedReliabilityAddsTheBestEffortCountersButTheTwentyFourth) {
  delegate();
  PRESDataReaderProtocolStatus s{};
  ASSERT_EQ(1, PRESPsReader_getDataReaderProtocolStatus(ps(), &s, 1, worker_)) << log_.text();
  const uint64_t *v = &s.statistics.received_sample_count;
  // 10 + 1000 at the first index and 32 + 1000 at index 22. Index 23 keeps the reliable reader's
  // 33, and the sums resume at index 24 with 34 + 1000.
  EXPECT_EQ(1010u, v[0]);
  EXPECT_EQ(1032u, v[22]);
  EXPECT_EQ(33u, v[23]) << "the value after the 23 counters is the reliable reader's alone";
  EXPECT_EQ(1034u, v[24]);
  EXPECT_EQ(1039u, v[29]);
  // Both protocol readers get the caller's clear flag; otherwise one half of the sum would keep
  // its changes after a clearing read.
  EXPECT_EQ((std::vector<int>{1, 1}), clears_);

  reader()->_serviceKind = 1;
  clears_.clear();
  ASSERT_EQ(1, PRESPsReader_getDataReaderProtocolStatus(ps(), &s, 0, worker_));
  EXPECT_EQ(10u, s.statistics.received_sample_count) << "service kind 1 delegates nothing";
  EXPECT_EQ(1u, clears_.size());
}

// The set values go to the reliable reader and the best-effort one restarts from zero, so the sum
// reads back as 77 + 0. Left at its old 1000 it would give 1077, and given the same values it
// would give 154.
TEST_F(ReaderProtocolStatusTest, SettingUnderDelegationRestartsTheBestEffortReader) {
  delegate();
  PRESDataReaderProtocolStatus in{};
  in.statistics.received_sample_count = 77;
  in.cache.sampleCount = 5;
  ASSERT_EQ(1, PRESPsReader_setDataReaderProtocolStatus(ps(), &in, worker_)) << log_.text();
  PRESDataReaderProtocolStatus out{};
  ASSERT_EQ(1, PRESPsReader_getDataReaderProtocolStatus(ps(), &out, 0, worker_));
  EXPECT_EQ(77u, out.statistics.received_sample_count) << "the set counters read back";
  EXPECT_EQ(5, out.cache.sampleCount);
}

TEST_F(ReaderProtocolStatusTest, BestEffortReaderFailureStillAnswers) {
  // A best-effort reader has one protocol reader to ask. Its failure is logged, but the call still
  // returns 1, so the return value does not tell a caller that the statistics are missing.
  reader()->_isReliable = 0;
  failBestEffort_ = true;
  PRESDataReaderProtocolStatus s{};
  EXPECT_EQ(1, PRESPsReader_getDataReaderProtocolStatus(ps(), &s, 0, worker_));
  EXPECT_EQ(1, log_.count("!ber getLocalReaderStatistics"));
  failBestEffort_ = false;
  ASSERT_EQ(1, PRESPsReader_getDataReaderProtocolStatus(ps(), &s, 0, worker_));
  EXPECT_EQ(1000u, s.statistics.received_sample_count) << "whatever its best-effort reader reports";
}

TEST_F(ReaderProtocolStatusTest, MatchedPublicationOfAnUnknownWriterFailsCleanly) {
  delegate();
  PRESMatchedPublicationProtocolStatus s{};
  // The known writer comes first on purpose: it fills s, so the zero checked after the failing
  // call shows that old values are wiped.
  ASSERT_EQ(1, PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(ps(), &s, &knownWriter_, 0, worker_));
  EXPECT_EQ(7u, s.received_sample_count);
  EXPECT_EQ(2u, s.rejected_sample_count_change) << "the last of the 26 counters is summed";
  EXPECT_EQ(7, s.uncommitted_sample_count);
  EXPECT_EQ(9u, s.last_committed_sample_sequence_number.low) << "the reliable reader's";

  const MIGRtpsGuid unknown = guidOf(6, 0x102);
  EXPECT_EQ(0, PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(ps(), &s, &unknown, 0, worker_));
  EXPECT_EQ(1, log_.count("!srr getMatchedPublicationStatistics")) << log_.text();
  EXPECT_EQ(0u, s.received_sample_count) << "nothing of an earlier answer is left";
  PRESSampleLostStatus lost{};
  EXPECT_EQ(1, PRESPsReader_getSampleLostStatus(ps(), &lost, 0, worker_)) << "the record was closed";
  // The same unknown writer now goes to the best-effort service. Unlike the local statistics
  // above, this failure does reach the caller as 0.
  reader()->_isReliable = 0;
  EXPECT_EQ(0, PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(ps(), &s, &unknown, 0, worker_));
  EXPECT_EQ(1, log_.count("!ber getMatchedPublicationStatistics"));
}

TEST_F(ReaderProtocolStatusTest, WithoutTheProtocolServiceTheAnswerIsZeros) {
  struct Row {
    const char *what;
    bool reliable;
  };
  for (const Row row : {Row{"reliable, no reliable reader service", true}, Row{"best effort, no service", false}}) {
    SCOPED_TRACE(row.what);
    reader()->_isReliable = row.reliable ? 1 : 0;
    // Both pointers are saved and put back before the checks, so the teardown finds the services
    // where the fixture put them.
    COMMENDSrReaderService *sr = service_->_srReaderService;
    COMMENDBeReaderService *be = service_->_beReaderService;
    if (row.reliable) {
      service_->_srReaderService = nullptr;
    } else {
      service_->_beReaderService = nullptr;
    }
    PRESMatchedPublicationProtocolStatus m;
    // Fills the struct with a nonzero pattern, so each 0 checked below must have been written by
    // the call.
    std::memset(static_cast<void *>(&m), 0x5A, sizeof m);
    PRESDataReaderProtocolStatus p;
    std::memset(static_cast<void *>(&p), 0x5A, sizeof p);
    const int matchedOk =
        PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(ps(), &m, &knownWriter_, 0, worker_);
    const int localOk = PRESPsReader_getDataReaderProtocolStatus(ps(), &p, 0, worker_);
    service_->_srReaderService = sr;
    service_->_beReaderService = be;
    EXPECT_EQ(1, matchedOk);
    EXPECT_EQ(1, localOk);
    EXPECT_EQ(0u, m.received_sample_count);
    EXPECT_EQ(0, m.uncommitted_sample_count);
    EXPECT_EQ(0u, p.statistics.received_sample_count);
    EXPECT_EQ(0u, p.statistics.rejected_sample_count_change);
    // The service that is still present was not asked for local statistics in place of the absent
    // one.
    EXPECT_TRUE(clears_.empty());
  }
}

TEST_F(ReaderStatusTest, LockNestsAndADisabledReaderHasNoArea) {
  ASSERT_NE(nullptr, PRESPsReader_getEA(ps(), worker_));
  // The area nests for one worker: it is entered twice here, the getter works inside it, and two
  // unlocks leave it again.
  ASSERT_EQ(1, PRESPsReader_lock(ps(), worker_));
  ASSERT_EQ(1, PRESPsReader_lock(ps(), worker_));
  PRESSampleLostStatus lost{};
  EXPECT_EQ(1, PRESPsReader_getSampleLostStatus(ps(), &lost, 0, worker_));
  EXPECT_EQ(1, PRESPsReader_unlock(ps(), worker_));
  EXPECT_EQ(1, PRESPsReader_unlock(ps(), worker_));
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  // On a reader that is not enabled, unlock succeeds without doing anything while lock fails, so
  // only the lock adds to the message count.
  EXPECT_EQ(1, PRESPsReader_unlock(ps(), worker_)) << "nothing to leave";
  EXPECT_EQ(0, PRESPsReader_lock(ps(), worker_));
  EXPECT_EQ(1, log_.count("!take semaphore"));
}

class MatchingWriterWalkTest : public ReaderStatusTest {
 protected:
  // The handles the walk yields, begin to end.
  std::vector<MIGRtpsGuid> walk(int32_t *count = nullptr) {
    // Runs one whole walk in the order the functions need: begin, next until it returns 0, then
    // end. The GUIDs are rebuilt from the handles so tests can compare them field by field.
    std::vector<MIGRtpsGuid> out;
    REDACursor *it = nullptr;
    EXPECT_EQ(1, PRESPsReader_beginGetMatchingPsWriters(ps(), &it, count, worker_)) << log_.text();
    // A failed begin leaves no iterator, so there is nothing to step through or to end.
    if (it == nullptr) return out;
    PRESInstanceHandle h{};
    while (PRESPsReader_getNextMatchingPsWriter(ps(), nullptr, it, &h, worker_)) {
      EXPECT_EQ(16, h.length);
      EXPECT_EQ(1, h.isValid);
      MIGRtpsGuid g{};
      // Rebuilds the GUID as four 32-bit words, most significant octet first, so octets 0, 0, 1, 2
      // give 0x102. The first three words fill the prefix, written through a pointer to its first
      // field, and the fourth is the object id.
      uint32_t *w = &g.prefix.hostId;
      for (int i = 0; i < 4; ++i) {
        const uint32_t word = (uint32_t{h.keyHash[4 * i]} << 24) | (uint32_t{h.keyHash[4 * i + 1]} << 16) |
                              (uint32_t{h.keyHash[4 * i + 2]} << 8) | h.keyHash[4 * i + 3];
        if (i < 3) w[i] = word; else g.objectId = word;
      }
      out.push_back(g);
      // Stops a walk that never reports its end; no test here expects more than four writers.
      if (out.size() > 16) break;
    }
    // Has to follow every successful begin, even after an early break, because the walk keeps the
    // reader's area and a cursor until it is ended.
    EXPECT_EQ(1, PRESPsReader_endGetMatchingPsWriters(ps(), it, worker_));
    return out;
  }
};

TEST_F(MatchingWriterWalkTest, NoMatchEndsAtOnceAndCountsTheWholeTable) {
  PRESLocalEndpoint *other = makeReader();
  FixtureRemoteWriter &w = addRemoteWriter(1);
  addMatch(w, other, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE);
  // Starts at -1 so that a count that was never written would show. A caller can use the count to
  // size a buffer, but must expect fewer handles: here 1 against none.
  int32_t count = -1;
  EXPECT_TRUE(walk(&count).empty()) << "another reader's match is not this reader's";
  EXPECT_EQ(1, count) << "the count bounds the whole table";
  EXPECT_EQ(0, log_.count("!")) << log_.text();
}

TEST_F(MatchingWriterWalkTest, YieldsActiveCompatibleMatchesInTableOrder) {
  // Added as 3, 1, 2, so neither insertion order nor sorted order can be taken for the order of
  // the walk.
  FixtureRemoteWriter &w3 = addRemoteWriter(3);
  FixtureRemoteWriter &w1 = addRemoteWriter(1);
  FixtureRemoteWriter &w2 = addRemoteWriter(2);
  FixtureRemoteWriter &inactive = addRemoteWriter(4);
  FixtureRemoteWriter &incompatible = addRemoteWriter(5);
  FixtureRemoteWriter &topicQuery = addRemoteWriter(6);
  FixtureRemoteWriter &secured = addRemoteWriter(7);
  // All but one of the writers get an active match with the fixture's own reader. Two of these
  // matches are then spoiled below, each in one respect, so that a single condition decides about
  // each.
  for (FixtureRemoteWriter *w : {&w3, &w1, &w2, &incompatible, &topicQuery, &secured}) {
    addMatch(*w, nullptr, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE);
  }
  addMatch(inactive, nullptr, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE);
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], incompatible.matchWRs[0],
                                   [](PRESPsServiceRrwRW &m, const void *, const void *) { m._isMatched = 0; });
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], secured.matchWRs[0],
                                   [](PRESPsServiceRrwRW &m, const void *, const void *) {
                                     // Any non-null handle will do here. Together with the unset
                                     // tokens it marks the match as still waiting for its keys,
                                     // which keeps writer 7 out of the walk.
                                     m._interceptorHandleState.remoteEndpointHandle = &m;  // tokens not yet set
                                     m.remoteCryptoTokensSet = 0;
                                   });
  // A topic-query session's match: the mark lives in the read-only area, so the record is made so.
  {
    PRESPsServiceMatchingKey key{};
    key.remoteGuid = topicQuery.guid;
    // Adds 0x100 to the object id, so this key differs from the one of the writer's ordinary match
    // and both records fit in the table.
    key.remoteGuid.objectId += 1u << 8;
    key.localObjectId = readerObjectId();
    PRESPsServiceRrwRO ro{};
    ro.readerWR = ps()->selfReference;
    ro.remoteWriterWR = topicQuery.remoteWriterWR;
    ro.topicQuerySession = 1;
    PRESPsServiceRrwRW area{};
    // Active and matched like an ordinary record, so only the topicQuerySession mark can keep it
    // out. Its writer GUID is numbered 66, and that number would turn up in the result if the mark
    // were ignored.
    area._state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE;
    area._isMatched = 1;
    area._remoteWriterGuid = guidOf(66, 0x102);
    const REDAWeakReference wr = insertRecord(service_->tables.readerMatchCursor[0], &key, &ro, &area);
    // The queue list is initialized in the stored record, after the insertion, and not in the
    // local area that was handed over.
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], wr,
                                     [](PRESPsServiceRrwRW &m, const void *, const void *) {
                                       REDAInlineList_init(&m._remoteWriterQueueList);
                                     });
    topicQuery.matchWRs.push_back(wr);  // removed with the writer
  }
  const std::vector<MIGRtpsGuid> got = walk();
  // The match table's own order (hashed, not by GUID): compared as a set, and a second walk
  // yields the same order.
  std::vector<uint32_t> instances;
  for (const MIGRtpsGuid &g : got) {
    // The first 8 bytes, two of the three prefix words, are the same for all writers; the third
    // word, instanceId, tells them apart.
    EXPECT_EQ(0, std::memcmp(&g, &writers_[0].guid, 8));
    EXPECT_EQ(0x102u, g.objectId) << "session 0's GUID";
    instances.push_back(g.prefix.instanceId);
  }
  std::vector<uint32_t> sorted = instances;
  std::sort(sorted.begin(), sorted.end());
  // Writer 4 is missing as inactive, 5 as not matched and 7 for its tokens. Writer 6 appears once,
  // through its ordinary match.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 6}), sorted);
  EXPECT_EQ(0, log_.count("!")) << log_.text();
  // The walk gave the area and the cursor back, so it can run again.
  const std::vector<MIGRtpsGuid> again = walk();
  ASSERT_EQ(got.size(), again.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(instances[i], again[i].prefix.instanceId);
}

TEST_F(MatchingWriterWalkTest, HandleOctetsAreEachWordMostSignificantFirst) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  addMatch(w, nullptr, 0, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE);
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], w.matchWRs[0],
                                   [](PRESPsServiceRrwRW &m, const void *, const void *) {
                                     // Small values make the octet order visible: a word 1 copied
                                     // straight from memory on a little-endian machine would start
                                     // 1, 0, 0, 0 and not 0, 0, 0, 1.
                                     m._remoteWriterGuid = MIGRtpsGuid{{1, 2, 3}, 4};
                                   });
  REDACursor *it = nullptr;
  ASSERT_EQ(1, PRESPsReader_beginGetMatchingPsWriters(ps(), &it, nullptr, worker_));
  PRESInstanceHandle h{};
  ASSERT_EQ(1, PRESPsReader_getNextMatchingPsWriter(ps(), nullptr, it, &h, worker_));
  const unsigned char want[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
  EXPECT_EQ(0, std::memcmp(want, h.keyHash, 16));
  // The only match has been given out, so 0 here means the end of the walk. The end call is still
  // needed afterwards.
  EXPECT_EQ(0, PRESPsReader_getNextMatchingPsWriter(ps(), nullptr, it, &h, worker_));
  EXPECT_EQ(1, PRESPsReader_endGetMatchingPsWriters(ps(), it, worker_));
}

TEST_F(MatchingWriterWalkTest, BeginFailsCleanlyForADisabledReader) {
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  REDACursor *it = nullptr;
  EXPECT_EQ(0, PRESPsReader_beginGetMatchingPsWriters(ps(), &it, nullptr, worker_));
  // Begin failed at the lock, so the iterator stays null and no end call may follow.
  EXPECT_EQ(nullptr, it);
  EXPECT_EQ(1, log_.count("!get PRESPsReader_lock")) << log_.text();
  EXPECT_EQ(0, PRESPsReader_beginGetMatchingPsWriters(ps(), nullptr, nullptr, worker_)) << "no iterator to fill";
}

}  // namespace
}  // namespace korvane::test
