// Who takes a status of a local endpoint: the selection over the endpoint's, the group's and the
// service's listener masks (each level with or without its listener), which change fields stay
// for a later read and what the endpoint's status condition shows; data on readers before data
// available; the match statuses' counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/conditions/status_condition.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/status/match_status.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/writer/writer_history_callbacks.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

// Which listener record a callback came through, and for which reader.
struct Call {
  const void *listener;
  std::string what;
  int32_t totalCountChange;  // of the status copy handed over
};
std::vector<Call> g_calls;

void onMatched(PRESPsReaderListener *l, PRESPsReader *, const void *status, REDAWorker *) {
  g_calls.push_back({l, "matched", static_cast<const PRESSubscriptionMatchStatus *>(status)->totalCountChange});
}
void onWriterMatched(PRESPsWriterListener *l, PRESPsWriter *, const void *status, REDAWorker *) {
  g_calls.push_back({l, "matched", static_cast<const PRESPublicationMatchStatus *>(status)->totalCountChange});
}
void onDataAvailable(PRESPsReaderListener *l, PRESPsReader *, REDAWorker *) { g_calls.push_back({l, "data", 0}); }
void onDataOnReaders(PRESPsReaderListener *l, PRESPsReaderGroup *, REDAWorker *) {
  g_calls.push_back({l, "readers", 0});
}

PRESPsReaderListener readerListener() {
  PRESPsReaderListener l{};
  l.onSubscriptionMatched = &onMatched;
  l.onDataAvailable = &onDataAvailable;
  l.onDataOnReaders = &onDataOnReaders;
  return l;
}

class ListenerDispatchTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
    topic_ = makeTopic("Squares");
    int failReason = 0;
    subscriber_ = ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
    publisher_ = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic_ && subscriber_ && publisher_) << log_.text();
    reader_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_, &topic_->localTopicWR, &typePlugin_,
                                         0x07, nullptr, nullptr, 0, worker_);
    writer_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher_, &topic_->localTopicWR, &typePlugin_,
                                         0x02, nullptr, nullptr, 0, worker_);
    ASSERT_TRUE(reader_ && writer_) << log_.text();
    g_calls.clear();
  }
  void TearDown() override {
    g_calls.clear();
    if (service_ != nullptr) PRESPsService_setServiceListener(ops(), nullptr, 0);
    // A test marks entities enabled without enabling them; they go as the created entities they are.
    for (PRESLocalEndpoint *e : {reader_, writer_}) {
      if (e != nullptr) e->parent.state.store(PRES_ENTITY_STATE_CREATED);
    }
    for (PRESGroup *g : {subscriber_, publisher_}) {
      if (g != nullptr) g->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    }
    ServiceTest::TearDown();
  }
  template <typename RW>
  RW *recordOf(PRESLocalEndpoint *e) {
    return reinterpret_cast<RW *>(reinterpret_cast<char *>(e) - offsetof(RW, endpoint));
  }
  PRESPsServiceReaderRW *readerRecord() { return recordOf<PRESPsServiceReaderRW>(reader_); }
  PRESPsServiceWriterRW *writerRecord() { return recordOf<PRESPsServiceWriterRW>(writer_); }
  bool conditionHas(PRESStatusCondition *condition, uint32_t bit) { return (condition->triggeredStatuses & bit) != 0; }

  PRESTopic *topic_ = nullptr;
  PRESGroup *subscriber_ = nullptr;
  PRESGroup *publisher_ = nullptr;
  PRESLocalEndpoint *reader_ = nullptr;
  PRESLocalEndpoint *writer_ = nullptr;
};

enum Level { NONE, ENDPOINT, GROUP, SERVICE };

