// The reliable writer's write path: a new sample goes to the writer's destination locators at
// once (several locators sharing one message) or, for an asynchronous writer, as a job on each
// locator's send agent; readers that reject it through the writer-side filter are told by a GAP.
// The readers that now owe an acknowledgement are listed, and the writer's first unacknowledged
// sequence number follows when nobody has to acknowledge.
#include <cstring>

#include "cdr/stream.h"
#include "containers/buffer_pool.h"
#include "containers/job_dispatcher.h"
#include "history/writer_history.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"
#include "protocol/reader_statistics.h"
#include "protocol/writer_service.h"
#include "rtps/message_format.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_GET_WORKER_OBJECT = {QEXLog_makeId(M, 10, 0x040), "!get worker-specific object\n"};
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(M, 10, 0x041), "!add %s to MIG\n"};
const QEXLogMessage LOG_ADD_s = {QEXLog_makeId(M, 10, 0x042), "!add %s\n"};
const QEXLogMessage LOG_UNFREEZE_s = {QEXLog_makeId(M, 10, 0x043), "!unfreeze %s\n"};
const QEXLogMessage LOG_SCHEDULES_JOB = {QEXLog_makeId(M, 10, 0x044),
                                         "%s: writer oid 0x%x schedules job for sn (%#010d,%08u)\n"};
const QEXLogMessage LOG_SAMPLE_PRIORITY_d = {QEXLog_makeId(M, 10, 0x045), "sample priority %d\n"};
const QEXLogMessage LOG_GET_WR_s = {QEXLog_makeId(M, 10, 0x046), "!getWeakReference %s\n"};

// Octets counted in the statistics for one HEARTBEAT submessage: 4 of header, 8 for the reader and
// writer ids, 16 for the first and last sequence numbers and 4 for the count, 32 in total.
constexpr uint32_t HEARTBEAT_BYTES = 32;
constexpr uint32_t LEVEL_PRIORITY = 0x40;
constexpr QEXNtpTime TIME_ZERO = {0, 0};

// Moves x up to s and leaves it alone when s is equal or lower, so a high mark kept through this
// helper does not fall back when a lower number comes in later.
void advance(REDASequenceNumber *x, const REDASequenceNumber &s) {
  if (REDASequenceNumber_compare(s, *x) > 0) *x = s;
}
// sn plus an unsigned 32-bit offset, carried into the high word.
REDASequenceNumber plusOffset(const REDASequenceNumber &sn, uint32_t offset) {
  REDASequenceNumber r = sn;
  // Unsigned addition wraps, and a wrapped sum is smaller than what it started from: low
  // 0xFFFFFFFE plus 3 gives 1, which is below 0xFFFFFFFE, so one is carried into high.
  const uint32_t low = r.low + offset;
  if (low < r.low) ++r.high;
  r.low = low;
  return r;
}
// The seconds alone decide; whatever the fraction holds, a time with the maximum seconds counts as
// infinite.
bool isInfinite(const QEXNtpTime &t) { return t.sec == QEX_NTP_TIME_SEC_MAX; }
bool isZeroGuid(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}
uint16_t idOf(const QEXEncapsulationInfo &e) { return static_cast<uint16_t>(e.encapsulationId); }
void putSentinel(char *p, bool little) { COMMENDSrWriterService_putSentinel(p, little); }

// The filter result of a reader's index: false when the result has no word for it.
bool filterBits(const COMMENDFilterStatusEx *f, int32_t index, bool *rejected, bool *notApplicable) {
  uint32_t result = 0, unknown = 0;
  // The remainder modulo 32 picks the bit within a word. The index must not be negative, which
  // locatorWork checks before it calls.
  const uint32_t bit = 1u << (index % 32);
  if (index < 32) {
    result = f->resultMask;
    unknown = f->unknownMask;
  } else {
    const uint32_t pair = static_cast<uint32_t>(index / 32);
    // Entry 0 of the extension holds no results: its resultMask is the number of entries, itself
    // included. Index 70 gives pair 2 and bit 6, and is answered when that number is at least 3; a
    // shorter extension, or none, means the reader has no result.
    if (f->extension == nullptr || pair >= f->extension[0].resultMask) return false;
    result = f->extension[pair].resultMask;
    unknown = f->extension[pair].unknownMask;
  }
  *rejected = (result & bit) != 0;
  *notApplicable = (unknown & bit) != 0;
  // True says only that a word was found. The caller must still look at notApplicable before it
  // takes rejected as a verdict.
  return true;
}

// The state of one write call.
struct Write {
  COMMENDSrWriterService *me;
  const char *method;
  REDAWorker *worker;
  MIGGenerator *generator;
  const REDAWeakReference *writerWR;
  // The key, ro and rw point into the record that writerCursor stands on, so they must not be used
  // after cleanup has finished the cursors.
  const uint32_t *writerKey;
  const COMMENDSrWriterRO *ro;
  COMMENDSrWriterRW *rw;
  MIGGeneratorSample *sample;
  const QEXNtpTime *now;
  const QEXNtpTime *maxBlockingTime;
  COMMENDFilterStatusEx *filter;

  // Five slots are exactly enough: the writer cursor, two reader cursors and two locator cursors,
  // each started at most once in a call. start does not check the bound, so another cursor needs a
  // larger array.
  REDACursor *cursors[5] = {};
  int32_t cursorCount = 0;
  REDACursor *writerCursor = nullptr;
  // Each cursor is started when a step first needs it: a directed or filtered walk's iterator
  // steps through readers, a walk over all locators does not; once the walk has ended, its locator
  // cursor serves the statistics and the heartbeats, and the listing's reader cursor the tail.
  REDACursor *readerCursor1 = nullptr;  // a directed or filtered walk's iterator; the tail's without a walk
  REDACursor *readerCursor3 = nullptr;  // pending listing, filtering, GAPs, statistics, the tail
  REDACursor *locatorCursor1 = nullptr;  // the walk; after it the statistics and heartbeats
  REDACursor *locatorCursor2 = nullptr;  // a group's statistics sent while the walk stands on a locator
  bool walkOnLocator = false;  // locatorCursor1 has a locator's area open

  // The three arrays are per-worker objects fetched in bookkeeping, not memory of this call. Their
  // contents count only up to the matching counters, which sendGroup sets back to 0 after each
  // message.
  REDAWeakReference *destinationArray = nullptr;
  REDAWeakReference *readerArray = nullptr;
  REDAWeakReference *locatorArray = nullptr;
  int32_t destinationCount = 0;
  int32_t readerCount = 0;
  int32_t locatorCount = 0;
  // One message carries one representation of the sample, so the locators of a group must agree on
  // it. addToGroup sends the waiting group before it admits a locator that wants another one.
  uint16_t groupEncapsulation = COMMEND_SRW_ENCAPSULATION_NONE;
  int32_t groupEncapsulationIndex = 0;
  bool groupHasVirtualHeartbeatReaders = false;
  bool groupHasFrontReaders = false;
  REDASequenceNumber groupHighestSn{};
  REDASequenceNumber groupHighestVirtualSn{};

  int heartbeatKind = 1;
  bool piggybackHeartbeat = false;
  bool piggybackVirtualHeartbeat = false;
  // This flag and the next stay set when an asynchronous walk hands the piggyback heartbeats to
  // its job and clears the piggyback flags, so heartbeatsToPendingReaders still knows that a
  // heartbeat is due.
  bool heartbeatPendingReaders = false;
  bool virtualHeartbeatPendingReaders = false;
  bool heartbeatDue = false;  // the piggyback heartbeat of this sample, whoever sends it
  // Set once the heartbeat count was raised for this write. All further heartbeats of the call
  // then carry the same count, whichever locator or reader they go to.
  bool heartbeatCounted = false;
  bool virtualHeartbeatCounted = false;
  bool hasPayload = false;
  // How the locators are walked: 0 goes to the sample's target reader, 2 follows the reader lists
  // of the filter result, 1 takes all locators. It stays 1 when walk does not run, and tail
  // depends on that to list the readers itself.
  int32_t mode = 1;
  // Counts the locators whose readers this call put on the pending list. When it reaches the
  // writer's number of active unicast locators, no reader is left that needs a heartbeat of its
  // own.
  int32_t listedLocators = 0;
  int32_t dataSize = 0;

