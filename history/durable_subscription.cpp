/*
 * Tracks, per named durable subscription and virtual writer, which sequence numbers enough readers
 * have acknowledged, and combines those results into one durable acknowledgement per writer. An
 * acknowledgement enters through updateDurSubAckState, loses what the same reader presented
 * before, climbs the quorum levels and, when the last level grows, marks the writer dirty and
 * moves firstChangedDurSub back if needed. updateDurAckState later intersects the subscriptions in
 * name order from there. The pools, scratch lists and iteration cursor live in the manager, so
 * calls on one manager must not overlap. With a connection and a positive maxIntervals, state is
 * also kept in a database.
 */
#include "history/durable_subscription.h"

#include <cstddef>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "history/bookkeeping.h"
#include "platform/heap.h"

namespace {

using Manager = WriterHistoryDurableSubscriptionManager;
using DurSub = WriterHistoryDurableSubscription;
using State = WriterHistoryDurableSubscriptionVirtualWriter;
using Quorum = WriterHistoryDurableSubscriptionQuorum;
using ReaderRecord = WriterHistoryDurableSubscriptionReader;
using IntervalList = REDASequenceNumberIntervalList;
using VW = WriterHistoryVirtualWriter;

// The comparators add these offsets to whatever pointer they are given, so list records and search
// keys go through the same code.
constexpr size_t NAME_KEY = offsetof(DurSub, name);
constexpr size_t STATE_KEY = offsetof(State, virtualGuid);

// Orders subscriptions by name in byte order. That order also decides the sequence of the
// durable-ack walk, and markFirstChanged compares names the same way; the two must stay in step.
int compareDurSub(const void *a, const void *b) {
  return std::strcmp(reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(a) + NAME_KEY),
                     reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(b) + NAME_KEY));
}
int compareState(const void *a, const void *b) { return MIGRtpsGuid_compareAt<STATE_KEY>(a, b); }
// A bare name is not a record, so the key has to be shifted back by the offset of name for
// compareDurSub to land on its first character. The result is only for searching and must not be
// read as a DurSub.
const void *nameKey(const char *name) { return REDASkiplist_searchKey<NAME_KEY>(name); }
const void *stateKey(const MIGRtpsGuid *guid) { return REDASkiplist_searchKey<STATE_KEY>(guid); }

// One bit for each group of members that cannot be recognised as unset by a null pointer. A bit is
// set right after its step succeeds, so that delete undoes exactly what was built.
enum : uint32_t {
  CREATED_DURSUB_DESC = 1u << 0,
  CREATED_DURSUB_LIST = 1u << 1,
  CREATED_VW_DESC = 1u << 2,
  CREATED_INTERVAL_DESC = 1u << 3,
  CREATED_SCRATCH_LISTS = 1u << 4,
};

// Both conditions are needed: a manager given a connection but a maxIntervals of 0 has no interval
// buffer and no statements, and works in memory only.
bool isDatabaseMode(const Manager *me) { return me->connection != nullptr && me->maxIntervals > 0; }

bool initList(Manager *me, IntervalList *list) {
  return REDASequenceNumberIntervalList_initialize(list, &me->snIntervalListDescription, me->snIntervalPool, nullptr,
                                                   0) != 0;
}

// Empties the reader list from the front. Each record is unlinked before its buffer goes back to
// the pool, since the link lives inside the record.
void freeReaderRecords(Manager *me, State *state) {
  REDAInlineListNode *node = nullptr;
  while ((node = REDAInlineList_getFirst(&state->readerList)) != nullptr) {
    // The cast relies on the list node being the first member of the record.
    ReaderRecord *record = reinterpret_cast<ReaderRecord *>(node);
    REDAInlineList_removeNodeEA(&state->readerList, node);
    REDASequenceNumberIntervalList_finalize(&record->protocolAckSnIntervalList);
    REDASequenceNumberIntervalList_finalize(&record->appAckSnIntervalList);
    REDAFastBufferPool_returnBuffer(me->readerPool, record);
  }
}

// Finds the record of one reader in this state or makes an empty one. The search is linear, and
// the record is keyed by the reader's virtual GUID, so a reader that comes back with the same GUID
// meets its old record again.
ReaderRecord *assertReaderRecord(Manager *me, State *state, const MIGRtpsGuid *readerGuid) {
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&state->readerList); node != nullptr; node = node->next) {
    ReaderRecord *record = reinterpret_cast<ReaderRecord *>(node);
    if (WriterHistoryBookkeeping_guidEquals(&record->readerVirtualGuid, readerGuid)) {
      return record;
    }
  }
  ReaderRecord *record = static_cast<ReaderRecord *>(REDAFastBufferPool_getBuffer(me->readerPool));
  if (record == nullptr) {
    return nullptr;
  }
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  record->readerVirtualGuid = *readerGuid;
  if (!initList(me, &record->protocolAckSnIntervalList)) {
    REDAFastBufferPool_returnBuffer(me->readerPool, record);
    return nullptr;
  }
  if (!initList(me, &record->appAckSnIntervalList)) {
    REDASequenceNumberIntervalList_finalize(&record->protocolAckSnIntervalList);
    REDAFastBufferPool_returnBuffer(me->readerPool, record);
    return nullptr;
  }
  // Linked only once both interval lists are ready, which lets freeReaderRecords finalize both
  // without checking.
  REDAInlineList_addNodeToBackEA(&state->readerList, &record->node);
  return record;
}

