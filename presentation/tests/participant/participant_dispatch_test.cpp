// The participant's dispatch to its services: the id-based operations, the broadcasts with their
// aggregation rules (all asked and AND-ed, or stopped at the first failure), the checks of local
// endpoint and group destruction, and the clean-up that runs only on an enabled participant.
#include "presentation/participant/participant_dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presentation/participant/participant_services.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

using Journal = std::vector<std::string>;

std::string text(const MIGRtpsGuid &g) {
  return std::to_string(g.prefix.hostId) + "." + std::to_string(g.prefix.appId) + "." +
         std::to_string(g.prefix.instanceId) + "." + std::to_string(g.objectId);
}

// Three recording services write to one shared journal, so the order of calls across services can
// be compared as a single list. A test registers them or leaves the participant empty, and enables
// it when the operation needs that.
class ParticipantDispatchTest : public ParticipantRecordTest {
 protected:
  // Set in the constructor because the test framework runs SetUp after construction, and a later
  // change would come too late for it.
  ParticipantDispatchTest() { withRemoteTables_ = false; }
  void TearDown() override {
    for (RecordingPubSubService *s : {&a_, &b_, &c_}) s->groups = 0;
    // The services are members of this fixture, so they leave the participant before the base
    // takes it down. The result is ignored because a test may have registered none of these ids.
    for (int32_t id : {1, 2, 3}) PRESParticipant_removeService(me_.get(), nullptr, id, worker_);
    ParticipantRecordTest::TearDown();
  }
  // Registers c, b, a under 3, 2, 1: the list holds them as a, b, c (the latest first).
  void registerThree() {
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 3, c_.service(), worker_));
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 2, b_.service(), worker_));
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 1, a_.service(), worker_));
  }
  // Writes the state directly, so nothing else that enabling a participant may involve takes
  // place.
  void enable() { me_->_parent.state = PRES_ENTITY_STATE_ENABLED; }

  // Declared before the services, which take its address, so that it is built before them and
  // destroyed after them.
  Journal journal_;
  RecordingPubSubService a_{"a", &journal_};
  RecordingPubSubService b_{"b", &journal_};
  RecordingPubSubService c_{"c", &journal_};
  const MIGRtpsGuid remote_{{7, 8, 9}, 0x102};
  // The manager address is made up: the reference can be passed along and compared but must not be
  // followed.
  const REDAWeakReference wr_{reinterpret_cast<REDAWeakReferenceManager *>(0x10), 1, 1};
};

// With an empty list a broadcast has nobody to fail and returns 1, whereas an operation that names
// a service id has no target and returns 0.
TEST_F(ParticipantDispatchTest, WithoutServicesBroadcastsSucceedAndIdOperationsFail) {
  enable();
  // Starts at a value no removal would produce, so the 0 below proves that the count is written
  // even when no service is asked.
  int32_t count = 99;
  int failReason = 0;
  EXPECT_EQ(1, PRESParticipant_removeRemoteEndpointsByTopic(me_.get(), &failReason, &count, &wr_, worker_));
  EXPECT_EQ(0, count);
  const MIGRtpsGuidPrefix prefix{7, 8, 9};
  EXPECT_EQ(1, PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(me_.get(), &prefix, worker_));
  EXPECT_EQ(1, PRESParticipant_removeRemoteEndpointsWithOid(me_.get(), 0x102, worker_));
  EXPECT_EQ(1, PRESParticipant_unregisterRemoteEndpointsOfRemoteParticipant(me_.get(), &prefix, worker_));
  PRESSequenceOctet data{};
  EXPECT_EQ(1, PRESParticipant_notifyServicesOfTopicDataChange(me_.get(), &wr_, &data, worker_));
  EXPECT_EQ(1, PRESParticipant_dispatchBuiltinChannelSample(me_.get(), nullptr, "DDSServiceRequest", 1, nullptr,
                                                            nullptr, nullptr, worker_));
  EXPECT_EQ(1, PRESParticipant_finalizeFilteredRemoteReader(me_.get(), nullptr, &wr_, worker_));
  EXPECT_EQ(1, PRESParticipant_finalizeFilteredTypeWriter(me_.get(), &wr_, worker_));

  // Index of the operation in the loop, printed on failure to tell the three apart.
  int x = 0;
  // The unary plus turns each lambda into a function pointer. Without it the three would have
  // different types and could not share one braced list.
  for (auto call : {+[](PRESParticipant *p, int *f, const MIGRtpsGuid *g, REDAWorker *w) {
                      int property = 0;
                      return PRESParticipant_assertRemoteEndpoint(p, f, 5, g, &property, w);
                    },
                    +[](PRESParticipant *p, int *f, const MIGRtpsGuid *g, REDAWorker *w) {
                      return PRESParticipant_removeRemoteEndpoint(p, f, 5, g, w);
                    },
                    +[](PRESParticipant *p, int *f, const MIGRtpsGuid *g, REDAWorker *w) {
                      return PRESParticipant_unregisterRemoteEndpoint(p, f, 5, g, w);
                    }}) {
    log_.clear();
    // Reset for each operation, so an error code left by the previous one cannot satisfy the
    // check.
    failReason = 0;
    EXPECT_EQ(0, call(me_.get(), &failReason, &remote_, worker_)) << x;
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason) << x;
    EXPECT_TRUE(log_.contains("no service with ID 5")) << x;
    ++x;
  }
}

