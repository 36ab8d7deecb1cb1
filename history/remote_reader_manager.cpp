/*
 * Keeps the remote readers of a writer history, keyed by virtual GUID, and works out from their
 * acknowledgements which samples have been acknowledged. Each reader has a reference-counted
 * record; one with application acknowledgement also joins a second GUID-ordered list and holds a
 * state per virtual writer. An arriving acknowledgement replaces that state's intervals, marks the
 * virtual writer dirty and notes the lowest changed reader, from which a later updateAppAckState
 * intersects the lists of the readers. Separately, refreshRemoteReaderInfo turns the acknowledged
 * virtual numbers of one reader into the first sequence number it still has to acknowledge, by way
 * of memory or the samples table.
 */
#include "history/remote_reader_manager.h"

#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "history/bookkeeping.h"
#include "platform/heap.h"

namespace {

using Manager = WriterHistoryRemoteReaderManager;
using Reader = WriterHistoryRemoteReader;
using State = WriterHistoryRemoteReaderVirtualWriter;
using VW = WriterHistoryVirtualWriter;

// Both records begin with their key GUID.
int compareByGuid(const void *a, const void *b) { return MIGRtpsGuid_compareAt<0>(a, b); }

// Bits of the manager's `created` field, set one by one as the constructor gets each part ready.
// The delete function tests them, so it can also take down a manager whose construction stopped
// halfway. The pools need no bit because a null pointer already says that they were not made.
enum : uint32_t {
  CREATED_READER_DESC = 1u << 0,
  CREATED_READER_LIST = 1u << 1,
  CREATED_APPACK_DESC = 1u << 2,
  CREATED_APPACK_LIST = 1u << 3,
  CREATED_VW_DESC = 1u << 4,
  CREATED_INTERVAL_DESC = 1u << 5,
  CREATED_SCRATCH_LISTS = 1u << 6,
};

// Starting value for the minimum search in refreshRemoteReaderInfo. Finding it unchanged after the
// loop means that no virtual writer contributed a number.
constexpr REDASequenceNumber SN_MAX = {0x7FFFFFFF, 0xFFFFFFFFu};

// The number is read through the pointer at every call, so the result follows the counter of the
// owner; the pointed-to value must live as long as the manager. Without a counter the answer is 1.
REDASequenceNumber nextVirtualSnOf(const Manager *me) {
  return me->nextVirtualSn != nullptr ? *me->nextVirtualSn : REDASequenceNumber{0, 1};
}

// Fills a list with the intervals of an application acknowledgement.
bool assertAppAckIntervals(REDASequenceNumberIntervalList *list, MIGRtpsAppAckPerVirtualWriter *vwAppAck) {
  // Clearing first makes the list a replacement by the received intervals, not a union with what
  // it held before.
  REDASequenceNumberIntervalList_clear(list);
  for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(vwAppAck); i != nullptr;
       i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(vwAppAck)) {
    if (!REDASequenceNumberIntervalList_assertInterval(list, nullptr, &i->firstSn, &i->lastSn, nullptr, nullptr)) {
      return false;
    }
  }
  return true;
}

Reader *readerOfNode(REDASkiplistNode *node) { return node == nullptr ? nullptr : static_cast<Reader *>(node->userData); }

bool guidGreater(const Reader *a, const Reader *b) { return MIGRtpsGuid_compare(&a->virtualGuid, &b->virtualGuid) > 0; }

// Keeps the changed reader with the lowest GUID, because the intersection runs in GUID order and
// everything before that reader is still valid. With GUIDs A < B < C, a change of B while C is
// noted moves the mark to B; a change of C while B is noted leaves it at B.
void markFirstChanged(Manager *me, Reader *reader) {
  if (me->firstChangedAppAckRemoteReader == nullptr || guidGreater(me->firstChangedAppAckRemoteReader, reader)) {
    me->firstChangedAppAckRemoteReader = reader;
  }
}

}  // namespace

