// The anonymous writer service: write, the periodic repeat, the domain broadcast, liveliness and
// the answers to acknowledgement requests.
#include <cstring>

#include "containers/worker_stat.h"
#include "netio/sender.h"
#include "platform/heap.h"
#include "platform/host.h"
#include "protocol/anon_writer_service.h"
#include "protocol/commend_log.h"
#include "protocol/local_reader.h"
#include "protocol/service_cursor.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_ANON_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
constexpr QEXNtpTime TIME_ZERO = {0, 0};
constexpr int32_t FILTER_INDEX_NONE = 0x7FFFFFFF;
// The number of destinations write can gather on its stack. A reader with 16 destinations needs no
// heap; when write needs room for 17 or more it allocates an array and frees it on the way out.
constexpr int32_t DESTINATION_ARRAY_LOCAL = 16;
// Both flags go into addHeartbeat. FINAL tells readers that no acknowledgement is required;
// LIVELINESS, used together with it, makes the heartbeat a sign of life.
constexpr uint8_t HEARTBEAT_FLAG_FINAL = 0x02;
constexpr uint8_t HEARTBEAT_FLAG_LIVELINESS = 0x04;
constexpr uint8_t ACKNACK_FLAG_FINAL = 0x02;
constexpr uint8_t SAMPLE_FLAG_LITTLE_ENDIAN = 0x01;
constexpr uint8_t SAMPLE_FLAG_INLINE_QOS = 0x02;
// onSubmessage acts on this submessage id alone and ignores the others.
constexpr int32_t SUBMESSAGE_ACKNACK = 0x06;

const QEXLogMessage LOG_PERIODIC_HEARTBEAT = {QEXLog_makeId(M, 14, 0x010), "writing periodic heartbeat\n"};
const QEXLogMessage LOG_PERIODIC_UNKEYED_xxd = {QEXLog_makeId(M, 14, 0x011),
                                                "writing periodic unkeyed data: SN=0x%X%08X, %d bytes\n"};
const QEXLogMessage LOG_PERIODIC_KEYED_xxsd = {QEXLog_makeId(M, 14, 0x012),
                                               "writing periodic keyed data: SN=0x%X%08X, key=%s, %d bytes\n"};

const char *const WRITER_TABLE = COMMEND_ANON_WRITER_TABLE_NAME;
const char *const READER_TABLE = COMMEND_ANON_REMOTE_READER_TABLE_NAME;
const char *const GROUP_TABLE = COMMEND_ANON_GROUP_TABLE_NAME;

// Returns a reference to one of its arguments, the first on a tie, so the result must be copied
// before either argument goes away; the callers here assign it straight into a field.
const REDASequenceNumber &maxSn(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  return REDASequenceNumber_compare(a, b) >= 0 ? a : b;
}
// The GUID counts as unknown only when all four words are zero. write takes such a target as "no
// particular reader".
bool isUnknownGuid(const MIGRtpsGuid &g) {
  return g.prefix.hostId == 0 && g.prefix.appId == 0 && g.prefix.instanceId == 0 && g.objectId == 0;
}

// The cast works only while the generic listener sits at the very start of the service's event
// listener; a member placed before it would make service read from the wrong place.
COMMENDAnonWriterService *serviceOf(QEXEventGeneratorListener *listener) {
  return reinterpret_cast<COMMENDAnonWriterServiceEventListener *>(listener)->service;
}

REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, const char *table,
                        bool lock) {
  return COMMENDService_startCursor(SUB, perWorker, worker, method, table, lock);
}

using Writer = COMMENDAnonWriterHold;
using Missing = COMMENDAnonWriterMissing;

// Looks the writer up by weak reference or by object id: callers give one and pass null for the
// other. After true, the writer stays entered until leaveWriter; after false, there is nothing to
// leave.
bool enterWriter(COMMENDAnonWriterService *me, Writer *w, const REDAWeakReference *wr, const uint32_t *oid,
                 Missing missing, const char *method, REDAWorker *worker) {
  return COMMENDAnonWriterService_enterWriter(me, w, wr, oid, false, missing, method, worker);
}
void leaveWriter(Writer *w) { COMMENDAnonWriterService_leaveWriter(w); }

// The event storage is an opaque block, so its bytes are copied out instead of being read through
// a cast pointer. This layout serves the repeating events; the send-data event keeps a group
// reference in its storage instead and must not be read with this.
REDAWeakReference weakReferenceOf(const QEXEventGeneratorListenerStorage *storage, int32_t *generation) {
  COMMENDAnonWriterEventStorage s;
  std::memcpy(&s, storage, sizeof s);
  if (generation != nullptr) *generation = s.generation;
  return s.writer;
}

