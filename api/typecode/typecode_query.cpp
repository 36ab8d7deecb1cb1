// The field queries of type codes: argument, kind and index checks in front of the core's
// accessors, which read either form. Nothing here logs; the core logs its own refusals.
#include <cstdint>

#include "korvane/dds_typecode.h"
#include "types/type_code.h"

namespace {

// Kind sets as bit masks (the kinds run from 0 to 23, and the two raw-byte kinds).
constexpr uint64_t kindBit(uint32_t kind) {
  // The range test comes before the shift, so a large kind never shifts by 64 or more, which C++
  // leaves undefined. The two raw-byte kinds take the spare bits 40 and 41, clear of bits 0 to 23.
  // A kind that is none of these maps to 0 and so matches no mask.
  return kind <= 23u                       ? (uint64_t{1} << kind)
         : kind == QEX_CDR_TK_RAW_BYTES       ? (uint64_t{1} << 40)
         : kind == QEX_CDR_TK_RAW_BYTES_KEYED ? (uint64_t{1} << 41)
                                              : 0;
}
// Ors the bits of its arguments together: kinds(1, 3) gives bits 1 and 3, the value 10. The fold
// has no start value, so an empty argument list does not compile.
template <typename... K>
constexpr uint64_t kinds(K... k) {
  return (kindBit(k) | ...);
}

// Query::kind compares this value as a whole instead of masking with it. A kind that has no bit of
// its own therefore still passes; with a plain mask test it would be refused, since kindBit gives
// 0 for it.
constexpr uint64_t ANY_KIND = ~uint64_t{0};
// An alias has a name but no members here, so it is in this set and not in the next one. The
// queries do not step through aliases: asking one for its member count gives BAD_KIND, and a
// caller has to go through DDS_TypeCode_content_type first.
constexpr uint64_t NAMED = kinds(DDS_TK_STRUCT, DDS_TK_UNION, DDS_TK_ENUM, DDS_TK_ALIAS, DDS_TK_VALUE, DDS_TK_SPARSE);
constexpr uint64_t WITH_MEMBERS = kinds(DDS_TK_STRUCT, DDS_TK_UNION, DDS_TK_ENUM, DDS_TK_VALUE, DDS_TK_SPARSE);
// The sets with members less the enum. The queries on member types, ids, flags and representations
// accept this set, so an enum gets BAD_KIND from them while its member names and ordinals stay
// readable.
constexpr uint64_t AGGREGATES = kinds(DDS_TK_STRUCT, DDS_TK_UNION, DDS_TK_VALUE, DDS_TK_SPARSE);
// The union is left out, so its visibility query fails with BAD_KIND, whereas the flags query
// accepts a union and answers 0.
constexpr uint64_t WITH_VISIBILITY = kinds(DDS_TK_STRUCT, DDS_TK_VALUE, DDS_TK_SPARSE);
// DDS_TypeCode_length and DDS_TypeCode_length_refI both use this mask, which keeps the readable
// and the writable length open to the same kinds.
constexpr uint64_t BOUNDED = kinds(DDS_TK_STRING, DDS_TK_WSTRING, DDS_TK_SEQUENCE, DDS_TK_ARRAY, DDS_TK_RAW_BYTES,
                                   DDS_TK_RAW_BYTES_KEYED);
constexpr uint64_t WITH_CONTENT = kinds(DDS_TK_SEQUENCE, DDS_TK_ARRAY, DDS_TK_ALIAS);
// In the record form a base, a content type and a union's discriminator type live in the same
// field, _typeCode. The kind check against this set, WITH_CONTENT or the union kind decides which
// of the meanings applies.
constexpr uint64_t WITH_BASE = kinds(DDS_TK_STRUCT, DDS_TK_VALUE, DDS_TK_SPARSE);

// The record form reports a negative length here. Callers need this test before they touch a
// record's fields, and they rule out a null type code before calling it.
inline bool isSerialized(const DDS_TypeCode *tc) { return QEXCdrTypeCode_length(tc) >= 0; }

// One query's checks, in their fixed order; each returns false once a check has failed and stored
// its code.
class Query {
 public:
  // The caller's code is cleared once, here; the later steps write to it only when they fail. A
  // result of 0 or null with DDS_EXCEPTION_NONE is therefore a real answer and not a failure. The
  // code pointer may be null.
  Query(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) : self_(self), ex_(ex) {
    if (ex_ != nullptr) *ex_ = DDS_EXCEPTION_NONE;
  }

