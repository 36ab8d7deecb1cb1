/*
 * Converts serialized samples between plain CDR and the form with parameter headers, driven by a
 * type code. Writing recurses through DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr, reading
 * through readValue; both leave primitive values to one shared copy routine. The type in hand is
 * the logging context's currentType, so it must be set around each nested call. The optional
 * member tree is consulted while writing and filled while reading, with a cursor that moves in
 * step with the members. For mutable types the reader first scans the parameter list into position
 * entries, then converts in type order.
 */
#include "api/dynamic_data/dynamic_data_plcdr.h"

#include <cstring>

#include "api/dynamic_data/dynamic_data_log.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr const char *WRITE_METHOD = "DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr";
constexpr const char *READ_METHOD = "DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr";
constexpr const char *COPY_METHOD = "DDS_DynamicDataTypePlugin_process_primitive_cdr_value";
constexpr const char *SCAN_METHOD = "DDS_DynamicDataTypePlugin_initialize_stream_type_info";
constexpr const char *ENUM_METHOD = "DDS_DynamicDataTypePlugin_validate_enum";
constexpr const char *COUNT_METHOD = "DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level";

constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;
const QEXLogMessage LOG_UNKNOWN_DISCRIMINATOR_s = {
    QEXLog_makeId(M, G, 0x40),
    "Deserializing sample with type %s. Found unknown union discriminator, initializing to the default "
    "discriminator.\n"};
const QEXLogMessage LOG_UNKNOWN_DISCRIMINATOR_sss = {
    QEXLog_makeId(M, G, 0x41),
    "Deserializing sample with type %s. Found unknown union discriminator for union with type %s::%s, "
    "initializing to the default discriminator.\n"};
const QEXLogMessage LOG_UNKNOWN_ENUMERATOR_sssdd = {
    QEXLog_makeId(M, G, 0x42),
    "Deserializing sample with type %s. Found unknown enumerator for type %s::%s with value %d, initializing "
    "the enumeration to its default value: %d.\n"};
const QEXLogMessage LOG_STRING_TOO_LARGE_lus = {
    QEXLog_makeId(M, G, 0x43),
    "incoming string length (%lu) for a string member in type %s is too large. \n\tThis is indicative of "
    "possible stream corruption or an incorrect type being used for deserialization. \n"};

void fail(const char *method, const char *text) { DDSLog_error(SUB, method, &DDS_LOG_ANY_s, text); }
void serializationError(const char *method, const char *what) {
  DDSLog_error(SUB, method, &DDS_LOG_SERIALIZATION_ERROR_s, what);
}
void deserializationError(const char *method, const char *what) {
  DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, what);
}

// The result goes straight into %s arguments, so a failed query or a null type gives an empty text
// instead of null.
const char *nameOf(const DDS_TypeCode *type) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name = type != nullptr ? DDS_TypeCode_name(type, &ex) : nullptr;
  if (ex != DDS_EXCEPTION_NONE || name == nullptr) {
    fail(READ_METHOD, "error getting type code name");
    return "";
  }
  return name;
}

// The type at the end of type's alias chain and its kind; false (logged) on a type-code failure.
bool resolve(const char *method, const DDS_TypeCode *type, const DDS_TypeCode **resolved, DDS_TCKind *kind) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The count limits the walk: a chain that still shows an alias after QEX_CDR_TYPE_CODE_MAX_DEPTH
  // steps, such as one that leads back to itself, ends in an error rather than looping. On false,
  // *resolved has not been set.
  for (int32_t depth = 0; depth <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    *kind = DDS_TypeCode_kind(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(method, "error getting member kind");
      return false;
    }
    if (*kind != DDS_TK_ALIAS) {
      *resolved = type;
      return true;
    }
    type = DDS_TypeCode_content_type(type, &ex);
    if (ex != DDS_EXCEPTION_NONE || type == nullptr) {
      fail(method, "error resolving alias");
      return false;
    }
  }
  fail(method, "error resolving alias");
  return false;
}

// The index of the member of type with id; -1 when it has none. An indexed type answers at once.
DDS_Long memberIndexOfId(const DDS_TypeCode *type, DDS_Long id) {
  // The lookup by mutable id answers first; only when it finds nothing are the members walked one
  // by one. A type-code failure stops the walk and also gives -1, so callers cannot tell it from
  // an unknown id.
  const DDS_Long index = DDS_TypeCode_find_member_by_mutable_id(type, id);
  if (index >= 0) {
    return index;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  for (DDS_UnsignedLong i = 0; ex == DDS_EXCEPTION_NONE && i < count; ++i) {
    if (DDS_TypeCode_member_id(type, i, &ex) == id && ex == DDS_EXCEPTION_NONE) {
      return static_cast<DDS_Long>(i);
    }
  }
  return -1;
}

bool isComplexKind(DDS_TCKind kind) {
  return !(DDS_TCKind_is_primitive(kind) || kind == DDS_TK_STRING || kind == DDS_TK_WSTRING);
}

bool isRawOrEnum(DDS_TCKind kind) {
  return DDS_DynamicDataTypePlugin_is_primitive_value_kind(kind) || kind == DDS_TK_ENUM;
}

// Padding from the position to the next multiple of alignment (from the alignment origin).
uint32_t paddingFor(const QEXCdrStream *stream, uint32_t alignment) {
  // At offset 6 with alignment 4 the rest is 2, so 2 bytes of padding are due; at offset 8 the
  // answer is 0. The position itself is not moved.
  const int64_t offset = QEXCdrStream_getRelativeCurrentPositionOffset(stream);
  const int64_t rest = offset % static_cast<int64_t>(alignment);
  return rest == 0 ? 0 : static_cast<uint32_t>(static_cast<int64_t>(alignment) - rest);
}

// Adds padding to alignment and n bytes to a measured plain size, in 64 bits; a size beyond what a
// sample can hold (INT32_MAX) fails.
bool grow(const char *method, DDS_UnsignedLong *size, uint32_t alignment, uint64_t n) {
  // The mask works only for an alignment that is a power of two. A size of 5 with alignment 4 and
  // n = 4 becomes 8, then 12; on failure *size keeps its old value.
  const uint64_t aligned = (static_cast<uint64_t>(*size) + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
  if (aligned + n > static_cast<uint64_t>(INT32_MAX)) {
    deserializationError(method, "sample too large");
    return false;
  }
  *size = static_cast<DDS_UnsignedLong>(aligned + n);
  return true;
}

// Whether the source has ended before a member of (resolved) type: nothing left, or only the
// padding after the last member (at most 3 bytes, too few for the member).
bool sourceEndsBefore(const QEXCdrStream *src, const DDS_TypeCode *type, DDS_TCKind kind, bool optionalHeader) {
  // More than 3 bytes cannot be mere end padding, so the member is taken to be there and any
  // shortage shows up when it is read.
  const int32_t remainder = QEXCdrStream_getRemainder(src);
  if (remainder <= 0) {
    return true;
  }
  if (remainder > 3) {
    return false;
  }
  const uint32_t left = static_cast<uint32_t>(remainder);
  if (optionalHeader) {
    return paddingFor(src, 4) + 4 > left;
  }
  DDS_UnsignedLong size = 0;
  DDS_UnsignedLong alignment = 0;
  // Two bytes left at offset 6 hold a short, since padding 0 plus size 2 is not above 2, but not a
  // long, which needs 2 bytes of padding and 4 of value.
  if (DDS_DynamicDataTypePlugin_get_primitive_size_and_alignment(kind, &size, &alignment)) {
    return paddingFor(src, alignment) + size > left;
  }
  if (kind == DDS_TK_STRING || kind == DDS_TK_WSTRING || kind == DDS_TK_SEQUENCE) {
    return true;
  }
  if (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE || kind == DDS_TK_UNION) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    if (DDS_TypeCode_extensibility_kind(type, &ex) == DDS_MUTABLE_EXTENSIBILITY && ex == DDS_EXCEPTION_NONE) {
      return true;  // a parameter list holds at least its sentinel
    }
  }
  // A structure that is not mutable may begin with a member small enough to fit, so it is entered
  // and the same test is made for its own members.
  return false;
}

// The default value of type written to dst, or its size added to *cdrSize.
bool writeDefault(const char *method, const DDS_TypeCode *type, DDS_UnsignedLong *cdrSize, QEXCdrStream *dst) {
  // dst takes precedence over cdrSize, and with neither given ok stays 0 and the call fails. The
  // default fills the place of a member the source does not carry, because the plain form needs a
  // value there.
  int ok = 0;
  if (dst != nullptr) {
    ok = QEXCdrTypeCode_initSerializedSample(type, 0, nullptr, dst);
  } else if (cdrSize != nullptr) {
    ok = QEXCdrTypeCode_initSerializedSample(type, 0, cdrSize, nullptr);
  }
  if (!ok) {
    fail(method, "error initializing CDR stream");
    return false;
  }
  return true;
}

bool writeSentinel(QEXCdrStream *dst) {
  // The list end is a header like the others, an id word followed by a length word, here 0, and it
  // starts on a 4-byte boundary, where the reader looks for the next header.
  if (!QEXCdrStream_align_ex(dst, 4, 1) || !QEXCdrStream_checkSize(dst, 4)) {
    return false;
  }
  const uint16_t id = static_cast<uint16_t>(QEX_CDR_PID_LIST_END | 0x4000);
  const uint16_t length = 0;
  QEXCdrStream_serialize2ByteFast(dst, &id);
  QEXCdrStream_serialize2ByteFast(dst, &length);
  return true;
}

// Reads an aligned 4-byte length word; false when it is not there.
bool readLength(QEXCdrStream *src, DDS_UnsignedLong *length) {
  if (!QEXCdrStream_align(src, 4) || !QEXCdrStream_checkSize(src, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(src, length);
  return true;
}

bool writeLength(QEXCdrStream *dst, DDS_UnsignedLong length) {
  if (!QEXCdrStream_align_ex(dst, 4, 1) || !QEXCdrStream_checkSize(dst, 4)) {
    return false;
  }
  QEXCdrStream_serialize4ByteFast(dst, &length);
  return true;
}

// The union member a discriminator selects: the member carrying it as a label, else the default
// member; -1 for none. False on a type-code failure.
bool selectUnionMember(const char *method, const DDS_TypeCode *type, int64_t discriminator, DDS_Long *selected) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long defaultIndex = DDS_TypeCode_default_index(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(method, "error getting default index");
    return false;
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(method, "error getting member count");
    return false;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    // The default member is passed over in the label search and chosen only when no other member
    // matches, so its own labels never decide.
    if (static_cast<DDS_Long>(i) == defaultIndex) {
      continue;
    }
    const DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(method, "error getting label count");
      return false;
    }
    for (DDS_UnsignedLong l = 0; l < labels; ++l) {
      const DDS_Long label = DDS_TypeCode_member_label(type, i, l, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        fail(method, "error getting label");
        return false;
      }
      // The comparison is made in 64 bits: a discriminator of 4294967297 does not match the label
      // 1, which it would after a cut to 32 bits.
      if (static_cast<int64_t>(label) == discriminator) {
        *selected = static_cast<DDS_Long>(i);
        return true;
      }
    }
  }
  *selected = defaultIndex;
  return true;
}

// Sets the logging context's types for a nested conversion and puts them back after it.
class NestedTypes {
 public:
  // Both conversions read the type to work on from context->currentType, so a nested call needs
  // one of these alive around it. The destructor restores the saved pair on early returns too;
  // keep the object in a scope that ends before the outer type is needed again.
  NestedTypes(DDS_DynamicDataTypePluginLoggingContext *context, const DDS_TypeCode *enclosing,
              const DDS_TypeCode *current)
      : context_(context), enclosing_(context->enclosingType), current_(context->currentType) {
    context->enclosingType = enclosing;
    context->currentType = current;
  }
  ~NestedTypes() {
    context_->enclosingType = enclosing_;
    context_->currentType = current_;
  }
  NestedTypes(const NestedTypes &) = delete;
  NestedTypes &operator=(const NestedTypes &) = delete;

 private:
  DDS_DynamicDataTypePluginLoggingContext *context_;
  const DDS_TypeCode *enclosing_;
  const DDS_TypeCode *current_;
};

// ---------------------------------------------------------------------------------------------
// Plain to extended
// ---------------------------------------------------------------------------------------------
DDS_UnsignedLong maxSampleSize(const PRESTypePluginDefaultEndpointData *endpointData) {
  return endpointData != nullptr ? endpointData->_serializedSampleMaxSize : DDS_DYNAMIC_DATA_DEFAULT_MAX_SAMPLE_SIZE;
}

// The keyed flag of a structure (asked only when just the key is converted) and its concrete
// base; false, logged under method, when a type-code query fails.
bool structHeading(const char *method, const DDS_TypeCode *type, bool keyOnly, bool *keyed,
                   const DDS_TypeCode **base) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // *keyed is written only for a key conversion, so the caller must have set it to false
  // beforehand.
  if (keyOnly) {
    *keyed = DDS_TypeCode_is_keyed(type, &ex) != 0;
    if (ex != DDS_EXCEPTION_NONE) {
      fail(method, "error calling is_keyed");
      return false;
    }
  }
  *base = DDS_TypeCode_concrete_base_type(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(method, "error getting concrete base");
    return false;
  }
  return true;
}

