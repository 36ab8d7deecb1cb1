/*
 * Builds DDS type codes from the type elements of an XML document, one member at a time, and
 * writes the members of aggregate types back as XML. An object starts without a type code.
 * DDS_XMLTypeCode_process_member then turns the attributes of one member into flags, an id and a
 * type, and adds the member to a type code that must already exist, or creates the alias of a
 * typedef itself. A name or constant not known yet leaves a placeholder and a symbol record in the
 * enclosing `types` element, and a type with such records counts as unfinished for others that
 * name it. The object owns its type code and id bookkeeping until it is finalized.
 */
#include "api/xml/xml_type_code.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_types_element.h"
#include "cdr/md5.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "types/type_code.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr uint32_t kInitialized = 0x7344;
// Has to stay above zero, because ensureIdCapacity grows the array by doubling: 32, 64, 128.
constexpr DDS_Long kInitialIdCapacity = 32;
// A union member is added with this id (the id stands for its label until the case labels are
// set) and gets its computed id afterwards.
constexpr DDS_Long kUnionAddId = 0x7FFFFFFF;
// The union label written as "default".
constexpr DDS_Long kDefaultLabel = 0x40000001;
// Messages that name a symbol are built in a buffer of this size; a longer text takes the form
// without the name.
constexpr size_t kMessageSize = 512;

// Case matters here, and a null tag matches nothing, so callers need no null test of their own.
bool tagIs(const char *tag, const char *expected) { return tag != nullptr && std::strcmp(tag, expected) == 0; }

const char *tagOf(const DDS_XMLTypeCode *self) { return QEXXMLObject_getTagName(&self->parent); }

// "struct", "valuetype" and "union": the containers with sequential or hashed automatic ids.
bool isAutoIdContainer(const char *tag) {
  return tagIs(tag, "struct") || tagIs(tag, "valuetype") || tagIs(tag, "union");
}
// The containers whose members carry ids.
bool isIdContainer(const char *tag) { return isAutoIdContainer(tag) || tagIs(tag, "sparse_valuetype"); }

// "Parse error at line %d: %s" with the context's current line; the error flag is left alone (the
// calling element class sets it).
void logParseError(const char *method, const DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, DDS_XMLContext_get_current_line_number(context),
               text);
}

void logRequiredAttribute(const char *method, const DDS_XMLContext *context, const char *attribute) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds,
               DDS_XMLContext_get_current_line_number(context), attribute);
}

// A boolean word; false (with "boolean expected" reported and the error flag set) for any other
// text. The flag is tested on its own: it may have been set before the call.
bool readBoolean(DDS_Boolean *value, const char *text, DDS_XMLContext *context) {
  const int32_t before = context->error;
  context->error = 0;
  DDS_XMLHelper_str_to_boolean(value, text, context);
  const bool ok = context->error == 0;
  // The two results are joined, so an earlier error survives a good read, and the flag comes out
  // as exactly 0 or 1.
  context->error = context->error != 0 || before != 0 ? 1 : 0;
  return ok;
}

// A symbolic integer; false ("integer expected", error flag set) when no digits are read.
bool readInteger(DDS_Long *value, const char *text, DDS_XMLContext *context) {
  const int32_t before = context->error;
  context->error = 0;
  DDS_XMLHelper_str_to_int(value, text, context);
  const bool ok = context->error == 0;
  context->error = context->error != 0 || before != 0 ? 1 : 0;
  return ok;
}

// One more than value, wrapping in 32 bits.
DDS_Long nextId(DDS_Long value) { return static_cast<DDS_Long>(static_cast<uint32_t>(value) + 1u); }

// Evaluates a bound or a dimension. A name whose constant has no value yet is recorded for the
// enclosing `types` element (the slot holds 1 until then): *value 1 and true. Other failures log
// "error evaluating expression" and give false.
bool evaluateDeferred(DDS_XMLTypeCode *self, DDS_Long *value, const char *text, DDS_Long attributeKind,
                      DDS_Long memberIndex, DDS_Long dimensionIndex, DDS_XMLContext *context, const char *method) {
  const DDS_Long line = DDS_XMLContext_get_current_line_number(context);
  DDS_Long result = 0;
  const DDS_Long code = DDS_XMLTypeCode_evaluate_expression(self, &result, text, DDS_BOOLEAN_FALSE, line);
  if (code == DDS_EXPRESSION_OK) {
    *value = result;
    return true;
  }
  // Only a constant without a value can be waited for. Any other result ends the evaluation here.
  if (code != DDS_EXPRESSION_UNRESOLVED) {
    // The error flag is left alone here but set when a record cannot be made.
    // DDS_XMLTypeCode_get_array_dimensions_from_str uses that difference to choose its message.
    logParseError(method, context, "error evaluating expression");
    return false;
  }
  // No validator and no not-found reporter are passed, as this record holds an expression and not
  // the name of a type.
  DDS_XMLSymbol *symbol = DDS_XMLSymbol_new(DDS_XML_SYMBOL_EXPRESSION, &self->parent, text, nullptr, nullptr, context);
  if (symbol == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "symbol");
    context->error = 1;
    return false;
  }
  // These three values tell which slot the result belongs in: the attribute, the member and, for
  // an array, the dimension. The dimension index is -1 for a bound.
  symbol->attributeKind = attributeKind;
  symbol->memberIndex = memberIndex;
  symbol->dimensionIndex = dimensionIndex;
  // Until the record is in the list it belongs to this function, so a failed add has to delete it.
  if (!DDS_XMLSymbol_add_to_current_list(symbol, context)) {
    DDS_XMLSymbol_delete(symbol);
    DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "symbol");
    context->error = 1;
    return false;
  }
  *value = 1;
  // The 1 gets through the callers' checks: it satisfies the lower limit of an array dimension,
  // and it is not negative, so DDS_XMLTypeCode_effective_bound does not swap in a default.
  return true;
}

// Whether a record still waits, in the list of a `types` or `type_library` element enclosing the
// object, on behalf of the object: a bound, dimension or label not evaluated yet, a base or
// discriminator not found yet. Such a type is provisional even without a placeholder inside.
bool hasPendingRecords(DDS_XMLObject *object) {
  // The walk begins at the object itself and goes on to the root. More than one enclosing element
  // can hold records, so the first `types` element found does not end it.
  for (DDS_XMLObject *scope = object; scope != nullptr; scope = QEXXMLObject_getParent(scope)) {
    if (!DDS_XMLTypes_is_types_object(scope)) continue;
    // The cast relies on the object being the first part of DDS_XMLTypes, just as the cast of a
    // node below relies on the list node being the first part of a symbol.
    const DDS_XMLTypes *types = reinterpret_cast<const DDS_XMLTypes *>(scope);
    for (const REDAInlineListNode *node = REDAInlineList_getFirst(&types->pendingSymbols); node != nullptr;
         node = node->next) {
      // Records are matched by the address of the referring object, so two types with the same
      // name are not confused.
      if (reinterpret_cast<const DDS_XMLSymbol *>(node)->referrer == object) return true;
    }
  }
  return false;
}

