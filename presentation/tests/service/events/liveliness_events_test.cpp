// The liveliness checks on the injected clock. Readers: a remote writer silent for exactly its
// lease is alive and one fraction more makes it inactive, with one liveliness change, its queues
// inactivated (one data available) and its active-match count down; each liveliness kind kept
// alive by its own signs over five leases; two readers on a writer that falls silent report it
// once; the chain's reschedule and its epoch. Writers of both manual kinds: a missed lease reports
// liveliness lost once until the writer asserts again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/semaphore.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/liveliness_events.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime ZERO_TIME = {0, 0};

// Who a reader's listener heard from.
struct ReaderHeard {
  PRESPsReaderListener listener{};
  int liveliness = 0;
  int data = 0;
  PRESLivelinessChangedStatus last{};
  static ReaderHeard *of(PRESPsReaderListener *l) { return reinterpret_cast<ReaderHeard *>(l); }
  ReaderHeard() {
    listener.onLivelinessChanged = [](PRESPsReaderListener *l, PRESPsReader *, const void *status, REDAWorker *) {
      ++of(l)->liveliness;
      of(l)->last = *static_cast<const PRESLivelinessChangedStatus *>(status);
    };
    listener.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *, REDAWorker *) { ++of(l)->data; };
  }
};

class ReaderLivelinessTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    participant_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
    manual_.now = {1000, 0};
    // Remote writers with automatic liveliness and a lease of 10 s; readers check every 10 s.
    remoteWriterLiveliness_ = {0, {10, 0}, 1};
    service_->readerMinLeaseDuration = {10, 0};
    service_->readerLivelinessCheckPeriod = {10, 0};
  }
  void TearDown() override {
    if (participant_ != nullptr) participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    ReaderFixture::TearDown();
  }
  // The remote participant of writer n, whose automatic liveliness was last seen at automatic.
  void addRemoteParticipant(uint32_t n, QEXNtpTime automatic) {
    const PRESRemoteParticipantKey key = guidOf(n, 0).prefix;
    PRESRemoteParticipantRO ro{};
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->autoLivelinessTs = automatic;
    rw->manualLivelinessTs = automatic;
    remoteParticipants_.push_back(insertRecord(participant_->remoteParticipantCursorPerWorker, &key, &ro, rw.get()));
  }
  void setAutomaticStamp(size_t participant, QEXNtpTime automatic) {
    ASSERT_TRUE(modifyRecord<PRESRemoteParticipantRW>(participant_->remoteParticipantCursorPerWorker,
                                                      remoteParticipants_[participant],
                                                      [&](PRESRemoteParticipantRW &rw, const void *, const void *) {
                                                        rw.autoLivelinessTs = automatic;
                                                      }));
  }
  // A writer of participant n whose match with reader e is active after one DATA.
  REDAWeakReference activeMatch(FixtureRemoteWriter &w, PRESLocalEndpoint *e, uint8_t key) {
    const REDAWeakReference m = addMatch(w, e);
    modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], m,
                                     [](PRESPsServiceRrwRW &rw, const void *, const void *) { rw._isMatchReported = 1; });
    const REDASequenceNumber first = snOf(1), next = snOf(2);
    const QEXNtpTime t = now();
    REDAWeakReference storage = m;
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    EXPECT_EQ(1, l->onNewData(l, &first, &next, &sample(1, key, 1), -1, &t, &storage, worker_)) << log_.text();
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, matchOf(m)._state);
    return m;
  }
  void listenTo(PRESLocalEndpoint *e, ReaderHeard *heard) {
    recordOf(e)->listener = &heard->listener;
    recordOf(e)->listenerMask = 0x10 | 0x80;
  }
  int32_t fire(QEXNtpTime *newTime, uint32_t epoch) {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceLivelinessEventStorage{epoch, 0});
    QEXEventGeneratorListener *l = &service_->eventListeners.readerLiveliness.base;
    QEXNtpTime newSnooze{};
    const QEXNtpTime t = now();
    return l->onEvent(l, newTime, &newSnooze, &t, &t, &ZERO_TIME, &storage, worker_);
  }
  int32_t fire() {
    QEXNtpTime newTime{};
    return fire(&newTime, service_->readerLivelinessEpoch.load());
  }
  std::vector<REDAWeakReference> remoteParticipants_;
};

