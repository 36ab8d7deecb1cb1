// A writer's statuses over the service's own writer record: reads that clear the change counts
// only when asked, the status-change mask before and after each read, the explicit listener call
// with its writer, group and service levels, the protocol statistics summed over the protocol
// writers, the cache status, the instance handle and the exclusive area.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "presentation/conditions/status_condition.h"
#include "presentation/service/core/service_core.h"
#include "presentation/tests/fixtures/status_getter_table.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_status.h"

namespace korvane::test {
namespace {

// The fixture writes straight into the service's writer record, rw_, and then checks the two
// places where a status shows. One is the mask of PRESPsWriter_getStatusChange, which follows the
// change counts in rw_->statuses; the other is the status condition, which holds its own triggered
// bits. A test that seeds a count has therefore not triggered the condition, and one that needs
// both must do both. Listener calls end up in calls_.
class WriterStatusTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone, so without this
    // check the lines below would use a record that was not set up.
    if (HasFatalFailure()) return;
    // The state is stored directly, without enableWriter(), so the writer counts as enabled but
    // has no history yet. The status-change mask and the listener call need this state.
    writer()->_parent.parent.state.store(PRES_ENTITY_STATE_ENABLED);
    // calls_ is static and would otherwise carry the calls of an earlier test into this one.
    calls_.clear();
  }
  void TearDown() override {
    // The service listener is a local object of the test that set it, and the service hands out an
    // address inside it, so it must be detached before the base teardown runs. service_ is null
    // when the setup did not get that far.
    if (service_ != nullptr) PRESPsService_setServiceListener(ops(), nullptr, 0);
    WriterFixture::TearDown();
  }
  PRESPsWriter *writer() { return &rw_->endpoint; }
  PRESStatusCondition *condition() { return &writer_->parent.statusCondition; }
  // Reads the condition's own bits, not the counts. After a setter has stored a change count of 4,
  // getStatusChange reports 0x0200 while this still answers false.
  bool triggered(PRESStatusKind bit) { return (condition()->triggeredStatuses & bit) != 0; }
  // A status raised as the service raises it: its counts changed and the condition triggered.
  void raised(PRESStatusKind bit) { PRESStatusCondition_trigger(condition(), bit, 0, worker_); }

  // The listener's address is kept because the writer, group and service listeners share the same
  // callbacks, and the address alone tells which level was called.
  struct Call {
    const void *listener;
    PRESStatusKind bit;
    int32_t change;  // the first change field of the copy handed over
  };
  // Static because the listener slots take plain function pointers, which cannot carry the fixture
  // along.
  static inline std::vector<Call> calls_;
  static void onDeadline(PRESPsWriterListener *l, PRESPsWriter *, const void *s, REDAWorker *) {
    calls_.push_back({l, 0x200, static_cast<const PRESOfferedDeadlineMissedStatus *>(s)->totalCountChange});
  }
  // Records the change of the second event. With the four events seeded 10, 11, 12 and 13, a
  // delivery would be recorded as 11.
  static void onQueue(PRESPsWriterListener *l, PRESPsWriter *, const void *s, REDAWorker *) {
    calls_.push_back(
        {l, 0x8000, static_cast<const PRESPublicationReliableQueueStatus *>(s)->events[1].totalCountChange});
  }
  static PRESPsWriterListener recordingListener() {
    // Value initialization leaves the slots that are not assigned below null.
    PRESPsWriterListener l{};
    l.onOfferedDeadlineMissed = &onDeadline;
    l.onPublicationReliableQueue = &onQueue;
    return l;
  }
};

typedef StatusGetterRow<PRESPsWriter, PRESPsWriterStatuses> StatusRow;

