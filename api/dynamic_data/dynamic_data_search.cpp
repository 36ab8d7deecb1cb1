/*
 * Implements a cursor over the members of a type code. A lookup by name or id, a jump to a
 * position or a first/next walk moves the search, and the query functions then read the member it
 * stands on. The kind of curr_type is taken first, which also resolves its aliases; member_index
 * counts within declaring_type, and base_offset holds how many members the bases above that type
 * declare. A member_index of -1 means no current member, while a member_id of 0 and a
 * representation_count of -1 mean the value is worked out on request. To descend into a member,
 * push_state saves the position in the caller's state and pop_state puts it back.
 */
#include "api/dynamic_data/dynamic_data_search.h"

#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_log.h"
#include "api/typecode/typecode_size.h"
#include "korvane/dds_log.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
// Stands for "no such id" as well as for a failed query, so callers can tell the two apart only by
// the log.
constexpr DDS_Long NO_MUTABLE_ID = 0x7FFFFFFF;


// Reports a failed type-code query; true when it failed.
constexpr auto &tcFailed = DDS_DynamicDataLog_typecodeFailedI;

// A chain (aliases, bases) longer than any type code may nest is a bad type code.
bool chainTooLong(const char *method, int32_t steps, const char *query) {
  // steps counts the hops already made and is tested before the next one, so a chain that loops
  // back on itself ends in a logged error instead of running forever.
  if (steps < QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    return false;
  }
  tcFailed(method, DDS_EXCEPTION_BAD_TYPECODE, query);
  return true;
}

// The type whose own member list member_index refers to: the ancestor that declares an inherited
// member, or curr_type as long as no declaring type is set.
DDS_TypeCode *declaringOf(const DDS_DynamicDataSearch *search) {
  return search->declaring_type != nullptr ? search->declaring_type : search->curr_type;
}

// The kind of curr_type, aliases resolved and cached; 0 for a kind a search does not walk.
DDS_TCKind kindOf(DDS_DynamicDataSearch *search, const char *method) {
  // DDS_TK_NULL doubles as "not taken yet". A failure below returns before anything is stored, so
  // the next call tries again.
  if (search->curr_kind == DDS_TK_NULL) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TypeCode *type = search->curr_type;
    DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
    if (tcFailed(method, ex, "kind")) {
      return DDS_TK_NULL;
    }
    for (int32_t steps = 0; kind == DDS_TK_ALIAS; ++steps) {
      if (chainTooLong(method, steps, "content_type")) {
        return DDS_TK_NULL;
      }
      DDS_TypeCode *content = DDS_TypeCode_content_type(type, &ex);
      if (tcFailed(method, ex, "content_type")) {
        return DDS_TK_NULL;
      }
      kind = DDS_TypeCode_kind(content, &ex);
      if (tcFailed(method, ex, "kind")) {
        return DDS_TK_NULL;
      }
      type = content;
    }
    // The alias is replaced by the type behind it. Later code relies on this: it queries curr_type
    // directly and compares its address with declaring_type. Both fields are stored only once the
    // whole chain has been resolved.
    search->curr_type = type;
    search->curr_kind = kind;
  }
  // The condition names the failing case. A refused kind stays in curr_kind, and since this test
  // stands outside the block above, it applies to each later call too.
  DDSLog_precondition(SUB, method,
                      search->curr_kind != DDS_TK_STRUCT && search->curr_kind != DDS_TK_UNION &&
                          search->curr_kind != DDS_TK_VALUE && search->curr_kind != DDS_TK_SPARSE &&
                          search->curr_kind != DDS_TK_SEQUENCE && search->curr_kind != DDS_TK_ARRAY &&
                          search->curr_kind != DDS_TK_RAW_BYTES && search->curr_kind != DDS_TK_RAW_BYTES_KEYED,
                      return DDS_TK_NULL);
  return search->curr_kind;
}

// The type behind any aliases of type, with its kind; null on a failure.
DDS_TypeCode *resolveAliases(const DDS_TypeCode *type, DDS_TCKind *kindOut, const char *method) {
  // Unlike kindOf this touches no search, so it serves for member, element and discriminator types
  // as well. kindOut is written only on success.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (tcFailed(method, ex, "kind")) {
    return nullptr;
  }
  DDS_TypeCode *current = const_cast<DDS_TypeCode *>(type);
  for (int32_t steps = 0; kind == DDS_TK_ALIAS; ++steps) {
    if (chainTooLong(method, steps, "content_type")) {
      return nullptr;
    }
    DDS_TypeCode *member_type = DDS_TypeCode_content_type(current, &ex);
    if (tcFailed(method, ex, "content_type")) {
      return nullptr;
    }
    DDSLog_precondition(SUB, method, member_type == (0), return nullptr);
    kind = DDS_TypeCode_kind(member_type, &ex);
    if (tcFailed(method, ex, "kind")) {
      return nullptr;
    }
    current = member_type;
  }
  *kindOut = kind;
  return current;
}

// Counts what type declares itself, without its bases. The result is widened to 64 bits so that
// callers can add a base offset and compare it with signed ids without wrapping around.
bool memberCountOf(const DDS_TypeCode *type, int64_t *count, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong n = DDS_TypeCode_member_count(type, &ex);
  if (tcFailed(method, ex, "member_count")) {
    return false;
  }
  *count = static_cast<int64_t>(n);
  return true;
}

// A null base with a true result means that type has no base; false is kept for a failed query.
// Callers must test the result before they look at base.
bool baseOf(const DDS_TypeCode *type, DDS_TypeCode **base, const char *method) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *base = DDS_TypeCode_concrete_base_no_alias(type, &ex);
  return !tcFailed(method, ex, "concrete_base_type");
}