TEST_F(ReaderLivelinessTest, ASilentWriterIsAliveForExactlyItsLeaseAndInactiveOneFractionLater) {
  ReaderHeard heard;
  listenTo(reader_, &heard);
  addRemoteParticipant(1, now());
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference m = activeMatch(w, reader_, 7);
  ASSERT_EQ(1, heard.liveliness) << "the first DATA made the writer active";
  ASSERT_EQ(1, heard.data);
  heard = ReaderHeard();
  listenTo(reader_, &heard);
  // The match was not counted as not alive when the fixture made it: the counts are compared
  // with the ones after the first DATA.
  const PRESLivelinessChangedStatus before = reader()->statuses.livelinessChanged;

  advance(10);  // silent for exactly the lease
  QEXNtpTime newTime{};
  ASSERT_EQ(1, fire(&newTime, service_->readerLivelinessEpoch.load())) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, matchOf(m)._state);
  EXPECT_EQ(0, heard.liveliness);
  EXPECT_EQ(now().sec + 10, newTime.sec) << "again after the readers' check period";

  advance(0, 1);  // one fraction more
  ASSERT_EQ(1, fire()) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(m)._state);
  EXPECT_EQ(0, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(1, heard.liveliness);
  EXPECT_EQ(before.aliveCount - 1, heard.last.aliveCount);
  EXPECT_EQ(before.notAliveCount + 1, heard.last.notAliveCount);
  EXPECT_EQ(1, heard.data) << "the instance lost its only writer";

  // Nothing changes while it stays silent; a new automatic assertion makes it alive again.
  advance(5);
  ASSERT_EQ(1, fire());
  EXPECT_EQ(1, heard.liveliness);
  setAutomaticStamp(0, now());
  ASSERT_EQ(1, fire());
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, matchOf(m)._state);
  EXPECT_EQ(1, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(2, heard.liveliness);
  EXPECT_EQ(before.aliveCount, heard.last.aliveCount);
  EXPECT_EQ(before.notAliveCount, heard.last.notAliveCount);
}

TEST_F(ReaderLivelinessTest, TwoReadersOfOneWriterThatFallsSilentReportItOnce) {
  PRESLocalEndpoint *second = makeReader();
  ASSERT_NE(nullptr, second);
  addRemoteParticipant(1, now());
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference a = activeMatch(w, reader_, 3);
  const REDAWeakReference b = activeMatch(w, second, 3);
  ASSERT_EQ(2, remoteWriterOf(w)._matchedReaderCount);
  const int32_t notAliveBefore = reader()->statuses.livelinessChanged.notAliveCount +
                                 recordOf(second)->statuses.livelinessChanged.notAliveCount;

  advance(11);
  ASSERT_EQ(1, fire()) << log_.text();
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(a)._state);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(b)._state);
  EXPECT_EQ(0, remoteWriterOf(w)._matchedReaderCount);
  EXPECT_EQ(notAliveBefore + 1, reader()->statuses.livelinessChanged.notAliveCount +
                                    recordOf(second)->statuses.livelinessChanged.notAliveCount)
      << "only the pair that took the writer's count to 0 reports";
}