// The quorum walk over one input list (see updateDurSubQuorumState).
int quorumUpdate(Manager *me, int *changed_out, State *state, int allLevels, bool protocol, IntervalList *input) {
  *changed_out = 0;
  // Nothing new was presented, for instance when a reader repeats an old acknowledgement, so no
  // level can change.
  if (REDASequenceNumberIntervalList_getIntervalCount(input) == 0) {
    return 1;
  }
  // The input may itself be one of the two scratch lists; the output must be the other one, or the
  // intersection would overwrite what it reads.
  IntervalList *output = input == &me->scratchSnIntervalLists[1] ? &me->scratchSnIntervalLists[0]
                                                                  : &me->scratchSnIntervalLists[1];
  int changed = 0;
  // Each level holds the numbers acknowledged by at least that many readers. With two levels,
  // reader A presenting 1-5 fills level 1 only. Reader B then presenting 3-7 overlaps level 1 in
  // 3-5, level 1 grows to 1-7, and 3-5 moves on to level 2, where the quorum is reached.
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&state->quorumList); node != nullptr; node = node->next) {
    Quorum *level = reinterpret_cast<Quorum *>(node);
    IntervalList *target = protocol ? &level->protocolAckSnIntervalList : level->resultSnIntervalList;
    const bool last = node->next == nullptr;
    // The overlap must be taken before the merge below. Afterwards the level would contain the
    // whole input, and a single reader would climb every level at once.
    if (!last && !allLevels && !REDASequenceNumberIntervalList_intersect(output, input, target)) {
      return 0;
    }
    changed = 0;
    // The caller may pass the very list a level writes to; merging it into itself is skipped and
    // counts as no change at that level.
    if (input != target && !REDASequenceNumberIntervalList_mergeWithUserData(target, &changed, input, nullptr, nullptr)) {
      return 0;
    }
    if (last) {
      break;
    }
    // With allLevels the same input goes into every level, as if the full quorum had presented it,
    // so no overlap is computed.
    if (allLevels) {
      continue;
    }
    // No number was already known at this level, so none climbs. The change seen here concerns a
    // lower level only and is dropped, because callers care about the last level.
    if (REDASequenceNumberIntervalList_getIntervalCount(output) == 0) {
      changed = 0;
      break;
    }
    // The output carries the numbers to the next level; the other scratch list takes its output.
    input = output;
    output = input == &me->scratchSnIntervalLists[0] ? &me->scratchSnIntervalLists[1] : &me->scratchSnIntervalLists[0];
  }
  // Here changed reflects the last level only. With an empty quorum list it is still 0, and
  // nothing is ever reported.
  if (changed) {
    if (protocol) {
      Quorum *lastLevel = reinterpret_cast<Quorum *>(REDAInlineList_getLast(&state->quorumList));
      // The protocol position is the end of the first interval, so it stops at the first gap: with
      // 1-5 and 8-9 acknowledged it is 5.
      REDASequenceNumberListInterval *first =
          REDASequenceNumberIntervalList_getFirstInterval(&lastLevel->protocolAckSnIntervalList);
      if (first != nullptr) {
        state->lastProtocolAckSn = first->lastSn;
      }
    }
    *changed_out = 1;
  }
  return 1;
}

// Replaces the content of the list with one interval. An interval whose last number is below its
// first, such as 1-0, succeeds with an empty list, which quorumUpdate then treats as no change.
bool intervalToList(IntervalList *list, const REDASequenceNumberListInterval *interval) {
  REDASequenceNumberIntervalList_clear(list);
  if (REDASequenceNumber_compare(interval->lastSn, interval->firstSn) < 0) {
    return true;  // an empty interval
  }
  return REDASequenceNumberIntervalList_assertInterval(list, nullptr, &interval->firstSn, &interval->lastSn, nullptr,
                                                       nullptr) != 0;
}

// Keeps the changed subscription with the smallest name, since every stored prefix from there on
// is out of date. If C changes and then A, the walk starts at A; a later change of B leaves it at
// A.
void markFirstChanged(Manager *me, DurSub *durSub) {
  if (me->firstChangedDurSub == nullptr || std::strcmp(me->firstChangedDurSub->name, durSub->name) > 0) {
    me->firstChangedDurSub = durSub;
  }
}

}  // namespace

