// The asynchronous send agent of a reliable writer: one per writer locator of a writer that
// publishes through a flow controller. A dispatcher thread runs it with the units the token
// bucket granted; it sends the scheduled new samples (whole, or as DATA_FRAG when they do not fit
// in one message), the repairs for one reader and the piggyback heartbeats after them. The NACK
// response event of such a writer turns the requested set into repair jobs here.
#include <cstring>

#include "containers/job_dispatcher.h"
#include "containers/skiplist.h"
#include "history/writer_history.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"
#include "protocol/reader_statistics.h"
#include "protocol/writer_service.h"
#include "rtps/message_format.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
// Ids in this block run from 0x080 to 0x087 and each message has its own, so a new message needs a
// number not used here. Sequence numbers are printed as high word, then low word.
const QEXLogMessage LOG_ADD_TO_MIG_s = {QEXLog_makeId(M, 10, 0x080), "!add %s to MIG\n"};
const QEXLogMessage LOG_SENDS_SN = {QEXLog_makeId(M, 10, 0x081), "%s: writer oid 0x%x sends sn (%#010d,%08u)\n"};
const QEXLogMessage LOG_SENDS_FRAGMENTS = {QEXLog_makeId(M, 10, 0x082),
                                           "%s: writer oid 0x%x sends sn (%#010d,%08u), fragments %u-%u\n"};
const QEXLogMessage LOG_SENDS_PIGGYBACK = {QEXLog_makeId(M, 10, 0x083),
                                           "%s: writer oid 0x%x sends piggyback HB (%#010d,%08u)-(%#010d,%08u)\n"};
const QEXLogMessage LOG_REPAIR_JOB = {QEXLog_makeId(M, 10, 0x084),
                                      "%s:[%d,%u] writer oid 0x%x schedules repair job for sn (%#010d,%08u)\n"};
const QEXLogMessage LOG_SAMPLE_PRIORITY_d = {QEXLog_makeId(M, 10, 0x085), "sample priority %d\n"};
const QEXLogMessage LOG_SENDS_HB = {QEXLog_makeId(M, 10, 0x086),
                                    "%s:[%d,%u] writer oid 0x%x sends HB for sn (%#010d,%08u)-(%#010d,%08u), "
                                    "epoch(%d)\n"};
const QEXLogMessage LOG_FRAGMENT_OUTSIDE = {QEXLog_makeId(M, 10, 0x087),
                                            "fragment %u of sn (%#010d,%08u) is outside its %u fragments: job "
                                            "dropped\n"};

// The kind travels in the job's group parameter and decides how runJob reads the job parameter.
// The two repair kinds are aimed at one reader, whose reference is kept in the schedule storage; a
// sample job is aimed at the locator as a whole.
constexpr int32_t JOB_KIND_SAMPLE = 0;
constexpr int32_t JOB_KIND_REPAIR_SAMPLE = 1;
constexpr int32_t JOB_KIND_REPAIR_FRAGMENT = 2;
constexpr int32_t LOAN_MAX = 32;
// The size booked in the statistics for a heartbeat. It is a fixed figure, not one measured from
// the message.
constexpr uint32_t HEARTBEAT_BYTES = 32;
constexpr uint32_t LEVEL_PRIORITY = 0x40;

// Narrows the id to 16 bits so that it can be compared with a locator's designatedEncapsulation.
uint16_t idOf(const QEXEncapsulationInfo &e) { return static_cast<uint16_t>(e.encapsulationId); }

// The last virtual number a sample announces: a batch's covers the samples in it.
REDASequenceNumber lastVirtualSnOf(const COMMENDSrWriterRW *rw, const MIGGeneratorSample *sample) {
  // The offset is added to the low word, and a sum smaller than the old low word means it wrapped,
  // so the high word takes the carry. For example {7, 0xFFFFFFFE} with an offset of 3 gives low 1,
  // which is below 0xFFFFFFFE, so the result is {8, 1}. Without batching the sample's own number
  // is returned.
  REDASequenceNumber v = sample->virtualSn;
  if (rw->parent._batchingEnabled) {
    const uint32_t low = v.low + static_cast<uint32_t>(sample->batchSnOffset);
    if (low < v.low) ++v.high;
    v.low = low;
  }
  return v;
}

// One agent run.
struct AgentRun {
  // These first six fields are filled by position where the agent function builds the run, so a
  // new field belongs after them, with a default value of its own.
  COMMENDSrWriterService *me;
  REDAWeakReference locatorWR;
  REDAWorker *worker;
  const char *method;
  MIGGenerator *generator;
  // Units of the grant not yet spent. Jobs draw it down in list order, and what is left at the end
  // is the agent's return value.
  int32_t remaining;

  // Cursors opened by start(), kept in opening order so that the agent function can finish them in
  // reverse. There is one slot for each of its four start() calls.
  REDACursor *cursors[4] = {};
  int32_t cursorCount = 0;
  REDACursor *writerCursor = nullptr;
  REDACursor *locatorCursor = nullptr;
  // Cursor 1 is placed on the reader a repair is for. Cursor 2 is a working cursor that is lent to
  // the helpers and moved freely, so nothing may rely on its position between steps.
  REDACursor *readerCursor1 = nullptr;
  REDACursor *readerCursor2 = nullptr;

  bool ready = false;  // the writer, its locator and the message are set up
  const uint32_t *writerKey = nullptr;
  const COMMENDSrWriterRO *ro = nullptr;
  COMMENDSrWriterRW *rw = nullptr;
  const COMMENDSrWriterLocatorKey *locatorKey = nullptr;
  COMMENDSrWriterLocatorRW *l = nullptr;
  // Position of the locator's encapsulation in the writer's list. It also selects the entry of a
  // sample's serializedData that this run sends.
  int32_t index = 0;
  int heartbeatKind = 1;
  bool messageBegun = false;

  // Samples borrowed from the history for the message under construction. They go back after that
  // message is finished, not after each job.
  MIGGeneratorSample *loaned[LOAN_MAX] = {};
  int32_t loanCount = 0;
  // The highest sample this run sent whole to the locator, and its virtual number: a repair can
  // go to a locator that never carried the reader's new samples (those went by multicast).
  REDASequenceNumber highestSent{0, 0};
  REDASequenceNumber highestVirtualSent{0, 0};