// Each row names a status and its mask bit, then gives a lambda that seeds the record, the getter
// to call and a lambda that lists the change fields left in the record. The getter and the last
// lambda share one extractor, so the list from the copy and the list from the record have the same
// fields in the same order.
std::vector<StatusRow> statusRows() {
  auto total = [](const auto &s) { return std::vector<int32_t>{s.totalCountChange}; };
  auto match = [](const auto &s) { return std::vector<int32_t>{s.totalCountChange, s.currentCountChange}; };
  auto liveliness = [](const PRESLivelinessChangedStatus &s) {
    return std::vector<int32_t>{s.aliveCountChange, s.notAliveCountChange, s.aliveTransitionsSinceLastRead,
                                s.notAliveTransitionsSinceLastRead};
  };
  auto queue = [](const PRESPublicationReliableQueueStatus &s) {
    std::vector<int32_t> out;
    for (const auto &e : s.events) out.push_back(e.totalCountChange);
    return out;
  };
  // The rows outlive this function, so their last lambdas capture the extractors by copy; a
  // capture by reference would point to locals that are gone.
  return {
      {"offered deadline missed", 0x0200,
       [](PRESPsWriterStatuses &s) { s.offeredDeadlineMissed.totalCount = 4, s.offeredDeadlineMissed.totalCountChange = 3; },
       statusGetter<PRESPsWriter, PRESOfferedDeadlineMissedStatus>(&PRESPsWriter_getOfferedDeadlineMissedStatus, total),
       [=](const PRESPsWriterStatuses &s) { return total(s.offeredDeadlineMissed); }},
      {"offered incompatible qos", 0x0400,
       [](PRESPsWriterStatuses &s) { s.offeredIncompatibleQos.totalCount = 2, s.offeredIncompatibleQos.totalCountChange = 2; },
       statusGetter<PRESPsWriter, PRESOfferedIncompatibleQosStatus>(&PRESPsWriter_getOfferedIncompatibleQosStatus, total),
       [=](const PRESPsWriterStatuses &s) { return total(s.offeredIncompatibleQos); }},
      {"liveliness lost", 0x0100,
       [](PRESPsWriterStatuses &s) { s.livelinessLost.totalCount = 1, s.livelinessLost.totalCountChange = 1; },
       statusGetter<PRESPsWriter, PRESLivelinessLostStatus>(&PRESPsWriter_getLivelinessLostStatus, total),
       [=](const PRESPsWriterStatuses &s) { return total(s.livelinessLost); }},
      {"reader activity: transitions alone count as a change", 0x0800,
       [](PRESPsWriterStatuses &s) {
         // aliveCount is a total and not in the extracted list, which reads {0, 0, 1, 1}. Both
         // plain change counts are zero, so the 0x0800 bit has to come from the transitions.
         s.livelinessChanged.aliveCount = 1;
         s.livelinessChanged.aliveTransitionsSinceLastRead = 1;
         s.livelinessChanged.notAliveTransitionsSinceLastRead = 1;
       },
       statusGetter<PRESPsWriter, PRESLivelinessChangedStatus>(&PRESPsWriter_getLivelinessChangedStatus, liveliness),
       [=](const PRESPsWriterStatuses &s) { return liveliness(s.livelinessChanged); }},
      {"reader activity: all four change fields", 0x0800,
       [](PRESPsWriterStatuses &s) {
         // The list reads {1, -1, 2, 1}. The two change counts cancel out if added, and a negative
         // change still counts as a change, so the fields have to be looked at one by one.
         s.livelinessChanged.aliveCountChange = 1;
         s.livelinessChanged.notAliveCountChange = -1;
         s.livelinessChanged.aliveTransitionsSinceLastRead = 2;
         s.livelinessChanged.notAliveTransitionsSinceLastRead = 1;
       },
       statusGetter<PRESPsWriter, PRESLivelinessChangedStatus>(&PRESPsWriter_getLivelinessChangedStatus, liveliness),
       [=](const PRESPsWriterStatuses &s) { return liveliness(s.livelinessChanged); }},
      {"publication matched", 0x2000,
       [](PRESPsWriterStatuses &s) {
         s.publicationMatch.totalCount = 2, s.publicationMatch.totalCountChange = 2;
         s.publicationMatch.currentCount = 1, s.publicationMatch.currentCountChange = 1;
       },
       statusGetter<PRESPsWriter, PRESPublicationMatchStatus>(&PRESPsWriter_getPublicationMatchStatus, match),
       [=](const PRESPsWriterStatuses &s) { return match(s.publicationMatch); }},
      {"reliable queue: one event count is enough", 0x8000,
       [](PRESPsWriterStatuses &s) { s.publicationReliableQueue.events[2].totalCountChange = 1; },
       statusGetter<PRESPsWriter, PRESPublicationReliableQueueStatus>(&PRESPsWriter_getPublicationReliableQueueStatus, queue),
       [=](const PRESPsWriterStatuses &s) { return queue(s.publicationReliableQueue); }},
      {"reliable queue: all four", 0x8000,
       [](PRESPsWriterStatuses &s) {
         // The values 1, 2, 3 and 4 differ so that a swapped or skipped event shows in the
         // comparison.
         for (int i = 0; i < 4; ++i) s.publicationReliableQueue.events[i].totalCountChange = i + 1;
       },
       statusGetter<PRESPsWriter, PRESPublicationReliableQueueStatus>(&PRESPsWriter_getPublicationReliableQueueStatus, queue),
       [=](const PRESPsWriterStatuses &s) { return queue(s.publicationReliableQueue); }},
      {"service request accepted", 0x100000,
       [](PRESPsWriterStatuses &s) {
         s.serviceRequestAccepted.totalCountChange = 3;
         s.serviceRequestAccepted.currentCountChange = 2;
       },
       statusGetter<PRESPsWriter, PRESServiceRequestAcceptedStatus>(&PRESPsWriter_getServiceRequestAcceptedStatus, match),
       [=](const PRESPsWriterStatuses &s) { return match(s.serviceRequestAccepted); }},
  };
}

