// Adding members, enumerators, union members and representations to a type code of record form,
// and the member-id rules they follow.
//
// Ids are computed in 64 bits: an automatic id is the last id plus one, and a last id near the
// top of the 32-bit range (a peer's type code as base) must give a refusal, not a wrapped id.
#include <cstring>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory.h"
#include "api/typecode/typecode_factory_internal.h"
#include "api/typecode/typecode_factory_log.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TYPECODE;
constexpr int32_t AUTO_ID = 0x7FFFFFFF;
constexpr int32_t AUTO_ID_ALT = 0x0FFFFFFF;
constexpr int64_t MAX_MEMBER_ID = 0x0FFFBFFF;
constexpr int32_t SPARSE_ID_LIMIT = 65520;

void setEx(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) *ex = code;
}

bool isAutoId(int32_t id) { return id == AUTO_ID || id == AUTO_ID_ALT; }

bool isAggregation(DDS_TCKind kind) {
  return kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE;
}

// The named type behind a chain of aliases; null with the code when a link cannot be read.
const DDS_TypeCode *resolveAliases(const DDS_TypeCode *tc, DDS_ExceptionCode_t *code) {
  for (int32_t hops = 0; tc != nullptr; ++hops) {
    const DDS_TCKind kind = DDS_TypeCode_kind(tc, code);
    if (*code != DDS_EXCEPTION_NONE) return nullptr;
    if (kind != DDS_TK_ALIAS) return tc;
    if (hops >= QEX_CDR_TYPE_CODE_MAX_DEPTH) {
      *code = DDS_EXCEPTION_BAD_TYPECODE;
      return nullptr;
    }
    tc = DDS_TypeCode_content_type(tc, code);
    if (*code != DDS_EXCEPTION_NONE) return nullptr;
  }
  *code = DDS_EXCEPTION_BAD_TYPECODE;
  return nullptr;
}

// The base type of a struct, value or sparse type code behind its aliases; null without a base
// (none, or the null kind), with *code 0. A failed read leaves its code.
const DDS_TypeCode *baseOf(const DDS_TypeCode *tc, DDS_ExceptionCode_t *code) {
  DDS_ExceptionCode_t local = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(tc, &local);
  if (local != DDS_EXCEPTION_NONE || base == nullptr) return nullptr;  // no base
  const DDS_TCKind baseKind = DDS_TypeCode_kind(base, code);
  if (*code != DDS_EXCEPTION_NONE || baseKind == DDS_TK_NULL) return nullptr;
  return resolveAliases(base, code);
}

// The last member's id plus one, in 64 bits; -1 with the code on failure.
int64_t nextMemberId(const DDS_TypeCode *tc, DDS_ExceptionCode_t *code) {
  *code = DDS_EXCEPTION_NONE;
  if (tc == nullptr) {
    *code = DDS_EXCEPTION_BAD_PARAMETER;
    return -1;
  }
  const DDS_TCKind kind = DDS_TypeCode_kind(tc, code);
  if (*code != DDS_EXCEPTION_NONE) return -1;
  if (!isAggregation(kind)) {
    *code = DDS_EXCEPTION_BAD_KIND;
    return -1;
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, code);
  if (*code != DDS_EXCEPTION_NONE) return -1;
  const DDS_TypeCode *owner = tc;
  DDS_UnsignedLong ownerCount = count;
  if (count == 0) {
    if (kind == DDS_TK_UNION) return 1;
    // The nearest base down the chain that has members gives the last id; an empty base adds
    // no ids of its own.
    const DDS_TypeCode *base = baseOf(tc, code);
    for (int32_t depth = 0; base != nullptr; ++depth) {
      if (*code != DDS_EXCEPTION_NONE) return -1;
      if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
        *code = DDS_EXCEPTION_BAD_TYPECODE;
        return -1;
      }
      ownerCount = DDS_TypeCode_member_count(base, code);
      if (*code != DDS_EXCEPTION_NONE) return -1;
      if (ownerCount > 0) break;
      base = baseOf(base, code);
    }
    if (*code != DDS_EXCEPTION_NONE) return -1;
    if (base == nullptr) return 0;
    owner = base;
  }
  const DDS_Long last = DDS_TypeCode_member_id(owner, ownerCount - 1, code);
  if (*code != DDS_EXCEPTION_NONE) return -1;
  return static_cast<int64_t>(last) + 1;
}

