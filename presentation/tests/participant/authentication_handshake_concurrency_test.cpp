// The handshake message of a remote participant replaced while its resend event sends it: two
// whole participants on UDPv4 loopback, A and B, with the built-in channels of the harness. A
// holds B in the handshake (state 2, A began); one thread hands A 10,000 handshake messages of B,
// each answered with a new message that takes the place of the record's message (the old one goes
// back to the security channel), while A's event thread and a second thread fire the record's
// resend event, which sends whatever message the record holds. A returned sample is marked when it
// goes back, so B would receive the mark, or a message whose text and identity do not belong
// together, if a send ever read a sample after its return.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/worker.h"
#include "platform/sample_hash.h"
#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/secure_builtin_endpoints.h"
#include "presentation/participant/security_channel.h"
#include "presentation/participant/security_channel_write_event.h"
#include "presentation/reader/sample_info.h"
#include "presentation/tests/fixtures/builtin_channels.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/received_sample_info.h"
#include "presentation/tests/fixtures/scripted_security_suite.h"

namespace korvane::test {
namespace {

constexpr int kRounds = 10000;
constexpr const char *kReturnedMark = "RETURNED";

// The forwarder's own sample release, which the test's release wraps with the mark.
void (*g_deleteSample)(const char *, int32_t, void *, void *) = nullptr;

class AuthenticationHandshakeRace : public ParticipantPairTest {
 protected:
  void SetUp() override {
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    for (auto [side, channels] : {std::pair{&a_, &channelsA_}, std::pair{&b_, &channelsB_}}) {
      channels->create(side->participant, side->service, kPairServiceId, worker_);
      ASSERT_FALSE(HasFatalFailure()) << side->name << "\n" << log_.text();
      channels->enable();
      ASSERT_FALSE(HasFatalFailure()) << side->name << "\n" << log_.text();
    }
  }
  void TearDown() override {
    wakeParticipants();
    if (g_deleteSample != nullptr) {
      channelsA_.forwarder().record.deleteSample = g_deleteSample;
      g_deleteSample = nullptr;
    }
    channelsA_.destroy();
    channelsB_.destroy();
    ParticipantPairTest::TearDown();
  }