TEST_F(WriterStatusTest, GettersClearChangeCountsOnlyWhenAskedAndTheMaskFollows) {
  for (const StatusRow &row : statusRows()) {
    // All rows share one writer record, and a clearing read keeps the totals, so the statuses are
    // initialized again to keep one row's seeds out of the next.
    PRESPsWriterStatuses_initialize(&rw_->statuses);
    checkStatusGetterRow(row, writer(), rw_->statuses, condition(), &PRESPsWriter_getStatusChange, worker_);
  }
  // Failure messages in the log start with an exclamation mark, as in "!take semaphore", so a
  // count of zero means that no getter reported a failure.
  EXPECT_EQ(0, log_.count("!")) << log_.text();
}

TEST_F(WriterStatusTest, ClearingReadKeepsTheTotalsAndOtherStatuses) {
  rw_->statuses.offeredDeadlineMissed.totalCount = 5;
  rw_->statuses.offeredDeadlineMissed.totalCountChange = 2;
  rw_->statuses.livelinessLost.totalCountChange = 1;
  // Triggers both bits by hand, since writing the counts above did not reach the condition.
  raised(0x0200 | 0x0100);
  PRESOfferedDeadlineMissedStatus s{};
  ASSERT_EQ(1, PRESPsWriter_getOfferedDeadlineMissedStatus(writer(), &s, 1, worker_));
  EXPECT_EQ(5, s.totalCount);
  EXPECT_EQ(5, rw_->statuses.offeredDeadlineMissed.totalCount);
  // Both counts were seeded, so the mask was 0x0300. The clearing read zeroed the deadline change,
  // which leaves 0x0100.
  EXPECT_EQ(0x0100u, PRESPsWriter_getStatusChange(writer(), worker_));
  EXPECT_TRUE(triggered(0x0100));
  EXPECT_TRUE(condition()->_base._triggerValue.load()) << "a bit is still triggered";
  PRESLivelinessLostStatus lost{};
  // The trigger value is one flag for the whole condition. It falls when this read takes away
  // 0x0100, the last bit; the earlier read left it set.
  ASSERT_EQ(1, PRESPsWriter_getLivelinessLostStatus(writer(), &lost, 1, worker_));
  EXPECT_FALSE(condition()->_base._triggerValue.load()) << "the last triggered bit went";
}

TEST_F(WriterStatusTest, SettersOverwriteWithoutTouchingTheCondition) {
  PRESOfferedDeadlineMissedStatus in{};
  in.totalCount = 9;
  in.totalCountChange = 4;
  int failReason = 0;
  ASSERT_EQ(1, PRESPsWriter_setOfferedDeadlineMissedStatus(writer(), &failReason, &in, worker_));
  EXPECT_EQ(0x020D1001, failReason) << "the code is set on entry and means something only on failure";
  EXPECT_EQ(9, rw_->statuses.offeredDeadlineMissed.totalCount);
  // The setter stored a change count of 4 but triggered nothing, so someone waiting on the
  // condition would not be woken by it.
  EXPECT_FALSE(triggered(0x0200));
  EXPECT_EQ(0x0200u, PRESPsWriter_getStatusChange(writer(), worker_)) << "the mask reads the record";
  PRESServiceRequestAcceptedStatus request{};
  request.serviceId = 7;
  ASSERT_EQ(1, PRESPsWriter_setServicerequestAcceptedStatus(writer(), &request, worker_));
  EXPECT_EQ(7, rw_->statuses.serviceRequestAccepted.serviceId);
}

// The log count is cumulative and serves as the trace of who complained. Before enable, the
// getters and the mask answer silently, so it stays 0; the listener call with a bit raises it to
// 1; after shutdown, the refused getter and the refused setter bring it to 3.
TEST_F(WriterStatusTest, StateDecidesWhoAnswers) {
  rw_->statuses.offeredDeadlineMissed.totalCountChange = 1;
  PRESOfferedDeadlineMissedStatus s{};
  writer()->_parent.parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(1, PRESPsWriter_getOfferedDeadlineMissedStatus(writer(), &s, 0, worker_)) << "getters work before enable";
  EXPECT_EQ(0u, PRESPsWriter_getStatusChange(writer(), worker_)) << "no mask before enable";
  EXPECT_EQ(nullptr, PRESPsWriter_getEndpointData(writer(), worker_));
  EXPECT_EQ(0, log_.count("already destroyed")) << "the silent answers log nothing";
  EXPECT_EQ(1, PRESPsWriter_callListener(writer(), nullptr, 0, worker_)) << "an empty mask reaches no record";
  EXPECT_EQ(0, PRESPsWriter_callListener(writer(), nullptr, 0x0200, worker_));
  EXPECT_EQ(1, log_.count("already destroyed"));
  writer()->_parent.parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN);
  EXPECT_EQ(0, PRESPsWriter_getOfferedDeadlineMissedStatus(writer(), &s, 0, worker_));
  EXPECT_EQ(0, PRESPsWriter_setOfferedDeadlineMissedStatus(writer(), nullptr, &s, worker_));
  EXPECT_EQ(3, log_.count("already destroyed"));
  int failReason = 0;
  // The writer was not taken through enableWriter(), so it has no history and the answer is null.
  // The state plays no part, which is why no further "already destroyed" is expected.
  EXPECT_EQ(nullptr, PRESPsWriter_getWriterHistory(writer(), &failReason, worker_));
  EXPECT_EQ(0x020D1000, failReason) << "the history is answered in any state";
  EXPECT_EQ(0, PRESPsWriter_getOfferedDeadlineMissedStatus(writer(), nullptr, 0, worker_));
}

