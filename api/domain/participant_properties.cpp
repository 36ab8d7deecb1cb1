#include "api/domain/participant_properties.h"

#include <strings.h>

#include <cstring>

DDS_Boolean DDS_DomainParticipant_get_boolean_propertyI(const DDS_PropertyQosPolicy *policy, const char *name,
                                                        DDS_Boolean absent, DDS_Boolean other) {
  if (policy == nullptr || name == nullptr) {
    return absent;
  }
  const DDS_Property_t *found =
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(policy), name);
  if (found == nullptr) {
    return absent;
  }
  const char *value = found->value;
  if (value == nullptr) {
    return other;
  }
  if (strcasecmp(value, "true") == 0 || strcasecmp(value, "yes") == 0 || strcmp(value, "1") == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  if (strcasecmp(value, "false") == 0 || strcasecmp(value, "no") == 0 || strcmp(value, "0") == 0) {
    return DDS_BOOLEAN_FALSE;
  }
  return other;
}
