// What the typed member getters, setters and string operations of DynamicData share: their
// messages, the name a message gives a field, the test for member paths, and the checks that a
// stored string's length passes before the characters are used.
#pragma once

#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_log.h"

namespace dds_dynamic_data_access {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

inline const QEXLogMessage TYPE_MISMATCH_sd = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x140),
                                               "type mismatch for field %s (id=%d)\n"};
inline const QEXLogMessage OUTPUT_TOO_SMALL_sd = {
    QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x141),
    "output buffer too small for field %s (id=%d), or length not specified\n"};
inline const QEXLogMessage CANT_CAST_sds = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x142),
                                            "can't cast field %s (id=%d) to %s on this platform\n"};
inline const QEXLogMessage BAD_ENUM_d = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x143), "WARNING: bad enum value %d\n"};
inline const QEXLogMessage NO_SPACE_STRING_d = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x144),
                                                "no space on heap for string of %d characters\n"};
inline const QEXLogMessage BUFFER_FULL_sd = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x145),
                                             "buffer full trying to add field %s (id=%d)\n"};
inline const QEXLogMessage TREE_ERROR = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x146),
                                         "error setting the optionalMemberTree\n"};

// A sample one of whose members is bound into another sample refuses every write.
inline bool refusedAsLocked(const DDS_DynamicData *self, const char *method) {
  if (!self->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
  return true;
}

// A member name with '[', '#' or '.' is a member path.
inline bool isPath(const char *member_name) {
  return member_name != nullptr &&
         (strchr(member_name, '[') != nullptr || strchr(member_name, '#') != nullptr ||
          strchr(member_name, '.') != nullptr);
}

// The field a message names: the name given, else the one the search holds, else "<no name>".
inline const char *fieldName(const char *member_name, DDS_DynamicDataSearch *search) {
  if (member_name != nullptr) {
    return member_name;
  }
  const char *found = search != nullptr && search->curr_type != nullptr && search->member_index >= 0
                              ? DDS_DynamicDataSearch_get_member_name(search)
                                                                      : nullptr;
  return found != nullptr ? found : "<no name>";
}

// The stored length word of a string whose cursor stands at it (the word not yet aligned), checked
// before anything uses it: 1 <= length <= bound + 1, the characters (width bytes each) within the
// data, the last one zero. The cursor is left at the first character. False, with "deserialization
// error: %s" logged under method and the cursor where it was, when the word cannot be read or fails
// a check.
inline bool readStringLength(QEXCdrStream *cdr, DDS_UnsignedLong bound, int32_t width, const char *method,
                             DDS_UnsignedLong *length_out) {
  char *const start = QEXCdrStream_getCurrentPosition(cdr);
  const char *const what = width == 1 ? "string" : "wstring";
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    QEXCdrStream_setCurrentPosition(cdr, start);
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, what);
    return false;
  }
  DDS_UnsignedLong length = 0;
  QEXCdrStream_deserialize4ByteFast(cdr, &length);
  const uint64_t bytes = uint64_t{length} * static_cast<uint64_t>(width);
  bool sound = length >= 1 && uint64_t{length} <= uint64_t{bound} + 1 && QEXCdrStream_checkSize64(cdr, bytes);
  if (sound) {
    const char *last = QEXCdrStream_getCurrentPosition(cdr) + (bytes - static_cast<uint64_t>(width));
    for (int32_t i = 0; i < width; ++i) {
      sound = sound && last[i] == 0;
    }
  }
  if (!sound) {
    QEXCdrStream_setCurrentPosition(cdr, start);
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, what);
    return false;
  }
  *length_out = length;
  return true;
}

}  // namespace dds_dynamic_data_access
