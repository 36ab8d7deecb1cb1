#include "protocol/sr_reader_service.h"

#include <cstring>
#include <new>

#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "containers/skiplist_default_allocator.h"
#include "containers/worker_stat.h"
#include "netio/configurator.h"
#include "platform/heap.h"
#include "platform/time_utility.h"
#include "protocol/be_reader_service.h"
#include "protocol/commend_log.h"
#include "protocol/service_cursor.h"
#include "rtps/message_format.h"
#include "rtps/primitives.h"
#include "rtps/writer_info.h"

const char *const COMMEND_SRR_READER_TABLE_NAME = "srr reader";
const char *const COMMEND_SRR_REMOTE_WRITER_TABLE_NAME = "srr remoteWriter";

const COMMENDSrReaderServiceProperty COMMEND_SRR_SERVICE_PROPERTY_DEFAULT = {{16, -1, -1, 1}, {16, -1, -1, 1}};

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_READER;
const char *const READER = COMMEND_SRR_READER_TABLE_NAME;
const char *const REMOTE_WRITER = COMMEND_SRR_REMOTE_WRITER_TABLE_NAME;
constexpr REDAWeakReference EMPTY_REFERENCE = {nullptr, 0xFFFFFFFFu, 0};
constexpr REDASequenceNumber SN_ZERO = {0, 0};
constexpr uint8_t FINAL_FLAG = 0x02;
constexpr uint8_t LATER_CHUNK_FLAG = 0x04;
constexpr QEXNtpTime TIME_NEVER = {QEX_NTP_TIME_SEC_MAX, 0};

constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_DESERIALIZATION_s = {QEXLog_makeId(M, 8, 0x001), "deserialization error: %s\n"};
const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 8, 0x003), "!unfreeze %s\n"};
const QEXLogMessage LOG_CREATE_WR_s = {QEXLog_makeId(M, 8, 0x004), "!create WR %s\n"};
const QEXLogMessage LOG_NON_ADDRESSABLE_ss = {
    QEXLog_makeId(M, 8, 0x005),
    "Discovered %s with GUID %s using a non-addressable locator.\nThis can occur if the transport is not installed "
    "and/or enabled in the local participant.\nCompare the locators below with the transports the participant "
    "enables.\n"};
const QEXLogMessage LOG_CANT_REACH_s = {QEXLog_makeId(M, 8, 0x006), "can't reach: %s\n"};

// The table areas: each record followed by its statistics block.
struct ReaderRWArea {
  COMMENDSrReaderServiceReaderRW rw;
  alignas(8) COMMENDLocalReaderStatistics stats;
};
struct RemoteWriterRWArea {
  COMMENDSrReaderServiceRemoteWriterRW rw;
  alignas(8) COMMENDMatchedPublicationStatistics stats;
};
// The tables are made by the best-effort reader's table maker: same keys, areas aligned to 8.
static_assert(sizeof(COMMENDSrReaderServiceRemoteWriterKey) == sizeof(COMMENDBeReaderServiceRemoteWriterKey));
static_assert(alignof(ReaderRWArea) == 8 && alignof(RemoteWriterRWArea) == 8);
static_assert(alignof(COMMENDSrReaderServiceReaderRO) >= 4 && alignof(COMMENDSrReaderServiceReaderRO) <= 8);
static_assert(alignof(COMMENDSrReaderServiceRemoteWriterRO) >= 4 && alignof(COMMENDSrReaderServiceRemoteWriterRO) <= 8);

// Event storage of the periodic ACKNACK: the reader's weak reference and the epoch at posting.
struct PeriodicAckStorage {
  REDAWeakReference reader;
  uint32_t epoch;
};
static_assert(sizeof(PeriodicAckStorage) <= sizeof(QEXEventGeneratorListenerStorage));
static_assert(sizeof(REDAWeakReference) <= sizeof(MIGInterpreterListenerStorage));

inline int64_t v(const REDASequenceNumber &sn) { return REDASequenceNumber_toInt64(sn); }
inline REDASequenceNumber sn(int64_t value) { return REDASequenceNumber_fromInt64(value); }

COMMENDSrReaderService *asService(COMMENDReaderService *me) { return reinterpret_cast<COMMENDSrReaderService *>(me); }

COMMENDLocalReaderStatistics *localStats(COMMENDSrReaderServiceReaderRW *rw) {
  return static_cast<COMMENDLocalReaderStatistics *>(rw->common.statistics);
}

// Counts into the reader's and the writer's record.
#define SRR_COUNT(READER_RW, WRITER_RW, FIELD, AMOUNT)                                      \
  do {                                                                                    \
    if (localStats(READER_RW) != nullptr) COMMENDStatistics_add(&localStats(READER_RW)->FIELD, (AMOUNT)); \
    if ((WRITER_RW)->statistics != nullptr) COMMENDStatistics_add(&(WRITER_RW)->statistics->FIELD, (AMOUNT)); \
  } while (0)

bool statusOn() { return QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL); }

REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, const char *table,
                        bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

void printGuid(char *text, size_t size, const MIGRtpsGuid &g) {
  std::snprintf(text, size, "%#X,%#X,%#X,%#X", g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId);
}

// The kind of ACKNACK the delayed and periodic replies use: the extension kinds only for writers
// that speak this system's protocol.
int32_t chooseAckKind(const COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->vendorId != MIG_RTPS_OWN_VENDOR_ID) {
    return COMMEND_ACK_KIND_ACK;
  }
  if (w->_batchEnabled) return COMMEND_ACK_KIND_ACK_BATCH;
  if (w->sessionEntryportCount > 0) return COMMEND_ACK_KIND_ACK_SESSION;
  return COMMEND_ACK_KIND_ACK;
}

// now - then in core time; 0 when then is unset (never: counts as long ago, so the full span).
QEXNtpTime elapsedSince(const QEXNtpTime &now, const QEXNtpTime &then) {
  if (then.sec == QEX_NTP_TIME_SEC_MAX) {
    return QEX_EVENT_TIME_INFINITE;
  }
  return QEXNtpTime_subtract(now, then);
}

QEXNtpTime addPeriod(const QEXNtpTime &now, const QEXNtpTime &period) {
  if (now.sec == QEX_NTP_TIME_SEC_MAX || period.sec == QEX_NTP_TIME_SEC_MAX) {
    return QEX_EVENT_TIME_INFINITE;
  }
  return QEXNtpTime_add(now, period);
}

bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }

// The first sequence number not received (lead + bit count when every bit is set).
REDASequenceNumber firstMissing(const COMMENDBitmap *b) {
  REDASequenceNumber p{};
  COMMENDBitmap_getFirstBit(b, &p, 0);
  return p;
}

void advance(COMMENDBitmap *b) {
  REDASequenceNumber p = firstMissing(b);
  COMMENDBitmap_shift(b, &p);
}

int32_t zeroCountTo(const COMMENDBitmap *b, const REDASequenceNumber &end) {
  if (v(end) < v(b->lead)) {
    return 0;
  }
  int32_t n = COMMENDBitmap_getZeroCount(b, &end);
  return n < 0 ? 0 : n;
}

void commitStatistics(COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->statistics == nullptr) return;
  w->statistics->last_committed_sample_sequence_number = sn(v(w->dataReceived.lead) - 1);
  w->statistics->uncommitted_sample_count = zeroCountTo(&w->dataReceived, w->highestDeliveredSn);
}

// A reserved count: batch mode by virtual numbers, else the clear bits up to highestDeliveredSn.
int32_t reservedCountOf(COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->_batchEnabled) {
    return COMMENDSrReaderService_getVirtualReservedCount(w, &w->virtualLeadSn, nullptr);
  }
  return zeroCountTo(&w->dataReceived, w->highestDeliveredSn);
}

void removeBatchInfoToLead(COMMENDSrReaderServiceRemoteWriterRW *w) {
  if (w->_batchEnabled) {
    REDASequenceNumber below = sn(v(w->dataReceived.lead) - 1);
    COMMENDSrReaderService_removeBatchInfo(w, &w->virtualLeadSn, &below);
  }
}

// The ACK bitmap of a reply: the window from the lead, cut after highestSn and limited by the
// reader's free room. flagsInOut gets the final flag when nothing can be asked for.
void buildReplyBitmap(COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount, MIGRtpsBitmap *ack,
                      uint8_t *flagsInOut) {
  int32_t bits = w->ackBitmapMaxBits;
  if (bits > MIG_RTPS_BITMAP_SIZE_MAX) bits = MIG_RTPS_BITMAP_SIZE_MAX;
  COMMENDBitmap_copyToRtps(&w->dataReceived, ack, bits < 0 ? 0 : bits);
  MIGRtpsBitmap_truncate(ack, &w->highestSn);
  if (freeCount == 0 && zeroCountTo(&w->dataReceived, w->highestDeliveredSn) == 0) {
    *flagsInOut |= FINAL_FLAG;
  }
  MIGRtpsBitmap_truncateToZeroCount(ack, &w->highestDeliveredSn, freeCount);
}

// The standard ACKNACK of a writer that has sent nothing yet or whose data all arrived: no bits,
// based at the lead, so that the set stays valid (base >= 1) and acknowledges nothing unreceived.
void emptyBitmapAtLead(const COMMENDSrReaderServiceRemoteWriterRW *w, MIGRtpsBitmap *ack) {
  MIGRtpsBitmap_reset(ack, &w->dataReceived.lead, 0);
}

void ackLine(const char *method, const char *what, const QEXNtpTime &now,
             const COMMENDSrReaderServiceRemoteWriterKey *key, const MIGRtpsBitmap &b, uint32_t count) {
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x %s of bitmap lead(%010d,%08u), bitcount(%d), epoch(%d) to writer "
                  "0x%x.%x.%x.%x\n",
                  method, now.sec, now.frac, key->readerOid, what, b.lead.high, b.lead.low, b.bitCount,
                  static_cast<int>(count), key->remoteWriterGuid.prefix.hostId, key->remoteWriterGuid.prefix.appId,
                  key->remoteWriterGuid.prefix.instanceId, key->remoteWriterGuid.objectId);
  }
}

