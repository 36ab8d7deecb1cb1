#include "api/dynamic_data/dynamic_data_sample.h"

#include <cstdint>
#include <new>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_property.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_size.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

DDS_TypeCode *mutableType(const DDS_TypeCode *type) { return const_cast<DDS_TypeCode *>(type); }

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

const QEXLogMessage DESTRUCTING_BOUND_OBJECT = {
    QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x211),
    "WARNING: destructing object bound to a member, automatically unbinding now\n"};

// A locked sample (one of its members bound into another sample) refuses every change.
bool refusedAsLocked(const DDS_DynamicData *self, const char *method) {
  if (!self->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
  return true;
}

// Deletes a type the sample cloned; a failure is only logged.
void releaseOwnedType(DDS_DynamicData *self, const char *method) {
  if (self->_owns_type && self->_type != nullptr) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), self->_type, &ex);
    tcFailed(method, ex, "delete_tc");
  }
  self->_owns_type = DDS_BOOLEAN_FALSE;
}

void deleteTree(DDS_DynamicData *self) {
  if (self->_optional_tree != nullptr) {
    DDS_DynamicDataOptionalMemberTree_delete(self->_optional_tree);
  }
  self->_optional_tree = nullptr;
  self->_optional_node = nullptr;
}

void emptyCache(DDS_DynamicDataCache *cache) {
  cache->count = 0;
  cache->append_offset = 0;
  cache->offset_count = 0;
  cache->length = 0;
  cache->offsets = nullptr;
}

// Whether the type has optional members; a failed query counts as none (logged).
bool hasOptionalMembers(const DDS_TypeCode *type, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Boolean has = DDS_TypeCode_has_optional_members(type, &ex);
  return !tcFailed(method, ex, "has_optional_members") && has;
}

// The kind of type with aliases resolved; DDS_TK_NULL (logged) on failure.
DDS_TCKind resolvedKind(const DDS_TypeCode *type, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, "kind")) {
    return DDS_TK_NULL;
  }
  if (kind == DDS_TK_ALIAS) {
    const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(type, &ex);
    if (tcFailed(method, ex, "resolve_alias") || resolved == nullptr) {
      return DDS_TK_NULL;
    }
    kind = DDS_TypeCode_kind(resolved, &ex);
    if (tcFailed(method, ex, "kind")) {
      return DDS_TK_NULL;
    }
  }
  return kind;
}

bool validateMembers(const DDS_TypeCode *type, const char *caller, int32_t depth);

// The content type of a sequence, array or alias; null (logged) when it cannot be had.
const DDS_TypeCode *contentOf(const DDS_TypeCode *type, const char *caller) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
  if (ex != DDS_EXCEPTION_NONE || content == nullptr) {
    DDSLog_error(SUB, caller, &DDS_LOG_TYPECODE_ERROR_ds,
                 static_cast<int>(ex != DDS_EXCEPTION_NONE ? ex : DDS_EXCEPTION_BAD_TYPECODE), "content_type");
    return nullptr;
  }
  return content;
}

// Type codes nest no deeper than their own limit; a deeper walk means a broken type code.
bool tooDeep(int32_t depth, const char *caller) {
  if (depth <= QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    return false;
  }
  DDSLog_error(SUB, caller, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(DDS_EXCEPTION_BAD_TYPECODE), "kind");
  return true;
}

bool validateAggregate(const DDS_TypeCode *type, DDS_TCKind kind, const char *caller, int32_t depth) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (tcFailed(caller, ex, "member_count")) {
    return false;
  }
  const bool isUnion = kind == DDS_TK_UNION;
  DDS_UnsignedLong keys = 0;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    if (!isUnion) {
      const DDS_Boolean bitfield = DDS_TypeCode_is_member_bitfield(type, i, &ex);
      if (tcFailed(caller, ex, "is_member_bitfield")) {
        return false;
      }
      if (bitfield) {
        DDSLog_error(SUB, caller, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "bitfield member");
        return false;
      }
    }
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (tcFailed(caller, ex, "member_type") || memberType == nullptr) {
      return false;
    }
    if (!isUnion) {
      const DDS_Boolean key = DDS_TypeCode_is_member_key(type, i, &ex);
      if (tcFailed(caller, ex, "is_member_key")) {
        return false;
      }
      if (key) {
        ++keys;
        const DDS_TCKind memberKind = DDS_TypeCode_kind(memberType, &ex);
        if (tcFailed(caller, ex, "kind")) {
          return false;
        }
        if (memberKind == DDS_TK_SPARSE) {
          DDSLog_error(SUB, caller, &DDS_LOG_DYNAMIC_DATA_KEY_NOT_SUPPORTED_s, "sparse member");
          return false;
        }
      }
    }
    if (!validateMembers(memberType, caller, depth + 1)) {
      return false;
    }
  }
  if (kind == DDS_TK_SPARSE && keys > 1) {
    DDSLog_error(SUB, caller, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "more than one key member in sparse type");
    return false;
  }
  return true;
}