  // Inline QoS: the writer-side filter information goes in place, in front of the sentinel.
  bool hasStream = false;
  bool localStream = false;  // the sample's inline QoS was taken from its pool by this call
  char *localBuffer = nullptr;
  int32_t qosCapacity = 0;
  // Length of the inline QoS without its sentinel, which is also the offset where either the
  // sentinel or the filter information is written.
  int32_t baseInlineQosLength = 0;
  // Offset of the first signature, 16 octets past baseInlineQosLength. The gap is for the head of
  // the filter information, which can be written only once the number of signatures is known.
  int32_t signaturePosition = 0;
  int32_t numSignatures = 0;
  // One bit per signature, highest bit first, set when that reader's filter accepted the sample.
  uint32_t signatureBitmap = 0;
  // The inline QoS may still hold the filter information of one locator, so it needs a plain
  // sentinel again before the sample goes to others.
  bool filterInfoOpen = false;
  // At least one signature was written during this call, so tail must leave the sample with a
  // one-signature filter block instead of a bare sentinel.
  bool signaturesKept = false;
  // Tells tail that the sentinel, and the 4 octets of length that bookkeeping took off, are
  // already back in place.
  bool sentinelRewritten = false;
  bool little = true;
  MIGRtpsGuid lastReaderGuid{};
  const MIGGeneratorRemoteEndpointReceivers *lastReaderReceivers = nullptr;
  MIGGeneratorRemoteEndpointReceivers lastReaderReceiversCopy{};

  // Held from defineJob until finalizeJob. Non-null in cleanup means the walk broke off in
  // between, and the job still has to be finalized there.
  QEXEventJobDispatcherDefinedJob *job = nullptr;
  QEXEventJobDispatcherParam scheduleStorage{};
  QEXEventJobDispatcherPriority jobPriority{};

  bool fail(const QEXLogMessage *message, const char *text) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, message, text);
    return false;
  }
  // Records every cursor it manages to start, so one finishCursors call ends them in reverse order
  // whatever path the write took. A cursor that could not be started comes back null and takes no
  // slot.
  REDACursor *start(REDACursorPerWorker *pw, const char *table) {
    REDACursor *c = COMMENDSrWriterService_startCursor(pw, worker, method, table, false);
    if (c != nullptr) cursors[cursorCount++] = c;
    return c;
  }
  void finishCursors() {
    while (cursorCount > 0) REDACursor_finish(cursors[--cursorCount]);
  }

  bool run(REDASequenceNumber *firstUnackedOut, const REDASequenceNumber *firstSn,
           const REDASequenceNumber *firstVirtualSn);
  bool bookkeeping(const REDASequenceNumber *firstSn, const REDASequenceNumber *firstVirtualSn);
  bool walk();
  int32_t encapsulationIndexOf(COMMENDSrWriterLocatorRW *l);
  bool fragmentable();
  bool initializeIterator(COMMENDSrWriterServiceLocatorIterator *it);
  bool fitsEveryLocatorsFloor();
  REDACursor *statisticsLocatorCursor();
  bool fitsEverywhere();
  bool locatorWork(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l);
  bool schedule(COMMENDSrWriterLocatorRW *l, int32_t index);
  // The lazy GAP, then the locator's announced numbers and its readers listed as pending.
  bool announce(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l);
  bool announceOnly(COMMENDSrWriterLocatorRW *l);
  void advanceAnnounced(COMMENDSrWriterLocatorRW *l);
  bool addToGroup(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l, int32_t index);
  bool sendGroup();
  bool sendFiltered(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l, int32_t index);
  bool piggybackHeartbeatTo(const MIGRtpsGuid *reader, const REDASequenceNumber &last,
                            const REDASequenceNumber &lastVirtual);
  bool piggybackVirtualHeartbeatTo(const MIGRtpsGuid *reader);
  bool lazyGap(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l);
  void filteredStatistics(COMMENDSrWriterLocatorRW *l, int32_t index, const bool *rejected);
  bool heartbeatsToPendingReaders();
  bool tail(REDASequenceNumber *firstUnackedOut);
  void postponeTrailingHeartbeat();
  void restoreSentinel();
  void cleanup();
};

// Runs before anything is sent. It raises the writer's available range and mirrors it into the
// statistics, decides whether this sample carries heartbeats, fetches the worker's arrays and
// measures the inline QoS that the later steps edit in place.
bool Write::bookkeeping(const REDASequenceNumber *firstSn, const REDASequenceNumber *firstVirtualSn) {
  COMMENDLocalWriterStatistics *st = rw->parent._stats;
  // Through advance, a sample with a lower number than the last one leaves the range as it is, and
  // the statistics copy the resulting mark rather than the sample's own number.
  advance(&rw->parent._lastAvailableSn, sample->sn);
  st->last_available_sample_sequence_number = rw->parent._lastAvailableSn;
  REDASequenceNumber lastVSn = sample->virtualSn;
  // A batch covers several virtual numbers and virtualSn is the first of them: with virtualSn 10
  // and batchSnOffset 4 the last available virtual number becomes 14.
  if (rw->parent._batchingEnabled) lastVSn = plusOffset(lastVSn, static_cast<uint32_t>(sample->batchSnOffset));
  advance(&rw->parent._lastAvailableVirtualSn, lastVSn);
  st->last_available_sample_virtual_sequence_number = rw->parent._lastAvailableVirtualSn;
  if (firstSn != nullptr) {
    advance(&rw->parent._firstAvailableSn, *firstSn);
    st->first_available_sample_sequence_number = rw->parent._firstAvailableSn;
  }
  if (firstVirtualSn != nullptr) {
    advance(&rw->parent._firstAvailableVirtualSn, *firstVirtualSn);
    st->first_available_sample_virtual_sequence_number = rw->parent._firstAvailableVirtualSn;
  }
  heartbeatKind = COMMENDSrWriterService_heartbeatKind(rw);
  if (rw->_samplesPerPiggybackHeartbeat != 0) {
    // With four samples per heartbeat the counter goes 1, 2, 3, and the fourth write resets it to
    // 0 and carries the heartbeat. tail also reads the counter, so the reset has to happen before
    // it.
    if (++rw->_piggybackHeartbeatCounter >= rw->_samplesPerPiggybackHeartbeat) {
      rw->_piggybackHeartbeatCounter = 0;
      piggybackHeartbeat = true;
      heartbeatPendingReaders = true;
      heartbeatDue = true;
    }
  }
  // A setting of -1 turns virtual heartbeats by sample count off; otherwise they are counted apart
  // from the plain ones.
  if (rw->_samplesPerVirtualHeartbeat != -1) {
    if (++rw->_virtualHeartbeatSampleCounter == rw->_samplesPerVirtualHeartbeat) {
      rw->_virtualHeartbeatSampleCounter = 0;
      piggybackVirtualHeartbeat = true;
      virtualHeartbeatPendingReaders = true;
    }
  }
  destinationArray = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArrayPW));
  readerArray = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_largeDestinationArrayPW));
  locatorArray = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->_destinationArray2PW));
  if (destinationArray == nullptr || readerArray == nullptr || locatorArray == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_GET_WORKER_OBJECT);
    return false;
  }
  // Without serialized data or a serialized key there is nothing to serialize or to measure, and
  // cleanup has no buffers to return.
  hasPayload = (sample->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) != 0;
  // Bit 0 of an RTPS submessage's flags means little endian. It is the fallback; an existing
  // inline QoS stream gives its own byte order below.
  little = (sample->flags & 0x01) != 0;
  if (sample->inlineQosStream != nullptr && sample->inlineQos.pointer != nullptr && sample->inlineQos.length >= 4) {
    // The inline QoS ends with its sentinel; filter information goes where the sentinel is.
    hasStream = true;
    const QEXCdrStream *s = sample->inlineQosStream;
    little = s->_endian == 1;
    const char *end = s->_buffer + s->_bufferLength;
    // Octets from the start of the inline QoS to the end of the stream's buffer, not just the used
    // part: this is the room locatorWork tests before it writes signatures.
    qosCapacity = end > sample->inlineQos.pointer ? static_cast<int32_t>(end - sample->inlineQos.pointer) : 0;
    // From here until the sentinel is written back, the length leaves the sentinel out. An inline
    // QoS of 24 octets gives a base length of 20 and places the first signature at offset 36.
    sample->inlineQos.length -= 4;
    baseInlineQosLength = sample->inlineQos.length;
    signaturePosition = baseInlineQosLength + 16;
  }
  // -1 marks a sample without filter information; locatorWork and tail set the real offset when
  // signatures are written.
  sample->filterInfoOffset = -1;
  return true;
}

// While the walk stands on a locator its cursor must not move, so statistics sent from inside the
// walk use a second cursor, started on first need. After the walk the first one is free again. The
// result is null when the second cannot be started.
REDACursor *Write::statisticsLocatorCursor() {
  if (!walkOnLocator) return locatorCursor1;
  if (locatorCursor2 == nullptr) locatorCursor2 = start(me->_locatorCursorPW[1], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
  return locatorCursor2;
}

// Ends the inline QoS at its base length, which cuts off any filter block by writing the 4-octet
// sentinel over the block's head. The signatures start 16 octets further on and stay in the
// buffer, which lets tail rebuild a block around the first of them.
void Write::restoreSentinel() {
  if (!hasStream) return;
  putSentinel(sample->inlineQos.pointer + baseInlineQosLength, little);
  sample->inlineQos.length = baseInlineQosLength + 4;
  sentinelRewritten = true;
}

bool Write::lazyGap(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l) {
  // Numbers between what the locator was last told of and this sample were never announced to it
  // (filtered out, or written while the locator had nothing to receive).
  if (!COMMENDBeWriterService_sendLazyGapIfNeeded(me, writerKey, rw, key, l, readerCursor3, sample, 0, worker)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "send GAP");
  }
  return true;
}

