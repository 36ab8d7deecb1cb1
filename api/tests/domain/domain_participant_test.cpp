// The participant record: its worker, cached-limit and presentation accessors over a real
// presentation participant and a real worker factory, and the record newI makes in the
// presentation participant's area (cached QoS values, user-object area, shared-area rule).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "korvane/dds_property_qos_policy.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// The record here is built over this fixture's own globals_, not the process-wide instance that
// NewParticipantRecordTest uses. A test can therefore take the worker factory away, or read the
// thread slot directly, without touching shared state. SetUp fills globals_ before make(), since
// the worker accessors look for both the factory and the slot key there.
class DomainParticipantRecordTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    // The base goes first because factory_ comes from it and is needed a few lines down.
    ParticipantRecordFixture::SetUp();
    tss_ = QEXOsapiThread_getTssFactory();
    // A fatal assertion here ends SetUp, and gtest then skips the test body.
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    // Must be set before make(), so that the record it builds points at globals_.
    // WorkerFailuresGiveNullAndSayWhy depends on this when it nulls globals_.workerFactory and
    // expects the participant to notice.
    recordGlobals_ = &globals_;
    ASSERT_NE(make(), nullptr);
  }
  void TearDown() override {
    // Workers made for this thread go with the slot.
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    // The slot may be empty, as it still is after the refused creation in
    // WorkerFailuresGiveNullAndSayWhy.
    if (w != nullptr) {
      // The slot is emptied before the worker is destroyed, so it does not hold a pointer to a
      // dead worker even for a moment.
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    // The key is deleted only after its value has been read, and before the slot factory that it
    // was created from.
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    // The base is torn down last because destroyWorker above still needs factory_.
    ParticipantRecordFixture::TearDown();
  }
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
};

// Accepts 'U' followed by exactly sixteen lowercase hex digits, such as "U00000000000004d2" for
// thread id 1234. The length is checked first, so a span of 16 after the 'U' means that no other
// character follows. Uppercase digits are refused.
bool isApplicationWorkerName(const char *name) {
  if (name == nullptr || std::strlen(name) != 17 || name[0] != 'U') {
    return false;
  }
  return std::strspn(name + 1, "0123456789abcdef") == 16;
}

TEST_F(DomainParticipantRecordTest, WorkerIsMadeOncePerThreadAndNamedAfterIt) {
  // The first request on this thread creates the worker and stores it in the thread's slot; the
  // later calls in this test must find that same one.
  REDAWorker *first = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(isApplicationWorkerName(first->_name)) << first->_name;
  char expected[32];
  // The zero padding to 16 digits matters: it gives the name a fixed length of 17 whatever the
  // thread id, which isApplicationWorkerName relies on.
  std::snprintf(expected, sizeof(expected), "U%016llx",
                static_cast<unsigned long long>(QEXOsapiThread_getCurrentThreadId()));
  EXPECT_STREQ(first->_name, expected);
  EXPECT_EQ(first->_manager, factory_);
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(participant_), first);
  // Asking through the globals reaches the same slot as asking through the participant, so the two
  // routes share one worker per thread.
  EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(&globals_), first);

  // Another thread gets a worker of its own, kept in its own slot.
  REDAWorker *other = nullptr;
  REDAWorker *otherAgain = nullptr;
  // Both calls run inside the one lambda because the slot belongs to the thread: a repeat made
  // after the join would find the main thread's worker instead.
  std::thread t([&] {
    other = DDS_DomainParticipant_get_workerI(participant_);
    otherAgain = DDS_DomainParticipant_get_workerI(participant_);
  });
  // The join has to come before the checks: it ends the writes to other and otherAgain and makes
  // them visible here. The worker itself outlives its thread, as its name is read below.
  t.join();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(otherAgain, other);
  EXPECT_TRUE(isApplicationWorkerName(other->_name));
  EXPECT_STRNE(other->_name, first->_name);
  // TearDown looks only in the main thread's slot, so it would miss this worker; the test has to
  // destroy it itself.
  REDAWorkerFactory_destroyWorker(factory_, other);
}

