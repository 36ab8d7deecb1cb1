/*
 * Implements a growable sequence of 32-bit integers that either owns one contiguous heap array or
 * borrows memory from its caller, as a contiguous array or as an array of element pointers. Public
 * operations start, directly or through the function they delegate to, with a null check; most
 * then initialize an unmarked sequence and test its invariants. QEXCdrLongSeq_set_maximum is the
 * one place that allocates or frees, and it refuses borrowed memory, so a loan must end with
 * QEXCdrLongSeq_unloan before the sequence can be resized or finalized. The array conversions wrap
 * the caller's array in a temporary loan and reuse the sequence copy.
 */
#include "cdr/long_seq.h"

#include <cstring>

#include "cdr/cdr_log.h"
#include "platform/heap.h"

namespace {

const QEXLogMessage kInvariantUninitialized = {QEXLog_makeId(QEXLog_MODULE_CDR, 1, 0x001),
                                               "invariant: uninitialized\n"};
const QEXLogMessage kInvariantBothBuffers = {QEXLog_makeId(QEXLog_MODULE_CDR, 1, 0x002),
                                             "invariant: both buffers are non-NULL\n"};
const QEXLogMessage kInvariantLength = {QEXLog_makeId(QEXLog_MODULE_CDR, 1, 0x003), "invariant: length > maximum\n"};
const QEXLogMessage kInvariantOwnsDiscontiguous = {
    QEXLog_makeId(QEXLog_MODULE_CDR, 1, 0x004), "invariant: sequence owns memory but has discontiguous buffer\n"};
const QEXLogMessage kInvariantNoBuffer = {QEXLog_makeId(QEXLog_MODULE_CDR, 1, 0x005),
                                          "invariant: maximum > 0 but buffer is NULL\n"};

#define SEQ_LOG_TEXT(METHOD, TEXT) \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s, TEXT)
#define SEQ_LOG(METHOD, TEMPLATE, ...) \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE, QEXLog_LEVEL_ERROR, METHOD, &(TEMPLATE), __VA_ARGS__)
#define SEQ_LOG0(METHOD, TEMPLATE) \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE, QEXLog_LEVEL_ERROR, METHOD, &(TEMPLATE))

// Lets a sequence be used without an explicit initialize call. A marker that does not match causes
// the whole struct to be cleared, buffer pointers included, so the marker must stay intact while
// the sequence holds memory.
void initializeIfNeeded(QEXCdrLongSeq *self) {
  if (self->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) {
    QEXCdrLongSeq_initialize(self);
  }
}

// The marker is tested first because the other members mean nothing without it. For self it has
// just been ensured by initializeIfNeeded, so that test matters for a const source, which cannot
// be initialized on the way in.
bool checkInvariants(const QEXCdrLongSeq *self, const char *method) {
  if (self->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) {
    SEQ_LOG0(method, kInvariantUninitialized);
    return false;
  }
  if (self->_contiguous_buffer != nullptr && self->_discontiguous_buffer != nullptr) {
    SEQ_LOG0(method, kInvariantBothBuffers);
    return false;
  }
  if (self->_length > self->_maximum) {
    SEQ_LOG0(method, kInvariantLength);
    return false;
  }
  if (self->_owned && self->_discontiguous_buffer != nullptr) {
    SEQ_LOG0(method, kInvariantOwnsDiscontiguous);
    return false;
  }
  // Only a sequence with maximum 0 may have no buffer. This lets elementAt pick the discontiguous
  // buffer whenever the contiguous one is null, without a further null check.
  if (self->_maximum > 0 && self->_contiguous_buffer == nullptr && self->_discontiguous_buffer == nullptr) {
    SEQ_LOG0(method, kInvariantNoBuffer);
    return false;
  }
  return true;
}

// Hides the two storage forms from the callers. The index is not checked here; callers keep it
// below the length or maximum.
int32_t *elementAt(QEXCdrLongSeq *self, uint32_t i) {
  return self->_contiguous_buffer != nullptr ? &self->_contiguous_buffer[i] : self->_discontiguous_buffer[i];
}
const int32_t *elementAt(const QEXCdrLongSeq *self, uint32_t i) {
  return self->_contiguous_buffer != nullptr ? &self->_contiguous_buffer[i] : self->_discontiguous_buffer[i];
}

// Expands to several statements and uses a variable named self, so it must stand as a statement of
// its own and not as the body of an unbraced if. FAIL is what the enclosing function returns on
// failure: 0 or nullptr.
#define SEQ_ENTER(METHOD, FAIL)                                                  \
  QEXCdr_precondition(METHOD, self == nullptr, return FAIL);                     \
  initializeIfNeeded(self);                                                      \
  if (!checkInvariants(self, METHOD)) return FAIL

}  // namespace

