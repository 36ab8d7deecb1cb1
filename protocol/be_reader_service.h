// The best-effort reader service: the reader side of best-effort RTPS. One service per participant
// keeps a record per local best-effort reader ("ber reader") and a record per pair of local reader
// and matched remote writer ("ber remoteWriter"). It never sends: DATA, DATA_SESSION, DATA_BATCH
// and reassembled DATA_FRAG samples are handed over as they arrive, sequence numbers that were
// skipped are reported lost, GAPs move the last received number on, and liveliness HEARTBEATs
// tell the activity listener that the writer is alive.
#pragma once

#include <cstdint>
#include <cstring>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/ordered_data_type.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "cdr/stream.h"
#include "netio/locator.h"
#include "platform/heap.h"
#include "platform/ntp_time.h"
#include "protocol/commend_log.h"
#include "protocol/facade.h"
#include "protocol/fragment_table.h"
#include "protocol/listener_records.h"
#include "protocol/local_reader.h"
#include "protocol/reader_statistics.h"
#include "protocol/sr_reader_service.h"
#include "rtps/generator.h"
#include "rtps/guid.h"
#include "rtps/interpreter.h"

constexpr int COMMEND_BER_ENTRYPORT_MAX = 16;

extern const char *const COMMEND_BER_READER_TABLE_NAME;         // "ber reader"
extern const char *const COMMEND_BER_REMOTE_WRITER_TABLE_NAME;  // "ber remoteWriter"

// The table properties of the service; absent: {16, -1, -1, 1} for both.
struct COMMENDWorkerStat;

struct COMMENDBeReaderServiceProperty {
  COMMENDSrReaderServiceTableProperty readerTableProperty;
  COMMENDSrReaderServiceTableProperty remoteWriterTableProperty;
};
extern const COMMENDBeReaderServiceProperty COMMEND_BER_SERVICE_PROPERTY_DEFAULT;

// The remote writer property of assertRemoteWriter: the writer's locators on which the reader
// opens entry ports (only multicast ones, at most 16).
struct COMMENDBeReaderServiceLocatorList {
  QEXNetioLocator locators[COMMEND_BER_ENTRYPORT_MAX];
  int32_t count;
};

struct COMMENDBeReaderServiceRemoteWriterKey {
  uint32_t readerOid;
  MIGRtpsGuid remoteWriterGuid;
};

struct COMMENDBeReaderServiceReaderRO {
  COMMENDLocalReaderRO common;
  COMMENDReaderServiceActivityListener *activityListener;
  REDAExclusiveArea *readerEA;
  QEXNetioAliasList aliasList;
};

// The reader's read-write area: the common part only; common.statistics points to the reader's
// statistics, kept behind the area.
struct COMMENDBeReaderServiceReaderRW {
  COMMENDLocalReaderRW common;
};

struct COMMENDBeReaderServiceRemoteWriterRO {
  unsigned char sampleListenerStorage[16];
  COMMENDFragmentedSampleTable *fragmentTable;  // null when the reader does not reassemble
  unsigned char activityListenerStorage[16];
};

struct COMMENDBeReaderServiceRemoteWriterRW {
  COMMENDMatchedPublicationStatistics *statistics;
  COMMENDReaderServiceSampleListener *sampleListener;  // null: the writer is being removed
  COMMENDReaderServiceActivityListener *activityListener;
  REDASequenceNumber lastSn;
  REDASequenceNumber lastVirtualSn;
  int32_t batchMode;
  uint32_t epoch;
  REDAWeakReference entryPorts[COMMEND_BER_ENTRYPORT_MAX];
  int32_t entryPortCount;
  QEXNtpTime lossTestStartTime;
};

// The read-write areas as the tables hold them: each followed by its statistics record.
struct COMMENDBeReaderServiceReaderArea {
  COMMENDBeReaderServiceReaderRW rw;
  alignas(8) COMMENDLocalReaderStatistics stats;
};
struct COMMENDBeReaderServiceRemoteWriterArea {
  COMMENDBeReaderServiceRemoteWriterRW rw;
  alignas(8) COMMENDMatchedPublicationStatistics stats;
};

