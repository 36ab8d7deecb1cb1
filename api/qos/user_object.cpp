// The user-object settings and policy (defaults, comparison, the consistency rules, the
// conversions to and from the presentation participant and the service through every entity
// kind's calculators, the service comparison) and the participant protocol policy.
#include "api/qos/user_object.h"

#include "api/base/index_condition.h"
#include "api/domain/flow_controller.h"
#include "api/domain/participant_user_object.h"
#include "api/domain/topic.h"
#include "api/filter/content_filtered_topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/read_condition.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/qos_policy_checks.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Eight is itself a power of two, so settings fresh from DDS_UserObjectSettings_initialize pass
// the consistency rules.
constexpr DDS_Long kDefaultAlignment = 8;
constexpr DDS_Long kMaxAlignment = 1024;

// Doubles p from 1 through 1024 and looks for an exact match. For 12 the loop goes past 8 and 16
// without a hit and returns false; zero, negative values and 2048 fail too.
bool isPowerOfTwoUpTo1024(DDS_Long value) {
  for (DDS_Long p = 1; p <= kMaxAlignment; p *= 2) {
    if (value == p) return true;
  }
  return false;
}

// The entries in the order the policy check tests them, with the names it logs.
struct Entry {
  // A pointer to member, applied as self->*entry.field, lets one table serve whichever policy
  // object a function is given.
  DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*field;
  const char *name;
};
// These eleven entries drive the defaults, the comparison and the consistency check alike. A
// user-object field added to the policy but not to this table would be left unset by the default
// function and ignored by the other two. The order decides which bad entry is reported, since the
// check stops at the first failure.
constexpr Entry kCheckOrder[] = {
    {&DDS_UserObjectQosPolicy::participant_user_object, "participant_user_object"},
    {&DDS_UserObjectQosPolicy::topic_user_object, "topic_user_object"},
    {&DDS_UserObjectQosPolicy::publisher_user_object, "publisher_user_object"},
    {&DDS_UserObjectQosPolicy::data_writer_user_object, "data_writer_user_object"},
    {&DDS_UserObjectQosPolicy::subscriber_user_object, "subscriber_user_object"},
    {&DDS_UserObjectQosPolicy::data_reader_user_object, "data_reader_user_object"},
    {&DDS_UserObjectQosPolicy::content_filtered_topic_user_object, "content_filtered_topic_user_object"},
    {&DDS_UserObjectQosPolicy::read_condition_user_object, "read_condition_user_object"},
    {&DDS_UserObjectQosPolicy::query_condition_user_object, "query_condition_user_object"},
    {&DDS_UserObjectQosPolicy::index_condition_user_object, "index_condition_user_object"},
    {&DDS_UserObjectQosPolicy::flow_controller_user_object, "flow_controller_user_object"},
};

// The service's records with a user object, in the service property's order.
constexpr DDS_UserObjectSettings_t DDS_UserObjectQosPolicy::*kServiceEntries[PRES_PS_SERVICE_USER_OBJECT_COUNT] = {
    &DDS_UserObjectQosPolicy::publisher_user_object,       &DDS_UserObjectQosPolicy::data_writer_user_object,
    &DDS_UserObjectQosPolicy::subscriber_user_object,      &DDS_UserObjectQosPolicy::data_reader_user_object,
    &DDS_UserObjectQosPolicy::read_condition_user_object,  &DDS_UserObjectQosPolicy::query_condition_user_object,
    &DDS_UserObjectQosPolicy::index_condition_user_object,
};

// One kind's allocation size and alignment calculators.
typedef DDS_Long (*Calculator)(const DDS_UserObjectSettings_t *settings);
// A kind's position in kServiceCalculators must be its position in kServiceEntries, because the
// loops index both arrays, and the service property's userObjects, with the same kind number.
// Swapping two rows in one array alone would size one kind of entity with another kind's
// calculator.
struct Calculators {
  Calculator size;
  Calculator alignment;
};
// The service's kinds' calculators, in the same order.
constexpr Calculators kServiceCalculators[PRES_PS_SERVICE_USER_OBJECT_COUNT] = {
    {DDS_Publisher_calculate_user_object_sizeI, DDS_Publisher_calculate_user_object_alignmentI},
    {DDS_DataWriter_calculate_user_object_sizeI, DDS_DataWriter_calculate_user_object_alignmentI},
    {DDS_Subscriber_calculate_user_object_sizeI, DDS_Subscriber_calculate_user_object_alignmentI},
    {DDS_DataReader_calculate_user_object_sizeI, DDS_DataReader_calculate_user_object_alignmentI},
    {DDS_ReadCondition_calculate_user_object_sizeI, DDS_ReadCondition_calculate_user_object_alignmentI},
    {DDS_QueryCondition_calculate_user_object_sizeI, DDS_QueryCondition_calculate_user_object_alignmentI},
    {DDS_IndexCondition_calculate_user_object_sizeI, DDS_IndexCondition_calculate_user_object_alignmentI},
};

