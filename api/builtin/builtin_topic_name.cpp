/*
 * Copies a name into a string the caller owns, by a first allocation at full size, by reuse of the
 * present buffer or by replacement.
 */
#include "api/builtin/builtin_topic_name.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "korvane/dds_string.h"

namespace {
// The longest name the service writes, without its terminator.
constexpr size_t kNameMaxLength = 255;
}  // namespace

bool DDS_BuiltinTopicData_copy_nameI(char **member, const char *value, const char *method, uint32_t submodule,
                                     const char *name) {
  const size_t length = std::strlen(value);
  if (*member == nullptr && length <= kNameMaxLength) {
    if (!DDS_String_alloc_if_necessary(member, kNameMaxLength, method, name)) return false;
    std::memcpy(*member, value, length + 1);
    return true;
  }
  // The present text proves how much room there is: a buffer holding "Square" can take "Cube",
  // while "Triangle" goes on to the replacement.
  if (*member != nullptr && std::strlen(*member) >= length) {
    std::memcpy(*member, value, length + 1);
    return true;
  }
  if (DDS_String_replace(member, value) == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_CREATE_s, name);
    return false;
  }
  return true;
}
