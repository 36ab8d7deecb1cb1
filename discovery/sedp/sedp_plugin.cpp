/*
 * Builds and tears down the built-in topics, groups and endpoints through which a participant
 * exchanges descriptions of its writers and readers. Configuration starts as defaults in a
 * property record, is copied into the plug-in on creation, and is then overridden wherever the
 * exchange depends on a fixed setting. Creation runs from types to topics, groups, detectors and
 * announcers, and ends by registering with the plug-in manager, whose events drive the plug-in
 * from then on. Teardown reads the pointers kept in the plug-in record, so entities must be
 * destroyed before the record is freed.
 */
#include "discovery/sedp/sedp_plugin.h"

#include <cstring>

#include "discovery/data/builtin.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "discovery/disc_log.h"
#include "discovery/sedp/sedp_events.h"
#include "discovery/sedp/sedp_reception.h"
#include "platform/heap.h"
#include "presentation/conditions/status_condition.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_SEDP;
constexpr uint32_t M = QEXLog_MODULE_DISC;

constexpr uint32_t TOPIC_KIND = 0xCA;
constexpr int32_t READER_GROUP_KIND = 0xC9;
constexpr int32_t WRITER_GROUP_KIND = 0xC8;
// Status mask given to the topics and groups, which are created without a listener. Detectors use
// the narrower DETECTOR_MASK instead, and announcers pass 0.
constexpr PRESStatusKind ENTITY_MASK = 0x001EEFFF;
// One bit for each callback that fillDetectorListener installs. A callback added there needs its
// bit here, and the assertion below then has to change with it.
constexpr PRESStatusKind DETECTOR_MASK = PRES_SAMPLE_LOST_STATUS | PRES_SAMPLE_REJECTED_STATUS |
                                         PRES_DATA_AVAILABLE_STATUS;
static_assert(DETECTOR_MASK == 0x8A);

// The endpoint kinds of the limit properties.
constexpr int32_t SUBSCRIPTION_ENDPOINT = 1;
constexpr int32_t PUBLICATION_ENDPOINT = 2;

// The protection the secure built-in endpoints get when the participant protects its discovery.
constexpr uint32_t SECURE_BUILTIN_ENDPOINT_ATTRIBUTES = 4;

const QEXLogMessage &NO_SPACE = QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d;

// The topics of the plug-in: the presentation defaults, as the middleware's own.
PRESTopicProperty builtinTopicProperty() {
  // The defaults are loaded first because they fill the whole structure; setting the vendor flag
  // before that call would lose it.
  PRESTopicProperty p;
  PRESTopicProperty_getDefault(&p);
  p.immutable_part.vendorSpecificEntity = 1;
  return p;
}

// Returns null on failure without logging, so the caller reports it. The type name must already be
// registered with the participant, which is why the constructor registers both types before it
// makes a topic.
PRESTopic *createTopic(DISCSimpleEndpointDiscoveryPlugin *me, const char *topicName, const char *typeName,
                       REDAWorker *worker) {
  const PRESTopicProperty property = builtinTopicProperty();
  return PRESParticipant_createTopic(me->_participant, nullptr, nullptr, topicName, typeName, TOPIC_KIND, &property,
                                     nullptr, ENTITY_MASK, worker);
}

// The settings every announcer has, whatever the configuration asked.
void forceAnnouncerSettings(PRESPsWriterProperty *p) {
  // Reliable, transient-local and keep-last 1 work together: each local endpoint is one instance,
  // and a participant that appears late still receives the latest sample of each instance.
  // Weakening one of the three would let late joiners miss endpoints or make the writer hold
  // outdated descriptions.
  p->reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
  p->durability.kind = 1;  // transient local
  p->history.kind = PRES_KEEP_LAST_HISTORY_QOS;
  p->history.depth = 1;
  // Only these two bits of the mask are forced. The others keep what the configuration put there.
  p->writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED;
  p->writerKindMask &= ~PRES_PS_SERVICE_WRITER_PROPERTY_ANON;
  p->builtinFlag = 1;
  p->carriedWordA = 0;  // no local matching
  p->writerResourceLimits.initialConcurrentBlockingThreads = 1;
  p->writerResourceLimits.maxConcurrentBlockingThreads = 1;
  // Samples go out at the write itself instead of waiting until a reader asks for them.
  p->protocol.rtpsReliableWriter.pushOnWrite = 1;
}

// The settings every detector has.
void forceDetectorSettings(PRESPsReaderProperty *p) {
  // These must stay compatible with forceAnnouncerSettings. A reader that requests more
  // reliability or durability than the writer offers does not match it, so a change on one side
  // has to be made on the other too.
  p->reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
  p->durability.kind = 1;
  p->history.kind = PRES_KEEP_LAST_HISTORY_QOS;
  p->history.depth = 1;
  p->readerKindMask |= PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
  p->readerKindMask &= ~PRES_PS_SERVICE_READER_PROPERTY_ANON;
  p->builtinFlag = 1;
  p->carriedFlagE = 0;  // no local matching
  // Detectors do not ask remote writers to repeat QoS inline with each sample.
  p->protocol.expectsInlineQos = 0;
}

