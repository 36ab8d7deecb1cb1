// The participant's security settings, the decoding of protected input from remote participants
// and the trusted state, with a recording security forwarder and discovery forwarder.
#include "presentation/participant/participant_security_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/tests/participant_harness.h"

namespace {

using korvane::test::RecordingSecurityForwarder;

// Discovery forwarder double: records the byte order asked for and writes a short pattern that
// depends on it.
std::vector<int> g_orders;
int transformSampleToCdr(const char *topic, int32_t serviceId, const MIGRtpsGuid *, uint32_t *length, char *buffer,
                         const PRESParticipantParameter *, int littleEndian) {
  EXPECT_STREQ(topic, "DISCParticipant");
  EXPECT_EQ(serviceId, 1);
  if (buffer == nullptr) {
    *length = 12;
    return 1;
  }
  g_orders.push_back(littleEndian);
  std::memset(buffer, littleEndian ? 0x4C : 0x42, *length);
  return 1;
}
const PRESParticipantBuiltinChannelDiscoveryForwarder kDiscoveryForwarder = {&transformSampleToCdr};

class ParticipantSecurityState : public korvane::test::ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    me_->_property.securityEnabled = 1;
    me_->_security.forwarder = &fw_.table;
    me_->_security.localInterceptorHandle = &localHandle_;
    me_->_security.identityHandle = &identityHandle_;
    me_->sessionNonce = 77;
    me_->builtinChannelDiscoveryForwarder = &kDiscoveryForwarder;
    g_orders.clear();
  }
  void TearDown() override {
    QEXOsapiHeap_freeBufferAligned(me_->serializedParticipantDataBE.pointer);
    QEXOsapiHeap_freeBufferAligned(me_->serializedParticipantDataLE.pointer);
    ParticipantRecordTest::TearDown();
  }

  void setProperty(const char *name, const char *value) {
    property_ = {const_cast<char *>(name), const_cast<char *>(value), 0};
    me_->_property.parameter.properties._buffer = &property_;
    me_->_property.parameter.properties._length = 1;
    me_->_property.parameter.properties._maximum = 1;
  }

  void insertRemote(uint32_t host, PRESRemoteParticipantInterceptorHandleNode *node) {
    PRESRemoteParticipantKey key{host, 9, 9};
    PRESRemoteParticipantRO ro{};
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->security.interceptorHandleNode = node;
    insert(me_->remoteParticipantCursorPerWorker, &key, &ro, rw.get());
  }

  int remoteHandle_ = 0;
  PRESRemoteParticipantInterceptorHandleNode node_{};

  int decode(const MIGRtpsGuidPrefix &from, int whole) {
    char plain[64];
    char encoded[8] = {};
    REDABuffer p{static_cast<int32_t>(sizeof plain), plain};
    REDABuffer e{static_cast<int32_t>(sizeof encoded), encoded};
    const int r = PRESParticipant_decode(me_.get(), &p, &e, whole, &from, worker_);
    lastPlainLength_ = p.length;
    return r;
  }

  RecordingSecurityForwarder fw_;
  int localHandle_ = 0;
  int identityHandle_ = 0;
  PRESProperty property_{};
  int32_t lastPlainLength_ = -1;
};

TEST_F(ParticipantSecurityState, SettingsAndTokens) {
  EXPECT_EQ(PRESParticipant_isAuthenticationEnabled(me_.get()), 1);
  EXPECT_EQ(PRESParticipant_areUnauthenticatedParticipantsAllowed(me_.get()), 0);
  me_->_security.allowUnauthenticatedParticipants = 1;
  EXPECT_EQ(PRESParticipant_areUnauthenticatedParticipantsAllowed(me_.get()), 1);
  EXPECT_EQ(PRESParticipant_getIdentityToken(me_.get()), &me_->_property.parameter.identityToken);
  EXPECT_EQ(PRESParticipant_getPermissionsToken(me_.get()), &me_->_property.parameter.permissionsToken);
  EXPECT_EQ(PRESParticipant_getIdentityToken(nullptr), nullptr);
  PRESParticipantSecurity copy{};
  EXPECT_EQ(PRESParticipant_getSecurity(me_.get(), &copy), 1);
  EXPECT_EQ(copy.localInterceptorHandle, &localHandle_);
  EXPECT_EQ(PRESParticipant_getSecurity(me_.get(), nullptr), 0);
  EXPECT_EQ(PRESParticipant_isParticipantDiscoverySampleSignatureDisabled(me_.get()), 0);
  setProperty("dds.participant.discovery_config.disable_signature_validation", "yes");
  EXPECT_EQ(PRESParticipant_isParticipantDiscoverySampleSignatureDisabled(me_.get()), 1);
  setProperty("dds.participant.discovery_config.disable_received_discovery_protection", "maybe");
  EXPECT_EQ(PRESParticipant_isReceivedDiscoveryProtectionDisabled(me_.get()), 0) << "not a boolean";
}

TEST_F(ParticipantSecurityState, DecodeWithTheOwnPrefixUsesTheLocalHandleTwice) {
  EXPECT_EQ(decode({1, 2, 3}, 1), 1);
  EXPECT_EQ(fw_.calls, std::vector<std::string>{"transformIncomingRtpsMessage"});
  EXPECT_EQ(fw_.handles, (std::vector<PRESSecurityHandle>{&localHandle_, &localHandle_}));
}

TEST_F(ParticipantSecurityState, DecodeFromUnknownOrUnauthorisedParticipantsDrops) {
  EXPECT_EQ(decode({8, 9, 9}, 1), 0);
  EXPECT_EQ(lastPlainLength_, 0);
  EXPECT_TRUE(log_.contains("!goto key remoteParticipant")) << log_.text();
  insertRemote(7, nullptr);
  EXPECT_EQ(decode({7, 9, 9}, 0), 0);
  EXPECT_TRUE(log_.contains("[Local Participant: 1 2 3] [Remote Participant: 7 9 9] security: received encoded "
                            "message from participant that's not yet authorized"))
      << log_.text();
  EXPECT_TRUE(fw_.calls.empty()) << "nothing reaches the plug-ins";
}