// Overwrites the members without freeing anything, so a sequence that still owns a buffer has to
// be finalized first. The result is empty and owned, which allows both growing and taking a loan.
int QEXCdrLongSeq_initialize(QEXCdrLongSeq *self) {
  QEXCdr_precondition("QEXCdrLongSeq_initialize", self == nullptr, return 0);
  memset(self, 0, sizeof(*self));
  self->_owned = 1;
  self->_sequence_init = QEX_CDR_SEQUENCE_MAGIC_NUMBER;
  self->_elementPointersAllocation = 1;
  self->_elementAllocParams[0] = 0;
  self->_elementAllocParams[1] = 1;
  self->_elementDeallocParams[0] = 1;
  self->_elementDeallocParams[1] = 1;
  // The largest int32_t, which is also the most that the signed size parameters can express.
  self->_absolute_maximum = 0x7FFFFFFF;
  return 1;
}

// Setting the maximum to 0 frees the owned buffer. A second call finds the maximum already 0 and
// succeeds without doing anything, while a sequence holding a loan is refused and returns 0.
int QEXCdrLongSeq_finalize(QEXCdrLongSeq *self) {
  QEXCdr_precondition("QEXCdrLongSeq_finalize", self == nullptr, return 0);
  return QEXCdrLongSeq_set_maximum(self, 0);
}

// self is not const, here and in the other getters, because the entry check may initialize the
// sequence.
uint32_t QEXCdrLongSeq_get_maximum(QEXCdrLongSeq *self) {
  SEQ_ENTER("QEXCdrLongSeq_get_maximum", 0);
  return self->_maximum;
}

uint32_t QEXCdrLongSeq_get_length(QEXCdrLongSeq *self) {
  SEQ_ENTER("QEXCdrLongSeq_get_length", 0);
  return self->_length;
}

// Changes only the count and never allocates: with maximum 4, a length of 4 is accepted and 5 is
// refused. QEXCdrLongSeq_ensure_length is the variant that can grow.
int QEXCdrLongSeq_set_length(QEXCdrLongSeq *self, int32_t newLength) {
  SEQ_ENTER("QEXCdrLongSeq_set_length", 0);
  if (newLength < 0 || static_cast<uint32_t>(newLength) > self->_maximum) {
    SEQ_LOG("QEXCdrLongSeq_set_length", QEXCdrLog_SEQUENCE_SET_LENGTH_dd, static_cast<int>(self->_maximum),
            newLength);
    return 0;
  }
  self->_length = static_cast<uint32_t>(newLength);
  return 1;
}

int QEXCdrLongSeq_set_maximum(QEXCdrLongSeq *self, int32_t newMax) {
  static const char *const METHOD = "QEXCdrLongSeq_set_maximum";
  SEQ_ENTER(METHOD, 0);
  if (newMax < 0) {
    SEQ_LOG_TEXT(METHOD, "max size must be positive");
    return 0;
  }
  if (!self->_owned) {
    SEQ_LOG_TEXT(METHOD, "buffer must not be loaned");
    return 0;
  }
  if (self->_discontiguous_buffer != nullptr) {
    SEQ_LOG_TEXT(METHOD, "discontiguous buffer is not NULL!");
    return 0;
  }
  if (static_cast<uint32_t>(newMax) == self->_maximum) {
    return 1;
  }
  if (self->_length > 0 && self->_contiguous_buffer == nullptr) {
    SEQ_LOG_TEXT(METHOD, "inconsistent buffer state");
    return 0;
  }
  // The new array is obtained before the old one is touched, so a failed allocation leaves the
  // sequence as it was. For newMax 0 nothing is allocated and the pointer stays null.
  int32_t *buffer = nullptr;
  if (newMax > 0 && QEXOsapiHeap_allocateArray(&buffer, static_cast<size_t>(newMax), "T") == nullptr) {
    SEQ_LOG(METHOD, QEX_LOG_MALLOC_FAILURE_l, static_cast<unsigned long>(newMax) * sizeof(int32_t));
    return 0;
  }
  // Shrinking cuts off the tail: with length 5 and a new maximum of 3, the first three elements
  // survive and the length becomes 3. When growing, the length stays the same.
  uint32_t keep = self->_length < static_cast<uint32_t>(newMax) ? self->_length : static_cast<uint32_t>(newMax);
  if (keep > 0) {
    memcpy(buffer, self->_contiguous_buffer, keep * sizeof(int32_t));
  }
  if (self->_contiguous_buffer != nullptr) {
    QEXOsapiHeap_freeArray(self->_contiguous_buffer);
  }
  self->_contiguous_buffer = buffer;
  self->_maximum = static_cast<uint32_t>(newMax);
  self->_length = keep;
  return 1;
}

