/*
 * Gives the object interface its operations on a property policy by handing each call to the
 * function-interface function of the matching name. References to the policy and the sequence
 * become pointers, while names, values, user pointers and the propagate flag pass through
 * unchanged, and the result comes back as it is. Nothing is checked, copied or logged at this
 * level, so the answer to a null name or a duplicate, and the ownership of stored texts, are
 * settled by the function interface.
 */
#include "korvane/object_property_qos_policy_helper.h"

DDS_ReturnCode_t DDSPropertyQosPolicyHelper::add_pointer_property(DDS_PropertyQosPolicy &policy, const char *name,
                                                                  const void *pointer) {
  return DDS_PropertyQosPolicyHelper_add_pointer_property(&policy, name, pointer);
}

DDS_ReturnCode_t DDSPropertyQosPolicyHelper::add_property(DDS_PropertyQosPolicy &policy, const char *name,
                                                          const char *value, DDS_Boolean propagate) {
  return DDS_PropertyQosPolicyHelper_add_property(&policy, name, value, propagate);
}

DDS_ReturnCode_t DDSPropertyQosPolicyHelper::assert_pointer_property(DDS_PropertyQosPolicy &policy,
                                                                     const char *name, const void *pointer) {
  return DDS_PropertyQosPolicyHelper_assert_pointer_property(&policy, name, pointer);
}

DDS_ReturnCode_t DDSPropertyQosPolicyHelper::assert_property(DDS_PropertyQosPolicy &policy, const char *name,
                                                             const char *value, DDS_Boolean propagate) {
  return DDS_PropertyQosPolicyHelper_assert_property(&policy, name, value, propagate);
}

DDS_Long DDSPropertyQosPolicyHelper::get_number_of_properties(DDS_PropertyQosPolicy &policy) {
  return DDS_PropertyQosPolicyHelper_get_number_of_properties(&policy);
}

DDS_ReturnCode_t DDSPropertyQosPolicyHelper::get_properties(DDS_PropertyQosPolicy &policy,
                                                            DDS_PropertySeq &properties, const char *prefix) {
  return DDS_PropertyQosPolicyHelper_get_properties(&policy, &properties, prefix);
}

// Hands on the function interface's pointer without testing or copying it, so the caller deals
// with a null.
DDS_Property_t *DDSPropertyQosPolicyHelper::lookup_property(DDS_PropertyQosPolicy &policy, const char *name) {
  return DDS_PropertyQosPolicyHelper_lookup_property(&policy, name);
}

DDS_ReturnCode_t DDSPropertyQosPolicyHelper::remove_property(DDS_PropertyQosPolicy &policy, const char *name) {
  return DDS_PropertyQosPolicyHelper_remove_property(&policy, name);
}
