// Test helper: a skip-list node allocator on the C heap that counts its nodes, can be told to
// refuse, and can hand out chosen levels through the description's level function.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "containers/skiplist.h"

namespace korvane::test {

struct SkiplistTestAllocator {
  std::atomic<int> live{0};
  std::atomic<int> destroyed{0};
  bool refuse = false;
  std::deque<int> levels;  // the levels the level function hands out, then 0

  static void *create(uint8_t level, void *param) {
    auto *self = static_cast<SkiplistTestAllocator *>(param);
    if (self->refuse) {
      return nullptr;
    }
    self->live.fetch_add(1);
    return std::calloc(1, REDASkiplistNode_getSize(level));
  }
  static void destroy(void *param, REDASkiplistNode *node) {
    auto *self = static_cast<SkiplistTestAllocator *>(param);
    self->live.fetch_sub(1);
    self->destroyed.fetch_add(1);
    std::free(node);
  }
  static int8_t level(void *param, uint8_t, int32_t) {
    auto *self = static_cast<SkiplistTestAllocator *>(param);
    if (self->levels.empty()) {
      return 0;
    }
    const int l = self->levels.front();
    self->levels.pop_front();
    return static_cast<int8_t>(l);
  }
  // Fills desc with this allocator; with chosenLevels the levels come from `levels`, else the
  // list's random level is used.
  void describe(REDASkiplistDescription *desc, int8_t maximumLevel, bool chosenLevels) {
    REDASkiplistDescription_init(desc, maximumLevel, create, this, destroy, this, chosenLevels ? level : nullptr,
                                 this);
  }
};

}  // namespace korvane::test
