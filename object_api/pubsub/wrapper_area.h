// The user-object area of a function-interface writer or reader under a participant of the object
// interface: the wrapper at its start, then a tag word. The function interface reserves the area
// for every writer and reader of such a participant but leaves it unfilled, so one it made by
// itself (an application calling the function interface directly) has an area in which no
// wrapper was constructed. The tag tells the two apart: it is set only once the wrapper stands
// and cleared when the wrapper goes, and nothing reads the area as a wrapper without it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

template <typename Wrapper>
struct WrapperArea {
  // Where the tag word lies, after the wrapper.
  static constexpr std::size_t tag_offset =
      (sizeof(Wrapper) + alignof(std::uint64_t) - 1) / alignof(std::uint64_t) * alignof(std::uint64_t);
  // The area's size, as the participant reserves it (aligned to 8).
  static constexpr std::size_t size = tag_offset + sizeof(std::uint64_t);

  // Marks area as holding its constructed wrapper; nothing for null.
  static void mark(void *area) {
    if (area != nullptr) tag(area).store(expected(area), std::memory_order_release);
  }
  // Marks area as holding no wrapper (before the wrapper's area goes); nothing for null.
  static void clear(void *area) {
    if (area != nullptr) tag(area).store(0, std::memory_order_release);
  }
  // The wrapper standing in area; null for null and for an area in which none was constructed.
  static Wrapper *built(void *area) {
    if (area == nullptr || tag(area).load(std::memory_order_acquire) != expected(area)) return nullptr;
    return static_cast<Wrapper *>(area);
  }

 private:
  static_assert(alignof(Wrapper) <= 8, "the participant reserves wrapper areas aligned to 8");
  static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free);

  static std::atomic_ref<std::uint64_t> tag(void *area) {
    return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t *>(static_cast<char *>(area) + tag_offset));
  }
  // The tag depends on the area's address, so that a word left behind by an unrelated use of the
  // same memory is not taken for it.
  static std::uint64_t expected(void *area) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(area)) ^ 0x5a17c0de9e3779b9ULL;
  }
};