// Whether a member of tc or of its base chain has the id; false with the code on failure.
bool hasMemberId(const DDS_TypeCode *tc, int32_t id, DDS_ExceptionCode_t *code) {
  *code = DDS_EXCEPTION_NONE;
  if (tc == nullptr) {
    *code = DDS_EXCEPTION_BAD_PARAMETER;
    return false;
  }
  const DDS_TCKind kind = DDS_TypeCode_kind(tc, code);
  if (*code != DDS_EXCEPTION_NONE) return false;
  if (!isAggregation(kind)) {
    *code = DDS_EXCEPTION_BAD_KIND;
    return false;
  }
  if (kind == DDS_TK_UNION && id == 0) return true;
  const DDS_TypeCode *current = tc;
  for (int32_t depth = 0; current != nullptr; ++depth) {
    if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
      *code = DDS_EXCEPTION_BAD_TYPECODE;
      return false;
    }
    const DDS_UnsignedLong count = DDS_TypeCode_member_count(current, code);
    if (*code != DDS_EXCEPTION_NONE) return false;
    for (DDS_UnsignedLong i = 0; i < count; ++i) {
      const DDS_Long memberId = DDS_TypeCode_member_id(current, i, code);
      if (*code != DDS_EXCEPTION_NONE) return false;
      if (memberId == id) return true;
    }
    const DDS_TCKind currentKind = DDS_TypeCode_kind(current, code);
    if (*code != DDS_EXCEPTION_NONE) return false;
    if (currentKind == DDS_TK_UNION) return false;
    current = baseOf(current, code);
    if (*code != DDS_EXCEPTION_NONE) return false;
  }
  return false;
}

// The record form: the kind word without the modifier bits is the kind itself.
bool isRecordOfKind(const DDS_TypeCode *tc, DDS_TCKind kind) {
  return !DDSTypeCodeFactory_isSerializedI(tc) && (tc->_kind & ~QEX_CDR_TYPE_CODE_MODIFIER_MASK) == kind;
}

// One more member record at the end of the array (contents kept), reset; null (4) after the
// message. The member count is not changed.
DDS_TypeCodeMember *growMembers(DDS_TypeCode *tc, const char *method, DDS_ExceptionCode_t *ex) {
  size_t count = static_cast<size_t>(tc->_memberCount) + 1;
  if (count > UINT32_MAX) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "reallocating members");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return nullptr;
  }
  if (tc->_members == nullptr || tc->_memberCount == 0) {
    DDS_TypeCodeMember *array = nullptr;
    if (QEXOsapiHeap_allocateArray(&array, count, "DDS_TypeCode_Member") == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating member");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return nullptr;
    }
    QEXOsapiHeap_freeArray(tc->_members);
    tc->_members = array;
  } else if (QEXOsapiHeap_reallocateArray(&tc->_members, count, "DDS_TypeCode_Member") == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "reallocating members");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return nullptr;
  }
  DDS_TypeCodeMember *member = &tc->_members[tc->_memberCount];
  DDS_TypeCodeFactory_initialize_memberI(DDSTypeCodeFactory_instanceI(), member);
  return member;
}

// Replaces the member index of an indexed type code after an addition. A failure is logged and
// leaves no index (lookups then search linearly).
void rebuildIndex(DDS_TypeCode *tc, const char *method) {
  uint8_t indexed = 0;
  if (!QEXCdrTypeCode_is_indexed(tc, &indexed) || !indexed) return;
  DDS_TypeCodeIndex_delete(static_cast<DDS_TypeCodeIndex *>(tc->_index));
  tc->_index = DDS_TypeCodeIndex_new(tc);
  if (tc->_index == nullptr) DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "typecode index");
}

// Stores a member or representation type: built-in by reference, cloned with copy, else the
// caller's pointer.
bool storeMemberType(const DDS_TypeCode *type, bool copy, DDS_TypeCode **slot, const char *method, const char *what,
                     DDS_ExceptionCode_t *ex) {
  if (!copy) {
    *slot = const_cast<DDS_TypeCode *>(type);
    return true;
  }
  return DDSTypeCodeFactory_storeTypeI(type, true, slot, 0, method, what, ex);
}

