/*
 * Runs the participant's checks of signed discovery samples, its checks of signed data and its
 * delivery of crypto tokens, against a real record table and a scripted security plug-in. A test
 * inserts remote participant records, calls one entry point and then looks at the return value,
 * the log and the calls the plug-in received. The plug-in's two slots reach the running fixture
 * through a static pointer, and their verdicts are fixture fields that a test can flip between
 * calls. A key holds one record at a time, so a test empties the table before it inserts the same
 * participant again.
 */
#include "presentation/participant/participant_crypto_tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "platform/sample_hash.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/values/sample_signature.h"

namespace korvane::test {
namespace {

// A participant record with security on whose forwarder scripts the two slots these checks call:
// the signature check (its verdict, and what it was handed) and the crypto tokens setter.
class ParticipantCryptoTokensTest : public ParticipantRecordTest {
 protected:
  // The base set-up comes first because it provides me_. A fatal failure inside it returns only
  // from the base function, so it is tested here before me_ is used.
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    if (HasFatalFailure()) return;
    current_ = this;
    // The participant keeps a pointer to the table inside fw_, so slots assigned or cleared later,
    // even in the middle of a test, take effect at the next call.
    me_->_security.forwarder = &fw_.table;
    me_->_security.localInterceptorHandle = reinterpret_cast<PRESSecurityHandle>(0x10C);
    // The slot is a plain function pointer, so the lambda cannot capture this; it finds the
    // fixture through current_, which therefore has to be set before any call.
    fw_.table.verifyPrivateSignature = [](PRESParticipant *, const PRESSecurityOctets *data,
                                          const PRESSecurityOctets *signature, PRESSecurityHandle identity) {
      // The octets are only pointers with a length. They are copied by length, which keeps zero
      // bytes inside the signed data and leaves the entry valid after the caller's buffer is gone.
      current_->verified.push_back({std::string(reinterpret_cast<const char *>(data->bytes), data->length),
                                    std::string(reinterpret_cast<const char *>(signature->bytes), signature->length),
                                    identity});
      return current_->signatureVerdict;
    };
    fw_.table.setRemoteParticipantInterceptorState = [](PRESParticipant *, PRESSecurityHandle local,
                                                        PRESSecurityHandle remote,
                                                        const PRESSecurityChannelSample *tokens) {
      // Just the pointer to the tokens is kept, so a test can check that the same sample was
      // handed through but must not read it from here.
      current_->tokensSet.push_back({local, remote, tokens});
      return current_->tokensVerdict;
    };
  }
  void TearDown() override {
    // The forwarder is detached before the base tear-down, so the base takes the participant down
    // without the scripted table.
    me_->_security.forwarder = nullptr;
    current_ = nullptr;
    ParticipantRecordTest::TearDown();
  }

