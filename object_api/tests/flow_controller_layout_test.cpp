// What the participant reserves for a flow controller's wrapper: the wrapper's size with
// alignment 8, which a controller's area then satisfies.
#include <gtest/gtest.h>

#include <cstdint>

#include "api/domain/flow_controller.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_flow_controller.h"
#include "object_api/domain/flow_controller_impl.h"

namespace korvane::test {
namespace {

// Checks the reservation figures that the wrapper class reports, then puts them into a
// participant's QoS and claims the area of a controller created there. No wrapper is built, so the
// function interface alone creates and deletes the controller.
TEST(FlowControllerWrapperLayout, SizeAndAlignmentAreTheWrappers) {
  EXPECT_EQ(DDSFlowController_impl::get_user_object_sizeI(), sizeof(DDSFlowController_impl));
  EXPECT_EQ(DDSFlowController_impl::get_user_object_alignmentI(), 8u);
  // The reported 8 may exceed the class's real alignment but must not fall below it, or a wrapper
  // could be built at a misaligned address.
  EXPECT_LE(alignof(DDSFlowController_impl), DDSFlowController_impl::get_user_object_alignmentI());
}

class FlowControllerAreaTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    // The reservation travels in the participant's QoS, so it has to be set before the participant
    // is created.
    qos->user_object.flow_controller_user_object = {
        static_cast<DDS_Long>(DDSFlowController_impl::get_user_object_sizeI()),
        static_cast<DDS_Long>(DDSFlowController_impl::get_user_object_alignmentI())};
  }
};

TEST_F(FlowControllerAreaTest, AControllerOfAParticipantWithTheseSettingsHasAnAreaForTheWrapper) {
  DDS_FlowController *fc =
      DDS_DomainParticipant_create_flowcontroller(participant_, "Shaped", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
  ASSERT_NE(fc, nullptr);
  void *area = DDS_FlowController_claim_user_objectI(fc);
  ASSERT_NE(area, nullptr);
  // A remainder of 0 is the reported alignment of 8 applied to the real address.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area) % 8, 0u);
  EXPECT_EQ(DDS_DomainParticipant_delete_flowcontroller(participant_, fc), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