// The destinations come in one of two forms: the writer's destination group with a null array and
// count 0, or a null group with an array of count references. After true the caller adds
// submessages and then calls finishMessage; when an add fails, the message is left unfinished and
// is not sent.
bool beginMessage(COMMENDAnonWriterService *me, Writer &w, QEXNetioSenderDestinationGroup *group,
                  const REDAWeakReference *destinations, int32_t count, const char *method, REDAWorker *worker) {
  if (!MIGGenerator_beginMessage(me->facade->generator, MIG_GENERATOR_ENDIAN_UNKNOWN, group, destinations, count,
                                 w.rw->transportPriority, &w.rw->secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  return true;
}

// The domain broadcast alone finishes with the alternate magic "RTPX". It goes to the default
// domain's discovery address (239.255.0.1:7400) whatever the participant's domain: this system's
// receivers read it like "RTPS" and see the domain the announcement names, while other
// implementations drop it; with the standard header they would take a participant of any domain
// for one of domain 0 and announce themselves back to it across the domains.
bool finishMessage(COMMENDAnonWriterService *me, bool rtpx, const char *method, REDAWorker *worker) {
  const int ok = rtpx ? MIGGenerator_finishMessageRtpx(me->facade->generator, worker)
                      : MIGGenerator_finishMessage(me->facade->generator, worker);
  if (!ok) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
  return ok != 0;
}

bool addData(COMMENDAnonWriterService *me, Writer &w, const MIGRtpsGuid *reader, const MIGGeneratorSample *sample,
             const char *method, REDAWorker *worker) {
  int32_t size = 0;
  if (!MIGGenerator_addData(me->facade->generator, &size, reader, w.oid, sample, 0, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "DATA");
    return false;
  }
  return true;
}

// Announces the range held in the writer's record, so whoever changes firstSn or lastSn decides
// what the next heartbeat says. The count goes up before the submessage is built, which means a
// failed add skips a number rather than using it twice.
bool addHeartbeat(COMMENDAnonWriterService *me, Writer &w, uint8_t flags, const char *method, REDAWorker *worker) {
  ++w.rw->heartbeatCount;
  if (!MIGGenerator_addHeartbeat(me->facade->generator, flags, &GUID_UNKNOWN, w.oid, &w.rw->firstSn, &w.rw->lastSn,
                                 &w.rw->firstVirtualSn, &w.rw->lastVirtualSn, w.rw->heartbeatCount, 1, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "HEARTBEAT");
    return false;
  }
  return true;
}

// The serialized size of a sample, counted against the answer's byte budget.
int32_t serializedSize(const MIGGeneratorSample *s) {
  return s->serializedData != nullptr ? s->serializedData[0].buffer.length : s->data.length;
}

// Lends the sample of requestSn from the history; nextRelevantSn receives where the next
// relevant data starts.
bool requestData(Writer &w, const REDASequenceNumber &requestSn, MIGGeneratorSample **sample, int *valid,
                 REDASequenceNumber *nextRelevantSn, REDASequenceNumber *nextRelevantVirtualSn, REDAWorker *worker) {
  COMMENDWriterSampleListener *l = w.rw->sampleListener;
  // The listener gets copies of the range, so whatever it writes there does not reach the writer's
  // record.
  REDASequenceNumber firstRelevantSn = w.rw->firstSn;
  REDASequenceNumber firstRelevantVirtualSn = w.rw->firstVirtualSn;
  *sample = nullptr;
  *valid = 0;
  const int ok = l->onDataRequest(l, sample, valid, &firstRelevantSn, nextRelevantSn, &firstRelevantVirtualSn,
                                  nextRelevantVirtualSn, nullptr, &w.ro->listenerStorage, &requestSn,
                                  FILTER_INDEX_NONE, nullptr, nullptr, nullptr, worker);
  // A history that claims a valid sample but hands none over is treated as having no data, so
  // callers may use the sample whenever *valid is set after success.
  if (ok && *valid && *sample == nullptr) *valid = 0;
  return ok != 0;
}

// Gives a sample lent by requestData back to the history. Null is accepted, so callers need not
// track whether a loan took place. The writer must still be entered, since both the listener and
// its storage are reached through w.
void returnSample(Writer &w, MIGGeneratorSample *sample, REDAWorker *worker) {
  if (sample == nullptr) return;
  COMMENDWriterSampleListener *l = w.rw->sampleListener;
  if (l != nullptr) l->onDataLoanFinish(l, sample, &w.ro->listenerStorage, worker);
}

void logPeriodicData(const Writer &w, const MIGGeneratorSample *s, const char *method) {
  // The gate is asked first so that the key is not turned into text when the message would not be
  // logged.
  if (!QEXLog_gate(&COMMENDLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL)) return;
  if (w.ro->hasKey) {
    char text[37];
    REDABuffer buffer = {static_cast<int32_t>(sizeof text), text};
    const char *key = MIGRtpsKeyHash_toString(&s->keyHash, &buffer);
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_PERIODIC_KEYED_xxsd, static_cast<unsigned>(s->sn.high),
                s->sn.low, key != nullptr ? key : "", serializedSize(s));
  } else {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_PERIODIC_UNKEYED_xxd, static_cast<unsigned>(s->sn.high),
                s->sn.low, serializedSize(s));
  }
}

// Sends the writer's last sample in a message already begun. 1 sent, 0 failed inside the
// message (the message is abandoned), -1 the history had nothing to send this round.
int sendLastSample(COMMENDAnonWriterService *me, Writer &w, bool rtpx, const char *method, REDAWorker *worker) {
  MIGGeneratorSample *sample = nullptr;
  int valid = 0;
  // Both outputs start at the current end of the range. They are passed only because the history's
  // interface needs them; nothing below reads them.
  REDASequenceNumber nextRelevantSn = w.rw->lastSn;
  REDASequenceNumber nextRelevantVirtualSn = w.rw->lastVirtualSn;
  const REDASequenceNumber requestSn = w.rw->lastSn;
  if (!requestData(w, requestSn, &sample, &valid, &nextRelevantSn, &nextRelevantVirtualSn, worker) || !valid) {
    // A sample can be handed over without being valid. It is still a loan and goes back at once,
    // and the round counts as one with nothing to send.
    if (sample != nullptr && !valid) returnSample(w, sample, worker);
    return -1;
  }
  logPeriodicData(w, sample, method);
  // The sample stays on loan until finishMessage has run and is given back only below. Keep that
  // order, because the message is built from the sample's data.
  const bool sent = addData(me, w, &GUID_UNKNOWN, sample, method, worker) && finishMessage(me, rtpx, method, worker);
  // The announced range moves only with what was actually sent.
  if (sent) w.rw->lastSn = maxSn(w.rw->lastSn, sample->sn);
  returnSample(w, sample, worker);
  return sent ? 1 : 0;
}

bool isMulticastAddress(const unsigned char *a) {
  bool firstTwelveZero = true;
  for (int i = 0; i < 12; ++i) firstTwelveZero = firstTwelveZero && a[i] == 0;
  return (firstTwelveZero && (a[12] & 0xF0) == 0xE0) || a[0] == 0xFF;
}
bool isZeroAddress(const unsigned char *a) {
  for (int i = 0; i < 16; ++i) {
    if (a[i] != 0) return false;
  }
  return true;
}

// The locator an answer goes to: the multicast reply locator of the message when it is one, else
// its unicast reply locator, each with the kind it came with. False when there is none.
bool replyLocatorOf(const MIGInterpreterContext *c, QEXNetioLocator *locator) {
  const QEXNetioLocator &mc = c->multicastReplyLocator;
  const QEXNetioLocator &uc = c->unicastReplyLocator;
  // Kind, port and address must all fit. A multicast reply locator that holds a unicast address is
  // passed over and the unicast one is tried instead. locator is written only when the result is
  // true.
  if (mc.kind != QEX_NETIO_LOCATOR_KIND_INVALID && mc.port != 0 &&
      isMulticastAddress(reinterpret_cast<const unsigned char *>(&mc.address))) {
    *locator = mc;
    return true;
  }
  if (uc.kind != QEX_NETIO_LOCATOR_KIND_INVALID && uc.port != 0 &&
      !isZeroAddress(reinterpret_cast<const unsigned char *>(&uc.address))) {
    *locator = uc;
    return true;
  }
  return false;
}

// On failure it logs a warning that names the kind of destination. onSubmessage does not use the
// result; it sets the reference invalid beforehand and then looks at the reference itself.
bool addReplyDestination(COMMENDAnonWriterService *me, Writer &w, const QEXNetioLocator &locator,
                         REDAWeakReference *destination, const char *method, REDAWorker *worker) {
  if (!COMMENDAnonWriterService_addLoneDestination(me, destination, locator, w.rw->transportPriority, w.ro->aliasList,
                                                   worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_CREATION_FAILURE_s,
                isMulticastAddress(reinterpret_cast<const unsigned char *>(&locator.address)) ? "multicast destination"
                                                                                              : "unicast destination");
    return false;
  }
  return true;
}

