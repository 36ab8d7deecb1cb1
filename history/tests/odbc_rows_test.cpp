// The records of a database-kept writer history and their row images: the stored encodings of
// sequence numbers, times, GUIDs and key hashes, the copies before a write and after a fetch, the
// refusal of fetched lengths that do not fit their buffers (rows changed outside the history), the
// allocation of records and the three operations that bring records into the caches. The last
// group writes and reads real rows of SQLite through the history's prepared statements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/odbc_rows_fixture.h"
#include "platform/heap.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::odbc_rows::hex;
using korvane::odbc_rows::keyHashOf;
using korvane::odbc_rows::kWriterGuid;
using korvane::odbc_rows::RowsHistory;
using korvane::odbc_rows::Shape;
using korvane::test::HistoryLogCapture;

// Its bytes run from 11 to 20 in hexadecimal and differ from kWriterGuid's at each position, so a
// mix-up of the two or a wrong byte order shows.
constexpr MIGRtpsGuid kOtherGuid = {{0x11121314u, 0x15161718u, 0x191A1B1Cu}, 0x1D1E1F20u};
// The message expected once in the log when data is longer than its column.
constexpr const char *kTooLarge = "sample cannot be stored in database. Increase database_sample_buffer_max_size value";

class OdbcRowsTest : public korvane::odbc_rows::RowsTest {};

// Sequence numbers and times share one encoding and are checked in both directions. {1, 2} is
// 4294967296 + 2 = 4294967298, and {-2, 5} is -8589934592 + 5 = -8589934587. {0, 0x80000000} shows
// that the low word counts as unsigned; with a sign it would give -2147483648.
TEST(OdbcRowsEncoding, SequenceNumbersAndTimesAreHighTimesTwoToThe32PlusLow) {
  struct Case {
    int32_t high;
    uint32_t low;
    int64_t stored;
  };
  const Case cases[] = {
      {1, 2, 4294967298LL},
      {-1, 0xFFFFFFFFu, -1},
      {0, 0, 0},
      {0x7FFFFFFF, 0xFFFFFFFFu, INT64_MAX},
      {-2, 5, -8589934587LL},
      {0, 0x80000000u, 2147483648LL},
  };
  for (const Case &c : cases) {
    const REDASequenceNumber sn{c.high, c.low};
    EXPECT_EQ(c.stored, WriterHistoryOdbc_snToBigint(&sn)) << c.high << "," << c.low;
    REDASequenceNumber back{};
    WriterHistoryOdbc_bigintToSn(&back, c.stored);
    EXPECT_EQ(c.high, back.high);
    EXPECT_EQ(c.low, back.low);
    const QEXNtpTime t{c.high, c.low};
    EXPECT_EQ(c.stored, WriterHistoryOdbc_timeToBigint(&t));
    QEXNtpTime tb{};
    WriterHistoryOdbc_bigintToTime(&tb, c.stored);
    EXPECT_EQ(c.high, tb.sec);
    EXPECT_EQ(c.low, tb.frac);
  }
  // The fraction counts in units of 2^-32 seconds, so 0x80000000 is half a second: 4294967296 +
  // 2147483648 = 6442450944.
  const QEXNtpTime oneAndAHalf{1, 0x80000000u};
  EXPECT_EQ(6442450944LL, WriterHistoryOdbc_timeToBigint(&oneAndAHalf));
}

// Against a capacity of 64, NULL and the lengths 0 and 64 pass. A length of 65 is one too many,
// and negative indicators other than SQL_NULL_DATA are refused. The last case, 2^40, has 32 zero
// bits at its low end, so a check that cut the indicator to 32 bits would take it for an empty
// value.
TEST(OdbcRowsEncoding, FetchedLengthsAreCheckedAgainstTheBoundCapacity) {
  HistoryLogCapture log;
  struct Case {
    SQLLEN indicator;
    int ok;
  };
  const Case cases[] = {{SQL_NULL_DATA, 1}, {0, 1}, {64, 1}, {65, 0}, {SQL_NO_TOTAL, 0}, {-2, 0}, {-1000, 0},
                        {static_cast<SQLLEN>(1) << 40, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.ok, WriterHistoryOdbc_checkFetchedLength(c.indicator, 64, "user_data")) << c.indicator;
  }
  // The refusal names the column that was passed in.
  EXPECT_TRUE(log.contains("user_data"));
  // A stored key hash: its length word, big-endian, after the 16 value bytes.
  for (uint32_t length : {0u, 16u, 17u, 0x10000000u}) {
    MIGRtpsKeyHash host = keyHashOf(3, length);
    MIGRtpsKeyHash stored;
    MIGRtpsKeyHash_toNetworkOrder(&stored, &host);
    MIGRtpsKeyHash back{};
    EXPECT_EQ(length <= 16 ? 1 : 0, WriterHistoryOdbc_keyHashToHostOrder(&back, &stored)) << length;
    if (length <= 16) {
      // Compares the whole struct, so the length has to be back in host order too.
      EXPECT_EQ(0, std::memcmp(&back, &host, sizeof host));
    }
  }
}

