// Removing members of sparse samples: one member, or every member that is not a key. A removed
// record becomes free space of its size inside the data, reused by later writes and dropped by
// DDS_DynamicData_compact.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"

namespace {

// Removes records from a sparse sample through a stream cursor: the cursor is set up on the
// sample, placed on a member and told to remove what it stands on. Bound samples and types that
// are not sparse are turned away before anything is removed. Where the sample has an
// optional-member tree, the member's node is deleted too, so that a removed member does not still
// count as set there.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;

const QEXLogMessage LOG_UNSUPPORTED_s = {QEXLog_makeId(M, G, 0x2E8), "unsupported %s\n"};

bool refusedAsBound(const DDS_DynamicData *self, const char *method) {
  if (!self->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
  return true;
}

// The kind comes from the cursor's search, so the stream must be set up on the sample before this
// is called.
bool refusedAsNotSparse(DDS_DynamicDataStream *stream, const char *method) {
  if (DDS_DynamicDataSearch_get_kind(&stream->search) == DDS_TK_SPARSE) {
    return false;
  }
  DDSLog_error(SUB, method, &LOG_UNSUPPORTED_s, "for non-sparse types");
  return true;
}

// Drops the tree's record of member id under the sample's node, if there is one.
void forgetOptional(DDS_DynamicData *self, DDS_Long id) {
  // A sample without a tree, or without its own node in it, has nothing to forget.
  if (self->_optional_tree == nullptr || self->_optional_node == nullptr) {
    return;
  }
  DDS_DynamicDataOptionalNode *node =
      DDS_DynamicDataOptionalMemberTree_getNode(self->_optional_tree, self->_optional_node, id);
  if (node != nullptr) {
    DDS_DynamicDataOptionalMemberTree_deleteNode(self->_optional_tree, self->_optional_node, node);
  }
}

}  // namespace

DDS_ReturnCode_t DDS_DynamicData_clear_nonkey_members(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_clear_nonkey_members";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsBound(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  if (refusedAsNotSparse(&stream, METHOD_NAME)) {
    return DDS_RETCODE_UNSUPPORTED;
  }
  // No first member means an empty sample, which counts as success.
  if (!DDS_DynamicDataStream_first_member(&stream)) {
    return DDS_RETCODE_OK;
  }
  do {
    if (!DDS_DynamicDataSearch_is_member_key(&stream.search)) {
      // The id is read while the cursor still stands on the record, because the tree is updated
      // after the removal.
      const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream.search);
      // A failure ends the walk at once; members removed before it stay removed.
      if (DDS_DynamicDataStream_remove_current_member(&stream) != DDS_RETCODE_OK) {
        return DDS_RETCODE_ERROR;
      }
      forgetOptional(self, id);
    }
  } while (DDS_DynamicDataStream_next_member(&stream));
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_clear_member(DDS_DynamicData *self, const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_clear_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsBound(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  if (refusedAsNotSparse(&stream, METHOD_NAME)) {
    return DDS_RETCODE_UNSUPPORTED;
  }
  // A member that is not found gives DDS_RETCODE_NO_DATA and a warning, and nothing is removed.
  if (!DDS_DynamicDataStream_goto_member(&stream, member_name, member_id)) {
    const char *name = member_name != nullptr ? member_name : DDS_DynamicDataSearch_get_member_name(&stream.search);
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, name != nullptr ? name : "<no name>",
                   static_cast<int>(member_id));
    return DDS_RETCODE_NO_DATA;
  }
  // Id 0 means the member was looked up by name, so its id is taken from the search. That has to
  // happen before the removal, while the cursor still stands on the member.
  forgetOptional(self, member_id != 0 ? member_id : DDS_DynamicDataSearch_get_member_id(&stream.search));
  return DDS_DynamicDataStream_remove_current_member(&stream);
}
