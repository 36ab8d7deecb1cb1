// The static type codes of String and Octets are complete before any call: threads that ask for
// them at the same moment, the first time, read the same complete records (the thread build sees
// any write on first use).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

TEST(BuiltinStringTypeCodeConcurrency, FirstCallsFromManyThreadsSeeCompleteRecords) {
  std::atomic<bool> go{false};
  std::atomic<int> complete{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      const DDS_TypeCode *s = DDS_String_get_typecode();
      const DDS_TypeCode *o = DDS_Octets_get_typecode();
      bool ok = s->_memberCount == 1 && s->_members[0]._typeCode != nullptr &&
                s->_members[0]._typeCode->_length == 0x7FFFFFFFu && o->_memberCount == 1 &&
                o->_members[0]._typeCode != nullptr && o->_members[0]._typeCode->_typeCode != nullptr;
      if (ok) complete.fetch_add(1);
    });
  }
  go.store(true);
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(8, complete.load());
}

}  // namespace
}  // namespace korvane::test