// Each liveliness kind with a sign of life that keeps its writer alive, on the injected clock:
// signs every 0.8 leases keep the pair active over five leases; after the last one the pair is
// still active exactly one lease later and inactive one fraction after. The manual kinds count
// from the writer's own DATA and HEARTBEATs with liveliness, not from the persistence its record
// was asserted with; a user writer of manual liveliness is not kept alive by its participant's
// liveliness, a built-in writer (the participant's announcer) is.
TEST_F(ReaderLivelinessTest, EachKindStaysActiveOnItsSignsAndGoesInactiveOneLeaseAfterTheLast) {
  enum class Sign { DATA, LIVELINESS_HEARTBEAT, PARTICIPANT_AUTOMATIC, PARTICIPANT_MANUAL };
  struct Row {
    const char *name;
    int32_t kind;
    uint32_t objectId;
    Sign sign;
    bool counts;  // the sign keeps this writer alive
  };
  constexpr uint32_t USER_WRITER = 0x00000102u;
  constexpr uint32_t ANNOUNCER = 0x000100C2u;
  const Row rows[] = {
      {"automatic, its participant's liveliness", 0, USER_WRITER, Sign::PARTICIPANT_AUTOMATIC, true},
      {"by participant, DATA", 1, USER_WRITER, Sign::DATA, true},
      {"by participant, its participant's manual liveliness", 1, USER_WRITER, Sign::PARTICIPANT_MANUAL, true},
      {"by topic, DATA", 2, USER_WRITER, Sign::DATA, true},
      {"by topic, HEARTBEATs with liveliness", 2, USER_WRITER, Sign::LIVELINESS_HEARTBEAT, true},
      {"by topic, its participant's liveliness alone", 2, USER_WRITER, Sign::PARTICIPANT_AUTOMATIC, false},
      {"built-in by topic, its participant's liveliness", 2, ANNOUNCER, Sign::PARTICIPANT_AUTOMATIC, true},
  };
  constexpr size_t N = sizeof rows / sizeof rows[0];
  constexpr int32_t LEASE = 10;
  REDAWeakReference matches[N];
  QEXNtpTime lastSign[N];
  int64_t sn[N];
  for (size_t i = 0; i < N; ++i) {
    remoteWriterLiveliness_ = {rows[i].kind, {LEASE, 0}, 1};
    remoteWriterObjectId_ = rows[i].objectId;
    const uint32_t n = static_cast<uint32_t>(i + 1);
    addRemoteParticipant(n, now());
    // The persistence the writer announced is no time at all: it must not be read as activity.
    FixtureRemoteWriter &w = addRemoteWriter(n);
    ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteWriterRW>(
        service_->tables.remoteWriterCursor[0], w.remoteWriterWR,
        [](PRESPsServiceRemoteWriterRW &rw, const void *, const void *) { rw.persistence = {LEASE / 2, 0}; }));
    matches[i] = activeMatch(w, reader_, static_cast<uint8_t>(n));  // its first DATA now
    lastSign[i] = now();
    sn[i] = 2;
  }
  auto sign = [&](size_t i) {
    const uint32_t n = static_cast<uint32_t>(i + 1);
    REDAWeakReference storage = matches[i];
    switch (rows[i].sign) {
      case Sign::DATA:
        EXPECT_EQ(1, deliver(matches[i], sn[i]++, static_cast<uint8_t>(n), 1)) << log_.text();
        break;
      case Sign::LIVELINESS_HEARTBEAT: {
        COMMENDReaderServiceActivityListener *a = &service_->protocolListeners.readerActivityListener;
        a->onRemoteWriterActive(a, &storage, worker_);
        break;
      }
      case Sign::PARTICIPANT_AUTOMATIC:
        setAutomaticStamp(i, now());
        break;
      case Sign::PARTICIPANT_MANUAL:
        ASSERT_TRUE(modifyRecord<PRESRemoteParticipantRW>(
            participant_->remoteParticipantCursorPerWorker, remoteParticipants_[i],
            [&](PRESRemoteParticipantRW &rw, const void *, const void *) { rw.manualLivelinessTs = now(); }));
        break;
    }
    if (rows[i].counts) lastSign[i] = now();
  };
  auto expectStates = [&](const char *when) {
    for (size_t i = 0; i < N; ++i) {
      const QEXNtpTime silence = QEXNtpTime_subtract(now(), lastSign[i]);
      const bool alive = QEXNtpTime_compare(silence, QEXNtpTime{LEASE, 0}) <= 0;
      EXPECT_EQ(alive ? PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE : PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE,
                matchOf(matches[i])._state)
          << rows[i].name << ", " << when << ", " << silence.sec << " s after its last sign";
    }
  };
  // Five leases, checked every second, a sign every 0.8 leases.
  for (int32_t t = 1; t <= 5 * LEASE; ++t) {
    advance(1);
    if (t % (LEASE * 8 / 10) == 0) {
      for (size_t i = 0; i < N; ++i) sign(i);
    }
    ASSERT_EQ(1, fire()) << log_.text();
    expectStates("while signs come");
  }
  // Silent from the last sign on.
  const QEXNtpTime last = lastSign[0];
  manual_.now = QEXNtpTime_add(last, QEXNtpTime{LEASE, 0});
  ASSERT_EQ(1, fire()) << log_.text();
  expectStates("exactly one lease after the last sign");
  advance(0, 1);
  ASSERT_EQ(1, fire()) << log_.text();
  for (size_t i = 0; i < N; ++i) {
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, matchOf(matches[i])._state)
        << rows[i].name << ", one fraction past the lease";
  }
}

