// The making of a reader's sample store. The reader's entity kind picks the store (the unkeyed
// reader queue for kinds 0x03, 0x04 and 0x3C, the keyed collator for every other); the store's
// property comes from the reader record, the reader's and the participant's "dds.data_reader."
// properties and the service's store settings. Creation opens the durable reader state's database
// connection when one is configured, and the first store of a group-ordered subscriber gives the
// subscriber its shared virtual writer list.
#include "presentation/service/endpoints/reader_queue_creation.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "platform/odbc_driver.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/reader/read_condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_queue_listener.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/group_record.h"
#include "presentation/store/odbc_database_connection.h"
#include "presentation/values/property.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *METHOD = "PRESPsService_createReaderQueue";

constexpr QEXNtpTime ZERO_TIME = {0, 0};
constexpr QEXNtpTime INFINITE_TIME = {0x7FFFFFFF, 0xFFFFFFFFu};
// The availability waiting time that the subscriber's access scope resolves.
constexpr QEXNtpTime AUTOMATIC_TIME = {-1, 0};

// Endpoint security attribute bits that make the store decode what it receives.
constexpr uint32_t PAYLOAD_PROTECTED = 0x08;
constexpr uint32_t KEY_PROTECTED = 0x10;

// CDR padding kinds of the type-support setting.
constexpr int32_t PADDING_ZERO = 0;
constexpr int32_t PADDING_NOT_SET = 1;
constexpr int32_t PADDING_AUTO = 2;

// Low bytes of the object ids of ordinary user readers: only they keep durable state and filter
// redundant samples.
constexpr uint32_t USER_UNKEYED_READER = 0x04;
constexpr uint32_t USER_KEYED_READER = 0x07;

constexpr int32_t MAX_TOTAL_INSTANCES_AUTO = 0;
constexpr int32_t LENGTH_AUTO = -2;

// Lookups in the reader's property list, alone or before the participant's.
struct PropertyLookup {
  const PRESPropertyQosPolicy *reader;
  const PRESPropertyQosPolicy *participant;

  int boolean(const char *name, int absent) const {
    int value = absent;
    return PRESSequenceProperty_getBoolean2(participant, reader, &value, name) ? value : absent;
  }
  int readerBoolean(const char *name, int absent) const {
    int value = absent;
    return PRESSequenceProperty_getBoolean(reader, &value, name) ? value : absent;
  }
  int32_t readerInteger(const char *name, int32_t absent) const {
    int32_t value = absent;
    return PRESSequenceProperty_getInt(reader, &value, name) ? value : absent;
  }
  const char *text(const char *name) const { return PRESSequenceProperty_getBaseDerivedValue(participant, reader, name); }
  // A decimal text read as atoi reads it (leading blanks and sign, digits up to the first other
  // character, 0 without digits), saturated at the 32-bit limits.
  int32_t decimal(const char *name, int32_t absent) const {
    const char *value = text(name);
    if (value == nullptr) return absent;
    const long n = std::strtol(value, nullptr, 10);
    return n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n));
  }
};

bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }
bool isAutomatic(const QEXNtpTime &t) { return t.sec == AUTOMATIC_TIME.sec && t.frac == AUTOMATIC_TIME.frac; }

REDAFastBufferPoolGrowthProperty growth(int32_t initial, int32_t maximal, int32_t increment) {
  return {initial, maximal, increment};
}

// What both store kinds take, resolved from the reader record, its properties and the service.
struct StoreSettings {
  bool forTopicQuery = false;
  bool keyed = false;
  uint32_t lowByte = 0;
  PRESOctetGuid topicQueryGuid{};
  int32_t filterOnSerialized = 0;
  int32_t deserializeSampleSignature = 0;
  int32_t computeSampleHash = 0;
  int32_t restoreState = 0;
  int32_t requestDepth = 0;
  int32_t checkpointFrequency = 1;
  int32_t filterOldSamples = 0;
  int32_t filterRedundantSamples = 0;
  QEXNtpTime maxDataAvailabilityWaitingTime = ZERO_TIME;
  QEXNtpTime maxEndpointAvailabilityWaitingTime = ZERO_TIME;
  int32_t virtualReliabilityKind = 0;
  int32_t paddingKind = PADDING_ZERO;
  bool keyProtected = false;
  PRESOdbcDatabaseConnection *connection = nullptr;
  PRESReaderQueueSecurity security{};
  PRESReaderQueueListener listener{};
  PRESReaderQueueListenerStorage listenerStorage{};
};

