// The participant's wrapper: its place in the participant's user object, the types it registers
// at creation and owns, its listener, its deletion (refused with the participant untouched while
// entities are left) and the topic-level operations it hands out wrappers for.
#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "api/domain/participant_types.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_participant_factory.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/domain/participant_listener.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "object_api/tests/failing_new.h"
#include "object_api/typesupport/builtin_type_supports.h"
#include "object_api/typesupport/type_support_template.h"
#include "testsupport/test_ports.h"

// A type support of the template whose objects count their deletions: the string type's plug-in
// under a name of its own.
struct CountingStringTypeTraits {
  static constexpr const char *kTypeName = "Counted";
  static constexpr DDSBuiltinTypeKind kKind = DDSBuiltinTypeKind::String;
  static constexpr bool kStringForm = false;
  static PRESTypePlugin *newPlugin() { return DDS_StringPlugin_new(); }
  static void deletePlugin(PRESTypePlugin *plugin) { DDS_StringPlugin_delete(plugin); }
};
using CountingTypeSupport = TTypeSupport<CountingStringTypeTraits>;
int g_countingTypeSupportsDeleted = 0;
template <>
TTypeSupport<CountingStringTypeTraits>::~TTypeSupport() {
  ++g_countingTypeSupportsDeleted;
}

