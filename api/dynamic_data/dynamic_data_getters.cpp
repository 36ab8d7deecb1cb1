// The typed getters of DynamicData: one primitive member as a value, an array or sequence member
// into caller storage or a sequence, and the sample's buffer. A getter finds the member's stored
// value with a cursor on its own stack, reads it after one alignment and one room check and widens
// it by the stored kind's signedness; a required member the bytes do not hold reads as its default.
// Counts stored in the bytes are checked against the type's bound and the bytes that remain before
// anything is copied or any sequence grows.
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
#include "api/seq/primitive_sequences.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_size.h"

namespace {

using namespace dds_dynamic_data_access;

// Reads members of a dynamic sample into plain C values, arrays and sequences. The public
// functions are mostly macro-made wrappers that choose a GetterSpec or an element kind and call
// getValue, getArray or getSequence. Those refuse a sample holding a serialized form and consult
// the optional member tree, after which locate either puts a stack cursor on the stored bytes or
// reports a required member as not stored. Stored data is aligned, checked for room and then read,
// in that order, while absent data gets defaults built from the type. getSequence runs getArray
// twice, once to learn the count and once to fill the grown buffer.
constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// The kind must be below 32, or the shift is undefined. The masks below are compile-time
// constants, and getValue tests the range before it calls this with a kind taken from a type.
constexpr uint32_t bit(DDS_TCKind kind) { return uint32_t{1} << static_cast<uint32_t>(kind); }

// What a value getter delivers and which stored kinds it takes.
struct GetterSpec {
  // getValue also tests this to add the extra cast message for long double.
  DDS_TCKind kind;    // the kind a path hands on
  uint32_t accepted;  // bit(kind) of every member kind read
};

constexpr uint32_t SMALL_INTEGERS = bit(DDS_TK_CHAR) | bit(DDS_TK_OCTET);
constexpr uint32_t SHORTS = bit(DDS_TK_SHORT) | bit(DDS_TK_USHORT) | SMALL_INTEGERS;
// Despite the name, neither LONG nor ULONG is in this mask. Each 32-bit getter adds only its own
// kind, so DDS_DynamicData_get_long rejects an unsigned long member and the unsigned getter
// rejects a long one.
constexpr uint32_t LONGS = SHORTS | bit(DDS_TK_ENUM);

constexpr GetterSpec BOOLEAN_GETTER{DDS_TK_BOOLEAN, bit(DDS_TK_BOOLEAN)};
constexpr GetterSpec CHAR_GETTER{DDS_TK_CHAR, bit(DDS_TK_CHAR)};
constexpr GetterSpec OCTET_GETTER{DDS_TK_OCTET, bit(DDS_TK_OCTET)};
// The plain 16-bit getters take their own kind and the one-byte kinds, but not each other's kind.
constexpr GetterSpec SHORT_GETTER{DDS_TK_SHORT, bit(DDS_TK_SHORT) | SMALL_INTEGERS};
constexpr GetterSpec USHORT_GETTER{DDS_TK_USHORT, bit(DDS_TK_USHORT) | SMALL_INTEGERS};
constexpr GetterSpec LONG_GETTER{DDS_TK_LONG, bit(DDS_TK_LONG) | LONGS};
constexpr GetterSpec ULONG_GETTER{DDS_TK_ULONG, bit(DDS_TK_ULONG) | LONGS};
// Both 32-bit kinds fit into a signed 64-bit value, so both are accepted; an unsigned long long
// might not fit and is left out.
constexpr GetterSpec LONGLONG_GETTER{DDS_TK_LONGLONG,
                                     bit(DDS_TK_LONGLONG) | bit(DDS_TK_LONG) | bit(DDS_TK_ULONG) | LONGS};
constexpr GetterSpec ULONGLONG_GETTER{DDS_TK_ULONGLONG,
                                      bit(DDS_TK_ULONGLONG) | bit(DDS_TK_LONG) | bit(DDS_TK_ULONG) | LONGS};
constexpr GetterSpec FLOAT_GETTER{DDS_TK_FLOAT, bit(DDS_TK_FLOAT)};
// A float widens to double without loss, so both are accepted; the float getter does not take a
// double, which could lose precision.
constexpr GetterSpec DOUBLE_GETTER{DDS_TK_DOUBLE, bit(DDS_TK_DOUBLE) | bit(DDS_TK_FLOAT)};
// Only its own kind can work here: readStored puts floats and doubles into Stored::real, while
// convert takes a long double from Stored::extended. Adding their bits alone would make the getter
// return zero.
constexpr GetterSpec LONGDOUBLE_GETTER{DDS_TK_LONGDOUBLE, bit(DDS_TK_LONGDOUBLE)};
constexpr GetterSpec WCHAR_GETTER{DDS_TK_WCHAR, bit(DDS_TK_WCHAR) | bit(DDS_TK_CHAR)};
// Java's short, int and long are signed, so the Java getters also accept the unsigned kind of the
// same width and keep its bits: a stored unsigned short of 65535 arrives as -1.
constexpr GetterSpec SHORT_JAVA_GETTER{DDS_TK_SHORT, SHORTS};
constexpr GetterSpec LONG_JAVA_GETTER{DDS_TK_LONG, bit(DDS_TK_LONG) | bit(DDS_TK_ULONG) | LONGS};
constexpr GetterSpec LONGLONG_JAVA_GETTER{
    DDS_TK_LONGLONG, bit(DDS_TK_LONGLONG) | bit(DDS_TK_ULONGLONG) | bit(DDS_TK_LONG) | bit(DDS_TK_ULONG) | LONGS};

// Width, CDR alignment and message name of a stored primitive kind.
struct StoredKind {
  int32_t width;
  int32_t alignment;
  bool is_signed;
  const char *name;
};

// A width of 0 marks a kind with no fixed-size value, and readStored turns it into a failure. The
// signed flag matters only to the integer branches of readStored, so the floating kinds simply
// carry false.
StoredKind storedKind(DDS_TCKind kind) {
  switch (kind) {
    case DDS_TK_SHORT:
      return {2, 2, true, "short"};
    case DDS_TK_LONG:
      return {4, 4, true, "long"};
    case DDS_TK_USHORT:
      return {2, 2, false, "unsigned short"};
    case DDS_TK_ULONG:
      return {4, 4, false, "unsigned long"};
    case DDS_TK_FLOAT:
      return {4, 4, false, "float"};
    case DDS_TK_DOUBLE:
      return {8, 8, false, "double"};
    case DDS_TK_BOOLEAN:
      return {1, 1, false, "boolean"};
    case DDS_TK_CHAR:
      return {1, 1, true, "char"};
    case DDS_TK_OCTET:
      return {1, 1, false, "octet"};
    case DDS_TK_ENUM:
      return {4, 4, true, "enum"};
    case DDS_TK_LONGLONG:
      return {8, 8, true, "long long"};
    case DDS_TK_ULONGLONG:
      return {8, 8, false, "unsigned long long"};
    case DDS_TK_LONGDOUBLE:
      // The alignment is half the width: a long double takes 16 bytes but starts on an 8-byte
      // boundary.
      return {16, 8, false, "long double"};
    case DDS_TK_WCHAR:
      return {4, 4, false, "wchar"};
    default:
      return {0, 1, false, "unknown"};
  }
}

// A value as stored: integers widened to 64 bits by the stored kind's signedness.
struct Stored {
  // readStored fills one of the three fields, chosen by the stored kind, and the others stay zero.
  // A fresh Stored is thus already the default of each kind except an enumeration, which getValue
  // relies on for members that are not stored.
  int64_t integer = 0;
  double real = 0.0;
  // Kept in its 16-byte form, because a trip through double would drop precision.
  DDS_LongDouble extended{};
};

// Reads the value of kind at the cursor; false when it is not there in full.
bool readStored(QEXCdrStream *cdr, DDS_TCKind kind, Stored *out) {
  const StoredKind k = storedKind(kind);
  // The room check must follow the alignment, since padding uses up bytes too. With the cursor at
  // offset 5, a long is read from offset 8, so the data must reach offset 12.
  if (k.width == 0 || !QEXCdrStream_align(cdr, k.alignment) || !QEXCdrStream_checkSize(cdr, k.width)) {
    return false;
  }
  // The floating kinds have to be taken out before the switch on width: a float and a long are
  // both 4 bytes wide, and the width branch would take the float's bits as an integer.
  switch (kind) {
    case DDS_TK_FLOAT: {
      DDS_Float f = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &f);
      out->real = f;
      return true;
    }
    case DDS_TK_DOUBLE:
      QEXCdrStream_deserializeDoubleFast(cdr, &out->real);
      return true;
    case DDS_TK_LONGDOUBLE:
      QEXCdrStream_deserialize16ByteFast(cdr, &out->extended);
      return true;
    default:
      break;
  }
  switch (k.width) {
    case 1: {
      uint8_t v = 0;
      QEXCdrStream_deserialize1ByteFast(cdr, &v);
      // The narrowing cast makes the sign bit count before widening: the byte 0xFF becomes -1 for
      // a char and 255 for an octet.
      out->integer = k.is_signed ? int64_t{static_cast<int8_t>(v)} : int64_t{v};
      return true;
    }
    case 2: {
      uint16_t v = 0;
      QEXCdrStream_deserialize2ByteFast(cdr, &v);
      out->integer = k.is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
      return true;
    }
    case 4: {
      uint32_t v = 0;
      QEXCdrStream_deserialize4ByteFast(cdr, &v);
      out->integer = k.is_signed ? int64_t{static_cast<int32_t>(v)} : int64_t{v};
      return true;
    }
    default: {
      uint64_t v = 0;
      QEXCdrStream_deserialize8ByteFast(cdr, &v);
      // An unsigned long long above the signed maximum turns negative here, but its bits survive
      // and convert casts them back to the same value.
      out->integer = static_cast<int64_t>(v);
      return true;
    }
  }
}

