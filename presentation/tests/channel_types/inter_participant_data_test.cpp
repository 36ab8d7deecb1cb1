// The inter-participant data: the key big-endian in either stream, the 24-octet sample, key
// hashes, the data bound of a reader's "PRESInterParticipantDataMaxLength" and the data buffers it
// lends, given back on return also after a failed deserialization.
#include "presentation/channel_types/inter_participant_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/fuzz/channel_type_support.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::fromHex;
using korvane::test::hexOf;
using korvane::test::PresLogCapture;

// Exercises the plug-in in two ways. The plain tests call its functions directly with a null
// endpoint and compare the octets written with fixed hex text. The fixture attaches the plug-in to
// a reader or writer endpoint, builds wire samples with wireOf, feeds them through receive and
// counts the lent buffers before and after the sample is returned. Every test shares this key,
// whose four distinct positions make a swapped word or byte order visible in the expected text.
const PRESInterParticipantKey kKey = {1, 2, 3, PRES_INTER_PARTICIPANT_KIND_AUTOMATIC};

// The stream works directly on the vector's memory, so the vector must outlive it and must not be
// resized meanwhile. Only big-endian needs an explicit identifier; otherwise the stream stays as
// initialized.
QEXCdrStream streamOver(std::vector<char> &bytes, uint8_t endian = QEX_CDR_LITTLE_ENDIAN) {
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (endian == QEX_CDR_BIG_ENDIAN) {
    QEXCdrStream_setEncapsulationKind(&stream, ENCAPSULATION_ID_CDR_BE);
  }
  return stream;
}

TEST(PresInterParticipantKey, BigEndianInEitherStream) {
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    // The filler differs from the octets expected, so a position left unwritten shows up in the
    // comparison.
    std::vector<char> bytes(16, 0x55);
    QEXCdrStream stream = streamOver(bytes, endian);
    ASSERT_EQ(1, PRESInterParticipantKey_serialize(nullptr, &kKey, &stream, nullptr));
    EXPECT_EQ("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01", hexOf(bytes.data(), 16)) << int(endian);
    // A fresh stream over the same octets starts reading at the beginning again.
    stream = streamOver(bytes, endian);
    PRESInterParticipantKey back{};
    ASSERT_EQ(1, PRESInterParticipantKey_deserialize(nullptr, &back, &stream, nullptr));
    EXPECT_EQ(0, memcmp(&kKey, &back, sizeof(back)));
  }
  EXPECT_EQ(16u, PRESInterParticipantKey_getMaxSizeSerialized(nullptr, 0));
  // From offset 1 the first word needs up to 3 octets of padding to reach a multiple of 4, so 16
  // becomes 19.
  EXPECT_EQ(19u, PRESInterParticipantKey_getMaxSizeSerialized(nullptr, 1));
  PRESInterParticipantKey copy{};
  EXPECT_EQ(1, PRESInterParticipantKey_copy(nullptr, &copy, &kKey));
  EXPECT_EQ(0, memcmp(&kKey, &copy, sizeof(copy)));
}

TEST(PresInterParticipantKey, ARefusedWordSaysWhichAndPrintNamesTheWords) {
  const char *messages[] = {"Host id failed", "App id failed", "Instance id failed", nullptr};
  for (int room = 0; room < 4; ++room) {
    // Leaves space for exactly room whole words and half of the next. With room = 1 there are 6
    // octets: the host id takes 4 and the app id fails on the remaining 2. With room = 3 there are
    // 14, and the kind is what fails.
    std::vector<char> bytes(static_cast<size_t>(4 * room + 2));
    QEXCdrStream stream = streamOver(bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, PRESInterParticipantKey_serialize(nullptr, &kKey, &stream, nullptr));
    const std::string out = testing::internal::GetCapturedStdout();
    if (messages[room] != nullptr) {
      EXPECT_EQ(std::string("PRESInterParticipantKey_serialize: ") + messages[room] + "\n", out);
    } else {
      // A kind that does not fit fails without printing a message, unlike the three id words.
      EXPECT_EQ("", out);
    }
  }
  // The serialize messages went to standard output, while print writes through the log, so the
  // capture changes here.
  PresLogCapture log;
  PRESInterParticipantKey_print(&kKey, "key", 0);
  const std::string text = log.text();
  for (const char *label : {"Host Id: 1", "App Id: 2", "Instance Id: 3", "Kind: 1"}) {
    EXPECT_NE(std::string::npos, text.find(label)) << text;
  }
}

