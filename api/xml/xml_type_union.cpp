#include "api/xml/xml_type_union.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/typecode/typecode_factory_internal.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_type_element_life.h"
#include "api/xml/xml_type_expression.h"
#include "api/xml/xml_type_struct.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_typecode_factory.h"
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
// A discriminator name this long or longer is not quoted in the message.
constexpr size_t kMaxQuotedNameLength = 255;

bool tagIs(const char *tag, const char *expected) { return tag != nullptr && std::strcmp(tag, expected) == 0; }

struct BasicDiscriminator {
  const char *name;
  DDS_TypeCode *typeCode;
};

// The basic discriminator types (exact names).
const DDS_TypeCode *basicDiscriminator(const char *name) {
  static const BasicDiscriminator kTable[] = {
      {"boolean", &DDS_g_tc_boolean},       {"char", &DDS_g_tc_char},
      {"char8", &DDS_g_tc_char},            {"short", &DDS_g_tc_short},
      {"int16", &DDS_g_tc_short},           {"unsignedShort", &DDS_g_tc_ushort},
      {"uint16", &DDS_g_tc_ushort},         {"long", &DDS_g_tc_long},
      {"int32", &DDS_g_tc_long},            {"unsignedLong", &DDS_g_tc_ulong},
      {"uint32", &DDS_g_tc_ulong},          {"longLong", &DDS_g_tc_longlong},
      {"int64", &DDS_g_tc_longlong},        {"unsignedLongLong", &DDS_g_tc_ulonglong},
      {"uint64", &DDS_g_tc_ulonglong},
  };
  for (const BasicDiscriminator &row : kTable) {
    if (std::strcmp(row.name, name) == 0) return row.typeCode;
  }
  return nullptr;
}

void reportRequired(const char *method, DDS_XMLContext *context, const char *attribute) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds,
               DDS_XMLContext_get_current_line_number(context), attribute);
  context->error = 1;
}

void reportAtLine(const char *method, DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
               DDS_XMLContext_get_current_line_number(context), text);
  context->error = 1;
}

void reportText(const char *method, DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, text);
  context->error = 1;
}

bool readBoolean(const char *text, DDS_Boolean defaultValue, DDS_XMLContext *context, DDS_Boolean *out) {
  *out = defaultValue;
  if (text == nullptr) return true;
  const int32_t errorBefore = context->error;
  DDS_XMLHelper_str_to_boolean(out, text, context);
  return !(context->error != 0 && errorBefore == 0);
}

// A new record of the union's reference, put at the front of the current list; false (logged,
// error flag set) when it cannot be made or has no list to join.
bool addSymbol(const char *method, DDS_XMLSymbol *symbol, DDS_XMLContext *context) {
  if (symbol == nullptr || !DDS_XMLSymbol_add_to_current_list(symbol, context)) {
    if (symbol != nullptr) DDS_XMLSymbol_delete(symbol);
    DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "symbol");
    context->error = 1;
    return false;
  }
  return true;
}

void onDiscriminator(DDS_XMLUnion *self, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_on_start_tag";
  DDS_XMLObject *object = &self->parent.parent;
  // One discriminator per union: a second one would replace the type code with its cases.
  if (self->parent.typeCode != nullptr) {
    reportAtLine(METHOD_NAME, context, "a union has only one discriminator");
    return;
  }
  const char *type = DDS_XMLHelper_get_attribute_value(attr, "type");
  if (type == nullptr) {
    reportRequired(METHOD_NAME, context, "type");
    return;
  }
  const DDS_TypeCode *discriminator = nullptr;
  if (std::strcmp(type, "nonBasic") == 0) {
    const char *typeName = DDS_XMLHelper_get_attribute_value(attr, "nonBasicTypeName");
    if (typeName == nullptr) {
      reportRequired(METHOD_NAME, context, "nonBasicTypeName");
      return;
    }
    DDS_XMLObject *found = DDS_XMLObject_lookup(object, typeName);
    if (found != nullptr) {
      // The tag is checked before anything is read from the object as a type element.
      DDS_XMLSymbol check{};
      check.kind = DDS_XML_SYMBOL_DISCRIMINATOR_TYPE;
      check.referrer = object;
      check.name = const_cast<char *>(typeName);
      check.line = DDS_XMLContext_get_current_line_number(context);
      check.memberIndex = -1;
      check.dimensionIndex = -1;
      check.labelIndex = -1;
      check.resolved = found;
      if (!DDS_XMLTypeCode_validateDiscriminatorTypeSymbol(&check)) {
        context->error = 1;
        return;
      }
    }
    DDS_XMLTypeCode *foundType = reinterpret_cast<DDS_XMLTypeCode *>(found);
    if (found == nullptr || foundType->typeCode == nullptr || DDS_XMLTypeCode_has_unresolved_symbols(foundType)) {
      DDS_XMLSymbol *symbol =
          DDS_XMLSymbol_new(DDS_XML_SYMBOL_DISCRIMINATOR_TYPE, object, typeName,
                            DDS_XMLTypeCode_validateDiscriminatorTypeSymbol, DDS_XMLTypeCode_reportNotFoundTypeSymbol,
                            context);
      if (!addSymbol(METHOD_NAME, symbol, context)) return;
      discriminator = &DDS_g_tc_short;
    } else {
      discriminator = foundType->typeCode;
    }
  } else {
    discriminator = basicDiscriminator(type);
    if (discriminator == nullptr) {
      reportAtLine(METHOD_NAME, context, "discriminator type not valid");
      return;
    }
  }
  const char *scopedName = DDS_XMLTypeCode_get_scoped_name(&self->parent);
  if (scopedName == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML union object");
    context->error = 1;
    return;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_UnionMemberSeq noMembers;
  self->parent.typeCode = DDS_TypeCodeFactory_create_union_tc_ex(self->parent.factory, scopedName,
                                                                 self->extensibility, discriminator, -1, &noMembers, &ex);
  if (self->parent.typeCode == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "union typecode");
    context->error = 1;
  }
}