// A pair that still owes the reader historical data and falls silent owes nothing more: the
// reader's count reaches 0 and the waiting thread's semaphore is given.
TEST_F(ReaderLivelinessTest, ASilentPairOwingHistoricalDataReleasesTheWaitingThread) {
  addRemoteParticipant(1, now());
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference m = activeMatch(w, reader_, 5);
  QEXOsapiSemaphore *waiting = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  ASSERT_NE(nullptr, waiting);
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], m,
                                   [](PRESPsServiceRrwRW &rw, const void *, const void *) { rw._historicalCounted = 1; });
  reader()->_historicalPendingCount = 1;
  reader()->_historicalWaitSemaphore = waiting;
  advance(11);
  ASSERT_EQ(1, fire()) << log_.text();
  EXPECT_EQ(0, reader()->_historicalPendingCount);
  EXPECT_EQ(0, matchOf(m)._historicalCounted);
  const QEXNtpTime noWait{0, 0};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(waiting, &noWait)) << "given once";
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(waiting, &noWait));
  reader()->_historicalWaitSemaphore = nullptr;
  QEXOsapiSemaphore_delete(waiting);
}

TEST_F(ReaderLivelinessTest, TheChainGoesOnWhileItsEpochIsCurrent) {
  // No match at all: again after the check period, the smaller of the smallest lease and the
  // detection bound.
  service_->readerLivelinessCheckPeriod = {4, 0};
  QEXNtpTime newTime{};
  const uint32_t epoch = service_->readerLivelinessEpoch.load();
  EXPECT_EQ(1, fire(&newTime, epoch)) << log_.text();
  EXPECT_EQ(now().sec + 4, newTime.sec);
  EXPECT_EQ(0, fire(&newTime, epoch - 1)) << "a superseded chain ends";
  service_->_enabled.store(0);
  EXPECT_EQ(0, fire(&newTime, epoch)) << "a service that is not enabled ends every chain";
  service_->_enabled.store(1);
  QEXEventGeneratorListener *l = &service_->eventListeners.readerLiveliness.base;
  QEXEventGeneratorListenerStorage storage{};
  EXPECT_EQ(0, l->onEvent(l, nullptr, &newTime, &newTime, &newTime, &newTime, &storage, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("newTime == ((void *)0)"));
}

// ---------------------------------------------------------------------------------------------
// Writers with manual liveliness
// ---------------------------------------------------------------------------------------------

int g_livelinessLost = 0;
int32_t g_lastLostTotal = 0;
void onLivelinessLost(PRESPsWriterListener *, PRESPsWriter *, const void *status, REDAWorker *) {
  ++g_livelinessLost;
  g_lastLostTotal = static_cast<const PRESLivelinessLostStatus *>(status)->totalCount;
}

class WriterLivelinessTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    participant_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    listener_.onLivelinessLost = &onLivelinessLost;
    rw_->listener = &listener_;
    rw_->listenerMask = 0x100;
    g_livelinessLost = 0;
    g_lastLostTotal = 0;
  }
  void TearDown() override {
    if (participant_ != nullptr) participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    WriterFixture::TearDown();
  }
  std::atomic<uint32_t> &epochOf(int32_t kind) {
    return kind == 1 ? service_->manualByParticipantLivelinessEpoch : service_->manualByTopicLivelinessEpoch;
  }
  int32_t fire(int32_t kind, QEXNtpTime *newTime, uint32_t epoch) {
    QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceLivelinessEventStorage{epoch, kind});
    QEXEventGeneratorListener *l = &service_->eventListeners.writerLiveliness.base;
    QEXNtpTime newSnooze{};
    const QEXNtpTime t = now();
    return l->onEvent(l, newTime, &newSnooze, &t, &t, &ZERO_TIME, &storage, worker_);
  }
  PRESPsWriterListener listener_{};
};