TEST_F(DomainParticipantRecordTest, WorkerFailuresGiveNullAndSayWhy) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
  log.clear();

  // Before the worker factory exists no worker can be made, and nothing is stored.
  globals_.workerFactory = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(participant_), nullptr);
  EXPECT_EQ(log.count("!create struct REDAWorker"), 1);
  EXPECT_EQ(QEXOsapiThread_getTssValue(globals_.workerTssKey), nullptr);
  log.clear();

  // A finalized participant has no globals.
  participant_->_globals = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(participant_), nullptr);
  // Missing globals are reported with the same text as a null participant, so the message alone
  // does not tell the two cases apart. The count is 1 because the log was cleared after the
  // previous step.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
}

TEST_F(DomainParticipantRecordTest, AccessorsReadTheirOwnFields) {
  // Every cached limit distinct, so reading a neighbour shows.
  DDS_Long *limits = &participant_->_participantUserDataMaxLength;
  // Walks the nineteen limits as if they were an array, storing 1000 in the first and 1018 in the
  // last. That holds only while they are consecutive DDS_Long members, which the static_assert
  // after this test enforces.
  for (int i = 0; i < 19; ++i) {
    limits[i] = 1000 + i;
  }
  using Accessor = DDS_Long (*)(const DDS_DomainParticipant *);
  // Each expected value is 1000 plus the position of the field in the record. The table steps from
  // 1013 to 1015 because position 14 has no accessor. If a limit is inserted in the record, the
  // loop bound, these values and the static_assert must all change together.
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
  // The name is printed on failure because the function pointer would not show which accessor went
  // wrong.
  for (const Row &r : rows) {
    EXPECT_EQ(r.get(participant_), r.expected) << r.name;
  }
  // Position 14 is read straight from the record, which ties down the gap in the table.
  EXPECT_EQ(participant_->_transportInfoListMaxLength, 1014);

  participant_->_domainId = 42;
  participant_->_service._serviceId = 7;
  // A neighbouring field gets a different value, so an accessor that read _spare would give 99
  // instead of 7.
  participant_->_service._spare = 99;
  participant_->_presentation._maxAnnouncedLocatorListSize = 16;
  // The values fill the members in declaration order. The checks below look at the second, 250,
  // and the last, 11, so a shifted or shortened structure would show.
  participant_->_presentation._cachedWellKnownPorts = {7400, 250, 2, 0, 10, 1, 11};
  // There is no real configurator behind this pointer. Only the address is compared, so the
  // accessor must return it without looking inside.
  QEXNetioConfigurator *configurator = reinterpret_cast<QEXNetioConfigurator *>(&globals_);
  participant_->_configurator._netioConfigurator = configurator;
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(participant_), 42);
  EXPECT_EQ(DDS_DomainParticipant_get_publish_subscribe_service_idI(participant_), 7);
  EXPECT_EQ(DDS_DomainParticipant_get_max_announced_locator_list_sizeI(participant_), 16);
  const DDS_RtpsWellKnownPorts_t *ports = DDS_DomainParticipant_get_rtps_well_known_portsI(participant_);
  // The address of the participant's own ports, not a copy.
  EXPECT_EQ(ports, &participant_->_presentation._cachedWellKnownPorts);
  EXPECT_EQ(ports->domain_id_gain, 250);
  EXPECT_EQ(ports->user_unicast_port_offset, 11);
  EXPECT_EQ(DDS_DomainParticipant_get_netio_configuratorI(participant_), configurator);
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(participant_), me_.get());

  // Capture starts only now, so the counts below cover the null calls and nothing from the
  // successful reads above.
  ApiLogCapture log;
  for (const Row &r : rows) {
    EXPECT_EQ(r.get(nullptr), 0) << r.name;
  }
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_publish_subscribe_service_idI(nullptr), 0);
  EXPECT_EQ(DDS_DomainParticipant_get_max_announced_locator_list_sizeI(nullptr), 0);
  EXPECT_EQ(DDS_DomainParticipant_get_rtps_well_known_portsI(nullptr), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_netio_configuratorI(nullptr), nullptr);
  // One message per call: 18 from the table and five from the accessors for the presentation
  // participant, the service id, the locator list size, the ports and the configurator. An
  // accessor added to either group changes this sum.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 18 + 5);
  // The public accessor names its parameter instead.
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(nullptr), 0);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
}