// The limit properties of one endpoint kind. Publication data (announced for local writers,
// received of remote ones) takes the writer-side limits, subscription data the reader-side ones,
// whichever end of the exchange the endpoint is: a remote writer is kept whole when its data fits
// what a local writer may hold.
int createLimitProperties(PRESPropertyQosPolicy *list, const DISCSimpleEndpointDiscoveryPluginProperty &p,
                          int32_t endpointKind) {
  // The choice follows the kind of data, not the role of the endpoint. With
  // announcerUserDataMaxLength 512 and detectorUserDataMaxLength 256, the publication detector
  // gets 512 although it is a reader, and the subscription announcer gets 256 although it is a
  // writer. The topic, partition, type and locator filter limits are the same for both kinds. On a
  // 0 result the list may be partly built, and the caller has to delete it.
  const bool publication = endpointKind == PUBLICATION_ENDPOINT;
  return DISCSimpleEndpointDiscoveryPlugin_createProperties(
      list, publication ? p.announcerUserDataMaxLength : p.detectorUserDataMaxLength,
      publication ? p.announcerGroupDataMaxLength : p.detectorGroupDataMaxLength, p.topicDataMaxLength, 0,
      p.partitionMaxLength, p.contentFilterPropertyMaxLength, p.typeCodeMaxLength, p.typeObjectMaxSerializedLength,
      p.serializedTypeObjectThreshold, p.typeObjectMaxDeserializedLength, p.deserializedTypeObjectThreshold,
      publication ? p.announcerPropertyListMaxLength : p.detectorPropertyListMaxLength,
      publication ? p.announcerPropertyStringMaxLength : p.detectorPropertyStringMaxLength, p.maxPartitions,
      p.locatorFilterSeqMaxLength, p.locatorFilterExpMaxLength, endpointKind);
}

// Creates one endpoint and casts the generic handle to the reader or writer type the caller names.
// Nothing checks that Endpoint agrees with the group, the object id and the property, so those
// four must be chosen together. The group comes as void pointer because reader and writer groups
// are different types. A failure is logged under the caller's method name and gives null.
template <typename Endpoint>
Endpoint *createEndpoint(DISCSimpleEndpointDiscoveryPlugin *me, void *group, PRESTopic *topic, uint32_t objectId,
                         const void *property, const void *listener, PRESStatusKind mask, const char *method,
                         REDAWorker *worker) {
  PRESLocalEndpoint *e =
      PRESParticipant_createLocalEndpoint(me->_participant, nullptr, nullptr, static_cast<PRESGroup *>(group), topic,
                                          static_cast<int32_t>(objectId), property, listener, mask, worker);
  if (e == nullptr) DISC_logError(SUB, method, &DISCLog_PLUGIN_CREATE_LOCAL_ENDPOINT);
  return reinterpret_cast<Endpoint *>(e);
}

void fillDetectorListener(DISCSimpleEndpointDiscoveryPluginReaderListener *l, DISCSimpleEndpointDiscoveryPlugin *me,
                          bool publication) {
  // Clearing first leaves every callback not assigned below null. DETECTOR_MASK asks only for the
  // three that are assigned.
  std::memset(l, 0, sizeof *l);
  if (publication) {
    l->_parent.onSampleRejected = DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleRejected;
    l->_parent.onSampleLost = DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost;
    l->_parent.onDataAvailable = DISCSimpleEndpointDiscoveryPlugin_publicationReaderListenerOnDataAvailable;
  } else {
    l->_parent.onSampleRejected = DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleRejected;
    l->_parent.onSampleLost = DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleLost;
    l->_parent.onDataAvailable = DISCSimpleEndpointDiscoveryPlugin_subscriptionReaderListenerOnDataAvailable;
  }
  // The callbacks get back to the plug-in through this pointer, so the record has to outlive the
  // detectors.
  l->_listenerData = me;
}

}  // namespace

// Four topics share two types: the secure publication topic carries the same type as the plain
// one, and likewise for subscriptions. That is why the constructor registers only two type names.
const char *const DISC_SEDP_PUBLICATION_TOPIC_NAME = "DISCPublication";
const char *const DISC_SEDP_SUBSCRIPTION_TOPIC_NAME = "DISCSubscription";
const char *const DISC_SEDP_SECURE_PUBLICATION_TOPIC_NAME = "DISCPublicationsSecure";
const char *const DISC_SEDP_SECURE_SUBSCRIPTION_TOPIC_NAME = "DISCSubscriptionSecure";
const char *const DISC_SEDP_PUBLICATION_TYPE_NAME = "DISCPublicationParameter";
const char *const DISC_SEDP_SUBSCRIPTION_TYPE_NAME = "DISCSubscriptionParameter";

// The letters at the end of a message's name give the arguments its format takes: _s one string,
// _sss three, none when there is no such ending. Callers must pass exactly that many.
const QEXLogMessage DISCLog_SEDP_UNREGISTER_REMOTE_ENDPOINT = {QEXLog_makeId(M, 2, 0x0C),
                                                               "!unregister remote endpoint\n"};
const QEXLogMessage DISCLog_SEDP_CREATE_ANNOUNCER = {QEXLog_makeId(M, 2, 0x26), "!create announcer\n"};
const QEXLogMessage DISCLog_SEDP_CREATE_DETECTOR = {QEXLog_makeId(M, 2, 0x28), "!create detector\n"};
const QEXLogMessage DISCLog_SEDP_DISCOVERED_PUBLICATION_s = {QEXLog_makeId(M, 2, 0x46),
                                                             "discovered publication: %s\n"};