// Builds the manager in steps and hands any partly built one to delete. The virtual writer list,
// table suffix and connection are kept as plain pointers, so they have to outlive the manager.
Manager *WriterHistoryDurableSubscriptionManager_new(const WriterHistoryDurableSubscriptionManagerProperty *property,
                                                     WriterHistoryVirtualWriterList *virtualWriterList,
                                                     const char *tableSuffix,
                                                     WriterHistoryOdbcDatabaseConnection *connection) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_new";
  WHB_PRECONDITION(METHOD, property == ((void *)0) || virtualWriterList == ((void *)0), return nullptr);
  // The upper bound keeps maxIntervals * 8 within int32_t: the largest accepted value, 268435455,
  // gives 2147483640 bytes.
  WHB_PRECONDITION(METHOD, property->maxIntervals < 0 || property->maxIntervals > INT32_MAX / 8, return nullptr);
  WHB_PRECONDITION(METHOD, property->maxIntervals > 0 && (connection == ((void *)0) || tableSuffix == ((void *)0)),
                  return nullptr);
  Manager *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct WriterHistoryDurableSubscriptionManager") == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "durable subscription manager");
    return nullptr;
  }
  // Delete relies on this zeroing: a null pool or buffer pointer and a clear bit in created mean
  // that there is nothing to release.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->virtualWriterList = virtualWriterList;
  me->connection = connection;
  me->tableSuffix = tableSuffix;
  me->maxIntervals = property->maxIntervals;
  me->virtualGuid = property->virtualGuid;
  me->dwVirtualGuidParamLength = 16;
  me->dwVirtualGuidColumnLength = 16;
  me->ackSnIntervalListParamLength = static_cast<SQLLEN>(me->maxIntervals) * 8;
  me->ackSnIntervalListColumnLength = static_cast<SQLLEN>(me->maxIntervals) * 8;
  // Logs, then tears down what exists so far. me is gone afterwards, so the result has to be
  // returned at once.
  auto fail = [me, METHOD](const QEXLogMessage &message, const char *text) {
    WHB_FATAL(METHOD, message, text);
    WriterHistoryDurableSubscriptionManager_delete(me);
    return nullptr;
  };
  // The buffer is sized at 8 bytes per interval, so 100 intervals take 800 bytes, matching the
  // parameter and column lengths set above.
  if (me->maxIntervals > 0) {
    void *buffer = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&buffer, static_cast<size_t>(me->maxIntervals) * 8, 8) == nullptr) {
      WHB_LOG(METHOD, QEX_LOG_CREATION_FAILURE_s, "ack sn interval list");
      WriterHistoryDurableSubscriptionManager_delete(me);
      return nullptr;
    }
    me->ackSnIntervalListBuffer.pointer = static_cast<char *>(buffer);
    me->ackSnIntervalListBuffer.length = me->maxIntervals * 8;
  }
  auto level = [](int32_t count) { return static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(count)); };
  if (!REDASkiplist_newDefaultAllocator(&me->durSubListDescription, REDA_SKIPLIST_LEVEL_MAX, 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "durable subscription list description");
  }
  me->created |= CREATED_DURSUB_DESC;
  if (!REDASkiplist_init(&me->durSubList, &me->durSubListDescription, compareDurSub, nullptr, 0, 0)) {
    return fail(QEX_LOG_INIT_FAILURE_s, "durable subscription list");
  }
  me->created |= CREATED_DURSUB_LIST;
  // Records of every kind come from pools owned by the manager, and each must go back to the pool
  // it was taken from.
  me->durSubPool = WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(DurSub)),
                                                    static_cast<int32_t>(alignof(DurSub)), 2, -1, 1);
  if (me->durSubPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "durable subscription pool");
  }
  if (!REDASkiplist_newDefaultAllocator(&me->durSubVirtualWriterListDescription,
                                        level(property->virtualWriterCountMax), 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "durable subscription virtual writer list description");
  }
  me->created |= CREATED_VW_DESC;
  me->remoteReaderVirtualWriterPool = WriterHistoryBookkeeping_newPool(
      static_cast<int32_t>(sizeof(State)), static_cast<int32_t>(alignof(State)), 2, -1, 1);
  if (me->remoteReaderVirtualWriterPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "remote reader virtual writer pool");
  }
  me->quorumPool = WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(Quorum)),
                                                    static_cast<int32_t>(alignof(Quorum)), 2, -1, 1);
  me->readerPool = WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(ReaderRecord)),
                                                    static_cast<int32_t>(alignof(ReaderRecord)), 2, -1, 1);
  if (me->quorumPool == nullptr || me->readerPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "quorum pool");
  }
  me->snIntervalPool = WriterHistoryBookkeeping_newIntervalPool(2);
  if (me->snIntervalPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "sequence number interval pool");
  }
  if (!REDASkiplist_newDefaultAllocator(&me->snIntervalListDescription, level(property->sampleCountMax), 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "sn interval list description");
  }
  me->created |= CREATED_INTERVAL_DESC;
  // Four separate lists are needed because one acknowledgement uses them together: the reader
  // lists hold its input and its new part while quorumUpdate alternates between the two scratch
  // lists.
  IntervalList *scratch[4] = {&me->scratchSnIntervalLists[0], &me->scratchSnIntervalLists[1],
                              &me->readerInputSnIntervalList, &me->readerNewSnIntervalList};
  for (int i = 0; i < 4; ++i) {
    if (!initList(me, scratch[i])) {
      // The bit for these lists is not set yet, so delete would skip them. If the third one fails,
      // the first two are finalized here.
      for (int j = 0; j < i; ++j) {
        REDASequenceNumberIntervalList_finalize(scratch[j]);
      }
      return fail(QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
    }
  }
  me->created |= CREATED_SCRATCH_LISTS;
  // Statements are made last, when the buffer and lengths above already have their final values.
  // Without a positive maxIntervals none are created.
  if (me->maxIntervals > 0) {
    if (!WriterHistoryRemoteReaderManager_createInsertDurSubStatement(me) ||
        !WriterHistoryDurableSubscriptionManager_createUpdateDurSubStatement(me) ||
        !WriterHistoryDurableSubscriptionManager_createSelectDurSubVirtualWriterStatement(me, 0) ||
        !WriterHistoryDurableSubscriptionManager_createSelectDurSubVirtualWriterStatement(me, 1) ||
        !WriterHistoryDurableSubscriptionManager_createDeleteDurSubStatement(me) ||
        !WriterHistoryDurableSubscriptionManager_createSelectAllDurSubStatement(me)) {
      return fail(QEX_LOG_INIT_FAILURE_s, "database stmt");
    }
  }
  return me;
}

// Releases everything in reverse dependency order: subscriptions and scratch lists first, then the
// skiplist allocators, then the pools, since the earlier steps still give nodes and buffers back
// to the later ones. The virtual writer list must still exist, because removing a subscription
// marks its writers dirty.
void WriterHistoryDurableSubscriptionManager_delete(Manager *me) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_delete";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return);
  if (me->created & CREATED_DURSUB_LIST) {
    // removeDurSub takes the record out of the list itself and returns its buffer, so nothing more
    // is done with it here.
    WriterHistoryBookkeeping_removeAll(&me->durSubList, [me](void *durSub) {
      WriterHistoryDurableSubscriptionManager_removeDurSub(me, nullptr, static_cast<DurSub *>(durSub));
    });
    REDASkiplist_finalize(&me->durSubList);
  }
  if (me->created & CREATED_SCRATCH_LISTS) {
    REDASequenceNumberIntervalList_finalize(&me->scratchSnIntervalLists[0]);
    REDASequenceNumberIntervalList_finalize(&me->scratchSnIntervalLists[1]);
    REDASequenceNumberIntervalList_finalize(&me->readerInputSnIntervalList);
    REDASequenceNumberIntervalList_finalize(&me->readerNewSnIntervalList);
  }
  if (me->created & CREATED_DURSUB_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->durSubListDescription);
  }
  if (me->created & CREATED_VW_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->durSubVirtualWriterListDescription);
  }
  if (me->created & CREATED_INTERVAL_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->snIntervalListDescription);
  }
  // Pools carry no bit in created; a null pointer shows that construction stopped before them.
  REDAFastBufferPool *pools[5] = {me->durSubPool, me->remoteReaderVirtualWriterPool, me->quorumPool, me->readerPool,
                                  me->snIntervalPool};
  for (REDAFastBufferPool *pool : pools) {
    if (pool != nullptr) {
      REDAFastBufferPool_delete(pool);
    }
  }
  SQLHSTMT *statements[6] = {&me->insertDurSubStmt,  &me->updateDurSubStmt, &me->deleteDurSubStmt,
                             &me->selectDurSubVirtualWriterStmt, &me->selectDurSubVirtualWritersStmt,
                             &me->selectAllDurSubStmt};
  for (SQLHSTMT *statement : statements) {
    WriterHistoryBookkeeping_dropStatement(me->connection, statement, METHOD);
  }
  if (me->ackSnIntervalListBuffer.pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->ackSnIntervalListBuffer.pointer);
  }
  QEXOsapiHeap_freeStructure(me);
}