// The sample borrows the caller's octets and owns nothing. Length and maximum are both n, so it
// counts as exactly full.
PRESInterParticipantData sampleWith(uint8_t *octets, uint32_t n) {
  PRESInterParticipantData s{};
  s.key = kKey;
  s.data._buffer = octets;
  s.data._length = n;
  s.data._maximum = n;
  return s;
}

// The first 24 octets are 4 of encapsulation header, 16 of key and 4 of data length. Between byte
// orders only the identifier and the length differ: 3 is written as 03 00 00 00 or as 00 00 00 03,
// while the key words stay the same.
TEST(PresInterParticipantData, GoldenSamplesInBothByteOrders) {
  uint8_t octets[3] = {0xA, 0xB, 0xC};
  struct Row {
    uint8_t endian;
    uint32_t n;
    const char *wire;
  } rows[] = {
      {QEX_CDR_LITTLE_ENDIAN, 0, "00 01 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 00"},
      {QEX_CDR_BIG_ENDIAN, 0, "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 00"},
      {QEX_CDR_LITTLE_ENDIAN, 3, "00 01 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 03 00 00 00 0a 0b 0c"},
      {QEX_CDR_BIG_ENDIAN, 3, "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 03 0a 0b 0c"},
  };
  for (const Row &row : rows) {
    const PRESInterParticipantData s = sampleWith(octets, row.n);
    std::vector<char> bytes(24 + row.n, 0x55);
    QEXCdrStream stream = streamOver(bytes, row.endian);
    // The encapsulation argument is not what is written: the stream's identifier is.
    ASSERT_EQ(1, PRESInterParticipantDataTypePlugin_serialize(nullptr, &s, &stream, 1, 3, 1, nullptr));
    EXPECT_EQ(row.wire, hexOf(bytes.data(), bytes.size()));
    // And back, on an endpoint without a data pool only the empty data fits.
    QEXCdrStream in = streamOver(bytes);
    PRESInterParticipantData back{};
    // With a null endpoint no buffer can be lent, so the sample brings space for the longest row,
    // 3 octets.
    uint8_t room[3] = {};
    back.data._buffer = room;
    back.data._maximum = 3;
    void *p = &back;
    // This stream was set up as little-endian for both kinds of row, so the big-endian rows pass
    // only if the identifier in the data decides how the length is read.
    ASSERT_EQ(1, PRESInterParticipantDataTypePlugin_deserialize(nullptr, &p, nullptr, &in, 1, 1, nullptr));
    EXPECT_EQ(0, memcmp(&kKey, &back.key, sizeof(kKey)));
    EXPECT_EQ(row.n, back.data._length);
    PRESTypePluginKeyHash hash{};
    ASSERT_EQ(1, PRESInterParticipantDataTypePlugin_instanceToKeyHash(nullptr, &hash, &back));
    // The hash is the 16 key octets as they stand on the wire, the same for both byte orders.
    EXPECT_EQ("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01", hexOf(hash.value, 16));
    EXPECT_EQ(16u, hash.length);
  }
}

TEST(PresInterParticipantData, IdentifiersTwoAndThreeAreReadFourIsRefused) {
  struct Row {
    uint8_t id;
    const char *length;
    int accepted;
  } rows[] = {{2, "00 00 00 00", 1}, {3, "00 00 00 00", 1}, {4, "00 00 00 00", 0}};
  for (const Row &row : rows) {
    // The digit arithmetic builds the identifier octet, so id 4 gives "00 04"; it works for single
    // digits only. The last key word is 2, the manual kind, which the accepted rows check.
    std::vector<char> bytes = fromHex(std::string("00 0") + char('0' + row.id) +
                                      " 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 02 " + row.length);
    QEXCdrStream in = streamOver(bytes);
    PRESInterParticipantData back{};
    void *p = &back;
    EXPECT_EQ(row.accepted, PRESInterParticipantDataTypePlugin_deserialize(nullptr, &p, nullptr, &in, 1, 1, nullptr))
        << int(row.id);
    if (row.accepted) {
      EXPECT_EQ(PRES_INTER_PARTICIPANT_KIND_MANUAL, back.key.kind);
    }
  }
}