// The selection matrix over one counted status (subscription matched) of a reader, and of a
// virtual reader (kind 0x3D) that never reaches the service level.
TEST_F(ListenerDispatchTest, SelectionMatrixDecidesWhoTakesAStatus) {
  struct Row {
    const char *what;
    bool endpointMask, endpointListener, groupMask, groupListener, serviceMask, serviceListener, virtualReader;
    Level called;
  };
  const Row rows[] = {
      {"nobody's mask", false, true, false, true, false, true, false, NONE},
      {"endpoint mask and listener", true, true, true, true, true, true, false, ENDPOINT},
      {"endpoint mask without listener keeps the lower levels out", true, false, true, true, true, true, false, NONE},
      {"group mask and listener", false, true, true, true, true, true, false, GROUP},
      {"group mask without listener", false, true, true, false, true, true, false, NONE},
      {"service mask and listener", false, true, false, true, true, true, false, SERVICE},
      {"service mask without listener", false, true, false, true, true, false, false, NONE},
      {"a virtual reader skips the service level", false, true, false, true, true, true, true, NONE},
      {"a virtual reader still takes its group's", false, true, true, true, true, true, true, GROUP},
  };
  PRESPsReaderListener own = readerListener();
  PRESPsReaderListener group = readerListener();
  PRESPsServiceListener service{};
  service.reader = readerListener();
  PRESPsServiceReaderRW *rw = readerRecord();
  PRESStatusCondition *condition = &reader_->parent.statusCondition;
  const uint32_t objectId = reader_->parent.guid.objectId;
  const PRESStatusKind bit = 0x4000;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    g_calls.clear();
    rw->listener = row.endpointListener ? &own : nullptr;
    rw->listenerMask = row.endpointMask ? bit : 0;
    rw->groupListener = row.groupListener ? &group : nullptr;
    rw->groupListenerMask = row.groupMask ? bit : 0;
    ASSERT_EQ(1, PRESPsService_setServiceListener(ops(), row.serviceListener ? &service : nullptr,
                                                  row.serviceMask ? bit : 0));
    reader_->parent.guid.objectId = row.virtualReader ? (objectId & ~0xFFu) | 0x3D : objectId;
    rw->statuses.subscriptionMatch.totalCount = 2;
    rw->statuses.subscriptionMatch.totalCountChange = 2;
    rw->statuses.subscriptionMatch.currentCountChange = 1;
    PRESStatusCondition_reset_trigger(condition, bit, worker_);

    EXPECT_EQ(1, PRESPsService_onNotifyPsReader(service_, rw, bit, worker_));
    const void *expected = row.called == ENDPOINT ? static_cast<const void *>(&own)
                           : row.called == GROUP  ? static_cast<const void *>(&group)
                                                  : static_cast<const void *>(&service.reader);
    if (row.called == NONE) {
      EXPECT_TRUE(g_calls.empty());
      EXPECT_EQ(2, rw->statuses.subscriptionMatch.totalCountChange) << "the changes stay for a later read";
      EXPECT_EQ(1, rw->statuses.subscriptionMatch.currentCountChange);
      EXPECT_TRUE(conditionHas(condition, bit)) << "nobody took it: the condition shows it";
    } else {
      ASSERT_EQ(1u, g_calls.size());
      EXPECT_EQ(expected, g_calls[0].listener);
      EXPECT_EQ(2, g_calls[0].totalCountChange) << "the listener sees the changes";
      EXPECT_EQ(0, rw->statuses.subscriptionMatch.totalCountChange);
      EXPECT_EQ(0, rw->statuses.subscriptionMatch.currentCountChange);
      EXPECT_FALSE(conditionHas(condition, bit)) << "a listener took it";
    }
  }
  reader_->parent.guid.objectId = objectId;
  rw->listener = nullptr;
  rw->groupListener = nullptr;
}

