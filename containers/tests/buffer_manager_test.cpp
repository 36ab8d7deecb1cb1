/*
 * Checks two memory managers by calling them and reading their fields. The plain one hands out
 * aligned pieces of a single block by advancing a position; the block is supplied to init or
 * allocated by createBuffer. The dynamic one serves requests through a plain manager set over
 * either an initial or a reallocated buffer, and ensureCapacity decides which. Getting a buffer
 * does not enlarge anything, so the dynamic tests call ensureCapacity before a request that needs
 * more room.
 */
#include "containers/buffer_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "containers/tests/log_capture.h"

namespace {

TEST(BufferManagerTest, SubBuffersAreAlignedAndBounded) {
  alignas(8) char memory[16];
  REDABufferManager m;
  ASSERT_EQ(1, REDABufferManager_init(&m, memory, 16));
  EXPECT_EQ(memory, REDABufferManager_getBuffer(&m, 10, 1));
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 10, 1));
  EXPECT_EQ(1, REDABufferManager_getFailedRequestCount(&m));
  EXPECT_EQ(memory + 10, REDABufferManager_getBuffer(&m, 0, 8));  // size 0: the position, unaligned
  // Position 10 is rounded up to 12 for alignment 4, and the 4 bytes end exactly at 16, which
  // leaves nothing for the next request.
  EXPECT_EQ(memory + 12, REDABufferManager_getBuffer(&m, 4, 4));
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 1, 1));  // full
  EXPECT_EQ(2, REDABufferManager_getFailedRequestCount(&m));
  // Invalid arguments, here a negative size and an alignment that is not a power of two, count as
  // failed requests just like a lack of space, taking the count from 2 to 4.
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, -1, 1));
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 1, 3));
  EXPECT_EQ(4, REDABufferManager_getFailedRequestCount(&m));

  // A request that fits only before alignment is refused and leaves the position alone.
  ASSERT_EQ(1, REDABufferManager_init(&m, memory, 16));
  EXPECT_EQ(memory, REDABufferManager_getBuffer(&m, 1, 1));
  // From position 1, 12 bytes would end at 13, but aligning to 8 starts them at 8 and ends them at
  // 20, past the 16 available.
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 12, 8));
  EXPECT_EQ(memory + 1, m._current);
  EXPECT_EQ(memory + 8, REDABufferManager_getBuffer(&m, 8, 8));  // exactly to the end
  EXPECT_EQ(memory + 16, m._current);

  // The nonzero fill proves that the zeros read below come from the reset, which also rewinds the
  // position so that all 16 bytes can be requested again.
  std::memset(memory, 0x5A, sizeof memory);
  REDABufferManager_reset(&m);
  EXPECT_EQ(0, REDABufferManager_getFailedRequestCount(&m));
  for (char c : memory) {
    EXPECT_EQ(0, c);
  }
  EXPECT_EQ(memory, REDABufferManager_getBuffer(&m, 16, 8));

  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(0, REDABufferManager_init(&m, memory, -1));
  EXPECT_TRUE(log.contains("REDABufferManager_init:!precondition: length < 0"));
  EXPECT_EQ(0, REDABufferManager_init(nullptr, memory, 1));
  EXPECT_TRUE(log.contains("!precondition: me == ((void *)0)"));
}

TEST(BufferManagerTest, CreatedBufferIsOwnedAndFreed) {
  REDABufferManager m;
  ASSERT_EQ(1, REDABufferManager_createBuffer(&m, 64));
  ASSERT_NE(nullptr, m._buffer);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(m._buffer) % 8);
  char *a = REDABufferManager_getBuffer(&m, 60, 8);
  ASSERT_NE(nullptr, a);
  std::memset(a, 1, 60);
  // Only 4 of the 64 bytes remain: the position goes from 60 to 64 and 8 more bytes would end at
  // 72.
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 8, 8));
  // Deleting clears the pointer and the length, so a later request is refused instead of returning
  // freed memory.
  REDABufferManager_deleteBuffer(&m);
  EXPECT_EQ(nullptr, m._buffer);
  EXPECT_EQ(0, m._length);
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 1, 1));

  ASSERT_EQ(1, REDABufferManager_createBuffer(&m, 0));  // no memory at all
  EXPECT_EQ(nullptr, m._buffer);
  EXPECT_EQ(nullptr, REDABufferManager_getBuffer(&m, 1, 1));
  REDABufferManager_deleteBuffer(&m);
}

