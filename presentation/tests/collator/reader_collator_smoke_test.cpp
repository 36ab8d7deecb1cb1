// The collator's basic path: created from the default property, a DATA stored from one remote
// writer and taken back with its value, states and writer, nothing left afterwards.
#include <gtest/gtest.h>

#include "presentation/tests/collator/collator_fixture.h"

namespace korvane::test {
namespace {

class CollatorSmokeTest : public CollatorTest {};

TEST_F(CollatorSmokeTest, StoresADataAndTakesItBack) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
  ASSERT_NE(writer, nullptr);

  DataSpec spec;
  spec.sn = 1;
  spec.keyByte = 7;
  spec.value = 42;
  const StoreOutcome stored = write(writer, spec);
  EXPECT_EQ(stored.result, 1);
  EXPECT_EQ(stored.dataAvailable, 1);
  EXPECT_EQ(stored.lostCount, 0);
  EXPECT_EQ(stored.rejectedCount, 0);
  EXPECT_NE(readConditionState_, 0u) << "a NOT_READ sample must show in the read-condition state";

  const std::vector<TakenSample> taken = takeAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_TRUE(taken[0].validData);
  EXPECT_EQ(taken[0].value, 42);
  EXPECT_EQ(taken[0].keyByte, 7);
  EXPECT_EQ(taken[0].sampleState, PRES_NOT_READ_SAMPLE_STATE);
  EXPECT_EQ(taken[0].viewState, PRES_NEW_VIEW_STATE);
  EXPECT_EQ(taken[0].instanceState, PRES_ALIVE_INSTANCE_STATE);
  EXPECT_EQ(taken[0].sn, 1);
  const MIGRtpsKeyHash hash = keyHashOf(7);
  EXPECT_EQ(std::memcmp(taken[0].instanceHandle.keyHash, hash.value, 16), 0);

  EXPECT_TRUE(takeAll().empty());
  EXPECT_EQ(readConditionState_, 0u);
  EXPECT_EQ(PRESCstReaderCollator_hasOutstandingLoans(collator_), 0);
}

}  // namespace
}  // namespace korvane::test
