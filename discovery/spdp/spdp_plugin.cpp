// The simple participant discovery plug-in: configuration defaults, creation of its topics, groups
// and built-in endpoints with their exact settings, the small accessors, the undo of a failed
// creation, and deletion.
#include "discovery/spdp/spdp_plugin.h"

#include <cstring>

#include "containers/worker.h"
#include "discovery/data/builtin.h"
#include "discovery/data/participant_data.h"
#include "discovery/disc_log.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_listener.h"
#include "discovery/spdp/spdp_reception.h"
#include "platform/heap.h"
#include "presentation/channel_types/participant_state_sample.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DISC;
}  // namespace

const QEXLogMessage DISCLog_SPDP_SET_WRITER_PROPERTY = {QEXLog_makeId(M, 2, 0x012), "!set writer property\n"};
const QEXLogMessage DISCLog_SPDP_PLUGIN_NOT_ENABLED = {QEXLog_makeId(M, 2, 0x018), "plugin not enabled\n"};
const QEXLogMessage DISCLog_SPDP_ASSERT_COOKIE = {QEXLog_makeId(M, 2, 0x019), "!assert cookie (PDF)\n"};
const QEXLogMessage DISCLog_SPDP_RESEND = {QEXLog_makeId(M, 2, 0x034), "!resend\n"};
const QEXLogMessage DISCLog_SPDP_REANNOUNCING_s = {QEXLog_makeId(M, 2, 0x03A), "re-announcing participant self: %s\n"};
const QEXLogMessage DISCLog_SPDP_ADDING_PEER_xxx = {
    QEXLog_makeId(M, 2, 0x03D), "adding peer participant: host=0x%08X, app=0x%08X, instance=0x%08X\n"};
const QEXLogMessage DISCLog_SPDP_DESTINATION_CEILING_d = {
    QEXLog_makeId(M, 2, 0x071),
    "destination list full (%d locators): locator not added; raise maxDestinations to announce to more peers\n"};

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SPDP;

constexpr int32_t BEST_EFFORT = 1;
constexpr int32_t RELIABLE = 2;
constexpr int32_t VOLATILE_DURABILITY = 0;
constexpr int32_t TRANSIENT_LOCAL_DURABILITY = 1;
constexpr int32_t MANUAL_BY_TOPIC_LIVELINESS = 2;
constexpr int32_t KEEP_LAST = 0;
constexpr QEXNtpTime INFINITE_LEASE = {0x7FFFFFFF, 0xFFFFFFFFu};

// 1 when a security token carries anything to serialize.
bool tokenIsSet(const PRESDataHolder *token) { return !PRESDataHolder_isEmpty(token); }

// Creates a built-in topic of the plug-in (object id 0x000000CA, built-in flag, no listener).
PRESTopic *createTopic(DISCSimpleParticipantDiscoveryPlugin *me, const char *topicName, const char *typeName,
                       const char *method, REDAWorker *worker) {
  PRESTopicProperty property;
  PRESTopicProperty_getDefault(&property);
  property.immutable_part.vendorSpecificEntity = 1;
  PRESTopic *topic = PRESParticipant_createTopic(me->participant, nullptr, nullptr, topicName, typeName,
                                                 DISC_SPDP_TOPIC_OBJECT_ID, &property, nullptr,
                                                 DISC_SPDP_ENTITY_LISTENER_MASK, worker);
  if (topic == nullptr) DISC_logError(SUB, method, &DISCLog_PLUGIN_CREATE_TOPIC);
  return topic;
}

// Creates a group of the plug-in in the property's service: its own area, no listener, the default
// group property with automatic enabling off and the built-in flag set.
template <typename GroupProperty>
PRESGroup *createGroup(DISCSimpleParticipantDiscoveryPlugin *me, uint32_t objectId, REDAExclusiveArea *ea,
                       void (*initialize)(GroupProperty *), const char *method, REDAWorker *worker) {
  GroupProperty property;
  initialize(&property);
  property.entityFactory.autoenableCreatedEntities = 0;
  property.vendorSpecificEntity = 1;
  PRESGroup *group =
      PRESParticipant_createGroup(me->participant, nullptr, nullptr, me->property.serviceId,
                                  static_cast<int32_t>(objectId), &property, nullptr, DISC_SPDP_ENTITY_LISTENER_MASK,
                                  ea, worker);
  if (group == nullptr) DISC_logError(SUB, method, &DISCLog_PLUGIN_CREATE_GROUP);
  return group;
}