  void returnLoans() {
    // With no writer set up there are no loans, so a null rw merely leaves the loop with nothing
    // to do.
    COMMENDWriterSampleListener *sl = rw != nullptr ? rw->parent._sListener : nullptr;
    for (int32_t i = 0; i < loanCount; ++i) {
      // The serialized buffers go back before the loan is ended, because once onDataLoanFinish has
      // run the sample is no longer this run's to touch.
      COMMENDSrWriterService_returnLocatorsSerializedData(loaned[i], ro, rw, worker);
      if (sl != nullptr && sl->onDataLoanFinish != nullptr) sl->onDataLoanFinish(sl, loaned[i], &ro->_writerInfo, worker);
    }
    loanCount = 0;
  }
  REDACursor *start(REDACursorPerWorker *pw, const char *table) {
    REDACursor *c = COMMENDSrWriterService_startCursor(pw, worker, method, table, false);
    // A cursor that did not open is not recorded, so the clean-up finishes exactly those that did.
    if (c != nullptr) cursors[cursorCount++] = c;
    return c;
  }
  // Returns false in every case, so a caller can log and end the run in one statement.
  bool fail(const QEXLogMessage *m, const char *text) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, m, text);
    return false;
  }
  bool begin() {
    // The message has a single destination, the locator of this run, so setUp must have fetched
    // locatorKey and rw first. It is called again whenever a message is finished in the middle of
    // a run.
    if (!MIGGenerator_beginMessage(generator, MIG_GENERATOR_ENDIAN_UNKNOWN, nullptr, &locatorKey->destinationWR, 1,
                                   rw->parent._transportPriority, &rw->parent._secureReceivers, worker)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "beginMessage");
    }
    // Set only on success, so the agent function finishes a message only when one is open.
    messageBegun = true;
    return true;
  }
  // 1 ready, 0 the job is dropped, -1 the run ends.
  int setUp(const COMMENDSrWriterJobGroupStorage &group);
  // true to go on with the next job; false ends the run.
  bool runJob(QEXEventJobDispatcherScheduledJob *job, bool last);
};

int AgentRun::setUp(const COMMENDSrWriterJobGroupStorage &group) {
  // The writer is looked up once, through the first job that gets this far, and the pointers then
  // serve the rest of the run. Later jobs do not look up their own group.writer, so all jobs of
  // one agent have to belong to the same writer. A writer that is gone costs the job, not the run.
  if (!REDACursor_gotoWeakReference(writerCursor, nullptr, &group.writer)) return 0;
  writerKey = static_cast<const uint32_t *>(REDACursor_getKey(writerCursor));
  ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writerCursor));
  rw = writerKey != nullptr && ro != nullptr
           ? static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr))
           : nullptr;
  if (rw == nullptr) {
    fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    return -1;
  }
  if (rw->parent._sListener == nullptr || rw->_aListener == nullptr) {
    REDACursor_finishReadWriteArea(writerCursor);
    // Cleared because the write area has just been given up: returnLoans tests rw. Since ready
    // stays false, the next job goes through the set-up again.
    rw = nullptr;
    return 0;
  }
  // Unlike a missing writer, a missing locator ends the run, since no job of this agent could be
  // sent anywhere.
  if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, &locatorWR)) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    return -1;
  }
  locatorKey = static_cast<const COMMENDSrWriterLocatorKey *>(REDACursor_getKey(locatorCursor));
  l = locatorKey != nullptr ? static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr))
                            : nullptr;
  if (l == nullptr) {
    fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
    return -1;
  }
  index = l->designatedEncapsulationIndex;
  // The cached index is used only while it is in range and still names the designated
  // encapsulation. Otherwise the list is searched by id and the cache is corrected, so that later
  // runs skip the search.
  if (index < 0 || index >= ro->_encapsulationCount || idOf(ro->_encapsulations[index]) != l->designatedEncapsulation) {
    for (int32_t i = 0; i < ro->_encapsulationCount; ++i) {
      if (idOf(ro->_encapsulations[i]) == l->designatedEncapsulation) {
        l->designatedEncapsulationIndex = i;
        break;
      }
    }
    index = l->designatedEncapsulationIndex;
  }
  // An index still out of range after the search becomes 0 for this run. The locator's own field
  // is left as it was.
  if (index < 0 || index >= ro->_encapsulationCount) index = 0;
  // The message is begun before ready is set, so a job never starts adding submessages without an
  // open message.
  if (!begin()) return -1;
  heartbeatKind = COMMENDSrWriterService_heartbeatKind(rw);
  ready = true;
  return 1;
}

