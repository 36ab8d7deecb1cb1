#include "presentation/participant/security_channel_write_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/security_channel.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/participant/security_record_fixture.h"

namespace korvane::test {
namespace {

using Journal = std::vector<std::string>;

// A participant record with its remote participant table, a security channel whose writers are
// not there (so every send shows as the logged failure naming the message's class id), and an
// event generator that keeps the posts.
class SecurityChannelWriteEventTest : public SecurityRecordTest {
 protected:
  void SetUp() override {
    SecurityRecordTest::SetUp();
    if (HasFatalFailure()) return;
    handshake_ = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH, "REQ");
    request_ = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH_REQUEST, "AREQ");
    tokens_ = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS, "PTOK");
  }
  void TearDown() override {
    for (PRESSecurityChannelSample *s : {handshake_, request_, tokens_}) {
      PRESSecurityChannel_returnSample(channel_, s, 1, worker_);
    }
    SecurityRecordTest::TearDown();
  }

  // A remote participant whose primary (or secondary) record holds the test's messages; its
  // weak reference.
  REDAWeakReference insertRemote(int32_t state, int32_t resendHandshake, bool secondary = false) {
    PRESRemoteParticipantRO ro{};
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    PRESRemoteParticipantSecurity &s = secondary ? rw->secondarySecurity : rw->security;
    s.state = state;
    s.resendHandshake = resendHandshake;
    s.handshakeMessage = handshake_;
    s.authRequestMessage = request_;
    s.cryptoTokensMessage = tokens_;
    insert(me_->remoteParticipantCursorPerWorker, &remote_, &ro, rw.get());
    return weakReferenceOf(remote_);
  }
  REDAWeakReference weakReferenceOf(const MIGRtpsGuidPrefix &key) { return remoteParticipantWeakReference(key); }
  void removeRemote() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->remoteParticipantCursorPerWorker->_objectPerWorker));
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &remote_));
    ASSERT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
    REDACursor_finish(c);
  }
  // Posts through the function and fires the kept post once at now_; the listener's result.
  int32_t postAndFire(int32_t serviceId, const REDAWeakReference &wr, int isSecondary = 0, int cancel = 0) {
    generator_->posts.clear();
    EXPECT_EQ(1, PRESParticipant_writeOrChangeWriteEvent(me_.get(), serviceId, &destination_, &wr, nullptr, nullptr,
                                                         isSecondary, 0, cancel, worker_));
    EXPECT_EQ(1u, generator_->posts.size());
    if (generator_->posts.empty()) return -1;
    return fire(generator_->posts.back());
  }
  int32_t fire(RecordingGenerator::Post &post) {
    newTime_ = {-1, 0};
    return post.listener->onEvent(post.listener, &newTime_, &newSnooze_, &now_, &post.time, &post.snooze,
                                  &post.storage, worker_);
  }
  int sends(const char *classId) const {
    return log_.count(std::string("!security channel write ") + classId + " message");
  }

  PRESSecurityChannelSample *handshake_ = nullptr;
  PRESSecurityChannelSample *request_ = nullptr;
  PRESSecurityChannelSample *tokens_ = nullptr;
  const MIGRtpsGuidPrefix remote_{7, 8, 9};
  const MIGRtpsGuid destination_{{7, 8, 9}, 0x1C1};
  QEXNtpTime now_{100, 0x80000000u};
  QEXNtpTime newTime_{};
  QEXNtpTime newSnooze_{};
};

TEST_F(SecurityChannelWriteEventTest, APostingIsKeyedByRecordServiceAndSecondaryFlagAndTimedByItsKind) {
  const REDAWeakReference wr = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 1);
  clock_.now = {1000, 0xC0000000u};
  me_->authenticationRequestDelay = {5, 0x80000000u};
  ASSERT_EQ(1, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 1, &destination_, &wr, nullptr, nullptr, 1, 0, 0,
                                                       worker_));
  ASSERT_EQ(1, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 2, &destination_, &wr, nullptr, nullptr, 0, 0, 1,
                                                       worker_));
  ASSERT_EQ(2u, generator_->posts.size());
  const RecordingGenerator::Post &handshake = generator_->posts[0];
  EXPECT_EQ(&me_->securityChannelWriteListener.base, handshake.listener);
  EXPECT_EQ(24, handshake.length) << "weak reference, service id, secondary flag";
  EXPECT_EQ(PRES_SECURITY_CHANNEL_WRITE_EVENT_KEY_LENGTH, handshake.length);
  PRESSecurityChannelWriteEventStorage s{};
  std::memcpy(&s, &handshake.storage, sizeof s);
  EXPECT_EQ(0, std::memcmp(&wr, &s.remoteParticipantWR, sizeof wr));
  EXPECT_EQ(1, s.serviceId);
  EXPECT_EQ(1, s.isSecondary);
  EXPECT_EQ(1, s.resendPeriodSeconds);
  EXPECT_EQ(0, s.cancelled);
  EXPECT_EQ(0, handshake.time.sec) << "a handshake message is due at once";
  EXPECT_EQ(0u, handshake.time.frac);
  // The request waits for the delay, the fractions carrying into the seconds.
  const RecordingGenerator::Post &request = generator_->posts[1];
  EXPECT_EQ(1006, request.time.sec);
  EXPECT_EQ(0x40000000u, request.time.frac);
  std::memcpy(&s, &request.storage, sizeof s);
  EXPECT_EQ(1, s.cancelled);

  // An infinite delay: the first request is never due.
  me_->authenticationRequestDelay = {QEX_NTP_TIME_SEC_MAX, 0};
  ASSERT_EQ(1, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 2, &destination_, &wr, nullptr, nullptr, 0, 0, 0,
                                                       worker_));
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, generator_->posts.back().time.sec);
  EXPECT_EQ(QEX_NTP_TIME_FRAC_MAX, generator_->posts.back().time.frac);

  // A refused posting is the caller's failure.
  generator_->answer = 0;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 1, &destination_, &wr, nullptr, nullptr, 0, 0, 0,
                                                       worker_));
  EXPECT_TRUE(log_.contains("!add security channel write event")) << log_.text();
}

