/*
 * Tests a sample's growth settings in a fixed order and returns at the first one refused, so a
 * call logs at most one warning. The later tests rely on the earlier ones having passed.
 */
#include "api/dynamic_data/dynamic_data_property.h"

#include "api/dynamic_data/dynamic_data_log.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr DDS_Long kMaxStorage = 0x40000000;    // largest first or maximum storage size
constexpr DDS_Long kMaxIncrement = 0x10000000;  // largest growth step
}  // namespace

DDS_Boolean DDS_DynamicData_validate_property(const DDS_DynamicDataProperty_t *property, const char *caller) {
  const char *const METHOD_NAME = caller != nullptr ? caller : "DDS_DynamicData_validate_property";
  DDSLog_precondition(SUB, METHOD_NAME, property == (0), return DDS_BOOLEAN_FALSE);
  if (property->initial_count < 0 || property->initial_count > kMaxStorage) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_PROPERTY_INVALID_s, "initial_count");
    return DDS_BOOLEAN_FALSE;
  }
  if (property->max_count != DDS_LENGTH_UNLIMITED && (property->max_count < 1 || property->max_count > kMaxStorage)) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_PROPERTY_INVALID_s, "max_count");
    return DDS_BOOLEAN_FALSE;
  }
  // An unlimited max_count is negative and skips this test. With a limit, initial_count 10 and
  // max_count 8 are refused, while 8 and 8 pass.
  if (property->max_count >= 0 && property->initial_count > property->max_count) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_PROPERTIES_INCONSISTENT_ss, "max_count", "initial_count");
    return DDS_BOOLEAN_FALSE;
  }
  // Equality is refused even for a step within range: with max_count 1024, a step of 1024 fails
  // and 1023 passes.
  if (property->incremental_count == property->max_count || property->incremental_count < 0 ||
      property->incremental_count > kMaxIncrement) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_PROPERTY_INVALID_s, "incremental_count");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