  REDACursor *cursorOf(PRESParticipant *p) {
    return static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, p->remoteParticipantCursorPerWorker->_objectPerWorker));
  }
  // Opens A's record of B for modification and hands its read-write area and weak reference to f.
  template <typename F>
  void modifyRecordOfB(F f) {
    REDACursor *c = cursorOf(a_.participant);
    ASSERT_TRUE(REDACursor_start(c, nullptr));
    ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
    ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &b_.guid.prefix));
    REDAWeakReference wr{};
    ASSERT_TRUE(REDACursor_getWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(rw, wr);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
  }

  // The two participants known to each other, A's stateless writer matched with B's reader (best
  // effort: sent until one arrives), B recording what arrives.
  void connect() {
    channelsB_.setDispatching(false, true);
    assertParticipantsToEachOther();
    if (HasFatalFailure()) return;
    assertAuthenticationEndpoints();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntil([&] {
      if (channelsB_.dispatchCount() > 0) return true;
      channelsA_.sendThroughChannel(PRES_SECURITY_CHANNEL_AUTH, "PING", b_.guid.prefix);
      return false;
    })) << log_.text();
  }
  // A authenticates B through the suite: B's record in the handshake, A began with "REQ" (stamped
  // by A's stateless writer). A was made without security: the suite and the sample-hash pool are
  // put in place here.
  void startHandshakeOnA() {
    PRESParticipant *a = a_.participant;
    PRESSecurityChannel *channel = a->_securityState.channel.load();
    ASSERT_NE(nullptr, channel);
    a->_security.forwarder = &suite_.table;
    a->_security.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x10D);
    const REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    ASSERT_EQ(nullptr, a->sampleHashPool) << "A was made without security";
    a->sampleHashPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(PRESSampleHashNode)),
                                               static_cast<int32_t>(alignof(PRESSampleHashNode)), &pool);
    PRESSecurityChannelSample *request = PRESSecurityChannel_getSample(channel, PRES_SECURITY_CHANNEL_AUTH, "REQ");
    ASSERT_NE(nullptr, request);
    ASSERT_EQ(1, PRESSecurityChannel_generateSampleMetaData(channel, PRES_SECURITY_CHANNEL_AUTH, request, nullptr));
    modifyRecordOfB([&](PRESRemoteParticipantRW *rw, const REDAWeakReference &w) {
      wrOfB_ = w;
      rw->security.state = PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
      rw->security.identityHandle = reinterpret_cast<PRESSecurityHandle>(0x1D);
      rw->security.handshakeHandle = reinterpret_cast<PRESSecurityHandle>(0x45);
      rw->security.handshakeMessage = request;
      rw->security.resendHandshake = 1;
      rw->security.remoteParticipantWR = w;
    });
  }
  // A's record of B gives back everything it holds; a resend event ends at its next firing.
  void endHandshakeOnA() {
    PRESParticipant *a = a_.participant;
    modifyRecordOfB([&](PRESRemoteParticipantRW *rw, const REDAWeakReference &) {
      rw->security.identityHandle = nullptr;  // the test's own
      if (rw->security.handshakeHandle == reinterpret_cast<PRESSecurityHandle>(0x45)) {
        rw->security.handshakeHandle = nullptr;
      }
      EXPECT_EQ(1, PRESParticipant_finalizeRemoteParticipantSecurity(a, &rw->security));
      PRESSampleHashList_finalize(&rw->sampleHashList, a->sampleHashPool);
    });
    a->_security.forwarder = nullptr;
    a->_security.identityHandle = nullptr;
    EXPECT_TRUE(suite_.outstandingHandles().empty()) << "a handle the suite gave is still out";
  }
  // A handshake message of B as A's stateless reader hands it on: its text, its identity numbered
  // sn from B's stateless writer, the hash of its text and B's writer as the sender.
  struct Received {
    TestGenericMessage sample{};
    PRESParticipantGenericMessage meta{};
    PRESSampleInfo info{};
  };
  Received fromB(const std::string &text, int64_t sn) const {
    Received r;
    std::snprintf(r.sample.data, sizeof r.sample.data, "%s", text.c_str());
    r.meta.messageIdentitySource = {b_.guid.prefix, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
    r.meta.messageIdentitySequenceNumber = sn;
    r.info = receivedSampleInfo(r.meta.messageIdentitySource);
    PRESSampleHash_compute(&r.info.sample_hash, r.sample.data, static_cast<int>(std::strlen(r.sample.data)));
    return r;
  }
  void handshakeOnA(const Received &r, REDAWorker *worker) {
    PRESParticipant_processHandshake(a_.participant, &r.info, &r.meta,
                                     reinterpret_cast<const PRESSecurityChannelSample *>(&r.sample), worker);
  }
  std::vector<BuiltinChannelDispatch> receivedByB(const std::string &text) {
    std::vector<BuiltinChannelDispatch> out;
    for (const BuiltinChannelDispatch &d : channelsB_.dispatches()) {
      if (d.data == text) out.push_back(d);
    }
    return out;
  }

  BuiltinChannels channelsA_, channelsB_;
  ScriptedSecuritySuite suite_;
  REDAWeakReference wrOfB_{};
};

// The final answer is written at once, never by the event; a repetition of the message it answered
// never reaches the plug-in and gets the same final message again, with its first identity.
TEST_F(AuthenticationHandshakeRace, ARepeatedMessageGetsTheFinalAnswerAgainWithItsIdentity) {
  connect();
  if (HasFatalFailure()) return;
  startHandshakeOnA();
  if (HasFatalFailure()) return;
  suite_.script("processHandshake", {{.result = PRES_VALIDATION_OK_FINAL_MESSAGE, .message = "FIN"}});
  // A has no crypto-handle pool (it was made without security): no interceptor handle.
  suite_.setDefault("getAuthenticatedRemoteParticipantSecurityState", {.result = 1, .interceptorHandle = false});
  const Received rep = fromB("REP", 5);
  handshakeOnA(rep, worker_);
  ASSERT_TRUE(waitUntil([&] { return !receivedByB("FIN").empty(); })) << log_.text();
  handshakeOnA(rep, worker_);
  ASSERT_TRUE(waitUntil([&] { return receivedByB("FIN").size() >= 2; })) << log_.text();
  EXPECT_EQ(1, suite_.count("processHandshake")) << "the repetition never reaches the plug-in";
  const std::vector<BuiltinChannelDispatch> fin = receivedByB("FIN");
  ASSERT_EQ(2u, fin.size());
  EXPECT_EQ(fin[0].message.messageIdentitySequenceNumber, fin[1].message.messageIdentitySequenceNumber)
      << "the same message identity";
  EXPECT_EQ(0, MIGRtpsGuid_compare(&fin[0].message.messageIdentitySource, &fin[1].message.messageIdentitySource));
  for (const BuiltinChannelDispatch &d : fin) {
    EXPECT_EQ(5, d.message.relatedMessageIdentitySequenceNumber) << "related to the message it answers";
  }
  REDACursor *c = cursorOf(a_.participant);
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &b_.guid.prefix));
  PRESRemoteParticipantSecurity security{};
  ASSERT_TRUE(REDACursor_copyReadWriteArea(c, nullptr, &security, static_cast<int>(sizeof security),
                                           static_cast<int>(offsetof(PRESRemoteParticipantRW, security)), 0));
  REDACursor_finish(c);
  EXPECT_EQ(PRES_SECURITY_STATE_AUTHORIZED, security.state) << log_.text();
  EXPECT_EQ(0, security.resendHandshake) << "a final message is never repeated by the event";
  endHandshakeOnA();
}