// Builds the parts in dependency order: a list description before its list, the interval pool
// before the lists that draw from it, the statement last. The virtual writer list, the table
// suffix, the connection and the counter are kept as pointers, so they must outlive the manager. A
// connection requires a table suffix; without a connection the manager works from memory alone.
Manager *WriterHistoryRemoteReaderManager_new(const WriterHistoryRemoteReaderManagerProperty *property,
                                              WriterHistoryVirtualWriterList *virtualWriterList,
                                              const char *tableSuffix, const MIGRtpsGuid *virtualGuid,
                                              WriterHistoryOdbcDatabaseConnection *connection,
                                              const REDASequenceNumber *nextVirtualSn) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_new";
  WHB_PRECONDITION(METHOD, virtualWriterList == ((void *)0) || property == ((void *)0), return nullptr);
  WHB_PRECONDITION(METHOD, virtualGuid == ((void *)0), return nullptr);
  WHB_PRECONDITION(METHOD, connection != ((void *)0) && tableSuffix == ((void *)0), return nullptr);
  Manager *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct WriterHistoryRemoteReaderManager") == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "remote reader manager");
    return nullptr;
  }
  // The delete function depends on this zeroing: no creation bit set, null pools and a null
  // statement handle mean there is nothing to release for that part.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->virtualWriterList = virtualWriterList;
  me->tableSuffix = tableSuffix;
  me->virtualGuid = *virtualGuid;
  me->connection = connection;
  me->nextVirtualSn = nextVirtualSn;
  // Length indicator for the 16-byte GUID parameter. It is a field because the statement is bound
  // to its address and reads it at each execution.
  me->virtualGuidParamLength = 16;
  // Makes refreshRemoteReaderInfo leave out the virtual writer whose GUID is the manager's own.
  me->skipOwnVirtualWriter = 1;

  // Shared exit for a failed construction: logs, then lets the delete function release whatever
  // the creation bits and non-null pointers say exists. A bit must therefore be set right after
  // its part succeeds and before the next step can fail.
  auto fail = [me, METHOD](const QEXLogMessage &message, const char *text) {
    WHB_FATAL(METHOD, message, text);
    WriterHistoryRemoteReaderManager_delete(me);
    return nullptr;
  };
  auto level = [](int32_t count) { return static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(count)); };
  if (!REDASkiplist_newDefaultAllocator(&me->remoteReaderListDescription, level(property->remoteReaderCountMax), 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "remote reader list description");
  }
  me->created |= CREATED_READER_DESC;
  if (!REDASkiplist_init(&me->remoteReaderList, &me->remoteReaderListDescription, compareByGuid, nullptr, 0, 0)) {
    return fail(QEX_LOG_INIT_FAILURE_s, "remote reader list");
  }
  me->created |= CREATED_READER_LIST;
  // The maximum given here is what limits the number of readers: once the pool has no buffer left,
  // assertRemoteReader reports WRITERHISTORY_REASON_LIMIT.
  me->remoteReaderPool = WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(Reader)),
                                                          static_cast<int32_t>(alignof(Reader)), 2,
                                                          property->remoteReaderCountMax, 1);
  if (me->remoteReaderPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "remote reader pool");
  }
  if (!REDASkiplist_newDefaultAllocator(&me->appAckRemoteReaderListDescription,
                                        level(property->appAckRemoteReaderCount), 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "AppAck remote reader list description");
  }
  me->created |= CREATED_APPACK_DESC;
  if (!REDASkiplist_init(&me->appAckRemoteReaderList, &me->appAckRemoteReaderListDescription, compareByGuid, nullptr,
                         0, 0)) {
    return fail(QEX_LOG_INIT_FAILURE_s, "AppAck remote reader list");
  }
  me->created |= CREATED_APPACK_LIST;
  if (!REDASkiplist_newDefaultAllocator(&me->remoteReaderVirtualWriterListDescription,
                                        level(property->virtualWriterCountMax), 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "remote reader virtual writer list description");
  }
  me->created |= CREATED_VW_DESC;
  // Passes -1 where the reader pool passes its maximum. An empty pool is reported as a plain
  // failure for these states; the limit reason comes from the virtual writer list instead.
  me->remoteReaderVirtualWriterPool = WriterHistoryBookkeeping_newPool(
      static_cast<int32_t>(sizeof(State)), static_cast<int32_t>(alignof(State)), 2, -1, 1);
  if (me->remoteReaderVirtualWriterPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "remote reader virtual writer pool");
  }
  me->snIntervalPool = WriterHistoryBookkeeping_newIntervalPool(2);
  if (me->snIntervalPool == nullptr) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "sequence number interval pool");
  }
  if (!REDASkiplist_newDefaultAllocator(&me->snIntervalListDescription, level(property->sampleCountMax), 2)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "sn interval list description");
  }
  me->created |= CREATED_INTERVAL_DESC;
  if (!REDASequenceNumberIntervalList_initialize(&me->newlyAckedSnIntervalList, &me->snIntervalListDescription,
                                                 me->snIntervalPool, nullptr, 0)) {
    return fail(QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
  }
  if (!REDASequenceNumberIntervalList_initialize(&me->receivedSnIntervalList, &me->snIntervalListDescription,
                                                 me->snIntervalPool, nullptr, 0)) {
    // The creation bit covers both scratch lists and is not set yet, so the delete function would
    // skip the first one; it has to be finalized here.
    REDASequenceNumberIntervalList_finalize(&me->newlyAckedSnIntervalList);
    return fail(QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
  }
  me->created |= CREATED_SCRATCH_LISTS;
  if (connection != nullptr && !WriterHistoryRemoteReaderManager_createGetSnFromVirtualInfoStatement(me)) {
    return fail(QEX_LOG_CREATION_FAILURE_s, "create database stmt");
  }
  return me;
}

// Takes the manager down in the reverse of its dependencies: readers, lists, list descriptions,
// pools, statement, and the structure itself last. The virtual writer list must still exist at
// this point, because removing a reader's states marks their virtual writers dirty in it.
void WriterHistoryRemoteReaderManager_delete(Manager *me) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_delete";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return);
  if (me->created & CREATED_READER_LIST) {
    // Removal is forced, so readers that still have references go as well. This has to come first,
    // since it uses the AppAck list, the state descriptions and all three pools, which are
    // released further down.
    WriterHistoryBookkeeping_removeAll(&me->remoteReaderList, [me](void *reader) {
      WriterHistoryRemoteReaderManager_removeRemoteReader(me, nullptr, static_cast<Reader *>(reader), 1);
    });
    REDASkiplist_finalize(&me->remoteReaderList);
  }
  if (me->created & CREATED_APPACK_LIST) {
    REDASkiplist_finalize(&me->appAckRemoteReaderList);
  }
  if (me->created & CREATED_SCRATCH_LISTS) {
    REDASequenceNumberIntervalList_finalize(&me->newlyAckedSnIntervalList);
    REDASequenceNumberIntervalList_finalize(&me->receivedSnIntervalList);
  }
  if (me->created & CREATED_READER_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->remoteReaderListDescription);
  }
  if (me->created & CREATED_APPACK_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->appAckRemoteReaderListDescription);
  }
  if (me->created & CREATED_VW_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->remoteReaderVirtualWriterListDescription);
  }
  if (me->created & CREATED_INTERVAL_DESC) {
    REDASkiplist_deleteDefaultAllocator(&me->snIntervalListDescription);
  }
  // The pools go after the lists, whose records and intervals are buffers taken from them.
  REDAFastBufferPool *pools[3] = {me->remoteReaderPool, me->remoteReaderVirtualWriterPool, me->snIntervalPool};
  for (REDAFastBufferPool *pool : pools) {
    if (pool != nullptr) {
      REDAFastBufferPool_delete(pool);
    }
  }
  WriterHistoryBookkeeping_dropStatement(me->connection, &me->getSnFromVirtualInfoStmt, METHOD);
  QEXOsapiHeap_freeStructure(me);
}