bool writeStruct(const PRESTypePluginDefaultEndpointData *ep, bool keyOnly, bool write, QEXCdrStream *src,
                 QEXCdrStream *dst, DDS_DynamicDataTypePluginOptionalInfo *oi,
                 DDS_DynamicDataTypePluginLoggingContext *lc, bool closeList, bool mutableType) {
  // Members are converted in type order, base first, with src moving through a value for each
  // converted member. The cursor in oi and its memberPosition move along with them; the position
  // counts on from the base, so after two base members the first own member is at position 3.
  const DDS_TypeCode *type = lc->currentType;
  const bool report = lc->reportErrors != 0;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  bool keyed = false;
  const DDS_TypeCode *base = nullptr;
  if (!structHeading(WRITE_METHOD, type, keyOnly, &keyed, &base)) {
    return false;
  }
  if (base != nullptr && DDS_TypeCode_kind(base, &ex) != DDS_TK_NULL && ex == DDS_EXCEPTION_NONE) {
    const bool baseKeyed = keyOnly && DDS_TypeCode_is_keyed(base, &ex) != 0;
    // For a key conversion a base without keys is left out when the type itself is keyed. When
    // neither is keyed, the whole value acts as the key and the base is converted too.
    if (!(keyOnly && keyed && !baseKeyed)) {
      NestedTypes nested(lc, type, base);
      // closeList is 0 because the base's parameters and the type's own form one list, closed by a
      // single sentinel further down. oi itself is passed on, not a child of it, so that its
      // position and cursor carry over.
      if (!DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(ep, keyOnly, write, nullptr, src, dst, oi, lc, 0)) {
        if (report) fail(WRITE_METHOD, "error converting from CDR to extended CDR");
        return false;
      }
    }
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(WRITE_METHOD, "error getting member count");
    return false;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_Long position = oi != nullptr ? oi->memberPosition : static_cast<DDS_Long>(i + 1);
    DDS_DynamicDataOptionalNode *node = nullptr;
    if (oi != nullptr && oi->tree != nullptr) {
      // Node ids ascend as positions do, so the cursor only moves forward and the siblings are
      // walked once for the whole structure. A cursor resting on a larger id means that this
      // member has no node.
      oi->current = DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(oi->current, position);
      if (oi->current != nullptr && oi->current->member_id == position) {
        node = oi->current;
      }
    }
    if (keyOnly && keyed) {
      const bool isKey = DDS_TypeCode_is_member_key(type, i, &ex) != 0;
      if (ex != DDS_EXCEPTION_NONE) {
        fail(WRITE_METHOD, "error getting key attribute");
        return false;
      }
      // A non-key member reads nothing from src, which in a key conversion holds the key members
      // alone. Its position is still counted, as node ids number the members of the type, key or
      // not.
      if (!isKey) {
        if (oi != nullptr) ++oi->memberPosition;
        continue;
      }
    }
    const DDS_Long id = DDS_TypeCode_member_id(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(WRITE_METHOD, "error getting member ID");
      return false;
    }
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || memberType == nullptr) {
      fail(WRITE_METHOD, "error getting member type");
      return false;
    }
    const DDS_TypeCode *resolved = nullptr;
    DDS_TCKind memberKind = DDS_TK_NULL;
    if (!resolve(WRITE_METHOD, memberType, &resolved, &memberKind)) {
      return false;
    }
    const bool optional = DDS_TypeCode_is_member_required(type, i, &ex) == 0;
    if (ex != DDS_EXCEPTION_NONE) {
      fail(WRITE_METHOD, "error checking if member is required");
      return false;
    }
    // Without a tree or a node the member counts as unset; for an optional member that means no
    // body is written.
    const bool set = node != nullptr && node->is_set;
    // A mutable type has a header for each required member and each set optional one, and nothing
    // for an unset optional. Any other type has headers for its optional members alone, set or
    // not: an unset one is a header with length 0, which readStruct takes as absent.
    const bool header = write && ((mutableType && (!optional || set)) || (!mutableType && optional));
    const bool body = write && (!optional || set);
    // The header form is fixed before the body is written, when its length is still unknown, so
    // the choice rests on the id and the largest possible sample rather than on the real length.
    const int extended =
        DDS_DynamicDataTypePlugin_use_extended_parameter_header(memberKind, id, maxSampleSize(ep)) ? 1 : 0;
    QEXCdrStreamState state{};
    char *lengthPosition = nullptr;
    if (header) {
      lengthPosition = QEXCdrStream_serializeParameterHeader(dst, &state, extended, static_cast<uint32_t>(id), 0);
      if (lengthPosition == nullptr) {
        if (report) serializationError(WRITE_METHOD, "parameter header");
        return false;
      }
    }
    DDS_DynamicDataTypePluginOptionalInfo child{};
    DDS_DynamicDataTypePluginOptionalInfo *childInfo = nullptr;
    if (node != nullptr && node->child != nullptr) {
      // Positions start again at 1 below a nested member and the cursor starts at its first child
      // node. parent stays null because writing adds no nodes.
      child = {oi->tree, nullptr, node->child, 1, 0};
      childInfo = &child;
    }
    {
      NestedTypes nested(lc, type, memberType);
      // The nested call is made for an unset optional member as well, with write off: the plain
      // source holds a value for it that must be stepped over. A structure without keys passes
      // keyOnly on as false, so that its members are converted whole.
      if (!DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(ep, keyOnly && keyed, body, nullptr, src, dst,
                                                              childInfo, lc, 1)) {
        if (report) fail(WRITE_METHOD, "error converting from CDR to extended CDR");
        return false;
      }
    }
    if (oi != nullptr) ++oi->memberPosition;
    if (header && !QEXCdrStream_serializeParameterLength(dst, &state, extended, lengthPosition)) {
      if (report) serializationError(WRITE_METHOD, "parameter length");
      return false;
    }
  }
  if (mutableType && closeList && write && !writeSentinel(dst)) {
    if (report) serializationError(WRITE_METHOD, "sentinel");
    return false;
  }
  return true;
}

