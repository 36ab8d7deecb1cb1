// The reliable reader service's record: its default properties, its two tables (made by the
// best-effort reader's table maker), and the local readers' creation, destruction and property
// changes.
#include "protocol/sr_reader_service.h"

#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_local.h"

using namespace commend_srr;

// Builds the reliable reader service and manages its local reader records from creation to
// destruction. COMMENDSrReaderService_new fills the operation table and the listeners, then has
// the shared table maker build the reader and remote writer tables; callers reach the other
// operations through that table. Each operation takes its service from the table pointer, walks
// records with per-worker cursors, and must close an area it opened and finish its cursor before
// returning. A reader's record has a read-only area prepared on the stack and a read-write area
// filled in place. Destruction removes the reader's remote writer records before the reader's own,
// and a creation that fails half-way is undone through the same destruction.
const char *const COMMEND_SRR_READER_TABLE_NAME = "srr reader";
const char *const COMMEND_SRR_REMOTE_WRITER_TABLE_NAME = "srr remoteWriter";

// Used for both tables when COMMENDSrReaderService_new is given a null serviceProperty.
const COMMENDSrReaderServiceProperty COMMEND_SRR_SERVICE_PROPERTY_DEFAULT = {{16, -1, -1, 1}, {16, -1, -1, 1}};