// Finds the reader with this virtual GUID and adds a reference, or makes a new record with one
// reference. Each successful call needs a matching removeRemoteReader. For an existing reader the
// subscription name and the isAppAck argument do not alter the record, so the first registration
// decides its kind. The `guid` argument is checked for null but not stored.
Reader *WriterHistoryRemoteReaderManager_assertRemoteReader(Manager *me, int *failReason_out, int *alreadyExisted_out,
                                                           const MIGRtpsGuid *guid, const MIGRtpsGuid *virtualGuid,
                                                           const char *durableSubscriptionName, int isAppAck) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_assertRemoteReader";
  int reasonStore = 0;
  // Points at a local when the caller wants no reason, so that the paths below can write it
  // without testing.
  int *reason = failReason_out != nullptr ? failReason_out : &reasonStore;
  *reason = WRITERHISTORY_REASON_PRECONDITION;
  WHB_PRECONDITION(METHOD, me == ((void *)0) || guid == ((void *)0) || virtualGuid == ((void *)0), return nullptr);
  // The name comes from the remote reader: one that does not fit the record is refused, never cut.
  WHB_PRECONDITION(METHOD, WriterHistoryDurableSubscription_isNameTooLong(durableSubscriptionName), return nullptr);
  *reason = WRITERHISTORY_REASON_FAILURE;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->remoteReaderList, &node, &found, virtualGuid);
  if (found) {
    Reader *reader = readerOfNode(node);
    if (alreadyExisted_out != nullptr) {
      *alreadyExisted_out = 1;
    }
    reader->refCount += 1;
    // A failed refresh is logged and does not fail the call: the reader stays registered and keeps
    // its previous firstNonAppAckedSn.
    if (isAppAck && !WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(me, reader, nullptr)) {
      WHB_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "refresh remote reader info from database");
    }
    *reason = WRITERHISTORY_REASON_OK;
    return reader;
  }
  Reader *reader = static_cast<Reader *>(REDAFastBufferPool_getBuffer(me->remoteReaderPool));
  if (reader == nullptr) {
    WHB_LOG(METHOD, QEX_LOG_ANY_s, "exceeded max remote readers");
    *reason = WRITERHISTORY_REASON_LIMIT;
    return nullptr;
  }
  // Pool buffers are reused, so the old content must go. The removal code relies on the zeros to
  // see that the index is not initialized and that no statement was allocated.
  std::memset(static_cast<void *>(reader), 0, sizeof *reader);
  reader->virtualGuid = *virtualGuid;
  reader->isAppAck = isAppAck ? 1 : 0;
  reader->refCount = 1;
  // Both positions start at 1, the first sequence number, which means that nothing has been
  // acknowledged yet.
  reader->firstNonAppAckedSn = {0, 1};
  reader->firstNonReclaimableSn = {0, 1};
  if (durableSubscriptionName != nullptr) {
    // The length was checked by the precondition at the top, before a record was taken or a count
    // changed.
    std::strcpy(reader->durableSubscriptionName, durableSubscriptionName);
    reader->hasDurableSubscription = 1;
  }
  int existed = 0;
  // The list compares records by their leading GUID, so virtualGuid has to be set before the
  // insertion. Up to here nothing else refers to the record, so a failure only has to return the
  // buffer.
  if (REDASkiplist_assertNodeEA(&me->remoteReaderList, &existed, reader, 0, 0) == nullptr || existed) {
    REDAFastBufferPool_returnBuffer(me->remoteReaderPool, reader);
    WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "remote reader");
    return nullptr;
  }
  if (!reader->isAppAck) {
    // Only readers without application acknowledgement are counted here. The removal tests the
    // same two fields, which keeps the count balanced.
    if (reader->hasDurableSubscription) {
      me->durSubRemoteReaderCount += 1;
    }
  } else {
    // A new reader takes part in the intersection from its place in GUID order onwards, so the
    // next walk must not start after it.
    markFirstChanged(me, reader);
    if (REDASkiplist_assertNodeEA(&me->appAckRemoteReaderList, &existed, reader, 0, 0) == nullptr || existed) {
      WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "AppAck remote reader");
      // From here on the record is in at least one list, so failures go through the forced
      // removal, which copes with a reader that is missing from the AppAck list or has no index
      // yet.
      WriterHistoryRemoteReaderManager_removeRemoteReader(me, nullptr, reader, 1);
      return nullptr;
    }
    if (!REDASkiplist_init(&reader->virtualWriterIndex, &me->remoteReaderVirtualWriterListDescription, compareByGuid,
                           nullptr, 0, 0)) {
      WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "AppAck remote reader virtual writer list");
      WriterHistoryRemoteReaderManager_removeRemoteReader(me, nullptr, reader, 1);
      return nullptr;
    }
    if (!WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(me, reader, nullptr)) {
      WHB_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "refresh remote reader info from database");
    }
  }
  if (alreadyExisted_out != nullptr) {
    *alreadyExisted_out = 0;
  }
  *reason = WRITERHISTORY_REASON_OK;
  return reader;
}

