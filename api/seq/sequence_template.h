// The operations of the sequence template, written once over the sequence type. A sequence type
// declared with DDS_SEQUENCE_DECLARE (korvane/dds_sequence.h) gets them, and its class members,
// from DDS_SEQUENCE_DEFINE in one source file.
//
// Counts and indexes are signed 32-bit arguments; the header's maximum, length and absolute
// maximum are compared as unsigned values. Every message goes to the function interface's log in
// the sequences submodule, under the name of the operation that found the fault.
//
// Element failures are reported, not swallowed: a copy fails at the first element that cannot be
// copied, and a change of the maximum whose new slots cannot be initialized, or whose kept
// elements cannot be copied, releases the new buffer and leaves the sequence as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

#include "api/base/api_log.h"
#include "korvane/dds_sequence.h"
#include "platform/heap.h"

// The I-suffixed operations of sequence type SEQ (for an internal header).
#define DDS_SEQUENCE_DECLARE_INTERNAL(SEQ)                                                 \
  DDS_Boolean SEQ##_check_invariantsI(const SEQ *self, const char *method_name);           \
  DDS_Boolean SEQ##_copy_no_allocI(SEQ *self, const SEQ *src);                             \
  SEQ::Element *SEQ##_get_contiguous_bufferI(SEQ *self);                                   \
  SEQ::Element **SEQ##_get_discontiguous_bufferI(SEQ *self);                               \
  void SEQ##_get_read_tokenI(SEQ *self, void **token1, void **token2);                     \
  void SEQ##_set_read_tokenI(SEQ *self, void *token1, void *token2)

namespace dds_sequence_detail {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_SEQUENCE;

#define DDS_SEQ_ERROR(METHOD, ...) DDSLog_error(dds_sequence_detail::kSubmodule, (METHOD), __VA_ARGS__)
// Logs and carries on; it does not stop the program, so the code after it must still return its
// own failure value.
#define DDS_SEQ_ASSERT(METHOD, TEXT) DDS_SEQ_ERROR((METHOD), &QEX_LOG_ASSERT_FAILURE_s, (TEXT))
// Takes the room there is first and the count asked for second. Both are narrowed to int for the
// message, so an unsigned value above 2147483647 is printed as a negative number.
#define DDS_SEQ_SPACE(METHOD, SPACE, COUNT) \
  DDS_SEQ_ERROR((METHOD), &QEX_LOG_INSUFFICIENT_SPACE_dd, static_cast<int>(SPACE), static_cast<int>(COUNT))

// The initial header: owning, no buffer, marker set, default element parameters.
inline void writeInitialHeader(QEXCdrSequenceHeader *h) {
  // The reset has to come first, because the three element flags below are then set over whatever
  // it leaves in them.
  QEXCdrSequenceHeader_reset(h);
  h->_elementAllocParams.allocate_optional_members = false;
  h->_elementAllocParams.allocate_memory = true;
  h->_elementDeallocParams.delete_optional_members = true;
}

// Lets a sequence be used that was never constructed or initialized, such as a C structure that
// was only zeroed: the marker is missing, so the first operation writes the initial state. A
// header that carries the marker is left alone.
inline void initializeIfRaw(QEXCdrSequenceHeader *h) {
  if (h->_sequence_init != QEX_CDR_SEQUENCE_MAGIC_NUMBER) {
    writeInitialHeader(h);
  }
}

// Whether a kind's slots are set up by their construction alone (DDSConstructedElement).
template <typename Kind>
inline constexpr bool kConstructed = requires { requires Kind::constructed; };

// A fresh element of the kind, as a value: its own construction where it has one, otherwise
// value-initialised.
template <typename Kind>
inline typename Kind::Element freshElement() {
  // Decided at compile time, so a kind without make() still compiles: the branch not taken is
  // discarded.
  if constexpr (kConstructed<Kind>) {
    return Kind::make();
  } else {
    return typename Kind::Element{};
  }
}

// The field is signed but read as unsigned, so a negative value turns into a limit above all
// signed counts: -1 reads as 4294967295.
inline uint32_t absoluteMaximum(const QEXCdrSequenceHeader *h) { return static_cast<uint32_t>(h->_absolute_maximum); }

// The element count of a source: a header without the marker counts as empty.
inline uint32_t sourceLength(const QEXCdrSequenceHeader *h) {
  // A source is const and cannot be initialized on first use as a target can. Testing the marker
  // first keeps a meaningless _length in raw memory from being taken as a count.
  return h->_sequence_init == QEX_CDR_SEQUENCE_MAGIC_NUMBER ? h->_length : 0;
}

// The six rules of a sound header, in order; the first broken one is logged under method.
bool checkInvariants(const QEXCdrSequenceHeader *h, const char *method);

// Whether the operations also check the headers they have just made themselves, and log a broken
// header they only read: in debug and sanitizer builds. In an optimised build these walks are left
// out of every take and loan; the check that decides whether an operation may use a header it is
// given runs in every build.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSelfChecks = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// The feature test sits in a nested #if because a preprocessor without __has_feature could not
// parse the call if it stood in the same condition as the defined() test.
inline constexpr bool kSelfChecks = true;
#else
inline constexpr bool kSelfChecks = false;
#endif
#else
inline constexpr bool kSelfChecks = false;
#endif

}  // namespace dds_sequence_detail

// The single implementation behind both the C-style functions and the class members, as static
// functions over the header. The usual path is enter (null check, lazy initialization), sound
// (header rules), the work itself, then made. Kind selects at compile time how elements live:
// constructed kinds by constructor and destructor, hooked kinds by initialize, finalize and copy,
// other kinds by plain assignment.
template <typename Seq>
struct DDSSequenceOps {
  using Kind = typename Seq::ElementKind;
  using T = typename Kind::Element;

  // The log names belong to the sequence type, so a message carries the name of that type's
  // function and not of this shared template.
  static const DDSSequenceNames &names() { return Seq::sequence_names; }

  static T *contiguous(const Seq *h) { return static_cast<T *>(h->_contiguous_buffer); }
  static T **discontiguous(const Seq *h) { return reinterpret_cast<T **>(h->_discontiguous_buffer); }
  // Element i of whichever buffer is in use (null for a missing loaned element).
  static T *slot(const Seq *h, uint32_t i) {
    // A pointer array takes precedence over a contiguous one. The index is not checked here, so
    // callers compare it with the length or the maximum first.
    if (h->_discontiguous_buffer != nullptr) return discontiguous(h)[i];
    return h->_contiguous_buffer != nullptr ? &contiguous(h)[i] : nullptr;
  }