// Returns the subscription of that name, creating it if needed. A new one is put in the list, gets
// its writer index, is restored in database mode and finally receives the state for the manager's
// own GUID. If a step after insertion fails, removeDurSub takes the partial record apart.
DurSub *WriterHistoryDurableSubscriptionManager_assertDurSub(Manager *me, int *alreadyExisted_out, const char *name,
                                                            int32_t quorumCount) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_assertDurSub";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || name == ((void *)0), return nullptr);
  // Names come from remote readers and from the table: one that does not fit is refused, never cut.
  WHB_PRECONDITION(METHOD, WriterHistoryDurableSubscription_isNameTooLong(name), return nullptr);
  DurSub *durSub = WriterHistoryDurableSubscriptionManager_findDurSub(me, name);
  if (durSub != nullptr) {
    if (alreadyExisted_out != nullptr) {
      *alreadyExisted_out = 1;
    }
    // The new count applies to virtual writer states created from now on; the levels of existing
    // states are not rebuilt here.
    durSub->quorumCount = quorumCount;
    return durSub;
  }
  durSub = static_cast<DurSub *>(REDAFastBufferPool_getBuffer(me->durSubPool));
  if (durSub == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "durable subscription");
    return nullptr;
  }
  // Pool buffers may hold an earlier record. Zeroing also marks virtualWriterIndex as not
  // initialized, which removeDurSub and findDurSubVirtualWriter test.
  std::memset(static_cast<void *>(durSub), 0, sizeof *durSub);
  std::strcpy(durSub->name, name);
  durSub->quorumCount = quorumCount;
  REDAInlineList_init(&durSub->virtualWriterList);
  int existed = 0;
  // Until the insertion succeeds no other structure refers to the record, so returning the buffer
  // is the whole cleanup.
  if (REDASkiplist_assertNodeEA(&me->durSubList, &existed, durSub, 0, 0) == nullptr || existed) {
    REDAFastBufferPool_returnBuffer(me->durSubPool, durSub);
    WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription");
    return nullptr;
  }
  // A new subscription takes part in the intersection for every writer, so the next walk has to
  // start no later than here.
  markFirstChanged(me, durSub);
  bool ok = true;
  if (!REDASkiplist_init(&durSub->virtualWriterIndex, &me->durSubVirtualWriterListDescription, compareState, nullptr,
                         0, 0)) {
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "durable subscription virtual writer list");
    ok = false;
  }
  if (alreadyExisted_out != nullptr) {
    *alreadyExisted_out = 0;
  }
  if (ok && isDatabaseMode(me) && !WriterHistoryDurableSubscriptionManager_restoreDurSubState(me, durSub)) {
    WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "restore durable subscription state");
    ok = false;
  }
  // assertDurSubVirtualWriter fills ownVirtualWriter itself when it meets the manager's GUID, so
  // it can already be set at this point.
  if (ok && durSub->ownVirtualWriter == nullptr) {
    int reason = 0;
    durSub->ownVirtualWriter =
        WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(me, &reason, durSub, &me->virtualGuid);
    if (durSub->ownVirtualWriter == nullptr) {
      WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription virtual writer");
      // Reaching the writer limit is tolerated: the subscription is kept without an own state, and
      // a later assert for that GUID fills it in. Any other reason discards the subscription.
      ok = reason == WRITERHISTORY_REASON_LIMIT;
    }
  }
  if (!ok) {
    WriterHistoryDurableSubscriptionManager_removeDurSub(me, nullptr, durSub);
    return nullptr;
  }
  return durSub;
}

// Returns the state that pairs one subscription with one virtual writer, creating it on first use.
// The reason starts as a failure, so early returns need not set it; callers look for the limit
// reason, which several of them do not treat as an error.
State *WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(Manager *me, int *failReason_out,
                                                                        DurSub *durSub,
                                                                        const MIGRtpsGuid *virtualWriterGuid) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter";
  int reasonStore = 0;
  int *reason = failReason_out != nullptr ? failReason_out : &reasonStore;
  *reason = WRITERHISTORY_REASON_FAILURE;
  WHB_PRECONDITION(METHOD, me == ((void *)0) || durSub == ((void *)0) || virtualWriterGuid == ((void *)0),
                  return nullptr);
  State *state = WriterHistoryDurableSubscriptionManager_findDurSubVirtualWriter(me, durSub, virtualWriterGuid);
  if (state != nullptr) {
    *reason = WRITERHISTORY_REASON_OK;
    return state;
  }
  state = static_cast<State *>(REDAFastBufferPool_getBuffer(me->remoteReaderVirtualWriterPool));
  if (state == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "durable subscription virtual writer");
    return nullptr;
  }
  std::memset(static_cast<void *>(state), 0, sizeof *state);
  state->virtualGuid = *virtualWriterGuid;
  // Both inline lists must be valid before the first failure path, because
  // removeDurSubVirtualWriter walks them even in a half-built state.
  REDAInlineList_init(&state->quorumList);
  REDAInlineList_init(&state->readerList);
  int existed = 0;
  if (REDASkiplist_assertNodeEA(&durSub->virtualWriterIndex, &existed, state, 0, 0) == nullptr || existed) {
    REDAFastBufferPool_returnBuffer(me->remoteReaderVirtualWriterPool, state);
    WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription virtual writer");
    return nullptr;
  }
  REDAInlineList_addNodeToBackEA(&durSub->virtualWriterList, &state->node);
  // listsInitialized is still 0 here, so the removal leaves the interval lists alone.
  if (!initList(me, &state->ackSnIntervalList)) {
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
    WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(me, durSub, state);
    return nullptr;
  }
  if (!initList(me, &state->prefixAckSnIntervalList)) {
    // The first list is finalized by hand because the flag, which covers both lists together, is
    // not set yet.
    REDASequenceNumberIntervalList_finalize(&state->ackSnIntervalList);
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
    WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(me, durSub, state);
    return nullptr;
  }
  state->listsInitialized = 1;
  // Must come after ackSnIntervalList is initialized, as the last quorum level points to that
  // list.
  if (!WriterHistoryDurableSubscriptionManager_initializeVirtualWriterQuorumList(me, state, durSub->quorumCount)) {
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "quorum list");
    WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(me, durSub, state);
    return nullptr;
  }
  // Takes the matching entry from the shared writer list, creating it if needed. This is the step
  // that can report the limit reason.
  state->virtualWriter = WriterHistoryVirtualWriterList_assertVirtualWriter(me->virtualWriterList, reason, nullptr,
                                                                            virtualWriterGuid, 0, 0, 0, 0, 0);
  if (state->virtualWriter == nullptr) {
    const int failure = *reason;
    WHB_LOG_REASON(failure, METHOD, QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
    WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(me, durSub, state);
    *reason = failure;
    return nullptr;
  }
  // The state for the manager's own GUID supplies the protocol position of the whole subscription,
  // so it is kept within direct reach.
  if (WriterHistoryBookkeeping_guidEquals(virtualWriterGuid, &me->virtualGuid)) {
    durSub->ownVirtualWriter = state;
  }
  if (isDatabaseMode(me)) {
    // The writer assert above has overwritten the reason, so a failure from here on has to set it
    // again.
    if (!WriterHistoryDurableSubscriptionManager_restoreDurSubVirtualWriterState(me, durSub, state)) {
      WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "restore durable subscription state");
      WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(me, durSub, state);
      *reason = WRITERHISTORY_REASON_FAILURE;
      return nullptr;
    }
    // The restored state may carry a protocol position ahead of the one the subscription has so
    // far.
    WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn(me, durSub);
  }
  *reason = WRITERHISTORY_REASON_OK;
  return state;
}

