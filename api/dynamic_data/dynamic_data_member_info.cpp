// Questions about the members of a sample's type: member ids and whether a member is required;
// and the record of written members in the sample's optional member tree.
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_size.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

const QEXLogMessage INDEX_OUT_OF_RANGE_d = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x4, 0x210), "index %d out of range\n"};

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

// ---------------------------------------------------------------------------------------------
// Member information
// ---------------------------------------------------------------------------------------------

namespace {

// A name holding one of the path characters ('[', '#', '.') goes through the path walker.
bool isPath(const char *member_name) {
  return member_name != nullptr &&
         (strchr(member_name, '[') != nullptr || strchr(member_name, '#') != nullptr ||
          strchr(member_name, '.') != nullptr);
}

const char *nameForMessage(const char *member_name, DDS_DynamicDataSearch *search) {
  if (member_name != nullptr) {
    return member_name;
  }
  const char *found = search != nullptr && search->member_index != -1 ? DDS_DynamicDataSearch_get_member_name(search)
                                                                       : nullptr;
  return found != nullptr ? found : "<no name>";
}

void warnNotFound(const char *method, const char *member_name, DDS_DynamicDataSearch *search, DDS_Long id) {
  DDSLog_warning(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, nameForMessage(member_name, search),
                 static_cast<int>(id));
}

// The stored length of the sequence whose value starts at the position (aligned to 4 first); 0
// when it does not fit the data.
DDS_UnsignedLong storedSequenceLength(QEXCdrStream *cdr) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return 0;
  }
  DDS_UnsignedLong length = 0;
  QEXCdrStream_deserialize4ByteFast(cdr, &length);
  return length;
}

// Fills the record from the search's current member (the stream at its value when stored). On a
// type-code failure the fields filled so far stay written; it ends with OK unless the member has
// no type.
DDS_ReturnCode_t fillMemberInfo(DDS_DynamicDataStream *stream, DDS_DynamicDataMemberInfo *info, bool stored,
                                bool exists, bool lengthAtPosition, const char *method) {
  DDS_DynamicDataSearch *search = &stream->search;
  info->member_exists = exists ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  info->member_id = DDS_DynamicDataSearch_get_member_id(search);
  info->member_name = DDS_DynamicDataSearch_get_member_name(search);
  const DDS_Long representations = DDS_DynamicDataSearch_get_representation_count(search);
  info->representation_count = representations > 0 ? static_cast<DDS_UnsignedLong>(representations) : 0;
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(search);
  if (type == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, "kind")) {
    return DDS_RETCODE_OK;
  }
  info->member_kind = kind;
  if (kind != DDS_TK_ARRAY && kind != DDS_TK_SEQUENCE) {
    info->element_count = 0;
    info->element_kind = DDS_TK_NULL;
    return DDS_RETCODE_OK;
  }
  if (kind == DDS_TK_ARRAY) {
    const DDS_UnsignedLong count = DDS_TypeCode_element_count(type, &ex);
    if (tcFailed(method, ex, "element_count")) {
      return DDS_RETCODE_OK;
    }
    info->element_count = count;
  } else if (!stored) {
    info->element_count = 0;
  } else if (lengthAtPosition) {
    info->element_count = storedSequenceLength(&stream->_cdr_stream);
  } else {
    DDS_DynamicDataStream at = *stream;
    DDS_DynamicDataStream_setup(&at, stream->_data, DDS_BOOLEAN_TRUE);
    info->element_count = DDS_DynamicDataStream_goto_member(&at, nullptr, info->member_id)
                              ? storedSequenceLength(&at._cdr_stream)
                              : 0;
  }
  const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
  if (tcFailed(method, ex, "member_type") || element == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDS_TCKind elementKind = DDS_TypeCode_kind(element, &ex);
  if (tcFailed(method, ex, "kind")) {
    return DDS_RETCODE_OK;
  }
  // An alias chain is no longer than a type code may nest.
  for (int32_t depth = 0; elementKind == DDS_TK_ALIAS && depth <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    element = DDS_TypeCode_content_type(element, &ex);
    if (tcFailed(method, ex, "content_type") || element == nullptr) {
      return DDS_RETCODE_OK;
    }
    elementKind = DDS_TypeCode_kind(element, &ex);
    if (tcFailed(method, ex, "content_type")) {
      return DDS_RETCODE_OK;
    }
  }
  info->element_kind = elementKind;
  return DDS_RETCODE_OK;
}

