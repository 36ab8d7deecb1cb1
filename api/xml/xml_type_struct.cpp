/*
 * Turns struct, valuetype and sparse_valuetype elements into type codes during a parse and writes
 * them back as XML. A new method allocates the object, and its initialize reads the attributes,
 * settles the base and makes a type code that has no members yet; member children are then added
 * at their start tags. A base that cannot be used yet is replaced by a placeholder and recorded in
 * the context's current symbol list, with the same check for a base found now or later. A struct
 * that names a base takes the value type path but keeps its own tag. Errors travel through return
 * values and the context's error flag.
 */
#include "api/xml/xml_type_struct.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_type_element_life.h"
#include "api/xml/xml_type_module.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// Value of initializationMarker in an object whose common part is set up. The initialize methods
// return at once when they see it, and the finalize methods do nothing without it.
constexpr uint32_t kInitialized = 0x7344;
// Texts of this length or longer are left out of a message.
constexpr size_t kMessageNameLimit = 512;

const char *tagOf(const DDS_XMLObject *object) {
  return object == nullptr ? nullptr : QEXXMLObject_getTagName(object);
}

// Compares with case, and an object that is null or has no tag matches nothing, so callers need no
// null check of their own.
bool tagIs(const DDS_XMLObject *object, const char *tag) {
  const char *t = tagOf(object);
  return t != nullptr && std::strcmp(t, tag) == 0;
}

// The tags whose objects start with the common type part (and so carry a type code).
bool isTypeElement(const DDS_XMLObject *object) {
  // resolveBase and the base check cast an object to DDS_XMLTypeCode on the strength of this list,
  // so a tag may be added only if its object begins with that part. Modules and constants stay out
  // for this reason.
  static const char *const kTypeTags[] = {"struct", "valuetype", "sparse_valuetype", "union",
                                          "enum",   "bitset",    "typedef"};
  const char *tag = tagOf(object);
  if (tag == nullptr) return false;
  for (const char *t : kTypeTags) {
    if (std::strcmp(tag, t) == 0) return true;
  }
  return false;
}

// Whether a type code, followed through its aliases, has members with ids (struct, union, value
// type, sparse value type). A type code not made yet, or still an alias of the placeholder,
// passes: the check runs again once it is complete.
bool isAggregateBehindAliases(const DDS_TypeCode *typeCode) {
  if (typeCode == nullptr) return true;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TCKind kind = DDS_TypeCode_kind(typeCode, &ex);
  if (ex != DDS_EXCEPTION_NONE) return false;
  // Only the kind at the end of the alias chain counts: a typedef of a typedef of a struct ends as
  // DDS_TK_STRUCT and passes, while a typedef of an enum ends as an enum and is refused. An alias
  // that cannot be resolved is refused too.
  if (kind == DDS_TK_ALIAS) {
    const DDS_TypeCode *resolved = DDS_TypeCode_resolve_alias(typeCode, &ex);
    if (resolved == nullptr || ex != DDS_EXCEPTION_NONE) return false;
    kind = DDS_TypeCode_kind(resolved, &ex);
    if (ex != DDS_EXCEPTION_NONE) return false;
  }
  return kind == DDS_TK_STRUCT || kind == DDS_TK_UNION || kind == DDS_TK_VALUE || kind == DDS_TK_SPARSE;
}

// "Parse error: %s" (no line) with the error flag.
void reportParseErrorWithoutLine(const char *method, DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_s, text);
  if (context != nullptr) context->error = 1;
}

// A boolean word of an attribute; false (reported as "boolean expected") for any other text.
bool readBooleanAttribute(const char *text, DDS_XMLContext *context, DDS_Boolean *value) {
  // An absent attribute is no error: the value is left alone, so the default the caller stored
  // there stands.
  if (text == nullptr) return true;
  // 2 is neither false nor true, so a result above 1 after the conversion shows that the text was
  // no boolean word.
  DDS_Boolean parsed = 2;
  DDS_XMLHelper_str_to_boolean(&parsed, text, context);
  if (parsed > 1) return false;
  *value = parsed;
  return true;
}