// The services are registered first, so a refusal before enabling is due to the state and not to a
// missing id.
TEST_F(ParticipantDispatchTest, RemoteEndpointOperationsNeedAnEnabledParticipant) {
  registerThree();
  int property = 0;
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_assertRemoteEndpoint(me_.get(), &failReason, 1, &remote_, &property, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)"));
  const MIGRtpsGuidPrefix prefix{7, 8, 9};
  EXPECT_EQ(0, PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(me_.get(), &prefix, worker_));
  // Both output pointers may be null; the refusal is still reported through the return value.
  EXPECT_EQ(0, PRESParticipant_removeRemoteEndpointsByTopic(me_.get(), nullptr, nullptr, &wr_, worker_));
  // This call gives no result to check, so the empty journal is what shows that it did nothing.
  PRESParticipant_cleanup(me_.get(), worker_);
  EXPECT_TRUE(journal_.empty()) << "no service was reached before enable";

  enable();
  // Ids 2, 3 and 1 reach b, c and a, which shows that the id picks the service and not its place
  // in the list. The clean-up afterwards visits all three in list order.
  EXPECT_EQ(1, PRESParticipant_assertRemoteEndpoint(me_.get(), &failReason, 2, &remote_, &property, worker_));
  EXPECT_EQ(1, PRESParticipant_removeRemoteEndpoint(me_.get(), &failReason, 3, &remote_, worker_));
  EXPECT_EQ(1, PRESParticipant_unregisterRemoteEndpoint(me_.get(), &failReason, 1, &remote_, worker_));
  PRESParticipant_cleanup(me_.get(), worker_);
  EXPECT_EQ((Journal{"b:assertRemoteEndpoint", "c:removeRemoteEndpoint", "a:unregisterRemoteEndpoint", "a:cleanup",
                     "b:cleanup", "c:cleanup"}),
            journal_);
}

// The broadcasts' rules with the middle service failing.
TEST_F(ParticipantDispatchTest, BroadcastsAskEveryServiceOrStopAtTheFirstFailure) {
  registerThree();
  enable();
  // The counts are chosen so that each sum names its contributors: 2 is a alone, 13 would be a and
  // c, and 18 is all three.
  a_.removedCount = 2;
  b_.removedCount = 5;
  c_.removedCount = 11;
  b_.result = 0;

  int32_t count = -1;
  // The service c is still asked after b has failed, but its 11 is not added, so the count stays
  // at 2 although the journal has three entries.
  EXPECT_EQ(0, PRESParticipant_removeRemoteEndpointsByTopic(me_.get(), nullptr, &count, &wr_, worker_));
  EXPECT_EQ(2, count) << "only the removals before the failure count";
  EXPECT_EQ(
      (Journal{"a:removeRemoteEndpointsByTopic", "b:removeRemoteEndpointsByTopic", "c:removeRemoteEndpointsByTopic"}),
      journal_);

  struct Case {
    const char *name;
    // The calls capture the locals by reference, so data and prefix are declared before the table
    // and stay alive while it is used.
    std::function<int()> call;
    int expected;
    Journal calls;
  };
  PRESSequenceOctet data{};
  const MIGRtpsGuidPrefix prefix{7, 8, 9};
  // Every row returns 0 because b fails, so the journal alone separates the two rules: the first
  // three rows go on to c, the last three end at b.
  const std::vector<Case> cases = {
      {"notify",
       [&] { return PRESParticipant_notifyServicesOfTopicDataChange(me_.get(), &wr_, &data, worker_); },
       0,
       {"a:notifyOfTopicDataChange", "b:notifyOfTopicDataChange", "c:notifyOfTopicDataChange"}},
      {"remove of participant",
       [&] { return PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(me_.get(), &prefix, worker_); },
       0,
       {"a:removeMatchingRemoteEndpoints:1", "b:removeMatchingRemoteEndpoints:1", "c:removeMatchingRemoteEndpoints:1"}},
      {"unregister of participant",
       [&] { return PRESParticipant_unregisterRemoteEndpointsOfRemoteParticipant(me_.get(), &prefix, worker_); },
       0,
       {"a:unregisterMatchingRemoteEndpoints", "b:unregisterMatchingRemoteEndpoints",
        "c:unregisterMatchingRemoteEndpoints"}},
      {"dispatch",
       [&] {
         return PRESParticipant_dispatchBuiltinChannelSample(me_.get(), nullptr, "DDSServiceRequest", 1, nullptr,
                                                             nullptr, nullptr, worker_);
       },
       0,
       {"a:dispatchBuiltinChannelSample", "b:dispatchBuiltinChannelSample"}},
      {"finalize reader",
       [&] { return PRESParticipant_finalizeFilteredRemoteReader(me_.get(), nullptr, &wr_, worker_); },
       0,
       {"a:finalizeFilteredRemoteReader", "b:finalizeFilteredRemoteReader"}},
      {"finalize writer",
       [&] { return PRESParticipant_finalizeFilteredTypeWriter(me_.get(), &wr_, worker_); },
       0,
       {"a:finalizeFilteredTypeWriter", "b:finalizeFilteredTypeWriter"}},
  };
  for (const Case &c : cases) {
    journal_.clear();
    log_.clear();
    EXPECT_EQ(c.expected, c.call()) << c.name;
    EXPECT_EQ(c.calls, journal_) << c.name;
  }
  // The last three rows never reach c, so its pattern is still the one from the participant-wide
  // operations: the given prefix with object id 0.
  EXPECT_EQ("7.8.9.0", text(c_.lastPattern)) << "the pattern of a remote participant";

  // The dispatch failure is logged; with every service answering, all are asked.
  journal_.clear();
  log_.clear();
  EXPECT_EQ(
      0, PRESParticipant_dispatchBuiltinChannelSample(me_.get(), nullptr, "x", 1, nullptr, nullptr, nullptr, worker_));
  EXPECT_TRUE(log_.contains("!dispatch"));
  // From here no service fails, so the broadcasts run to the end with result 1.
  b_.result = 1;
  // The pattern carries just the object id under an all-zero prefix; 0x000201C4 is 131524 in
  // decimal.
  EXPECT_EQ(1, PRESParticipant_removeRemoteEndpointsWithOid(me_.get(), 0x000201C4, worker_));
  EXPECT_EQ("0.0.0.131524", text(c_.lastPattern)) << "the pattern of an object id";
  count = -1;
  EXPECT_EQ(1, PRESParticipant_removeRemoteEndpointsByTopic(me_.get(), nullptr, &count, &wr_, worker_));
  // The full sum, 2 + 5 + 11.
  EXPECT_EQ(18, count);
}

