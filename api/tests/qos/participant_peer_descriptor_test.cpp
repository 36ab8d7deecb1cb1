// Peer descriptors: the participant form with its index part, the RTPS form with its port, the
// limits of both texts, the descriptor text of a peer, and the multicast addresses of a peer list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/qos/alias_support.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_string_seq.h"

namespace {

using korvane::test::ApiLogCapture;

constexpr DDS_Long DEFAULT_PORTS_MAX_INDEX = 119;

// A row holds the text and the limit, then the expected result. A limit of 0 or -1 leaves the
// indexes alone: "[150]" with limit 0 stays 150 to 150. Rows that expect a refusal carry zeros and
// a null locator, which are not compared.
struct DescriptorCase {
  const char *text;
  DDS_Long maxIndex;
  DDS_ReturnCode_t rc;
  // Checked only after OK.
  DDS_Long kind;
  // A participant descriptor has no port and is expected to hold -1, which keeps it apart from the
  // valid RTPS port 0.
  DDS_Long port;
  // The lower index may lie above the upper one: "[5-2]" is stored as 5 and 2.
  DDS_Long min;
  DDS_Long max;
  // The locator without its surroundings: neither the index part or "rtps@" before it nor the port
  // after it belongs to it.
  const char *locator;
};

constexpr DDS_Long P = DDS_PARTICIPANT_PEER_DESCRIPTOR_KIND;
// In the RTPS rows that succeed the indexes are 0 to 4, the same range a participant descriptor
// gets when its index part is absent or empty.
constexpr DDS_Long R = DDS_RTPS_PEER_DESCRIPTOR_KIND;
constexpr DDS_ReturnCode_t OK = DDS_RETCODE_OK;
constexpr DDS_ReturnCode_t BAD = DDS_RETCODE_BAD_PARAMETER;
// Expected for an empty descriptor, for null arguments of the general parser and for an index part
// that exceeds its room. Malformed texts, bad ports and locators that are too long give BAD.
constexpr DDS_ReturnCode_t ERR = DDS_RETCODE_ERROR;

const DescriptorCase kCases[] = {
    // The participant form and its index parts.
    {"2@udpv4://10.1.1.1", 0, OK, P, -1, 0, 2, "udpv4://10.1.1.1"},
    {"@udpv4://10.1.1.1", 0, OK, P, -1, 0, 4, "udpv4://10.1.1.1"},
    {"udpv4://10.1.1.1", 0, OK, P, -1, 0, 4, "udpv4://10.1.1.1"},
    {"builtin.shmem://", 0, OK, P, -1, 0, 4, "builtin.shmem://"},
    {" +3 \t@a://b", 0, OK, P, -1, 0, 3, "a://b"},
    {"[3]@a://b", 0, OK, P, -1, 3, 3, "a://b"},
    {"[ 1 - 4 ]@a://b", 0, OK, P, -1, 1, 4, "a://b"},
    {"[1-4]tail@a://b", 0, OK, P, -1, 1, 4, "a://b"},  // text after "]" is ignored
    {"[5-2]@a://b", 0, OK, P, -1, 5, 2, "a://b"},      // not reordered: empty
    {"[150]@a://b", DEFAULT_PORTS_MAX_INDEX, OK, P, -1, 0, 119, "a://b"},
    {"[150]@a://b", 0, OK, P, -1, 150, 150, "a://b"},
    {"[100-150]@a://b", -1, OK, P, -1, 100, 150, "a://b"},
    {"[100-150]@a://b", 120, OK, P, -1, 0, 120, "a://b"},
    {"119@a://b", DEFAULT_PORTS_MAX_INDEX, OK, P, -1, 0, 119, "a://b"},
    {"2147483647@a://b", 0, OK, P, -1, 0, 2147483647, "a://b"},
    {"[3x]@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"3 x@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"3x@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"[x]@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"[1-4@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"[1-]@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"[1@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"[]@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"+@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"-3@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"RTPS@a://b:7410", 0, BAD, 0, 0, 0, 0, nullptr},  // only lower-case "rtps" makes the RTPS form
    // Index numbers beyond 32 bits are refused, never wrapped.
    {"[99999999999]@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"2147483648@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"[0-4294967297]@a://b", 0, BAD, 0, 0, 0, 0, nullptr},
    {"", 0, ERR, 0, 0, 0, 0, nullptr},
    // The RTPS form.
    {"rtps@udpv4://10.10.1.7:7410", 0, OK, R, 7410, 0, 4, "udpv4://10.10.1.7"},
    {"rtps@udpv4://10.10.1.7:0x1CE8", 0, OK, R, 7400, 0, 4, "udpv4://10.10.1.7"},
    {"rtps@udpv4://10.10.1.7:017", 0, OK, R, 15, 0, 4, "udpv4://10.10.1.7"},
    {"rtps@udpv4://10.10.1.7: +12tail", 0, OK, R, 12, 0, 4, "udpv4://10.10.1.7"},
    {"rtps@udpv4://10.10.1.7:65534", 0, OK, R, 65534, 0, 4, "udpv4://10.10.1.7"},
    {"rtps@udpv4://10.10.1.7:0", 0, OK, R, 0, 0, 4, "udpv4://10.10.1.7"},
    {"rtpsA@a://b:7", 0, OK, R, 7, 0, 4, "a://b"},
    {"rtps@udpv4://10.10.1.7:65535", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps@udpv4://10.10.1.7:-1", 0, BAD, 0, 0, 0, 0, nullptr},
    // 2^32 + 7400 and 2^32: a 32-bit reading would take them for 7400 and 0.
    {"rtps@udpv4://10.10.1.7:4294974696", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps@udpv4://10.10.1.7:0x100000000", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps@udpv4://10.10.1.7:99999999999999999999999", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps@udpv4://10.10.1.7", 0, BAD, 0, 0, 0, 0, nullptr},  // the ":" of "://" leaves no port
    {"rtps@10.10.1.7", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps@a://b:", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps@", 0, BAD, 0, 0, 0, 0, nullptr},
    {"rtps", 0, OK, P, -1, 0, 4, "rtps"},  // no "@": a participant descriptor
};

class ParticipantQosPeerDescriptor : public ::testing::Test {
 protected:
  // A member of the fixture, so it is capturing before the test body starts. Steps that look for a
  // message clear it first where an earlier line could be mistaken for the new one.
  ApiLogCapture log_;
};

TEST_F(ParticipantQosPeerDescriptor, TableOfTexts) {
  for (const DescriptorCase &c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " max " + std::to_string(c.maxIndex));
    DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
    // Left from an earlier parse: reset by the parser.
    d.port = 99;
    // No row expects port 99, the indexes 7 and 8 or the locator "stale", so a field that the
    // parser left untouched cannot pass by chance.
    d.min_participant_index = 7;
    d.max_participant_index = 8;
    std::strcpy(d.locator, "stale");
    ASSERT_EQ(c.rc, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, c.text, c.maxIndex)) << log_.text();
    // After a refusal just the return code is compared; what the descriptor then holds is left
    // open.
    if (c.rc != OK) continue;
    EXPECT_EQ(c.kind, d.kind);
    EXPECT_EQ(c.port, d.port);
    EXPECT_EQ(c.min, d.min_participant_index);
    EXPECT_EQ(c.max, d.max_participant_index);
    EXPECT_STREQ(c.locator, d.locator);
  }
}

TEST_F(ParticipantQosPeerDescriptor, MessagesOfTheLimitAndOfFailures) {
  DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
  // An index over the limit is not a failure: the call returns OK, cuts the range and reports the
  // cut in the log.
  ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "[150]@a://b", 119));
  EXPECT_TRUE(log_.contains("locator \"[150]@a://b\" specifies out of range max participant index, limiting to "
                            "legal range [0,119]"))
      << log_.text();
  log_.clear();
  // The same text with limit 0 is taken as it stands, so nothing may be logged.
  ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "[150]@a://b", 0));
  EXPECT_EQ(0u, log_.all().size()) << log_.text();

  // One bad index part is reported at several levels: by the index parser, by its caller and with
  // the whole descriptor text. All three lines are looked for.
  ASSERT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "[3x]@a://b", 0));
  EXPECT_TRUE(log_.contains("DDS_DiscoveryQosPolicy_parseParticipantIndexDescriptor: unrecognized participant id "
                            "descriptor format. Expected: [id_max-id_min] || id"))
      << log_.text();
  EXPECT_TRUE(log_.contains("!parse participant index descriptor")) << log_.text();
  // The two blanks after "descriptor" belong to the message and must stay in the expected text.
  EXPECT_TRUE(log_.contains("peer descriptor  format is unrecognized, string value = \"[3x]@a://b\"")) << log_.text();
  log_.clear();
  ASSERT_EQ(ERR, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "", 0));
  EXPECT_TRUE(log_.contains("invalid empty peer descriptor")) << log_.text();
  log_.clear();
  // The first port above the accepted range. The message quotes the port alone, not the whole
  // descriptor.
  ASSERT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "rtps@a://b:65535", 0));
  EXPECT_TRUE(log_.contains("port out of range:  format is unrecognized, string value = \"65535\"")) << log_.text();
  log_.clear();
  // Text that is no number at all gets a different message from a number that is out of range.
  ASSERT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "rtps@a://b:x", 0));
  EXPECT_TRUE(log_.contains("port descriptor  format is unrecognized, string value = \"x\"")) << log_.text();
  log_.clear();
  ASSERT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "rtps@nothing", 0));
  EXPECT_TRUE(log_.contains("RTPS peer descriptor must specify a port. Found: nothing")) << log_.text();

  log_.clear();
  // The descriptor is checked on its own and so is the text, each with its own precondition line.
  EXPECT_EQ(ERR, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(nullptr, "a", 0));
  EXPECT_TRUE(log_.contains("!precondition: descriptor == (0)"));
  EXPECT_EQ(ERR, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, nullptr, 0));
  EXPECT_TRUE(log_.contains("!precondition: peerDescriptorString == (0)"));
  // The parsers of the two forms can be called directly and disagree on an empty text: ERR from
  // the participant form, BAD from the RTPS form, which answers BAD for null as well.
  EXPECT_EQ(ERR, DDS_DiscoveryQosPolicy_parseParticipantPeerDescriptor(&d, "", 0));
  EXPECT_EQ(BAD, DDS_DiscoveryQosPolicy_parseRtpsPeerDescriptor(&d, ""));
  EXPECT_EQ(BAD, DDS_DiscoveryQosPolicy_parseRtpsPeerDescriptor(&d, nullptr));
}

