/*
 * Checks the small utilities and the core version record by direct calls with fixed values,
 * including the in-place effects on lists and on the heap's allocation count.
 */
#include "netio/utility.h"

#include <gtest/gtest.h>

#include <cstring>

#include "netio/core_version.h"
#include "netio/tests/netio_log_capture.h"
#include "platform/heap.h"

namespace {

TEST(NetioUtility, ByteOrderAndPointerConversions) {
  // The swapped values hold on a little-endian host, where network order reverses the bytes.
  EXPECT_EQ(0x04030201u, QEXOsapiUtility_htonl(0x01020304u));
  EXPECT_EQ(0x0201, QEXOsapiUtility_htons(0x0102));
  EXPECT_EQ(0x0201, QEXOsapiUtility_ntohs(0x0102));
  EXPECT_EQ(0x01020304u, QEXOsapiUtility_ntohl(QEXOsapiUtility_htonl(0x01020304u)));
  void *p = QEXOsapiUtility_intToPointer(-1);
  // The integer is widened without its sign: -1 becomes 0xFFFFFFFF, not a pointer with all 64 bits
  // set, and still converts back to -1.
  EXPECT_EQ(0xFFFFFFFFu, reinterpret_cast<uintptr_t>(p));
  EXPECT_EQ(-1, QEXOsapiUtility_pointerToInt(p));
  int32_t slot = 0;
  EXPECT_EQ(42, QEXOsapiUtility_storeInt(42, &slot));
  EXPECT_EQ(42, slot);
}

TEST(NetioUtility, SkipDelimiters) {
  char text[] = ", ,x";
  EXPECT_EQ(text + 3, QEXOsapiUtility_skipDelimiters(text, ", ", nullptr));
  char commas[] = ",,,";
  EXPECT_EQ(commas + 3, QEXOsapiUtility_skipDelimiters(commas, ",", nullptr));
  // With a null text the scan starts at the cursor, here the blank at index 1, and stops at the x
  // at index 3.
  char *cursor = text + 1;
  EXPECT_EQ(text + 3, QEXOsapiUtility_skipDelimiters(nullptr, ", ", &cursor));
  // The tokenizer of the OS layer goes on from where skipping left off.
  char list[] = "a, b";
  char *next = nullptr;
  EXPECT_STREQ("a", QEXOsapiUtility_strtok(list, ", ", &next));
  EXPECT_STREQ("b", QEXOsapiUtility_strtok(nullptr, ", ", &next));
}

TEST(NetioUtility, ReleaseNodeArrayUnlinksAndFreesOnlyAboveTwo) {
  REDAInlineList list;
  REDAInlineList_init(&list);
  // Two entries lie at the limit: they are cleared and unlinked, but the array, being on the
  // stack, must not reach the heap's free.
  QEXOsapiUtilityNodeEntry pair[2] = {};
  for (QEXOsapiUtilityNodeEntry &e : pair) {
    REDAInlineListNode_init(&e.node);
    e.ownerWord = 5;
    REDAInlineList_addNodeToBackEA(&list, &e.node);
  }
  QEXOsapiUtility_releaseNodeArray(pair, 2);  // on the stack: must not be freed
  EXPECT_EQ(0, list._size);
  EXPECT_EQ(0, pair[0].ownerWord);
  EXPECT_EQ(nullptr, pair[1].node.inlineList);

  QEXOsapiUtilityNodeEntry *three = nullptr;
  ASSERT_NE(nullptr, QEXOsapiHeap_allocateArray(&three, 3));
  for (int i = 0; i < 3; ++i) {
    REDAInlineListNode_init(&three[i].node);
    // The middle entry stays out of the list, so the release also meets an entry whose list
    // pointer is null.
    if (i != 1) {
      REDAInlineList_addNodeToBackEA(&list, &three[i].node);
    }
  }
  int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  QEXOsapiUtility_releaseNodeArray(three, 3);
  // The three entries are one allocation, so the count drops by exactly one.
  EXPECT_EQ(before - 1, QEXOsapiHeap_g_outstandingAllocations.load());
  EXPECT_EQ(0, list._size);
}

TEST(NetioCoreVersion, TextsAndRecord) {
  EXPECT_STREQ("zovacore1.8a.rev0", QEXCoreVersion_getString());
  EXPECT_STREQ("ZOVACORE_BUILD_5.3.0.0_20170622T204835Z_QEX_REL", QEXCoreVersion_getBuildString());
  const QEXCoreVersion *v = QEXCoreVersion_get();
  // Both calls must give the same address: the record is shared, not built anew for each caller.
  EXPECT_EQ(v, QEXCoreVersion_get());
  EXPECT_EQ(1, v->major);
  EXPECT_EQ(8, v->minor);
  EXPECT_EQ('a', v->release);
  EXPECT_EQ(0, v->revision);
}

}  // namespace
