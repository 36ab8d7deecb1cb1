// Signed participant announcements received with authentication on: datagrams of a peer (this
// system's vendor id, so that its sample signature is read) go through the passive facade into the
// real detector, which deserializes the signature and hashes the sample; the plug-in's listener asks
// the participant whether each announcement may be used. Whether it was used shows in the
// participant's record of the peer: every announcement moves the peer's unicast port, and only an
// announcement that was used moves it there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "discovery/tests/spdp/spdp_reception_fixture.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_security.h"

using namespace spdptest;

namespace {

constexpr MIGRtpsGuidPrefix PEER = {0x01020304, 0x05060708, 0x090A0B0C};
constexpr uint32_t kNonce = 0x5A5A0001;
constexpr uint64_t kEpoch = 0x0000000200000010ull;
const PRESSecurityHandle kPeerIdentity = reinterpret_cast<PRESSecurityHandle>(0x1D);

// A participant with authentication on whose security suite answers the signature check; the
// participant's discovery is stateless when stateless_ is set before SetUp.
class SpdpSignatureCheckTest : public SpdpReceptionFixture {
 protected:
  SpdpSignatureCheckTest() {
    current_ = this;
    security_.forwarder = &suite_.table;
    security_.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x10C);
    security_.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x10D);
    security_.permissionsHandle = reinterpret_cast<PRESSecurityHandle>(0x10E);
    participantSecurity_ = &security_;
    suite_.table.verifyPrivateSignature = [](PRESParticipant *, const PRESSecurityOctets *data,
                                             const PRESSecurityOctets *signature, PRESSecurityHandle identity) {
      current_->verified_.push_back({std::string(reinterpret_cast<const char *>(data->bytes), data->length),
                                     std::string(reinterpret_cast<const char *>(signature->bytes), signature->length),
                                     identity});
      return current_->verdict_;
    };
  }
  ~SpdpSignatureCheckTest() override { current_ = nullptr; }

  void configure(DISCSimpleParticipantDiscoveryPluginProperty &) override {
    participant_->useStatelessParticipantDiscoveryReader = stateless_ ? 1 : 0;
    // The manager that the fixture made asks for signed announcements.
    ASSERT_EQ(1, manager_->participantDiscoverySampleSignatureRequired);
  }

  // An announcement of the peer from this system, on its own unicast port.
  static Announcement announcement(uint32_t sn, uint16_t port) {
    Announcement a;
    a.prefix = PEER;
    a.sn = sn;
    a.vendorId = MIG_RTPS_OWN_VENDOR_ID;
    a.unicastPort = port;
    return a;
  }
  static Announcement signedAnnouncement(uint32_t sn, uint16_t port, uint64_t epoch = kEpoch,
                                         uint32_t nonce = kNonce) {
    Announcement a = announcement(sn, port);
    a.signedSample = true;
    a.signatureEpoch = epoch;
    a.signatureNonce = nonce;
    a.signatureValue = "SIGNATURE-" + std::to_string(sn);
    return a;
  }

  // The participant's record of the peer; false when it has none.
  bool readPeer(PRESRemoteParticipantRW *rw) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &PEER) &&
                       REDACursor_copyReadWriteArea(c, nullptr, rw, static_cast<int>(sizeof *rw), 0, 0);
    REDACursor_finish(c);
    return found;
  }
  uint32_t peerPort() {
    PRESRemoteParticipantRW rw{};
    if (!readPeer(&rw) || rw.metatrafficUnicastLocator.count < 1) return 0;
    return rw.metatrafficUnicastLocator.locators[0].port;
  }
  // What the handshake would have left: the peer in the state, with its identity handle.
  void admitPeer(int32_t state) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, participant_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &PEER));
    auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(rw, nullptr);
    rw->security.state = state;
    rw->security.identityHandle = kPeerIdentity;
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }
  // The peer discovered by its first announcement, then admitted in the state.
  void discoverPeer(const Announcement &first, int32_t state) {
    verified_.clear();
    announce(first);
    ASSERT_EQ(first.unicastPort, peerPort()) << log_.text();
    EXPECT_TRUE(verified_.empty()) << "a participant without a record is not checked";
    admitPeer(state);
    log_.clear();
  }

  struct Verified {
    std::string data;
    std::string signature;
    PRESSecurityHandle identity;
  };
  static inline SpdpSignatureCheckTest *current_ = nullptr;
  korvane::test::RecordingSecurityForwarder suite_;
  PRESParticipantSecurity security_{};
  std::vector<Verified> verified_;
  int verdict_ = 1;
  bool stateless_ = false;
};