  // The defaults describe a fully admitted participant: authorized, with both handles, epoch 10
  // and nonce 0. A test changes just the field it is about.
  struct Remote {
    int32_t state = PRES_SECURITY_STATE_AUTHORIZED;
    uint32_t nonce = 0;
    uint64_t epoch = 10;
    bool identity = true;
    bool interceptor = true;
    PRESSampleHash hash{};
  };
  // The nonce goes into the read-only area of the record and the rest into the read-write area.
  // Both security states start from the library default, and then only the primary one is changed.
  void insertRemote(const MIGRtpsGuidPrefix &key, const Remote &r) {
    PRESRemoteParticipantRO ro{};
    ro.nonce = r.nonce;
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->security.state = r.state;
    // The handle is a marker value to compare with what the plug-in receives, not the address of
    // an object. Null stands for a participant whose identity was never obtained.
    rw->security.identityHandle = r.identity ? reinterpret_cast<PRESSecurityHandle>(0x1D) : nullptr;
    rw->security.interceptorHandleNode = r.interceptor ? &node_ : nullptr;
    rw->epoch = r.epoch;
    rw->sampleHash = r.hash;
    insert(me_->remoteParticipantCursorPerWorker, &key, &ro, rw.get());
  }
  // Copies the record's read-write area out of the table. The checks are EXPECT and not ASSERT
  // because ASSERT cannot be used in a function that returns a value; this also means the cursor
  // is finished after a failed step.
  PRESRemoteParticipantRW readRemote(const MIGRtpsGuidPrefix &key) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->remoteParticipantCursorPerWorker->_objectPerWorker));
    PRESRemoteParticipantRW rw{};
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    EXPECT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &key));
    EXPECT_TRUE(REDACursor_copyReadWriteArea(c, nullptr, &rw, static_cast<int>(sizeof rw), 0, 0));
    REDACursor_finish(c);
    return rw;
  }
  // Walks the whole table and removes each record, holding the table lock for the walk. Callers
  // use it between cases so that the next insert of the same key starts from an empty table.
  void removeAll() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) REDACursor_removeRecord(c, nullptr, nullptr);
    REDACursor_finish(c);
  }
  static PRESSampleHash hashOf(const char *text) {
    PRESSampleHash h{};
    PRESSampleHash_compute(&h, text, static_cast<int>(std::strlen(text)));
    return h;
  }
  // The signature bytes are a fixed "SIG". The scripted plug-in does not judge them, so whether a
  // signature is accepted depends on signatureVerdict, while epoch and nonce are examined by the
  // participant itself.
  static PRESSampleSignature signatureOf(uint64_t epoch, uint32_t nonce) {
    PRESSampleSignature s{};
    s.epoch = epoch;
    s.nonce = nonce;
    s.length = 3;
    std::memcpy(s.value, "SIG", 3);
    return s;
  }
  // A null signature stands for an unsigned sample. The sender is fixed to remote_, so the record
  // inserted under that key is the one that decides.
  int verifyAnnouncement(const PRESSampleSignature *signature, const PRESSampleHash &hash, int32_t statusInfo = 0) {
    return PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI(me_.get(), &remote_, signature,
                                                                            statusInfo, &hash, worker_);
  }

  struct Verified {
    std::string data;
    std::string signature;
    PRESSecurityHandle identity;
  };
  struct TokensSet {
    PRESSecurityHandle local;
    PRESSecurityHandle remote;
    const PRESSecurityChannelSample *tokens;
  };
  // One pointer is enough because the tests of a process run one after another; SetUp and TearDown
  // bracket its validity.
  static inline ParticipantCryptoTokensTest *current_ = nullptr;
  RecordingSecurityForwarder fw_;
  // Entries pile up over a whole test unless it clears them, so the counts checked later include
  // earlier calls.
  std::vector<Verified> verified;
  std::vector<TokensSet> tokensSet;
  int signatureVerdict = 1;
  int tokensVerdict = 1;
  // Shared by all records that have a crypto handle. Its 0xC1 is the value the tokens test expects
  // as the remote handle.
  PRESRemoteParticipantInterceptorHandleNode node_{{}, reinterpret_cast<PRESSecurityHandle>(0xC1), {0}};
  const MIGRtpsGuidPrefix remote_{7, 8, 9};
};

