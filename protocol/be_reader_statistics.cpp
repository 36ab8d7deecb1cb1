// The protocol statistics of the best-effort reader service: copying a reader's local record or
// one matched writer's record out, clearing the _change twins on request, and writing them back.
#include <cstddef>
#include <cstring>

#include "protocol/be_reader_service.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"

namespace {

// Each of the four entry points works in the same order: check the arguments, position a cursor on
// the record, take its read-write area, copy the whole statistics struct in or out, then finish
// the area. Lookups go through localArea for the reader's own record and matchedArea for one
// remote writer's record, and both leave their cursors in a Cursors object that must outlive the
// area pointer. The functions return 1 once the copy is made and 0 otherwise. The getters can also
// zero the change words of the stored record, after the caller's copy is taken.
constexpr uint32_t SUB = COMMENDLog_SUBMODULE_BE_READER;
const char *const READER = COMMEND_BER_READER_TABLE_NAME;
const char *const REMOTE_WRITER = COMMEND_BER_REMOTE_WRITER_TABLE_NAME;
const char *const LOCAL_AREA_TEXT = "copyReadWriteArea of local BER stats";

// One pair is 16 bytes, two 64-bit words, and the local record is nothing but pairs: 15 * 16 = 240
// bytes gives 15. A field added to the struct changes the size and stops the build at the
// assertion below.
constexpr int LOCAL_PAIRS = sizeof(COMMENDLocalReaderStatistics) / 16;
// Only the leading 13 pairs are cleared, bytes 0 to 207. The sequence number fields start at byte
// 208 and hold no change words, so the second assertion pins that boundary.
constexpr int MATCHED_PAIRS = 13;
static_assert(sizeof(COMMENDLocalReaderStatistics) == 15 * 16);
static_assert(offsetof(COMMENDMatchedPublicationStatistics, first_available_sample_sequence_number) == 13 * 16);

// Treats the record as an array of 64-bit words and zeroes the odd ones, leaving the even ones as
// they were. With 13 pairs the last word written is 2 * 12 + 1 = 25, at bytes 200 to 207. The
// layout must therefore keep each change directly after its total, both 8 bytes wide.
template <typename Record>
void clearChanges(Record *record, int pairs) {
  auto *words = reinterpret_cast<uint64_t *>(record);
  for (int i = 0; i < pairs; ++i) words[2 * i + 1] = 0;
}

COMMENDBeReaderService *asService(COMMENDReaderService *me) { return reinterpret_cast<COMMENDBeReaderService *>(me); }

// The cursors of one operation, finished on every path.
struct Cursors {
  REDACursor *readers = nullptr;
  REDACursor *writers = nullptr;
  // Runs in reverse order of starting, the writer cursor first. A pointer still null means that
  // cursor was never started and is skipped.
  ~Cursors() {
    if (writers != nullptr) REDACursor_finish(writers);
    if (readers != nullptr) REDACursor_finish(readers);
  }
};

// The reader's area, held for modification, positioned through its weak reference.
COMMENDBeReaderServiceReaderArea *localArea(COMMENDBeReaderService *me, Cursors *c, const REDAWeakReference *reader,
                                            const char *method, REDAWorker *worker) {
  // Stored in the caller's Cursors before anything else can fail, so each early return below still
  // gets the cursor finished.
  c->readers = COMMENDService_startCursor(SUB, me->readerCursorPerWorker, worker, method, READER, false);
  if (c->readers == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(c->readers, nullptr, reader)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, READER);
    return nullptr;
  }
  // On success the area stays held when this returns; the caller has to finish it on c->readers
  // before the Cursors object goes out of scope.
  auto *area = static_cast<COMMENDBeReaderServiceReaderArea *>(REDACursor_modifyReadWriteArea(c->readers, nullptr));
  if (area == nullptr) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, LOCAL_AREA_TEXT);
  return area;
}