// Begins a reply to the writer's destinations, with the writer's secure receiver node.
bool beginReply(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                int32_t transportPriority, const char *method, REDAWorker *worker) {
  if (!MIGGenerator_beginMessage(me->facade->generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, w->destinations,
                                 w->destinationCount, transportPriority, &r->secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  MIGGeneratorSecureReceivers_addToMessage(&r->secureReceivers, &w->secureReceiverNode);
  return true;
}

bool finishReply(COMMENDSrReaderService *me, const char *method, REDAWorker *worker) {
  if (!MIGGenerator_finishMessage(me->facade->generator, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return false;
  }
  return true;
}

// Adds an ACKNACK that asks for nothing to the reply, and counts it.
bool addFinalAck(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, COMMENDSrReaderServiceRemoteWriterRW *w,
                 const COMMENDSrReaderServiceRemoteWriterKey *key, const MIGRtpsBitmap *ack, uint8_t flags,
                 int32_t kind, const QEXNtpTime &now, const char *method, REDAWorker *worker) {
  ++r->ackCount;
  int32_t bytes = 0;
  const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
  if (!MIGGenerator_addAck(me->facade->generator, &bytes, flags, key->readerOid, &writerGuid, ack,
                           static_cast<int32_t>(r->ackCount), kind, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "ACK");
    return false;
  }
  SRR_COUNT(r, w, sent_ack_count, 1);
  SRR_COUNT(r, w, sent_ack_bytes, static_cast<uint64_t>(bytes));
  ackLine(method, "sent ACK", now, key, *ack, r->ackCount);
  return true;
}

// Adds a NACK_FRAG to the reply: fragments numbered from 1 on the wire (the table counts from 0)
// unless the writer keeps the legacy numbering, counted with the reader's one NACK_FRAG counter
// whatever path sends it.
bool addNackFrag(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r, int32_t legacyNumbering,
                 const COMMENDSrReaderServiceRemoteWriterKey *key, const REDASequenceNumber &writerSn,
                 MIGRtpsBitmap *missing, const char *method, REDAWorker *worker) {
  if (!legacyNumbering) missing->lead = sn(v(missing->lead) + 1);
  ++r->nackFragCount;
  const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
  if (!MIGGenerator_addNackFrag(me->facade->generator, 0, key->readerOid, &writerGuid, &writerSn, missing,
                                static_cast<int32_t>(r->nackFragCount), worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "NACK_FRAG");
    return false;
  }
  return true;
}

// The writer's first incomplete fragmented sample, when it lies in the ACK bitmap's range.
bool findIncomplete(COMMENDFragmentedSampleTable *table, const MIGRtpsBitmap &ack, bool *inRange,
                    REDASequenceNumber *incompleteSn, MIGRtpsBitmap *missing, const char *method) {
  *inRange = false;
  MIGRtpsBitmap_reset(missing, &SN_ZERO, 0);
  if (table == nullptr) return true;
  int found = 0;
  if (!COMMENDFragmentedSampleTable_getFirstIncompleteSample(table, &found, incompleteSn, missing)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getFirstIncompleteSample");
    return false;
  }
  int bit = 0;
  *inRange = found && MIGRtpsBitmap_getBit(&ack, &bit, incompleteSn);
  return true;
}

// The window restarts at 1 once, when the writer turns out to send batches.
void resetForBatches(COMMENDSrReaderServiceRemoteWriterRW *w, const COMMENDSrReaderServiceReaderRW *r) {
  w->_batchEnabled = 1;
  if (w->batchResetDone) return;
  w->snOffsetMode = 0;
  w->snOffset = SN_ZERO;
  w->highestDeliveredSn = SN_ZERO;
  const REDASequenceNumber one{0, 1};
  COMMENDBitmap_reset(&w->dataReceived, &one, r->receiveWindowSize);
  w->batchResetDone = 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Property

void COMMENDSrReaderServiceReaderProperty_getDefault(COMMENDSrReaderServiceReaderProperty *p) {
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  for (QEXNetioLocator &l : p->common.multicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  for (QEXNetioLocator &l : p->common.unicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  p->common.fragmentPoolProperty = COMMEND_FST_RESOURCE_POOL_PROPERTY_DEFAULT;
  p->common.lossModeR = 1;
  p->nackPeriod = QEXNtpTime{5, 0};
  p->reserved = 10;
  p->heartbeatSuppressionDuration = QEXNtpTime{0, 0x08000000u};
  p->receiveWindowSize = 256;
  p->bitmapPoolGrowth = REDAFastBufferPoolGrowthProperty{2, -1, -1};
  p->appAckPeriod = QEXNtpTime{5, 0};
  MIGGeneratorSecureReceivers_initialize(&p->secureReceivers);
  p->secureReceivers.perMessage = 1;
}

// ---------------------------------------------------------------------------------------------
// Service

COMMENDSrReaderService *COMMENDSrReaderService_new(REDADatabase *database, COMMENDFacade *facade,
                                                   const COMMENDSrReaderServiceProperty *serviceProperty,
                                                   REDAExclusiveArea *tableEA, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_new";
  COMMEND_preconditionNoText(SUB, method, database == nullptr || facade == nullptr || tableEA == nullptr ||
                                              worker == nullptr,
                             return nullptr);
  COMMENDSrReaderService *me = COMMENDBeReaderService_allocateService<COMMENDSrReaderService>(
      database, facade, "struct COMMENDSrReaderService", SUB, method);
  if (me == nullptr) {
    return nullptr;
  }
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
  me->ackOnceEventListener = {{&COMMENDSrReaderService_onAckOnceEvent}, me};
  me->ackPeriodicEventListener = {{&COMMENDSrReaderService_onAckPeriodicEvent}, me};
  me->submessageListener = {&COMMENDSrReaderService_onSubmessage, me};
  me->appAckPeriodicEventListener = {{&COMMENDSrReaderService_onAppAckPeriodicEvent}, me};
  const COMMENDSrReaderServiceProperty &sp =
      serviceProperty != nullptr ? *serviceProperty : COMMEND_SRR_SERVICE_PROPERTY_DEFAULT;

  REDAOrderedDataType readerRO, readerRW, writerRO, writerRW;
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceReaderRO>(&readerRO);
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceReaderRW, ReaderRWArea>(&readerRW);
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceRemoteWriterRO>(&writerRO);
  COMMENDBeReaderService_defineArea<COMMENDSrReaderServiceRemoteWriterRW, RemoteWriterRWArea>(&writerRW);
  const COMMENDBeReaderServiceProperty tables = {sp.readerTableProperty, sp.remoteWriterTableProperty};
  if (!COMMENDBeReaderService_createServiceTables(me, &readerRO, &readerRW, &writerRO, &writerRW, &tables, tableEA,
                                                 READER, REMOTE_WRITER, SUB, method, worker)) {
    COMMENDSrReaderService_delete(&me->methods, worker);
    return nullptr;
  }
  return me;
}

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
    ro.aliasList[QEX_NETIO_ALIAS_LIST_LENGTH_MAX] = '\0';
    ro.transportPriority = p->common.transportPriority;
    ro.heartbeatSuppressionDuration = p->heartbeatSuppressionDuration;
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
    if (area != nullptr && readerOut != nullptr) *readerOut = recordWR;
    if (area == nullptr) {
      COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, READER);
      break;
    }
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    COMMENDSrReaderServiceReaderRW *rw = &area->rw;
    if (!COMMENDLocalReaderRW_init(&rw->common, me->facade, &p->common, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "rw");
      break;
    }
    rw->nackPeriod = p->nackPeriod;
    rw->ackCount = p->initialAckEpoch;
    rw->nackFragCount = p->initialAckEpoch;
    int32_t window = p->receiveWindowSize < 1 ? 1 : p->receiveWindowSize;
    rw->receiveWindowSize = window;
    rw->receiveWindowWords = window / 32 + (window % 32 != 0 ? 1 : 0);
    rw->roundTripTime = p->roundTripTime;
    rw->secureReceivers = p->secureReceivers;
    REDAInlineList_init(&rw->secureReceivers.allSubmessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.allMessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.messageSubmessageReceivers);
    REDAInlineList_init(&rw->secureReceivers.messageMessageReceivers);
    if (!isZeroTime(rw->roundTripTime)) {
      int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(window));
      if (!REDASkiplist_newDefaultAllocator(&rw->nackListDescription, level, 256)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nackListDescription");
        break;
      }
      rw->nackListDescriptionMade = 1;
    }
    REDAFastBufferPoolProperty poolProperty = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    poolProperty.growth = REDAFastBufferPoolGrowthProperty{p->bitmapPoolGrowth.initial < 1 ? 1 : p->bitmapPoolGrowth.initial,
                                                           -1, -1};
    rw->bitmapPool = REDAFastBufferPool_new(rw->receiveWindowWords * 4, 4, &poolProperty);
    if (rw->bitmapPool == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_CREATE_WORKER_OBJECT_FAILURE);
      break;
    }
    rw->common.statistics = &area->stats;
    ok = true;
  } while (false);
  if (area != nullptr) {
    REDACursor_finishReadWriteArea(cursor);
  } else if (!ok) {
    COMMENDLocalReaderRO_finalize(&ro.common, nullptr, worker);
  }
  REDACursor_finish(cursor);
  if (!ok && area != nullptr) {
    COMMENDSrReaderService_destroyReader(service, readerOid, worker);
  }
  return ok ? 1 : 0;
}

namespace {

// Releases what a remote-writer record holds; the record itself stays.
void releaseRemoteWriter(COMMENDSrReaderService *me, COMMENDSrReaderServiceRemoteWriterRO *ro,
                         COMMENDSrReaderServiceRemoteWriterRW *rw, COMMENDSrReaderServiceReaderRW *readerRW,
                         REDAWorker *worker) {
  if (ro != nullptr && ro->fragmentedSampleTable != nullptr) {
    COMMENDFragmentedSampleTable_delete(ro->fragmentedSampleTable);
    ro->fragmentedSampleTable = nullptr;
  }
  if (rw->batchInfoList != nullptr) {
    if (rw->batchInfoPool != nullptr) COMMENDSrReaderService_returnBatchInfoBuffers(rw->batchInfoPool, rw->batchInfoList);
    REDASkiplist_delete(rw->batchInfoList);
    rw->batchInfoList = nullptr;
  }
  if (rw->batchInfoListDescription != nullptr) {
    REDASkiplist_deleteDefaultAllocator(rw->batchInfoListDescription);
    QEXOsapiHeap_freeStructure(rw->batchInfoListDescription);
    rw->batchInfoListDescription = nullptr;
  }
  if (rw->batchInfoPool != nullptr) {
    REDAFastBufferPool_delete(rw->batchInfoPool);
    rw->batchInfoPool = nullptr;
  }
  if (rw->nackInfoPool != nullptr) {
    REDAInlineListNode *node;
    while ((node = REDAInlineList_getFirst(&rw->nackInfoList)) != nullptr) {
      auto *info = reinterpret_cast<COMMENDSrReaderServiceNackInfo *>(node);
      REDASkiplistNode *s = REDASkiplist_removeNodeEA(&rw->outstandingNackList, info);
      if (s != nullptr) REDASkiplist_freeNode(&rw->outstandingNackList, s);
      REDAInlineList_removeNodeEA(&rw->nackInfoList, node);
      REDAFastBufferPool_returnBuffer(rw->nackInfoPool, info);
    }
    REDASkiplist_finalize(&rw->outstandingNackList);
    REDAFastBufferPool_delete(rw->nackInfoPool);
    rw->nackInfoPool = nullptr;
  }
  rw->sampleListener = nullptr;
  rw->activityListener = nullptr;
  for (int32_t i = 0; i < rw->destinationCount && i < COMMEND_SRR_DESTINATION_MAX; ++i) {
    me->facade->removeDestination(me->facade, nullptr, &rw->destinations[i], worker);
    rw->destinations[i] = EMPTY_REFERENCE;
  }
  rw->destinationCount = 0;
  for (int32_t i = 0; i < rw->sessionEntryportCount && i < COMMEND_SRR_REMOTE_LOCATOR_MAX; ++i) {
    me->facade->removeEntryport(me->facade, &rw->sessionEntryports[i], worker);
    rw->sessionEntryports[i] = EMPTY_REFERENCE;
  }
  rw->sessionEntryportCount = 0;
  if (rw->dataReceived.bits != nullptr && readerRW != nullptr && readerRW->bitmapPool != nullptr) {
    COMMENDBitmap_finalize(&rw->dataReceived, readerRW->bitmapPool);
  }
}

MIGInterpreterListenerKey listenerKeyOf(const MIGRtpsGuid &guid, uint32_t readerOid) {
  return MIGInterpreterListenerKey{guid.prefix, guid.objectId, readerOid};
}

}  // namespace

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
  COMMENDSrReaderServiceReaderRW *readerRW = nullptr;
  if (REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    readerRW = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  }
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
      MIGRtpsGuid guid = key->remoteWriterGuid;
      releaseRemoteWriter(me, ro, rw, readerRW, worker);
      if (!REDACursor_removeRecord(writers, nullptr, nullptr)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, REMOTE_WRITER);
      }
      MIGInterpreterListenerKey lk = listenerKeyOf(guid, readerOid);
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
  if (!ok) {
    return 0;
  }
  readers = startCursor(me->readerCursorPerWorker, worker, method, READER, true);
  if (readers == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    char text[16];
    std::snprintf(text, sizeof text, "%#X", readerOid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    REDACursor_finish(readers);
    return 0;
  }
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
  rw->common.unicastEntryportCount = 0;
  rw->common.multicastEntryportCount = 0;
  REDACursor_finishReadWriteArea(readers);
  REDACursor_finish(readers);
  return 1;
}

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
      rw->nackPeriod = p->nackPeriod;
      if (!COMMENDLocalReaderRW_updateEntryports(&rw->common, me->facade, &p->common, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "entryports");
      } else {
        ok = 1;
      }
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Remote writers

int COMMENDSrReaderService_getCandidateLocators(COMMENDSrReaderService *me, int32_t *countOut,
                                                QEXNetioLocator *locatorsOut,
                                                const COMMENDSrReaderServiceReaderRO *reader,
                                                const COMMENDSrReaderServiceRemoteWriterProperty *p,
                                                REDAWorker *worker) {
  QEXNetioConfigurator *configurator = me->facade->configurator;
  const int32_t count = p->unicastLocatorCount < 0 ? 0
                        : (p->unicastLocatorCount > COMMEND_SRR_REMOTE_LOCATOR_MAX ? COMMEND_SRR_REMOTE_LOCATOR_MAX
                                                                                   : p->unicastLocatorCount);
  bool aliasAllowsShmem = reader->aliasList[0] == '\0';
  if (!aliasAllowsShmem) {
    char copy[QEX_NETIO_ALIAS_LIST_SIZE];
    std::memcpy(copy, reader->aliasList, sizeof copy);
    char *save = nullptr;
    for (char *t = strtok_r(copy, ",", &save); t != nullptr; t = strtok_r(nullptr, ",", &save)) {
      aliasAllowsShmem = aliasAllowsShmem || std::strcmp(t, "shmem") == 0;
    }
  }
  bool shmemReaches = false;
  if ((reader->common.ignoreRedundantUdpv4LoopbackDestinations ||
       reader->common.ignoreRedundantUdpv6LoopbackDestinations) &&
      aliasAllowsShmem && !p->shmemIncompatible && configurator != nullptr) {
    for (int32_t i = 0; i < count && !shmemReaches; ++i) {
      shmemReaches = QEXNetioConfigurator_isShmemTransport(configurator, p->unicastLocators[i].kind) != 0;
    }
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const QEXNetioLocator &l = p->unicastLocators[i];
    if (shmemReaches &&
        (l.kind == QEX_NETIO_LOCATOR_KIND_UDPv4 || QEXNetioConfigurator_isUdpv6Transport(configurator, l.kind)) &&
        QEXNetioConfigurator_isLocalLocator(configurator, &l, worker)) {
      continue;
    }
    locatorsOut[kept++] = l;
  }
  *countOut = kept;
  return 1;
}

namespace {

bool addDestinationFor(COMMENDSrReaderService *me, REDAWeakReference *out, const QEXNetioLocator &l,
                       const COMMENDSrReaderServiceReaderRO *reader, REDAWorker *worker) {
  QEXNetioLocatorInfo info;
  std::memset(&info, 0, sizeof info);
  info.locator = l;
  info.transport_priority = reader->transportPriority;
  std::memcpy(info.aliasList, reader->aliasList, sizeof info.aliasList);
  return QEXNetioSender_addDestination(me->facade->sender, nullptr, nullptr, nullptr, 0, out, nullptr, &info,
                                       worker) == 1;
}

bool sameLocator(const QEXNetioLocator &a, const QEXNetioLocator &b) {
  return a.kind == b.kind && a.port == b.port &&
         std::memcmp(a.address.network_ordered_value, b.address.network_ordered_value, 16) == 0;
}

void locatorLine(const char *method, const char *change, const QEXNetioLocator &l, const char *alias,
                 const MIGRtpsGuid &g) {
  if (QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL)) {
    char text[128];
    QEXNetioLocator_toString(&l, alias, text, sizeof text);
    QEXLog_printf("%s: locator %s %s for writer (0x%x,0x%x,0x%x,0x%x)\n", method, text, change, g.prefix.hostId,
                  g.prefix.appId, g.prefix.instanceId, g.objectId);
  }
}

// A writer none of whose locators can be reached is still asserted; what it announced is reported.
void reportUnreachable(COMMENDSrReaderService *me, const COMMENDSrReaderServiceRemoteWriterProperty *p,
                       const COMMENDSrReaderServiceReaderRO *reader, const char *guidText, const char *method) {
  QEXNetioConfigurator *configurator = me->facade->configurator;
  bool reported = false;
  const int32_t count = p->unicastLocatorCount < 0 ? 0
                        : (p->unicastLocatorCount > COMMEND_SRR_REMOTE_LOCATOR_MAX ? COMMEND_SRR_REMOTE_LOCATOR_MAX
                                                                                   : p->unicastLocatorCount);
  for (int32_t i = 0; i < count; ++i) {
    const QEXNetioLocator &l = p->unicastLocators[i];
    if (configurator != nullptr && QEXNetioConfigurator_isShmemTransport(configurator, l.kind)) continue;
    if (!reported) {
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_CREATION_FAILURE_s, "reachable destination");
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_NON_ADDRESSABLE_ss, "remote writer", guidText);
      reported = true;
    }
    char text[128];
    QEXNetioLocator_toString(&l, reader->aliasList, text, sizeof text);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_CANT_REACH_s, text);
  }
}

int batchInfoCompare(const void *a, const void *b) { return COMMENDSrReaderService_compareBatchSn(a, b); }

// Makes the pools and lists of a new writer in its record; false releases nothing (the caller does).
bool makeWriterParts(COMMENDSrReaderServiceRemoteWriterRW *rw, COMMENDSrReaderServiceReaderRW *readerRW,
                     const char *method) {
  REDAFastBufferPoolProperty batchPool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  batchPool.growth = REDAFastBufferPoolGrowthProperty{32, 256, -1};
  rw->batchInfoPool = REDAFastBufferPool_new(sizeof(COMMENDSrReaderServiceBatchInfo), 4, &batchPool);
  if (rw->batchInfoPool == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "batch info pool");
    return false;
  }
  if (QEXOsapiHeap_allocateStructure(&rw->batchInfoListDescription, "REDASkiplistDescription") == nullptr ||
      !REDASkiplist_newDefaultAllocator(rw->batchInfoListDescription, 8, 32)) {
    if (rw->batchInfoListDescription != nullptr) {
      QEXOsapiHeap_freeStructure(rw->batchInfoListDescription);
      rw->batchInfoListDescription = nullptr;
    }
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "batch info skiplist description");
    return false;
  }
  rw->batchInfoList = REDASkiplist_new(rw->batchInfoListDescription, &batchInfoCompare, nullptr, 0, 0);
  if (rw->batchInfoList == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "batch info list");
    return false;
  }
  if (!COMMENDBitmap_init(&rw->dataReceived, readerRW->receiveWindowWords, readerRW->bitmapPool)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "dataReceived");
    return false;
  }
  if (readerRW->nackListDescriptionMade) {
    if (!REDASkiplist_init(&rw->outstandingNackList, &readerRW->nackListDescription,
                           &COMMENDSrReaderService_compareNackInfo, nullptr, 0, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_INIT_FAILURE_s, "outstanding nack list");
      return false;
    }
    REDAInlineList_init(&rw->nackInfoList);
    REDAFastBufferPoolProperty nackPool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    nackPool.growth = REDAFastBufferPoolGrowthProperty{8, -1, -1};
    rw->nackInfoPool = REDAFastBufferPool_new(sizeof(COMMENDSrReaderServiceNackInfo), 8, &nackPool);
    if (rw->nackInfoPool == nullptr) {
      REDASkiplist_finalize(&rw->outstandingNackList);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nack info pool");
      return false;
    }
  }
  return true;
}