// From the first limit to the nineteenth there are 18 steps of one DDS_Long. A member added within
// the run, or one of another size, stops the build here instead of letting the loop above write
// over unrelated fields. The order within the run is left to the table to check.
static_assert(offsetof(DDS_DomainParticipant, _readerPropertyListMaxLength) ==
                  offsetof(DDS_DomainParticipant, _participantUserDataMaxLength) + 18 * sizeof(DDS_Long),
              "the nineteen limits lie in one run");
static_assert(offsetof(DDS_DomainParticipantPresentation, _presentationParticipant) == 0,
              "the presentation participant is the module's first member");

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The record made by newI

class NewParticipantRecordTest : public ParticipantRecordFixture {
 protected:
  // Adds one name and value pair to qos_, so it has to run before make() reads them. It returns
  // void because gtest's fatal assertions need that; a failure leaves only this helper, and the
  // calling test goes on.
  void setProperty(const char *name, const char *value) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }
};

TEST_F(NewParticipantRecordTest, RecordLivesInThePresentationParticipantsArea) {
  // The values are set before make() because the record takes its cached copies from qos_ while it
  // is being made. They differ from one another, so a mixed-up field would show.
  qos_.resource_limits.max_partitions = 77;
  qos_.resource_limits.transport_info_list_max_length = 9;
  qos_.wire_protocol.participant_id = 5;
  qos_.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  domainId_ = 3;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // The record is constructed in place at the start of storage_, the user-object area of the
  // presentation participant. That is why the next line can get from the presentation participant
  // back to the record.
  EXPECT_EQ(static_cast<void *>(p), storage_);
  EXPECT_EQ(DDS_DomainParticipant_get_from_presentation_participantI(me_.get()), p);
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(p), me_.get());
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(p), 3);
  EXPECT_EQ(DDS_DomainParticipant_get_max_partitionsI(p), 77);
  EXPECT_EQ(p->_transportInfoListMaxLength, 9);
  EXPECT_EQ(p->_participantId.load(), 5);
  EXPECT_TRUE(DDS_DomainParticipant_is_vendor_specificI(p));
  // This fixture leaves recordGlobals_ alone, so the record refers to the process-wide globals.
  EXPECT_EQ(p->_globals, DDS_DomainParticipantGlobals_get_instanceI());

  // The entity base: no owner, the table area, the participant's operations, the status
  // condition at the record's address over the presentation participant's.
  EXPECT_EQ(p->_entity._participant, nullptr);
  EXPECT_EQ(p->_entity._exclusiveArea, me_->tableEa);
  EXPECT_EQ(p->_entity._factory, factoryInstance_);
  EXPECT_EQ(DDS_DomainParticipant_get_participant_factoryI(p), factoryInstance_);
  EXPECT_EQ(static_cast<void *>(DDS_Entity_get_statuscondition(&p->_entity)), static_cast<void *>(p));
  EXPECT_EQ(p->_entity._statusCondition._entity, &p->_entity);
  EXPECT_EQ(me_->_parent.statusCondition._base._userObject, &p->_entity._statusCondition);
  // A participant has a null _participant, as checked above, yet asking its entity for the
  // participant gives the record itself.
  EXPECT_EQ(DDS_Entity_get_participantI(&p->_entity), p);
  EXPECT_TRUE(DDS_Entity_is_user(&p->_entity));
  EXPECT_TRUE(DDS_Entity_is_vendor_specific(&p->_entity));

  // Enabled and handle come from the presentation participant.
  EXPECT_FALSE(DDS_Entity_is_enabled(&p->_entity));
  DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&p->_entity);
  // The last octet of a participant's handle is 0xC1, the low octet of the id 0x000001C1 from
  // which the kind on the next line is derived.
  EXPECT_EQ(handle.keyHash[15], 0xC1);
  EXPECT_EQ(DDS_Entity_get_entity_kind(&p->_entity), DDS_PARTICIPANT_ENTITY_KIND);
  // Only the presentation participant's state changes here, not the record. The entity reports
  // itself enabled at once, so the flag is looked up on each call and not cached.
  me_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  EXPECT_TRUE(DDS_Entity_is_enabled(&p->_entity));
  // Returned to the created state, so the rest of the test and the fixture's teardown meet a
  // participant that was not enabled.
  me_->_parent.state.store(PRES_ENTITY_STATE_CREATED);

  // No listener given: every word null. The interface listener is the participant's.
  EXPECT_EQ(p->_listener.as_topiclistener.on_inconsistent_topic, nullptr);
  EXPECT_EQ(p->_listener.as_subscriberlistener.on_data_on_readers, nullptr);
  EXPECT_EQ(p->_interfaceListener.listener_data, p);
  EXPECT_EQ(p->_interfaceListener.on_network_interface_changed, DDS_DomainParticipant_onNetworkInterfaceChanged);
  EXPECT_EQ(p->_isBeingDestroyed.load(), 0);

  // The default QoS of created entities are the structure defaults.
  EXPECT_EQ(p->_defaultDataWriterQos.history.depth, 1);
  EXPECT_EQ(p->_defaultTopicQos.reliability.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  // Writers default to reliable while topics default to best effort, so one set of defaults cannot
  // stand in for the other.
  EXPECT_EQ(p->_defaultDataWriterQos.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
}

TEST_F(NewParticipantRecordTest, CachedLimitsComeFromTheirOwnResourceLimits) {
  // Every limit distinct, so a limit read from a neighbour shows.
  DDS_DomainParticipantResourceLimitsQosPolicy &l = qos_.resource_limits;
  // The nineteen limits get 101 to 119 in the record's order. A cached value that is one too high
  // or too low therefore points to a mix-up with the adjacent limit.
  l.participant_user_data_max_length = 101;
  l.topic_data_max_length = 102;
  l.publisher_group_data_max_length = 103;
  l.subscriber_group_data_max_length = 104;
  l.writer_user_data_max_length = 105;
  l.reader_user_data_max_length = 106;
  l.max_endpoint_groups = 107;
  l.max_endpoint_group_cumulative_characters = 108;
  l.max_partitions = 109;
  l.max_partition_cumulative_characters = 110;
  l.channel_seq_max_length = 111;
  l.channel_filter_expression_max_length = 112;
  l.participant_property_string_max_length = 113;
  l.participant_property_list_max_length = 114;
  l.transport_info_list_max_length = 115;
  l.writer_property_string_max_length = 116;
  l.writer_property_list_max_length = 117;
  l.reader_property_string_max_length = 118;
  l.reader_property_list_max_length = 119;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  using Accessor = DDS_Long (*)(const DDS_DomainParticipant *);
  // The pairs skip 115, the transport info limit, which has no accessor and is read from the
  // record after the loop.
  const std::pair<Accessor, DDS_Long> rows[] = {
      {DDS_DomainParticipant_get_participant_user_data_max_lengthI, 101},
      {DDS_DomainParticipant_get_topic_data_max_lengthI, 102},
      {DDS_DomainParticipant_get_publisher_group_data_max_lengthI, 103},
      {DDS_DomainParticipant_get_subscriber_group_data_max_lengthI, 104},
      {DDS_DomainParticipant_get_writer_user_data_max_lengthI, 105},
      {DDS_DomainParticipant_get_reader_user_data_max_lengthI, 106},
      {DDS_DomainParticipant_get_endpoint_group_max_countI, 107},
      {DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI, 108},
      {DDS_DomainParticipant_get_max_partitionsI, 109},
      {DDS_DomainParticipant_get_max_partition_cumulative_charactersI, 110},
      {DDS_DomainParticipant_get_channel_seq_max_lengthI, 111},
      {DDS_DomainParticipant_get_channel_filter_expression_max_lengthI, 112},
      {DDS_DomainParticipant_get_participant_property_string_max_lengthI, 113},
      {DDS_DomainParticipant_get_participant_property_list_max_lengthI, 114},
      {DDS_DomainParticipant_get_writer_property_string_max_lengthI, 116},
      {DDS_DomainParticipant_get_writer_property_list_max_lengthI, 117},
      {DDS_DomainParticipant_get_reader_property_string_max_lengthI, 118},
      {DDS_DomainParticipant_get_reader_property_list_max_lengthI, 119},
  };
  for (const auto &[get, expected] : rows) {
    EXPECT_EQ(get(p), expected);
  }
  EXPECT_EQ(p->_transportInfoListMaxLength, 115);
  // A shared area is the QoS's too.
  EXPECT_FALSE(p->_useSharedExclusiveArea);
}

TEST_F(NewParticipantRecordTest, GivenListenerIsCopied) {
  DDS_DomainParticipantListener listener{};
  int data = 0;
  listener.as_topiclistener.listener_data = &data;
  // A lambda that captures nothing converts to the plain function pointer this field holds.
  listener.as_subscriberlistener.on_data_on_readers = [](void *, DDS_Subscriber *) {};
  listener_ = &listener;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // Changing the caller's structure after make() separates a copy from a kept pointer: a record
  // that only pointed at listener would now see null. The copy is shallow, as listener_data still
  // points at the caller's own data.
  listener.as_topiclistener.listener_data = nullptr;
  EXPECT_EQ(p->_listener.as_topiclistener.listener_data, &data);
  EXPECT_NE(p->_listener.as_subscriberlistener.on_data_on_readers, nullptr);
}

TEST_F(NewParticipantRecordTest, RtpsOverheadPropertyReadWithItsBase) {
  // The prefix picks the base: "0x40" is hexadecimal 64, "010" is octal 8 and "128" is decimal.
  // Digits are read until the first other character, so "12ab" gives 12. The result is -1 when
  // there is no leading number, as in "abc", when the number is negative, when it is too large for
  // a DDS_Long, as 99999999999 is, or when the property is absent.
  struct Row {
    const char *value;  // null: absent
    DDS_Long expected;
  } rows[] = {{"0x40", 64}, {"12ab", 12}, {"abc", -1}, {"-5", -1}, {nullptr, -1},
              {"010", 8},   {"128", 128}, {"", -1},    {"99999999999", -1}};
  for (const Row &r : rows) {
    // The QoS is rebuilt for each row, since a property added earlier would otherwise still be
    // there. The absent row depends on this most: it follows "-5" and must find no property at
    // all.
    DDS_DomainParticipantQos_finalize(&qos_);
    DDS_DomainParticipantQos_initialize(&qos_);
    if (r.value != nullptr) {
      setProperty("dds.participant.protocol.rtps_overhead", r.value);
    }
    DDS_DomainParticipant *p = make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DDS_DomainParticipant_get_rtps_overheadI(p), r.expected) << (r.value ? r.value : "(absent)");
  }
}