bool writeUnion(const PRESTypePluginDefaultEndpointData *ep, bool keyOnly, bool write, QEXCdrStream *src,
                QEXCdrStream *dst, DDS_DynamicDataTypePluginOptionalInfo *oi,
                DDS_DynamicDataTypePluginLoggingContext *lc, bool closeList, bool mutableType) {
  const DDS_TypeCode *type = lc->currentType;
  const bool report = lc->reportErrors != 0;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  QEXCdrStreamState state{};
  char *lengthPosition = nullptr;
  if (mutableType && write) {
    // In a mutable union the discriminator travels as a parameter of its own with id 0, which the
    // scan on the read side files under entry 0 when no member has that id.
    lengthPosition = QEXCdrStream_serializeParameterHeader(dst, &state, 0, 0, 0);
    if (lengthPosition == nullptr) {
      if (report) serializationError(WRITE_METHOD, "parameter header");
      return false;
    }
  }
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
  if (ex != DDS_EXCEPTION_NONE || discriminatorType == nullptr) {
    fail(WRITE_METHOD, "error getting discriminator type");
    return false;
  }
  int64_t discriminator = 0;
  {
    NestedTypes nested(lc, type, discriminatorType);
    // The discriminator is copied and at the same time handed back as 64 bits, which the choice of
    // the member below depends on. It gets no tree information, as a discriminator has no optional
    // members.
    if (!DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(ep, keyOnly, write, &discriminator, src, dst, nullptr,
                                                            lc, 0)) {
      if (report) fail(WRITE_METHOD, "error converting from CDR to extended CDR");
      return false;
    }
  }
  if (mutableType && write && !QEXCdrStream_serializeParameterLength(dst, &state, 0, lengthPosition)) {
    if (report) serializationError(WRITE_METHOD, "parameter length");
    return false;
  }
  DDS_Long selected = -1;
  if (!selectUnionMember(WRITE_METHOD, type, discriminator, &selected)) {
    return false;
  }
  // A negative index means that no member belongs to this discriminator, and no member value
  // follows it.
  if (selected >= 0) {
    const DDS_UnsignedLong i = static_cast<DDS_UnsignedLong>(selected);
    const DDS_Long id = DDS_TypeCode_member_id(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(WRITE_METHOD, "error getting member ID");
      return false;
    }
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || memberType == nullptr) {
      fail(WRITE_METHOD, "error getting member type");
      return false;
    }
    const DDS_TypeCode *resolved = nullptr;
    DDS_TCKind memberKind = DDS_TK_NULL;
    if (!resolve(WRITE_METHOD, memberType, &resolved, &memberKind)) {
      return false;
    }
    const int extended =
        DDS_DynamicDataTypePlugin_use_extended_parameter_header(memberKind, id, maxSampleSize(ep)) ? 1 : 0;
    if (mutableType && write) {
      lengthPosition = QEXCdrStream_serializeParameterHeader(dst, &state, extended, static_cast<uint32_t>(id), 0);
      if (lengthPosition == nullptr) {
        if (report) serializationError(WRITE_METHOD, "parameter header");
        return false;
      }
    }
    DDS_DynamicDataTypePluginOptionalInfo child{};
    DDS_DynamicDataTypePluginOptionalInfo *childInfo = nullptr;
    // Below a union the nodes are numbered by discriminator value, not by position as in a
    // structure: with discriminator 7 the node sought has member_id 7. The cursor is not advanced,
    // since one member at most is converted.
    if (oi != nullptr && oi->tree != nullptr) {
      DDS_DynamicDataOptionalNode *node =
          DDS_DynamicDataOptionalMemberTree_nodeAtOrAfter(oi->current, static_cast<DDS_Long>(discriminator));
      if (node != nullptr && node->member_id == static_cast<DDS_Long>(discriminator) && node->child != nullptr) {
        child = {oi->tree, nullptr, node->child, 1, 0};
        childInfo = &child;
      }
    }
    {
      NestedTypes nested(lc, type, memberType);
      if (!DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(ep, keyOnly, write, nullptr, src, dst, childInfo, lc,
                                                              1)) {
        if (report) fail(WRITE_METHOD, "error converting from CDR to extended CDR");
        return false;
      }
    }
    if (mutableType && write && !QEXCdrStream_serializeParameterLength(dst, &state, extended, lengthPosition)) {
      if (report) serializationError(WRITE_METHOD, "parameter length");
      return false;
    }
  }
  // A list ends with its sentinel also when no member is selected: readers refuse a list without.
  if (mutableType && write && closeList && !writeSentinel(dst)) {
    if (report) serializationError(WRITE_METHOD, "sentinel");
    return false;
  }
  return true;
}

bool writeString(bool write, QEXCdrStream *src, QEXCdrStream *dst, bool wide, bool report) {
  DDS_UnsignedLong length = 0;
  if (!readLength(src, &length)) {
    deserializationError(WRITE_METHOD, "string length");
    return false;
  }
  // The product is formed in 64 bits: a wide length of 0x40000000 gives 4 GiB and is refused
  // below, where 32 bits would wrap to 0. Once it is known not to exceed the remainder, the
  // narrowing casts further down lose nothing.
  const uint64_t bytes = static_cast<uint64_t>(length) * (wide ? 4u : 1u);
  if (bytes > static_cast<uint64_t>(QEXCdrStream_getRemainder(src))) {
    deserializationError(WRITE_METHOD, "string length");
    return false;
  }
  if (write) {
    if (!writeLength(dst, length)) {
      if (report) serializationError(WRITE_METHOD, "string length");
      return false;
    }
    if (!QEXCdrStream_checkSize(dst, static_cast<int32_t>(bytes))) {
      if (report) serializationError(WRITE_METHOD, "insufficient space");
      return false;
    }
    std::memcpy(QEXCdrStream_getCurrentPosition(dst), QEXCdrStream_getCurrentPosition(src), bytes);
    QEXCdrStream_skipNByteFast(dst, static_cast<uint32_t>(bytes));
  }
  QEXCdrStream_skipNByteFast(src, static_cast<uint32_t>(bytes));
  return true;
}