TEST_F(SecurityChannelWriteEventTest, AFiringSendsWhatTheRecordHoldsAndRepeatsOnlyWhileItAsks) {
  struct Case {
    const char *name;
    int32_t serviceId;
    int32_t state;
    int32_t resendHandshake;
    int cancel;
    const char *sentClassId;  // null: nothing sent
    int32_t repeats;
  };
  const Case cases[] = {
      {"handshake while resending", 1, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 1, 0, "dds.sec.auth", 1},
      {"handshake no longer resent", 1, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0, 0, nullptr, 0},
      {"request while in progress", 2, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0, 0, "com.qex.sec.auth.request", 1},
      {"request after authentication", 2, PRES_SECURITY_STATE_AUTHENTICATED, 0, 0, nullptr, 0},
      {"request cancelled", 2, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0, 1, nullptr, 0},
      {"participant tokens once", 3, PRES_SECURITY_STATE_AUTHENTICATED, 0, 0, "dds.sec.participant_crypto_tokens", 0},
      {"writer tokens: no sample", 4, PRES_SECURITY_STATE_AUTHENTICATED, 1, 0, nullptr, 0},
      {"reader tokens: no sample", 5, PRES_SECURITY_STATE_AUTHENTICATED, 1, 0, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const REDAWeakReference wr = insertRemote(c.state, c.resendHandshake);
    log_.clear();
    EXPECT_EQ(c.repeats, postAndFire(c.serviceId, wr, 0, c.cancel));
    for (const char *classId : {"dds.sec.auth", "com.qex.sec.auth.request", "dds.sec.participant_crypto_tokens"}) {
      const bool sent = c.sentClassId != nullptr && std::strcmp(classId, c.sentClassId) == 0;
      EXPECT_EQ(sent ? 1 : 0, sends(classId)) << classId << "\n" << log_.text();
    }
    if (c.repeats) {
      // One second after this firing's time, not after the planned one.
      EXPECT_EQ(now_.sec + 1, newTime_.sec);
      EXPECT_EQ(now_.frac, newTime_.frac);
      EXPECT_EQ(0, newSnooze_.sec);
    }
    removeRemote();
  }
}

TEST_F(SecurityChannelWriteEventTest, TheSecondaryRecordAndAGoneRecordAreHonoured) {
  // Only the secondary record resends: the primary one is read for a primary event.
  REDAWeakReference wr = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 1, true);
  log_.clear();
  EXPECT_EQ(0, postAndFire(1, wr, 0));
  EXPECT_EQ(0, sends("dds.sec.auth"));
  EXPECT_EQ(1, postAndFire(1, wr, 1));
  EXPECT_EQ(1, sends("dds.sec.auth"));

  // A removed remote participant ends its event quietly at its next firing.
  removeRemote();
  log_.clear();
  EXPECT_EQ(0, fire(generator_->posts.back()));
  EXPECT_EQ(0, sends("dds.sec.auth"));

  // An unknown service id ends the event with its message.
  wr = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 1);
  log_.clear();
  EXPECT_EQ(0, postAndFire(9, wr));
  EXPECT_TRUE(log_.contains("not supported serviceId 9 (UNKNOWN)")) << log_.text();
  removeRemote();
}

TEST_F(SecurityChannelWriteEventTest, AWriteAtOnceStampsTheAnswerWithTheReceivedIdentity) {
  PRESParticipantGenericMessage received{};
  received.messageIdentitySource = {{7, 8, 9}, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
  received.messageIdentitySequenceNumber = 12;
  log_.clear();
  // No writer is there, so the write fails, after the stamping.
  EXPECT_EQ(0, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 1, &destination_, nullptr, &received, handshake_, 0,
                                                       1, 0, worker_));
  EXPECT_EQ(1, sends("dds.sec.auth")) << log_.text();
  const TestGenericMessage *m = testMessageOf(handshake_);
  EXPECT_EQ(1, m->stampedCount);
  EXPECT_EQ(1, m->stamped.messageIdentitySequenceNumber);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&received.messageIdentitySource, &m->stamped.relatedMessageIdentitySource));
  EXPECT_EQ(12, m->stamped.relatedMessageIdentitySequenceNumber);
  EXPECT_TRUE(generator_->posts.empty());

  // Without meta data generation the sample keeps its identity (a repeated answer).
  EXPECT_EQ(0, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 1, &destination_, nullptr, nullptr, handshake_, 0,
                                                       0, 0, worker_));
  EXPECT_EQ(1, m->stampedCount);

  // A kind the channel cannot stamp, and the checks of a write at once.
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 6, &destination_, nullptr, nullptr, handshake_, 0,
                                                       1, 0, worker_));
  EXPECT_TRUE(log_.contains("!get sample metadata")) << log_.text();
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 1, nullptr, nullptr, nullptr, handshake_, 0, 0, 0,
                                                       worker_));
  EXPECT_TRUE(log_.contains("!precondition: destParticipantId == ((void *)0)")) << log_.text();
  EXPECT_EQ(0, PRESParticipant_writeOrChangeWriteEvent(me_.get(), 1, &destination_, nullptr, nullptr, nullptr, 0, 0, 0,
                                                       worker_));
  EXPECT_TRUE(log_.contains("!precondition: sample == ((void *)0)")) << log_.text();
}

}  // namespace
}  // namespace korvane::test