TEST_F(AuthenticationHandshakeRace, AResendNeverSendsAMessageTheHandshakeGaveBack) {
  connect();
  if (HasFatalFailure()) return;
  startHandshakeOnA();
  if (HasFatalFailure()) return;
  PRESParticipant *a = a_.participant;
  PRESSecurityChannel *channel = a->_securityState.channel.load();
  for (int i = 1; i <= kRounds; ++i) {
    suite_.script("processHandshake", {{.result = PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE,
                                        .message = "N-" + std::to_string(i)}});
  }

  // Every sample that goes back is marked first.
  g_deleteSample = channelsA_.forwarder().record.deleteSample;
  channelsA_.forwarder().record.deleteSample = [](const char *name, int32_t kind, void *pool, void *sample) {
    auto *m = static_cast<TestGenericMessage *>(sample);
    std::snprintf(m->data, sizeof m->data, "%s", kReturnedMark);
    m->stamped = PRESParticipantGenericMessage{};
    g_deleteSample(name, kind, pool, sample);
  };
  // The number the first answer is stamped with: the stateless writer numbers each message once.
  const uint64_t firstAnswerNumber = channel->_sequenceNumber[0].load();

  REDAWorker *handshakeWorker = REDAWorkerFactory_createWorker(factory_, "handshake race");
  REDAWorker *eventWorker = REDAWorkerFactory_createWorker(factory_, "resend race");
  ASSERT_TRUE(handshakeWorker != nullptr && eventWorker != nullptr);
  std::atomic<int> processed{0};
  std::atomic<bool> done{false};
  std::thread handshakes([&] {
    for (int i = 1; i <= kRounds; ++i) {
      handshakeOnA(fromB("M-" + std::to_string(i), i), handshakeWorker);
      processed.store(i, std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
  });
  std::thread resends([&] {
    PRESSecurityChannelWriteEventStorage s{};
    s.remoteParticipantWR = wrOfB_;
    s.serviceId = PRES_SECURITY_CHANNEL_AUTH;
    s.resendPeriodSeconds = 1;
    QEXEventGeneratorListenerStorage storage{};
    std::memcpy(&storage, &s, sizeof s);
    int fired = 0;
    while (!done.load(std::memory_order_acquire)) {
      // About one firing per handshake processed, besides those of A's own event thread.
      if (fired >= processed.load(std::memory_order_acquire)) {
        std::this_thread::yield();
        continue;
      }
      ++fired;
      QEXNtpTime newTime{}, newSnooze{};
      const QEXNtpTime now{1000, 0}, time{1000, 0}, snooze{0, 0};
      a->securityChannelWriteListener.base.onEvent(&a->securityChannelWriteListener.base, &newTime, &newSnooze,
                                                   &now, &time, &snooze, &storage, eventWorker);
    }
  });
  handshakes.join();
  resends.join();
  EXPECT_EQ(kRounds, suite_.count("processHandshake")) << log_.text();

  // What B received of A's messages: never a returned one, and every answer with its own identity.
  waitUntil([&] {
    return !receivedByB("N-" + std::to_string(kRounds)).empty();
  });
  int answersSeen = 0;
  for (const BuiltinChannelDispatch &d : channelsB_.dispatches()) {
    ASSERT_NE(kReturnedMark, d.data) << "a returned sample was sent";
    if (d.data.rfind("N-", 0) != 0) continue;
    const int i = std::stoi(d.data.substr(2));
    ++answersSeen;
    ASSERT_EQ(static_cast<int64_t>(firstAnswerNumber) + i - 1, d.message.messageIdentitySequenceNumber)
        << d.data << ": a message whose text and identity do not belong together";
    ASSERT_EQ(i, d.message.relatedMessageIdentitySequenceNumber) << d.data;
  }
  EXPECT_GT(answersSeen, 0) << "nothing of the race reached B";
  std::printf("%d of A's answers reached B\n", answersSeen);

  endHandshakeOnA();
  REDAWorkerFactory_destroyWorker(factory_, handshakeWorker);
  REDAWorkerFactory_destroyWorker(factory_, eventWorker);
}

}  // namespace
}  // namespace korvane::test