// Drops one reference and destroys the record when none is left, or at once with force. The reader
// may be given directly or by GUID; an unknown GUID is silently ignored. After the last reference,
// the pointer is invalid because the buffer is back in the pool.
void WriterHistoryRemoteReaderManager_removeRemoteReader(Manager *me, const MIGRtpsGuid *virtualGuid, Reader *reader,
                                                         int force) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_removeRemoteReader";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || (virtualGuid == ((void *)0) && reader == ((void *)0)), return);
  if (reader == nullptr) {
    reader = WriterHistoryRemoteReaderManager_findRemoteReader(me, virtualGuid, 0);
    if (reader == nullptr) {
      return;
    }
  }
  reader->refCount -= 1;
  // With two references the first call leaves one and returns here; the second reaches zero and
  // goes on. With force the remaining count does not matter.
  if (!force && reader->refCount >= 1) {
    return;
  }
  if (!reader->isAppAck) {
    if (reader->hasDurableSubscription) {
      me->durSubRemoteReaderCount -= 1;
    }
  } else {
    if (REDASkiplist_isInitialized(&reader->virtualWriterIndex)) {
      // The states go before their index is finalized and before the reader is released: each
      // removal takes its node out of this index and marks the virtual writer dirty, so that its
      // intersection is computed again.
      WriterHistoryBookkeeping_removeAll(&reader->virtualWriterIndex, [me, reader](void *state) {
        WriterHistoryRemoteReaderManager_removeRemoteReaderVirtualWriter(me, reader, static_cast<State *>(state));
      });
      REDASkiplist_finalize(&reader->virtualWriterIndex);
    }
    REDASkiplistNode *node = nullptr;
    int found = 0;
    // The node is looked up before it is removed because the reader that follows it is needed
    // below.
    REDASkiplist_findNode(&me->appAckRemoteReaderList, &node, &found, reader);
    const bool pendingFirst = me->firstChangedAppAckRemoteReader == nullptr;
    // Stored prefixes after this reader still include its list, so the walk has to restart at its
    // successor. That is needed when nothing is pending or the pending mark is at or after this
    // reader; a mark before it already covers the successor. With A < B < C, removing B while C is
    // pending leaves the mark at C, and while A is pending leaves it at A.
    if (pendingFirst || !guidGreater(reader, me->firstChangedAppAckRemoteReader)) {
      if (!found) {
        WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "update remote reader state");
        if (me->firstChangedAppAckRemoteReader == reader) {
          me->firstChangedAppAckRemoteReader = nullptr;
        }
      } else {
        REDASkiplistNode *next = node;
        if (REDASkiplist_gotoNextNode(&me->appAckRemoteReaderList, &next)) {
          me->firstChangedAppAckRemoteReader = readerOfNode(next);
        } else if (!pendingFirst) {
          me->firstChangedAppAckRemoteReader = nullptr;
        }
      }
    }
    if (found) {
      REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&me->appAckRemoteReaderList, reader);
      if (removed != nullptr) {
        // The iteration cursor must not stay on a node about to be freed. Resetting it ends a
        // running iteration: the next getNext call returns null and does not go on to the
        // remaining readers.
        if (me->appAckRemoteReaderIterationNode == removed) {
          me->appAckRemoteReaderIterationNode = nullptr;
        }
        REDASkiplist_freeNode(&me->appAckRemoteReaderList, removed);
      }
    }
  }
  // The statement handle lives in the record, so it is dropped before the buffer goes back to the
  // pool.
  WriterHistoryBookkeeping_dropStatement(me->connection, &reader->findSampleStmt, METHOD);
  REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&me->remoteReaderList, reader);
  if (removed != nullptr) {
    REDASkiplist_freeNode(&me->remoteReaderList, removed);
  }
  REDAFastBufferPool_returnBuffer(me->remoteReaderPool, reader);
}

// Looks in the AppAck list or in the list of all readers, depending on inAppAckList. A reader
// without application acknowledgement is therefore not found in the first. The reference count is
// not touched, so the result is good only while some other reference holds the reader.
Reader *WriterHistoryRemoteReaderManager_findRemoteReader(Manager *me, const MIGRtpsGuid *virtualGuid,
                                                          int inAppAckList) {
  WHB_PRECONDITION("WriterHistoryRemoteReaderManager_findRemoteReader", me == ((void *)0) || virtualGuid == ((void *)0),
                  return nullptr);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(inAppAckList ? &me->appAckRemoteReaderList : &me->remoteReaderList, &node, &found,
                        virtualGuid);
  return found ? readerOfNode(node) : nullptr;
}

// Counts distinct virtual GUIDs, not references: a reader asserted three times counts once.
int32_t WriterHistoryRemoteReaderManager_getRemoteReaderCount(const Manager *me) {
  return me == nullptr ? 0 : REDASkiplist_getNodeCount(&me->remoteReaderList);
}

int32_t WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(const Manager *me) {
  return me == nullptr ? 0 : REDASkiplist_getNodeCount(&me->appAckRemoteReaderList);
}