struct COMMENDBeReaderService {
  COMMENDReaderService methods;  // first member
  REDADatabase *database;
  COMMENDFacade *facade;
  REDAWeakReference readerTable;
  REDAWeakReference remoteWriterTable;
  REDACursorPerWorker *readerCursorPerWorker;
  REDACursorPerWorker *remoteWriterCursorPerWorker;
  REDACursorPerWorker *readerReceiveCursorPerWorker;
  REDACursorPerWorker *remoteWriterReceiveCursorPerWorker;
  MIGInterpreterListener submessageListener;
};

// Creation and management.
COMMENDBeReaderService *COMMENDBeReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDBeReaderServiceProperty *serviceProperty,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker);
void COMMENDBeReaderService_delete(COMMENDReaderService *me, REDAWorker *worker);
int COMMENDBeReaderService_createReader(COMMENDReaderService *me, REDAWeakReference *recordWR, uint32_t readerOid,
                                        COMMENDReaderServiceSampleListener *sampleListener,
                                        COMMENDReaderServiceActivityListener *activityListener,
                                        const void *readerStorage,
                                        const COMMENDSrReaderServiceReaderProperty *readerProperty,
                                        REDAExclusiveArea *readerEA, REDAWorker *worker);
int COMMENDBeReaderService_removeReader(COMMENDReaderService *me, uint32_t readerOid, REDAWorker *worker);
// locatorList: a COMMENDBeReaderServiceLocatorList or null.
int COMMENDBeReaderService_assertRemoteWriter(COMMENDReaderService *me, uint32_t readerOid,
                                              const MIGRtpsGuid *writerGuid, const void *sampleListenerStorage,
                                              const void *activityListenerStorage, const void *locatorList,
                                              REDAWorker *worker);
int COMMENDBeReaderService_removeRemoteWriter(COMMENDReaderService *me, uint32_t readerOid,
                                              const MIGRtpsGuid *writerGuid, REDAWorker *worker);
int COMMENDBeReaderService_getRemoteWriterStatus(COMMENDReaderService *me, int32_t *failReason,
                                                 REDASequenceNumber *sn, uint32_t readerOid,
                                                 const MIGRtpsGuid *writerGuid, REDAWorker *worker);
int COMMENDBeReaderService_setReaderProperty(COMMENDReaderService *me, uint32_t readerOid,
                                             const COMMENDSrReaderServiceReaderProperty *readerProperty,
                                             REDAWorker *worker);
int COMMENDBeReaderService_setLastReceivedSn(COMMENDReaderService *me, int32_t *failReason, uint32_t readerOid,
                                             const MIGRtpsGuid *writerGuid, int32_t offsetMode,
                                             const REDASequenceNumber *sn, REDAWorker *worker);
void COMMENDBeReaderService_shutdown(COMMENDReaderService *me, REDAWorker *worker);

// Reception.
int COMMENDBeReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime *receiveInfo, void *storage, REDAWorker *worker);
// 1 when the loss emulation drops the sample with this sequence number.
int COMMENDBeReaderService_emulateLoss(const COMMENDBeReaderServiceReaderRW *readerRW,
                                       COMMENDBeReaderServiceRemoteWriterRW *remoteWriterRW, const QEXNtpTime *now,
                                       const REDASequenceNumber *sn);

// Statistics.
int COMMENDBeReaderService_getLocalReaderStatistics(COMMENDReaderService *me, COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, int clearChange,
                                                    REDAWorker *worker);
// 0 when the writer is not matched to the reader (the caller's record stays as it was).
int COMMENDBeReaderService_getMatchedPublicationStatistics(COMMENDReaderService *me,
                                                           COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           int clearChange, REDAWorker *worker);
int COMMENDBeReaderService_setLocalReaderStatistics(COMMENDReaderService *me,
                                                    const COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, REDAWorker *worker);
int COMMENDBeReaderService_setMatchedPublicationStatistics(COMMENDReaderService *me,
                                                           const COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           REDAWorker *worker);

