#include <gtest/gtest.h>

#include <cstring>

#include "api/domain/participant_listener_forwarders.h"
#include "api/tests/api_log_capture.h"

namespace {

using korvane::test::ApiLogCapture;

const DDS_DomainParticipantListenerForwarders &table() { return DDS_DomainParticipant_listener_forwarders; }

TEST(ParticipantListenerForwarders, TopicPartHoldsTheInconsistentTopicForwarderAndNoData) {
  EXPECT_EQ(table().participantListener.topicListener.onInconsistentTopic,
            &DDS_DomainParticipantListener_forward_onInconsistentTopic);
  EXPECT_EQ(table().participantListener.topicListener.listenerData, nullptr);
}

TEST(ParticipantListenerForwarders, ReaderPartHoldsItsNineSlotsInOrderWithTheEighthEmpty) {
  const PRESPsReaderListener &r = table().serviceListener.reader;
  EXPECT_EQ(r.onRequestedDeadlineMissed, &DDS_DomainParticipantListener_forward_onRequestedDeadlineMissed);
  EXPECT_EQ(r.onRequestedIncompatibleQos, &DDS_DomainParticipantListener_forward_onRequestedIncompatibleQos);
  EXPECT_EQ(r.onSampleRejected, &DDS_DomainParticipantListener_forward_onSampleRejected);
  EXPECT_EQ(r.onLivelinessChanged, &DDS_DomainParticipantListener_forward_onLivelinessChanged);
  EXPECT_EQ(r.onSampleLost, &DDS_DomainParticipantListener_forward_onSampleLost);
  EXPECT_EQ(r.onSubscriptionMatched, &DDS_DomainParticipantListener_forward_onSubscriptionMatched);
  EXPECT_EQ(r.onDataAvailable, &DDS_DomainParticipantListener_forward_onDataAvailable);
  EXPECT_EQ(r.unused, nullptr);
  EXPECT_EQ(r.onDataOnReaders, &DDS_DomainParticipantListener_forward_onDataOnReaders);
}

TEST(ParticipantListenerForwarders, WriterPartHoldsItsFirstSixSlotsAndNothingElse) {
  const PRESPsWriterListener &w = table().serviceListener.writer;
  EXPECT_EQ(w.onOfferedDeadlineMissed, &DDS_DomainParticipantListener_forward_onOfferedDeadlineMissed);
  EXPECT_EQ(w.onOfferedIncompatibleQos, &DDS_DomainParticipantListener_forward_onOfferedIncompatibleQos);
  EXPECT_EQ(w.onLivelinessLost, &DDS_DomainParticipantListener_forward_onLivelinessLost);
  // The writer's liveliness-changed entry is the reliable reader activity, its queue entry the cache.
  EXPECT_EQ(w.onLivelinessChanged, &DDS_DomainParticipantListener_forward_onReliableReaderActivityChanged);
  EXPECT_EQ(w.onPublicationMatched, &DDS_DomainParticipantListener_forward_onPublicationMatched);
  EXPECT_EQ(w.onPublicationReliableQueue, &DDS_DomainParticipantListener_forward_onReliableWriterCacheChanged);
  EXPECT_EQ(w.onDataRequest, nullptr);
  EXPECT_EQ(w.onDataReturn, nullptr);
  EXPECT_EQ(w.onSampleRemoved, nullptr);
  EXPECT_EQ(w.onDestinationUnreachable, nullptr);
  EXPECT_EQ(w.onInstanceReplaced, nullptr);
  EXPECT_EQ(w.onApplicationAcknowledgment, nullptr);
  EXPECT_EQ(w.onServiceRequestAccepted, nullptr);
}

TEST(ParticipantListenerForwarders, AnEntityThatCannotBeFoundIsReportedAndNothingIsCalled) {
  // Without a presentation object no entity is looked up; each forwarder names what it lacked.
  ApiLogCapture log;
  const PRESOfferedIncompatibleQosStatus offered{};
  DDS_DomainParticipantListener_forward_onInconsistentTopic(nullptr, nullptr, nullptr, nullptr);
  DDS_DomainParticipantListener_forward_onOfferedIncompatibleQos(nullptr, nullptr, &offered, nullptr);
  DDS_DomainParticipantListener_forward_onRequestedIncompatibleQos(nullptr, nullptr, &offered, nullptr);
  DDS_DomainParticipantListener_forward_onDataAvailable(nullptr, nullptr, nullptr);
  DDS_DomainParticipantListener_forward_onDataOnReaders(nullptr, nullptr, nullptr);
  EXPECT_EQ(log.count("ERROR: Failed to get entity"), 5);
}

TEST(ParticipantProtocolStatus, InitializeGivesZeroCountsAndTheUnsetTimeStamp) {
  DDS_DomainParticipantProtocolStatus s;
  std::memset(&s, 0x5A, sizeof(s));
  ASSERT_EQ(DDS_DomainParticipantProtocolStatus_initialize(&s), DDS_RETCODE_OK);
  EXPECT_EQ(s.corrupted_message_count, 0);
  EXPECT_EQ(s.corrupted_message_count_change, 0);
  EXPECT_EQ(s.last_corrupted_message_timestamp.sec, -1);
  EXPECT_EQ(s.last_corrupted_message_timestamp.nanosec, 0u);
  EXPECT_EQ(DDS_DomainParticipantProtocolStatus_finalize(&s), DDS_RETCODE_OK);
}

TEST(ParticipantProtocolStatus, CopyTakesTheThreeFields) {
  DDS_DomainParticipantProtocolStatus from{7, 3, {12, 500}};
  DDS_DomainParticipantProtocolStatus to{};
  ASSERT_EQ(DDS_DomainParticipantProtocolStatus_copy(&to, &from), DDS_RETCODE_OK);
  EXPECT_EQ(to.corrupted_message_count, 7);
  EXPECT_EQ(to.corrupted_message_count_change, 3);
  EXPECT_EQ(to.last_corrupted_message_timestamp.sec, 12);
  EXPECT_EQ(to.last_corrupted_message_timestamp.nanosec, 500u);
}

TEST(ParticipantProtocolStatus, NullArgumentsAreBadParametersNamingTheArgument) {
  ApiLogCapture log;
  DDS_DomainParticipantProtocolStatus s{};
  EXPECT_EQ(DDS_DomainParticipantProtocolStatus_initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipantProtocolStatus_finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);
  EXPECT_EQ(DDS_DomainParticipantProtocolStatus_copy(nullptr, &s), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 3);
  EXPECT_EQ(DDS_DomainParticipantProtocolStatus_copy(&s, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: source"));
}

TEST(ParticipantProtocolStatus, FromTheInterpreterStatisticsTakesBothCountsAndTheTime) {
  MIGInterpreterStat stat{};
  stat.corruptedMessageCount = 0x100000002ull;
  stat.corruptedMessageCountChange = 2;
  stat.lastCorruptedMessageTime = {5, 0x80000000u};  // 5.5 s
  DDS_DomainParticipantProtocolStatus s{};
  ASSERT_EQ(DDS_DomainParticipantProtocolStatus_initialize(&s), DDS_RETCODE_OK);
  DDS_DomainParticipantProtocolStatus_from_presentation_status(&s, &stat);
  EXPECT_EQ(s.corrupted_message_count, 0x100000002ll);
  EXPECT_EQ(s.corrupted_message_count_change, 2);
  EXPECT_EQ(s.last_corrupted_message_timestamp.sec, 5);
  EXPECT_NEAR(static_cast<double>(s.last_corrupted_message_timestamp.nanosec), 5e8, 1.0);  // core-time rounding
}

}  // namespace
