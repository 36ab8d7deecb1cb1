// Internal to the reliable reader's own files: its log submodule and messages, the table areas
// (each record followed by its statistics block), the window arithmetic the reception and the
// acknowledgements share, and the reply helpers that both the HEARTBEAT handling and the
// acknowledgement events use.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/log.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"
#include "protocol/sr_reader_service.h"

namespace commend_srr {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_READER;
inline const char *const READER = COMMEND_SRR_READER_TABLE_NAME;
inline const char *const REMOTE_WRITER = COMMEND_SRR_REMOTE_WRITER_TABLE_NAME;
constexpr REDAWeakReference EMPTY_REFERENCE = {nullptr, 0xFFFFFFFFu, 0};
constexpr REDASequenceNumber SN_ZERO = {0, 0};
constexpr uint8_t FINAL_FLAG = 0x02;
constexpr uint8_t LATER_CHUNK_FLAG = 0x04;
constexpr QEXNtpTime TIME_NEVER = {QEX_NTP_TIME_SEC_MAX, 0};

constexpr uint32_t M = QEXLog_MODULE_COMMEND;
inline const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 8, 0x003), "!unfreeze %s\n"};

// The table areas: each record followed by its statistics block.
struct ReaderRWArea {
  COMMENDSrReaderServiceReaderRW rw;
  alignas(8) COMMENDLocalReaderStatistics stats;
};
struct RemoteWriterRWArea {
  COMMENDSrReaderServiceRemoteWriterRW rw;
  alignas(8) COMMENDMatchedPublicationStatistics stats;
};

// Event storage of the periodic ACKNACK: the reader's weak reference and the epoch at posting.
struct PeriodicAckStorage {
  REDAWeakReference reader;
  uint32_t epoch;
};
static_assert(sizeof(PeriodicAckStorage) <= sizeof(QEXEventGeneratorListenerStorage));
static_assert(sizeof(REDAWeakReference) <= sizeof(MIGInterpreterListenerStorage));

inline int64_t v(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
inline REDASequenceNumber sn(int64_t value) { return REDASequenceNumber_fromInt64(value); }

inline COMMENDSrReaderService *asService(COMMENDReaderService *me) {
  return reinterpret_cast<COMMENDSrReaderService *>(me);
}

inline COMMENDLocalReaderStatistics *localStats(COMMENDSrReaderServiceReaderRW *rw) {
  return static_cast<COMMENDLocalReaderStatistics *>(rw->common.statistics);
}

// Counts into the reader's and the writer's record.
#define SRR_COUNT(READER_RW, WRITER_RW, FIELD, AMOUNT)                                      \
  do {                                                                                    \
    if (localStats(READER_RW) != nullptr) COMMENDStatistics_add(&localStats(READER_RW)->FIELD, (AMOUNT)); \
    if ((WRITER_RW)->statistics != nullptr) COMMENDStatistics_add(&(WRITER_RW)->statistics->FIELD, (AMOUNT)); \
  } while (0)

inline bool statusOn() { return QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL); }

inline REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method,
                               const char *table, bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

inline void printGuid(char *text, size_t size, const MIGRtpsGuid &g) {
  std::snprintf(text, size, "%#X,%#X,%#X,%#X", g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId);
}

// The kind of ACKNACK the delayed and periodic replies use: the extension kinds only for writers
// that speak this system's protocol.
inline int32_t chooseAckKind(const COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->vendorId != MIG_RTPS_OWN_VENDOR_ID) {
    return COMMEND_ACK_KIND_ACK;
  }
  if (w->_batchEnabled) return COMMEND_ACK_KIND_ACK_BATCH;
  if (w->sessionEntryportCount > 0) return COMMEND_ACK_KIND_ACK_SESSION;
  return COMMEND_ACK_KIND_ACK;
}

// now - then in core time; 0 when then is unset (never: counts as long ago, so the full span).
inline QEXNtpTime elapsedSince(const QEXNtpTime &now, const QEXNtpTime &then) {
  if (then.sec == QEX_NTP_TIME_SEC_MAX) {
    return QEX_EVENT_TIME_INFINITE;
  }
  return QEXNtpTime_subtract(now, then);
}

inline QEXNtpTime addPeriod(const QEXNtpTime &now, const QEXNtpTime &period) {
  if (now.sec == QEX_NTP_TIME_SEC_MAX || period.sec == QEX_NTP_TIME_SEC_MAX) {
    return QEX_EVENT_TIME_INFINITE;
  }
  return QEXNtpTime_add(now, period);
}

inline bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }

// The first sequence number not received (lead + bit count when every bit is set).
inline REDASequenceNumber firstMissing(const COMMENDBitmap *b) {
  REDASequenceNumber p{};
  COMMENDBitmap_getFirstBit(b, &p, 0);
  return p;
}

inline void advance(COMMENDBitmap *b) {
  REDASequenceNumber p = firstMissing(b);
  COMMENDBitmap_shift(b, &p);
}

inline int32_t zeroCountTo(const COMMENDBitmap *b, const REDASequenceNumber &end) {
  if (v(end) < v(b->lead)) {
    return 0;
  }
  int32_t n = COMMENDBitmap_getZeroCount(b, &end);
  return n < 0 ? 0 : n;
}

inline void commitStatistics(COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->statistics == nullptr) return;
  w->statistics->last_committed_sample_sequence_number = sn(v(w->dataReceived.lead) - 1);
  w->statistics->uncommitted_sample_count = zeroCountTo(&w->dataReceived, w->highestDeliveredSn);
}

