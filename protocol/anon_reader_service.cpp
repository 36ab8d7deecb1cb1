#include "protocol/anon_reader_service.h"

#include <cstdio>
#include <cstring>

#include "containers/worker_stat.h"
#include "platform/heap.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"
#include "rtps/message_format.h"
#include "rtps/primitives.h"

const char *const COMMEND_ANONR_READER_TABLE_NAME = "commend anon reader";
const char *const COMMEND_ANONR_REMOTE_WRITER_TABLE_NAME = "commend anon remoteWriter";

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_ANON_READER;
const char *const READER = COMMEND_ANONR_READER_TABLE_NAME;
const char *const REMOTE_WRITER = COMMEND_ANONR_REMOTE_WRITER_TABLE_NAME;
const char *const RX = "COMMENDAnonReaderService_onSubmessage";

constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_DESERIALIZATION_s = {QEXLog_makeId(M, 13, 0x001), "deserialization error: %s\n"};

using RemoteWriterKey = COMMENDAnonReaderServiceRemoteWriterKey;
// The shared table and walk functions lay the key out as the best-effort reader does.
static_assert(sizeof(RemoteWriterKey) == sizeof(COMMENDBeReaderServiceRemoteWriterKey));

COMMENDAnonReaderService *asService(COMMENDReaderService *me) {
  return reinterpret_cast<COMMENDAnonReaderService *>(me);
}

REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, const char *table,
                        bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

MIGInterpreterListenerKey listenerKeyOf(const MIGRtpsGuid &guid, uint32_t readerOid) {
  return MIGInterpreterListenerKey{guid.prefix, guid.objectId, readerOid};
}

void logPrecondition(const char *method) {
  COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
  QEXLog_onPreconditionFailed();
}

// Marks the writer under the cursor as going, removes its record and its interpreter listener.
bool removeWriterRecord(COMMENDAnonReaderService *me, REDACursor *writers, const MIGRtpsGuid &guid, uint32_t readerOid,
                        const char *method, const QEXLogMessage *areaFailure, REDAWorker *worker) {
  auto *rw = static_cast<COMMENDAnonReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, areaFailure, REMOTE_WRITER);
    return false;
  }
  rw->sampleListener = nullptr;
  return COMMENDBeReaderService_removeWriterRecord(writers, me->facade->interpreter, &guid, readerOid, REMOTE_WRITER,
                                                   SUB, method, worker) != 0;
}

// One writer of a reader being destroyed.
bool removeReaderWriter(void *service, REDACursor *writers, const MIGRtpsGuid &guid, uint32_t readerOid,
                        const char *method, REDAWorker *worker) {
  return removeWriterRecord(static_cast<COMMENDAnonReaderService *>(service), writers, guid, readerOid, method,
                            &QEX_LOG_GET_FAILURE_s, worker);
}

}  // namespace

