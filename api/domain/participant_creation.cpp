#include "api/domain/participant_creation.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_builtin_channel.h"
#include "api/domain/participant_concurrency.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_database.h"
#include "api/domain/participant_default_qos.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_flow_controllers.h"
#include "api/domain/participant_globals.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/participant_liveliness.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_security_channel.h"
#include "api/domain/participant_security_state.h"
#include "api/domain/participant_service.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/domain/rtps_app_id_generator.h"
#include "api/domain/thread_factory_adapter.h"
#include "api/qos/participant_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/string.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_lifecycle.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x90;

const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, GROUP, 0x00), "!get %s\n"};

constexpr DDS_Long kAutoIdFromIp = 0;
constexpr DDS_Long kAutoIdFromMac = 1;
constexpr DDS_Long kAutoIdFromUuid = 2;
constexpr uint32_t kParticipantObjectId = 0x1C1;

// One of the three words of the twelve octets the generator fills, read little-endian: the
// generator lays the words out so that, written most significant octet first, the prefix begins
// with the vendor octets.
uint32_t prefixWord(const uint8_t prefix[12], int index) {
  const uint8_t *p = prefix + 4 * index;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

QEXClock *chooseClock(const DDS_DomainParticipantQos *qos, DDS_DomainParticipantGlobals *globals,
                      const char *property) {
  if (globals == nullptr) {
    return nullptr;
  }
  const DDS_Property_t *found = qos == nullptr ? nullptr
                                               : DDS_PropertyQosPolicyHelper_lookup_property(
                                                     const_cast<DDS_PropertyQosPolicy *>(&qos->property), property);
  if (found == nullptr) {
    return globals->systemClock;
  }
  return DDS_DomainParticipant_get_clockI(globals, found->value);
}

// The working state of one creation, and the finalize chain over it. Once the participant record
// exists its copies of the module records are the ones in use; the chain copies them back into
// these locals first, since finalizing the participant frees the record with its presentation
// participant.
struct Creation {
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipantGlobals *globals = nullptr;
  REDAWorkerFactory *workerFactory = nullptr;
  REDAWorker *worker = nullptr;
  DDS_DomainParticipantPresentation *presentation = nullptr;  // heap working record
  DDS_DomainParticipantDiscovery *discovery = nullptr;        // heap working record
  DDS_DomainParticipantConcurrency concurrency{};
  DDS_DomainParticipantDatabase database{};
  DDS_DomainParticipantConfigurator configurator{};
  DDS_DomainParticipantTrustPlugins trustPlugins{};
  DDS_DomainParticipantTrustPluginsChannel trustPluginsChannel{};
  DDS_DomainParticipantLiveliness liveliness{};
  DDS_DomainParticipantLocatorPing locatorPing{};
  DDS_DomainParticipantMonitoring monitoring{};
  DDS_ThreadFactoryAdapter *adapter = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  bool builtinFlowControllersCreated = false;
  bool monitoringInitialized = false;

  DDS_DomainParticipantModuleRecords records() {
    return {presentation, discovery,     &concurrency, &database,    &configurator,
            &trustPlugins, &trustPluginsChannel, &liveliness, &locatorPing, monitoringInitialized ? &monitoring : nullptr};
  }

  void finalizeChain() {
    REDAWorker *w = worker;
    const DDS_DomainParticipantModuleRecords modules = records();
    if (participant != nullptr) {
      DDS_DomainParticipant_copy_module_recordsI(participant, &modules);
    }
    if (presentation->_presentationParticipant != nullptr) {
      PRESParticipant_preShutdown(presentation->_presentationParticipant, w);
    }
    DDS_DomainParticipantDiscovery_shutdownI(discovery, w);
    if (builtinFlowControllersCreated && participant != nullptr) {
      DDS_DomainParticipant_deleteBuiltinFlowControllersI(participant);
    }
    DDS_DomainParticipantLocatorPing_shutdownI(&locatorPing, w);
    DDS_DomainParticipantLiveliness_shutdownI(&liveliness, w);
    if (participant != nullptr) {
      DDS_DomainParticipantMonitoring_shutdownI(monitoringInitialized ? &monitoring : nullptr, participant);
    }
    DDS_DomainParticipantTrustPluginsChannel_shutdownI(&trustPluginsChannel, w);
    DDS_DomainParticipantPresentation_wakeup(presentation, w);
    if (participant != nullptr) {
      DDS_DomainParticipant_prefinalizeI(participant, w);
    }
    DDS_DomainParticipantPresentation_prefinalize(presentation, w);
    const DDS_ReturnCode_t configuratorResult = DDS_DomainParticipantConfigurator_finalize(&configurator, w);
    DDS_DomainParticipantDatabase_prefinalize(&database, w);
    // A configurator that timed out waiting for the cleanup thread is finalized again once that
    // thread has ended, before the database goes.
    if (configuratorResult == DDS_RETCODE_TIMEOUT) {
      DDS_DomainParticipantDatabase_join_threadI(&database, w);
      DDS_DomainParticipantConfigurator_finalize(&configurator, w);
    }
    if (participant != nullptr) {
      // The default names the default-profile step may have set are the record's own.
      DDS_DomainParticipant_free_default_namesI(participant);
      DDS_DomainParticipant_finalizeI(participant, w);
      DDS_DomainParticipant_destroyI(participant);
      participant = nullptr;
    }
    // The creation's result is null whatever fails here: the failures are only logged.
    DDS_DomainParticipant_finalize_module_recordsI(&modules, DDS_DomainParticipantFinalizeOrder::CREATION_UNDO, w,
                                                   workerFactory, adapter, "DDS_DomainParticipant_createI");
    adapter = nullptr;
  }
};

// Step 32: the default publisher and subscriber QoS, and the names of the topic, writer and
// reader defaults, from the factory's default profile. OK, or ERROR after its message.
DDS_ReturnCode_t applyDefaultProfile(DDS_DomainParticipant *p, DDS_DomainParticipantFactory *factory,
                                     const char *method) {
  DDS_XMLObject *profile = DDS_DomainParticipantFactory_get_default_qos_profileI(factory);
  if (profile == nullptr) {
    return DDS_RETCODE_OK;
  }
  const char *library = DDS_XMLObject_get_name(DDS_XMLObject_get_parent(profile));
  const char *name = DDS_XMLObject_get_name(profile);
  const char *tag = DDS_XMLObject_get_tag_name(profile);
  if (tag == nullptr) {
    return DDS_RETCODE_OK;
  }
  const DDS_PublisherQos *publisherQos = nullptr;
  const DDS_SubscriberQos *subscriberQos = nullptr;
  DDS_Boolean publisherIsDefault = DDS_BOOLEAN_TRUE;
  DDS_Boolean subscriberIsDefault = DDS_BOOLEAN_TRUE;
  bool topic = false;
  bool writer = false;
  bool reader = false;
  if (std::strcmp(tag, "qos_profile") == 0) {
    auto *qosProfile = reinterpret_cast<DDS_XMLQosProfile *>(profile);
    publisherQos = DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(qosProfile, &publisherIsDefault);
    subscriberQos = DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(qosProfile, &subscriberIsDefault);
    topic = writer = reader = true;
  } else if (std::strcmp(tag, "publisher_qos") == 0) {
    publisherQos = DDS_XMLPublisherQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(profile));
    publisherIsDefault = DDS_BOOLEAN_FALSE;
  } else if (std::strcmp(tag, "subscriber_qos") == 0) {
    subscriberQos = DDS_XMLSubscriberQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(profile));
    subscriberIsDefault = DDS_BOOLEAN_FALSE;
  } else if (std::strcmp(tag, "topic_qos") == 0) {
    topic = true;
  } else if (std::strcmp(tag, "writer_qos") == 0 || std::strcmp(tag, "datawriter_qos") == 0) {
    writer = true;
  } else if (std::strcmp(tag, "reader_qos") == 0 || std::strcmp(tag, "datareader_qos") == 0) {
    reader = true;
  }

  // The names of the topic, writer and reader defaults are set as the application would set them.
  // The factory's mutex held here is taken again by these setters, and it is recursive.
  if (topic && DDS_DomainParticipant_set_default_topic_qos_with_profile(p, library, name) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  if (writer && DDS_DomainParticipant_set_default_datawriter_qos_with_profile(p, library, name) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  if (reader && DDS_DomainParticipant_set_default_datareader_qos_with_profile(p, library, name) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  if (publisherQos != nullptr && !publisherIsDefault &&
      DDS_DomainParticipant_set_default_publisher_qos(p, publisherQos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "set default publisher QoS");
    return DDS_RETCODE_ERROR;
  }
  if (subscriberQos != nullptr && !subscriberIsDefault &&
      DDS_DomainParticipant_set_default_subscriber_qos(p, subscriberQos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "set default subscriber QoS");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
}  // namespace

const char *const DDS_PARTICIPANT_INTERNAL_CLOCK_PROPERTY = "dds.clock.internal_clock";
const char *const DDS_PARTICIPANT_EXTERNAL_CLOCK_PROPERTY = "dds.clock.external_clock";

QEXClock *DDS_DomainParticipant_get_clockI(DDS_DomainParticipantGlobals *globals, const char *value) {
  if (globals == nullptr || value == nullptr || REDAString_getTokenCount(value, ',') == 0) {
    return nullptr;
  }
  const char *token = value;
  while (token != nullptr) {
    int32_t length = 0;
    const char *next = REDAString_getToken(&length, token, ',');
    const char *start = token;
    const char *end = token + length;
    while (start < end && *start == ' ') {
      ++start;
    }
    while (end > start && end[-1] == ' ') {
      --end;
    }
    const auto size = static_cast<size_t>(end - start);
    auto is = [&](const char *kind) { return size == std::strlen(kind) && std::strncmp(start, kind, size) == 0; };
    if (size != 0) {
      if (is("monotonic")) {
        if (globals->monotonicClock != nullptr) {
          return globals->monotonicClock;
        }
      } else if (is("realtime") || is("system")) {
        if (globals->systemClock != nullptr) {
          return globals->systemClock;
        }
      }
    }
    token = next;
  }
  return nullptr;
}

QEXClock *DDS_DomainParticipant_get_internal_clockI(const DDS_DomainParticipantQos *qos,
                                                   DDS_DomainParticipantGlobals *globals) {
  return chooseClock(qos, globals, DDS_PARTICIPANT_INTERNAL_CLOCK_PROPERTY);
}

QEXClock *DDS_DomainParticipant_get_external_clockI(const DDS_DomainParticipantQos *qos,
                                                   DDS_DomainParticipantGlobals *globals) {
  return chooseClock(qos, globals, DDS_PARTICIPANT_EXTERNAL_CLOCK_PROPERTY);
}

bool DDS_DomainParticipant_compute_guid_prefixI(const DDS_DomainParticipantQos *qos,
                                                DDS_DomainParticipantGlobals *globals,
                                                DDS_DomainParticipantGuidPrefix *prefix) {
  static const char *const METHOD = "DDS_DomainParticipant_createI";
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0) || globals == ((void *)0) || prefix == ((void *)0),
                      return false);
  const DDS_WireProtocolQosPolicy &wire = qos->wire_protocol;
  DDS_RtpsAppIdGenerator *generator = globals->rtpsAppIdGenerator;
  const DDS_Long kind = wire.rtps_auto_id_kind;
  uint8_t uuid[12] = {};
  if (kind == kAutoIdFromUuid && DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix(generator, uuid) != 1) {
    return false;
  }

  if (wire.rtps_host_id != 0) {
    prefix->hostId = wire.rtps_host_id;
  } else if (kind == kAutoIdFromIp) {
    prefix->hostId = DDS_RtpsAppIdGenerator_get_host_id(generator);
  } else if (kind == kAutoIdFromMac) {
    prefix->hostId = DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(generator);
  } else if (kind == kAutoIdFromUuid) {
    prefix->hostId = prefixWord(uuid, 0);
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "invalid rtps_auto_id_kind");
    return false;
  }

  if (wire.rtps_app_id != 0) {
    prefix->appId = wire.rtps_app_id;
  } else if (kind == kAutoIdFromIp) {
    prefix->appId = DDS_RtpsAppIdGenerator_get_app_id(generator);
  } else if (kind == kAutoIdFromMac) {
    prefix->appId = DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(generator);
  } else if (kind == kAutoIdFromUuid) {
    prefix->appId = prefixWord(uuid, 1);
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "invalid rtps_app_id");
    return false;
  }

  if (wire.rtps_instance_id != 0) {
    // A given instance id still draws one generated value, whatever the kind, so the counter
    // advances as for an automatic one; only the MAC kind completes the given value from it.
    const uint32_t drawn = DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(generator);
    const uint32_t given = wire.rtps_instance_id;
    if (kind == kAutoIdFromMac && given < 0x100u) {
      prefix->instanceId = (drawn & 0xFFFFFF00u) | given;
    } else if (kind == kAutoIdFromMac && (given & 0xFFu) == 0) {
      prefix->instanceId = given | (drawn & 0xFFu);
    } else {
      prefix->instanceId = given;
    }
  } else if (kind == kAutoIdFromIp) {
    prefix->instanceId = DDS_RtpsAppIdGenerator_generate_rtps_instance_id(generator);
  } else if (kind == kAutoIdFromMac) {
    prefix->instanceId = DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(generator);
  } else if (kind == kAutoIdFromUuid) {
    prefix->instanceId = prefixWord(uuid, 2);
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "invalid rtps_instance_id");
    return false;
  }

  if (wire.participant_id >= 0) {
    prefix->number = wire.participant_id;
    prefix->numberIsIndex = DDS_BOOLEAN_TRUE;
  } else {
    prefix->number = static_cast<DDS_Long>(DDS_RtpsAppIdGenerator_compose_participant_key(
        prefix->appId & 0xFFFFFFu, prefix->instanceId));
    prefix->numberIsIndex = DDS_BOOLEAN_FALSE;
  }
  return true;
}

