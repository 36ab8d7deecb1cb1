// Eight threads' first lookup of a built-in flow controller at once: one wrapper, constructed
// once, given to all.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "korvane/dds_publication_qos_policies.h"
#include "korvane/object_flow_controller.h"
#include "object_api/domain/flow_controller_impl.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// Five rounds each create a participant, because a built-in controller gets its wrapper at the
// first lookup and so can be raced for only once per participant. The workers meet at a latch,
// look the controller up and store their pointers; after the joins the main thread compares them
// and repeats the lookup itself.
class FlowControllerConcurrencyTest : public HeapCheckedParticipantFixture {};

TEST_F(FlowControllerConcurrencyTest, FirstLookupsOfABuiltInControllerAgreeOnOneWrapper) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    DDSDomainParticipant *p = create(qos_);
    ASSERT_NE(p, nullptr);
    std::vector<DDSFlowController *> found(kThreads, nullptr);
    // The count must equal the number of threads started: with fewer arrivals, arrive_and_wait
    // would block for good.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        // No lock is needed: the vector already has its full size, each thread writes its own
        // element, and the reads come after join.
        found[t] = p->lookup_flowcontroller(DDS_FIXED_RATE_FLOW_CONTROLLER_NAME);
        DDS_DomainParticipantFactory_unregister_thread(factory_->get_c_factoryI());
      });
    }
    for (auto &thread : threads) thread.join();
    ASSERT_NE(found[0], nullptr);
    for (DDSFlowController *fc : found) EXPECT_EQ(fc, found[0]);
    EXPECT_STREQ(found[0]->get_name(), DDS_FIXED_RATE_FLOW_CONTROLLER_NAME);
    EXPECT_EQ(p->lookup_flowcontroller(DDS_FIXED_RATE_FLOW_CONTROLLER_NAME), found[0]);
  }
}

}  // namespace
}  // namespace korvane::test