const QEXLogMessage DISCLog_SEDP_DISCOVERED_UNREGISTERED_PUBLICATION_s = {
    QEXLog_makeId(M, 2, 0x47), "discovered unregistered publication: %s\n"};
const QEXLogMessage DISCLog_SEDP_DISCOVERED_DISPOSED_PUBLICATION_s = {QEXLog_makeId(M, 2, 0x48),
                                                                      "discovered disposed publication: %s\n"};
const QEXLogMessage DISCLog_SEDP_DISCOVERED_SUBSCRIPTION_s = {QEXLog_makeId(M, 2, 0x49),
                                                              "discovered subscription: %s\n"};
const QEXLogMessage DISCLog_SEDP_DISCOVERED_UNREGISTERED_SUBSCRIPTION_s = {
    QEXLog_makeId(M, 2, 0x4A), "discovered unregistered subscription: %s\n"};
const QEXLogMessage DISCLog_SEDP_DISCOVERED_DISPOSED_SUBSCRIPTION_s = {QEXLog_makeId(M, 2, 0x4B),
                                                                       "discovered disposed subscription: %s\n"};
const QEXLogMessage DISCLog_SEDP_ANNOUNCING_NEW_PUBLICATION_s = {QEXLog_makeId(M, 2, 0x4E),
                                                                 "announcing new publication: %s\n"};
const QEXLogMessage DISCLog_SEDP_ANNOUNCING_NEW_SUBSCRIPTION_s = {QEXLog_makeId(M, 2, 0x4F),
                                                                  "announcing new subscription: %s\n"};
const QEXLogMessage DISCLog_SEDP_ANNOUNCING_DISPOSED_PUBLICATION_s = {QEXLog_makeId(M, 2, 0x50),
                                                                      "announcing disposed publication: %s\n"};
const QEXLogMessage DISCLog_SEDP_ANNOUNCING_DISPOSED_SUBSCRIPTION_s = {QEXLog_makeId(M, 2, 0x51),
                                                                       "announcing disposed subscription: %s\n"};
const QEXLogMessage DISCLog_SEDP_ANNOUNCING_MODIFIED_PUBLICATION_s = {QEXLog_makeId(M, 2, 0x52),
                                                                      "announcing modified publication: %s\n"};
const QEXLogMessage DISCLog_SEDP_ANNOUNCING_MODIFIED_SUBSCRIPTION_s = {QEXLog_makeId(M, 2, 0x53),
                                                                       "announcing modified subscription: %s\n"};
// The third string follows the closing parenthesis directly, so any text passed there has to bring
// its own separator.
const QEXLogMessage DISCLog_SEDP_FOREIGN_ENDPOINT_sss = {
    QEXLog_makeId(M, 2, 0x54), "dropped endpoint %s: not announced by its own participant (writer %s)%s\n"};
const QEXLogMessage DISCLog_SEDP_NO_ANNOUNCER = {QEXLog_makeId(M, 2, 0x55), "no announcer for the endpoint\n"};

namespace {

// A detector fed by remote endpoints of one kind through the remote participants' announcers:
// twice its endpoints shared among the announcers.
void setDetectorLimits(PRESPsReaderProperty *p, const REDAFastBufferPoolGrowthProperty &participants,
                       const REDAFastBufferPoolGrowthProperty &endpoints) {
  // A negative maximum is brought to -1, the one value used for unlimited from here on. With at
  // most 10 participants and 100 endpoints, each announcer is allowed 200 / 10 = 20 samples.
  const int32_t maxParticipants = participants.maximal < 0 ? -1 : participants.maximal;
  const int32_t maxEndpoints = endpoints.maximal < 0 ? -1 : endpoints.maximal;
  const int32_t perAnnouncer = DISCBuiltin_divideRoundingUp(DISCBuiltin_twiceLimit(maxEndpoints), maxParticipants);
  // The braces fill the limits by position and all values are integers, so swapping two would
  // compile without complaint. The order is initial and maximum endpoints, samples per announcer,
  // initial and maximum participants, then 1 and the participant maximum again.
  DISCBuiltin_setReaderLimits(&p->resourceLimits, &p->readerResourceLimits,
                              {DISCBuiltin_initialWithin(endpoints.initial, maxEndpoints), maxEndpoints, perAnnouncer,
                               DISCBuiltin_initialWithin(participants.initial, maxParticipants), maxParticipants, 1,
                               maxParticipants});
}

// An announcer of local endpoints of one kind.
void setAnnouncerLimits(PRESPsWriterProperty *p, const REDAFastBufferPoolGrowthProperty &endpoints) {
  // As for the detectors, a negative maximum becomes -1. The initial count is then fitted to that
  // maximum, so a large initial value combined with a small maximum does not reach the writer as
  // it stands.
  const int32_t maxEndpoints = endpoints.maximal < 0 ? -1 : endpoints.maximal;
  DISCBuiltin_setWriterLimits(&p->resourceLimits, DISCBuiltin_initialWithin(endpoints.initial, maxEndpoints),
                              maxEndpoints);
}

}  // namespace