// The number of members the bases of type declare (0 without a base).
bool baseOffsetOf(const DDS_TypeCode *type, DDS_Long *offset, const char *method) {
  // The total is asked of the direct base and so covers the whole chain above type. If A declares
  // 3 members, B derives from A with 2 and C derives from B, the offset is 0 for A, 3 for B and 5
  // for C.
  DDS_TypeCode *base = nullptr;
  if (!baseOf(type, &base, method)) {
    return false;
  }
  if (base == nullptr) {
    *offset = 0;
    return true;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong total = DDS_TypeCode_total_member_count(base, &ex);
  if (tcFailed(method, ex, "total_member_count")) {
    return false;
  }
  // Offsets are kept in a signed 32-bit field where -1 means unknown, so a total that would turn
  // negative in the cast is reported as a bad type code.
  if (total > static_cast<DDS_UnsignedLong>(INT32_MAX)) {
    tcFailed(method, DDS_EXCEPTION_BAD_TYPECODE, "total_member_count");
    return false;
  }
  *offset = static_cast<DDS_Long>(total);
  return true;
}

// Whether the current member's name is name (always, without a name).
bool nameMatches(DDS_DynamicDataSearch *search, const char *name, const char *method) {
  if (name == nullptr) {
    return true;
  }
  // Reads member_index and the declaring type, so a finder must place the search on its candidate
  // before calling. A failed query gives the same false as a different name; the log tells them
  // apart.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *found = DDS_TypeCode_member_name(declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index),
                                               &ex);
  if (tcFailed(method, ex, "member_name")) {
    return false;
  }
  return found != nullptr && std::strcmp(found, name) == 0;
}

// The lookup by name or by id along the base chain of a value or sparse type: the member index in
// the type that declares it, which becomes declaring_type, with the base offset of that type.
template <typename Lookup>
bool findAlongBases(DDS_DynamicDataSearch *search, Lookup lookup, DDS_Long *indexOut, const char *method) {
  // Starts at the most derived type, so a member found there is taken before one of the same name
  // or id in a base. The result is false only when a query failed: a member that does not exist
  // gives true with an index of -1, and callers have to test both.
  DDS_TypeCode *type = search->curr_type;
  DDS_Long index = -1;
  if (!lookup(type, &index)) {
    return false;
  }
  for (int32_t steps = 0; index < 0; ++steps) {
    if (chainTooLong(method, steps, "concrete_base_type")) {
      return false;
    }
    DDS_TypeCode *base = nullptr;
    if (!baseOf(type, &base, method)) {
      return false;
    }
    if (base == nullptr) {
      break;
    }
    type = base;
    if (!lookup(type, &index)) {
      return false;
    }
  }
  if (index < 0) {
    search->declaring_type = nullptr;
    *indexOut = -1;
    return true;
  }
  search->declaring_type = type;
  // The offset is that of the type where the member was found, not of curr_type. For a member that
  // B declares, with A above it declaring 3, it is 3 even if the search began at a type derived
  // from B.
  DDS_Long offset = 0;
  if (!baseOffsetOf(type, &offset, method)) {
    return false;
  }
  search->base_offset = offset;
  *indexOut = index;
  return true;
}

bool findByName(DDS_DynamicDataSearch *search, DDS_TCKind kind, const char *name, const char *method) {
  auto lookup = [&](const DDS_TypeCode *type, DDS_Long *index) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    *index = DDS_TypeCode_find_member_by_name(type, name, &ex);
    return !tcFailed(method, ex, "find_member_by_name");
  };
  DDS_Long index = -1;
  // A struct is looked up in curr_type alone, since only value and sparse types are walked along a
  // base chain here.
  if (kind == DDS_TK_STRUCT) {
    if (!lookup(search->curr_type, &index)) {
      return false;
    }
  } else if (!findAlongBases(search, lookup, &index, method)) {
    return false;
  }
  if (index < 0) {
    return false;
  }
  search->member_index = index;
  search->representation_index = 0;
  // No id is set for a sparse member: it belongs to the representation, not to the position, so
  // member_id stays 0 and memberIdOf asks the type code for it.
  if (kind == DDS_TK_SPARSE) {
    search->representation_count = -1;
  } else if (kind == DDS_TK_STRUCT) {
    search->member_id = index + 1;
  } else {
    // Ids are one-based positions over the whole chain: index 1 in a type whose bases declare 3
    // members gives 1 + 3 + 1 = 5.
    search->member_id = index + search->base_offset + 1;
  }
  return true;
}

bool findSparseById(DDS_DynamicDataSearch *search, const char *name, DDS_Long id, const char *method) {
  // Kept outside the lambda because findAlongBases passes on only the member index. The lambda
  // clears it for each type, so nothing from a type searched earlier remains.
  DDS_Long representation = -1;
  auto lookup = [&](const DDS_TypeCode *type, DDS_Long *index) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    representation = -1;
    *index = DDS_TypeCode_find_member_by_id(type, &representation, id, &ex);
    return !tcFailed(method, ex, "find_member_by_id");
  };
  DDS_Long index = -1;
  const bool looked = findAlongBases(search, lookup, &index, method);
  search->representation_count = -1;
  if (!looked || index < 0) {
    return false;
  }
  search->member_index = index;
  // In a sparse type an id selects one representation of a member, so the representation found
  // with it becomes the current one.
  search->representation_index = representation;
  return nameMatches(search, name, method);
}

// Member ids of structures and value types are positions: consecutive ids within one declaring
// type need no walk along the base chain.
bool findPositionalById(DDS_DynamicDataSearch *search, DDS_TCKind kind, const char *name, DDS_Long id,
                        const char *method) {
  // Positions start at 1; 0 is the mark for "no id given".
  if (id < 1) {
    return false;
  }
  DDS_TypeCode *declaring = search->curr_type;
  if (kind == DDS_TK_STRUCT) {
    // A struct has no bases here, so an offset not yet known becomes 0; the range test and the
    // index computation below both use it.
    if (search->base_offset == -1) {
      search->base_offset = 0;
    }
  } else {
    int64_t n = 0;
    if (search->declaring_type != nullptr && !memberCountOf(search->declaring_type, &n, method)) {
      return false;
    }
    // The type reached by the last lookup is kept unless the id lies beyond its members, in which
    // case the search restarts at curr_type. With A, B and C declaring 3, 2 and 4 members and the
    // search in B (offset 3), ids 4 and 5 stay in B, id 2 is reached by climbing below, and id 6
    // exceeds 2 + 3 and restarts in C with offset 5.
    if (search->base_offset == -1 || search->declaring_type == nullptr || id > n + search->base_offset) {
      DDS_Long offset = 0;
      if (!baseOffsetOf(search->curr_type, &offset, method)) {
        return false;
      }
      search->declaring_type = search->curr_type;
      search->base_offset = offset;
    }
    declaring = search->declaring_type;
  }
  int64_t count = 0;
  if (!memberCountOf(declaring, &count, method)) {
    return false;
  }
  // Bounds the id by the last member of the declaring type. In C of that example the limit is 4 +
  // 5 = 9, so id 10 is not found.
  if (id > count + search->base_offset) {
    return false;
  }
  if (kind == DDS_TK_VALUE) {
    // An id at or below the offset belongs to a base. Each step moves one base up and takes that
    // base's own count off the offset: id 2 from C goes from offset 5 to 3 in B and to 0 in A,
    // where the loop stops.
    for (int32_t steps = 0; id <= search->base_offset; ++steps) {
      if (chainTooLong(method, steps, "concrete_base_type")) {
        return false;
      }
      DDS_TypeCode *base = nullptr;
      if (!baseOf(declaring, &base, method)) {
        return false;
      }
      // The offset still claims members above, so a missing base means that the chain and the
      // counts disagree; the id is then not found.
      if (base == nullptr || !memberCountOf(base, &count, method)) {
        return false;
      }
      declaring = base;
      search->base_offset = static_cast<DDS_Long>(search->base_offset - count);
    }
    search->declaring_type = declaring;
  }
  // Turns the one-based id into a zero-based index within the declaring type: id 2 in A gives 2 -
  // 0 - 1 = 1, and id 5 in B gives 5 - 3 - 1 = 1.
  search->member_index = id - search->base_offset - 1;
  search->representation_index = 0;
  return nameMatches(search, name, method);
}

