// The reader queue listener and the availability time-outs over the fixture's keyed reader, whose
// collator keeps virtual writers (virtual reliability) and is handed the service's listener: the
// waits a store asks to time, the events that fire them on the injected clock, what they release
// to the application and how they re-arm.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/reader/reader_queue_listener.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/group_record.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

class ReaderQueueListenerTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    generator_ = std::make_unique<RecordingGenerator>(service_->_facade);
  }
  void TearDown() override {
    generator_.reset();
    ReaderFixture::TearDown();
  }

  // The reader's collator again, keeping virtual writers with the two time-outs; with a line quorum,
  // requiring that many writers of the endpoint group "line".
  void useTimeouts(const QEXNtpTime &dataTimeout, const QEXNtpTime &endpointTimeout = {0, 0}, int32_t lineQuorum = 0) {
    lineGroup_[0] = {const_cast<char *>("line"), lineQuorum};
    ASSERT_NE(nullptr, remakeCollator(
                           reader_,
                           [&](PRESCstReaderCollatorProperty &p) {
                             p.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
                             p.maxDataAvailabilityWaitingTime = dataTimeout;
                             p.maxEndpointAvailabilityWaitingTime = endpointTimeout;
                             if (lineQuorum > 0) {
                               p.requiredMatchedEndpointGroups = {1, 1, lineGroup_, sizeof lineNames_, 5, lineNames_};
                             }
                           },
                           true));
  }
  PRESReaderQueueVirtualWriterList *list() { return PRESCstReaderCollator_getVirtualWriterList(collator()); }

  // A DATA of the pair with its virtual sequence number, as the reliable protocol hands it over.
  int deliver(const REDAWeakReference &match, int64_t sn, int64_t virtualSn, uint8_t key, int32_t value) {
    const REDASequenceNumber first = snOf(sn);
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t = now();
    MIGGeneratorSample &data = sample(sn, key, value);
    data.virtualSn = snOf(virtualSn);
    REDAWeakReference storage = match;
    COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
    return l->onNewData(l, &first, &next, &data, -1, &t, &storage, worker_);
  }

  std::vector<RecordingGenerator::Post> postsTo(const PRESPsServiceEventListener &record) {
    std::vector<RecordingGenerator::Post> out;
    for (const RecordingGenerator::Post &p : generator_->posts) {
      if (p.listener == &record.base) out.push_back(p);
    }
    return out;
  }

  // Fires a recorded post's event as the generator would at the clock's now; the handler's result,
  // with the time it asks to fire again at.
  int32_t fire(const RecordingGenerator::Post &post, QEXNtpTime *newTime) {
    QEXEventGeneratorListenerStorage storage = post.storage;
    QEXNtpTime snooze{0, 0};
    QEXNtpTime newSnooze{-1, 0};
    const QEXNtpTime at = now();
    *newTime = {-1, 0};
    const int32_t result =
        post.listener->onEvent(post.listener, newTime, &newSnooze, &at, &post.time, &snooze, &storage, worker_);
    if (result != 0) {
      EXPECT_EQ(0, QEXNtpTime_compare(newSnooze, QEXNtpTime{0, 0})) << "re-armed with no snooze";
    }
    return result;
  }
  void setClock(const QEXNtpTime &t) { manual_.now = t; }
  static QEXNtpTime plus(const QEXNtpTime &t, int32_t sec) { return QEXNtpTime_add(t, QEXNtpTime{sec, 0}); }
  static PRESPsServiceAvailabilityEventStorage eventOf(const RecordingGenerator::Post &post) {
    return PRESPsServiceEvent_fromStorage<PRESPsServiceAvailabilityEventStorage>(&post.storage);
  }
  std::vector<PRESReaderQueueVirtualSample *> waitingSamples() {
    std::vector<PRESReaderQueueVirtualSample *> out;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&list()->dataAvailabilityWaitList); n != nullptr; n = n->next) {
      out.push_back(reinterpret_cast<PRESReaderQueueVirtualSample *>(n));
    }
    return out;
  }
  // Counts the data-available notifications of the reader.
  void countDataAvailable() {
    dataAvailable_ = 0;
    listener_.onDataAvailable = [](PRESPsReaderListener *, PRESPsReader *, REDAWorker *) { ++dataAvailable_; };
    reader()->listener = &listener_;
    reader()->listenerMask = 0x80;
  }

  std::unique_ptr<RecordingGenerator> generator_;
  PRESEndpointGroup lineGroup_[1] = {};
  char lineNames_[5] = "line";
  PRESPsReaderListener listener_{};
  static inline int dataAvailable_ = 0;
};