// The already loaded ODBC driver that "dds.data_reader.state.odbc.driver_ptr" names in the "%p"
// form, copied into *driver; null when the text names none, or names memory that is no driver
// record of a loaded object (heap, stack, unmapped). Only the programming interface puts this
// property on a reader or participant; configuration documents never set it.
const DLDRIVEROdbc *driverFromText(const char *text, DLDRIVEROdbc *driver) {
  if (text == nullptr) return nullptr;
  if (!DLDRIVEROdbc_copyFromAddressText(driver, text)) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_INVALID_s, "dds.data_reader.state.odbc.driver_ptr");
    return nullptr;
  }
  return driver;
}

// The durable reader state: its settings and the database connection of the configured data
// source, shared through the subscriber's connection group. Without a data source, or when the
// connection cannot be opened, there is no state to restore.
void resolveDurableState(StoreSettings *s, const PropertyLookup &lookup, PRESPsServiceReaderRW *rw) {
  s->restoreState = lookup.boolean("dds.data_reader.state.restore", 1);
  s->requestDepth = lookup.decimal("dds.data_reader.state.tarnwell.request_depth", 0);
  s->checkpointFrequency = lookup.decimal("dds.data_reader.state.checkpoint_frequency", 1);
  if (s->checkpointFrequency < 1) s->checkpointFrequency = 1;
  const char *dsn = lookup.text("dds.data_reader.state.odbc.dsn");
  if (dsn != nullptr) {
    // The password goes to the connection and nowhere else.
    const char *username = lookup.text("dds.data_reader.state.odbc.username");
    const char *password = lookup.text("dds.data_reader.state.odbc.password");
    const char *driverName = lookup.text("dds.data_reader.state.odbc.driver");
    DLDRIVEROdbc given{};
    const DLDRIVEROdbc *driver = driverFromText(lookup.text("dds.data_reader.state.odbc.driver_ptr"), &given);
    s->connection = rw->odbcConnectionGroup == nullptr
                        ? nullptr
                        : PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(
                              rw->odbcConnectionGroup, dsn, username, password, driver, driverName);
    if (s->connection == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ODBC database connection");
      s->restoreState = 0;
    }
  } else {
    s->restoreState = 0;
  }
  s->filterOldSamples = lookup.boolean("dds.data_reader.state.filter_old_samples", 0);
  rw->_delegateReliability = lookup.boolean("dds.data_reader.reliability.delegate_reliability", 0);
}

// An availability waiting time as the store takes it: the automatic value waits without limit for
// a subscriber that orders across its readers, and not at all otherwise.
QEXNtpTime resolveWaitingTime(const QEXNtpTime &t, bool groupScope) {
  if (!isAutomatic(t)) return t;
  return groupScope ? INFINITE_TIME : ZERO_TIME;
}