// Each row builds a record, sends one announcement and compares the result, the number of plug-in
// calls and the log. The record always holds the hash of "announced"; a repeat carries that same
// hash, any other row the hash of "changed".
TEST_F(ParticipantCryptoTokensTest, AnnouncementsAreCheckedAgainstWhatTheParticipantWasAdmittedWith) {
  const PRESSampleHash known = hashOf("announced");
  const PRESSampleHash fresh = hashOf("changed");
  struct Case {
    const char *name;
    Remote remote;
    bool insert;
    bool signedSample;
    uint64_t epoch;
    uint32_t nonce;
    bool repeat;
    bool stateless;
    int expected;
    int verifications;
    // Null means that the row makes no claim about the log, not that the log must be empty.
    const char *logged;
  };
  Remote nonce0;
  Remote nonce5;
  nonce5.nonce = 5;
  // Copied from nonce5, so this row differs from the accepted ones in its state alone.
  Remote inHandshake = nonce5;
  inHandshake.state = PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
  Remote unauthenticated = nonce5;
  unauthenticated.state = PRES_SECURITY_STATE_UNAUTHENTICATED;
  // The plug-in is asked in just two rows, where the participant is authorized, the nonce is 5,
  // the epoch is at least 10 and the hash is new. Nonce 6 or epoch 9 is refused before any
  // signature work, and a repeat is settled by its hash.
  const Case cases[] = {
      {"no record", nonce5, false, false, 0, 0, false, false, 1, 0, nullptr},
      {"nonce 0, unsigned", nonce0, true, false, 0, 0, false, false, 1, 0, nullptr},
      {"nonce set, unsigned", nonce5, true, false, 0, 0, false, false, 0, 0,
       "received empty participant discovery sample signature"},
      {"wrong nonce", nonce5, true, true, 10, 6, false, false, 0, 0,
       "received participant discovery sample has an invalid nonce"},
      {"lower epoch", nonce5, true, true, 9, 5, false, false, 0, 0,
       "received participant discovery sample has an invalid epoch"},
      {"equal epoch, verified", nonce5, true, true, 10, 5, false, false, 1, 1, nullptr},
      {"higher epoch, verified", nonce5, true, true, 11, 5, false, false, 1, 1, nullptr},
      {"repeat, stateless discovery", nonce5, true, true, 10, 5, true, true, 0, 0, nullptr},
      {"repeat, stateful discovery", nonce5, true, true, 10, 5, true, false, 1, 0, nullptr},
      {"in handshake, stateless discovery", inHandshake, true, true, 10, 5, false, true, 0, 0,
       "authentication is in progress, ignoring discovery update"},
      {"in handshake, stateful discovery", inHandshake, true, true, 10, 5, false, false, 1, 0, nullptr},
      {"admitted unauthenticated", unauthenticated, true, true, 10, 5, false, false, 1, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Remote r = c.remote;
    r.hash = known;
    if (c.insert) insertRemote(remote_, r);
    me_->useStatelessParticipantDiscoveryReader = c.stateless ? 1 : 0;
    // A non-zero time makes a liveliness stamp distinguishable from the zero of a fresh record.
    clock_.now = {500, 0};
    verified.clear();
    log_.clear();
    const PRESSampleSignature signature = signatureOf(c.epoch, c.nonce);
    EXPECT_EQ(c.expected, verifyAnnouncement(c.signedSample ? &signature : nullptr, c.repeat ? known : fresh));
    EXPECT_EQ(size_t(c.verifications), verified.size());
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << log_.text();
    }
    if (c.insert) {
      const PRESRemoteParticipantRW after = readRemote(remote_);
      // The stateless repeat returns 0, so the sample goes no further, yet its record is stamped
      // with second 500. The stateful repeat returns 1 and the stamp stays 0.
      const bool stamped = c.repeat && c.stateless;
      EXPECT_EQ(stamped ? 500 : 0, after.autoLivelinessTs.sec) << "liveliness stamped only by a stateless repeat";
      // The row with epoch 11 matters most here: it is accepted, but the record still says 10, so
      // storing the newer epoch is left to the caller.
      EXPECT_EQ(10u, after.epoch) << "the check stores no epoch";
    }
    removeAll();
  }
}

