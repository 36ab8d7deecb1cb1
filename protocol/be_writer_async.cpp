// Asynchronous publication of the best-effort writer: the agent of each destination group sends
// its jobs' samples within the units the flow controller grants, and the completion of the
// writer's jobs is reported to the sample listener in sequence-number order.
#include <cstring>

#include "containers/skiplist.h"
#include "history/writer_history.h"
#include "protocol/be_writer_local.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"

namespace {

using namespace commend_bew;

// Spends a grant of flow-controller units on the jobs of one destination group and reports ended
// jobs in order. The agent function walks the job list, finds a job's writer and group through
// cursors, borrows the sample from the writer's listener and adds it to the message that AgentRun
// keeps open between jobs. Progress on a job outlives a run in its remainingSize and in the
// schedule record in its instance parameter. Completion is separate: asynchPubComplete asks
// commitable which number may be reported, then calls the listener itself or leaves the number in
// the writer's record and posts an event whose handler makes the call.
const QEXLogMessage LOG_NO_LONGER_HAS_sxxx = {QEXLog_makeId(M, 12, 0x031),
                                              "%s: writer oid 0x%x no longer has sn (%#010X,%08X)\n"};
const QEXLogMessage LOG_SENDS_sxxx = {QEXLog_makeId(M, 12, 0x032), "%s: writer oid 0x%x sends sn (%#010X,%08X)\n"};
const QEXLogMessage LOG_SENDS_FRAGMENTS_sxxxdd = {QEXLog_makeId(M, 12, 0x033),
                                                  "%s: writer oid 0x%x sends sn (%#010X,%08X), fragments %d-%d\n"};

// One run of an agent: the message it builds for its group and the samples lent for it.
struct AgentRun {
  COMMENDBeWriterService *me;
  REDAWorker *worker;
  const char *method;
  bool open = false;
  REDAWeakReference destination{};
  int32_t transportPriority = 0;
  MIGGeneratorSecureReceivers *secureReceivers = nullptr;
  COMMENDWriterSampleListener *listener = nullptr;
  const COMMENDWriterInfo *listenerStorage = nullptr;
  // The agent function calls finish as soon as lentCount reaches
  // COMMEND_BEW_AGENT_SAMPLES_PER_MESSAGE, which keeps the next index inside this array.
  MIGGeneratorSample *lent[COMMEND_BEW_AGENT_SAMPLES_PER_MESSAGE] = {};
  int32_t lentCount = 0;
};

bool begin(AgentRun &r) {
  if (!MIGGenerator_beginMessage(r.me->facade->generator, -1, nullptr, &r.destination, 1, r.transportPriority,
                                 r.secureReceivers, r.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, r.method, &QEX_LOG_ANY_FAILURE_s, "beginMessage");
    return false;
  }
  r.open = true;
  return true;
}

// Sends the message built so far and gives back the samples lent for it.
bool finish(AgentRun &r) {
  bool ok = true;
  if (r.open && !MIGGenerator_finishMessage(r.me->facade->generator, r.worker)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, r.method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    ok = false;
  }
  // Cleared even if finishMessage failed: the agent function calls finish once more at its end and
  // must not close the same message twice.
  r.open = false;
  // The loans end only after finishMessage has returned, so the samples stay borrowed while the
  // message is being built from them. A failed finishMessage gives them back too.
  for (int32_t i = 0; i < r.lentCount; ++i) {
    if (r.listener != nullptr && r.listener->onDataLoanFinish != nullptr) {
      r.listener->onDataLoanFinish(r.listener, r.lent[i], r.listenerStorage, r.worker);
    }
  }
  r.lentCount = 0;
  return ok;
}

// Picks the index into ro->encapsulations, and so into a sample's serializedData, that matches the
// group's encapsulationId. The index kept in the group record is only a hint, checked on each call
// and searched anew when it is out of range or no longer matches; an id found nowhere yields 0 and
// leaves the hint as it was.
int32_t dataIndexOf(const COMMENDBeWriterRO *ro, COMMENDBeGroupRW *g) {
  if (g->encapsulationIndex >= 0 && g->encapsulationIndex < ro->encapsulationCount &&
      static_cast<uint16_t>(ro->encapsulations[g->encapsulationIndex].encapsulationId) == g->encapsulationId) {
    return g->encapsulationIndex;
  }
  for (int32_t i = 0; i < ro->encapsulationCount; ++i) {
    if (static_cast<uint16_t>(ro->encapsulations[i].encapsulationId) == g->encapsulationId) {
      g->encapsulationIndex = i;
      return i;
    }
  }
  return 0;
}

// Adds fragments first to last, both included, in as many steps as needed, since one generator
// call may take fewer than asked. With first 3 and last 7 it asks for 5; if 2 are added, next
// becomes 5 and it asks for 3. A range with last below first adds nothing and succeeds.
bool addFragments(AgentRun &r, const COMMENDBeWriterRO *ro, COMMENDBeWriterRW *rw, uint32_t oid,
                  const MIGGeneratorSample *sample, int32_t first, int32_t last, int32_t dataIndex) {
  int32_t next = first;
  while (next <= last) {
    int32_t bytes = 0, added = 0;
    // Success with added at 0 is treated as a failure too, since next would then stand still and
    // the loop would not end.
    if (!MIGGenerator_addDataFrag_new(r.me->facade->generator, &bytes, &GUID_UNKNOWN, oid, sample, last - next + 1,
                                      static_cast<uint32_t>(next), ro->fragmentSize, &added, ro->use43LargeDataFormat,
                                      dataIndex, r.worker) ||
        added <= 0) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, r.method, &QEX_LOG_ANY_FAILURE_s, "addDataFrag");
      return false;
    }
    COMMENDBeWriterStats_addPushed(rw->statistics, static_cast<uint64_t>(bytes > 0 ? bytes : 0), 0);
    next += added;
  }
  return true;
}

}  // namespace

