/*
 * Walks serialized data in a CDR stream by its type code instead of by generated code. Compact
 * values carry no member ids, so skipCompact recurses through the type to find where a value ends,
 * and the size and count functions build on that walk. Sparse values are lists of records, each
 * with a 2-byte id, a 2-byte length and its content, closed by an end id; the second half finds,
 * counts, frees and reuses those records in place. The stream's current position is the shared
 * state: some functions restore it, others leave it where the walk stopped, and the header
 * functions need it directly after a header.
 */
#include "korvane/dds_dynamic_data_utility.h"

#include <cstdint>

#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "cdr/nonprimitive_collection.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;

// A 16-bit value at the position aligned to align, size-checked; false without moving past the
// stream's end.
bool readUnsignedShort(QEXCdrStream *stream, int align, DDS_UnsignedShort *out) {
  // An align of 1 reads from the position as it stands, which suits callers that have aligned
  // already and recorded the offset. Alignment comes before the size check because padding uses up
  // bytes too.
  if (!QEXCdrStream_align(stream, align) || !QEXCdrStream_checkSize(stream, 2)) {
    return false;
  }
  QEXCdrStream_deserialize2ByteFast(stream, out);
  return true;
}

// Does not align: the caller does that once for a whole header, and the two halves then follow
// each other.
bool writeUnsignedShort(QEXCdrStream *stream, DDS_UnsignedShort value) {
  if (!QEXCdrStream_checkSize(stream, 2)) {
    return false;
  }
  QEXCdrStream_serialize2ByteFast(stream, &value);
  return true;
}

// A stream with no buffer gives a plain false or 0 from the public functions, without a message; a
// null stream pointer is left to their precondition checks.
bool hasStorage(const QEXCdrStream *stream) {
  return QEXCdrStream_getBuffer(stream) != nullptr && QEXCdrStream_getCurrentPosition(stream) != nullptr;
}

// Whether a failure is worth a message: bytes are left that are not what the type says. Running
// into the end of the data is how walks find the last member present.
bool bytesLeft(const QEXCdrStream *stream) { return QEXCdrStream_getRemainder(stream) > 0; }

// A string bound as the CDR string operations take it: the characters and the terminator, in 64
// bits (an unbounded string's bound is INT32_MAX or above), kept within 32 bits.
uint32_t stringMaximum(DDS_UnsignedLong bound) {
  // Widened before adding, since a bound of 4294967295 plus 1 would wrap to 0 in 32 bits and
  // refuse every string. A bound of 10 gives 11; 4294967295 is cut back to 4294967295.
  const uint64_t maximum = static_cast<uint64_t>(bound) + 1;
  return maximum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(maximum);
}

// Used for log arguments, where a missing name becomes an empty string. It has its own exception
// variable, so a failure here does not overwrite the error the caller is handling.
const char *nameOf(const DDS_TypeCode *type) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name = DDS_TypeCode_name(type, &ex);
  return ex == DDS_EXCEPTION_NONE && name != nullptr ? name : "";
}

// As nameOf, for the member at index.
const char *memberNameOf(const DDS_TypeCode *type, DDS_UnsignedLong index) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name = DDS_TypeCode_member_name(type, index, &ex);
  return ex == DDS_EXCEPTION_NONE && name != nullptr ? name : "";
}

// query names the type-code call that failed, so a log line tells which of several lookups in one
// method went wrong.
void typecodeError(const char *method, DDS_ExceptionCode_t ex, const char *query) {
  DDSLog_error(SUB, method, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(ex), query);
}

// The kind of type with aliases followed, the resolved type in *resolved; false (logged under
// method) on a type-code failure. An alias chain is no longer than a type code is deep.
bool resolvedKind(const char *method, const DDS_TypeCode *type, const DDS_TypeCode **resolved, DDS_TCKind *kind) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "kind");
    return false;
  }
  // Each round follows one alias: an alias of an alias of a structure takes two. Past the depth
  // limit content stays null, which becomes a bad type code below, so an alias chain that loops
  // back on itself ends in an error and not in an endless loop.
  for (int32_t depth = 0; *kind == DDS_TK_ALIAS; ++depth) {
    const DDS_TypeCode *content = depth < QEX_CDR_TYPE_CODE_MAX_DEPTH ? DDS_TypeCode_content_type(type, &ex)
                                                                          : nullptr;
    if (ex == DDS_EXCEPTION_NONE && content == nullptr) {
      ex = DDS_EXCEPTION_BAD_TYPECODE;
    }
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "content_type");
      return false;
    }
    type = content;
    *kind = DDS_TypeCode_kind(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "kind");
      return false;
    }
  }
  *resolved = type;
  // The resolved type is stored only on success. The function works on its own copy of type, so
  // callers may pass the same variable as input and as output, and they do.
  return true;
}

// Size and alignment of a primitive kind's compact value; 0 for other kinds.
using PrimitiveLayout = DDS_DynamicDataPrimitiveLayout;
constexpr auto &primitiveLayout = DDS_DynamicDataStream_primitive_layoutI;

// Steps over one primitive without reading it. A layout size of 0 turns away kinds that are not
// primitive; on a failed size check the position may already have moved over padding.
bool skipPrimitive(QEXCdrStream *stream, DDS_TCKind kind) {
  const PrimitiveLayout layout = primitiveLayout(kind);
  if (layout.size == 0 || !QEXCdrStream_align(stream, layout.alignment) ||
      !QEXCdrStream_checkSize(stream, layout.size)) {
    return false;
  }
  QEXCdrStream_skipNByteFast(stream, static_cast<uint32_t>(layout.size));
  return true;
}

