/*
 * Manages the QoS of a publisher as a set of member policies: every operation here runs the
 * matching operation of the members, and copy, consistency check and presentation setup go through
 * group templates that receive the publisher's own name member as a pointer to member. An object
 * is first given its defaults, then copied, compared, saved or converted, and finalized at the end
 * to release the members that own memory. Conversions stop at the first member that fails, log it
 * and return its error, leaving later members unconverted. The entity name helpers at the end
 * reach into the same publisher name policy.
 */
#include "api/qos/publisher_qos.h"

#include "api/qos/data_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/group_qos_support.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/timing_qos.h"

namespace {
// Two log submodules are used: the entity name helpers at the end report under NAME_SUB,
// everything else under SUB.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t NAME_SUB = DDS_SUBMODULE_MASK_XML_ENTITY;

// The static default of every member; the owning members are set by their own operations.
void setValueDefaults(DDS_PublisherQos *self) {
  DDS_PresentationQosPolicy_get_default(&self->presentation);
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_ExclusiveAreaQosPolicy_get_default(&self->exclusive_area);
  DDS_PublisherProtocolQosPolicy_get_default(&self->protocol);
}

// Reports the differing policy and returns false, so that DDS_PublisherQos_equals can log and
// leave in one statement.
bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_PublisherQos_equals", policy);
  return false;
}

// Binds the submodule once, so the conversions pass only method, message, member and code. It is
// true when the code is a failure, which has then been logged.
constexpr auto failed = DDS_QosPolicy_step_failedI<SUB>;
}  // namespace