// The stored value of the member the stream stands at walks within the data: false for a value
// cut short or holding a length beyond its bound or the bytes left (malformed bytes, logged).
bool storedValueWalks(DDS_DynamicDataStream *stream, const char *member_name, const char *method) {
  DDS_DynamicDataStream probe = *stream;
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&probe.search);
  if (type != nullptr && DDS_DynamicDataStream_align(&probe)) {
    QEXCdrStream *cdr = &probe._cdr_stream;
    char *start = QEXCdrStream_getCurrentPosition(cdr);
    if (DDS_DynamicDataUtility_skip_compact_type(cdr, type)) {
      // A string's characters end with their terminator.
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
      const int64_t width = kind == DDS_TK_STRING ? 1 : kind == DDS_TK_WSTRING ? 4 : 0;
      if (width == 0 || ex != DDS_EXCEPTION_NONE) {
        return true;
      }
      const char *end = QEXCdrStream_getCurrentPosition(cdr);
      bool terminated = end - start >= 4 + width;
      for (int64_t i = 1; terminated && i <= width; ++i) {
        terminated = end[-i] == 0;
      }
      if (terminated) {
        return true;
      }
    }
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *typeName = stream->_data->_type != nullptr ? DDS_TypeCode_name(stream->_data->_type, &ex) : nullptr;
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_MEMBER_ss,
               nameForMessage(member_name, &stream->search), typeName != nullptr ? typeName : "<no name>");
  return false;
}

// Whether the compact bytes of a struct, value, array or sequence sample fail to walk before
// their end: a member not found in them is then malformed data rather than absent (logged).
bool compactBytesMalformed(DDS_DynamicData *self, const char *member_name, const char *method) {
  DDS_DynamicDataStream walk;
  DDS_DynamicDataStream_setup(&walk, self, DDS_BOOLEAN_TRUE);
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&walk.search);
  if ((kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE && kind != DDS_TK_ARRAY && kind != DDS_TK_SEQUENCE) ||
      DDS_DynamicDataBuffer_get_data_size(&self->_buffer) == 0 ||
      DDS_DynamicDataBuffer_use_compact_section_for_stream(&self->_buffer, &walk._cdr_stream) < 0 ||
      !DDS_DynamicDataStream_first_compact_memberI(&walk)) {
    return false;
  }
  QEXCdrStream *cdr = &walk._cdr_stream;
  for (;;) {
    if (QEXCdrStream_getRemainder(cdr) <= 0) {
      return false;
    }
    const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&walk.search);
    if (type == nullptr) {
      return false;
    }
    if (!DDS_DynamicDataUtility_skip_compact_type(cdr, type)) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const char *typeName = DDS_TypeCode_name(self->_type, &ex);
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_MEMBER_ss,
                   nameForMessage(member_name, nullptr), typeName != nullptr ? typeName : "<no name>");
      return true;
    }
    if (!DDS_DynamicDataSearch_next_member(&walk.search)) {
      return false;
    }
  }
}

DDS_ReturnCode_t delegatePath(DDS_DynamicData *self, void *output, const char *member_name, DDS_Long operation) {
  void *outParams[1] = {output};
  DDS_DynamicDataOperation opKind{operation, 0};
  return DDS_DynamicData_autoBindAndExecuteOperation(self, outParams, nullptr, nullptr, member_name, opKind);
}

}  // namespace

