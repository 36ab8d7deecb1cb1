#include "containers/skiplist_default_allocator.h"

#include <gtest/gtest.h>

#include <vector>

#include "containers/buffer_pool.h"
#include "containers/ordered_data_type.h"
#include "containers/tests/log_capture.h"

namespace {

TEST(SkiplistDefaultAllocator, ChecksItsArgumentsAndSizesItsPoolsByLevel) {
  korvane::test::ContainersLogCapture log;
  REDASkiplistDescription desc{};
  EXPECT_EQ(0, REDASkiplist_newDefaultAllocator(&desc, 0, 10));
  EXPECT_EQ(0, REDASkiplist_newDefaultAllocator(&desc, 32, 10));
  EXPECT_EQ(0, REDASkiplist_newDefaultAllocatorSafe(&desc, 4, 0));
  EXPECT_EQ(0, REDASkiplist_newDefaultAllocator(nullptr, 4, 10));
  EXPECT_EQ(4, log.count("!precondition: (description==((void *)0)) || (maximumLevel<1) || (maximumLevel>(31)) || "
                         "(nodeCountInitial < 1)"));
  EXPECT_EQ(nullptr, desc.nodeCreateFnc);  // left unfilled

  ASSERT_EQ(1, REDASkiplist_newDefaultAllocator(&desc, 4, 10));
  EXPECT_EQ(4, REDASkiplistDescription_getMaxLevel(&desc));
  auto **pools = static_cast<REDAFastBufferPool **>(desc.nodeCreateParam);
  // Levels 0 and 1 and those whose pool starts with more than one buffer have it from the start;
  // the others (levels 3 and 4 here, one buffer each) get theirs with the level's first node.
  const int32_t initial[] = {10, 5, 2};
  for (int level = 0; level <= 2; ++level) {
    ASSERT_NE(nullptr, pools[level]) << level;
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pools[level], &info);
    EXPECT_EQ(initial[level], info.bufferCount) << level;
    EXPECT_GE(info.bufferSize, static_cast<int32_t>(REDASkiplistNode_getSize(level)));
    EXPECT_EQ(0, info.bufferSize % static_cast<int32_t>(alignof(REDASkiplistNode)));
  }
  EXPECT_EQ(nullptr, pools[3]);
  EXPECT_EQ(nullptr, pools[4]);
  void *tall = desc.nodeCreateFnc(3, desc.nodeCreateParam);
  ASSERT_NE(nullptr, tall);
  ASSERT_NE(nullptr, pools[3]);
  EXPECT_EQ(nullptr, pools[4]);
  {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pools[3], &info);
    EXPECT_EQ(1, info.bufferCount);
    EXPECT_EQ(1, info.buffersInUse);
    EXPECT_GE(info.bufferSize, static_cast<int32_t>(REDASkiplistNode_getSize(3)));
  }
  static_cast<REDASkiplistNode *>(tall)->level = 3;
  desc.nodeDestroyFnc(desc.nodeDestroyParam, static_cast<REDASkiplistNode *>(tall));
  // Nodes of every level come from the pools and go back to them.
  REDASkiplist list{};
  ASSERT_EQ(1, REDASkiplist_init(&list, &desc, REDAOrderedDataType_compareUInt, nullptr, 0, 0));
  std::vector<uint32_t> keys(300);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    keys[i] = i;
    ASSERT_NE(nullptr, REDASkiplist_assertNodeEA(&list, nullptr, &keys[i], 0, 0));
  }
  REDASkiplist_finalize(&list);
  for (int level = 0; level <= 4; ++level) {
    ASSERT_NE(nullptr, pools[level]) << level;  // the head is a node of level 4
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(pools[level], &info);
    EXPECT_EQ(0, info.buffersInUse) << level;
  }
  REDASkiplist_deleteDefaultAllocator(&desc);
  EXPECT_EQ(nullptr, desc.nodeCreateFnc);
  REDASkiplist_deleteDefaultAllocator(&desc);  // a second delete does nothing

  // With one initial node, levels 0 and 1 still have their pools from the start.
  ASSERT_EQ(1, REDASkiplist_newDefaultAllocator(&desc, 31, 1));
  pools = static_cast<REDAFastBufferPool **>(desc.nodeCreateParam);
  for (int level = 0; level <= 31; ++level) {
    EXPECT_EQ(level <= 1, pools[level] != nullptr) << level;
  }
  REDASkiplist_deleteDefaultAllocator(&desc);

  ASSERT_EQ(1, REDASkiplist_newDefaultAllocatorSafe(&desc, 3, 4));
  EXPECT_EQ(REDASkiplistDefaultAllocator_createSkiplistNodeSafe, desc.nodeCreateFnc);
  REDASkiplist_deleteDefaultAllocator(&desc);  // not the plain allocator: left alone
  EXPECT_NE(nullptr, desc.nodeCreateFnc);
  REDASkiplist_deleteDefaultAllocatorSafe(&desc);
  EXPECT_EQ(nullptr, desc.nodeCreateFnc);
}

}  // namespace
