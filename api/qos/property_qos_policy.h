// The property policy's internal operations: its consistency check against the participant's
// limits, the shared copier of the two extracting helpers, and the conversions to and from the
// presentation layer's property list.
#pragma once

#include "korvane/dds_property_qos_policy.h"
#include "presentation/values/property.h"

// The entity kinds of DDS_PropertyQosPolicy_is_consistentI (any other kind checks as a writer).
inline constexpr DDS_Long DDS_PROPERTY_QOS_POLICY_ENTITY_PARTICIPANT = 1;
inline constexpr DDS_Long DDS_PROPERTY_QOS_POLICY_ENTITY_READER = 5;
inline constexpr DDS_Long DDS_PROPERTY_QOS_POLICY_ENTITY_WRITER = 6;

// At most max_count properties (equal passes), each with a name and a value, whose names and
// values take at most max_string_length octets with their terminators. The first failure is
// logged and gives false.
DDS_Boolean DDS_PropertyQosPolicy_is_consistentI(const DDS_PropertyQosPolicy *self, DDS_Long entity_kind,
                                                 DDS_Long max_count, DDS_Long max_string_length);

// The copier of get_properties (whole names, case-sensitive) and get_properties_without_prefix;
// its messages are logged under method.
DDS_ReturnCode_t DDS_PropertyQosPolicyHelper_get_propertiesI(const DDS_PropertyQosPolicy *policy,
                                                             DDS_PropertySeq *properties, const char *name_prefix,
                                                             const char *method, DDS_Boolean whole_name,
                                                             DDS_Boolean ignore_case);

// Lends the policy's properties to the presentation list (DDS_PropertySeq_to_presentation_sequence):
// OK, ERROR when the entry array cannot be allocated, BAD_PARAMETER for a null argument.
DDS_ReturnCode_t DDS_PropertyQosPolicy_to_presentation_qos_policy(const DDS_PropertyQosPolicy *self,
                                                                  PRESPropertyQosPolicy *dst);
// Copies the presentation list's properties into the policy (DDS_PropertySeq_from_presentation_sequence).
DDS_ReturnCode_t DDS_PropertyQosPolicy_from_presentation_qos_policy(DDS_PropertyQosPolicy *self,
                                                                    const PRESPropertyQosPolicy *src);
// Prepares the presentation list to receive up to max_count properties and string_size octets of
// strings (DDS_PropertySeq_setup_presentation_qosI); released by
// DDS_PropertyQosPolicy_finalize_presentation_policyI.
DDS_ReturnCode_t DDS_PropertyQosPolicy_setup_presentation_policyI(PRESPropertyQosPolicy *dst, DDS_Long max_count,
                                                                  DDS_Long string_size);
void DDS_PropertyQosPolicy_finalize_presentation_policyI(PRESPropertyQosPolicy *dst);