COMMENDAnonReaderService *COMMENDAnonReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                       const COMMENDAnonReaderServiceProperty *serviceProperty,
                                                       REDAExclusiveArea *tableEA, REDAWorker *worker) {
  const char *method = "COMMENDAnonReaderService_new";
  COMMEND_preconditionNoText(SUB, method, database == nullptr || facade == nullptr || tableEA == nullptr ||
                                              worker == nullptr,
                             return nullptr);
  COMMENDAnonReaderService *me = COMMENDBeReaderService_allocateService<COMMENDAnonReaderService>(
      database, facade, "struct COMMENDAnonReaderService", SUB, method);
  if (me == nullptr) {
    return nullptr;
  }
  COMMENDReaderService &m = me->methods;
  m.createReader = &COMMENDAnonReaderService_createReader;
  m.destroyReader = &COMMENDAnonReaderService_destroyReader;
  m.assertRemoteWriter = &COMMENDAnonReaderService_assertRemoteWriter;
  m.removeRemoteWriter = &COMMENDAnonReaderService_removeRemoteWriter;
  m.getRemoteWriterStatus = &COMMENDAnonReaderService_getRemoteWriterStatus;
  m.setReaderProperty = &COMMENDAnonReaderService_setReaderProperty;
  m.setLastReceivedSn = &COMMENDAnonReaderService_setLastReceivedSn;
  m.shutdown = &COMMENDAnonReaderService_shutdown;
  m.deleteService = &COMMENDAnonReaderService_delete;
  me->submessageListener = {&COMMENDAnonReaderService_onSubmessage, me};

  REDAOrderedDataType readerRO, readerRW, writerRO, writerRW;
  COMMENDBeReaderService_defineArea<COMMENDAnonReaderServiceReaderRO>(&readerRO);
  COMMENDBeReaderService_defineArea<COMMENDAnonReaderServiceReaderRW>(&readerRW);
  COMMENDBeReaderService_defineArea<COMMENDAnonReaderServiceRemoteWriterRO>(&writerRO);
  COMMENDBeReaderService_defineArea<COMMENDAnonReaderServiceRemoteWriterRW>(&writerRW);
  if (!COMMENDBeReaderService_createServiceTables(me, &readerRO, &readerRW, &writerRO, &writerRW, serviceProperty,
                                                 tableEA, READER, REMOTE_WRITER, SUB, method, worker)) {
    COMMENDAnonReaderService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

void COMMENDAnonReaderService_delete(COMMENDReaderService *service, REDAWorker *worker) {
  COMMENDBeReaderService_deleteService(asService(service), worker);
}

void COMMENDAnonReaderService_shutdown(COMMENDReaderService *service, REDAWorker *worker) {
  COMMENDBeReaderService_shutdownService(asService(service), READER, REMOTE_WRITER, SUB,
                                         "COMMENDAnonReaderService_shutdown", worker);
}

int COMMENDAnonReaderService_createReader(COMMENDReaderService *service, REDAWeakReference *recordWR,
                                          uint32_t readerOid, COMMENDReaderServiceSampleListener *sampleListener,
                                          COMMENDReaderServiceActivityListener * /*activityListener*/,
                                          const void *readerStorage, const COMMENDSrReaderServiceReaderProperty *p,
                                          REDAExclusiveArea *readerEA, REDAWorker *worker) {
  const char *method = "COMMENDAnonReaderService_createReader";
  COMMENDAnonReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || sampleListener == nullptr || p == nullptr ||
                                              readerEA == nullptr || worker == nullptr,
                             return 0);
  REDACursor *cursor = startCursor(me->readerCursorPerWorker, worker, method, READER, true);
  if (cursor == nullptr) {
    return 0;
  }
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &readerOid)) {
    logPrecondition(method);
    REDACursor_finish(cursor);
    return 0;
  }
  COMMENDAnonReaderServiceReaderRO ro;
  std::memset(static_cast<void *>(&ro), 0, sizeof ro);
  if (!COMMENDLocalReaderRO_init(&ro.common, me->facade, &p->common, sampleListener, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "ro");
    COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
    REDACursor_finish(cursor);
    return 0;
  }
  if (readerStorage != nullptr) std::memcpy(ro.common.readerStorage, readerStorage, COMMEND_READER_STORAGE_SIZE);
  ro.readerEA = readerEA;
  int exists = 0;
  REDAWeakReference wr{};
  auto *rw = static_cast<COMMENDAnonReaderServiceReaderRW *>(
      REDACursor_assertAndModifyReadWriteArea(cursor, nullptr, &exists, &wr, &readerOid, &ro, readerEA));
  if (rw == nullptr || exists) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, READER);
    if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
    if (rw == nullptr) COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
    REDACursor_finish(cursor);
    return 0;
  }
  if (recordWR != nullptr) *recordWR = wr;
  std::memset(static_cast<void *>(rw), 0, sizeof *rw);
  int ok = 1;
  // A reader whose entry ports cannot all be opened stays; its destroyReader closes those opened.
  if (!COMMENDLocalReaderRW_init(&rw->common, me->facade, &p->common, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "rw");
    ok = 0;
  }
  REDACursor_finishReadWriteArea(cursor);
  REDACursor_finish(cursor);
  return ok;
}

