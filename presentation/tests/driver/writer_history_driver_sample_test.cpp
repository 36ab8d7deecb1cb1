// Sample preparation: the serialized data and inline QoS of writes, disposes and unregisters in
// both byte orders (octets written out from the CDR and RTPS rules), the sample flag, the refresh of
// a stored sample's sentinel, key hashes, and the identities a sample's inline QoS carries.
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of the octets its allocator holds in use (g++ ships no header
// declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "cdr/md5.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/writer/inline_qos.h"

namespace korvane::test {
namespace {

class DriverSampleTest : public DriverTest {
 protected:
  static std::string dataOf(const ZOVA_WriterHistory_Sample *s) {
    return hexOf(s->serializedData[0].buffer.pointer, static_cast<size_t>(s->serializedData[0].buffer.length));
  }
  static std::string inlineQosOf(const ZOVA_WriterHistory_Sample *s) {
    return hexOf(s->inlineQos, static_cast<size_t>(s->inlineQosLength));
  }
  PRESTypePluginInstanceHandle nil() {
    PRESTypePluginInstanceHandle h;
    PRESTypePluginInstanceHandle_setNil(&h);
    return h;
  }
  int dispose(const TestTypeSample *data, int32_t endianness) {
    property.endianness = endianness;  // a dispose takes its byte order from the setting
    driver->_property.endianness = endianness;
    PRESTypePluginInstanceHandle h = nil();
    ZOVA_WriterHistory_Sample *out[2] = {};
    int32_t count = 0, session[2] = {};
    REDASequenceNumber first[2], firstVirtual[2];
    const int ok = PRESWriterHistoryDriver_addDispose(driver, &failReason, nullptr, first, firstVirtual, out, &count,
                                                      session, nullptr, nullptr, nullptr, data, &h, &manual_.now,
                                                      &manual_.now, 0, 0, 0, &params, worker_);
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    return ok;
  }
  int unregister(const PRESTypePluginInstanceHandle *handle) {
    ZOVA_WriterHistory_Sample *out[2] = {};
    int32_t count = 0, session[2] = {};
    REDASequenceNumber first[2], firstVirtual[2];
    const int ok = PRESWriterHistoryDriver_unregisterInstance(driver, &failReason, nullptr, first, firstVirtual, out,
                                                              &count, session, nullptr, nullptr, handle, nullptr,
                                                              nullptr, &manual_.now, &manual_.now, 0, 0, 0, 0, &params,
                                                              worker_);
    for (int32_t i = 0; i < count; ++i) samples.push_back(out[i]);
    return ok;
  }
};

// A sample of the test types with key octets 10..17, value 0x01020304 and payload 00 01 02.
std::unique_ptr<TestTypeSample> keyedSample() { return makeTestSample(0x10, 0x01020304, 3); }

constexpr const char *kKeyHash8 = "10 11 12 13 14 15 16 17 00 00 00 00 00 00 00 00";

TEST_F(DriverSampleTest, AWriteIsSerializedBehindItsHeaderWithTheKeyHashInBothByteOrders) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = keyedSample();
  struct Case {
    int32_t endianness;
    const char *data;
    const char *inlineQos;
  };
  const Case cases[] = {
      {-1, "00 01 00 00 10 11 12 13 14 15 16 17 04 03 02 01 03 00 00 00 00 01 02 00",
       "70 00 10 00 10 11 12 13 14 15 16 17 00 00 00 00 00 00 00 00 01 00 00 00"},
      {0, "00 00 00 00 10 11 12 13 14 15 16 17 01 02 03 04 00 00 00 03 00 01 02 00",
       "00 70 00 10 10 11 12 13 14 15 16 17 00 00 00 00 00 00 00 00 00 01 00 00"},
      {1, "00 01 00 00 10 11 12 13 14 15 16 17 04 03 02 01 03 00 00 00 00 01 02 00",
       "70 00 10 00 10 11 12 13 14 15 16 17 00 00 00 00 00 00 00 00 01 00 00 00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.endianness);
    ASSERT_EQ(1, write(sample.get(), nullptr, c.endianness)) << log_.text();
    ASSERT_EQ(1u, samples.size());
    const ZOVA_WriterHistory_Sample *s = samples[0];
    EXPECT_EQ(c.data, dataOf(s));
    EXPECT_EQ(c.inlineQos, inlineQosOf(s));
    EXPECT_EQ(20, s->sentinelPosition);
    EXPECT_EQ(ZOVA_WRITERHISTORY_SAMPLE_FLAG_DATA | ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS |
                  (c.endianness == 0 ? 0 : ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN),
              s->flags);
    EXPECT_EQ(0u, s->statusInfo);
    finishAll();
  }
}

TEST_F(DriverSampleTest, ADisposeCarriesTheSerializedKeyAndStatusInfoOne) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = keyedSample();
  // The key is kept as the instance serialized it (native order); the parameters follow the
  // sample's byte order.
  ASSERT_EQ(1, dispose(sample.get(), 0)) << log_.text();
  ASSERT_EQ(1u, samples.size());
  EXPECT_EQ("00 01 00 00 10 11 12 13 14 15 16 17", dataOf(samples[0]));
  EXPECT_EQ(std::string("00 70 00 10 ") + kKeyHash8 + " 00 71 00 04 00 00 00 01 00 01 00 00", inlineQosOf(samples[0]));
  EXPECT_EQ(ZOVA_WRITERHISTORY_SAMPLE_FLAG_KEY | ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS, samples[0]->flags);
  EXPECT_EQ(1u, samples[0]->statusInfo);
  finishAll();
  ASSERT_EQ(1, dispose(sample.get(), 1));
  EXPECT_EQ(std::string("70 00 10 00 ") + kKeyHash8 + " 71 00 04 00 00 00 00 01 01 00 00 00", inlineQosOf(samples[0]));
  finishAll();
  // Without the key in disposes: no serialized data.
  driver->_property.disableSerializeKeyInDispose = 1;
  ASSERT_EQ(1, dispose(sample.get(), 1));
  EXPECT_EQ(0, samples[0]->serializedData[0].buffer.length);
  EXPECT_EQ(ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS | ZOVA_WRITERHISTORY_SAMPLE_FLAG_LITTLE_ENDIAN, samples[0]->flags);
}

TEST_F(DriverSampleTest, AnUnregisterCarriesTheKeyHashAndStatusInfoTwo) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = keyedSample();
  PRESTypePluginInstanceHandle none = nil(), handle{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_registerInstance(driver, &failReason, &handle, sample.get(), &none,
                                                        &manual_.now, &manual_.now, worker_));
  ASSERT_EQ(1, unregister(&handle)) << log_.text();
  ASSERT_EQ(1u, samples.size());
  EXPECT_EQ(0, samples[0]->serializedData[0].buffer.length);
  EXPECT_EQ(std::string("70 00 10 00 ") + kKeyHash8 + " 71 00 04 00 00 00 00 02 01 00 00 00", inlineQosOf(samples[0]));
  EXPECT_EQ(2u, samples[0]->statusInfo);
}

// A sample of the driver's own making, for the kinds the in-memory history does not take from an
// unkeyed writer and for stored samples whose inline QoS is refreshed.
class DriverStandaloneSampleTest : public DriverSampleTest {
 protected:
  void SetUp() override {
    DriverSampleTest::SetUp();
    const REDAFastBufferPoolProperty p = {{1, -1, -1}, 0, 0, 0};
    pool_ = REDAFastBufferPool_new(260, 4, &p);
    ASSERT_NE(nullptr, pool_);
    std::memset(&sample_, 0, sizeof(sample_));
    sample_.setFirstSn = {-1, 0xFFFFFFFFu};
    sample_.keyHash.length = 16;
    sample_.inlineQosPool = pool_;
    data_.encapsulationId = ENCAPSULATION_ID_CDR_LE;
    data_.buffer = {static_cast<int32_t>(sizeof(buffer_)), buffer_};
    sample_.serializedData = &data_;
  }
  void TearDown() override {
    if (sample_.inlineQos != nullptr) REDAFastBufferPool_returnBuffer(pool_, sample_.inlineQos);
    REDAFastBufferPool_delete(pool_);
    DriverSampleTest::TearDown();
  }
  int initialize(ZOVA_WriterHistory_SampleKind kind, int32_t endianness, int32_t flags, const void *userData,
                 int isNew = 1) {
    sample_.kind = kind;
    static const ZOVA_WriterHistory_WriteParams kNone{};
    return PRESWriterHistoryDriver_initializeSample(&driver->_historyListener, &sample_, nullptr, isNew, &endianness,
                                                    nullptr, nullptr, &flags, &kNone, userData);
  }
  REDAFastBufferPool *pool_ = nullptr;
  ZOVA_WriterHistory_Sample sample_;
  ZOVA_WriterHistory_SerializedData data_{};
  char buffer_[8300];
};

TEST_F(DriverStandaloneSampleTest, AnUnkeyedUnregisterCarriesTheStatusInfoOnly) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  ASSERT_EQ(0, initialize(ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE, 1, 0, nullptr));
  EXPECT_EQ(0, data_.buffer.length);
  EXPECT_EQ("71 00 04 00 00 00 00 02 01 00 00 00", inlineQosOf(&sample_));
}

