// The copy, initialize, finalize and print helpers of the built-in topic data's member types.
#include "korvane/dds_builtin_topic_helpers.h"

#include <cstring>

#include "api/base/api_log.h"
#include "cdr/type_print.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_string.h"
#include "platform/log.h"
#include "platform/utility_conversion.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;

// Writes a heading through the preamble and the value one level deeper. A null result from the
// preamble means that there is nothing further to print; the struct printers below use the same
// early return before they touch a member.
void printDuration(const DDS_Duration_t *d, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(d, desc, indent) == nullptr) return;
  QEXCdrType_printIndent(indent + 1);
  // Nanoseconds are padded to nine digits so that the text reads as a decimal fraction: 1 s and
  // 5000000 ns print as 1.005000000 s, where unpadded digits would give 1.5000000.
  QEXLog_printf("%d.%09d s\n", static_cast<int>(d->sec), static_cast<int>(d->nanosec));
}

// A kind printer: the member line, then the enumeration's type name with the number.
void printKind(const void *kind, const char *typeName, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(kind, desc, indent) == nullptr) return;
  QEXCdrType_printEnum(kind, typeName, indent + 1);
}

// Plain assignment, so a pointer inside T would end up shared by both objects. It serves the kinds
// and the flat structs; types here that hold a sequence are copied by copyPolicy or by a copy
// written out by hand. A null on either side gives FALSE without a log entry.
template <typename T>
DDS_Boolean copyValue(T *dst, const T *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  *dst = *src;
  return DDS_BOOLEAN_TRUE;
}

// Sets a kind to the number 0, whichever enumerator that is. The cast is needed because C++ does
// not convert a bare 0 to an enumeration. This clears the field; it does not choose a policy
// default.
template <typename T>
DDS_Boolean zeroValue(T *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  *sample = static_cast<T>(0);
  return DDS_BOOLEAN_TRUE;
}

// A copy through a policy's own copy operation; its failure is logged with the member's name.
template <typename T>
DDS_Boolean copyPolicy(T *dst, const T *src, T *(*copy)(T *, const T *), const char *method, const char *what) {
  // Null arguments are refused silently; only a copy that was tried and failed is logged.
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // The policy copy functions report failure by returning null, and this turns that into the TRUE
  // or FALSE that the callers pass on.
  if (copy(dst, src) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, what);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void printOctets(const DDS_OctetSeq *seq, const char *desc, int indent) {
  // The sequence getters are called through a non-const pointer, so const is cast away here
  // although this function itself changes nothing.
  DDS_OctetSeq *s = const_cast<DDS_OctetSeq *>(seq);
  const DDS_Long n = DDS_OctetSeq_get_length(s);
  const DDS_Octet *buffer = DDS_OctetSeq_get_contiguous_buffer(s);
  static const DDS_Octet none = 0;
  // When the sequence has no buffer, the address of none is passed, so the array printer still
  // gets a non-null pointer for an empty sequence. The length is clamped before the cast, because
  // a length of -1 would turn into 4294967295 elements.
  QEXCdrType_printArray(buffer != nullptr ? buffer : &none, n > 0 ? static_cast<uint32_t>(n) : 0u, 1,
                        QEXCdrType_printOctet, desc, indent);
}

// The elements are char pointers, so the array advances by sizeof(char *) and the callback
// receives the address of a slot, not the text. A callback must therefore dereference once, as
// printStringSlot and DDS_PartitionQosPolicyPlugin_print_name do; a printer that expects text
// would read the bytes of the pointer instead.
void printStrings(const DDS_StringSeq *seq, const char *desc, int indent, QEXCdrTypePrintFunction print) {
  DDS_StringSeq *s = const_cast<DDS_StringSeq *>(seq);
  const DDS_Long n = DDS_StringSeq_get_length(s);
  char **buffer = DDS_StringSeq_get_contiguous_buffer(s);
  // One null slot, whose address has the same form as a pointer into the real buffer. It is used
  // only when the sequence has no buffer.
  static char *const none = nullptr;
  QEXCdrType_printArray(buffer != nullptr ? static_cast<const void *>(buffer) : &none,
                        n > 0 ? static_cast<uint32_t>(n) : 0u, sizeof(char *), print, desc, indent);
}

// One string element of a string array (the slot holds the pointer).
void printStringSlot(const void *slot, const char *desc, int indent) {
  QEXCdrType_printString(*static_cast<char *const *>(slot), desc, indent);
}

// A string that may be missing, written as the quoted text "NULL".
void printQuotedOrNull(const char *text, const char *desc, int indent) {
  QEXCdrType_printString(text != nullptr ? text : "NULL", desc, indent);
}

// Takes the value by copy, so that getter results and casts, which have no address of their own,
// can be given to a printer that wants a pointer.
void printUnsigned(DDS_UnsignedLong value, const char *desc, int indent) {
  QEXCdrType_printUnsignedLong(&value, desc, indent);
}

// Copies text into an existing buffer of capacity octets; a missing text or buffer, or a text that
// does not fit with its terminator, is refused.
bool copyIntoBuffer(char *buffer, const char *text, size_t capacity) {
  if (buffer == nullptr || text == nullptr) return false;
  // strnlen looks at no more than capacity octets, so a text without a terminator is not read
  // beyond that. With a capacity of 8, a text of 7 characters gives 7 and is copied as 8 octets;
  // one of 8 or more gives 8 and is refused, not cut short.
  const size_t length = strnlen(text, capacity);
  if (length >= capacity) return false;
  // memmove also copes with a source and destination that overlap or are the same buffer. The
  // extra octet is the terminator.
  memmove(buffer, text, length + 1);
  return true;
}

}  // namespace

// --- built-in topic key

DDS_Boolean DDS_BuiltinTopicKey_tPlugin_copy(DDS_BuiltinTopicKey_t *dst, const DDS_BuiltinTopicKey_t *src) {
  return copyValue(dst, src);
}
// A key holds nothing to release, so there is no work to do. The same goes for the other empty
// finalizers below, which belong to kinds and to structs of plain values.
void DDS_BuiltinTopicKey_tPlugin_finalize(DDS_BuiltinTopicKey_t * /*sample*/) {}
DDS_Boolean DDS_BuiltinTopicKey_tPlugin_initialize(DDS_BuiltinTopicKey_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  // The size is taken from the array member itself, so all of its words are cleared even if its
  // length changes.
  memset(sample->value, 0, sizeof sample->value);
  return DDS_BOOLEAN_TRUE;
}
void DDS_BuiltinTopicKey_tPlugin_print(const DDS_BuiltinTopicKey_t *sample, const char *desc, int indent) {
  // A null sample is handed on as a null array, because naming its value member would already
  // dereference it. The count of 4 has to agree with the array in the key.
  QEXCdrType_printArray(sample != nullptr ? sample->value : nullptr, 4, sizeof(DDS_UnsignedLong),
                        QEXCdrType_printUnsignedLong, desc, indent);
}

// --- content-filter property

