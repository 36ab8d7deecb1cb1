/*
 * Implements the best-effort reader side on two database tables: local readers keyed by a 32-bit
 * object id, and remote writers keyed by reader id followed by the writer's GUID. The constructor
 * creates the tables and fills a method table through which the other operations are reached. A
 * reader has to exist before a writer can be asserted for it; the assertion stores a record,
 * registers an interpreter listener that carries a weak reference to that record, and opens
 * multicast entry ports. Removing a reader first removes its writers, then the reader's own
 * record. The helpers in the last part get cursors, table names and submodule as arguments, so
 * they depend on no particular service type.
 */
#include "protocol/be_reader_service.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "platform/heap.h"
#include "protocol/anon_reader_service.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"

const char *const COMMEND_BER_READER_TABLE_NAME = "ber reader";
const char *const COMMEND_BER_REMOTE_WRITER_TABLE_NAME = "ber remoteWriter";

// Taken by COMMENDBeReaderService_createTables when it is given a null property. Both tables get
// the same four values.
const COMMENDBeReaderServiceProperty COMMEND_BER_SERVICE_PROPERTY_DEFAULT = {{16, -1, -1, 1}, {16, -1, -1, 1}};

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_BE_READER;
const char *const READER = COMMEND_BER_READER_TABLE_NAME;
const char *const REMOTE_WRITER = COMMEND_BER_REMOTE_WRITER_TABLE_NAME;
// Marks an entry port slot as unused. It is written to the slots of a new writer and again after a
// port is removed, so a slot does not keep a reference to a port that is gone.
constexpr REDAWeakReference EMPTY_REFERENCE = {nullptr, 0xFFFFFFFFu, 0};
constexpr int32_t FAIL_REASON_NOT_OFFERED = 4;

using ReaderArea = COMMENDBeReaderServiceReaderArea;
using RemoteWriterArea = COMMENDBeReaderServiceRemoteWriterArea;
using RemoteWriterKey = COMMENDBeReaderServiceRemoteWriterKey;

// COMMENDBeReaderService_assertRemoteWriter copies a REDAWeakReference byte for byte into the
// listener storage, so a larger reference would write past its end.
static_assert(sizeof(REDAWeakReference) <= sizeof(MIGInterpreterListenerStorage));
// The helpers shared with the anonymous reader reach the common parts at the areas' heads.
static_assert(offsetof(COMMENDBeReaderServiceReaderRO, common) == 0);
static_assert(offsetof(COMMENDBeReaderServiceReaderRW, common) == 0);
static_assert(offsetof(COMMENDAnonReaderServiceReaderRO, common) == 0);
static_assert(offsetof(COMMENDAnonReaderServiceReaderRW, common) == 0);

// The cast is valid only while the method table sits at the start of COMMENDBeReaderService. A
// null pointer stays null through it, which is why callers can test the result instead of the
// argument.
COMMENDBeReaderService *asService(COMMENDReaderService *me) { return reinterpret_cast<COMMENDBeReaderService *>(me); }

REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, const char *table,
                        bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

// Needs at most 44 bytes: four values of up to 10 characters ("0X" and eight digits), three commas
// and the terminator. A shorter buffer gets a truncated but terminated text.
void printGuid(char *text, size_t size, const MIGRtpsGuid &g) {
  std::snprintf(text, size, "%#X,%#X,%#X,%#X", g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId);
}

// Registration and removal both build their key here, so they always agree. The reader id is part
// of it because two local readers can be matched with the same writer and each needs a listener of
// its own.
MIGInterpreterListenerKey listenerKeyOf(const MIGRtpsGuid &guid, uint32_t readerOid) {
  return MIGInterpreterListenerKey{guid.prefix, guid.objectId, readerOid};
}

void logPrecondition(const char *method) {
  COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
  QEXLog_onPreconditionFailed();
}

// Releases what a remote-writer record holds (fragment table, entry ports) and marks it as going.
// The record itself stays.
void releaseRemoteWriter(COMMENDBeReaderService *me, COMMENDBeReaderServiceRemoteWriterRO *ro,
                         COMMENDBeReaderServiceRemoteWriterRW *rw, REDAWorker *worker) {
  // A null sampleListener marks a writer that has already been released, so a second call leaves
  // the table alone. The pointer in the read-only area is cleared as well, because the record can
  // outlive this call.
  if (rw->sampleListener != nullptr && ro != nullptr && ro->fragmentTable != nullptr) {
    COMMENDFragmentedSampleTable_delete(ro->fragmentTable);
    ro->fragmentTable = nullptr;
  }
  // Bounds the walk to COMMEND_BER_ENTRYPORT_MAX slots whatever the stored count says; a count of
  // zero or less closes nothing.
  const int32_t count = rw->entryPortCount > COMMEND_BER_ENTRYPORT_MAX ? COMMEND_BER_ENTRYPORT_MAX : rw->entryPortCount;
  for (int32_t i = 0; i < count; ++i) {
    me->facade->removeEntryport(me->facade, &rw->entryPorts[i], worker);
    rw->entryPorts[i] = EMPTY_REFERENCE;
  }
  // With the count back at zero, a repeated release does not remove the same ports twice.
  rw->entryPortCount = 0;
  rw->sampleListener = nullptr;
  rw->activityListener = nullptr;
}

