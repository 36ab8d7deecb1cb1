// The sequence template of the function interface. Every sequence type DDS_<T>Seq is a struct of
// its own name that is the common sequence header (cdr/sequence_header.h) and nothing more: it
// derives from the header through the data-less class template DDSSequence, which gives it the
// class members (construction, destruction, assignment, element access), and it comes with 32
// operations named DDS_<T>Seq_<operation>.
//
// Declaring an instance (in a public header):
//   DDS_SEQUENCE_DECLARE(DDS_LongSeq, DDSPlainElement<DDS_Long>);
// and, in an internal header, its I-suffixed operations:
//   DDS_SEQUENCE_DECLARE_INTERNAL(DDS_LongSeq);
// then, in one source file that includes api/seq/sequence_template.h:
//   DDS_SEQUENCE_DEFINE(DDS_LongSeq);
//
// The element kind is the second argument:
//   DDSPlainElement<T>: elements copied by assignment, never initialized or finalized (values,
//     entity pointers, flat records).
//   DDSHookedElement<T, init, copy, fini>: init(T *slot), copy(T *dst, const T *src), fini(T *slot).
//   DDSHookedElementWithFlags<T, init, copy, fini>: init(T *slot, DDS_Boolean allocatePointers,
//     DDS_Boolean allocateMemory), copy(T *dst, const T *src), fini(T *slot, DDS_Boolean deletePointers).
//   DDSHookedElementWithParams<T, init, copy, fini>: init(T *slot, const DDS_TypeAllocationParams_t *),
//     copy(T *dst, const T *src), fini(T *slot, const DDS_TypeDeallocationParams_t *).
//   DDSConstructedElement<T, make, copy>: objects without a default constructor whose construction
//     sets them up and whose destructor releases them: T make() gives a fresh element, copy(T *dst,
//     const T *src) copies one.
// A hook may return void, a boolean or a pointer; false or null counts as a failure. The slots of a
// hooked kind start their lifetime with placement new before the initialize hook and end it (its
// destructor) after the finalize hook; elements are never copied as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "korvane/cdr/sequence_header.h"
#include "korvane/dds_allocation_params.h"
#include "korvane/dds_types.h"

// The names under which one sequence type's operations log ("<Seq>_<operation>").
struct DDSSequenceNames {
  const char *sequence;
  const char *check_invariantsI;
  const char *copy;
  const char *copy_no_alloc;
  const char *copy_no_allocI;
  const char *ensure_length;
  const char *from_array;
  const char *to_array;
  const char *get;
  const char *get_reference;
  const char *get_contiguous_bufferI;
  const char *get_discontiguous_bufferI;
  const char *get_element_allocation_params;
  const char *set_element_allocation_params;
  const char *set_element_deallocation_params;
  const char *set_element_pointers_allocation;
  const char *get_length;
  const char *set_length;
  const char *get_maximum;
  const char *set_maximum;
  const char *get_read_tokenI;
  const char *set_read_tokenI;
  const char *has_ownership;
  const char *initialize;
  const char *loan_contiguous;
  const char *loan_discontiguous;
  const char *unloan;
};

namespace dds_sequence_detail {

// Calls a hook and tells whether it succeeded: a void hook always does; a boolean or pointer
// result counts as success when true or non-null.
template <auto Hook, typename... Args>
inline bool callHook(Args... args) {
  if constexpr (std::is_void_v<decltype(Hook(args...))>) {
    Hook(args...);
    return true;
  } else {
    return static_cast<bool>(Hook(args...));
  }
}

}  // namespace dds_sequence_detail

// Elements copied by assignment; slots are never initialized or finalized (zero bytes as the heap
// hands them out).
template <typename T>
struct DDSPlainElement {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "plain elements are values that live in zeroed memory");
  using Element = T;
  static constexpr bool hooked = false;
};

