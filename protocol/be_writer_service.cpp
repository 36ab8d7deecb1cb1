// The best-effort writer service: its tables, the service itself, and the creation, change and
// destruction of its writers.
#include "protocol/be_writer_service.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "history/writer_history.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "platform/heap.h"
#include "protocol/be_writer_local.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"

// Builds and tears down the best-effort writer service and the writers in it. The service keeps
// four tables, for writers, remote readers, groups and reader groups, plus per-worker cursors and
// scratch arrays and a pool of list nodes. The remote reader, group and reader group keys carry
// the writer's object id, and destroyWriter walks each of those tables from the lowest key of one
// writer until the id changes. Creation makes the writer's own group before the writer, and
// destruction removes the writer record last. On teardown, shutdown must run before delete,
// because it removes the tables through cursors that delete destroys.
const char *const COMMEND_BEW_WRITER_TABLE_NAME = "bew writer";
const char *const COMMEND_BEW_REMOTE_READER_TABLE_NAME = "bew remote reader";
const char *const COMMEND_BEW_GROUP_TABLE_NAME = "bew group";
const char *const COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME = "bew writer reader group";

namespace {

using namespace commend_bew;

constexpr QEXNtpTime TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// Turns the result of memcmp into exactly -1, 0 or 1, so a raw result of -37 becomes -1. The order
// is that of the bytes in memory, not of the numbers they form, so treat it as an equality test
// with a stable order. Padding bytes inside LENGTH take part too, which is why areas are zeroed
// before they are filled.
template <typename T, size_t LENGTH = sizeof(T)>
int32_t compareBytes(const void *a, const void *b) {
  int r = std::memcmp(a, b, LENGTH);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The areas compare their own fields only, not the statistics behind them.
template <typename T, size_t LENGTH = sizeof(T)>
void defineArea(REDAOrderedDataType *type, size_t size, size_t alignment, REDAOrderedDataTypePrintFunction print) {
  REDAOrderedDataType_define(type, static_cast<int32_t>(size), static_cast<int32_t>(alignment),
                             &compareBytes<T, LENGTH>, print);
}

// Stands in where a table type needs a print callback but its area has nothing worth printing.
void printNothing(const void *, const char *, int32_t) {}

// Prints the title even when no reference below it is valid. The callers pass the capacity of a
// fixed array as the count, so empty slots are expected here and are skipped by the validity test.
void printDestinations(const char *title, const REDAWeakReference *wrs, int32_t count, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("%s\n", title);
  for (int32_t i = 0; i < count; ++i) {
    if (COMMENDBeWriterService_isValidReference(wrs[i])) REDAWeakReference_print(&wrs[i], "-", indent + 1);
  }
}

// Walks the full capacity of the three arrays instead of the stored counts, and leaves it to
// printDestinations to drop the empty slots.
void printRemoteReaderRW(const void *value, const char *, int32_t indent) {
  const auto *rw = static_cast<const COMMENDBeRemoteReaderRW *>(value);
  printDestinations("MULTICAST DEST", rw->multicastDestinations, COMMEND_BEW_MULTICAST_DESTINATION_MAX, indent);
  printDestinations("UNICAST GROUPS", rw->unicastGroups, COMMEND_BEW_UNICAST_DESTINATION_MAX, indent);
  printDestinations("UNICAST DEST", rw->unicastDestinations, COMMEND_BEW_UNICAST_DESTINATION_MAX, indent);
}

// The largest multiple of 4 that the 16-bit fragment size field holds.
constexpr int32_t FRAGMENT_SIZE_MAX = 65532;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table callbacks and helpers

const QEXLogMessage COMMENDBeWriterLog_ADD_TO_MIG_s = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 12, 0x040),
                                                       "!add %s to MIG\n"};
const QEXLogMessage COMMENDBeWriterLog_GET_WORKER_OBJECT = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 12, 0x041),
                                                            "!get worker-specific object\n"};
const QEXLogMessage COMMENDBeWriterLog_GET_KEY_s = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 12, 0x042), "!getKey %s\n"};

// Checks the arguments in order and stops at the first null one, so one call reports at most one
// argument, by its text. Returns 1 when none is null, which includes a count of 0.
int COMMENDBeWriterService_checkArguments(const char *method, const COMMENDBeWriterServiceArgument *arguments,
                                          int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (arguments[i].value == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, arguments[i].text);
      QEXLog_onPreconditionFailed();
      return 0;
    }
  }
  return 1;
}

// Covers the whole read-only area by bytes, pointers included: two writers with equal
// encapsulation lists in separate allocations still compare as different.
int32_t COMMENDBeWriterService_compareWriterRO(const void *left, const void *right) {
  return compareBytes<COMMENDBeWriterRO>(left, right);
}

// Compares the COMMENDBeGroupRW part alone, although the group table declares the larger
// COMMENDBeGroupRWArea as its size. The statistics that follow therefore don't influence the
// result.
int32_t COMMENDBeWriterService_compareGroupRW(const void *left, const void *right) {
  return compareBytes<COMMENDBeGroupRW>(left, right);
}

// The number printed as the reference count is the readerCount of the group.
void COMMENDBeWriterService_printGroupRW(const void *value, const char *, int32_t indent) {
  REDAString_printIndent(indent);
  QEXLog_printf("Refcount: %d\n", static_cast<const COMMENDBeGroupRW *>(value)->readerCount);
}

// Gives the three table properties the same values. There is no separate property for the reader
// group table: COMMENDBeWriterService_new lets it share groupTable.
void COMMENDBeWriterServiceProperty_getDefault(COMMENDBeWriterServiceProperty *p) {
  const COMMENDBeWriterServiceTableProperty table = {16, -1, -1, 1};
  p->writerTable = table;
  p->remoteReaderTable = table;
  p->groupTable = table;
  p->maxGatherDestinations = 16;
  p->unused = 16;
}