// Serves the listed jobs in order until the units or the jobs run out and returns the units not
// used. A job costs its remainingSize in units. A grant that covers it completes the job: 5000
// units with a job of 3000 leave 2000 for the next. A grant that does not cover it is used up, and
// remainingSize drops by that much: 2000 units against 3000 leave 1000 to be paid in a later run.
int32_t COMMENDBeWriterService_agentFunction(const QEXEventJobDispatcherParam *, const QEXEventJobDispatcherParam *,
                                             const QEXEventJobDispatcherParam *agentStorage, int32_t unitsReceived,
                                             REDASkiplist *jobInfoList, REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_agentFunction";
  COMMEND_precondition(SUB, method,
                       jobInfoList == ((void *)0) || agentStorage == ((void *)0) || unitsReceived <= 0 ||
                           worker == ((void *)0),
                       return unitsReceived);
  COMMENDBeWriterAgentStorage storage;
  std::memcpy(&storage, agentStorage->octet, sizeof storage);
  COMMENDBeWriterService *me = storage.service;
  int32_t unitsLeft = unitsReceived;
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, WT, false);
  REDACursor *groups =
      writers != nullptr ? COMMENDBeWriterService_startCursor(me->groupCursor, worker, method, GT, false) : nullptr;
  REDACursor *readers =
      groups != nullptr ? COMMENDBeWriterService_startCursor(me->remoteReaderCursor, worker, method, RT, false) : nullptr;
  // readers is null if any of the three cursors could not be started, as each start depends on the
  // one before. Those that did start are finished here and the whole grant is returned.
  if (readers == nullptr) {
    if (groups != nullptr) REDACursor_finish(groups);
    if (writers != nullptr) REDACursor_finish(writers);
    return unitsLeft;
  }
  AgentRun run{me, worker, method};
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(jobInfoList, &node);
  bool stop = false;
  while (!stop && unitsLeft > 0 && REDASkiplist_gotoNextNode(jobInfoList, &node)) {
    auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
    if (job == nullptr || job->remainingSize <= 0) continue;
    COMMENDBeWriterJobGroupStorage writerOf;
    std::memcpy(&writerOf, job->groupParam->octet, sizeof writerOf);
    REDASequenceNumber sn;
    std::memcpy(&sn, job->jobParam->octet, sizeof sn);
    auto *recordParam = const_cast<QEXEventJobDispatcherParam *>(job->instanceParam);
    COMMENDBeWriterScheduleRecord record;
    std::memcpy(&record, recordParam->octet, sizeof record);

    if (!REDACursor_gotoWeakReference(writers, nullptr, &writerOf.writer)) {
      // With remainingSize at 0 the job is passed over from now on, and no units are charged for
      // it.
      job->remainingSize = 0;  // the writer is gone
      continue;
    }
    const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(writers));
    const auto *ro = static_cast<const COMMENDBeWriterRO *>(REDACursor_getReadOnlyArea(writers));
    auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
    if (key == nullptr || ro == nullptr || rw == nullptr) {
      if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
      break;
    }
    const uint32_t oid = *key;
    if (rw->sampleListener == nullptr) {
      job->remainingSize = 0;
      REDACursor_finishReadWriteArea(writers);
      continue;
    }
    // Unlike a missing writer, a group that cannot be reached ends the run: it is the same group
    // for all jobs of this agent. The job keeps its remainingSize.
    if (!REDACursor_gotoWeakReference(groups, nullptr, &storage.group)) {
      REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, GT);
      break;
    }
    const auto *gk = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(groups));
    auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(groups, nullptr));
    if (gk == nullptr || g == nullptr) {
      if (g != nullptr) REDACursor_finishReadWriteArea(groups);
      REDACursor_finishReadWriteArea(writers);
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, GT);
      break;
    }
    const int32_t dataIndex = dataIndexOf(ro, g);
    run.listener = rw->sampleListener;
    run.listenerStorage = &ro->listenerStorage;
    // The message is begun by the first job that gets this far; later jobs find it open and add to
    // it.
    if (!run.open) {
      run.destination = gk->destination;
      run.transportPriority = rw->transportPriority;
      run.secureReceivers = &rw->secureReceivers;
      if (!begin(run)) stop = true;
    }
    bool failed = stop;
    if (!failed && record.fragmented && ro->fragmentSize < 1) {
      // A job that cannot be cut into fragments is dropped rather than offered again for ever.
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "zero fragment size. Removing this job.");
      job->remainingSize = 0;
      failed = true;
      unitsLeft = 0;
    }
    // True when the grant is smaller than what the job still owes. For a fragmented sample the
    // units are saved in carriedUnits and whole fragments are paid from them: with a fragment size
    // of 1000, a partial grant of 2500 sends 2 fragments and carries 500, and a next partial grant
    // of 700 makes 1200, enough for 1 more with 200 left over.
    const bool partial = unitsLeft < job->remainingSize;
    int32_t fragmentsNow = 0;
    if (!failed && partial) {
      record.carriedUnits += unitsLeft;
      if (record.fragmented) fragmentsNow = record.carriedUnits / ro->fragmentSize;
    }
    // An unfragmented sample cannot be cut, so a partial grant only lowers its remainingSize and
    // the sample goes out whole in the run that covers the rest. A fragmented one waits in the
    // same way while carriedUnits is below one fragment.
    const bool send = !failed && (!partial || fragmentsNow >= 1);
    MIGGeneratorSample *sample = nullptr;
    bool dropped = false;
    if (send) {
      int valid = 0;
      REDASequenceNumber firstRel{}, nextRel{}, firstRelV{}, nextRelV{};
      uint32_t filterStatus[2] = {0, 0};
      COMMENDWriterSampleListener *sl = rw->sampleListener;
      // The sample is requested only now, when something can be sent, so a job that is waiting for
      // units holds no loan.
      if (sl->onDataRequest == nullptr ||
          !sl->onDataRequest(sl, &sample, &valid, &firstRel, &nextRel, &firstRelV, &nextRelV, nullptr,
                             &ro->listenerStorage, &sn, 0x7FFFFFFF, filterStatus, nullptr, nullptr, worker)) {
        // A failed request ends the run and keeps the job, whereas a request that succeeds without
        // a valid sample drops this job alone, charges no units and lets the run go on.
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "request data");
        failed = true;
        stop = true;
      } else if (!valid || sample == nullptr) {
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_NO_LONGER_HAS_sxxx, method, oid,
                    static_cast<uint32_t>(sn.high), sn.low);
        job->remainingSize = 0;
        dropped = true;
      }
    }
    if (send && !failed && !dropped) {
      // The sequence numbers this destination was not sent are declared irrelevant first.
      REDASequenceNumber expected = g->lastSentSn;
      REDASequenceNumber_plusplus(&expected);
      // With lastSentSn at 4 and sn at 7, expected is 5, so 5 and 6 were skipped. Further
      // fragments of a sample begun in an earlier run have sn equal to lastSentSn and cause no
      // GAP.
      if (REDASequenceNumber_compare(sn, expected) > 0) {
        // sendLazyGap builds messages of its own with the same generator, so the open one has to
        // be finished first and a new one begun for the sample.
        if (!finish(run)) {
          failed = stop = true;
        } else {
          if (!COMMENDBeWriterService_sendLazyGap(me, &oid, ro, rw, gk, g, readers, &sn, worker)) {
            COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send GAP");
          }
          if (!begin(run)) failed = stop = true;
        }
      }
      // Moves forward only, so a job with a lower number does not make numbers already passed
      // count as skipped again.
      if (!failed && REDASequenceNumber_compare(sn, g->lastSentSn) > 0) g->lastSentSn = sn;
    }
    if (send && !failed && !dropped) {
      run.lent[run.lentCount++] = sample;
      const int32_t length = sample->serializedData != nullptr ? sample->serializedData[dataIndex].buffer.length : 0;
      if (partial) {
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_FRAGMENTS_sxxxdd, method, oid,
                    static_cast<uint32_t>(sn.high), sn.low, record.nextFragment,
                    record.nextFragment + fragmentsNow - 1);
        if (!addFragments(run, ro, rw, oid, sample, record.nextFragment, record.nextFragment + fragmentsNow - 1,
                          dataIndex)) {
          failed = stop = true;
        } else {
          record.nextFragment = static_cast<uint16_t>(record.nextFragment + fragmentsNow);
          // The cost of the sent fragments is taken off; the rest, less than one fragment, is kept
          // for the next run.
          record.carriedUnits -= fragmentsNow * ro->fragmentSize;
        }
      } else if (record.fragmented) {
        // The length divided by fragmentSize and rounded up, counting fragments from 1: 2500
        // octets in fragments of 1000 end at 3. The grant covers the job, so the fragments still
        // unsent all go now, whatever carriedUnits holds.
        const int32_t last = length / ro->fragmentSize + (length % ro->fragmentSize != 0 ? 1 : 0);
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_FRAGMENTS_sxxxdd, method, oid,
                    static_cast<uint32_t>(sn.high), sn.low, record.nextFragment, last);
        if (!addFragments(run, ro, rw, oid, sample, record.nextFragment, last, dataIndex)) {
          failed = stop = true;
        } else {
          // addFragments counts octets with a sample count of 0, so the sample itself is counted
          // once, here with its last fragment.
          COMMENDBeWriterStats_addPushed(rw->statistics, 0, 1);
          record.nextFragment = static_cast<uint16_t>(last + 1);
        }
      } else {
        COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_sxxx, method, oid,
                    static_cast<uint32_t>(sn.high), sn.low);
        int32_t bytes = 0;
        int added = 0;
        const char *what = "DATA";
        MIGGenerator *gen = me->facade->generator;
        // Batching wins over the data session when both are enabled, the same order that
        // heartbeatKind follows for the writer's HEARTBEATs.
        if (rw->batchingEnabled) {
          what = "DATA_BATCH";
          added = MIGGenerator_addDataBatch(gen, &bytes, &GUID_UNKNOWN, oid, sample, dataIndex, worker);
        } else if (rw->dataSessionEnabled) {
          what = "DATA_SESSION";
          added = MIGGenerator_addDataSession(gen, &bytes, &GUID_UNKNOWN, oid, sample, dataIndex, worker);
        } else {
          added = MIGGenerator_addData(gen, &bytes, &GUID_UNKNOWN, oid, sample, dataIndex, worker);
        }
        if (!added) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDBeWriterLog_ADD_TO_MIG_s, what);
          failed = stop = true;
        } else {
          const uint64_t octets = static_cast<uint64_t>(bytes > 0 ? bytes : 0);
          COMMENDBeWriterStats_addPushed(rw->statistics, octets);
          COMMENDBeWriterStats_addPushed(g->statistics, octets);
          COMMENDBeWriterServiceMatchedStats_updateRemoteReaderFromGroup(
              me, g, COMMEND_BEW_STATS_MODE_PUSHED, static_cast<uint32_t>(octets), readers, worker);
        }
      }
    }
    // Units are charged only for a job that went through. After a failure or a drop unitsLeft is
    // not touched here, which leaves it for the next job or for the caller.
    if (!failed && !dropped) {
      if (partial) {
        job->remainingSize -= unitsLeft;
        unitsLeft = 0;
      } else {
        unitsLeft -= job->remainingSize;
        job->remainingSize = 0;
      }
    }
    // The next run reads nextFragment and carriedUnits from here, which is how a fragmented sample
    // resumes where this run left it.
    std::memcpy(recordParam->octet, &record, sizeof record);
    REDACursor_finishReadWriteArea(groups);
    REDACursor_finishReadWriteArea(writers);
    if (!stop && run.lentCount == COMMEND_BEW_AGENT_SAMPLES_PER_MESSAGE) {
      if (!finish(run) || !begin(run)) stop = true;
    }
  }
  // What was built is sent and every loan given back, also after a failure.
  finish(run);
  REDACursor_finish(readers);
  REDACursor_finish(groups);
  REDACursor_finish(writers);
  return unitsLeft;
}

