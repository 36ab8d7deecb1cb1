// Operations on a DynamicData sample as a whole: copying, clearing an optional member, compacting,
// and the conversions to and from plain CDR streams (whole samples and key members only).
#include <algorithm>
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
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x182), "!get %s\n"};

// Returns true when ex reports a failure. A few callers pass a fixed BAD_TYPECODE to log a result
// that is unusable although no exception was set, such as a null resolved alias.
constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// Reads self at once, so the caller's null check must come first. True means the refusal is
// already logged and the caller must return; the callers here do so with PRECONDITION_NOT_MET.
bool refusedAsBound(const DDS_DynamicData *self, const char *method) {
  if (!self->_is_bound) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_BOUND_TO_MEMBER_d, static_cast<int>(self->_bound_member_id));
  return true;
}

// The stream conversions take plain CDR only: encapsulation kinds 0 and 1.
bool refusedEncapsulation(const QEXCdrStream *stream, const char *method) {
  if (stream->_encapsulationKind == DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND ||
      stream->_encapsulationKind == DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "encapsulation_kind of stream");
  return true;
}

// The kind of type with aliases resolved; false (logged) on a type-code failure.
bool resolvedKind(const DDS_TypeCode *type, DDS_TCKind *kind, const char *method) {
  // Hands back the kind alone and leaves type untouched, unlike resolve below, which also moves
  // the type pointer on. On false, *kind may still hold the alias kind and must not be used.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, "kind")) {
    return false;
  }
  if (*kind == DDS_TK_ALIAS) {
    const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(type, &ex);
    if (tcFailed(method, ex, "resolve_alias")) {
      return false;
    }
    if (resolved == nullptr) {
      tcFailed(method, DDS_EXCEPTION_BAD_TYPECODE, "resolve_alias");
      return false;
    }
    *kind = DDS_TypeCode_kind(resolved, &ex);
    if (tcFailed(method, ex, "kind")) {
      return false;
    }
  }
  return true;
}

// A name holding '.', '[' or '#' is a path, such as a.b or a[2]; clear_optional_member hands it to
// the auto-bind code instead of looking it up in this type. A null name, where the id picks the
// member, is not a path.
bool isPath(const char *member_name) {
  return member_name != nullptr && std::strpbrk(member_name, ".[#") != nullptr;
}

// The largest alignment any value inside a value of type takes (1 to 8); 8 when a type-code query
// fails, the safe answer for callers that compare alignment phases.
DDS_Long largestAlignment(const DDS_TypeCode *type, int32_t depth) {
  // Failures are not logged, because 8 is an ordinary answer: copy then compares the full phases
  // and at worst refuses a region that would have fitted. Too low an answer would let copied
  // values be read with the wrong padding.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (type == nullptr || depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    return 8;
  }
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    return 8;
  }
  switch (kind) {
    case DDS_TK_CHAR:
    case DDS_TK_OCTET:
    case DDS_TK_BOOLEAN:
      return 1;
    case DDS_TK_SHORT:
    case DDS_TK_USHORT:
      return 2;
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_FLOAT:
    case DDS_TK_ENUM:
    case DDS_TK_WCHAR:
    case DDS_TK_STRING:
    case DDS_TK_WSTRING:
      return 4;
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      return 1;
    case DDS_TK_ALIAS:
    case DDS_TK_ARRAY:
    case DDS_TK_SEQUENCE: {
      // Aliases and arrays pass on the alignment of their content. A sequence also stores a 4-byte
      // count, so it gets at least 4: a sequence of octets gives 4 and a sequence of an 8-aligned
      // type gives 8, while an array of shorts gives 2.
      const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
      const DDS_Long inner = ex != DDS_EXCEPTION_NONE ? 8 : largestAlignment(content, depth + 1);
      return kind == DDS_TK_SEQUENCE && inner < 4 ? 4 : inner;
    }
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
    case DDS_TK_UNION:
    case DDS_TK_SPARSE: {
      // A sparse value's records are 4-aligned; a union's discriminator comes first.
      DDS_Long largest = kind == DDS_TK_SPARSE ? 4 : 1;
      if (kind == DDS_TK_UNION) {
        const DDS_TypeCode *discriminator = DDS_TypeCode_discriminator_type(type, &ex);
        largest = ex != DDS_EXCEPTION_NONE ? 8 : largestAlignment(discriminator, depth + 1);
      }
      if (kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE) {
        const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(type, &ex);
        if (ex != DDS_EXCEPTION_NONE) {
          return 8;
        }
        if (base != nullptr) {
          largest = std::max(largest, largestAlignment(base, depth + 1));
        }
      }
      const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return 8;
      }
      // Stops once 8 is reached, the highest value this function gives. A sparse member may have
      // several representations, and the largest alignment among them counts.
      for (DDS_UnsignedLong i = 0; i < count && largest < 8; ++i) {
        const DDS_UnsignedLong representations =
            kind == DDS_TK_SPARSE ? DDS_TypeCode_member_representation_count(type, i, &ex) : 1;
        if (ex != DDS_EXCEPTION_NONE) {
          return 8;
        }
        for (DDS_UnsignedLong r = 0; r < representations; ++r) {
          const DDS_TypeCode *member = kind == DDS_TK_SPARSE ? DDS_TypeCode_member_representation_type(type, i, r, &ex)
                                                             : DDS_TypeCode_member_type(type, i, &ex);
          largest = ex != DDS_EXCEPTION_NONE ? 8 : std::max(largest, largestAlignment(member, depth + 1));
        }
      }
      return largest;
    }
    default:
      return 8;
  }
}