// Finds or makes the state that holds what one reader has acknowledged of one virtual writer. The
// reader must have an initialized index, which only readers with application acknowledgement get.
// Unlike in assertRemoteReader, failReason_out is mandatory. WRITERHISTORY_REASON_LIMIT can come
// only from the virtual writer list, and callers treat it as a condition to live with, not as an
// error.
State *WriterHistoryRemoteReaderManager_assertRemoteReaderVirtualWriter(Manager *me, int *failReason_out,
                                                                        Reader *reader,
                                                                        const MIGRtpsGuid *virtualWriterGuid) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_assertRemoteReaderVirtualWriter";
  WHB_PRECONDITION(METHOD, failReason_out == ((void *)0), return nullptr);
  *failReason_out = WRITERHISTORY_REASON_PRECONDITION;
  WHB_PRECONDITION(METHOD, me == ((void *)0) || reader == ((void *)0) || virtualWriterGuid == ((void *)0) ||
                              !REDASkiplist_isInitialized(&reader->virtualWriterIndex),
                  return nullptr);
  *failReason_out = WRITERHISTORY_REASON_FAILURE;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&reader->virtualWriterIndex, &node, &found, virtualWriterGuid);
  if (found) {
    *failReason_out = WRITERHISTORY_REASON_OK;
    return static_cast<State *>(node->userData);
  }
  State *state = static_cast<State *>(REDAFastBufferPool_getBuffer(me->remoteReaderVirtualWriterPool));
  if (state == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "remote reader virtual writer");
    return nullptr;
  }
  std::memset(static_cast<void *>(state), 0, sizeof *state);
  state->virtualGuid = *virtualWriterGuid;
  int existed = 0;
  // The node goes in before the two interval lists exist, so each failure below has to take it out
  // again as well as return the buffer.
  if (REDASkiplist_assertNodeEA(&reader->virtualWriterIndex, &existed, state, 0, 0) == nullptr || existed) {
    REDAFastBufferPool_returnBuffer(me->remoteReaderVirtualWriterPool, state);
    WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "remote reader");
    return nullptr;
  }
  if (!REDASequenceNumberIntervalList_initialize(&state->ackedSnIntervalList, &me->snIntervalListDescription,
                                                 me->snIntervalPool, nullptr, 0)) {
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
    REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&reader->virtualWriterIndex, state);
    if (removed != nullptr) {
      REDASkiplist_freeNode(&reader->virtualWriterIndex, removed);
    }
    REDAFastBufferPool_returnBuffer(me->remoteReaderVirtualWriterPool, state);
    return nullptr;
  }
  if (!REDASequenceNumberIntervalList_initialize(&state->prefixAckSnIntervalList, &me->snIntervalListDescription,
                                                 me->snIntervalPool, nullptr, 0)) {
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "sequence number interval list");
    // Only the first list exists at this point and listsInitialized is still 0, so it is finalized
    // by hand.
    REDASequenceNumberIntervalList_finalize(&state->ackedSnIntervalList);
    REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&reader->virtualWriterIndex, state);
    if (removed != nullptr) {
      REDASkiplist_freeNode(&reader->virtualWriterIndex, removed);
    }
    REDAFastBufferPool_returnBuffer(me->remoteReaderVirtualWriterPool, state);
    return nullptr;
  }
  // Must be set before the virtual writer is asserted: if that fails, the removal function uses
  // this flag to know that both lists need finalizing.
  state->listsInitialized = 1;
  state->virtualWriter = WriterHistoryVirtualWriterList_assertVirtualWriter(me->virtualWriterList, failReason_out,
                                                                            nullptr, virtualWriterGuid, 0, 0, 0, 0, 0);
  if (state->virtualWriter == nullptr) {
    const int reason = *failReason_out;
    WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
    // virtualWriter is still null here, so the removal skips marking a writer dirty and just
    // undoes the lists, the node and the buffer.
    WriterHistoryRemoteReaderManager_removeRemoteReaderVirtualWriter(me, reader, state);
    *failReason_out = reason;
    return nullptr;
  }
  *failReason_out = WRITERHISTORY_REASON_OK;
  return state;
}

// Plain lookup that creates nothing. A reader without an initialized index gives null, the same
// answer as a virtual writer it has no state for, so callers need not test the kind of reader
// first.
State *WriterHistoryRemoteReaderManager_findRemoteReaderVirtualWriter(Manager *me, Reader *reader,
                                                                      const MIGRtpsGuid *virtualWriterGuid) {
  WHB_PRECONDITION("WriterHistoryRemoteReaderManager_findRemoteReaderVirtualWriter",
                  me == ((void *)0) || reader == ((void *)0) || virtualWriterGuid == ((void *)0), return nullptr);
  if (!REDASkiplist_isInitialized(&reader->virtualWriterIndex)) {
    return nullptr;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&reader->virtualWriterIndex, &node, &found, virtualWriterGuid);
  return found ? static_cast<State *>(node->userData) : nullptr;
}

// Also serves states whose setup stopped halfway, which is why the lists and the virtual writer
// are tested before use. It does not move firstChangedAppAckRemoteReader; removeRemoteReader does
// that for the whole reader.
void WriterHistoryRemoteReaderManager_removeRemoteReaderVirtualWriter(Manager *me, Reader *reader, State *state) {
  WHB_PRECONDITION("WriterHistoryRemoteReaderManager_removeRemoteReaderVirtualWriter",
                  me == ((void *)0) || reader == ((void *)0) || state == ((void *)0), return);
  if (state->listsInitialized) {
    REDASequenceNumberIntervalList_finalize(&state->ackedSnIntervalList);
    REDASequenceNumberIntervalList_finalize(&state->prefixAckSnIntervalList);
    state->listsInitialized = 0;
  }
  if (state->virtualWriter != nullptr) {
    // The intersection for that writer must be computed again without this reader.
    WriterHistoryVirtualWriterList_markAppAckDirty(me->virtualWriterList, state->virtualWriter);
  }
  // The node is found by the GUID inside the state, so it has to be removed before the buffer is
  // returned.
  REDASkiplistNode *removed = REDASkiplist_removeNodeEA(&reader->virtualWriterIndex, state);
  if (removed != nullptr) {
    REDASkiplist_freeNode(&reader->virtualWriterIndex, removed);
  }
  REDAFastBufferPool_returnBuffer(me->remoteReaderVirtualWriterPool, state);
}