// A status whose change fields are zero is not delivered, and a mask without the bit delivers
// nothing either.
TEST_F(ListenerDispatchTest, OnlyChangedStatusesInTheMaskAreDelivered) {
  PRESPsWriterListener own{};
  own.onPublicationMatched = &onWriterMatched;
  PRESPsServiceWriterRW *rw = writerRecord();
  rw->listener = &own;
  rw->listenerMask = 0x2000;
  EXPECT_EQ(1, PRESPsService_onNotifyPsWriter(service_, rw, 0x2000, worker_));
  EXPECT_TRUE(g_calls.empty()) << "unchanged";
  rw->statuses.publicationMatch.currentCountChange = -1;
  EXPECT_EQ(1, PRESPsService_onNotifyPsWriter(service_, rw, 0x200, worker_));
  EXPECT_TRUE(g_calls.empty()) << "not in the mask";
  EXPECT_EQ(1, PRESPsService_onNotifyPsWriter(service_, rw, 0x2000, worker_));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(&own, g_calls[0].listener);
  EXPECT_EQ(0, rw->statuses.publicationMatch.currentCountChange);
  rw->listener = nullptr;
}

// Data on readers goes to the subscriber's listener first; the reader keeps its data-available
// mark, and the subscriber's notify-readers later hands data available to the reader's listener.
TEST_F(ListenerDispatchTest, DataOnReadersComesFirstAndNotifyReadersDeliversDataAvailable) {
  PRESPsReaderListener own = readerListener();
  PRESPsReaderListener group = readerListener();
  PRESPsServiceReaderRW *rw = readerRecord();
  auto *reader = reinterpret_cast<PRESPsReader *>(reader_);
  auto *subscriber = reinterpret_cast<PRESPsReaderGroup *>(subscriber_);
  rw->listener = &own;
  rw->listenerMask = 0x80;
  rw->groupListener = &group;
  rw->groupListenerMask = 0x04;
  reader->_dataAvailablePending = 1;
  EXPECT_EQ(1, PRESPsService_onNotifyPsReader(service_, rw, 0x80, worker_));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(&group, g_calls[0].listener);
  EXPECT_EQ("readers", g_calls[0].what);
  EXPECT_EQ(1, reader->_dataAvailablePending) << "data available waits for notify-readers";
  EXPECT_EQ(0, subscriber->_dataOnReadersPending);

  // The built-in flag skips data on readers.
  g_calls.clear();
  rw->_builtinFlag = 1;
  EXPECT_EQ(1, PRESPsService_onNotifyPsReader(service_, rw, 0x80, worker_));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(&own, g_calls[0].listener);
  EXPECT_EQ("data", g_calls[0].what);
  EXPECT_EQ(0, reader->_dataAvailablePending);
  rw->_builtinFlag = 0;

  // Notify-readers walks the enabled readers of an enabled subscriber.
  g_calls.clear();
  reader->_dataAvailablePending = 1;
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_EQ(1, PRESPsService_notifyPsReaders(service_, &subscriber->selfReference, worker_)) << log_.text();
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(&own, g_calls[0].listener);
  EXPECT_EQ("data", g_calls[0].what);
  EXPECT_EQ(0, reader->_dataAvailablePending);
  EXPECT_FALSE(conditionHas(&reader_->parent.statusCondition, 0x80));
  rw->listener = nullptr;
  rw->groupListener = nullptr;
}

