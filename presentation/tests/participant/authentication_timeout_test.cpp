#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/cursor.h"
#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/tests/participant/security_record_fixture.h"

namespace korvane::test {
namespace {

// A participant record with its remote participant table and an event generator that keeps the
// posts; the tests fire the kept time-out by hand.
class AuthenticationTimeoutTest : public SecurityRecordTest {
 protected:
  AuthenticationTimeoutTest() { withChannel_ = false; }
  void SetUp() override {
    SecurityRecordTest::SetUp();
    if (HasFatalFailure()) return;
    me_->authenticationTimeout = {2, 0};
  }
  REDAWeakReference insertRemote(int32_t primaryState, int32_t secondaryState) {
    PRESRemoteParticipantRO ro{};
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    rw->security = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->secondarySecurity = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
    rw->security.state = primaryState;
    rw->security.resendHandshake = 1;
    rw->secondarySecurity.state = secondaryState;
    rw->secondarySecurity.resendHandshake = 1;
    insert(me_->remoteParticipantCursorPerWorker, &remote_, &ro, rw.get());
    return remoteParticipantWeakReference(remote_);
  }
  // The record's read-write area, or nothing when the record is gone.
  std::unique_ptr<PRESRemoteParticipantRW> readRemote() { return readRemoteParticipant(remote_); }
  void removeRemote() { removeRemoteParticipants(&remote_); }
  int32_t postAndFire(const REDAWeakReference &wr, int allowUnauthenticated, int isSecondary) {
    generator_->posts.clear();
    EXPECT_EQ(1, PRESParticipant_postCheckAuthenticationTimeoutEvent(me_.get(), &wr, allowUnauthenticated,
                                                                     isSecondary, worker_));
    if (generator_->posts.size() != 1u) return -1;
    RecordingGenerator::Post &p = generator_->posts.back();
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime now{200, 0};
    return p.listener->onEvent(p.listener, &newTime, &newSnooze, &now, &p.time, &p.snooze, &p.storage, worker_);
  }

  const MIGRtpsGuidPrefix remote_{7, 8, 9};
};

TEST_F(AuthenticationTimeoutTest, TheTimeOutIsKeyedByRecordAndSecondaryFlagAndDueAfterTheTimeout) {
  const REDAWeakReference wr = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0);
  clock_.now = {1000, 0xC0000000u};
  me_->authenticationTimeout = {60, 0x80000000u};
  ASSERT_EQ(1, PRESParticipant_postCheckAuthenticationTimeoutEvent(me_.get(), &wr, 1, 0, worker_));
  ASSERT_EQ(1u, generator_->posts.size());
  const RecordingGenerator::Post &p = generator_->posts[0];
  EXPECT_EQ(&me_->checkAuthenticationInProgressListener.base, p.listener);
  EXPECT_EQ(static_cast<int32_t>(sizeof(REDAWeakReference) + sizeof(int32_t)), p.length)
      << "weak reference and secondary flag";
  EXPECT_EQ(1061, p.time.sec);
  EXPECT_EQ(0x40000000u, p.time.frac);
  PRESCheckAuthenticationEventStorage s{};
  std::memcpy(&s, &p.storage, sizeof s);
  EXPECT_EQ(0, std::memcmp(&wr, &s.remoteParticipantWR, sizeof wr));
  EXPECT_EQ(0, s.isSecondary);
  EXPECT_EQ(1, s.allowUnauthenticatedOnTimeout);

  me_->authenticationTimeout = {QEX_NTP_TIME_SEC_MAX, 0};
  ASSERT_EQ(1, PRESParticipant_postCheckAuthenticationTimeoutEvent(me_.get(), &wr, 0, 1, worker_));
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, generator_->posts.back().time.sec);
  EXPECT_EQ(QEX_NTP_TIME_FRAC_MAX, generator_->posts.back().time.frac);

  generator_->answer = 0;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_postCheckAuthenticationTimeoutEvent(me_.get(), &wr, 0, 0, worker_));
  EXPECT_TRUE(log_.contains("!add check authentication in progress event")) << log_.text();
  removeRemote();
}