// "%s" with text and the error flag: the container's report of a member it could not add.
void reportMemberFailure(const char *method, DDS_XMLContext *context, const char *text) {
  // The context is used without a null check; the start tag methods that lead here refuse a null
  // one first.
  DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, text);
  context->error = 1;
}

// The opening line of a struct or value type: the tag, the name, the base (under baseAttribute,
// when given) and the extensibility unless it is the default one.
void saveOpeningLine(QEXXMLSaveContext *dst, const char *tag, const char *name, const char *baseAttribute,
                     const char *baseName, DDS_ExtensibilityKind extensibility) {
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", tag);
  DDS_XMLHelper_save_attribute_textI(dst, name);
  DDS_XMLHelper_save_freeform(dst, "\"");
  // Both parts are needed for a base to be written: a plain struct passes null for the two, and a
  // value type passes a null name when it has no base it can write.
  if (baseAttribute != nullptr && baseName != nullptr) {
    DDS_XMLHelper_save_freeform(dst, " %s=\"", baseAttribute);
    DDS_XMLHelper_save_attribute_textI(dst, baseName);
    DDS_XMLHelper_save_freeform(dst, "\"");
  }
  if (extensibility != DDS_EXTENSIBLE_EXTENSIBILITY) {
    DDS_XMLHelper_save_freeform(dst, " extensibility=\"%s\"", DDS_XMLTypeCode_get_extensibility_name(extensibility));
  }
  DDS_XMLHelper_save_freeform(dst, ">\n");
}

void saveMembersAndClose(DDS_XMLTypeCode *self, QEXXMLSaveContext *dst, const char *tag) {
  // The depth is raised for the members only and put back before the closing tag, so that this tag
  // is indented like the opening line.
  ++dst->depth;
  DDS_XMLTypeCode_save(self, dst);
  --dst->depth;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", tag);
}

bool childIsMember(const char *tag_name) { return tag_name != nullptr && strcasecmp(tag_name, "member") == 0; }

// A child of a struct or value type: a member (of an element not reopened) is added, anything
// else is left to its own class; a member that cannot be added is logged as failure.
void startMemberChild(DDS_XMLObject *self, const char *tag_name, const char **attr, DDS_XMLContext *context,
                      const char *method, const char *failure) {
  // Leaving here is not an error. A reopened element already has its members, and adding them
  // again would repeat them in the type code.
  if (self->reopened || !childIsMember(tag_name)) {
    return;
  }
  // The cast holds for structs and value types alike, since both begin with the common type part;
  // that is what lets the two start tag methods share this function.
  if (!DDS_XMLTypeCode_process_member(reinterpret_cast<DDS_XMLTypeCode *>(self), attr, context)) {
    reportMemberFailure(method, context, failure);
  }
}

}  // namespace

// Settles how member ids are assigned: 0 for sequential, 1 for hash. The element's own autoid,
// compared without case, wins; without one, a type directly inside a module takes the module's
// kind and a type under another parent gets 0. For example, a struct without autoid in a module of
// kind 1 gets 1, and autoid "sequential" on that struct gives 0. An unknown word sets the
// context's error flag, while a parent without a tag is only logged; both return 0.
DDS_Boolean DDS_XMLTypeCode_parseAutoidKind(const char *autoid, DDS_XMLObject *parentObject, DDS_XMLContext *context,
                                            DDS_Long *kind) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_parseAutoidKind";
  DDSLog_precondition(kSubmodule, METHOD_NAME, parentObject == ((void *)0) || kind == ((void *)0), return 0);
  if (autoid != nullptr) {
    if (strcasecmp(autoid, "sequential") == 0) {
      *kind = 0;
    } else if (strcasecmp(autoid, "hash") == 0) {
      *kind = 1;
    } else {
      reportParseErrorWithoutLine(METHOD_NAME, context, "expected values: 'sequential' or 'hash'");
      return 0;
    }
    return 1;
  }
  // The parent matters only from here on, when the element has no autoid of its own. Its tag must
  // be known before the cast to DDS_XMLModule, because autoidKind is read from that type.
  const char *parentTag = tagOf(parentObject);
  if (parentTag == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "parent's tag name");
    return 0;
  }
  *kind = std::strcmp(parentTag, "module") == 0 ? reinterpret_cast<DDS_XMLModule *>(parentObject)->autoidKind : 0;
  return 1;
}