namespace korvane::test {
namespace {

using DomainParticipantTest = DomainParticipantFixture;

class Listener : public DDSDomainParticipantListener {};

TEST_F(DomainParticipantTest, TheWrapperLivesInItsParticipantsUserObjectAndOwnsTheBuiltInTypes) {
  Listener listener;
  DDSDomainParticipant *p = create(qos_, &listener);
  ASSERT_NE(p, nullptr);
  DDS_DomainParticipant *c = p->get_c_participantI();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(DDS_Entity_get_user_objectI(&c->_entity), static_cast<void *>(implOf(p)));
  EXPECT_EQ(DDSDomainParticipant_impl::as_application_participantI(implOf(p)), p);
  EXPECT_EQ(DDSDomainParticipant_impl::get_participant_implI(nullptr), nullptr);
  EXPECT_EQ(DDSDomainParticipant_impl::as_application_participantI(nullptr), nullptr);
  EXPECT_EQ(p->get_participant_factory(), factory_);
  EXPECT_EQ(p->get_domain_id(), 0);
  EXPECT_EQ(p->get_listener(), &listener);
  for (const char *name : kPredefined) EXPECT_TRUE(p->is_type_registered(name)) << name;
  for (const char *name : kBuiltinTopicTypes) EXPECT_TRUE(p->is_type_registered(name)) << name;
  // Every one of the nine names is owned once: the participant deletes their type supports.
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
  EXPECT_NE(p->get_typecode("DDS::String"), nullptr);
  // The service-request topic the function interface made without a wrapper got one.
  DDSTopicDescription *serviceRequest = p->lookup_topicdescription("DDSServiceRequest");
  ASSERT_NE(serviceRequest, nullptr);
  EXPECT_STREQ(serviceRequest->get_type_name(), "DDS_ServiceRequest");
  EXPECT_EQ(p->lookup_topicdescription("NoSuchTopic"), nullptr);

  Listener other;
  EXPECT_EQ(p->set_listener(&other, DDS_STATUS_MASK_ALL), DDS_RETCODE_OK);
  EXPECT_EQ(p->get_listener(), &other);
  EXPECT_EQ(p->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(p->get_listener(), nullptr);
}

TEST_F(DomainParticipantTest, TheAutoRegisterPropertySwitchesOnlyThePredefinedTypesOff) {
  struct Case {
    const char *value;  // null: no property
    bool registered;
  };
  const Case cases[] = {{nullptr, true}, {"FALSE", false}, {"no", false}, {"0", false}, {"off", true}, {"1", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(absent)");
    DDS_DomainParticipantQos qos;
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
    if (c.value != nullptr) addTestParticipantProperty(&qos, "dds.builtin_type.auto_register", c.value);
    DDSDomainParticipant *p = create(qos);
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_NE(p, nullptr);
    for (const char *name : kPredefined) EXPECT_EQ(p->is_type_registered(name) != 0, c.registered) << name;
    EXPECT_TRUE(p->is_type_registered("DDS_ServiceRequest"));
    EXPECT_EQ(implOf(p)->registered_type_countI(), c.registered ? 9 : 5);
    EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
    forget(p);
  }
}

TEST_F(DomainParticipantTest, EveryCreatedTopicGetsAWrapperInItsArea) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDSTopic *topic = p->create_topic("Hello", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(DDSTopic_impl::as_application_topicI(DDSTopic_impl::get_wrapperI(topic->get_c_topicI())), topic);
  EXPECT_EQ(p->lookup_topicdescription("Hello"), static_cast<DDSTopicDescription *>(topic));
  EXPECT_EQ(implOf(p)->check_and_create_topic_if_no_existI("Hello", "DDS::String"), topic);
  DDSTopic *made = implOf(p)->check_and_create_topic_if_no_existI("Made", "DDS::String");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->get_name(), "Made");
  EXPECT_EQ(p->delete_topic(made), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_topic(topic), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_topic(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_contentfilteredtopic(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_multitopic(nullptr), DDS_RETCODE_OK);
  ApiLogCapture log;
  EXPECT_EQ(p->delete_flowcontroller(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(p->create_contentfilteredtopic("F", nullptr, "x > 1", DDS_StringSeq()), nullptr);
  EXPECT_TRUE(log.contains("related_topic")) << log.text();
  EXPECT_EQ(p->create_topic_with_profile("T", "DDS::String", nullptr, nullptr, nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("ERROR: Failed to create profile")) << log.text();
}

TEST_F(DomainParticipantTest, RegisteringANameTwiceKeepsTheFirstObjectAndUnregisteringAnUnknownNameIsFine) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDSStringTypeSupport::register_type(p, "Other"), DDS_RETCODE_OK);
  const void *first = PRESTypePlugin_getUserData(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Other"));
  EXPECT_EQ(DDSStringTypeSupport::register_type(p, "Other"), DDS_RETCODE_OK);
  EXPECT_EQ(PRESTypePlugin_getUserData(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Other")),
            first);
  EXPECT_EQ(implOf(p)->registered_type_countI(), 10);
  EXPECT_EQ(p->unregister_type("NeverRegistered"), DDS_RETCODE_OK);
  ApiLogCapture log;
  EXPECT_EQ(DDSOctetsTypeSupport::register_type(nullptr, "X"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDSOctetsTypeSupport::register_type(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDSStringTypeSupport::register_type(p, nullptr), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDSOctetsTypeSupport::unregister_type(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("type_name")) << log.text();
  EXPECT_EQ(DDSStringTypeSupport::unregister_type(p, "Other"), DDS_RETCODE_OK);
  EXPECT_FALSE(p->is_type_registered("Other"));
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
}

TEST_F(DomainParticipantTest, UnregisteringATypeInUseIsRefusedAndTheTypeStillWorks) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDSTopic *topic = p->create_topic("InUse", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(p->unregister_type("DDS::String"), DDS_RETCODE_ERROR);
  }
  EXPECT_TRUE(p->is_type_registered("DDS::String"));
  EXPECT_NE(PRESTypePlugin_getUserData(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "DDS::String")),
            nullptr);
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
  DDSTopic *second = p->create_topic("InUse2", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(second, nullptr);
  // A new writer of the type is made and writes through the type support the refusal kept.
  DDSStringDataWriter *writer = DDSStringDataWriter::narrow(
      p->create_datawriter(second, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE));
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->write("after the refusal", DDS_HANDLE_NIL), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_datawriter(writer), DDS_RETCODE_OK);
}

TEST_F(DomainParticipantTest, DeletionWithEntitiesLeftIsRefusedAndLeavesTheParticipantWorking) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDSTopic *topic = p->create_topic("Left", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_PRECONDITION_NOT_MET);
  }
  // Still enabled, still owning its type supports, still making topics of them.
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
  EXPECT_NE(PRESTypePlugin_getUserData(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "DDS::String")),
            nullptr);
  EXPECT_NE(p->create_topic("After", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  EXPECT_EQ(p->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
  forget(p);
}

// The four data types register in their order and the first refusal ends the series: a name held
// by another type's plug-in refuses "DDS::Octets", so "DDS::String" stays and the keyed types are
// never tried; the unregistration undoes what was registered.
TEST_F(DomainParticipantTest, ThePredefinedTypesRegisterInOrderAndStopAtTheFirstRefusal) {
  DDS_DomainParticipantQos qos;
  ASSERT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
  addTestParticipantProperty(&qos, "dds.builtin_type.auto_register", "no");
  DDSDomainParticipant *p = create(qos);
  DDS_DomainParticipantQos_finalize(&qos);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(DDSStringTypeSupport::register_type(p, "DDS::Octets"), DDS_RETCODE_OK);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDSDomainParticipant_register_predef_typesI(p), DDS_RETCODE_PRECONDITION_NOT_MET);
  }
  EXPECT_TRUE(p->is_type_registered("DDS::String"));
  EXPECT_FALSE(p->is_type_registered("DDS::KeyedString"));
  EXPECT_FALSE(p->is_type_registered("DDS::KeyedOctets"));
  EXPECT_EQ(implOf(p)->registered_type_countI(), 7);
  // The unregistration goes through all four: two registered, two unknown names (OK).
  EXPECT_EQ(DDSDomainParticipant_unregister_predef_typesI(p), DDS_RETCODE_OK);
  for (const char *name : kPredefined) EXPECT_FALSE(p->is_type_registered(name)) << name;
  EXPECT_EQ(implOf(p)->registered_type_countI(), 5);
  // With nothing in the way all four register, and the discovery types once more are one node each.
  EXPECT_EQ(DDSDomainParticipant_register_predef_typesI(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDSDomainParticipant_register_builtin_topic_typesI(p), DDS_RETCODE_OK);
  for (const char *name : kPredefined) EXPECT_TRUE(p->is_type_registered(name)) << name;
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
}

// A second registration of one name: OK, one node, the first object still the registered one and
// the second deleted before the call returns; the unregistration deletes the first exactly once.
TEST_F(DomainParticipantTest, ASecondRegistrationOfANameDeletesItsOwnObjectAtOnce) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  g_countingTypeSupportsDeleted = 0;
  auto registered = [&] {
    return PRESTypePlugin_getUserData(DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Counted"));
  };
  ASSERT_EQ(CountingTypeSupport::register_type(p, CountingTypeSupport::get_type_name()), DDS_RETCODE_OK);
  const void *first = registered();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_countingTypeSupportsDeleted, 0);
  EXPECT_EQ(CountingTypeSupport::register_type(p, "Counted"), DDS_RETCODE_OK);
  EXPECT_EQ(g_countingTypeSupportsDeleted, 1);
  EXPECT_EQ(registered(), first);
  EXPECT_EQ(implOf(p)->registered_type_countI(), 10);
  EXPECT_EQ(CountingTypeSupport::unregister_type(p, "Counted"), DDS_RETCODE_OK);
  EXPECT_EQ(g_countingTypeSupportsDeleted, 2);
  EXPECT_FALSE(p->is_type_registered("Counted"));
  EXPECT_EQ(implOf(p)->registered_type_countI(), 9);
  {
    ApiLogCapture log;
    EXPECT_EQ(CountingTypeSupport::unregister_type(p, "Counted"), DDS_RETCODE_OK);
  }
  EXPECT_EQ(g_countingTypeSupportsDeleted, 2);
  // One left registered goes with the participant, deleted once.
  ASSERT_EQ(CountingTypeSupport::register_type(p, "Counted"), DDS_RETCODE_OK);
  EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
  forget(p);
  EXPECT_EQ(g_countingTypeSupportsDeleted, 3);
}

// Every allocation of a type support's registration failing in turn: the registration gives OK
// or an error, never an exception; after an error the name is either not registered or named by
// a live type-support object, and the address build sees no leak.
TEST_F(DomainParticipantTest, EachFailedAllocationOfARegistrationLeavesNoPlugInNamingAFreedObject) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  int failed = 0;
  for (long nth = 1; nth <= 100; ++nth) {
    SCOPED_TRACE(nth);
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    bool fired = false;
    {
      FailingNew failing(nth);
      result = DDSOctetsTypeSupport::register_type(p, "Swept");
      fired = failing.fired();
    }
    const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), "Swept");
    if (result != DDS_RETCODE_OK) {
      ++failed;
      EXPECT_TRUE(plugin == nullptr || PRESTypePlugin_getUserData(plugin) != nullptr);
      EXPECT_EQ(implOf(p)->registered_type_countI(), plugin != nullptr ? 10 : 9);
    } else {
      ASSERT_NE(plugin, nullptr);
      EXPECT_NE(PRESTypePlugin_getUserData(plugin), nullptr);
      EXPECT_EQ(implOf(p)->registered_type_countI(), 10);
    }
    if (plugin != nullptr) {
      // What a registration left registered serves a writer of the type, which writes through the
      // object the plug-in names.
      DDSTopic *topic = p->create_topic("SweptTopic", "Swept", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
      ASSERT_NE(topic, nullptr);
      DDSOctetsDataWriter *writer = DDSOctetsDataWriter::narrow(
          p->create_datawriter(topic, DDS_DATAWRITER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE));
      ASSERT_NE(writer, nullptr);
      const DDS_Octet bytes[3] = {1, 2, 3};
      EXPECT_EQ(writer->write(bytes, 3, DDS_HANDLE_NIL), DDS_RETCODE_OK);
      EXPECT_EQ(p->delete_datawriter(writer), DDS_RETCODE_OK);
      EXPECT_EQ(p->delete_topic(topic), DDS_RETCODE_OK);
      EXPECT_EQ(p->unregister_type("Swept"), DDS_RETCODE_OK);
    }
    if (!fired) break;  // the whole registration ran without reaching the armed allocation
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace korvane::test