// The prepared record beyond the member count gives its name copy back after a failure.
void abandonMember(DDS_TypeCodeMember *member, bool copy) {
  if (copy) DDS_String_free(member->_name);
  DDS_TypeCodeFactory_initialize_memberI(DDSTypeCodeFactory_instanceI(), member);
}

// Whether the prepared member's id is still free; else the record is given back and false
// returned with the exception.
bool idFree(const DDS_TypeCode *tc, DDS_TypeCodeMember *member, bool copy, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const bool used = hasMemberId(tc, member->_id, &code);
  if (code == DDS_EXCEPTION_NONE && !used) return true;
  abandonMember(member, copy);
  setEx(ex, code != DDS_EXCEPTION_NONE ? code : DDS_EXCEPTION_BAD_MEMBER_ID);
  return false;
}

bool nameTaken(const DDS_TypeCode *tc, const char *name) {
  for (uint32_t i = 0; i < tc->_memberCount; ++i) {
    const char *existing = tc->_members[i]._name;
    if (existing != nullptr && std::strcmp(existing, name) == 0) return true;
  }
  return false;
}

// Whether one of the member's representations has the id.
bool hasRepresentationId(const DDS_TypeCodeMember &m, int32_t id) {
  if (m._representations == nullptr) return m._representationCount != 0 && m._id == id;
  for (uint32_t r = 0; r < m._representationCount; ++r) {
    if (m._representations[r]._id == id) return true;
  }
  return false;
}

// Whether one of the member's labels is the value.
bool hasLabel(const DDS_TypeCodeMember &m, int32_t label) {
  if (m._labels == nullptr) return m._labelCount != 0 && m._label == label;
  for (uint32_t l = 0; l < m._labelCount; ++l) {
    if (m._labels[l] == label) return true;
  }
  return false;
}

// Whether any representation of any member of a sparse type has the id.
bool representationIdTaken(const DDS_TypeCode *tc, int32_t id) {
  for (uint32_t i = 0; i < tc->_memberCount; ++i) {
    if (hasRepresentationId(tc->_members[i], id)) return true;
  }
  return false;
}

// The kind of a type code an addition changes; false (BAD_TYPECODE) where it has none.
bool kindOf(const DDS_TypeCode *tc, DDS_TCKind *kind, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(tc, &code);
  if (code == DDS_EXCEPTION_NONE) return true;
  setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
  return false;
}

// Whether the type code has the kind an addition needs; false (BAD_TYPECODE or BAD_KIND) else.
bool hasKind(const DDS_TypeCode *tc, DDS_TCKind expected, DDS_ExceptionCode_t *ex) {
  DDS_TCKind kind = DDS_TK_NULL;
  if (!kindOf(tc, &kind, ex)) return false;
  if (kind == expected) return true;
  setEx(ex, DDS_EXCEPTION_BAD_KIND);
  return false;
}

// Whether the type code is a record of the kind that an addition may change; false
// (IMMUTABLE_TYPECODE) for a serialized one.
bool isChangeable(const DDS_TypeCode *tc, DDS_TCKind kind, DDS_ExceptionCode_t *ex) {
  if (isRecordOfKind(tc, kind)) return true;
  setEx(ex, DDS_EXCEPTION_IMMUTABLE_TYPECODE);
  return false;
}

// The next member record with its name (a copy with copy, else the caller's); null (4) after
// the message. The member count is not changed.
DDS_TypeCodeMember *newMember(DDS_TypeCode *tc, const char *name, bool copy, const char *method,
                              DDS_ExceptionCode_t *ex) {
  DDS_TypeCodeMember *member = growMembers(tc, method, ex);
  if (member == nullptr) return nullptr;
  if (!copy) {
    member->_name = const_cast<char *>(name);
    return member;
  }
  member->_name = DDS_String_dup(name);
  if (member->_name == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating member name");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return nullptr;
  }
  return member;
}

// Counts the prepared member record in and renews the index; its index.
DDS_Long commitMember(DDS_TypeCode *tc, const char *method) {
  const DDS_Long index = static_cast<DDS_Long>(tc->_memberCount);
  tc->_memberCount += 1;
  rebuildIndex(tc, method);
  return index;
}

}  // namespace

DDS_Long DDS_TypeCode_get_next_member_id(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const int64_t next = nextMemberId(self, &code);
  if (code == DDS_EXCEPTION_NONE && next > 0x7FFFFFFF) code = DDS_EXCEPTION_BAD_MEMBER_ID;
  setEx(ex, code);
  return code == DDS_EXCEPTION_NONE ? static_cast<DDS_Long>(next) : AUTO_ID_ALT;
}