int32_t clampBits(int32_t bits) { return bits < 0 || bits > COMMEND_SRR_WINDOW_SIZE_MAX ? COMMEND_SRR_WINDOW_SIZE_MAX : bits; }

// Sends one ACKNACK to a writer and counts it; final acknowledgements as ACKs, others as NACKs.
void sendCountedAck(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *readerRW,
                    COMMENDSrReaderServiceRemoteWriterRW *rw, const COMMENDSrReaderServiceRemoteWriterRO *ro,
                    uint32_t readerOid, const MIGRtpsGuid &guid, const MIGRtpsBitmap *bitmap, uint8_t flags,
                    int32_t kind, const char *method, REDAWorker *worker) {
  ++readerRW->ackCount;
  int32_t bytes = 0;
  if (!COMMENDFacade_sendAck(me->facade, &bytes, rw->destinations, rw->destinationCount, ro->transportPriority, flags,
                             readerOid, &guid, bitmap, static_cast<int32_t>(readerRW->ackCount), kind,
                             &readerRW->secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "send ACK");
  }
  if (flags & FINAL_FLAG) {
    SRR_COUNT(readerRW, rw, sent_ack_count, 1);
    SRR_COUNT(readerRW, rw, sent_ack_bytes, static_cast<uint64_t>(bytes));
  } else {
    SRR_COUNT(readerRW, rw, sent_nack_count, 1);
    SRR_COUNT(readerRW, rw, sent_nack_bytes, static_cast<uint64_t>(bytes));
  }
}

bool postPeriodicEvent(COMMENDSrReaderService *me, REDACursor *readerCursor, COMMENDSrReaderServiceEventListener *l,
                       const QEXNtpTime &period, uint32_t epoch, bool withEpoch, const char *method) {
  QEXNtpTime now{};
  if (me->facade->internalClock == nullptr || !me->facade->internalClock->getTime(me->facade->internalClock, &now)) {
    return false;
  }
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  PeriodicAckStorage s{};
  if (!REDACursor_lookupWeakReference(readerCursor, nullptr, &s.reader)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_CREATE_WR_s, "event");
    return true;
  }
  s.epoch = epoch;
  std::memcpy(&storage, &s, sizeof s);
  QEXNtpTime time = addPeriod(now, period);
  QEXNtpTime snooze{0, 0};
  if (!me->facade->eventGenerator->postEvent(me->facade->eventGenerator, &time, &snooze, &l->base, &storage,
                                             withEpoch ? static_cast<int32_t>(sizeof s)
                                                       : static_cast<int32_t>(sizeof s.reader))) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "event");
    return false;
  }
  return true;
}

}  // namespace

int COMMENDSrReaderService_assertRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                              const MIGRtpsGuid *guid, const void *sampleListenerStorage,
                                              const void *activityListenerStorage, const void *property,
                                              REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_assertRemoteWriter";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || property == nullptr || worker == nullptr,
                             return 0);
  const auto *p = static_cast<const COMMENDSrReaderServiceRemoteWriterProperty *>(property);
  REDACursor *readers = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  if (readers == nullptr) {
    return 0;
  }
  if (!REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    REDACursor_finish(readers);
    return 0;
  }
  REDAExclusiveArea *readerEA = REDACursor_getRecordEA(readers);
  const auto *readerRO = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(readers));
  if (readerEA == nullptr || readerRO == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    REDACursor_finish(readers);
    return 0;
  }
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    REDACursor_finish(readers);
    return 0;
  }
  auto *readerRW = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  if (readerRW == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    REDACursor_finish(writers);
    REDACursor_finish(readers);
    return 0;
  }
  auto finish = [&](int result) {
    REDACursor_finishReadWriteArea(readers);
    REDACursor_finish(writers);
    REDACursor_finish(readers);
    return result;
  };
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *guid};
  char guidText[64];
  printGuid(guidText, sizeof guidText, *guid);
  QEXNetioLocator candidates[COMMEND_SRR_REMOTE_LOCATOR_MAX];
  int32_t candidateCount = 0;
  if (!COMMENDSrReaderService_getCandidateLocators(me, &candidateCount, candidates, readerRO, p, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                "failed to get candidate locators for remote writer");
    return finish(0);
  }
  const bool existing = REDACursor_gotoKeyEqual(writers, nullptr, &key) != 0;
  RemoteWriterRWArea *area = nullptr;
  COMMENDSrReaderServiceRemoteWriterRO *ro = nullptr;
  if (existing) {
    area = static_cast<RemoteWriterRWArea *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
        static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
    if (area == nullptr || ro == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, REMOTE_WRITER);
      if (area != nullptr) REDACursor_finishReadWriteArea(writers);
      return finish(0);
    }
    COMMENDSrReaderServiceRemoteWriterRW *rw = &area->rw;
    QEXNetioLocator current[COMMEND_SRR_DESTINATION_MAX];
    for (int32_t i = 0; i < rw->destinationCount; ++i) {
      if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, &current[i], &rw->destinations[i], worker)) {
        REDACursor_finishReadWriteArea(writers);
        return finish(0);
      }
    }
    for (int32_t i = 0; i < rw->destinationCount; ++i) {
      bool still = false;
      for (int32_t c = 0; c < candidateCount; ++c) still = still || sameLocator(current[i], candidates[c]);
      if (!still) {
        locatorLine(method, "deleted", current[i], readerRO->aliasList, *guid);
        me->facade->removeDestination(me->facade, nullptr, &rw->destinations[i], worker);
        rw->destinations[i] = EMPTY_REFERENCE;
      }
    }
    REDAWeakReference fresh[COMMEND_SRR_DESTINATION_MAX];
    int32_t made = 0;
    for (int32_t c = 0; c < candidateCount && made < COMMEND_SRR_DESTINATION_MAX; ++c) {
      bool kept = false;
      for (int32_t i = 0; i < rw->destinationCount && !kept; ++i) {
        if (rw->destinations[i]._manager != nullptr && sameLocator(current[i], candidates[c])) {
          fresh[made++] = rw->destinations[i];
          kept = true;
        }
      }
      if (!kept) {
        locatorLine(method, "added", candidates[c], readerRO->aliasList, *guid);
        if (addDestinationFor(me, &fresh[made], candidates[c], readerRO, worker)) ++made;
      }
    }
    for (int32_t i = 0; i < COMMEND_SRR_DESTINATION_MAX; ++i) rw->destinations[i] = i < made ? fresh[i] : EMPTY_REFERENCE;
    rw->destinationCount = made;
  } else {
    COMMENDSrReaderServiceRemoteWriterRO newRO;
    std::memset(static_cast<void *>(&newRO), 0, sizeof newRO);
    if (sampleListenerStorage != nullptr) std::memcpy(newRO.sampleListenerStorage, sampleListenerStorage, 16);
    if (activityListenerStorage != nullptr) std::memcpy(newRO.activityListenerStorage, activityListenerStorage, 16);
    newRO.transportPriority = readerRO->transportPriority;
    newRO.treatHeartbeatsAsFinal = p->treatHeartbeatsAsFinal || readerRO->treatHeartbeatsAsFinal;
    newRO.legacyNackFragNumbering = p->legacyNackFragNumbering;
    auto *prepared = static_cast<RemoteWriterRWArea *>(std::calloc(1, sizeof(RemoteWriterRWArea)));
    if (prepared == nullptr) {
      return finish(0);
    }
    COMMENDSrReaderServiceRemoteWriterRW *rw = &prepared->rw;
    for (REDAWeakReference &d : rw->destinations) d = EMPTY_REFERENCE;
    for (REDAWeakReference &e : rw->sessionEntryports) e = EMPTY_REFERENCE;
    for (int32_t c = 0; c < candidateCount; ++c) {
      if (addDestinationFor(me, &rw->destinations[rw->destinationCount], candidates[c], readerRO, worker)) {
        ++rw->destinationCount;
      }
    }
    if (rw->destinationCount == 0) reportUnreachable(me, p, readerRO, guidText, method);
    bool ok = true;
    if (readerRO->common.fstResourcePool != nullptr) {
      newRO.fragmentedSampleTable = COMMENDFragmentedSampleTable_new(readerRO->common.fstResourcePool);
      ok = newRO.fragmentedSampleTable != nullptr;
      if (!ok) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "fragmented sample table");
    }
    rw->sampleListener = readerRO->common.sampleListener;
    rw->activityListener = readerRO->activityListener;
    rw->windowSize = clampBits(p->windowSize);
    rw->ackBitmapMaxBits = clampBits(p->ackBitmapMaxBits);
    if (p->windowSize > 0 && p->windowSize < rw->ackBitmapMaxBits) rw->ackBitmapMaxBits = p->windowSize;
    // The outstanding nack list and its twin hold pointers into the record, so they are made
    // once the record exists.
    const int32_t nackListWanted = readerRW->nackListDescriptionMade;
    readerRW->nackListDescriptionMade = 0;
    ok = ok && makeWriterParts(rw, readerRW, method);
    readerRW->nackListDescriptionMade = nackListWanted;
    const bool unknownCommit = REDASequenceNumber_compare(p->lastCommittedSn, SN_UNKNOWN) == 0;
    rw->highestDeliveredSn = unknownCommit ? SN_ZERO : p->lastCommittedSn;
    REDASequenceNumber lead = sn(v(rw->highestDeliveredSn) + 1);
    if (ok) COMMENDBitmap_reset(&rw->dataReceived, &lead, readerRW->receiveWindowSize);
    if (p->applySnOffset && readerRO->initialSnOffset != 0) {
      rw->snOffsetMode = -1;
      rw->snOffset = REDASequenceNumber{0, static_cast<uint32_t>(readerRO->initialSnOffset)};
    }
    rw->flags = COMMEND_SRR_FLAG_ACTIVE;
    rw->acceptNextEpoch = 1;
    rw->acceptNextVirtualEpoch = 1;
    rw->highestSn = REDASequenceNumber_compare(p->highestSn, SN_UNKNOWN) == 0 ? SN_ZERO : p->highestSn;
    rw->lastNackTime = TIME_NEVER;
    rw->secureReceiverNode = p->secureReceiverNode;
    int exists = 0;
    REDAWeakReference recordWR{};
    if (ok) {
      area = static_cast<RemoteWriterRWArea *>(REDACursor_assertAndModifyReadWriteArea(
          writers, nullptr, &exists, &recordWR, &key, &newRO, readerEA));
      if (area == nullptr || exists) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, REMOTE_WRITER);
        if (area != nullptr) REDACursor_finishReadWriteArea(writers);
        area = nullptr;
        ok = false;
      }
    }
    if (ok) {
      std::memcpy(static_cast<void *>(area), prepared, sizeof *area);
      if (nackListWanted) {
        ok = REDASkiplist_init(&area->rw.outstandingNackList, &readerRW->nackListDescription,
                               &COMMENDSrReaderService_compareNackInfo, nullptr, 0, 0) != 0;
        REDAInlineList_init(&area->rw.nackInfoList);
        REDAFastBufferPoolProperty nackPool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
        nackPool.growth = REDAFastBufferPoolGrowthProperty{8, -1, -1};
        area->rw.nackInfoPool =
            ok ? REDAFastBufferPool_new(sizeof(COMMENDSrReaderServiceNackInfo), 8, &nackPool) : nullptr;
        if (area->rw.nackInfoPool == nullptr) {
          if (ok) REDASkiplist_finalize(&area->rw.outstandingNackList);
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "nack info pool");
          ok = false;
        }
      }
    }
    if (ok) {
      MIGInterpreterListenerStorage storage;
      std::memset(&storage, 0, sizeof storage);
      std::memcpy(storage.octets, &recordWR, sizeof recordWR);
      MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
      if (!MIGInterpreter_assertListener(me->facade->interpreter, &lk, &me->submessageListener, &storage, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, guidText);
        ok = false;
      }
    }
    if (!ok) {
      // A failed assert releases everything it made, the record included.
      if (area != nullptr) {
        releaseRemoteWriter(me, &newRO, &area->rw, readerRW, worker);
        REDACursor_removeRecord(writers, nullptr, nullptr);
        REDACursor_finishReadWriteArea(writers);
      } else {
        releaseRemoteWriter(me, &newRO, rw, readerRW, worker);
      }
      std::free(prepared);
      return finish(0);
    }
    std::free(prepared);
    ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
        static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
  }
  COMMENDSrReaderServiceRemoteWriterRW *rw = &area->rw;
  rw->statistics = &area->stats;
  std::memset(static_cast<void *>(&area->stats), 0, sizeof area->stats);
  if (existing) {
    if (REDASequenceNumber_compare(p->highestSn, SN_UNKNOWN) != 0 && v(p->highestSn) > v(rw->highestSn)) {
      rw->highestSn = p->highestSn;
    }
    for (int32_t i = 0; i < rw->sessionEntryportCount; ++i) {
      me->facade->removeEntryport(me->facade, &rw->sessionEntryports[i], worker);
      rw->sessionEntryports[i] = EMPTY_REFERENCE;
    }
    rw->sessionEntryportCount = 0;
  }
  // Session entry ports only on multicast locators, at most 16: the locators come from the peer.
  const int32_t multicastCount = p->multicastLocatorCount < 0 ? 0
                                 : (p->multicastLocatorCount > COMMEND_SRR_REMOTE_LOCATOR_MAX
                                        ? COMMEND_SRR_REMOTE_LOCATOR_MAX
                                        : p->multicastLocatorCount);
  for (int32_t i = 0; i < multicastCount; ++i) {
    if (!QEXNetioLocator_isMulticast(&p->multicastLocators[i])) continue;
    QEXNetioLocatorInfo info;
    std::memset(&info, 0, sizeof info);
    info.locator.kind = p->multicastLocators[i].kind;
    info.locator.address = p->multicastLocators[i].address;
    info.locator.port = p->multicastLocators[i].port;
    std::memcpy(info.aliasList, readerRO->aliasList, sizeof info.aliasList);
    if (me->facade->addEntryport(me->facade, &rw->sessionEntryports[rw->sessionEntryportCount], &info, worker)) {
      ++rw->sessionEntryportCount;
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "session entryPort");
    }
  }
  bool ackSent = false;
  if (!readerRO->disablePreemptiveNack) {
    MIGGeneratorSecureReceivers_addToMessage(&readerRW->secureReceivers, &rw->secureReceiverNode);
    readerRW->secureReceivers.perMessage = 0;
    const int32_t kind = chooseAckKind(rw);
    MIGRtpsBitmap ack;
    if (v(rw->dataReceived.lead) <= v(rw->highestSn)) {
      uint8_t flags = 0;
      COMMENDBitmap_copyToRtps(&rw->dataReceived, &ack, rw->ackBitmapMaxBits);
      MIGRtpsBitmap_truncate(&ack, &rw->highestSn);
      REDASequenceNumber pos{};
      if (!MIGRtpsBitmap_getFirstBit(&ack, &pos, 0)) flags |= FINAL_FLAG;
      MIGRtpsBitmap_invert(&ack);
      sendCountedAck(me, readerRW, rw, ro, readerOid, *guid, &ack, flags, kind, method, worker);
      rw->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_REQUESTED);
      ackSent = true;
    } else if (!existing && v(rw->highestSn) == 0) {
      // Nothing known yet: an empty ACKNACK at the lead asks the writer for a HEARTBEAT.
      emptyBitmapAtLead(rw, &ack);
      sendCountedAck(me, readerRW, rw, ro, readerOid, *guid, &ack, 0, kind, method, worker);
      ackSent = true;
    }
    readerRW->secureReceivers.perMessage = 1;
    rw->preemptiveAckPending = 1;
  } else {
    rw->preemptiveAckPending = 0;
  }
  rw->firstHeartbeatLastSn = SN_UNKNOWN;
  REDACursor_finishReadWriteArea(writers);
  int result = 1;
  if (!readerRW->appAckPeriodicEventPosted && readerRO->appAckSamplesThreshold >= 1 &&
      !isZeroTime(readerRO->appAckPeriod)) {
    if (postPeriodicEvent(me, readers, &me->appAckPeriodicEventListener, readerRO->appAckPeriod, 0, false, method)) {
      readerRW->appAckPeriodicEventPosted = 1;
    } else {
      result = 0;
    }
  }
  if (result && ackSent && !isZeroTime(readerRW->nackPeriod) && !readerRW->ackPeriodicEventPosted) {
    if (postPeriodicEvent(me, readers, &me->ackPeriodicEventListener, readerRW->nackPeriod,
                          readerRW->ackPeriodicEventEpoch, true, method)) {
      readerRW->ackPeriodicEventPosted = 1;
    } else {
      result = 0;
    }
  }
  return finish(result);
}

