// Field and enumerator resolution: names of an expression to operands over the filter sample
// layout.
//
// A path is built with four step operations (offset, dereference, sequence, union check) while the
// name is walked member by member. The running offset counts bytes from the address the last
// dereference or load leaves; each member found appends the distance from where its aggregate
// began. Offsets are checked against the 32 bits a step holds, indexes against 32 signed bits, and
// a path against its 32 steps: a name that would need more is refused, never written past.
#include "api/filter/sql_symbol.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "api/base/api_log.h"
#include "api/filter/sql_layout.h"
#include "api/filter/sql_program.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_index.h"
#include "types/type_code.h"

namespace {

constexpr const char *kSymbolLookupMethod = "DDS_SqlFilter_symbol_lookup";
constexpr const char *kEnumLookupMethod = "DDS_SqlFilter_enum_lookup";
constexpr const char *kMemberNameMethod = "DDS_TypeCode_dereference_member_name";
constexpr const char *kMemberAnonMethod = "DDS_TypeCode_dereference_member_anon";

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_SQL_FILTER;

// The messages of resolution (error level, SQL-filter submodule).
constexpr uint32_t M = QEXLog_MODULE_DDS;
const QEXLogMessage kInternalError_s = {QEXLog_makeId(M, 0x2D, 0x00), "internal error: %s\n"};
const QEXLogMessage kMemberNotFound_s = {QEXLog_makeId(M, 0x2D, 0x01), "member starting with [%s] not found\n"};
const QEXLogMessage kIndexRange_d = {QEXLog_makeId(M, 0x2D, 0x02), "index < 0 || index > %d\n"};
const QEXLogMessage kBracketMissing = {QEXLog_makeId(M, 0x2D, 0x03), "] missing on array index\n"};
const QEXLogMessage kSequenceRange_dd = {QEXLog_makeId(M, 0x2D, 0x04), "sequence length out of range: %d > %d\n"};
const QEXLogMessage kNotPrimitive_s = {QEXLog_makeId(M, 0x2D, 0x05), "symbol starting with [%s] is not a primitive\n"};
const QEXLogMessage kNotAggregate_s = {QEXLog_makeId(M, 0x2D, 0x06),
                                       "symbol starting with [%s] is not a union or struct\n"};
const QEXLogMessage kNotEnum_s = {QEXLog_makeId(M, 0x2D, 0x07), "symbol starting with [%s] is not an enum\n"};
const QEXLogMessage kNotNullComparable_s = {QEXLog_makeId(M, 0x2D, 0x08),
                                            "symbol starting with [%s] cannot be compared to null\n"};
// A name whose path would need more steps than an operand holds.
const QEXLogMessage kPathTooLong_s = {QEXLog_makeId(M, 0x2D, 0x09),
                                      "symbol starting with [%s] needs more than 32 path steps\n"};

// Why a step could not be appended (no room left, or an offset beyond the 32 bits a step holds);
// the lookup then fails. Kept with the operand being built, never between lookups.
struct PathState {
  DDS_SqlFilterOperand *operand;
  bool tooManySteps = false;
  bool offsetTooLarge = false;
};

bool isAggregate(DDS_TCKind kind) {
  return kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE;
}

bool isComparable(uint32_t kind) {
  return (kind >= 1 && kind <= 9) || kind == 12 || kind == 13 || (kind >= 17 && kind <= 21);
}

DDS_TCKind kindOf(const DDS_SqlTypeSupport_DynamicType *node, bool *ok) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TCKind kind = DDS_TypeCode_kind(node->type_code, &ex);
  *ok = ex == DDS_EXCEPTION_NONE;
  return kind;
}

// Rounds up to a multiple of alignment (0 and 1 leave the offset as it is).
bool alignUp(size_t *offset, size_t alignment) {
  if (alignment <= 1) {
    return true;
  }
  const size_t rest = *offset % alignment;
  if (rest == 0) {
    return true;
  }
  return !__builtin_add_overflow(*offset, alignment - rest, offset);
}

DDS_SqlFilterPathStep emptyStep() {
  DDS_SqlFilterPathStep s{};
  s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_UNUSED, 0);
  s.small_offset = 0;
  s.a = 0;
  s.b = nullptr;
  s.c = -1;
  s.flag = 0;
  return s;
}

