// Decoding protected sample data through the harness's recording security forwarder: the
// transform is told the buffer's capacity, a result that does not fit is refused, and a sample is
// decoded once.
#include "presentation/store/reader_queue_security.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/tests/participant_harness.h"

namespace {

using korvane::test::ParticipantRecordTest;
using korvane::test::RecordingSecurityForwarder;

// What the transform double saw and what it answers.
struct Transform {
  // Starts at -1, which no buffer capacity can be, so a transform that never ran is not mistaken
  // for one that was told 0.
  int32_t capacitySeen = -1;
  PRESSecurityHandle readerHandle = nullptr;
  PRESSecurityHandle writerHandle = nullptr;
  int32_t plainLength = 0;    // the length it reports
  int32_t writtenLength = 0;  // what it writes (never past the capacity it was told)
};
// The transform is a plain function with no context argument, so it reaches the running test's
// Transform through this pointer. It is null outside SetUp and TearDown.
Transform *g_transform = nullptr;

// The length of transformed works both ways: capacity on entry, plain length on return. The result
// is 1 for success and 0 for failure, and a failure leaves the buffer and the recorded values
// untouched.
int transformIncomingSerializedData(PRESParticipant *, REDABuffer *transformed, const REDABuffer *incoming,
                                    PRESSecurityHandle readerHandle, PRESSecurityHandle writerHandle) {
  if (RecordingSecurityForwarder::answer("transformIncomingSerializedData") == 0) {
    return 0;
  }
  Transform &t = *g_transform;
  // Has to be read before the length is overwritten with the plain length below.
  t.capacitySeen = transformed->length;
  t.readerHandle = readerHandle;
  t.writerHandle = writerHandle;
  // Bounded by both buffers, so neither the write nor the read runs over. With writtenLength 20
  // and two lengths of 32, 20 octets are copied.
  const int32_t n = std::min({t.writtenLength, transformed->length, incoming->length});
  for (int32_t i = 0; i < n; ++i) {
    transformed->pointer[i] = static_cast<char>(incoming->pointer[i] ^ 0x5A);
  }
  // Reported independently of n, so a test can claim 33 octets for a buffer of 32 while only 32
  // are really written.
  transformed->length = t.plainLength;
  return 1;
}

class DecodeTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    // The cast switches off the compiler's check of the signature, so the double's parameters must
    // be kept in step with the real operation by hand.
    recorder_.table.transformIncomingSerializedData =
        reinterpret_cast<PRESSecurityForwarderOperation>(&transformIncomingSerializedData);
    me_->_security.forwarder = &recorder_.table;
    g_transform = &transform_;
    security_.participant = me_.get();
    // This handle and kWriterHandle are only compared by value here, never dereferenced. They
    // differ, so swapped arguments would show up in the test.
    security_.readerCryptoHandle = reinterpret_cast<PRESSecurityHandle>(0x77);
    // Octet i holds i, which makes the expected plain octet at index i simply i ^ 0x5A.
    for (size_t i = 0; i < sizeof ciphertext_; ++i) {
      ciphertext_[i] = static_cast<char>(i);
    }
  }
  void TearDown() override {
    g_transform = nullptr;
    ParticipantRecordTest::TearDown();
  }
  // The store's contract: a buffer of the ciphertext's length.
  int decode(int32_t capacity) {
    // Set anew for each call, because a successful decode leaves the plain length in this field
    // and the next transform would be told that as its capacity. alreadyDecoded is not reset here.
    // The capacity must stay within the 64 octets of buffer_.
    security_.serializedSampleBuffer = {capacity, buffer_};
    return PRESReaderQueueSecurity_decode(&security_, kWriterHandle, ciphertext_, sizeof ciphertext_);
  }
  int count(const char *call) const {
    int n = 0;
    for (const std::string &c : recorder_.calls) n += c == call;
    return n;
  }

  static inline PRESSecurityHandle const kWriterHandle = reinterpret_cast<PRESSecurityHandle>(0x99);
  RecordingSecurityForwarder recorder_;
  Transform transform_;
  PRESReaderQueueSecurity security_{};
  char ciphertext_[32];
  // Twice the ciphertext's size, so the capacity that the transform sees can only come from the
  // length field, not from the array.
  char buffer_[64];
};

TEST_F(DecodeTest, TheTransformIsToldTheBufferCapacity) {
  // Differs from the capacity of 32, so the length checked afterwards cannot be the capacity left
  // unchanged.
  transform_.plainLength = 20;
  transform_.writtenLength = 20;
  ASSERT_EQ(1, decode(sizeof ciphertext_));
  EXPECT_EQ(static_cast<int32_t>(sizeof ciphertext_), transform_.capacitySeen);
  EXPECT_EQ(security_.readerCryptoHandle, transform_.readerHandle);
  EXPECT_EQ(kWriterHandle, transform_.writerHandle);
  EXPECT_EQ(20, security_.serializedSampleBuffer.length);
  EXPECT_EQ(1, security_.alreadyDecoded);
  EXPECT_EQ(static_cast<char>(3 ^ 0x5A), buffer_[3]);
}