// Match counters: two matches that became active and one removed while active; with no listener
// the changes add up until read, and the last handle is the latest remote GUID, big-endian.
TEST_F(ListenerDispatchTest, MatchStatusesCountAndKeepUnreadChanges) {
  PRESPsServiceReaderRW *rw = readerRecord();
  const MIGRtpsGuid first = {{1, 2, 3}, 0x102};
  const MIGRtpsGuid second = {{1, 2, 3}, 0x202};
  PRESPsService_updateLocalReaderMatchStatus(service_, rw, &first, PRES_PS_SERVICE_MATCH_NEW_ACTIVE, worker_);
  PRESPsService_updateLocalReaderMatchStatus(service_, rw, &second, PRES_PS_SERVICE_MATCH_NEW_ACTIVE, worker_);
  PRESPsService_updateLocalReaderMatchStatus(service_, rw, &first, PRES_PS_SERVICE_MATCH_ACTIVE_DELETED, worker_);
  const PRESSubscriptionMatchStatus &m = rw->statuses.subscriptionMatch;
  EXPECT_EQ(2, m.totalCount);
  EXPECT_EQ(1, m.currentCount);
  EXPECT_EQ(2, m.currentCountPeak);
  EXPECT_EQ(2, m.totalCountChange);
  EXPECT_EQ(1, m.currentCountChange);
  EXPECT_EQ(0x02, m.lastPublicationHandle.keyHash[15]);
  EXPECT_EQ(0x01, m.lastPublicationHandle.keyHash[14]) << "object id 0x102, most significant octet first";
  const PRESLivelinessChangedStatus &l = rw->statuses.livelinessChanged;
  EXPECT_EQ(1, l.aliveCount);
  EXPECT_EQ(2, l.aliveTransitionsSinceLastRead);
  EXPECT_TRUE(conditionHas(&reader_->parent.statusCondition, 0x4000));
  EXPECT_TRUE(conditionHas(&reader_->parent.statusCondition, 0x10));

  // A remote writer that goes inactive and comes back: counts back, one transition each way.
  PRESLivelinessChangedStatus s{};
  PRESPsService_updateLivelinessChangedStatus(&s, &first, PRES_PS_SERVICE_MATCH_NEW_ACTIVE);
  PRESPsService_updateLivelinessChangedStatus(&s, &first, PRES_PS_SERVICE_MATCH_BECAME_INACTIVE);
  PRESPsService_updateLivelinessChangedStatus(&s, &first, PRES_PS_SERVICE_MATCH_BECAME_ACTIVE);
  EXPECT_EQ(1, s.aliveCount);
  EXPECT_EQ(0, s.notAliveCount);
  EXPECT_EQ(2, s.aliveTransitionsSinceLastRead);
  EXPECT_EQ(1, s.notAliveTransitionsSinceLastRead);
  PRESPsService_updateLivelinessChangedStatus(&s, &first, PRES_PS_SERVICE_MATCH_BECAME_INACTIVE);
  PRESPsService_updateLivelinessChangedStatus(&s, &first, PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED);
  EXPECT_EQ(0, s.aliveCount);
  EXPECT_EQ(0, s.notAliveCount);

  // A best-effort remote reader changes the writer's match status, not its activity status.
  PRESPsServiceWriterRW *w = writerRecord();
  PRESPsService_updateLocalWriterMatchStatus(service_, w, &first, 0, PRES_PS_SERVICE_MATCH_NEW_ACTIVE, worker_);
  EXPECT_EQ(1, w->statuses.publicationMatch.currentCount);
  EXPECT_EQ(0, w->statuses.livelinessChanged.aliveCount);
}