// The search runs from writer to group to service and stops at the first mask that holds the bit,
// even if that level has no listener. With all three masks set and no writer listener, the group
// is not asked and the status stays with the condition.
TEST_F(WriterStatusTest, CallListenerTakesTheFirstLevelWhoseMaskHoldsTheBit) {
  enum Level { NOBODY, WRITER, GROUP, SERVICE };
  struct Row {
    const char *what;
    PRESStatusKind writerMask, groupMask, serviceMask;
    bool writerListener, groupListener, serviceListener;
    Level called;
  };
  const PRESStatusKind b = 0x0200;
  const Row rows[] = {
      {"writer", b, b, b, true, true, true, WRITER},
      {"writer mask without listener stops the search", b, b, b, false, true, true, NOBODY},
      {"group", 0, b, b, true, true, true, GROUP},
      {"group mask without listener", 0, b, b, true, false, true, NOBODY},
      {"service: its writer part", 0, 0, b, true, true, true, SERVICE},
      {"service mask without listener", 0, 0, b, true, true, false, NOBODY},
      {"no mask", 0, 0, 0, true, true, true, NOBODY},
  };
  PRESPsWriterListener own = recordingListener();
  PRESPsWriterListener group = recordingListener();
  PRESPsServiceListener service{};
  // The service listener embeds a writer part, and the callback receives the address of that part,
  // so &service.writer is the expected pointer at this level and not &service.
  service.writer = recordingListener();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    calls_.clear();
    rw_->listener = row.writerListener ? &own : nullptr;
    rw_->listenerMask = row.writerMask;
    rw_->groupListener = row.groupListener ? &group : nullptr;
    rw_->groupListenerMask = row.groupMask;
    ASSERT_EQ(1, PRESPsService_setServiceListener(ops(), row.serviceListener ? &service : nullptr, row.serviceMask));
    // A row that calls nobody leaves the bit triggered. Clearing it here makes sure that the
    // trigger checked below comes from this row's own call.
    PRESStatusCondition_reset_trigger(condition(), 0xFFFFFFFF, worker_);
    rw_->statuses.offeredDeadlineMissed.totalCount = 6;
    // Seeded again for each row, because a row that delivered has set the change count to zero.
    rw_->statuses.offeredDeadlineMissed.totalCountChange = 2;
    ASSERT_EQ(1, PRESPsWriter_callListener(writer(), nullptr, b, worker_)) << log_.text();
    // The last branch also covers NOBODY, where the pointer is not used.
    const void *expected = row.called == WRITER  ? static_cast<const void *>(&own)
                           : row.called == GROUP ? static_cast<const void *>(&group)
                                                 : static_cast<const void *>(&service.writer);
    if (row.called == NOBODY) {
      EXPECT_TRUE(calls_.empty());
      // The change count of 2 must still be there for a later getter, since no listener has seen
      // it.
      EXPECT_EQ(2, rw_->statuses.offeredDeadlineMissed.totalCountChange) << "counts restored";
      EXPECT_TRUE(triggered(b)) << "left for a wait set";
    } else {
      ASSERT_EQ(1u, calls_.size());
      EXPECT_EQ(expected, calls_[0].listener);
      EXPECT_EQ(2, calls_[0].change) << "delivered with the counts it had";
      // A delivery has the effect of a clearing read: the listener gets a change of 2, the record
      // goes to 0 and the total of 6 stays.
      EXPECT_EQ(0, rw_->statuses.offeredDeadlineMissed.totalCountChange);
      EXPECT_FALSE(triggered(b));
    }
    EXPECT_EQ(6, rw_->statuses.offeredDeadlineMissed.totalCount);
  }
}

TEST_F(WriterStatusTest, CallListenerDeliversUnchangedStatusesAndRestoresTheWholeQueueStatus) {
  PRESPsWriterListener own = recordingListener();
  rw_->listener = &own;
  // No change count is seeded for this first call, so the record's change is 0 and the listener is
  // still called. The check for changes is left to the caller, who picks the bits.
  rw_->listenerMask = 0x0200;
  ASSERT_EQ(1, PRESPsWriter_callListener(writer(), nullptr, 0x0200, worker_));
  ASSERT_EQ(1u, calls_.size()) << "the caller chooses: a status without changes is delivered too";
  EXPECT_EQ(0, calls_[0].change);

  calls_.clear();
  rw_->listenerMask = 0;
  // Four different values, so that a restore that put back one event, or mixed them up, would fail
  // the loop below.
  for (int i = 0; i < 4; ++i) rw_->statuses.publicationReliableQueue.events[i].totalCountChange = 10 + i;
  ASSERT_EQ(1, PRESPsWriter_callListener(writer(), nullptr, 0x8000, worker_));
  EXPECT_TRUE(calls_.empty());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(10 + i, rw_->statuses.publicationReliableQueue.events[i].totalCountChange);
  EXPECT_EQ(0x8000u, PRESPsWriter_getStatusChange(writer(), worker_));
}