bool Write::announce(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l) {
  // The GAP has to go first, since it is worked out from the numbers the locator was last told of.
  // If that was 5 and this sample is 8, numbers 6 and 7 are the ones to report; raising the mark
  // to 8 beforehand would hide them.
  if (!lazyGap(key, l)) return false;
  return announceOnly(l);
}

// Used directly where a GAP for this sample itself has just been sent, and through announce
// otherwise. A locator with a negative refcount gets its numbers advanced but none of its readers
// listed here.
bool Write::announceOnly(COMMENDSrWriterLocatorRW *l) {
  // Kept because the next call overwrites it, while the pending listing still needs to know how
  // far the locator had been told before this sample.
  const REDASequenceNumber oldHighestSnAnnounced = l->highestSnAnnounced;
  advanceAnnounced(l);
  if (l->refcount >= 0) {
    // The last two arguments are 0 when the plain or virtual heartbeat travels with this sample
    // and 1 when the reader still has to hear one.
    if (!COMMENDWriterService_addRRToUnicastPendingAckList(rw, l, &oldHighestSnAnnounced, readerCursor3, nullptr,
                                                           piggybackHeartbeat ? 0 : 1,
                                                           piggybackVirtualHeartbeat ? 0 : 1)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "add RR to pending ack list");
    }
    ++listedLocators;
  }
  return true;
}

void Write::advanceAnnounced(COMMENDSrWriterLocatorRW *l) {
  // The plain and virtual marks move together and only forward, so the pair describes one and the
  // same sample. highestWrittenSn is tracked apart from them because schedule raises it without
  // announcing anything.
  if (REDASequenceNumber_compare(sample->sn, l->highestSnAnnounced) > 0) {
    l->highestSnAnnounced = sample->sn;
    l->highestVirtualSnAnnounced = rw->parent._batchingEnabled
                                       ? plusOffset(sample->virtualSn, static_cast<uint32_t>(sample->batchSnOffset))
                                       : sample->virtualSn;
  }
  advance(&l->highestWrittenSn, sample->sn);
}

// The asynchronous counterpart of announce and addToGroup: it marks the sample as written, lists
// the locator's readers as pending and queues the job on the locator's send agent.
// highestSnAnnounced is left alone, since nothing has gone out yet.
bool Write::schedule(COMMENDSrWriterLocatorRW *l, int32_t index) {
  l->highestWrittenSn = sample->sn;
  if (l->refcount >= 0) {
    if (!COMMENDWriterService_addRRToUnicastPendingAckList(rw, l, nullptr, readerCursor3, nullptr,
                                                           piggybackHeartbeat ? 0 : 1,
                                                           piggybackVirtualHeartbeat ? 0 : 1)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "add RR to pending ack list");
    }
    ++listedLocators;
  }
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SCHEDULES_JOB, method, *writerKey, sample->sn.high,
              sample->sn.low);
  // The dispatcher takes an opaque parameter block, so the typed storage is copied out, given the
  // index of this locator's representation and copied back. The block is zeroed in between so that
  // octets beyond the structure have a fixed value.
  COMMENDSrWriterScheduleStorage s{};
  std::memcpy(&s, &scheduleStorage, sizeof s);
  s.encapsulationIndex = index;
  std::memset(&scheduleStorage, 0, sizeof scheduleStorage);
  std::memcpy(&scheduleStorage, &s, sizeof s);
  const int32_t length = sample->serializedData != nullptr ? sample->serializedData[index].buffer.length : 0;
  // The request is one unit per serialized octet, 1500 for a 1500-octet sample, and at least 1, so
  // a sample without payload still asks for something.
  const int32_t unitsRequested = length > 0 ? length : 1;
  int32_t result = 0;
  QEXEventJobDispatcher_scheduleJob(me->_facade->jobDispatcher, &result, l->jobAgent, job, &jobPriority, 0,
                                    &unitsRequested, &scheduleStorage, worker);
  // Result 1 is reported as an exhausted allocation, with a warning that names the setting to
  // raise; other nonzero results are errors. Both make the write fail.
  if (result == 1) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                "schedule job. Increase outstanding_asynchronous_sample_allocation.");
    return false;
  }
  if (result != 0) return fail(&QEX_LOG_ANY_FAILURE_s, "schedule job");
  return true;
}

// Collects locators that can share one message. The group goes out early when the next locator
// needs another representation, and at once when it reaches the fanout limit; walk sends whatever
// remains at the end.
bool Write::addToGroup(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l, int32_t index) {
  if (destinationCount > 0 && ro->_encapsulationCount >= 2 && l->designatedEncapsulation != groupEncapsulation) {
    // The walk still has this locator's area open, and the statistics step of sendGroup opens
    // locators of the same table through the second cursor, so the area is unfrozen before the
    // send.
    REDACursor_unfreezeReadWriteArea(locatorCursor1);
    if (!sendGroup()) return false;
  }
  destinationArray[destinationCount++] = key->destinationWR;
  groupEncapsulation = l->designatedEncapsulation;
  groupEncapsulationIndex = index;
  groupHighestSn = l->highestSnAnnounced;
  groupHighestVirtualSn = l->highestVirtualSnAnnounced;
  if (l->virtualHbReaderCount > 0) groupHasVirtualHeartbeatReaders = true;
  // The locator's weak reference is what the statistics step later finds it by. If it cannot be
  // had, the locator still receives the sample and only its statistics, and those of its readers,
  // are missed.
  if (REDACursor_lookupWeakReference(locatorCursor1, nullptr, &locatorArray[locatorCount])) {
    ++locatorCount;
    const int32_t listed = l->remoteReaderCount < COMMEND_SRW_LOCATOR_READER_MAX ? l->remoteReaderCount
                                                                                : COMMEND_SRW_LOCATOR_READER_MAX;
    for (int32_t i = 0; i < listed; ++i) {
      bool known = false;
      for (int32_t j = 0; j < readerCount && !known; ++j) {
        // A reader can be listed by several locators of the group. It is entered once, so one
        // message counts once in its statistics; readers beyond four times the fanout limit are
        // left out of the list.
        known = REDAWeakReference_compare(&readerArray[j], &l->remoteReaderWR[i]) == 0;
      }
      if (!known && readerCount < 4 * me->_destinationFanoutMax) readerArray[readerCount++] = l->remoteReaderWR[i];
    }
  } else {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_GET_WR_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
  }
  if (l->frontReaderCount != 0) groupHasFrontReaders = true;
  // Checked after the locator is added, so the arrays hold at most the fanout limit of
  // destinations and the next call starts with an empty group.
  if (destinationCount >= me->_destinationFanoutMax) {
    REDACursor_unfreezeReadWriteArea(locatorCursor1);
    return sendGroup();
  }
  return true;
}

// Adds a HEARTBEAT to the message under construction. All heartbeats of one write share a single
// count, so a reader reached over several locators can recognise them as the same one.
bool Write::piggybackHeartbeatTo(const MIGRtpsGuid *reader, const REDASequenceNumber &last,
                                 const REDASequenceNumber &lastVirtual) {
  if (!heartbeatCounted) {
    ++rw->_heartbeatCount;
    heartbeatCounted = true;
  }
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl->onQueueUpdate != nullptr) {
    // The listener gets pointers to the writer's first available numbers and may change them. It
    // runs before the heartbeat is built so that the announced range fits the history, and the
    // statistics copy is renewed from the result.
    sl->onQueueUpdate(sl, &rw->parent._firstAvailableSn, &rw->parent._firstAvailableVirtualSn, &ro->_writerInfo,
                      worker);
    rw->parent._stats->first_available_sample_sequence_number = rw->parent._firstAvailableSn;
    rw->parent._stats->first_available_sample_virtual_sequence_number = rw->parent._firstAvailableVirtualSn;
  }
  if (!COMMENDSrWriterService_addHeartbeat(generator, 0, reader, *writerKey, &rw->parent._firstAvailableSn, &last,
                                           &rw->parent._firstAvailableVirtualSn, &lastVirtual,
                                           static_cast<int32_t>(rw->_heartbeatCount), heartbeatKind, worker)) {
    return fail(&LOG_ADD_TO_MIG_s, "HEARTBEAT");
  }
  return true;
}