DDS_SqlFilterPathStep &lastStep(DDS_SqlFilterOperand *op) { return op->path[op->value.l]; }

uint16_t lastKind(DDS_SqlFilterOperand *op) { return DDS_SqlFilterPathStep_kind(lastStep(op)); }

// Starts a new step of KIND (the empty step is replaced instead of followed); false when the path
// has no room.
bool startStep(PathState *p, uint16_t kind, uint16_t count) {
  DDS_SqlFilterOperand *op = p->operand;
  if (lastKind(op) != DDS_SQLFILTER_STEP_UNUSED) {
    if (op->value.l + 1 >= DDS_SQLFILTER_PATH_MAX_STEPS) {
      p->tooManySteps = true;
      return false;
    }
    ++op->value.l;
  }
  DDS_SqlFilterPathStep &s = lastStep(op);
  s = emptyStep();
  s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(kind, count);
  return true;
}

bool appendOffset(PathState *p, size_t d) {
  DDS_SqlFilterOperand *op = p->operand;
  if (lastKind(op) == DDS_SQLFILTER_STEP_OFFSET) {
    DDS_SqlFilterPathStep &s = lastStep(op);
    if (d > UINT32_MAX - s.a) {
      p->offsetTooLarge = true;
      return false;
    }
    s.a += static_cast<uint32_t>(d);
    return true;
  }
  if (d > UINT32_MAX) {
    p->offsetTooLarge = true;
    return false;
  }
  if (!startStep(p, DDS_SQLFILTER_STEP_OFFSET, 0)) {
    return false;
  }
  lastStep(op).a = static_cast<uint32_t>(d);
  return true;
}

bool appendDereference(PathState *p, uint16_t n) {
  DDS_SqlFilterOperand *op = p->operand;
  if (lastKind(op) == DDS_SQLFILTER_STEP_DEREFERENCE) {
    DDS_SqlFilterPathStep &s = lastStep(op);
    const uint32_t count = DDS_SqlFilterPathStep_count(s) + n;
    if (count > 0xFFFu) {
      p->tooManySteps = true;
      return false;
    }
    s.kind_and_count = DDS_SqlFilterPathStep_kindAndCount(DDS_SQLFILTER_STEP_DEREFERENCE, static_cast<uint16_t>(count));
    return true;
  }
  return startStep(p, DDS_SQLFILTER_STEP_DEREFERENCE, n);
}

bool appendSequence(PathState *p) {
  if (lastKind(p->operand) != DDS_SQLFILTER_STEP_SEQUENCE && !startStep(p, DDS_SQLFILTER_STEP_SEQUENCE, 0)) {
    return false;
  }
  if (!startStep(p, DDS_SQLFILTER_STEP_LOAD, 0)) {
    return false;
  }
  lastStep(p->operand).small_offset = static_cast<int16_t>(DDS_SQL_LAYOUT_SEQUENCE_BUFFER_OFFSET);
  return true;
}

// The type steps of a value of NODE: a dereference when it is held by pointer, one more for each
// pointer alias on the way to the first type that is not an alias, and the sequence steps when that
// is a sequence. After a dereference the running offset counts from the address it leaves. The
// final node, or null.
DDS_SqlTypeSupport_DynamicType *appendTypeSteps(PathState *p, DDS_SqlTypeSupport_DynamicType *node, bool heldByPointer,
                                                size_t *offset, bool *dereferenced) {
  *dereferenced = false;
  if (heldByPointer) {
    if (!appendDereference(p, 1)) {
      return nullptr;
    }
    *dereferenced = true;
  }
  bool ok = true;
  DDS_TCKind kind = kindOf(node, &ok);
  for (int depth = 0; ok && kind == DDS_TK_ALIAS; ++depth) {
    if (depth >= QEX_CDR_TYPE_CODE_MAX_DEPTH || node->contained == nullptr) {
      return nullptr;
    }
    if (node->is_pointer) {
      if (!appendDereference(p, 1)) {
        return nullptr;
      }
      *dereferenced = true;
    }
    node = node->contained;
    kind = kindOf(node, &ok);
  }
  if (!ok) {
    return nullptr;
  }
  if (*dereferenced) {
    *offset = 0;
  }
  if (kind == DDS_TK_SEQUENCE && !appendSequence(p)) {
    return nullptr;
  }
  return node;
}

