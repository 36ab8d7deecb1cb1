// Properties of whole types: alias resolution, equality, printing, boundedness, optional members,
// extensibility consistency and unresolved forward references. They are built from the field
// queries alone, so they read both forms; every walk goes no deeper than
// QEX_CDR_TYPE_CODE_MAX_DEPTH nested type codes, which also ends a record that contains itself.
#include <climits>
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/typecode/typecode_size.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode.h"
#include "types/type_code.h"

namespace {

// Answers questions about a whole type by walking its content, base and member types. Four
// recursive walks look for unbounded parts, optional members, inconsistent extensibility and
// unresolved names; each starts at depth 0 from a public function and stops at the first decisive
// result or failed query. Their public functions reduce the result to a DDS_Boolean, so false may
// mean either a negative answer or a failed walk, and the exception code or the log tells which.
// Alias resolution is shared through skipAliases, while equality, printing and sizes are mostly
// handed on to other functions.
constexpr uint32_t TYPECODE = DDS_SUBMODULE_MASK_TYPECODE;
constexpr uint32_t XML = DDS_SUBMODULE_MASK_XML;
// Lengths are compared with >=, so this value and anything above it, such as 0xFFFFFFFF, count as
// having no bound.
constexpr DDS_UnsignedLong UNBOUNDED = 0x7FFFFFFF;

// Callers may pass null for ex, which is why functions that need the code for their own decisions
// keep it in a local and copy it out through here.
void setEx(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) *ex = code;
}

void typecodeError(uint32_t submodule, const char *method, DDS_ExceptionCode_t code, const char *what) {
  DDSLog_error(submodule, method, &DDS_LOG_TYPECODE_ERROR_ds, static_cast<int>(code), what);
}

bool isCollection(DDS_TCKind kind) { return kind == DDS_TK_SEQUENCE || kind == DDS_TK_ARRAY; }

// The first type behind any aliases (tc itself when it is none); null with the failing code.
const DDS_TypeCode *skipAliases(const DDS_TypeCode *tc, DDS_ExceptionCode_t *code) {
  // With a bound of N, a chain of N aliases still resolves, because the last turn looks at the
  // type behind them. One alias more, or aliases that lead back to each other, leaves the loop and
  // becomes BAD_TYPECODE. The code pointer must not be null, as it is read after each query.
  for (int32_t hops = 0; hops <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++hops) {
    DDS_TCKind kind = DDS_TypeCode_kind(tc, code);
    if (*code != DDS_EXCEPTION_NONE) return nullptr;
    if (kind != DDS_TK_ALIAS) return tc;
    tc = DDS_TypeCode_content_type(tc, code);
    if (*code != DDS_EXCEPTION_NONE) return nullptr;
  }
  *code = DDS_EXCEPTION_BAD_TYPECODE;
  return nullptr;
}

inline DDS_TypeCode *mutableTc(const DDS_TypeCode *tc) { return const_cast<DDS_TypeCode *>(tc); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Aliases and bases
// ---------------------------------------------------------------------------------------------
DDS_TypeCode *DDS_TypeCode_resolve_alias(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_KIND);
    return nullptr;
  }
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(self, &code);
  // Unlike DDS_TypeCode_get_content_no_alias, this function treats a type that is not an alias as
  // an error. An alias of an alias of a long gives the long, but the long itself gives null and
  // BAD_KIND.
  if (code == DDS_EXCEPTION_NONE && kind != DDS_TK_ALIAS) code = DDS_EXCEPTION_BAD_KIND;
  const DDS_TypeCode *resolved = code == DDS_EXCEPTION_NONE ? skipAliases(self, &code) : nullptr;
  setEx(ex, code);
  return mutableTc(resolved);
}

// Returns self when it is not an alias, so the result is not a copy and must not be deleted as
// one. There is no exception parameter; a failure shows as null and its code goes to the log.
DDS_TypeCode *DDS_TypeCode_get_content_no_alias(const DDS_TypeCode *self) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *resolved = skipAliases(self, &code);
  if (resolved == nullptr) {
    typecodeError(TYPECODE, "DDS_TypeCode_get_content_no_alias", code, "DDS_TypeCode_get_content_no_alias");
  }
  return mutableTc(resolved);
}

