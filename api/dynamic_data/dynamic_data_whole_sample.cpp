// Operations on a DynamicData sample as a whole: copying, clearing an optional member, compacting,
// and the conversions to and from plain CDR streams (whole samples and key members only).
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;

const QEXLogMessage LOG_SRC_BOUND_TO_MEMBER_sd = {QEXLog_makeId(M, G, 0x180),
                                                  "invalid operation, %s bound to member id %d\n"};
const QEXLogMessage LOG_DESTINATION_TOO_SMALL = {QEXLog_makeId(M, G, 0x181), "destination buffer too small\n"};

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

bool refusedAsBound(const DDS_DynamicData *self, const char *method) {
  if (!self->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
  return true;
}

void invalidateCache(DDS_DynamicDataCache *cache) {
  cache->count = -1;
  cache->append_offset = 0;
  cache->offset_count = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_copy(DDS_DynamicData *self, const DDS_DynamicData *src) {
  const char *const METHOD_NAME = "DDS_DynamicData_copy";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsBound(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, METHOD_NAME, src == nullptr, "src", return DDS_RETCODE_BAD_PARAMETER);
  if (src->_is_bound) {
    DDSLog_error(SUB, METHOD_NAME, &LOG_SRC_BOUND_TO_MEMBER_sd, "src", static_cast<int>(src->_bound_member_id));
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self == src) {
    return DDS_RETCODE_OK;
  }

  // Capacity. CDR alignment of the data counts from the block's start, so the copied bytes keep
  // their meaning only at the source's alignment phase: owned storage takes it over; a bound
  // region has its own phase, which must agree with the source's as far as its values align.
  DDS_DynamicDataBuffer *buffer = &self->_buffer;
  const DDS_UnsignedLong needed = DDS_DynamicDataBuffer_get_data_size(&src->_buffer);
  const DDS_Long srcPhase = DDS_DynamicDataBuffer_get_initial_alignment(&src->_buffer) % 8;
  const DDS_Long oldPhase = DDS_DynamicDataBuffer_get_initial_alignment(buffer);
  if (DDS_DynamicDataBuffer_is_owned(buffer)) {
    if (oldPhase != srcPhase) {
      DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer, srcPhase);
    }
    if (DDS_DynamicDataBuffer_get_size(buffer) < needed && !DDS_DynamicDataBuffer_ensure_size(buffer, needed)) {
      DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer, oldPhase);
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  } else if (needed > 0 && src->_type != nullptr) {
    const DDS_Long alignment = DDS_TypeCode_get_alignment(src->_type);
    if (alignment > 1 && oldPhase % alignment != srcPhase % alignment) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "copy into a region aligned otherwise");
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
  }
  if (DDS_DynamicDataBuffer_get_size(buffer) < needed) {
    DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer, oldPhase);
    DDSLog_error(SUB, METHOD_NAME, &LOG_DESTINATION_TOO_SMALL);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }

  // Type: a clone when either sample owns its type, else shared.
  const DDS_TypeCode *oldType = self->_type;
  if (src->_owns_type || self->_owns_type) {
    DDS_TypeCode *clone = nullptr;
    if (src->_type != nullptr) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      clone = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), src->_type, &ex);
      if (clone == nullptr || ex != DDS_EXCEPTION_NONE) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_CREATE_FAILURE_s, "dynamic typecode");
        if (ex != DDS_EXCEPTION_NONE) {
          tcFailed(METHOD_NAME, ex, "clone_tc");
        }
        if (clone != nullptr) {
          DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), clone, nullptr);
        }
        DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer, oldPhase);
        return DDS_RETCODE_OUT_OF_RESOURCES;
      }
    }
    if (self->_owns_type && self->_type != nullptr) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), self->_type, &ex);
      tcFailed(METHOD_NAME, ex, "delete_tc");
    }
    self->_type = clone;
    self->_owns_type = clone != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  } else {
    self->_type = src->_type;
    self->_owns_type = DDS_BOOLEAN_FALSE;
  }
  if (self->_type != nullptr && self->_type != oldType &&
      !DDS_DynamicDataCache_ensure_length(&self->_cache, self->_type)) {
    // The cache only saves walks.
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "position cache");
  }

  DDS_DynamicDataBuffer_copy(buffer, &src->_buffer);
  invalidateCache(&self->_cache);

  if (src->_optional_tree != nullptr) {
    if (self->_optional_tree == nullptr) {
      self->_optional_tree = DDS_DynamicDataOptionalMemberTree_new(&src->_optional_tree->property);
      if (self->_optional_tree == nullptr) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optionalMemberTree");
        return DDS_RETCODE_ERROR;
      }
      self->_optional_node = DDS_DynamicDataOptionalMemberTree_getRoot(self->_optional_tree);
    }
    if (self->_optional_node == nullptr) {
      self->_optional_node = DDS_DynamicDataOptionalMemberTree_getRoot(self->_optional_tree);
    }
    DDS_DynamicDataOptionalNode *srcNode = src->_optional_node != nullptr
                                               ? src->_optional_node
                                               : DDS_DynamicDataOptionalMemberTree_getRoot(src->_optional_tree);
    if (!DDS_DynamicDataOptionalMemberTree_copy(src->_optional_tree, self->_optional_tree, srcNode,
                                                self->_optional_node)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
      return DDS_RETCODE_ERROR;
    }
  } else if (self->_optional_tree != nullptr && self->_optional_node != nullptr) {
    if (self->_bound_to != nullptr) {
      // A member view shares its parent's tree: only the view's own part of it goes.
      DDS_DynamicDataOptionalMemberTree_removeNodeChildren(self->_optional_tree, self->_optional_node);
    } else {
      DDS_DynamicDataOptionalMemberTree_delete(self->_optional_tree);
      self->_optional_tree = nullptr;
      self->_optional_node = nullptr;
    }
  }
  self->_cache.count = src->_cache.count;
  return DDS_RETCODE_OK;
}