// Whether the member of an aggregate is stored as a pointer to its value. (A pointer member of an
// array type is laid out as an array of pointer elements: the layout marks the array node, not the
// member.)
bool memberHeldByPointer(const DDS_SqlTypeSupport_DynamicTypeMember *member) { return member->is_pointer != 0; }

// True when the type code or any of its bases has a key member.
bool hasKeyMember(const DDS_TypeCode *tc) {
  for (int depth = 0; tc != nullptr && depth < QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
    for (DDS_UnsignedLong i = 0; ex == DDS_EXCEPTION_NONE && i < count; ++i) {
      if (DDS_TypeCode_is_member_key(tc, i, &ex)) {
        return true;
      }
    }
    const DDS_TCKind kind = DDS_TypeCode_kind(tc, &ex);
    if (kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE) {
      return false;
    }
    tc = DDS_TypeCode_concrete_base_type(tc, &ex);
  }
  return false;
}

// The type-code index of laid-out member I of NODE (sparse types lay out only some members).
bool memberIndex(const DDS_SqlTypeSupport_DynamicType *node, DDS_TCKind kind, DDS_UnsignedLong i,
                 DDS_UnsignedLong *index) {
  if (kind != DDS_TK_SPARSE) {
    *index = i;
    return true;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_Long found = DDS_TypeCode_find_member_by_id(node->type_code, nullptr, node->members[i]->id, &ex);
  if (ex != DDS_EXCEPTION_NONE || found < 0) {
    return false;
  }
  *index = static_cast<DDS_UnsignedLong>(found);
  return true;
}

// What a search of the bases of a value or sparse type found.
struct BaseFind {
  DDS_SqlTypeSupport_DynamicType *node = nullptr;
  const DDS_SqlTypeSupport_DynamicTypeMember *member = nullptr;
  bool found = false;
};

enum class Search { Found, NotFound, Failed };

// The member walk of DDS_TypeCode_dereference_member_name. At level 0 a match appends its steps and
// ends the search; in a base search (level above 0) the walk runs over every member so that the
// running offset passes the whole base, and the first match (the deepest base's first) is kept.
Search dereferenceMemberName(DDS_SqlTypeSupport_DynamicType *node, const char *name, size_t length,
                             DDS_Boolean *isInsideUnion, PathState *p, size_t *offset, int vtLevel, size_t *vtOffset,
                             DDS_Long *isKey, DDS_Boolean *isPointer, BaseFind *baseFind,
                             DDS_SqlTypeSupport_DynamicType **result) {
  bool ok = true;
  const DDS_TCKind kind = kindOf(node, &ok);
  if (!ok || !isAggregate(kind)) {
    return Search::Failed;
  }
  if (vtLevel > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    return Search::Failed;
  }
  size_t start = *offset;
  BaseFind inBase;
  if ((kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE) && node->parent != nullptr) {
    size_t baseVtOffset = 0;
    DDS_SqlTypeSupport_DynamicType *unused = nullptr;
    const Search s = dereferenceMemberName(node->parent, name, length, isInsideUnion, p, offset, vtLevel + 1,
                                           &baseVtOffset, isKey, isPointer, &inBase, &unused);
    if (s == Search::Failed) {
      return Search::Failed;
    }
    if (!alignUp(offset, node->parent->alignment)) {
      return Search::Failed;
    }
    if (inBase.found) {
      *vtOffset = baseVtOffset;
      if (vtLevel > 0) {
        *baseFind = inBase;  // passed up; no own member of this base replaces it
      }
    }
  }

  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (kind == DDS_TK_UNION) {
    *isKey = 0;
    if (node->contained == nullptr) {
      DDSLog_error(kSubmodule, kMemberNameMethod, &kInternalError_s, "parent->contained_type == NULL");
      return Search::Failed;
    }
    if (!*isInsideUnion) {
      // The discriminator lies at the union's start.
      if (length == 2 && std::memcmp(name, "_d", 2) == 0) {
        *isPointer = DDS_BOOLEAN_FALSE;
        *result = node->contained;
        return Search::Found;
      }
      size_t discriminatorSize = 0;
      if (DDS_TypeCode_get_type_size(node->contained, &discriminatorSize) != 0 ||
          __builtin_add_overflow(*offset, discriminatorSize, offset) || !alignUp(offset, node->alignment)) {
        return Search::Failed;
      }
      const size_t d = *offset - start;
      if (d > INT16_MAX || !appendOffset(p, d)) {
        return Search::Failed;
      }
      lastStep(p->operand).small_offset = static_cast<int16_t>(d);
      *isInsideUnion = DDS_BOOLEAN_TRUE;
      start = *offset;
    }
    // The union check takes over the small offset of the step before it: the distance back from the
    // member area to the union's start.
    const DDS_TypeCode *discriminator = DDS_TypeCode_get_content_no_alias(node->contained->type_code);
    if (discriminator == nullptr) {
      return Search::Failed;
    }
    const DDS_TCKind discriminatorKind = DDS_TypeCode_kind(discriminator, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return Search::Failed;
    }
    DDS_SqlFilterOperand *op = p->operand;
    if (lastKind(op) != DDS_SQLFILTER_STEP_UNION) {
      const int16_t smallOffset = lastStep(op).small_offset;
      lastStep(op).small_offset = 0;
      if (!startStep(p, DDS_SQLFILTER_STEP_UNION, 0)) {
        return Search::Failed;
      }
      lastStep(op).small_offset = smallOffset;
    }
    lastStep(op).a = static_cast<uint32_t>(discriminatorKind);
  }

  const bool ownKeys = *isKey == 1 && hasKeyMember(node->type_code);
  DDS_Long defaultIndex = -1;
  if (kind == DDS_TK_UNION) {
    defaultIndex = DDS_TypeCode_default_index(node->type_code, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return Search::Failed;
    }
  }
  // A member of a base is found before any own member of the same name.
  const bool searchOwn = !(vtLevel == 0 && inBase.found);
  for (DDS_UnsignedLong i = 0; searchOwn && i < node->member_count; ++i) {
    const DDS_SqlTypeSupport_DynamicTypeMember *member = node->members[i];
    if (member == nullptr || !alignUp(offset, member->alignment)) {
      return Search::Failed;
    }
    DDS_UnsignedLong index = 0;
    if (!memberIndex(node, kind, i, &index)) {
      return Search::Failed;
    }
    const char *memberName = DDS_TypeCode_member_name(node->type_code, index, &ex);
    if (ex != DDS_EXCEPTION_NONE || memberName == nullptr) {
      return Search::Failed;
    }
    const bool match = std::strlen(memberName) == length && std::memcmp(memberName, name, length) == 0;
    if (match && !(vtLevel > 0 && baseFind->found)) {
      if (kind == DDS_TK_UNION) {
        *isInsideUnion = DDS_BOOLEAN_FALSE;
        DDS_SqlFilterPathStep &check = lastStep(p->operand);
        check.c = static_cast<int32_t>(i);
        check.flag = static_cast<DDS_Long>(i) == defaultIndex ? 1 : 0;
        check.b = node->labels;
      }
      if (*isKey != 0) {
        const DDS_Boolean key = DDS_TypeCode_is_member_key(node->type_code, index, &ex);
        if (ex != DDS_EXCEPTION_NONE) {
          return Search::Failed;
        }
        if (key) {
          *isKey = 1;
        } else if (*isKey == -1 || ownKeys) {
          *isKey = 0;
        }
      }
      if (vtLevel == 0) {
        if (member->type == nullptr || !appendOffset(p, *offset - start)) {
          return Search::Failed;
        }
        bool dereferenced = false;
        DDS_SqlTypeSupport_DynamicType *found =
            appendTypeSteps(p, member->type, memberHeldByPointer(member), offset, &dereferenced);
        if (found == nullptr) {
          return Search::Failed;
        }
        *isPointer = (member->is_pointer || dereferenced) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
        *result = found;
        return Search::Found;
      }
      baseFind->node = member->type;
      baseFind->member = member;
      baseFind->found = true;
      *vtOffset = *offset;
    }
    size_t size = 0;
    if (DDS_TypeCode_get_member_size(node, member, &size) != 0 || __builtin_add_overflow(*offset, size, offset)) {
      return Search::Failed;
    }
  }

  if (vtLevel > 0) {
    return baseFind->found ? Search::Found : Search::NotFound;
  }
  if (!inBase.found) {
    DDSLog_error(kSubmodule, kMemberNameMethod, &kMemberNotFound_s, name);
    return Search::NotFound;
  }
  const DDS_SqlTypeSupport_DynamicType *vt_member_type = inBase.node;
  DDSLog_precondition(kSubmodule, kMemberNameMethod, vt_member_type == ((void *)0), return Search::Failed);
  if (!appendOffset(p, *vtOffset - start)) {
    return Search::Failed;
  }
  *offset = *vtOffset;
  bool dereferenced = false;
  DDS_SqlTypeSupport_DynamicType *found =
      appendTypeSteps(p, inBase.node, memberHeldByPointer(inBase.member), offset, &dereferenced);
  if (found == nullptr) {
    return Search::Failed;
  }
  *isPointer = (inBase.member->is_pointer || dereferenced) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  *result = found;
  return Search::Found;
}

// Reads one index at *cursor: white space, an optional "0x"/"0X" (base 16), the longest number,
// white space. False for a value outside 32 signed bits.
bool readIndex(const char **cursor, int64_t *index) {
  const char *c = *cursor;
  while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v') {
    ++c;
  }
  int base = 10;
  if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
    base = 16;
  }
  char *after = nullptr;
  errno = 0;
  const long long value = std::strtoll(c, &after, base);
  const bool inRange = errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
  c = after;
  while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v') {
    ++c;
  }
  *cursor = c;
  *index = value;
  return inRange;
}

