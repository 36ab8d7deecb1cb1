#include "presentation/participant/participant_new.h"

#include <cstring>

#include "containers/active_database.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_pools.h"
#include "presentation/participant/participant_property_store.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/participant/topics/topic_waiters.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/participant/security_channel_write_event.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/pres_log.h"
#include "presentation/participant/topics/topic.h"
#include "types/type_object_factory.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *NEW = "PRESParticipant_new";
constexpr const char *DELETE = "PRESParticipant_delete";

const QEXLogMessage CREATE_WORKER_OBJECT_FAILURE = {QEXLog_makeId(QEXLog_MODULE_PRES, 2, 0x0A0),
                                                    "!create worker-specific object\n"};
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 2, 0x0A1), "!return buffer for %s\n"};

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// ---------------------------------------------------------------------------------------------
// The tables and the per-worker objects made after the pools, in creation order, each with its
// release. A release also removes a table that shutdown has not removed (a failed creation), and
// skips what was never made.

int createStringTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantStringTable t{};
  if (!PRESParticipantStringTable_create(&t, me->tableDatabase, me->tableEa, me->recordEa,
                                         &me->_property.stringTable.growth, me->_property.stringTable.hashBucketCount,
                                         worker)) {
    return 0;
  }
  me->stringTable = t.table;
  me->stringCursorPerWorker = t.cursorPerWorker;
  return 1;
}
void destroyStringTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->stringTable, &me->stringCursorPerWorker, 1, worker);
}

int createLocalTypeTable(PRESParticipant *me, REDAWorker *worker) {
  return PRESParticipant_createLocalTypeTable(&me->localTypeTable, &me->localTypeCursorPerWorker, me->tableDatabase,
                                              me->tableEa, &me->_property.localTypeTable.growth,
                                              me->_property.localTypeTable.hashBucketCount, worker);
}
void destroyLocalTypeTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->localTypeTable, &me->localTypeCursorPerWorker, 1, worker);
}

int createFlowControllerTable(PRESParticipant *me, REDAWorker *worker) {
  const PRESParticipantProperty &p = me->_property;
  return PRESParticipant_createFlowControllerTable(
      &me->flowControllerTable, &me->flowControllerCursorPerWorker, me->tableDatabase, me->tableEa,
      &p.flowControllerTable.growth, p.flowControllerTable.hashBucketCount, p.flowControllerUserObjectSize,
      p.flowControllerUserObjectAlignment, worker);
}
void destroyFlowControllerTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->flowControllerTable, &me->flowControllerCursorPerWorker, 1,
                               worker);
}

int createContentFilterTypeTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantFilterTypeTable t{};
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me);
  if (!PRESParticipantFilterTypeTable_create(&t, me->tableDatabase, me->tableEa, me->recordEa, &strings,
                                             &me->serviceList, &me->_property.contentFilterTypeTable.growth,
                                             me->_property.contentFilterTypeTable.hashBucketCount, worker)) {
    PRES_logError(SUB, NEW, &PRESLog_CREATE_TABLE_FAILURE_s, PRES_CONTENT_FILTER_TYPE_TABLE_NAME);
    return 0;
  }
  me->contentFilterTypeTable = t.table;
  me->contentFilterTypeCursorPerWorker = t.cursorPerWorker;
  return 1;
}
void destroyContentFilterTypeTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->contentFilterTypeTable, &me->contentFilterTypeCursorPerWorker, 1,
                               worker);
}

int createRemoteParticipantTable(PRESParticipant *me, REDAWorker *worker) {
  if (!PRESParticipant_createRemoteParticipantTable(me, worker)) return 0;
  REDAInlineList_init(&me->ignoredEntityList);
  REDAInlineList_init(&me->deniedEntityList);
  return 1;
}

int createTopicSemaphoreTable(PRESParticipant *me, REDAWorker *worker) {
  return PRESParticipant_createTopicSemaphoreTable(&me->topicSemaphoreTable, &me->topicSemaphoreCursorPerWorker,
                                                   me->tableDatabase, me->recordEa,
                                                   &me->_property.localTopicTable.growth, worker);
}
void destroyTopicSemaphoreTable(PRESParticipant *me, REDAWorker *worker) {
  PRESParticipantTable_destroy(me->tableDatabase, &me->topicSemaphoreTable, &me->topicSemaphoreCursorPerWorker, 1,
                               worker);
}