// Adds a HEARTBEAT_VIRTUAL, whose content is the writer information list obtained from the sample
// listener. The listener must provide onWriterInfoListRequest; without it the call returns false
// and the write fails. The count is raised once per write, separately from the plain one.
bool Write::piggybackVirtualHeartbeatTo(const MIGRtpsGuid *reader) {
  if (!virtualHeartbeatCounted) {
    ++rw->_virtualHeartbeatCount;
    virtualHeartbeatCounted = true;
  }
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  COMMEND_precondition(SUB, method, rw->parent._sListener->onWriterInfoListRequest == ((void *)0), return false);
  MIGRtpsWriterInfoList *list = nullptr;
  if (!sl->onWriterInfoListRequest(sl, &ro->_writerInfo, &list, ro->_channelIndex, worker)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "onWriterInfoListRequest");
  }
  if (!MIGGenerator_addHeartbeatVirtual(generator, 0, reader, *writerKey, list,
                                        static_cast<int32_t>(rw->_virtualHeartbeatCount), worker)) {
    return fail(&LOG_ADD_TO_MIG_s, "HEARTBEAT_VIRTUAL");
  }
  return true;
}


// Sends the sample, with the heartbeats due, as one message to the collected destinations, then
// counts it for their locators and readers and empties the group. It must be called with at least
// one destination; both callers see to that.
bool Write::sendGroup() {
  // An earlier locator may have left its readers' signatures in the shared inline QoS. They say
  // nothing about this group's readers, so the plain form is restored before the data is added.
  restoreSentinel();
  filterInfoOpen = false;
  sample->hasExtraInlineQos1 = groupHasFrontReaders ? 1 : 0;
  if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, destinationArray, destinationCount,
                                 rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "beginMessage");
  }
  const char *name = "DATA";
  if (!COMMENDSrWriterService_addDataSubmessage(generator, rw, &dataSize, &GUID_UNKNOWN, *writerKey, sample,
                                                groupEncapsulationIndex, &name, worker)) {
    return fail(&LOG_ADD_TO_MIG_s, name);
  }
  ++rw->_periodPushedSampleCount;
  if (piggybackHeartbeat && !piggybackHeartbeatTo(&GUID_UNKNOWN, groupHighestSn, groupHighestVirtualSn)) return false;
  if (piggybackVirtualHeartbeat && groupHasVirtualHeartbeatReaders && !piggybackVirtualHeartbeatTo(&GUID_UNKNOWN)) {
    return false;
  }
  if (!MIGGenerator_finishMessage(generator, worker)) return fail(&QEX_LOG_ANY_FAILURE_s, "finishMessage");
  // The statistics follow the finished message, so a group whose message could not be built or
  // completed adds nothing through this step.
  REDACursor *locators = statisticsLocatorCursor();
  if (locators == nullptr) return false;
  // Every locator of the group was sent the heartbeat: its time is kept in the same visit that
  // counts the sample in the locator's statistics.
  COMMENDSrWriterService_updateWriteStatistics(
      me, rw, dataSize, locators, locatorCount, locatorArray, readerCursor3, readerCount, readerArray,
      piggybackHeartbeat ? 1 : 0, piggybackHeartbeat ? now : nullptr,
      piggybackVirtualHeartbeat && groupHasVirtualHeartbeatReaders ? now : nullptr);
  destinationCount = 0;
  readerCount = 0;
  locatorCount = 0;
  filterInfoOpen = false;
  groupHasFrontReaders = false;
  groupHasVirtualHeartbeatReaders = false;
  return true;
}

// Counts once per rejecting reader, not once per sample: if two of a locator's three readers
// reject 100 octets, the writer and the locator each gain 2 events and 200 octets, and each of
// those two readers gains 1 and 100.
void Write::filteredStatistics(COMMENDSrWriterLocatorRW *l, int32_t index, const bool *rejected) {
  const int32_t size = sample->serializedData != nullptr ? sample->serializedData[index].buffer.length : 0;
  const int32_t listed = l->remoteReaderCount < COMMEND_SRW_LOCATOR_READER_MAX ? l->remoteReaderCount
                                                                              : COMMEND_SRW_LOCATOR_READER_MAX;
  for (int32_t i = 0; i < listed; ++i) {
    if (!rejected[i]) continue;
    // addEvent takes the address of the first counter and treats the fields as an array of four,
    // so count, change, bytes and their change must stay adjacent and in this order in the
    // statistics structures.
    COMMENDStatistics_addEvent(&rw->parent._stats->filtered_sample_count, static_cast<uint64_t>(size));
    COMMENDStatistics_addEvent(&l->matchedStats->filtered_sample_count, static_cast<uint64_t>(size));
    if (!REDACursor_gotoWeakReference(readerCursor3, nullptr, &l->remoteReaderWR[i])) continue;
    auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor3, nullptr));
    if (rr == nullptr) continue;
    COMMENDStatistics_addEvent(&rr->stats->filtered_sample_count, static_cast<uint64_t>(size));
    REDACursor_finishReadWriteArea(readerCursor3);
  }
}

// Sends the sample to a single locator in a message of its own, because the filter block describes
// exactly that locator's readers. locatorWork has already put the signatures in place; this adds
// the head in front and the sentinel behind.
bool Write::sendFiltered(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l, int32_t index) {
  if (!announce(key, l)) return false;
  if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, &key->destinationWR, 1,
                                 rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "beginMessage");
  }
  // The content-filter information: id 0x0055, length, one bitmap word, the bitmap, the
  // signature count, the signatures (written in place already), then the sentinel.
  char *q = sample->inlineQos.pointer;
  const int32_t at = signaturePosition - 16;
  // The 12 octets are the bitmap word count, the bitmap and the signature count. Two signatures
  // give a parameter length of 44; adding 4 for the parameter header and 4 for the sentinel makes
  // 52 octets after the base length.
  const int32_t parameterLength = 16 * numSignatures + 12;
  COMMENDSrWriterService_putFilterInfoHead(q + at, numSignatures, signatureBitmap, little);
  putSentinel(q + signaturePosition + 16 * numSignatures, little);
  sample->inlineQos.length = at + parameterLength + 8;
  sample->flags |= MIG_RTPS_DATA_FLAG_Q;
  filterInfoOpen = true;
  const bool one = l->remoteReaderCount < 2;
  // With a single listed reader the message is addressed to it by GUID, and its receiver
  // information is added when known. With more readers the unknown GUID addresses them together.
  const MIGRtpsGuid *reader = one ? &lastReaderGuid : &GUID_UNKNOWN;
  if (one && !isZeroGuid(lastReaderGuid) && lastReaderReceivers != nullptr) {
    MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, lastReaderReceivers);
  }
  const char *name = "DATA";
  if (!COMMENDSrWriterService_addDataSubmessage(generator, rw, &dataSize, reader, *writerKey, sample, index, &name,
                                                worker)) {
    return fail(&LOG_ADD_TO_MIG_s, name);
  }
  ++rw->_periodPushedSampleCount;
  COMMENDStatistics_addEvent(&rw->parent._stats->pushed_sample_count, static_cast<uint64_t>(dataSize));
  COMMENDStatistics_addEvent(&l->matchedStats->pushed_sample_count, static_cast<uint64_t>(dataSize));
  if (!COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(me, l, COMMEND_SRW_STATS_EVENT_PUSHED,
                                                                         static_cast<uint32_t>(dataSize),
                                                                         readerCursor3, worker)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator");
  }
  uint32_t *handle = rw->parent._stats->first_unacknowledged_sample_subscription_handle;
  // When no subscription is recorded as the one holding back the first unacknowledged sample, the
  // locator's first listed reader is entered. An all-zero handle is the empty mark here.
  if (handle[0] == 0 && handle[1] == 0 && handle[2] == 0 && handle[3] == 0 && l->remoteReaderCount > 0 &&
      REDACursor_gotoWeakReference(readerCursor3, nullptr, &l->remoteReaderWR[0])) {
    const auto *k = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readerCursor3));
    if (k != nullptr) {
      handle[0] = k->readerGuid.prefix.hostId;
      handle[1] = k->readerGuid.prefix.appId;
      handle[2] = k->readerGuid.prefix.instanceId;
      handle[3] = k->readerGuid.objectId;
    }
  }
  if (piggybackHeartbeat) {
    if (!piggybackHeartbeatTo(&GUID_UNKNOWN, l->highestSnAnnounced, l->highestVirtualSnAnnounced)) return false;
    l->lastHbTime = *now;
    // This path bypasses sendGroup and its common statistics step, so writer, locator and readers
    // are each counted here, for the heartbeat as for the sample above.
    COMMENDStatistics_addEvent(&rw->parent._stats->sent_heartbeat_count, HEARTBEAT_BYTES);
    COMMENDStatistics_addEvent(&l->matchedStats->sent_heartbeat_count, HEARTBEAT_BYTES);
    if (!COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(me, l, COMMEND_SRW_STATS_EVENT_HEARTBEAT,
                                                                           HEARTBEAT_BYTES, readerCursor3, worker)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator");
    }
  }
  if (piggybackVirtualHeartbeat && l->virtualHbReaderCount >= 1) {
    l->lastVirtualHbTime = *now;
    if (!piggybackVirtualHeartbeatTo(&GUID_UNKNOWN)) return false;
  }
  if (!MIGGenerator_finishMessage(generator, worker)) return fail(&QEX_LOG_ANY_FAILURE_s, "finishMessage");
  return true;
}