bool isIndexClose(char c) { return c == ']' || c == ')'; }

// The index steps of DDS_TypeCode_dereference_member_anon; *DEREFERENCED tells whether the element
// is reached through a pointer (an array of pointer elements, a pointer alias).
DDS_SqlTypeSupport_DynamicType *dereferenceMemberAnon(DDS_SqlTypeSupport_DynamicType *node, const char **cursor,
                                                      PathState *p, size_t *offset, bool *dereferenced) {
  *dereferenced = false;
  bool ok = true;
  const DDS_TCKind kind = kindOf(node, &ok);
  if (!ok) {
    return nullptr;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const size_t start = *offset;
  if (kind == DDS_TK_ARRAY) {
    const DDS_UnsignedLong dimensions = DDS_TypeCode_array_dimension_count(node->type_code, &ex);
    if (ex != DDS_EXCEPTION_NONE || dimensions == 0 || node->contained == nullptr) {
      return nullptr;
    }
    uint64_t linear = 0;
    for (DDS_UnsignedLong dim = 0; dim < dimensions; ++dim) {
      const DDS_UnsignedLong extent = DDS_TypeCode_array_dimension(node->type_code, dim, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return nullptr;
      }
      // Each index opens with "[" (or "("); a text that stops before all dimensions are given
      // misses its bracket.
      if (**cursor != '[' && **cursor != '(') {
        DDSLog_error(kSubmodule, kMemberAnonMethod, &kBracketMissing);
        return nullptr;
      }
      ++*cursor;
      int64_t index = 0;
      const bool inRange = readIndex(cursor, &index);
      if (!inRange || index < 0 || static_cast<uint64_t>(index) + 1 > extent) {
        DDSLog_error(kSubmodule, kMemberAnonMethod, &kIndexRange_d, static_cast<int>(extent) - 1);
        return nullptr;
      }
      if (!isIndexClose(**cursor)) {
        DDSLog_error(kSubmodule, kMemberAnonMethod, &kBracketMissing);
        return nullptr;
      }
      ++*cursor;
      // linear = linear * extent + index, in row-major order.
      if (__builtin_mul_overflow(linear, static_cast<uint64_t>(extent), &linear) ||
          __builtin_add_overflow(linear, static_cast<uint64_t>(index), &linear)) {
        p->offsetTooLarge = true;
        return nullptr;
      }
    }
    size_t elementSize = DDS_SQL_LAYOUT_POINTER_SIZE;
    if (!node->is_pointer && DDS_TypeCode_get_type_size(node->contained, &elementSize) != 0) {
      return nullptr;
    }
    size_t advance = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(linear), elementSize, &advance) ||
        __builtin_add_overflow(*offset, advance, offset)) {
      p->offsetTooLarge = true;
      return nullptr;
    }
    if (!appendOffset(p, *offset - start)) {
      return nullptr;
    }
    // Pointer elements: the element lies where the pointer in the array cell points.
    return appendTypeSteps(p, node->contained, node->is_pointer != 0, offset, dereferenced);
  }
  if (kind == DDS_TK_SEQUENCE) {
    if (node->contained == nullptr) {
      return nullptr;
    }
    const DDS_UnsignedLong bound = DDS_TypeCode_length(node->type_code, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return nullptr;
    }
    ++*cursor;
    int64_t index = 0;
    const bool inRange = readIndex(cursor, &index);
    if (!inRange || index < 0) {
      DDSLog_error(kSubmodule, kMemberAnonMethod, &kIndexRange_d, static_cast<int>(bound) - 1);
      return nullptr;
    }
    if (static_cast<uint64_t>(index) + 1 > bound) {
      DDSLog_error(kSubmodule, kMemberAnonMethod, &kSequenceRange_dd, static_cast<int>(index),
                   static_cast<int>(bound) - 1);
      return nullptr;
    }
    if (!isIndexClose(**cursor)) {
      return nullptr;
    }
    ++*cursor;
    // The sequence check is the step before the load of the element buffer.
    DDS_SqlFilterOperand *op = p->operand;
    if (op->value.l < 1 || DDS_SqlFilterPathStep_kind(op->path[op->value.l - 1]) != DDS_SQLFILTER_STEP_SEQUENCE) {
      return nullptr;
    }
    op->path[op->value.l - 1].c = static_cast<int32_t>(index);
    size_t elementSize = 0;
    if (DDS_TypeCode_get_type_size(node->contained, &elementSize) != 0 ||
        __builtin_mul_overflow(static_cast<size_t>(index), elementSize, offset)) {
      p->offsetTooLarge = true;
      return nullptr;
    }
    if (!appendOffset(p, *offset)) {
      return nullptr;
    }
    return appendTypeSteps(p, node->contained, false, offset, dereferenced);
  }
  DDSLog_error(kSubmodule, kMemberAnonMethod, &kInternalError_s, "Neither array or sequence being indexed");
  return nullptr;
}