int QEXCdrLongSeq_ensure_length(QEXCdrLongSeq *self, int32_t length, int32_t maximum) {
  static const char *const METHOD = "QEXCdrLongSeq_ensure_length";
  SEQ_ENTER(METHOD, 0);
  if (length < 0 || maximum < length) {
    SEQ_LOG(METHOD, QEXCdrLog_SEQUENCE_SET_LENGTH_dd, maximum, length);
    return 0;
  }
  // Reallocates only if the length does not fit, and then to the full maximum asked for. With a
  // capacity of 4, a call with (6, 16) grows to 16, but (3, 16) keeps the 4.
  if (self->_maximum < static_cast<uint32_t>(length)) {
    if (!self->_owned) {
      SEQ_LOG_TEXT(METHOD, "owner");
      return 0;
    }
    if (!QEXCdrLongSeq_set_maximum(self, maximum)) {
      return 0;
    }
  }
  return QEXCdrLongSeq_set_length(self, length);
}

int QEXCdrLongSeq_copy_no_alloc(QEXCdrLongSeq *self, const QEXCdrLongSeq *source) {
  static const char *const METHOD = "QEXCdrLongSeq_copy_no_alloc";
  SEQ_ENTER(METHOD, 0);
  QEXCdr_precondition(METHOD, source == nullptr, return 0);
  if (!checkInvariants(source, METHOD)) {
    return 0;
  }
  // A source that is too long fails in either case; this test only gives borrowed storage its own
  // log message.
  if (!self->_owned && self->_maximum < source->_length) {
    SEQ_LOG_TEXT(METHOD, "owner");
    return 0;
  }
  if (source->_length > self->_maximum) {
    SEQ_LOG(METHOD, QEXCdrLog_SEQUENCE_SET_LENGTH_dd, static_cast<int>(self->_maximum),
            static_cast<int>(source->_length));
    return 0;
  }
  self->_length = source->_length;
  // Copies element by element because either side may be discontiguous, where a block copy would
  // not work.
  for (uint32_t i = 0; i < source->_length; ++i) {
    *elementAt(self, i) = *elementAt(source, i);
  }
  return 1;
}

int QEXCdrLongSeq_copy(QEXCdrLongSeq *self, const QEXCdrLongSeq *source) {
  static const char *const METHOD = "QEXCdrLongSeq_copy";
  SEQ_ENTER(METHOD, 0);
  QEXCdr_precondition(METHOD, source == nullptr, return 0);
  if (self->_maximum < source->_length) {
    if (!self->_owned) {
      SEQ_LOG_TEXT(METHOD, "owner");
      return 0;
    }
    // Grows to the source's maximum, not just its length: a source with length 3 and maximum 10
    // leaves this sequence with room for 10. The old elements are carried over, then overwritten
    // by the copy.
    if (!QEXCdrLongSeq_set_maximum(self, static_cast<int32_t>(source->_maximum))) {
      return 0;
    }
  }
  return QEXCdrLongSeq_copy_no_alloc(self, source);
}

int32_t QEXCdrLongSeq_get(QEXCdrLongSeq *self, int32_t index) {
  static const char *const METHOD = "QEXCdrLongSeq_get";
  SEQ_ENTER(METHOD, 0);
  if (index < 0 || static_cast<uint32_t>(index) >= self->_length) {
    SEQ_LOG0(METHOD, QEXCdrLog_SEQUENCE_INDEX_OUT_OF_BOUNDS);
    // An index out of range yields the first element, or 0 if the sequence is empty, so the value
    // alone does not reveal the error. QEXCdrLongSeq_get_reference returns null instead.
    return self->_length > 0 ? *elementAt(self, 0) : 0;
  }
  return *elementAt(self, static_cast<uint32_t>(index));
}

