// The participant's property as the function interface changes it, its peer host epoch, its
// identity, its listener and the configuration listeners, on a participant with the passive
// facade and the manual clock.
#include "presentation/participant/participant_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/participant/participant_lifecycle.h"
#include "presentation/participant/participant_services.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

using Journal = std::vector<std::string>;

// Each test starts with a participant that is created but not yet enabled, and with config_
// attached to record the configuration callbacks by name. Tests enable the participant themselves,
// because the same change can have another outcome before and after that step.
class ParticipantConfigTest : public PassiveParticipantTest {
 protected:
  void SetUp() override {
    PassiveParticipantTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function only. Without this check the
    // code below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    me_ = create(&property_);
    ASSERT_NE(me_, nullptr) << log_.text();
    ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, &config_.listener, worker_));
  }
  void TearDown() override {
    if (me_ != nullptr) {
      // The result is ignored because a test may have attached no service 1, or may have removed
      // it already.
      PRESParticipant_removeService(me_, nullptr, 1, worker_);
      // Detached before the destruction, so that the deletion is not reported to config_.
      ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, nullptr, worker_));
      destroy(me_);
    }
    PassiveParticipantTest::TearDown();
  }
  // The participant's current property, as a caller would pass it back changed.
  PRESParticipantProperty current() {
    // The zeroed property offers no buffer for user data, so none is copied and its length comes
    // back as 0. A test that wants user data in its change sets it afterwards.
    PRESParticipantProperty p{};
    EXPECT_EQ(1, PRESParticipant_getProperty(me_, &p, worker_));
    return p;
  }

  PRESParticipant *me_ = nullptr;
  RecordingConfigListener config_;
};

TEST_F(ParticipantConfigTest, AnImmutableChangeIsRefusedAndChangesNothing) {
  PRESParticipantProperty p = current();
  p.parameter.vendorId = 0x0102;
  uint8_t data[] = {1, 2, 3};
  // This part of the change would be allowed alone. It is here to show that the refused vendor id
  // takes the whole call with it: the stored length stays 0.
  p.parameter.userData = {3, 3, data};
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_setProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason);
  EXPECT_TRUE(log_.contains("!equal property: vendor ID"));
  EXPECT_EQ(0u, me_->_property.parameter.userData._length);
  EXPECT_EQ(0x0F01, me_->_property.parameter.vendorId);
}