// The settings every endpoint of the plug-in shares.
template <typename Property>
void setCommon(DISCSimpleParticipantDiscoveryPlugin *me, Property *p) {
  p->transportPriority.value = me->property.metatraffic_transport_priority;
  std::memcpy(p->enabledTransports, me->property.enabledTransports, sizeof p->enabledTransports);
  p->enabledTransports[sizeof p->enabledTransports - 1] = '\0';
  p->property = me->writerProperties;
  p->typeSupport.cdrPaddingKind = me->property.cdrPaddingKind;
}

bool signsDiscoverySamples(const DISCSimpleParticipantDiscoveryPlugin *me, const DISCPluginManager *manager) {
  return PRESParticipant_isAuthenticationEnabled(me->participant) && manager != nullptr &&
         manager->participantDiscoverySampleSignatureRequired != 0;
}

// What the manager keeps of a registration that creation could not complete (it has no
// unregistration): every slot does nothing, and no slot reaches the freed plug-in.
void inertBuiltinEndpoints(DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *,
                           uint32_t *, void *, REDAWorker *) {}
void inertData(DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *,
               const DISCBuiltinTopicParticipantData *, void *, REDAWorker *) {}
void inertRemoteEnabled(DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *,
                        const DISCBuiltinTopicParticipantData *, const DISCRemoteParticipantInfo *, void *,
                        REDAWorker *) {}
void inertRemoteChanged(DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *,
                        const DISCBuiltinTopicParticipantData *, const DISCBuiltinTopicParticipantData *,
                        const DISCDiscoveredBy *, void *, REDAWorker *) {}
void inertGuid(DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const MIGRtpsGuid *,
               void *, REDAWorker *) {}
void inertRemoved(DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const MIGRtpsGuid *,
                  const PRESMulticastLocatorQosPolicy *, const PRESLocatorQosPolicy *, void *, REDAWorker *) {}
DISCParticipantDiscoveryPluginPDFListener INERT_LISTENER = {
    &DISCListenerStorage_compare, &inertBuiltinEndpoints, &inertData, &inertRemoteEnabled, &inertData,
    &inertRemoteChanged, &inertGuid, &inertRemoved, &inertGuid, &inertGuid, nullptr};