// Decides whether the element a base name led to may serve as base, by the tag of the element that
// names it. A valuetype accepts a valuetype or a struct, a sparse_valuetype only its own kind, and
// a struct accepts a type that is an aggregate once aliases are followed. It serves both
// resolveBase, for a base known at once, and symbols resolved later, so both ways give the same
// answer. It logs a refusal but does not set an error flag; that is left to the caller.
DDS_Boolean DDS_XMLTypeCode_validateBaseTypeSymbol(DDS_XMLSymbol *symbol) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_validateBaseTypeSymbol";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      symbol == ((void *)0) || symbol->referrer == ((void *)0) || symbol->resolved == ((void *)0),
                      return 0);
  const char *resolvedTag = tagOf(symbol->resolved);
  if (resolvedTag == nullptr) resolvedTag = "";
  const bool longTag = std::strlen(resolvedTag) >= kMessageNameLimit;
  char text[kMessageNameLimit + 64];
  // Empty text stands for an accepted base. A branch that refuses the base fills it, and the test
  // at the end turns that into the result.
  text[0] = '\0';
  // For the two value type tags only the tag found is compared, and aliases are not followed: a
  // typedef of a valuetype is refused as base of a valuetype, though a struct may name that same
  // typedef.
  if (tagIs(symbol->referrer, "valuetype")) {
    if (!tagIs(symbol->resolved, "valuetype") && !tagIs(symbol->resolved, "struct")) {
      if (longTag) {
        std::snprintf(text, sizeof(text), "base type is not a valuetype");
      } else {
        std::snprintf(text, sizeof(text), "base type '%s' is not a valuetype", resolvedTag);
      }
    }
  } else if (tagIs(symbol->referrer, "sparse_valuetype")) {
    if (!tagIs(symbol->resolved, "sparse_valuetype")) {
      if (longTag) {
        std::snprintf(text, sizeof(text), "base type is not a sparse_valuetype");
      } else {
        std::snprintf(text, sizeof(text), "base type '%s' is not a sparse_valuetype", resolvedTag);
      }
    }
  } else if (!isTypeElement(symbol->resolved)) {
    // A struct may derive from any type, but the name must denote a type: a constant or a module
    // holds no type code to derive from.
    if (longTag) {
      std::snprintf(text, sizeof(text), "base type is not a type");
    } else {
      std::snprintf(text, sizeof(text), "base type '%s' is not a type", resolvedTag);
    }
  } else if (!isAggregateBehindAliases(reinterpret_cast<DDS_XMLTypeCode *>(symbol->resolved)->typeCode)) {
    // The same types the factory takes as a base when the base is known at once: a base found
    // only at the end of the types element must not give a value type the factory refuses.
    if (longTag) {
      std::snprintf(text, sizeof(text), "base type is not a struct, union, valuetype or sparse_valuetype");
    } else {
      std::snprintf(text, sizeof(text), "base type '%s' is not a struct, union, valuetype or sparse_valuetype",
                    resolvedTag);
    }
  }
  if (text[0] == '\0') return 1;
  // The line comes from the symbol, because the check may run long after the parser has moved past
  // the element that named the base.
  DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, symbol->line, text);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// struct
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLStruct_initialize(DDS_XMLStruct *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLStruct_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  // A second call on an object already set up succeeds without reading the attributes again, so
  // its type code and flags stay as they are.
  if (self->parent.parent.initializationMarker == kInitialized) {
    return 1;
  }
  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  const char *topLevelText = DDS_XMLHelper_get_attribute_value(attr, "topLevel");
  const char *nestedText = DDS_XMLHelper_get_attribute_value(attr, "nested");
  // Until this call succeeds there is nothing to undo, so its failure returns directly. Later
  // failures must go to the failed label instead, which finalizes the common part.
  if (!DDS_XMLTypeCode_initialize(&self->parent, extensionClass, parentObject, name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML struct object");
    return 0;
  }
  // The locals are declared here, ahead of the first goto, because C++ does not allow a jump to a
  // label past a declaration with an initializer in the same scope. A new local used further down
  // belongs here as well.
  DDS_XMLTypeCode *common = &self->parent;
  const char *scopedName = nullptr;
  DDS_Boolean topLevel = 1;
  DDS_Boolean nested = 0;
  DDS_ExtensibilityKind extensibility = DDS_EXTENSIBLE_EXTENSIBILITY;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (!DDS_XMLTypeCode_parseAutoidKind(DDS_XMLHelper_get_attribute_value(attr, "autoid"), parentObject, context,
                                       &common->autoidKind)) {
    goto failed;
  }
  // No member id has been given out yet. A value type starts the same way, but resolveBase may
  // replace the value.
  common->lastMemberId = -1;
  scopedName = DDS_XMLTypeCode_get_scoped_name(common);
  if (scopedName == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML struct object");
    goto failed;
  }
  if (!readBooleanAttribute(topLevelText, context, &topLevel) || !readBooleanAttribute(nestedText, context, &nested)) {
    goto failed;
  }
  // nested overrules topLevel: with both true the result is 0. With neither attribute given, the
  // defaults 1 and 0 make the type top level.
  common->topLevel = (topLevel && !nested) ? 1 : 0;
  extensibility = DDS_XMLTypeCode_parseExtensibilityFlag(DDS_XMLHelper_get_attribute_value(attr, "extensibility"),
                                                         context);
  // The extensibility parser returns a kind and no success value, so a bad word can be seen only
  // in the error flag. The flag belongs to the whole context, so an error raised before this
  // element also ends its setup here.
  if (context != nullptr && context->error) {
    goto failed;
  }
  // The type code starts without members, which follow as the member children are read. It needs
  // the scoped name and the extensibility, so both are settled first.
  common->typeCode = DDS_TypeCodeFactory_create_struct_tc_ex(common->factory, scopedName, extensibility, nullptr, &ex);
  if (common->typeCode == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "struct typecode");
    goto failed;
  }
  return 1;
// Reached only after DDS_XMLTypeCode_initialize has succeeded, whose work this undoes.
failed:
  DDS_XMLTypeCode_finalize(common);
  return 0;
}