void DISCSimpleEndpointDiscoveryPluginProperty_initialize(DISCSimpleEndpointDiscoveryPluginProperty *property) {
  if (property == nullptr) return;
  // Every field not set below, serviceId among them, stays zero until the caller fills it in. The
  // cast to void pointer tells the compiler that overwriting the bytes of this structure is
  // intended.
  std::memset(static_cast<void *>(property), 0, sizeof *property);
  DISCSimpleEndpointDiscoveryPluginProperty &p = *property;
  p.topicDataMaxLength = 256;
  p.announcerGroupDataMaxLength = p.detectorGroupDataMaxLength = 256;
  p.announcerUserDataMaxLength = p.detectorUserDataMaxLength = 256;
  p.maxPartitions = 64;
  p.partitionMaxLength = 256;
  p.typeCodeMaxLength = 2048;
  p.typeObjectMaxSerializedLength = 3072;
  p.serializedTypeObjectThreshold = 3072;
  p.typeObjectMaxDeserializedLength = -1;
  p.deserializedTypeObjectThreshold = 4096;
  p.contentFilterPropertyMaxLength = 256;
  p.locatorFilterSeqMaxLength = 32;
  p.locatorFilterExpMaxLength = 256;
  // The presentation initializers must run before the limit setters below, which replace the
  // resource limits these calls put in place.
  PRESPsReaderProperty_initialize(&p.publicationReader);
  PRESPsReaderProperty_initialize(&p.subscriptionReader);
  PRESPsWriterProperty_initialize(&p.publicationWriter);
  PRESPsWriterProperty_initialize(&p.subscriptionWriter);
  PRESPsWriterGroupProperty_initialize(&p.writerGroup);
  // Announcers start with room for 16 local endpoints of each kind and have no maximum, since the
  // negative value is treated as unlimited.
  const REDAFastBufferPoolGrowthProperty localEndpoints = {16, -1, -1};
  DISCSimpleEndpointDiscoveryPluginProperty_setAnnouncerLimits(&p, localEndpoints, localEndpoints);
  // Provisional values: the constructor sets the detector limits again from the manager it is
  // given. Announcer limits are not recomputed there, so whatever the caller leaves in them is
  // used.
  DISCSimpleEndpointDiscoveryPluginProperty_setDetectorLimits(&p, DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT);
  p.announcerPropertyListMaxLength = p.detectorPropertyListMaxLength = 32;
  p.announcerPropertyStringMaxLength = p.detectorPropertyStringMaxLength = 1024;
}

void DISCSimpleEndpointDiscoveryPluginProperty_setAnnouncerLimits(
    DISCSimpleEndpointDiscoveryPluginProperty *property, const REDAFastBufferPoolGrowthProperty &localWriters,
    const REDAFastBufferPoolGrowthProperty &localReaders) {
  // A null property is ignored, and the same holds for the initializer and the detector limits.
  if (property == nullptr) return;
  // The presentation defaults hold four instances: announcers left at them announce four local
  // endpoints of a kind.
  setAnnouncerLimits(&property->publicationWriter, localWriters);
  setAnnouncerLimits(&property->subscriptionWriter, localReaders);
}

void DISCSimpleEndpointDiscoveryPluginProperty_setDetectorLimits(DISCSimpleEndpointDiscoveryPluginProperty *property,
                                                                 const DISCPluginManagerProperty &limits) {
  if (property == nullptr) return;
  // The presentation defaults hold four instances: detectors left at them know four remote
  // endpoints of a kind, and drop every later one.
  setDetectorLimits(&property->publicationReader, limits.remoteParticipantAllocation, limits.remoteWriterAllocation);
  setDetectorLimits(&property->subscriptionReader, limits.remoteParticipantAllocation, limits.remoteReaderAllocation);
  // Applies to the subscription detector alone. It comes after the shared helper because that
  // helper writes into the same readerResourceLimits structure.
  property->subscriptionReader.readerResourceLimits.maxOutstandingReads = 1;
}