// A count of -1 means unknown: writePlain then asks get_member_count. Needed once stored bytes
// have been replaced, because remembered offsets belong to the old ones.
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
  // The order matters: phase, capacity and type clone can refuse the copy, so they are settled
  // before self's type, data or optional members change. An owned buffer's phase is set early, and
  // the failure paths put it back. A failure in the optional tree comes later, when the new type
  // and data are already in place.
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
    // Phases need to agree modulo the largest alignment in the type. With 4, phases 4 and 0 match,
    // while 2 and 0 do not; with 8, phases 4 and 0 are refused; with 1, no comparison is needed.
    const DDS_Long alignment = largestAlignment(src->_type, 0);
    if (alignment > 1 && oldPhase % alignment != srcPhase % alignment) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "copy into a region aligned otherwise");
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
  }
  // Concerns a bound region, which is not grown; an owned buffer has been brought to the needed
  // size above.
  if (DDS_DynamicDataBuffer_get_size(buffer) < needed) {
    DDS_DynamicDataBuffer_reset_initial_alignmentI(buffer, oldPhase);
    DDSLog_error(SUB, METHOD_NAME, &LOG_DESTINATION_TOO_SMALL);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }

  // Type: a clone when either sample owns its type, else shared.
  const DDS_TypeCode *oldType = self->_type;
  // The clone is made before self's old type is deleted, so a failed clone leaves self with the
  // type it had. A source without a type gives a null clone, and self then owns nothing.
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
    // The pointer is shared, so _owns_type is false and self will not delete it; the type has to
    // outlive self as well as src.
    self->_type = src->_type;
    self->_owns_type = DDS_BOOLEAN_FALSE;
  }
  // oldType may point at a type deleted above, so it is compared as an address and not read. A
  // clone was made while the old type still existed, so the two addresses differ and the cache is
  // sized for the new type.
  if (self->_type != nullptr && self->_type != oldType &&
      !DDS_DynamicDataCache_ensure_length(&self->_cache, self->_type)) {
    // The cache only saves walks.
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "position cache");
  }

  DDS_DynamicDataBuffer_copy(buffer, &src->_buffer);
  // A whole received sample stays one in the copy.
  buffer->_locked = src->_buffer._locked;
  // The count is put back from src at the very end, after the optional members have been copied;
  // on an early error return it stays at -1, unknown.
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
      // The tree goes as a whole, and both pointers are cleared together: clear_optional_member
      // tests the two of them and would otherwise go on with freed nodes.
      DDS_DynamicDataOptionalMemberTree_delete(self->_optional_tree);
      self->_optional_tree = nullptr;
      self->_optional_node = nullptr;
    }
  }
  self->_cache.count = src->_cache.count;
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Clearing an optional member
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_clear_optional_member(DDS_DynamicData *self, const char *member_name,
                                                       DDS_Long member_id) {
  // Removes the member's node from the optional tree; the sample's buffer is not written here.
  // NO_DATA means that the stream could not be placed on the member, PRECONDITION_NOT_MET also
  // that the member was found but has no set node, as with one that is not optional.
  const char *const METHOD_NAME = "DDS_DynamicData_clear_optional_member";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsBound(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (isPath(member_name)) {
    // member_id is not passed on: the path alone picks the member.
    return DDS_DynamicData_autoBindAndExecuteOperation(
        self, nullptr, nullptr, nullptr, member_name,
        DDS_DynamicDataOperation{DDS_DYNAMIC_DATA_OPERATION_CLEAR_OPTIONAL, 0});
  }
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolvedKind(self->_type, &kind, METHOD_NAME)) {
    return DDS_RETCODE_ERROR;
  }
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_ANY_s, "cannot clear non-struct or non-valuetype members");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_optional_tree == nullptr || self->_optional_node == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_ANY_s, "cannot clear non-optional members");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_FALSE);
  if (!DDS_DynamicDataStream_goto_member(&stream, member_name, member_id)) {
    const char *name = member_name != nullptr ? member_name : DDS_DynamicDataSearch_get_member_name(&stream.search);
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, name != nullptr ? name : "<no name>",
                   static_cast<int>(member_id));
    return DDS_RETCODE_NO_DATA;
  }
  // A lookup by name comes with member_id 0, and the id is then the one the search stopped at. The
  // tree is asked by id, so the name alone would not find the node.
  const DDS_Long id = member_id != 0 ? member_id : DDS_DynamicDataSearch_get_member_id(&stream.search);
  DDS_DynamicDataOptionalNode *node =
      DDS_DynamicDataOptionalMemberTree_getNode(self->_optional_tree, self->_optional_node, id);
  if (node == nullptr || !node->is_set) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_ANY_s, "cannot clear non-optional members");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DynamicDataOptionalMemberTree_deleteNode(self->_optional_tree, self->_optional_node, node);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Plain CDR checks: what from_stream takes from outside
// ---------------------------------------------------------------------------------------------

namespace {

// The check functions below log under this name, also when writePlain runs them on stored bytes
// for to_stream or compact.
const char *const PLAIN_CHECK = "DDS_DynamicData_from_stream";

using Width = DDS_DynamicDataPrimitiveLayout;
// A size of 0 in the layout marks a kind that is not a primitive; checkElements and checkValue
// branch on that.
constexpr auto &primitiveWidth = DDS_DynamicDataStream_primitive_layoutI;

// Type with aliases resolved, and its kind; false on a type-code failure or a chain too long.
bool resolve(const DDS_TypeCode **type, DDS_TCKind *kind) {
  // Walks alias by alias with a limit on the steps, so a chain that loops back ends in
  // BAD_TYPECODE instead of running on. On true, *type is no longer an alias and callers go on
  // with the replaced pointer; on false, it may have been moved part of the way.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  for (int32_t depth = 0; depth <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    *kind = DDS_TypeCode_kind(*type, &ex);
    if (tcFailed(PLAIN_CHECK, ex, "kind")) {
      return false;
    }
    if (*kind != DDS_TK_ALIAS) {
      return true;
    }
    *type = DDS_TypeCode_content_type(*type, &ex);
    if (tcFailed(PLAIN_CHECK, ex, "content_type") || *type == nullptr) {
      return false;
    }
  }
  tcFailed(PLAIN_CHECK, DDS_EXCEPTION_BAD_TYPECODE, "resolve_alias");
  return false;
}

// Alignment comes before the size check, because padding uses up bytes too: at offset 6 of 10
// bytes, two are skipped and the 2 left are too few for a word. Nothing after the Fast read would
// catch a short buffer.
bool readWord(QEXCdrStream *cdr, DDS_UnsignedLong *value) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(cdr, value);
  return true;
}

bool readHalf(QEXCdrStream *cdr, DDS_UnsignedShort *value) {
  if (!QEXCdrStream_align(cdr, 2) || !QEXCdrStream_checkSize(cdr, 2)) {
    return false;
  }
  QEXCdrStream_deserialize2ByteFast(cdr, value);
  return true;
}

// bytes has 64 bits so that a count times a size cannot wrap before the comparison. Once it is
// known to fit in the bytes left, the cast to 32 bits loses nothing.
bool skipChecked(QEXCdrStream *cdr, int32_t alignment, uint64_t bytes) {
  if ((alignment > 1 && !QEXCdrStream_align(cdr, alignment)) || !QEXCdrStream_checkSize64(cdr, bytes)) {
    return false;
  }
  QEXCdrStream_skipNByteFast(cdr, static_cast<uint32_t>(bytes));
  return true;
}

