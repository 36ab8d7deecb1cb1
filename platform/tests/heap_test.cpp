#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/heap_failure.h"

namespace {

std::vector<std::string> g_lines;
int capture(const char *text) {
  g_lines.emplace_back(text);
  return 0;
}

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    QEXLog_setOutputFunction(&capture);
  }
  void TearDown() override { QEXLog_setOutputFunction(nullptr); }
};

struct Sample {
  int a;
  double b;
  char c[13];
};

TEST_F(HeapTest, StructureIsZeroedAndCounted) {
  int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  Sample *s = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateStructure(&s, "struct Sample"));
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0, s->a);
  EXPECT_EQ(0.0, s->b);
  EXPECT_EQ(before + 1, QEXOsapiHeap_g_outstandingAllocations.load());
  QEXOsapiHeap_freeStructure(s);
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  QEXOsapiHeap_freeStructure(nullptr);
}

TEST_F(HeapTest, AlignedBuffersKeepAlignmentAndContentAcrossRealloc) {
  struct Case {
    int requested;
    uintptr_t expected;
  } cases[] = {{0, 8}, {1, 8}, {4, 8}, {8, 8}, {16, 16}, {64, 64}, {4096, 4096}};
  for (const Case &c : cases) {
    void *p = nullptr;
    ASSERT_NE(nullptr, QEXOsapiHeap_allocateBufferAligned(&p, 100, c.requested)) << c.requested;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.expected) << c.requested;
    std::memset(p, 0x5A, 100);
    for (size_t size : {1000u, 100000u, 50u}) {
      ASSERT_NE(nullptr, QEXOsapiHeap_reallocateBufferAligned(&p, size, c.requested));
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.expected);
      const unsigned char *b = static_cast<const unsigned char *>(p);
      for (size_t i = 0; i < 50; ++i) {
        ASSERT_EQ(0x5A, b[i]) << "alignment " << c.requested << " size " << size << " byte " << i;
      }
    }
    QEXOsapiHeap_freeBufferAligned(p);
  }
}

TEST_F(HeapTest, AlignedRequestWithoutHeaderFails) {
  void *p = nullptr;
  EXPECT_EQ(nullptr, QEXOsapiHeap_reallocateMemoryInternal(&p, 10, 64, 0, 0, "form", QEXOsapiHeap_KIND_BUFFER, "t"));
  EXPECT_EQ(nullptr, p);
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_NE(std::string::npos, g_lines[0].find("aligned allocation also requires a header"));
}

TEST_F(HeapTest, WrongFormReleaseIsRefusedAndBlockKept) {
  void *p = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateBufferAligned(&p, 32, 64));
  std::memset(p, 0x11, 32);
  int64_t count = QEXOsapiHeap_g_outstandingAllocations.load();
  QEXOsapiHeap_freeStructure(p);
  EXPECT_EQ(count, QEXOsapiHeap_g_outstandingAllocations.load());
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_NE(std::string::npos, g_lines[0].find("being freed with \"QEXOsapiHeap_freeStructure\" and was "
                                               "allocated with \"QEXOsapiHeap_allocateBufferAligned\""));
  EXPECT_EQ(0x11, static_cast<unsigned char *>(p)[31]);
  EXPECT_EQ(QEXOsapiHeap_KIND_BUFFER_ALIGNED, QEXOsapiHeap_getBlockHeader(p)->blockKind);

  // A string released as an array, and reallocated as an array, are refused too.
  char *s = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateString(&s, 5));
  QEXOsapiHeap_freeArray(s);
  int *asArray = reinterpret_cast<int *>(s);
  EXPECT_EQ(nullptr, QEXOsapiHeap_reallocateArray(&asArray, 100));
  EXPECT_EQ(reinterpret_cast<int *>(s), asArray);
  EXPECT_EQ(3u, g_lines.size());
  EXPECT_NE(std::string::npos, g_lines[2].find("inconsistent realloc/alloc"));

  QEXOsapiHeap_freeString(s);
  QEXOsapiHeap_freeBufferAligned(p);
  EXPECT_EQ(count - 1, QEXOsapiHeap_g_outstandingAllocations.load());
}

