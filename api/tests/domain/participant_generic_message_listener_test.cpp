// The generic-message readers' listener: the data-available callback returns the loan also when
// the take finds nothing; the other callbacks do nothing.
#include <gtest/gtest.h>

#include <string>

#include "api/builtin/builtin_entities.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/factory_participants_fixture.h"
#include "korvane/dds.h"

namespace korvane::test {
namespace {

// Sets up an enabled participant with a topic, a publisher, a subscriber and a reliable reader,
// but no writer, so the reader has nothing to take. The reader is created without a listener: the
// test calls the callback itself, which keeps the moment and the number of calls under its
// control. What the callback did is judged from the log and from a further take on the same
// reader. The second test needs just the listener structure and therefore uses no fixture.
class GenericMessageListenerTest : public FactoryParticipantsTest {
 protected:
  void SetUp() override {
    FactoryParticipantsTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only; without this check the
    // code below would carry on with a half-built fixture.
    if (HasFatalFailure()) return;
    participant_ = make();
    ASSERT_NE(participant_, nullptr);
    ASSERT_EQ(enable(participant_), DDS_RETCODE_OK);
    // The topic refers to the type by this name, so the type is registered under it before the
    // topic is created.
    const char *type = DDS_ParticipantGenericMessageTypeSupport_get_type_name();
    ASSERT_EQ(DDS_ParticipantGenericMessageTypeSupport_register_type(participant_, type), DDS_RETCODE_OK);
    topic_ = DDS_DomainParticipant_create_topic(participant_, "GenericMessages", type, &DDS_TOPIC_QOS_DEFAULT,
                                                nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(topic_, nullptr);
    publisher_ = DDS_DomainParticipant_create_publisher(participant_, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, 0);
    subscriber_ = DDS_DomainParticipant_create_subscriber(participant_, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, 0);
    ASSERT_NE(publisher_, nullptr);
    ASSERT_NE(subscriber_, nullptr);
    DDS_DataReaderQos rq;
    DDS_DataReaderQos_initialize(&rq);
    // Starts from the subscriber's defaults and changes the reliability alone.
    ASSERT_EQ(DDS_Subscriber_get_default_datareader_qos(subscriber_, &rq), DDS_RETCODE_OK);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    reader_ = DDS_Subscriber_create_datareader(subscriber_, DDS_Topic_as_topicdescription(topic_), &rq, nullptr, 0);
    // Finalized before the check below, because a failed ASSERT returns at once and would leave
    // the QoS unreleased.
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    // SetUp can stop before the participant exists, and then there is nothing to delete. Otherwise
    // the entities inside it go before the base class cleans up.
    if (participant_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(participant_), DDS_RETCODE_OK);
    }
    FactoryParticipantsTest::TearDown();
  }
  DDS_ReturnCode_t takeRest() {
    DDS_ParticipantGenericMessageSeq messages;
    DDS_SampleInfoSeq infos;
    auto *typed = DDS_ParticipantGenericMessageDataReader_narrow(reader_);
    const DDS_ReturnCode_t rc =
        DDS_ParticipantGenericMessageDataReader_take(typed, &messages, &infos, -1, 0xffff, 0xffff, 0xffff);
    // A loan exists only after a successful take, so it is returned only then. The caller gets the
    // code of the take, such as NO_DATA for an empty reader.
    if (rc == DDS_RETCODE_OK) DDS_ParticipantGenericMessageDataReader_return_loan(typed, &messages, &infos);
    return rc;
  }

  DDS_DomainParticipant *participant_ = nullptr;
  DDS_Topic *topic_ = nullptr;
  DDS_Publisher *publisher_ = nullptr;
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

TEST_F(GenericMessageListenerTest, NoDataLogsTheTakeAndStillReturnsTheLoan) {
  ApiLogCapture log;
  // Called through the structure with its own listener_data, the same two arguments a reader would
  // pass.
  DDS_ParticipantGenericMessageListener.on_data_available(DDS_ParticipantGenericMessageListener.listener_data,
                                                         reader_);
  // One failed take is logged because the reader is empty. No "return loan" message means that
  // returning the loan did not fail, and no dispatch message means that the callback did not
  // report trouble passing on a sample that was never there.
  EXPECT_EQ(log.count("!take"), 1) << log.text();
  EXPECT_EQ(log.count("return loan"), 0) << log.text();
  EXPECT_EQ(log.count("dispatch participant generic message"), 0) << log.text();
  // The reader still works: nothing was left on loan.
  EXPECT_EQ(takeRest(), DDS_RETCODE_NO_DATA);
}

// Checks the listener structure itself: the data-available slot holds the expected function, and
// the six other callbacks accept nulls for every argument and leave no log output.
TEST(GenericMessageListener, OnlyDataAvailableActsAndTheListenerDataIsNull) {
  const DDS_DataReaderListener &l = DDS_ParticipantGenericMessageListener;
  EXPECT_EQ(l.listener_data, nullptr);
  EXPECT_EQ(l.on_data_available, &DDS_ParticipantGenericMessageListener_onDataAvailable);
  // Capturing starts before the first call, so a message from any of the six would make the final
  // check fail.
  ApiLogCapture log;
  // The others return at once, whatever they are given.
  l.on_requested_deadline_missed(nullptr, nullptr, nullptr);
  l.on_requested_incompatible_qos(nullptr, nullptr, nullptr);
  l.on_sample_rejected(nullptr, nullptr, nullptr);
  l.on_liveliness_changed(nullptr, nullptr, nullptr);
  l.on_subscription_matched(nullptr, nullptr, nullptr);
  l.on_sample_lost(nullptr, nullptr, nullptr);
  EXPECT_TRUE(log.all().empty()) << log.text();
}

}  // namespace
}  // namespace korvane::test
