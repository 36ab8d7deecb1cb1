// The member index of a type code and the lookups that use it or, without one, walk the members.
#include "api/typecode/typecode_index.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "api/base/api_log.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t TC = DDS_SUBMODULE_MASK_TYPECODE;

// The lookups report their codes through here, so a caller that wants only the index may pass a
// null ex.
void setCode(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) {
    *ex = code;
  }
}

// The kind of a type code for a lookup: 3 for null, 5 when it cannot be read.
bool lookupKind(const DDS_TypeCode *tc, DDS_TCKind *kind, DDS_ExceptionCode_t *ex) {
  if (tc == nullptr) {
    setCode(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return false;
  }
  // The query writes to a local code, because ex may be null and the outcome has to be tested
  // either way.
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(tc, &code);
  // The query's own code is replaced, so the caller sees a bad type code whatever made the kind
  // unreadable.
  if (code != DDS_EXCEPTION_NONE) {
    setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return false;
  }
  return true;
}

// The member count, refused (5) when a serialized type code cannot hold that many members or the
// count does not fit a member index.
bool lookupCount(const DDS_TypeCode *tc, DDS_UnsignedLong *count, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  *count = DDS_TypeCode_member_count(tc, &code);
  // Here the query's own code is handed on, unlike in lookupKind.
  if (code != DDS_EXCEPTION_NONE) {
    setCode(ex, code);
    return false;
  }
  // Callers cast member positions to DDS_Long and use -1 for "not found", so a count above
  // INT32_MAX would let a position turn negative. For a serialized type code of length 60, 60 / 6
  // = 10 members pass and 11 are refused.
  if (!DDS_TypeCode_count_fits_sourceI(tc, *count, DDS_TYPECODE_LEAST_MEMBER_ENCODING) || *count > INT32_MAX) {
    setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return false;
  }
  return true;
}

// A union's default index: -1 (none) up to the member count - 1 (the query refuses any other as a
// bad type code).
bool unionDefaultIndex(const DDS_TypeCode *tc, DDS_Long *defaultIndex, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  *defaultIndex = DDS_TypeCode_default_index(tc, &code);
  if (code != DDS_EXCEPTION_NONE) {
    setCode(ex, code);
    return false;
  }
  return true;
}

// Appends stay inside the table they were counted for.
template <typename Entry>
bool append(Entry *table, DDS_Long capacity, DDS_Long *filled, DDS_Long id, DDS_Long index) {
  // Label and representation counts are queried twice, once to size the table and once to fill it.
  // If the second answer is larger, the entry is refused instead of being written past the end.
  if (*filled >= capacity) {
    return false;
  }
  table[*filled].id = id;
  table[*filled].index = index;
  ++*filled;
  return true;
}

// Adds n to a sum that must stay a valid table count.
bool addCount(size_t *sum, size_t n) {
  // The sum never exceeds INT32_MAX, so the subtraction cannot wrap. With a sum of 2147483640, an
  // n of 7 is still accepted and 8 is refused.
  if (n > static_cast<size_t>(INT32_MAX) - *sum) {
    return false;
  }
  *sum += n;
  return true;
}

// Binary search, which needs the table sorted ascending by id. In the ids 2, 5, 9 a search for 9
// first looks at position 1 (5), moves low to 2 and finds it there. A count of 0 starts with high
// at -1 and gives -1. Among equal ids, whichever entry the halving meets first decides the member.
template <typename Entry>
DDS_Long searchById(const Entry *table, DDS_Long count, DDS_Long id) {
  DDS_Long low = 0;
  DDS_Long high = count - 1;
  while (high >= low) {
    // Adding half the distance to low cannot overflow, whereas low + high could for a very large
    // table.
    DDS_Long middle = low + (high - low) / 2;
    if (table[middle].id < id) {
      low = middle + 1;
    } else if (table[middle].id > id) {
      high = middle - 1;
    } else {
      return table[middle].index;
    }
  }
  return -1;
}

// The qsort order shared by both id tables; it has to agree with the ascending order that
// searchById relies on.
template <typename Entry>
int compareIds(const void *left, const void *right) {
  DDS_Long a = static_cast<const Entry *>(left)->id;
  DDS_Long b = static_cast<const Entry *>(right)->id;
  // Two comparisons are used because a - b could overflow for ids far apart: for INT32_MIN and 1
  // this gives 0 - 1 = -1, the correct order.
  return (a > b) - (a < b);
}

}  // namespace

