// First calls of the generated structures' get_typecode on several threads at once: every thread
// sees the same complete records, and nothing is written while they read (ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/dds_generated_types.h"
#include "types/type_code.h"

namespace {

// Walks a record and its nested records, reading every link.
uint32_t walk(const DDS_TypeCode *tc, int depth = 0) {
  if (tc == nullptr || depth > 4) return 0;
  uint32_t n = 1 + tc->_memberCount;
  if (tc->_typeCode != nullptr) n += walk(tc->_typeCode, depth + 1);
  for (uint32_t i = 0; i < tc->_memberCount; ++i) n += walk(tc->_members[i]._typeCode, depth + 1);
  return n;
}

TEST(GeneratedTypeCodeConcurrency, FirstCallsOnManyThreadsSeeOneCompleteRecord) {
  DDS_TypeCode *(*const gets[])() = {&DDS_MessageIdentity_get_typecode, &DDS_GUID_t_get_typecode,
                                     &DDS_BuiltinTopicKey_t_get_typecode, &DDS_SequenceNumber_t_get_typecode,
                                     &DDS_Locator_t_get_typecode};
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<std::vector<DDS_TypeCode *>> seen(kThreads);
  std::vector<uint32_t> counts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (auto get : gets) {
        DDS_TypeCode *tc = get();
        seen[t].push_back(tc);
        counts[t] += walk(tc);
      }
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(counts[t], counts[0]);
  }
  // Message identity 1 + 2 members, its GUID record 1 + 1 with the array and octet, its long long;
  // the rest alike: every link was in place on the first call.
  EXPECT_EQ(seen[0][0]->_members[0]._typeCode, DDS_GUID_t_get_typecode());
  EXPECT_EQ(counts[0], walk(DDS_MessageIdentity_get_typecode()) + walk(DDS_GUID_t_get_typecode()) +
                           walk(DDS_BuiltinTopicKey_t_get_typecode()) + walk(DDS_SequenceNumber_t_get_typecode()) +
                           walk(DDS_Locator_t_get_typecode()));
  EXPECT_EQ(walk(DDS_MessageIdentity_get_typecode()), 3u + 4u + 1u);
}

}  // namespace