// Copies one sample into the row image three times: with its values set, with empty data and
// parameters, and as an update. After each copy the parameters the statements would send are
// compared.
TEST_F(OdbcRowsTest, WriteSideHoldsTheStoredForms) {
  RowsHistory &h = make();
  WriterHistoryOdbcSample *s = h.newSample(0);
  ASSERT_NE(nullptr, s);
  // The high word is not zero, so a copy that lost it would show: the stored number is 4294967298
  // and not 2.
  s->parent.sn = {1, 2};
  s->parent.virtualSn = {1, 2};
  s->parent.setFirstSn = {-1, 0xFFFFFFFFu};
  s->parent.timestamp = {1, 0x80000000u};
  s->parent.receptionTime = {2, 0};
  s->deadline = {0x7FFFFFFF, 0xFFFFFFFFu};
  s->parent.keyHash = keyHashOf(5);
  s->virtualWriterGuid = kWriterGuid;
  s->relatedReaderGuid = kOtherGuid;  // source and related source stay zero
  s->parent.flags = 0x5A;
  s->parent.sampleValue = -7;
  s->parent.statusInfo = 3;
  s->signatureOffset = 11;
  s->bitmap = 12;
  s->sampleState = 2;
  s->isAppAck = 1;
  s->parent.kind = ZOVA_WRITERHISTORY_DATA_SAMPLE;
  // Two bytes without a terminator; the indicator has to become 2, and 0 later turns the column
  // into NULL.
  std::memcpy(s->parent.inlineQos, "PQ", 2);
  s->parent.inlineQosLength = 2;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCSample(h.get(), s));
  const WriterHistoryOdbcHistory &r = *h.get();
  EXPECT_EQ(4294967298LL, r.bigints.sampleParams.sn);
  EXPECT_EQ(4294967298LL, r.bigints.sampleParams.virtualSn);
  EXPECT_EQ(-1, r.bigints.sampleParams.setFirstSn);
  EXPECT_EQ(6442450944LL, r.bigints.sampleParams.sourceTimestamp);
  // The reception time is what goes into the writer timestamp: 2 seconds are 2 * 4294967296 =
  // 8589934592.
  EXPECT_EQ(8589934592LL, r.bigints.sampleParams.writerTimestamp);
  EXPECT_EQ(INT64_MAX, r.bigints.sampleParams.deadline);
  // Twenty bytes are compared: the 16 value bytes and then the length 16 as a big-endian word,
  // which prints as 00000010.
  const std::string key = hex(&r.odbcSample->parent.keyHash, 20);
  EXPECT_EQ(hex(keyHashOf(5).value, 16) + "00000010", key);
  // The row image holds GUIDs in network order, so 0x01020304 appears as 01 02 03 04 whatever the
  // host's byte order.
  EXPECT_EQ("0102030405060708090A0B0C000001C2", hex(&r.odbcSample->virtualWriterGuid, 16));
  EXPECT_EQ(16, r.indicators.params.virtualGuid);
  // A GUID that is all zero is written as NULL, which is the case for the source and the related
  // source here.
  EXPECT_EQ(SQL_NULL_DATA, r.indicators.params.sourceGuid);
  EXPECT_EQ(SQL_NULL_DATA, r.indicators.params.relatedSourceGuid);
  EXPECT_EQ(SQL_NULL_DATA, r.indicators.params.extraGuid);
  EXPECT_EQ(16, r.indicators.params.relatedReaderGuid);
  EXPECT_EQ("1112131415161718191A1B1C1D1E1F20", hex(&r.odbcSample->relatedReaderGuid, 16));
  // The indicator carries the data's actual length, the 6 bytes of "sample", and not the 64 of its
  // buffer.
  EXPECT_EQ(6, r.indicators.userData[0]);
  EXPECT_EQ(0, std::memcmp(r.odbcSample->parent.serializedData[0].buffer.pointer, "sample", 6));
  EXPECT_EQ(2, r.indicators.protocolParameters);
  EXPECT_EQ(0x5A, r.odbcSample->parent.flags);
  EXPECT_EQ(-7, r.odbcSample->parent.sampleValue);
  EXPECT_EQ(11, r.odbcSample->signatureOffset);
  EXPECT_EQ(2, r.odbcSample->sampleState);
  EXPECT_EQ(1, r.odbcSample->isAppAck);

  // No data and no protocol parameters: NULL columns.
  s->parent.serializedData[0].buffer.length = 0;
  s->parent.inlineQosLength = 0;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCSample(h.get(), s));
  EXPECT_EQ(SQL_NULL_DATA, r.indicators.userData[0]);
  EXPECT_EQ(SQL_NULL_DATA, r.indicators.protocolParameters);

  // The update copies its fields only, the deadline included.
  s->parent.sn = {0, 9};
  s->deadline = {3, 0};
  s->parent.flags = 1;
  // Changed so that the test can tell whether the update copies it: the row must still hold
  // 4294967298 from the full copy and not 77.
  s->parent.virtualSn = {0, 77};
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCSampleForUpdate(h.get(), s));
  EXPECT_EQ(9, r.bigints.sampleParams.sn);
  // Three whole seconds with a zero fraction are 3 * 2^32.
  EXPECT_EQ(3LL << 32, r.bigints.sampleParams.deadline);
  EXPECT_EQ(4294967298LL, r.bigints.sampleParams.virtualSn);  // the row's, untouched by the update copy
  EXPECT_EQ(1, r.odbcSample->parent.flags);
  // The sample was not put into the cache, so the test has to free it; the buffer check in the
  // harness and the heap count in TearDown depend on it.
  WriterHistoryOdbcPlugin_freeSample(h.get(), s);
}

// The column is as wide as the smaller of the two sizes when a maximum is set. With 64 and -1 it
// takes 64 bytes and refuses 65; with 64 and 40 it takes 40 and refuses 41.
TEST_F(OdbcRowsTest, DataLongerThanItsColumnIsRefused) {
  HistoryLogCapture log;
  struct Case {
    int32_t dataSize;
    int32_t maxSize;  // database_sample_buffer_max_size
    int32_t length;
    int ok;
  };
  const Case cases[] = {{64, -1, 64, 1}, {64, -1, 65, 0}, {64, 40, 40, 1}, {64, 40, 41, 0}};
  for (const Case &c : cases) {
    Shape shape;
    shape.encapsulations = {{1, c.dataSize, 20}};
    shape.databaseSampleBufferMaxSize = c.maxSize;
    RowsHistory &h = make(shape);
    WriterHistoryOdbcSample *s = h.newSample(1, nullptr);
    ASSERT_NE(nullptr, s);
    // The sample's own buffer is large enough; the column decides.
    harness_.listener.allocator.returnBuffer(harness_.listener.listener_data, &s->parent.serializedData[0].buffer, 1);
    // Swaps the 64-byte buffer for one of 128 bytes, so that a length of 65 lies within the
    // sample's memory and the refusal can come from the column alone.
    harness_.listener.allocator.getBuffer(harness_.listener.listener_data, &s->parent.serializedData[0].buffer, 1, 128);
    std::memset(s->parent.serializedData[0].buffer.pointer, 'x', 128);
    s->parent.serializedData[0].buffer.length = c.length;
    // A mark that none of the cases would write. Finding it after a refusal shows that the length
    // was checked before the indicator was set.
    h->indicators.userData[0] = 1234;
    log.clear();
    EXPECT_EQ(c.ok, WriterHistoryOdbcPlugin_copyToODBCSample(h.get(), s)) << c.length;
    // A refusal is logged once, an accepted copy not at all.
    EXPECT_EQ(c.ok ? 0 : 1, log.count(kTooLarge));
    EXPECT_EQ(c.ok ? c.length : 1234, h->indicators.userData[0]) << "a refused copy leaves the row as it was";
    WriterHistoryOdbcPlugin_freeSample(h.get(), s);
    // Destroyed here, so that the next round's history is not built while this one still holds its
    // buffers.
    history_.reset();
  }
}