// Meant for an object that holds nothing yet: members are set up without a finalize before them,
// so a QoS already in use has to go through DDS_PublisherQos_finalize first.
DDS_ReturnCode_t DDS_PublisherQos_initialize(DDS_PublisherQos *self) {
  DDSLog_checkParameter(SUB, "DDS_PublisherQos_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  setValueDefaults(self);
  // These four are the members that DDS_PublisherQos_finalize hands back; a member added here
  // needs its counterpart there.
  DDS_GroupDataQosPolicy_initialize(&self->group_data);
  DDS_PartitionQosPolicy_initialize(&self->partition);
  DDS_AsynchronousPublisherQosPolicy_initialize(&self->asynchronous_publisher);
  DDS_EntityNameQosPolicy_initialize(&self->publisher_name);
  return DDS_RETCODE_OK;
}

// Takes self without a null check, unlike DDS_PublisherQos_initialize.
void DDS_PublisherQos_get_defaultI(DDS_PublisherQos *self) {
  DDS_PresentationQosPolicy_get_default(&self->presentation);
  DDS_PartitionQosPolicy_initialize(&self->partition);
  DDS_GroupDataQosPolicy_get_default(&self->group_data);
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_ExclusiveAreaQosPolicy_get_default(&self->exclusive_area);
  DDS_AsynchronousPublisherQosPolicy_get_default(&self->asynchronous_publisher);
  DDS_PublisherProtocolQosPolicy_get_default(&self->protocol);
  DDS_EntityNameQosPolicy_get_default(&self->publisher_name);
}

// Touches only the four members with a finalize operation of their own. The rest are plain values
// here and need no release. Null is the one input that gives an error.
DDS_ReturnCode_t DDS_PublisherQos_finalize(DDS_PublisherQos *self) {
  DDSLog_checkParameter(SUB, "DDS_PublisherQos_finalize", self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_PartitionQosPolicy_finalize(&self->partition);
  DDS_GroupDataQosPolicy_finalize(&self->group_data);
  DDS_AsynchronousPublisherQosPolicy_finalize(&self->asynchronous_publisher);
  DDS_EntityNameQosPolicy_finalize(&self->publisher_name);
  return DDS_RETCODE_OK;
}

// The asynchronous publisher policy is not passed by name to the shared group copy, so the lambda
// copies it. A null result from the policy copy is the failure signal; the lambda logs it and
// returns false.
DDS_ReturnCode_t DDS_PublisherQos_copy(DDS_PublisherQos *out, const DDS_PublisherQos *in) {
  return DDS_GroupQos_copy<SUB>("DDS_PublisherQos_copy", out, in, &DDS_PublisherQos::publisher_name, "publisher_name",
                                [](DDS_PublisherQos *o, const DDS_PublisherQos *i) {
        if (DDS_AsynchronousPublisherQosPolicy_copy(&o->asynchronous_publisher, &i->asynchronous_publisher) ==
            nullptr) {
          DDSLog_error(SUB, "DDS_PublisherQos_copy", &DDS_LOG_COPY_FAILURE_s, "asynchronous_publisher");
          return false;
        }
        return true;
      });
}

// Stops at the first difference, so at most one policy is reported even if several differ.
// Publishers that differ in both partition and name, for example, report only the partition, as
// the name is compared last.
DDS_Boolean DDS_PublisherQos_equals(const DDS_PublisherQos *left, const DDS_PublisherQos *right) {
  DDS_EQUALS_NULLS(left, right);
  if (!DDS_AsynchronousPublisherQosPolicy_equals(&left->asynchronous_publisher, &right->asynchronous_publisher)) {
    return unequal("AsynchronousPublisherQosPolicy");
  }
  if (!DDS_EntityFactoryQosPolicy_equals(&left->entity_factory, &right->entity_factory)) {
    return unequal("EntityFactoryQosPolicy");
  }
  if (!DDS_ExclusiveAreaQosPolicy_equals(&left->exclusive_area, &right->exclusive_area)) {
    return unequal("ExclusiveAreaQosPolicy");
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
  if (!DDS_PublisherProtocolQosPolicy_equals(&left->protocol, &right->protocol)) {
    return unequal("DDS_PublisherProtocolQosPolicy");
  }
  if (!DDS_EntityNameQosPolicy_equals(&left->publisher_name, &right->publisher_name)) {
    return unequal("DDS_EntitynameQosPolicy_equals");
  }
  return true;
}

// The group template receives the function that reads the publisher group data limit, together
// with the text naming that limit, so a message can point at the setting concerned. The lambda
// adds the one check that is specific to publishers.
DDS_Boolean DDS_PublisherQos_is_consistentI(const DDS_PublisherQos *self, const DDS_DomainParticipant *participant) {
  return DDS_GroupQos_is_consistentI<SUB>(
      "DDS_PublisherQos_is_consistentI", self, participant, &DDS_PublisherQos::publisher_name, "publisher_name",
      DDS_DomainParticipant_get_publisher_group_data_max_lengthI,
      "DDS_DomainParticipantQos.resource_limits.publisher_group_data_max_length", [self] {
        // A publisher has to state a definite access scope; this value only refers to one that is
        // offered elsewhere.
        if (self->presentation.access_scope == DDS_HIGHEST_OFFERED_PRESENTATION_QOS) {
          DDSLog_error(SUB, "DDS_PublisherQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICIES_ss,
                       "presentation.access_scope", "HIGHEST_OFFERED");
          return false;
        }
        return true;
      });
}

// Writes a member only if it differs from base, or writes all the listed members when base is
// null. With a base that differs only in partition, the output holds just the partition element.
void DDS_PublisherQos_save(const DDS_PublisherQos *self, const DDS_PublisherQos *base, QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_PublisherQos_save", self == (0) || dst == (0), return);
// Uses self, base and dst of the enclosing function, and pastes the policy name into its _equals
// and _save functions, so both must exist for each policy listed. The null test comes first
// because the comparison takes an address inside base. The expansion is a complete if block, so
// the lines below need no semicolon.
#define DDS_PUBLISHER_QOS_SAVE(Policy, member)                                     \
  if (base == nullptr || !Policy##_equals(&self->member, &base->member)) {        \
    Policy##_save(&self->member, base != nullptr ? &base->member : nullptr, dst); \
  }
  DDS_PUBLISHER_QOS_SAVE(DDS_PresentationQosPolicy, presentation)
  DDS_PUBLISHER_QOS_SAVE(DDS_PartitionQosPolicy, partition)
  DDS_PUBLISHER_QOS_SAVE(DDS_GroupDataQosPolicy, group_data)
  DDS_PUBLISHER_QOS_SAVE(DDS_EntityFactoryQosPolicy, entity_factory)
  DDS_PUBLISHER_QOS_SAVE(DDS_AsynchronousPublisherQosPolicy, asynchronous_publisher)
  DDS_PUBLISHER_QOS_SAVE(DDS_ExclusiveAreaQosPolicy, exclusive_area)
#undef DDS_PUBLISHER_QOS_SAVE
}

// A failure leaves the property partly filled: if partition fails, for instance, presentation,
// autoenable and group data are already written. Callers should use the property only after
// DDS_RETCODE_OK.
DDS_ReturnCode_t DDS_PublisherQos_to_presentation_qos(DDS_PublisherQos *self, DDS_Boolean vendor_specific_entity,
                                                      PRESPsWriterGroupProperty *property, DDS_Long service_id) {
  static const char *const METHOD = "DDS_PublisherQos_to_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  (void)service_id;
  const QEXLogMessage *m = &DDS_LOG_SET_FAILURE_s;
  // Normalized to 0 or 1, and set before the protocol policy is looked at below, which may raise
  // it.
  property->vendorSpecificEntity = vendor_specific_entity ? 1 : 0;
  DDS_ReturnCode_t rc = PresentationQosPolicy_to_presentation_qos_policy(&self->presentation, &property->presentation);
  if (failed(METHOD, m, "presentation", rc)) {
    return rc;
  }
  property->entityFactory.autoenableCreatedEntities = self->entity_factory.autoenable_created_entities ? 1 : 0;
  rc = DDS_GroupDataQosPolicy_to_presentation_qos_policy(&self->group_data, &property->groupData);
  if (failed(METHOD, m, "group_data", rc)) {
    return rc;
  }
  rc = DDS_PartitionQosPolicy_to_presentation_policy(&self->partition, &property->partition);
  if (failed(METHOD, m, "partition", rc)) {
    return rc;
  }
  rc = DDS_AsynchronousPublisherQosPolicy_to_presentation_qos_policy(&self->asynchronous_publisher,
                                                                     &property->asynchronousPublisher);
  if (failed(METHOD, m, "asynchronous_publisher", rc)) {
    return rc;
  }
  // Can only switch the flag on. A creator's false with a protocol flag of true gives 1, and a
  // creator's true stays 1 whatever protocol says.
  if (self->protocol.vendor_specific_entity) {
    property->vendorSpecificEntity = 1;
  }
  rc = DDS_EntityNameQosPolicy_to_presentation_qos_policy(&self->publisher_name, &property->publisherName);
  if (failed(METHOD, m, "publisher_name", rc)) {
    return rc;
  }
  return DDS_RETCODE_OK;
}

// Does not read property->vendorSpecificEntity: that flag merges the creator's argument with the
// protocol flag, so a 1 does not tell which of them was set. Members are filled in order, and an
// error leaves those after the failing one as they were.
DDS_ReturnCode_t DDS_PublisherQos_from_presentation_qos(DDS_PublisherQos *self,
                                                        const PRESPsWriterGroupProperty *property) {
  static const char *const METHOD = "DDS_PublisherQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = PresentationQosPolicy_from_presentation_qos_policy(&self->presentation,
                                                                          &property->presentation);
  if (failed(METHOD, &DDS_LOG_GET_FAILURE_s, "presentation", rc)) {
    return rc;
  }
  self->entity_factory.autoenable_created_entities =
      property->entityFactory.autoenableCreatedEntities != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  // Any nonzero result is turned into DDS_RETCODE_ERROR, whereas the steps that go through failed
  // pass on their own code.
  if (DDS_GroupDataQosPolicy_from_presentation_qos_policy(&self->group_data, &property->groupData) != 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "group_data");
    return DDS_RETCODE_ERROR;
  }
  rc = DDS_PartitionQosPolicy_from_presentation_qos_policy(&self->partition, &property->partition);
  if (failed(METHOD, &DDS_LOG_GET_FAILURE_s, "partition", rc)) {
    return rc;
  }
  rc = DDS_AsynchronousPublisherQosPolicy_from_presentation_qos_policy(&self->asynchronous_publisher,
                                                                       &property->asynchronousPublisher);
  if (failed(METHOD, &DDS_LOG_SET_FAILURE_s, "asynchronous_publisher", rc)) {
    return rc;
  }
  // Gives no result to test, so once this step is reached the conversion returns DDS_RETCODE_OK.
  DDS_EntityNameQosPolicy_from_presentation_policyI(&self->publisher_name, &property->publisherName);
  return DDS_RETCODE_OK;
}

// Passes both name members, the one in the QoS and the one in the property, as pointers to
// members, which lets the shared group template work on the publisher types.
DDS_ReturnCode_t DDS_PublisherQos_setup_presentation_qosI(DDS_PublisherQos *self, PRESPsWriterGroupProperty *property,
                                                          DDS_Long group_data_maximum) {
  return DDS_GroupQos_setup_presentation_qosI<SUB>("DDS_PublisherQos_setup_presentation_qosI", self, property,
                                                   &DDS_PublisherQos::publisher_name, &PRESPsWriterGroupProperty::publisherName,
                                                   group_data_maximum);
}

// Counterpart of DDS_PublisherQos_setup_presentation_qosI: both name the same publisherName
// member, so the buffers attached there are the ones released here.
DDS_ReturnCode_t DDS_PublisherQos_finalize_presentation_policiesI(PRESPsWriterGroupProperty *property) {
  return DDS_GroupQos_finalize_presentation_policiesI<SUB>("DDS_PublisherQos_finalize_presentation_policiesI", property,
                                                           &PRESPsWriterGroupProperty::publisherName);
}

// ---------------------------------------------------------------------------------------------
// Entity-name helpers of the publisher
// ---------------------------------------------------------------------------------------------

const char *DDS_EntityNameHelper_getPublisherEntityName(const DDS_PublisherQos *publisherQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getPublisherEntityName", publisherQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(&publisherQos->publisher_name);
}

const char *DDS_EntityNameHelper_getPublisherEntityRoleName(const DDS_PublisherQos *publisherQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getPublisherEntityRoleName", publisherQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(&publisherQos->publisher_name);
}

// A null name is refused with DDS_RETCODE_BAD_PARAMETER before the policy is touched, so passing
// null cannot be used to clear a name. The role name setter follows the same rule.
DDS_ReturnCode_t DDS_EntityNameHelper_setPublisherEntityName(DDS_PublisherQos *publisherQos, const char *entityName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setPublisherEntityName",
                      publisherQos == ((void *)0) || entityName == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&publisherQos->publisher_name, entityName);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setPublisherEntityRoleName(DDS_PublisherQos *publisherQos,
                                                                const char *entityRoleName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setPublisherEntityRoleName",
                      publisherQos == ((void *)0) || entityRoleName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&publisherQos->publisher_name, entityRoleName);
}