TEST(PresInterParticipantData, SizesAndCopy) {
  // A key takes 4 octets of header and 16 of key, or 16 without the header. A sample adds the
  // 4-octet length, giving 24 when the endpoint, here null, allows no data.
  EXPECT_EQ(20u, PRESInterParticipantDataTypePlugin_getSerializedKeyMaxSize(nullptr, 1, 1, 0));
  EXPECT_EQ(16u, PRESInterParticipantDataTypePlugin_getSerializedKeyMaxSize(nullptr, 0, 1, 0));
  EXPECT_EQ(24u, PRESInterParticipantDataTypePlugin_getSerializedSampleMaxSize(nullptr, 1, 1, 0));
  EXPECT_EQ(4u + 256u, PRESInterParticipantDataTypePlugin_getDataSequenceMaxSize(0, 256));
  // At offset 1 the length word may need 3 octets of padding: 3 + 4 + 10 = 17.
  EXPECT_EQ(7u + 10u, PRESInterParticipantDataTypePlugin_getDataSequenceMaxSize(1, 10));

  uint8_t octets[3] = {1, 2, 3};
  const PRESInterParticipantData s = sampleWith(octets, 3);
  uint8_t room[2] = {};
  PRESInterParticipantData small{};
  small.data._buffer = room;
  // One octet less than the source holds, so the copy must refuse; it does not enlarge the buffer.
  small.data._maximum = 2;
  PresLogCapture log;
  EXPECT_EQ(0, PRESInterParticipantData_copy(nullptr, &small, &s));
  uint8_t big[8] = {};
  PRESInterParticipantData fits{};
  fits.data._buffer = big;
  fits.data._maximum = 8;
  EXPECT_EQ(1, PRESInterParticipantData_copy(nullptr, &fits, &s));
  EXPECT_EQ(3u, fits.data._length);
  // The last source octet arrived in the caller's own buffer, so the data itself was copied and
  // not just the pointer.
  EXPECT_EQ(3, big[2]);
  EXPECT_EQ(0, memcmp(&kKey, &fits.key, sizeof(kKey)));
}

// A reader (or writer) endpoint of the plug-in, with the data bound given as property text.
class PresInterParticipantEndpoint : public ::testing::Test {
 protected:
  // Must run before a test uses plugin_ or epd_. A null maxLength attaches with a property count
  // of 0, as if the property had not been given.
  void attach(PRESTypePluginEndpointKind kind, const char *maxLength) {
    property_ = {PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY, maxLength, nullptr};
    // A failed assertion here leaves only attach, not the test that called it.
    ASSERT_TRUE(attached_.attach(PRESInterParticipantDataTypePlugin_new(), kind, 4, &property_,
                                 maxLength != nullptr ? 1 : 0));
    plugin_ = attached_.plugin;
    epd_ = static_cast<PRESInterParticipantDataTypePluginEndpointData *>(attached_.endpointData);
  }
  // The endpoint is detached while its plug-in still exists. Resetting attached_ lets a test call
  // this itself and attach again, although gtest runs it once more at the end.
  void TearDown() override {
    attached_.detach();
    PRESInterParticipantDataTypePlugin_delete(attached_.plugin);
    attached_ = presfuzz::AttachedPlugin{};
  }
  // Needs an endpoint that has a buffer pool, which means one attached with a positive bound.
  int32_t buffersInUse() const {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(epd_->dataPool->bufferPool, &info);
    return info.buffersInUse;
  }
  // The serialized sample of n data octets, with the header, little-endian.
  static std::vector<char> wireOf(uint32_t n) {
    std::vector<uint8_t> octets(n, 0x42);
    const PRESInterParticipantData s = sampleWith(octets.data(), n);
    std::vector<char> bytes(24 + n);
    QEXCdrStream stream = streamOver(bytes);
    // Serializes with a null endpoint, so no bound applies and samples too long for the reader
    // under test can be made.
    EXPECT_EQ(1, PRESInterParticipantDataTypePlugin_serialize(nullptr, &s, &stream, 1, 1, 1, nullptr));
    return bytes;
  }
  // The caller must return the sample through returnSampleFnc even when the result is 0, since a
  // refused sample may still hold a lent buffer.
  int receive(std::vector<char> &bytes, void **sample, void **handle) {
    *sample = plugin_->getSampleFnc(epd_, handle);
    EXPECT_NE(nullptr, *sample);
    QEXCdrStream in = streamOver(bytes);
    return plugin_->deserializeFnc(epd_, sample, nullptr, &in, 1, 1, nullptr);
  }

