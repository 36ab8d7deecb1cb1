// The service's liveliness minima on the injected clock: what a changed reader or writer lease
// posts, and the recompute over the writers, which keeps the minimum lease over every writer also
// when one of them is found lost.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/service_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

// Calls the service's lease functions directly on a clock the tests set, then checks the minima
// and epochs they leave in the service and the events they post. A recording generator collects
// those posts, so a scheduled check or recompute is inspected as data: its listener, its time and
// the storage it carries. One test instead runs the recompute handler by hand with a storage it
// built itself. Writers get their lease and state by plain field writes, and the fixture sets the
// states back before the base class tears down.
constexpr QEXNtpTime INF = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// Does nothing: the tests need a check to be posted, not run. The 0 it returns means that the
// event is not scheduled again.
int32_t ignoreEvent(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                    const QEXNtpTime *, QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return 0;
}

class LeaseBookkeepingTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this test the
    // lines below would go on with a service or participant that may not exist.
    if (HasFatalFailure()) return;
    // The liveliness checks' handlers, so that the checks are scheduled.
    service_->eventListeners.readerLiveliness.base.onEvent = &ignoreEvent;
    service_->eventListeners.writerLiveliness.base.onEvent = &ignoreEvent;
    generator_ = std::make_unique<RecordingGenerator>(participant_->facade);
  }
  void TearDown() override {
    // Goes first, while the participant whose facade it was built on still exists.
    generator_.reset();
    // Undoes the ENABLED states that the tests stored by hand, before the base class takes the
    // entities down.
    for (PRESLocalEndpoint *e : writers_) e->parent.state.store(PRES_ENTITY_STATE_CREATED);
    if (participant_ != nullptr) participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    ServiceFixture::TearDown();
  }
  // Creates a writer of liveliness kind 1 and writes lease, reference time and state straight into
  // its record. These writes alone announce nothing to the service, so a test has to start the
  // recompute itself.
  PRESPsServiceWriterRW *addManualWriter(QEXNtpTime lease, QEXNtpTime reference) {
    // The first call makes the topic and the publisher; later writers of the same test share them.
    if (topic_ == nullptr) {
      topic_ = makeTopic("Leases");
      int failReason = 0;
      publisher_ = ops()->createGroup(ops(), &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr, worker_);
    }
    int failReason = 0;
    PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, publisher_, &topic_->localTopicWR,
                                                      &typePlugin_, 0x02, nullptr, nullptr, 0, worker_);
    EXPECT_NE(nullptr, e) << log_.text();
    // The service hands out a pointer to the endpoint member inside its writer record; subtracting
    // the member's offset gives the start of the record.
    auto *rw = reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(e) -
                                                         offsetof(PRESPsServiceWriterRW, endpoint));
    rw->_liveliness.kind = 1;
    rw->_liveliness.leaseDuration = lease;
    rw->_livelinessReferenceTime = reference;
    e->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    writers_.push_back(e);
    return rw;
  }
  // Picks posts by the address of the listener's base and keeps their order. The result is a copy,
  // so it stays valid when the generator's list is cleared.
  std::vector<RecordingGenerator::Post> postsTo(PRESPsServiceEventListener &l) {
    std::vector<RecordingGenerator::Post> out;
    for (const auto &p : generator_->posts) {
      if (p.listener == &l.base) out.push_back(p);
    }
    return out;
  }

  std::unique_ptr<RecordingGenerator> generator_;
  PRESTopic *topic_ = nullptr;
  PRESGroup *publisher_ = nullptr;
  // Only remembers the endpoints whose state TearDown has to set back; it does not own them.
  std::vector<PRESLocalEndpoint *> writers_;
};