// The element count of the sequence at the position when it is within bound; a stored count
// above the bound is malformed data. The position is left aligned to the count.
bool sequenceCountWithinBound(QEXCdrStream *stream, DDS_UnsignedLong bound) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return true;  // the sequence's own read fails at the end of the data
  }
  // Peeked and not read, because the sequence skip that follows has to find the count word still
  // ahead of it. With a bound of 10, a stored 10 passes and 11 is refused.
  return QEXCdrStream_peekUnsignedLong(stream) <= bound;
}

// One wide string: its length word counts the characters and the terminator, at least 1 and at
// most maximum (the CDR skip itself takes any length).
bool skipWideString(QEXCdrStream *stream, uint32_t maximum) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return false;
  }
  // The length is only looked at here; the CDR skip at the end reads the word again from the same
  // place.
  const DDS_UnsignedLong length = QEXCdrStream_peekUnsignedLong(stream);
  // For a bound of 5, maximum is 6 and the accepted lengths are 1 to 6. An empty string still has
  // its terminator, so a length of 0 is malformed.
  if (length == 0 || length > maximum) {
    return false;
  }
  return QEXCdrStream_skipWstring(stream, maximum) != 0;
}

// count wide strings, one after another.
bool skipWideStrings(QEXCdrStream *stream, DDS_UnsignedLong count, uint32_t maximum) {
  // Each round aligns anew, since a string may end off a 4-byte boundary. A count of 0 succeeds
  // without touching the stream.
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    if (!skipWideString(stream, maximum)) {
      return false;
    }
  }
  return true;
}

// Declared ahead because it and skipOwnMembers call each other: a member may itself be a
// structure.
bool skipCompact(QEXCdrStream *stream, const DDS_TypeCode *type);

// A union's selected member index from its discriminator value: by label, else the default
// member; -1 when there is neither. False on a type-code failure.
bool selectedUnionMember(const char *method, const DDS_TypeCode *type, DDS_Long discriminator, DDS_Long *index) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *index = DDS_TypeCode_find_member_by_label(type, discriminator, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "find_member_by_label");
    return false;
  }
  // With labels 1 and 2, a discriminator of 7 matches no label and the type's default index
  // decides. That may be negative too and still counts as success, so callers must test the index
  // before casting it to unsigned.
  if (*index < 0) {
    *index = DDS_TypeCode_default_index(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "default_index");
      return false;
    }
  }
  return true;
}

// Takes one of three routes by element kind: primitives and narrow strings go to the CDR bulk
// skips, wide strings to the loop above, and everything else to a callback that comes back to
// skipCompact for each element. Failing leaves the position somewhere inside the value.
bool skipSequenceOrArray(const char *method, QEXCdrStream *stream, const DDS_TypeCode *type, bool sequence) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
  if (ex == DDS_EXCEPTION_NONE && content == nullptr) {
    ex = DDS_EXCEPTION_BAD_TYPECODE;
  }
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "content_type");
    return false;
  }
  DDS_UnsignedLong count = 0;  // the bound of a sequence, the element count of an array
  if (sequence) {
    count = DDS_TypeCode_length(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "length");
      return false;
    }
  } else {
    count = DDS_TypeCode_element_count(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "element_count");
      return false;
    }
  }
  // Aliases are not followed here, so an alias of a string takes the callback route at the end,
  // where skipCompact resolves it.
  DDS_TCKind contentKind = DDS_TypeCode_kind(content, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "kind");
    return false;
  }
  // The bound is not handed to any of the sequence skips below, so this check is what enforces it.
  // An array stores no count, so it has nothing to compare.
  if (sequence && !sequenceCountWithinBound(stream, count)) {
    if (bytesLeft(stream)) {
      if (DDS_TCKind_is_primitive(contentKind)) {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s, "primitive sequence");
      } else if (contentKind == DDS_TK_STRING || contentKind == DDS_TK_WSTRING) {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s, "string sequence");
      } else {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_OF_TYPE_ss, "sequence", nameOf(content));
      }
    }
    return false;
  }
  if (DDS_TCKind_is_primitive(contentKind)) {
    // The index is cast straight to the CDR enumeration, so both must number the primitive kinds
    // in the same order.
    const auto element = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(contentKind));
    const int ok = sequence ? QEXCdrStream_skipPrimitiveSequence(stream, nullptr, element)
                            : QEXCdrStream_skipPrimitiveArray(stream, count, element);
    if (!ok && bytesLeft(stream)) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s,
                   sequence ? "primitive sequence" : "primitive array");
    }
    return ok != 0;
  }
  if (contentKind == DDS_TK_STRING || contentKind == DDS_TK_WSTRING) {
    // This bound belongs to the element type, not to the collection: for a sequence of at most 4
    // strings of at most 8 characters, count is 4 and bound is 8.
    const DDS_UnsignedLong bound = DDS_TypeCode_length(content, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "length");
      return false;
    }
    int ok = 0;
    if (contentKind == DDS_TK_STRING) {
      ok = sequence ? QEXCdrStream_skipStringSequence(stream, nullptr, stringMaximum(bound), QEX_CDR_CHAR_TYPE)
                    : QEXCdrStream_skipStringArray(stream, count, stringMaximum(bound), QEX_CDR_CHAR_TYPE);
    } else {
      // An array keeps the count from its type, while a sequence replaces it with the one stored
      // in the data. The size test multiplies in 64 bits, because a stored count of 0x40000000
      // times 4 would wrap to 0 in 32 bits and let the loop start on data that cannot hold it.
      DDS_UnsignedLong elements = count;
      if (sequence) {
        // Each wide string takes at least its 4-byte length word.
        ok = QEXCdrStream_readLengthWord(stream, &elements) &&
             QEXCdrStream_checkSize64(stream, static_cast<uint64_t>(elements) * 4);
      } else {
        ok = 1;
      }
      ok = ok && skipWideStrings(stream, elements, stringMaximum(bound));
    }
    if (!ok && bytesLeft(stream)) {
      DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s, sequence ? "string sequence" : "string array");
    }
    return ok != 0;
  }
  // The callback takes its context as a plain void pointer, so const is cast away here.
  // skip_compact_type_element puts it back before using the type.
  void *element = const_cast<DDS_TypeCode *>(content);
  const int ok = sequence ? QEXCdrStream_skipNonPrimitiveSequence(stream, nullptr, 0,
                                                                  DDS_DynamicDataUtility_skip_compact_type_element,
                                                                  0, 1, element, nullptr)
                          : QEXCdrStream_skipNonPrimitiveArray(stream, count, 0,
                                                               DDS_DynamicDataUtility_skip_compact_type_element, 0,
                                                               1, element, nullptr);
  if (!ok && bytesLeft(stream)) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_OF_TYPE_ss, sequence ? "sequence" : "array",
                 nameOf(content));
  }
  return ok != 0;
}