  // Returns false so that a check can end in "return fail(...)". It overwrites a code stored
  // earlier, so callers stop at the first failure or store the same code again.
  bool fail(DDS_ExceptionCode_t code) {
    if (ex_ != nullptr) *ex_ = code;
    return false;
  }

  // The type code is not null, its kind can be read and is among the accepted ones.
  bool kind(uint64_t accepted) {
    // The null test has to come first, because the reads after it are given the pointer.
    if (self_ == nullptr) return fail(DDS_EXCEPTION_BAD_PARAMETER);
    // This fills kind_, on which k(), sparse() and representation() depend, so kind() must be the
    // first check of a query. Before it has run, kind_ is DDS_TK_NULL and sparse() answers false.
    if (!QEXCdrTypeCode_get_kind(self_, &kind_)) return fail(DDS_EXCEPTION_BAD_TYPECODE);
    if (accepted != ANY_KIND && (kindBit(kind_) & accepted) == 0) return fail(DDS_EXCEPTION_BAD_KIND);
    return true;
  }

  // The member index lies below the member count. The core takes signed indexes: a count beyond
  // their range is a type code that cannot be read.
  bool member(DDS_UnsignedLong index) {
    uint32_t count = 0;
    if (!QEXCdrTypeCode_get_member_count(self_, &count)) return fail(DDS_EXCEPTION_BAD_TYPECODE);
    // With a count of 3 the indexes 0 to 2 pass and 3 gives BOUNDS; with a count of 0 no index
    // passes.
    if (index >= count) return fail(DDS_EXCEPTION_BOUNDS);
    // This is reached only with an index below the count. With a count of 3,000,000,000, index
    // 2,500,000,000 gives BAD_TYPECODE, index 7 is accepted, and index 3,000,000,000 has already
    // given BOUNDS. The test also keeps the cast below from turning negative.
    if (index > static_cast<DDS_UnsignedLong>(INT32_MAX)) return fail(DDS_EXCEPTION_BAD_TYPECODE);
    member_ = static_cast<int32_t>(index);
    return true;
  }

  // The representation index lies below the member's representation count (one, the member
  // itself, unless the type is sparse).
  bool representation(DDS_UnsignedLong index) {
    // The preset count of 1 lets just index 0 through for a type that is not sparse. The sparse
    // read uses member_, so member() must have passed before. A sparse member with no
    // representations refuses index 0 too, with BOUNDS.
    uint16_t count = 1;
    if (kind_ == DDS_TK_SPARSE && !QEXCdrTypeCode_get_representation_count(self_, member_, &count)) {
      return fail(DDS_EXCEPTION_BAD_TYPECODE);
    }
    if (index >= count) return fail(DDS_EXCEPTION_BOUNDS);
    representation_ = static_cast<int32_t>(index);
    return true;
  }

  // A core read: 1 passes, 0 is a type code that cannot be read.
  bool core(int ok) { return ok ? true : fail(DDS_EXCEPTION_BAD_TYPECODE); }
  // Hands the pointer back unchanged, null included, so a caller can return it directly and the
  // code is already stored. Callers that pass a bare nullptr must name T, which cannot be deduced
  // from it.
  template <typename T>
  T *pointer(T *p) {
    if (p == nullptr) fail(DDS_EXCEPTION_BAD_TYPECODE);
    return p;
  }

  const DDS_TypeCode *self() const { return self_; }
  DDS_TCKind k() const { return kind_; }
  int32_t i() const { return member_; }
  int32_t j() const { return representation_; }
  bool sparse() const { return kind_ == DDS_TK_SPARSE; }