DDS_Boolean DDS_TypeCode_has_member_id(const DDS_TypeCode *self, DDS_Long id, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const bool has = hasMemberId(self, id, &code);
  setEx(ex, code);
  return has && code == DDS_EXCEPTION_NONE ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Long DDS_TypeCode_add_member_ex(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_TypeCode *type,
                                    DDS_Octet member_flags, DDS_Short visibility, DDS_Boolean is_pointer,
                                    DDS_Short bits, DDS_Boolean copy, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCode_add_member_ex";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || name == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return -1;
  }
  DDS_TCKind kind = DDS_TK_NULL;
  if (!kindOf(self, &kind, ex)) return -1;
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_VALUE:
      if (kind == DDS_TK_STRUCT && visibility != DDS_VISIBILITY_PUBLIC) {
        DDSLog_warning(SUB, METHOD, &DDS_LOG_TYPECODE_INVALID_s, "ignoring non-public visibility");
      }
      if (!isAutoId(id) && (id < 0 || id > MAX_MEMBER_ID)) {
        setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
        return -1;
      }
      break;
    case DDS_TK_UNION:
      if (visibility != DDS_VISIBILITY_PUBLIC) {
        DDSLog_warning(SUB, METHOD, &DDS_LOG_TYPECODE_INVALID_s, "ignoring non-public visibility");
      }
      if (member_flags != 0) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_INVALID_s, "required members and keys not allowed");
        setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
        return -1;
      }
      if (bits != -1) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_INVALID_s, "bitfields not allowed");
        setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
        return -1;
      }
      break;
    case DDS_TK_SPARSE:
      if (bits != -1) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_INVALID_s, "bitfields not allowed");
        setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
        return -1;
      }
      if (id == 0 || id >= SPARSE_ID_LIMIT) {
        setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
        return -1;
      }
      break;
    default:
      setEx(ex, DDS_EXCEPTION_BAD_KIND);
      return -1;
  }
  if (!isChangeable(self, kind, ex)) return -1;
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  for (uint32_t i = 0; i < self->_memberCount; ++i) {
    const DDS_TypeCodeMember &m = self->_members[i];
    if (m._name != nullptr && std::strcmp(m._name, name) == 0) {
      setEx(ex, DDS_EXCEPTION_BAD_MEMBER_NAME);
      return -1;
    }
    if ((kind == DDS_TK_SPARSE && hasRepresentationId(m, id)) || (kind == DDS_TK_UNION && hasLabel(m, id))) {
      setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
      return -1;
    }
  }
  DDS_TypeCodeMember *member = newMember(self, name, copy != 0, METHOD, ex);
  if (member == nullptr) return -1;
  member->_flags = member_flags;
  member->_visibility = kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE ? visibility : DDS_VISIBILITY_PUBLIC;
  member->_representationCount = 1;
  if (kind == DDS_TK_UNION || isAutoId(id)) {
    const int64_t next = nextMemberId(self, &code);
    if (code != DDS_EXCEPTION_NONE) {
      abandonMember(member, copy);
      setEx(ex, code);
      return -1;
    }
    // An automatic struct or value id beyond the id range, or any id beyond 32 bits, is refused.
    const int64_t limit = kind == DDS_TK_UNION ? 0x7FFFFFFF : MAX_MEMBER_ID;
    if (next < 0 || next > limit) {
      abandonMember(member, copy);
      setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
      return -1;
    }
    member->_id = static_cast<int32_t>(next);
  } else {
    member->_id = id;
  }
  if (kind == DDS_TK_UNION) {
    member->_labelCount = 1;
    member->_label = id;
  }
  if (!isAutoId(id) && !idFree(self, member, copy != 0, ex)) return -1;
  member->_isPointer = is_pointer;
  member->_bits = bits;
  code = DDS_EXCEPTION_NONE;
  if (!storeMemberType(type, copy != 0, &member->_typeCode, METHOD, "cloning member type code", &code)) {
    abandonMember(member, copy);
    setEx(ex, code);
    return -1;
  }
  return commitMember(self, METHOD);
}