bool DDS_TypeCode_count_fits_sourceI(const DDS_TypeCode *tc, uint64_t count, uint64_t leastEncoding) {
  uint32_t word = 0;
  // The word is copied out because tc may point at serialized bytes and not at a real record.
  memcpy(&word, tc, sizeof(word));
  // Either marker bit, one in the lowest and one in the highest byte of the word, is enough to
  // take the serialized path.
  if ((word & 0x80000080u) == 0) {
    return true;  // a record's counts describe arrays it holds
  }
  int32_t length = QEXCdrTypeCode_length(tc);
  if (length < 0) {
    return false;
  }
  // Dividing the length avoids the overflow that multiplying the count could cause. With a length
  // of 20 and a least size of 6 the limit is 3, so 4 elements are refused. A least size of 0 skips
  // the test and with it a division by zero.
  if (leastEncoding != 0 && count > static_cast<uint64_t>(length) / leastEncoding) {
    return false;
  }
  return true;
}

DDS_TypeCodeIndex *DDS_TypeCode_get_indexI(const DDS_TypeCode *self) {
  if (self == nullptr) {
    return nullptr;
  }
  uint8_t indexed = 0;
  // _index is read only after the query has succeeded and reported an indexed record. The result
  // can still be null, since the conversion keeps a type whose index could not be built; the
  // lookups then walk the members.
  if (!QEXCdrTypeCode_is_indexed(self, &indexed) || !indexed) {
    return nullptr;
  }
  return static_cast<DDS_TypeCodeIndex *>(self->_index);
}

// ---------------------------------------------------------------------------------------------
// The index
// ---------------------------------------------------------------------------------------------
int DDS_TypeCodeIndex_compare_name_entries(const void *left, const void *right) {
  // The name search compares with strcmp as well. Sorting by any other order would make it miss
  // names that are present.
  return strcmp(static_cast<const DDS_TypeIndexNameEntry *>(left)->name,
                static_cast<const DDS_TypeIndexNameEntry *>(right)->name);
}

int DDS_TypeCodeIndex_compare_id_entries(const void *left, const void *right) {
  return compareIds<DDS_TypeIndexIdEntry>(left, right);
}

int DDS_TypeCodeIndex_compare_mutable_id_entries(const void *left, const void *right) {
  return compareIds<DDS_TypeIndexMutableIdEntry>(left, right);
}

// Also used by DDS_TypeCodeIndex_new to give up a partly built index. The name strings are not
// freed here, because the entries only borrow them from the type code.
void DDS_TypeCodeIndex_delete(DDS_TypeCodeIndex *type) {
  if (type == nullptr) {
    return;
  }
  QEXOsapiHeap_freeArray(type->index_by_name);
  QEXOsapiHeap_freeArray(type->index_by_id);
  QEXOsapiHeap_freeArray(type->index_by_mutable_id);
  QEXOsapiHeap_freeStructure(type);
}

namespace {

// Fills the tables of an index whose record and counts are set; false when a query fails or a
// count read now differs from the one the tables were sized for.
bool fillIndex(const DDS_TypeCode *tc, DDS_TCKind kind, DDS_UnsignedLong count, DDS_Long defaultIndex,
               DDS_TypeCodeIndex *index) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_Long idFilled = 0;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_Long member = static_cast<DDS_Long>(i);
    // The pointer is stored, not duplicated, so the index must not outlive the type code it was
    // built from.
    const char *name = DDS_TypeCode_member_name(tc, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || name == nullptr) {
      return false;
    }
    index->index_by_name[i].name = name;
    index->index_by_name[i].index = member;
    // What an entry of index_by_id means depends on the kind: an enum's ordinal, a sparse member's
    // representation id or a union's label. Structs and values add none.
    if (kind == DDS_TK_ENUM) {
      DDS_Long ordinal = DDS_TypeCode_member_ordinal(tc, i, &ex);
      if (ex != DDS_EXCEPTION_NONE || !append(index->index_by_id, index->id_count, &idFilled, ordinal, member)) {
        return false;
      }
    } else if (kind == DDS_TK_SPARSE) {
      DDS_UnsignedShort reps = DDS_TypeCode_member_representation_count(tc, i, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return false;
      }
      // Several ids may lead to one member: if member 2 has the ids 10 and 11, the entries (10, 2)
      // and (11, 2) are added.
      for (DDS_UnsignedLong j = 0; j < reps; ++j) {
        DDS_Long id = DDS_TypeCode_member_representation_id(tc, i, j, &ex);
        if (ex != DDS_EXCEPTION_NONE || !append(index->index_by_id, index->id_count, &idFilled, id, member)) {
          return false;
        }
      }
    } else if (kind == DDS_TK_UNION && member != defaultIndex) {
      // The default member is left out here just as in countIds. If the two disagreed, the number
      // of filled entries would not match id_count and the index would be refused.
      DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(tc, i, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return false;
      }
      for (DDS_UnsignedLong j = 0; j < labels; ++j) {
        DDS_Long label = DDS_TypeCode_member_label(tc, i, j, &ex);
        if (ex != DDS_EXCEPTION_NONE || !append(index->index_by_id, index->id_count, &idFilled, label, member)) {
          return false;
        }
      }
    }
    // This table holds one entry per member and is written at the member's own position, so it
    // needs no running fill count.
    if (index->index_by_mutable_id != nullptr) {
      DDS_Long id = DDS_TypeCode_member_id(tc, i, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return false;
      }
      index->index_by_mutable_id[i].id = id;
      index->index_by_mutable_id[i].index = member;
    }
  }
  // Every counted entry must have been written: an unfilled one would be searched.
  return idFilled == index->id_count;
}