bool writeCollection(const PRESTypePluginDefaultEndpointData *ep, bool keyOnly, bool write, QEXCdrStream *src,
                     QEXCdrStream *dst, DDS_DynamicDataTypePluginOptionalInfo *oi,
                     DDS_DynamicDataTypePluginLoggingContext *lc, bool sequence) {
  const DDS_TypeCode *type = lc->currentType;
  const bool report = lc->reportErrors != 0;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
  if (ex != DDS_EXCEPTION_NONE || element == nullptr) {
    fail(WRITE_METHOD, "error getting content type");
    return false;
  }
  const DDS_TypeCode *resolved = nullptr;
  DDS_TCKind elementKind = DDS_TK_NULL;
  if (!resolve(WRITE_METHOD, element, &resolved, &elementKind)) {
    return false;
  }
  DDS_UnsignedLong count = 0;
  if (sequence) {
    if (!readLength(src, &count)) {
      deserializationError(WRITE_METHOD, "sequence length");
      return false;
    }
    const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(WRITE_METHOD, "error getting sequence maximum length");
      return false;
    }
    // For complex elements the count is held against the bytes left, at one byte or more an
    // element, which keeps a corrupt length from driving the loop below. Runs of primitive values
    // are measured against the source as a whole in process_primitive_cdr_value.
    if (count > bound || (isComplexKind(elementKind) && count > static_cast<uint32_t>(QEXCdrStream_getRemainder(src)))) {
      deserializationError(WRITE_METHOD, "sequence length");
      return false;
    }
    if (write && !writeLength(dst, count)) {
      if (report) serializationError(WRITE_METHOD, "sequence length");
      return false;
    }
  } else {
    count = DDS_TypeCode_element_count(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(WRITE_METHOD, "error getting dimension count");
      return false;
    }
  }
  if (count == 0) {
    return true;
  }
  if (isRawOrEnum(elementKind)) {
    NestedTypes nested(lc, type, resolved);
    if (!DDS_DynamicDataTypePlugin_process_primitive_cdr_value(nullptr, nullptr, count, DDS_DYNAMIC_DATA_ENUM_CHECK_NONE,
                                                               write, src, write ? dst : nullptr, lc)) {
      if (report) fail(WRITE_METHOD, "error copying CDR value");
      return false;
    }
    return true;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    DDS_DynamicDataTypePluginOptionalInfo child{};
    DDS_DynamicDataTypePluginOptionalInfo *childInfo = nullptr;
    // The cursor rests on the next element that has a node; elements before it get no tree
    // information. With nodes for elements 2 and 5, element 1 is converted without, and the cursor
    // waits at 2.
    if (oi != nullptr && oi->tree != nullptr && oi->current != nullptr &&
        oi->current->member_id == oi->memberPosition && oi->current->child != nullptr) {
      child = {oi->tree, nullptr, oi->current->child, 1, 0};
      childInfo = &child;
    }
    {
      NestedTypes nested(lc, type, element);
      // Each element of a mutable type is a parameter list of its own and gets its own sentinel,
      // hence closeList 1.
      if (!DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(ep, keyOnly, write, nullptr, src, dst, childInfo, lc, 1)) {
        if (report) fail(WRITE_METHOD, "error converting from CDR to extended CDR");
        return false;
      }
    }
    if (oi != nullptr) {
      ++oi->memberPosition;
      while (oi->current != nullptr && oi->current->member_id < oi->memberPosition) {
        oi->current = oi->current->next;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Extended to plain
// ---------------------------------------------------------------------------------------------
struct ReadContext {
  // At most one of cdrSize and dst is set: with dst the value is written, otherwise only its size
  // is added up. The entry point clears cdrSize when both are given.
  DDS_UnsignedLong *cdrSize;
  QEXCdrStream *dst;
  const PRESTypePluginSampleAssignabilityProperty *assignability;
  DDS_DynamicDataTypePluginLoggingContext *lc;
};

bool readValue(ReadContext &rc, DDS_DynamicDataTypePluginStreamTypeInfo *sti,
               DDS_DynamicDataTypePluginOptionalInfo *oi, bool keyOnly, QEXCdrStream *src, bool strict);

DDS_Long enumMode(const ReadContext &rc) {
  // Unknown enumerators are replaced by the type's first one when the assignability property
  // allows it; without the property they make the read fail.
  return rc.assignability != nullptr && rc.assignability->acceptUnknownEnumValue ? DDS_DYNAMIC_DATA_ENUM_CHECK_DEFAULT
                                                                                 : DDS_DYNAMIC_DATA_ENUM_CHECK_FAIL;
}

// A stream over one parameter body recorded by a scan, in src's byte order.
void memberStream(QEXCdrStream *stream, const QEXCdrStream *src,
                  const DDS_DynamicDataTypePluginStreamMemberPositionInfo &entry) {
  // The body gets a stream bounded by the parameter's length, so reading a member cannot run on
  // into the next parameter and src keeps its own position.
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, entry.position, static_cast<int32_t>(entry.length));
  QEXCdrStream_setEndian(stream, QEXCdrStream_getEndian(src));
}

const DDS_DynamicDataTypePluginStreamMemberPositionInfo *entryOf(const DDS_DynamicDataTypePluginStreamTypeInfo *sti,
                                                                 DDS_UnsignedLong index, uint64_t epoch) {
  // An entry counts only when its epoch is that of the scan asked about; older scans leave their
  // contents in place. Null tells the caller that the list had no parameter for this index.
  if (static_cast<int64_t>(index) >= static_cast<int64_t>(sti->count) || sti->entries[index].epoch != epoch) {
    return nullptr;
  }
  return &sti->entries[index];
}

DDS_DynamicDataTypePluginStreamTypeInfo tailOf(const DDS_DynamicDataTypePluginStreamTypeInfo *sti,
                                               DDS_UnsignedLong used) {
  // Nested scans must not overwrite entries the enclosing type still needs, so they get the part
  // after them: of 10 entries with 4 used, 6 remain from entry 4 on. The epoch counter is shared,
  // which keeps epochs distinct between levels. When nothing is left the count is 0 and a scan
  // that has to store an entry fails.
  const int64_t rest = static_cast<int64_t>(sti->count) - static_cast<int64_t>(used);
  if (rest <= 0) {
    return {sti->epoch, 0, sti->entries};
  }
  return {sti->epoch, static_cast<DDS_Long>(rest), sti->entries + used};
}

// Reads one member (or element) value with the cursor steps around it.
bool readMember(ReadContext &rc, DDS_DynamicDataTypePluginStreamTypeInfo *sti,
                DDS_DynamicDataTypePluginOptionalInfo *oi, bool keyOnly, QEXCdrStream *src, bool strict,
                const DDS_TypeCode *enclosing, const DDS_TypeCode *memberType, DDS_Long position, bool complex,
                bool optional) {
  // readValue is bracketed by optional_info_begin, which places the member's node and the cursor,
  // and optional_info_end, which removes what proved unneeded. child.tree stays null for a
  // required member that is not complex, or without a tree, and the value is then read with no
  // tree information.
  DDS_DynamicDataTypePluginOptionalInfo child{};
  DDS_DynamicDataTypePluginOptionalInfo *childInfo = nullptr;
  if (oi != nullptr) {
    if (!DDS_DynamicDataTypePlugin_optional_info_begin(oi, &child, position, complex, optional)) {
      fail(READ_METHOD, "error updating the optional member information");
      return false;
    }
    if (child.tree != nullptr) childInfo = &child;
  }
  {
    NestedTypes nested(rc.lc, enclosing, memberType);
    if (!readValue(rc, sti, childInfo, keyOnly, src, strict)) {
      return false;
    }
  }
  if (oi != nullptr && !DDS_DynamicDataTypePlugin_optional_info_end(oi, &child, complex, optional)) {
    fail(READ_METHOD, "error updating the optional member information");
    return false;
  }
  return true;
}

bool readStruct(ReadContext &rc, DDS_DynamicDataTypePluginStreamTypeInfo *sti,
                DDS_DynamicDataTypePluginOptionalInfo *oi, bool keyOnly, QEXCdrStream *src, bool strict,
                bool mutableType) {
  const DDS_TypeCode *type = rc.lc->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  bool keyed = false;
  const DDS_TypeCode *base = nullptr;
  if (!structHeading(READ_METHOD, type, keyOnly, &keyed, &base)) {
    return false;
  }
  if (base != nullptr && DDS_TypeCode_kind(base, &ex) != DDS_TK_NULL && ex == DDS_EXCEPTION_NONE) {
    const bool baseKeyed = keyOnly && DDS_TypeCode_is_keyed(base, &ex) != 0;
    if (!(keyOnly && keyed && !baseKeyed)) {
      // A mutable base reads through the whole list, sentinel included, to find its own
      // parameters. The type's own members are in that same list, so this position is kept for a
      // second scan.
      char *start = QEXCdrStream_getCurrentPosition(src);
      NestedTypes nested(rc.lc, type, base);
      if (!readValue(rc, sti, oi, keyOnly, src, strict)) {
        return false;
      }
      if (mutableType) {
        QEXCdrStream_setCurrentPosition(src, start);  // the members follow in the same list
      }
    }
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(READ_METHOD, "error getting member count");
    return false;
  }
  uint64_t epoch = 0;
  DDS_DynamicDataTypePluginStreamTypeInfo tail{};
  if (mutableType) {
    // The base has been converted by now, so this scan may reuse the same entries from the first
    // one on. Nested values get the entries after count, because a later member's entry must
    // survive the reading of earlier members.
    if (DDS_DynamicDataTypePlugin_initialize_stream_type_info(sti, &epoch, type, src) != 0) {
      fail(READ_METHOD, "error initializing stream info");
      return false;
    }
    tail = tailOf(sti, count);
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_Long position = oi != nullptr ? oi->memberPosition : static_cast<DDS_Long>(i + 1);
    if (keyOnly && keyed) {
      const bool isKey = DDS_TypeCode_is_member_key(type, i, &ex) != 0;
      if (ex != DDS_EXCEPTION_NONE) {
        fail(READ_METHOD, "error getting key attribute");
        return false;
      }
      if (!isKey) {
        if (oi != nullptr) ++oi->memberPosition;
        continue;
      }
    }
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || memberType == nullptr) {
      fail(READ_METHOD, "error getting member type");
      return false;
    }
    const DDS_TypeCode *resolved = nullptr;
    DDS_TCKind memberKind = DDS_TK_NULL;
    if (!resolve(READ_METHOD, memberType, &resolved, &memberKind)) {
      return false;
    }
    const bool optional = DDS_TypeCode_is_member_required(type, i, &ex) == 0;
    if (ex != DDS_EXCEPTION_NONE) {
      fail(READ_METHOD, "error checking is_member_required");
      return false;
    }
    const bool complex = isComplexKind(memberKind);
    const bool memberKeyOnly = keyOnly && keyed;
    if (mutableType) {
      // Parameters may arrive in an order of their own; going by index puts them back into type
      // order. One that did not arrive gets its default value, and no node is made for it.
      const DDS_DynamicDataTypePluginStreamMemberPositionInfo *entry = entryOf(sti, i, epoch);
      if (entry != nullptr) {
        QEXCdrStream body;
        memberStream(&body, src, *entry);
        if (!readMember(rc, &tail, oi, memberKeyOnly, &body, strict, type, memberType, position, complex, optional)) {
          return false;
        }
      } else if (!writeDefault(READ_METHOD, memberType, rc.cdrSize, rc.dst)) {
        return false;
      }
    } else if (sourceEndsBefore(src, resolved, memberKind, optional)) {
      // A source that ends early is taken to come from a type with fewer members at the end: with
      // three members and two in the source, the third gets its default. Inside an element of a
      // collection strict is set, and an early end there is an error.
      if (strict) {
        deserializationError(READ_METHOD, "no space");
        return false;
      }
      if (!writeDefault(READ_METHOD, memberType, rc.cdrSize, rc.dst)) {  // a shorter sample
        return false;
      }
    } else if (optional) {
      QEXCdrStreamState state{};
      uint32_t parameterId = 0;
      uint32_t length = 0;
      int extended = 0;
      int mustUnderstand = 0;
      if (!QEXCdrStream_deserializeParameterHeader(src, &state, &parameterId, &length, &extended, &mustUnderstand)) {
        fail(READ_METHOD, "error deserializing member header");
        return false;
      }
      bool ok = true;
      // Length 0 stands for an unset optional member: the plain form still needs a value in its
      // place, while no node is made for it.
      if (length == 0) {
        ok = writeDefault(READ_METHOD, memberType, rc.cdrSize, rc.dst);
      } else {
        ok = readMember(rc, sti, oi, memberKeyOnly, src, strict, type, memberType, position, complex, true);
      }
      // Runs before ok is looked at, so the step that belongs to the header read is taken on both
      // outcomes. It goes by length, which also passes over bytes of the body that were not read.
      QEXCdrStream_moveToNextParameterHeader(src, &state, length);
      if (!ok) {
        return false;
      }
    } else if (!readMember(rc, sti, oi, memberKeyOnly, src, strict, type, memberType, position, complex, false)) {
      return false;
    }
    if (oi != nullptr) ++oi->memberPosition;
  }
  return true;
}

void warnUnknownDiscriminator(const DDS_DynamicDataTypePluginLoggingContext *lc) {
  const char *sampleName = nameOf(lc->sampleType);
  if (lc->currentType == lc->sampleType) {
    DDSLog_local(SUB, READ_METHOD, &LOG_UNKNOWN_DISCRIMINATOR_s, sampleName);
  } else {
    DDSLog_local(SUB, READ_METHOD, &LOG_UNKNOWN_DISCRIMINATOR_sss, sampleName, nameOf(lc->enclosingType),
                 nameOf(lc->currentType));
  }
}

bool readUnion(ReadContext &rc, DDS_DynamicDataTypePluginStreamTypeInfo *sti,
               DDS_DynamicDataTypePluginOptionalInfo *oi, bool keyOnly, QEXCdrStream *src, bool strict,
               bool mutableType) {
  const DDS_TypeCode *type = rc.lc->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
  if (ex != DDS_EXCEPTION_NONE || discriminatorType == nullptr) {
    fail(READ_METHOD, "error getting discriminator type");
    return false;
  }
  const DDS_TypeCode *resolvedDiscriminator = nullptr;
  DDS_TCKind discriminatorKind = DDS_TK_NULL;
  if (!resolve(READ_METHOD, discriminatorType, &resolvedDiscriminator, &discriminatorKind)) {
    fail(READ_METHOD, "error getting discriminator kind");
    return false;
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(READ_METHOD, "error getting member count");
    return false;
  }
  uint64_t epoch = 0;
  DDS_DynamicDataTypePluginStreamTypeInfo tail{};
  QEXCdrStream discriminatorStream;
  QEXCdrStream *discriminatorSource = src;
  if (mutableType) {
    // Unlike for a structure, 2 is an answer of its own here: the list reached its sentinel but
    // held an id that the union does not know.
    const DDS_Long scan = DDS_DynamicDataTypePlugin_initialize_stream_type_info(sti, &epoch, type, src);
    if (scan == 1) {
      fail(READ_METHOD, "error initializing stream info");
      return false;
    }
    // A union with 3 members uses 4 entries, entry 0 for the discriminator and entry i + 1 for
    // member i, so nested scans start at entry 4.
    tail = tailOf(sti, count + 1);
    const DDS_DynamicDataTypePluginStreamMemberPositionInfo *entry = entryOf(sti, 0, epoch);
    if (scan == 2 || entry == nullptr) {
      if (scan == 2 && (rc.assignability == nullptr || !rc.assignability->acceptUnknownUnionDiscriminator)) {
        deserializationError(READ_METHOD, "received an unknown discriminator");
        return false;
      }
      // The whole union becomes its default value, so the tree must show the member of the default
      // discriminator. Begin directly followed by end makes that node, set and without children.
      if (oi != nullptr) {
        const DDS_Long defaultDiscriminator = DDS_TypeCode_select_default_discriminator(type, &ex);
        if (ex != DDS_EXCEPTION_NONE) {
          fail(READ_METHOD, "select default discriminator");
          return false;
        }
        DDS_DynamicDataTypePluginOptionalInfo child{};
        if (!DDS_DynamicDataTypePlugin_optional_info_begin(oi, &child, defaultDiscriminator, 1, 1) ||
            !DDS_DynamicDataTypePlugin_optional_info_end(oi, &child, 1, 1)) {
          fail(READ_METHOD, "error updating the optional member information");
          return false;
        }
      }
      if (scan == 2) warnUnknownDiscriminator(rc.lc);
      return writeDefault(READ_METHOD, type, rc.cdrSize, rc.dst);
    }
    memberStream(&discriminatorStream, src, *entry);
    discriminatorSource = &discriminatorStream;
  }
  // A union missing at the end of a shorter sample is defaulted as a whole. In a mutable union the
  // discriminator's parameter was found, so one too small for its value is an error.
  if (sourceEndsBefore(discriminatorSource, resolvedDiscriminator, discriminatorKind, false)) {
    if (strict || mutableType) {
      deserializationError(READ_METHOD, "no space");
      return false;
    }
    return writeDefault(READ_METHOD, type, rc.cdrSize, rc.dst);
  }
  int64_t discriminator = 0;
  {
    NestedTypes nested(rc.lc, type, resolvedDiscriminator);
    // Under DDS_DYNAMIC_DATA_ENUM_CHECK_DEFAULT an unknown enumerator is replaced before
    // discriminator is set, so both the written value and the member chosen below follow the
    // replacement.
    if (!DDS_DynamicDataTypePlugin_process_primitive_cdr_value(rc.cdrSize, &discriminator, 1, enumMode(rc),
                                                               rc.dst != nullptr, discriminatorSource, rc.dst, rc.lc)) {
      fail(READ_METHOD, "error copying CDR value");
      return false;
    }
  }
  DDS_Long selected = -1;
  if (!selectUnionMember(READ_METHOD, type, discriminator, &selected)) {
    return false;
  }
  if (selected < 0) {
    return true;
  }
  const DDS_UnsignedLong i = static_cast<DDS_UnsignedLong>(selected);
  const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
  if (ex != DDS_EXCEPTION_NONE || memberType == nullptr) {
    fail(READ_METHOD, "error getting member type");
    return false;
  }
  const DDS_TypeCode *resolved = nullptr;
  DDS_TCKind memberKind = DDS_TK_NULL;
  if (!resolve(READ_METHOD, memberType, &resolved, &memberKind)) {
    return false;
  }
  // The tree numbers a union's member by discriminator value, the same rule writeUnion looks nodes
  // up by.
  const DDS_Long position = static_cast<DDS_Long>(discriminator);
  if (mutableType) {
    // The member the discriminator selects; another member's parameter is not part of this value.
    const DDS_DynamicDataTypePluginStreamMemberPositionInfo *entry = entryOf(sti, i + 1, epoch);
    if (entry == nullptr) {
      return writeDefault(READ_METHOD, memberType, rc.cdrSize, rc.dst);
    }
    QEXCdrStream body;
    memberStream(&body, src, *entry);
    // complex and optional are both passed as true whatever the member's kind, so its node is made
    // and marked set: the tree thus records which member the union holds.
    return readMember(rc, &tail, oi, keyOnly, &body, strict, type, memberType, position, true, true);
  }
  if (sourceEndsBefore(src, resolved, memberKind, false)) {
    if (strict) {
      deserializationError(READ_METHOD, "no space");
      return false;
    }
    return writeDefault(READ_METHOD, memberType, rc.cdrSize, rc.dst);
  }
  return readMember(rc, sti, oi, keyOnly, src, strict, type, memberType, position, true, true);
}

bool readString(ReadContext &rc, QEXCdrStream *src, bool wide) {
  const DDS_TypeCode *type = rc.lc->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(READ_METHOD, "error getting string maximum length");
    return false;
  }
  DDS_UnsignedLong length = 0;
  if (!readLength(src, &length)) {
    deserializationError(READ_METHOD, "string length");
    return false;
  }
  const uint64_t width = wide ? 4u : 1u;
  const uint64_t bytes = static_cast<uint64_t>(length) * width;
  // The bound counts characters without the terminator, the length counts it: a bound of 10 admits
  // a length of 11. Adding 1 in 64 bits keeps a bound of 0xffffffff from wrapping to 0.
  if (static_cast<uint64_t>(length) > static_cast<uint64_t>(bound) + 1 ||
      bytes > static_cast<uint64_t>(QEXCdrStream_getRemainder(src))) {
    DDSLog_error(SUB, READ_METHOD, &LOG_STRING_TOO_LARGE_lus, static_cast<unsigned long>(length),
                 nameOf(rc.lc->sampleType));
    return false;
  }
  // The length counts the terminating zero, which must be there.
  const char *chars = QEXCdrStream_getCurrentPosition(src);
  // A length of 0 leaves no room for the terminator and is refused. For a wide string of length 3
  // the loop checks bytes 8 to 11, the last 4-byte character; for a narrow one of length 3 just
  // byte 2.
  bool terminated = length > 0;
  for (uint64_t b = bytes - (length > 0 ? width : 0); terminated && b < bytes; ++b) {
    terminated = chars[b] == 0;
  }
  if (!terminated) {
    deserializationError(READ_METHOD, "string length");
    return false;
  }
  if (rc.dst != nullptr) {
    if (!writeLength(rc.dst, length)) {
      serializationError(READ_METHOD, "string length");
      return false;
    }
    if (!QEXCdrStream_checkSize(rc.dst, static_cast<int32_t>(bytes))) {
      deserializationError(READ_METHOD, "insufficient space");
      return false;
    }
    std::memcpy(QEXCdrStream_getCurrentPosition(rc.dst), chars, bytes);
    QEXCdrStream_skipNByteFast(rc.dst, static_cast<uint32_t>(bytes));
  } else if (rc.cdrSize != nullptr) {
    // From a size of 6, the text abc with length 4 is measured as padding to 8, then 4 bytes of
    // length and 4 of characters, giving 16.
    if (!grow(READ_METHOD, rc.cdrSize, 4, 4 + bytes)) {
      return false;
    }
  }
  QEXCdrStream_skipNByteFast(src, static_cast<uint32_t>(bytes));
  return true;
}

