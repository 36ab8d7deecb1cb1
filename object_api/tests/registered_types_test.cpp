// A participant's registered types: one node per owned name, the type-support object deleted
// once and only when the function interface let the type go, and nothing registered when the
// node cannot be made.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/domain/participant_types.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/object_type_support.h"
#include "object_api/domain/registered_types.h"
#include "object_api/tests/failing_new.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// Follows the ownership of type-support objects through DDSRegisteredTypesI, using a destructor
// that counts deletions. Tests register names through a helper that acts like a type support, then
// compare three views: the container's count, the participant's own registration, and g_deleted.
// Between them they cover repeated names, an unregistration refused because a topic uses the type,
// a failed allocation, and types registered without an object. The participant and one plug-in
// come from the fixture, and the plug-in's user data is replaced before each registration through
// the helper.
std::atomic<int> g_deleted{0};

class CountingTypeSupport : public DDSTypeSupport {
 public:
  DDSDataReader *create_datareaderI(DDSDataReader *) override { return nullptr; }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *) override { return DDS_RETCODE_OK; }
  DDSDataWriter *create_datawriterI(DDSDataWriter *) override { return nullptr; }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *) override { return DDS_RETCODE_OK; }
  ~CountingTypeSupport() override { ++g_deleted; }
};

constexpr const char *M = "DDSDomainParticipant_impl::register_type";

class RegisteredTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is global, so it is reset for each test to let the expected numbers start from
    // zero.
    g_deleted = 0;
    enterEmptyProfileDirectory();
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    const uint32_t base = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base, 0u);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base));
    ASSERT_NO_FATAL_FAILURE(disableTestBuiltinEntities(&qos_));
    participant_ = DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(participant_, nullptr);
    plugin_ = DDS_StringPlugin_new();
    ASSERT_NE(plugin_, nullptr);
  }
  // GoogleTest runs TearDown even when SetUp stopped at a fatal assertion, hence the null checks
  // on what may not have been made.
  void TearDown() override {
    if (plugin_ != nullptr) DDS_StringPlugin_delete(plugin_);
    if (participant_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, participant_), DDS_RETCODE_OK);
    }
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  // Registers type_name the way a type support does: a new object as the plug-in's user data,
  // recorded when the name was not registered yet; the object is freed when not recorded.
  DDS_ReturnCode_t registerThroughTypeSupport(DDSRegisteredTypesI &types, const char *type_name) {
    auto *object = new CountingTypeSupport();
    PRESTypePlugin_setUserData(plugin_, object);
    // This has to be asked before registering, because afterwards the name would be registered in
    // either case.
    const bool record = !DDS_DomainParticipant_is_type_registeredI(participant_, type_name);
    const DDS_ReturnCode_t rc = types.register_type(type_name, plugin_, nullptr, record, M);
    // The container owns the object only after a successful call with record set. In the other
    // cases it is still the helper's, and keeping it would leak.
    if (rc != DDS_RETCODE_OK || !record) delete object;
    return rc;
  }

  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  DDS_DomainParticipant *participant_ = nullptr;
  PRESTypePlugin *plugin_ = nullptr;
};

TEST_F(RegisteredTypesTest, OneNamePerOwnedTypeAndItsObjectDeletedOnce) {
  DDSRegisteredTypesI types(participant_);
  ASSERT_EQ(registerThroughTypeSupport(types, "T"), DDS_RETCODE_OK);
  ASSERT_EQ(registerThroughTypeSupport(types, "T"), DDS_RETCODE_OK);
  EXPECT_EQ(types.count(), 1);
  EXPECT_EQ(g_deleted, 1);  // the second registration's object, not kept
  // This deletes the first object, the one that was recorded, and brings the count from 1 to 2.
  EXPECT_EQ(types.unregister_typeI("T", true, M), DDS_RETCODE_OK);
  EXPECT_EQ(g_deleted, 2);
  EXPECT_EQ(types.count(), 0);
  EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(participant_, "T"));
  {
    ApiLogCapture log;
    // Unregistering a name that is not there is reported in the log but still returns OK, and it
    // must not delete anything a second time.
    EXPECT_EQ(types.unregister_typeI("T", true, M), DDS_RETCODE_OK);
    EXPECT_TRUE(log.contains("type not registered with participant")) << log.text();
  }
  EXPECT_EQ(g_deleted, 2);
}

