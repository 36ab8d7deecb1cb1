// Internal operations of the entity-name policy: its check, its bare-policy getters and its
// conversions to and from the presentation layer's entity names.
#pragma once

#include "korvane/dds_entity_name.h"
#include "korvane/dds_property_qos_policy.h"
#include "presentation/participant/participant_core.h"
#include "presentation/values/value_types.h"

// False when a name or role name has more than DDS_ENTITY_NAME_MAX_LENGTH characters; a null
// policy is consistent. Logs nothing: the entity QoS check reports the failure.
DDS_Boolean DDS_EntityNameQosPolicy_is_consistentI(const DDS_EntityNameQosPolicy *self);

// The stored string (not a copy), or null.
const char *DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(const DDS_EntityNameQosPolicy *entityNameQosPolicy);
const char *DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(
    const DDS_EntityNameQosPolicy *entityNameQosPolicy);

// The value of the property "entity_name" (not a copy), or null ("!get Entity name
// PropertyQosPolicy") when the policy has none.
const char *DDS_EntityNameHelper_getEntityNameInPropertyI(DDS_PropertyQosPolicy *propertyQosPolicy);
// Gives the property "entity_name" the value entityName: appended with propagate true when the
// policy has none (the add's result), else its value replaced in place (0, or 1 when memory runs
// out); 3 for a null argument.
DDS_ReturnCode_t DDS_EntityNameHelper_setEntityNameInPropertyI(DDS_PropertyQosPolicy *propertyQosPolicy,
                                                               const char *entityName);

// Gives every null string of the policy and of the presentation policy (name, presentation name,
// role name, presentation role name, in this order) a buffer of max_length characters and the
// terminator. 0, or 1 when memory runs out (logged; the buffers made so far stay).
DDS_ReturnCode_t DDS_EntityNameQosPolicy_setup_presentation_policyI(DDS_EntityNameQosPolicy *self,
                                                                    PRESEntityNameQosPolicy *dst, DDS_Long max_length);
// Frees what setup gave the presentation policy. Never for a presentation policy whose strings
// were lent by DDS_EntityNameQosPolicy_to_presentation_qos_policy.
DDS_ReturnCode_t DDS_EntityNameQosPolicy_finalize_presentation_policyI(PRESEntityNameQosPolicy *dst);
// Name, then role name: a present string is copied into the presentation buffer when there is one
// (1 when it is longer than DDS_ENTITY_NAME_MAX_LENGTH), else lent; a null one frees the
// presentation string.
DDS_ReturnCode_t DDS_EntityNameQosPolicy_to_presentation_qos_policy(const DDS_EntityNameQosPolicy *self,
                                                                    PRESEntityNameQosPolicy *dst);
// Name, then role name, into the policy's existing buffers (DDS_ENTITY_NAME_MAX_LENGTH characters
// and the terminator each, as setup makes them): 1 when a buffer is missing or a text too long; a
// null presentation string frees the policy's.
DDS_ReturnCode_t DDS_EntityNameQosPolicy_from_presentation_qos_policy(DDS_EntityNameQosPolicy *self,
                                                                      const PRESEntityNameQosPolicy *src);
// Name, then role name, growing the policy's buffers where needed; a text too long or a failed
// allocation is logged and stops the copy.
void DDS_EntityNameQosPolicy_from_presentation_policyI(DDS_EntityNameQosPolicy *self,
                                                       const PRESEntityNameQosPolicy *src);
// The same from the entity name of a presentation participant's property.
void DDS_EntityNameQosPolicy_from_participant_property(DDS_EntityNameQosPolicy *self,
                                                       const PRESParticipantProperty *src);
