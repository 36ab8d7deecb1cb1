// A reader's QoS changed from a profile: the subscriber's default names, a profile no library
// holds, and the change on one thread while another reloads the documents. The chosen QoS is
// copied before the factory lock is given back, so a reload that discards the documents never
// pulls the QoS from under the change; the address and thread builds see one that does.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "api/pubsub/data_reader.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/profile_reload_race.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_subscriber_settings.h"

namespace korvane::test {
namespace {

// Sequences and strings in several policies, so that a QoS read from a discarded document
// touches freed storage.
constexpr char kReaderProfiles[] = R"(<dds>
  <qos_library name="RL">
    <qos_profile name="RP">
      <datareader_qos>
        <deadline><period><sec>7</sec><nanosec>0</nanosec></period></deadline>
        <user_data><value>9,8,7,6,5,4</value></user_data>
        <property><value>
          <element><name>dds.data_reader.test.a</name><value>alpha</value></element>
          <element><name>dds.data_reader.test.b</name><value>beta</value></element>
        </value></property>
      </datareader_qos>
    </qos_profile>
    <qos_profile name="Other">
      <datareader_qos><deadline><period><sec>3</sec><nanosec>0</nanosec></period></deadline></datareader_qos>
    </qos_profile>
  </qos_library>
</dds>
)";

class DataReaderProfileConcurrencyTest : public PubSubFixture {
 protected:
  void loadProfilesAndMakeReader() {
    // Made after the fixture's own setup, which enters an empty profile directory.
    directory_ = std::make_unique<ProfileDirectory>();
    ASSERT_TRUE(directory_->ready());
    directory_->write(kReaderProfiles);
    ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
    subscriber_ = createSubscriber();
    ASSERT_NE(subscriber_, nullptr);
    reader_ = createReader(subscriber_, keyedTopic_);
    ASSERT_NE(reader_, nullptr);
  }
  DDS_Long deadlineOf(DDS_DataReader *reader) {
    DDS_DataReaderQos qos;
    EXPECT_EQ(DDS_DataReaderQos_initialize(&qos), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos));
    const DDS_Long sec = qos.deadline.period.sec;
    DDS_DataReaderQos_finalize(&qos);
    return sec;
  }
  std::unique_ptr<ProfileDirectory> directory_;
  DDS_Subscriber *subscriber_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

TEST_F(DataReaderProfileConcurrencyTest, NamesDefaultToTheSubscribersAndAMissingProfileIsAnError) {
  ASSERT_NO_FATAL_FAILURE(loadProfilesAndMakeReader());
  DDS_DataReader *reader = reader_;
  {
    ApiLogCapture log;
    // No default profile yet.
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_set_qos_with_profile(reader, nullptr, nullptr));
    EXPECT_EQ(1, log.count("ERROR: profile not found")) << log.text();
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_set_qos_with_profile(reader, "RL", "Missing"));
    EXPECT_EQ(1, log.count("ERROR: Profile 'RL::Missing' not found")) << log.text();
  }
  // The factory was left unlocked: a change from another thread goes through.
  DDS_ReturnCode_t fromThread = DDS_RETCODE_ERROR;
  std::thread([&] { fromThread = DDS_DataReader_set_qos_with_profile(reader, "RL", "Other"); }).join();
  EXPECT_EQ(DDS_RETCODE_OK, fromThread);
  EXPECT_EQ(3, deadlineOf(reader));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_Subscriber_set_default_profile(subscriber_, "RL", "RP"));
  ApiLogCapture log;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_set_qos_with_profile(reader, nullptr, nullptr)) << log.text();
  EXPECT_EQ(7, deadlineOf(reader));
  EXPECT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
}

TEST_F(DataReaderProfileConcurrencyTest, SetFromAProfileWhileTheDocumentsReload) {
  ASSERT_NO_FATAL_FAILURE(loadProfilesAndMakeReader());
  DDS_DataReader *reader = reader_;
  const ProfileReloadRaceResult race =
      raceProfileReloads(factory_, [&] { return DDS_DataReader_set_qos_with_profile(reader, "RL", "RP"); });
  EXPECT_EQ(0, race.unexpected);
  EXPECT_EQ(0, race.reloadFailures);
  EXPECT_GT(race.set, 0);
  EXPECT_EQ(7, deadlineOf(reader));
  DDS_DataReaderQos qos;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&qos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_qos(reader, &qos));
  EXPECT_EQ(6, qos.user_data.value.length());
  DDS_DataReaderQos_finalize(&qos);
  EXPECT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
