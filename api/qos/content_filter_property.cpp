/*
 * Converts three QoS settings between their public DDS form and the form used by the presentation
 * layer, and also defaults, compares, checks, prints or saves some of them. The content filter
 * part is the largest: it moves four texts and a list of parameters, which the presentation side
 * holds as strings packed back to back in one block. Its three readers differ in who owns the
 * result: caller buffers, heap copies, or one caller buffer shared by everything. Two tables of
 * member pointers, matched by index, drive the loops over the four texts. The type consistency and
 * service parts carry a single kind each, and check its range before converting it.
 */
#include "api/qos/content_filter_property.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/qos_policy.h"
#include "api/seq/string_seq.h"
#include "cdr/type_print.h"
#include "korvane/dds_string.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The pointer test comes first, so two nulls are equal; past it, a single null means different.
// Null and "" therefore do not match.
bool textsEqual(const char *a, const char *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return std::strcmp(a, b) == 0;
}

// Replaces *dst by a heap copy of src (null for null); false when the copy fails.
bool replaceText(char **dst, const char *src) {
  // The old text is freed before src is read, so src must not be the same string as *dst. Whatever
  // *dst holds must be null or a heap string from the DDS string functions. A null src counts as
  // success and leaves null behind.
  DDS_String_free(*dst);
  *dst = nullptr;
  if (src == nullptr) return true;
  *dst = DDS_String_dup(src);
  return *dst != nullptr;
}

// Lets the buffer-filling conversions write an empty string for a null text, so the target still
// ends up terminated.
const char *orEmpty(const char *text) { return text != nullptr ? text : ""; }

// The four texts in field order with the message for a missing target buffer.
struct TextField {
  char *DDS_ContentFilterProperty_t::*field;
  const char *missing;
};
// Order matters: the conversions use one index for this table and for kPresentationTexts, with a
// fixed bound of 4. A new text needs an entry at the same position in both tables and a change to
// those loops.
constexpr TextField kTextFields[] = {
    {&DDS_ContentFilterProperty_t::content_filter_topic_name, "NULL content filter topic name"},
    {&DDS_ContentFilterProperty_t::related_topic_name, "NULL related topic name"},
    {&DDS_ContentFilterProperty_t::filter_class_name, "NULL filter class name"},
    {&DDS_ContentFilterProperty_t::filter_expression, "NULL filter expression"},
};

// The presentation property's four texts in the same order.
constexpr char *PRESContentFilterProperty::*kPresentationTexts[] = {
    &PRESContentFilterProperty::contentFilterName,
    &PRESContentFilterProperty::relatedTopicName,
    &PRESContentFilterProperty::filterName,
    &PRESContentFilterProperty::filterExpression,
};

const char *presentationText(const PRESContentFilterProperty *p, int i) { return p->*kPresentationTexts[i]; }

// The octets that the count packed parameters starting at params take, terminators included.
size_t packedParametersLength(const char *params, int32_t count) {
  // The total doubles as the offset of the next string. For "10" and "200" it goes 0, 3, 7, so the
  // block takes 7 octets.
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += std::strlen(params + total) + 1;
  return total;
}

// A null block or a count of zero or less is treated as no parameters, which is why the callers
// can loop over the block without testing the pointer again.
int32_t parameterCountOf(const PRESContentFilterProperty *src) {
  return src->parameters != nullptr && src->parameterCount > 0 ? src->parameterCount : 0;
}

// Points the first count elements of the sequence at the packed strings starting at packed.
bool pointParametersAt(DDS_StringSeq *seq, char *packed, int32_t count, const char *method) {
  // The length is set first so that each index below it can be referenced. The elements then
  // borrow from the packed block, which has to outlive their use. With a count of 0 the block is
  // not read and may be null.
  if (!DDS_StringSeq_set_length(seq, count)) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "ERROR setting expresion parameters length");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    *DDS_StringSeq_get_reference(seq, i) = packed;
    // Steps over the string and its terminator to the start of the next one.
    packed += std::strlen(packed) + 1;
  }
  return true;
}

}  // namespace

// Puts the pointers in a known state, because finalize, copy and the allocating conversion all
// free what the fields hold.
DDS_ContentFilterProperty_t::DDS_ContentFilterProperty_t() { DDS_ContentFilterProperty_t_initialize(this); }

// A destructor has no way to report failure, so the result is dropped.
DDS_ContentFilterProperty_t::~DDS_ContentFilterProperty_t() { (void)DDS_ContentFilterProperty_t_finalize(this); }

