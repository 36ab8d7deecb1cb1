// Adding samples to the database-kept writer history.
//
// One addition is one transaction on the history's connection: the sample row goes into
// WS<suffix> with the history's prepared insert, the instance row is inserted or updated only when
// the instance is new or changes in a way its row must show (registration, dispose, deadlines, a
// volatile writer, the instance-replacement order), and the WH row is rewritten only when no held
// sample has a row to carry the last sequence number. Counters, caches and, in the in-memory
// state, the sample information spare every other query on the write road.
//
// A failed addition rolls back what it ran on the manual-commit connection (nothing with batched
// commits: that transaction also holds other operations' accepted changes), undoes the in-memory
// changes of the call except the sequence number it consumed, and, for results 1 and 2, puts the
// history into its error state.
#include "history/odbc_add.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "history/bookkeeping.h"
#include "history/durable_subscription.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"

namespace {

using History = WriterHistoryOdbcHistory;
using Instance = WriterHistoryOdbcInstance;
using Sample = WriterHistoryOdbcSample;

// The macro takes the address of the template, so the second argument has to be a message template
// object that can be addressed, not a string literal or a temporary.
#define WHODBC_WARN(METHOD, TEMPLATE)                                                                      \
  QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_WARNING, (METHOD), \
              &(TEMPLATE), 0)

// This is the largest int32_t. A time counts as infinite by its seconds alone, so a finite time
// must stay below this value whatever its fraction is.
constexpr int32_t INFINITE_SECONDS = 0x7FFFFFFF;
constexpr QEXNtpTime INFINITE_TIME = {INFINITE_SECONDS, 0xFFFFFFFFu};
// The one key hash addSample accepts when the history is a single instance, except for the
// end-of-coherent-set sample, which may come without a hash. The check is a memcmp over the whole
// structure, so each field has to match and not just the hash bytes.
const MIGRtpsKeyHash DEFAULT_KEY_HASH = {{0}, 16};

// A missing GUID and a zero GUID mean the same here. The unregister and dispose steps of addSample
// depend on that: both forms of readerGuid_in select the same branch.
bool isZeroGuid(const MIGRtpsGuid *guid) {
  static const MIGRtpsGuid zero{};
  return guid == nullptr || MIGRtpsGuid_compare(guid, &zero) == 0;
}

// The fraction is ignored, so a time with infinite seconds and any fraction is treated as
// infinite.
bool isInfinite(const QEXNtpTime &t) { return t.sec == INFINITE_SECONDS; }

// a + b; infinite when either is infinite or the sum passes the largest time.
QEXNtpTime addOrInfinite(const QEXNtpTime &a, const QEXNtpTime &b) {
  // Infinity is handled before the arithmetic, because the sum of an infinite time and a negative
  // one would otherwise come out as an ordinary finite time.
  if (isInfinite(a) || isInfinite(b)) {
    return INFINITE_TIME;
  }
  // The fractions are units of 1/2^32 second and are added in 64 bits to keep the carry. For 1.5 s
  // + 2.75 s the sum is 0x80000000 + 0xC0000000 = 0x140000000: the upper part gives one second,
  // making 1 + 2 + 1 = 4, and the low 32 bits, 0x40000000, are the remaining quarter, so the
  // result is 4.25 s.
  const uint64_t fraction = static_cast<uint64_t>(a.frac) + b.frac;
  const int64_t seconds = static_cast<int64_t>(a.sec) + b.sec + static_cast<int64_t>(fraction >> 32);
  // A sum that lands exactly on the infinite seconds is also turned into INFINITE_TIME. This keeps
  // one form for infinity and makes sure the cast to int32_t below fits at the upper end.
  if (seconds >= INFINITE_SECONDS) {
    return INFINITE_TIME;
  }
  return QEXNtpTime{static_cast<int32_t>(seconds), static_cast<uint32_t>(fraction)};
}

// The next deadline of an instance written now: now + period, or now when the period is infinite.
QEXNtpTime nextDeadlineFrom(const History *me, const QEXNtpTime &now) {
  // With an infinite period there is no deadline to compute, and the time of the write itself is
  // kept instead of INFINITE_TIME. Code that reads nextDeadline therefore has to look at the
  // period before it treats the value as a deadline.
  return isInfinite(me->property.deadlinePeriod) ? now : addOrInfinite(now, me->property.deadlinePeriod);
}

// A counter of the history that may be unknown (-1): changed only while it is known.
void adjustKnown(int32_t *count, int32_t delta) {
  // Without this test an unknown count of -1 raised by one would become 0 and pass for a known,
  // empty count from then on.
  if (*count >= 0) {
    *count += delta;
  }
}

// Returns nonzero on success. It does not roll back, so a caller that has changed rows in the same
// transaction has to do that itself when it gets 0.
int execute(History *me, SQLHSTMT statement, const char *method, const char *action) {
  return WriterHistoryBookkeeping_execute(me->connection, statement, method, action);
}

// In-memory state: an instance's node moves to the back of a list.
void moveToBack(REDAInlineList *list, WriterHistoryOdbcNode *node, void *owner) {
  // A node can sit in one list at a time, and its inlineList pointer tells which one. It is taken
  // out of that list first, which may be a different list from the target, since adding a linked
  // node again would break the links of its neighbours. The owner is what leads from the node back
  // to the instance.
  if (node->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->node.inlineList, &node->node);
  }
  node->owner = owner;
  REDAInlineList_addNodeToBackEA(list, &node->node);
}

// Harmless for a node that is in no list, so the failure path of addInstance can call it for both
// nodes without knowing which lists the instance had joined.
void unlink(WriterHistoryOdbcNode *node) {
  if (node->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->node.inlineList, &node->node);
  }
}

// The lists of empty instances are kept up to date only under both conditions. Code that touches
// emptyNode outside addInstance asks this first, and addInstance links the node under the same two
// conditions.
bool usesEmptyLists(const History *me) { return me->inMemoryState && me->property.replaceEmptyInstances; }

// The sample state a new sample starts in.
uint8_t initialSampleState(const History *me) {
  // ackOnLoanReturn is decided first and overrides the keep-duration settings. With durabilityKind
  // 0 it gives NOT_STORED, which makes addSample skip the sample row and count the sample in
  // notInDbSampleCount. Without ackOnLoanReturn and without the keep-duration mode a sample starts
  // as ELAPSED, so no duration is waited for.
  if (me->property.ackOnLoanReturn) {
    return me->property.durabilityKind != 0 ? ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE
                                            : ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED;
  }
  if (me->keepDurationMode) {
    return me->keepDurationModeAckRequired ? ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP
                                           : ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED;
  }
  return ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED;
}