TEST_F(ParticipantCryptoTokensTest, TheSignatureCoversEpochNonceStatusAndHashAndItsRefusalDropsTheSample) {
  Remote r;
  r.nonce = 0x01020304;
  r.hash = hashOf("announced");
  insertRemote(remote_, r);
  const PRESSampleHash fresh = hashOf("changed");
  // The two halves of the epoch differ, 10 above 11, so a swap of words or bytes would show in the
  // signed data. The nonce equals the record's and the epoch is above its 10, which lets the
  // sample reach the plug-in.
  const PRESSampleSignature signature = signatureOf(0x0000000A0000000Bull, 0x01020304);
  EXPECT_EQ(1, verifyAnnouncement(&signature, fresh, 2));
  ASSERT_EQ(1u, verified.size());
  // The signed bytes are big-endian: eight of epoch, four of nonce, four of status (2 here), then
  // the 16 of the hash, 32 in all. The length 16 is given explicitly because the literal starts
  // with a zero byte and would otherwise end there.
  std::string expected("\x00\x00\x00\x0A\x00\x00\x00\x0B\x01\x02\x03\x04\x00\x00\x00\x02", 16);
  expected.append(reinterpret_cast<const char *>(fresh.value), 16);
  EXPECT_EQ(expected, verified[0].data);
  EXPECT_EQ("SIG", verified[0].signature);
  EXPECT_EQ(reinterpret_cast<PRESSecurityHandle>(0x1D), verified[0].identity);

  // The same sample is sent again and still reaches the plug-in. Had the first call stored the new
  // hash in the record, this one would count as a repeat and skip the signature.
  signatureVerdict = 0;
  log_.clear();
  EXPECT_EQ(0, verifyAnnouncement(&signature, fresh));
  EXPECT_TRUE(log_.contains("!security function verify_private_signature")) << log_.text();
  EXPECT_TRUE(log_.contains("verify signed discovery sample failed")) << log_.text();
}

TEST_F(ParticipantCryptoTokensTest, SignedDataIsVerifiedOnlyForAnAuthenticatedParticipant) {
  const PRESSecurityOctets data{4, reinterpret_cast<const uint8_t *>("DATA")};
  const PRESSecurityOctets signature{3, reinterpret_cast<const uint8_t *>("SIG")};
  // Looks the record up anew on every call, so a changed record, verdict or slot is seen by the
  // next check().
  auto check = [&] {
    return PRESParticipant_verifyRemoteParticipantSignedDataI(me_.get(), &remote_, &data, &signature, worker_);
  };
  EXPECT_EQ(0, check()) << "no record";
  // A participant still in the handshake, failed, or admitted without authentication has no
  // identity to check against: its data is not verified.
  for (int32_t state : {PRES_SECURITY_STATE_AUTHENTICATION_FAILED, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS,
                        PRES_SECURITY_STATE_UNAUTHENTICATED, PRES_SECURITY_STATE_NOT_AUTHORIZED}) {
    Remote r;
    r.state = state;
    insertRemote(remote_, r);
    EXPECT_EQ(0, check()) << "state " << state;
    removeAll();
  }
  // Covers the call without a record and the four states above: they were refused by the
  // participant itself, not by the plug-in, whose verdict was still 1.
  EXPECT_TRUE(verified.empty());
  for (int32_t state : {PRES_SECURITY_STATE_AUTHENTICATED, PRES_SECURITY_STATE_AUTHORIZED}) {
    Remote r;
    r.state = state;
    insertRemote(remote_, r);
    signatureVerdict = 1;
    EXPECT_EQ(1, check()) << "state " << state;
    // The record stays as it was and just the verdict changes, so the 0 that follows comes from
    // the plug-in's refusal.
    signatureVerdict = 0;
    log_.clear();
    EXPECT_EQ(0, check()) << "state " << state;
    EXPECT_TRUE(log_.contains("!verify signed data")) << log_.text();
    removeAll();
  }
  // Two states with two verdicts each make four calls. The assertion is fatal because the next
  // line indexes the vector.
  ASSERT_EQ(4u, verified.size());
  EXPECT_EQ("DATA", verified[0].data);

  // A record without an identity handle never verifies, and the plug-in is not asked.
  Remote noIdentity;
  noIdentity.identity = false;
  insertRemote(remote_, noIdentity);
  // With the verdict back at 1, a refusal can no longer be blamed on the plug-in.
  signatureVerdict = 1;
  log_.clear();
  EXPECT_EQ(0, check());
  EXPECT_TRUE(log_.contains("identity is not available for remote participant")) << log_.text();
  EXPECT_EQ(4u, verified.size());
  // A suite without the signature check refuses the data.
  fw_.table.verifyPrivateSignature = nullptr;
  // The record without an identity has to go first; otherwise its missing handle could explain the
  // refusal instead of the missing slot.
  removeAll();
  insertRemote(remote_, Remote{});
  EXPECT_EQ(0, check());
}

