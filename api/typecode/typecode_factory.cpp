// The type-code factory: built-in records, record reset, the create operations and their
// initializers per kind, the member initializer.
#include "api/typecode/typecode_factory.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory_internal.h"
#include "api/typecode/typecode_factory_log.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "types/type_code.h"

// Builds type-code records: run-time descriptions of structs, values, unions, enums, aliases,
// strings, sequences, arrays and the like. A create operation refuses bad arguments, allocates a
// reset record, fills it, usually through the initializer for its kind, and deletes it if that
// fails. An initializer checks its parameters, resets the record, then adds what its kind needs:
// nested type, name copy, members; from the reset on, a failure finalizes the record. Nested types
// pass through one routine that shares built-in records and clones or moves the others. The
// factory object holds no state, so the shared data are the built-in records.
struct DDS_TypeCodeFactory {
  int _unused;
};

namespace {

// The one factory instance. Both accessors return its address, and helpers without a self
// parameter pass it on. It is a static object, so no caller may free it.
DDS_TypeCodeFactory g_factory = {0};

}  // namespace

// The built-in records: the kind word alone, default index -1.
#define DDS_TYPECODE_BUILTIN_RECORD(KIND) \
  {static_cast<uint32_t>(KIND), 0, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr}

// constinit makes the compiler refuse these records unless they are constant-initialized, so
// static initializers elsewhere can refer to them in any order. They are writable objects shared
// by the type codes that use them: a write through one pointer changes the type for all its users.
// They hold the same values that DDS_TypeCodeFactory_initialize_tcI gives a plain record.
constinit DDS_TypeCode DDS_g_tc_null = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_NULL);
constinit DDS_TypeCode DDS_g_tc_short = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_SHORT);
constinit DDS_TypeCode DDS_g_tc_long = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_LONG);
constinit DDS_TypeCode DDS_g_tc_ushort = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_USHORT);
constinit DDS_TypeCode DDS_g_tc_ulong = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_ULONG);
constinit DDS_TypeCode DDS_g_tc_float = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_FLOAT);
constinit DDS_TypeCode DDS_g_tc_double = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_DOUBLE);
constinit DDS_TypeCode DDS_g_tc_boolean = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_BOOLEAN);
constinit DDS_TypeCode DDS_g_tc_char = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_CHAR);
constinit DDS_TypeCode DDS_g_tc_octet = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_OCTET);
constinit DDS_TypeCode DDS_g_tc_longlong = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_LONGLONG);
constinit DDS_TypeCode DDS_g_tc_ulonglong = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_ULONGLONG);
constinit DDS_TypeCode DDS_g_tc_longdouble = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_LONGDOUBLE);
constinit DDS_TypeCode DDS_g_tc_wchar = DDS_TYPECODE_BUILTIN_RECORD(QEX_CDR_TK_WCHAR);

#undef DDS_TYPECODE_BUILTIN_RECORD

DDS_TypeCodeFactory *DDS_TypeCodeFactory_get_instance() { return &g_factory; }

// Gives the same object as DDS_TypeCodeFactory_get_instance, so either handle passes the null
// checks on self.
DDS_TypeCodeFactory *DDSTypeCodeFactory_instanceI() { return &g_factory; }

// Compares kind as a plain number with the QEX_CDR_TK constants, so the public kinds and those
// constants have to share one numbering. Kinds that need a bound, an element or members, such as a
// string or a struct, reach the default and give null with no log message.
DDS_TypeCode *DDS_TypeCodeFactory_get_primitive_tc(DDS_TypeCodeFactory *, DDS_TCKind kind) {
  switch (static_cast<uint32_t>(kind)) {
    case QEX_CDR_TK_NULL: return &DDS_g_tc_null;
    case QEX_CDR_TK_SHORT: return &DDS_g_tc_short;
    case QEX_CDR_TK_LONG: return &DDS_g_tc_long;
    case QEX_CDR_TK_USHORT: return &DDS_g_tc_ushort;
    case QEX_CDR_TK_ULONG: return &DDS_g_tc_ulong;
    case QEX_CDR_TK_FLOAT: return &DDS_g_tc_float;
    case QEX_CDR_TK_DOUBLE: return &DDS_g_tc_double;
    case QEX_CDR_TK_BOOLEAN: return &DDS_g_tc_boolean;
    case QEX_CDR_TK_CHAR: return &DDS_g_tc_char;
    case QEX_CDR_TK_OCTET: return &DDS_g_tc_octet;
    case QEX_CDR_TK_LONGLONG: return &DDS_g_tc_longlong;
    case QEX_CDR_TK_ULONGLONG: return &DDS_g_tc_ulonglong;
    case QEX_CDR_TK_LONGDOUBLE: return &DDS_g_tc_longdouble;
    case QEX_CDR_TK_WCHAR: return &DDS_g_tc_wchar;
    default: return nullptr;
  }
}

