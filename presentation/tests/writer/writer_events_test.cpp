// The reliable-queue status event: the switch into and out of the fast heartbeats at the
// recording reliable writer service, and the report of the queue's status to the writer's
// listener; from a watermark crossing of the real driver's counts to the switch.
#include "presentation/writer/writer_events.h"

#include <gtest/gtest.h>

#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_queue_status.h"

namespace korvane::test {
namespace {

// Fires the service's event listeners by hand and checks the outcome in three places: the
// properties recorded for the reliable writer service, the writer's own fields, and plain
// callbacks installed on the writer. The callbacks leave what they saw in file-level counters,
// which outlive a single test and so need resetting before use. An event reaches a listener as a
// storage block, either built here from the writer's reference and an argument, or taken from a
// post that the status check made.
int g_queueReports = 0;
int32_t g_reportedHighChange = -1;
void onReliableQueue(PRESPsWriterListener *, PRESPsWriter *, const void *status, REDAWorker *) {
  ++g_queueReports;
  g_reportedHighChange = static_cast<const PRESPublicationReliableQueueStatus *>(status)
                             ->events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK]
                             .totalCountChange;
}

// Gives the periods and the retry count different values (3, 1 and 7), so that a property filled
// from the wrong field shows up in the comparisons.
class WriterEventsTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below could use a writer that was never created.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    rw_->_reliableWriter.heartbeatPeriod = {3, 0};
    rw_->_reliableWriter.fastHeartbeatPeriod = {-1, 0};  // not set
    rw_->_reliableWriter.lateJoinerHeartbeatPeriod = {1, 0};
    rw_->_reliableWriter.maxHeartbeatRetries = 7;
    rw_->_reliableWriter.highWatermark = 3;
    rw_->_reliableWriter.lowWatermark = 1;
    rw_->_resourceLimits.maxSamples = -1;
    rw_->_reliableWriter.maxSendWindowSize = -1;
    rw_->_currentSendWindowSize = -1;
    listener_.onPublicationReliableQueue = &onReliableQueue;
    rw_->listener = &listener_;
    // The callback and the mask work together: with a mask of 0 an installed callback is not
    // called, as the accepted-request test shows.
    rw_->listenerMask = 0x8000;
    g_queueReports = 0;
    // Minus one tells "never reported" apart from a reported change of 0.
    g_reportedHighChange = -1;
  }
  // The storage lives on this stack frame, which is enough because the listener runs to its end
  // inside the call.
  int32_t fire(int32_t argument) {
    QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(
        PRESPsServiceReliableQueueEventStorage{rw_->endpoint.selfReference, argument});
    return fire(&storage);
  }
  // Takes ready storage, so a test can also fire exactly what the service posted.
  int32_t fire(QEXEventGeneratorListenerStorage *storage) {
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime zero{0, 0};
    QEXEventGeneratorListener *l = &service_->eventListeners.writerCallReliableQueueStatus.base;
    return l->onEvent(l, &newTime, &newSnooze, &manual_.now, &zero, &zero, storage, worker_);
  }
  PRESPsWriterListener listener_{};
};

// The steps share one writer and depend on their order: each starts from the mode the previous one
// left. Argument 2 switches on and is remembered as the last switch, so a second 2 sends nothing;
// argument 1 then switches back.
TEST_F(WriterEventsTest, TheWatermarksSwitchTheFastHeartbeatsOnceEachWay) {
  struct Step {
    const char *what;
    int32_t argument;
    bool call;       // the reliable writer service is told
    int32_t mode;    // the writer's fast-heartbeat mode afterwards
    int32_t switched;  // its last watermark switch
  };
  const Step steps[] = {
      {"high watermark: on", 2, true, 1, 2},
      {"high again while on: nothing", 2, false, 1, 2},
      {"low watermark: off", 1, true, 0, 1},
      {"low again while off: nothing", 1, false, 0, 1},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // Cleared so that the size checked below counts this step alone.
    setProperties_.clear();
    EXPECT_EQ(0, fire(step.argument));
    // Fatal on a mismatch, because element 0 is read below.
    ASSERT_EQ(step.call ? 1u : 0u, setProperties_.size()) << log_.text();
    EXPECT_EQ(step.mode, rw_->_fastHeartbeatMode);
    EXPECT_EQ(step.switched, rw_->_lastWatermarkSwitch);
    if (step.call) {
      EXPECT_EQ("srw", setProperties_[0].service);
      const COMMENDSrWriterServiceWriterProperty &p = setProperties_[0].property;
      EXPECT_EQ(step.mode, p.useFastHeartbeat);
      EXPECT_EQ(-1, p.unicastLocatorCount);
      EXPECT_EQ(3, p.heartbeatRate.sec);
      EXPECT_EQ(3, p.fastHeartbeatRate.sec) << "an unset fast period is the normal one";
      EXPECT_EQ(1, p.lateJoinerHeartbeatRate.sec);
      EXPECT_EQ(7, p.maxHeartbeatRetries);
      EXPECT_EQ(2, p.suppressAppAck) << "left as it is";
      EXPECT_EQ(0, std::memcmp(&setProperties_[0].writer, &rw_->_rtpsWriters.inlineWriterInfo.reliableWriterWR,
                               sizeof(REDAWeakReference)));
    }
  }
  // Counted over all four steps: the best-effort writer service is never told.
  EXPECT_EQ(0, protocolCalls_.count("bew", "setWriterProperty"));
}