 private:
  const DDS_TypeCode *self_;
  DDS_ExceptionCode_t *ex_;
  DDS_TCKind kind_ = DDS_TK_NULL;
  int32_t member_ = 0;
  int32_t representation_ = 0;
};

// The core hands out const pointers; the interface's results are the type code's own nested
// records, which the caller may pass on as it passes the type code itself.
inline DDS_TypeCode *mutableTc(const DDS_TypeCode *tc) { return const_cast<DDS_TypeCode *>(tc); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Kind tests
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_TCKind_is_aggregation(DDS_TCKind kind) {
  // There is no code to report through here: an unknown kind has no bit and simply answers false.
  return (kindBit(kind) & AGGREGATES) != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TCKind_is_primitive(DDS_TCKind kind) {
  // The enum is added next to the core's own test, in step with DDS_TCKind_to_primitive_index,
  // which gives the enum an index as well.
  return QEXCdrTypeCodeUtils_isPrimitiveKind(kind) || kind == DDS_TK_ENUM ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_UnsignedShort DDS_TCKind_to_primitive_index(DDS_TCKind kind) {
  // The indexes run from 0 to 13 without gaps. A kind that is not listed gives 0xFFFF, which a
  // caller must test for before it indexes a table with the result.
  switch (kind) {
    case DDS_TK_CHAR: return 0;
    case DDS_TK_WCHAR: return 1;
    case DDS_TK_OCTET: return 2;
    case DDS_TK_SHORT: return 3;
    case DDS_TK_USHORT: return 4;
    case DDS_TK_LONG: return 5;
    case DDS_TK_ULONG: return 6;
    case DDS_TK_LONGLONG: return 7;
    case DDS_TK_ULONGLONG: return 8;
    case DDS_TK_FLOAT: return 9;
    case DDS_TK_DOUBLE: return 10;
    case DDS_TK_LONGDOUBLE: return 11;
    case DDS_TK_BOOLEAN: return 12;
    case DDS_TK_ENUM: return 13;
    default: return 0xFFFF;
  }
}

// ---------------------------------------------------------------------------------------------
// The type code itself
// ---------------------------------------------------------------------------------------------
DDS_TCKind DDS_TypeCode_kind(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  // DDS_TK_NULL is both the failure result and a kind in its own right; the stored code tells the
  // two apart.
  return q.kind(ANY_KIND) ? q.k() : DDS_TK_NULL;
}

const char *DDS_TypeCode_name(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(NAMED)) return nullptr;
  // The core's pointer is passed on without a copy being made here.
  return q.pointer(QEXCdrTypeCode_get_name(self));
}

DDS_UnsignedLong DDS_TypeCode_member_count(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t count = 0;
  // The order in the condition matters: the count is read only once the type code is known to be
  // non-null and of a kind with members. The 0 returned on failure is also the count of an empty
  // type, so the code has to be checked.
  if (!q.kind(WITH_MEMBERS) || !q.core(QEXCdrTypeCode_get_member_count(self, &count))) return 0;
  return count;
}

DDS_UnsignedLong DDS_TypeCode_length(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t length = 0;
  if (!q.kind(BOUNDED) || !q.core(QEXCdrTypeCode_get_length(self, &length))) return 0;
  return length;
}

DDS_TypeCode *DDS_TypeCode_content_type(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(WITH_CONTENT)) return nullptr;
  // A null from the core gets its code in q.pointer and then passes through the cast as null.
  return mutableTc(q.pointer(QEXCdrTypeCode_get_content_type(self)));
}

DDS_TypeCode *DDS_TypeCode_concrete_base_type(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(WITH_BASE)) return nullptr;
  const DDS_TypeCode *base = q.pointer(QEXCdrTypeCode_get_concrete_base_type(self));
  // The code has been stored by q.pointer already; this return keeps the null from reaching the
  // kind read below.
  if (base == nullptr) return nullptr;
  // A base of the null kind is no base.
  QEXCdrTCKind baseKind = QEX_CDR_TK_NULL;
  if (!q.core(QEXCdrTypeCode_get_kind(base, &baseKind))) return nullptr;
  // A type without a base gives null with the code still at NONE, while a failed read gives null
  // with BAD_TYPECODE. A caller that walks up the bases needs the code to tell the end of the
  // chain from an error.
  return baseKind == QEX_CDR_TK_NULL ? nullptr : mutableTc(base);
}

DDS_TypeCode *DDS_TypeCode_discriminator_type(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(kinds(DDS_TK_UNION))) return nullptr;
  return mutableTc(q.pointer(QEXCdrTypeCode_get_discriminator_label(self)));
}

DDS_Long DDS_TypeCode_default_index(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  int32_t index = 0;
  uint32_t count = 0;
  // A failure here returns 0, which is also a valid member index, so the result means nothing
  // until the code has been checked.
  if (!q.kind(kinds(DDS_TK_UNION)) || !q.core(QEXCdrTypeCode_get_default_index(self, &index)) ||
      !q.core(QEXCdrTypeCode_get_member_count(self, &count))) {
    return 0;
  }
  // A default beyond the members (a peer's type code can carry any value) names no member that a
  // caller could index with it.
  if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= count)) {
    q.fail(DDS_EXCEPTION_BAD_TYPECODE);
    return -1;
  }
  return index;
}