bool readCollection(ReadContext &rc, DDS_DynamicDataTypePluginStreamTypeInfo *sti,
                    DDS_DynamicDataTypePluginOptionalInfo *oi, bool keyOnly, QEXCdrStream *src, bool sequence) {
  const DDS_TypeCode *type = rc.lc->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
  if (ex != DDS_EXCEPTION_NONE || element == nullptr) {
    fail(READ_METHOD, "error getting content type");
    return false;
  }
  const DDS_TypeCode *resolved = nullptr;
  DDS_TCKind elementKind = DDS_TK_NULL;
  if (!resolve(READ_METHOD, element, &resolved, &elementKind)) {
    return false;
  }
  const bool complex = isComplexKind(elementKind);
  DDS_UnsignedLong count = 0;
  if (sequence) {
    if (!readLength(src, &count)) {
      deserializationError(READ_METHOD, "sequence length");
      return false;
    }
    const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(READ_METHOD, "error getting sequence maximum length");
      return false;
    }
    if (count > bound) {
      fail(READ_METHOD, "incoming sequence length greater than the maximum allowed");
      return false;
    }
    // Every element takes bytes of the source: a count the source cannot hold is refused before
    // anything is measured, copied or recorded for it.
    DDS_UnsignedLong size = 1;
    DDS_UnsignedLong alignment = 1;
    if (!DDS_DynamicDataTypePlugin_get_primitive_size_and_alignment(elementKind, &size, &alignment)) {
      // Strings and complex elements have no fixed size, so one byte an element is the least they
      // are held to.
      size = 1;
    }
    if (static_cast<uint64_t>(count) * size > static_cast<uint64_t>(QEXCdrStream_getRemainder(src))) {
      deserializationError(READ_METHOD, "sequence length");
      return false;
    }
    if (rc.dst != nullptr) {
      if (!writeLength(rc.dst, count)) {
        serializationError(READ_METHOD, "sequence length");
        return false;
      }
    } else if (rc.cdrSize != nullptr) {
      if (!grow(READ_METHOD, rc.cdrSize, 4, 4)) {
        return false;
      }
    }
    // A sequence with elements counts as found even when these carry no optional members, so the
    // node of the member holding it is kept; an empty one leaves found as it was.
    if (oi != nullptr && count > 0) {
      oi->found = 1;
    }
  } else {
    count = DDS_TypeCode_element_count(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      fail(READ_METHOD, "error getting dimension count");
      return false;
    }
  }
  if (count == 0) {
    return true;
  }
  if (isRawOrEnum(elementKind)) {
    NestedTypes nested(rc.lc, type, resolved);
    if (!DDS_DynamicDataTypePlugin_process_primitive_cdr_value(rc.cdrSize, nullptr, count, enumMode(rc),
                                                               rc.dst != nullptr, src, rc.dst, rc.lc)) {
      fail(READ_METHOD, "error copying CDR value");
      return false;
    }
    return true;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_Long position = static_cast<DDS_Long>(i + 1);
    DDS_DynamicDataTypePluginOptionalInfo child{};
    DDS_DynamicDataTypePluginOptionalInfo *childInfo = nullptr;
    DDS_DynamicDataOptionalNode *node = nullptr;
    if (oi != nullptr && oi->tree != nullptr && complex) {
      // The cursor serves as hint: below a member it starts as the parent's own node, which links
      // the first element's node in first, and afterwards it is the node of an element before this
      // one. The node starts unset, since an element is never optional.
      node = DDS_DynamicDataOptionalMemberTree_assertChild(oi->tree, oi->parent, oi->current, position, 0, 0);
      if (node == nullptr) {
        DDSLog_error(SUB, READ_METHOD, &DDS_LOG_CREATE_FAILURE_s, "optionalMemberNode");
        return false;
      }
      oi->current = node;
      child = {oi->tree, node, node, 1, 0};
      childInfo = &child;
    }
    {
      NestedTypes nested(rc.lc, type, element);
      // strict is on: a source that ends inside an element is an error, not a shorter version of
      // the element type.
      if (!readValue(rc, sti, childInfo, keyOnly, src, true)) {
        return false;
      }
    }
    if (node != nullptr) {
      if (child.found) {
        oi->found = 1;
      } else if (sequence) {
        DDS_DynamicDataOptionalMemberTree_removeNodeChildren(oi->tree, node);
      } else {
        // An array element with nothing set below it loses its node, unlike a sequence element.
        // The cursor must not stay on the deleted node: it goes back to the predecessor, or to the
        // parent when no sibling is left, so that the next element still has a usable hint.
        DDS_DynamicDataOptionalNode *left = DDS_DynamicDataOptionalMemberTree_deleteNode(oi->tree, oi->parent, node);
        oi->current = left != nullptr ? left : oi->parent;
      }
    }
  }
  return true;
}