  // Argument check of self, then the lazy initialization.
  static bool enter(Seq *h, const char *method) {
    if (h == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "self");
      return false;
    }
    dds_sequence_detail::initializeIfRaw(h);
    return true;
  }
  static bool sound(const Seq *h, const char *method) { return dds_sequence_detail::checkInvariants(h, method); }
  // The check of a header the operation has just made (sound by construction).
  static bool made(const Seq *h, const char *method) {
    // In an optimised build this gives true without looking at the header. Where it does check,
    // the operation's change has already been made, so false means a broken header was found and
    // not that the change was undone.
    if constexpr (dds_sequence_detail::kSelfChecks) return sound(h, method);
    (void)h;
    (void)method;
    return true;
  }
  // The note of a broken header an operation only reads.
  static void note(const Seq *h, const char *method) {
    // The result is dropped on purpose: a broken header is logged, but the read goes on with the
    // values it holds.
    if constexpr (dds_sequence_detail::kSelfChecks) (void)sound(h, method);
    (void)h;
    (void)method;
  }

  // Slots of a fresh owned buffer: lifetime, then the initialize hook. On a failure the slots
  // made so far are released again and false is returned.
  static bool initializeSlots(T *buffer, uint32_t count, const Seq *h) {
    // Being constructed is tested before being hooked, here and in finalizeSlots, so a kind that
    // is both is set up and released by construction alone. Its copies still go through
    // Kind::copy, as copyElement looks at hooked first.
    if constexpr (dds_sequence_detail::kConstructed<Kind>) {
      // Set up by construction; a construction that could not set the slot up still gives an
      // element its destructor releases.
      (void)h;
      for (uint32_t i = 0; i < count; ++i) ::new (static_cast<void *>(&buffer[i])) T(Kind::make());
    } else if constexpr (Kind::hooked) {
      for (uint32_t i = 0; i < count; ++i) {
        ::new (static_cast<void *>(&buffer[i])) T();
        // The hook is given the header as well as the slot, because the element allocation flags
        // are kept there.
        if (!Kind::initialize(&buffer[i], *h)) {
          // The count i + 1 includes the slot whose hook has just failed, since it was constructed
          // and may be partly set up: a failure at i = 2 releases slots 0, 1 and 2. Kind::finalize
          // must therefore cope with an element that was not completely initialized.
          finalizeSlots(buffer, i + 1, h);
          return false;
        }
      }
    } else {
      (void)buffer;
      (void)count;
      (void)h;
    }
    // A kind that is neither constructed nor hooked gets here without a write, so its slots hold
    // what the allocation left in them.
    return true;
  }
  // Ends the elements but keeps their memory, which releaseBuffer gives back afterwards. In a
  // hooked kind the finalize hook runs before the destructor, because it needs an element that is
  // still alive. The count must cover exactly the slots that were set up.
  static void finalizeSlots(T *buffer, uint32_t count, const Seq *h) {
    if constexpr (dds_sequence_detail::kConstructed<Kind>) {
      (void)h;
      for (uint32_t i = 0; i < count; ++i) buffer[i].~T();
    } else if constexpr (Kind::hooked) {
      for (uint32_t i = 0; i < count; ++i) {
        Kind::finalize(&buffer[i], *h);
        buffer[i].~T();
      }
    } else {
      (void)buffer;
      (void)count;
      (void)h;
    }
  }
  static bool copyElement(T *to, const T *from) {
    // A null comes from a missing element of a discontiguous loan. It makes the whole copy fail;
    // the element is not skipped.
    if (to == nullptr || from == nullptr) return false;
    if constexpr (Kind::hooked) {
      return Kind::copy(to, from);
    } else if constexpr (!std::is_nothrow_copy_assignable_v<T>) {
      // An element object whose copy allocates (a standard string): a failed copy fails the
      // operation, no exception leaves it.
      try {
        *to = *from;
      } catch (const std::bad_alloc &) {
        return false;
      }
      return true;
    } else {
      *to = *from;
      return true;
    }
  }

  // Owned buffers: from the middleware heap (zeroed, slots set up by initializeSlots), or, for an
  // element kind that makes its own (the object interface's array new, every slot constructed),
  // from the kind. Both give null, not an exception, when out of memory.
  static constexpr bool kindBuffers = requires(T **out) { Kind::allocateBuffer(out, uint32_t{}); };
  // Provides memory for count elements; the caller then runs initializeSlots over it. The choice
  // between the kind's own allocation and the heap is fixed at compile time and must match the one
  // in releaseBuffer.
  static bool allocateBuffer(T **out, uint32_t count) {
    if constexpr (kindBuffers) {
      return Kind::allocateBuffer(out, count);
    } else {
      return QEXOsapiHeap_allocateArray(out, count, "T") != nullptr;
    }
  }
  // Mirrors allocateBuffer, since memory must go back to the allocator it came from. On the heap
  // path no element is finalized here, so finalizeSlots has to run first.
  static void releaseBuffer(T *buffer) {
    if constexpr (kindBuffers) {
      Kind::releaseBuffer(buffer);
    } else {
      QEXOsapiHeap_freeArray(buffer);
    }
  }

  // Writes the initial state over whatever the header held, without looking at it. A buffer
  // already attached is forgotten and not released, so a sequence in use has to be finalized or
  // unloaned before it is initialized again.
  static DDS_Boolean initialize(Seq *h) {
    if (h == nullptr) {
      DDS_SEQ_ERROR(names().initialize, &DDS_LOG_BAD_PARAMETER_s, "self");
      return DDS_BOOLEAN_FALSE;
    }
    dds_sequence_detail::writeInitialHeader(h);
    return DDS_BOOLEAN_TRUE;
  }

  // Unlike the other operations this one does not initialize a raw header first; it judges the
  // header exactly as it stands.
  static DDS_Boolean check_invariantsI(const Seq *h, const char *method) {
    if (h == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "self");
      return DDS_BOOLEAN_FALSE;
    }
    return sound(h, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }

  // The member pointer selects the field, so both getters share one body. A null sequence gives 0,
  // the same as an empty one, and only the log tells them apart.
  static DDS_Long readCount(Seq *h, uint32_t QEXCdrSequenceHeader::*field, const char *method) {
    if (!enter(h, method)) return 0;
    note(h, method);
    return static_cast<DDS_Long>(h->*field);
  }
  static DDS_Long get_length(Seq *h) { return readCount(h, &QEXCdrSequenceHeader::_length, names().get_length); }
  static DDS_Long get_maximum(Seq *h) { return readCount(h, &QEXCdrSequenceHeader::_maximum, names().get_maximum); }

  // A freshly initialized sequence counts as owning although it has no buffer yet. False can mean
  // a loan or a null sequence; the latter is logged.
  static DDS_Boolean has_ownership(Seq *h) {
    const char *method = names().has_ownership;
    if (!enter(h, method)) return DDS_BOOLEAN_FALSE;
    note(h, method);
    return h->_owned ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }

  // Within the maximum only the count changes. Slots between the length and the maximum stay set
  // up and keep their contents, so shortening from 5 to 2 and going back to 5 shows the old
  // elements 2 to 4 again.
  static DDS_Boolean set_length(Seq *h, DDS_Long n) {
    const char *method = names().set_length;
    if (!enter(h, method) || !sound(h, method)) return DDS_BOOLEAN_FALSE;
    // The sign is tested before the cast, so a negative n cannot pass as a huge unsigned count.
    if (n < 0 || static_cast<uint32_t>(n) > dds_sequence_detail::absoluteMaximum(h)) {
      DDS_SEQ_SPACE(method, h->_absolute_maximum, n);
      return DDS_BOOLEAN_FALSE;
    }
    // Beyond the maximum, ensure_length grows the buffer to exactly n and calls back into this
    // function, where n now fits and this first branch ends the recursion. With maximum 4 and n =
    // 6, the maximum becomes 6 and the second call stores the length.
    if (static_cast<uint32_t>(n) <= h->_maximum) {
      h->_length = static_cast<uint32_t>(n);
    } else if (!ensure_length(h, n, n)) {
      return DDS_BOOLEAN_FALSE;
    }
    return made(h, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }

  // The max argument is the size to grow to and matters only if length does not fit already. With
  // a maximum of 4, a length of 3 and max 10 leave the maximum at 4, while a length of 5 raises it
  // to 10. Giving a max above length leaves room for later additions without a new allocation each
  // time.
  static DDS_Boolean ensure_length(Seq *h, DDS_Long length, DDS_Long max) {
    const char *method = names().ensure_length;
    if (length > max) {
      DDS_SEQ_SPACE(method, max, length);
      return DDS_BOOLEAN_FALSE;
    }
    const DDS_Long current = get_maximum(h);
    // A null sequence was already logged by get_maximum, which gave 0 for it, so this line just
    // ends the operation.
    if (h == nullptr) return DDS_BOOLEAN_FALSE;
    if (current >= length) {
      if (!set_length(h, length)) {
        DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "length");
        return DDS_BOOLEAN_FALSE;
      }
      return DDS_BOOLEAN_TRUE;
    }
    // A lent sequence may change its length within its maximum, which the branch above has
    // handled, but it cannot grow.
    if (!has_ownership(h)) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SEQUENCE_NOT_OWNER);
      return DDS_BOOLEAN_FALSE;
    }
    DDSLog_local(dds_sequence_detail::kSubmodule, method, &DDS_LOG_MEMORY_ALLOCATION_dd, static_cast<int>(current),
                 static_cast<int>(max));
    if (!set_maximum(h, max)) {
      DDS_SEQ_SPACE(method, current, max);
      return DDS_BOOLEAN_FALSE;
    }
    // If this step fails, the larger buffer stays in place with the old length; the growth is not
    // taken back.
    if (!set_length(h, length)) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_BOOLEAN_TRUE;
  }

  // Moves the sequence to a buffer of exactly n slots, smaller or larger. The new buffer is
  // allocated, all its slots are set up and the kept elements copied before the header is touched,
  // and the old buffer is released last. Going from maximum 8 and length 5 to n = 3 keeps elements
  // 0 to 2 and sets the length to 3.
  static DDS_Boolean set_maximum(Seq *h, DDS_Long n) {
    const char *method = names().set_maximum;
    if (!enter(h, method) || !sound(h, method)) return DDS_BOOLEAN_FALSE;
    if (n < 0) {
      DDS_SEQ_ASSERT(method, "max size must be positive");
      return DDS_BOOLEAN_FALSE;
    }
    const uint32_t newMax = static_cast<uint32_t>(n);
    if (newMax > dds_sequence_detail::absoluteMaximum(h)) {
      DDS_SEQ_ASSERT(method, "new max cannot be larger than absolute maximum");
      return DDS_BOOLEAN_FALSE;
    }
    // Lent memory is the lender's to release. This test stands before the comparison of sizes, so
    // a loan is refused even for n = 0 or an unchanged maximum; unloan has to come first.
    if (!h->_owned) {
      DDS_SEQ_ASSERT(method, "buffer must not be loaned");
      return DDS_BOOLEAN_FALSE;
    }
    // An owned buffer is contiguous. Replacing it while a pointer array was still attached would
    // have no effect on lookups, because slot prefers the pointer array.
    if (h->_discontiguous_buffer != nullptr) {
      DDS_SEQ_ASSERT(method, "discontiguous buffer is not NULL!");
      return DDS_BOOLEAN_FALSE;
    }
    const uint32_t oldMax = h->_maximum;
    // An unchanged size costs nothing, which also makes a repeated finalize harmless: 0 equals 0
    // and no memory is touched.
    if (newMax == oldMax) return DDS_BOOLEAN_TRUE;

    T *fresh = nullptr;
    // For n = 0 fresh stays null, keep becomes 0, and what remains below is the release of the old
    // buffer.
    if (newMax > 0) {
      size_t bytes = 0;
      // The byte size is worked out first, so a product that does not fit size_t is refused before
      // anything is allocated. A size of 0 in the failure branch is logged as SIZE_MAX.
      if (!QEXOsapiHeap_multiplySize(newMax, sizeof(T), &bytes) || !allocateBuffer(&fresh, newMax)) {
        DDS_SEQ_ERROR(method, &QEX_LOG_MALLOC_FAILURE_l, static_cast<unsigned long>(bytes != 0 ? bytes : SIZE_MAX));
        return DDS_BOOLEAN_FALSE;
      }
      if (!initializeSlots(fresh, newMax, h)) {
        // Here only the memory goes back: initializeSlots has already released the slots it made,
        // and finalizing them again would release their contents twice.
        releaseBuffer(fresh);
        DDS_SEQ_ERROR(method, &DDS_LOG_INITIALIZE_FAILURE_s, "element");
        return DDS_BOOLEAN_FALSE;
      }
    }
    // The smaller of the old length and the new maximum; elements beyond it are not carried over
    // and end with the old buffer.
    const uint32_t keep = h->_length < newMax ? h->_length : newMax;
    T *old = contiguous(h);
    // A new array whose kept elements could not be set up goes back; the sequence stays.
    auto discard = [&]() {
      // Covers all newMax slots and not just those copied so far, since initializeSlots set up
      // every one of them.
      finalizeSlots(fresh, newMax, h);
      releaseBuffer(fresh);
    };
    // A length without a buffer would make the loop below read through null.
    if (keep > 0 && old == nullptr) {
      discard();
      DDS_SEQ_ASSERT(method, "inconsistent buffer state");
      return DDS_BOOLEAN_FALSE;
    }
    for (uint32_t i = 0; i < keep; ++i) {
      // Elements are copied and not moved, so the old array stays complete and a failure halfway
      // can simply throw the new one away.
      if (!copyElement(&fresh[i], &old[i])) {
        discard();
        DDS_SEQ_ERROR(method, &DDS_LOG_COPY_FAILURE_s, "element");
        return DDS_BOOLEAN_FALSE;
      }
    }
    // The switch to the new buffer. No step after this can fail for lack of memory, and the header
    // already describes the new array when the old elements are released.
    h->_contiguous_buffer = fresh;
    h->_maximum = newMax;
    h->_length = keep;
    if (old != nullptr) {
      // Uses the old maximum and not the length, because slots past the length were set up too:
      // with maximum 8 and length 5, eight slots are released. The value was saved earlier since
      // the header now holds the new one.
      finalizeSlots(old, oldMax, h);
      releaseBuffer(old);
    }
    return made(h, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }

  // Shrinks to nothing, which releases all elements and the buffer. The header stays initialized
  // with its absolute maximum and element flags, so the sequence can grow again. A lent sequence
  // is refused, as set_maximum does.
  static DDS_Boolean finalize(Seq *h) { return set_maximum(h, 0); }

  // Sets the ceiling that set_length, set_maximum and loan compare against. No buffer changes, so
  // the ceiling may not fall below the room already there. Failures are logged under the name of
  // set_maximum.
  static DDS_Boolean set_absolute_maximum(Seq *h, DDS_Long n) {
    const char *method = names().set_maximum;
    if (!enter(h, method) || !sound(h, method)) return DDS_BOOLEAN_FALSE;
    if (static_cast<uint32_t>(n) < h->_maximum) {
      DDS_SEQ_ASSERT(method, "new absolute max cannot be smaller than max");
      return DDS_BOOLEAN_FALSE;
    }
    h->_absolute_maximum = n;
    return DDS_BOOLEAN_TRUE;
  }

  // Gives a copy by value, so failure cannot be seen in the result: a null sequence, a missing
  // loaned element and a copy that runs out of memory all give a fresh element. Callers who need
  // to tell use get_reference, which gives null.
  static T get(Seq *h, DDS_Long index) {
    const char *method = names().get;
    if (!enter(h, method)) return dds_sequence_detail::freshElement<Kind>();
    note(h, method);
    uint32_t i = static_cast<uint32_t>(index);
    if (index < 0 || i >= h->_length) {
      DDS_SEQ_ASSERT(method, "index out of bounds");
      // Element 0 stands in for a bad index while there is one; a sequence without elements
      // gives a fresh element.
      if (h->_length == 0) return dds_sequence_detail::freshElement<Kind>();
      // With length 3, index 7 is logged and the caller receives a copy of element 0.
      i = 0;
    }
    const T *from = slot(h, i);
    // The try block is compiled only for element types whose copy may throw; the others take the
    // plain return.
    if constexpr (!std::is_nothrow_copy_constructible_v<T>) {
      try {
        return from != nullptr ? T(*from) : dds_sequence_detail::freshElement<Kind>();
      } catch (const std::bad_alloc &) {
        DDS_SEQ_ERROR(method, &DDS_LOG_COPY_FAILURE_s, "element");
        return dds_sequence_detail::freshElement<Kind>();
      }
    } else {
      return from != nullptr ? T(*from) : dds_sequence_detail::freshElement<Kind>();
    }
  }

  // Gives a pointer into the buffer itself, so it stops being valid when set_maximum replaces the
  // buffer or the loan ends. The bound is the length, not the maximum: a spare slot is out of
  // reach until set_length includes it. A missing element of a discontiguous loan also gives null,
  // but without a message.
  static T *get_reference(Seq *h, DDS_Long index) {
    const char *method = names().get_reference;
    if (!enter(h, method)) return nullptr;
    note(h, method);
    if (index < 0 || static_cast<uint32_t>(index) >= h->_length) {
      DDS_SEQ_ASSERT(method, "index out of bounds");
      return nullptr;
    }
    return slot(h, static_cast<uint32_t>(index));
  }

  // Null does not have to mean failure: a sequence without a buffer and one lent as an array of
  // pointers give it too.
  static T *get_contiguous_buffer(Seq *h) {
    const char *method = names().get_contiguous_bufferI;
    if (!enter(h, method) || !sound(h, method)) return nullptr;
    return contiguous(h);
  }
  // Null for a sequence that holds its elements contiguously, so a caller can use this to find out
  // which of the two forms is in use.
  static T **get_discontiguous_buffer(Seq *h) {
    const char *method = names().get_discontiguous_bufferI;
    if (!enter(h, method) || !sound(h, method)) return nullptr;
    return discontiguous(h);
  }

  // Copies into the slots the target already has, assigning over live elements; the maximum is not
  // changed. This is the common last step of copy_no_alloc, copy and to_array.
  static DDS_Boolean copy_no_allocI(Seq *dst, const Seq *src) {
    const char *method = names().copy_no_allocI;
    if (dst == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "self");
      return DDS_BOOLEAN_FALSE;
    }
    if (src == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "src");
      return DDS_BOOLEAN_FALSE;
    }
    const uint32_t n = dds_sequence_detail::sourceLength(src);
    // Reads the target's maximum before anything has initialized it, so the target must already
    // carry a valid header. copy_no_alloc sees to that through copyArguments, and to_array passes
    // a constructed local sequence.
    if (n > dst->_maximum) {
      DDS_SEQ_SPACE(method, dst->_maximum, n);
      return DDS_BOOLEAN_FALSE;
    }
    // As n fits the maximum, this only moves the count and cannot trigger a growth.
    if (!set_length(dst, static_cast<DDS_Long>(n))) {
      DDS_SEQ_SPACE(method, dst->_absolute_maximum, n);
      return DDS_BOOLEAN_FALSE;
    }
    // Copying a sequence onto itself ends here, before the copy hook could receive one element as
    // both source and target.
    if (dst == src) return made(dst, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    uint32_t copied = 0;
    if (dst->_discontiguous_buffer == nullptr && src->_discontiguous_buffer == nullptr) {
      // Both contiguous: one loop over the two arrays.
      T *to = contiguous(dst);
      const T *from = contiguous(src);
      if constexpr (Kind::hooked) {
        while (copied < n && Kind::copy(&to[copied], &from[copied])) ++copied;
      } else if constexpr (!std::is_nothrow_copy_assignable_v<T>) {
        while (copied < n && copyElement(&to[copied], &from[copied])) ++copied;
      } else {
        // With n = 0 both arrays may be null, and nothing is read or written.
        std::copy_n(from, n, to);
        copied = n;
      }
    } else {
      // Either side discontiguous: element by element through its pointers.
      while (copied < n && copyElement(slot(dst, copied), slot(src, copied))) ++copied;
    }
    // The length was set before the copying began. If element 2 of 5 fails, the target reports
    // length 5 with elements 0 and 1 copied, and the slots behind them hold whatever they held
    // before or the failed copy left.
    if (copied < n) {
      DDS_SEQ_ERROR(method, &DDS_LOG_COPY_FAILURE_s, "element");
      return DDS_BOOLEAN_FALSE;
    }
    return made(dst, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }

  // Only the target is initialized when raw. The source is const, and sourceLength treats it as
  // empty if it has no marker.
  static bool copyArguments(Seq *dst, const Seq *src, const char *method) {
    if (dst == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "self");
      return false;
    }
    if (src == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "src");
      return false;
    }
    dds_sequence_detail::initializeIfRaw(dst);
    return true;
  }

  static DDS_Boolean copy_no_alloc(Seq *dst, const Seq *src) {
    const char *method = names().copy_no_alloc;
    if (!copyArguments(dst, src, method)) return DDS_BOOLEAN_FALSE;
    // Separates two reasons for lack of room: a lent target that is too small is reported as not
    // owning its buffer, while an owned one passes here and is refused in copy_no_allocI with the
    // two sizes.
    if (!dst->_owned && dst->_maximum < dds_sequence_detail::sourceLength(src)) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SEQUENCE_NOT_OWNER);
      return DDS_BOOLEAN_FALSE;
    }
    if (!sound(dst, method)) return DDS_BOOLEAN_FALSE;
    return copy_no_allocI(dst, src);
  }

  // Grows the target only if the source's length does not fit. For a source of length 3 and
  // maximum 8, a target with maximum 2 grows to 8, while one with maximum 4 keeps its buffer. A
  // lent target that is too small fails, because set_maximum refuses loans.
  static Seq *copy(Seq *dst, const Seq *src) {
    const char *method = names().copy;
    if (!copyArguments(dst, src, method) || !sound(dst, method)) return nullptr;
    // The target grows to the source's maximum, not to its length.
    if (dst->_maximum < dds_sequence_detail::sourceLength(src) &&
        !set_maximum(dst, static_cast<DDS_Long>(src->_maximum))) {
      return nullptr;
    }
    // The target may have grown by now, and a failure here does not shrink it again.
    if (!copy_no_alloc(dst, src) || !made(dst, method)) return nullptr;
    return dst;
  }

  // Attaches a caller's buffer in either form; contiguousForm tells which pointer receives it. All
  // arguments are checked before the header is written, so a refused loan leaves the sequence as
  // it was. Nothing is allocated or set up: the first length elements must be usable already.
  static DDS_Boolean loan(Seq *h, void *buffer, bool contiguousForm, DDS_Long length, DDS_Long max,
                          const char *method) {
    if (!enter(h, method) || !sound(h, method)) return DDS_BOOLEAN_FALSE;
    // An owned buffer has to be released with finalize first; otherwise its pointer would be
    // overwritten and the memory lost.
    if (h->_maximum != 0) {
      DDS_SEQ_ASSERT(method, "max size must be 0");
      return DDS_BOOLEAN_FALSE;
    }
    if (length < 0 || max < 0) {
      DDS_SEQ_ASSERT(method, "negative argument");
      return DDS_BOOLEAN_FALSE;
    }
    if (length > max) {
      DDS_SEQ_SPACE(method, max, length);
      return DDS_BOOLEAN_FALSE;
    }
    // A null buffer is accepted with a maximum of 0. The result is an empty sequence that is still
    // on loan and cannot grow until unloan.
    if (max > 0 && buffer == nullptr) {
      DDS_SEQ_ASSERT(method, "NULL buffer can't have non-zero maximum");
      return DDS_BOOLEAN_FALSE;
    }
    if (static_cast<uint32_t>(max) > dds_sequence_detail::absoluteMaximum(h)) {
      DDS_SEQ_ASSERT(method, "new_max greater than absolute maximum size");
      return DDS_BOOLEAN_FALSE;
    }
    if (contiguousForm) {
      h->_contiguous_buffer = buffer;
    } else {
      h->_discontiguous_buffer = static_cast<void **>(buffer);
    }
    h->_length = static_cast<uint32_t>(length);
    h->_maximum = static_cast<uint32_t>(max);
    // From here on set_maximum and finalize refuse the sequence, which keeps the lender's memory
    // from being released here.
    h->_owned = false;
    return made(h, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  static DDS_Boolean loan_contiguous(Seq *h, T *buffer, DDS_Long length, DDS_Long max) {
    return loan(h, static_cast<void *>(buffer), true, length, max, names().loan_contiguous);
  }
  // The array of pointers is borrowed as well as the elements it points to, so both must outlive
  // the loan. An entry may be null and then counts as a missing element.
  static DDS_Boolean loan_discontiguous(Seq *h, T **buffer, DDS_Long length, DDS_Long max) {
    return loan(h, static_cast<void *>(buffer), false, length, max, names().loan_discontiguous);
  }

  // Detaches the lender's buffer without finalizing or releasing anything in it. The sequence is
  // then empty and owning, so it may grow or take another loan; its absolute maximum and element
  // flags stay as set.
  static DDS_Boolean unloan(Seq *h) {
    const char *method = names().unloan;
    if (!enter(h, method) || !sound(h, method)) return DDS_BOOLEAN_FALSE;
    // Clearing the pointers of an owned buffer would lose its memory, so such a sequence is
    // refused and must use finalize.
    if (h->_owned) {
      DDS_SEQ_ASSERT(method, "buffer must be loaned");
      return DDS_BOOLEAN_FALSE;
    }
    h->_contiguous_buffer = nullptr;
    h->_discontiguous_buffer = nullptr;
    h->_maximum = 0;
    h->_length = 0;
    h->_owned = true;
    return made(h, method) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }

  // The local sequence of from_array and to_array: the caller's array on loan, given back on
  // every path.
  struct ArrayLoan {
    Seq local;
    // Runs before the destructor of local, which sets the maximum to 0; on a header still marked
    // as lent that would be refused and logged. Resetting the fields directly ends the loan
    // without a message. After a successful unloan the header is owning and this does nothing.
    ~ArrayLoan() {
      if (!local._owned) {
        local._contiguous_buffer = nullptr;
        local._discontiguous_buffer = nullptr;
        local._maximum = 0;
        local._length = 0;
        local._owned = true;
      }
    }
  };

  // Wraps the array in a temporary loan and leaves the work to copy, so growth and element copying
  // follow the same rules as between sequences. A negative count, or a null array with a count
  // above 0, is refused by the loan; a count of 0 empties the target but keeps its buffer.
  static DDS_Boolean from_array(Seq *h, const T *array, DDS_Long count) {
    const char *method = names().from_array;
    ArrayLoan a;
    // The local sequence only reads the array: copy takes it as its source.
    if (!loan_contiguous(&a.local, const_cast<T *>(array), count, count)) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "loan contiguous array");
      return DDS_BOOLEAN_FALSE;
    }
    if (copy(h, &a.local) == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "copying array sequence");
      return DDS_BOOLEAN_FALSE;
    }
    // The elements have been copied by this point, so a failed unloan is logged but does not turn
    // the result into a failure.
    if (!unloan(&a.local)) DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "unloan contiguous array");
    return DDS_BOOLEAN_TRUE;
  }

  // Copies into the caller's array through a temporary loan, assigning over elements that must
  // already be live. It does not truncate: five elements into a capacity of 3 fail before the
  // first is copied. Two elements into a capacity of 3 leave the third array element untouched.
  static DDS_Boolean to_array(Seq *h, T *array, DDS_Long capacity) {
    const char *method = names().to_array;
    if (h == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_BAD_PARAMETER_s, "self");
      return DDS_BOOLEAN_FALSE;
    }
    ArrayLoan a;
    if (!loan_contiguous(&a.local, array, capacity, capacity)) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "loan contiguous array");
      return DDS_BOOLEAN_FALSE;
    }
    if (!copy_no_allocI(&a.local, h)) {
      DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "copying array sequence");
      return DDS_BOOLEAN_FALSE;
    }
    if (!unloan(&a.local)) DDS_SEQ_ERROR(method, &DDS_LOG_SET_FAILURE_s, "unloan contiguous array");
    return DDS_BOOLEAN_TRUE;
  }

  // The flags are read as they stand, without lazy initialization, since the sequence is const.
  // With a null argument the output is not written.
  static void get_element_allocation_params(const Seq *h, DDS_TypeAllocationParams_t *out) {
    const char *method = names().get_element_allocation_params;
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, h == nullptr, "self", return);
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, out == nullptr, "params", return);
    out->allocate_pointers = h->_elementAllocParams.allocate_pointers;
    out->allocate_optional_members = h->_elementAllocParams.allocate_optional_members;
    out->allocate_memory = h->_elementAllocParams.allocate_memory;
  }
  static DDS_Boolean set_element_allocation_params(Seq *h, const DDS_TypeAllocationParams_t *in) {
    const char *method = names().set_element_allocation_params;
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, h == nullptr, "self", return DDS_BOOLEAN_FALSE);
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, in == nullptr, "params", return DDS_BOOLEAN_FALSE);
    // Existing slots were set up under the present flags, and their finalize hook is handed this
    // same header. The flags are therefore fixed from the first allocation until the maximum is
    // back at 0.
    if (h->_maximum > 0) {
      DDS_SEQ_ASSERT(method,
                     "Member allocation parameters can be configured only when the maximum size of the sequence is 0");
      return DDS_BOOLEAN_FALSE;
    }
    h->_elementAllocParams.allocate_pointers = in->allocate_pointers != 0;
    h->_elementAllocParams.allocate_optional_members = in->allocate_optional_members != 0;
    h->_elementAllocParams.allocate_memory = in->allocate_memory != 0;
    return DDS_BOOLEAN_TRUE;
  }
  // The getter of the release flags logs under its setter's name.
  static void get_element_deallocation_params(const Seq *h, DDS_TypeDeallocationParams_t *out) {
    const char *method = names().set_element_deallocation_params;
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, h == nullptr, "self", return);
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, out == nullptr, "params", return);
    out->delete_pointers = h->_elementDeallocParams.delete_pointers;
    out->delete_optional_members = h->_elementDeallocParams.delete_optional_members;
  }
  // Unlike the allocation flags these may be changed while the sequence has a buffer, and they
  // then apply when its present slots are released.
  static DDS_Boolean set_element_deallocation_params(Seq *h, const DDS_TypeDeallocationParams_t *in) {
    const char *method = names().set_element_deallocation_params;
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, h == nullptr, "self", return DDS_BOOLEAN_FALSE);
    DDSLog_checkParameter(dds_sequence_detail::kSubmodule, method, in == nullptr, "params", return DDS_BOOLEAN_FALSE);
    h->_elementDeallocParams.delete_pointers = in->delete_pointers != 0;
    h->_elementDeallocParams.delete_optional_members = in->delete_optional_members != 0;
    return DDS_BOOLEAN_TRUE;
  }
  // The two pointer-flag operations expect an initialized sequence and check nothing of it but
  // that it is there.
  static DDS_Boolean get_element_pointers_allocation(const Seq *h) {
    return h != nullptr && h->_elementAllocParams.allocate_pointers ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  // Requires a maximum of 0, for the same reason as the full set of allocation flags.
  static DDS_Boolean set_element_pointers_allocation(Seq *h, DDS_Boolean allocate) {
    if (h == nullptr) return DDS_BOOLEAN_FALSE;
    if (h->_maximum > 0) {
      DDS_SEQ_ASSERT(names().set_element_pointers_allocation,
                     "Pointers allocation policy can be configured only when the maximum size of the sequence is 0");
      return DDS_BOOLEAN_FALSE;
    }
    // The two flags change together, so elements that allocate what their pointers refer to also
    // delete it, and elements that do not allocate it leave it alone.
    h->_elementAllocParams.allocate_pointers = allocate != 0;
    h->_elementDeallocParams.delete_pointers = allocate != 0;
    return DDS_BOOLEAN_TRUE;
  }

  // Hands out two pointers that the header carries for its user; no operation of this template
  // follows them. If self or either output is null, neither output is written.
  static void get_read_tokenI(Seq *h, void **token1, void **token2) {
    const char *method = names().get_read_tokenI;
    if (!enter(h, method)) return;
    note(h, method);
    if (token1 == nullptr || token2 == nullptr) {
      DDS_SEQ_ERROR(method, &DDS_LOG_GET_FAILURE_s, "token (NULL)");
      return;
    }
    *token1 = h->_read_token1;
    *token2 = h->_read_token2;
  }
  // Stores the pointers without taking ownership of what they refer to. Neither unloan nor a
  // change of the maximum clears them.
  static void set_read_tokenI(Seq *h, void *token1, void *token2) {
    const char *method = names().set_read_tokenI;
    if (!enter(h, method)) return;
    note(h, method);
    h->_read_token1 = token1;
    h->_read_token2 = token2;
  }
};