// Releases the writer under the cursor, removes its record and its interpreter listener.
bool removeWriter(void *service, REDACursor *writers, const MIGRtpsGuid &guid, uint32_t readerOid, const char *method,
                  REDAWorker *worker) {
  // The service arrives as a void pointer because this function is also passed as the
  // COMMENDBeReaderServiceWriterRemover callback of COMMENDBeReaderService_removeReaderAndWriters.
  // The cursor must already stand on the writer's record, and it stays open for the caller to
  // finish.
  auto *me = static_cast<COMMENDBeReaderService *>(service);
  // The const is cast away because releasing the writer clears the fragment table pointer, which
  // lives in the read-only area.
  auto *ro = const_cast<COMMENDBeReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDBeReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
  auto *rw = static_cast<COMMENDBeReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    // The read-write area may have been opened even though the read-only one was not found, and it
    // has to be closed before the caller finishes the cursor.
    if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
    return false;
  }
  // Has to come before the record is removed: the fragment table and the entry port references are
  // found only through the record's areas.
  releaseRemoteWriter(me, ro, rw, worker);
  return COMMENDBeReaderService_removeWriterRecord(writers, me->facade->interpreter, &guid, readerOid, REMOTE_WRITER,
                                                   SUB, method, worker) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Service

COMMENDBeReaderService *COMMENDBeReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDBeReaderServiceProperty *serviceProperty,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_new";
  COMMEND_preconditionNoText(SUB, method, database == nullptr || facade == nullptr || tableEA == nullptr ||
                                              worker == nullptr,
                             return nullptr);
  COMMENDBeReaderService *me = COMMENDBeReaderService_allocateService<COMMENDBeReaderService>(
      database, facade, "struct COMMENDBeReaderService", SUB, method);
  if (me == nullptr) {
    return nullptr;
  }
  COMMENDReaderService &m = me->methods;
  m.createReader = &COMMENDBeReaderService_createReader;
  m.destroyReader = &COMMENDBeReaderService_removeReader;
  m.assertRemoteWriter = &COMMENDBeReaderService_assertRemoteWriter;
  m.removeRemoteWriter = &COMMENDBeReaderService_removeRemoteWriter;
  m.getRemoteWriterStatus = &COMMENDBeReaderService_getRemoteWriterStatus;
  m.setReaderProperty = &COMMENDBeReaderService_setReaderProperty;
  m.setLastReceivedSn = &COMMENDBeReaderService_setLastReceivedSn;
  m.shutdown = &COMMENDBeReaderService_shutdown;
  m.deleteService = &COMMENDBeReaderService_delete;
  m.getLocalReaderStatistics = &COMMENDBeReaderService_getLocalReaderStatistics;
  m.getMatchedPublicationStatistics = &COMMENDBeReaderService_getMatchedPublicationStatistics;
  m.setLocalReaderStatistics = &COMMENDBeReaderService_setLocalReaderStatistics;
  m.setMatchedPublicationStatistics = &COMMENDBeReaderService_setMatchedPublicationStatistics;
  // No function stands behind this slot, so a caller has to test the pointer before calling
  // through it.
  m.sendAppAck = nullptr;
  // This one listener object is registered with the interpreter for every remote writer and holds
  // a pointer to the service. The writers' listeners therefore have to be gone before the service
  // is freed.
  me->submessageListener = {&COMMENDBeReaderService_onSubmessage, me};
  REDAOrderedDataType readerRO, readerRW, writerRO, writerRW;
  COMMENDBeReaderService_defineArea<COMMENDBeReaderServiceReaderRO>(&readerRO);
  // The create methods treat a read-write record as a ReaderArea or RemoteWriterArea, with the
  // statistics beside rw, hence the second type argument. Other methods cast the same memory
  // straight to the rw type, so rw has to stay at the start of the area.
  COMMENDBeReaderService_defineArea<COMMENDBeReaderServiceReaderRW, ReaderArea>(&readerRW);
  COMMENDBeReaderService_defineArea<COMMENDBeReaderServiceRemoteWriterRO>(&writerRO);
  COMMENDBeReaderService_defineArea<COMMENDBeReaderServiceRemoteWriterRW, RemoteWriterArea>(&writerRW);
  if (!COMMENDBeReaderService_createServiceTables(me, &readerRO, &readerRW, &writerRO, &writerRW, serviceProperty,
                                                 tableEA, READER, REMOTE_WRITER, SUB, method, worker)) {
    COMMENDBeReaderService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

void COMMENDBeReaderService_delete(COMMENDReaderService *service, REDAWorker *worker) {
  COMMENDBeReaderService_deleteService(asService(service), worker);
}

void COMMENDBeReaderService_shutdown(COMMENDReaderService *service, REDAWorker *worker) {
  COMMENDBeReaderService_shutdownService(asService(service), READER, REMOTE_WRITER, SUB,
                                         "COMMENDBeReaderService_shutdown", worker);
}

// ---------------------------------------------------------------------------------------------
// Readers

int COMMENDBeReaderService_createReader(COMMENDReaderService *service, REDAWeakReference *recordWR,
                                        uint32_t readerOid, COMMENDReaderServiceSampleListener *sampleListener,
                                        COMMENDReaderServiceActivityListener *activityListener,
                                        const void *readerStorage, const COMMENDSrReaderServiceReaderProperty *p,
                                        REDAExclusiveArea *readerEA, REDAWorker *worker) {
  // Builds the read-only part on the stack, inserts it as a new record, then initialises the
  // read-write part in place. Null is accepted for recordWR, activityListener and readerStorage,
  // but not for sampleListener: a writer later copies that pointer and uses null to mean released.
  const char *method = "COMMENDBeReaderService_createReader";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || sampleListener == nullptr || p == nullptr ||
                                              readerEA == nullptr || worker == nullptr,
                             return 0);
  COMMENDBeReaderServiceReaderRO ro;
  // If the initialisation below stops halfway, the finalize call finds zeros instead of stack
  // garbage in the fields that were not reached.
  std::memset(static_cast<void *>(&ro), 0, sizeof ro);
  REDACursor *cursor = startCursor(me->readerCursorPerWorker, worker, method, READER, true);
  if (cursor == nullptr) {
    return 0;
  }
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &readerOid)) {
    // A refused request touches no reader.
    logPrecondition(method);
    REDACursor_finish(cursor);
    return 0;
  }
  if (!COMMENDLocalReaderRO_init(&ro.common, me->facade, &p->common, sampleListener, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "ro");
    COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
    REDACursor_finish(cursor);
    return 0;
  }
  if (readerStorage != nullptr) std::memcpy(ro.common.readerStorage, readerStorage, COMMEND_READER_STORAGE_SIZE);
  ro.activityListener = activityListener;
  ro.readerEA = readerEA;
  std::memcpy(ro.aliasList, p->common.aliasList, sizeof ro.aliasList);
  // The list is copied at its full fixed size, so a source without a terminator would leave an
  // open string. Writing the last byte guarantees an end for whoever reads it later.
  ro.aliasList[QEX_NETIO_ALIAS_LIST_LENGTH_MAX] = '\0';
  int exists = 0;
  REDAWeakReference wr{};
  auto *area = static_cast<ReaderArea *>(
      REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &exists, &wr, &readerOid, &ro, readerEA));
  if (area == nullptr || exists) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    if (area != nullptr) REDACursor_finishReadWriteArea(cursor);
    // Without a record nothing else refers to what the initialisation acquired, so it has to be
    // released from the stack copy.
    if (area == nullptr) COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
    REDACursor_finish(cursor);
    if (area != nullptr) COMMENDBeReaderService_removeReader(service, readerOid, worker);
    return 0;
  }
  // Filled in before the read-write part is initialised, so the caller may rely on the reference
  // only when the method returns 1.
  if (recordWR != nullptr) *recordWR = wr;
  // Starts the statistics at zero and gives the removal path defined values to finalize should the
  // initialisation below fail.
  std::memset(static_cast<void *>(area), 0, sizeof *area);
  bool ok = true;
  if (!COMMENDLocalReaderRW_init(&area->rw.common, me->facade, &p->common, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "rw");
    ok = false;
  }
  // The common part reaches its counters through a pointer into this same record, so the pointer
  // is good for exactly as long as the record exists.
  area->rw.common.statistics = &area->stats;
  REDACursor_finishReadWriteArea(cursor);
  REDACursor_finish(cursor);
  // COMMENDBeReaderService_removeReader starts cursors of its own on these tables, so the cursor
  // used here is finished first. It then finalizes both areas and removes the half-made record.
  if (!ok) {
    COMMENDBeReaderService_removeReader(service, readerOid, worker);
    return 0;
  }
  return 1;
}