// A floating-point discriminator is not written with the integer values of the labels: such a union
// is refused.
bool discriminatorSupported(DDS_DynamicDataSearch *search, const char *method) {
  // The discriminator's type may itself be an alias, so the kind is tested only after resolving
  // it. A failed query refuses the union as well.
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *discriminator = DDS_TypeCode_discriminator_type(search->curr_type, &ex);
  if (tcFailed(method, ex, "discriminator_type")) {
    return false;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (resolveAliases(discriminator, &kind, method) == nullptr) {
    return false;
  }
  if (kind == DDS_TK_FLOAT || kind == DDS_TK_DOUBLE || kind == DDS_TK_LONGDOUBLE) {
    DDSLog_error(SUB, method, &DDS_LOG_DYNAMIC_DATA_TYPE_NOT_SUPPORTED_s, "floating-point union discriminator");
    return false;
  }
  return true;
}

bool findInUnion(DDS_DynamicDataSearch *search, const char *name, DDS_Long id, const char *method) {
  if (!discriminatorSupported(search, method)) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_Long index = -1;
  // Zero is a possible label, so id 0 is read in two ways: without a name it asks for the member
  // with label 0, with a name it means that no id was given and the name decides.
  if (id != 0 || name == nullptr) {
    index = DDS_TypeCode_find_member_by_label(search->curr_type, id, &ex);
    if (tcFailed(method, ex, "find_member_by_label")) {
      return false;
    }
    // A label that no member carries selects the default member, if there is one. In a union with
    // labels 1 and 2 and a default, id 7 lands on the default, and member_id keeps the 7 that the
    // caller stored, so the discriminator value asked for is not lost.
    if (index < 0) {
      index = DDS_TypeCode_default_index(search->curr_type, &ex);
      if (tcFailed(method, ex, "default_index")) {
        return false;
      }
    }
    if (index < 0) {
      return false;
    }
    // Set before the name test, which reads the member's name through this index.
    search->member_index = index;
    if (!nameMatches(search, name, method)) {
      return false;
    }
  } else {
    index = DDS_TypeCode_find_member_by_name(search->curr_type, name, &ex);
    if (tcFailed(method, ex, "find_member_by_name") || index < 0) {
      return false;
    }
    // member_id stays 0 after a lookup by name; memberIdOf later derives a label or default
    // discriminator from the position.
    search->member_index = index;
  }
  search->representation_index = 0;
  return true;
}

bool findElement(DDS_DynamicDataSearch *search, DDS_TCKind kind, const char *name, DDS_Long id,
                 const char *method) {
  // Elements have no names and their ids run from 1, so a name or an id below 1 cannot match. The
  // lower limit also makes the unsigned cast further down harmless to the comparison.
  if (name != nullptr || id < 1) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_UnsignedLong bound = 0;
  if (kind == DDS_TK_SEQUENCE) {
    // A search knows only the type, so the limit is the sequence's declared bound and not the
    // number of elements some sample holds.
    bound = DDS_TypeCode_length(search->curr_type, &ex);
    if (tcFailed(method, ex, "length")) {
      return false;
    }
  } else {
    bound = DDS_TypeCode_element_count(search->curr_type, &ex);
    if (tcFailed(method, ex, "element_count")) {
      return false;
    }
  }
  if (static_cast<DDS_UnsignedLong>(id) > bound) {
    return false;
  }
  // Every element shares index 0, which serves only to mark the search as standing on something.
  // Which element is meant is told by member_id.
  search->member_index = 0;
  search->representation_index = 0;
  return true;
}

bool firstMember(DDS_DynamicDataSearch *search, const char *method) {
  search->member_id = 0;
  search->member_index = 0;
  search->representation_index = 0;
  search->representation_count = -1;
  const DDS_TCKind kind = kindOf(search, method);
  // Only value and sparse types have bases to start from. For the other kinds position 0 is taken
  // without asking for the member count.
  if (kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE) {
    return true;
  }
  // Down to the top-most base that still has members of its own or below it.
  DDS_TypeCode *type = search->curr_type;
  for (int32_t steps = 0;; ++steps) {
    if (chainTooLong(method, steps, "concrete_base_type")) {
      search->member_index = -1;
      return false;
    }
    DDS_TypeCode *base = nullptr;
    if (!baseOf(type, &base, method)) {
      search->member_index = -1;
      return false;
    }
    if (base == nullptr) {
      break;
    }
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_UnsignedLong total = DDS_TypeCode_total_member_count(base, &ex);
    if (tcFailed(method, ex, "total_member_count")) {
      search->member_index = -1;
      return false;
    }
    // The total covers the base and everything above it, so at zero nothing higher can hold a
    // first member. With A empty and B deriving from it with 2 members, the walk starts in B; an
    // empty type below a base that has members is not a reason to stop.
    if (total < 1) {
      break;
    }
    type = base;
  }
  search->declaring_type = type;
  // Nothing above the chosen type declares a member, so its first member is the first of the whole
  // chain.
  search->base_offset = 0;
  int64_t count = 0;
  // Each base stepped to has members in its chain but none above it, so it declares some itself. A
  // count of zero can therefore only come from curr_type, when it and its bases have no members at
  // all.
  if (!memberCountOf(type, &count, method) || count == 0) {
    search->member_index = -1;
    return false;
  }
  return true;
}

// The member id, computed from the position when it is not known.
DDS_Long memberIdOf(DDS_DynamicDataSearch *search, const char *method) {
  // An id that was given to a lookup or fixed by a choice is used as it stands. For a union it may
  // be a label other than the one at representation_index.
  if (search->member_id != 0) {
    return search->member_id;
  }
  if (search->member_index == -1) {
    return 0;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  switch (kindOf(search, method)) {
    case DDS_TK_UNION: {
      const DDS_Long defaultIndex = DDS_TypeCode_default_index(search->curr_type, &ex);
      if (tcFailed(method, ex, "default_index")) {
        return 0;
      }
      // The default member is reached by values that are no other member's label, so its id is a
      // discriminator value chosen by the type code. It is stored, so later calls return it
      // without choosing again unless it is 0.
      if (search->member_index == defaultIndex) {
        const DDS_Long id = DDS_TypeCode_select_default_discriminator(search->curr_type, &ex);
        if (tcFailed(method, ex, "select default discriminator")) {
          return 0;
        }
        search->member_id = id;
        return id;
      }
      // For a union, representation_index counts the labels of the member. The label is not stored
      // in member_id, so it follows representation_index when that moves.
      const DDS_Long label =
          DDS_TypeCode_member_label(search->curr_type, static_cast<DDS_UnsignedLong>(search->member_index),
                                    static_cast<DDS_UnsignedLong>(search->representation_index), &ex);
      return tcFailed(method, ex, "member_label") ? 0 : label;
    }
    case DDS_TK_VALUE:
      // An offset of -1 is not known yet and counts as 0, since adding it would shift the id by
      // one.
      return search->member_index + (search->base_offset < 0 ? 0 : search->base_offset) + 1;
    case DDS_TK_SPARSE: {
      // The id depends on the representation as well as the member, so moving to another
      // representation gives another id.
      const DDS_Long id = DDS_TypeCode_member_representation_id(
          declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index),
          static_cast<DDS_UnsignedLong>(search->representation_index), &ex);
      return tcFailed(method, ex, "member_representation_id") ? 0 : id;
    }
    default:
      // Turns the zero-based position of a struct member into its one-based id: index 0 gives 1.
      return search->member_index + 1;
  }
}

DDS_TypeCode *memberTypeOf(DDS_DynamicDataSearch *search, const char *method) {
  if (search->member_index == -1) {
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *member_type = nullptr;
  switch (kindOf(search, method)) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE:
      member_type =
          DDS_TypeCode_member_type(declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index), &ex);
      if (tcFailed(method, ex, "member_type")) {
        return nullptr;
      }
      break;
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
      // All elements have the same type, so member_index plays no part here.
      member_type = DDS_TypeCode_content_type(search->curr_type, &ex);
      if (tcFailed(method, ex, "content_type")) {
        return nullptr;
      }
      break;
    case DDS_TK_SPARSE:
      member_type = DDS_TypeCode_member_representation_type(
          declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index),
          static_cast<DDS_UnsignedLong>(search->representation_index), &ex);
      if (tcFailed(method, ex, "member_representation_type")) {
        return nullptr;
      }
      break;
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      // A raw-bytes type has no member types, so the type stands for its own content. kindOf has
      // already resolved its aliases, which is why it can skip the resolution at the end.
      return search->curr_type;
    default:
      return nullptr;
  }
  DDSLog_precondition(SUB, method, member_type == (0), return nullptr);
  DDS_TCKind kind = DDS_TK_NULL;
  // The result is the type behind any aliases, so callers can test its kind directly; the kind
  // found on the way is not needed here.
  return resolveAliases(member_type, &kind, method);
}