TEST_F(DriverStandaloneSampleTest, TheSampleFlagGoesInTheUpperHalfOfTheStatusInfo) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto data = makeTestSample(0, 7, 0);
  ASSERT_EQ(0, initialize(ZOVA_WRITERHISTORY_DATA_SAMPLE, 0, 0x0001, data.get()));
  EXPECT_EQ(0x00010000u, sample_.statusInfo);
  EXPECT_EQ("00 71 00 04 00 01 00 00 00 01 00 00", inlineQosOf(&sample_));
  EXPECT_EQ("00 00 00 00 00 00 00 07 00 00 00 00", hexOf(buffer_, static_cast<size_t>(data_.buffer.length)));
}

TEST_F(DriverStandaloneSampleTest, ARefreshWithATruncationPositionMovesOnlyTheSentinel) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto data = makeTestSample(0, 7, 0);
  ASSERT_EQ(0, initialize(ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, 0x0001, data.get()));
  ASSERT_NE(nullptr, sample_.inlineQos);
  std::memset(sample_.inlineQos + 12, 0xEE, 28);  // what a longer parameter list left behind
  sample_.sentinelTruncationPosition = 40;
  ASSERT_EQ(0, initialize(ZOVA_WRITERHISTORY_DATA_SAMPLE, 1, 0x0001, data.get(), 0));
  EXPECT_EQ(24, sample_.sentinelPosition);
  EXPECT_EQ(28, sample_.inlineQosLength);
  EXPECT_EQ(-1, sample_.sentinelTruncationPosition);
  EXPECT_EQ("01 00 00 00", hexOf(sample_.inlineQos + 24, 4));
  EXPECT_EQ("ee ee ee ee", hexOf(sample_.inlineQos + 20, 4)) << "only the sentinel is written";
}