// The counterpart of addReplyDestination, owed once for each destination added. The callers do
// this after leaving the writer.
void releaseDestination(COMMENDAnonWriterService *me, REDAWeakReference *destination, REDAWorker *worker) {
  COMMENDAnonWriterService_removeLoneDestination(me, destination, worker);
}

// Answers the request bitmap B (set bits: the sequence numbers asked for) in messages to the one
// destination: DATA for what the history has, GAP for what is no longer relevant, at most 32 lent
// samples per message and at most maxReplyBytes of data in all; then a HEARTBEAT in reply-only
// mode.
void answerRequest(COMMENDAnonWriterService *me, Writer &w, MIGRtpsBitmap B, const REDAWeakReference *destination,
                   bool immediate, const char *method, REDAWorker *worker) {
  // B arrives by value and is consumed as the answer goes on, so the caller's request stays as it
  // was. The writer must be entered and have a sample listener throughout.
  if (!beginMessage(me, w, nullptr, destination, 1, method, worker)) return;
  MIGGeneratorSample *lent[COMMEND_ANON_REPLY_SAMPLE_MAX + 1];
  int32_t lentCount = 0;
  bool messageOk = true;
  // The end of the answer is fixed here: samples written to the history during the loop are not
  // added to it.
  const REDASequenceNumber lastSn = w.rw->lastSn;
  REDASequenceNumber firstMissingSn;
  // With B starting at 10, bits set for 12, 13 and 15, and lastSn 20, the first number asked for
  // is 12. After the shift and the inversion 12, 13 and 15 are clear and 14 is set, so looking for
  // the first clear bit yields 12, 13 and then 15.
  if (MIGRtpsBitmap_getFirstBit(&B, &firstMissingSn, 1) && REDASequenceNumber_compare(firstMissingSn, lastSn) <= 0) {
    // From here on a clear bit is a number still to answer.
    MIGRtpsBitmap_shift(&B, &firstMissingSn);
    MIGRtpsBitmap_truncate(&B, &lastSn);
    MIGRtpsBitmap_invert(&B);
    MIGRtpsBitmap_compressTrailingOnes(&B);
    // The last number of the bitmap, for instance 12 + 4 - 1 = 15. Each shift in the loop is
    // followed by a truncate to this number, so that moving the start forward does not bring in
    // numbers that were not asked for.
    REDASequenceNumber bitmapLastSn =
        REDASequenceNumber_fromInt64(REDASequenceNumber_toInt64(B.lead) + B.bitCount - 1);
    REDASequenceNumber requestSn = firstMissingSn;
    int64_t bytes = 0;
    // A budget of zero or less means that the history is not asked at all; the message then goes
    // straight to the steps after the loop.
    while (bytes < w.rw->maxReplyBytes) {
      if (!MIGRtpsBitmap_getFirstBit(&B, &requestSn, 0) || REDASequenceNumber_compare(requestSn, lastSn) > 0) break;
      // The message is full: it is finished first, its loans are returned, and another is begun to
      // the same destination. If either call fails, messageOk is false, so nothing more is sent,
      // and lentCount is already 0, so no loan is returned twice.
      if (lentCount == COMMEND_ANON_REPLY_SAMPLE_MAX) {
        messageOk = finishMessage(me, false, method, worker);
        for (int32_t i = 0; i < lentCount; ++i) returnSample(w, lent[i], worker);
        lentCount = 0;
        if (!messageOk || !(messageOk = beginMessage(me, w, nullptr, destination, 1, method, worker))) break;
      }
      // Starting at requestSn itself lets the code below notice when the history gave no word of
      // where data goes on.
      REDASequenceNumber nextRelevantSn = requestSn;
      REDASequenceNumber nextRelevantVirtualSn = requestSn;
      MIGGeneratorSample *sample = nullptr;
      int valid = 0;
      // A failed request ends the answer but not the message: messageOk stays true and what was
      // added so far is still sent. Only an immediate answer logs the failure.
      if (!requestData(w, requestSn, &sample, &valid, &nextRelevantSn, &nextRelevantVirtualSn, worker)) {
        if (immediate) COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "onDataRequest");
        break;
      }
      // A loan without valid data goes back here and sample is cleared, so it does not enter the
      // list of loans.
      if (!valid && sample != nullptr) {
        returnSample(w, sample, worker);
        sample = nullptr;
      }
      if (valid) {
        bytes += serializedSize(sample);
        // The sample is counted before it is added. With a budget of 1000 and samples of 400
        // bytes, the third brings the total to 1200 and is left out; a total of exactly 1000 is
        // still sent, after which the loop condition ends the answer.
        if (bytes > w.rw->maxReplyBytes) {
          lent[lentCount++] = sample;  // given back, not sent
          break;
        }
      }
      // Read anew on each pass, after the history was asked, so the tests below use the range as
      // it stands at that moment.
      const REDASequenceNumber firstSn = w.rw->firstSn;
      // Numbers below the writer's range get no GAP. The bitmap jumps to firstSn instead: a
      // request for 5 with firstSn 9 goes on at 9. Since firstSn is greater than requestSn here,
      // the loop still moves forward.
      if (!valid && REDASequenceNumber_compare(requestSn, firstSn) < 0) {
        MIGRtpsBitmap_shift(&B, &firstSn);
        MIGRtpsBitmap_truncate(&B, &bitmapLastSn);
        continue;
      }
      if (valid) {
        lent[lentCount++] = sample;
        if (!addData(me, w, &GUID_UNKNOWN, sample, method, worker)) {
          messageOk = false;
          break;
        }
        // The number is marked as answered and requestSn steps past it, so that a GAP below starts
        // after the sample just added rather than covering it.
        MIGRtpsBitmap_setBit(&B, &requestSn, 1);
        REDASequenceNumber_plusplus(&requestSn);
        // A history that does not say where the next relevant data starts has it right after.
        if (REDASequenceNumber_compare(nextRelevantSn, requestSn) < 0) nextRelevantSn = requestSn;
      } else if (REDASequenceNumber_compare(nextRelevantSn, requestSn) <= 0) {
        // Nothing for this number and no word of where data goes on: it is declared irrelevant
        // alone, so that the answer always moves forward.
        nextRelevantSn = REDASequenceNumber_plusOne(requestSn);
      }
      // Numbers from requestSn up to but not including nextRelevantSn are declared irrelevant. If
      // 13 was just sent and the history says data goes on at 17, requestSn is 14 and the GAP
      // covers 14, 15 and 16. When the next data follows directly the two are equal and no GAP is
      // written.
      if (REDASequenceNumber_compare(requestSn, nextRelevantSn) < 0 && REDASequenceNumber_compare(requestSn, firstSn) >= 0) {
        MIGRtpsBitmap gapList;
        // The list is empty and only its base counts: a GAP runs from its start to just before the
        // base of the list.
        MIGRtpsBitmap_reset(&gapList, &nextRelevantSn, 0);
        int32_t size = 0;
        if (!MIGGenerator_addGap(me->facade->generator, &size, 0, &GUID_UNKNOWN, w.oid, &requestSn, &gapList,
                                 worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_ADD_TO_MIG_FAILURE_s, "GAP");
          messageOk = false;
          break;
        }
      }
      // nextRelevantSn lies past the number just handled in both cases above, so each pass
      // shortens what is left and the loop comes to an end.
      MIGRtpsBitmap_shift(&B, &nextRelevantSn);
      MIGRtpsBitmap_truncate(&B, &bitmapLastSn);
    }
  }
  if (messageOk) {
    // In reply-only mode the heartbeat travels with the answer, because assertLiveliness sends
    // none for such a writer. Even a request with nothing to resend gets this heartbeat.
    if (w.ro->replyOnly) {
      messageOk = addHeartbeat(me, w, HEARTBEAT_FLAG_FINAL, method, worker);
    } else if (!immediate) {
      // A delayed answer uses up a heartbeat count without sending a heartbeat: if the last one
      // carried 7, the count becomes 8 here and the next heartbeat carries 9.
      ++w.rw->heartbeatCount;
    }
  }
  if (messageOk) finishMessage(me, false, method, worker);
  // The remaining loans go back whether or not the message was sent, and after finishMessage. This
  // includes the sample that went over the budget.
  for (int32_t i = 0; i < lentCount; ++i) returnSample(w, lent[i], worker);
}