// A listener may read the writer's statuses while the call holds the writer's area.
TEST_F(WriterStatusTest, ListenerCanReadStatusesDuringTheCall) {
  // The callback slot is a plain function pointer, so the lambda below may not capture anything.
  // Static locals can be reached from it without a capture.
  static PRESPsWriter *writer;
  static REDAWorker *worker;
  static int readOk;
  // The local variable hides the member function of the same name, hence the explicit this.
  writer = this->writer();
  worker = worker_;
  // The value -1 tells a listener that was not called from a getter that was called and answered
  // 0.
  readOk = -1;
  PRESPsWriterListener l{};
  l.onOfferedDeadlineMissed = [](PRESPsWriterListener *, PRESPsWriter *, const void *, REDAWorker *) {
    PRESLivelinessLostStatus lost{};
    // A clearing read, so the nested call also changes the record from inside the listener, under
    // the same worker that made the outer call.
    readOk = PRESPsWriter_getLivelinessLostStatus(writer, &lost, 1, worker);
  };
  rw_->listener = &l;
  rw_->listenerMask = 0x0200;
  ASSERT_EQ(1, PRESPsWriter_callListener(writer, nullptr, 0x0200, worker_));
  EXPECT_EQ(1, readOk) << log_.text();
}

// Protocol writer services that answer from tables: per writer record, the counters each getter
// returns, and what the setters were handed.
class WriterProtocolStatusTest : public WriterStatusTest {
 protected:
  // Both protocol writers get the same lambdas, which know which one they stand for by comparing
  // the address in me. The lambdas reach the test's tables through current_, since they cannot
  // capture, so current_ has to be set before a protocol method can run.
  void SetUp() override {
    WriterStatusTest::SetUp();
    if (HasFatalFailure()) return;
    current_ = this;
    knownReader_ = MIGRtpsGuid{{7, 8, 9}, 0x107};
    // The test sets up a single session whose channel refers to both protocol writers. The lambdas
    // check these references, so a call that mixes up the two writers is refused.
    PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw_, 0);
    channel.bestEffortWriterWR = beWR_;
    channel.reliableWriterWR = srWR_;
    rw_->_sessionCount = 1;
    for (FakeWriterService *f : {&beWriter_, &srWriter_}) {
      f->methods.getLocalWriterStatistics = [](COMMENDWriterService *me, COMMENDLocalWriterStatistics *s,
                                               const REDAWeakReference *wr, int32_t clear, REDAWorker *) {
        WriterProtocolStatusTest *t = current_;
        const bool be = me == &t->beWriter_.methods;
        if (!t->sameWriter(*wr, be)) return 0;
        t->clears_.push_back(clear);
        // The two writers give different numbers, so each sum is unlike either part: 3 and 5 give
        // 8, 1 and 2 give 3, 10 and 20 give 30. A writer left out or counted twice shows at once.
        s->pushed_sample_count = be ? 3 : 5;
        s->pushed_sample_count_change = be ? 1 : 2;
        s->rejected_sample_count_change = be ? 10 : 20;
        // This word and the sequence number below are not added up. The values 11 and 22 differ so
        // that a test can tell whose word was taken, and a wrong sum would read 33.
        s->send_window_size = be ? 11 : 22;
        s->first_available_sample_sequence_number = {0, be ? 3u : 4u};
        return 1;
      };
      f->methods.getMatchedSubscriptionStatistics = [](COMMENDWriterService *me, COMMENDMatchedSubscriptionStats *s,
                                                       const MIGRtpsGuid *guid, const REDAWeakReference *wr,
                                                       int32_t, REDAWorker *) {
        WriterProtocolStatusTest *t = current_;
        const bool be = me == &t->beWriter_.methods;
        // A reader that is not matched with this protocol writer gets a refusal, so the caller has
        // to cope with one of its two writers answering 0.
        if (!t->sameWriter(*wr, be) || !t->knows(be, *guid)) return 0;
        s->pushed_sample_count = be ? 3 : 5;
        s->first_unacknowledged_sample_sequence_number = {0, be ? 7u : 9u};
        return 1;
      };
      f->methods.setMatchedSubscriptionStatistics = [](COMMENDWriterService *me, const COMMENDMatchedSubscriptionStats *,
                                                       const MIGRtpsGuid *guid, const REDAWeakReference *wr,
                                                       REDAWorker *) {
        WriterProtocolStatusTest *t = current_;
        const bool be = me == &t->beWriter_.methods;
        if (!t->sameWriter(*wr, be) || !t->knows(be, *guid)) return 0;
        t->matchedSetOn_.push_back(be ? "bew" : "srw");
        return 1;
      };
      f->methods.getMatchedSubscriptionStatisticsByLocator = [](COMMENDWriterService *me, COMMENDMatchedLocatorStats *s,
                                                                const QEXNetioLocator *, const REDAWeakReference *,
                                                                int32_t, REDAWorker *) {
        // The values 1 and 100 make a sum of 101 in which both contributions can be read off.
        s->sent_gap_bytes_change = me == &current_->beWriter_.methods ? 1 : 100;
        return 1;
      };
      f->methods.setLocalWriterStatistics = [](COMMENDWriterService *me, const COMMENDLocalWriterStatistics *s,
                                               const REDAWeakReference *, REDAWorker *) {
        current_->set_[me == &current_->beWriter_.methods ? "bew" : "srw"] = *s;
        return 1;
      };
    }
  }
  void TearDown() override {
    // The protocol methods read current_, so they may not be called from here on.
    current_ = nullptr;
    WriterStatusTest::TearDown();
  }
  // Which protocol writer is matched with a reader: knownReader_ with both (as the counters of a
  // test want), reliableReader_ with the reliable writer only, bestEffortReader_ with the other.
  bool knows(bool be, const MIGRtpsGuid &guid) const {
    const auto is = [&guid](const MIGRtpsGuid &g) { return std::memcmp(&guid, &g, sizeof guid) == 0; };
    return is(knownReader_) || (be ? is(bestEffortReader_) : is(reliableReader_));
  }
  // Compares the whole reference byte by byte, so an empty one or the other writer's does not
  // match.
  bool sameWriter(const REDAWeakReference &wr, bool be) const {
    const REDAWeakReference &want = be ? beWR_ : srWR_;
    return std::memcmp(&wr, &want, sizeof wr) == 0;
  }

  // The manager addresses are mere markers; the lambdas compare them and do not follow them.
  REDAWeakReference beWR_{reinterpret_cast<REDAWeakReferenceManager *>(0x1000), 1, 0};
  REDAWeakReference srWR_{reinterpret_cast<REDAWeakReferenceManager *>(0x2000), 2, 0};
  MIGRtpsGuid knownReader_{};
  // The two readers share their prefix and differ in the object id alone, so a comparison that
  // stopped at the prefix would confuse them.
  MIGRtpsGuid reliableReader_{{1, 2, 3}, 0x107};
  MIGRtpsGuid bestEffortReader_{{1, 2, 3}, 0x207};
  std::vector<std::string> matchedSetOn_;
  std::vector<int32_t> clears_;
  // Keyed by protocol writer, "bew" or "srw". An absent key means that the setter of that writer
  // was not called.
  std::map<std::string, COMMENDLocalWriterStatistics> set_;
  static inline WriterProtocolStatusTest *current_ = nullptr;
};