// Elements with the three hooks on the slot alone.
template <typename T, auto Initialize, auto Copy, auto Finalize>
struct DDSHookedElement {
  using Element = T;
  static constexpr bool hooked = true;
  static bool initialize(T *slot, const QEXCdrSequenceHeader &) {
    return dds_sequence_detail::callHook<Initialize>(slot);
  }
  static bool copy(T *dst, const T *src) { return dds_sequence_detail::callHook<Copy>(dst, src); }
  static void finalize(T *slot, const QEXCdrSequenceHeader &) { (void)dds_sequence_detail::callHook<Finalize>(slot); }
};

// Elements whose initialize and finalize hooks take the sequence's pointer flags.
template <typename T, auto Initialize, auto Copy, auto Finalize>
struct DDSHookedElementWithFlags {
  using Element = T;
  static constexpr bool hooked = true;
  static bool initialize(T *slot, const QEXCdrSequenceHeader &h) {
    return dds_sequence_detail::callHook<Initialize>(
        slot, static_cast<DDS_Boolean>(h._elementAllocParams.allocate_pointers), DDS_BOOLEAN_TRUE);
  }
  static bool copy(T *dst, const T *src) { return dds_sequence_detail::callHook<Copy>(dst, src); }
  static void finalize(T *slot, const QEXCdrSequenceHeader &h) {
    (void)dds_sequence_detail::callHook<Finalize>(slot,
                                                  static_cast<DDS_Boolean>(h._elementDeallocParams.delete_pointers));
  }
};

// Elements whose initialize and finalize hooks take copies of the sequence's element parameters.
template <typename T, auto Initialize, auto Copy, auto Finalize>
struct DDSHookedElementWithParams {
  using Element = T;
  static constexpr bool hooked = true;
  static bool initialize(T *slot, const QEXCdrSequenceHeader &h) {
    DDS_TypeAllocationParams_t params;
    params.allocate_pointers = h._elementAllocParams.allocate_pointers;
    params.allocate_optional_members = h._elementAllocParams.allocate_optional_members;
    params.allocate_memory = h._elementAllocParams.allocate_memory;
    return dds_sequence_detail::callHook<Initialize>(slot, static_cast<const DDS_TypeAllocationParams_t *>(&params));
  }
  static bool copy(T *dst, const T *src) { return dds_sequence_detail::callHook<Copy>(dst, src); }
  static void finalize(T *slot, const QEXCdrSequenceHeader &h) {
    DDS_TypeDeallocationParams_t params;
    params.delete_pointers = h._elementDeallocParams.delete_pointers;
    params.delete_optional_members = h._elementDeallocParams.delete_optional_members;
    (void)dds_sequence_detail::callHook<Finalize>(slot, static_cast<const DDS_TypeDeallocationParams_t *>(&params));
  }
};

// Elements that set themselves up in their constructor and release what they hold in their
// destructor. A slot is constructed in place from Make() and destroyed, nothing else: no initialize
// or finalize runs on it, so a constructed slot is never set up twice. Make() also gives the
// stand-ins where the template hands out an element no buffer holds (get of an empty sequence, the
// element of an out-of-range index).
template <typename T, T (*Make)(), auto Copy>
struct DDSConstructedElement {
  using Element = T;
  static constexpr bool hooked = true;
  static constexpr bool constructed = true;
  static T make() { return Make(); }
  static bool copy(T *dst, const T *src) { return dds_sequence_detail::callHook<Copy>(dst, src); }
};

// The class members every sequence type has. Derived is the sequence type itself; Kind its element
// kind. The members add no data: the object is the header. Defined in api/seq/sequence_template.h
// and instantiated once per sequence type by DDS_SEQUENCE_DEFINE.
template <typename Derived, typename Kind>
struct DDSSequence : QEXCdrSequenceHeader {
  using Element = typename Kind::Element;
  using ElementKind = Kind;

