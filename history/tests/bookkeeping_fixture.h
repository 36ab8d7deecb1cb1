// Test helpers of the bookkeeping objects: GUIDs and sequence numbers from small numbers, interval
// lists as text, a log capture that opens the writer-history module.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist_default_allocator.h"
#include "platform/log.h"
#include "platform/tests/log_capture.h"
#include "rtps/app_ack.h"
#include "rtps/guid.h"

namespace korvane::test {

// Turns small integers and interval pairs into the GUIDs, sequence numbers, interval lists and
// acknowledgement records that the bookkeeping tests pass around, and turns lists back into text
// for comparison. OwnIntervalList owns the pool and skiplist description its list draws on, and
// AppAckFor joins one such list with a writer GUID. Both hand out pointers into themselves through
// get(), so the object must outlive the use of that pointer. HistoryLogCapture hands the log
// module's bitmap functions to its base, so tests can check messages.
class HistoryLogCapture : public LogCapture {
 public:
  HistoryLogCapture() { openModule(&WriterHistoryLog_getBitmaps, &WriterHistoryLog_setBitmaps); }
};

inline MIGRtpsGuid guidOf(uint32_t n) { return MIGRtpsGuid{{0x01020304u, 0x05060708u, n}, 0x000001C2u}; }

inline REDASequenceNumber snOf(int64_t n) { return REDASequenceNumber_fromInt64(n); }

// "[1,5][7,9]", or "" for an empty list.
inline std::string text(REDASequenceNumberIntervalList *list) {
  // The list itself keeps the position of the walk, since getNextInterval takes nothing else; a
  // second walk over the same list inside this loop would disturb it.
  std::string s;
  for (REDASequenceNumberListInterval *i = REDASequenceNumberIntervalList_getFirstInterval(list); i != nullptr;
       i = REDASequenceNumberIntervalList_getNextInterval(list)) {
    s += "[" + std::to_string(REDASequenceNumber_toInt64(i->firstSn)) + "," +
         std::to_string(REDASequenceNumber_toInt64(i->lastSn)) + "]";
  }
  return s;
}

// An interval list of its own, with its own pool and description.
class OwnIntervalList {
 public:
  explicit OwnIntervalList(std::vector<std::pair<int64_t, int64_t>> intervals = {}) {
    pool_ = REDAFastBufferPool_new(sizeof(REDASequenceNumberListInterval), alignof(REDASequenceNumberListInterval),
                                   &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
    // Pool and description must exist before the list is initialised with them; the destructor
    // finalises the list first for the same reason.
    EXPECT_TRUE(REDASkiplist_newDefaultAllocator(&desc_, 8, 2));
    EXPECT_TRUE(REDASequenceNumberIntervalList_initialize(&list_, &desc_, pool_, nullptr, 0));
    set(intervals);
  }
  ~OwnIntervalList() {
    REDASequenceNumberIntervalList_finalize(&list_);
    REDASkiplist_deleteDefaultAllocator(&desc_);
    REDAFastBufferPool_delete(pool_);
  }
  OwnIntervalList(const OwnIntervalList &) = delete;
  OwnIntervalList &operator=(const OwnIntervalList &) = delete;
  void set(const std::vector<std::pair<int64_t, int64_t>> &intervals) {
    // Clearing first makes set() a replacement instead of a union. The bounds of a pair are
    // inclusive.
    REDASequenceNumberIntervalList_clear(&list_);
    for (const auto &i : intervals) {
      REDASequenceNumber first = snOf(i.first);
      REDASequenceNumber last = snOf(i.second);
      EXPECT_TRUE(REDASequenceNumberIntervalList_assertInterval(&list_, nullptr, &first, &last, nullptr, nullptr));
    }
  }
  REDASequenceNumberIntervalList *get() { return &list_; }

 private:
  REDAFastBufferPool *pool_ = nullptr;
  REDASkiplistDescription desc_{};
  REDASequenceNumberIntervalList list_{};
};

// The content of one application acknowledgement for one virtual writer.
class AppAckFor {
 public:
  // list_ is a member declared before record_, so it is already built when the body passes its
  // address on.
  AppAckFor(const MIGRtpsGuid &writer, std::vector<std::pair<int64_t, int64_t>> intervals) : list_(intervals) {
    writer_ = writer;
    EXPECT_TRUE(MIGRtpsAppAckPerVirtualWriter_initialize(&record_, &writer_, list_.get(), nullptr, 0));
  }
  MIGRtpsAppAckPerVirtualWriter *get() { return &record_; }

 private:
  MIGRtpsGuid writer_{};
  OwnIntervalList list_;
  MIGRtpsAppAckPerVirtualWriter record_{};
};

}  // namespace korvane::test
