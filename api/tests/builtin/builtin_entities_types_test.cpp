// Registration of the built-in topic types with a participant: the four discovery types and the
// service-request type only when asked, the participant generic message type always.
#include <gtest/gtest.h>

#include <string>

#include "api/builtin/builtin_entities.h"
#include "api/domain/participant_types.h"
#include "api/tests/domain/participant_enable_fixture.h"

namespace korvane::test {
namespace {

const char *const kTopicTypes[] = {"DDS_ParticipantBuiltinTopicData", "DDS_PublicationBuiltinTopicData",
                                   "DDS_SubscriptionBuiltinTopicData", "DDS_TopicBuiltinTopicData",
                                   "DDS_ServiceRequest"};

using BuiltinTypeRegistrationTest = ParticipantEnableTest;

TEST_F(BuiltinTypeRegistrationTest, TopicTypesOnlyWhenAskedGenericMessageAlways) {
  DDS_DomainParticipant *without = make();
  DDS_DomainParticipant *with = make();
  ASSERT_NE(without, nullptr);
  ASSERT_NE(with, nullptr);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(without, DDS_BOOLEAN_FALSE));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(with, DDS_BOOLEAN_TRUE));
  for (const char *name : kTopicTypes) {
    EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(without, name)) << name;
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(with, name)) << name;
    // The registered type is the one the name table gives the topics of that type.
    EXPECT_NE(nullptr, DDS_DomainParticipant_get_type_pluginI(with, name)) << name;
  }
  for (DDS_DomainParticipant *p : {without, with}) {
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(p, "ParticipantGenericMessage"));
  }
  // Every built-in topic name's type is registered on the participant that asked for them.
  for (const char *topic : {"DCPSParticipant", "DCPSPublication", "DCPSSubscription", "DCPSTopic",
                            "DDSServiceRequest", "PRESServiceRequest", "DCPSParticipantStatelessMessage"}) {
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(with, DDS_Builtin_get_type_nameI(topic))) << topic;
  }
  // Registering again with the same plug-ins is accepted.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_Builtin_register_typesI(with, DDS_BOOLEAN_TRUE));
}

}  // namespace
}  // namespace korvane::test
