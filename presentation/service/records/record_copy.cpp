/*
 * Copies and compares entity names, copies user data together with property lists in both
 * directions, and turns a refused change into a fail reason and a warning. The name helpers treat
 * a null name like an empty one, so copy and comparison agree on what counts as no name. Copies
 * into a record take a failed copy as an error, while copies out to a caller first look at the
 * room the caller gave. Messages are logged under the method name passed in, so the log shows the
 * calling method and not the helper.
 */
#include "presentation/service/records/record_copy.h"

#include <cstring>

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
const QEXLogMessage INCOMPATIBLE_PROPERTY = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x004),
                                             "incompatible property\n"};
const QEXLogMessage MODIFY_IMMUTABLE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x002),
                                          "!modify immutable property of %s\n"};

bool isEmpty(const char *name) { return name == nullptr || name[0] == '\0'; }

bool copyName(char *destination, const char *source) {
  if (isEmpty(source)) {
    if (destination != nullptr) destination[0] = '\0';
    return true;
  }
  if (destination == nullptr) return false;
  // strnlen stops after PRES_ENTITY_NAME_BUFFER_SIZE octets, so a long source is not read further.
  // With the 256-octet buffer a name of 255 characters passes (255 + 1 = 256), while one of 256
  // gives 257 and is refused, not cut.
  const size_t length = strnlen(source, PRES_ENTITY_NAME_BUFFER_SIZE);
  if (length + 1 > PRES_ENTITY_NAME_BUFFER_SIZE) return false;
  std::memcpy(destination, source, length + 1);
  return true;
}

int compareName(const char *left, const char *right) {
  const char *l = left == nullptr ? "" : left;
  const char *r = right == nullptr ? "" : right;
  const int c = strncmp(l, r, PRES_ENTITY_NAME_BUFFER_SIZE);
  // Reduced to -1, 0 or 1 because strncmp promises only a sign, not a magnitude.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int PRESPsServiceRecord_copyEntityName(PRESEntityNameQosPolicy *destination, const PRESEntityNameQosPolicy *source,
                                       const char *failureText, const char *method) {
  // The role name is tried only after the name was copied, so a failure on the role name leaves
  // the new name already in the destination.
  if (!copyName(destination->name, source->name) || !copyName(destination->roleName, source->roleName)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, failureText);
    return 0;
  }
  return 1;
}

int PRESPsServiceRecord_compareEntityName(const PRESEntityNameQosPolicy *left, const PRESEntityNameQosPolicy *right) {
  const int c = compareName(left->name, right->name);
  return c != 0 ? c : compareName(left->roleName, right->roleName);
}

void PRESPsServiceRecord_refuseImmutableChange(int *failReason, const char *tableName, const char *method) {
  PRES_logWarning(SUB, method, &MODIFY_IMMUTABLE_s, tableName);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_IMMUTABLE_POLICY);
}

void PRESPsServiceRecord_refuseProperty(int *failReason, int reason, bool logged, const char *method) {
  PRESParticipantTable_setFailReason(failReason, reason);
  if (logged) PRES_logWarning(SUB, method, &INCOMPATIBLE_PROPERTY);
}

int PRESPsServiceRecord_copyUserDataAndProperties(PRESSequenceOctet *userData, const PRESSequenceOctet *fromUserData,
                                                  PRESPropertyQosPolicy *properties,
                                                  const PRESPropertyQosPolicy *fromProperties, const char *method) {
  if (!PRESSequenceOctet_copy(userData, fromUserData)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copySequenceOctet");
    return 0;
  }
  if (!PRESPropertyQosPolicy_copy(properties, fromProperties)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copyPropertyPolicy");
    return 0;
  }
  return 1;
}

int PRESPsServiceRecord_copyUserDataAndPropertiesOut(PRESSequenceOctet *userData,
                                                     const PRESSequenceOctet *fromUserData,
                                                     PRESPropertyQosPolicy *properties,
                                                     const PRESPropertyQosPolicy *fromProperties, const char *method) {
  // Too little room is no failure: with a record length of 10 and a caller's maximum of 8 the copy
  // is skipped, userData stays as it was and the properties are still handled.
  if (userData->_buffer != nullptr && userData->_maximum >= fromUserData->_length &&
      !PRESSequenceOctet_copy(userData, fromUserData)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copySequenceOctet");
    return 0;
  }
  if (properties->_buffer != nullptr && !PRESPropertyQosPolicy_copy(properties, fromProperties)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copyPropertyPolicy");
    return 0;
  }
  return 1;
}

void PRESPsServiceRecord_applyEndpointSecurity(PRESLocalEndpointSecurity *endpoint,
                                               const PRESEndpointSecurity *fromProperty) {
  // Default attributes count as nothing requested and leave the endpoint's current ones in place.
  if (endpoint != nullptr && !PRESEndpointSecurity_isDefault(fromProperty)) endpoint->attributes = *fromProperty;
}

void PRESPsServiceRecord_reportEndpointSecurity(PRESEndpointSecurity *attributes, uint32_t *attributeMask,
                                                const PRESLocalEndpointSecurity *endpoint) {
  // Without an endpoint both outputs keep the caller's values, so the caller must have set them
  // beforehand.
  if (endpoint == nullptr) return;
  *attributes = endpoint->attributes;
  *attributeMask = endpoint->attributes.endpointSecurityAttributes;
}