TEST_F(ParticipantQosPeerDescriptor, IndexPartAndLocatorLengths) {
  DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
  // 63 characters, well formed: blanks and a 3.
  const std::string index63 = std::string(62, ' ') + "3";
  ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, (index63 + "@a://b").c_str(), 0)) << log_.text();
  // Leading blanks are skipped, so 62 of them and a 3 read as the number 3.
  EXPECT_EQ(3, d.max_participant_index);
  log_.clear();
  // One blank more makes 64 characters for a room of 63, and the text is refused for its length
  // although it would still read as 3.
  const std::string index64 = std::string(63, ' ') + "3";
  ASSERT_EQ(ERR, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, (index64 + "@a://b").c_str(), 0));
  EXPECT_TRUE(log_.contains("available space 63 < 64")) << log_.text();

  const std::string loc177 = "udpv4://" + std::string(169, 'h');
  const std::string loc178 = loc177 + "h";
  // The limit applies to the locator alone. With the prefix "2@" the whole text has 179 characters
  // and is still accepted.
  for (const std::string &prefix : {std::string(), std::string("2@"), std::string("@")}) {
    SCOPED_TRACE(prefix);
    ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, (prefix + loc177).c_str(), 0));
    EXPECT_EQ(loc177, d.locator);
    log_.clear();
    ASSERT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, (prefix + loc178).c_str(), 0));
    EXPECT_TRUE(log_.contains("DDS_DiscoveryQosPolicy_parseParticipantPeerDescriptor: locator string too long"))
        << log_.text();
  }
  // The port is split off before the length is judged: this text has 5 + 177 + 2 = 184 characters,
  // but its locator just fits.
  ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, ("rtps@" + loc177 + ":7").c_str(), 0));
  EXPECT_EQ(loc177, d.locator);
  EXPECT_EQ(7, d.port);
  ASSERT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, ("rtps@" + loc178 + ":7").c_str(), 0));
  // A very long text is refused without reading past it.
  const std::string huge(100000, '7');
  // The long index part gives ERR, the answer for its length, and not the BAD that a number beyond
  // 32 bits gets. The long locator in the next call gives BAD.
  EXPECT_EQ(ERR, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, (huge + "@a://b").c_str(), 0));
  EXPECT_EQ(BAD, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, ("a://" + huge).c_str(), 0));
}