TEST(DynamicBufferManagerTest, TrimToSizeKeepsAndReturnsToTheInitialBuffer) {
  REDADynamicBufferManagerProperty property = {100, 1};
  REDADynamicBufferManager d;
  ASSERT_EQ(1, REDADynamicBufferManager_initialize(&d, &property));
  char *initial = d._initialBuffer.pointer;
  ASSERT_NE(nullptr, initial);
  EXPECT_EQ(100, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 50));
  EXPECT_EQ(initial, REDADynamicBufferManager_getBuffer(&d, 50, 8));

  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 1000));
  EXPECT_EQ(1000, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_EQ(initial, d._initialBuffer.pointer);  // kept
  char *large = REDADynamicBufferManager_getBuffer(&d, 1000, 8);
  ASSERT_NE(nullptr, large);
  std::memset(large, 2, 1000);

  // Ten bytes fit the initial 100, so with trimming on the manager switches back and frees the
  // 1000 bytes; large must not be used from here on.
  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 10));
  EXPECT_EQ(100, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_EQ(nullptr, d._reallocatedBuffer.pointer);  // the large one is freed
  EXPECT_EQ(0, d._reallocatedBuffer.length);
  // The initial buffer had already given out 50 bytes, yet switching back starts again at its
  // beginning, so earlier pieces overlap new ones.
  EXPECT_EQ(initial, REDADynamicBufferManager_getBuffer(&d, 10, 1));
  REDADynamicBufferManager_finalize(&d);
  EXPECT_EQ(nullptr, d._initialBuffer.pointer);
}

TEST(DynamicBufferManagerTest, WithoutTrimTheInitialBufferGoesAtTheFirstGrowth) {
  korvane::test::ContainersLogCapture log;
  REDADynamicBufferManagerProperty property = {32, 0};
  REDADynamicBufferManager d;
  ASSERT_EQ(1, REDADynamicBufferManager_initialize(&d, &property));
  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 1000));
  EXPECT_EQ(nullptr, d._initialBuffer.pointer);
  EXPECT_EQ(0, d._initialBuffer.length);
  char *large = d._reallocatedBuffer.pointer;
  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 10));  // the large buffer serves
  EXPECT_EQ(large, d._bufferManager._buffer);
  EXPECT_EQ(1000, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 2000));
  EXPECT_EQ(2000, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_NE(nullptr, REDADynamicBufferManager_getBuffer(&d, 2000, 8));

  // A length equal to the initial size of 32 is already refused; the failed call leaves the
  // 2000-byte buffer in use.
  EXPECT_EQ(0, REDADynamicBufferManager_reallocate(&d, 32));
  EXPECT_TRUE(log.contains("!precondition: newLength <= self->_property.initialSize"));
  EXPECT_EQ(2000, REDADynamicBufferManager_getCapacity(&d));

  // Deleting the buffer in use leaves the manager empty rather than pointing at freed memory.
  REDADynamicBufferManager_deleteReallocatedBuffer(&d);
  EXPECT_EQ(0, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_EQ(nullptr, REDADynamicBufferManager_getBuffer(&d, 1, 1));
  REDADynamicBufferManager_finalize(&d);
}

TEST(DynamicBufferManagerTest, ResetUseAndEmptyInitialBuffer) {
  REDADynamicBufferManagerProperty property = {0, 1};
  REDADynamicBufferManager d;
  ASSERT_EQ(1, REDADynamicBufferManager_initialize(&d, &property));
  EXPECT_EQ(nullptr, d._initialBuffer.pointer);
  EXPECT_EQ(nullptr, REDADynamicBufferManager_getBuffer(&d, 1, 1));
  EXPECT_EQ(1, REDADynamicBufferManager_ensureCapacity(&d, 16));
  char *a = REDADynamicBufferManager_getBuffer(&d, 16, 8);
  ASSERT_NE(nullptr, a);
  std::memset(a, 0x11, 16);
  EXPECT_EQ(nullptr, REDADynamicBufferManager_getBuffer(&d, 1, 1));
  // Reset keeps the 16-byte buffer, rewinds it and zeroes it, so the same address comes back
  // without the 0x11 fill.
  REDADynamicBufferManager_reset(&d);
  EXPECT_EQ(a, REDADynamicBufferManager_getBuffer(&d, 16, 8));
  EXPECT_EQ(0, a[15]);
  // Switching only changes which buffer is in use: the 16 bytes stay allocated and can be selected
  // again, until trim frees them.
  REDADynamicBufferManager_useInitialBuffer(&d);
  EXPECT_EQ(0, REDADynamicBufferManager_getCapacity(&d));
  REDADynamicBufferManager_useReallocatedBuffer(&d);
  EXPECT_EQ(16, REDADynamicBufferManager_getCapacity(&d));
  REDADynamicBufferManager_trim(&d);  // back to the empty initial buffer
  EXPECT_EQ(0, REDADynamicBufferManager_getCapacity(&d));
  EXPECT_EQ(nullptr, d._reallocatedBuffer.pointer);
  REDADynamicBufferManager_finalize(&d);

  korvane::test::ContainersLogCapture log;
  EXPECT_EQ(0, REDADynamicBufferManager_initialize(&d, nullptr));
  EXPECT_TRUE(log.contains("!precondition: property == ((void *)0)"));
}

}  // namespace