// A new operand: no range, no member type, key status unknown, no related GUID, one empty step.
DDS_SqlFilterOperand *newOperand(const char *method) {
  auto *op = static_cast<DDS_SqlFilterOperand *>(std::calloc(1, sizeof(DDS_SqlFilterOperand)));
  if (op == nullptr) {
    DDSLog_error(kSubmodule, method, &kInternalError_s, "out of memory");
    return nullptr;
  }
  op->range = nullptr;
  op->member_type = nullptr;
  op->is_key = DDS_SQLFILTER_KEY_UNKNOWN;
  op->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_NONE;
  op->value.l = 0;
  op->path[0] = emptyStep();
  return op;
}

bool hasPrefix(const char *begin, const char *end, const char *prefix) {
  const size_t n = std::strlen(prefix);
  return static_cast<size_t>(end - begin) >= n && std::memcmp(begin, prefix, n) == 0;
}

bool isSegmentEnd(const char *c, const char *end) {
  return c >= end || *c == '\0' || *c == '.' || *c == ' ' || *c == '[' || *c == '(';
}

DDS_SqlFilterOperand *fail(DDS_SqlFilterOperand *op, const PathState &p, const char *begin) {
  if (p.tooManySteps) {
    DDSLog_error(kSubmodule, kSymbolLookupMethod, &kPathTooLong_s, begin);
  } else if (p.offsetTooLarge) {
    DDSLog_error(kSubmodule, kSymbolLookupMethod, &kInternalError_s, "offset out of range");
  }
  std::free(op);
  return nullptr;
}

}  // namespace

