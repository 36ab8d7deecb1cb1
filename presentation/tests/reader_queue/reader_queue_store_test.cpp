// The unkeyed reader queue's serialized-sample buffers.
#include <gtest/gtest.h>

#include "presentation/tests/fixtures/reader_queue_fixture.h"

namespace korvane::test {
namespace {

using ReaderQueueSampleBufferTest = ReaderQueueRecordFixture;

TEST_F(ReaderQueueSampleBufferTest, PreallocatedBufferLentOnceAndHeapBuffersBeyondIt) {
  alignas(8) char preallocated[64];
  q()._serializedSampleBuffer = preallocated;
  q()._serializedSampleBufferSize = 64;
  q()._serializedSampleMaxSize = 48;

  int32_t size = 0;
  char *first = PRESPsReaderQueue_getSampleBuffer(&q(), &size, nullptr, -1, 0);
  EXPECT_EQ(size, 48);  // -1: the queue's maximum serialized size
  EXPECT_EQ(first, preallocated);
  // Sixteen bytes would fit the 64-byte buffer, so only the outstanding loan sends this request to
  // the heap.
  char *second = PRESPsReaderQueue_getSampleBufferWithSize(&q(), 16);  // lent already: from the heap
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, preallocated);
  // The heap buffer goes back while the preallocated one is still out, so the return has to tell
  // the two apart by address; the lent flag must read 0 once both are back.
  PRESPsReaderQueue_returnSampleBuffer(&q(), second);
  PRESPsReaderQueue_returnSampleBuffer(&q(), first);
  EXPECT_EQ(q()._serializedSampleBufferLent, 0);

  // One byte more than the 64 available: size alone rules out the preallocated buffer, which is
  // free again here.
  char *large = PRESPsReaderQueue_getSampleBufferWithSize(&q(), 65);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(large, preallocated);
  PRESPsReaderQueue_returnSampleBuffer(&q(), large);
  // Returning the heap buffer must leave the preallocated one available to the next request.
  EXPECT_EQ(PRESPsReaderQueue_getSampleBuffer(&q(), &size, nullptr, -1, 0), preallocated);
  PRESPsReaderQueue_returnSampleBuffer(&q(), preallocated);
}

TEST_F(ReaderQueueSampleBufferTest, SizeNeverAbove0x7FFFFBFF) {
  // The preallocated buffer claims to fit every size, so that no buffer of 2 GiB is allocated; the
  // size reported is what is checked.
  alignas(8) char preallocated[16];
  q()._serializedSampleBuffer = preallocated;
  q()._serializedSampleBufferSize = INT32_MAX;
  // As a signed 32-bit size this would be -16; the reported size must instead stop at 0x7FFFFBFF,
  // 1024 below INT32_MAX.
  q()._serializedSampleMaxSize = 0xFFFFFFF0u;
  int32_t size = 0;
  char *buffer = PRESPsReaderQueue_getSampleBuffer(&q(), &size, nullptr, -1, 0);
  EXPECT_EQ(size, 0x7FFFFBFF);
  EXPECT_EQ(buffer, preallocated);
  PRESPsReaderQueue_returnSampleBuffer(&q(), buffer);
  q()._serializedSampleBuffer = nullptr;
  q()._serializedSampleBufferSize = 0;
  // An explicit size of 12 is reported unchanged, although the queue's maximum is still
  // 0xFFFFFFF0.
  buffer = PRESPsReaderQueue_getSampleBuffer(&q(), &size, nullptr, 12, 0);
  EXPECT_EQ(size, 12);
  ASSERT_NE(buffer, nullptr);
  PRESPsReaderQueue_returnSampleBuffer(&q(), buffer);
  EXPECT_EQ(PRESPsReaderQueue_getSampleBuffer(&q(), nullptr, nullptr, 12, 0), nullptr);
  EXPECT_TRUE(log.contains("me == ((void *)0) || size == ((void *)0)"));
}

}  // namespace
}  // namespace korvane::test