DDS_TypeCode *DDS_TypeCode_concrete_base_no_alias(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(self, &code);
  if (code == DDS_EXCEPTION_NONE && kind != DDS_TK_STRUCT && kind != DDS_TK_VALUE && kind != DDS_TK_SPARSE) {
    code = DDS_EXCEPTION_BAD_KIND;
  }
  const DDS_TypeCode *base = nullptr;
  if (code == DDS_EXCEPTION_NONE) base = DDS_TypeCode_concrete_base_type(self, &code);
  // A type without a base gives null with no exception, so only ex separates that from a failure.
  // A base that is named through aliases is followed to the real type, and a broken chain turns
  // the result back into null with its code.
  if (base != nullptr) base = skipAliases(base, &code);
  setEx(ex, code);
  return mutableTc(base);
}

// ---------------------------------------------------------------------------------------------
// Equality and printing (the core's)
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_TypeCode_equal(const DDS_TypeCode *self, const DDS_TypeCode *other, DDS_ExceptionCode_t *ex) {
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr || other == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return DDS_BOOLEAN_FALSE;
  }
  uint8_t equal = 0;
  // Two results come back: the return value says whether the comparison could be made, and equal
  // holds its answer. Only a failed comparison sets an exception; types that differ give a plain
  // false.
  if (!QEXCdrTypeCode_equal(self, other, &equal)) {
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return DDS_BOOLEAN_FALSE;
  }
  return equal ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_TypeCode_print_IDL(const DDS_TypeCode *self, DDS_UnsignedLong indent, DDS_ExceptionCode_t *ex) {
  setEx(ex, DDS_EXCEPTION_NONE);
  // The core takes a signed level, so larger values are capped: 0x80000000 becomes INT_MAX instead
  // of a negative indent.
  int level = indent > static_cast<DDS_UnsignedLong>(INT_MAX) ? INT_MAX : static_cast<int>(indent);
  // The null test comes first, so the core is not called without a type.
  if (self == nullptr || !QEXCdrTypeCode_print_IDL(self, level)) setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
}