// Appends the inline-QoS sentinel to a sample's list, once: a list whose recorded length already
// goes past the end of its parameters has it. The sentinel is written whole or not at all.
bool appendSentinel(MIGGeneratorSample *s, const char *method) {
  // Without inline QoS there is no list to close, which counts as success.
  if ((s->flags & SAMPLE_FLAG_INLINE_QOS) == 0) return true;
  if (s->inlineQos.pointer == nullptr || s->inlineQosPool == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "protocolBuffer NULL");
    return false;
  }
  // The room is taken from the pool's buffer size, so the list must lie in a buffer of that pool.
  const int32_t capacity = REDAFastBufferPool_getBufferSize(s->inlineQosPool);
  const int32_t end = s->inlineQosLength;
  // These checks come before any arithmetic or write that uses the lengths, as a negative or too
  // large value would put the writes outside the buffer.
  if (end < 0 || end > capacity || s->inlineQos.length < 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "inline QoS length");
    return false;
  }
  // This is what makes a second call harmless. With parameters ending at 22 the first call leaves
  // inlineQos.length at 28, and as inlineQosLength is not changed, a later call for the same
  // sample finds 28 > 22 and returns.
  if (s->inlineQos.length > end) return true;
  // Rounds up to a multiple of four, where the parameter has to start: 22 becomes 24, and 24 stays
  // 24. The sentinel takes four bytes from there, so an end of 22 needs a buffer of at least 28.
  const int32_t at = (end + 3) & ~3;
  if (at > capacity - 4) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "room for the inline QoS sentinel");
    return false;
  }
  char *p = s->inlineQos.pointer;
  // Clears the padding between the last parameter and the sentinel, so that no leftover buffer
  // content is sent.
  std::memset(p + end, 0, static_cast<size_t>(at - end));
  const bool little = (s->flags & SAMPLE_FLAG_LITTLE_ENDIAN) != 0;
  // The sentinel's id is 1, written in the byte order of the sample: 01 00 when its flags say
  // little endian, otherwise 00 01. The host's own byte order plays no part.
  const char id[2] = {little ? '\x01' : '\x00', little ? '\x00' : '\x01'};
  std::memcpy(p + at, id, 2);             // PID_SENTINEL
  std::memset(p + at + 2, 0, 2);          // its length field, 0 as the standard writes it
  s->inlineQos.length = at + 4;
  return true;
}

// The union of two requests, over the range from the lower base to the higher end (at most 256
// numbers), so that a later request for numbers past the pending one's end is not lost.
void mergeRequests(MIGRtpsBitmap *into, const MIGRtpsBitmap &a, const MIGRtpsBitmap &b) {
  // For requests over 10 to 17 and 14 to 25 the result starts at 10 and has 26 - 10 = 16 bits. The
  // ends are exclusive, one past the last number.
  const int64_t aLead = REDASequenceNumber_toInt64(a.lead), bLead = REDASequenceNumber_toInt64(b.lead);
  const int64_t lead = aLead < bLead ? aLead : bLead;
  const int64_t aEnd = aLead + a.bitCount, bEnd = bLead + b.bitCount;
  int64_t end = aEnd > bEnd ? aEnd : bEnd;
  // The lower numbers win when both requests do not fit. With a lead of 10 and an end of 400 the
  // end becomes 266, and requests for 266 and above are dropped here.
  if (end - lead > MIG_RTPS_BITMAP_SIZE_MAX) end = lead + MIG_RTPS_BITMAP_SIZE_MAX;
  const REDASequenceNumber base = REDASequenceNumber_fromInt64(lead);
  // Built apart from the output and copied at the end, so into may be the same object as a or b.
  MIGRtpsBitmap merged;
  MIGRtpsBitmap_reset(&merged, &base, static_cast<int32_t>(end - lead));
  for (const MIGRtpsBitmap *part : {&a, &b}) {
    const int64_t partLead = REDASequenceNumber_toInt64(part->lead);
    for (int32_t i = 0; i < part->bitCount; ++i) {
      // Bits are counted from the top of each 32-bit word: offset 0 is 0x80000000 of the first
      // word, offset 33 is 0x40000000 of the second. The second test keeps out numbers cut off by
      // the limit above.
      if ((part->bits[i / 32] & (0x80000000u >> (i % 32))) == 0 || partLead + i >= end) continue;
      const REDASequenceNumber sn = REDASequenceNumber_fromInt64(partLead + i);
      MIGRtpsBitmap_setBit(&merged, &sn, 1);
    }
  }
  *into = merged;
}

