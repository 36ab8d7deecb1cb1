// The String writer end to end: the object interface's DDSStringDataWriter in one participant
// writes to the function interface's String reader in a second participant of the process,
// reliable and keeping all; and a participant whose publisher is left refuses its deletion and
// goes on working.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_string_data_reader.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "korvane/object_string_data_writer.h"
#include "object_api/tests/publisher_writer_fixture.h"

namespace korvane::test {
namespace {

constexpr DDS_UnsignedLong kAny = 0xFFFFu;

// The reader's participant belongs to the function interface's own factory (the object
// interface's factory is another), so its readers are the function interface's alone.
class StringDataWriterTest : public PublisherWriterFixture {
 protected:
  void SetUp() override {
    PublisherWriterFixture::SetUp();
    cFactory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(cFactory_, nullptr);
  }
  void TearDown() override {
    if (b_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(b_), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(cFactory_, b_), DDS_RETCODE_OK);
    }
    DDS_DomainParticipantQos_finalize(&peerQos_);
    DDS_DomainParticipantQos_finalize(&writerQos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    PublisherWriterFixture::TearDown();
  }

  // Participants of this process that discover each other on the loopback interface; the
  // writer's keeps its built-in entities disabled, as every participant of these tests.
  void makePeerQos() {
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&peerQos_, cFactory_, base_));
    ASSERT_TRUE(findPeersOnLoopback(&peerQos_, 300000000));
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&writerQos_, factory_->get_c_factoryI(), base_));
    ASSERT_TRUE(findPeersOnLoopback(&writerQos_, 300000000));
    ASSERT_NO_FATAL_FAILURE(disableTestBuiltinEntities(&writerQos_));
  }

  DDS_DomainParticipantFactory *cFactory_ = nullptr;
  DDS_DomainParticipantQos writerQos_;

  DDS_DomainParticipantQos peerQos_;
  DDS_DomainParticipant *b_ = nullptr;
};

TEST_F(StringDataWriterTest, TenTextsReachAFunctionInterfaceReaderInOrder) {
  ASSERT_NO_FATAL_FAILURE(makePeerQos());
  DDSDomainParticipant *a = create(writerQos_);
  ASSERT_NE(a, nullptr);
  b_ = DDS_DomainParticipantFactory_create_participant(cFactory_, 0, &peerQos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(b_, nullptr);

  // B: a String reader of the function interface, reliable and keeping all.
  ASSERT_EQ(DDS_StringTypeSupport_register_type(b_, "DDS::String"), DDS_RETCODE_OK);
  DDS_Topic *bTopic = DDS_DomainParticipant_create_topic(b_, "ObjectHello", "DDS::String", &DDS_TOPIC_QOS_DEFAULT,
                                                         nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(bTopic, nullptr);
  DDS_Subscriber *subscriber =
      DDS_DomainParticipant_create_subscriber(b_, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *untyped = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(bTopic), &rq,
                                                             nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(untyped, nullptr);
  DDS_StringDataReader *reader = DDS_StringDataReader_narrow(untyped);
  ASSERT_NE(reader, nullptr);

  // A: the object interface's String writer, reliable and keeping all.
  DDSTopic *topic = a->create_topic("ObjectHello", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSPublisher *publisher = a->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(publisher, nullptr);
  // With its publisher left the participant cannot go, and nothing of it changes.
  EXPECT_EQ(factory_->delete_participant(a), DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataWriterQos wq;
  ASSERT_EQ(publisher->get_default_datawriter_qos(wq), DDS_RETCODE_OK);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDSStringDataWriter *writer =
      DDSStringDataWriter::narrow(publisher->create_datawriter(topic, wq, nullptr, DDS_STATUS_MASK_NONE));
  ASSERT_NE(writer, nullptr);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    DDS_PublicationMatchedStatus matched;
    ASSERT_EQ(writer->get_publication_matched_status(matched), DDS_RETCODE_OK);
    if (matched.current_count >= 1) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer found no reader";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> sent;
  for (int i = 1; i <= 10; ++i) {
    sent.push_back("hello " + std::to_string(i));
    ASSERT_EQ(writer->write(sent.back().c_str(), DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  EXPECT_EQ(sent.back(), "hello 10") << "the caller's text is neither freed nor kept";

  std::vector<std::string> received;
  while (received.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    DDS_StringSeq data;
    DDS_SampleInfoSeq infos;
    const DDS_ReturnCode_t rc = DDS_StringDataReader_take(reader, &data, &infos, DDS_LENGTH_UNLIMITED, kAny, kAny, kAny);
    if (rc == DDS_RETCODE_OK) {
      for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&data); ++i) {
        const char *text = DDS_StringSeq_get(&data, i);
        received.emplace_back(text != nullptr ? text : "(null)");
      }
      EXPECT_EQ(DDS_StringDataReader_return_loan(reader, &data, &infos), DDS_RETCODE_OK);
    } else {
      ASSERT_EQ(rc, DDS_RETCODE_NO_DATA);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(received, sent);

  EXPECT_EQ(publisher->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(a->delete_publisher(publisher), DDS_RETCODE_OK);
  EXPECT_EQ(a->delete_topic(topic), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