// ---------------------------------------------------------------------------------------------
// Unbounded samples
// ---------------------------------------------------------------------------------------------
namespace {

// The answer in *unbounded; the failing query's code as the result.
DDS_ExceptionCode_t unboundedWalk(const DDS_TypeCode *tc, bool keyOnly, int32_t depth, bool *unbounded) {
  *unbounded = false;
  // A type that contains itself and shows nothing unbounded on the way comes round to this test
  // and ends as BAD_TYPECODE, not as bounded.
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return DDS_EXCEPTION_BAD_TYPECODE;
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return code;
  switch (kind) {
    case DDS_TK_STRING:
    case DDS_TK_WSTRING: {
      // The bound alone decides for text: a string of at most 255 characters is bounded, one with
      // length 0x7FFFFFFF is not.
      DDS_UnsignedLong length = DDS_TypeCode_length(tc, &code);
      *unbounded = code == DDS_EXCEPTION_NONE && length >= UNBOUNDED;
      return code;
    }
    case DDS_TK_SEQUENCE: {
      DDS_UnsignedLong length = DDS_TypeCode_length(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return code;
      // An unbounded sequence settles the answer whatever it holds. A bounded one goes on to its
      // element type, so a sequence of at most 5 unbounded strings is still unbounded.
      if (length >= UNBOUNDED) {
        *unbounded = true;
        return code;
      }
      [[fallthrough]];
    }
    case DDS_TK_ARRAY:
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = DDS_TypeCode_content_type(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return code;
      return unboundedWalk(content, keyOnly, depth + 1, unbounded);
    }
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE: {
      bool keyed = false;
      bool baseKeyed = false;
      // Unions are not asked about keys, so keyed stays false for them and all their members are
      // searched even when only the key matters.
      if (kind != DDS_TK_UNION) {
        keyed = DDS_TypeCode_is_keyed(tc, &code);
        if (code != DDS_EXCEPTION_NONE) return code;
      }
      if (kind == DDS_TK_VALUE) {
        const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(tc, &code);
        if (code != DDS_EXCEPTION_NONE) return code;
        if (base != nullptr) {
          bool search = true;
          if (keyOnly) {
            baseKeyed = DDS_TypeCode_is_keyed(base, &code);
            if (code != DDS_EXCEPTION_NONE) return code;
            // In a key-only search, an unkeyed base below a keyed type is skipped, because it adds
            // nothing to the key. For example, a keyed type with a long as key stays bounded
            // although its unkeyed base holds an unbounded string. If neither is keyed, the base
            // is searched like the rest of the type.
            search = baseKeyed || !keyed;
          }
          if (search) {
            code = unboundedWalk(base, keyOnly, depth + 1, unbounded);
            if (code != DDS_EXCEPTION_NONE || *unbounded) return code;
          }
        }
      }
      DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return code;
      for (DDS_UnsignedLong i = 0; i < count; ++i) {
        // Members are filtered only if this type or its base has a key. Without one, the whole
        // type counts: an unkeyed struct used as a key member is searched through all its members.
        if (keyOnly && (keyed || baseKeyed)) {
          DDS_Boolean key = DDS_TypeCode_is_member_key(tc, i, &code);
          if (code != DDS_EXCEPTION_NONE) return code;
          if (!key) continue;
        }
        const DDS_TypeCode *type = DDS_TypeCode_member_type(tc, i, &code);
        if (code != DDS_EXCEPTION_NONE) return code;
        code = unboundedWalk(type, keyOnly, depth + 1, unbounded);
        // The recursive call clears the flag on entry, so a true must be returned at once; going
        // on to the next member would erase it.
        if (code != DDS_EXCEPTION_NONE || *unbounded) return code;
      }
      return DDS_EXCEPTION_NONE;
    }
    default:
      // Primitives, enumerations, sparse types and raw bytes are bounded.
      return DDS_EXCEPTION_NONE;
  }
}

}  // namespace

DDS_Boolean DDS_TypeCode_is_unbounded(const DDS_TypeCode *self, DDS_Boolean key_only, DDS_ExceptionCode_t *ex) {
  bool unbounded = false;
  DDS_ExceptionCode_t code = unboundedWalk(self, key_only != 0, 0, &unbounded);
  setEx(ex, code);
  // False means bounded only when ex reports no exception, since a failed walk also ends in false.
  return code == DDS_EXCEPTION_NONE && unbounded ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Optional members
// ---------------------------------------------------------------------------------------------
namespace {

// Besides being printed, this pointer is a marker: the public function compares failure.query with
// it by address to see whether a deeper level failed. The comparison needs this one shared
// constant, not another string with the same text.
const char *const HAS_OPTIONAL = "DDS_TypeCode_has_optional_members";

// Carries a failure up through the recursion. The code stays as the failing level set it, while
// outer levels may replace query; query points to string constants and owns nothing.
struct WalkFailure {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  const char *query = nullptr;
};

// False when a read failed (logged with the query's name, the failure kept in *failure).
bool failRead(WalkFailure *failure, DDS_ExceptionCode_t code, const char *query) {
  failure->code = code;
  failure->query = query;
  typecodeError(TYPECODE, HAS_OPTIONAL, code, query);
  return false;
}

bool optionalWalk(const DDS_TypeCode *tc, int32_t depth, bool *found, WalkFailure *failure);

// Searches a type nested one level below depth unless it is primitive (enumerations included).
bool optionalInside(const DDS_TypeCode *tc, int32_t depth, bool *found, WalkFailure *failure) {
  // The bound is tested before the kind, so a record at the deepest permitted level fails on its
  // first required member even if that member is primitive.
  if (depth + 1 > QEX_CDR_TYPE_CODE_MAX_DEPTH) return failRead(failure, DDS_EXCEPTION_BAD_TYPECODE, HAS_OPTIONAL);
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_kind");
  // Leaving found untouched is correct here: optionalWalk clears it on entry and returns as soon
  // as it becomes true, so it is still false.
  if (DDS_TCKind_is_primitive(kind)) return true;
  if (!optionalWalk(tc, depth + 1, found, failure)) {
    // Only the innermost failure logs its query; the levels above it report a failed search.
    failure->query = HAS_OPTIONAL;
    return false;
  }
  return true;
}

bool optionalWalk(const DDS_TypeCode *tc, int32_t depth, bool *found, WalkFailure *failure) {
  *found = false;
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return failRead(failure, DDS_EXCEPTION_BAD_TYPECODE, HAS_OPTIONAL);
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_kind");
  switch (kind) {
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = DDS_TypeCode_content_type(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_content_type");
      // An alias is followed directly, not through optionalInside, so the name of the failing
      // query survives. If member_count fails on a struct right behind a top-level alias, the
      // public function does not report it again; behind a sequence it does.
      if (kind == DDS_TK_ALIAS) return optionalWalk(content, depth + 1, found, failure);
      return optionalInside(content, depth, found, failure);
    }
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE:
    case DDS_TK_SPARSE:
      break;
    default:
      return true;
  }
  // Bases are looked at for these two kinds only, and before the type's own members, so an
  // optional member inherited from a base ends the search early.
  if (kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE) {
    const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(tc, &code);
    if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_concrete_base_type");
    if (base != nullptr) {
      if (!optionalWalk(base, depth + 1, found, failure)) {
        failure->query = HAS_OPTIONAL;
        return false;
      }
      if (*found) return true;
    }
  }
  DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_member_count");
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    // Union and sparse members are never optional themselves.
    if (kind == DDS_TK_STRUCT || kind == DDS_TK_VALUE) {
      DDS_Boolean required = DDS_TypeCode_is_member_required(tc, i, &code);
      if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_is_member_required");
      // The query asks for the opposite property: a member that is not required is an optional
      // one.
      if (!required) {
        *found = true;
        return true;
      }
    }
    const DDS_TypeCode *type = DDS_TypeCode_member_type(tc, i, &code);
    if (code != DDS_EXCEPTION_NONE) return failRead(failure, code, "DDS_TypeCode_member_type");
    // A required member may still hide an optional one: a struct whose only member is a required
    // struct with an optional field counts as having optional members.
    if (!optionalInside(type, depth, found, failure)) return false;
    if (*found) return true;
  }
  return true;
}

}  // namespace

DDS_Boolean DDS_TypeCode_has_optional_members(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr) {
    // A null type is reported through ex alone; nothing is logged for it here.
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return DDS_BOOLEAN_FALSE;
  }
  bool found = false;
  WalkFailure failure;
  if (!optionalWalk(self, 0, &found, &failure)) {
    // A search that failed below this level reports itself once more here.
    if (failure.query == HAS_OPTIONAL) typecodeError(TYPECODE, HAS_OPTIONAL, failure.code, HAS_OPTIONAL);
    // The caller gets the code of the innermost failure, because the levels above it changed only
    // the query name.
    setEx(ex, failure.code);
    return DDS_BOOLEAN_FALSE;
  }
  return found ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Extensibility of members
// ---------------------------------------------------------------------------------------------
namespace {

const char *const CONSISTENT = "DDS_TypeCode_is_member_extensibility_consistent";

bool consistencyFailed(DDS_ExceptionCode_t code) {
  typecodeError(TYPECODE, CONSISTENT, code, CONSISTENT);
  return false;
}

bool isTextOrEnum(DDS_TCKind kind) {
  return kind == DDS_TK_ENUM || kind == DDS_TK_STRING || kind == DDS_TK_WSTRING;
}

bool consistentWalk(const DDS_TypeCode *tc, int32_t depth) {
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) return consistencyFailed(DDS_EXCEPTION_BAD_TYPECODE);
  // Aliases are removed first, so that the kind, name and members read below belong to the real
  // type and not to its alias.
  tc = DDS_TypeCode_get_content_no_alias(tc);
  // The alias lookup has already logged its failure, so it is passed on without a second entry.
  // The same holds for the other two null tests in this walk.
  if (tc == nullptr) return false;
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
  // Leaving here keeps the member, name and extensibility queries below away from kinds that have
  // no members to check.
  if (DDS_TCKind_is_primitive(kind) || kind == DDS_TK_STRING || kind == DDS_TK_WSTRING) return true;
  DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
  const char *typeName = DDS_TypeCode_name(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
  DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const DDS_TypeCode *element = DDS_TypeCode_member_type(tc, i, &code);
    if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
    element = DDS_TypeCode_get_content_no_alias(element);
    if (element == nullptr) return false;
    DDS_TCKind elementKind = DDS_TypeCode_kind(element, &code);
    if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
    // Collections count by their elements.
    for (int32_t hops = 0; isCollection(elementKind); ++hops) {
      // The limit counts collection layers only; aliases between them are bounded separately by
      // the alias lookup. Without it, a collection that contains itself would keep the loop
      // running.
      if (hops >= QEX_CDR_TYPE_CODE_MAX_DEPTH) return consistencyFailed(DDS_EXCEPTION_BAD_TYPECODE);
      // Each turn removes one layer and then any aliases behind it, so a sequence of an alias of
      // an array of structs ends at the struct.
      element = DDS_TypeCode_content_type(element, &code);
      if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
      element = DDS_TypeCode_get_content_no_alias(element);
      if (element == nullptr) return false;
      elementKind = DDS_TypeCode_kind(element, &code);
      if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
    }
    // A mutable type accepts members of any extensibility, and text and enumerations are exempt in
    // every type, so the comparison is skipped for them.
    if (extensibility != DDS_MUTABLE_EXTENSIBILITY && !isTextOrEnum(elementKind)) {
      DDS_ExtensibilityKind memberExtensibility = DDS_TypeCode_extensibility_kind(element, &code);
      if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
      // The test relies on the enumerators rising from final through extensible to mutable. A
      // final member always fits. An extensible type with an extensible or mutable member fails,
      // as does a final type with an extensible member.
      if (memberExtensibility != DDS_FINAL_EXTENSIBILITY && extensibility <= memberExtensibility) {
        const char *memberName = DDS_TypeCode_member_name(tc, i, &code);
        if (code != DDS_EXCEPTION_NONE) return consistencyFailed(code);
        // The mask only decides whether the message is printed, and no other data depends on it,
        // so a relaxed load is enough. The result is false either way.
        if ((DDSLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & QEXLog_LEVEL_ERROR) != 0) {
          QEXLog_printf("%s: Inconsistent extensibility of member '%s' in type '%s'\n", CONSISTENT, memberName,
                        typeName);
        }
        return false;
      }
    }
    // The element is passed on with its aliases and collections already removed. This also happens
    // below a mutable type, whose exemption covers its direct members only. A type that contains
    // itself runs to the depth bound and ends as false.
    if (!consistentWalk(element, depth + 1)) return false;
  }
  return true;
}

}  // namespace