// Takes in the acknowledgement of one virtual writer by one reader. It only records the new
// intervals and marks what changed; the intersection over all readers waits for updateAppAckState.
// With newlyAcked_out the caller also gets the numbers this reader had not acknowledged before, in
// a list that belongs to the manager and is overwritten by the next such call.
int WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(Manager *me,
                                                                   REDASequenceNumberIntervalList **newlyAcked_out,
                                                                   Reader *reader,
                                                                   const MIGRtpsGuid *remoteReaderVirtualGuid,
                                                                   MIGRtpsAppAckPerVirtualWriter *vwAppAck) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || (reader == ((void *)0) && remoteReaderVirtualGuid == ((void *)0)) ||
                              vwAppAck == ((void *)0),
                  return 0);
  if (newlyAcked_out != nullptr) {
    *newlyAcked_out = nullptr;
  }
  if (reader == nullptr) {
    reader = WriterHistoryRemoteReaderManager_findRemoteReader(me, remoteReaderVirtualGuid, 1);
    if (reader == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "remote reader");
      return 0;
    }
  }
  int reason = 0;
  State *state = WriterHistoryRemoteReaderManager_assertRemoteReaderVirtualWriter(me, &reason, reader,
                                                                                  &vwAppAck->virtualGuid);
  if (state == nullptr) {
    WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "remote reader virtual writer");
    // At the virtual writer limit the acknowledgement is dropped and the call still succeeds, with
    // the newly acknowledged list left null.
    return reason == WRITERHISTORY_REASON_LIMIT ? 1 : 0;
  }
  WriterHistoryVirtualWriterList_markAppAckDirty(me->virtualWriterList, state->virtualWriter);
  if (newlyAcked_out != nullptr) {
    REDASequenceNumberIntervalList_clear(&me->newlyAckedSnIntervalList);
    if (!assertAppAckIntervals(&me->receivedSnIntervalList, vwAppAck)) {
      WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "sequence number interval");
      return 0;
    }
    // Received minus held, worked out before the held list is overwritten below. Holding 1-5 and
    // receiving 1-8 gives 6-8 as newly acknowledged.
    if (!REDASequenceNumberIntervalList_substract(&me->newlyAckedSnIntervalList, &me->receivedSnIntervalList,
                                                  &state->ackedSnIntervalList)) {
      WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "substract sequence number interval list");
      return 0;
    }
    *newlyAcked_out = &me->newlyAckedSnIntervalList;
    // Nothing new: receiving 1-3 while holding 1-5 gives an empty difference. The caller gets the
    // empty list and the held intervals stay as they are.
    if (REDASequenceNumberIntervalList_getIntervalCount(&me->newlyAckedSnIntervalList) == 0) {
      return 1;
    }
  }
  if (!assertAppAckIntervals(&state->ackedSnIntervalList, vwAppAck)) {
    WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "sequence number interval");
    return 0;
  }
  // Tells refreshRemoteReaderInfo that the cached firstNonAppAckedSn of this state has to be
  // worked out again, while the mark below tells updateAppAckState where to start its walk.
  state->isChanged = 1;
  markFirstChanged(me, reader);
  return 1;
}

namespace {

// One step of the intersection walk for a target state; the first reader of a walk that starts at
// a predecessor uses that reader's stored prefix and leaves it as it is.
bool intersectStep(State *state, bool first, bool fromPrefix, const char *method) {
  VW *w = state->virtualWriter;
  const bool prefix = first && fromPrefix;
  if (!WriterHistoryBookkeeping_intersectStep(&w->appAckWorkSnIntervalList, &w->appAckScratchSnIntervalList,
                                              prefix ? &state->prefixAckSnIntervalList : &state->ackedSnIntervalList,
                                              first, method)) {
    return false;
  }
  // Stores the intersection up to and including this reader, so that a later walk can resume here.
  // Readers with 1-5, 3-9 and 4-7 get the prefixes 1-5, 3-5 and 4-5. If only the third changes,
  // the walk starts at the second with its stored 3-5 and does not need the first.
  if (!prefix && !WriterHistoryBookkeeping_copyList(&state->prefixAckSnIntervalList, w->appAckWorkSnIntervalList)) {
    WHB_FATAL(method, QEX_LOG_ANY_FAILURE_s, "merge sequence number interval");
    return false;
  }
  return true;
}

}  // namespace

// Recomputes which virtual numbers have been acknowledged by every AppAck reader, for one virtual
// writer when a GUID is given and for the dirty ones otherwise. The walk follows GUID order from
// the first changed reader or from its predecessor, whose stored prefix then stands for all
// readers before it. Returns 1 at once when no reader has changed.
int WriterHistoryRemoteReaderManager_updateAppAckState(Manager *me, const MIGRtpsGuid *virtualWriterGuid) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_updateAppAckState";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  if (me->firstChangedAppAckRemoteReader == nullptr) {
    return 1;
  }
  REDASkiplistNode *node = nullptr;
  bool fromPrefix = false;
  if (!WriterHistoryBookkeeping_findWalkStart(&me->appAckRemoteReaderList, me->firstChangedAppAckRemoteReader, &node,
                                              &fromPrefix)) {
    WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "find remote reader");
    return 0;
  }
  WriterHistoryVirtualWriterList *list = me->virtualWriterList;
  VW *single = nullptr;
  bool limitReached = false;
  // A state that cannot be made at the virtual writer limit ends the walk with success and leaves
  // the computation pending.
  auto assertState = [&](Reader *reader, const MIGRtpsGuid *guid) -> State * {
    int reason = 0;
    State *state = WriterHistoryRemoteReaderManager_assertRemoteReaderVirtualWriter(me, &reason, reader, guid);
    if (state == nullptr) {
      WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "remote reader virtual writer");
      limitReached = reason == WRITERHISTORY_REASON_LIMIT;
    }
    return state;
  };
  // The callback answers 1 to go on, 0 for a failure and -1 when the virtual writer limit was
  // reached; the last two end the walk.
  const int walked = WriterHistoryBookkeeping_walkFrom(&me->appAckRemoteReaderList, node, [&](void *record, bool first) {
    Reader *reader = static_cast<Reader *>(record);
    if (virtualWriterGuid != nullptr) {
      State *state = assertState(reader, virtualWriterGuid);
      if (state == nullptr) {
        return limitReached ? -1 : 0;
      }
      single = state->virtualWriter;
      return intersectStep(state, first, fromPrefix, METHOD) ? 1 : 0;
    }
    // Gives the reader a state for each dirty writer before any intersecting is done. A reader
    // that never acknowledged such a writer then contributes an empty list, which makes the
    // intersection empty; without a state it would be passed over and the samples would count as
    // acknowledged by everyone.
    if (!WriterHistoryBookkeeping_forEachDirtyWriter(&list->appAckDirtyList, &VW::isAppAckDirty, [&](VW *w) {
          return assertState(reader, &w->virtualGuid) != nullptr;
        })) {
      return limitReached ? -1 : 0;
    }
    return WriterHistoryBookkeeping_forEachRecord(&reader->virtualWriterIndex, [&](void *r) {
             State *state = static_cast<State *>(r);
             // Writers that are not dirty keep their earlier result, so their states are passed
             // over.
             return state->virtualWriter == nullptr || !state->virtualWriter->isAppAckDirty ||
                    intersectStep(state, first, fromPrefix, METHOD);
           })
               ? 1
               : 0;
  });
  // Leaves before the results are published. firstChangedAppAckRemoteReader keeps its value, so
  // the next call starts the same walk again.
  if (walked != 1) {
    return walked < 0 ? 1 : 0;
  }
  // Runs after the last reader, when each work list holds the intersection over all of them. Doing
  // it earlier would publish numbers that a later reader has not acknowledged.
  if (!WriterHistoryBookkeeping_finishWriters(virtualWriterGuid != nullptr, single, &list->appAckDirtyList,
                                              &VW::isAppAckDirty, [METHOD](VW *w) {
                                                return WriterHistoryBookkeeping_finishIntersection(
                                                    &w->appAckWorkSnIntervalList, &w->appAckedSnIntervalList,
                                                    w->newAppAckedSnIntervalList, METHOD);
                                              })) {
    return 0;
  }
  me->firstChangedAppAckRemoteReader = nullptr;
  return 1;
}