bool readValue(ReadContext &rc, DDS_DynamicDataTypePluginStreamTypeInfo *sti,
               DDS_DynamicDataTypePluginOptionalInfo *oi, bool keyOnly, QEXCdrStream *src, bool strict) {
  // strict travels down through structures, unions and aliases and is switched on for good by the
  // first collection on the way. Strings and primitive values have no use for it, as they fail
  // whenever the source is too short.
  const DDS_TypeCode *type = rc.lc->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(READ_METHOD, "error getting kind");
    return false;
  }
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
    case DDS_TK_UNION: {
      const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        fail(READ_METHOD, "error getting TypeCode extensibility kind");
        return false;
      }
      const bool mutableType = extensibility == DDS_MUTABLE_EXTENSIBILITY;
      return kind == DDS_TK_UNION ? readUnion(rc, sti, oi, keyOnly, src, strict, mutableType)
                                  : readStruct(rc, sti, oi, keyOnly, src, strict, mutableType);
    }
    case DDS_TK_STRING:
    case DDS_TK_WSTRING:
      return readString(rc, src, kind == DDS_TK_WSTRING);
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
      return readCollection(rc, sti, oi, keyOnly, src, kind == DDS_TK_SEQUENCE);
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
      if (ex != DDS_EXCEPTION_NONE || content == nullptr) {
        fail(READ_METHOD, "error getting content type");
        return false;
      }
      // The enclosing type is kept through an alias, so that messages name the type the member
      // belongs to and not the alias.
      NestedTypes nested(rc.lc, rc.lc->enclosingType, content);
      return readValue(rc, sti, oi, keyOnly, src, strict);
    }
    case DDS_TK_SPARSE:
      fail(READ_METHOD, "DynamicData does not provide XTypes mutability support for DDS_TK_SPARSE types");
      return false;
    default:
      if (isRawOrEnum(kind)) {
        if (!DDS_DynamicDataTypePlugin_process_primitive_cdr_value(rc.cdrSize, nullptr, 1, enumMode(rc),
                                                                   rc.dst != nullptr, src, rc.dst, rc.lc)) {
          fail(READ_METHOD, "error copying CDR value");
          return false;
        }
        return true;
      }
      fail(READ_METHOD, "unexpected kind");
      return false;
  }
}

const char *kindName(DDS_TCKind kind) {
  switch (kind) {
    case DDS_TK_SHORT: return "short";
    case DDS_TK_LONG: return "long";
    case DDS_TK_USHORT: return "unsigned short";
    case DDS_TK_ULONG: return "unsigned long";
    case DDS_TK_BOOLEAN: return "boolean";
    case DDS_TK_CHAR: return "char";
    case DDS_TK_OCTET: return "octet";
    case DDS_TK_LONGLONG: return "long long";
    case DDS_TK_ULONGLONG: return "unsigned long long";
    case DDS_TK_WCHAR: return "wchar";
    case DDS_TK_ENUM: return "enum";
    case DDS_TK_FLOAT: return "float";
    case DDS_TK_DOUBLE: return "double";
    case DDS_TK_LONGDOUBLE: return "long double";
    default: return "value";
  }
}

}  // namespace

// On false neither output has been written, so a caller that goes on needs a value of its own, as
// readCollection does with a size of 1. Either pointer may be null. Aliases have no case here and
// must be resolved first.
DDS_Boolean DDS_DynamicDataTypePlugin_get_primitive_size_and_alignment(DDS_TCKind kind, DDS_UnsignedLong *size,
                                                                       DDS_UnsignedLong *alignment) {
  DDS_UnsignedLong s = 0;
  DDS_UnsignedLong a = 0;
  switch (kind) {
    case DDS_TK_SHORT:
    case DDS_TK_USHORT: s = a = 2; break;
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_FLOAT:
    case DDS_TK_WCHAR:
    case DDS_TK_ENUM: s = a = 4; break;
    case DDS_TK_DOUBLE:
    case DDS_TK_LONGLONG:
    case DDS_TK_ULONGLONG: s = a = 8; break;
    case DDS_TK_BOOLEAN:
    case DDS_TK_CHAR:
    case DDS_TK_OCTET: s = a = 1; break;
    // The one kind here whose alignment differs from its size; a run of them has no gaps all the
    // same, as 16 is a multiple of 8.
    case DDS_TK_LONGDOUBLE: s = 16; a = 8; break;
    default: return 0;
  }
  if (size != nullptr) *size = s;
  if (alignment != nullptr) *alignment = a;
  return 1;
}

DDS_Boolean DDS_DynamicDataTypePlugin_is_primitive_value_kind(DDS_TCKind kind) {
  // Both ranges depend on the numeric order of the DDS_TCKind values, so a kind added inside
  // either would be treated as a raw value.
  return (kind >= DDS_TK_SHORT && kind <= DDS_TK_OCTET) || (kind >= DDS_TK_LONGLONG && kind <= DDS_TK_WCHAR);
}

DDS_Boolean DDS_DynamicDataTypePlugin_use_extended_parameter_header(DDS_TCKind kind, DDS_Long memberId,
                                                                    DDS_UnsignedLong maxSampleSize) {
  // An id up to 0x3f00, 16128, can take the short header, while 16129 needs the extended one. A
  // 16-bit length reaches 0xffff, which a primitive value never exceeds, whereas other kinds may
  // whenever the sample itself may. kind has to be resolved, or an aliased primitive would not be
  // seen as one.
  return memberId > 0x3f00 || (!DDS_TCKind_is_primitive(kind) && maxSampleSize > 0xffff);
}

DDS_Boolean DDS_DynamicDataTypePlugin_validate_enum(DDS_Long *enumValue,
                                                    DDS_DynamicDataTypePluginLoggingContext *loggingContext,
                                                    DDS_Long mode) {
  DDSLog_precondition(SUB, ENUM_METHOD, enumValue == (0), return 0);
  DDSLog_precondition(SUB, ENUM_METHOD, loggingContext == (0), return 0);
  if (mode == DDS_DYNAMIC_DATA_ENUM_CHECK_NONE) {
    return 1;
  }
  const DDS_TypeCode *type = loggingContext->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // currentType must be the enumeration itself, not an alias of it; process_primitive_cdr_value
  // sees to that before calling.
  const DDS_Long index = DDS_TypeCode_find_member_by_label(type, *enumValue, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(ENUM_METHOD, "error finding enumerator value");
    return 0;
  }
  if (index >= 0) {
    return 1;
  }
  if (mode == DDS_DYNAMIC_DATA_ENUM_CHECK_FAIL) {
    fail(ENUM_METHOD, "invalid enumerator value");
    return 0;
  }
  // The replacement is the ordinal of the first enumerator, index 0, which need not be the number
  // 0: with enumerators 5 and 9 an unknown 7 becomes 5.
  const DDS_Long replacement = DDS_TypeCode_member_ordinal(type, 0, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(ENUM_METHOD, "error getting enum ordinal");
    return 0;
  }
  // Logged before *enumValue is overwritten, because the message shows the value received beside
  // the one it gives way to.
  DDSLog_local(SUB, ENUM_METHOD, &LOG_UNKNOWN_ENUMERATOR_sssdd, nameOf(loggingContext->sampleType),
               nameOf(loggingContext->enclosingType), nameOf(type), static_cast<int>(*enumValue),
               static_cast<int>(replacement));
  *enumValue = replacement;
  return 1;
}

