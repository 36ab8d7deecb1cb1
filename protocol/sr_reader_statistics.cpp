// The protocol statistics of the reliable reader service: copying a reader's local record or one
// matched writer's record out, clearing the _change twins on request, and writing them back.
#include <cstddef>

#include "protocol/sr_reader_local.h"

using namespace commend_srr;

namespace {

template <typename Record>
void clearChanges(Record *record, int pairs) {
  auto *words = reinterpret_cast<uint64_t *>(record);
  for (int i = 0; i < pairs; ++i) words[2 * i + 1] = 0;
}
constexpr int LOCAL_PAIRS = sizeof(COMMENDLocalReaderStatistics) / 16;
constexpr int MATCHED_PAIRS = 13;
static_assert(sizeof(COMMENDLocalReaderStatistics) == 15 * 16);
static_assert(offsetof(COMMENDMatchedPublicationStatistics, first_available_sample_sequence_number) == 13 * 16);

// The reader's local record, positioned through its weak reference.
ReaderRWArea *localArea(COMMENDSrReaderService *me, REDACursor **cursor, const REDAWeakReference *reader,
                        const char *method, REDAWorker *worker) {
  *cursor = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  if (*cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(*cursor, nullptr, reader)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, READER);
    return nullptr;
  }
  auto *area = static_cast<ReaderRWArea *>(REDACursor_modifyReadWriteArea(*cursor, nullptr));
  if (area == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "copyReadWriteArea of local SRR stats");
  }
  return area;
}

// The matched record of the reader's remote writer with this GUID: null with *found 0 when the
// reader has none (not an error of the call's arguments, but no record either).
RemoteWriterRWArea *matchedArea(COMMENDSrReaderService *me, EventCursors *c, const REDAWeakReference *reader,
                                const MIGRtpsGuid *guid, bool *found, const char *method, const char *areaText,
                                REDAWorker *worker) {
  *found = false;
  c->readers = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  if (c->readers == nullptr || !REDACursor_gotoWeakReference(c->readers, nullptr, reader)) return nullptr;
  const auto *oid = static_cast<const uint32_t *>(REDACursor_getKey(c->readers));
  if (oid == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, READER);
    return nullptr;
  }
  COMMENDSrReaderServiceRemoteWriterKey key{*oid, *guid};
  c->writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (c->writers == nullptr || !REDACursor_gotoKeyEqual(c->writers, nullptr, &key)) return nullptr;
  *found = true;
  auto *area = static_cast<RemoteWriterRWArea *>(REDACursor_modifyReadWriteArea(c->writers, nullptr));
  if (area == nullptr) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, areaText);
  return area;
}

}  // namespace

int COMMENDSrReaderService_getLocalReaderStatistics(COMMENDReaderService *service, COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, int clearChange,
                                                    REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_getLocalReaderStatistics";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || stats == ((void *)0) || reader == ((void *)0) || worker == ((void *)0),
                       return 0);
  EventCursors c;
  ReaderRWArea *area = localArea(me, &c.readers, reader, method, worker);
  if (area == nullptr) return 0;
  *stats = area->stats;
  if (clearChange) clearChanges(&area->stats, LOCAL_PAIRS);
  REDACursor_finishReadWriteArea(c.readers);
  return 1;
}

int COMMENDSrReaderService_setLocalReaderStatistics(COMMENDReaderService *service,
                                                    const COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_setLocalReaderStatistics";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || stats == ((void *)0) || reader == ((void *)0) || worker == ((void *)0),
                       return 0);
  EventCursors c;
  ReaderRWArea *area = localArea(me, &c.readers, reader, method, worker);
  if (area == nullptr) return 0;
  area->stats = *stats;
  REDACursor_finishReadWriteArea(c.readers);
  return 1;
}

int COMMENDSrReaderService_getMatchedPublicationStatistics(COMMENDReaderService *service,
                                                           COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           int clearChange, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_getMatchedPublicationStatistics";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || reader == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  EventCursors c;
  bool found = false;
  RemoteWriterRWArea *area = matchedArea(me, &c, reader, guid, &found, method, "!modify srr remoteWriter", worker);
  // A writer that is not matched to the reader has no record: not found, and the caller's record
  // stays as it was.
  if (area == nullptr) return 0;
  *status = area->stats;
  if (clearChange) clearChanges(&area->stats, MATCHED_PAIRS);
  REDACursor_finishReadWriteArea(c.writers);
  return 1;
}

int COMMENDSrReaderService_setMatchedPublicationStatistics(COMMENDReaderService *service,
                                                           const COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_setMatchedPublicationStatistics";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || reader == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  EventCursors c;
  bool found = false;
  RemoteWriterRWArea *area =
      matchedArea(me, &c, reader, guid, &found, method, "copyReadWriteArea of local SRR stats", worker);
  if (area == nullptr) return 0;
  area->stats = *status;
  REDACursor_finishReadWriteArea(c.writers);
  return 1;
}