// Decides by address, not by kind: a heap record of kind short is not built in, while
// DDS_g_tc_short and QEX_CDR_SHORT_TYPE_CODE both are, as two separate static objects. A static
// record absent from the table would be cloned or moved by DDSTypeCodeFactory_storeTypeI like a
// heap record, so a new built-in has to be added here too.
DDS_Boolean DDS_TypeCodeFactory_is_builtin_tcI(const DDS_TypeCodeFactory *, const DDS_TypeCode *tc) {
  static const DDS_TypeCode *const builtins[] = {
      &DDS_g_tc_null,          &DDS_g_tc_short,          &DDS_g_tc_long,           &DDS_g_tc_ushort,
      &DDS_g_tc_ulong,         &DDS_g_tc_float,          &DDS_g_tc_double,         &DDS_g_tc_boolean,
      &DDS_g_tc_char,          &DDS_g_tc_octet,          &DDS_g_tc_longlong,       &DDS_g_tc_ulonglong,
      &DDS_g_tc_longdouble,    &DDS_g_tc_wchar,          &QEX_CDR_NULL_TYPE_CODE,  &QEX_CDR_BOOLEAN_TYPE_CODE,
      &QEX_CDR_OCTET_TYPE_CODE, &QEX_CDR_SHORT_TYPE_CODE, &QEX_CDR_USHORT_TYPE_CODE, &QEX_CDR_LONG_TYPE_CODE,
      &QEX_CDR_ULONG_TYPE_CODE, &QEX_CDR_LONGLONG_TYPE_CODE, &QEX_CDR_ULONGLONG_TYPE_CODE,
      &QEX_CDR_FLOAT_TYPE_CODE, &QEX_CDR_DOUBLE_TYPE_CODE, &QEX_CDR_LONGDOUBLE_TYPE_CODE, &QEX_CDR_CHAR_TYPE_CODE,
      &QEX_CDR_WCHAR_TYPE_CODE,
  };
  if (tc == nullptr) return DDS_BOOLEAN_FALSE;
  for (const DDS_TypeCode *b : builtins) {
    if (b == tc) return DDS_BOOLEAN_TRUE;
  }
  return DDS_BOOLEAN_FALSE;
}

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------
void DDS_TypeCodeFactory_initialize_tcI(DDS_TypeCodeFactory *, DDS_TypeCode *tc, DDS_TCKind kind,
                                        DDS_Boolean indexed) {
  // The reset overwrites the pointers without releasing what they held, so the record must own
  // nothing at this point: either fresh memory or a record already finalized. On a filled record
  // the old name, nested type and members would leak.
  if (tc == nullptr) return;
  // The kind word also carries flag bits: the indexed flag here and the extensibility bits later.
  // Code that needs the bare kind has to ask DDS_TypeCode_kind instead of comparing _kind.
  tc->_kind = static_cast<uint32_t>(kind) | (indexed ? QEX_CDR_TYPE_CODE_INDEXED : 0u);
  tc->_isPointer = 0;
  // -1 stands for no default member; 0 would name the first one.
  tc->_defaultIndex = -1;
  tc->_name = nullptr;
  tc->_typeCode = nullptr;
  tc->_length = 0;
  tc->_dimensionCount = 0;
  tc->_dimensions = nullptr;
  tc->_memberCount = 0;
  tc->_members = nullptr;
  tc->_typeModifier = 0;
  tc->_index = nullptr;
}

// Allocates and resets a record that the caller then owns. Running out of memory is logged here,
// but there is no parameter for an exception code, so newRecord adds it.
DDS_TypeCode *DDS_TypeCode_create_typecodeI(DDS_TCKind kind, DDS_Boolean indexed) {
  static const char *const METHOD = "DDS_TypeCode_create_typecodeI";
  DDS_TypeCode *tc = nullptr;
  if (QEXOsapiHeap_allocateStructure(&tc, indexed ? "struct DDS_IndexedTypeCode" : "DDS_TypeCode") == nullptr) {
    DDSLog_error(DDS_SUBMODULE_MASK_TYPECODE, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "allocating type code");
    return nullptr;
  }
  DDS_TypeCodeFactory_initialize_tcI(&g_factory, tc, kind, indexed);
  return tc;
}

// Brings a member slot into a known state before anything is filled in; like the record reset, it
// frees nothing. The union and enum initializers call it before they count the slot, so a later
// failure finds no stray pointers in a counted member.
void DDS_TypeCodeFactory_initialize_memberI(DDS_TypeCodeFactory *, DDS_TypeCodeMember *member) {
  if (member == nullptr) return;
  member->_name = nullptr;
  // Enum members keep this id, as their initializer fills only the name and the ordinal. Union
  // members get their position plus one instead.
  member->_id = 0x7FFFFFFF;
  member->_isPointer = 0;
  member->_bits = -1;
  member->_typeCode = nullptr;
  member->_ordinal = 0;
  member->_labelCount = 0;
  member->_label = 0;
  member->_labels = nullptr;
  // Union and enum members keep this flag and the public visibility. Struct and value members
  // bring their own through addSequenceMember.
  member->_flags = DDS_MEMBER_FLAG_REQUIRED;
  member->_visibility = DDS_VISIBILITY_PUBLIC;
  member->_representationCount = 0;
  member->_representations = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Initializers
// ---------------------------------------------------------------------------------------------
namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TYPECODE;

// These macros only log. Setting the exception code is a separate step, so a failing path that has
// a code to report pairs the macro with setEx.
#define TCF_BAD_PARAMETER(METHOD, NAME) DDSLog_error(SUB, (METHOD), &DDS_LOG_BAD_PARAMETER_s, (NAME))
#define TCF_NO_MEMORY(METHOD, WHAT) DDSLog_error(SUB, (METHOD), &DDS_LOG_OUT_OF_RESOURCES_s, (WHAT))
#define TCF_FAILED(METHOD, WHAT) DDSLog_error(SUB, (METHOD), &DDS_LOG_TYPECODE_FAILED_s, (WHAT))

// ex is optional, so exception codes are written through this null check and the operations need
// no test of their own.
void setEx(DDS_ExceptionCode_t *ex, DDS_ExceptionCode_t code) {
  if (ex != nullptr) *ex = code;
}

// Writes the extensibility bits of the kind word.
bool writeExtensibility(DDS_TypeCode *tc, DDS_ExtensibilityKind extensibility, DDS_ExceptionCode_t *ex) {
  (void)ex;
  // Has to run after DDS_TypeCodeFactory_initialize_tcI: the reset assigns the whole kind word and
  // would wipe out extensibility bits written earlier.
  DDS_TypeCode_set_extensibility_kindI(tc, extensibility);
  return true;
}

// The record's kind as DDS_TypeCode_kind reads it equals the expected one.
bool kindIs(const DDS_TypeCode *tc, DDS_TCKind expected) {
  // A query that fails counts as a mismatch, even if the value it returned happens to equal the
  // expected kind.
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  return DDS_TypeCode_kind(tc, &code) == expected && code == DDS_EXCEPTION_NONE;
}

// A copy of the name in the slot; false (4) after the message when memory runs out.
bool duplicateInto(char **slot, const char *name, const char *method, const char *what, DDS_ExceptionCode_t *ex) {
  *slot = DDS_String_dup(name);
  // On this path the slot holds null, so the cleanup that follows finds no name to release.
  if (*slot == nullptr) {
    TCF_NO_MEMORY(method, what);
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return false;
  }
  return true;
}

// The name copy of a record; false (4) after the message when memory runs out.
bool duplicateName(DDS_TypeCode *tc, const char *name, const char *method, const char *what,
                   DDS_ExceptionCode_t *ex) {
  return duplicateInto(&tc->_name, name, method, what, ex);
}

// Refuses the parameter named bad, if any: false (BAD_PARAMETER) after the message.
bool checkParameter(const char *method, const char *bad, DDS_ExceptionCode_t *ex) {
  // Callers work out bad with a chain of conditions that stops at the first failing argument, so
  // the message names one parameter even when several are wrong. Null is the good case: nothing is
  // logged and ex is not touched.
  if (bad == nullptr) return true;
  TCF_BAD_PARAMETER(method, bad);
  setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
  return false;
}

// Leaves a failed initializer's record owning nothing; the kind word stays as the reset set it.
bool failInitializer(DDS_TypeCode *tc) {
  // Usable only once DDS_TypeCodeFactory_initialize_tcI has run on tc; before that, the record's
  // pointers are whatever the caller's memory held. That is why a refused parameter returns false
  // directly while later failures come through here. The constant false lets an initializer return
  // the call itself.
  DDS_TypeCodeFactory_finalize_tcI(&g_factory, tc, nullptr);
  return false;
}

// The member array of an initializer that fills count members; false (4) after the message.
bool allocateMembers(DDS_TypeCode *tc, int32_t count, const char *method, DDS_ExceptionCode_t *ex) {
  // count has to be positive, and both callers return early on an empty list. The slots are not
  // reset here: _memberCount is still 0 on return, and the caller resets each slot just before
  // counting it.
  if (QEXOsapiHeap_allocateArray(&tc->_members, static_cast<size_t>(count), "DDS_TypeCode_Member") != nullptr) {
    return true;
  }
  TCF_NO_MEMORY(method, "allocating type code members");
  setEx(ex, DDS_EXCEPTION_NO_MEMORY);
  return false;
}

// Adds one member of a struct or value sequence through the member interface; false with its
// exception after the message.
bool addSequenceMember(DDS_TypeCode *tc, const char *name, DDS_Long id, const DDS_TypeCode *type, bool is_key,
                       bool is_optional, DDS_Short visibility, DDS_Boolean is_pointer, DDS_Short bits,
                       const char *method, DDS_ExceptionCode_t *ex) {
  // Key wins over optional: is_key and is_optional together give the key flag alone. Optional by
  // itself gives 0, and neither gives DDS_MEMBER_FLAG_REQUIRED.
  const DDS_Octet flags = is_key ? DDS_MEMBER_FLAG_KEY : (is_optional ? 0 : DDS_MEMBER_FLAG_REQUIRED);
  DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
  // A result of 0 or more is success. The reason for a failure arrives in a local code, so the
  // caller's ex is written only on the failing path.
  if (DDS_TypeCode_add_member_w_flagsI(tc, name, id, type, flags, visibility, is_pointer, bits, &code) >= 0) {
    return true;
  }
  DDSLog_error(SUB, method, &DDS_LOG_TYPECODE_ADD_s, "member");
  setEx(ex, code);
  return false;
}

}  // namespace