DDS_UnsignedLong DDS_TypeCode_array_dimension_count(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t count = 0;
  if (!q.kind(kinds(DDS_TK_ARRAY)) || !q.core(QEXCdrTypeCode_get_array_dimension_count(self, &count))) return 0;
  return count;
}

DDS_UnsignedLong DDS_TypeCode_array_dimension(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                              DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t count = 0;
  if (!q.kind(kinds(DDS_TK_ARRAY)) || !q.core(QEXCdrTypeCode_get_array_dimension_count(self, &count))) return 0;
  // An array of two dimensions accepts index 0 and 1. This test comes before the signed range test
  // below, so an index past the end gives BOUNDS however large it is.
  if (index >= count) {
    q.fail(DDS_EXCEPTION_BOUNDS);
    return 0;
  }
  uint32_t dimension = 0;
  // The range test stands in front of the cast to a signed index. When the core's read is what
  // failed, q.core has stored the code already and the call below stores the same one again.
  if (index > static_cast<DDS_UnsignedLong>(INT32_MAX) ||
      !q.core(QEXCdrTypeCode_get_array_dimension(self, static_cast<int32_t>(index), &dimension))) {
    q.fail(DDS_EXCEPTION_BAD_TYPECODE);
    return 0;
  }
  return dimension;
}

DDS_UnsignedLong DDS_TypeCode_element_count(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t count = 0;
  if (!q.kind(kinds(DDS_TK_ARRAY)) || !q.core(QEXCdrTypeCode_get_array_dimension_count(self, &count))) return 0;
  // The product is taken in 64 bits: one that does not fit the result is no element count.
  uint64_t product = 1;
  // Before each step the product is at most UINT32_MAX, and so is the dimension, so the 64-bit
  // multiplication cannot wrap. Dimensions 3, 4 and 5 give 60. Dimensions 70000 and 70000 give
  // 4,900,000,000, which exceeds 4,294,967,295, so the call fails and returns UINT32_MAX.
  for (uint32_t d = 0; d < count; ++d) {
    uint32_t dimension = 0;
    if (d > static_cast<uint32_t>(INT32_MAX) ||
        !QEXCdrTypeCode_get_array_dimension(self, static_cast<int32_t>(d), &dimension)) {
      q.fail(DDS_EXCEPTION_BAD_TYPECODE);
      return static_cast<DDS_UnsignedLong>(product);
    }
    product *= dimension;
    if (product > UINT32_MAX) {
      q.fail(DDS_EXCEPTION_BAD_TYPECODE);
      return UINT32_MAX;
    }
  }
  return static_cast<DDS_UnsignedLong>(product);
}

DDS_ValueModifier DDS_TypeCode_type_modifier(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  int16_t modifier = 0;
  // The modifier is read for the same kinds that may have a base: struct, value and sparse.
  if (!q.kind(WITH_BASE) || !q.core(QEXCdrTypeCode_get_type_modifier(self, &modifier))) return 0;
  return modifier;
}