int32_t *QEXCdrLongSeq_get_reference(QEXCdrLongSeq *self, int32_t index) {
  static const char *const METHOD = "QEXCdrLongSeq_get_reference";
  SEQ_ENTER(METHOD, nullptr);
  if (index < 0 || static_cast<uint32_t>(index) >= self->_length) {
    SEQ_LOG0(METHOD, QEXCdrLog_SEQUENCE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  return elementAt(self, static_cast<uint32_t>(index));
}

// Null for an empty sequence without storage and also for a discontiguous loan, so null does not
// mean that there are no elements.
int32_t *QEXCdrLongSeq_get_contiguous_bufferI(QEXCdrLongSeq *self) {
  SEQ_ENTER("QEXCdrLongSeq_get_contiguous_bufferI", nullptr);
  return self->_contiguous_buffer;
}
int32_t *QEXCdrLongSeq_get_contiguous_buffer(QEXCdrLongSeq *self) {
  return QEXCdrLongSeq_get_contiguous_bufferI(self);
}
int32_t **QEXCdrLongSeq_get_discontiguous_bufferI(QEXCdrLongSeq *self) {
  SEQ_ENTER("QEXCdrLongSeq_get_discontiguous_bufferI", nullptr);
  return self->_discontiguous_buffer;
}
int32_t **QEXCdrLongSeq_get_discontiguous_buffer(QEXCdrLongSeq *self) {
  return QEXCdrLongSeq_get_discontiguous_bufferI(self);
}

namespace {

// Common part of both loan functions, each of which passes null for the buffer form it does not
// use; this keeps the rule that the two buffers are never both set.
int loan(QEXCdrLongSeq *self, int32_t *contiguous, int32_t **discontiguous, int32_t length, int32_t maximum,
         const char *method) {
  SEQ_ENTER(method, 0);
  // A maximum of 0 means that no owned array is held, so storing the borrowed pointer cannot lose
  // one.
  if (self->_maximum != 0) {
    SEQ_LOG_TEXT(method, "max size must be 0");
    return 0;
  }
  if (length < 0 || maximum < 0) {
    SEQ_LOG_TEXT(method, "negative argument");
    return 0;
  }
  if (maximum < length) {
    SEQ_LOG(method, QEXCdrLog_SEQUENCE_SET_LENGTH_dd, maximum, length);
    return 0;
  }
  if (contiguous == nullptr && discontiguous == nullptr && maximum > 0) {
    SEQ_LOG_TEXT(method, "NULL buffer can't have non-zero maximum");
    return 0;
  }
  self->_contiguous_buffer = contiguous;
  self->_discontiguous_buffer = discontiguous;
  self->_maximum = static_cast<uint32_t>(maximum);
  self->_length = static_cast<uint32_t>(length);
  // From here on resizing is refused, so the caller's memory is never freed by the sequence. This
  // holds even for a loan with maximum 0, which needs an unloan too.
  self->_owned = 0;
  return 1;
}

}  // namespace

int QEXCdrLongSeq_loan_contiguous(QEXCdrLongSeq *self, int32_t *buffer, int32_t length, int32_t maximum) {
  return loan(self, buffer, nullptr, length, maximum, "QEXCdrLongSeq_loan_contiguous");
}

int QEXCdrLongSeq_loan_discontiguous(QEXCdrLongSeq *self, int32_t **buffer, int32_t length, int32_t maximum) {
  return loan(self, nullptr, buffer, length, maximum, "QEXCdrLongSeq_loan_discontiguous");
}

// Forgets the borrowed memory without freeing it and restores the empty, owned state. Owned
// sequences are refused, since clearing their pointer would leak the array.
int QEXCdrLongSeq_unloan(QEXCdrLongSeq *self) {
  static const char *const METHOD = "QEXCdrLongSeq_unloan";
  SEQ_ENTER(METHOD, 0);
  if (self->_owned) {
    SEQ_LOG_TEXT(METHOD, "buffer must be loaned");
    return 0;
  }
  self->_contiguous_buffer = nullptr;
  self->_discontiguous_buffer = nullptr;
  self->_maximum = 0;
  self->_length = 0;
  self->_owned = 1;
  return 1;
}

int QEXCdrLongSeq_has_ownership(QEXCdrLongSeq *self) {
  SEQ_ENTER("QEXCdrLongSeq_has_ownership", 0);
  return self->_owned;
}

int QEXCdrLongSeq_from_array(QEXCdrLongSeq *self, const int32_t *array, int32_t length) {
  static const char *const METHOD = "QEXCdrLongSeq_from_array";
  SEQ_ENTER(METHOD, 0);
  // A temporary header around the caller's array, which lets the normal copy do the work. The
  // const_cast holds because the copy only reads from its source.
  QEXCdrLongSeq borrowed;
  QEXCdrLongSeq_initialize(&borrowed);
  if (!QEXCdrLongSeq_loan_contiguous(&borrowed, const_cast<int32_t *>(array), length, length)) {
    SEQ_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "loan contiguous array");
    return 0;
  }
  int ok = QEXCdrLongSeq_copy(self, &borrowed);
  if (!ok) {
    SEQ_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "copying array sequence");
  }
  if (!QEXCdrLongSeq_unloan(&borrowed)) {
    SEQ_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "unloan contiguous array");
  }
  return ok;
}