int COMMENDBeReaderService_removeReader(COMMENDReaderService *service, uint32_t readerOid, REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_removeReader";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || worker == nullptr, return 0);
  // A reader without writers takes the same path: the walk over the writer table finds nothing and
  // only the reader record goes. If a writer cannot be removed, the result is 0 and the reader
  // stays.
  return COMMENDBeReaderService_removeReaderAndWriters(me->readerCursorPerWorker, READER,
                                                      me->remoteWriterCursorPerWorker, REMOTE_WRITER, me->facade,
                                                      readerOid, &removeWriter, me, SUB, method, worker);
}

int COMMENDBeReaderService_setReaderProperty(COMMENDReaderService *service, uint32_t readerOid,
                                             const COMMENDSrReaderServiceReaderProperty *p, REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_setReaderProperty";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, p == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, worker == ((void *)0), return 0);
  // Only the entry ports follow the new property; the listeners, storage and alias list given at
  // creation are left as they were.
  return COMMENDBeReaderService_updateReaderEntryports(me->readerCursorPerWorker, READER, me->facade, readerOid, p, SUB,
                                                       method, worker);
}

// ---------------------------------------------------------------------------------------------
// Remote writers

int COMMENDBeReaderService_assertRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                              const MIGRtpsGuid *guid, const void *sampleListenerStorage,
                                              const void *activityListenerStorage, const void *locatorList,
                                              REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_assertRemoteWriter";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || sampleListenerStorage == nullptr ||
                                              worker == nullptr,
                             return 0);
  // A null list is accepted and means that the writer gets no entry ports of its own.
  const auto *locators = static_cast<const COMMENDBeReaderServiceLocatorList *>(locatorList);
  // The reader id has to come first: COMMENDBeReaderService_beginWriterAssertion reads the reader
  // to look up from the start of this key.
  const RemoteWriterKey key{readerOid, *guid};
  COMMENDBeReaderServiceWriterAssertion a;
  // The reader table is opened without the lock because its record is only read here; the writer
  // table is always locked. On failure the helper has already closed what it opened, so a plain
  // return is enough.
  if (!COMMENDBeReaderService_beginWriterAssertion(&a, me->readerCursorPerWorker, READER, false,
                                                   me->remoteWriterCursorPerWorker, REMOTE_WRITER, &key, SUB, method,
                                                   worker)) {
    return 0;
  }
  REDACursor *writers = a.writers;
  const auto *readerRO = static_cast<const COMMENDBeReaderServiceReaderRO *>(a.readerRO);
  // From here on both cursors are open, so every return has to pass through this helper or they
  // would stay open.
  auto finish = [&](int result) {
    COMMENDBeReaderService_finishWriterAssertion(&a);
    return result;
  };
  if (a.writerExists) {
    // Known already: nothing changes (its counters go on as they were).
    return finish(1);
  }
  COMMENDBeReaderServiceRemoteWriterRO ro;
  // Leaves the activity listener storage at zero when the caller supplies none.
  std::memset(static_cast<void *>(&ro), 0, sizeof ro);
  std::memcpy(ro.sampleListenerStorage, sampleListenerStorage, sizeof ro.sampleListenerStorage);
  if (activityListenerStorage != nullptr) {
    std::memcpy(ro.activityListenerStorage, activityListenerStorage, sizeof ro.activityListenerStorage);
  }
  if (readerRO->common.fragmentationEnabled && readerRO->common.fstResourcePool != nullptr) {
    // Without a table the writer's fragmented samples are only reported lost.
    ro.fragmentTable = COMMENDFragmentedSampleTable_new(readerRO->common.fstResourcePool);
  }
  int exists = 0;
  REDAWeakReference recordWR{};
  // The new record is placed under the reader's own exclusive area, the one handed to
  // COMMENDBeReaderService_createReader, not under the area given for the table.
  auto *area = static_cast<RemoteWriterArea *>(
      REDACursor_assertAndModifyReadWriteArea(writers, nullptr, &exists, &recordWR, &key, &ro, readerRO->readerEA));
  if (area == nullptr || exists) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    if (area != nullptr) REDACursor_finishReadWriteArea(writers);
    // The table made above did not reach a record, so the local pointer is the one left to free it
    // by.
    if (ro.fragmentTable != nullptr) COMMENDFragmentedSampleTable_delete(ro.fragmentTable);
    return finish(0);
  }
  std::memset(static_cast<void *>(area), 0, sizeof *area);
  COMMENDBeReaderServiceRemoteWriterRW *rw = &area->rw;
  // Copied from the reader, where null was refused at creation, so a live writer always has a
  // non-null value here. COMMENDBeReaderService's release helper depends on that to tell live
  // writers from released ones.
  rw->sampleListener = readerRO->common.sampleListener;
  // The activity listener is taken over only if the caller passed storage for it; otherwise the
  // writer has none, even when the reader does.
  rw->activityListener = activityListenerStorage != nullptr ? readerRO->activityListener : nullptr;
  for (REDAWeakReference &e : rw->entryPorts) e = EMPTY_REFERENCE;
  rw->statistics = &area->stats;

  // A failure from here on releases everything the assert made, the record included.
  auto fail = [&]() {
    // Works on the stored read-only area, not the local ro. Both hold the same fragment table
    // pointer, so the table must be deleted through just one of them, and clearing the stored one
    // keeps the record consistent until it is removed.
    auto *stored = const_cast<COMMENDBeReaderServiceRemoteWriterRO *>(
        static_cast<const COMMENDBeReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
    releaseRemoteWriter(me, stored, rw, worker);
    // The record is removed while its read-write area is still open, and the area is finished
    // afterwards. COMMENDBeReaderService_removeWriterRecord keeps the same order.
    REDACursor_removeRecord(writers, nullptr, nullptr);
    REDACursor_finishReadWriteArea(writers);
    return finish(0);
  };
  // Five values of up to 10 characters, four commas and the terminator take 55 bytes at most.
  char keyText[80];
  std::snprintf(keyText, sizeof keyText, "%#X,%#X,%#X,%#X,%#X", readerOid, guid->prefix.hostId, guid->prefix.appId,
                guid->prefix.instanceId, guid->objectId);
  MIGInterpreterListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  // The listener finds its writer through this weak reference, so the record had to be inserted
  // before the listener could be registered.
  std::memcpy(storage.octets, &recordWR, sizeof recordWR);
  MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
  if (!MIGInterpreter_assertListener(me->facade->interpreter, &lk, &me->submessageListener, &storage, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, keyText);
    return fail();
  }
  // Entry ports only on the writer's multicast locators, at most 16: the locators come from the
  // peer, and a unicast one would open a port of its choosing.
  const int32_t count = locators == nullptr || locators->count < 0
                            ? 0
                            : (locators->count > COMMEND_BER_ENTRYPORT_MAX ? COMMEND_BER_ENTRYPORT_MAX
                                                                           : locators->count);
  // The limit applies to the locators examined, not to the ports opened: of 20 locators the first
  // 16 are looked at, and a multicast one in position 18 gets no port. Ports are packed without
  // gaps, so a list of unicast, multicast, multicast fills slots 0 and 1 and leaves entryPortCount
  // at 2.
  for (int32_t i = 0; i < count; ++i) {
    const QEXNetioLocator &l = locators->locators[i];
    if (!QEXNetioLocator_isMulticast(&l)) continue;
    QEXNetioLocatorInfo info;
    std::memset(&info, 0, sizeof info);
    info.locator.kind = l.kind;
    info.locator.address = l.address;
    info.locator.port = l.port;
    std::memcpy(info.aliasList, readerRO->aliasList, sizeof info.aliasList);
    // The count goes up only after the port exists, so a failure releases just the ports opened so
    // far. If the third one fails, entryPortCount is 2 and slots 0 and 1 are closed.
    if (!me->facade->addEntryport(me->facade, &rw->entryPorts[rw->entryPortCount], &info, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "entryPort");
      // By now the listener is registered and refers to the record that fail() is about to remove,
      // so it is taken out first. The earlier failure had no listener to undo.
      MIGInterpreter_remove(me->facade->interpreter, &lk, worker);
      return fail();
    }
    ++rw->entryPortCount;
  }
  REDACursor_finishReadWriteArea(writers);
  return finish(1);
}

