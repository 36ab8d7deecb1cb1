/*
 * Holds the subscriber's QoS operations: setting up, defaulting, releasing, copying and comparing
 * the structure, checking it against a participant, saving it as XML and converting it to and from
 * the presentation layer's reader group property. Group data, partition and subscriber name go
 * through their own policy operations throughout, while the remaining members are defaulted by
 * plain assignments and get_default calls. Copying, the consistency check and the property setup
 * and cleanup are delegated to DDS_GroupQos templates, which receive member pointers to the name
 * fields. The two conversions work member by member and return at the first logged failure, so a
 * failed call leaves its target partly written. The entity-name helpers at the end forward to the
 * subscriber_name policy.
 */
#include "api/qos/subscriber_qos.h"

#include "api/qos/data_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/group_qos_support.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/timing_qos.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
// The entity-name helpers report under this submodule instead of SUB, so their messages follow a
// different logging mask from the other operations here.
constexpr uint32_t NAME_SUB = DDS_SUBMODULE_MASK_XML_ENTITY;

// The static default of every member; the owning members are set by their own operations.
void setValueDefaults(DDS_SubscriberQos *self) {
  DDS_PresentationQosPolicy_get_default(&self->presentation);
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_ExclusiveAreaQosPolicy_get_default(&self->exclusive_area);
  DDS_SubscriberProtocolQosPolicy_get_default(&self->protocol);
}

// Prints the differing policy and gives false, so that a comparison in DDS_SubscriberQos_equals
// can report and leave in one statement.
bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_SubscriberQos_equals", policy);
  return false;
}

// The shared step check bound to this submodule. The conversions call it after a step and return
// that step's own code when it gives true.
constexpr auto failed = DDS_QosPolicy_step_failedI<SUB>;
}  // namespace

