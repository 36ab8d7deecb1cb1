// The participant's monitoring over the recorder plug-in: one load per factory and library name,
// the event codes of entity operations and of the contained-entity walks in their order, the pair
// hooks' refusals, a plug-in that refuses to detach, and every way loading the plug-in fails.
#include "api/tests/domain/monitoring_fixture.h"

namespace korvane::test {
namespace {

// Two participants of one factory share one load: one create call (status 1 on entry, the
// factory, the version 5.3.0.0), one attach each with its own handle; the class is deleted, and
// the library closed, only with the second participant.
TEST_F(MonitoringTest, TwoParticipantsLoadTheLibraryOnceAndDeleteItsClassWithTheSecond) {
  DDS_DomainParticipant *first = make();
  DDS_DomainParticipant *second = make();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  MonitoringRecorderControl &c = *recorder_.control;
  EXPECT_EQ(c.createCalls, 1);
  EXPECT_EQ(c.createStatusOnEntry, 1);
  EXPECT_EQ(c.factory, factory_);
  EXPECT_EQ(c.version.major, 5);
  EXPECT_EQ(c.version.minor, 3);
  EXPECT_EQ(c.version.release, 0);
  EXPECT_EQ(c.version.revision, 0);
  ASSERT_EQ(c.attachCalls, 2);
  EXPECT_EQ(c.attached[0], first);
  EXPECT_EQ(c.attached[1], second);
  ASSERT_NE(DDS_DomainParticipant_get_monitoringI(second), nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_monitoringI(second)->handle, monitoringRecorderHandle(2));
  EXPECT_EQ(first->_monitoring.value, second->_monitoring.value);

  remove(second);
  EXPECT_EQ(c.detachCalls, 1);
  EXPECT_EQ(c.detachedHandles[0], monitoringRecorderHandle(2));
  EXPECT_EQ(c.deleteCalls, 0);
  remove(first);
  EXPECT_EQ(c.detachCalls, 2);
  EXPECT_EQ(c.detachedHandles[1], monitoringRecorderHandle(1));
  EXPECT_EQ(c.deleteCalls, 1);
  EXPECT_EQ(c.createCalls, 1);
}

TEST_F(MonitoringTest, DeleteContainedEntitiesReportsEveryEntityBeforeAnyIsDeleted) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = topicOn(p, "Monitored");
  ASSERT_NE(topic, nullptr);
  DDS_Publisher *publisher = DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, 0);
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *w1 = DDS_Publisher_create_datawriter(publisher, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0);
  DDS_DataWriter *w2 = DDS_Publisher_create_datawriter(publisher, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0);
  DDS_DataReader *r = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic),
                                                       &DDS_DATAREADER_QOS_DEFAULT, nullptr, 0);
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  ASSERT_NE(r, nullptr);
  // The creations were reported too.
  const std::vector<int32_t> created = recorder_.codes();
  EXPECT_NE(std::find(created.begin(), created.end(), 0x400), created.end());
  EXPECT_NE(std::find(created.begin(), created.end(), 0x500), created.end());

  // The writers and the reader match each other: the pair events the service reports meanwhile
  // from its own threads are left out of the order.
  const int from = recorder_.control->eventCount;
  ASSERT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
  const int to = std::min(recorder_.control->eventCount, int{MonitoringRecorderControl::kMaxEvents});
  std::vector<MonitoringRecorderEvent> e;
  std::vector<int32_t> codes;
  for (int i = from; i < to; ++i) {
    const MonitoringRecorderEvent &event = recorder_.control->events[i];
    if (event.code >= 0x600) continue;
    e.push_back(event);
    codes.push_back(event.code);
  }
  ASSERT_GE(codes.size(), 7u);
  const std::vector<int32_t> head(codes.begin(), codes.begin() + 7);
  EXPECT_EQ(head, (std::vector<int32_t>{0x041, 0x431, 0x431, 0x231, 0x531, 0x331, 0x131}));
  EXPECT_EQ(e[0].entity, p);
  EXPECT_TRUE(e[1].entity == w1 || e[1].entity == w2);
  EXPECT_TRUE(e[2].entity == w1 || e[2].entity == w2);
  EXPECT_NE(e[1].entity, e[2].entity);
  EXPECT_EQ(e[3].entity, publisher);
  EXPECT_EQ(e[4].entity, r);
  EXPECT_EQ(e[5].entity, subscriber);
  EXPECT_EQ(e[6].entity, &topic->_entity);
  // Every event carried this participant's handle.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(e[i].handle, DDS_DomainParticipant_get_monitoringI(p)->handle) << i;
}