int COMMENDSrReaderService_removeRemoteWriter(COMMENDReaderService *service, uint32_t readerOid,
                                              const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_removeRemoteWriter";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method, me == nullptr || guid == nullptr || worker == nullptr, return 0);
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, true);
  if (writers == nullptr) {
    return 0;
  }
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *guid};
  char text[64];
  printGuid(text, sizeof text, *guid);
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    REDACursor_finish(writers);
    return 0;
  }
  auto *ro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writers)));
  auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    REDACursor_finish(writers);
    return 0;
  }
  REDACursor *readers = startCursor(me->readerCursorPerWorker, worker, method, READER, false);
  COMMENDSrReaderServiceReaderRW *readerRW = nullptr;
  if (readers != nullptr && REDACursor_gotoKeyEqual(readers, nullptr, &readerOid)) {
    readerRW = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
  }
  if (readerRW == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    REDACursor_finishReadWriteArea(writers);
    if (readers != nullptr) REDACursor_finish(readers);
    REDACursor_finish(writers);
    return 0;
  }
  releaseRemoteWriter(me, rw->sampleListener != nullptr ? ro : nullptr, rw, readerRW, worker);
  int ok = 1;
  if (!REDACursor_removeRecord(writers, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, REMOTE_WRITER);
    ok = 0;
  }
  REDACursor_finishReadWriteArea(readers);
  REDACursor_finishReadWriteArea(writers);
  REDACursor_finish(readers);
  REDACursor_finish(writers);
  MIGInterpreterListenerKey lk = listenerKeyOf(*guid, readerOid);
  if (ok && !MIGInterpreter_remove(me->facade->interpreter, &lk, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s, text);
    ok = 0;
  }
  return ok;
}

int COMMENDSrReaderService_getRemoteWriterStatus(COMMENDReaderService *service, int32_t *failReason,
                                                 REDASequenceNumber *snOut, uint32_t readerOid,
                                                 const MIGRtpsGuid *guid, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_getRemoteWriterStatus";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_preconditionNoText(SUB, method,
                             me == nullptr || failReason == nullptr || snOut == nullptr || guid == nullptr ||
                                 worker == nullptr,
                             return 0);
  *failReason = COMMEND_SRR_FAIL_REASON_ERROR;
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (writers == nullptr) return 0;
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *guid};
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    char text[64];
    printGuid(text, sizeof text, *guid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
  } else {
    auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    } else {
      *snOut = rw->firstHeartbeatReceived ? rw->highestSn : SN_UNKNOWN;
      *failReason = COMMEND_SRR_FAIL_REASON_OK;
      ok = 1;
      REDACursor_finishReadWriteArea(writers);
    }
  }
  REDACursor_finish(writers);
  return ok;
}

int COMMENDSrReaderService_setLastReceivedSn(COMMENDReaderService *service, int32_t *failReason, uint32_t readerOid,
                                             const MIGRtpsGuid *remoteWriterGuid, int32_t offsetMode,
                                             const REDASequenceNumber *snIn, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_setLastReceivedSn";
  COMMENDSrReaderService *me = asService(service);
  COMMEND_precondition(SUB, method, failReason == ((void *)0), return 0);
  *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || snIn == ((void *)0) || worker == ((void *)0) ||
                           remoteWriterGuid == ((void *)0),
                       return 0);
  *failReason = COMMEND_SRR_FAIL_REASON_ERROR;
  if (snIn->high < 0) {
    *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    return 0;
  }
  REDACursor *writers = startCursor(me->remoteWriterCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (writers == nullptr) return 0;
  COMMENDSrReaderServiceRemoteWriterKey key{readerOid, *remoteWriterGuid};
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(writers, nullptr, &key)) {
    char text[64];
    printGuid(text, sizeof text, *remoteWriterGuid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
  } else {
    auto *rw = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    } else {
      if (v(rw->highestDeliveredSn) != 0) {
        *failReason = COMMEND_SRR_FAIL_REASON_PRECONDITION;
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
      } else {
        if (offsetMode != 0) {
          rw->snOffsetMode = offsetMode;
          rw->snOffset = *snIn;
        } else if (v(*snIn) > v(rw->highestDeliveredSn)) {
          rw->highestDeliveredSn = *snIn;
          REDASequenceNumber lead = sn(v(*snIn) + 1);
          // The window's words hold 32 x wordCapacity bits: the writer's window size is clamped
          // to them (and to at least one bit), so the restart never outgrows the buffer.
          int32_t bits = rw->windowSize < 1 ? 1 : rw->windowSize;
          if (bits > 32 * rw->dataReceived.wordCapacity) bits = 32 * rw->dataReceived.wordCapacity;
          COMMENDBitmap_reset(&rw->dataReceived, &lead, bits);
        }
        *failReason = COMMEND_SRR_FAIL_REASON_OK;
        ok = 1;
      }
      REDACursor_finishReadWriteArea(writers);
    }
  }
  REDACursor_finish(writers);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Batch and nack information

int COMMENDSrReaderService_compareBatchSn(const void *left, const void *right) {
  const auto *a = static_cast<const COMMENDSrReaderServiceBatchInfo *>(left);
  const auto *b = static_cast<const COMMENDSrReaderServiceBatchInfo *>(right);
  return REDASequenceNumber_compare(a->batchSn, b->batchSn);
}

int COMMENDSrReaderService_assertBatchInfo(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                           const REDASequenceNumber *batchSn, const REDASequenceNumber *firstSamplSn,
                                           int32_t lastSampleOffset) {
  const char *method = "COMMENDSrReaderService_assertBatchInfo";
  COMMEND_precondition(SUB, method, rwRemoteWriter == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, !rwRemoteWriter->_batchEnabled, return 0);
  COMMEND_precondition(SUB, method, batchSn == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, firstSamplSn == ((void *)0), return 0);
  auto *info = static_cast<COMMENDSrReaderServiceBatchInfo *>(
      REDAFastBufferPool_getBuffer(rwRemoteWriter->batchInfoPool));
  if (info == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "batch info buffer");
    return 0;
  }
  info->batchSn = *batchSn;
  info->firstVirtualSn = *firstSamplSn;
  info->lastSampleOffset = lastSampleOffset;
  info->snCount = lastSampleOffset + 1;
  int exists = 0;
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(rwRemoteWriter->batchInfoList, &exists, info, 0, 0);
  if (node == nullptr) {
    REDAFastBufferPool_returnBuffer(rwRemoteWriter->batchInfoPool, info);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "batch info buffer");
    return 0;
  }
  if (exists) REDAFastBufferPool_returnBuffer(rwRemoteWriter->batchInfoPool, info);
  return 1;
}

void COMMENDSrReaderService_removeBatchInfo(COMMENDSrReaderServiceRemoteWriterRW *rwRemoteWriter,
                                            REDASequenceNumber *nextVirtualSn,
                                            const REDASequenceNumber *firstBatchSn) {
  const char *method = "COMMENDSrReaderService_removeBatchInfo";
  COMMEND_precondition(SUB, method, rwRemoteWriter == ((void *)0) || firstBatchSn == ((void *)0), return);
  if (rwRemoteWriter->batchInfoList == nullptr) return;
  for (;;) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(rwRemoteWriter->batchInfoList, &node);
    if (!REDASkiplist_gotoNextNode(rwRemoteWriter->batchInfoList, &node) || node == nullptr) break;
    auto *info = static_cast<COMMENDSrReaderServiceBatchInfo *>(node->userData);
    if (v(info->batchSn) > v(*firstBatchSn)) break;
    REDASkiplistNode *removed = REDASkiplist_removeNodeEA(rwRemoteWriter->batchInfoList, info);
    if (nextVirtualSn != nullptr) *nextVirtualSn = sn(v(info->firstVirtualSn) + info->lastSampleOffset + 1);
    REDAFastBufferPool_returnBuffer(rwRemoteWriter->batchInfoPool, info);
    if (removed != nullptr) REDASkiplist_freeNode(rwRemoteWriter->batchInfoList, removed);
  }
}

void COMMENDSrReaderService_returnBatchInfoBuffers(REDAFastBufferPool *batchInfoPool, REDASkiplist *batchInfoList) {
  const char *method = "COMMENDSrReaderService_returnBatchInfoBuffers";
  COMMEND_precondition(SUB, method, batchInfoPool == ((void *)0), return);
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(batchInfoList, &node);
  while (REDASkiplist_gotoNextNode(batchInfoList, &node) && node != nullptr) {
    REDAFastBufferPool_returnBuffer(batchInfoPool, node->userData);
  }
}

int32_t COMMENDSrReaderService_getVirtualReservedCount(COMMENDSrReaderServiceRemoteWriterRW *rw,
                                                       const REDASequenceNumber *virtualSn,
                                                       const COMMENDSrReaderServiceBatchInfo *current) {
  const char *method = "COMMENDSrReaderService_getVirtualReservedCount";
  COMMEND_precondition(SUB, method, rw == ((void *)0), return 0);
  int64_t covered = 0;
  const COMMENDSrReaderServiceBatchInfo *previous = nullptr;
  REDASkiplistNode *node = nullptr;
  if (rw->batchInfoList != nullptr) {
    REDASkiplist_gotoTopNode(rw->batchInfoList, &node);
    while (REDASkiplist_gotoNextNode(rw->batchInfoList, &node) && node != nullptr) {
      auto *info = static_cast<const COMMENDSrReaderServiceBatchInfo *>(node->userData);
      covered += info->lastSampleOffset + 1;
      if (previous != nullptr && v(previous->batchSn) + 1 == v(info->batchSn)) {
        REDASequenceNumber prevLast = sn(v(previous->firstVirtualSn) + previous->lastSampleOffset);
        covered += MIGRtpsSequenceNumber_getDistance(&info->firstVirtualSn, &prevLast) - 1;
      }
      previous = info;
    }
  }
  int64_t span = 0;
  if (current != nullptr) {
    span = MIGRtpsSequenceNumber_getDistance(virtualSn, &current->firstVirtualSn);
    if (previous != nullptr && v(previous->batchSn) + 1 == v(current->batchSn)) {
      REDASequenceNumber prevLast = sn(v(previous->firstVirtualSn) + previous->lastSampleOffset);
      span -= MIGRtpsSequenceNumber_getDistance(&current->firstVirtualSn, &prevLast);
    } else if (v(rw->highestDeliveredSn) + 1 == v(current->batchSn)) {
      span = 0;
    }
    span += current->snCount;
  } else if (previous != nullptr) {
    span = MIGRtpsSequenceNumber_getDistance(virtualSn, &previous->firstVirtualSn) + previous->lastSampleOffset + 1;
  }
  int64_t result = span - covered;
  return static_cast<int32_t>(result < INT32_MIN ? INT32_MIN : (result > INT32_MAX ? INT32_MAX : result));
}

int COMMENDSrReaderService_assertNackInfo(const COMMENDSrReaderServiceNackInfo *nackInfo,
                                          COMMENDSrReaderServiceRemoteWriterRW *rw, const QEXNtpTime *now) {
  const char *method = "COMMENDSrReaderService_assertNackInfo";
  auto *node = static_cast<COMMENDSrReaderServiceNackInfo *>(REDAFastBufferPool_getBuffer(rw->nackInfoPool));
  if (node == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "nack info buffer");
    return 0;
  }
  REDAInlineListNode_init(&node->node);
  node->nackTime = *now;
  node->firstSn = nackInfo->firstSn;
  node->lastSn = nackInfo->lastSn;
  int exists = 0;
  if (REDASkiplist_assertNodeEA(&rw->outstandingNackList, &exists, node, 0, 0) == nullptr) {
    REDAFastBufferPool_returnBuffer(rw->nackInfoPool, node);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, "nack node");
    return 0;
  }
  if (exists) {
    REDAFastBufferPool_returnBuffer(rw->nackInfoPool, node);
    return 1;
  }
  REDAInlineList_addNodeToBackEA(&rw->nackInfoList, &node->node);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Loss emulation

