#include "api/domain/stack_managed_thread_factory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_thread_settings.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;

// A stack allocator that hands out buffers it owns and records the sizes asked for.
struct CountingAllocator {
  std::vector<uint32_t> asked;
  std::vector<std::vector<unsigned char>> stacks;
  uint32_t giveSize = 0;  // non-zero: the size the allocator substitutes
  bool refuse = false;

  static void *create(void *data, uint32_t *size) {
    auto *self = static_cast<CountingAllocator *>(data);
    self->asked.push_back(*size);
    if (self->refuse) {
      return nullptr;
    }
    if (self->giveSize != 0) {
      *size = self->giveSize;
    }
    self->stacks.emplace_back(*size, 0x00);
    return self->stacks.back().data();
  }
};

struct Started {
  std::atomic<int> runs{0};
  static void *run(void *p) {
    static_cast<Started *>(p)->runs.fetch_add(1);
    return nullptr;
  }
};

// A factory record the test builds, as a platform that runs threads on given stacks would.
class StackManagedFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    allocator_.allocator_data = &counting_;
    allocator_.create_stack = &CountingAllocator::create;
    ASSERT_TRUE(ZOVA_StackManagedThreadFactory_initialize(&factory_, &allocator_));
  }
  void TearDown() override {
    while (ZOVA_StackManagedThreadFactory_get_thread_count(&factory_) > 0) {
      ZOVA_StackManagedThreadFactory_deleteThread(&factory_, ZOVA_StackManagedThreadFactory_get_thread_at(&factory_, 0));
    }
    ZOVA_StackManagedThreadFactory_finalize(&factory_);
  }
  ZOVA_StackManagedThread *create(const char *name, DDS_Long stackSize) {
    DDS_ThreadSettings_t settings;
    settings.stack_size = stackSize;
    return static_cast<ZOVA_StackManagedThread *>(
        ZOVA_StackManagedThreadFactory_createThread(&factory_, name, &settings, &Started::run, &started_));
  }

  CountingAllocator counting_;
  ZOVA_ThreadStackAllocator allocator_{};
  ZOVA_StackManagedThreadFactory factory_{};
  Started started_;
};

TEST(StackManagedThreadFactory, NewIsRefusedOnThisPlatformWhateverTheAllocator) {
  ASSERT_FALSE(QEXOsapiThread_isStackManagementSupported());
  CountingAllocator counting;
  ZOVA_ThreadStackAllocator withOperation{&counting, &CountingAllocator::create};
  ZOVA_ThreadStackAllocator withoutOperation{&counting, nullptr};
  const ZOVA_ThreadStackAllocator *const allocators[] = {nullptr, &withOperation, &withoutOperation};
  for (const ZOVA_ThreadStackAllocator *allocator : allocators) {
    ApiLogCapture log;
    EXPECT_EQ(ZOVA_StackManagedThreadFactory_new(allocator), nullptr);
    EXPECT_TRUE(log.contains(
        "unsupported class. ZOVA_StackManagedThreadFactory is not available in the running platform"))
        << log.text();
  }
  EXPECT_TRUE(counting.asked.empty());
}

TEST(StackManagedThreadFactory, InitializeFillsTheThreadFactoryViewAndRefusesAnAllocatorWithoutOperation) {
  ZOVA_StackManagedThreadFactory heap{};
  ASSERT_TRUE(ZOVA_StackManagedThreadFactory_initialize(&heap, nullptr));
  DDS_ThreadFactory *view = ZOVA_StackManagedThreadFactory_as_thread_factory(&heap);
  ASSERT_EQ(static_cast<void *>(view), static_cast<void *>(&heap));
  EXPECT_EQ(view->factory_data, &heap);
  EXPECT_EQ(view->create_thread, &ZOVA_StackManagedThreadFactory_createThread);
  EXPECT_EQ(view->delete_thread, &ZOVA_StackManagedThreadFactory_deleteThread);
  EXPECT_EQ(heap._createStack, &ZOVA_HeapBasedStackAllocator_createHeapBasedStack);
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_count(&heap), 0);
  ZOVA_StackManagedThreadFactory_finalize(&heap);

  ApiLogCapture log;
  ZOVA_ThreadStackAllocator noOperation{&heap, nullptr};
  ZOVA_StackManagedThreadFactory refused{};
  EXPECT_FALSE(ZOVA_StackManagedThreadFactory_initialize(&refused, &noOperation));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: stack_allocator"));
  EXPECT_EQ(refused._threadFactory.create_thread, nullptr);
}