void noAutoenable(DDS_DomainParticipantQos *qos) { qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE; }

// Enabling a publisher reports it, then every writer when it enables what it creates (enabled
// before or not); without that only the publisher. Set-QoS reports for participant and group.
TEST_F(MonitoringTest, PublisherEnableWalksItsWritersOnlyWithAutoenableAndSetQosIsReported) {
  DDS_DomainParticipant *p = make(noAutoenable);
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = topicOn(p, "Monitored");
  ASSERT_NE(topic, nullptr);
  DDS_Publisher *walking = DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, 0);
  DDS_PublisherQos quietQos;
  DDS_PublisherQos_initialize(&quietQos);
  quietQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDS_Publisher *quiet = DDS_DomainParticipant_create_publisher(p, &quietQos, nullptr, 0);
  DDS_PublisherQos_finalize(&quietQos);
  ASSERT_NE(walking, nullptr);
  ASSERT_NE(quiet, nullptr);
  ASSERT_NE(DDS_Publisher_create_datawriter(walking, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0), nullptr);
  ASSERT_NE(DDS_Publisher_create_datawriter(walking, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0), nullptr);
  ASSERT_NE(DDS_Publisher_create_datawriter(quiet, topic, &DDS_DATAWRITER_QOS_DEFAULT, nullptr, 0), nullptr);
  ASSERT_EQ(DDS_Entity_enable(&p->_entity), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Entity_enable(topic->_entityPart), DDS_RETCODE_OK);

  int from = recorder_.control->eventCount;
  ASSERT_EQ(DDS_Entity_enable(&walking->_entity), DDS_RETCODE_OK);
  EXPECT_EQ(recorder_.codes(from), (std::vector<int32_t>{0x210, 0x410, 0x410}));
  from = recorder_.control->eventCount;
  ASSERT_EQ(DDS_Entity_enable(&quiet->_entity), DDS_RETCODE_OK);
  EXPECT_EQ(recorder_.codes(from), (std::vector<int32_t>{0x210}));

  from = recorder_.control->eventCount;
  DDS_DomainParticipantQos pq;
  DDS_DomainParticipantQos_initialize(&pq);
  ASSERT_EQ(DDS_DomainParticipant_get_qos(p, &pq), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DomainParticipant_set_qos(p, &pq), DDS_RETCODE_OK);
  DDS_DomainParticipantQos_finalize(&pq);
  DDS_PublisherQos q;
  DDS_PublisherQos_initialize(&q);
  ASSERT_EQ(DDS_Publisher_get_qos(walking, &q), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_Publisher_set_qos(walking, &q), DDS_RETCODE_OK);
  DDS_PublisherQos_finalize(&q);
  EXPECT_EQ(recorder_.codes(from), (std::vector<int32_t>{0x020, 0x220}));
}

// A plug-in that refuses to let a participant go does not strand it: the deletion completes, and
// the class goes with its last user.
TEST_F(MonitoringTest, ADetachThatFailsIsLoggedAndTheDeletionGoesOn) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  const DDS_Long before = participantCount();
  recorder_.control->detachStatus = 1;
  participants_.clear();
  {
    const std::string text =
        loggedDuring([&] { EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK); });
    EXPECT_NE(text.find("Failed to detach participant"), std::string::npos) << text;
    EXPECT_NE(text.find("!delete monitoring"), std::string::npos) << text;
  }
  EXPECT_EQ(participantCount(), before - 1);
  EXPECT_EQ(recorder_.control->detachCalls, 1);
  EXPECT_EQ(recorder_.control->deleteCalls, 1);
}

