// The best-effort writer's lazy GAPs (the sequence numbers a destination was not sent are
// declared irrelevant before its next sample) and its liveliness: the assertion and the periodic
// keep-liveliness event, both sending HEARTBEATs with the liveliness flag.
#include <cstring>

#include "netio/sender.h"
#include "protocol/be_writer_local.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"

namespace {

using namespace commend_bew;

// Sends the messages that carry no sample: GAPs over numbers a destination missed and HEARTBEATs
// that show the writer is alive. sendLazyGap works on the writer and group records its caller
// already holds open. The HEARTBEAT paths share one shape: openWriter positions the cursors and
// opens the writer's record, heartbeatGroups walks the writer's groups and gathers destinations,
// sendHeartbeat turns a gathered set into a message, and closeWriter undoes whatever openWriter
// reached. assertLiveliness takes each group it walks; the periodic event takes those with
// livelinessPending set and hands back a new time to run again.
const QEXLogMessage LOG_SENDS_GAP_sxxxxxdudu = {
    QEXLog_makeId(M, 12, 0x022),
    "%s: writer oid 0x%x sends GAP to reader (0x%x,0x%x,0x%x,0x%x) for sn [(%#010d,%08u)-(%#010d,%08u))\n"};

// The HEARTBEAT flags of a liveliness assertion: final and liveliness.
constexpr uint8_t LIVELINESS_FLAGS = 0x06;

// Follows the same precedence as the agent function's choice of submessage: batching first, then
// the data session, then plain DATA.
int heartbeatKind(const COMMENDBeWriterRW *rw) { return rw->batchingEnabled ? 2 : (rw->dataSessionEnabled ? 3 : 1); }

// end is exclusive, as the closing bracket in the format shows; the callers pass the number of the
// sample about to be sent.
void logGap(const char *method, uint32_t oid, const MIGRtpsGuid &g, const REDASequenceNumber &start,
            const REDASequenceNumber &end) {
  COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_GAP_sxxxxxdudu, method, oid, g.prefix.hostId,
              g.prefix.appId, g.prefix.instanceId, g.objectId, start.high, start.low, end.high, end.low);
}

// One liveliness HEARTBEAT to the gathered destinations. It announces no sample: first is one
// above the last written number (1 and 0 before the first write).
bool sendHeartbeat(COMMENDBeWriterService *me, uint32_t oid, COMMENDBeWriterRW *rw, const REDAWeakReference *dests,
                   int32_t count, const char *method, REDAWorker *worker) {
  MIGGenerator *gen = me->facade->generator;
  if (!MIGGenerator_beginMessage(gen, -1, nullptr, dests, count, rw->transportPriority, &rw->secureReceivers,
                                 worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "begin message");
    return false;
  }
  // Raised for each HEARTBEAT because RTPS readers use the count to tell a new one from a repeat.
  ++rw->heartbeatCount;
  // With lastSn at 12 the HEARTBEAT carries first 13 and last 12, which is an empty range.
  REDASequenceNumber first = rw->lastSn, firstVirtual = rw->lastVirtualSn;
  REDASequenceNumber_plusplus(&first);
  REDASequenceNumber_plusplus(&firstVirtual);
  if (!MIGGenerator_addHeartbeat(gen, LIVELINESS_FLAGS, &GUID_UNKNOWN, oid, &first, &rw->lastSn, &firstVirtual,
                                 &rw->lastVirtualSn, rw->heartbeatCount, heartbeatKind(rw), worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_ADD_TO_MIG_s, "HEARTBEAT");
    // The begun message is finished even though the HEARTBEAT could not be added, so that the
    // generator is not left with an open message at the next beginMessage.
    MIGGenerator_finishMessage(gen, worker);
    return false;
  }
  if (!MIGGenerator_finishMessage(gen, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    return false;
  }
  return true;
}

// Walks the destination groups of the writer at which the writer cursor stands, gathering the
// destinations of the groups pick accepts into HEARTBEAT messages of up to maxGatherDestinations.
template <typename F>
bool heartbeatGroups(COMMENDBeWriterService *me, uint32_t oid, COMMENDBeWriterRW *rw, REDACursor *groups,
                     const char *method, REDAWorker *worker, F pick) {
  auto *dests = static_cast<REDAWeakReference *>(REDAWorker_assertObject(worker, me->destinationArray));
  if (dests == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_GET_WORKER_OBJECT);
    return false;
  }
  // Destinations are sent off whenever maxGatherDestinations of them are together, which also
  // bounds the index into dests. With a maximum of 4 and 10 accepted groups, the messages go to 4,
  // 4 and 2.
  int32_t gathered = 0;
  // openWriter left the cursor on the record of groupWR, and stepping first means that this record
  // itself is not offered to pick. The walk ends at the first key with another writerOid, so it
  // depends on the groups of one writer being adjacent in the table.
  while (REDACursor_gotoNext(groups)) {
    const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
    if (key == nullptr || key->writerOid != oid) break;
    bool take = false;
    if (!pick(key, &take)) return false;
    if (!take) continue;
    dests[gathered++] = key->destination;
    if (gathered == me->maxGatherDestinations) {
      if (!sendHeartbeat(me, oid, rw, dests, gathered, method, worker)) return false;
      gathered = 0;
    }
  }
  // If no group was accepted, that is a success without a message.
  return gathered == 0 || sendHeartbeat(me, oid, rw, dests, gathered, method, worker);
}