// Steps up to the store's property: false when the store cannot be made.
bool resolveSettings(StoreSettings *s, PRESPsService *service, const PRESOctetGuid *topicQueryGuid,
                     PRESPsServiceReaderRW *rw, const PropertyLookup &lookup, REDAWorker *worker) {
  PRESParticipant *participant = service->_participant;
  PRESPsReader *reader = rw->_endpoint;
  const uint32_t objectId = reader->_parent.parent.guid.objectId;
  s->forTopicQuery = topicQueryGuid != nullptr && !PRESOctetGuid_isZero(topicQueryGuid);
  if (s->forTopicQuery) s->topicQueryGuid = *topicQueryGuid;
  s->keyed = !PRESPsReader_isUnkeyedKind(objectId);
  s->lowByte = objectId & 0xFFu;
  const bool userReader = s->lowByte == USER_UNKEYED_READER || s->lowByte == USER_KEYED_READER;

  int filterOnSerialized = 0;
  if (!PRESTopic_typeRequiresFilterOnSerialized(&reader->localTopicWR, &filterOnSerialized, participant, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "typeRequiresFilterOnSerialized property");
    return false;
  }
  s->filterOnSerialized = filterOnSerialized;
  rw->_takeSnapshot = lookup.boolean("dds.data_reader.take_snapshot", 0);

  s->deserializeSampleSignature =
      rw->_carriedWordF != 0 ? 1 : lookup.readerBoolean("dds.data_reader.deserialize_sample_signature", 0);
  s->computeSampleHash =
      s->deserializeSampleSignature == 1 ? 1 : lookup.boolean("dds.data_reader.compute_sample_hash", 0);

  if (userReader && !s->forTopicQuery) {
    resolveDurableState(s, lookup, rw);
  } else {
    s->filterOldSamples = 0;
    s->restoreState = 0;
    rw->_delegateReliability = 0;
  }
  s->filterRedundantSamples = userReader ? lookup.boolean("dds.data_reader.state.filter_redundant_samples", 1) : 0;

  PRESPsService_fillReaderQueueListener(service, rw, s->keyed ? 1 : 0, &s->listener, &s->listenerStorage);

  const bool groupScope = rw->_groupAccessScope >= PRES_GROUP_PRESENTATION_QOS;
  s->maxDataAvailabilityWaitingTime = resolveWaitingTime(rw->_availability.max_data_availability_waiting_time, groupScope);
  s->maxEndpointAvailabilityWaitingTime =
      resolveWaitingTime(rw->_availability.max_endpoint_availability_waiting_time, groupScope);

  const uint32_t attributes = reader->security.attributes.endpointSecurityAttributes;
  s->keyProtected = (attributes & KEY_PROTECTED) != 0;
  if ((attributes & (PAYLOAD_PROTECTED | KEY_PROTECTED)) != 0) {
    s->security.participant = participant;
    s->security.readerCryptoHandle = reader->security.localCryptoHandle;
  }

  if (!isZeroTime(s->maxDataAvailabilityWaitingTime) || !isZeroTime(s->maxEndpointAvailabilityWaitingTime)) {
    s->virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
  } else {
    s->virtualReliabilityKind = s->filterRedundantSamples ? PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY : 0;
  }

  // An automatic padding kind follows the participant: no zeroed padding when the participant
  // leaves padding unset, zeroed padding otherwise.
  s->paddingKind = rw->_typeSupport.cdrPaddingKind;
  if (s->paddingKind == PADDING_AUTO) {
    const bool notSet = participant != nullptr && participant->_property.typeSupportCdrPaddingKind == PADDING_NOT_SET;
    s->paddingKind = notSet ? PADDING_NOT_SET : PADDING_ZERO;
  }
  return true;
}