// Stores the current time in one field of the worker's statistics. A null stat means timing is
// switched off, so callers may call this without asking first.
void markTime(QEXNtpTime COMMENDWorkerStat::*field, COMMENDWorkerStat *stat, COMMENDAnonWriterService *me) {
  if (stat == nullptr || me->facade->internalClock == nullptr) return;
  me->facade->internalClock->getTime(me->facade->internalClock, &(stat->*field));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// write

int COMMENDAnonWriterService_write(COMMENDWriterService *service, REDASequenceNumber *,
                                   const REDAWeakReference *writer, const REDASequenceNumber *firstSn,
                                   const REDASequenceNumber *firstVirtualSn, MIGGeneratorSample *sample,
                                   const QEXNtpTime *, const QEXNtpTime *, COMMENDFilterStatusEx *,
                                   REDAWorker *worker) {
  // The sample goes one of three ways: to the single reader its target GUID names, to the
  // destinations that match its own locator list, or, with neither, to the writer's destination
  // group. The result is 0 for a failure and 1 when the message was sent or when there was nobody
  // to send it to.
  const char *method = "COMMENDAnonWriterService_write";
  auto *me = reinterpret_cast<COMMENDAnonWriterService *>(service);
  COMMEND_precondition(SUB, method, me == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, writer == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, sample == ((void *)0), return 0);
  COMMEND_precondition(SUB, method, worker == ((void *)0), return 0);

  COMMENDWorkerStat *stat = nullptr;
  uint32_t submodules = 0, levels = 0;
  COMMENDLog_getBitmaps(&submodules, &levels);
  // The statistics object is fetched only when timing is logged. Otherwise stat stays null and the
  // later markTime calls do nothing.
  if ((submodules & COMMENDLog_LEVEL_TIMING) && (levels & COMMENDLog_LEVEL_TIMING) &&
      COMMENDWorkerStat_g_objectPerWorker != nullptr) {
    stat = static_cast<COMMENDWorkerStat *>(REDAWorker_assertObject(worker, COMMENDWorkerStat_g_objectPerWorker));
    if (stat == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "workerStat");
      return 0;
    }
    markTime(&COMMENDWorkerStat::timeSendEntered, stat, me);
  }

  // A target GUID takes precedence: when it is set, the locator list does not decide where the
  // sample goes.
  const bool directed = !isUnknownGuid(sample->targetReaderGuid);
  const bool toLocators = sample->destinationLocators != nullptr && sample->destinationLocatorCount > 0;
  REDACursor *readers = nullptr;
  if (directed || toLocators) {
    // The reader table is locked before the writer's area is entered.
    readers = startCursor(me->remoteReaderCursor, worker, method, READER_TABLE, true);
    if (readers == nullptr) return 0;
  }
  Writer w;
  if (!enterWriter(me, &w, writer, nullptr, Missing::ERROR, method, worker)) {
    // The reader cursor was started first, so it has to be finished here when the writer cannot be
    // entered.
    if (readers != nullptr) REDACursor_finish(readers);
    return 0;
  }
  int result = 0;
  REDAWeakReference local[DESTINATION_ARRAY_LOCAL];
  REDAWeakReference *gathered = local;
  bool rtpx = false;
  do {
    COMMENDAnonWriterRW *rw = w.rw;
    if (rw->sampleListener == nullptr) break;
    // The range moves before anything is sent, so a sample whose sending fails is still announced
    // by later heartbeats. Taking the maximum keeps the range from going back when a sample with
    // an older number is written again.
    rw->lastSn = maxSn(rw->lastSn, sample->sn);
    rw->lastVirtualSn = rw->lastSn;
    if (firstSn != nullptr) rw->firstSn = maxSn(rw->firstSn, *firstSn);
    if (firstVirtualSn != nullptr) rw->firstVirtualSn = maxSn(rw->firstVirtualSn, *firstVirtualSn);

    if (readers == nullptr) {
      if (!beginMessage(me, w, w.ro->destinationGroup, nullptr, 0, method, worker)) break;
    } else {
      if (directed) {
        const uint32_t *writerKey = &w.oid;
        bool refused = false;
        // The condition names the case that is refused: a directed sample from a writer with
        // either of these two object ids. The flag takes the refusal out of the macro, so that the
        // break below leaves the block and the cleanup still runs.
        COMMEND_precondition(SUB, method, !(((*writerKey) != (0x000100C2)) && ((*writerKey) != (0x00020182))),
                             refused = true);
        if (refused) break;
        COMMENDAnonRemoteReaderKey key{w.oid, sample->targetReaderGuid};
        // A reader without a record is no error, as there is simply no one to send to, and write
        // reports success.
        if (!REDACursor_gotoKeyEqual(readers, nullptr, &key)) {
          COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &COMMENDLog_GOTO_KEY_FAILURE_s, READER_TABLE);
          result = 1;
          break;
        }
      } else if (QEXNetioWeakReference_isInvalid(&rw->peerReader) ||
                 !REDACursor_gotoWeakReference(readers, nullptr, &rw->peerReader)) {
        // For a locator list the candidates are the destinations of the writer's peerReader
        // record. Without that record the list cannot be resolved, so this is an error and the
        // result stays 0.
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, READER_TABLE);
        break;
      }
      auto *rr = static_cast<COMMENDAnonRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readers, nullptr));
      if (rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, READER_TABLE);
        break;
      }
      const int32_t wanted = directed ? rr->destinationCount : sample->destinationLocatorCount;
      // Sized for the larger of the two counts: with 3 known destinations and 20 locators the room
      // is 20 and comes from the heap. With a locator list the room is at least 1, which the
      // domain broadcast further down relies on.
      const int32_t room = rr->destinationCount > wanted ? rr->destinationCount : wanted;
      if (room > DESTINATION_ARRAY_LOCAL) {
        gathered = nullptr;
        if (QEXOsapiHeap_allocateArray(&gathered, static_cast<size_t>(room), "struct REDAWeakReference") == nullptr) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_NO_HEAP_ARRAY_dd, room,
                      static_cast<int>(sizeof(REDAWeakReference)));
          // Pointing back at the local array keeps the cleanup at the end from freeing an array
          // that was not allocated.
          gathered = local;
          REDACursor_finishReadWriteArea(readers);
          break;
        }
      }
      int32_t taken = 0;
      bool failed = false;
      for (REDAInlineListNode *n = rr->destinations._head.next; n != nullptr && taken < room; n = n->next) {
        const auto *node = reinterpret_cast<const COMMENDAnonDestinationNode *>(n);
        // A directed sample goes to each destination of its reader. With a locator list a
        // destination is taken only if its locator is in that list.
        if (directed) {
          gathered[taken++] = node->destination;
          continue;
        }
        QEXNetioLocator locator;
        if (!QEXNetioSender_getLocatorFromWR(me->facade->sender, &locator, &node->destination, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "getLocatorFromWR");
          failed = true;
          break;
        }
        if (QEXNetioLocator_isInArray(&locator, sample->destinationLocatorCount, sample->destinationLocators)) {
          gathered[taken++] = node->destination;
          // As many destinations as locators were found, so the rest of the list need not be
          // resolved.
          if (taken == sample->destinationLocatorCount) break;
        }
      }
      REDACursor_finishReadWriteArea(readers);
      if (failed) break;
      // The domain broadcast is kept outside the peer reader's list, so it is tried separately,
      // and only when no listed destination matched. Since it is then the sole destination, the
      // whole message can carry the alternate magic.
      if (taken == 0 && !directed && !QEXNetioWeakReference_isInvalid(&rw->domainBroadcastDestination) &&
          QEXNetioLocator_isInArray(&rw->domainBroadcastLocator, sample->destinationLocatorCount,
                                    sample->destinationLocators)) {
        gathered[taken++] = rw->domainBroadcastDestination;
        rtpx = true;
      }
      // No known destination matches the locators. Nothing is sent and the call succeeds, as for
      // an unknown reader.
      if (taken == 0) {
        result = 1;
        break;
      }
      if (!beginMessage(me, w, nullptr, gathered, taken, method, worker)) break;
    }
    // The sentinel has to be in place before addData builds the submessage from the sample, or the
    // inline QoS would go out without its end mark.
    if (!appendSentinel(sample, method)) break;
    if (!addData(me, w, directed ? &sample->targetReaderGuid : &GUID_UNKNOWN, sample, method, worker)) break;
    markTime(&COMMENDWorkerStat::timeSent, stat, me);
    if (!finishMessage(me, rtpx, method, worker)) break;
    result = 1;
  } while (false);
  // Every way out of the block passes here, with the reader's write area already finished. The
  // writer is left before the reader cursor, the reverse of the order in which they were taken.
  if (gathered != local) QEXOsapiHeap_freeArray(gathered);
  leaveWriter(&w);
  if (readers != nullptr) REDACursor_finish(readers);
  markTime(&COMMENDWorkerStat::timeSendExited, stat, me);
  return result;
}