DurSub *WriterHistoryDurableSubscriptionManager_findDurSub(Manager *me, const char *name) {
  WHB_PRECONDITION("WriterHistoryDurableSubscriptionManager_findDurSub", me == ((void *)0) || name == ((void *)0),
                  return nullptr);
  // An overlong name can never have been stored, as assertDurSub refuses it, so the answer is
  // simply not found.
  if (WriterHistoryDurableSubscription_isNameTooLong(name)) {
    return nullptr;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->durSubList, &node, &found, nameKey(name));
  return found ? static_cast<DurSub *>(node->userData) : nullptr;
}

State *WriterHistoryDurableSubscriptionManager_findDurSubVirtualWriter(Manager *me, DurSub *durSub,
                                                                      const MIGRtpsGuid *virtualWriterGuid) {
  WHB_PRECONDITION("WriterHistoryDurableSubscriptionManager_findDurSubVirtualWriter",
                  me == ((void *)0) || durSub == ((void *)0) || virtualWriterGuid == ((void *)0), return nullptr);
  // A subscription whose creation failed early has no index yet; searching it would touch
  // uninitialized list data.
  if (!REDASkiplist_isInitialized(&durSub->virtualWriterIndex)) {
    return nullptr;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&durSub->virtualWriterIndex, &node, &found, stateKey(virtualWriterGuid));
  return found ? static_cast<State *>(node->userData) : nullptr;
}

int32_t WriterHistoryDurableSubscriptionManager_getDurSubCount(const Manager *me) {
  return me == nullptr ? 0 : REDASkiplist_getNodeCount(&me->durSubList);
}

// Starts an iteration in name order. The cursor is stored in the manager, so only one iteration
// can run at a time, and starting another resets it.
DurSub *WriterHistoryDurableSubscriptionManager_getFirstDurSub(Manager *me) {
  WHB_PRECONDITION("WriterHistoryDurableSubscriptionManager_getFirstDurSub", me == ((void *)0), return nullptr);
  // The top node carries no subscription; getNextDurSub steps forward before it reads, and so
  // returns the first real one.
  REDASkiplist_gotoTopNode(&me->durSubList, &me->iterationNode);
  return WriterHistoryDurableSubscriptionManager_getNextDurSub(me);
}

DurSub *WriterHistoryDurableSubscriptionManager_getNextDurSub(Manager *me) {
  WHB_PRECONDITION("WriterHistoryDurableSubscriptionManager_getNextDurSub", me == ((void *)0), return nullptr);
  // Once the end is reached the cursor stays null, so further calls keep returning null instead of
  // starting over.
  if (me->iterationNode == nullptr || !REDASkiplist_gotoNextNode(&me->durSubList, &me->iterationNode)) {
    me->iterationNode = nullptr;
    return nullptr;
  }
  return static_cast<DurSub *>(me->iterationNode->userData);
}

// Removes a subscription given by pointer or, if that is null, by name; an unknown name is
// ignored. It also serves as cleanup for a half-built subscription, so each part is checked before
// it is released.
void WriterHistoryDurableSubscriptionManager_removeDurSub(Manager *me, const char *name, DurSub *durSub) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_removeDurSub";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || (name == ((void *)0) && durSub == ((void *)0)), return);
  if (durSub == nullptr) {
    durSub = WriterHistoryDurableSubscriptionManager_findDurSub(me, name);
    if (durSub == nullptr) {
      return;
    }
  }
  if (REDASkiplist_isInitialized(&durSub->virtualWriterIndex)) {
    REDAInlineListNode *node = nullptr;
    // Each call unlinks the front state, which is what makes the loop end.
    while ((node = REDAInlineList_getFirst(&durSub->virtualWriterList)) != nullptr) {
      WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(me, durSub, reinterpret_cast<State *>(node));
    }
    REDASkiplist_finalize(&durSub->virtualWriterIndex);
    WriterHistoryVirtualWriterList *list = me->virtualWriterList;
    // Removing a subscription can widen the intersection of any writer, including one for which it
    // never had a state, so all writers are marked and not just those handled above.
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&list->virtualWriterInfos); n != nullptr; n = n->next) {
      WriterHistoryVirtualWriterList_markDurAckDirty(list, WriterHistoryVirtualWriter_fromInfoNode(n));
    }
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  // A record can be its own search key: the comparator adds the name offset to it directly.
  REDASkiplist_findNode(&me->durSubList, &node, &found, durSub);
  // Prefixes behind the removed subscription included it and are now stale. With A, B and C,
  // removing B while nothing is pending makes C the starting point; if A is already pending it
  // stays, since it comes earlier.
  if (me->firstChangedDurSub == nullptr || std::strcmp(me->firstChangedDurSub->name, durSub->name) >= 0) {
    if (!found) {
      WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "update durable subscription state");
      // The pointer must not outlast the record, whose buffer goes back to the pool below.
      if (me->firstChangedDurSub == durSub) {
        me->firstChangedDurSub = nullptr;
      }
    } else {
      // The successor has to be read now, while the node is still linked.
      REDASkiplistNode *next = node;
      me->firstChangedDurSub = REDASkiplist_gotoNextNode(&me->durSubList, &next)
                                   ? static_cast<DurSub *>(next->userData)
                                   : nullptr;
    }
  }
  REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&me->durSubList, durSub);
  if (removed != nullptr) {
    // A cursor on a freed node could not be advanced. Clearing it ends a running iteration, so a
    // caller that removes the current subscription gets null from getNextDurSub.
    if (me->iterationNode == removed) {
      me->iterationNode = nullptr;
    }
    REDASkiplist_freeNode(&me->durSubList, removed);
  }
  REDAFastBufferPool_returnBuffer(me->durSubPool, durSub);
}

