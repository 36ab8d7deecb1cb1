// The liveliness and locator-ping channel owners over a real presentation participant: channels
// made from the participant QoS, enabled, shut down and deleted; the period range checks; the
// property that keeps liveliness from being enabled; and the undo of every failed creation.
#include "api/domain/participant_liveliness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/locator_ping_channel.h"
#include "presentation/tests/fixtures/builtin_channels.h"
#include "presentation/tests/fixtures/participant_pair.h"

namespace korvane::test {
namespace {

// Above the allocations one liveliness initialize makes.
constexpr int kLivelinessSweepMax = 160;

// Each record starts with a null channel, and shutdown and finalize accept that state. A test may
// therefore stop after any step and leave the rest to TearDown, whether it made both channels, one
// or none.
class ParticipantLivelinessTest : public ParticipantPairTest {
 protected:
  void SetUp() override {
    ParticipantPairTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be looked up here before going on.
    if (HasFatalFailure()) return;
    ASSERT_EQ(DDS_DomainParticipantQos_initialize(&qos_), DDS_RETCODE_OK);
  }
  // The locator ping channel sends its reports through the built-in channels.
  void makeBuiltinChannels() {
    builtins_.create(a_.participant, a_.service, kPairServiceId, worker_);
    // Set before the failure check, so that TearDown also destroys a set of channels whose
    // creation stopped halfway.
    builtinsMade_ = true;
    if (HasFatalFailure()) return;
    builtins_.enable();
  }
  void TearDown() override {
    // Both channels are shut down while the pair still exists, and the ping channel before the
    // built-in channels that carry its reports. Neither call needs a condition, because a record
    // without a channel answers OK.
    DDS_DomainParticipantLiveliness_shutdownI(&liveliness_, worker_);
    DDS_DomainParticipantLocatorPing_shutdownI(&ping_, worker_);
    if (builtinsMade_) builtins_.destroy();
    // The channels' records outlive the participants' event threads, which may still hold events
    // of theirs: they go once the pair is gone.
    destroyPair();
    DDS_DomainParticipantLiveliness_finalizeI(&liveliness_, worker_);
    DDS_DomainParticipantLocatorPing_finalizeI(&ping_, worker_);
    DDS_DomainParticipantQos_finalize(&qos_);
    ParticipantPairTest::TearDown();
  }
  COMMENDFacade *facade() { return PRESParticipant_getFacade(a_.participant); }
  REDAExclusiveArea *area() { return a_.base->tableEA; }
  DDS_ReturnCode_t makeLiveliness() {
    // The facade and the exclusive area must come from the same participant the channel is made
    // on. A's table area serves for both area arguments.
    return DDS_DomainParticipantLiveliness_initialize(&liveliness_, &qos_, kPairServiceId, a_.participant, facade(),
                                                      area(), area(), worker_);
  }
  // On A, or on B (a participant keeps a deleted channel's type registered, so a second channel
  // goes on the other participant).
  DDS_ReturnCode_t makePing(PairParticipant *side = nullptr) {
    // A default argument cannot name the non-static member a_, so null means A.
    side = side != nullptr ? side : &a_;
    return DDS_DomainParticipantLocatorPing_initialize(&ping_, &qos_, kPairServiceId, side->participant,
                                                       PRESParticipant_getFacade(side->participant),
                                                       side->base->tableEA, side->base->tableEA, worker_);
  }
  // Takes the record from the caller, so a channel can be made on B while liveliness_ stays empty
  // for a later one on A.
  DDS_ReturnCode_t makeLivelinessOn(PairParticipant *side, DDS_DomainParticipantLiveliness *record) {
    return DDS_DomainParticipantLiveliness_initialize(record, &qos_, kPairServiceId, side->participant,
                                                      PRESParticipant_getFacade(side->participant),
                                                      side->base->tableEA, side->base->tableEA, worker_);
  }