DDS_SqlTypeSupport_DynamicType *DDS_TypeCode_dereference_member_name(
    DDS_SqlTypeSupport_DynamicType *node, const char *name, size_t length, DDS_Boolean *is_inside_union,
    DDS_SqlFilterOperand *path, size_t *offset, int vt_level, size_t *vt_offset, DDS_Long *is_key,
    DDS_Boolean *is_pointer) {
  DDSLog_precondition(kSubmodule, kMemberNameMethod, is_pointer == ((void *)0), return nullptr);
  if (node == nullptr || name == nullptr || is_inside_union == nullptr || path == nullptr || offset == nullptr ||
      vt_offset == nullptr || is_key == nullptr) {
    return nullptr;
  }
  PathState p{path};
  BaseFind baseFind;
  DDS_SqlTypeSupport_DynamicType *result = nullptr;
  const Search s = dereferenceMemberName(node, name, length, is_inside_union, &p, offset, vt_level, vt_offset,
                                         is_key, is_pointer, &baseFind, &result);
  if (s != Search::Found) {
    return nullptr;
  }
  return vt_level == 0 ? result : baseFind.node;
}

DDS_SqlTypeSupport_DynamicType *DDS_TypeCode_dereference_member_anon(DDS_SqlTypeSupport_DynamicType *node,
                                                                     const char **cursor,
                                                                     DDS_Boolean *is_inside_union,
                                                                     DDS_SqlFilterOperand *path, size_t *offset) {
  if (node == nullptr || cursor == nullptr || *cursor == nullptr || is_inside_union == nullptr || path == nullptr ||
      offset == nullptr) {
    return nullptr;
  }
  PathState p{path};
  bool dereferenced = false;
  return dereferenceMemberAnon(node, cursor, &p, offset, &dereferenced);
}