  presfuzz::AttachedPlugin attached_;
  PRESTypePlugin *plugin_ = nullptr;
  PRESTypePluginAttribute property_{};
  PRESInterParticipantDataTypePluginEndpointData *epd_ = nullptr;
};

TEST_F(PresInterParticipantEndpoint, ReaderAccepts256OctetsAndRefuses257) {
  attach(PRES_TYPEPLUGIN_ENDPOINT_READER, "256");
  EXPECT_EQ(256, epd_->dataPool->maxLength);
  // The bound enters the maximum size: 24 fixed octets and 256 of data make 280.
  EXPECT_EQ(24u + 256u, plugin_->getSerializedSampleMaxSizeFnc(epd_, 1, 1, 0));
  std::vector<char> fits = wireOf(256);
  void *sample = nullptr;
  void *handle = nullptr;
  ASSERT_EQ(1, receive(fits, &sample, &handle));
  auto *s = static_cast<PRESInterParticipantData *>(sample);
  EXPECT_EQ(256u, s->data._length);
  // Index 255 is the last octet of the longest accepted data, so the copy is complete up to the
  // bound.
  EXPECT_EQ(0x42, s->data._buffer[255]);
  EXPECT_EQ(1, buffersInUse());
  plugin_->returnSampleFnc(epd_, sample, handle);
  EXPECT_EQ(0, buffersInUse());

  PresLogCapture log;
  // One octet over the bound.
  std::vector<char> tooLong = wireOf(257);
  ASSERT_EQ(0, receive(tooLong, &sample, &handle));
  s = static_cast<PRESInterParticipantData *>(sample);
  EXPECT_NE(nullptr, s->data._buffer);  // the failed sample still holds its lent buffer...
  EXPECT_EQ(1, buffersInUse());
  plugin_->returnSampleFnc(epd_, sample, handle);  // ...which its return gives back
  EXPECT_EQ(0, buffersInUse());
  EXPECT_EQ(nullptr, s->data._buffer);
}

TEST_F(PresInterParticipantEndpoint, RefusedSamplesDoNotDrainThePool) {
  attach(PRES_TYPEPLUGIN_ENDPOINT_READER, "256");
  PresLogCapture log;
  std::vector<char> tooLong = wireOf(257);
  // A buffer lost on each refusal would add up to 1000 in use by the end of the loop.
  for (int i = 0; i < 1000; ++i) {
    void *sample = nullptr;
    void *handle = nullptr;
    ASSERT_EQ(0, receive(tooLong, &sample, &handle)) << i;
    plugin_->returnSampleFnc(epd_, sample, handle);
  }
  EXPECT_EQ(0, buffersInUse());
  // Empty data holds no buffer; a returned buffer serves the next sample.
  std::vector<char> empty = wireOf(0);
  void *sample = nullptr;
  void *handle = nullptr;
  ASSERT_EQ(1, receive(empty, &sample, &handle));
  EXPECT_EQ(nullptr, static_cast<PRESInterParticipantData *>(sample)->data._buffer);
  EXPECT_EQ(0, buffersInUse());
  plugin_->returnSampleFnc(epd_, sample, handle);
}