bool validateMembers(const DDS_TypeCode *type, const char *caller, int32_t depth) {
  if (tooDeep(depth, caller)) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(caller, ex, "kind")) {
    return false;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
      return validateAggregate(type, kind, caller, depth);
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = contentOf(type, caller);
      return content != nullptr && validateMembers(content, caller, depth + 1);
    }
    default:
      // Primitives, enumerations, strings and raw bytes are fine inside an aggregate.
      return true;
  }
}

bool validateType(const DDS_TypeCode *type, const char *caller, int32_t depth) {
  if (tooDeep(depth, caller)) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(caller, ex, "kind")) {
    return false;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
      return validateMembers(type, caller, depth);
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *content = contentOf(type, caller);
      return content != nullptr && validateMembers(content, caller, depth + 1);
    }
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = contentOf(type, caller);
      return content != nullptr && validateType(content, caller, depth + 1);
    }
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      return true;
    default:
      DDSLog_error(SUB, caller, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s,
                   "primitive or string not allowed as a top-level type");
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------------------------

DDS_DynamicData *DDS_DynamicData_new(const DDS_TypeCode *type, const DDS_DynamicDataProperty_t *property) {
  const char *const METHOD_NAME = "DDS_DynamicData_new";
  DDSLog_checkParameter(SUB, METHOD_NAME, property == nullptr, "properties", return nullptr);
  DDS_DynamicData *block = nullptr;
  if (QEXOsapiHeap_allocateStructure(&block, "DDS_DynamicData") == nullptr) {
    return nullptr;
  }
  DDS_DynamicData *self = new (block) DDS_DynamicData(type, *property);
  if (!DDS_DynamicData_is_valid(self)) {
    self->~DDS_DynamicData();
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_DynamicData_delete(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_delete";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return;
  }
  self->~DDS_DynamicData();  // finalizes
  QEXOsapiHeap_freeStructure(self);
}

DDS_Boolean DDS_DynamicData_initialize(DDS_DynamicData *self, const DDS_TypeCode *type,
                                       const DDS_DynamicDataProperty_t *property) {
  return DDS_DynamicData_initialize_ex(self, type, property, DDS_BOOLEAN_FALSE);
}

DDS_Boolean DDS_DynamicData_initialize_default(DDS_DynamicData *self) {
  return DDS_DynamicData_initialize(self, nullptr, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
}

DDS_Boolean DDS_DynamicData_initialize_ex(DDS_DynamicData *self, const DDS_TypeCode *type,
                                          const DDS_DynamicDataProperty_t *property, DDS_Boolean clone) {
  const char *const METHOD_NAME = "DDS_DynamicData_initialize_ex";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD_NAME, property == nullptr, "properties", return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataBuffer_init(&self->_buffer, property);
  emptyCache(&self->_cache);
  self->_optional_tree = nullptr;
  self->_optional_node = nullptr;
  self->_type = nullptr;
  self->_owns_type = DDS_BOOLEAN_FALSE;
  self->_is_bound = DDS_BOOLEAN_FALSE;
  self->_bound_member_id = 0;
  self->_bound_to = nullptr;

  // Everything made so far is released again when the initialization fails, and the sample reads
  // as not valid.
  auto fail = [self]() {
    releaseOwnedType(self, "DDS_DynamicData_initialize_ex");
    self->_type = nullptr;
    DDS_DynamicDataCache_finalize(&self->_cache);
    self->_buffer._property.data.initial_count = -1;
    self->_buffer._property.data.max_count = -1;
    return DDS_BOOLEAN_FALSE;
  };

  if (type != nullptr) {
    DDS_DynamicDataBuffer_set_format_default(&self->_buffer, type);
    if (clone) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      DDS_TypeCode *copy = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), type, &ex);
      if (copy == nullptr || ex != DDS_EXCEPTION_NONE) {
        if (copy != nullptr) {
          DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), copy, nullptr);
        }
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "clone type");
        return fail();
      }
      self->_type = copy;
      self->_owns_type = DDS_BOOLEAN_TRUE;
    } else {
      self->_type = mutableType(type);
    }
  }
  if ((type != nullptr && !DDS_DynamicData_validate_type(type, METHOD_NAME)) ||
      !DDS_DynamicData_validate_property(property, METHOD_NAME)) {
    return fail();
  }
  if (type == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  if (!DDS_DynamicDataCache_ensure_length(&self->_cache, self->_type)) {
    // The cache only saves walks: the sample works on without it.
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "position cache");
  }
  if (hasOptionalMembers(self->_type, METHOD_NAME)) {
    if (!DDS_DynamicData_create_optional_member_tree(self)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optionalMemberTree");
      return fail();
    }
    self->_optional_node = DDS_DynamicDataOptionalMemberTree_getRoot(self->_optional_tree);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DynamicData_is_valid(const DDS_DynamicData *self) {
  // A failed initialization leaves a negative initial_count in the property copy.
  return self != nullptr && self->_buffer._property.data.initial_count >= 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_DynamicData_finalize(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_finalize";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return;
  }
  if (self->_bound_to != nullptr) {
    DDSLog_warning(SUB, METHOD_NAME, &DESTRUCTING_BOUND_OBJECT);
    DDS_DynamicData *parent = self->_bound_to;
    if (DDS_DynamicData_unbind_complex_member(parent, self) != DDS_RETCODE_OK && self->_bound_to == parent) {
      // The view's changes that could not be written back are lost, but the parent must not stay
      // locked by a view that no longer exists.
      parent->_is_bound = DDS_BOOLEAN_FALSE;
      parent->_bound_member_id = 0;
    }
  }
  releaseOwnedType(self, METHOD_NAME);
  self->_type = nullptr;
  DDS_DynamicDataCache_finalize(&self->_cache);
  DDS_DynamicDataBuffer_finalize(&self->_buffer);
  if (self->_bound_to == nullptr) {
    deleteTree(self);
  } else {
    // A member view shares its parent's tree: the parent deletes it.
    self->_optional_tree = nullptr;
    self->_optional_node = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_bind_type(DDS_DynamicData *self, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicData_bind_type";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, type == nullptr, "type", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_bound_to != nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s, "self");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return DDS_DynamicData_bind_typeI(self, type, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DynamicData_bind_typeI(DDS_DynamicData *self, const DDS_TypeCode *type, DDS_Boolean with_tree) {
  const char *const METHOD_NAME = "DDS_DynamicData_bind_typeI";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, type == nullptr, "type", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!DDS_DynamicData_validate_type(type, METHOD_NAME)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  releaseOwnedType(self, METHOD_NAME);
  self->_type = mutableType(type);
  DDS_DynamicDataCache_invalidate(&self->_cache);
  DDS_DynamicDataBuffer_reset(&self->_buffer);
  DDS_DynamicDataBuffer_set_format_default(&self->_buffer, type);
  if (!DDS_DynamicDataCache_ensure_length(&self->_cache, type)) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "position cache");
  }
  if (with_tree) {
    if (self->_optional_tree != nullptr && self->_optional_node != nullptr) {
      deleteTree(self);
    }
    if (hasOptionalMembers(type, METHOD_NAME)) {
      if (!DDS_DynamicData_create_optional_member_tree(self)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optionalMemberTree");
        return DDS_RETCODE_ERROR;
      }
      self->_optional_node = DDS_DynamicDataOptionalMemberTree_getRoot(self->_optional_tree);
    }
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_unbind_type(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_unbind_type";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_bound_to != nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_ALREADY_BOUND_s, "self");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  releaseOwnedType(self, METHOD_NAME);
  DDS_DynamicDataCache_invalidate(&self->_cache);
  DDS_DynamicDataBuffer_reset(&self->_buffer);
  self->_type = nullptr;
  if (self->_optional_tree != nullptr && self->_optional_node != nullptr) {
    deleteTree(self);
  }
  return DDS_RETCODE_OK;
}

const DDS_TypeCode *DDS_DynamicData_get_type(const DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_type";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return nullptr);
  if (self->_type == nullptr || DDS_TypeCode_is_type_raw(self->_type)) {
    return nullptr;
  }
  return self->_type;
}

DDS_TCKind DDS_DynamicData_get_type_kind(const DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_type_kind";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_TK_NULL);
  if (self->_type == nullptr || DDS_TypeCode_is_type_raw(self->_type)) {
    return DDS_TK_NULL;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(self->_type, &ex);
  tcFailed(METHOD_NAME, ex, "kind");
  return kind;
}

// ---------------------------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_ensure_buffer_size(DDS_DynamicData *self, DDS_Long required_size) {
  const char *const METHOD_NAME = "DDS_DynamicData_ensure_buffer_size";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, required_size <= 0, "required_size", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_DynamicDataBuffer_is_owned(&self->_buffer)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!DDS_DynamicDataBuffer_ensure_size(&self->_buffer, static_cast<DDS_UnsignedLong>(required_size))) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_get_estimated_max_buffer_size(const DDS_DynamicData *self, DDS_Long *size) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_estimated_max_buffer_size";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, size == nullptr, "size", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  const uint64_t largest =
      DDS_TypeCode_get_type_serialized_max_size(self->_type, DDS_BOOLEAN_FALSE, 0, 0);
  const uint64_t estimate = largest * 11 / 10;
  *size = estimate > INT32_MAX ? INT32_MAX : static_cast<DDS_Long>(estimate);
  return DDS_RETCODE_OK;
}

char *DDS_DynamicData_get_storage_buffer(const DDS_DynamicData *self, DDS_Long *size) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_storage_buffer";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD_NAME, size == nullptr, "size", return nullptr);
  *size = static_cast<DDS_Long>(DDS_DynamicDataBuffer_get_data_size(&self->_buffer));
  return DDS_DynamicDataBuffer_get_buffer_start(&self->_buffer);
}

DDS_ReturnCode_t DDS_DynamicData_loan_serialized_bufferI(DDS_DynamicData *self, char **value, DDS_Long *size) {
  const char *const METHOD_NAME = "DDS_DynamicData_loan_serialized_bufferI";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, value == nullptr, "value", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, size == nullptr, "size", return DDS_RETCODE_BAD_PARAMETER);
  *size = static_cast<DDS_Long>(DDS_DynamicDataBuffer_get_data_size(&self->_buffer));
  if (*size > 0) {
    *value = DDS_DynamicDataBuffer_get_storage(&self->_buffer);
    return DDS_RETCODE_OK;
  }
  *value = nullptr;
  return DDS_RETCODE_NO_DATA;
}