// Reading a received DATA, DATA_SESSION or DATA_BATCH, shared with the anonymous reader.
struct COMMENDBeReaderServiceDataParts {
  REDABuffer inlineQos;  // empty without inline QoS
  REDABuffer batchInfo;  // DATA_BATCH only
  REDABuffer payload;    // the rest of the submessage
};
// Finds the parts of the current submessage of ctx, whose fixed fields take fixedOctets after the
// writer id; 0 after logging (under submodule and method) a parameter list or batch information
// that does not fit the submessage.
int COMMENDBeReaderService_locateDataParts(COMMENDBeReaderServiceDataParts *out, const MIGInterpreterContext *ctx,
                                           int32_t fixedOctets, int batch, uint32_t submodule, const char *method);
// Reading a received DATA_FRAG, shared by the readers that reassemble: its inline QoS (empty
// without) and the octets of the run of fragments that the interpreter's geometry names, every
// fragment whole and only the sample's last one short. 0 after logging (under submodule and
// method) a parameter list or a run whose octets are not all in the submessage, so that neither
// is the submessage read past its end nor a fragment marked received that never came.
struct COMMENDBeReaderServiceFragmentRun {
  REDABuffer inlineQos;
  REDABuffer fragments;
  uint32_t lastFragmentNumber;  // of the run, numbered from 1
};
int COMMENDBeReaderService_locateFragmentRun(COMMENDBeReaderServiceFragmentRun *out, const MIGInterpreterContext *ctx,
                                             uint32_t submodule, const char *method);
// The sample of sequence number sn once the table holds all its fragments: 0 while one is missing.
// The descriptor carries the reassembled data, the inline QoS kept with it, the source timestamp
// of fragment 1 (else the current one of ctx) and the submessage's flags with the data/key bits
// swapped unless the reader takes the large-data format as it stands, and the vendor id of the
// message that completed it; the caller sets the key hash.
int COMMENDBeReaderService_setReassembledSample(MIGGeneratorSample *sample, COMMENDFragmentedSampleTable *table,
                                                const REDASequenceNumber *sn, const MIGInterpreterContext *ctx,
                                                int use43LargeDataFormat);
// The sending writer's GUID (message source prefix and writer id) as the 16 key-hash octets of a
// received sample, each word big-endian.
MIGRtpsKeyHash COMMENDBeReaderService_writerKeyHash(const MIGInterpreterContext *ctx);
// Fills the sample descriptor of a received DATA kind from its parts, with the vendor id of the
// message that carried it.
void COMMENDBeReaderService_setDataSample(MIGGeneratorSample *sample, const MIGInterpreterContext *ctx,
                                          const REDASequenceNumber *sn, const REDASequenceNumber *virtualSn,
                                          int32_t batchOffset, int32_t batchCount,
                                          const COMMENDBeReaderServiceDataParts *parts);
// Points the sample's inline-QoS stream at stream, set over its inline QoS in the submessage's
// byte order; leaves it null when there is no inline QoS.
void COMMENDBeReaderService_setInlineQosStream(MIGGeneratorSample *sample, QEXCdrStream *stream,
                                               const MIGInterpreterContext *ctx);

// Reads a sequence number (8 octets) or an unsigned long (4 octets) at offset into the body of a
// received submessage of length octets, swapping when swap is set; 0 after logging message with
// what (under submodule and method) when it does not lie inside the body.
int COMMENDBeReaderService_readSn(REDASequenceNumber *out, const char *body, int32_t length, int32_t offset, int swap,
                                  const QEXLogMessage *message, uint32_t submodule, const char *method,
                                  const char *what);
int COMMENDBeReaderService_readU32(uint32_t *out, const char *body, int32_t length, int32_t offset, int swap,
                                   const QEXLogMessage *message, uint32_t submodule, const char *method,
                                   const char *what);
// Reads the set of a received GAP (base, bit count as the interpreter checked it, words) that
// follows the gap start in a body of length octets; 0 after logging message with "GAP bitmap"
// when the bit count is unset or the set does not lie inside the body.
int COMMENDBeReaderService_readGapList(MIGRtpsBitmap *out, const char *body, int32_t length, int32_t bitCount,
                                       int swap, const QEXLogMessage *message, uint32_t submodule,
                                       const char *method);
