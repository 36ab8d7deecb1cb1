// The sequence template of the TypeObject records. Every family QEXCdrTypeObject<T>Seq is the
// common sequence header of the CDR layer and nothing more; its 27 operations are written once here,
// over the element type and its three value operations, and each family's operations are named
// functions that call them (QEX_CDR_TYPE_OBJECT_SEQUENCE_DECLARE in headers,
// QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE in one source file).
//
// Lengths and maxima are kept as the header's unsigned 32-bit fields and passed and returned as
// signed 32-bit values; a negative value is refused where an operation checks it.
//
// Element failures are not swallowed: a slot that cannot be initialized makes set_maximum fail with
// the sequence as it was, and an element that cannot be copied makes the copy fail (the destination
// stays finalizable). Growing or shrinking moves the kept elements into the new buffer as they are,
// so nothing a kept element holds (its own lists, names, annotations) is lost on the way.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cdr/cdr_log.h"
#include "cdr/sequence_header.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "korvane/types/type_object_sequence.h"

// The submodule bit under which the TypeObject code of the CDR module logs.
constexpr uint32_t QEXCdrLog_SUBMODULE_TYPE_OBJECT = 0x4;

// The log names of one family's operations ("<Family>_<operation>").
struct QEXCdrTypeObjectSequenceNames {
  const char *copy;
  const char *copy_no_alloc;
  const char *copy_no_allocI;
  const char *ensure_length;
  const char *from_array;
  const char *get;
  const char *get_contiguous_bufferI;
  const char *get_discontiguous_bufferI;
  const char *get_length;
  const char *get_maximum;
  const char *get_read_tokenI;
  const char *get_reference;
  const char *has_ownership;
  const char *initialize;
  const char *loan_contiguous;
  const char *loan_discontiguous;
  const char *set_element_pointers_allocation;
  const char *set_length;
  const char *set_maximum;
  const char *set_read_tokenI;
  const char *to_array;
  const char *unloan;
};

namespace qex_cdr_type_object_sequence {

#define QEX_TOSEQ_LOG(METHOD, ...) \
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_TYPE_OBJECT, QEXLog_LEVEL_ERROR, (METHOD), __VA_ARGS__)

// The empty owning state that initialization writes; the three flags the families do not read keep
// what they held.
inline void resetRecord(QEXCdrSequenceHeader *h) { QEXCdrSequenceHeader_reset(h); }

inline void initializeIfRaw(QEXCdrSequenceHeader *h) {
  if (h->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) {
    resetRecord(h);
  }
}

// The template value of the local sequences of from_array and to_array.
inline QEXCdrSequenceHeader templateRecord() {
  QEXCdrSequenceHeader h{};
  resetRecord(&h);
  h._elementAllocParams = {true, false, true};
  h._elementDeallocParams = {true, true};
  return h;
}

// The element count of a source: a record without the marker counts as empty.
inline uint32_t sourceLength(const QEXCdrSequenceHeader *h) {
  return h->_sequence_init == QEX_CDR_SEQUENCE_MAGIC_NUMBER ? h->_length : 0;
}

bool checkInvariants(const QEXCdrSequenceHeader *h, const char *method);

template <typename T, bool (*Initialize)(T *, bool, bool), bool (*Copy)(T *, const T *), void (*Finalize)(T *, bool)>
struct Ops {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved between buffers as they are");

  static T *contiguous(const QEXCdrSequenceHeader *h) { return static_cast<T *>(h->_contiguous_buffer); }
  static T **discontiguous(const QEXCdrSequenceHeader *h) {
    return reinterpret_cast<T **>(h->_discontiguous_buffer);
  }
  // The slot of element i, whichever buffer holds it (null for an absent loaned element).
  static T *slot(const QEXCdrSequenceHeader *h, uint32_t i) {
    if (h->_discontiguous_buffer != nullptr) {
      return discontiguous(h)[i];
    }
    return h->_contiguous_buffer != nullptr ? &contiguous(h)[i] : nullptr;
  }

