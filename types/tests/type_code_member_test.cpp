// The member records of static type codes: flags, bitfields, ids by representation, and union labels.
#include <gtest/gtest.h>

#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace {

TEST(TypeCodeMember, FlagsBitfieldsAndIds) {
  struct Row {
    uint8_t flags;
    uint8_t key;
    uint8_t required;
  } rows[] = {{0x01, 1, 1}, {0x02, 0, 1}, {0x00, 0, 0}, {0x03, 1, 1}};
  for (const Row &r : rows) {
    QEXCdrTypeCodeMember m{};
    m._flags = r.flags;
    uint8_t key = 9, required = 9;
    ASSERT_TRUE(QEXCdrTypeCodeMember_is_key(&m, &key));
    ASSERT_TRUE(QEXCdrTypeCodeMember_is_required(&m, &required));
    EXPECT_EQ(r.key, key) << int(r.flags);
    EXPECT_EQ(r.required, required) << int(r.flags);
  }
  QEXCdrTypeCodeMember m{};
  uint8_t bitfield = 9;
  m._bits = -1;
  ASSERT_TRUE(QEXCdrTypeCodeMember_is_bitfield(&m, &bitfield));
  EXPECT_EQ(0, bitfield);
  m._bits = 0;
  ASSERT_TRUE(QEXCdrTypeCodeMember_is_bitfield(&m, &bitfield));
  EXPECT_EQ(1, bitfield);  // a bitfield of width 0

  m._id = 42;
  int32_t id = 0;
  ASSERT_TRUE(QEXCdrTypeCodeMember_get_id(&m, 0, &id));
  EXPECT_EQ(42, id);
  EXPECT_FALSE(QEXCdrTypeCodeMember_get_id(&m, 1, &id));
  QEXCdrTypeCodeRepresentation reps[2] = {{5, 0, -1, nullptr}, {6, 1, 3, nullptr}};
  m._representations = reps;
  ASSERT_TRUE(QEXCdrTypeCodeMember_get_id(&m, 1, &id));
  EXPECT_EQ(6, id);

  tctest::LogCapture log;
  EXPECT_FALSE(QEXCdrTypeCodeMember_get_flags(&m, nullptr));
  EXPECT_TRUE(log.contains("memberFlagsOut == ((void *)0)"));
  EXPECT_EQ(nullptr, QEXCdrTypeCodeMember_get_name(nullptr));
  EXPECT_TRUE(log.contains("self == ((void *)0)"));
}

TEST(TypeCodeMember, Labels) {
  QEXCdrTypeCodeMember m{};
  const int32_t one[] = {9};
  const int32_t three[] = {4, -2, 8};
  int32_t label = 0;
  uint32_t count = 7;
  // One label is kept inline and answers for any index.
  ASSERT_TRUE(QEXCdrTypeCodeMember_set_labels(&m, one, 1, 1));
  ASSERT_TRUE(QEXCdrTypeCodeMember_get_label(&m, &label, 5));
  EXPECT_EQ(9, label);
  EXPECT_EQ(nullptr, m._labels);
  // Three copied labels, then one again: the copied array is freed (leak checking sees it).
  ASSERT_TRUE(QEXCdrTypeCodeMember_set_labels(&m, three, 3, 1));
  ASSERT_NE(nullptr, m._labels);
  EXPECT_NE(three, m._labels);
  ASSERT_TRUE(QEXCdrTypeCodeMember_get_label(&m, &label, 1));
  EXPECT_EQ(-2, label);
  ASSERT_TRUE(QEXCdrTypeCodeMember_set_labels(&m, three, 3, 1));  // reallocated in place of the first copy
  ASSERT_TRUE(QEXCdrTypeCodeMember_set_labels(&m, one, 1, 1));
  EXPECT_EQ(nullptr, m._labels);
  ASSERT_TRUE(QEXCdrTypeCodeMember_get_label_count(&m, &count));
  EXPECT_EQ(1u, count);
  // A heap array handed over without copying becomes the member's.
  int32_t *owned = nullptr;
  QEXOsapiHeap_allocateArray(&owned, 2, "QEXCdrLong");
  owned[0] = 1;
  owned[1] = 2;
  ASSERT_TRUE(QEXCdrTypeCodeMember_set_labels(&m, owned, 2, 0));
  EXPECT_EQ(owned, m._labels);
  // Count 0: no label left.
  ASSERT_TRUE(QEXCdrTypeCodeMember_set_labels(&m, one, 0, 1));
  ASSERT_TRUE(QEXCdrTypeCodeMember_get_label_count(&m, &count));
  EXPECT_EQ(0u, count);
  EXPECT_FALSE(QEXCdrTypeCodeMember_get_label(&m, &label, 0));
  tctest::LogCapture log;
  EXPECT_FALSE(QEXCdrTypeCodeMember_set_labels(&m, nullptr, 0, 1));
  EXPECT_TRUE(log.contains("labels == ((void *)0)"));
}

}  // namespace