// The body of the current submessage of ctx as the receptions read it: whether its byte order
// differs from the host's, where it begins (after the writer entity id), its octets (never
// negative) and the size of the whole submessage with its header.
void COMMENDBeReaderService_getSubmessageBody(const MIGInterpreterContext *ctx, int *swap, const char **body,
                                              int32_t *length, int32_t *size);
// The remote writer a received submessage is for: writers (started on the remote-writer table)
// positioned through the weak reference held in the interpreter listener's storage, with the
// record's key and areas (the read-write one held for modification). 0 after logging when the
// record is gone or a part cannot be had; the parts that could stay set, the rest null.
struct COMMENDBeReaderServiceReceivedWriter {
  const void *key;
  const void *readOnlyArea;
  void *readWriteArea;
};
int COMMENDBeReaderService_gotoReceivedWriter(COMMENDBeReaderServiceReceivedWriter *out, REDACursor *writers,
                                              const void *listenerStorage, const char *writerTableName,
                                              uint32_t submodule, const char *method);
// The worker's timing record when receive timing is logged under the submodule (left null
// otherwise); 0 after logging, under method, when the worker cannot give one.
int COMMENDBeReaderService_getReceiveTiming(COMMENDWorkerStat **timing, const COMMENDFacade *facade,
                                            uint32_t submodule, const char *method, REDAWorker *worker);

// Management parts shared with the anonymous reader service.

// Defines a table area that holds a Stored and compares bytewise over its leading Compared (a
// read-write area does not compare the statistics kept behind it).
template <typename Compared, typename Stored = Compared>
void COMMENDBeReaderService_defineArea(REDAOrderedDataType *type) {
  constexpr int32_t alignment = alignof(Stored) < 4 ? 4 : (alignof(Stored) > 8 ? 8 : alignof(Stored));
  REDAOrderedDataType_define(type, sizeof(Stored), alignment,
                             [](const void *a, const void *b) -> int32_t {
                               return std::memcmp(a, b, sizeof(Compared));
                             },
                             nullptr);
}
struct COMMENDBeReaderServiceTableDefinition {
  const char *name;
  const REDAOrderedDataType *readOnlyArea;
  const REDAOrderedDataType *readWriteArea;
  REDAWeakReference *table;  // out
};
// Creates the reader table (keyed by object id) and the remote-writer table (keyed by reader
// object id and writer GUID) with the property's growth and hash values (default when null).
int COMMENDBeReaderService_createTables(REDADatabase *database, const COMMENDBeReaderServiceTableDefinition *readers,
                                        const COMMENDBeReaderServiceTableDefinition *writers,
                                        const COMMENDBeReaderServiceProperty *serviceProperty,
                                        REDAExclusiveArea *tableEA, uint32_t submodule, const char *method,
                                        REDAWorker *worker);
// Removes the tables of the definitions (writers may be null), through cursor objects of its own:
// the undo of a service whose creation failed after its tables were made.
void COMMENDBeReaderService_removeMadeTables(REDADatabase *database,
                                             const COMMENDBeReaderServiceTableDefinition *readers,
                                             const COMMENDBeReaderServiceTableDefinition *writers, uint32_t submodule,
                                             const char *method, REDAWorker *worker);
// One cursor object per worker of a service and the table it opens on.
struct COMMENDBeReaderServiceCursorSlot {
  REDACursorPerWorker **cursorPerWorker;  // out
  const REDAWeakReference *table;
};
// Creates the cursor object per worker of every slot; 0 after logging when any could not be made
// (those made stay for the service's delete).
int COMMENDBeReaderService_createCursors(REDADatabase *database, const COMMENDBeReaderServiceCursorSlot *slots,
                                         int count, uint32_t submodule, const char *method);
// Destroys the cursor objects per worker that were made (a null one is skipped).
void COMMENDBeReaderService_destroyCursors(REDADatabase *database, REDACursorPerWorker *const *cursors, int count,
                                           REDAWorker *worker);