// Takes one state apart and returns its buffer. It accepts states at any stage after insertion
// into the index, so the checks below mirror the order of construction in
// assertDurSubVirtualWriter.
void WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter(Manager *me, DurSub *durSub, State *state) {
  WHB_PRECONDITION("WriterHistoryDurableSubscriptionManager_removeDurSubVirtualWriter",
                  me == ((void *)0) || durSub == ((void *)0) || state == ((void *)0), return);
  WriterHistoryDurableSubscriptionManager_finalizeVirtualWriterQuorumList(me, state);
  freeReaderRecords(me, state);
  if (state->listsInitialized) {
    REDASequenceNumberIntervalList_finalize(&state->ackSnIntervalList);
    REDASequenceNumberIntervalList_finalize(&state->prefixAckSnIntervalList);
    state->listsInitialized = 0;
  }
  // The writer's durable acknowledgement may have been held back by this state, so it has to be
  // worked out again. The pointer is null when creation failed before the writer was found.
  if (state->virtualWriter != nullptr) {
    WriterHistoryVirtualWriterList_markDurAckDirty(me->virtualWriterList, state->virtualWriter);
  }
  // A node that is not in any list has no owner and must not be unlinked.
  if (state->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(&durSub->virtualWriterList, &state->node);
  }
  REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&durSub->virtualWriterIndex, state);
  if (removed != nullptr) {
    REDASkiplist_freeNode(&durSub->virtualWriterIndex, removed);
  }
  // Without this, refreshDurSubLastProtocolAckSn would read a buffer already returned to the pool.
  if (durSub->ownVirtualWriter == state) {
    durSub->ownVirtualWriter = nullptr;
  }
  REDAFastBufferPool_returnBuffer(me->remoteReaderVirtualWriterPool, state);
}

// Appends one level per required reader, numbered from 1. On failure the levels already added are
// released again, so the state ends up with all of them or none. A count of 0 succeeds with no
// levels.
int WriterHistoryDurableSubscriptionManager_initializeVirtualWriterQuorumList(Manager *me, State *state,
                                                                              int32_t quorumCount) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_initializeVirtualWriterQuorumList";
  for (int32_t i = 0; i < quorumCount; ++i) {
    Quorum *level = static_cast<Quorum *>(REDAFastBufferPool_getBuffer(me->quorumPool));
    if (level == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "quorum");
      WriterHistoryDurableSubscriptionManager_finalizeVirtualWriterQuorumList(me, state);
      return 0;
    }
    std::memset(static_cast<void *>(level), 0, sizeof *level);
    level->level = i + 1;
    if (!initList(me, &level->protocolAckSnIntervalList)) {
      REDAFastBufferPool_returnBuffer(me->quorumPool, level);
      WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
      WriterHistoryDurableSubscriptionManager_finalizeVirtualWriterQuorumList(me, state);
      return 0;
    }
    if (!initList(me, &level->appAckSnIntervalList)) {
      REDASequenceNumberIntervalList_finalize(&level->protocolAckSnIntervalList);
      REDAFastBufferPool_returnBuffer(me->quorumPool, level);
      WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
      WriterHistoryDurableSubscriptionManager_finalizeVirtualWriterQuorumList(me, state);
      return 0;
    }
    // The last level writes application acknowledgements straight into the state's own list. With
    // a quorum of 3, levels 1 and 2 use their own lists and level 3 uses ackSnIntervalList, so
    // reaching the quorum needs no copy.
    level->resultSnIntervalList = i + 1 == quorumCount ? &state->ackSnIntervalList : &level->appAckSnIntervalList;
    // Added at the back because quorumUpdate climbs the list from front to back and treats the
    // final node as the quorum. Both lists are ready by now, as the cleanup finalizes both.
    REDAInlineList_addNodeToBackEA(&state->quorumList, &level->node);
  }
  return 1;
}

// resultSnIntervalList is not finalized: it only points at the level's own list or at the one the
// state owns. The list is left empty, so a second call does nothing.
void WriterHistoryDurableSubscriptionManager_finalizeVirtualWriterQuorumList(Manager *me, State *state) {
  REDAInlineListNode *node = nullptr;
  while ((node = REDAInlineList_getFirst(&state->quorumList)) != nullptr) {
    Quorum *level = reinterpret_cast<Quorum *>(node);
    REDAInlineList_removeNodeEA(&state->quorumList, node);
    REDASequenceNumberIntervalList_finalize(&level->protocolAckSnIntervalList);
    REDASequenceNumberIntervalList_finalize(&level->appAckSnIntervalList);
    REDAFastBufferPool_returnBuffer(me->quorumPool, level);
  }
}

// Feeds one acknowledgement into the quorum levels and nothing more: it keeps no reader record,
// marks no writer and stores nothing in the database. A caller passing the same reader's numbers
// twice would count them twice.
int WriterHistoryDurableSubscriptionManager_updateDurSubQuorumState(Manager *me, int *changed_out, State *state,
                                                                    int allLevels,
                                                                    const REDASequenceNumberListInterval *snInterval,
                                                                    IntervalList *appAckSnIntervalList) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_updateDurSubQuorumState";
  // Exactly one of the two inputs must be given. An interval means a protocol acknowledgement, a
  // list an application acknowledgement.
  WHB_PRECONDITION(METHOD, snInterval == ((void *)0) && appAckSnIntervalList == ((void *)0), return 0);
  WHB_PRECONDITION(METHOD, snInterval != ((void *)0) && appAckSnIntervalList != ((void *)0), return 0);
  WHB_PRECONDITION(METHOD, me == ((void *)0) || changed_out == ((void *)0) || state == ((void *)0), return 0);
  IntervalList *input = appAckSnIntervalList;
  if (snInterval != nullptr) {
    input = &me->scratchSnIntervalLists[0];
    if (!intervalToList(input, snInterval)) {
      return 0;
    }
  }
  return quorumUpdate(me, changed_out, state, allLevels, snInterval != nullptr, input);
}

