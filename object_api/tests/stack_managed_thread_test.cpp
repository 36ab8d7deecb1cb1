// The stack-managed thread factory of the object interface in its form without a function-
// interface factory (the platform cannot run threads on given stacks), a participant given that
// factory, and the thread wrapper over a thread record: its user-object binding and its getters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/domain/stack_managed_thread_factory.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_stack_managed_thread_factory.h"
#include "korvane/object_stack_managed_thread.h"
#include "object_api/domain/stack_managed_thread_impl.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "platform/heap.h"
#include "platform/thread.h"

namespace korvane::test {
namespace {

int g_runs = 0;
void *countRun(void *) {
  ++g_runs;
  return nullptr;
}

TEST(StackManagedThreadFactory, WithoutPlatformSupportItMakesNoThreadAndListsNone) {
  if (QEXOsapiThread_isStackManagementSupported()) GTEST_SKIP() << "this platform runs threads on given stacks";
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    ZOVAStackManagedThreadFactory factory;
    DDSThreadFactory &asThreadFactory = factory;
    DDS_ThreadSettings_t settings;
    g_runs = 0;
    EXPECT_EQ(asThreadFactory.create_thread("worker", settings, &countRun, nullptr), nullptr);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(factory.get_thread_count(), 0);
    for (DDS_Long index : {-1, 0, 1}) EXPECT_EQ(factory.get_thread_at(index), nullptr) << index;
    asThreadFactory.delete_thread(nullptr);
    testing::internal::CaptureStdout();
    factory.print_threads_stack_summary();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks) << "middleware heap blocks left";
}

// A participant whose threads must come from a factory that makes none is not created; without
// the factory participants are made again.
class StackManagedParticipantTest : public HeapCheckedParticipantFixture {};

TEST_F(StackManagedParticipantTest, AParticipantGivenTheFactoryWithoutSupportIsNotCreated) {
  if (QEXOsapiThread_isStackManagementSupported()) GTEST_SKIP() << "this platform runs threads on given stacks";
  ZOVAStackManagedThreadFactory threads;
  ASSERT_EQ(factory_->set_thread_factory(&threads), DDS_RETCODE_OK);
  EXPECT_EQ(create(qos_), nullptr);
  EXPECT_EQ(threads.get_thread_count(), 0);
  ASSERT_EQ(factory_->set_thread_factory(nullptr), DDS_RETCODE_OK);
  EXPECT_NE(create(qos_), nullptr);
}

// A thread record as the function-interface factory makes one, without an OS thread: the
// wrapper reads it and is its user object.
TEST(StackManagedThreadWrapper, ReadsItsThreadAndIsItsUserObject) {
  struct Row {
    uint32_t size;
    uint32_t touched;  // bytes at the top of the stack that lost their marker
  };
  const Row rows[] = {{64, 0}, {64, 24}, {64, 64}, {4096, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + "/" + std::to_string(row.touched));
    std::vector<unsigned char> stack(row.size, ZOVA_STACK_MANAGED_THREAD_STACK_MARKER);
    std::memset(stack.data() + (row.size - row.touched), 0, row.touched);
    char name[] = "worker";
    ZOVA_StackManagedThread record{};
    record._name = name;
    record._stack = stack.data();
    record._stackSize = row.size;

    ZOVAStackManagedThread_impl wrapper(&record);
    EXPECT_EQ(ZOVA_StackManagedThread_getUserObjectI(&record), static_cast<void *>(&wrapper));
    EXPECT_EQ(ZOVAStackManagedThread_impl::get_wrapperI(&record), &wrapper);
    ZOVAStackManagedThread &thread = wrapper;
    EXPECT_STREQ(thread.get_name(), "worker");
    EXPECT_EQ(thread.get_stack_size(), row.size);
    EXPECT_EQ(thread.get_stack_usage_max(), row.touched);
  }
  EXPECT_EQ(ZOVAStackManagedThread_impl::get_wrapperI(nullptr), nullptr);
}

TEST(StackManagedThreadWrapper, OverNoThreadItGivesTheFailureValues) {
  ApiLogCapture log;
  ZOVAStackManagedThread_impl wrapper(nullptr);
  EXPECT_EQ(wrapper.get_name(), nullptr);
  EXPECT_EQ(wrapper.get_stack_size(), 4294967295u);
  EXPECT_EQ(wrapper.get_stack_usage_max(), 4294967295u);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 3);
}

}  // namespace
}  // namespace korvane::test