DDS_ReturnCode_t DDS_DynamicData_initialize_from_bufferI(DDS_DynamicData *self, const char *storage, DDS_Long size,
                                                         DDS_Long alignment, DDS_Long encapsulation_kind,
                                                         DDS_Long section_kind) {
  const char *const METHOD_NAME = "DDS_DynamicData_initialize_from_bufferI";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0) || storage == (0) || size <= 0 || alignment < 0,
                      return DDS_RETCODE_ERROR);
  self->_buffer._locked = DDS_BOOLEAN_FALSE;
  DDS_DynamicDataBuffer_reset_initial_alignmentI(&self->_buffer, alignment % 8);
  if (!DDS_DynamicDataBuffer_ensure_size(&self->_buffer, static_cast<DDS_UnsignedLong>(size))) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  DDS_DynamicDataBuffer_copy_from(&self->_buffer, storage, static_cast<DDS_UnsignedLong>(size), alignment % 8,
                                  section_kind, encapsulation_kind);
  DDS_DynamicDataBuffer_set_data_size(&self->_buffer, size);
  DDS_DynamicDataCache_invalidate(&self->_cache);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_set_buffer_ex(DDS_DynamicData *self, char *storage, DDS_Long size,
                                               DDS_Boolean owned, DDS_Boolean locked) {
  const char *const METHOD_NAME = "DDS_DynamicData_set_buffer_ex";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (DDS_DynamicData_clear_all_members(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "clearing all members");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_DynamicDataBuffer_set_buffer(&self->_buffer, storage, size, owned, locked)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "buffer");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_set_and_lock_buffer(DDS_DynamicData *self, char *storage, DDS_Long size) {
  return DDS_DynamicData_set_buffer_ex(self, storage, size, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_DynamicData_is_lock(const DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_is_lock";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  return self->_buffer._locked ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_ReturnCode_t DDS_DynamicData_clear_all_members(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_clear_all_members";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsLocked(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DynamicDataBuffer_reset(&self->_buffer);
  DDS_DynamicDataCache_invalidate(&self->_cache);
  if (self->_type != nullptr) {
    DDS_DynamicDataBuffer_set_format_default(&self->_buffer, self->_type);
  }
  self->_cache.count = 0;
  if (self->_optional_tree != nullptr && self->_optional_node != nullptr) {
    DDS_DynamicDataOptionalMemberTree_removeNodeChildren(self->_optional_tree, self->_optional_node);
  }
  return DDS_RETCODE_OK;
}

void DDS_DynamicData_reset_formatI(DDS_DynamicData *self, DDS_Long encapsulation_kind) {
  if (self == nullptr) {
    return;
  }
  DDS_DynamicDataFormat_initI(&self->_buffer._format, encapsulation_kind);
  self->_buffer._format.sections[0].kind = DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT;
  DDS_DynamicDataCache_invalidate(&self->_cache);
}

DDS_Long DDS_DynamicData_get_encapsulation_kind(const DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_encapsulation_kind";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND);
  return DDS_DynamicDataBuffer_get_encapsulation_kind(&self->_buffer);
}

DDS_Boolean DDS_DynamicData_get_buffer_little_endianI(const DDS_DynamicData *self) {
  const DDS_Long kind = DDS_DynamicData_get_encapsulation_kind(self);
  return kind == 0 || kind == 2 ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DynamicData_is_native_format(const DDS_DynamicData *self) {
  if (self == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  // The hosts are little endian.
  return DDS_DynamicData_get_buffer_little_endianI(self);
}

DDS_Boolean DDS_DynamicData_is_zero_copy_supported(const DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_is_zero_copy_supported";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  return DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// The position cache
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_DynamicDataCache_ensure_length(DDS_DynamicDataCache *cache, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataCache_ensure_length";
  DDSLog_precondition(SUB, METHOD_NAME, cache == (0) || type == (0), return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataSearch search;
  search.curr_type = mutableType(type);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  uint64_t needed = 0;
  switch (DDS_DynamicDataSearch_get_kind(&search)) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      needed = DDS_TypeCode_total_member_count(search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "total_member_count")) {
        return DDS_BOOLEAN_FALSE;
      }
      break;
    case DDS_TK_SEQUENCE:
      needed = DDS_TypeCode_length(search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "length")) {
        return DDS_BOOLEAN_FALSE;
      }
      break;
    case DDS_TK_ARRAY:
      needed = DDS_TypeCode_element_count(search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "element_count")) {
        return DDS_BOOLEAN_FALSE;
      }
      break;
    default:
      break;
  }
  // The offsets only save walks: past the first entries the walk goes on from the last one, so an
  // unbounded sequence costs no more than a small array.
  if (needed > DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH) {
    needed = DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH;
  }
  if (needed == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  if (cache->offsets == nullptr) {
    if (QEXOsapiHeap_allocateArray(&cache->offsets, static_cast<size_t>(needed), "DDS_Long") == nullptr) {
      cache->length = 0;
      cache->offset_count = 0;
      return DDS_BOOLEAN_FALSE;
    }
  } else if (cache->length < needed) {
    if (QEXOsapiHeap_reallocateArray(&cache->offsets, static_cast<size_t>(needed), "DDS_Long") == nullptr) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  cache->length = static_cast<DDS_UnsignedLong>(needed);
  if (cache->offset_count > cache->length) {
    cache->offset_count = cache->length;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_DynamicDataCache_finalize(DDS_DynamicDataCache *cache) {
  if (cache == nullptr) {
    return;
  }
  if (cache->offsets != nullptr) {
    QEXOsapiHeap_freeArray(cache->offsets);
  }
  emptyCache(cache);
}

void DDS_DynamicDataCache_invalidate(DDS_DynamicDataCache *cache) {
  cache->count = -1;
  cache->append_offset = 0;
  cache->offset_count = 0;
}

// ---------------------------------------------------------------------------------------------
// Type acceptance
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_DynamicData_validate_type(const DDS_TypeCode *type, const char *caller) {
  return type != nullptr && validateType(type, caller, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicData_validate_members(const DDS_TypeCode *type, const char *caller) {
  return type != nullptr && validateMembers(type, caller, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// The sample's optional member tree
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_DynamicData_create_optional_member_tree(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_create_optional_member_tree";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  const DDS_Long nodeSize = static_cast<DDS_Long>(sizeof(DDS_DynamicDataOptionalNode));
  const DDS_DynamicDataProperty_t &growth = self->_buffer._property.data;
  DDS_DynamicDataOptionalMemberTreeProperty treeProperty{};
  treeProperty.initial_node_count = 1024 / nodeSize > 0 ? 1024 / nodeSize : 1;
  if (growth.max_count < 0) {
    treeProperty.max_node_count = -1;
  } else {
    // The pool holds the root at least, and never starts above its maximum.
    treeProperty.max_node_count = growth.max_count / nodeSize > 0 ? growth.max_count / nodeSize : 1;
    if (treeProperty.initial_node_count > treeProperty.max_node_count) {
      treeProperty.initial_node_count = treeProperty.max_node_count;
    }
  }
  if (growth.incremental_count == 0) {
    treeProperty.incremental_node_count = -1;
  } else {
    // A step below one node still grows by one.
    treeProperty.incremental_node_count = growth.incremental_count / nodeSize > 0 ? growth.incremental_count / nodeSize : 1;
  }
  treeProperty.release_nodes = 1;
  self->_optional_tree = DDS_DynamicDataOptionalMemberTree_new(&treeProperty);
  if (self->_optional_tree == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optionalMemberTree");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_DynamicDataOptionalMemberTree_updateTmpFlags(DDS_DynamicData *self, DDS_Boolean make_permanent) {
  const char *const METHOD_NAME = "DDS_DynamicDataOptionalMemberTree_updateTmpFlags";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return);
  DDS_Boolean makePermanent = make_permanent;
  // A chain of views is no longer than the type is deep.
  for (int32_t level = 0; self != nullptr && level <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++level) {
    if (self->_optional_tree == nullptr || self->_optional_node == nullptr || self->_type == nullptr) {
      return;
    }
    if (resolvedKind(self->_type, METHOD_NAME) == DDS_TK_NULL) {
      return;
    }
    DDS_DynamicData *parent = self->_bound_to;
    bool parentIsUnion = false;
    if (parent != nullptr && parent->_type != nullptr) {
      const DDS_TCKind parentKind = resolvedKind(parent->_type, METHOD_NAME);
      if (parentKind == DDS_TK_NULL) {
        return;
      }
      parentIsUnion = parentKind == DDS_TK_UNION;
    }
    if (!DDS_DynamicDataOptionalMemberTree_updateNodeTmpFlagsI(
            self->_optional_tree, self->_optional_node, parent != nullptr ? parent->_optional_node : nullptr,
            parentIsUnion ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, &makePermanent)) {
      return;
    }
    self = parent;
  }
}

DDS_Boolean DDS_DynamicData_optional_tmp_above(const DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_optional_tmp_above";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_BOOLEAN_FALSE);
  for (int32_t level = 0; self != nullptr && level <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++level) {
    const DDS_DynamicDataOptionalNode *node = self->_optional_node;
    if (node == nullptr || !node->is_tmp) {
      return DDS_BOOLEAN_FALSE;
    }
    if (node->is_set) {
      return DDS_BOOLEAN_TRUE;
    }
    self = self->_bound_to;
  }
  return DDS_BOOLEAN_FALSE;
}