// Declared ahead because the checks call one another: members and elements are values again. depth
// grows with the nesting, and checkValue ends the descent past QEX_CDR_TYPE_CODE_MAX_DEPTH, even
// for a type that contains itself.
bool checkValue(QEXCdrStream *cdr, const DDS_TypeCode *type, int32_t depth);

// count elements of type: primitives as one block; other elements one by one, each taking at
// least one byte (so a count cannot promise more than the bytes left).
bool checkElements(QEXCdrStream *cdr, const DDS_TypeCode *element, uint64_t count, int32_t depth) {
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolve(&element, &kind)) {
    return false;
  }
  const Width width = primitiveWidth(kind);
  if (width.size > 0) {
    // Primitives lie without gaps, so one alignment and one size test cover the block. A count of
    // 0x20000000 with 8-byte elements makes 4294967296, which would wrap to 0 in 32 bits and pass.
    // With count 0 nothing is aligned, so the position stays where it was.
    return count == 0 || skipChecked(cdr, width.alignment, count * static_cast<uint64_t>(width.size));
  }
  if (count > static_cast<uint64_t>(QEXCdrStream_getRemainder(cdr))) {
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    if (!checkValue(cdr, element, depth + 1)) {
      return false;
    }
  }
  return true;
}

// A sparse value: records (4-aligned id and size, the value inside the record) up to the end id.
// recordsEnd (may be null) receives where the records end, the end marker left out.
bool checkSparse(QEXCdrStream *cdr, const DDS_TypeCode *type, int32_t depth, bool endRequired,
                 char **recordsEnd = nullptr) {
  // A round reads a 2-byte id and a 2-byte size, checks the value through a stream cut down to
  // that record, then steps over the record by its size. The walk succeeds at the end id or, if
  // endRequired is false, at the exact end of the data.
  for (;;) {
    // Taken before the id is read, so at the end marker it still points in front of the marker;
    // checkSample sets the stream back to it.
    if (recordsEnd != nullptr) {
      *recordsEnd = cdr->_currentPosition;
    }
    DDS_UnsignedShort id = 0;
    DDS_UnsignedShort size = 0;
    if (!QEXCdrStream_align(cdr, 4) || !readHalf(cdr, &id)) {
      // Only a whole sample may end without its end marker.
      return !endRequired && QEXCdrStream_getRemainder(cdr) == 0;
    }
    if (id == DDS_DYNAMIC_DATA_SPARSE_END_ID) {
      return true;
    }
    // A record's size is its value's, rounded up to 4.
    if (!readHalf(cdr, &size) || size % 4 != 0 || size > QEXCdrStream_getRemainder(cdr)) {
      return false;
    }
    DDS_DynamicDataSearch search;
    // The name is null, so the lookup goes by id; an id the type does not have makes the whole
    // value invalid.
    search.curr_type = const_cast<DDS_TypeCode *>(type);
    if (!DDS_DynamicDataSearch_find_in_type(&search, nullptr, id)) {
      return false;
    }
    const DDS_TypeCode *memberType = DDS_DynamicDataSearch_get_member_type(&search);
    // The value gets its own view, ending where the record ends: with the header ending at offset
    // 12 and a size of 8, _bufferLength becomes 20 and the value cannot read into the next record.
    // Alignment restarts at the record's content, as it does when writePlain writes one.
    QEXCdrStream record = *cdr;
    record._bufferLength = static_cast<int32_t>((cdr->_currentPosition - cdr->_buffer) + size);
    QEXCdrStream_resetAlignment(&record);
    if (memberType == nullptr || !checkValue(&record, memberType, depth + 1)) {
      return false;
    }
    // The value fills its record: a record longer than its value rounded up to 4 could not be
    // written back as it was read.
    const int64_t used = record._currentPosition - cdr->_currentPosition;
    // A value of 5 bytes gives (5 + 3) / 4 * 4 = 8, so a size of 8 passes and 12 is refused.
    if ((used + 3) / 4 * 4 != size) {
      return false;
    }
    QEXCdrStream_skipNByteFast(cdr, size);
  }
}

// The members of a struct or value type (inherited ones first). whole: every member must be
// there; otherwise the data may end (or leave under 4 zero bytes of padding) between members.
bool checkMembers(QEXCdrStream *cdr, const DDS_TypeCode *type, int32_t depth, bool whole) {
  // A type without members passes and takes no bytes. checkSample gives whole as false for the
  // outermost struct; nested ones come through checkValue with true, because there the bytes of a
  // following value could not be told from a missing member.
  DDS_DynamicDataSearch search;
  search.curr_type = const_cast<DDS_TypeCode *>(type);
  if (!DDS_DynamicDataSearch_first_member(&search)) {
    return true;
  }
  do {
    if (!whole) {
      // Runs before a member is read. With 0 bytes left the loop does nothing and padding stays
      // true; 1 to 3 bytes must be zero; with 4 or more the next member is checked as data, zeros
      // or not.
      const int32_t left = QEXCdrStream_getRemainder(cdr);
      bool padding = left < 4;
      for (int32_t i = 0; padding && i < left; ++i) {
        padding = cdr->_currentPosition[i] == 0;
      }
      if (padding) {
        return true;
      }
    }
    const DDS_TypeCode *memberType = DDS_DynamicDataSearch_get_member_type(&search);
    if (memberType == nullptr || !checkValue(cdr, memberType, depth + 1)) {
      return false;
    }
  } while (DDS_DynamicDataSearch_next_member(&search));
  return true;
}

bool checkUnion(QEXCdrStream *cdr, const DDS_TypeCode *type, int32_t depth) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
  DDS_Long discriminator = 0;
  // The discriminator's type is used only after ex has been found clear. On success the position
  // is behind the discriminator, and the selected member is checked from there.
  if (tcFailed(PLAIN_CHECK, ex, "discriminator_type") ||
      !DDS_DynamicDataUtility_deserialize_discriminator(cdr, discriminatorType, &discriminator)) {
    return false;
  }
  const DDS_Long index = DDS_TypeCode_find_member_by_discriminator(type, discriminator, &ex);
  if (tcFailed(PLAIN_CHECK, ex, "find_member_by_discriminator")) {
    return false;
  }
  if (index < 0) {
    return true;  // no member for that value: the discriminator alone
  }
  const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, static_cast<DDS_UnsignedLong>(index), &ex);
  return !tcFailed(PLAIN_CHECK, ex, "member_type") && memberType != nullptr &&
         checkValue(cdr, memberType, depth + 1);
}

