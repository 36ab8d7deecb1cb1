// The participant's flow controllers: the built-in three, creation, lookup and listing, the
// default property, the controllers its properties configure, and what a controller's property
// may change.
#include "api/domain/participant_flow_controllers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_flow_controllers_fixture.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_publication_qos_policies.h"

namespace korvane::test {
namespace {

// Drives the flow controllers through the participant's and the controller's calls, then reads
// names, lists and properties back to see what took effect. Refusals are checked by return code
// and often by the captured log text, and the state afterwards is compared to show that nothing
// changed. lookup() and defaultProperty() ask the participant, propertyOf() asks one controller. A
// controller configured by properties is named with this prefix included, so the property tests
// look up kPrefix + "fast", not "fast".
const std::string kPrefix = "dds.flow_controller.token_bucket.";

// A failed read is recorded as a non-fatal failure and yields the zeroed property, so a caller's
// later comparisons then run against zeros.
DDS_FlowControllerProperty_t propertyOf(DDS_FlowController *fc) {
  DDS_FlowControllerProperty_t p{};
  EXPECT_EQ(DDS_FlowController_get_property(fc, &p), DDS_RETCODE_OK);
  return p;
}

class ParticipantFlowControllersTest : public ParticipantFlowControllersFixture {
 protected:
  // Owns a property policy for the length of a scope. Copying is deleted because a member-wise
  // copy would share the policy's storage and both objects would finalize it.
  struct Properties {
    DDS_PropertyQosPolicy policy;
    Properties() { DDS_PropertyQosPolicy_initialize(&policy); }
    ~Properties() { DDS_PropertyQosPolicy_finalize(&policy); }
    Properties(const Properties &) = delete;
    Properties &operator=(const Properties &) = delete;
    // The ASSERT leaves only add() itself: after a failure the test is marked as failed but runs
    // on without that property.
    void add(const std::string &name, const char *value) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&policy, name.c_str(), value, DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
  };
  DDS_FlowController *lookup(const std::string &name) {
    return DDS_DomainParticipant_lookup_flowcontroller(participant_, name.c_str());
  }
  DDS_FlowControllerProperty_t defaultProperty() {
    DDS_FlowControllerProperty_t p{};
    EXPECT_EQ(DDS_DomainParticipant_get_default_flowcontroller_property(participant_, &p), DDS_RETCODE_OK);
    return p;
  }
};

// Follows the built-in controllers through their whole life: creation, the values they start with,
// the refusal of a second one under a taken name, listing into two kinds of sequence, and deletion
// when one of them is already gone.
TEST_F(ParticipantFlowControllersTest, BuiltinControllersListedAndDeletedByName) {
  ASSERT_EQ(DDS_DomainParticipant_createBuiltinFlowControllersI(participant_), DDS_RETCODE_OK);
  struct Expected {
    const char *name;
    DDS_Long leaked;
    DDS_Duration_t period;
  } expected[] = {{DDS_DEFAULT_FLOW_CONTROLLER_NAME, 0, {60, 0}},
                  {DDS_FIXED_RATE_FLOW_CONTROLLER_NAME, -1, {1, 0}},
                  {DDS_ON_DEMAND_FLOW_CONTROLLER_NAME, -1, {DDS_DURATION_INFINITE_SEC, DDS_DURATION_INFINITE_NSEC}}};
  for (const Expected &e : expected) {
    SCOPED_TRACE(e.name);
    DDS_FlowController *fc = lookup(e.name);
    ASSERT_NE(fc, nullptr);
    EXPECT_STREQ(DDS_FlowController_get_name(fc), e.name);
    EXPECT_EQ(DDS_FlowController_get_participant(fc), participant_);
    const DDS_FlowControllerProperty_t p = propertyOf(fc);
    EXPECT_EQ(p.scheduling_policy, DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY);
    EXPECT_EQ(p.token_bucket.tokens_leaked_per_period, e.leaked);
    // Comparing the seconds is enough to tell the three apart: 60, 1 and infinite.
    EXPECT_EQ(p.token_bucket.period.sec, e.period.sec);
    EXPECT_EQ(p.is_vendor_specific, DDS_BOOLEAN_FALSE);
  }
  {
    ApiLogCapture log;
    // The property passed here is a valid one, so the null result comes from the name alone, which
    // the log text confirms.
    EXPECT_EQ(DDS_DomainParticipant_create_flowcontroller(participant_, DDS_DEFAULT_FLOW_CONTROLLER_NAME,
                                                          &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT),
              nullptr);
    EXPECT_TRUE(log.contains("name not unique"));
  }

  // An owning sequence grows to the count; a loaned one keeps what fits.
  DDS_FlowControllerSeq owned;
  ASSERT_EQ(DDS_DomainParticipant_get_flowcontrollers(participant_, &owned), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_FlowControllerSeq_get_length(&owned), 3);
  DDS_FlowControllerSeq_finalize(&owned);
  // Two slots for three controllers. The buffer starts as nulls, so a non-null buffer[1]
  // afterwards proves that the second slot was really written.
  DDS_FlowController *buffer[2] = {};
  DDS_FlowControllerSeq loaned;
  // The loan starts with length 0 and maximum 2. A loaned buffer cannot be reallocated, so the
  // call reports OUT_OF_RESOURCES, yet leaves length 2 and both slots filled: a caller must not
  // take that code to mean an empty result.
  ASSERT_TRUE(DDS_FlowControllerSeq_loan_contiguous(&loaned, buffer, 0, 2));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_flowcontrollers(participant_, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
  }
  EXPECT_EQ(DDS_FlowControllerSeq_get_length(&loaned), 2);
  EXPECT_NE(buffer[1], nullptr);
  // The buffer is on the stack and belongs to the test, so it is unloaned here, while the owning
  // sequences are finalized.
  DDS_FlowControllerSeq_unloan(&loaned);

  // A missing controller is skipped.
  ASSERT_EQ(DDS_DomainParticipant_delete_flowcontroller(participant_, lookup(DDS_FIXED_RATE_FLOW_CONTROLLER_NAME)),
            DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_deleteBuiltinFlowControllersI(participant_), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(DDS_DEFAULT_FLOW_CONTROLLER_NAME), nullptr);
  EXPECT_EQ(lookup(DDS_ON_DEMAND_FLOW_CONTROLLER_NAME), nullptr);
  // Listing an empty table is a success with length 0, not an error.
  DDS_FlowControllerSeq none;
  ASSERT_EQ(DDS_DomainParticipant_get_flowcontrollers(participant_, &none), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_FlowControllerSeq_get_length(&none), 0);
  DDS_FlowControllerSeq_finalize(&none);
}

// Covers null arguments first, then the life of the default property: refused when inconsistent,
// replaced when valid, and used by a controller created with the marker.
TEST_F(ParticipantFlowControllersTest, ArgumentsAndDefaultProperty) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_create_flowcontroller(nullptr, "x", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_create_flowcontroller(participant_, nullptr, &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT),
            nullptr);
  EXPECT_EQ(DDS_DomainParticipant_create_flowcontroller(participant_, "x", nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_flowcontroller(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_flowcontrollers(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_lookup_flowcontroller(participant_, nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_default_flowcontroller_property(participant_, nullptr),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("Bad parameter: flow_controllers"));
  // Null is accepted by this internal destroy, whereas the participant's delete call above answers
  // BAD_PARAMETER for it.
  EXPECT_EQ(DDS_FlowController_destroyI(nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(lookup("unknown"), nullptr);

  DDS_FlowControllerProperty_t next = defaultProperty();
  // The same inconsistent property is refused in two places, as the default and as the property of
  // a new controller. The first reports a code; creation can only return null, so its reason is
  // looked for in the log.
  next.token_bucket.max_tokens = 0;  // no tokens at all
  EXPECT_EQ(DDS_DomainParticipant_set_default_flowcontroller_property(participant_, &next),
            DDS_RETCODE_INCONSISTENT_POLICY);
  EXPECT_EQ(DDS_DomainParticipant_create_flowcontroller(participant_, "bad", &next), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Inconsistent QoS"));
  // Changing this one field from 0 to 40 makes the property valid again, so the refusals above
  // were due to max_tokens alone.
  next.token_bucket.max_tokens = 40;
  ASSERT_EQ(DDS_DomainParticipant_set_default_flowcontroller_property(participant_, &next), DDS_RETCODE_OK);
  // The marker changes nothing; a controller made with it gets the new default.
  ASSERT_EQ(DDS_DomainParticipant_set_default_flowcontroller_property(participant_, &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT),
            DDS_RETCODE_OK);
  // Still 40: passing the marker to the setter does not bring back the values from before the
  // change.
  EXPECT_EQ(defaultProperty().token_bucket.max_tokens, 40);
  DDS_FlowController *fc =
      DDS_DomainParticipant_create_flowcontroller(participant_, "marked", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(propertyOf(fc).token_bucket.max_tokens, 40);
  EXPECT_EQ(DDS_DomainParticipant_delete_flowcontroller(participant_, fc), DDS_RETCODE_OK);
  EXPECT_EQ(lookup("marked"), nullptr);
}

// A participant deletes only its own controllers: one of another participant stays in that
// participant's table.
TEST_F(ParticipantFlowControllersTest, DeletionOfAControllerOfAnotherParticipantIsRefused) {
  DDS_FlowController *fc =
      DDS_DomainParticipant_create_flowcontroller(participant_, "owned", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
  ASSERT_NE(fc, nullptr);
  // A bare object that make() never set up is enough: the call only has to see that the controller
  // belongs to a different participant.
  auto other = std::make_unique<DDS_DomainParticipant>();
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_delete_flowcontroller(other.get(), fc), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("flow controller not created by this participant")) << log.text();
  // The same pointer is still found, so the refused deletion left the record in place, and the
  // owner can then delete it normally.
  EXPECT_EQ(lookup("owned"), fc);
  EXPECT_EQ(DDS_DomainParticipant_delete_flowcontroller(participant_, fc), DDS_RETCODE_OK);
  EXPECT_EQ(lookup("owned"), nullptr);
}

// One property list configures three controllers: "fast" with valid values, "fc2" with a
// half-numeric one and "fc" with bad ones throughout. Bad entries cost a field its configured
// value, but neither the controller nor the whole set-up. A second list is then applied over the
// existing controllers.
TEST_F(ParticipantFlowControllersTest, PropertySetUpTable) {
  Properties props;
  // Together with the next entry this gives a period of 0 s and 10000000 ns, that is 10 ms.
  props.add(kPrefix + "fast.token_bucket.period.sec", "0");
  props.add(kPrefix + "fast.token_bucket.period.nanosec", "10000000");
  props.add(kPrefix + "fast.scheduling_policy", "ROUND_ROBIN");
  // Reading stops at the first character that is not a digit, so "12x" gives 12, as checked below.
  // "abc" on the next line has no digits at all and leaves the default.
  props.add(kPrefix + "fc2.token_bucket.max_tokens", "12x");
  props.add(kPrefix + "fc.token_bucket.max_tokens", "abc");
  // Policy names are case-sensitive: the lower-case form is not recognised and the default policy
  // stays.
  props.add(kPrefix + "fc.scheduling_policy", "round_robin");
  // The field name is misspelled on purpose. Its value would be valid, so the check that the
  // policy of "fc" is still the default also shows that this entry was not applied.
  props.add(kPrefix + "fc.schedulling_policy", "ROUND_ROBIN");
  props.add(kPrefix + "fc.token_bucket.bytes_per_token", "99999999999");  // past the field's range
  // Nothing follows the name, so "fast" is not taken as a controller name here, and the entry
  // causes the "Flow controller name missing" warning. It does not disturb the controller "fast"
  // configured above.
  props.add(kPrefix + "fast", "1");
  ApiLogCapture log;
  // The result is OK although several entries are bad; they show up only as warnings in the log.
  ASSERT_EQ(DDS_DomainParticipant_setup_flow_controllers(participant_, &props.policy), DDS_RETCODE_OK);
  const DDS_FlowControllerProperty_t def = defaultProperty();

  DDS_FlowController *fast = lookup(kPrefix + "fast");
  ASSERT_NE(fast, nullptr);
  DDS_FlowControllerProperty_t p = propertyOf(fast);
  EXPECT_EQ(p.scheduling_policy, DDS_RR_FLOW_CONTROLLER_SCHED_POLICY);
  EXPECT_EQ(p.token_bucket.period.sec, 0);
  EXPECT_EQ(p.token_bucket.period.nanosec, 10000000u);
  // Fields without an entry of their own take the participant's default property, not zero.
  EXPECT_EQ(p.token_bucket.max_tokens, def.token_bucket.max_tokens);
  EXPECT_EQ(p.token_bucket.tokens_leaked_per_period, def.token_bucket.tokens_leaked_per_period);

  DDS_FlowController *fc2 = lookup(kPrefix + "fc2");
  ASSERT_NE(fc2, nullptr);
  EXPECT_EQ(propertyOf(fc2).token_bucket.max_tokens, 12);
  DDS_FlowController *fc = lookup(kPrefix + "fc");
  ASSERT_NE(fc, nullptr);
  p = propertyOf(fc);
  EXPECT_EQ(p.token_bucket.max_tokens, def.token_bucket.max_tokens);
  EXPECT_EQ(p.scheduling_policy, def.scheduling_policy);
  EXPECT_EQ(p.token_bucket.bytes_per_token, def.token_bucket.bytes_per_token);
  // The controller's name ends before "token_bucket", not at the last dot; otherwise a controller
  // with this longer name would exist.
  EXPECT_EQ(lookup(kPrefix + "fast.token_bucket"), nullptr);
  for (const char *warning : {"error reading max tokens", "invalid value for scheduling policy",
                              "Error reading bytes_per_token", "Unexpected property. Flow controller name missing"}) {
    // Exactly one of each. For max tokens this means that "abc" is reported while "12x" passes
    // silently.
    EXPECT_EQ(log.count(warning), 1) << warning;
  }

  // Applying again: a changed policy is refused by the controller, the set-up goes on.
  Properties again;
  // "fast" already exists with ROUND_ROBIN, so this entry asks for a change of an immutable field.
  // It is logged and has no effect, while the next entry still raises "fc2" from 12 to 30.
  again.add(kPrefix + "fast.scheduling_policy", "HIGHEST_PRIORITY_FIRST");
  again.add(kPrefix + "fc2.token_bucket.max_tokens", "30");
  ASSERT_EQ(DDS_DomainParticipant_setup_flow_controllers(participant_, &again.policy), DDS_RETCODE_OK);
  EXPECT_TRUE(log.contains("Trying to change immutable policy scheduling_policy"));
  // The pointers from the first set-up are read again: the second run updates the existing
  // controllers in place.
  EXPECT_EQ(propertyOf(fast).scheduling_policy, DDS_RR_FLOW_CONTROLLER_SCHED_POLICY);
  EXPECT_EQ(propertyOf(fc2).token_bucket.max_tokens, 30);
}

// Changes a single aspect of a controller's property per case and checks the return code and what
// is stored afterwards. The scheduling policy, the vendor flag and whether the period is finite
// are fixed at creation; token counts and the length of a finite period may change.
TEST_F(ParticipantFlowControllersTest, SetPropertyImmutabilityTable) {
  ASSERT_EQ(DDS_DomainParticipant_createBuiltinFlowControllersI(participant_), DDS_RETCODE_OK);
  DDS_FlowController *finite = lookup(DDS_FIXED_RATE_FLOW_CONTROLLER_NAME);
  DDS_FlowController *infinite = lookup(DDS_ON_DEMAND_FLOW_CONTROLLER_NAME);
  ASSERT_NE(finite, nullptr);
  ASSERT_NE(infinite, nullptr);
  struct Case {
    const char *what;
    DDS_FlowController *fc;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*change)(DDS_FlowControllerProperty_t *);
    DDS_ReturnCode_t expected;
  } cases[] = {
      {"max_tokens", finite, [](DDS_FlowControllerProperty_t *p) { p->token_bucket.max_tokens = 8; }, DDS_RETCODE_OK},
      {"finite to finite", finite, [](DDS_FlowControllerProperty_t *p) { p->token_bucket.period = {2, 0}; },
       DDS_RETCODE_OK},
      {"policy", finite,
       [](DDS_FlowControllerProperty_t *p) { p->scheduling_policy = DDS_RR_FLOW_CONTROLLER_SCHED_POLICY; },
       DDS_RETCODE_IMMUTABLE_POLICY},
      {"vendor flag", finite, [](DDS_FlowControllerProperty_t *p) { p->is_vendor_specific = DDS_BOOLEAN_TRUE; },
       DDS_RETCODE_IMMUTABLE_POLICY},
      {"finite to infinite", finite,
       [](DDS_FlowControllerProperty_t *p) { p->token_bucket.period = {DDS_DURATION_INFINITE_SEC, 0}; },
       DDS_RETCODE_IMMUTABLE_POLICY},
      {"infinite to finite", infinite, [](DDS_FlowControllerProperty_t *p) { p->token_bucket.period = {1, 0}; },
       DDS_RETCODE_IMMUTABLE_POLICY},
      {"infinite nanoseconds to infinite seconds", infinite,
       [](DDS_FlowControllerProperty_t *p) { p->token_bucket.period = {DDS_DURATION_INFINITE_SEC, 0}; },
       DDS_RETCODE_OK},
      {"inconsistent", finite, [](DDS_FlowControllerProperty_t *p) { p->token_bucket.tokens_added_per_period = 0; },
       DDS_RETCODE_INCONSISTENT_POLICY},
  };
  ApiLogCapture log;
  // The cases share two controllers and run in order, so accepted changes stay: after the first
  // two, the finite controller has max_tokens 8 and a period of 2 s. A period counts as infinite
  // by its seconds, which is why {infinite, 0} is accepted for the controller that is already
  // infinite and refused for the finite one.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Read again for every case, since an earlier one may have changed the controller. Starting
    // from the current values leaves the case's own change as the sole difference.
    const DDS_FlowControllerProperty_t before = propertyOf(c.fc);
    DDS_FlowControllerProperty_t next = before;
    c.change(&next);
    EXPECT_EQ(DDS_FlowController_set_property(c.fc, &next), c.expected);
    const DDS_FlowControllerProperty_t after = propertyOf(c.fc);
    if (c.expected == DDS_RETCODE_OK) {
      EXPECT_EQ(after.token_bucket.max_tokens, next.token_bucket.max_tokens);
      EXPECT_EQ(after.token_bucket.period.sec, next.token_bucket.period.sec);
    } else {
      // A refused property must not be applied in part, so these fields still have the values read
      // before the call.
      EXPECT_EQ(after.scheduling_policy, before.scheduling_policy);
      EXPECT_EQ(after.token_bucket.period.sec, before.token_bucket.period.sec);
      EXPECT_EQ(after.token_bucket.tokens_added_per_period, before.token_bucket.tokens_added_per_period);
    }
  }
  // The marker stands for the participant's default property, checked the same way.
  EXPECT_EQ(DDS_FlowController_set_property(finite, &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT), DDS_RETCODE_OK);
  // The default's period is 1 s, and the controller had been left at 2 s by the "finite to finite"
  // case, so the value shows that the marker was really applied. Being finite, the same default is
  // refused by the infinite controller below.
  EXPECT_EQ(propertyOf(finite).token_bucket.period.sec, 1);
  EXPECT_EQ(DDS_FlowController_set_property(infinite, &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT),
            DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(DDS_FlowController_set_property(nullptr, &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_FlowController_trigger_flow(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // A vendor-specific controller keeps its mark.
  DDS_FlowControllerProperty_t vendor = defaultProperty();
  // The flag cannot be changed later, as the "vendor flag" case shows, but it can be chosen at
  // creation. This controller is left for TearDown to remove.
  vendor.is_vendor_specific = DDS_BOOLEAN_TRUE;
  DDS_FlowController *v = DDS_DomainParticipant_create_flowcontroller(participant_, "vendor", &vendor);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(propertyOf(v).is_vendor_specific, DDS_BOOLEAN_TRUE);
}

// Runs the same fixture with room for a user object in each controller's record.
class ParticipantFlowControllerUserObjectTest : public ParticipantFlowControllersFixture {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which computes the record's size and alignment from these
    // values; set later, they would not reach the table.
    userObject_ = {24, 16};
    ParticipantFlowControllersFixture::SetUp();
  }
};

TEST_F(ParticipantFlowControllerUserObjectTest, UserObjectOnlyOnceClaimedAndAligned) {
  DDS_FlowController *fc =
      DDS_DomainParticipant_create_flowcontroller(participant_, "with_object", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
  ASSERT_NE(fc, nullptr);
  // Before the claim the getter returns null although the record already has the space.
  EXPECT_EQ(DDS_FlowController_get_user_objectI(fc), nullptr);
  void *object = DDS_FlowController_claim_user_objectI(fc);
  ASSERT_NE(object, nullptr);
  // The address must be a multiple of the 16 requested in SetUp, wherever the record itself was
  // placed.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
  // The object begins at or after the end of the controller's structure, so writing to it cannot
  // overwrite the controller.
  EXPECT_GE(static_cast<char *>(object), reinterpret_cast<char *>(fc) + sizeof(DDS_FlowController));
  // After the claim the getter returns the same address, so callers need not keep the pointer.
  EXPECT_EQ(DDS_FlowController_get_user_objectI(fc), object);
  EXPECT_EQ(DDS_DomainParticipant_delete_flowcontroller(participant_, fc), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
