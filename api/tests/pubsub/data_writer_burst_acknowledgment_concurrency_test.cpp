// A burst of writes between two participants is acknowledged without a periodic heartbeat: the
// writer's heartbeats are 30 s apart, and the wait for the acknowledgements after ten writes
// returns within a few seconds all the same, because the samples written without a heartbeat
// are announced one NACK response delay after the burst. A writer with the default QoS (no send
// window, no limit on its samples) asks for acknowledgements all through a stream, not only at
// its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_transport_qos.h"

namespace korvane::test {
namespace {

constexpr DDS_Duration_t kLongPeriod = {30, 0};

class DataWriterBurstAcknowledgmentTest : public ReliableEndpointsFixture {
 protected:
  // Two participants that find each other over UDPv4 on the loopback interface.
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
  // count samples over two keys, written back to back.
  void burst(DDS_DataWriter *writer, int count = 10) {
    for (int i = 0; i < count; ++i) {
      DDS_KeyedString sample;
      sample.key = DDS_String_dup(i % 2 == 0 ? "even" : "odd");
      sample.value = DDS_String_dup("v");
      EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK) << i;
    }
  }
  // A reliable KEEP_ALL reader of the keyed topic in other; answering every heartbeat at once, or
  // after the default response delay.
  DDS_DataReader *keepAllReader(DDS_DomainParticipant *other, DDS_Subscriber *subscriber, bool answerAtOnce) {
    DDS_DataReaderQos rq;
    if (DDS_DataReaderQos_initialize(&rq) != DDS_RETCODE_OK) return nullptr;
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    if (answerAtOnce) {
      rq.protocol.rtps_reliable_reader.min_heartbeat_response_delay = {0, 0};
      rq.protocol.rtps_reliable_reader.max_heartbeat_response_delay = {0, 0};
    }
    DDS_DataReader *reader = createReader(subscriber, topicOf(other, kKeyedTopic), &rq);
    DDS_DataReaderQos_finalize(&rq);
    return reader;
  }
  // The match's own exchange settles first: the reader answers the writer's first heartbeat, which
  // announced nothing, before the samples, so that no answer of it can acknowledge them. Its
  // acknowledgements are counted until none came for a second; *status then.
  void settle(DDS_DataWriter *writer, DDS_DataWriterProtocolStatus *status) {
    ASSERT_EQ(DDS_DataWriter_get_datawriter_protocol_status(writer, status), DDS_RETCODE_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
      DDS_DataWriterProtocolStatus now;
      ASSERT_EQ(DDS_DataWriter_get_datawriter_protocol_status(writer, &now), DDS_RETCODE_OK);
      if (now.received_ack_count != status->received_ack_count) quietSince = std::chrono::steady_clock::now();
      *status = now;
      if (status->received_ack_count >= 1 && std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1)) {
        return;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reader never answered the first heartbeat";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

// The writer announces the burst once, not once per sample, and long before its period.
TEST_F(DataWriterBurstAcknowledgmentTest, TenWritesAreAcknowledgedLongBeforeTheHeartbeatPeriod) {
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer = makeReliableWriter(publisher_, keyedTopic_, [](DDS_DataWriterQos *wq) {
    DDS_RtpsReliableWriterProtocol_t &r = wq->protocol.rtps_reliable_writer;
    r.heartbeat_period = kLongPeriod;
    r.fast_heartbeat_period = kLongPeriod;
    r.late_joiner_heartbeat_period = kLongPeriod;
  });
  ASSERT_NE(writer, nullptr);
  // The reader answers every heartbeat at once.
  DDS_DataReader *reader = keepAllReader(other, subscriber, true);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  DDS_DataWriterProtocolStatus before;
  ASSERT_NO_FATAL_FAILURE(settle(writer, &before));

  burst(writer);
  // Generous against a loaded machine, and a third of the heartbeat period.
  const DDS_Duration_t wait = {10, 0};
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &wait), DDS_RETCODE_OK)
      << "the burst waited for the periodic heartbeat";

  DDS_DataWriterProtocolStatus after;
  ASSERT_EQ(DDS_DataWriter_get_datawriter_protocol_status(writer, &after), DDS_RETCODE_OK);
  EXPECT_EQ(after.pushed_sample_count - before.pushed_sample_count, 10);
  const DDS_LongLong heartbeats = after.sent_heartbeat_count - before.sent_heartbeat_count;
  EXPECT_GE(heartbeats, 1) << "the burst was announced";
  EXPECT_LT(heartbeats, 10) << "once for the burst, not once per sample";
}

// A stream of a few hundred samples from a writer with the default QoS: its heartbeats go with its
// samples, paced by the default send window (at least 8 in a window of 128; not once at the
// stream's end, as a writer that counted its unlimited queue as a hundred million samples would),
// and its QoS reads back as it was given.
TEST_F(DataWriterBurstAcknowledgmentTest, ADefaultWriterAsksForAcknowledgementsAllThroughAStream) {
  constexpr int kStream = 320;
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer = makeReliableWriter(publisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  DDS_DataReader *reader = keepAllReader(other, subscriber, false);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  DDS_DataWriterProtocolStatus before;
  ASSERT_NO_FATAL_FAILURE(settle(writer, &before));

  burst(writer, kStream);
  DDS_DataWriterProtocolStatus after;
  ASSERT_EQ(DDS_DataWriter_get_datawriter_protocol_status(writer, &after), DDS_RETCODE_OK);
  EXPECT_EQ(after.pushed_sample_count - before.pushed_sample_count, kStream);
  // Counted as the last write returns: the trailing heartbeat after the stream comes later.
  EXPECT_GE(after.sent_heartbeat_count - before.sent_heartbeat_count, kStream / 16 - 1)
      << "heartbeats with the samples of the stream";
  const DDS_Duration_t wait = {10, 0};
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &wait), DDS_RETCODE_OK);