int COMMENDLocalReader_emulateLoss(const COMMENDLocalReaderRW *reader, QEXNtpTime *lossTestStartTime,
                                   const QEXNtpTime *now, const REDASequenceNumber *snIn) {
  const uint32_t settings = static_cast<uint32_t>(reader->lossSettings);
  const uint32_t percentage = settings & 0xFFu;
  const uint32_t duration = (settings >> 8) & 0xFFu;
  const uint32_t highest = settings >> 16;
  if (settings == 0 || percentage == 0 || duration == 0 || highest == 0) {
    return 0;
  }
  if (duration != 0xFF) {
    QEXNtpTime &start = *lossTestStartTime;
    if (isZeroTime(start)) {
      start = *now;
    }
    int32_t elapsed = 0;
    if (start.sec != QEX_NTP_TIME_SEC_MAX) {
      elapsed = static_cast<int32_t>(static_cast<uint32_t>(now->sec) - static_cast<uint32_t>(start.sec)) -
                (now->frac < start.frac ? 1 : 0);
    }
    if (elapsed >= static_cast<int32_t>(duration)) {
      return 0;
    }
  }
  if (highest != 0xFFFF && snIn->low > highest) {
    return 0;
  }
  if (percentage < 100) {
    if (reader->lossModeR) {
      if (QEXOsapiUtility_getRandomInRange(0, 100) > static_cast<int32_t>(percentage)) return 0;
    } else if (snIn->low % (100 / percentage) != 0) {
      return 0;
    }
  }
  return 1;
}

int COMMENDSrReaderService_emulateLoss(const COMMENDSrReaderServiceReaderRW *readerRW,
                                       COMMENDSrReaderServiceRemoteWriterRW *remoteWriterRW, const QEXNtpTime *now,
                                       const REDASequenceNumber *sn) {
  return COMMENDLocalReader_emulateLoss(&readerRW->common, &remoteWriterRW->lossTestStartTime, now, sn);
}

// ---------------------------------------------------------------------------------------------
// Reception

namespace {

struct Reception {
  COMMENDSrReaderService *me;
  MIGInterpreterContext *ctx;
  REDAWorker *worker;
  void *listenerStorage;
  QEXNtpTime now;
  REDACursor *writers;
  REDACursor *readers;
  COMMENDSrReaderServiceRemoteWriterKey key;
  COMMENDSrReaderServiceRemoteWriterRO *wro;
  COMMENDSrReaderServiceRemoteWriterRW *w;
  const COMMENDSrReaderServiceReaderRO *rro;
  COMMENDSrReaderServiceReaderRW *r;
  COMMENDWorkerStat *timing;  // the worker's timing record while timings are on, else null
  bool reportActive;
  bool released;
  int swap;          // the submessage's byte order differs from the host's
  const char *body;  // after the writer entity id
  int32_t length;    // octets of the body
  int32_t size;      // the whole submessage with its header
};

const char *const RX = "COMMENDSrReaderService_onSubmessage";

void *storageOf(Reception &x) { return x.wro; }

// Lets the publish/subscribe service take its own records: the freeze of both areas goes.
bool release(Reception &x) {
  if (x.released) return true;
  if (!REDACursor_unfreezeReadWriteArea(x.readers)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_UNFREEZE_s, READER);
    return false;
  }
  if (!REDACursor_unfreezeReadWriteArea(x.writers)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_UNFREEZE_s, REMOTE_WRITER);
    return false;
  }
  x.released = true;
  return true;
}

void normalEnd(Reception &x) {
  if (x.reportActive) {
    if (!release(x)) return;
    x.w->activityListener->onRemoteWriterActive(x.w->activityListener, x.wro->activityListenerStorage, x.worker);
  }
  if (x.wro->fragmentedSampleTable != nullptr) {
    COMMENDFragmentedSampleTable_removeSamplesBelow(x.wro->fragmentedSampleTable, &x.w->dataReceived.lead);
  }
}

bool readSn(Reception &x, int32_t offset, REDASequenceNumber *out, const char *what) {
  return COMMENDBeReaderService_readSn(out, x.body, x.length, offset, x.swap, &LOG_DESERIALIZATION_s, SUB, RX, what) !=
         0;
}

bool readU32(Reception &x, int32_t offset, uint32_t *out, const char *what) {
  return COMMENDBeReaderService_readU32(out, x.body, x.length, offset, x.swap, &LOG_DESERIALIZATION_s, SUB, RX, what) !=
         0;
}

void statusLine(Reception &x, const char *what, const REDASequenceNumber &s) {
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x %s sn (%010d,%08u) from writer 0x%x.%x.%x.%x\n", RX, x.now.sec,
                  x.now.frac, x.key.readerOid, what, s.high, s.low, x.key.remoteWriterGuid.prefix.hostId,
                  x.key.remoteWriterGuid.prefix.appId, x.key.remoteWriterGuid.prefix.instanceId,
                  x.key.remoteWriterGuid.objectId);
  }
}

// The writer's GUID as the key-hash octets of a received sample: each word big-endian.
MIGRtpsKeyHash writerKeyHash(const Reception &x) {
  MIGRtpsKeyHash h{};
  const uint32_t words[4] = {x.ctx->sourceGuidPrefix.hostId, x.ctx->sourceGuidPrefix.appId,
                             x.ctx->sourceGuidPrefix.instanceId, x.key.remoteWriterGuid.objectId};
  for (int i = 0; i < 4; ++i) {
    h.value[4 * i] = static_cast<unsigned char>(words[i] >> 24);
    h.value[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
    h.value[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
    h.value[4 * i + 3] = static_cast<unsigned char>(words[i]);
  }
  h.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  return h;
}

// Hands a sample to the listener with a CDR stream over its inline QoS.
void markTime(Reception &x, QEXNtpTime COMMENDWorkerStat::*field) {
  if (x.timing != nullptr) {
    QEXClock *clock = x.me->facade->internalClock;
    clock->getTime(clock, &(x.timing->*field));
  }
}

int deliver(Reception &x, MIGGeneratorSample *sample, const REDASequenceNumber &nextRelSn, int32_t reservedCount) {
  markTime(x, &COMMENDWorkerStat::timeHandedOff);
  QEXCdrStream stream;
  COMMENDBeReaderService_setInlineQosStream(sample, &stream, x.ctx);
  int taken = x.w->sampleListener->onNewData(x.w->sampleListener, &x.w->dataReceived.lead, &nextRelSn, sample,
                                             reservedCount, &x.now, storageOf(x), x.worker);
  sample->inlineQosStream = nullptr;
  return taken;
}

// Without reassembly a fragmented sample is given up: reported lost (so that acknowledging it is
// not taken for a delivery) and the window moves past it.
void giveUpSample(Reception &x, const REDASequenceNumber &writerSn) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  const REDASequenceNumber before = w->dataReceived.lead;
  if (COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 1)) advance(&w->dataReceived);
  if (v(w->dataReceived.lead) > v(before)) {
    int32_t reserved = zeroCountTo(&w->dataReceived, w->highestDeliveredSn);
    if (!release(x)) return;
    w->sampleListener->onLostData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, 1, storageOf(x),
                                  x.worker);
    w->sampleListener->onCommitData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, storageOf(x),
                                    x.worker);
    commitStatistics(w);
  }
  normalEnd(x);
}

void onData(Reception &x) {
  const int id = x.ctx->submessageId;
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  if (COMMENDSrReaderService_emulateLoss(x.r, w, &x.now, &writerSn)) {
    statusLine(x, "[TEST] dropped DATA of", writerSn);
    normalEnd(x);
    return;
  }
  REDASequenceNumber virtualSn = writerSn;
  uint32_t batchOffset = 0, batchCount = 1;
  int32_t fixed = 8;
  if (id == MIG_RTPS_DATA_SESSION || id == MIG_RTPS_DATA_BATCH) {
    if (!readSn(x, 8, &virtualSn, "sample virtual sequence number")) return;
    fixed = 16;
  }
  if (id == MIG_RTPS_DATA_BATCH) {
    if (!readU32(x, 16, &batchOffset, "batch sequence number offset")) return;
    if (!readU32(x, 20, &batchCount, "batch sample count")) return;
    fixed = 24;
    resetForBatches(w, x.r);
    if (REDASequenceNumber_compare(writerSn, w->dataReceived.lead) == 0) w->virtualLeadSn = virtualSn;
  }
  if (v(writerSn) > v(w->highestSn)) w->highestSn = writerSn;
  if (w->statistics != nullptr) w->statistics->last_available_sample_sequence_number = w->highestSn;
  if (w->preemptiveAckPending && v(writerSn) > v(w->firstHeartbeatLastSn)) w->preemptiveAckPending = 0;
  int bit = 0;
  if (!COMMENDBitmap_getBit(&w->dataReceived, &bit, &writerSn)) {
    if (v(writerSn) < v(w->dataReceived.lead)) {
      statusLine(x, "received old out-of-range DATA of", writerSn);
      SRR_COUNT(x.r, w, duplicate_sample_count, 1);
      SRR_COUNT(x.r, w, duplicate_sample_bytes, static_cast<uint64_t>(x.size));
    } else {
      statusLine(x, "received new out-of-range DATA of", writerSn);
    }
    normalEnd(x);
    return;
  }
  if (bit) {
    statusLine(x, "received old DATA of", writerSn);
    SRR_COUNT(x.r, w, duplicate_sample_count, 1);
    SRR_COUNT(x.r, w, duplicate_sample_bytes, static_cast<uint64_t>(x.size));
    normalEnd(x);
    return;
  }
  if (id == MIG_RTPS_DATA_BATCH && v(virtualSn) < v(w->virtualLeadSn)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s,
                "received first sample sequence number that goes backwards");
    return;
  }
  statusLine(x, id == MIG_RTPS_DATA ? "received DATA of" : (id == MIG_RTPS_DATA_BATCH ? "received DATA_BATCH of"
                                                                                      : "received DATA_SESSION of"),
             writerSn);
  SRR_COUNT(x.r, w, received_sample_count, 1);
  SRR_COUNT(x.r, w, received_sample_bytes, static_cast<uint64_t>(x.size));
  if (w->snOffsetMode != 0) {
    normalEnd(x);
    return;
  }
  COMMENDBeReaderServiceDataParts parts;
  if (!COMMENDBeReaderService_locateDataParts(&parts, x.ctx, fixed, id == MIG_RTPS_DATA_BATCH, SUB, RX)) return;
  MIGRtpsKeyHash keyHash = writerKeyHash(x);
  MIGGeneratorSample sample;
  std::memset(static_cast<void *>(&sample), 0, sizeof sample);
  MIGGeneratorSample_set(&sample, &writerSn, nullptr, &virtualSn, static_cast<int32_t>(batchOffset), &keyHash,
                         x.ctx->haveTimestamp ? &x.ctx->timestamp : nullptr, nullptr, x.ctx->submessageFlags,
                         x.ctx->extraFlags, nullptr, &parts.payload,
                         parts.inlineQos.pointer != nullptr ? &parts.inlineQos : nullptr, nullptr, nullptr,
                         parts.batchInfo.pointer != nullptr ? &parts.batchInfo : nullptr, nullptr);
  sample.batchSampleCount = static_cast<int32_t>(batchCount);
  int32_t reservedCount = -1;
  if (v(writerSn) > v(w->highestDeliveredSn)) {
    if (w->_batchEnabled) {
      COMMENDSrReaderServiceBatchInfo current{writerSn, virtualSn, static_cast<int32_t>(batchCount) - 1,
                                              static_cast<int32_t>(batchCount)};
      reservedCount = COMMENDSrReaderService_getVirtualReservedCount(w, &w->virtualLeadSn, &current);
    } else {
      reservedCount = zeroCountTo(&w->dataReceived, writerSn);
    }
  }
  COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 1);
  REDASequenceNumber nextRelSn = SN_ZERO;
  if (!COMMENDBitmap_getFirstBit(&w->dataReceived, &nextRelSn, 0)) nextRelSn = SN_ZERO;
  const REDASequenceNumber leadBefore = w->dataReceived.lead;
  if (!release(x)) return;
  if (deliver(x, &sample, nextRelSn, reservedCount)) {
    x.reportActive = false;
    if (reservedCount != -1) w->highestDeliveredSn = writerSn;
    if (w->_batchEnabled && !COMMENDSrReaderService_assertBatchInfo(w, &writerSn, &virtualSn,
                                                                    static_cast<int32_t>(batchCount) - 1)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ASSERT_FAILURE_s, "batch info");
      return;
    }
    if (statusOn()) {
      QEXLog_printf("%s:\t accepted sn(%010d,%08u), dataRcvd.lead(%d,%u), nextRelSn(%d,%u), reservedCount(%d)\n", RX,
                    writerSn.high, writerSn.low, leadBefore.high, leadBefore.low, nextRelSn.high, nextRelSn.low,
                    reservedCount);
    }
    advance(&w->dataReceived);
    removeBatchInfoToLead(w);
    commitStatistics(w);
  } else {
    if (statusOn()) {
      QEXLog_printf("%s:\t rejected sn(%010d,%08u), dataRcvd.lead(%d,%u), nextRelSn(%d,%u), reservedCount(%d)\n", RX,
                    writerSn.high, writerSn.low, leadBefore.high, leadBefore.low, nextRelSn.high, nextRelSn.low,
                    reservedCount);
    }
    COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 0);
    SRR_COUNT(x.r, w, rejected_sample_count, 1);
  }
  normalEnd(x);
}

void onDataFrag(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  COMMENDFragmentedSampleTable *table = x.wro->fragmentedSampleTable;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  if (v(writerSn) > v(w->highestSn)) w->highestSn = writerSn;
  if (COMMENDSrReaderService_emulateLoss(x.r, w, &x.now, &writerSn)) {
    statusLine(x, "[TEST] dropped DATA_FRAG of", writerSn);
    normalEnd(x);
    return;
  }
  int bit = 0;
  if (!COMMENDBitmap_getBit(&w->dataReceived, &bit, &writerSn) || bit ||
      (w->_batchEnabled && !w->firstHeartbeatReceived) || w->snOffsetMode != 0) {
    normalEnd(x);
    return;
  }
  if (table == nullptr) {
    // Without reassembly the sample is given up: reported lost, so the reader does not take the
    // acknowledgement of a sample it never had for a delivery.
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_FAILURE_s, "support fragments. Message dropped.");
    giveUpSample(x, writerSn);
    return;
  }
  // The geometry as the interpreter checked it: fragment size and starting number are not 0 and
  // every fragment of the submessage starts inside the sample.
  const MIGInterpreterFragmentGeometry g = x.ctx->fragment;
  if (!COMMENDFragmentedSampleTable_checkSizes(table, g.sampleSize, g.fragmentSize, g.fragmentCount,
                                               g.startingNumber)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_s,
                "DATA_FRAG deserialized sizes are inconsistent. Dropping fragment...");
    return;
  }
  if (x.r->common.timestampFirstFragOnly && g.startingNumber > 1) {
    x.ctx->haveTimestamp = 0;
    x.ctx->timestamp = QEXNtpTime{0, 0};
  }
  x.reportActive = true;
  COMMENDBeReaderServiceFragmentRun run;
  if (!COMMENDBeReaderService_locateFragmentRun(&run, x.ctx, SUB, RX)) return;
  int32_t reason = 0;
  if (!COMMENDFragmentedSampleTable_assertSample(table, &writerSn, static_cast<int32_t>(g.sampleSize), g.fragmentSize,
                                                 run.inlineQos.pointer != nullptr ? &run.inlineQos : nullptr,
                                                 &reason)) {
    if (reason == COMMEND_FST_FAIL_REASON_OUT_OF_RESOURCES) {
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, RX, &QEX_LOG_GET_FAILURE_s,
                  "buffers for data sample. Dropping fragment and relying on on reliability protocol to recover.");
    } else {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ASSERT_FAILURE_s, "data sample");
    }
    return;
  }
  if (!COMMENDFragmentedSampleTable_addFragments(table, &writerSn, static_cast<int32_t>(g.startingNumber),
                                                 g.fragmentCount, &run.fragments,
                                                 x.ctx->haveTimestamp ? &x.ctx->timestamp : nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "add fragments");
    return;
  }
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x received fragments %d-%d for sn (%010d,%08u)\n", RX, x.now.sec,
                  x.now.frac, x.key.readerOid, static_cast<int>(g.startingNumber),
                  static_cast<int>(run.lastFragmentNumber), writerSn.high, writerSn.low);
  }
  MIGGeneratorSample sample;
  if (!COMMENDBeReaderService_setReassembledSample(&sample, table, &writerSn, x.ctx,
                                                   x.rro->common.use43LargeDataFormat)) {
    normalEnd(x);
    return;
  }
  sample.keyHash = writerKeyHash(x);
  int32_t reservedCount = v(writerSn) > v(w->highestDeliveredSn) ? zeroCountTo(&w->dataReceived, writerSn) : -1;
  COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 1);
  // A completed fragmented sample passes the number below the first missing one.
  REDASequenceNumber nextRelSn = sn(v(firstMissing(&w->dataReceived)) - 1);
  if (!release(x)) return;
  if (deliver(x, &sample, nextRelSn, reservedCount)) {
    if (statusOn()) {
      QEXLog_printf("%s:\t reader oid 0x%x fully received sn (%010d,%08u)\n", RX, x.key.readerOid, writerSn.high,
                    writerSn.low);
    }
    if (reservedCount != -1) w->highestDeliveredSn = writerSn;
    advance(&w->dataReceived);
    commitStatistics(w);
  } else {
    COMMENDBitmap_setBit(&w->dataReceived, &writerSn, 0);
    SRR_COUNT(x.r, w, rejected_sample_count, 1);
  }
  COMMENDFragmentedSampleTable_removeSample(table, &writerSn);
  x.reportActive = false;
  normalEnd(x);
}