// Moves the reader's firstNonReclaimableSn forward, never back, and reports the interval this step
// covers. Going from 5 to 9 gives 5-8 with changed set to 1. A value of 5 or lower gives 5-4, an
// empty interval, with changed set to 0.
void WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState(Manager *me, int *changed_out,
                                                                         REDASequenceNumberListInterval *ackedInterval_out,
                                                                         const REDASequenceNumber *firstNonReclaimableSn,
                                                                         Reader *reader) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return);
  WHB_PRECONDITION(METHOD, firstNonReclaimableSn == ((void *)0), return);
  WHB_PRECONDITION(METHOD, reader == ((void *)0), return);
  // The lower end has to be taken before the field is advanced.
  if (ackedInterval_out != nullptr) {
    ackedInterval_out->firstSn = reader->firstNonReclaimableSn;
  }
  REDASequenceNumber last;
  if (REDASequenceNumber_compare(*firstNonReclaimableSn, reader->firstNonReclaimableSn) > 0) {
    reader->firstNonReclaimableSn = *firstNonReclaimableSn;
    if (changed_out != nullptr) {
      *changed_out = 1;
    }
    last = *firstNonReclaimableSn;
  } else {
    if (changed_out != nullptr) {
      *changed_out = 0;
    }
    last = reader->firstNonReclaimableSn;
  }
  // The position is the first number not yet covered, while the interval includes its last number,
  // hence one less.
  REDASequenceNumber_minusminus(&last);
  if (ackedInterval_out != nullptr) {
    ackedInterval_out->lastSn = last;
  }
}

namespace {

// The sequence number of the first sample of writer w after virtual number afterVirtualSn, read
// from the samples table; false when the query failed (the cached value then stands).
bool snFromDatabase(Manager *me, VW *w, const REDASequenceNumber &afterVirtualSn, REDASequenceNumber *sn,
                    const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The statement is bound to these two fields, so they must hold the values before it is
  // executed. All queries of the manager share them, which allows one query at a time.
  WriterHistoryBookkeeping_guidToParam(me->virtualGuidParamBuffer, &w->virtualGuid);
  me->virtualSnParamBuffer = REDASequenceNumber_toInt64(afterVirtualSn);
  SQLHSTMT stmt = me->getSnFromVirtualInfoStmt;
  SQLRETURN rc = cx->driver.SQLExecute(stmt);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 0, 1, method,
                                               "select sn")) {
    WHB_LOG(method, QEX_LOG_GET_FAILURE_s, "first non appack sequence number");
    // The cursor is closed on the failure path too, since ODBC refuses to execute a statement
    // again while its cursor is open.
    WriterHistoryBookkeeping_closeCursor(cx, stmt, 1, method, "select first non appack sequence number");
    return false;
  }
  const int fetched = WriterHistoryBookkeeping_fetch(cx, stmt, method, "first non appack sequence number");
  bool ok = fetched >= 0;
  if (fetched > 0) {
    *sn = REDASequenceNumber_fromInt64(me->snColumnBuffer);
  } else if (fetched == 0) {
    *sn = nextVirtualSnOf(me);
  }
  WriterHistoryBookkeeping_closeCursor(cx, stmt, 1, method, "select first non appack sequence number");
  return ok;
}

}  // namespace

