// The first calls of the service request's and the locator reachability data's get_typecode,
// made on many threads at once: every caller gets the one record with its member types linked
// (the run is clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "korvane/dds_locator_reachability.h"
#include "korvane/dds_service_request.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

TEST(BuiltinMessageTypeCodeConcurrency, FirstCallsOnManyThreadsSeeOneCompleteRecord) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<DDS_TypeCode *> requests(kThreads), reachabilities(kThreads);
  std::vector<QEXCdrTypeCode *> guidTypes(kThreads), locatorTypes(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      requests[i] = DDS_ServiceRequest_get_typecode();
      guidTypes[i] = requests[i]->_members[1]._typeCode;
      reachabilities[i] = DDS_LocatorReachabilityData_get_typecode();
      locatorTypes[i] = reachabilities[i]->_members[0]._typeCode->_typeCode;
    });
  }
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(requests[0], requests[i]);
    EXPECT_EQ(DDS_GUID_t_get_typecode(), guidTypes[i]);
    EXPECT_EQ(reachabilities[0], reachabilities[i]);
    EXPECT_EQ(DDS_Locator_t_get_typecode(), locatorTypes[i]);
  }
}

}  // namespace
}  // namespace korvane::test