// Each writer kind against its own assertions: by participant the participant's last liveliness
// update, by topic the writer's own last assertion. Lease 10 s from 1000 s.
TEST_F(WriterLivelinessTest, BothManualKindsReportALostLeaseOnceUntilAssertedAgain) {
  struct Row {
    int32_t now;
    int32_t assertedAt;  // a new assertion before this check, 0 for none
    int lostTotal;
    int32_t next;
  };
  struct Kind {
    int32_t kind;
    std::vector<Row> rows;
  };
  const Kind kinds[] = {
      {1,
       {
           {1004, 0, 0, 1005},   // before half the lease: no writer looked at
           {1007, 0, 0, 1010},   // past half the lease: the next check at the full lease
           {1010, 0, 1, 1015},   // the lease is over: lost
           {1015, 0, 1, 1020},   // still no assertion: only the reference time moves
           {1020, 1018, 1, 1023},
           {1028, 0, 2, 1033},   // lost again after the new assertion's lease
       }},
      {2,
       {
           {1005, 0, 0, 1010},
           {1010, 0, 1, 1020},
           {1020, 0, 1, 1030},
           {1030, 1025, 1, 1035},
           {1035, 0, 2, 1045},
       }},
  };
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.kind);
    rw_->_liveliness = {k.kind, {10, 0}, 1};
    rw_->_lastManualAssertionTime = {1000, 0};
    rw_->_livelinessReferenceTime = {1000, 0};
    rw_->statuses.livelinessLost = {};
    service_->manualByParticipantMinLeaseDuration = {10, 0};
    participant_->lastLivelinessUpdate = {1000, 0};
    g_livelinessLost = 0;
    for (const Row &row : k.rows) {
      SCOPED_TRACE(row.now);
      if (row.assertedAt != 0) {
        (k.kind == 1 ? participant_->lastLivelinessUpdate : rw_->_lastManualAssertionTime) = {row.assertedAt, 0};
      }
      manual_.now = {row.now, 0};
      QEXNtpTime newTime{};
      ASSERT_EQ(1, fire(k.kind, &newTime, epochOf(k.kind).load())) << log_.text();
      EXPECT_EQ(row.lostTotal, g_livelinessLost);
      EXPECT_EQ(row.lostTotal, rw_->statuses.livelinessLost.totalCount);
      if (g_livelinessLost > 0) {
        EXPECT_EQ(row.lostTotal, g_lastLostTotal);
      }
      EXPECT_EQ(0, rw_->statuses.livelinessLost.totalCountChange) << "the listener took the change";
      EXPECT_EQ(row.next, newTime.sec);
    }
  }
}

TEST_F(WriterLivelinessTest, ASupersededChainChecksOnceMoreAndEnds) {
  rw_->_liveliness = {2, {10, 0}, 1};
  rw_->_lastManualAssertionTime = {1000, 0};
  rw_->_livelinessReferenceTime = {1000, 0};
  manual_.now = {1010, 0};
  QEXNtpTime newTime{};
  EXPECT_EQ(0, fire(2, &newTime, epochOf(2).load() - 1));
  EXPECT_EQ(1, g_livelinessLost) << "the check ran";
  // A writer without a listener keeps the change for a later read.
  rw_->listener = nullptr;
  manual_.now = {1020, 0};
  rw_->_lastManualAssertionTime = {1015, 0};
  manual_.now = {1025, 0};
  EXPECT_EQ(1, fire(2, &newTime, epochOf(2).load()));
  EXPECT_EQ(1, g_livelinessLost);
  EXPECT_EQ(2, rw_->statuses.livelinessLost.totalCount);
  EXPECT_EQ(1, rw_->statuses.livelinessLost.totalCountChange);
  // Automatic liveliness has no such event.
  EXPECT_EQ(0, fire(0, &newTime, 0));
  EXPECT_NE(std::string::npos, log_.text().find("kind == PRES_AUTOMATIC_LIVELINESS_QOS"));
}

}  // namespace
}  // namespace korvane::test