// Fills a nested type slot in one of three ways: a built-in is shared by address, a clone is a new
// record owned by the holder of the slot, and a move hands over the source itself. The slot is
// cleared first, so it is null after a failure and the holder's cleanup meets no half-made type.
// depth is passed on to the clone; the initializers start it at 0.
bool DDSTypeCodeFactory_storeTypeI(const DDS_TypeCode *source, bool clone, DDS_TypeCode **slot, int32_t depth,
                                   const char *method, const char *what, DDS_ExceptionCode_t *ex) {
  *slot = nullptr;
  // No type is not an error here: the slot stays null and the call succeeds. Callers that require
  // a type have to check for it beforehand.
  if (source == nullptr) return true;
  // This test has to come before clone and move. Built-ins are static objects, so moving one would
  // treat memory that cannot be freed as a record to own, and a clone would no longer pass the
  // address test of DDS_TypeCodeFactory_is_builtin_tcI.
  if (DDS_TypeCodeFactory_is_builtin_tcI(&g_factory, source)) {
    *slot = const_cast<DDS_TypeCode *>(source);
    return true;
  }
  if (clone) {
    DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
    DDS_TypeCode *copy = DDSTypeCodeFactory_cloneI(source, depth, &code);
    if (copy == nullptr) {
      TCF_FAILED(method, what);
      // A null clone that came with no code still has to read as a failure, so BAD_TYPECODE is
      // reported for it.
      setEx(ex, code == DDS_EXCEPTION_NONE ? DDS_EXCEPTION_BAD_TYPECODE : code);
      return false;
    }
    *slot = copy;
    return true;
  }
  // The const is dropped because the move takes the source over: a caller that passes clone as
  // false gives its record away and should afterwards use only what the slot holds.
  DDS_TypeCode *moved = DDS_TypeCodeFactory_move_tc(&g_factory, const_cast<DDS_TypeCode *>(source));
  if (moved == nullptr) {
    TCF_FAILED(method, what);
    return false;
  }
  *slot = moved;
  return true;
}

