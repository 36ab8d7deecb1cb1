// A whole participant made by hand from its sub-modules, in the order participant creation makes
// them, enabled in the order of the participant's enabling and torn down by the finalize chain
// (also after a failure part way). What the creation and enabling operations add around the
// sub-modules is left out: flow controllers, the secure channel, monitoring and the built-in
// entities. The steps that belong to the participant's own enabling (choosing the participant
// index, the initial peers) are done here from the sub-modules' records.
//
// The participant record lives in its presentation participant's user-object area and goes with
// it; as participant deletion does, the teardown first copies the module records it still needs
// out of the participant and runs the later steps on those copies.
#pragma once

#include <string>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_builtin_channel.h"
#include "api/domain/participant_concurrency.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_database.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_globals.h"
#include "api/domain/participant_index.h"
#include "api/domain/participant_liveliness.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_service.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/domain/rtps_app_id_generator.h"
#include "api/domain/thread_factory_adapter.h"
#include "api/qos/property_qos_policy.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "netio/configurator.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_lifecycle.h"
#include "protocol/facade.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

namespace korvane::test {

class ParticipantModules {
 public:
  ParticipantModules() = default;
  ParticipantModules(const ParticipantModules &) = delete;
  ParticipantModules &operator=(const ParticipantModules &) = delete;
  ~ParticipantModules() { destroy(); }

  // The creation steps; on a failure the finalize chain runs at once. OK or the failing step's code
  // (failedStep() names it).
  inline DDS_ReturnCode_t create(DDS_DomainParticipantFactory *factory, DDS_DomainId_t domainId,
                                 const DDS_DomainParticipantQos &qos);
  // The enabling steps; a failure before the participant index is reserved disables the
  // configurator again. OK or the failing step's code.
  inline DDS_ReturnCode_t enable();
  // The finalize chain; does nothing when nothing was made. Every step runs.
  inline void destroy();

  DDS_DomainParticipant *participant() const { return participant_; }
  PRESParticipant *presentationParticipant() const {
    return participant_ != nullptr ? participant_->_presentation._presentationParticipant
                                   : presentation_._presentationParticipant;
  }
  DISCPluginManager *pluginManager() const {
    return DDS_DomainParticipantDiscovery_get_plugin_manager(participant_ != nullptr ? &participant_->_discovery
                                                                                     : &discovery_);
  }
  PRESPsService *service() const { return participant_ != nullptr ? participant_->_service._service : nullptr; }
  REDAWorker *worker() const { return worker_; }
  const MIGRtpsGuidPrefix &prefix() const { return prefix_; }
  const std::string &failedStep() const { return failed_; }
  bool enabled() const { return enabled_; }
  // The result of the configurator's first finalize (TIMEOUT when it waited too long for the
  // database's cleanup thread; the chain then finalizes it again after the database).
  DDS_ReturnCode_t configuratorFinalizeResult() const { return configuratorFinalizeResult_; }
  // The result of the configurator's second finalize, after the cleanup thread ended (OK when the
  // first one needed none).
  DDS_ReturnCode_t configuratorSecondFinalizeResult() const { return configuratorSecondFinalizeResult_; }
  // The area the database's cleanup thread enters for each cleanup, and the factory of workers.
  REDAExclusiveArea *databaseArea() const { return concurrency_.databaseEA; }
  REDAWorkerFactory *workerFactory() const { return workerFactory_; }

 private:
  DDS_ReturnCode_t fail(const char *step, DDS_ReturnCode_t rc) {
    failed_ = step;
    return rc;
  }
  inline void takeRecordsFromParticipant();

  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantGlobals *globals_ = nullptr;
  REDAWorkerFactory *workerFactory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  DDS_DomainId_t domainId_ = 0;
  MIGRtpsGuidPrefix prefix_{};
  DDS_Long participantNumber_ = 0;
  DDS_Boolean participantNumberIsIndex_ = DDS_BOOLEAN_FALSE;
  QEXClock *clock_ = nullptr;
  DDS_ThreadFactoryAdapter *adapter_ = nullptr;

