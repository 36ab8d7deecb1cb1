// Table comparators, the nack-interval order, the dispatcher thread keys and the job priorities.
#include <gtest/gtest.h>

#include <cstring>

#include "protocol/comparators.h"

namespace {

REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }

COMMENDSrReaderServiceNackInfo nack(int64_t first, int64_t last) {
  // The braces zero the rest of the record, so two records built here differ only in their
  // interval.
  COMMENDSrReaderServiceNackInfo n{};
  n.firstSn = sn(first);
  n.lastSn = sn(last);
  return n;
}

// The order is not symmetric: a left interval that covers the right one counts as equal (10-20
// against 15-15 gives 0), but swapping the two gives -1. For disjoint intervals the sign runs
// against the numbers: 10-20 against the later 21-30 gives 1.
TEST(ComparatorsTest, NackIntervals) {
  struct Case {
    int64_t lf, ll, rf, rl;
    int expected;
  } cases[] = {
      {10, 20, 15, 15, 0}, {15, 15, 10, 20, -1}, {10, 20, 21, 30, 1}, {21, 30, 10, 20, -1}, {10, 20, 10, 20, 0},
  };
  for (const Case &c : cases) {
    const auto l = nack(c.lf, c.ll);
    const auto r = nack(c.rf, c.rl);
    EXPECT_EQ(c.expected, COMMENDSrReaderService_compareNackInfo(&l, &r)) << c.lf << "-" << c.ll << " vs " << c.rf;
  }
}

TEST(ComparatorsTest, GroupKeyPutsMulticastLast) {
  COMMENDWriterServiceGroupKey unicast{7, 9000, {nullptr, 5, 5}, 0};
  // Its other differing values are lower than the unicast key's (100 against 9000, 1 against 5),
  // so only the closing flag can place it last.
  COMMENDWriterServiceGroupKey multicast{7, 100, {nullptr, 1, 1}, 1};
  EXPECT_GT(COMMENDWriterService_compareGroupKey(&multicast, &unicast), 0);
  EXPECT_LT(COMMENDWriterService_compareGroupKey(&unicast, &multicast), 0);
  // The flag is set here too, yet writer 6 must sort before writer 7, so the writer outranks the
  // flag.
  COMMENDWriterServiceGroupKey otherWriter{6, 9000, {nullptr, 5, 5}, 1};
  EXPECT_LT(COMMENDWriterService_compareGroupKey(&otherWriter, &unicast), 0) << "writer first";
  COMMENDWriterServiceGroupKey smaller = unicast;
  // Compared as unsigned, -1 would be the largest size and the result would change sign.
  smaller.destinationMessageSizeMax = -1;
  EXPECT_LT(COMMENDWriterService_compareGroupKey(&smaller, &unicast), 0) << "signed size";
  EXPECT_EQ(0, COMMENDWriterService_compareGroupKey(&unicast, &unicast));
}

TEST(ComparatorsTest, WriterKeys) {
  // Read as signed, 0x80000000 would be negative and sort below 1. The locators of a are the lower
  // ones, so they cannot produce the expected result.
  COMMENDWriterServiceWriterReaderKey a{0x80000000u, {nullptr, 1, 1}, {nullptr, 2, 2}};
  COMMENDWriterServiceWriterReaderKey b{1u, {nullptr, 9, 9}, {nullptr, 9, 9}};
  EXPECT_GT(COMMENDBeWriterService_compareWriterReaderGroupKey(&a, &b), 0) << "unsigned writer id";
  EXPECT_GT(COMMENDSrWriterService_compareWriterReaderLocatorKey(&a, &b), 0);
  // The writers are equal and the destination of x is higher (9 against 1), so only -1 against 0
  // can put x first.
  COMMENDSrWriterServiceWriterLocatorKey x{1, {nullptr, 9, 9}, -1};
  COMMENDSrWriterServiceWriterLocatorKey y{1, {nullptr, 1, 1}, 0};
  EXPECT_LT(COMMENDSrWriterService_compareWriterLocatorKey(&x, &y), 0) << "the int before the destination";
}

TEST(ComparatorsTest, ThreadKeys) {
  QEXEventJobDispatcherParam a{}, b{};
  std::memcpy(a.octet, "abcd", 4);
  std::memcpy(b.octet, "abcd", 4);
  b.octet[10] = 1;  // past the key
  EXPECT_EQ(0, COMMENDFacade_compareThreadKeys(&a, &b));
  // The fourth octet still belongs to the key, whereas octet 10 did not change the result.
  b.octet[3] = 'e';
  EXPECT_NE(0, COMMENDFacade_compareThreadKeys(&a, &b));
  EXPECT_GT(COMMENDFacade_compareThreadKeys(&a, nullptr), 0);
  EXPECT_EQ(0, COMMENDFacade_compareThreadKeys(nullptr, nullptr));
}

TEST(ComparatorsTest, JobPriorities) {
  // Round robin: the larger value is the more urgent (a job of 7 runs before one of 5).
  QEXEventJobDispatcherPriority p5{}, p7{};
  const COMMENDJobPriorityRoundRobin v5{0, 5}, v7{0, 7};
  COMMENDJobPriority_getRoundRobin(&p5, &v5);
  COMMENDJobPriority_getRoundRobin(&p7, &v7);
  EXPECT_GT(COMMENDJobPriority_compareRoundRobin(&p7, &p5), 0);
  EXPECT_LT(COMMENDJobPriority_compareRoundRobin(&p5, &p7), 0);
  EXPECT_EQ(0, COMMENDJobPriority_compareRoundRobin(&p5, &p5));
  // Earliest deadline: the lower priority word first, then the larger value.
  QEXEventJobDispatcherPriority e1{}, e2{}, e3{};
  // The preset -1 gives way to the sample's 3. For e2 the preset and the sample are both 2.
  reinterpret_cast<COMMENDJobPriorityEarliestDeadline *>(e1.octet)->priority = -1;
  const COMMENDJobPriorityEarliestDeadline s1{3, 0, 10}, s2{2, 0, 1}, s3{3, 0, 11};
  COMMENDJobPriority_getEarliestDeadline(&e1, &s1);
  EXPECT_EQ(3, reinterpret_cast<COMMENDJobPriorityEarliestDeadline *>(e1.octet)->priority) << "taken from the sample";
  reinterpret_cast<COMMENDJobPriorityEarliestDeadline *>(e2.octet)->priority = 2;
  COMMENDJobPriority_getEarliestDeadline(&e2, &s2);
  reinterpret_cast<COMMENDJobPriorityEarliestDeadline *>(e3.octet)->priority = -1;
  COMMENDJobPriority_getEarliestDeadline(&e3, &s3);
  // Priority 2 beats 3 although its value is lower, 1 against 10.
  EXPECT_GT(COMMENDJobPriority_compareEarliestDeadline(&e2, &e1), 0);
  EXPECT_GT(COMMENDJobPriority_compareEarliestDeadline(&e3, &e1), 0);
  // The group comparison ignores the values: 11 and 10 tie because both priorities are 3.
  EXPECT_EQ(0, COMMENDJobPriority_compareEarliestDeadlineGroup(&e3, &e1));
  // A missing priority compares by address.
  EXPECT_NE(0, COMMENDJobPriority_compareRoundRobin(&p5, nullptr));
}

}  // namespace