// A fetched row, written into the row image by hand as the driver would.
void fillFetchedSampleRow(WriterHistoryOdbcHistory *h) {
  // Values sit in three places, as after a real fetch: 64-bit numbers in bigints, lengths and NULL
  // marks in indicators, and everything else in the sample that serves as row image. The caller
  // can then spoil a single one of them.
  WriterHistoryOdbcSample *row = h->odbcSample;
  // Reads back as {1, 2}, and the source timestamp below as one and a half seconds.
  h->bigints.sampleColumns.sn = 4294967298LL;
  h->bigints.sampleColumns.virtualSn = 7;
  h->bigints.sampleColumns.setFirstSn = -1;
  h->bigints.sampleColumns.sourceTimestamp = 6442450944LL;
  h->bigints.sampleColumns.writerTimestamp = 1LL << 32;
  h->bigints.sampleColumns.deadline = INT64_MAX;
  const MIGRtpsKeyHash key = keyHashOf(9);
  // Fetched key hashes and GUIDs are in network order, so the host values are converted before
  // they are placed in the row.
  MIGRtpsKeyHash_toNetworkOrder(&row->parent.keyHash, &key);
  h->indicators.columns.instanceKeyHash = 20;
  MIGRtpsGuid_toNetworkOrder(&row->sourceGuid, &kOtherGuid);
  h->indicators.columns.sourceGuid = 16;
  // Three GUID columns are NULL: the related ones have to read back as zero, the virtual one as
  // the history's own GUID.
  h->indicators.columns.relatedSourceGuid = SQL_NULL_DATA;
  h->indicators.columns.relatedReaderGuid = SQL_NULL_DATA;
  h->indicators.columns.virtualGuid = SQL_NULL_DATA;
  // Goes into the row image's own 64-byte buffer; the 7 in the indicator, not a terminator, marks
  // the end.
  std::memcpy(row->parent.serializedData[0].buffer.pointer, "fetched", 7);
  h->indicators.userData[0] = 7;
  std::memcpy(row->parent.inlineQos, "QQQ", 3);
  h->indicators.protocolParameters = 3;
  row->parent.kind = ZOVA_WRITERHISTORY_DATA_SAMPLE;
  row->sampleState = 3;
  row->isDurAck = 1;
}

// Loads the same row twice, first with its values and then with NULL data and parameters. The
// buffers are counted at the end.
TEST_F(OdbcRowsTest, ReadSideRestoresTheSampleAndItsNullColumns) {
  RowsHistory &h = make();
  fillFetchedSampleRow(h.get());
  WriterHistoryOdbcSample *s = nullptr;
  // The 0 asks for a record that is to be loaded from a row and not for a new sample; the copy
  // that follows fills it.
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateSample(&s, h.get(), 0, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1));
  // Given a value first, so that the zero found after the copy proves that the copy clears the
  // field.
  s->parent.readerGuid = kOtherGuid;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyFromODBCSample(h.get(), s));
  EXPECT_EQ(1, s->parent.sn.high);
  EXPECT_EQ(2u, s->parent.sn.low);
  EXPECT_EQ(-1, s->parent.setFirstSn.high);
  EXPECT_EQ(0xFFFFFFFFu, s->parent.setFirstSn.low);
  EXPECT_EQ(1, s->parent.timestamp.sec);
  EXPECT_EQ(0x80000000u, s->parent.timestamp.frac);
  const MIGRtpsKeyHash key = keyHashOf(9);
  // The whole struct again: value bytes and a length of 16 in host order.
  EXPECT_EQ(0, std::memcmp(&key, &s->parent.keyHash, sizeof key));
  EXPECT_EQ(0, std::memcmp(&kOtherGuid, &s->sourceGuid, 16));
  const MIGRtpsGuid zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &s->relatedSourceGuid, 16));
  EXPECT_EQ(0, std::memcmp(&zero, &s->parent.readerGuid, 16)) << "the extra GUID is never stored";
  EXPECT_EQ(0, std::memcmp(&kWriterGuid, &s->virtualWriterGuid, 16)) << "NULL virtual_guid: the history's own";
  ASSERT_NE(nullptr, s->parent.serializedData[0].buffer.pointer);
  EXPECT_EQ(7, s->parent.serializedData[0].buffer.length);
  EXPECT_EQ(0, std::memcmp(s->parent.serializedData[0].buffer.pointer, "fetched", 7));
  EXPECT_EQ(3, s->parent.inlineQosLength);
  EXPECT_EQ(3, s->sampleState);
  EXPECT_EQ(1, s->isDurAck);
  WriterHistoryOdbcPlugin_freeSample(h.get(), s);

  // NULL data: no buffer; NULL protocol parameters: length 0, the buffer kept.
  h->indicators.userData[0] = SQL_NULL_DATA;
  h->indicators.protocolParameters = SQL_NULL_DATA;
  // s was freed above and is allocated anew, so nothing from the first load can satisfy the checks
  // below.
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateSample(&s, h.get(), 0, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1));
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyFromODBCSample(h.get(), s));
  EXPECT_EQ(nullptr, s->parent.serializedData[0].buffer.pointer);
  EXPECT_EQ(0, s->parent.serializedData[0].buffer.length);
  EXPECT_EQ(0, s->parent.inlineQosLength);
  EXPECT_NE(nullptr, s->parent.inlineQos);
  WriterHistoryOdbcPlugin_freeSample(h.get(), s);
  EXPECT_TRUE(harness_.outstanding.size() == 1) << "only the row's own data buffer is out";
}