// Creates the plug-in in order of dependency, since each stage uses pointers stored by the one
// before. It returns the record, or null once everything made so far has been undone. The caller's
// property is modified as well as read: its writerGroup settings are overwritten before the copy
// is taken.
DISCSimpleEndpointDiscoveryPlugin *DISCSimpleEndpointDiscoveryPlugin_new(
    PRESParticipant *participant, REDAExclusiveArea *readerGroupEA, REDAExclusiveArea *writerGroupEA,
    DISCSimpleEndpointDiscoveryPluginProperty *property, DISCPluginManager *manager, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPlugin_new";
  // Nothing has been allocated at this point, so these checks can return directly. After the
  // record exists, every failure has to leave through the fail lambda.
  DISC_precondition(SUB, METHOD, participant == nullptr, "participant == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, readerGroupEA == nullptr, "readerGroupEA == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, writerGroupEA == nullptr, "writerGroupEA == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, property == nullptr, "property == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, manager == nullptr, "manager == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return nullptr);

  DISCSimpleEndpointDiscoveryPlugin *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct DISCSimpleEndpointDiscoveryPlugin") == nullptr) {
    DISC_logError(SUB, METHOD, &NO_SPACE, static_cast<int>(sizeof(DISCSimpleEndpointDiscoveryPlugin)));
    return nullptr;
  }
  // The cleanup depends on this zeroing: destroyEntities skips null pointers, which lets it run on
  // a record abandoned at any stage of the construction.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->_participant = participant;
  me->_facade = PRESParticipant_getFacade(participant);
  me->_readerGroupEA = readerGroupEA;
  me->_writerGroupEA = writerGroupEA;
  me->_enabled = 0;
  // The built-in publisher is created disabled and shares its area; the caller's copy says so too.
  property->writerGroup.entityFactory.autoenableCreatedEntities = 0;
  property->writerGroup.exclusiveAreaSetting = 1;
  me->_property = *property;
  // The detectors hold as many remote endpoints as the manager's limits allow.
  DISCSimpleEndpointDiscoveryPluginProperty_setDetectorLimits(&me->_property, manager->property);

  // A failure below takes down what was made in the participant: its topics, groups and endpoints
  // are the middleware's own, which the participant's destruction of its entities keeps, and a
  // type left registered would refuse the next creation. The record, which nothing refers to yet,
  // is freed.
  bool publicationTypeRegistered = false;
  // Each flag records that this call registered the type, so a failure does not unregister a name
  // whose registration here was refused or never tried.
  bool subscriptionTypeRegistered = false;
  // Logs the given cause and undoes the work in reverse: entities first, then the types their
  // topics use, then the record. The record goes last because destroyEntities reads its pointers.
  // The flags are captured by reference, so the lambda sees their values at the moment of failure.
  auto fail = [&](const QEXLogMessage &message) -> DISCSimpleEndpointDiscoveryPlugin * {
    DISC_logError(SUB, METHOD, &message);
    DISCSimpleEndpointDiscoveryPlugin_destroyEntities(me, worker);
    // The presentation logs a refused unregistration itself.
    if (subscriptionTypeRegistered) {
      PRESParticipant_unregisterType(participant, nullptr, DISC_SEDP_SUBSCRIPTION_TYPE_NAME, worker);
    }
    if (publicationTypeRegistered) {
      PRESParticipant_unregisterType(participant, nullptr, DISC_SEDP_PUBLICATION_TYPE_NAME, worker);
    }
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  };

  // The call returns the address of a slot that holds the type plug-in, so both the slot and its
  // content are checked. The slot is not owned by this record, and the failure path leaves it
  // alone; finalizeTypePlugins empties it.
  PRESTypePlugin **publicationPlugin = DISCBuiltinTopicPublicationDataPlugin_new();
  if (publicationPlugin == nullptr || *publicationPlugin == nullptr) return fail(DISCLog_PLUGIN_CREATE_TYPE);
  me->_publicationTypePlugin = *publicationPlugin;
  if (!PRESParticipant_registerType(participant, nullptr, me->_publicationTypePlugin,
                                    DISC_SEDP_PUBLICATION_TYPE_NAME, nullptr, worker)) {
    return fail(DISCLog_PLUGIN_REGISTER_TYPE);
  }
  publicationTypeRegistered = true;
  PRESTypePlugin **subscriptionPlugin = DISCBuiltinTopicSubscriptionDataPlugin_new();
  if (subscriptionPlugin == nullptr || *subscriptionPlugin == nullptr) return fail(DISCLog_PLUGIN_CREATE_TYPE);
  me->_subscriptionTypePlugin = *subscriptionPlugin;
  if (!PRESParticipant_registerType(participant, nullptr, me->_subscriptionTypePlugin,
                                    DISC_SEDP_SUBSCRIPTION_TYPE_NAME, nullptr, worker)) {
    return fail(DISCLog_PLUGIN_REGISTER_TYPE);
  }
  subscriptionTypeRegistered = true;

  me->_publicationTopic =
      createTopic(me, DISC_SEDP_PUBLICATION_TOPIC_NAME, DISC_SEDP_PUBLICATION_TYPE_NAME, worker);
  if (me->_publicationTopic == nullptr) return fail(DISCLog_PLUGIN_CREATE_TOPIC);
  me->_subscriptionTopic =
      createTopic(me, DISC_SEDP_SUBSCRIPTION_TOPIC_NAME, DISC_SEDP_SUBSCRIPTION_TYPE_NAME, worker);
  if (me->_subscriptionTopic == nullptr) return fail(DISCLog_PLUGIN_CREATE_TOPIC);
  // The same condition guards the secure endpoints in createDetectors and createAnnouncers. The
  // three places must agree, or an endpoint would be created on a null topic.
  if (PRESParticipant_isAuthenticationEnabled(participant)) {
    me->_securePublicationTopic =
        createTopic(me, DISC_SEDP_SECURE_PUBLICATION_TOPIC_NAME, DISC_SEDP_PUBLICATION_TYPE_NAME, worker);
    if (me->_securePublicationTopic == nullptr) return fail(DISCLog_PLUGIN_CREATE_TOPIC);
    me->_secureSubscriptionTopic =
        createTopic(me, DISC_SEDP_SECURE_SUBSCRIPTION_TOPIC_NAME, DISC_SEDP_SUBSCRIPTION_TYPE_NAME, worker);
    if (me->_secureSubscriptionTopic == nullptr) return fail(DISCLog_PLUGIN_CREATE_TOPIC);
  }

  PRESPsReaderGroupProperty readerGroupProperty;
  PRESPsReaderGroupProperty_initialize(&readerGroupProperty);
  // With automatic enabling off, the detectors stay disabled when their group is enabled and have
  // to be enabled themselves. This keeps them from receiving before the plug-in is ready. The
  // writer group got the same two settings through the property above.
  readerGroupProperty.entityFactory.autoenableCreatedEntities = 0;
  readerGroupProperty.exclusiveAreaSetting = 1;
  me->_readerGroup = reinterpret_cast<PRESPsReaderGroup *>(
      PRESParticipant_createGroup(participant, nullptr, nullptr, me->_property.serviceId, READER_GROUP_KIND,
                                  &readerGroupProperty, nullptr, ENTITY_MASK, readerGroupEA, worker));
  if (me->_readerGroup == nullptr) return fail(DISCLog_PLUGIN_CREATE_GROUP);
  me->_writerGroup = reinterpret_cast<PRESPsWriterGroup *>(
      PRESParticipant_createGroup(participant, nullptr, nullptr, me->_property.serviceId, WRITER_GROUP_KIND,
                                  &me->_property.writerGroup, nullptr, ENTITY_MASK, writerGroupEA, worker));
  if (me->_writerGroup == nullptr) return fail(DISCLog_PLUGIN_CREATE_GROUP);

  // A 0 from either call can leave some endpoints already created. Their pointers are in the
  // record, so fail destroys them along with the groups.
  if (!DISCSimpleEndpointDiscoveryPlugin_createDetectors(me, worker)) return fail(DISCLog_SEDP_CREATE_DETECTOR);
  if (!DISCSimpleEndpointDiscoveryPlugin_createAnnouncers(me, worker)) return fail(DISCLog_SEDP_CREATE_ANNOUNCER);

  // Registration is the last step because the manager can deliver events once it knows the
  // listener, and those events use the endpoints made above. It also means that no failure path
  // has to withdraw a registration.
  DISCSimpleEndpointDiscoveryPluginPDFListener_fill(&me->_listener, me);
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  me->_plugin =
      DISCPluginManager_registerEndpointDiscoveryPlugin(manager, me->_property.serviceId, &me->_listener, &storage,
                                                        worker);
  if (me->_plugin == nullptr) return fail(DISCLog_PLUGIN_REGISTER_PLUGIN);
  return me;
}