// Removes the remote-writer table, then the reader table (a null cursor object skips its table).
void COMMENDBeReaderService_removeTables(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                         REDACursorPerWorker *writerCursors, const char *writerTableName,
                                         uint32_t submodule, const char *method, REDAWorker *worker);

// The lifecycle of a reader service structure (methods, database, facade, the two tables and
// their cursor objects per worker; the reader receive cursor only where the service reads
// readers on reception).
// A zeroed service structure on the database and facade; null after logging when the heap has
// no room for it.
template <typename Service>
Service *COMMENDBeReaderService_allocateService(REDADatabase *database, COMMENDFacade *facade, const char *typeName,
                                                uint32_t submodule, const char *method) {
  Service *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, typeName) == nullptr) {
    COMMEND_log(submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_NO_HEAP_STRUCTURE_d,
                static_cast<int>(sizeof(Service)));
    return nullptr;
  }
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->database = database;
  me->facade = facade;
  return me;
}
template <typename Service>
int COMMENDBeReaderService_createServiceCursors(Service *me, uint32_t submodule, const char *method) {
  if constexpr (requires { me->readerReceiveCursorPerWorker; }) {
    const COMMENDBeReaderServiceCursorSlot cursors[] = {{&me->readerCursorPerWorker, &me->readerTable},
                                                        {&me->remoteWriterCursorPerWorker, &me->remoteWriterTable},
                                                        {&me->readerReceiveCursorPerWorker, &me->readerTable},
                                                        {&me->remoteWriterReceiveCursorPerWorker,
                                                         &me->remoteWriterTable}};
    return COMMENDBeReaderService_createCursors(me->database, cursors, 4, submodule, method);
  } else {
    const COMMENDBeReaderServiceCursorSlot cursors[] = {{&me->readerCursorPerWorker, &me->readerTable},
                                                        {&me->remoteWriterCursorPerWorker, &me->remoteWriterTable},
                                                        {&me->remoteWriterReceiveCursorPerWorker,
                                                         &me->remoteWriterTable}};
    return COMMENDBeReaderService_createCursors(me->database, cursors, 3, submodule, method);
  }
}
// Creates the service's two tables with these areas, then its cursor objects per worker; 0 after
// logging (the service's delete releases what was made).
template <typename Service>
int COMMENDBeReaderService_createServiceTables(Service *me, const REDAOrderedDataType *readerRO,
                                               const REDAOrderedDataType *readerRW,
                                               const REDAOrderedDataType *writerRO,
                                               const REDAOrderedDataType *writerRW,
                                               const COMMENDBeReaderServiceProperty *serviceProperty,
                                               REDAExclusiveArea *tableEA, const char *readerTableName,
                                               const char *writerTableName, uint32_t submodule, const char *method,
                                               REDAWorker *worker) {
  const COMMENDBeReaderServiceTableDefinition readers = {readerTableName, readerRO, readerRW, &me->readerTable};
  const COMMENDBeReaderServiceTableDefinition writers = {writerTableName, writerRO, writerRW, &me->remoteWriterTable};
  if (!COMMENDBeReaderService_createTables(me->database, &readers, &writers, serviceProperty, tableEA, submodule,
                                           method, worker)) {
    return 0;
  }
  if (!COMMENDBeReaderService_createServiceCursors(me, submodule, method)) {
    // Both tables are made: left in the database, they would keep it from ever shutting down.
    COMMENDBeReaderService_removeMadeTables(me->database, &readers, &writers, submodule, method, worker);
    return 0;
  }
  return 1;
}
// Destroys the service's cursor objects per worker and frees it (null: nothing).
template <typename Service>
void COMMENDBeReaderService_deleteService(Service *me, REDAWorker *worker) {
  if (me == nullptr) {
    return;
  }
  if constexpr (requires { me->readerReceiveCursorPerWorker; }) {
    REDACursorPerWorker *const cursors[] = {me->readerCursorPerWorker, me->remoteWriterCursorPerWorker,
                                            me->readerReceiveCursorPerWorker, me->remoteWriterReceiveCursorPerWorker};
    COMMENDBeReaderService_destroyCursors(me->database, cursors, 4, worker);
  } else {
    REDACursorPerWorker *const cursors[] = {me->readerCursorPerWorker, me->remoteWriterCursorPerWorker,
                                            me->remoteWriterReceiveCursorPerWorker};
    COMMENDBeReaderService_destroyCursors(me->database, cursors, 3, worker);
  }
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}
// Removes the service's tables (a service whose tables were never made: nothing).
template <typename Service>
void COMMENDBeReaderService_shutdownService(Service *me, const char *readerTableName, const char *writerTableName,
                                            uint32_t submodule, const char *method, REDAWorker *worker) {
  COMMEND_precondition(submodule, method, me == ((void *)0) || worker == ((void *)0), return);
  if (me->database == nullptr) {
    return;
  }
  COMMENDBeReaderService_removeTables(me->readerCursorPerWorker, readerTableName, me->remoteWriterCursorPerWorker,
                                      writerTableName, submodule, method, worker);
}
// Replaces a reader's entry ports by those of the property (the read-write area begins with the
// common local-reader part).
int COMMENDBeReaderService_updateReaderEntryports(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                                  COMMENDFacade *facade, uint32_t readerOid,
                                                  const COMMENDSrReaderServiceReaderProperty *p, uint32_t submodule,
                                                  const char *method, REDAWorker *worker);
