// Batches: the sample informations and serialized data of three samples of two instances with a
// sequence-number gap in both byte orders (octets written out from the batch layout), a refused
// sample leaving the batch unchanged, the flush and the head word of a closed batch, invalidating
// samples inside a batch, and the adaptive batch size.
#include <gtest/gtest.h>

#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

class DriverBatchTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    property.batchEnabled = 1;
    property.batchMaxSamples = 10;
    property.historyKind = 1;
  }
  void TearDown() override {
    finishAll();
    DriverTest::TearDown();
  }
  // Serializes a write of the sample with the writer's own identity and the sequence number.
  int add(const TestTypeSample *data, uint32_t sn, int32_t endianness, int *flush) {
    PRESTypePluginInstanceHandle nil;
    PRESTypePluginInstanceHandle_setNil(&nil);
    const PRESOriginalWriterInfo identity{virtualGuid, {0, sn}};
    failReason = 0;
    *flush = -1;
    return PRESWriterHistoryDriver_serializeSampleInBatch(driver, &failReason, &identityOut, flush,
                                                          ZOVA_WRITERHISTORY_DATA_SAMPLE, endianness, nullptr, &identity,
                                                          nullptr, data, &nil, &manual_.now, 0, 0, &params, worker_);
  }
  ZOVA_WriterHistory_Sample *batch() {
    int flush = 0;
    return PRESWriterHistoryDriver_getBatchInProgress(driver, &flush);
  }
  static std::string infoOf(const ZOVA_WriterHistory_Sample *b) {
    return hexOf(b->batchSampleInfo[0].pointer + 4, static_cast<size_t>(b->batchSampleInfo[0].length - 4));
  }
  static std::string dataOf(const ZOVA_WriterHistory_Sample *b) {
    return hexOf(b->serializedData[0].buffer.pointer, static_cast<size_t>(b->serializedData[0].buffer.length));
  }
  int flush(int force = 0) {
    ZOVA_WriterHistory_Sample *out[4] = {};
    int32_t count = 0, ids[4] = {};
    REDASequenceNumber first[4], firstVirtual[4];
    const int ok = PRESWriterHistoryDriver_flush(driver, &failReason, first, firstVirtual, out, &count, ids,
                                                 &manual_.now, force, worker_);
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    return ok;
  }
};

// Key hash of the Key8 samples with key octets from k on.
std::string keyHashOf(uint8_t k) {
  std::string s;
  for (int i = 0; i < 16; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%s%02x", i ? " " : "", i < 8 ? k + i : 0);
    s += b;
  }
  return s;
}

// Samples of instance A (sequence numbers 1 and 2) and B (5): the first two share a group and
// follow each other; the third starts a group and carries the distance 3.
TEST_F(DriverBatchTest, ThreeSamplesOfTwoInstancesWithAGapInBothByteOrders) {
  struct Order {
    int32_t endianness;
    std::string first, second, third, data;
  };
  const Order orders[] = {
      {1,
       "00 0a 04 00 10 00 00 00 70 00 10 00 " + keyHashOf(0x10) + " 01 00 00 00",
       "00 0a 04 00 10 00 00 00 70 00 10 00 " + keyHashOf(0x10) + " 01 00 00 00",
       "00 0e 08 00 10 00 00 00 03 00 00 00 70 00 10 00 " + keyHashOf(0x20) + " 01 00 00 00",
       "00 01 00 00 "
       "10 11 12 13 14 15 16 17 01 00 00 00 00 00 00 00 "
       "10 11 12 13 14 15 16 17 02 00 00 00 00 00 00 00 "
       "20 21 22 23 24 25 26 27 03 00 00 00 00 00 00 00"},
      {0,
       "00 0a 00 04 00 00 00 10 00 70 00 10 " + keyHashOf(0x10) + " 00 01 00 00",
       "00 0a 00 04 00 00 00 10 00 70 00 10 " + keyHashOf(0x10) + " 00 01 00 00",
       "00 0e 00 08 00 00 00 10 00 00 00 03 00 70 00 10 " + keyHashOf(0x20) + " 00 01 00 00",
       "00 00 00 00 "
       "10 11 12 13 14 15 16 17 00 00 00 01 00 00 00 00 "
       "10 11 12 13 14 15 16 17 00 00 00 02 00 00 00 00 "
       "20 21 22 23 24 25 26 27 00 00 00 03 00 00 00 00"},
  };
  for (const Order &o : orders) {
    SCOPED_TRACE(o.endianness == 1 ? "little" : "big");
    TestType type(TestTypeKind::Key8);
    ASSERT_NE(nullptr, make(type));
    auto a1 = makeTestSample(0x10, 1), a2 = makeTestSample(0x10, 2), b = makeTestSample(0x20, 3);
    int flushOut = 0;
    ASSERT_EQ(1, add(a1.get(), 1, o.endianness, &flushOut)) << failReason;
    EXPECT_EQ(0, flushOut);
    ASSERT_EQ(1, add(a2.get(), 2, o.endianness, &flushOut)) << failReason;
    ASSERT_EQ(1, add(b.get(), 5, o.endianness, &flushOut)) << failReason;
    EXPECT_EQ(5u, identityOut.sn.low);
    ZOVA_WriterHistory_Sample *open = batch();
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(o.first + " " + o.second + " " + o.third, infoOf(open));
    EXPECT_EQ(o.data, dataOf(open));
    EXPECT_EQ(2, driver->_closedGroupList._size + (driver->_currentGroup != nullptr ? 1 : 0)) << "two groups";

    // The flush hands the batch to the history, which closes it: the head counts the octets.
    ASSERT_EQ(1, flush());
    ASSERT_EQ(1u, samples.size());
    ZOVA_WriterHistory_Sample *closed = samples[0];
    EXPECT_EQ(ZOVA_WRITERHISTORY_BATCH_SAMPLE, closed->kind);
    EXPECT_EQ(3, closed->batchSampleCount);
    EXPECT_EQ(o.endianness == 1 ? "64 00 00 00" : "00 00 00 64", hexOf(closed->batchSampleInfo[0].pointer, 4));
    EXPECT_EQ(nullptr, batch()) << "no batch open after the flush";
    finishAll();
    deleteDriver();
  }
}