// The basic type named by a `type` attribute other than "nonBasic", "string" and "wstring".
DDS_TypeCode *basicTypeByName(const char *name) {
  struct Row {
    const char *name;
    DDS_TypeCode *typeCode;
  };
  // Several spellings share one type code, for instance `long` and `int32`, or `wchar`, `char16`
  // and `char32`. The type codes are global ones, borrowed by the caller and never handed to
  // MemberScratch.
  static const Row kRows[] = {
      {"boolean", &DDS_g_tc_boolean},      {"octet", &DDS_g_tc_octet},
      {"byte", &DDS_g_tc_octet},           {"char", &DDS_g_tc_char},
      {"char8", &DDS_g_tc_char},           {"short", &DDS_g_tc_short},
      {"int16", &DDS_g_tc_short},          {"unsignedShort", &DDS_g_tc_ushort},
      {"uint16", &DDS_g_tc_ushort},        {"wchar", &DDS_g_tc_wchar},
      {"char16", &DDS_g_tc_wchar},         {"char32", &DDS_g_tc_wchar},
      {"long", &DDS_g_tc_long},            {"int32", &DDS_g_tc_long},
      {"unsignedLong", &DDS_g_tc_ulong},   {"uint32", &DDS_g_tc_ulong},
      {"float", &DDS_g_tc_float},          {"float32", &DDS_g_tc_float},
      {"double", &DDS_g_tc_double},        {"float64", &DDS_g_tc_double},
      {"longLong", &DDS_g_tc_longlong},    {"int64", &DDS_g_tc_longlong},
      {"unsignedLongLong", &DDS_g_tc_ulonglong}, {"uint64", &DDS_g_tc_ulonglong},
      {"longDouble", &DDS_g_tc_longdouble}, {"float128", &DDS_g_tc_longdouble},
  };
  for (const Row &row : kRows) {
    if (std::strcmp(row.name, name) == 0) return row.typeCode;
  }
  // Null makes the caller report the type as not valid. `string` and `wstring` are absent from the
  // table because their type codes depend on a bound.
  return nullptr;
}

// The integral types a bit field may have.
bool isBitFieldTypeName(const char *name) {
  // The test is on the spelling of the `type` attribute, so only these seven words pass.
  static const char *const kNames[] = {"octet", "char", "wchar", "short", "unsignedShort", "long", "unsignedLong"};
  for (const char *candidate : kNames) {
    if (std::strcmp(candidate, name) == 0) return true;
  }
  return false;
}

// What one member processing made and releases at its end.
struct MemberScratch {
  // Must be set before a type code is stored below, since the destructor deletes through it. Only
  // type codes created for this member go in these fields. Basic, named and placeholder types are
  // borrowed and must stay out.
  DDS_TypeCodeFactory *factory = nullptr;
  DDS_TypeCode *stringType = nullptr;
  DDS_TypeCode *sequenceType = nullptr;
  DDS_TypeCode *arrayType = nullptr;
  DDS_UnsignedLongSeq dimensions;
  ~MemberScratch() {
    // Released in the reverse order of creation: the array is built around the sequence, and the
    // sequence around the string. The destructor covers the early returns of
    // DDS_XMLTypeCode_process_member as well.
    if (arrayType != nullptr) DDS_TypeCodeFactory_delete_tc(factory, arrayType, nullptr);
    if (sequenceType != nullptr) DDS_TypeCodeFactory_delete_tc(factory, sequenceType, nullptr);
    if (stringType != nullptr) DDS_TypeCodeFactory_delete_tc(factory, stringType, nullptr);
    DDS_UnsignedLongSeq_set_maximum(&dimensions, 0);
  }
};

// The member-id bookkeeping grows to hold index.
bool ensureIdCapacity(DDS_XMLTypeCode *self, DDS_Long index, const char *method) {
  // An index equal to the capacity is already outside: index 32 with room for 32 grows the array
  // to 64.
  while (index >= self->memberIdGivenCapacity) {
    // The product is formed in 64 bits so that it can be compared with INT32_MAX. A capacity of
    // 2^30 would overflow when doubled in 32 bits.
    const int64_t newCapacity = static_cast<int64_t>(self->memberIdGivenCapacity) * 2;
    if (newCapacity > INT32_MAX ||
        QEXOsapiHeap_reallocateArray(&self->memberIdGiven, static_cast<size_t>(newCapacity), "DDS_Boolean") ==
            nullptr) {
      DDSLog_error(kSubmodule, method, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, static_cast<int>(newCapacity), 1);
      return false;
    }
    // Only the added part is cleared; the marks of earlier members stay. An index not written yet
    // therefore reads as 0, meaning no explicit id.
    std::memset(self->memberIdGiven + self->memberIdGivenCapacity, 0,
                static_cast<size_t>(newCapacity - self->memberIdGivenCapacity));
    self->memberIdGivenCapacity = static_cast<DDS_Long>(newCapacity);
  }
  return true;
}

// The type an array or sequence holds, through nested sequences and arrays.
const DDS_TypeCode *innermostElement(const DDS_TypeCode *typeCode) {
  const DDS_TypeCode *current = typeCode;
  // The depth limit ends the walk on a chain nested too deep, and the result is then null.
  for (int depth = 0; current != nullptr && depth < QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    const DDS_TCKind kind = DDS_TypeCode_kind(current, nullptr);
    // Aliases are not followed. A sequence of arrays of an alias gives the alias, so its own name
    // is the one written.
    if (kind != DDS_TK_SEQUENCE && kind != DDS_TK_ARRAY) return current;
    current = DDS_TypeCode_content_type(current, nullptr);
  }
  return nullptr;
}

void saveName(QEXXMLSaveContext *dst, const char *attribute, const char *value) {
  DDS_XMLHelper_save_freeform(dst, " %s=\"", attribute);
  // A null value becomes an empty attribute.
  DDS_XMLHelper_save_attribute_textI(dst, value == nullptr ? "" : value);
  DDS_XMLHelper_save_freeform(dst, "\"");
}