bool sameTime(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b) == 0; }

// Four virtual writers, each with a sample held for an earlier one that its second writer may
// still send, one second apart. Every waiting sample is timed from its own arrival; only the first
// posts, and the event handles all expired samples in one firing and re-arms for the next.
TEST_F(ReaderQueueListenerTest, ExpiredVirtualSamplesAreReleasedTogetherAndTheEventReArmsForTheNext) {
  useTimeouts({5, 0});
  countDataAvailable();
  const QEXNtpTime t0 = now();
  for (uint32_t i = 1; i <= 4; ++i) {
    const MIGRtpsGuid v = guidOf(100 + i, 0x00000102u);
    FixtureRemoteWriter &sending = addRemoteWriter(i, 1, 0, &v);
    addMatch(addRemoteWriter(10 + i, 1, 0, &v));
    EXPECT_EQ(1, deliver(addMatch(sending), 1, 2, static_cast<uint8_t>(i), static_cast<int32_t>(i))) << log_.text();
    advance(1);
  }
  const std::vector<PRESReaderQueueVirtualSample *> waiting = waitingSamples();
  ASSERT_EQ(4u, waiting.size()) << "each sample waits for virtual number 1";
  for (size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_TRUE(sameTime(plus(t0, static_cast<int32_t>(i)), waiting[i]->waitStartTime))
        << "sample " << i << " timed from its own arrival";
  }
  EXPECT_EQ(0, takeAllCount());
  EXPECT_EQ(0, dataAvailable_);

  const std::vector<RecordingGenerator::Post> posts = postsTo(service_->eventListeners.dataAvailabilityTimeout);
  ASSERT_EQ(1u, posts.size()) << "only the first waiting sample posts";
  EXPECT_TRUE(sameTime(plus(t0, 5), posts[0].time));
  EXPECT_EQ(static_cast<int32_t>(sizeof(REDAWeakReference)), posts[0].length) << "one pending event per reader";
  const PRESPsServiceAvailabilityEventStorage event = eventOf(posts[0]);
  EXPECT_EQ(0, std::memcmp(&event.targetWR, &reinterpret_cast<PRESPsReader *>(reader_)->selfReference,
                           sizeof event.targetWR));
  EXPECT_EQ(0, event.isGroupScope);
  EXPECT_EQ(1, event.isKeyed);

  // Before the first expiry nothing goes; the event stays at the first sample's expiry.
  QEXNtpTime next{};
  setClock(plus(t0, 4));
  EXPECT_EQ(1, fire(posts[0], &next));
  EXPECT_TRUE(sameTime(plus(t0, 5), next));
  EXPECT_EQ(4u, waitingSamples().size());
  // Three expired: all three in one firing, delivered, and the event re-armed for the fourth.
  setClock(plus(t0, 7));
  EXPECT_EQ(1, fire(posts[0], &next)) << log_.text();
  EXPECT_TRUE(sameTime(plus(t0, 8), next)) << next.sec - t0.sec;
  ASSERT_EQ(1u, waitingSamples().size());
  EXPECT_EQ(waiting[3], waitingSamples()[0]);
  EXPECT_EQ(3, dataAvailable_);
  EXPECT_EQ(3, takeAllCount());
  // The fourth at its own expiry; then the event ends.
  setClock(plus(t0, 8));
  EXPECT_EQ(0, fire(posts[0], &next));
  EXPECT_TRUE(waitingSamples().empty());
  EXPECT_EQ(1, takeAllCount());
  EXPECT_EQ(4, dataAvailable_);
  reader()->listener = nullptr;
}

// A wait the service cannot time (the post fails) holds nothing back.
TEST_F(ReaderQueueListenerTest, AWaitThatCannotBeTimedHoldsNothingBack) {
  useTimeouts({5, 0});
  generator_->answer = 0;
  const MIGRtpsGuid v = guidOf(100, 0x00000102u);
  FixtureRemoteWriter &sending = addRemoteWriter(1, 1, 0, &v);
  addMatch(addRemoteWriter(2, 1, 0, &v));
  log_.clear();
  EXPECT_EQ(1, deliver(addMatch(sending), 1, 2, 1, 1));
  EXPECT_TRUE(log_.contains("!add event")) << log_.text();
  EXPECT_TRUE(waitingSamples().empty());
  EXPECT_EQ(1, takeAllCount());
}