// The clock is read for the sample that opens a batch, and for every sample only when the batch
// keeps a timestamp per sample (a finite resolution): at the default resolution the samples that
// join the open batch use no reading.
TEST_F(DriverBatchTest, TheClockIsReadPerSampleOnlyForPerSampleTimestamps) {
  struct Case {
    const char *name;
    bool finiteResolution;
    int expectedReads;
  };
  for (const Case &c : {Case{"default resolution", false, 1}, Case{"finite resolution", true, 4}}) {
    SCOPED_TRACE(c.name);
    if (c.finiteResolution) property.batchSourceTimestampResolution = {0, 0};
    TestType type(TestTypeKind::Unkeyed);
    ASSERT_NE(nullptr, make(type));
    const int before = manual_.reads;
    int flushOut = 0;
    for (uint32_t sn = 1; sn <= 4; ++sn) {
      auto s = makeTestSample(0x10, static_cast<int32_t>(sn));
      ASSERT_EQ(1, add(s.get(), sn, 1, &flushOut)) << failReason;
      EXPECT_EQ(0, flushOut);
    }
    EXPECT_EQ(c.expectedReads, manual_.reads - before);
    ASSERT_NE(nullptr, batch());
    EXPECT_EQ(4, driver->_batchStatus[0].sampleCount);
    ASSERT_EQ(1, flush());
    finishAll();
    deleteDriver();
  }
}