// The members both property records have, by the same names.
template <typename Property>
void fillCommon(Property *p, const StoreSettings &s, const PRESPsServiceReaderRW &rw, const PRESPsService &service,
                const char *topicName, const char *typeName, const PropertyLookup &lookup) {
  const PRESResourceLimitsQosPolicy &limits = rw._resourceLimits;
  const PRESReaderResourceLimitsQosPolicy &readerLimits = rw._readerResourceLimits;
  p->guid = rw._endpoint->_parent.parent.guid;
  p->virtualGuid = rw._virtualGuid;
  if (s.forTopicQuery) {
    p->topicQueryGuid = s.topicQueryGuid;
  } else {
    PRESOctetGuid_setZero(&p->topicQueryGuid);
  }
  p->sampleCount = growth(limits.initialSamples, limits.maxSamples, limits.sampleIncrement);
  p->maxSamplesPerRemoteWriter = readerLimits.maxSamplesPerRemoteWriter;
  p->remoteWriterCount =
      growth(readerLimits.initialRemoteWriters, readerLimits.maxRemoteWriters, readerLimits.remoteWriterIncrement);
  p->remoteVirtualWriterCount = growth(readerLimits.initialRemoteVirtualWriters, readerLimits.maxRemoteVirtualWriters,
                                       readerLimits.remoteVirtualWriterIncrement);
  p->infoCount = growth(readerLimits.initialInfos, readerLimits.maxInfos, readerLimits.infoIncrement);
  p->outstandingReadCount = growth(readerLimits.initialOutstandingReads, readerLimits.maxOutstandingReads,
                                   readerLimits.outstandingReadIncrement);
  p->maxSamplesPerRead = readerLimits.maxSamplesPerRead;
  p->maxQueryConditionFilters = readerLimits.maxQueryConditionFilters;
  p->reliabilityQos.kind = rw._isReliable == 1 ? PRES_RELIABLE_RELIABILITY_QOS : PRES_BEST_EFFORT_RELIABILITY_QOS;
  p->reliabilityQos.maxBlockingTime = ZERO_TIME;
  p->reliabilityQos.acknowledgmentKind = rw._ackMode;
  p->presentationQos.accessScope = rw._groupAccessScope;
  p->presentationQos.coherentAccess = rw._groupCoherentAccess;
  p->presentationQos.orderedAccess = rw._groupOrderedAccess;
  p->ownershipQos.kind = rw._ownershipKind;
  p->virtualOwnership = lookup.readerBoolean("dds.data_reader.virtual_ownership", 0);
  p->destinationOrderQos = rw._destinationOrder;
  p->timeBasedFilterQos.minimumSeparation = s.forTopicQuery ? ZERO_TIME : rw._timeBasedFilterMinSeparation;
  p->historyQos.kind = rw._history.kind;
  p->historyQos.carriedWord = rw._history.refilter;
  p->historyQos.depth = rw._history.depth;
  p->readerDataLifecycleQos = rw._readerDataLifecycle;
  p->durabilityQos.kind = rw._durability.kind;
  p->durabilityQos.directCommunication = rw._durability.direct_communication;
  p->endpointPluginQos = rw._typeSupport.pluginData;
  p->disableZeroOnAlign = s.paddingKind;
  p->restoreState = s.restoreState;
  p->virtualReliabilityKind = s.virtualReliabilityKind;
  p->maxDataAvailabilityWaitingTime = s.maxDataAvailabilityWaitingTime;
  p->maxEndpointAvailabilityWaitingTime = s.maxEndpointAvailabilityWaitingTime;
  // The required groups stay the reader record's: the store shares their array.
  p->requiredMatchedEndpointGroups = rw._availability.required_matched_endpoint_groups;
  p->filterOldSamples = s.filterOldSamples;
  p->persistenceServiceRequestDepth = s.requestDepth;
  p->checkpointFrequency = s.checkpointFrequency;
  p->maxRemoteWritersPerSample = readerLimits.maxRemoteWritersPerSample;
  p->delegateReliability = rw._delegateReliability;
  p->maxAppAckResponseLength = readerLimits.maxAppAckResponseLength;
  p->appAckResponseKeepDuration = rw._reliableReader.minAppAckResponseKeepDuration;
  p->samplesPerAppAck = rw._reliableReader.samplesPerAppAck;
  p->virtualReaderAllocation = service.readerQueueSampleAllocation;
  p->remoteWriterAllocation = service.readerQueueInstanceAllocation;
  p->filterOnSerializedOnly = lookup.readerBoolean("dds.data_reader.test.filter_on_serialized_only", s.filterOnSerialized);
  p->poolBufferMaxSize =
      lookup.readerInteger("dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size", -1);
  p->computeSampleHash = s.computeSampleHash;
  p->deserializeSampleSignature = s.deserializeSampleSignature;
  p->topicName = const_cast<char *>(topicName);
  p->typeName = const_cast<char *>(typeName);
}

// The plain queue's built-in defaults, which creation then overwrites member by member.
void setQueueDefault(PRESPsReaderQueueProperty *p) {
  *p = PRESPsReaderQueueProperty{};
  const REDAFastBufferPoolGrowthProperty standard = {32, -1, -1};
  p->sampleCount = standard;
  p->maxSamplesPerRemoteWriter = 32;
  p->remoteWriterCount = {2, -1, -1};
  p->remoteVirtualWriterCount = {2, -1, -1};
  p->infoCount = standard;
  p->outstandingReadCount = {1, -1, -1};
  p->maxSamplesPerRead = 256;
  p->reliabilityQos.kind = PRES_BEST_EFFORT_RELIABILITY_QOS;
  p->presentationQos = {PRES_TOPIC_PRESENTATION_QOS, 0, 1};
  p->deadlineQos.period = INFINITE_TIME;
  p->destinationOrderQos.sourceTimestampTolerance = {30, 0};
  p->historyQos = {0, 1, 1};
  p->readerDataLifecycleQos = {INFINITE_TIME, INFINITE_TIME, INFINITE_TIME};
  p->durabilityQos.directCommunication = 1;
  p->disableZeroOnAlign = PADDING_AUTO;
  p->checkpointFrequency = 1;
  p->maxRemoteWritersPerSample = 5;
  p->samplesPerAppAck = 1;
  p->maxRelayedVirtualWriters = 1024;
  p->virtualReaderAllocation = standard;
  p->remoteWriterAllocation = standard;
  p->poolBufferMaxSize = -1;
}