// A null perWorker means that the table's cursor was not created, and this is logged here as a
// start failure before the shared helper could be handed the null. The callers in this code pass
// lock as true when they add or remove records, and as false when they only modify an existing
// one. A cursor that is returned must be given back with REDACursor_finish.
REDACursor *COMMENDBeWriterService_startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker,
                                               const char *method, const char *table, bool lock) {
  if (perWorker == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_START_FAILURE_s, table);
    return nullptr;
  }
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

// Runs as the creation callback of the per-worker arrays. The lengthField is a pointer to an
// int32_t inside the service, not the length itself.
void *COMMENDBeWriterService_createDestinationArray(void *lengthField, REDAWorker *worker) {
  // The arrays are the reliable writer's: the same weak references, each the empty one.
  return COMMENDSrWriterService_createDestinationArray(lengthField, worker);
}

// Counterpart of the creation callback; the length and the worker are not needed to free the
// array.
void COMMENDBeWriterService_deleteDestinationArray(void *array, void *, REDAWorker *) {
  if (array != nullptr) QEXOsapiHeap_freeArray(array);
}


// ---------------------------------------------------------------------------------------------
// Service lifecycle

namespace {

// One row of the list from which COMMENDBeWriterService_new creates its tables in a loop. It joins
// where the results go (reference and cursors) with what the table is made of.
struct TableSpec {
  const char *name;
  REDAWeakReference *reference;
  REDAOrderedDataType key;
  REDAOrderedDataType readOnly;
  REDAOrderedDataType readWrite;
  // Borrowed from the caller's property or from the local defaults, so a row must not outlive the
  // call that built it.
  const COMMENDBeWriterServiceTableProperty *allocation;
  // When false, the readOnly type stays undefined and a null type is passed to the table creation
  // instead.
  bool hasReadOnly;
  // Set for the writer table alone, because its read-only area owns heap arrays and a pool that
  // must be given back when a record goes.
  bool writerFinalizer;
  // Addresses of the service members that receive the cursors. A null slot means that fewer than
  // three are wanted, as for the reader groups, which use one.
  REDACursorPerWorker **cursors[3];
};

}  // namespace

