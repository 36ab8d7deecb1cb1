// Participant announcements that are dropped, at the levels a participant logs by default (errors
// only): each kind of fault gives one line naming the fault and the sending participant, then at
// most one line every 10 s with the count, however many datagrams arrive; the parsers on the way
// write nothing of their own at that level. A full remote-participant table refuses new peers the
// same way, whichever of its three ceilings (the detector's, the plug-in manager's, the
// participant's) is reached, and each ceiling stays a setting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "discovery/tests/spdp/spdp_reception_fixture.h"

using namespace spdptest;

namespace {

constexpr MIGRtpsGuidPrefix PEER = {0x01020304, 0x05060708, 0x090A0B0C};
// How the drop lines name PEER's announcer.
const std::string PEER_ANNOUNCER = "writer 0x01020304,0x05060708,0x090A0B0C,0x000100C2 for reader 0x000100C7";

using ErrorsOnly = korvane::test::ErrorLevelsOnly;

// The octets of a datagram with the first match of `from` (at or after `after`) replaced by `to`.
std::vector<char> patched(std::vector<char> d, const std::vector<uint8_t> &from, const std::vector<uint8_t> &to,
                          size_t after = 0) {
  for (size_t i = after; i + from.size() <= d.size(); ++i) {
    if (std::equal(from.begin(), from.end(), d.begin() + static_cast<std::ptrdiff_t>(i),
                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
      for (size_t j = 0; j < to.size(); ++j) d[i + j] = static_cast<char>(to[j]);
      return d;
    }
  }
  ADD_FAILURE() << "pattern not found";
  return d;
}

class SpdpDroppedInputTest : public SpdpReceptionFixture {
 public:
  static Announcement announcement(const MIGRtpsGuidPrefix &prefix, bool keyHash = true) {
    Announcement a;
    a.prefix = prefix;
    a.keyHash = keyHash;
    a.leaseSeconds = 100;
    return a;
  }
  // PEER's announcement whose lease parameter (id 2, 8 octets) is replaced by a property list
  // (id 0x59) holding the octets given (a multiple of 4).
  std::vector<char> withPropertyList(const std::vector<uint8_t> &value) {
    const std::vector<char> d = datagramOf(announcement(PEER));
    const std::vector<uint8_t> lease = {0x02, 0x00, 0x08, 0x00};
    size_t at = 0;
    while (at + 4 <= d.size() && !std::equal(lease.begin(), lease.end(), d.begin() + static_cast<std::ptrdiff_t>(at),
                                              [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
      ++at;
    }
    EXPECT_LT(at + 12, d.size()) << "the lease parameter";
    std::vector<char> out(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(at));
    for (uint8_t o : {uint8_t(0x59), uint8_t(0), uint8_t(value.size()), uint8_t(value.size() >> 8)}) {
      out.push_back(static_cast<char>(o));
    }
    for (uint8_t o : value) out.push_back(static_cast<char>(o));
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(at + 12), d.end());
    // The DATA (behind the header and INFO_TS) changes its length with the value's.
    constexpr size_t lengthAt = 20 + 12 + 2;
    const uint16_t length = static_cast<uint16_t>(static_cast<uint8_t>(out[lengthAt]) |
                                                  static_cast<uint8_t>(out[lengthAt + 1]) << 8);
    const uint16_t grown = static_cast<uint16_t>(length + value.size() - 8);
    out[lengthAt] = static_cast<char>(grown);
    out[lengthAt + 1] = static_cast<char>(grown >> 8);
    return out;
  }

  using SpdpReceptionFixture::datagramOf;
  // Sends the datagram n times at the present time; the error lines they gave.
  std::vector<std::string> burst(const std::vector<char> &d, int n) {
    discLog_.clear();
    for (int i = 0; i < n; ++i) receive(d);
    return discLog_.all();
  }
};

struct Hostile {
  const char *name;
  std::function<std::vector<char>(SpdpDroppedInputTest &)> datagram;
  std::string line;  // the drop line, without its count
};

TEST_F(SpdpDroppedInputTest, EachKindOfBadAnnouncementGivesOneLineThenACount) {
  const std::vector<Hostile> table = {
      {"a parameter length of 0xFFFC, no key hash (the key is read from the list)",
       [](SpdpDroppedInputTest &t) {
         return patched(t.datagramOf(t.announcement(PEER, false)), {0x15, 0x00, 0x04, 0x00}, {0x15, 0x00, 0xFC, 0xFF});
       },
       "dropped DATA of " + PEER_ANNOUNCER + ": parameter length beyond the data"},
      {"a parameter length of 0xFFFC after the key hash",
       [](SpdpDroppedInputTest &t) {
         return patched(t.datagramOf(t.announcement(PEER)), {0x02, 0x00, 0x08, 0x00}, {0x02, 0x00, 0xFC, 0xFF});
       },
       "dropped DATA of " + PEER_ANNOUNCER + ": parameter length beyond the data"},
      {"a property list of 0x7FFFFFFF properties in 12 octets",
       [](SpdpDroppedInputTest &t) { return t.withPropertyList({0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0, 0, 'a', 'b', 'c', 0}); },
       "dropped DATA of " + PEER_ANNOUNCER + ": property list count runs past its parameter"},
      {"a property without its value",
       [](SpdpDroppedInputTest &t) { return t.withPropertyList({1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}); },
       "dropped DATA of " + PEER_ANNOUNCER + ": property string runs past its parameter"},
      {"an inline QoS parameter length of 0xFFFC",
       [](SpdpDroppedInputTest &t) {
         return patched(t.datagramOf(t.announcement(PEER)), {0x70, 0x00, 0x10, 0x00}, {0x70, 0x00, 0xFC, 0xFF});
       },
       "MIGInterpreter_parse:dropped DATA submessage from participant 0x01020304,0x05060708,0x090A0B0C: inline QoS "
       "runs past the submessage"},
  };
  for (const Hostile &h : table) {
    SCOPED_TRACE(h.name);
    // A period after the row before: two rows may name one fault.
    manual_.now.sec += 20;
    const std::vector<char> d = h.datagram(*this);
    std::vector<std::string> lines;
    {
      ErrorsOnly errors;
      lines = burst(d, 1000);
    }
    EXPECT_FALSE(discovered(PEER)) << "the announcement is dropped";
    ASSERT_EQ(1u, lines.size()) << discLog_.text();
    EXPECT_NE(std::string::npos, lines[0].find(h.line)) << lines[0];
    EXPECT_EQ(std::string::npos, lines[0].find(" times in the last")) << lines[0];

    manual_.now.sec += 10;
    {
      ErrorsOnly errors;
      lines = burst(d, 1);
    }
    ASSERT_EQ(1u, lines.size()) << discLog_.text();
    EXPECT_NE(std::string::npos, lines[0].find(h.line + " (1000 times in the last 10 s)")) << lines[0];
  }
  // The peer's well-formed announcement is taken after all of them.
  announce(announcement(PEER));
  EXPECT_TRUE(discovered(PEER)) << discLog_.text();
}

// A property list whose strings fill its parameter is read as before.
TEST_F(SpdpDroppedInputTest, AWellFormedPropertyListIsRead) {
  receive(withPropertyList({1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0, 2, 0, 0, 0, 'b', 0, 0, 0}));
  EXPECT_TRUE(discovered(PEER)) << discLog_.text();
}

}  // namespace

namespace {

// The three ceilings of the remote participants: the participant detector's instances (from the
// plug-in manager's remote participants when the plug-in is made), the plug-in manager's records
// and the participant's table (both settings that take effect at once).
enum class Ceiling { Detector, Manager, Participant };

class SpdpRefusalTest : public SpdpReceptionFixture, public ::testing::WithParamInterface<Ceiling> {
 protected:
  void SetUp() override {
    SpdpReceptionFixture::SetUp();
    // The detector keeps the ceiling it was made with; the manager takes any number from here on.
    if (GetParam() == Ceiling::Detector && manager_ != nullptr) {
      manager_->property.remoteParticipantAllocation.maximal = -1;
    }
  }
  void configure(DISCSimpleParticipantDiscoveryPluginProperty & /*p*/) override {
    if (GetParam() == Ceiling::Detector) manager_->property.remoteParticipantAllocation = {2, 2, -1};
  }
  void setCeiling(int32_t n) {
    if (GetParam() == Ceiling::Manager) manager_->property.remoteParticipantAllocation.maximal = n;
    if (GetParam() == Ceiling::Participant) participant_->_property.remoteParticipantTable.growth.maximal = n;
  }
  static MIGRtpsGuidPrefix peer(uint32_t n) { return {0x01020304, 0x05060708, n}; }
  void announcePeer(uint32_t n, uint32_t sn = 1) {
    Announcement a;
    a.prefix = peer(n);
    a.sn = sn;
    a.leaseSeconds = 100;
    announce(a);
  }
  // The text that names the refusal of peer 3.
  std::string refusal() const {
    switch (GetParam()) {
      case Ceiling::Detector:
        // The detector's instances are the participant table: the refusal says so.
        return "refused remote participant host=0x01020304, app=0x05060708, instance=0x00000003: the remote "
               "participant table holds its maximum of 2";
      case Ceiling::Manager:
        return "remote participant 0X1020304,0X5060708,0X3,0X1C1 dropped: remote participant maximum 2 reached";
      case Ceiling::Participant:
        return "refused remote participant host=0x01020304, app=0x05060708, instance=0x00000003: the remote "
               "participant table holds its maximum of 2";
    }
    return "";
  }
};

TEST_P(SpdpRefusalTest, ARefusedPeerIsLoggedOnceThenCountedAndTheCeilingIsASetting) {
  setCeiling(2);
  announcePeer(1);
  announcePeer(2);
  ASSERT_TRUE(discovered(peer(1)) && discovered(peer(2))) << discLog_.text();
  std::vector<std::string> lines;
  {
    ErrorsOnly errors;
    discLog_.clear();
    for (uint32_t sn = 1; sn <= 200; ++sn) announcePeer(3, sn);
    lines = discLog_.all();
  }
  EXPECT_FALSE(knownToParticipant(peer(3)));
  ASSERT_EQ(1u, lines.size()) << discLog_.text();
  EXPECT_NE(std::string::npos, lines[0].find(refusal())) << lines[0];
  EXPECT_EQ(std::string::npos, lines[0].find("times")) << lines[0];

  manual_.now.sec += 10;
  {
    ErrorsOnly errors;
    discLog_.clear();
    announcePeer(3, 201);
    lines = discLog_.all();
  }
  ASSERT_EQ(1u, lines.size()) << discLog_.text();
  EXPECT_NE(std::string::npos, lines[0].find(refusal() + " (200 times in the last 10 s)")) << lines[0];

  if (GetParam() != Ceiling::Detector) {
    setCeiling(3);
    announcePeer(3, 202);
    EXPECT_TRUE(knownToParticipant(peer(3))) << "a raised ceiling admits the peer\n" << discLog_.text();
  }
}

// A burst of new participants shorter than the period, with nothing after it: the participant's
// timed flush writes the count (at the second flush that sees it held) in the line of the first
// participant refused, not the last; and our own announcements, looped back at a full table, are
// neither refused nor counted.
TEST_P(SpdpRefusalTest, AShortBurstIsCountedByTheFlushNamingTheFirstSenderAndOurOwnIsNotCounted) {
  setCeiling(2);
  announcePeer(1);
  announcePeer(2);
  ASSERT_TRUE(discovered(peer(1)) && discovered(peer(2))) << discLog_.text();
  std::vector<std::string> lines;
  {
    ErrorsOnly errors;
    discLog_.clear();
    for (uint32_t n = 3; n <= 102; ++n) {
      announcePeer(n);
      if (n == 3) {
        // Our own announcement comes back between the refused ones.
        Announcement own;
        own.prefix = guid_.prefix;
        own.leaseSeconds = 100;
        for (int i = 0; i < 5; ++i) announce(own);
      }
    }
    manual_.now.sec += 3;
    EXPECT_EQ(0, PRESParticipant_flushDroppedInput(participant_, 0)) << "the first flush only marks the count";
    EXPECT_EQ(1, PRESParticipant_flushDroppedInput(participant_, 0));
    lines = discLog_.all();
  }
  ASSERT_EQ(2u, lines.size()) << discLog_.text();
  EXPECT_NE(std::string::npos, lines[0].find(refusal())) << lines[0];
  // Peer 4 is the first counted: 99 refusals, our own announcements not among them.
  std::string first = refusal();
  const std::string third = GetParam() == Ceiling::Manager ? "0X3,0X1C1" : "0x00000003";
  const std::string fourth = GetParam() == Ceiling::Manager ? "0X4,0X1C1" : "0x00000004";
  ASSERT_NE(std::string::npos, first.find(third));
  first.replace(first.find(third), third.size(), fourth);
  EXPECT_NE(std::string::npos, lines[1].find(first + " (99 times in the last 0 s)")) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(Ceilings, SpdpRefusalTest,
                         ::testing::Values(Ceiling::Detector, Ceiling::Manager, Ceiling::Participant),
                         [](const ::testing::TestParamInfo<Ceiling> &info) {
                           switch (info.param) {
                             case Ceiling::Detector:
                               return std::string("Detector");
                             case Ceiling::Manager:
                               return std::string("Manager");
                             case Ceiling::Participant:
                               return std::string("Participant");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