  // The working records; after DDS_DomainParticipant_newI the participant's copies are the ones
  // in use until the teardown takes them back.
  DDS_DomainParticipantConcurrency concurrency_{};
  DDS_DomainParticipantDatabase database_{};
  DDS_DomainParticipantConfigurator configurator_{};
  DDS_DomainParticipantPresentation presentation_{};
  DDS_DomainParticipantDiscovery discovery_{};
  DDS_DomainParticipantLiveliness liveliness_{};
  DDS_DomainParticipantLocatorPing locatorPing_{};
  DDS_DomainParticipantTrustPlugins trustPlugins_{};
  DDS_DomainParticipant *participant_ = nullptr;
  // Whether a service record lives in the participant (finalized through it).
  bool made_ = false;
  bool enabled_ = false;
  DDS_ReturnCode_t configuratorFinalizeResult_ = DDS_RETCODE_OK;
  DDS_ReturnCode_t configuratorSecondFinalizeResult_ = DDS_RETCODE_OK;
  std::string failed_;
};

// ---------------------------------------------------------------------------------------------
// Creation

inline DDS_ReturnCode_t ParticipantModules::create(DDS_DomainParticipantFactory *factory, DDS_DomainId_t domainId,
                                                   const DDS_DomainParticipantQos &qos) {
  factory_ = factory;
  domainId_ = domainId;
  globals_ = DDS_DomainParticipantGlobals_get_instanceI();
  // The process's worker factory (made on first use) and the calling thread's worker.
  workerFactory_ = DDS_DomainParticipantFactory_get_worker_factoryI(factory, nullptr);
  if (workerFactory_ == nullptr) return fail("worker factory", DDS_RETCODE_ERROR);
  worker_ = DDS_DomainParticipantGlobals_get_worker_per_threadI(globals_);
  if (worker_ == nullptr) return fail("worker", DDS_RETCODE_ERROR);
  // No clock property: the system clock, internal and external.
  clock_ = globals_->systemClock;

  // The GUID prefix from the wire protocol's ids, the generator's where they are 0 (automatic ids
  // from the host; the fixture makes no MAC-based ids).
  const DDS_WireProtocolQosPolicy &wire = qos.wire_protocol;
  if (wire.rtps_auto_id_kind != 0) return fail("rtps_auto_id_kind", DDS_RETCODE_BAD_PARAMETER);
  DDS_RtpsAppIdGenerator *generator = globals_->rtpsAppIdGenerator;
  prefix_.hostId = wire.rtps_host_id != 0 ? wire.rtps_host_id : DDS_RtpsAppIdGenerator_get_host_id(generator);
  prefix_.appId = wire.rtps_app_id != 0 ? wire.rtps_app_id : DDS_RtpsAppIdGenerator_get_app_id(generator);
  prefix_.instanceId =
      wire.rtps_instance_id != 0 ? wire.rtps_instance_id : DDS_RtpsAppIdGenerator_generate_rtps_instance_id(generator);
  // The number that names the participant's threads: its index when given, else one made of the
  // application and instance ids.
  if (wire.participant_id >= 0) {
    participantNumber_ = wire.participant_id;
    participantNumberIsIndex_ = DDS_BOOLEAN_TRUE;
  } else {
    participantNumber_ = static_cast<DDS_Long>(((prefix_.appId & 0xFFFFFFu) << 8) | prefix_.instanceId);
    participantNumberIsIndex_ = DDS_BOOLEAN_FALSE;
  }

  const DDS_ThreadFactory threadFactory = DDS_DomainParticipantFactory_get_thread_factory(factory);
  adapter_ = DDS_ThreadFactoryAdapter_fromThreadFactory(&threadFactory);
  if (adapter_ == nullptr) return fail("thread factory adapter", DDS_RETCODE_OUT_OF_RESOURCES);
  QEXOsapiThreadFactory *threads = DDS_ThreadFactoryAdapter_asOsapiFactory(adapter_);

  DDS_ReturnCode_t rc = DDS_DomainParticipantConcurrency_initialize(&concurrency_, workerFactory_, &qos.exclusive_area);
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("concurrency", rc);
  }
  rc = DDS_DomainParticipantDatabase_initialize(&database_, domainId, participantNumber_, participantNumberIsIndex_,
                                                &qos.database, concurrency_.databaseEA, workerFactory_,
                                                DDS_DomainParticipantFactory_get_thread_listenerI(factory), threads,
                                                worker_);
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("database", rc);
  }
  rc = DDS_DomainParticipantConfigurator_initialize(&configurator_, &qos, database_.activeDatabase,
                                                    concurrency_.tableEA, &database_.shutdownTimeout, worker_);
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("transport configurator", rc);
  }
  rc = DDS_DomainParticipantPresentation_initialize(
      &presentation_, factory, domainId, &qos, &prefix_, participantNumber_, participantNumberIsIndex_, nullptr,
      DDS_STATUS_MASK_NONE, database_.activeDatabase, concurrency_.tableEA, concurrency_.recordEA, clock_, clock_,
      configurator_._netioConfigurator, workerFactory_, nullptr, nullptr, threads, threads, threads, worker_);
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("presentation participant", rc);
  }
  PRESParticipant *presentation = presentation_._presentationParticipant;
  DDS_DomainParticipantDatabase_attach_presentationI(&database_, presentation);

  participant_ = DDS_DomainParticipant_newI(factory, presentation, domainId, nullptr, globals_, &concurrency_,
                                            &database_, &configurator_, &presentation_, &trustPlugins_, &qos);
  if (participant_ == nullptr) {
    destroy();
    return fail("participant", DDS_RETCODE_ERROR);
  }
  MIGRtpsGuid guid{};
  PRESParticipant_getGuid(presentation, &guid);
  participant_->_guid[0] = guid.prefix.hostId;
  participant_->_guid[1] = guid.prefix.appId;
  participant_->_guid[2] = guid.prefix.instanceId;
  participant_->_guid[3] = guid.objectId;
  participant_->_threadFactoryAdapter = adapter_;

  DDS_DomainParticipant *p = participant_;
  rc = DDS_DomainParticipantService_initialize(
      &p->_service, factory, &qos, presentation, p, configurator_._netioConfigurator, nullptr, DDS_STATUS_MASK_NONE,
      nullptr, &DDS_BuiltinChannelForwarder, database_.activeDatabase, concurrency_.tableEA,
      concurrency_.remoteEndpointEA, concurrency_.blockingEA, clock_, workerFactory_, worker_);
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("initialize publish/subscribe service", rc);
  }
  const DDS_Long serviceId = DDS_DomainParticipantService_get_service_id(&p->_service);

  rc = DDS_DomainParticipantDiscovery_initialize(&discovery_, domainId, p, &qos, presentation, serviceId,
                                                 concurrency_.tableEA, concurrency_.tableEA, concurrency_.tableEA,
                                                 concurrency_.recordEA, database_.activeDatabase->database, worker_);
  p->_discovery = discovery_;
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("discovery", rc);
  }

  COMMENDFacade *facade = PRESParticipant_getFacade(presentation);
  rc = DDS_DomainParticipantLiveliness_initialize(&liveliness_, &qos, serviceId, presentation, facade,
                                                  concurrency_.tableEA, concurrency_.tableEA, worker_);
  p->_liveliness = liveliness_;
  if (rc != DDS_RETCODE_OK) {
    destroy();
    return fail("builtin liveliness support", rc);
  }
  if (!DDS_DomainParticipantPresentation_is_reachability_lease_infinite(&p->_presentation)) {
    rc = DDS_DomainParticipantLocatorPing_initialize(&locatorPing_, &qos, serviceId, presentation, facade,
                                                     concurrency_.tableEA, concurrency_.tableEA, worker_);
    p->_locatorPing = locatorPing_;
    if (rc != DDS_RETCODE_OK) {
      destroy();
      return fail("builtin locator ping support", rc);
    }
  }
  made_ = true;
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Enabling