TEST_F(DriverStandaloneSampleTest, AnUnknownKindIsRefused) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  EXPECT_EQ(1, initialize(static_cast<ZOVA_WriterHistory_SampleKind>(9), 1, 0, nullptr));
}

TEST_F(DriverSampleTest, KeyHashesAreTheKeyUpToSixteenOctetsAndItsDigestBeyondOrWhenForced) {
  auto sample = keyedSample();
  unsigned char digest8[16], digest20[16];
  QEXCdrMD5State md5;
  QEXCdrMD5_init(&md5);
  QEXCdrMD5_update(&md5, sample->key, 8);
  QEXCdrMD5_final(&md5, digest8);
  QEXCdrMD5_init(&md5);
  QEXCdrMD5_update(&md5, sample->key, 20);
  QEXCdrMD5_final(&md5, digest20);
  struct Case {
    TestTypeKind kind;
    bool force;
    std::string hash;
    int32_t validity;
  };
  const Case cases[] = {
      {TestTypeKind::Key8, false, kKeyHash8, 1},
      {TestTypeKind::Key20, false, hexOf(digest20, 16), 1},
      {TestTypeKind::Key8, true, hexOf(digest8, 16), 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hash);
    TestType type(c.kind, c.force);
    property.forceMD5KeyHash = c.force ? 1 : 0;
    ASSERT_NE(nullptr, make(type));
    PRESTypePluginInstanceHandle none = nil(), handle{};
    ASSERT_EQ(1, PRESWriterHistoryDriver_registerInstance(driver, &failReason, &handle, sample.get(), &none,
                                                          &manual_.now, &manual_.now, worker_));
    EXPECT_EQ(c.hash, hexOf(handle.keyHash, 16));
    EXPECT_EQ(c.validity, handle.isValid);
    ASSERT_EQ(1, write(sample.get(), &handle));
    EXPECT_EQ(c.hash, hexOf(samples[0]->keyHash.value, 16));
    EXPECT_EQ("70 00 10 00 " + c.hash, hexOf(samples[0]->inlineQos, 20));
    deleteDriver();
  }
}