int COMMENDAnonWriterService_assertLiveliness(COMMENDWriterService *service, const REDAWeakReference *writer,
                                              REDAWorker *worker) {
  const char *method = "COMMENDAnonWriterService_assertLiveliness";
  auto *w = reinterpret_cast<COMMENDAnonWriterService *>(service);
  COMMEND_precondition(SUB, method, w == ((void *)0) || writer == ((void *)0) || worker == ((void *)0), return 0);
  Writer wr;
  if (!enterWriter(w, &wr, writer, nullptr, Missing::ERROR, method, worker)) return 0;
  int result = 0;
  // Such writers send no heartbeat on their own, so the call succeeds without a message. Without a
  // sample listener it falls through and returns 0.
  if (wr.ro->replyOnly || wr.ro->heartbeatDisabled) {
    result = 1;
  } else if (wr.rw->sampleListener != nullptr) {
    result = beginMessage(w, wr, wr.ro->destinationGroup, nullptr, 0, method, worker) &&
             addHeartbeat(w, wr, HEARTBEAT_FLAG_FINAL | HEARTBEAT_FLAG_LIVELINESS, method, worker) &&
             finishMessage(w, false, method, worker);
  }
  leaveWriter(&wr);
  return result;
}

int COMMENDAnonWriterService_firstLastSequenceNumberChanged(COMMENDWriterService *service,
                                                            const REDAWeakReference *writer,
                                                            const REDASequenceNumber *firstSn,
                                                            const REDASequenceNumber *lastSn,
                                                            const REDASequenceNumber *firstVirtualSn,
                                                            const REDASequenceNumber *lastVirtualSn,
                                                            REDAWorker *worker) {
  // Replaces the range outright, unlike write, which only lets it grow. The caller can therefore
  // move it backwards, and the next heartbeat announces exactly these four values.
  const char *method = "COMMENDAnonWriterService_firstLastSequenceNumberChanged";
  auto *w = reinterpret_cast<COMMENDAnonWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       w == ((void *)0) || writer == ((void *)0) || firstSn == ((void *)0) || firstVirtualSn==((void *)0) || lastSn == ((void *)0) || lastVirtualSn ==((void *)0) || worker == ((void *)0),
                       return 0);
  Writer wr;
  if (!enterWriter(w, &wr, writer, nullptr, Missing::ERROR, method, worker)) return 0;
  int result = 0;
  if (wr.rw->sampleListener != nullptr) {
    wr.rw->firstSn = *firstSn;
    wr.rw->lastSn = *lastSn;
    wr.rw->firstVirtualSn = *firstVirtualSn;
    wr.rw->lastVirtualSn = *lastVirtualSn;
    result = 1;
  }
  leaveWriter(&wr);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Timed events

#define COMMEND_ANON_EVENT_PRECONDITION(METHOD)                                                           \
  COMMEND_precondition(SUB, METHOD,                                                                       \
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||   \
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||          \
                           storage == ((void *)0) || worker == ((void *)0),                               \
                       return 0)

namespace {

// The frame of the three repeating events: the writer through the event's storage; an event whose
// generation has moved on, or whose writer is being destroyed where that matters, ends without
// acting; otherwise send runs, and the event comes again one period after its time unless a
// message failed or its generation moved on meanwhile.
template <typename Send>
int32_t repeatingEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                       const QEXNtpTime *time, QEXEventGeneratorListenerStorage *storage,
                       int32_t COMMENDAnonWriterRW::*generationOf, QEXNtpTime COMMENDAnonWriterRW::*periodOf,
                       bool needsListener, const char *method, REDAWorker *worker, Send send) {
  COMMENDAnonWriterService *me = serviceOf(listener);
  int32_t generation = 0;
  // The generation was stored when the event was posted. Changing the one in the writer's record
  // therefore retires events already waiting, without having to find them.
  const REDAWeakReference writer = weakReferenceOf(storage, &generation);
  Writer w;
  if (!enterWriter(me, &w, &writer, nullptr, Missing::EVENT, method, worker)) return 0;
  // Left at 0, which ends the event, on each path that does not reach the end of the block below.
  int32_t again = 0;
  // The order matters: an outdated event must not send, and the generation is compared again
  // because it may move on while send runs, in which case a newer event has taken over.
  if ((!needsListener || w.rw->sampleListener != nullptr) && generation == w.rw->*generationOf &&
      send(me, w) && generation == w.rw->*generationOf) {
    *newTime = COMMENDAnonWriterService_addTime(*time, w.rw->*periodOf);
    *newSnooze = TIME_ZERO;
    // The new time is counted from the planned time, not from now, so lateness does not add up:
    // planned for 10.0 with a period of 3, an event that ran at 10.3 comes again at 13.0.
    again = 1;
  }
  leaveWriter(&w);
  return again;
}

}  // namespace