namespace {

// The tables are made by the best-effort reader's table maker: same keys, areas aligned to 8.
static_assert(sizeof(COMMENDSrReaderServiceRemoteWriterKey) == sizeof(COMMENDBeReaderServiceRemoteWriterKey));
// COMMENDSrReaderService_new describes the read-write areas with these wrapper types, so it is
// their alignment that must match the table maker's, not that of the plain RW structs inside them.
static_assert(alignof(ReaderRWArea) == 8 && alignof(RemoteWriterRWArea) == 8);
static_assert(alignof(COMMENDSrReaderServiceReaderRO) >= 4 && alignof(COMMENDSrReaderServiceReaderRO) <= 8);
static_assert(alignof(COMMENDSrReaderServiceRemoteWriterRO) >= 4 && alignof(COMMENDSrReaderServiceRemoteWriterRO) <= 8);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Property

void COMMENDSrReaderServiceReaderProperty_getDefault(COMMENDSrReaderServiceReaderProperty *p) {
  // Whatever is not assigned below stays 0. A zero roundTripTime, for example, makes createReader
  // leave out the nack list description.
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  for (QEXNetioLocator &l : p->common.multicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  for (QEXNetioLocator &l : p->common.unicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  p->common.fragmentPoolProperty = COMMEND_FST_RESOURCE_POOL_PROPERTY_DEFAULT;
  p->common.lossModeR = 1;
  p->nackPeriod = QEXNtpTime{5, 0};
  p->reserved = 10;
  // The second number is a binary fraction of a second: 0x08000000 / 0x100000000 = 1/32, so the
  // default is 31.25 ms.
  p->heartbeatSuppressionDuration = QEXNtpTime{0, 0x08000000u};
  // createReader turns this into 256 / 32 = 8 bitmap words, so the bitmap pool's buffers are 32
  // bytes each.
  p->receiveWindowSize = 256;
  p->bitmapPoolGrowth = REDAFastBufferPoolGrowthProperty{2, -1, -1};
  p->appAckPeriod = QEXNtpTime{5, 0};
  p->silentPeerMaxRequests = 8;
  p->silentPeerMaxPeriod = QEXNtpTime{8, 0};
  MIGGeneratorSecureReceivers_initialize(&p->secureReceivers);
  // Set after the initialize call, so that call cannot overwrite it.
  p->secureReceivers.perMessage = 1;
}

// ---------------------------------------------------------------------------------------------
// Service

COMMENDSrReaderService *COMMENDSrReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDSrReaderServiceProperty *serviceProperty,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker) {
  // A null serviceProperty is allowed and selects the defaults; the other pointers are required.
  // The result is null on failure, and nothing is then left for the caller to release.
  const char *method = "COMMENDSrReaderService_new";
  COMMEND_preconditionNoText(SUB, method, database == nullptr || facade == nullptr || tableEA == nullptr ||
                                              worker == nullptr,
                             return nullptr);
  COMMENDSrReaderService *me = COMMENDBeReaderService_allocateService<COMMENDSrReaderService>(
      database, facade, "struct COMMENDSrReaderService", SUB, method);
  if (me == nullptr) {
    return nullptr;
  }
  // The table is the service's first member, so its address is also the service's address; the
  // operations get this pointer and recover the service from it with asService. Every slot is
  // filled here, and a slot added to COMMENDReaderService needs its line here too.
  COMMENDReaderService &m = me->methods;
  m.createReader = &COMMENDSrReaderService_createReader;
  m.destroyReader = &COMMENDSrReaderService_destroyReader;
  m.assertRemoteWriter = &COMMENDSrReaderService_assertRemoteWriter;
  m.removeRemoteWriter = &COMMENDSrReaderService_removeRemoteWriter;
  m.getRemoteWriterStatus = &COMMENDSrReaderService_getRemoteWriterStatus;
  m.setReaderProperty = &COMMENDSrReaderService_setReaderProperty;
  m.setLastReceivedSn = &COMMENDSrReaderService_setLastReceivedSn;
  m.shutdown = &COMMENDSrReaderService_shutdown;
  m.deleteService = &COMMENDSrReaderService_delete;
  m.getLocalReaderStatistics = &COMMENDSrReaderService_getLocalReaderStatistics;
  m.getMatchedPublicationStatistics = &COMMENDSrReaderService_getMatchedPublicationStatistics;
  m.setLocalReaderStatistics = &COMMENDSrReaderService_setLocalReaderStatistics;
  m.setMatchedPublicationStatistics = &COMMENDSrReaderService_setMatchedPublicationStatistics;
  m.sendAppAck = &COMMENDSrReaderService_sendAppAck;
  // The listeners are embedded in the service and point back to it, so anything that keeps a
  // pointer to one must let go before the service is deleted. The event listeners carry the
  // service in a field behind their base, while the submessage listener carries it as its listener
  // data.
  me->ackOnceEventListener = {{&COMMENDSrReaderService_onAckOnceEvent}, me};
  me->ackPeriodicEventListener = {{&COMMENDSrReaderService_onAckPeriodicEvent}, me};
  me->submessageListener = {&COMMENDSrReaderService_onSubmessage, me};
  me->appAckPeriodicEventListener = {{&COMMENDSrReaderService_onAppAckPeriodicEvent}, me};
  const COMMENDSrReaderServiceProperty &sp =
      serviceProperty != nullptr ? *serviceProperty : COMMEND_SRR_SERVICE_PROPERTY_DEFAULT;

  // The read-only areas are described by their own types. The read-write areas use the larger
  // wrapper, which for a reader also holds the statistics block that createReader links to the
  // record.
  REDAOrderedDataType readerRO, readerRW, writerRO, writerRW;
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceReaderRO>(&readerRO);
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceReaderRW, ReaderRWArea>(&readerRW);
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceRemoteWriterRO>(&writerRO);
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceRemoteWriterRW, RemoteWriterRWArea>(&writerRW);
  const COMMENDBeReaderServiceProperty tables = {sp.readerTableProperty, sp.remoteWriterTableProperty};
  if (!COMMENDBeReaderService_createServiceTables(me, &readerRO, &readerRW, &writerRO, &writerRW, &tables, tableEA,
                                                 READER, REMOTE_WRITER, SUB, method, worker)) {
    // The ordinary delete also serves as clean-up here, so it gets a service whose tables may not
    // all have been made.
    COMMENDSrReaderService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

// Does not shut the service down itself; it only hands it to the delete helper shared with the
// best-effort reader. COMMENDSrReaderService_new calls it directly when the tables cannot be made.
void COMMENDSrReaderService_delete(COMMENDReaderService *service, REDAWorker *worker) {
  COMMENDBeReaderService_deleteService(asService(service), worker);
}

void COMMENDSrReaderService_shutdown(COMMENDReaderService *service, REDAWorker *worker) {
  COMMENDBeReaderService_shutdownService(asService(service), READER, REMOTE_WRITER, SUB,
                                         "COMMENDSrReaderService_shutdown", worker);
}

// ---------------------------------------------------------------------------------------------
// Readers

int COMMENDSrReaderService_createReader(COMMENDReaderService *service, REDAWeakReference *readerOut,
                                        uint32_t readerOid, COMMENDReaderServiceSampleListener *sampleListener,
                                        COMMENDReaderServiceActivityListener *activityListener,
                                        const void *readerStorage,
                                        const COMMENDSrReaderServiceReaderProperty *p, REDAExclusiveArea *readerEA,
                                        REDAWorker *worker) {
  // Works in two stages: the read-only area is built on the stack and handed over when the record
  // is inserted, then the read-write area is built inside the record. Returns 1 on success and 0
  // otherwise. readerOut and readerStorage may be null; the other pointers may not.
  const char *method = "COMMENDSrReaderService_createReader";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || sampleListener == nullptr ||
                                              activityListener == nullptr || p == nullptr || readerEA == nullptr ||
                                              worker == nullptr,
                             return 0);
  REDACursor *cursor = startCursor(me->readerCursorPerWorker, worker, method, READER, true);
  if (cursor == nullptr) {
    return 0;
  }
  // A readerOid already in the table is treated as a caller error. The check comes before anything
  // is initialised, so the existing reader is untouched and only the cursor has to be finished.
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    REDACursor_finish(cursor);
    return 0;
  }
  bool ok = false;
  COMMENDSrReaderServiceReaderRO ro;
  std::memset(static_cast<void *>(&ro), 0, sizeof ro);
  ReaderRWArea *area = nullptr;
  do {
    if (!COMMENDLocalReaderRO_init(&ro.common, me->facade, &p->common, sampleListener, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "ro");
      break;
    }
    ro.activityListener = activityListener;
    std::memcpy(ro.aliasList, p->common.aliasList, sizeof ro.aliasList);
    // The copy takes the whole array, so a list that fills it without a terminator is cut off here
    // and can still be read as a string.
    ro.aliasList[QEX_NETIO_ALIAS_LIST_LENGTH_MAX] = '\0';
    ro.transportPriority = p->common.transportPriority;
    // This and the other values put in the read-only area are fixed for the reader's life;
    // setReaderProperty does not touch them.
    ro.heartbeatSuppressionDuration = p->heartbeatSuppressionDuration;
    // Exactly COMMEND_READER_STORAGE_SIZE bytes are read, so a non-null readerStorage must be at
    // least that long.
    if (readerStorage != nullptr) std::memcpy(ro.common.readerStorage, readerStorage, COMMEND_READER_STORAGE_SIZE);
    ro.initialSnOffset = p->initialSnOffset;
    ro.treatHeartbeatsAsFinal = p->treatHeartbeatsAsFinal;
    ro.disablePreemptiveNack = p->disablePreemptiveNack;
    ro.appAckSamplesThreshold = p->appAckSamplesThreshold;
    ro.appAckPeriod = p->appAckPeriod;
    int exists = 0;
    // The record's weak reference is made here, so that the events can find it later.
    REDAWeakReference recordWR{};
    area = static_cast<ReaderRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &exists, &recordWR, &readerOid, &ro, readerEA));
    // Filled as soon as the record exists, but a later step can still fail and destroy the record
    // again. The caller may use the reference only when the method returns 1.
    if (area != nullptr && readerOut != nullptr) *readerOut = recordWR;
    if (area == nullptr) {
      COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, READER);
      break;
    }
    // Clearing the area before any step that can fail is what makes the roll-back work:
    // destroyReader reads a zero nackListDescriptionMade and a null bitmapPool as "not made" and
    // skips them.
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    // rw has to stay at the start of the area, because destroyReader and setReaderProperty cast
    // the area pointer directly to the RW type.
    COMMENDSrReaderServiceReaderRW *rw = &area->rw;
    if (!COMMENDLocalReaderRW_init(&rw->common, me->facade, &p->common, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "rw");
      break;
    }
    rw->nackPeriod = p->nackPeriod;
    rw->silentPeerMaxRequests = p->silentPeerMaxRequests;
    rw->silentPeerMaxPeriod = p->silentPeerMaxPeriod;
    rw->ackCount = p->initialAckEpoch;
    rw->nackFragCount = p->initialAckEpoch;
    // A window below 1 becomes 1, so there is at least one bitmap word. The word count rounds up:
    // 256 gives 8 words, 100 gives 3 + 1 = 4, and 0 becomes 1 and gives 1 word.
    int32_t window = p->receiveWindowSize < 1 ? 1 : p->receiveWindowSize;
    rw->receiveWindowSize = window;
    rw->receiveWindowWords = window / 32 + (window % 32 != 0 ? 1 : 0);
    rw->roundTripTime = p->roundTripTime;
    rw->secureReceivers = p->secureReceivers;
    // The assignment above also copied the list heads, which belong to the caller's property. They
    // are initialised again so that the record starts with empty lists of its own and shares no
    // links with the property.
    REDAInlineList_init(&rw->secureReceivers.allSubmessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.allMessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.messageSubmessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.messageMessageReceivers);
    // The nack list description is made only for a reader with a non-zero round trip time, with
    // its skiplist level derived from the window size.
    if (!isZeroTime(rw->roundTripTime)) {
      int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(window));
      if (!REDASkiplist_newDefaultAllocator(&rw->nackListDescription, level, 256)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nackListDescription");
        break;
      }
      // Set only after the allocator was made, since destroyReader deletes the allocator on the
      // strength of this flag.
      rw->nackListDescriptionMade = 1;
    }
    REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    // The caller's initial count is raised to at least 1, and the other two growth values are -1
    // whatever the property holds.
    poolProperty.growth = REDAFastBufferPoolGrowthProperty{p->bitmapPoolGrowth.initial < 1 ? 1 : p->bitmapPoolGrowth.initial,
                                                           -1, -1};
    // The buffer size is in bytes, four for each 32-bit window word, so one buffer holds one bit
    // for each number in the window: 32 bytes for a window of 256.
    rw->bitmapPool = REDAFastBufferPool_new(rw->receiveWindowWords * 4, 4, &poolProperty);
    if (rw->bitmapPool == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
      break;
    }
    // Points into this same record, so it is valid only as long as the record is. It is set after
    // the area was cleared and the common part initialised, so neither step can wipe it.
    rw->common.statistics = &area->stats;
    ok = true;
  } while (false);
  if (area != nullptr) {
    REDACursor_finishReadWriteArea(cursor);
  } else if (!ok) {
    COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
  }
  REDACursor_finish(cursor);
  // The roll-back waits until the area is closed and the cursor finished, because destroyReader
  // starts this worker's cursor on the same reader table itself. It is needed only once the record
  // exists.
  if (!ok && area != nullptr) {
    COMMENDSrReaderService_destroyReader(service, readerOid, worker);
  }
  return ok ? 1 : 0;
}

