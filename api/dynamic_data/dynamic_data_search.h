// The member search: a cursor over the members of one type code. It finds a member by name, by id
// or by position, walks the members in order (the inherited members of value and sparse types
// first), steps through the representations of a sparse member, and answers what the current
// member is called, which id and type it has and whether it is a key or required. It never looks
// at sample bytes: the stream cursor moves one in step with the bytes it walks, and the DynamicData
// operations use one on its own to check names and ids against the type.
//
// Member ids by the kind of the searched type: a structure numbers its members from 1; a value type
// numbers the flattened list from 1, the members of the top-most base first; a sparse type uses the
// id of the current representation as declared; a union member is known by a label (the default
// member by the default discriminator); a sequence or array element by its number from 1, at most
// the bound or element count.
//
// The search owns nothing: type codes belong to the sample or the type support and do not change
// while a search reads them. Every walk along alias or base chains stops after
// QEX_CDR_TYPE_CODE_MAX_DEPTH steps ("typecode error 5"), so a type code whose chain loops cannot
// hold a search forever. Failures are logged under the DynamicData submodule, under the name of the
// operation that was called; the operations return false, 0 or null then.
#pragma once

#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// A search over curr_type. The initializers are the set-up state: no kind taken yet, no member.
// The owner sets curr_type (and may set up the other fields the same way again).
struct DDS_DynamicDataSearch {
  DDS_TCKind curr_kind = DDS_TK_NULL;  // kind of curr_type; 0 until taken
  DDS_TypeCode *curr_type = nullptr;   // aliases are replaced by the aliased type when the kind is taken
  DDS_Long member_id = 0;              // id of the current member; 0: computed on request
  DDS_Long member_index = -1;          // among the members of declaring_type; -1: on no member
  DDS_Long representation_index = -1;  // label index for unions; -1: none
  DDS_Long representation_count = 0;   // of the current member; -1: not computed yet
  DDS_TypeCode *declaring_type = nullptr;  // the type of the base chain declaring the member; null: curr_type
  DDS_Long base_offset = -1;           // members declared by the bases of declaring_type; -1: not computed
  // The member type last answered and the position it was answered for (type, declaring type,
  // member and representation index): asked again at the same position, it is not looked up again.
  // Any change of those fields makes the entry stale by itself.
  DDS_TypeCode *answered_type = nullptr;
  DDS_TypeCode *answered_for_type = nullptr;
  DDS_TypeCode *answered_for_declaring = nullptr;
  DDS_Long answered_for_index = -1;
  DDS_Long answered_for_representation = -1;
};

// The saved part of a search (the stream cursor keeps one per nesting level).
struct DDS_DynamicDataSearchState {
  DDS_TCKind curr_kind = DDS_TK_NULL;
  DDS_TypeCode *curr_type = nullptr;
  DDS_Long member_id = 0;
  DDS_Long member_index = -1;
  DDS_Long representation_index = -1;
  DDS_TypeCode *declaring_type = nullptr;
  DDS_Long base_offset = -1;
};

// The kind of curr_type with aliases resolved: struct, union, sequence, array, value, sparse or one
// of the raw-bytes kinds; any other kind (or a failure) gives 0.
DDS_TCKind DDS_DynamicDataSearch_get_kind(DDS_DynamicDataSearch *search);
// Makes the member named member_name (or null) with id member_id (or 0) current; a non-zero id wins
// and a name given with it must be the found member's. False when the type has no such member. A
// union whose discriminator is a floating-point type is refused (logged): its integer labels are no
// values such a discriminator is written with, so its samples are neither written nor read.
DDS_Boolean DDS_DynamicDataSearch_find_in_type(DDS_DynamicDataSearch *search, const char *member_name,
                                               DDS_Long member_id);
DDS_Boolean DDS_DynamicDataSearch_first_member(DDS_DynamicDataSearch *search);
DDS_Boolean DDS_DynamicDataSearch_next_member(DDS_DynamicDataSearch *search);
// Makes the member at the 0-based position index of the flattened member list current.
DDS_Boolean DDS_DynamicDataSearch_reset_index(DDS_DynamicDataSearch *search, DDS_Long index);
// On a union: makes the default member current, with the default discriminator as its id.
DDS_Boolean DDS_DynamicDataSearch_select_union_default(DDS_DynamicDataSearch *search);
DDS_Boolean DDS_DynamicDataSearch_is_valid(DDS_DynamicDataSearch *search);
DDS_Long DDS_DynamicDataSearch_get_member_id(DDS_DynamicDataSearch *search);
// The id the type code declares for the member of a struct, union or value type; 0x7FFFFFFF for
// other kinds and with no current member.
DDS_Long DDS_DynamicDataSearch_get_member_mutable_id(DDS_DynamicDataSearch *search);
const char *DDS_DynamicDataSearch_get_member_name(DDS_DynamicDataSearch *search);
// The type of the current member (an element's type for sequences and arrays), aliases resolved.
DDS_TypeCode *DDS_DynamicDataSearch_get_member_type(DDS_DynamicDataSearch *search);
DDS_Boolean DDS_DynamicDataSearch_is_member_key(DDS_DynamicDataSearch *search);
DDS_Boolean DDS_DynamicDataSearch_is_member_required(DDS_DynamicDataSearch *search);
// Whether member_id names the current member (for a union member: one of its labels, which then
// becomes the representation index).
DDS_Boolean DDS_DynamicDataSearch_is_legal_member_id(DDS_DynamicDataSearch *search, DDS_Long member_id);
void DDS_DynamicDataSearch_first_representation(DDS_DynamicDataSearch *search);
DDS_Boolean DDS_DynamicDataSearch_next_representation(DDS_DynamicDataSearch *search);
DDS_Long DDS_DynamicDataSearch_get_representation_count(DDS_DynamicDataSearch *search);

// The first representation of the current member whose type matches, made current (its id becomes
// member_id); null when none does. Of kind: the type's kind is kind, an enumeration counting as long
// and unsigned long; the _java form also takes the signed or unsigned partner of kind.
DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_kindI(DDS_DynamicDataSearch *search, DDS_TCKind kind);
DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_kind_javaI(DDS_DynamicDataSearch *search,
                                                                       DDS_TCKind kind);
// The given type when a representation's type equals it.
DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_typeI(DDS_DynamicDataSearch *search,
                                                                  const DDS_TypeCode *type);
// A representation that is a sequence or array of element_kind holding length elements.
DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_array_or_seq_kindI(DDS_DynamicDataSearch *search,
                                                                               DDS_TCKind element_kind,
                                                                               DDS_UnsignedLong length);
// Whether type (aliases resolved) is a sequence of bound at least length, or an array of exactly
// length elements (length 0: any), whose element type (aliases resolved) is of element_kind, an
// enumeration counting as long and unsigned long; the _java form also takes the signed or unsigned
// partner of element_kind.
DDS_Boolean DDS_DynamicDataSearch_match_array_or_seq_kindI(const DDS_TypeCode *type, DDS_TCKind element_kind,
                                                           DDS_UnsignedLong length);
DDS_Boolean DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(const DDS_TypeCode *type, DDS_TCKind element_kind,
                                                                DDS_UnsignedLong length);

// Saves the search into state and makes it search the current member's type, on its first member.
void DDS_DynamicDataSearch_push_state(DDS_DynamicDataSearch *search, DDS_DynamicDataSearchState *state);
// Back to the saved search; the representation count is computed again on request.
void DDS_DynamicDataSearch_pop_state(DDS_DynamicDataSearch *search, const DDS_DynamicDataSearchState *state);