// Writes one member line (the container kind decides the key and bit-field attributes).
void saveMember(const DDS_TypeCode *container, DDS_TCKind containerKind, DDS_UnsignedLong index,
                QEXXMLSaveContext *dst) {
  // The element classes build record-form type codes: the member records are read in place (a
  // sparse member has no record view of its own).
  const DDS_TypeCodeMember *member = index < container->_memberCount ? &container->_members[index] : nullptr;
  const DDS_TypeCode *type = member == nullptr ? nullptr : member->_typeCode;
  if (member == nullptr || type == nullptr) {
    // The failure mark stops the member loop of DDS_XMLTypeCode_save, so no half-written member
    // line follows.
    dst->failed = 1;
    return;
  }
  const DDS_TCKind kind = DDS_TypeCode_kind(type, nullptr);
  // This word is written when neither a case below nor the lookup of a basic name supplies
  // another.
  const char *xmlType = "unknown";
  const char *nonBasicName = nullptr;
  bool hasStringBound = false;
  bool hasSequenceBound = false;
  bool hasDimensions = false;
  bool writeVisibility = false;
  DDS_UnsignedLong stringBound = 0;
  DDS_UnsignedLong sequenceBound = 0;
  const DDS_TypeCode *arrayType = nullptr;
  // The basic name of an element, or "nonBasic" with the name of the innermost element.
  auto elementForm = [&](const DDS_TypeCode *collection) {
    const char *basic = nullptr;
    // The lookup passes through sequences and arrays by itself, so a sequence of arrays of long
    // gives `long` at once.
    DDS_XMLTypeCode_get_basic_typename(collection, &basic);
    if (basic != nullptr) {
      xmlType = basic;
      return;
    }
    // Reached when the innermost element is not basic, for example a struct, whose name then goes
    // into nonBasicTypeName.
    const DDS_TypeCode *element = innermostElement(collection);
    xmlType = "nonBasic";
    nonBasicName = element == nullptr ? nullptr : DDS_TypeCode_name(element, nullptr);
  };
  switch (kind) {
    case DDS_TK_STRUCT:
    case DDS_TK_UNION:
    case DDS_TK_ENUM:
    case DDS_TK_SPARSE:
      xmlType = "nonBasic";
      nonBasicName = DDS_TypeCode_name(type, nullptr);
      break;
    case DDS_TK_VALUE:
      xmlType = "nonBasic";
      nonBasicName = DDS_TypeCode_name(type, nullptr);
      // Visibility is written only for members whose own type is a valuetype, not for the other
      // members of a valuetype container.
      writeVisibility = true;
      break;
    case DDS_TK_STRING:
    case DDS_TK_WSTRING:
      xmlType = kind == DDS_TK_STRING ? "string" : "wstring";
      hasStringBound = true;
      // The bound is written as a plain number, so a default taken when the type was read comes
      // out as an explicit stringMaxLength.
      stringBound = DDS_TypeCode_length(type, nullptr);
      break;
    case DDS_TK_SEQUENCE:
      elementForm(type);
      hasSequenceBound = true;
      sequenceBound = DDS_TypeCode_length(type, nullptr);
      break;
    case DDS_TK_ARRAY: {
      elementForm(type);
      hasDimensions = true;
      arrayType = type;
      // An array of sequences carries the sequence bound as well.
      const DDS_TypeCode *element = DDS_TypeCode_content_type(type, nullptr);
      // The form mirrors how DDS_XMLTypeCode_process_member builds the type, with the sequence
      // inside and the array around it. A 3 by 4 array of sequences of up to 10 longs gives type
      // `long`, sequenceMaxLength 10 and arrayDimensions `3,4`.
      if (element != nullptr && DDS_TypeCode_kind(element, nullptr) == DDS_TK_SEQUENCE) {
        hasSequenceBound = true;
        sequenceBound = DDS_TypeCode_length(element, nullptr);
      }
      break;
    }
    case DDS_TK_ALIAS: {
      const char *basic = nullptr;
      // The lookup starts one alias down and stops at the next one. An alias of long is written as
      // `long`, while an alias of a struct or of another alias is written by its own name.
      DDS_XMLTypeCode_get_basic_typename(DDS_TypeCode_content_type(type, nullptr), &basic);
      if (basic != nullptr) {
        xmlType = basic;
      } else {
        xmlType = "nonBasic";
        nonBasicName = DDS_TypeCode_name(type, nullptr);
      }
      break;
    }
    default: {
      const char *basic = nullptr;
      DDS_XMLTypeCode_get_basic_typename(type, &basic);
      if (basic != nullptr) xmlType = basic;
      break;
    }
  }
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s", "member");
  saveName(dst, "name", member->_name);
  DDS_XMLHelper_save_freeform(dst, " type=\"%s\"", xmlType);
  if (nonBasicName != nullptr) saveName(dst, "nonBasicTypeName", nonBasicName);
  if (hasStringBound) DDS_XMLHelper_save_freeform(dst, " stringMaxLength=\"%u\"", stringBound);
  if (hasSequenceBound) DDS_XMLHelper_save_freeform(dst, " sequenceMaxLength=\"%u\"", sequenceBound);
  if (hasDimensions) {
    const DDS_UnsignedLong count = DDS_TypeCode_array_dimension_count(arrayType, nullptr);
    for (DDS_UnsignedLong d = 0; d < count; ++d) {
      // The first dimension opens the quoted value and the later ones add a comma and a number.
      // The closing quote follows the loop.
      DDS_XMLHelper_save_freeform(dst, d == 0 ? " arrayDimensions=\"%u" : ",%u",
                                  DDS_TypeCode_array_dimension(arrayType, d, nullptr));
    }
    DDS_XMLHelper_save_freeform(dst, "\"");
  }
  // A sparse member cannot be read without its id: it is the one container whose ids are written.
  if (containerKind == DDS_TK_SPARSE) DDS_XMLHelper_save_freeform(dst, " id=\"%d\"", static_cast<int>(member->_id));
  // Union members are left out: DDS_XMLTypeCode_get_optional_attribute refuses a keyed one when it
  // is read.
  const bool keyContainer =
      containerKind == DDS_TK_STRUCT || containerKind == DDS_TK_VALUE || containerKind == DDS_TK_SPARSE;
  if (keyContainer && (member->_flags & DDS_MEMBER_FLAG_KEY) != 0) DDS_XMLHelper_save_freeform(dst, " key=\"true\"");
  if (member->_isPointer != 0) DDS_XMLHelper_save_freeform(dst, " pointer=\"true\"");
  // -1 marks a member that is no bit field, the same value with which
  // DDS_XMLTypeCode_process_member adds members.
  if ((containerKind == DDS_TK_STRUCT || containerKind == DDS_TK_VALUE) && member->_bits != -1) {
    DDS_XMLHelper_save_freeform(dst, " bitField=\"%d\"", static_cast<int>(member->_bits));
  }
  if (writeVisibility) {
    DDS_XMLHelper_save_freeform(dst, " visibility=\"%s\"",
                                member->_visibility == DDS_VISIBILITY_PRIVATE ? "private" : "public");
  }
  DDS_XMLHelper_save_freeform(dst, "/>\n");
}

}  // namespace

// The same text is spelled again as the name of the placeholder in
// DDS_XMLTypeCode_get_unresolved_typecode, where a writable array is needed. The two have to stay
// equal.
const char *const DDS_XMLTypeCode_UNRESOLVED_TYPE_NAME = "QEX_UnresolvedType";

DDS_Boolean DDS_XMLTypeCode_initialize(DDS_XMLTypeCode *self, DDS_XMLExtensionClass *extensionClass,
                                       DDS_XMLObject *parentObject, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  // The storage may be raw, so the parent is constructed in place before it is initialized.
  new (&self->parent) DDS_XMLObject();
  // The fields get empty values before the first step that can fail, so a failed call leaves no
  // stray pointers behind.
  self->factory = nullptr;
  self->typeCode = nullptr;
  self->topLevel = 0;
  self->autoidKind = 0;
  self->memberIdGiven = nullptr;
  self->memberIdGivenCapacity = 0;
  self->lastMemberId = 0;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML typecode object");
    return 0;
  }
  self->factory = DDS_TypeCodeFactory_get_instance();
  if (self->factory == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "TypeCode factory");
    // From here on a failure has to undo the parent's initialization, which has already succeeded.
    DDS_XMLObject_finalize(&self->parent);
    return 0;
  }
  const char *tag = tagOf(self);
  // The tag can be read only after the parent has been initialized. Other elements, such as
  // `typedef` and `enum`, get 0.
  self->topLevel = tagIs(tag, "struct") || tagIs(tag, "union") || tagIs(tag, "valuetype") ||
                           tagIs(tag, "sparse_valuetype")
                       ? 1
                       : 0;
  // The array is the last thing acquired, so no failure path has to free it.
  if (QEXOsapiHeap_allocateArray(&self->memberIdGiven, kInitialIdCapacity, "DDS_Boolean") == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd, kInitialIdCapacity, 1);
    DDS_XMLObject_finalize(&self->parent);
    return 0;
  }
  std::memset(self->memberIdGiven, 0, kInitialIdCapacity);
  self->memberIdGivenCapacity = kInitialIdCapacity;
  return 1;
}

void DDS_XMLTypeCode_finalize(DDS_XMLTypeCode *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_finalize", self == ((void *)0), return);
  if (self->typeCode != nullptr) {
    // The shared factory steps in when the object holds none, so a type code present here can
    // still be released.
    DDS_TypeCodeFactory_delete_tc(self->factory != nullptr ? self->factory : DDS_TypeCodeFactory_get_instance(),
                                  self->typeCode, nullptr);
    self->typeCode = nullptr;
  }
  if (self->memberIdGiven != nullptr) {
    QEXOsapiHeap_freeArray(self->memberIdGiven);
    self->memberIdGiven = nullptr;
  }
  self->memberIdGivenCapacity = 0;
  // The marker shows whether the parent was initialized. Without this test a parent that never got
  // that far would be finalized.
  if (self->parent.initializationMarker == kInitialized) {
    DDS_XMLObject_finalize(&self->parent);
  }
}