  DDS_DomainParticipantQos qos_;
  DDS_DomainParticipantLiveliness liveliness_{};
  DDS_DomainParticipantLocatorPing ping_{};
  BuiltinChannels builtins_;
  bool builtinsMade_ = false;
};

TEST_F(ParticipantLivelinessTest, LivelinessChannelLivesFromInitializeToFinalize) {
  const DDS_Long kept = qos_.resource_limits.inter_participant_data_max_length;
  // The getter check below puts 1 in a second QoS and expects this value back. If the value were 1
  // itself, that check would pass even with a getter that writes nothing.
  ASSERT_GT(kept, 1);
  ASSERT_EQ(makeLiveliness(), DDS_RETCODE_OK) << log_.text();
  ASSERT_NE(liveliness_.channel, nullptr);
  EXPECT_EQ(liveliness_.keptResourceLimit, kept);
  EXPECT_EQ(liveliness_.channel->property.serviceId, kPairServiceId);
  EXPECT_EQ(liveliness_.channel->property.maxInterParticipantDataLength, kept);
  // The participant argument may be null for the liveliness channel.
  EXPECT_EQ(DDS_DomainParticipantLiveliness_enableI(&liveliness_, nullptr, worker_), DDS_RETCODE_OK) << log_.text();

  // The QoS getter gives the kept word back.
  DDS_DomainParticipantQos back;
  ASSERT_EQ(DDS_DomainParticipantQos_initialize(&back), DDS_RETCODE_OK);
  // Overwrites the default, which could equal the kept value, so that the comparison below holds
  // only if the getter wrote the field.
  back.resource_limits.inter_participant_data_max_length = 1;
  DDS_DomainParticipantLiveliness_get_qos(&liveliness_, &back, worker_);
  EXPECT_EQ(back.resource_limits.inter_participant_data_max_length, kept);
  DDS_DomainParticipantQos_finalize(&back);

  EXPECT_EQ(DDS_DomainParticipantLiveliness_shutdownI(&liveliness_, worker_), DDS_RETCODE_OK);
  // Finalize clears the channel pointer, so the second shutdown and finalize in TearDown find an
  // empty record and do nothing.
  DDS_DomainParticipantLiveliness_finalizeI(&liveliness_, worker_);
  EXPECT_EQ(liveliness_.channel, nullptr);
}

TEST_F(ParticipantLivelinessTest, FailedConversionFailsTheLivelinessChannel) {
  // 129 characters: one more than the channel's alias list holds.
  const std::string alias(129, 'u');
  const char *const aliases[] = {alias.c_str()};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos_.discovery.enabled_transports, aliases, 1));
  ApiLogCapture log;
  EXPECT_EQ(makeLiveliness(), DDS_RETCODE_ERROR);
  EXPECT_EQ(liveliness_.channel, nullptr);
  // Two lines are expected from one failure: the conversion names the cause, and the initialize
  // names the step that gave up.
  EXPECT_TRUE(log.contains("transport alias list")) << log.text();
  EXPECT_TRUE(log.contains("!create liveliness")) << log.text();
  // The failure came before anything was made on the participant: a channel from a good QoS is
  // made on it.
  ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.enabled_transports, 0));
  EXPECT_EQ(makeLiveliness(), DDS_RETCODE_OK) << log.text();
}

