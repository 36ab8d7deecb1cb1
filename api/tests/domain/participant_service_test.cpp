// The participant's publish/subscribe service module over a real presentation participant (on
// the passive facade, whose services may leave it at any time): what creation hands the service, its registration under id 1, the
// deletion precondition, the tear-down, the immutable service QoS, the monitoring status
// listener, and an initialize that undoes itself after every failure, allocation failures
// included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/base/base_conversions.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_service.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/qos/participant_qos.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_status_mask.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/participant_services.h"
#include "presentation/service/core/service_core.h"
#include "presentation/tests/participant_harness.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {


// Does nothing: the tests look at which listener is installed, not at calls to it. One function
// fits all three callback slots.
void onRemoteEndpoint(void *, const MIGRtpsGuid *, const void *, REDAWorker *) {}

class ParticipantServiceTest : public PassiveParticipantTest {
 protected:
  // A service keeps about forty per-worker cursors besides the participant's.
  ParticipantServiceTest() { maxObjectsPerWorker_ = 256; }

  void SetUp() override {
    // The log masks are saved before anything can fail, because TearDown writes them back whatever
    // happened. All bits are then set, since many tests here search the log for message texts.
    DDS_Log_get_bitmaps(&savedSubmodules_, &savedLevels_);
    DDS_Log_set_bitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    PassiveParticipantTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the code below would go on with a database that may not exist.
    if (HasFatalFailure()) return;
    // The module reads only the table database of the active database it is given.
    activeDb_.database = database_;
    enterEmptyProfileDirectory();
    factory_instance_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_instance_, nullptr);
    participant_ = create(&property_);
    ASSERT_NE(participant_, nullptr) << log_.text();
    // Two separate areas are made, so the creation test can tell whether the remote and the
    // blocking one were handed over in the right places.
    remoteEa_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    blockingEa_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(remoteEa_, nullptr);
    ASSERT_NE(blockingEa_, nullptr);
    ASSERT_EQ(DDS_DomainParticipantQos_initialize(&qos_), DDS_RETCODE_OK);
  }

  void TearDown() override {
    // The order matters: prefinalize takes the service out of the participant, finalize destroys
    // it, and only then may the participant go. Tests may leave the module running, torn down or
    // never initialized, because both steps return OK when there is no service.
    if (participant_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantService_prefinalize(&module_, participant_, worker_), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipantService_finalize(&module_, participant_, worker_), DDS_RETCODE_OK);
      destroy(participant_);
    }
    DDS_DomainParticipantQos_finalize(&qos_);
    // The areas outlive the service that was given them, but have to go while the base fixture's
    // database still exists.
    if (remoteEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, remoteEa_, worker_);
    if (blockingEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, blockingEa_, worker_);
    if (factory_instance_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    }
    PassiveParticipantTest::TearDown();
    // Restored last, so the base tear-down still logs in full and the next test starts from the
    // original masks.
    DDS_Log_set_bitmaps(savedSubmodules_, savedLevels_);
  }

  // Reads the QoS, service listener and mask from the fixture, so a test sets those members before
  // calling it. The return code is handed back unchecked because several tests expect a failure.
  DDS_ReturnCode_t initialize(DDS_DomainParticipantService *module,
                              PRESRemoteEndpointConfigListener *remoteListener = nullptr) {
    return DDS_DomainParticipantService_initialize(module, factory_instance_, &qos_, participant_, nullptr, registry,
                                                   serviceListener_, mask_, remoteListener, &forwarder_,
                                                   &activeDb_, tableEA, remoteEa_, blockingEa_, clock(), factory_,
                                                   worker_);
  }

  // One complete tear-down for tests that initialize the same module more than once; id 1 must be
  // free again before the next initialize.
  void tearDownModule(DDS_DomainParticipantService *module) {
    EXPECT_EQ(DDS_DomainParticipantService_prefinalize(module, participant_, worker_), DDS_RETCODE_OK)
        << log_.text();
    EXPECT_EQ(DDS_DomainParticipantService_finalize(module, participant_, worker_), DDS_RETCODE_OK);
    EXPECT_EQ(module->_service, nullptr);
  }

  uint32_t savedSubmodules_ = 0;
  uint32_t savedLevels_ = 0;
  DDS_DomainParticipantFactory *factory_instance_ = nullptr;
  QEXEventActiveDatabase activeDb_{};
  PRESParticipant *participant_ = nullptr;
  REDAExclusiveArea *remoteEa_ = nullptr;
  REDAExclusiveArea *blockingEa_ = nullptr;
  DDS_DomainParticipantQos qos_;
  // Starts zeroed, which is the state the tear-down steps accept as having nothing to do.
  DDS_DomainParticipantService module_{};
  const PRESPsServiceListener *serviceListener_ = nullptr;
  DDS_StatusMask mask_ = DDS_STATUS_MASK_NONE;
  PRESPsServiceBuiltinChannelForwarder forwarder_{};
};