TEST_F(WriterEventsTest, AHighWatermarkCrossingPostsOneEventThatSwitchesToFastHeartbeats) {
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  // The counts of the real history crossed the high watermark of 3 from 2.
  const auto now = counts();
  ASSERT_EQ(3, now.second);
  PRESPsService_checkReliableQueueStatus(service_, rw_, 2, now.first, 2, now.second, worker_);
  // The old and new counts are equal here, 3 to 3, so nothing is crossed; only the call before it,
  // from 2 to 3, may post.
  PRESPsService_checkReliableQueueStatus(service_, rw_, now.first, now.first, now.second, now.second, worker_);
  auto posts = queueStatusPosts();
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ(0, fire(&posts[0].storage));
  ASSERT_EQ(1u, setProperties_.size());
  EXPECT_EQ(1, setProperties_[0].property.useFastHeartbeat);
  EXPECT_EQ(1, rw_->_fastHeartbeatMode);
  // The status went to the writer's listener with its change, which the record then no longer
  // holds.
  EXPECT_EQ(1, g_queueReports);
  EXPECT_EQ(1, g_reportedHighChange);
  EXPECT_EQ(0, rw_->statuses.publicationReliableQueue.events[PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK].totalCountChange);
  // A firing with no change pending tells nobody.
  EXPECT_EQ(0, fire(&posts[0].storage));
  EXPECT_EQ(1, g_queueReports);
}

TEST_F(WriterEventsTest, ARefusedPropertyStillSwitchesAndReports) {
  // Makes the reliable writer service refuse the property.
  srWriter_.answer = 0;
  // Leaves a pending change in the record without writing samples; without one, the firing would
  // not reach the listener.
  PRESPsService_checkReliableQueueStatus(service_, rw_, 2, 3, 2, 3, worker_);
  EXPECT_EQ(0, fire(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK));
  EXPECT_EQ(1, rw_->_fastHeartbeatMode);
  EXPECT_EQ(1, g_queueReports);
  EXPECT_NE(std::string::npos, log_.text().find("!srw->setWriterProperty"));
}

TEST_F(WriterEventsTest, NothingHappensForADisabledServiceOrWriter) {
  service_->_enabled.store(0);
  EXPECT_EQ(0, fire(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK));
  // Enabled again, so that only the writer's state can stop the second firing.
  service_->_enabled.store(1);
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, fire(PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK));
  EXPECT_TRUE(setProperties_.empty());
  EXPECT_EQ(0, rw_->_fastHeartbeatMode);
}

int g_accepted = 0;
int32_t g_acceptedTotal = -1;
void onAccepted(PRESPsWriterListener *, PRESPsWriter *, const void *status, REDAWorker *) {
  ++g_accepted;
  g_acceptedTotal = static_cast<const PRESServiceRequestAcceptedStatus *>(status)->totalCount;
}

TEST_F(WriterEventsTest, AnAcceptedServiceRequestIsReportedFromItsSnapshot) {
  QEXEventGeneratorListener *l = &service_->eventListeners.writerServiceRequestAccepted.base;
  PRESServiceRequestAcceptedStatus snapshot{};
  snapshot.totalCount = 4;
  snapshot.totalCountChange = 1;
  snapshot.currentCount = 2;
  snapshot.currentCountChange = 1;
  // The storage carries a pointer to the snapshot, not its values, so the snapshot has to stay
  // alive during the call.
  auto fireAccepted = [&](PRESServiceRequestAcceptedStatus *status) {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceRequestAcceptedEventStorage{rw_->endpoint.selfReference, status});
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime zero{0, 0};
    return l->onEvent(l, &newTime, &newSnooze, &manual_.now, &zero, &zero, &storage, worker_);
  };
  // SetUp resets only the queue counters.
  g_accepted = 0;
  listener_.onServiceRequestAccepted = &onAccepted;
  rw_->listenerMask = 0x100000;
  // The record starts with changes of 1, so the zeros expected after the report show that they
  // were cleared.
  rw_->statuses.serviceRequestAccepted = snapshot;
  EXPECT_EQ(0, fireAccepted(&snapshot));
  EXPECT_EQ(1, g_accepted);
  EXPECT_EQ(4, g_acceptedTotal);
  EXPECT_EQ(0, rw_->statuses.serviceRequestAccepted.totalCountChange);
  EXPECT_EQ(0, rw_->statuses.serviceRequestAccepted.currentCountChange);
  // Nobody takes it: the snapshot's changes go back into the record.
  rw_->listenerMask = 0;
  // The record's changes are 0 by now, so the 1 expected in each can only come from the snapshot.
  EXPECT_EQ(0, fireAccepted(&snapshot));
  EXPECT_EQ(1, g_accepted);
  EXPECT_EQ(1, rw_->statuses.serviceRequestAccepted.totalCountChange);
  EXPECT_EQ(1, rw_->statuses.serviceRequestAccepted.currentCountChange);
  // Without a snapshot nothing is reported.
  rw_->listenerMask = 0x100000;
  // The event still answers 0; the log alone tells of the missing snapshot.
  EXPECT_EQ(0, fireAccepted(nullptr));
  EXPECT_EQ(1, g_accepted);
  EXPECT_NE(std::string::npos, log_.text().find("serviceRequestAcceptedStatus == ((void *)0)"));
}

}  // namespace
}  // namespace korvane::test