void onGap(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  const REDASequenceNumber leadBefore = w->dataReceived.lead;
  REDASequenceNumber gapStart{};
  if (!readSn(x, 0, &gapStart, "GAP first sequence number")) return;
  MIGRtpsBitmap gapList{};
  if (!COMMENDBeReaderService_readGapList(&gapList, x.body, x.length, x.ctx->setBitCount, x.swap,
                                          &LOG_DESERIALIZATION_s, SUB, RX)) {
    return;
  }
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x received GAP for sn (%010d,%08u) to lead (%010d,%08u) bit count %d "
                  "from writer 0x%x.%x.%x.%x\n",
                  RX, x.now.sec, x.now.frac, x.key.readerOid, gapStart.high, gapStart.low, gapList.lead.high,
                  gapList.lead.low, gapList.bitCount, x.key.remoteWriterGuid.prefix.hostId,
                  x.key.remoteWriterGuid.prefix.appId, x.key.remoteWriterGuid.prefix.instanceId,
                  x.key.remoteWriterGuid.objectId);
  }
  SRR_COUNT(x.r, w, received_gap_count, 1);
  SRR_COUNT(x.r, w, received_gap_bytes, static_cast<uint64_t>(x.size));
  advance(&w->dataReceived);
  removeBatchInfoToLead(w);
  if (v(gapStart) <= v(w->dataReceived.lead) && v(gapList.lead) > v(w->dataReceived.lead)) {
    COMMENDBitmap_shift(&w->dataReceived, &gapList.lead);
    removeBatchInfoToLead(w);
  }
  MIGRtpsBitmap irrelevant;
  MIGRtpsBitmap_reset(&irrelevant, &w->dataReceived.lead, MIG_RTPS_BITMAP_SIZE_MAX);
  REDASequenceNumber last = sn(v(gapList.lead) - 1);
  if (v(gapStart) <= v(last)) MIGRtpsBitmap_fill(&irrelevant, &gapStart, &last, 1);
  MIGRtpsBitmap_merge(&irrelevant, &gapList);
  COMMENDBitmap_merge(&w->dataReceived, &irrelevant);
  advance(&w->dataReceived);
  if (w->preemptiveAckPending && v(w->dataReceived.lead) - 1 > v(w->firstHeartbeatLastSn)) w->preemptiveAckPending = 0;
  removeBatchInfoToLead(w);
  if (v(w->dataReceived.lead) > v(leadBefore)) {
    int32_t reserved = reservedCountOf(w);
    if (!release(x)) return;
    w->sampleListener->onCommitData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, storageOf(x), x.worker);
    commitStatistics(w);
  }
  normalEnd(x);
}

// The immediate reply to a HEARTBEAT (the reader's response delays are zero).
void replyNow(Reception &x, const REDASequenceNumber &firstSn) {
  COMMENDSrReaderService *me = x.me;
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  bool sendAck = true, nackFrag = false;
  uint8_t ackFlags = 0;
  int32_t freeCount = 0;
  MIGRtpsBitmap ack;
  if (v(w->dataReceived.lead) > v(w->highestSn)) {
    emptyBitmapAtLead(w, &ack);
    ackFlags |= FINAL_FLAG;
  } else {
    if (!release(x)) return;
    freeCount = w->sampleListener->onGetFreeCount(w->sampleListener, storageOf(x), x.worker);
    buildReplyBitmap(w, freeCount, &ack, &ackFlags);
  }
  if (!(w->flags & COMMEND_SRR_FLAG_REPLY_REQUESTED) && ack.bitCount == 0) {
    normalEnd(x);
    return;
  }
  if (v(ack.lead) <= v(w->lastNackLeadSn)) {
    QEXNtpTime elapsed = elapsedSince(x.now, w->lastNackTime);
    if (QEXNtpTime_compare(elapsed, x.rro->heartbeatSuppressionDuration) < 0) {
      if (statusOn()) QEXLog_printf("%s:\t reader oid 0x%x suppressed HEARTBEAT\n", RX, x.key.readerOid);
      normalEnd(x);
      return;
    }
  }
  REDASequenceNumber incompleteSn{};
  MIGRtpsBitmap missing;
  bool incomplete = false;
  if (!findIncomplete(x.wro->fragmentedSampleTable, ack, &incomplete, &incompleteSn, &missing, RX)) return;
  if (incomplete) {
    nackFrag = true;
    if (REDASequenceNumber_compare(incompleteSn, firstSn) == 0) {
      sendAck = false;
    } else {
      REDASequenceNumber cut = sn(v(incompleteSn) - 1);
      MIGRtpsBitmap_truncate(&ack, &cut);
    }
  }
  if (!beginReply(me, x.r, w, x.wro->transportPriority, RX, x.worker)) return;
  MIGRtpsBitmap_invert(&ack);
  if (sendAck && (ackFlags & FINAL_FLAG)) {
    if (!addFinalAck(me, x.r, w, &x.key, &ack, ackFlags, COMMEND_ACK_KIND_ACK, x.now, RX, x.worker)) return;
  } else if (sendAck && !COMMENDSrReaderService_sendAckNacks(me, x.r, w, freeCount, &x.now, COMMEND_ACK_KIND_ACK,
                                                            &x.key, x.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "sendAckNacks");
    return;
  }
  if (nackFrag) {
    statusLine(x, "sends NACK_FRAG for", incompleteSn);
    if (!addNackFrag(me, x.r, x.wro->legacyNackFragNumbering, &x.key, incompleteSn, &missing, RX, x.worker)) return;
  }
  if (!finishReply(me, RX, x.worker)) return;
  if ((sendAck && ack.bitCount > 0) || nackFrag) {
    w->lastNackTime = x.now;
    w->lastNackLeadSn = ack.lead;
  }
  w->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_REQUESTED);
  normalEnd(x);
}

void onHeartbeat(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  const int id = x.ctx->submessageId;
  if (x.ctx->submessageFlags & 0x04) {
    x.reportActive = true;
    normalEnd(x);
    return;
  }
  SRR_COUNT(x.r, w, received_heartbeat_count, 1);
  SRR_COUNT(x.r, w, received_heartbeat_bytes, static_cast<uint64_t>(x.size));
  REDASequenceNumber firstSn{}, lastSn{}, firstVirtual{}, lastVirtual{};
  if (!readSn(x, 0, &firstSn, "HB first sequence number")) return;
  if (!readSn(x, 8, &lastSn, "HB last sequence number")) return;
  int32_t countOffset = 16;
  if (id == MIG_RTPS_HEARTBEAT_BATCH || id == MIG_RTPS_HEARTBEAT_SESSION) {
    if (!readSn(x, 16, &firstVirtual, "HB first virtual sequence number")) return;
    if (!readSn(x, 24, &lastVirtual, "HB last virtual sequence number")) return;
    countOffset = 32;
    if (id == MIG_RTPS_HEARTBEAT_BATCH) {
      resetForBatches(w, x.r);
    } else {
      w->_batchEnabled = 0;
    }
  }
  if (x.ctx->sourceVersion >= 0x0101) {
    uint32_t count = 0;
    if (!readU32(x, countOffset, &count, "HB epoch")) return;
    if (v(lastSn) == 0 || v(firstSn) > v(lastSn)) {
      w->acceptNextEpoch = 1;
    } else if (w->acceptNextEpoch) {
      w->acceptNextEpoch = 0;
      w->heartbeatEpoch = count;
    } else if (static_cast<int32_t>(w->heartbeatEpoch - count) >= 0) {
      normalEnd(x);
      return;
    } else {
      w->heartbeatEpoch = count;
    }
  }
  if (v(lastSn) == 0) w->preemptiveAckPending = 0;
  if (statusOn()) {
    QEXLog_printf("%s:[%d,%u] reader oid 0x%x received %s for sn (%010d,%08u)-(%010d,%08u), epoch(%d) from writer "
                  "0x%x.%x.%x.%x\n",
                  RX, x.now.sec, x.now.frac, x.key.readerOid,
                  id == MIG_RTPS_HEARTBEAT ? "HB" : (id == MIG_RTPS_HEARTBEAT_BATCH ? "HB_BATCH" : "HB_SESSION"),
                  firstSn.high, firstSn.low, lastSn.high, lastSn.low, static_cast<int>(w->heartbeatEpoch),
                  x.key.remoteWriterGuid.prefix.hostId, x.key.remoteWriterGuid.prefix.appId,
                  x.key.remoteWriterGuid.prefix.instanceId, x.key.remoteWriterGuid.objectId);
  }
  if (w->statistics != nullptr) {
    w->statistics->first_available_sample_sequence_number = firstSn;
    w->statistics->last_available_sample_sequence_number = lastSn;
  }
  if (REDASequenceNumber_compare(w->firstHeartbeatLastSn, SN_UNKNOWN) == 0) w->firstHeartbeatLastSn = lastSn;
  if (w->snOffsetMode != 0) {
    int64_t base = 0;
    if (w->snOffsetMode > 0) {
      base = v(lastSn) + v(w->snOffset);
    } else if (v(lastSn) > v(w->snOffset)) {
      base = v(lastSn) - v(w->snOffset);
    }
    if (base + 1 > v(w->dataReceived.lead)) {
      w->highestDeliveredSn = sn(base);
      REDASequenceNumber lead = sn(base + 1);
      COMMENDBitmap_reset(&w->dataReceived, &lead, x.r->receiveWindowSize);
    }
    w->snOffsetMode = 0;
  }
  if (v(lastSn) > v(w->highestSn)) w->highestSn = lastSn;
  const bool first = !w->firstHeartbeatReceived;
  if (v(firstSn) > v(w->dataReceived.lead)) {
    int64_t lost = w->_batchEnabled ? v(firstVirtual) - v(w->virtualLeadSn) : v(firstSn) - v(w->dataReceived.lead);
    int32_t lostCount = (lost >> 32) == 0 ? static_cast<int32_t>(lost) : -1;
    COMMENDBitmap_shift(&w->dataReceived, &firstSn);
    if (w->_batchEnabled) {
      removeBatchInfoToLead(w);
      w->virtualLeadSn = firstVirtual;
    }
    if (!first) {
      int32_t reserved = reservedCountOf(w);
      if (!release(x)) return;
      w->sampleListener->onLostData(w->sampleListener, &w->dataReceived.lead, reserved, &x.now, lostCount,
                                    storageOf(x), x.worker);
    }
    advance(&w->dataReceived);
    if (w->_batchEnabled) {
      removeBatchInfoToLead(w);
      if (v(firstVirtual) > v(w->virtualLeadSn)) w->virtualLeadSn = firstVirtual;
    }
    if (first || v(w->dataReceived.lead) > v(firstSn)) {
      w->sampleListener->onCommitData(w->sampleListener, &w->dataReceived.lead, -1, &x.now, storageOf(x), x.worker);
    }
  } else if (w->_batchEnabled && v(firstVirtual) > v(w->virtualLeadSn)) {
    w->virtualLeadSn = firstVirtual;
  }
  if (first) {
    w->activityListener->onFirstHeartbeat(w->activityListener, x.wro->activityListenerStorage, &w->highestSn,
                                          x.worker);
    w->firstHeartbeatReceived = 1;
  }
  advance(&w->dataReceived);
  commitStatistics(w);
  removeBatchInfoToLead(w);
  if (x.wro->treatHeartbeatsAsFinal || (x.ctx->submessageFlags & 0x02)) {
    if (v(w->dataReceived.lead) > v(w->highestSn)) {
      normalEnd(x);
      return;
    }
  } else {
    w->flags |= COMMEND_SRR_FLAG_REPLY_REQUESTED;
  }
  if (w->flags & COMMEND_SRR_FLAG_REPLY_EVENT_PENDING) {
    normalEnd(x);
    return;
  }
  QEXNtpTime nextResponseTime{}, snooze{};
  if (w->activityListener->onStateRequest(w->activityListener, &nextResponseTime, &snooze, &x.now,
                                          x.wro->activityListenerStorage, x.worker)) {
    QEXEventGeneratorListenerStorage storage;
    std::memset(&storage, 0, sizeof storage);
    std::memcpy(&storage, x.listenerStorage, sizeof(REDAWeakReference));
    QEXEventGenerator *events = x.me->facade->eventGenerator;
    if (!events->postEvent(events, &nextResponseTime, &snooze, &x.me->ackOnceEventListener.base, &storage, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ADD_FAILURE_s, "event");
      return;
    }
    w->flags |= COMMEND_SRR_FLAG_REPLY_EVENT_PENDING;
    normalEnd(x);
    return;
  }
  replyNow(x, firstSn);
}

