// A status that reaches the participant's listener (its writer or reader and their group have no
// listener) runs as a callback of the entity it is about: inside it, deleting that entity is
// refused as it is inside the entity's own listener, and once it has returned the same deletion
// is legal again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"

namespace korvane::test {
namespace {

struct DeletionInCallback {
  std::atomic<int> calls{0};
  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_OK};
  std::atomic<bool> deleted{false};
};
DeletionInCallback g_writerDeletion;
DeletionInCallback g_readerDeletion;

void deleteWriterOnMatch(void *, DDS_DataWriter *writer, const DDS_PublicationMatchedStatus *) {
  if (g_writerDeletion.calls++ != 0) return;
  const DDS_ReturnCode_t result = DDS_Publisher_delete_datawriter(DDS_DataWriter_get_publisher(writer), writer);
  g_writerDeletion.deleted = result == DDS_RETCODE_OK;
  g_writerDeletion.result = result;
}

void deleteReaderOnMatch(void *, DDS_DataReader *reader, const DDS_SubscriptionMatchedStatus *) {
  if (g_readerDeletion.calls++ != 0) return;
  const DDS_ReturnCode_t result = DDS_Subscriber_delete_datareader(DDS_DataReader_get_subscriber(reader), reader);
  g_readerDeletion.deleted = result == DDS_RETCODE_OK;
  g_readerDeletion.result = result;
}

class ParticipantListenerCallbackTest : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    for (DeletionInCallback *d : {&g_writerDeletion, &g_readerDeletion}) {
      d->calls = 0;
      d->result = DDS_RETCODE_OK;
      d->deleted = false;
    }
  }
  void TearDown() override {
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
    PubSubFixture::TearDown();
  }
};

TEST_F(ParticipantListenerCallbackTest, DeletingTheEndpointInsideAParticipantLevelMatchIsIllegal) {
  DDS_DomainParticipantListener listener{};
  listener.as_publisherlistener.as_datawriterlistener.on_publication_matched = &deleteWriterOnMatch;
  listener.as_subscriberlistener.as_datareaderlistener.on_subscription_matched = &deleteReaderOnMatch;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &listener,
                                               DDS_PUBLICATION_MATCHED_STATUS | DDS_SUBSCRIPTION_MATCHED_STATUS),
            DDS_RETCODE_OK);
  // Neither the endpoints nor their groups have a listener: the participant's takes the matches.
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  for (int i = 0; i < 500 && (g_writerDeletion.calls.load() == 0 || g_readerDeletion.calls.load() == 0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // An endpoint deleted inside its callback is no longer the fixture's to delete.
  if (g_writerDeletion.deleted) forgetWriter(writer);
  if (g_readerDeletion.deleted) forgetReader(reader);
  ASSERT_GE(g_writerDeletion.calls.load(), 1) << "the match reached the participant's writer callback";
  ASSERT_GE(g_readerDeletion.calls.load(), 1) << "the match reached the participant's reader callback";
  EXPECT_EQ(g_writerDeletion.result.load(), DDS_RETCODE_ILLEGAL_OPERATION);
  EXPECT_EQ(g_readerDeletion.result.load(), DDS_RETCODE_ILLEGAL_OPERATION);
  if (g_writerDeletion.deleted || g_readerDeletion.deleted) return;

  // Both are still there and matched; outside the callbacks the same deletions are legal.
  DDS_PublicationMatchedStatus matched;
  ASSERT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &matched), DDS_RETCODE_OK);
  EXPECT_EQ(matched.current_count, 1);
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK);
  forgetReader(reader);
  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
  forgetWriter(writer);
}

}  // namespace
}  // namespace korvane::test