// The pointer stays owned by the object. It is null until the type code is made, and for a typedef
// it goes stale when another member is processed, since that replaces the alias.
DDS_TypeCode *DDS_XMLTypeCode_get_dds_typecode(DDS_XMLTypeCode *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLTypeCode_get_dds_typecode", self == nullptr, "self", return nullptr);
  return self->typeCode;
}

DDS_Boolean DDS_XMLTypeCode_has_unresolved_symbols(DDS_XMLTypeCode *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_has_unresolved_symbols", self == ((void *)0), return 0);
  // A type whose type code is not made yet is not complete either, nor one whose own records still
  // wait: references to it wait too, so that they copy the finished type.
  if (self->typeCode == nullptr || hasPendingRecords(&self->parent)) return 1;
  // With no record waiting, what remains is a placeholder type inside the type code itself, which
  // this last test looks for.
  return DDS_TypeCode_has_unresolved_symbols(self->typeCode);
}

DDS_Boolean DDS_XMLTypeCode_is_top_level(DDS_XMLTypeCode *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLTypeCode_is_top_level", self == nullptr, "self", return 0);
  return self->topLevel;
}

DDS_ExtensibilityKind DDS_XMLTypeCode_parseExtensibilityFlag(const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_parseExtensibilityFlag";
  // An absent attribute is no error and means extensible. `appendable` is a second word for the
  // same kind, so it comes back as `extensible` when the name is asked for.
  if (text == nullptr || std::strcmp(text, "extensible") == 0 || std::strcmp(text, "appendable") == 0) {
    return DDS_EXTENSIBLE_EXTENSIBILITY;
  }
  if (std::strcmp(text, "mutable") == 0) return DDS_MUTABLE_EXTENSIBILITY;
  if (std::strcmp(text, "final") == 0) return DDS_FINAL_EXTENSIBILITY;
  DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
               context == nullptr ? 0 : DDS_XMLContext_get_current_line_number(context),
               "extensibility value not valid (expected 'final', 'extensible', 'appendable', or 'mutable')");
  if (context != nullptr) context->error = 1;
  return DDS_EXTENSIBLE_EXTENSIBILITY;
}

const char *DDS_XMLTypeCode_get_extensibility_name(DDS_ExtensibilityKind kind) {
  if (kind == DDS_FINAL_EXTENSIBILITY) return "final";
  if (kind == DDS_EXTENSIBLE_EXTENSIBILITY) return "extensible";
  return "mutable";
}

const char *DDS_XMLTypeCode_get_scoped_name(DDS_XMLTypeCode *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_get_scoped_name", self == ((void *)0), return nullptr);
  const char *qualified = QEXXMLObject_getFullyQualifiedName(&self->parent);
  if (qualified == nullptr) return nullptr;
  // `::Mod::Point` becomes `Mod::Point`. The result points into the qualified name and is not a
  // copy.
  if (std::strncmp(qualified, "::", 2) == 0) qualified += 2;
  const QEXXMLObject *root = QEXXMLObject_getRoot(&self->parent);
  const char *rootTag = root == nullptr ? nullptr : QEXXMLObject_getTagName(root);
  // In a pure type document the rest is already the type's name. An empty rest gives null, which
  // makes the typedef branch of DDS_XMLTypeCode_process_member fail.
  if (tagIs(rootTag, "types") || tagIs(rootTag, "type_library")) {
    return *qualified == '\0' ? nullptr : qualified;
  }
  // A configuration document: the first component is the enclosing `types` element's name.
  const char *separator = std::strstr(qualified, "::");
  // `MyTypes::Mod::Point` gives `Mod::Point`. A name with one component has nothing after the
  // separator and gives null.
  if (separator == nullptr || separator[2] == '\0') return nullptr;
  return separator + 2;
}

void DDS_XMLTypeCode_get_basic_typename(const DDS_TypeCode *typeCode, const char **name) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_get_basic_typename", name == ((void *)0), return);
  *name = nullptr;
  // A null type code skips the loop and leaves the name null, which callers read as not basic.
  const DDS_TypeCode *current = typeCode;
  for (int depth = 0; current != nullptr && depth <= QEX_CDR_TYPE_CODE_MAX_DEPTH; ++depth) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    const DDS_TCKind kind = DDS_TypeCode_kind(current, &ex);
    if (ex != DDS_EXCEPTION_NONE) return;
    switch (kind) {
      case DDS_TK_SHORT: *name = "short"; return;
      case DDS_TK_LONG: *name = "long"; return;
      case DDS_TK_USHORT: *name = "unsignedShort"; return;
      case DDS_TK_ULONG: *name = "unsignedLong"; return;
      case DDS_TK_FLOAT: *name = "float"; return;
      case DDS_TK_DOUBLE: *name = "double"; return;
      case DDS_TK_BOOLEAN: *name = "boolean"; return;
      case DDS_TK_CHAR: *name = "char"; return;
      case DDS_TK_OCTET: *name = "octet"; return;
      case DDS_TK_STRING: *name = "string"; return;
      case DDS_TK_LONGLONG: *name = "longLong"; return;
      case DDS_TK_ULONGLONG: *name = "unsignedLongLong"; return;
      case DDS_TK_LONGDOUBLE: *name = "longDouble"; return;
      case DDS_TK_WCHAR: *name = "wchar"; return;
      case DDS_TK_WSTRING: *name = "wstring"; return;
      case DDS_TK_SEQUENCE:
      case DDS_TK_ARRAY:
        // Collections are looked through, so an array of sequences of octet gives `octet`. An
        // alias is not and ends in the default case with a null name.
        current = DDS_TypeCode_content_type(current, nullptr);
        break;
      default:
        return;
    }
  }
}

DDS_TypeCode *DDS_XMLTypeCode_get_unresolved_typecode() {
  // Static records only: the placeholder is shared by every document and never released.
  static DDS_TypeCodeMember member;
  static DDS_TypeCode typeCode;
  // A function-local static runs its initializer once, even with several threads, so the two
  // records are filled before the first caller gets the address.
  static const bool filled = [] {
    DDS_TypeCodeFactory_initialize_memberI(nullptr, &member);
    // The name fields are not const, so they point at writable static arrays and not at string
    // literals.
    static char memberName[] = "dummy";
    member._name = memberName;
    member._id = 0;
    // The one member has a complete basic type, which makes the placeholder an ordinary struct
    // that sequences and arrays can be built around.
    member._typeCode = &DDS_g_tc_long;
    member._representationCount = 1;
    DDS_TypeCodeFactory_initialize_tcI(nullptr, &typeCode, DDS_TK_STRUCT, DDS_BOOLEAN_FALSE);
    static char typeName[] = "QEX_UnresolvedType";
    typeCode._name = typeName;
    typeCode._memberCount = 1;
    typeCode._members = &member;
    return true;
  }();
  (void)filled;
  return &typeCode;
}

DDS_UnsignedLong DDS_XMLTypeCode_hash_member_name(const char *text) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_hash_member_name", text == ((void *)0), return 0);
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  const size_t length = std::strlen(text);
  // Digested in pieces a 32-bit length can hold.
  for (size_t done = 0; done < length;) {
    const size_t piece = length - done > 0x40000000u ? 0x40000000u : length - done;
    QEXCdrMD5_update(&state, text + done, static_cast<int32_t>(piece));
    done += piece;
  }
  unsigned char digest[16];
  QEXCdrMD5_final(&state, digest);
  // The first four digest bytes are put together lowest first by shifts, which gives the same id
  // on hosts of either byte order.
  const uint32_t value = static_cast<uint32_t>(digest[0]) | (static_cast<uint32_t>(digest[1]) << 8) |
                         (static_cast<uint32_t>(digest[2]) << 16) | (static_cast<uint32_t>(digest[3]) << 24);
  // The top four bits are cleared, so the id is never negative as a DDS_Long. Digest bytes 78 56
  // 34 F2 give 0xF2345678 and then 0x02345678.
  return value & 0x0FFFFFFFu;
}