int32_t COMMENDAnonWriterService_onBroadcastEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                  const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                  REDAWorker *worker) {
  const char *method = "COMMENDAnonWriterService_onBroadcastEvent";
  COMMEND_ANON_EVENT_PRECONDITION(method);
  return repeatingEvent(listener, newTime, newSnooze, time, storage, &COMMENDAnonWriterRW::heartbeatGeneration,
                        &COMMENDAnonWriterRW::heartbeatRate, true, method, worker,
                        [&](COMMENDAnonWriterService *me, Writer &w) {
                          if (!beginMessage(me, w, w.ro->destinationGroup, nullptr, 0, method, worker)) return false;
                          // Writers of this kind repeat their data instead of announcing it, and
                          // onSubmessage ignores acknowledgements sent to them. For these, both a
                          // sample sent (1) and an empty history (-1) keep the event going; only a
                          // failed message (0) ends it.
                          if (!w.ro->repeatLastSample) {
                            COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_PERIODIC_HEARTBEAT);
                            return addHeartbeat(me, w, HEARTBEAT_FLAG_FINAL, method, worker) &&
                                   finishMessage(me, false, method, worker);
                          }
                          // A round in which the history has nothing to give is skipped, not the
                          // end of the repeats.
                          return REDASequenceNumber_compare(w.rw->firstSn, w.rw->lastSn) > 0 ||
                                 sendLastSample(me, w, false, method, worker) != 0;
                        });
}

int32_t COMMENDAnonWriterService_onLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                   QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                   const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                   QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDAnonWriterService_onBroadcastEvent";
  COMMEND_ANON_EVENT_PRECONDITION(method);
  // The delay placed the first one; the rate spaces the others.
  return repeatingEvent(listener, newTime, newSnooze, time, storage, &COMMENDAnonWriterRW::livelinessGeneration,
                        &COMMENDAnonWriterRW::heartbeatRate, false, method, worker,
                        [&](COMMENDAnonWriterService *me, Writer &w) {
                          // The history is not asked here, so the frame is told not to need a
                          // sample listener. The generation is separate from that of the periodic
                          // repeat, so either event can be retired without the other, although
                          // both use heartbeatRate.
                          return beginMessage(me, w, w.ro->destinationGroup, nullptr, 0, method, worker) &&
                                 addHeartbeat(me, w, HEARTBEAT_FLAG_FINAL | HEARTBEAT_FLAG_LIVELINESS, method,
                                              worker) &&
                                 finishMessage(me, false, method, worker);
                        });
}

int32_t COMMENDAnonWriterService_onDomainBroadcastEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                        QEXEventGeneratorListenerStorage *storage,
                                                        REDAWorker *worker) {
  const char *method = "COMMENDAnonWriterService_onDomainBroadcastEvent";
  COMMEND_ANON_EVENT_PRECONDITION(method);
  return repeatingEvent(listener, newTime, newSnooze, time, storage, &COMMENDAnonWriterRW::domainBroadcastGeneration,
                        &COMMENDAnonWriterRW::domainBroadcastPeriod, true, method, worker,
                        [&](COMMENDAnonWriterService *me, Writer &w) {
                          // With no broadcast destination or an empty range the round is skipped
                          // before a message is begun. Returning true keeps the event alive until
                          // there is something to announce.
                          if (QEXNetioWeakReference_isInvalid(&w.rw->domainBroadcastDestination) ||
                              REDASequenceNumber_compare(w.rw->firstSn, w.rw->lastSn) > 0) {
                            return true;
                          }
                          // A local copy, so the destination handed to the message does not depend
                          // on the writer's record staying unchanged.
                          const REDAWeakReference destination = w.rw->domainBroadcastDestination;
                          return beginMessage(me, w, nullptr, &destination, 1, method, worker) &&
                                 sendLastSample(me, w, true, method, worker) != 0;
                        });
}

int32_t COMMENDAnonWriterService_onSendDataEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                 const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                 REDAWorker *worker) {
  const char *method = "COMMENDAnonWriterService_onSendDataEvent";
  COMMEND_ANON_EVENT_PRECONDITION(method);
  COMMENDAnonWriterService *me = serviceOf(listener);
  // This event's storage holds the reference of the pending group record, as onSubmessage put it
  // there. The two copies must agree in type and position.
  REDAWeakReference groupWR;
  std::memcpy(&groupWR, storage, sizeof groupWR);
  REDACursor *groups = startCursor(me->groupCursor, worker, method, GROUP_TABLE, true);
  if (groups == nullptr) return 0;
  int failReason = 0;
  if (!REDACursor_gotoWeakReference(groups, &failReason, &groupWR)) {
    // A record that is already gone needs no answer, so the event ends quietly; other reasons are
    // logged.
    if (failReason != REDA_FAIL_REASON_REFERENT_GONE) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, GROUP_TABLE);
    }
    REDACursor_finish(groups);
    return 0;
  }
  // Copied, because the destination in the key is still needed after the record has been removed.
  COMMENDAnonGroupKey key = *static_cast<const COMMENDAnonGroupKey *>(REDACursor_getKey(groups));
  auto *g = static_cast<COMMENDAnonGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
  if (g == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GROUP_TABLE);
    REDACursor_finish(groups);
    return 0;
  }
  const MIGRtpsBitmap requested = g->requested;
  Writer w;
  // The record names its writer by object id, so that is what the lookup uses. If the writer is
  // gone or has no listener, no answer is sent, but the record is still removed below.
  if (enterWriter(me, &w, nullptr, &key.writerOid, Missing::ERROR, method, worker)) {
    if (w.rw->sampleListener != nullptr) answerRequest(me, w, requested, &key.destination, false, method, worker);
    leaveWriter(&w);
  }
  // The record's area is finished before the record is removed through the same cursor.
  REDACursor_finishReadWriteArea(groups);
  // Answered: the record and its reply destination go, so that the next request is answered
  // again and nothing a peer asked for stays behind.
  if (!REDACursor_removeRecord(groups, nullptr, nullptr)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_REMOVE_RECORD_FAILURE_s, GROUP_TABLE);
  } else {
    // Done only once the record is gone; while it exists, its key still refers to the destination.
    releaseDestination(me, &key.destination, worker);
  }
  REDACursor_finish(groups);
  // The event runs once for each pending record; a later request creates a new record with a new
  // event.
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Acknowledgement requests