  // An empty, owning sequence (maximum 0): allocates nothing.
  DDSSequence();
  // An owning sequence of new_max slots (a refused maximum leaves it empty, after the message).
  explicit DDSSequence(int32_t new_max);
  // A sequence with a buffer of its own as large as the source's maximum, holding a copy of the
  // source's elements.
  DDSSequence(const DDSSequence &src);
  // Releases an owned buffer and its elements; a loaned buffer is left to its lender.
  ~DDSSequence();
  // A deep copy of the source (the target grows to the source's maximum when needed).
  DDSSequence &operator=(const DDSSequence &src);

  // Element i. An index outside the length logs "index out of bounds" and yields a dummy element
  // that no buffer holds (one per sequence type and thread), fresh each time: what was written
  // through the last one has been released.
  Element &operator[](int32_t i);
  const Element &operator[](int32_t i) const;
  Element &get_at(int32_t i);
  // Stores value into element i by assignment (a string pointer itself, not a copy of its text)
  // and returns the element; nothing is stored for an index outside the length.
  Element &set_at(int32_t i, const Element &value);

  int32_t length() const { return static_cast<int32_t>(_length); }
  bool length(int32_t new_length);
  int32_t maximum() const { return static_cast<int32_t>(_maximum); }
  bool maximum(int32_t new_max);
  bool absolute_maximum(int32_t new_absolute_max);
  bool ensure_length(int32_t length, int32_t max);
  bool copy(const Derived &src);
  bool copy_no_alloc(const Derived &src);
  bool from_array(const Element *array, int32_t length);
  bool to_array(Element *array, int32_t length);
  bool loan_contiguous(Element *buffer, int32_t new_length, int32_t new_max);
  bool loan_discontiguous(Element **buffer, int32_t new_length, int32_t new_max);
  bool unloan();
  bool has_ownership() const { return _owned; }
  Element *get_contiguous_buffer() { return static_cast<Element *>(_contiguous_buffer); }
  const Element *get_contiguous_buffer() const { return static_cast<const Element *>(_contiguous_buffer); }
  Element **get_discontiguous_buffer() { return reinterpret_cast<Element **>(_discontiguous_buffer); }
  Element *const *get_discontiguous_buffer() const { return reinterpret_cast<Element *const *>(_discontiguous_buffer); }
  DDS_TypeAllocationParams_t element_allocation_params();
  bool element_allocation_params(const DDS_TypeAllocationParams_t &params);
  DDS_TypeDeallocationParams_t element_deallocation_params();
  bool element_deallocation_params(const DDS_TypeDeallocationParams_t &params);
  bool element_pointers_allocation() const { return _elementAllocParams.allocate_pointers; }
  bool element_pointers_allocation(bool allocate);
  void get_read_token(void *&token1, void *&token2);
  void set_read_token(void *token1, void *token2);

 private:
  Derived *self() { return static_cast<Derived *>(this); }
  const Derived *self() const { return static_cast<const Derived *>(this); }
  // The element an out-of-range index yields.
  static Element &dummy();
};