// The members of a structure or value type declared by type itself, in order.
bool skipOwnMembers(const char *method, QEXCdrStream *stream, const DDS_TypeCode *type) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The members of a base type are not walked here; skipCompact steps over the base before it
  // calls this.
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "member_count");
    return false;
  }
  // Nothing in compact data says where a member begins, so the declared order is the only guide
  // and each member starts where the one before it ended. A structure without members succeeds and
  // takes no bytes.
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (ex == DDS_EXCEPTION_NONE && memberType == nullptr) {
      ex = DDS_EXCEPTION_BAD_TYPECODE;
    }
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "member_type");
      return false;
    }
    if (!skipCompact(stream, memberType)) {
      // While a failure deep inside returns outward, each enclosing structure adds its own member
      // name, so the messages read from the innermost member to the outermost.
      if (bytesLeft(stream)) {
        DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_MEMBER_ss, memberNameOf(type, i), nameOf(type));
      }
      return false;
    }
  }
  return true;
}

// The concrete base of a value type, or null when it has none; false on a type-code failure.
bool baseOf(const char *method, const DDS_TypeCode *type, const DDS_TypeCode **base) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *base = DDS_TypeCode_concrete_base_type(type, &ex);
  // A null base is left as it is, not turned into a bad type code as a null member or content type
  // would be: having no base is normal.
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "concrete_base_type");
    return false;
  }
  return true;
}

// Moves the position past one value of type. On failure the position is left inside the value, so
// a caller that wants to try again or measure must save it first, as check_size_compact_type does.
bool skipCompact(QEXCdrStream *stream, const DDS_TypeCode *type) {
  // Logs carry the public function's name, also when the call came through counting or from a
  // nested value.
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_skip_compact_type";
  DDS_TCKind kind = DDS_TK_NULL;
  // type is replaced by what its aliases lead to, so each query and log name below is about the
  // resolved type.
  if (!resolvedKind(METHOD_NAME, type, &type, &kind)) {
    return false;
  }
  if (DDS_TCKind_is_primitive(kind)) {
    return skipPrimitive(stream, kind);
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  switch (kind) {
    case DDS_TK_STRING:
    case DDS_TK_WSTRING: {
      const DDS_UnsignedLong bound = DDS_TypeCode_length(type, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, "length");
        return false;
      }
      const bool wide = kind == DDS_TK_WSTRING;
      // The wide form has its own helper because the length must be checked against the bound
      // before the CDR skip; the narrow form hands the maximum straight to the CDR call.
      const int ok = wide ? skipWideString(stream, stringMaximum(bound))
                          : QEXCdrStream_skipString(stream, stringMaximum(bound));
      if (!ok && bytesLeft(stream)) {
        DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_s, wide ? "wstring" : "string");
      }
      return ok != 0;
    }
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
      return skipSequenceOrArray(METHOD_NAME, stream, type, kind == DDS_TK_SEQUENCE);
    case DDS_TK_UNION: {
      const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
      if (ex == DDS_EXCEPTION_NONE && discriminatorType == nullptr) {
        ex = DDS_EXCEPTION_BAD_TYPECODE;
      }
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, "discriminator_type");
        return false;
      }
      DDS_Long discriminator = 0;
      // The discriminator is needed as a number, not just skipped, since it decides which member's
      // bytes follow.
      if (!DDS_DynamicDataUtility_deserialize_discriminator(stream, discriminatorType, &discriminator)) {
        if (bytesLeft(stream)) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_OF_TYPE_ss, "union discriminator",
                       nameOf(type));
        }
        return false;
      }
      DDS_Long index = -1;
      if (!selectedUnionMember(METHOD_NAME, type, discriminator, &index)) {
        return false;
      }
      if (index < 0) {
        // No member: the union ends after its discriminator.
        DDSLog_local(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_UNKNOWN_DISCRIMINATOR_d, static_cast<int>(discriminator));
        // This is a success, so that an enclosing structure goes on with the member after the
        // union.
        return true;
      }
      // Negative indexes have returned above, so the cast keeps the value.
      const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, static_cast<DDS_UnsignedLong>(index), &ex);
      if (ex == DDS_EXCEPTION_NONE && memberType == nullptr) {
        ex = DDS_EXCEPTION_BAD_TYPECODE;
      }
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, "member_type");
        return false;
      }
      if (!skipCompact(stream, memberType)) {
        if (bytesLeft(stream)) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_MEMBER_ss,
                       memberNameOf(type, static_cast<DDS_UnsignedLong>(index)), nameOf(type));
        }
        return false;
      }
      return true;
    }
    case DDS_TK_VALUE: {
      // Base members come first in the data. Calling skipCompact on the base follows the whole
      // chain: if C extends B and B extends A, the bytes are those of A, then B, then C.
      const DDS_TypeCode *base = nullptr;
      if (!baseOf(METHOD_NAME, type, &base)) {
        return false;
      }
      if (base != nullptr && !skipCompact(stream, base)) {
        if (bytesLeft(stream)) {
          DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_STREAM_ERROR_OF_TYPE_ss, "base type", nameOf(type));
        }
        return false;
      }
      return skipOwnMembers(METHOD_NAME, stream, type);
    }
    case DDS_TK_STRUCT:
      return skipOwnMembers(METHOD_NAME, stream, type);
    case DDS_TK_SPARSE:
      // The walk itself aligns only to 2, while a record list begins on a 4-byte boundary, so the
      // position is aligned here first. A list that runs out without its end marker is a failure.
      return QEXCdrStream_align(stream, 4) && DDS_DynamicDataStream_skip_sparse_typeI(stream);
    // Other kinds fail without a message at this level; an enclosing structure still logs its
    // member when bytes are left.
    default:
      return false;
  }
}