void DDS_XMLStruct_finalize(DDS_XMLStruct *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLStruct_finalize", self == ((void *)0), return);
  if (self->parent.parent.initializationMarker == kInitialized) {
    DDS_XMLTypeCode_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLStruct_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLStruct_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  // Such an object is a DDS_XMLValueType under the struct's extension class. Code that receives it
  // as a struct may therefore rely only on the common DDS_XMLTypeCode part, and must look at the
  // type code's kind to tell the two apart, as DDS_XMLStruct_save does.
  if (DDS_XMLHelper_get_attribute_value(attr, "baseType") != nullptr) {
    return DDS_XMLValueType_new(extensionClass, parentObject, attr, context);
  }
  DDS_XMLStruct *self = DDS_XMLTypeElement_allocate<DDS_XMLStruct>(
      "struct DDS_XMLStruct", METHOD_NAME, "XML struct object", context, [&](DDS_XMLStruct *object) {
        return DDS_XMLStruct_initialize(object, extensionClass, parentObject, attr, context);
      });
  return self == nullptr ? nullptr : &self->parent.parent;
}

void DDS_XMLStruct_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLStruct_delete", DDS_XMLStruct_finalize);
}

void DDS_XMLStruct_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLStruct_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return);
  startMemberChild(self, tag_name, attr, context, METHOD_NAME, "error processing struct member");
}