  // The length or the maximum: 0 for a null sequence; a raw record is initialized first.
  static int32_t readCount(QEXCdrSequenceHeader *h, uint32_t QEXCdrSequenceHeader::*field, const char *method) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ADD_FAILURE_s, "self");
      return 0;
    }
    initializeIfRaw(h);
    (void)checkInvariants(h, method);
    return static_cast<int32_t>(h->*field);
  }
  static int32_t get_length(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    return readCount(h, &QEXCdrSequenceHeader::_length, n.get_length);
  }
  static int32_t get_maximum(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    return readCount(h, &QEXCdrSequenceHeader::_maximum, n.get_maximum);
  }

  static bool initialize(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.initialize, &QEX_LOG_ADD_FAILURE_s, "self");
      return false;
    }
    resetRecord(h);
    return true;
  }

  static bool set_length(QEXCdrSequenceHeader *h, int32_t length, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.set_length, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    initializeIfRaw(h);
    if (!checkInvariants(h, n.set_length)) {
      return false;
    }
    if (length < 0 || static_cast<uint32_t>(length) > h->_maximum) {
      QEX_TOSEQ_LOG(n.set_length, &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(h->_maximum),
                    static_cast<int>(length));
      return false;
    }
    h->_length = static_cast<uint32_t>(length);
    return checkInvariants(h, n.set_length);
  }

  static bool set_maximum(QEXCdrSequenceHeader *h, int32_t newMaximum, const QEXCdrTypeObjectSequenceNames &n) {
    const char *method = n.set_maximum;
    if (h == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ADD_FAILURE_s, "self");
      return false;
    }
    initializeIfRaw(h);
    if (!checkInvariants(h, method)) {
      return false;
    }
    if (newMaximum < 0) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "max size must be positive");
      return false;
    }
    if (!h->_owned) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "buffer must not be loaned");
      return false;
    }
    if (h->_discontiguous_buffer != nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "discontiguous buffer is not NULL!");
      return false;
    }
    const uint32_t newMax = static_cast<uint32_t>(newMaximum);
    const uint32_t oldMax = h->_maximum;
    if (newMax == oldMax) {
      return true;
    }
    const uint32_t kept = h->_length < newMax ? h->_length : newMax;
    T *old = contiguous(h);
    if (kept > 0 && old == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "inconsistent buffer state");
      return false;
    }
    T *fresh = nullptr;
    if (newMax > 0) {
      if (QEXOsapiHeap_allocateArray(&fresh, newMax, "T") == nullptr) {
        QEX_TOSEQ_LOG(method, &QEX_LOG_MALLOC_FAILURE_l,
                      static_cast<unsigned long>(newMax) * static_cast<unsigned long>(sizeof(T)));
        return false;
      }
      if (kept > 0) {
        memcpy(static_cast<void *>(fresh), static_cast<const void *>(old), static_cast<size_t>(kept) * sizeof(T));
      }
      for (uint32_t i = kept; i < newMax; ++i) {
        if (!Initialize(&fresh[i], h->_elementAllocParams.allocate_pointers, true)) {
          // The slots made so far (the failed one included, which is zeroed or partly set up) are
          // released again; the kept elements still belong to the old buffer.
          for (uint32_t j = kept; j <= i; ++j) {
            Finalize(&fresh[j], h->_elementDeallocParams.delete_pointers);
          }
          QEXOsapiHeap_freeArray(fresh);
          QEX_TOSEQ_LOG(method, &QEX_LOG_INIT_FAILURE_s, "element");
          return false;
        }
      }
    }
    h->_contiguous_buffer = fresh;
    h->_maximum = newMax;
    h->_length = kept;
    if (old != nullptr) {
      for (uint32_t i = kept; i < oldMax; ++i) {
        Finalize(&old[i], h->_elementDeallocParams.delete_pointers);
      }
      QEXOsapiHeap_freeArray(old);
    }
    return checkInvariants(h, method);
  }

  static bool finalize(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    return set_maximum(h, 0, n);
  }

  static bool copy_no_allocI(QEXCdrSequenceHeader *dst, const QEXCdrSequenceHeader *src,
                             const QEXCdrTypeObjectSequenceNames &n) {
    const uint32_t count = sourceLength(src);
    if (!set_length(dst, static_cast<int32_t>(count), n)) {
      QEX_TOSEQ_LOG(n.copy_no_allocI, &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(dst->_maximum),
                    static_cast<int>(count));
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      T *to = slot(dst, i);
      const T *from = slot(src, i);
      if (to == nullptr || from == nullptr || !Copy(to, from)) {
        QEX_TOSEQ_LOG(n.copy_no_allocI, &QEX_LOG_ANY_FAILURE_s, "copy element");
        return false;
      }
    }
    return checkInvariants(dst, n.copy_no_allocI);
  }

  // The arguments of the two copies: both present; a raw destination is initialized.
  static bool copyArguments(QEXCdrSequenceHeader *dst, const QEXCdrSequenceHeader *src, const char *method) {
    if (dst == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    if (src == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "src");
      return false;
    }
    initializeIfRaw(dst);
    return true;
  }

  static bool copy_no_alloc(QEXCdrSequenceHeader *dst, const QEXCdrSequenceHeader *src,
                            const QEXCdrTypeObjectSequenceNames &n) {
    if (!copyArguments(dst, src, n.copy_no_alloc)) {
      return false;
    }
    if (!dst->_owned && sourceLength(src) > dst->_maximum) {
      QEX_TOSEQ_LOG(n.copy_no_alloc, &QEX_LOG_ANY_FAILURE_s, "owner");
      return false;
    }
    if (!checkInvariants(dst, n.copy_no_alloc)) {
      return false;
    }
    return copy_no_allocI(dst, src, n);
  }

  static QEXCdrSequenceHeader *copy(QEXCdrSequenceHeader *dst, const QEXCdrSequenceHeader *src,
                                    const QEXCdrTypeObjectSequenceNames &n) {
    if (!copyArguments(dst, src, n.copy) || !checkInvariants(dst, n.copy)) {
      return nullptr;
    }
    if (dst->_maximum < sourceLength(src) &&
        !set_maximum(dst, static_cast<int32_t>(src->_maximum), n)) {
      return nullptr;
    }
    if (!copy_no_alloc(dst, src, n) || !checkInvariants(dst, n.copy)) {
      return nullptr;
    }
    return dst;
  }

  static bool ensure_length(QEXCdrSequenceHeader *h, int32_t length, int32_t maximum,
                            const QEXCdrTypeObjectSequenceNames &n) {
    const char *method = n.ensure_length;
    if (h == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    if (length > maximum) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(maximum), static_cast<int>(length));
      return false;
    }
    const int32_t current = get_maximum(h, n);
    if (current >= length) {
      if (!set_length(h, length, n)) {
        QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "set length");
        return false;
      }
      return true;
    }
    if (!h->_owned) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "owner");
      return false;
    }
    if (!set_maximum(h, maximum, n)) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(current), static_cast<int>(maximum));
      return false;
    }
    if (!set_length(h, length, n)) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "set length");
      return false;
    }
    return true;
  }

  static T get(QEXCdrSequenceHeader *h, int32_t index, const QEXCdrTypeObjectSequenceNames &n) {
    T value;
    memset(static_cast<void *>(&value), 0, sizeof(T));
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.get, &QEX_LOG_ADD_FAILURE_s, "self");
      return value;
    }
    initializeIfRaw(h);
    (void)checkInvariants(h, n.get);
    uint32_t i = static_cast<uint32_t>(index);
    if (index < 0 || i >= h->_length) {
      QEX_TOSEQ_LOG(n.get, &QEX_LOG_ASSERT_FAILURE_s, "index out of bounds");
      // Element 0 stands in for a bad index while there is one; an empty sequence gives a zeroed
      // element, never a read of storage that is not there.
      if (h->_length == 0) {
        return value;
      }
      i = 0;
    }
    const T *from = slot(h, i);
    if (from != nullptr) {
      memcpy(static_cast<void *>(&value), static_cast<const void *>(from), sizeof(T));
    }
    return value;
  }

  static T *get_reference(QEXCdrSequenceHeader *h, int32_t index, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.get_reference, &QEX_LOG_ANY_FAILURE_s, "self");
      return nullptr;
    }
    initializeIfRaw(h);
    (void)checkInvariants(h, n.get_reference);
    if (index < 0 || static_cast<uint32_t>(index) >= h->_length) {
      QEX_TOSEQ_LOG(n.get_reference, &QEX_LOG_ASSERT_FAILURE_s, "index out of bounds");
      return nullptr;
    }
    return slot(h, static_cast<uint32_t>(index));
  }

  static T *get_contiguous_buffer(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.get_contiguous_bufferI, &QEX_LOG_ANY_FAILURE_s, "self");
      return nullptr;
    }
    initializeIfRaw(h);
    if (!checkInvariants(h, n.get_contiguous_bufferI)) {
      return nullptr;
    }
    return contiguous(h);
  }

  static T **get_discontiguous_buffer(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.get_discontiguous_bufferI, &QEX_LOG_ANY_FAILURE_s, "self");
      return nullptr;
    }
    initializeIfRaw(h);
    if (!checkInvariants(h, n.get_discontiguous_bufferI)) {
      return nullptr;
    }
    return discontiguous(h);
  }

  static void get_read_tokenI(QEXCdrSequenceHeader *h, void **token1, void **token2,
                              const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.get_read_tokenI, &QEX_LOG_ADD_FAILURE_s, "self");
      return;
    }
    initializeIfRaw(h);
    (void)checkInvariants(h, n.get_read_tokenI);
    if (token1 == nullptr || token2 == nullptr) {
      QEX_TOSEQ_LOG(n.get_read_tokenI, &QEX_LOG_GET_FAILURE_s, "token (NULL)");
      return;
    }
    *token1 = h->_read_token1;
    *token2 = h->_read_token2;
  }

  static void set_read_tokenI(QEXCdrSequenceHeader *h, void *token1, void *token2,
                              const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.set_read_tokenI, &QEX_LOG_ADD_FAILURE_s, "self");
      return;
    }
    initializeIfRaw(h);
    (void)checkInvariants(h, n.set_read_tokenI);
    h->_read_token1 = token1;
    h->_read_token2 = token2;
  }

  static bool has_ownership(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.has_ownership, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    initializeIfRaw(h);
    (void)checkInvariants(h, n.has_ownership);
    return h->_owned;
  }

  // The two loans: the buffer goes into *field (the contiguous or the discontiguous one).
  static bool loan(QEXCdrSequenceHeader *h, void *buffer, bool contiguousBuffer, int32_t length, int32_t maximum,
                   const char *method) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    initializeIfRaw(h);
    if (!checkInvariants(h, method)) {
      return false;
    }
    if (h->_maximum != 0) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "max size must be 0");
      return false;
    }
    if (length < 0 || maximum < 0) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "negative argument");
      return false;
    }
    if (length > maximum) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(maximum), static_cast<int>(length));
      return false;
    }
    if (maximum > 0 && buffer == nullptr) {
      QEX_TOSEQ_LOG(method, &QEX_LOG_ASSERT_FAILURE_s, "NULL buffer can't have non-zero maximum");
      return false;
    }
    if (contiguousBuffer) {
      h->_contiguous_buffer = buffer;
    } else {
      h->_discontiguous_buffer = static_cast<void **>(buffer);
    }
    h->_length = static_cast<uint32_t>(length);
    h->_maximum = static_cast<uint32_t>(maximum);
    h->_owned = false;
    return checkInvariants(h, method);
  }

  static bool unloan(QEXCdrSequenceHeader *h, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.unloan, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    initializeIfRaw(h);
    if (!checkInvariants(h, n.unloan)) {
      return false;
    }
    if (h->_owned) {
      QEX_TOSEQ_LOG(n.unloan, &QEX_LOG_ASSERT_FAILURE_s, "buffer must be loaned");
      return false;
    }
    h->_contiguous_buffer = nullptr;
    h->_discontiguous_buffer = nullptr;
    h->_maximum = 0;
    h->_length = 0;
    h->_owned = true;
    return checkInvariants(h, n.unloan);
  }

  static bool set_element_pointers_allocation(QEXCdrSequenceHeader *h, bool flag,
                                              const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.set_element_pointers_allocation, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    if (h->_maximum > 0) {
      QEX_TOSEQ_LOG(n.set_element_pointers_allocation, &QEX_LOG_ASSERT_FAILURE_s,
                    "Pointers allocation policy can be configured only when the maximum size of the sequence is 0");
      return false;
    }
    h->_elementAllocParams.allocate_pointers = flag;
    h->_elementDeallocParams.delete_pointers = flag;
    return true;
  }

  static bool get_element_pointers_allocation(const QEXCdrSequenceHeader *h) {
    return h != nullptr && h->_elementAllocParams.allocate_pointers;
  }

  static bool from_array(QEXCdrSequenceHeader *h, const T *array, int32_t length,
                         const QEXCdrTypeObjectSequenceNames &n) {
    QEXCdrSequenceHeader arraySeq = templateRecord();
    // The local sequence only reads the array: copy takes its elements as a source.
    if (!loan(&arraySeq, const_cast<T *>(array), true, length, length, n.loan_contiguous)) {
      QEX_TOSEQ_LOG(n.from_array, &QEX_LOG_ANY_FAILURE_s, "loan contiguous array");
      return false;
    }
    if (copy(h, &arraySeq, n) == nullptr) {
      QEX_TOSEQ_LOG(n.from_array, &QEX_LOG_ANY_FAILURE_s, "copying array sequence");
      return false;
    }
    if (!unloan(&arraySeq, n)) {
      QEX_TOSEQ_LOG(n.from_array, &QEX_LOG_ANY_FAILURE_s, "unloan contiguous array");
    }
    return true;
  }

  static bool to_array(QEXCdrSequenceHeader *h, T *array, int32_t length, const QEXCdrTypeObjectSequenceNames &n) {
    if (h == nullptr) {
      QEX_TOSEQ_LOG(n.to_array, &QEX_LOG_ANY_FAILURE_s, "self");
      return false;
    }
    QEXCdrSequenceHeader arraySeq = templateRecord();
    if (!loan(&arraySeq, array, true, length, length, n.loan_contiguous)) {
      QEX_TOSEQ_LOG(n.to_array, &QEX_LOG_ANY_FAILURE_s, "loan contiguous array");
      return false;
    }
    bool copied = copy_no_allocI(&arraySeq, h, n);
    if (!copied) {
      QEX_TOSEQ_LOG(n.to_array, &QEX_LOG_ANY_FAILURE_s, "copying array sequence");
    }
    if (!unloan(&arraySeq, n)) {
      QEX_TOSEQ_LOG(n.to_array, &QEX_LOG_ANY_FAILURE_s, "unloan contiguous array");
    }
    return copied;
  }
};