  DDS_DataWriterQos given, readBack;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&given), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataWriterQos_initialize(&readBack), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DataWriter_get_qos(writer, &readBack), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_RtpsReliableWriterProtocol_equals(&given.protocol.rtps_reliable_writer,
                                                  &readBack.protocol.rtps_reliable_writer),
            DDS_BOOLEAN_TRUE)
      << "heartbeats_per_max_samples read back " << readBack.protocol.rtps_reliable_writer.heartbeats_per_max_samples;
  DDS_DataWriterQos_finalize(&given);
  DDS_DataWriterQos_finalize(&readBack);
}

// Pacing a writer without a send window changes nothing of its QoS: every heartbeats_per_max_samples
// (a multiple of the default window's share of the unlimited queue among them) reads back as set.
TEST_F(DataWriterBurstAcknowledgmentTest, HeartbeatsPerMaxSamplesReadBackAsSet) {
  for (const DDS_Long perQueue : {1, 8, 129, 781250, 781250 * 2, 781250 * 128}) {
    SCOPED_TRACE(perQueue);
    DDS_DataWriter *writer = makeReliableWriter(publisher_, keyedTopic_, [perQueue](DDS_DataWriterQos *wq) {
      wq->protocol.rtps_reliable_writer.heartbeats_per_max_samples = perQueue;
    });
    ASSERT_NE(writer, nullptr);
    DDS_DataWriterQos readBack;
    ASSERT_EQ(DDS_DataWriterQos_initialize(&readBack), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataWriter_get_qos(writer, &readBack), DDS_RETCODE_OK);
    EXPECT_EQ(readBack.protocol.rtps_reliable_writer.heartbeats_per_max_samples, perQueue);
    EXPECT_EQ(readBack.protocol.rtps_reliable_writer.max_send_window_size, -1);
    EXPECT_EQ(readBack.resource_limits.max_samples, -1);
    DDS_DataWriterQos_finalize(&readBack);
  }
}

}  // namespace
}  // namespace korvane::test
