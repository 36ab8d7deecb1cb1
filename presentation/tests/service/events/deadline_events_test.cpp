// The deadline chains on the injected clock. A keyed reader with three instances of which two
// missed their deadline: +2, the later one's handle, the next firing at the earliest next
// deadline; a changed period ends the old chain. A writer's missed deadline reaches its listener;
// a batch that cannot go out in time skips one check and keeps the chain; an infinite period only
// ends the chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/service/events/deadline_events.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/tests/writer/batch_writer_fixture.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime ZERO_TIME = {0, 0};
constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

int32_t fireDeadline(PRESPsServiceEventListener &record, const QEXEventGeneratorListenerStorage &posted,
                     const QEXNtpTime &now, QEXNtpTime *newTime, REDAWorker *worker) {
  QEXEventGeneratorListenerStorage storage = posted;
  QEXNtpTime newSnooze{};
  return record.base.onEvent(&record.base, newTime, &newSnooze, &now, &now, &ZERO_TIME, &storage, worker);
}

std::vector<RecordingGenerator::Post> postsTo(const RecordingGenerator &g, const PRESPsServiceEventListener &record) {
  std::vector<RecordingGenerator::Post> out;
  for (const auto &p : g.posts) {
    if (p.listener == &record.base) out.push_back(p);
  }
  return out;
}

int g_readerMissed = 0;
int32_t g_readerMissedTotal = 0;
void onRequestedDeadlineMissed(PRESPsReaderListener *, PRESPsReader *, const void *status, REDAWorker *) {
  ++g_readerMissed;
  g_readerMissedTotal = static_cast<const PRESRequestedDeadlineMissedStatus *>(status)->totalCount;
}

class ReaderDeadlineTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    generator_ = std::make_unique<RecordingGenerator>(service_->_facade);
    manual_.now = {1000, 0};
    g_readerMissed = 0;
    g_readerMissedTotal = 0;
  }
  void TearDown() override {
    generator_.reset();
    ReaderFixture::TearDown();
  }
  void deliver(const REDAWeakReference &match, int64_t sn, uint8_t key) {
    const REDASequenceNumber first = snOf(sn), next = snOf(sn + 1);
    const QEXNtpTime t = now();
    REDAWeakReference storage = match;
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    ASSERT_EQ(1, l->onNewData(l, &first, &next, &sample(sn, key, 1), -1, &t, &storage, worker_)) << log_.text();
  }
  PRESInstanceHandle handleOf(uint8_t key) {
    auto data = makeTestSample(key, 1);
    PRESInstanceHandle h{};
    EXPECT_EQ(1, PRESCstReaderCollator_lookupInstance(collator(), data.get(), &h));
    return h;
  }
  std::unique_ptr<RecordingGenerator> generator_;
};

TEST_F(ReaderDeadlineTest, TwoMissedOfThreeInstancesReportTwoAndTheLaterHandle) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference m = addMatch(w);
  deliver(m, 1, 1);
  deliver(m, 2, 2);
  advance(8);
  deliver(m, 3, 3);  // updated later: not missed at 1010
  // The instances in the collator's iteration order, and the later of the two that miss.
  std::vector<PRESInstanceHandle> order;
  PRESCstReaderCollator_beginInstanceIteration(collator());
  while (PRESCstReaderCollatorRegisteredInstance *i = PRESCstReaderCollator_getInstanceIteration(collator())) {
    order.emplace_back();
    PRESCstReaderCollator_getInstanceHandle(collator(), &order.back(), i);
  }
  PRESCstReaderCollator_endInstanceIteration(collator());
  ASSERT_EQ(3u, order.size());
  const PRESInstanceHandle late = handleOf(3);
  PRESInstanceHandle expected{};
  for (const PRESInstanceHandle &h : order) {
    if (std::memcmp(h.keyHash, late.keyHash, sizeof h.keyHash) != 0) expected = h;
  }

  static PRESPsReaderListener listener{};
  listener.onRequestedDeadlineMissed = &onRequestedDeadlineMissed;
  reader()->listener = &listener;
  reader()->listenerMask = 0x20;
  reader()->_deadline = {10, 0};
  const uint32_t epoch = reader()->_deadlineEpoch;
  ASSERT_EQ(1, PRESPsService_updateDeadline(service_, reader(), PRES_PS_SERVICE_LEASE_ENDPOINT_READER, worker_))
      << log_.text();
  auto posts = postsTo(*generator_, service_->eventListeners.readerDeadline);
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ(1010, posts[0].time.sec) << "the earliest next deadline";
  EXPECT_EQ(0, posts[0].length);
  const auto stored = PRESPsServiceEvent_fromStorage<PRESPsServiceDeadlineEventStorage>(&posts[0].storage);
  EXPECT_EQ(epoch + 1, stored.epoch);
  EXPECT_EQ(epoch + 1, reader()->_deadlineEpoch);
  EXPECT_EQ(0, g_readerMissed);

  manual_.now = {1010, 0};
  QEXNtpTime newTime{};
  ASSERT_EQ(1, fireDeadline(service_->eventListeners.readerDeadline, posts[0].storage, now(), &newTime, worker_))
      << log_.text();
  EXPECT_EQ(1, g_readerMissed);
  EXPECT_EQ(2, g_readerMissedTotal);
  const PRESRequestedDeadlineMissedStatus &s = reader()->statuses.requestedDeadlineMissed;
  EXPECT_EQ(2, s.totalCount);
  EXPECT_EQ(0, s.totalCountChange) << "the listener took the change";
  EXPECT_EQ(0, std::memcmp(expected.keyHash, s.lastInstanceHandle.keyHash, sizeof expected.keyHash));
  EXPECT_EQ(1018, newTime.sec) << "the earliest next deadline of all three";
}