// A refused sample leaves the batch as it was: the same octets and lengths in both lists.
TEST_F(DriverBatchTest, ARefusedSampleLeavesTheBatchUnchanged) {
  property.batchMaxDataBytes = 64;
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  int flushOut = 0;
  for (uint32_t i = 1; i <= 3; ++i) {
    auto s = makeTestSample(static_cast<uint8_t>(0x10 * i), static_cast<int32_t>(i));
    ASSERT_EQ(1, add(s.get(), i, 1, &flushOut));
  }
  ZOVA_WriterHistory_Sample *open = batch();
  ASSERT_NE(nullptr, open);
  const std::string info = infoOf(open), data = dataOf(open);
  const int32_t infoLength = open->batchSampleInfo[0].length, dataLength = open->serializedData[0].buffer.length;

  // A serialization that fails in a batch holding samples: maybe no room, so flush first.
  auto fourth = makeTestSample(0x40, 4);
  type.data.failSerialize = 1;
  EXPECT_EQ(0, add(fourth.get(), 4, 1, &flushOut));
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL, failReason);
  EXPECT_EQ(1, flushOut);
  EXPECT_EQ(info, infoOf(open));
  EXPECT_EQ(data, dataOf(open));
  EXPECT_EQ(infoLength, open->batchSampleInfo[0].length);
  EXPECT_EQ(dataLength, open->serializedData[0].buffer.length);

  // A sample that does not fit the 64 data bytes: batch full, flush first.
  auto big = makeTestSample(0x50, 5, 60);
  EXPECT_EQ(0, add(big.get(), 4, 1, &flushOut));
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL, failReason);
  EXPECT_EQ(1, flushOut);
  EXPECT_EQ(1, PRESWriterHistoryDriver_getFlushBatch(driver));
  EXPECT_EQ(info, infoOf(open));
  EXPECT_EQ(data, dataOf(open));
  EXPECT_EQ(infoLength, open->batchSampleInfo[0].length);
  EXPECT_EQ(dataLength, open->serializedData[0].buffer.length);

  // After the flush the same sample opens a batch of its own and is accepted alone.
  ASSERT_EQ(1, flush());
  EXPECT_EQ(0, PRESWriterHistoryDriver_getFlushBatch(driver));
  EXPECT_EQ(1, add(big.get(), 4, 1, &flushOut));
  EXPECT_EQ(1, flushOut) << "a first sample larger than the limit fills its batch";
  ASSERT_EQ(1, flush());

  // Into an empty batch a failed serialization is an error, not a reason to flush.
  PresLogCapture log;
  type.data.failSerialize = 1;
  EXPECT_EQ(0, add(fourth.get(), 5, 1, &flushOut));
  EXPECT_NE(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_BATCH_FULL, failReason);
  EXPECT_EQ(0, flushOut);
  EXPECT_TRUE(log.contains("serialize sample error in topic")) << log.text();
  EXPECT_EQ(1, add(fourth.get(), 5, 1, &flushOut));
}

// The plug-in invalidates samples inside a stored batch: the I flag is set once per entry and the
// count drops once; the walk advances the position only when it skipped nothing.
TEST_F(DriverBatchTest, InvalidatingSamplesSetsTheInvalidFlagOnce) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  int flushOut = 0;
  auto a = makeTestSample(0x10, 1), b = makeTestSample(0x20, 2);
  ASSERT_EQ(1, add(a.get(), 1, 1, &flushOut));
  ASSERT_EQ(1, add(a.get(), 2, 1, &flushOut));
  ASSERT_EQ(1, add(b.get(), 5, 1, &flushOut));
  ZOVA_WriterHistory_Sample *open = batch();
  ASSERT_NE(nullptr, open);

  // A copy of the batch record over a copy of its sample informations.
  std::vector<char> info(open->batchSampleInfo[0].pointer,
                         open->batchSampleInfo[0].pointer + open->batchSampleInfo[0].length);
  ZOVA_WriterHistory_Sample copy = *open;
  REDABuffer infoBuffer{static_cast<int32_t>(info.size()), info.data()};
  copy.batchSampleInfo = &infoBuffer;
  copy.batchSampleCount = 3;
  ZOVA_WriterHistory_Listener *listener = &driver->_historyListener;

  PRESWriterHistoryDriverBatchPosition position{4, 100};
  ASSERT_EQ(0, PRESWriterHistoryDriver_finalizeBatchSample(listener, &copy, &position, 1, 0));
  EXPECT_EQ(0x1A, static_cast<uint8_t>(info[4 + 1]));
  EXPECT_EQ(2, copy.batchSampleCount);
  EXPECT_EQ(36, position.offset) << "advanced past the walked entry";
  EXPECT_EQ(68, position.length);

  PRESWriterHistoryDriverBatchPosition again{4, 100};
  ASSERT_EQ(0, PRESWriterHistoryDriver_finalizeBatchSample(listener, &copy, &again, 1, 0));
  EXPECT_EQ(2, copy.batchSampleCount) << "an entry already invalid is not counted again";

  PRESWriterHistoryDriverBatchPosition skipping{4, 100};
  ASSERT_EQ(0, PRESWriterHistoryDriver_finalizeBatchSample(listener, &copy, &skipping, 1, 2));
  EXPECT_EQ(0x1E, static_cast<uint8_t>(info[4 + 64 + 1])) << "the third entry, with its offset";
  EXPECT_EQ(0x0A, static_cast<uint8_t>(info[4 + 32 + 1])) << "the skipped second entry";
  EXPECT_EQ(1, copy.batchSampleCount);
  EXPECT_EQ(4, skipping.offset) << "a walk that skipped leaves the position";

  // A position shorter than its entries, or beyond the buffer, is refused.
  PresLogCapture log;
  PRESWriterHistoryDriverBatchPosition shortPosition{4, 30};
  EXPECT_EQ(1, PRESWriterHistoryDriver_finalizeBatchSample(listener, &copy, &shortPosition, 1, 0));
  EXPECT_TRUE(log.contains("error deserializing batch sample info"));
  PRESWriterHistoryDriverBatchPosition beyond{4, 0x7FFFFFF0};
  EXPECT_EQ(1, PRESWriterHistoryDriver_finalizeBatchSample(listener, &copy, &beyond, 1, 0));
  EXPECT_EQ(1, PRESWriterHistoryDriver_finalizeBatchSample(listener, &copy, &position, 2, 0))
      << "more samples than the batch holds";
}