// Each case spoils one value of an otherwise valid row and loads it through sampleCacheAdd. The
// load has to fail, hand out no sample, leave the cache empty and give back each buffer it took on
// the way.
TEST_F(OdbcRowsTest, FetchedValuesThatDoNotFitFailTheCopyAndLeakNothing) {
  HistoryLogCapture log;
  struct Case {
    const char *what;
    void (*tamper)(WriterHistoryOdbcHistory *);
  };
  const Case cases[] = {
      {"user_data unknown length", [](WriterHistoryOdbcHistory *h) { h->indicators.userData[0] = SQL_NO_TOTAL; }},
      {"user_data below -1", [](WriterHistoryOdbcHistory *h) { h->indicators.userData[0] = -2; }},
      {"user_data a byte over", [](WriterHistoryOdbcHistory *h) { h->indicators.userData[0] = 65; }},
      {"user_data of 5000 bytes", [](WriterHistoryOdbcHistory *h) { h->indicators.userData[0] = 5000; }},
      {"protocol_parameters over", [](WriterHistoryOdbcHistory *h) { h->indicators.protocolParameters = 33; }},
      {"key hash length word 17",
       [](WriterHistoryOdbcHistory *h) {
         // The hash is converted like a real one, so the length word is the one thing wrong with
         // it.
         const MIGRtpsKeyHash k = keyHashOf(1, 17);
         MIGRtpsKeyHash_toNetworkOrder(&h->odbcSample->parent.keyHash, &k);
       }},
      {"key hash length word 0x10000000",
       [](WriterHistoryOdbcHistory *h) {
         const MIGRtpsKeyHash k = keyHashOf(1, 0x10000000u);
         MIGRtpsKeyHash_toNetworkOrder(&h->odbcSample->parent.keyHash, &k);
       }},
      {"key hash of 19 bytes", [](WriterHistoryOdbcHistory *h) { h->indicators.columns.instanceKeyHash = 19; }},
      {"source GUID of 17 bytes", [](WriterHistoryOdbcHistory *h) { h->indicators.columns.sourceGuid = 17; }},
  };
  for (const Case &c : cases) {
    // A new history for each case, so that one case's spoiled value cannot cause the next one's
    // failure.
    RowsHistory &h = make();
    fillFetchedSampleRow(h.get());
    c.tamper(h.get());
    // Counted after make(), because the row image already holds a buffer of its own.
    const size_t buffersBefore = harness_.outstanding.size();
    WriterHistoryOdbcSample *s = nullptr;
    // With 0 as the third argument the sample comes from the row image, so the key, the sequence
    // number and the times that describe a new sample are passed as null.
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE,
              WriterHistoryOdbcPlugin_sampleCacheAdd(&s, h.get(), 0, nullptr, nullptr, nullptr,
                                                     ZOVA_WRITERHISTORY_DATA_SAMPLE, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr))
        << c.what;
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(0, h->sampleCache.currentSize) << c.what;
    EXPECT_EQ(buffersBefore, harness_.outstanding.size()) << c.what;
    history_.reset();
  }
  // Asked once for all the cases together; the name in the failure messages above tells which case
  // went wrong.
  EXPECT_TRUE(log.contains("copy sample"));
}

// Writes instance i into the row image, loads j from the same image and compares the two, then
// spoils a length twice.
TEST_F(OdbcRowsTest, InstanceRowCopiesBothWays) {
  Shape shape;
  shape.encapsulations = {{1, 64, 20}, {7, 64, 12}};
  RowsHistory &h = make(shape);
  WriterHistoryOdbcInstance *i = nullptr;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateInstance(&i, h.get()));
  EXPECT_NE(&i->parent.inlineSerializedKey, i->parent.serializedKey) << "two encapsulations: an array of the pool";
  i->parent.keyHash = keyHashOf(4);
  i->parent.registered = 1;
  i->disposed = 1;
  i->nextDeadline = {1, 0x80000000u};
  i->disposeTime = {2, 0};
  i->aliveTime = {3, 0};
  i->lastSourceTimestamp = {4, 0};
  // Three bytes of a 20-byte key buffer. The second key is given length 0 below and has to become
  // a NULL column.
  std::memcpy(i->parent.serializedKey[0].pointer, "KEY", 3);
  i->parent.serializedKey[0].length = 3;
  i->parent.serializedKey[1].length = 0;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCInstance(h.get(), i));
  EXPECT_EQ(6442450944LL, h->bigints.nextDeadlineParam);
  // The dispose time has one field for both directions: the 2 seconds written here are what j
  // reads below. The next deadline has a parameter field and a column field, so the way back has
  // to fill the column by hand.
  EXPECT_EQ(2LL << 32, h->bigints.dispose);
  EXPECT_EQ(3LL << 32, h->bigints.alive);
  EXPECT_EQ(4LL << 32, h->bigints.lastSourceTimestamp);
  EXPECT_EQ(3, h->indicators.keyData[0]);
  EXPECT_EQ(SQL_NULL_DATA, h->indicators.keyData[1]);
  EXPECT_EQ(hex(keyHashOf(4).value, 16) + "00000010", hex(&h->odbcInstance->parent.keyHash, 20));

  // Back: a NULL key column returns its buffer; the other is copied; a length over the key buffer fails.
  h->bigints.nextDeadlineColumn = 5LL << 32;
  // Put into the row image directly, since i was not given a sample count.
  h->odbcInstance->sampleCount = 12;
  h->indicators.keyData[1] = SQL_NULL_DATA;
  WriterHistoryOdbcInstance *j = nullptr;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateInstance(&j, h.get()));
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyFromODBCInstance(h.get(), j));
  EXPECT_EQ(0, std::memcmp(&j->parent.keyHash, &i->parent.keyHash, sizeof i->parent.keyHash));
  EXPECT_EQ(5, j->nextDeadline.sec);
  EXPECT_EQ(2, j->disposeTime.sec);
  EXPECT_EQ(12u, j->sampleCount);
  // An instance read from a row is marked as stored, which i, made by the test, was not given.
  EXPECT_EQ(1, j->stored);
  EXPECT_EQ(1, j->disposed);
  EXPECT_EQ(3, j->parent.serializedKey[0].length);
  EXPECT_EQ(0, std::memcmp(j->parent.serializedKey[0].pointer, "KEY", 3));
  // A NULL column leaves no buffer for that encapsulation, although the allocation had given j
  // one.
  EXPECT_EQ(nullptr, j->parent.serializedKey[1].pointer);
  // One byte more than the 20-byte key buffer of the first encapsulation.
  h->indicators.keyData[0] = 21;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_copyFromODBCInstance(h.get(), j));
  // Puts the valid length back, so that the next refusal can come from the key hash alone.
  h->indicators.keyData[0] = 3;
  const MIGRtpsKeyHash longKey = keyHashOf(4, 0x10000000u);
  MIGRtpsKeyHash_toNetworkOrder(&h->odbcInstance->parent.keyHash, &longKey);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_copyFromODBCInstance(h.get(), j));
  // Both instances were kept out of the cache. j is freed like any other, even after two refused
  // copies.
  WriterHistoryOdbcPlugin_freeInstance(h.get(), i);
  WriterHistoryOdbcPlugin_freeInstance(h.get(), j);
}