TEST_F(ParticipantQosPeerDescriptor, PortAppendedToTheLocatorWithinItsRoom) {
  DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
  ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, "rtps@udpv4://10.10.1.7:7410", 0));
  // Parsing took the port out of the locator and kept it as a number; this call writes it back
  // behind a colon, in decimal.
  DDS_DiscoveryQosPolicy_appendLocatorPortString(&d);
  EXPECT_STREQ("udpv4://10.10.1.7:7410", d.locator);
  // 4 + 171 makes 175 characters. With ":7410" it would be 180, so two characters fit and the port
  // is cut to ":7".
  const std::string loc175 = "a://" + std::string(171, 'x');
  ASSERT_EQ(OK, DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, ("rtps@" + loc175 + ":7410").c_str(), 0));
  DDS_DiscoveryQosPolicy_appendLocatorPortString(&d);
  EXPECT_EQ(loc175 + ":7", std::string(d.locator));  // cut at 177 characters
  // The function returns nothing, so a null descriptor can be recognised by the log line alone.
  DDS_DiscoveryQosPolicy_appendLocatorPortString(nullptr);
  EXPECT_TRUE(log_.contains("!precondition: descriptor == (0)"));
}

TEST_F(ParticipantQosPeerDescriptor, DescriptorTexts) {
  struct {
    DDS_Long size;
    DDS_Long index;
    const char *alias;
    const char *address;
    const char *text;
  } const cases[] = {
      {64, -1, "builtin.shmem", nullptr, "builtin.shmem://"},
      {64, -1, "builtin.udpv4", "127.0.0.1", "builtin.udpv4://127.0.0.1"},
      {64, 5, "a", "b", "5@a://b"},
      {8, 5, "a", "b", "5@a://b"},
      {7, 5, "a", "b", "5@a://"},
      {6, 5, "a", "b", "5@a:/"},
      {5, 5, "a", "b", ""},
      {6, 123456, "a", "b", "12345"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Eight extra characters stand behind the stated size and must keep their '#'. The fill also
    // means that the row with an empty text passes only if a terminator is written at the front.
    std::vector<char> buffer(static_cast<size_t>(c.size) + 8, '#');
    DDS_DiscoveryQosPolicy_to_peer_descriptor_string(buffer.data(), c.size, c.index, c.alias, c.address);
    EXPECT_STREQ(c.text, buffer.data());
    // Nothing written beyond the buffer.
    for (size_t i = static_cast<size_t>(c.size); i < buffer.size(); ++i) EXPECT_EQ('#', buffer[i]);
  }
}

TEST_F(ParticipantQosPeerDescriptor, MulticastAddressesOfPeers) {
  DDS_StringSeq peers;
  korvane::test::setAliases(&peers, {"udpv4://10.1.1.1", "udpv4://224.1.1.1", "rtps@udpv4://239.1.1.1:7400",
                                     "2@udpv6://ff02::1", "[3x]@udpv4://224.0.0.1", "builtin.shmem://", "224.0.0.5",
                                     "udpv4://240.0.0.1", "udpv4://223.255.255.255", "udpv6://fe80::1", "garbage"});
  EXPECT_EQ(4, DDS_DiscoveryQosPolicy_count_multicast_addresses(&peers));
  DDS_StringSeq dst;
  // The target starts longer than the result, so the copy has to shrink it from six to four and
  // replace the old texts.
  korvane::test::setAliases(&dst, {"old1", "old2", "old3", "old4", "old5", "old6"});
  DDS_DiscoveryQosPolicy_copy_multicast_addresses(&dst, &peers);
  ASSERT_EQ(4, DDS_StringSeq_get_length(&dst));
  EXPECT_STREQ("udpv4://224.1.1.1", DDS_StringSeq_get(&dst, 0));
  EXPECT_STREQ("udpv4://239.1.1.1", DDS_StringSeq_get(&dst, 1));  // without the port
  EXPECT_STREQ("udpv6://ff02::1", DDS_StringSeq_get(&dst, 2));    // without the index part
  EXPECT_STREQ("224.0.0.5", DDS_StringSeq_get(&dst, 3));
  DDS_StringSeq none;
  // An empty peer list empties the target; the four earlier addresses must not remain.
  DDS_DiscoveryQosPolicy_copy_multicast_addresses(&dst, &none);
  EXPECT_EQ(0, DDS_StringSeq_get_length(&dst));
  EXPECT_TRUE(DDS_StringSeq_finalize(&peers));
  EXPECT_TRUE(DDS_StringSeq_finalize(&dst));
}

}  // namespace