inline DDS_ReturnCode_t ParticipantModules::enable() {
  if (participant_ == nullptr || !made_) return fail("not created", DDS_RETCODE_PRECONDITION_NOT_MET);
  if (enabled_) return DDS_RETCODE_OK;
  DDS_DomainParticipant *p = participant_;
  PRESParticipant *presentation = p->_presentation._presentationParticipant;
  QEXNetioConfigurator *netio = p->_configurator._netioConfigurator;

  // The QoS in force: the presentation part, then the configurator's and discovery's.
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  DDS_PropertyQosPolicy transportProperties;
  DDS_PropertyQosPolicy discoveryProperties;
  DDS_ReturnCode_t rc = DDS_DomainParticipantPresentation_get_qos(&p->_presentation, p, &qos, DDS_BOOLEAN_TRUE,
                                                                 worker_);
  if (rc != DDS_RETCODE_OK) {
    DDS_DomainParticipantQos_finalize(&qos);
    return fail("participant QoS", rc);
  }
  DDS_DomainParticipantConfigurator_get_qos(&p->_configurator, &qos, worker_);
  DDS_DomainParticipantDiscovery_get_qos(&p->_discovery, &qos, worker_);

  bool configuratorEnabledHere = false;
  bool pastIndex = false;
  auto end = [&](DDS_ReturnCode_t result, const char *step) {
    // The index's temporary metatraffic reservations go back whatever happened; before the index
    // was taken, a failure also gives back the user-traffic ones and disables the configurator.
    DDS_DomainParticipantPresentation_release_metatraffic_entryports(&p->_presentation, worker_);
    if (result != DDS_RETCODE_OK && !pastIndex) {
      DDS_DomainParticipantPresentation_release_usertraffic_entryports(&p->_presentation, worker_);
      if (configuratorEnabledHere &&
          DDS_DomainParticipantPresentation_wait_for_released_entryports(&p->_presentation, nullptr, worker_) ==
              DDS_RETCODE_OK) {
        DDS_DomainParticipantConfigurator_disable(&p->_configurator, worker_);
      }
    }
    DDS_DomainParticipantQos_finalize(&qos);
    if (result != DDS_RETCODE_OK) failed_ = step;
    return result;
  };

  if (p->_configurator.state == 0) {
    rc = DDS_PropertyQosPolicyHelper_get_propertiesI(&qos.property, &transportProperties.value, "dds.transport.",
                                                     "ParticipantModules::enable", DDS_BOOLEAN_TRUE,
                                                     DDS_BOOLEAN_TRUE);
    if (rc != DDS_RETCODE_OK) return end(rc, "transport properties from property qos");
    rc = DDS_PropertyQosPolicyHelper_get_properties(&qos.property, &discoveryProperties.value, "dds.discovery.");
    if (rc != DDS_RETCODE_OK) return end(rc, "discovery-plugin properties from property qos");
    MIGRtpsGuid presGuid{};
    PRESParticipant_getGuid(presentation, &presGuid);
    DDS_GUID_t guid;
    DDS_GUID_copy_from_pres_guid(&guid, &presGuid);
    rc = DDS_DomainParticipantConfigurator_enable(&p->_configurator, &guid, clock_, p, &transportProperties,
                                                  &discoveryProperties, &qos.discovery.initial_peers, worker_);
    if (rc != DDS_RETCODE_OK) return end(rc, "transport configurator");
    configuratorEnabledHere = true;
    // The receive facade's messages are at most as long as the smallest transport takes.
    if (COMMENDFacade *facade = PRESParticipant_getFacade(presentation); facade != nullptr) {
      int32_t size = 0;
      MIGGeneratorProperty generator{};
      if (QEXNetioConfigurator_getMinMaxMessageSize(netio, nullptr, &size, worker_) != 1 ||
          MIGGenerator_getProperty(facade->generator, &generator) != 1) {
        return end(DDS_RETCODE_ERROR, "minimum transport message size");
      }
      generator.messageSizeMax = size;
      if (MIGGenerator_setProperty(facade->generator, &generator) != 1) {
        return end(DDS_RETCODE_ERROR, "minimum transport message size");
      }
    }
  }

  if (!DDS_DomainParticipantPresentation_are_entryports_reserved(&p->_presentation)) {
    DDS_Long index = p->_participantId.load();
    rc = DDS_DomainParticipantPresentation_reserve_participant_index_entryports(&p->_presentation, &index, worker_);
    if (rc != DDS_RETCODE_OK) return end(rc, "participant index");
    p->_participantId.store(index);
  }
  pastIndex = true;

  const DDS_Duration_t &period = qos.discovery_config.default_domain_announcement_period;
  const DDS_Boolean announceToDomain =
      (qos.transport_builtin.mask & 1) != 0 && period.sec != DDS_DURATION_INFINITE_SEC &&
              period.nanosec != DDS_DURATION_INFINITE_NSEC
          ? DDS_BOOLEAN_TRUE
          : DDS_BOOLEAN_FALSE;
  if (DDS_DomainParticipantDiscovery_enableI(&p->_discovery, announceToDomain,
                                             &p->_presentation._cachedDiscovery.initial_peers,
                                             &p->_presentation._cachedWellKnownPorts, presentation, netio,
                                             worker_) != 0) {
    return end(DDS_RETCODE_ERROR, "discovery");
  }
  DDS_Long enableAll = 0;
  rc = DDS_DomainParticipantPresentation_enable(&p->_presentation, p->_participantId.load(), &qos, &enableAll,
                                                worker_);
  if (rc != DDS_RETCODE_OK) return end(rc, "participant");
  enabled_ = true;
  rc = DDS_DomainParticipantService_enable(&p->_service, worker_);
  if (rc != DDS_RETCODE_OK) return end(rc, "service");
  // The built-in entities come with their own issue: the fixture's participants must not ask for
  // them.
  const DDS_Property_t *builtins =
      DDS_PropertyQosPolicyHelper_lookup_property(&qos.property, "dds.domain_participant.auto_enable_builtin_entities");
  if (builtins == nullptr || builtins->value == nullptr || std::string(builtins->value) != "false") {
    return end(DDS_RETCODE_UNSUPPORTED, "builtin entities");
  }
  if (DDS_DomainParticipantLiveliness_is_auto_enabledI(&qos.property)) {
    rc = DDS_DomainParticipantLiveliness_enableI(&p->_liveliness, p, worker_);
    if (rc != DDS_RETCODE_OK) return end(rc, "liveliness");
  }
  if (!DDS_DomainParticipantPresentation_is_reachability_lease_infinite(&p->_presentation)) {
    rc = DDS_DomainParticipantLocatorPing_enableI(&p->_locatorPing, p, worker_);
    if (rc != DDS_RETCODE_OK) return end(rc, "locator ping");
  }
  if (PRESParticipant_postEnable(presentation, worker_) != 1) return end(DDS_RETCODE_ERROR, "PRESParticipant_postEnable");
  if (enableAll != 0) {
    int failReason = 0;
    if (PRESParticipant_enableAllEntities(presentation, &failReason, worker_) != 1) {
      return end(DDS_RETCODE_ERROR, "enable");
    }
  }
  if (DDS_DomainParticipantConfigurator_setup_transports_listener(&p->_configurator, &p->_interfaceListener) != 0) {
    return end(DDS_RETCODE_ERROR, "installing transport listener");
  }
  return end(DDS_RETCODE_OK, "");
}

