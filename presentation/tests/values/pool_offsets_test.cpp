// Pool-backed sequences, product versions, transport-information copies, history equality, the
// "string" table callbacks and the per-worker wait semaphore.
#include "presentation/values/pool_offsets.h"

#include <gtest/gtest.h>

#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/worker.h"
#include "platform/semaphore.h"
#include "presentation/tests/pres_log_capture.h"

namespace {

using korvane::test::PresLogCapture;

// Gives each test a fresh pool with a single buffer of 256 octets. While one sequence holds that
// buffer, every other get must fail, which lets the tests tell whether a buffer was really taken
// or returned.
class PresPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REDAFastBufferPoolProperty property = {{1, 1, 0}, 0, 0, 0};
    pool_ = REDAFastBufferPool_new(kBufferSize, 8, &property);
    ASSERT_NE(nullptr, pool_);
  }
  void TearDown() override { REDAFastBufferPool_delete(pool_); }
  // The expected numbers in the tests, such as the limit in "256 < 260", depend on this size.
  static constexpr int32_t kBufferSize = 256;
  REDAFastBufferPool *pool_ = nullptr;
};

TEST_F(PresPoolTest, PropertyAndEndpointGroupLayoutsFromSizeof) {
  PRESPropertyQosPolicy properties{};
  ASSERT_EQ(1, PRESParticipant_getBufferForSequenceProperty(3, 10, &properties, pool_));
  EXPECT_EQ(3u, properties._maximum);
  // The 10 characters are shared by the whole sequence: 10 + 3 properties * 2 terminators = 16.
  EXPECT_EQ(16u, properties._string_maximum);  // 10 characters and a terminator per name and value
  EXPECT_EQ(3 * sizeof(PRESProperty), static_cast<size_t>(properties._string_buffer -
                                                           reinterpret_cast<char *>(properties._buffer)));
  // Entries and strings share one buffer, with the strings directly behind the array. This pins
  // the entry size at 24 octets, as 3 * 24 = 72, so a change to the structure's layout shows up
  // here.
  EXPECT_EQ(72, properties._string_buffer - reinterpret_cast<char *>(properties._buffer));
  // A second get on a pool-backed sequence fails its check, so no buffer is lost.
  PresLogCapture log;
  EXPECT_EQ(0, PRESParticipant_getBufferForSequenceProperty(3, 10, &properties, pool_));
  EXPECT_TRUE(log.contains("seq->_buffer != ((void *)0) || seq->_maximum != 0"));
  // The pool holds one buffer: it is empty now, and that is only the result.
  PRESSequenceEndpointGroup groups{};
  log.clear();
  EXPECT_EQ(0, PRESParticipant_getBufferForSequenceEndpointGroup(2, 10, &groups, pool_));
  EXPECT_EQ(nullptr, groups.buffer);
  // Returning the buffer also resets the pointer and the maximum, which the check in the get
  // requires before the sequence can be used again.
  ASSERT_EQ(1, PRESParticipant_returnBufferFromSequenceProperty(&properties, pool_));
  EXPECT_EQ(nullptr, properties._buffer);
  EXPECT_EQ(0u, properties._maximum);
  ASSERT_EQ(1, PRESParticipant_getBufferForSequenceEndpointGroup(2, 10, &groups, pool_));
  EXPECT_EQ(2u, groups.maximum);
  // Here the string space is the requested 10 with nothing added for terminators, unlike the
  // property sequence.
  EXPECT_EQ(10u, groups._string_maximum);
  // Two entries of 16 octets come before the strings.
  EXPECT_EQ(32, groups._string_buffer - reinterpret_cast<char *>(groups.buffer));
  EXPECT_EQ(1, PRESParticipant_returnBufferFromSequenceEndpointGroup(&groups, pool_));
  // A layout the pool's buffers cannot hold is refused: 10 entries of 24 octets and 20 more.
  EXPECT_EQ(0, PRESParticipant_getBufferForSequenceProperty(10, 0, &properties, pool_));
  EXPECT_TRUE(log.contains("available space 256 < 260"));
  EXPECT_EQ(nullptr, properties._buffer);
}

TEST_F(PresPoolTest, OctetAndTransportInfoSequences) {
  PRESSequenceOctet octets{};
  ASSERT_EQ(1, PRESParticipant_getBufferForSequenceOctet(&octets, pool_));
  // An octet sequence has no entry layout, so its maximum is the whole buffer.
  EXPECT_EQ(static_cast<uint32_t>(kBufferSize), octets._maximum);
  // Returning it with a changed maximum fails the check and keeps the buffer out of the pool.
  PresLogCapture log;
  // The return compares the maximum with the pool's buffer size, so 10 against 256 is refused and
  // the sequence keeps its buffer.
  octets._maximum = 10;
  EXPECT_EQ(0, PRESParticipant_returnBufferFromSequenceOctet(&octets, pool_));
  EXPECT_TRUE(log.contains("REDAFastBufferPool_getBufferSize(fastBufferPool)"));
  EXPECT_NE(nullptr, octets._buffer);
  PRESTransportInfoSeq info{};
  EXPECT_EQ(0, PRESParticipant_getBufferForSequenceTransportInfo(4, &info, pool_));  // still out
  // Restoring the maximum lets the return succeed, and only then can the transport information get
  // the single buffer.
  octets._maximum = kBufferSize;
  ASSERT_EQ(1, PRESParticipant_returnBufferFromSequenceOctet(&octets, pool_));
  ASSERT_EQ(1, PRESParticipant_getBufferForSequenceTransportInfo(4, &info, pool_));
  EXPECT_EQ(4u, info._maximum);
  EXPECT_EQ(1, PRESParticipant_returnBufferFromSequenceTransportInfo(&info, pool_));
}