DDS_Long DDS_TypeCode_add_member_w_flagsI(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_TypeCode *type,
                                          DDS_Octet member_flags, DDS_Short visibility, DDS_Boolean is_pointer,
                                          DDS_Short bits, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_add_member_ex(self, name, id, type, member_flags, visibility, is_pointer, bits, DDS_BOOLEAN_TRUE,
                                    ex);
}

DDS_Long DDS_TypeCode_add_member(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_TypeCode *type,
                                 DDS_Octet member_flags, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_add_member_ex(self, name, id, type, member_flags, DDS_VISIBILITY_PUBLIC, DDS_BOOLEAN_FALSE, -1,
                                    DDS_BOOLEAN_TRUE, ex);
}

DDS_Long DDS_TypeCode_add_member_to_enum(DDS_TypeCode *self, const char *name, DDS_Long ordinal,
                                         DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCode_add_member_to_enum";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || name == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return -1;
  }
  if (!hasKind(self, DDS_TK_ENUM, ex) || !isChangeable(self, DDS_TK_ENUM, ex)) return -1;
  if (nameTaken(self, name)) {
    setEx(ex, DDS_EXCEPTION_BAD_MEMBER_NAME);
    return -1;
  }
  DDS_TypeCodeMember *member = newMember(self, name, true, METHOD, ex);
  if (member == nullptr) return -1;
  member->_ordinal = ordinal;
  return commitMember(self, METHOD);
}

bool DDSTypeCodeFactory_findLabelClashI(const DDS_TypeCode *tc, DDS_UnsignedLong memberCount, const DDS_Long *labels,
                                        DDS_Long labelCount, DDS_UnsignedLong *member, DDS_Long *label) {
  auto isNewLabel = [&](int32_t value) {
    for (int32_t l = 0; l < labelCount; ++l) {
      if (labels[l] == value) return true;
    }
    return false;
  };
  for (uint32_t i = 0; i < memberCount && i < tc->_memberCount; ++i) {
    const DDS_TypeCodeMember &m = tc->_members[i];
    bool clash = false;
    int32_t shared = labelCount > 0 ? labels[0] : 0;
    if (m._labels != nullptr) {
      for (uint32_t l = 0; l < m._labelCount && !clash; ++l) {
        clash = isNewLabel(m._labels[l]);
        shared = m._labels[l];
      }
    } else if (m._labelCount == 1) {
      clash = isNewLabel(m._label);
      shared = m._label;
    } else {
      clash = true;  // a member without labels leaves no value for another member
    }
    if (clash) {
      *member = i;
      *label = shared;
      return true;
    }
  }
  return false;
}

DDS_Long DDS_TypeCode_add_member_to_union(DDS_TypeCode *self, const char *name, DDS_Long id,
                                          const DDS_LongSeq *labels, const DDS_TypeCode *type,
                                          DDS_Boolean is_pointer, DDS_Boolean copy, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCode_add_member_to_union";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || name == nullptr || labels == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return -1;
  }
  if (!hasKind(self, DDS_TK_UNION, ex) || !isChangeable(self, DDS_TK_UNION, ex)) return -1;
  // The labels are read from the sequence's contiguous buffer: a sequence without one is
  // refused before anything reads it.
  const int32_t labelCount = labels->length();
  const DDS_Long *newLabels = labels->get_contiguous_buffer();
  if (newLabels == nullptr || labelCount < 0) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating labels array");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return -1;
  }
  for (uint32_t i = 0; i < self->_memberCount; ++i) {
    const DDS_TypeCodeMember &m = self->_members[i];
    if (m._name != nullptr && std::strcmp(m._name, name) == 0) {
      setEx(ex, DDS_EXCEPTION_BAD_MEMBER_NAME);
      return -1;
    }
  }
  DDS_UnsignedLong clashMember = 0;
  DDS_Long clashLabel = 0;
  if (DDSTypeCodeFactory_findLabelClashI(self, self->_memberCount, newLabels, labelCount, &clashMember,
                                         &clashLabel)) {
    setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
    return -1;
  }
  DDS_TypeCodeMember *member = newMember(self, name, copy != 0, METHOD, ex);
  if (member == nullptr) return -1;
  member->_representationCount = 1;
  if (isAutoId(id)) {
    const int64_t next = self->_memberCount == 0 ? 1 : static_cast<int64_t>(self->_members[self->_memberCount - 1]._id) + 1;
    if (next > 0x7FFFFFFF) {
      abandonMember(member, copy);
      setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
      return -1;
    }
    member->_id = static_cast<int32_t>(next);
  } else {
    member->_id = id;
  }
  if (!idFree(self, member, copy != 0, ex)) return -1;
  member->_isPointer = is_pointer;
  // The labels are always the type code's own: the finalizer frees a label array, so the
  // caller's sequence buffer is never taken over.
  if (!QEXCdrTypeCodeMember_set_labels(member, newLabels, static_cast<uint32_t>(labelCount), 1)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating labels array");
    abandonMember(member, copy);
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return -1;
  }
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  if (!storeMemberType(type, copy != 0, &member->_typeCode, METHOD, "cloning member type code", &code)) {
    QEXOsapiHeap_freeArray(member->_labels);
    abandonMember(member, copy);
    setEx(ex, code);
    return -1;
  }
  return commitMember(self, METHOD);
}

