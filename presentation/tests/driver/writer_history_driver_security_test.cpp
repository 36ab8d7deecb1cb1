// The driver with security on, through the harness's recording forwarder: protected serialized
// data (each transform is told the room it has and an oversize result is refused), signatures
// (none without a security plug-in), and the crypto tokens of a history that stores them (the key
// material text is required and never logged).
#include <gtest/gtest.h>

#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// The serialized-data transforms of the forwarder, in the forms the driver calls: the room each is
// given is recorded, and the result is the input with a 4-octet mark in front, or one octet more
// than the room when asked to overflow.
struct Transforms {
  static inline Transforms *current = nullptr;
  std::vector<int32_t> outgoingRoom, incomingRoom;
  bool overflow = false;
  int signCalls = 0;
  Transforms() { current = this; }
  ~Transforms() { current = nullptr; }

  static int outgoing(PRESParticipant *, REDABuffer *encoded, const REDABuffer *plain, int, PRESSecurityHandle) {
    current->outgoingRoom.push_back(encoded->length);
    const int32_t length = current->overflow ? encoded->length + 1 : plain->length + 4;
    if (!current->overflow) {
      if (length > encoded->length) return 0;
      std::memcpy(encoded->pointer, "MARK", 4);
      std::memcpy(encoded->pointer + 4, plain->pointer, static_cast<size_t>(plain->length));
    }
    encoded->length = length;
    return 1;
  }
  static int incoming(PRESParticipant *, REDABuffer *plain, const REDABuffer *encoded, PRESSecurityHandle,
                      PRESSecurityHandle) {
    current->incomingRoom.push_back(plain->length);
    const int32_t length = current->overflow ? plain->length + 1 : encoded->length - 4;
    if (!current->overflow) {
      if (length > plain->length || length < 0) return 0;
      std::memcpy(plain->pointer, encoded->pointer + 4, static_cast<size_t>(length));
    }
    plain->length = length;
    return 1;
  }
  static int sign(PRESParticipant *, REDABuffer *signature, const REDABuffer *) {
    ++current->signCalls;
    const char kSignature[] = "SIGNED";
    if (signature->length < 6) return 0;
    std::memcpy(signature->pointer, kSignature, 6);
    signature->length = 6;
    return 1;
  }
};

class DriverSecurityTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    forwarder_.table.transformOutgoingSerializedData = reinterpret_cast<PRESSecurityForwarderOperation>(
        static_cast<PRESSecurityForwarder_TransformOutgoingSerializedDataFunction>(&Transforms::outgoing));
    forwarder_.table.transformIncomingSerializedData = reinterpret_cast<PRESSecurityForwarderOperation>(
        static_cast<PRESSecurityForwarder_TransformIncomingSerializedDataFunction>(&Transforms::incoming));
    forwarder_.table.privateSign = reinterpret_cast<PRESSecurityForwarderOperation>(
        static_cast<PRESSecurityForwarder_PrivateSignFunction>(&Transforms::sign));
    participant_->_security.forwarder = &forwarder_.table;
    security_.participant = participant_;
    security_.encodingKeyHandle = reinterpret_cast<PRESSecurityHandle>(0x55);
  }
  RecordingSecurityForwarder forwarder_;
  Transforms transforms_;
  PRESWriterHistoryDriverSecurity security_{};
};

TEST_F(DriverSecurityTest, TheOutgoingTransformIsToldItsRoomAndAnOversizeResultIsRefused) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type, &security_)) << log_.text();
  auto sample = makeTestSample(0x10, 7, 5);
  ASSERT_EQ(1, write(sample.get())) << log_.text();
  ASSERT_EQ(1u, transforms_.outgoingRoom.size());
  EXPECT_GE(transforms_.outgoingRoom[0], 4 + 8 + 4 + 4 + 5 + 4) << "at least the header, the sample and the mark";
  ASSERT_EQ(1u, samples.size());
  const REDABuffer &stored = samples[0]->serializedData[0].buffer;
  ASSERT_GE(stored.length, 8);
  EXPECT_EQ(0, std::memcmp(stored.pointer, "MARK", 4)) << "the history keeps the protected form";
  finishAll();

  transforms_.overflow = true;
  PresLogCapture log;
  EXPECT_EQ(0, write(sample.get()));
  EXPECT_TRUE(log.contains("exceeds max. buffer size"));
}