// Whether one compact value of type is complete at the position (the position moves past it).
bool skipsWhole(QEXCdrStream *stream, const DDS_TypeCode *type) { return skipCompact(stream, type); }

DDS_UnsignedLong countCompact(QEXCdrStream *stream, const DDS_TypeCode *type);

// The leading members of a structure or value type's own list that are complete.
DDS_UnsignedLong countOwnMembers(const char *method, QEXCdrStream *stream, const DDS_TypeCode *type,
                                 bool *complete) {
  *complete = false;
  // complete was cleared first, so each early return reports an unfinished list. The count alone
  // cannot show that: a structure without members and one whose first member is cut off both give
  // 0.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    typecodeError(method, ex, "member_count");
    return 0;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, i, &ex);
    if (ex == DDS_EXCEPTION_NONE && memberType == nullptr) {
      ex = DDS_EXCEPTION_BAD_TYPECODE;
    }
    if (ex != DDS_EXCEPTION_NONE) {
      typecodeError(method, ex, "member_type");
      // A type-code failure drops the members counted so far, unlike data that ends early.
      return 0;
    }
    if (!skipsWhole(stream, memberType)) {
      // The index of the first incomplete member is also the number of complete ones before it.
      // Three 4-byte members over 10 bytes give 2: the third would need bytes 8 to 11.
      return i;
    }
  }
  *complete = true;
  return count;
}

// The members of a value type present: its base's (recursively), then its own; the own members
// only follow a complete base.
DDS_UnsignedLong countValueMembers(const char *method, QEXCdrStream *stream, const DDS_TypeCode *type,
                                   bool *complete, int32_t depth) {
  *complete = false;
  const DDS_TypeCode *base = nullptr;
  if (!baseOf(method, type, &base)) {
    return 0;
  }
  DDS_UnsignedLong count = 0;
  if (base != nullptr) {
    DDS_TCKind baseKind = DDS_TK_NULL;
    // The base may be named through an alias, and its resolved kind decides how it is counted.
    if (!resolvedKind(method, base, &base, &baseKind)) {
      return 0;
    }
    bool baseComplete = false;
    // A base that is a value type may have a base of its own, hence the recursion. At the depth
    // limit only the base's own list is counted, which also ends a chain that loops.
    if (baseKind == DDS_TK_VALUE && depth < QEX_CDR_TYPE_CODE_MAX_DEPTH) {
      count = countValueMembers(method, stream, base, &baseComplete, depth + 1);
    } else {
      count = countOwnMembers(method, stream, base, &baseComplete);
    }
    // Derived members lie after the base, so with an incomplete base none of them can be present,
    // and the partial base count is the answer.
    if (!baseComplete) {
      return count;
    }
  }
  // A complete base of 2 members and 3 complete own members give 5; complete then speaks for the
  // own list.
  return count + countOwnMembers(method, stream, type, complete);
}

// Counts how many leading members or elements are wholly present, reading only as far as the first
// that is not. The position is left where the walk stopped.
DDS_UnsignedLong countCompact(QEXCdrStream *stream, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_count_compact_members";
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolvedKind(METHOD_NAME, type, &type, &kind)) {
    return 0;
  }
  if (DDS_TCKind_is_primitive(kind) || kind == DDS_TK_STRING || kind == DDS_TK_WSTRING) {
    // A single value counts as one member, present or not.
    return skipsWhole(stream, type) ? 1 : 0;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  switch (kind) {
    case DDS_TK_UNION: {
      const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(type, &ex);
      if (ex == DDS_EXCEPTION_NONE && discriminatorType == nullptr) {
        ex = DDS_EXCEPTION_BAD_TYPECODE;
      }
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, "discriminator_type");
        return 0;
      }
      DDS_Long discriminator = 0;
      if (!DDS_DynamicDataUtility_deserialize_discriminator(stream, discriminatorType, &discriminator)) {
        return 0;
      }
      DDS_Long index = -1;
      // An unreadable discriminator, a type-code failure and a value that selects no member all
      // give 0; otherwise a union holds one member at most.
      if (!selectedUnionMember(METHOD_NAME, type, discriminator, &index) || index < 0) {
        return 0;
      }
      const DDS_TypeCode *memberType = DDS_TypeCode_member_type(type, static_cast<DDS_UnsignedLong>(index), &ex);
      if (ex == DDS_EXCEPTION_NONE && memberType == nullptr) {
        ex = DDS_EXCEPTION_BAD_TYPECODE;
      }
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, "member_type");
        return 0;
      }
      return skipsWhole(stream, memberType) ? 1 : 0;
    }
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
      if (ex == DDS_EXCEPTION_NONE && content == nullptr) {
        ex = DDS_EXCEPTION_BAD_TYPECODE;
      }
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, "content_type");
        return 0;
      }
      // Only an upper limit: the bound of a sequence or the fixed size of an array. The result is
      // what the data holds, so twelve bytes of 4-byte elements give 3 under a limit of 100.
      const DDS_UnsignedLong most = kind == DDS_TK_SEQUENCE ? DDS_TypeCode_length(type, &ex)
                                                           : DDS_TypeCode_element_count(type, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        typecodeError(METHOD_NAME, ex, kind == DDS_TK_SEQUENCE ? "length" : "element_count");
        return 0;
      }
      DDS_UnsignedLong count = 0;
      // Elements are walked from the position as it stands. No count word is read, for a sequence
      // either, so the position has to be at the first element.
      while (count < most) {
        const char *before = QEXCdrStream_getCurrentPosition(stream);
        if (!skipsWhole(stream, content)) {
          break;
        }
        ++count;
        // Elements that take no bytes (of an empty structure) cannot be told apart by the
        // bytes: one is counted, rather than walking up to an unbounded sequence's bound.
        if (QEXCdrStream_getCurrentPosition(stream) == before) {
          break;
        }
      }
      return count;
    }
    case DDS_TK_VALUE: {
      // The helper needs somewhere to report completeness, but here only the count matters.
      bool complete = false;
      return countValueMembers(METHOD_NAME, stream, type, &complete, 0);
    }
    case DDS_TK_STRUCT: {
      bool complete = false;
      return countOwnMembers(METHOD_NAME, stream, type, &complete);
    }
    // Sparse types end up here as well; their records are counted by count_sparse_membersI.
    default:
      return 0;
  }
}