struct DecodeCase {
  int32_t category;
  const char *failing;
  const char *expectedCall;  // the transform called after the preprocess, or ""
  int expected;
  const char *logText;
};

class ParticipantDecodeRouting : public ParticipantSecurityState, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ParticipantDecodeRouting, SubmessagesGoByTheirCategory) {
  const DecodeCase &c = GetParam();
  // The record's finalizer releases the node once (a mark): it outlives the test's body.
  node_.handle = &remoteHandle_;
  insertRemote(7, &node_);
  fw_.category = c.category;
  if (*c.failing) fw_.failing = {c.failing};
  EXPECT_EQ(decode({7, 9, 9}, 0), c.expected);
  std::vector<std::string> expectedCalls = {"preprocessInterceptorSubmsg"};
  if (*c.expectedCall) expectedCalls.emplace_back(c.expectedCall);
  EXPECT_EQ(fw_.calls, expectedCalls);
  if (c.expected == 1) {
    // Reader submessages get (writer, reader), writer submessages (reader, writer).
    const auto w = reinterpret_cast<PRESSecurityHandle>(0x11), r = reinterpret_cast<PRESSecurityHandle>(0x22);
    EXPECT_EQ(fw_.handles, c.category == 1 ? (std::vector<PRESSecurityHandle>{w, r})
                                           : (std::vector<PRESSecurityHandle>{r, w}));
  } else {
    EXPECT_EQ(lastPlainLength_, 0);
    EXPECT_TRUE(log_.contains(c.logText)) << log_.text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticipantDecodeRouting,
    ::testing::Values(
        DecodeCase{1, "", "transformIncomingDataReaderSubmessage", 1, ""},
        DecodeCase{2, "", "transformIncomingDataWriterSubmessage", 1, ""},
        DecodeCase{0, "", "", 0, "unknown secureSubmessageCategory"},
        DecodeCase{3, "", "", 0, "unknown secureSubmessageCategory"},
        DecodeCase{2, "preprocessInterceptorSubmsg", "", 0, "preprocess_secure_submsg. Dropping submessage..."},
        DecodeCase{1, "transformIncomingDataReaderSubmessage", "transformIncomingDataReaderSubmessage", 0,
                   "decode_datareader_submessage"},
        DecodeCase{2, "transformIncomingDataWriterSubmessage", "transformIncomingDataWriterSubmessage", 0,
                   "decode_datawriter_submessage"}),
    [](const ::testing::TestParamInfo<DecodeCase> &info) { return "Case" + std::to_string(info.index); });

TEST_F(ParticipantSecurityState, TrustedStateByteOrderFollowsTheEndiannessProperty) {
  struct Case {
    const char *value;  // null: absent
    int expected;
    std::vector<int> orders;
    char hashedByte;
  };
  for (const Case &c : {Case{nullptr, 1, {0, 1}, 0x4C}, Case{"0", 1, {0}, 0x42}, Case{"-1", 0, {}, 0}}) {
    SCOPED_TRACE(c.value == nullptr ? "absent" : c.value);
    g_orders.clear();
    fw_.calls.clear();
    me_->_property.parameter.properties._length = 0;
    if (c.value != nullptr) setProperty("dds.data_writer.history.endianness", c.value);
    me_->sessionEpoch = 5;
    EXPECT_EQ(PRESParticipant_updateTrustedState(me_.get()), c.expected);
    EXPECT_EQ(g_orders, c.orders);
    if (c.expected == 1) {
      ASSERT_EQ(fw_.calls, std::vector<std::string>{"setLocalParticipantTrustedState"});
      EXPECT_EQ(fw_.handles, std::vector<PRESSecurityHandle>{&identityHandle_});
      EXPECT_EQ(fw_.trustedState.epoch, 5u) << "the epoch is read, not drawn";
      EXPECT_EQ(fw_.trustedState.nonce, 77u);
      char bytes[12];
      std::memset(bytes, c.hashedByte, sizeof bytes);
      PRESSampleHash expected{};
      PRESSampleHash_compute(&expected, bytes, sizeof bytes);
      EXPECT_EQ(std::memcmp(&expected, &fw_.trustedState.sampleHash, sizeof expected), 0);
    } else {
      EXPECT_TRUE(log_.contains("endianness == MIG_GENERATOR_ENDIAN_UNKNOWN"));
    }
  }
  EXPECT_EQ(me_->serializedParticipantDataBE.capacity, 12u);
}

TEST_F(ParticipantSecurityState, TrustedStateWithoutAuthenticationOrWithSignaturesDisabled) {
  me_->_property.securityEnabled = 0;
  EXPECT_EQ(PRESParticipant_updateTrustedState(me_.get()), 1);
  EXPECT_TRUE(g_orders.empty()) << "nothing serialized";
  me_->_property.securityEnabled = 1;
  setProperty("dds.participant.discovery_config.disable_signature_validation", "1");
  EXPECT_EQ(PRESParticipant_updateTrustedState(me_.get()), 1);
  EXPECT_TRUE(fw_.calls.empty()) << "the plug-ins are not told";
  fw_.failing = {"setLocalParticipantTrustedState"};
  me_->_property.parameter.properties._length = 0;
  EXPECT_EQ(PRESParticipant_updateTrustedState(me_.get()), 0);
  EXPECT_TRUE(log_.contains("!security function set local participant trusted state"));
}

}  // namespace