TEST_F(DriverSampleTest, TheIdentitiesOfAWriteTravelInItsInlineQos) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  auto sample = makeTestSample(0, 1, 0);
  // A foreign original writer, a related reader among the write parameters, a directed reader.
  PRESOriginalWriterInfo identity = {{{0x11223344, 0x55667788, 0x99AABBCC}, 0xDDEEFF02}, {0, 10}};
  for (int i = 0; i < 16; ++i) params.relatedReaderGuid.value[i] = static_cast<uint8_t>(0xA0 + i);
  ZOVA_WriterHistory_Sample *out[2] = {};
  int32_t count = 0, session[2] = {};
  REDASequenceNumber first[2], firstVirtual[2];
  PRESTypePluginInstanceHandle h = nil();
  const MIGRtpsGuid reader = {{0x01020304, 0x05060708, 0x090A0B0C}, 0x0D0E0F10};
  COMMENDFilterStatusEx filter{};
  ASSERT_EQ(1, PRESWriterHistoryDriver_addWrite(driver, &failReason, &identityOut, first, firstVirtual, out, &count,
                                                session, 1, &reader, &identity, nullptr, sample.get(), &h,
                                                &manual_.now, &manual_.now, &filter, nullptr, 0, 0, 0, &params,
                                                worker_))
      << log_.text();
  samples.push_back(out[0]);
  // 0x0061: the GUID in network order, then the sequence number in the sample's order; 0x0057:
  // the directed reader's GUID as octets; 0x8010: the related reader's GUID octets.
  EXPECT_EQ(
      "61 00 18 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 02 00 00 00 00 0a 00 00 00 "
      "57 00 10 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 "
      "10 80 10 00 a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af "
      "01 00 00 00",
      inlineQosOf(out[0]));
  EXPECT_EQ(identity.writerGuid.objectId, identityOut.writerGuid.objectId);
  EXPECT_EQ(10u, identityOut.sn.low);
}

TEST_F(DriverSampleTest, AStoredSampleIsSerializedAgainIntoAPluginBufferOnDemand) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = keyedSample();
  ASSERT_EQ(1, write(sample.get()));
  REDABuffer buffer = {0, nullptr};
  ASSERT_EQ(1, PRESWriterHistoryDriver_serializeSample(driver, nullptr, &buffer, samples[0], ENCAPSULATION_ID_CDR_LE,
                                                       worker_));
  EXPECT_EQ(dataOf(samples[0]), hexOf(buffer.pointer, static_cast<size_t>(buffer.length)));
  EXPECT_EQ(0, PRESWriterHistoryDriver_serializeSample(driver, nullptr, &buffer, samples[0], ENCAPSULATION_ID_CDR_LE,
                                                       worker_))
      << "the buffer must come in empty";
  EXPECT_EQ(1, PRESWriterHistoryDriver_returnSerializationBuffer(driver, nullptr, &buffer, ENCAPSULATION_ID_CDR_LE,
                                                                 worker_));
  // A failing serialization gives the buffer back.
  REDABuffer again = {0, nullptr};
  type.data.failSerialize = 1;
  EXPECT_EQ(0, PRESWriterHistoryDriver_serializeSample(driver, nullptr, &again, samples[0], ENCAPSULATION_ID_CDR_LE,
                                                       worker_));
  EXPECT_EQ(nullptr, again.pointer);
  EXPECT_TRUE(log_.contains("serialize sample error in topic 'DriverTopic' with type 'DriverType' and encapsulationId 1"));
}