// Overwrites the pointers without freeing them, so it is meant for raw storage or an object that
// owns nothing.
void DDS_ContentFilterProperty_t_initialize(DDS_ContentFilterProperty_t *self) {
  for (const TextField &f : kTextFields) self->*f.field = nullptr;
  DDS_StringSeq_initialize(&self->expression_parameters);
}

// Frees the texts and sets them to null so no stale address stays behind. The return value
// reflects only the parameter sequence.
DDS_Boolean DDS_ContentFilterProperty_t_finalize(DDS_ContentFilterProperty_t *self) {
  for (const TextField &f : kTextFields) {
    DDS_String_free(self->*f.field);
    self->*f.field = nullptr;
  }
  return DDS_StringSeq_finalize(&self->expression_parameters);
}

// Makes a deep copy of the texts, one field at a time. If it returns null, the fields before the
// failing one already have their new values, the failing text is null and the later ones are
// unchanged.
DDS_ContentFilterProperty_t *DDS_ContentFilterProperty_t_copy(DDS_ContentFilterProperty_t *self,
                                                              const DDS_ContentFilterProperty_t *src) {
  // Needed for correctness, not just speed: replaceText frees the target first, so copying an
  // object onto itself would read freed text.
  if (self == src) return self;
  for (const TextField &f : kTextFields) {
    if (!replaceText(&(self->*f.field), src->*f.field)) return nullptr;
  }
  if (DDS_StringSeq_copy(&self->expression_parameters, &src->expression_parameters) == nullptr) return nullptr;
  return self;
}

// Two null objects are equal, one null is not. Texts are compared with null distinct from "", so a
// null text sent through the presentation form, where it becomes "", may compare unequal
// afterwards.
DDS_Boolean DDS_ContentFilterProperty_equals(const DDS_ContentFilterProperty_t *left,
                                             const DDS_ContentFilterProperty_t *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  for (const TextField &f : kTextFields) {
    if (!textsEqual(left->*f.field, right->*f.field)) return DDS_BOOLEAN_FALSE;
  }
  // The comparison reads only; it takes the sequences as its callers hand them.
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(&left->expression_parameters),
                              const_cast<DDS_StringSeq *>(&right->expression_parameters));
}

// Fills buffers that dst already points to and allocates nothing. No capacities are passed, so the
// caller must size each text buffer for its string and terminator, and the parameter block for the
// sum of all parameters with theirs. An error can leave the earlier texts already written.
DDS_ReturnCode_t DDS_ContentFilterProperty_to_presentation_qos_policy(const DDS_ContentFilterProperty_t *self,
                                                                      PRESContentFilterProperty *dst) {
  static const char *const METHOD = "DDS_ContentFilterProperty_to_presentation_qos_policy";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || dst == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  for (int i = 0; i < 4; ++i) {
    char *buffer = dst->*kPresentationTexts[i];
    if (buffer == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, kTextFields[i].missing);
      return DDS_RETCODE_ERROR;
    }
    const char *text = orEmpty(self->*kTextFields[i].field);
    std::memcpy(buffer, text, std::strlen(text) + 1);
  }
  DDS_StringSeq *params = const_cast<DDS_StringSeq *>(&self->expression_parameters);
  const DDS_Long count = DDS_StringSeq_get_length(params);
  // A missing block matters only when there is something to put in it; with no parameters it may
  // stay null.
  if (count > 0 && dst->parameters == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "NULL expression parameters");
    return DDS_RETCODE_ERROR;
  }
  dst->parameterCount = count;
  char *where = dst->parameters;
  for (DDS_Long i = 0; i < count; ++i) {
    // A null element is written as an empty string, taking one octet, so the number of packed
    // strings still equals parameterCount.
    const char *text = orEmpty(*DDS_StringSeq_get_reference(params, i));
    const size_t n = std::strlen(text) + 1;
    std::memcpy(where, text, n);
    where += n;
  }
  return DDS_RETCODE_OK;
}