DDS_ReturnCode_t DDS_DynamicData_get_member_info(DDS_DynamicData *self, DDS_DynamicDataMemberInfo *info,
                                                 const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_info";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, info == nullptr, "info", return DDS_RETCODE_BAD_PARAMETER);
  if (isPath(member_name)) {
    return delegatePath(self, info, member_name, DDS_DYNAMIC_DATA_OPERATION_MEMBER_INFO);
  }
  if (self->_type == nullptr) {
    warnNotFound(METHOD_NAME, member_name, nullptr, member_id);
    return DDS_RETCODE_NO_DATA;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  const DDS_TCKind sampleKind = DDS_DynamicDataSearch_get_kind(&stream.search);
  const bool stored = DDS_DynamicDataStream_goto_member(&stream, member_name, member_id) != 0;
  if (stored ? !storedValueWalks(&stream, member_name, METHOD_NAME)
             : compactBytesMalformed(self, member_name, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  if (!stored && !DDS_DynamicDataSearch_find_in_type(&stream.search, member_name, member_id)) {
    warnNotFound(METHOD_NAME, member_name, &stream.search, member_id);
    return DDS_RETCODE_NO_DATA;
  }
  bool exists =
      stored || (sampleKind != DDS_TK_SPARSE && sampleKind != DDS_TK_UNION && sampleKind != DDS_TK_SEQUENCE);
  if (exists && self->_optional_tree != nullptr && self->_optional_node != nullptr) {
    // The bytes of an optional member (its default, or what a binding left) do not make it set:
    // the tree says whether it is.
    DDS_Long required = 1;
    const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream.search);
    if (sampleKind != DDS_TK_UNION &&
        DDS_DynamicData_is_member_required(self, &required, nullptr, id) == DDS_RETCODE_OK && required == 0) {
      exists = DDS_DynamicData_member_exists(self, nullptr, id) != 0;
    }
  }
  return fillMemberInfo(&stream, info, stored, exists, true, METHOD_NAME);
}

DDS_ReturnCode_t DDS_DynamicData_get_member_info_by_index(DDS_DynamicData *self, DDS_DynamicDataMemberInfo *info,
                                                          DDS_UnsignedLong index) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_info_by_index";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, info == nullptr, "info", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_type == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream.search);
  bool stored = false;
  bool lengthAtPosition = false;
  switch (kind) {
    case DDS_TK_UNION: {
      if (index != 0) {
        return DDS_RETCODE_ERROR;
      }
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(stream.search.curr_type, &ex);
      if (tcFailed(METHOD_NAME, ex, "discriminator_type")) {
        return DDS_RETCODE_ERROR;
      }
      DDS_Long discriminator = 0;
      if (DDS_DynamicDataBuffer_get_data_size(&self->_buffer) > 0 &&
          DDS_DynamicDataUtility_deserialize_discriminator(&stream._cdr_stream, discriminatorType, &discriminator)) {
        if (!DDS_DynamicDataSearch_find_in_type(&stream.search, nullptr, discriminator)) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "<no name>",
                       static_cast<int>(discriminator));
          return DDS_RETCODE_ERROR;
        }
        stored = QEXCdrStream_getRemainder(&stream._cdr_stream) > 0;
      } else if (!DDS_DynamicDataSearch_select_union_default(&stream.search)) {
        return DDS_RETCODE_ERROR;
      }
      lengthAtPosition = true;
      break;
    }
    case DDS_TK_SPARSE: {
      DDS_UnsignedShort id = 0;
      QEXCdrStream *cdr = &stream._cdr_stream;
      if (!DDS_DynamicDataStream_goto_sparse_member_index(&stream, index) || !QEXCdrStream_align(cdr, 2) ||
          !QEXCdrStream_checkSize(cdr, 2)) {
        DDSLog_error(SUB, METHOD_NAME, &INDEX_OUT_OF_RANGE_d, static_cast<int>(index));
        return DDS_RETCODE_ERROR;
      }
      QEXCdrStream_deserialize2ByteFast(cdr, &id);
      if (!DDS_DynamicDataSearch_find_in_type(&stream.search, nullptr, id)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "<no name>", static_cast<int>(id));
        return DDS_RETCODE_ERROR;
      }
      // The record's value follows its length word.
      DDS_UnsignedShort size = 0;
      if (QEXCdrStream_checkSize(cdr, 2)) {
        QEXCdrStream_deserialize2ByteFast(cdr, &size);
        QEXCdrStream_resetAlignment(cdr);
        stored = QEXCdrStream_getRemainder(cdr) > 0;
      }
      lengthAtPosition = true;
      break;
    }
    case DDS_TK_SEQUENCE:
      if (index >= DDS_DynamicData_get_member_count(self)) {
        return DDS_RETCODE_ERROR;
      }
      [[fallthrough]];
    default: {
      const int64_t id = static_cast<int64_t>(index) + 1;
      if (id > INT32_MAX || !DDS_DynamicDataSearch_find_in_type(&stream.search, nullptr, static_cast<DDS_Long>(id))) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "<no name>",
                     static_cast<int>(id > INT32_MAX ? INT32_MAX : id));
        return DDS_RETCODE_ERROR;
      }
      stored = true;
      break;
    }
  }
  return fillMemberInfo(&stream, info, stored, true, lengthAtPosition, METHOD_NAME);
}

DDS_UnsignedLong DDS_DynamicData_get_member_representation_count(DDS_DynamicData *self, const char *member_name) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_representation_count";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(SUB, METHOD_NAME, member_name == nullptr, "member_name", return 0);
  DDS_DynamicDataSearch search;
  search.curr_type = self->_type;
  if (self->_type == nullptr || !DDS_DynamicDataSearch_find_in_type(&search, member_name, 0)) {
    warnNotFound(METHOD_NAME, member_name, nullptr, 0);
    return 0;
  }
  const DDS_Long count = DDS_DynamicDataSearch_get_representation_count(&search);
  return count > 0 ? static_cast<DDS_UnsignedLong>(count) : 0;
}