// Removes a reader record (its areas begin with the common local-reader parts), releasing its
// reassembly pool and closing its entry ports.
int COMMENDBeReaderService_removeReaderRecord(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                              COMMENDFacade *facade, uint32_t readerOid, uint32_t submodule,
                                              const char *method, REDAWorker *worker);
// Removes a reader's remote writers, each through removeWriter (given the cursor on the writer's
// record, which it removes), then the reader's record; stops at the first writer that fails.
using COMMENDBeReaderServiceWriterRemover = bool (*)(void *service, REDACursor *writers, const MIGRtpsGuid &guid,
                                                     uint32_t readerOid, const char *method, REDAWorker *worker);
int COMMENDBeReaderService_removeReaderAndWriters(REDACursorPerWorker *readerCursors, const char *readerTableName,
                                                  REDACursorPerWorker *writerCursors, const char *writerTableName,
                                                  COMMENDFacade *facade, uint32_t readerOid,
                                                  COMMENDBeReaderServiceWriterRemover removeWriter, void *service,
                                                  uint32_t submodule, const char *method, REDAWorker *worker);
// Removes the remote-writer record under the cursor, whose read-write area it holds (finished
// either way), and the interpreter listener of {writer GUID, reader object id}.
int COMMENDBeReaderService_removeWriterRecord(REDACursor *writers, MIGInterpreter *interpreter, const MIGRtpsGuid *guid,
                                              uint32_t readerOid, const char *writerTableName, uint32_t submodule,
                                              const char *method, REDAWorker *worker);
// The first steps of asserting a remote writer: the reader's record found (else "!precondition")
// and the remote-writer table locked, positioned at the writer's key when it exists. The key
// begins with the reader's object id.
struct COMMENDBeReaderServiceWriterAssertion {
  REDACursor *readers;
  REDACursor *writers;
  const void *readerRO;  // the reader's read-only area
  bool writerExists;
};
int COMMENDBeReaderService_beginWriterAssertion(COMMENDBeReaderServiceWriterAssertion *out,
                                                REDACursorPerWorker *readerCursors, const char *readerTableName,
                                                bool lockReaders, REDACursorPerWorker *writerCursors,
                                                const char *writerTableName, const void *writerKey,
                                                uint32_t submodule, const char *method, REDAWorker *worker);
void COMMENDBeReaderService_finishWriterAssertion(COMMENDBeReaderServiceWriterAssertion *assertion);
// An operation the protocol does not offer: logs "invalid operation", fail reason 4, returns 0.
int COMMENDBeReaderService_notOffered(int32_t *failReason, uint32_t submodule, const char *method);