// The writer's record, open for change through the worker's writer cursor, and the group cursor on
// the writer's own group. False after logging (a writer that is gone quietly when quietGone is
// set); the caller finishes what is returned in every case.
struct OpenWriter {
  // The null defaults tell closeWriter how far openWriter came.
  REDACursor *writers = nullptr;
  REDACursor *groups = nullptr;
  COMMENDBeWriterRW *rw = nullptr;
  uint32_t oid = 0;
};

bool openWriter(COMMENDBeWriterService *me, OpenWriter *w, const REDAWeakReference *writer, bool quietGone,
                const char *method, REDAWorker *worker) {
  w->writers = COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, WT, false);
  if (w->writers == nullptr) return false;
  int failReason = 0;
  if (!REDACursor_gotoWeakReference(w->writers, &failReason, writer)) {
    // A writer may vanish between the posting of an event and its run, which is normal for the
    // event handler. For assertLiveliness it is an error, since its caller named the writer.
    const bool gone = failReason == REDA_FAIL_REASON_REFERENT_GONE || failReason == REDA_FAIL_REASON_TABLE_REMOVED;
    if (!quietGone || !gone) {
      COMMEND_log(SUB, quietGone ? QEXLog_LEVEL_WARNING : QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  WT);
    }
    return false;
  }
  const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(w->writers));
  // Stored in w before the check, so that closeWriter finishes the area even when key is null.
  w->rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(w->writers, nullptr));
  if (key == nullptr || w->rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
    return false;
  }
  w->oid = *key;
  w->groups = COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, GT, false);
  if (w->groups == nullptr) return false;
  if (!REDACursor_gotoWeakReference(w->groups, nullptr, &w->rw->groupWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, GT);
    return false;
  }
  return true;
}

