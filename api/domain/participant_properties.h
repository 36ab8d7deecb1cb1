// How the participant reads its on/off properties: one reader for every boolean property of the
// participant QoS.
#pragma once

#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_types.h"

// The value of the property name in policy, read as a switch: "true", "yes" (any letter case) or
// "1" are on; "false", "no" (any letter case) or "0" are off; an absent property (or a null
// policy) gives absent; any other value, also an empty or null one, gives other.
DDS_Boolean DDS_DomainParticipant_get_boolean_propertyI(const DDS_PropertyQosPolicy *policy, const char *name,
                                                        DDS_Boolean absent, DDS_Boolean other);