// Allocates the service, fills its method table, then makes the node pool, the four tables and the
// per-worker arrays in that order. A failure in any of these sets ok to false, which skips the
// remaining steps and leads to a common teardown. A null property selects the defaults. Returns
// null on failure, otherwise a service that the caller ends with shutdown followed by delete.
COMMENDBeWriterService *COMMENDBeWriterService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDBeWriterServiceProperty *property,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_new";
  COMMEND_preconditionNoText(SUB, method,
                             database == nullptr || facade == nullptr || tableEA == nullptr || worker == nullptr,
                             return nullptr);
  COMMENDBeWriterServiceProperty defaults;
  COMMENDBeWriterServiceProperty_getDefault(&defaults);
  const COMMENDBeWriterServiceProperty *p = property != nullptr ? property : &defaults;
  // The value becomes the length of the per-worker arrays, so it has to be at least 1.
  COMMEND_precondition(SUB, method, p->maxGatherDestinations < 1, return nullptr);

  COMMENDBeWriterService *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct COMMENDBeWriterService") == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_NO_HEAP_STRUCTURE_d,
                static_cast<int>(sizeof(COMMENDBeWriterService)));
    return nullptr;
  }
  // The teardown tells what was made by testing members against null, so the structure must be
  // zero before the first step that can fail.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  COMMENDWriterService &m = me->methods;
  m.createWriter = &COMMENDBeWriterService_createWriter;
  m.setWriterProperty = &COMMENDBeWriterService_setWriterProperty;
  m.destroyWriter = &COMMENDBeWriterService_destroyWriter;
  m.assertRemoteReader = &COMMENDBeWriterService_assertRemoteReader;
  m.removeRemoteReader = &COMMENDBeWriterService_removeRemoteReader;
  m.invalidateRemoteReaderFilter = &COMMENDBeWriterService_invalidateRemoteReaderFilter;
  m.write = &COMMENDBeWriterService_write;
  // This entry has no implementation here, so a caller has to test it for null before using it.
  m.firstLastSequenceNumberChanged = nullptr;
  m.assertLiveliness = &COMMENDBeWriterService_assertLiveliness;
  m.shutdown = &COMMENDBeWriterService_shutdown;
  m.deleteService = &COMMENDBeWriterService_delete;
  m.getMatchedDestinations = &COMMENDBeWriterService_getMatchedDestinations;
  m.getLocalWriterStatistics = &COMMENDBeWriterService_getLocalWriterStatistics;
  m.getMatchedSubscriptionStatistics = &COMMENDBeWriterService_getMatchedSubscriptionStatistics;
  m.getMatchedSubscriptionStatisticsByLocator = &COMMENDBeWriterService_getMatchedSubscriptionStatisticsByLocator;
  m.setLocalWriterStatistics = &COMMENDBeWriterService_setLocalWriterStatistics;
  m.setMatchedSubscriptionStatistics = &COMMENDBeWriterService_setMatchedSubscriptionStatistics;
  m.setMatchedSubscriptionStatisticsByLocator = &COMMENDBeWriterService_setMatchedSubscriptionStatisticsByLocator;
  // Set before the first step that can lead to teardown: shutdown returns at once and delete skips
  // the cursors and arrays when database is null.
  me->database = database;
  me->facade = facade;
  // Each listener carries the service pointer next to its callback, so the callback can find its
  // way back to the service. The listeners live inside the service and share its lifetime.
  me->keepLivelinessListener = {{&COMMENDBeWriterService_onKeepLivelinessEvent}, me};
  me->asynchPubCompleteListener = {{&COMMENDBeWriterService_onAsynchPubCompleteEvent}, me};
  me->maxGatherDestinations = p->maxGatherDestinations;
  // Marks the references as invalid explicitly instead of relying on zero bytes to mean that there
  // is no table.
  for (REDAWeakReference *t : {&me->writerTable, &me->remoteReaderTable, &me->groupTable, &me->readerGroupTable}) {
    REDAWeakReference_setInvalid(t);
  }

  bool ok = true;
  REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  // The pool starts with as many nodes as the remote reader table has initial records, but with at
  // least 1: an initial value of 16 gives 16, while 0 or a negative value gives 1.
  poolProperty.growth = {p->remoteReaderTable.initial > 0 ? p->remoteReaderTable.initial : 1, -1, -1};
  poolProperty.multiThreadedAccess = 1;
  // The nodes link readers into the readerList of a group. destroyWriter returns them to this
  // pool, so the pool must outlive the groups.
  me->weakReferencePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(COMMENDBeWriterReaderNode)),
                                                 static_cast<int32_t>(alignof(COMMENDBeWriterReaderNode)),
                                                 &poolProperty);
  if (me->weakReferencePool == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "weak reference pool");
    ok = false;
  }

  TableSpec tables[4] = {};
  // The three empty braces are the key, read-only and read-write types, which the calls below fill
  // in.
  tables[0] = {COMMEND_BEW_WRITER_TABLE_NAME, &me->writerTable, {}, {}, {}, &p->writerTable, true, true,
               {&me->writerCursor, &me->writerCursor2, &me->writerCursor3}};
  REDAOrderedDataType_define(&tables[0].key, sizeof(uint32_t), alignof(uint32_t), &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  REDAOrderedDataType_define(&tables[0].readOnly, sizeof(COMMENDBeWriterRO), alignof(COMMENDBeWriterRO),
                             &COMMENDBeWriterService_compareWriterRO, &COMMENDBeWriterService_printWriterRO);
  // The record reserves room for the whole COMMENDBeWriterRWArea, statistics included, while
  // comparisons see only COMMENDBeWriterRW.
  defineArea<COMMENDBeWriterRW>(&tables[0].readWrite, sizeof(COMMENDBeWriterRWArea), 8, &printNothing);

  tables[1] = {COMMEND_BEW_REMOTE_READER_TABLE_NAME, &me->remoteReaderTable, {}, {}, {}, &p->remoteReaderTable,
               true, false, {&me->remoteReaderCursor, &me->remoteReaderCursor2, &me->remoteReaderCursor3}};
  // The key compares as five unsigned integers with the writer's object id in front. Records of
  // one writer are therefore neighbours in the table, which destroyWriter relies on.
  REDAOrderedDataType_define(&tables[1].key, sizeof(COMMENDBeRemoteReaderKey), alignof(COMMENDBeRemoteReaderKey),
                             &REDAOrderedDataType_compareQuintUInt, &REDAOrderedDataType_printQuintUInt);
  defineArea<COMMENDBeRemoteReaderRO>(&tables[1].readOnly, sizeof(COMMENDBeRemoteReaderRO),
                                      alignof(COMMENDBeRemoteReaderRO), &printNothing);
  defineArea<COMMENDBeRemoteReaderRW>(&tables[1].readWrite, sizeof(COMMENDBeRemoteReaderRWArea), 8,
                                      &printRemoteReaderRW);

  // Groups have no read-only area, so the first false leaves that type out and the second leaves
  // out the finalizer.
  tables[2] = {COMMEND_BEW_GROUP_TABLE_NAME, &me->groupTable, {}, {}, {}, &p->groupTable, false, false,
               {&me->groupCursor, &me->groupCursor2, &me->groupCursor3}};
  REDAOrderedDataType_define(&tables[2].key, sizeof(COMMENDBeGroupKey), alignof(COMMENDBeGroupKey),
                             &COMMENDWriterService_compareGroupKey, &REDAOrderedDataType_printQuadUInt);
  REDAOrderedDataType_define(&tables[2].readWrite, static_cast<int32_t>(sizeof(COMMENDBeGroupRWArea)), 8,
                             &COMMENDBeWriterService_compareGroupRW, &COMMENDBeWriterService_printGroupRW);

  // Takes its allocation from groupTable, so a change to that property resizes both tables. One
  // cursor is enough here, and the other two slots stay null.
  tables[3] = {COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME, &me->readerGroupTable, {}, {}, {}, &p->groupTable, false,
               false, {&me->readerGroupCursor, nullptr, nullptr}};
  REDAOrderedDataType_define(&tables[3].key, sizeof(COMMENDBeReaderGroupKey), alignof(COMMENDBeReaderGroupKey),
                             &COMMENDBeWriterService_compareWriterReaderGroupKey, &REDAOrderedDataType_printQuintUInt);
  defineArea<COMMENDBeReaderGroupRW>(&tables[3].readWrite, sizeof(COMMENDBeReaderGroupRW),
                                     alignof(COMMENDBeReaderGroupRW), &printNothing);

  // Stops at the first failure. If the pool could not be made, no table is created at all.
  for (TableSpec &t : tables) {
    if (!ok) break;
    const REDAFastBufferPoolGrowthProperty growth = {t.allocation->initial, t.allocation->maximal,
                                                     t.allocation->increment};
    // The finalizer and its worker factory go together: both are passed for the writer table and
    // both are null for the others.
    ok = COMMENDService_createTable(SUB, database, t.reference, t.name, &t.key, t.hasReadOnly ? &t.readOnly : nullptr,
                                    &t.readWrite, t.allocation->hashBuckets, growth, tableEA,
                                    t.writerFinalizer ? &COMMENDBeWriterService_finalizeWriterRecord : nullptr,
                                    t.writerFinalizer ? REDADatabase_getWorkerFactory(database) : nullptr, t.cursors,
                                    3, method, worker);
  }
  // Kept as a member because the per-worker arrays get the address of their length, which must
  // stay valid as long as a worker can still have its array created. With 16 gather destinations
  // the reader array has 64 entries and the other two have 16.
  me->destinationArray4Length = 4 * me->maxGatherDestinations;
  if (ok) {
    REDAWorkerFactory *factory = REDADatabase_getWorkerFactory(database);
    const struct {
      REDAObjectPerWorker **object;
      const char *name;
      int32_t *length;
    } arrays[] = {{&me->destinationArray, "bew destination array", &me->maxGatherDestinations},
                  {&me->destinationArray4, "bew reader array", &me->destinationArray4Length},
                  {&me->destinationArray2, "bew group array", &me->maxGatherDestinations}};
    for (const auto &a : arrays) {
      *a.object = REDAWorkerFactory_createObjectPerWorker(factory, a.name, &COMMENDBeWriterService_createDestinationArray,
                                                          a.length, &COMMENDBeWriterService_deleteDestinationArray,
                                                          nullptr);
      if (*a.object == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
        ok = false;
        break;
      }
    }
  }
  // Runs the ordinary teardown on a partly built service. Members that were not reached are still
  // null from the memset, and shutdown comes first because it needs the cursors.
  if (!ok) {
    COMMENDBeWriterService_shutdown(&me->methods, worker);
    COMMENDBeWriterService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

// Removes the four tables but keeps the service structure, its cursors and its pool for delete.
// Writers still in the table have their read-only parts released by the record finalizer.
void COMMENDBeWriterService_shutdown(COMMENDWriterService *service, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_shutdown";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || worker == ((void *)0), return);
  if (me->database == nullptr) return;
  // Each table is identified by its first cursor, the one kept in the member without a number.
  const COMMENDServiceTable tables[] = {{me->writerCursor, COMMEND_BEW_WRITER_TABLE_NAME},
                                        {me->groupCursor, COMMEND_BEW_GROUP_TABLE_NAME},
                                        {me->remoteReaderCursor, COMMEND_BEW_REMOTE_READER_TABLE_NAME},
                                        {me->readerGroupCursor, COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME}};
  COMMENDService_removeTables(SUB, tables, 4, method, worker);
}

// Frees what shutdown leaves: the cursors, the per-worker arrays, the node pool and the structure
// itself. Each part is tested for null, so a service whose creation failed halfway can be passed
// too. A null service is ignored.
void COMMENDBeWriterService_delete(COMMENDWriterService *service, REDAWorker *worker) {
  COMMENDBeWriterService *me = asService(service);
  if (me == nullptr) return;
  if (me->database != nullptr) {
    for (REDACursorPerWorker *c :
         {me->writerCursor, me->writerCursor2, me->writerCursor3, me->groupCursor, me->groupCursor2, me->groupCursor3,
          me->remoteReaderCursor, me->remoteReaderCursor2, me->remoteReaderCursor3, me->readerGroupCursor}) {
      if (c != nullptr) REDADatabase_destroyCursorPerWorker(me->database, c, worker);
    }
    // The arrays belong to the database's worker factory, so they have to be destroyed while the
    // database still exists.
    REDAWorkerFactory *factory = REDADatabase_getWorkerFactory(me->database);
    for (REDAObjectPerWorker *o : {me->destinationArray, me->destinationArray4, me->destinationArray2}) {
      if (o != nullptr) REDAWorkerFactory_destroyObjectPerWorker(factory, o, worker);
    }
  }
  if (me->weakReferencePool != nullptr) REDAFastBufferPool_delete(me->weakReferencePool);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

// ---------------------------------------------------------------------------------------------
// Writers

namespace {

// Clears each pointer after freeing it, so a second call on the same area does nothing. That
// matters because destroyWriter frees these parts itself and the record finalizer then runs on the
// same area.
void releaseReadOnlyParts(COMMENDBeWriterRO *ro) {
  if (ro->transportEncapsulations != nullptr) QEXOsapiHeap_freeArray(ro->transportEncapsulations);
  if (ro->encapsulations != nullptr) QEXOsapiHeap_freeArray(ro->encapsulations);
  if (ro->transportPluginPool != nullptr) REDAFastBufferPool_delete(ro->transportPluginPool);
  ro->transportEncapsulations = nullptr;
  ro->encapsulations = nullptr;
  ro->transportPluginPool = nullptr;
}

}  // namespace

// destroyWriter gives back what a writer's read-only area owns; a writer whose table goes with
// the service (shut down with writers left) gives it back here.
void COMMENDBeWriterService_finalizeWriterRecord(void *, void *, void *readOnlyArea, void *, REDAWorker *) {
  if (readOnlyArea != nullptr) releaseReadOnlyParts(static_cast<COMMENDBeWriterRO *>(readOnlyArea));
}

namespace {

// Gives the writer its own byte copies of the two encapsulation arrays and a pool for plug-in
// buffers. A count of zero or less is stored as 0 and allocates no array; a positive count with a
// null array is a failure. On failure the parts already allocated stay in ro, and the caller must
// release them.
bool copyArrays(COMMENDBeWriterRO *ro, const COMMENDSrWriterServiceWriterProperty &p, const char *method) {
  ro->transportEncapsulationCount = p.transportEncapsulationCount > 0 ? p.transportEncapsulationCount : 0;
  if (ro->transportEncapsulationCount > 0) {
    if (p.transportEncapsulations == nullptr ||
        QEXOsapiHeap_allocateArray(&ro->transportEncapsulations, static_cast<size_t>(ro->transportEncapsulationCount),
                                   "struct COMMENDTransportEncapsulationInfo") == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                  "alloc array for transportEncapsulationInfo");
      return false;
    }
    std::memcpy(ro->transportEncapsulations, p.transportEncapsulations,
                static_cast<size_t>(ro->transportEncapsulationCount) * sizeof(COMMENDTransportEncapsulationInfo));
  }
  ro->encapsulationCount = p.encapsulationCount > 0 ? p.encapsulationCount : 0;
  if (ro->encapsulationCount > 0) {
    if (p.encapsulations == nullptr ||
        QEXOsapiHeap_allocateArray(&ro->encapsulations, static_cast<size_t>(ro->encapsulationCount),
                                   "struct QEXEncapsulationInfo") == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "alloc array for encapsulationInfo");
      return false;
    }
    std::memcpy(ro->encapsulations, p.encapsulations,
                static_cast<size_t>(ro->encapsulationCount) * sizeof(QEXEncapsulationInfo));
  }
  // A buffer holds the plug-ins of every transport encapsulation entry; a writer without any
  // still gets buffers of one entry, so that its readers can be reached (they find no common
  // encapsulation and are reported unreachable).
  const int32_t entries = ro->transportEncapsulationCount > 0 ? ro->transportEncapsulationCount : 1;
  REDAFastBufferPoolProperty pp = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  pp.growth = {2, -1, -1};
  // Each buffer is an array of pointers: three entries need 24 bytes where a pointer takes 8, and
  // a writer without entries still gets 8.
  ro->transportPluginPool = REDAFastBufferPool_new(static_cast<int32_t>(static_cast<size_t>(entries) * sizeof(void *)),
                                                   static_cast<int32_t>(alignof(void *)), &pp);
  if (ro->transportPluginPool == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "transport plugin pool");
    return false;
  }
  return true;
}

// The fragment size of a writer: the smallest message its transports take less the RTPS
// overhead, capped by the asynchronous limit; 0 when it cannot fragment.
bool fragmentSizeOf(COMMENDBeWriterService *me, COMMENDBeWriterRO *ro, const char *method, REDAWorker *worker) {
  // Stays 0 for a writer that may not fragment, and the transports are not asked in that case.
  ro->fragmentSize = 0;
  if (!ro->fragmentationEnabled) return true;
  int32_t minMax = 0;
  if (me->facade->configurator == nullptr ||
      !QEXNetioConfigurator_getMinMaxMessageSize(me->facade->configurator, ro->aliasList, &minMax, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "failed to determine fragment size");
    return false;
  }
  // With a smallest message of 9216 bytes and an overhead of 512 the result is 8704. An
  // asynchronous limit of 4096 on a writer with a token bucket then lowers it to 4096.
  ro->fragmentSize = minMax - ro->rtpsOverhead;
  if (ro->fragmentSize <= 0) {
    // Samples that need fragments then fail visibly when they are written.
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "fragment size not large enough for RTPS overhead");
    ro->fragmentSize = 0;
    return true;
  }
  // The limit applies only to writers with a token bucket, and only when it is positive and
  // smaller than what the transports allow. It can lower the size but not raise it.
  if (ro->tokenBucket != nullptr && ro->asynchPubMaxFragmentSize > 0 &&
      ro->asynchPubMaxFragmentSize < ro->fragmentSize) {
    ro->fragmentSize = ro->asynchPubMaxFragmentSize;
  }
  // Done last so that it holds whichever way the size was found: 70000 less an overhead of 100
  // gives 69900, which becomes 65532.
  if (ro->fragmentSize > FRAGMENT_SIZE_MAX) ro->fragmentSize = FRAGMENT_SIZE_MAX;
  return true;
}

