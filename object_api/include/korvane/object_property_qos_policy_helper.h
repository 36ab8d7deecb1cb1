// The property helper of the object interface: static members over the function interface's
// property helper, each taking the policy first and giving the function interface's result.
#pragma once

#include "korvane/dds_property_qos_policy.h"

class DDSPropertyQosPolicyHelper {
 public:
  DDSPropertyQosPolicyHelper() = delete;

  static DDS_ReturnCode_t add_pointer_property(DDS_PropertyQosPolicy &policy, const char *name, const void *pointer);
  static DDS_ReturnCode_t add_property(DDS_PropertyQosPolicy &policy, const char *name, const char *value,
                                       DDS_Boolean propagate);
  static DDS_ReturnCode_t assert_pointer_property(DDS_PropertyQosPolicy &policy, const char *name,
                                                  const void *pointer);
  static DDS_ReturnCode_t assert_property(DDS_PropertyQosPolicy &policy, const char *name, const char *value,
                                          DDS_Boolean propagate);
  static DDS_Long get_number_of_properties(DDS_PropertyQosPolicy &policy);
  static DDS_ReturnCode_t get_properties(DDS_PropertyQosPolicy &policy, DDS_PropertySeq &properties,
                                         const char *prefix);
  static DDS_Property_t *lookup_property(DDS_PropertyQosPolicy &policy, const char *name);
  static DDS_ReturnCode_t remove_property(DDS_PropertyQosPolicy &policy, const char *name);
};
