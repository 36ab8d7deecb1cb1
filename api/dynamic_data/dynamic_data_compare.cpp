// Comparison of DynamicData samples in place: two stream cursors over samples of one type walk
// their members in step and compare the stored bytes value by value (each in its own byte order),
// and a member that one sample does not store counts as equal when the other one holds its
// default value.
//
// Stored bytes may come from a peer: a stored length above the type's bound is malformed and makes
// the comparison false, and a count of complex elements above the bytes that remain (each element
// takes at least one byte) is refused before any element is walked.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_compare.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_search.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "korvane/cdr/stream.h"
#include "korvane/dds_dynamic_data_utility.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"

namespace {

// Decides equality by recursion over two cursors. DDS_DynamicData_equal checks the samples, then
// looks up self's members in other by id and hands the pairs to
// DDS_DynamicDataStream_equal_member, which compares simple values itself and sends structured
// ones to DDS_DynamicDataStream_equal_subtype, which calls it back for the members inside. When
// one side has no bytes left, the is_default functions walk the other side alone. Optional-member
// nodes travel down beside the cursors. A member comparison puts its cursors back where they
// stood, and the walks rely on this to step to the next member.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0x4;

const QEXLogMessage LOG_DIFFERENT_TYPES = {QEXLog_makeId(M, G, 0x2E0), "parameters have different types\n"};

constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

QEXCdrStream *cdrOf(DDS_DynamicDataStream *stream) { return &stream->_cdr_stream; }

// An empty remainder stands for a value that is not stored. DDS_DynamicData_equal produces this
// state on purpose by moving a cursor to the end of its buffer.
bool bytesRemain(DDS_DynamicDataStream *stream) {
  QEXCdrStream *cdr = cdrOf(stream);
  return QEXCdrStream_getBuffer(cdr) != nullptr && QEXCdrStream_getRemainder(cdr) > 0;
}

using Width = DDS_DynamicDataPrimitiveLayout;
constexpr auto &fixedWidth = DDS_DynamicDataStream_primitive_layoutI;

// A bound as the CDR collection operations take it (plus_one for strings, whose length counts the
// terminator), within 32 bits.
uint32_t maximumOf(DDS_UnsignedLong bound, bool plus_one) {
  // The sum is made in 64 bits so that it cannot wrap. A string bound of 10 gives 11, while a
  // bound of 0xFFFFFFFF would give 0x100000000 and is cut to 0xFFFFFFFF instead of becoming 0.
  const uint64_t maximum = static_cast<uint64_t>(bound) + (plus_one ? 1 : 0);
  return maximum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(maximum);
}

bool kindOf(const DDS_TypeCode *type, DDS_TCKind *kind, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(type, &ex);
  return !tcFailed(method, ex, "kind");
}

// The member type the search stands on and its kind.
bool memberTypeOf(DDS_DynamicDataStream *stream, const DDS_TypeCode **type, DDS_TCKind *kind, const char *method) {
  *type = DDS_DynamicDataSearch_get_member_type(&stream->search);
  return *type != nullptr && kindOf(*type, kind, method);
}

// Whether the member the search stands on is required by its declaring type (array and sequence
// elements always are).
bool isRequired(DDS_DynamicDataStream *stream, bool *required, const char *method) {
  // The return value tells whether the question could be answered, and required carries the
  // answer. Where the search names no declaring type, the current type takes its place.
  const DDS_TypeCode *declaring =
      stream->search.declaring_type != nullptr ? stream->search.declaring_type : stream->search.curr_type;
  DDS_TCKind kind = DDS_TK_NULL;
  if (declaring == nullptr || !kindOf(declaring, &kind, method)) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // An alias is followed first, because the member query below is made just for the four kinds
  // with declared members, and an unresolved alias would fall into the branch that reports
  // required.
  if (kind == DDS_TK_ALIAS) {
    declaring = DDS_TypeCode_resolve_alias(declaring, &ex);
    if (tcFailed(method, ex, "resolve_alias") || declaring == nullptr || !kindOf(declaring, &kind, method)) {
      return false;
    }
  }
  if (kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE) {
    const DDS_Boolean is_required = DDS_TypeCode_is_member_required(
        declaring, static_cast<DDS_UnsignedLong>(stream->search.member_index), &ex);
    if (tcFailed(method, ex, "is_member_required")) {
      return false;
    }
    *required = is_required != 0;
  } else {
    *required = true;
  }
  return true;
}

// The child of parent standing for member id (children are kept in id order).
DDS_DynamicDataOptionalNode *childFor(DDS_DynamicDataOptionalNode *parent, DDS_Long id) {
  // A null parent gives null, so callers can go down the tree without testing whether a branch
  // exists.
  if (parent == nullptr) {
    return nullptr;
  }
  // The id order lets the search stop early: with children 2, 5 and 9, looking for 4 ends at 5.
  for (DDS_DynamicDataOptionalNode *node = parent->child; node != nullptr && node->member_id <= id;
       node = node->next) {
    if (node->member_id == id) {
      return node;
    }
  }
  return nullptr;
}

// Elements are numbered from 1, so position 0 has id 1 and position 4 has id 5. For other
// containers the id comes from the member the search stands on, and position is ignored.
DDS_Long memberIdOf(DDS_DynamicDataStream *stream, DDS_TCKind containerKind, DDS_UnsignedLong position) {
  if (containerKind == DDS_TK_ARRAY || containerKind == DDS_TK_SEQUENCE) {
    return static_cast<DDS_Long>(position + 1);
  }
  return DDS_DynamicDataSearch_get_member_id(&stream->search);
}

// The size check has to follow the alignment, because padding uses up bytes too: with 5 bytes left
// and 3 of them padding, a 4-byte value does not fit.
bool alignedWith(QEXCdrStream *cdr, Width width) {
  return QEXCdrStream_align(cdr, width.alignment) && QEXCdrStream_checkSize(cdr, width.size);
}

// Both cursors are aligned and checked for room before the bytes are touched, so a value cut short
// on either side gives false. Width must be 1, 2, 4, 8 or 16, as a size that is not listed is
// compared as 16 bytes.
bool equalFixed(QEXCdrStream *one, QEXCdrStream *two, Width width) {
  if (!alignedWith(one, width) || !alignedWith(two, width)) {
    return false;
  }
  switch (width.size) {
    case 1:
      return QEXCdrStream_equal1ByteFromStreamFast(one, two) != 0;
    case 2:
      return QEXCdrStream_equal2ByteFromStreamFast(one, two) != 0;
    case 4:
      return QEXCdrStream_equal4ByteFromStreamFast(one, two) != 0;
    case 8:
      return QEXCdrStream_equal8ByteFromStreamFast(one, two) != 0;
    default:
      return QEXCdrStream_equal16ByteFromStreamFast(one, two) != 0;
  }
}

bool zeroFixed(QEXCdrStream *cdr, Width width) {
  if (!alignedWith(cdr, width)) {
    return false;
  }
  switch (width.size) {
    case 1:
      return QEXCdrStream_equalZero1ByteFast(cdr) != 0;
    case 2:
      return QEXCdrStream_equalZero2ByteFast(cdr) != 0;
    case 4:
      return QEXCdrStream_equalZero4ByteFast(cdr) != 0;
    case 8:
      return QEXCdrStream_equalZero8ByteFast(cdr) != 0;
    default:
      return QEXCdrStream_equalZero16ByteFast(cdr) != 0;
  }
}

// Reads an unsigned 32-bit value at the next 4-byte boundary and moves past it. On failure the
// cursor may already have moved over padding, so callers work on a copy or under KeepPosition.
bool readWord(QEXCdrStream *cdr, DDS_UnsignedLong *value) {
  if (!QEXCdrStream_align(cdr, 4) || !QEXCdrStream_checkSize(cdr, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(cdr, value);
  return true;
}

bool boundOf(const DDS_TypeCode *type, DDS_UnsignedLong *bound, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *bound = DDS_TypeCode_length(type, &ex);
  return !tcFailed(method, ex, "length");
}

// The element type of a sequence or array (aliases resolved when resolve) and its kind.
bool elementOf(const DDS_TypeCode *type, bool resolve, const DDS_TypeCode **element, DDS_TCKind *kind,
               const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
  if (tcFailed(method, ex, "content_type") || content == nullptr || !kindOf(content, kind, method)) {
    return false;
  }
  if (resolve && *kind == DDS_TK_ALIAS) {
    content = DDS_TypeCode_resolve_alias(content, &ex);
    if (tcFailed(method, ex, "resolve_alias") || content == nullptr || !kindOf(content, kind, method)) {
      return false;
    }
  }
  *element = content;
  return true;
}

// The ordinal of the first enumerator of an enumeration type.
bool firstEnumerator(const DDS_TypeCode *enumType, DDS_Long *ordinal, const char *method, const char *query) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *ordinal = DDS_TypeCode_member_ordinal(enumType, 0, &ex);
  return !tcFailed(method, ex, query);
}

// Leaves a cursor where it stood (position and alignment origin) when the scope ends.
class KeepPosition {
 public:
  // Just the position and the alignment origin are saved; changes to the search state need
  // push_state and pop_state. The cursor must outlive this object, which keeps a pointer into it.
  explicit KeepPosition(DDS_DynamicDataStream *stream)
      : cdr_(cdrOf(stream)), position_(cdr_->_currentPosition), offset_(cdr_->_relativeOffset) {}
  ~KeepPosition() {
    cdr_->_currentPosition = position_;
    cdr_->_relativeOffset = offset_;
  }
  KeepPosition(const KeepPosition &) = delete;
  KeepPosition &operator=(const KeepPosition &) = delete;

 private:
  QEXCdrStream *cdr_;
  char *position_;
  int64_t offset_;
};

bool discriminatorOf(DDS_DynamicDataStream *stream, const DDS_TypeCode *unionType, DDS_Long *value,
                     const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *discriminatorType = DDS_TypeCode_discriminator_type(unionType, &ex);
  if (tcFailed(method, ex, "discriminator_type")) {
    return false;
  }
  // The discriminator is read from a copy of the cursor, which leaves the real one in front of it
  // for first_member to read again.
  QEXCdrStream peek = *cdrOf(stream);
  return DDS_DynamicDataUtility_deserialize_discriminator(&peek, discriminatorType, value) != 0;
}

// The stored element count of a sequence of complex elements, checked against the bound and
// against the bytes that follow it.
bool complexSequenceLength(DDS_DynamicDataStream *stream, DDS_UnsignedLong bound, DDS_UnsignedLong *length) {
  // Leaves the cursor behind the length word. With 3 bytes left after it, a length of 5 is refused
  // even if the bound allows it.
  QEXCdrStream *cdr = cdrOf(stream);
  return readWord(cdr, length) && *length <= bound &&
         static_cast<int64_t>(*length) <= static_cast<int64_t>(QEXCdrStream_getRemainder(cdr));
}

// Whether the string (wide string) at the position is well formed: 1 <= L <= maximum, its L
// characters present and the last one 0. Nothing moves.
bool wellFormedString(const QEXCdrStream *cdr, uint32_t maximum, int32_t width) {
  QEXCdrStream peek = *cdr;
  DDS_UnsignedLong length = 0;
  // A length of 0 is malformed because the terminator counts: an empty string has length 1.
  if (!readWord(&peek, &length) || length == 0 || length > maximum) {
    return false;
  }
  // The product needs 64 bits: a wide length of 0x40000000 takes 0x100000000 bytes, which would
  // wrap to 0 and pass the check.
  const uint64_t bytes = static_cast<uint64_t>(length) * static_cast<uint64_t>(width);
  if (bytes > static_cast<uint64_t>(QEXCdrStream_getRemainder(&peek))) {
    return false;
  }
  // This is the start of the last character. For "abc" the length is 4 and the offset is 3; for a
  // wide length of 3 it is offset 8 of 12, and the four bytes there must be 0.
  const char *last = QEXCdrStream_getCurrentPosition(&peek) + (bytes - static_cast<uint64_t>(width));
  for (int32_t i = 0; i < width; ++i) {
    if (last[i] != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Compares the member both searches stand on: optional state first, then absence, then the stored
// bytes by kind. The type is taken from stream1 alone, so both cursors must stand on the same
// member of equal types. Node1 and node2 are the tree records of this member, or null. With
// union_branch the optional checks are skipped, because the discriminator has already selected the
// member.
DDS_Boolean DDS_DynamicDataStream_equal_member(DDS_DynamicDataStream *stream1, DDS_DynamicDataStream *stream2,
                                               DDS_DynamicDataOptionalNode *node1, DDS_DynamicDataOptionalNode *node2,
                                               DDS_Boolean check_optional, DDS_Boolean union_branch) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_equal_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream1 == (0) || stream2 == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TypeCode *type = nullptr;
  DDS_TCKind kind = DDS_TK_NULL;
  if (!memberTypeOf(stream1, &type, &kind, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (check_optional && !union_branch) {
    // A member set on one side with no node on the other differs, whatever the bytes say.
    if ((node1 != nullptr && node1->is_set && node2 == nullptr) ||
        (node2 != nullptr && node2->is_set && node1 == nullptr)) {
      return DDS_BOOLEAN_FALSE;
    }
    bool required = true;
    if (!isRequired(stream1, &required, METHOD_NAME)) {
      return DDS_BOOLEAN_FALSE;
    }
    // An optional member without a node on either side is unset in both, so the bytes are not
    // looked at.
    if (!required && node1 == nullptr && node2 == nullptr) {
      return DDS_BOOLEAN_TRUE;
    }
  }
  const bool remain1 = bytesRemain(stream1);
  const bool remain2 = bytesRemain(stream2);
  // With bytes on one side alone, that side has to hold the default: a stored long of 0 equals an
  // absent one, a stored 7 does not. Two absent values are equal.
  if (!remain1 || !remain2) {
    if (remain1) {
      return DDS_DynamicDataStream_is_default_member(stream1, node1, check_optional, union_branch);
    }
    if (remain2) {
      return DDS_DynamicDataStream_is_default_member(stream2, node2, check_optional, union_branch);
    }
    return DDS_BOOLEAN_TRUE;
  }
  // From here on the cursors move. These objects put them back on every return below, and the
  // caller steps to the next member from there.
  KeepPosition keep1(stream1);
  KeepPosition keep2(stream2);
  QEXCdrStream *cdr1 = cdrOf(stream1);
  QEXCdrStream *cdr2 = cdrOf(stream2);
  const Width width = fixedWidth(kind);
  if (width.size > 0) {
    return equalFixed(cdr1, cdr2, width) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_STRING:
    case DDS_TK_WSTRING: {
      DDS_UnsignedLong bound = 0;
      if (!boundOf(type, &bound, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      const int32_t charWidth = kind == DDS_TK_STRING ? 1 : 4;
      // Both strings are checked before the comparison, so malformed data gives false even if the
      // bytes on both sides agree. The maximum includes the terminator: a bound of 10 admits a
      // length of 11.
      if (!wellFormedString(cdr1, maximumOf(bound, true), charWidth) ||
          !wellFormedString(cdr2, maximumOf(bound, true), charWidth)) {
        return DDS_BOOLEAN_FALSE;
      }
      const int equal = kind == DDS_TK_STRING
                            ? QEXCdrStream_equalStringFromStream(cdr1, cdr2, maximumOf(bound, true))
                            : QEXCdrStream_equalWstringFromStream(cdr1, cdr2, maximumOf(bound, true));
      return equal != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      // Count 0 means that the number of members is not given, and the walk ends when the members
      // run out.
      return DDS_DynamicDataStream_equal_subtype(stream1, stream2, 0, node1, node2, check_optional);
    case DDS_TK_UNION: {
      DDS_Long discriminator1 = 0;
      DDS_Long discriminator2 = 0;
      // Different discriminators settle the result before the searches go down into the union.
      // Equal ones select the same member on both sides, so one id serves both below.
      if (!discriminatorOf(stream1, type, &discriminator1, METHOD_NAME) ||
          !discriminatorOf(stream2, type, &discriminator2, METHOD_NAME) || discriminator1 != discriminator2) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_DynamicDataStreamState state1{};
      DDS_DynamicDataStreamState state2{};
      // The result is collected in a variable instead of being returned early, because both states
      // must be popped before the function leaves.
      DDS_DynamicDataStream_push_state(stream1, &state1);
      DDS_DynamicDataStream_push_state(stream2, &state2);
      // first_member reads the discriminator and selects the member it stands for.
      bool equal = DDS_DynamicDataStream_first_member(stream1) && DDS_DynamicDataStream_first_member(stream2);
      if (equal) {
        const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream1->search);
        equal = DDS_DynamicDataStream_equal_member(stream1, stream2, childFor(node1, id), childFor(node2, id),
                                                   check_optional, DDS_BOOLEAN_TRUE) != 0;
      }
      DDS_DynamicDataStream_pop_state(stream2, &state2);
      DDS_DynamicDataStream_pop_state(stream1, &state1);
      return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_SEQUENCE: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      DDS_UnsignedLong bound = 0;
      if (!elementOf(type, false, &element, &elementKind, METHOD_NAME) || !boundOf(type, &bound, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      if (elementKind == DDS_TK_ALIAS) {
        if (!elementOf(type, true, &element, &elementKind, METHOD_NAME)) {
          return DDS_BOOLEAN_FALSE;
        }
      }
      if (DDS_TCKind_is_primitive(elementKind) || elementKind == DDS_TK_ENUM) {
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_equalPrimitiveSequenceFromStream(cdr1, cdr2, nullptr, maximumOf(bound, false), index) != 0
                   ? DDS_BOOLEAN_TRUE
                   : DDS_BOOLEAN_FALSE;
      }
      DDS_UnsignedLong length1 = 0;
      DDS_UnsignedLong length2 = 0;
      if (!complexSequenceLength(stream1, bound, &length1) || !complexSequenceLength(stream2, bound, &length2) ||
          length1 != length2) {
        return DDS_BOOLEAN_FALSE;
      }
      // Length 0 has to be answered here: passed on as a count, it would mean an unknown number of
      // members and start an open walk.
      return length1 == 0 ? DDS_BOOLEAN_TRUE
                          : DDS_DynamicDataStream_equal_subtype(stream1, stream2, length1, node1, node2,
                                                                check_optional);
    }
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      if (!elementOf(type, true, &element, &elementKind, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      // An array has no length word in the data, so the count comes from the type. A count of 0 is
      // answered below without a walk, for the same reason as with sequences.
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "element_count")) {
        return DDS_BOOLEAN_FALSE;
      }
      if (DDS_TCKind_is_primitive(elementKind) || elementKind == DDS_TK_ENUM) {
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_equalPrimitiveArrayFromStream(cdr1, cdr2, count, index) != 0 ? DDS_BOOLEAN_TRUE
                                                                                          : DDS_BOOLEAN_FALSE;
      }
      return count == 0 ? DDS_BOOLEAN_TRUE
                        : DDS_DynamicDataStream_equal_subtype(stream1, stream2, count, node1, node2, check_optional);
    }
    case DDS_TK_SPARSE: {
      if (!QEXCdrStream_align(cdr1, 4) || !QEXCdrStream_checkSize(cdr1, 2) || !QEXCdrStream_align(cdr2, 4) ||
          !QEXCdrStream_checkSize(cdr2, 2)) {
        return DDS_BOOLEAN_FALSE;
      }
      char *start1 = QEXCdrStream_getCurrentPosition(cdr1);
      char *start2 = QEXCdrStream_getCurrentPosition(cdr2);
      // Counting moves the cursors through the records, which is why the start positions are saved
      // before and restored after.
      const DDS_UnsignedLong count1 = DDS_DynamicDataUtility_count_sparse_membersI(cdr1);
      const DDS_UnsignedLong count2 = DDS_DynamicDataUtility_count_sparse_membersI(cdr2);
      // Equal counts are required because the walk looks up the first value's ids in the second:
      // with members 1 and 2 against 1, 2 and 3 it would find both and miss the extra one.
      if (count1 != count2) {
        return DDS_BOOLEAN_FALSE;
      }
      QEXCdrStream_setCurrentPosition(cdr1, start1);
      QEXCdrStream_setCurrentPosition(cdr2, start2);
      // The alignment origin moves to the start of the sparse value for the walk; KeepPosition
      // brings the old one back.
      QEXCdrStream_resetAlignment(cdr1);
      QEXCdrStream_resetAlignment(cdr2);
      return DDS_DynamicDataStream_equal_subtype(stream1, stream2, count1, node1, node2, check_optional);
    }
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
      return DDS_BOOLEAN_FALSE;
  }
}

// Walks the members or elements of the value both searches stand on, compares them pair by pair
// with DDS_DynamicDataStream_equal_member and stops at the first difference. Count is the number
// expected; 0 means unknown, and the walk then goes on until stream1 has no next member. Members
// of a sparse value are looked up by id in stream2, while other containers are stepped through on
// both sides together. Node1 and node2 belong to the container, and their children to its members.
DDS_Boolean DDS_DynamicDataStream_equal_subtype(DDS_DynamicDataStream *stream1, DDS_DynamicDataStream *stream2,
                                                DDS_UnsignedLong count, DDS_DynamicDataOptionalNode *node1,
                                                DDS_DynamicDataOptionalNode *node2, DDS_Boolean check_optional) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_equal_subtype";
  DDSLog_precondition(SUB, METHOD_NAME, stream1 == (0) || stream2 == (0), return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStreamState state1{};
  DDS_DynamicDataStreamState state2{};
  DDS_DynamicDataStream_push_state(stream1, &state1);
  DDS_DynamicDataStream_push_state(stream2, &state2);
  // The kind is read after the push, so it is that of the value being walked and not of the
  // container around it.
  const DDS_TCKind containerKind = DDS_DynamicDataSearch_get_kind(&stream1->search);
  const bool sparse = containerKind == DDS_TK_SPARSE;
  DDS_DynamicDataOptionalNode *parent1 = check_optional ? node1 : nullptr;
  DDS_DynamicDataOptionalNode *parent2 = check_optional ? node2 : nullptr;
  bool equal = true;
  // If stream1 has no member, the values are equal when stream2 has none either, which is how two
  // empty sparse values end.
  if (!DDS_DynamicDataStream_first_member(stream1)) {
    equal = !DDS_DynamicDataStream_first_member(stream2);
  } else {
    DDS_Long id = memberIdOf(stream1, containerKind, 0);
    // In a sparse value the records may be stored in any order: every member of the second value,
    // the first one included, is found by its id.
    bool positioned = false;
    if (sparse) {
      // The lookup starts from the saved beginning of the value, because the wanted record may lie
      // before the current position.
      DDS_DynamicDataStream_reset_state(cdrOf(stream2), &state2);
      // Sparse ids take 16 bits. The range test keeps the cast from changing the id: 0x10001 would
      // become 1 and find another member.
      positioned = id > 0 && id <= 0xFFFF &&
                   DDS_DynamicDataStream_goto_sparse_member_idI(stream2, static_cast<DDS_UnsignedShort>(id));
      if (positioned) {
        QEXCdrStream_resetAlignment(cdrOf(stream2));
      }
    } else {
      positioned = DDS_DynamicDataStream_first_member(stream2) != 0;
    }
    if (!positioned) {
      if (sparse) {
        DDSLog_local(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "from self", static_cast<int>(id));
      }
      equal = false;
    } else {
      equal = DDS_DynamicDataStream_equal_member(stream1, stream2, childFor(parent1, id), childFor(parent2, id),
                                                 check_optional, DDS_BOOLEAN_FALSE) != 0;
    }
    // The first pair is done, so i starts at 1; with count 3 the loop compares positions 1 and 2.
    for (DDS_UnsignedLong i = 1; equal && (count == 0 || i < count); ++i) {
      // Running out of members is the regular end when count is 0, but a known count that is not
      // reached means missing elements and makes the values different.
      if (!DDS_DynamicDataStream_next_member(stream1)) {
        equal = count == 0;
        break;
      }
      id = memberIdOf(stream1, containerKind, i);
      if (sparse) {
        DDS_DynamicDataStream_reset_state(cdrOf(stream2), &state2);
        if (id <= 0 || id > 0xFFFF ||
            !DDS_DynamicDataStream_goto_sparse_member_idI(stream2, static_cast<DDS_UnsignedShort>(id))) {
          DDSLog_local(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "from self", static_cast<int>(id));
          equal = false;
          break;
        }
        QEXCdrStream_resetAlignment(cdrOf(stream2));
      } else if (!DDS_DynamicDataStream_next_member(stream2)) {
        equal = false;
        break;
      }
      equal = DDS_DynamicDataStream_equal_member(stream1, stream2, childFor(parent1, id), childFor(parent2, id),
                                                 check_optional, DDS_BOOLEAN_FALSE) != 0;
    }
  }
  // Every path after the push comes through here, so that both searches return to the member they
  // stood on.
  DDS_DynamicDataStream_pop_state(stream2, &state2);
  DDS_DynamicDataStream_pop_state(stream1, &state1);
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Tells whether a stored member equals its default: zero for numbers, the first enumerator for
// enumerations, empty for strings and sequences, and default members throughout for structures and
// arrays. A member without bytes counts as default, which is decided before its type is looked up.
// The cursor is left where it stood. Node, check_optional and union_branch mean the same as in the
// comparison of two members.
DDS_Boolean DDS_DynamicDataStream_is_default_member(DDS_DynamicDataStream *stream, DDS_DynamicDataOptionalNode *node,
                                                    DDS_Boolean check_optional, DDS_Boolean union_branch) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_is_default_member";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  if (!bytesRemain(stream)) {
    return DDS_BOOLEAN_TRUE;
  }
  const DDS_TypeCode *type = nullptr;
  DDS_TCKind kind = DDS_TK_NULL;
  if (!memberTypeOf(stream, &type, &kind, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (check_optional && !union_branch) {
    // A set optional member is not default even if its value is zero, whereas one that is not set
    // is default without a look at its bytes.
    if (node != nullptr && node->is_set) {
      return DDS_BOOLEAN_FALSE;
    }
    bool required = true;
    if (!isRequired(stream, &required, METHOD_NAME)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (!required) {
      return DDS_BOOLEAN_TRUE;
    }
  }
  KeepPosition keep(stream);
  QEXCdrStream *cdr = cdrOf(stream);
  // Enumerations are settled before the zero test, because their default is the first enumerator:
  // if that has ordinal 5, a stored 5 is default and a stored 0 is not.
  if (kind == DDS_TK_ENUM) {
    DDS_Long first = 0;
    DDS_UnsignedLong stored = 0;
    if (!firstEnumerator(type, &first, METHOD_NAME, "DDS_TypeCode_member_ordinal")) {
      return DDS_BOOLEAN_FALSE;
    }
    if (!readWord(cdr, &stored)) {
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DESERIALIZATION_ERROR_s, "enum value");
      return DDS_BOOLEAN_FALSE;
    }
    // The cast restores the sign, so a stored 0xFFFFFFFF matches an ordinal of -1.
    return static_cast<DDS_Long>(stored) == first ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  const Width width = fixedWidth(kind);
  if (width.size > 0) {
    return zeroFixed(cdr, width) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  switch (kind) {
    case DDS_TK_STRING:
      return QEXCdrStream_equalZeroString(cdr) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    case DDS_TK_WSTRING:
      return QEXCdrStream_equalZeroWstring(cdr) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      return DDS_DynamicDataStream_is_default_subtype(stream, 0, node, check_optional);
    case DDS_TK_UNION: {
      DDS_Long discriminator = 0;
      if (!discriminatorOf(stream, type, &discriminator, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_Long memberIndex = DDS_TypeCode_find_member_by_label(type, discriminator, &ex);
      if (tcFailed(METHOD_NAME, ex, "find_member_by_label")) {
        return DDS_BOOLEAN_FALSE;
      }
      const DDS_Long defaultIndex = DDS_TypeCode_default_index(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "default_index")) {
        return DDS_BOOLEAN_FALSE;
      }
      // A default index of -1 means the union has no default branch. Then index 0 or a
      // discriminator that matches no label goes on to the check of the selected member, while
      // index 2, for example, gives false here.
      if (defaultIndex == -1 && memberIndex != 0 && memberIndex != -1) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_DynamicDataStreamState state{};
      DDS_DynamicDataStream_push_state(stream, &state);
      bool isDefault = DDS_DynamicDataStream_first_member(stream) != 0;
      if (isDefault) {
        const DDS_Long id = DDS_DynamicDataSearch_get_member_id(&stream->search);
        isDefault = DDS_DynamicDataStream_is_default_member(stream, check_optional ? childFor(node, id) : nullptr,
                                                            check_optional, DDS_BOOLEAN_TRUE) != 0;
      }
      DDS_DynamicDataStream_pop_state(stream, &state);
      return isDefault ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_SEQUENCE: {
      DDS_UnsignedLong length = 0;
      // A length that cannot be read gives false rather than counting as empty.
      return readWord(cdr, &length) && length == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *element = nullptr;
      DDS_TCKind elementKind = DDS_TK_NULL;
      if (!elementOf(type, true, &element, &elementKind, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(type, &ex);
      if (tcFailed(METHOD_NAME, ex, "element_count")) {
        return DDS_BOOLEAN_FALSE;
      }
      if (elementKind == DDS_TK_ENUM) {
        DDS_Long first = 0;
        if (!firstEnumerator(element, &first, METHOD_NAME, "member_ordinal")) {
          return DDS_BOOLEAN_FALSE;
        }
        // Enumeration elements are read one at a time, since the zero test for primitive arrays
        // would miss a first enumerator other than 0.
        for (DDS_UnsignedLong i = 0; i < count; ++i) {
          DDS_UnsignedLong stored = 0;
          if (!readWord(cdr, &stored) || static_cast<DDS_Long>(stored) != first) {
            return DDS_BOOLEAN_FALSE;
          }
        }
        return DDS_BOOLEAN_TRUE;
      }
      if (DDS_TCKind_is_primitive(elementKind)) {
        const auto index = static_cast<QEXCdrPrimitiveType>(DDS_TCKind_to_primitive_index(elementKind));
        return QEXCdrStream_equalZeroPrimitiveArray(cdr, count, index) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
      }
      return count == 0 ? DDS_BOOLEAN_TRUE : DDS_DynamicDataStream_is_default_subtype(stream, count, node, check_optional);
    }
    case DDS_TK_SPARSE:
      // The first 16-bit word, at a 4-byte boundary, must be 0; the room for it is checked before
      // it is read.
      return QEXCdrStream_align(cdr, 4) && QEXCdrStream_align(cdr, 2) && QEXCdrStream_checkSize(cdr, 2) &&
                     QEXCdrStream_equalZero2ByteFast(cdr) != 0
                 ? DDS_BOOLEAN_TRUE
                 : DDS_BOOLEAN_FALSE;
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "unexpected kind");
      return DDS_BOOLEAN_FALSE;
  }
}

// Walks one value with the same count rule as DDS_DynamicDataStream_equal_subtype and stops at the
// first member that is not default. Array elements get ids from 1 and other members their own, so
// that the matching child node goes down with them.
DDS_Boolean DDS_DynamicDataStream_is_default_subtype(DDS_DynamicDataStream *stream, DDS_UnsignedLong count,
                                                     DDS_DynamicDataOptionalNode *node, DDS_Boolean check_optional) {
  const char *const METHOD_NAME = "DDS_DynamicDataStream_is_default_subtype";
  DDSLog_precondition(SUB, METHOD_NAME, stream == (0), return DDS_BOOLEAN_FALSE);
  DDS_DynamicDataStreamState state{};
  DDS_DynamicDataStream_push_state(stream, &state);
  const DDS_TCKind containerKind = DDS_DynamicDataSearch_get_kind(&stream->search);
  DDS_DynamicDataOptionalNode *parent = check_optional ? node : nullptr;
  bool isDefault = true;
  // Without a first member the value is default if no number was expected; a known count means
  // that elements are missing.
  if (!DDS_DynamicDataStream_first_member(stream)) {
    isDefault = count == 0;
  } else {
    DDS_Long id = memberIdOf(stream, containerKind, 0);
    isDefault =
        DDS_DynamicDataStream_is_default_member(stream, childFor(parent, id), check_optional, DDS_BOOLEAN_FALSE) != 0;
    for (DDS_UnsignedLong i = 1; isDefault && (count == 0 || i < count); ++i) {
      if (!DDS_DynamicDataStream_next_member(stream)) {
        isDefault = count == 0;
        break;
      }
      id = memberIdOf(stream, containerKind, i);
      isDefault = DDS_DynamicDataStream_is_default_member(stream, childFor(parent, id), check_optional,
                                                          DDS_BOOLEAN_FALSE) != 0;
    }
  }
  DDS_DynamicDataStream_pop_state(stream, &state);
  return isDefault ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Whole samples
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_DynamicData_equal(DDS_DynamicData *self, DDS_DynamicData *other) {
  const char *const METHOD_NAME = "DDS_DynamicData_equal";
  // A sample equals itself without a walk, even while it holds a serialized form, as this comes
  // before that refusal. Two null pointers do not match here and end in the parameter check with
  // false.
  if (self != nullptr && self == other) {
    return DDS_BOOLEAN_TRUE;
  }
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD_NAME, other == nullptr, "other", return DDS_BOOLEAN_FALSE);
  if (DDS_DynamicData_refusedAsSerializedI(self, METHOD_NAME) ||
      DDS_DynamicData_refusedAsSerializedI(other, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (self->_type == nullptr || other->_type == nullptr) {
    if (self->_type != other->_type) {
      DDSLog_warning(SUB, METHOD_NAME, &LOG_DIFFERENT_TYPES);
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_BOOLEAN_TRUE;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Boolean sameType = DDS_TypeCode_equal(self->_type, other->_type, &ex);
  if (tcFailed(METHOD_NAME, ex, "equal")) {
    return DDS_BOOLEAN_FALSE;
  }
  if (!sameType) {
    DDSLog_warning(SUB, METHOD_NAME, &LOG_DIFFERENT_TYPES);
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TCKind kind = DDS_TypeCode_kind(self->_type, &ex);
  if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_kind")) {
    return DDS_BOOLEAN_FALSE;
  }
  // The kind behind the alias is needed below to number elements and to recognize a union.
  if (kind == DDS_TK_ALIAS) {
    const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(self->_type, &ex);
    if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_resolve_alias") || resolved == nullptr) {
      return DDS_BOOLEAN_FALSE;
    }
    kind = DDS_TypeCode_kind(resolved, &ex);
    if (tcFailed(METHOD_NAME, ex, "DDS_TypeCode_kind")) {
      return DDS_BOOLEAN_FALSE;
    }
  }
  const DDS_UnsignedLong count = DDS_DynamicData_get_member_count(self);
  // Comparing the counts first lets the walk run over self alone, because a surplus member in
  // other has already been caught.
  if (count != DDS_DynamicData_get_member_count(other)) {
    return DDS_BOOLEAN_FALSE;
  }
  if (count == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  DDS_DynamicDataStream selfStream;
  DDS_DynamicDataStream otherStream;
  DDS_DynamicDataStream_setup(&selfStream, self, DDS_BOOLEAN_TRUE);
  DDS_DynamicDataStream_setup(&otherStream, other, DDS_BOOLEAN_TRUE);
  // The count promised members, so a cursor that finds none is logged as an internal error and the
  // result is false.
  if (!DDS_DynamicDataStream_first_member(&selfStream)) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "init self_stream");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DynamicDataStream_first_member(&otherStream)) {
    DDSLog_warning(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_INTERNAL_ERROR_s, "init other_stream");
    return DDS_BOOLEAN_FALSE;
  }
  const bool followTrees = self->_optional_tree != nullptr;
  const bool isUnion = kind == DDS_TK_UNION;
  // Both samples hold count members (a struct's or value type's declared ones, an array's or
  // sequence's elements, a union's or sparse value's stored ones): the walk visits no more.
  for (DDS_UnsignedLong visited = 0; visited < count; ++visited) {
    const DDS_Long id = kind == DDS_TK_ARRAY || kind == DDS_TK_SEQUENCE
                            ? static_cast<DDS_Long>(visited + 1)
                            : DDS_DynamicDataSearch_get_member_id(&selfStream.search);
    DDS_DynamicDataOptionalNode *selfNode = followTrees ? childFor(self->_optional_node, id) : nullptr;
    DDS_DynamicDataOptionalNode *otherNode = followTrees ? childFor(other->_optional_node, id) : nullptr;
    // The lookup in other starts from the beginning for each member, so the two samples may store
    // their members in different order.
    DDS_DynamicDataStream_reset_position(&otherStream);
    if (!DDS_DynamicDataStream_goto_member(&otherStream, nullptr, id)) {
      // An optional member the other sample does not store differs from a set one; when neither
      // sample has it set, the member comparison sees two absent values.
      if (!DDS_DynamicDataSearch_is_member_required(&otherStream.search) &&
          (!followTrees || (selfNode != nullptr && selfNode->is_set))) {
        DDSLog_local(SUB, METHOD_NAME, &DDS_LOG_DYNAMIC_DATA_FIELD_NOT_FOUND_sd, "from self", static_cast<int>(id));
        return DDS_BOOLEAN_FALSE;
      }
      // Not stored: compared with the member's default value.
      QEXCdrStream *cdr = cdrOf(&otherStream);
      // Moving the cursor to the end makes bytesRemain false, and the member comparison then tests
      // self's value against its default. Without a buffer that is already the case.
      if (QEXCdrStream_getBuffer(cdr) != nullptr) {
        QEXCdrStream_setCurrentPosition(cdr, QEXCdrStream_getBuffer(cdr) + QEXCdrStream_getBufferLength(cdr));
      }
    }
    if (!DDS_DynamicDataStream_equal_member(&selfStream, &otherStream, selfNode, otherNode,
                                            followTrees ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
                                            isUnion ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE)) {
      return DDS_BOOLEAN_FALSE;
    }
    if (!DDS_DynamicDataStream_next_member(&selfStream)) {
      return DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Returns true, after logging, when the sample is locked on a serialized form, which the
// comparison does not walk as members. A null sample is not refused, so a parameter check has to
// catch it.
bool DDS_DynamicData_refusedAsSerializedI(const DDS_DynamicData *self, const char *method) {
  static const QEXLogMessage LOG_SERIALIZED_FORM = {QEXLog_makeId(M, G, 0x2E1), "sample holds a serialized form\n"};
  if (self == nullptr || !self->_buffer._locked) {
    return false;
  }
  DDSLog_error(SUB, method, &LOG_SERIALIZED_FORM);
  return true;
}