// The virtual writer a sample's acknowledgement state is read from; a writer the list has no room
// for counts its samples as acknowledged (logged), any other failure fails the addition.
bool assertVirtualWriter(History *me, WriterHistoryVirtualWriter **writer_out, bool *limited_out, const Sample *sample,
                         const char *method) {
  int reason = 0;
  int existed = 0;
  *limited_out = false;
  *writer_out = WriterHistoryVirtualWriterList_assertVirtualWriter(me->virtualWriterList, &reason, &existed,
                                                                   &sample->virtualWriterGuid, 0, 0, 0, 0, 0);
  // There are three outcomes: a writer with true, no writer with true when the list is at its
  // limit, and false for another failure. Callers must test the pointer even after true; when it
  // is null they leave the acknowledgement flag at 1.
  if (*writer_out != nullptr) {
    return true;
  }
  if (reason == WRITERHISTORY_REASON_LIMIT) {
    WHODBC_ERROR(method, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
    *limited_out = true;
    return true;
  }
  WHODBC_FATAL(method, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
  return false;
}

// The application and durable acknowledgement flags of a new sample; false on a failure.
bool initializeAckFlags(History *me, Sample *sample, const char *method) {
  WriterHistoryVirtualWriter *writer = nullptr;
  bool asserted = false;
  bool limited = false;
  // Both flags start as acknowledged and are lowered only when somebody is there to wait for: at
  // least one durable subscription for this flag, at least one application-acknowledging remote
  // reader for the other. With nobody to wait for, a flag left at 0 would have no acknowledgement
  // to raise it.
  sample->isDurAck = 1;
  if (me->property.supportsRequiredSubscriptions && me->durableSubscriptionManager != nullptr &&
      me->virtualWriterList != nullptr &&
      WriterHistoryDurableSubscriptionManager_getDurSubCount(me->durableSubscriptionManager) > 0) {
    if (!assertVirtualWriter(me, &writer, &limited, sample, method)) {
      return false;
    }
    // Remembered even when the list was at its limit and writer is null, so that the application
    // acknowledgement step below neither asks for the same writer again nor logs the limit twice.
    asserted = true;
    if (writer != nullptr) {
      sample->isDurAck = WriterHistoryVirtualWriterList_isSampleDurAck(me->virtualWriterList, writer,
                                                                       &sample->virtualWriterGuid,
                                                                       &sample->parent.virtualSn, &sample->parent.sn)
                             ? 1
                             : 0;
    }
  }
  sample->isAppAck = 1;
  if (me->property.supportsAppAck && me->virtualWriterList != nullptr) {
    if (!asserted && !assertVirtualWriter(me, &writer, &limited, sample, method)) {
      return false;
    }
    if (writer != nullptr && me->remoteReaderManager != nullptr &&
        WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(me->remoteReaderManager) > 0) {
      if (WriterHistoryVirtualWriterList_isSampleAppAck(me->virtualWriterList, writer, &sample->virtualWriterGuid,
                                                        &sample->parent.virtualSn)) {
        // The acknowledgement can be known before the sample is added. Such a sample keeps its
        // flag at 1 and is counted at the virtual writer as acknowledged on arrival.
        ++writer->appAckedOnArrivalCount;
      } else {
        sample->isAppAck = 0;
      }
    }
  }
  return true;
}

// In-memory state: the sample information of a new sample with an instance, or of the
// end-of-coherent-set sample (embedded entry). False when no entry can be had.
bool addSampleInfo(History *me, Sample *sample, Instance *instance, WriterHistoryOdbcSampleInfo **entry_out,
                   const char *method) {
  // Called by addSample after the row has been committed and nextSn has moved past the sample.
  // Entries for samples with an instance come from the pool; the end-of-coherent-set sample uses
  // the one entry embedded in the history, since addSample replaces the pending one with each new
  // one.
  WriterHistoryOdbcSampleInfo *entry = nullptr;
  if (instance == nullptr) {
    entry = &me->embeddedSampleInfo;
    // The embedded entry may still be linked for the previous end-of-coherent-set sample. It has
    // to leave its list before the memset below, which would wipe its links while the neighbouring
    // nodes still point to it.
    if (entry->listNode.node.inlineList != nullptr) {
      (void)WriterHistoryOdbc_dropSampleInfo(me, entry);
    }
  } else {
    entry = static_cast<WriterHistoryOdbcSampleInfo *>(REDAFastBufferPool_getBuffer(me->sampleInfoPool));
    if (entry == nullptr) {
      // An empty pool is not yet a failure: entries whose samples are no longer valid are removed
      // first, which can give buffers back, and then the pool is asked once more.
      if (!WriterHistoryOdbc_removeInvalidSampleInfo(me)) {
        WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, "remove invalid sample info");
        return false;
      }
      entry = static_cast<WriterHistoryOdbcSampleInfo *>(REDAFastBufferPool_getBuffer(me->sampleInfoPool));
      if (entry == nullptr) {
        WHODBC_FATAL(method, QEX_LOG_GET_FAILURE_s, "sample info");
        return false;
      }
    }
  }
  // Clearing the entry also clears the inlineList pointers of its nodes, which is how the rest of
  // the code recognises a node that is in no list. The owners have to be set after this and before
  // the nodes are linked.
  std::memset(static_cast<void *>(entry), 0, sizeof *entry);
  entry->sn = sample->parent.sn;
  entry->kind = sample->parent.kind;
  entry->writerTimestamp = sample->parent.receptionTime;
  entry->instance = instance;
  entry->listNode.owner = entry;
  entry->instanceNode.owner = entry;
  if (instance != nullptr) {
    // The expiration of a sample builds on the one before it. Take a keep duration of 10 s and 2 s
    // per sample: sample 1 received at 100 s expires at 110 s and leaves 110 as the base; sample 2
    // received at 103 s expires at 110 + 2 = 112 s and leaves 103 + 10 = 113 as the base for
    // sample 3. The sample with sn 1 has no predecessor and uses its own time.
    const QEXNtpTime kept = addOrInfinite(entry->writerTimestamp, me->sampleKeepDuration);
    if (REDASequenceNumber_compare(entry->sn, REDASequenceNumber{0, 1}) == 0) {
      entry->keepDurationExpiration = kept;
    } else {
      entry->keepDurationExpiration = addOrInfinite(me->keepDurationBase, me->keepDurationPerSample);
    }
    me->keepDurationBase = kept;
    REDAInlineList_addNodeToBackEA(&instance->sampleInfoList, &entry->instanceNode.node);
  }
  REDAInlineList_addNodeToBackEA(&me->sampleInfoList, &entry->listNode.node);
  if (instance != nullptr) {
    const uint8_t state = sample->sampleState;
    // firstUnackSn equal to this sn means that nothing earlier is waiting for an acknowledgement.
    // A state that does not wait for one either lets the mark pass over the sample. nextSn was
    // already advanced by addSample, so for sn 8 the mark moves to 9.
    if (REDASequenceNumber_compare(me->firstUnackSn, entry->sn) == 0 &&
        state != ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP && state != ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED) {
      me->firstUnackSn = me->nextSn;
    }
    // The same step for the keep duration: the mark stays on a sample in state KEEP or
    // NOT_ELAPSED, whose duration still has to run, and passes over the others.
    if (REDASequenceNumber_compare(me->firstNotElapsedSn, entry->sn) == 0 &&
        state != ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP && state != ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED) {
      me->firstNotElapsedSn = me->nextSn;
    }
    // Set only while there is no such entry yet, so the pointer stays on the oldest one. Samples
    // in state KEEP_IF_POSSIBLE or NOT_STORED may be given up at any time and are passed over.
    if (me->firstNonReclaimableSampleInfo == nullptr && state != ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE &&
        state != ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
      me->firstNonReclaimableSampleInfo = entry;
    }
  }
  *entry_out = entry;
  return true;
}

// The virtual samples of a new sample: under the writer's own virtual GUID, and under the original
// writer's GUID when it came from another writer. Failures are only logged.
void addVirtualSamples(History *me, const Sample *sample, WriterHistoryOdbcSampleInfo *entry,
                       const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo_in, const char *method) {
  if (me->virtualWriterList == nullptr) {
    return;
  }
  // Without sample information, which is the case outside the in-memory state, there is no entry
  // to keep the virtual samples in, and these two locals only receive the output of the calls.
  WriterHistoryVirtualSample *own = nullptr;
  WriterHistoryVirtualSample *original = nullptr;
  if (!WriterHistoryVirtualWriterList_addVirtualSample(me->virtualWriterList, entry != nullptr ? &entry->virtualSample
                                                                                               : &own,
                                                       &sample->parent.sn, &sample->parent.sn, &me->virtualGuid,
                                                       sample->isAppAck, sample->isDurAck, entry)) {
    WHODBC_ERROR(method, QEX_LOG_ADD_FAILURE_s, "virtual sample");
  }
  // The second virtual sample carries the original writer's own sequence number next to the
  // history's sn. It is skipped when the original writer is this writer, as the first call has
  // then registered the sample under the same GUID.
  if (originalWriterInfo_in != nullptr && MIGRtpsGuid_compare(&originalWriterInfo_in->writerGuid, &me->virtualGuid) != 0) {
    if (!WriterHistoryVirtualWriterList_addVirtualSample(
            me->virtualWriterList, entry != nullptr ? &entry->originalVirtualSample : &original, &sample->parent.sn,
            &originalWriterInfo_in->sn, &originalWriterInfo_in->writerGuid, sample->isAppAck, sample->isDurAck,
            entry)) {
      WHODBC_ERROR(method, QEX_LOG_ADD_FAILURE_s, "virtual sample");
    }
  }
}

// The room a new sample takes beyond a limit: 0 made, else 3 or 4 (logged).
int32_t noRoomResult(bool heldWithoutRow, const char *method) {
  // Samples held without a row leave when their loans come back, so a shortage that involves them
  // is temporary and reported as contention. When there are none the history is plainly full.
  // Neither result puts the history into its error state.
  if (heldWithoutRow) {
    WHODBC_WARN(method, WriterHistoryLog_RESOURCE_CONTENTION);
    return ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION;
  }
  WHODBC_WARN(method, WriterHistoryLog_HISTORY_FULL);
  return ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// add_sample

int32_t WriterHistoryOdbcPlugin_addSample(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out, ZOVA_WriterHistory_Sample **sample_out,
    int32_t *sessionId_out, REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_SampleKind kind_in,
    const MIGRtpsKeyHash *instanceKeyHash_in, const QEXNtpTime *sourceTimestamp_in, void *serializationOption,
    const void *userData_in, const REDABuffer *cookie_in, const COMMENDFilterStatusEx *filterStatus_in,
    const MIGRtpsGuid *readerGuid_in, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in, const QEXNtpTime *now_in,
    int32_t sampleValue_in, int32_t autoRegister_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams) {
  // The order is: check the arguments, settle the timestamps, build the sample in the cache, find
  // or register the instance, make room, write the rows, commit, and only then update the
  // remaining counters and lists. Until the cache holds the sample, failures return directly;
  // after that they go through done, which relies on the flags declared before the first jump to
  // know what has to be undone.
  const char *const METHOD = "WriterHistoryOdbcPlugin_addSample";
  (void)sessionId_out;
  (void)cookie_in;
  // Tested on its own so that the count can be set to 0 before any other argument is refused. The
  // macro takes the condition that is wrong, not the one that has to hold.
  WHODBC_PRECONDITION(METHOD, sampleCount_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *sampleCount_out = 0;
  // Two arguments depend on the kind: the end-of-coherent-set sample needs no key hash, and user
  // data is required for a data sample only. The filter status has to be given for each kind.
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || sample_out == ((void *)0) || history_in == ((void *)0) ||
                          (instanceKeyHash_in == ((void *)0) && kind_in != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) ||
                          (userData_in == ((void *)0) && kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE) ||
                          filterStatus_in == ((void *)0),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *sample_out = nullptr;
  History *hnd = static_cast<History *>(history_in);
  // Needs the null checks above, as it reads through both self and history_in. An
  // end-of-coherent-set sample is refused unless beginCoherentChanges was called before, and a
  // history with a single instance takes no unregister or dispose samples.
  WHODBC_PRECONDITION(METHOD,
                      self->classId != (2) ||
                          (kind_in == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && !hnd->inCoherentChanges) ||
                          (kind_in != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE &&
                           kind_in != ZOVA_WRITERHISTORY_DATA_SAMPLE && hnd->property.singleInstance),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD,
                      hnd->property.singleInstance && kind_in != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE &&
                          std::memcmp(instanceKeyHash_in, &DEFAULT_KEY_HASH, sizeof DEFAULT_KEY_HASH) != 0,
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *me = hnd;
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD) || !WriterHistoryOdbc_repairState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  const ZOVA_WriterHistory_Property &p = me->property;
  const bool keyed = p.singleInstance == 0;

  // Now.
  if (now_in != nullptr) {
    me->now = *now_in;
  } else if (!me->clock->getTime(me->clock, &me->now)) {
    // Without a current time neither the deadlines nor the lifespan can be worked out, so this
    // puts the history into its error state although no sample was touched.
    WHODBC_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "current time");
    me->inErrorState.store(1);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  me->bigints.now = WriterHistoryOdbc_timeToBigint(&me->now);

  // What this call changes before the sample is built: put back when the sample cannot be built
  // (a refusal that touched no row leaves the history as it was, and usable).
  const QEXNtpTime lastSourceTimestampBefore = me->lastSourceTimestamp;
  const REDASequenceNumber nextSnBefore = me->nextSn;
  const int32_t ownVirtualWriterUnusedBefore = me->ownVirtualWriterUnused;
  const int32_t skipOwnVirtualWriterBefore =
      me->remoteReaderManager != nullptr ? me->remoteReaderManager->skipOwnVirtualWriter : 0;

  // Destination order by source timestamp.
  bool rememberTimestamp = false;
  QEXNtpTime rememberedTimestamp = {0, 0};
  // The instance looked up here serves the instance step below too (no second cache or row lookup).
  bool instanceLookedUp = false;
  int32_t lookedUpPresence = ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND;
  Instance *lookedUpInstance = nullptr;
  if (sourceTimestamp_in != nullptr && kind_in != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE &&
      p.destinationOrderBySourceTimestamp) {
    const bool instanceScope = p.destinationOrderScope == 0 && keyed;
    // The reference is the latest source timestamp of the whole history, or that of the instance
    // when the order is kept per instance.
    QEXNtpTime reference = me->lastSourceTimestamp;
    Instance *looked = nullptr;
    if (instanceScope) {
      const int32_t present = WriterHistoryOdbcPlugin_instancePresent(&looked, me, instanceKeyHash_in);
      instanceLookedUp = true;
      lookedUpPresence = present;
      lookedUpInstance = looked;
      if (present == ZOVA_WRITERHISTORY_RETCODE_OK && looked != nullptr) {
        reference = looked->lastSourceTimestamp;
      } else if (present == ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND) {
        looked = nullptr;
        // A new instance has no earlier timestamp, so the sample is compared with itself. It comes
        // out equal, is not treated as late, and goes to the branch that takes over its timestamp.
        reference = *sourceTimestamp_in;
      } else {
        WHODBC_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "instance");
        me->inErrorState.store(1);
        return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
      }
    }
    if (QEXNtpTime_compare(*sourceTimestamp_in, reference) < 0) {
      // A late sample is refused only when it is late by more than the tolerance. With a reference
      // of 100 s and a tolerance of 2 s the limit is 98 s: 97 s is refused, while 99 s is
      // accepted. With an infinite tolerance the limit is time 0. The refusal comes before the
      // sample is built and uses up no sequence number.
      const QEXNtpTime limit = p.sourceTimestampTolerance.sec == INFINITE_SECONDS
                                   ? QEXNtpTime{0, 0}
                                   : QEXNtpTime_subtract(reference, p.sourceTimestampTolerance);
      if (QEXNtpTime_compare(*sourceTimestamp_in, limit) < 0) {
        WHODBC_WARN(METHOD, WriterHistoryLog_OUT_OF_ORDER);
        return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER;
      }
      // An accepted late sample does not keep its own timestamp: it is stored with
      // lastSourceTimestamp, which is the reference. In the example above the sample sent at 99 s
      // gets 100 s, so timestamps do not run backwards within the scope.
      if (looked != nullptr) {
        me->lastSourceTimestamp = looked->lastSourceTimestamp;
      }
    } else {
      me->lastSourceTimestamp = *sourceTimestamp_in;
      if (instanceScope) {
        // The instance may not exist yet, so its timestamp is put off until the instance row is
        // written. For an instance registered by this call addInstance stores the timestamp itself
        // and this note is cancelled.
        rememberTimestamp = true;
        rememberedTimestamp = *sourceTimestamp_in;
      }
    }
  } else if (sourceTimestamp_in != nullptr) {
    // Without ordering the caller's timestamp is taken as it is. When the caller gives none,
    // lastSourceTimestamp keeps its value and the new sample is stored with it.
    me->lastSourceTimestamp = *sourceTimestamp_in;
  }

  // A data sample whose lifespan is over before it is stored consumes its sequence number only.
  if (kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE && !isInfinite(p.lifespan)) {
    // The threshold is now minus the lifespan, so it reaches now only for a lifespan of zero or
    // less. At 100 s a lifespan of 5 s gives 95 s and the sample is stored; a lifespan of 0 gives
    // 100 s and the sample is over at once.
    me->lifespanThreshold = QEXNtpTime_subtract(me->now, p.lifespan);
    me->lifespanThresholdParam = WriterHistoryOdbc_timeToBigint(&me->lifespanThreshold);
    if (QEXNtpTime_compare(me->lifespanThreshold, me->now) >= 0) {
      // The sequence number used up here will have no sample. If it was the first available one,
      // that mark has to move along, or it would name a sample that does not exist.
      if (REDASequenceNumber_compare(me->nextSn, me->firstAvailableSn) == 0) {
        REDASequenceNumber_plusplus(&me->firstAvailableSn);
      }
      REDASequenceNumber_plusplus(&me->nextSn);
      // The sequence number is otherwise kept by the sample rows. With no sample that has a row,
      // which includes an empty history (0 == 0), the WH row has to record it.
      if (me->sampleCount == me->notInDbSampleCount && !WriterHistoryOdbc_writeWriterHistoryRow(me, METHOD)) {
        WriterHistoryOdbcPlugin_rollbackTx(cx);
        me->inErrorState.store(1);
        return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
      }
      if (!WriterHistoryOdbcPlugin_commitIfSeparate(cx, METHOD)) {
        me->inErrorState.store(1);
        return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
      }
      WHODBC_WARN(METHOD, WriterHistoryLog_LIFESPAN_EXPIRED);
      return ZOVA_WRITERHISTORY_RETCODE_LIFESPAN_EXPIRED;
    }
  }

  // The original writer.
  const bool ownWrite =
      originalWriterInfo_in == nullptr || MIGRtpsGuid_compare(&originalWriterInfo_in->writerGuid, &me->virtualGuid) == 0;
  // When the caller names this writer as the original one it also dictates the sequence number,
  // and later samples go on counting from there. A call without original writer information counts
  // as an own write too but leaves nextSn alone.
  if (originalWriterInfo_in != nullptr && ownWrite) {
    me->nextSn = originalWriterInfo_in->sn;
  }
  if (ownWrite) {
    if (me->remoteReaderManager != nullptr) {
      me->remoteReaderManager->skipOwnVirtualWriter = 0;
    }
    me->ownVirtualWriterUnused = 0;
  }

  // Starts as a failure, so a bare jump to done reports one and sets the error state; a path with
  // a milder outcome must assign its result before the jump. These variables are declared together
  // up here because C++ does not allow a goto to jump over an initialised variable into its scope.
  int32_t result = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  Sample *sample = nullptr;
  Instance *instance = nullptr;
  bool counted = false;           // in sampleCount
  bool countedWithoutRow = false;  // in notInDbSampleCount
  bool lastAvailableChanged = false;
  REDASequenceNumber oldLastAvailableSn = me->lastAvailableSn;
  bool updateInstance = false;
  bool unregistered = false;
  bool disposed = false;
  bool written = false;
  WriterHistoryOdbcSampleInfo *entry = nullptr;
  uint8_t state = 0;
  auto rollback = [&]() { WriterHistoryOdbcPlugin_rollbackTx(cx); };

  {
    const int32_t added = WriterHistoryOdbcPlugin_sampleCacheAdd(
        &sample, me, 1, serializationOption, userData_in, instanceKeyHash_in, kind_in, &me->nextSn,
        &me->lastSourceTimestamp, &me->now, readerGuid_in, originalWriterInfo_in, relatedOriginalWriterInfo_in, 0,
        sampleValue_in, statusExtension, writeParams);
    if (added != ZOVA_WRITERHISTORY_RETCODE_OK || sample == nullptr) {
      // Nothing reached the database: the sample alone is refused (a listener that cannot
      // serialize it, say) and the history stays usable.
      WHODBC_ERROR(METHOD, QEX_LOG_ADD_FAILURE_s, "sample to cache");
      // The values are put back and the call returns here rather than through done, because done
      // would set the error state for this result.
      me->lastSourceTimestamp = lastSourceTimestampBefore;
      me->nextSn = nextSnBefore;
      me->ownVirtualWriterUnused = ownVirtualWriterUnusedBefore;
      if (me->remoteReaderManager != nullptr) me->remoteReaderManager->skipOwnVirtualWriter = skipOwnVirtualWriterBefore;
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
  }
  // The sample is handed to the caller on loan, and the loan is counted before any step below
  // starts removing samples to make room.
  ++sample->parent.loanCount;

  if (!initializeAckFlags(me, sample, METHOD)) {
    rollback();
    goto done;
  }
  state = initialSampleState(me);
  sample->sampleState = state;
  // A sample without a row is not kept for late acknowledgements, so both flags are raised again
  // whatever initializeAckFlags found out.
  if (state == ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
    sample->isAppAck = 1;
    sample->isDurAck = 1;
  }

  if (kind_in == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    me->inCoherentChanges = 0;
    // An unknown first sn means that no sample was added since beginCoherentChanges. The set is
    // closed all the same, and done then discards the sample without putting the history into its
    // error state.
    if (WriterHistoryOdbc_isUnknownSn(me->coherentSetFirstSn)) {
      WHODBC_WARN(METHOD, WriterHistoryLog_EMPTY_COHERENT_SET);
      result = ZOVA_WRITERHISTORY_RETCODE_EMPTY_COHERENT_SET;
      goto done;
    }
    me->coherentSetFirstSn = SN_UNKNOWN;
    // One end-of-coherent-set sample is pending at a time. The previous one is offered for removal
    // before the new one takes its place, as the pointer to it is lost afterwards.
    if (me->pendingEndCoherencySample != nullptr) {
      int32_t sampleReusable = 0;
      int32_t instanceReusable = 0;
      if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me,
                                                     me->pendingEndCoherencySample, 1, 1)) {
        WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "check sample removal");
        goto done;
      }
    }
    me->pendingEndCoherencySample = sample;
  } else {
    // The instance.
    bool known = true;
    // A history with a single instance has nothing to look up: the instance object is always
    // there, and instanceCount tells whether it has been registered. The object itself is picked
    // up below.
    if (!keyed) {
      known = me->instanceCount != 0;
    } else {
      int32_t present = lookedUpPresence;
      if (instanceLookedUp) {
        instance = lookedUpInstance;
      } else {
        present = WriterHistoryOdbcPlugin_instancePresent(&instance, me, instanceKeyHash_in);
      }
      if (present == ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND) {
        known = false;
      } else if (present != ZOVA_WRITERHISTORY_RETCODE_OK || instance == nullptr) {
        instance = nullptr;
        WHODBC_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "instance");
        goto done;
      }
    }
    if (!known) {
      instance = nullptr;
      // Unknown instances are registered on the fly only when the caller asked for it. Otherwise
      // the addition is refused with a result that leaves the history usable.
      if (!autoRegister_in) {
        QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_ERROR, METHOD,
                    &WriterHistoryLog_INSTANCE_NOT_FOUND, 0);
        result = ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND;
        goto done;
      }
      const int32_t r = WriterHistoryOdbcPlugin_addInstance(&instance, me, instanceKeyHash_in, userData_in,
                                                            &me->lastSourceTimestamp, &me->now);
      if (r != ZOVA_WRITERHISTORY_RETCODE_OK) {
        if (r == ZOVA_WRITERHISTORY_RETCODE_FAILURE) {
          WHODBC_FATAL(METHOD, QEX_LOG_ADD_FAILURE_s, "instance");
        }
        instance = nullptr;
        result = r;
        goto done;
      }
      // The new row has the source timestamp already.
      rememberTimestamp = false;
    }
    if (!keyed) {
      instance = me->odbcInstance;
    }
    sample->parent.instance = &instance->parent;
    // The sample is counted before the limits are checked, so these test for a count above the
    // limit: with a depth of 3 the fourth sample makes the count 4 and the oldest one goes. The
    // new sample has neither a row nor sample information at this point, so
    // removeOldestInstanceSample cannot pick it as the oldest.
    ++instance->sampleCount;
    // The instance has a sample now and must leave the list of empty instances. If the addition
    // fails and the count falls back to 0, done puts it back.
    if (usesEmptyLists(me)) {
      unlink(&instance->emptyNode);
    }
    if (kind_in == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind_in == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE) {
      // A dispose sample is initialised by the listener here, once the instance is resolved, since
      // the call takes both. A result other than 0 ends the addition and is returned as it is.
      const int r = me->listener.initialize_sample(&me->listener, &sample->parent, &instance->parent, 1,
                                                   serializationOption, originalWriterInfo_in,
                                                   relatedOriginalWriterInfo_in, statusExtension, writeParams,
                                                   userData_in);
      if (r != 0) {
        result = r;
        goto done;
      }
      if (!WriterHistoryOdbcPlugin_storeChangeableSampleFields(me, sample)) {
        WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "store changeable sample fields");
        goto done;
      }
    }

    // Depth.
    if (p.historyKind == 0 && instance->sampleCount > static_cast<uint32_t>(p.historyDepth > 0 ? p.historyDepth : 0) &&
        !WriterHistoryOdbcPlugin_removeOldestInstanceSample(me, instance)) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "remove oldest instance sample");
      goto done;
    }
    // Samples per instance.
    if (p.maxSamplesPerInstance != -1 && instance->sampleCount > static_cast<uint32_t>(p.maxSamplesPerInstance)) {
      // With keys the room has to come from this very instance. With a single instance any sample
      // of the history belongs to it, so the general request for one sample serves the same
      // purpose.
      const bool room = keyed ? WriterHistoryOdbcPlugin_createInstanceResources(me, instance) == 1
                              : WriterHistoryOdbcPlugin_createResources(me, 0, 1, 0, 0) == ZOVA_WRITERHISTORY_RETCODE_OK;
      if (!room) {
        result = noRoomResult(instance->notInDbSampleCount > 0, METHOD);
        goto done;
      }
    }
    // Remembers the first sample of the open set. This is also what lets the closing sample tell a
    // set with samples from an empty one.
    if (me->inCoherentChanges && WriterHistoryOdbc_isUnknownSn(me->coherentSetFirstSn)) {
      me->coherentSetFirstSn = sample->parent.sn;
    }
  }

  // The sample count and the history's limit.
  ++me->sampleCount;
  // From here on done has to take the sample out of sampleCount; a failure before this line must
  // not do so. As above, the sample is counted first and the limit is tested afterwards.
  counted = true;
  me->statistics.sampleCount = me->sampleCount;
  if (me->sampleCount > me->statistics.sampleCountPeak) {
    me->statistics.sampleCountPeak = me->sampleCount;
  }
  if (p.sampleCount.maximalCount != -1 && me->sampleCount > p.sampleCount.maximalCount &&
      WriterHistoryOdbcPlugin_createResources(me, 0, 1, 0, 0) != ZOVA_WRITERHISTORY_RETCODE_OK) {
    result = noRoomResult(me->notInDbSampleCount != 0, METHOD);
    goto done;
  }

  if (instance != nullptr) {
    // Unregister.
    if ((kind_in == ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE || kind_in == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE) &&
        instance->parent.registered && isZeroGuid(readerGuid_in)) {
      // Reached only for a registered instance and a sample without a reader GUID, so the counter
      // goes down once per registration however many unregister samples follow.
      instance->parent.registered = 0;
      --me->registeredInstanceCount;
      if (!WriterHistoryOdbcPlugin_checkRemoveInstance(nullptr, me, instance, 0)) {
        WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "check instance removal");
        goto done;
      }
      updateInstance = true;
      unregistered = true;
    }
    // Dispose.
    if (kind_in == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind_in == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE) {
      // Only the first dispose sets the time and asks for a row update. Further dispose samples of
      // an instance that is already disposed leave its dispose time as it was.
      if (!instance->disposed) {
        instance->disposed = 1;
        instance->disposeTime = me->lastSourceTimestamp;
        updateInstance = true;
        disposed = true;
        // Outside the in-memory state the disposed instances are also remembered by key hash in a
        // cache of their own. The hash goes in as network order, and the data branch below has to
        // convert it the same way to find it again.
        if (!me->inMemoryState) {
          MIGRtpsKeyHash stored;
          MIGRtpsKeyHash_toNetworkOrder(&stored, &instance->parent.keyHash);
          if (!WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(&me->disposedInstanceCache, &stored)) {
            WHODBC_FATAL(METHOD, QEX_LOG_ADD_FAILURE_s, "instance to cache");
            goto done;
          }
        }
      }
      // A dispose of an instance that is not registered registers it again. For the combined
      // dispose and unregister this holds only with a reader GUID; without one the step above has
      // just ended the registration, and this would undo it.
      if (!instance->parent.registered &&
          (kind_in == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || !isZeroGuid(readerGuid_in))) {
        instance->parent.registered = 1;
        ++me->registeredInstanceCount;
      }
    }
    // Data.
    if (kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE) {
      written = true;
      if (keyed && (!isInfinite(p.deadlinePeriod) || p.durabilityKind == 0)) {
        updateInstance = true;
      }
      if (!instance->parent.registered) {
        instance->parent.registered = 1;
        // An instance can be cached while its row is gone. Its row is then inserted again before
        // the sample row and before the update of the instance row further down, which would
        // otherwise find nothing to change.
        if (keyed && !instance->stored) {
          if (!WriterHistoryOdbcPlugin_copyToODBCInstance(me, instance)) {
            WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "copy instance");
            goto done;
          }
          if (!execute(me, me->insertInstanceStmt, METHOD, "insert instance")) {
            rollback();
            goto done;
          }
          instance->stored = 1;
        }
        ++me->registeredInstanceCount;
      }
      if (instance->disposed) {
        instance->disposed = 0;
        if (!me->inMemoryState) {
          MIGRtpsKeyHash stored;
          MIGRtpsKeyHash_toNetworkOrder(&stored, &instance->parent.keyHash);
          if (!WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&me->disposedInstanceCache, &stored)) {
            WHODBC_FATAL(METHOD, QEX_LOG_REMOVE_FAILURE_s, "instance from cache");
            goto done;
          }
        }
        // For these kinds the row has to show that the instance is no longer disposed. Kinds 1 and
        // 3 to 5 also ask for an update on every write because of aliveTime below, so for kind 2
        // the update asked for here is the one that depends on an actual change from disposed to
        // alive.
        if (p.instanceReplacementKind >= 2 && p.instanceReplacementKind <= 5) {
          updateInstance = true;
        }
      }
      instance->nextDeadline = nextDeadlineFrom(me, me->now);
      if (keyed) {
        instance->aliveTime = me->lastSourceTimestamp;
        if (p.instanceReplacementKind == 1 || (p.instanceReplacementKind >= 3 && p.instanceReplacementKind <= 5)) {
          updateInstance = true;
        }
      }
    }
    // Each list is ordered by the time of the last change, with the oldest instance in front.
    // Unregistering is tested before disposing, so a sample that does both puts the instance among
    // the unregistered ones. A sample that changed nothing leaves it where it was.
    if (me->inMemoryState && keyed) {
      if (written) {
        moveToBack(&me->aliveInstances, &instance->stateNode, instance);
      } else if (unregistered) {
        moveToBack(&me->unregisteredInstances, &instance->stateNode, instance);
      } else if (disposed) {
        moveToBack(&me->disposedInstances, &instance->stateNode, instance);
      }
    }
  }

  // The sample row.
  if (state != ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
    // The copy fills the values that the prepared insert sends, so it has to come directly before
    // the execution and after the steps above that can still change the sample.
    if (!WriterHistoryOdbcPlugin_copyToODBCSample(me, sample)) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "copy sample");
      goto done;
    }
    if (!execute(me, me->insertSampleStmt, METHOD, "insert sample")) {
      rollback();
      goto done;
    }
    sample->stored = 1;
    if (!WriterHistoryOdbcPlugin_storeChangeableSampleFields(me, sample)) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "store changeable sample fields");
      rollback();
      goto done;
    }
  }
  // The instance row.
  if (instance != nullptr && keyed) {
    if (rememberTimestamp) {
      instance->lastSourceTimestamp = rememberedTimestamp;
      updateInstance = true;
    }
    // The steps above only note that the row has to change. A single update here writes their
    // combined effect, and an addition that changed nothing the row must show spares the
    // statement.
    if (updateInstance) {
      if (!WriterHistoryOdbcPlugin_copyToODBCInstanceForUpdate(me, instance)) {
        WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "copy instance for update");
        rollback();
        goto done;
      }
      if (!execute(me, me->updateInstanceManualStmt, METHOD, "update instance")) {
        rollback();
        goto done;
      }
    }
  }
  // Comparing notInDbSampleCount with sampleCount tells whether any held sample has a row, so a
  // sample without one has to be in both. countedWithoutRow lets done take it out again.
  if (state == ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
    sample->stored = 0;
    ++me->notInDbSampleCount;
    if (instance != nullptr) {
      ++instance->notInDbSampleCount;
    }
    countedWithoutRow = true;
  }
  // The last available sn, and the WH row when no held sample carries it.
  lastAvailableChanged = true;
  // Set before the WH row is written, since that row has to carry the new value. With three held
  // samples that all lack a row the counts are 3 and 3 and the row is written; if one of them has
  // a row the counts are 3 and 2 and the write is spared.
  me->lastAvailableSn = sample->parent.sn;
  if (me->sampleCount == me->notInDbSampleCount && !WriterHistoryOdbc_writeWriterHistoryRow(me, METHOD)) {
    rollback();
    goto done;
  }
  if (!WriterHistoryOdbcPlugin_commitIfSeparate(cx, METHOD)) {
    goto done;
  }

  // The value is computed once, into whichever output was given, and copied to the other when both
  // are wanted. It is skipped altogether when the caller wants neither.
  if (firstAvailableSn_out != nullptr || firstAvailableVirtualSn_out != nullptr) {
    REDASequenceNumber *target = firstAvailableSn_out != nullptr ? firstAvailableSn_out : firstAvailableVirtualSn_out;
    if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(target, me)) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "compute first available sn");
      goto done;
    }
    if (firstAvailableSn_out != nullptr && firstAvailableVirtualSn_out != nullptr) {
      *firstAvailableVirtualSn_out = *firstAvailableSn_out;
    }
  }

  // The sample got its sn from nextSn when it was built, so the number moves on only now. It has
  // to move before addSampleInfo, which uses nextSn as the number after this sample.
  REDASequenceNumber_plusplus(&me->nextSn);
  // The last argument chooses between the two counts: 0 for samples that cannot be reclaimed, 1
  // for those the protocol has not acknowledged. A sample can be in both, and
  // removeOldestInstanceSample lowers the counts by the same two questions.
  if (WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 0)) {
    adjustKnown(&me->nonReclaimableSampleCount, 1);
    if (instance != nullptr) {
      ++instance->nonReclaimableSampleCount;
    }
  }
  if (WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 1)) {
    adjustKnown(&me->protocolUnackedSampleCount, 1);
  }

  // In-memory information.
  if (me->inMemoryState && !addSampleInfo(me, sample, instance, &entry, METHOD)) {
    goto done;
  }
  // These counts are raised after the last step that can fail, which is why done does not touch
  // them.
  if (instance != nullptr) {
    ++instance->cachedSampleCount;
    ++instance->lentSampleCount;
  }
  addVirtualSamples(me, sample, entry, originalWriterInfo_in, METHOD);

  WriterHistoryOdbcPlugin_countBatchedChange(cx, METHOD);
  *sample_out = &sample->parent;
  *sampleCount_out = 1;
  return ZOVA_WRITERHISTORY_RETCODE_OK;