// Destruction goes to the service stored in the object itself, after checks that the object
// belongs to this participant and that the participant is not destroyed.
TEST_F(ParticipantDispatchTest, LocalEndpointAndGroupDestructionCheckOwnership) {
  registerThree();
  // Serves as an owner whose address differs from that of me_.
  PRESParticipant other{};
  PRESGroup group{};
  group._parent.participant = me_.get();
  group.service = b_.service();
  PRESLocalEndpoint endpoint{};
  endpoint.parent.participant = me_.get();
  // The group belongs to b and the endpoint to c, so the journal can show that an endpoint is
  // destroyed by its own service and not by that of its group.
  endpoint.service = c_.service();
  PRESLocalEndpoint foreign{};
  foreign.parent.participant = &other;
  foreign.service = c_.service();

  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_destroyLocalEndpoint(me_.get(), &failReason, &group, &foreign, worker_));
  EXPECT_TRUE(log_.contains("endpoint->parent.participant != me"));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_EQ(1, PRESParticipant_destroyLocalEndpoint(me_.get(), &failReason, &group, &endpoint, worker_))
      << "a participant that is not enabled yet destroys endpoints";
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // A failure of the service becomes the participant's result, and the call still appears in the
  // journal.
  c_.result = 0;
  EXPECT_EQ(0, PRESParticipant_destroyLocalEndpoint(me_.get(), &failReason, &group, &endpoint, worker_));
  EXPECT_EQ(1, PRESParticipant_destroyGroup(me_.get(), &failReason, &group, worker_));
  // The value comes from the recording service b and is passed on unchanged although the call
  // succeeded.
  EXPECT_EQ(0x4321, failReason) << "the service's own fail reason";
  // The foreign endpoint left no entry, so the ownership check comes before the service is called.
  EXPECT_EQ((Journal{"c:destroyLocalEndpoint", "c:destroyLocalEndpoint", "b:destroyGroup"}), journal_);

  PRESGroup foreignGroup{};
  foreignGroup._parent.participant = &other;
  foreignGroup.service = b_.service();
  EXPECT_EQ(0, PRESParticipant_destroyGroup(me_.get(), &failReason, &foreignGroup, worker_));
  // The group and endpoint used next were accepted above, so their refusal now can come only from
  // this state.
  me_->_parent.state = PRES_ENTITY_STATE_DESTROYED;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_destroyGroup(me_.get(), &failReason, &group, worker_));
  EXPECT_TRUE(log_.contains("PRES_ENTITY_STATE_DESTROYED"));
  EXPECT_EQ(0, PRESParticipant_destroyLocalEndpoint(me_.get(), &failReason, &group, &endpoint, worker_));
  // Counts for the foreign group as well: that call and the two after the state change added
  // nothing to the three entries.
  EXPECT_EQ(3u, journal_.size()) << "nothing reached the services once destroyed";
}

}  // namespace
}  // namespace korvane::test
