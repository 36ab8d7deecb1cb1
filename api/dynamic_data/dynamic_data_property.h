// The check of a DynamicData sample's growth settings, shared by the sample's initialization and
// the DynamicData type support.
#pragma once

#include "korvane/dds_dynamic_data_property.h"

// True when the settings are usable: initial_count 0..2^30; max_count 1..2^30 or -1 (unlimited),
// not below initial_count; incremental_count 0 (doubling) or 1..2^28, and not equal to max_count.
// A refused setting is logged as a warning under caller (the caller's function name).
DDS_Boolean DDS_DynamicData_validate_property(const DDS_DynamicDataProperty_t *property, const char *caller);
