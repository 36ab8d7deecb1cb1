// Comparing a participant property's immutable members and storing its parts.
#include "presentation/participant/participant_property_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/participant/participant_pools.h"
#include "containers/buffer_pool.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/tests/pres_log_capture.h"

namespace {

class ParticipantPropertyStore : public ::testing::Test {
 protected:
  void SetUp() override {
    me_ = std::make_unique<PRESParticipant>();
    PRESParticipantProperty_getDefault(&me_->_property);
    ASSERT_EQ(PRESParticipant_createPools(me_.get()), 1);
    PRESParticipantProperty_getDefault(&incoming_);
  }
  void TearDown() override {
    PRESParticipantParameter &d = me_->_property.parameter;
    if (d.userData._buffer) PRESParticipant_returnBufferFromSequenceOctet(&d.userData, me_->userDataPool);
    if (d.properties._buffer) PRESParticipant_returnBufferFromSequenceProperty(&d.properties, me_->propertyListPool);
    if (d.participantName.name) REDAFastBufferPool_returnBuffer(me_->participantNamePool, d.participantName.name);
    if (d.participantName.roleName)
      REDAFastBufferPool_returnBuffer(me_->participantNamePool, d.participantName.roleName);
    PRESParticipant_deletePools(me_.get());
  }

  korvane::test::PresLogCapture log_;
  std::unique_ptr<PRESParticipant> me_;
  PRESParticipantProperty incoming_;
};

TEST_F(ParticipantPropertyStore, TheFirstDifferingImmutableMemberIsReportedWithItsLabel) {
  EXPECT_EQ(PRESParticipant_compareImmutableProperty(me_.get(), &incoming_), 0);
  EXPECT_FALSE(log_.contains("!equal property")) << "an equal property logs nothing";
  struct Case {
    std::function<void(PRESParticipantProperty &)> change;
    const char *label;  // null: compares equal
  };
  const Case cases[] = {
      {[](PRESParticipantProperty &p) { p.parameter.vendorId = 0x0102; }, "vendor ID"},
      {[](PRESParticipantProperty &p) {
         p.parameter.protocolVersion = 0x0202;
         p.parameter.vendorId = 0x0102;
       },
       "protocol version"},
      {[](PRESParticipantProperty &p) { p.parameter.managerKey[0] = 5; }, nullptr},  // beyond the count
      {[](PRESParticipantProperty &p) { p.parameter.domainId = 9; }, nullptr},
      {[](PRESParticipantProperty &p) { p.flowControllerTable.growth.initial = 99; }, nullptr},
      {[](PRESParticipantProperty &p) { p.localTopicTable.hashBucketCount = 3; }, "localTopicTable"},
      {[](PRESParticipantProperty &p) { p.topicTypeTable.growth.maximal = 3; }, "topic/type table"},
      {[](PRESParticipantProperty &p) { p.facadeProperty.domainId = 4; }, "active facade property"},
      {[](PRESParticipantProperty &p) { p.topicDataMaxLength = 1; }, "topic data max"},
      {[](PRESParticipantProperty &p) { p.parameter.productVersion.major = 5; }, "product version"},
      {[](PRESParticipantProperty &p) { p.typeObjectMaxDeserializedLength = 0; },
       "type object maximum deserialized length"},
      {[](PRESParticipantProperty &p) { p.securityEnabled = 1; }, "NULL-ness of com.qex.serv.load_plugins"},
      {[](PRESParticipantProperty &p) { p.parameter.serviceKind = 2; }, "service kind"},
  };
  for (const Case &c : cases) {
    PRESParticipantProperty p;
    PRESParticipantProperty_getDefault(&p);
    c.change(p);
    log_.clear();
    const int r = PRESParticipant_compareImmutableProperty(me_.get(), &p);
    if (c.label == nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_FALSE(log_.contains("!equal property")) << log_.text();
    } else {
      EXPECT_NE(r, 0) << c.label;
      EXPECT_EQ(log_.count("!equal property"), 1) << log_.text();
      EXPECT_TRUE(log_.contains(std::string("!equal property: ") + c.label)) << log_.text();
    }
  }
}

TEST_F(ParticipantPropertyStore, StoreImmutableKeepsWhatTheParticipantManages) {
  ASSERT_EQ(PRESParticipant_storeMutableProperty(me_.get(), nullptr, &incoming_), 1);
  PRESParticipantParameter &d = me_->_property.parameter;
  const uint8_t *userData = d.userData._buffer;
  incoming_.parameter.domainId = 42;
  incoming_.autoenableCreatedEntities = 0;
  incoming_.parameter.userData = {0, 0, nullptr};
  EXPECT_EQ(PRESParticipant_storeImmutableProperty(me_.get(), &incoming_), 1);
  EXPECT_EQ(d.domainId, 42);
  EXPECT_EQ(me_->_property.autoenableCreatedEntities, 1);
  EXPECT_EQ(d.userData._buffer, userData);
}

TEST_F(ParticipantPropertyStore, StoreMutableTakesPoolBuffersAndAlwaysCountsTheLocators) {
  int changed = -1;
  ASSERT_EQ(PRESParticipant_storeMutableProperty(me_.get(), &changed, &incoming_), 1) << log_.text();
  EXPECT_EQ(changed, 1) << "the locator lists always count as changed";
  PRESParticipantParameter &d = me_->_property.parameter;
  EXPECT_NE(d.userData._buffer, nullptr);
  EXPECT_NE(d.properties._buffer, nullptr);

  uint8_t bytes[3] = {1, 2, 3};
  incoming_.parameter.userData = {3, 3, bytes};
  PRESProperty entry = {const_cast<char *>("dds.a"), const_cast<char *>("b"), 0};
  incoming_.parameter.properties._buffer = &entry;
  incoming_.parameter.properties._length = 1;
  incoming_.parameter.properties._maximum = 1;
  char name[] = "line one";
  incoming_.parameter.participantName.name = name;
  incoming_.parameter.defaultUnicastLocators.count = 1;
  ASSERT_EQ(PRESParticipant_storeMutableProperty(me_.get(), &changed, &incoming_), 1) << log_.text();
  EXPECT_EQ(d.userData._length, 3u);
  EXPECT_STREQ(d.properties._buffer[0].name, "dds.a");
  ASSERT_NE(d.participantName.name, nullptr);
  EXPECT_STREQ(d.participantName.name, "line one");
  EXPECT_EQ(d.defaultUnicastLocators.count, 1);

  // Removing the name gives its buffer back.
  incoming_.parameter.participantName.name = nullptr;
  ASSERT_EQ(PRESParticipant_storeMutableProperty(me_.get(), &changed, &incoming_), 1);
  EXPECT_EQ(d.participantName.name, nullptr);

  // After enable a name change is refused; what came before it in the same call stays stored.
  me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  bytes[0] = 9;
  incoming_.parameter.participantName.name = name;
  EXPECT_EQ(PRESParticipant_storeMutableProperty(me_.get(), &changed, &incoming_), 0);
  EXPECT_TRUE(log_.contains("!modify immutable property of Participant"));
  EXPECT_EQ(d.userData._buffer[0], 9);
  EXPECT_EQ(d.participantName.name, nullptr);
}

TEST_F(ParticipantPropertyStore, UserDataLongerThanItsBufferFails) {
  std::vector<uint8_t> big(300, 7);
  incoming_.parameter.userData = {300, 300, big.data()};
  EXPECT_EQ(PRESParticipant_storeMutableProperty(me_.get(), nullptr, &incoming_), 0);
  EXPECT_TRUE(log_.contains("!copy sequence for Participant")) << log_.text();
}

}  // namespace