// Builds a struct in a record the caller supplies. The parameters are checked before the reset, so
// a refusal leaves tc as it was. Members are appended one at a time through the member interface,
// not written into an array sized up front as for unions and enums.
DDS_Boolean DDS_TypeCodeFactory_initialize_struct_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                      DDS_ExtensibilityKind extensibility,
                                                      const DDS_StructMemberSeq *members, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_struct_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = tc == nullptr ? "tc" : self == nullptr ? "self" : name == nullptr ? "name" : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_STRUCT, DDS_BOOLEAN_FALSE);
  if (!writeExtensibility(tc, extensibility, ex)) return failInitializer(tc);
  // Only the extensibility write lies between the reset and this test, so it confirms that those
  // bits left the kind itself intact before members are added.
  if (!kindIs(tc, DDS_TK_STRUCT)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "DDS_TypeCode_kind(tc, ((void *)0)) != DDS_TK_STRUCT");
    QEXLog_onPreconditionFailed();
    return failInitializer(tc);
  }
  if (!duplicateName(tc, name, METHOD, "allocating type code name", ex)) return failInitializer(tc);
  // A null sequence counts as an empty one and gives a struct without members. The cast is for the
  // sequence functions, which take a non-const pointer.
  const int32_t count = members == nullptr ? 0 : DDS_StructMemberSeq_get_length(const_cast<DDS_StructMemberSeq *>(members));
  for (int32_t i = 0; i < count; ++i) {
    const DDS_StructMember *m = DDS_StructMemberSeq_get_reference(const_cast<DDS_StructMemberSeq *>(members), i);
    // The null test has to stand first: short-circuit evaluation then keeps a null entry from
    // being read for the arguments of the second call.
    if (!checkParameter(METHOD, m == nullptr ? "members" : nullptr, ex) ||
        !addSequenceMember(tc, m->name, m->id, m->type, m->is_key, m->is_optional, DDS_VISIBILITY_PUBLIC,
                           m->is_pointer, m->bits, METHOD, ex)) {
      return failInitializer(tc);
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Follows the struct initializer and adds a modifier, a base and a visibility per member. With
// clone set, the base is copied and the copy is then checked for readability; with clone clear,
// the base is moved in and that check is skipped.
DDS_Boolean DDS_TypeCodeFactory_initialize_value_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     DDS_ValueModifier type_modifier,
                                                     const DDS_TypeCode *concrete_base,
                                                     const DDS_ValueMemberSeq *members, DDS_Boolean clone,
                                                     DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_value_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = tc == nullptr ? "tc" : self == nullptr ? "self" : name == nullptr ? "name" : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_VALUE, DDS_BOOLEAN_FALSE);
  if (!writeExtensibility(tc, extensibility, ex)) return failInitializer(tc);
  if (!kindIs(tc, DDS_TK_VALUE)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "DDS_TypeCode_kind(tc, ((void *)0)) != DDS_TK_VALUE");
    QEXLog_onPreconditionFailed();
    return failInitializer(tc);
  }
  // Has to follow the reset, which sets the field to 0. The cast narrows the modifier to the
  // 16-bit field.
  tc->_typeModifier = static_cast<int16_t>(type_modifier);
  // A value without a base points at the shared null record and not at a null pointer, so
  // _typeCode has a target even then.
  const DDS_TypeCode *base = concrete_base == nullptr ? &DDS_g_tc_null : concrete_base;
  if (!DDSTypeCodeFactory_storeTypeI(base, clone != 0, &tc->_typeCode, 0, METHOD,
                                     clone ? "cloning concrete_base type code" : "move element_type", ex)) {
    return failInitializer(tc);
  }
  // Built-in bases, the null record among them, have neither aliases nor members, so there is
  // nothing to walk.
  if (clone && !DDS_TypeCodeFactory_is_builtin_tcI(self, tc->_typeCode)) {
    // The base must be readable through its aliases: its kind, member count and last member id.
    // A base without members is accepted (there is no last id to read).
    DDS_ExceptionCode_t code = DDS_EXCEPTION_NONE;
    // named moves down to the first type that is not an alias, while the record keeps the base as
    // given, aliases included. For an alias of an alias of a struct, hops 0 and 1 each step to the
    // content type; hop 2 sees the struct and stops with named on it.
    const DDS_TypeCode *named = tc->_typeCode;
    for (int32_t hops = 0; named != nullptr; ++hops) {
      const DDS_TCKind kind = DDS_TypeCode_kind(named, &code);
      if (code != DDS_EXCEPTION_NONE || kind != DDS_TK_ALIAS) break;
      // Bounds the walk. hops starts at 0 and the test is reached only on an alias, so
      // QEX_CDR_TYPE_CODE_MAX_DEPTH + 1 aliases in a row are followed and one more gives
      // BAD_TYPECODE.
      if (hops > QEX_CDR_TYPE_CODE_MAX_DEPTH) {
        code = DDS_EXCEPTION_BAD_TYPECODE;
        break;
      }
      named = DDS_TypeCode_content_type(named, &code);
      // A null content type is refused even when the query reported no error, so named is not null
      // once the loop has ended.
      if (code != DDS_EXCEPTION_NONE || named == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_GET_s, "content type");
        setEx(ex, code == DDS_EXCEPTION_NONE ? DDS_EXCEPTION_BAD_TYPECODE : code);
        return failInitializer(tc);
      }
    }
    // Two of the breaks above arrive here with an error: a kind query that failed and a chain past
    // the limit. The break on a type that is not an alias leaves code at NONE and passes on to the
    // member queries.
    if (code != DDS_EXCEPTION_NONE) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_GET_s, "content type");
      setEx(ex, code);
      return failInitializer(tc);
    }
    const DDS_UnsignedLong count = DDS_TypeCode_member_count(named, &code);
    if (code != DDS_EXCEPTION_NONE) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_GET_s, "member count");
      setEx(ex, code);
      return failInitializer(tc);
    }
    // Keeps count - 1 from wrapping: with 0 members the unsigned subtraction would ask for index
    // 4294967295. The id itself is dropped, as only the exception code of the query matters.
    if (count > 0) {
      (void)DDS_TypeCode_member_id(named, count - 1, &code);
      if (code != DDS_EXCEPTION_NONE) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_TYPECODE_GET_s, "member ID");
        setEx(ex, code);
        return failInitializer(tc);
      }
    }
  }
  if (!duplicateName(tc, name, METHOD, "allocating type code name", ex)) return failInitializer(tc);
  const int32_t count = members == nullptr ? 0 : DDS_ValueMemberSeq_get_length(const_cast<DDS_ValueMemberSeq *>(members));
  for (int32_t i = 0; i < count; ++i) {
    const DDS_ValueMember *m = DDS_ValueMemberSeq_get_reference(const_cast<DDS_ValueMemberSeq *>(members), i);
    if (!checkParameter(METHOD, m == nullptr ? "members" : nullptr, ex) ||
        !addSequenceMember(tc, m->name, m->id, m->type, m->is_key, m->is_optional, m->visibility, m->is_pointer,
                           m->bits, METHOD, ex)) {
      return failInitializer(tc);
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Builds a union in a record the caller supplies. The discriminator and member types are stored
// with clone set, so the caller keeps its own records. The member array is allocated at full size
// and filled in place, with ids and labels written directly instead of through the member
// interface.
DDS_Boolean DDS_TypeCodeFactory_initialize_union_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     const DDS_TypeCode *discriminator_type, DDS_Long default_index,
                                                     const DDS_UnionMemberSeq *members, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_union_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = self == nullptr ? "self"
                    : tc == nullptr ? "tc"
                    : name == nullptr ? "name"
                    : discriminator_type == nullptr ? "discriminator_type"
                                                    : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  // Needed ahead of the reset because default_index is measured against it. A null sequence gives
  // 0, and then -1 is the only index accepted.
  const int32_t count =
      members == nullptr ? 0 : DDS_UnionMemberSeq_get_length(const_cast<DDS_UnionMemberSeq *>(members));
  // The default member must be one of the members (or none).
  if (default_index < -1 || default_index >= count) {
    // With 3 members, -1, 0, 1 and 2 are accepted, while 3 and -2 end here. tc has not been reset
    // at this point, so the path returns without finalizing it.
    TCF_BAD_PARAMETER(METHOD, "default_index");
    setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
    return DDS_BOOLEAN_FALSE;
  }
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_UNION, DDS_BOOLEAN_FALSE);
  if (!writeExtensibility(tc, extensibility, ex)) return failInitializer(tc);
  tc->_defaultIndex = default_index;
  // A union keeps its discriminator in _typeCode, the same field that holds the base of a value,
  // the target of an alias and the element of a sequence or array. What the field means therefore
  // depends on the kind.
  if (!DDSTypeCodeFactory_storeTypeI(discriminator_type, true, &tc->_typeCode, 0, METHOD,
                                     "cloning discriminator_type type code", ex)) {
    return failInitializer(tc);
  }
  if (!duplicateName(tc, name, METHOD, "allocating type code name", ex)) return failInitializer(tc);
  // A union without members is accepted and keeps a null member array beside a count of 0.
  if (count == 0) return DDS_BOOLEAN_TRUE;
  if (!allocateMembers(tc, count, METHOD, ex)) return failInitializer(tc);
  // The member count grows with each filled member, so that a failure releases only those.
  for (int32_t i = 0; i < count; ++i) {
    const DDS_UnionMember *m = DDS_UnionMemberSeq_get_reference(const_cast<DDS_UnionMemberSeq *>(members), i);
    DDS_TypeCodeMember *out = &tc->_members[i];
    // Reset first, count second: once counted, the slot is subject to cleanup, even when the very
    // next check fails.
    DDS_TypeCodeFactory_initialize_memberI(self, out);
    tc->_memberCount = static_cast<uint32_t>(i) + 1;
    out->_representationCount = 1;
    // Ids follow the position: the first member gets 1, the third gets 3. Id 0 is not given to a
    // member, which agrees with containsWalk, where a union's id 0 counts as present without a
    // lookup.
    out->_id = i + 1;
    // m is tested before its name is read, and both before the labels are used below.
    if (!checkParameter(METHOD, m == nullptr || m->name == nullptr ? "members" : nullptr, ex)) {
      return failInitializer(tc);
    }
    const int32_t labelCount = m->labels.length();
    const DDS_Long *labels = m->labels.get_contiguous_buffer();
    // A member needs at least one label, and the labels must lie in one block, since they are read
    // by index or copied with memcpy. A null buffer is refused even when the length is positive.
    if (labelCount <= 0 || labels == nullptr) {
      TCF_BAD_PARAMETER(METHOD, "members");
      setEx(ex, DDS_EXCEPTION_BAD_PARAMETER);
      return failInitializer(tc);
    }
    // One label is kept inside the member with _labels null; several go into an array with _label
    // left at 0. Labels {5} give _labelCount 1 and _label 5, while {5, 7} give _labelCount 2 and
    // _labels holding 5 and 7. A reader has to look at _labelCount to know which field to use.
    if (labelCount == 1) {
      out->_labelCount = 1;
      out->_label = labels[0];
    } else {
      if (QEXOsapiHeap_allocateArray(&out->_labels, static_cast<size_t>(labelCount), "QEXCdrLong") == nullptr) {
        TCF_NO_MEMORY(METHOD, "allocating member labels");
        setEx(ex, DDS_EXCEPTION_NO_MEMORY);
        return failInitializer(tc);
      }
      std::memcpy(out->_labels, labels, static_cast<size_t>(labelCount) * sizeof(int32_t));
      // Written only after the array is filled, so a failed allocation leaves a count of 0 beside
      // a null array.
      out->_labelCount = static_cast<uint32_t>(labelCount);
    }
    if (!duplicateInto(&out->_name, m->name, METHOD, "allocating member name", ex)) return failInitializer(tc);
    out->_isPointer = m->is_pointer;
    // If the clone fails, the type slot is null, but this member already owns its name and perhaps
    // a label array. The cleanup therefore has to cover the current member as well as the earlier
    // ones, which the count raised at the top of the loop ensures.
    if (!DDSTypeCodeFactory_storeTypeI(m->type, true, &out->_typeCode, 0, METHOD, "cloning member type code", ex)) {
      return failInitializer(tc);
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Builds an enum in the same pattern as a union: check, reset, name, array, then one slot per
// entry. Only the name and ordinal come from the entry; the type, labels and id keep their reset
// values.
DDS_Boolean DDS_TypeCodeFactory_initialize_enum_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                    DDS_ExtensibilityKind extensibility,
                                                    const DDS_EnumMemberSeq *members, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_enum_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = self == nullptr ? "self" : tc == nullptr ? "tc" : name == nullptr ? "name" : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_ENUM, DDS_BOOLEAN_FALSE);
  if (!writeExtensibility(tc, extensibility, ex)) return failInitializer(tc);
  const int32_t count = members == nullptr ? 0 : DDS_EnumMemberSeq_get_length(const_cast<DDS_EnumMemberSeq *>(members));
  if (!duplicateName(tc, name, METHOD, "allocating type code name", ex)) return failInitializer(tc);
  if (count == 0) return DDS_BOOLEAN_TRUE;
  if (!allocateMembers(tc, count, METHOD, ex)) return failInitializer(tc);
  for (int32_t i = 0; i < count; ++i) {
    const DDS_EnumMember *m = DDS_EnumMemberSeq_get_reference(const_cast<DDS_EnumMemberSeq *>(members), i);
    DDS_TypeCodeMember *out = &tc->_members[i];
    DDS_TypeCodeFactory_initialize_memberI(self, out);
    // The count includes a slot as soon as it is reset, so a null entry or a failed name copy at
    // index 2 is finalized with a count of 3.
    tc->_memberCount = static_cast<uint32_t>(i) + 1;
    if (!checkParameter(METHOD, m == nullptr || m->name == nullptr ? "members" : nullptr, ex)) {
      return failInitializer(tc);
    }
    if (!duplicateInto(&out->_name, m->name, METHOD, "allocating member name", ex)) return failInitializer(tc);
    // Ordinals are stored as given; they need not follow the order of the entries or start at 0.
    out->_ordinal = m->ordinal;
  }
  return DDS_BOOLEAN_TRUE;
}

// The alias holds a clone of the type it names, or the shared record for a built-in, so
// original_type stays with the caller. No extensibility is written for this kind. The pointer flag
// is set on the alias record and not on its target.
DDS_Boolean DDS_TypeCodeFactory_initialize_alias_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, const char *name,
                                                     const DDS_TypeCode *original_type, DDS_Boolean is_pointer,
                                                     DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_alias_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = self == nullptr            ? "self"
                    : tc == nullptr            ? "tc"
                    : name == nullptr          ? "name"
                    : original_type == nullptr ? "original_type"
                                               : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_ALIAS, DDS_BOOLEAN_FALSE);
  tc->_isPointer = is_pointer;
  if (!DDSTypeCodeFactory_storeTypeI(original_type, true, &tc->_typeCode, 0, METHOD, "cloning type code", ex)) {
    return failInitializer(tc);
  }
  if (!duplicateName(tc, name, METHOD, "allocating alias name", ex)) return failInitializer(tc);
  return DDS_BOOLEAN_TRUE;
}