int COMMENDBeReaderService_removeRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                              const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_removeRemoteWriter";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || worker == nullptr, return 0);
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    return 0;
  }
  const RemoteWriterKey key{readerOid, *guid};
  // An unknown writer is an error here, whereas asserting a known one succeeds. A second removal
  // of the same writer therefore returns 0.
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    char text[64];
    std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", readerOid, guid->prefix.hostId, guid->prefix.appId,
                  guid->prefix.instanceId);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    REDACursor_finish(writers);
    return 0;
  }
  const bool ok = removeWriter(me, writers, *guid, readerOid, method, worker);
  REDACursor_finish(writers);
  return ok ? 1 : 0;
}

// Neither the reader nor the writer is looked up, so unknown ones also get sequence number 0,0 and
// a result of 1. failReason is not written, even when a null sn makes the call fail.
int COMMENDBeReaderService_getRemoteWriterStatus(COMMENDReaderService * /*me*/, int32_t * /*failReason*/,
                                                 REDASequenceNumber *sn, uint32_t /*readerOid*/,
                                                 const MIGRtpsGuid * /*writerGuid*/, REDAWorker * /*worker*/) {
  // A best-effort reader keeps no status of its writers.
  if (sn == nullptr) return 0;
  *sn = REDASequenceNumber{0, 0};
  return 1;
}