// The return value and remainingSize together give the outcome. A job that is sent or dropped has
// remainingSize 0 and the run goes on with true. A job that used up a partial grant keeps a
// smaller size and returns false. Most failures return false to end the run.
bool AgentRun::runJob(QEXEventJobDispatcherScheduledJob *job, bool last) {
  COMMENDSrWriterJobGroupStorage group{};
  // The dispatcher's parameters are raw storage, so they are copied into typed locals rather than
  // cast in place.
  std::memcpy(&group, job->groupParam, sizeof group);
  if (!ready) {
    const int r = setUp(group);
    if (r < 0) return false;
    if (r == 0) {
      // A size of 0 marks the job as finished, and the agent loop passes over such jobs. The units
      // are not charged: remaining is untouched, so the next job can use them.
      job->remainingSize = 0;
      return true;
    }
  }
  const int32_t kind = group.kind;
  COMMENDSrWriterSampleJobStorage sampleJob{};
  COMMENDSrWriterFragmentJobKey fragmentJob{};
  // Both views are taken from the same bytes and the kind decides which is meaningful. The
  // sequence number is read through the sample view for every kind, so a fragment key has to hold
  // its number at the same place.
  std::memcpy(&sampleJob, job->jobParam, sizeof sampleJob);
  std::memcpy(&fragmentJob, job->jobParam, sizeof fragmentJob);
  COMMENDSrWriterScheduleStorage s{};
  std::memcpy(&s, &job->instanceParamStorage, sizeof s);
  // s is a local copy of the progress kept with the job: next fragment, unit credit and reader.
  // Changes to it are lost unless save() runs before returning, and a later run would then resume
  // from the old position.
  auto save = [&]() { std::memcpy(&job->instanceParamStorage, &s, sizeof s); };
  const REDASequenceNumber requestSn = sampleJob.sn;
  // A non-zero nextFragment means the sample was scheduled to go in fragments. A fragment repair
  // counts as one even before its first run, when nextFragment may still be 0.
  const bool fragmentJobKind = s.nextFragment != 0 || kind == JOB_KIND_REPAIR_FRAGMENT;
  // The fragment size is a divisor further down, so this has to be checked before any fragment
  // arithmetic.
  if (fragmentJobKind && ro->_fragmentSize <= 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, " non-positive fragment size. Removing this job.");
    job->remainingSize = 0;
    return true;
  }
  // firstFragment counts from 0 and nextFragment from 1. A request for fragments 2 to 4 therefore
  // starts at nextFragment 3. A job resumed after a partial grant is already past that point and
  // keeps its position.
  if (kind == JOB_KIND_REPAIR_FRAGMENT && s.nextFragment <= static_cast<uint32_t>(fragmentJob.firstFragment)) {
    s.nextFragment = static_cast<uint32_t>(fragmentJob.firstFragment) + 1;
  }
  // True when the grant covers all that the job still owes. Only then can a whole sample go out,
  // and only then are the sample announced and a heartbeat attached.
  const bool full = remaining >= job->remainingSize;
  bool heartbeat = false;
  bool virtualHeartbeat = false;
  MIGRtpsGuid readerGuid = GUID_UNKNOWN;
  const MIGRtpsGuid *requestReader = nullptr;
  int32_t extraInlineQos1 = -1;  // -1: as the history set it
  COMMENDSrWriterRemoteReaderRW *rr = nullptr;
  if (kind == JOB_KIND_SAMPLE) {
    if (full) {
      // The heartbeat flags were chosen when the sample was scheduled, but they take effect only
      // with the grant that completes it. The virtual one also needs at least one reader on this
      // locator that wants it.
      heartbeat = sampleJob.piggybackHeartbeat != 0;
      if (l->virtualHbReaderCount > 0) virtualHeartbeat = sampleJob.virtualHeartbeat != 0;
    }
    if (fragmentJobKind) extraInlineQos1 = 0;
  } else {
    // A group of repairs shares one heartbeat, put after the last job of the list, so the readers
    // answer once for the whole run.
    if (last && full) heartbeat = true;
    // The job holds a weak reference, so the reader may have left since the repair was scheduled.
    // Its repair is then dropped without being charged.
    if (!REDACursor_gotoWeakReference(readerCursor1, nullptr, &s.remoteReaderWR)) {
      job->remainingSize = 0;
      return true;
    }
    const auto *rk = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readerCursor1));
    const auto *rro = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(readerCursor1));
    rr = rk != nullptr && rro != nullptr
             ? static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor1, nullptr))
             : nullptr;
    if (rr == nullptr) return fail(&COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
    if ((rr->flags & COMMEND_SRW_RR_FLAG_VALID) == 0) {
      REDACursor_finishReadWriteArea(readerCursor1);
      job->remainingSize = 0;
      return true;
    }
    bool multicast = false;
    for (int32_t i = 0; i < rr->multicastLocatorCount && i < COMMEND_SRW_MULTICAST_LOCATOR_MAX; ++i) {
      // The run's own locator is compared with the reader's multicast locators. On a match the
      // readerGuid stays GUID_UNKNOWN, so the repair is not addressed to one reader; otherwise it
      // names the reader and adds its security information to the message.
      multicast = multicast || REDAWeakReference_compare(&rr->multicastLocatorWRs[i], &locatorWR) == 0;
    }
    if (!multicast) {
      readerGuid = rk->readerGuid;
      MIGGeneratorSecureReceivers_addToMessage(&rw->parent._secureReceivers, &rr->secureReceiverInfo);
    }
    if (rro->passVirtualGuid != 0) requestReader = &rro->virtualGuid;
    if (fragmentJobKind) extraInlineQos1 = rro->preferred;
    // The write area is released once the flags, guid and receivers have been taken. The cursor
    // stays on the record, which matters because requestReader may point into its read-only part.
    REDACursor_finishReadWriteArea(readerCursor1);
  }

  // How many fragments a partial grant pays for; a whole sample waits for a full grant.
  int32_t fragmentsPaid = -1;  // -1: as many as the job has
  if (!full) {
    if (fragmentJobKind) {
      // Units too few for a fragment are kept as credit. With fragments of 1000 and a partial
      // grant of 2500, two fragments are paid for and 500 stay. A later partial grant of 600 makes
      // 1100, which pays for one more and leaves 100.
      s.accumulatedUnits += static_cast<uint32_t>(remaining);
      fragmentsPaid = static_cast<int32_t>(s.accumulatedUnits / static_cast<uint32_t>(ro->_fragmentSize));
    } else {
      fragmentsPaid = 0;
    }
    if (fragmentsPaid == 0) {
      // The grant is used up although nothing is sent, and the job owes that much less. A whole
      // sample of 1500 units given 1000 now owes 500, and goes out in the first run that can cover
      // those 500.
      job->remainingSize -= remaining;
      remaining = 0;
      save();
      return false;
    }
  }

  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  MIGGeneratorSample *sample = nullptr;
  int valid = 0;
  REDASequenceNumber nextRelevantSn = requestSn;
  REDASequenceNumber nextRelevantVirtualSn{};
  uint32_t filterStatus[2] = {0, 1};
  // The job carries just a number, so the sample is fetched from the history again here. No reader
  // filter is applied: a filter index of none is passed, since filtering for repairs is done when
  // the job is scheduled.
  if (!sl->onDataRequest(sl, &sample, &valid, &rw->parent._firstAvailableSn, &nextRelevantSn,
                         &rw->parent._firstAvailableVirtualSn, &nextRelevantVirtualSn, nullptr, &ro->_writerInfo,
                         &requestSn, COMMEND_SRW_FILTER_INDEX_NONE, filterStatus, nullptr, requestReader, worker)) {
    save();
    return fail(&QEX_LOG_ANY_FAILURE_s, "request data");
  }
  if (valid && sample != nullptr) {
    // The loan is recorded before serialization is tried, so a sample that fails to serialize is
    // still given back.
    loaned[loanCount++] = sample;
    // Serialization is left until a sample with data or a key is about to be sent, and is skipped
    // when the buffer for this encapsulation is already there. If it fails the job is dropped and
    // the run goes on.
    if ((sample->flags & (MIG_RTPS_DATA_FLAG_D | MIG_RTPS_DATA_FLAG_K)) != 0 && sample->serializedData != nullptr &&
        sample->serializedData[index].buffer.pointer == nullptr &&
        (sl->onSerializeSample == nullptr ||
         !sl->onSerializeSample(sl, &ro->_writerInfo, sample, idOf(ro->_encapsulations[index]), worker))) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "serialize sample");
      sample = nullptr;
    }
  } else {
    sample = nullptr;
  }
  if (sample == nullptr) {
    // Gone from the history (GAPs were sent when the job was scheduled).
    job->remainingSize = 0;
    save();
    return true;
  }
  // A value of -1 leaves what the history set. Fragmented new samples use 0, and fragmented
  // repairs take the setting of the reader they are for.
  if (extraInlineQos1 >= 0) sample->hasExtraInlineQos1 = extraInlineQos1;

  if (kind == JOB_KIND_SAMPLE) {
    if (!COMMENDBeWriterService_sendLazyGapIfNeeded(me, writerKey, rw, locatorKey, l, readerCursor2, sample, 1,
                                                    worker)) {
      save();
      return fail(&QEX_LOG_ANY_FAILURE_s, "send GAP");
    }
    if (full) {
      // The old value is kept because the pending acknowledgement list below is updated from the
      // number announced before this sample.
      const REDASequenceNumber oldHighestSnAnnounced = l->highestSnAnnounced;
      // Announcement moves forward only, and only once the sample is completely granted. A sample
      // that is still part way through its fragments must not be covered by a heartbeat as if it
      // had been sent.
      if (REDASequenceNumber_compare(sample->sn, l->highestSnAnnounced) > 0) {
        l->highestSnAnnounced = sample->sn;
        l->highestVirtualSnAnnounced = lastVirtualSnOf(rw, sample);
      }
      if (REDASequenceNumber_compare(sample->sn, l->highestWrittenSn) > 0) l->highestWrittenSn = sample->sn;
      if (l->refcount >= 0 &&
          !COMMENDWriterService_addRRToUnicastPendingAckList(rw, l, &oldHighestSnAnnounced, readerCursor2, nullptr,
                                                             heartbeat ? 0 : 1, virtualHeartbeat ? 0 : 1)) {
        save();
        return fail(&QEX_LOG_ANY_FAILURE_s, "add RR to pending ack list");
      }
    }
  }

  const bool repair = kind != JOB_KIND_SAMPLE;
  const int32_t length = sample->serializedData != nullptr ? sample->serializedData[index].buffer.length
                                                           : sample->data.length;
  if (fragmentJobKind) {
    // The sample's own fragments bound every run: a request beyond them cannot be built.
    const uint32_t fragmentSize = static_cast<uint32_t>(ro->_fragmentSize);
    // Rounds up, so 2500 bytes in fragments of 1000 make 3. An empty sample still counts as one
    // fragment.
    const uint32_t sampleFragments = length > 0 ? (static_cast<uint32_t>(length) + fragmentSize - 1) / fragmentSize : 1;
    uint32_t total = 0, done = 0;
    if (kind == JOB_KIND_REPAIR_FRAGMENT) {
      // For a repair, total and done are relative to the requested range. With firstFragment 2 and
      // lastFragment 4 the total is 3, and once nextFragment has reached 5 two of them are done.
      total = static_cast<uint32_t>(fragmentJob.lastFragment - fragmentJob.firstFragment + 1);
      done = s.nextFragment - static_cast<uint32_t>(fragmentJob.firstFragment) - 1;
    } else {
      total = sampleFragments;
      done = s.nextFragment - 1;
    }
    // Checked before the subtractions below, which are unsigned and would wrap if done exceeded
    // total or nextFragment lay beyond the sample. The job is dropped because a retry would meet
    // the same numbers.
    if (s.nextFragment == 0 || s.nextFragment > sampleFragments || done >= total) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_FRAGMENT_OUTSIDE, s.nextFragment, requestSn.high,
                  requestSn.low, sampleFragments);
      job->remainingSize = 0;
      save();
      return true;
    }
    // Cuts a request that runs past the sample's end. With nextFragment 3, three fragments asked
    // for and a sample of 4, the last would be 5, so total becomes 0 + 4 - 3 + 1 = 2.
    if (s.nextFragment + (total - done) - 1 > sampleFragments) total = done + sampleFragments - s.nextFragment + 1;
    uint32_t toSend = total - done;
    // A partial grant limits this run to the fragments it has paid for. The saved nextFragment
    // lets a later run carry on from there.
    if (fragmentsPaid >= 0 && static_cast<uint32_t>(fragmentsPaid) < toSend) toSend = static_cast<uint32_t>(fragmentsPaid);
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_FRAGMENTS, method, *writerKey, requestSn.high,
                requestSn.low, s.nextFragment, s.nextFragment + toSend - 1);
    uint32_t sent = 0;
    // The generator may place fewer fragments than it was asked for, so the loop asks again for
    // the rest. The added <= 0 test above the progress update keeps a call that places nothing
    // from looping for ever.
    while (sent < toSend) {
      int32_t size = 0;
      int32_t added = 0;
      if (!MIGGenerator_addDataFrag_new(generator, &size, &readerGuid, *writerKey, sample,
                                        static_cast<int32_t>(toSend - sent), s.nextFragment, ro->_fragmentSize, &added,
                                        ro->_use43LargeDataFormat, index, worker) ||
          added <= 0) {
        // A fragment that cannot be built never will be: the job goes, so that it cannot hold the
        // agent's later jobs back.
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, full ? "addDataFrag" : "addDataFrag_new");
        job->remainingSize = 0;
        save();
        return true;
      }
      sent += static_cast<uint32_t>(added);
      s.nextFragment += static_cast<uint32_t>(added);
      // Bytes are booked as fragments are added, while the sample count further down is raised
      // once, when the job completes. A sample spread over several runs thus counts as one.
      COMMENDStatistics_add(repair ? &rw->parent._stats->pulled_sample_bytes : &rw->parent._stats->pushed_sample_bytes,
                            static_cast<uint64_t>(size));
    }
    if (!full) {
      // Only the fragments paid for are taken off the credit, so the remainder is saved for the
      // next run. The job's size drops by the whole grant, because units not sent are held as
      // credit and not handed back.
      s.accumulatedUnits -= static_cast<uint32_t>(fragmentsPaid) * static_cast<uint32_t>(ro->_fragmentSize);
      job->remainingSize -= remaining;
      remaining = 0;
      save();
      return false;
    }
    COMMENDStatistics_add(repair ? &rw->parent._stats->pulled_sample_count : &rw->parent._stats->pushed_sample_count,
                          1);
  } else {
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_SN, method, *writerKey, requestSn.high,
                requestSn.low);
    int32_t dataSize = 0;
    const char *name = "DATA";
    // The call sets name to the submessage it was adding, so the error names what actually failed.
    if (!COMMENDSrWriterService_addDataSubmessage(generator, rw, &dataSize, &readerGuid, *writerKey, sample, index,
                                                  &name, worker)) {
      save();
      return fail(&LOG_ADD_TO_MIG_s, name);
    }
    // New samples count as pushed and repairs as pulled, for the writer and for the locator alike.
    // The period counters are kept beside the totals.
    if (!repair) {
      COMMENDStatistics_addEvent(&rw->parent._stats->pushed_sample_count, static_cast<uint64_t>(dataSize));
      COMMENDStatistics_addEvent(&l->matchedStats->pushed_sample_count, static_cast<uint64_t>(dataSize));
      ++rw->_periodPushedSampleCount;
    } else {
      COMMENDStatistics_addEvent(&rw->parent._stats->pulled_sample_count, static_cast<uint64_t>(dataSize));
      COMMENDStatistics_addEvent(&l->matchedStats->pulled_sample_count, static_cast<uint64_t>(dataSize));
      ++rw->_periodPulledSampleCount;
    }
    if (!COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(
            me, l, repair ? COMMEND_SRW_STATS_EVENT_PULLED : COMMEND_SRW_STATS_EVENT_PUSHED,
            static_cast<uint32_t>(dataSize), readerCursor2, worker)) {
      save();
      return fail(&QEX_LOG_ANY_FAILURE_s, "COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator");
    }
    // Four zero words mean the handle is not set. The first new sample sent whole to a locator
    // with readers fills it with the guid of that locator's first reader, and later sends leave it
    // alone.
    uint32_t *handle = rw->parent._stats->first_unacknowledged_sample_subscription_handle;
    if (!repair && handle[0] == 0 && handle[1] == 0 && handle[2] == 0 && handle[3] == 0 && l->remoteReaderCount > 0) {
      if (!REDACursor_gotoWeakReference(readerCursor2, nullptr, &l->remoteReaderWR[0])) {
        COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                    COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      } else if (const auto *k = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(readerCursor2))) {
        handle[0] = k->readerGuid.prefix.hostId;
        handle[1] = k->readerGuid.prefix.appId;
        handle[2] = k->readerGuid.prefix.instanceId;
        handle[3] = k->readerGuid.objectId;
      }
    }
  }
  // Partial grants have all returned by now, so the job's size fits in remaining and the
  // subtraction cannot go below zero.
  remaining -= job->remainingSize;
  job->remainingSize = 0;
  save();
  // Repairs need not come in ascending order, so the maximum is kept rather than the latest
  // number.
  if (REDASequenceNumber_compare(sample->sn, highestSent) > 0) {
    highestSent = sample->sn;
    highestVirtualSent = lastVirtualSnOf(rw, sample);
  }

  QEXNtpTime hbTime{};
  bool hbTimed = false;
  if (heartbeat) {
    // The heartbeat covers what the locator announced and what this run sent to it.
    const bool sentMore = REDASequenceNumber_compare(highestSent, l->highestSnAnnounced) > 0;
    const REDASequenceNumber &last = sentMore ? highestSent : l->highestSnAnnounced;
    const REDASequenceNumber &lastVirtual = sentMore ? highestVirtualSent : l->highestVirtualSnAnnounced;
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_PIGGYBACK, method, *writerKey,
                rw->parent._firstAvailableSn.high, rw->parent._firstAvailableSn.low, last.high, last.low);
    QEXClock *clock = me->_facade->internalClock;
    hbTimed = clock != nullptr && clock->getTime(clock, &hbTime);
    // The time is recorded only when the clock gave one. The heartbeat itself is sent either way.
    if (hbTimed) l->lastHbTime = hbTime;
    // Raised before the heartbeat is built, so each one carries a new count. RTPS readers use the
    // count to ignore repeated heartbeats.
    ++rw->_heartbeatCount;
    if (!COMMENDSrWriterService_addHeartbeat(generator, 0, &GUID_UNKNOWN, *writerKey, &rw->parent._firstAvailableSn,
                                             &last, &rw->parent._firstAvailableVirtualSn, &lastVirtual,
                                             static_cast<int32_t>(rw->_heartbeatCount), heartbeatKind, worker)) {
      return fail(&LOG_ADD_TO_MIG_s, "HEARTBEAT");
    }
    COMMENDStatistics_addEvent(&rw->parent._stats->sent_heartbeat_count, HEARTBEAT_BYTES);
    COMMENDStatistics_addEvent(&l->matchedStats->sent_heartbeat_count, HEARTBEAT_BYTES);
    COMMENDSrWriterServiceMatchedStats_updateRemoteReaderFromLocator(me, l, COMMEND_SRW_STATS_EVENT_HEARTBEAT,
                                                                     HEARTBEAT_BYTES, readerCursor2, worker);
  }
  if (virtualHeartbeat) {
    COMMEND_precondition(SUB, method, rw->parent._sListener->onWriterInfoListRequest == ((void *)0), return false);
    // When the ordinary heartbeat has just read the clock, its time is used again and both are
    // recorded with the same moment.
    if (!hbTimed) {
      QEXClock *clock = me->_facade->internalClock;
      if (clock != nullptr) clock->getTime(clock, &hbTime);
    }
    l->lastVirtualHbTime = hbTime;
    MIGRtpsWriterInfoList *list = nullptr;
    if (!sl->onWriterInfoListRequest(sl, &ro->_writerInfo, &list, ro->_channelIndex, worker)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "onWriterInfoListRequest");
    }
    ++rw->_virtualHeartbeatCount;
    if (!COMMENDSrWriterServiceMatchedStats_updateRemoteReaderTimeOfLastVirtualHbFromLocator(me, l, readerCursor2,
                                                                                            worker)) {
      return fail(&QEX_LOG_ANY_FAILURE_s, "COMMENDSrWriterServiceMatchedStats_updateRemoteReaderTimeOfLastVirtualHbFromLocator");
    }
    if (!MIGGenerator_addHeartbeatVirtual(generator, 0, &GUID_UNKNOWN, *writerKey, list,
                                          static_cast<int32_t>(rw->_virtualHeartbeatCount), worker)) {
      return fail(&LOG_ADD_TO_MIG_s, "HEARTBEAT_VIRTUAL");
    }
  }
  if (loanCount == LOAN_MAX) {
    // The loans go back with the message that carries them; only heartbeats actually sent count.
    if (!MIGGenerator_finishMessage(generator, worker)) return fail(&QEX_LOG_ANY_FAILURE_s, "finishMessage");
    messageBegun = false;
    returnLoans();
    if (!begin()) return false;
  }
  return true;
}

}  // namespace