// Decides what one locator gets: nothing, a queued job, a place in the shared group, a filtered
// message of its own or a GAP. False stops the whole write; problems confined to this locator are
// logged and return true so that the walk goes on.
bool Write::locatorWork(const COMMENDSrWriterLocatorKey *key, COMMENDSrWriterLocatorRW *l) {
  if (l->usagecount == 0) return true;
  const bool asynchronous = ro->_tokenBucket != nullptr;
  if (asynchronous) {
    std::memset(&jobPriority, 0, sizeof jobPriority);
    jobPriority.word[0] = rw->parent._jobPriority;
    QEXEventJobDispatcher_getJobPriorityAttribute(me->_facade->jobDispatcher, l->jobAgent, &jobPriority, sample);
    COMMEND_log(SUB, LEVEL_PRIORITY, method, &LOG_SAMPLE_PRIORITY_d, jobPriority.word[0]);
  }
  if (l->designatedEncapsulation == COMMEND_SRW_ENCAPSULATION_NONE) {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_ANY_s, "invalid designated encapsulation");
    // Nothing can be sent in a representation the writer does not offer, yet the marks advance, so
    // the sample does not later count as a number this locator was never told of.
    advanceAnnounced(l);
    return true;
  }
  const int32_t index = encapsulationIndexOf(l);
  if (index < 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "valid designated encapsulation not found");
    return true;
  }
  // A valid index implies that serializedData is not null, because encapsulationIndexOf returns -1
  // without it.
  MIGGeneratorSerializedData &entry = sample->serializedData[index];
  // Serialization is done on demand, when the first locator that wants this representation is
  // reached; later locators with the same index find the buffer filled.
  if (hasPayload && entry.buffer.pointer == nullptr) {
    COMMENDWriterSampleListener *sl = rw->parent._sListener;
    if (sl->onSerializeSample == nullptr ||
        !sl->onSerializeSample(sl, &ro->_writerInfo, sample, idOf(ro->_encapsulations[index]), worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
      return true;
    }
  }
  COMMENDSrWriterScheduleStorage s{};
  std::memcpy(&s, &scheduleStorage, sizeof s);
  // scheduleStorage is shared by all locators of the walk, so a fragment mark set for the previous
  // one has to be cleared first.
  s.nextFragment = 0;
  // With a limit of 1400 and an overhead of 100, a payload of 1300 octets still fits whole and
  // 1301 needs fragments. Only an asynchronous writer with fragmentation enabled gets past the
  // next check.
  if (l->destinationMessageSizeMax < entry.buffer.length + ro->_rtpsOverhead) {
    if (!fragmentable()) return false;
    s.nextFragment = 1;
  }
  std::memcpy(&scheduleStorage, &s, sizeof s);
  // Readers are not asked one by one when the locator's refcount is negative, a finite bypass time
  // is set, the locator lists fewer readers than refer to it, or none of them filters. On keyed
  // topics the same holds for samples without data or with the disposed or unregistered bit, which
  // readers need whatever their filter says.
  const bool noPerReaderFiltering =
      l->refcount < 0 || !isInfinite(rw->parent._filterBypassTime) || l->remoteReaderCount < l->refcount ||
      l->filteredReaderCount == 0 ||
      (ro->_keyed && ((sample->flags & MIG_RTPS_DATA_FLAG_D) == 0 || (sample->statusInfo & 0x3) != 0));
  if (noPerReaderFiltering) return asynchronous ? schedule(l, index) : (announce(key, l) && addToGroup(key, l, index));

  // Per-reader filtering: the readers the locator lists are asked one by one.
  numSignatures = 0;
  signatureBitmap = 0;
  int32_t rejectedCount = 0;
  bool rejected[COMMEND_SRW_LOCATOR_READER_MAX] = {};
  if (!asynchronous && !hasStream) {
    // The signatures need an inline QoS buffer: the sample's own, or one of its pool.
    if (sample->inlineQos.pointer == nullptr && sample->inlineQosPool != nullptr) {
      // A buffer taken here is attached to the sample and stays there after the call, since tail
      // leaves the filter block in it for repairs.
      localBuffer = static_cast<char *>(REDAFastBufferPool_getBuffer(sample->inlineQosPool));
      sample->inlineQos.pointer = localBuffer;
    }
    if (sample->inlineQos.pointer != nullptr) {
      localStream = true;
      hasStream = true;
      // The size of a buffer is known only through its pool. Without a pool the capacity is 0, the
      // room test below fails and the sample goes out without signatures.
      qosCapacity = sample->inlineQosPool != nullptr ? REDAFastBufferPool_getBufferSize(sample->inlineQosPool) : 0;
      sample->inlineQos.length = 0;
      baseInlineQosLength = 0;
      signaturePosition = 16;
    }
  }
  const int32_t listed = l->remoteReaderCount < COMMEND_SRW_LOCATOR_READER_MAX ? l->remoteReaderCount
                                                                              : COMMEND_SRW_LOCATOR_READER_MAX;
  // Room for every listed reader's signature and the sentinel, or the readers filter for
  // themselves.
  const bool room = asynchronous || (hasStream && signaturePosition + 16 * listed + 4 <= qosCapacity);
  if (!room) return announce(key, l) && addToGroup(key, l, index);
  int32_t signatureCursor = signaturePosition;
  lastReaderReceivers = nullptr;
  for (int32_t i = 0; i < listed; ++i) {
    if (!REDACursor_gotoWeakReference(readerCursor3, nullptr, &l->remoteReaderWR[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      continue;
    }
    const auto *k = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readerCursor3));
    auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor3, nullptr));
    if (k == nullptr || rr == nullptr) return fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
    lastReaderGuid = k->readerGuid;
    // A copy, because the reader's area is closed at the end of each round while sendFiltered uses
    // the information after the loop.
    lastReaderReceiversCopy = rr->secureReceiverInfo;
    lastReaderReceivers = &lastReaderReceiversCopy;
    // The defaults stand for a reader without a verdict: it is not counted as rejecting and gets
    // no signature, so the sample is sent and that reader evaluates its own filter.
    bool isRejected = false, notApplicable = true;
    if (filter != nullptr && rr->filterIndex != COMMEND_SRW_FILTER_INDEX_NONE && rr->filterIndex >= 0 &&
        filterBits(filter, rr->filterIndex, &isRejected, &notApplicable) && !notApplicable) {
      if (isRejected) {
        ++rejectedCount;
        rejected[i] = true;
      } else {
        // Accept, reject, accept gives 0xA0000000. A rejecting reader leaves its bit clear but
        // still gets a signature, so that it can find its own verdict in the message. One word has
        // room for 32 signatures.
        signatureBitmap |= 0x80000000u >> numSignatures;
      }
      if (!asynchronous) {
        sample->flags |= MIG_RTPS_DATA_FLAG_Q;
        std::memcpy(sample->inlineQos.pointer + signatureCursor, rr->filterSignature, 16);
        sample->filterInfoOffset = signaturePosition;
        filterInfoOpen = true;
        signaturesKept = true;
        signatureCursor += 16;
      }
      ++numSignatures;
    }
    REDACursor_finishReadWriteArea(readerCursor3);
  }
  // One reader that did not reject is enough to send the sample to the locator; the readers that
  // did reject learn it from the bitmap. rejected was filled by position, so it matches the order
  // of the locator's reader list.
  if (rejectedCount < listed) {
    if (asynchronous) {
      filteredStatistics(l, index, rejected);
      return schedule(l, index);
    }
    if (!sendFiltered(key, l, index)) return false;
    filteredStatistics(l, index, rejected);
    return true;
  }
  // Every listed reader rejected the sample.
  if (!isInfinite(rw->_virtualHeartbeatPeriod) || rw->_samplesPerVirtualHeartbeat >= 0) {
    if (!REDACursor_unfreezeReadWriteArea(locatorCursor1)) {
      return fail(&LOG_UNFREEZE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    }
    if (!COMMENDSrWriterService_sendGapToLocator(me, writerKey, rw, key, l, readerCursor3, 0, &sample->sn, nullptr,
                                                 worker)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "send GAP");
    }
    // The variant without the lazy GAP is right here, since a GAP has just been sent.
    if (!announceOnly(l)) return false;
  }
  filteredStatistics(l, index, rejected);
  return true;
}