void onHeartbeatFrag(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  REDASequenceNumber writerSn{};
  if (!readSn(x, 0, &writerSn, "sample sequence number")) return;
  COMMENDFragmentedSampleTable *table = x.wro->fragmentedSampleTable;
  if (table == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &QEX_LOG_ANY_FAILURE_s, "support fragments. HB_FRAG dropped.");
    giveUpSample(x, writerSn);
    return;
  }
  uint32_t lastFragment = 0;
  if (!readU32(x, 8, &lastFragment, "last fragment sequence number")) return;
  MIGRtpsBitmap missing;
  MIGRtpsBitmap_reset(&missing, &SN_ZERO, 0);
  if (!COMMENDFragmentedSampleTable_getBitmap(table, &writerSn, &missing) || lastFragment == 0) {
    normalEnd(x);
    return;
  }
  // The table numbers fragments from 0: the writer announced indexes 0 .. lastFragment - 1.
  REDASequenceNumber lastIndex{0, lastFragment - 1};
  MIGRtpsBitmap_truncate(&missing, &lastIndex);
  if (MIGRtpsBitmap_getSetBitCount(&missing, 1) == 0) {
    normalEnd(x);
    return;
  }
  statusLine(x, "sends NACK_FRAG for", writerSn);
  if (!beginReply(x.me, x.r, w, x.wro->transportPriority, RX, x.worker) ||
      !addNackFrag(x.me, x.r, x.wro->legacyNackFragNumbering, &x.key, writerSn, &missing, RX, x.worker) ||
      !finishReply(x.me, RX, x.worker)) {
    return;
  }
  normalEnd(x);
}

void onHeartbeatVirtual(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  if (x.length < 4) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &LOG_DESERIALIZATION_s, "HB virtual epoch");
    return;
  }
  MIGRtpsWriterInfoList list;
  std::memset(static_cast<void *>(&list), 0, sizeof list);
  MIGRtpsGuid writerGuid{x.ctx->sourceGuidPrefix, x.key.remoteWriterGuid.objectId};
  if (!MIGRtpsWriterInfoList_initFromBuffer(&list, const_cast<char *>(x.body), x.length - 4, x.ctx->submessageFlags,
                                            &writerGuid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_s, "error initializing MIGRtpsWriterInfoList");
    return;
  }
  uint32_t count = 0;
  if (!readU32(x, x.length - 4, &count, "HB virtual epoch")) return;
  if (w->acceptNextVirtualEpoch) {
    w->acceptNextVirtualEpoch = 0;
    w->virtualHeartbeatEpoch = count;
  } else if (static_cast<int32_t>(w->virtualHeartbeatEpoch - count) >= 0) {
    normalEnd(x);
    return;
  } else {
    w->virtualHeartbeatEpoch = count;
  }
  if (w->sampleListener->onHbVirtual != nullptr) {
    w->sampleListener->onHbVirtual(w->sampleListener, &list, &x.now, storageOf(x), x.worker);
  }
  normalEnd(x);
}

void onAppAckConf(Reception &x) {
  COMMENDSrReaderServiceRemoteWriterRW *w = x.w;
  MIGRtpsAppAck confirmation;
  std::memset(static_cast<void *>(&confirmation), 0, sizeof confirmation);
  char *position = const_cast<char *>(x.body);
  if (!MIGRtpsAppAck_setConfFromBuffer(&confirmation, &position, x.length, x.ctx->submessageFlags) ||
      w->sampleListener->onAppAckConf == nullptr ||
      !w->sampleListener->onAppAckConf(w->sampleListener, storageOf(x), &confirmation, &x.now, x.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_ANY_FAILURE_s, "on application acknowledgment conf received");
    return;
  }
  normalEnd(x);
}

}  // namespace

int COMMENDSrReaderService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                        const QEXNtpTime * /*receiveInfo*/, void *storage, REDAWorker *worker) {
  COMMEND_precondition(SUB, RX,
                       listener == ((void *)0) || storage == ((void *)0) || context == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  Reception x{};
  x.me = static_cast<COMMENDSrReaderService *>(listener->listenerData);
  x.ctx = context;
  x.worker = worker;
  x.listenerStorage = storage;
  if (!COMMENDBeReaderService_getReceiveTiming(&x.timing, x.me->facade, SUB, RX, worker)) return 0;
  markTime(x, &COMMENDWorkerStat::timeReceiveEntered);
  x.writers = startCursor(x.me->remoteWriterReceiveCursorPerWorker, worker, RX, REMOTE_WRITER, false);
  if (x.writers == nullptr) return 0;
  auto finish = [&]() {
    if (x.readers != nullptr) REDACursor_finish(x.readers);
    REDACursor_finish(x.writers);
    markTime(x, &COMMENDWorkerStat::timeReceivedExited);
    return 0;
  };
  COMMENDBeReaderServiceReceivedWriter found;
  if (!COMMENDBeReaderService_gotoReceivedWriter(&found, x.writers, storage, REMOTE_WRITER, SUB, RX)) return finish();
  const auto *key = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(found.key);
  x.wro = const_cast<COMMENDSrReaderServiceRemoteWriterRO *>(
      static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(found.readOnlyArea));
  x.w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(found.readWriteArea);
  x.key = *key;
  if (x.w->sampleListener == nullptr || x.w->activityListener == nullptr) {
    return finish();
  }
  QEXClock *clock = x.me->facade->internalClock;
  if (clock == nullptr || !clock->getTime(clock, &x.now)) x.now = QEXNtpTime{0, 0};
  // The writer's vendor decides whether the extension acknowledgement kinds may be sent to it.
  x.w->vendorId = context->sourceVendorId;
  if (!(x.w->flags & COMMEND_SRR_FLAG_ACTIVE)) {
    x.w->flags |= COMMEND_SRR_FLAG_ACTIVE;
    x.reportActive = true;
  }
  x.readers = startCursor(x.me->readerReceiveCursorPerWorker, worker, RX, READER, false);
  if (x.readers == nullptr) return finish();
  if (!REDACursor_gotoKeyEqual(x.readers, nullptr, &x.key.readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, RX, &COMMENDLog_GOTO_KEY_FAILURE_s, READER);
    return finish();
  }
  x.rro = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(x.readers));
  x.r = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(x.readers, nullptr));
  if (x.rro == nullptr || x.r == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, RX, &QEX_LOG_GET_FAILURE_s, READER);
    return finish();
  }
  COMMENDBeReaderService_getSubmessageBody(context, &x.swap, &x.body, &x.length, &x.size);
  const int id = context->submessageId;
  // The extension submessages are read only from this system's own peers.
  const bool own = context->sourceVendorId == MIG_RTPS_OWN_VENDOR_ID;
  switch (id) {
    case MIG_RTPS_DATA:
      onData(x);
      break;
    case MIG_RTPS_DATA_SESSION:
    case MIG_RTPS_DATA_BATCH:
      own ? onData(x) : normalEnd(x);
      break;
    case MIG_RTPS_DATA_FRAG:
      onDataFrag(x);
      break;
    case MIG_RTPS_GAP:
      onGap(x);
      break;
    case MIG_RTPS_HEARTBEAT:
      onHeartbeat(x);
      break;
    case MIG_RTPS_HEARTBEAT_BATCH:
    case MIG_RTPS_HEARTBEAT_SESSION:
      own ? onHeartbeat(x) : normalEnd(x);
      break;
    case MIG_RTPS_HEARTBEAT_FRAG:
      onHeartbeatFrag(x);
      break;
    case MIG_RTPS_HEARTBEAT_VIRTUAL:
      own ? onHeartbeatVirtual(x) : normalEnd(x);
      break;
    case MIG_RTPS_APP_ACK_CONF:
      own ? onAppAckConf(x) : normalEnd(x);
      break;
    default:
      normalEnd(x);
      break;
  }
  return finish();
}

// ---------------------------------------------------------------------------------------------
// Acknowledgements

namespace {

const char *const ACKS = "COMMENDSrReaderService_sendAckNacks";

void forgetExpiredNacks(COMMENDSrReaderServiceRemoteWriterRW *w, const QEXNtpTime &rtt, const QEXNtpTime &now) {
  REDAInlineListNode *node;
  while ((node = REDAInlineList_getFirst(&w->nackInfoList)) != nullptr) {
    auto *info = reinterpret_cast<COMMENDSrReaderServiceNackInfo *>(node);
    QEXNtpTime expiry = addPeriod(info->nackTime, rtt);
    if (QEXNtpTime_compare(expiry, now) > 0) break;
    REDASkiplistNode *s = REDASkiplist_removeNodeEA(&w->outstandingNackList, info);
    if (s != nullptr) REDASkiplist_freeNode(&w->outstandingNackList, s);
    REDAInlineList_removeNodeEA(&w->nackInfoList, node);
    REDAFastBufferPool_returnBuffer(w->nackInfoPool, info);
  }
}

bool recentlyNacked(COMMENDSrReaderServiceRemoteWriterRW *w, const REDASequenceNumber &s) {
  COMMENDSrReaderServiceNackInfo probe{};
  probe.firstSn = s;
  probe.lastSn = s;
  REDASkiplistNode *answer = nullptr;
  int found = 0;
  REDASkiplist_findNode(&w->outstandingNackList, &answer, &found, &probe);
  return found != 0;
}

}  // namespace

int COMMENDSrReaderService_sendAckNacks(COMMENDSrReaderService *me, COMMENDSrReaderServiceReaderRW *r,
                                        COMMENDSrReaderServiceRemoteWriterRW *w, int32_t freeCount,
                                        const QEXNtpTime *now, int32_t ackKind,
                                        const COMMENDSrReaderServiceRemoteWriterKey *key, REDAWorker *worker) {
  int64_t highest = v(w->dataReceived.lead) - 1;
  if (highest < 0) highest = 0;
  if (v(w->highestDeliveredSn) > highest) highest = v(w->highestDeliveredSn);
  if (freeCount > 0) highest += freeCount;
  if (highest >= v(w->highestSn)) highest = v(w->highestSn);
  const REDASequenceNumber highestToNack = sn(highest);
  const bool rtt = !isZeroTime(r->roundTripTime) && w->nackInfoPool != nullptr;
  if (rtt) forgetExpiredNacks(w, r->roundTripTime, *now);
  // Later chunks acknowledge the holes of the first one to a standard writer, which reads their
  // base as "everything below arrived": only this system's writers get them.
  const bool moreChunks = w->vendorId == MIG_RTPS_OWN_VENDOR_ID;
  const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
  MIGRtpsBitmap chunk;
  COMMENDBitmap_getFirstRtpsBitmap(&w->dataReceived, &chunk);
  uint8_t flags = 0;
  bool first = true;
  bool pending = false;
  COMMENDSrReaderServiceNackInfo run{};
  auto closeRun = [&]() {
    if (pending) {
      pending = false;
      return COMMENDSrReaderService_assertNackInfo(&run, w, now) != 0;
    }
    return true;
  };
  for (;;) {
    MIGRtpsBitmap_truncate(&chunk, &highestToNack);
    if (chunk.bitCount == 0) break;
    if (rtt) {
      for (int32_t i = 0; i < chunk.bitCount; ++i) {
        REDASequenceNumber s = sn(v(chunk.lead) + i);
        int bit = 0;
        MIGRtpsBitmap_getBit(&chunk, &bit, &s);
        if (bit) {
          if (!closeRun()) return 0;
        } else if (recentlyNacked(w, s)) {
          MIGRtpsBitmap_setBit(&chunk, &s, 1);
          if (!closeRun()) return 0;
        } else if (pending) {
          run.lastSn = s;
        } else {
          pending = true;
          run.firstSn = s;
          run.lastSn = s;
        }
      }
    }
    REDASequenceNumber position{};
    const bool toNack = MIGRtpsBitmap_getFirstBit(&chunk, &position, 0) != 0;
    if (first || toNack) {
      MIGRtpsBitmap_compressTrailingOnes(&chunk);
      MIGRtpsBitmap_invert(&chunk);
      if (first && chunk.bitCount == 0) flags = FINAL_FLAG;
      ++r->ackCount;
      int32_t bytes = 0;
      if (!MIGGenerator_addAck(me->facade->generator, &bytes, flags, key->readerOid, &writerGuid, &chunk,
                               static_cast<int32_t>(r->ackCount), ackKind, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, ACKS, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "ACK");
        return 0;
      }
      if (toNack) {
        SRR_COUNT(r, w, sent_nack_count, 1);
        SRR_COUNT(r, w, sent_nack_bytes, static_cast<uint64_t>(bytes));
        ackLine(ACKS, "sent NACK", *now, key, chunk, r->ackCount);
      } else {
        SRR_COUNT(r, w, sent_ack_count, 1);
        SRR_COUNT(r, w, sent_ack_bytes, static_cast<uint64_t>(bytes));
        ackLine(ACKS, "sent ACK", *now, key, chunk, r->ackCount);
      }
    } else {
      ackLine(ACKS, "*DID NOT* send this ACKNACK", *now, key, chunk, r->ackCount);
    }
    first = false;
    if (!moreChunks) break;
    flags = LATER_CHUNK_FLAG;
    if (!COMMENDBitmap_getNextRtpsBitmap(&w->dataReceived, &chunk) || v(chunk.lead) > highest) break;
  }
  return closeRun() ? 1 : 0;
}

namespace {

struct EventCursors {
  REDACursor *readers = nullptr;
  REDACursor *writers = nullptr;
  ~EventCursors() {
    if (readers != nullptr) REDACursor_finish(readers);
    if (writers != nullptr) REDACursor_finish(writers);
  }
};

// An event or call on one local reader and its remote writers.
struct ReaderEvent {
  EventCursors c;
  uint32_t oid = 0;
  const COMMENDSrReaderServiceReaderRO *rro = nullptr;
  COMMENDSrReaderServiceReaderRW *r = nullptr;
  bool walking = false;
};

// Positions the receive cursors on the reader that the weak reference names, its read-write area
// open; false ends the event (silently when the reader is already gone).
bool openReaderEvent(COMMENDSrReaderService *me, ReaderEvent &e, const REDAWeakReference *reader, const char *method,
                     REDAWorker *worker) {
  e.c.readers = startCursor(me->readerReceiveCursorPerWorker, worker, method, READER, false);
  if (e.c.readers == nullptr) return false;
  int fail = 0;
  if (!REDACursor_gotoWeakReference(e.c.readers, &fail, reader)) {
    if (fail != REDA_FAIL_REASON_REFERENT_GONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, READER);
    }
    return false;
  }
  const auto *oid = static_cast<const uint32_t *>(REDACursor_getKey(e.c.readers));
  e.rro = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(e.c.readers));
  e.r = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(e.c.readers, nullptr));
  if (oid == nullptr || e.rro == nullptr || e.r == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, READER);
    return false;
  }
  e.oid = *oid;
  e.c.writers = startCursor(me->remoteWriterReceiveCursorPerWorker, worker, method, REMOTE_WRITER, false);
  return e.c.writers != nullptr;
}

// The reader of a periodic event, from the event's storage.
bool openPeriodicEvent(COMMENDSrReaderService *me, const QEXEventGeneratorListenerStorage *storage,
                       PeriodicAckStorage *s, ReaderEvent &e, const char *method, REDAWorker *worker) {
  std::memcpy(s, storage, sizeof *s);
  return openReaderEvent(me, e, &s->reader, method, worker);
}