bool appendLabel(DDS_XMLUnion *self, DDS_Long label) {
  const DDS_Long n = DDS_LongSeq_get_length(&self->caseLabels);
  if (n == INT32_MAX) return false;
  const DDS_Long maximum = DDS_LongSeq_get_maximum(&self->caseLabels);
  const DDS_Long grown = n < 4 ? 8 : (n > INT32_MAX / 2 ? INT32_MAX : 2 * n);
  if (!DDS_LongSeq_ensure_length(&self->caseLabels, n + 1, n + 1 > maximum ? grown : maximum)) return false;
  *DDS_LongSeq_get_reference(&self->caseLabels, n) = label;
  return true;
}

void onCaseDiscriminator(DDS_XMLUnion *self, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_on_start_tag";
  DDS_TypeCode *typeCode = self->parent.typeCode;
  if (typeCode == nullptr) {
    reportAtLine(METHOD_NAME, context, "the discriminator of a union comes before its cases");
    return;
  }
  const char *value = DDS_XMLHelper_get_attribute_value(attr, "value");
  if (value == nullptr) {
    reportRequired(METHOD_NAME, context, "value");
    return;
  }
  DDS_Long label = 0;
  if (std::strcmp(value, "default") == 0) {
    label = DDS_XMLUnion_DEFAULT_LABEL;
    typeCode->_defaultIndex = self->caseIndex;
  } else {
    const DDS_Long code = DDS_XMLTypeCode_evaluate_expression(&self->parent, &label, value, DDS_BOOLEAN_FALSE,
                                                              DDS_XMLContext_get_current_line_number(context));
    if (code == DDS_EXPRESSION_UNRESOLVED) {
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      const DDS_UnsignedLong memberCount = DDS_TypeCode_member_count(typeCode, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "member index");
        context->error = 1;
        return;
      }
      DDS_XMLSymbol *symbol =
          DDS_XMLSymbol_new(DDS_XML_SYMBOL_EXPRESSION, &self->parent.parent, value, nullptr, nullptr, context);
      if (symbol != nullptr) {
        symbol->memberIndex = static_cast<DDS_Long>(memberCount);
        symbol->labelIndex = DDS_LongSeq_get_length(&self->caseLabels);
      }
      if (!addSymbol(METHOD_NAME, symbol, context)) return;
      ++self->pendingLabels;
      label = 1;
    } else if (code != DDS_EXPRESSION_OK) {
      reportAtLine(METHOD_NAME, context, "case expression is not valid");
      return;
    }
  }
  if (!appendLabel(self, label)) {
    reportText(METHOD_NAME, context, "error storing case values");
  }
}