// One walk over sparse records from the position, for the three walkers: counts every record,
// keeps the highest id that is not free, and tells whether an end marker ended the walk.
struct SparseWalk {
  // Includes free records. Ids 3, free, 7 and 5 give 4 records and a maxId of 7.
  DDS_UnsignedLong records = 0;
  // Stays 0 when the walk passes no member; 0 is the end marker's id and so never a member's.
  DDS_UnsignedShort maxId = 0;
  // Remains false when the data runs out or a record does not fit, which is how skip_sparse_typeI
  // tells a closed list from a cut one.
  bool ended = false;
};

// Steps from header to header without looking at the content: a record with length 8 puts the next
// one 12 bytes on, 4 for the header and 8 for the content. The position must be at a record's id,
// and it is left where the walk stops.
SparseWalk walkSparse(const char *method, QEXCdrStream *stream) {
  SparseWalk walk;
  while (QEXCdrStream_getRemainder(stream) > 0) {
    DDS_UnsignedShort id = 0;
    if (!readUnsignedShort(stream, 2, &id)) {
      break;
    }
    // The end marker is recognised by its id alone; no length is read after it, so the position
    // stays directly behind those 2 bytes.
    if (id == DDS_DYNAMIC_DATA_SPARSE_END_ID) {
      walk.ended = true;
      break;
    }
    DDS_UnsignedShort length = 0;
    // An id without a length, or a length that reaches past the data, is a broken record and not
    // an ordinary end, so this exit warns. What was counted before it is still returned.
    if (!readUnsignedShort(stream, 2, &length) ||
        !QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(length))) {
      DDSLog_warning(SUB, method, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "walk sparse type -- inconsistent?");
      break;
    }
    ++walk.records;
    // A free record is a hole, not a member, so its id must not pass for the highest one in use.
    if (id != DDS_DYNAMIC_DATA_SPARSE_FREE_ID && id > walk.maxId) {
      walk.maxId = id;
    }
  }
  return walk;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compact values
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DynamicDataUtility_skip_compact_type(QEXCdrStream *stream, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_skip_compact_type";
  // The condition names the failure, not the requirement: a null stream or type takes the return
  // given last.
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || type == (0), return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  return skipCompact(stream, type) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Has the signature the CDR collection skips expect of an element callback. endpoint_data is the
// element's type code, put there by skipSequenceOrArray; the remaining arguments play no part.
int DDS_DynamicDataUtility_skip_compact_type_element(void *endpoint_data, QEXCdrStream *stream,
                                                     int /*skip_encapsulation*/, int /*skip_sample*/,
                                                     void * /*endpoint_plugin_qos*/) {
  return DDS_DynamicDataUtility_skip_compact_type(stream, static_cast<const DDS_TypeCode *>(endpoint_data));
}

DDS_UnsignedLong DDS_DynamicDataUtility_check_size_compact_type(QEXCdrStream *stream, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_check_size_compact_type";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || type == (0), return 0);
  if (!hasStorage(stream)) {
    return 0;
  }
  // The size is measured from here, so padding before the value is included: a 4-byte value
  // aligned to 4 and begun at offset 2 measures 6. The same value can therefore measure
  // differently at another position.
  char *start = QEXCdrStream_getCurrentPosition(stream);
  // Stays 0 when the value is incomplete, which looks the same as a value that takes no bytes.
  DDS_UnsignedLong size = 0;
  if (skipCompact(stream, type)) {
    size = static_cast<DDS_UnsignedLong>(QEXCdrStream_getCurrentPosition(stream) - start);
  }
  // Restored after success and failure alike, so measuring does not disturb the caller's place.
  QEXCdrStream_setCurrentPosition(stream, start);
  return size;
}

DDS_UnsignedLong DDS_DynamicDataUtility_count_compact_members(QEXCdrStream *stream, const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_count_compact_members";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || type == (0), return 0);
  if (!hasStorage(stream)) {
    return 0;
  }
  // Unlike the size check, this does not put the position back; a caller that goes on to read the
  // value has to save it first.
  return countCompact(stream, type);
}

// Reads a discriminator of any supported width and widens it to DDS_Long, the form in which labels
// are looked up. out_val is written only on success.
DDS_Boolean DDS_DynamicDataUtility_deserialize_discriminator(QEXCdrStream *stream, const DDS_TypeCode *type,
                                                             DDS_Long *out_val) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_deserialize_discriminator";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || type == (0) || out_val == (0), return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolvedKind(METHOD_NAME, type, &type, &kind)) {
    return DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_SHORT:
    case DDS_TK_USHORT: {
      // The kind decides how the same bits widen: 0xFFFF becomes -1 for a short and 65535 for an
      // unsigned short. Mixing them up would select the wrong label.
      DDS_UnsignedShort raw = 0;
      if (!readUnsignedShort(stream, 2, &raw)) {
        return DDS_BOOLEAN_FALSE;
      }
      *out_val = kind == DDS_TK_SHORT ? static_cast<DDS_Long>(static_cast<DDS_Short>(raw)) : static_cast<DDS_Long>(raw);
      return DDS_BOOLEAN_TRUE;
    }
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_ENUM:
    case DDS_TK_WCHAR: {
      if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
        return DDS_BOOLEAN_FALSE;
      }
      // All 32 bits are kept, so an unsigned value of 4294967295 comes out as -1; the label lookup
      // is given it in that form.
      DDS_UnsignedLong raw = 0;
      QEXCdrStream_deserialize4ByteFast(stream, &raw);
      *out_val = static_cast<DDS_Long>(raw);
      return DDS_BOOLEAN_TRUE;
    }
    case DDS_TK_BOOLEAN:
    case DDS_TK_OCTET:
    case DDS_TK_CHAR: {
      // One byte needs no alignment.
      if (!QEXCdrStream_checkSize(stream, 1)) {
        return DDS_BOOLEAN_FALSE;
      }
      // A char is widened through signed char explicitly, since plain char is signed on some
      // platforms and unsigned on others. The byte 0x80 becomes -128 for a char and 128 for an
      // octet or boolean.
      DDS_Octet raw = 0;
      QEXCdrStream_deserialize1ByteFast(stream, &raw);
      *out_val = kind == DDS_TK_CHAR ? static_cast<DDS_Long>(static_cast<signed char>(raw)) : static_cast<DDS_Long>(raw);
      return DDS_BOOLEAN_TRUE;
    }
    default:
      // Float discriminators among them: a float is no discriminator kind.
      return DDS_BOOLEAN_FALSE;
  }
}

