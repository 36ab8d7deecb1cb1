// The participant's internal access to its registered types and the registration of the built-in
// data types at creation.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_types.h"

// The participant's stored copy of the plug-in registered under type_name, or null; valid until
// the type is unregistered. Checks nothing and logs nothing.
const PRESTypePlugin *DDS_DomainParticipant_get_type_pluginI(DDS_DomainParticipant *self, const char *type_name);
DDS_Boolean DDS_DomainParticipant_is_type_registeredI(DDS_DomainParticipant *self, const char *type_name);
// The count of the participant's stored TypeObjects, or -1.
int32_t DDS_DomainParticipant_get_type_object_countI(DDS_DomainParticipant *self);
// Registers "DDS::String", "DDS::Octets", "DDS::KeyedString" and "DDS::KeyedOctets" in this order;
// the first result that is not OK stops and is returned.
DDS_ReturnCode_t DDS_DomainParticipant_register_builtin_data_typesI(DDS_DomainParticipant *self);
// The creation step of the built-in data types: registers them unless the property
// "dds.builtin_type.auto_register" of properties is "0", "false" or "no" (any letter case); an
// absent property or any other value registers them. OK or the registration's result.
DDS_ReturnCode_t DDS_DomainParticipant_auto_register_builtin_data_typesI(DDS_DomainParticipant *self,
                                                                         const DDS_PropertyQosPolicy *properties);