TEST_F(WriterProtocolStatusTest, ReliableWriterSumsBothProtocolWritersAndTakesTheReliableTail) {
  rw_->_isReliable = 1;
  PRESDataWriterProtocolStatus s{};
  ASSERT_EQ(1, PRESPsWriter_getDataWriterProtocolStatus(writer(), &s, 1, worker_)) << log_.text();
  EXPECT_EQ(8u, s.statistics.pushed_sample_count);
  EXPECT_EQ(3u, s.statistics.pushed_sample_count_change);
  EXPECT_EQ(30u, s.statistics.rejected_sample_count_change) << "the last counter is summed too";
  EXPECT_EQ(22, s.statistics.send_window_size) << "the words after the counters are the reliable writer's";
  EXPECT_EQ(4u, s.statistics.first_available_sample_sequence_number.low);
  EXPECT_EQ((std::vector<int32_t>{1, 1}), clears_) << "the clear flag goes to both";
}

TEST_F(WriterProtocolStatusTest, EverySessionIsSummedAndTheFirstGivesTheTail) {
  rw_->_isReliable = 1;
  // Two sessions on the same protocol writers: their counters twice, the tail once.
  PRESPsServiceWriterInfo channels[2] = {{beWR_, srWR_}, {beWR_, srWR_}};
  // Points the record at a local array for the length of one call.
  rw_->_rtpsWriters.writerInfo = channels;
  rw_->_sessionCount = 2;
  PRESDataWriterProtocolStatus s{};
  const int ok = PRESPsWriter_getDataWriterProtocolStatus(writer(), &s, 0, worker_);
  // Put back before the ASSERT, which would return on failure and leave the record pointing at an
  // array that is gone by the time of TearDown.
  rw_->_rtpsWriters.writerInfo = nullptr;
  rw_->_sessionCount = 1;
  ASSERT_EQ(1, ok) << log_.text();
  // Each session adds 3 + 5 = 8, so two sessions give 16. The last counter gives 2 × 30 = 60 in
  // the same way, and the four clear flags are two sessions times two writers.
  EXPECT_EQ(16u, s.statistics.pushed_sample_count);
  EXPECT_EQ(60u, s.statistics.rejected_sample_count_change);
  EXPECT_EQ(22, s.statistics.send_window_size);
  EXPECT_EQ(4u, clears_.size());
}

