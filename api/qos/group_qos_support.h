// What the subscriber's and the publisher's QoS share: their copy, the consistency check of their
// group data, partition and name, and the setup and release of the owning members of their presentation
// property. Each takes the operation's name, the QoS's name member and the property's name member.
#pragma once

#include "api/base/api_log.h"
#include "api/qos/data_qos.h"
#include "api/domain/domain_participant.h"
#include "api/qos/entity_name.h"

// Consistent when the group data fits groupDataMax, the partition fits the participant's limits,
// extra (the record's own checks between partition and name) holds, and the name is consistent.
// groupDataLimit names the participant's limit in the message.
template <uint32_t Sub, typename Qos, typename Name, typename Extra>
DDS_Boolean DDS_GroupQos_is_consistentI(const char *METHOD, const Qos *self, const DDS_DomainParticipant *participant,
                                        Name Qos::*nameMember, const char *nameLabel, DDS_Long (*groupDataMax)(
                                            const DDS_DomainParticipant *),
                                        const char *groupDataLimit, Extra extra) {
  DDSLog_precondition(Sub, METHOD, self == ((void *)0) || participant == ((void *)0), return false);
  if (self->group_data.value.length() > groupDataMax(participant)) {
    DDSLog_error(Sub, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "group_data.value.length", groupDataLimit);
    return false;
  }
  if (!DDS_PartitionQosPolicy_is_consistent(&self->partition, DDS_DomainParticipant_get_max_partitionsI(participant),
                                            DDS_DomainParticipant_get_max_partition_cumulative_charactersI(participant))) {
    DDSLog_error(Sub, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "partition");
    return false;
  }
  if (!extra()) {
    return false;
  }
  if (!DDS_EntityNameQosPolicy_is_consistentI(&(self->*nameMember))) {
    DDSLog_error(Sub, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, nameLabel);
    return false;
  }
  return true;
}

template <uint32_t Sub, typename Qos, typename Property, typename Name, typename PropertyName>
DDS_ReturnCode_t DDS_GroupQos_setup_presentation_qosI(const char *METHOD, Qos *self, Property *property,
                                                      Name Qos::*nameMember, PropertyName Property::*propertyName,
                                                      DDS_Long group_data_maximum) {
  DDSLog_precondition(Sub, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const int rc = DDS_GroupDataQosPolicy_setup_presentation_policyI(&self->group_data, &property->groupData,
                                                                   group_data_maximum);
  if (rc != 0) {
    return rc;
  }
  return DDS_EntityNameQosPolicy_setup_presentation_policyI(&(self->*nameMember), &(property->*propertyName),
                                                            DDS_ENTITY_NAME_MAX_LENGTH);
}

template <uint32_t Sub, typename Property, typename PropertyName>
DDS_ReturnCode_t DDS_GroupQos_finalize_presentation_policiesI(const char *METHOD, Property *property,
                                                              PropertyName Property::*propertyName) {
  DDSLog_precondition(Sub, METHOD, property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameQosPolicy_finalize_presentation_policyI(&(property->*propertyName));
}

// The copy of the members both records have: the values, then extra (the record's own owning
// members, false when one failed and was logged), then partition, group data and the name, each
// failure logged under METHOD with the member's name.
template <uint32_t Sub, typename Qos, typename Name, typename Extra>
DDS_ReturnCode_t DDS_GroupQos_copy(const char *METHOD, Qos *out, const Qos *in, Name Qos::*nameMember,
                                   const char *nameLabel, Extra extra) {
  DDSLog_checkParameter(Sub, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(Sub, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  if (out == in) {
    return DDS_RETCODE_OK;
  }
  out->presentation = in->presentation;
  out->entity_factory = in->entity_factory;
  out->exclusive_area = in->exclusive_area;
  out->protocol = in->protocol;
  if (!extra(out, in)) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_PartitionQosPolicy_copy(&out->partition, &in->partition) == nullptr) {
    DDSLog_error(Sub, METHOD, &DDS_LOG_COPY_FAILURE_s, "partition");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_GroupDataQosPolicy_copy(&out->group_data, &in->group_data) == nullptr) {
    DDSLog_error(Sub, METHOD, &DDS_LOG_COPY_FAILURE_s, "group_data");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_copy(&(out->*nameMember), &(in->*nameMember)) == nullptr) {
    DDSLog_error(Sub, METHOD, &DDS_LOG_COPY_FAILURE_s, nameLabel);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
