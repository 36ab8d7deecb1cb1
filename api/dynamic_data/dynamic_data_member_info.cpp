// Questions about the members of a sample's type: member ids and whether a member is required;
// and the record of written members in the sample's optional member tree.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// The kind of the sample's type, an alias resolved; false (logged under the queries' given names)
// on failure.
bool sampleKind(const DDS_TypeCode *type, DDS_TCKind *kind, const char *method, const char *kindQuery,
                const char *aliasQuery) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, kindQuery)) {
    return false;
  }
  if (*kind == DDS_TK_ALIAS) {
    const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(type, &ex);
    if (tcFailed(method, ex, aliasQuery) || resolved == nullptr) {
      return false;
    }
    *kind = DDS_TypeCode_kind(resolved, &ex);
    if (tcFailed(method, ex, kindQuery)) {
      return false;
    }
  }
  return true;
}

}  // namespace

DDS_ReturnCode_t DDS_DynamicData_get_member_id(DDS_DynamicData *self, DDS_Long *member_id, const char *member_name) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_id";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, member_id == nullptr, "member_id", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_type != nullptr) {
    DDS_DynamicDataStream stream;
    DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
    if (DDS_DynamicDataStream_goto_member(&stream, member_name, 0) ||
        DDS_DynamicDataSearch_find_in_type(&stream.search, member_name, 0)) {
      *member_id = DDS_DynamicDataSearch_get_member_id(&stream.search);
      return DDS_RETCODE_OK;
    }
  }
  DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd,
                 member_name != nullptr ? member_name : "<no name>", 0);
  return DDS_RETCODE_NO_DATA;
}

DDS_ReturnCode_t DDS_DynamicData_is_member_required(DDS_DynamicData *self, DDS_Long *is_required,
                                                    const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_is_member_required";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, is_required == nullptr, "is_required", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  if (self->_type == nullptr || !DDS_DynamicDataSearch_find_in_type(&stream.search, member_name, member_id)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "could not find member in type");
    return DDS_RETCODE_ERROR;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!sampleKind(self->_type, &kind, METHOD_NAME, "DDS_TypeCode_kind", "DDS_TypeCode_resolve_alias")) {
    return DDS_RETCODE_ERROR;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE: {
      const DDS_TypeCode *declaring =
          stream.search.declaring_type != nullptr ? stream.search.declaring_type : stream.search.curr_type;
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_Boolean required = DDS_TypeCode_is_member_required(
          declaring, static_cast<DDS_UnsignedLong>(stream.search.member_index), &ex);
      if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_is_member_required")) {
        return DDS_RETCODE_ERROR;
      }
      *is_required = required ? 1 : 0;
      return DDS_RETCODE_OK;
    }
    case DDS_TK_UNION:
    case DDS_TK_SEQUENCE:
      *is_required = 0;
      return DDS_RETCODE_OK;
    case DDS_TK_ARRAY:
      *is_required = 1;
      return DDS_RETCODE_OK;
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "Unexpected type");
      return DDS_RETCODE_ERROR;
  }
}

DDS_ReturnCode_t DDS_DynamicData_set_member_in_optional_tree(DDS_DynamicData *self, const DDS_DynamicData *source,
                                                             DDS_DynamicDataOptionalNode **node_out,
                                                             const char *member_name, DDS_Long member_id,
                                                             DDS_Boolean keep_required) {
  const char *const METHOD_NAME = "DDS_DynamicData_set_member_in_optional_tree";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  if (node_out != nullptr) {
    *node_out = nullptr;
  }
  DDS_DynamicDataOptionalMemberTree *tree = self->_optional_tree;
  DDS_DynamicDataOptionalNode *parent = self->_optional_node;
  // A type without optional members keeps no tree: nothing to record.
  if (tree == nullptr || parent == nullptr || self->_type == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!sampleKind(self->_type, &kind, METHOD_NAME, "kind", "resolve_alias")) {
    return DDS_RETCODE_ERROR;
  }
  DDS_Long id = member_id;
  if (id == 0) {
    const DDS_ReturnCode_t rc = DDS_DynamicData_get_member_id(self, &id, member_name);
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
  }
  DDS_DynamicDataOptionalNode *node = DDS_DynamicDataOptionalMemberTree_getNode(tree, parent, id);
  DDS_Boolean makePermanent = DDS_BOOLEAN_FALSE;
  switch (kind) {
    case DDS_TK_SEQUENCE:
      if (node == nullptr) {
        // Elements 1 to id are all present once element id is written.
        DDS_DynamicDataOptionalNode *hint = parent;
        for (DDS_Long element = 1; element <= id; ++element) {
          DDS_DynamicDataOptionalNode *made = DDS_DynamicDataOptionalMemberTree_assertChild(
              tree, parent, hint, element, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE);
          if (made == nullptr) {
            DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
            return DDS_RETCODE_ERROR;
          }
          made->is_set = DDS_BOOLEAN_TRUE;
          made->is_tmp = DDS_BOOLEAN_FALSE;
          hint = made;
        }
        node = hint;
      }
      makePermanent = DDS_BOOLEAN_TRUE;
      break;
    case DDS_TK_UNION:
      if (node == nullptr && parent->child == nullptr) {
        node = DDS_DynamicDataOptionalMemberTree_assertChild(tree, parent, parent, id, DDS_BOOLEAN_TRUE,
                                                             DDS_BOOLEAN_FALSE);
        if (node == nullptr) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "Union member");
          return DDS_RETCODE_ERROR;
        }
        makePermanent = DDS_BOOLEAN_TRUE;
      } else {
        // A union keeps one member node: the one of the member just written.
        node = parent->child;
        node->is_set = DDS_BOOLEAN_TRUE;
        node->is_tmp = DDS_BOOLEAN_FALSE;
        node->member_id = id;
      }
      break;
    case DDS_TK_STRUCT:
    case DDS_TK_ARRAY:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
      if (node == nullptr) {
        DDS_Long required = 0;
        if (DDS_DynamicData_is_member_required(self, &required, nullptr, id) != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "error checking if member is required");
          return DDS_RETCODE_ERROR;
        }
        if (!required || keep_required || source != nullptr) {
          node = DDS_DynamicDataOptionalMemberTree_assertChild(tree, parent, nullptr, id,
                                                               required ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE,
                                                               required ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
          if (node == nullptr) {
            DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_CREATE_FAILURE_s, "optionalMemberNode");
            return DDS_RETCODE_ERROR;
          }
          if (!required) {
            makePermanent = DDS_BOOLEAN_TRUE;
          }
        }
      } else if (node->is_set) {
        node->is_tmp = DDS_BOOLEAN_FALSE;
        makePermanent = DDS_BOOLEAN_TRUE;
      }
      break;
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s,
                   "primitive or string not allowed as a top-level type");
      return DDS_RETCODE_ERROR;
  }
  if (node != nullptr && source != nullptr && source->_optional_tree != nullptr && source->_optional_node != nullptr) {
    if (!DDS_DynamicDataOptionalMemberTree_copy(source->_optional_tree, tree, source->_optional_node, node)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "optionalMemberTree");
      return DDS_RETCODE_ERROR;
    }
    if (!node->is_tmp) {
      makePermanent = DDS_BOOLEAN_TRUE;
    }
  }
  if (node_out != nullptr) {
    *node_out = node;
  }
  DDS_DynamicDataOptionalMemberTree_updateTmpFlags(self, makePermanent);
  return DDS_RETCODE_OK;
}