int COMMENDAnonWriterService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                          const QEXNtpTime *, void *storage, REDAWorker *worker) {
  const char *method = "COMMENDAnonWriterService_onSubmessage";
  COMMEND_precondition(SUB, method,
                       listener == ((void *)0) || context == ((void *)0) || storage == ((void *)0) ||
                           worker == ((void *)0),
                       return 0);
  auto *me = static_cast<COMMENDAnonWriterService *>(listener->listenerData);
  // Every path of this method returns 0, whether the request was answered, queued or ignored.
  if (context->submessageId != SUBMESSAGE_ACKNACK) return 0;
  REDAWeakReference writerWR;
  std::memcpy(&writerWR, storage, sizeof writerWR);

  // The set as the interpreter checked it against the submessage's length.
  MIGRtpsBitmap request;
  const char *cursor = context->submessageBody;
  // Bit 0x01 marks a little-endian submessage. No swap in that case means that the code counts on
  // a little-endian host.
  const int needByteSwap = (context->submessageFlags & 0x01) ? 0 : 1;
  if (cursor == nullptr || context->setBitCount < 0 ||
      !MIGRtpsBitmap_deserializeChecked(&request, &cursor, needByteSwap, 0, context->setBitCount)) {
    return 0;
  }
  // A final acknowledgement with no bit set asks for nothing. Without the final flag an empty set
  // goes on, as the peer then wants a response, which in reply-only mode is the heartbeat that
  // answerRequest appends.
  if ((context->submessageFlags & ACKNACK_FLAG_FINAL) && MIGRtpsBitmap_getSetBitCount(&request, 1) == 0) return 0;

  Writer w;
  if (!enterWriter(me, &w, &writerWR, nullptr, Missing::WARNING, method, worker)) return 0;
  // A writer that repeats its last sample does not resend on request, and without a listener there
  // is no history to ask.
  if (w.ro->repeatLastSample != 0 || w.rw->sampleListener == nullptr) {
    leaveWriter(&w);
    return 0;
  }
  // Limits the request to what the writer has: 5 to 20 against a range of 8 to 15 becomes 8 to 15.
  // answerRequest checks the range again, because by the time of a delayed answer it may have
  // moved.
  if (REDASequenceNumber_compare(request.lead, w.rw->firstSn) < 0) MIGRtpsBitmap_shift(&request, &w.rw->firstSn);
  MIGRtpsBitmap_truncate(&request, &w.rw->lastSn);

  QEXNetioLocator replyLocator;
  REDAWeakReference destination;
  // Set invalid first, so that the test below also catches the case where the message names no
  // usable reply locator and nothing is added.
  REDAWeakReference_setInvalid(&destination);
  if (replyLocatorOf(context, &replyLocator)) {
    addReplyDestination(me, w, replyLocator, &destination, method, worker);
  }
  const bool immediate = w.rw->replyDelay.sec == 0 && w.rw->replyDelay.frac == 0;
  if (QEXNetioWeakReference_isInvalid(&destination)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "valid reply destination");
    leaveWriter(&w);
    return 0;
  }
  if (immediate) {
    answerRequest(me, w, request, &destination, true, method, worker);
    leaveWriter(&w);
    // The destination was added for this one answer and goes as soon as the answer is done, after
    // the writer has been left.
    releaseDestination(me, &destination, worker);
    return 0;
  }

  // Delayed: the request waits in the pending record of its writer and reply destination, where
  // later requests from there join it until the send-data event answers them all.
  const uint32_t writerOid = w.oid;
  const QEXNtpTime replyDelay = w.rw->replyDelay;
  REDAExclusiveArea *recordEA = REDACursor_getRecordEA(w.cursor);
  // The writer is left before the group table is locked. onSendDataEvent locks the group table
  // first and enters the writer second; holding both here in the opposite order could deadlock the
  // two.
  leaveWriter(&w);
  REDACursor *groups = startCursor(me->groupCursor, worker, method, GROUP_TABLE, true);
  if (groups == nullptr) {
    releaseDestination(me, &destination, worker);
    return 0;
  }
  // Two of the key's fields have the same fixed values in each request, so writer and destination
  // alone decide whether a request joins an existing record.
  COMMENDAnonGroupKey key{};
  key.writerOid = writerOid;
  key.destinationMessageSizeMax = -1;
  key.destination = destination;
  key.isMulticast = 0;
  bool keepDestination = false;
  do {
    if (REDACursor_gotoKeyEqual(groups, nullptr, &key)) {
      auto *g = static_cast<COMMENDAnonGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      if (g == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GROUP_TABLE);
        break;
      }
      const MIGRtpsBitmap stored = g->requested;
      mergeRequests(&g->requested, stored, request);
      REDACursor_finishReadWriteArea(groups);
      // No new event is needed, as the one posted with the record will answer the merged request.
      // This request's own hold on the destination is released below.
      break;  // the pending record holds the destination already
    }
    // The limit applies to new records only: when the table is full, requests can still join a
    // record that exists.
    if (REDACursor_getTableRecordCount(groups) >= COMMEND_ANON_PENDING_REPLY_MAX) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                  "room for another pending reply: request dropped");
      break;
    }
    QEXNtpTime at{};
    QEXClock *clock = me->facade->internalClock;
    // The time is fetched before the record is created, so a failing clock leaves nothing to undo.
    if (clock == nullptr || !clock->getTime(clock, &at)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "time");
      break;
    }
    int existed = 0;
    REDAWeakReference groupWR;
    // The new record is given the exclusive area of the writer's record, and groupWR receives the
    // reference that the event will carry.
    auto *g = static_cast<COMMENDAnonGroupRW *>(
        REDACursor_assertAndModifyReadWriteArea(groups, nullptr, &existed, &groupWR, &key, nullptr, recordEA));
    if (g == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, GROUP_TABLE);
      break;
    }
    g->requested = request;
    REDACursor_finishReadWriteArea(groups);
    QEXNtpTime delay{};
    // The wait is a random duration drawn from replyDelay rather than the delay itself, so that
    // answers to several peers need not fall at the same moment.
    QEXOsapiUtility_getRandomDuration(&delay, &replyDelay);
    at = COMMENDAnonWriterService_addTime(at, delay);
    QEXEventGeneratorListenerStorage eventStorage;
    // Cleared first, so the bytes past the reference have a defined value.
    std::memset(&eventStorage, 0, sizeof eventStorage);
    std::memcpy(&eventStorage, &groupWR, sizeof groupWR);
    QEXEventGenerator *events = me->facade->eventGenerator;
    if (events == nullptr ||
        !events->postEvent(events, &at, &TIME_ZERO, &me->replyListener.base, &eventStorage, 0)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "event");
      // A record without an event must not stay: later requests would join it and none of them
      // would be answered.
      REDACursor_removeRecord(groups, nullptr, nullptr);
      break;
    }
    // From here on the pending record owns the destination, and onSendDataEvent releases it after
    // the answer.
    keepDestination = true;
  } while (false);
  REDACursor_finish(groups);
  // Reached with the flag unset when the request joined an existing record and when a step failed.
  // In both cases the destination added above is not held by a new record and is released here.
  if (!keepDestination) releaseDestination(me, &destination, worker);
  return 0;
}
