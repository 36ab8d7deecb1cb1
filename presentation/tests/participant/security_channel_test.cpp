#include "presentation/participant/security_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_services.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

constexpr int32_t SERVICE_ID = 1;
using Journal = std::vector<std::string>;

class SecurityChannelTest : public ParticipantRecordTest {
 protected:
  SecurityChannelTest() { withRemoteTables_ = false; }
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    if (HasFatalFailure()) return;
    service_.forwarder = &forwarder_.record;
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), SERVICE_ID, service_.service(), worker_));
  }
  void TearDown() override {
    if (channel_ != nullptr) PRESSecurityChannel_delete(channel_, worker_);
    EXPECT_EQ(0, forwarder_.outstanding) << "a sample was not given back";
    PRESParticipant_setSecurityChannel(me_.get(), nullptr);
    EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, SERVICE_ID, worker_));
    ParticipantRecordTest::TearDown();
  }
  PRESSecurityChannel *create() {
    const PRESSecurityChannelProperty p = forwarder_.property(me_.get(), SERVICE_ID);
    channel_ = PRESSecurityChannel_new(me_.get(), &p, worker_);
    return channel_;
  }
  // A stamped sample of the kind: its message identity's source and number.
  PRESParticipantGenericMessage stamp(int32_t kind, const PRESMessageIdentity *related = nullptr) {
    PRESSecurityChannelSample *s = PRESSecurityChannel_getSample(channel_, kind, "m");
    EXPECT_NE(nullptr, s);
    if (s == nullptr) return {};
    EXPECT_EQ(1, PRESSecurityChannel_generateSampleMetaData(channel_, kind, s, related));
    const PRESParticipantGenericMessage stamped = testMessageOf(s)->stamped;
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(channel_, s, kind, worker_));
    return stamped;
  }

  Journal journal_;
  RecordingPubSubService service_{"ps", &journal_};
  GenericMessageForwarder forwarder_;
  PRESSecurityChannel *channel_ = nullptr;
};

TEST_F(SecurityChannelTest, CreationRefusesWhatItCannotUseAndLeavesNothing) {
  const PRESSecurityChannelProperty good = forwarder_.property(me_.get(), SERVICE_ID);
  PRESParticipant other{};
  struct Case {
    const char *text;
    PRESSecurityChannelProperty property;
    bool nullParticipant, nullProperty, nullWorker;
  };
  PRESSecurityChannelProperty otherParticipant = good;
  otherParticipant.participantGenericMessagePool.participant = &other;
  PRESSecurityChannelProperty noMessagePool = good;
  noMessagePool.participantGenericMessagePool.genericMessagePool = nullptr;
  PRESSecurityChannelProperty noHolderPool = good;
  noHolderPool.participantGenericMessagePool.dataHolderPool = nullptr;
  const Case cases[] = {
      {"participant == (0)", good, true, false, false},
      {"property == (0)", good, false, true, false},
      {"property->participantGenericMessagePool.participant != participant", otherParticipant, false, false, false},
      {"property->participantGenericMessagePool.genericMessagePool == (0)", noMessagePool, false, false, false},
      {"property->participantGenericMessagePool.dataHolderPool == (0)", noHolderPool, false, false, false},
      {"worker == (0)", good, false, false, true},
  };
  for (const Case &c : cases) {
    log_.clear();
    EXPECT_EQ(nullptr, PRESSecurityChannel_new(c.nullParticipant ? nullptr : me_.get(),
                                               c.nullProperty ? nullptr : &c.property,
                                               c.nullWorker ? nullptr : worker_));
    EXPECT_TRUE(log_.contains(std::string("!precondition: ") + c.text)) << c.text << "\n" << log_.text();
  }

  // No service with the id, no forwarder, a forwarder without all six operations: each logged,
  // and the record undone.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  PRESSecurityChannelProperty unknownService = good;
  unknownService.serviceId = 9;
  log_.clear();
  EXPECT_EQ(nullptr, PRESSecurityChannel_new(me_.get(), &unknownService, worker_));
  EXPECT_TRUE(log_.contains("no service with ID 9")) << log_.text();
  service_.forwarder = nullptr;
  log_.clear();
  EXPECT_EQ(nullptr, PRESSecurityChannel_new(me_.get(), &good, worker_));
  EXPECT_TRUE(log_.contains("!get builtin channel forwarder")) << log_.text();
  PRESPsServiceBuiltinChannelForwarder partial = forwarder_.record;
  partial.returnSampleLoan = nullptr;
  service_.forwarder = &partial;
  log_.clear();
  EXPECT_EQ(nullptr, PRESSecurityChannel_new(me_.get(), &good, worker_));
  EXPECT_TRUE(log_.contains("!get builtin channel forwarder functions")) << log_.text();
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "a failed creation left a block";

  // An exhausted heap at each allocation of the creation: null, and nothing left behind.
  service_.forwarder = &forwarder_.record;
  PRESSecurityChannel *made = nullptr;
  for (int64_t n = 0; made == nullptr && n < 50; ++n) {
    QEXOsapiHeap_setFailureCountdown(n);
    made = PRESSecurityChannel_new(me_.get(), &good, worker_);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (made == nullptr) {
      EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "after failure " << n;
    }
  }
  ASSERT_NE(nullptr, made);
  PRESSecurityChannel_delete(made, worker_);
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
}

