// Helpers that several sequence families share beside the template's own operations: reading a
// sequence that may not be written (its length and elements, whichever buffer it uses), growth to
// a minimum maximum, and element-wise comparison.
#pragma once

#include <cstdint>

#include "api/seq/sequence_template.h"

// The C++ special members of an element record T, each forwarding to T's own operation: the
// constructor to T_initialize, the copy constructor (after initializing) and the assignment to
// T_copy, whose result is dropped (a failed copy leaves what the copy left), and the destructor
// to T_finalize.
#define DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(T)                 \
  T::T() { T##_initialize(this); }                            \
  T::T(const T &src) : T() { (void)T##_copy(this, &src); }    \
  T &T::operator=(const T &src) {                             \
    (void)T##_copy(this, &src);                               \
    return *this;                                             \
  }                                                           \
  T::~T() { T##_finalize(this); }

// The length of a sequence as a reader sees it: a header without the initialization marker holds
// no elements.
template <typename Seq>
inline uint32_t DDSSequence_lengthOf(const Seq *seq) {
  return dds_sequence_detail::sourceLength(seq);
}

// Element i (below the length) of whichever buffer the sequence uses; null for a missing element
// of a discontiguous loan.
template <typename Seq>
inline const typename Seq::Element *DDSSequence_elementOf(const Seq *seq, uint32_t i) {
  return DDSSequenceOps<Seq>::slot(seq, i);
}

// Raises the maximum to exactly n when it is below n (signed comparison); the maximum change
// reports its own failures.
template <typename Seq>
inline DDS_ReturnCode_t DDSSequence_ensureMaximum(Seq *seq, DDS_Long n) {
  if (DDSSequenceOps<Seq>::get_maximum(seq) >= n) return DDS_RETCODE_OK;
  return DDSSequenceOps<Seq>::set_maximum(seq, n) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

// Both null: equal; one null: not; otherwise equal lengths and equal(left element i, right
// element i) for every i, in order. A missing element equals only a missing element.
template <typename Seq, typename Equal>
inline DDS_Boolean DDSSequence_equals(const Seq *left, const Seq *right, Equal equal) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  const uint32_t n = DDSSequence_lengthOf(left);
  if (n != DDSSequence_lengthOf(right)) return DDS_BOOLEAN_FALSE;
  for (uint32_t i = 0; i < n; ++i) {
    const typename Seq::Element *a = DDSSequence_elementOf(left, i);
    const typename Seq::Element *b = DDSSequence_elementOf(right, i);
    if (a == nullptr || b == nullptr) {
      if (a != b) return DDS_BOOLEAN_FALSE;
      continue;
    }
    if (!equal(*a, *b)) return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Sets the length of a sequence that a conversion fills; on failure logs "ERROR: Failed to set
// <what>" under method in submodule and gives false.
template <typename Seq>
inline bool DDSSequence_setLengthOrLog(Seq *seq, DDS_Long n, uint32_t submodule, const char *method,
                                       const char *what) {
  if (DDSSequenceOps<Seq>::set_length(seq, n)) return true;
  DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, what);
  return false;
}