// ---------------------------------------------------------------------------------------------
// Completion

namespace {

// The completion rule: the commitable number for a completed job, given the job the group lists
// at position 1 (its key when found); highest is the out-of-order completion kept so far.
bool commitable(REDASequenceNumber *out, int32_t *allPrior, REDASequenceNumber *highest, const REDASequenceNumber &done,
                bool found, const REDASequenceNumber &listed) {
  const REDASequenceNumber zero = {0, 0};
  // With no job found at that position nothing else is outstanding, so the larger of done and
  // highest is reported. If 7 completed early and was kept, and 6 is now the last to finish, the
  // report is 7.
  if (!found) {
    *out = REDASequenceNumber_compare(done, *highest) >= 0 ? done : *highest;
    *allPrior = 1;
    *highest = zero;
    return true;
  }
  // The listed job is still outstanding, so one below it is the most that can be reported. With
  // highest at 0, done 4 and 5 listed reports 4 with allPrior 0; done 3 and 5 listed also reports
  // 4, with allPrior 1.
  REDASequenceNumber c = listed;
  REDASequenceNumber_minusminus(&c);
  const int cmp = REDASequenceNumber_compare(done, c);
  // Here done lies at or beyond the listed job, so it finished out of order. It is remembered in
  // highest and nothing is reported: done 7 with 5 listed gives c as 4, and 7 has to wait.
  if (cmp > 0) {
    if (REDASequenceNumber_compare(done, *highest) > 0) *highest = done;
    return false;
  }
  *out = c;
  *allPrior = cmp < 0 ? 1 : 0;
  // A remembered completion that the report now covers is cleared; one above c stays for a later
  // call.
  if (REDASequenceNumber_compare(*highest, zero) != 0 && REDASequenceNumber_compare(*highest, c) <= 0) {
    *highest = zero;
    *allPrior = 1;
  }
  return true;
}

}  // namespace