DDS_Boolean DDS_ContentFilterProperty_tPlugin_copy(DDS_ContentFilterProperty_t *dst,
                                                   const DDS_ContentFilterProperty_t *src) {
  // Copies into storage that dst already has. Each text buffer must be in place beforehand and be
  // at least as large as the matching size constant, because copyIntoBuffer is told that constant
  // and cannot see the real size.
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  const size_t names = static_cast<size_t>(DDS_CONTENT_FILTER_PROPERTY_NAME_BUFFER_SIZE);
  const size_t expression = static_cast<size_t>(DDS_CONTENT_FILTER_PROPERTY_EXPRESSION_BUFFER_SIZE);
  // The || chain stops at the first text that is missing or too long. Texts copied before that
  // point stay in dst, so after FALSE it may hold a mix of old and new values.
  if (!copyIntoBuffer(dst->content_filter_topic_name, src->content_filter_topic_name, names) ||
      !copyIntoBuffer(dst->related_topic_name, src->related_topic_name, names) ||
      !copyIntoBuffer(dst->filter_class_name, src->filter_class_name, names) ||
      !copyIntoBuffer(dst->filter_expression, src->filter_expression, expression)) {
    return DDS_BOOLEAN_FALSE;
  }
  // The outcome of the sequence copy is the outcome of the whole, so FALSE is still possible after
  // all four texts have been copied.
  return DDS_StringSeq_copy_no_alloc(&dst->expression_parameters, &src->expression_parameters);
}
// Releases only the parameter sequence. The four text members are neither freed nor cleared, so
// their buffers remain the business of whoever supplied them.
void DDS_ContentFilterProperty_tPlugin_finalize(DDS_ContentFilterProperty_t *sample) {
  if (sample == nullptr) return;
  (void)DDS_StringSeq_finalize(&sample->expression_parameters);
}
// Sets up only the parameter sequence. The text members keep what they held, so the caller has to
// give them buffers before this object can be the target of a copy.
DDS_Boolean DDS_ContentFilterProperty_tPlugin_initialize(DDS_ContentFilterProperty_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  return DDS_StringSeq_initialize(&sample->expression_parameters);
}
void DDS_ContentFilterProperty_tPlugin_print(const DDS_ContentFilterProperty_t *sample, const char *desc,
                                             int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  QEXCdrType_printString(sample->content_filter_topic_name, "content_filter_topic_name", indent + 1);
  QEXCdrType_printString(sample->related_topic_name, "related_topic_name", indent + 1);
  QEXCdrType_printString(sample->filter_class_name, "filter_class_name", indent + 1);
  QEXCdrType_printString(sample->filter_expression, "filter_expression", indent + 1);
  // Each parameter is a pointer stored in the sequence, so the callback is printStringSlot and not
  // the text printer used for the members above.
  printStrings(&sample->expression_parameters, "expression_parameters", indent + 1, printStringSlot);
}

// --- deadline

DDS_Boolean DDS_DeadlineQosPolicyPlugin_copy(DDS_DeadlineQosPolicy *dst, const DDS_DeadlineQosPolicy *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  // Members are assigned by name here, so one added to the policy later is not copied until it is
  // listed. Copies built on copyValue take over new members by themselves.
  dst->period = src->period;
  return DDS_BOOLEAN_TRUE;
}
void DDS_DeadlineQosPolicyPlugin_finalize(DDS_DeadlineQosPolicy * /*sample*/) {}
DDS_Boolean DDS_DeadlineQosPolicyPlugin_initialize(DDS_DeadlineQosPolicy *sample) {
  // The null test has to be made on sample itself. The address of a member of a null struct need
  // not be null, so the test inside the duration initializer could not be relied on to catch it.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_Duration_tPlugin_initialize(&sample->period);
}
void DDS_DeadlineQosPolicyPlugin_print(const DDS_DeadlineQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // With indent 0, the policy heading stands at level 0, period at level 1 and the seconds at
  // level 2, since printDuration indents its value once more.
  printDuration(&sample->period, "period", indent + 1);
}

// --- destination order

