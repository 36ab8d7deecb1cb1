#include "protocol/writer_service.h"

#include <cstddef>
#include <cstring>

#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "netio/sender.h"
#include "platform/heap.h"
#include "protocol/commend_log.h"
#include "protocol/comparators.h"
#include "protocol/service_cursor.h"

const char *const COMMEND_SRW_WRITER_TABLE_NAME = "srw writer";
const char *const COMMEND_SRW_REMOTE_READER_TABLE_NAME = "srw remote reader";
const char *const COMMEND_SRW_GROUP_TABLE_NAME = "srw group";
const char *const COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME = "srw writer locator table";
const char *const COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME = "srw writer reader locator table";

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr QEXNtpTime TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

COMMENDSrWriterService *asService(COMMENDWriterService *me) { return reinterpret_cast<COMMENDSrWriterService *>(me); }

int32_t compareU32(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int32_t compareI32(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

template <typename T>
int32_t compareWhole(const void *a, const void *b) {
  int r = std::memcmp(a, b, sizeof(T));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <typename T>
void defineWhole(REDAOrderedDataType *type, REDAOrderedDataTypePrintFunction print) {
  REDAOrderedDataType_define(type, static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)),
                             &compareWhole<T>, print);
}

void printWeakReferences(const char *title, const REDAWeakReference *wrs, int32_t count, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("%s", title);
  for (int32_t i = 0; i < count; ++i) {
    REDAWeakReference_print(&wrs[i], "-", indent + 1);
  }
}

void printRemoteReaderRW(const void *value, const char *, int32_t indent) {
  const auto *rw = static_cast<const COMMENDSrWriterRemoteReaderRW *>(value);
  int32_t mc = rw->multicastLocatorCount;
  if (mc < 0 || mc > COMMEND_SRW_MULTICAST_LOCATOR_MAX) mc = COMMEND_SRW_MULTICAST_LOCATOR_MAX;
  int32_t uc = rw->unicastLocatorCount;
  if (uc < 0 || uc > COMMEND_SRW_UNICAST_LOCATOR_MAX) uc = COMMEND_SRW_UNICAST_LOCATOR_MAX;
  printWeakReferences("Multicast Locators:\n", rw->multicastLocatorWRs, mc, indent);
  printWeakReferences("Multicast Destinations:\n", rw->multicastDestinationWRs, mc, indent);
  printWeakReferences("Unicast Locators:\n", rw->unicastLocatorWRs, uc, indent);
  printWeakReferences("Unicast Destinations:\n", rw->unicastDestinationWRs, uc, indent);
}

void printReaderLocatorRW(const void *value, const char *, int32_t indent) {
  const auto *rw = static_cast<const COMMENDSrWriterReaderLocatorRW *>(value);
  REDAString_printIndent(indent);
  QEXLog_printf("Plugins: %d\n", rw->pluginCount);
  REDAString_printIndent(indent);
  QEXLog_printf("Encapsulations: %d\n", rw->encapsulationCount);
  REDAString_printIndent(indent);
  QEXLog_printf("Use designated encapsulation %d\n", rw->useDesignatedEncapsulation);
}

void destroyDestinationArray(void *array, void *, REDAWorker *) {
  if (array != nullptr) QEXOsapiHeap_freeArray(array);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The read-write area of the writer locator table

int32_t COMMENDSrWriterService_compareWriterLocator(const void *left, const void *right) {
  constexpr size_t length =
      offsetof(COMMENDSrWriterLocatorRW, designatedEncapsulationIndex) + sizeof(int32_t);
  int r = std::memcmp(left, right, length);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void COMMENDSrWriterService_printWriterLocator(const void *value, const char *, int32_t indent) {
  const auto *rw = static_cast<const COMMENDSrWriterLocatorRW *>(value);
  const struct {
    const char *format;
    int32_t value;
  } lines[] = {{"- refcount : %d\n", rw->refcount},
               {"- usagecount : %d\n", rw->usagecount},
               {"- destinationMessageSizeMax : %d\n", rw->destinationMessageSizeMax},
               {"- designatedEncapsulation : %d\n", rw->designatedEncapsulation},
               {"- designatedEncapsulationCount : %d\n", rw->designatedEncapsulationCount},
               {"- designatedEncapsulationIndex : %d\n", rw->designatedEncapsulationIndex}};
  for (const auto &line : lines) {
    REDAString_printIndent(indent);
    QEXLog_printf(line.format, line.value);
  }
  int32_t count = rw->remoteReaderCount;
  if (count < 0 || count > COMMEND_SRW_LOCATOR_READER_MAX) count = COMMEND_SRW_LOCATOR_READER_MAX;
  printWeakReferences("- remoteReaderWR :\n", rw->remoteReaderWR, count, indent);
}

// ---------------------------------------------------------------------------------------------
// Keys

int32_t COMMENDSrWriterGroupKey_compare(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDSrWriterGroupKey *>(left);
  const auto *b = static_cast<const COMMENDSrWriterGroupKey *>(right);
  if (int32_t r = compareU32(a->writerOid, b->writerOid)) return r;
  if (a->flagWord != b->flagWord) {
    if (a->flagWord == 1) return 1;
    if (b->flagWord == 1) return -1;
  }
  if (int32_t r = compareI32(a->kindWord, b->kindWord)) return r;
  return REDAWeakReference_compare(&a->destinationWR, &b->destinationWR);
}

// ---------------------------------------------------------------------------------------------
// Property template

void COMMENDSrWriterServiceWriterProperty_getDefault(COMMENDSrWriterServiceWriterProperty *p) {
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  p->filterBypassTime = TIME_INFINITE;
  for (QEXNetioLocator &l : p->unicastLocators) l.kind = -1;
  p->maxFragmentSize = -1;
  // The first word of an asynchronous writer's job groups is the job dispatcher's limit on the
  // samples a group holds: 0 would refuse every sample, so the default sets no limit.
  p->jobGroupPriority = -1;
  p->rtpsOverhead = 512;
  MIGGeneratorSecureReceivers_initialize(&p->secureReceivers);
  p->trackLocatorSnState = 1;
  p->heartbeatRate = {30, 0};
  p->fastHeartbeatRate = {30, 0};
  p->lateJoinerHeartbeatRate = {30, 0};
  p->virtualHeartbeatRate = TIME_INFINITE;
  p->samplesPerVirtualHeartbeat = -1;
  p->maxHeartbeatRetries = 10;
  p->silentPeerMaxRequests = 8;
  p->silentPeerMaxPeriod = {8, 0};
  p->maxBytesPerNackResponse = 5000;
  p->samplesPerPiggybackHeartbeat = 1;
  p->trailingHeartbeatDelay = TIME_INFINITE;
  p->minSampleKeepDuration = {0, 0x00418937u};
  p->maxSampleKeepDuration = {1, 0};
  p->adaptiveSampleKeepDuration = 1;
  p->keepDurationDecreaseFactor = 95;
  p->keepDurationIncreaseFactor = 150;
  p->ackDelayCheckDivisor = -1;
  p->minSendWindowSize = 256;
  p->maxSendWindowSize = 256;
  p->sendWindowUpdatePeriod = {30, 0};
  p->sendWindowIncreaseFactor = 105;
  p->sendWindowDecreaseFactor = 50;
  p->multicastResendThreshold = 2;
  p->sendWindowRatioThreshold = 2;
  p->suppressAppAck = 2;
  p->forceFilteredLiveliness = 1;
}

// ---------------------------------------------------------------------------------------------
// Service lifecycle

REDACursor *COMMENDSrWriterService_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                               const char *method, const char *table, bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

void *COMMENDSrWriterService_createDestinationArray(void *entryCount, REDAWorker *) {
  const char *method = "COMMENDSrWriterService_createDestinationArray";
  int32_t count = *static_cast<const int32_t *>(entryCount);
  REDAWeakReference *array = nullptr;
  if (count <= 0 || QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(count), "struct REDAWeakReference") ==
                        nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_NO_HEAP_STRUCTURE_d,
                static_cast<int>(static_cast<size_t>(count > 0 ? count : 0) * sizeof(REDAWeakReference)));
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) REDAWeakReference_setInvalid(&array[i]);
  return array;
}

void COMMENDSrWriterRO_release(COMMENDSrWriterRO *ro, QEXNetioSender *sender) {
  if (ro->_transportEncapsulations != nullptr) QEXOsapiHeap_freeArray(ro->_transportEncapsulations);
  if (ro->_encapsulations != nullptr) QEXOsapiHeap_freeArray(ro->_encapsulations);
  ro->_transportEncapsulations = nullptr;
  ro->_encapsulations = nullptr;
  ro->_transportEncapsulationCount = 0;
  ro->_encapsulationCount = 0;
  for (REDAFastBufferPool **pool : {&ro->_pluginArrayPool, &ro->_requestReadersPool, &ro->_nackBitmapPool}) {
    if (*pool != nullptr) REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
  if (ro->_destinationGroup != nullptr && sender != nullptr) {
    QEXNetioSender_destroyDestinationGroup(sender, ro->_destinationGroup);
  }
  ro->_destinationGroup = nullptr;
}

void COMMENDSrWriterService_finalizeWriterRecord(void *facade, void *, void *readOnlyArea, void *, REDAWorker *) {
  auto *f = static_cast<COMMENDFacade *>(facade);
  auto *ro = static_cast<COMMENDSrWriterRO *>(readOnlyArea);
  if (f == nullptr || ro == nullptr) return;
  // destroyWriter has given back all but the destination group; a writer whose table went with
  // the service gives back everything here.
  COMMENDSrWriterRO_release(ro, f->sender);
}

namespace {

struct TableSpec {
  const char *name;
  REDAWeakReference *reference;
  REDAOrderedDataType key;
  REDAOrderedDataType readOnly;
  REDAOrderedDataType readWrite;
  const COMMENDSrWriterServiceAllocation *allocation;
  bool hasReadOnly;
  bool hasReadWrite;
  bool writerFinalizer;
  REDACursorPerWorker **cursors;
  int cursorCount;  // at most MAX_TABLE_CURSORS
};
constexpr int MAX_TABLE_CURSORS = 4;

}  // namespace

COMMENDSrWriterService *COMMENDSrWriterService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDSrWriterServiceProperty *property,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_new";
  COMMEND_preconditionNoText(SUB, method, database == nullptr || facade == nullptr || property == nullptr ||
                                              tableEA == nullptr || worker == nullptr,
                             return nullptr);
  COMMEND_precondition(SUB, method, property->destinationFanoutMax < ((2*(8))), return nullptr);
  COMMENDSrWriterService *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct COMMENDSrWriterService") == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_NO_HEAP_STRUCTURE_d,
                static_cast<int>(sizeof(COMMENDSrWriterService)));
    return nullptr;
  }
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->_database = database;
  me->_facade = facade;
  for (REDAWeakReference *t : {&me->_writerTable, &me->_remoteReaderTable, &me->_groupTable, &me->_locatorTable,
                               &me->_readerLocatorTable}) {
    REDAWeakReference_setInvalid(t);
  }
  bool ok = true;

  REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  poolProperty.growth.initial =
      property->remoteReaderAllocation.initialCount > 0 ? property->remoteReaderAllocation.initialCount : 1;
  poolProperty.growth.maximal = -1;
  me->_weakReferencePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(COMMENDSrWriterLocatorReaderNode)),
                                                  static_cast<int32_t>(alignof(COMMENDSrWriterLocatorReaderNode)),
                                                  &poolProperty);
  if (me->_weakReferencePool == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "weak reference pool");
    ok = false;
  }

  COMMENDWriterService &m = me->methods;
  m.createWriter = &COMMENDSrWriterService_createWriter;
  m.setWriterProperty = &COMMENDSrWriterService_setWriterProperty;
  m.destroyWriter = &COMMENDSrWriterService_destroyWriter;
  m.shutdown = &COMMENDSrWriterService_shutdown;
  m.deleteService = &COMMENDSrWriterService_delete;
  m.getLocalWriterStatistics = &COMMENDSrWriterService_getLocalWriterStatistics;
  m.setLocalWriterStatistics = &COMMENDSrWriterService_setLocalWriterStatistics;
  m.getMatchedSubscriptionStatistics = &COMMENDSrWriterService_getMatchedSubscriptionStatistics;
  m.getMatchedSubscriptionStatisticsByLocator = &COMMENDSrWriterService_getMatchedSubscriptionStatisticsByLocator;
  m.setMatchedSubscriptionStatistics = &COMMENDSrWriterService_setMatchedSubscriptionStatistics;
  m.setMatchedSubscriptionStatisticsByLocator = &COMMENDSrWriterService_setMatchedSubscriptionStatisticsByLocator;
  m.removeRemoteReader = &COMMENDSrWriterService_removeRemoteReader;
  m.invalidateRemoteReaderFilter = &COMMENDSrWriterService_invalidateRemoteFilterPolicy;
  m.getMatchedDestinations = &COMMENDSrWriterService_getMatchedDestinations;
  m.assertRemoteReader = &COMMENDSrWriterService_assertRemoteReader;
  m.write = &COMMENDSrWriterService_write;
  m.firstLastSequenceNumberChanged = &COMMENDSrWriterService_firstLastSequenceNumberChanged;
  me->_sendDataEventListener.base.onEvent = &COMMENDSrWriterService_onSendDataEvent;
  me->_agentFunction = &COMMENDSrWriterService_agentFunction;
  for (COMMENDSrWriterServiceEventListener *l :
       {&me->_heartbeatEventListener, &me->_lateJoinerHeartbeatEventListener, &me->_trailingHeartbeatEventListener,
        &me->_virtualHeartbeatEventListener,
        &me->_sendDataEventListener, &me->_ackDelayUpdateEventListener, &me->_sendWindowEventListener}) {
    l->service = me;
  }
  me->_sendWindowEventListener.base.onEvent = &COMMENDSrWriterService_onSendWindowEvent;
  me->_heartbeatEventListener.base.onEvent = &COMMENDSrWriterService_onSendHeartbeatEvent;
  me->_lateJoinerHeartbeatEventListener.base.onEvent = &COMMENDSrWriterService_onSendLateJoinerHeartbeatEvent;
  me->_trailingHeartbeatEventListener.base.onEvent = &COMMENDSrWriterService_onSendTrailingHeartbeatEvent;
  me->_virtualHeartbeatEventListener.base.onEvent = &COMMENDSrWriterService_onSendHeartbeatVirtualEvent;
  me->_ackDelayUpdateEventListener.base.onEvent = &COMMENDSrWriterService_onAckDelayUpdateEvent;
  m.assertLiveliness = &COMMENDSrWriterService_assertLiveliness;
  m.requestAcknowledgements = &COMMENDSrWriterService_requestAcknowledgements;
  me->_onSubmessageListener.listenerData = me;
  me->_onSubmessageListener.onSubmessage = &COMMENDSrWriterService_onSubmessage;
  me->_destinationFanoutMax = property->destinationFanoutMax;
  me->_largeDestinationArraySize = 4 * property->destinationFanoutMax;

  TableSpec tables[5] = {};
  tables[0] = {COMMEND_SRW_WRITER_TABLE_NAME, &me->_writerTable, {}, {}, {}, &property->writerAllocation, true, true,
               true, me->_writerCursorPW, 3};
  REDAOrderedDataType_define(&tables[0].key, sizeof(uint32_t), alignof(uint32_t), &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  defineWhole<COMMENDSrWriterRO>(&tables[0].readOnly, nullptr);
  defineWhole<COMMENDSrWriterRWArea>(&tables[0].readWrite, nullptr);

  tables[1] = {COMMEND_SRW_REMOTE_READER_TABLE_NAME, &me->_remoteReaderTable, {}, {}, {},
               &property->remoteReaderAllocation, true, true, false, me->_remoteReaderCursorPW, 4};
  REDAOrderedDataType_define(&tables[1].key, sizeof(COMMENDSrWriterRemoteReaderKey),
                             alignof(COMMENDSrWriterRemoteReaderKey), &REDAOrderedDataType_compareQuintUInt,
                             &REDAOrderedDataType_printQuintUInt);
  defineWhole<COMMENDSrWriterRemoteReaderRO>(&tables[1].readOnly, nullptr);
  defineWhole<COMMENDSrWriterRemoteReaderRWArea>(&tables[1].readWrite, &printRemoteReaderRW);

  tables[2] = {COMMEND_SRW_GROUP_TABLE_NAME, &me->_groupTable, {}, {}, {}, &property->groupAllocation, false, true,
               false, &me->_groupCursorPW, 1};
  REDAOrderedDataType_define(&tables[2].key, sizeof(COMMENDSrWriterGroupKey), alignof(COMMENDSrWriterGroupKey),
                             &COMMENDSrWriterGroupKey_compare, &REDAOrderedDataType_printQuadUInt);
  defineWhole<COMMENDSrWriterGroupRW>(&tables[2].readWrite, nullptr);

  tables[3] = {COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME, &me->_locatorTable, {}, {}, {}, &property->writerAllocation,
               false, true, false, me->_locatorCursorPW, 3};
  REDAOrderedDataType_define(&tables[3].key, sizeof(COMMENDSrWriterLocatorKey), alignof(COMMENDSrWriterLocatorKey),
                             &COMMENDSrWriterService_compareWriterLocatorKey, &REDAOrderedDataType_printQuadUInt);
  REDAOrderedDataType_define(&tables[3].readWrite, static_cast<int32_t>(sizeof(COMMENDSrWriterLocatorRWArea)),
                             static_cast<int32_t>(alignof(COMMENDSrWriterLocatorRWArea)),
                             &COMMENDSrWriterService_compareWriterLocator, &COMMENDSrWriterService_printWriterLocator);

  tables[4] = {COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME, &me->_readerLocatorTable, {}, {}, {},
               &property->writerAllocation, false, true, false, &me->_readerLocatorCursorPW, 1};
  REDAOrderedDataType_define(&tables[4].key, sizeof(COMMENDSrWriterReaderLocatorKey),
                             alignof(COMMENDSrWriterReaderLocatorKey), &COMMENDSrWriterService_compareWriterReaderLocatorKey,
                             &REDAOrderedDataType_printQuintUInt);
  defineWhole<COMMENDSrWriterReaderLocatorRW>(&tables[4].readWrite, &printReaderLocatorRW);

  // Each table gets its cursor handles as soon as it exists, so that the clean-up of a failed
  // creation reaches, and removes, every table made so far.
  for (TableSpec &t : tables) {
    if (!ok) break;
    const REDAFastBufferPoolGrowthProperty growth = {t.allocation->initialCount, t.allocation->maximumCount,
                                                     t.allocation->increment};
    REDACursorPerWorker **handles[MAX_TABLE_CURSORS] = {};
    for (int i = 0; i < t.cursorCount && i < MAX_TABLE_CURSORS; ++i) handles[i] = &t.cursors[i];
    ok = COMMENDService_createTable(SUB, database, t.reference, t.name, &t.key, t.hasReadOnly ? &t.readOnly : nullptr,
                                    t.hasReadWrite ? &t.readWrite : nullptr, t.allocation->hashBucketCount, growth,
                                    tableEA, t.writerFinalizer ? &COMMENDSrWriterService_finalizeWriterRecord : nullptr,
                                    t.writerFinalizer ? facade : nullptr, handles, MAX_TABLE_CURSORS, method, worker);
  }
  if (ok) {
    REDAWorkerFactory *factory = REDADatabase_getWorkerFactory(database);
    me->_destinationArrayPW =
        REDAWorkerFactory_createObjectPerWorker(factory, "srw destination array",
                                                &COMMENDSrWriterService_createDestinationArray,
                                                &me->_destinationFanoutMax, &destroyDestinationArray, nullptr);
    if (me->_destinationArrayPW == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
      ok = false;
    }
  }
  if (ok) {
    REDAWorkerFactory *factory = REDADatabase_getWorkerFactory(database);
    me->_largeDestinationArrayPW =
        REDAWorkerFactory_createObjectPerWorker(factory, "srw large destination array",
                                                &COMMENDSrWriterService_createDestinationArray,
                                                &me->_largeDestinationArraySize, &destroyDestinationArray, nullptr);
    me->_destinationArray2PW =
        REDAWorkerFactory_createObjectPerWorker(factory, "srw destination array 2",
                                                &COMMENDSrWriterService_createDestinationArray,
                                                &me->_destinationFanoutMax, &destroyDestinationArray, nullptr);
    if (me->_largeDestinationArrayPW == nullptr || me->_destinationArray2PW == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
      ok = false;
    }
  }
  if (!ok) {
    COMMENDSrWriterService_shutdown(&me->methods, worker);
    COMMENDSrWriterService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

void COMMENDSrWriterService_shutdown(COMMENDWriterService *service, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_shutdown";
  COMMENDSrWriterService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || worker == ((void *)0), return);
  if (me->_database == nullptr) return;
  const COMMENDServiceTable tables[] = {{me->_writerCursorPW[0], COMMEND_SRW_WRITER_TABLE_NAME},
                                        {me->_groupCursorPW, COMMEND_SRW_GROUP_TABLE_NAME},
                                        {me->_readerLocatorCursorPW, COMMEND_SRW_WRITER_READER_LOCATOR_TABLE_NAME},
                                        {me->_remoteReaderCursorPW[0], COMMEND_SRW_REMOTE_READER_TABLE_NAME},
                                        {me->_locatorCursorPW[0], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME}};
  COMMENDService_removeTables(SUB, tables, 5, method, worker);
}

void COMMENDSrWriterService_delete(COMMENDWriterService *service, REDAWorker *worker) {
  COMMENDSrWriterService *me = asService(service);
  if (me == nullptr) return;
  if (me->_database != nullptr) {
    REDACursorPerWorker *handles[] = {me->_writerCursorPW[0],       me->_writerCursorPW[1],
                                      me->_writerCursorPW[2],       me->_groupCursorPW,
                                      me->_remoteReaderCursorPW[0], me->_remoteReaderCursorPW[1],
                                      me->_remoteReaderCursorPW[2], me->_remoteReaderCursorPW[3],
                                      me->_locatorCursorPW[0],      me->_locatorCursorPW[1],
                                      me->_locatorCursorPW[2],      me->_readerLocatorCursorPW};
    for (REDACursorPerWorker *c : handles) {
      if (c != nullptr) REDADatabase_destroyCursorPerWorker(me->_database, c, worker);
    }
    REDAWorkerFactory *factory = REDADatabase_getWorkerFactory(me->_database);
    for (REDAObjectPerWorker *o : {me->_destinationArrayPW, me->_largeDestinationArrayPW, me->_destinationArray2PW}) {
      if (o != nullptr) REDAWorkerFactory_destroyObjectPerWorker(factory, o, worker);
    }
  }
  if (me->_weakReferencePool != nullptr) REDAFastBufferPool_delete(me->_weakReferencePool);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}