TEST_F(HeapTest, OverflowingSizesFail) {
  // Counts whose byte size wraps to a small number (4 octets): an unchecked product would succeed.
  const size_t wrapping = SIZE_MAX / 4 + 2;
  int *a = nullptr;
  EXPECT_EQ(nullptr, QEXOsapiHeap_allocateArray(&a, wrapping));
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(nullptr, QEXOsapiHeap_reallocateArray(&a, wrapping));
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(nullptr, QEXOsapiHeap_calloc(wrapping, sizeof(int)));
  EXPECT_EQ(nullptr, QEXOsapiHeap_calloc(sizeof(int), wrapping));
  void *p = nullptr;
  EXPECT_EQ(nullptr, QEXOsapiHeap_allocateBufferAligned(&p, SIZE_MAX - 8, 64));
  char *s = nullptr;
  EXPECT_EQ(nullptr, QEXOsapiHeap_allocateString(&s, SIZE_MAX));
}

TEST_F(HeapTest, ReallocOfNullIsFreshZeroedAllocation) {
  uint64_t *a = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_reallocateArray(&a, 16));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(0u, a[i]);
    a[i] = static_cast<uint64_t>(i);
  }
  ASSERT_NE(nullptr, QEXOsapiHeap_reallocateArray(&a, 4096));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(static_cast<uint64_t>(i), a[i]);
  }
  QEXOsapiHeap_freeArray(a);
  char *s = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_reallocateString(&s, 3));
  std::strcpy(s, "abc");
  ASSERT_NE(nullptr, QEXOsapiHeap_reallocateString(&s, 300));
  EXPECT_STREQ("abc", s);
  QEXOsapiHeap_freeString(s);
}

TEST_F(HeapTest, MethodNames) {
  EXPECT_STREQ("QEXOsapiHeap_allocateBuffer", QEXOsapiHeap_getAllocationMethodName(QEXOsapiHeap_KIND_BUFFER));
  EXPECT_STREQ("QEXOsapiHeap_freeXXX", QEXOsapiHeap_getAllocationMethodName(0x7B9B9B9B));
  EXPECT_STREQ("QEXOsapiHeap_unknownFunction", QEXOsapiHeap_getAllocationMethodName(1));
}

// The injected failure: the allocation after the countdown fails once and the countdown then reads
// -1; the helpers count a call's allocations and fail one of them.
TEST_F(HeapTest, TheFailureCountdownFailsOneAllocationOfTheCallingThread) {
  Sample *s[3] = {};
  QEXOsapiHeap_setFailureCountdown(1);
  EXPECT_EQ(1, QEXOsapiHeap_getFailureCountdown());
  EXPECT_NE(nullptr, QEXOsapiHeap_allocateStructure(&s[0], "struct Sample"));
  EXPECT_EQ(nullptr, QEXOsapiHeap_allocateStructure(&s[1], "struct Sample"));
  EXPECT_EQ(-1, QEXOsapiHeap_getFailureCountdown());
  EXPECT_NE(nullptr, QEXOsapiHeap_allocateStructure(&s[2], "struct Sample")) << "once";
  for (Sample *p : s) QEXOsapiHeap_freeStructure(p);

  auto threeAllocations = [] {
    Sample *a[3] = {};
    for (Sample *&p : a) QEXOsapiHeap_allocateStructure(&p, "struct Sample");
    const bool whole = a[0] != nullptr && a[1] != nullptr && a[2] != nullptr;
    for (Sample *p : a) QEXOsapiHeap_freeStructure(p);
    return whole;
  };
  EXPECT_EQ(3, korvane::test::countAllocations(threeAllocations));
  EXPECT_EQ(-1, QEXOsapiHeap_getFailureCountdown()) << "off again";
  EXPECT_TRUE(korvane::test::failAllocation(2, threeAllocations));
  EXPECT_FALSE(korvane::test::failAllocation(3, threeAllocations)) << "a call with fewer allocations";
  EXPECT_EQ(-1, QEXOsapiHeap_getFailureCountdown()) << "off again";
}

}  // namespace