// Writes with the same widths and alignment as deserialize_discriminator reads. The two switches
// have to change together, or a union's bytes would be read at the wrong place.
DDS_Boolean DDS_DynamicDataUtility_serialize_discriminator(QEXCdrStream *stream, const DDS_TypeCode *type,
                                                           DDS_Long value) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_serialize_discriminator";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0) || type == (0), return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!resolvedKind(METHOD_NAME, type, &type, &kind)) {
    return DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_SHORT:
    case DDS_TK_USHORT: {
      if (!QEXCdrStream_align(stream, 2) || !QEXCdrStream_checkSize(stream, 2)) {
        return DDS_BOOLEAN_FALSE;
      }
      // Only the low 16 bits are written: -1 becomes 0xFFFF, which reads back as -1 for a short
      // and as 65535 for an unsigned short.
      const auto raw = static_cast<DDS_UnsignedShort>(static_cast<DDS_UnsignedLong>(value) & 0xFFFFu);
      QEXCdrStream_serialize2ByteFast(stream, &raw);
      return DDS_BOOLEAN_TRUE;
    }
    case DDS_TK_LONG:
    case DDS_TK_ULONG:
    case DDS_TK_ENUM:
    case DDS_TK_WCHAR: {
      if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
        return DDS_BOOLEAN_FALSE;
      }
      // The cast keeps the bit pattern, so a negative value comes back unchanged when read.
      const auto raw = static_cast<DDS_UnsignedLong>(value);
      QEXCdrStream_serialize4ByteFast(stream, &raw);
      return DDS_BOOLEAN_TRUE;
    }
    case DDS_TK_BOOLEAN:
    case DDS_TK_OCTET:
    case DDS_TK_CHAR: {
      if (!QEXCdrStream_checkSize(stream, 1)) {
        return DDS_BOOLEAN_FALSE;
      }
      // As for 16 bits: -1 is stored as 0xFF, and a char reads it back as -1.
      const auto raw = static_cast<DDS_Octet>(static_cast<DDS_UnsignedLong>(value) & 0xFFu);
      QEXCdrStream_serialize1ByteFast(stream, &raw);
      return DDS_BOOLEAN_TRUE;
    }
    default:
      // Refused as when read: a float discriminator would be written but never read back.
      return DDS_BOOLEAN_FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// Sparse records
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DynamicDataUtility_goto_sparse_member_id(QEXCdrStream *stream, DDS_UnsignedShort memberId,
                                                         DDS_UnsignedShort *length, DDS_UnsignedLong *headerOffset) {
  // Searches from the position to the first record with memberId. On success with a length
  // requested, the position is at the record's content, where the remove and reset functions need
  // it. headerOffset receives the offset of the matching id, or of the end marker when the list
  // has no match; it is left alone when the data runs out first.
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_goto_sparse_member_id";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (!QEXCdrStream_align(stream, 4)) {
    return DDS_BOOLEAN_FALSE;
  }
  // Taken before the id is read, so that it names the start of the header and not the byte after
  // the id.
  int32_t idOffset = QEXCdrStream_getCurrentPositionOffset(stream);
  DDS_UnsignedShort id = 0;
  if (!readUnsignedShort(stream, 1, &id)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The match is tested before the end marker, so a search for the end id itself finds the marker
  // and succeeds. Callers that must not treat the marker as a record have to rule that id out
  // beforehand.
  while (id != memberId) {
    if (id == DDS_DYNAMIC_DATA_SPARSE_END_ID) {
      if (headerOffset != nullptr) {
        *headerOffset = static_cast<DDS_UnsignedLong>(idOffset);
      }
      return DDS_BOOLEAN_FALSE;
    }
    DDS_UnsignedShort contentLength = 0;
    // A length that cannot be read or that reaches past the data ends the search; there is no way
    // to find the next header without it.
    if (!readUnsignedShort(stream, 2, &contentLength) ||
        !QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(contentLength))) {
      return DDS_BOOLEAN_FALSE;
    }
    // Aligned apart from the read, so that the offset recorded next includes any padding.
    if (!QEXCdrStream_align(stream, 2)) {
      return DDS_BOOLEAN_FALSE;
    }
    idOffset = QEXCdrStream_getCurrentPositionOffset(stream);
    if (!readUnsignedShort(stream, 1, &id)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  if (headerOffset != nullptr) {
    *headerOffset = static_cast<DDS_UnsignedLong>(idOffset);
  }
  // With no length requested, the position stays 2 bytes into the header, at the length word, and
  // not at the content.
  if (length != nullptr) {
    if (!readUnsignedShort(stream, 2, length)) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Passes no length, so on success the position is between the record's id and its length word.
DDS_Boolean DDS_DynamicDataUtility_move_to_sparse_member(QEXCdrStream *stream, DDS_UnsignedShort member_id) {
  return DDS_DynamicDataUtility_goto_sparse_member_id(stream, member_id, nullptr, nullptr);
}

DDS_UnsignedLong DDS_DynamicDataUtility_count_sparse_membersI(QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_count_sparse_membersI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return 0);
  if (!hasStorage(stream)) {
    return 0;
  }
  // Free records are included, so after a removal the result stays the same. The position is not
  // restored.
  return walkSparse(METHOD_NAME, stream).records;
}

DDS_UnsignedShort DDS_DynamicDataStream_max_sparse_member_idI(QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_max_sparse_member_idI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return 0);
  if (!hasStorage(stream)) {
    return 0;
  }
  // Returns 0 for a list without members as well as for a stream without storage.
  return walkSparse(METHOD_NAME, stream).maxId;
}

DDS_Boolean DDS_DynamicDataStream_skip_sparse_typeI(QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_skip_sparse_typeI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  return walkSparse(METHOD_NAME, stream).ended ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Looks for the first free record that can hold length content bytes, counting the free records
// directly behind it as part of it. On success the position is at that record's header, ready to
// be overwritten, and not at its content.
DDS_Boolean DDS_DynamicDataUtility_goto_free_sparse_spaceI(QEXCdrStream *stream, DDS_UnsignedShort length) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_goto_free_sparse_spaceI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  for (;;) {
    DDS_UnsignedShort freeLength = 0;
    DDS_UnsignedLong headerOffset = 0;
    // Each round searches on from the position, so records already found too small are not visited
    // again. Reaching the end marker ends the search with false.
    if (!DDS_DynamicDataUtility_goto_sparse_member_id(stream, DDS_DYNAMIC_DATA_SPARSE_FREE_ID, &freeLength,
                                                      &headerOffset)) {
      return DDS_BOOLEAN_FALSE;
    }
    // At most 65532: the joining stops before a run would pass what one record holds.
    const DDS_UnsignedLong usable =
        freeLength + static_cast<DDS_UnsignedLong>(
                         DDS_DynamicDataUtility_check_following_sparse_extra_spaceI(stream, freeLength));
    // Looking for 20 bytes, a free record of 8 followed by a free one of 12 gives 8 + (4 + 12) =
    // 24, because the second header becomes usable space. The 4 bytes over turn into a free record
    // with no content.
    if (usable >= length) {
      if (usable > length &&
          !DDS_DynamicDataUtility_split_sparse_empty_spaceI(stream, length,
                                                            static_cast<DDS_UnsignedShort>(usable - length))) {
        return DDS_BOOLEAN_FALSE;
      }
      // The found record's own header has not been changed: its length still reads freeLength
      // until the caller writes a header for the new member here.
      QEXCdrStream_setCurrentPosition(stream, QEXCdrStream_getBuffer(stream) + headerOffset);
      return DDS_BOOLEAN_TRUE;
    }
    // Steps over the whole joined run, not just the first record, since its parts were already
    // counted together and found too small.
    if (!QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(usable))) {
      return DDS_BOOLEAN_FALSE;
    }
  }
}