TEST_F(LeaseBookkeepingTest, AReadersSmallerLeaseStartsANewCheckChain) {
  const QEXNtpTime five{5, 0};
  // Read before the call, since the test relies on the step of one and not on a starting value.
  const uint32_t epoch = service_->readerLivelinessEpoch.load();
  ASSERT_EQ(1, PRESPsService_updateReaderMinLeaseDuration(service_, &INF, &five, 0, 0, worker_));
  EXPECT_EQ(5, service_->readerMinLeaseDuration.sec);
  EXPECT_EQ(5, service_->readerLivelinessCheckPeriod.sec) << "below the detection bound of 60 s";
  EXPECT_EQ(epoch + 1, service_->readerLivelinessEpoch.load());
  auto checks = postsTo(service_->eventListeners.readerLiveliness);
  ASSERT_EQ(1u, checks.size());
  EXPECT_EQ(now().sec + 5, checks[0].time.sec);
  EXPECT_EQ(0, checks[0].length) << "never merged";
  // The check carries the epoch it was started under. A chain that still holds the older number
  // finds itself superseded and ends.
  EXPECT_EQ(epoch + 1, PRESPsServiceEvent_fromStorage<PRESPsServiceLivelinessEventStorage>(&checks[0].storage).epoch);
  // The reader that held the minimum goes: a recompute, no new chain yet.
  ASSERT_EQ(1, PRESPsService_updateReaderMinLeaseDuration(service_, &five, &INF, 0, 0, worker_));
  auto recomputes = postsTo(service_->eventListeners.findMinAssertPeriodOrLeaseDuration);
  ASSERT_EQ(1u, recomputes.size());
  const auto r = PRESPsServiceEvent_fromStorage<PRESPsServiceFindMinLeaseEventStorage>(&recomputes[0].storage);
  EXPECT_EQ(PRES_PS_SERVICE_LEASE_ENDPOINT_READER, r.endpointKind);
  // Posts pile up over the test, so this one is the check from the first call; a second would mean
  // that the recompute had already started a chain.
  EXPECT_EQ(1u, postsTo(service_->eventListeners.readerLiveliness).size());
}

TEST_F(LeaseBookkeepingTest, AChangedWriterLeasePostsARecomputeOfItsKind) {
  struct Row {
    int32_t kind;
    QEXNtpTime oldPeriod, newPeriod, oldLease, newLease;
    bool posts;
  };
  const Row rows[] = {
      {0, INF, {2, 0}, INF, INF, true},        // a smaller assertion period than the minimum
      {0, INF, INF, INF, INF, false},          // unchanged
      {1, INF, INF, INF, {10, 0}, true},       // manual: any lease change
      {2, INF, INF, {3, 0}, {3, 0}, false},    // manual, unchanged
      {7, INF, {1, 0}, INF, {1, 0}, false},    // no such kind
  };
  for (const Row &row : rows) {
    // Each row expects exactly one post or none, so those of the row before must not be counted.
    generator_->posts.clear();
    // The call returns 1 for every row, also for the unknown kind 7, so only the posts tell the
    // rows apart.
    EXPECT_EQ(1, PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(service_, &row.oldPeriod, &row.newPeriod,
                                                                          &row.oldLease, &row.newLease, row.kind, 1,
                                                                          worker_));
    auto posts = postsTo(service_->eventListeners.findMinAssertPeriodOrLeaseDuration);
    ASSERT_EQ(row.posts ? 1u : 0u, posts.size()) << "kind " << row.kind;
    if (!row.posts) continue;
    const auto r = PRESPsServiceEvent_fromStorage<PRESPsServiceFindMinLeaseEventStorage>(&posts[0].storage);
    EXPECT_EQ(PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, r.endpointKind);
    EXPECT_EQ(row.kind, r.livelinessKind);
    EXPECT_EQ(1, r.flagged);
    EXPECT_EQ(0, posts[0].time.sec) << "at once";
  }
}

