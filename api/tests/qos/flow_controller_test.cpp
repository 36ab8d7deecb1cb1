// The flow-controller property: its default, the check against the participant's RTPS overhead
// and the conversions to and from the presentation flow-controller property.
#include <gtest/gtest.h>

#include <string>

#include "api/domain/domain_participant.h"
#include "api/qos/flow_controller.h"
#include "api/tests/api_log_capture.h"
#include "presentation/participant/participant_types.h"

namespace korvane::test {
namespace {

DDS_FlowControllerProperty_t defaultProperty() {
  DDS_FlowControllerProperty_t p{};
  EXPECT_EQ(DDS_FlowControllerProperty_get_default(&p), DDS_RETCODE_OK);
  return p;
}

TEST(ParticipantQosFlowController, DefaultAndCopy) {
  const DDS_FlowControllerProperty_t p = defaultProperty();
  EXPECT_EQ(p.scheduling_policy, DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY);
  EXPECT_EQ(p.token_bucket.max_tokens, -1);
  EXPECT_EQ(p.token_bucket.tokens_added_per_period, -1);
  EXPECT_EQ(p.token_bucket.tokens_leaked_per_period, 0);
  EXPECT_EQ(p.token_bucket.period.sec, 1);
  EXPECT_EQ(p.token_bucket.period.nanosec, 0u);
  EXPECT_EQ(p.token_bucket.bytes_per_token, -1);

  DDS_FlowControllerProperty_t out{};
  DDS_FlowControllerProperty_t in = p;
  in.token_bucket.max_tokens = 7;
  in.token_bucket.period = {3, 4};
  ASSERT_EQ(DDS_FlowControllerProperty_copy(&out, &in), DDS_RETCODE_OK);
  EXPECT_EQ(out.token_bucket.max_tokens, 7);
  EXPECT_EQ(out.token_bucket.period.nanosec, 4u);

  ApiLogCapture log;
  EXPECT_EQ(DDS_FlowControllerProperty_copy(nullptr, &in), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_FlowControllerProperty_copy(&out, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_FlowControllerProperty_get_default(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: out"), 2);
  EXPECT_EQ(log.count("ERROR: Bad parameter: in"), 1);
}

TEST(ParticipantQosFlowController, ParticipantRecordsItsRtpsOverhead) {
  DDS_DomainParticipant participant{};
  participant._rtpsOverhead = 64;
  EXPECT_EQ(DDS_DomainParticipant_get_rtps_overheadI(&participant), 64);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_rtps_overheadI(nullptr), 0);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
}

TEST(ParticipantQosFlowController, ConsistencyFirstFailureNamed) {
  struct Row {
    const char *what;
    DDS_Duration_t period;
    DDS_Long bytes_per_token;
    DDS_Long overhead;
    DDS_Long max_tokens;
    DDS_Long tokens_added;
    const char *failure;  // null: consistent
  };
  const DDS_Duration_t second = {1, 0};
  const Row rows[] = {
      {"zero period", {0, 0}, -1, -1, -1, -1, "period"},
      {"1 ns", {0, 1}, -1, -1, -1, -1, nullptr},
      {"one year", {31536000, 0}, -1, -1, -1, -1, nullptr},
      {"one year and 1 ns", {31536000, 1}, -1, -1, -1, -1, "period"},
      {"negative period", {-1, 0}, -1, -1, -1, -1, "period"},
      {"infinite", DDS_DURATION_INFINITE, -1, -1, -1, -1, nullptr},
      {"infinite nanoseconds", {5, DDS_DURATION_INFINITE_NSEC}, -1, -1, -1, -1, nullptr},
      {"1023 without overhead", second, 1023, -1, -1, -1, "bytes_per_token"},
      {"1024 without overhead", second, 1024, -1, -1, -1, nullptr},
      {"unlimited without overhead", second, -1, -1, -1, -1, nullptr},
      {"-2 without overhead", second, -2, -1, -1, -1, "bytes_per_token"},
      {"2000 over 2000", second, 2000, 2000, -1, -1, "bytes_per_token"},
      {"2001 over 2000", second, 2001, 2000, -1, -1, nullptr},
      {"100 over 64", second, 100, 64, -1, -1, nullptr},
      {"unlimited over 2000", second, -1, 2000, -1, -1, nullptr},
      {"max tokens 0", second, -1, -1, 0, -1, "max_tokens"},
      {"max tokens 5", second, -1, -1, 5, -1, nullptr},
      {"tokens added 0", second, -1, -1, -1, 0, "tokens_added_per_period"},
      {"period before bytes", {0, 0}, 5, -1, 0, 0, "period"},
  };
  for (const Row &r : rows) {
    DDS_DomainParticipant participant{};
    participant._rtpsOverhead = r.overhead;
    DDS_FlowControllerProperty_t p = defaultProperty();
    p.token_bucket.period = r.period;
    p.token_bucket.bytes_per_token = r.bytes_per_token;
    p.token_bucket.max_tokens = r.max_tokens;
    p.token_bucket.tokens_added_per_period = r.tokens_added;
    ApiLogCapture log;
    EXPECT_EQ(DDS_FlowControllerProperty_is_consistentI(&p, &participant), r.failure == nullptr) << r.what;
    if (r.failure == nullptr) {
      EXPECT_TRUE(log.all().empty()) << r.what;
    } else {
      EXPECT_EQ(log.count("inconsistent QoS policy: "), 1) << r.what;
      EXPECT_EQ(log.count(std::string("inconsistent QoS policy: ") + r.failure), 1) << r.what << ": " << log.text();
    }
  }
}

TEST(ParticipantQosFlowController, PresentationRoundTripOfEachSchedulingKind) {
  struct Row {
    DDS_FlowControllerSchedulingPolicy policy;
    int32_t presentation;
  };
  const Row rows[] = {{DDS_RR_FLOW_CONTROLLER_SCHED_POLICY, PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN},
                      {DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY, PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF},
                      {DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY, PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF}};
  static_assert(PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN == 2 && PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF == 0 &&
                PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF == 1);
  for (const Row &r : rows) {
    DDS_FlowControllerProperty_t in = defaultProperty();
    in.scheduling_policy = r.policy;
    in.token_bucket = {10, 20, 3, {2, 500000000}, 4096};
    PRESFlowControllerProperty pres{};
    pres.tokenBucket.isPassive = 1;
    ASSERT_EQ(DDS_FlowControllerProperty_to_presentation_qos(&in, &pres), DDS_RETCODE_OK);
    EXPECT_EQ(pres.schedPolicy, r.presentation);
    EXPECT_EQ(pres.tokenBucket.isPassive, 0);
    EXPECT_EQ(pres.tokenBucket.bytesPerToken, 4096);
    EXPECT_EQ(pres.tokenBucket.maxTokens, 10);
    EXPECT_EQ(pres.tokenBucket.tokensAddedPerPeriod, 20);
    EXPECT_EQ(pres.tokenBucket.tokensLeakedPerPeriod, 3);
    EXPECT_EQ(pres.tokenBucket.period.sec, 2);
    DDS_FlowControllerProperty_t back = defaultProperty();
    back.scheduling_policy = 99;
    ASSERT_EQ(DDS_FlowControllerProperty_from_presentation_qos(&back, &pres), DDS_RETCODE_OK);
    EXPECT_EQ(back.scheduling_policy, r.policy);
    EXPECT_EQ(back.token_bucket.max_tokens, 10);
    EXPECT_EQ(back.token_bucket.tokens_added_per_period, 20);
    EXPECT_EQ(back.token_bucket.tokens_leaked_per_period, 3);
    EXPECT_EQ(back.token_bucket.bytes_per_token, 4096);
    EXPECT_EQ(back.token_bucket.period.sec, 2);
    // The core time holds the half second in 2^-32 units; it comes back within a nanosecond.
    EXPECT_NEAR(static_cast<double>(back.token_bucket.period.nanosec), 500000000.0, 1.0);
  }
}

TEST(ParticipantQosFlowController, NegativeCountsBecomeUnlimitedAndInfinitePeriodsPassive) {
  DDS_FlowControllerProperty_t in = defaultProperty();
  in.token_bucket = {-5, -2, -7, {5, DDS_DURATION_INFINITE_NSEC}, -3};
  PRESFlowControllerProperty pres{};
  ASSERT_EQ(DDS_FlowControllerProperty_to_presentation_qos(&in, &pres), DDS_RETCODE_OK);
  EXPECT_EQ(pres.tokenBucket.isPassive, 1);
  EXPECT_EQ(pres.tokenBucket.maxTokens, -1);
  EXPECT_EQ(pres.tokenBucket.tokensAddedPerPeriod, -1);
  EXPECT_EQ(pres.tokenBucket.tokensLeakedPerPeriod, -1);
  EXPECT_EQ(pres.tokenBucket.bytesPerToken, -1);
  DDS_FlowControllerProperty_t back = defaultProperty();
  ASSERT_EQ(DDS_FlowControllerProperty_from_presentation_qos(&back, &pres), DDS_RETCODE_OK);
  EXPECT_EQ(back.token_bucket.max_tokens, -1);
  EXPECT_EQ(back.token_bucket.tokens_leaked_per_period, -1);
  EXPECT_EQ(back.token_bucket.period.sec, DDS_DURATION_INFINITE_SEC);
}

TEST(ParticipantQosFlowController, UnknownSchedulingKindsRefusedWithNothingWritten) {
  DDS_FlowControllerProperty_t in = defaultProperty();
  in.scheduling_policy = 3;
  PRESFlowControllerProperty pres{};
  pres.tokenBucket.maxTokens = 77;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_FlowControllerProperty_to_presentation_qos(&in, &pres), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Failed to set schedPolicy"), 1);
  }
  EXPECT_EQ(pres.tokenBucket.maxTokens, 77);
  EXPECT_EQ(pres.schedPolicy, 0);
  pres.schedPolicy = -1;
  DDS_FlowControllerProperty_t back = defaultProperty();
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_FlowControllerProperty_from_presentation_qos(&back, &pres), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Failed to set scheduling_policy"), 1);
  }
  EXPECT_EQ(back.token_bucket.max_tokens, -1);
  EXPECT_EQ(back.scheduling_policy, DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY);
}

}  // namespace
}  // namespace korvane::test