// Adds up the free records that directly follow the current content, headers included, without
// changing them. The position must be at the start of that content, and content_length itself is
// not part of the result.
DDS_UnsignedShort DDS_DynamicDataUtility_check_following_sparse_extra_spaceI(QEXCdrStream *stream,
                                                                             DDS_UnsignedShort content_length) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_check_following_sparse_extra_spaceI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return 0);
  if (!hasStorage(stream)) {
    return 0;
  }
  char *start = QEXCdrStream_getCurrentPosition(stream);
  DDS_UnsignedLong total = 0;
  DDS_UnsignedShort current = content_length;
  for (;;) {
    DDS_UnsignedShort id = 0;
    DDS_UnsignedShort next = 0;
    // The order matters: step over the current content, then read the id, and read a length only
    // if the record is free. The first thing that fails ends the run, and what was added so far
    // stands.
    if (!QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(current)) ||
        !readUnsignedShort(stream, 2, &id) || id != DDS_DYNAMIC_DATA_SPARSE_FREE_ID ||
        !readUnsignedShort(stream, 2, &next)) {
      break;
    }
    // Joined, the run is one record again: its content may not pass 65532 bytes.
    const DDS_UnsignedLong joined = static_cast<DDS_UnsignedLong>(content_length) + total + 4 + next;
    // Compared in 32 bits, as a 16-bit sum could wrap. After content of 65000, a free record of
    // 1000 would make 66004, so it stays a separate record.
    if (joined > DDS_DYNAMIC_DATA_SPARSE_MAX_CONTENT) {
      break;
    }
    // The 4 header bytes count because they become content once the records are joined.
    total += 4 + static_cast<DDS_UnsignedLong>(next);
    current = next;
  }
  QEXCdrStream_setCurrentPosition(stream, start);
  // The limit above keeps total within 16 bits, so the cast loses nothing.
  return static_cast<DDS_UnsignedShort>(total);
}