done:
  // The pointer and the cached first sn must not outlive the sample, which leaves the cache below.
  // Setting the first sn to unknown means it has to be determined anew.
  if (sample != nullptr) {
    if (me->pendingEndCoherencySample == sample) {
      me->pendingEndCoherencySample = nullptr;
    }
    if (REDASequenceNumber_compare(me->firstAvailableSn, sample->parent.sn) == 0) {
      me->firstAvailableSn = SN_UNKNOWN;
    }
  }
  if (lastAvailableChanged) {
    me->lastAvailableSn = oldLastAvailableSn;
  }
  if (sample != nullptr) {
    if (countedWithoutRow) {
      --me->notInDbSampleCount;
    }
    // The instance's counts are put back below, not by the cache's release of the sample.
    sample->parent.instance = nullptr;
    if (!WriterHistoryOdbcCache_removeNode(&me->sampleCache, sample)) {
      WHODBC_FATAL(METHOD, QEX_LOG_REMOVE_FAILURE_s, "sample from cache");
    }
    // A failure before the sample was counted, for example an unknown instance or a full one, must
    // leave the history's count alone.
    if (counted) {
      --me->sampleCount;
      me->statistics.sampleCount = me->sampleCount;
    }
  }
  if (instance != nullptr) {
    // Takes back the count made when the instance was resolved. The instance itself stays, even if
    // this call registered it.
    if (sample != nullptr && instance->sampleCount > 0) {
      --instance->sampleCount;
    }
    if (countedWithoutRow && instance->notInDbSampleCount > 0) {
      --instance->notInDbSampleCount;
    }
    if (usesEmptyLists(me) && instance->sampleCount == 0) {
      WriterHistoryOdbc_moveToEmptyList(me, instance);
    }
  }
  *sample_out = nullptr;
  // Results such as a full history, contention, an unknown instance or an empty coherent set are
  // ordinary refusals, and the history goes on working after them.
  if (result == ZOVA_WRITERHISTORY_RETCODE_PRECONDITION || result == ZOVA_WRITERHISTORY_RETCODE_FAILURE) {
    me->inErrorState.store(1);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Coherent sets and the batching slots

int32_t WriterHistoryOdbcPlugin_beginCoherentChanges(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in) {
  // Only marks the set as open; nothing is written to the database. The samples that follow belong
  // to the set until an end-of-coherent-set sample is added. Sets cannot be nested: a second begin
  // before that end is refused.
  const char *const METHOD = "WriterHistoryOdbcPlugin_beginCoherentChanges";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *hnd = static_cast<History *>(history_in);
  WHODBC_PRECONDITION(METHOD, hnd->inCoherentChanges == (1), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  if (WriterHistoryOdbc_refuseInErrorState(hnd, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  hnd->inCoherentChanges = 1;
  // Must be reset for each set, as addSample records the first sn only while it is unknown and the
  // closing sample reads unknown as an empty set.
  hnd->coherentSetFirstSn = SN_UNKNOWN;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

namespace {

// Shared answer of the three batching entry points below. They ignore their arguments, so the
// outputs are not written and the history is not put into its error state.
int32_t refuseBatching(const char *method) {
  WHODBC_ERROR(method, QEX_LOG_ANY_s, "supported");
  return ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;
}

}  // namespace

int32_t WriterHistoryOdbcPlugin_addBatchSampleGroup(ZOVA_WriterHistory_Plugin *, ZOVA_WriterHistory_BatchSampleGroup *,
                                                    ZOVA_WriterHistory_Handle *, const QEXNtpTime *,
                                                    const QEXNtpTime *) {
  return refuseBatching("WriterHistoryOdbcPlugin_addBatchSampleGroup");
}

int32_t WriterHistoryOdbcPlugin_flushBatch(ZOVA_WriterHistory_Plugin *, int32_t *, ZOVA_WriterHistory_Sample **,
                                           int32_t *, REDASequenceNumber *, REDASequenceNumber *,
                                           ZOVA_WriterHistory_Handle *, int32_t, const int32_t *) {
  return refuseBatching("WriterHistoryOdbcPlugin_flushBatch");
}

int32_t WriterHistoryOdbcPlugin_getBatchInProgress(ZOVA_WriterHistory_Plugin *, ZOVA_WriterHistory_Sample **,
                                                   ZOVA_WriterHistory_Handle *, int32_t, const int32_t *, void *,
                                                   const MIGRtpsGuid *, int32_t, const QEXNtpTime *,
                                                   const QEXNtpTime *) {
  return refuseBatching("WriterHistoryOdbcPlugin_getBatchInProgress");
}

// ---------------------------------------------------------------------------------------------
// Instances and the keep-last depth

int32_t WriterHistoryOdbcPlugin_addInstance(WriterHistoryOdbcInstance **instance_out, WriterHistoryOdbcHistory *hnd_in,
                                            const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData_in,
                                            const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in) {
  // Registers an instance the caller has already found to be absent; no check for a duplicate is
  // made here. It runs within the caller's transaction and does not roll back or commit, so after
  // a failure the decision about both is left to the caller.
  const char *const METHOD = "WriterHistoryOdbcPlugin_addInstance";
  WHODBC_PRECONDITION(METHOD, instance_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, hnd_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, instanceKeyHash_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, timestamp_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, now_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *instance_out = nullptr;
  History *me = hnd_in;
  const ZOVA_WriterHistory_Property &p = me->property;
  const bool keyed = p.singleInstance == 0;
  const int32_t maxInstances = p.instanceCount.maximalCount;
  // A maximum of -1 means no limit. At the limit an existing instance has to be given up first,
  // and the call goes on only when that worked.
  if (maxInstances != -1 && me->instanceCount >= maxInstances) {
    const int32_t r = WriterHistoryOdbcPlugin_createResources(me, 1, 0, 1, 1);
    if (r != ZOVA_WRITERHISTORY_RETCODE_OK) {
      if (r == ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL || r == ZOVA_WRITERHISTORY_RETCODE_FAILURE) {
        // A failed replacement is a failure of the addition, not a shortage of room.
        return r;
      }
      // Tells the shortages apart. With a maximum of 10 and 10 registered instances the
      // registrations themselves use up the room. With 9 registered the tenth could have gone, so
      // the cause lies with its samples, and noRoomResult decides between contention and a full
      // history.
      if (me->registeredInstanceCount == maxInstances) {
        WHODBC_WARN(METHOD, WriterHistoryLog_OUT_OF_RESOURCES);
        return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
      }
      return noRoomResult(me->notInDbSampleCount != 0, METHOD);
    }
  }
  Instance *instance = nullptr;
  if (!keyed) {
    // The single instance is one object that lives with the history, so it is filled in rather
    // than allocated. The key hash is set before the listener sees the instance.
    instance = me->odbcInstance;
    instance->parent.keyHash = *instanceKeyHash_in;
    const int r = me->listener.initialize_instance(&me->listener, &instance->parent, 1, userData_in);
    if (r != 0) {
      return r;
    }
  } else if (WriterHistoryOdbcPlugin_instanceCacheAdd(&instance, me, 1, userData_in, instanceKeyHash_in, 0) !=
                 ZOVA_WRITERHISTORY_RETCODE_OK ||
             instance == nullptr) {
    WHODBC_FATAL(METHOD, QEX_LOG_ADD_FAILURE_s, "instance to cache");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  instance->parent.registered = 1;
  // The same condition under which addSample keeps the order per instance. The timestamp has to be
  // set before the copy below so that the inserted row already contains it.
  if (keyed && p.destinationOrderBySourceTimestamp && p.destinationOrderScope == 0) {
    instance->lastSourceTimestamp = *timestamp_in;
  }
  instance->nonReclaimableSampleCount = 0;
  if (me->inMemoryState) {
    // A new instance has no samples yet and therefore also joins the list of empty ones. addSample
    // takes it out of that list again as soon as it counts the new sample.
    moveToBack(&me->aliveInstances, &instance->stateNode, instance);
    if (p.replaceEmptyInstances) {
      moveToBack(&me->emptyAliveInstances, &instance->emptyNode, instance);
    }
  }
  instance->nextDeadline = nextDeadlineFrom(me, *now_in);
  if (keyed) {
    const char *failure = nullptr;
    if (!WriterHistoryOdbcPlugin_copyToODBCInstance(me, instance)) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "copy instance");
      failure = "copy instance";
    } else if (!execute(me, me->insertInstanceStmt, METHOD, "insert instance")) {
      failure = "insert instance";
    }
    if (failure != nullptr) {
      // The nodes are part of the instance, so they have to leave their lists before the cache
      // releases it; otherwise the lists would point into released memory.
      unlink(&instance->stateNode);
      unlink(&instance->emptyNode);
      if (!WriterHistoryOdbcCache_removeNode(&me->instanceCache, instance)) {
        WHODBC_FATAL(METHOD, QEX_LOG_REMOVE_FAILURE_s, "instance from cache");
      }
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    instance->stored = 1;
  }
  // Raised only after the row has been inserted, so the failure paths above have no counts to put
  // back.
  ++me->instanceCount;
  ++me->registeredInstanceCount;
  *instance_out = instance;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

namespace {

// The stored sn of the oldest row the statement selects (found_out 0: none). False on a failure.
bool fetchOldestSn(History *me, SQLHSTMT statement, REDASequenceNumber *sn_out, bool *found_out, const char *method,
                   const char *action) {
  *found_out = false;
  // The statement's parameters have to be set by the caller beforehand. On each way out after a
  // successful execution the cursor is closed, and sn_out is written only when a row was found.
  if (!execute(me, statement, method, action)) {
    return false;
  }
  // A negative value is a failure, 0 means the statement selected no row, and a positive value is
  // a row whose values still have to be copied into the history's odbcSample.
  const int fetched = WriterHistoryBookkeeping_fetch(me->connection, statement, method, "fetch sample");
  if (fetched < 0) {
    WriterHistoryBookkeeping_closeCursor(me->connection, statement, 0, method, "close cursor");
    return false;
  }
  if (fetched > 0 && !WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
    WriterHistoryBookkeeping_closeCursor(me->connection, statement, 0, method, "close cursor");
    return false;
  }
  // The statement is prepared and used again, and ODBC refuses to execute it while its cursor is
  // open. SQL_CLOSE discards the remaining rows but keeps the statement and its bindings.
  const SQLRETURN rc = me->connection->driver.SQLFreeStmt(statement, SQL_CLOSE);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, me->connection,
                                               0, 1, method, "close cursor")) {
    return false;
  }
  if (fetched > 0) {
    *sn_out = me->odbcSample->parent.sn;
    *found_out = true;
  }
  return true;
}

}  // namespace

// Makes room by removing one sample, the oldest of the instance. The sn comes from the sample
// information in the in-memory state and from a query otherwise. A cached sample goes through
// checkRemoveSample; one that is not cached has its row deleted here, and the counters are then
// corrected by hand. Returns 1 also when there is nothing to remove, so the caller must not take 1
// as proof that the count went down.
int WriterHistoryOdbcPlugin_removeOldestInstanceSample(WriterHistoryOdbcHistory *hnd_in,
                                                       WriterHistoryOdbcInstance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_removeOldestInstanceSample";
  WHODBC_PRECONDITION(METHOD, hnd_in == ((void *)0) || instance_in == ((void *)0), return 0);
  History *me = hnd_in;
  Instance *instance = instance_in;
  const bool keyed = me->property.singleInstance == 0;
  REDASequenceNumber firstAvailable;
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(&firstAvailable, me)) {
    WHODBC_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "first available sn");
    return 0;
  }
  REDASequenceNumber sn = SN_UNKNOWN;
  if (me->inMemoryState) {
    // Entries that are no longer valid are cleared away first, so the front of the instance's list
    // is a sample that can really be removed.
    if (!WriterHistoryOdbc_removeInvalidSampleInfo(me)) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "remove invalid sample info");
      return 0;
    }
    REDAInlineListNode *first = REDAInlineList_getFirst(&instance->sampleInfoList);
    if (first == nullptr) {
      return 1;
    }
    // The cast relies on the list node being the first member of WriterHistoryOdbcNode; its owner
    // then leads to the entry. The sn is read before the entry is dropped.
    auto *entry = static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(first)->owner);
    sn = entry->sn;
    (void)WriterHistoryOdbc_dropSampleInfo(me, entry);
  } else {
    bool found = false;
    if (keyed) {
      // The select finds the instance by this buffer, which has to hold the hash in network order.
      MIGRtpsKeyHash_toNetworkOrder(&me->keyHashBuffer, &instance->parent.keyHash);
      if (!fetchOldestSn(me, me->findOldestInstanceSampleStmt, &sn, &found, METHOD, "select oldest instance sample")) {
        return 0;
      }
    } else {
      // With a single instance the oldest sample of the history is the one wanted. The search
      // starts at 0, just below 1, the first sequence number.
      WriterHistoryOdbc_setTargetSn(me, REDASequenceNumber{0, 0});
      if (!fetchOldestSn(me, me->selectNextRelevantStmt, &sn, &found, METHOD, "select oldest sample")) {
        return 0;
      }
    }
    if (!found) {
      // Every sample of the instance is held without a row (lent in state NOT_STORED): nothing
      // stored can go; the held ones leave when their loans come back.
      return 1;
    }
  }

  void *record = nullptr;
  if (WriterHistoryOdbcCache_findNode(&record, &me->sampleCache, &sn)) {
    auto *sample = static_cast<Sample *>(record);
    // Both questions are asked before the removal, because the sample may no longer exist
    // afterwards. The two marks are saved for the same reason: they may have to be put back.
    const bool protocolUnacked = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 1) != 0;
    const bool nonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 0) != 0;
    const REDASequenceNumber firstUnack = me->firstUnackSn;
    const REDASequenceNumber firstNotElapsed = me->firstNotElapsedSn;
    if (protocolUnacked) {
      adjustKnown(&me->protocolUnackedSampleCount, -1);
    }
    if (nonReclaimable) {
      adjustKnown(&me->nonReclaimableSampleCount, -1);
      --instance->nonReclaimableSampleCount;
      if (me->inMemoryState) {
        // If the sample being removed was the first one waiting, the mark must not stay on it.
        // With the mark at 5 and sample 5 removed it moves to 6; a mark that stands elsewhere is
        // left alone.
        if (REDASequenceNumber_compare(me->firstUnackSn, sn) == 0) {
          REDASequenceNumber_plusplus(&me->firstUnackSn);
        }
        if (REDASequenceNumber_compare(me->firstNotElapsedSn, sn) == 0) {
          REDASequenceNumber_plusplus(&me->firstNotElapsedSn);
        }
      }
    }
    int32_t sampleReusable = 0;
    int32_t instanceReusable = 0;
    if (WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, sample, 1, 1)) {
      return 1;
    }
    WHODBC_FATAL(METHOD, QEX_LOG_REMOVE_FAILURE_s, "sample");
    // If the call failed but reports the sample as reusable, the lowered counts are left as they
    // are. Otherwise the sample is still held, and the counts and marks changed above are put
    // back.
    if (sampleReusable) {
      return 0;
    }
    if (protocolUnacked) {
      adjustKnown(&me->protocolUnackedSampleCount, 1);
    }
    if (nonReclaimable) {
      adjustKnown(&me->nonReclaimableSampleCount, 1);
      ++instance->nonReclaimableSampleCount;
      me->firstUnackSn = firstUnack;
      me->firstNotElapsedSn = firstNotElapsed;
    }
    return 0;
  }

  // Not cached: the row goes directly.
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  const bool volatileWriter = me->property.durabilityKind == 0;
  // In the in-memory state the entry is gone already; the predicate reads the sn alone.
  const bool nonReclaimableSn = me->inMemoryState && WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(me, &sn) != 0;
  // The delete takes its sn from this target, so it has to be set directly before the execution.
  WriterHistoryOdbc_setTargetSn(me, sn);
  if (!execute(me, me->deleteSampleStmt, METHOD, "delete sample")) {
    WriterHistoryOdbcPlugin_rollbackTx(cx);
    return 0;
  }
  if (!WriterHistoryOdbc_updateRowsAfterSampleDelete(me, instance, 1, METHOD)) {
    return 0;
  }
  // There is no cached sample whose removal would adjust the counts, so the instance, the history
  // and its statistics are corrected here, after the rows have been changed.
  if (instance->sampleCount > 0) {
    --instance->sampleCount;
  }
  --me->sampleCount;
  me->statistics.sampleCount = me->sampleCount;
  if (usesEmptyLists(me) && instance->sampleCount == 0) {
    WriterHistoryOdbc_moveToEmptyList(me, instance);
  }
  // For a volatile writer the deleted row is taken as not reclaimable without looking at it. In
  // the in-memory state the protocol count is lowered along with it; otherwise it is determined
  // again from the database.
  if (volatileWriter) {
    adjustKnown(&me->nonReclaimableSampleCount, -1);
    --instance->nonReclaimableSampleCount;
    if (me->inMemoryState) {
      adjustKnown(&me->protocolUnackedSampleCount, -1);
    } else if (WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, nullptr, &me->protocolUnackedSampleCount) !=
               ZOVA_WRITERHISTORY_RETCODE_OK) {
      // The row is already deleted, so a count that cannot be determined no longer matches the
      // database. The history is marked inconsistent instead of going on with the old number.
      me->inconsistentState = 1;
      WHODBC_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "protocol unacked sample count");
      return 0;
    }
  } else if (!me->inMemoryState) {
    int32_t nonReclaimable = 0;
    int32_t protocolUnacked = 0;
    if (WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &nonReclaimable, &protocolUnacked) !=
        ZOVA_WRITERHISTORY_RETCODE_OK) {
      me->inconsistentState = 1;
      WHODBC_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "non reclaimable sample count");
      return 0;
    }
  } else if (nonReclaimableSn) {
    adjustKnown(&me->nonReclaimableSampleCount, -1);
    adjustKnown(&me->protocolUnackedSampleCount, -1);
    --instance->nonReclaimableSampleCount;
  }
  if (me->inMemoryState) {
    REDAInlineListNode *first = REDAInlineList_getFirst(&me->sampleInfoList);
    // The entry of the removed sample was dropped at the start, so the front of the list is now
    // the oldest remaining sample. With 6 and 7 left the result is 6; with none left it is nextSn,
    // the number the next sample will get.
    me->firstAvailableSn =
        first != nullptr
            ? static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(first)->owner)->sn
            : me->nextSn;
  } else if (REDASequenceNumber_compare(me->firstAvailableSn, sn) == 0 &&
             !WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
    // The mark has to move only when the removed sample was the first available one. A failure to
    // move it is logged and does not fail the removal, which has already taken place.
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "advance first available sn");
  }
  return 1;
}