// The bound goes into _length as given. Storing the element is the only step that can fail after
// the reset. With clone clear the element is moved in, so the caller gives it up.
DDS_Boolean DDS_TypeCodeFactory_initialize_sequence_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc,
                                                        DDS_UnsignedLong bound, const DDS_TypeCode *element_type,
                                                        DDS_Boolean clone, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_sequence_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = self == nullptr ? "self" : tc == nullptr ? "tc" : element_type == nullptr ? "element_type" : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_SEQUENCE, DDS_BOOLEAN_FALSE);
  tc->_length = bound;
  if (!DDSTypeCodeFactory_storeTypeI(element_type, clone != 0, &tc->_typeCode, 0, METHOD, "cloning element_type", ex)) {
    return failInitializer(tc);
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_TypeCodeFactory_initialize_array_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc,
                                                     const DDS_UnsignedLongSeq *dimensions,
                                                     const DDS_TypeCode *element_type, DDS_Boolean clone,
                                                     DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_array_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  // Both values are read before the parameters are checked, hence the null guards. The chain below
  // turns a null sequence, an empty one or a null buffer into a single refusal of dimensions.
  const int32_t count = dimensions == nullptr ? 0 : dimensions->length();
  const DDS_UnsignedLong *dims = dimensions == nullptr ? nullptr : dimensions->get_contiguous_buffer();
  const char *bad = self == nullptr                    ? "self"
                    : tc == nullptr                    ? "tc"
                    : element_type == nullptr          ? "element_type"
                    : count <= 0 || dims == nullptr    ? "dimensions"
                                                       : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, DDS_TK_ARRAY, DDS_BOOLEAN_FALSE);
  if (!DDSTypeCodeFactory_storeTypeI(element_type, clone != 0, &tc->_typeCode, 0, METHOD, "cloning element_type", ex)) {
    return failInitializer(tc);
  }
  // One dimension uses _length and no array; more use _dimensions and leave _length at 0. For {10}
  // the record gets _length 10 and _dimensionCount 1; for {2, 3} it gets _dimensions holding 2 and
  // 3 and _dimensionCount 2. Code that reads an array type has to branch on the count.
  if (count == 1) {
    tc->_length = dims[0];
    tc->_dimensionCount = 1;
    return DDS_BOOLEAN_TRUE;
  }
  // The record already holds its element type here, so running out of memory has to finalize it
  // and not merely return false.
  if (QEXOsapiHeap_allocateArray(&tc->_dimensions, static_cast<size_t>(count), "DDS_UnsignedLong") == nullptr) {
    TCF_NO_MEMORY(METHOD, "allocating dimensions array");
    setEx(ex, DDS_EXCEPTION_NO_MEMORY);
    return failInitializer(tc);
  }
  // The size is counted in uint32_t units, so DDS_UnsignedLong has to have that same width.
  std::memcpy(tc->_dimensions, dims, static_cast<size_t>(count) * sizeof(uint32_t));
  tc->_dimensionCount = static_cast<uint32_t>(count);
  return DDS_BOOLEAN_TRUE;
}