TEST_F(ParticipantServiceTest, CreationHandsTheServiceItsDescriptionAndRegistersItUnderIdOne) {
  static const PRESPsServiceListener listener{};
  serviceListener_ = &listener;
  mask_ = DDS_DATA_AVAILABLE_STATUS | DDS_PUBLICATION_MATCHED_STATUS;
  // The number is arbitrary; it should reappear as the service's factory value below.
  DDS_DomainParticipantFactory_set_service_paramI(factory_instance_, 0x5A5A);
  // Each pair is size and alignment. The writer's alignment of 16 and the publisher's of 2 lead to
  // different results further down.
  qos_.user_object.data_writer_user_object = {40, 16};
  qos_.user_object.publisher_user_object = {8, 2};

  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  PRESPsService *service = module_._service;
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(DDS_DomainParticipantService_get_service_id(&module_), 1);
  EXPECT_EQ(DDS_DomainParticipantService_get_service(&module_), service);
  EXPECT_EQ(module_._statusListener, nullptr);
  // The participant holds the service through its general interface, so the pointer is converted
  // before the comparison.
  EXPECT_EQ(PRESParticipant_getService(participant_, 1), PRESPsService_asService(service));

  EXPECT_EQ(service->_participant, participant_);
  EXPECT_EQ(service->_database, database_);
  EXPECT_EQ(service->_tableEa, tableEA);
  EXPECT_EQ(service->_remoteEa, remoteEa_);
  EXPECT_EQ(service->_blockingWriteEa, blockingEa_);
  EXPECT_EQ(service->_clock, clock());
  EXPECT_EQ(service->_builtinChannelForwarder, &forwarder_);
  EXPECT_EQ(service->hooks.entityFinalizeListener,
            DDS_DomainParticipantFactory_get_service_finalize_listenersI(factory_instance_));
  // The enabler is held by value in the service, so its bytes are compared rather than an address.
  EXPECT_EQ(std::memcmp(&service->hooks.topicQueryListenerEnabler,
                        DDS_DomainParticipantFactory_get_topic_query_listenerI(factory_instance_),
                        sizeof(PRESPsServiceTopicQueryListenerEnabler)),
            0);
  EXPECT_EQ(service->hooks.factoryValue, reinterpret_cast<void *>(uintptr_t{0x5A5A}));
  const PRESPsServiceListener *installed = nullptr;
  PRESStatusKind installedMask = 0;
  PRESPsService_getServiceListenerAndMask(service, &installed, &installedMask);
  // The service keeps the caller's pointer, not a copy of the listener.
  EXPECT_EQ(installed, &listener);
  // The mask is translated from DDS bits to presentation bits on the way in, so the expectation
  // goes through the same conversion.
  EXPECT_EQ(installedMask, DDS_StatusMask_to_presentation_maskI(mask_));

  // The property came from the QoS, the user objects through their calculators.
  PRESPsServiceProperty property{};
  ASSERT_TRUE(PRESPsService_getProperty(service, &property, worker_));
  EXPECT_EQ(property.userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER].size,
            DDS_DataWriter_calculate_user_object_sizeI(&qos_.user_object.data_writer_user_object));
  // The requested 16 is kept as it is.
  EXPECT_EQ(property.userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER].alignment, 16);
  EXPECT_EQ(property.userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP].size,
            DDS_Publisher_calculate_user_object_sizeI(&qos_.user_object.publisher_user_object));
  // Here 2 was requested, yet the expected alignment is that of DDS_Publisher itself: the
  // allocation also has to hold that object.
  EXPECT_EQ(property.userObjects[PRES_PS_SERVICE_USER_OBJECT_WRITER_GROUP].alignment,
            static_cast<DDS_Long>(alignof(DDS_Publisher)));
  EXPECT_EQ(property.writerAllocation.initial, qos_.resource_limits.local_writer_allocation.initial_count);
  EXPECT_EQ(property.maxGatherDestinations, qos_.resource_limits.max_gather_destinations);

  EXPECT_EQ(DDS_DomainParticipantService_enable(&module_, worker_), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantService_checkShutdownPrecondition(&module_, participant_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantService_prefinalize(&module_, participant_, worker_), DDS_RETCODE_OK);
  // After prefinalize the participant no longer knows the service, though the module keeps its
  // pointer until finalize has destroyed it.
  EXPECT_EQ(PRESParticipant_getService(participant_, 1), nullptr);
  EXPECT_EQ(DDS_DomainParticipantService_finalize(&module_, participant_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(module_._service, nullptr);
  // Both tear-down steps again find nothing to do.
  EXPECT_EQ(DDS_DomainParticipantService_prefinalize(&module_, participant_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantService_finalize(&module_, participant_, worker_), DDS_RETCODE_OK);
}

TEST_F(ParticipantServiceTest, MissingArgumentsAreRefusedAndCreateNothing) {
  // A single condition covers the ten required arguments, so the same text is logged whichever of
  // them is missing. The service listener, remote listener and forwarder are not in it and may be
  // null, as the other tests use them.
  const std::string text =
      "!precondition: self == (0) || qos == (0) || blocking_ea == (0) || participant == (0) || worker_factory == (0) "
      "|| active_db == (0) || clock == (0) || table_ea == (0) || remote_ea == (0) || worker == (0)";
  struct Row {
    const char *name;
    bool self, qos, blocking, participant, workerFactory, activeDb, clock, table, remote, worker;
  };
  // Each row sets exactly one flag, so a refusal can be put down to that one argument.
  const Row rows[] = {
      {"self", true, false, false, false, false, false, false, false, false, false},
      {"qos", false, true, false, false, false, false, false, false, false, false},
      {"blocking_ea", false, false, true, false, false, false, false, false, false, false},
      {"participant", false, false, false, true, false, false, false, false, false, false},
      {"worker_factory", false, false, false, false, true, false, false, false, false, false},
      {"active_db", false, false, false, false, false, true, false, false, false, false},
      {"clock", false, false, false, false, false, false, true, false, false, false},
      {"table_ea", false, false, false, false, false, false, false, true, false, false},
      {"remote_ea", false, false, false, false, false, false, false, false, true, false},
      {"worker", false, false, false, false, false, false, false, false, false, true},
  };
  for (const Row &r : rows) {
    log_.clear();
    DDS_DomainParticipantService module{};
    // Called directly because the fixture's helper always supplies the required arguments. Each
    // flag swaps its argument for null and leaves the others valid.
    EXPECT_EQ(DDS_DomainParticipantService_initialize(
                  r.self ? nullptr : &module, factory_instance_, r.qos ? nullptr : &qos_,
                  r.participant ? nullptr : participant_, nullptr, registry, nullptr, 0, nullptr, nullptr,
                  r.activeDb ? nullptr : &activeDb_, r.table ? nullptr : tableEA, r.remote ? nullptr : remoteEa_,
                  r.blocking ? nullptr : blockingEa_, r.clock ? nullptr : clock(),
                  r.workerFactory ? nullptr : factory_, r.worker ? nullptr : worker_),
              DDS_RETCODE_BAD_PARAMETER)
        << r.name;
    // In the "self" row the module was never passed, so this only shows it is still zeroed; in the
    // others it shows that a refused call stores no service.
    EXPECT_EQ(module._service, nullptr) << r.name;
    EXPECT_TRUE(log_.contains(text)) << r.name << log_.text();
    EXPECT_EQ(PRESParticipant_getService(participant_, 1), nullptr) << r.name;
  }
}

TEST_F(ParticipantServiceTest, FailedStepsReturnTheirCodeAndUndoTheModule) {
  // The QoS conversion: its code, the module's own line.
  qos_.resource_limits.max_partition_cumulative_characters = 257;
  EXPECT_EQ(initialize(&module_), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("DDS_DomainParticipantService_initialize:ERROR: Failed to set QoS")) << log_.text();
  EXPECT_EQ(module_._service, nullptr);
  // Put back so that the next calls get past the QoS conversion and reach the step they are meant
  // to test; with 257 they would stop there with the wrong error.
  qos_.resource_limits.max_partition_cumulative_characters = 256;

  // The service itself: without a configurator it is not made.
  log_.clear();
  // The helper always passes the registry as sixth argument, so the call is written out with null
  // in its place.
  EXPECT_EQ(DDS_DomainParticipantService_initialize(&module_, factory_instance_, &qos_, participant_, nullptr, nullptr,
                                                    nullptr, 0, nullptr, nullptr, &activeDb_, tableEA, remoteEa_,
                                                    blockingEa_, clock(), factory_, worker_),
            DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_TRUE(log_.contains("!create publish/subscribe service (participant_index collision?)")) << log_.text();
  EXPECT_EQ(module_._service, nullptr);

  // The registration: the participant already holds another service under id 1. The undo of
  // the second module leaves the first one's registration and listener alone.
  PRESRemoteEndpointConfigListener remote{onRemoteEndpoint, onRemoteEndpoint, onRemoteEndpoint, this};
  // The first module succeeds and stays up, holding id 1 together with a complete remote listener
  // that the second module's undo could wrongly remove.
  ASSERT_EQ(initialize(&module_, &remote), DDS_RETCODE_OK) << log_.text();
  log_.clear();
  DDS_DomainParticipantService second{};
  // The second module gets as far as creating its own service and fails only when registering it,
  // so its undo has a service to destroy but no registration to take back.
  EXPECT_EQ(initialize(&second), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("!install publish/subscribe service")) << log_.text();
  EXPECT_EQ(second._service, nullptr);
  // An undo that simply cleared id 1 would unregister the first module's service here, and one
  // that reset the listener for id 1 would fail the next check.
  EXPECT_EQ(PRESParticipant_getService(participant_, 1), PRESPsService_asService(module_._service));
  EXPECT_EQ(PRESParticipant_getRemoteEndpointConfigListener(participant_, 1, worker_), &remote);
}

TEST_F(ParticipantServiceTest, RemoteEndpointListenerIsInstalledOnlyWhenComplete) {
  // The middle callback is missing, which makes the listener incomplete although it has data and
  // two callbacks.
  PRESRemoteEndpointConfigListener partial{onRemoteEndpoint, nullptr, onRemoteEndpoint, this};
  // An incomplete listener is not an error: initialize returns OK and the listener is left out, so
  // the getter gives null.
  ASSERT_EQ(initialize(&module_, &partial), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(PRESParticipant_getRemoteEndpointConfigListener(participant_, 1, worker_), nullptr);
  // Frees id 1, without which the second initialize would fail at registration.
  tearDownModule(&module_);

  PRESRemoteEndpointConfigListener complete{onRemoteEndpoint, onRemoteEndpoint, onRemoteEndpoint, this};
  ASSERT_EQ(initialize(&module_, &complete), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(PRESParticipant_getRemoteEndpointConfigListener(participant_, 1, worker_), &complete);
  // Taken before prefinalize, because afterwards the participant no longer hands the service out.
  // The object itself lives until finalize, so its methods can still be asked in between.
  PRESService *methods = PRESPsService_asService(module_._service);
  EXPECT_EQ(DDS_DomainParticipantService_prefinalize(&module_, participant_, worker_), DDS_RETCODE_OK);
  // Prefinalize took the listener out before the service left the participant.
  EXPECT_EQ(methods->getRemoteEndpointConfigListener(methods), nullptr);
  EXPECT_EQ(DDS_DomainParticipantService_finalize(&module_, participant_, worker_), DDS_RETCODE_OK);
}

TEST_F(ParticipantServiceTest, OutstandingGroupRefusesShutdown) {
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  PRESService *methods = PRESPsService_asService(module_._service);
  int failReason = 0;
  // The group is made directly on the service, without a DDS publisher above it, since the
  // shutdown check looks at the service's own groups.
  PRESGroup *publisher = methods->createGroup(methods, &failReason, nullptr, 0x08, nullptr, nullptr, 0, nullptr,
                                              worker_);
  ASSERT_NE(publisher, nullptr) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantService_checkShutdownPrecondition(&module_, participant_, worker_),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log_.contains("!service has outstanding publisher/subscriber")) << log_.text();
  // Removing the group lifts the refusal, and it also lets the fixture's TearDown get its two OK
  // results.
  EXPECT_EQ(1, methods->destroyGroup(methods, &failReason, publisher, worker_)) << log_.text();
  EXPECT_EQ(DDS_DomainParticipantService_checkShutdownPrecondition(&module_, participant_, worker_), DDS_RETCODE_OK);

  // The argument rules of the tear-down steps.
  EXPECT_EQ(DDS_DomainParticipantService_checkShutdownPrecondition(&module_, nullptr, worker_),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  // A null module means there is nothing to shut down and gives OK, while a null participant
  // beside a real module is refused as a precondition.
  EXPECT_EQ(DDS_DomainParticipantService_checkShutdownPrecondition(nullptr, participant_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantService_prefinalize(&module_, participant_, nullptr),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DomainParticipantService_finalize(&module_, nullptr, worker_), DDS_RETCODE_PRECONDITION_NOT_MET);
  // The refused calls must not have destroyed anything: the service is still there for TearDown to
  // remove properly.
  EXPECT_NE(module_._service, nullptr);
  DDS_DomainParticipantService empty{};
  // A module without a service cannot be enabled, but finalizing it succeeds because there is
  // nothing to free.
  EXPECT_EQ(DDS_DomainParticipantService_enable(&empty, worker_), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_DomainParticipantService_finalize(&empty, participant_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantService_prefinalize(nullptr, participant_, worker_), DDS_RETCODE_OK);
}

TEST_F(ParticipantServiceTest, ServiceQosReadsBackAndNeverChanges) {
  // Set before initialize, since the service takes these values at creation and refuses to change
  // them later.
  qos_.resource_limits.max_gather_destinations = 12;
  qos_.user_object.subscriber_user_object = {24, 32};
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();

  DDS_DomainParticipantQos read;
  ASSERT_EQ(DDS_DomainParticipantQos_initialize(&read), DDS_RETCODE_OK);
  // The DDS default is true, so a false that survives get_qos shows that the call left this policy
  // alone.
  read.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDS_DomainParticipantService_get_qos(&module_, &read, worker_);
  EXPECT_EQ(read.resource_limits.max_gather_destinations, 12);
  // A policy read back holds the allocation size and alignment.
  EXPECT_EQ(read.user_object.subscriber_user_object.size,
            DDS_Subscriber_calculate_user_object_sizeI(&qos_.user_object.subscriber_user_object));
  EXPECT_EQ(read.user_object.subscriber_user_object.alignment, 32);
  // The other policies are the caller's.
  EXPECT_EQ(read.entity_factory.autoenable_created_entities, DDS_BOOLEAN_FALSE);
  DDS_DomainParticipantQos_finalize(&read);

  // Equal: the same QoS, or one differing only outside the service part.
  EXPECT_EQ(DDS_DomainParticipantService_set_qos(&module_, &qos_, worker_), DDS_RETCODE_OK) << log_.text();
  // Neither the participant's user object nor the entity factory policy belongs to the service, so
  // changing them must not count as a change.
  qos_.user_object.participant_user_object = {64, 64};
  qos_.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_DomainParticipantService_set_qos(&module_, &qos_, worker_), DDS_RETCODE_OK) << log_.text();

  struct Change {
    const char *name;
    void (*apply)(DDS_DomainParticipantQos *);
  };
  // Each entry changes one value the service was created with, for example 12 to 13 destinations
  // or a subscriber size of 24 to 25, so a field missing from the comparison shows up under its
  // own name.
  const Change changes[] = {
      {"max_gather_destinations", [](DDS_DomainParticipantQos *q) { q->resource_limits.max_gather_destinations = 13; }},
      {"local_writer_hash_buckets",
       [](DDS_DomainParticipantQos *q) { q->resource_limits.local_writer_hash_buckets += 2; }},
      {"subscriber_user_object", [](DDS_DomainParticipantQos *q) { q->user_object.subscriber_user_object.size = 25; }},
      {"data_reader_user_object", [](DDS_DomainParticipantQos *q) { q->user_object.data_reader_user_object = {8, 16}; }},
  };
  for (const Change &c : changes) {
    // A fresh copy for each round keeps the changes from adding up; otherwise a later field could
    // be refused because of an earlier one.
    DDS_DomainParticipantQos changed;
    ASSERT_EQ(DDS_DomainParticipantQos_initialize(&changed), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&changed, &qos_), DDS_RETCODE_OK);
    c.apply(&changed);
    log_.clear();
    EXPECT_EQ(DDS_DomainParticipantService_set_qos(&module_, &changed, worker_), DDS_RETCODE_IMMUTABLE_POLICY)
        << c.name;
    // The function name in the expected text ties the message to set_qos, as initialize logs the
    // same words under its own name.
    EXPECT_TRUE(log_.contains("DDS_DomainParticipantService_set_qos:ERROR: Failed to set QoS")) << c.name;
    DDS_DomainParticipantQos_finalize(&changed);
  }
  // The service kept what it was made with.
  PRESPsServiceProperty property{};
  ASSERT_TRUE(PRESPsService_getProperty(module_._service, &property, worker_));
  // Still 12: the refused 13 was not stored.
  EXPECT_EQ(property.maxGatherDestinations, 12);
}

TEST_F(ParticipantServiceTest, StatusListenerCarriesTheMonitoringCallbacks) {
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  // Counted after initialize, so the differences below come from the listener record and not from
  // the service.
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  int data = 0;
  // Unsetting when none is set does nothing.
  DDS_DomainParticipantService_unset_status_listener(&module_, &data, worker_);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks);

  ASSERT_EQ(DDS_DomainParticipantService_set_status_listener(&module_, &data, worker_), DDS_RETCODE_OK);
  PRESPsServiceStatusListener *listener = module_._statusListener;
  ASSERT_NE(listener, nullptr);
  // The module and the service point at the same record, so both pointers have to be cleared when
  // it is freed.
  EXPECT_EQ(module_._service->_statusListener.load(), listener);
  // The caller's data pointer is passed through as it is; the record does not own it.
  EXPECT_EQ(listener->listenerData, &data);
  EXPECT_EQ(listener->onNewWriterLocatorPair, &DDS_DomainParticipantMonitoring_onNewWriterLocatorPair);
  EXPECT_EQ(listener->onDeletedWriterLocatorPair, &DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair);
  EXPECT_EQ(listener->onNewMatchingPair, &DDS_DomainParticipantMonitoring_onNewMatchingPair);
  EXPECT_EQ(listener->onDeletedMatchingPair, &DDS_DomainParticipantMonitoring_onDeletedMatchingPair);
  // The block header shows that the record comes from the library's own heap and was allocated as
  // a structure.
  EXPECT_EQ(QEXOsapiHeap_getBlockHeader(listener)->blockKind, uint32_t{QEXOsapiHeap_KIND_STRUCTURE});

  // A second set replaces the first record instead of leaving it behind.
  ASSERT_EQ(DDS_DomainParticipantService_set_status_listener(&module_, &data, worker_), DDS_RETCODE_OK);
  // Exactly one block above the starting count: had the first record been left behind it would be
  // blocks + 2.
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks + 1);

  DDS_DomainParticipantService_unset_status_listener(&module_, &data, worker_);
  // Unset clears the module's pointer and the service's, then the count returns to its start, so
  // the record is freed and neither side still refers to it.
  EXPECT_EQ(module_._statusListener, nullptr);
  EXPECT_EQ(module_._service->_statusListener.load(), nullptr);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks);

  // A record that cannot be allocated: both messages, nothing installed.
  log_.clear();
  // The index starts at 0, so this fails the first allocation made inside the lambda, which is the
  // one for the record.
  ASSERT_TRUE(failAllocation(0, [&] {
    EXPECT_EQ(DDS_DomainParticipantService_set_status_listener(&module_, &data, worker_), DDS_RETCODE_ERROR);
  }));
  EXPECT_TRUE(log_.contains("ERROR: Failed to create listener")) << log_.text();
  EXPECT_TRUE(log_.contains("ERROR: Failed to get Status Listener")) << log_.text();
  EXPECT_EQ(module_._statusListener, nullptr);
  // Without a module no record is made and null is returned.
  EXPECT_EQ(DDS_DomainParticipantService_create_status_listener(nullptr, &data), nullptr);
}

TEST_F(ParticipantServiceTest, FinalizeFreesTheStatusListener) {
  // One full round first, so that what the worker keeps for good is made before the counting.
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  tearDownModule(&module_);
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  int data = 0;
  ASSERT_EQ(DDS_DomainParticipantService_set_status_listener(&module_, &data, worker_), DDS_RETCODE_OK);
  ASSERT_NE(module_._statusListener, nullptr);
  // The listener is deliberately not unset first, so the tear-down itself has to free the record.
  tearDownModule(&module_);
  EXPECT_EQ(module_._statusListener, nullptr);
  // The count covers the service and the listener record together; either one left behind would
  // raise it.
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks);
}

TEST_F(ParticipantServiceTest, EveryAllocationFailureOfInitializeIsUndone) {
  qos_.user_object.data_reader_user_object = {16, 16};
  // One full round first, so that what the worker keeps for good is made before the counting.
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  tearDownModule(&module_);

  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  // Threads are counted as well as blocks, so a failed initialize that left a thread running would
  // be noticed even if it leaked no memory.
  const int threads = threadCount();
  // A successful run counts the allocations, and the loop then fails each one in turn: a count of
  // 3 would give the indexes 0, 1 and 2.
  const int64_t count = countAllocations([&] { ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text(); });
  // Has to come before the loop; with id 1 still taken, initialize would fail for that reason
  // instead of the forced allocation failure.
  tearDownModule(&module_);
  // With a count of 0 the loop would not run at all and the test would pass without checking
  // anything.
  ASSERT_GT(count, 0);
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks);
  for (int64_t n = 0; n < count; ++n) {
    // Starts as OK, so the check after the call fails if initialize does not report an error.
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    ASSERT_TRUE(failAllocation(n, [&] { rc = initialize(&module_); })) << n;
    EXPECT_NE(rc, DDS_RETCODE_OK) << n;
    // After each failure the module must look as if initialize had never been called: no service,
    // nothing under id 1, and the starting numbers of blocks and threads. This also lets the next
    // round reuse the same module.
    EXPECT_EQ(module_._service, nullptr) << n;
    EXPECT_EQ(PRESParticipant_getService(participant_, 1), nullptr) << n;
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), blocks) << "allocation " << n;
    EXPECT_EQ(threadCountSettledAt(threads), threads) << n;
  }
  // And the module still works afterwards.
  ASSERT_EQ(initialize(&module_), DDS_RETCODE_OK) << log_.text();
  // Enabling shows that the service made after all the failed rounds is usable and not merely
  // created. The module is left up for the fixture's TearDown.
  EXPECT_EQ(DDS_DomainParticipantService_enable(&module_, worker_), DDS_RETCODE_OK) << log_.text();
}

}  // namespace
}  // namespace korvane::test