// The plain members are set first, then the three owning members pass through their initialize
// operations. DDS_SubscriberQos_get_defaultI differs here: it uses get_default for group data and
// the name.
DDS_ReturnCode_t DDS_SubscriberQos_initialize(DDS_SubscriberQos *self) {
  DDSLog_checkParameter(SUB, "DDS_SubscriberQos_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  setValueDefaults(self);
  DDS_GroupDataQosPolicy_initialize(&self->group_data);
  DDS_PartitionQosPolicy_initialize(&self->partition);
  DDS_EntityNameQosPolicy_initialize(&self->subscriber_name);
  return DDS_RETCODE_OK;
}

void DDS_SubscriberQos_get_defaultI(DDS_SubscriberQos *self) {
  DDS_PresentationQosPolicy_get_default(&self->presentation);
  // Partition goes through initialize here, unlike group data and the name, which have get_default
  // calls below.
  DDS_PartitionQosPolicy_initialize(&self->partition);
  DDS_GroupDataQosPolicy_get_default(&self->group_data);
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_ExclusiveAreaQosPolicy_get_default(&self->exclusive_area);
  DDS_SubscriberProtocolQosPolicy_get_default(&self->protocol);
  DDS_EntityNameQosPolicy_get_default(&self->subscriber_name);
}

// Only the three owning members are finalized; presentation, entity_factory, exclusive_area and
// protocol keep their values. An owning member added to the structure needs a call here as well as
// in initialize and get_defaultI.
DDS_ReturnCode_t DDS_SubscriberQos_finalize(DDS_SubscriberQos *self) {
  DDSLog_checkParameter(SUB, "DDS_SubscriberQos_finalize", self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_PartitionQosPolicy_finalize(&self->partition);
  DDS_GroupDataQosPolicy_finalize(&self->group_data);
  DDS_EntityNameQosPolicy_finalize(&self->subscriber_name);
  return DDS_RETCODE_OK;
}

// The template is told where the name lives through the member pointer and uses the string to name
// it. The lambda is the place for steps special to this entity; a subscriber has none, so it just
// returns true.
DDS_ReturnCode_t DDS_SubscriberQos_copy(DDS_SubscriberQos *out, const DDS_SubscriberQos *in) {
  return DDS_GroupQos_copy<SUB>("DDS_SubscriberQos_copy", out, in, &DDS_SubscriberQos::subscriber_name, "subscriber_name",
                                [](DDS_SubscriberQos *, const DDS_SubscriberQos *) { return true; });
}

DDS_Boolean DDS_SubscriberQos_equals(const DDS_SubscriberQos *left, const DDS_SubscriberQos *right) {
  // Has to stay ahead of the member comparisons, which dereference both pointers.
  DDS_EQUALS_NULLS(left, right);
  // The comparisons run one after another and the first difference ends the function, so at most
  // one policy is printed even when several differ.
  if (!DDS_EntityFactoryQosPolicy_equals(&left->entity_factory, &right->entity_factory)) {
    return unequal("DDS_EntityFactoryQosPolicy");
  }
  if (!DDS_ExclusiveAreaQosPolicy_equals(&left->exclusive_area, &right->exclusive_area)) {
    return unequal("DDS_ExclusiveAreaQosPolicy");
  }
  if (!DDS_GroupDataQosPolicy_equals(&left->group_data, &right->group_data)) {
    return unequal("DDS_GroupDataQosPolicy");
  }
  if (!DDS_PartitionQosPolicy_equals(&left->partition, &right->partition)) {
    return unequal("DDS_PartitionQosPolicy");
  }
  if (!DDS_PresentationQosPolicy_equals(&left->presentation, &right->presentation)) {
    return unequal("DDS_PresentationQosPolicy");
  }
  if (!DDS_SubscriberProtocolQosPolicy_equals(&left->protocol, &right->protocol)) {
    return unequal("DDS_SubscriberProtocolQosPolicy");
  }
  if (!DDS_EntityNameQosPolicy_equals(&left->subscriber_name, &right->subscriber_name)) {
    return unequal("DDS_EntityNameQosPolicy_equals");
  }
  return true;
}

// The getter supplies the participant's limit for the group data and the long string names that
// limit. The closing lambda adds no check of its own.
DDS_Boolean DDS_SubscriberQos_is_consistentI(const DDS_SubscriberQos *self, const DDS_DomainParticipant *participant) {
  return DDS_GroupQos_is_consistentI<SUB>(
      "DDS_SubscriberQos_is_consistentI", self, participant, &DDS_SubscriberQos::subscriber_name, "subscriber_name",
      DDS_DomainParticipant_get_subscriber_group_data_max_lengthI,
      "DDS_DomainParticipantQos.resource_limits.subscriber_group_data_max_length", [] { return true; });
}

void DDS_SubscriberQos_save(const DDS_SubscriberQos *self, const DDS_SubscriberQos *base, QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_SubscriberQos_save", self == (0) || dst == (0), return);
// Policy is pasted into the names of its _equals and _save functions, so both must exist for each
// policy listed. The null test comes first in the condition, which keeps base->member from being
// reached without a base.
#define DDS_SUBSCRIBER_QOS_SAVE(Policy, member)                                     \
  if (base == nullptr || !Policy##_equals(&self->member, &base->member)) {        \
    Policy##_save(&self->member, base != nullptr ? &base->member : nullptr, dst); \
  }
  DDS_SUBSCRIBER_QOS_SAVE(DDS_PresentationQosPolicy, presentation)
  DDS_SUBSCRIBER_QOS_SAVE(DDS_PartitionQosPolicy, partition)
  DDS_SUBSCRIBER_QOS_SAVE(DDS_GroupDataQosPolicy, group_data)
  DDS_SUBSCRIBER_QOS_SAVE(DDS_EntityFactoryQosPolicy, entity_factory)
  DDS_SUBSCRIBER_QOS_SAVE(DDS_ExclusiveAreaQosPolicy, exclusive_area)
#undef DDS_SUBSCRIBER_QOS_SAVE
}

// Because the group data is lent and not copied, self has to keep it unchanged for as long as the
// property is in use. After a failure the members converted earlier stay in the property, so the
// caller should not use it as a complete result.
DDS_ReturnCode_t DDS_SubscriberQos_to_presentation_qos(DDS_SubscriberQos *self, DDS_Boolean vendor_specific_entity,
                                                      PRESPsReaderGroupProperty *property, DDS_Long service_id) {
  static const char *const METHOD = "DDS_SubscriberQos_to_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  (void)service_id;
  const QEXLogMessage *m = &DDS_LOG_SET_FAILURE_s;
  // Any nonzero flag is stored as exactly 1. This is only the starting value: the protocol policy
  // can still raise it further down.
  property->vendorSpecificEntity = vendor_specific_entity ? 1 : 0;
  DDS_ReturnCode_t rc = PresentationQosPolicy_to_presentation_qos_policy(&self->presentation, &property->presentation);
  if (failed(METHOD, m, "presentation", rc)) {
    return rc;
  }
  rc = DDS_GroupDataQosPolicy_to_presentation_qos_policy(&self->group_data, &property->groupData);
  if (failed(METHOD, m, "group_data", rc)) {
    return rc;
  }
  property->entityFactory.autoenableCreatedEntities = self->entity_factory.autoenable_created_entities ? 1 : 0;
  rc = DDS_PartitionQosPolicy_to_presentation_policy(&self->partition, &property->partition);
  if (failed(METHOD, m, "partition", rc)) {
    return rc;
  }
  // Either source is enough to mark the entity: a creator's flag of 0 with the protocol flag set
  // gives 1, and a creator's flag of 1 stays 1 when the protocol flag is clear. There is
  // deliberately no else branch, as it would erase the creator's flag.
  if (self->protocol.vendor_specific_entity) {
    property->vendorSpecificEntity = 1;
  }
  rc = DDS_EntityNameQosPolicy_to_presentation_qos_policy(&self->subscriber_name, &property->subscriberName);
  if (failed(METHOD, m, "subscriber_name", rc)) {
    return rc;
  }
  return DDS_RETCODE_OK;
}

// Members are overwritten in the order presentation, partition, group data, autoenable, name. A
// failure returns at once, leaving the earlier ones replaced and the later ones as they were.
DDS_ReturnCode_t DDS_SubscriberQos_from_presentation_qos(DDS_SubscriberQos *self,
                                                        const PRESPsReaderGroupProperty *property) {
  static const char *const METHOD = "DDS_SubscriberQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = PresentationQosPolicy_from_presentation_qos_policy(&self->presentation,
                                                                          &property->presentation);
  if (failed(METHOD, &DDS_LOG_GET_FAILURE_s, "presentation", rc)) {
    return rc;
  }
  rc = DDS_PartitionQosPolicy_from_presentation_qos_policy(&self->partition, &property->partition);
  if (failed(METHOD, &DDS_LOG_GET_FAILURE_s, "partition", rc)) {
    return rc;
  }
  // Any nonzero result is turned into DDS_RETCODE_ERROR here, whereas presentation and partition
  // hand back their own code.
  if (DDS_GroupDataQosPolicy_from_presentation_qos_policy(&self->group_data, &property->groupData) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "group_data");
    return DDS_RETCODE_ERROR;
  }
  self->entity_factory.autoenable_created_entities =
      property->entityFactory.autoenableCreatedEntities != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_EntityNameQosPolicy_from_presentation_policyI(&self->subscriber_name, &property->subscriberName);
  return DDS_RETCODE_OK;
}

