#include "discovery/sedp/sedp_events.h"

#include <cstring>
#include <type_traits>

#include "containers/buffer.h"
#include "containers/ordered_data_type.h"
#include "discovery/disc_log.h"
#include "discovery/manager/remote_participants.h"
#include "discovery/sedp/sedp_plugin.h"
#include "platform/clock.h"
#include "presentation/channel_types/participant_state_sample.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_instances.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SEDP;

// How simple participant discovery tells what reported a participant: the kind, set in both of
// its readers, and the flag of its participant-proxy reader.
constexpr int32_t SOURCE_KIND_SIMPLE_PARTICIPANT_DISCOVERY = 2;

// The protection of the remote built-in endpoints when the participant protects its discovery.
constexpr uint32_t SECURE_BUILTIN_ENDPOINT_ATTRIBUTES = 4;


// The argument checks of the slots: one by one (each failed test logged by itself), or together.
bool argumentsGiven(const char *method, const void *listener, const void *plugin, const void *guid,
                    const void *worker) {
  DISC_precondition(SUB, method, listener == nullptr, "listener == NULL", return false);
  DISC_precondition(SUB, method, plugin == nullptr, "plugin == NULL", return false);
  DISC_precondition(SUB, method, guid == nullptr, "guid == NULL", return false);
  DISC_precondition(SUB, method, worker == nullptr, "worker == NULL", return false);
  return true;
}
bool argumentsGivenTogether(const char *method, const void *listener, const void *plugin, const void *data,
                            const void *worker) {
  DISC_precondition(SUB, method, listener == nullptr || plugin == nullptr || data == nullptr || worker == nullptr,
                    "listener == NULL || plugin == NULL || data == NULL || worker == NULL", return false);
  return true;
}

DISCSimpleEndpointDiscoveryPlugin *pluginOf(DISCEndpointDiscoveryPluginPDFListener *listener) {
  return static_cast<DISCSimpleEndpointDiscoveryPlugin *>(listener->listenerData);
}

bool fromSimpleParticipantDiscovery(const DISCRemoteParticipantInfo *info) {
  return info != nullptr && info->value[0] == SOURCE_KIND_SIMPLE_PARTICIPANT_DISCOVERY && info->value[1] != 0;
}
bool fromParticipantProxy(const DISCRemoteParticipantInfo *info) {
  return info != nullptr && info->value[0] == SOURCE_KIND_SIMPLE_PARTICIPANT_DISCOVERY && info->value[2] != 0;
}


// A log line with a GUID, then the time line, at the level given.
void logWithGuid(int level, const char *method, const QEXLogMessage &message, const MIGRtpsGuid &guid,
                 const QEXNtpTime &now) {
  if (!QEXLog_gate(&DISCLog_g_module, SUB, level)) return;
  char text[64];
  REDABuffer buffer{static_cast<int32_t>(sizeof text), text};
  const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
  QEXLog_printFunctionMessage(method, &message, REDAOrderedDataType_toStringQuadUInt(words, &buffer));
  QEXLog_printFunctionMessage(method, &QEX_LOG_AT_xX, static_cast<uint32_t>(now.sec), now.frac);
}

MIGRtpsGuid guidOf(const MIGRtpsGuidPrefix &prefix, uint32_t objectId) {
  MIGRtpsGuid g;
  g.prefix = prefix;
  g.objectId = objectId;
  return g;
}

// One remote built-in endpoint the remote participant announces by a bit of its endpoint set.
struct RemoteBuiltinEndpoint {
  uint32_t bit;
  uint32_t objectId;
  bool reader;
  bool publication;  // the topic of publications; else of subscriptions
};