// The listener table of the plug-in.
void fillListener(DISCSimpleParticipantDiscoveryPlugin *me) {
  DISCParticipantDiscoveryPluginPDFListener &l = me->listener;
  l.compareCookieValue = &DISCListenerStorage_compare;
  l.onBeforeLocalParticipantEnabled = &DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled;
  l.onAfterLocalParticipantEnabled = &DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled;
  l.onAfterRemoteParticipantEnabled = &DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled;
  l.onAfterLocalParticipantChanged = &DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantChanged;
  l.onAfterRemoteParticipantChanged = &DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantChanged;
  l.onBeforeRemoteParticipantIgnored =
      &DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantIgnored;
  l.onBeforeRemoteParticipantRemoved =
      &DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantRemoved;
  l.onBeforeLocalParticipantDeleted = &DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted;
  l.onAfterLocalParticipantDeleted = &DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantDeleted;
  l.listenerData = me;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Configuration
// ---------------------------------------------------------------------------------------------
void DISCSimpleParticipantDiscoveryPluginProperty_initialize(DISCSimpleParticipantDiscoveryPluginProperty *property) {
  if (property == nullptr) return;
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  property->participantUserDataMaxLength = 256;
  property->topicDataMaxLength = 256;
  property->announcerGroupDataMaxLength = property->detectorGroupDataMaxLength = 256;
  property->announcerUserDataMaxLength = property->detectorUserDataMaxLength = 256;
  property->maxPartitions = 64;
  property->partitionMaxLength = 256;
  property->typeCodeMaxLength = 2048;
  property->typeObjectMaxSerializedLength = 3072;
  property->serializedTypeObjectThreshold = 3072;
  property->typeObjectMaxDeserializedLength = -1;
  property->deserializedTypeObjectThreshold = 4096;
  property->contentFilterPropertyMaxLength = 256;
  property->locatorFilterSeqMaxLength = 32;
  property->locatorFilterExpMaxLength = 256;
  property->remoteParticipantCapacity = DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT.remoteParticipantAllocation;
  property->accept_unknown_peers = 1;
  property->participant_liveliness_lease_duration = {100, 0};
  property->participant_liveliness_assert_period = {30, 0};
  property->min_initial_participant_announcement_period = {1, 0};
  property->max_initial_participant_announcement_period = {1, 0};
  property->default_domain_announcement_period = {30, 0};
  property->metatraffic_transport_priority = 0;
  property->initial_participant_announcements = 5;
  property->initialParticipantAnnouncementsOnEnable = 5;
  property->participantPropertyListMaxLength = 32;
  property->participantPropertyStringMaxLength = 1024;
  property->transportInfoListMaxLength = 8;
  PRESPsReaderProperty_initialize(&property->proxyReaderProperty);
  PRESPsWriterProperty_initialize(&property->stateWriterProperty);
  DISCSimpleParticipantDiscoveryPluginProperty_setRemoteParticipantLimits(
      property, DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT.remoteParticipantAllocation);
  property->sendAnnouncementOnDiscovery = 1;
  property->broadcastAnnouncementOnDiscovery = 0;
  property->maxDestinations = DISC_SPDP_DESTINATION_MAX_DEFAULT;
}

void DISCSimpleParticipantDiscoveryPluginProperty_setRemoteParticipantLimits(
    DISCSimpleParticipantDiscoveryPluginProperty *property,
    const REDAFastBufferPoolGrowthProperty &remoteParticipants) {
  if (property == nullptr) return;
  const int32_t maximum = remoteParticipants.maximal < 0 ? -1 : remoteParticipants.maximal;
  const int32_t initial = DISCBuiltin_initialWithin(remoteParticipants.initial, maximum);
  // The reader defaults hold four instances: a proxy reader left at them would take the relayed
  // announcements of four participants and drop every other one.
  DISCBuiltin_setReaderLimits(&property->proxyReaderProperty.resourceLimits,
                              &property->proxyReaderProperty.readerResourceLimits,
                              {initial, maximum, DISCBuiltin_twiceLimit(maximum), initial, maximum, initial, maximum});
  DISCBuiltin_setWriterLimits(&property->stateWriterProperty.resourceLimits, initial, maximum);
}

int32_t DISCSimpleParticipantDiscoveryPlugin_twiceRemoteParticipantLimit(int32_t maxRemoteParticipants) {
  return DISCBuiltin_twiceLimit(maxRemoteParticipants);
}

// ---------------------------------------------------------------------------------------------
// Endpoints
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_createSelfAnnouncer(DISCSimpleParticipantDiscoveryPlugin *me,
                                                            DISCPluginManager *pluginManager, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_createSelfAnnouncer";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  PRESPsWriterProperty p;
  PRESPsWriterProperty_initialize(&p);
  p.writerKindMask &= ~PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED;
  p.writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_ANON | PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_4;
  p.builtinFlag = 1;
  p.carriedWordA = 0;
  p.reliability.kind = BEST_EFFORT;
  p.durability.kind = TRANSIENT_LOCAL_DURABILITY;
  p.liveliness.kind = MANUAL_BY_TOPIC_LIVELINESS;
  p.liveliness.leaseDuration = me->property.participant_liveliness_lease_duration;
  p.history.kind = KEEP_LAST;
  p.history.depth = 1;
  p.resourceLimits.initialSamples = 1;
  p.resourceLimits.maxSamples = 1;
  p.resourceLimits.initialInstances = 1;
  p.resourceLimits.maxInstances = 1;
  p.resourceLimits.maxSamplesPerInstance = 1;
  p.writerResourceLimits.initialConcurrentBlockingThreads = 1;
  p.writerResourceLimits.maxConcurrentBlockingThreads = 1;
  p.protocol.anonymousWriter.destinationObjectId = DISC_SPDP_DETECTOR_OBJECT_ID;
  p.protocol.anonymousWriter.broadcastPeriod = me->property.participant_liveliness_assert_period;
  p.protocol.anonymousWriter.secondPeriod = me->property.default_domain_announcement_period;
  setCommon(me, &p);
  p.topicQueryDispatch.enable = 0;
  if (signsDiscoverySamples(me, pluginManager)) p.typeSupport.cdrPaddingKind = 0;
  p.anonDestinationList = &me->destinations;
  PRESLocalEndpoint *endpoint =
      PRESParticipant_createLocalEndpoint(me->participant, nullptr, nullptr, me->writerGroup, me->topic,
                                          static_cast<int32_t>(DISC_SPDP_ANNOUNCER_OBJECT_ID), &p, nullptr, 0, worker);
  p.anonDestinationList = nullptr;
  if (endpoint == nullptr) return 0;
  me->announcer = reinterpret_cast<PRESPsWriter *>(endpoint);
  me->announcerProperty = p;
  std::memcpy(&me->participantGuid.prefix, &me->property.guidPrefix, sizeof me->participantGuid.prefix);
  me->participantGuid.objectId = DISC_SPDP_PARTICIPANT_OBJECT_ID;
  return 1;
}

int DISCSimpleParticipantDiscoveryPlugin_createSelfDetector(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           DISCPluginManager *pluginManager, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_createSelfDetector";
  DISC_precondition(SUB, METHOD, me == nullptr || pluginManager == nullptr || worker == nullptr,
                    "me == NULL || pluginManager == NULL || worker == NULL", return 0);
  me->detectorListener.base = {};
  me->detectorListener.base.onDataAvailable = &DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable;
  // The liveliness-updated entry has no slot of its own in the listener's function interface.
  me->detectorListener.base.unused = reinterpret_cast<PRESPsReaderListener_Operation>(
      &DISCSimpleParticipantDiscoveryPluginReaderListener_onLivelinessUpdated);
  me->detectorListener.listenerData = me;
  // The counts as the manager holds them (a manager is made only with an initial count within its
  // maximum).
  const REDAFastBufferPoolGrowthProperty &remote = pluginManager->property.remoteParticipantAllocation;
  const int32_t maxRemote = remote.maximal < 0 ? -1 : remote.maximal;
  PRESPsReaderProperty p;
  PRESPsReaderProperty_initialize(&p);
  p.readerKindMask |= PRES_PS_SERVICE_READER_PROPERTY_ANON | PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
  if (PRESParticipant_isParticipantDiscoveryStateless(me->participant)) {
    p.readerKindMask &= ~PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
  }
  p.builtinFlag = 1;
  p.typeConsistency.kind = 0;
  p.reliability.kind = BEST_EFFORT;
  p.durability.kind = TRANSIENT_LOCAL_DURABILITY;
  p.liveliness.kind = MANUAL_BY_TOPIC_LIVELINESS;
  p.liveliness.leaseDuration = INFINITE_LEASE;
  p.history.kind = KEEP_LAST;
  p.history.depth = 1;
  const int32_t initialRemote = remote.initial;
  DISCBuiltin_setReaderLimits(&p.resourceLimits, &p.readerResourceLimits,
                              {initialRemote, maxRemote, 1, initialRemote, maxRemote, 1, 1});
  p.readerResourceLimits.maxOutstandingReads = 1;
  p.protocol.anonSourceObjectId = DISC_SPDP_ANNOUNCER_OBJECT_ID;
  setCommon(me, &p);
  if (signsDiscoverySamples(me, pluginManager)) p.protocol.carriedWordF = 1;  // signed samples expected
  PRESLocalEndpoint *endpoint = PRESParticipant_createLocalEndpoint(
      me->participant, nullptr, nullptr, me->readerGroup, me->topic, static_cast<int32_t>(DISC_SPDP_DETECTOR_OBJECT_ID),
      &p, &me->detectorListener.base, DISC_SPDP_DETECTOR_LISTENER_MASK, worker);
  if (endpoint == nullptr) return 0;
  me->detector = reinterpret_cast<PRESPsReader *>(endpoint);
  me->detectorProperty = p;
  return 1;
}

int DISCSimpleParticipantDiscoveryPlugin_createEdsClientEndpoints(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                 REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_createEdsClientEndpoints";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  DISCParticipantStateTypePluginHolder *holder = DISCParticipantStateTypePlugin_new();
  PRESTypePlugin *statePlugin = holder != nullptr ? holder->load() : nullptr;
  if (statePlugin == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_CREATE_TYPE);
    return 0;
  }
  if (!PRESParticipant_registerType(me->participant, nullptr, statePlugin, DISC_SPDP_STATE_TYPE_NAME, nullptr,
                                    worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_REGISTER_TYPE);
    return 0;
  }
  me->stateTypeRegistered = 1;
  if ((me->stateTopic = createTopic(me, DISC_SPDP_STATE_TOPIC_NAME, DISC_SPDP_STATE_TYPE_NAME, METHOD, worker)) ==
          nullptr ||
      (me->proxyTopic = createTopic(me, DISC_SPDP_PROXY_TOPIC_NAME, DISC_SPDP_TYPE_NAME, METHOD, worker)) ==
          nullptr) {
    return 0;
  }

  PRESPsWriterProperty w = me->property.stateWriterProperty;
  w.writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED;
  w.writerKindMask &= ~PRES_PS_SERVICE_WRITER_PROPERTY_ANON;
  w.carriedWordA = 0;
  w.reliability.kind = RELIABLE;
  w.durability.kind = VOLATILE_DURABILITY;
  w.builtinFlag = 1;
  w.writerResourceLimits.initialConcurrentBlockingThreads = 1;
  w.writerResourceLimits.maxConcurrentBlockingThreads = 1;
  w.history.kind = KEEP_LAST;
  w.history.depth = 1;
  w.typeSupport.cdrPaddingKind = me->property.cdrPaddingKind;
  w.topicQueryDispatch.enable = 0;
  PRESLocalEndpoint *writer = PRESParticipant_createLocalEndpoint(
      me->participant, nullptr, nullptr, me->writerGroup, me->stateTopic,
      static_cast<int32_t>(DISC_SPDP_STATE_WRITER_OBJECT_ID), &w, nullptr, 0, worker);
  if (writer == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_CREATE_LOCAL_ENDPOINT);
    return 0;
  }
  me->stateWriter = reinterpret_cast<PRESPsWriter *>(writer);

  me->proxyReaderListener.base = {};
  me->proxyReaderListener.base.onDataAvailable =
      &DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable;
  me->proxyReaderListener.listenerData = me;
  PRESPsReaderProperty r = me->property.proxyReaderProperty;
  r.readerKindMask |= PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
  r.readerKindMask &= ~PRES_PS_SERVICE_READER_PROPERTY_ANON;
  r.typeConsistency.kind = 0;
  r.reliability.kind = RELIABLE;
  r.durability.kind = VOLATILE_DURABILITY;
  r.builtinFlag = 1;
  r.history.kind = KEEP_LAST;
  r.history.depth = 1;
  r.property = me->writerProperties;
  r.typeSupport.cdrPaddingKind = me->property.cdrPaddingKind;
  PRESLocalEndpoint *reader = PRESParticipant_createLocalEndpoint(
      me->participant, nullptr, nullptr, me->readerGroup, me->proxyTopic,
      static_cast<int32_t>(DISC_SPDP_PROXY_READER_OBJECT_ID), &r, &me->proxyReaderListener.base,
      DISC_SPDP_READER_LISTENER_MASK, worker);
  if (reader == nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_CREATE_LOCAL_ENDPOINT);
    return 0;
  }
  me->proxyReader = reinterpret_cast<PRESPsReader *>(reader);
  me->edsClientEndpoints = 1;
  return 1;
}

