#include "api/seq/property_seq.h"

#include <cstddef>
#include <cstring>

#include "api/base/api_log.h"
#include "api/seq/sequence_extras.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

// The no-copy view reads a presentation entry array in place, and the lent form points
// presentation entries at the sequence's own strings: both rest on the element being the
// presentation record itself.
static_assert(std::is_same_v<DDS_Property_t, PRESProperty>);
static_assert(offsetof(DDS_Property_t, name) == 0 && offsetof(DDS_Property_t, value) == sizeof(char *));

DDS_SEQUENCE_DEFINE(DDS_PropertySeq);

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

using Ops = DDSSequenceOps<DDS_PropertySeq>;

}  // namespace

bool DDSPropertyElement::initialize(DDS_Property_t *slot, const QEXCdrSequenceHeader &) {
  return DDS_PropertySeq_initialize_propertyI(slot) != nullptr;
}

bool DDSPropertyElement::copy(DDS_Property_t *dst, const DDS_Property_t *src) {
  return DDS_PropertySeq_copy_propertyI(dst, src) != nullptr;
}

void DDSPropertyElement::finalize(DDS_Property_t *slot, const QEXCdrSequenceHeader &) {
  DDS_PropertySeq_finalize_propertyI(slot);
}

bool DDS_PropertySeq_fill_stringI(char **target, const char *text) {
  if (text == nullptr) {
    DDS_String_free(*target);
    *target = nullptr;
    return true;
  }
  const size_t n = std::strlen(text);
  if (*target != nullptr && std::strlen(*target) >= n) {
    std::memmove(*target, text, n + 1);
    return true;
  }
  DDS_String_free(*target);
  *target = DDS_String_dup(text);
  return *target != nullptr;
}

DDS_Property_t *DDS_PropertySeq_initialize_propertyI(DDS_Property_t *property) {
  property->name = nullptr;
  property->value = nullptr;
  property->propagate = 0;
  return property;
}

void DDS_PropertySeq_finalize_propertyI(DDS_Property_t *property) {
  DDS_String_free(property->name);
  property->name = nullptr;
  DDS_String_free(property->value);
  property->value = nullptr;
}

namespace {

// The copy with the source's name given apart (the whole name, or what follows a prefix).
DDS_Property_t *copyWithName(DDS_Property_t *dst, const char *name, const DDS_Property_t *src) {
  if (!DDS_PropertySeq_fill_stringI(&dst->name, name)) return nullptr;
  if (!DDS_PropertySeq_fill_stringI(&dst->value, src->value)) {
    DDS_String_free(dst->name);
    dst->name = nullptr;
    return nullptr;
  }
  dst->propagate = src->propagate;
  return dst;
}

}  // namespace

DDS_Property_t *DDS_PropertySeq_copy_propertyI(DDS_Property_t *dst, const DDS_Property_t *src) {
  return copyWithName(dst, src->name, src);
}

DDS_Property_t *DDS_PropertySeq_copy_property_without_prefixI(DDS_Property_t *dst, const DDS_Property_t *src,
                                                              const char *prefix, DDS_Boolean ignore_case) {
  if (prefix == nullptr || src->name == nullptr) return nullptr;
  const char *found = ignore_case ? REDAString_findIgnoreCase(src->name, prefix) : std::strstr(src->name, prefix);
  if (found != src->name) return nullptr;
  return copyWithName(dst, src->name + std::strlen(prefix), src);
}

namespace {

bool sameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool sameNameAndValue(const DDS_Property_t &a, const DDS_Property_t &b) {
  return sameText(a.name, b.name) && sameText(a.value, b.value);
}

}  // namespace