// Moves one primitive value, or a run of count, from src in one of three ways: copied to dst,
// added to *cdrSize, or merely stepped over. A discriminator or enumerators to check need the
// value-by-value path; anything else is one block. The type is taken from currentType, through
// aliases.
DDS_Boolean DDS_DynamicDataTypePlugin_process_primitive_cdr_value(
    DDS_UnsignedLong *cdrSize, int64_t *discriminator, DDS_UnsignedLong count, DDS_Long enumCheckMode,
    DDS_Boolean write, QEXCdrStream *src, QEXCdrStream *dst, DDS_DynamicDataTypePluginLoggingContext *loggingContext) {
  DDSLog_precondition(SUB, COPY_METHOD, loggingContext == (0), return 0);
  DDSLog_precondition(SUB, COPY_METHOD, src == (0), return 0);
  DDSLog_precondition(SUB, COPY_METHOD, dst == (0) && cdrSize == (0) && write, return 0);
  const bool report = loggingContext->reportErrors != 0;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *type = nullptr;
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolve(COPY_METHOD, loggingContext->currentType, &type, &kind)) {
    return 0;
  }
  (void)ex;
  DDS_UnsignedLong size = 0;
  DDS_UnsignedLong alignment = 0;
  if (!DDS_DynamicDataTypePlugin_get_primitive_size_and_alignment(kind, &size, &alignment)) {
    fail(COPY_METHOD, "unexpected value kind");
    return 0;
  }
  // With write off or dst null nothing is written; the size is then added when cdrSize is given.
  // If neither applies, src still moves on, which is how the write side passes over unset optional
  // members.
  const bool toDst = write && dst != nullptr;
  const bool measure = !toDst && cdrSize != nullptr;
  const bool checkEnum = kind == DDS_TK_ENUM && enumCheckMode != DDS_DYNAMIC_DATA_ENUM_CHECK_NONE;
  DDS_TypeCode const *saved = loggingContext->currentType;
  loggingContext->currentType = type;
  // validate_enum looks its enumeration up in currentType, so the resolved type is put there for
  // the duration; the destructor brings the caller's type back on each of the returns below.
  struct Restore {
    DDS_DynamicDataTypePluginLoggingContext *lc;
    const DDS_TypeCode *type;
    ~Restore() { lc->currentType = type; }
  } restore{loggingContext, saved};

  if (discriminator != nullptr || checkEnum) {
    // Value by value: kept as 64 bits, enumerators checked.
    const DDS_UnsignedLong values = discriminator != nullptr ? 1 : count;
    // The whole run is tested against the source before the first value, so a count that is too
    // large fails with nothing written or measured.
    if (!QEXCdrStream_align(src, static_cast<int>(alignment)) ||
        static_cast<uint64_t>(values) * size > static_cast<uint64_t>(QEXCdrStream_getRemainder(src))) {
      deserializationError(COPY_METHOD, kindName(kind));
      return 0;
    }
    for (DDS_UnsignedLong v = 0; v < values; ++v) {
      if (!QEXCdrStream_align(src, static_cast<int>(alignment)) || !QEXCdrStream_checkSize(src, static_cast<int32_t>(size))) {
        deserializationError(COPY_METHOD, kindName(kind));
        return 0;
      }
      unsigned char raw[16] = {};
      switch (size) {
        case 1: QEXCdrStream_deserialize1ByteFast(src, raw); break;
        case 2: QEXCdrStream_deserialize2ByteFast(src, raw); break;
        case 4: QEXCdrStream_deserialize4ByteFast(src, raw); break;
        case 8: QEXCdrStream_deserialize8ByteFast(src, raw); break;
        default: QEXCdrStream_deserialize16ByteFast(src, raw); break;
      }
      if (kind == DDS_TK_ENUM) {
        DDS_Long value = 0;
        std::memcpy(&value, raw, 4);
        if (!DDS_DynamicDataTypePlugin_validate_enum(&value, loggingContext, enumCheckMode)) {
          fail(COPY_METHOD, "invalid enumeration value");
          return 0;
        }
        // Puts back the value that validate_enum may have replaced, so that discriminator and
        // destination both receive it.
        std::memcpy(raw, &value, 4);
      }
      if (discriminator != nullptr) {
        int64_t value = 0;
        switch (kind) {
          case DDS_TK_SHORT: { int16_t x; std::memcpy(&x, raw, 2); value = x; break; }
          case DDS_TK_USHORT: { uint16_t x; std::memcpy(&x, raw, 2); value = x; break; }
          // An unsigned long is read as signed because labels are compared as DDS_Long: a
          // discriminator of 0xffffffff becomes -1 and matches a label stored as -1.
          case DDS_TK_LONG:
          case DDS_TK_ULONG:
          case DDS_TK_ENUM: { int32_t x; std::memcpy(&x, raw, 4); value = x; break; }
          case DDS_TK_WCHAR: { uint32_t x; std::memcpy(&x, raw, 4); value = x; break; }
          case DDS_TK_CHAR: { int8_t x; std::memcpy(&x, raw, 1); value = x; break; }
          case DDS_TK_BOOLEAN:
          case DDS_TK_OCTET: { uint8_t x; std::memcpy(&x, raw, 1); value = x; break; }
          case DDS_TK_LONGLONG:
          case DDS_TK_ULONGLONG: std::memcpy(&value, raw, 8); break;
          default:
            fail(COPY_METHOD, "unexpected value kind");
            return 0;
        }
        *discriminator = value;
      }
      if (toDst) {
        if (!QEXCdrStream_align_ex(dst, static_cast<int>(alignment), 1) ||
            !QEXCdrStream_checkSize(dst, static_cast<int32_t>(size))) {
          if (report) serializationError(COPY_METHOD, kindName(kind));
          return 0;
        }
        switch (size) {
          case 1: QEXCdrStream_serialize1ByteFast(dst, raw); break;
          case 2: QEXCdrStream_serialize2ByteFast(dst, raw); break;
          case 4: QEXCdrStream_serialize4ByteFast(dst, raw); break;
          case 8: QEXCdrStream_serialize8ByteFast(dst, raw); break;
          default: QEXCdrStream_serialize16ByteFast(dst, raw); break;
        }
      } else if (measure) {
        if (!grow(COPY_METHOD, cdrSize, alignment, size)) {
          return 0;
        }
      }
    }
    return 1;
  }

  // A run of raw values: one check, one block copy (both streams have one byte order).
  const uint64_t total = static_cast<uint64_t>(size) * count;
  // size times count cannot overflow 64 bits, and once total is within the remainder it also fits
  // the 32-bit casts below. src is aligned once: each size is a multiple of its alignment, so the
  // values follow one another without gaps.
  if (!QEXCdrStream_align(src, static_cast<int>(alignment)) ||
      total > static_cast<uint64_t>(QEXCdrStream_getRemainder(src))) {
    deserializationError(COPY_METHOD, "no space");
    return 0;
  }
  if (toDst) {
    if (!QEXCdrStream_align_ex(dst, static_cast<int>(alignment), 1) ||
        !QEXCdrStream_checkSize(dst, static_cast<int32_t>(total))) {
      if (report) serializationError(COPY_METHOD, "insufficient space");
      return 0;
    }
    std::memcpy(QEXCdrStream_getCurrentPosition(dst), QEXCdrStream_getCurrentPosition(src), total);
    QEXCdrStream_skipNByteFast(dst, static_cast<uint32_t>(total));
  } else if (measure) {
    // Three shorts from a size of 3 are measured as padding to 4 plus 6 bytes, giving 10.
    if (!grow(COPY_METHOD, cdrSize, alignment, total)) {
      return 0;
    }
  }
  QEXCdrStream_skipNByteFast(src, static_cast<uint32_t>(total));
  return 1;
}

namespace {

// Whether the parameter header at the position carries the implementation-specific flag (bit 15 of
// a short id, bit 31 of an extended one): such a parameter means something only to the system
// that wrote it, and this system defines none. The position does not move; false when the header
// is not all there (its read then fails).
bool implementationSpecific(QEXCdrStream *src) {
  // Looks ahead only: padding, id word, length word and, for an extended header, the 4-byte id
  // after them are read, then the position goes back to where it was before the padding. The scan
  // can therefore read the same header again in the ordinary way.
  char *start = QEXCdrStream_getCurrentPosition(src);
  bool flagged = false;
  if (QEXCdrStream_align(src, 4) && QEXCdrStream_checkSize(src, 4)) {
    uint16_t word = 0;
    uint16_t length = 0;
    QEXCdrStream_deserialize2ByteFast(src, &word);
    QEXCdrStream_deserialize2ByteFast(src, &length);
    if ((word & 0x8000) != 0) {
      flagged = true;
    } else if ((word & 0x3fff) == QEX_CDR_PID_EXTENDED && QEXCdrStream_checkSize(src, 4)) {
      uint32_t id = 0;
      QEXCdrStream_deserialize4ByteFast(src, &id);
      flagged = (id & 0x80000000u) != 0;
    }
  }
  QEXCdrStream_setCurrentPosition(src, start);
  return flagged;
}

}  // namespace

// Walks one parameter list to its sentinel and records where each known member's body lies,
// without converting anything. Returns 0 for a complete list, 1 for a failure and 2 for a union
// that held an unknown id; on 0 and 2 src stands after the sentinel. The recorded positions point
// into src's buffer, so they are good only while that buffer lasts.
DDS_Long DDS_DynamicDataTypePlugin_initialize_stream_type_info(DDS_DynamicDataTypePluginStreamTypeInfo *streamTypeInfo,
                                                               uint64_t *streamTypeEpoch, const DDS_TypeCode *tc,
                                                               QEXCdrStream *src) {
  DDSLog_precondition(SUB, SCAN_METHOD, streamTypeInfo == (0), return 1);
  DDSLog_precondition(SUB, SCAN_METHOD, streamTypeEpoch == (0), return 1);
  DDSLog_precondition(SUB, SCAN_METHOD, tc == (0), return 1);
  DDSLog_precondition(SUB, SCAN_METHOD, src == (0), return 1);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const bool isUnion = DDS_TypeCode_kind(tc, &ex) == DDS_TK_UNION;
  // Raising the shared counter makes entries of earlier scans stale at once, so the array need not
  // be cleared between scans.
  const uint64_t epoch = ++*streamTypeInfo->epoch;
  *streamTypeEpoch = epoch;
  DDS_Long result = 0;
  while (QEXCdrStream_getRemainder(src) > 0) {
    QEXCdrStreamState state{};
    uint32_t id = 0;
    uint32_t length = 0;
    int extended = 0;
    int mustUnderstand = 0;
    const bool flagged = implementationSpecific(src);
    if (!QEXCdrStream_deserializeParameterHeader(src, &state, &id, &length, &extended, &mustUnderstand)) {
      fail(SCAN_METHOD, "error deserializing member header");
      return 1;
    }
    // A result of 2 found earlier is returned here too: the scan goes on to the sentinel after an
    // unknown id, so that src ends up behind the list.
    if (!extended && id == QEX_CDR_PID_LIST_END) {
      QEXCdrStream_moveToNextParameterHeader(src, &state, length);
      return result;
    }
    if (!extended && id == QEX_CDR_PID_IGNORE) {
      QEXCdrStream_moveToNextParameterHeader(src, &state, length);
      continue;
    }
    // Skipped ahead of the id lookup and the must-understand test, so a parameter with this flag
    // can neither fill an entry nor fail the scan.
    if (flagged) {
      QEXCdrStream_moveToNextParameterHeader(src, &state, length);
      continue;
    }
    const DDS_Long index = memberIndexOfId(tc, static_cast<DDS_Long>(id));
    int64_t entry = -1;
    if (isUnion) {
      // Id 0 means the discriminator only when no member has that id. Member entries are shifted
      // by one for it: member 2 goes into entry 3.
      if (index < 0 && id == 0) {
        entry = 0;
      } else if (index >= 0) {
        entry = static_cast<int64_t>(index) + 1;
      } else {
        // Not a failure yet: readUnion decides by the assignability property whether an unknown
        // discriminator is acceptable.
        result = 2;
      }
    } else if (index >= 0) {
      entry = index;
    }
    if (entry >= 0) {
      if (entry >= streamTypeInfo->count) {
        fail(SCAN_METHOD, "insufficient space to store member position");
        QEXCdrStream_moveToNextParameterHeader(src, &state, length);
        return 1;
      }
      DDS_DynamicDataTypePluginStreamMemberPositionInfo &slot = streamTypeInfo->entries[entry];
      // When an id occurs twice the later parameter overwrites the earlier one. The position is
      // taken after the header, at the first byte of the body.
      slot.epoch = epoch;
      slot.length = length;
      slot.position = QEXCdrStream_getCurrentPosition(src);
    } else if (mustUnderstand && result != 2) {
      // An unknown id in a structure is skipped unless its must-understand flag is set; then the
      // scan fails, as the sample may not be read without it.
      fail(SCAN_METHOD, "unknown member ID");
      QEXCdrStream_moveToNextParameterHeader(src, &state, length);
      return 1;
    }
    QEXCdrStream_moveToNextParameterHeader(src, &state, length);
  }
  return 1;  // no sentinel
}

