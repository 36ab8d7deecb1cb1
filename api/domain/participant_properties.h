// Reading the participant's configuration properties.
#pragma once

#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_types.h"

// A boolean switch property: off when its value is "0", "false" or "no" in any letter case, on
// for any other value (an empty one too); default_value when the property is absent.
DDS_Boolean DDS_PropertyQosPolicy_get_switchI(const DDS_PropertyQosPolicy *policy, const char *name,
                                              DDS_Boolean default_value);
// The same reading of one value text (a null text is on).
DDS_Boolean DDS_Property_value_is_onI(const char *value);
