// Whether one type has every member id of another: the check that a type can stand in for another
// whose members it extends, through base chains and collection elements, on both forms.
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "types/type_code.h"

namespace {

// The kind behind any aliases, with a struct counted as a value type; the type code itself is
// replaced by the resolved one.
DDS_ExceptionCode_t comparableKind(const DDS_TypeCode **tc, DDS_TCKind *kind) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  *kind = DDS_TypeCode_kind(*tc, &code);
  if (code == DDS_EXCEPTION_NONE && *kind == DDS_TK_ALIAS) {
    *tc = DDS_TypeCode_resolve_alias(*tc, &code);
    if (code == DDS_EXCEPTION_NONE) *kind = DDS_TypeCode_kind(*tc, &code);
  }
  if (*kind == DDS_TK_STRUCT) *kind = DDS_TK_VALUE;
  return code;
}

// The answer in *contains; the failing query's code as the result.
DDS_ExceptionCode_t containsWalk(const DDS_TypeCode *a, const DDS_TypeCode *b, int32_t depth, bool *contains) {
  *contains = false;
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return DDS_EXCEPTION_BAD_TYPECODE;
  DDS_TCKind kindA = DDS_TK_NULL;
  DDS_TCKind kindB = DDS_TK_NULL;
  DDS_ExceptionCode_t code = comparableKind(&a, &kindA);
  if (code == DDS_EXCEPTION_NONE) code = comparableKind(&b, &kindB);
  if (code != DDS_EXCEPTION_NONE || kindA != kindB) return code;
  switch (kindA) {
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY: {
      const DDS_TypeCode *contentA = DDS_TypeCode_content_type(a, &code);
      if (code != DDS_EXCEPTION_NONE) return code;
      const DDS_TypeCode *contentB = DDS_TypeCode_content_type(b, &code);
      if (code != DDS_EXCEPTION_NONE) return code;
      return containsWalk(contentA, contentB, depth + 1, contains);
    }
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE: {
      const DDS_TypeCode *baseB = DDS_TypeCode_concrete_base_type(b, &code);
      if (code != DDS_EXCEPTION_NONE) return code;
      if (baseB != nullptr) {
        code = containsWalk(a, baseB, depth + 1, contains);
        if (code != DDS_EXCEPTION_NONE || !*contains) return code;
        *contains = false;
      }
      break;
    }
    case DDS_TK_UNION:
      break;
    default:
      // Enumerations, strings and every kind without members or elements.
      *contains = true;
      return DDS_EXCEPTION_NONE;
  }
  DDS_UnsignedLong count = DDS_TypeCode_member_count(b, &code);
  if (code != DDS_EXCEPTION_NONE) return code;
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    DDS_Long id = DDS_TypeCode_member_id(b, i, &code);
    if (code != DDS_EXCEPTION_NONE) return code;
    // A union's id 0 is always taken.
    if (kindA == DDS_TK_UNION && id == 0) continue;
    DDS_Boolean has = DDS_TypeCode_has_member_id(a, id, &code);
    if (code != DDS_EXCEPTION_NONE || !has) return code;
  }
  *contains = true;
  return DDS_EXCEPTION_NONE;
}

}  // namespace

DDS_Boolean DDS_TypeCode_contains_member_ids_of(const DDS_TypeCode *self, const DDS_TypeCode *other,
                                                DDS_ExceptionCode_t *ex) {
  if (ex != nullptr) *ex = DDS_EXCEPTION_NONE;
  if (self == nullptr || other == nullptr) {
    if (ex != nullptr) *ex = DDS_EXCEPTION_BAD_PARAMETER;
    return DDS_BOOLEAN_FALSE;
  }
  bool contains = false;
  DDS_ExceptionCode_t code = containsWalk(self, other, 0, &contains);
  if (ex != nullptr) *ex = code;
  return code == DDS_EXCEPTION_NONE && contains ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