// Without keys there is no instance table and no instance cache, so the copies return 0 and the
// lookup reports a violated precondition.
TEST_F(OdbcRowsTest, InstanceCopiesAreRefusedOnASingleInstanceHistory) {
  HistoryLogCapture log;
  Shape shape;
  shape.keyed = false;
  RowsHistory &h = make(shape);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_copyToODBCInstance(h.get(), h->odbcInstance));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_copyFromODBCInstance(h.get(), h->odbcInstance));
  const MIGRtpsKeyHash k = keyHashOf(1);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION, WriterHistoryOdbcPlugin_instancePresent(nullptr, h.get(), &k));
  // The log shows the text of the failed condition, which tells this refusal from other failures.
  EXPECT_TRUE(log.contains("hnd_in->property.singleInstance"));
}

// A data sample takes a buffer of the data size for each encapsulation, both dispose kinds take
// one of the key size, and the other two kinds take none. Encapsulation 7 has a key size of 0, so
// a dispose sample has no second buffer.
TEST_F(OdbcRowsTest, AllocationTakesBuffersByKindAndFreeReturnsThemAll) {
  Shape shape;
  shape.encapsulations = {{1, 64, 20}, {7, 48, 0}};
  RowsHistory &h = make(shape);
  // What the row image holds already; each round has to come back to this number.
  const size_t rowBuffers = harness_.outstanding.size();
  struct Case {
    ZOVA_WriterHistory_SampleKind kind;
    int32_t lengths[2];
  };
  const Case cases[] = {
      {ZOVA_WRITERHISTORY_DATA_SAMPLE, {64, 48}},
      {ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, {20, 0}},
      {ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE, {20, 0}},
      {ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, {0, 0}},
      {ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, {0, 0}},
  };
  for (const Case &c : cases) {
    WriterHistoryOdbcSample *s = nullptr;
    ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateSample(&s, h.get(), 1, nullptr, c.kind, 0));
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(c.lengths[e], s->parent.serializedData[e].buffer.length) << c.kind << " " << e;
      EXPECT_EQ(c.lengths[e] != 0, s->parent.serializedData[e].buffer.pointer != nullptr);
    }
    // The last argument was 0, and the parameter buffer then shows only in
    // savedProtocolParameters. With 1, as newSample passes, inlineQos can be written at once.
    EXPECT_EQ(nullptr, s->parent.inlineQos);
    EXPECT_NE(nullptr, s->savedProtocolParameters);
    EXPECT_EQ(16u, s->parent.keyHash.length);
    WriterHistoryOdbcPlugin_freeSample(h.get(), s);
    EXPECT_EQ(rowBuffers, harness_.outstanding.size());
  }
  // User data asks for a buffer even where the kind has no column size.
  int user = 0;
  WriterHistoryOdbcSample *s = nullptr;
  // Without user data this kind takes no buffer, as the fourth case above shows; the address of
  // any variable is enough to ask for one.
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateSample(&s, h.get(), 1, &user, ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 0));
  EXPECT_NE(nullptr, s->parent.serializedData[0].buffer.pointer);
  WriterHistoryOdbcPlugin_freeSample(h.get(), s);

  // A refusing allocator fails the allocation and leaves nothing taken.
  auto refuse = [](void *, REDABuffer *, uint16_t, int32_t) -> int { return 0; };
  // Kept to be put back after the refusal. The history has its own copy of the listener, so the
  // harness's stays as it was.
  auto keep = h->listener.allocator.getBuffer;
  h->listener.allocator.getBuffer = refuse;
  HistoryLogCapture log;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_allocateSample(&s, h.get(), 1, nullptr, ZOVA_WRITERHISTORY_DATA_SAMPLE, 1));
  // s still held the address of the sample freed above, so null here shows that a failed
  // allocation clears the caller's pointer.
  EXPECT_EQ(nullptr, s);
  EXPECT_TRUE(log.contains("!get allocator.getBuffer"));
  h->listener.allocator.getBuffer = keep;

  // One encapsulation: the key data is the record's inline entry.
  Shape one;
  // Destroys the first history, after which h and s must not be used any more.
  history_.reset();
  RowsHistory &h1 = make(one);
  WriterHistoryOdbcInstance *i = nullptr;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateInstance(&i, h1.get()));
  EXPECT_EQ(&i->parent.inlineSerializedKey, i->parent.serializedKey);
  // An instance's key buffer starts with its full size as length, here 20; the test that fills one
  // sets the length to what it wrote.
  EXPECT_EQ(20, i->parent.serializedKey[0].length);
  EXPECT_EQ(nullptr, h1->keyDataArrayPool);
  WriterHistoryOdbcPlugin_freeInstance(h1.get(), i);
}

// The listener's operations as the driver gives them, counting their calls.
struct CountingListener {
  // Static because the listener takes a plain function, which has no object to count in. The
  // values outlive a test, so each test that uses them sets them first.
  static int initializeSampleCalls;
  // The result the next calls return: 0 accepts the sample, and a test sets 5 to have it refused.
  static int initializeSampleResult;
  static int initializeSample(ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *, ZOVA_WriterHistory_Instance *,
                              int, void *, const ZOVA_WriterHistory_OriginalWriterInfo *,
                              const ZOVA_WriterHistory_OriginalWriterInfo *, void *statusExtension,
                              const ZOVA_WriterHistory_WriteParams *params, const void *) {
    ++initializeSampleCalls;
    // The test that installs this function passes no write parameters to sampleCacheAdd, so the
    // check shows that the listener is given some all the same.
    EXPECT_NE(nullptr, params);
    EXPECT_NE(nullptr, statusExtension);
    return initializeSampleResult;
  }
};
int CountingListener::initializeSampleCalls = 0;
int CountingListener::initializeSampleResult = 0;

