// The type-code factory's entry to XML types files: the file is read by a type-file parser, the
// named type is found in the tree, and an indexed copy of its type code is handed back. The tree,
// with every type code it built, goes before the call returns.
#include <cstring>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory_log.h"
#include "api/typecode/typecode_index.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_parser.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_xml_object.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TYPECODE;
constexpr const char *METHOD = "DDS_TypeCodeFactory_create_tc_from_xml_file";

const QEXLogMessage kTypeNotFound_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x21, 0x20),
                                        "ERROR: Type '%s::%s' not found\n"};

// The elements whose type code the factory hands out: the types an application can use as such
// (a typedef or a const names no type of its own, a module or a bitset is no data type here).
bool isUsableTypeTag(const char *tag) {
  static constexpr const char *kTags[] = {"struct", "valuetype", "sparse_valuetype", "union", "enum"};
  if (tag == nullptr) return false;
  for (const char *t : kTags) {
    if (std::strcmp(tag, t) == 0) return true;
  }
  return false;
}

// The include paths as the parser takes them: null-terminated, or null for none. The caller's
// buffer itself when its last element is already null; else a copy in local with a null added.
bool includePathArray(const DDS_StringSeq *includePaths, DDS_StringSeq *local, const char *const **pathsOut) {
  *pathsOut = nullptr;
  if (includePaths == nullptr) return true;
  auto *source = const_cast<DDS_StringSeq *>(includePaths);
  const DDS_Long length = DDS_StringSeq_get_length(source);
  if (length <= 0) return true;
  char **buffer = DDS_StringSeq_get_contiguous_buffer(source);
  if (buffer != nullptr && buffer[length - 1] == nullptr) {
    *pathsOut = buffer;
    return true;
  }
  if (DDS_StringSeq_copy(local, includePaths) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "include_paths");
    return false;
  }
  if (!DDS_StringSeq_ensure_length(local, length + 1, length + 1)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "include_paths");
    return false;
  }
  char **last = DDS_StringSeq_get_reference(local, length);
  DDS_StringSeq_finalize_stringI(last);
  *pathsOut = DDS_StringSeq_get_contiguous_buffer(local);
  return true;
}

}  // namespace

DDS_TypeCode *DDS_TypeCodeFactory_create_tc_from_xml_file(DDS_TypeCodeFactory *self, const char *file_name,
                                                          const char *type_name,
                                                          const DDS_StringSeq *include_paths,
                                                          DDS_Long default_string_max_length,
                                                          DDS_Long default_sequence_max_length,
                                                          DDS_ExceptionCode_t *ex) {
  if (ex != nullptr) *ex = DDS_EXCEPTION_NONE;
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    if (ex != nullptr) *ex = DDS_EXCEPTION_BAD_PARAMETER;
    return nullptr;
  }
  if (file_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "file_name");
    return nullptr;
  }
  if (type_name == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "type_name");
    return nullptr;
  }
  DDS_StringSeq local;
  DDS_StringSeq_initialize(&local);
  DDS_TypeCode *result = nullptr;
  DDS_XMLTypeCodeParser *parser = nullptr;
  DDS_XMLObject *root = nullptr;
  const char *const *paths = nullptr;
  if (includePathArray(include_paths, &local, &paths)) {
    parser = DDS_XMLTypeCodeParser_new(default_string_max_length, default_sequence_max_length, paths, nullptr);
    if (parser == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "parser");
    } else {
      root = DDS_XMLTypeCodeParser_parse_from_file(parser, nullptr, 0, file_name, nullptr, nullptr);
    }
  }
  if (parser != nullptr && root == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "error parsing types file");
  } else if (root != nullptr) {
    DDS_XMLObject *object = DDS_XMLObject_lookup(root, type_name);
    if (object == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "error getting XML object");
    } else if (!isUsableTypeTag(DDS_XMLObject_get_tag_name(object))) {
      DDSLog_error(SUB, METHOD, &kTypeNotFound_ss, file_name, type_name);
    } else {
      DDS_TypeCode *own = DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(object));
      if (own == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "typecode from XML object");
      } else {
        result = DDS_TypeCodeFactory_clone_tc_optimizedI(self, own, ex);
        if (result == nullptr) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_FAILED_s, "error cloning typecode");
        }
      }
    }
  }
  if (root != nullptr) DDS_XMLTypeCodeParser_freeDOM(parser, root);
  if (parser != nullptr) DDS_XMLTypeCodeParser_delete(parser);
  DDS_StringSeq_finalize(&local);
  return result;
}