TEST_F(PresInterParticipantEndpoint, KeyHashFromSerializedDataGivesTheBufferBack) {
  attach(PRES_TYPEPLUGIN_ENDPOINT_READER, "256");
  std::vector<char> bytes = wireOf(100);
  QEXCdrStream in = streamOver(bytes);
  PRESTypePluginKeyHash hash{};
  ASSERT_EQ(1, plugin_->serializedSampleToKeyHashFnc(epd_, &in, &hash, 1, nullptr));
  EXPECT_EQ("00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01", hexOf(hash.value, 16));
  // The call hands no sample to the caller, so a buffer it borrowed has to be back when it
  // returns. The same count is checked after the refused 300 octets.
  EXPECT_EQ(0, buffersInUse());
  std::vector<char> tooLong = wireOf(300);
  PresLogCapture log;
  in = streamOver(tooLong);
  EXPECT_EQ(0, plugin_->serializedSampleToKeyHashFnc(epd_, &in, &hash, 1, nullptr));
  EXPECT_EQ(0, buffersInUse());
}

TEST_F(PresInterParticipantEndpoint, WriterWithoutTheBoundSizesForEmptyData) {
  attach(PRES_TYPEPLUGIN_ENDPOINT_WRITER, nullptr);
  // Without the property the bound is 0 and no pool is made, so the maximum sample size is the 24
  // fixed octets.
  EXPECT_EQ(0, epd_->dataPool->maxLength);
  EXPECT_EQ(nullptr, epd_->dataPool->bufferPool);
  EXPECT_EQ(24u, plugin_->getSerializedSampleMaxSizeFnc(epd_, 1, 1, 0));
  const PRESInterParticipantData s = sampleWith(nullptr, 0);
  REDABuffer buffer{0, nullptr};
  ASSERT_EQ(1, plugin_->getBufferFnc(epd_, &buffer, ENCAPSULATION_ID_CDR_BE, nullptr));
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer.pointer, buffer.length);
  EXPECT_EQ(1, plugin_->serializeFnc(epd_, &s, &stream, 1, 1, 1, nullptr));
  // The empty sample takes 4 + 16 + 4 octets, which is exactly the maximum size reported above.
  EXPECT_EQ(24, QEXCdrStream_getCurrentPositionOffset(&stream));
  plugin_->returnBufferFnc(epd_, &buffer, ENCAPSULATION_ID_CDR_BE);
  // Data on an endpoint without a data pool is refused.
  PresLogCapture log;
  std::vector<char> withData = wireOf(1);
  QEXCdrStream in = streamOver(withData);
  // Unlike in the golden samples test, this sample brings no buffer of its own, so even one octet
  // has nowhere to go.
  PRESInterParticipantData back{};
  void *p = &back;
  EXPECT_EQ(0, plugin_->deserializeFnc(epd_, &p, nullptr, &in, 1, 1, nullptr));
}

TEST_F(PresInterParticipantEndpoint, ABoundThatIsNoThirtyTwoBitNumberGivesNoDataAndAWarning) {
  // The second text is 2^32 + 1, which would become 1 if cut to 32 bits; the expected bound of 0
  // shows that it is rejected instead. -5 does fit, so it is kept without a warning, yet it makes
  // no pool either.
  for (const char *text : {"abc", "4294967297", "-5"}) {
    PresLogCapture log;
    attach(PRES_TYPEPLUGIN_ENDPOINT_READER, text);
    EXPECT_EQ(text[0] == '-' ? -5 : 0, epd_->dataPool->maxLength) << text;
    EXPECT_EQ(nullptr, epd_->dataPool->bufferPool) << text;
    EXPECT_EQ(text[0] == '-' ? 0 : 1, log.count("invalid PRESInterParticipantDataMaxLength")) << text;
    // Each text needs a new endpoint, so the current one is taken down before the next attach.
    TearDown();
  }
}

}  // namespace