TEST_F(DriverSampleTest, AFailedSerializationIsAFailedAdd) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  auto sample = keyedSample();
  type.data.failSerialize = 1;
  EXPECT_EQ(0, write(sample.get()));
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, failReason);
  EXPECT_TRUE(log_.contains("serialize sample error in topic"));
  EXPECT_EQ(1, write(sample.get())) << "the history is left as it was";
}

// The default allocator of serialized samples keeps size classes below the type's largest sample
// (128, 256 … 4096 octets for the test types' 8212): a buffer asked for with a size comes from the
// smallest class that holds it (the size taken up to whole words), one asked for without a size or
// larger than every class is of the largest size, and a buffer given back goes to its own class.
TEST(DriverDefaultPoolTest, ABufferComesFromTheSmallestSizeClassThatHoldsItsSize) {
  for (int32_t alignment : {4, 8, 16}) {
    SCOPED_TRACE(alignment);
    void *pools = PRESWriterHistoryDriver_createDefaultPool(nullptr, 8212, alignment, 2);
    ASSERT_NE(nullptr, pools);
    EXPECT_EQ(6, PRESWriterHistoryDriver_getDefaultPoolBufferClassCount(pools));
    const struct {
      int32_t size;
      int32_t capacity;
    } cases[] = {{0, 8212},    {-1, 8212},    {1, 128},     {84, 128},    {125, 128},   {128, 128},
                 {129, 256},   {253, 256},    {256, 256},   {257, 512},   {1024, 1024}, {1025, 2048},
                 {2049, 4096}, {4096, 4096},  {4097, 8212}, {8212, 8212}, {100000, 8212}};
    std::vector<REDABuffer> given;
    for (const auto &c : cases) {
      SCOPED_TRACE(c.size);
      // More buffers of each class than the pools start with: they grow.
      for (int i = 0; i < 3; ++i) {
        REDABuffer b = {0, nullptr};
        ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &b, ENCAPSULATION_ID_CDR_LE, c.size));
        ASSERT_NE(nullptr, b.pointer);
        EXPECT_EQ(c.capacity, b.length);
        EXPECT_EQ(c.capacity, PRESWriterHistoryDriver_getDefaultPoolBufferCapacity(pools, b.pointer));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b.pointer) % static_cast<uintptr_t>(alignment));
        std::memset(b.pointer, 0xA5, static_cast<size_t>(b.length));  // the whole capacity is the caller's
        given.push_back(b);
      }
    }
    for (REDABuffer &b : given) {
      PRESWriterHistoryDriver_returnDefaultPoolBuffer(pools, &b, ENCAPSULATION_ID_CDR_LE);
    }
    // The last buffer given back of a class is the next one out of it, and of no other class.
    REDABuffer small = {0, nullptr};
    ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &small, ENCAPSULATION_ID_CDR_LE, 10));
    REDABuffer largest = {0, nullptr};
    ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &largest, ENCAPSULATION_ID_CDR_LE, 0));
    PRESWriterHistoryDriver_returnDefaultPoolBuffer(pools, &small, ENCAPSULATION_ID_CDR_LE);
    REDABuffer again = {0, nullptr};
    ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &again, ENCAPSULATION_ID_CDR_LE, 0));
    EXPECT_NE(small.pointer, again.pointer);
    EXPECT_EQ(8212, again.length);
    REDABuffer sameClass = {0, nullptr};
    ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &sameClass, ENCAPSULATION_ID_CDR_LE, 100));
    EXPECT_EQ(small.pointer, sameClass.pointer);
    for (REDABuffer *b : {&largest, &again, &sameClass}) {
      PRESWriterHistoryDriver_returnDefaultPoolBuffer(pools, b, ENCAPSULATION_ID_CDR_LE);
    }
    PRESWriterHistoryDriver_deleteDefaultPool(pools);
  }
  // A type whose largest sample is below two of the smallest class has none.
  void *pools = PRESWriterHistoryDriver_createDefaultPool(nullptr, 250, 4, 1);
  ASSERT_NE(nullptr, pools);
  EXPECT_EQ(0, PRESWriterHistoryDriver_getDefaultPoolBufferClassCount(pools));
  REDABuffer b = {0, nullptr};
  ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &b, ENCAPSULATION_ID_CDR_LE, 20));
  EXPECT_EQ(250, b.length);
  PRESWriterHistoryDriver_returnDefaultPoolBuffer(pools, &b, ENCAPSULATION_ID_CDR_LE);
  PRESWriterHistoryDriver_deleteDefaultPool(pools);
}