// The number of id entries of the kind; false when a query fails or the sum overflows.
bool countIds(const DDS_TypeCode *tc, DDS_TCKind kind, DDS_UnsignedLong count, DDS_Long defaultIndex,
              size_t *ids) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  *ids = 0;
  switch (kind) {
    case DDS_TK_ENUM:
      *ids = count;
      return true;
    case DDS_TK_UNION:
      // For three members with 2, 1 and 3 labels and a default index of 1, the sum is 2 + 3 = 5.
      for (DDS_UnsignedLong i = 0; i < count; ++i) {
        if (static_cast<DDS_Long>(i) == defaultIndex) {
          continue;
        }
        DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(tc, i, &ex);
        if (ex != DDS_EXCEPTION_NONE || !addCount(ids, labels)) {
          return false;
        }
      }
      return true;
    case DDS_TK_SPARSE:
      for (DDS_UnsignedLong i = 0; i < count; ++i) {
        DDS_UnsignedShort reps = DDS_TypeCode_member_representation_count(tc, i, &ex);
        if (ex != DDS_EXCEPTION_NONE || !addCount(ids, reps)) {
          return false;
        }
      }
      return true;
    // The remaining kinds have no id entries, so the count stays 0 and no id table is allocated.
    default:
      return true;
  }
}

}  // namespace