int32_t COMMENDSrWriterService_agentFunction(const QEXEventJobDispatcherParam *, const QEXEventJobDispatcherParam *,
                                             const QEXEventJobDispatcherParam *agentStorage, int32_t unitsReceived,
                                             REDASkiplist *jobInfoList, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_agentFunction";
  // A call that cannot run gives the whole grant back, as no unit was spent.
  COMMEND_precondition(SUB, method,
                       jobInfoList == ((void *)0) || agentStorage == ((void *)0) || unitsReceived <= 0 ||
                           worker == ((void *)0),
                       return unitsReceived);
  AgentRun run{static_cast<COMMENDSrWriterService *>(agentStorage->pointer[0]), {}, worker, method, nullptr,
               unitsReceived};
  // The locator's weak reference is stored by value in the slots after the service pointer, so its
  // bytes are copied out rather than a pointer followed.
  std::memcpy(&run.locatorWR, &agentStorage->pointer[1], sizeof run.locatorWR);
  run.generator = run.me->_facade->generator;
  // Each cursor is opened only if the one before it was. If any fails, no job is run, but those
  // already opened are still finished below and the full grant is returned.
  run.writerCursor = run.start(run.me->_writerCursorPW[0], COMMEND_SRW_WRITER_TABLE_NAME);
  run.locatorCursor = run.writerCursor != nullptr
                          ? run.start(run.me->_locatorCursorPW[0], COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME)
                          : nullptr;
  run.readerCursor1 = run.locatorCursor != nullptr
                          ? run.start(run.me->_remoteReaderCursorPW[0], COMMEND_SRW_REMOTE_READER_TABLE_NAME)
                          : nullptr;
  run.readerCursor2 = run.readerCursor1 != nullptr
                          ? run.start(run.me->_remoteReaderCursorPW[1], COMMEND_SRW_REMOTE_READER_TABLE_NAME)
                          : nullptr;
  if (run.readerCursor2 != nullptr) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(jobInfoList, &node);
    bool more = REDASkiplist_gotoNextNode(jobInfoList, &node) != 0;
    bool going = true;
    while (more && going && run.remaining > 0) {
      // The following node is found before the job runs, because runJob has to be told whether its
      // job is the last in the list: that decides where the heartbeat for repairs goes.
      REDASkiplistNode *next = node;
      more = REDASkiplist_gotoNextNode(jobInfoList, &next) != 0;
      auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
      // Jobs with nothing left to send are passed over. They still count as list entries when the
      // last one is determined.
      if (job != nullptr && job->remainingSize > 0) going = run.runJob(job, !more);
      node = next;
    }
    // This runs even when a job ended the run early, so submessages already added for earlier jobs
    // are still sent.
    if (run.messageBegun && !MIGGenerator_finishMessage(run.generator, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
    }
  }
  // It comes after the message is finished, and before the cursors are, because it still uses the
  // writer's areas, which belong to the writer cursor.
  run.returnLoans();
  while (run.cursorCount > 0) REDACursor_finish(run.cursors[--run.cursorCount]);
  // Units that no job needed go back to the caller.
  return run.remaining;
}