bool checkValue(QEXCdrStream *cdr, const DDS_TypeCode *type, int32_t depth) {
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    tcFailed(PLAIN_CHECK, DDS_EXCEPTION_BAD_TYPECODE, "kind");
    return false;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolve(&type, &kind)) {
    return false;
  }
  const Width width = primitiveWidth(kind);
  if (width.size > 0) {
    return skipChecked(cdr, width.alignment, static_cast<uint64_t>(width.size));
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  switch (kind) {
    case DDS_TK_STRING:
    case DDS_TK_WSTRING: {
      // The stored length counts the terminator: a string bounded to 10 has at most 11, an empty
      // one has 1, and 0 is refused. The bound is widened to 64 bits so that bound + 1 cannot wrap
      // to 0, even at the largest 32-bit bound.
      const uint64_t bound = DDS_TypeCode_length(type, &ex);
      DDS_UnsignedLong length = 0;
      if (tcFailed(PLAIN_CHECK, ex, "length") || !readWord(cdr, &length)) {
        return false;
      }
      const uint64_t charWidth = kind == DDS_TK_STRING ? 1 : 4;
      const uint64_t bytes = static_cast<uint64_t>(length) * charWidth;
      if (length == 0 || length > bound + 1 || !QEXCdrStream_checkSize64(cdr, bytes)) {
        return false;
      }
      // Length 0 was refused, so bytes is at least charWidth and last stays inside the string. The
      // last character must be zero: for a wide string of length 3, which takes 12 bytes, bytes 8
      // to 11 are tested.
      const char *last = cdr->_currentPosition + (bytes - charWidth);
      for (uint64_t i = 0; i < charWidth; ++i) {
        if (last[i] != 0) {
          return false;
        }
      }
      QEXCdrStream_skipNByteFast(cdr, static_cast<uint32_t>(bytes));
      return true;
    }
    case DDS_TK_SEQUENCE: {
      const uint64_t bound = DDS_TypeCode_length(type, &ex);
      DDS_UnsignedLong length = 0;
      if (tcFailed(PLAIN_CHECK, ex, "length") || !readWord(cdr, &length) || length > bound) {
        return false;
      }
      const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
      return !tcFailed(PLAIN_CHECK, ex, "content_type") && element != nullptr &&
             checkElements(cdr, element, length, depth);
    }
    case DDS_TK_ARRAY: {
      // An array stores no count: the number of elements comes from the type, and a stream too
      // short for them fails in checkElements.
      const uint64_t count = DDS_TypeCode_element_count(type, &ex);
      if (tcFailed(PLAIN_CHECK, ex, "element_count")) {
        return false;
      }
      const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
      return !tcFailed(PLAIN_CHECK, ex, "content_type") && element != nullptr &&
             checkElements(cdr, element, count, depth);
    }
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      // Nested values get the strict form: a missing last member or end marker is accepted for the
      // outermost value alone, which goes through checkSample.
      return checkMembers(cdr, type, depth, true);
    case DDS_TK_UNION:
      return checkUnion(cdr, type, depth);
    case DDS_TK_SPARSE:
      return checkSparse(cdr, type, depth, true);
    default:
      DDSLog_error(SUB, PLAIN_CHECK, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
      return false;
  }
}

// Checks a whole sample of type (kind resolved) in plain CDR from the position; the position
// ends after its last byte (padding after the last member left out, and for a sparse sample, whose
// stored records carry no end marker, before the marker).
bool checkSample(QEXCdrStream *cdr, const DDS_TypeCode *type, DDS_TCKind kind) {
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      return checkMembers(cdr, type, 0, false);
    case DDS_TK_SPARSE: {
      char *recordsEnd = nullptr;
      if (!checkSparse(cdr, type, 0, false, &recordsEnd)) {
        return false;
      }
      cdr->_currentPosition = recordsEnd;
      return true;
    }
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      QEXCdrStream_skipNByteFast(cdr, static_cast<uint32_t>(QEXCdrStream_getRemainder(cdr)));
      return true;
    default:
      return checkValue(cdr, type, 0);
  }
}

// The number of bytes in a CDR stream from its buffer start to its position.
int32_t writtenOf(const QEXCdrStream *stream) { return QEXCdrStream_getCurrentPositionOffset(stream); }

// A negative count is refused; in writePlain it means that a value ran past the length in its
// record header. A count of 0 writes nothing and succeeds.
bool writeZeros(QEXCdrStream *target, int64_t count) {
  if (count < 0 || !QEXCdrStream_checkSize64(target, static_cast<uint64_t>(count))) {
    return false;
  }
  std::memset(QEXCdrStream_getCurrentPosition(target), 0, static_cast<size_t>(count));
  QEXCdrStream_skipNByteFast(target, static_cast<uint32_t>(count));
  return true;
}

// Whether the cursor's walk is the plain compact one, where a member is stored while bytes remain.
bool compactWalk(const DDS_DynamicData *self) {
  // One sparse section is enough to say no. In a compact walk writePlain takes running out of
  // bytes as the sign of an absent member; with sparse sections a successful step to the member is
  // sign enough that it is there.
  const DDS_DynamicDataFormat &format = self->_buffer._format;
  for (DDS_Long i = 0; i < format.section_count && i < DDS_DYNAMIC_DATA_FORMAT_MAX_SECTIONS; ++i) {
    if (format.sections[i].kind == DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE) {
      return false;
    }
  }
  return true;
}