DDS_Boolean DDS_TypeCode_is_member_extensibility_consistent(const DDS_TypeCode *self) {
  // There is no exception parameter, so an inconsistent member and a failed query look the same to
  // the caller; only the log separates them.
  return consistentWalk(self, 0) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Unresolved forward references
// ---------------------------------------------------------------------------------------------
namespace {

const char *const UNRESOLVED = "DDS_TypeCode_has_unresolved_symbols";
// The marker for an unresolved reference is a struct, union or value type with exactly this name,
// so whatever creates such placeholders must use the same spelling.
const char *const UNRESOLVED_TYPE_NAME = "QEX_UnresolvedType";

// FAILED is kept apart from NOT_FOUND so that a failed query ends the whole walk instead of
// letting it continue with the next member.
enum class Search { NOT_FOUND, FOUND, FAILED };

Search unresolvedFailed(const char *what) {
  DDSLog_error(XML, UNRESOLVED, &DDS_LOG_ANY_FAILURE_s, what);
  return Search::FAILED;
}

Search unresolvedWalk(const DDS_TypeCode *tc, int32_t depth) {
  if (depth > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
    typecodeError(XML, UNRESOLVED, DDS_EXCEPTION_BAD_TYPECODE, UNRESOLVED);
    return Search::FAILED;
  }
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(tc, &code);
  if (code != DDS_EXCEPTION_NONE) return unresolvedFailed("kind");
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_VALUE: {
      const char *name = DDS_TypeCode_name(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return unresolvedFailed("name");
      // The name is tested before the base and members, so a placeholder is recognized without
      // looking inside it.
      if (strcmp(name, UNRESOLVED_TYPE_NAME) == 0) return Search::FOUND;
      if (kind == DDS_TK_VALUE) {
        const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(tc, &code);
        if (code != DDS_EXCEPTION_NONE) return unresolvedFailed("concrete_base_type");
        if (base != nullptr) {
          Search inBase = unresolvedWalk(base, depth + 1);
          // Both FOUND and FAILED end the search here and in the member loop below. Whichever
          // comes first decides: a failure in the base means the members are not looked at.
          if (inBase != Search::NOT_FOUND) return inBase;
        }
      }
      DDS_UnsignedLong count = DDS_TypeCode_member_count(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return unresolvedFailed("member_count");
      for (DDS_UnsignedLong i = 0; i < count; ++i) {
        const DDS_TypeCode *type = DDS_TypeCode_member_type(tc, i, &code);
        if (code != DDS_EXCEPTION_NONE) return unresolvedFailed("member_type");
        Search inMember = unresolvedWalk(type, depth + 1);
        if (inMember != Search::NOT_FOUND) return inMember;
      }
      return Search::NOT_FOUND;
    }
    case DDS_TK_SEQUENCE:
    case DDS_TK_ARRAY:
    case DDS_TK_ALIAS: {
      const DDS_TypeCode *content = DDS_TypeCode_content_type(tc, &code);
      if (code != DDS_EXCEPTION_NONE) return unresolvedFailed("content_type");
      // The name of an alias is not compared, only the type it leads to; the same applies to the
      // elements of sequences and arrays.
      return unresolvedWalk(content, depth + 1);
    }
    default:
      return Search::NOT_FOUND;
  }
}

}  // namespace

DDS_Boolean DDS_TypeCode_has_unresolved_symbols(const DDS_TypeCode *self) {
  DDSLog_precondition(XML, UNRESOLVED, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // A failed walk also gives false, so false does not prove that every name is resolved; the
  // failure is visible only in the log.
  return unresolvedWalk(self, 0) == Search::FOUND ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------
DDS_UnsignedLong DDS_TypeCode_get_serialized_size(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  setEx(ex, DDS_EXCEPTION_NONE);
  if (self == nullptr) {
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return 0;
  }
  // A serialized type code knows its own length; a record is measured as the writer writes it:
  // the kind word and the body length, then the body from offset 6.
  int32_t length = QEXCdrTypeCode_length(self);
  // A negative length means the type code is not in serialized form and has to be measured as a
  // record.
  if (length >= 0) return static_cast<DDS_UnsignedLong>(length);
  uint32_t body = 0;
  // The start offset matters because CDR padding depends on position: a 4-byte value placed at
  // offset 6 needs 2 bytes of padding first, but none at offset 0.
  if (!QEXCdrTypeCode_getSerializedBodySize(self, 6, &body)) {
    setEx(ex, DDS_EXCEPTION_BAD_TYPECODE);
    return 0;
  }
  // The header is not part of body and is added here: a body of 20 bytes gives 26.
  return 6 + body;
}

DDS_UnsignedLong DDS_TypeCode_get_type_object_serialized_size(const DDS_TypeCode *self, DDS_ExceptionCode_t *ex) {
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  // Called only for its code; the kind is dropped. It lets an unreadable type report its own
  // exception before the conversion, whose failure is reported as SYSTEM.
  DDS_TypeCode_kind(self, &code);
  setEx(ex, code);
  if (code != DDS_EXCEPTION_NONE) return 0;
  DDS_TypeObject *typeObject = DDS_TypeObject_create_from_typecode(self);
  if (typeObject == nullptr) {
    setEx(ex, DDS_EXCEPTION_SYSTEM);
    return 0;
  }
  // The temporary TypeObject exists only to be measured, so its size has to be taken before it is
  // deleted. Each call builds the whole object anew, which makes this costlier than a plain query.
  DDS_UnsignedLong size = DDS_TypeObject_get_serialized_size(typeObject);
  DDS_TypeObject_delete(typeObject);
  return size;
}

DDS_UnsignedLong DDS_TypeCode_get_cdr_serialized_sample_max_size(const DDS_TypeCode *self,
                                                                 DDS_Boolean include_encapsulation) {
  // There is no exception parameter in this form, so the returned number is all that the caller
  // receives.
  return DDS_TypeCode_get_cdr_serialized_sample_max_sizeI(self, include_encapsulation, 1, 0);
}
