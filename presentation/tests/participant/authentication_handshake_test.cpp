#include "presentation/participant/authentication_handshake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/participant/participant_security.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// The suite passes the creation checks, answers each slot from its script then its default, and
// finds itself from the participant when two suites are alive.
TEST(ScriptedSecuritySuiteTest, FillsEverySlotAndAnswersEachCallFromItsScript) {
  ScriptedSecuritySuite a;
  ScriptedSecuritySuite b;
  PRESParticipantSecurity security{};
  security.forwarder = &a.table;
  EXPECT_EQ(1, PRESParticipant_checkSecurityForwarder(&security, "test"));

  PRESParticipant pa{};
  PRESParticipant pb{};
  pa._security.forwarder = &a.table;
  pb._security.forwarder = &b.table;
  a.script("processHandshake", {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}});
  b.setDefault("processHandshake", {.result = PRES_VALIDATION_OK});
  TestGenericMessage in{};
  TestGenericMessage out{};
  std::snprintf(in.data, sizeof in.data, "REP");
  const MIGRtpsGuidPrefix remote{7, 8, 9};
  auto *handshake = reinterpret_cast<PRESSecurityHandle>(0x77);
  auto *inSample = reinterpret_cast<const PRESSecurityChannelSample *>(&in);
  auto *outSample = reinterpret_cast<PRESSecurityChannelSample *>(&out);
  EXPECT_EQ(PRES_VALIDATION_OK_FINAL_MESSAGE, a.table.processHandshake(&pa, outSample, inSample, handshake, &remote));
  EXPECT_STREQ("FIN", out.data);
  EXPECT_EQ(PRES_VALIDATION_FAILED, a.table.processHandshake(&pa, outSample, inSample, handshake, &remote))
      << "the default once the script is used up";
  EXPECT_EQ(PRES_VALIDATION_OK, b.table.processHandshake(&pb, outSample, inSample, handshake, &remote));
  ASSERT_EQ(2u, a.calls().size());
  EXPECT_EQ("REP", a.calls()[0].messageIn);
  EXPECT_EQ(0, std::memcmp(&remote, &a.calls()[0].remote, sizeof remote));
  EXPECT_EQ(std::vector<PRESSecurityHandle>{handshake}, a.calls()[0].handles);
  EXPECT_EQ(1, b.count("processHandshake"));

  // Handles are fresh per call and counted until they come back.
  PRESSecurityHandle identity = nullptr;
  PRESSecurityHandle handshakeOut = nullptr;
  PRESSecurityChannelSample *request = nullptr;
  a.script("getPreAuthenticatedRemoteParticipantSecurityState",
           {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE, .message = "REQ", .handshakeHandle = true}});
  PRESIdentityToken token{};
  const PRESTrustedParticipantInfo info{};
  EXPECT_EQ(PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE,
            a.table.getPreAuthenticatedRemoteParticipantSecurityState(&pa, &identity, &handshakeOut, &request,
                                                                      outSample, nullptr, nullptr, &token, &remote,
                                                                      nullptr, &info));
  EXPECT_STREQ("REQ", out.data);
  EXPECT_EQ(nullptr, request);
  ASSERT_NE(nullptr, identity);
  ASSERT_NE(nullptr, handshakeOut);
  EXPECT_NE(identity, handshakeOut);
  EXPECT_EQ(2u, a.outstandingHandles().size());
  EXPECT_EQ(1, a.table.returnIdentityHandle(&pa, identity));
  EXPECT_EQ(1, a.table.returnHandshakeHandle(&pa, handshakeOut));
  EXPECT_TRUE(a.outstandingHandles().empty());
  EXPECT_EQ((std::vector<std::string>{"processHandshake", "processHandshake",
                                      "getPreAuthenticatedRemoteParticipantSecurityState"}),
            a.slotNames(false));

  // Tagging: what goes out carries the tag; only a tagged buffer comes back in.
  char plainText[] = "payload";
  const REDABuffer plain = {7, plainText};
  char encodedBytes[16] = {};
  REDABuffer encoded = {sizeof encodedBytes, encodedBytes};
  EXPECT_EQ(1, a.table.transformOutgoingDataWriterSubmessage(&pa, &encoded, &plain, 1, nullptr, nullptr));
  EXPECT_EQ(11, encoded.length);
  char back[16] = {};
  REDABuffer decoded = {sizeof back, back};
  EXPECT_EQ(1, a.table.transformIncomingDataWriterSubmessage(&pa, &decoded, &encoded, nullptr, nullptr));
  EXPECT_EQ(std::string("payload"), std::string(back, static_cast<size_t>(decoded.length)));
  decoded.length = sizeof back;
  EXPECT_EQ(0, a.table.transformIncomingDataWriterSubmessage(&pa, &decoded, &plain, nullptr, nullptr));
  REDABuffer small = {8, encodedBytes};
  EXPECT_EQ(0, a.table.transformOutgoingDataWriterSubmessage(&pa, &small, &plain, 1, nullptr, nullptr))
      << "never past the output's room";
}

}  // namespace
}  // namespace korvane::test
