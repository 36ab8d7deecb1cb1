// The element kind of the object interface's sequences: elements that are C++ objects (pointers
// to the interface's entity and condition classes, standard strings), in buffers that come from
// array new, every slot constructed (null pointers, empty strings), and go back with array
// delete, never through the middleware heap. No function-interface operation may therefore grow
// or release one of these buffers.
//
// A family is declared as the function interface's are, with this kind:
//   DDS_SEQUENCE_DECLARE(DDSConditionSeq, DDSObjectElement<DDSCondition *>);
// which gives it the template's operations under its own name and its class members. A failed
// array allocation, or an element copy that throws, fails the operation with the sequence as it
// was; no exception leaves an operation or a member.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "korvane/dds_sequence.h"

template <typename T>
struct DDSObjectElement {
  static_assert(std::is_nothrow_default_constructible_v<T> && std::is_nothrow_destructible_v<T>);
  using Element = T;
  static constexpr bool hooked = false;

  static bool allocateBuffer(T **out, uint32_t count) {
    try {
      *out = new T[count]();
    } catch (const std::bad_alloc &) {  // std::bad_array_new_length too
      return false;
    }
    return true;
  }
  static void releaseBuffer(T *buffer) { delete[] buffer; }
};