// The driver's application acknowledgement reaches the writer's listener with the reader's GUID
// as a big-endian handle; a mask without listener takes it silently; a writer that is not
// enabled refuses it; an empty cookie's removal has nothing to report.
TEST_F(ListenerDispatchTest, HistoryCallbacksBecomeWriterStatuses) {
  static PRESPsWriterAcknowledgmentInfo seen{};
  static int calls = 0;
  calls = 0;
  PRESPsWriterListener own{};
  own.onApplicationAcknowledgment = reinterpret_cast<PRESPsWriterListener_Operation>(
      +[](PRESPsWriterListener *, PRESPsWriter *, const void *info, REDAWorker *) {
        seen = *static_cast<const PRESPsWriterAcknowledgmentInfo *>(info);
        ++calls;
      });
  PRESPsServiceWriterRW *rw = writerRecord();
  auto *writer = reinterpret_cast<PRESPsWriter *>(writer_);
  PRESWriterHistoryDriverListenerStorage storage{{service_, &writer->selfReference, nullptr, nullptr}};
  PRESWriterHistoryDriverListener driverListener{};
  const MIGRtpsGuid writerGuid = writer_->parent.guid;
  const MIGRtpsGuid readerGuid = {{0x01020304, 5, 6}, 0x107};
  const REDASequenceNumber sn = {0, 9};
  char cookieBytes[] = "abc";
  const REDABuffer cookie = {3, cookieBytes};
  const REDABuffer response = {0, nullptr};
  auto acknowledge = [&] {
    return PRESPsService_writerHistoryDriverListenerOnApplicationAcknowledgement(
        &driverListener, &writerGuid, &sn, &cookie, &response, 1, &readerGuid, 0, nullptr, &storage, worker_);
  };

  EXPECT_EQ(0, acknowledge()) << "the writer is not enabled";
  EXPECT_TRUE(log_.contains("pres psWriter already destroyed")) << log_.text();
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  rw->listener = &own;
  rw->listenerMask = 0x80000;
  EXPECT_EQ(1, acknowledge()) << log_.text();
  ASSERT_EQ(1, calls);
  EXPECT_EQ(0x01, seen.subscriptionHandle.keyHash[0]);
  EXPECT_EQ(0x04, seen.subscriptionHandle.keyHash[3]);
  EXPECT_EQ(0x07, seen.subscriptionHandle.keyHash[15]);
  EXPECT_EQ(16u, seen.subscriptionHandle.length);
  EXPECT_EQ(1, seen.subscriptionHandle.isValid);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&writerGuid, &seen.writerGuid));
  EXPECT_EQ(9u, seen.sequenceNumber.low);
  EXPECT_EQ(3u, seen.cookie._length);
  EXPECT_EQ(1, seen.validResponse);
  rw->listener = nullptr;
  EXPECT_EQ(1, acknowledge()) << "a mask without listener takes it";
  EXPECT_EQ(1, calls);

  const REDABuffer empty = {0, nullptr};
  EXPECT_EQ(1, PRESPsService_writerHistoryDriverListenerOnSampleRemoved(&driverListener, &empty, &storage));
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// What was pending when a listener was set reaches it once, through the notification event on the
// event thread, with only the event's statuses; a service that is not enabled delivers nothing; a
// writer gone before the event fires is only warned about.
TEST_F(ListenerDispatchTest, TheNotificationEventDeliversThePendingStatusesOnce) {
  PRESPsWriterListener own{};
  own.onPublicationMatched = &onWriterMatched;
  own.onOfferedDeadlineMissed = &onWriterMatched;
  PRESPsServiceWriterRW *rw = writerRecord();
  rw->listener = &own;
  rw->listenerMask = 0x2200;
  rw->statuses.publicationMatch.totalCountChange = 1;
  rw->statuses.offeredDeadlineMissed.totalCountChange = 2;
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  auto *writer = reinterpret_cast<PRESPsWriter *>(writer_);
  QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceNotifyListenerEventStorage{writer->selfReference, 0x2000});
  QEXEventGeneratorListener *listener = &service_->eventListeners.notifyPsWriterEndPointListener.base;
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime zero{};
  auto fire = [&] {
    return listener->onEvent(listener, &newTime, &newSnooze, &zero, &zero, &zero, &storage, worker_);
  };
  EXPECT_EQ(0, fire());
  EXPECT_TRUE(g_calls.empty()) << "the service is not enabled";
  service_->_enabled.store(1);
  EXPECT_EQ(0, fire()) << "a notification never fires again";
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(1, g_calls[0].totalCountChange);
  EXPECT_EQ(2, rw->statuses.offeredDeadlineMissed.totalCountChange) << "not in the event's mask: still pending";
  EXPECT_EQ(0, fire());
  EXPECT_EQ(1u, g_calls.size()) << "delivered once";

  // A writer record that is gone: a warning and nothing else.
  QEXEventGeneratorListenerStorage stale =
      PRESPsServiceEvent_toStorage(PRESPsServiceNotifyListenerEventStorage{REDAWeakReference{}, 0x2000});
  EXPECT_EQ(0, listener->onEvent(listener, &newTime, &newSnooze, &zero, &zero, &zero, &stale, worker_));
  EXPECT_TRUE(log_.contains("!goto WR pres psWriter")) << log_.text();
  service_->_enabled.store(0);
  rw->listener = nullptr;
}

}  // namespace
}  // namespace korvane::test
