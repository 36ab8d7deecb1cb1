// Test helper: the program's operator new and operator new[] replaced by ones that can be told to
// fail. Include it in exactly one source file of a test program (it defines the replacements).
// Everything still goes to malloc and free, so the sanitizers see matching pairs.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace korvane::test {

// Allocations on this thread until the one that fails (1: the next one); 0 fails none.
inline thread_local long g_newFailureCountdown = 0;

// While it lives, the n-th operator new or new[] on this thread throws std::bad_alloc.
class FailingNew {
 public:
  explicit FailingNew(long nth) { g_newFailureCountdown = nth; }
  ~FailingNew() { g_newFailureCountdown = 0; }
  FailingNew(const FailingNew &) = delete;
  FailingNew &operator=(const FailingNew &) = delete;
  // True once the armed allocation has failed.
  bool fired() const { return g_newFailureCountdown == 0; }
};

// The blocks come from malloc and go back to free out of line, so that the compiler does not pair
// an inlined free with the new expression it came from.
[[gnu::noinline]] inline void *newBlock(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
[[gnu::noinline]] inline void freeBlock(void *p) { std::free(p); }

}  // namespace korvane::test

void *operator new(std::size_t size) {
  if (korvane::test::g_newFailureCountdown > 0 && --korvane::test::g_newFailureCountdown == 0) {
    throw std::bad_alloc();
  }
  void *p = korvane::test::newBlock(size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
void *operator new[](std::size_t size) { return ::operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return ::operator new(size, std::nothrow);
}
void operator delete(void *p) noexcept { korvane::test::freeBlock(p); }
void operator delete[](void *p) noexcept { korvane::test::freeBlock(p); }
void operator delete(void *p, std::size_t) noexcept { korvane::test::freeBlock(p); }
void operator delete[](void *p, std::size_t) noexcept { korvane::test::freeBlock(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { korvane::test::freeBlock(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { korvane::test::freeBlock(p); }
