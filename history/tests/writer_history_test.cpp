/*
 * Checks how attribute sequences are searched and ordered, and how the plugin and sample records
 * are laid out in memory. The attribute tests work on sequences over local arrays and need no
 * history or database. The layout test compares offsets and sizes, so a moved or added field fails
 * here before it upsets code that relies on the order.
 */
#include "history/writer_history.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Both counts are n and the array is borrowed, so it must outlive the sequence.
ZOVA_WriterHistory_AttributeSeq seqOf(ZOVA_WriterHistory_Attribute *a, int32_t n) { return {n, n, a}; }

TEST(WriterHistoryAttributes, LookupIgnoresCase) {
  ZOVA_WriterHistory_Attribute a[] = {{const_cast<char *>("dsn"), const_cast<char *>("Korv")},
                                      {const_cast<char *>("user"), const_cast<char *>("x")}};
  ZOVA_WriterHistory_AttributeSeq s = seqOf(a, 2);
  // The result points into the caller's array and is not a copy.
  EXPECT_EQ(&a[0], ZOVA_WriterHistory_AttributeSeq_get_attribute(&s, "DSN"));
  EXPECT_STREQ("x", ZOVA_WriterHistory_AttributeSeq_get_attribute_value(&s, "User"));
  // A missing name gives null, and so does a null sequence or a null name.
  EXPECT_EQ(nullptr, ZOVA_WriterHistory_AttributeSeq_get_attribute_value(&s, "password"));
  EXPECT_EQ(nullptr, ZOVA_WriterHistory_AttributeSeq_get_attribute(nullptr, "dsn"));
  EXPECT_EQ(nullptr, ZOVA_WriterHistory_AttributeSeq_get_attribute(&s, nullptr));
}

TEST(WriterHistoryAttributes, CompareOrdersByCountThenNameThenValue) {
  ZOVA_WriterHistory_Attribute one[] = {{const_cast<char *>("a"), const_cast<char *>("1")}};
  ZOVA_WriterHistory_Attribute two[] = {{const_cast<char *>("z"), const_cast<char *>("9")},
                                        {const_cast<char *>("b"), const_cast<char *>("2")}};
  ZOVA_WriterHistory_Attribute upper[] = {{const_cast<char *>("a"), const_cast<char *>("X")}};
  ZOVA_WriterHistory_Attribute lower[] = {{const_cast<char *>("a"), const_cast<char *>("x")}};
  ZOVA_WriterHistory_AttributeSeq s1 = seqOf(one, 1), s2 = seqOf(two, 2), su = seqOf(upper, 1), sl = seqOf(lower, 1);
  EXPECT_EQ(-1, ZOVA_WriterHistory_AttributeSeq_compare(&s1, &s2));  // the shorter is smaller, names unread
  EXPECT_EQ(1, ZOVA_WriterHistory_AttributeSeq_compare(&s2, &s1));
  EXPECT_EQ(0, ZOVA_WriterHistory_AttributeSeq_compare(&su, &su));
  // 'X' (0x58) sorts before 'x' (0x78).
  EXPECT_LT(ZOVA_WriterHistory_AttributeSeq_compare(&su, &sl), 0);  // values compare case-sensitively
  EXPECT_GT(ZOVA_WriterHistory_AttributeSeq_compare(&sl, &su), 0);
  // A null sequence is accepted and sorts before one that has an element.
  EXPECT_EQ(-1, ZOVA_WriterHistory_AttributeSeq_compare(nullptr, &s1));
}

TEST(WriterHistoryInterface, RecordShapes) {
  // The class id comes first, then the 57 slots.
  EXPECT_EQ(0u, offsetof(ZOVA_WriterHistory_Plugin, classId));
  // The first of 57 slots is 56 pointers away from the last.
  EXPECT_EQ(offsetof(ZOVA_WriterHistory_Plugin, create_history) + 56 * sizeof(void *),
            offsetof(ZOVA_WriterHistory_Plugin, return_crypto_tokens));
  // The class id with its padding fills one pointer's width: 1 + 57 = 58, or 464 bytes with 8-byte
  // pointers.
  EXPECT_EQ(sizeof(void *) * 58, sizeof(ZOVA_WriterHistory_Plugin));
  // The session sample keeps the interface's order of its history fields.
  EXPECT_LT(offsetof(ZOVA_WriterHistory_Sample, sn), offsetof(ZOVA_WriterHistory_Sample, virtualSn));
  // Only the relative order is checked, so fields in between may change.
  EXPECT_LT(offsetof(ZOVA_WriterHistory_Sample, readerGuid), offsetof(ZOVA_WriterHistory_Sample, sampleValue));
  EXPECT_LT(offsetof(ZOVA_WriterHistory_Sample, cookie), offsetof(ZOVA_WriterHistory_Sample, serializedData));
  EXPECT_LT(offsetof(ZOVA_WriterHistory_Sample, inlineQos), offsetof(ZOVA_WriterHistory_Sample, inlineQosPool));
  EXPECT_LT(offsetof(ZOVA_WriterHistory_Sample, kind), offsetof(ZOVA_WriterHistory_Sample, filterStatus));
  EXPECT_LT(offsetof(ZOVA_WriterHistory_Sample, loanCount), offsetof(ZOVA_WriterHistory_Sample, refCount));
}

}  // namespace