// Tries the index remembered in the locator first and trusts it only if the sample's entry really
// has the wanted representation. Otherwise it searches and remembers the new index.
int32_t Write::encapsulationIndexOf(COMMENDSrWriterLocatorRW *l) {
  int32_t index = l->designatedEncapsulationIndex;
  if (index >= 0 && index < ro->_encapsulationCount && sample->serializedData != nullptr &&
      static_cast<uint16_t>(sample->serializedData[index].encapsulationInfo) == l->designatedEncapsulation) {
    return index;
  }
  for (int32_t i = 0; i < ro->_encapsulationCount && sample->serializedData != nullptr; ++i) {
    // The writer's own list is compared as well, which finds an entry whose representation the
    // sample does not state. The remembered index is not accepted on that ground, so such a
    // locator is searched again for each sample.
    if (static_cast<uint16_t>(sample->serializedData[i].encapsulationInfo) == l->designatedEncapsulation ||
        idOf(ro->_encapsulations[i]) == l->designatedEncapsulation) {
      l->designatedEncapsulationIndex = i;
      return i;
    }
  }
  return -1;
}

// Tells whether a sample too large for one message may go out in fragments. It logs the reason
// when not: either the writer has fragmentation disabled, or it is synchronous and has no token
// bucket.
bool Write::fragmentable() {
  if (!ro->_fragmentationEnabled) return fail(&QEX_LOG_ANY_FAILURE_s, "fragment data. Not supported by this writer.");
  if (ro->_tokenBucket == nullptr) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "write. Reliable large data requires asynchronous writer.");
  }
  return true;
}

bool Write::initializeIterator(COMMENDSrWriterServiceLocatorIterator *it) {
  if (!COMMENDSrWriterServiceLocatorIterator_initialize(
          it, mode, &sample->targetReaderGuid, locatorCursor1, readerCursor1, rw, writerKey,
          filter != nullptr ? filter->filteredReaders : nullptr,
          filter != nullptr ? filter->notFilteredReaders : nullptr)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "initialize group iterator");
  }
  return true;
}

bool Write::fitsEveryLocatorsFloor() {
  // Every representation of the sample within the smallest limit any locator has had fits every
  // destination, whichever representation each takes: no locator needs a visit.
  if (sample->serializedData == nullptr) return true;
  for (int32_t i = 0; i < ro->_encapsulationCount; ++i) {
    // The sum is taken in 64 bits so that a very large length plus the overhead cannot wrap and
    // pass as small.
    if (static_cast<int64_t>(sample->serializedData[i].buffer.length) + ro->_rtpsOverhead >
        rw->_locatorMessageSizeMaxFloor) {
      return false;
    }
  }
  return true;
}

bool Write::fitsEverywhere() {
  // A synchronous write fails before it sends anything when the sample, as already serialized,
  // fits in no message to one of its destinations: otherwise earlier destinations would have it
  // while the caller hears that the write failed, and may write it again under a new number.
  COMMENDSrWriterServiceLocatorIterator it;
  if (!initializeIterator(&it)) return false;
  int32_t done = 0;
  if (!COMMENDSrWriterServiceLocatorIterator_next(&it, &done, rw)) return fail(&QEX_LOG_ANY_FAILURE_s, "goto next group");
  while (!done) {
    auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor1, nullptr));
    if (l == nullptr) return fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    bool fits = true;
    if (l->usagecount != 0 && l->designatedEncapsulation != COMMEND_SRW_ENCAPSULATION_NONE) {
      const int32_t index = encapsulationIndexOf(l);
      // A locator whose representation is not found counts as fitting, because locatorWork will
      // log that and skip it without failing the write.
      fits = index < 0 || l->destinationMessageSizeMax >= sample->serializedData[index].buffer.length + ro->_rtpsOverhead;
    }
    REDACursor_finishReadWriteArea(locatorCursor1);
    // The check runs for synchronous writers only, and for those fragmentable returns false in
    // both of its branches. It is called to log the fitting reason.
    if (!fits) return fragmentable();
    if (!COMMENDSrWriterServiceLocatorIterator_next(&it, &done, rw)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "goto next group");
    }
  }
  return true;
}

// Goes through the destination locators in the order the iterator gives, lets locatorWork handle
// each, then sends the group still waiting and finalizes the job. A writer without matching
// locators returns true with nothing sent.
bool Write::walk() {
  locatorCursor1 = start(me->_locatorCursorPW[0], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
  if (locatorCursor1 == nullptr) return false;
  mode = 1;
  if (!isZeroGuid(sample->targetReaderGuid)) {
    mode = 0;
  } else if (filter != nullptr && (filter->filteredReaders != nullptr || filter->notFilteredReaders != nullptr)) {
    mode = 2;
  }
  // Virtual heartbeats override a directed or filtered walk, so every locator is visited,
  // including those where the filter rejected the sample and a GAP has to be sent.
  if (!isInfinite(rw->_virtualHeartbeatPeriod) || rw->_samplesPerVirtualHeartbeat >= 0) mode = 1;
  if (mode != 1) {
    readerCursor1 = start(me->_remoteReaderCursorPW[0], COMMEND_SRW_REMOTE_READER_TABLE_NAME);
    if (readerCursor1 == nullptr) return false;
  }
  // The tests are ordered by cost: the floor comparison needs no locator visit, and only when it
  // fails does fitsEverywhere walk the locators with the same cursor. The real walk therefore
  // initializes its iterator anew.
  if (ro->_tokenBucket == nullptr && hasPayload && !fitsEveryLocatorsFloor() && !fitsEverywhere()) return false;
  COMMENDSrWriterServiceLocatorIterator it;
  if (!initializeIterator(&it)) return false;
  int32_t done = 0;
  if (!COMMENDSrWriterServiceLocatorIterator_next(&it, &done, rw)) return fail(&QEX_LOG_ANY_FAILURE_s, "goto next group");
  if (!done) {
    const bool asynchronous = ro->_tokenBucket != nullptr;
    if (asynchronous) {
      // The heartbeat flags travel with the job and are cleared here, because the sample leaves
      // later, from the send agents. heartbeatDue keeps the fact that this sample had one.
      COMMENDSrWriterSampleJobStorage js{sample->sn, piggybackHeartbeat ? 1 : 0, piggybackVirtualHeartbeat ? 1 : 0};
      piggybackHeartbeat = false;
      piggybackVirtualHeartbeat = false;
      QEXEventJobDispatcherParam jobStorage;
      std::memset(&jobStorage, 0, sizeof jobStorage);
      std::memcpy(&jobStorage, &js, sizeof js);
      int32_t result = 0;
      job = QEXEventJobDispatcher_defineJob(me->_facade->jobDispatcher, &result, rw->_sampleJobGroup, 1,
                                            maxBlockingTime, &jobStorage, worker);
      if (result == 1 || job == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                    "define new job. Increase outstanding_asynchronous_sample_allocation.");
        return false;
      }
      COMMENDSrWriterScheduleStorage s{};
      REDAWeakReference_setInvalid(&s.remoteReaderWR);
      std::memset(&scheduleStorage, 0, sizeof scheduleStorage);
      std::memcpy(&scheduleStorage, &s, sizeof s);
    }
    readerCursor3 = start(me->_remoteReaderCursorPW[2], COMMEND_SRW_REMOTE_READER_TABLE_NAME);
    if (readerCursor3 == nullptr) return false;
    while (!done) {
      const auto *key = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(locatorCursor1));
      auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor1, nullptr));
      if (key == nullptr || l == nullptr) return fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      // Set just while locatorWork runs, so that a group sent from inside it picks the second
      // locator cursor. The area is closed before a failure is returned.
      walkOnLocator = true;
      const bool ok = locatorWork(key, l);
      REDACursor_finishReadWriteArea(locatorCursor1);
      walkOnLocator = false;
      if (!ok) return false;
      if (!COMMENDSrWriterServiceLocatorIterator_next(&it, &done, rw)) {
        return fail(&QEX_LOG_ANY_FAILURE_s, "goto next group");
      }
    }
    // The last filtered locator left its block in place and no group may follow, so the sentinel
    // goes back to the base offset: signaturePosition minus 16 is that offset, and minus 12 is the
    // length with the 4 sentinel octets.
    if (filterInfoOpen) {
      putSentinel(sample->inlineQos.pointer + signaturePosition - 16, little);
      sample->inlineQos.length = signaturePosition - 12;
      sentinelRewritten = true;
    }
    if (destinationCount > 0 && !sendGroup()) return false;
    if (job != nullptr) {
      QEXEventJobDispatcherDefinedJob *j = job;
      // Cleared before the call so that cleanup does not finalize the same job again when
      // finalizing fails.
      job = nullptr;
      if (!QEXEventJobDispatcher_finalizeJob(me->_facade->jobDispatcher, j, worker)) {
        return fail(&QEX_LOG_ANY_FAILURE_s, "finalize job");
      }
    }
  }
  return true;
}