TEST_F(ReaderDeadlineTest, AChangedPeriodEndsTheOldChain) {
  reader()->_deadline = {10, 0};
  ASSERT_EQ(1, PRESPsService_updateDeadline(service_, reader(), PRES_PS_SERVICE_LEASE_ENDPOINT_READER, worker_));
  reader()->_deadline = {20, 0};
  ASSERT_EQ(1, PRESPsService_updateDeadline(service_, reader(), PRES_PS_SERVICE_LEASE_ENDPOINT_READER, worker_));
  auto posts = postsTo(*generator_, service_->eventListeners.readerDeadline);
  ASSERT_EQ(2u, posts.size());
  EXPECT_EQ(1010, posts[0].time.sec) << "no instance: a period from now";
  EXPECT_EQ(1020, posts[1].time.sec);
  QEXNtpTime newTime{};
  manual_.now = {1010, 0};
  log_.clear();
  EXPECT_EQ(0, fireDeadline(service_->eventListeners.readerDeadline, posts[0].storage, now(), &newTime, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("event epoch"));
  manual_.now = {1020, 0};
  EXPECT_EQ(1, fireDeadline(service_->eventListeners.readerDeadline, posts[1].storage, now(), &newTime, worker_));
  EXPECT_EQ(1040, newTime.sec);
  // An infinite period only ends the chain: nothing posted, the pending event stale.
  reader()->_deadline = INFINITE_TIME;
  ASSERT_EQ(1, PRESPsService_updateDeadline(service_, reader(), PRES_PS_SERVICE_LEASE_ENDPOINT_READER, worker_));
  EXPECT_EQ(2u, postsTo(*generator_, service_->eventListeners.readerDeadline).size());
  EXPECT_EQ(0, fireDeadline(service_->eventListeners.readerDeadline, posts[1].storage, now(), &newTime, worker_));
  EXPECT_EQ(0, g_readerMissed);
}

// ---------------------------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------------------------

int g_writerMissed = 0;
int32_t g_writerMissedTotal = 0;
void onOfferedDeadlineMissed(PRESPsWriterListener *, PRESPsWriter *, const void *status, REDAWorker *) {
  ++g_writerMissed;
  g_writerMissedTotal = static_cast<const PRESOfferedDeadlineMissedStatus *>(status)->totalCount;
}

class WriterDeadlineTest : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableWriter());
    listener_.onOfferedDeadlineMissed = &onOfferedDeadlineMissed;
    rw_->listener = &listener_;
    rw_->listenerMask = 0x200;
    g_writerMissed = 0;
    g_writerMissedTotal = 0;
  }
  // The deadline chain of a writer with one instance written at 1000 s and a period of 5 s.
  RecordingGenerator::Post startChain() {
    EXPECT_EQ(1, write(1)) << log_.text();
    finishAll();
    rw_->_deadline = {5, 0};
    EXPECT_EQ(1, PRESPsService_updateDeadline(service_, rw_, PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, worker_))
        << log_.text();
    auto posts = postsTo(service_->eventListeners.writerDeadline);
    EXPECT_EQ(1u, posts.size());
    return posts.empty() ? RecordingGenerator::Post{} : posts.back();
  }
  PRESPsWriterListener listener_{};
};

TEST_F(WriterDeadlineTest, AMissedDeadlineReachesTheWritersListener) {
  const RecordingGenerator::Post post = startChain();
  EXPECT_EQ(1005, post.time.sec);
  const auto stored = PRESPsServiceEvent_fromStorage<PRESPsServiceDeadlineEventStorage>(&post.storage);
  EXPECT_EQ(0, std::memcmp(&stored.endpointWR, &rw_->endpoint.selfReference, sizeof stored.endpointWR));
  manual_.now = {1005, 0};
  QEXNtpTime newTime{};
  ASSERT_EQ(1, fireDeadline(service_->eventListeners.writerDeadline, post.storage, now(), &newTime, worker_))
      << log_.text();
  // One report of every instance the history holds.
  const int32_t missed = rw_->statuses.offeredDeadlineMissed.totalCount;
  EXPECT_GE(missed, 1);
  EXPECT_EQ(1, g_writerMissed);
  EXPECT_EQ(missed, g_writerMissedTotal);
  EXPECT_EQ(0, rw_->statuses.offeredDeadlineMissed.totalCountChange) << "the listener took the change";
  EXPECT_EQ(1010, newTime.sec);
  // Without a listener (the bit still in the mask) the change waits for a read.
  rw_->listener = nullptr;
  manual_.now = {1010, 0};
  ASSERT_EQ(1, fireDeadline(service_->eventListeners.writerDeadline, post.storage, now(), &newTime, worker_));
  EXPECT_EQ(1, g_writerMissed);
  EXPECT_EQ(2 * missed, rw_->statuses.offeredDeadlineMissed.totalCount);
  EXPECT_EQ(missed, rw_->statuses.offeredDeadlineMissed.totalCountChange);
  EXPECT_NE(0u, writer_->parent.statusCondition.triggeredStatuses & 0x200u);
}