// Nothing is left to do at the closing tag: members were taken at their start tags, and a base
// still open waits for the enclosing types element.
void DDS_XMLStruct_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLStruct_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLStruct_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  DDS_XMLTypeCode *common = reinterpret_cast<DDS_XMLTypeCode *>(self);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // A struct element that named a base was built as a value type: it is written with its base.
  if (common->typeCode != nullptr && DDS_TypeCode_kind(common->typeCode, &ex) == DDS_TK_VALUE) {
    DDS_XMLValueType_save(self, dst);
    return;
  }
  // Without a type code there is nothing to ask, so the default is used and saveOpeningLine leaves
  // the attribute out.
  const DDS_ExtensibilityKind extensibility =
      common->typeCode == nullptr ? DDS_EXTENSIBLE_EXTENSIBILITY : DDS_TypeCode_extensibility_kind(common->typeCode, &ex);
  saveOpeningLine(dst, "struct", QEXXMLObject_getName(self), nullptr, nullptr, extensibility);
  saveMembersAndClose(common, dst, "struct");
}

// ---------------------------------------------------------------------------------------------
// valuetype, sparse_valuetype, and struct with a base
// ---------------------------------------------------------------------------------------------

namespace {

// The base named by a value type: found and complete gives its type code (checked at once); not
// found, or still waiting on names itself, gives the placeholder and a record that the enclosing
// `types` element resolves.
bool resolveBase(DDS_XMLValueType *self, const char *baseName, DDS_XMLContext *context, const DDS_TypeCode **base,
                 const char *method) {
  DDS_XMLTypeCode *common = &self->parent;
  DDS_XMLObject *object = &common->parent;
  DDS_XMLObject *found = DDS_XMLObject_lookup(object, baseName);
  // Finding the element is not enough: its type code must exist and wait on no names, or this type
  // would be built on an unfinished base. An element that is no type, such as a module, does not
  // count as waiting; it goes on to the check below and is refused there at once.
  const bool waiting = found == nullptr || (isTypeElement(found) && (reinterpret_cast<DDS_XMLTypeCode *>(found)->typeCode == nullptr ||
                                                                    DDS_XMLTypeCode_has_unresolved_symbols(
                                                                        reinterpret_cast<DDS_XMLTypeCode *>(found))));
  if (waiting) {
    // The symbol carries the base check with it, so a base found later must meet the same rules as
    // one found now.
    DDS_XMLSymbol *symbol =
        DDS_XMLSymbol_new(DDS_XML_SYMBOL_BASE_TYPE, object, baseName, DDS_XMLTypeCode_validateBaseTypeSymbol,
                          DDS_XMLTypeCode_reportNotFoundTypeSymbol, context);
    if (symbol == nullptr) {
      DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "symbol");
      return false;
    }
    // The list takes the symbol over only when the call succeeds; after a failure it still belongs
    // to this function and must be deleted here.
    if (!DDS_XMLSymbol_add_to_current_list(symbol, context)) {
      DDS_XMLSymbol_delete(symbol);
      DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "symbol");
      context->error = 1;
      return false;
    }
    *base = DDS_XMLTypeCode_get_unresolved_typecode();
    // The last id of the base cannot be read yet, so the count is set to 0, unlike the -1 of a
    // type that names no base.
    common->lastMemberId = 0;
    return true;
  }
  // A temporary record on the stack lets the immediate case use the same check as the delayed one.
  // It only borrows baseName, hence the const_cast, and must not be passed to
  // DDS_XMLSymbol_delete. The three indexes are -1 because a base belongs to no member, dimension
  // or label.
  DDS_XMLSymbol check{};
  check.kind = DDS_XML_SYMBOL_BASE_TYPE;
  check.referrer = object;
  check.name = const_cast<char *>(baseName);
  check.line = DDS_XMLContext_get_current_line_number(context);
  check.memberIndex = -1;
  check.dimensionIndex = -1;
  check.labelIndex = -1;
  check.resolved = found;
  if (!DDS_XMLTypeCode_validateBaseTypeSymbol(&check)) {
    context->error = 1;
    return false;
  }
  // The cast relies on the check just passed, which accepts only elements that begin with the
  // common type part. The last member id is then carried over from the base: if the base stands at
  // 4, this type starts from 4 instead of -1.
  DDS_XMLTypeCode *foundType = reinterpret_cast<DDS_XMLTypeCode *>(found);
  common->lastMemberId = foundType->lastMemberId;
  *base = foundType->typeCode;
  return true;
}