DDS_Long DDS_TypeCode_add_union_member(DDS_TypeCode *self, const char *name, DDS_Long id, const DDS_LongSeq *labels,
                                       const DDS_TypeCode *type, DDS_Boolean is_pointer, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_add_member_to_union(self, name, id, labels, type, is_pointer, DDS_BOOLEAN_TRUE, ex);
}

DDS_Long DDS_TypeCode_add_representation(DDS_TypeCode *self, const char *member_name, DDS_Long representation_id,
                                         const DDS_TypeCode *type, DDS_Boolean is_pointer, DDS_Short bits,
                                         DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCode_add_representation";
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || member_name == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return -1;
  }
  if (!hasKind(self, DDS_TK_SPARSE, ex)) return -1;
  if (representation_id == 0 || representation_id >= SPARSE_ID_LIMIT) {
    setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
    return -1;
  }
  if (!isChangeable(self, DDS_TK_SPARSE, ex)) return -1;
  if (representationIdTaken(self, representation_id)) {
    setEx(ex, DDS_EXCEPTION_BAD_MEMBER_ID);
    return -1;
  }
  DDS_TypeCodeMember *member = nullptr;
  for (uint32_t i = 0; i < self->_memberCount && member == nullptr; ++i) {
    if (self->_members[i]._name != nullptr && std::strcmp(self->_members[i]._name, member_name) == 0) {
      member = &self->_members[i];
    }
  }
  if (member == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_MEMBER_NAME);
    return -1;
  }
  const uint32_t count = member->_representationCount;
  if (count == 0 || (count >= 2 && member->_representations == nullptr)) {
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return -1;
  }
  if (count >= UINT16_MAX) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "reallocating representations");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return -1;
  }
  if (member->_representations != nullptr) {
    if (QEXOsapiHeap_reallocateArray(&member->_representations, static_cast<size_t>(count) + 1,
                                     "DDS_TypeCode_Representation") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "reallocating representations");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return -1;
    }
  } else {
    if (QEXOsapiHeap_allocateArray(&member->_representations, 2, "DDS_TypeCode_Representation") == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating representation");
      setEx(ex, DDS_EXCEPTION_NO_MEMORY);
      return -1;
    }
    // The member's own representation becomes the first entry; its type stays shared with the
    // member (released once).
    member->_representations[0]._id = member->_id;
    member->_representations[0]._isPointer = member->_isPointer;
    member->_representations[0]._bits = member->_bits;
    member->_representations[0]._typeCode = member->_typeCode;
  }
  QEXCdrTypeCodeRepresentation &entry = member->_representations[count];
  entry._id = representation_id;
  entry._isPointer = is_pointer;
  entry._bits = bits;
  entry._typeCode = nullptr;
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  if (!DDSTypeCodeFactory_storeTypeI(type, true, &entry._typeCode, 0, METHOD, "cloning representation type code",
                                     &code)) {
    setEx(ex, code);
    return -1;
  }
  member->_representationCount = static_cast<uint16_t>(count + 1);
  rebuildIndex(self, METHOD);
  return static_cast<DDS_Long>(count);
}

DDS_Long DDS_TypeCode_add_member_representation(DDS_TypeCode *self, const char *member_name,
                                                DDS_Long representation_id, const DDS_TypeCode *type,
                                                DDS_ExceptionCode_t *ex) {
  return DDS_TypeCode_add_representation(self, member_name, representation_id, type, DDS_BOOLEAN_FALSE, -1, ex);
}