// The class members (korvane/dds_sequence.h).

template <typename Derived, typename Kind>
DDSSequence<Derived, Kind>::DDSSequence() : QEXCdrSequenceHeader() {
  // Sets the marker, so later operations on a constructed sequence do not take the lazy
  // initialization path.
  dds_sequence_detail::writeInitialHeader(this);
}

// A constructor has no result to report with: if the buffer cannot be made, the sequence exists
// with maximum 0 and the log holds the reason. Callers who depend on the room should check the
// maximum afterwards.
template <typename Derived, typename Kind>
DDSSequence<Derived, Kind>::DDSSequence(int32_t new_max) : DDSSequence() {
  (void)maximum(new_max);
}

// Only elements, length and maximum come from the source. The absolute maximum, element flags and
// read tokens start at their initial values, and the copy owns its buffer even if the source is on
// loan. Failures are dropped here, so the result may be shorter than the source.
template <typename Derived, typename Kind>
DDSSequence<Derived, Kind>::DDSSequence(const DDSSequence &src) : DDSSequence() {
  // A buffer of its own as large as the source's, whatever the source's buffer form.
  (void)maximum(static_cast<int32_t>(src._maximum));
  (void)DDSSequenceOps<Derived>::copy_no_alloc(self(), static_cast<const Derived *>(&src));
}

