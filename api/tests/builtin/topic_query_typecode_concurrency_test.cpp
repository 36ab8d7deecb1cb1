// First calls of the topic-query get_typecode functions on several threads at once: every thread
// sees the same fully linked records, and the one-time linking races with no reader
// (ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/dds_topic_query_types.h"
#include "types/type_code.h"

namespace {

// Counts a record and its nested records, reading every link; a missing member type counts -1000.
int walk(const DDS_TypeCode *tc, int depth = 0) {
  if (tc == nullptr) return -1000;
  if (depth > 5) return 0;
  int n = 1;
  if (tc->_typeCode != nullptr) n += walk(tc->_typeCode, depth + 1);
  for (uint32_t i = 0; i < tc->_memberCount; ++i) n += walk(tc->_members[i]._typeCode, depth + 1);
  return n;
}

TEST(TopicQueryTypeCodeConcurrency, FirstCallsOnManyThreadsSeeOneLinkedRecord) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<const DDS_TypeCode *> data(kThreads), selection(kThreads);
  std::vector<int> counts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      // Half the threads start with the data, half with the selection it links to.
      if (t % 2 == 0) {
        data[t] = DDS_TopicQueryData_get_typecode();
        selection[t] = DDS_TopicQuerySelection_get_typecode();
      } else {
        selection[t] = DDS_TopicQuerySelection_get_typecode();
        data[t] = DDS_TopicQueryData_get_typecode();
      }
      counts[t] = walk(data[t]);
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(data[t], data[0]);
    EXPECT_EQ(selection[t], selection[0]);
    // The data, its selection (the record, two strings, the sequence and its string), the
    // sequence number (the record, two members), the topic name, the GUID (the record, its array
    // and the octet).
    EXPECT_EQ(13, counts[t]) << t;
  }
  EXPECT_EQ(selection[0], data[0]->_members[0]._typeCode);
}

}  // namespace
