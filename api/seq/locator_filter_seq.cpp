/*
 * Converts locator filters to and from the presentation layer's property and supplies the
 * expression and record helpers that the channel-settings conversion shares. On the way out the
 * property gets a new record array, while the filter name and expressions stay the policy's own
 * memory and must outlive it. On the way back the texts are copied, either into strings owned by
 * the elements or into the room behind the elements of a lent buffer. A separate setup function
 * prepares an empty property as one zeroed block, which the finalize function releases.
 */
#include "api/seq/locator_filter_seq.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/seq/locator_seq.h"
#include "api/seq/sequence_extras.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "presentation/values/filter_property.h"

DDS_SEQUENCE_DEFINE(DDS_LocatorFilterSeq);

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// The filter name's room at the start of a prepared block; a multiple of the records' alignment.
constexpr size_t NAME_AREA = 256;
// The prepared block puts its first record 256 bytes after an aligned start; this keeps that
// address aligned too.
static_assert(NAME_AREA % alignof(PRESLocatorFilterProperty) == 0);
// The conversion reaches the filter name through the sequence, the policy's first member.
static_assert(std::is_standard_layout_v<DDS_LocatorFilterQosPolicy> &&
              offsetof(DDS_LocatorFilterQosPolicy, locator_filters) == 0);

void zero(PRESLocatorFilterQosProperty *p) { DDS_LocatorFilterSeq_zero_presentation_propertyI(p); }

}  // namespace

// Only clears the fields. Any block still held in _data_buffer must be freed, or its pointer
// saved, before this call, or it is lost.
void DDS_LocatorFilterSeq_zero_presentation_propertyI(PRESLocatorFilterQosProperty *property) {
  property->_seq_maximum = 0;
  property->_seq_length = 0;
  property->_seq_buffer = nullptr;
  property->_filter_name = nullptr;
  property->_data_maximum = 0;
  property->_data_length = 0;
  property->_data_buffer = nullptr;
}

// Fills the property only after the allocation has succeeded; on failure it is left as it was and
// null is returned. The caller supplies its own method name so that the error is logged under the
// operation that asked for the records.
PRESLocatorFilterProperty *DDS_LocatorFilterSeq_allocate_presentation_recordsI(PRESLocatorFilterQosProperty *property,
                                                                              uint32_t maximum, uint32_t length,
                                                                              char *filter_name, const char *method) {
  // The block's size lands in a 32-bit field: a larger one is refused, never truncated.
  size_t bytes = 0;
  PRESLocatorFilterProperty *records = nullptr;
  // The order matters: the size is checked for overflow and against 32 bits first, and the array
  // is allocated only if both tests pass.
  if (!QEXOsapiHeap_multiplySize(maximum, sizeof(PRESLocatorFilterProperty), &bytes) || bytes > UINT32_MAX ||
      QEXOsapiHeap_allocateArray(&records, maximum, "struct PRESLocatorFilterProperty") == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return nullptr;
  }
  // _data_buffer and _seq_buffer point to the same array, the first as the block to be released
  // and the second as typed records, so it must be freed only once.
  property->_data_buffer = reinterpret_cast<uint8_t *>(records);
  property->_seq_maximum = maximum;
  property->_seq_length = length;
  property->_seq_buffer = records;
  property->_data_maximum = static_cast<uint32_t>(bytes);
  property->_data_length = static_cast<uint32_t>(bytes);
  property->_filter_name = filter_name;
  return records;
}

// Stores the pointer without copying, so the text must be non-null and outlive the record. The
// length includes the terminator: an expression of 5 characters gives a length and a maximum of 6.
void DDS_LocatorFilterSeq_lend_expressionI(PRESLocatorFilterProperty *record, char *expression) {
  const auto length = static_cast<uint32_t>(std::strlen(expression) + 1);
  record->filterExpression._buffer = reinterpret_cast<uint8_t *>(expression);
  record->filterExpression._length = length;
  record->filterExpression._maximum = length;
}

void DDS_LocatorFilterSeq_free_expressionI(char **expression) {
  if (*expression != nullptr) {
    DDS_String_free(*expression);
    *expression = nullptr;
  }
}