// Destroys whatever the record still points to and can be called on a partly built record or a
// second time. A refused destruction is logged and turns the result to 0, but the remaining
// entities are still tried. Type registrations are not touched here.
int DISCSimpleEndpointDiscoveryPlugin_destroyEntities(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPlugin_destroyEntities";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  int ok = 1;
  // The pointer is cleared even when the participant refuses the destruction, so a later call does
  // not offer the same endpoint again. The group and topic lambdas below follow the same rule.
  auto endpoint = [&](void *group, auto **entity) {
    if (*entity == nullptr) return;
    if (!PRESParticipant_destroyLocalEndpoint(me->_participant, nullptr, static_cast<PRESGroup *>(group),
                                              reinterpret_cast<PRESLocalEndpoint *>(*entity), worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_LOCAL_ENDPOINT);
      ok = 0;
    }
    *entity = nullptr;
  };
  auto group = [&](auto **g) {
    if (*g == nullptr) return;
    if (!PRESParticipant_destroyGroup(me->_participant, nullptr, static_cast<PRESGroup *>(static_cast<void *>(*g)),
                                      worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_GROUP);
      ok = 0;
    }
    *g = nullptr;
  };
  auto topic = [&](PRESTopic **t) {
    if (*t == nullptr) return;
    if (!PRESParticipant_destroyTopic(me->_participant, nullptr, *t, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_PLUGIN_DESTROY_TOPIC);
      ok = 0;
    }
    *t = nullptr;
  };
  // Endpoints go first because they belong to the groups and use the topics. Each is passed with
  // the group it was created in: announcers with the writer group, detectors with the reader
  // group.
  endpoint(me->_writerGroup, &me->_secureSubscriptionAnnouncer);
  endpoint(me->_writerGroup, &me->_securePublicationAnnouncer);
  endpoint(me->_writerGroup, &me->_subscriptionAnnouncer);
  endpoint(me->_writerGroup, &me->_publicationAnnouncer);
  endpoint(me->_readerGroup, &me->_secureSubscriptionDetector);
  endpoint(me->_readerGroup, &me->_securePublicationDetector);
  endpoint(me->_readerGroup, &me->_subscriptionDetector);
  endpoint(me->_readerGroup, &me->_publicationDetector);
  // A group can be deleted only when it no longer contains endpoints, so this has to follow the
  // calls above.
  group(&me->_writerGroup);
  group(&me->_readerGroup);
  // Topics come last, when no endpoint refers to them any more. Without authentication the two
  // secure pointers are null and are skipped.
  topic(&me->_secureSubscriptionTopic);
  topic(&me->_securePublicationTopic);
  topic(&me->_subscriptionTopic);
  topic(&me->_publicationTopic);
  return ok;
}