DDS_Boolean DDS_TypeCode_is_alias_pointer(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint8_t isPointer = 0;
  if (!q.kind(kinds(DDS_TK_ALIAS)) || !q.core(QEXCdrTypeCode_is_alias_pointer(self, &isPointer))) {
    return DDS_BOOLEAN_FALSE;
  }
  return isPointer ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeCode_is_keyed(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint8_t keyed = 0;
  // An alias is accepted and handed to the core as it is, without being resolved here. Unions and
  // enums give BAD_KIND instead of a plain false.
  if (!q.kind(kinds(DDS_TK_STRUCT, DDS_TK_ALIAS, DDS_TK_VALUE, DDS_TK_SPARSE)) ||
      !q.core(QEXCdrTypeCode_is_keyed(self, &keyed))) {
    return DDS_BOOLEAN_FALSE;
  }
  return keyed ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_ExtensibilityKind DDS_TypeCode_extensibility_kind(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  QEXCdrExtensibilityKind kind = DDS_EXTENSIBLE_EXTENSIBILITY;
  // The failure result equals an ordinary answer, extensible, so only the code shows that the read
  // failed.
  if (!q.kind(ANY_KIND) || !q.core(QEXCdrTypeCode_get_extensibility_kind(self, &kind))) {
    return DDS_EXTENSIBLE_EXTENSIBILITY;
  }
  return kind;
}

// ---------------------------------------------------------------------------------------------
// Members
// ---------------------------------------------------------------------------------------------
const char *DDS_TypeCode_member_name(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  // member() asks for a member count, so it may run only after kind() has accepted a kind that has
  // members. The short circuit keeps that order, and it keeps q.i() from being used before it is
  // set.
  if (!q.kind(WITH_MEMBERS) || !q.member(index)) return nullptr;
  return q.pointer(QEXCdrTypeCode_get_member_name(self, q.i()));
}

const DDS_TypeCodeMember *DDS_TypeCode_get_member(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                                  DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  // Sparse types are refused here with BAD_KIND, although DDS_TypeCode_member_name accepts them.
  if (!q.kind(kinds(DDS_TK_STRUCT, DDS_TK_UNION, DDS_TK_ENUM, DDS_TK_VALUE)) || !q.member(index)) return nullptr;
  // A serialized type code has no member records.
  if (isSerialized(self)) {
    q.fail(DDS_EXCEPTION_BAD_TYPECODE);
    return nullptr;
  }
  return q.pointer(QEXCdrTypeCode_get_member(self, q.i()));
}

DDS_Octet DDS_TypeCode_get_member_flags(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint8_t flags = 0;
  if (!q.kind(AGGREGATES) || !q.member(index)) return 0;
  // A union's index is still checked, but the answer is then 0 without asking the core and without
  // an error. The key and required tests built on this function therefore answer false for union
  // members.
  if (q.k() == DDS_TK_UNION) return 0;
  if (!q.core(QEXCdrTypeCode_get_member_flags(self, q.i(), &flags))) return 0;
  return flags;
}

DDS_Boolean DDS_TypeCode_is_member_key(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  // A failed flags query returns 0, so the test answers false and the caller finds the reason in
  // the code that query stored.
  return (DDS_TypeCode_get_member_flags(self, index, ex) & DDS_MEMBER_FLAG_KEY) != 0 ? DDS_BOOLEAN_TRUE
                                                                                     : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TypeCode_is_member_required(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                            DDS_ExceptionCode_t *ex) {
  // Either flag is enough: a key member counts as required even when its required flag is not set.
  return (DDS_TypeCode_get_member_flags(self, index, ex) & (DDS_MEMBER_FLAG_KEY | DDS_MEMBER_FLAG_REQUIRED)) != 0
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Visibility DDS_TypeCode_member_visibility(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                              DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  int16_t visibility = 0;
  if (!q.kind(WITH_VISIBILITY) || !q.member(index) ||
      !q.core(QEXCdrTypeCode_get_member_visibility(self, q.i(), &visibility))) {
    return 0;
  }
  return visibility;
}

DDS_Long DDS_TypeCode_member_ordinal(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  int32_t ordinal = 0;
  // An enumerator may itself have the ordinal 0, so a returned 0 needs a look at the code.
  if (!q.kind(kinds(DDS_TK_ENUM)) || !q.member(index) ||
      !q.core(QEXCdrTypeCode_get_member_ordinal(self, q.i(), &ordinal))) {
    return 0;
  }
  return ordinal;
}

DDS_UnsignedLong DDS_TypeCode_member_label_count(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                                 DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t count = 0;
  if (!q.kind(kinds(DDS_TK_UNION)) || !q.member(index) ||
      !q.core(QEXCdrTypeCode_get_member_label_count(self, q.i(), &count))) {
    return 0;
  }
  return count;
}

DDS_Long DDS_TypeCode_member_label(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                   DDS_UnsignedLong label_index, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  uint32_t count = 0;
  if (!q.kind(kinds(DDS_TK_UNION)) || !q.member(member_index) ||
      !q.core(QEXCdrTypeCode_get_member_label_count(self, q.i(), &count))) {
    return 0;
  }
  // Labels are counted per member, so the bound is that of the chosen member and not of the whole
  // union. A member with two labels accepts label index 0 and 1.
  if (label_index >= count) {
    q.fail(DDS_EXCEPTION_BOUNDS);
    return 0;
  }
  int32_t label = 0;
  // As with array dimensions, an index beyond the signed range is turned away before the cast, and
  // the shared branch stores BAD_TYPECODE for both failures.
  if (label_index > static_cast<DDS_UnsignedLong>(INT32_MAX) ||
      !q.core(QEXCdrTypeCode_get_member_label(self, q.i(), static_cast<int32_t>(label_index), &label))) {
    q.fail(DDS_EXCEPTION_BAD_TYPECODE);
    return 0;
  }
  return label;
}

// ---------------------------------------------------------------------------------------------
// Representations: a sparse member's own, or the member itself as representation 0
// ---------------------------------------------------------------------------------------------
DDS_UnsignedShort DDS_TypeCode_member_representation_count(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                                           DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(AGGREGATES) || !q.member(index)) return 0;
  // The answer of 1 for other types matches the count that Query::representation checks against,
  // so a loop over this count stays within what the representation queries accept.
  if (!q.sparse()) return 1;
  uint16_t count = 0;
  if (!q.core(QEXCdrTypeCode_get_representation_count(self, q.i(), &count))) return 0;
  return count;
}

DDS_Long DDS_TypeCode_member_representation_id(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                               DDS_UnsignedLong representation_index, DDS_ExceptionCode_t *ex) {
  // A wrong kind or a failed id read returns INVALID, while a refused member or representation
  // index returns 0. The value alone does not identify a failure, so callers have to look at the
  // code.
  constexpr DDS_Long INVALID = 0x7FFFFFFF;
  Query q(self, ex);
  if (!q.kind(AGGREGATES)) return INVALID;
  if (!q.member(member_index) || !q.representation(representation_index)) return 0;
  int32_t id = 0;
  // Three cases lead to two reads: a record that is not sparse is read through its member record.
  // A sparse type, and any serialized one, goes through the representation read below, with j at 0
  // when the type is not sparse.
  if (!q.sparse() && !isSerialized(self)) {
    // The record's member is its own representation 0, whatever its representation count says.
    const QEXCdrTypeCodeMember *member = QEXCdrTypeCode_get_member(self, q.i());
    // With a null member the core call is skipped and no code has been stored yet; the fail below
    // covers that case as well as the failed read.
    if (member == nullptr || !q.core(QEXCdrTypeCodeMember_get_id(member, 0, &id))) {
      q.fail(DDS_EXCEPTION_BAD_TYPECODE);
      return INVALID;
    }
    return id;
  }
  if (!q.core(QEXCdrTypeCode_get_representation_id(self, q.i(), q.j(), &id))) return INVALID;
  return id;
}

DDS_Long DDS_TypeCode_member_id(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  // For a sparse type this is the id of the member's first representation; for the others it is
  // the member's own id.
  return DDS_TypeCode_member_representation_id(self, index, 0, ex);
}

DDS_TypeCode *DDS_TypeCode_member_representation_type(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                      DDS_UnsignedLong representation_index,
                                                      DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(AGGREGATES) || !q.member(member_index) || !q.representation(representation_index)) return nullptr;
  // The kind picks the read. In a type that is not sparse only representation 0 has passed the
  // check, so q.j() can be left out of the member read without losing anything.
  return mutableTc(q.pointer(q.sparse() ? QEXCdrTypeCode_get_representation_type(self, q.i(), q.j())
                                        : QEXCdrTypeCode_get_member_type(self, q.i())));
}

DDS_TypeCode *DDS_TypeCode_member_type(const DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_member_representation_type(self, index, 0, ex);
}

DDS_Short DDS_TypeCode_member_representation_bitfield_bits(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                           DDS_UnsignedLong representation_index,
                                                           DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!q.kind(AGGREGATES) || !q.member(member_index) || !q.representation(representation_index)) return 0;
  int16_t bits = -1;
  // The core keeps bit counts of struct, value and sparse members only: a union gives a failed read.
  if (!q.core(q.sparse() ? QEXCdrTypeCode_get_representation_bitfield_bits(self, q.i(), q.j(), &bits)
                         : QEXCdrTypeCode_get_member_bitfield_bits(self, q.i(), &bits))) {
    return 0;
  }
  return bits;
}

DDS_Short DDS_TypeCode_member_bitfield_bits(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                            DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_member_representation_bitfield_bits(self, index, 0, ex);
}

namespace {

// A yes-or-no answer about one representation of an aggregation member: the representation's
// own read in a sparse type, the member's read in the others.
template <typename RepresentationRead, typename MemberRead>
DDS_Boolean representationFlag(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                               DDS_UnsignedLong representation_index, DDS_ExceptionCode_t *ex,
                               RepresentationRead representationRead, MemberRead memberRead) {
  // Both reads are handed in, but one call uses just one of them, chosen by sparse(). The member
  // read takes no representation index, which is why the two cannot share one parameter. To add
  // another flag query, pass its pair of core reads here.
  Query q(self, ex);
  if (!q.kind(AGGREGATES) || !q.member(member_index) || !q.representation(representation_index)) {
    return DDS_BOOLEAN_FALSE;
  }
  uint8_t answer = 0;
  if (!q.core(q.sparse() ? representationRead(self, q.i(), q.j(), &answer) : memberRead(self, q.i(), &answer))) {
    return DDS_BOOLEAN_FALSE;
  }
  return answer ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

}  // namespace

DDS_Boolean DDS_TypeCode_is_member_representation_bitfield(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                           DDS_UnsignedLong representation_index,
                                                           DDS_ExceptionCode_t *ex) {
  return representationFlag(self, member_index, representation_index, ex, QEXCdrTypeCode_is_representation_bitfield,
                            QEXCdrTypeCode_is_member_bitfield);
}

DDS_Boolean DDS_TypeCode_is_member_bitfield(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                            DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_is_member_representation_bitfield(self, index, 0, ex);
}

DDS_Boolean DDS_TypeCode_is_member_representation_pointer(const DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                                          DDS_UnsignedLong representation_index,
                                                          DDS_ExceptionCode_t *ex) {
  return representationFlag(self, member_index, representation_index, ex, QEXCdrTypeCode_is_representation_pointer,
                            QEXCdrTypeCode_is_member_pointer);
}

DDS_Boolean DDS_TypeCode_is_member_pointer(const DDS_TypeCode *self, DDS_UnsignedLong index,
                                           DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_is_member_representation_pointer(self, index, 0, ex);
}

// ---------------------------------------------------------------------------------------------
// Member records
// ---------------------------------------------------------------------------------------------
namespace {

DDS_Boolean memberTest(int ok, uint8_t answer, DDS_ExceptionCode_t *ex) {
  // The record queries have no kind or index to check, so they do without Query and store the code
  // themselves, on success as well as on failure.
  if (ex != nullptr) *ex = ok ? DDS_EXCEPTION_NONE : DDS_EXCEPTION_BAD_TYPECODE;
  // The answer counts only after a successful read; a failed read is false whatever the answer
  // variable holds.
  return ok && answer ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

}  // namespace

DDS_Long DDS_TypeCodeMember_get_id(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  int32_t id = 0;
  // The 0 asks for representation 0, as DDS_TypeCode_member_id does. A failure also returns 0, so
  // the code has to be checked.
  int ok = QEXCdrTypeCodeMember_get_id(self, 0, &id);
  if (ex != nullptr) *ex = ok ? DDS_EXCEPTION_NONE : DDS_EXCEPTION_BAD_TYPECODE;
  return ok ? id : 0;
}

const char *DDS_TypeCodeMember_get_name(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  const char *name = QEXCdrTypeCodeMember_get_name(self);
  // Null is the core's only sign of failure in this call, so the code is derived from the pointer
  // itself.
  if (ex != nullptr) *ex = name != nullptr ? DDS_EXCEPTION_NONE : DDS_EXCEPTION_BAD_TYPECODE;
  return name;
}

DDS_TypeCode *DDS_TypeCodeMember_get_type(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *type = QEXCdrTypeCodeMember_get_type(self);
  if (ex != nullptr) *ex = type != nullptr ? DDS_EXCEPTION_NONE : DDS_EXCEPTION_BAD_TYPECODE;
  return type;
}

DDS_Boolean DDS_TypeCodeMember_is_bitfield(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  uint8_t answer = 0;
  int ok = QEXCdrTypeCodeMember_is_bitfield(self, &answer);
  return memberTest(ok, answer, ex);
}

DDS_Boolean DDS_TypeCodeMember_is_key(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  uint8_t answer = 0;
  int ok = QEXCdrTypeCodeMember_is_key(self, &answer);
  return memberTest(ok, answer, ex);
}

DDS_Boolean DDS_TypeCodeMember_is_pointer(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  uint8_t answer = 0;
  int ok = QEXCdrTypeCodeMember_is_pointer(self, &answer);
  return memberTest(ok, answer, ex);
}

DDS_Boolean DDS_TypeCodeMember_is_required(const DDS_TypeCodeMember *self, DDS_ExceptionCode_t *ex) {
  uint8_t answer = 0;
  int ok = QEXCdrTypeCodeMember_is_required(self, &answer);
  return memberTest(ok, answer, ex);
}

// ---------------------------------------------------------------------------------------------
// Writable references. Only the record form has fields to point into: a serialized type code is
// immutable.
// ---------------------------------------------------------------------------------------------
namespace {

bool writable(Query &q, DDS_TypeCode *self, uint64_t accepted) {
  // The kind check also covers null, so it must run before isSerialized is given the pointer. A
  // serialized type code of a wrong kind is therefore reported as BAD_KIND and not as immutable.
  if (!q.kind(accepted)) return false;
  if (isSerialized(self)) return q.fail(DDS_EXCEPTION_IMMUTABLE_TYPECODE);
  return true;
}

}  // namespace

DDS_TypeCode **DDS_TypeCode_concrete_base_type_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  // The result is the address of the field in the record, so it is not null even when the field
  // holds null. What a caller writes through it changes the record directly, with no further check
  // here. The content and discriminator references below work the same way.
  return writable(q, self, WITH_BASE) ? &self->_typeCode : nullptr;
}

DDS_TypeCode **DDS_TypeCode_content_type_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  return writable(q, self, WITH_CONTENT) ? &self->_typeCode : nullptr;
}

DDS_TypeCode **DDS_TypeCode_discriminator_type_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  return writable(q, self, kinds(DDS_TK_UNION)) ? &self->_typeCode : nullptr;
}

