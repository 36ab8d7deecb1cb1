// The service's liveliness and deadline events fire on the event thread while a receive thread
// delivers data at the same reader and pair and an application thread replaces the service
// listener, each thread with its own worker: the remote writer is found silent and alive again
// in turn, the DATA activates the pair again, the deadline check walks the instances the DATA
// updates, and reader lease changes raise the reader check's epoch while the event reads it. No data race, no lost match count: the remote writer's active-match count always
// equals the pair's state.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/events/deadline_events.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/liveliness_events.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

std::atomic<int> g_reports{0};
void onStatus(PRESPsReaderListener *, PRESPsReader *, const void *, REDAWorker *) { g_reports.fetch_add(1); }
void onData(PRESPsReaderListener *, PRESPsReader *, REDAWorker *) { g_reports.fetch_add(1); }

class ServiceEventsConcurrencyTest : public ReaderFixture {
 protected:
  void TearDown() override {
    if (participant_ != nullptr) participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    ReaderFixture::TearDown();
  }
};

TEST_F(ServiceEventsConcurrencyTest, EventsFireWhileDataArrivesAndTheServiceListenerIsReplaced) {
  participant_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  manual_.now = {1000, 0};
  remoteWriterLiveliness_ = {0, {10, 0}, 1};
  service_->readerMinLeaseDuration = {10, 0};
  service_->readerLivelinessCheckPeriod = {10, 0};
  const PRESRemoteParticipantKey key = guidOf(1, 0).prefix;
  PRESRemoteParticipantRO ro{};
  auto participantRw = std::make_unique<PRESRemoteParticipantRW>();
  participantRw->autoLivelinessTs = {1000, 0};
  insertRecord(participant_->remoteParticipantCursorPerWorker, &key, &ro, participantRw.get());
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                   [](PRESPsServiceRrwRW &rw, const void *, const void *) { rw._isMatchReported = 1; });
  reader()->listener = nullptr;
  reader()->listenerMask = 0;
  reader()->groupListener = nullptr;
  reader()->groupListenerMask = 0;

  // The reader's deadline chain, started on this thread; its first post's storage is what the
  // event thread fires.
  reader()->_deadline = {1, 0};
  QEXEventGeneratorListenerStorage deadlineStorage{};
  {
    RecordingGenerator recorder(service_->_facade);
    ASSERT_EQ(1, PRESPsService_updateDeadline(service_, reader(), PRES_PS_SERVICE_LEASE_ENDPOINT_READER, worker_));
    ASSERT_EQ(1u, recorder.posts.size());
    deadlineStorage = recorder.posts[0].storage;
  }

  static PRESPsServiceListener first{};
  static PRESPsServiceListener second{};
  first.reader.onLivelinessChanged = &onStatus;
  first.reader.onRequestedDeadlineMissed = &onStatus;
  first.reader.onDataAvailable = &onData;
  second = first;
  g_reports = 0;
  // A listener is in place from the start, so that events firing before the setter thread runs
  // (or after it ended) report; the setter then replaces it, with none a third of the time.
  PRESPsService_setServiceListener(ops(), &first, 0x10 | 0x20 | 0x80);

  REDAWorker *eventWorker = REDAWorkerFactory_createWorker(factory_, "service events");
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "reader receive");
  REDAWorker *setterWorker = REDAWorkerFactory_createWorker(factory_, "application");
  ASSERT_TRUE(eventWorker != nullptr && receiveWorker != nullptr && setterWorker != nullptr);
  constexpr int ROUNDS = 1500;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};

  std::thread events([&] {
    QEXEventGeneratorListener *liveliness = &service_->eventListeners.readerLiveliness.base;
    QEXEventGeneratorListener *deadline = &service_->eventListeners.readerDeadline.base;
    const QEXNtpTime zero{0, 0};
    for (int i = 0; i < ROUNDS; ++i) {
      // Alternately within the writer's lease and past it.
      const QEXNtpTime t{(i & 1) != 0 ? 1020 : 1005, static_cast<uint32_t>(i)};
      const uint32_t epoch = service_->readerLivelinessEpoch.load();
      QEXEventGeneratorListenerStorage s =
          PRESPsServiceEvent_toStorage(PRESPsServiceLivelinessEventStorage{epoch, 0});
      QEXNtpTime newTime{}, newSnooze{};
      // A chain ends only when a newer one superseded it meanwhile.
      if (liveliness->onEvent(liveliness, &newTime, &newSnooze, &t, &t, &zero, &s, eventWorker) != 1 &&
          service_->readerLivelinessEpoch.load() == epoch) {
        failures.fetch_add(1);
      }
      QEXEventGeneratorListenerStorage d = deadlineStorage;
      const QEXNtpTime later{1000 + 2 * i, 0};
      if (deadline->onEvent(deadline, &newTime, &newSnooze, &later, &later, &zero, &d, eventWorker) != 1) {
        failures.fetch_add(1);
      }
    }
  });
  std::thread receive([&] {
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    int64_t sn = 1;
    while (!done.load(std::memory_order_acquire)) {
      // Samples are built on this thread only; the fixture's buffers are not shared.
      const REDASequenceNumber firstSn = snOf(sn), nextSn = snOf(sn + 1);
      const QEXNtpTime t{1000, 0};
      REDAWeakReference storage = match;
      MIGGeneratorSample &data = sample(sn, static_cast<uint8_t>(sn % 4), 1);
      if (l->onNewData(l, &firstSn, &nextSn, &data, -1, &t, &storage, receiveWorker) != 1) failures.fetch_add(1);
      ++sn;
    }
  });
  std::thread setter([&] {
    const QEXNtpTime leases[2] = {{10, 0}, {8, 0}};
    for (int i = 0; i < ROUNDS; ++i) {
      const int pick = i % 3;
      PRESPsService_setServiceListener(ops(), pick == 0 ? nullptr : pick == 1 ? &first : &second,
                                       pick == 0 ? 0 : 0x10 | 0x20 | 0x80);
      // A reader's lease changes: a new reader check chain, its epoch raised under the service's
      // area while the event thread reads it.
      if (REDAWorker_enterExclusiveArea(setterWorker, nullptr, service_->_tableEa)) {
        if (!PRESPsService_updateReaderMinLeaseDuration(service_, &leases[i & 1], &leases[(i + 1) & 1], 0, 0,
                                                         setterWorker)) {
          failures.fetch_add(1);
        }
        REDAWorker_leaveExclusiveArea(setterWorker, nullptr, service_->_tableEa);
      }
    }
  });
  events.join();
  setter.join();
  done.store(true, std::memory_order_release);
  receive.join();
  EXPECT_EQ(0, failures.load()) << log_.text();
  EXPECT_GT(g_reports.load(), 0);
  const int32_t state = matchOf(match)._state;
  EXPECT_EQ(state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE ? 1 : 0, remoteWriterOf(w)._matchedReaderCount);
  PRESPsService_setServiceListener(ops(), nullptr, 0);
  REDAWorkerFactory_destroyWorker(factory_, eventWorker);
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
  REDAWorkerFactory_destroyWorker(factory_, setterWorker);
}

}  // namespace
}  // namespace korvane::test