int createSemaphorePerWorker(PRESParticipant *me, REDAWorker *) {
  me->semaphorePerWorker = PRESParticipant_createTopicSemaphorePerWorker(me->workerFactory);
  if (me->semaphorePerWorker == nullptr) {
    PRES_logError(SUB, NEW, &CREATE_WORKER_OBJECT_FAILURE);
    return 0;
  }
  return 1;
}
void destroySemaphorePerWorker(PRESParticipant *me, REDAWorker *worker) {
  if (me->semaphorePerWorker == nullptr) return;
  REDAWorkerFactory_destroyObjectPerWorker(me->workerFactory, me->semaphorePerWorker, worker);
  me->semaphorePerWorker = nullptr;
}

int registerDefaultFilter(PRESParticipant *me, REDAWorker *worker) {
  if (!PRESContentFilteredTopic_registerDefaultFilter(me, worker)) {
    PRES_logError(SUB, NEW, &CREATE_WORKER_OBJECT_FAILURE);
    return 0;
  }
  return 1;
}
void nothingToRelease(PRESParticipant *, REDAWorker *) {}  // the record goes with its table

int createLivelinessMutex(PRESParticipant *me, REDAWorker *) {
  me->lastLivelinessUpdateMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->lastLivelinessUpdateMutex == nullptr) {
    PRES_logError(SUB, NEW, &PRESLog_CREATE_FAILURE_s, "Semaphore");
    return 0;
  }
  return 1;
}
void destroyLivelinessMutex(PRESParticipant *me, REDAWorker *) {
  if (me->lastLivelinessUpdateMutex == nullptr) return;
  QEXOsapiSemaphore_delete(me->lastLivelinessUpdateMutex);
  me->lastLivelinessUpdateMutex = nullptr;
}

int createIgnoreTables(PRESParticipant *me, REDAWorker *worker) {
  return PRESParticipant_createIgnoreTables(me, worker);
}
int createLocatorRemoteParticipantTable(PRESParticipant *me, REDAWorker *worker) {
  return PRESParticipant_createLocatorRemoteParticipantTable(me, worker);
}
// The four tables about other participants go together.
void destroyRemoteTables(PRESParticipant *me, REDAWorker *worker) { PRESParticipant_destroyRemoteTables(me, worker); }

struct Step {
  int (*create)(PRESParticipant *me, REDAWorker *worker);
  void (*destroy)(PRESParticipant *me, REDAWorker *worker);
};

// Creation order. Deletion runs the releases in the reverse order, so every piece is released
// while what it was made from still exists.
constexpr Step STEPS[] = {
    {&createStringTable, &destroyStringTable},
    {&PRESParticipant_createTypeObjectTable, &PRESParticipant_destroyTypeObjectTable},
    {&createLocalTypeTable, &destroyLocalTypeTable},
    {&PRESParticipant_createLocalTopicTable, &PRESParticipant_destroyLocalTopicTable},
    {&createFlowControllerTable, &destroyFlowControllerTable},
    {&PRESParticipant_createContentFilteredTopicTable, &PRESParticipant_destroyContentFilteredTopicTable},
    {&createContentFilterTypeTable, &destroyContentFilterTypeTable},
    {&PRESParticipant_createContentFilteredGroupTable, &PRESParticipant_destroyContentFilteredGroupTable},
    {&PRESParticipant_createTopicTypeTable, &PRESParticipant_destroyTopicTypeTable},
    {&createRemoteParticipantTable, &destroyRemoteTables},
    {&createIgnoreTables, &destroyRemoteTables},
    {&createTopicSemaphoreTable, &destroyTopicSemaphoreTable},
    {&createSemaphorePerWorker, &destroySemaphorePerWorker},
    {&registerDefaultFilter, &nothingToRelease},
    {&createLivelinessMutex, &destroyLivelinessMutex},
    {&createLocatorRemoteParticipantTable, &destroyRemoteTables},
};
constexpr int STEP_COUNT = static_cast<int>(sizeof STEPS / sizeof STEPS[0]);

// ---------------------------------------------------------------------------------------------

int deletePoolUnlessKept(REDAFastBufferPool **pool, bool keep) {
  if (*pool == nullptr) return 1;
  if (keep) return 0;
  REDAFastBufferPool_delete(*pool);
  *pool = nullptr;
  return 1;
}