void COMMENDBeWriterService_asynchPubComplete(QEXEventJobDispatcherGroup *, const QEXEventJobDispatcherParam *groupStorage,
                                              const QEXEventJobDispatcherParam *completedSn, int32_t kind,
                                              REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_asynchPubComplete";
  if (groupStorage == nullptr || completedSn == nullptr || worker == nullptr) return;
  COMMENDBeWriterJobGroupStorage storage;
  std::memcpy(&storage, groupStorage->octet, sizeof storage);
  REDASequenceNumber done;
  std::memcpy(&done, completedSn->octet, sizeof done);
  COMMENDBeWriterService *me = storage.service;
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor2, worker, method, WT, false);
  if (writers == nullptr) return;
  if (!REDACursor_gotoWeakReference(writers, nullptr, &storage.writer)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, WT);
    REDACursor_finish(writers);
    return;
  }
  const auto *ro = static_cast<const COMMENDBeWriterRO *>(REDACursor_getReadOnlyArea(writers));
  auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
    REDACursor_finish(writers);
    return;
  }
  const REDASequenceNumber zero = {0, 0};
  // The body runs once; a break leads to the common end that closes the record and the cursor.
  do {
    if (rw->sampleListener == nullptr) break;
    if (REDASequenceNumber_compare(rw->_highestCommitableAsynchPubCompleteSn, zero) != 0 &&
        REDASequenceNumber_compare(rw->_highestCommitableAsynchPubCompleteSn, done) > 0) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, "commitable greater than completed");
    }
    int32_t found = 0;
    QEXEventJobDispatcherParam listed;
    std::memset(&listed, 0, sizeof listed);
    // The dispatcher calls this while it holds the group's lock and still lists the job.
    if (!QEXEventJobDispatcher_getDefinedJob(me->facade->jobDispatcher, &found, nullptr, &listed, rw->jobGroup, 1, 1,
                                             worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "retrieveJob");
      break;
    }
    REDASequenceNumber listedSn;
    std::memcpy(&listedSn, listed.octet, sizeof listedSn);
    REDASequenceNumber report{};
    int32_t allPrior = 0;
    // False means an earlier job is still outstanding: the completion is held in
    // highestCompletedAsynchPubSn for a later call to report.
    if (!commitable(&report, &allPrior, &rw->highestCompletedAsynchPubSn, done, found != 0, listedSn)) break;
    if (kind == QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED) {
      COMMENDWriterSampleListener *sl = rw->sampleListener;
      if (sl->onBeAsynchPubCompleted != nullptr) {
        sl->onBeAsynchPubCompleted(sl, &ro->listenerStorage, &report, allPrior, worker);
      }
      // An event that is already posted finds 0 here and reports nothing.
      rw->_highestCommitableAsynchPubCompleteSn = zero;
    } else {
      // A job that ended without running: the report goes through the event thread.
      rw->_highestCommitableAsynchPubCompleteSn = report;
      QEXEventGenerator *events = me->facade->eventGenerator;
      const QEXNtpTime atOnce = {0, 0};
      QEXEventGeneratorListenerStorage s;
      std::memset(&s, 0, sizeof s);
      std::memcpy(&s, &storage.writer, sizeof storage.writer);
      if (events == nullptr || !events->postEvent(events, &atOnce, &atOnce, &me->asynchPubCompleteListener.base, &s,
                                                  static_cast<int32_t>(sizeof storage.writer))) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ADD_FAILURE_s, "event");
      }
    }
  } while (false);
  REDACursor_finishReadWriteArea(writers);
  REDACursor_finish(writers);
}