PRESPsReaderQueue *newQueue(const StoreSettings &s, PRESPsService *service,
                            PRESReaderQueueVirtualWriterList *groupList, PRESPsServiceReaderRW *rw,
                            const char *topicName, const char *typeName, const PropertyLookup &lookup) {
  PRESPsReaderQueueProperty p;
  setQueueDefault(&p);
  fillCommon(&p, s, *rw, *service, topicName, typeName, lookup);
  // A topic query's store answers that query alone: the protocol acknowledges its samples and
  // neither the reader's deadline nor its time-based filter applies.
  if (s.forTopicQuery) p.reliabilityQos.acknowledgmentKind = PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
  p.deadlineQos.period = s.forTopicQuery ? INFINITE_TIME : rw->_deadline;
  p.use42eAlignment =
      s.lowByte == USER_UNKEYED_READER ? lookup.boolean("dds.data_reader.type_support.use_42e_alignment", 0) : 0;
  return PRESPsReaderQueue_new(&p, &s.listener, &s.listenerStorage, rw->_typePlugin, rw->endpointData, service->_clock,
                               s.forTopicQuery ? nullptr : rw->contentFilter, service->perSampleBufferCallbacks,
                               s.connection, groupList, &s.security, rw);
}

// Null also when the effective access scope is not one of the four scopes.
PRESCstReaderCollator *newCollator(const StoreSettings &s, PRESPsService *service,
                                   PRESReaderQueueVirtualWriterList *groupList, PRESPsServiceReaderRW *rw,
                                   const char *topicName, const char *typeName, const PropertyLookup &lookup,
                                   bool *invalidScope) {
  PRESCstReaderCollatorProperty p;
  PRESCstReaderCollatorProperty_getDefault(&p);
  fillCommon(&p, s, *rw, *service, topicName, typeName, lookup);
  const PRESResourceLimitsQosPolicy &limits = rw->_resourceLimits;
  const PRESReaderResourceLimitsQosPolicy &readerLimits = rw->_readerResourceLimits;
  p.maxSamplesPerInstance = limits.maxSamplesPerInstance;
  p.instanceHashBuckets = limits.instanceHashBuckets;
  p.instanceCount = growth(limits.initialInstances, limits.maxInstances, limits.instanceIncrement);
  p.totalInstanceCount = p.instanceCount;
  if (readerLimits.maxTotalInstances != MAX_TOTAL_INSTANCES_AUTO && readerLimits.maxTotalInstances != LENGTH_AUTO) {
    p.totalInstanceCount.maximal = readerLimits.maxTotalInstances;
  }
  p.remoteWritersPerInstance =
      growth(readerLimits.initialRemoteWritersPerInstance, readerLimits.maxRemoteWritersPerInstance,
             readerLimits.remoteWritersPerInstanceIncrement);
  p.remoteVirtualWritersPerInstance =
      growth(readerLimits.initialRemoteVirtualWritersPerInstance, readerLimits.maxRemoteVirtualWritersPerInstance,
             readerLimits.remoteVirtualWritersPerInstanceIncrement);
  // A keyed store's deadline is set when the reader gains its first match; until then it keeps
  // the infinite default.
  p.presentationQos.orderedAccess =
      lookup.readerBoolean("dds.data_reader.queue.effective_ordered_access", rw->_groupOrderedAccess);
  const int32_t scope = lookup.readerInteger("dds.data_reader.queue.effective_access_scope", rw->_groupAccessScope);
  if (scope < PRES_INSTANCE_PRESENTATION_QOS || scope > PRES_HIGHEST_OFFERED_PRESENTATION_QOS) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "invalid effective access_scope");
    *invalidScope = true;
    return nullptr;
  }
  p.presentationQos.accessScope = scope;
  const char *order = lookup.text("dds.data_reader.queue.instance_order_access_kind");
  p.instanceOrderByKeyHash = order != nullptr && std::strcmp(order, "BY_KEY_HASH") == 0
                                 ? PRES_CST_READER_COLLATOR_INSTANCE_ORDER_BY_KEY_HASH
                                 : 0;
  p.propagateDisposeOfUnregisteredInstances = rw->_propagateDisposeOfUnregisteredInstances;
  p.propagateUnregisterOfDisposedInstances = rw->_propagateUnregisterOfDisposedInstances;
  p.alwaysPassNotAliveSamples =
      lookup.readerBoolean("dds.data_reader.querycondition.always_pass_not_alive_samples", 0);
  p.use42eAlignment =
      s.lowByte == USER_KEYED_READER ? lookup.boolean("dds.data_reader.type_support.use_42e_alignment", 0) : 0;
  p.keepMinimumStateForInstances = readerLimits.keepMinimumStateForInstances;
  p.forceMd5KeyHash = s.keyProtected ? 1 : lookup.readerBoolean("dds.type_plugin.force_md5_keyhash", 0);
  return PRESCstReaderCollator_new(&p, &s.listener, &s.listenerStorage, rw->_typePlugin, rw->endpointData,
                                   service->_clock, s.forTopicQuery ? nullptr : rw->contentFilter,
                                   service->perSampleBufferCallbacks, s.connection, groupList, &s.security, rw);
}