DDS_Long representationCountOf(DDS_DynamicDataSearch *search, const char *method) {
  if (search->member_index == -1) {
    return 0;
  }
  if (search->representation_count != -1) {
    return search->representation_count;
  }
  if (search->curr_kind == DDS_TK_SEQUENCE || search->curr_kind == DDS_TK_ARRAY) {
    search->representation_count = 1;  // an element has its element type only
    return 1;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedShort count = DDS_TypeCode_member_representation_count(
      declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index), &ex);
  // A failed query returns 0 without storing it, so the next call asks again. nextRepresentation
  // takes the 0 as "no further representation".
  if (tcFailed(method, ex, "member_representation_count")) {
    return 0;
  }
  search->representation_count = count;
  return count;
}

void firstRepresentation(DDS_DynamicDataSearch *search, const char *method) {
  if (search->member_index == -1) {
    return;
  }
  if (search->representation_count == -1) {
    representationCountOf(search, method);
  }
  // Only a sparse member's id is dropped below. A union member keeps the label it was looked up
  // with, even though the representation goes back to the first.
  search->representation_index = 0;
  // A sparse member's id is that of its current representation.
  if (search->curr_kind == DDS_TK_SPARSE) {
    search->member_id = 0;
  }
}

bool nextRepresentation(DDS_DynamicDataSearch *search, const char *method) {
  if (search->member_index == -1) {
    return false;
  }
  const DDS_Long count = representationCountOf(search, method);
  if (count == 0) {
    return false;
  }
  // The id belonged to the representation being left, so it is cleared even if no further one
  // follows.
  if (search->curr_kind == DDS_TK_SPARSE) {
    search->member_id = 0;
  }
  ++search->representation_index;
  if (search->representation_index >= count) {
    // Marks the representations as used up while member_index stays on the member;
    // firstRepresentation starts them again.
    search->representation_index = -1;
    return false;
  }
  return true;
}

bool kindMatches(DDS_TCKind kind, DDS_TCKind asked, bool java) {
  // An enum can be read as either 32-bit integer kind, but not the other way round: a member of
  // kind DDS_TK_LONG does not match when DDS_TK_ENUM is asked for.
  if (kind == asked || (kind == DDS_TK_ENUM && (asked == DDS_TK_LONG || asked == DDS_TK_ULONG))) {
    return true;
  }
  if (!java) {
    return false;
  }
  // Java has no unsigned integer types of these widths, so signed and unsigned kinds of one width
  // match in both directions. A DDS_TK_USHORT member asked for as DDS_TK_SHORT matches with java
  // set and not without it.
  auto partners = [&](DDS_TCKind a, DDS_TCKind b) {
    return (kind == a && asked == b) || (kind == b && asked == a);
  };
  return partners(DDS_TK_LONG, DDS_TK_ULONG) || partners(DDS_TK_SHORT, DDS_TK_USHORT) ||
         partners(DDS_TK_LONGLONG, DDS_TK_ULONGLONG);
}