// Runs in two passes. The first releases the reader's remote writers while the reader's read-write
// area is open, because releasing a writer also needs the reader's state; the second removes the
// reader's record and frees what it owns. Returns 1 only when the reader itself was removed, so an
// unknown readerOid gives 0.
int COMMENDSrReaderService_destroyReader(COMMENDReaderService *service, uint32_t readerOid, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_destroyReader";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || worker == nullptr, return 0);
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    return 0;
  }
  REDACursor *readers = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  if (readers == nullptr) {
    REDACursor_finish(writers);
    return 0;
  }
  // Stays null when the reader is not found. The writer pass still runs then, and the missing
  // reader is reported by the second lookup further down.
  COMMENDSrReaderServiceReaderRW *readerRW = nullptr;
  if (REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    readerRW = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  }
  // The scan begins at the first key not below this one and ends at the first key with another
  // readerOid. It therefore relies on the table ordering its keys by readerOid before the GUID,
  // which keeps one reader's writers next to each other.
  COMMENDSrReaderServiceRemoteWriterKey first{};
  first.readerOid = readerOid;
  int ok = 1;
  if (REDACursor_gotoKeyLargerOrEqual(writers, nullptr, &first)) {
    do {
      const auto *key = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(REDACursor_getKey(writers));
      if (key == nullptr || key->readerOid != readerOid) break;
      auto *ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
          static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
      auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
      if (ro == nullptr || rw == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
        ok = 0;
        break;
      }
      if (rw->sampleListener == nullptr) ro = nullptr;  // its table is already gone
      // Copied because key points into the record, which is removed before the GUID is needed for
      // the interpreter key and the log text.
      MIGRtpsGuid guid = key->remoteWriterGuid;
      releaseRemoteWriter(me, ro, rw, readerRW, worker);
      if (!REDACursor_removeRecord(writers, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, REMOTE_WRITER);
      }
      MIGInterpreterListenerKey lk = listenerKeyOf(guid, readerOid);
      // The writer record's area is closed before the interpreter is called, so the listener is
      // removed without that area held open. The reader's area stays open until the scan ends.
      REDACursor_finishReadWriteArea(writers);
      if (!MIGInterpreter_remove(me->facade->interpreter, &lk, worker)) {
        char text[64];
        printGuid(text, sizeof text, guid);
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
        ok = 0;
        break;
      }
    } while (REDACursor_gotoNext(writers));
  }
  if (readerRW != nullptr) REDACursor_finishReadWriteArea(readers);
  REDACursor_finish(readers);
  REDACursor_finish(writers);
  // After a failure in the writer pass the reader's record is kept, since writer records that
  // refer to it may remain.
  if (!ok) {
    return 0;
  }
  // The reader is looked up afresh, as both cursors of the first pass have been finished.
  readers = startCursor(me->readerCursorPerWorker, worker, method, READER, true);
  if (readers == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    char text[16];
    // Sixteen bytes are enough: the longest result is 0X and eight digits plus the terminator, 11
    // bytes in all. An id of 0x107 prints as 0X107.
    std::snprintf(text, sizeof text, "%#X", readerOid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    REDACursor_finish(readers);
    return 0;
  }
  // The record leaves the table first, and its areas are then reached through the cursor that
  // still stands on it, so the parts are freed only after the record can no longer be looked up.
  if (!REDACursor_removeRecord(readers, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, READER);
    REDACursor_finish(readers);
    return 0;
  }
  auto *ro = const_cast<COMMENDSrReaderServiceReaderRO *>(
      static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(readers)));
  auto *rw = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, READER);
    REDACursor_finish(readers);
    return 0;
  }
  // Both parts are optional here, because this code also clears up readers whose creation stopped
  // before they were made.
  if (rw->nackListDescriptionMade) {
    REDASkiplist_deleteDefaultAllocator(&rw->nackListDescription);
    rw->nackListDescriptionMade = 0;
  }
  if (rw->bitmapPool != nullptr) {
    REDAFastBufferPool_delete(rw->bitmapPool);
    rw->bitmapPool = nullptr;
  }
  ++rw->ackPeriodicEventEpoch;
  COMMENDLocalReaderRO_finalize(&ro->common, nullptr, worker);
  COMMENDLocalReaderRW_finalize(&rw->common, me->facade, worker);
  // The counts are cleared only after the finalize call, which still gets them as they were. From
  // then on the record lists no entryports.
  rw->common.unicastEntryportCount = 0;
  rw->common.multicastEntryportCount = 0;
  REDACursor_finishReadWriteArea(readers);
  REDACursor_finish(readers);
  return 1;
}

// Changes only the NACK period and the entryports of an existing reader; other values in the
// property, such as the window size, have no effect after creation. Returns 1 when both were
// applied, and 0 for an unknown reader or a failed step.
int COMMENDSrReaderService_setReaderProperty(COMMENDReaderService *service, uint32_t readerOid,
                                             const COMMENDSrReaderServiceReaderProperty *p, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_setReaderProperty";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || p == ((void *)0) || worker == ((void *)0), return 0);
  REDACursor *cursor = startCursor(me->readerCursorPerWorker, worker, method, READER, true);
  if (cursor == nullptr) {
    return 0;
  }
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, READER);
  } else {
    auto *rw = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    } else {
      // Stored before the entryports are updated, so the new period stays in force even when that
      // update fails and the method returns 0.
      rw->nackPeriod = p->nackPeriod;
      // The silent-peer settings are the participant's, kept from the reader's creation.
      if (!COMMENDLocalReaderRW_updateEntryports(&rw->common, me->facade, &p->common, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "entryports");
      } else {
        ok = 1;
      }
      // Reached whether or not the entryport update succeeded, as the area was opened in both
      // cases. When opening it failed there is nothing to close, and only the cursor is finished.
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  return ok;
}