// Deletes the receive facade: 1 when it went (or there was none); 0 when it refused, after
// logging, and the facade stays for a later deletion. A threaded facade that nothing has shut down
// (creation failed after making it) is shut down first: its threads end here.
int deleteFacade(PRESParticipant *me, const char *method, REDAWorker *worker) {
  if (me->facade == nullptr) return 1;
  int deleted = 0;
  if (me->_property.isPassive) {
    deleted = COMMENDPassiveFacade_delete(static_cast<COMMENDPassiveFacade *>(me->facade), worker);
  } else {
    auto *facade = static_cast<COMMENDActiveFacade *>(me->facade);
    const int32_t state = facade->state.load(std::memory_order_acquire);
    const bool running = state == COMMEND_ACTIVE_FACADE_STATE_CREATING ||
                         state == COMMEND_ACTIVE_FACADE_STATE_RUNNING || state == COMMEND_ACTIVE_FACADE_STATE_WOKEN;
    deleted = (!running || (COMMENDActiveFacade_preShutdownWakeup(facade, worker) &&
                            COMMENDActiveFacade_shutdown(facade, worker))) &&
              COMMENDActiveFacade_delete(facade, worker);
  }
  if (!deleted) {
    PRES_logError(SUB, method, &PRESLog_DELETE_FAILURE_s, "facade");
    return 0;
  }
  me->facade = nullptr;
  return 1;
}

void freeSerializedData(PRESParticipantSerializedData *d) {
  if (d->pointer != nullptr) QEXOsapiHeap_freeBufferAligned(d->pointer);  // grown by the serialization
  *d = PRESParticipantSerializedData{};
}

// Releases what the participant holds, in the order of deletion, skipping what was never made, and
// nulls each member as it goes, so that a release that stopped can be repeated. 1 when everything
// went (the record is then freed); 0 when the facade refused its deletion or a buffer could not be
// given back: the facade, or that buffer's pool, and the record stay, everything else is gone.
int releaseParticipant(PRESParticipant *me, int stepsMade, const char *method, REDAWorker *worker) {
  if (me->remoteParticipantPurgeListener != nullptr) {
    PRESRemoteParticipantPurgeListener_finalize(me->remoteParticipantPurgeListener);
    me->remoteParticipantPurgeListener = nullptr;
  }
  // The facade's threads end here: nothing reads the service list or the tables afterwards.
  int ok = deleteFacade(me, method, worker);
  // The tables that shutdown removed give their records back now, while the pools, the factory and
  // the security records their finalizers release into still exist: left to the database's cleanup
  // thread, they could be finalized after the participant is gone.
  if (me->tableDatabase != nullptr &&
      me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_DESTROYED) {
    int canBeDeleted = 0;
    REDADatabase_cleanup(me->tableDatabase, &canBeDeleted, worker);
  }
  if (!PRESParticipant_returnPropertyBuffers(me, method)) ok = 0;
  const PRESParticipantParameter &d = me->_property.parameter;
  // The crypto handle nodes of remote participants return to their pool before it goes.
  if (PRESParticipant_releaseLocalSecurity(me)) {
    me->_security.forwarder = nullptr;  // a repeated deletion gives nothing back twice
  } else {
    ok = 0;
  }
  deletePoolUnlessKept(&me->userDataPool, d.userData._buffer != nullptr);
  deletePoolUnlessKept(&me->topicDataPool, false);
  deletePoolUnlessKept(&me->propertyListPool, d.properties._buffer != nullptr);
  deletePoolUnlessKept(&me->participantNamePool,
                       d.participantName.name != nullptr || d.participantName.roleName != nullptr);
  deletePoolUnlessKept(&me->transportInfoPool, d.transportInfo._buffer != nullptr);
  deletePoolUnlessKept(&me->sampleHashPool, false);
  deletePoolUnlessKept(&me->contentFilterPropertyPool, false);
  if (me->typeObjectFactory != nullptr) {
    QEXCdrTypeObjectFactory_delete(me->typeObjectFactory);
    me->typeObjectFactory = nullptr;
  }
  if (me->typeObjectSerializationBuffer != nullptr) {
    QEXOsapiHeap_freeArray(me->typeObjectSerializationBuffer);
    me->typeObjectSerializationBuffer = nullptr;
  }
  if (me->tableDatabase != nullptr) {
    for (int i = stepsMade - 1; i >= 0; --i) STEPS[i].destroy(me, worker);
  }
  freeSerializedData(&me->serializedParticipantDataBE);
  freeSerializedData(&me->serializedParticipantDataLE);
  if (!ok) return 0;
  void *block = me;
  me->~PRESParticipant();
  QEXOsapiHeap_freeBufferAligned(block);
  return 1;
}