// Serves both string kinds, which differ only in the kind word, and refuses any other kind, for
// which a bound alone would not describe the type. No step after the reset can fail, so there is
// no cleanup path.
DDS_Boolean DDS_TypeCodeFactory_initialize_string_tcI(DDS_TypeCodeFactory *self, DDS_TypeCode *tc, DDS_TCKind kind,
                                                      DDS_UnsignedLong bound, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_initialize_string_tcI";
  setEx(ex, DDS_EXCEPTION_NONE);
  const char *bad = self == nullptr                                    ? "self"
                    : tc == nullptr                                    ? "tc"
                    : kind != DDS_TK_STRING && kind != DDS_TK_WSTRING ? "kind"
                                                                       : nullptr;
  if (!checkParameter(METHOD, bad, ex)) return DDS_BOOLEAN_FALSE;
  DDS_TypeCodeFactory_initialize_tcI(self, tc, kind, DDS_BOOLEAN_FALSE);
  tc->_length = bound;
  return DDS_BOOLEAN_TRUE;
}

// ---------------------------------------------------------------------------------------------
// Create operations: check, allocate, initialize; a failure leaves no record behind.
// ---------------------------------------------------------------------------------------------
namespace {

// A new plain record of the kind, or null (4) after the message.
DDS_TypeCode *newRecord(DDS_TCKind kind, DDS_ExceptionCode_t *ex) {
  // The allocation has already logged the failure, so only the exception code is added here.
  DDS_TypeCode *tc = DDS_TypeCode_create_typecodeI(kind, DDS_BOOLEAN_FALSE);
  if (tc == nullptr) setEx(ex, DDS_EXCEPTION_NO_MEMORY);
  return tc;
}

// Turns the outcome of the filling step into the result of a create operation: the record, which
// now belongs to the caller, or null after deletion. A failed initializer has already finalized
// the record, so only the record itself is left to delete; for a sparse type the deletion also
// covers a base stored before the name copy failed. tc must not be null.
DDS_TypeCode *finishCreate(DDS_TypeCode *tc, bool ok) {
  if (ok) return tc;
  DDS_TypeCodeFactory_delete_tc(&g_factory, tc, nullptr);
  return nullptr;
}

// The start of a create operation: the exception reset, the parameter named bad (if any)
// refused, then a new record of the kind; null where either fails.
DDS_TypeCode *startCreate(const char *method, const char *bad, DDS_TCKind kind, DDS_ExceptionCode_t *ex) {
  // The exception is cleared first so that a code from an earlier call does not linger. The check
  // comes before the allocation, so a refused argument needs no cleanup.
  setEx(ex, DDS_EXCEPTION_NONE);
  if (!checkParameter(method, bad, ex)) return nullptr;
  return newRecord(kind, ex);
}

}  // namespace