DDS_UnsignedLong *DDS_TypeCode_length_refI(DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!writable(q, self, BOUNDED)) return nullptr;
  // An array of several dimensions keeps its first one in the dimension array, where the length
  // query reads it.
  if (q.k() == DDS_TK_ARRAY && self->_dimensionCount > 1) return q.pointer(self->_dimensions);
  return &self->_length;
}

DDS_UnsignedLong *DDS_TypeCode_array_dimension_refI(DDS_TypeCode *self, DDS_UnsignedLong index,
                                                    DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!writable(q, self, kinds(DDS_TK_ARRAY))) return nullptr;
  if (index >= self->_dimensionCount) {
    q.fail(DDS_EXCEPTION_BOUNDS);
    return nullptr;
  }
  // With a single dimension the extent lives in _length and _dimensions is not consulted. The
  // bound check above has left 0 as the only possible index, and an array record with no
  // dimensions has already been refused with BOUNDS.
  if (self->_dimensionCount == 1) return &self->_length;
  return self->_dimensions == nullptr ? q.pointer<DDS_UnsignedLong>(nullptr) : &self->_dimensions[index];
}

DDS_Long *DDS_TypeCode_member_label_refI(DDS_TypeCode *self, DDS_UnsignedLong member_index,
                                         DDS_UnsignedLong label_index, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!writable(q, self, kinds(DDS_TK_UNION)) || !q.member(member_index)) return nullptr;
  // The index was checked against the core's count, not against this pointer, so the member array
  // is tested on its own before it is indexed.
  if (self->_members == nullptr) return q.pointer<DDS_Long>(nullptr);
  QEXCdrTypeCodeMember &member = self->_members[member_index];
  if (label_index >= member._labelCount) {
    q.fail(DDS_EXCEPTION_BOUNDS);
    return nullptr;
  }
  // A single label is stored in the member itself, and the label array is used from two labels on.
  // The bound check above refuses a member without labels, so neither return is reached with a
  // count of 0.
  if (member._labelCount == 1) return &member._label;
  return member._labels == nullptr ? q.pointer<DDS_Long>(nullptr) : &member._labels[label_index];
}