// The log names of sequence type SEQ.
#define DDS_SEQUENCE_NAMES_OF(SEQ)                                                                     \
  {#SEQ, #SEQ "_check_invariantsI", #SEQ "_copy", #SEQ "_copy_no_alloc", #SEQ "_copy_no_allocI",      \
   #SEQ "_ensure_length", #SEQ "_from_array", #SEQ "_to_array", #SEQ "_get", #SEQ "_get_reference",   \
   #SEQ "_get_contiguous_bufferI", #SEQ "_get_discontiguous_bufferI",                                 \
   #SEQ "_get_element_allocation_params", #SEQ "_set_element_allocation_params",                      \
   #SEQ "_set_element_deallocation_params", #SEQ "_set_element_pointers_allocation",                  \
   #SEQ "_get_length", #SEQ "_set_length", #SEQ "_get_maximum", #SEQ "_set_maximum",                  \
   #SEQ "_get_read_tokenI", #SEQ "_set_read_tokenI", #SEQ "_has_ownership", #SEQ "_initialize",       \
   #SEQ "_loan_contiguous", #SEQ "_loan_discontiguous", #SEQ "_unloan"}

// Declares sequence type SEQ with element kind KIND (one of the five kinds above) and its public
// operations.
#define DDS_SEQUENCE_DECLARE(SEQ, ...)                                                                   \
  struct SEQ : DDSSequence<SEQ, __VA_ARGS__> {                                                           \
    using DDSSequence<SEQ, __VA_ARGS__>::DDSSequence;                                                    \
    static constexpr DDSSequenceNames sequence_names = DDS_SEQUENCE_NAMES_OF(SEQ);                       \
  };                                                                                                     \
  static_assert(std::is_standard_layout_v<SEQ> && sizeof(SEQ) == sizeof(QEXCdrSequenceHeader),           \
                #SEQ " is the sequence header and nothing more");                                        \
  DDS_Boolean SEQ##_initialize(SEQ *self);                                                               \
  DDS_Boolean SEQ##_finalize(SEQ *self);                                                                 \
  DDS_Long SEQ##_get_length(SEQ *self);                                                                  \
  DDS_Long SEQ##_get_maximum(SEQ *self);                                                                 \
  DDS_Boolean SEQ##_set_length(SEQ *self, DDS_Long new_length);                                          \
  DDS_Boolean SEQ##_ensure_length(SEQ *self, DDS_Long length, DDS_Long max);                             \
  DDS_Boolean SEQ##_set_maximum(SEQ *self, DDS_Long new_max);                                            \
  DDS_Boolean SEQ##_set_absolute_maximum(SEQ *self, DDS_Long new_absolute_max);                          \
  SEQ::Element SEQ##_get(SEQ *self, DDS_Long index);                                                     \
  SEQ::Element *SEQ##_get_reference(SEQ *self, DDS_Long index);                                          \
  SEQ::Element *SEQ##_get_contiguous_buffer(SEQ *self);                                                  \
  SEQ::Element **SEQ##_get_discontiguous_buffer(SEQ *self);                                              \
  DDS_Boolean SEQ##_has_ownership(SEQ *self);                                                            \
  SEQ *SEQ##_copy(SEQ *self, const SEQ *src);                                                            \
  DDS_Boolean SEQ##_copy_no_alloc(SEQ *self, const SEQ *src);                                            \
  DDS_Boolean SEQ##_from_array(SEQ *self, const SEQ::Element *array, DDS_Long count);                    \
  DDS_Boolean SEQ##_to_array(SEQ *self, SEQ::Element *array, DDS_Long capacity);                         \
  DDS_Boolean SEQ##_loan_contiguous(SEQ *self, SEQ::Element *buffer, DDS_Long new_length, DDS_Long new_max); \
  DDS_Boolean SEQ##_loan_discontiguous(SEQ *self, SEQ::Element **buffer, DDS_Long new_length,            \
                                       DDS_Long new_max);                                                \
  DDS_Boolean SEQ##_unloan(SEQ *self);                                                                   \
  void SEQ##_get_element_allocation_params(const SEQ *self, DDS_TypeAllocationParams_t *params);         \
  DDS_Boolean SEQ##_set_element_allocation_params(SEQ *self, const DDS_TypeAllocationParams_t *params);  \
  void SEQ##_get_element_deallocation_params(const SEQ *self, DDS_TypeDeallocationParams_t *params);     \
  DDS_Boolean SEQ##_set_element_deallocation_params(SEQ *self, const DDS_TypeDeallocationParams_t *params); \
  DDS_Boolean SEQ##_get_element_pointers_allocation(const SEQ *self);                                    \
  DDS_Boolean SEQ##_set_element_pointers_allocation(SEQ *self, DDS_Boolean allocate_pointers)