void onMember(DDS_XMLUnion *self, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_on_start_tag";
  DDS_TypeCode *typeCode = self->parent.typeCode;
  if (typeCode == nullptr) {
    reportAtLine(METHOD_NAME, context, "the discriminator of a union comes before its members");
    return;
  }
  if (!DDS_XMLTypeCode_process_member(&self->parent, attr, context)) {
    reportText(METHOD_NAME, context, "error processing union member");
    return;
  }
  if (self->caseIndex < 0 || static_cast<DDS_UnsignedLong>(self->caseIndex) >= typeCode->_memberCount) {
    reportText(METHOD_NAME, context, "error storing case values");
    return;
  }
  DDS_TypeCodeMember *member = &typeCode->_members[self->caseIndex];
  const DDS_Long count = DDS_LongSeq_get_length(&self->caseLabels);
  const int32_t none = 0;
  const DDS_Long *labels = count > 0 ? DDS_LongSeq_get_contiguous_buffer(&self->caseLabels) : &none;
  if (labels == nullptr ||
      !QEXCdrTypeCodeMember_set_labels(member, labels, static_cast<uint32_t>(count), 1)) {
    reportText(METHOD_NAME, context, "error storing case values");
    return;
  }
  DDS_LongSeq_set_length(&self->caseLabels, 0);
  if (self->pendingLabels == 0 &&
      !DDS_XMLUnion_check_labels(self, static_cast<DDS_UnsignedLong>(self->caseIndex),
                                 DDS_XMLContext_get_current_line_number(context))) {
    context->error = 1;
    return;
  }
  ++self->caseIndex;
}

}  // namespace

DDS_Boolean DDS_XMLUnion_check_labels(DDS_XMLUnion *self, DDS_UnsignedLong first, DDS_Long line) {
  const char *const METHOD_NAME = "DDS_XMLUnion_check_labels";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || self->parent.typeCode == ((void *)0),
                      return 0);
  const DDS_TypeCode *typeCode = self->parent.typeCode;
  if (typeCode->_memberCount > 0 && typeCode->_members == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "union members");
    return 0;
  }
  for (DDS_UnsignedLong i = first; i < typeCode->_memberCount; ++i) {
    const DDS_TypeCodeMember &member = typeCode->_members[i];
    const int32_t single = member._label;
    const DDS_Long *labels = member._labels != nullptr ? member._labels : &single;
    const DDS_Long count =
        member._labels != nullptr || member._labelCount == 1 ? static_cast<DDS_Long>(member._labelCount) : 0;
    DDS_UnsignedLong other = 0;
    DDS_Long label = 0;
    if (!DDSTypeCodeFactory_findLabelClashI(typeCode, i, labels, count, &other, &label)) continue;
    const char *unionName = DDS_XMLTypeCode_get_scoped_name(&self->parent);
    const char *earlier = typeCode->_members[other]._name;
    const char *later = member._name;
    const DDS_TypeCodeMember &previous = typeCode->_members[other];
    char text[700];
    if (previous._labels == nullptr && previous._labelCount != 1) {
      std::snprintf(text, sizeof(text),
                    "union '%.200s': member '%.200s' has no label and leaves none for member '%.200s'",
                    unionName != nullptr ? unionName : "", earlier != nullptr ? earlier : "",
                    later != nullptr ? later : "");
    } else if (label == DDS_XMLUnion_DEFAULT_LABEL) {
      std::snprintf(text, sizeof(text), "union '%.200s': members '%.200s' and '%.200s' are both the default",
                    unionName != nullptr ? unionName : "", earlier != nullptr ? earlier : "",
                    later != nullptr ? later : "");
    } else {
      std::snprintf(text, sizeof(text), "union '%.200s': members '%.200s' and '%.200s' both have the label %d",
                    unionName != nullptr ? unionName : "", earlier != nullptr ? earlier : "",
                    later != nullptr ? later : "", static_cast<int>(label));
    }
    if (line > 0) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, line, text);
    } else {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, text);
    }
    return 0;
  }
  return 1;
}

DDS_Boolean DDS_XMLTypeCode_validateDiscriminatorTypeSymbol(DDS_XMLSymbol *symbol) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_validateDiscriminatorTypeSymbol";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      symbol == ((void *)0) || symbol->resolved == ((void *)0) || symbol->name == ((void *)0),
                      return 0);
  const char *tag = QEXXMLObject_getTagName(symbol->resolved);
  if (tagIs(tag, "typedef") || tagIs(tag, "enum")) {
    return 1;
  }
  if (std::strlen(symbol->name) >= kMaxQuotedNameLength) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, symbol->line,
                 "discriminator type is not valid");
    return 0;
  }
  char text[kMaxQuotedNameLength + 64];
  std::snprintf(text, sizeof(text), "type '%s' is not a valid discriminator type", symbol->name);
  DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, symbol->line, text);
  return 0;
}

