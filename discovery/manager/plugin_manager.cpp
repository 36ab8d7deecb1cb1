// The discovery plug-in manager: its property, record, creation, registrations, the discovery
// forwarder, shutdown and deletion, and the orders and hashes of its tables.
#include "discovery/manager/plugin_manager.h"

#include <cstring>
#include <new>

#include "containers/ordered_data_type.h"
#include "discovery/disc_log.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/plugin_events.h"
#include "platform/heap.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DISC;
constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;

int32_t compareOctets(const void *left, const void *right, size_t size) {
  const int c = memcmp(left, right, size);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The first 32-bit word of a key as an unsigned number modulo the bucket count: a signed word
// would give a negative bucket for a host id of 0x80000000 and above.
int bucketOf(uint64_t word, int32_t bucketCount) {
  if (bucketCount <= 0) return 0;
  return static_cast<int>(word % static_cast<uint64_t>(bucketCount));
}

// The read-only area of a remote participant's record, compared word by word.
int32_t compareRemoteParticipantRO(const void *left, const void *right) {
  const auto *l = static_cast<const DISCRemoteParticipantRO *>(left);
  const auto *r = static_cast<const DISCRemoteParticipantRO *>(right);
  for (size_t i = 0; i < sizeof l->value / sizeof l->value[0]; ++i) {
    const auto a = static_cast<uint32_t>(l->value[i]);
    const auto b = static_cast<uint32_t>(r->value[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

template <typename T>
REDAOrderedDataType dataType(REDAOrderedDataTypeCompareFunction compare,
                             REDAOrderedDataTypePrintFunction print = nullptr) {
  return {static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)), compare, print};
}

// One table with its cursors per worker; false after the logged failure, with nothing of it left.
bool createTable(DISCPluginManager *me, REDAWeakReference *table, REDACursorPerWorker **cursors, int cursorCount,
                 const char *name, const REDAOrderedDataType *key, const REDAOrderedDataType *readOnlyArea,
                 const REDAOrderedDataType *readWriteArea, REDAHashFunction hash, int32_t bucketCount,
                 REDARecordFinalizeFunction finalize, const REDAFastBufferPoolGrowthProperty *growth,
                 const char *method, REDAWorker *worker) {
  const REDAHashDefinition hashDefinition = {hash, bucketCount};
  if (!REDADatabase_createTable(me->database, table, name, key, readOnlyArea, readWriteArea, &hashDefinition,
                                me->tableEA, nullptr, nullptr, finalize, finalize != nullptr ? me : nullptr, growth,
                                nullptr, worker)) {
    DISC_logError(SUB, method, &DISCLog_CREATE_TABLE_FAILURE_s, name);
    REDAWeakReference_setInvalid(table);
    return false;
  }
  for (int i = 0; i < cursorCount; ++i) {
    cursors[i] = REDADatabase_createCursorPerWorker(me->database, table);
    if (cursors[i] == nullptr) {
      DISC_logError(SUB, method, &DISCLog_CREATE_WORKER_OBJECT_FAILURE);
      PRESParticipantTable_destroy(me->database, table, cursors, cursorCount, worker);
      REDAWeakReference_setInvalid(table);
      return false;
    }
  }
  return true;
}

bool createTables(DISCPluginManager *me, const char *method, REDAWorker *worker) {
  const DISCPluginManagerProperty &p = me->property;
  const REDAOrderedDataType guidKey =
      dataType<MIGRtpsGuid>(&REDAOrderedDataType_compareQuadUInt, &REDAOrderedDataType_printQuadUInt);
  const REDAOrderedDataType participantRO = dataType<DISCRemoteParticipantRO>(&compareRemoteParticipantRO);
  const REDAOrderedDataType participantRW = dataType<DISCRemoteParticipantRW>(&DISCRemoteParticipantRW_compare);
  const REDAOrderedDataType endpointRO = dataType<DISCRemoteEndpointRO>(&DISCRemoteEndpointRO_compare);
  const REDAOrderedDataType endpointRW = dataType<DISCRemoteEndpointRW>(&DISCRemoteEndpointRW_compare);
  const REDAOrderedDataType cookieKey = dataType<DISCCookieKey>(&DISCCookieKey_compare);
  const REDAOrderedDataType cookieRW = dataType<DISCCookieRW>(&DISCCookieRW_compare);
  return createTable(me, &me->remoteParticipantTable, me->remoteParticipantCursorPerWorker, 2,
                     DISC_REMOTE_PARTICIPANT_TABLE_NAME, &guidKey, &participantRO, &participantRW,
                     &DISCPluginManager_hashGuid, p.remoteParticipantHashBuckets, &DISCRemoteParticipantRW_finalize,
                     &p.remoteParticipantAllocation, method, worker) &&
         createTable(me, &me->remoteWriterTable, &me->remoteWriterCursorPerWorker, 1, DISC_REMOTE_WRITER_TABLE_NAME,
                     &guidKey, &endpointRO, &endpointRW, &DISCPluginManager_hashGuid, p.remoteWriterHashBuckets,
                     nullptr, &p.remoteWriterAllocation, method, worker) &&
         createTable(me, &me->remoteReaderTable, &me->remoteReaderCursorPerWorker, 1, DISC_REMOTE_READER_TABLE_NAME,
                     &guidKey, &endpointRO, &endpointRW, &DISCPluginManager_hashGuid, p.remoteReaderHashBuckets,
                     nullptr, &p.remoteReaderAllocation, method, worker) &&
         createTable(me, &me->cookieTable, me->cookieCursorPerWorker, 2, DISC_COOKIE_TABLE_NAME, &cookieKey, nullptr,
                     &cookieRW, &DISCPluginManager_hashCookieKey, p.cookieHashBuckets, &DISCCookieRW_finalize,
                     &p.cookieAllocation, method, worker);
}

REDAFastBufferPool *createPool(int32_t size, const REDAFastBufferPoolGrowthProperty &growth, const char *name,
                               const char *method) {
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  property.growth = growth;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(size, 4, &property);
  if (pool == nullptr) DISC_logError(SUB, method, &QEX_LOG_CREATION_FAILURE_s, name);
  return pool;
}

// The participant-data pools in which remote-participant records keep their copies, with the
// participant's own limits; their growth is the remote-participant table's.
bool createParticipantDataPools(DISCPluginManager *me, const char *method, REDAWorker *worker) {
  auto *property = new (std::nothrow) PRESParticipantProperty();
  if (property == nullptr || !PRESParticipant_getProperty(me->_participant, property, worker)) {
    delete property;
    DISC_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "participant property");
    return false;
  }
  DISCBuiltinTopicParticipantDataPool &pool = me->participantDataPool;
  pool.propertyListMaxLength = property->participantPropertyListMaxLength;
  pool.propertyStringMaxLength = property->participantPropertyStringMaxLength;
  pool.userDataMaxLength = property->participantUserDataMaxLength;
  pool.transportInfoListMaxLength = property->transportInfoListMaxLength;
  delete property;
  REDAFastBufferPoolProperty growth = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  growth.growth = me->property.remoteParticipantAllocation;
  me->participantDataPoolMade = 1;
  if (!DISCBuiltinTopicParticipantDataPool_initializePools(&pool, &growth)) {
    DISC_logError(SUB, method, &QEX_LOG_INIT_FAILURE_s, "buffer pools");
    return false;
  }
  return true;
}

void fillListeners(DISCPluginManager *me) {
  PRESLocalParticipantConfigListener &l = me->localParticipantConfigListener;
  l.onAfterLocalParticipantEnabled = &DISCPluginManager_onAfterLocalParticipantEnabled;
  l.onAfterLocalParticipantPropertyChanged = &DISCPluginManager_onAfterLocalParticipantPropertyChanged;
  l.onBeforeLocalParticipantDeleted = &DISCPluginManager_onBeforeLocalParticipantDeleted;
  l.onAfterLocalParticipantDeleted = &DISCPluginManager_onAfterLocalParticipantDeleted;
  l.onBeforeRemoteParticipantIgnored = &DISCPluginManager_onBeforeRemoteParticipantIgnored;
  l.onBeforeRemoteParticipantRemoved = &DISCPluginManager_onBeforeRemoteParticipantRemoved;
  l.onAfterRemoteParticipantAuthenticated = &DISCPluginManager_onAfterRemoteParticipantAuthenticated;
  l.listenerData = me;
  for (DISCPluginManagerLocalEndpointConfigListener &e : me->localEndpointConfigListener) {
    e.listener.onAfterLocalEndpointEnabled = &DISCPluginManager_onAfterLocalEndpointEnabled;
    e.listener.onAfterLocalEndpointPropertyChanged = &DISCPluginManager_onAfterLocalEndpointPropertyChanged;
    e.listener.onAfterLocalEndpointDestruction = &DISCPluginManager_onAfterLocalEndpointDestruction;
    e.manager = me;
    e.pluginCount = 0;
  }
}

// The service's record as the participant's setter takes it (the service calls it through its
// own record type, which this record starts with).
PRESLocalEndpointConfigListener *asParticipantListener(DISCPluginManagerLocalEndpointConfigListener *listener) {
  return reinterpret_cast<PRESLocalEndpointConfigListener *>(&listener->listener);
}

// Fills the next plug-in record of a kind.
void fillPluginBase(DISCPluginManager *me, DISCPluginBase *base, int32_t index, DISCCookieValueCompareFunction compare,
                    const QEXEventGeneratorListenerStorage *storage) {
  base->manager = me;
  base->index = index;
  base->listenerStorage = *storage;
  base->compareCookieValue = compare;
  base->userData = nullptr;
}

// False (logged) when the kind has all its plug-ins.
bool hasRoom(int32_t count, const char *countName, const char *method) {
  if (count < DISC_PLUGIN_MANAGER_MAX_PLUGINS) return true;
  DISC_logError(SUB, method, &DISCLog_EXCEEDED_MAXIMUM_COUNT_sd, countName, DISC_PLUGIN_MANAGER_MAX_PLUGINS);
  return false;
}

bool isDisabled(const DISCPluginManager *me, const char *method) {
  if (me->disabled.load(std::memory_order_acquire) == 0) return false;
  DISC_logWarning(SUB, method, &DISCLog_PLUGIN_MANAGER_DISABLED);
  return true;
}

bool enterTableArea(DISCPluginManager *me, const char *method, REDAWorker *worker) {
  return REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEA, DISCLog_g_module, SUB, method);
}
void leaveTableArea(DISCPluginManager *me, const char *method, REDAWorker *worker) {
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEA, DISCLog_g_module, SUB, method);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------
const QEXLogMessage DISCLog_PLUGIN_MANAGER_DISABLED = {QEXLog_makeId(M, 1, 0x000),
                                                       "Plugin manager already disabled, call has no effect\n"};
const QEXLogMessage DISCLog_EXCEEDED_MAXIMUM_COUNT_sd = {QEXLog_makeId(M, 1, 0x001),
                                                         "%s exceeded maximum count %d\n"};
const QEXLogMessage DISCLog_BUILTIN_TOPIC_ALREADY_REGISTERED = {QEXLog_makeId(M, 1, 0x002),
                                                                "builtin topic already registered\n"};
const QEXLogMessage DISCLog_CREATE_TABLE_FAILURE_s = {QEXLog_makeId(M, 1, 0x003), "!create table %s\n"};
const QEXLogMessage DISCLog_CREATE_WORKER_OBJECT_FAILURE = {QEXLog_makeId(M, 1, 0x004),
                                                            "!create worker-specific object\n"};
const QEXLogMessage DISCLog_START_CURSOR_FAILURE_s = {QEXLog_makeId(M, 1, 0x005), "!start %s\n"};
const QEXLogMessage DISCLog_LOCK_TABLE_FAILURE_s = {QEXLog_makeId(M, 1, 0x006), "!lock %s\n"};
const QEXLogMessage DISCLog_REMOVE_TABLE_FAILURE_s = {QEXLog_makeId(M, 1, 0x007), "!remove table %s\n"};
const QEXLogMessage DISCLog_MODIFY_FAILURE_s = {QEXLog_makeId(M, 1, 0x008), "!modify %s\n"};
const QEXLogMessage DISCLog_GOTO_WR_FAILURE_s = {QEXLog_makeId(M, 1, 0x009), "!goto WR %s\n"};
const QEXLogMessage DISCLog_REMOVE_RECORD_FAILURE_s = {QEXLog_makeId(M, 1, 0x00A), "!remove record %s\n"};
const QEXLogMessage DISCLog_BAD_PARAMETER_s = {QEXLog_makeId(M, 1, 0x00B), "bad parameter %s\n"};
const QEXLogMessage DISCLog_SET_LOCAL_PARTICIPANT_CONFIG_LISTENER_FAILURE = {
    QEXLog_makeId(M, 1, 0x00C), "!set local participant config listener\n"};
const QEXLogMessage DISCLog_SET_PARTICIPANT_DISCOVERY_FORWARDER_FAILURE = {
    QEXLog_makeId(M, 1, 0x00D), "!set participant discovery forwarder\n"};
const QEXLogMessage DISCLog_SET_LOCAL_ENDPOINT_CONFIG_LISTENER_FAILURE = {QEXLog_makeId(M, 1, 0x00E),
                                                                          "!set local endpoint config listener\n"};

// ---------------------------------------------------------------------------------------------
// Property
// ---------------------------------------------------------------------------------------------
const DISCPluginManagerProperty DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT = {
    {0, 0, 0},                                                      // participantGuidPrefix
    0,                                                              // domainId
    -1,                                                             // endpointPluginRedundancyLevel
    {128, -1, -1},                                                  // cookieEntityAllocation
    {16, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT, -1},  // remoteParticipantAllocation
    16,                                                             // remoteParticipantHashBuckets
    {64, DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT, -1},     // remoteWriterAllocation
    64,                                                             // remoteWriterHashBuckets
    {64, DISC_PLUGIN_MANAGER_REMOTE_ENDPOINT_MAX_DEFAULT, -1},     // remoteReaderAllocation
    64,                                                             // remoteReaderHashBuckets
    {16, -1, -1},                                                   // cookieAllocation
    -1,                                                             // cookieHashBuckets
    1,                                                              // ignoreForeignDomainParticipants
    1,                                                              // enableEndpointDiscovery
    256,                                                            // pluginManagerLimit
};

void DISCPluginManagerProperty_getDefault(DISCPluginManagerProperty *property) {
  if (property != nullptr) *property = DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT;
}

// ---------------------------------------------------------------------------------------------
// Cursors
// ---------------------------------------------------------------------------------------------
REDACursor *DISCPluginManager_startCursor(REDACursorPerWorker *cursorPerWorker, const char *tableName, int lock,
                                          const char *method, REDAWorker *worker) {
  auto *cursor = cursorPerWorker == nullptr
                     ? nullptr
                     : static_cast<REDACursor *>(REDAWorker_assertObject(worker, cursorPerWorker->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    DISC_logError(SUB, method, &DISCLog_START_CURSOR_FAILURE_s, tableName);
    return nullptr;
  }
  if (lock && !REDACursor_lockTable(cursor, nullptr)) {
    DISC_logError(SUB, method, &DISCLog_LOCK_TABLE_FAILURE_s, tableName);
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------
DISCPluginManager *DISCPluginManager_new(PRESParticipant *participant, REDADatabase *database,
                                         REDAExclusiveArea *tableEA, REDAExclusiveArea *recordEA,
                                         const DISCPluginManagerProperty *property, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_new";
  DISC_precondition(SUB, METHOD,
                    participant == nullptr || database == nullptr || tableEA == nullptr || recordEA == nullptr ||
                        property == nullptr || worker == nullptr,
                    "participant == NULL || database == NULL || tableEA == NULL || recordEA == NULL || "
                    "property == NULL || worker == NULL",
                    return nullptr);
  DISC_precondition(SUB, METHOD, PRESParticipant_isEnabled(participant), "PRESParticipant_isEnabled(participant)",
                    return nullptr);
  DISCPluginManager *block = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&block, "struct DISCPluginManager", DISCLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  DISCPluginManager *me = new (block) DISCPluginManager();
  me->remoteParticipantCounter = 0;
  me->property = *property;
  me->_participant = participant;
  me->facade = PRESParticipant_getFacade(participant);
  me->database = database;
  me->tableEA = tableEA;
  me->recordEA = recordEA;
  me->disabled.store(0, std::memory_order_relaxed);
  me->_numPdpPlugins = 0;
  me->_numEdpPlugins = 0;
  me->builtinEndpointMask = 0;
  for (REDAWeakReference *table :
       {&me->remoteParticipantTable, &me->remoteWriterTable, &me->remoteReaderTable, &me->cookieTable}) {
    REDAWeakReference_setInvalid(table);
  }

  bool ok = (me->_cookieAssertedEntitiesPool =
                 createPool(static_cast<int32_t>(sizeof(DISCCookieAssertedEntity)), me->property.cookieEntityAllocation,
                            "_cookieAssertedEntitiesPool", METHOD)) != nullptr &&
            (me->_cookieRemovalEntitiesPool =
                 createPool(static_cast<int32_t>(sizeof(DISCCookieAssertedEntity)), me->property.cookieEntityAllocation,
                            "_cookieRemovalEntitiesPool", METHOD)) != nullptr &&
            (me->_cookieRemovalListsPool = createPool(static_cast<int32_t>(sizeof(REDAInlineList)),
                                                      me->property.cookieAllocation, "_cookieRemovalListsPool",
                                                      METHOD)) != nullptr;
  if (ok && me->property.enableEndpointDiscovery == 0) ok = createParticipantDataPools(me, METHOD, worker);
  if (ok) {
    fillListeners(me);
    if (!PRESParticipant_setLocalParticipantConfigListener(participant, &me->localParticipantConfigListener,
                                                           worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_SET_LOCAL_PARTICIPANT_CONFIG_LISTENER_FAILURE);
      ok = false;
    }
  }
  me->participantDiscoverySampleSignatureRequired = 0;
  me->receivedDiscoveryProtectionRequired = 0;
  if (ok && PRESParticipant_isAuthenticationEnabled(participant)) {
    me->discoveryForwarder.transformSampleToCdr = &DISCPluginManager_transformSampleToCdr;
    if (!PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(participant, &me->discoveryForwarder,
                                                                        worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_SET_PARTICIPANT_DISCOVERY_FORWARDER_FAILURE);
      ok = false;
    } else {
      me->participantDiscoverySampleSignatureRequired =
          PRESParticipant_isParticipantDiscoverySampleSignatureDisabled(participant) ? 0 : 1;
      me->receivedDiscoveryProtectionRequired =
          PRESParticipant_isReceivedDiscoveryProtectionDisabled(participant) ? 0 : 1;
    }
  }
  if (ok) ok = createTables(me, METHOD, worker);
  if (!ok) {
    DISCPluginManager_shutdown(me, worker);
    DISCPluginManager_delete(me, worker);
    return nullptr;
  }
  return me;
}

// ---------------------------------------------------------------------------------------------
// Registrations
// ---------------------------------------------------------------------------------------------
DISCParticipantDiscoveryPlugin *DISCPluginManager_registerParticipantDiscoveryPlugin(
    DISCPluginManager *me, DISCParticipantDiscoveryPluginPDFListener *listener,
    const QEXEventGeneratorListenerStorage *listenerStorage, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_registerParticipantDiscoveryPlugin";
  DISC_precondition(SUB, METHOD, me == nullptr || listener == nullptr || listenerStorage == nullptr,
                    "me == NULL || listener == NULL || listenerStorage == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, PRESParticipant_isEnabled(me->_participant),
                    "PRESParticipant_isEnabled(me->_participant)", return nullptr);
  if (isDisabled(me, METHOD)) return nullptr;
  if (!enterTableArea(me, METHOD, worker)) return nullptr;
  DISCParticipantDiscoveryPlugin *plugin = nullptr;
  if (hasRoom(me->_numPdpPlugins, "_numPdpPlugins", METHOD)) {
    plugin = &me->_pdpPlugins[me->_numPdpPlugins];
    fillPluginBase(me, &plugin->_parent, me->_numPdpPlugins, listener->compareCookieValue, listenerStorage);
    plugin->listener = listener;
    uint32_t bits = 0;
    if (listener->onBeforeLocalParticipantEnabled != nullptr) {
      listener->onBeforeLocalParticipantEnabled(listener, plugin, &bits, &plugin->_parent.listenerStorage, worker);
    }
    me->builtinEndpointMask |= bits;
    ++me->_numPdpPlugins;
  }
  leaveTableArea(me, METHOD, worker);
  return plugin;
}

DISCEndpointDiscoveryPlugin *DISCPluginManager_registerEndpointDiscoveryPlugin(
    DISCPluginManager *me, int32_t serviceId, DISCEndpointDiscoveryPluginPDFListener *listener,
    const QEXEventGeneratorListenerStorage *listenerStorage, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_registerEndpointDiscoveryPlugin";
  DISC_precondition(SUB, METHOD,
                    me == nullptr || listener == nullptr || serviceId < 0 || serviceId >= DISC_MAX_SERVICE_ID,
                    "me == NULL || listener == NULL || serviceId >= DISC_MAX_SERVICE_ID", return nullptr);
  DISC_precondition(SUB, METHOD, listenerStorage == nullptr, "listenerStorage == NULL", return nullptr);
  DISC_precondition(SUB, METHOD, PRESParticipant_isEnabled(me->_participant),
                    "PRESParticipant_isEnabled(me->_participant)", return nullptr);
  if (isDisabled(me, METHOD)) return nullptr;
  if (!enterTableArea(me, METHOD, worker)) return nullptr;
  DISCEndpointDiscoveryPlugin *plugin = nullptr;
  if (hasRoom(me->_numEdpPlugins, "_numEdpPlugins", METHOD)) {
    plugin = &me->_edpPlugins[me->_numEdpPlugins];
    fillPluginBase(me, &plugin->_parent, me->_numEdpPlugins, listener->compareCookieValue, listenerStorage);
    plugin->serviceId = serviceId;
    plugin->listener = listener;
    uint32_t bits = 0;
    if (listener->onBeforeLocalParticipantEnabled != nullptr) {
      listener->onBeforeLocalParticipantEnabled(listener, plugin, &bits, &plugin->_parent.listenerStorage, worker);
    }
    me->builtinEndpointMask |= bits;
    ++me->_numEdpPlugins;
    DISCPluginManagerLocalEndpointConfigListener &service = me->localEndpointConfigListener[serviceId];
    if (service.pluginCount == 0 &&
        !PRESParticipant_setLocalEndpointconfigListener(me->_participant, serviceId, asParticipantListener(&service),
                                                        worker)) {
      // The plug-in stays counted with its bits, and hears of no local endpoint.
      DISC_logError(SUB, METHOD, &DISCLog_SET_LOCAL_ENDPOINT_CONFIG_LISTENER_FAILURE);
      plugin = nullptr;
    } else {
      service.plugins[service.pluginCount++] = plugin;
    }
  }
  leaveTableArea(me, METHOD, worker);
  return plugin;
}

int DISCPluginManager_registerBuiltinTopic(DISCPluginManager *me, int32_t topicKind, PRESPsReader *reader,
                                           DISCBuiltinTopicTransformFunction transformFnc, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_registerBuiltinTopic";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISC_precondition(SUB, METHOD, reader == nullptr, "reader == NULL", return 0);
  DISC_precondition(SUB, METHOD, transformFnc == nullptr, "transformFnc == NULL", return 0);
  DISC_precondition(SUB, METHOD, topicKind < 0 || topicKind >= _DISC_BUILTIN_TOPIC_KIND,
                    "topicKind >= _DISC_BUILTIN_TOPIC_KIND", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  if (isDisabled(me, METHOD)) return 0;
  if (!enterTableArea(me, METHOD, worker)) return 0;
  DISCPluginManagerBuiltinTopic &entry = me->builtinTopics[topicKind];
  if (entry.reader != nullptr || entry.transformFnc != nullptr) {
    DISC_logError(SUB, METHOD, &DISCLog_BUILTIN_TOPIC_ALREADY_REGISTERED);
  } else {
    entry.reader = reader;
    entry.transformFnc = transformFnc;
  }
  leaveTableArea(me, METHOD, worker);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The discovery forwarder
// ---------------------------------------------------------------------------------------------
int DISCPluginManager_transformSampleToCdr(const char *channelTopicName, int32_t serviceId, const MIGRtpsGuid *guid,
                                           uint32_t *length, char *buffer, const PRESParticipantParameter *sample,
                                           int byteOrderFlag) {
  static const char *const METHOD = "DISCPluginManager_transformSampleToCdr";
  DISC_precondition(SUB, METHOD, channelTopicName == nullptr, "channelTopicName == NULL", return 0);
  DISC_precondition(SUB, METHOD, length == nullptr, "length == NULL", return 0);
  DISC_precondition(SUB, METHOD, sample == nullptr, "sample == NULL", return 0);
  if (strcmp(channelTopicName, "DISCParticipant") != 0) {
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unexpected channel topic name");
    return 0;
  }
  if (serviceId != DISC_PUBLISH_SUBSCRIBE_SERVICE_ID) {
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unexpected service-id");
    return 0;
  }
  return DISCBuiltinTopicParticipantDataPlugin_serializeToCdrBufferBigEndian(buffer, length, guid, sample,
                                                                             byteOrderFlag);
}

// ---------------------------------------------------------------------------------------------
// Shutdown and deletion
// ---------------------------------------------------------------------------------------------
int DISCPluginManager_shutdown(DISCPluginManager *me, REDAWorker *worker) {
  static const char *const METHOD = "DISCPluginManager_shutdown";
  if (me == nullptr) return 1;
  PRESParticipant_setParticipantBuiltinChannelDiscoveryForwarder(me->_participant, nullptr, worker);
  PRESParticipant_setLocalParticipantConfigListener(me->_participant, nullptr, worker);
  for (int32_t serviceId = 0; serviceId < DISC_MAX_SERVICE_ID; ++serviceId) {
    if (me->localEndpointConfigListener[serviceId].pluginCount > 0) {
      PRESParticipant_setLocalEndpointconfigListener(me->_participant, serviceId, nullptr, worker);
    }
  }
  struct Table {
    const char *name;
    REDACursorPerWorker *cursor;
  };
  const Table tables[] = {{DISC_REMOTE_PARTICIPANT_TABLE_NAME, me->remoteParticipantCursorPerWorker[0]},
                          {DISC_REMOTE_WRITER_TABLE_NAME, me->remoteWriterCursorPerWorker},
                          {DISC_REMOTE_READER_TABLE_NAME, me->remoteReaderCursorPerWorker},
                          {DISC_COOKIE_TABLE_NAME, me->cookieCursorPerWorker[0]}};
  for (const Table &t : tables) {
    if (t.cursor == nullptr) continue;
    REDACursor *cursor = DISCPluginManager_startCursor(t.cursor, t.name, 1, METHOD, worker);
    if (cursor == nullptr) {
      DISC_logError(SUB, METHOD, &DISCLog_REMOVE_TABLE_FAILURE_s, t.name);
      return 0;
    }
    // The finalizer of a cookie may run at the database's next cleanup, after the manager is
    // deleted: it must find nothing to give back.
    if (t.cursor == me->cookieCursorPerWorker[0]) DISCPluginManager_emptyCookies(me, cursor, worker);
    const int removed = REDACursor_removeTable(cursor, nullptr, nullptr);
    REDACursor_finish(cursor);
    if (!removed) {
      DISC_logError(SUB, METHOD, &DISCLog_REMOVE_TABLE_FAILURE_s, t.name);
      return 0;
    }
  }
  return 1;
}

int DISCPluginManager_delete(DISCPluginManager *me, REDAWorker *worker) {
  if (me == nullptr) return 1;
  for (REDAFastBufferPool **pool :
       {&me->_cookieAssertedEntitiesPool, &me->_cookieRemovalEntitiesPool, &me->_cookieRemovalListsPool}) {
    if (*pool != nullptr) REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
  for (REDACursorPerWorker **cursor :
       {&me->remoteParticipantCursorPerWorker[0], &me->remoteParticipantCursorPerWorker[1],
        &me->remoteWriterCursorPerWorker, &me->remoteReaderCursorPerWorker, &me->cookieCursorPerWorker[0],
        &me->cookieCursorPerWorker[1]}) {
    if (*cursor != nullptr) REDADatabase_destroyCursorPerWorker(me->database, *cursor, worker);
    *cursor = nullptr;
  }
  if (me->participantDataPoolMade) DISCBuiltinTopicParticipantDataPool_finalizePools(&me->participantDataPool);
  me->~DISCPluginManager();
  QEXOsapiHeap_freeStructure(me);
  return 1;
}

int DISCPluginManager_tableHasRoom(int32_t maximum, REDACursor *cursor) {
  if (cursor == nullptr) return 0;
  if (maximum < 0) return 1;
  const int count = REDACursor_getTableRecordCount(cursor);
  return count >= 0 && count < maximum ? 1 : 0;
}

int DISCPluginManager_canAddRemoteParticipant(const DISCPluginManager *me, REDACursor *cursor) {
  if (me == nullptr) return 0;
  return DISCPluginManager_tableHasRoom(me->property.remoteParticipantAllocation.maximal, cursor);
}

// ---------------------------------------------------------------------------------------------
// Table orders and hashes
// ---------------------------------------------------------------------------------------------
int32_t DISCRemoteParticipantRW_compare(const void *left, const void *right) {
  return compareOctets(left, right, sizeof(DISCRemoteParticipantRW));
}

int32_t DISCRemoteEndpointRO_compare(const void *left, const void *right) {
  const auto *l = static_cast<const DISCRemoteEndpointRO *>(left);
  const auto *r = static_cast<const DISCRemoteEndpointRO *>(right);
  if (l->serviceId != r->serviceId) return l->serviceId < r->serviceId ? -1 : 1;
  return REDAWeakReference_compare(&l->reference, &r->reference);
}

int32_t DISCRemoteEndpointRW_compare(const void *left, const void *right) {
  return compareOctets(left, right, sizeof(DISCRemoteEndpointRW));
}

int DISCPluginManager_hashGuid(const void *key, int32_t bucketCount) {
  uint32_t word = 0;
  memcpy(&word, key, sizeof word);
  return bucketOf(word, bucketCount);
}

int DISCPluginManager_hashCookieKey(const void *key, int32_t bucketCount) {
  const DISCPluginBase *plugin = nullptr;
  memcpy(&plugin, key, sizeof plugin);
  return bucketOf(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(plugin)), bucketCount);
}