// Removes the record at the key of the table the cursor belongs to; used to undo a failed
// creation.
void removeAt(REDACursor *cursor, const void *key) {
  // A missing key is ignored without a log, as this runs when an error has already been reported.
  if (cursor != nullptr && REDACursor_gotoKeyEqual(cursor, nullptr, key)) {
    REDACursor_removeRecord(cursor, nullptr, nullptr);
  }
}

}  // namespace

// Makes the writer's own group, then the writer record that refers to it, then the job group and
// the liveliness event if they apply. The steps sit in a do-while(false) so that a failure can
// break out to one cleanup block, guided by groupMade, writerMade and jobGroup. On success
// recordWR refers to the new record and 1 is returned. The unnamed parameters belong to the common
// method signature and have no effect here.
int COMMENDBeWriterService_createWriter(COMMENDWriterService *service, REDAWeakReference *recordWR,
                                        uint32_t objectId, COMMENDWriterSampleListener *sListener,
                                        COMMENDWriterActivityListener *, COMMENDWriterStatusListener *statusListener,
                                        const COMMENDWriterInfo *listenerStorage,
                                        const COMMENDSrWriterServiceWriterProperty *property,
                                        const REDASequenceNumber *, const REDASequenceNumber *initialLastSn,
                                        const REDASequenceNumber *, const REDASequenceNumber *initialLastVirtualSn,
                                        const REDASequenceNumber *, REDAExclusiveArea *ea, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_createWriter";
  COMMENDBeWriterService *me = asService(service);
  const COMMENDSrWriterServiceWriterProperty *p = property;
  // An asynchronous writer, one with a token bucket, must bring a sample listener. A null property
  // is accepted and replaced by defaults below.
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || recordWR == ((void *)0) || ea == ((void *)0) || worker == ((void *)0) ||
                           (p && p->tokenBucket && sListener == ((void *)0)),
                       return 0);
  COMMENDSrWriterServiceWriterProperty defaults;
  if (p == nullptr) {
    COMMENDSrWriterServiceWriterProperty_getDefault(&defaults);
    p = &defaults;
  }
  REDACursor *groups =
      COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, COMMEND_BEW_GROUP_TABLE_NAME, true);
  if (groups == nullptr) return 0;
  REDACursor *writers =
      COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, COMMEND_BEW_WRITER_TABLE_NAME, true);
  if (writers == nullptr) {
    REDACursor_finish(groups);
    return 0;
  }
  // The own group stands for no destination: a message size of -1, an invalid reference and no
  // multicast. destroyWriter starts its walk over the groups from this same key, so the two must
  // stay alike.
  COMMENDBeGroupKey ownGroupKey{};
  ownGroupKey.writerOid = objectId;
  ownGroupKey.destinationMessageSizeMax = -1;
  REDAWeakReference_setInvalid(&ownGroupKey.destination);
  ownGroupKey.isMulticast = 0;

  COMMENDBeWriterRO ro{};
  bool groupMade = false, writerMade = false, ok = false;
  QEXEventJobDispatcherGroup *jobGroup = nullptr;
  do {
    // An object id can be used by one writer at a time. The test comes before anything is created,
    // so the existing writer and its group are left untouched.
    if (REDACursor_gotoKeyEqual(writers, nullptr, &objectId)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
      QEXLog_onPreconditionFailed();
      break;
    }
    REDAWeakReference groupWR{};
    int existed = 0;
    // Finds or adds the record and leaves its area open for writing. A record that already existed
    // counts as a failure, and groupMade stays false so that the cleanup does not remove a group
    // this call did not make.
    auto *ownGroup = static_cast<COMMENDBeGroupRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(groups, nullptr, &existed, &groupWR, &ownGroupKey, nullptr, ea));
    if (ownGroup == nullptr || existed) {
      if (ownGroup != nullptr) REDACursor_finishReadWriteArea(groups);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, COMMEND_BEW_GROUP_TABLE_NAME);
      break;
    }
    groupMade = true;
    std::memset(static_cast<void *>(ownGroup), 0, sizeof *ownGroup);
    // The pointer refers to the statistics inside the same area, behind the compared part.
    ownGroup->rw.statistics = &ownGroup->stats;
    ownGroup->rw.encapsulationId = COMMEND_BEW_ENCAPSULATION_NONE;
    // The memset above is not taken to mean an empty reference, so the single reader and each
    // reader slot are marked invalid one by one.
    REDAWeakReference_setInvalid(&ownGroup->rw.singleReader);
    for (REDAWeakReference &r : ownGroup->rw.readers) REDAWeakReference_setInvalid(&r);
    REDAInlineList_init(&ownGroup->rw.readerList);
    REDACursor_finishReadWriteArea(groups);

    ro.hasKey = p->keyed;
    if (listenerStorage != nullptr) ro.listenerStorage = *listenerStorage;
    std::memcpy(ro.aliasList, p->transportAliasList, sizeof ro.aliasList);
    // The copy takes the full array size, so the last byte is forced to zero and the alias list is
    // a terminated string whatever the property held.
    ro.aliasList[sizeof ro.aliasList - 1] = '\0';
    ro.forceFilteredLiveliness = p->forceFilteredLiveliness;
    ro.tokenBucket = p->tokenBucket;
    ro.asynchPubThread = p->asynchPublisherThread;
    ro.asynchPubMaxFragmentSize = p->maxFragmentSize;
    ro.use43LargeDataFormat = p->use43LargeDataFormat;
    ro.rtpsOverhead = p->rtpsOverhead;
    ro.ignoreRedundantUdpv4LoopbackDestinations = p->ignoreRedundantUdpv4LoopbackDestinations;
    ro.ignoreRedundantUdpv6LoopbackDestinations = p->ignoreRedundantUdpv6LoopbackDestinations;
    ro.channelIndex = p->channelIndex;
    // Must come before the record is asserted, because the record takes its read-only area from
    // ro. Until then the parts belong to this function, and the cleanup releases them.
    if (!copyArrays(&ro, *p, method)) break;
    // A multi-channel writer does not fragment, even when the property allows it.
    ro.fragmentationEnabled = p->fragmentationAllowed != 0 && p->multiChannel == 0;
    // Reads the alias list, token bucket, size limit and overhead from ro, so it has to follow
    // their assignment.
    if (!fragmentSizeOf(me, &ro, method, worker)) break;

    auto *area = static_cast<COMMENDBeWriterRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(writers, nullptr, &existed, recordWR, &objectId, &ro, ea));
    if (area == nullptr || existed) {
      if (area != nullptr) REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, COMMEND_BEW_WRITER_TABLE_NAME);
      break;
    }
    writerMade = true;  // the record owns the read-only parts from here on
    // Also leaves jobGroup null, which is what destroyWriter tests for a writer without a token
    // bucket.
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    COMMENDBeWriterRW *rw = &area->rw;
    rw->groupWR = groupWR;
    rw->heartbeatCount = 0;
    rw->batchingEnabled = p->batchingEnabled;
    rw->dataSessionEnabled = p->multiChannel;
    rw->publicationPriority = p->jobPriority;
    // The assignment copies the list heads of the property as well. The four lists are then
    // initialized again, so that the writer starts with empty lists of its own and not with links
    // into the caller's.
    rw->secureReceivers = p->secureReceivers;
    REDAInlineList_init(&rw->secureReceivers.allSubmessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.allMessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.messageSubmessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.messageMessageReceivers);
    rw->statistics = &area->stats;
    COMMENDLocalWriterStatistics_initialize(&area->stats);
    rw->sampleListener = sListener;
    rw->statusListener = statusListener;
    rw->transportPriority = p->transportPriority;
    // The keep-liveliness period comes from the property's filterBypassTime; setWriterProperty
    // uses the same field.
    rw->keepLivelinessPeriod = p->filterBypassTime;
    rw->destroyCount = 0;
    const REDASequenceNumber zero = {0, 0};
    // Without an initial number the writer starts from {0, 0}. The two asynchronous completion
    // numbers start there in any case.
    rw->lastSn = initialLastSn != nullptr ? *initialLastSn : zero;
    rw->lastVirtualSn = initialLastVirtualSn != nullptr ? *initialLastVirtualSn : zero;
    rw->highestCompletedAsynchPubSn = zero;
    rw->_highestCommitableAsynchPubCompleteSn = zero;

    bool failed = false;
    if (ro.tokenBucket != nullptr) {
      // The parameter block is raw bytes that carry the writer reference and the service to the
      // completion callback. They are copied by value because s is local, and its layout must fit
      // in storage.octet.
      QEXEventJobDispatcherParam storage;
      std::memset(&storage, 0, sizeof storage);
      COMMENDBeWriterJobGroupStorage s{*recordWR, me};
      std::memcpy(storage.octet, &s, sizeof s);
      QEXEventJobDispatcherGroupProperty gp = {p->jobGroupPriority, 0, 7};
      // A facade without a job dispatcher is treated like a group that could not be made, since an
      // asynchronous writer cannot work without one.
      jobGroup = me->facade->jobDispatcher != nullptr
                     ? QEXEventJobDispatcher_assertGroup(me->facade->jobDispatcher, nullptr,
                                                         &COMMENDBeWriterService_asynchPubComplete, &storage, &gp,
                                                         worker)
                     : nullptr;
      if (jobGroup == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "assert job group");
        failed = true;
      }
      rw->jobGroup = jobGroup;
    }
    // A writer with a finite liveliness period keeps its liveliness from creation on.
    if (!failed && !COMMENDBeWriterService_postKeepLivelinessEvent(me, recordWR, rw, method)) failed = true;
    // The area is closed on the failure path too, before the cleanup removes the record through
    // the same cursor.
    REDACursor_finishReadWriteArea(writers);
    ok = !failed;
  } while (false);

  if (!ok) {
    // A writer that could not be made leaves nothing behind.
    if (jobGroup != nullptr) QEXEventJobDispatcher_removeGroup(me->facade->jobDispatcher, jobGroup, worker);
    // A record made owns the parts: its finalizer gives them back once it is removed.
    if (writerMade) {
      removeAt(writers, &objectId);
    } else {
      releaseReadOnlyParts(&ro);
    }
    // The group goes after the writer, since the writer record holds a reference to it.
    if (groupMade) removeAt(groups, &ownGroupKey);
  }
  REDACursor_finish(writers);
  REDACursor_finish(groups);
  return ok ? 1 : 0;
}