// Both ends of the range are valid: {0, 1} and {31536000, 0} are accepted, the latter being 365
// days of 86400 seconds, while {31536000, 1} is one nanosecond too long. Each refused case keeps
// the other period at one second, so the message must name the period that is out of range.
TEST_F(ParticipantLivelinessTest, LocatorPingPeriodsMustLieBetweenOneNanosecondAndAYear) {
  struct Case {
    DDS_Duration_t assertPeriod;
    DDS_Duration_t changeDetectionPeriod;
    DDS_ReturnCode_t rc;
    const char *message;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0}, DDS_RETCODE_ERROR, "inconsistent QoS policy: locator_reachability_assert_period"},
      {{31536001, 0}, {1, 0}, DDS_RETCODE_ERROR, "inconsistent QoS policy: locator_reachability_assert_period"},
      {{31536000, 1}, {1, 0}, DDS_RETCODE_ERROR, "inconsistent QoS policy: locator_reachability_assert_period"},
      {{1, 0}, {0, 0}, DDS_RETCODE_ERROR, "inconsistent QoS policy: locator_reachability_change_detection_period"},
      {{1, 0}, {31536001, 0}, DDS_RETCODE_ERROR,
       "inconsistent QoS policy: locator_reachability_change_detection_period"},
      {{31536000, 0}, {31536000, 0}, DDS_RETCODE_OK, nullptr},
      {{0, 1}, {0, 1}, DDS_RETCODE_OK, nullptr},
  };
  // Counts the channels made so far and thereby picks the participant. The five refused cases
  // leave it at 0 and run on A, as does the first accepted one; the last case sees 1 and goes to
  // B. A third accepted case would need a participant of its own, because it would land on B
  // again.
  int made = 0;
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << t.assertPeriod.sec << "." << t.assertPeriod.nanosec << " / "
                                    << t.changeDetectionPeriod.sec << "." << t.changeDetectionPeriod.nanosec);
    qos_.discovery_config.locator_reachability_assert_period = t.assertPeriod;
    qos_.discovery_config.locator_reachability_change_detection_period = t.changeDetectionPeriod;
    ApiLogCapture log;
    EXPECT_EQ(makePing(made == 0 ? &a_ : &b_), t.rc) << log.text();
    if (t.message != nullptr) {
      EXPECT_TRUE(log.contains(t.message)) << log.text();
      EXPECT_EQ(ping_.channel, nullptr);
    } else {
      // Fatal, because the next line reads through the pointer.
      ASSERT_NE(ping_.channel, nullptr);
      EXPECT_EQ(ping_.channel->property.assertPeriod.sec, t.assertPeriod.sec);
      ++made;
      // The record has to be empty again before the next pass initializes it.
      EXPECT_EQ(DDS_DomainParticipantLocatorPing_shutdownI(&ping_, worker_), DDS_RETCODE_OK);
      DDS_DomainParticipantLocatorPing_finalizeI(&ping_, worker_);
      EXPECT_EQ(ping_.channel, nullptr);
    }
  }
}