// Releases an owned buffer with its elements. On a sequence still on loan the change is refused
// and logged, so the lender's memory is not touched; unloan beforehand avoids the message.
template <typename Derived, typename Kind>
DDSSequence<Derived, Kind>::~DDSSequence() {
  (void)maximum(0);
}

template <typename Derived, typename Kind>
DDSSequence<Derived, Kind> &DDSSequence<Derived, Kind>::operator=(const DDSSequence &src) {
  // Unlike the copy constructor this keeps a target buffer that is large enough, and it writes
  // into a lent one if the elements fit. The outcome is dropped; the member copy reports it.
  if (this != &src) (void)DDSSequenceOps<Derived>::copy(self(), static_cast<const Derived *>(&src));
  return *this;
}

template <typename Derived, typename Kind>
typename Kind::Element &DDSSequence<Derived, Kind>::dummy() {
  // One element per thread and sequence type, so threads do not write into each other's dummy. A
  // reference to it stays good only until the next failed lookup on that thread, which replaces
  // the element.
  thread_local Element element = dds_sequence_detail::freshElement<Kind>();
  // What a caller wrote through the last dummy is released and never handed out again: an owning
  // element is finalized as a slot would be, and every element made afresh.
  if constexpr (Kind::hooked && !dds_sequence_detail::kConstructed<Kind>) {
    // Kind::finalize expects a header for its flags. There is no sequence at hand, so a temporary
    // one with the initial flags takes its place.
    QEXCdrSequenceHeader defaults;
    dds_sequence_detail::writeInitialHeader(&defaults);
    Kind::finalize(&element, defaults);
  }
  // The element is destroyed and at once built again in the same storage, so a live object is
  // there for the next caller and for the destructor that runs at thread exit.
  element.~Element();
  ::new (static_cast<void *>(&element)) Element(dds_sequence_detail::freshElement<Kind>());
  return element;
}