// Sends a due heartbeat straight to readers that still owe an acknowledgement but were not reached
// with this sample. Without it a directed or filtered write would take the heartbeat only to the
// locators it visited.
bool Write::heartbeatsToPendingReaders() {
  if (!(heartbeatPendingReaders || virtualHeartbeatPendingReaders) || listedLocators >= rw->_activeUnicastLocatorCount) {
    return true;
  }
  // The walk has ended: its locator cursor, when it ran, is free.
  REDACursor *locators = locatorCursor1 != nullptr ? locatorCursor1 : locatorCursor2;
  if (locators == nullptr) {
    locatorCursor2 = start(me->_locatorCursorPW[1], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    if (locatorCursor2 == nullptr) return false;
    locators = locatorCursor2;
  }
  COMMENDSrWriterServiceRRPendingAckIterator it;
  COMMENDSrWriterServiceRRPendingAckIterator_initialize(&it, rw);
  while (COMMENDSrWriterRemoteReaderRW *rr = COMMENDSrWriterServiceRRPendingAckIterator_next(&it)) {
    if (!rr->needsHeartbeat && !rr->needsVirtualHeartbeat) continue;
    // Such a reader was written this very sample, so its heartbeat goes with the sample, whether
    // in the message or through the job.
    if (REDASequenceNumber_compare(rr->lastWrittenSn, sample->sn) == 0) continue;
    if (rr->keyPtr == nullptr || rr->roPtr == nullptr) continue;
    REDASequenceNumber highest{}, highestVirtual{};
    // The heartbeat must not claim numbers the reader was not told of, so its upper end comes from
    // what was announced to it, not from the sample just written.
    if (!COMMENDSrWriterService_getHighestSnAnnounced(&highest, &highestVirtual, ro->_trackLocatorSnState, rw,
                                                      locators, rr->roPtr, rr)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "getHighestSnAnnounced");
    }
    if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, rr->unicastDestinationWRs,
                                   rr->unicastLocatorCount, rw->parent._transportPriority,
                                   &rw->parent._secureReceivers, worker)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "beginMessage");
    }
    if (heartbeatPendingReaders && rr->needsHeartbeat) {
      rr->timeOfLastHeartbeat = *now;
      if (!heartbeatCounted) {
        ++rw->_heartbeatCount;
        heartbeatCounted = true;
      }
      if (!COMMENDSrWriterService_addHeartbeat(generator, 0, &rr->keyPtr->readerGuid, *writerKey,
                                               &rw->parent._firstAvailableSn, &highest,
                                               &rw->parent._firstAvailableVirtualSn, &highestVirtual,
                                               static_cast<int32_t>(rw->_heartbeatCount), heartbeatKind, worker)) {
        return fail(&LOG_ADD_TO_MIG_s, "HEARTBEAT");
      }
      COMMENDStatistics_addEvent(&rw->parent._stats->sent_heartbeat_count, HEARTBEAT_BYTES);
      COMMENDStatistics_addEvent(&rr->stats->sent_heartbeat_count, HEARTBEAT_BYTES);
      COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(
          me, rr->roPtr, rr, COMMEND_SRW_STATS_EVENT_HEARTBEAT, HEARTBEAT_BYTES, locators, worker);
      rr->needsHeartbeat = 0;
    }
    if (virtualHeartbeatPendingReaders && rr->needsVirtualHeartbeat) {
      rr->timeOfLastVirtualHeartbeat = *now;
      if (!piggybackVirtualHeartbeatTo(&rr->keyPtr->readerGuid)) return false;
      rr->needsVirtualHeartbeat = 0;
    }
    if (!MIGGenerator_finishMessage(generator, worker)) return fail(&QEX_LOG_ANY_FAILURE_s, "finishMessage");
  }
  return true;
}

// Settles the books after sending: lists readers that owe an acknowledgement, moves the first
// unacknowledged number, posts timed events and leaves the sample's inline QoS in the form the
// history keeps. When readers still owe acknowledgements, *firstUnackedOut is not written.
bool Write::tail(REDASequenceNumber *firstUnackedOut) {
  rw->parent._secureReceivers.perMessage = 1;
  if (mode == 1) {
    // The walk's listing cursor is free once the walk has ended; without a walk, one of its own.
    REDACursor *readers = readerCursor3;
    if (readers == nullptr) {
      readerCursor1 = start(me->_remoteReaderCursorPW[0], COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      if (readerCursor1 == nullptr) return false;
      readers = readerCursor1;
    }
    COMMENDSrWriterRemoteReaderKey first{};
    first.writerOid = *writerKey;
    // Keys are ordered by writer first, so a key with this writer and a zero reader GUID leads to
    // its first reader, and the loop ends at the first key of another writer.
    if (REDACursor_gotoKeyLargerOrEqual(readers, nullptr, &first)) {
      do {
        const auto *k = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readers));
        if (k == nullptr || k->writerOid != *writerKey) break;
        auto *rr = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
        if (rr == nullptr) return fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
        // Readers without a multicast locator are listed through their own record, which covers
        // those on locators the walk skipped or, without a walk, did not reach at all.
        if (rr->multicastLocatorCount == 0) {
          COMMENDWriterService_addRRToUnicastPendingAckList(rw, nullptr, nullptr, nullptr, rr, 0, 0);
        }
        REDACursor_finishReadWriteArea(readers);
      } while (REDACursor_gotoNext(readers));
    }
  }
  COMMENDLocalWriterStatistics *st = rw->parent._stats;
  if (rw->_numActiveRR == 0) {
    if (firstUnackedOut != nullptr) {
      // No active reader has to acknowledge, so everything up to the last available number counts
      // as acknowledged: if that is 41, the first unacknowledged number is 42.
      rw->_firstUnackedSn = REDASequenceNumber_plusOne(rw->parent._lastAvailableSn);
      rw->_firstUnackedVirtualSn = REDASequenceNumber_plusOne(rw->parent._lastAvailableVirtualSn);
      st->first_unacknowledged_sample_sequence_number = rw->_firstUnackedSn;
      st->first_unacknowledged_sample_virtual_sequence_number = rw->_firstUnackedVirtualSn;
      std::memset(st->first_unacknowledged_sample_subscription_handle, 0,
                  sizeof st->first_unacknowledged_sample_subscription_handle);
      *firstUnackedOut = rw->_firstUnackedSn;
    } else if (rw->_piggybackHeartbeatCounter == 0) {
      if (!COMMENDSrWriterService_postWriterEvent(me, &me->_heartbeatEventListener, &TIME_ZERO, writerWR,
                                                  rw->_heartbeatEpoch, method, "event")) {
        return false;
      }
    }
  } else if (REDAInlineList_getFirst(&rw->_unicastPendingAckList) == nullptr &&
             REDAInlineList_getFirst(&rw->_multicastPendingAckList) == nullptr) {
    // Active readers exist but neither pending list has an entry, so nobody owes this sample and
    // the mark moves to the number after it.
    rw->_firstUnackedSn = REDASequenceNumber_plusOne(sample->sn);
    st->first_unacknowledged_sample_sequence_number = rw->_firstUnackedSn;
    std::memset(st->first_unacknowledged_sample_subscription_handle, 0,
                sizeof st->first_unacknowledged_sample_subscription_handle);
    if (firstUnackedOut != nullptr) *firstUnackedOut = rw->_firstUnackedSn;
  }
  // The sample is sent: a heartbeat that cannot be brought forward (logged) leaves it to the
  // periodic one, without failing the write.
  if (!heartbeatDue) postponeTrailingHeartbeat();
  // The sample as it stays in the history: with one signature when filtering wrote some, so that
  // repairs find the slot; with its sentinel back otherwise.
  if (signaturesKept) {
    char *q = sample->inlineQos.pointer;
    const int32_t at = signaturePosition - 16;
    sample->flags |= MIG_RTPS_DATA_FLAG_Q;
    // Signatures of the last filtered locator begin at signaturePosition, so the first one can be
    // reused as it is. Head 16, signature 16 and sentinel 4 make the 36 octets after the base
    // length.
    COMMENDSrWriterService_putFilterInfoHead(q + at, 1, 0x80000000u, little);
    putSentinel(q + at + 32, little);
    sample->inlineQos.length = at + 36;
    sample->filterInfoOffset = signaturePosition;
  } else if (baseInlineQosLength > 0 && !sentinelRewritten) {
    sample->flags |= MIG_RTPS_DATA_FLAG_Q;
    putSentinel(sample->inlineQos.pointer + baseInlineQosLength, little);
    sample->inlineQos.length = baseInlineQosLength + 4;
  } else if (hasStream && !localStream && !sentinelRewritten) {
    restoreSentinel();
  }
  // The flag keeps a single event of this kind pending: the first write that finds readers with
  // positive acknowledgements disabled posts it, and later writes pass by while it is set.
  if (rw->_ackStateUpdateEventPosted == 0 && rw->_numPositiveAcksDisabledRR != 0) {
    QEXNtpTime t{};
    if (me->_facade->internalClock == nullptr ||
        !me->_facade->internalClock->getTime(me->_facade->internalClock, &t)) {
      t = *now;
    }
    rw->_nextAckDelayCheckTime = COMMENDSrWriterService_addTime(t, rw->_ackDelayCheckPeriod);
    rw->_nextKeepDurationIncreaseTime = COMMENDSrWriterService_addTime(t, rw->_keepDurationIncreaseHoldOff);
    rw->_minKeepDurationExpiryTime = COMMENDSrWriterService_addTime(t, rw->_minSampleKeepDuration);
    if (!COMMENDSrWriterService_postWriterEvent(me, &me->_ackDelayUpdateEventListener, &rw->_nextAckDelayCheckTime,
                                                &rw->_selfWR, 0, method, "ackStateUpdate event")) {
      return false;
    }
    rw->_ackStateUpdateEventPosted = 1;
  }
  return true;
}

