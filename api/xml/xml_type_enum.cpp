#include "api/xml/xml_type_enum.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_type_element_life.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr uint32_t kInitialized = 0x7344;

bool tagIs(const char *tag, const char *expected) { return tag != nullptr && std::strcmp(tag, expected) == 0; }

// The value after value, wrapping in 32 bits: the enumerator or flag after 2147483647 is
// -2147483648.
DDS_Long nextAfter(DDS_Long value) {
  return static_cast<DDS_Long>(static_cast<DDS_UnsignedLong>(value) + 1u);
}

void reportRequired(const char *method, DDS_XMLContext *context, const char *attribute) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds,
               DDS_XMLContext_get_current_line_number(context), attribute);
  context->error = 1;
}

void reportText(const char *method, DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, text);
  if (context != nullptr) context->error = 1;
}

// The bit bound text: a signed decimal number at the start of the text (white space and a sign
// before the digits), reading up to the first other character. False when no digit is read.
// Values beyond 32 bits saturate; they are refused by the range check later.
bool readBitBound(const char *text, DDS_Long *out) {
  const char *p = text;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  int64_t value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *out = static_cast<DDS_Long>(value);
  return true;
}

// An enumerator value: a symbolic integer, or the unsigned decimal or hexadecimal form in which
// enumerators are written (the save writes -1 as 4294967295): a number above the largest signed
// value is taken modulo 2^32, so what is written reads back as itself. Symbolic words keep their
// signed meaning.
bool readEnumeratorValue(const char *text, DDS_XMLContext *context, DDS_Long *out) {
  const int32_t errorBefore = context->error;
  DDS_XMLHelper_str_to_int(out, text, context);
  if (context->error != 0 && errorBefore == 0) return false;
  const char *p = text;
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*out == INT32_MAX && std::isdigit(static_cast<unsigned char>(*p))) {
    DDS_UnsignedLong unsignedValue = 0;
    DDS_XMLHelper_str_to_unsigned_int(&unsignedValue, text, context);
    if (context->error != 0 && errorBefore == 0) return false;
    *out = static_cast<DDS_Long>(unsignedValue);
  }
  return true;
}

// The opening line of an enum: the name escaped, the extensibility only when it is not the default.
void saveOpeningLine(QEXXMLSaveContext *dst, const char *tag, const char *name, const DDS_TypeCode *typeCode) {
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", tag);
  DDS_XMLHelper_save_attribute_textI(dst, name);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_ExtensibilityKind extensibility = DDS_TypeCode_extensibility_kind(typeCode, &ex);
  if (ex == DDS_EXCEPTION_NONE && extensibility != DDS_EXTENSIBLE_EXTENSIBILITY) {
    DDS_XMLHelper_save_freeform(dst, "\" extensibility=\"%s\">\n",
                                DDS_XMLTypeCode_get_extensibility_name(extensibility));
  } else {
    DDS_XMLHelper_save_freeform(dst, "\">\n");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// enum
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLEnum_initialize(DDS_XMLEnum *self, DDS_XMLExtensionClass *extensionClass,
                                   DDS_XMLObject *parentObject, const char *name, const char *extensibility,
                                   DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLEnum_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  if (self->parent.parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (self) DDS_XMLEnum();
  if (!DDS_XMLTypeCode_initialize(&self->parent, extensionClass, parentObject, name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML enum object");
    return 0;
  }
  const char *scopedName = DDS_XMLTypeCode_get_scoped_name(&self->parent);
  if (scopedName == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML enum object");
    DDS_XMLEnum_finalize(self);
    return 0;
  }
  const int32_t errorBefore = context != nullptr ? context->error : 0;
  const DDS_ExtensibilityKind kind = DDS_XMLTypeCode_parseExtensibilityFlag(extensibility, context);
  if (context != nullptr && context->error != 0 && errorBefore == 0) {
    DDS_XMLEnum_finalize(self);
    return 0;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_EnumMemberSeq noMembers;
  self->parent.typeCode =
      DDS_TypeCodeFactory_create_enum_tc_ex(self->parent.factory, scopedName, kind, &noMembers, &ex);
  if (self->parent.typeCode == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "enum typecode");
    DDS_XMLEnum_finalize(self);
    return 0;
  }
  self->nextValue = 0;
  self->enumeratorCount = 0;
  return 1;
}

void DDS_XMLEnum_finalize(DDS_XMLEnum *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLEnum_finalize", self == ((void *)0), return);
  if (self->parent.parent.initializationMarker != kInitialized) {
    return;
  }
  DDS_XMLTypeCode_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLEnum_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                               DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLEnum_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLEnum *self = DDS_XMLTypeElement_allocate<DDS_XMLEnum>(
      "struct DDS_XMLEnum", METHOD_NAME, "XML enum object", context, [&](DDS_XMLEnum *object) {
        return DDS_XMLEnum_initialize(object, extensionClass, parentObject,
                                      DDS_XMLHelper_get_attribute_value(attr, "name"),
                                      DDS_XMLHelper_get_attribute_value(attr, "extensibility"), context);
      });
  return self == nullptr ? nullptr : &self->parent.parent;
}

void DDS_XMLEnum_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLEnum_delete", DDS_XMLEnum_finalize);
}

void DDS_XMLEnum_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                              DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLEnum_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || tag_name == ((void *)0) || attr == ((void *)0) ||
                          context == ((void *)0),
                      return);
  DDS_XMLEnum *object = reinterpret_cast<DDS_XMLEnum *>(self);
  if (self->reopened != 0 || !tagIs(tag_name, "enumerator")) {
    return;
  }
  ++object->enumeratorCount;
  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  if (name == nullptr) {
    reportRequired(METHOD_NAME, context, "name");
    return;
  }
  DDS_Long value = object->nextValue;
  const char *valueText = DDS_XMLHelper_get_attribute_value(attr, "value");
  if (valueText != nullptr && !readEnumeratorValue(valueText, context, &value)) {
    return;
  }
  const char *defaultLiteral = DDS_XMLHelper_get_attribute_value(attr, "defaultLiteral");
  if (defaultLiteral != nullptr) {
    DDS_Boolean isDefault = 0;
    DDS_XMLHelper_str_to_boolean(&isDefault, defaultLiteral, context);
    if (context->error != 0) return;
    if (isDefault && object->enumeratorCount != 1) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_UNEXPECTED_ATTRIBUTE_VALUE_ds,
                   DDS_XMLContext_get_current_line_number(context), "defaultLiteral");
      context->error = 1;
      return;
    }
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  if (object->parent.typeCode == nullptr ||
      DDS_TypeCode_add_member_to_enum(object->parent.typeCode, name, value, &ex) < 0) {
    reportText(METHOD_NAME, context, "error processing enumerator");
    return;
  }
  object->nextValue = nextAfter(value);
}