int DISCSimpleParticipantDiscoveryPlugin_enableSelfDetector(DISCSimpleParticipantDiscoveryPlugin *me,
                                                           REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_enableSelfDetector";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr || me->detector == nullptr,
                    "me == NULL || worker == NULL", return 0);
  PRESLocalEndpoint *endpoint = &me->detector->_parent;
  PRESService *service = endpoint->service;
  int failReason = 0;
  if (service == nullptr || service->enableLocalEndpoint == nullptr ||
      !service->enableLocalEndpoint(service, &failReason, endpoint, worker)) {
    DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_ENABLE_ENDPOINT);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Undo and teardown of what creation made
// ---------------------------------------------------------------------------------------------
int DISCSimpleParticipantDiscoveryPlugin_destroyEntities(DISCSimpleParticipantDiscoveryPlugin *me,
                                                        REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_destroyEntities";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  int ok = 1;
  auto endpoint = [&](PRESGroup *group, auto **entity) {
    if (*entity == nullptr) return;
    if (!PRESParticipant_destroyLocalEndpoint(me->participant, nullptr, group,
                                              reinterpret_cast<PRESLocalEndpoint *>(*entity), worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_LOCAL_ENDPOINT);
      ok = 0;
    }
    *entity = nullptr;
  };
  auto group = [&](PRESGroup **g) {
    if (*g == nullptr) return;
    if (!PRESParticipant_destroyGroup(me->participant, nullptr, *g, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_GROUP);
      ok = 0;
    }
    *g = nullptr;
  };
  auto topic = [&](PRESTopic **t) {
    if (*t == nullptr) return;
    if (!PRESParticipant_destroyTopic(me->participant, nullptr, *t, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_TOPIC);
      ok = 0;
    }
    *t = nullptr;
  };
  endpoint(me->readerGroup, &me->proxyReader);
  endpoint(me->writerGroup, &me->stateWriter);
  endpoint(me->readerGroup, &me->detector);
  endpoint(me->writerGroup, &me->announcer);
  group(&me->writerGroup);
  group(&me->readerGroup);
  topic(&me->proxyTopic);
  topic(&me->stateTopic);
  topic(&me->topic);
  if (me->stateTypeRegistered) {
    if (!PRESParticipant_unregisterType(me->participant, nullptr, DISC_SPDP_STATE_TYPE_NAME, worker)) ok = 0;
    me->stateTypeRegistered = 0;
  }
  if (me->typeRegistered) {
    if (!PRESParticipant_unregisterType(me->participant, nullptr, DISC_SPDP_TYPE_NAME, worker)) ok = 0;
    me->typeRegistered = 0;
  }
  me->edsClientEndpoints = 0;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion
// ---------------------------------------------------------------------------------------------
DISCSimpleParticipantDiscoveryPlugin *DISCSimpleParticipantDiscoveryPlugin_new(
    PRESParticipant *participant, const QEXNetioLocator *peer_destinations, int32_t peer_destination_count,
    REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA,
    const DISCSimpleParticipantDiscoveryPluginProperty *property, int createEdsClientEndpoints,
    DISCPluginManager *pluginManager, REDAWorker *worker) {
  static const char *const METHOD = "DISCSimpleParticipantDiscoveryPlugin_new";
  DISC_precondition(SUB, METHOD, participant == nullptr, "participant == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, readerGroupEA == nullptr, "readerGroupEA == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, peer_destination_count != 0 && peer_destinations == nullptr,
                    "(peer_destination_count != 0 && peer_destinations == NULL)", return nullptr);
  DISC_precondition(SUB, METHOD, writerGroupEA == nullptr, "writerGroupEA == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, property == nullptr, "property == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, pluginManager == nullptr, "pluginManager == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, peer_destination_count < 0, "peer_destination_count < 0", return nullptr);

  DISCSimpleParticipantDiscoveryPlugin *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct DISCSimpleParticipantDiscoveryPlugin", DISCLog_g_module, SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  me->participant = participant;
  me->facade = PRESParticipant_getFacade(participant);
  me->property = *property;
  // The endpoints that hold remote participants hold as many as the manager keeps.
  DISCSimpleParticipantDiscoveryPluginProperty_setRemoteParticipantLimits(
      &me->property, pluginManager->property.remoteParticipantAllocation);
  me->readerGroupEA = readerGroupEA;
  me->writerGroupEA = writerGroupEA;
  me->acceptUnknownPeers = property->accept_unknown_peers;
  me->enabled.store(0);
  bool listInitialized = false;
  int cookiesAsserted = 0;
  const char *failure = nullptr;  // set when a step failed

  [&] {
    // The destination list and the peers.
    if (!QEXNetioDestinationList_init(&me->destinations, writerGroupEA)) {
      failure = "destination list";
      DISC_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, failure);
      return;
    }
    listInitialized = true;
    for (int32_t i = 0; i < peer_destination_count; ++i) {
      if (!DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(me, &peer_destinations[i], nullptr,
                                                                         worker)) {
        DISC_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "node");
      }
    }

    // The security tokens' lengths and the limit properties of every endpoint.
    PRESIdentityToken *identity = PRESParticipant_getIdentityToken(participant);
    PRESPermissionsToken *permissions = PRESParticipant_getPermissionsToken(participant);
    if (identity == nullptr || permissions == nullptr) {
      failure = "token";
      DISC_logError(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "token == NULL");
      return;
    }
    const int32_t identityLength =
        tokenIsSet(identity) ? static_cast<int32_t>(DISCBuiltin_getDataHolderSerializedSize(identity)) : 0;
    const int32_t permissionsLength =
        tokenIsSet(permissions) ? static_cast<int32_t>(DISCBuiltin_getDataHolderSerializedSize(permissions)) : 0;
    if (!DISCSimpleParticipantDiscoveryPlugin_createProperties(
            &me->writerProperties, property->participantUserDataMaxLength, property->participantPropertyListMaxLength,
            property->participantPropertyStringMaxLength, property->transportInfoListMaxLength, identityLength,
            permissionsLength)) {
      failure = "properties";
      DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "anonymous writer properties");
      return;
    }

    // The type, the topic and the groups.
    PRESTypePlugin **slot = DISCBuiltinTopicParticipantDataPlugin_new();
    if (slot == nullptr || *slot == nullptr) {
      failure = "type";
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_CREATE_TYPE);
      return;
    }
    if (!PRESParticipant_registerType(participant, nullptr, *slot, DISC_SPDP_TYPE_NAME, nullptr, worker)) {
      failure = "type";
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_REGISTER_TYPE);
      return;
    }
    me->typeRegistered = 1;
    if ((me->topic = createTopic(me, DISC_SPDP_TOPIC_NAME, DISC_SPDP_TYPE_NAME, METHOD, worker)) == nullptr) {
      failure = "topic";
      return;
    }
    if ((me->readerGroup = createGroup<PRESPsReaderGroupProperty>(me, DISC_SPDP_READER_GROUP_OBJECT_ID, readerGroupEA,
                                                                   &PRESPsReaderGroupProperty_initialize, METHOD,
                                                                   worker)) == nullptr ||
        (me->writerGroup = createGroup<PRESPsWriterGroupProperty>(me, DISC_SPDP_WRITER_GROUP_OBJECT_ID, writerGroupEA,
                                                                   &PRESPsWriterGroupProperty_initialize, METHOD,
                                                                   worker)) == nullptr) {
      failure = "group";
      return;
    }

    // The endpoints.
    if (!DISCSimpleParticipantDiscoveryPlugin_createSelfAnnouncer(me, pluginManager, worker) ||
        !DISCSimpleParticipantDiscoveryPlugin_createSelfDetector(me, pluginManager, worker)) {
      failure = "endpoint";
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_CREATE_LOCAL_ENDPOINT);
      return;
    }
    if (createEdsClientEndpoints && !DISCSimpleParticipantDiscoveryPlugin_createEdsClientEndpoints(me, worker)) {
      failure = "EDS client endpoints";
      DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, failure);
      return;
    }

    // The registration and the two cookies.
    fillListener(me);
    static const QEXEventGeneratorListenerStorage LISTENER_STORAGE = {};
    me->pluginHandle =
        DISCPluginManager_registerParticipantDiscoveryPlugin(pluginManager, &me->listener, &LISTENER_STORAGE, worker);
    if (me->pluginHandle == nullptr) {
      failure = "registration";
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_REGISTER_PLUGIN);
      return;
    }
    for (DISCCookieHandle *cookie : {&me->cookie, &me->proxyCookie}) {
      // The GUID prefix words and 0x000001C1, then 0 or 1, the rest zero.
      uint32_t value[8] = {me->participantGuid.prefix.hostId, me->participantGuid.prefix.appId,
                           me->participantGuid.prefix.instanceId, me->participantGuid.objectId,
                           cookie == &me->proxyCookie ? 1u : 0u, 0, 0, 0};
      static_assert(sizeof value == sizeof(QEXEventGeneratorListenerStorage), "a cookie value is 32 octets");
      int failReason = 0;
      if (!DISCParticipantDiscoveryPlugin_assertCookie(me->pluginHandle, &failReason, cookie, value, worker)) {
        failure = "cookie";
        DISC_logError(SUB, METHOD, &DISCLog_SPDP_ASSERT_COOKIE);
        return;
      }
      ++cookiesAsserted;
    }
  }();

  if (failure == nullptr) return me;

  // Undo in reverse. The manager keeps a registration it made: its listener is made inert first.
  if (me->pluginHandle != nullptr) {
    for (DISCCookieHandle *cookie : {&me->cookie, &me->proxyCookie}) {
      int failReason = 0;
      if (cookiesAsserted-- > 0) DISCParticipantDiscoveryPlugin_removeCookie(me->pluginHandle, &failReason, cookie, worker);
    }
    me->pluginHandle->listener = &INERT_LISTENER;
    me->pluginHandle = nullptr;
  }
  DISCSimpleParticipantDiscoveryPlugin_destroyEntities(me, worker);
  DISCBuiltin_deleteProperties(&me->writerProperties);  // a failed build leaves its string buffer there
  if (listInitialized) QEXNetioDestinationList_finalize(&me->destinations);
  QEXOsapiHeap_freeStructure(me);
  return nullptr;
}

