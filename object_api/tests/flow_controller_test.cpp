// Flow controllers of the object interface: made, found, changed and deleted through the
// participant; the wrappers of the built-in controllers made on first lookup; and a participant
// that reserved no room for wrappers.
#include <gtest/gtest.h>

#include <string>

#include "api/domain/flow_controller.h"
#include "api/domain/participant_flow_controllers.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/object_flow_controller.h"
#include "object_api/domain/flow_controller_impl.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

class FlowControllerTest : public HeapCheckedParticipantFixture {};

TEST_F(FlowControllerTest, CreatedFoundChangedAndDeletedThroughTheParticipant) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  DDS_FlowControllerProperty_t property = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
  property.token_bucket.period = {1, 0};
  property.token_bucket.max_tokens = 4;
  DDSFlowController *fc = p->create_flowcontroller("Shaped", property);
  ASSERT_NE(fc, nullptr);
  DDSFlowController_impl *impl = fc->get_implI();
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->get_impl2I(), fc);
  // The wrapper is the controller's user object, in the controller's own record.
  EXPECT_EQ(DDS_FlowController_get_user_objectI(impl->get_c_flowcontrollerI()), static_cast<void *>(impl));
  EXPECT_EQ(DDSFlowController_impl::get_wrapperI(impl->get_c_flowcontrollerI()), impl);
  EXPECT_STREQ(fc->get_name(), "Shaped");
  EXPECT_EQ(p->lookup_flowcontroller("Shaped"), fc);

  DDS_FlowControllerProperty_t got{};
  ASSERT_EQ(fc->get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.token_bucket.max_tokens, 4);
  property.token_bucket.max_tokens = 9;
  property.token_bucket.tokens_added_per_period = 3;
  ASSERT_EQ(fc->set_property(property), DDS_RETCODE_OK);
  ASSERT_EQ(fc->get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.token_bucket.max_tokens, 9);
  EXPECT_EQ(got.token_bucket.tokens_added_per_period, 3);
  // The function interface's refusal comes back unchanged, and changes nothing.
  DDS_FlowControllerProperty_t infinite = property;
  infinite.token_bucket.period = DDS_DURATION_INFINITE;
  infinite.token_bucket.max_tokens = 1;
  EXPECT_NE(fc->set_property(infinite), DDS_RETCODE_OK);
  ASSERT_EQ(fc->get_property(got), DDS_RETCODE_OK);
  EXPECT_EQ(got.token_bucket.max_tokens, 9);
  EXPECT_EQ(fc->trigger_flow(), DDS_RETCODE_OK);

  // A second controller of that name is refused and the first stays.
  EXPECT_EQ(p->create_flowcontroller("Shaped", property), nullptr);
  EXPECT_EQ(p->lookup_flowcontroller("Shaped"), fc);

  EXPECT_EQ(p->delete_flowcontroller(fc), DDS_RETCODE_OK);
  EXPECT_EQ(p->lookup_flowcontroller("Shaped"), nullptr);
  // The name is free again.
  DDSFlowController *again = p->create_flowcontroller("Shaped", property);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(p->lookup_flowcontroller("Shaped"), again);
}

TEST_F(FlowControllerTest, ABuiltInControllerGetsItsWrapperAtTheFirstLookup) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  for (const char *name :
       {DDS_DEFAULT_FLOW_CONTROLLER_NAME, DDS_FIXED_RATE_FLOW_CONTROLLER_NAME, DDS_ON_DEMAND_FLOW_CONTROLLER_NAME}) {
    SCOPED_TRACE(name);
    DDS_FlowController *c = DDS_DomainParticipant_lookup_flowcontroller(p->get_c_participantI(), name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(DDSFlowController_impl::get_wrapperI(c), nullptr) << "no wrapper before the first lookup";
    DDSFlowController *first = p->lookup_flowcontroller(name);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->get_name(), name);
    EXPECT_EQ(first->get_implI()->get_c_flowcontrollerI(), c);
    EXPECT_EQ(p->lookup_flowcontroller(name), first);
    EXPECT_EQ(DDSFlowController_impl::wrapI(c), first->get_implI()) << "wrapping again gives the same wrapper";
  }
}

TEST_F(FlowControllerTest, NullIsRefusedBeforeAnythingIsCalled) {
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->delete_flowcontroller(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDSFlowController_impl::deleteI(p->get_c_participantI(), nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDSFlowController_impl::get_wrapperI(nullptr), nullptr);
  EXPECT_EQ(DDSFlowController_impl::wrapI(nullptr), nullptr);
  EXPECT_EQ(p->lookup_flowcontroller("NoSuchController"), nullptr);
}

// A function-interface participant that reserved no wrapper area: no wrapper can be made, and a
// controller created for one is deleted again.
class FlowControllerWithoutAreaTest : public MiddlewareHeapChecked<PubSubFixture> {};

TEST_F(FlowControllerWithoutAreaTest, NoWrapperAndTheNewControllerIsDeletedAgain) {
  EXPECT_EQ(DDSFlowController_impl::createI(participant_, "Shaped", DDS_BOOLEAN_FALSE,
                                            DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT),
            nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_flowcontroller(participant_, "Shaped"), nullptr);
  DDS_FlowController *builtin = DDS_DomainParticipant_lookup_flowcontroller(participant_, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(DDSFlowController_impl::wrapI(builtin), nullptr);
  EXPECT_EQ(DDSFlowController_impl::get_wrapperI(builtin), nullptr);
}

}  // namespace
}  // namespace korvane::test