int COMMENDBeReaderService_setLastReceivedSn(COMMENDReaderService * /*me*/, int32_t *failReason,
                                             uint32_t /*readerOid*/, const MIGRtpsGuid * /*writerGuid*/,
                                             int32_t /*offsetMode*/, const REDASequenceNumber * /*sn*/,
                                             REDAWorker * /*worker*/) {
  return COMMENDBeReaderService_notOffered(failReason, SUB, "COMMENDBeReaderService_setLastReceivedSn");
}

// ---------------------------------------------------------------------------------------------
// Shared with the anonymous reader

void COMMENDBeReaderService_removeMadeTables(REDADatabase *database,
                                             const COMMENDBeReaderServiceTableDefinition *readers,
                                             const COMMENDBeReaderServiceTableDefinition *writers, uint32_t submodule,
                                             const char *method, REDAWorker *worker) {
  // Needed while a service is still being built and has no cursors of its own: temporary ones are
  // made just to remove the tables. A null writers definition means that only the reader table
  // exists.
  REDACursorPerWorker *readerCursors = REDADatabase_createCursorPerWorker(database, readers->table);
  REDACursorPerWorker *writerCursors =
      writers != nullptr ? REDADatabase_createCursorPerWorker(database, writers->table) : nullptr;
  // The failure is logged but does not stop the clean-up, because
  // COMMENDBeReaderService_removeTables skips a table whose cursor is null and can still remove
  // the other.
  if (readerCursors == nullptr || (writers != nullptr && writerCursors == nullptr)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
  }
  COMMENDBeReaderService_removeTables(readerCursors, readers->name, writerCursors,
                                      writers != nullptr ? writers->name : nullptr, submodule, method, worker);
  if (writerCursors != nullptr) REDADatabase_destroyCursorPerWorker(database, writerCursors, worker);
  if (readerCursors != nullptr) REDADatabase_destroyCursorPerWorker(database, readerCursors, worker);
}