DDS_TypeCode *chooseByKind(DDS_DynamicDataSearch *search, DDS_TCKind kind, bool java, const char *method) {
  // Starts again from the first representation, so the outcome does not depend on where an earlier
  // choice left the search.
  firstRepresentation(search, method);
  for (;;) {
    DDS_TypeCode *type = memberTypeOf(search, method);
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_TCKind found = DDS_TypeCode_kind(type, &ex);
    if (tcFailed(method, ex, "kind")) {
      return nullptr;
    }
    if (kindMatches(found, kind, java)) {
      // Fixes the id for the representation just chosen. For a sparse type the stepping has
      // cleared it, so it is computed afresh; the search then stays on this representation.
      search->member_id = memberIdOf(search, method);
      return type;
    }
    if (!nextRepresentation(search, method)) {
      return nullptr;
    }
  }
}

bool matchCollection(const DDS_TypeCode *type, DDS_TCKind elementKind, DDS_UnsignedLong length, bool java,
                     const char *method) {
  // Aliases are resolved on both levels, here for the collection and below for its elements, so an
  // alias of a sequence of aliased longs still matches DDS_TK_LONG.
  DDS_TCKind kind = DDS_TK_NULL;
  const DDS_TypeCode *collection = resolveAliases(type, &kind, method);
  if (collection == nullptr) {
    return false;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (kind == DDS_TK_SEQUENCE) {
    const DDS_UnsignedLong bound = DDS_TypeCode_length(collection, &ex);
    // A sequence has room for fewer elements than its bound, so with a bound of 10 a length of 5
    // passes and 11 does not. Length 0 makes no demand.
    if (tcFailed(method, ex, "length") || (length != 0 && length > bound)) {
      return false;
    }
  } else if (kind == DDS_TK_ARRAY) {
    const DDS_UnsignedLong count = DDS_TypeCode_element_count(collection, &ex);
    // An array has a fixed size, so here the length must be exact: with 10 elements only 10
    // matches, or 0 for no demand.
    if (tcFailed(method, ex, "element_count") || (length != 0 && length != count)) {
      return false;
    }
  } else {
    return false;
  }
  const DDS_TypeCode *content_type = DDS_TypeCode_content_type(collection, &ex);
  if (tcFailed(method, ex, "content_type")) {
    return false;
  }
  DDSLog_precondition(SUB, method, content_type == (0), return false);
  DDS_TCKind contentKind = DDS_TK_NULL;
  if (resolveAliases(content_type, &contentKind, method) == nullptr) {
    return false;
  }
  return kindMatches(contentKind, elementKind, java);
}

}  // namespace

DDS_TCKind DDS_DynamicDataSearch_get_kind(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_get_kind";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0), return DDS_TK_NULL);
  // Taking the kind may replace an aliased curr_type by the type behind it, so even this query can
  // change the search.
  return kindOf(search, METHOD_NAME);
}

DDS_Boolean DDS_DynamicDataSearch_find_in_type(DDS_DynamicDataSearch *search, const char *member_name,
                                               DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_find_in_type";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  // Clears the old position but leaves declaring_type and base_offset as they are: a lookup by
  // position starts from them and can save the walk along the bases.
  search->member_id = member_id;
  search->member_index = -1;
  search->representation_index = -1;
  search->representation_count = -1;  // computed on request for the member found
  const DDS_TCKind kind = kindOf(search, METHOD_NAME);
  bool found = false;
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
      // Nothing was asked for. Unions are handled apart because there the same request means the
      // member with label 0.
      if (member_name == nullptr && member_id == 0) {
        found = false;
      } else if (member_id == 0) {
        found = findByName(search, kind, member_name, METHOD_NAME);
      } else if (kind == DDS_TK_SPARSE) {
        found = findSparseById(search, member_name, member_id, METHOD_NAME);
      } else {
        found = findPositionalById(search, kind, member_name, member_id, METHOD_NAME);
      }
      break;
    case DDS_TK_UNION:
      found = findInUnion(search, member_name, member_id, METHOD_NAME);
      break;
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
      found = findElement(search, kind, member_name, member_id, METHOD_NAME);
      break;
    default:
      // A type without members to look up accepts only the request that names neither a name nor
      // an id.
      found = member_name == nullptr && member_id == 0;
      break;
  }
  return found ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicDataSearch_first_member(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_first_member";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  // Begins the walk that next_member continues. A value or sparse type without members in its
  // whole chain gives false and leaves member_index at -1.
  return firstMember(search, METHOD_NAME) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicDataSearch_next_member(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_next_member";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TCKind kind = kindOf(search, METHOD_NAME);
  // Nothing moves for a collection and the answer is true each time, so the caller has to count
  // the elements itself.
  if (kind == DDS_TK_SEQUENCE || kind == DDS_TK_ARRAY) {
    return DDS_BOOLEAN_TRUE;  // elements are reached by id
  }
  // The -1 also keeps a finished walk finished: another call meets it in the test below and
  // returns false instead of starting over at index 0.
  auto end = [search]() {
    search->member_index = -1;
    return DDS_BOOLEAN_FALSE;
  };
  // On the next member: its id, representation and representation count are those of that
  // member, worked out on request.
  auto onMember = [search]() {
    search->member_id = 0;
    search->representation_index = 0;
    search->representation_count = -1;
    return DDS_BOOLEAN_TRUE;
  };
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE) {
    return end();
  }
  if (search->member_index == -1) {
    return DDS_BOOLEAN_FALSE;
  }
  // Advances first and then compares with the members the declaring type has of its own; inherited
  // ones were visited earlier, as the walk runs from the top base down to curr_type.
  ++search->member_index;
  int64_t count = 0;
  if (!memberCountOf(declaringOf(search), &count, METHOD_NAME)) {
    return end();
  }
  if (search->member_index < count) {
    return onMember();
  }
  // Without a declaring type there is no chain to go on with, so the last member ends the walk.
  if (search->declaring_type == nullptr) {
    return end();
  }
  // Past the last member of a base: up to the type derived from it, over types that declare no
  // members.
  for (int32_t climbs = 0; search->declaring_type != search->curr_type; ++climbs) {
    if (chainTooLong(METHOD_NAME, climbs, "concrete_base_type")) {
      return end();
    }
    // Links lead only from a type to its base, so the next type down is found by walking up from
    // curr_type until the base is declaring_type. With C over B over A and the walk leaving A, C
    // is passed because its base is B, and B is the type wanted.
    DDS_TypeCode *derived = search->curr_type;
    for (int32_t steps = 0;; ++steps) {
      if (chainTooLong(METHOD_NAME, steps, "concrete_base_type")) {
        return end();
      }
      DDS_TypeCode *base = nullptr;
      if (!baseOf(derived, &base, METHOD_NAME) || base == nullptr) {
        return end();  // declaring_type is not in the chain
      }
      // Types are compared by address, so declaring_type must have come from this same chain.
      if (base == search->declaring_type) {
        break;
      }
      derived = base;
    }
    // count still belongs to the type being left and must be added before it is overwritten below.
    // Leaving A with 3 members moves the offset from 0 to 3, and leaving B with 2 moves it to 5.
    search->base_offset = static_cast<DDS_Long>(search->base_offset + count);
    search->declaring_type = derived;
    search->member_index = 0;
    if (!memberCountOf(derived, &count, METHOD_NAME)) {
      return end();
    }
    // A type that declares nothing is passed over: the loop runs again from it and adds 0 to the
    // offset.
    if (count > 0) {
      return onMember();
    }
  }
  return end();
}