TEST_F(RegisteredTypesTest, RefusedUnregistrationKeepsTheTypeAndItsObject) {
  DDSRegisteredTypesI types(participant_);
  ASSERT_EQ(registerThroughTypeSupport(types, "T"), DDS_RETCODE_OK);
  // A topic of this type makes the function interface refuse to unregister the type.
  DDS_Topic *topic =
      DDS_DomainParticipant_create_topic(participant_, "Topic", "T", &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(types.unregister_typeI("T", true, M), DDS_RETCODE_ERROR);
  // Still registered, still naming its live object: the type support still serves its topics.
  EXPECT_EQ(g_deleted, 0);
  // The node must stay as well, or the later successful unregistration could not delete the
  // object.
  EXPECT_EQ(types.count(), 1);
  const PRESTypePlugin *stored = DDS_DomainParticipant_get_type_pluginI(participant_, "T");
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(PRESTypePlugin_getUserData(stored), nullptr);
  // With the topic gone nothing uses the type, so the same unregistration now succeeds and the
  // object is deleted, once.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(participant_, topic), DDS_RETCODE_OK);
  EXPECT_EQ(types.unregister_typeI("T", true, M), DDS_RETCODE_OK);
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(RegisteredTypesTest, AFailedNodeLeavesNothingRegistered) {
  DDSRegisteredTypesI types(participant_);
  // The object is made before FailingNew is armed, so its own allocation is not the one that
  // fails.
  auto *object = new CountingTypeSupport();
  PRESTypePlugin_setUserData(plugin_, object);
  DDS_ReturnCode_t rc;
  {
    ApiLogCapture log;
    // The guard lives only in this block, so the allocations further down work normally again.
    FailingNew failing(1);
    rc = types.register_type("T", plugin_, nullptr, true, M);
    EXPECT_TRUE(failing.fired());
    EXPECT_TRUE(log.contains("Out of resources for RegisteredTypesNode")) << log.text();
  }
  EXPECT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(types.count(), 0);
  // The object stays the caller's, and no registration names it any more.
  EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(participant_, "T"));
  // Ownership never passed on, so the test frees the object itself, which is the first of the two
  // deletions expected at the end.
  delete object;
  // A later registration through a type support works.
  ASSERT_EQ(registerThroughTypeSupport(types, "T"), DDS_RETCODE_OK);
  EXPECT_EQ(types.unregister_all_types("DDSDomainParticipant_impl::unregister_all_types"), DDS_RETCODE_OK);
  EXPECT_EQ(g_deleted, 2);
}

TEST_F(RegisteredTypesTest, UnregisterAllDeletesEachObjectWithoutTellingTheFunctionInterface) {
  DDSRegisteredTypesI types(participant_);
  // All three names go through the same plug-in with different user data, so three deletions later
  // on show that each registration kept its own object.
  for (const char *name : {"A", "B", "C"}) ASSERT_EQ(registerThroughTypeSupport(types, name), DDS_RETCODE_OK);
  EXPECT_EQ(types.count(), 3);
  EXPECT_EQ(types.unregister_all_types("DDSDomainParticipant_impl::unregister_all_types"), DDS_RETCODE_OK);
  EXPECT_EQ(g_deleted, 3);
  EXPECT_EQ(types.count(), 0);
  for (const char *name : {"A", "B", "C"}) {
    // The container has let go of the names, but the participant still lists them;
    // unregister_all_types does not unregister them there.
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(participant_, name));
    const PRESTypePlugin *stored = DDS_DomainParticipant_get_type_pluginI(participant_, name);
    ASSERT_NE(stored, nullptr);
    // The stored plug-in stays reachable after its object is deleted, so its user data must be
    // cleared or it would point to freed memory.
    EXPECT_EQ(PRESTypePlugin_getUserData(stored), nullptr);
  }
}

TEST_F(RegisteredTypesTest, ATypeRegisteredWithoutItsObjectCannotBeUnregisteredHere) {
  DDSRegisteredTypesI types(participant_);
  // Registering directly through the function interface leaves no type-support object as user
  // data, and the container has no node for the name.
  ASSERT_EQ(DDS_StringTypeSupport_register_type(participant_, "DDS::String"), DDS_RETCODE_OK);
  ApiLogCapture log;
  // Unlike an unknown name, which gives OK, a registered type without an object is an error, and
  // the registration is left in place.
  EXPECT_EQ(types.unregister_typeI("DDS::String", true, M), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("!get user data")) << log.text();
  EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(participant_, "DDS::String"));
}

}  // namespace
}  // namespace korvane::test