// Applies just two settings to an existing writer: the transport priority and the keep-liveliness
// period. Other fields of the property are ignored. Returns 0 when the writer cannot be found or
// modified, or when the event cannot be posted; in the last case the new values remain in the
// record.
int COMMENDBeWriterService_setWriterProperty(COMMENDWriterService *service, const REDAWeakReference *writerWR,
                                             const COMMENDSrWriterServiceWriterProperty *property,
                                             REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_setWriterProperty";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writerWR == ((void *)0) || property == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  REDACursor *writers =
      COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, COMMEND_BEW_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoWeakReference(writers, nullptr, writerWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_BEW_WRITER_TABLE_NAME);
  } else if (auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
             rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_BEW_WRITER_TABLE_NAME);
  } else {
    // Read before the period is overwritten, and judged by the seconds alone. A change from
    // infinite to 10 seconds posts an event below, while 10 to 5 seconds posts none here.
    const bool wasInfinite = rw->keepLivelinessPeriod.sec == QEX_NTP_TIME_SEC_MAX;
    rw->transportPriority = property->transportPriority;
    rw->keepLivelinessPeriod = property->filterBypassTime;
    ok = 1;
    // A writer whose period turns finite gets its keep-liveliness event now: an infinite period
    // had parked it (or it was never posted).
    if (wasInfinite && rw->keepLivelinessPeriod.sec != QEX_NTP_TIME_SEC_MAX &&
        !COMMENDBeWriterService_postKeepLivelinessEvent(me, writerWR, rw, method)) {
      ok = 0;
    }
    REDACursor_finishReadWriteArea(writers);
  }
  REDACursor_finish(writers);
  return ok;
}