DDS_DomainParticipant *DDS_DomainParticipant_createI(DDS_DomainParticipantFactory *factory, DDS_DomainId_t domain_id,
                                                     const DDS_DomainParticipantQos *qos,
                                                     const DDS_DomainParticipantListener *listener,
                                                     DDS_StatusMask mask, DDS_DomainParticipantGlobals *globals,
                                                     const COMMENDActiveFacadeThreadListener *factory_database_value,
                                                     QEXOsapiThreadFactory *thread_factory_1,
                                                     QEXOsapiThreadFactory *thread_factory_2,
                                                     QEXOsapiThreadFactory *thread_factory_3,
                                                     QEXOsapiThreadFactory *thread_factory_4) {
  static const char *const METHOD = "DDS_DomainParticipant_createI";
  DDSLog_precondition(SUB, METHOD, factory == ((void *)0) || qos == ((void *)0) || globals == ((void *)0),
                      return nullptr);
  Creation c;
  c.factory = factory;
  c.globals = globals;
  c.workerFactory = globals->workerFactory.load();
  c.worker = DDS_DomainParticipantGlobals_get_worker_per_threadI(globals);
  if (c.worker == nullptr) {
    return nullptr;
  }
  REDAWorker *const worker = c.worker;
  QEXClock *const internalClock = DDS_DomainParticipant_get_internal_clockI(qos, globals);
  QEXClock *const externalClock = DDS_DomainParticipant_get_external_clockI(qos, globals);

  void *presentationStorage = nullptr;
  void *discoveryStorage = nullptr;
  if (QEXOsapiHeap_allocateStructure(reinterpret_cast<DDS_DomainParticipantPresentation **>(&presentationStorage),
                                     "struct DDS_DomainParticipantPresentation") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant state");
    return nullptr;
  }
  if (QEXOsapiHeap_allocateStructure(reinterpret_cast<DDS_DomainParticipantDiscovery **>(&discoveryStorage),
                                     "struct DDS_DomainParticipantDiscovery") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "discovery state");
    QEXOsapiHeap_freeStructure(presentationStorage);
    return nullptr;
  }
  // Zeroed records, as a module never initialised leaves them.
  std::memset(presentationStorage, 0, sizeof(DDS_DomainParticipantPresentation));
  std::memset(discoveryStorage, 0, sizeof(DDS_DomainParticipantDiscovery));
  c.presentation = new (presentationStorage) DDS_DomainParticipantPresentation();
  c.discovery = new (discoveryStorage) DDS_DomainParticipantDiscovery();

  bool factoryLocked = false;
  bool complete = false;
  // The "dds.flow_controller.token_bucket." properties; released with the policy.
  DDS_PropertyQosPolicy flowControllerProperties;
  DDS_DomainParticipantGuidPrefix ids{};
  DDS_DomainParticipantTrustHandles handles{};
  DDS_DomainParticipantTrustAttributes attributes{};
  DDS_DomainParticipantTrustTokens *tokens = nullptr;
  PRESParticipantSecurity security{};
  bool securityLoaded = false;
  const DDS_DomainParticipantListenerForwarders &forwarders = DDS_DomainParticipant_listener_forwarders;
  const PRESParticipantListener *presentationListener = nullptr;
  const PRESPsServiceListener *serviceListener = nullptr;
  MIGRtpsGuid guid{};
  DDS_DomainParticipant *p = nullptr;
  PRESParticipant *presentationParticipant = nullptr;
  DDS_Long serviceId = 0;
  COMMENDFacade *facade = nullptr;
  DDS_RemoteEndpointConfigListener *remoteListener = nullptr;
  PRESRemoteEndpointConfigListener remoteEndpointListener{};
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  QEXOsapiThreadFactory *threadFactories[4] = {thread_factory_1, thread_factory_2, thread_factory_3,
                                               thread_factory_4};

  if (!DDS_DomainParticipant_compute_guid_prefixI(qos, globals, &ids)) {
    goto done;
  }

  if (DDS_DomainParticipantFactory_lockI(factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    goto done;
  }
  factoryLocked = true;
  {
    const DDS_ThreadFactory threadFactory = DDS_DomainParticipantFactory_get_thread_factory(factory);
    c.adapter = DDS_ThreadFactoryAdapter_fromThreadFactory(&threadFactory);
  }
  if (c.adapter == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "thread factory adapter");
    goto done;
  }
  for (QEXOsapiThreadFactory *&threads : threadFactories) {
    if (threads == nullptr) {
      threads = DDS_ThreadFactoryAdapter_asOsapiFactory(c.adapter);
    }
  }
  factoryLocked = false;
  if (DDS_DomainParticipantFactory_unlockI(factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unblock factory");
  }

  if (DDS_DomainParticipantConcurrency_initialize(&c.concurrency, c.workerFactory, &qos->exclusive_area) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "concurrency");
    goto done;
  }
  if (DDS_DomainParticipantDatabase_initialize(&c.database, domain_id, ids.number, ids.numberIsIndex, &qos->database,
                                               c.concurrency.databaseEA, c.workerFactory, factory_database_value,
                                               threadFactories[0], worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "database");
    goto done;
  }
  if (DDS_DomainParticipantConfigurator_initialize(&c.configurator, qos, c.database.activeDatabase,
                                                   c.concurrency.tableEA, &c.database.shutdownTimeout,
                                                   worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "transport configurator");
    goto done;
  }

  if (listener != nullptr) {
    presentationListener = &forwarders.participantListener;
    serviceListener = &forwarders.serviceListener;
  }
  guid.prefix.hostId = ids.hostId;
  guid.prefix.appId = ids.appId;
  guid.prefix.instanceId = ids.instanceId;
  guid.objectId = kParticipantObjectId;

  if (DDS_DomainParticipantQos_is_service_enabledI(qos)) {
    if (DDS_DomainParticipantTrustPlugins_initialize(&c.trustPlugins, qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "builtin trust plugins support");
      goto done;
    }
    securityLoaded = true;
    // The tokens outlive creation: the presentation participant announces them and gives them back.
    tokens = c.trustPlugins.localTokens = new (std::nothrow) DDS_DomainParticipantTrustTokens();
    if (tokens == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_GET_s, "local participant security tokens");
      goto done;
    }
    if (!DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState(&c.trustPlugins, &handles, &attributes,
                                                                           tokens, &guid, domain_id, qos)) {
      DDSLog_error(SUB, METHOD, &LOG_GET_s, "local participant security state");
      goto done;
    }
    security.localInterceptorHandle = handles.cryptoHandle;
    security.identityHandle = handles.identityHandle;
    security.permissionsHandle = handles.permissionsHandle;
    security.allowUnauthenticatedParticipants = attributes.allowUnauthenticatedParticipants;
    security.participantSecurityAttributes = static_cast<uint32_t>(attributes.isAccessProtected);
    security.pluginParticipantSecurityAttributes = static_cast<uint32_t>(attributes.isRtpsProtected);
    security.isDiscoveryProtected = attributes.isDiscoveryProtected;
    security.isLivelinessProtected = attributes.isLivelinessProtected;
    security.forwarder = DDS_DomainParticipantTrustPlugins_get_security_forwarderI();
    // Without the forwarders the presentation participant would run unprotected although the
    // application asked for security: refuse instead.
    if (security.forwarder == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "builtin trust plugins support");
      goto done;
    }
  }

  if (internalClock == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "internal clock");
    goto done;
  }
  if (externalClock == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "external clock");
    goto done;
  }

  if (DDS_DomainParticipantPresentation_initialize(
          c.presentation, factory, domain_id, qos, &guid.prefix, ids.number, ids.numberIsIndex, presentationListener,
          mask, c.database.activeDatabase, c.concurrency.tableEA, c.concurrency.recordEA, internalClock,
          externalClock, c.configurator._netioConfigurator, c.workerFactory, securityLoaded ? &security : nullptr,
          securityLoaded ? &tokens->identityToken : nullptr, threadFactories[1], threadFactories[2],
          threadFactories[3], worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "presentation participant");
    goto done;
  }
  presentationParticipant = c.presentation->_presentationParticipant;
  DDS_DomainParticipantDatabase_attach_presentationI(&c.database, presentationParticipant);

  p = DDS_DomainParticipant_newI(factory, presentationParticipant, domain_id, listener, globals, &c.concurrency,
                                 &c.database, &c.configurator, c.presentation, &c.trustPlugins, qos);
  if (p == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant");
    goto done;
  }
  c.participant = p;

  remoteListener = DDS_DomainParticipantFactory_get_remote_endpoint_config_listenerI(factory);
  if (remoteListener != nullptr) {
    p->_remoteEndpointConfigListener = *remoteListener;
  }
  PRESParticipant_getGuid(presentationParticipant, &guid);
  p->_guid[0] = guid.prefix.hostId;
  p->_guid[1] = guid.prefix.appId;
  p->_guid[2] = guid.prefix.instanceId;
  p->_guid[3] = guid.objectId;
  remoteEndpointListener.onAfterRemoteEndpointCreation = p->_remoteEndpointConfigListener.on_after_remote_endpoint_creation;
  remoteEndpointListener.onAfterRemoteEndpointDestruction =
      p->_remoteEndpointConfigListener.on_after_remote_endpoint_destruction;
  remoteEndpointListener.listenerData = p->_remoteEndpointConfigListener.listener_data;

  if (DDS_DomainParticipantService_initialize(
          &p->_service, factory, qos, presentationParticipant, p, c.configurator._netioConfigurator, serviceListener,
          mask, &remoteEndpointListener, &DDS_BuiltinChannelForwarder, c.database.activeDatabase,
          c.concurrency.tableEA, c.concurrency.remoteEndpointEA, c.concurrency.blockingEA, internalClock,
          c.workerFactory, worker) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "initialize publish/subscribe service");
    goto done;
  }
  serviceId = DDS_DomainParticipantService_get_service_id(&p->_service);

  if (DDS_DomainParticipant_createBuiltinFlowControllersI(p) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "flow controller");
    goto done;
  }
  c.builtinFlowControllersCreated = true;
  if (DDS_PropertyQosPolicyHelper_get_properties(&qos->property, &flowControllerProperties.value,
                                                 "dds.flow_controller.token_bucket.") != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "flow controller properties from property qos");
    goto done;
  }
  if (DDS_DomainParticipant_setup_flow_controllers(p, &flowControllerProperties) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "setup flow controllers");
    goto done;
  }

  rc = DDS_DomainParticipantDiscovery_initialize(c.discovery, domain_id, p, qos, presentationParticipant, serviceId,
                                                 c.concurrency.tableEA, c.concurrency.tableEA, c.concurrency.tableEA,
                                                 c.concurrency.recordEA, c.database.activeDatabase->database, worker);
  if (c.discovery->spdpPlugin != nullptr) {
    DDS_DomainParticipantFactory_set_uses_participant_discoveryI(factory);
  }
  if (c.discovery->sedpPlugin != nullptr) {
    DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(factory);
  }
  p->_discovery = *c.discovery;
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "discovery");
    goto done;
  }
  DDS_Builtin_initialize(&p->_builtin);
  p->_sqlFilterRegistered = 0;
  p->_stringMatchFilterRegistered = 0;
  p->_priorityFilterRegistered = 0;

  facade = PRESParticipant_getFacade(presentationParticipant);
  if (p->_trustPlugins.trustPlugins != nullptr) {
    TrustPluginSuite *suite = p->_trustPlugins.trustPlugins;
    DDS_SecurityException ex{};
    if (suite->logging.set_domain_participant != nullptr) {
      suite->logging.set_domain_participant(&suite->logging, p, &ex);
    }
    if (ex.message != nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, ex.message);
      goto done;
    }
    ex = DDS_SecurityException{};
    if (suite->authentication.set_permissions_credential_and_token == nullptr ||
        !suite->authentication.set_permissions_credential_and_token(&suite->authentication, handles.identityHandle,
                                                                    &p->_trustPlugins.permissionsCredentialToken,
                                                                    &tokens->permissionsToken, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "set_permissions_token returned false");
      goto done;
    }
    if (DDS_DomainParticipantTrustPluginsChannel_initialize(&c.trustPluginsChannel, qos, serviceId,
                                                            presentationParticipant, facade, c.concurrency.tableEA,
                                                            c.concurrency.tableEA, worker) != DDS_RETCODE_OK) {
      p->_trustPluginsChannel = c.trustPluginsChannel;
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "builtin trust plugins support");
      goto done;
    }
    p->_trustPluginsChannel = c.trustPluginsChannel;
  }

  rc = DDS_DomainParticipantLiveliness_initialize(&c.liveliness, qos, serviceId, presentationParticipant, facade,
                                                  c.concurrency.tableEA, c.concurrency.tableEA, worker);
  p->_liveliness = c.liveliness;
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "builtin liveliness support");
    goto done;
  }
  if (!DDS_DomainParticipantPresentation_is_reachability_lease_infinite(&p->_presentation)) {
    rc = DDS_DomainParticipantLocatorPing_initialize(&c.locatorPing, qos, serviceId, presentationParticipant, facade,
                                                     c.concurrency.tableEA, c.concurrency.tableEA, worker);
    p->_locatorPing = c.locatorPing;
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "builtin locator ping support");
      goto done;
    }
  }

  p->_monitoringListenerInstalled.store(0);
  c.monitoringInitialized = true;
  rc = DDS_DomainParticipantMonitoring_initializeI(&p->_monitoring, DDS_DomainParticipantFactory_get_registry(factory),
                                                   p, qos);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "builtin monitoring support");
    goto done;
  }
  p->_threadFactoryAdapter = c.adapter;

  if (DDS_DomainParticipantFactory_lockI(factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    goto done;
  }
  factoryLocked = true;
  if (applyDefaultProfile(p, factory, METHOD) != DDS_RETCODE_OK) {
    goto done;
  }
  complete = true;

done:
  if (factoryLocked && DDS_DomainParticipantFactory_unlockI(factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unblock factory");
  }
  if (!complete) {
    c.finalizeChain();
    p = nullptr;
  }
  c.discovery->~DDS_DomainParticipantDiscovery();
  c.presentation->~DDS_DomainParticipantPresentation();
  QEXOsapiHeap_freeStructure(discoveryStorage);
  QEXOsapiHeap_freeStructure(presentationStorage);
  return p;
}