DDS_Boolean DDS_PropertySeq_equals(const DDS_PropertySeq *left, const DDS_PropertySeq *right,
                                   DDS_Boolean ignore_unpropagated) {
  if (!ignore_unpropagated) {
    return DDSSequence_equals(left, right, [](const DDS_Property_t &a, const DDS_Property_t &b) {
      return sameNameAndValue(a, b) && a.propagate == b.propagate;
    });
  }
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const uint32_t nl = DDSSequence_lengthOf(left);
  const uint32_t nr = DDSSequence_lengthOf(right);
  uint32_t i = 0;
  uint32_t j = 0;
  while (i < nl && j < nr) {
    const DDS_Property_t *a = DDSSequence_elementOf(left, i);
    const DDS_Property_t *b = DDSSequence_elementOf(right, j);
    if (a == nullptr || b == nullptr) {
      if (a != b) return DDS_BOOLEAN_FALSE;
      ++i;
      ++j;
      continue;
    }
    const bool pa = a->propagate != 0;
    const bool pb = b->propagate != 0;
    if (pa != pb) {
      // Step over the one that is not propagated.
      if (!pa) {
        ++i;
      } else {
        ++j;
      }
      continue;
    }
    if (!sameNameAndValue(*a, *b)) return DDS_BOOLEAN_FALSE;
    ++i;
    ++j;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_ReturnCode_t DDS_PropertySeq_to_presentation_sequence(const DDS_PropertySeq *self, PRESPropertyQosPolicy *policy) {
  static const char *const METHOD = "DDS_PropertySeq_to_presentation_sequence";
  const uint32_t n = DDSSequence_lengthOf(self);
  if (n == 0) {
    policy->_maximum = 0;
    policy->_length = 0;
    policy->_buffer = nullptr;
    return DDS_RETCODE_OK;
  }
  const uint32_t max = self->_maximum;
  PRESProperty *entries = nullptr;
  if (QEXOsapiHeap_allocateArray(&entries, max, "struct PRESProperty") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Property_t *e = DDSSequence_elementOf(self, i);
    if (e == nullptr) continue;  // a missing loaned element lends nothing
    entries[i].name = e->name;
    entries[i].value = e->value;
    entries[i].propagate = e->propagate != 0 ? 1 : 0;
  }
  policy->_maximum = max;
  policy->_length = n;
  policy->_buffer = entries;
  policy->_string_maximum = 0;
  policy->_string_length = 0;
  policy->_string_buffer = nullptr;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_PropertySeq_setup_presentation_qosI(PRESPropertyQosPolicy *policy, DDS_Long count,
                                                         DDS_Long string_bytes) {
  static const char *const METHOD = "DDS_PropertySeq_setup_presentation_qosI";
  // The entry array, then the string area: the strings' octets and two terminators per entry.
  size_t slots = 0;
  size_t terminators = 0;
  size_t total = 0;
  const bool sized = count >= 0 && string_bytes >= 0 &&
                     QEXOsapiHeap_multiplySize(static_cast<size_t>(count), sizeof(PRESProperty), &slots) &&
                     QEXOsapiHeap_multiplySize(static_cast<size_t>(count), 2, &terminators) &&
                     !__builtin_add_overflow(slots, static_cast<size_t>(string_bytes), &total) &&
                     !__builtin_add_overflow(total, terminators, &total);
  void *block = nullptr;
  if (!sized || QEXOsapiHeap_allocateBufferAligned(&block, total, static_cast<int>(alignof(PRESProperty))) == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  PRESProperty *entries = static_cast<PRESProperty *>(block);
  for (DDS_Long i = 0; i < count; ++i) {
    entries[i].name = nullptr;
    entries[i].value = nullptr;
    entries[i].propagate = 0;
  }
  policy->_maximum = static_cast<uint32_t>(count);
  policy->_length = 0;
  policy->_buffer = entries;
  policy->_string_maximum = static_cast<uint32_t>(string_bytes);
  policy->_string_length = 0;
  policy->_string_buffer = reinterpret_cast<char *>(entries + count);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_PropertySeq_finalize_presentation_sequenceI(PRESPropertyQosPolicy *policy) {
  policy->_maximum = 0;
  policy->_length = 0;
  policy->_string_maximum = 0;
  policy->_string_length = 0;
  policy->_string_buffer = nullptr;
  if (policy->_buffer != nullptr) QEXOsapiHeap_freeBufferAligned(policy->_buffer);
  policy->_buffer = nullptr;
  return DDS_RETCODE_OK;
}

namespace {

// A string of an owned element set to text, reallocated to its size; a missing text frees it.
bool replaceString(char **target, const char *text) {
  if (text == nullptr) {
    DDS_String_free(*target);
    *target = nullptr;
    return true;
  }
  return DDS_String_replace(target, text) != nullptr;
}

}  // namespace

DDS_ReturnCode_t DDS_PropertySeq_from_presentation_sequence(DDS_PropertySeq *self, const PRESPropertyQosPolicy *policy) {
  static const char *const METHOD = "DDS_PropertySeq_from_presentation_sequence";
  uint32_t n = policy->_length;
  if (self->_contiguous_buffer == policy->_buffer && self->_maximum == policy->_maximum &&
      self->_length == policy->_length) {
    return DDS_RETCODE_OK;  // a view of this very list
  }
  if (n == 0) {
    if (!DDSSequence_setLengthOrLog(self, 0, SUB, METHOD, "length to 0")) return DDS_RETCODE_ERROR;
    return DDS_RETCODE_OK;
  }
  if (n > static_cast<uint32_t>(INT32_MAX) || policy->_maximum > static_cast<uint32_t>(INT32_MAX) ||
      policy->_buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bad structure");
    return DDS_RETCODE_ERROR;
  }
  const bool lent = !Ops::has_ownership(self);
  if (lent) {
    if (n > self->_maximum) {
      DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s, "pruning properties");
      n = self->_maximum;
    }
  } else if (!Ops::ensure_length(self, static_cast<DDS_Long>(n), static_cast<DDS_Long>(policy->_maximum))) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space to store sequence");
    return DDS_RETCODE_ERROR;
  }
  (void)Ops::set_length(self, static_cast<DDS_Long>(n));
  for (uint32_t i = 0; i < n; ++i) {
    DDS_Property_t *e = const_cast<DDS_Property_t *>(DDSSequence_elementOf(self, i));
    const PRESProperty &from = policy->_buffer[i];
    bool copied = e != nullptr;
    if (copied && lent) {
      // The lender's slots hold no strings of ours: they are overwritten, and the lender
      // finalizes the elements below the length before it takes its buffer back.
      e->name = DDS_String_dup(from.name);
      e->value = DDS_String_dup(from.value);
      copied = (e->name != nullptr || from.name == nullptr) && (e->value != nullptr || from.value == nullptr);
    } else if (copied) {
      copied = replaceString(&e->name, from.name) && replaceString(&e->value, from.value);
    }
    if (!copied) {
      // Only whole properties count: the one that failed, and those after it, are cut off.
      if (e != nullptr) DDS_PropertySeq_finalize_propertyI(e);
      (void)Ops::set_length(self, static_cast<DDS_Long>(i));
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "property");
      return DDS_RETCODE_ERROR;
    }
    e->propagate = from.propagate != 0 ? 1 : 0;
  }
  return DDS_RETCODE_OK;
}

void DDS_PropertySeq_from_presentation_sequence_no_copy(DDS_PropertySeq *self, PRESPropertyQosPolicy *policy) {
  static const char *const METHOD = "DDS_PropertySeq_from_presentation_sequence_no_copy";
  if (!Ops::initialize(self)) return;
  if (policy->_buffer == nullptr && policy->_maximum == 0 && policy->_length == 0) return;
  if (policy->_maximum > static_cast<uint32_t>(INT32_MAX) ||
      !Ops::loan_contiguous(self, policy->_buffer, static_cast<DDS_Long>(policy->_length),
                            static_cast<DDS_Long>(policy->_maximum))) {
    // The refusal was logged by the loan; the sequence stays empty and owning.
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "loan of the property list");
    (void)Ops::initialize(self);
  }
}