DDS_Boolean DDS_XMLTypeCode_validateMemberTypeSymbol(DDS_XMLSymbol *symbol) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_validateMemberTypeSymbol";
  DDSLog_precondition(kSubmodule, METHOD_NAME, symbol == ((void *)0) || symbol->resolved == ((void *)0), return 0);
  const char *tag = QEXXMLObject_getTagName(symbol->resolved);
  // DDS_XMLTypeCode_process_member casts an object that passes this test to DDS_XMLTypeCode, so a
  // tag may be added only if its element starts with that struct.
  if (tagIs(tag, "struct") || tagIs(tag, "enum") || tagIs(tag, "bitset") || tagIs(tag, "typedef") ||
      tagIs(tag, "union") || tagIs(tag, "valuetype") || tagIs(tag, "sparse_valuetype")) {
    return 1;
  }
  char message[kMessageSize];
  const int needed = std::snprintf(
      message, sizeof(message), "type '%s' is not a struct, enum, bitset, typedef, valuetype, sparse_valuetype or union",
      symbol->name == nullptr ? "" : symbol->name);
  // The line comes from the symbol and not from the parser, because the check can run long after
  // the reference was read. A message that does not fit is replaced by the one without the name.
  DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, symbol->line,
               needed < 0 || static_cast<size_t>(needed) >= sizeof(message)
                   ? "type is not a struct, enum, bitset, typedef, valuetype, sparse_valuetype or union"
                   : message);
  return 0;
}

void DDS_XMLTypeCode_reportNotFoundTypeSymbol(DDS_XMLSymbol *symbol) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_reportNotFoundTypeSymbol";
  DDSLog_precondition(kSubmodule, METHOD_NAME, symbol == ((void *)0), return);
  char message[kMessageSize];
  // A negative count means a formatting failure and a count of at least the buffer size means
  // truncation. Both take the text without the name.
  const int needed =
      std::snprintf(message, sizeof(message), "type '%s' not found", symbol->name == nullptr ? "" : symbol->name);
  DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, symbol->line,
               needed < 0 || static_cast<size_t>(needed) >= sizeof(message) ? "type not found" : message);
}

DDS_Boolean DDS_XMLTypeCode_get_key_attribute(DDS_XMLTypeCode *self, const char **attributes,
                                              DDS_XMLContext *context) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_get_key_attribute",
                      self == ((void *)0) || attributes == ((void *)0) || context == ((void *)0), return 0);
  const char *text = DDS_XMLHelper_get_attribute_value(attributes, "key");
  // 0 stands for an absent key, a false one and an unreadable one. Only the error flag marks the
  // last, which is why callers clear the flag before they ask.
  if (text == nullptr) return 0;
  DDS_Boolean key = 0;
  if (!readBoolean(&key, text, context)) return 0;
  return key;
}

DDS_Boolean DDS_XMLTypeCode_get_optional_attribute(DDS_XMLTypeCode *self, const char **attributes,
                                                   DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_get_optional_attribute";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || attributes == ((void *)0) || context == ((void *)0), return 0);
  // Unlike the helper of the same name in DDS_XMLTypeCode_process_member, this one sets the error
  // flag, since a returned 0 also means not optional.
  auto fail = [&](const char *text) -> DDS_Boolean {
    logParseError(METHOD_NAME, context, text);
    context->error = 1;
    return 0;
  };
  const char *optionalText = DDS_XMLHelper_get_attribute_value(attributes, "optional");
  const char *requiredText = DDS_XMLHelper_get_attribute_value(attributes, "required");
  DDS_Boolean optional = 0;
  if (optionalText != nullptr && !readBoolean(&optional, optionalText, context)) return 0;
  if (requiredText != nullptr) {
    DDS_Boolean required = 0;
    if (!readBoolean(&required, requiredText, context)) return 0;
    // `required` and `optional` have to be opposites when both are given: true with true is
    // refused, and so is false with false.
    if (optionalText != nullptr && (required != 0) == (optional != 0)) {
      return fail("inconsistent values for attributes 'required' and 'optional'");
    }
    optional = required != 0 ? 0 : 1;
  }
  // The flag is set aside so that a failure of the key attribute can be told from an earlier
  // error, and both are joined again below.
  const int32_t before = context->error;
  context->error = 0;
  const DDS_Boolean key = DDS_XMLTypeCode_get_key_attribute(self, attributes, context);
  const bool keyFailed = context->error != 0;
  context->error = keyFailed || before != 0 ? 1 : 0;
  if (keyFailed) return 0;
  const char *tag = tagOf(self);
  if (optionalText == nullptr && requiredText == nullptr) {
    // With neither attribute given, a key is not optional, a member of a union or sparse_valuetype
    // is, and a member of a struct is not.
    optional = key != 0 ? 0 : (tagIs(tag, "sparse_valuetype") || tagIs(tag, "union") ? 1 : 0);
  }
  if (key != 0 && optional != 0) return fail("keyed members can't be optional");
  // This also catches a keyed union member: the key has made it not optional above. `required` set
  // to true ends here too.
  if (tagIs(tag, "union") && optional == 0) return fail("members in unions are always optional");
  return optional;
}

DDS_Long DDS_XMLTypeCode_effective_bound(DDS_Long bound, DDS_Boolean sequenceBound, const DDS_XMLTypeDefaults *defaults) {
  // A bound of 0 is kept as given. Only a negative one, such as -1, asks for the default, taken
  // from the extension class or, without one, from the built-in constant.
  if (bound >= 0) return bound;
  if (sequenceBound) {
    return defaults != nullptr ? defaults->defaultSequenceMaxLength : DDS_XMLTypeCode_DEFAULT_SEQUENCE_MAX_LENGTH;
  }
  return defaults != nullptr ? defaults->defaultStringMaxLength : DDS_XMLTypeCode_DEFAULT_STRING_MAX_LENGTH;
}

void DDS_XMLTypeCode_report_bad_array_dimension(const char *method, DDS_Long line, const char *memberName,
                                                const char *text) {
  char message[kMessageSize];
  const int needed =
      memberName != nullptr
          ? std::snprintf(message, sizeof(message), "array dimension '%s' of member '%s' is not a number from 1 to %d",
                          text == nullptr ? "" : text, memberName, DDS_XMLTypeCode_MAX_ARRAY_DIMENSION)
          : std::snprintf(message, sizeof(message), "array dimension '%s' is not a number from 1 to %d",
                          text == nullptr ? "" : text, DDS_XMLTypeCode_MAX_ARRAY_DIMENSION);
  // The member name and the text come from the document and can have any length, so a message that
  // does not fit is built again without them.
  if (needed < 0 || static_cast<size_t>(needed) >= sizeof(message)) {
    std::snprintf(message, sizeof(message), "array dimension is not a number from 1 to %d",
                  DDS_XMLTypeCode_MAX_ARRAY_DIMENSION);
  }
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, line, message);
}

DDS_Boolean DDS_XMLTypeCode_check_array_dimension(const char *method, DDS_Long line, const char *memberName,
                                                  const char *text, DDS_Long value) {
  // A DDS_Long holds no more than the maximum; a magnitude beyond 32 bits evaluates to -1.
  if (value >= 1) return 1;
  DDS_XMLTypeCode_report_bad_array_dimension(method, line, memberName, text);
  return 0;
}