TEST(StackManagedThreadFactory, HeapAllocatorGivesTheRequestedSize) {
  uint32_t size = 4096;
  void *stack = ZOVA_HeapBasedStackAllocator_createHeapBasedStack(nullptr, &size);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(size, 4096u);
  memset(stack, 1, size);  // the whole block is usable (ASan checks the bounds)
  QEXOsapiHeap_freeBufferNotAligned(stack);
}

TEST_F(StackManagedFactoryTest, CreatedThreadsRunOnMarkedStacksAndAreListedInCreationOrder) {
  ZOVA_StackManagedThread *first = create("first", DDS_THREAD_STACK_SIZE_DEFAULT);
  ASSERT_NE(first, nullptr);
  counting_.giveSize = 8192;  // the allocator may change the size
  ZOVA_StackManagedThread *second = create("second", 20000);
  ASSERT_NE(second, nullptr);

  ASSERT_EQ(counting_.asked.size(), 2u);
  EXPECT_EQ(counting_.asked[0], 65536u);
  EXPECT_EQ(counting_.asked[1], 20000u);
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_size(first), 65536u);
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_size(second), 8192u);
  EXPECT_STREQ(ZOVA_StackManagedThread_get_name(first), "first");
  // Marked before start; this platform's threads never touch the given stack, so nothing is used.
  for (unsigned char b : counting_.stacks[0]) {
    ASSERT_EQ(b, ZOVA_STACK_MANAGED_THREAD_STACK_MARKER);
  }
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_usage_max(first), 0u);

  ASSERT_EQ(ZOVA_StackManagedThreadFactory_get_thread_count(&factory_), 2);
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_at(&factory_, 0), first);
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_at(&factory_, 1), second);

  ZOVA_StackManagedThreadFactory_deleteThread(&factory_, first);  // waits for the thread
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_count(&factory_), 1);
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_at(&factory_, 0), second);
  ZOVA_StackManagedThreadFactory_deleteThread(&factory_, second);
  EXPECT_EQ(started_.runs.load(), 2);
  // The stacks stay with the allocator.
  EXPECT_EQ(counting_.stacks.size(), 2u);
}

TEST_F(StackManagedFactoryTest, NegativeStackSizeAsksForTheDefaultNotAWrappedSize) {
  ZOVA_StackManagedThread *thread = create("negative", -2);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(counting_.asked.size(), 1u);
  EXPECT_EQ(counting_.asked[0], 65536u);
}

TEST_F(StackManagedFactoryTest, UsageIsMeasuredFromTheLowestChangedByte) {
  counting_.giveSize = 0;
  ZOVA_StackManagedThread *thread = create("scan", 4096);
  ASSERT_NE(thread, nullptr);
  std::vector<unsigned char> &stack = counting_.stacks.back();
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_usage_max(thread), 0u);
  stack[4095] = 0;
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_usage_max(thread), 1u);
  stack[100] = 0;
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_usage_max(thread), 3996u);
  stack[0] = 0;
  EXPECT_EQ(ZOVA_StackManagedThread_get_stack_usage_max(thread), 4096u);

  stack[0] = ZOVA_STACK_MANAGED_THREAD_STACK_MARKER;
  ::testing::internal::CaptureStdout();
  ZOVA_StackManagedThreadFactory_print_threads_stack_summary(&factory_);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "ZOVA_StackManagedThreadFactory: stack summary of created threads shown below:\n"
            "thread: scan, stack size: 4096 bytes, stack usage: 3996 bytes\n");
}

