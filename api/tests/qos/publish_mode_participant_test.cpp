// Publish mode against a real participant record: a harness presentation participant with a
// flow-controller table and one flow controller made by the presentation layer, reached through
// the record's worker and presentation accessors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/qos/publication_qos_policies.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/flow_controller_participant_fixture.h"
#include "containers/tests/job_dispatcher_fixture.h"
#include "korvane/dds_string.h"
#include "platform/thread.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

class PublishModeParticipantTest : public FlowControllerParticipantTest {
 protected:
  static void setName(DDS_PublishModeQosPolicy *policy, const char *name) {
    DDS_PublishModeQosPolicy_finalize(policy);
    policy->flow_controller_name = DDS_String_dup(name);
  }
};

TEST_F(PublishModeParticipantTest, AControllerTheParticipantHasConvertsBothWays) {
  DDS_PublishModeQosPolicy p;
  p.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  p.priority = 5;
  setName(&p, "paced");
  ApiLogCapture log;
  EXPECT_TRUE(DDS_PublishModeQosPolicy_is_consistentI(&p, participant_));
  PRESPublishModeQosPolicy twin{nullptr, -77};
  ASSERT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, participant_), DDS_RETCODE_OK);
  EXPECT_EQ(twin.flowController, flowController_);
  EXPECT_EQ(twin.priority, 5);

  DDS_PublishModeQosPolicy back;
  ASSERT_EQ(back.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  DDS_PublishModeQosPolicy_from_presentation_qos_policy(&back, &twin, participant_);
  EXPECT_EQ(back.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
  EXPECT_STREQ(back.flow_controller_name, "paced");
  EXPECT_EQ(back.priority, 5);
  EXPECT_TRUE(DDS_PublishModeQosPolicy_equals(&p, &back));
  EXPECT_TRUE(log.all().empty()) << log.text();

  // No presentation controller: synchronous, an owned copy of the default name, priority kept.
  twin.flowController = nullptr;
  twin.priority = 9;
  DDS_PublishModeQosPolicy_from_presentation_qos_policy(&back, &twin, participant_);
  EXPECT_EQ(back.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
  EXPECT_NE(back.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  EXPECT_STREQ(back.flow_controller_name, "DDS_DEFAULT_FLOW_CONTROLLER_NAME");
  EXPECT_EQ(back.priority, 5);
}

TEST_F(PublishModeParticipantTest, AControllerTheParticipantLacksIsRefused) {
  DDS_PublishModeQosPolicy p;
  p.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  setName(&p, "missing");
  {
    ApiLogCapture log;
    EXPECT_FALSE(DDS_PublishModeQosPolicy_is_consistentI(&p, participant_));
    const std::vector<std::string> lines = log.all();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("DDS_PublishModeQosPolicy_is_consistentI:inconsistent QoS policy: "
                            "flow_controller_name not found"),
              std::string::npos)
        << lines[0];
    // Without a participant the name is not looked up.
    log.clear();
    EXPECT_TRUE(DDS_PublishModeQosPolicy_is_consistentI(&p, nullptr));
    EXPECT_TRUE(log.all().empty());
  }
  {
    ApiLogCapture log;
    PRESPublishModeQosPolicy twin{flowController_, -77};
    EXPECT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, participant_), DDS_RETCODE_ERROR);
    EXPECT_EQ(twin.flowController, nullptr);
    EXPECT_EQ(twin.priority, -77);
    EXPECT_TRUE(log.contains("DDS_PublishModeQosPolicy_to_presentation_qos_policy: flow controller name 'missing' "
                             "not found\n"))
        << log.text();
  }
  {
    // The default name is looked up for an empty one; this participant has no default controller.
    ApiLogCapture log;
    setName(&p, "");
    EXPECT_TRUE(DDS_PublishModeQosPolicy_is_consistentI(&p, participant_));
    PRESPublishModeQosPolicy twin{nullptr, 0};
    EXPECT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, participant_), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("DDS_PublishModeQosPolicy_to_presentation_qos_policy: default flow controller not found"))
        << log.text();
  }
  {
    // Synchronous publication needs no controller: nothing looked up, nothing refused.
    ApiLogCapture log;
    p.kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
    setName(&p, "missing");
    PRESPublishModeQosPolicy twin{flowController_, 3};
    EXPECT_EQ(DDS_PublishModeQosPolicy_to_presentation_qos_policy(&p, &twin, participant_), DDS_RETCODE_OK);
    EXPECT_EQ(twin.flowController, nullptr);
    EXPECT_TRUE(log.all().empty()) << log.text();
  }
}

TEST_F(PublishModeParticipantTest, KindAndPriorityRules) {
  struct Row {
    DDS_Long kind;
    DDS_Long priority;
    const char *line;  // null: consistent
  };
  const Row rows[] = {
      {0, 0, nullptr},
      {1, 0, nullptr},
      {1, -1, nullptr},
      {1, 5, nullptr},
      {0, -1, "prioritized samples publication must be asynchronous publish kind"},
      {0, 5, "prioritized samples publication must be asynchronous publish kind"},
      {2, 0, "kind"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.priority));
    DDS_PublishModeQosPolicy p;
    p.kind = static_cast<DDS_PublishModeQosPolicyKind>(r.kind);
    p.priority = r.priority;
    setName(&p, "paced");
    ApiLogCapture log;
    EXPECT_EQ(DDS_PublishModeQosPolicy_is_consistentI(&p, participant_), r.line == nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    if (r.line == nullptr) {
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      ASSERT_EQ(log.all().size(), 1u) << log.text();
      EXPECT_TRUE(log.contains(std::string("DDS_PublishModeQosPolicy_is_consistentI:inconsistent QoS policy: ") + r.line));
    }
  }
}

}  // namespace
}  // namespace korvane::test