DDS_SqlFilterOperand *DDS_SqlFilter_symbol_lookup(const char *begin, const char *end, void *userData,
                                                  DDS_Octet nullComparison) {
  if (begin == nullptr || end == nullptr || end < begin || userData == nullptr) {
    return nullptr;
  }
  DDS_SqlFilterOperand *op = newOperand(kSymbolLookupMethod);
  if (op == nullptr) {
    return nullptr;
  }
  PathState p{op};
  auto *sampleNode = static_cast<DDS_SqlTypeSupport_DynamicType *>(userData);
  DDS_Boolean isInsideUnion = DDS_BOOLEAN_FALSE;
  DDS_Boolean isPointer = DDS_BOOLEAN_FALSE;
  size_t offset = 0;
  size_t vtOffset = 0;
  const char *cursor = begin;
  DDS_SqlTypeSupport_DynamicType *node = nullptr;
  BaseFind unused;
  if (cursor < end && *cursor == '@') {
    ++cursor;
    if (hasPrefix(cursor, end, "related_sample_identity.writer_guid.value")) {
      op->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_WRITER;
    } else if (hasPrefix(cursor, end, "related_source_guid.value")) {
      op->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_SOURCE;
    } else if (hasPrefix(cursor, end, "related_reader_guid.value")) {
      op->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_READER;
    }
    if (dereferenceMemberName(sampleNode, "__info", 6, &isInsideUnion, &p, &offset, 0, &vtOffset, &op->is_key,
                              &isPointer, &unused, &node) != Search::Found) {
      return fail(op, p, begin);
    }
  } else {
    // "__data" itself does not count for the operand's key status.
    DDS_Long dataKey = DDS_SQLFILTER_KEY_UNKNOWN;
    if (dereferenceMemberName(sampleNode, "__data", 6, &isInsideUnion, &p, &offset, 0, &vtOffset, &dataKey,
                              &isPointer, &unused, &node) != Search::Found) {
      return fail(op, p, begin);
    }
  }

  DDS_TCKind kind = DDS_TK_NULL;
  for (;;) {
    const char *segment = cursor;
    while (!isSegmentEnd(cursor, end)) {
      ++cursor;
    }
    if (cursor > segment || (cursor < end && *cursor != '[' && *cursor != '(')) {
      if (isPointer) {
        offset = 0;
      }
      vtOffset = 0;
      BaseFind baseFind;
      DDS_SqlTypeSupport_DynamicType *found = nullptr;
      if (dereferenceMemberName(node, segment, static_cast<size_t>(cursor - segment), &isInsideUnion, &p, &offset, 0,
                                &vtOffset, &op->is_key, &isPointer, &baseFind, &found) != Search::Found) {
        return fail(op, p, begin);
      }
      node = found;
    } else if (cursor < end) {
      bool dereferenced = false;
      DDS_SqlTypeSupport_DynamicType *found = dereferenceMemberAnon(node, &cursor, &p, &offset, &dereferenced);
      if (found == nullptr) {
        return fail(op, p, begin);
      }
      if (dereferenced) {
        isPointer = DDS_BOOLEAN_TRUE;  // the element itself is held by pointer
      }
      node = found;
    } else {
      // An empty name.
      DDSLog_error(kSubmodule, kMemberNameMethod, &kMemberNotFound_s, segment);
      return fail(op, p, begin);
    }
    bool ok = true;
    kind = kindOf(node, &ok);
    if (!ok) {
      return fail(op, p, begin);
    }
    if (cursor >= end || *cursor == '\0' || *cursor == ' ') {
      break;
    }
    if (*cursor == '.') {
      if (!isAggregate(kind)) {
        DDSLog_error(kSubmodule, kSymbolLookupMethod, &kNotAggregate_s, begin);
        return fail(op, p, begin);
      }
      ++cursor;
    }
  }

  // An alias discriminator ("_d") reads as the type behind it.
  for (int depth = 0; kind == DDS_TK_ALIAS; ++depth) {
    if (depth >= QEX_CDR_TYPE_CODE_MAX_DEPTH || node->contained == nullptr) {
      return fail(op, p, begin);
    }
    node = node->contained;
    bool ok = true;
    kind = kindOf(node, &ok);
    if (!ok) {
      return fail(op, p, begin);
    }
  }
  uint32_t type = static_cast<uint32_t>(kind);
  if (nullComparison && !isPointer && kind != DDS_TK_STRING && kind != DDS_TK_WSTRING) {
    DDSLog_error(kSubmodule, kSymbolLookupMethod, &kNotNullComparable_s, begin);
    return fail(op, p, begin);
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (kind == DDS_TK_ARRAY && node->contained != nullptr && !node->is_pointer) {
    const DDS_TypeCode *element = DDS_TypeCode_get_content_no_alias(node->contained->type_code);
    if (element != nullptr && DDS_TypeCode_kind(element, &ex) == DDS_TK_OCTET && ex == DDS_EXCEPTION_NONE) {
      const DDS_UnsignedLong count = DDS_TypeCode_element_count(node->type_code, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        DDSLog_error(kSubmodule, kSymbolLookupMethod, &DDS_LOG_ANY_s, "Error retireving typecode length");
        return fail(op, p, begin);
      }
      type = DDS_SQLFILTER_KIND_OCTETS;
      op->length = count;
    }
  }
  if (type != DDS_SQLFILTER_KIND_OCTETS && !isComparable(type) && !(nullComparison && isPointer)) {
    DDSLog_error(kSubmodule, kSymbolLookupMethod, &kNotPrimitive_s, begin);
    return fail(op, p, begin);
  }
  op->type = type;
  op->form = DDS_SQLFILTER_FORM_PATH;
  op->member_type = node;
  return op;
}

DDS_SqlFilterOperand *DDS_SqlFilter_enum_lookup(const char *begin, const char *end,
                                                const DDS_SqlFilterOperand *enumeration) {
  if (begin == nullptr || end == nullptr || end < begin || enumeration == nullptr) {
    return nullptr;
  }
  DDS_SqlFilterOperand *op = newOperand(kEnumLookupMethod);
  if (op == nullptr) {
    return nullptr;
  }
  op->type = DDS_TK_LONG;
  op->form = DDS_SQLFILTER_FORM_IMMEDIATE;
  op->related_guid_kind = DDS_SQLFILTER_RELATED_GUID_NONE;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *tc = enumeration->member_type != nullptr ? enumeration->member_type->type_code : nullptr;
  if (tc == nullptr || DDS_TypeCode_kind(tc, &ex) != DDS_TK_ENUM || ex != DDS_EXCEPTION_NONE) {
    DDSLog_error(kSubmodule, kEnumLookupMethod, &kNotEnum_s, begin);
    std::free(op);
    return nullptr;
  }
  const size_t length = static_cast<size_t>(end - begin);
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &ex);
  for (DDS_UnsignedLong i = 0; ex == DDS_EXCEPTION_NONE && i < count; ++i) {
    const char *name = DDS_TypeCode_member_name(tc, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || name == nullptr) {
      break;
    }
    if (std::strlen(name) == length && std::memcmp(name, begin, length) == 0) {
      const DDS_Long ordinal = DDS_TypeCode_member_ordinal(tc, i, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        break;
      }
      op->value.l = ordinal;
      return op;
    }
  }
  std::free(op);
  return nullptr;
}

void DDS_SqlFilter_free_symbol(DDS_SqlFilterOperand *operand) { std::free(operand); }