TEST_F(DecodeTest, APlainTextAsLongAsTheBufferFitsAndOneOctetMoreIsRefused) {
  transform_.plainLength = sizeof ciphertext_;
  transform_.writtenLength = sizeof ciphertext_;
  EXPECT_EQ(1, decode(sizeof ciphertext_));

  // The first decode set this flag; left at 1, it would have the second call refused as already
  // decoded before the size was looked at.
  security_.alreadyDecoded = 0;
  log_.clear();
  // 33 against a capacity of 32. writtenLength is still 32, so only the reported length is too
  // long.
  transform_.plainLength = sizeof ciphertext_ + 1;
  EXPECT_EQ(0, decode(sizeof ciphertext_));
  EXPECT_EQ(0, security_.alreadyDecoded);
  EXPECT_TRUE(
      log_.contains("[Local Participant: 1 2 3] !security function transform_incoming_serialized_data: "
                    "decoded serialized data size exceeds max. buffer size"));
}

TEST_F(DecodeTest, AFailedTransformFailsTheDecodeAndMayBeTriedAgain) {
  recorder_.failing = {"transformIncomingSerializedData"};
  EXPECT_EQ(0, decode(sizeof ciphertext_));
  EXPECT_EQ(0, security_.alreadyDecoded);
  // The newline belongs to the expected text: it tells this message from the oversize one, which
  // goes on with a colon and a reason after the same function name.
  EXPECT_TRUE(log_.contains("!security function transform_incoming_serialized_data\n"));

  recorder_.failing.clear();
  // writtenLength stays 0, so the double writes nothing and the retry is judged by its result and
  // the reported length alone.
  transform_.plainLength = 4;
  EXPECT_EQ(1, decode(sizeof ciphertext_));
  // The failed attempt is counted too, which shows that the second decode really reached the
  // transform again.
  EXPECT_EQ(2, count("transformIncomingSerializedData"));
}

TEST_F(DecodeTest, ASampleIsDecodedOnce) {
  transform_.plainLength = 8;
  ASSERT_EQ(1, decode(sizeof ciphertext_));
  // A later step of the same sample finds it decoded; decoding again is refused.
  EXPECT_EQ(0, PRESReaderQueueSecurity_decode(&security_, kWriterHandle, ciphertext_, sizeof ciphertext_));
  EXPECT_TRUE(log_.contains("!precondition: security->alreadyDecoded"));
  // One call and an unchanged length of 8 show that the refusal came before the transform and kept
  // the first result. The test calls the function directly because decode() would have reset that
  // length.
  EXPECT_EQ(1, count("transformIncomingSerializedData"));
  EXPECT_EQ(8, security_.serializedSampleBuffer.length);
}

TEST_F(DecodeTest, EachMissingPieceIsRefusedBeforeTheTransform) {
  // Each case pairs the expected precondition text with a function that nulls exactly one input,
  // given pointers to all the places where an input lives.
  struct Case {
    const char *text;
    void (*spoil)(PRESReaderQueueSecurity *, PRESSecurityHandle *, char **, PRESParticipant *);
  };
  const Case cases[] = {
      {"security->serializedSampleBuffer.pointer == (0)",
       [](PRESReaderQueueSecurity *s, PRESSecurityHandle *, char **, PRESParticipant *) {
         s->serializedSampleBuffer.pointer = nullptr;
       }},
      {"decodingKeyHandle == (0)",
       [](PRESReaderQueueSecurity *, PRESSecurityHandle *h, char **, PRESParticipant *) { *h = nullptr; }},
      {"ciphertextPointer == (0)",
       [](PRESReaderQueueSecurity *, PRESSecurityHandle *, char **c, PRESParticipant *) { *c = nullptr; }},
      {"participant == (0)",
       [](PRESReaderQueueSecurity *s, PRESSecurityHandle *, char **, PRESParticipant *) { s->participant = nullptr; }},
      {"securityForwarder == (0)", [](PRESReaderQueueSecurity *, PRESSecurityHandle *, char **,
                                      PRESParticipant *p) { p->_security.forwarder = nullptr; }},
  };
  for (const Case &c : cases) {
    // A fresh copy for each case, so a pointer nulled by one case does not reach the next.
    PRESReaderQueueSecurity security = security_;
    // security_ starts zeroed and decode() is not used here, so without this line the null buffer
    // would spoil every case, not just the first.
    security.serializedSampleBuffer = {static_cast<int32_t>(sizeof buffer_), buffer_};
    PRESSecurityHandle handle = kWriterHandle;
    char *cipher = ciphertext_;
    c.spoil(&security, &handle, &cipher, me_.get());
    log_.clear();
    EXPECT_EQ(0, PRESReaderQueueSecurity_decode(&security, handle, cipher, sizeof ciphertext_)) << c.text;
    EXPECT_TRUE(log_.contains(std::string("!precondition: ") + c.text)) << c.text;
    // The forwarder hangs on the shared participant, not on the copy, so the last case's change
    // has to be undone by hand.
    me_->_security.forwarder = &recorder_.table;
  }
  EXPECT_EQ(0, PRESReaderQueueSecurity_decode(nullptr, kWriterHandle, ciphertext_, 1));
  EXPECT_TRUE(log_.contains("!precondition: security == (0)"));
  // Covers the five cases and the null security together: none of the six calls got as far as the
  // transform.
  EXPECT_EQ(0, count("transformIncomingSerializedData"));
}

}  // namespace