// Creates the plain detectors, and the secure ones when authentication is enabled. It returns 0 at
// the first failure and leaves the detectors already made in the record for destroyEntities.
int DISCSimpleEndpointDiscoveryPlugin_createDetectors(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPlugin_createDetectors";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  // The listeners are filled before any endpoint exists because their addresses are handed over at
  // creation. Secure detectors use the same callbacks as the plain ones of their kind. All four
  // are filled even when no secure detector will be made.
  fillDetectorListener(&me->_subscriptionDetectorListener, me, false);
  fillDetectorListener(&me->_publicationDetectorListener, me, true);
  fillDetectorListener(&me->_secureSubscriptionDetectorListener, me, false);
  fillDetectorListener(&me->_securePublicationDetectorListener, me, true);

  // These point into the plug-in's own property copy, so the forced settings and the temporary
  // lists do not show up in the caller's structure.
  PRESPsReaderProperty *publication = &me->_property.publicationReader;
  PRESPsReaderProperty *subscription = &me->_property.subscriptionReader;
  forceDetectorSettings(publication);
  forceDetectorSettings(subscription);
  if (!createLimitProperties(&publication->property, me->_property, PUBLICATION_ENDPOINT)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "publication detector properties");
    DISCBuiltin_deleteProperties(&publication->property);  // a failed build leaves what it allocated
    return 0;
  }
  // The cleanup object further down does not exist yet, so this branch has to delete both lists
  // itself, the finished publication list included.
  if (!createLimitProperties(&subscription->property, me->_property, SUBSCRIPTION_ENDPOINT)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "subscription detector properties");
    DISCBuiltin_deleteProperties(&subscription->property);
    DISCBuiltin_deleteProperties(&publication->property);
    return 0;
  }
  // The lists are needed only while the endpoints are made.
  struct ListsGo {
    // The destructor frees both lists at each return below, whether creation succeeded or stopped
    // halfway.
    PRESPsReaderProperty *a, *b;
    ~ListsGo() {
      DISCBuiltin_deleteProperties(&a->property);
      DISCBuiltin_deleteProperties(&b->property);
    }
  } listsGo{publication, subscription};

  me->_publicationDetector = createEndpoint<PRESPsReader>(
      me, me->_readerGroup, me->_publicationTopic, DISC_SEDP_PUBLICATION_READER_OID, publication,
      &me->_publicationDetectorListener, DETECTOR_MASK, METHOD, worker);
  if (me->_publicationDetector == nullptr) return 0;
  me->_subscriptionDetector = createEndpoint<PRESPsReader>(
      me, me->_readerGroup, me->_subscriptionTopic, DISC_SEDP_SUBSCRIPTION_READER_OID, subscription,
      &me->_subscriptionDetectorListener, DETECTOR_MASK, METHOD, worker);
  if (me->_subscriptionDetector == nullptr) return 0;
  if (PRESParticipant_isAuthenticationEnabled(me->_participant)) {
    // The property is shared by the plain and the secure detector of a kind, so the attributes may
    // change only after the plain ones are created. Moving this block up would give the plain
    // detectors the secure protection. If discovery is not protected, the secure detectors keep
    // the attributes the plain ones had.
    if (PRESParticipant_isDiscoveryProtected(me->_participant)) {
      publication->endpointSecurityAttributes.endpointSecurityAttributes = SECURE_BUILTIN_ENDPOINT_ATTRIBUTES;
      subscription->endpointSecurityAttributes.endpointSecurityAttributes = SECURE_BUILTIN_ENDPOINT_ATTRIBUTES;
    }
    me->_securePublicationDetector = createEndpoint<PRESPsReader>(
        me, me->_readerGroup, me->_securePublicationTopic, DISC_SEDP_SECURE_PUBLICATION_READER_OID, publication,
        &me->_securePublicationDetectorListener, DETECTOR_MASK, METHOD, worker);
    if (me->_securePublicationDetector == nullptr) return 0;
    me->_secureSubscriptionDetector = createEndpoint<PRESPsReader>(
        me, me->_readerGroup, me->_secureSubscriptionTopic, DISC_SEDP_SECURE_SUBSCRIPTION_READER_OID, subscription,
        &me->_secureSubscriptionDetectorListener, DETECTOR_MASK, METHOD, worker);
    if (me->_secureSubscriptionDetector == nullptr) return 0;
  }
  return 1;
}