// The short form is the extended one with DDS_EXTENSIBLE_EXTENSIBILITY filled in; value, union and
// enum follow the same pattern.
DDS_TypeCode *DDS_TypeCodeFactory_create_struct_tc(DDS_TypeCodeFactory *self, const char *name,
                                                   const DDS_StructMemberSeq *members, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCodeFactory_create_struct_tc_ex(self, name, DDS_EXTENSIBLE_EXTENSIBILITY, members, ex);
}

DDS_TypeCode *DDS_TypeCodeFactory_create_struct_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                      DDS_ExtensibilityKind extensibility,
                                                      const DDS_StructMemberSeq *members, DDS_ExceptionCode_t *ex) {
  // The conditional yields the name of the first bad argument, or null when both are good. The
  // initializer repeats the checks because it can also be called directly on a record supplied by
  // its caller.
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_struct_tc_ex",
                                 self == nullptr ? "self" : name == nullptr ? "name" : nullptr, DDS_TK_STRUCT, ex);
  // Has to stop here: given a null record, the initializer would reset ex and report BAD_PARAMETER
  // for tc, hiding the NO_MEMORY code set by newRecord.
  if (tc == nullptr) return nullptr;
  return finishCreate(tc, DDS_TypeCodeFactory_initialize_struct_tcI(self, tc, name, extensibility, members, ex));
}

DDS_TypeCode *DDS_TypeCodeFactory_create_value_tc(DDS_TypeCodeFactory *self, const char *name,
                                                  DDS_ValueModifier type_modifier,
                                                  const DDS_TypeCode *concrete_base,
                                                  const DDS_ValueMemberSeq *members, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCodeFactory_create_value_tc_ex(self, name, DDS_EXTENSIBLE_EXTENSIBILITY, type_modifier,
                                                concrete_base, members, ex);
}

// Passes clone as true, so concrete_base stays with the caller and the copied base goes through
// the readability check.
DDS_TypeCode *DDS_TypeCodeFactory_create_value_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     DDS_ValueModifier type_modifier,
                                                     const DDS_TypeCode *concrete_base,
                                                     const DDS_ValueMemberSeq *members, DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_value_tc_ex",
                                 self == nullptr ? "self" : name == nullptr ? "name" : nullptr, DDS_TK_VALUE, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(tc, DDS_TypeCodeFactory_initialize_value_tcI(self, tc, name, extensibility, type_modifier,
                                                                   concrete_base, members, DDS_BOOLEAN_TRUE, ex));
}

// This kind has no initializer of its own, so the steps run here on the record that startCreate
// has just reset. Neither members nor extensibility are written: the result has a modifier, a base
// and a name. A null base becomes the shared null record, as for a value.
DDS_TypeCode *DDS_TypeCodeFactory_create_sparse_tc(DDS_TypeCodeFactory *self, const char *name,
                                                   DDS_ValueModifier type_modifier,
                                                   const DDS_TypeCode *concrete_base, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_create_sparse_tc";
  DDS_TypeCode *tc =
      startCreate(METHOD, self == nullptr ? "self" : name == nullptr ? "name" : nullptr, DDS_TK_SPARSE, ex);
  if (tc == nullptr) return nullptr;
  tc->_typeModifier = static_cast<int16_t>(type_modifier);
  const DDS_TypeCode *base = concrete_base == nullptr ? &DDS_g_tc_null : concrete_base;
  if (!DDSTypeCodeFactory_storeTypeI(base, true, &tc->_typeCode, 0, METHOD, "cloning concrete_base type code", ex)) {
    // finishCreate deletes the record, so this path does not finalize it first as an initializer
    // would.
    return finishCreate(tc, false);
  }
  return finishCreate(tc, duplicateName(tc, name, METHOD, "allocating type code name", ex));
}

DDS_TypeCode *DDS_TypeCodeFactory_create_union_tc(DDS_TypeCodeFactory *self, const char *name,
                                                  const DDS_TypeCode *discriminator_type, DDS_Long default_index,
                                                  const DDS_UnionMemberSeq *members, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCodeFactory_create_union_tc_ex(self, name, DDS_EXTENSIBLE_EXTENSIBILITY, discriminator_type,
                                                default_index, members, ex);
}