int32_t COMMENDBeWriterService_onAsynchPubCompleteEvent(QEXEventGeneratorListener *listener, QEXNtpTime *,
                                                        QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                        const QEXNtpTime *, QEXEventGeneratorListenerStorage *storage,
                                                        REDAWorker *worker) {
  const char *method = "COMMENDBeWriterService_onAsynchPubCompleteEvent";
  if (listener == nullptr || storage == nullptr || worker == nullptr) return 0;
  COMMENDBeWriterService *me = reinterpret_cast<COMMENDBeWriterServiceEventListener *>(listener)->service;
  REDAWeakReference writer;
  std::memcpy(&writer, storage, sizeof writer);
  REDACursor *writers = COMMENDBeWriterService_startCursor(me->writerCursor, worker, method, WT, false);
  if (writers == nullptr) return 0;
  int failReason = 0;
  if (!REDACursor_gotoWeakReference(writers, &failReason, &writer)) {
    // The writer may be removed between the posting and the event; that is expected and not
    // logged.
    if (failReason != REDA_FAIL_REASON_REFERENT_GONE && failReason != REDA_FAIL_REASON_TABLE_REMOVED) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, WT);
    }
    REDACursor_finish(writers);
    return 0;
  }
  const auto *ro = static_cast<const COMMENDBeWriterRO *>(REDACursor_getReadOnlyArea(writers));
  auto *rw = static_cast<COMMENDBeWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, WT);
  } else {
    const REDASequenceNumber zero = {0, 0};
    COMMENDWriterSampleListener *sl = rw->sampleListener;
    if (sl != nullptr && REDASequenceNumber_compare(rw->_highestCommitableAsynchPubCompleteSn, zero) != 0) {
      // Taken and cleared before the listener is called, so a stored number is reported at most
      // once.
      const REDASequenceNumber report = rw->_highestCommitableAsynchPubCompleteSn;
      rw->_highestCommitableAsynchPubCompleteSn = zero;
      if (sl->onBeAsynchPubCompleted != nullptr) sl->onBeAsynchPubCompleted(sl, &ro->listenerStorage, &report, 1, worker);
    }
  }
  if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
  REDACursor_finish(writers);
  // The result is 0 on each path and no new time is set, so the event does not repeat;
  // onKeepLivelinessEvent returns 1 to be called again.
  return 0;
}