// An absent attribute means the same as "none". The words are compared with case, unlike those of
// autoid, and for an unknown one the modifier is left unchanged.
bool parseTypeModifier(const char *text, DDS_ValueModifier *modifier) {
  if (text == nullptr || std::strcmp(text, "none") == 0) {
    *modifier = DDS_VALUE_MODIFIER_NONE;
  } else if (std::strcmp(text, "custom") == 0) {
    *modifier = DDS_VALUE_MODIFIER_CUSTOM;
  } else if (std::strcmp(text, "abstract") == 0) {
    *modifier = DDS_VALUE_MODIFIER_ABSTRACT;
  } else if (std::strcmp(text, "truncatable") == 0) {
    *modifier = DDS_VALUE_MODIFIER_TRUNCATABLE;
  } else {
    return false;
  }
  return true;
}

}  // namespace

DDS_Boolean DDS_XMLValueType_initialize(DDS_XMLValueType *self, DDS_XMLExtensionClass *extensionClass,
                                        DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLValueType_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  if (self->parent.parent.initializationMarker == kInitialized) {
    return 1;
  }
  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  const char *autoid = DDS_XMLHelper_get_attribute_value(attr, "autoid");
  // baseClass wins when both attributes are given; baseType is the name that brings a struct
  // element here.
  const char *baseName = DDS_XMLHelper_get_attribute_value(attr, "baseClass");
  if (baseName == nullptr) baseName = DDS_XMLHelper_get_attribute_value(attr, "baseType");
  const char *typeModifierText = DDS_XMLHelper_get_attribute_value(attr, "typeModifier");
  const char *nestedText = DDS_XMLHelper_get_attribute_value(attr, "nested");
  const char *extensibilityText = DDS_XMLHelper_get_attribute_value(attr, "extensibility");
  if (!DDS_XMLTypeCode_initialize(&self->parent, extensionClass, parentObject, name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML valuetype object");
    return 0;
  }
  DDS_XMLTypeCode *common = &self->parent;
  const char *tag = DDS_XMLExtensionClass_get_tag_name(extensionClass);
  // The tag of the extension class, not an attribute, selects the sparse form. A struct with a
  // base arrives with the tag "struct" and so gets an ordinary value type code.
  const bool sparse = tag != nullptr && std::strcmp(tag, "sparse_valuetype") == 0;
  const DDS_TypeCode *base = nullptr;
  DDS_Boolean nested = 0;
  DDS_ValueModifier modifier = DDS_VALUE_MODIFIER_NONE;
  DDS_ExtensibilityKind extensibility = DDS_EXTENSIBLE_EXTENSIBILITY;
  const char *scopedName = nullptr;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (!DDS_XMLTypeCode_parseAutoidKind(autoid, parentObject, context, &common->autoidKind)) {
    goto failed;
  }
  // Must come before resolveBase, which overwrites it with the base's last id or with 0; set
  // afterwards, it would wipe out what came from the base.
  common->lastMemberId = -1;
  if (!readBooleanAttribute(nestedText, context, &nested)) {
    goto failed;
  }
  common->topLevel = nested ? 0 : 1;
  // With no base named, base stays null and the factory is called without one. Otherwise it is the
  // found type code or the placeholder, so a base declared further down does not stop the type
  // from being made.
  if (baseName != nullptr && !resolveBase(self, baseName, context, &base, METHOD_NAME)) {
    goto failed;
  }
  if (!parseTypeModifier(typeModifierText, &modifier)) {
    DDS_XMLHelper_report_parse_errorI(
        METHOD_NAME, context,
        "typeModifier value not valid (expected 'custom', 'abstract', 'truncatable' or 'none')");
    goto failed;
  }
  extensibility = DDS_XMLTypeCode_parseExtensibilityFlag(extensibilityText, context);
  if (context != nullptr && context->error) {
    goto failed;
  }
  scopedName = DDS_XMLTypeCode_get_scoped_name(common);
  if (scopedName == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s,
                 sparse ? "XML sparse_valuetype object" : "XML valuetype object");
    goto failed;
  }
  // The sparse factory call takes no extensibility, so the parsed value goes only into the
  // ordinary value type. A bad extensibility word has still stopped a sparse type above.
  if (sparse) {
    common->typeCode = DDS_TypeCodeFactory_create_sparse_tc(common->factory, scopedName, modifier, base, &ex);
  } else {
    common->typeCode =
        DDS_TypeCodeFactory_create_value_tc_ex(common->factory, scopedName, extensibility, modifier, base, nullptr, &ex);
  }
  if (common->typeCode == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                 sparse ? "sparse_valuetype typecode" : "valuetype typecode");
    goto failed;
  }
  return 1;
