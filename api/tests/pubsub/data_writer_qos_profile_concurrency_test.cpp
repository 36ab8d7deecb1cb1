// A writer's QoS changed from a profile on one thread while another reloads the profile
// documents: the chosen QoS is copied before the factory lock is given back, so a reload that
// discards the documents never pulls the QoS from under the change. The thread build is the
// one that sees a change reading the discarded documents.
#include <gtest/gtest.h>

#include "api/pubsub/data_writer.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/profile_reload_race.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_publisher_qos.h"

namespace korvane::test {
namespace {

class DataWriterProfileConcurrencyTest : public PubSubFixture {};

TEST_F(DataWriterProfileConcurrencyTest, SetFromAProfileWhileTheDocumentsReload) {
  ProfileDirectory directory;
  ASSERT_TRUE(directory.ready());
  // Many policies with sequences and strings, so that a QoS read from a discarded document
  // touches freed storage.
  directory.write(R"(<dds>
  <qos_library name="L">
    <qos_profile name="P">
      <datawriter_qos>
        <deadline><period><sec>9</sec><nanosec>0</nanosec></period></deadline>
        <user_data><value>1,2,3,4,5,6,7,8</value></user_data>
        <property><value>
          <element><name>dds.data_writer.test.a</name><value>alpha</value></element>
          <element><name>dds.data_writer.test.b</name><value>beta</value></element>
        </value></property>
        <publication_name><name>lot writer</name></publication_name>
      </datawriter_qos>
    </qos_profile>
  </qos_library>
</dds>
)");
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  DDS_Publisher *publisher = createQuietPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);

  const ProfileReloadRaceResult race =
      raceProfileReloads(factory_, [&] { return DDS_DataWriter_set_qos_with_profile(writer, "L", "P"); });
  EXPECT_EQ(0, race.unexpected);
  EXPECT_EQ(0, race.reloadFailures);
  EXPECT_GT(race.set, 0);
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_set_qos_with_profile(writer, "L", "P"));
  DDS_DataWriterQos qos;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&qos), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataWriter_get_qos(writer, &qos));
  EXPECT_EQ(9, qos.deadline.period.sec);
  EXPECT_EQ(8, qos.user_data.value.length());
  DDS_DataWriterQos_finalize(&qos);
  EXPECT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