void DDS_XMLEnum_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLEnum_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLEnum_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  const DDS_TypeCode *typeCode = reinterpret_cast<DDS_XMLEnum *>(self)->parent.typeCode;
  if (typeCode == nullptr) return;
  saveOpeningLine(dst, "enum", QEXXMLObject_getName(self), typeCode);
  ++dst->depth;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_UnsignedLong count = DDS_TypeCode_member_count(typeCode, &ex);
  for (DDS_UnsignedLong i = 0; ex == DDS_EXCEPTION_NONE && i < count; ++i) {
    const char *name = DDS_TypeCode_member_name(typeCode, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || name == nullptr) break;
    const DDS_Long ordinal = DDS_TypeCode_member_ordinal(typeCode, i, &ex);
    if (ex != DDS_EXCEPTION_NONE) break;
    QEXXMLSaveContext_indent(dst);
    DDS_XMLHelper_save_freeform(dst, "<enumerator name=\"");
    DDS_XMLHelper_save_attribute_textI(dst, name);
    DDS_XMLHelper_save_freeform(dst, "\" value=\"%u\"/>\n", static_cast<unsigned>(ordinal));
  }
  --dst->depth;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", "enum");
}

// ---------------------------------------------------------------------------------------------
// bitset
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLBitset_initialize(DDS_XMLBitset *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char *name, DDS_Long bitBound) {
  const char *const METHOD_NAME = "DDS_XMLBitset_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  if (self->parent.parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (self) DDS_XMLBitset();
  if (!DDS_XMLTypeCode_initialize(&self->parent, extensionClass, parentObject, name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML bitset object");
    DDS_StringSeq_finalize(&self->flagNames);
    DDS_LongSeq_finalize(&self->flagValues);
    return 0;
  }
  const char *scopedName = DDS_XMLTypeCode_get_scoped_name(&self->parent);
  if (scopedName == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML bitset object");
    DDS_XMLBitset_finalize(self);
    return 0;
  }
  self->nextFlagValue = 1;
  self->bitBound = bitBound;
  const DDS_TypeCode *content = nullptr;
  if (bitBound >= 1 && bitBound <= 8) {
    content = &DDS_g_tc_octet;
  } else if (bitBound >= 9 && bitBound <= 16) {
    content = &DDS_g_tc_ushort;
  } else if (bitBound >= 17 && bitBound <= 32) {
    content = &DDS_g_tc_ulong;
  } else if (bitBound >= 33 && bitBound <= 64) {
    content = &DDS_g_tc_ulonglong;
  } else {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "invalid bitBound");
    DDS_XMLBitset_finalize(self);
    return 0;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  self->parent.typeCode =
      DDS_TypeCodeFactory_create_alias_tc(self->parent.factory, scopedName, content, DDS_BOOLEAN_FALSE, &ex);
  if (self->parent.typeCode == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "bitset typecode");
    DDS_XMLBitset_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLBitset_finalize(DDS_XMLBitset *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLBitset_finalize", self == ((void *)0), return);
  if (self->parent.parent.initializationMarker != kInitialized) {
    return;
  }
  DDS_StringSeq_finalize(&self->flagNames);
  DDS_LongSeq_finalize(&self->flagValues);
  DDS_XMLTypeCode_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLBitset_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLBitset_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_Long bitBound = DDS_XMLBitset_DEFAULT_BIT_BOUND;
  const char *bitBoundText = DDS_XMLHelper_get_attribute_value(attr, "bitBound");
  if (bitBoundText != nullptr && !readBitBound(bitBoundText, &bitBound)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "invalid bitBound");
    context->error = 1;
    return nullptr;
  }
  DDS_XMLBitset *self = DDS_XMLTypeElement_allocate<DDS_XMLBitset>(
      "struct DDS_XMLBitset", METHOD_NAME, "XML bitset object", context, [&](DDS_XMLBitset *object) {
        return DDS_XMLBitset_initialize(object, extensionClass, parentObject,
                                        DDS_XMLHelper_get_attribute_value(attr, "name"), bitBound);
      });
  return self == nullptr ? nullptr : &self->parent.parent;
}

void DDS_XMLBitset_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLBitset_delete", DDS_XMLBitset_finalize);
}

