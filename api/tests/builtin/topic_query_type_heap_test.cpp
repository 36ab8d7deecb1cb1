// Heap use of the topic-query plug-ins where a peer claims more filter parameters than its data can
// hold, measured with the heap's own monitoring (switched on before this program allocates
// anything): the claimed count is refused before the parameter sequence is sized from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/tests/builtin/bheap_support.h"
#include "korvane/dds_topic_query_types.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {
namespace {

constexpr int64_t k64KiB = 64 << 10;

void le32(std::vector<uint8_t> &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A selection (or, nested, a data) whose parameter member claims count strings with only a few
// bytes behind the count.
std::vector<uint8_t> claim(uint32_t count, bool nested) {
  std::vector<uint8_t> sel;
  le32(sel, 0x00087F01);  // extended header of member 2
  le32(sel, 2);
  le32(sel, 12);
  le32(sel, count);
  le32(sel, 1);  // one string of length 1 ...
  le32(sel, 0);  // ... and nothing more
  le32(sel, 0x00007F02);
  std::vector<uint8_t> b = {0x00, 0x03, 0x00, 0x00};
  if (nested) {
    le32(b, 0x00087F01);
    le32(b, 0);
    le32(b, static_cast<uint32_t>(sel.size()));
  }
  b.insert(b.end(), sel.begin(), sel.end());
  if (nested) le32(b, 0x00007F02);
  return b;
}

TEST(TopicQueryTypeHeap, AClaimedParameterCountBeyondTheDataAllocatesNothing) {
  ASSERT_TRUE(g_heapMonitoring) << "heap monitoring could not be switched on";
  for (uint32_t count : {0x7FFFFFFFu, 0x10000000u, 100000u, 3u}) {
    for (bool nested : {false, true}) {
      const std::vector<uint8_t> bytes = claim(count, nested);
      bool ok = true;
      const int64_t peak = peakHeapOf([&] {
        if (nested) {
          DDS_TopicQueryData d;
          ok = DDS_TopicQueryData_initialize(&d) &&
               DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(&d, reinterpret_cast<const char *>(bytes.data()),
                                                                    static_cast<unsigned int>(bytes.size()));
        } else {
          DDS_TopicQuerySelection s;
          ok = DDS_TopicQuerySelection_initialize(&s) &&
               DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(
                   &s, reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned int>(bytes.size()));
        }
      });
      EXPECT_FALSE(ok) << count;
      EXPECT_LT(peak, k64KiB) << "count " << count << (nested ? " in a data" : " in a selection");
    }
  }
  // The skip refuses the claims as well.
  std::vector<uint8_t> bytes = claim(0x7FFFFFFFu, true);
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, reinterpret_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size()));
  EXPECT_FALSE(DDS_TopicQueryDataPlugin_skip(nullptr, &s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
}

}  // namespace
}  // namespace korvane::test