// Three manual-by-participant writers; the participant last asserted long ago, so the first writer
// in the table is found lost. The minimum lease still covers all three, and the next check is now.
TEST_F(LeaseBookkeepingTest, ARecomputeWithALostWriterKeepsTheMinimumOverAllWriters) {
  ASSERT_NE(nullptr, participant());
  participant_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  participant_->lastLivelinessUpdate = {10, 0};
  manual_.now = {100, 0};
  addManualWriter({10, 0}, {0, 0});  // lost: 10 + 10 < 100
  // The smallest lease stands in the middle on purpose: a walk that ended at the first, lost
  // writer would leave 10, and one that kept the last value would leave 20.
  addManualWriter({4, 0}, {0, 0});
  addManualWriter({20, 0}, {0, 0});
  const uint32_t epoch = service_->manualByParticipantLivelinessEpoch.load();
  ASSERT_EQ(1, PRESPsService_findMinLeaseDuration(service_, PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, 1, 0, worker_))
      << log_.text();
  EXPECT_EQ(4, service_->manualByParticipantMinLeaseDuration.sec) << "the smallest lease of every writer";
  EXPECT_EQ(epoch + 1, service_->manualByParticipantLivelinessEpoch.load());
  auto checks = postsTo(service_->eventListeners.writerLiveliness);
  ASSERT_EQ(1u, checks.size());
  // Counting the new minimum from now would give 104 instead.
  EXPECT_EQ(100, checks[0].time.sec) << "a lost writer is reported now";
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceLivelinessEventStorage>(&checks[0].storage);
  EXPECT_EQ(epoch + 1, s.epoch);
  EXPECT_EQ(1, s.livelinessKind);
}

TEST_F(LeaseBookkeepingTest, TheRecomputeEventRunsTheRecomputeOfItsStorage) {
  const QEXNtpTime three{3, 0};
  // A finite start value, so that the infinite minimum below can only come from the recompute.
  service_->readerMinLeaseDuration = three;
  QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceFindMinLeaseEventStorage{PRES_PS_SERVICE_LEASE_ENDPOINT_READER, 0, 0});
  QEXNtpTime newTime{}, newSnooze{};
  const QEXNtpTime t = now();
  auto &l = service_->eventListeners.findMinAssertPeriodOrLeaseDuration;
  EXPECT_EQ(0, l.base.onEvent(&l.base, &newTime, &newSnooze, &t, &t, &t, &storage, worker_)) << "never kept";
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, service_->readerMinLeaseDuration.sec) << "no reader: the minimum is infinite";
}

TEST_F(LeaseBookkeepingTest, OnlyAReaderHasAPropertyChangeEpoch) {
  // Also creates the topic that the reader below is made on.
  PRESPsServiceWriterRW *writer = addManualWriter(INF, {0, 0});
  int failReason = 0;
  // A value no call here would produce, which shows that the writer's refusal leaves the output
  // untouched.
  int64_t epoch = -7;
  // The return value is 1 for the refusal as for the success; the fail reason is what
  // distinguishes them.
  EXPECT_EQ(1, PRESPsService_getLocalEndpointPropertyChangeEpoch(
                   service_, &failReason, &epoch, reinterpret_cast<PRESLocalEndpoint *>(&writer->endpoint), worker_));
  EXPECT_EQ(0x020D1002, failReason);
  EXPECT_EQ(-7, epoch);
  int f = 0;
  PRESGroup *subscriber = ops()->createGroup(ops(), &f, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
  PRESLocalEndpoint *reader = ops()->createLocalEndpoint(ops(), &f, nullptr, subscriber, &topic_->localTopicWR,
                                                         &typePlugin_, 0x07, nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, reader) << log_.text();
  reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(reader) - offsetof(PRESPsServiceReaderRW, endpoint))
      ->_propertyChangeEpoch = 42;
  // Clears the code left by the writer's call, so the final check speaks for the reader's call
  // alone.
  failReason = 0;
  EXPECT_EQ(1, PRESPsService_getLocalEndpointPropertyChangeEpoch(service_, &failReason, &epoch, reader, worker_));
  EXPECT_EQ(42, epoch);
  EXPECT_EQ(0, failReason);
}

}  // namespace
}  // namespace korvane::test