TEST_F(StackManagedFactoryTest, RefusedStackAndArgumentsLogAndCreateNothing) {
  {
    ApiLogCapture log;
    counting_.refuse = true;
    EXPECT_EQ(create("none", 4096), nullptr);
    EXPECT_TRUE(log.contains("!!create stack from ZOVA_ThreadStackAllocator"));
    EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_count(&factory_), 0);
    counting_.refuse = false;
  }
  ZOVA_StackManagedThread *thread = create("one", 4096);
  ASSERT_NE(thread, nullptr);

  struct Case {
    const char *expect;
    bool (*call)(ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *);
  };
  const Case cases[] = {
      {"ERROR: Bad parameter: index",
       [](ZOVA_StackManagedThreadFactory *f, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThreadFactory_get_thread_at(f, 1) == nullptr;
       }},
      {"ERROR: Bad parameter: index",
       [](ZOVA_StackManagedThreadFactory *f, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThreadFactory_get_thread_at(f, -1) == nullptr;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThreadFactory_get_thread_at(nullptr, 0) == nullptr;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThreadFactory_get_thread_count(nullptr) == 0;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThreadFactory_as_thread_factory(nullptr) == nullptr;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThread_get_stack_size(nullptr) == 0xFFFFFFFFu;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThread_get_stack_usage_max(nullptr) == 0xFFFFFFFFu;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThread_get_name(nullptr) == nullptr;
       }},
      {"ERROR: Bad parameter: self",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         return ZOVA_StackManagedThread_getUserObjectI(nullptr) == nullptr;
       }},
      {"!precondition: self == (0)",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         DDS_ThreadSettings_t settings;
         return ZOVA_StackManagedThreadFactory_createThread(nullptr, "x", &settings, &Started::run, nullptr) ==
                nullptr;
       }},
      {"!precondition: thread == (0)",
       [](ZOVA_StackManagedThreadFactory *f, ZOVA_StackManagedThread *) {
         ZOVA_StackManagedThreadFactory_deleteThread(f, nullptr);
         return ZOVA_StackManagedThreadFactory_get_thread_count(f) == 1;
       }},
      {"!precondition: self == (0)",
       [](ZOVA_StackManagedThreadFactory *, ZOVA_StackManagedThread *) {
         ZOVA_StackManagedThreadFactory_finalize(nullptr);
         return true;
       }},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    EXPECT_TRUE(c.call(&factory_, thread)) << c.expect;
    EXPECT_TRUE(log.contains(c.expect)) << c.expect << "\n" << log.text();
  }

  int wrapper = 0;
  ZOVA_StackManagedThread_setUserObjectI(thread, &wrapper);
  EXPECT_EQ(ZOVA_StackManagedThread_getUserObjectI(thread), &wrapper);
}

TEST_F(StackManagedFactoryTest, DeletingAnotherFactorysThreadChangesNeither) {
  ZOVA_StackManagedThread *mine = create("mine", 4096);
  ASSERT_NE(mine, nullptr);
  ZOVA_StackManagedThreadFactory other{};
  ASSERT_TRUE(ZOVA_StackManagedThreadFactory_initialize(&other, &allocator_));
  {
    ApiLogCapture log;
    ZOVA_StackManagedThreadFactory_deleteThread(&other, mine);
    EXPECT_TRUE(log.contains(
        "!precondition: !REDAInlineList_isNodeInList(&self->_threadList, &stackManagedThread->_node)"));
  }
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_count(&factory_), 1);
  EXPECT_EQ(ZOVA_StackManagedThreadFactory_get_thread_count(&other), 0);
  EXPECT_STREQ(ZOVA_StackManagedThread_get_name(mine), "mine");
  ZOVA_StackManagedThreadFactory_finalize(&other);
}

}  // namespace