// The pool of the largest size holds no buffer until the first is asked for, then the buffers that
// fit in a page (at least one), not the initial count, and grows to as many as are asked for: a
// participant's announcers, whose largest announcement is some tens of kilobytes, held sixteen of
// them each from their creation.
TEST(DriverDefaultPoolTest, ThePoolOfTheLargestSizeStartsWithOneLargeBufferAndGrows) {
  constexpr int32_t kLargest = 31328;
  constexpr int32_t kInitial = 16;
  // The octets the allocator holds in use: the sanitizer's, where one replaces malloc.
  const auto heapInUse = [] {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
#endif
  };
  const int64_t before = heapInUse();
  void *pools = PRESWriterHistoryDriver_createDefaultPool(nullptr, kLargest, 8, kInitial);
  ASSERT_NE(nullptr, pools);
  EXPECT_LT(heapInUse() - before, kLargest) << "octets the pools hold once made";
  std::vector<REDABuffer> given;
  for (int i = 0; i < 2 * kInitial; ++i) {
    REDABuffer b = {0, nullptr};
    ASSERT_EQ(1, PRESWriterHistoryDriver_getDefaultPoolBuffer(pools, &b, ENCAPSULATION_ID_CDR_LE, 0));
    ASSERT_NE(nullptr, b.pointer);
    EXPECT_EQ(kLargest, b.length);
    std::memset(b.pointer, 0x5A, static_cast<size_t>(b.length));
    given.push_back(b);
    if (i == 0) {
      const int64_t made = heapInUse() - before;
      EXPECT_GE(made, kLargest);
      EXPECT_LT(made, 2 * kLargest) << "octets the pools hold with their first buffer";
    }
  }
  for (REDABuffer &b : given) {
    PRESWriterHistoryDriver_returnDefaultPoolBuffer(pools, &b, ENCAPSULATION_ID_CDR_LE);
  }
  PRESWriterHistoryDriver_deleteDefaultPool(pools);
}

// A written sample is stored in a buffer of the class its serialized size asks for, not in one of
// the type's largest size.
TEST_F(DriverSampleTest, AWrittenSampleIsStoredInABufferOfTheSizeItNeeds) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  ASSERT_NE(nullptr, driver->_defaultPools);
  const struct {
    uint32_t payload;
    int32_t capacity;
  } cases[] = {{3, 128}, {64, 128}, {500, 1024}, {2000, 2048}, {3000, 4096}, {5000, 8212}, {8192, 8212}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.payload);
    auto sample = makeTestSample(0x10, 7, c.payload);
    ASSERT_EQ(1, write(sample.get())) << log_.text();
    ASSERT_EQ(1u, samples.size());
    const REDABuffer &data = samples[0]->serializedData[0].buffer;
    EXPECT_EQ(static_cast<int32_t>(4 + 8 + 8 + ((c.payload + 3) & ~3u)), data.length);
    EXPECT_EQ(c.capacity, PRESWriterHistoryDriver_getDefaultPoolBufferCapacity(driver->_defaultPools, data.pointer));
    finishAll();
  }
}