// Builds the index in a fixed order: count the entries, allocate the tables, fill them in member
// order, then sort. A failure at any step gives null without a code, and nothing half built is
// left behind.
DDS_TypeCodeIndex *DDS_TypeCodeIndex_new(const DDS_TypeCode *type) {
  if (type == nullptr) {
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    return nullptr;
  }
  DDS_UnsignedLong count = 0;
  if (!lookupCount(type, &count, &ex)) {
    return nullptr;
  }
  // -1 equals no member position, so a union without a default member contributes the labels of
  // all its members.
  DDS_Long defaultIndex = -1;
  if (kind == DDS_TK_UNION && !unionDefaultIndex(type, &defaultIndex, &ex)) {
    return nullptr;
  }
  size_t ids = 0;
  if (!countIds(type, kind, count, defaultIndex, &ids)) {
    return nullptr;
  }

  DDS_TypeCodeIndex *index = nullptr;
  if (QEXOsapiHeap_allocateStructure(&index, "struct DDS_TypeCodeIndex") == nullptr) {
    return nullptr;
  }
  index->name_count = static_cast<DDS_Long>(count);
  // The name table exists also for a type without members, so that it can be searched.
  bool ok = QEXOsapiHeap_allocateArray(&index->index_by_name, count == 0 ? 1 : count,
                                       "struct DDS_TypeIndexNameEntry") != nullptr;
  // With no ids the table pointer stays null. DDS_TypeCodeIndex_find_by_id rejects a null table,
  // so the lookups test the pointer before calling it.
  if (ok && ids != 0) {
    ok = QEXOsapiHeap_allocateArray(&index->index_by_id, ids, "struct DDS_TypeIndexIdEntry") != nullptr;
    if (ok) {
      index->id_count = static_cast<DDS_Long>(ids);
    }
  }
  // Only these kinds can get a table of member ids, and only when the type is mutable. It exists
  // even without members, because its search function rejects a null table.
  if (ok && (kind == DDS_TK_UNION || kind == DDS_TK_VALUE || kind == DDS_TK_STRUCT)) {
    DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(type, &ex);
    ok = ex == DDS_EXCEPTION_NONE;
    if (ok && extensibility == DDS_MUTABLE_EXTENSIBILITY) {
      ok = QEXOsapiHeap_allocateArray(&index->index_by_mutable_id, count == 0 ? 1 : count,
                                      "struct DDS_TypeIndexMutableIdEntry") != nullptr;
      if (ok) {
        index->mutable_id_count = static_cast<DDS_Long>(count);
      }
    }
  }
  if (!ok || !fillIndex(type, kind, count, defaultIndex, index)) {
    DDS_TypeCodeIndex_delete(index);
    return nullptr;
  }
  // Sorting has to follow filling, and each entry's index keeps the member's original position:
  // the members "b", "a" end up as ("a", 1), ("b", 0). qsort promises no order among equal names.
  qsort(index->index_by_name, count, sizeof(DDS_TypeIndexNameEntry), DDS_TypeCodeIndex_compare_name_entries);
  if (index->index_by_id != nullptr) {
    qsort(index->index_by_id, ids, sizeof(DDS_TypeIndexIdEntry), DDS_TypeCodeIndex_compare_id_entries);
  }
  if (index->index_by_mutable_id != nullptr) {
    qsort(index->index_by_mutable_id, count, sizeof(DDS_TypeIndexMutableIdEntry),
          DDS_TypeCodeIndex_compare_mutable_id_entries);
  }
  return index;
}

DDS_Long DDS_TypeCodeIndex_find_by_name(const DDS_TypeCodeIndex *type, const char *name) {
  // A missing table counts as misuse by the caller, while a name that is not in the table is an
  // ordinary miss; both return -1.
  DDSLog_precondition(TC, "DDS_TypeCodeIndex_find_by_name", !type || !type->index_by_name, return -1);
  if (name == nullptr) {
    return -1;
  }
  // For a type without members name_count is 0, so high starts at -1 and the placeholder entry is
  // never read.
  DDS_Long low = 0;
  DDS_Long high = type->name_count - 1;
  while (high >= low) {
    DDS_Long middle = low + (high - low) / 2;
    int order = strcmp(type->index_by_name[middle].name, name);
    if (order < 0) {
      low = middle + 1;
    } else if (order > 0) {
      high = middle - 1;
    } else {
      return type->index_by_name[middle].index;
    }
  }
  return -1;
}

// The caller must know the type's kind to know what id is compared with, since the table holds
// ordinals, labels or representation ids.
DDS_Long DDS_TypeCodeIndex_find_by_id(const DDS_TypeCodeIndex *type, DDS_Long id) {
  DDSLog_precondition(TC, "DDS_TypeCodeIndex_find_by_id", !type || !type->index_by_id, return -1);
  return searchById(type->index_by_id, type->id_count, id);
}

DDS_Long DDS_TypeCodeIndex_find_by_mutable_id(const DDS_TypeCodeIndex *type, DDS_Long id) {
  DDSLog_precondition(TC, "DDS_TypeCodeIndex_find_by_mutable_id", !type || !type->index_by_mutable_id,
                      return -1);
  return searchById(type->index_by_mutable_id, type->mutable_id_count, id);
}