// The sample as plain CDR at target's position (the body of to_stream once the sample holds its
// required members). Without with_count a sequence sample's elements are written alone.
DDS_ReturnCode_t writePlain(DDS_DynamicData *self, QEXCdrStream *target, bool with_count, const char *method) {
  // When byte order, layout and phase agree, the stored bytes are checked and appended as one
  // block; otherwise the members are written one by one. Either way a sparse sample then gets its
  // end marker. On an error the target may already hold part of the output.
  DDS_DynamicDataStream stream;
  DDS_DynamicDataStream_setup(&stream, self, DDS_BOOLEAN_TRUE);
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&stream.search);
  const DDS_TypeCode *type = stream.search.curr_type;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;

  DDS_UnsignedLong elements = 0;
  if (kind == DDS_TK_SEQUENCE) {
    // An invalidated count (negative) is counted now.
    elements = self->_cache.count >= 0 ? static_cast<DDS_UnsignedLong>(self->_cache.count)
                                       : DDS_DynamicData_get_member_count(self);
    const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
    if (tcFailed(method, ex, "length") || elements > bound) {
      return DDS_RETCODE_ERROR;
    }
    const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
    if (tcFailed(method, ex, "content_type") || element == nullptr) {
      return DDS_RETCODE_ERROR;
    }
    if (with_count) {
      if (!QEXCdrStream_align(target, 4) || !QEXCdrStream_checkSize(target, 4)) {
        return DDS_RETCODE_ERROR;
      }
      QEXCdrStream_serialize4ByteFast(target, &elements);
      // The padding up to the first element is written together with the count: with 8-byte
      // elements and the count at 0, the elements start at 8. An empty sequence ends right after
      // its 4-byte count, with no padding.
      const DDS_Long alignment = DDS_TypeCode_get_alignment(element);
      if (elements > 0 && alignment > 1 && !QEXCdrStream_align(target, alignment > 8 ? 8 : alignment)) {
        return DDS_RETCODE_ERROR;
      }
    }
  }

  // Brings a negative offset into 0 to 7 as well: -3 % 8 is -3 in C++, plus 8 is 5, and the last %
  // 8 turns 8 back into 0.
  const int32_t phase = ((QEXCdrStream_getRelativeCurrentPositionOffset(target) % 8) + 8) % 8;
  // The stored bytes have their own byte order, so the kinds must match. Their padding depends on
  // the phase: a sample stored at phase 4 fits where the target stands at 4 modulo 8. A target
  // that zeroes its padding takes the member path, because the block would bring the stored
  // padding along.
  const bool blockCopy = DDS_DynamicData_get_encapsulation_kind(self) == target->_encapsulationKind &&
                         DDS_DynamicData_is_storage_optimizedI(self) &&
                         phase == DDS_DynamicDataBuffer_get_initial_alignment(&self->_buffer) % 8 &&
                         !QEXCdrStream_isZeroOnAlign(target);
  if (blockCopy) {
    // The stored bytes may have come from outside: they go out only as a well-formed value.
    QEXCdrStream check = stream._cdr_stream;
    if (kind == DDS_TK_SEQUENCE ? !checkElements(&check, DDS_TypeCode_content_type(type, &ex), elements, 0)
                                : !checkSample(&check, type, kind)) {
      DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "stored value");
      return DDS_RETCODE_ERROR;
    }
    // The check ran on a copy, so this stream still stands at its start and has to be moved to its
    // end for the append.
    if (!QEXCdrStream_setCurrentPositionOffset(&stream._cdr_stream,
                                               QEXCdrStream_getBufferLength(&stream._cdr_stream))) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "set CDR stream offset");
      return DDS_RETCODE_ERROR;
    }
    if (!QEXCdrStream_appendFull(target, &stream._cdr_stream)) {
      DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "append");
      return DDS_RETCODE_ERROR;
    }
  } else {
    // How many members are written: fixed for structs, value types and arrays (absent ones as
    // defaults), the count for a sequence, what is stored otherwise.
    constexpr int64_t UNLIMITED = -1;
    int64_t remaining = UNLIMITED;
    // fixed means that the number written does not depend on what is stored: an array of 4 with 2
    // values stored still writes 4, the last two as defaults. UNLIMITED is negative, so it passes
    // the loop's test for 0 and is not counted down.
    bool fixed = false;
    if (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE) {
      remaining = DDS_TypeCode_total_member_count(type, &ex);
      if (tcFailed(method, ex, "total_member_count")) {
        return DDS_RETCODE_ERROR;
      }
      fixed = true;
    } else if (kind == DDS_TK_ARRAY) {
      remaining = DDS_TypeCode_element_count(type, &ex);
      if (tcFailed(method, ex, "element_count")) {
        return DDS_RETCODE_ERROR;
      }
      fixed = true;
    } else if (kind == DDS_TK_SEQUENCE) {
      remaining = elements;
      fixed = true;
    }
    if (kind == DDS_TK_UNION) {
      const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
      if (tcFailed(method, ex, "discriminator_type")) {
        return DDS_RETCODE_ERROR;
      }
      // The stored discriminator itself, whichever label of its member it is.
      QEXCdrStream peek = stream._cdr_stream;
      DDS_Long discriminator = 0;
      // peek is a copy, so the sample's own stream stays at the start of the union for
      // first_member below.
      if (!DDS_DynamicDataUtility_deserialize_discriminator(&peek, discriminatorType, &discriminator) ||
          !DDS_DynamicDataUtility_serialize_discriminator(target, discriminatorType, discriminator)) {
        DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "discriminator");
        return DDS_RETCODE_ERROR;
      }
      const DDS_Long index = DDS_TypeCode_find_member_by_discriminator(type, discriminator, &ex);
      if (tcFailed(method, ex, "find_member_by_discriminator")) {
        return DDS_RETCODE_ERROR;
      }
      if (index < 0) {
        remaining = 0;  // no member for the value: the discriminator alone
      }
    }
    const bool sparse = kind == DDS_TK_SPARSE;
    const bool compactOnly = compactWalk(self);
    bool present = false;
    if (remaining != 0) {
      if (!DDS_DynamicDataStream_first_member(&stream)) {
        if (!sparse || DDS_DynamicDataBuffer_get_data_size(&self->_buffer) > 0) {
          DDSLog_warning(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "init self_stream");
          return DDS_RETCODE_ERROR;
        }
        remaining = 0;  // an empty parameter list
      } else {
        present = !compactOnly || QEXCdrStream_getRemainder(&stream._cdr_stream) > 0;
      }
    }
    while (remaining != 0) {
      char *recordEnd = nullptr;
      QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
      if (sparse) {
        const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream.search);
        const DDS_UnsignedLong size = DDS_DynamicDataStream_get_current_member_size(&stream);
        // The header's id and size are cast to 16 bits, so both are checked before that: an id of
        // 65537 would otherwise go out as 1.
        if (id <= 0 || id > 0xFFFF || size > DDS_DYNAMIC_DATA_SPARSE_MAX_CONTENT || size % 4 != 0 ||
            !QEXCdrStream_write_param_header(target, static_cast<DDS_UnsignedShort>(id),
                                             static_cast<DDS_UnsignedShort>(size))) {
          DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "parameter header");
          return DDS_RETCODE_ERROR;
        }
        // Alignment inside a record counts from the end of its header, so it is reset here and
        // restored once the padding is written. Otherwise an 8-aligned value would be padded by
        // its place in the whole stream, and checkSparse would read it elsewhere.
        origin = QEXCdrStream_resetAlignment(target);
        recordEnd = QEXCdrStream_getCurrentPosition(target) + size;
      }
      if (present) {
        if (!DDS_DynamicDataStream_align(&stream)) {
          DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "align for next member");
          return DDS_RETCODE_ERROR;
        }
        if (!DDS_DynamicDataStream_reserialize_from_member(target, &stream, DDS_BOOLEAN_FALSE)) {
          DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "reserialize member");
          return DDS_RETCODE_ERROR;
        }
      } else if (!DDS_DynamicDataStream_zero_member(target, &stream)) {
        DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "zero member");
        return DDS_RETCODE_ERROR;
      }
      if (sparse) {
        // The record's length as stored: its value padded with zeros.
        const int64_t pad = recordEnd - QEXCdrStream_getCurrentPosition(target);
        // With a stored size of 8 and a value of 5 bytes, 3 zeros follow, so the record ends where
        // its header says.
        if (!writeZeros(target, pad)) {
          DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "parameter header");
          return DDS_RETCODE_ERROR;
        }
        QEXCdrStream_restoreAlignment(target, origin);
      }
      if (remaining > 0) {
        --remaining;
      }
      // The index is saved before the step and then set by hand, since in a fixed walk it has to
      // move on even when nothing stored follows; zero_member then writes the default of the next
      // member. In the other kinds a failed step ends the loop.
      const DDS_UnsignedLong index = stream.member_index;
      const bool next = DDS_DynamicDataStream_next_member_no_advance(&stream) != 0;
      if (fixed || next) {
        stream.member_index = index + 1;
      }
      if (!fixed && !next) {
        remaining = 0;
      }
      present = next && (!compactOnly || QEXCdrStream_getRemainder(&stream._cdr_stream) > 0);
    }
  }
  // Runs after both branches, because stored records end without a marker. The marker is 2 bytes
  // long, and compact takes these 2 off its result again.
  if (kind == DDS_TK_SPARSE) {
    const DDS_UnsignedShort end = DDS_DYNAMIC_DATA_SPARSE_END_ID;
    if (!QEXCdrStream_align(target, 2) || !QEXCdrStream_checkSize(target, 2)) {
      DDSLog_local(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, "parameter sentinel");
      return DDS_RETCODE_ERROR;
    }
    QEXCdrStream_serialize2ByteFast(target, &end);
  }
  return DDS_RETCODE_OK;
}