// Shows where a new sample's set comes from. Outside a coherent set the history's {0, 3} is
// ignored. Inside one whose start is unknown, the sample's own number becomes the first. Inside
// one that has started, the history's number is taken. The sample that ends the set gets the
// unknown value.
TEST_F(OdbcRowsTest, NewSamplesTakeTheirCoherentSetAndVirtualWriter) {
  RowsHistory &h = make();
  const REDASequenceNumber kUnknown{-1, 0xFFFFFFFFu};
  // A writer on whose behalf the sample is written: its GUID and sequence number 40 replace the
  // history's own GUID and the sample's number as virtual identity.
  const ZOVA_WriterHistory_OriginalWriterInfo original{kOtherGuid, {0, 40}};
  struct Case {
    ZOVA_WriterHistory_SampleKind kind;
    int32_t inCoherentChanges;
    REDASequenceNumber setFirst;  // the history's
    const ZOVA_WriterHistory_OriginalWriterInfo *virtualInfo;
    REDASequenceNumber expectedSetFirst;
  };
  const Case cases[] = {
      {ZOVA_WRITERHISTORY_DATA_SAMPLE, 0, {0, 3}, nullptr, kUnknown},
      {ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, kUnknown, nullptr, {0, 11}},  // its own sn
      {ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, {0, 3}, &original, {0, 3}},
      {ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, 1, {0, 3}, nullptr, kUnknown},
  };
  // Counts up by one per case, so the second case has number 11, the value it expects as the first
  // of its set.
  int64_t sn = 10;
  for (const Case &c : cases) {
    h->inCoherentChanges = c.inCoherentChanges;
    h->coherentSetFirstSn = c.setFirst;
    const REDASequenceNumber next = REDASequenceNumber_fromInt64(sn);
    const QEXNtpTime now{50, 1};
    const QEXNtpTime source{40, 2};
    const MIGRtpsKeyHash key = keyHashOf(2);
    int32_t status = 0x20001;
    ZOVA_WriterHistory_WriteParams params{};
    // The first identity in the write parameters is what the sample must carry as its related
    // reader GUID.
    std::memcpy(params.identity[0], &kOtherGuid, 16);
    int user = 0;
    WriterHistoryOdbcSample *s = nullptr;
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK,
              WriterHistoryOdbcPlugin_sampleCacheAdd(&s, h.get(), 1, nullptr,
                                                     c.kind == ZOVA_WRITERHISTORY_DATA_SAMPLE ? &user : nullptr, &key,
                                                     c.kind, &next, &source, &now, nullptr, c.virtualInfo, nullptr, 0,
                                                     9, &status, &params));
    EXPECT_EQ(c.expectedSetFirst.high, s->parent.setFirstSn.high) << sn;
    EXPECT_EQ(c.expectedSetFirst.low, s->parent.setFirstSn.low) << sn;
    if (c.virtualInfo != nullptr) {
      EXPECT_EQ(0, std::memcmp(&kOtherGuid, &s->virtualWriterGuid, 16));
      EXPECT_EQ(40u, s->parent.virtualSn.low);
    } else {
      EXPECT_EQ(0, std::memcmp(&kWriterGuid, &s->virtualWriterGuid, 16));
      // Without an original writer the virtual sequence number is the sample's own.
      EXPECT_EQ(next.low, s->parent.virtualSn.low);
    }
    EXPECT_EQ(0x20001u, s->parent.statusInfo);
    EXPECT_EQ(9, s->parent.sampleValue);
    EXPECT_EQ(50, s->parent.receptionTime.sec);
    EXPECT_EQ(40, s->parent.timestamp.sec);
    EXPECT_EQ(0, std::memcmp(&kOtherGuid, &s->relatedReaderGuid, 16));
    EXPECT_EQ(0, s->parent.sessionId);
    EXPECT_EQ(1, s->parent.serializedData[0].encapsulationId);
    void *found = nullptr;
    // Looked up by sequence number. The samples stay in the cache and are freed with the history,
    // which is why the loop does not free them.
    EXPECT_TRUE(WriterHistoryOdbcCache_findNode(&found, &h->sampleCache, &next));
    EXPECT_EQ(s, found);
    ++sn;
  }
}

// Neither dispose kind calls the listener, while an unregister sample does. The last case is
// passed to the listener but kept out of the cache.
TEST_F(OdbcRowsTest, DisposeSamplesSkipTheListenerAndNotCachedOnesStayOutOfTheCache) {
  RowsHistory &h = make();
  // Installed in the history's copy of the listener; the harness keeps its own function.
  h->listener.initialize_sample = &CountingListener::initializeSample;
  CountingListener::initializeSampleCalls = 0;
  CountingListener::initializeSampleResult = 0;
  const MIGRtpsKeyHash key = keyHashOf(2);
  const QEXNtpTime t{1, 0};
  int32_t status = 1;
  struct Case {
    ZOVA_WriterHistory_SampleKind kind;
    int notCached;
    int calls;
    int cached;
  };
  const Case cases[] = {{ZOVA_WRITERHISTORY_DISPOSE_SAMPLE, 0, 0, 1},
                        {ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE, 0, 0, 1},
                        {ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 0, 1, 1},
                        {ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, 1, 0}};
  int64_t sn = 1;
  for (const Case &c : cases) {
    // Reset in each round, so that the expected count is that of one call.
    CountingListener::initializeSampleCalls = 0;
    const REDASequenceNumber next = REDASequenceNumber_fromInt64(sn++);
    WriterHistoryOdbcSample *s = nullptr;
    ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK,
              WriterHistoryOdbcPlugin_sampleCacheAdd(&s, h.get(), 1, nullptr, nullptr, &key, c.kind, &next, &t, &t,
                                                     nullptr, nullptr, nullptr, c.notCached, 0, &status, nullptr));
    s->parent.flags = 0x44;
    EXPECT_EQ(c.calls, CountingListener::initializeSampleCalls) << c.kind;
    if (c.calls == 0) {
      EXPECT_EQ(0, s->savedFlags) << "no saved fields for a dispose sample";
      EXPECT_NE(nullptr, s->parent.serializedData[0].buffer.pointer) << "a dispose sample carries its key";
    }
    void *found = nullptr;
    EXPECT_EQ(c.cached, WriterHistoryOdbcCache_findNode(&found, &h->sampleCache, &next));
    EXPECT_EQ(c.notCached, s->notCached);
    // A sample outside the cache belongs to the caller, who has to free it. The cached ones are
    // left to the history.
    if (c.notCached) {
      WriterHistoryOdbcPlugin_freeSample(h.get(), s);
    }
  }
  // A listener that refuses: the result comes back and nothing stays.
  CountingListener::initializeSampleResult = 5;
  const REDASequenceNumber next = REDASequenceNumber_fromInt64(99);
  WriterHistoryOdbcSample *s = nullptr;
  // The three samples cached by the loop are still there, so the number is compared with this and
  // not with 0.
  const int32_t cached = h->sampleCache.currentSize;
  // The listener's 5 is passed through as the result and not turned into a general failure code.
  EXPECT_EQ(5, WriterHistoryOdbcPlugin_sampleCacheAdd(&s, h.get(), 1, nullptr, nullptr, &key,
                                                      ZOVA_WRITERHISTORY_DATA_SAMPLE, &next, &t, &t, nullptr, nullptr,
                                                      nullptr, 0, 0, &status, nullptr));
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(cached, h->sampleCache.currentSize);
}