// The key hash parameter's direct form writes what the general parameter writer writes, and
// leaves a stream where it does, in both byte orders, at a list's four-octet boundaries and off
// them, with room for it and without; a hash of another length is refused by both.
TEST_F(DriverSampleTest, TheKeyHashParameterIsWrittenAsTheGeneralParameterWriterWritesIt) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type));
  MIGRtpsKeyHash hash{};
  for (int i = 0; i < MIG_RTPS_KEY_HASH_MAX_LENGTH; ++i) hash.value[i] = static_cast<unsigned char>(0xA0 + i);
  hash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  MIGRtpsKeyHash shortHash = hash;
  shortHash.length = 8;
  struct Result {
    int ok;
    int32_t position;
    std::string octets;
  };
  auto writeWith = [&](bool direct, int littleEndian, int32_t start, int32_t room, const MIGRtpsKeyHash &h) {
    alignas(8) char buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    QEXCdrStream stream;
    PRESWriterHistoryDriver_setStream(driver, &stream, buffer, start + room, littleEndian);
    QEXCdrStream_setCurrentPosition(&stream, buffer + start);
    const int ok = direct ? PRESWriterHistoryDriver_serializeKeyHashParameter(driver, &stream, &h, nullptr)
                          : PRESTypePlugin_serializeNonPrimitiveParameter(&stream, &h,
                                                                          PRESWriterHistoryDriver_serializeKeyHashValue,
                                                                          PRES_INLINE_QOS_PID_KEY_HASH, 0, 0, 1,
                                                                          driver->_endpointData, nullptr);
    return Result{ok, QEXCdrStream_getCurrentPositionOffset(&stream), hexOf(buffer, sizeof buffer)};
  };
  for (int littleEndian : {0, 1}) {
    for (int32_t start : {0, 2, 8}) {
      for (int32_t room : {20, 19, 40}) {
        for (const MIGRtpsKeyHash *h : {&hash, &shortHash}) {
          SCOPED_TRACE(testing::Message() << "little endian " << littleEndian << ", start " << start << ", room "
                                          << room << ", hash length " << h->length);
          const Result general = writeWith(false, littleEndian, start, room, *h);
          const Result direct = writeWith(true, littleEndian, start, room, *h);
          EXPECT_EQ(general.ok, direct.ok);
          EXPECT_EQ(general.position, direct.position);
          EXPECT_EQ(general.octets, direct.octets);
          if (start == 0 && room >= 20 && h == &hash) {
            EXPECT_EQ(1, direct.ok);
            EXPECT_EQ(20, direct.position);
            EXPECT_EQ(std::string(littleEndian ? "70 00 10 00 " : "00 70 00 10 ") +
                          "a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af",
                      direct.octets.substr(0, 59));
          }
        }
      }
    }
  }
}

// The all-zero test that decides whether a sample is directed and which identities it carries:
// one non-zero octet anywhere (in a whole word, in the tail, at either end) makes a value non-zero,
// whatever its length and alignment.
TEST(DriverIsZero, OneNonZeroOctetAnywhereMakesAValueNonZero) {
  alignas(8) unsigned char buffer[80] = {};
  for (size_t offset : {0, 1, 3}) {
    for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 64}) {
      unsigned char *value = buffer + offset;
      EXPECT_TRUE(PRESWriterHistoryDriver_isZero(value, n)) << "offset " << offset << ", length " << n;
      for (size_t i = 0; i < n; ++i) {
        value[i] = 0x80;
        EXPECT_FALSE(PRESWriterHistoryDriver_isZero(value, n)) << "offset " << offset << ", length " << n << ", octet " << i;
        value[i] = 0;
      }
      // An octet just past the value is not the value's.
      value[n] = 1;
      EXPECT_TRUE(PRESWriterHistoryDriver_isZero(value, n)) << "offset " << offset << ", length " << n;
      value[n] = 0;
    }
  }
}

}  // namespace
}  // namespace korvane::test