TEST_F(WriterProtocolStatusTest, AProtocolRefusalFailsWithItsMessage) {
  rw_->_isReliable = 1;
  // An empty reference fails the comparison in the reliable writer's getter, which then answers 0.
  // The best-effort writer was asked before it, which is why its 3 is already in the sum.
  PRESPsServiceWriterRW_getChannel(rw_, 0).reliableWriterWR = REDAWeakReference{};
  PRESDataWriterProtocolStatus s{};
  EXPECT_EQ(0, PRESPsWriter_getDataWriterProtocolStatus(writer(), &s, 0, worker_));
  EXPECT_EQ(1, log_.count("!srw getLocalWriterStatistics")) << log_.text();
  EXPECT_EQ(3u, s.statistics.pushed_sample_count) << "the sessions summed before the refusal stay";
}

TEST_F(WriterProtocolStatusTest, BestEffortWriterKeepsTheInitialWordsAfterTheCounters) {
  rw_->_isReliable = 0;
  PRESDataWriterProtocolStatus s{};
  ASSERT_EQ(1, PRESPsWriter_getDataWriterProtocolStatus(writer(), &s, 0, worker_)) << log_.text();
  EXPECT_EQ(3u, s.statistics.pushed_sample_count);
  // The best-effort writer did offer 11 and a sequence number of {0, 3}, but neither is copied.
  // The status started as zeros, so the -1 below shows that the getter wrote the initial form
  // itself.
  EXPECT_EQ(0, s.statistics.send_window_size);
  EXPECT_EQ(-1, s.statistics.first_available_sample_sequence_number.high);
  EXPECT_EQ(0xFFFFFFFFu, s.statistics.first_unelapsed_keep_duration_sample_sequence_number.low);
  EXPECT_EQ(0, s.lastWord);
  EXPECT_EQ(0, srWriter_.log->count("srw", "getLocalWriterStatistics"));
}

TEST_F(WriterProtocolStatusTest, MatchedSubscriptionOfAnUnknownReaderFailsCleanly) {
  rw_->_isReliable = 1;
  PRESMatchedSubscriptionProtocolStatus s{};
  ASSERT_EQ(1, PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &knownReader_, 0, worker_));
  EXPECT_EQ(8u, s.pushed_sample_count);
  EXPECT_EQ(9u, s.first_unacknowledged_sample_sequence_number.low);

  // Differs from knownReader_ in the last prefix word alone. Both protocol writers refuse it, and
  // the failure is reported once for the best-effort one.
  const MIGRtpsGuid unknown{{7, 8, 10}, 0x107};
  EXPECT_EQ(0, PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &unknown, 0, worker_));
  EXPECT_EQ(1, log_.count("!bew getMatchedSubscriptionStatistics")) << log_.text();
  EXPECT_EQ(0, PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, nullptr, 0, worker_))
      << "a missing GUID is refused";
  // The record is still reachable: nothing was left open.
  PRESLivelinessLostStatus lost{};
  EXPECT_EQ(1, PRESPsWriter_getLivelinessLostStatus(writer(), &lost, 0, worker_));
}

TEST_F(WriterProtocolStatusTest, AReaderMatchedWithOneProtocolWriterIsReadFromThatOne) {
  // A reliable reader of a reliable writer is matched with its reliable protocol writer only, a
  // best-effort reader with the best-effort one: each is read (and set) where it is known.
  rw_->_isReliable = 1;
  PRESMatchedSubscriptionProtocolStatus s{};
  ASSERT_EQ(1, PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &reliableReader_, 0, worker_))
      << log_.text();
  EXPECT_EQ(5u, s.pushed_sample_count);
  EXPECT_EQ(9u, s.first_unacknowledged_sample_sequence_number.low) << "the tail of the writer that knows the reader";
  // Emptied so that the 5 and 9 of the first read cannot pass for results of the second.
  s = PRESMatchedSubscriptionProtocolStatus{};
  ASSERT_EQ(1,
            PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &bestEffortReader_, 0, worker_))
      << log_.text();
  EXPECT_EQ(3u, s.pushed_sample_count);
  EXPECT_EQ(7u, s.first_unacknowledged_sample_sequence_number.low);
  // One of the two protocol writers refused in each read above. That is no failure as long as the
  // other knows the reader, so nothing is logged.
  EXPECT_EQ(0, log_.count("getMatchedSubscriptionStatistics")) << log_.text();

  ASSERT_EQ(1, PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &reliableReader_, worker_));
  ASSERT_EQ(1, PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &bestEffortReader_, worker_));
  // One entry for each call, in call order: the writer that does not know the reader refuses and
  // records nothing.
  EXPECT_EQ((std::vector<std::string>{"srw", "bew"}), matchedSetOn_);
  const MIGRtpsGuid unknown{{7, 8, 10}, 0x107};
  EXPECT_EQ(0, PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus(writer(), &s, &unknown, worker_));
  EXPECT_EQ(1, log_.count("!bew setMatchedSubscriptionStatistics")) << log_.text();
}

