// The presentation topic: names and type information, property changes before and after enable,
// and the inconsistent-topic status end to end: counting, reading and resetting, the choice of
// listener, delivery through the participant's events (fired here by hand on a passive
// generator), and the status condition when no listener takes it.
#include "presentation/participant/topics/topic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/tests/participant/topics/topic_fixture.h"

namespace korvane::test {
namespace {

// A listener that records what it was called with; it may read the status (with reset) from
// inside the call, as applications do.
struct RecordingTopicListener {
  // The data pointer is this recorder, so a copied listener struct still reports to the original
  // object.
  PRESTopicListener listener{&onInconsistentTopic, this};
  std::vector<PRESInconsistentTopicStatus> calls;
  bool readInside = false;
  int insideReadResult = -1;
  PRESInconsistentTopicStatus insideRead{-1, -1};

  static void onInconsistentTopic(void *data, PRESTopic *topic, const PRESInconsistentTopicStatus *status,
                                  REDAWorker *worker) {
    auto *me = static_cast<RecordingTopicListener *>(data);
    // Stored before the optional read, so calls holds the values as delivered even when the
    // listener resets the status.
    me->calls.push_back(*status);
    // insideReadResult stays -1 when no read is made, which keeps "never tried" apart from the
    // failure result 0.
    if (me->readInside) me->insideReadResult = PRESTopic_getInconsistentTopicStatus(topic, &me->insideRead, 1, worker);
  }
};

// The participant is enabled in SetUp, while each test decides when its topics are. The two
// recorders show which listener a change reached.
class TopicStatusTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    enableParticipant();
  }
  void setParticipantListener(PRESStatusKind mask) {
    // Copies the listener struct, whose data still points at participantRecorder_. Writing the
    // participant's fields directly installs the listener without any delivery of pending changes,
    // so a test can choose the path that delivers them.
    participantListener_.topicListener = participantRecorder_.listener;
    me_->listener = &participantListener_;
    me_->listenerMask = mask;
  }
  // Returns the library's result unchecked, because some tests expect 0: for a topic that is not
  // enabled, or when no event can be posted.
  int count(PRESTopic *topic) {
    return PRESParticipant_incrementInconsistentTopicCount(me_.get(), &topic->localTopicWR, worker_);
  }
  // With reset 1 the change goes back to 0 after it has been copied out, while the total is kept.
  // The -1 start values show up in the test if the call fails without filling them in.
  PRESInconsistentTopicStatus read(PRESTopic *topic, int reset) {
    PRESInconsistentTopicStatus s{-1, -1};
    EXPECT_EQ(1, PRESTopic_getInconsistentTopicStatus(topic, &s, reset, worker_));
    return s;
  }
  // An enabled topic whose own listener takes the status.
  PRESTopic *createHeard(const char *name) {
    PRESTopic *topic = create(name, "Shape", PRES_TOPIC_KIND_USER, nullptr, &topicRecorder_.listener,
                              PRES_INCONSISTENT_TOPIC_STATUS);
    EXPECT_NE(nullptr, topic);
    if (topic != nullptr) {
      EXPECT_EQ(1, PRESTopic_enable(topic, nullptr, worker_));
    }
    return topic;
  }
  // Looks at the condition's bits directly, so checking it neither reads nor resets the status
  // itself.
  bool conditionSet(PRESTopic *topic) {
    return (topic->parent.statusCondition.triggeredStatuses & PRES_INCONSISTENT_TOPIC_STATUS) != 0;
  }
  RecordingTopicListener topicRecorder_;
  RecordingTopicListener participantRecorder_;
  PRESParticipantListener participantListener_{};
};