constexpr RemoteBuiltinEndpoint PLAIN_ENDPOINTS[] = {
    {DISC_SEDP_SUBSCRIPTION_DETECTOR_BIT, DISC_SEDP_SUBSCRIPTION_READER_OID, true, false},
    {DISC_SEDP_PUBLICATION_DETECTOR_BIT, DISC_SEDP_PUBLICATION_READER_OID, true, true},
    {DISC_SEDP_SUBSCRIPTION_ANNOUNCER_BIT, DISC_SEDP_SUBSCRIPTION_WRITER_OID, false, false},
    {DISC_SEDP_PUBLICATION_ANNOUNCER_BIT, DISC_SEDP_PUBLICATION_WRITER_OID, false, true},
};
constexpr RemoteBuiltinEndpoint SECURE_ENDPOINTS[] = {
    {DISC_SEDP_SECURE_SUBSCRIPTION_DETECTOR_BIT, DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID, true, false},
    {DISC_SEDP_SECURE_PUBLICATION_DETECTOR_BIT, DISC_SEDP_SECURE_PUBLICATION_READER_OID, true, true},
    {DISC_SEDP_SECURE_SUBSCRIPTION_ANNOUNCER_BIT, DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID, false, false},
    {DISC_SEDP_SECURE_PUBLICATION_ANNOUNCER_BIT, DISC_SEDP_SECURE_PUBLICATION_WRITER_OID, false, true},
};

// The remote built-in endpoints removed when their participant goes, in this order.
constexpr uint32_t REMOVED_ENDPOINTS[] = {
    DISC_SEDP_SUBSCRIPTION_READER_OID,        DISC_SEDP_PUBLICATION_READER_OID,
    DISC_SEDP_SUBSCRIPTION_WRITER_OID,        DISC_SEDP_PUBLICATION_WRITER_OID,
    DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID, DISC_SEDP_SECURE_PUBLICATION_READER_OID,
    DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID, DISC_SEDP_SECURE_PUBLICATION_WRITER_OID,
};

void removeRemoteBuiltinEndpoints(DISCSimpleEndpointDiscoveryPlugin *me, const MIGRtpsGuid *guid, const char *method,
                                  REDAWorker *worker) {
  for (uint32_t oid : REMOVED_ENDPOINTS) {
    const MIGRtpsGuid endpoint = guidOf(guid->prefix, oid);
    int failReason = 0;
    if (!PRESParticipant_removeRemoteEndpoint(me->_participant, &failReason, me->_property.serviceId, &endpoint,
                                              worker) &&
        failReason != PRES_RETCODE_NOT_FOUND) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT);
    }
  }
}

// Whether slots 5 and 6 leave the participant's endpoints alone whatever else holds.
bool keepsRemoteEndpoints(const DISCSimpleEndpointDiscoveryPlugin *me, const DISCRemoteParticipantInfo *info) {
  if (me->_property.sedp_rely_on_spdp_only && !fromSimpleParticipantDiscovery(info)) return true;
  return fromParticipantProxy(info);
}

// A local endpoint's announcement: its instance (keyed by its GUID) registered on the announcer,
// then the data written, or the instance disposed when data is null.
template <typename Data>
void announce(PRESPsWriter *announcer, const MIGRtpsGuid &guid,
              const Data *data, const char *method, REDAWorker *worker) {
  if (announcer == nullptr) {
    // A protected endpoint while the participant made no secure announcer: never announced in
    // the clear.
    DISC_logError(SUB, method, &DISCLog_SEDP_NO_ANNOUNCER);
    return;
  }
  // The built-in types are keyed by the endpoint GUID itself: it is the key holder.
  PRESTypePluginInstanceHandle handle;
  PRESTypePluginInstanceHandle_setNil(&handle);
  if (!PRESPsWriter_registerInstance(announcer, &handle, &guid, nullptr, worker)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_REGISTER_INSTANCE);
    return;
  }
  PRESTypePluginInstanceHandle nil;
  PRESTypePluginInstanceHandle_setNil(&nil);
  if (PRESTypePluginInstanceHandle_equals(&handle, &nil)) {
    DISC_logError(SUB, method, &DISCLog_PLUGIN_INVALID_INSTANCE_HANDLE);
    return;
  }
  PRESPsWriterWriteParams params{};
  params.handle = &handle;
  params.identity.sn = {-1, 0xFFFFFFFFu};
  params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  if (data != nullptr) {
    int32_t failReason = 0;
    if (!PRESPsWriter_writeInternal(announcer, &failReason, -1, nullptr, nullptr, data, &params, worker)) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_WRITE);
    }
  } else {
    int failReason = 0;
    if (!PRESPsWriter_disposeInternal(announcer, &failReason, nullptr, nullptr, &guid, &params, worker)) {
      DISC_logError(SUB, method, &DISCLog_PLUGIN_DISPOSE);
    }
  }
}