int QEXCdrLongSeq_to_array(QEXCdrLongSeq *self, int32_t *array, int32_t length) {
  static const char *const METHOD = "QEXCdrLongSeq_to_array";
  SEQ_ENTER(METHOD, 0);
  QEXCdrLongSeq borrowed;
  QEXCdrLongSeq_initialize(&borrowed);
  // Starts with length 0 and the array size as maximum. The copy then fails if the sequence has
  // more elements than the array, instead of writing past its end.
  if (!QEXCdrLongSeq_loan_contiguous(&borrowed, array, 0, length)) {
    SEQ_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "loan contiguous array");
    return 0;
  }
  int ok = QEXCdrLongSeq_copy_no_alloc(&borrowed, self);
  if (!ok) {
    SEQ_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "copying array sequence");
  }
  if (!QEXCdrLongSeq_unloan(&borrowed)) {
    SEQ_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "unloan contiguous array");
  }
  return ok;
}

int QEXCdrLongSeq_get_read_tokenI(QEXCdrLongSeq *self, void **token1, void **token2) {
  static const char *const METHOD = "QEXCdrLongSeq_get_read_tokenI";
  SEQ_ENTER(METHOD, 0);
  if (token1 == nullptr || token2 == nullptr) {
    SEQ_LOG_TEXT(METHOD, "token (NULL)");
    return 0;
  }
  *token1 = self->_read_token1;
  *token2 = self->_read_token2;
  return 1;
}

// Stores two opaque pointers that nothing here dereferences or frees; they are null after
// initialization.
int QEXCdrLongSeq_set_read_tokenI(QEXCdrLongSeq *self, void *token1, void *token2) {
  SEQ_ENTER("QEXCdrLongSeq_set_read_tokenI", 0);
  self->_read_token1 = token1;
  self->_read_token2 = token2;
  return 1;
}

// Allowed only while the maximum is 0, so the policy cannot change under existing storage. The
// allocation flag and the first deallocation parameter are set together to stay in agreement, and
// any nonzero argument is stored as 1.
int QEXCdrLongSeq_set_element_pointers_allocation(QEXCdrLongSeq *self, int allocatePointers) {
  static const char *const METHOD = "QEXCdrLongSeq_set_element_pointers_allocation";
  SEQ_ENTER(METHOD, 0);
  if (self->_maximum != 0) {
    SEQ_LOG_TEXT(METHOD,
                 "Pointers allocation policy can be configured only when the maximum size of the sequence is 0");
    return 0;
  }
  self->_elementPointersAllocation = allocatePointers ? 1 : 0;
  self->_elementDeallocParams[0] = allocatePointers ? 1 : 0;
  return 1;
}

int QEXCdrLongSeq_get_element_pointers_allocation(QEXCdrLongSeq *self) {
  SEQ_ENTER("QEXCdrLongSeq_get_element_pointers_allocation", 0);
  return self->_elementPointersAllocation;
}
