// Helpers shared by the TypeObject tests: a log capture with the CDR module's masks open, and a
// count of the heap blocks a test leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cdr/cdr_log.h"
#include "platform/heap.h"
#include "platform/tests/log_capture.h"
#include "types/type_object.h"

namespace typeobjecttest {

class CdrLog : public korvane::test::LogCapture {
 public:
  CdrLog() { openModule(&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps); }
  // A line of the operation (its full name) that holds the text.
  bool has(const std::string &method, const std::string &text) const {
    for (const std::string &l : all()) {
      if (l.find(method) != std::string::npos && l.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

// The heap blocks allocated and not yet released since construction.
class HeapBlocks {
 public:
  HeapBlocks() : start_(QEXOsapiHeap_g_outstandingAllocations.load()) {}
  int64_t outstanding() const { return QEXOsapiHeap_g_outstandingAllocations.load() - start_; }

 private:
  int64_t start_;
};

// Type identifiers of a constructed type (kind 22) and of a primitive kind.
inline QEXCdrTypeObjectTypeId constructedId(uint64_t id) {
  QEXCdrTypeObjectTypeId t{};
  t._d = 22;
  t._u.constructed_type_id = id;
  return t;
}

inline QEXCdrTypeObjectTypeId primitiveId(int16_t kind) {
  QEXCdrTypeObjectTypeId t{};
  t._d = kind;
  t._u.primitive_type_id = kind;
  return t;
}

// Makes a list hold n elements, all in use, and returns the first.
template <typename S, typename T>
T *room(S *list, int32_t n, bool (*setMaximum)(S *, int32_t), bool (*setLength)(S *, int32_t),
        T *(*at)(S *, int32_t)) {
  EXPECT_TRUE(setMaximum(list, n));
  EXPECT_TRUE(setLength(list, n));
  return at(list, 0);
}

}  // namespace typeobjecttest

#define ROOM(FAMILY, LIST, N) \
  typeobjecttest::room(LIST, N, &FAMILY##_set_maximum, &FAMILY##_set_length, &FAMILY##_get_reference)
