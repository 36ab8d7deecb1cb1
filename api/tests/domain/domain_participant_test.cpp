// The participant record's worker, cached-limit and presentation accessors over a real
// presentation participant and a real worker factory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class DomainParticipantRecordTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    participant_._globals = &globals_;
    participant_._presentation._participant = me_.get();
  }
  void TearDown() override {
    // Workers made for this thread go with the slot.
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    if (w != nullptr) {
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    ParticipantRecordTest::TearDown();
  }
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
  DDS_DomainParticipant participant_{};
};

bool isApplicationWorkerName(const char *name) {
  if (name == nullptr || std::strlen(name) != 17 || name[0] != 'U') {
    return false;
  }
  return std::strspn(name + 1, "0123456789abcdef") == 16;
}

TEST_F(DomainParticipantRecordTest, WorkerIsMadeOncePerThreadAndNamedAfterIt) {
  REDAWorker *first = DDS_DomainParticipant_get_workerI(&participant_);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(isApplicationWorkerName(first->_name)) << first->_name;
  char expected[32];
  std::snprintf(expected, sizeof(expected), "U%016llx",
                static_cast<unsigned long long>(QEXOsapiThread_getCurrentThreadId()));
  EXPECT_STREQ(first->_name, expected);
  EXPECT_EQ(first->_manager, factory_);
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(&participant_), first);
  EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(&globals_), first);

  // Another thread gets a worker of its own, kept in its own slot.
  REDAWorker *other = nullptr;
  REDAWorker *otherAgain = nullptr;
  std::thread t([&] {
    other = DDS_DomainParticipant_get_workerI(&participant_);
    otherAgain = DDS_DomainParticipant_get_workerI(&participant_);
  });
  t.join();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(otherAgain, other);
  EXPECT_TRUE(isApplicationWorkerName(other->_name));
  EXPECT_STRNE(other->_name, first->_name);
  REDAWorkerFactory_destroyWorker(factory_, other);
}

TEST_F(DomainParticipantRecordTest, WorkerFailuresGiveNullAndSayWhy) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
  log.clear();

  // Before the worker factory exists no worker can be made, and nothing is stored.
  globals_.workerFactory = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(&participant_), nullptr);
  EXPECT_EQ(log.count("!create struct REDAWorker"), 1);
  EXPECT_EQ(QEXOsapiThread_getTssValue(globals_.workerTssKey), nullptr);
  log.clear();

  // A finalized participant has no globals.
  participant_._globals = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(&participant_), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
}

TEST_F(DomainParticipantRecordTest, AccessorsReadTheirOwnFields) {
  // Every cached limit distinct, so reading a neighbour shows.
  DDS_Long *limits = &participant_._participantUserDataMaxLength;
  for (int i = 0; i < 19; ++i) {
    limits[i] = 1000 + i;
  }
  using Accessor = DDS_Long (*)(const DDS_DomainParticipant *);
  struct Row {
    Accessor get;
    const char *name;
    DDS_Long expected;
  };
  // The record's order: user data, topic data, publisher and subscriber group data, writer and
  // reader user data, endpoint groups, partitions, channels, then participant (string before
  // list), transport info (no accessor), writer and reader property limits.
  const Row rows[] = {
      {DDS_DomainParticipant_get_participant_user_data_max_lengthI, "participant_user_data", 1000},
      {DDS_DomainParticipant_get_topic_data_max_lengthI, "topic_data", 1001},
      {DDS_DomainParticipant_get_publisher_group_data_max_lengthI, "publisher_group_data", 1002},
      {DDS_DomainParticipant_get_subscriber_group_data_max_lengthI, "subscriber_group_data", 1003},
      {DDS_DomainParticipant_get_writer_user_data_max_lengthI, "writer_user_data", 1004},
      {DDS_DomainParticipant_get_reader_user_data_max_lengthI, "reader_user_data", 1005},
      {DDS_DomainParticipant_get_endpoint_group_max_countI, "endpoint_group_max_count", 1006},
      {DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI, "endpoint_group_characters", 1007},
      {DDS_DomainParticipant_get_max_partitionsI, "max_partitions", 1008},
      {DDS_DomainParticipant_get_max_partition_cumulative_charactersI, "partition_characters", 1009},
      {DDS_DomainParticipant_get_channel_seq_max_lengthI, "channel_seq", 1010},
      {DDS_DomainParticipant_get_channel_filter_expression_max_lengthI, "channel_filter_expression", 1011},
      {DDS_DomainParticipant_get_participant_property_string_max_lengthI, "participant_property_string", 1012},
      {DDS_DomainParticipant_get_participant_property_list_max_lengthI, "participant_property_list", 1013},
      {DDS_DomainParticipant_get_writer_property_string_max_lengthI, "writer_property_string", 1015},
      {DDS_DomainParticipant_get_writer_property_list_max_lengthI, "writer_property_list", 1016},
      {DDS_DomainParticipant_get_reader_property_string_max_lengthI, "reader_property_string", 1017},
      {DDS_DomainParticipant_get_reader_property_list_max_lengthI, "reader_property_list", 1018},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(r.get(&participant_), r.expected) << r.name;
  }
  EXPECT_EQ(participant_._transportInfoListMaxLength, 1014);

  participant_._domainId = 42;
  participant_._service._serviceId = 7;
  participant_._service._spare = 99;
  participant_._presentation._maxAnnouncedLocatorListSize = 16;
  participant_._presentation._rtpsWellKnownPorts = {7400, 250, 2, 0, 10, 1, 11};
  QEXNetioConfigurator *configurator = reinterpret_cast<QEXNetioConfigurator *>(&globals_);
  participant_._configurator._netioConfigurator = configurator;
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(&participant_), 42);
  EXPECT_EQ(DDS_DomainParticipant_get_publish_subscribe_service_idI(&participant_), 7);
  EXPECT_EQ(DDS_DomainParticipant_get_max_announced_locator_list_sizeI(&participant_), 16);
  const DDS_RtpsWellKnownPorts_t *ports = DDS_DomainParticipant_get_rtps_well_known_portsI(&participant_);
  // The address of the participant's own ports, not a copy.
  EXPECT_EQ(ports, &participant_._presentation._rtpsWellKnownPorts);
  EXPECT_EQ(ports->domain_id_gain, 250);
  EXPECT_EQ(ports->user_unicast_port_offset, 11);
  EXPECT_EQ(DDS_DomainParticipant_get_netio_configuratorI(&participant_), configurator);
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(&participant_), me_.get());

  ApiLogCapture log;
  for (const Row &r : rows) {
    EXPECT_EQ(r.get(nullptr), 0) << r.name;
  }
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_publish_subscribe_service_idI(nullptr), 0);
  EXPECT_EQ(DDS_DomainParticipant_get_max_announced_locator_list_sizeI(nullptr), 0);
  EXPECT_EQ(DDS_DomainParticipant_get_rtps_well_known_portsI(nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_netio_configuratorI(nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 18 + 5);
  // The public accessor names its parameter instead.
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(nullptr), 0);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
}

static_assert(offsetof(DDS_DomainParticipant, _readerPropertyListMaxLength) ==
                  offsetof(DDS_DomainParticipant, _participantUserDataMaxLength) + 18 * sizeof(DDS_Long),
              "the nineteen limits lie in one run");
static_assert(offsetof(DDS_DomainParticipantPresentation, _participant) == 0,
              "the presentation participant is the module's first member");

}  // namespace
}  // namespace korvane::test