// Pair it with DDS_SubscriberQos_finalize_presentation_policiesI on the same property, or the name
// buffers made here are not released. The two member pointers link the name in the QoS to its
// counterpart in the property.
DDS_ReturnCode_t DDS_SubscriberQos_setup_presentation_qosI(DDS_SubscriberQos *self, PRESPsReaderGroupProperty *property,
                                                          DDS_Long group_data_maximum) {
  return DDS_GroupQos_setup_presentation_qosI<SUB>("DDS_SubscriberQos_setup_presentation_qosI", self, property,
                                                   &DDS_SubscriberQos::subscriber_name, &PRESPsReaderGroupProperty::subscriberName,
                                                   group_data_maximum);
}

// Needs the property alone, since the buffers to release are reached through its subscriberName
// member.
DDS_ReturnCode_t DDS_SubscriberQos_finalize_presentation_policiesI(PRESPsReaderGroupProperty *property) {
  return DDS_GroupQos_finalize_presentation_policiesI<SUB>("DDS_SubscriberQos_finalize_presentation_policiesI", property,
                                                           &PRESPsReaderGroupProperty::subscriberName);
}

// ---------------------------------------------------------------------------------------------
// Entity-name helpers of the subscriber
// ---------------------------------------------------------------------------------------------

const char *DDS_EntityNameHelper_getSubscriberEntityName(const DDS_SubscriberQos *subscriberQos) {
  // A null QoS is reported and gives nullptr before subscriber_name is touched.
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getSubscriberEntityName", subscriberQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(&subscriberQos->subscriber_name);
}

const char *DDS_EntityNameHelper_getSubscriberEntityRoleName(const DDS_SubscriberQos *subscriberQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getSubscriberEntityRoleName", subscriberQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(&subscriberQos->subscriber_name);
}

// A null name is refused with DDS_RETCODE_BAD_PARAMETER before the policy is touched, so passing
// nullptr is not a way to clear the name.
DDS_ReturnCode_t DDS_EntityNameHelper_setSubscriberEntityName(DDS_SubscriberQos *subscriberQos, const char *entityName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setSubscriberEntityName",
                      subscriberQos == ((void *)0) || entityName == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&subscriberQos->subscriber_name, entityName);
}

// Follows the same null rule as the entity name, but changes the role name of the policy.
DDS_ReturnCode_t DDS_EntityNameHelper_setSubscriberEntityRoleName(DDS_SubscriberQos *subscriberQos,
                                                                const char *entityRoleName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setSubscriberEntityRoleName",
                      subscriberQos == ((void *)0) || entityRoleName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&subscriberQos->subscriber_name, entityRoleName);
}