DDS_TypeCode *DDS_TypeCodeFactory_create_union_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                     DDS_ExtensibilityKind extensibility,
                                                     const DDS_TypeCode *discriminator_type, DDS_Long default_index,
                                                     const DDS_UnionMemberSeq *members, DDS_ExceptionCode_t *ex) {
  static const char *const METHOD = "DDS_TypeCodeFactory_create_union_tc_ex";
  // Counted here so that a bad default_index is refused before a record is allocated; the
  // initializer repeats the range test for its direct callers.
  const int32_t count =
      members == nullptr ? 0 : DDS_UnionMemberSeq_get_length(const_cast<DDS_UnionMemberSeq *>(members));
  DDS_TypeCode *tc = startCreate(METHOD,
                                 self == nullptr                                ? "self"
                                 : name == nullptr                              ? "name"
                                 : discriminator_type == nullptr                ? "discriminator_type"
                                 : default_index < -1 || default_index >= count ? "default_index"
                                                                                : nullptr,
                                 DDS_TK_UNION, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(tc, DDS_TypeCodeFactory_initialize_union_tcI(self, tc, name, extensibility, discriminator_type,
                                                                   default_index, members, ex));
}

DDS_TypeCode *DDS_TypeCodeFactory_create_enum_tc(DDS_TypeCodeFactory *self, const char *name,
                                                 const DDS_EnumMemberSeq *members, DDS_ExceptionCode_t *ex) {
  return DDS_TypeCodeFactory_create_enum_tc_ex(self, name, DDS_EXTENSIBLE_EXTENSIBILITY, members, ex);
}

DDS_TypeCode *DDS_TypeCodeFactory_create_enum_tc_ex(DDS_TypeCodeFactory *self, const char *name,
                                                    DDS_ExtensibilityKind extensibility,
                                                    const DDS_EnumMemberSeq *members, DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_enum_tc_ex",
                                 self == nullptr ? "self" : name == nullptr ? "name" : nullptr, DDS_TK_ENUM, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(tc, DDS_TypeCodeFactory_initialize_enum_tcI(self, tc, name, extensibility, members, ex));
}

// original_type is mandatory, unlike the base of a value: an alias without a target is refused
// before anything is allocated.
DDS_TypeCode *DDS_TypeCodeFactory_create_alias_tc(DDS_TypeCodeFactory *self, const char *name,
                                                  const DDS_TypeCode *original_type, DDS_Boolean is_pointer,
                                                  DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_alias_tc",
                                 self == nullptr            ? "self"
                                 : name == nullptr          ? "name"
                                 : original_type == nullptr ? "original_type"
                                                            : nullptr,
                                 DDS_TK_ALIAS, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(tc, DDS_TypeCodeFactory_initialize_alias_tcI(self, tc, name, original_type, is_pointer, ex));
}

namespace {

// method is the name of the public operation, so a refused self is logged under the function the
// caller used and not under this helper. Later messages come from the initializer under its own
// name.
DDS_TypeCode *createString(DDS_TypeCodeFactory *self, DDS_TCKind kind, DDS_UnsignedLong bound, const char *method,
                           DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *tc = startCreate(method, self == nullptr ? "self" : nullptr, kind, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(tc, DDS_TypeCodeFactory_initialize_string_tcI(self, tc, kind, bound, ex));
}

}  // namespace

DDS_TypeCode *DDS_TypeCodeFactory_create_string_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong bound,
                                                   DDS_ExceptionCode_t *ex) {
  return createString(self, DDS_TK_STRING, bound, "DDS_TypeCodeFactory_create_string_tc", ex);
}

DDS_TypeCode *DDS_TypeCodeFactory_create_wstring_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong bound,
                                                    DDS_ExceptionCode_t *ex) {
  return createString(self, DDS_TK_WSTRING, bound, "DDS_TypeCodeFactory_create_wstring_tc", ex);
}

// The element is cloned, so a sequence of sequences is built by passing the inner type as
// element_type, and the caller still owns that inner record afterwards.
DDS_TypeCode *DDS_TypeCodeFactory_create_sequence_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong bound,
                                                     const DDS_TypeCode *element_type, DDS_ExceptionCode_t *ex) {
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_sequence_tc",
                                 self == nullptr ? "self" : element_type == nullptr ? "element_type" : nullptr,
                                 DDS_TK_SEQUENCE, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(tc,
                      DDS_TypeCodeFactory_initialize_sequence_tcI(self, tc, bound, element_type, DDS_BOOLEAN_TRUE, ex));
}

DDS_TypeCode *DDS_TypeCodeFactory_create_array_tc(DDS_TypeCodeFactory *self, const DDS_UnsignedLongSeq *dimensions,
                                                  const DDS_TypeCode *element_type, DDS_ExceptionCode_t *ex) {
  // An empty dimension list is refused here, before the allocation. A positive length without a
  // contiguous buffer is found by the initializer, and finishCreate then deletes the record.
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_array_tc",
                                 self == nullptr                                      ? "self"
                                 : element_type == nullptr                            ? "element_type"
                                 : dimensions == nullptr || dimensions->length() <= 0 ? "dimensions"
                                                                                      : nullptr,
                                 DDS_TK_ARRAY, ex);
  if (tc == nullptr) return nullptr;
  return finishCreate(
      tc, DDS_TypeCodeFactory_initialize_array_tcI(self, tc, dimensions, element_type, DDS_BOOLEAN_TRUE, ex));
}

DDS_TypeCode *DDS_TypeCodeFactory_create_raw_bytes_tc(DDS_TypeCodeFactory *self, DDS_UnsignedLong max_length,
                                                      DDS_Boolean keyed, DDS_ExceptionCode_t *ex) {
  // keyed selects one of two kinds and is not stored in a field of its own, so the kind word is
  // the only trace of it.
  DDS_TypeCode *tc = startCreate("DDS_TypeCodeFactory_create_raw_bytes_tc", self == nullptr ? "self" : nullptr,
                                 keyed ? DDS_TK_RAW_BYTES_KEYED : DDS_TK_RAW_BYTES, ex);
  if (tc == nullptr) return nullptr;
  // The maximum length shares _length with string and sequence bounds. Nothing can fail after the
  // allocation, so the record is returned without going through finishCreate.
  tc->_length = max_length;
  return tc;
}