// Writes into storage the caller supplies: the four text fields must already point to buffers
// large enough, and the parameters go into the separate buffer, which the sequence elements then
// point into. That buffer must live as long as the sequence is used.
DDS_ReturnCode_t DDS_ContentFilterProperty_from_presentation_qos_policy(DDS_ContentFilterProperty_t *self,
                                                                        const PRESContentFilterProperty *src,
                                                                        char *expressionParametersBuffer,
                                                                        DDS_Long expressionParametersBufferLength) {
  static const char *const METHOD = "DDS_ContentFilterProperty_from_presentation_qos_policy";
  // Buffer and length have to agree: either null with 0, or non-null with a positive length.
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || src == ((void *)0) || expressionParametersBufferLength < 0 ||
                          (expressionParametersBuffer == ((void *)0) && expressionParametersBufferLength > 0) ||
                          (expressionParametersBuffer != ((void *)0) && expressionParametersBufferLength == 0),
                      return DDS_RETCODE_BAD_PARAMETER);
  for (int i = 0; i < 4; ++i) {
    char *buffer = self->*kTextFields[i].field;
    if (buffer == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, kTextFields[i].missing);
      return DDS_RETCODE_ERROR;
    }
    const char *text = orEmpty(presentationText(src, i));
    std::memcpy(buffer, text, std::strlen(text) + 1);
  }
  const int32_t count = parameterCountOf(src);
  if (count > 0) {
    const size_t packed = packedParametersLength(src->parameters, count);
    // Checked before copying, since the whole block is moved at once. Parameters "10" and "200"
    // need 7 octets, so a length of 6 is refused. By then the four texts have already been
    // overwritten.
    if (expressionParametersBuffer == nullptr || packed > static_cast<size_t>(expressionParametersBufferLength)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "content filter property");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    std::memcpy(expressionParametersBuffer, src->parameters, packed);
  }
  return pointParametersAt(&self->expression_parameters, expressionParametersBuffer, count, METHOD) ? DDS_RETCODE_OK
                                                                                          : DDS_RETCODE_ERROR;
}

// Gives self its own heap copies of all strings. The existing fields and elements are freed on the
// way, so self must be initialized and must not hold borrowed pointers. Unlike the buffer
// variants, a null source text stays null.
DDS_ReturnCode_t DDS_ContentFilterProperty_from_presentation_qos_policy_w_alloc(DDS_ContentFilterProperty_t *self,
                                                                                const PRESContentFilterProperty *src) {
  static const char *const METHOD = "DDS_ContentFilterProperty_from_presentation_qos_policy_w_alloc";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || src == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  for (int i = 0; i < 4; ++i) {
    if (!replaceText(&(self->*kTextFields[i].field), presentationText(src, i))) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "content filter property");
      return DDS_RETCODE_ERROR;
    }
  }
  const int32_t count = parameterCountOf(src);
  // Must precede the loop, which takes a reference to each slot and frees the string found there.
  if (!DDS_StringSeq_ensure_length(&self->expression_parameters, count, count)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "ERROR setting expresion parameters length");
    return DDS_RETCODE_ERROR;
  }
  const char *packed = src->parameters;
  for (int32_t i = 0; i < count; ++i) {
    char **slot = DDS_StringSeq_get_reference(&self->expression_parameters, i);
    if (!replaceText(slot, packed)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "content filter property");
      return DDS_RETCODE_ERROR;
    }
    packed += std::strlen(packed) + 1;
  }
  return DDS_RETCODE_OK;
}

// Packs everything into one buffer. On entry content_filter_topic_name points to that buffer and
// maximumLength is its size; the four texts go in first, then the parameters. Texts "cf", "T",
// "SQL" and "x>%0" take 3+2+4+5 = 14 octets and a parameter "5" takes 2, so 16 is enough and 15
// fails on the parameter.
DDS_ReturnCode_t DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI(DDS_ContentFilterProperty_t *self,
                                                                                 const PRESContentFilterProperty *src,
                                                                                 DDS_Long maximumLength) {
  static const char *const METHOD = "DDS_ContentFilterProperty_from_presentation_qos_policy_w_loansI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || src == ((void *)0) || maximumLength < 0,
                      return DDS_RETCODE_BAD_PARAMETER);
  char *buffer = self->content_filter_topic_name;
  if (buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "NULL content filter topic name");
    return DDS_RETCODE_ERROR;
  }
  // A size of 0 passes the precondition but fails at the first text, as even an empty string needs
  // its terminator.
  size_t room = static_cast<size_t>(maximumLength);
  char *where = buffer;
  // Copies one text with its terminator if it fits the room left; false (nothing written) if not.
  auto pack = [&](const char *text, char **copy) {
    const size_t n = std::strlen(text) + 1;
    if (n > room) return false;
    std::memcpy(where, text, n);
    *copy = where;
    where += n;
    // Cannot wrap below zero, because n was just found to be no larger than room.
    room -= n;
    return true;
  };
  // The new addresses are held here until everything has fitted, so running out of room leaves the
  // fields of self as they were, though the buffer itself may be partly written.
  char *texts[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!pack(orEmpty(presentationText(src, i)), &texts[i])) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "content filter property");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  const int32_t count = parameterCountOf(src);
  // The parameters follow one another from here, which is the layout pointParametersAt walks.
  char *firstParameter = where;
  const char *packed = src->parameters;
  for (int32_t i = 0; i < count; ++i) {
    char *copy = nullptr;
    if (!pack(packed, &copy)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "content filter property");
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    packed += std::strlen(packed) + 1;
  }
  // The first text sits at the start of the buffer, so content_filter_topic_name keeps its
  // address. The other three fields now point inside the same buffer and are not allocations of
  // their own.
  for (int i = 0; i < 4; ++i) self->*kTextFields[i].field = texts[i];
  return pointParametersAt(&self->expression_parameters, firstParameter, count, METHOD) ? DDS_RETCODE_OK
                                                                                       : DDS_RETCODE_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Type consistency