int COMMENDAnonReaderService_destroyReader(COMMENDReaderService *service, uint32_t readerOid, REDAWorker *worker) {
  const char *method = "COMMENDAnonReaderService_destroyReader";
  COMMENDAnonReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || worker == nullptr, return 0);
  return COMMENDBeReaderService_removeReaderAndWriters(me->readerCursorPerWorker, READER,
                                                      me->remoteWriterCursorPerWorker, REMOTE_WRITER, me->facade,
                                                      readerOid, &removeReaderWriter, me, SUB, method, worker);
}

int COMMENDAnonReaderService_assertRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                                const MIGRtpsGuid *guid, const void *sampleListenerStorage,
                                                const void * /*activityListenerStorage*/, const void *locatorList,
                                                REDAWorker *worker) {
  const char *method = "COMMENDAnonReaderService_assertRemoteWriter";
  COMMENDAnonReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || sampleListenerStorage == nullptr ||
                                              locatorList == nullptr || worker == nullptr,
                             return 0);
  const RemoteWriterKey key{readerOid, *guid};
  COMMENDBeReaderServiceWriterAssertion a;
  if (!COMMENDBeReaderService_beginWriterAssertion(&a, me->readerCursorPerWorker, READER, true,
                                                   me->remoteWriterCursorPerWorker, REMOTE_WRITER, &key, SUB, method,
                                                   worker)) {
    return 0;
  }
  REDACursor *writers = a.writers;
  const auto *readerRO = static_cast<const COMMENDAnonReaderServiceReaderRO *>(a.readerRO);
  auto finish = [&](int result) {
    COMMENDBeReaderService_finishWriterAssertion(&a);
    return result;
  };
  if (a.writerExists) {
    return finish(1);
  }
  COMMENDAnonReaderServiceRemoteWriterRO ro;
  std::memcpy(ro.sampleListenerStorage, sampleListenerStorage, sizeof ro.sampleListenerStorage);
  const COMMENDAnonReaderServiceRemoteWriterRW rw{readerRO->common.sampleListener};
  int exists = 0;
  REDAWeakReference recordWR{};
  if (!REDACursor_assertAndReplaceRecord(writers, nullptr, &exists, &recordWR, &key, &ro, &rw, readerRO->readerEA)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, REMOTE_WRITER);
    return finish(0);
  }
  MIGInterpreterListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  std::memcpy(storage.octets, &recordWR, sizeof recordWR);
  MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
  if (!MIGInterpreter_assertListener(me->facade->interpreter, &lk, &me->submessageListener, &storage, worker)) {
    // The record stays; the caller removes it with removeRemoteWriter.
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "assertInterpreterListener");
    return finish(0);
  }
  return finish(1);
}

int COMMENDAnonReaderService_removeRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                                const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *method = "COMMENDAnonReaderService_removeRemoteWriter";
  COMMENDAnonReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || worker == nullptr, return 0);
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    return 0;
  }
  const RemoteWriterKey key{readerOid, *guid};
  bool ok = false;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    char text[64];
    std::snprintf(text, sizeof text, "%#X,%#X,%#X,%#X", readerOid, guid->prefix.hostId, guid->prefix.appId,
                  guid->prefix.instanceId);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
  } else {
    ok = removeWriterRecord(me, writers, *guid, readerOid, method, &COMMENDLog_MODIFY_FAILURE_s, worker);
  }
  REDACursor_finish(writers);
  return ok ? 1 : 0;
}

int COMMENDAnonReaderService_getRemoteWriterStatus(COMMENDReaderService *me, int32_t *failReason,
                                                   REDASequenceNumber *sn, uint32_t readerOid,
                                                   const MIGRtpsGuid *writerGuid, REDAWorker *worker) {
  // Stateless like the best-effort reader: the same answer.
  return COMMENDBeReaderService_getRemoteWriterStatus(me, failReason, sn, readerOid, writerGuid, worker);
}