// Main entry for acknowledgements. With a remote reader, only numbers new from that reader climb
// one level each; without one, the input counts for the whole quorum and goes to all levels. Only
// a change at the last level is recorded, persisted and queued for updateDurAckState.
int WriterHistoryDurableSubscriptionManager_updateDurSubAckState(Manager *me, DurSub *durSub,
                                                                WriterHistoryRemoteReader *remoteReader,
                                                                const MIGRtpsGuid *virtualWriterGuid,
                                                                const REDASequenceNumberListInterval *snInterval,
                                                                IntervalList *appAckSnIntervalList) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_updateDurSubAckState";
  WHB_PRECONDITION(METHOD,
                  me == ((void *)0) || (remoteReader == ((void *)0) && durSub == ((void *)0)) ||
                      virtualWriterGuid == ((void *)0) ||
                      (appAckSnIntervalList == ((void *)0) && snInterval == ((void *)0)),
                  return 0);
  WHB_PRECONDITION(METHOD, snInterval != ((void *)0) && appAckSnIntervalList != ((void *)0), return 0);
  // A reader without a durable subscription, or with one not known here, has nothing to update,
  // and that counts as success.
  if (durSub == nullptr) {
    if (!remoteReader->hasDurableSubscription) {
      return 1;
    }
    durSub = WriterHistoryDurableSubscriptionManager_findDurSub(me, remoteReader->durableSubscriptionName);
    if (durSub == nullptr) {
      return 1;
    }
  }
  int reason = 0;
  State *state = WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(me, &reason, durSub,
                                                                                  virtualWriterGuid);
  if (state == nullptr) {
    WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription virtual writer");
    // When the writer limit prevents a state, the acknowledgement is dropped without reporting an
    // error.
    return reason == WRITERHISTORY_REASON_LIMIT ? 1 : 0;
  }
  const bool protocol = snInterval != nullptr;
  IntervalList *input = appAckSnIntervalList;
  if (protocol) {
    // The reader list is used rather than a scratch list, which quorumUpdate needs for its own
    // output.
    input = &me->readerInputSnIntervalList;
    if (!intervalToList(input, snInterval)) {
      WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "update dur sub quorum");
      return 0;
    }
  }
  if (remoteReader != nullptr) {
    // A reader counts once towards the quorum: what it presented before (also before it was
    // matched again and started over from nothing) does not climb another level.
    ReaderRecord *record = assertReaderRecord(me, state, &remoteReader->virtualGuid);
    if (record == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "durable subscription reader");
      return 0;
    }
    IntervalList *presented = protocol ? &record->protocolAckSnIntervalList : &record->appAckSnIntervalList;
    // The difference is taken before the merge; in the other order it would always be empty. A
    // reader that presented 1-5 and now presents 1-8 passes on 6-8 only, while its record grows to
    // 1-8.
    if (!REDASequenceNumberIntervalList_substract(&me->readerNewSnIntervalList, input, presented) ||
        !REDASequenceNumberIntervalList_mergeWithUserData(presented, nullptr, input, nullptr, nullptr)) {
      WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "update dur sub quorum");
      return 0;
    }
    input = &me->readerNewSnIntervalList;
  }
  int changed = 0;
  // A missing remote reader is what selects allLevels.
  if (!quorumUpdate(me, &changed, state, remoteReader == nullptr, protocol, input)) {
    WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "update dur sub quorum");
    return 0;
  }
  // Only protocol acknowledgements move lastProtocolAckSn, so application ones need no refresh.
  if (changed && protocol) {
    WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn(me, durSub);
  }
  if (!changed) {
    return 1;
  }
  durSub->changeCount += 1;
  // Marks the writer so that a walk over all dirty writers includes it; markFirstChanged below
  // decides which subscription that walk starts from.
  WriterHistoryVirtualWriterList_markDurAckDirty(me->virtualWriterList, state->virtualWriter);
  if (isDatabaseMode(me) && !WriterHistoryDurableSubscriptionManager_persistDurSubState(me, durSub, state)) {
    WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "persist durable subscription");
    return 0;
  }
  markFirstChanged(me, durSub);
  return 1;
}

namespace {

// One step of the durable-ack walk for writer w and state t; the protocol position is the minimum
// over the subscriptions walked.
bool durIntersectStep(VW *w, State *t, bool first, bool fromPrefix, const char *method) {
  // The working list narrows with each subscription: A with 1-9 and B with 1-6 leave 1-6. From a
  // prefix, the record's saved intersection is taken instead of its own list, and so stands for
  // itself and all subscriptions ahead of it.
  if (!WriterHistoryBookkeeping_intersectStep(&w->durAckWorkSnIntervalList, &w->durAckScratchSnIntervalList,
                                              fromPrefix ? &t->prefixAckSnIntervalList : &t->ackSnIntervalList, first,
                                              method)) {
    return false;
  }
  // The saved position is already the minimum up to this record, and the stored prefix is still
  // valid, so neither is written again.
  if (fromPrefix) {
    w->durAckSn = t->prefixLastProtocolAckSn;
    return true;
  }
  // Saves the intersection up to and including this subscription, so that a later walk can resume
  // here without visiting the earlier ones.
  if (!WriterHistoryBookkeeping_copyList(&t->prefixAckSnIntervalList, w->durAckWorkSnIntervalList)) {
    WHB_FATAL(method, QEX_LOG_ANY_FAILURE_s, "merge sequence number interval");
    return false;
  }
  // The first record sets the position because durAckSn still holds the previous result. After
  // that only a lower one replaces it: positions 9, 6 and 8 give 6.
  if (first || REDASequenceNumber_compare(w->durAckSn, t->lastProtocolAckSn) > 0) {
    w->durAckSn = t->lastProtocolAckSn;
  }
  t->prefixLastProtocolAckSn = w->durAckSn;
  return true;
}

}  // namespace