// The argument check every event listener of the service makes.
#define SRR_EVENT_PRECONDITION(METHOD)                                                                       \
  COMMEND_precondition(SUB, METHOD,                                                                          \
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||      \
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||             \
                           storage == ((void *)0) || worker == ((void *)0),                                  \
                       return 0)

// The reader's first, then next remote writer: 1 with its read-write area open (the caller
// finishes it), 0 past the last, -1 when its areas cannot be had (logged).
int nextWriter(ReaderEvent &e, const COMMENDSrReaderServiceRemoteWriterKey **key,
               const COMMENDSrReaderServiceRemoteWriterRO **wro, COMMENDSrReaderServiceRemoteWriterRW **w,
               const char *method) {
  if (!e.walking) {
    e.walking = true;
    COMMENDSrReaderServiceRemoteWriterKey first{};
    first.readerOid = e.oid;
    if (!REDACursor_gotoKeyLargerOrEqual(e.c.writers, nullptr, &first)) return 0;
  } else if (!REDACursor_gotoNext(e.c.writers)) {
    return 0;
  }
  *key = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(REDACursor_getKey(e.c.writers));
  if (*key == nullptr || (*key)->readerOid != e.oid) return 0;
  *wro = static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(e.c.writers));
  *w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(e.c.writers, nullptr));
  if (*wro == nullptr || *w == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, REMOTE_WRITER);
    return -1;
  }
  return 1;
}

}  // namespace

int32_t COMMENDSrReaderService_onAckOnceEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_onAckOnceEvent";
  SRR_EVENT_PRECONDITION(method);
  COMMENDSrReaderService *me = reinterpret_cast<COMMENDSrReaderServiceEventListener *>(listener)->service;
  EventCursors c;
  c.readers = startCursor(me->readerReceiveCursorPerWorker, worker, method, READER, false);
  if (c.readers == nullptr) return 0;
  c.writers = startCursor(me->remoteWriterReceiveCursorPerWorker, worker, method, REMOTE_WRITER, false);
  if (c.writers == nullptr) return 0;
  REDAWeakReference wr;
  std::memcpy(&wr, storage, sizeof wr);
  int fail = 0;
  if (!REDACursor_gotoWeakReference(c.writers, &fail, &wr)) {
    if (fail != REDA_FAIL_REASON_REFERENT_GONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, REMOTE_WRITER);
    }
    return 0;
  }
  const auto *keyArea = static_cast<const COMMENDSrReaderServiceRemoteWriterKey *>(REDACursor_getKey(c.writers));
  const auto *wro = static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(c.writers));
  auto *w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(c.writers, nullptr));
  if (keyArea == nullptr || wro == nullptr || w == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, REMOTE_WRITER);
    return 0;
  }
  const COMMENDSrReaderServiceRemoteWriterKey key = *keyArea;
  if (w->sampleListener == nullptr || w->activityListener == nullptr) return 0;
  w->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_EVENT_PENDING);
  uint8_t ackFlags = 0;
  int32_t freeCount = 0;
  MIGRtpsBitmap ack;
  if (v(w->dataReceived.lead) > v(w->highestSn)) {
    if (!(w->flags & COMMEND_SRR_FLAG_REPLY_REQUESTED)) return 0;
    emptyBitmapAtLead(w, &ack);
    ackFlags |= FINAL_FLAG;
  } else {
    if (!REDACursor_unfreezeReadWriteArea(c.writers)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, REMOTE_WRITER);
      return 0;
    }
    freeCount = w->sampleListener->onGetFreeCount(w->sampleListener, const_cast<void *>(static_cast<const void *>(wro)),
                                                  worker);
    buildReplyBitmap(w, freeCount, &ack, &ackFlags);
  }
  if (!REDACursor_gotoKeyEqual(c.readers, nullptr, &key.readerOid)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_KEY_FAILURE_s, READER);
    return 0;
  }
  const auto *rro = static_cast<const COMMENDSrReaderServiceReaderRO *>(REDACursor_getReadOnlyArea(c.readers));
  if (rro == nullptr) return 0;
  if (v(ack.lead) <= v(w->lastNackLeadSn)) {
    QEXNtpTime elapsed = elapsedSince(*now, w->lastNackTime);
    if (QEXNtpTime_compare(elapsed, rro->heartbeatSuppressionDuration) < 0) return 0;
  }
  bool nackFrag = false;
  REDASequenceNumber incompleteSn{};
  MIGRtpsBitmap missing;
  if (!findIncomplete(wro->fragmentedSampleTable, ack, &nackFrag, &incompleteSn, &missing, method)) return 0;
  if (nackFrag) {
    REDASequenceNumber cut = sn(v(incompleteSn) - 1);
    MIGRtpsBitmap_truncate(&ack, &cut);
  }
  MIGRtpsBitmap_invert(&ack);
  auto *r = static_cast<COMMENDSrReaderServiceReaderRW *>(REDACursor_modifyReadWriteArea(c.readers, nullptr));
  if (r == nullptr) return 0;
  const int32_t ackKind = chooseAckKind(w);
  if (!beginReply(me, r, w, wro->transportPriority, method, worker)) return 0;
  if (ackFlags & FINAL_FLAG) {
    if (!addFinalAck(me, r, w, &key, &ack, ackFlags, ackKind, *now, method, worker)) return 0;
  } else if (!COMMENDSrReaderService_sendAckNacks(me, r, w, freeCount, now, ackKind, &key, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "sendAckNacks");
    return 0;
  }
  if (nackFrag) {
    if (statusOn()) {
      QEXLog_printf("%s:[%d,%u] reader oid 0x%x NACKs fragments for sn (%010d,%08u)\n", method, now->sec, now->frac,
                    key.readerOid, incompleteSn.high, incompleteSn.low);
    }
    if (!addNackFrag(me, r, wro->legacyNackFragNumbering, &key, incompleteSn, &missing, method, worker)) return 0;
  }
  if (!finishReply(me, method, worker)) return 0;
  if (ack.bitCount > 0 || nackFrag) {
    w->lastNackTime = *now;
    w->lastNackLeadSn = ack.lead;
  }
  w->flags &= static_cast<uint8_t>(~COMMEND_SRR_FLAG_REPLY_REQUESTED);
  return 0;
}

int32_t COMMENDSrReaderService_onAckPeriodicEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                  const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                  QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_onAckPeriodicEvent";
  SRR_EVENT_PRECONDITION(method);
  COMMENDSrReaderService *me = reinterpret_cast<COMMENDSrReaderServiceEventListener *>(listener)->service;
  PeriodicAckStorage s;
  ReaderEvent e;
  if (!openPeriodicEvent(me, storage, &s, e, method, worker)) return 0;
  EventCursors &c = e.c;
  COMMENDSrReaderServiceReaderRW *r = e.r;
  const uint32_t oid = e.oid;
  bool sent = false;
  bool readerReleased = false;
  const COMMENDSrReaderServiceRemoteWriterKey *key = nullptr;
  const COMMENDSrReaderServiceRemoteWriterRO *wro = nullptr;
  COMMENDSrReaderServiceRemoteWriterRW *w = nullptr;
  int more;
  while ((more = nextWriter(e, &key, &wro, &w, method)) == 1) {
    {
      const QEXNtpTime elapsed = elapsedSince(*now, w->lastNackTime);
      bool skip = w->sampleListener == nullptr || w->activityListener == nullptr || !w->preemptiveAckPending ||
                  QEXNtpTime_compare(elapsed, r->nackPeriod) <= 0;
      MIGRtpsBitmap ack;
      if (!skip && REDASequenceNumber_compare(w->firstHeartbeatLastSn, SN_UNKNOWN) == 0) {
        // Before the writer's first HEARTBEAT: an empty ACKNACK at the lead, which acknowledges
        // only what really arrived and asks the writer to announce itself.
        emptyBitmapAtLead(w, &ack);
      } else if (!skip) {
        if (v(w->dataReceived.lead) > v(w->firstHeartbeatLastSn)) {
          w->preemptiveAckPending = 0;
          skip = true;
        } else {
          if (!readerReleased) {
            if (!REDACursor_unfreezeReadWriteArea(c.readers)) {
              COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, READER);
              return 0;
            }
            readerReleased = true;
          }
          if (!REDACursor_unfreezeReadWriteArea(c.writers)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_UNFREEZE_s, REMOTE_WRITER);
            return 0;
          }
          int32_t freeCount = w->sampleListener->onGetFreeCount(
              w->sampleListener, const_cast<void *>(static_cast<const void *>(wro)), worker);
          int32_t bits = w->ackBitmapMaxBits > MIG_RTPS_BITMAP_SIZE_MAX ? MIG_RTPS_BITMAP_SIZE_MAX : w->ackBitmapMaxBits;
          COMMENDBitmap_copyToRtps(&w->dataReceived, &ack, bits);
          MIGRtpsBitmap_truncate(&ack, &w->highestSn);
          if (freeCount == 0 && zeroCountTo(&w->dataReceived, w->highestDeliveredSn) == 0) {
            w->preemptiveAckPending = 0;
            skip = true;
          } else {
            MIGRtpsBitmap_truncateToZeroCount(&ack, &w->highestDeliveredSn, freeCount);
          }
        }
      }
      if (!skip) {
        MIGRtpsBitmap_invert(&ack);
        const int32_t kind = chooseAckKind(w);
        MIGGeneratorSecureReceivers_addToMessage(&r->secureReceivers, &w->secureReceiverNode);
        r->secureReceivers.perMessage = 0;
        ++r->ackCount;
        int32_t bytes = 0;
        const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
        if (COMMENDFacade_sendAck(me->facade, &bytes, w->destinations, w->destinationCount, wro->transportPriority, 0,
                                  oid, &writerGuid, &ack, static_cast<int32_t>(r->ackCount), kind,
                                  &r->secureReceivers, worker)) {
          r->secureReceivers.perMessage = 1;
          sent = true;
        } else {
          COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "send ACK");
        }
      }
    }
    REDACursor_finishReadWriteArea(c.writers);
  }
  if (more < 0) return 0;
  if (sent && s.epoch == r->ackPeriodicEventEpoch) {
    *newTime = addPeriod(*now, r->nackPeriod);
    *newSnooze = *snooze;
    return 1;
  }
  r->ackPeriodicEventPosted = 0;
  return 0;
}

int32_t COMMENDSrReaderService_onAppAckPeriodicEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_onAckPeriodicEvent";
  SRR_EVENT_PRECONDITION(method);
  COMMENDSrReaderService *me = reinterpret_cast<COMMENDSrReaderServiceEventListener *>(listener)->service;
  PeriodicAckStorage s;
  ReaderEvent e;
  if (!openPeriodicEvent(me, storage, &s, e, method, worker)) return 0;
  EventCursors &c = e.c;
  COMMENDSrReaderServiceReaderRW *r = e.r;
  const COMMENDSrReaderServiceReaderRO *rro = e.rro;
  const uint32_t oid = e.oid;
  bool success = false;
  const COMMENDSrReaderServiceRemoteWriterKey *key = nullptr;
  const COMMENDSrReaderServiceRemoteWriterRO *wro = nullptr;
  COMMENDSrReaderServiceRemoteWriterRW *w = nullptr;
  int more;
  while ((more = nextWriter(e, &key, &wro, &w, method)) == 1) {
    {
      if (w->sampleListener != nullptr && w->sampleListener->onGetAppAck != nullptr) {
        MIGRtpsAppAck appAck;
        std::memset(static_cast<void *>(&appAck), 0, sizeof appAck);
        if (!w->sampleListener->onGetAppAck(w->sampleListener, const_cast<void *>(static_cast<const void *>(wro)),
                                            &appAck, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "request app ack");
        } else if (MIGRtpsAppAck_getFirstVirtualWriter(&appAck) == nullptr) {
          success = true;
        } else {
          MIGGeneratorSecureReceivers_addToMessage(&r->secureReceivers, &w->secureReceiverNode);
          r->secureReceivers.perMessage = 0;
          const MIGRtpsGuid writerGuid = key->remoteWriterGuid;
          if (COMMENDFacade_sendAppAck(me->facade, nullptr, w->destinations, w->destinationCount,
                                       wro->transportPriority, 0, oid, &writerGuid, &appAck, &r->secureReceivers,
                                       worker)) {
            r->secureReceivers.perMessage = 1;
            success = true;
          } else {
            COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "send APP_ACK");
          }
        }
      }
    }
    REDACursor_finishReadWriteArea(c.writers);
  }
  if (more < 0) {
    r->appAckPeriodicEventPosted = 0;
    return 0;
  }
  if (success) {
    *newTime = addPeriod(*now, rro->appAckPeriod);
    *newSnooze = *snooze;
    return 1;
  }
  r->appAckPeriodicEventPosted = 0;
  return 0;
}

int COMMENDSrReaderService_sendAppAck(COMMENDReaderService *service, int32_t *failReason,
                                      const REDAWeakReference *reader, const MIGRtpsGuid *remoteWriterGuid,
                                      MIGRtpsAppAck *appAck, REDAWorker *worker) {
  const char *method = "COMMENDSrReaderService_sendAppAck";
  COMMENDSrReaderService *r = asService(service);
  COMMEND_precondition(SUB, method,
                       r == ((void *)0) || reader == ((void *)0) || remoteWriterGuid == ((void *)0) ||
                           appAck == ((void *)0) || worker == ((void *)0),
                       return 0);
  if (failReason != nullptr) *failReason = COMMEND_SRR_FAIL_REASON_ERROR;
  ReaderEvent e;
  if (!openReaderEvent(r, e, reader, method, worker)) return 0;
  EventCursors &c = e.c;
  COMMENDSrReaderServiceReaderRW *rrw = e.r;
  COMMENDSrReaderServiceRemoteWriterKey key{e.oid, *remoteWriterGuid};
  if (!REDACursor_gotoKeyEqual(c.writers, nullptr, &key)) {
    char text[64];
    printGuid(text, sizeof text, *remoteWriterGuid);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_KEY_FAILURE_s, text);
    return 0;
  }
  const auto *wro = static_cast<const COMMENDSrReaderServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(c.writers));
  auto *w = static_cast<COMMENDSrReaderServiceRemoteWriterRW *>(REDACursor_modifyReadWriteArea(c.writers, nullptr));
  if (wro == nullptr || w == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, REMOTE_WRITER);
    return 0;
  }
  if (MIGRtpsAppAck_getFirstVirtualWriter(appAck) == nullptr) {
    if (failReason != nullptr) *failReason = COMMEND_SRR_FAIL_REASON_OK;
    return 1;
  }
  MIGGeneratorSecureReceivers_addToMessage(&rrw->secureReceivers, &w->secureReceiverNode);
  rrw->secureReceivers.perMessage = 0;
  const int ok = COMMENDFacade_sendAppAck(r->facade, nullptr, w->destinations, w->destinationCount,
                                          wro->transportPriority, 0, key.readerOid, remoteWriterGuid, appAck,
                                          &rrw->secureReceivers, worker);
  if (!ok) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send APP_ACK");
    return 0;
  }
  rrw->secureReceivers.perMessage = 1;
  if (failReason != nullptr) *failReason = COMMEND_SRR_FAIL_REASON_OK;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Statistics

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