// Works like createDetectors but with the writer properties and the writer group, and with the
// same handling of partial failure. It needs the topics and the writer group to be in the record
// already.
int DISCSimpleEndpointDiscoveryPlugin_createAnnouncers(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker) {
  const char *const METHOD = "DISCSimpleEndpointDiscoveryPlugin_createAnnouncers";
  DISC_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == NULL || worker == NULL", return 0);
  PRESPsWriterProperty *publication = &me->_property.publicationWriter;
  PRESPsWriterProperty *subscription = &me->_property.subscriptionWriter;
  forceAnnouncerSettings(publication);
  forceAnnouncerSettings(subscription);
  // The lists hold the limits for the data these writers serialize. They are built anew here
  // because the detectors' lists belong to the reader properties and are already deleted.
  if (!createLimitProperties(&publication->property, me->_property, PUBLICATION_ENDPOINT)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "publication announcer properties");
    DISCBuiltin_deleteProperties(&publication->property);  // a failed build leaves what it allocated
    return 0;
  }
  if (!createLimitProperties(&subscription->property, me->_property, SUBSCRIPTION_ENDPOINT)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "subscription announcer properties");
    DISCBuiltin_deleteProperties(&subscription->property);
    DISCBuiltin_deleteProperties(&publication->property);
    return 0;
  }
  struct ListsGo {
    PRESPsWriterProperty *a, *b;
    ~ListsGo() {
      DISCBuiltin_deleteProperties(&a->property);
      DISCBuiltin_deleteProperties(&b->property);
    }
  } listsGo{publication, subscription};

  // Announcers have no listener and an empty status mask, so nothing is called back on them. Topic
  // query dispatch is switched off in the property just before each creation, whatever the
  // configuration says.
  auto announcer = [&](PRESTopic *topic, uint32_t oid, PRESPsWriterProperty *p) {
    p->topicQueryDispatch.enable = 0;
    return createEndpoint<PRESPsWriter>(me, me->_writerGroup, topic, oid, p, nullptr, 0, METHOD, worker);
  };
  me->_publicationAnnouncer = announcer(me->_publicationTopic, DISC_SEDP_PUBLICATION_WRITER_OID, publication);
  if (me->_publicationAnnouncer == nullptr) return 0;
  me->_subscriptionAnnouncer = announcer(me->_subscriptionTopic, DISC_SEDP_SUBSCRIPTION_WRITER_OID, subscription);
  if (me->_subscriptionAnnouncer == nullptr) return 0;
  if (PRESParticipant_isAuthenticationEnabled(me->_participant)) {
    // As with the detectors, this must stay behind the creation of the plain announcers, which use
    // the same two properties.
    if (PRESParticipant_isDiscoveryProtected(me->_participant)) {
      publication->endpointSecurityAttributes.endpointSecurityAttributes = SECURE_BUILTIN_ENDPOINT_ATTRIBUTES;
      subscription->endpointSecurityAttributes.endpointSecurityAttributes = SECURE_BUILTIN_ENDPOINT_ATTRIBUTES;
    }
    me->_securePublicationAnnouncer =
        announcer(me->_securePublicationTopic, DISC_SEDP_SECURE_PUBLICATION_WRITER_OID, publication);
    if (me->_securePublicationAnnouncer == nullptr) return 0;
    me->_secureSubscriptionAnnouncer =
        announcer(me->_secureSubscriptionTopic, DISC_SEDP_SECURE_SUBSCRIPTION_WRITER_OID, subscription);
    if (me->_secureSubscriptionAnnouncer == nullptr) return 0;
  }
  return 1;
}

// Checks its arguments and reports success without changing anything. The built-in entities are
// switched on by the listener's participant events, not by this call.
int DISCSimpleEndpointDiscoveryPlugin_enable(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker) {
  DISC_precondition(SUB, "DISCSimpleEndpointDiscoveryPlugin_enable", me == nullptr || worker == nullptr,
                    "me == NULL || worker == NULL", return 0);
  return 1;
}

// Does no teardown: a result of 1 does not mean the entities are gone. destroyEntities is the call
// that removes them.
int DISCSimpleEndpointDiscoveryPlugin_shutdown(DISCSimpleEndpointDiscoveryPlugin *me, REDAWorker *worker) {
  DISC_precondition(SUB, "DISCSimpleEndpointDiscoveryPlugin_shutdown", me == nullptr || worker == nullptr,
                    "me == NULL || worker == NULL", return 0);
  return 1;
}

// Frees the record alone. Call destroyEntities first, because the pointers to the entities are
// lost with the record and the detectors' listeners lie inside it.
void DISCSimpleEndpointDiscoveryPlugin_delete(DISCSimpleEndpointDiscoveryPlugin *me) {
  DISC_precondition(SUB, "DISCSimpleEndpointDiscoveryPlugin_delete", me == nullptr, "me == NULL", return);
  QEXOsapiHeap_freeStructure(me);
}

// Gives the plain detector, not the secure one. The plug-in keeps ownership, and the pointer is
// null once destroyEntities has run. The argument is not checked, so it must not be null.
PRESPsReader *DISCSimpleEndpointDiscoveryPlugin_getPublicationDetector(DISCSimpleEndpointDiscoveryPlugin *me) {
  return me->_publicationDetector;
}

PRESPsReader *DISCSimpleEndpointDiscoveryPlugin_getSubscriptionDetector(DISCSimpleEndpointDiscoveryPlugin *me) {
  return me->_subscriptionDetector;
}

// Releases the two type plug-ins that the constructor took from their slots. Plug-in records keep
// plain copies of those pointers, so none may be used after this.
void DISCSimpleEndpointDiscoveryPlugin_finalizeTypePlugins() {
  // Called once the last participant is gone, when no other thread uses the records.
  if (PRESTypePlugin **slot = DISCBuiltinTopicPublicationDataPlugin_new(); slot != nullptr) {
    // The slot is emptied after the deletion so that it does not go on pointing at a released
    // record.
    DISCBuiltinTopicPublicationDataPlugin_delete(*slot);
    *slot = nullptr;
  }
  if (PRESTypePlugin **slot = DISCBuiltinTopicSubscriptionDataPlugin_new(); slot != nullptr) {
    DISCBuiltinTopicSubscriptionDataPlugin_delete(*slot);
    *slot = nullptr;
  }
}

// Reads the facade's internal clock. Without a facade or a clock the result is time zero, which
// callers cannot tell apart from a real reading of zero.
QEXNtpTime DISCSimpleEndpointDiscoveryPlugin_now(const DISCSimpleEndpointDiscoveryPlugin *me) {
  QEXNtpTime now{0, 0};
  if (me->_facade != nullptr && me->_facade->internalClock != nullptr) {
    // The clock is a structure of function pointers, so it is passed to its own function as the
    // first argument.
    me->_facade->internalClock->getTime(me->_facade->internalClock, &now);
  }
  return now;
}