DDS_Boolean DDS_XMLTypeCode_get_array_dimensions_from_str(DDS_XMLTypeCode *self, DDS_UnsignedLongSeq *dimensions,
                                                          const char *text, DDS_Long memberIndex,
                                                          DDS_XMLContext *context, const char *memberName) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_get_array_dimensions_from_str";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || dimensions == ((void *)0) || text == ((void *)0) ||
                          context == ((void *)0),
                      return 0);
  const size_t textLength = std::strlen(text);
  size_t commas = 0;
  // The commas give an upper limit for the number of dimensions: `3,4,5` has two, so room for
  // three is reserved.
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c == ',') ++commas;
  }
  // The comparison keeps `commas + 1` within a DDS_Long before the cast.
  if (commas >= static_cast<size_t>(INT32_MAX) ||
      !DDS_UnsignedLongSeq_set_maximum(dimensions, static_cast<DDS_Long>(commas + 1))) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "error settting maximum number of dimensions");
    return 0;
  }
  // The length starts at 0 and grows with each stored value, so it matches the number of
  // dimensions read so far.
  if (!DDS_UnsignedLongSeq_set_length(dimensions, 0)) return 0;
  // One dimension's text without its white space; never longer than the whole text.
  char *piece = nullptr;
  if (QEXOsapiHeap_allocateString(&piece, textLength) == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(textLength));
    return 0;
  }
  bool ok = true;
  DDS_Long count = 0;
  size_t pieceLength = 0;
  // The loop has no end condition, because the terminator has to be handled like a comma to finish
  // the last dimension.
  for (const char *c = text;; ++c) {
    if (*c == ',' || *c == '\0') {
      // Empty text at the end is skipped, so `3,4,` gives two dimensions. An empty piece in front
      // of a comma is still evaluated.
      if (pieceLength > 0 || *c == ',') {
        piece[pieceLength] = '\0';
        DDS_Long value = 0;
        // A dimension waiting on a constant is checked when the constant is known.
        const DDS_Long line = DDS_XMLContext_get_current_line_number(context);
        // `count` is the index of the dimension being read and goes into the record if its
        // constant is not known yet.
        if (!evaluateDeferred(self, &value, piece, DDS_XML_SYMBOL_ATTRIBUTE_ARRAY_DIMENSION, memberIndex, count,
                              context, METHOD_NAME)) {
          // An allocation that failed is reported as such, not as a bad dimension.
          if (!context->error) {
            DDS_XMLTypeCode_report_bad_array_dimension(METHOD_NAME, line, memberName, piece);
          }
          // The loop is left with a flag instead of a return, so that the buffer is freed below.
          ok = false;
          break;
        }
        if (!DDS_XMLTypeCode_check_array_dimension(METHOD_NAME, line, memberName, piece, value)) {
          ok = false;
          break;
        }
        if (!DDS_UnsignedLongSeq_set_length(dimensions, count + 1)) {
          ok = false;
          break;
        }
        *DDS_UnsignedLongSeq_get_reference(dimensions, count) = static_cast<DDS_UnsignedLong>(value);
        ++count;
        pieceLength = 0;
      }
      if (*c == '\0') break;
      continue;
    }
    // White space is dropped inside a piece too, so `2 * N` is evaluated as `2*N`. strchr would
    // also find the terminator, but the branch above has already dealt with it.
    if (std::strchr(" \t\n\v\f\r", *c) != nullptr) continue;
    piece[pieceLength++] = *c;
  }
  QEXOsapiHeap_freeString(piece);
  if (!ok) return 0;
  // Reached for a text that is empty or only white space.
  if (count == 0) {
    logParseError(METHOD_NAME, context, "at least one dimension is required");
    return 0;
  }
  return 1;
}