DDS_Boolean DDS_DestinationOrderQosPolicyKindPlugin_copy(DDS_DestinationOrderQosPolicyKind *dst,
                                                         const DDS_DestinationOrderQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_DestinationOrderQosPolicyKindPlugin_finalize(DDS_DestinationOrderQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_DestinationOrderQosPolicyKindPlugin_initialize(DDS_DestinationOrderQosPolicyKind *sample) {
  return zeroValue(sample);
}
void DDS_DestinationOrderQosPolicyKindPlugin_print(const DDS_DestinationOrderQosPolicyKind *sample, const char *desc,
                                                   int indent) {
  // The type name is a hand-written string that goes straight into the output, so it has to be
  // changed along with the enumeration. The other kind printers work the same way.
  printKind(sample, "DDS_DestinationOrderQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_DestinationOrderQosPolicyScopeKindPlugin_copy(DDS_DestinationOrderQosPolicyScopeKind *dst,
                                                              const DDS_DestinationOrderQosPolicyScopeKind *src) {
  return copyValue(dst, src);
}
void DDS_DestinationOrderQosPolicyScopeKindPlugin_finalize(DDS_DestinationOrderQosPolicyScopeKind * /*sample*/) {}
DDS_Boolean DDS_DestinationOrderQosPolicyScopeKindPlugin_initialize(DDS_DestinationOrderQosPolicyScopeKind *sample) {
  return zeroValue(sample);
}
void DDS_DestinationOrderQosPolicyScopeKindPlugin_print(const DDS_DestinationOrderQosPolicyScopeKind *sample,
                                                        const char *desc, int indent) {
  printKind(sample, "DDS_DestinationOrderQosPolicyScopeKind", desc, indent);
}

DDS_Boolean DDS_DestinationOrderQosPolicyPlugin_copy(DDS_DestinationOrderQosPolicy *dst,
                                                     const DDS_DestinationOrderQosPolicy *src) {
  // Both pointers are tested before either member is written, so a refused copy leaves dst
  // unchanged.
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->kind = src->kind;
  dst->scope = src->scope;
  return DDS_BOOLEAN_TRUE;
}
void DDS_DestinationOrderQosPolicyPlugin_finalize(DDS_DestinationOrderQosPolicy * /*sample*/) {}
DDS_Boolean DDS_DestinationOrderQosPolicyPlugin_initialize(DDS_DestinationOrderQosPolicy *sample) {
  // The two nested initializers can fail only on a null pointer. This test rules that out, which
  // is why their results are dropped below.
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  (void)DDS_DestinationOrderQosPolicyKindPlugin_initialize(&sample->kind);
  (void)DDS_DestinationOrderQosPolicyScopeKindPlugin_initialize(&sample->scope);
  return DDS_BOOLEAN_TRUE;
}
void DDS_DestinationOrderQosPolicyPlugin_print(const DDS_DestinationOrderQosPolicy *sample, const char *desc,
                                               int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Kind and scope go through their own printers, so each takes a heading line and, one level
  // deeper, the type name with the number.
  DDS_DestinationOrderQosPolicyKindPlugin_print(&sample->kind, "kind", indent + 1);
  DDS_DestinationOrderQosPolicyScopeKindPlugin_print(&sample->scope, "scope", indent + 1);
}

// --- durability

DDS_Boolean DDS_DurabilityQosPolicyKindPlugin_copy(DDS_DurabilityQosPolicyKind *dst,
                                                   const DDS_DurabilityQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_DurabilityQosPolicyKindPlugin_finalize(DDS_DurabilityQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_DurabilityQosPolicyKindPlugin_initialize(DDS_DurabilityQosPolicyKind *sample) {
  return zeroValue(sample);
}
void DDS_DurabilityQosPolicyKindPlugin_print(const DDS_DurabilityQosPolicyKind *sample, const char *desc,
                                             int indent) {
  printKind(sample, "DDS_DurabilityQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_DurabilityQosPolicyPlugin_copy(DDS_DurabilityQosPolicy *dst, const DDS_DurabilityQosPolicy *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->kind = src->kind;
  return DDS_BOOLEAN_TRUE;
}
void DDS_DurabilityQosPolicyPlugin_finalize(DDS_DurabilityQosPolicy * /*sample*/) {}
DDS_Boolean DDS_DurabilityQosPolicyPlugin_initialize(DDS_DurabilityQosPolicy *sample) {
  // Clears through the same kind initializer that a lone durability kind uses, so both start from
  // the number 0.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_DurabilityQosPolicyKindPlugin_initialize(&sample->kind);
}
void DDS_DurabilityQosPolicyPlugin_print(const DDS_DurabilityQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  DDS_DurabilityQosPolicyKindPlugin_print(&sample->kind, "kind", indent + 1);
}

DDS_Boolean DDS_DurabilityServiceQosPolicyPlugin_copy(DDS_DurabilityServiceQosPolicy *dst,
                                                      const DDS_DurabilityServiceQosPolicy *src) {
  // One assignment takes over the delay, the history settings and the limits together, since none
  // of the printed members is a pointer or sequence.
  return copyValue(dst, src);
}
void DDS_DurabilityServiceQosPolicyPlugin_finalize(DDS_DurabilityServiceQosPolicy * /*sample*/) {}
DDS_Boolean DDS_DurabilityServiceQosPolicyPlugin_initialize(DDS_DurabilityServiceQosPolicy *sample) {
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_Duration_tPlugin_initialize(&sample->service_cleanup_delay);
}
void DDS_DurabilityServiceQosPolicyPlugin_print(const DDS_DurabilityServiceQosPolicy *sample, const char *desc,
                                                int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  printDuration(&sample->service_cleanup_delay, "service_cleanup_delay", indent + 1);
  // The history kind printer is defined further down in this file. The call relies on its
  // declaration in an included header, so the order of the sections does not matter.
  DDS_HistoryQosPolicyKindPlugin_print(&sample->history_kind, "history_kind", indent + 1);
  QEXCdrType_printLong(&sample->history_depth, "history_depth", indent + 1);
  // The limits are printed as signed numbers without a case for DDS_LENGTH_UNLIMITED, so an
  // unlimited limit shows as the number behind that constant.
  QEXCdrType_printLong(&sample->max_samples, "max_samples", indent + 1);
  QEXCdrType_printLong(&sample->max_instances, "max_instances", indent + 1);
  QEXCdrType_printLong(&sample->max_samples_per_instance, "max_samples_per_instance", indent + 1);
}

// --- duration

DDS_Boolean DDS_Duration_tPlugin_copy(DDS_Duration_t *dst, const DDS_Duration_t *src) { return copyValue(dst, src); }
void DDS_Duration_tPlugin_finalize(DDS_Duration_t * /*sample*/) {}
// Sets a duration of zero length, and is what the policies with a duration member call to clear
// it. FALSE means a null pointer and nothing else, so a caller that has already tested for null
// may ignore the result.
DDS_Boolean DDS_Duration_tPlugin_initialize(DDS_Duration_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  sample->sec = 0;
  sample->nanosec = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_Duration_tPlugin_print(const DDS_Duration_t *sample, const char *desc, int indent) {
  // The policy printers call printDuration directly and do not pass through here, so a change of
  // the output format belongs in that helper.
  printDuration(sample, desc, indent);
}

// --- entity name

void DDS_EntityNameQosPolicyPlugin_finalize(DDS_EntityNameQosPolicy *sample) {
  if (sample == nullptr) return;
  // Both texts must come from DDS_String_alloc, as they do in initialize, because they are
  // released with the matching free.
  DDS_String_free(sample->name);
  DDS_String_free(sample->role_name);
  // Clearing the pointers keeps sample from referring to freed memory; a second finalize then
  // passes null and not the old addresses.
  sample->name = nullptr;
  sample->role_name = nullptr;
}
// Allocates both text buffers for the maximum length, so a successful call has to be matched by a
// finalize. Pointers already in sample are overwritten without being freed, so an object that
// still owns its texts must be finalized first.
DDS_Boolean DDS_EntityNameQosPolicyPlugin_initialize(DDS_EntityNameQosPolicy *sample) {
  static const char *const METHOD = "DDS_EntityNameQosPolicyPlugin_initialize";
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  const size_t room = static_cast<size_t>(DDS_ENTITY_NAME_MAX_LENGTH);
  sample->name = DDS_String_alloc(room);
  if (sample->name == nullptr) {
    // Running out of memory is logged as a warning that says which of the two texts was affected.
    // A null sample, by contrast, returns FALSE without a message.
    DDSLog_warning(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "entity name");
    return DDS_BOOLEAN_FALSE;
  }
  sample->role_name = DDS_String_alloc(room);
  if (sample->role_name == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "entity role_name");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
void DDS_EntityNameQosPolicyPlugin_print(const DDS_EntityNameQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  QEXCdrType_printString(sample->name, "name", indent + 1);
  QEXCdrType_printString(sample->role_name, "role_name", indent + 1);
}

// --- group, topic and user data

DDS_Boolean DDS_GroupDataQosPolicyPlugin_copy(DDS_GroupDataQosPolicy *dst, const DDS_GroupDataQosPolicy *src) {
  // The policy's own copy function is passed as a pointer, and its signature has to match the copy
  // parameter of copyPolicy for T to be deduced. The two strings are used only for the log entry
  // when the copy fails.
  return copyPolicy(dst, src, &DDS_GroupDataQosPolicy_copy, "DDS_GroupDataQosPolicyPlugin_copy", "group data");
}
void DDS_GroupDataQosPolicyPlugin_finalize(DDS_GroupDataQosPolicy *sample) {
  // The null test is made here, so a null sample is ignored and does not reach the policy's
  // finalizer.
  if (sample != nullptr) DDS_GroupDataQosPolicy_finalize(sample);
}
DDS_Boolean DDS_GroupDataQosPolicyPlugin_initialize(DDS_GroupDataQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  // No result of the policy initializer is looked at, so FALSE from this function means only that
  // sample was null.
  DDS_GroupDataQosPolicy_initialize(sample);
  return DDS_BOOLEAN_TRUE;
}
void DDS_GroupDataQosPolicyPlugin_print(const DDS_GroupDataQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // The value is printed octet by octet and not as text, even if an application stored characters
  // in it.
  printOctets(&sample->value, "value", indent + 1);
}

DDS_Boolean DDS_TopicDataQosPolicyPlugin_copy(DDS_TopicDataQosPolicy *dst, const DDS_TopicDataQosPolicy *src) {
  // Topic data and user data repeat the scheme of group data and differ only in type and in the
  // name that is logged. A change to one of the three usually belongs in the others too.
  return copyPolicy(dst, src, &DDS_TopicDataQosPolicy_copy, "DDS_TopicDataQosPolicyPlugin_copy", "topic data");
}
void DDS_TopicDataQosPolicyPlugin_finalize(DDS_TopicDataQosPolicy *sample) {
  if (sample != nullptr) DDS_TopicDataQosPolicy_finalize(sample);
}
DDS_Boolean DDS_TopicDataQosPolicyPlugin_initialize(DDS_TopicDataQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_TopicDataQosPolicy_initialize(sample);
  return DDS_BOOLEAN_TRUE;
}
void DDS_TopicDataQosPolicyPlugin_print(const DDS_TopicDataQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  printOctets(&sample->value, "value", indent + 1);
}

DDS_Boolean DDS_UserDataQosPolicyPlugin_copy(DDS_UserDataQosPolicy *dst, const DDS_UserDataQosPolicy *src) {
  return copyPolicy(dst, src, &DDS_UserDataQosPolicy_copy, "DDS_UserDataQosPolicyPlugin_copy", "user data");
}
void DDS_UserDataQosPolicyPlugin_finalize(DDS_UserDataQosPolicy *sample) {
  if (sample != nullptr) DDS_UserDataQosPolicy_finalize(sample);
}
DDS_Boolean DDS_UserDataQosPolicyPlugin_initialize(DDS_UserDataQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  // As with the two data policies above, the set-up is left to the policy itself; this wrapper
  // adds the null test and the return value.
  DDS_UserDataQosPolicy_initialize(sample);
  return DDS_BOOLEAN_TRUE;
}
void DDS_UserDataQosPolicyPlugin_print(const DDS_UserDataQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // An empty value is handled inside printOctets, so no separate case is needed at this level.
  printOctets(&sample->value, "value", indent + 1);
}

// --- history

DDS_Boolean DDS_HistoryQosPolicyKindPlugin_copy(DDS_HistoryQosPolicyKind *dst, const DDS_HistoryQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_HistoryQosPolicyKindPlugin_finalize(DDS_HistoryQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_HistoryQosPolicyKindPlugin_initialize(DDS_HistoryQosPolicyKind *sample) { return zeroValue(sample); }
void DDS_HistoryQosPolicyKindPlugin_print(const DDS_HistoryQosPolicyKind *sample, const char *desc, int indent) {
  printKind(sample, "DDS_HistoryQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_HistoryQosPolicyPlugin_copy(DDS_HistoryQosPolicy *dst, const DDS_HistoryQosPolicy *src) {
  // A null on either side is refused before anything is written; after that the three assignments
  // cannot fail.
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->kind = src->kind;
  dst->depth = src->depth;
  dst->refilter = src->refilter;
  return DDS_BOOLEAN_TRUE;
}
void DDS_HistoryQosPolicyPlugin_finalize(DDS_HistoryQosPolicy * /*sample*/) {}
DDS_Boolean DDS_HistoryQosPolicyPlugin_initialize(DDS_HistoryQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  (void)DDS_HistoryQosPolicyKindPlugin_initialize(&sample->kind);
  // Depth 0 is a cleared field, not the DDS default, which is a depth of 1.
  sample->depth = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_HistoryQosPolicyPlugin_print(const DDS_HistoryQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  QEXCdrType_printEnum(&sample->kind, "kind", indent + 1);
  QEXCdrType_printLong(&sample->depth, "depth", indent + 1);
}

// --- latency budget, lifespan, time-based filter

DDS_Boolean DDS_LatencyBudgetQosPolicyPlugin_copy(DDS_LatencyBudgetQosPolicy *dst,
                                                  const DDS_LatencyBudgetQosPolicy *src) {
  // Latency budget, lifespan and time-based filter share one pattern: assignment to copy, the
  // duration initializer to clear and printDuration to show. The first two call their member
  // duration, the third minimum_separation.
  return copyValue(dst, src);
}
void DDS_LatencyBudgetQosPolicyPlugin_finalize(DDS_LatencyBudgetQosPolicy * /*sample*/) {}
DDS_Boolean DDS_LatencyBudgetQosPolicyPlugin_initialize(DDS_LatencyBudgetQosPolicy *sample) {
  // The zero duration set here is also the DDS default for the latency budget.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_Duration_tPlugin_initialize(&sample->duration);
}
void DDS_LatencyBudgetQosPolicyPlugin_print(const DDS_LatencyBudgetQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  printDuration(&sample->duration, "duration", indent + 1);
}

DDS_Boolean DDS_LifespanQosPolicyPlugin_copy(DDS_LifespanQosPolicy *dst, const DDS_LifespanQosPolicy *src) {
  return copyValue(dst, src);
}
void DDS_LifespanQosPolicyPlugin_finalize(DDS_LifespanQosPolicy * /*sample*/) {}
DDS_Boolean DDS_LifespanQosPolicyPlugin_initialize(DDS_LifespanQosPolicy *sample) {
  // Zero only clears the field. The DDS default lifespan is infinite, so a cleared record must not
  // be read as one whose samples do not expire.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_Duration_tPlugin_initialize(&sample->duration);
}
void DDS_LifespanQosPolicyPlugin_print(const DDS_LifespanQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  printDuration(&sample->duration, "duration", indent + 1);
}

DDS_Boolean DDS_TimeBasedFilterQosPolicyPlugin_copy(DDS_TimeBasedFilterQosPolicy *dst,
                                                    const DDS_TimeBasedFilterQosPolicy *src) {
  return copyValue(dst, src);
}
void DDS_TimeBasedFilterQosPolicyPlugin_finalize(DDS_TimeBasedFilterQosPolicy * /*sample*/) {}
DDS_Boolean DDS_TimeBasedFilterQosPolicyPlugin_initialize(DDS_TimeBasedFilterQosPolicy *sample) {
  // A separation of zero is also the DDS default, under which no sample is dropped for arriving
  // too soon.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_Duration_tPlugin_initialize(&sample->minimum_separation);
}
void DDS_TimeBasedFilterQosPolicyPlugin_print(const DDS_TimeBasedFilterQosPolicy *sample, const char *desc,
                                              int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  printDuration(&sample->minimum_separation, "minimum_separation", indent + 1);
}

// --- liveliness

DDS_Boolean DDS_LivelinessQosPolicyKindPlugin_copy(DDS_LivelinessQosPolicyKind *dst,
                                                   const DDS_LivelinessQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_LivelinessQosPolicyKindPlugin_finalize(DDS_LivelinessQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_LivelinessQosPolicyKindPlugin_initialize(DDS_LivelinessQosPolicyKind *sample) {
  return zeroValue(sample);
}
void DDS_LivelinessQosPolicyKindPlugin_print(const DDS_LivelinessQosPolicyKind *sample, const char *desc,
                                             int indent) {
  printKind(sample, "DDS_LivelinessQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_LivelinessQosPolicyPlugin_copy(DDS_LivelinessQosPolicy *dst, const DDS_LivelinessQosPolicy *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->kind = src->kind;
  // The lease is a struct of seconds and nanoseconds held by value, so this one assignment copies
  // both parts.
  dst->lease_duration = src->lease_duration;
  dst->assertions_per_lease_duration = src->assertions_per_lease_duration;
  return DDS_BOOLEAN_TRUE;
}
void DDS_LivelinessQosPolicyPlugin_finalize(DDS_LivelinessQosPolicy * /*sample*/) {}
DDS_Boolean DDS_LivelinessQosPolicyPlugin_initialize(DDS_LivelinessQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  (void)DDS_LivelinessQosPolicyKindPlugin_initialize(&sample->kind);
  (void)DDS_Duration_tPlugin_initialize(&sample->lease_duration);
  // With this line all three members that the copy function transfers have a defined value.
  sample->assertions_per_lease_duration = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_LivelinessQosPolicyPlugin_print(const DDS_LivelinessQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  DDS_LivelinessQosPolicyKindPlugin_print(&sample->kind, "kind", indent + 1);
  // The lease takes two lines, its name and the seconds one level deeper, while the assertion
  // count after it is handed over as a single number.
  printDuration(&sample->lease_duration, "lease_duration", indent + 1);
  QEXCdrType_printLong(&sample->assertions_per_lease_duration, "assertions_per_lease_duration", indent + 1);
}

// --- locator and locator filter

DDS_Boolean DDS_Locator_tPlugin_copy(DDS_Locator_t *dst, const DDS_Locator_t *src) {
  // Kind, port and address are written before the sequence copy is tried, so FALSE can leave a dst
  // that already has the new address but not the matching encapsulations.
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->kind = src->kind;
  dst->port = src->port;
  // The size comes from the array member, so the copy follows a change of its length. This works
  // only while address is an array; for a pointer, sizeof would give the size of the pointer.
  memcpy(dst->address, src->address, sizeof dst->address);
  // The sequence in dst is used as a copy target and is not set up here, so dst must have been
  // initialized before.
  return DDS_EncapsulationIdSeq_copy_no_alloc(&dst->encapsulations, &src->encapsulations);
}
void DDS_Locator_tPlugin_finalize(DDS_Locator_t *sample) {
  // The encapsulation sequence is the only member with something to release. Its result is dropped
  // because this function has no way to return it.
  if (sample != nullptr) (void)DDS_EncapsulationIdSeq_finalize(&sample->encapsulations);
}
DDS_Boolean DDS_Locator_tPlugin_initialize(DDS_Locator_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  sample->kind = 0;
  sample->port = 0;
  memset(sample->address, 0, sizeof sample->address);
  // The sequence's own result is returned, so FALSE can occur here for a sample that is not null.
  return DDS_EncapsulationIdSeq_initialize(&sample->encapsulations);
}
void DDS_Locator_tPlugin_print(const DDS_Locator_t *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  QEXCdrType_printLong(&sample->kind, "kind", indent + 1);
  QEXCdrType_printUnsignedLong(&sample->port, "port", indent + 1);
  QEXCdrType_printIndent(indent + 1);
  QEXLog_printf("address:  ");
  // Writes the octets on one line, each as two hex digits and a space: 192, 168, 0, 1 show as c0
  // a8 00 01. The precision in the format supplies the leading zero, and the cast gives %x the
  // unsigned argument it expects.
  for (DDS_Octet octet : sample->address) QEXLog_printf("%.2x ", static_cast<unsigned>(octet));
  QEXLog_printf("\n");
}

DDS_Boolean DDS_LocatorFilterQosPolicyPlugin_copy(DDS_LocatorFilterQosPolicy *dst,
                                                  const DDS_LocatorFilterQosPolicy *src) {
  // Filters and their locators lie in nested sequences, so plain assignment would not do; the
  // policy's own copy function handles them.
  return copyPolicy(dst, src, &DDS_LocatorFilterQosPolicy_copy, "DDS_LocatorFilterQosPolicyPlugin_copy",
                    "locator_filter");
}
void DDS_LocatorFilterQosPolicyPlugin_finalize(DDS_LocatorFilterQosPolicy *sample) {
  if (sample != nullptr) DDS_LocatorFilterQosPolicy_finalize(sample);
}
DDS_Boolean DDS_LocatorFilterQosPolicyPlugin_initialize(DDS_LocatorFilterQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_LocatorFilterQosPolicy_initialize(sample);
  return DDS_BOOLEAN_TRUE;
}
void DDS_LocatorFilterQosPolicyPlugin_print(const DDS_LocatorFilterQosPolicy *sample, const char *desc, int indent) {
  // Null has to be caught here because the result of the preamble is dropped in this function, and
  // the lines after it read members of sample.
  if (sample == nullptr) return;
  (void)QEXCdrType_printNonPrimitivePreamble(sample, desc, indent);
  QEXCdrType_printString(sample->filter_name, "filter_name", indent + 1);
  // The listing walks two nested sequences. The filter list has its heading at indent + 1, its
  // maximum, length and filters at indent + 2, the fields of a filter at indent + 3, and the
  // locators of that filter at indent + 4.
  DDS_LocatorFilterSeq *filters = const_cast<DDS_LocatorFilterSeq *>(&sample->locator_filters);
  (void)QEXCdrType_printNonPrimitivePreamble(filters, "locator_filters", indent + 1);
  printUnsigned(static_cast<DDS_UnsignedLong>(DDS_LocatorFilterSeq_get_maximum(filters)), "maximum", indent + 2);
  // The length is read once and bounds the loop, so the sequence must not be resized while it is
  // being printed.
  const DDS_Long filterCount = DDS_LocatorFilterSeq_get_length(filters);
  printUnsigned(static_cast<DDS_UnsignedLong>(filterCount), "length", indent + 2);
  for (DDS_Long i = 0; i < filterCount; ++i) {
    DDS_LocatorFilter_t *filter = DDS_LocatorFilterSeq_get_reference(filters, i);
    // Large enough for the longest label: "locator filter[" has 15 characters, an index has up to
    // 10 digits, and the bracket and terminator bring the total to 27 of 48.
    char label[48];
    (void)QEXLog_snprintf(label, sizeof label, "locator filter[%d]", static_cast<int>(i));
    (void)QEXCdrType_printNonPrimitivePreamble(filter, label, indent + 2);
    // A filter without an expression is shown with the quoted text NULL, so the line is present
    // for each filter.
    printQuotedOrNull(filter->filter_expression, "filter_expression", indent + 3);
    (void)QEXCdrType_printNonPrimitivePreamble(&filter->locators, "locators", indent + 3);
    printUnsigned(static_cast<DDS_UnsignedLong>(DDS_LocatorSeq_get_maximum(&filter->locators)), "maximum",
                  indent + 4);
    const DDS_Long locatorCount = DDS_LocatorSeq_get_length(&filter->locators);
    printUnsigned(static_cast<DDS_UnsignedLong>(locatorCount), "length", indent + 4);
    // The inner loop writes its own text into label. The filter's heading has been printed by
    // then, and the next round of the outer loop fills label again before using it.
    for (DDS_Long j = 0; j < locatorCount; ++j) {
      (void)QEXLog_snprintf(label, sizeof label, "locator[%d]", static_cast<int>(j));
      // The locator is printed in place through a reference into the sequence, which keeps
      // ownership of it.
      DDS_Locator_tPlugin_print(DDS_LocatorSeq_get_reference(&filter->locators, j), label, indent + 4);
    }
  }
}

// --- ownership

DDS_Boolean DDS_OwnershipQosPolicyKindPlugin_copy(DDS_OwnershipQosPolicyKind *dst,
                                                  const DDS_OwnershipQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_OwnershipQosPolicyKindPlugin_finalize(DDS_OwnershipQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_OwnershipQosPolicyKindPlugin_initialize(DDS_OwnershipQosPolicyKind *sample) {
  return zeroValue(sample);
}
void DDS_OwnershipQosPolicyKindPlugin_print(const DDS_OwnershipQosPolicyKind *sample, const char *desc, int indent) {
  printKind(sample, "DDS_OwnershipQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_OwnershipQosPolicyPlugin_copy(DDS_OwnershipQosPolicy *dst, const DDS_OwnershipQosPolicy *src) {
  return copyValue(dst, src);
}
void DDS_OwnershipQosPolicyPlugin_finalize(DDS_OwnershipQosPolicy * /*sample*/) {}
DDS_Boolean DDS_OwnershipQosPolicyPlugin_initialize(DDS_OwnershipQosPolicy *sample) {
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_OwnershipQosPolicyKindPlugin_initialize(&sample->kind);
}
void DDS_OwnershipQosPolicyPlugin_print(const DDS_OwnershipQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Here the kind is one line with an unsigned number. The type name that
  // DDS_OwnershipQosPolicyKindPlugin_print adds does not appear.
  printUnsigned(static_cast<DDS_UnsignedLong>(sample->kind), "kind", indent + 1);
}

DDS_Boolean DDS_OwnershipStrengthQosPolicyPlugin_copy(DDS_OwnershipStrengthQosPolicy *dst,
                                                      const DDS_OwnershipStrengthQosPolicy *src) {
  return copyValue(dst, src);
}
void DDS_OwnershipStrengthQosPolicyPlugin_finalize(DDS_OwnershipStrengthQosPolicy * /*sample*/) {}
DDS_Boolean DDS_OwnershipStrengthQosPolicyPlugin_initialize(DDS_OwnershipStrengthQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  // Zero is also the DDS default strength.
  sample->value = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_OwnershipStrengthQosPolicyPlugin_print(const DDS_OwnershipStrengthQosPolicy *sample, const char *desc,
                                                int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  QEXCdrType_printLong(&sample->value, "value", indent + 1);
}

// --- partition

DDS_Boolean DDS_PartitionQosPolicyPlugin_copy(DDS_PartitionQosPolicy *dst, const DDS_PartitionQosPolicy *src) {
  // The policy holds a sequence of names, so the copy is left to the policy's own function and a
  // failure is logged as "partition".
  return copyPolicy(dst, src, &DDS_PartitionQosPolicy_copy, "DDS_PartitionQosPolicyPlugin_copy", "partition");
}
void DDS_PartitionQosPolicyPlugin_finalize(DDS_PartitionQosPolicy *sample) {
  if (sample != nullptr) DDS_PartitionQosPolicy_finalize(sample);
}
DDS_Boolean DDS_PartitionQosPolicyPlugin_initialize(DDS_PartitionQosPolicy *sample) {
  // The sequence initializer is called directly and its result returned, so FALSE can also mean
  // that the name sequence could not be set up, not only that sample was null.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_StringSeq_initialize(&sample->name);
}
// Callback for printStrings: name is the address of a slot in the sequence's buffer, so one
// dereference gives the text. It must not be called with the text itself.
void DDS_PartitionQosPolicyPlugin_print_name(const void *name, const char *desc, int indent) {
  const char *text = *static_cast<char *const *>(name);
  QEXCdrType_printIndent(indent);
  // A missing name prints as NULL without quotes, which keeps it apart from a partition really
  // called NULL, printed in quotes. printQuotedOrNull makes no such distinction.
  if (text == nullptr) {
    // A null desc is replaced by an empty text, because giving a null pointer to %s is undefined
    // in C.
    QEXLog_printf("%s: NULL\n", desc != nullptr ? desc : "");
  } else {
    QEXLog_printf("%s: \"%s\"\n", desc != nullptr ? desc : "", text);
  }
}
void DDS_PartitionQosPolicyPlugin_print(const DDS_PartitionQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Passing print_name in place of printStringSlot is what selects the form with quotes, or a bare
  // NULL, for partition names.
  printStrings(&sample->name, "name", indent + 1, DDS_PartitionQosPolicyPlugin_print_name);
}

// --- presentation

DDS_Boolean DDS_PresentationQosPolicyAccessScopeKindPlugin_copy(DDS_PresentationQosPolicyAccessScopeKind *dst,
                                                                const DDS_PresentationQosPolicyAccessScopeKind *src) {
  return copyValue(dst, src);
}
void DDS_PresentationQosPolicyAccessScopeKindPlugin_finalize(DDS_PresentationQosPolicyAccessScopeKind * /*sample*/) {}
DDS_Boolean DDS_PresentationQosPolicyAccessScopeKindPlugin_initialize(
    DDS_PresentationQosPolicyAccessScopeKind *sample) {
  return zeroValue(sample);
}
void DDS_PresentationQosPolicyAccessScopeKindPlugin_print(const DDS_PresentationQosPolicyAccessScopeKind *sample,
                                                          const char *desc, int indent) {
  printKind(sample, "DDS_PresentationQosPolicyAccessScopeKind", desc, indent);
}

DDS_Boolean DDS_PresentationQosPolicyPlugin_copy(DDS_PresentationQosPolicy *dst,
                                                 const DDS_PresentationQosPolicy *src) {
  // The access scope and the two flags are plain values, so assignment copies the whole policy.
  return copyValue(dst, src);
}
void DDS_PresentationQosPolicyPlugin_finalize(DDS_PresentationQosPolicy * /*sample*/) {}
DDS_Boolean DDS_PresentationQosPolicyPlugin_initialize(DDS_PresentationQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  (void)DDS_PresentationQosPolicyAccessScopeKindPlugin_initialize(&sample->access_scope);
  // Both flags start as FALSE, which is also their DDS default.
  sample->coherent_access = DDS_BOOLEAN_FALSE;
  sample->ordered_access = DDS_BOOLEAN_FALSE;
  return DDS_BOOLEAN_TRUE;
}
void DDS_PresentationQosPolicyPlugin_print(const DDS_PresentationQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  DDS_PresentationQosPolicyAccessScopeKindPlugin_print(&sample->access_scope, "access_scope", indent + 1);
  QEXCdrType_printBoolean(&sample->coherent_access, "coherent_access", indent + 1);
  QEXCdrType_printBoolean(&sample->ordered_access, "ordered_access", indent + 1);
}

// --- product and protocol versions, vendor id

DDS_Boolean DDS_ProductVersion_tPlugin_copy(DDS_ProductVersion_t *dst, const DDS_ProductVersion_t *src) {
  return copyValue(dst, src);
}
void DDS_ProductVersion_tPlugin_finalize(DDS_ProductVersion_t * /*sample*/) {}
DDS_Boolean DDS_ProductVersion_tPlugin_initialize(DDS_ProductVersion_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  *sample = DDS_ProductVersion_t{0, 0, 0, 0};
  return DDS_BOOLEAN_TRUE;
}
void DDS_ProductVersion_tPlugin_print(const DDS_ProductVersion_t *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Pairs each part with its label so that one loop prints all four in a fixed order. The table
  // holds copies of the values, taken after the preamble has ruled out a null sample.
  const struct {
    int8_t part;
    const char *name;
  } parts[] = {{sample->major, "major"}, {sample->minor, "minor"}, {sample->release, "release"},
               {sample->revision, "revision"}};
  // The parts are signed 8-bit numbers. Going through uint8_t first makes a stored -56 print as
  // 200; widened straight to DDS_UnsignedLong it would print as 4294967240.
  for (const auto &p : parts) printUnsigned(static_cast<uint8_t>(p.part), p.name, indent + 1);
}

DDS_Boolean DDS_ProtocolVersion_tPlugin_copy(DDS_ProtocolVersion_t *dst, const DDS_ProtocolVersion_t *src) {
  return copyValue(dst, src);
}
void DDS_ProtocolVersion_tPlugin_finalize(DDS_ProtocolVersion_t * /*sample*/) {}
DDS_Boolean DDS_ProtocolVersion_tPlugin_initialize(DDS_ProtocolVersion_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  sample->major = 0;
  sample->minor = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_ProtocolVersion_tPlugin_print(const DDS_ProtocolVersion_t *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Major and minor are octets already, so they can be passed by address without the widening that
  // the product version needs.
  QEXCdrType_printOctet(&sample->major, "major", indent + 1);
  QEXCdrType_printOctet(&sample->minor, "minor", indent + 1);
}

// The octets sit in an array inside the struct, so struct assignment copies both; C++ would not
// allow the array to be assigned on its own.
DDS_Boolean DDS_VendorId_tPlugin_copy(DDS_VendorId_t *dst, const DDS_VendorId_t *src) { return copyValue(dst, src); }
void DDS_VendorId_tPlugin_finalize(DDS_VendorId_t * /*sample*/) {}
DDS_Boolean DDS_VendorId_tPlugin_initialize(DDS_VendorId_t *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  sample->vendorId[0] = 0;
  sample->vendorId[1] = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_VendorId_tPlugin_print(const DDS_VendorId_t *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Two elements of one octet each, the same two entries that initialize clears.
  QEXCdrType_printArray(sample->vendorId, 2, 1, QEXCdrType_printOctet, "vendorId", indent + 1);
}

// Splits the 16-bit id into octets, high one first. Shifting and masking work on the value, so the
// result does not depend on the byte order of the machine: 0x0102 gives vendorId[0] = 1 and
// vendorId[1] = 2. Neither pointer is tested, so both must be valid.
void DDS_VendorId_t_from_presentationI(DDS_VendorId_t *self, const uint16_t *presentationVendorId) {
  self->vendorId[0] = static_cast<DDS_Octet>(*presentationVendorId >> 8);
  self->vendorId[1] = static_cast<DDS_Octet>(*presentationVendorId & 0xFF);
}

// --- property

DDS_Boolean DDS_PropertyQosPolicyPlugin_copy(DDS_PropertyQosPolicy *dst, const DDS_PropertyQosPolicy *src) {
  // Names and values are texts behind pointers inside a sequence, which plain assignment would not
  // duplicate, so the policy's own copy function is used.
  return copyPolicy(dst, src, &DDS_PropertyQosPolicy_copy, "DDS_PropertyQosPolicyPlugin_copy", "property");
}
void DDS_PropertyQosPolicyPlugin_finalize(DDS_PropertyQosPolicy *sample) {
  if (sample != nullptr) DDS_PropertyQosPolicy_finalize(sample);
}
DDS_Boolean DDS_PropertyQosPolicyPlugin_initialize(DDS_PropertyQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_PropertyQosPolicy_initialize(sample);
  return DDS_BOOLEAN_TRUE;
}
void DDS_PropertyQosPolicyPlugin_print(const DDS_PropertyQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  DDS_PropertySeq *seq = const_cast<DDS_PropertySeq *>(&sample->value);
  // Maximum and length are both shown, but only the length bounds the loop; slots beyond it are
  // not read.
  printUnsigned(static_cast<DDS_UnsignedLong>(DDS_PropertySeq_get_maximum(seq)), "maximum", indent + 1);
  const DDS_Long length = DDS_PropertySeq_get_length(seq);
  printUnsigned(static_cast<DDS_UnsignedLong>(length), "length", indent + 1);
  for (DDS_Long i = 0; i < length; ++i) {
    const DDS_Property_t *p = DDS_PropertySeq_get_reference(seq, i);
    // Shared by the three lines of a property. The longest label, "propagate[" with 10 characters,
    // up to 10 digits, a bracket and the terminator, needs 22 of the 32.
    char label[32];
    (void)QEXLog_snprintf(label, sizeof label, "name[%d]", static_cast<int>(i));
    // Each label is printed before the next one is formatted, because all three use the same
    // buffer.
    printQuotedOrNull(p->name, label, indent + 1);
    (void)QEXLog_snprintf(label, sizeof label, "value[%d]", static_cast<int>(i));
    printQuotedOrNull(p->value, label, indent + 1);
    (void)QEXLog_snprintf(label, sizeof label, "propagate[%d]", static_cast<int>(i));
    // Reduces the flag to exactly TRUE or FALSE in a local first, so that each non-zero value
    // prints alike and the printer gets the address of a real DDS_Boolean.
    const DDS_Boolean propagate = p->propagate != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    QEXCdrType_printBoolean(&propagate, label, indent + 1);
  }
}

// --- reliability

DDS_Boolean DDS_ReliabilityQosPolicyKindPlugin_copy(DDS_ReliabilityQosPolicyKind *dst,
                                                    const DDS_ReliabilityQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_ReliabilityQosPolicyKindPlugin_finalize(DDS_ReliabilityQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_ReliabilityQosPolicyKindPlugin_initialize(DDS_ReliabilityQosPolicyKind *sample) {
  return zeroValue(sample);
}
void DDS_ReliabilityQosPolicyKindPlugin_print(const DDS_ReliabilityQosPolicyKind *sample, const char *desc,
                                              int indent) {
  printKind(sample, "DDS_ReliabilityQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_ReliabilityQosPolicyPlugin_copy(DDS_ReliabilityQosPolicy *dst, const DDS_ReliabilityQosPolicy *src) {
  if (dst == nullptr || src == nullptr) return DDS_BOOLEAN_FALSE;
  dst->kind = src->kind;
  // The blocking time is held by value, so this copies its seconds and nanoseconds together.
  dst->max_blocking_time = src->max_blocking_time;
  dst->acknowledgment_kind = src->acknowledgment_kind;
  return DDS_BOOLEAN_TRUE;
}
void DDS_ReliabilityQosPolicyPlugin_finalize(DDS_ReliabilityQosPolicy * /*sample*/) {}
DDS_Boolean DDS_ReliabilityQosPolicyPlugin_initialize(DDS_ReliabilityQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  (void)DDS_ReliabilityQosPolicyKindPlugin_initialize(&sample->kind);
  (void)DDS_Duration_tPlugin_initialize(&sample->max_blocking_time);
  return DDS_BOOLEAN_TRUE;
}
void DDS_ReliabilityQosPolicyPlugin_print(const DDS_ReliabilityQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // The kind goes through its own printer, which adds the enumeration's type name beside the
  // number.
  DDS_ReliabilityQosPolicyKindPlugin_print(&sample->kind, "kind", indent + 1);
  printDuration(&sample->max_blocking_time, "max_blocking_time", indent + 1);
}

// --- resource limits

DDS_Boolean DDS_ResourceLimitsQosPolicyPlugin_copy(DDS_ResourceLimitsQosPolicy *dst,
                                                   const DDS_ResourceLimitsQosPolicy *src) {
  // The policy is a set of counters without pointers, so one assignment copies them all.
  return copyValue(dst, src);
}
void DDS_ResourceLimitsQosPolicyPlugin_finalize(DDS_ResourceLimitsQosPolicy * /*sample*/) {}
DDS_Boolean DDS_ResourceLimitsQosPolicyPlugin_initialize(DDS_ResourceLimitsQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  // Zero only clears the limits. It does not stand for unlimited, which is expressed by
  // DDS_LENGTH_UNLIMITED.
  sample->max_samples = 0;
  sample->max_instances = 0;
  sample->max_samples_per_instance = 0;
  sample->initial_samples = 0;
  sample->initial_instances = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_ResourceLimitsQosPolicyPlugin_print(const DDS_ResourceLimitsQosPolicy *sample, const char *desc,
                                             int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  QEXCdrType_printLong(&sample->max_samples, "max_samples", indent + 1);
  QEXCdrType_printLong(&sample->max_instances, "max_instances", indent + 1);
  QEXCdrType_printLong(&sample->max_samples_per_instance, "max_samples_per_instance", indent + 1);
  QEXCdrType_printLong(&sample->initial_samples, "initial_samples", indent + 1);
  QEXCdrType_printLong(&sample->initial_instances, " initial_instances", indent + 1);
}

// --- service

DDS_Boolean DDS_ServiceQosPolicyKindPlugin_copy(DDS_ServiceQosPolicyKind *dst, const DDS_ServiceQosPolicyKind *src) {
  return copyValue(dst, src);
}
void DDS_ServiceQosPolicyKindPlugin_finalize(DDS_ServiceQosPolicyKind * /*sample*/) {}
DDS_Boolean DDS_ServiceQosPolicyKindPlugin_initialize(DDS_ServiceQosPolicyKind *sample) { return zeroValue(sample); }
void DDS_ServiceQosPolicyKindPlugin_print(const DDS_ServiceQosPolicyKind *sample, const char *desc, int indent) {
  printKind(sample, "DDS_ServiceQosPolicyKind", desc, indent);
}

DDS_Boolean DDS_ServiceQosPolicyPlugin_copy(DDS_ServiceQosPolicy *dst, const DDS_ServiceQosPolicy *src) {
  return copyValue(dst, src);
}
void DDS_ServiceQosPolicyPlugin_finalize(DDS_ServiceQosPolicy * /*sample*/) {}
DDS_Boolean DDS_ServiceQosPolicyPlugin_initialize(DDS_ServiceQosPolicy *sample) {
  // FALSE is possible only for a null sample, since the kind initializer has no other way to fail.
  return sample == nullptr ? DDS_BOOLEAN_FALSE : DDS_ServiceQosPolicyKindPlugin_initialize(&sample->kind);
}
void DDS_ServiceQosPolicyPlugin_print(const DDS_ServiceQosPolicy *sample, const char *desc, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // As in the ownership policy, the kind appears as a bare unsigned number; only the separate kind
  // printer adds the type name.
  printUnsigned(static_cast<DDS_UnsignedLong>(sample->kind), "kind", indent + 1);
}

// --- transport priority

DDS_Boolean DDS_TransportPriorityQosPolicyPlugin_copy(DDS_TransportPriorityQosPolicy *dst,
                                                      const DDS_TransportPriorityQosPolicy *src) {
  return copyValue(dst, src);
}
void DDS_TransportPriorityQosPolicyPlugin_finalize(DDS_TransportPriorityQosPolicy * /*sample*/) {}
DDS_Boolean DDS_TransportPriorityQosPolicyPlugin_initialize(DDS_TransportPriorityQosPolicy *sample) {
  if (sample == nullptr) return DDS_BOOLEAN_FALSE;
  // Zero is also the DDS default for transport priority.
  sample->value = 0;
  return DDS_BOOLEAN_TRUE;
}
void DDS_TransportPriorityQosPolicyPlugin_print(const DDS_TransportPriorityQosPolicy *sample, const char *desc,
                                                int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(sample, desc, indent) == nullptr) return;
  // Printed as a signed number, so a negative priority keeps its sign.
  QEXCdrType_printLong(&sample->value, "value", indent + 1);
}

// --- locator arrays

DDS_Boolean DDS_Locator_t_initialize_array(DDS_Locator_t *first, const void *count) {
  // The count is carried in the pointer value itself, which is turned back into an integer. No
  // count variable has to exist behind the pointer.
  const int32_t n = QEXOsapiUtility_pointerToInt(count);
  // The array must have room for n elements from first on. With n of 0 or below the loop does not
  // run, and the function still returns TRUE.
  for (int32_t i = 0; i < n; ++i) DDS_Locator_t_initialize(&first[i]);
  return DDS_BOOLEAN_TRUE;
}

// Finalizes the elements in ascending order and returns how many were handled: 3 for a count of 3,
// and 0 for a count of 0 or below. The array's own memory is not freed here and stays with the
// caller.
DDS_Long DDS_Locator_t_finalize_array(DDS_Locator_t *first, DDS_Long count) {
  DDS_Long done = 0;
  for (; done < count; ++done) DDS_Locator_t_finalize(&first[done]);
  return done;
}