int COMMENDBeReaderService_createTables(REDADatabase *database, const COMMENDBeReaderServiceTableDefinition *readers,
                                        const COMMENDBeReaderServiceTableDefinition *writers,
                                        const COMMENDBeReaderServiceProperty *serviceProperty,
                                        REDAExclusiveArea *tableEA, uint32_t submodule, const char *method,
                                        REDAWorker *worker) {
  const COMMENDBeReaderServiceProperty &sp =
      serviceProperty != nullptr ? *serviceProperty : COMMEND_BER_SERVICE_PROPERTY_DEFAULT;
  REDAOrderedDataType readerKey, writerKey;
  REDAOrderedDataType_define(&readerKey, sizeof(uint32_t), 4, &REDAOrderedDataType_compareUInt,
                             &REDAOrderedDataType_printUInt);
  // The key is five 32-bit words, the reader id and then the four words of the GUID, compared in
  // that order. All writers of one reader are thus neighbours in key order, which the walk in
  // COMMENDBeReaderService_removeReaderAndWriters relies on.
  REDAOrderedDataType_define(&writerKey, sizeof(RemoteWriterKey), 4, &REDAOrderedDataType_compareQuintUInt,
                             &REDAOrderedDataType_printQuintUInt);
  // Index 0 is the reader table and index 1 the writer table in all three arrays. Both definitions
  // are dereferenced below, so neither may be null.
  const COMMENDBeReaderServiceTableDefinition *definitions[2] = {readers, writers};
  const REDAOrderedDataType *keys[2] = {&readerKey, &writerKey};
  const COMMENDSrReaderServiceTableProperty *properties[2] = {&sp.readerTableProperty, &sp.remoteWriterTableProperty};
  for (int i = 0; i < 2; ++i) {
    const COMMENDSrReaderServiceTableProperty &tp = *properties[i];
    REDAHashDefinition hash = {&REDAHashedSkiplist_hashInt, tp.hashBucketCount};
    REDAFastBufferPoolGrowthProperty growth = {tp.initialCount, tp.maximumCount, tp.increment};
    const COMMENDBeReaderServiceTableDefinition &d = *definitions[i];
    if (!REDADatabase_createTable(database, d.table, d.name, keys[i], d.readOnlyArea, d.readWriteArea, &hash, tableEA,
                                  nullptr, nullptr, nullptr, nullptr, &growth, nullptr, worker)) {
      COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_TABLE_FAILURE_s, d.name);
      // The reader table made above would stay in the database with no service to remove it.
      if (i > 0) COMMENDBeReaderService_removeMadeTables(database, readers, nullptr, submodule, method, worker);
      return 0;
    }
  }
  return 1;
}

int COMMENDBeReaderService_createCursors(REDADatabase *database, const COMMENDBeReaderServiceCursorSlot *slots,
                                         int count, uint32_t submodule, const char *method) {
  bool made = true;
  // The loop goes on after a failure so that every slot receives either a cursor or null. If slot
  // 0 fails and slot 1 succeeds, the result is 0 and the caller still has slot 1 to hand to
  // COMMENDBeReaderService_destroyCursors.
  for (int i = 0; i < count; ++i) {
    *slots[i].cursorPerWorker = REDADatabase_createCursorPerWorker(database, slots[i].table);
    made = made && *slots[i].cursorPerWorker != nullptr;
  }
  if (!made) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
    return 0;
  }
  return 1;
}

// Copes with a partly built service: a null database ends the call at once and null cursors are
// skipped. The caller's array is not cleared, so its pointers must not be used again.
void COMMENDBeReaderService_destroyCursors(REDADatabase *database, REDACursorPerWorker *const *cursors, int count,
                                           REDAWorker *worker) {
  if (database == nullptr) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (cursors[i] != nullptr) REDADatabase_destroyCursorPerWorker(database, cursors[i], worker);
  }
}

