// String and wide-string members of DynamicData: set, get (into the caller's buffer or a new
// string) and the loan of the characters inside the sample's own storage. A stored length is
// checked (at least 1, at most the bound plus the terminator, the characters within the data, the
// last one zero) before anything is allocated, copied or lent.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_access.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_log.h"
#include "korvane/dds_string.h"

namespace {

using namespace dds_dynamic_data_access;

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

template <typename C>
constexpr DDS_TCKind stringKind() {
  return std::is_same_v<C, char> ? DDS_TK_STRING : DDS_TK_WSTRING;
}

template <typename C>
DDS_ReturnCode_t setString(DDS_DynamicData *self, const char *member_name, DDS_Long member_id, const C *value,
                           const char *method) {
  constexpr DDS_TCKind KIND = stringKind<C>();
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, method)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, method, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  if (isPath(member_name)) {
    const void *in[1] = {value};
    const DDS_DynamicDataOperation op{DDS_DYNAMIC_DATA_OPERATION_SET, static_cast<DDS_Long>(KIND)};
    return DDS_DynamicData_autoBindAndExecuteOperation(self, nullptr, nullptr, in, member_name, op);
  }
  if (self->_type == nullptr) {  // no member to write
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd,
                 member_name != nullptr ? member_name : "<no name>", static_cast<int>(member_id));
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  DDS_UnsignedLong length = 0;
  if constexpr (KIND == DDS_TK_STRING) {
    const size_t n = strlen(value);
    length = n >= INT32_MAX ? INT32_MAX : static_cast<DDS_UnsignedLong>(n);
  } else {
    length = DDS_Wstring_length(value);
  }
  if (length >= INT32_MAX) {
    return DDS_RETCODE_OUT_OF_RESOURCES;  // no slot holds it
  }
  const DDS_ReturnCode_t rc = DDS_DynamicDataStream_assert_string_member(&stream, member_name, member_id, KIND, length);
  if (rc == DDS_RETCODE_ERROR) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, fieldName(member_name, &stream.search),
                 static_cast<int>(member_id));
    return DDS_RETCODE_ERROR;
  }
  if (rc == DDS_RETCODE_ILLEGAL_OPERATION) {
    DDSLog_error(SUB, method, &TYPE_MISMATCH_sd, fieldName(member_name, &stream.search), static_cast<int>(member_id));
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  int written = 0;
  if constexpr (KIND == DDS_TK_STRING) {
    written = QEXCdrStream_serializeString(&stream._cdr_stream, value, length + 1);
  } else {
    written = QEXCdrStream_serializeWstring(&stream._cdr_stream, value, length + 1);
  }
  if (!written) {
    return DDS_RETCODE_ERROR;
  }
  if (self->_optional_tree != nullptr) {
    DDS_DynamicDataOptionalNode *node = nullptr;
    if (DDS_DynamicData_set_member_in_optional_tree(self, nullptr, &node, member_name, member_id,
                                                    DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      // The value is written, but an optional member the tree does not record reads as unset.
      DDSLog_error(SUB, method, &TREE_ERROR);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  return DDS_RETCODE_OK;
}

// Positions the cursor at a string member of the kind (*stored true), or finds it a required member
// the bytes do not hold (*stored false); *bound receives the type's bound.
template <typename C>
DDS_ReturnCode_t locateString(DDS_DynamicDataStream *stream, DDS_DynamicData *self, const char *member_name,
                              DDS_Long member_id, bool *stored, DDS_UnsignedLong *bound, const char *method) {
  DDS_DynamicDataStream_setup(stream, self, DDS_BOOLEAN_TRUE);
  *stored = self->_type != nullptr && DDS_DynamicDataStream_goto_member(stream, member_name, member_id);
  if (!*stored && !(self->_type != nullptr && DDS_DynamicDataSearch_find_in_type(&stream->search, member_name,
                                                                                 member_id) &&
                    DDS_DynamicDataSearch_is_member_required(&stream->search))) {
    DDSLog_warning(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, fieldName(member_name, &stream->search),
                   static_cast<int>(member_id));
    return DDS_RETCODE_NO_DATA;
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  if (type == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE || kind != stringKind<C>()) {
    tcFailed(method, ex, "kind");
    DDSLog_error(SUB, method, &TYPE_MISMATCH_sd, fieldName(member_name, &stream->search), static_cast<int>(member_id));
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  *bound = DDS_TypeCode_length(type, &ex);
  if (tcFailed(method, ex, "length")) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

template <typename C>
C *allocateString(DDS_UnsignedLong characters) {
  if constexpr (std::is_same_v<C, char>) {
    return DDS_String_alloc(characters);
  } else {
    return DDS_Wstring_alloc(characters);
  }
}

template <typename C>
DDS_ReturnCode_t getString(DDS_DynamicData *self, C **value, DDS_UnsignedLong *size, const char *member_name,
                           DDS_Long member_id, const char *method) {
  constexpr DDS_TCKind KIND = stringKind<C>();
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refuse_serialized_formI(self, method)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  DDSLog_checkParameter(SUB, method, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  if (isPath(member_name)) {
    void *out[1] = {value};
    void *inOut[1] = {size};
    const DDS_DynamicDataOperation op{DDS_DYNAMIC_DATA_OPERATION_GET, static_cast<DDS_Long>(KIND)};
    return DDS_DynamicData_autoBindAndExecuteOperation(self, out, inOut, nullptr, member_name, op);
  }
  if (self->_optional_tree != nullptr && self->_optional_node != nullptr &&
      !DDS_DynamicData_member_exists(self, member_name, member_id)) {
    return DDS_RETCODE_NO_DATA;
  }
  DDS_DynamicDataStream stream;
  bool stored = false;
  DDS_UnsignedLong bound = 0;
  const DDS_ReturnCode_t rc = locateString<C>(&stream, self, member_name, member_id, &stored, &bound, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  QEXCdrStream *cdr = &stream._cdr_stream;
  DDS_UnsignedLong length = 1;  // an absent required member: the empty string
  if (stored && !readStringLength(cdr, bound, static_cast<int32_t>(sizeof(C)), method, &length)) {
    return DDS_RETCODE_ERROR;
  }
  if (*value == nullptr) {
    *value = allocateString<C>(length - 1);
    if (*value == nullptr) {
      DDSLog_error(SUB, method, &NO_SPACE_STRING_d, static_cast<int>(length - 1));
      return DDS_RETCODE_ERROR;
    }
  } else if (size == nullptr || *size < length) {
    if (size != nullptr) {
      *size = length;
    }
    DDSLog_warning(SUB, method, &OUTPUT_TOO_SMALL_sd, member_name != nullptr ? member_name : "<no name>",
                   static_cast<int>(member_id));
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!stored) {
    (*value)[0] = 0;
  } else if constexpr (KIND == DDS_TK_STRING) {
    memcpy(*value, QEXCdrStream_getCurrentPosition(cdr), length);
  } else {
    // Room was checked with the length.
    QEXCdrStream_deserializePrimitiveArrayFast(cdr, *value, length, QEX_CDR_WCHAR_TYPE);
  }
  if (size != nullptr) {
    *size = length;
  }
  return DDS_RETCODE_OK;
}

template <typename C>
DDS_ReturnCode_t loanString(DDS_DynamicData *self, C **value, DDS_UnsignedLong *length, const char *member_name,
                            DDS_Long member_id, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refuse_serialized_formI(self, method)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  DDSLog_checkParameter(SUB, method, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DynamicDataStream stream;
  bool stored = false;
  DDS_UnsignedLong bound = 0;
  const DDS_ReturnCode_t rc = locateString<C>(&stream, self, member_name, member_id, &stored, &bound, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  if (!stored) {
    *value = nullptr;
    if (length != nullptr) {
      *length = 1;
    }
    return DDS_RETCODE_OK;
  }
  DDS_UnsignedLong stored_length = 0;
  if (!readStringLength(&stream._cdr_stream, bound, static_cast<int32_t>(sizeof(C)), method, &stored_length)) {
    return DDS_RETCODE_ERROR;
  }
  // The characters stay in the sample's storage (wide ones in the sample's byte order).
  *value = reinterpret_cast<C *>(QEXCdrStream_getCurrentPosition(&stream._cdr_stream));
  if (length != nullptr) {
    *length = stored_length;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDS_DynamicData_set_string(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                            const char *value) {
  return setString(self, member_name, member_id, value, "DDS_DynamicData_set_string");
}

DDS_ReturnCode_t DDS_DynamicData_set_wstring(DDS_DynamicData *self, const char *member_name, DDS_Long member_id,
                                             const DDS_Wchar *value) {
  return setString(self, member_name, member_id, value, "DDS_DynamicData_set_wstring");
}

DDS_ReturnCode_t DDS_DynamicData_get_string(DDS_DynamicData *self, char **value, DDS_UnsignedLong *size,
                                            const char *member_name, DDS_Long member_id) {
  return getString(self, value, size, member_name, member_id, "DDS_DynamicData_get_string");
}

DDS_ReturnCode_t DDS_DynamicData_get_wstring(DDS_DynamicData *self, DDS_Wchar **value, DDS_UnsignedLong *size,
                                             const char *member_name, DDS_Long member_id) {
  return getString(self, value, size, member_name, member_id, "DDS_DynamicData_get_wstring");
}

DDS_ReturnCode_t DDS_DynamicData_loan_stringI(DDS_DynamicData *self, char **value, DDS_UnsignedLong *length,
                                              const char *member_name, DDS_Long member_id) {
  return loanString(self, value, length, member_name, member_id, "DDS_DynamicData_loan_stringI");
}

DDS_ReturnCode_t DDS_DynamicData_loan_wstringI(DDS_DynamicData *self, DDS_Wchar **value, DDS_UnsignedLong *length,
                                               const char *member_name, DDS_Long member_id) {
  return loanString(self, value, length, member_name, member_id, "DDS_DynamicData_loan_wstringI");
}