TEST_F(WriterProtocolStatusTest, ByLocatorSumsAllTwentyCountersAndCopiesNothingElse) {
  rw_->_isReliable = 1;
  PRESMatchedSubscriptionLocatorProtocolStatus s{};
  const QEXNetioLocator locator{};
  ASSERT_EQ(1, PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator(writer(), &s, &locator, 0, worker_));
  EXPECT_EQ(101u, s.sent_gap_bytes_change);
}

TEST_F(WriterProtocolStatusTest, SettingHandsTheRecordToBestEffortAndRestartsTheReliableWriter) {
  rw_->_isReliable = 1;
  PRESDataWriterProtocolStatus in;
  PRESDataWriterProtocolStatus_initialize(&in);
  in.statistics.pushed_sample_count = 42;
  ASSERT_EQ(1, PRESPsWriter_setDataWriterProtocolStatus(writer(), &in, worker_)) << log_.text();
  EXPECT_EQ(42u, set_["bew"].pushed_sample_count);
  // Checked before the lookups below, because the map's index operator would create a zeroed entry
  // and hide a setter that was not called.
  ASSERT_EQ(1u, set_.count("srw"));
  EXPECT_EQ(0u, set_["srw"].pushed_sample_count);
  EXPECT_EQ(-1, set_["srw"].first_available_sample_sequence_number.high) << "the initial form";
}

TEST_F(WriterStatusTest, CacheStatusComesFromTheHistory) {
  // Starts from sevens so that the zeros expected below must have been written by the getter.
  PRESPsDataWriterCacheStatus s{7, 7};
  ASSERT_EQ(1, PRESPsWriter_getDataWriterCacheStatus(writer(), &s, 0, worker_));
  EXPECT_EQ(0, s.sampleCount) << "no history: zeros";
  EXPECT_EQ(0, s.sampleCountPeak);
  EXPECT_EQ(0, PRESPsWriter_setDataWriterCacheStatus(writer(), &s, worker_)) << "no history to set";

  // Enabling gives the writer its history, which is the driver that getWriterHistory returns at
  // the end. From here the counts follow the two samples written.
  enableWriter();
  ASSERT_EQ(1, write(1));
  ASSERT_EQ(1, write(2));
  ASSERT_EQ(1, PRESPsWriter_getDataWriterCacheStatus(writer(), &s, 0, worker_)) << log_.text();
  EXPECT_EQ(2, s.sampleCount);
  EXPECT_EQ(2, s.sampleCountPeak);
  int failReason = 0;
  EXPECT_EQ(rw_->_whDriver, PRESPsWriter_getWriterHistory(writer(), &failReason, worker_));
  EXPECT_EQ(0x020D1000, failReason);
}

TEST_F(WriterStatusTest, InstanceHandleIsTheGuidMostSignificantOctetFirst) {
  // The handle is built from a GUID with easily recognized words; the real one is put back right
  // after the call so that the teardown finds the record as it was.
  const MIGRtpsGuid saved = writer_->parent.guid;
  writer_->parent.guid = MIGRtpsGuid{{1, 2, 3}, 4};
  PRESInstanceHandle h{};
  PRESPsWriter_getInstanceHandle(writer(), &h);
  writer_->parent.guid = saved;
  // Each of the four 32-bit words takes four octets with the most significant first, so the prefix
  // word 1 becomes 0, 0, 0, 1, whatever the byte order of the host.
  const unsigned char want[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
  EXPECT_EQ(0, std::memcmp(want, h.keyHash, 16));
  EXPECT_EQ(16, h.length);
  EXPECT_EQ(1, h.isValid);
}

TEST_F(WriterStatusTest, LockNestsAndUnlockOfADisabledWriterLeavesNothing) {
  REDAExclusiveArea *ea = PRESPsWriter_getEA(writer(), worker_);
  ASSERT_NE(nullptr, ea);
  ASSERT_EQ(1, PRESPsWriter_lock(writer(), worker_));
  ASSERT_EQ(1, PRESPsWriter_lock(writer(), worker_)) << "a holder may enter again";
  PRESLivelinessLostStatus lost{};
  EXPECT_EQ(1, PRESPsWriter_getLivelinessLostStatus(writer(), &lost, 0, worker_)) << "the holder reads on";
  // Entries are counted, so two locks need two unlocks.
  EXPECT_EQ(1, PRESPsWriter_unlock(writer(), worker_));
  EXPECT_EQ(1, PRESPsWriter_unlock(writer(), worker_));
  EXPECT_EQ(0, log_.count("semaphore")) << log_.text();

  // A writer that is not enabled has no area to offer. Unlock then succeeds with nothing to do,
  // while lock fails with a message, since its caller would otherwise believe that it holds the
  // area.
  writer()->_parent.parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(nullptr, PRESPsWriter_getEA(writer(), worker_));
  EXPECT_EQ(1, PRESPsWriter_unlock(writer(), worker_));
  EXPECT_EQ(0, PRESPsWriter_lock(writer(), worker_));
  EXPECT_EQ(1, log_.count("!take semaphore"));
}

}  // namespace
}  // namespace korvane::test