DDS_Boolean DDS_XMLTypeCode_process_member(DDS_XMLTypeCode *self, const char **attributes,
                                           DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_process_member";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || attributes == ((void *)0) || context == ((void *)0), return 0);
  // This only logs and returns 0. The error flag is left to the calling element class.
  auto fail = [&](const char *text) -> DDS_Boolean {
    logParseError(METHOD_NAME, context, text);
    return 0;
  };
  // 1. Defaults.
  const DDS_XMLTypeDefaults *defaults =
      static_cast<const DDS_XMLTypeDefaults *>(DDS_XMLExtensionClass_get_user_data(self->parent.extensionClass));
  const char *tag = tagOf(self);

  // 2, 3. Name and type.
  const char *name = DDS_XMLHelper_get_attribute_value(attributes, "name");
  const char *bitFieldText = DDS_XMLHelper_get_attribute_value(attributes, "bitField");
  if (name == nullptr) {
    // Only a bit field may go without a name; it is then stored with an empty one.
    if (bitFieldText == nullptr) {
      logRequiredAttribute(METHOD_NAME, context, "name");
      return 0;
    }
    name = "";
  }
  const char *typeName = DDS_XMLHelper_get_attribute_value(attributes, "type");
  if (typeName == nullptr) {
    logRequiredAttribute(METHOD_NAME, context, "type");
    return 0;
  }

  // 4. Key and optional (both report through the error flag).
  const int32_t errorBefore = context->error;
  // The flag is cleared so that the two calls below can be judged by it, and an earlier error is
  // put back afterwards.
  context->error = 0;
  const DDS_Boolean key = DDS_XMLTypeCode_get_key_attribute(self, attributes, context);
  DDS_Boolean optional = 0;
  // Skipped after a bad key, because the optional attribute reads the key again and would report
  // the same text twice.
  if (context->error == 0) optional = DDS_XMLTypeCode_get_optional_attribute(self, attributes, context);
  const bool flagFailed = context->error != 0;
  context->error = flagFailed || errorBefore != 0 ? 1 : 0;
  if (flagFailed) return 0;
  // A key carries the key flag alone, a member that is not optional the required flag, and an
  // optional one none.
  const DDS_Octet memberFlags = key != 0 ? DDS_MEMBER_FLAG_KEY : (optional == 0 ? DDS_MEMBER_FLAG_REQUIRED : 0);

  // 5. mustUnderstand.
  const char *mustUnderstandText = DDS_XMLHelper_get_attribute_value(attributes, "mustUnderstand");
  if (mustUnderstandText != nullptr) {
    DDS_Boolean mustUnderstand = 0;
    if (!readBoolean(&mustUnderstand, mustUnderstandText, context)) return 0;
    // The attribute is accepted only with the value false, which changes nothing.
    if (mustUnderstand != 0) return fail("Attribute 'mustUnderstand' cannot be 'True'");
  }

  // 6-10. The member id.
  const char *hashidText = DDS_XMLHelper_get_attribute_value(attributes, "hashid");
  const char *idText = DDS_XMLHelper_get_attribute_value(attributes, "id");
  const bool hashScheme = isAutoIdContainer(tag) && self->autoidKind == 1;
  const char *hashSource = nullptr;
  if (hashidText != nullptr || hashScheme) {
    // An empty `hashid` means the member's own name: `hashid=""` on member `x` hashes `x`.
    hashSource = hashidText != nullptr && hashidText[0] != '\0' ? hashidText : name;
  }
  if (idText != nullptr && hashidText != nullptr) {
    return fail("Attributes 'id' or 'hashid' cannot be set simultaneously");
  }
  DDS_Long memberId = DDS_XMLTypeCode_NO_MEMBER_ID;
  if (idText != nullptr || hashidText != nullptr || hashScheme) {
    // Refuses ids on a typedef, for instance, whose member has no place to keep one.
    if (!isIdContainer(tag)) {
      return fail("id attribute is only applicable to sparse_valuetype, valuetype, struct, and union");
    }
    // An explicit id wins over the hashing scheme of the container.
    if (idText != nullptr) {
      if (!readInteger(&memberId, idText, context)) return 0;
    } else {
      memberId = static_cast<DDS_Long>(DDS_XMLTypeCode_hash_member_name(hashSource));
    }
    if (tagIs(tag, "sparse_valuetype")) {
      // The limit itself is excluded here, whereas the maximum for the other containers is still
      // allowed.
      if (memberId < 0 || memberId >= DDS_XMLTypeCode_SPARSE_MEMBER_ID_LIMIT) {
        return fail("id attribute must be in the interval [0,0xFFF0]");
      }
    } else if (memberId < 0 || memberId > DDS_XMLTypeCode_MAX_MEMBER_ID) {
      char message[kMessageSize];
      std::snprintf(message, sizeof(message), "id attribute must be in the interval [0,%d]",
                    static_cast<int>(DDS_XMLTypeCode_MAX_MEMBER_ID));
      return fail(message);
    }
  } else if (tagIs(tag, "sparse_valuetype")) {
    return fail("Attributes 'id' or 'hashid' are required");
  } else if (isAutoIdContainer(tag)) {
    // Numbering goes on from the last id: after a member with id 10 the next one gets 11.
    // Initialization leaves the last id at 0, from which the first automatic id would be 1.
    memberId = nextId(self->lastMemberId);
  }

  // 11. The member index and the id bookkeeping.
  DDS_Long memberIndex = -1;
  if (isIdContainer(tag)) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    // The count before the member is added is the index it will get. This is why the type code has
    // to exist before its first member is read.
    const DDS_UnsignedLong count =
        self->typeCode == nullptr ? 0 : DDS_TypeCode_member_count(self->typeCode, &ex);
    if (self->typeCode == nullptr || ex != DDS_EXCEPTION_NONE || count > static_cast<DDS_UnsignedLong>(INT32_MAX - 1)) {
      return fail("error getting member index");
    }
    memberIndex = static_cast<DDS_Long>(count);
    if (!ensureIdCapacity(self, memberIndex, METHOD_NAME)) return 0;
    // Only an id written in the document is marked; hashed and sequential ones are not.
    self->memberIdGiven[memberIndex] = idText != nullptr ? 1 : 0;
  }

  // From here on the scratch object releases what was made, whichever return is taken.
  MemberScratch scratch;
  scratch.factory = self->factory;

  // 12. Array dimensions.
  const char *dimensionsText = DDS_XMLHelper_get_attribute_value(attributes, "arrayDimensions");
  if (dimensionsText != nullptr &&
      !DDS_XMLTypeCode_get_array_dimensions_from_str(self, &scratch.dimensions, dimensionsText, memberIndex,
                                                     context, name)) {
    return fail("error processing array dimensions");
  }

  // 13. Sequence bound.
  const char *sequenceText = DDS_XMLHelper_get_attribute_value(attributes, "sequenceMaxLength");
  DDS_Long sequenceBound = 0;
  if (sequenceText != nullptr) {
    if (!evaluateDeferred(self, &sequenceBound, sequenceText, DDS_XML_SYMBOL_ATTRIBUTE_SEQUENCE_BOUND, memberIndex,
                          -1, context, METHOD_NAME)) {
      return 0;
    }
    // A sequenceMaxLength of -1 takes the default length. Without the attribute there is no
    // sequence at all, so this runs only when the text is present.
    sequenceBound = DDS_XMLTypeCode_effective_bound(sequenceBound, 1, defaults);
  }

  // 14. Bit field.
  DDS_Long bitField = -1;
  if (bitFieldText != nullptr && !readInteger(&bitField, bitFieldText, context)) return 0;

  // 15. The element type.
  const DDS_TypeCode *elementType = nullptr;
  const DDS_XMLTypeCode *namedType = nullptr;
  if (std::strcmp(typeName, "nonBasic") != 0) {
    if (bitFieldText != nullptr && !isBitFieldTypeName(typeName)) {
      return fail("bit fields are not allowed with this member type");
    }
    if (std::strcmp(typeName, "string") == 0 || std::strcmp(typeName, "wstring") == 0) {
      const bool wide = typeName[0] == 'w';
      // Starting at -1 makes a missing stringMaxLength take the default, as a negative one does.
      DDS_Long stringBound = -1;
      const char *stringText = DDS_XMLHelper_get_attribute_value(attributes, "stringMaxLength");
      if (stringText != nullptr &&
          !evaluateDeferred(self, &stringBound, stringText,
                            wide ? DDS_XML_SYMBOL_ATTRIBUTE_WSTRING_BOUND : DDS_XML_SYMBOL_ATTRIBUTE_STRING_BOUND,
                            memberIndex, -1, context, METHOD_NAME)) {
        return 0;
      }
      stringBound = DDS_XMLTypeCode_effective_bound(stringBound, 0, defaults);
      scratch.stringType =
          wide ? DDS_TypeCodeFactory_create_wstring_tc(self->factory, static_cast<DDS_UnsignedLong>(stringBound), nullptr)
               : DDS_TypeCodeFactory_create_string_tc(self->factory, static_cast<DDS_UnsignedLong>(stringBound), nullptr);
      if (scratch.stringType == nullptr) return fail("error creating string typecode");
      elementType = scratch.stringType;
    } else {
      elementType = basicTypeByName(typeName);
      if (elementType == nullptr) {
        char message[kMessageSize];
        const int needed = std::snprintf(message, sizeof(message), "type '%s' not valid", typeName);
        return fail(needed < 0 || static_cast<size_t>(needed) >= sizeof(message) ? "type not valid" : message);
      }
    }
  } else {
    const char *nonBasicName = DDS_XMLHelper_get_attribute_value(attributes, "nonBasicTypeName");
    if (nonBasicName == nullptr) {
      logRequiredAttribute(METHOD_NAME, context, "nonBasicTypeName");
      return 0;
    }
    DDS_XMLObject *found = DDS_XMLObject_lookup(&self->parent, nonBasicName);
    if (found != nullptr) {
      // A temporary symbol lets the check used for waiting records run right away, with the same
      // error text. It is never added to a list, so it may borrow the name.
      DDS_XMLSymbol probe{};
      probe.kind = DDS_XML_SYMBOL_MEMBER_TYPE;
      probe.referrer = &self->parent;
      probe.name = const_cast<char *>(nonBasicName);
      probe.line = DDS_XMLContext_get_current_line_number(context);
      probe.memberIndex = memberIndex;
      probe.dimensionIndex = -1;
      probe.labelIndex = -1;
      probe.resolved = found;
      // A name that exists but is no type fails here and does not wait for the end of the `types`
      // element.
      if (!DDS_XMLTypeCode_validateMemberTypeSymbol(&probe)) return 0;
      namedType = reinterpret_cast<const DDS_XMLTypeCode *>(found);
    }
    // A type that is not finished yet (no type code, placeholders inside, or records of its own
    // still waiting) is waited for: the end of the `types` element copies the finished type.
    if (namedType == nullptr ||
        DDS_XMLTypeCode_has_unresolved_symbols(const_cast<DDS_XMLTypeCode *>(namedType))) {
      // With its two callbacks the record can be checked once the name is found, or reported if it
      // never is.
      DDS_XMLSymbol *symbol = DDS_XMLSymbol_new(DDS_XML_SYMBOL_MEMBER_TYPE, &self->parent, nonBasicName,
                                                DDS_XMLTypeCode_validateMemberTypeSymbol,
                                                DDS_XMLTypeCode_reportNotFoundTypeSymbol, context);
      if (symbol == nullptr) {
        DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "symbol");
        context->error = 1;
        return 0;
      }
      symbol->memberIndex = memberIndex;
      if (!DDS_XMLSymbol_add_to_current_list(symbol, context)) {
        DDS_XMLSymbol_delete(symbol);
        DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "symbol");
        context->error = 1;
        return 0;
      }
      // The member is still added now, with the placeholder as its type, so its index, id and
      // position are settled and the index in the record names a real member.
      elementType = DDS_XMLTypeCode_get_unresolved_typecode();
    } else {
      elementType = namedType->typeCode;
    }
  }

  // 16. The id numbering goes on from this member (a typedef continues from the type it names).
  if (isAutoIdContainer(tag) && hashidText == nullptr) {
    // A member with `hashid` leaves the numbering alone: after ids 5 and a hashed one, the next
    // automatic id is 6.
    self->lastMemberId = memberId;
  } else if (tagIs(tag, "typedef") && namedType != nullptr) {
    self->lastMemberId = namedType->lastMemberId;
  }

  // 17. The member type.
  const bool hasDimensions = dimensionsText != nullptr;
  const bool hasSequence = sequenceText != nullptr;
  const DDS_TypeCode *memberType = elementType;
  if (hasSequence) {
    // The sequence is made first and the array around it, so sequenceMaxLength 10 with
    // arrayDimensions 3 gives an array of 3 sequences and not a sequence of arrays.
    scratch.sequenceType = DDS_TypeCodeFactory_create_sequence_tc(
        self->factory, static_cast<DDS_UnsignedLong>(sequenceBound), elementType, nullptr);
    if (scratch.sequenceType == nullptr) return fail("error creating sequence typecode");
    memberType = scratch.sequenceType;
  }
  if (hasDimensions) {
    scratch.arrayType = DDS_TypeCodeFactory_create_array_tc(self->factory, &scratch.dimensions, memberType, nullptr);
    if (scratch.arrayType == nullptr) return fail("error creating array typecode");
    memberType = scratch.arrayType;
  }

  // 18. Visibility and the pointer flag.
  DDS_Short visibility = DDS_VISIBILITY_PUBLIC;
  const char *visibilityText = DDS_XMLHelper_get_attribute_value(attributes, "visibility");
  if (visibilityText != nullptr) {
    if (std::strcmp(visibilityText, "private") == 0) {
      visibility = DDS_VISIBILITY_PRIVATE;
    } else if (std::strcmp(visibilityText, "public") != 0) {
      return fail("visibility value not valid (expected 'private' or 'public')");
    }
  }
  DDS_Boolean isPointer = 0;
  const char *externalText = DDS_XMLHelper_get_attribute_value(attributes, "external");
  // `external` takes precedence: when both are given, `pointer` is not even read.
  const char *pointerText = externalText != nullptr ? externalText : DDS_XMLHelper_get_attribute_value(attributes, "pointer");
  if (pointerText != nullptr && !readBoolean(&isPointer, pointerText, context)) return 0;

  // 19. Store.
  if (tagIs(tag, "struct") || tagIs(tag, "valuetype") || tagIs(tag, "sparse_valuetype") || tagIs(tag, "union")) {
    const bool isUnion = tagIs(tag, "union");
    const DDS_Long added = DDS_TypeCode_add_member_w_flagsI(self->typeCode, name, isUnion ? kUnionAddId : memberId,
                                                            memberType, memberFlags, visibility, isPointer, -1,
                                                            nullptr);
    // The returned index is checked against the record count before it is used to reach into the
    // member array.
    if (added < 0 || static_cast<DDS_UnsignedLong>(added) >= self->typeCode->_memberCount) {
      return fail("error adding member to type");
    }
    DDS_TypeCodeMember &member = self->typeCode->_members[added];
    if (isUnion) member._id = memberId;
    // The member was added with -1, no bit field, so the width is written into its record
    // afterwards.
    if (bitFieldText != nullptr) member._bits = static_cast<int16_t>(bitField);
  } else if (tagIs(tag, "typedef")) {
    const char *scopedName = DDS_XMLTypeCode_get_scoped_name(self);
    if (scopedName == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML alias object");
      return 0;
    }
    DDS_TypeCode *alias = DDS_TypeCodeFactory_create_alias_tc(self->factory, scopedName, memberType, isPointer, nullptr);
    if (alias == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "typedef typecode");
      return 0;
    }
    // The old alias is deleted only once the new one exists, so a failure above leaves the earlier
    // type code in place.
    if (self->typeCode != nullptr) DDS_TypeCodeFactory_delete_tc(self->factory, self->typeCode, nullptr);
    self->typeCode = alias;
  }
  // 20. The scratch type codes and dimensions are released on return.
  return 1;
}