// A loaded record takes its key and data from the row, so passing a key hash along with 0 for a
// new record contradicts itself. Both add operations refuse it as a precondition.
TEST_F(OdbcRowsTest, ArgumentsOfALoadedRecordAreRefused) {
  HistoryLogCapture log;
  RowsHistory &h = make();
  const MIGRtpsKeyHash key = keyHashOf(2);
  WriterHistoryOdbcSample *s = nullptr;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            WriterHistoryOdbcPlugin_sampleCacheAdd(&s, h.get(), 0, nullptr, nullptr, &key,
                                                   ZOVA_WRITERHISTORY_DATA_SAMPLE, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, 0, 0, nullptr, nullptr));
  WriterHistoryOdbcInstance *i = nullptr;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_PRECONDITION,
            WriterHistoryOdbcPlugin_instanceCacheAdd(&i, h.get(), 0, nullptr, &key, 0));
  // The expected strings are the text of the failed conditions, spelled as they appear in the log.
  EXPECT_TRUE(log.contains("!newSample_in && ( userData_in != ((void *)0) || instanceKeyHash_in != ((void *)0)"));
  EXPECT_TRUE(log.contains("!newInstance_in && (instanceData_in != ((void *)0) || instanceKeyHash_in != ((void *)0))"));
}

// Real rows: SQLite through the driver manager, the history's own tables and statements.
struct RowsSource {
  static constexpr const char *kPrefix = "korvane_history_rows_";
  static constexpr const char *kDsn = "korvane_rows";
  static constexpr const char *kFile = "rows.db";
};
class OdbcRowsSqliteTest : public korvane::odbc_rows::SqliteRowsTest<OdbcRowsTest, RowsSource> {};

// Follows one sample through a real table: insert, a look at the raw columns from outside, a
// change to one of them, and a load through the find statement.
TEST_F(OdbcRowsSqliteTest, SampleRowKeepsTheStoredEncodingsAndReadsBack) {
  RowsHistory &h = connected();
  WriterHistoryOdbcSample *s = h.newSample(0);
  s->parent.sn = {1, 2};
  s->parent.virtualSn = {1, 2};
  s->parent.setFirstSn = {-1, 0xFFFFFFFFu};
  s->parent.timestamp = {1, 0x80000000u};
  s->parent.keyHash = keyHashOf(5);
  s->virtualWriterGuid = kWriterGuid;
  s->relatedReaderGuid = kOtherGuid;
  // Fills the row image from which the insert takes its values, so it has to come directly before
  // the execute.
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCSample(h.get(), s));
  // execute() also commits; without that the shell below would not see the row.
  ASSERT_TRUE(h.execute(h->insertSampleStmt));
  WriterHistoryOdbcPlugin_freeSample(h.get(), s);
  // The columns in order: {1, 2} as 4294967298, the unknown set as -1, one and a half seconds, the
  // key hash with its length word, and the writer's GUID. The two 1s say that the zero GUIDs were
  // stored as NULL.
  EXPECT_EQ("4294967298|-1|6442450944|" + hex(keyHashOf(5).value, 16) + "00000010|0102030405060708090A0B0C000001C2|1|1|" +
                "1112131415161718191A1B1C1D1E1F20|" + hex("sample", 6),
            sql("SELECT sn, set_first_sn, source_timestamp, hex(instance_key_hash), hex(virtual_guid),"
                " source_guid IS NULL, related_source_guid IS NULL, hex(related_reader_guid), hex(user_data_1) FROM " +
                table("WS") + ";\n"));

  // Back through the find statement; a NULL virtual GUID reads as the history's own.
  sql("UPDATE " + table("WS") + " SET virtual_guid = NULL;\n");
  // Leaves the row in the row image, from which the add below builds the sample. It has to run
  // after the change made through the shell.
  ASSERT_TRUE(h.find(4294967298LL));
  WriterHistoryOdbcSample *back = nullptr;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK,
            WriterHistoryOdbcPlugin_sampleCacheAdd(&back, h.get(), 0, nullptr, nullptr, nullptr,
                                                   ZOVA_WRITERHISTORY_DATA_SAMPLE, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(1, back->parent.sn.high);
  EXPECT_EQ(2u, back->parent.sn.low);
  EXPECT_EQ(-1, back->parent.setFirstSn.high);
  EXPECT_EQ(0x80000000u, back->parent.timestamp.frac);
  const MIGRtpsKeyHash key = keyHashOf(5);
  EXPECT_EQ(0, std::memcmp(&key, &back->parent.keyHash, sizeof key));
  EXPECT_EQ(0, std::memcmp(&kWriterGuid, &back->virtualWriterGuid, 16));
  EXPECT_EQ(0, std::memcmp(&kOtherGuid, &back->relatedReaderGuid, 16));
  const MIGRtpsGuid zero{};
  // The NULL column comes back as the zero GUID, so writing and reading are each other's inverse.
  EXPECT_EQ(0, std::memcmp(&zero, &back->sourceGuid, 16));
  EXPECT_EQ(6, back->parent.serializedData[0].buffer.length);
  // Marks a sample that came from the database.
  EXPECT_EQ(1, back->stored);
  // The loaded sample is in the cache, which frees it with the history.
  EXPECT_EQ(1, h->sampleCache.currentSize);
}