TEST_F(ParticipantLivelinessTest, LocatorPingEnablesSuspendsResumesAndShutsDown) {
  makeBuiltinChannels();
  // A fatal failure inside the helper ends only the helper, so the test has to stop itself here.
  ASSERT_FALSE(HasFatalFailure());
  // Must be set before makePing, since the channel's property is filled from the QoS during the
  // initialize.
  qos_.discovery.metatraffic_transport_priority = 7;
  ASSERT_EQ(makePing(), DDS_RETCODE_OK) << log_.text();
  ASSERT_NE(ping_.channel, nullptr);
  EXPECT_EQ(ping_.channel->property.serviceId, kPairServiceId);
  EXPECT_EQ(ping_.channel->property.metatrafficTransportPriority, 7);
  // This is the fixture's own address under another type, with no participant behind it. The
  // enable call may keep or compare the pointer but must not read through it.
  DDS_DomainParticipant *anyParticipant = reinterpret_cast<DDS_DomainParticipant *>(this);
  ASSERT_EQ(DDS_DomainParticipantLocatorPing_enableI(&ping_, anyParticipant, worker_), DDS_RETCODE_OK)
      << log_.text();
  // The second round shows that a resumed channel can be suspended again.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(DDS_DomainParticipantLocatorPing_suspendI(&ping_), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantLocatorPing_resumeI(&ping_), DDS_RETCODE_OK);
  }
  EXPECT_EQ(DDS_DomainParticipantLocatorPing_suspendI(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // The participant's entries reach its own record's channel.
  {
    // A bare participant whose record has no channel yet. That state answers ERROR, unlike a null
    // participant, which answers BAD_PARAMETER.
    auto participant = std::make_unique<DDS_DomainParticipant>();
    EXPECT_EQ(DDS_DomainParticipant_suspend_locator_pingI(participant.get()), DDS_RETCODE_ERROR);
    // The channel is only lent: ping_ still owns it and shuts it down below, so the pointer is
    // cleared again before this participant is destroyed.
    participant->_locatorPing.channel = ping_.channel;
    EXPECT_EQ(DDS_DomainParticipant_suspend_locator_pingI(participant.get()), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipant_resume_locator_pingI(participant.get()), DDS_RETCODE_OK);
    participant->_locatorPing.channel = nullptr;
    EXPECT_EQ(DDS_DomainParticipant_resume_locator_pingI(participant.get()), DDS_RETCODE_ERROR);
    EXPECT_EQ(DDS_DomainParticipant_suspend_locator_pingI(nullptr), DDS_RETCODE_BAD_PARAMETER);
  }
  EXPECT_EQ(DDS_DomainParticipantLocatorPing_resumeI(nullptr), DDS_RETCODE_BAD_PARAMETER);
  {
    ApiLogCapture log;
    // With a channel present a null worker is refused, and the refusal leaves the channel in
    // place, so the proper shutdown below still has something to do.
    EXPECT_EQ(DDS_DomainParticipantLocatorPing_shutdownI(&ping_, nullptr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains("!precondition: worker == (0)")) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipantLocatorPing_shutdownI(&ping_, worker_), DDS_RETCODE_OK) << log_.text();
  DDS_DomainParticipantLocatorPing_finalizeI(&ping_, worker_);
  EXPECT_EQ(ping_.channel, nullptr);
}

// Each row names the first argument that is missing. The qos, participant and readerGroupEA rows
// also leave out the next argument, which proves the order: with both qos and participant null,
// only qos may be reported.
TEST_F(ParticipantLivelinessTest, LocatorPingPreconditionsAreCheckedInOrder) {
  struct Case {
    bool self, qos, participant, facade, readerEA, writerEA, worker;
    const char *message;
  };
  const Case cases[] = {
      {false, true, true, true, true, true, true, "self == (0)"},
      {true, false, false, true, true, true, true, "qos == (0)"},
      {true, true, false, false, true, true, true, "participant == (0)"},
      {true, true, true, false, true, true, true, "facade == (0)"},
      {true, true, true, true, false, false, true, "readerGroupEA == (0)"},
      {true, true, true, true, true, false, true, "writerGroupEA == (0)"},
      {true, true, true, true, true, true, false, "worker == (0)"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.message);
    // A new capture for each row keeps the lines of earlier rows out of the count below.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantLocatorPing_initialize(
                  t.self ? &ping_ : nullptr, t.qos ? &qos_ : nullptr, kPairServiceId,
                  t.participant ? a_.participant : nullptr, t.facade ? facade() : nullptr,
                  t.readerEA ? area() : nullptr, t.writerEA ? area() : nullptr, t.worker ? worker_ : nullptr),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("!precondition: ") + t.message)) << log.text();
    // Exactly one line, because the checks stop at the first argument that fails.
    EXPECT_EQ(log.count("!precondition"), 1) << log.text();
    EXPECT_EQ(ping_.channel, nullptr);
  }
  // Enabling a sub-module without channel is refused the same way.
  ApiLogCapture log;
  // The participant argument is null as well, yet the message has to name the channel.
  EXPECT_EQ(DDS_DomainParticipantLocatorPing_enableI(&ping_, nullptr, worker_), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("!precondition: self->channel == (0)")) << log.text();
}