// A virtual writer whose required group ("line") never gets its writer: the endpoint time-out
// releases it as if the group were complete, and what it held is delivered.
TEST_F(ReaderQueueListenerTest, AnEndpointTimeOutReleasesAWriterWhoseGroupsStayIncomplete) {
  useTimeouts({0, 0}, {10, 0}, 1);
  countDataAvailable();
  const QEXNtpTime t0 = now();
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference m = addMatch(w);
  EXPECT_EQ(1, deliver(m, 1, 1, 1, 1));
  EXPECT_EQ(1, deliver(m, 2, 3, 2, 3)) << log_.text();
  EXPECT_EQ(1, takeAllCount()) << "the first in order; the one after the gap waits for the group";
  PRESReaderQueueVirtualWriter *vw =
      PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list());
  ASSERT_NE(nullptr, vw);
  EXPECT_TRUE(sameTime(t0, vw->endpointAvailabilityStartTime));
  const std::vector<RecordingGenerator::Post> posts =
      postsTo(service_->eventListeners.virtualWriterAvailabilityTimeout);
  ASSERT_EQ(1u, posts.size());
  EXPECT_TRUE(sameTime(plus(t0, 10), posts[0].time));
  EXPECT_EQ(PRES_PS_SERVICE_AVAILABILITY_KIND_ENDPOINT, eventOf(posts[0]).kind);
  EXPECT_TRUE(postsTo(service_->eventListeners.secondVirtualWriterAvailabilityTimeout).empty());

  QEXNtpTime next{};
  setClock(plus(t0, 9));
  EXPECT_EQ(1, fire(posts[0], &next));
  EXPECT_TRUE(sameTime(plus(t0, 10), next));
  EXPECT_EQ(0, vw->endpointWaitOver);
  setClock(plus(t0, 10));
  const int before = dataAvailable_;
  EXPECT_EQ(0, fire(posts[0], &next)) << "no other writer waits";
  EXPECT_EQ(1, vw->endpointWaitOver);
  EXPECT_EQ(1, vw->initialDataWaitOver);
  EXPECT_EQ(0, vw->allRequiredGroupsMatched) << "released, not completed";
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list()));
  EXPECT_EQ(before + 1, dataAvailable_);
  EXPECT_EQ(1, takeAllCount());
  reader()->listener = nullptr;
}

// The group completes two seconds after the virtual writer began to wait for it: the wait for
// initial data counts from then, not from the start of the endpoint wait.
TEST_F(ReaderQueueListenerTest, TheInitialDataTimeOutCountsFromWhenTheGroupsCompleted) {
  useTimeouts({3, 0}, {10, 0}, 1);
  const QEXNtpTime t0 = now();
  const MIGRtpsGuid v = guidOf(100, 0x00000102u);
  FixtureRemoteWriter &other = addRemoteWriter(1, 1, 0, &v);
  EXPECT_EQ(1, deliver(addMatch(other), 1, 1, 1, 1)) << log_.text();
  PRESReaderQueueVirtualWriter *vw =
      PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(list());
  ASSERT_NE(nullptr, vw);
  advance(2);
  FixtureRemoteWriter &line = addRemoteWriter(2, 1, 0, &v, "line");
  EXPECT_EQ(1, deliver(addMatch(line), 1, 2, 1, 2)) << log_.text();
  ASSERT_EQ(vw, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(list()))
      << "the group is complete";
  EXPECT_TRUE(sameTime(t0, vw->endpointAvailabilityStartTime));
  EXPECT_TRUE(sameTime(plus(t0, 2), vw->initialDataAvailabilityStartTime));
  const std::vector<RecordingGenerator::Post> posts =
      postsTo(service_->eventListeners.secondVirtualWriterAvailabilityTimeout);
  ASSERT_EQ(1u, posts.size());
  EXPECT_TRUE(sameTime(plus(t0, 5), posts[0].time));
  EXPECT_EQ(PRES_PS_SERVICE_AVAILABILITY_KIND_INITIAL_DATA, eventOf(posts[0]).kind);
  EXPECT_NE(posts[0].listener, &service_->eventListeners.virtualWriterAvailabilityTimeout.base)
      << "the two waits of one writer are two events";

  // Three seconds after the endpoint wait began the initial-data wait is not over yet.
  QEXNtpTime next{};
  setClock(plus(t0, 4));
  EXPECT_EQ(1, fire(posts[0], &next));
  EXPECT_TRUE(sameTime(plus(t0, 5), next));
  EXPECT_EQ(0, vw->initialDataWaitOver);
  setClock(plus(t0, 5));
  EXPECT_EQ(0, fire(posts[0], &next)) << log_.text();
  EXPECT_EQ(1, vw->initialDataWaitOver);
  EXPECT_EQ(nullptr,
            PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(list()));
}

