// The anonymous reader service: the stateless reader through which a participant hears writers it
// does not know yet (the participant announcements). A reader record is asserted with one remote
// writer whose GUID prefix is unknown (all zero): the interpreter then hands it every submessage
// of a writer with that entity id from any participant for which no listener of the exact GUID is
// registered. Every DATA is handed over at once, repeats and older samples included; nothing is
// counted, nothing is reported lost, nothing is answered.
//
// Slot 0 of an anonymous reader's sample listener is its own variant: it gets the sample
// descriptor in place of the first relevant sequence number (the same MIGGeneratorSample as the
// fourth argument), the unknown sequence number as the next relevant one, and -1.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "protocol/be_reader_service.h"
#include "protocol/facade.h"
#include "protocol/listener_records.h"
#include "protocol/local_reader.h"
#include "protocol/sr_reader_service.h"
#include "rtps/guid.h"
#include "rtps/interpreter.h"

extern const char *const COMMEND_ANONR_READER_TABLE_NAME;         // "commend anon reader"
extern const char *const COMMEND_ANONR_REMOTE_WRITER_TABLE_NAME;  // "commend anon remoteWriter"

// The table properties of the service; absent: {16, -1, -1, 1} for both. Its layout is the
// best-effort reader's.
using COMMENDAnonReaderServiceProperty = COMMENDBeReaderServiceProperty;

struct COMMENDAnonReaderServiceReaderRO {
  COMMENDLocalReaderRO common;
  REDAExclusiveArea *readerEA;
};

struct COMMENDAnonReaderServiceReaderRW {
  COMMENDLocalReaderRW common;  // common.statistics stays empty: no statistics are kept
};

struct COMMENDAnonReaderServiceRemoteWriterKey {
  uint32_t readerOid;
  MIGRtpsGuid remoteWriterGuid;
};

struct COMMENDAnonReaderServiceRemoteWriterRO {
  unsigned char sampleListenerStorage[16];
};

struct COMMENDAnonReaderServiceRemoteWriterRW {
  COMMENDReaderServiceSampleListener *sampleListener;  // null: the writer is being removed
};

struct COMMENDAnonReaderService {
  COMMENDReaderService methods;  // first member
  REDADatabase *database;
  COMMENDFacade *facade;
  REDAWeakReference readerTable;
  REDAWeakReference remoteWriterTable;
  REDACursorPerWorker *readerCursorPerWorker;
  REDACursorPerWorker *remoteWriterCursorPerWorker;
  REDACursorPerWorker *remoteWriterReceiveCursorPerWorker;
  MIGInterpreterListener submessageListener;
};

COMMENDAnonReaderService *COMMENDAnonReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                       const COMMENDAnonReaderServiceProperty *serviceProperty,
                                                       REDAExclusiveArea *tableEA, REDAWorker *worker);
void COMMENDAnonReaderService_delete(COMMENDReaderService *me, REDAWorker *worker);
// The activity listener is accepted and not used.
int COMMENDAnonReaderService_createReader(COMMENDReaderService *me, REDAWeakReference *recordWR, uint32_t readerOid,
                                          COMMENDReaderServiceSampleListener *sampleListener,
                                          COMMENDReaderServiceActivityListener *activityListener,
                                          const void *readerStorage,
                                          const COMMENDSrReaderServiceReaderProperty *readerProperty,
                                          REDAExclusiveArea *readerEA, REDAWorker *worker);
int COMMENDAnonReaderService_destroyReader(COMMENDReaderService *me, uint32_t readerOid, REDAWorker *worker);
// The activity storage and the locator list are not used, but the list must be given.
int COMMENDAnonReaderService_assertRemoteWriter(COMMENDReaderService *me, uint32_t readerOid,
                                                const MIGRtpsGuid *writerGuid, const void *sampleListenerStorage,
                                                const void *activityListenerStorage, const void *locatorList,
                                                REDAWorker *worker);
int COMMENDAnonReaderService_removeRemoteWriter(COMMENDReaderService *me, uint32_t readerOid,
                                                const MIGRtpsGuid *writerGuid, REDAWorker *worker);
int COMMENDAnonReaderService_getRemoteWriterStatus(COMMENDReaderService *me, int32_t *failReason,
                                                   REDASequenceNumber *sn, uint32_t readerOid,
                                                   const MIGRtpsGuid *writerGuid, REDAWorker *worker);
int COMMENDAnonReaderService_setReaderProperty(COMMENDReaderService *me, uint32_t readerOid,
                                               const COMMENDSrReaderServiceReaderProperty *readerProperty,
                                               REDAWorker *worker);
int COMMENDAnonReaderService_setLastReceivedSn(COMMENDReaderService *me, int32_t *failReason, uint32_t readerOid,
                                               const MIGRtpsGuid *writerGuid, int32_t offsetMode,
                                               const REDASequenceNumber *sn, REDAWorker *worker);
void COMMENDAnonReaderService_shutdown(COMMENDReaderService *me, REDAWorker *worker);
int COMMENDAnonReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                          const QEXNtpTime *receiveInfo, void *storage, REDAWorker *worker);