// The participant's signature checks as discovery reaches them: what the record was admitted with
// (its first announcement's nonce and the epoch of the last one used) against each new announcement.
TEST_F(SpdpSignatureCheckTest, EachAnnouncementIsCheckedAgainstWhatThePeerWasAdmittedWith) {
  struct Case {
    const char *name;
    bool firstSigned;        // the first announcement (it sets the nonce) signed with kNonce
    bool nextSigned;
    uint64_t nextEpoch;
    uint32_t nextNonce;
    int verdict;             // the suite's answer
    bool used;
    int verifications;
    const char *logged;
  };
  const Case cases[] = {
      {"nonce 0, unsigned", false, false, 0, 0, 1, true, 0, nullptr},
      {"nonce set, unsigned", true, false, 0, 0, 1, false, 0, "received empty participant discovery sample signature"},
      {"wrong nonce", true, true, kEpoch, kNonce + 1, 1, false, 0,
       "received participant discovery sample has an invalid nonce"},
      {"lower epoch", true, true, kEpoch - 1, kNonce, 1, false, 0,
       "received participant discovery sample has an invalid epoch"},
      {"equal epoch, verified", true, true, kEpoch, kNonce, 1, true, 1, nullptr},
      {"higher epoch, verified", true, true, kEpoch + 0x100000000ull, kNonce, 1, true, 1, nullptr},
      {"signature refused", true, true, kEpoch, kNonce, 0, false, 1, "verify signed discovery sample failed"},
  };
  uint32_t sn = 1;
  uint16_t port = 7500;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    discoverPeer(c.firstSigned ? signedAnnouncement(sn, port) : announcement(sn, port), PRES_SECURITY_STATE_AUTHORIZED);
    ++sn;
    verified_.clear();
    verdict_ = c.verdict;
    Announcement next = c.nextSigned ? signedAnnouncement(sn, port + 1, c.nextEpoch, c.nextNonce)
                                     : announcement(sn, port + 1);
    announce(next);
    EXPECT_EQ(c.used ? port + 1u : port, peerPort()) << log_.text();
    ASSERT_EQ(size_t(c.verifications), verified_.size());
    if (c.verifications == 1) {
      const Verified &v = verified_[0];
      EXPECT_EQ(next.signatureValue, v.signature);
      EXPECT_EQ(kPeerIdentity, v.identity);
      // Big-endian epoch, nonce and status info (0: alive), then the sample hash's digest.
      ASSERT_GT(v.data.size(), 16u);
      const unsigned char *d = reinterpret_cast<const unsigned char *>(v.data.data());
      uint64_t epoch = 0;
      for (int i = 0; i < 8; ++i) epoch = epoch << 8 | d[i];
      const uint32_t nonce = uint32_t(d[8]) << 24 | uint32_t(d[9]) << 16 | uint32_t(d[10]) << 8 | d[11];
      const uint32_t status = uint32_t(d[12]) << 24 | uint32_t(d[13]) << 16 | uint32_t(d[14]) << 8 | d[15];
      EXPECT_EQ(c.nextEpoch, epoch);
      EXPECT_EQ(kNonce, nonce);
      EXPECT_EQ(0u, status);
      EXPECT_EQ(32u, v.data.size()) << "and the 16 octets of the sample's hash";
      if (c.used) {
        // The record keeps the hash of the announcement it was last asserted from: this one.
        PRESRemoteParticipantRW rw{};
        ASSERT_TRUE(readPeer(&rw));
        ASSERT_TRUE(PRESSampleHash_isValid(&rw.sampleHash)) << "the detector hashes what it is to check";
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(rw.sampleHash.value), rw.sampleHash.length),
                  v.data.substr(16));
      }
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << log_.text();
    }
    PRESRemoteParticipantRW rw{};
    ASSERT_TRUE(readPeer(&rw));
    EXPECT_EQ(c.used && c.nextSigned ? c.nextEpoch : (c.firstSigned ? kEpoch : 0u), rw.epoch)
        << "only an announcement that was used moves the epoch";
    // The peer goes for the next case: a disposed announcement, checked with its status info.
    Announcement gone = c.firstSigned ? signedAnnouncement(++sn, port, rw.epoch) : announcement(++sn, port);
    gone.change = Change::Disposed;
    verified_.clear();
    verdict_ = 1;
    announce(gone);
    EXPECT_FALSE(knownToParticipant(PEER)) << log_.text();
    if (c.firstSigned) {
      ASSERT_EQ(1u, verified_.size());
      EXPECT_EQ(3, verified_[0].data[15]) << "a disposed announcement is signed with status info 3";
    }
    ++sn;
    port += 10;
  }
}