// One stored number of a requested entry against the current one: equal as stored, or equal once
// either side is computed from the other's settings.
bool storedValueMatches(DDS_Long requested, DDS_Long current, Calculator calculate,
                        const DDS_UserObjectSettings_t *requestedSettings,
                        const DDS_UserObjectSettings_t *currentSettings) {
  // A current policy read back from the service holds calculated numbers, so a plain comparison
  // could report a change where none was made. If a calculator turned a requested size of 10 into
  // 16, the stored 16 would differ from 10, yet calculating from the requested settings gives 16
  // and matches. The middle test covers the reverse case, in which the requested side already
  // holds the calculated number.
  return requested == current || calculate(currentSettings) == requested || calculate(requestedSettings) == current;
}
}  // namespace

void DDS_UserObjectSettings_initialize(DDS_UserObjectSettings_t *self) {
  self->size = 0;
  self->alignment = kDefaultAlignment;
}

DDS_Boolean DDS_UserObjectSettings_equals(const DDS_UserObjectSettings_t *left, const DDS_UserObjectSettings_t *right) {
  // Two null pointers count as equal and one null against an object as different, so the members
  // are read only when both objects exist.
  if (left == nullptr || right == nullptr) return left == right;
  return left->size == right->size && left->alignment == right->alignment;
}