// Recomputes the durable acknowledgement as the intersection over all subscriptions, for one
// writer if a GUID is given and otherwise for every dirty writer. It resumes from stored prefixes
// where it can, so subscriptions sorted well before the first change are not visited.
int WriterHistoryDurableSubscriptionManager_updateDurAckState(Manager *me, const MIGRtpsGuid *virtualWriterGuid) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_updateDurAckState";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  if (me->firstChangedDurSub == nullptr) {
    return 1;
  }
  WriterHistoryVirtualWriterList *list = me->virtualWriterList;
  VW *single = nullptr;
  if (virtualWriterGuid != nullptr) {
    int reason = 0;
    single = WriterHistoryVirtualWriterList_assertVirtualWriter(list, &reason, nullptr, virtualWriterGuid, 0, 0, 0, 0,
                                                                0);
    if (single == nullptr) {
      WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
      return reason == WRITERHISTORY_REASON_LIMIT ? 1 : 0;
    }
    // Must be saved before the walk, which overwrites durAckSn step by step.
    single->previousDurAckSn = single->durAckSn;
  } else {
    WriterHistoryBookkeeping_forEachDirtyWriter(&list->durAckDirtyList, &VW::isDurAckDirty, [](VW *w) {
      w->previousDurAckSn = w->durAckSn;
      return true;
    });
  }
  REDASkiplistNode *node = nullptr;
  bool fromPrefix = false;
  // Gives the node to start from and whether its stored prefix may be used in place of a fresh
  // start.
  if (!WriterHistoryBookkeeping_findWalkStart(&me->durSubList, me->firstChangedDurSub, &node, &fromPrefix)) {
    WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "find durable subscription");
    return 0;
  }
  // Every failure here stops the walk, the limit included: a subscription without a state would
  // drop out of the intersection, and the result would claim more than it acknowledged.
  auto assertState = [&](DurSub *s, const MIGRtpsGuid *guid) {
    int reason = 0;
    State *t = WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(me, &reason, s, guid);
    if (t == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription virtual writer");
    }
    return t;
  };
  const int walked = WriterHistoryBookkeeping_walkFrom(&me->durSubList, node, [&](void *record, bool first) {
    DurSub *s = static_cast<DurSub *>(record);
    if (single != nullptr) {
      State *t = assertState(s, virtualWriterGuid);
      // The prefix applies to the starting record only; the ones after it contribute their own
      // lists.
      return t != nullptr && durIntersectStep(single, t, first, first && fromPrefix, METHOD) ? 1 : 0;
    }
    // States for all dirty writers are made before the index is walked. A subscription that never
    // heard of a writer thereby takes part with an empty list, and nothing is inserted into the
    // index during the walk below.
    if (!WriterHistoryBookkeeping_forEachDirtyWriter(&list->durAckDirtyList, &VW::isDurAckDirty,
                                                     [&](VW *w) { return assertState(s, &w->virtualGuid) != nullptr; })) {
      return 0;
    }
    return WriterHistoryBookkeeping_forEachRecord(&s->virtualWriterIndex, [&](void *r) {
             State *t = static_cast<State *>(r);
             // Clean writers are passed over, as their previous result still holds.
             return t->virtualWriter == nullptr || !t->virtualWriter->isDurAckDirty ||
                    durIntersectStep(t->virtualWriter, t, first, first && fromPrefix, METHOD);
           })
               ? 1
               : 0;
  });
  // The working lists are final only after the last subscription, so writers are finished here and
  // not inside the walk.
  if (walked != 1 ||
      !WriterHistoryBookkeeping_finishWriters(single != nullptr, single, &list->durAckDirtyList, &VW::isDurAckDirty,
                                              [METHOD](VW *w) {
                                                return WriterHistoryBookkeeping_finishIntersection(
                                                    &w->durAckWorkSnIntervalList, &w->durAckSnIntervalList,
                                                    w->newDurAckSnIntervalList, METHOD);
                                              })) {
    return 0;
  }
  // Reached only on success; after a failure the starting point remains, and the next call walks
  // the same range again.
  me->firstChangedDurSub = nullptr;
  return 1;
}

// A subscription whose state cannot be made has acknowledged nothing: answering "acknowledged"
// would let the history reclaim samples the subscription never received.
int WriterHistoryDurableSubscriptionManager_isSampleDurAck(Manager *me, DurSub *durSub,
                                                           const MIGRtpsGuid *virtualWriterGuid,
                                                           const REDASequenceNumber *virtualSn,
                                                           const REDASequenceNumber *sn) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_isSampleDurAck";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || durSub == ((void *)0) || virtualWriterGuid == ((void *)0) ||
                              virtualSn == ((void *)0) || sn == ((void *)0),
                  return 0);
  int reason = 0;
  State *state = WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(me, &reason, durSub,
                                                                                  virtualWriterGuid);
  if (state == nullptr) {
    WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription virtual writer");
    return 0;
  }
  // The two numbers belong to different sequences: sn is compared with the subscription's protocol
  // position, virtualSn with the virtual writer's list. With a position of 10, sn 8 is
  // acknowledged at once; sn 12 depends on whether the list contains virtualSn.
  if (REDASequenceNumber_compare(*sn, durSub->lastProtocolAckSn) <= 0) {
    return 1;
  }
  return REDASequenceNumberInterval_containsSequenceNumber(&state->ackSnIntervalList, virtualSn) ? 1 : 0;
}

// Copies the protocol position of the own writer's state up to the subscription, where
// isSampleDurAck reads it. Without an own state the position stays as it is, and the call still
// succeeds.
int WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn(Manager *me, DurSub *durSub) {
  WHB_PRECONDITION("WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn",
                  me == ((void *)0) || durSub == ((void *)0), return 0);
  State *own = durSub->ownVirtualWriter;
  // The position only moves forward: with 7 stored, a state at 5 changes nothing and one at 9
  // raises it to 9.
  if (own != nullptr && REDASequenceNumber_compare(own->lastProtocolAckSn, durSub->lastProtocolAckSn) > 0) {
    durSub->lastProtocolAckSn = own->lastProtocolAckSn;
  }
  return 1;
}