void DISCSimpleParticipantDiscoveryPlugin_delete(DISCSimpleParticipantDiscoveryPlugin *me) {
  if (me == nullptr) return;
  QEXNetioDestinationList_finalize(&me->destinations);
  DISCBuiltin_deleteProperties(&me->writerProperties);
  QEXOsapiHeap_freeStructure(me);
}

int DISCSimpleParticipantDiscoveryPlugin_enable(DISCSimpleParticipantDiscoveryPlugin *me, REDAWorker *worker) {
  DISC_precondition(SUB, "DISCSimpleParticipantDiscoveryPlugin_enable", me == nullptr || worker == nullptr,
                    "me == NULL || worker == NULL", return 0);
  return 1;
}

int DISCSimpleParticipantDiscoveryPlugin_shutdown(DISCSimpleParticipantDiscoveryPlugin *me, REDAWorker *worker) {
  DISC_precondition(SUB, "DISCSimpleParticipantDiscoveryPlugin_shutdown", me == nullptr || worker == nullptr,
                    "me == NULL || worker == NULL", return 0);
  return 1;
}

DISCSimpleParticipantDiscoveryPluginProperty *DISCSimpleParticipantDiscoveryPlugin_getProperty(
    DISCSimpleParticipantDiscoveryPlugin *me) {
  return me != nullptr ? &me->property : nullptr;
}

int32_t DISCSimpleParticipantDiscoveryPlugin_getAssertedCookieEntityCount(DISCSimpleParticipantDiscoveryPlugin *me,
                                                                          REDAWorker *worker) {
  if (me == nullptr || worker == nullptr || me->pluginHandle == nullptr) return -1;
  int failReason = 0;
  return DISCPluginManager_getAssertedCookieEntityCount(me->pluginHandle->_parent.manager, &failReason,
                                                        &me->pluginHandle->_parent, &me->cookie, worker);
}

void DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins() {
  PRESTypePlugin **slot = DISCBuiltinTopicParticipantDataPlugin_new();
  if (slot != nullptr) {
    DISCBuiltinTopicParticipantDataPlugin_delete(*slot);
    *slot = nullptr;
  }
  DISCParticipantStateTypePluginHolder *holder = DISCParticipantStateTypePlugin_new();
  if (holder != nullptr) {
    PRESTypePlugin *plugin = holder->exchange(nullptr);
    DISCParticipantStateTypePlugin_delete(plugin);
  }
}