TEST_F(DriverSecurityTest, TheIncomingTransformIsToldItsRoomAndAnOversizeResultIsRefused) {
  TestType type(TestTypeKind::Key8);
  ASSERT_NE(nullptr, make(type, &security_));
  char cipher[40];
  std::memcpy(cipher, "MARK", 4);
  for (int i = 4; i < 40; ++i) cipher[i] = static_cast<char>(i);
  QEXCdrStream serialized, scratch;
  QEXCdrStream_init(&serialized);
  QEXCdrStream_set(&serialized, cipher, sizeof cipher);
  QEXCdrStream *out = nullptr;
  ASSERT_EQ(1, PRESWriterHistoryDriver_assertDecodedStream(driver, &out, &scratch, &serialized));
  EXPECT_EQ((std::vector<int32_t>{40}), transforms_.incomingRoom);
  ASSERT_EQ(&scratch, out);
  EXPECT_EQ(36, QEXCdrStream_getBufferLength(out));
  EXPECT_EQ(4, QEXCdrStream_getBuffer(out)[0]);
  PRESWriterHistoryDriver_releaseDecodeBuffer(driver);

  transforms_.overflow = true;
  PresLogCapture log;
  EXPECT_EQ(0, PRESWriterHistoryDriver_assertDecodedStream(driver, &out, &scratch, &serialized));
  EXPECT_TRUE(log.contains("exceeds max. buffer size"));
  EXPECT_EQ(nullptr, driver->_decodeBuffer.pointer) << "the held buffer went back";
}

// A signature is the security plug-in's: asked for without one, the driver is not made.
TEST_F(DriverSecurityTest, SignaturesNeedASecurityPlugin) {
  property.computeSampleSignature = 1;
  TestType type(TestTypeKind::Key8);
  participant_->_security.forwarder = nullptr;
  PresLogCapture log;
  EXPECT_EQ(nullptr, make(type, &security_));
  EXPECT_TRUE(log.contains("compute_sample_signature needs a security plug-in"));
  EXPECT_EQ(0, wrapped.createCalls);

  // With the plug-in the signature is its own, never a made-up text.
  participant_->_security.forwarder = &forwarder_.table;
  security_.encodingKeyHandle = nullptr;  // signatures only
  ASSERT_NE(nullptr, make(type, &security_)) << log.text();
  auto sample = makeTestSample(0x10, 7);
  ASSERT_EQ(1, write(sample.get())) << log.text();
  EXPECT_EQ(1, transforms_.signCalls);
  ASSERT_EQ(1u, samples.size());
  const std::string qos(samples[0]->inlineQos, static_cast<size_t>(samples[0]->inlineQosLength));
  EXPECT_NE(std::string::npos, qos.find("SIGNED"));
  EXPECT_EQ(std::string::npos, qos.find("Test"));
}

// A history that stores crypto tokens needs the key material text that encodes them; there is no
// text built in. The check comes before anything of the security channel is touched.
TEST_F(DriverSecurityTest, CryptoTokensOfADurableHistoryNeedTheKeyMaterialText) {
  wrapped.offerCryptoTokens();
  TestType type(TestTypeKind::Key8);
  {
    PresLogCapture log;
    EXPECT_EQ(nullptr, make(type, &security_));
    EXPECT_TRUE(log.contains("dds.data_writer.history.key_material_key")) << log.text();
    EXPECT_FALSE(log.contains("securityChannel == ((void *)0)"));
    EXPECT_EQ(0, wrapped.createCalls);
  }
  {
    property.keyMaterialKey = const_cast<char *>("a-secret-key-text");
    PresLogCapture log;
    EXPECT_EQ(nullptr, make(type, &security_));
    EXPECT_TRUE(log.contains("securityChannel == ((void *)0)")) << log.text();
    EXPECT_FALSE(log.contains("a-secret-key-text")) << "the key material is never logged";
    EXPECT_EQ(0, wrapped.createCalls);
  }
}

TEST_F(DriverSecurityTest, TheInMemoryHistoryStoresNoTokens) {
  TestType type(TestTypeKind::Key8);
  PresLogCapture log;
  ASSERT_NE(nullptr, make(type, &security_)) << log.text();
  EXPECT_FALSE(log.contains("key_material_key"));
  EXPECT_FALSE(log.contains("securityChannel"));
  EXPECT_EQ(nullptr, wrapped.table.get_crypto_tokens);
}

}  // namespace
}  // namespace korvane::test