// The widened bits taken as the getter's type.
template <typename T>
T convert(const Stored &stored) {
  // The field is chosen by the getter's type, not by the stored kind. The accepted masks therefore
  // must not let an integer kind into a floating getter or the reverse, or the value would come
  // from a field left at zero.
  if constexpr (std::is_same_v<T, DDS_LongDouble>) {
    return stored.extended;
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(stored.real);
  } else {
    // Going through uint64_t makes the narrowing wrap modulo the target's width. A short of -1
    // read by the unsigned long getter becomes 2^64 - 1 and then 4294967295.
    return static_cast<T>(static_cast<uint64_t>(stored.integer));
  }
}

// The first enumerator's value of an enumeration type; false (logged) when the query fails.
bool firstEnumerator(const DDS_TypeCode *type, DDS_Long *value, const char *method) {
  // Index 0 means the enumerator declared first, not the smallest or the one equal to zero: if the
  // first is declared with value 5, the default is 5. The output is written even when the query
  // fails, so callers must drop it on false.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *value = DDS_TypeCode_member_ordinal(type, 0, &ex);
  return !tcFailed(method, ex, "member_ordinal");
}

// Places the cursor at the member's stored value (*stored true), or finds that the member is a
// required one the bytes do not hold (*stored false); otherwise the warning and NO_DATA.
DDS_ReturnCode_t locate(DDS_DynamicDataStream *stream, DDS_DynamicData *self, const char *member_name,
                        DDS_Long member_id, bool *stored, const char *method) {
  // Setup runs even for a sample without a type, because the warning at the end still reads the
  // stream's search.
  DDS_DynamicDataStream_setup(stream, self, DDS_BOOLEAN_TRUE);
  if (self->_type != nullptr && DDS_DynamicDataStream_goto_member(stream, member_name, member_id)) {
    *stored = true;
    return DDS_RETCODE_OK;
  }
  *stored = false;
  // The second search looks at the type alone and separates a known required member missing from
  // the bytes from all other failures. It also leaves the search on that member, so callers can
  // ask for its type. The cursor is not on a value then, so callers must test *stored before
  // reading.
  if (self->_type != nullptr && DDS_DynamicDataSearch_find_in_type(&stream->search, member_name, member_id) &&
      DDS_DynamicDataSearch_is_member_required(&stream->search)) {
    return DDS_RETCODE_OK;
  }
  // An unset optional member and a name the type does not know both end here, and the return code
  // does not tell them apart.
  DDSLog_warning(SUB, method, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, fieldName(member_name, &stream->search),
                 static_cast<int>(member_id));
  return DDS_RETCODE_NO_DATA;
}