// Direct calls of the hooks: null arguments are refused with the precondition; a GUID that names
// no entity of the factory is reported and notifies nothing.
TEST_F(MonitoringTest, PairHooksRefuseNullArgumentsAndUnknownEntities) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(p);
  ASSERT_NE(worker, nullptr);
  const MIGRtpsGuid unknown = {{0x01020304, 0x05060708, 0x090A0B0C}, 0x00000102};
  const QEXNetioLocator locator{};
  const int from = recorder_.control->eventCount;
  {
    ApiLogCapture log;
    DDS_DomainParticipantMonitoring_onNewMatchingPair(p, &unknown, nullptr, worker);
    DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair(p, &unknown, &locator, nullptr);
    EXPECT_TRUE(log.contains("ddsParticipant == (0) || localEntityGuid == (0) || remoteEntityGuid == (0) || "
                             "worker == (0)"))
        << log.text();
    EXPECT_TRUE(log.contains("ddsParticipant == (0) || localWriterGuid == (0) || locator == (0) || worker == (0)"))
        << log.text();
  }
  {
    ApiLogCapture log;
    DDS_DomainParticipantMonitoring_onNewMatchingPair(p, &unknown, &unknown, worker);
    DDS_DomainParticipantMonitoring_onNewWriterLocatorPair(p, &unknown, &locator, worker);
    EXPECT_TRUE(log.contains("ERROR: Failed to get entity")) << log.text();
    EXPECT_TRUE(log.contains("ERROR: Failed to get writer entity")) << log.text();
  }
  EXPECT_EQ(recorder_.control->eventCount, from);
}

void withoutLibrary(DDS_DomainParticipantQos *qos) {
  EXPECT_EQ(DDS_PropertyQosPolicyHelper_remove_property(&qos->property, "qex.monitor.library"), DDS_RETCODE_OK);
}

// Without "qex.monitor.library" nothing is loaded and no plug-in operation runs.
TEST_F(MonitoringTest, WithoutTheLibraryPropertyNothingIsLoaded) {
  DDS_DomainParticipant *p = make(withoutLibrary);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_monitoringI(p), nullptr);
  EXPECT_EQ(p->_monitoring.value, nullptr);
  ASSERT_NE(topicOn(p, "Unmonitored"), nullptr);
  ASSERT_NE(DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, 0), nullptr);
  remove(p);
  EXPECT_EQ(recorder_.control->createCalls, 0);
  EXPECT_EQ(recorder_.control->attachCalls, 0);
  EXPECT_EQ(recorder_.control->detachCalls, 0);
  EXPECT_EQ(recorder_.control->eventCount, 0);
}

// Every way the load fails: creation returns null after the line of what failed, the factory holds
// no participant, and the library is not left mapped.
using MonitoringLoadFailure = FactoryParticipantsTest;

TEST_F(MonitoringLoadFailure, EachMissingPieceFailsCreationAndLeavesNothingLoaded) {
  const std::string notShared = ::testing::TempDir() + "/korvane_monitoring_not_shared.so";
  { std::ofstream(notShared) << "not a shared object\n"; }
  void *heap = std::malloc(64);
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> properties;
    const char *line;
  };
  const std::vector<Case> cases = {
      {"missing file",
       {{"qex.monitor.library", "/nonexistent/libnothing.so"}, {"qex.monitor.create_function", kCreate}},
       "ERROR: Failed to get load Brevanta"},
      {"no shared object",
       {{"qex.monitor.library", notShared}, {"qex.monitor.create_function", kCreate}},
       "ERROR: Failed to get load Brevanta"},
      {"no such symbol",
       {{"qex.monitor.library", kRecorderLibrary}, {"qex.monitor.create_function", "no_such_create_function"}},
       "ERROR: Failed to get create function"},
      {"no create function property", {{"qex.monitor.library", kRecorderLibrary}},
       "ERROR: Failed to get create function property"},
      {"heap address", {{"qex.monitor.library", "x"}, {"qex.monitor.create_function_ptr", pointerText(heap)}},
       "ERROR: Failed to get create function"},
      {"zero address", {{"qex.monitor.library", "y"}, {"qex.monitor.create_function_ptr", "0"}},
       "ERROR: Failed to get create function"},
  };
  const DDS_Long before = participantCount();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = loggedDuring([&] { EXPECT_EQ(createWith(c.properties), nullptr); });
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(participantCount(), before);
    EXPECT_FALSE(libraryMapped("libkorvane_test_monitoring_recorder.so"));
  }
  std::free(heap);
  std::remove(notShared.c_str());
}