// The reader's query-condition filters, in table order, handed to the new store.
void addQueryConditionFilters(const StoreSettings &s, void *store, const PRESPsServiceReaderRW &rw) {
  if (rw.queryConditionFilters == nullptr) return;
  int32_t count = rw._readerResourceLimits.maxQueryConditionFilters;
  if (count > PRES_QUERY_CONDITION_STATE_COUNT) count = PRES_QUERY_CONDITION_STATE_COUNT;
  for (int32_t i = 0; i < count; ++i) {
    const PRESPsQueryConditionFilter &f = rw.queryConditionFilters[i];
    if (f.referenceCount > 0) PRESPsReader_addFilterToStore(store, !s.keyed, &f);
  }
}

// The first store of a subscriber that orders across its readers gives the subscriber its virtual
// writer list: every later reader of the subscriber is made with it, and the subscriber owns it.
void shareVirtualWriterList(const StoreSettings &s, void *store, PRESPsServiceReaderGroupRW *group) {
  PRESReaderQueueVirtualWriterList *list =
      s.keyed ? PRESCstReaderCollator_getVirtualWriterList(static_cast<PRESCstReaderCollator *>(store))
              : PRESPsReaderQueue_getVirtualWriterList(static_cast<PRESPsReaderQueue *>(store));
  if (list == nullptr) return;
  if (s.keyed) {
    PRESCstReaderCollator_giveUpVirtualWriterList(static_cast<PRESCstReaderCollator *>(store));
  } else {
    PRESPsReaderQueue_giveUpVirtualWriterList(static_cast<PRESPsReaderQueue *>(store));
  }
  group->virtualWriterList = list;
  PRESPsReaderGroup *entity = group->_groupEntity;
  if (entity != nullptr) {
    entity->virtualWriterList = list;
    list->groupSampleList.iteratorFactory = entity->groupSampleIterator;
  }
}

}  // namespace

void *PRESPsService_createReaderQueue(PRESPsService *service, int32_t *tarnwellRequestDepth,
                                      const PRESOctetGuid *topicQueryGuid, PRESPsServiceReaderGroupRW *rwReaderGroup,
                                      const PRESPsServiceReaderRO *roReader, PRESPsServiceReaderRW *rwReader,
                                      const char *topicName, const char *typeName, REDAWorker *worker) {
  PRES_precondition(SUB, METHOD, roReader == nullptr, "roReader == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, rwReader == nullptr, "rwReader == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, service == nullptr || rwReader->_endpoint == nullptr,
                    "service == ((void *)0) || rwReader->_endpoint == ((void *)0)", return nullptr);
  PRESParticipant *participant = service->_participant;
  const PropertyLookup lookup = {&rwReader->_propertyList,
                                 participant != nullptr ? &participant->_property.parameter.properties : nullptr};
  StoreSettings s;
  if (!resolveSettings(&s, service, topicQueryGuid, rwReader, lookup, worker)) return nullptr;
  if (s.forTopicQuery) rwReaderGroup = nullptr;
  PRESReaderQueueVirtualWriterList *groupList = rwReaderGroup != nullptr ? rwReaderGroup->virtualWriterList : nullptr;

  void *store = nullptr;
  if (s.keyed) {
    bool invalidScope = false;
    store = newCollator(s, service, groupList, rwReader, topicName, typeName, lookup, &invalidScope);
    if (store == nullptr) {
      if (!invalidScope) PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ReaderCollator");
      return nullptr;
    }
  } else {
    store = newQueue(s, service, groupList, rwReader, topicName, typeName, lookup);
    if (store == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ReaderQueue");
      return nullptr;
    }
  }
  if (rwReaderGroup != nullptr && rwReaderGroup->virtualWriterList == nullptr &&
      rwReader->_groupAccessScope >= PRES_GROUP_PRESENTATION_QOS) {
    shareVirtualWriterList(s, store, rwReaderGroup);
  }
  addQueryConditionFilters(s, store, *rwReader);
  if (tarnwellRequestDepth != nullptr) *tarnwellRequestDepth = s.requestDepth;
  return store;
}