TEST_F(OdbcRowsSqliteTest, RowsTamperedWithOutsideTheHistoryFailCleanly) {
  HistoryLogCapture log;
  RowsHistory &h = connected();
  WriterHistoryOdbcSample *s = h.newSample(1);
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCSample(h.get(), s));
  ASSERT_TRUE(h.execute(h->insertSampleStmt));
  WriterHistoryOdbcPlugin_freeSample(h.get(), s);
  // SQLite keeps whatever it is given: 5,000 bytes in a 64-byte column.
  sql("UPDATE " + table("WS") + " SET user_data_1 = zeroblob(5000);\n");
  // ODBC reports truncated data as SQL_SUCCESS_WITH_INFO, which find() counts as a row. The
  // refusal comes afterwards, when the fetched length is checked against the 64-byte buffer.
  ASSERT_TRUE(h.find(1));
  WriterHistoryOdbcSample *back = nullptr;
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE,
            WriterHistoryOdbcPlugin_sampleCacheAdd(&back, h.get(), 0, nullptr, nullptr, nullptr,
                                                   ZOVA_WRITERHISTORY_DATA_SAMPLE, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(nullptr, back);
  EXPECT_EQ(0, h->sampleCache.currentSize);
  // The log names the column at fault.
  EXPECT_TRUE(log.contains("user_data"));

  // An instance whose stored key hash claims 0x10000000 bytes.
  MIGRtpsKeyHash key = keyHashOf(3);
  const MIGRtpsKeyHash longKey = keyHashOf(3, 0x10000000u);
  MIGRtpsKeyHash stored;
  MIGRtpsKeyHash_toNetworkOrder(&stored, &longKey);
  // The 20 stored bytes go in as a blob literal. The other columns hold plain values and the key
  // is NULL, so the length word is all that can make the load fail.
  sql("INSERT INTO " + table("WI") +
      " (instance_key_hash, registered, disposed, key_data_1, next_deadline, dispose, alive, lastSourceTimestamp)"
      " VALUES (X'" + hex(&stored, 20) + "', 1, 0, NULL, 0, 0, 0, 0);\n");
  key.length = 16;
  // The lookup asks for the key hash of length 16: the tampered row is not that instance.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND, WriterHistoryOdbcPlugin_instancePresent(nullptr, h.get(), &key));
  // Asked for by its stored bytes, the row is found and refused.
  WriterHistoryOdbcInstance *i = nullptr;
  // The lookup compares the stored bytes, so this hash matches the row. The result is a failure
  // and not "instance not found", because the row exists but its key hash cannot be converted.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, WriterHistoryOdbcPlugin_instancePresent(&i, h.get(), &longKey));
  EXPECT_EQ(nullptr, i);
  // The refused instance must not remain in the cache, where a later lookup would find it.
  EXPECT_EQ(0, h->instanceCache.currentSize);
}

// Puts one instance and two of its samples into the tables by statement and not through the
// caches, so the first lookup has to go to the database.
TEST_F(OdbcRowsSqliteTest, InstancePresentLooksInTheCacheThenTheTable) {
  RowsHistory &h = connected();
  WriterHistoryOdbcInstance *row = nullptr;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_allocateInstance(&row, h.get()));
  row->parent.keyHash = keyHashOf(6);
  row->parent.registered = 1;
  row->nextDeadline = {7, 0};
  std::memcpy(row->parent.serializedKey[0].pointer, "K6", 2);
  row->parent.serializedKey[0].length = 2;
  ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCInstance(h.get(), row));
  ASSERT_TRUE(h.execute(h->insertInstanceStmt));
  // The row is in the table now; freeing the record shows that the lookups below do not depend on
  // it.
  WriterHistoryOdbcPlugin_freeInstance(h.get(), row);
  // Two of its samples.
  for (int64_t sn = 1; sn <= 2; ++sn) {
    WriterHistoryOdbcSample *s = h.newSample(sn);
    // newSample gives the key keyHashOf(1); without this line the samples would not count for the
    // instance.
    s->parent.keyHash = keyHashOf(6);
    ASSERT_TRUE(WriterHistoryOdbcPlugin_copyToODBCSample(h.get(), s));
    ASSERT_TRUE(h.execute(h->insertSampleStmt));
    WriterHistoryOdbcPlugin_freeSample(h.get(), s);
  }
  const MIGRtpsKeyHash key = keyHashOf(6);
  const MIGRtpsKeyHash unknown = keyHashOf(8);
  // With null in place of the result pointer the call just answers whether the instance exists.
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, WriterHistoryOdbcPlugin_instancePresent(nullptr, h.get(), &key));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND,
            WriterHistoryOdbcPlugin_instancePresent(nullptr, h.get(), &unknown));
  EXPECT_EQ(0, h->instanceCache.currentSize) << "asking whether it exists caches nothing";
  WriterHistoryOdbcInstance *i = nullptr;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, WriterHistoryOdbcPlugin_instancePresent(&i, h.get(), &key));
  ASSERT_NE(nullptr, i);
  EXPECT_EQ(1, h->instanceCache.currentSize);
  // The test gave the instance no count, so the 2 comes from the sample rows that carry its key.
  EXPECT_EQ(2u, i->sampleCount);
  EXPECT_EQ(1, i->stored);
  EXPECT_EQ(7, i->nextDeadline.sec);
  EXPECT_EQ(2, i->parent.serializedKey[0].length);
  EXPECT_EQ(0, std::memcmp(i->parent.serializedKey[0].pointer, "K6", 2));
  EXPECT_EQ(0, std::memcmp(&key, &i->parent.keyHash, sizeof key));
  WriterHistoryOdbcInstance *again = nullptr;
  ASSERT_EQ(ZOVA_WRITERHISTORY_RETCODE_OK, WriterHistoryOdbcPlugin_instancePresent(&again, h.get(), &key));
  // The same address as before: the second lookup returns the cached record and does not load
  // another from the row.
  EXPECT_EQ(i, again);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND,
            WriterHistoryOdbcPlugin_instancePresent(&again, h.get(), &unknown));
  // The pointer still held the cached instance before the call, so null shows that a miss clears
  // it.
  EXPECT_EQ(nullptr, again);
}

}  // namespace