failed:
  DDS_XMLTypeCode_finalize(common);
  return 0;
}

void DDS_XMLValueType_finalize(DDS_XMLValueType *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLValueType_finalize", self == ((void *)0), return);
  if (self->parent.parent.initializationMarker == kInitialized) {
    DDS_XMLTypeCode_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLValueType_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                    const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLValueType_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLValueType *self = DDS_XMLTypeElement_allocate<DDS_XMLValueType>(
      "struct DDS_XMLValueType", METHOD_NAME, "XML valuetype object", context, [&](DDS_XMLValueType *object) {
        return DDS_XMLValueType_initialize(object, extensionClass, parentObject, attr, context);
      });
  return self == nullptr ? nullptr : &self->parent.parent;
}

void DDS_XMLValueType_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLValueType_delete", DDS_XMLValueType_finalize);
}

void DDS_XMLValueType_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                   DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLValueType_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return);
  startMemberChild(self, tag_name, attr, context, METHOD_NAME, "error processing valuetype member");
}

void DDS_XMLValueType_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLValueType_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLValueType_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  DDS_XMLTypeCode *common = reinterpret_cast<DDS_XMLTypeCode *>(self);
  // The object's own tag is used for both the opening and the closing line, so this one function
  // writes valuetype, sparse_valuetype and struct elements under the names they were read with.
  const char *tag = QEXXMLObject_getTagName(self);
  if (tag == nullptr) tag = "valuetype";
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_ExtensibilityKind extensibility = DDS_EXTENSIBLE_EXTENSIBILITY;
  const char *baseName = nullptr;
  if (common->typeCode != nullptr) {
    extensibility = DDS_TypeCode_extensibility_kind(common->typeCode, &ex);
    const DDS_TypeCode *base = DDS_TypeCode_concrete_base_type(common->typeCode, &ex);
    // A type without a base may be reported either as null or as a type code of kind DDS_TK_NULL;
    // both leave the base attribute out.
    if (base != nullptr && DDS_TypeCode_kind(base, &ex) != DDS_TK_NULL) {
      baseName = DDS_TypeCode_name(base, &ex);
      // A base still waiting on a definition has no name that would read back.
      if (baseName != nullptr && std::strcmp(baseName, DDS_XMLTypeCode_UNRESOLVED_TYPE_NAME) == 0) {
        baseName = nullptr;
      }
    }
  }
  // A struct reads its base from baseType; the value types read baseClass first.
  const char *baseAttribute = std::strcmp(tag, "struct") == 0 ? "baseType" : "baseClass";
  saveOpeningLine(dst, tag, QEXXMLObject_getName(self), baseAttribute, baseName, extensibility);
  saveMembersAndClose(common, dst, tag);
}