// Marks the tail of an empty stretch as a free record, so that walks can step over it. The
// position must be at the start of the content; used and spare should be multiples of 4, because
// headers are aligned to 4 and their sizes are checked for it.
DDS_Boolean DDS_DynamicDataUtility_split_sparse_empty_spaceI(QEXCdrStream *stream, DDS_UnsignedShort used,
                                                             DDS_UnsignedShort spare) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_split_sparse_empty_spaceI";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  // Less than 4 bytes cannot hold a header, so there is nothing to write, and that is no failure.
  if (spare < 4) {
    return DDS_BOOLEAN_TRUE;
  }
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  char *start = QEXCdrStream_getCurrentPosition(stream);
  DDS_Boolean ok = DDS_BOOLEAN_FALSE;
  if (QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(used))) {
    // The new header comes out of the spare bytes: a spare of 24 becomes a 4-byte header and 20
    // bytes of free content.
    ok = QEXCdrStream_write_param_header(stream, DDS_DYNAMIC_DATA_SPARSE_FREE_ID,
                                         static_cast<DDS_UnsignedShort>(spare - 4));
  }
  // Put back whether or not the header was written, since the caller still works from the
  // content's start.
  QEXCdrStream_setCurrentPosition(stream, start);
  return ok;
}

DDS_Boolean DDS_DynamicDataUtility_remove_current_sparse_member(QEXCdrStream *stream) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_remove_current_sparse_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  // The 0 means that the length is kept. It has to be: later walks use it to step over the freed
  // record, and it tells goto_free_sparse_spaceI how much room there is.
  return QEXCdrStream_reset_sparse_member_header(stream, DDS_DYNAMIC_DATA_SPARSE_FREE_ID, 0);
}

DDS_Boolean DDS_DynamicDataUtility_remove_sparse_member(QEXCdrStream *stream, DDS_UnsignedShort member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataUtility_remove_sparse_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  // Id 0 is the list's end marker, no record: freeing it would join the bytes after the list.
  if (member_id == DDS_DYNAMIC_DATA_SPARSE_END_ID) {
    return DDS_BOOLEAN_FALSE;
  }
  // The value is not used, but asking for it makes the search read past the length word. The
  // removal steps back 4 bytes to reach the id, so without this it would write in the wrong place.
  DDS_UnsignedShort length = 0;
  if (!DDS_DynamicDataUtility_goto_sparse_member_id(stream, member_id, &length, nullptr)) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_DynamicDataUtility_remove_current_sparse_member(stream);
}

// ---------------------------------------------------------------------------------------------
// Sparse record headers
// ---------------------------------------------------------------------------------------------
DDS_Boolean QEXCdrStream_write_param_header(QEXCdrStream *stream, DDS_UnsignedShort member_id,
                                            DDS_UnsignedShort member_size) {
  const char *const METHOD_NAME = "QEXCdrStream_write_param_header";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  // Content sizes are multiples of 4, so that the header after the content falls on a 4-byte
  // boundary again.
  DDSLog_precondition(SUB, METHOD_NAME, (member_size & 0x03) != 0, return DDS_BOOLEAN_FALSE);
  // Moves to the boundary first, so the position afterwards is 4 bytes past the aligned start: at
  // the content.
  if (!hasStorage(stream) || !QEXCdrStream_align(stream, 4)) {
    return DDS_BOOLEAN_FALSE;
  }
  return writeUnsignedShort(stream, member_id) && writeUnsignedShort(stream, member_size) ? DDS_BOOLEAN_TRUE
                                                                                         : DDS_BOOLEAN_FALSE;
}

DDS_Boolean QEXCdrStream_reset_sparse_member_header(QEXCdrStream *stream, DDS_UnsignedShort new_id,
                                                    DDS_UnsignedShort new_size) {
  const char *const METHOD_NAME = "QEXCdrStream_reset_sparse_member_header";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, (new_size & 0x03) != 0, return DDS_BOOLEAN_FALSE);
  if (!hasStorage(stream)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The position must be directly behind an existing header, at the record's content, and it is
  // returned there at the end.
  char *end = QEXCdrStream_getCurrentPosition(stream);
  if (!QEXCdrStream_incrementCurrentPosition(stream, -4)) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream_serialize2ByteFast(stream, &new_id);
  // A new_size of 0 leaves the stored length alone, so this function cannot set a length to 0;
  // reset_sparse_member_size can.
  if (new_size != 0) {
    QEXCdrStream_serialize2ByteFast(stream, &new_size);
  }
  QEXCdrStream_setCurrentPosition(stream, end);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean QEXCdrStream_reset_sparse_member_size(QEXCdrStream *stream, DDS_UnsignedShort new_size) {
  const char *const METHOD_NAME = "QEXCdrStream_reset_sparse_member_size";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD_NAME, (new_size & 0x03) != 0, return DDS_BOOLEAN_FALSE);
  // Goes back over the length word only, so the id stays as it is. Writing the 2 bytes brings the
  // position back to where it was, which is why it is not saved.
  if (!hasStorage(stream) || !QEXCdrStream_incrementCurrentPosition(stream, -2)) {
    return DDS_BOOLEAN_FALSE;
  }
  QEXCdrStream_serialize2ByteFast(stream, &new_size);
  return DDS_BOOLEAN_TRUE;
}

DDS_UnsignedLong QEXCdrStream_peekUnsignedLong(QEXCdrStream *stream) {
  const char *const METHOD_NAME = "QEXCdrStream_peekUnsignedLong";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return 0);
  // Returns 0 on failure, the same as a stored 0, so callers that must tell them apart check
  // alignment and size themselves beforehand.
  if (!hasStorage(stream) || !QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) {
    return 0;
  }
  DDS_UnsignedLong value = 0;
  // Saved after aligning: the value is not consumed, but padding in front of it is.
  char *at = QEXCdrStream_getCurrentPosition(stream);
  QEXCdrStream_deserialize4ByteFast(stream, &value);
  QEXCdrStream_setCurrentPosition(stream, at);
  return value;
}