TEST_F(AuthenticationTimeoutTest, AnAttemptStillRunningAtTheTimeOutEndsByItsRecord) {
  // A primary attempt still in the handshake or failed: the participant is removed.
  for (int32_t state : {PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, PRES_SECURITY_STATE_AUTHENTICATION_FAILED}) {
    const REDAWeakReference wr = insertRemote(state, 0);
    log_.clear();
    EXPECT_EQ(0, postAndFire(wr, 0, 0));
    EXPECT_EQ(nullptr, readRemote()) << "state " << state << "\n" << log_.text();
    EXPECT_TRUE(log_.contains("removing remote participant")) << log_.text();
    removeRemote();
  }

  // With unauthenticated participants allowed, the primary attempt admits it unauthenticated.
  REDAWeakReference admitted = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0);
  log_.clear();
  EXPECT_EQ(0, postAndFire(admitted, 1, 0));
  std::unique_ptr<PRESRemoteParticipantRW> after = readRemote();
  ASSERT_NE(nullptr, after) << log_.text();
  EXPECT_EQ(PRES_SECURITY_STATE_UNAUTHENTICATED, after->security.state);
  EXPECT_EQ(0, after->security.resendHandshake);
  EXPECT_FALSE(log_.contains("removing remote participant")) << log_.text();
  removeRemote();

  // A secondary attempt is only dropped: its record goes back to zero, the primary stays.
  REDAWeakReference wr = insertRemote(PRES_SECURITY_STATE_AUTHORIZED, PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS);
  log_.clear();
  EXPECT_EQ(0, postAndFire(wr, 1, 1));
  std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
  ASSERT_NE(nullptr, rw);
  EXPECT_EQ(0, rw->secondarySecurity.state);
  EXPECT_EQ(0, rw->secondarySecurity.resendHandshake);
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, rw->security.state);
  EXPECT_FALSE(log_.contains("removing remote participant")) << log_.text();
  removeRemote();

  // An attempt that succeeded stops re-sending; an untouched record is left alone.
  for (int32_t state : {PRES_SECURITY_STATE_AUTHENTICATED, PRES_SECURITY_STATE_UNAUTHENTICATED,
                        PRES_SECURITY_STATE_AUTHORIZED, 0}) {
    wr = insertRemote(state, 0);
    EXPECT_EQ(0, postAndFire(wr, 0, 0));
    rw = readRemote();
    ASSERT_NE(nullptr, rw) << "state " << state;
    EXPECT_EQ(state, rw->security.state);
    EXPECT_EQ(state == 0 ? 1 : 0, rw->security.resendHandshake) << "state " << state;
    removeRemote();
  }

  // States no attempt can leave at its time-out are reported, and the record kept.
  for (int32_t state : {PRES_SECURITY_STATE_TRUST_MISMATCH, PRES_SECURITY_STATE_NOT_AUTHORIZED, 8}) {
    wr = insertRemote(state, 0);
    log_.clear();
    EXPECT_EQ(0, postAndFire(wr, 0, 0));
    EXPECT_TRUE(log_.contains("unexpected remote participant security status")) << log_.text();
    EXPECT_NE(nullptr, readRemote());
    removeRemote();
  }

  // A participant removed meanwhile: the time-out does nothing.
  wr = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0);
  removeRemote();
  log_.clear();
  EXPECT_EQ(0, postAndFire(wr, 0, 0));
  EXPECT_FALSE(log_.contains("removing remote participant")) << log_.text();
}

// Runs a step when a log line holds a text: the step lands between what the code logs and what it
// does next. The capture goes on receiving every line.
class StepOnLogLine {
 public:
  StepOnLogLine(std::string text, std::function<void()> step) {
    text_ = std::move(text);
    step_ = std::move(step);
    forward_ = QEXLog_getOutputFunction();
    forwardPrint_ = QEXLog_getPrintFunction();
    QEXLog_setOutputFunction(&output);
    QEXLog_setPrintFunction(&print);
  }
  ~StepOnLogLine() {
    QEXLog_setOutputFunction(forward_);
    QEXLog_setPrintFunction(forwardPrint_);
    step_ = nullptr;
  }
  StepOnLogLine(const StepOnLogLine &) = delete;
  StepOnLogLine &operator=(const StepOnLogLine &) = delete;

 private:
  static void maybeStep(const char *line) {
    if (step_ && line != nullptr && std::string(line).find(text_) != std::string::npos) {
      const std::function<void()> step = std::move(step_);
      step_ = nullptr;
      step();
    }
  }
  static int output(const char *line) {
    const int r = forward_ != nullptr ? forward_(line) : 0;
    maybeStep(line);
    return r;
  }
  static int print(const char *line) {
    const int r = forwardPrint_ != nullptr ? forwardPrint_(line) : 0;
    maybeStep(line);
    return r;
  }
  static inline std::string text_;
  static inline std::function<void()> step_;
  static inline QEXLogOutputFunction forward_ = nullptr;
  static inline QEXLogOutputFunction forwardPrint_ = nullptr;
};

// The time-out finds the attempt unfinished and decides to remove the participant; the handshake
// completes just then (its last message was being processed). The participant that has just
// authenticated stays: the time-out decides again before it removes anything.
TEST_F(AuthenticationTimeoutTest, AnAttemptThatSucceedsAsTheTimeOutFiresKeepsItsParticipant) {
  for (int32_t succeeded : {PRES_SECURITY_STATE_AUTHENTICATED, PRES_SECURITY_STATE_AUTHORIZED}) {
    SCOPED_TRACE(succeeded);
    const REDAWeakReference wr = insertRemote(PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS, 0);
    log_.clear();
    int32_t result = -1;
    {
      StepOnLogLine completes("removing remote participant", [&] {
        modifyRemoteParticipant(remote_, [&](PRESRemoteParticipantRW *rw) { rw->security.state = succeeded; });
      });
      result = postAndFire(wr, 0, 0);
    }
    EXPECT_EQ(0, result);
    std::unique_ptr<PRESRemoteParticipantRW> rw = readRemote();
    ASSERT_NE(nullptr, rw) << log_.text();
    EXPECT_EQ(succeeded, rw->security.state);
    EXPECT_FALSE(log_.contains("!remove")) << log_.text();
    removeRemote();
  }
}

}  // namespace
}  // namespace korvane::test