TEST_F(ParticipantConfigTest, TheNameChangesOnlyBeforeEnableAndChangesAreReportedOnceEnabled) {
  PRESParticipantProperty p = current();
  char name[] = "station";
  p.parameter.participantName.name = name;
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_setProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_NE(me_->_property.parameter.participantName.name, nullptr);
  EXPECT_STREQ("station", me_->_property.parameter.participantName.name);
  EXPECT_NE(name, me_->_property.parameter.participantName.name) << "held in the participant's own buffer";
  EXPECT_TRUE(config_.calls.empty()) << "before enable a change is only stored";

  ASSERT_EQ(1, enable(me_));
  p = current();  // enabling set endpoint bits, which a change must carry
  // The text equals the stored name but the pointer does not, since the participant holds its own
  // buffer. The call still succeeds after enable, so names are compared by content.
  p.parameter.participantName.name = name;
  uint8_t data[] = {9, 8};
  p.parameter.userData = {2, 2, data};
  ASSERT_EQ(1, PRESParticipant_setProperty(me_, &failReason, &p, worker_));
  // One entry for two successful changes: the one made before enable was not reported.
  EXPECT_EQ((Journal{"propertyChanged"}), config_.calls);
  EXPECT_EQ(2u, me_->_property.parameter.userData._length);
  EXPECT_EQ(9, me_->_property.parameter.userData._buffer[0]);

  char other[] = "renamed";
  p.parameter.participantName.name = other;
  EXPECT_EQ(0, PRESParticipant_setProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!modify immutable property of Participant"));
  EXPECT_STREQ("station", me_->_property.parameter.participantName.name);
}

// A new name for an enabled participant is refused before anything else of the change is
// stored or reported; the check alone answers the same and stores nothing either way.
TEST_F(ParticipantConfigTest, ARefusedNameOnAnEnabledParticipantStoresNothingOfTheChange) {
  ASSERT_EQ(1, enable(me_));
  PRESParticipantProperty p = current();
  uint8_t data[] = {7, 7, 7};
  p.parameter.userData = {3, 3, data};
  int failReason = 0;
  // With the name unchanged the check accepts the new user data. This shows that the later
  // refusals come from the name and not from the data.
  EXPECT_EQ(1, PRESParticipant_checkProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0u, me_->_property.parameter.userData._length) << "a check stores nothing";

  char other[] = "renamed";
  p.parameter.participantName.name = other;
  EXPECT_EQ(0, PRESParticipant_checkProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  // The same property as in the check just above, now through the storing call. The name has to be
  // tested before the user data is copied and before the listener is called, or the next
  // assertions would fail.
  EXPECT_EQ(0, PRESParticipant_setProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!modify immutable property of Participant"));
  EXPECT_EQ(0u, me_->_property.parameter.userData._length);
  EXPECT_TRUE(config_.calls.empty()) << "nothing was announced";

  // Both the vendor id and the name are now wrong, and the reason changes from the general error
  // to the immutable policy. The vendor id therefore decides the reason when both differ.
  p.parameter.vendorId = 0x0102;
  EXPECT_EQ(0, PRESParticipant_checkProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason);
}

// With security on and no way to sign, the update of the trusted state fails after the change
// was stored and reported.
TEST_F(ParticipantConfigTest, AFailedTrustedStateUpdateFailsTheChangeAfterItWasStored) {
  ASSERT_EQ(1, enable(me_));
  // Set directly and after the enable, so that enabling runs with the fixture's own setting and
  // the failure arises in the property change.
  me_->_property.securityEnabled = 1;  // a suite without a forwarder: nothing can sign
  PRESParticipantProperty p = current();
  uint8_t data[] = {4};
  p.parameter.userData = {1, 1, data};
  int failReason = 0;
  // A 0 here does not mean that nothing changed: the one byte of user data is stored and the
  // listener has been called once. A caller cannot treat this failure as a rollback.
  EXPECT_EQ(0, PRESParticipant_setProperty(me_, &failReason, &p, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!update trusted state"));
  EXPECT_EQ(1u, me_->_property.parameter.userData._length);
  EXPECT_EQ((Journal{"propertyChanged"}), config_.calls);
  // Put back so that TearDown detaches and destroys the participant under the same setting as in
  // the other tests.
  me_->_property.securityEnabled = 0;
}

TEST_F(ParticipantConfigTest, ThePeerHostEpochCountsAndIsReportedWhenEnabled) {
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_setPeerHostEpoch(me_, &failReason, worker_));
  EXPECT_EQ(1, me_->_property.parameter.peerHostEpoch);
  EXPECT_TRUE(config_.calls.empty());
  ASSERT_EQ(1, enable(me_));
  ASSERT_EQ(1, PRESParticipant_setPeerHostEpoch(me_, &failReason, worker_));
  ASSERT_EQ(1, PRESParticipant_setPeerHostEpoch(me_, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // One bump before enable and two after it give 3, while the journal holds two entries because
  // the first was only counted.
  EXPECT_EQ(3, me_->_property.parameter.peerHostEpoch);
  EXPECT_EQ((Journal{"propertyChanged", "propertyChanged"}), config_.calls);
}

TEST_F(ParticipantConfigTest, GetPropertyCopiesOnlyIntoTheBuffersTheCallerGives) {
  PRESParticipantProperty p = current();
  uint8_t data[] = {5, 6, 7};
  p.parameter.userData = {3, 3, data};
  // A null fail reason is accepted, so a caller that does not need the reason may leave it out.
  ASSERT_EQ(1, PRESParticipant_setProperty(me_, nullptr, &p, worker_));

  // No buffer is offered here. The call succeeds and reports length 0 although three bytes are
  // stored, so a length of 0 does not prove that the participant has no user data.
  PRESParticipantProperty without{};
  ASSERT_EQ(1, PRESParticipant_getProperty(me_, &without, worker_));
  EXPECT_EQ(nullptr, without.parameter.userData._buffer);
  EXPECT_EQ(0u, without.parameter.userData._length);
  EXPECT_EQ(0x0F01, without.parameter.vendorId);
  EXPECT_EQ(me_->_property.localTopicTable.growth.maximal, without.localTopicTable.growth.maximal);

  uint8_t room[8] = {};
  PRESParticipantProperty with{};
  // Capacity 8 and length 0 go in. The three stored bytes are copied into the caller's own array
  // and the length becomes 3.
  with.parameter.userData = {8, 0, room};
  ASSERT_EQ(1, PRESParticipant_getProperty(me_, &with, worker_));
  EXPECT_EQ(room, with.parameter.userData._buffer);
  EXPECT_EQ(3u, with.parameter.userData._length);
  EXPECT_EQ(7, room[2]);

  uint8_t tooSmall[2] = {};
  PRESParticipantProperty small{};
  // Capacity 2 cannot hold the three stored bytes, and the call fails instead of returning a
  // shortened copy.
  small.parameter.userData = {2, 0, tooSmall};
  EXPECT_EQ(0, PRESParticipant_getProperty(me_, &small, worker_));
  EXPECT_TRUE(log_.contains("!copy sequence for Participant"));
}

TEST_F(ParticipantConfigTest, IdentityAndListeners) {
  EXPECT_EQ(guid_.prefix.hostId, PRESParticipant_getHostId(me_));
  EXPECT_EQ(guid_.prefix.appId, PRESParticipant_getAppId(me_));
  EXPECT_EQ(guid_.prefix.instanceId, PRESParticipant_getInstanceId(me_));
  MIGRtpsGuid g{};
  ASSERT_EQ(1, PRESParticipant_getGuid(me_, &g));
  EXPECT_EQ(guid_.objectId, g.objectId);
  EXPECT_EQ(0u, PRESParticipant_getHostId(nullptr));

  // The configuration listener: slot 5 may be empty, slot 6 may not.
  RecordingConfigListener partial;
  EXPECT_EQ(nullptr, partial.listener.onBeforeRemoteParticipantRemoved);
  EXPECT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, &partial.listener, worker_));
  // This alters the listener that is attached at this moment, since the participant keeps the
  // pointer. The refused call below leaves that earlier attachment in place, as the getter shows.
  partial.listener.onAfterRemoteParticipantAuthenticated = nullptr;
  EXPECT_EQ(0, PRESParticipant_setLocalParticipantConfigListener(me_, &partial.listener, worker_));
  EXPECT_TRUE(log_.contains("listener->onAfterRemoteParticipantAuthenticated == (0)"));
  EXPECT_EQ(&partial.listener, PRESParticipant_getLocalParticipantConfigListener(me_, worker_));
  // partial is a local and ends with this test, before TearDown detaches the listener, so the
  // fixture's listener has to be put back here.
  ASSERT_EQ(1, PRESParticipant_setLocalParticipantConfigListener(me_, &config_.listener, worker_));

  // The status listener.
  PRESParticipantListener noCallback{};
  // A mask that names a status needs the matching callback. With mask 0 the same empty listener is
  // accepted.
  EXPECT_EQ(0, PRESParticipant_setListener(me_, &noCallback, PRES_INCONSISTENT_TOPIC_STATUS, worker_));
  EXPECT_EQ(1, PRESParticipant_setListener(me_, &noCallback, 0, worker_));
  EXPECT_EQ(&noCallback, PRESParticipant_getListener(me_, worker_));
  PRESParticipantListener listener{};
  listener.topicListener.onInconsistentTopic = [](void *, PRESTopic *, const PRESInconsistentTopicStatus *,
                                                  REDAWorker *) {};
  ASSERT_EQ(1, enable(me_));
  // Cleared so that the check for a failed event looks at messages from here on only.
  log_.clear();
  EXPECT_EQ(1, PRESParticipant_setListener(me_, &listener, PRES_INCONSISTENT_TOPIC_STATUS, worker_));
  fire(me_);  // the catch-up delivery runs (there is no topic with a pending change)
  EXPECT_FALSE(log_.contains("!add event")) << log_.text();
  EXPECT_EQ(PRES_INCONSISTENT_TOPIC_STATUS, me_->listenerMask.load());

  // The endpoint configuration listeners belong to the service with the id.
  Journal journal;
  // The service writes the calls it receives to the journal under the prefix "ps". The journal is
  // declared first so that it outlives the service.
  RecordingPubSubService service("ps", &journal);
  PRESLocalEndpointConfigListener endpointListener{};
  endpointListener.onAfterLocalEndpointEnabled = [](void *, const MIGRtpsGuid *, const void *, REDAWorker *) {};
  endpointListener.onAfterLocalEndpointPropertyChanged = endpointListener.onAfterLocalEndpointEnabled;
  endpointListener.onAfterLocalEndpointDestruction = endpointListener.onAfterLocalEndpointEnabled;
  EXPECT_EQ(0, PRESParticipant_setLocalEndpointconfigListener(me_, 1, &endpointListener, worker_));
  EXPECT_TRUE(log_.contains("no service with ID 1"));
  ASSERT_EQ(1, PRESParticipant_assertService(me_, 1, service.service(), worker_));
  EXPECT_EQ(1, PRESParticipant_setLocalEndpointconfigListener(me_, 1, &endpointListener, worker_));
  EXPECT_EQ(&endpointListener, PRESParticipant_getLocalEndpointConfigListener(me_, 1, worker_));
  endpointListener.onAfterLocalEndpointDestruction = nullptr;
  EXPECT_EQ(0, PRESParticipant_setLocalEndpointconfigListener(me_, 1, &endpointListener, worker_));
  // A single entry: neither the call made before the service existed nor the one with the missing
  // destruction callback reached the service.
  EXPECT_EQ((Journal{"ps:setLocalEndpointConfigListener"}), journal);
  // The service is a local too. Removal in TearDown would come after its destruction, so it is
  // removed here.
  ASSERT_EQ(1, PRESParticipant_removeService(me_, nullptr, 1, worker_));
}

}  // namespace
}  // namespace korvane::test
