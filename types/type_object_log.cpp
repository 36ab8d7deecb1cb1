// Log templates of the TypeObject operations.
#include "types/type_object_log.h"

#include <cstring>

#include "platform/heap.h"

// Defines the message templates that the TypeObject code logs through, and the helper that
// duplicates a name on the heap. Each template pairs an id, built from the CDR module, a fixed 6
// and a message number, with a printf-style text. The letters that end a template's name give its
// arguments in order, so a caller of an _ssd template passes two strings and an int.
#define QEX_TO_MESSAGE(NAME, NUMBER, TEXT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_CDR, 6, (NUMBER)), TEXT}

// These constants have external linkage only because the header, included above, declares them
// extern; a namespace-scope const is otherwise private to its source.
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_NOT_ASSIGNABLE_s, 0x001, "types are not assignable: %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_NOT_ASSIGNABLE_ss, 0x002, "types are not assignable: %s: %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_NOT_ASSIGNABLE_sss, 0x003, "types are not assignable: %s: %s, %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_NOT_EQUAL_s, 0x004, "types are not equal: %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_NOT_EQUAL_ss, 0x005, "types are not equal: %s, %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_MEMBERS_NOT_ASSIGNABLE_ssd, 0x006, "members are not assignable: %s: %s (ID=%d)\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_MEMBERS_NOT_EQUAL_ssd, 0x007, "members are not equal: %s: %s (ID=%d)\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_LABEL_DIFFERENT_IDS_dss, 0x008,
               "members selected by the same label (%d) have different IDs: %s, %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_BOUNDS_NOT_ASSIGNABLE_dd, 0x009, "collection bounds are not assignable: %d, %d\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_SERIALIZATION_ERROR_s, 0x00A, "serialization error: %s\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_SIZE_NEGATIVE_sd, 0x00B, "%s:TypeObject deserialized size (%d) < 0\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_SIZE_EXCEEDS_sdd, 0x00C,
               "%s:TypeObject deserialized size (%d) exceeds maximum (%d). Increase "
               "participant.resource_limits.type_object_max_deserialized_length\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_CANNOT_SERIALIZE_sd, 0x00D,
               "%s: TypeObject cannot be serialized. Increase "
               "participant.resource_limits.type_object_max_serialized_length (%d)\n");
QEX_TO_MESSAGE(QEXCdrTypeObjectLog_CANNOT_DESERIALIZE_sd, 0x00E,
               "%s: TypeObject cannot be deserialized. Increase "
               "participant.resource_limits.type_object_max_deserialized_length (%d)\n");

// A null name is copied as an empty string, so a null result means only that the allocation
// failed.
char *qex_cdr_type_object::copyName(const char *name, const char *method) {
  const char *source = name != nullptr ? name : "";
  const size_t length = strlen(source);
  char *copy = nullptr;
  if (QEXOsapiHeap_allocateString(&copy, length) == nullptr) {
    QEX_TO_ERROR(method, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(length));
    return nullptr;
  }
  // Copying length + 1 bytes takes the terminator along: "abc" has length 3 and 4 bytes are
  // written. This relies on allocateString reserving room beyond the requested length.
  memcpy(copy, source, length + 1);
  return copy;
}