// The checks every stream conversion starts with; BAD_PARAMETER or PRECONDITION_NOT_MET, else OK.
DDS_ReturnCode_t streamChecks(DDS_DynamicData *self, QEXCdrStream *stream, bool needsType, const char *method) {
  // The order follows what the tests read: self before its bound flag, the stream pointer before
  // its buffer and kind. from_key_stream passes needsType as false and tests the type itself
  // afterwards.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsBound(self, method)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDSLog_checkParameter(SUB, method, stream == nullptr || QEXCdrStream_getBuffer(stream) == nullptr, "stream",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (needsType && self->_type == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (refusedEncapsulation(stream, method)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conversions to and from plain CDR streams
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_to_stream(DDS_DynamicData *self, QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicData_to_stream";
  const DDS_ReturnCode_t checked = streamChecks(self, stream, true, METHOD_NAME);
  if (checked != DDS_RETCODE_OK) {
    return checked;
  }
  // Changes the sample: missing required members are added to it before it is written, so self
  // cannot be const.
  if (!DDS_DynamicData_add_required_membersI(self, DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "add required members");
    return DDS_RETCODE_ERROR;
  }
  return writePlain(self, stream, true, METHOD_NAME);
}

// Checks a copy of the stream, hands the checked bytes to initialize_from_bufferI with their
// alignment phase, then moves the caller's stream. A failed check leaves the sample and the
// caller's position as they were. On success the whole rest of the stream is used up, padding and
// end marker included.
DDS_ReturnCode_t DDS_DynamicData_from_stream(DDS_DynamicData *self, QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicData_from_stream";
  const DDS_ReturnCode_t checked = streamChecks(self, stream, true, METHOD_NAME);
  if (checked != DDS_RETCODE_OK) {
    return checked;
  }
  DDS_DynamicDataSearch search;
  search.curr_type = self->_type;
  const DDS_TCKind kind = DDS_DynamicDataSearch_get_kind(&search);
  const DDS_TypeCode *type = search.curr_type;
  const DDS_Long encapsulation = stream->_encapsulationKind;

  // The bytes are checked on a copy of the stream before the sample takes them: every length
  // against its bound and the bytes left, nothing allocated for what is not there.
  QEXCdrStream check = *stream;
  // Refused up front, because checkMembers would accept an empty stream: trailing members of the
  // outermost struct may be absent.
  if (QEXCdrStream_getRemainder(&check) <= 0) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "no data");
    return DDS_RETCODE_ERROR;
  }
  DDS_UnsignedLong elements = 0;
  if (kind == DDS_TK_SEQUENCE) {
    // A sequence sample holds its elements; the count goes to the position cache.
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
    const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
    if (tcFailed(METHOD_NAME, ex, "content_type") || element == nullptr) {
      return DDS_RETCODE_ERROR;
    }
    const DDS_Long alignment = DDS_TypeCode_get_alignment(element);
    // Leaves check on the first element, so the padding behind the count stays out of the stored
    // block. Two 4-byte elements with the count at 0 start at 4, with phase 4 and size 8; two
    // 8-byte ones start at 8, with phase 0 and size 16.
    if (!readWord(&check, &elements) || elements > bound ||
        (elements > 0 && alignment > 1 && !QEXCdrStream_align(&check, alignment > 8 ? 8 : alignment))) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "sequence length");
      return DDS_RETCODE_ERROR;
    }
    if (elements == 0) {
      // Handled apart because the path below treats a size of 0 as no data. The sample is emptied,
      // takes the stream's encapsulation, and its count is set to 0 rather than left unknown.
      const DDS_ReturnCode_t cleared = DDS_DynamicData_clear_all_members(self);
      if (cleared == DDS_RETCODE_OK) {
        DDS_DynamicData_reset_formatI(self, encapsulation);
        self->_cache.count = 0;
        QEXCdrStream_skipNByteFast(stream, static_cast<uint32_t>(QEXCdrStream_getRemainder(stream)));
      }
      return cleared;
    }
  }
  char *start = QEXCdrStream_getCurrentPosition(&check);
  const int32_t phase = QEXCdrStream_getRelativeCurrentPositionOffset(&check);
  if (kind == DDS_TK_SEQUENCE ? !checkElements(&check, DDS_TypeCode_content_type(type, nullptr), elements, 0)
                              : !checkSample(&check, type, kind)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "sample");
    return DDS_RETCODE_ERROR;
  }
  const int64_t size = QEXCdrStream_getCurrentPosition(&check) - start;
  if (size <= 0) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "no data");
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t result = DDS_DynamicData_initialize_from_bufferI(
      self, start, static_cast<DDS_Long>(size), ((phase % 8) + 8) % 8, encapsulation,
      kind == DDS_TK_SPARSE ? DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE : DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  // The count was left out of the bytes handed over, so the sample learns it here.
  if (kind == DDS_TK_SEQUENCE) {
    self->_cache.count = static_cast<DDS_Long>(elements);
    self->_buffer._format.sections[0].max_member_id = static_cast<DDS_Long>(elements);
    self->_buffer._member_count = static_cast<DDS_Long>(elements);
  }
  QEXCdrStream_skipNByteFast(stream, static_cast<uint32_t>(QEXCdrStream_getRemainder(stream)));
  return DDS_RETCODE_OK;
}