// Before admission nothing is checked: a peer still in the handshake (2) or admitted without
// authentication (5) is taken as it announces, and a new peer with a signed first announcement too.
TEST_F(SpdpSignatureCheckTest, APeerNotAdmittedByAuthenticationIsNotChecked) {
  for (int32_t state : {PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, PRES_SECURITY_STATE_UNAUTHENTICATED}) {
    SCOPED_TRACE(state);
    discoverPeer(signedAnnouncement(1, 7600), state);
    verified_.clear();
    announce(signedAnnouncement(2, 7601, kEpoch - 1, kNonce + 1));
    EXPECT_EQ(7601u, peerPort()) << log_.text();
    EXPECT_TRUE(verified_.empty());
    Announcement gone = announcement(3, 7601);
    gone.change = Change::Disposed;
    announce(gone);
    ASSERT_FALSE(knownToParticipant(PEER)) << log_.text();
  }
}

class SpdpStatelessSignatureCheckTest : public SpdpSignatureCheckTest {
 protected:
  SpdpStatelessSignatureCheckTest() { stateless_ = true; }
};

// With stateless participant discovery an announcement that repeats the last one used only stamps
// the peer's liveliness, and a peer in the handshake is not updated by discovery at all.
TEST_F(SpdpStatelessSignatureCheckTest, RepeatsOnlyStampLivelinessAndAHandshakeHoldsUpdates) {
  discoverPeer(signedAnnouncement(1, 7700), PRES_SECURITY_STATE_AUTHORIZED);
  PRESRemoteParticipantRW before{};
  ASSERT_TRUE(readPeer(&before));
  manual_.now.sec += 5;
  Announcement repeat = signedAnnouncement(2, 7700);
  repeat.signatureValue = signedAnnouncement(1, 7700).signatureValue;
  verified_.clear();
  announce(repeat);
  PRESRemoteParticipantRW after{};
  ASSERT_TRUE(readPeer(&after));
  EXPECT_TRUE(verified_.empty()) << "a repeat is not verified again";
  EXPECT_GT(after.autoLivelinessTs.sec, before.autoLivelinessTs.sec) << "the repeat stamps the peer's liveliness";
  EXPECT_EQ(1, PRESSampleHash_equals(&before.sampleHash, &after.sampleHash)) << "the repeat is the same sample";

  admitPeer(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS);
  announce(signedAnnouncement(3, 7701));
  EXPECT_EQ(7700u, peerPort()) << log_.text();
  EXPECT_TRUE(verified_.empty());
  EXPECT_TRUE(log_.contains("authentication is in progress, ignoring discovery update")) << log_.text();
}

}  // namespace