void COMMENDBeReaderService_removeTables(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                         REDACursorPerWorker *writerCursors, const char *writerTableName,
                                         uint32_t submodule, const char *method, REDAWorker *worker) {
  // Both cursors are started before either table is removed, so if one cannot be started, both
  // tables are left intact. A null cursor argument means that there is no such table to remove.
  REDACursor *writers = nullptr;
  if (writerCursors != nullptr) {
    writers = COMMENDService_startCursor(submodule, writerCursors, worker, method, writerTableName, true);
    if (writers == nullptr) return;
  }
  REDACursor *readers = nullptr;
  if (readerCursors != nullptr) {
    readers = COMMENDService_startCursor(submodule, readerCursors, worker, method, readerTableName, true);
    if (readers == nullptr) {
      if (writers != nullptr) REDACursor_finish(writers);
      return;
    }
  }
  // A failed removal is only logged, so that the reader table still gets its turn.
  if (writers != nullptr && !REDACursor_removeTable(writers, nullptr, nullptr)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_TABLE_FAILURE_s, writerTableName);
  }
  if (readers != nullptr && !REDACursor_removeTable(readers, nullptr, nullptr)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_TABLE_FAILURE_s, readerTableName);
  }
  if (readers != nullptr) REDACursor_finish(readers);
  if (writers != nullptr) REDACursor_finish(writers);
}

int COMMENDBeReaderService_updateReaderEntryports(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                                  COMMENDFacade *facade, uint32_t readerOid,
                                                  const COMMENDSrReaderServiceReaderProperty *p, uint32_t submodule,
                                                  const char *method, REDAWorker *worker) {
  REDACursor *cursor = COMMENDService_startCursor(submodule, readerCursors, worker, method, readerTableName, true);
  if (cursor == nullptr) {
    return 0;
  }
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &readerOid)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, readerTableName);
  } else {
    // Both readers' read-write areas begin with the common part.
    auto *rw = static_cast<COMMENDLocalReaderRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, readerTableName);
    } else {
      if (!COMMENDLocalReaderRW_updateEntryports(rw, facade, &p->common, worker)) {
        COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "entryports");
      } else {
        ok = 1;
      }
      // Runs whether or not the update succeeded; it is skipped only when the area could not be
      // opened, since there is then nothing to finish.
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

int COMMENDBeReaderService_removeReaderRecord(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                              COMMENDFacade *facade, uint32_t readerOid, uint32_t submodule,
                                              const char *method, REDAWorker *worker) {
  // Removes just the reader. Its writers have to be gone already, as their records would otherwise
  // stay behind under the id of a reader that no longer exists.
  REDACursor *readers = COMMENDService_startCursor(submodule, readerCursors, worker, method, readerTableName, true);
  if (readers == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    char text[16];
    std::snprintf(text, sizeof text, "%#X", readerOid);
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    REDACursor_finish(readers);
    return 0;
  }
  // Both readers' areas begin with the common local-reader parts.
  auto *ro = const_cast<COMMENDLocalReaderRO *>(
      static_cast<const COMMENDLocalReaderRO *>(REDACursor_getReadOnlyArea(readers)));
  auto *rw = static_cast<COMMENDLocalReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, readerTableName);
    if (rw != nullptr) REDACursor_finishReadWriteArea(readers);
    REDACursor_finish(readers);
    return 0;
  }
  // Both parts are finalized before the record is removed, because the memory being finalized
  // belongs to the record.
  COMMENDLocalReaderRO_finalize(ro, nullptr, worker);
  COMMENDLocalReaderRW_finalize(rw, facade, worker);
  // If the removal below fails, the record stays in the table; with both counts at zero, nobody
  // working on it later takes the closed entry ports for open ones.
  rw->unicastEntryportCount = 0;
  rw->multicastEntryportCount = 0;
  int result = 1;
  if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, readerTableName);
    result = 0;
  }
  REDACursor_finishReadWriteArea(readers);
  REDACursor_finish(readers);
  return result;
}