// ---------------------------------------------------------------------------------------------
// Repair jobs

int COMMENDSrWriterService_scheduleRepairJobs(
    COMMENDSrWriterService *me, const COMMENDSrWriterRO *roWriter, COMMENDSrWriterRW *rwWriter,
    const COMMENDSrWriterRemoteReaderKey *remoteReaderKey, const COMMENDSrWriterRemoteReaderRO *roRemoteReader,
    COMMENDSrWriterRemoteReaderRW *rwRemoteReader, const REDAWeakReference *remoteReaderWR, MIGRtpsBitmap *missingBitmap,
    const REDASequenceNumber *bitmapLastSn, const REDASequenceNumber *highestSnAnnounced,
    const REDASequenceNumber *highestVirtualSnAnnounced, int32_t anyNack, const MIGRtpsGuid *remoteReaderGuid,
    const REDAWeakReference *destinations, int32_t destinationCount, const REDAWeakReference *locatorWRs,
    int32_t locatorCount, REDACursor *locatorCursor, const QEXNtpTime *now, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendDataEvent";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || roWriter == ((void *)0) || rwWriter == ((void *)0) ||
                           remoteReaderKey == ((void *)0) || missingBitmap == ((void *)0) ||
                           locatorCursor == ((void *)0) || worker == ((void *)0),
                       return 0);
  COMMENDWriterSampleListener *sl = rwWriter->parent._sListener;
  QEXEventJobDispatcher *dispatcher = me->_facade->jobDispatcher;
  // Shared by all the GAPs of this call, so they are gathered in one message. It stays 0 when no
  // GAP is needed, and then there is no message to finish at the end.
  int32_t isMessageStarted = 0;
  // Neighbouring numbers the reader will not get are gathered into one open range. It starts at
  // gapLeadSn and is sent when a sample to repair follows or the walk ends.
  bool gapOpen = false;
  REDASequenceNumber gapLeadSn{};
  bool anyJob = false;
  bool serializeFailed = false;
  bool exactHit = false;
  REDASequenceNumber nextRelevantSn{};
  // The end is exclusive: a GAP for sample n alone is sent as n to n + 1.
  auto sendGap = [&](const REDASequenceNumber &lead, const REDASequenceNumber &end) {
    if (!COMMENDSrWriterService_sendGapToRR(me, nullptr, &isMessageStarted, &lead, &end, destinationCount,
                                            destinations, &remoteReaderKey->writerOid, rwWriter, remoteReaderGuid,
                                            roRemoteReader, rwRemoteReader, nullptr, now, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "send GAP");
      return false;
    }
    return true;
  };
  bool ok = true;
  while (ok) {
    REDASequenceNumber requestSn{};
    // In this bitmap 0 marks a sample still wanted, and numbers that have been dealt with are set
    // to 1. The walk ends when no 0 is left or when the request goes past what has been announced
    // to the reader.
    if (!MIGRtpsBitmap_getFirstBit(missingBitmap, &requestSn, 0) || REDASequenceNumber_compare(requestSn, *highestSnAnnounced) > 0) break;
    nextRelevantSn = requestSn;
    REDASequenceNumber nextRelevantVirtualSn{};
    MIGGeneratorSample *sample = nullptr;
    int valid = 0;
    // The initial pair reads as "not filtered", so a sample is treated as filtered only if the
    // history says so.
    uint32_t filterStatus[2] = {0, 1};
    if (!sl->onDataRequest(sl, &sample, &valid, &rwWriter->parent._firstAvailableSn, &nextRelevantSn,
                           &rwWriter->parent._firstAvailableVirtualSn, &nextRelevantVirtualSn, nullptr,
                           &roWriter->_writerInfo, &requestSn, rwRemoteReader->filterIndex, filterStatus, now,
                           &roRemoteReader->virtualGuid, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "request data");
      return 0;
    }
    exactHit = false;
    if (!valid || sample == nullptr) {
      // The next number must lie past the request, otherwise the shift at the foot of the loop
      // would leave the bitmap where it is and the same request would come up again.
      if (REDASequenceNumber_compare(requestSn, nextRelevantSn) == 0) REDASequenceNumber_plusplus(&nextRelevantSn);
      if (!gapOpen && REDASequenceNumber_compare(requestSn, rwWriter->parent._firstAvailableSn) >= 0) {
        gapOpen = true;
        gapLeadSn = requestSn;
      }
      if (REDASequenceNumber_compare(requestSn, rwWriter->parent._firstAvailableSn) < 0) {
        // Numbers below the first available sample are skipped in one step and get no GAP here;
        // the firstAvailableSn of a heartbeat tells the reader that they are gone.
        MIGRtpsBitmap_shift(missingBitmap, &rwWriter->parent._firstAvailableSn);
        MIGRtpsBitmap_truncate(missingBitmap, bitmapLastSn);
        continue;
      }
    } else {
      // nextRelevantSn went in equal to the request. If the history returned the sample and did
      // not move the number on, this sample is the last one handled and the loop stops after it.
      if (REDASequenceNumber_compare(requestSn, nextRelevantSn) == 0) {
        REDASequenceNumber_plusplus(&nextRelevantSn);
        exactHit = true;
      }
      const bool filtered = (filterStatus[1] & 1u) == 0 && (filterStatus[0] & 1u) != 0;
      if (filtered) {
        // A filtered sample is not sent. It is serialized for the reader's locators just to learn
        // the length that the filter statistics record.
        for (int32_t i = 0; i < locatorCount; ++i) {
          if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, &locatorWRs[i])) continue;
          auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
          if (l == nullptr) continue;
          const bool got = COMMENDSrWriterService_getLocatorSerializedData(sample, l, roWriter, rwWriter, worker);
          const int32_t length =
              got && sample->serializedData != nullptr ? sample->serializedData[l->designatedEncapsulationIndex].buffer.length : 0;
          if (got) {
            COMMENDStatistics_addEvent(&rwWriter->parent._stats->filtered_sample_count, static_cast<uint64_t>(length));
            COMMENDStatistics_addEvent(&rwRemoteReader->stats->filtered_sample_count, static_cast<uint64_t>(length));
            COMMENDStatistics_addEvent(&l->matchedStats->filtered_sample_count, static_cast<uint64_t>(length));
          }
          REDACursor_finishReadWriteArea(locatorCursor);
          if (!got) break;
        }
        COMMENDSrWriterService_returnLocatorsSerializedData(sample, roWriter, rwWriter, worker);
        sl->onDataLoanFinish(sl, sample, &roWriter->_writerInfo, worker);
        // Marked as dealt with and made part of the open GAP, so the reader stops asking for a
        // sample it filters out.
        MIGRtpsBitmap_setBit(missingBitmap, &requestSn, 1);
        if (!gapOpen) {
          gapOpen = true;
          gapLeadSn = requestSn;
        }
      } else {
        // The range before this sample is closed here so that it does not cover the sample being
        // repaired.
        if (gapOpen) {
          if (!sendGap(gapLeadSn, requestSn)) ok = false;
          gapOpen = false;
        }
        const REDASequenceNumber after = REDASequenceNumber_plusOne(requestSn);
        // A jump in the history means the numbers between are not relevant to the reader. If 5 is
        // requested and the next relevant number is 8, a GAP opens at 6. When 8 is repaired next,
        // it is sent as 6 to 8, which covers 6 and 7.
        if (ok && REDASequenceNumber_compare(after, nextRelevantSn) != 0) {
          gapOpen = true;
          gapLeadSn = after;
        }
        QEXEventJobDispatcherParam jobStorage;
        std::memset(&jobStorage, 0, sizeof jobStorage);
        // The job remembers the sequence number and nothing else of the sample; the agent reads
        // that number back from the start of the job parameter.
        std::memcpy(&jobStorage, &requestSn, sizeof requestSn);
        int32_t result = 0;
        // One job is defined for each sample and then scheduled once for each locator, so every
        // locator's agent keeps its own progress for the same job.
        QEXEventJobDispatcherDefinedJob *job =
            ok ? QEXEventJobDispatcher_defineJob(dispatcher, &result, rwWriter->_repairSampleJobGroup, 1, nullptr,
                                                 &jobStorage, worker)
               : nullptr;
        if (ok && (result == 1 || job == nullptr)) {
          COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                      "define repair job. Increase outstanding_asynchronous_sample_allocation.");
          ok = false;
        }
        if (ok) {
          anyJob = true;
          COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_REPAIR_JOB, method, now->sec, now->frac,
                      remoteReaderKey->writerOid, requestSn.high, requestSn.low);
          COMMENDSrWriterScheduleStorage st{};
          // A weak reference, because the reader may be gone by the time the agent runs. The agent
          // looks it up again and drops the repair if so.
          st.remoteReaderWR = *remoteReaderWR;
          for (int32_t i = 0; i < locatorCount && ok; ++i) {
            if (!REDACursor_gotoWeakReference(locatorCursor, nullptr, &locatorWRs[i])) {
              COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                          COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
              ok = false;
              break;
            }
            auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorCursor, nullptr));
            if (l == nullptr) {
              COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s,
                          COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
              ok = false;
              break;
            }
            QEXEventJobDispatcherPriority priority{};
            priority.word[0] = rwWriter->parent._jobPriority;
            QEXEventJobDispatcher_getJobPriorityAttribute(dispatcher, l->jobAgent, &priority, sample);
            COMMEND_log(SUB, LEVEL_PRIORITY, method, &LOG_SAMPLE_PRIORITY_d, priority.word[0]);
            if (!COMMENDSrWriterService_getLocatorSerializedData(sample, l, roWriter, rwWriter, worker)) {
              REDACursor_finishReadWriteArea(locatorCursor);
              // The sample cannot be sent if it cannot be serialized. Leaving ok true lets the
              // walk go on, and a GAP for just this number is sent further down in place of the
              // repair.
              serializeFailed = true;
              break;
            }
            const int32_t length =
                sample->serializedData != nullptr ? sample->serializedData[l->designatedEncapsulationIndex].buffer.length : 0;
            // Reset for every locator, because st is reused and each has its own message size
            // limit. With an overhead of 100, a sample of 1400 fits in 1500 and keeps 0, while on
            // a locator limited to 1400 it gets 1, which tells the agent to start with fragment 1.
            st.nextFragment = 0;
            if (length + roWriter->_rtpsOverhead > l->destinationMessageSizeMax) {
              if (roWriter->_fragmentationEnabled == 0) {
                REDACursor_finishReadWriteArea(locatorCursor);
                COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                            "fragment data. Not supported by this writer.");
                ok = false;
                break;
              }
              st.nextFragment = 1;
            }
            st.encapsulationIndex = l->designatedEncapsulationIndex;
            // An empty sample is charged one unit, since the agent passes over jobs whose size is
            // 0 and would never send it.
            const int32_t units = length > 0 ? length : 1;
            QEXEventJobDispatcherParam scheduleStorage;
            std::memset(&scheduleStorage, 0, sizeof scheduleStorage);
            std::memcpy(&scheduleStorage, &st, sizeof st);
            int32_t scheduled = 0;
            QEXEventJobDispatcher_scheduleJob(dispatcher, &scheduled, l->jobAgent, job, &priority, 0, &units,
                                              &scheduleStorage, worker);
            // Released before the result is looked at, so the area is not left held when
            // scheduling fails.
            REDACursor_finishReadWriteArea(locatorCursor);
            if (scheduled == 1) {
              COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                          "schedule job. Increase outstanding_asynchronous_sample_allocation.");
              ok = false;
            }
          }
        }
        // The loan can end here although the repair is still to be sent, because the agent asks
        // the history for the sample again by its number.
        COMMENDSrWriterService_returnLocatorsSerializedData(sample, roWriter, rwWriter, worker);
        sl->onDataLoanFinish(sl, sample, &roWriter->_writerInfo, worker);
        // This is also done when scheduling failed after the job was defined, so the definition is
        // let go on every path.
        if (job != nullptr && !QEXEventJobDispatcher_finalizeJob(dispatcher, job, worker)) {
          COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finalize job");
          ok = false;
        }
        if (!ok) break;
        // Set only after scheduling succeeded. A failure leaves the loop above with the bit still
        // marking the sample as wanted.
        MIGRtpsBitmap_setBit(missingBitmap, &requestSn, 1);
        if (serializeFailed) {
          const REDASequenceNumber end = REDASequenceNumber_plusOne(requestSn);
          if (!sendGap(requestSn, end)) return 0;
          serializeFailed = false;
        }
      }
    }
    if (exactHit) break;
    // Moves the start of the bitmap to the next relevant number, then cuts its end back to the
    // last number the request covered, so numbers nobody asked for do not appear as wanted.
    MIGRtpsBitmap_shift(missingBitmap, &nextRelevantSn);
    MIGRtpsBitmap_truncate(missingBitmap, bitmapLastSn);
  }
  if (!ok) return 0;
  // A range still open when the walk ends is closed at the next relevant number, which is
  // exclusive like every GAP end here.
  if (gapOpen && !sendGap(gapLeadSn, nextRelevantSn)) return 0;
  if (isMessageStarted) {
    // When repairs were scheduled the heartbeat is left to the agent, which adds one after its
    // last repair. A response made of GAPs alone has no such job behind it, so the heartbeat goes
    // into the same message here.
    if (anyNack && (!anyJob || serializeFailed)) {
      ++rwWriter->_heartbeatCount;
      if (!COMMENDSrWriterService_addHeartbeat(me->_facade->generator, 0, remoteReaderGuid,
                                               remoteReaderKey->writerOid, &rwWriter->parent._firstAvailableSn,
                                               highestSnAnnounced, &rwWriter->parent._firstAvailableVirtualSn,
                                               highestVirtualSnAnnounced,
                                               static_cast<int32_t>(rwWriter->_heartbeatCount),
                                               COMMENDSrWriterService_heartbeatKind(rwWriter), worker)) {
        COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &LOG_ADD_TO_MIG_s, "HEARTBEAT");
        return 0;
      }
      rwRemoteReader->timeOfLastHeartbeat = *now;
      COMMEND_log(SUB, QEXLog_LEVEL_STATUS_ALL, method, &LOG_SENDS_HB, method, now->sec, now->frac,
                  remoteReaderKey->writerOid, rwWriter->parent._firstAvailableSn.high,
                  rwWriter->parent._firstAvailableSn.low, highestSnAnnounced->high, highestSnAnnounced->low,
                  rwWriter->_heartbeatEpoch);
      COMMENDStatistics_addEvent(&rwWriter->parent._stats->sent_heartbeat_count, HEARTBEAT_BYTES);
      COMMENDStatistics_addEvent(&rwRemoteReader->stats->sent_heartbeat_count, HEARTBEAT_BYTES);
      COMMENDSrWriterServiceMatchedStats_updateLocatorFromRemoteReader(me, roRemoteReader, rwRemoteReader,
                                                                       COMMEND_SRW_STATS_EVENT_HEARTBEAT,
                                                                       HEARTBEAT_BYTES, nullptr, worker);
    }
    rwRemoteReader->timeOfLastRepair = *now;
    // Sends the GAPs, and the heartbeat if there is one, as a single message. The repairs
    // themselves follow later from the agents, within their own grants.
    if (!MIGGenerator_finishMessage(me->_facade->generator, worker)) {
      COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "finishMessage");
      return 0;
    }
  }
  return 1;
}