TEST_F(SecurityChannelTest, EachWriterNumbersItsMessagesFromOneAndStampsItsOwnSource) {
  ASSERT_NE(nullptr, create());
  const PRESParticipantGenericMessage first = stamp(PRES_SECURITY_CHANNEL_AUTH);
  EXPECT_EQ(1, first.messageIdentitySequenceNumber);
  const MIGRtpsGuid own{{1, 2, 3}, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
  EXPECT_EQ(0, MIGRtpsGuid_compare(&own, &first.messageIdentitySource));
  EXPECT_EQ(PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID, first.messageIdentitySource.objectId);
  // Without a related identity: a zero GUID and number 0.
  EXPECT_EQ(0, MIGRtpsGuid_compare(&GUID_UNKNOWN, &first.relatedMessageIdentitySource));
  EXPECT_EQ(0, first.relatedMessageIdentitySequenceNumber);
  // Kind 2 shares the stateless writer's numbers, whatever the destination.
  EXPECT_EQ(2, stamp(PRES_SECURITY_CHANNEL_AUTH_REQUEST).messageIdentitySequenceNumber);

  // The secure volatile writer counts apart, from 1, for kinds 3 to 5.
  const PRESMessageIdentity related{{{7, 8, 9}, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID}, 41};
  const PRESParticipantGenericMessage tokens = stamp(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS, &related);
  EXPECT_EQ(1, tokens.messageIdentitySequenceNumber);
  EXPECT_EQ(PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID, tokens.messageIdentitySource.objectId);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&related.source, &tokens.relatedMessageIdentitySource));
  EXPECT_EQ(41, tokens.relatedMessageIdentitySequenceNumber);
  EXPECT_EQ(2, stamp(PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS).messageIdentitySequenceNumber);
  EXPECT_EQ(3, stamp(PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS).messageIdentitySequenceNumber);
  EXPECT_EQ(3, stamp(PRES_SECURITY_CHANNEL_AUTH).messageIdentitySequenceNumber);

  // A low word of 0xFFFFFFFF carries into the high word.
  channel_->_sequenceNumber[0].store(0xFFFFFFFFull);
  EXPECT_EQ(int64_t{0xFFFFFFFF}, stamp(PRES_SECURITY_CHANNEL_AUTH).messageIdentitySequenceNumber);
  EXPECT_EQ(int64_t{1} << 32, stamp(PRES_SECURITY_CHANNEL_AUTH).messageIdentitySequenceNumber);

  // The forwarder's refusal is the result.
  PRESSecurityChannelSample *s = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH, nullptr);
  forwarder_.transformAnswer = 0;
  EXPECT_EQ(0, PRESSecurityChannel_generateSampleMetaData(channel_, PRES_SECURITY_CHANNEL_AUTH, s, nullptr));
  EXPECT_EQ(1, PRESSecurityChannel_returnSample(channel_, s, PRES_SECURITY_CHANNEL_AUTH, worker_));
}

TEST_F(SecurityChannelTest, KindsOutsideOneToFiveAreNeitherStampedNorWritten) {
  ASSERT_NE(nullptr, create());
  const MIGRtpsGuidPrefix dest{7, 8, 9};
  for (int32_t kind : {0, 6, -1}) {
    PRESSecurityChannelSample *s = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH, nullptr);
    ASSERT_NE(nullptr, s);
    log_.clear();
    EXPECT_EQ(0, PRESSecurityChannel_generateSampleMetaData(channel_, kind, s, nullptr));
    EXPECT_EQ(0, PRESSecurityChannel_write(channel_, kind, &dest, s, worker_));
    const std::string text = "not supported serviceId " + std::to_string(kind) + " (UNKNOWN)";
    EXPECT_EQ(2, log_.count(text)) << log_.text();
    EXPECT_EQ(0, testMessageOf(s)->stampedCount) << "kind " << kind;
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(channel_, s, PRES_SECURITY_CHANNEL_AUTH, worker_));
  }
  // No number was used up by a refusal.
  EXPECT_EQ(1, stamp(PRES_SECURITY_CHANNEL_AUTH).messageIdentitySequenceNumber);
  EXPECT_EQ(1, stamp(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS).messageIdentitySequenceNumber);
}