// ---------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------
DDS_Long DDS_TypeCode_find_member_by_name(const DDS_TypeCode *self, const char *name, DDS_ExceptionCode_t *ex) {
  // Clearing the code first lets a caller tell a plain miss, -1 with no exception, from a failure.
  setCode(ex, DDS_EXCEPTION_NONE);
  DDS_TCKind kind;
  if (!lookupKind(self, &kind, ex)) {
    return -1;
  }
  if (kind != DDS_TK_STRUCT && kind != DDS_TK_UNION && kind != DDS_TK_ENUM && kind != DDS_TK_VALUE &&
      kind != DDS_TK_SPARSE) {
    setCode(ex, DDS_EXCEPTION_BAD_KIND);
    return -1;
  }
  if (name == nullptr) {
    setCode(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return -1;
  }
  // An indexed type is answered from its name table alone. The walk below serves the types without
  // an index and returns the first member with the name.
  const DDS_TypeCodeIndex *index = DDS_TypeCode_get_indexI(self);
  if (index != nullptr) {
    return DDS_TypeCodeIndex_find_by_name(index, name);
  }
  DDS_UnsignedLong count = 0;
  if (!lookupCount(self, &count, ex)) {
    return -1;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    // The code is local to each member: a name that cannot be read is passed over, the walk goes
    // on and ex is left alone.
    DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
    const char *memberName = DDS_TypeCode_member_name(self, i, &code);
    if (code == DDS_EXCEPTION_NONE && memberName != nullptr && strcmp(memberName, name) == 0) {
      return static_cast<DDS_Long>(i);
    }
  }
  return -1;
}

DDS_Long DDS_TypeCode_find_member_by_id(const DDS_TypeCode *self, DDS_Long *representation_index, DDS_Long id,
                                        DDS_ExceptionCode_t *ex) {
  setCode(ex, DDS_EXCEPTION_NONE);
  DDS_TCKind kind;
  if (!lookupKind(self, &kind, ex)) {
    return 0;
  }
  if (kind != DDS_TK_SPARSE && kind != DDS_TK_STRUCT && kind != DDS_TK_UNION) {
    setCode(ex, DDS_EXCEPTION_BAD_KIND);
    return -1;
  }
  // Only a sparse type's id table holds member ids (a union's holds labels, a struct has none):
  // the other kinds are searched member by member, indexed or not.
  const DDS_TypeCodeIndex *index = kind == DDS_TK_SPARSE ? DDS_TypeCode_get_indexI(self) : nullptr;
  if (index != nullptr && index->index_by_id != nullptr) {
    // The table tells which member has the id but not which of its representations. That position
    // is searched for below only when the caller asked for it.
    DDS_Long member = DDS_TypeCodeIndex_find_by_id(index, id);
    if (member == -1 || representation_index == nullptr) {
      return member;
    }
    DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
    DDS_UnsignedShort reps =
        DDS_TypeCode_member_representation_count(self, static_cast<DDS_UnsignedLong>(member), &code);
    for (DDS_UnsignedLong j = 0; code == DDS_EXCEPTION_NONE && j < reps; ++j) {
      DDS_Long repId = DDS_TypeCode_member_representation_id(self, static_cast<DDS_UnsignedLong>(member), j, &code);
      if (code == DDS_EXCEPTION_NONE && repId == id) {
        *representation_index = static_cast<DDS_Long>(j);
        return member;
      }
    }
    // The table named this member for the id, so failing to read the id back from it means that
    // the type code is unusable.
    setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return -1;
  }
  DDS_UnsignedLong count = 0;
  if (!lookupCount(self, &count, ex)) {
    return -1;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
    // A struct or union member is treated as having one representation, so only representation 0
    // is compared.
    DDS_UnsignedShort reps = kind == DDS_TK_SPARSE ? DDS_TypeCode_member_representation_count(self, i, &code) : 1;
    if (code != DDS_EXCEPTION_NONE) {
      setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return -1;
    }
    for (DDS_UnsignedLong j = 0; j < reps; ++j) {
      DDS_Long repId = DDS_TypeCode_member_representation_id(self, i, j, &code);
      if (code != DDS_EXCEPTION_NONE) {
        setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
        return -1;
      }
      if (repId == id) {
        if (representation_index != nullptr) {
          *representation_index = static_cast<DDS_Long>(j);
        }
        return static_cast<DDS_Long>(i);
      }
    }
  }
  return -1;
}

DDS_Long DDS_TypeCode_find_member_index_by_id(const DDS_TypeCode *self, DDS_Long id, DDS_ExceptionCode_t *ex) {
  // Passing null for the representation skips the second search through the member's
  // representations.
  return DDS_TypeCode_find_member_by_id(self, nullptr, id, ex);
}

DDS_Long DDS_TypeCode_find_member_by_label(const DDS_TypeCode *self, DDS_Long label, DDS_ExceptionCode_t *ex) {
  setCode(ex, DDS_EXCEPTION_NONE);
  DDS_TCKind kind;
  if (!lookupKind(self, &kind, ex)) {
    return 0;
  }
  if (kind != DDS_TK_UNION && kind != DDS_TK_ENUM) {
    setCode(ex, DDS_EXCEPTION_BAD_KIND);
    return -1;
  }
  const DDS_TypeCodeIndex *index = DDS_TypeCode_get_indexI(self);
  if (index != nullptr) {
    // A union's table leaves out the default member's labels; an empty table is no table.
    return index->index_by_id == nullptr ? -1 : DDS_TypeCodeIndex_find_by_id(index, label);
  }
  DDS_UnsignedLong count = 0;
  if (!lookupCount(self, &count, ex)) {
    return -1;
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
    // An enum has no labels, so label is compared with each member's ordinal instead.
    if (kind == DDS_TK_ENUM) {
      DDS_Long ordinal = DDS_TypeCode_member_ordinal(self, i, &code);
      if (code != DDS_EXCEPTION_NONE) {
        setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
        return -1;
      }
      if (ordinal == label) {
        return static_cast<DDS_Long>(i);
      }
      continue;
    }
    DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(self, i, &code);
    for (DDS_UnsignedLong j = 0; code == DDS_EXCEPTION_NONE && j < labels; ++j) {
      // The label is read before code is tested, so a value returned by a failed query is not
      // taken for a match.
      if (DDS_TypeCode_member_label(self, i, j, &code) == label && code == DDS_EXCEPTION_NONE) {
        return static_cast<DDS_Long>(i);
      }
    }
    // Catches a failure of the label count as well as of a label, since the inner loop stops at
    // either.
    if (code != DDS_EXCEPTION_NONE) {
      setCode(ex, DDS_EXCEPTION_BAD_TYPECODE);
      return -1;
    }
  }
  return -1;
}

DDS_Long DDS_TypeCode_find_member_by_discriminator(const DDS_TypeCode *self, DDS_Long value,
                                                   DDS_ExceptionCode_t *ex) {
  setCode(ex, DDS_EXCEPTION_NONE);
  DDS_TCKind kind;
  if (!lookupKind(self, &kind, ex)) {
    return -1;
  }
  if (kind != DDS_TK_UNION) {
    setCode(ex, DDS_EXCEPTION_BAD_KIND);
    return -1;
  }
  DDS_UnsignedLong count = 0;
  DDS_Long defaultIndex = -1;
  // The default index is fetched even when an index exists, because it is the answer for a value
  // that no label matches.
  if (!lookupCount(self, &count, ex) || !unionDefaultIndex(self, &defaultIndex, ex)) {
    return -1;
  }
  DDS_Long member = -1;
  const DDS_TypeCodeIndex *index = DDS_TypeCode_get_indexI(self);
  if (index != nullptr) {
    // The labels of every member but the default one, sorted.
    member = index->index_by_id == nullptr ? -1 : DDS_TypeCodeIndex_find_by_id(index, value);
  } else {
    for (DDS_UnsignedLong i = 0; member < 0 && i < count; ++i) {
      // The default member's labels need no comparison: a value found only there matches nothing
      // else and reaches the same member through the fallback at the end.
      if (static_cast<DDS_Long>(i) == defaultIndex) {
        continue;
      }
      DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
      DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(self, i, &code);
      for (DDS_UnsignedLong j = 0; code == DDS_EXCEPTION_NONE && j < labels; ++j) {
        if (DDS_TypeCode_member_label(self, i, j, &code) == value && code == DDS_EXCEPTION_NONE) {
          member = static_cast<DDS_Long>(i);
          // This leaves only the label loop; the outer loop then ends because member is no longer
          // negative.
          break;
        }
      }
      if (code != DDS_EXCEPTION_NONE) {
        setCode(ex, code);
        return -1;
      }
    }
  }
  // With the labels 1 and 2 on members 0 and 1 and member 2 as the default, the value 2 gives 1
  // and the value 7 gives 2. Without a default member 7 gives -1, with no exception set.
  return member >= 0 ? member : defaultIndex;
}

DDS_Long DDS_TypeCode_find_member_by_mutable_id(const DDS_TypeCode *self, DDS_Long id) {
  // There is no walk over the members here and no exception code, so -1 stands for a type without
  // an index as well as for an unknown id.
  uint8_t indexed = 0;
  if (!QEXCdrTypeCode_is_indexed(self, &indexed) || !indexed || self->_index == nullptr) {
    return -1;
  }
  return DDS_TypeCodeIndex_find_by_mutable_id(static_cast<const DDS_TypeCodeIndex *>(self->_index), id);
}