// With group access scope the waits are timed through the subscriber, whose record holds the
// list its readers share; a subscriber no longer alive ends the event without a word.
TEST_F(ReaderQueueListenerTest, AGroupScopeReaderIsTimedThroughItsSubscriber) {
  reader()->_groupAccessScope = PRES_GROUP_PRESENTATION_QOS;
  useTimeouts({5, 0});
  auto *group = reinterpret_cast<PRESPsReaderGroup *>(subscriber_);
  auto shareList = [&](PRESReaderQueueVirtualWriterList *shared) {
    ASSERT_TRUE(modifyRecord<PRESPsServiceReaderGroupRW>(
        service_->tables.readerGroupCursor[0], group->selfReference,
        [&](PRESPsServiceReaderGroupRW &rw, const void *, const void *) { rw.virtualWriterList = shared; }));
  };
  shareList(list());
  const int32_t groupState = group->_parent._parent.state.load();
  group->_parent._parent.state.store(PRES_ENTITY_STATE_ENABLED);
  const QEXNtpTime t0 = now();
  auto waitingSampleOf = [&](uint32_t n) {
    const MIGRtpsGuid v = guidOf(100 + n, 0x00000102u);
    FixtureRemoteWriter &sending = addRemoteWriter(n, 1, 0, &v);
    addMatch(addRemoteWriter(10 + n, 1, 0, &v));
    EXPECT_EQ(1, deliver(addMatch(sending), 1, 2, static_cast<uint8_t>(n), static_cast<int32_t>(n)));
  };
  waitingSampleOf(1);
  const std::vector<RecordingGenerator::Post> posts = postsTo(service_->eventListeners.dataAvailabilityTimeout);
  ASSERT_EQ(1u, posts.size());
  const PRESPsServiceAvailabilityEventStorage event = eventOf(posts[0]);
  EXPECT_EQ(0, std::memcmp(&event.targetWR, &group->selfReference, sizeof event.targetWR));
  EXPECT_EQ(1, event.isGroupScope);
  QEXNtpTime next{};
  setClock(plus(t0, 5));
  EXPECT_EQ(0, fire(posts[0], &next)) << log_.text();
  EXPECT_EQ(1, takeAllCount());

  waitingSampleOf(2);
  group->_parent._parent.state.store(PRES_ENTITY_STATE_CREATED);
  log_.clear();
  setClock(plus(t0, 20));
  EXPECT_EQ(0, fire(posts[0], &next));
  EXPECT_EQ(std::string(), log_.text());
  EXPECT_EQ(1u, waitingSamples().size()) << "nothing was released";

  group->_parent._parent.state.store(groupState);
  shareList(nullptr);
}

// An event whose reader is gone, or no longer enabled, ends at its firing.
TEST_F(ReaderQueueListenerTest, AnEventOfAReaderThatIsGoneEnds) {
  useTimeouts({5, 0});
  RecordingGenerator::Post post{};
  post.listener = &service_->eventListeners.dataAvailabilityTimeout.base;
  PRESPsServiceAvailabilityEventStorage event{};
  event.targetWR = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  event.isKeyed = 1;
  QEXNtpTime next{};
  reader_->parent.state.store(PRES_ENTITY_STATE_DESTROYED);
  post.storage = PRESPsServiceEvent_toStorage(event);
  log_.clear();
  EXPECT_EQ(0, fire(post, &next));
  EXPECT_TRUE(log_.contains("pres psReader already destroyed")) << log_.text();
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  // A record no longer in the table.
  event.targetWR = REDAWeakReference{};
  post.storage = PRESPsServiceEvent_toStorage(event);
  log_.clear();
  EXPECT_EQ(0, fire(post, &next));
  EXPECT_TRUE(log_.contains("!goto WR pres psReader")) << log_.text();
  // With nothing waiting the event ends quietly.
  event.targetWR = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  post.storage = PRESPsServiceEvent_toStorage(event);
  EXPECT_EQ(0, fire(post, &next));
}

}  // namespace
}  // namespace korvane::test