int COMMENDBeReaderService_removeReaderAndWriters(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                                  REDACursorPerWorker *writerCursors, const char *writerTableName,
                                                  COMMENDFacade *facade, uint32_t readerOid,
                                                  COMMENDBeReaderServiceWriterRemover removeWriter, void *service,
                                                  uint32_t submodule, const char *method, REDAWorker *worker) {
  REDACursor *writers = COMMENDService_startCursor(submodule, writerCursors, worker, method, writerTableName, true);
  if (writers == nullptr) {
    return 0;
  }
  // With a zero GUID this is the smallest key the reader can have. Say reader 7 has writers A and
  // B and reader 9 has C: the search from {7,0,0,0,0} finds A, then B after A is removed, then C,
  // whose reader id 9 ends the loop.
  RemoteWriterKey first{};
  first.readerOid = readerOid;
  bool ok = true;
  // Every removal leaves the cursor on the next record, so the walk starts over from the reader's
  // first key each time.
  while (ok && REDACursor_gotoKeyLargerOrEqual(writers, nullptr, &first)) {
    const auto *key = static_cast<const RemoteWriterKey *>(REDACursor_getKey(writers));
    if (key == nullptr || key->readerOid != readerOid) break;
    // Copied by value because the key lies in the record that is about to be removed, while the
    // GUID is still needed afterwards to build the listener key.
    const MIGRtpsGuid guid = key->remoteWriterGuid;
    // A failure has to end the loop: a record that could not be removed would be found again by
    // the next search, without end.
    ok = removeWriter(service, writers, guid, readerOid, method, worker);
  }
  REDACursor_finish(writers);
  if (!ok) {
    return 0;
  }
  // Reached only when no writer removal failed, and after the writer cursor is finished, so the
  // two tables are not held together.
  return COMMENDBeReaderService_removeReaderRecord(readerCursors, readerTableName, facade, readerOid, submodule, method,
                                                   worker);
}

int COMMENDBeReaderService_removeWriterRecord(REDACursor *writers, MIGInterpreter *interpreter, const MIGRtpsGuid *guid,
                                              uint32_t readerOid, const char *writerTableName, uint32_t submodule,
                                              const char *method, REDAWorker *worker) {
  // Expects the cursor on the record with its read-write area open. The area is finished on
  // success and on failure alike, but the cursor stays with the caller.
  const int removed = REDACursor_removeRecord(writers, nullptr, nullptr);
  REDACursor_finishReadWriteArea(writers);
  if (!removed) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, writerTableName);
    return 0;
  }
  // The listener is removed only once the record is gone. A result of 0 can thus mean two things:
  // the record and its listener both remain, or the record is gone and just the listener could not
  // be removed.
  MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
  if (!MIGInterpreter_remove(interpreter, &lk, worker)) {
    char text[64];
    printGuid(text, sizeof text, *guid);
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
    return 0;
  }
  return 1;
}

int COMMENDBeReaderService_beginWriterAssertion(COMMENDBeReaderServiceWriterAssertion *out,
                                                REDACursorPerWorker *readerCursors, const char *readerTableName,
                                                bool lockReaders, REDACursorPerWorker *writerCursors,
                                                const char *writerTableName, const void *writerKey,
                                                uint32_t submodule, const char *method, REDAWorker *worker) {
  *out = COMMENDBeReaderServiceWriterAssertion{};
  out->readers = COMMENDService_startCursor(submodule, readerCursors, worker, method, readerTableName, lockReaders);
  if (out->readers == nullptr) {
    return 0;
  }
  // Any key type works here as long as it begins with the 32-bit reader id.
  const uint32_t readerOid = *static_cast<const uint32_t *>(writerKey);
  // Asserting a writer for an unknown reader counts as a caller's mistake, so it is reported as a
  // failed precondition and not as an ordinary lookup failure.
  if (!REDACursor_gotoKeyEqual(out->readers, nullptr, &readerOid)) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    COMMENDBeReaderService_finishWriterAssertion(out);
    return 0;
  }
  out->readerRO = REDACursor_getReadOnlyArea(out->readers);
  if (out->readerRO == nullptr) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, readerTableName);
    COMMENDBeReaderService_finishWriterAssertion(out);
    return 0;
  }
  out->writers = COMMENDService_startCursor(submodule, writerCursors, worker, method, writerTableName, true);
  if (out->writers == nullptr) {
    COMMENDBeReaderService_finishWriterAssertion(out);
    return 0;
  }
  // A missing writer is no error, just the sign that the caller has to insert one. After a result
  // of 1 the caller owns both cursors and has to pass the structure to
  // COMMENDBeReaderService_finishWriterAssertion.
  out->writerExists = REDACursor_gotoKeyEqual(out->writers, nullptr, writerKey) != 0;
  return 1;
}

void COMMENDBeReaderService_finishWriterAssertion(COMMENDBeReaderServiceWriterAssertion *a) {
  // Closes in the reverse of the opening order and accepts a half-opened assertion. Clearing the
  // pointers makes a second call harmless, but readerRO must not be used after the first one.
  if (a->writers != nullptr) REDACursor_finish(a->writers);
  if (a->readers != nullptr) REDACursor_finish(a->readers);
  a->writers = nullptr;
  a->readers = nullptr;
}

// The common answer for operations that a service does not support. The error is logged and 0
// returned even when the caller passes no place for the reason.
int COMMENDBeReaderService_notOffered(int32_t *failReason, uint32_t submodule, const char *method) {
  COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INVALID_s, "operation");
  if (failReason != nullptr) *failReason = FAIL_REASON_NOT_OFFERED;
  return 0;
}