// Accepts a half-opened w, so callers run it whatever openWriter returned. The area is finished
// before its cursor, because it was opened through that cursor.
void closeWriter(OpenWriter *w) {
  if (w->rw != nullptr) REDACursor_finishReadWriteArea(w->writers);
  if (w->groups != nullptr) REDACursor_finish(w->groups);
  if (w->writers != nullptr) REDACursor_finish(w->writers);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lazy GAP

int COMMENDBeWriterService_sendLazyGap(COMMENDBeWriterService *me, const uint32_t *writerKey,
                                       const COMMENDBeWriterRO *roWriter, COMMENDBeWriterRW *rwWriter,
                                       const COMMENDBeGroupKey *keyGroup, COMMENDBeGroupRW *rwGroup,
                                       REDACursor *remoteReaderCursor, const REDASequenceNumber *sn,
                                       REDAWorker *worker) {
  // Tells the group's destination that the numbers after lastSentSn and below sn will not come. It
  // reads lastSentSn but leaves moving it to the caller, and it needs the generator free, since it
  // begins and finishes messages itself.
  const char *method = "COMMENDBeWriterService_sendLazyGap";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || writerKey == ((void *)0) || rwWriter == ((void *)0) ||
                           keyGroup == ((void *)0) || rwGroup == ((void *)0) || remoteReaderCursor == ((void *)0) ||
                           sn == ((void *)0) || worker == ((void *)0),
                       return 0);
  // A writer without forceFilteredLiveliness sends no GAP, and this counts as success; a null
  // roWriter skips the test.
  if (roWriter != nullptr && !roWriter->forceFilteredLiveliness) return 1;
  REDASequenceNumber start = rwGroup->lastSentSn;
  REDASequenceNumber_plusplus(&start);
  // With lastSentSn at 4, start is 5: for sn 5 nothing was missed, for sn 8 the GAP covers 5 to 7.
  if (REDASequenceNumber_compare(start, *sn) >= 0) return 1;  // nothing missed
  MIGRtpsBitmap gapList;
  // An RTPS GAP declares irrelevant the numbers from its start up to, but not including, the base
  // of its list, plus those whose bits are set. Base sn with zero bits therefore stops just below
  // sn, the sample about to be sent.
  MIGRtpsBitmap_reset(&gapList, sn, 0);
  MIGGenerator *gen = me->facade->generator;
  const uint32_t oid = *writerKey;
  if (!MIGGenerator_beginMessage(gen, -1, nullptr, &keyGroup->destination, 1, rwWriter->transportPriority,
                                 &rwWriter->secureReceivers, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return 0;
  }
  bool open = true;
  int ok = 1;
  // A negative readerCount marks the group as multicast: its GAP names no reader, and the readers'
  // own statistics are updated through the group.
  if (rwGroup->readerCount < 0) {
    // One GAP serves a multicast group.
    int32_t bytes = 0;
    if (!MIGGenerator_addGap(gen, &bytes, 0, &GUID_UNKNOWN, oid, &start, &gapList, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_ADD_TO_MIG_s, "GAP");
      ok = 0;
    } else {
      logGap(method, oid, GUID_UNKNOWN, start, *sn);
      const uint64_t octets = static_cast<uint64_t>(bytes > 0 ? bytes : 0);
      COMMENDBeWriterStats_addGap(rwWriter->statistics, octets);
      COMMENDBeWriterStats_addGap(rwGroup->statistics, octets);
      if (!COMMENDBeWriterServiceMatchedStats_updateRemoteReaderFromGroup(me, rwGroup, COMMEND_BEW_STATS_MODE_GAP,
                                                                          static_cast<uint32_t>(octets),
                                                                          remoteReaderCursor, worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "update remote reader statistics");
        ok = 0;
      }
    }
  } else {
    // A unicast group: one GAP per reader, addressed to it, at most 8 per message.
    int32_t inMessage = 0;
    REDAInlineListNode *n = REDAInlineList_getFirst(&rwGroup->readerList);
    while (n != nullptr && ok) {
      // Saved now, because n may go back to the pool below.
      REDAInlineListNode *next = n->next;
      auto *node = reinterpret_cast<COMMENDBeWriterReaderNode *>(n);
      if (!REDACursor_gotoWeakReference(remoteReaderCursor, nullptr, &node->remoteReaderWR)) {
        // A reader that has left: its node goes back to the pool.
        REDAInlineList_removeNodeEA(&rwGroup->readerList, n);
        REDAFastBufferPool_returnBuffer(me->weakReferencePool, n);
        n = next;
        continue;
      }
      const auto *rk = static_cast<const COMMENDBeRemoteReaderKey *>(REDACursor_getKey(remoteReaderCursor));
      auto *rr = static_cast<COMMENDBeRemoteReaderRW *>(REDACursor_modifyReadWriteArea(remoteReaderCursor, nullptr));
      if (rk == nullptr || rr == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, RT);
        ok = 0;
        break;
      }
      // Checked just before a GAP is added, so a new message is begun only when there is another
      // reader to address: 20 readers at 8 a message give 8, 8 and 4.
      if (inMessage == COMMEND_BEW_GAPS_PER_MESSAGE) {
        if (!MIGGenerator_finishMessage(gen, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage - filter GAP");
          // With no message under way, the finishMessage after the loop has to be skipped.
          open = false;
          ok = 0;
        } else if (!MIGGenerator_beginMessage(gen, -1, nullptr, &keyGroup->destination, 1,
                                              rwWriter->transportPriority, &rwWriter->secureReceivers, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
          open = false;
          ok = 0;
        }
        inMessage = 0;
      }
      if (ok) {
        MIGGeneratorSecureReceivers_addToMessage(&rwWriter->secureReceivers, &rr->secureEndpoint);
        int32_t bytes = 0;
        // The reader's GUID restricts the GAP to that reader, although the message goes to the
        // destination of the whole group.
        if (!MIGGenerator_addGap(gen, &bytes, 0, &rk->readerGuid, oid, &start, &gapList, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_ADD_TO_MIG_s, "GAP");
          ok = 0;
        } else {
          ++inMessage;
          logGap(method, oid, rk->readerGuid, start, *sn);
          const uint64_t octets = static_cast<uint64_t>(bytes > 0 ? bytes : 0);
          COMMENDBeWriterStats_addGap(rwWriter->statistics, octets);
          COMMENDBeWriterStats_addGap(rr->statistics, octets);
          COMMENDBeWriterStats_addGap(rwGroup->statistics, octets);
        }
      }
      // Reached also when the GAP could not be added, so the reader's record is closed before ok
      // ends the loop.
      REDACursor_finishReadWriteArea(remoteReaderCursor);
      n = next;
    }
  }
  if (open && !MIGGenerator_finishMessage(gen, worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage - filter GAP");
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Liveliness

int COMMENDBeWriterService_assertLiveliness(COMMENDWriterService *service, const REDAWeakReference *writer,
                                            REDAWorker *worker) {
  // Sends to the writer's destination groups at once and leaves livelinessPending untouched, so it
  // does not change what the periodic event sends.
  const char *method = "COMMENDBeWriterService_assertLiveliness";
  COMMENDBeWriterService *me = asService(service);
  COMMEND_precondition(SUB, method, me == ((void *)0) || writer == ((void *)0) || worker == ((void *)0), return 0);
  OpenWriter w;
  int ok = 0;
  if (openWriter(me, &w, writer, false, method, worker)) {
    ok = heartbeatGroups(me, w.oid, w.rw, w.groups, method, worker, [](const COMMENDBeGroupKey *, bool *take) {
      *take = true;
      return true;
    });
  }
  closeWriter(&w);
  return ok;
}

int COMMENDBeWriterService_postKeepLivelinessEvent(COMMENDBeWriterService *me, const REDAWeakReference *writerWR,
                                                   const COMMENDBeWriterRW *rw, const char *method) {
  // An infinite period means no periodic assertion, so nothing is posted and the call succeeds.
  if (rw->keepLivelinessPeriod.sec == QEX_NTP_TIME_SEC_MAX) return 1;
  QEXClock *clock = me->facade->internalClock;
  QEXEventGenerator *events = me->facade->eventGenerator;
  QEXNtpTime now{};
  if (clock == nullptr || events == nullptr || !clock->getTime(clock, &now)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "keep liveliness event");
    return 0;
  }
  const QEXNtpTime at = QEXNtpTime_add(now, rw->keepLivelinessPeriod);
  const QEXNtpTime snooze = {0, 0};
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  // destroyCount is captured with the reference so that the handler can tell whether the writer
  // was destroyed meanwhile: posted with 3 and found at 4, the event ends.
  const COMMENDBeWriterLivelinessStorage s{*writerWR, rw->destroyCount};
  std::memcpy(&storage, &s, sizeof s);
  // The address of base is posted and the handler casts it back to
  // COMMENDBeWriterServiceEventListener, which works only while base is the first member.
  if (!events->postEvent(events, &at, &snooze, &me->keepLivelinessListener.base, &storage,
                         static_cast<int32_t>(sizeof s))) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "keep liveliness event");
    return 0;
  }
  return 1;
}

int32_t COMMENDBeWriterService_onKeepLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                     QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                     const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                     QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_onKeepLivelinessEvent";
  COMMEND_precondition(SUB, method,
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||
                           storage == ((void *)0) || worker == ((void *)0),
                       return 0);
  COMMENDBeWriterService *me = reinterpret_cast<COMMENDBeWriterServiceEventListener *>(listener)->service;
  COMMENDBeWriterLivelinessStorage s;
  std::memcpy(&s, storage, sizeof s);
  OpenWriter w;
  // Stays 0 on each break, with newTime and newSnooze left unset; 1 asks for another run at
  // newTime.
  int32_t result = 0;
  do {
    if (!openWriter(me, &w, &s.writer, true, method, worker)) break;
    COMMENDBeWriterRW *rw = w.rw;
    REDACursor *groups = w.groups;
    if (s.destroyCount != rw->destroyCount) break;  // the writer was destroyed since the posting
    // The lambda changes the record under the same cursor that heartbeatGroups is walking with,
    // and finishes the area before the walk moves on.
    const bool sent = heartbeatGroups(me, w.oid, rw, groups, method, worker, [&](const COMMENDBeGroupKey *, bool *take) {
      auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
      if (g == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GT);
        return false;
      }
      *take = g->livelinessPending != 0;
      // Cleared as the group is visited, so the group is left out of later periods until the flag
      // is set again.
      g->livelinessPending = 0;
      REDACursor_finishReadWriteArea(groups);
      return true;
    });
    if (!sent) break;
    // The event always comes back at its next time: an infinite period parks it there.
    if (now->sec == QEX_NTP_TIME_SEC_MAX || rw->keepLivelinessPeriod.sec == QEX_NTP_TIME_SEC_MAX) {
      *newTime = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    } else {
      *newTime = QEXNtpTime_add(*now, rw->keepLivelinessPeriod);
    }
    *newSnooze = {0, 0};
    result = 1;
  } while (false);
  closeWriter(&w);
  return result;
}