// Walks the stored members and writes the key ones as bare values, without record headers or an
// end marker even for a sparse sample; from_key_stream reads such values back in the order of the
// type's members.
DDS_ReturnCode_t DDS_DynamicData_to_key_stream(DDS_DynamicData *self, QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicData_to_key_stream";
  const DDS_ReturnCode_t checked = streamChecks(self, stream, false, METHOD_NAME);
  if (checked != DDS_RETCODE_OK) {
    return checked;
  }
  if (!DDS_DynamicData_add_required_membersI(self, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "add required members");
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataStream self_stream;
  DDS_DynamicDataStream_setup(&self_stream, self, DDS_BOOLEAN_TRUE);
  if (!DDS_DynamicDataStream_first_member(&self_stream)) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "init self_stream");
    return DDS_RETCODE_ERROR;
  }
  for (;;) {
    if (!DDS_DynamicDataStream_align(&self_stream)) {
      return DDS_RETCODE_ERROR;
    }
    bool next = false;
    // reserialize_from_member has already read a key member's bytes, so the step after it must not
    // advance again. A member outside the key is still unread, and next_member steps over it.
    // Swapping the two calls would put the walk out of place.
    if (DDS_DynamicDataSearch_is_member_key(&self_stream.search)) {
      if (!DDS_DynamicDataStream_reserialize_from_member(stream, &self_stream, DDS_BOOLEAN_TRUE)) {
        DDSLog_local(SUB, METHOD_NAME, &DDS_LOG_SERIALIZATION_ERROR_s, "reserialize member");
        return DDS_RETCODE_ERROR;
      }
      next = DDS_DynamicDataStream_next_member_no_advance(&self_stream) != 0;
    } else {
      next = DDS_DynamicDataStream_next_member(&self_stream) != 0;
    }
    if (!next) {
      return DDS_RETCODE_OK;
    }
  }
}

// Rebuilds a sample from its key values. A compact sample also gets defaults for the other
// members, while a sparse one gets records for the key members alone. The old content is cleared
// once space is secured, so an error after that leaves the sample without its former values.
DDS_ReturnCode_t DDS_DynamicData_from_key_stream(DDS_DynamicData *self, QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicData_from_key_stream";
  const DDS_ReturnCode_t checked = streamChecks(self, stream, false, METHOD_NAME);
  if (checked != DDS_RETCODE_OK) {
    return checked;
  }
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // One sizing: the smallest sample of the type and the key bytes.
  const uint64_t needed =
      static_cast<uint64_t>(DDS_TypeCode_get_type_serialized_min_size(self->_type, DDS_BOOLEAN_TRUE, 1, 0,
                                                                      DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE)) +
      static_cast<uint64_t>(QEXCdrStream_getRemainder(stream));
  // Added in 64 bits and held to INT32_MAX before the cast. Growing comes before the stream is set
  // up, because that stream points into the buffer.
  if (needed > static_cast<uint64_t>(INT32_MAX) ||
      !DDS_DynamicDataBuffer_ensure_size(&self->_buffer, static_cast<DDS_UnsignedLong>(needed))) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_UNABLE_TO_GROW);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const DDS_ReturnCode_t cleared = DDS_DynamicData_clear_all_members(self);
  if (cleared != DDS_RETCODE_OK) {
    return cleared;
  }
  DDS_DynamicDataStream sample;
  DDS_DynamicDataStream_setup(&sample, self, DDS_BOOLEAN_FALSE);
  const bool sparse = DDS_DynamicDataSearch_get_kind(&sample.search) == DDS_TK_SPARSE;
  if (!DDS_DynamicDataSearch_first_member(&sample.search)) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "init self_stream");
    return DDS_RETCODE_ERROR;
  }
  // The search walks the members of the type while the stream stands at the end of the emptied
  // data, so values are appended one behind the other.
  DDS_DynamicDataStream_point_at_endI(&sample);
  QEXCdrStream *out = &sample._cdr_stream;
  DDS_Long written = 0;
  do {
    if (DDS_DynamicDataSearch_is_member_key(&sample.search)) {
      QEXCdrStreamOrigin origin = QEX_CDR_STREAM_ORIGIN_INVALID;
      if (sparse) {
        const DDS_TypeCode *memberType = DDS_DynamicDataSearch_get_member_type(&sample.search);
        const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&sample.search);
        // measure is a copy, so finding the value's length does not use up the key stream, which
        // reserialize_to_member reads below. The record size is that length rounded up to 4, 5
        // becoming 8; a size of 0, as for a missing member type, is refused.
        QEXCdrStream measure = *stream;
        const uint64_t size = memberType != nullptr
                                  ? (static_cast<uint64_t>(
                                         DDS_DynamicDataUtility_check_size_compact_type(&measure, memberType)) +
                                     3) / 4 * 4
                                  : 0;
        if (size == 0 || size > DDS_DYNAMIC_DATA_SPARSE_MAX_CONTENT || id <= 0 || id > 0xFFFF ||
            !QEXCdrStream_write_param_header(out, static_cast<DDS_UnsignedShort>(id),
                                             static_cast<DDS_UnsignedShort>(size))) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "create param header");
          return DDS_RETCODE_ERROR;
        }
        origin = QEXCdrStream_resetAlignment(out);
      }
      if (!DDS_DynamicDataStream_reserialize_to_member(&sample, stream, DDS_BOOLEAN_TRUE)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "reserialize member");
        return DDS_RETCODE_ERROR;
      }
      if (sparse) {
        // Brings the record up to the size in its header. This has to happen while alignment still
        // counts from the record's content; restoring the origin first would align against another
        // base.
        if (!QEXCdrStream_align(out, 4)) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "param align");
          return DDS_RETCODE_ERROR;
        }
        QEXCdrStream_restoreAlignment(out, origin);
      }
      ++written;
    } else if (!sparse) {
      // A member outside the key still takes its place in the compact layout: left out, the next
      // key value would be read as this member.
      if (!DDS_DynamicDataStream_zero_current_member(&sample)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "zero member");
        return DDS_RETCODE_ERROR;
      }
      ++written;
    }
  } while (DDS_DynamicDataSearch_next_member(&sample.search));
  // The values were appended through the stream, so the buffer learns its data size here, from the
  // position. written covers key and defaulted members alike, and is used for the compact layout
  // alone.
  DDS_DynamicDataBuffer_set_data_size(&self->_buffer, writtenOf(out));
  if (!sparse) {
    self->_buffer._format.sections[0].max_member_id = written;
    self->_buffer._member_count = written;
  }
  invalidateCache(&self->_cache);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Compaction