// Pools 1 to 10 with the TypeObject factory, each only when its condition holds.
int createPoolsAndFactory(PRESParticipant *me) {
  if (!PRESParticipant_createPools(me)) return 0;
  const PRESParticipantProperty &p = me->_property;
  if (p.typeObjectMaxDeserializedLength != 0) {
    REDAFastBufferPoolProperty poolProperty = {p.typeObjectTable.growth, 0, 0, 1};
    me->typeObjectFactory =
        QEXCdrTypeObjectFactory_new(p.typeObjectMaxSerializedLength, p.typeObjectMaxDeserializedLength,
                                    p.serializedTypeObjectDynamicAllocationThreshold,
                                    p.deserializedTypeObjectDynamicAllocationThreshold, &poolProperty);
    if (me->typeObjectFactory == nullptr) {
      PRES_logError(SUB, NEW, &PRESLog_CREATE_FAILURE_s, "typeObjectFactory");
      return 0;
    }
  }
  return 1;
}

}  // namespace

const char *const PRES_PARTICIPANT_TABLE_NAMES[14] = {"string",
                                                      "typeObject",
                                                      "localType",
                                                      "localTopic",
                                                      "flowController",
                                                      "contentFilteredTopic",
                                                      "contentFilterType",
                                                      "contentFilteredGroup",
                                                      "topicType",
                                                      "remoteParticipant",
                                                      "ignoredEntity",
                                                      "ignoredLocator",
                                                      "topicSemaphore",
                                                      "locatorRemoteParticipant"};

void PRESRemoteParticipantPurgeListener_finalize(PRESRemoteParticipantPurgeListener *listener) {
  PRESRemoteParticipantPurgeListener_delete(listener);
}

int PRESParticipant_returnPropertyBuffers(PRESParticipant *me, const char *method) {
  PRESParticipantParameter &d = me->_property.parameter;
  int ok = 1;
  if (d.userData._buffer != nullptr && !PRESParticipant_returnBufferFromSequenceOctet(&d.userData, me->userDataPool)) {
    PRES_logError(SUB, method, &RETURN_BUFFER_FAILURE_s, "Participant");
    ok = 0;
  }
  if (d.properties._buffer != nullptr &&
      !PRESParticipant_returnBufferFromSequenceProperty(&d.properties, me->propertyListPool)) {
    PRES_logError(SUB, method, &RETURN_BUFFER_FAILURE_s, "Participant");
    ok = 0;
  }
  for (char **name : {&d.participantName.name, &d.participantName.roleName}) {
    if (*name != nullptr && me->participantNamePool != nullptr) {
      REDAFastBufferPool_returnBuffer(me->participantNamePool, *name);
      *name = nullptr;
    }
  }
  if (d.transportInfo._buffer != nullptr &&
      !PRESParticipant_returnBufferFromSequenceTransportInfo(&d.transportInfo, me->transportInfoPool)) {
    PRES_logError(SUB, method, &RETURN_BUFFER_FAILURE_s, "Participant");
    ok = 0;
  }
  return ok;
}