TEST_F(ParticipantLivelinessTest, TearDownOfSubModulesWithoutChannelDoesNothing) {
  EXPECT_EQ(DDS_DomainParticipantLiveliness_shutdownI(nullptr, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantLiveliness_shutdownI(&liveliness_, worker_), DDS_RETCODE_OK);
  DDS_DomainParticipantLiveliness_finalizeI(nullptr, worker_);
  DDS_DomainParticipantLiveliness_finalizeI(&liveliness_, worker_);
  EXPECT_EQ(DDS_DomainParticipantLocatorPing_shutdownI(nullptr, worker_), DDS_RETCODE_OK);
  // A null worker is accepted here because there is no channel to shut down; the same call on a
  // record with a channel answers BAD_PARAMETER.
  EXPECT_EQ(DDS_DomainParticipantLocatorPing_shutdownI(&ping_, nullptr), DDS_RETCODE_OK);
  DDS_DomainParticipantLocatorPing_finalizeI(&ping_, nullptr);
  EXPECT_EQ(ping_.channel, nullptr);
  EXPECT_EQ(liveliness_.channel, nullptr);
}

// Every allocation of the liveliness initialize fails once, each on a fresh participant pair: the
// count is taken on B, the failure injected on A. A failure answers ERROR and leaves no channel nor
// thread; what it got is given back (the address build's leak check).
class ParticipantLivelinessSweepTest : public ParticipantLivelinessTest,
                                       public ::testing::WithParamInterface<int> {};

TEST_P(ParticipantLivelinessSweepTest, FailedAllocationUndoesTheInitialize) {
  DDS_DomainParticipantLiveliness counted{};
  // Counting on B leaves A without the channel's type registered, so the run with the injected
  // failure starts from the same state as the counted one.
  const int64_t made = countAllocations([&] { ASSERT_EQ(makeLivelinessOn(&b_, &counted), DDS_RETCODE_OK); });
  EXPECT_EQ(DDS_DomainParticipantLiveliness_shutdownI(&counted, worker_), DDS_RETCODE_OK);
  DDS_DomainParticipantLiveliness_finalizeI(&counted, worker_);
  // The parameters stop at kLivelinessSweepMax - 1, so a larger count would leave the last
  // allocations untested without notice.
  ASSERT_LT(made, kLivelinessSweepMax) << "widen the sweep";
  const int n = GetParam();
  // The index counts from 0: if the initialize made 150 allocations, 0 to 149 would each fail one
  // and 150 to 159 would be skipped.
  if (n >= made) {
    GTEST_SKIP() << "the initialize makes " << made << " allocations";
  }
  // Taken after the counted channel is gone, so that only the failing initialize can change the
  // number.
  const size_t threadsBefore = threadNames().size();
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  // The macro checks the answer of failAllocation itself, so the initialize's return code comes
  // out through the captured rc.
  ASSERT_TRUE(failAllocation(n, [&] { rc = makeLiveliness(); })) << log_.text();
  // A few allocations have a fallback (the channel is then made all the same); every other one
  // fails the initialize, which leaves no channel.
  if (rc == DDS_RETCODE_OK) {
    EXPECT_NE(liveliness_.channel, nullptr);
  } else {
    EXPECT_EQ(rc, DDS_RETCODE_ERROR);
    EXPECT_EQ(liveliness_.channel, nullptr);
  }
  // Checked for both outcomes, since an initialize that succeeds through a fallback must not add a
  // thread either.
  EXPECT_EQ(threadNames().size(), threadsBefore);
}

// Each index is a test of its own, and so gets its own SetUp and a new pair. Range leaves out its
// upper end.
INSTANTIATE_TEST_SUITE_P(EveryAllocation, ParticipantLivelinessSweepTest, ::testing::Range(0, kLivelinessSweepMax));

// Without the property liveliness is enabled, but a value that is present must be one of the
// accepted words as a whole. "11" and "yes please" begin like accepted values and still turn it
// off, as does an empty value.
TEST(ParticipantLivelinessAutoEnable, PropertyValueDecides) {
  struct Case {
    const char *value;  // null: no property
    bool enabled;
  };
  const Case cases[] = {{nullptr, true}, {"true", true}, {"TRUE", true}, {"YES", true}, {"yes", true},
                        {"1", true},     {"false", false}, {"0", false}, {"no", false}, {"", false},
                        {"11", false},   {"yes please", false}};
  for (const Case &t : cases) {
    SCOPED_TRACE(t.value != nullptr ? t.value : "(none)");
    // Declared inside the loop so that no value from an earlier case remains; the null case tests
    // the policy with nothing added.
    DDS_PropertyQosPolicy property;
    if (t.value != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&property, "dds.domain_participant.auto_enable_liveliness",
                                                         t.value, DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    EXPECT_EQ(DDS_DomainParticipantLiveliness_is_auto_enabledI(&property) != 0, t.enabled);
  }
}

}  // namespace
}  // namespace korvane::test
