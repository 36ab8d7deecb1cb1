// The discovery configuration against a real participant record: a harness presentation
// participant with a flow-controller table and one flow controller ("paced"), so that the
// publish modes of the built-in writers are checked and converted against what it has.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/qos/discovery_config.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/flow_controller_participant_fixture.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_string.h"
#include "platform/thread.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

// Runs the policy's consistency check and its two plugin conversions with a participant that has a
// flow controller named "paced", so that a name can be both found and missed. The fixture base
// supplies participant_ and flowController_, and setAsynchronous points a publish mode at a name.
// A test fills a policy, hands it over together with participant_, then reads the captured log or
// the flow controller pointers in the converted writer properties.
class DiscoveryConfigParticipantTest : public FlowControllerParticipantTest {
 protected:
  DiscoveryConfigParticipantTest() { withDefaultController_ = true; }

  static void setAsynchronous(DDS_PublishModeQosPolicy *policy, const char *name) {
    // Finalize comes first so the name held so far is let go before the pointer is overwritten.
    // The new name is a duplicate because the policy owns its string, and the kind is set last so
    // that finalize cannot undo it.
    DDS_PublishModeQosPolicy_finalize(policy);
    policy->flow_controller_name = DDS_String_dup(name);
    policy->kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  }
};

TEST_F(DiscoveryConfigParticipantTest, PublishModesAreCheckedAgainstTheParticipantsFlowControllers) {
  {
    DDS_DiscoveryConfigQosPolicy p;
    ApiLogCapture log;
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, participant_)) << log.text();
    // These two modes now need a lookup of "paced", while the other two keep their synchronous
    // default. A successful lookup must log nothing.
    setAsynchronous(&p.service_request_writer_publish_mode, "paced");
    setAsynchronous(&p.participant_state_writer_publish_mode, "paced");
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, participant_)) << log.text();
    EXPECT_TRUE(log.all().empty()) << log.text();
  }
  const struct {
    DDS_PublishModeQosPolicy DDS_DiscoveryConfigQosPolicy::*mode;
    const char *name;
  } modes[] = {
      {&DDS_DiscoveryConfigQosPolicy::publication_writer_publish_mode, "publication_writer_publish_mode"},
      {&DDS_DiscoveryConfigQosPolicy::subscription_writer_publish_mode, "subscription_writer_publish_mode"},
      {&DDS_DiscoveryConfigQosPolicy::service_request_writer_publish_mode, "service_request_writer_publish_mode"},
      {&DDS_DiscoveryConfigQosPolicy::participant_state_writer_publish_mode, "participant_state_writer_publish_mode"},
  };
  // A fresh policy per round leaves one bad mode at a time, so the field named in the log can come
  // from that mode alone.
  for (const auto &m : modes) {
    SCOPED_TRACE(m.name);
    DDS_DiscoveryConfigQosPolicy p;
    setAsynchronous(&(p.*m.mode), "missing");
    // Without a participant the name is not looked up.
    EXPECT_TRUE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, nullptr));
    ApiLogCapture log;
    EXPECT_FALSE(DDS_DiscoveryConfigQosPolicy_is_consistent(&p, participant_));
    const std::vector<std::string> lines = log.all();
    ASSERT_FALSE(lines.empty());
    // The last line is read because the policy's own message, which names the field, follows
    // whatever the nested check logs.
    EXPECT_NE(lines.back().find(std::string("DDS_DiscoveryConfigQosPolicy_is_consistent:inconsistent QoS policy: ") +
                                m.name),
              std::string::npos)
        << log.text();
  }
}

TEST_F(DiscoveryConfigParticipantTest, BuiltinWritersTakeTheParticipantsFlowController) {
  DDS_DiscoveryConfigQosPolicy p;
  setAsynchronous(&p.publication_writer_publish_mode, "paced");
  // A priority of 4 passes with an asynchronous mode and must reach the writer property unchanged.
  p.publication_writer_publish_mode.priority = 4;
  setAsynchronous(&p.participant_state_writer_publish_mode, "paced");
  DISCSimpleEndpointDiscoveryPluginProperty sedp;
  DISCSimpleEndpointDiscoveryPluginProperty_initialize(&sedp);
  DISCSimpleParticipantDiscoveryPluginProperty spdp;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&spdp);
  {
    ApiLogCapture log;
    ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_sedp_property(&p, &sedp, participant_), DDS_RETCODE_OK) << log.text();
    ASSERT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &spdp, nullptr, participant_), DDS_RETCODE_OK)
        << log.text();
  }
  // Comparing pointers shows that the name was resolved to the participant's own controller
  // object.
  EXPECT_EQ(sedp.publicationWriter.publishMode.flowController, flowController_);
  EXPECT_EQ(sedp.publicationWriter.publishMode.priority, 4);
  // The subscription writer was left synchronous, so its property gets no controller.
  EXPECT_EQ(sedp.subscriptionWriter.publishMode.flowController, nullptr);
  EXPECT_EQ(spdp.stateWriterProperty.publishMode.flowController, flowController_);

  // A controller the participant lacks fails the conversion rather than leaving the writer unpaced.
  setAsynchronous(&p.subscription_writer_publish_mode, "missing");
  // publication_writer_publish_mode still names "paced", so the first failure below comes from the
  // subscription writer and the second from the state writer.
  setAsynchronous(&p.participant_state_writer_publish_mode, "missing");
  ApiLogCapture log;
  EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_to_sedp_property(&p, &sedp, participant_), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DiscoveryConfigQosPolicy_to_spdp_property(&p, &spdp, nullptr, participant_), DDS_RETCODE_ERROR);
  EXPECT_NE(log.text().find("flow controller name 'missing' not found"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace korvane::test