// The area of the reader's remote writer with this GUID, held for modification; null when the
// reader is gone (no message), when the writer is not matched to it, or on a failure (logged).
COMMENDBeReaderServiceRemoteWriterArea *matchedArea(COMMENDBeReaderService *me, Cursors *c,
                                                    const REDAWeakReference *reader, const MIGRtpsGuid *guid,
                                                    const char *method, bool readText, REDAWorker *worker) {
  c->readers = COMMENDService_startCursor(SUB, me->readerCursorPerWorker, worker, method, READER, false);
  if (c->readers == nullptr || !REDACursor_gotoWeakReference(c->readers, nullptr, reader)) return nullptr;
  // The weak reference leads to the reader's record, whose key is the object id needed for the
  // writer lookup.
  const auto *oid = static_cast<const uint32_t *>(REDACursor_getKey(c->readers));
  if (oid == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, READER);
    return nullptr;
  }
  // Remote writer records are keyed per reader and writer together, so one writer matched to two
  // readers has two separate records, each with its own statistics.
  const COMMENDBeReaderServiceRemoteWriterKey key{*oid, *guid};
  c->writers = COMMENDService_startCursor(SUB, me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, false);
  // Failing to find the key is the ordinary result for an unmatched writer, hence no message here.
  if (c->writers == nullptr || !REDACursor_gotoKeyEqual(c->writers, nullptr, &key)) return nullptr;
  auto *area =
      static_cast<COMMENDBeReaderServiceRemoteWriterArea *>(REDACursor_modifyReadWriteArea(c->writers, nullptr));
  if (area == nullptr) {
    if (readText) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, REMOTE_WRITER);
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, LOCAL_AREA_TEXT);
    }
  }
  return area;
}

}  // namespace

int COMMENDBeReaderService_getLocalReaderStatistics(COMMENDReaderService *service, COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, int clearChange,
                                                    REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_getLocalReaderStatistics";
  COMMENDBeReaderService *me = asService(service);
  // The condition spells out the bad cases: a single null pointer makes it true and the function
  // returns 0. The cast above does not dereference service, so a null one is still caught here.
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || stats == ((void *)0) || reader == ((void *)0) || worker == ((void *)0),
                       return 0);
  Cursors c;
  COMMENDBeReaderServiceReaderArea *area = localArea(me, &c, reader, method, worker);
  if (area == nullptr) return 0;
  *stats = area->stats;
  // Must follow the copy, or the caller would receive zeros. With a stored total of 40 and change
  // of 5, the caller gets 40 and 5 while the record keeps 40 and 0.
  if (clearChange) clearChanges(&area->stats, LOCAL_PAIRS);
  REDACursor_finishReadWriteArea(c.readers);
  return 1;
}

int COMMENDBeReaderService_setLocalReaderStatistics(COMMENDReaderService *service,
                                                    const COMMENDLocalReaderStatistics *stats,
                                                    const REDAWeakReference *reader, REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_setLocalReaderStatistics";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || stats == ((void *)0) || reader == ((void *)0) || worker == ((void *)0),
                       return 0);
  Cursors c;
  COMMENDBeReaderServiceReaderArea *area = localArea(me, &c, reader, method, worker);
  if (area == nullptr) return 0;
  // Replaces the entire record, change words included; nothing is merged with the counts already
  // stored.
  area->stats = *stats;
  // Has to come before the return, where the destructor of c finishes the cursor that holds this
  // area.
  REDACursor_finishReadWriteArea(c.readers);
  return 1;
}

int COMMENDBeReaderService_getMatchedPublicationStatistics(COMMENDReaderService *service,
                                                           COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           int clearChange, REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_getMatchedPublicationStatistics";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || reader == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  Cursors c;
  // A writer that is not matched to the reader has no record: not found, and the caller's record
  // stays as it was.
  COMMENDBeReaderServiceRemoteWriterArea *area = matchedArea(me, &c, reader, guid, method, true, worker);
  // Also reached when the reader is gone or a lookup step failed, so a caller cannot tell these
  // from an unmatched writer by the result alone.
  if (area == nullptr) return 0;
  *status = area->stats;
  // The caller's copy already has the old changes; the sequence numbers after the pairs stay in
  // the stored record.
  if (clearChange) clearChanges(&area->stats, MATCHED_PAIRS);
  // The area belongs to the writer cursor; the reader cursor was used only to obtain the key and
  // has no area to finish.
  REDACursor_finishReadWriteArea(c.writers);
  return 1;
}

int COMMENDBeReaderService_setMatchedPublicationStatistics(COMMENDReaderService *service,
                                                           const COMMENDMatchedPublicationStatistics *status,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *reader,
                                                           REDAWorker *worker) {
  const char *method = "COMMENDBeReaderService_setMatchedPublicationStatistics";
  COMMENDBeReaderService *me = asService(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || reader == ((void *)0) || status == ((void *)0) || guid == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  Cursors c;
  COMMENDBeReaderServiceRemoteWriterArea *area = matchedArea(me, &c, reader, guid, method, false, worker);
  if (area == nullptr) return 0;
  // Overwrites the sequence numbers along with the pairs, unlike the clearing in the getter, so
  // the caller should pass a fully filled record.
  area->stats = *status;
  REDACursor_finishReadWriteArea(c.writers);
  return 1;
}