// A reserved count: batch mode by virtual numbers, else the clear bits up to highestDeliveredSn.
inline int32_t reservedCountOf(COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->_batchEnabled) {
    return COMMENDSrReaderService_getVirtualReservedCount(w, &w->virtualLeadSn, nullptr);
  }
  return zeroCountTo(&w->dataReceived, w->highestDeliveredSn);
}

inline void removeBatchInfoToLead(COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->_batchEnabled) {
    REDASequenceNumber below = sn(v(w->dataReceived.lead) - 1);
    COMMENDSrReaderService_removeBatchInfo(w, &w->virtualLeadSn, &below);
  }
}

// The standard ACKNACK of a writer that has sent nothing yet or whose data all arrived: no bits,
// based at the lead, so that the set stays valid (base >= 1) and acknowledges nothing unreceived.
inline void emptyBitmapAtLead(const COMMENDSrReaderServiceRemoteWriterRW *w, MIGRtpsBitmap *ack) {
  MIGRtpsBitmap_reset(ack, &w->dataReceived.lead, 0);
}

// The cursors of one event or call, finished on every path.
struct EventCursors {
  REDACursor *readers = nullptr;
  REDACursor *writers = nullptr;
  ~EventCursors() {
    if (readers != nullptr) REDACursor_finish(readers);
    if (writers != nullptr) REDACursor_finish(writers);
  }
};

// Remote writers (sr_reader_remote_writer.cpp).

// Releases what a remote-writer record holds; the record itself stays.
void releaseRemoteWriter(COMMENDSrReaderService *me, COMMENDSrReaderServiceRemoteWriterRO *ro,
                         COMMENDSrReaderServiceRemoteWriterRW *rw, COMMENDSrReaderServiceReaderRW *readerRW,
                         REDAWorker *worker);

inline MIGInterpreterListenerKey listenerKeyOf(const MIGRtpsGuid &guid, uint32_t readerOid) {
  return MIGInterpreterListenerKey{guid.prefix, guid.objectId, readerOid};
}

// Replies (sr_reader_ack.cpp).

// The ACK bitmap of a reply: the window from the lead, cut after highestSn and limited by the
// reader's free room. flagsInOut gets the final flag when nothing can be asked for.
void buildReplyBitmap(COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount, MIGRtpsBitmap *ack,
                      uint8_t *flagsInOut);

void ackLine(const char *method, const char *what, const QEXNtpTime &now,
             const COMMENDSrReaderServiceRemoteWriterKey *key, const MIGRtpsBitmap &b, uint32_t count);

// Begins a reply to the writer's destinations, with the writer's secure receiver node.
bool beginReply(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                int32_t transportPriority, const char *method, REDAWorker *worker);

bool finishReply(COMMENDSrReaderService *me, const char *method, REDAWorker *worker);

// Adds an ACKNACK that asks for nothing to the reply, and counts it.
bool addFinalAck(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                 const COMMENDSrReaderServiceRemoteWriterKey *key, const MIGRtpsBitmap *ack, uint8_t flags,
                 int32_t kind, const QEXNtpTime &now, const char *method, REDAWorker *worker);

// Adds a NACK_FRAG to the reply: fragments numbered from 1 on the wire (the table counts from 0)
// unless the writer keeps the legacy numbering, counted with the reader's one NACK_FRAG counter
// whatever path sends it.
bool addNackFrag(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, int32_t legacyNumbering,
                 const COMMENDSrReaderServiceRemoteWriterKey *key, const REDASequenceNumber &writerSn,
                 MIGRtpsBitmap *missing, const char *method, REDAWorker *worker);

// The ACKNACKs of COMMENDSrReaderService_sendAckNacks, asking for nothing beyond limit (null: no
// limit). Cut at the lead, one ACKNACK with an empty set still acknowledges what lies below it.
int sendAckNacksBelow(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r,
                      COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount, const QEXNtpTime *now,
                      int32_t ackKind, const COMMENDSrReaderServiceRemoteWriterKey *key,
                      const REDASequenceNumber *limit, REDAWorker *worker);

// The bitmap of a delayed reply (the reply event's, or one sent with the writer's next request
// within the response window): false when there is nothing to send, every sample received and no
// reply asked for. Before the sample listener counts the free room, the writer's area is
// unfrozen when frozenWriters is not null (already released otherwise).
bool delayedReplyBitmap(COMMENDSrReaderServiceRemoteWriterRW *w, REDACursor *frozenWriters, void *listenerStorage,
                        int32_t *freeCount, MIGRtpsBitmap *ack, uint8_t *ackFlags, const char *method,
                        REDAWorker *worker);

// Sends that reply, repeated NACKs suppressed for the reader's suppression duration, with a
// NACK_FRAG for an incomplete sample in its range; the reply request is met.
bool sendDelayedReply(COMMENDSrReaderService *me, const COMMENDSrReaderServiceRemoteWriterKey &key,
                      const COMMENDSrReaderServiceRemoteWriterRO *wro, COMMENDSrReaderServiceRemoteWriterRW *w,
                      const COMMENDSrReaderServiceReaderRO *rro, COMMENDSrReaderServiceReaderRW *r,
                      int32_t freeCount, MIGRtpsBitmap ack, uint8_t ackFlags, const QEXNtpTime *now,
                      const char *method, REDAWorker *worker);

// The writer's first incomplete fragmented sample, when it lies in the ACK bitmap's range.
bool findIncomplete(COMMENDFragmentedSampleTable *table, const MIGRtpsBitmap &ack, bool *inRange,
                    REDASequenceNumber *incompleteSn, MIGRtpsBitmap *missing, const char *method);

}  // namespace commend_srr