void DDS_XMLTypeCode_save(DDS_XMLTypeCode *self, QEXXMLSaveContext *saveContext) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTypeCode_save", self == ((void *)0) || saveContext == ((void *)0), return);
  // Nothing is written after an earlier failure, for an object marked as suppressed, or before the
  // type code exists. None of these counts as an error here.
  if (saveContext->failed || self->parent.saveSuppressionMark != 0 || self->typeCode == nullptr) return;
  const DDS_TypeCode *typeCode = self->typeCode;
  const DDS_TCKind containerKind = DDS_TypeCode_kind(typeCode, nullptr);
  // Only types with members are handled, so an alias or an enum writes nothing.
  if (!DDS_TCKind_is_aggregation(containerKind)) return;
  if (containerKind == DDS_TK_UNION) {
    const DDS_TypeCode *discriminator = DDS_TypeCode_discriminator_type(typeCode, nullptr);
    const char *basic = nullptr;
    // The first try stops at an alias and leaves the name null. The branch below then strips the
    // aliases and asks again, so an alias of long is written as `long`.
    DDS_XMLTypeCode_get_basic_typename(discriminator, &basic);
    QEXXMLSaveContext_indent(saveContext);
    if (basic != nullptr) {
      DDS_XMLHelper_save_freeform(saveContext, "<discriminator type=\"%s\"", basic);
    } else {
      // An alias discriminator is written as the type it stands for.
      const DDS_TypeCode *named = discriminator;
      if (named != nullptr && DDS_TypeCode_kind(named, nullptr) == DDS_TK_ALIAS) {
        named = DDS_TypeCode_get_content_no_alias(named);
      }
      DDS_XMLTypeCode_get_basic_typename(named, &basic);
      if (basic != nullptr) {
        DDS_XMLHelper_save_freeform(saveContext, "<discriminator type=\"%s\"", basic);
      } else {
        // Typically an enum, which has no basic name and is written by its own.
        DDS_XMLHelper_save_freeform(saveContext, "<discriminator type=\"nonBasic\"");
        saveName(saveContext, "nonBasicTypeName", named == nullptr ? nullptr : DDS_TypeCode_name(named, nullptr));
      }
    }
    DDS_XMLHelper_save_freeform(saveContext, "/>\n");
  }
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(typeCode, nullptr);
  // The failure mark is tested again on each pass, since saveMember can set it.
  for (DDS_UnsignedLong i = 0; i < count && !saveContext->failed; ++i) {
    if (containerKind != DDS_TK_UNION) {
      saveMember(typeCode, containerKind, i, saveContext);
      continue;
    }
    QEXXMLSaveContext_indent(saveContext);
    DDS_XMLHelper_save_freeform(saveContext, "<case>\n");
    // The depth sets the indentation, and the loop body has no exit between this increment and the
    // matching decrement.
    ++saveContext->depth;
    const DDS_UnsignedLong labels = DDS_TypeCode_member_label_count(typeCode, i, nullptr);
    // A member reached by labels 1 and 2 gets two caseDiscriminator lines, followed by one member
    // line.
    for (DDS_UnsignedLong l = 0; l < labels; ++l) {
      const DDS_Long label = DDS_TypeCode_member_label(typeCode, i, l, nullptr);
      QEXXMLSaveContext_indent(saveContext);
      // The reserved label value is written as the word, because its number would read back as an
      // ordinary case.
      if (label == kDefaultLabel) {
        DDS_XMLHelper_save_freeform(saveContext, "<caseDiscriminator value=\"default\"/>\n");
      } else {
        DDS_XMLHelper_save_freeform(saveContext, "<caseDiscriminator value=\"%d\"/>\n", static_cast<int>(label));
      }
    }
    saveMember(typeCode, containerKind, i, saveContext);
    --saveContext->depth;
    QEXXMLSaveContext_indent(saveContext);
    DDS_XMLHelper_save_freeform(saveContext, "</case>\n");
  }
}