void DDS_XMLBitset_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLBitset_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || tag_name == ((void *)0) || attr == ((void *)0) ||
                          context == ((void *)0),
                      return);
  DDS_XMLBitset *object = reinterpret_cast<DDS_XMLBitset *>(self);
  if (self->reopened != 0 || !tagIs(tag_name, "flag")) {
    return;
  }
  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  if (name == nullptr) {
    reportRequired(METHOD_NAME, context, "name");
    return;
  }
  DDS_Long value = object->nextFlagValue;
  const char *valueText = DDS_XMLHelper_get_attribute_value(attr, "value");
  if (valueText != nullptr) {
    DDS_XMLHelper_str_to_int(&value, valueText, context);
    if (context->error != 0) return;
  }
  // Names and values grow together: a flag is stored whole or not at all, so the two lists keep
  // one length. The maximum doubles, so many flags cost no quadratic copying.
  const DDS_Long n = DDS_StringSeq_get_length(&object->flagNames);
  const DDS_Long grown = n < 4 ? 8 : (n > INT32_MAX / 2 ? INT32_MAX : 2 * n);
  const DDS_Long max = n + 1 > DDS_StringSeq_get_maximum(&object->flagNames) ? grown
                                                                              : DDS_StringSeq_get_maximum(&object->flagNames);
  const DDS_Long valueMax = n + 1 > DDS_LongSeq_get_maximum(&object->flagValues)
                                ? grown
                                : DDS_LongSeq_get_maximum(&object->flagValues);
  if (n == INT32_MAX || !DDS_StringSeq_ensure_length(&object->flagNames, n + 1, max)) {
    reportText(METHOD_NAME, context, "error processing flag");
    return;
  }
  if (!DDS_LongSeq_ensure_length(&object->flagValues, n + 1, valueMax)) {
    DDS_StringSeq_set_length(&object->flagNames, n);
    reportText(METHOD_NAME, context, "error processing flag");
    return;
  }
  char *copy = DDS_String_dup(name);
  if (copy == nullptr) {
    DDS_StringSeq_set_length(&object->flagNames, n);
    DDS_LongSeq_set_length(&object->flagValues, n);
    reportText(METHOD_NAME, context, "error processing flag");
    return;
  }
  char **slot = DDS_StringSeq_get_reference(&object->flagNames, n);
  DDS_String_free(*slot);
  *slot = copy;
  *DDS_LongSeq_get_reference(&object->flagValues, n) = value;
  object->nextFlagValue = nextAfter(value);
}

void DDS_XMLBitset_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLBitset_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLBitset_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  DDS_XMLBitset *object = reinterpret_cast<DDS_XMLBitset *>(self);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", "bitset");
  DDS_XMLHelper_save_attribute_textI(dst, QEXXMLObject_getName(self));
  DDS_XMLHelper_save_freeform(dst, "\" bitBound=\"%d\">\n", object->bitBound);
  ++dst->depth;
  const DDS_Long count = DDS_StringSeq_get_length(&object->flagNames);
  for (DDS_Long i = 0; i < count && i < DDS_LongSeq_get_length(&object->flagValues); ++i) {
    QEXXMLSaveContext_indent(dst);
    DDS_XMLHelper_save_freeform(dst, "<flag name=\"");
    DDS_XMLHelper_save_attribute_textI(dst, DDS_StringSeq_get(&object->flagNames, i));
    DDS_XMLHelper_save_freeform(dst, "\" value=\"%d\"/>\n", DDS_LongSeq_get(&object->flagValues, i));
  }
  --dst->depth;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", "bitset");
}