TEST_F(NewParticipantRecordTest, UserObjectAreaFollowsTheRecordAtItsAlignment) {
  // The rows cover an ordinary alignment, one larger than the object, one of a single byte, and
  // the two sizes, zero and negative, for which no area is made.
  struct Row {
    DDS_Long size;
    DDS_Long alignment;
  } rows[] = {{16, 8}, {16, 64}, {4, 1}, {0, 8}, {-1, 8}};
  for (const Row &r : rows) {
    qos_.user_object.participant_user_object = {r.size, r.alignment};
    DDS_DomainParticipant *p = make();
    ASSERT_NE(p, nullptr);
    void *area = DDS_Entity_get_user_objectI(&p->_entity);
    if (r.size <= 0) {
      EXPECT_EQ(area, nullptr) << r.size;
      continue;
    }
    // The distance is measured from the start of the record. If the record took 1000 bytes, an
    // alignment of 64 would place the area at 1024 and an alignment of 8 at 1000.
    const auto offset = static_cast<size_t>(static_cast<char *>(area) - reinterpret_cast<char *>(p));
    EXPECT_GE(offset, sizeof(DDS_DomainParticipant)) << r.alignment;
    // Together with the check above, this requires the first aligned position after the record:
    // the padding must be less than one alignment unit.
    EXPECT_LT(offset, sizeof(DDS_DomainParticipant) + static_cast<size_t>(r.alignment)) << r.alignment;
    // It is the offset that must be a multiple of the alignment. The address is aligned as well
    // only if the storage starts on such a boundary.
    EXPECT_EQ(offset % static_cast<size_t>(r.alignment), 0u) << r.alignment;
    // The area is usable to its full size inside the storage.
    std::memset(area, 0x5A, static_cast<size_t>(r.size));
    DDS_UserObjectQosPolicy kept{};
    DDS_DomainParticipant_get_user_object_qosI(p, &kept);
    EXPECT_EQ(kept.participant_user_object.size, r.size);
    EXPECT_EQ(kept.participant_user_object.alignment, r.alignment);
  }
  ApiLogCapture log;
  DDS_UserObjectQosPolicy untouched{};
  DDS_DomainParticipant_get_user_object_qosI(nullptr, &untouched);
  DDS_DomainParticipant_get_user_object_qosI(participant_, nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: userObjectQos"), 1);
}

TEST_F(NewParticipantRecordTest, SharedAreaRuleForContainedEntities) {
  // Shared: the table area for every level.
  qos_.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // With a shared area the requested level plays no part: all four levels give the one table area.
  for (int level : {10, 20, 30, 40}) {
    EXPECT_EQ(DDS_DomainParticipant_get_ref_counting_exclusive_area(p, level, DDS_BOOLEAN_FALSE), me_->tableEa)
        << level;
  }
  // Not shared: the table area only when asked for; else a new area of the level from the
  // participant's database.
  qos_.exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_FALSE;
  QEXEventActiveDatabase active{};
  active.database = database_;
  // The database is picked up when the record is made, so a change here takes effect only through
  // the make() that follows.
  activeDatabase_ = &active;
  p = make();
  ASSERT_NE(p, nullptr);
  // Passing true asks for the shared area for this one entity, even though the QoS says otherwise.
  EXPECT_EQ(DDS_DomainParticipant_get_ref_counting_exclusive_area(p, 30, DDS_BOOLEAN_TRUE), me_->tableEa);
  REDAExclusiveArea *a = DDS_DomainParticipant_get_ref_counting_exclusive_area(p, 30, DDS_BOOLEAN_FALSE);
  REDAExclusiveArea *b = DDS_DomainParticipant_get_ref_counting_exclusive_area(p, 30, DDS_BOOLEAN_FALSE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, me_->tableEa);
  // Each call creates a fresh area, even for the same level. The caller owns the result, and the
  // test hands both back to the database below.
  EXPECT_NE(a, b);
  EXPECT_EQ(REDAExclusiveArea_getLevel(a), 30);
  REDADatabase_destroyExclusiveArea(database_, a, worker_);
  REDADatabase_destroyExclusiveArea(database_, b, worker_);

  // No database to make one: "!create EA" and null.
  activeDatabase_ = nullptr;
  p = make();
  ASSERT_NE(p, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_ref_counting_exclusive_area(p, 30, DDS_BOOLEAN_FALSE), nullptr);
  EXPECT_EQ(log.count("!create EA"), 1);
  // A null participant is refused even when the shared area is asked for, because that area is
  // found through the participant.
  EXPECT_EQ(DDS_DomainParticipant_get_ref_counting_exclusive_area(nullptr, 30, DDS_BOOLEAN_TRUE), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
}

TEST_F(NewParticipantRecordTest, RefusalsAndArgumentChecks) {
  // Made first: the first worker starts the advanced logger, which takes the log output over.
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ApiLogCapture log;
  // No user-object storage in the presentation participant.
  me_->_parent.userObject = nullptr;
  DDS_DomainParticipantConcurrency concurrency{};
  DDS_DomainParticipantDatabase database{};
  DDS_DomainParticipantConfigurator configurator{};
  DDS_DomainParticipantPresentation presentation{};
  DDS_DomainParticipantTrustPlugins trust{};
  // The module structures are empty but present, and the QoS is valid, so the missing storage is
  // what stops the creation.
  EXPECT_EQ(DDS_DomainParticipant_newI(factoryInstance_, me_.get(), 0, nullptr, DDS_DomainParticipantGlobals_get_instanceI(),
                                       &concurrency, &database, &configurator, &presentation, &trust, &qos_),
            nullptr);
  EXPECT_EQ(log.count("!create participant core storage"), 1);
  // Put back because p still lives in this storage and is used in the rest of the test.
  me_->_parent.userObject = storage_;

  // Left uninitialised on purpose of use: it serves only as a destination in a call that is
  // refused, and later as an address.
  DDS_DomainParticipantQos qos;
  EXPECT_EQ(DDS_DomainParticipant_get_qos(nullptr, &qos), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
  EXPECT_EQ(DDS_DomainParticipant_get_qos(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: qos"), 1);
  EXPECT_EQ(DDS_DomainParticipant_finalizeI(nullptr, nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DomainParticipant_prefinalizeI(nullptr, nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
  // Both calls also pass a null second argument, but only self is reported, once for each call.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 2);
  EXPECT_EQ(DDS_DomainParticipant_get_participant_factoryI(nullptr), nullptr);
  // The second of these messages comes from the factory accessor; the first was logged by get_qos
  // above.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2);

  // A participant without a factory takes the process's.
  p->_entity._factory = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_participant_factoryI(p), factoryInstance_);
  // The factory that was looked up is also stored in the entity, so the getter changes the record
  // it is called on.
  EXPECT_EQ(p->_entity._factory, factoryInstance_);

  // The accessors read their own fields.
  DDS_Subscriber *sub = reinterpret_cast<DDS_Subscriber *>(&qos);
  EXPECT_FALSE(DDS_DomainParticipant_is_builtin_subscriberI(p, sub));
  p->_builtin._builtinSubscriber.store(sub);
  EXPECT_TRUE(DDS_DomainParticipant_is_builtin_subscriberI(p, sub));
  // Null is not taken for the builtin subscriber, even though one is now stored.
  EXPECT_FALSE(DDS_DomainParticipant_is_builtin_subscriberI(p, nullptr));
  EXPECT_EQ(DDS_DomainParticipant_get_builtin_data_readersI(p), &p->_builtin);
  EXPECT_EQ(DDS_DomainParticipant_get_participant_list_nodeI(p), &p->_factoryNode);
  EXPECT_EQ(DDS_DomainParticipant_get_topic_exclusive_areaI(p), me_->tableEa);
  EXPECT_EQ(DDS_DomainParticipant_get_discovery_configurationI(p), &p->_presentation._discoveryConfig);
  p->_service._serviceId = 1;
  EXPECT_EQ(DDS_DomainParticipant_get_service_idI(p), 1);
  EXPECT_EQ(DDS_DomainParticipant_get_publish_subscribe_serviceI(p), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_discovery_plugin_managerI(p), nullptr);
}

}  // namespace
}  // namespace korvane::test
