// The wire-rule check itself: hand-made datagrams, each sound or breaking one rule, must be told
// apart, so that a clean end-to-end run means clean traffic and not a check that sees nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "protocol/tests/wire_rules.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {
namespace {

// Written big-endian whatever the submessage's byte order, as the check reads entity ids as octets
// in order. They matter to it only as parts of the keys under which it remembers counts and
// fragment sizes.
constexpr uint32_t kReader = 0x00000207u, kWriter = 0x00000202u;

std::vector<unsigned char> octets(const Datagram &d) { return {d.b.v.begin(), d.b.v.end()}; }

SendDestination to(uint32_t port) {
  SendDestination t{};
  t.address.network_ordered_value[12] = 127;
  t.address.network_ordered_value[15] = 1;
  t.port = port;
  return t;
}

// 28 octets, exactly what the check needs before it reads a HEARTBEAT: ids at 0 and 4, first at 8,
// last at 16, count at 24.
Bytes heartbeatBody(int64_t first, int64_t last, uint32_t count, bool little) {
  return Bytes()
      .be32(kReader)
      .be32(kWriter)
      .sn(static_cast<int32_t>(first >> 32), static_cast<uint32_t>(first), little)
      .sn(static_cast<int32_t>(last >> 32), static_cast<uint32_t>(last), little)
      .u32(count, little);
}

// A set: numBits, then the words as given.
Bytes &set(Bytes &b, uint32_t numBits, const std::vector<uint32_t> &words, bool little) {
  // Nothing ties the words to numBits, so a case can set bits past the end. Returning b lets the
  // caller append the count that follows the set.
  b.u32(numBits, little);
  for (uint32_t w : words) b.u32(w, little);
  return b;
}

Datagram acknack(int64_t base, uint32_t numBits, const std::vector<uint32_t> &words, uint32_t count,
                 bool little = true) {
  Bytes b;
  b.be32(kReader).be32(kWriter).sn(static_cast<int32_t>(base >> 32), static_cast<uint32_t>(base), little);
  set(b, numBits, words, little).u32(count, little);
  return std::move(Datagram().sub(MIG_RTPS_ACK, little ? 1 : 0, b));
}

// The high word of sn is fixed at 0, so only numbers that fit 32 bits come through. The count is
// fixed at 1, so a second one to the same destination in one check would break the rising rule.
Datagram nackFrag(int64_t sn, uint32_t base, uint32_t numBits, const std::vector<uint32_t> &words) {
  Bytes b;
  b.be32(kReader).be32(kWriter).sn(0, static_cast<uint32_t>(sn), true).u32(base, true);
  set(b, numBits, words, true).u32(1, true);
  return std::move(Datagram().sub(MIG_RTPS_NACK_FRAG, 1, b));
}

// With no words the body is 28 octets, the least the check accepts for a GAP; unlike the other
// sets, no count follows.
Datagram gap(int64_t start, int64_t base, uint32_t numBits, const std::vector<uint32_t> &words) {
  Bytes b;
  b.be32(kReader).be32(kWriter).sn(0, static_cast<uint32_t>(start), true).sn(0, static_cast<uint32_t>(base), true);
  set(b, numBits, words, true);
  return std::move(Datagram().sub(MIG_RTPS_GAP, 1, b));
}

// DATA_FRAG of sn 1 with the given numbers and payload octets (the first four a CDR header).
Datagram dataFrag(uint32_t start, uint16_t count, uint16_t fragmentSize, uint32_t sampleSize, size_t octets,
                  int64_t sn = 1) {
  Bytes b;
  // 28 is counted from body offset 4, so the payload starts at 32, right behind the fixed fields.
  b.u16(0, true).u16(28, true).be32(kReader).be32(kWriter).sn(0, static_cast<uint32_t>(sn), true);
  b.u32(start, true).u16(count, true).u16(fragmentSize, true).u32(sampleSize, true);
  // octets must be at least 4, or the unsigned subtraction wraps.
  b.u8(0).u8(1).u8(0).u8(0).zeros(octets - 4);
  return std::move(Datagram().sub(MIG_RTPS_DATA_FRAG, 1, b));
}

// DATA of sn with a payload, and optionally an inline QoS of the parameters given.
Datagram data(int64_t sn, const std::vector<char> &payload, uint8_t flags = 0x05,
              const std::vector<char> &inlineQos = {}) {
  Bytes b;
  // 16 puts the inline QoS, or the payload without one, at 4 + 16 = 20. The check looks for an
  // inline QoS only when flags has 0x02, so the flag and the parameters passed must agree.
  b.u16(0, true).u16(16, true).be32(kReader).be32(kWriter).sn(0, static_cast<uint32_t>(sn), true);
  b.raw(inlineQos).raw(payload);
  return std::move(Datagram().sub(MIG_RTPS_DATA, flags, b));
}

const std::vector<char> kCdr = {0, 1, 0, 0, 1, 2, 3, 4};

struct Case {
  const char *name;
  Datagram datagram;
  const char *rule;  // the rule broken, or null for sound traffic
};

// The parameter is an index into cases(), which is built anew on each call, so its rows must come
// out in the same order every time.
class WireRuleCases : public ::testing::TestWithParam<int> {};

// A faulty row must break exactly one rule once, since the test expects a single violation. Names
// must stay distinct after caseName() drops their punctuation.
std::vector<Case> cases() {
  std::vector<Case> v;
  auto heartbeat = [](int64_t first, int64_t last, bool little = true) {
    return std::move(Datagram().sub(MIG_RTPS_HEARTBEAT, little ? 1 : 0, heartbeatBody(first, last, 1, little)));
  };
  // The lowest last allowed is first - 1, here 0, which says that nothing is held.
  v.push_back({"heartbeat of an empty writer", heartbeat(1, 0), nullptr});
  v.push_back({"heartbeat 1 to 5, big-endian", heartbeat(1, 5, false), nullptr});
  v.push_back({"heartbeat from 0", heartbeat(0, 5), "HEARTBEAT range"});
  v.push_back({"heartbeat 15 to 0", heartbeat(15, 0), "HEARTBEAT range"});
  v.push_back({"heartbeat 10 to 3, big-endian", heartbeat(10, 3, false), "HEARTBEAT range"});
  v.push_back({"acknack of five bits", acknack(1, 5, {0xF8000000u}, 1), nullptr});
  // A full last word has no bits past the end, so the check skips it; a mask shifted by 32 % 32 =
  // 0 would flag every bit.
  v.push_back({"acknack of 32 bits, all set", acknack(1, 32, {0xFFFFFFFFu}, 1), nullptr});
  v.push_back({"acknack, bits past numBits", acknack(3, 5, {0xFFFFFFFFu}, 1), "bits past numBits in ACKNACK"});
  // 33 bits take two words and leave one valid bit in the second: 0xC0000000 & 0x7FFFFFFF =
  // 0x40000000 is past them.
  v.push_back({"acknack of 33 bits, bits past them, big-endian", acknack(1, 33, {0xFFFFFFFFu, 0xC0000000u}, 1, false),
               "bits past numBits in ACKNACK"});
  v.push_back({"empty acknack based at 0", acknack(0, 0, {}, 1), "numbering from 1"});
  // Nine words are what 257 bits take, so the body is complete and only the bit count is wrong.
  v.push_back({"acknack of 257 bits", acknack(1, 257, std::vector<uint32_t>(9, 0), 1), "ACKNACK"});
  v.push_back({"nack_frag of 25 fragments", nackFrag(1, 1, 25, {0xFFFFFF80u}), nullptr});
  v.push_back({"nack_frag, bits past numBits", nackFrag(1, 1, 25, {0xFFFFFFFFu}), "bits past numBits in NACK_FRAG"});
  v.push_back({"nack_frag based at fragment 0", nackFrag(1, 0, 1, {0x80000000u}), "numbering from 1"});
  v.push_back({"gap of 4 and 5", gap(4, 6, 0, {}), nullptr});
  v.push_back({"gap from 0", gap(0, 3, 0, {}), "numbering from 1"});
  v.push_back({"gap list, bits past numBits", gap(4, 6, 3, {0xF0000000u}), "bits past numBits in GAP"});
  // 10000 octets in fragments of 4096: three fragments, the last of 1808.
  v.push_back({"last fragment", dataFrag(3, 1, 4096, 10000, 1808), nullptr});
  v.push_back({"first two fragments", dataFrag(1, 2, 4096, 10000, 8192), nullptr});
  // The range check returns before the payload length is compared, so the 16 octets add no second
  // violation.
  v.push_back({"fragment past the sample", dataFrag(4, 1, 4096, 10000, 16), "fragments inside their sample"});
  v.push_back({"fragment 0", dataFrag(0, 1, 4096, 10000, 4096), "fragments inside their sample"});
  // Fragment 3 holds 10000 - 8192 = 1808 octets; up to 1811 would pass as padding, 4096 does not.
  v.push_back({"last fragment too long", dataFrag(3, 1, 4096, 10000, 4096), "fragments inside their sample"});
  v.push_back({"data with a CDR payload", data(1, kCdr), nullptr});
  v.push_back({"data of sn 0", data(0, kCdr), "numbering from 1"});
  v.push_back({"data payload without encapsulation", data(1, {'a', 'b', 'c', 'd'}), "encapsulation"});
  v.push_back({"data with an inline QoS", data(1, kCdr, 0x07, {0x71, 0, 4, 0, 0, 0, 0, 1, 1, 0, 0, 0}), nullptr});
  // The scan runs on into the payload: 0, 1, 0, 0 reads as an empty parameter 0x0100, then 1, 2,
  // 3, 4 as one of length 0x0403, no multiple of 4, which ends it without a sentinel. The payload
  // is then not checked, leaving one violation.
  v.push_back({"inline QoS without sentinel", data(1, kCdr, 0x07, {0x71, 0, 4, 0, 0, 0, 0, 1}), "inline QoS"});
  v.push_back({"INFO_TS with I", std::move(Datagram().sub(MIG_RTPS_INFO_TS, 0x03, Bytes())), nullptr});
  v.push_back({"INFO_TS without its time", std::move(Datagram().sub(MIG_RTPS_INFO_TS, 0x01, Bytes())), "INFO_TS"});
  // The header claims 28 octets where 8 follow. The walk stops before handing the submessage on,
  // so no HEARTBEAT rule fires as well.
  v.push_back({"submessage past the end", std::move(Datagram().sub(MIG_RTPS_HEARTBEAT, 1, Bytes().zeros(8), 28)),
               "datagram"});
  return v;
}

TEST_P(WireRuleCases, AreToldApart) {
  const Case c = cases()[static_cast<size_t>(GetParam())];
  // Without plug-ins no hook is set, and the datagrams are handed to check() directly.
  WireRuleCheck check({});
  check.check(octets(c.datagram), to(7410));
  const std::string summary = check.summary();
  if (c.rule == nullptr) {
    EXPECT_EQ(0, check.violations()) << c.name << ": " << summary;
  } else {
    EXPECT_EQ(1, check.violations()) << c.name << ": " << summary;
    // The colon keeps "datagram" from matching the "datagrams checked" in the summary's first
    // line.
    EXPECT_NE(std::string::npos, summary.find(std::string(c.rule) + ": ")) << c.name << ": " << summary;
  }
}

// Test names may hold only letters, digits and underscores, so other characters are dropped and
// the next letter is raised: "heartbeat 1 to 5, big-endian" becomes Heartbeat1To5BigEndian.
std::string caseName(const ::testing::TestParamInfo<int> &i) {
  std::string name;
  bool upper = true;
  // The vector is gone once p is set, but name points at a string literal, which stays.
  for (const char *p = cases()[static_cast<size_t>(i.param)].name; *p != 0; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Datagrams, WireRuleCases, ::testing::Range(0, static_cast<int>(cases().size())), caseName);

TEST(WireRuleCheck, CountsMustRiseBetweenOneWriterAndOneReaderOnOneDestination) {
  WireRuleCheck check({});
  auto heartbeat = [](uint32_t count) {
    return octets(Datagram().sub(MIG_RTPS_HEARTBEAT, 1, heartbeatBody(1, 1, count, true)));
  };
  check.check(heartbeat(2), to(7410));
  check.check(heartbeat(2), to(7411));  // the same message to another destination
  check.check(heartbeat(3), to(7410));
  check.check(octets(acknack(1, 0, {}, 3)), to(7410));  // ACKNACKs count on their own
  EXPECT_EQ(0, check.violations()) << check.summary();
  // Equal is not rising: 3 - 3 = 0 breaks the rule, as does the ACKNACK's 2 after 3 below.
  check.check(heartbeat(3), to(7410));
  check.check(octets(acknack(1, 0, {}, 2)), to(7410));
  EXPECT_EQ(2, check.violations()) << check.summary();
  EXPECT_NE(std::string::npos, check.summary().find("counts rise: 2")) << check.summary();
}

TEST(WireRuleCheck, FragmentsOfOneSampleKeepTheirSizes) {
  WireRuleCheck check({});
  check.check(octets(dataFrag(1, 1, 4096, 10000, 4096)), to(7410));
  check.check(octets(dataFrag(2, 1, 4096, 10000, 4096)), to(7410));
  EXPECT_EQ(0, check.violations()) << check.summary();
  // Sound on its own: 2048 octets as fragment 2 of 5. Only the change from the remembered 4096
  // breaks a rule.
  check.check(octets(dataFrag(2, 1, 2048, 10000, 2048)), to(7410));
  EXPECT_EQ(1, check.violations()) << check.summary();
}

TEST(WireRuleCheck, TheTransportsPingIsNoRtpsMessageButNoFaultEither) {
  WireRuleCheck check({});
  const char ping[] = {'R', 'T', 'P', 'S', 2, 1, 0x0F, 1, 'Z', 'O', 'V', 'A', 'P', 'I', 'N', 'G'};
  check.check(std::vector<unsigned char>(ping, ping + sizeof ping), to(7410));
  EXPECT_EQ(0, check.violations()) << check.summary();
  // Cut to 12 octets it no longer matches the 16-octet ping, and it is too short for the 20-octet
  // RTPS header.
  check.check(std::vector<unsigned char>(ping, ping + 12), to(7410));
  EXPECT_EQ(1, check.violations()) << check.summary();
}

}  // namespace
}  // namespace korvane::test