TEST_F(SecurityChannelTest, SamplesCarryTheKindsClassIdAndComeBackToTheirPool) {
  ASSERT_NE(nullptr, create());
  PRESSecurityChannelSample *s = PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH, "REQ");
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("dds.sec.auth", testMessageOf(s)->classId);
  EXPECT_STREQ("REQ", testMessageOf(s)->data);
  EXPECT_EQ(1, forwarder_.outstanding);
  EXPECT_EQ(1, PRESSecurityChannel_returnSample(channel_, s, PRES_SECURITY_CHANNEL_AUTH, worker_));
  EXPECT_EQ((std::vector<int32_t>{PRES_SECURITY_CHANNEL_AUTH}), forwarder_.deletedKinds);

  log_.clear();
  EXPECT_EQ(0, PRESSecurityChannel_returnSample(channel_, nullptr, PRES_SECURITY_CHANNEL_AUTH, worker_));
  EXPECT_TRUE(log_.contains("!precondition: sample == (0)")) << log_.text();
  forwarder_.failCreate = true;
  log_.clear();
  EXPECT_EQ(nullptr, PRESSecurityChannel_getSample(channel_, PRES_SECURITY_CHANNEL_AUTH, nullptr));
  EXPECT_TRUE(log_.contains("!get participant generic message sample")) << log_.text();
  EXPECT_EQ(nullptr, PRESSecurityChannel_getTrackedSample(channel_, PRES_SECURITY_CHANNEL_AUTH, nullptr));
  EXPECT_TRUE(log_.contains("!get sample")) << log_.text();
}

TEST_F(SecurityChannelTest, TrackedSamplesStillHeldComeBackAtDeletion) {
  ASSERT_NE(nullptr, create());
  PRESSecurityChannelSample *a = PRESSecurityChannel_getTrackedSample(channel_, 4, "a");
  PRESSecurityChannelSample *b = PRESSecurityChannel_getTrackedSample(channel_, 5, "b");
  PRESSecurityChannelSample *c = PRESSecurityChannel_getTrackedSample(channel_, 3, "c");
  PRESSecurityChannelSample *d = PRESSecurityChannel_getTrackedSample(channel_, 4, "d");
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && d != nullptr);
  EXPECT_EQ(1, PRESSecurityChannel_returnTrackedSample(channel_, b, 5));
  // An untracked sample is given back all the same, and the list keeps its own.
  PRESSecurityChannelSample *loose = PRESSecurityChannel_getSample(channel_, 4, "x");
  EXPECT_EQ(1, PRESSecurityChannel_returnTrackedSample(channel_, loose, 4));
  EXPECT_EQ((std::vector<PRESSecurityChannelSample *>{b, loose}), forwarder_.deleted);
  EXPECT_EQ(3, forwarder_.outstanding);

  forwarder_.deleted.clear();
  forwarder_.deletedKinds.clear();
  PRESSecurityChannel_delete(channel_, worker_);
  channel_ = nullptr;
  EXPECT_EQ((std::vector<PRESSecurityChannelSample *>{a, c, d}), forwarder_.deleted);
  EXPECT_EQ((std::vector<int32_t>{4, 3, 4}), forwarder_.deletedKinds) << "each with its own kind";
  EXPECT_EQ(0, forwarder_.outstanding);
  PRESSecurityChannel_delete(nullptr, worker_);  // ignored
}

TEST_F(SecurityChannelTest, EnableFindsBothWritersAndRegistersTheChannelOnce) {
  ASSERT_NE(nullptr, create());
  int statelessWriter = 0;
  int secureWriter = 0;
  service_.entities = {{PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID, &statelessWriter}};
  log_.clear();
  EXPECT_EQ(0, PRESSecurityChannel_enable(channel_, worker_));
  EXPECT_TRUE(log_.contains("!get secure volatile writer")) << log_.text();
  EXPECT_EQ(nullptr, me_->_securityState.channel.load());

  service_.entities.clear();
  log_.clear();
  EXPECT_EQ(0, PRESSecurityChannel_enable(channel_, worker_));
  EXPECT_TRUE(log_.contains("!get stateless writer")) << log_.text();

  service_.entities = {{PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID, &statelessWriter},
                       {PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID, &secureWriter}};
  EXPECT_EQ(1, PRESSecurityChannel_enable(channel_, worker_));
  EXPECT_EQ(channel_, me_->_securityState.channel.load());
  EXPECT_EQ(reinterpret_cast<PRESPsWriter *>(&statelessWriter), channel_->_statelessWriter.load());
  EXPECT_EQ(reinterpret_cast<PRESPsWriter *>(&secureWriter), channel_->_secureVolatileWriter.load());

  // A second channel of the same participant is refused, and the first stays.
  const PRESSecurityChannelProperty p = forwarder_.property(me_.get(), SERVICE_ID);
  PRESSecurityChannel *second = PRESSecurityChannel_new(me_.get(), &p, worker_);
  ASSERT_NE(nullptr, second);
  log_.clear();
  EXPECT_EQ(0, PRESSecurityChannel_enable(second, worker_));
  EXPECT_TRUE(log_.contains("participant's security channel already initialized")) << log_.text();
  EXPECT_EQ(channel_, me_->_securityState.channel.load());
  PRESSecurityChannel_delete(second, worker_);

  EXPECT_EQ(1, PRESSecurityChannel_shutdown(channel_, worker_));
  EXPECT_EQ(0, PRESSecurityChannel_shutdown(channel_, nullptr));
}

}  // namespace
}  // namespace korvane::test