DDS_ReturnCode_t DDS_DynamicData_get_member_representation_info(DDS_DynamicData *self,
                                                                DDS_DynamicDataMemberInfo *info,
                                                                const char *member_name,
                                                                DDS_UnsignedLong representation_index) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_representation_info";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, member_name == nullptr, "member_name", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, info == nullptr, "info", return DDS_RETCODE_BAD_PARAMETER);
  // Only the first representation is described; the others are no member of their own.
  if (representation_index != 0) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_DynamicData_get_member_info(self, info, member_name, 0);
}

DDS_ReturnCode_t DDS_DynamicData_get_member_type(DDS_DynamicData *self, const DDS_TypeCode **type_out,
                                                 const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_member_type";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, type_out == nullptr, "type_out", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DynamicDataSearch search;
  search.curr_type = self->_type;
  if (self->_type == nullptr || !DDS_DynamicDataSearch_find_in_type(&search, member_name, member_id)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *type_out = DDS_DynamicDataSearch_get_member_type(&search);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DynamicData_is_member_key(DDS_DynamicData *self, DDS_Boolean *is_key_out,
                                               const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_is_member_key";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, is_key_out == nullptr, "is_key_out", return DDS_RETCODE_BAD_PARAMETER);
  if (isPath(member_name)) {
    return delegatePath(self, is_key_out, member_name, DDS_DYNAMIC_DATA_OPERATION_IS_KEY);
  }
  DDS_DynamicDataSearch search;
  search.curr_type = self->_type;
  if (self->_type == nullptr || !DDS_DynamicDataSearch_find_in_type(&search, member_name, member_id)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&search);
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE && kind != DDS_TK_UNION) {
    *is_key_out = DDS_BOOLEAN_FALSE;  // elements are no keys
    return DDS_RETCODE_OK;
  }
  const DDS_TypeCode *declaring = search.declaring_type != nullptr ? search.declaring_type : search.curr_type;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Boolean key =
      DDS_TypeCode_is_member_key(declaring, static_cast<DDS_UnsignedLong>(search.member_index), &ex);
  if (tcFailed(METHOD_NAME, ex, "is_member_key")) {
    return DDS_RETCODE_ERROR;
  }
  *is_key_out = key ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DynamicData_member_exists(DDS_DynamicData *self, const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_member_exists";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  if (self->_type == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!sampleKind(self->_type, &kind, METHOD_NAME, "kind", "resolve_alias")) {
    return DDS_BOOLEAN_FALSE;
  }
  if (self->_optional_tree == nullptr || self->_optional_node == nullptr || kind == DDS_TK_SEQUENCE) {
    // A sequence's elements are no optional members: an element exists when it is stored (and
    // nothing exists under an optional member that is only bound).
    if (kind == DDS_TK_SEQUENCE && self->_optional_node != nullptr && DDS_DynamicData_optional_tmp_above(self)) {
      return DDS_BOOLEAN_FALSE;
    }
    DDS_DynamicDataStream stream;
    DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
    return DDS_DynamicDataStream_member_exists(&stream, member_name, member_id);
  }
  DDS_Long id = member_id;
  if (id == 0 && DDS_DynamicData_get_member_id(self, &id, member_name) != DDS_RETCODE_OK) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataOptionalNode *node = self->_optional_node;
  if (kind == DDS_TK_UNION) {
    if (node->child != nullptr) {
      return node->child->member_id == id ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    if (DDS_DynamicData_optional_tmp_above(self)) {
      return DDS_BOOLEAN_FALSE;
    }
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_Long defaultDiscriminator = DDS_TypeCode_select_default_discriminator(self->_type, &ex);
    if (tcFailed(METHOD_NAME, ex, "select default discriminator")) {
      return DDS_BOOLEAN_FALSE;
    }
    if (defaultDiscriminator == id) {
      return DDS_BOOLEAN_TRUE;
    }
  }
  DDS_Long required = 0;
  if (DDS_DynamicData_is_member_required(self, &required, nullptr, id) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FAILURE_s, "error checking if member is required");
    return DDS_BOOLEAN_FALSE;
  }
  if (!required) {
    const DDS_DynamicDataOptionalNode *member = DDS_DynamicDataOptionalMemberTree_getNode(self->_optional_tree, node, id);
    return member != nullptr && !member->is_tmp ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  if (!node->is_tmp) {
    return DDS_BOOLEAN_TRUE;
  }
  return DDS_DynamicData_optional_tmp_above(self) ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DynamicData_member_exists_in_type(DDS_DynamicData *self, const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_member_exists_in_type";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  if (self->_type == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_DynamicDataSearch search;
  search.curr_type = self->_type;
  return DDS_DynamicDataSearch_find_in_type(&search, member_name, member_id);
}

void DDS_DynamicData_get_info(DDS_DynamicData *self, DDS_DynamicDataInfo *info_out) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_info";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(SUB, METHOD_NAME, info_out == nullptr, "info_out", return);
  const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(self);
  info_out->member_count = count > INT32_MAX ? INT32_MAX : static_cast<DDS_Long>(count);
  info_out->stored_size = static_cast<DDS_Long>(DDS_DynamicDataBuffer_get_data_size(&self->_buffer));
  info_out->encapsulation_kind = DDS_DynamicData_get_encapsulation_kind(self);
  info_out->storage_optimized = DDS_DynamicData_is_storage_optimizedI(self);
}

DDS_Long DDS_DynamicData_get_reserved(const DDS_DynamicData *) { return 0; }

DDS_Boolean DDS_DynamicData_is_storage_optimizedI(DDS_DynamicData *self) {
  if (!DDS_DynamicDataBuffer_has_data(&self->_buffer)) {
    return DDS_BOOLEAN_TRUE;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  return DDS_DynamicDataStream_is_storage_optimizedI(&stream);
}

// ---------------------------------------------------------------------------------------------
// Serialized sizes and bytes
// ---------------------------------------------------------------------------------------------

DDS_UnsignedLong DDS_DynamicData_get_serialized_size_with_alignI(DDS_DynamicData *self, DDS_Long encapsulation_kind,
                                                                 DDS_Boolean include_framing, DDS_Long initial_align,
                                                                 DDS_Boolean parameter_list_mode) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_serialized_size_with_alignI";
  DDSLog_precondition(SUB, METHOD_NAME,
                      self == (0) || initial_align < -1 ||
                          (encapsulation_kind != DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT &&
                           encapsulation_kind != DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND &&
                           encapsulation_kind != DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND),
                      return 0);
  if (self->_type == nullptr) {
    return 0;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  return DDS_DynamicDataStream_get_serialized_size_with_align(&stream, encapsulation_kind, include_framing,
                                                              initial_align, parameter_list_mode);
}

DDS_UnsignedLong DDS_DynamicData_get_serialized_size(DDS_DynamicData *self, DDS_Long encapsulation_kind,
                                                     DDS_Boolean parameter_list_mode) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_serialized_size";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return 0);
  const DDS_Long kind = encapsulation_kind == DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT
                            ? DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND
                            : encapsulation_kind;
  DDSLog_checkParameter(SUB, METHOD_NAME,
                        kind != DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND &&
                            kind != DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND,
                        "encapsulation_kind", return 0);
  return DDS_DynamicData_get_serialized_size_with_alignI(self, kind, DDS_BOOLEAN_TRUE, -1, parameter_list_mode);
}

DDS_UnsignedLong DDS_DynamicData_get_serialized_sample_size(DDS_DynamicData *self, DDS_Long encapsulation_kind) {
  if (self->_buffer._locked) {
    return DDS_DynamicDataBuffer_get_data_size(&self->_buffer);
  }
  return DDS_DynamicData_get_serialized_size(self, encapsulation_kind, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DynamicData_get_serialized_member(DDS_DynamicData *self, char **bytes, DDS_UnsignedLong *size,
                                                       const char *member_name, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicData_get_serialized_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD_NAME, bytes == nullptr, "bytes", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_type == nullptr) {
    warnNotFound(METHOD_NAME, member_name, nullptr, member_id);
    return DDS_RETCODE_NO_DATA;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  if (!DDS_DynamicDataStream_goto_member(&stream, member_name, member_id)) {
    if (compactBytesMalformed(self, member_name, METHOD_NAME)) {
      return DDS_RETCODE_ERROR;
    }
    warnNotFound(METHOD_NAME, member_name, &stream.search, member_id);
    return DDS_RETCODE_NO_DATA;
  }
  if (!storedValueWalks(&stream, member_name, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  // A compact member's value starts after its alignment: the pointer is aligned whether or not a
  // size is asked for, so it always points at the value.
  if (stream._member_size == 0 && !DDS_DynamicDataStream_align(&stream)) {
    return DDS_RETCODE_ERROR;
  }
  if (size != nullptr) {
    *size = stream._member_size;
  }
  *bytes = QEXCdrStream_getCurrentPosition(&stream._cdr_stream);
  return DDS_RETCODE_OK;
}