// Whether the optional member tree says the member is not set.
bool absentInTree(DDS_DynamicData *self, const char *member_name, DDS_Long member_id) {
  // Without a tree or a node this answers false, which leaves the decision to the search in
  // locate.
  return self->_optional_tree != nullptr && self->_optional_node != nullptr &&
         !DDS_DynamicData_member_exists(self, member_name, member_id);
}

// Apart from the path branch, *value_out is written only just before an OK return, so a failed get
// leaves the caller's value as it was.
template <typename T>
DDS_ReturnCode_t getValue(DDS_DynamicData *self, T *value_out, const char *member_name, DDS_Long member_id,
                          const GetterSpec &getter, bool paths, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, value_out == nullptr, "value_out", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refuse_serialized_formI(self, method)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  // The nested member is named by the path alone, so member_id is not passed on, and the result
  // comes back through out[0]. The getter's kind tells the far end which typed getter to run. The
  // Java getters turn paths off and use the name as given.
  if (paths && isPath(member_name)) {
    void *out[1] = {value_out};
    const DDS_DynamicDataOperation op{DDS_DYNAMIC_DATA_OPERATION_GET, static_cast<DDS_Long>(getter.kind)};
    return DDS_DynamicData_autoBindAndExecuteOperation(self, out, nullptr, nullptr, member_name, op);
  }
  // This comes before the cursor is set up and returns without a warning, unlike the NO_DATA from
  // locate.
  if (absentInTree(self, member_name, member_id)) {
    return DDS_RETCODE_NO_DATA;
  }
  DDS_DynamicDataStream stream;
  bool stored = false;
  const DDS_ReturnCode_t rc = locate(&stream, self, member_name, member_id, &stored, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream.search);
  if (type == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  const bool kindFailed = ex != DDS_EXCEPTION_NONE;
  // The order of the tests matters: a failed query leaves no usable kind, and a kind of 32 or more
  // must be turned away before bit() shifts by it.
  if (kindFailed || static_cast<uint32_t>(kind) >= 32 || (getter.accepted & bit(kind)) == 0) {
    const char *field = fieldName(member_name, &stream.search);
    if (kindFailed) {
      tcFailed(method, ex, "kind");
    } else if (getter.kind == DDS_TK_LONGDOUBLE && (kind == DDS_TK_FLOAT || kind == DDS_TK_DOUBLE)) {
      DDSLog_error(SUB, method, &CANT_CAST_sds, field, static_cast<int>(member_id), "long double");
    }
    DDSLog_error(SUB, method, &TYPE_MISMATCH_sd, field, static_cast<int>(member_id));
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  Stored value;
  // With nothing stored, the zeroed Stored yields 0, 0.0 or false. Only an enumeration needs a
  // query, because zero need not be one of its values.
  if (!stored) {
    if (kind == DDS_TK_ENUM) {
      DDS_Long first = 0;
      if (!firstEnumerator(type, &first, method)) {
        return DDS_RETCODE_ERROR;
      }
      value.integer = first;
    }
    *value_out = convert<T>(value);
    return DDS_RETCODE_OK;
  }
  if (!readStored(&stream._cdr_stream, kind, &value)) {
    DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, storedKind(kind).name);
    return DDS_RETCODE_ERROR;
  }
  // A number that matches no enumerator only causes a warning; the value is still delivered and
  // the call succeeds.
  if (kind == DDS_TK_ENUM &&
      DDS_TypeCode_lookup_enum_value(type, static_cast<DDS_Long>(value.integer), nullptr) == nullptr) {
    DDSLog_warning(SUB, method, &BAD_ENUM_d, static_cast<int>(value.integer));
  }
  *value_out = convert<T>(value);
  return DDS_RETCODE_OK;
}

// Element size and alignment of an array getter's kind.
int32_t elementSize(DDS_TCKind kind) { return storedKind(kind).width; }
int32_t elementAlignment(DDS_TCKind kind) { return storedKind(kind).alignment; }

// On entry *length is the capacity in elements, and on success it is the number of elements.
// PRECONDITION_NOT_MET with a new *length means that the count is known but nothing was copied,
// which getSequence uses to size its buffer.
DDS_ReturnCode_t getArray(DDS_DynamicData *self, void *array, DDS_UnsignedLong *length, const char *member_name,
                          DDS_Long member_id, DDS_TCKind kind, DDS_Boolean copy, bool java, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, length == nullptr, "length", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DynamicData_refuse_serialized_formI(self, method)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  if (absentInTree(self, member_name, member_id)) {
    return DDS_RETCODE_NO_DATA;
  }
  DDS_DynamicDataStream stream;
  bool stored = false;
  DDS_ReturnCode_t rc = locate(&stream, self, member_name, member_id, &stored, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  const DDS_TypeCode *type = DDS_DynamicDataSearch_get_member_type(&stream.search);
  if (type == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  // The size and alignment used below come from the requested kind, not from the member's element
  // type, so a match must admit only elements of the same width.
  const bool matches = java ? DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(type, kind, 0)
                            : DDS_DynamicDataSearch_match_array_or_seq_kindI(type, kind, 0);
  if (!matches) {
    DDSLog_error(SUB, method, &TYPE_MISMATCH_sd, fieldName(member_name, &stream.search), static_cast<int>(member_id));
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  const int32_t size = elementSize(kind);
  QEXCdrStream *cdr = &stream._cdr_stream;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const bool sequence = DDS_TypeCode_kind(type, &ex) == DDS_TK_SEQUENCE;
  if (tcFailed(method, ex, "kind")) {
    return DDS_RETCODE_ERROR;
  }
  // Zero stays in place for a sequence that is not stored, so its default is the empty sequence.
  DDS_UnsignedLong count = 0;
  if (sequence) {
    if (stored) {
      // A stored sequence starts with a 4-byte element count, aligned to 4; an array has no such
      // prefix and takes its count from the type.
      if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
        return DDS_RETCODE_ERROR;
      }
      QEXCdrStream_deserialize4ByteFast(cdr, &count);
      const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
      if (tcFailed(method, ex, "length")) {
        return DDS_RETCODE_ERROR;
      }
      if (count > bound) {
        DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s, "sequence length above its bound");
        return DDS_RETCODE_ERROR;
      }
    }
  } else {
    count = DDS_TypeCode_element_count(type, &ex);
    if (tcFailed(method, ex, "element_count")) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (stored) {
    // The elements must all be there before their count is reported or anything grows for them.
    const bool aligned = QEXCdrStream_align(cdr, elementAlignment(kind));
    // A failed alignment is ignored for a count of 0, because an empty sequence may be the last
    // thing in the data, with no padding after its length. The product is formed in 64 bits:
    // 1073741824 elements of 4 bytes are 4294967296 bytes, which would wrap to 0 in 32 bits and
    // pass the check.
    if (count > 0 && (!aligned || !QEXCdrStream_checkSize64(cdr, uint64_t{count} * static_cast<uint64_t>(size)))) {
      DDSLog_error(SUB, method, &DDS_LOG_DESERIALIZATION_ERROR_s,
                   sequence ? "sequence elements beyond the data" : "array elements beyond the data");
      return DDS_RETCODE_ERROR;
    }
  }
  // A count-only call succeeds only for an empty member; with elements present it returns
  // PRECONDITION_NOT_MET, which tells the caller to provide room.
  if (array == nullptr || !copy) {
    *length = count;
    return count > 0 ? DDS_RETCODE_PRECONDITION_NOT_MET : DDS_RETCODE_OK;
  }
  // Nothing is copied in part: with room for 3 and 5 elements present, *length becomes 5 and the
  // array stays untouched.
  if (*length < count) {
    *length = count;
    DDSLog_warning(SUB, method, &OUTPUT_TOO_SMALL_sd, member_name != nullptr ? member_name : "<no name>",
                   static_cast<int>(member_id));
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  *length = count;
  // An unstored sequence always leaves here, so the default filling below serves arrays only.
  if (count == 0) {
    return DDS_RETCODE_OK;
  }
  if (stored) {
    // The cursor already stands on the first element, aligned and checked for room, so all
    // elements can be read in one call.
    const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(kind));
    return QEXCdrStream_deserializePrimitiveArray(cdr, array, count, index) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  // A required member the bytes do not hold: its default elements.
  const DDS_TypeCode *element = DDS_TypeCode_content_type(type, &ex);
  if (tcFailed(method, ex, "content_type") || element == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  DDS_TCKind elementKind = DDS_TypeCode_kind(element, &ex);
  if (tcFailed(method, ex, "kind")) {
    return DDS_RETCODE_ERROR;
  }
  // An alias has to be resolved first, or an array of an aliased enumeration would be filled with
  // zeros instead of its first enumerator.
  if (elementKind == DDS_TK_ALIAS) {
    element = DDS_TypeCode_resolve_alias(element, &ex);
    if (tcFailed(method, ex, "resolve_alias") || element == nullptr) {
      return DDS_RETCODE_ERROR;
    }
    elementKind = DDS_TypeCode_kind(element, &ex);
    if (tcFailed(method, ex, "kind")) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (elementKind == DDS_TK_ENUM) {
    DDS_Long first = 0;
    if (!firstEnumerator(element, &first, method)) {
      return DDS_RETCODE_ERROR;
    }
    char *out = static_cast<char *>(array);
    for (DDS_UnsignedLong i = 0; i < count; ++i) {
      // The array is untyped here, so the enumerators are placed by byte offset, 4 bytes apart:
      // element 3 starts at byte 12.
      memcpy(out + size_t{i} * 4, &first, 4);
    }
    return DDS_RETCODE_OK;
  }
  // All-zero bytes represent zero for the integer, boolean and floating kinds alike, so one fill
  // serves them all.
  memset(array, 0, size_t{count} * static_cast<size_t>(size));
  return DDS_RETCODE_OK;
}

// A sequence getter: the count first, then the sequence made long enough and filled.
template <typename Seq, typename E>
DDS_ReturnCode_t getSequence(DDS_DynamicData *self, Seq *seq, const char *member_name, DDS_Long member_id,
                             DDS_TCKind kind, bool java, const char *method, E *(*contiguous)(Seq *),
                             DDS_Long (*maximum)(Seq *), DDS_Boolean (*ensure)(Seq *, DDS_Long, DDS_Long),
                             DDS_Boolean (*setLength)(Seq *, DDS_Long)) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, seq == nullptr, "seq", return DDS_RETCODE_BAD_PARAMETER);
  // This check must come before the first getArray call, which reports a serialized form with the
  // same PRECONDITION_NOT_MET that is read below as a request to grow.
  if (DDS_DynamicData_refuse_serialized_formI(self, method)) return DDS_RETCODE_PRECONDITION_NOT_MET;
  E *buffer = contiguous(seq);
  const DDS_Long max = maximum(seq);
  DDS_UnsignedLong count = max > 0 ? static_cast<DDS_UnsignedLong>(max) : 0;
  // The copy flag is false, so this pass only learns the count, even if the buffer is already
  // large enough.
  DDS_ReturnCode_t rc = getArray(self, buffer, &count, member_name, member_id, kind, DDS_BOOLEAN_FALSE, java, method);
  if (rc == DDS_RETCODE_PRECONDITION_NOT_MET) {
    // Sequence lengths are signed, so a count above INT32_MAX has to be refused before the casts
    // would turn it negative.
    if (count > INT32_MAX ||
        !ensure(seq, static_cast<DDS_Long>(count), static_cast<DDS_Long>(count))) {
      DDSLog_warning(SUB, method, &OUTPUT_TOO_SMALL_sd, member_name != nullptr ? member_name : "<no name>",
                     static_cast<int>(member_id));
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
    // Growing can replace the storage, so the pointer fetched earlier must not be used for the
    // copy. The count from the first pass now serves as the capacity.
    buffer = contiguous(seq);
    rc = getArray(self, buffer, &count, member_name, member_id, kind, DDS_BOOLEAN_TRUE, java, method);
  }
  if (rc == DDS_RETCODE_OK) {
    // An empty member arrives here straight from the first pass with a count of 0, so elements
    // from an earlier use of the sequence do not remain visible.
    setLength(seq, static_cast<DDS_Long>(count));
  }
  return rc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------
#define DD_VALUE_GETTER(NAME, TYPE, SPEC, PATHS)                                                         \
  DDS_ReturnCode_t NAME(DDS_DynamicData *self, TYPE *value_out, const char *member_name, DDS_Long member_id) { \
    return getValue(self, value_out, member_name, member_id, SPEC, PATHS, #NAME);                        \
  }

// Each line defines one public function, whose own name becomes the method shown in the log. The
// last argument says whether the member name may be a path.
DD_VALUE_GETTER(DDS_DynamicData_get_boolean, DDS_Boolean, BOOLEAN_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_char, DDS_Char, CHAR_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_octet, DDS_Octet, OCTET_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_short, DDS_Short, SHORT_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_ushort, DDS_UnsignedShort, USHORT_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_long, DDS_Long, LONG_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_ulong, DDS_UnsignedLong, ULONG_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_longlong, DDS_LongLong, LONGLONG_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_ulonglong, DDS_UnsignedLongLong, ULONGLONG_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_float, DDS_Float, FLOAT_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_double, DDS_Double, DOUBLE_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_longdouble, DDS_LongDouble, LONGDOUBLE_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_wchar, DDS_Wchar, WCHAR_GETTER, true)
DD_VALUE_GETTER(DDS_DynamicData_get_short_java, DDS_Short, SHORT_JAVA_GETTER, false)
DD_VALUE_GETTER(DDS_DynamicData_get_long_java, DDS_Long, LONG_JAVA_GETTER, false)
DD_VALUE_GETTER(DDS_DynamicData_get_longlong_java, DDS_LongLong, LONGLONG_JAVA_GETTER, false)

#undef DD_VALUE_GETTER

// ---------------------------------------------------------------------------------------------
// Arrays and sequences
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DynamicData_get_primitive_arrayI(DDS_DynamicData *self, void *array, DDS_UnsignedLong *length,
                                                      const char *member_name, DDS_Long member_id, DDS_TCKind kind,
                                                      DDS_Boolean copy, const char *function_name) {
  // The copy flag and the function name come from the caller, so a count-only query is possible
  // and log entries name the outer function.
  return getArray(self, array, length, member_name, member_id, kind, copy, false, function_name);
}

DDS_ReturnCode_t DDS_DynamicData_get_primitive_array_javaI(DDS_DynamicData *self, void *array,
                                                           DDS_UnsignedLong *length, const char *member_name,
                                                           DDS_Long member_id, DDS_TCKind kind, DDS_Boolean copy,
                                                           const char *function_name) {
  // Differs from the function above only in the looser Java matching of element kinds.
  return getArray(self, array, length, member_name, member_id, kind, copy, true, function_name);
}

#define DD_ARRAY_GETTER(NAME, TYPE, KIND, JAVA)                                                          \
  DDS_ReturnCode_t NAME(DDS_DynamicData *self, TYPE *array, DDS_UnsignedLong *length, const char *member_name, \
                        DDS_Long member_id) {                                                            \
    return getArray(self, array, length, member_name, member_id, KIND, DDS_BOOLEAN_TRUE, JAVA, #NAME);    \
  }

// These always ask for a copy, so a caller who wants only the count passes a null array and reads
// *length.
DD_ARRAY_GETTER(DDS_DynamicData_get_boolean_array, DDS_Boolean, DDS_TK_BOOLEAN, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_char_array, DDS_Char, DDS_TK_CHAR, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_octet_array, DDS_Octet, DDS_TK_OCTET, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_short_array, DDS_Short, DDS_TK_SHORT, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_ushort_array, DDS_UnsignedShort, DDS_TK_USHORT, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_long_array, DDS_Long, DDS_TK_LONG, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_ulong_array, DDS_UnsignedLong, DDS_TK_ULONG, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_longlong_array, DDS_LongLong, DDS_TK_LONGLONG, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_ulonglong_array, DDS_UnsignedLongLong, DDS_TK_ULONGLONG, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_float_array, DDS_Float, DDS_TK_FLOAT, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_double_array, DDS_Double, DDS_TK_DOUBLE, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_longdouble_array, DDS_LongDouble, DDS_TK_LONGDOUBLE, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_wchar_array, DDS_Wchar, DDS_TK_WCHAR, false)
DD_ARRAY_GETTER(DDS_DynamicData_get_short_array_java, DDS_Short, DDS_TK_SHORT, true)
DD_ARRAY_GETTER(DDS_DynamicData_get_long_array_java, DDS_Long, DDS_TK_LONG, true)
DD_ARRAY_GETTER(DDS_DynamicData_get_longlong_array_java, DDS_LongLong, DDS_TK_LONGLONG, true)

#undef DD_ARRAY_GETTER

#define DD_SEQUENCE_GETTER(NAME, SEQ, KIND, JAVA)                                                         \
  DDS_ReturnCode_t NAME(DDS_DynamicData *self, SEQ *seq, const char *member_name, DDS_Long member_id) {   \
    return getSequence(self, seq, member_name, member_id, KIND, JAVA, #NAME, &SEQ##_get_contiguous_bufferI, \
                       &SEQ##_get_maximum, &SEQ##_ensure_length, &SEQ##_set_length);                     \
  }

DD_SEQUENCE_GETTER(DDS_DynamicData_get_boolean_seq, DDS_BooleanSeq, DDS_TK_BOOLEAN, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_char_seq, DDS_CharSeq, DDS_TK_CHAR, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_octet_seq, DDS_OctetSeq, DDS_TK_OCTET, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_short_seq, DDS_ShortSeq, DDS_TK_SHORT, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_ushort_seq, DDS_UnsignedShortSeq, DDS_TK_USHORT, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_long_seq, DDS_LongSeq, DDS_TK_LONG, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_ulong_seq, DDS_UnsignedLongSeq, DDS_TK_ULONG, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_longlong_seq, DDS_LongLongSeq, DDS_TK_LONGLONG, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_ulonglong_seq, DDS_UnsignedLongLongSeq, DDS_TK_ULONGLONG, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_float_seq, DDS_FloatSeq, DDS_TK_FLOAT, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_double_seq, DDS_DoubleSeq, DDS_TK_DOUBLE, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_longdouble_seq, DDS_LongDoubleSeq, DDS_TK_LONGDOUBLE, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_wchar_seq, DDS_WcharSeq, DDS_TK_WCHAR, false)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_short_seq_java, DDS_ShortSeq, DDS_TK_SHORT, true)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_long_seq_java, DDS_LongSeq, DDS_TK_LONG, true)
DD_SEQUENCE_GETTER(DDS_DynamicData_get_longlong_seq_java, DDS_LongLongSeq, DDS_TK_LONGLONG, true)

#undef DD_SEQUENCE_GETTER

// ---------------------------------------------------------------------------------------------
// The buffer
// ---------------------------------------------------------------------------------------------
DDS_DynamicDataBuffer *DDS_DynamicData_get_bufferI(DDS_DynamicData *self) { return &self->_buffer; }