// ---------------------------------------------------------------------------------------------
// The finalize chain

inline void ParticipantModules::takeRecordsFromParticipant() {
  DDS_DomainParticipant *p = participant_;
  concurrency_ = p->_concurrency;
  database_ = p->_database;
  configurator_ = p->_configurator;
  presentation_ = p->_presentation;
  discovery_ = p->_discovery;
  liveliness_ = p->_liveliness;
  locatorPing_ = p->_locatorPing;
}

inline void ParticipantModules::destroy() {
  if (worker_ == nullptr) return;
  REDAWorker *w = worker_;
  if (participant_ != nullptr) {
    takeRecordsFromParticipant();
    // As deletion begins: the participant index's reservations go back.
    DDS_DomainParticipantPresentation_release_participant_index_entryports(&presentation_, w);
  }
  if (presentation_._presentationParticipant != nullptr) {
    PRESParticipant_preShutdown(presentation_._presentationParticipant, w);
  }
  DDS_DomainParticipantDiscovery_shutdownI(&discovery_, w);
  DDS_DomainParticipantLocatorPing_shutdownI(&locatorPing_, w);
  DDS_DomainParticipantLiveliness_shutdownI(&liveliness_, w);
  DDS_DomainParticipantPresentation_wakeup(&presentation_, w);
  if (participant_ != nullptr) DDS_DomainParticipant_prefinalizeI(participant_, w);
  DDS_DomainParticipantPresentation_prefinalize(&presentation_, w);
  configuratorFinalizeResult_ = DDS_DomainParticipantConfigurator_finalize(&configurator_, w);
  DDS_DomainParticipantDatabase_prefinalize(&database_, w);
  // A configurator that timed out waiting for the cleanup thread is deleted once that thread has
  // ended (it finalizes the configurator's tables on its way out), and before the database goes.
  if (configuratorFinalizeResult_ == DDS_RETCODE_TIMEOUT) {
    DDS_DomainParticipantDatabase_join_threadI(&database_, w);
    configuratorSecondFinalizeResult_ = DDS_DomainParticipantConfigurator_finalize(&configurator_, w);
  }
  if (participant_ != nullptr) {
    DDS_DomainParticipant_finalizeI(participant_, w);
    // The record's own members end here; its storage goes with the presentation participant.
    DDS_DomainParticipant_destroyI(participant_);
    participant_ = nullptr;
  }
  DDS_DomainParticipantPresentation_finalize(&presentation_, w);
  DDS_DomainParticipantLocatorPing_finalizeI(&locatorPing_, w);
  DDS_DomainParticipantLiveliness_finalizeI(&liveliness_, w);
  DDS_DomainParticipantTrustPlugins_finalize(&trustPlugins_);
  DDS_DomainParticipantDiscovery_finalize(&discovery_, w);
  DDS_DomainParticipantDatabase_finalize(&database_, w);
  DDS_DomainParticipantConcurrency_finalize(&concurrency_, workerFactory_);
  if (adapter_ != nullptr) {
    DDS_ThreadFactoryAdapter_delete(adapter_);
    adapter_ = nullptr;
  }
  made_ = false;
  enabled_ = false;
  worker_ = nullptr;
}

}  // namespace korvane::test