// The rules run left to right and stop at the first failure, so one bad setting is reported under
// one name. An alignment of 0 fails the range rule; 12 passes it and fails the power-of-two rule,
// as does 2048, which lies above the limit. Size 0 is accepted.
DDS_Boolean DDS_UserObjectSettings_is_consistentI(const DDS_UserObjectSettings_t *self) {
  const DDSQosCheck check(SUB, "DDS_UserObjectSettings_is_consistentI");
  return check.rule(self->size >= 0, "size") && check.rule(self->alignment >= 1, "alignment range") &&
                 check.rule(isPowerOfTwoUpTo1024(self->alignment), "alignment!= 2^x")
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_UserObjectQosPolicy_get_default(DDS_UserObjectQosPolicy *self) {
  for (const Entry &entry : kCheckOrder) DDS_UserObjectSettings_initialize(&(self->*entry.field));
}

DDS_Boolean DDS_UserObjectQosPolicy_equals(const DDS_UserObjectQosPolicy *left, const DDS_UserObjectQosPolicy *right) {
  if (left == nullptr || right == nullptr) return left == right;
  for (const Entry &entry : kCheckOrder) {
    if (!DDS_UserObjectSettings_equals(&(left->*entry.field), &(right->*entry.field))) return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// The entry's own check runs first and names the broken rule; the rule here then names the entry
// it was found in, so a failure is reported at both levels.
DDS_Boolean DDS_UserObjectQosPolicy_is_consistentI(const DDS_UserObjectQosPolicy *self) {
  const DDSQosCheck check(SUB, "DDS_UserObjectQosPolicy_is_consistentI");
  for (const Entry &entry : kCheckOrder) {
    if (!check.rule(DDS_UserObjectSettings_is_consistentI(&(self->*entry.field)) != 0, entry.name)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Writes the four kinds kept in the participant property. The other seven go through
// DDS_UserObjectQosPolicy_to_service_property, so both calls are needed to hand over a complete
// policy. Each calculator gets the whole settings entry, so a size may depend on the requested
// alignment as well.
void DDS_UserObjectQosPolicy_to_presentation_qos_policy(const DDS_UserObjectQosPolicy *self,
                                                        PRESParticipantProperty *dst) {
  dst->participantUserObjectSize = DDS_DomainParticipant_calculate_user_object_sizeI(&self->participant_user_object);
  dst->participantUserObjectAlignment =
      DDS_DomainParticipant_calculate_user_object_alignmentI(&self->participant_user_object);
  dst->flowControllerUserObjectSize =
      DDS_FlowController_compute_user_object_sizeI(&self->flow_controller_user_object);
  dst->flowControllerUserObjectAlignment =
      DDS_FlowController_compute_user_object_alignmentI(&self->flow_controller_user_object);
  dst->topicUserObjectSize = DDS_Topic_calculate_user_object_sizeI(&self->topic_user_object);
  dst->topicUserObjectAlignment = DDS_Topic_calculate_user_object_alignmentI(&self->topic_user_object);
  dst->contentFilteredTopicUserObjectSize =
      DDS_ContentFilteredTopic_calculate_user_object_sizeI(&self->content_filtered_topic_user_object);
  dst->contentFilteredTopicUserObjectAlignment =
      DDS_ContentFilteredTopic_calculate_user_object_alignmentI(&self->content_filtered_topic_user_object);
}

void DDS_UserObjectQosPolicy_from_presentation_qos_policy(DDS_UserObjectQosPolicy *self,
                                                          const PRESParticipantProperty *src) {
  // The braces fill the settings by position, size first and alignment second, so reordering the
  // members of DDS_UserObjectSettings_t would swap the values without a compile error.
  self->participant_user_object = {src->participantUserObjectSize, src->participantUserObjectAlignment};
  self->topic_user_object = {src->topicUserObjectSize, src->topicUserObjectAlignment};
  self->content_filtered_topic_user_object = {src->contentFilteredTopicUserObjectSize,
                                              src->contentFilteredTopicUserObjectAlignment};
  self->flow_controller_user_object = {src->flowControllerUserObjectSize, src->flowControllerUserObjectAlignment};
}

// Overwrites just the seven service entries. The participant, topic, content-filtered topic and
// flow controller entries keep what they held, so a full read-back also needs
// DDS_UserObjectQosPolicy_from_presentation_qos_policy.
void DDS_UserObjectQosPolicy_from_service_property(DDS_UserObjectQosPolicy *self, const PRESPsServiceProperty *src) {
  for (int32_t kind = 0; kind < PRES_PS_SERVICE_USER_OBJECT_COUNT; ++kind) {
    self->*kServiceEntries[kind] = {src->userObjects[kind].size, src->userObjects[kind].alignment};
  }
}

void DDS_UserObjectQosPolicy_to_service_property(const DDS_UserObjectQosPolicy *self, PRESPsServiceProperty *dst) {
  for (int32_t kind = 0; kind < PRES_PS_SERVICE_USER_OBJECT_COUNT; ++kind) {
    const DDS_UserObjectSettings_t *settings = &(self->*kServiceEntries[kind]);
    dst->userObjects[kind].size = kServiceCalculators[kind].size(settings);
    dst->userObjects[kind].alignment = kServiceCalculators[kind].alignment(settings);
  }
}

// Size and alignment must both match for a kind, and the first mismatch ends the loop. The four
// entries stored in the participant property are not compared, so a difference in
// topic_user_object, for example, leaves the result true.
DDS_Boolean DDS_UserObjectQosPolicy_is_service_qos_equal(const DDS_UserObjectQosPolicy *requested,
                                                         const DDS_UserObjectQosPolicy *current) {
  for (int32_t kind = 0; kind < PRES_PS_SERVICE_USER_OBJECT_COUNT; ++kind) {
    const DDS_UserObjectSettings_t *r = &(requested->*kServiceEntries[kind]);
    const DDS_UserObjectSettings_t *c = &(current->*kServiceEntries[kind]);
    if (!storedValueMatches(r->size, c->size, kServiceCalculators[kind].size, r, c) ||
        !storedValueMatches(r->alignment, c->alignment, kServiceCalculators[kind].alignment, r, c)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_DomainParticipantProtocolQosPolicy_get_default(DDS_DomainParticipantProtocolQosPolicy *self) {
  self->vendor_specific_entity = DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DomainParticipantProtocolQosPolicy_equals(const DDS_DomainParticipantProtocolQosPolicy *left,
                                                          const DDS_DomainParticipantProtocolQosPolicy *right) {
  if (left == nullptr || right == nullptr) return left == right;
  return left->vendor_specific_entity == right->vendor_specific_entity ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