TEST_F(TopicStatusTest, ATopicListenerGetsTheChangeOnTheEventNotOnTheCaller) {
  PRESTopic *topic = createHeard("Heard");
  ASSERT_NE(nullptr, topic);
  ASSERT_EQ(1, count(topic));
  EXPECT_TRUE(topicRecorder_.calls.empty()) << "never called on the counting thread";
  // Between the count and the event the change is already visible as pending; the delivery clears
  // it, which the same query after fire() confirms with 0.
  EXPECT_EQ(PRES_INCONSISTENT_TOPIC_STATUS, PRESTopic_getStatusChanges(topic, worker_));
  fire();
  ASSERT_EQ(1u, topicRecorder_.calls.size());
  // One count gives total 1 and change 1. The listener gets a copy made before the reset, so it
  // sees change 1 while the record read afterwards shows total 1 and change 0.
  EXPECT_EQ(1, topicRecorder_.calls[0].totalCount);
  EXPECT_EQ(1, topicRecorder_.calls[0].totalCountChange) << "the copy carries the change before the reset";
  EXPECT_EQ(0u, PRESTopic_getStatusChanges(topic, worker_));
  const PRESInconsistentTopicStatus s = read(topic, 0);
  EXPECT_EQ(1, s.totalCount);
  EXPECT_EQ(0, s.totalCountChange);
  EXPECT_FALSE(conditionSet(topic)) << "a listener took it";
  EXPECT_TRUE(participantRecorder_.calls.empty());
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

TEST_F(TopicStatusTest, WithoutListenersTheChangesWaitOnTheStatusCondition) {
  PRESTopic *topic = createEnabled("Quiet");
  ASSERT_NE(nullptr, topic);
  ASSERT_EQ(1, count(topic));
  ASSERT_EQ(1, count(topic));
  // The events run but nobody takes the status, so both counts stay pending and raise the
  // condition instead of being dropped.
  fire();
  EXPECT_EQ(PRES_INCONSISTENT_TOPIC_STATUS, PRESTopic_getStatusChanges(topic, worker_));
  EXPECT_TRUE(conditionSet(topic));
  const PRESInconsistentTopicStatus s = read(topic, 1);
  EXPECT_EQ(2, s.totalCount);
  EXPECT_EQ(2, s.totalCountChange);
  EXPECT_EQ(0u, PRESTopic_getStatusChanges(topic, worker_));
  EXPECT_FALSE(conditionSet(topic)) << "the read with reset cleared the condition";
  // The total survives the reset; only the change since the last read starts again from 0.
  EXPECT_EQ(2, read(topic, 0).totalCount);

  // Pending changes go to a listener installed later, at once through an event.
  ASSERT_EQ(1, count(topic));
  ASSERT_EQ(1, count(topic));
  // No new count is needed: installing the listener is enough to post the event. The total goes
  // from 2 to 4, but the change is 2 because the earlier read reset it, and the two counts arrive
  // in a single call.
  ASSERT_EQ(1, PRESTopic_setListener(topic, nullptr, &topicRecorder_.listener, PRES_INCONSISTENT_TOPIC_STATUS,
                                     worker_));
  EXPECT_EQ(&topicRecorder_.listener, PRESTopic_getListener(topic, worker_));
  fire();
  ASSERT_EQ(1u, topicRecorder_.calls.size());
  EXPECT_EQ(4, topicRecorder_.calls[0].totalCount);
  EXPECT_EQ(2, topicRecorder_.calls[0].totalCountChange);
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

// Which listener takes a change, by the topic's mask and kind and the participant's listener.
struct RouteCase {
  const char *name;
  bool topicListener;
  PRESStatusKind topicMask;
  uint32_t kind;
  PRESStatusKind participantMask;
  int expectTopic;
  int expectParticipant;
};

// TopicStatusTest is not itself parameterized, so WithParamInterface supplies GetParam next to it.
class TopicStatusRouteTest : public TopicStatusTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(TopicStatusRouteTest, TheChangeGoesToTheListenerThatTakesIt) {
  const RouteCase c = GetParam();
  setParticipantListener(c.participantMask);
  PRESTopic *topic = create("Routed", "Shape", c.kind, nullptr, c.topicListener ? &topicRecorder_.listener : nullptr,
                            c.topicMask);
  ASSERT_NE(nullptr, topic);
  ASSERT_EQ(1, PRESTopic_enable(topic, nullptr, worker_));
  ASSERT_EQ(1, count(topic));
  fire();
  EXPECT_EQ(c.expectTopic, static_cast<int>(topicRecorder_.calls.size()));
  EXPECT_EQ(c.expectParticipant, static_cast<int>(participantRecorder_.calls.size()));
  // When neither listener is expected, one count must leave the condition set and a change of 1.
  // When either takes the call, the condition stays clear and the change is back to 0.
  const bool nobody = c.expectTopic + c.expectParticipant == 0;
  EXPECT_EQ(nobody, conditionSet(topic));
  EXPECT_EQ(nobody ? 1 : 0, read(topic, 0).totalCountChange);
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

// The topic's mask decides first. With its bit set but no listener, the change stops there and the
// result is 0, 0 although the participant's mask has the bit. With the topic's mask at 0, a user
// topic falls through and gives 0, 1, while a builtin topic does not.
INSTANTIATE_TEST_SUITE_P(
    Routes, TopicStatusRouteTest,
    ::testing::Values(RouteCase{"TopicListenerFirst", true, 0x1, PRES_TOPIC_KIND_USER, 0x1, 1, 0},
                      RouteCase{"TopicMaskWithoutListenerGoesToNobody", false, 0x1, PRES_TOPIC_KIND_USER, 0x1, 0, 0},
                      RouteCase{"TopicWithoutMaskFallsToTheParticipant", true, 0x0, PRES_TOPIC_KIND_USER, 0x1, 0, 1},
                      RouteCase{"BuiltinTopicsNeverReachTheParticipant", false, 0x0, PRES_TOPIC_KIND_BUILTIN, 0x1, 0,
                                0},
                      RouteCase{"ParticipantWithoutTheBitTakesNothing", false, 0x0, PRES_TOPIC_KIND_USER, 0x2, 0, 0}),
    [](const ::testing::TestParamInfo<RouteCase> &info) { return info.param.name; });

TEST_F(TopicStatusTest, ATopicThatIsNotEnabledIsNotCounted) {
  PRESTopic *topic = create("Idle", "Shape", PRES_TOPIC_KIND_USER, nullptr, &topicRecorder_.listener,
                            PRES_INCONSISTENT_TOPIC_STATUS);
  ASSERT_NE(nullptr, topic);
  // The count is refused with 0 and leaves no trace: both the total and the pending changes are
  // still 0.
  EXPECT_EQ(0, count(topic));
  EXPECT_EQ(0, read(topic, 0).totalCount);
  EXPECT_EQ(0u, PRESTopic_getStatusChanges(topic, worker_));
  const PRESInconsistentTopicStatus status{5, 5};
  EXPECT_EQ(0, PRESTopic_setInconsistentTopicStatus(topic, nullptr, &status, worker_));
  EXPECT_TRUE(log_.contains("!((me->parent).state == PRES_ENTITY_STATE_ENABLED)"));
  EXPECT_EQ(0, PRESTopic_callListener(topic, nullptr, PRES_INCONSISTENT_TOPIC_STATUS, worker_));
  // The same message also covers a topic that exists but is not enabled, so this text alone does
  // not prove that a topic was destroyed.
  EXPECT_TRUE(log_.contains("localTopic already destroyed")) << log_.text();
  // Succeeds even though the topic is still not enabled, since a status other than the
  // inconsistent-topic one has no listener to call here.
  EXPECT_EQ(1, PRESTopic_callListener(topic, nullptr, 0x2, worker_)) << "other statuses: nothing to do";
  ASSERT_EQ(1, PRESTopic_enable(topic, nullptr, worker_));
  EXPECT_EQ(1, PRESTopic_setInconsistentTopicStatus(topic, nullptr, &status, worker_));
  // No fire() is needed: the listener has already run when the call returns, with the change of 5
  // set just above.
  EXPECT_EQ(1, PRESTopic_callListener(topic, nullptr, PRES_INCONSISTENT_TOPIC_STATUS, worker_));
  ASSERT_EQ(1u, topicRecorder_.calls.size()) << "the explicit call delivers on the caller's thread";
  EXPECT_EQ(5, topicRecorder_.calls[0].totalCountChange);
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

// A listener may read and reset the status of its topic from inside the call, whether the
// invoke event, the participant's catch-up walk ("notify") or an explicit call delivers it.
TEST_F(TopicStatusTest, AListenerMayResetTheStatusFromEveryPath) {
  // Both recorders read with reset from inside the call, so each path must be able to reach the
  // topic's record again while it is delivering.
  participantRecorder_.readInside = true;
  topicRecorder_.readInside = true;
  PRESTopic *topic = createHeard("Reset");
  ASSERT_NE(nullptr, topic);
  ASSERT_EQ(1, count(topic));
  fire();
  ASSERT_EQ(1u, topicRecorder_.calls.size());
  EXPECT_EQ(1, topicRecorder_.insideReadResult) << "invoke path: " << log_.text();
  EXPECT_EQ(1, topicRecorder_.insideRead.totalCount);

  // The participant's catch-up: a pending change on a topic without a mask of its own.
  PRESTopic *quiet = createEnabled("Pending");
  ASSERT_NE(nullptr, quiet);
  ASSERT_EQ(1, count(quiet));
  ASSERT_EQ(1, count(quiet));
  // Installed only after the two counts, so that they are still pending when the catch-up starts.
  setParticipantListener(PRES_INCONSISTENT_TOPIC_STATUS);
  QEXEventGeneratorListenerStorage storage{};
  QEXNtpTime t{0, 0}, s{0, 0};
  log_.clear();
  // The handler is called directly instead of through fire(), so that this delivery can come only
  // from the walk. The topic has mask 0 and is of user kind, so its two counts reach the
  // participant's listener as one call with change 2.
  EXPECT_EQ(0, PRESParticipant_notifyInconsistentTopicListenerEvent(&me_->notifyInconsistentTopicListener.base, &t,
                                                                    &s, &t, &t, &s, &storage, worker_));
  ASSERT_EQ(1u, participantRecorder_.calls.size());
  EXPECT_EQ(2, participantRecorder_.calls[0].totalCountChange);
  EXPECT_EQ(1, participantRecorder_.insideReadResult) << "notify path: " << log_.text();
  EXPECT_EQ(2, participantRecorder_.insideRead.totalCount);
  // The change is 0 after the walk, so the same two counts would not be delivered a second time.
  EXPECT_EQ(0, read(quiet, 0).totalCountChange);

  // The explicit call.
  topicRecorder_.insideReadResult = -1;
  // Total and change differ on purpose: the inside read must return the 7 that was set, not a
  // number derived from earlier counts.
  const PRESInconsistentTopicStatus set{7, 3};
  ASSERT_EQ(1, PRESTopic_setInconsistentTopicStatus(topic, nullptr, &set, worker_));
  ASSERT_EQ(1, PRESTopic_callListener(topic, nullptr, PRES_INCONSISTENT_TOPIC_STATUS, worker_));
  EXPECT_EQ(1, topicRecorder_.insideReadResult) << "explicit path: " << log_.text();
  EXPECT_EQ(7, topicRecorder_.insideRead.totalCount);
  for (PRESTopic *t2 : {topic, quiet}) ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, t2, worker_));
}

TEST_F(TopicStatusTest, AnEventForADestroyedTopicIsDropped) {
  PRESTopic *topic = createHeard("Gone");
  ASSERT_NE(nullptr, topic);
  ASSERT_EQ(1, count(topic));
  // Destroyed while its event is still waiting, so the event runs with a weak reference whose
  // record has gone. It must end without a listener call and without logging a failed lookup.
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  log_.clear();
  fire();
  EXPECT_TRUE(topicRecorder_.calls.empty());
  EXPECT_FALSE(log_.contains("!goto WR")) << log_.text();
  // Without an event generator the post fails and says so.
  PRESTopic *other = createHeard("NoEvents");
  ASSERT_NE(nullptr, other);
  // Taking the facade away leaves the participant without a generator, so the count returns 0
  // after the failed post. The facade is put back before the topic is destroyed.
  me_->facade = nullptr;
  EXPECT_EQ(0, count(other));
  EXPECT_TRUE(log_.contains("!add event"));
  me_->facade = &facade_;
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, other, worker_));
}

