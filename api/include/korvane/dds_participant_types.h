// The data types a participant knows: a type plug-in registered under a type name before topics,
// writers and readers of the type can be made.
#pragma once

#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;

// Registers type_plugin under type_name (at most 255 characters); the participant keeps its own
// copy, so the caller may reuse its record at once. A second registration with an equal plug-in
// is OK and changes nothing; another plug-in under a registered name is PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_DomainParticipant_register_type(DDS_DomainParticipant *self, const char *type_name,
                                                     const PRESTypePlugin *type_plugin, void *registration_data);
// OK when the name is not registered; ERROR while a topic of the type exists.
DDS_ReturnCode_t DDS_DomainParticipant_unregister_type(DDS_DomainParticipant *self, const char *type_name);
// The registered plug-in's type code (borrowed), or null.
const DDS_TypeCode *DDS_DomainParticipant_get_typecode(DDS_DomainParticipant *self, const char *type_name);