int COMMENDAnonReaderService_setReaderProperty(COMMENDReaderService *service, uint32_t readerOid,
                                               const COMMENDSrReaderServiceReaderProperty *p, REDAWorker *worker) {
  const char *method = "COMMENDAnonReaderService_setReaderProperty";
  COMMENDAnonReaderService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, p == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, worker == ((void *)0), return 0);
  return COMMENDBeReaderService_updateReaderEntryports(me->readerCursorPerWorker, READER, me->facade, readerOid, p, SUB,
                                                       method, worker);
}

int COMMENDAnonReaderService_setLastReceivedSn(COMMENDReaderService * /*me*/, int32_t *failReason,
                                               uint32_t /*readerOid*/, const MIGRtpsGuid * /*writerGuid*/,
                                               int32_t /*offsetMode*/, const REDASequenceNumber * /*sn*/,
                                               REDAWorker * /*worker*/) {
  return COMMENDBeReaderService_notOffered(failReason, SUB, "COMMENDAnonReaderService_setLastReceivedSn");
}

int COMMENDAnonReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                          const QEXNtpTime * /*receiveInfo*/, void *storage, REDAWorker *worker) {
  COMMEND_precondition(SUB, RX,
                       listener == ((void *)0) || storage == ((void *)0) || context == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  auto *me = static_cast<COMMENDAnonReaderService *>(listener->listenerData);
  COMMENDWorkerStat *timing = nullptr;
  QEXClock *clock = me->facade->internalClock;
  if (!COMMENDBeReaderService_getReceiveTiming(&timing, me->facade, SUB, RX, worker)) return 0;
  REDACursor *writers = startCursor(me->remoteWriterReceiveCursorPerWorker, worker, RX, REMOTE_WRITER, false);
  if (writers == nullptr) return 0;
  auto finish = [&]() {
    REDACursor_finish(writers);
    if (timing != nullptr) clock->getTime(clock, &timing->timeReceivedExited);
    return 0;
  };
  COMMENDBeReaderServiceReceivedWriter found;
  if (!COMMENDBeReaderService_gotoReceivedWriter(&found, writers, storage, REMOTE_WRITER, SUB, RX)) {
    if (found.readWriteArea != nullptr) REDACursor_finishReadWriteArea(writers);
    return finish();
  }
  auto *ro = const_cast<COMMENDAnonReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDAnonReaderServiceRemoteWriterRO *>(found.readOnlyArea));
  auto *rw = static_cast<COMMENDAnonReaderServiceRemoteWriterRW *>(found.readWriteArea);
  QEXNtpTime now{0, 0};
  if (clock == nullptr || !clock->getTime(clock, &now)) now = QEXNtpTime{0, 0};
  if (rw->sampleListener != nullptr && context->submessageId == MIG_RTPS_HEARTBEAT) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_FAILURE_s, "expected HB");
  } else if (rw->sampleListener != nullptr && context->submessageId == MIG_RTPS_DATA) {
    const char *cursor = context->submessageBody;
    REDASequenceNumber sn{};
    COMMENDBeReaderServiceDataParts parts;
    if (context->submessageLength < 8 ||
        !MIGRtpsSequenceNumber_deserialize(&sn, &cursor, (context->submessageFlags & 0x01) ? 0 : 1)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_DESERIALIZATION_s, "sample sequence number");
    } else if (COMMENDBeReaderService_locateDataParts(&parts, context, 8, 0, SUB, RX)) {
      MIGGeneratorSample sample;
      COMMENDBeReaderService_setDataSample(&sample, context, &sn, &sn, 0, 1, &parts);
      QEXCdrStream stream;
      COMMENDBeReaderService_setInlineQosStream(&sample, &stream, context);
      if (timing != nullptr) clock->getTime(clock, &timing->timeHandedOff);
      // The anonymous variant of slot 0: the sample in place of the first relevant number.
      rw->sampleListener->onNewData(rw->sampleListener, reinterpret_cast<const REDASequenceNumber *>(&sample),
                                    &COMMEND_SEQUENCE_NUMBER_UNKNOWN, &sample, -1, &now, ro, worker);
      sample.inlineQosStream = nullptr;
    }
  }
  REDACursor_finishReadWriteArea(writers);
  return finish();
}