// Names, type information and property changes.
class TopicPropertyTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    enableParticipant();
    addService(1, service_);
  }
  PRESTopicProperty property(std::initializer_list<uint8_t> bytes = {}) {
    PRESTopicProperty p;
    PRESTopicProperty_getDefault(&p);
    data_.assign(bytes);
    // An empty list becomes length 0 with a null buffer, which is how the tests express "no topic
    // data".
    p.mutable_part.topicData = {static_cast<uint32_t>(data_.size()), static_cast<uint32_t>(data_.size()),
                                data_.empty() ? nullptr : data_.data()};
    return p;
  }
  int notified() {
    int n = 0;
    // Each matching entry adds 1 because the comparison converts to 0 or 1; other service calls in
    // the journal are ignored.
    for (const std::string &j : journal_) n += j == "ps:notifyOfTopicDataChange";
    return n;
  }
  // Shows whether topic data occupies a pool buffer: 1 after three octets are stored, 0 after they
  // are replaced by empty data.
  int poolBuffersInUse() {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(me_->topicDataPool, &info);
    return info.buffersInUse;
  }
  std::vector<std::string> journal_;
  RecordingPubSubService service_{"ps", &journal_};
  std::vector<uint8_t> data_;
};

TEST_F(TopicPropertyTest, AnEnabledTopicChangesOnlyItsMutablePart) {
  PRESTopic *topic = create("Prop");
  ASSERT_NE(nullptr, topic);
  PRESTopicProperty p = property();
  p.immutable_part.reliability.kind = 2;
  int failReason = 0;
  // The topic is not enabled yet, so even the immutable reliability kind may be changed; the value
  // 2 set here is what later calls are compared with.
  ASSERT_EQ(1, PRESTopic_setTopicProperty(topic, &failReason, &p, worker_)) << "before enable anything goes";
  EXPECT_EQ(0, notified());
  ASSERT_EQ(1, PRESTopic_enable(topic, nullptr, worker_));

  PRESTopicProperty changed = p;
  changed.immutable_part.reliability.kind = 1;
  // Going from 2 to 1 touches the immutable part, so the whole call is refused with a reason, and
  // the property read back still has 2.
  EXPECT_EQ(0, PRESTopic_setTopicProperty(topic, &failReason, &changed, worker_));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason);
  PRESTopicProperty out{};
  ASSERT_EQ(1, PRESTopic_getProperty(topic, &out, worker_));
  EXPECT_EQ(2, out.immutable_part.reliability.kind);

  // Starts again from p, because changed still holds the refused reliability kind and would be
  // refused once more.
  changed = p;
  changed.mutable_part.lifespan = {5, 0};
  ASSERT_EQ(1, PRESTopic_setTopicProperty(topic, &failReason, &changed, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_EQ(1, PRESTopic_getProperty(topic, &out, worker_));
  EXPECT_EQ(5, out.mutable_part.lifespan.sec);
  EXPECT_EQ(0, notified()) << "no new topic data, no announcement";

  PRESTopicProperty withData = property({1, 2, 3});
  // property() begins from the defaults. Taking over p's immutable part keeps an immutable
  // difference from being the reason for a refusal, so the topic data is what gets tested.
  withData.immutable_part = p.immutable_part;
  ASSERT_EQ(1, PRESTopic_setTopicProperty(topic, &failReason, &withData, worker_));
  EXPECT_EQ(1, notified());
  EXPECT_EQ(1, poolBuffersInUse());
  ASSERT_EQ(1, PRESTopic_setTopicProperty(topic, &failReason, &withData, worker_));
  EXPECT_EQ(1, notified()) << "the same data again is no change";

  PRESTopicProperty tooLong = withData;
  // One octet more than a pool buffer holds. The copy fails, the call returns 0, and the number of
  // announcements stays at 1.
  uint8_t big[17] = {};
  tooLong.mutable_part.topicData = {17, 17, big};
  EXPECT_EQ(0, PRESTopic_setTopicProperty(topic, &failReason, &tooLong, worker_));
  EXPECT_TRUE(log_.contains("!copy sequence for localTopic"));
  EXPECT_EQ(1, notified());

  PRESTopicProperty empty = property();
  empty.immutable_part = p.immutable_part;
  ASSERT_EQ(1, PRESTopic_setTopicProperty(topic, &failReason, &empty, worker_));
  // Removing the data counts as a change too, so the announcements go from 1 to 2.
  EXPECT_EQ(2, notified());
  EXPECT_EQ(0, poolBuffersInUse()) << "empty data gives the buffer back";

  // The services' refusal is logged; the change stands.
  service_.result = 0;
  ASSERT_EQ(1, PRESTopic_setTopicProperty(topic, &failReason, &withData, worker_));
  EXPECT_TRUE(log_.contains("!notify topic property change"));
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

TEST_F(TopicPropertyTest, TypeInformationComesFromTheLocalType) {
  PRESTopic *topic = createEnabled("Typed");
  ASSERT_NE(nullptr, topic);
  EXPECT_STREQ("Typed", PRESTopic_getTopicNameFromWR(&topic->localTopicWR, me_.get(), worker_));
  PRESLocalTypeRO ro{};
  ASSERT_EQ(1, PRESTopic_getLocalTypeRO(&topic->localTopicWR, &ro, me_.get(), worker_));
  EXPECT_EQ(plugin_.getKeyKindFnc, ro.typePlugin.getKeyKindFnc);
  REDAWeakReference typeObjectWR{};
  ASSERT_EQ(1, PRESTopic_getTypeObjectWR(&topic->localTopicWR, &typeObjectWR, me_.get(), worker_));
  // The type object reached through the topic must be the one in the local type's record; a
  // comparison of 0 means that both references are equal.
  EXPECT_EQ(0, REDAWeakReference_compare(&ro.typeObjectWR, &typeObjectWR));
  int filter = -1;
  ASSERT_EQ(1, PRESTopic_typeRequiresFilterOnSerialized(&topic->localTopicWR, &filter, me_.get(), worker_));
  EXPECT_EQ(ro.filterOnSerialized, filter);
  // Copied first because the reference is a field of the topic, which must not be read after the
  // topic is destroyed.
  const REDAWeakReference wr = topic->localTopicWR;
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  log_.clear();
  // With the record gone the stale reference is noticed: the type lookup returns 0 and logs it,
  // and the name lookup returns null.
  EXPECT_EQ(0, PRESTopic_getTypeObjectWR(&wr, &typeObjectWR, me_.get(), worker_));
  EXPECT_TRUE(log_.contains("!get local type")) << log_.text();
  EXPECT_EQ(nullptr, PRESTopic_getTopicNameFromWR(&wr, me_.get(), worker_));
}

}  // namespace
}  // namespace korvane::test
