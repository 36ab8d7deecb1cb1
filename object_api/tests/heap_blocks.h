// Test helper: counts of the live heap blocks that the heap monitor's block list labels with a
// given type name or activity. A count by label is not moved by the participant's own threads,
// which allocate and free beside a test under labels of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/heap_monitor.h"

namespace korvane::test {

// Live blocks whose snapshot line has `value` as its field number `field` (0 is the block id;
// 7 the activity; 9, the last, the type name); -1 when no snapshot could be written.
inline int heapBlocksWithField(int field, const std::string &value) {
  char path[] = "/tmp/korvane-heap-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  int count = -1;
  if (QEXOsapiHeap_snapshot(path, 1) == 1) {
    count = 0;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      size_t start = 0;
      int at = 0;
      while (at < field && start != std::string::npos) {
        start = line.find(", ", start);
        if (start != std::string::npos) start += 2;
        ++at;
      }
      if (start == std::string::npos) continue;
      const size_t end = field == 9 ? line.size() : line.find(", ", start);
      if (end != std::string::npos && line.compare(start, end - start, value) == 0) ++count;
    }
  }
  unlink(path);
  return count;
}

// Live blocks of the type name type_name.
inline int heapBlocksOfType(const char *type_name) { return heapBlocksWithField(9, type_name); }

// Live blocks allocated while this process labelled its thread with the activity `activity`.
inline int heapBlocksOfActivity(const char *activity) { return heapBlocksWithField(7, activity); }

// While it lives, the blocks this thread allocates carry the activity `activity`.
class HeapActivity {
 public:
  explicit HeapActivity(const char *activity) : context_(QEXOsapiHeap_getContext()) {
    if (context_ != nullptr) {
      previous_ = context_->activity;
      context_->activity = activity;
    }
  }
  ~HeapActivity() {
    if (context_ != nullptr) context_->activity = previous_;
  }
  HeapActivity(const HeapActivity &) = delete;
  HeapActivity &operator=(const HeapActivity &) = delete;

 private:
  QEXOsapiHeapContext *context_;
  const char *previous_ = nullptr;
};

}  // namespace korvane::test