// ---------------------------------------------------------------------------------------------

DDS_ReturnCode_t DDS_DynamicData_compact(DDS_DynamicData *self) {
  const char *const METHOD_NAME = "DDS_DynamicData_compact";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (refusedAsBound(self, METHOD_NAME)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (self->_type == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_INITIALIZED);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // Completed first, so that the block is sized for every member the plain form holds.
  if (!DDS_DynamicData_add_required_membersI(self, DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "add required members");
    return DDS_RETCODE_ERROR;
  }
  DDS_DynamicDataBuffer *buffer = &self->_buffer;
  const DDS_Long encapsulation = DDS_DynamicData_get_encapsulation_kind(self);
  const DDS_Long a = DDS_DynamicDataBuffer_get_initial_alignment(buffer) % 8;
  const uint64_t serialized = DDS_DynamicData_get_serialized_size_with_alignI(self, encapsulation, DDS_BOOLEAN_TRUE,
                                                                              -1, DDS_BOOLEAN_FALSE);
  // The sizes count from the sample's first byte; 8 more cover the padding a sequence's count or a
  // union's discriminator may bring in front of the first value.
  const uint64_t blockSize = serialized + static_cast<uint64_t>(a) + 8;
  // With a serialized size of 100 and a phase of 4, the block takes 100 + 4 + 8 = 112 bytes. The
  // limit is needed because the stream takes its length as an int32_t.
  if (blockSize > static_cast<uint64_t>(INT32_MAX)) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "temporary buffer");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  void *block = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&block, static_cast<size_t>(blockSize), 8, "unsigned char") == nullptr) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_OUT_OF_RESOURCES_s, "temporary buffer");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  char *bytes = static_cast<char *>(block);
  QEXCdrStream temporary;
  QEXCdrStream_init(&temporary);
  // Both settings are needed: values are written in this byte order, while writePlain compares the
  // encapsulation kind to decide on its block copy.
  QEXCdrStream_setEndian(&temporary,
                         DDS_DynamicData_get_buffer_little_endianI(self) ? QEX_CDR_LITTLE_ENDIAN : QEX_CDR_BIG_ENDIAN);
  temporary._encapsulationKind = static_cast<uint16_t>(encapsulation);
  QEXCdrStream_set(&temporary, bytes, static_cast<int32_t>(blockSize));
  // Leaves a bytes unused in front, so that padding comes out as the buffer's phase requires: with
  // a = 4, an 8-aligned first value goes to offset 8.
  QEXCdrStream_skipNByteFast(&temporary, static_cast<uint32_t>(a));
  // A sequence sample keeps its elements only: no count in front of them.
  const DDS_ReturnCode_t written = writePlain(self, &temporary, false, METHOD_NAME);
  if (written != DDS_RETCODE_OK) {
    QEXOsapiHeap_freeBufferAligned(block);
    DDSLog_error(SUB, METHOD_NAME, &LOG_GET_s, "CDR stream");
    return written;
  }
  int64_t end = writtenOf(&temporary);
  DDS_DynamicDataSearch search;
  search.curr_type = self->_type;
  if (DDS_DynamicDataSearch_get_kind(&search) == DDS_TK_SPARSE) {
    end -= 2;  // the stored records carry no end marker: to_stream writes it
  }
  // A region that is not owned cannot take over a larger block, so the result must fit. The a
  // bytes in front are not data: with end 36 and a 4, 32 bytes are needed.
  if (!DDS_DynamicDataBuffer_is_owned(buffer) && end - a > static_cast<int64_t>(DDS_DynamicDataBuffer_get_size(buffer))) {
    QEXOsapiHeap_freeBufferAligned(block);
    DDSLog_error(SUB, METHOD_NAME, &LOG_DESTINATION_TOO_SMALL);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // An owned buffer takes over the block itself, the a bytes in front included, so it is not freed
  // here. Otherwise the data is copied from bytes + a on, and the block goes back to the heap.
  if (DDS_DynamicDataBuffer_is_owned(buffer)) {
    DDS_DynamicDataBuffer_replace_owned_buffer(buffer, bytes, static_cast<DDS_UnsignedLong>(blockSize),
                                               DDS_DYNAMIC_DATA_SECTION_KIND_NONE, encapsulation);
  } else {
    DDS_DynamicDataBuffer_copy_from(buffer, bytes + a, static_cast<DDS_UnsignedLong>(end - a), a,
                                    DDS_DYNAMIC_DATA_SECTION_KIND_NONE, encapsulation);
    QEXOsapiHeap_freeBufferAligned(block);
  }
  DDS_DynamicDataBuffer_set_data_size(buffer, static_cast<DDS_Long>(end - a));
  DDS_DynamicDataBuffer_set_format_default(buffer, self->_type);
  // The count stays; offsets learnt in the old layout would point into the new one.
  self->_cache.offset_count = 0;
  self->_cache.append_offset = 0;
  return DDS_RETCODE_OK;
}