#undef QEX_TOSEQ_LOG

}  // namespace qex_cdr_type_object_sequence

// Defines the 27 operations of family FAMILY over the value operations of ELEMENT
// (ELEMENT##_initialize_ex, ELEMENT##_copy and ELEMENT##_finalize_ex).
#define QEX_CDR_TYPE_OBJECT_SEQUENCE_DEFINE(FAMILY, ELEMENT)                                            \
  namespace {                                                                                           \
  using FAMILY##_Ops = qex_cdr_type_object_sequence::Ops<ELEMENT, &ELEMENT##_initialize_ex, &ELEMENT##_copy, \
                                                         &ELEMENT##_finalize_ex>;                             \
  constexpr QEXCdrTypeObjectSequenceNames FAMILY##_names = {                                            \
      #FAMILY "_copy", #FAMILY "_copy_no_alloc", #FAMILY "_copy_no_allocI", #FAMILY "_ensure_length",   \
      #FAMILY "_from_array", #FAMILY "_get", #FAMILY "_get_contiguous_bufferI",                         \
      #FAMILY "_get_discontiguous_bufferI", #FAMILY "_get_length", #FAMILY "_get_maximum",              \
      #FAMILY "_get_read_tokenI", #FAMILY "_get_reference", #FAMILY "_has_ownership",                   \
      #FAMILY "_initialize", #FAMILY "_loan_contiguous", #FAMILY "_loan_discontiguous",                 \
      #FAMILY "_set_element_pointers_allocation", #FAMILY "_set_length", #FAMILY "_set_maximum",        \
      #FAMILY "_set_read_tokenI", #FAMILY "_to_array", #FAMILY "_unloan"};                              \
  }                                                                                                     \
  bool FAMILY##_check_invariantsI(const FAMILY *self, const char *methodName) {                         \
    return qex_cdr_type_object_sequence::checkInvariants(self, methodName);                             \
  }                                                                                                     \
  FAMILY *FAMILY##_copy(FAMILY *self, const FAMILY *src) {                                              \
    return FAMILY##_Ops::copy(self, src, FAMILY##_names) != nullptr ? self : nullptr;                   \
  }                                                                                                     \
  bool FAMILY##_copy_no_alloc(FAMILY *self, const FAMILY *src) {                                        \
    return FAMILY##_Ops::copy_no_alloc(self, src, FAMILY##_names);                                      \
  }                                                                                                     \
  bool FAMILY##_copy_no_allocI(FAMILY *self, const FAMILY *src) {                                       \
    return FAMILY##_Ops::copy_no_allocI(self, src, FAMILY##_names);                                     \
  }                                                                                                     \
  bool FAMILY##_ensure_length(FAMILY *self, int32_t length, int32_t maximum) {                          \
    return FAMILY##_Ops::ensure_length(self, length, maximum, FAMILY##_names);                          \
  }                                                                                                     \
  bool FAMILY##_finalize(FAMILY *self) { return FAMILY##_Ops::finalize(self, FAMILY##_names); }         \
  bool FAMILY##_from_array(FAMILY *self, const ELEMENT *array, int32_t length) {                        \
    return FAMILY##_Ops::from_array(self, array, length, FAMILY##_names);                               \
  }                                                                                                     \
  ELEMENT FAMILY##_get(FAMILY *self, int32_t index) { return FAMILY##_Ops::get(self, index, FAMILY##_names); } \
  ELEMENT *FAMILY##_get_contiguous_buffer(FAMILY *self) {                                               \
    return FAMILY##_Ops::get_contiguous_buffer(self, FAMILY##_names);                                   \
  }                                                                                                     \
  ELEMENT *FAMILY##_get_contiguous_bufferI(FAMILY *self) {                                              \
    return FAMILY##_Ops::get_contiguous_buffer(self, FAMILY##_names);                                   \
  }                                                                                                     \
  ELEMENT **FAMILY##_get_discontiguous_buffer(FAMILY *self) {                                           \
    return FAMILY##_Ops::get_discontiguous_buffer(self, FAMILY##_names);                                \
  }                                                                                                     \
  ELEMENT **FAMILY##_get_discontiguous_bufferI(FAMILY *self) {                                          \
    return FAMILY##_Ops::get_discontiguous_buffer(self, FAMILY##_names);                                \
  }                                                                                                     \
  bool FAMILY##_get_element_pointers_allocation(const FAMILY *self) {                                   \
    return FAMILY##_Ops::get_element_pointers_allocation(self);                                         \
  }                                                                                                     \
  int32_t FAMILY##_get_length(FAMILY *self) { return FAMILY##_Ops::get_length(self, FAMILY##_names); }  \
  int32_t FAMILY##_get_maximum(FAMILY *self) { return FAMILY##_Ops::get_maximum(self, FAMILY##_names); } \
  void FAMILY##_get_read_tokenI(FAMILY *self, void **token1, void **token2) {                           \
    FAMILY##_Ops::get_read_tokenI(self, token1, token2, FAMILY##_names);                                \
  }                                                                                                     \
  ELEMENT *FAMILY##_get_reference(FAMILY *self, int32_t index) {                                        \
    return FAMILY##_Ops::get_reference(self, index, FAMILY##_names);                                    \
  }                                                                                                     \
  bool FAMILY##_has_ownership(FAMILY *self) { return FAMILY##_Ops::has_ownership(self, FAMILY##_names); } \
  bool FAMILY##_initialize(FAMILY *self) { return FAMILY##_Ops::initialize(self, FAMILY##_names); }     \
  bool FAMILY##_loan_contiguous(FAMILY *self, ELEMENT *buffer, int32_t newLength, int32_t newMaximum) { \
    return FAMILY##_Ops::loan(self, buffer, true, newLength, newMaximum, FAMILY##_names.loan_contiguous); \
  }                                                                                                     \
  bool FAMILY##_loan_discontiguous(FAMILY *self, ELEMENT **buffer, int32_t newLength, int32_t newMaximum) { \
    return FAMILY##_Ops::loan(self, buffer, false, newLength, newMaximum,                               \
                              FAMILY##_names.loan_discontiguous);                                       \
  }                                                                                                     \
  bool FAMILY##_set_element_pointers_allocation(FAMILY *self, bool allocatePointers) {                  \
    return FAMILY##_Ops::set_element_pointers_allocation(self, allocatePointers, FAMILY##_names);       \
  }                                                                                                     \
  bool FAMILY##_set_length(FAMILY *self, int32_t newLength) {                                           \
    return FAMILY##_Ops::set_length(self, newLength, FAMILY##_names);                                   \
  }                                                                                                     \
  bool FAMILY##_set_maximum(FAMILY *self, int32_t newMaximum) {                                         \
    return FAMILY##_Ops::set_maximum(self, newMaximum, FAMILY##_names);                                 \
  }                                                                                                     \
  void FAMILY##_set_read_tokenI(FAMILY *self, void *token1, void *token2) {                             \
    FAMILY##_Ops::set_read_tokenI(self, token1, token2, FAMILY##_names);                                \
  }                                                                                                     \
  bool FAMILY##_to_array(FAMILY *self, ELEMENT *array, int32_t length) {                                \
    return FAMILY##_Ops::to_array(self, array, length, FAMILY##_names);                                 \
  }                                                                                                     \
  bool FAMILY##_unloan(FAMILY *self) { return FAMILY##_Ops::unloan(self, FAMILY##_names); }             \
  static_assert(true)