TEST(PresParticipantValues, ProductVersionOrder) {
  PRESProductVersion a{5, 3, 0, 0}, b{5, 1, 0, 0};
  // The result is the difference of the first fields that differ, 3 - 1 = 2, and not just a sign.
  EXPECT_EQ(2, PRESProductVersion_compare(&a, &b));
  // As a signed octet 0x81 is -127, so 1 compares greater; read as unsigned it would be 129 and
  // the order would turn around.
  PRESProductVersion one{1, 0, 0, 0}, high{static_cast<int8_t>(0x81), 0, 0, 0};
  EXPECT_GT(PRESProductVersion_compare(&one, &high), 0);
  EXPECT_EQ(0, PRESProductVersion_compare(&a, &a));
}

TEST(PresParticipantValues, TransportInfoCopyAndHistoryEquality) {
  PRESTransportInfo src[3] = {{1, 100}, {2, 200}, {3, 300}};
  PRESTransportInfo dst[2] = {{9, 9}, {9, 9}};
  // The destination has room for 2 entries and the source holds 3. The copy must refuse before it
  // writes anything, so the length of 1 and the old entries stay.
  PRESTransportInfoSeq in{3, 3, src}, out{2, 1, dst};
  EXPECT_EQ(0, PRESTransportInfoSeq_copy(&out, &in));
  EXPECT_EQ(1u, out._length);
  EXPECT_EQ(9, dst[0].classid);
  // Two entries fit exactly, and the destination's length follows the source's.
  in._length = 2;
  EXPECT_EQ(1, PRESTransportInfoSeq_copy(&out, &in));
  EXPECT_EQ(2u, out._length);
  EXPECT_EQ(200, dst[1].messageSizeMax);
  // The first two policies differ only in their last field, which equality ignores; the third
  // differs in its second field, which counts.
  PRESHistoryQosPolicy h1{1, 5, 0}, h2{1, 5, 7}, h3{1, 6, 0};
  // Two null policies are equal, while a null and a real one are not.
  EXPECT_EQ(1, PRESHistoryQosPolicy_equals(nullptr, nullptr));
  EXPECT_EQ(0, PRESHistoryQosPolicy_equals(nullptr, &h1));
  EXPECT_EQ(1, PRESHistoryQosPolicy_equals(&h1, &h2));
  EXPECT_EQ(0, PRESHistoryQosPolicy_equals(&h1, &h3));
}

TEST(PresParticipantValues, StringTableCallbacks) {
  // The keys are full-size arrays that the initializer pads with zeros, so a callback may read the
  // whole key size.
  char a[PRES_PARTICIPANT_STRING_KEY_SIZE] = "alpha", b[PRES_PARTICIPANT_STRING_KEY_SIZE] = "bravo";
  EXPECT_LT(PRESParticipant_compareStrings(a, b), 0);
  EXPECT_EQ(0, PRESParticipant_compareStrings(a, a));
  // The expected values match the string length modulo the bucket count: 5 % 7 = 5 for both words,
  // and 8 % 7 = 1 for the eight letters below. Different keys can therefore share a bucket, and
  // the comparison has to tell them apart.
  EXPECT_EQ(PRESParticipant_hashString(a, 7), PRESParticipant_hashString(b, 7));
  EXPECT_EQ(5, PRESParticipant_hashString(a, 7));
  char c[PRES_PARTICIPANT_STRING_KEY_SIZE] = "abcdefgh";
  EXPECT_EQ(1, PRESParticipant_hashString(c, 7));
}

TEST(PresParticipantValues, WorkerSemaphoreIsPerWorkerAndNotSignalled) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(8);
  ASSERT_NE(nullptr, factory);
  REDAWorker *w1 = REDAWorkerFactory_createWorker(factory, "one");
  REDAWorker *w2 = REDAWorkerFactory_createWorker(factory, "two");
  // The factory gets the create and destroy callbacks, and each worker obtains its own semaphore
  // by asserting the object; asserting again returns the same one.
  REDAObjectPerWorker *opw = REDAWorkerFactory_createObjectPerWorker(
      factory, nullptr, PRESParticipant_createWorkerSemaphore, nullptr, PRESParticipant_destroyWorkerSemaphore, nullptr);
  ASSERT_NE(nullptr, opw);
  auto *s1 = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(w1, opw));
  auto *s2 = static_cast<QEXOsapiSemaphore *>(REDAWorker_assertObject(w2, opw));
  ASSERT_NE(nullptr, s1);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(s1, REDAWorker_assertObject(w1, opw));
  const QEXNtpTime zero{0, 0};
  // A zero timeout makes the take return at once, so a timeout proves that the semaphore starts
  // out not signalled. After one give the same take succeeds.
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(s1, &zero));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_give(s1));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(s1, &zero));
  // The per-worker object is destroyed while the factory and its workers still exist, and the
  // factory goes last.
  REDAWorkerFactory_destroyObjectPerWorker(factory, opw, w1);
  REDAWorkerFactory_delete(factory);
}

}  // namespace