DDS_Boolean DDS_XMLUnion_initialize(DDS_XMLUnion *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  if (self->parent.parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (self) DDS_XMLUnion();
  const char *name = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "name") : nullptr;
  const char *topLevelText = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "topLevel") : nullptr;
  const char *nestedText = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "nested") : nullptr;
  const char *autoid = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "autoid") : nullptr;
  const char *extensibility = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "extensibility") : nullptr;
  if (parentObject == nullptr || QEXXMLObject_getTagName(parentObject) == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "parent's tag name");
    return 0;
  }
  DDS_Long autoidKind = 0;
  if (!DDS_XMLTypeCode_parseAutoidKind(autoid, parentObject, context, &autoidKind)) {
    return 0;
  }
  const int32_t errorBefore = context != nullptr ? context->error : 0;
  self->extensibility = DDS_XMLTypeCode_parseExtensibilityFlag(extensibility, context);
  if (context != nullptr && context->error != 0 && errorBefore == 0) {
    DDS_LongSeq_finalize(&self->caseLabels);
    return 0;
  }
  if (!DDS_XMLTypeCode_initialize(&self->parent, extensionClass, parentObject, name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML union object");
    DDS_LongSeq_finalize(&self->caseLabels);
    return 0;
  }
  self->parent.autoidKind = autoidKind;
  // The first case member gets id 1 under the sequential scheme.
  self->parent.lastMemberId = 0;
  self->caseIndex = 0;
  DDS_Boolean topLevel = 1;
  DDS_Boolean nested = 0;
  if (context == nullptr || !readBoolean(topLevelText, 1, context, &topLevel) ||
      !readBoolean(nestedText, 0, context, &nested)) {
    DDS_XMLUnion_finalize(self);
    return 0;
  }
  self->parent.topLevel = (topLevel && !nested) ? 1 : 0;
  return 1;
}

void DDS_XMLUnion_finalize(DDS_XMLUnion *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLUnion_finalize", self == ((void *)0), return);
  if (self->parent.parent.initializationMarker != kInitialized) {
    return;
  }
  DDS_LongSeq_finalize(&self->caseLabels);
  DDS_XMLTypeCode_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLUnion_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                                DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLUnion *self = DDS_XMLTypeElement_allocate<DDS_XMLUnion>(
      "struct DDS_XMLUnion", METHOD_NAME, "XML union object", context, [&](DDS_XMLUnion *object) {
        return DDS_XMLUnion_initialize(object, extensionClass, parentObject, attr, context);
      });
  return self == nullptr ? nullptr : &self->parent.parent;
}

void DDS_XMLUnion_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLUnion_delete", DDS_XMLUnion_finalize);
}

void DDS_XMLUnion_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                               DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || tag_name == ((void *)0) || attr == ((void *)0) ||
                          context == ((void *)0),
                      return);
  if (self->reopened != 0) {
    return;
  }
  DDS_XMLUnion *object = reinterpret_cast<DDS_XMLUnion *>(self);
  if (tagIs(tag_name, "discriminator")) {
    onDiscriminator(object, attr, context);
  } else if (tagIs(tag_name, "caseDiscriminator")) {
    onCaseDiscriminator(object, attr, context);
  } else if (tagIs(tag_name, "member")) {
    onMember(object, attr, context);
  }
}

void DDS_XMLUnion_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLUnion_on_end_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || tag_name == ((void *)0) || context == ((void *)0), return);
  // At the union's own end: a union without a discriminator has no type code for the types that
  // name it, and labels left over belong to a case without a member (a default among them would
  // point past the last member).
  if (self->reopened != 0 || !tagIs(tag_name, "union")) {
    return;
  }
  DDS_XMLUnion *object = reinterpret_cast<DDS_XMLUnion *>(self);
  if (object->parent.typeCode == nullptr) {
    reportAtLine(METHOD_NAME, context, "a union needs a discriminator");
  } else if (DDS_LongSeq_get_length(&object->caseLabels) != 0) {
    reportAtLine(METHOD_NAME, context, "a union case needs a member");
  }
}

void DDS_XMLUnion_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLUnion_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  DDS_XMLUnion *object = reinterpret_cast<DDS_XMLUnion *>(self);
  if (object->parent.typeCode == nullptr) return;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", "union");
  DDS_XMLHelper_save_attribute_textI(dst, QEXXMLObject_getName(self));
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(object->parent.typeCode, &ex);
  if (ex == DDS_EXCEPTION_NONE && extensibility != DDS_EXTENSIBLE_EXTENSIBILITY) {
    DDS_XMLHelper_save_freeform(dst, "\" extensibility=\"%s\">\n",
                                DDS_XMLTypeCode_get_extensibility_name(extensibility));
  } else {
    DDS_XMLHelper_save_freeform(dst, "\">\n");
  }
  ++dst->depth;
  DDS_XMLTypeCode_save(&object->parent, dst);
  --dst->depth;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", "union");
}