PRESParticipant *PRESParticipant_new(
    const MIGRtpsGuid *guid, QEXNetioConfigurator *configuratorIn, REDAWorkerFactory *workerFactory, void *database,
    QEXClock *clock, QEXClock *timestampClock, REDAExclusiveArea *tableEa, REDAExclusiveArea *recordEa,
    COMMENDActiveFacadeThreadListener *threadListener, const PRESPsServiceEntityFinalizeListener *userObjectFinalizer,
    PRESParticipantProperty *property, const PRESParticipantListener *listener, PRESStatusKind mask,
    const PRESParticipantSecurity *security, QEXOsapiThreadFactory *receiveThreadFactory,
    QEXOsapiThreadFactory *eventThreadFactory, QEXOsapiThreadFactory *dispatcherThreadFactory, REDAWorker *worker) {
  PRES_precondition(SUB, NEW,
                    guid == nullptr || configuratorIn == nullptr || database == nullptr || clock == nullptr ||
                        timestampClock == nullptr || tableEa == nullptr || recordEa == nullptr || worker == nullptr ||
                        workerFactory == nullptr,
                    "guid == ((void *)0) || configuratorIn == ((void *)0) || database == ((void *)0) || clock == "
                    "((void *)0) || timestampClock == ((void *)0) || tableEa == ((void *)0) || recordEa == ((void "
                    "*)0) || worker == ((void *)0) || workerFactory == ((void *)0)",
                    return nullptr);
  PRES_precondition(SUB, NEW,
                    (mask & PRES_INCONSISTENT_TOPIC_STATUS) != 0 && listener != nullptr &&
                        listener->topicListener.onInconsistentTopic == nullptr,
                    "(mask & (PRESStatusKind)(0x0001 << 0)) != 0 && listener != ((void *)0) && "
                    "listener->topicListener.onInconsistentTopic == ((void *)0)",
                    return nullptr);
  PRESParticipantProperty defaultProperty;
  if (property == nullptr) {
    PRESParticipantProperty_getDefault(&defaultProperty);
    property = &defaultProperty;
  }
  const int32_t userObjectSize = property->participantUserObjectSize;
  const int32_t userObjectAlignment = property->participantUserObjectAlignment;
  PRES_precondition(SUB, NEW, userObjectSize > 0 && !isPowerOfTwo(userObjectAlignment),
                    "participantUserObjectAlignment is not a power of two", return nullptr);

  // The record, followed by the user object at the record's size rounded up to its alignment.
  size_t size = sizeof(PRESParticipant);
  size_t userObjectOffset = 0;
  int alignment = 8;
  if (userObjectSize > 0) {
    const size_t a = static_cast<size_t>(userObjectAlignment);
    userObjectOffset = (size + a - 1) / a * a;
    size = userObjectOffset + static_cast<size_t>(userObjectSize);
    if (userObjectAlignment > 8) alignment = userObjectAlignment;
  }
  void *block = nullptr;
  if (QEXOsapiHeap_allocateBufferAligned(&block, size, alignment, "struct PRESParticipant") == nullptr) {
    PRES_logError(SUB, NEW, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(PRESParticipant)));
    return nullptr;
  }
  PRESParticipant *me = new (block) PRESParticipant();
  int stepsMade = 0;
  bool ok = false;

  do {
    REDAInlineList_init(&me->_securityState.remoteInterceptorHandleList);
    if (property->securityEnabled) {
      if (!PRESParticipant_checkSecurityForwarder(security, NEW)) break;
      me->_security = *security;
    }
    // The pools are sized by the record's copy of the property.
    PRESParticipant_storeImmutableProperty(me, property);
    if (!createPoolsAndFactory(me)) break;

    me->_parent.guid = *guid;
    me->_parent.participant = me;
    me->_parent.userObject = userObjectSize > 0 ? static_cast<char *>(block) + userObjectOffset : nullptr;
    PRESStatusCondition_initialize(&me->_parent.statusCondition, tableEa, worker);
    me->_property.parameter.peerHostEpoch = 0;

    if (property->transportInfoListMaxLength > 0 && me->_property.parameter.transportInfo._buffer == nullptr &&
        !PRESParticipant_getBufferForSequenceTransportInfo(
            property->transportInfoListMaxLength, &me->_property.parameter.transportInfo, me->transportInfoPool)) {
      PRES_logError(SUB, NEW, &PRESLog_GET_BUFFER_FAILURE_s, "Participant");
      break;
    }
    if (!PRESParticipant_storeMutableProperty(me, nullptr, property)) {
      PRES_logError(SUB, NEW, &PRESLog_CREATE_FAILURE_s, "participant property");
      break;
    }

    me->remoteParticipantPurgeListener = PRESRemoteParticipantPurgeListener_initialize(me);
    if (me->remoteParticipantPurgeListener == nullptr) {
      PRES_logError(SUB, NEW, &PRESLog_CREATE_FAILURE_s, "remote participant purge listener");
      break;
    }

    // The facade gets its own copy of the facade property with the corruption duration of the
    // participant properties: neither the caller's property nor the default one changes.
    COMMENDActiveFacadeProperty facadeProperty = property->facadeProperty;
    PRESSequenceProperty_getInt(&property->parameter.properties, &facadeProperty.generatorProperty.corruptionDuration,
                                "dds.participant.protocol.rtps_corruption_duration");

    me->listenerMask.store(mask, std::memory_order_relaxed);
    me->listener.store(listener, std::memory_order_relaxed);
    me->clock = clock;
    me->tableEa = tableEa;
    me->recordEa = recordEa;
    if (userObjectFinalizer != nullptr) me->userObjectFinalizer = *userObjectFinalizer;
    REDAInlineList_init(&me->serviceList);
    me->livelinessRate = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    me->secureLivelinessRate = me->livelinessRate;
    me->lastLivelinessUpdate = {0, 0};
    me->workerFactory = workerFactory;
    me->database = database;

    me->tableDatabase = property->isPassive ? static_cast<REDADatabase *>(database)
                                            : static_cast<QEXEventActiveDatabase *>(database)->database;
    if (me->tableDatabase == nullptr) {
      PRES_logError(SUB, NEW, &PRESLog_CREATE_FAILURE_s, "db");
      break;
    }
    me->preShutdownDone = 0;
    if (property->isPassive) {
      me->facade = COMMENDPassiveFacade_new(workerFactory, me->tableDatabase, tableEa, clock, timestampClock,
                                            &facadeProperty, configuratorIn, worker);
    } else {
      me->facade = COMMENDActiveFacade_new(workerFactory, static_cast<QEXEventActiveDatabase *>(database), tableEa,
                                           clock, timestampClock, threadListener, &facadeProperty, configuratorIn,
                                           receiveThreadFactory, eventThreadFactory, dispatcherThreadFactory, worker);
    }
    if (me->facade == nullptr) {
      PRES_logError(SUB, NEW, &PRESLog_CREATE_FAILURE_s, "facade");
      break;
    }
    me->eventThreadFactory = eventThreadFactory;

    me->invokeInconsistentTopicListener = {{&PRESParticipant_onInvokeInconsistentTopicListenerEvent}, me};
    me->notifyInconsistentTopicListener = {{&PRESParticipant_notifyInconsistentTopicListenerEvent}, me};
    me->securityChannelWriteListener = {{&PRESParticipant_onSecurityChannelWriteEvent}, me};
    me->checkAuthenticationInProgressListener = {{&PRESParticipant_onCheckAuthenticationInProgressListenerEvent}, me};
    me->flushDroppedInputListener = {{&PRESParticipant_onFlushDroppedInputEvent}, me};

    int32_t seconds = 60;
    PRESSequenceProperty_getInt(&property->parameter.properties, &seconds,
                                "dds.participant.trust_plugins.authentication_timeout.sec");
    me->authenticationTimeout = {seconds, 0};
    seconds = 5;
    PRESSequenceProperty_getInt(&property->parameter.properties, &seconds,
                                "dds.participant.trust_plugins.authentication_request_delay.sec");
    me->authenticationRequestDelay = {seconds, 0};

    for (; stepsMade < STEP_COUNT; ++stepsMade) {
      if (!STEPS[stepsMade].create(me, worker)) break;
    }
    if (stepsMade < STEP_COUNT) break;

    me->postEnabled.store(0);
    me->_interParticipantChannel.store(nullptr);
    me->_locatorPingChannel.store(nullptr);
    me->serializedParticipantDataBE = {};
    me->serializedParticipantDataLE = {};
    int stateless = 0;
    if (property->securityEnabled) {
      PRESSequenceProperty_getBoolean(&property->parameter.properties, &stateless,
                                      "dds.participant.discovery_config.use_stateless_participant_discovery_reader");
    }
    me->useStatelessParticipantDiscoveryReader = stateless;
    me->sessionNonce = PRESParticipant_drawSessionNonce();
    if (me->sessionNonce == 0) break;  // logged by the draw
    me->sessionEpoch.store(0);
    me->_parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
    ok = true;
  } while (false);

  if (ok) return me;
  releaseParticipant(me, stepsMade, NEW, worker);
  return nullptr;
}

int PRESParticipant_delete(PRESParticipant *me, int *failReason, REDAWorker *worker) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, DELETE, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, DELETE, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, DELETE, me->_parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_DESTROYED,
                    "!((me->_parent).state == PRES_ENTITY_STATE_DESTROYED)", return 0);
  // The counts of dropped peer input still held are written before the participant goes.
  PRESParticipant_flushDroppedInput(me, 1);
  if (!releaseParticipant(me, STEP_COUNT, DELETE, worker)) return 0;
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}