// A local endpoint event: the log line, then the announcement on the announcer of its kind (the
// secure one for a protected endpoint).
template <typename Data>
void announceLocal(DISCEndpointDiscoveryPluginPDFListener *listener, const MIGRtpsGuid &guid, const Data *data,
                   int protectedFlag, const char *method, const QEXLogMessage &message, REDAWorker *worker) {
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  logWithGuid(QEXLog_LEVEL_STATUS_LOCAL, method, message, guid, DISCSimpleEndpointDiscoveryPlugin_now(me));
  constexpr bool publication = std::is_same_v<Data, DISCBuiltinTopicPublicationData>;
  PRESPsWriter *announcer = publication
                                ? (protectedFlag ? me->_securePublicationAnnouncer : me->_publicationAnnouncer)
                                : (protectedFlag ? me->_secureSubscriptionAnnouncer : me->_subscriptionAnnouncer);
  announce(announcer, guid, data, method, worker);
}

}  // namespace

int32_t DISCSimpleEndpointDiscoveryPlugin_samplesPerRemoteAnnouncer(int32_t maxSamplesPerRemoteWriter) {
  if (maxSamplesPerRemoteWriter < 0 || maxSamplesPerRemoteWriter > DISC_SEDP_SAMPLES_PER_REMOTE_ANNOUNCER_MAX) {
    return DISC_SEDP_SAMPLES_PER_REMOTE_ANNOUNCER_MAX;
  }
  return maxSamplesPerRemoteWriter;
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *, uint32_t *builtinEndpoints,
    void *, REDAWorker *) {
  // The secure bits say that the endpoints exist: a peer would otherwise wait for them.
  const DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  uint32_t mask = DISC_SEDP_BUILTIN_ENDPOINT_MASK;
  if (me->_securePublicationAnnouncer != nullptr) mask |= DISC_SEDP_SECURE_BUILTIN_ENDPOINT_MASK;
  *builtinEndpoints = mask;
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled";
  DISC_precondition(SUB, METHOD, plugin == nullptr || data == nullptr || worker == nullptr,
                    "plugin == NULL || data == NULL || worker == NULL", return);
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  for (PRESTopic *topic : {me->_publicationTopic, me->_subscriptionTopic, me->_securePublicationTopic,
                           me->_secureSubscriptionTopic}) {
    if (topic == nullptr) continue;
    int failReason = 0;
    if (!PRESTopic_enable(topic, &failReason, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_ENABLE_TOPIC);
      return;
    }
  }
  for (PRESGroup *group : {reinterpret_cast<PRESGroup *>(me->_readerGroup),
                           reinterpret_cast<PRESGroup *>(me->_writerGroup)}) {
    int failReason = 0;
    if (group == nullptr || !group->service->enableGroup(group->service, &failReason, group, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_ENABLE_GROUP);
      return;
    }
  }
  PRESLocalEndpoint *endpoints[] = {
      reinterpret_cast<PRESLocalEndpoint *>(me->_publicationDetector),
      reinterpret_cast<PRESLocalEndpoint *>(me->_subscriptionDetector),
      reinterpret_cast<PRESLocalEndpoint *>(me->_securePublicationDetector),
      reinterpret_cast<PRESLocalEndpoint *>(me->_secureSubscriptionDetector),
      reinterpret_cast<PRESLocalEndpoint *>(me->_publicationAnnouncer),
      reinterpret_cast<PRESLocalEndpoint *>(me->_subscriptionAnnouncer),
      reinterpret_cast<PRESLocalEndpoint *>(me->_securePublicationAnnouncer),
      reinterpret_cast<PRESLocalEndpoint *>(me->_secureSubscriptionAnnouncer),
  };
  for (PRESLocalEndpoint *endpoint : endpoints) {
    if (endpoint == nullptr) continue;
    // A group enables its endpoints with it: only one still disabled is enabled here.
    if (endpoint->parent.state.load() == PRES_ENTITY_STATE_ENABLED) continue;
    int failReason = 0;
    if (!endpoint->service->enableLocalEndpoint(endpoint->service, &failReason, endpoint, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_ENABLE_ENDPOINT);
      return;
    }
  }
  me->_enabled = 1;
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted";
  DISC_precondition(SUB, METHOD, plugin == nullptr || listener == nullptr || guid == nullptr || worker == nullptr,
                    "plugin == NULL || listener == NULL || guid == NULL || worker == NULL", return);
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  PRESParticipant *participant = me->_participant;
  if (me->_enabled) {
    const uint32_t oids[] = {
        DISC_SEDP_PUBLICATION_READER_OID,        DISC_SEDP_SUBSCRIPTION_READER_OID,
        DISC_SEDP_SECURE_PUBLICATION_READER_OID, DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID,
        DISC_SEDP_PUBLICATION_WRITER_OID,        DISC_SEDP_SUBSCRIPTION_WRITER_OID,
        DISC_SEDP_SECURE_PUBLICATION_WRITER_OID, DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID,
    };
    for (uint32_t oid : oids) {
      if (!PRESParticipant_removeRemoteEndpointsWithOid(participant, oid, worker)) {
        DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_REMOVE_REMOTE_ENDPOINT);
      }
    }
  }
  PRESGroup *writerGroup = reinterpret_cast<PRESGroup *>(me->_writerGroup);
  PRESGroup *readerGroup = reinterpret_cast<PRESGroup *>(me->_readerGroup);
  struct Local {
    void **endpoint;
    PRESGroup *group;
  };
  const Local locals[] = {
      {reinterpret_cast<void **>(&me->_publicationAnnouncer), writerGroup},
      {reinterpret_cast<void **>(&me->_subscriptionAnnouncer), writerGroup},
      {reinterpret_cast<void **>(&me->_publicationDetector), readerGroup},
      {reinterpret_cast<void **>(&me->_subscriptionDetector), readerGroup},
      {reinterpret_cast<void **>(&me->_securePublicationAnnouncer), writerGroup},
      {reinterpret_cast<void **>(&me->_secureSubscriptionAnnouncer), writerGroup},
      {reinterpret_cast<void **>(&me->_securePublicationDetector), readerGroup},
      {reinterpret_cast<void **>(&me->_secureSubscriptionDetector), readerGroup},
  };
  for (const Local &l : locals) {
    if (*l.endpoint == nullptr) continue;
    int failReason = 0;
    if (!PRESParticipant_destroyLocalEndpoint(participant, &failReason, l.group,
                                              static_cast<PRESLocalEndpoint *>(*l.endpoint), worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_LOCAL_ENDPOINT);
    }
    *l.endpoint = nullptr;
  }
  for (PRESGroup **group : {reinterpret_cast<PRESGroup **>(&me->_readerGroup),
                            reinterpret_cast<PRESGroup **>(&me->_writerGroup)}) {
    if (*group == nullptr) continue;
    int failReason = 0;
    if (!PRESParticipant_destroyGroup(participant, &failReason, *group, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_GROUP);
    }
    *group = nullptr;
  }
  for (PRESTopic **topic : {&me->_publicationTopic, &me->_subscriptionTopic, &me->_securePublicationTopic,
                            &me->_secureSubscriptionTopic}) {
    if (*topic == nullptr) continue;
    int failReason = 0;
    if (!PRESParticipant_destroyTopic(participant, &failReason, *topic, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_TOPIC);
    }
    *topic = nullptr;
  }
  me->_enabled = 0;
}

int DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCRemoteParticipantInfo *remoteParticipantInfo, void *,
    REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled";
  DISC_precondition(SUB, METHOD, listener == nullptr, "listener == NULL", return 0);
  DISC_precondition(SUB, METHOD, plugin == nullptr, "plugin == NULL", return 0);
  DISC_precondition(SUB, METHOD, data == nullptr || data->parameter == nullptr, "data == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  if (me->_property.sedp_rely_on_spdp_only && !fromSimpleParticipantDiscovery(remoteParticipantInfo)) return 0;
  if (fromParticipantProxy(remoteParticipantInfo)) return 1;

  const PRESParticipantParameter &participant = *data->parameter;
  // The remote built-in endpoints are reliable and transient local, with no deadline, an infinite
  // automatic liveliness and an infinite lifespan, as every participant's are (the empty defaults
  // would ask a deadline and a lease of zero, which no writer offers, and expire every sample).
  constexpr QEXNtpTime INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  PRESPsRemoteReaderProperty readerProperty;
  PRESPsRemoteReaderProperty_initialize(&readerProperty);
  readerProperty.parameter.reliabilityQosPolicy.kind = PRES_RELIABLE_RELIABILITY_QOS;
  readerProperty.parameter.durabilityQosPolicy.kind = 1;
  readerProperty.parameter.deadlineQosPolicy.period = INFINITE;
  readerProperty.parameter.livelinessQosPolicy = {0, INFINITE, 0};
  readerProperty.parameter.unicastLocator = participant.metatrafficUnicastLocators;
  readerProperty.parameter.unicastLocatorEmpty = participant.metatrafficUnicastLocators.count == 0 ? 1 : 0;
  readerProperty.parameter.multicastLocator = participant.metatrafficMulticastLocators;
  PRESPsRemoteWriterProperty writerProperty;
  PRESPsRemoteWriterProperty_initialize(&writerProperty);
  writerProperty.parameter.reliabilityQosPolicy.kind = PRES_RELIABLE_RELIABILITY_QOS;
  writerProperty.parameter.durabilityQosPolicy.kind = 1;
  writerProperty.parameter.deadlineQosPolicy.period = INFINITE;
  writerProperty.parameter.livelinessQosPolicy = {0, INFINITE, 0};
  writerProperty.parameter.lifespanQosPolicy.duration = INFINITE;  // a lifespan of zero expires every sample

  // The names live in buffers of the call; the assertion copies them.
  char topicName[256];
  char typeName[256];
  auto assertOne = [&](const RemoteBuiltinEndpoint &e) {
    const MIGRtpsGuid guid = guidOf(data->guid.prefix, e.objectId);
    std::strcpy(topicName, e.publication ? (e.objectId >> 24 == 0xFF ? DISC_SEDP_SECURE_PUBLICATION_TOPIC_NAME
                                                                     : DISC_SEDP_PUBLICATION_TOPIC_NAME)
                                         : (e.objectId >> 24 == 0xFF ? DISC_SEDP_SECURE_SUBSCRIPTION_TOPIC_NAME
                                                                     : DISC_SEDP_SUBSCRIPTION_TOPIC_NAME));
    std::strcpy(typeName, e.publication ? DISC_SEDP_PUBLICATION_TYPE_NAME : DISC_SEDP_SUBSCRIPTION_TYPE_NAME);
    const void *property = nullptr;
    if (e.reader) {
      readerProperty.parameter.topic = topicName;
      readerProperty.parameter.typeName = typeName;
      property = &readerProperty;
    } else {
      // The remote announcer sends to the local detector of its topic: as many samples at once as
      // that detector keeps of one remote writer.
      const PRESPsReaderProperty &detector =
          e.publication ? me->_property.publicationReader : me->_property.subscriptionReader;
      writerProperty.parameter.sendQueueSize = DISCSimpleEndpointDiscoveryPlugin_samplesPerRemoteAnnouncer(
          detector.readerResourceLimits.maxSamplesPerRemoteWriter);
      writerProperty.parameter.topic = topicName;
      writerProperty.parameter.typeName = typeName;
      property = &writerProperty;
    }
    int failReason = 0;
    if (!PRESParticipant_assertRemoteEndpoint(me->_participant, &failReason, me->_property.serviceId, &guid,
                                              property, worker)) {
      // An endpoint the participant was told to ignore stays ignored: asserting it again would
      // change nothing.
      if (failReason == PRES_RETCODE_IGNORED) return true;
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_ASSERT_REMOTE_ENDPOINT);
      return false;
    }
    return true;
  };

  const uint32_t set = participant.builtinEndpointMask;
  // A failed assertion is a failure, not a rejection: the participant is offered again at its
  // next assertion, and what was asserted before stays (asserting again changes nothing).
  for (const RemoteBuiltinEndpoint &e : PLAIN_ENDPOINTS) {
    if ((set & e.bit) != 0 && !assertOne(e)) return DISC_EDP_LISTENER_RESULT_FAILED;
  }
  if (!PRESDataHolder_isEmpty(&participant.identityToken)) {
    if (PRESParticipant_isDiscoveryProtected(me->_participant)) {
      readerProperty.parameter.securityAttributes = SECURE_BUILTIN_ENDPOINT_ATTRIBUTES;
      writerProperty.parameter.securityAttributes = SECURE_BUILTIN_ENDPOINT_ATTRIBUTES;
    }
    for (const RemoteBuiltinEndpoint &e : SECURE_ENDPOINTS) {
      if ((set & e.bit) != 0 && !assertOne(e)) return DISC_EDP_LISTENER_RESULT_FAILED;
    }
  }
  return 1;
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantUnregistered(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int, int lastAsserterGone, const DISCDiscoveredBy *, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantUnregistered";
  if (!argumentsGiven(METHOD, listener, plugin, guid, worker)) return;
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  // The manager hands these slots no source information.
  if (keepsRemoteEndpoints(me, nullptr)) return;
  if (!me->_property.sedp_rely_on_spdp_only && !lastAsserterGone) return;
  removeRemoteBuiltinEndpoints(me, guid, METHOD, worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int, const DISCDiscoveredBy *, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantDeleted";
  if (!argumentsGiven(METHOD, listener, plugin, guid, worker)) return;
  DISCSimpleEndpointDiscoveryPlugin *me = pluginOf(listener);
  if (keepsRemoteEndpoints(me, nullptr)) return;
  removeRemoteBuiltinEndpoints(me, guid, METHOD, worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicPublicationData *data, int protectedFlag, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterEnabled";
  if (!argumentsGivenTogether(METHOD, listener, plugin, data, worker)) return;
  announceLocal(listener, data->guid, data, protectedFlag, METHOD, DISCLog_SEDP_ANNOUNCING_NEW_PUBLICATION_s, worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterChanged(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicPublicationData *data, int protectedFlag, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterChanged";
  if (!argumentsGivenTogether(METHOD, listener, plugin, data, worker)) return;
  announceLocal(listener, data->guid, data, protectedFlag, METHOD, DISCLog_SEDP_ANNOUNCING_MODIFIED_PUBLICATION_s,
                worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int protectedFlag, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterDeleted";
  if (!argumentsGiven(METHOD, listener, plugin, guid, worker)) return;
  announceLocal(listener, *guid, static_cast<const DISCBuiltinTopicPublicationData *>(nullptr), protectedFlag, METHOD,
                DISCLog_SEDP_ANNOUNCING_DISPOSED_PUBLICATION_s, worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicSubscriptionData *data, int protectedFlag, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderEnabled";
  if (!argumentsGivenTogether(METHOD, listener, plugin, data, worker)) return;
  announceLocal(listener, data->guid, data, protectedFlag, METHOD, DISCLog_SEDP_ANNOUNCING_NEW_SUBSCRIPTION_s, worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderChanged(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicSubscriptionData *data, int protectedFlag, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderChanged";
  if (!argumentsGivenTogether(METHOD, listener, plugin, data, worker)) return;
  announceLocal(listener, data->guid, data, protectedFlag, METHOD, DISCLog_SEDP_ANNOUNCING_MODIFIED_SUBSCRIPTION_s,
                worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int protectedFlag, void *, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderDeleted";
  if (!argumentsGiven(METHOD, listener, plugin, guid, worker)) return;
  announceLocal(listener, *guid, static_cast<const DISCBuiltinTopicSubscriptionData *>(nullptr), protectedFlag, METHOD,
                DISCLog_SEDP_ANNOUNCING_DISPOSED_SUBSCRIPTION_s, worker);
}

void DISCSimpleEndpointDiscoveryPluginPDFListener_fill(DISCEndpointDiscoveryPluginPDFListener *listener,
                                                       DISCSimpleEndpointDiscoveryPlugin *plugin) {
  std::memset(listener, 0, sizeof *listener);
  listener->compareCookieValue = &DISCListenerStorage_compare;
  listener->onBeforeLocalParticipantEnabled =
      &DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled;
  listener->onAfterLocalParticipantEnabled =
      &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled;
  listener->onBeforeLocalParticipantDeleted =
      &DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted;
  listener->onAfterRemoteParticipantEnabled =
      &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled;
  listener->onBeforeRemoteParticipantUnregistered =
      &DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantUnregistered;
  listener->onBeforeRemoteParticipantDeleted =
      &DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantDeleted;
  listener->onAfterLocalWriterEnabled = &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterEnabled;
  listener->onAfterLocalWriterChanged = &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterChanged;
  listener->onAfterLocalWriterDeleted = &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterDeleted;
  listener->onAfterLocalReaderEnabled = &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderEnabled;
  listener->onAfterLocalReaderChanged = &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderChanged;
  listener->onAfterLocalReaderDeleted = &DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderDeleted;
  listener->listenerData = plugin;
}