TEST_F(ParticipantCryptoTokensTest, TokensGoToTheSendersCryptoHandleOnlyWhenMeantForThisParticipant) {
  // Any object's address will do as a sample, since the scripted setter stores the pointer without
  // reading it.
  int sampleObject = 0;
  const auto *tokens = reinterpret_cast<const PRESSecurityChannelSample *>(&sampleObject);
  PRESParticipantGenericMessage meta{};
  // The prefix of the message source is the key under which the sender's record is looked up.
  meta.messageIdentitySource = {remote_, 0xFF0202C3};
  insertRemote(remote_, Remote{});
  Remote unregistered;
  unregistered.interceptor = false;
  const MIGRtpsGuidPrefix other{4, 5, 6};
  insertRemote(other, unregistered);

  // Addressed to nobody in particular, then to this participant: applied both times.
  PRESParticipant_processParticipantCryptoTokens(me_.get(), &meta, tokens, worker_);
  // The prefix 1, 2, 3 is that of the fixture's own participant, which is why this call is applied
  // while 4, 5, 6 below is not.
  meta.destinationParticipantGuid = {{1, 2, 3}, 0x1C1};
  PRESParticipant_processParticipantCryptoTokens(me_.get(), &meta, tokens, worker_);
  // Both calls have to arrive. The entries pair the local handle from SetUp with the 0xC1 of the
  // sender's node.
  ASSERT_EQ(2u, tokensSet.size());
  EXPECT_EQ(reinterpret_cast<PRESSecurityHandle>(0x10C), tokensSet[0].local);
  EXPECT_EQ(reinterpret_cast<PRESSecurityHandle>(0xC1), tokensSet[0].remote);
  EXPECT_EQ(tokens, tokensSet[0].tokens);

  // Addressed to another participant: dropped.
  meta.destinationParticipantGuid = {{4, 5, 6}, 0x1C1};
  log_.clear();
  PRESParticipant_processParticipantCryptoTokens(me_.get(), &meta, tokens, worker_);
  EXPECT_EQ(2u, tokensSet.size());
  EXPECT_TRUE(log_.contains("ignoring crypto tokens addressed to another participant")) << log_.text();

  // From a participant without a crypto handle, or without a record: dropped with their lines.
  meta.destinationParticipantGuid = {};
  // The destination was cleared just before, so from here on the sender is the only possible
  // reason for a drop.
  meta.messageIdentitySource.prefix = other;
  log_.clear();
  PRESParticipant_processParticipantCryptoTokens(me_.get(), &meta, tokens, worker_);
  EXPECT_TRUE(log_.contains("received crypto tokens from unregistered participant")) << log_.text();
  meta.messageIdentitySource.prefix = {9, 9, 9};
  log_.clear();
  PRESParticipant_processParticipantCryptoTokens(me_.get(), &meta, tokens, worker_);
  EXPECT_TRUE(log_.contains("!goto key remoteParticipant")) << log_.text();
  // Still the two entries from the start: neither sender problem let the tokens reach the plug-in.
  EXPECT_EQ(2u, tokensSet.size());

  // The plug-in's refusal is logged.
  meta.messageIdentitySource.prefix = remote_;
  // The sender is the good one again and the destination is empty, so the plug-in is asked, and
  // its refusal shows in the log.
  tokensVerdict = 0;
  log_.clear();
  PRESParticipant_processParticipantCryptoTokens(me_.get(), &meta, tokens, worker_);
  EXPECT_TRUE(log_.contains("!security function set remote participant crypto tokens")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