// Readers written this sample without a heartbeat hear of it at the next one, which may be a
// whole period away: the last sample of a burst would wait that long for its acknowledgement.
// The trailing heartbeat goes out once the writer wrote nothing for the trailing delay: each
// write puts the pending event off (it re-times itself when it comes due early), so a burst gets
// one heartbeat however many samples it has, and the periodic heartbeat keeps its schedule.
void Write::postponeTrailingHeartbeat() {
  if (!rw->_trailingHeartbeat || rw->_numActiveRR == 0) return;
  if (REDAInlineList_getFirst(&rw->_unicastPendingAckList) == nullptr &&
      REDAInlineList_getFirst(&rw->_multicastPendingAckList) == nullptr) {
    return;
  }
  QEXNtpTime t{};
  if (me->_facade->internalClock == nullptr || !me->_facade->internalClock->getTime(me->_facade->internalClock, &t)) {
    t = *now;
  }
  rw->_trailingHeartbeatLastWrite = t;
  // With an event already pending, recording the time of this write is enough, because the event
  // compares it and re-times itself. This keeps the cost of a burst to one posted event.
  if (rw->_trailingHeartbeatPosted) return;
  const QEXNtpTime at = COMMENDSrWriterService_addTime(t, rw->_trailingHeartbeatDelay);
  // One trailing event per writer: its storage carries no epoch.
  if (COMMENDSrWriterService_postWriterEvent(me, &me->_trailingHeartbeatEventListener, &at, &rw->_selfWR, 0, method,
                                             "trailing heartbeat event")) {
    // Set only after the event was posted, so a failed attempt is repeated by the next write that
    // gets this far.
    rw->_trailingHeartbeatPosted = 1;
  }
}

// Runs after success and failure alike. The cursors go last, because ro and rw, which the step
// before still reads, belong to the record the writer cursor holds.
void Write::cleanup() {
  if (job != nullptr) QEXEventJobDispatcher_finalizeJob(me->_facade->jobDispatcher, job, worker);
  if (hasPayload && ro != nullptr && rw != nullptr) {
    COMMENDSrWriterService_returnLocatorsSerializedData(sample, ro, rw, worker);
  }
  finishCursors();
}

// The order is fixed: bookkeeping sets the flags and arrays the walk uses, the walk settles who
// was listed, the heartbeats go to those it left out, and tail depends on what all of them
// recorded. The first failure ends the call, and the caller runs cleanup.
bool Write::run(REDASequenceNumber *firstUnackedOut, const REDASequenceNumber *firstSn,
                const REDASequenceNumber *firstVirtualSn) {
  if (!bookkeeping(firstSn, firstVirtualSn)) return false;
  if (ro->_trackLocatorSnState == 0) {
    // Readers learn of the sample from heartbeats and ask for it.
    if (hasStream) restoreSentinel();
  } else {
    if (!walk()) return false;
    if (!heartbeatsToPendingReaders()) return false;
  }
  return tail(firstUnackedOut);
}

}  // namespace

// Writes one sample for the given writer and returns 1 on success, 0 on failure. It opens the
// writer's record, keeps it open for the whole call and leaves the work to run. filterResult may
// be null; so may firstSn, firstVirtualSn and firstUnackedSnOut.
int COMMENDSrWriterService_write(COMMENDWriterService *service, REDASequenceNumber *firstUnackedSnOut,
                                 const REDAWeakReference *writer, const REDASequenceNumber *firstSn,
                                 const REDASequenceNumber *firstVirtualSn, MIGGeneratorSample *sample,
                                 const QEXNtpTime *now, const QEXNtpTime *maxBlockingTime,
                                 COMMENDFilterStatusEx *filterResult, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_write";
  auto *w = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       w == ((void *)0) || writer == ((void *)0) || sample == ((void *)0) || worker == ((void *)0),
                       return 0);
  // The values are matched to the members of Write by position, so the first twelve members must
  // keep their order. The members after them start from their own initializers.
  Write call{w, method, worker, w->_facade->generator, writer, nullptr, nullptr, nullptr, sample,
             now, maxBlockingTime, filterResult};
  QEXNtpTime clockNow{};
  // A caller without a time gets the internal clock's; without a clock the time is zero. clockNow
  // lives until the end of this function, longer than call uses the pointer.
  if (call.now == nullptr) {
    if (w->_facade->internalClock != nullptr) w->_facade->internalClock->getTime(w->_facade->internalClock, &clockNow);
    call.now = &clockNow;
  }
  call.writerCursor = call.start(w->_writerCursorPW[0], COMMEND_SRW_WRITER_TABLE_NAME);
  // A direct return is enough here: the failed start recorded no cursor, so there is nothing to
  // finish.
  if (call.writerCursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(call.writerCursor, nullptr, writer)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    call.finishCursors();
    return 0;
  }
  call.writerKey = static_cast<const uint32_t *>(REDACursor_getKey(call.writerCursor));
  call.ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(call.writerCursor));
  call.rw = call.writerKey != nullptr && call.ro != nullptr
                ? static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(call.writerCursor, nullptr))
                : nullptr;
  if (call.rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    call.finishCursors();
    return 0;
  }
  // A writer whose listeners are not set is not completely set up.
  if (call.rw->parent._sListener == nullptr || call.rw->_aListener == nullptr) {
    call.finishCursors();
    return 0;
  }
  const bool ok = call.run(firstUnackedSnOut, firstSn, firstVirtualSn);
  call.cleanup();
  return ok ? 1 : 0;
}

// Replaces the writer's available range with the one given and copies it into the statistics, so
// that later heartbeats announce it. Returns 1 when the range was stored, and 0 when the writer is
// not found, cannot be opened or has no listeners set yet.
int COMMENDSrWriterService_firstLastSequenceNumberChanged(COMMENDWriterService *service,
                                                          const REDAWeakReference *writer,
                                                          const REDASequenceNumber *firstSn,
                                                          const REDASequenceNumber *lastSn,
                                                          const REDASequenceNumber *firstVirtualSn,
                                                          const REDASequenceNumber *lastVirtualSn, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_firstLastSequenceNumberChanged";
  auto *w = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       w == ((void *)0) || writer == ((void *)0) || firstSn == ((void *)0) ||
                           firstVirtualSn == ((void *)0) || lastSn == ((void *)0) || lastVirtualSn == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  REDACursor *c = COMMENDSrWriterService_startCursor(w->_writerCursorPW[0], worker, method,
                                                     COMMEND_SRW_WRITER_TABLE_NAME, false);
  if (c == nullptr) return 0;
  int result = 0;
  if (!REDACursor_gotoWeakReference(c, nullptr, writer)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
  } else if (auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr)); rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
  } else {
    if (rw->parent._sListener != nullptr && rw->_aListener != nullptr) {
      // Plain assignment: the history may lower them.
      rw->parent._firstAvailableSn = *firstSn;
      rw->parent._lastAvailableSn = *lastSn;
      rw->parent._firstAvailableVirtualSn = *firstVirtualSn;
      rw->parent._lastAvailableVirtualSn = *lastVirtualSn;
      COMMENDLocalWriterStatistics *st = rw->parent._stats;
      st->first_available_sample_sequence_number = *firstSn;
      st->last_available_sample_sequence_number = *lastSn;
      st->first_available_sample_virtual_sequence_number = *firstVirtualSn;
      st->last_available_sample_virtual_sequence_number = *lastVirtualSn;
      result = 1;
    }
    // Closes the area on both outcomes of the listener check; the two failure branches above
    // opened none.
    REDACursor_finishReadWriteArea(c);
  }
  REDACursor_finish(c);
  return result;
}