// The create function refusing (null, or a class with a status other than success): creation
// fails, the class made is deleted and no participant stays.
TEST_F(MonitoringLoadFailure, ARefusingCreateFunctionFailsCreation) {
  Recorder recorder;
  ASSERT_NE(recorder.control, nullptr);
  const std::vector<std::pair<std::string, std::string>> byName = {{"qex.monitor.library", kRecorderLibrary},
                                                                   {"qex.monitor.create_function", kCreate}};
  const DDS_Long before = participantCount();
  recorder.control->createReturnsNull = 1;
  {
    const std::string text = loggedDuring([&] { EXPECT_EQ(createWith(byName), nullptr); });
    EXPECT_NE(text.find("ERROR: Failed to get monitoring class"), std::string::npos) << text;
    EXPECT_NE(text.find("!create Brevanta instance"), std::string::npos) << text;
  }
  recorder.control->createReturnsNull = 0;
  recorder.control->createStatus = 1;
  {
    const std::string text = loggedDuring([&] { EXPECT_EQ(createWith(byName), nullptr); });
    EXPECT_NE(text.find("ERROR: Failed to get monitoring class"), std::string::npos) << text;
  }
  EXPECT_EQ(recorder.control->createCalls, 2);
  EXPECT_EQ(recorder.control->deleteCalls, 1);
  EXPECT_EQ(recorder.control->attachCalls, 0);
  EXPECT_EQ(participantCount(), before);
  // An attach that fails: the participant is made, then deleted again by the factory.
  recorder.control->createStatus = 0;
  recorder.control->attachStatus = 1;
  {
    const std::string text = loggedDuring([&] { EXPECT_EQ(createWith(byName), nullptr); });
    EXPECT_NE(text.find("Failed to attach participant"), std::string::npos) << text;
    EXPECT_NE(text.find("!enable monitoring"), std::string::npos) << text;
  }
  EXPECT_EQ(recorder.control->attachCalls, 1);
  EXPECT_EQ(recorder.control->detachCalls, 1);
  EXPECT_EQ(recorder.control->deleteCalls, 2);
  EXPECT_EQ(participantCount(), before);
}

// An address set in code is taken (when no function name is given); a name wins over an address.
TEST_F(MonitoringLoadFailure, AnAddressSetInCodeWorksAndANamedFunctionWinsOverIt) {
  Recorder recorder;
  ASSERT_NE(recorder.create, nullptr);
  DDS_DomainParticipant *p = createWith(
      {{"qex.monitor.library", "by-address"}, {"qex.monitor.create_function_ptr", pointerText(recorder.create)}});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(recorder.control->createCalls, 1);
  EXPECT_EQ(p->_monitoring.value->library, nullptr);
  void *heap = std::malloc(16);
  DDS_DomainParticipant *q = createWith({{"qex.monitor.library", kRecorderLibrary},
                                         {"qex.monitor.create_function", kCreate},
                                         {"qex.monitor.create_function_ptr", pointerText(heap)}});
  std::free(heap);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(recorder.control->createCalls, 2);
  EXPECT_NE(q->_monitoring.value->library, nullptr);
  // Gone while the library that holds the class given by address is still loaded.
  for (DDS_DomainParticipant *each : {q, p}) {
    EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, each), DDS_RETCODE_OK);
  }
  participants_.clear();
  EXPECT_EQ(recorder.control->deleteCalls, 2);
}

}  // namespace
}  // namespace korvane::test