// Sets the reader's firstNonAppAckedSn to the lowest such number over all virtual writers. Each
// state caches its own number, so the lookup is repeated only after a change. A failed query is
// logged and the cached number used instead; the call still returns 1.
int WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(Manager *me, Reader *reader,
                                                             const MIGRtpsGuid *readerVirtualGuid) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || (reader == ((void *)0) && readerVirtualGuid == ((void *)0)), return 0);
  if (reader == nullptr) {
    reader = WriterHistoryRemoteReaderManager_findRemoteReader(me, readerVirtualGuid, 0);
    if (reader == nullptr) {
      WHB_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "remote reader");
      return 0;
    }
  }
  REDASequenceNumber m = SN_MAX;
  WriterHistoryVirtualWriterList *list = me->virtualWriterList;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&list->virtualWriterInfos); n != nullptr; n = n->next) {
    VW *w = WriterHistoryVirtualWriter_fromInfoNode(n);
    const bool own = WriterHistoryBookkeeping_guidEquals(&w->virtualGuid, &me->virtualGuid);
    if (own && me->skipOwnVirtualWriter) {
      continue;
    }
    State *state = WriterHistoryRemoteReaderManager_findRemoteReaderVirtualWriter(me, reader, &w->virtualGuid);
    // The reader has no state for this writer, so no common position can be given. The zero ends
    // the search and makes the test at the end leave the reader's number as it is.
    if (state == nullptr) {
      m = {0, 0};
      break;
    }
    REDASequenceNumberListInterval *first = REDASequenceNumberIntervalList_getFirstInterval(&state->ackedSnIntervalList);
    // The cached number stands when the acknowledged intervals do not begin at 1, so that no
    // unbroken run from the start exists, or when neither the intervals nor the writer's arrival
    // count has changed since the last look.
    const bool cached = first == nullptr || REDASequenceNumber_compare(first->firstSn, REDASequenceNumber{0, 1}) > 0 ||
                        (!state->isChanged && state->appAckedOnArrivalCountSeen == w->appAckedOnArrivalCount);
    if (!cached) {
      // Only the first interval counts, because the reader needs the first gap. With 1-5 and 8-9
      // acknowledged the search starts after 5. If virtual number 6 has no row and 7 has sequence
      // number 12, the database query gives 12.
      REDASequenceNumber after = first->lastSn;
      REDASequenceNumber computed = after;
      REDASequenceNumber_plusplus(&computed);
      bool ok = true;
      if (own) {
        // Own samples carry virtual number = sequence number.
      } else if (me->connection == nullptr) {
        WriterHistoryVirtualSample *sample =
            WriterHistoryVirtualWriterList_findVirtualSample(list, w, 0, 0, &computed, nullptr);
        computed = sample != nullptr ? sample->sn : nextVirtualSnOf(me);
      } else {
        ok = snFromDatabase(me, w, after, &computed, METHOD);
      }
      if (ok) {
        state->firstNonAppAckedSn = computed;
        // Cleared only after a successful lookup; after a failed query the mark stays set and the
        // next refresh tries again.
        state->isChanged = 0;
      }
    }
    if (REDASequenceNumber_compare(state->firstNonAppAckedSn, m) < 0) {
      m = state->firstNonAppAckedSn;
    }
    state->appAckedOnArrivalCountSeen = w->appAckedOnArrivalCount;
  }
  // No writer was looked at, either because the list is empty or because the only one was the
  // manager's own. Nothing is outstanding, so the position is the next number to be written.
  if (REDASequenceNumber_compare(m, SN_MAX) == 0) {
    m = nextVirtualSnOf(me);
  }
  // Zero means unknown, either from a missing state or from a state that has no computed number
  // yet. The reader then keeps its earlier value.
  if (m.high != 0 || m.low != 0) {
    reader->firstNonAppAckedSn = m;
  }
  return 1;
}

// Prepares the query that snFromDatabase runs. The steps are chained, so the first failure ends
// them; a handle allocated by then stays in its field, and WriterHistoryRemoteReaderManager_delete
// drops it.
int WriterHistoryRemoteReaderManager_createGetSnFromVirtualInfoStatement(Manager *me) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_createGetSnFromVirtualInfoStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || me->connection == ((void *)0), return 0);
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  char sql[1024];
  // The first sample after the number, so the rows are ordered; without the order a database may
  // answer any later sample and the reader would never be lent the ones before it.
  const bool timesTen = cx->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  // The table suffix is formatted into the text because SQL takes no parameter in place of a table
  // name. The two forms differ only in how they limit the result to one row.
  const char *format = timesTen
                           ? "SELECT FIRST 1 sn FROM WS%s WHERE virtual_guid=? AND virtual_sn > ? ORDER BY virtual_sn"
                           : "SELECT sn FROM WS%s WHERE virtual_guid=? AND virtual_sn > ? ORDER BY virtual_sn LIMIT 1";
  // ODBC keeps the addresses given at binding and uses them at each execution and fetch, so the
  // parameters and the column are bound to fields of the manager, not to locals. The text buffer
  // may be local, since it is used up by the prepare.
  return WriterHistoryBookkeeping_allocateStatement(cx, cx->autocommitConnection, &me->getSnFromVirtualInfoStmt, sql,
                                                    METHOD, "string too long", format, me->tableSuffix) &&
         WriterHistoryBookkeeping_bindParameter(cx, me->getSnFromVirtualInfoStmt, 1, SQL_C_BINARY, SQL_BINARY,
                                                me->virtualGuidParamBuffer, 16, &me->virtualGuidParamLength, METHOD,
                                                "bind virtual_guid parameter") &&
         WriterHistoryBookkeeping_bindParameter(cx, me->getSnFromVirtualInfoStmt, 2, SQL_C_SBIGINT, SQL_BIGINT,
                                                &me->virtualSnParamBuffer, 0, nullptr, METHOD,
                                                "bind virtual_sn parameter") &&
         WriterHistoryBookkeeping_bindColumn(cx, me->getSnFromVirtualInfoStmt, 1, SQL_C_SBIGINT, &me->snColumnBuffer,
                                             0, nullptr, METHOD, "bind sn column") &&
         WriterHistoryOdbcPlugin_prepareWithRetry(cx, me->getSnFromVirtualInfoStmt, sql, cx->autocommitConnection,
                                                  METHOD);
}

// Starts an iteration over the AppAck readers in GUID order by placing the cursor on the top node,
// which stands before the first reader, and stepping once. The manager has a single cursor, so a
// second iteration started inside the first one takes it over.
Reader *WriterHistoryVirtualWriterList_getFirstAppAckRemoteReader(Manager *me) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_getFirstAppAckRemoteReader", me == ((void *)0), return nullptr);
  REDASkiplist_gotoTopNode(&me->appAckRemoteReaderList, &me->appAckRemoteReaderIterationNode);
  return WriterHistoryVirtualWriterList_getNextAppAckRemoteReader(me);
}

Reader *WriterHistoryVirtualWriterList_getNextAppAckRemoteReader(Manager *me) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_getNextAppAckRemoteReader", me == ((void *)0), return nullptr);
  // At the end the cursor becomes null, so further calls keep returning null until getFirst starts
  // again. The same test ends an iteration whose current reader was removed.
  if (me->appAckRemoteReaderIterationNode == nullptr ||
      !REDASkiplist_gotoNextNode(&me->appAckRemoteReaderList, &me->appAckRemoteReaderIterationNode)) {
    me->appAckRemoteReaderIterationNode = nullptr;
    return nullptr;
  }
  return readerOfNode(me->appAckRemoteReaderIterationNode);
}