DDS_TypeCode **DDS_TypeCode_member_type_refI(DDS_TypeCode *self, DDS_UnsignedLong index, DDS_ExceptionCode_t *ex) {
  Query q(self, ex);
  if (!writable(q, self, AGGREGATES) || !q.member(index)) return nullptr;
  if (self->_members == nullptr) return q.pointer<DDS_TypeCode *>(nullptr);
  // The address stays tied to the member array: it points into the array's own element, not to a
  // copy of the type pointer.
  return &self->_members[index]._typeCode;
}

void DDS_TypeCode_set_extensibility_kindI(DDS_TypeCode *self, DDS_ExtensibilityKind kind) {
  // The bits live in the record's kind word; a serialized type code is left as it is.
  if (self == nullptr || isSerialized(self)) return;
  // Both bits are cleared first, so a change from final to mutable cannot leave the two set
  // together. Extensible has no bit of its own: it is the state with both clear, and a kind other
  // than final or mutable ends up there too. The other bits of the kind word are kept.
  self->_kind &= ~(DDS_TYPECODE_FLAG_FINAL | DDS_TYPECODE_FLAG_MUTABLE);
  if (kind == DDS_FINAL_EXTENSIBILITY) {
    self->_kind |= DDS_TYPECODE_FLAG_FINAL;
  } else if (kind == DDS_MUTABLE_EXTENSIBILITY) {
    self->_kind |= DDS_TYPECODE_FLAG_MUTABLE;
  }
}