template <typename Derived, typename Kind>
typename Kind::Element &DDSSequence<Derived, Kind>::operator[](int32_t i) {
  // A bad index gives the dummy, so the caller gets a usable reference and what is written to it
  // does not reach the sequence. This differs from get, which answers a bad index with element 0.
  Element *e = DDSSequenceOps<Derived>::get_reference(self(), i);
  return e != nullptr ? *e : dummy();
}

template <typename Derived, typename Kind>
const typename Kind::Element &DDSSequence<Derived, Kind>::operator[](int32_t i) const {
  // A constructed sequence is initialized already: the lookup changes nothing.
  Element *e = DDSSequenceOps<Derived>::get_reference(const_cast<Derived *>(self()), i);
  return e != nullptr ? *e : dummy();
}

// The same lookup as the index operator, with the dummy for a bad index.
template <typename Derived, typename Kind>
typename Kind::Element &DDSSequence<Derived, Kind>::get_at(int32_t i) {
  return (*this)[i];
}

// Stores through the element type's own assignment and not through Kind::copy. With a bad index
// the value is not stored, and the returned reference is the dummy.
template <typename Derived, typename Kind>
typename Kind::Element &DDSSequence<Derived, Kind>::set_at(int32_t i, const Element &value) {
  Element *e = DDSSequenceOps<Derived>::get_reference(self(), i);
  if (e == nullptr) return dummy();
  if constexpr (std::is_nothrow_copy_assignable_v<Element>) {
    *e = value;
  } else {
    // An assignment that allocates and fails leaves the element as it was.
    try {
      *e = value;
    } catch (const std::bad_alloc &) {
      return *e;
    }
  }
  // Looked up afresh, so the caller is given the slot of the buffer in use after the assignment.
  e = DDSSequenceOps<Derived>::get_reference(self(), i);
  return e != nullptr ? *e : dummy();
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::length(int32_t new_length) {
  return DDSSequenceOps<Derived>::set_length(self(), new_length);
}

// The constructors and the destructor go through this member, so set_maximum's rules on loans and
// failures hold for them as well.
template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::maximum(int32_t new_max) {
  return DDSSequenceOps<Derived>::set_maximum(self(), new_max);
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::absolute_maximum(int32_t new_absolute_max) {
  return DDSSequenceOps<Derived>::set_absolute_maximum(self(), new_absolute_max);
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::ensure_length(int32_t length, int32_t max) {
  return DDSSequenceOps<Derived>::ensure_length(self(), length, max);
}

// The pointer result of the shared copy is reduced to a bool. After false the target may hold a
// larger buffer or part of the elements.
template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::copy(const Derived &src) {
  return DDSSequenceOps<Derived>::copy(self(), &src) != nullptr;
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::copy_no_alloc(const Derived &src) {
  return DDSSequenceOps<Derived>::copy_no_alloc(self(), &src);
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::from_array(const Element *array, int32_t length) {
  return DDSSequenceOps<Derived>::from_array(self(), array, length);
}

// Here length is the capacity of the array, not the number of elements wanted; the number copied
// is the sequence's own length.
template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::to_array(Element *array, int32_t length) {
  return DDSSequenceOps<Derived>::to_array(self(), array, length);
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::loan_contiguous(Element *buffer, int32_t new_length, int32_t new_max) {
  return DDSSequenceOps<Derived>::loan_contiguous(self(), buffer, new_length, new_max);
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::loan_discontiguous(Element **buffer, int32_t new_length, int32_t new_max) {
  return DDSSequenceOps<Derived>::loan_discontiguous(self(), buffer, new_length, new_max);
}

// Has to be called before a lent sequence can own memory again, and best before it is destroyed.
template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::unloan() {
  return DDSSequenceOps<Derived>::unloan(self());
}

template <typename Derived, typename Kind>
DDS_TypeAllocationParams_t DDSSequence<Derived, Kind>::element_allocation_params() {
  DDS_TypeAllocationParams_t params;
  // These values would stand only if the getter returned early; otherwise all three are
  // overwritten with the header's flags.
  params.allocate_pointers = DDS_BOOLEAN_TRUE;
  params.allocate_optional_members = DDS_BOOLEAN_FALSE;
  params.allocate_memory = DDS_BOOLEAN_TRUE;
  DDSSequenceOps<Derived>::get_element_allocation_params(self(), &params);
  return params;
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::element_allocation_params(const DDS_TypeAllocationParams_t &params) {
  return DDSSequenceOps<Derived>::set_element_allocation_params(self(), &params);
}

template <typename Derived, typename Kind>
DDS_TypeDeallocationParams_t DDSSequence<Derived, Kind>::element_deallocation_params() {
  DDS_TypeDeallocationParams_t params;
  // Filled in beforehand for the same reason as the allocation flags above, so the returned
  // structure has defined contents on either path.
  params.delete_pointers = DDS_BOOLEAN_TRUE;
  params.delete_optional_members = DDS_BOOLEAN_TRUE;
  DDSSequenceOps<Derived>::get_element_deallocation_params(self(), &params);
  return params;
}

template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::element_deallocation_params(const DDS_TypeDeallocationParams_t &params) {
  return DDSSequenceOps<Derived>::set_element_deallocation_params(self(), &params);
}

// Changes the matching release flag along with the allocation flag, so a separate call for the
// release of pointers is not needed.
template <typename Derived, typename Kind>
bool DDSSequence<Derived, Kind>::element_pointers_allocation(bool allocate) {
  return DDSSequenceOps<Derived>::set_element_pointers_allocation(self(), allocate ? DDS_BOOLEAN_TRUE
                                                                                  : DDS_BOOLEAN_FALSE);
}

// The references give addresses that cannot be null, so the null check on the outputs in
// get_read_tokenI does not fire for this caller.
template <typename Derived, typename Kind>
void DDSSequence<Derived, Kind>::get_read_token(void *&token1, void *&token2) {
  DDSSequenceOps<Derived>::get_read_tokenI(self(), &token1, &token2);
}

template <typename Derived, typename Kind>
void DDSSequence<Derived, Kind>::set_read_token(void *token1, void *token2) {
  DDSSequenceOps<Derived>::set_read_tokenI(self(), token1, token2);
}

// Defines the 32 operations and the class members of sequence type SEQ.
#define DDS_SEQUENCE_DEFINE(SEQ)                                                                          \
  template struct DDSSequence<SEQ, SEQ::ElementKind>;                                                     \
  using SEQ##_Ops = DDSSequenceOps<SEQ>;                                                                  \
  DDS_Boolean SEQ##_initialize(SEQ *self) { return SEQ##_Ops::initialize(self); }                         \
  DDS_Boolean SEQ##_finalize(SEQ *self) { return SEQ##_Ops::finalize(self); }                             \
  DDS_Boolean SEQ##_check_invariantsI(const SEQ *self, const char *method_name) {                         \
    return SEQ##_Ops::check_invariantsI(self, method_name);                                               \
  }                                                                                                       \
  DDS_Long SEQ##_get_length(SEQ *self) { return SEQ##_Ops::get_length(self); }                            \
  DDS_Long SEQ##_get_maximum(SEQ *self) { return SEQ##_Ops::get_maximum(self); }                          \
  DDS_Boolean SEQ##_set_length(SEQ *self, DDS_Long new_length) { return SEQ##_Ops::set_length(self, new_length); } \
  DDS_Boolean SEQ##_ensure_length(SEQ *self, DDS_Long length, DDS_Long max) {                             \
    return SEQ##_Ops::ensure_length(self, length, max);                                                   \
  }                                                                                                       \
  DDS_Boolean SEQ##_set_maximum(SEQ *self, DDS_Long new_max) { return SEQ##_Ops::set_maximum(self, new_max); } \
  DDS_Boolean SEQ##_set_absolute_maximum(SEQ *self, DDS_Long new_absolute_max) {                          \
    return SEQ##_Ops::set_absolute_maximum(self, new_absolute_max);                                       \
  }                                                                                                       \
  SEQ::Element SEQ##_get(SEQ *self, DDS_Long index) { return SEQ##_Ops::get(self, index); }               \
  SEQ::Element *SEQ##_get_reference(SEQ *self, DDS_Long index) { return SEQ##_Ops::get_reference(self, index); } \
  SEQ::Element *SEQ##_get_contiguous_buffer(SEQ *self) { return SEQ##_Ops::get_contiguous_buffer(self); } \
  SEQ::Element *SEQ##_get_contiguous_bufferI(SEQ *self) { return SEQ##_Ops::get_contiguous_buffer(self); } \
  SEQ::Element **SEQ##_get_discontiguous_buffer(SEQ *self) { return SEQ##_Ops::get_discontiguous_buffer(self); } \
  SEQ::Element **SEQ##_get_discontiguous_bufferI(SEQ *self) {                                             \
    return SEQ##_Ops::get_discontiguous_buffer(self);                                                     \
  }                                                                                                       \
  DDS_Boolean SEQ##_has_ownership(SEQ *self) { return SEQ##_Ops::has_ownership(self); }                   \
  SEQ *SEQ##_copy(SEQ *self, const SEQ *src) { return SEQ##_Ops::copy(self, src); }                       \
  DDS_Boolean SEQ##_copy_no_alloc(SEQ *self, const SEQ *src) { return SEQ##_Ops::copy_no_alloc(self, src); } \
  DDS_Boolean SEQ##_copy_no_allocI(SEQ *self, const SEQ *src) { return SEQ##_Ops::copy_no_allocI(self, src); } \
  DDS_Boolean SEQ##_from_array(SEQ *self, const SEQ::Element *array, DDS_Long count) {                    \
    return SEQ##_Ops::from_array(self, array, count);                                                     \
  }                                                                                                       \
  DDS_Boolean SEQ##_to_array(SEQ *self, SEQ::Element *array, DDS_Long capacity) {                         \
    return SEQ##_Ops::to_array(self, array, capacity);                                                    \
  }                                                                                                       \
  DDS_Boolean SEQ##_loan_contiguous(SEQ *self, SEQ::Element *buffer, DDS_Long new_length, DDS_Long new_max) { \
    return SEQ##_Ops::loan_contiguous(self, buffer, new_length, new_max);                                 \
  }                                                                                                       \
  DDS_Boolean SEQ##_loan_discontiguous(SEQ *self, SEQ::Element **buffer, DDS_Long new_length,            \
                                       DDS_Long new_max) {                                                \
    return SEQ##_Ops::loan_discontiguous(self, buffer, new_length, new_max);                              \
  }                                                                                                       \
  DDS_Boolean SEQ##_unloan(SEQ *self) { return SEQ##_Ops::unloan(self); }                                 \
  void SEQ##_get_element_allocation_params(const SEQ *self, DDS_TypeAllocationParams_t *params) {         \
    SEQ##_Ops::get_element_allocation_params(self, params);                                               \
  }                                                                                                       \
  DDS_Boolean SEQ##_set_element_allocation_params(SEQ *self, const DDS_TypeAllocationParams_t *params) {  \
    return SEQ##_Ops::set_element_allocation_params(self, params);                                        \
  }                                                                                                       \
  void SEQ##_get_element_deallocation_params(const SEQ *self, DDS_TypeDeallocationParams_t *params) {     \
    SEQ##_Ops::get_element_deallocation_params(self, params);                                             \
  }                                                                                                       \
  DDS_Boolean SEQ##_set_element_deallocation_params(SEQ *self, const DDS_TypeDeallocationParams_t *params) { \
    return SEQ##_Ops::set_element_deallocation_params(self, params);                                      \
  }                                                                                                       \
  DDS_Boolean SEQ##_get_element_pointers_allocation(const SEQ *self) {                                    \
    return SEQ##_Ops::get_element_pointers_allocation(self);                                              \
  }                                                                                                       \
  DDS_Boolean SEQ##_set_element_pointers_allocation(SEQ *self, DDS_Boolean allocate_pointers) {           \
    return SEQ##_Ops::set_element_pointers_allocation(self, allocate_pointers);                           \
  }                                                                                                       \
  void SEQ##_get_read_tokenI(SEQ *self, void **token1, void **token2) {                                   \
    SEQ##_Ops::get_read_tokenI(self, token1, token2);                                                     \
  }                                                                                                       \
  void SEQ##_set_read_tokenI(SEQ *self, void *token1, void *token2) {                                     \
    SEQ##_Ops::set_read_tokenI(self, token1, token2);                                                     \
  }                                                                                                       \
  static_assert(true)
