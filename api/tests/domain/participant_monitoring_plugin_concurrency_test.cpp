// The monitoring pair hooks raised from the publish/subscribe service's threads while the test
// thread looks at what the recorder plug-in saw.
#include "api/tests/domain/monitoring_fixture.h"

namespace korvane::test {
namespace {

void onLoopback(DDS_DomainParticipantQos *qos) { EXPECT_TRUE(findPeersOnLoopback(qos, 200000000)); }

// The pair hooks: a reader of another participant matching a local writer gives the writer (found
// through the factory) with the reader's GUID, and the writer's new destination; the reader's
// deletion gives the removals.
TEST_F(MonitoringTest, AMatchedRemoteReaderRaisesTheMatchingAndWriterLocatorPairs) {
  DDS_DomainParticipant *a = make(onLoopback);
  DDS_DomainParticipant *b = make(onLoopback);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  DDS_Topic *ta = topicOn(a, "MonitoredPairs");
  DDS_Topic *tb = topicOn(b, "MonitoredPairs");
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher(a, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher, ta, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(writer, nullptr);
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(b, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(tb),
                                                            &DDS_DATAREADER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(reader, nullptr);
  auto waitFor = [&](int32_t code) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      const int at = recorder_.find(code, writer);
      if (at >= 0) return at;
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  const int matched = waitFor(0x700);
  ASSERT_GE(matched, 0) << "no matching pair reported";
  const int located = waitFor(0x600);
  ASSERT_GE(located, 0) << "no writer-locator pair reported";
  EXPECT_TRUE(recorder_.control->events[located].hasExtra);
  // The remote GUID is the reader's, as its instance handle gives it (big-endian words).
  const DDS_InstanceHandle_t readerHandle = DDS_Entity_get_instance_handle(&reader->_entity);
  MIGRtpsGuid remote{};
  ASSERT_TRUE(recorder_.control->events[matched].hasExtra);
  std::memcpy(&remote, recorder_.control->events[matched].extra, sizeof remote);
  const uint32_t words[4] = {remote.prefix.hostId, remote.prefix.appId, remote.prefix.instanceId, remote.objectId};
  for (int w = 0; w < 4; ++w) {
    const uint32_t fromHandle = (uint32_t{readerHandle.keyHash[4 * w]} << 24) |
                                (uint32_t{readerHandle.keyHash[4 * w + 1]} << 16) |
                                (uint32_t{readerHandle.keyHash[4 * w + 2]} << 8) | readerHandle.keyHash[4 * w + 3];
    EXPECT_EQ(words[w], fromHandle) << w;
  }
  EXPECT_EQ(recorder_.control->events[matched].handle, DDS_DomainParticipant_get_monitoringI(a)->handle);

  ASSERT_EQ(DDS_Subscriber_delete_datareader(subscriber, reader), DDS_RETCODE_OK);
  EXPECT_GE(waitFor(0x730), 0) << "no removed matching pair";
  EXPECT_GE(waitFor(0x630), 0) << "no removed writer-locator pair";
}

}  // namespace
}  // namespace korvane::test