// Takes a writer apart in dependency order: its job group and encapsulation arrays, its remote
// readers, its reader groups, the plug-in pool, its groups and finally its own record. A failure
// breaks out to the common end, which finishes the cursors started so far and returns 0; steps
// already done are not undone. An unknown object id is logged and returns 0 as well.
int COMMENDBeWriterService_destroyWriter(COMMENDWriterService *service, uint32_t objectId, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_destroyWriter";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || worker == nullptr, return 0);
  REDACursor *writers =
      COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, COMMEND_BEW_WRITER_TABLE_NAME, true);
  if (writers == nullptr) return 0;
  REDACursor *readers = nullptr, *readerGroups = nullptr, *groups = nullptr;
  int ok = 0;
  do {
    if (!REDACursor_gotoKeyEqual(writers, nullptr, &objectId)) {
      char text[16];
      std::snprintf(text, sizeof text, "%#X", objectId);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
      break;
    }
    // The const is cast away because the parts owned by the read-only area are freed and cleared
    // in place below.
    auto *ro = static_cast<COMMENDBeWriterRO *>(const_cast<void *>(REDACursor_getReadOnlyArea(writers)));
    auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (ro == nullptr || rw == nullptr) {
      if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_BEW_WRITER_TABLE_NAME);
      break;
    }
    // Changes the count in the record itself, so code that comes back to this writer later can
    // notice that destruction has begun.
    ++rw->destroyCount;
    // Saved in a local because the field may be cleared before the group is removed, after the
    // area has been closed.
    QEXEventJobDispatcherGroup *jobGroup = rw->jobGroup;
    if (ro->tokenBucket != nullptr) {
      // No completion reaches the publish/subscribe service any more.
      rw->jobGroup = nullptr;
      rw->sampleListener = nullptr;
    }
    REDACursor_finishReadWriteArea(writers);
    // The group goes once the writer's area is left: the completions of its aborted jobs come
    // back into the writer record.
    if (jobGroup != nullptr) QEXEventJobDispatcher_removeGroup(me->facade->jobDispatcher, jobGroup, worker);
    // Freed early, with pointers and counts cleared. The record outlives this step, and its
    // finalizer would otherwise free the same arrays again when the record is removed.
    if (ro->transportEncapsulations != nullptr) QEXOsapiHeap_freeArray(ro->transportEncapsulations);
    if (ro->encapsulations != nullptr) QEXOsapiHeap_freeArray(ro->encapsulations);
    ro->transportEncapsulations = nullptr;
    ro->encapsulations = nullptr;
    ro->transportEncapsulationCount = 0;
    ro->encapsulationCount = 0;

    readers = COMMENDBeWriterService_startCursor(me->remoteReaderCursor, worker, method,
                                                 COMMEND_BEW_REMOTE_READER_TABLE_NAME, true);
    if (readers == nullptr) break;
    // The lowest key this writer can have: its object id followed by zeros. The search then lands
    // on the writer's first remote reader, or on a later writer's record if it has none.
    COMMENDBeRemoteReaderKey first{objectId, {{0, 0, 0}, 0}};
    bool failed = false;
    for (int more = REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first); more;
         more = REDACursor_gotoNext(readers)) {
      const auto *key = static_cast<const COMMENDBeRemoteReaderKey *>(REDACursor_getKey(readers));
      // The keys are ordered with the object id in front, so the first other id ends this writer's
      // range.
      if (key == nullptr || key->writerOid != objectId) break;
      auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                    COMMEND_BEW_REMOTE_READER_TABLE_NAME);
        failed = true;
        break;
      }
      // Releases through the facade the destinations the reader was using, one call for each
      // stored reference. This must happen before the record is removed, as the references live in
      // it.
      for (int32_t i = 0; i < rr->multicastDestinationCount; ++i) {
        me->facade->removeDestination(me->facade, nullptr, &rr->multicastDestinations[i], worker);
      }
      for (int32_t i = 0; i < rr->unicastDestinationCount; ++i) {
        me->facade->removeDestination(me->facade, nullptr, &rr->unicastDestinations[i], worker);
      }
      rr->multicastDestinationCount = 0;
      rr->unicastDestinationCount = 0;
      // The record's area is closed before the record itself is removed.
      REDACursor_finishReadWriteArea(readers);
      if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_BEW_REMOTE_READER_TABLE_NAME);
        failed = true;
        break;
      }
    }
    if (failed) break;

    readerGroups = COMMENDBeWriterService_startCursor(me->readerGroupCursor, worker, method,
                                                      COMMEND_BEW_WRITER_READER_GROUP_TABLE_NAME, true);
    if (readerGroups == nullptr) break;
    // Zero in the remaining key fields makes this the starting point for the writer's reader
    // groups, as with the remote readers above.
    COMMENDBeReaderGroupKey firstRG{};
    firstRG.writerOid = objectId;
    for (int more = REDACursor_gotoKeyLargerOrEqual(readerGroups, nullptr, &firstRG); more;
         more = REDACursor_gotoNext(readerGroups)) {
      const auto *key = static_cast<const COMMENDBeReaderGroupKey *>(REDACursor_getKey(readerGroups));
      if (key == nullptr || key->writerOid != objectId) break;
      // Gets the read-only area with the plug-in pool still in place, which is why the pool is
      // deleted only after this loop.
      if (!COMMENDBeWriterService_removeReaderGroup(me, readerGroups, ro)) {
        failed = true;
        break;
      }
    }
    if (failed) break;
    if (ro->transportPluginPool != nullptr) REDAFastBufferPool_delete(ro->transportPluginPool);
    // Cleared so that the finalizer of the writer record finds no pool to delete a second time.
    ro->transportPluginPool = nullptr;

    groups = COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, COMMEND_BEW_GROUP_TABLE_NAME, true);
    if (groups == nullptr) break;
    // Same key as the one createWriter gave the writer's own group, so the walk starts there and
    // takes in the destination groups that follow under this object id.
    COMMENDBeGroupKey firstGroup{};
    firstGroup.writerOid = objectId;
    firstGroup.destinationMessageSizeMax = -1;
    REDAWeakReference_setInvalid(&firstGroup.destination);
    for (int more = REDACursor_gotoKeyLargerOrEqual(groups, nullptr, &firstGroup); more;
         more = REDACursor_gotoNext(groups)) {
      const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
      if (key == nullptr || key->writerOid != objectId) break;
      auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      if (g == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_BEW_GROUP_TABLE_NAME);
        failed = true;
        break;
      }
      // Job agents matter only for writers with a token bucket. The agent must be gone before the
      // group record is removed; if that fails, the area is closed and the group stays in the
      // table.
      if (ro->tokenBucket != nullptr && g->jobAgent != nullptr) {
        if (!QEXEventJobDispatcher_removeAgent(me->facade->jobDispatcher, g->jobAgent, worker)) {
          REDACursor_finishReadWriteArea(groups);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "remove job agent");
          failed = true;
          break;
        }
        g->jobAgent = nullptr;
      }
      // Unlinks each node before returning it, because the pool may hand out the buffer again at
      // once. Taking the first node each time avoids reading a link from a node already given
      // back.
      while (REDAInlineListNode *n = REDAInlineList_getFirst(&g->readerList)) {
        REDAInlineList_removeNodeEA(&g->readerList, n);
        REDAFastBufferPool_returnBuffer(me->weakReferencePool, n);
      }
      REDACursor_finishReadWriteArea(groups);
      if (!REDACursor_removeRecord(groups, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                    COMMEND_BEW_GROUP_TABLE_NAME);
        failed = true;
        break;
      }
    }
    if (failed) break;
    // Last, so that the read-only area behind ro stays available to the loops above. Removal runs
    // the finalizer, which finds the pointers already cleared.
    if (!REDACursor_removeRecord(writers, nullptr, nullptr)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s,
                  COMMEND_BEW_WRITER_TABLE_NAME);
      break;
    }
    ok = 1;
  } while (false);
  // Finished in the reverse of the order in which they were started. A cursor that was not reached
  // is still null, while the writer cursor is known to exist here.
  if (groups != nullptr) REDACursor_finish(groups);
  if (readerGroups != nullptr) REDACursor_finish(readerGroups);
  if (readers != nullptr) REDACursor_finish(readers);
  REDACursor_finish(writers);
  return ok;
}