// ---------------------------------------------------------------------------------------------

namespace {

// Guards the consistency check and both conversions, so a new kind has to be added here before it
// can pass through them.
bool isTypeConsistencyKind(DDS_Long kind) { return kind == DDS_DISALLOW_TYPE_COERCION || kind == DDS_ALLOW_TYPE_COERCION; }

}  // namespace

void DDS_TypeConsistencyEnforcementQosPolicy_get_default(DDS_TypeConsistencyEnforcementQosPolicy *self) {
  self->kind = DDS_ALLOW_TYPE_COERCION;
}

DDS_Boolean DDS_TypeConsistencyEnforcementQosPolicy_equals(const DDS_TypeConsistencyEnforcementQosPolicy *left,
                                                           const DDS_TypeConsistencyEnforcementQosPolicy *right) {
  if (left == right) return DDS_BOOLEAN_TRUE;
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  return left->kind == right->kind ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Logs the offending field when the kind is unknown. self is read without a null test.
DDS_Boolean DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI(const DDS_TypeConsistencyEnforcementQosPolicy *self) {
  if (isTypeConsistencyKind(self->kind)) return DDS_BOOLEAN_TRUE;
  DDSLog_error(SUB, "DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s, "kind");
  return DDS_BOOLEAN_FALSE;
}

// Decides whether two types may be matched. Type objects take precedence: when both are given, the
// names are ignored.
DDS_Boolean DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI(
    const DDS_TypeConsistencyEnforcementQosPolicy *self, const char *firstTypeName, const DDS_TypeObject *firstTypeObject,
    const char *secondTypeName, const DDS_TypeObject *secondTypeObject) {
  DDSLog_precondition(SUB, "DDS_TypeConsistencyEnforcementQosPolicy_is_type_consistentI", self == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // One missing type object is enough to fall back to comparing names.
  if (firstTypeObject == nullptr || secondTypeObject == nullptr) {
    if (firstTypeName == nullptr || secondTypeName == nullptr) {
      // At least one name is null here, so the pointers are equal only when both are null.
      return firstTypeName == secondTypeName ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    }
    return strcmp(firstTypeName, secondTypeName) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  // Without coercion the two types must be equal; any other kind asks whether they are assignable,
  // passing first and second in the order received.
  if (self->kind == DDS_DISALLOW_TYPE_COERCION) {
    return DDS_TypeObject_equals(firstTypeObject, secondTypeObject);
  }
  return DDS_TypeObject_is_assignable(firstTypeObject, secondTypeObject);
}

void DDS_TypeConsistencyEnforcementQosPolicy_print(const DDS_TypeConsistencyEnforcementQosPolicy *self,
                                                   const char *label, int indent) {
  // A null result ends the printing before self is dereferenced. Otherwise the label is at indent,
  // the field name one level deeper and the value two levels deeper: 2, 3 and 4 for an indent of
  // 2.
  if (QEXCdrType_printNonPrimitivePreamble(self, label, indent) == nullptr) return;
  QEXCdrType_printNonPrimitivePreamble(&self->kind, "kind", indent + 1);
  QEXCdrType_printEnum(&self->kind, "DDS_TypeConsistencyKind", indent + 2);
}

DDS_ReturnCode_t DDS_TypeConsistencyEnforcementQosPolicy_to_presentation_qos_policy(
    const DDS_TypeConsistencyEnforcementQosPolicy *self, PRESTypeConsistencyEnforcementQosPolicy *dst) {
  // An unknown kind is refused before dst is touched.
  if (!isTypeConsistencyKind(self->kind)) {
    DDSLog_error(SUB, "DDS_TypeConsistencyEnforcementQosPolicy_to_presentation_qos_policy", &DDS_LOG_BAD_PARAMETER_s,
                 "kind");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  dst->kind = self->kind;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy(
    DDS_TypeConsistencyEnforcementQosPolicy *self, const PRESTypeConsistencyEnforcementQosPolicy *src) {
  // Checking the raw value first means the cast below yields one of the two known kinds.
  if (!isTypeConsistencyKind(src->kind)) {
    DDSLog_error(SUB, "DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy",
                 &DDS_LOG_BAD_PARAMETER_s, "kind");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  self->kind = static_cast<DDS_TypeConsistencyKind>(src->kind);
  return DDS_RETCODE_OK;
}

void DDS_TypeConsistencyEnforcementQosPolicy_save(const DDS_TypeConsistencyEnforcementQosPolicy *self,
                                                  const DDS_TypeConsistencyEnforcementQosPolicy *base,
                                                  QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_TypeConsistencyEnforcementQosPolicy_save";
  static const char *const kKindNames[] = {"DISALLOW_TYPE_COERCION", "ALLOW_TYPE_COERCION"};
  (void)base;
  // The null test is handed over together with its text. self->kind is read only after this call
  // has returned true.
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, "(self == (0) || dst == (0))",
                                "type_consistency", dst)) {
    return;
  }
  if (!DDS_QosPolicy_save_enumI(METHOD, "type_consistency", "kind", self->kind, kKindNames, dst)) return;
  DDS_QosPolicy_save_closeI("type_consistency", dst);
}

// ---------------------------------------------------------------------------------------------
// Service
// ---------------------------------------------------------------------------------------------

namespace {

// The kinds that both layers number alike (7 has no name but travels like the others).
bool isServiceKind(DDS_Long kind) { return kind >= 0 && kind <= 7; }

}  // namespace

void DDS_ServiceQosPolicy_get_default(DDS_ServiceQosPolicy *self) { self->kind = DDS_NO_SERVICE_QOS; }

DDS_ServiceQosPolicy *DDS_ServiceQosPolicy_copy(DDS_ServiceQosPolicy *self, const DDS_ServiceQosPolicy *src) {
  self->kind = src->kind;
  return self;
}

// Two null policies are equal; a null and a non-null one are not.
DDS_Boolean DDS_ServiceQosPolicy_equals(const DDS_ServiceQosPolicy *left, const DDS_ServiceQosPolicy *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return left->kind == right->kind ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// The number passes through unchanged when it lies in 0 to 7. So 7 is copied as it is, while 8 or
// -1 is logged and refused with *presentation_kind left unwritten.
DDS_ReturnCode_t DDS_ServiceQosPolicy_to_presentation_service_kind(DDS_Long kind, int32_t *presentation_kind) {
  if (!isServiceKind(kind)) {
    DDSLog_error(SUB, "DDS_ServiceQosPolicy_to_presentation_service_kind", &DDS_LOG_SET_FAILURE_s,
                 "service (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *presentation_kind = kind;
  return DDS_RETCODE_OK;
}

// Mirrors the other direction with the same range, so a kind accepted one way is accepted back.
// *kind is written only on success.
DDS_ReturnCode_t DDS_ServiceQosPolicy_from_presentation_service_kind(DDS_ServiceQosPolicyKind *kind,
                                                                     int32_t presentation_kind) {
  if (!isServiceKind(presentation_kind)) {
    DDSLog_error(SUB, "DDS_ServiceQosPolicy_from_presentation_service_kind", &DDS_LOG_GET_FAILURE_s,
                 "service (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *kind = static_cast<DDS_ServiceQosPolicyKind>(presentation_kind);
  return DDS_RETCODE_OK;
}

// Passes on the result of the kind conversion, so a refused kind leaves dst unchanged.
DDS_ReturnCode_t DDS_ServiceQosPolicy_to_presentation_qos_policy(const DDS_ServiceQosPolicy *self,
                                                                 PRESServiceQosPolicy *dst) {
  return DDS_ServiceQosPolicy_to_presentation_service_kind(self->kind, &dst->kind);
}

DDS_ReturnCode_t DDS_ServiceQosPolicy_from_presentation_qos_policy(DDS_ServiceQosPolicy *self,
                                                                   const PRESServiceQosPolicy *src) {
  return DDS_ServiceQosPolicy_from_presentation_service_kind(&self->kind, src->kind);
}