TEST_F(DriverBatchTest, ABatchSpanningMoreThan32BitsOfSequenceNumbersCannotClose) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  int flushOut = 0;
  auto s = makeTestSample(1, 1);
  ASSERT_EQ(1, add(s.get(), 1, 1, &flushOut));
  ZOVA_WriterHistory_Sample copy = *batch();
  PRESWriterHistoryDriverBatchStatus *status = &driver->_batchStatus[0];
  const REDASequenceNumber last = status->lastSn;
  status->lastSn = {last.high + 1, last.low};
  PresLogCapture log;
  EXPECT_EQ(2, PRESWriterHistoryDriver_closeBatch(&driver->_historyListener, &copy));
  EXPECT_TRUE(log.contains("batch sn offset too big"));
  status->lastSn = last;
}

// ---------------------------------------------------------------------------------------------
// Turbo mode
// ---------------------------------------------------------------------------------------------

QEXNtpTime after(QEXNtpTime t, uint32_t milliseconds) {
  const QEXNtpTime d{static_cast<int32_t>(milliseconds / 1000),
                     static_cast<uint32_t>(static_cast<uint64_t>(milliseconds % 1000) * 4294967296ull / 1000)};
  return QEXNtpTime_add(t, d);
}

TEST_F(DriverBatchTest, TurboModeSizesTheBatchFromTheWriteRate) {
  property.turboMode.enabled = 1;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  PRESWriterHistoryDriverTurboMode &t = driver->_turboMode;
  EXPECT_EQ(1, PRESWriterHistoryDriver_isTurboModeEnabled(driver));
  EXPECT_EQ(1, t.currentMaxDataBytes);
  EXPECT_EQ(3, t.factor) << "32725 / (10000 - 10)";
  QEXNtpTime now = manual_.now;
  PRESWriterHistoryDriver_reevaluateTurboMode(driver, &now);
  EXPECT_EQ(1, t.currentMaxDataBytes) << "the first re-evaluation sees the whole clock reading";
  struct Step {
    uint32_t milliseconds;
    int32_t expected;
  };
  for (const Step &s : {Step{5, 32725}, Step{20, 14970}, Step{1000, 1}, Step{2500, 1}}) {
    now = after(now, s.milliseconds);
    PRESWriterHistoryDriver_reevaluateTurboMode(driver, &now);
    EXPECT_EQ(s.expected, t.currentMaxDataBytes) << "100 samples in " << s.milliseconds << " ms";
    EXPECT_EQ(0, t.samplesSinceReevaluation);
  }
  // Time spent blocked does not count: 25 ms of which 20 blocked is the rate of 5 ms.
  const QEXNtpTime blocked = after({0, 0}, 20);
  ASSERT_EQ(1, PRESWriterHistoryDriver_updateTurboModeCurrentBlockingTime(driver, &blocked));
  now = after(now, 25);
  PRESWriterHistoryDriver_reevaluateTurboMode(driver, &now);
  EXPECT_EQ(32725, t.currentMaxDataBytes);
}

// The rate is computed in 64 bits: 3000 samples per re-evaluation in 600 ms is 5000 per second.
TEST_F(DriverBatchTest, TurboModeRatesDoNotOverflowForLargeReevaluationCounts) {
  property.turboMode.enabled = 1;
  property.turboMode.samplesPerReevaluation = 3000;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  QEXNtpTime now = manual_.now;
  PRESWriterHistoryDriver_reevaluateTurboMode(driver, &now);
  now = after(now, 600);
  PRESWriterHistoryDriver_reevaluateTurboMode(driver, &now);
  EXPECT_EQ(14970, driver->_turboMode.currentMaxDataBytes);
  now = after(now, 5);
  PRESWriterHistoryDriver_reevaluateTurboMode(driver, &now);
  EXPECT_EQ(32725, driver->_turboMode.currentMaxDataBytes);
}

}  // namespace
}  // namespace korvane::test