// Counts the scan entries needed along one path of nested mutable types, the most demanding path
// deciding. A mutable structure of 4 members, one of them a mutable union of 3 primitive members,
// needs 4 + (3 + 1) = 8. A result of -1 stands for a failure and is passed up through the
// recursion.
DDS_Long DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(const DDS_TypeCode *type) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(COUNT_METHOD, "error getting kind");
    return -1;
  }
  if (kind == DDS_TK_SEQUENCE || kind == DDS_TK_ARRAY || kind == DDS_TK_ALIAS) {
    const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
    if (ex != DDS_EXCEPTION_NONE || content == nullptr) {
      fail(COUNT_METHOD, "error getting content type");
      return -1;
    }
    return DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(content);
  }
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE) {
    return 0;
  }
  const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(COUNT_METHOD, "error getting extensibility kind");
    return -1;
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(COUNT_METHOD, "error getting member count");
    return -1;
  }
  int64_t own = 0;
  // Only mutable types are scanned, so others add nothing of their own but still pass on what
  // their members need. The extra one for a union is its discriminator entry.
  if (extensibility == DDS_MUTABLE_EXTENSIBILITY) {
    own = static_cast<int64_t>(count) + (kind == DDS_TK_UNION ? 1 : 0);
    if (kind == DDS_TK_VALUE) {
      const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(type, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        fail(COUNT_METHOD, "error getting concrete base");
        return -1;
      }
      if (base != nullptr) {
        const DDS_Long baseCount = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(base);
        if (baseCount < 0) return -1;
        own += baseCount;
      }
    }
  }
  int64_t deepest = 0;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || memberType == nullptr) {
      fail(COUNT_METHOD, "error getting member type");
      return -1;
    }
    const DDS_Long nested = DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(memberType);
    if (nested < 0) return -1;
    // Members are read one after another and their nested scans use the same tail of the array, so
    // the largest need counts, not the sum.
    if (nested > deepest) deepest = nested;
  }
  const int64_t total = own + deepest;
  return total > INT32_MAX ? -1 : static_cast<DDS_Long>(total);
}

// Opens a member: finds or makes its node and prepares tmpOptionalInfo for the values below it. An
// optional member's node is marked set. A required complex member gets an unset one provisionally,
// because only reading it shows whether it holds optional members; optional_info_end settles that.
DDS_Boolean DDS_DynamicDataTypePlugin_optional_info_begin(DDS_DynamicDataTypePluginOptionalInfo *optionalInfo,
                                                          DDS_DynamicDataTypePluginOptionalInfo *tmpOptionalInfo,
                                                          DDS_Long memberPosition, DDS_Boolean isComplex,
                                                          DDS_Boolean isOptional) {
  DDSLog_precondition(SUB, "DDS_DynamicDataTypePlugin_optional_info_begin", optionalInfo == (0), return 0);
  DDSLog_precondition(SUB, "DDS_DynamicDataTypePlugin_optional_info_begin", tmpOptionalInfo == (0), return 0);
  *tmpOptionalInfo = {nullptr, nullptr, nullptr, 1, 0};
  // A required member that is not complex can carry nothing the tree records. The null tree left
  // in tmpOptionalInfo tells optional_info_end that there is nothing to close.
  if (optionalInfo->tree == nullptr || !(isOptional || isComplex)) {
    return 1;
  }
  DDS_DynamicDataOptionalNode *node = DDS_DynamicDataOptionalMemberTree_assertChild(
      optionalInfo->tree, optionalInfo->parent, optionalInfo->current, memberPosition, isOptional ? 1 : 0, 0);
  if (node == nullptr) {
    DDSLog_error(SUB, "DDS_DynamicDataTypePlugin_optional_info_begin", &DDS_LOG_CREATE_FAILURE_s,
                 "optionalMemberNode");
    return 0;
  }
  optionalInfo->current = node;
  if (isOptional) optionalInfo->found = 1;
  *tmpOptionalInfo = {optionalInfo->tree, node, node, 1, 0};
  return 1;
}

DDS_Boolean DDS_DynamicDataTypePlugin_optional_info_end(DDS_DynamicDataTypePluginOptionalInfo *optionalInfo,
                                                        DDS_DynamicDataTypePluginOptionalInfo *tmpOptionalInfo,
                                                        DDS_Boolean isComplex, DDS_Boolean isOptional) {
  DDSLog_precondition(SUB, "DDS_DynamicDataTypePlugin_optional_info_end", optionalInfo == (0), return 0);
  DDSLog_precondition(SUB, "DDS_DynamicDataTypePlugin_optional_info_end", tmpOptionalInfo == (0), return 0);
  if (tmpOptionalInfo->tree == nullptr) {
    return 1;
  }
  // Nothing was found below the member. An optional one keeps its node, which says it is set, and
  // just loses leftover children; a required one loses the node itself. If a required structure at
  // position 2 has no optional member set, node 2 goes and the cursor returns to node 1, if there
  // is one.
  if (!tmpOptionalInfo->found && isComplex) {
    if (isOptional) {
      DDS_DynamicDataOptionalMemberTree_removeNodeChildren(optionalInfo->tree, optionalInfo->current);
    } else {
      DDS_DynamicDataOptionalNode *left =
          DDS_DynamicDataOptionalMemberTree_deleteNode(optionalInfo->tree, optionalInfo->parent, optionalInfo->current);
      optionalInfo->current = left != nullptr ? left : optionalInfo->parent;
    }
  } else if (tmpOptionalInfo->found) {
    // Passes the finding up one level, so that required members enclosing this one keep their
    // nodes as well.
    optionalInfo->found = 1;
  }
  return 1;
}

// Converts one value of currentType from the plain form and calls itself for nested ones through
// the helpers above. With write off it reads src in the same steps but puts nothing into dst,
// which may then be null. discriminator, when given, receives the value of a primitive or
// enumeration type, also behind an alias; other kinds ignore it.
DDS_Boolean DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(
    const PRESTypePluginDefaultEndpointData *endpointData, DDS_Boolean keyOnly, DDS_Boolean write,
    int64_t *discriminator, QEXCdrStream *src, QEXCdrStream *dst,
    DDS_DynamicDataTypePluginOptionalInfo *optionalInfo, DDS_DynamicDataTypePluginLoggingContext *loggingContext,
    DDS_Boolean closeList) {
  DDSLog_precondition(SUB, WRITE_METHOD, src == (0), return 0);
  DDSLog_precondition(SUB, WRITE_METHOD, loggingContext == (0), return 0);
  DDSLog_precondition(SUB, WRITE_METHOD, dst == (0) && write, return 0);
  const DDS_TypeCode *type = loggingContext->currentType;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    fail(WRITE_METHOD, "error getting kind");
    return 0;
  }
  const bool report = loggingContext->reportErrors != 0;
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
    case DDS_TK_UNION: {
      const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        fail(WRITE_METHOD, "error getting TypeCode extensibility kind");
        return 0;
      }
      const bool mutableType = extensibility == DDS_MUTABLE_EXTENSIBILITY;
      return kind == DDS_TK_UNION
                 ? writeUnion(endpointData, keyOnly, write, src, dst, optionalInfo, loggingContext, closeList,
                              mutableType)
                 : writeStruct(endpointData, keyOnly, write, src, dst, optionalInfo, loggingContext, closeList,
                               mutableType);
    }
    case DDS_TK_STRING:
    case DDS_TK_WSTRING:
      return writeString(write, src, dst, kind == DDS_TK_WSTRING, report);
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
      return writeCollection(endpointData, keyOnly, write, src, dst, optionalInfo, loggingContext,
                             kind == DDS_TK_SEQUENCE);
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
      if (ex != DDS_EXCEPTION_NONE || content == nullptr) {
        fail(WRITE_METHOD, "error getting content type");
        return 0;
      }
      NestedTypes nested(loggingContext, loggingContext->enclosingType, content);
      // discriminator and closeList go through unchanged, so an aliased discriminator type still
      // delivers its value and an aliased mutable type still closes its list.
      return DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(endpointData, keyOnly, write, discriminator, src,
                                                               dst, optionalInfo, loggingContext, closeList);
    }
    case DDS_TK_SPARSE:
      fail(WRITE_METHOD, "DynamicData does not provide XTypes mutability support for DDS_TK_SPARSE types");
      return 0;
    default:
      if (isRawOrEnum(kind)) {
        if (!DDS_DynamicDataTypePlugin_process_primitive_cdr_value(nullptr, discriminator, 1,
                                                                   DDS_DYNAMIC_DATA_ENUM_CHECK_NONE, write, src,
                                                                   write ? dst : nullptr, loggingContext)) {
          if (report) fail(WRITE_METHOD, "error copying CDR value");
          return 0;
        }
        return 1;
      }
      fail(WRITE_METHOD, "unexpected kind");
      return 0;
  }
}

// Converts to the plain form with dst, or adds up the size it would take with cdrSize alone; the
// same walk serves both. streamTypeInfo must offer enough entries for the nesting of mutable
// types, or a scan fails part of the way through.
DDS_Boolean DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(
    DDS_UnsignedLong *cdrSize, DDS_DynamicDataTypePluginStreamTypeInfo *streamTypeInfo,
    DDS_DynamicDataTypePluginOptionalInfo *optionalInfo, DDS_Boolean keyOnly, QEXCdrStream *src, QEXCdrStream *dst,
    DDS_DynamicDataTypePluginLoggingContext *loggingContext,
    const PRESTypePluginSampleAssignabilityProperty *assignability) {
  DDSLog_precondition(SUB, READ_METHOD, streamTypeInfo == (0), return 0);
  DDSLog_precondition(SUB, READ_METHOD, src == (0), return 0);
  DDSLog_precondition(SUB, READ_METHOD, dst == (0) && cdrSize == (0), return 0);
  DDSLog_precondition(SUB, READ_METHOD, loggingContext == (0), return 0);
  ReadContext rc{dst != nullptr ? nullptr : cdrSize, dst, assignability, loggingContext};
  // strict starts off false: the outermost value may come from a type with fewer members at its
  // end.
  return readValue(rc, streamTypeInfo, optionalInfo, keyOnly != 0, src, false) ? 1 : 0;
}

DDS_Boolean DDS_DynamicData_cdr_to_parametrized_cdr(QEXCdrStream *src, QEXCdrStream *dst, const DDS_TypeCode *type,
                                                    DDS_ExceptionCode_t *ex) {
  if (src == nullptr || dst == nullptr || type == nullptr) {
    if (ex != nullptr) *ex = DDS_EXCEPTION_BAD_PARAMETER;
    return 0;
  }
  DDS_DynamicDataTypePluginLoggingContext context{type, type, type, 1};
  // Without optional information no member counts as set, so optional members come out unset
  // whatever src holds in their places. Null endpoint data means the default maximum sample size
  // decides on extended headers. The whole sample is converted, not just the key, and its list is
  // closed.
  const DDS_Boolean ok = DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(nullptr, 0, 1, nullptr, src, dst, nullptr,
                                                                          &context, 1);
  // A failed conversion is reported as DDS_EXCEPTION_SYSTEM, apart from the
  // DDS_EXCEPTION_BAD_PARAMETER of null arguments. dst may hold part of the output by then.
  if (ex != nullptr) *ex = ok ? DDS_EXCEPTION_NONE : DDS_EXCEPTION_SYSTEM;
  return ok;
}