// A deadline already missed when the chain starts is reported at once; the chain's first event is
// a period after the check.
TEST_F(WriterDeadlineTest, ADeadlineAlreadyMissedIsReportedWhenTheChainStarts) {
  ASSERT_EQ(1, write(1)) << log_.text();
  finishAll();
  rw_->_deadline = {5, 0};
  manual_.now = {1006, 0};
  ASSERT_EQ(1, PRESPsService_updateDeadline(service_, rw_, PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, worker_))
      << log_.text();
  EXPECT_EQ(1, g_writerMissed);
  EXPECT_GE(rw_->statuses.offeredDeadlineMissed.totalCount, 1);
  auto posts = postsTo(service_->eventListeners.writerDeadline);
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ(1011, posts[0].time.sec);
}

// A batching writer (batches of one sample, a history of one batch, a flush delay of 1 s) with
// the deadline listener.
class BatchingWriterDeadlineTest : public BatchWriterFixture {
 protected:
  void SetUp() override {
    BatchWriterFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(enableBatching(1, 1, QEXNtpTime{1, 0}));
    listener_.onOfferedDeadlineMissed = &onOfferedDeadlineMissed;
    rw_->listener = &listener_;
    rw_->listenerMask = 0x200;
    g_writerMissed = 0;
    g_writerMissedTotal = 0;
  }
  PRESPsWriterListener listener_{};
};

// A batching writer flushes its open batch first. A flush that timed out skips this check only:
// the chain goes on at now + period, so later missed deadlines are still reported; any other
// failure ends the chain.
TEST_F(BatchingWriterDeadlineTest, ABatchFlushTimeOutKeepsTheChain) {
  int32_t fr = 0;
  ASSERT_EQ(1, batchWrite(1, 1, &fr)) << log_.text();
  // The second batch cannot go out: the first fills the history until acknowledged.
  ASSERT_EQ(1, batchWrite(1, 2, &fr)) << log_.text();
  ASSERT_EQ(1u, reliableWrites().size());
  rw_->_deadline = {5, 0};
  ASSERT_EQ(1, PRESPsService_updateDeadline(service_, rw_, PRES_PS_SERVICE_LEASE_ENDPOINT_WRITER, worker_))
      << log_.text();
  auto posts = postsTo(service_->eventListeners.writerDeadline);
  ASSERT_EQ(1u, posts.size());
  g_writerMissed = 0;
  manual_.now = {1005, 0};
  QEXNtpTime newTime{};
  EXPECT_EQ(1, fireDeadline(service_->eventListeners.writerDeadline, posts[0].storage, now(), &newTime, worker_))
      << log_.text();
  EXPECT_EQ(1u, reliableWrites().size()) << "the flush timed out";
  EXPECT_EQ(1010, newTime.sec);
  EXPECT_EQ(0, g_writerMissed) << "this check was skipped";
  // Once acknowledged, the next firing flushes and reports.
  acknowledgeUpTo(REDASequenceNumber{0, 2});
  manual_.now = {1010, 0};
  EXPECT_EQ(1, fireDeadline(service_->eventListeners.writerDeadline, posts[0].storage, now(), &newTime, worker_))
      << log_.text();
  EXPECT_EQ(2u, reliableWrites().size());
  EXPECT_EQ(1, g_writerMissed);
  // Another failure (the flush event cannot be disarmed) ends the chain with its line.
  batchGenerator_.answer = 0;
  log_.clear();
  EXPECT_EQ(0, fireDeadline(service_->eventListeners.writerDeadline, posts[0].storage, now(), &newTime, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("!flush batch")) << log_.text();
}

TEST_F(WriterDeadlineTest, AWriterThatIsNotEnabledEndsItsChain) {
  const RecordingGenerator::Post post = startChain();
  QEXNtpTime newTime{};
  manual_.now = {1005, 0};
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, fireDeadline(service_->eventListeners.writerDeadline, post.storage, now(), &newTime, worker_));
  writer_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_EQ(0, g_writerMissed);
  // The writer's period made infinite: its chain ends at the next firing.
  rw_->_deadline = INFINITE_TIME;
  EXPECT_EQ(0, fireDeadline(service_->eventListeners.writerDeadline, post.storage, now(), &newTime, worker_));
  EXPECT_EQ(0, g_writerMissed);
}

}  // namespace
}  // namespace korvane::test