// False means that the duplicate failed, and *dst is then null. A null source is a success that
// clears the target.
bool DDS_LocatorFilterSeq_copy_expressionI(char **dst, const char *src) {
  if (src == nullptr) {
    DDS_String_free(*dst);
    *dst = nullptr;
  } else if (*dst != nullptr && std::strlen(*dst) >= std::strlen(src)) {
    // The current text's length stands in for the buffer's capacity, so it is reused only when the
    // new text is no longer. A 4-character text over a 10-character one writes 5 bytes; a later
    // 8-character text is then measured against 4 and gets a new buffer.
    std::memcpy(*dst, src, std::strlen(src) + 1);
  } else {
    DDS_String_free(*dst);
    *dst = DDS_String_dup(src);
    if (*dst == nullptr) return false;
  }
  return true;
}

DDS_Boolean DDS_LocatorFilterSeq_expressions_equalI(const char *left, const char *right) {
  // A null expression matches only another null; strcmp is reached with two real texts.
  if (left == nullptr || right == nullptr) {
    return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  return std::strcmp(left, right) == 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

void DDS_LocatorFilter_t_initialize(DDS_LocatorFilter_t *self) {
  (void)DDS_LocatorSeq_initialize(&self->locators);
  self->filter_expression = nullptr;
}

void DDS_LocatorFilter_t_finalize(DDS_LocatorFilter_t *self) {
  (void)DDS_LocatorSeq_finalize(&self->locators);
  DDS_LocatorFilterSeq_free_expressionI(&self->filter_expression);
}

// The expression is replaced before the locators, so a null result can leave the new expression
// beside locators that were not fully copied.
DDS_LocatorFilter_t *DDS_LocatorFilter_t_copy(DDS_LocatorFilter_t *self, const DDS_LocatorFilter_t *src) {
  if (self == src) return self;
  if (!DDS_LocatorFilterSeq_copy_expressionI(&self->filter_expression, src->filter_expression)) return nullptr;
  return DDS_LocatorSeq_copy(&self->locators, &src->locators) == nullptr ? nullptr : self;
}

// Both filters must exist, since their members are read at once; the sequence comparison below
// passes addresses of real elements.
DDS_Boolean DDS_LocatorFilter_t_equals(const DDS_LocatorFilter_t *left, const DDS_LocatorFilter_t *right) {
  if (!DDS_LocatorSeq_equals(&left->locators, &right->locators)) return DDS_BOOLEAN_FALSE;
  return DDS_LocatorFilterSeq_expressions_equalI(left->filter_expression, right->filter_expression);
}

DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(DDS_LocatorFilter_t)

DDS_Boolean DDS_LocatorFilterSeq_equals(const DDS_LocatorFilterSeq *left, const DDS_LocatorFilterSeq *right) {
  return DDSSequence_equals(left, right, [](const DDS_LocatorFilter_t &a, const DDS_LocatorFilter_t &b) {
    return DDS_LocatorFilter_t_equals(&a, &b) != DDS_BOOLEAN_FALSE;
  });
}

DDS_ReturnCode_t DDS_LocatorFilterSeq_to_presentation_sequence(const DDS_LocatorFilterSeq *self,
                                                               PRESLocatorFilterQosProperty *property) {
  static const char *const METHOD = "DDS_LocatorFilterSeq_to_presentation_sequence";
  // The sequence must be the locator_filters member of a DDS_LocatorFilterQosPolicy, because the
  // cast steps from it to the enclosing policy to find filter_name. A free-standing sequence must
  // not be passed here.
  const auto *policy = reinterpret_cast<const DDS_LocatorFilterQosPolicy *>(self);
  const uint32_t n = DDSSequence_lengthOf(self);
  if (n == 0) {
    zero(property);
    return DDS_RETCODE_OK;
  }
  // The array covers the sequence's maximum, not just its length: a maximum of 5 with 2 filters
  // makes five records, of which the loop fills two.
  PRESLocatorFilterProperty *records =
      DDS_LocatorFilterSeq_allocate_presentation_recordsI(property, self->_maximum, n, policy->filter_name, METHOD);
  if (records == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_LocatorFilter_t *filter = DDSSequence_elementOf(self, i);
    // A filter without an expression cannot be lent to the presentation layer.
    if (filter == nullptr || filter->filter_expression == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bad structure");
      return DDS_RETCODE_ERROR;
    }
    // Locators are converted into the record itself, up to the list's fixed limit, so unlike the
    // expression they do not depend on the policy's memory afterwards.
    if (DDS_LocatorSeq_to_presentation_qos_policy(&filter->locators, &records[i].locators,
                                                  PRES_LOCATOR_LIST_MAX_SIZE) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_LocatorSeq_to_presentation_qos_policy failure");
      return DDS_RETCODE_ERROR;
    }
    DDS_LocatorFilterSeq_lend_expressionI(&records[i], filter->filter_expression);
  }
  return DDS_RETCODE_OK;
}

// Chooses between four cases: the sequence already views these records, there is nothing to read,
// the sequence uses lent memory, or it owns its elements. An error in either loop leaves the
// length set and the earlier elements filled.
DDS_ReturnCode_t DDS_LocatorFilterSeq_from_presentation_sequence(DDS_LocatorFilterSeq *self,
                                                                 const PRESLocatorFilterQosProperty *property) {
  static const char *const METHOD = "DDS_LocatorFilterSeq_from_presentation_sequence";
  const uint32_t n = property->_seq_length;
  // Matching buffer, maximum and length mean that the sequence already refers to the property's
  // records, so copying would be copying them onto themselves.
  if (self->_contiguous_buffer == property->_seq_buffer && self->_maximum == property->_seq_maximum &&
      self->_length == n) {
    return DDS_RETCODE_OK;
  }
  if (n == 0) {
    return DDSSequence_setLengthOrLog(self, 0, SUB, METHOD, "length to 0") ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  const DDS_Long count = static_cast<DDS_Long>(n);
  if (!DDS_LocatorFilterSeq_has_ownership(self)) {
    // The texts go into the lent contiguous buffer behind the elements: a discontiguous loan has
    // no such room.
    DDS_LocatorFilter_t *buffer = DDS_LocatorFilterSeq_get_contiguous_bufferI(self);
    if (buffer == nullptr || n > static_cast<uint32_t>(DDS_LocatorFilterSeq_get_maximum(self))) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space in sequence");
      return DDS_RETCODE_ERROR;
    }
    // Texts are packed one after another from the end of the n-th element. With lengths of 6 and
    // 4, the first starts at offset 0, the second at 6, and the cursor ends at 10.
    char *cursor = reinterpret_cast<char *>(buffer + n);
    (void)DDS_LocatorFilterSeq_set_length(self, count);
    for (uint32_t i = 0; i < n; ++i) {
      const PRESLocatorFilterProperty &record = property->_seq_buffer[i];
      DDS_LocatorFilter_t &filter = buffer[i];
      // The element points into the lent block here, not at a string of its own, so this text
      // lives as long as the block does.
      filter.filter_expression = cursor;
      // A record without text may have no buffer, so the copy is skipped rather than handing
      // memcpy a null pointer.
      if (record.filterExpression._length != 0) {
        std::memcpy(cursor, record.filterExpression._buffer, record.filterExpression._length);
      }
      cursor += record.filterExpression._length;
      if (DDS_LocatorSeq_from_presentation_qos_policy(&filter.locators, &record.locators) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_LocatorSeq_from_presentation_qos_policy failure");
        return DDS_RETCODE_ERROR;
      }
    }
    return DDS_RETCODE_OK;
  }
  // Asks for the property's maximum as the capacity, so the owned sequence keeps the same spare
  // room as its source, not just space for count elements.
  if (!DDS_LocatorFilterSeq_ensure_length(self, count, static_cast<DDS_Long>(property->_seq_maximum))) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space to store DDS_LocatorFilterSeq");
    return DDS_RETCODE_ERROR;
  }
  (void)DDS_LocatorFilterSeq_set_length(self, count);
  for (uint32_t i = 0; i < n; ++i) {
    const PRESLocatorFilterProperty &record = property->_seq_buffer[i];
    DDS_LocatorFilter_t &filter = DDS_LocatorFilterSeq_get_contiguous_bufferI(self)[i];
    const char *text = reinterpret_cast<const char *>(record.filterExpression._buffer);
    // Elements can be left over from earlier use of the sequence: one without a text gets a new
    // string, while an existing string is replaced through the string library, which handles the
    // old one.
    if (filter.filter_expression == nullptr) {
      filter.filter_expression = DDS_String_dup(text);
    } else {
      (void)DDS_String_replace(&filter.filter_expression, text);
    }
    const DDS_Long locators = record.locators.count;
    // The element's own locator list is given room for this record's count before the conversion
    // fills it.
    if (!DDS_LocatorSeq_ensure_length(&filter.locators, locators, locators)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space to store DDS_LocatorSeq");
      return DDS_RETCODE_ERROR;
    }
    if (DDS_LocatorSeq_from_presentation_qos_policy(&filter.locators, &record.locators) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_LocatorSeq_from_presentation_qos_policy failure");
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

// Makes one block laid out as the name area, then count records, then the expression room. For a
// count of 2 and an expression maximum of 99, that is 256 bytes, two records and 2 * (99 + 1) =
// 200 bytes. On failure the property is untouched.
DDS_ReturnCode_t DDS_LocatorFilterSeq_setup_presentation_qosI(const DDS_LocatorFilterSeq *,
                                                              PRESLocatorFilterQosProperty *property, DDS_Long count,
                                                              DDS_Long expression_maximum) {
  static const char *const METHOD = "DDS_LocatorFilterSeq_setup_presentation_qosI";
  // count * (record + expression + terminator) + name area, refused rather than wrapped.
  size_t bytes = 0;
  // Negative arguments are ruled out before the casts, which would turn them into huge sizes.
  // Subtracting NAME_AREA from the limit keeps the later sum of both within the 32-bit
  // _data_maximum.
  const bool sized = count >= 0 && expression_maximum >= 0 &&
                     QEXOsapiHeap_multiplySize(static_cast<size_t>(count),
                                               sizeof(PRESLocatorFilterProperty) + 1 +
                                                   static_cast<size_t>(expression_maximum),
                                               &bytes) &&
                     bytes <= UINT32_MAX - NAME_AREA;
  void *block = nullptr;
  if (!sized || QEXOsapiHeap_allocateBufferAligned(&block, bytes + NAME_AREA,
                                                   static_cast<int>(alignof(PRESLocatorFilterProperty))) == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  auto *base = static_cast<uint8_t *>(block);
  // With all bytes zero, the name area already reads as a terminated text before a name is
  // written.
  std::memset(base, 0, bytes + NAME_AREA);
  auto *records = reinterpret_cast<PRESLocatorFilterProperty *>(base + NAME_AREA);
  property->_data_buffer = base;
  property->_data_maximum = static_cast<uint32_t>(bytes + NAME_AREA);
  property->_filter_name = reinterpret_cast<char *>(base);
  property->_seq_buffer = records;
  property->_seq_maximum = static_cast<uint32_t>(count);
  property->_seq_length = 0;
  // Counts the name area and the records but not the expression room, so it is smaller than
  // _data_maximum whenever count is above zero.
  property->_data_length = static_cast<uint32_t>(NAME_AREA + static_cast<size_t>(count) * sizeof(PRESLocatorFilterProperty));
  for (DDS_Long i = 0; i < count; ++i) {
    records[i].locators.count = 0;
    records[i].filterExpression._buffer = nullptr;
    records[i].filterExpression._length = 0;
    // States how much text the record may take, although its buffer pointer is still null at this
    // point.
    records[i].filterExpression._maximum = static_cast<uint32_t>(expression_maximum);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_LocatorFilterSeq_finalize_presentation_sequenceI(PRESLocatorFilterQosProperty *property) {
  // The pointer is saved first because zeroing clears _data_buffer. Once zeroed, the property can
  // be finalized again without a second free.
  uint8_t *block = property->_data_buffer;
  zero(property);
  // The aligned release matches the aligned allocation in the setup function; the records of
  // DDS_LocatorFilterSeq_allocate_presentation_recordsI come from the heap's array allocation
  // instead.
  if (block != nullptr) QEXOsapiHeap_freeBufferAligned(block);
  return DDS_RETCODE_OK;
}