DDS_Boolean DDS_DynamicDataSearch_reset_index(DDS_DynamicDataSearch *search, DDS_Long index) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_reset_index";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  const DDS_TCKind kind = kindOf(search, METHOD_NAME);
  // Collections and raw-bytes types have no member list to position in, so the search is left as
  // it was and the call counts as done.
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE) {
    return DDS_BOOLEAN_TRUE;
  }
  // The old position is dropped before any check, so an index out of range leaves the search
  // without a current member.
  search->member_id = 0;
  search->member_index = -1;
  search->representation_index = -1;
  search->representation_count = -1;
  if (index < 0) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TypeCode *declaring = search->curr_type;
  const bool inherits = kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE;
  if (!inherits) {
    if (search->base_offset == -1) {
      search->base_offset = 0;
    }
  } else {
    int64_t n = 0;
    if (search->declaring_type != nullptr && !memberCountOf(search->declaring_type, &n, METHOD_NAME)) {
      return DDS_BOOLEAN_FALSE;
    }
    // index counts from 0 over the whole chain, so the test uses >= where the lookup by id uses >.
    // With 2 members and an offset of 3 the type covers indexes 3 and 4, and index 5 restarts the
    // search at curr_type.
    if (search->base_offset == -1 || search->declaring_type == nullptr || index >= n + search->base_offset) {
      DDS_Long offset = 0;
      if (!baseOffsetOf(search->curr_type, &offset, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      search->declaring_type = search->curr_type;
      search->base_offset = offset;
    }
    declaring = search->declaring_type;
  }
  int64_t count = 0;
  // Past the last member; this is how a loop over rising indexes finds its end.
  if (!memberCountOf(declaring, &count, METHOD_NAME) || index >= count + search->base_offset) {
    return DDS_BOOLEAN_FALSE;
  }
  if (inherits) {
    // Climbs while the position belongs to a base, as the lookup by id does, but for sparse types
    // as well. With 3, 2 and 4 members from the top, index 1 takes the offset from 5 to 3 and then
    // to 0.
    for (int32_t steps = 0; index < search->base_offset; ++steps) {
      if (chainTooLong(METHOD_NAME, steps, "concrete_base_type")) {
        return DDS_BOOLEAN_FALSE;
      }
      DDS_TypeCode *base = nullptr;
      if (!baseOf(declaring, &base, METHOD_NAME) || base == nullptr || !memberCountOf(base, &count, METHOD_NAME)) {
        return DDS_BOOLEAN_FALSE;
      }
      declaring = base;
      search->base_offset = static_cast<DDS_Long>(search->base_offset - count);
    }
    search->declaring_type = declaring;
  }
  // Makes the position relative to the declaring type: in the same chain index 6 is member 6 - 5 =
  // 1 of the lowest type.
  search->member_index = index - search->base_offset;
  search->representation_index = 0;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DynamicDataSearch_select_union_default(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_select_union_default";
  // The kind is asked of curr_type as it stands, so an alias of a union is accepted only after an
  // earlier query has resolved it.
  DDSLog_precondition(SUB, METHOD_NAME,
                      search == (0) || search->curr_type == (0) ||
                          DDS_TypeCode_kind(search->curr_type,(0)) != DDS_TK_UNION,
                      return DDS_BOOLEAN_FALSE);
  if (!discriminatorSupported(search, METHOD_NAME)) {
    return DDS_BOOLEAN_FALSE;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long defaultIndex = DDS_TypeCode_default_index(search->curr_type, &ex);
  // In a union without a default member nothing has been changed yet, so the search stays where it
  // was.
  if (tcFailed(METHOD_NAME, ex, "default_index") || defaultIndex < 0) {
    return DDS_BOOLEAN_FALSE;
  }
  search->member_index = defaultIndex;
  const DDS_Long id = DDS_TypeCode_select_default_discriminator(search->curr_type, &ex);
  if (tcFailed(METHOD_NAME, ex, "select default discriminator")) {
    return DDS_BOOLEAN_FALSE;
  }
  search->member_id = id;
  search->representation_index = 0;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DynamicDataSearch_is_valid(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_is_valid";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  return search->member_index != -1 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Long DDS_DynamicDataSearch_get_member_id(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_get_member_id";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return 0);
  // The result 0 means no member or a failed query, but for a union it can also be a real label; 0
  // alone does not prove that no member is current.
  return memberIdOf(search, METHOD_NAME);
}

DDS_Long DDS_DynamicDataSearch_get_member_mutable_id(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_get_member_mutable_id";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return NO_MUTABLE_ID);
  const DDS_TCKind kind = kindOf(search, METHOD_NAME);
  // This is the id held in the type code, as opposed to the position or label that memberIdOf
  // gives. Sparse members get NO_MUTABLE_ID, as do elements and raw bytes.
  if (search->member_index == -1 || (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE)) {
    return NO_MUTABLE_ID;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long id =
      DDS_TypeCode_member_id(declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index), &ex);
  return tcFailed(METHOD_NAME, ex, "member_id") ? NO_MUTABLE_ID : id;
}

const char *DDS_DynamicDataSearch_get_member_name(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_get_member_name";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return nullptr);
  // The kind must be taken before declaringOf is used: it resolves the aliases of curr_type, to
  // which declaringOf can fall back.
  const DDS_TCKind kind = kindOf(search, METHOD_NAME);
  if (search->member_index == -1 || (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_VALUE &&
                                     kind != DDS_TK_SPARSE)) {
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name =
      DDS_TypeCode_member_name(declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index), &ex);
  return tcFailed(METHOD_NAME, ex, "member_name") ? nullptr : name;
}

DDS_TypeCode *DDS_DynamicDataSearch_get_member_type(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_get_member_type";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return nullptr);
  if (search->member_index == -1) {
    return nullptr;
  }
  if (kindOf(search, METHOD_NAME) == DDS_TK_NULL) {
    return nullptr;  // reported by the kind's own check
  }
  // The kind is taken (aliases of curr_type resolved): the entry's position is comparable.
  if (search->answered_type != nullptr && search->answered_for_type == search->curr_type &&
      search->answered_for_declaring == search->declaring_type &&
      search->answered_for_index == search->member_index &&
      search->answered_for_representation == search->representation_index) {
    // One answer is remembered together with the type, declaring type, member and representation
    // it was given for. Moving the search needs no reset, because another position no longer
    // matches. Any further state that memberTypeOf comes to depend on would have to join the
    // comparison.
    return search->answered_type;
  }
  DDS_TypeCode *type = memberTypeOf(search, METHOD_NAME);
  // A null from a failed query is stored too, but the test above rejects a null entry, so the next
  // call asks again.
  search->answered_type = type;
  search->answered_for_type = search->curr_type;
  search->answered_for_declaring = search->declaring_type;
  search->answered_for_index = search->member_index;
  search->answered_for_representation = search->representation_index;
  return type;
}

DDS_Boolean DDS_DynamicDataSearch_is_member_key(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_is_member_key";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  if (search->member_index == -1) {
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_TCKind kind = kindOf(search, METHOD_NAME);
  // Union members, elements and raw bytes count as keys as well; only an aggregate with a keyed
  // type goes on to ask for the member's own flag.
  if ((kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE) ||
      !DDS_TypeCode_is_type_keyed(search->curr_type)) {
    return DDS_BOOLEAN_TRUE;  // every member of an unkeyed type counts as a key
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The flag is read from the type that declares the member, so a key inherited from a base is
  // still a key.
  const DDS_Boolean key =
      DDS_TypeCode_is_member_key(declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index), &ex);
  return tcFailed(METHOD_NAME, ex, "is_member_key") ? DDS_BOOLEAN_FALSE : key;
}

DDS_Boolean DDS_DynamicDataSearch_is_member_required(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_is_member_required";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  if (search->member_index == -1) {
    return DDS_BOOLEAN_FALSE;
  }
  switch (kindOf(search, METHOD_NAME)) {
    case DDS_TK_SPARSE:
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE: {
      // An optional member is not required, whatever the kind of its aggregate.
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_Boolean required = DDS_TypeCode_is_member_required(
          declaringOf(search), static_cast<DDS_UnsignedLong>(search->member_index), &ex);
      return tcFailed(METHOD_NAME, ex, "is_member_required") ? DDS_BOOLEAN_FALSE : required;
    }
    // An array or raw-bytes value has all its content present. Union members and sequence elements
    // may be absent and take the default branch, as does an unsupported kind.
    case DDS_TK_ARRAY:
    case DDS_TK_RAW_BYTES:
    case DDS_TK_RAW_BYTES_KEYED:
      return DDS_BOOLEAN_TRUE;
    default:
      return DDS_BOOLEAN_FALSE;
  }
}

DDS_Boolean DDS_DynamicDataSearch_is_legal_member_id(DDS_DynamicDataSearch *search, DDS_Long member_id) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_is_legal_member_id";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  // A member whose id is already settled accepts that id alone, even in a union where the member
  // has other labels.
  if (search->member_id != 0) {
    return search->member_id == member_id ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  if (search->member_index == -1) {
    return DDS_BOOLEAN_FALSE;
  }
  if (kindOf(search, METHOD_NAME) != DDS_TK_UNION) {
    // Outside unions a member has one id in its current representation, so computing it and
    // comparing is enough.
    return memberIdOf(search, METHOD_NAME) == member_id ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long defaultIndex = DDS_TypeCode_default_index(search->curr_type, &ex);
  if (tcFailed(METHOD_NAME, ex, "default_index")) {
    return DDS_BOOLEAN_FALSE;
  }
  if (search->member_index == defaultIndex) {
    // The default member takes every value that no other member's label takes.
    const DDS_Long index = DDS_TypeCode_find_member_by_label(search->curr_type, member_id, &ex);
    if (tcFailed(METHOD_NAME, ex, "find_member_by_label")) {
      return DDS_BOOLEAN_FALSE;
    }
    // With other members labelled 1 and 2, the default member accepts 7, for which no label is
    // found, and refuses 1. A label that leads back to the default member is accepted as well.
    return index < 0 || index == defaultIndex ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  const DDS_UnsignedLong member = static_cast<DDS_UnsignedLong>(search->member_index);
  const DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(search->curr_type, member, &ex);
  if (tcFailed(METHOD_NAME, ex, "member_label_count")) {
    return DDS_BOOLEAN_FALSE;
  }
  for (DDS_UnsignedLong i = 0; i < labels; ++i) {
    const DDS_Long label = DDS_TypeCode_member_label(search->curr_type, member, i, &ex);
    if (tcFailed(METHOD_NAME, ex, "member_label")) {
      return DDS_BOOLEAN_FALSE;
    }
    if (label == member_id) {
      // Remembers which label matched, so that memberIdOf returns it later. For a member with
      // labels 4 and 5 asked about 5, the index becomes 1 and the id reads as 5 instead of 4.
      search->representation_index = static_cast<DDS_Long>(i);
      return DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_FALSE;
}

void DDS_DynamicDataSearch_first_representation(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_first_representation";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return);
  firstRepresentation(search, METHOD_NAME);
}

DDS_Boolean DDS_DynamicDataSearch_next_representation(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_next_representation";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return DDS_BOOLEAN_FALSE);
  // When the representations run out, the member itself stays current and only
  // representation_index is lost.
  return nextRepresentation(search, METHOD_NAME) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Long DDS_DynamicDataSearch_get_representation_count(DDS_DynamicDataSearch *search) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_get_representation_count";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return 0);
  return representationCountOf(search, METHOD_NAME);
}

DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_kindI(DDS_DynamicDataSearch *search, DDS_TCKind kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_choose_representation_of_kindI";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return nullptr);
  // The exact match: signed and unsigned kinds are kept apart, and an enum still passes for the
  // two 32-bit integer kinds. If nothing matches, the representations are used up and
  // first_representation must run before they are read again.
  return chooseByKind(search, kind, false, METHOD_NAME);
}

DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_kind_javaI(DDS_DynamicDataSearch *search,
                                                                       DDS_TCKind kind) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_choose_representation_of_kind_javaI";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return nullptr);
  // The same choice with signed and unsigned kinds of equal width taken as one. The kind of the
  // returned type can thus differ in sign from the one asked for.
  return chooseByKind(search, kind, true, METHOD_NAME);
}

DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_typeI(DDS_DynamicDataSearch *search,
                                                                  const DDS_TypeCode *type) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_choose_representation_of_typeI";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return nullptr);
  firstRepresentation(search, METHOD_NAME);
  for (;;) {
    const DDS_TypeCode *candidate = memberTypeOf(search, METHOD_NAME);
    if (candidate == nullptr) {
      return nullptr;
    }
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // Types are compared by content and not by address, so a separately built but equal type code
    // matches.
    const DDS_Boolean equal = DDS_TypeCode_equal(candidate, type, &ex);
    if (tcFailed(METHOD_NAME, ex, "equal")) {
      return nullptr;
    }
    if (equal) {
      search->member_id = memberIdOf(search, METHOD_NAME);
      // Returns the caller's own type code and not the equal one found in the search, so the
      // result lives as long as the argument does.
      return const_cast<DDS_TypeCode *>(type);
    }
    if (!nextRepresentation(search, METHOD_NAME)) {
      return nullptr;
    }
  }
}

DDS_TypeCode *DDS_DynamicDataSearch_choose_representation_of_array_or_seq_kindI(DDS_DynamicDataSearch *search,
                                                                               DDS_TCKind element_kind,
                                                                               DDS_UnsignedLong length) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_choose_representation_of_array_or_seq_kindI";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || search->curr_type == (0), return nullptr);
  firstRepresentation(search, METHOD_NAME);
  for (;;) {
    DDS_TypeCode *candidate = memberTypeOf(search, METHOD_NAME);
    // A representation whose type cannot be obtained is passed over and the next one tried,
    // whereas the choice by type stops at that point.
    if (candidate != nullptr && matchCollection(candidate, element_kind, length, false, METHOD_NAME)) {
      search->member_id = memberIdOf(search, METHOD_NAME);
      return candidate;
    }
    if (!nextRepresentation(search, METHOD_NAME)) {
      return nullptr;
    }
  }
}

DDS_Boolean DDS_DynamicDataSearch_match_array_or_seq_kindI(const DDS_TypeCode *type, DDS_TCKind element_kind,
                                                           DDS_UnsignedLong length) {
  // Tests a type on its own, without a search: nothing is positioned or remembered, and aliases of
  // type are resolved inside.
  return matchCollection(type, element_kind, length, false, "DDS_DynamicDataSearch_match_array_or_seq_kindI")
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DynamicDataSearch_match_array_or_seq_kind_javaI(const DDS_TypeCode *type, DDS_TCKind element_kind,
                                                                DDS_UnsignedLong length) {
  // Differs from the plain match only in the element kind, where signed and unsigned of the same
  // width are taken as equal.
  return matchCollection(type, element_kind, length, true, "DDS_DynamicDataSearch_match_array_or_seq_kind_javaI")
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_DynamicDataSearch_push_state(DDS_DynamicDataSearch *search, DDS_DynamicDataSearchState *state) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_push_state";
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || state == (0) || search->curr_type == (0), return);
  // The caller owns state and needs one for each level of nesting, popped in the reverse order.
  // representation_count is not saved, because it can be worked out again.
  state->curr_kind = search->curr_kind;
  state->curr_type = search->curr_type;
  state->member_id = search->member_id;
  state->member_index = search->member_index;
  state->representation_index = search->representation_index;
  state->declaring_type = search->declaring_type;
  state->base_offset = search->base_offset;
  // Must come after the saving and before the resets below, since memberTypeOf reads the kind,
  // declaring type and indexes of the outer member. Without a current member it gives null, which
  // the functions called on the search then refuse.
  search->curr_type = memberTypeOf(search, METHOD_NAME);
  // Marks kind, declaring type and offset as unknown for the new type. Values left over from the
  // outer type would make the lookups and the walk use the wrong members.
  search->curr_kind = DDS_TK_NULL;
  search->declaring_type = nullptr;
  search->base_offset = -1;
  // The result is not passed on; the caller learns from is_valid whether the nested type has a
  // member to stand on.
  DDS_DynamicDataSearch_first_member(search);
}

void DDS_DynamicDataSearch_pop_state(DDS_DynamicDataSearch *search, const DDS_DynamicDataSearchState *state) {
  const char *const METHOD_NAME = "DDS_DynamicDataSearch_pop_state";
  // search->curr_type is not tested here because push_state can leave it null; the saved type is
  // the one that has to be there.
  DDSLog_precondition(SUB, METHOD_NAME, search == (0) || state == (0) || state->curr_type == (0), return);
  search->curr_kind = state->curr_kind;
  search->curr_type = state->curr_type;
  search->member_id = state->member_id;
  search->member_index = state->member_index;
  search->representation_index = state->representation_index;
  search->declaring_type = state->declaring_type;
  search->base_offset = state->base_offset;
  // The count still describes the nested member, so it is marked for computing again. The
  // remembered member type needs no such step, as it is compared with the restored position.
  search->representation_count = -1;
}
