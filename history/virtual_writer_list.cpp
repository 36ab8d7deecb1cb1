/*
 * Keeps one record for each virtual writer GUID, with the range of its sample numbers and its
 * acknowledgement state, in a skiplist ordered by GUID. With in-memory state a record also holds
 * its samples in skiplists; with a database the samples are rows, and a SELECT reads back the
 * start of the range. Adding and removing samples keeps the range and the information list in
 * step. A removal that makes the start unknown puts the record on a stale list, which is worked
 * off before the next add or removal uses the range. Records come from pools and must leave every
 * list before they go back.
 */
#include "history/virtual_writer_list.h"

#include <cstddef>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "history/bookkeeping.h"
#include "rtps/primitives.h"
#include "platform/heap.h"

namespace {

using VWList = WriterHistoryVirtualWriterList;
using VW = WriterHistoryVirtualWriter;
using VSample = WriterHistoryVirtualSample;

// The comparators and the search keys below are built from the same offsets. If the two sides used
// different ones, a search would compare the wrong bytes.
constexpr size_t VW_KEY = offsetof(VW, virtualGuid);
constexpr size_t SAMPLE_KEY = offsetof(VSample, virtualSn);

int compareVirtualWriter(const void *a, const void *b) { return MIGRtpsGuid_compareAt<VW_KEY>(a, b); }
int compareVirtualSample(const void *a, const void *b) {
  return REDASequenceNumber_compareAt<SAMPLE_KEY>(a, b);
}

// The result stands for a record of which only the GUID may be read, so it is fit for a search
// with the matching comparator and nothing else.
const void *virtualWriterKey(const MIGRtpsGuid *guid) { return REDASkiplist_searchKey<VW_KEY>(guid); }
const void *virtualSampleKey(const REDASequenceNumber *sn) {
  return REDASkiplist_searchKey<SAMPLE_KEY>(sn);
}

// Gives the address of the pointer and not the pointer, so that one loop can create the lists and
// another can delete and clear them. The index must be 0 to 7 and is not checked; a further list
// means changing the array and both loops.
REDASequenceNumberIntervalList **intervalLists(VW *vw, int index) {
  REDASequenceNumberIntervalList **lists[8] = {
      &vw->appAckedSnIntervalList,     &vw->durAckSnIntervalList,     &vw->newAppAckedSnIntervalList,
      &vw->newDurAckSnIntervalList,    &vw->appAckWorkSnIntervalList, &vw->durAckWorkSnIntervalList,
      &vw->appAckScratchSnIntervalList, &vw->durAckScratchSnIntervalList};
  return lists[index];
}

// Null entries are skipped, which lets this run on a record whose creation stopped halfway, for
// instance after three of the eight lists.
void deleteIntervalLists(VW *vw) {
  for (int i = 0; i < 8; ++i) {
    REDASequenceNumberIntervalList **list = intervalLists(vw, i);
    if (*list != nullptr) {
      REDASequenceNumberIntervalList_delete(*list);
      *list = nullptr;
    }
  }
}

// A sample belongs to virtualSampleList; the two acknowledgement lists only refer to the same
// record. Its buffer is therefore returned during the walk of that one list, exactly once, after
// the other two lists are gone. With a database none of the three is initialized and nothing
// happens.
void finalizeSampleLists(VWList *me, VW *vw) {
  if (REDASkiplist_isInitialized(&vw->appAckSampleList)) {
    REDASkiplist_finalize(&vw->appAckSampleList);
  }
  if (REDASkiplist_isInitialized(&vw->durAckSampleList)) {
    REDASkiplist_finalize(&vw->durAckSampleList);
  }
  if (REDASkiplist_isInitialized(&vw->virtualSampleList)) {
    REDASkiplistNode *node = nullptr;
    // The top node is the place before the first sample and carries none itself, so the loop steps
    // forward before it reads userData.
    REDASkiplist_gotoTopNode(&vw->virtualSampleList, &node);
    while (REDASkiplist_gotoNextNode(&vw->virtualSampleList, &node)) {
      REDAFastBufferPool_returnBuffer(me->virtualSamplePool, node->userData);
    }
    REDASkiplist_finalize(&vw->virtualSampleList);
  }
}

void unlinkFromAll(VW *vw) {
  // These are the nodes embedded in the record: one for the stale list, two for the dirty lists
  // and one for the information list. A null inlineList means that the node is in no list.
  REDAInlineListNode *nodes[4] = {&vw->staleNode, &vw->appAckNode.node, &vw->durAckNode.node, &vw->info.node};
  for (REDAInlineListNode *node : nodes) {
    if (node->inlineList != nullptr) {
      REDAInlineList_removeNodeEA(node->inlineList, node);
    }
  }
}

bool isOwnGuid(const VWList *me, const MIGRtpsGuid *guid) {
  // The list's own GUID is treated apart in two ways: it has its own SELECT, and with accessScope
  // 2 its record is kept out of virtualWriterInfos.
  return WriterHistoryBookkeeping_guidEquals(guid, &me->virtualGuid);
}

// The sample list an iteration or a search works on.
REDASkiplist *chosenList(VW *vw, int useAppAckList, int useDurAckList) {
  // The application flag would win if both were set, but the public functions that take the flags
  // refuse that combination first.
  return useAppAckList ? &vw->appAckSampleList : (useDurAckList ? &vw->durAckSampleList : &vw->virtualSampleList);
}

// Moves the writer's sample iteration off a sample that is about to leave the list it walks.
void stepIterationOff(VW *vw, REDASkiplist *list, VSample *sample) {
  // Has to run while the node is still linked, since the step follows the node's own link. When
  // there is no next sample the position becomes null, which getNextVirtualSample reads as the
  // end.
  if (vw->iterationList == list && vw->iterationNode != nullptr && vw->iterationNode->userData == sample) {
    if (!REDASkiplist_gotoNextNode(list, &vw->iterationNode)) {
      vw->iterationNode = nullptr;
    }
  }
}

// A sample that is not in the list is no error, so callers can try each list without knowing where
// the sample is. The match is by virtual number, not by address. Only the list node is freed; the
// sample's buffer stays with the caller.
void removeSampleFrom(REDASkiplist *list, VSample *sample) {
  if (!REDASkiplist_isInitialized(list)) {
    return;
  }
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(list, sample);
  if (node != nullptr) {
    REDASkiplist_freeNode(list, node);
  }
}

SQLHSTMT statementFor(VWList *me, VW *vw) {
  // The own writer's statement reads MIN(sn) over the whole table and takes no parameter; the
  // other reads MIN(virtual_sn) for the GUID in the parameter buffer.
  return isOwnGuid(me, &vw->virtualGuid) ? me->selectOwnWriterInfoStmt : me->selectVirtualWriterInfoStmt;
}

}  // namespace

// The dirty list links the record through its embedded node and does not own it.
// removeVirtualWriter unlinks that node, so no entry outlives its record.
void WriterHistoryVirtualWriterList_markAppAckDirty(VWList *me, VW *vw) {
  vw->isAppAckDirty = 1;
  REDAInlineList_assertNodeToBackEA(&me->appAckDirtyList, &vw->appAckNode.node);
}

void WriterHistoryVirtualWriterList_markDurAckDirty(VWList *me, VW *vw) {
  vw->isDurAckDirty = 1;
  REDAInlineList_assertNodeToBackEA(&me->durAckDirtyList, &vw->durAckNode.node);
}

// Builds the list in stages on zeroed memory. Failures before the writer index exists are undone
// by hand; later ones go through WriterHistoryVirtualWriterList_delete, which frees what the flags
// and pointers show as made. Without in-memory state a connection and a table suffix are required.
// Returns null on failure.
VWList *WriterHistoryVirtualWriterList_new(int inMemoryState, int32_t accessScope, const MIGRtpsGuid *writerGuid,
                                           const MIGRtpsGuid *virtualGuid, const char *tableSuffix,
                                           int32_t sampleCountMaximal, int32_t sampleCountInitial,
                                           int32_t virtualWriterCountInitial, int32_t virtualWriterCountMaximal,
                                           WriterHistoryOdbcDatabaseConnection *connection, int supportsAppAck,
                                           int supportsRequiredSubscriptions) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_new";
  WHB_PRECONDITION(METHOD, writerGuid == nullptr || virtualGuid == nullptr, return nullptr);
  WHB_PRECONDITION(METHOD, !inMemoryState && (connection == nullptr || tableSuffix == nullptr), return nullptr);
  VWList *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct WriterHistoryVirtualWriterList") == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual writer list");
    return nullptr;
  }
  // The delete function depends on this: a pool, statement or flag that was not reached must read
  // as null or 0.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  if (!REDASkiplist_newDefaultAllocator(&me->virtualWriterListDescription, REDA_SKIPLIST_LEVEL_MAX, 2)) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual writer list description");
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  if (!REDASkiplist_init(&me->virtualWriterIndex, &me->virtualWriterListDescription, compareVirtualWriter, nullptr,
                         0, 0)) {
    WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, "virtual writer list");
    REDASkiplist_deleteDefaultAllocator(&me->virtualWriterListDescription);
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  // From here on the delete function can undo a failed creation, as it looks at this flag before
  // it touches the index and its description.
  me->virtualWriterIndexInitialized = 1;

  me->_inMemoryState = inMemoryState ? 1 : 0;
  me->accessScope = accessScope;
  me->virtualGuid = *virtualGuid;
  // Only the pointer is kept, so the caller's string must live as long as the list. The same holds
  // for the connection.
  me->tableSuffix = tableSuffix;
  me->_dbCx = connection;
  me->supportsAppAck = supportsAppAck ? 1 : 0;
  me->supportsRequiredSubscriptions = supportsRequiredSubscriptions ? 1 : 0;
  REDAInlineList_init(&me->virtualWriterInfos);
  REDAInlineListNode_init(&me->writerInfo.node);
  me->writerInfo.writerGuid = *writerGuid;
  // Points into this very structure, so the list must not be copied or moved in memory.
  me->writerInfo.virtualWriterInfoList = &me->virtualWriterInfos;
  me->writerInfo.virtualIterator = nullptr;
  REDAInlineList_init(&me->staleInfoList);
  REDAInlineList_init(&me->appAckDirtyList);
  REDAInlineList_init(&me->durAckDirtyList);
  // The length of the GUID parameter in bytes. It is bound by address, and the driver reads it at
  // each execution.
  me->virtualGuidParamLength = 16;

  me->virtualWriterPool = WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(VW)),
                                                           static_cast<int32_t>(alignof(VW)),
                                                           virtualWriterCountInitial, virtualWriterCountMaximal, 1);
  if (me->virtualWriterPool == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual writer pool");
    WriterHistoryVirtualWriterList_delete(me);
    return nullptr;
  }
  // Starting values for a database, where the sample limits are used undoubled and the interval
  // pool is sized by the number of writers. The in-memory branch replaces both.
  int32_t intervalLevelBasis = sampleCountMaximal;
  int32_t intervalPoolInitial = virtualWriterCountInitial;
  if (me->_inMemoryState) {
    // The limits are doubled without overflow: 100 becomes 200, while a maximum that is not
    // positive or lies above INT32_MAX / 2 becomes -1. An initial count below 1 becomes 1, and one
    // too large to double becomes INT32_MAX.
    int32_t maximal = sampleCountMaximal > 0 ? (sampleCountMaximal > INT32_MAX / 2 ? -1 : sampleCountMaximal * 2) : -1;
    int32_t initial = sampleCountInitial < 1 ? 1 : (sampleCountInitial > INT32_MAX / 2 ? INT32_MAX : sampleCountInitial * 2);
    intervalLevelBasis = maximal;
    intervalPoolInitial = initial;
    me->virtualSamplePool = WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(VSample)),
                                                             static_cast<int32_t>(alignof(VSample)), initial,
                                                             maximal, 1);
    if (me->virtualSamplePool == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual sample");
      WriterHistoryVirtualWriterList_delete(me);
      return nullptr;
    }
    // One description serves the sample lists of every writer, so it has to outlive them all.
    if (!REDASkiplist_newDefaultAllocator(&me->virtualSampleListDescription,
                                          static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(maximal)),
                                          initial)) {
      WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual sample list description");
      WriterHistoryVirtualWriterList_delete(me);
      return nullptr;
    }
    me->sampleListDescriptionCreated = 1;
  } else if (!WriterHistoryVirtualWriterList_createSelectVirtualWriterInfoStatement(me)) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "select virtual writer info statement");
    WriterHistoryVirtualWriterList_delete(me);
    return nullptr;
  }
  // Shared, like the description made next, by the eight interval lists of each writer record.
  me->snIntervalPool = WriterHistoryBookkeeping_newIntervalPool(intervalPoolInitial);
  if (me->snIntervalPool == nullptr) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "sequence number interval pool");
    WriterHistoryVirtualWriterList_delete(me);
    return nullptr;
  }
  if (!REDASkiplist_newDefaultAllocator(&me->snIntervalListDescription,
                                        static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(intervalLevelBasis)),
                                        2)) {
    WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "sn interval list description");
    WriterHistoryVirtualWriterList_delete(me);
    return nullptr;
  }
  me->intervalListDescriptionCreated = 1;
  return me;
}

// The order matters. The writers go first, because removing one gives its samples, intervals and
// record back to the pools and its list nodes back to the descriptions. Only then can descriptions
// and pools be deleted.
void WriterHistoryVirtualWriterList_delete(VWList *me) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_delete";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return);
  if (me->virtualWriterIndexInitialized) {
    // Each writer is removed by the ordinary function, which also takes it out of the inline
    // lists.
    WriterHistoryBookkeeping_removeAll(&me->virtualWriterIndex, [me](void *vw) {
      WriterHistoryVirtualWriterList_removeVirtualWriter(me, static_cast<VW *>(vw));
    });
    REDASkiplist_finalize(&me->virtualWriterIndex);
    REDASkiplist_deleteDefaultAllocator(&me->virtualWriterListDescription);
  }
  if (me->sampleListDescriptionCreated) {
    REDASkiplist_deleteDefaultAllocator(&me->virtualSampleListDescription);
  }
  if (me->intervalListDescriptionCreated) {
    REDASkiplist_deleteDefaultAllocator(&me->snIntervalListDescription);
  }
  if (me->virtualSamplePool != nullptr) {
    REDAFastBufferPool_delete(me->virtualSamplePool);
  }
  if (me->virtualWriterPool != nullptr) {
    REDAFastBufferPool_delete(me->virtualWriterPool);
  }
  if (me->snIntervalPool != nullptr) {
    REDAFastBufferPool_delete(me->snIntervalPool);
  }
  WriterHistoryBookkeeping_dropStatement(me->_dbCx, &me->selectVirtualWriterInfoStmt, METHOD);
  WriterHistoryBookkeeping_dropStatement(me->_dbCx, &me->selectOwnWriterInfoStmt, METHOD);
  // The node may be linked into a list kept elsewhere, which would be left pointing at freed
  // memory.
  if (me->writerInfo.node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(me->writerInfo.node.inlineList, &me->writerInfo.node);
  }
  QEXOsapiHeap_freeStructure(me);
}

// Finds the record for the GUID or creates it. For a record that exists the count and the four
// numbers are ignored and it is returned unchanged. A new one is entered in the index as the last
// step that can fail, so a search cannot meet a half-built record. alreadyExisted_out is written
// only on success.
VW *WriterHistoryVirtualWriterList_assertVirtualWriter(VWList *me, int *failReason_out, int *alreadyExisted_out,
                                                       const MIGRtpsGuid *virtualGuid, uint64_t sampleCount,
                                                       int64_t firstVirtualSn, int64_t lastVirtualSn, int64_t firstSn,
                                                       int64_t lastSn) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_assertVirtualWriter";
  int reasonStore = 0;
  // The reason always has a place to go, even when the caller passes none. It is set ahead of each
  // stage, so an early return carries the value that fits: precondition first, then general
  // failure.
  int *reason = failReason_out != nullptr ? failReason_out : &reasonStore;
  *reason = WRITERHISTORY_REASON_PRECONDITION;
  WHB_PRECONDITION(METHOD, me == ((void *)0) || virtualGuid == ((void *)0), return nullptr);
  *reason = WRITERHISTORY_REASON_FAILURE;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->virtualWriterIndex, &node, &found, virtualWriterKey(virtualGuid));
  if (found) {
    if (alreadyExisted_out != nullptr) {
      *alreadyExisted_out = 1;
    }
    *reason = WRITERHISTORY_REASON_OK;
    return static_cast<VW *>(node->userData);
  }
  VW *vw = static_cast<VW *>(REDAFastBufferPool_getBuffer(me->virtualWriterPool));
  if (vw == nullptr) {
    // An empty pool gets its own reason, so a caller can tell a reached limit from a failure.
    WHB_LOG(METHOD, QEX_LOG_ANY_s, "exceeded max virtual writers");
    *reason = WRITERHISTORY_REASON_LIMIT;
    return nullptr;
  }
  // Pool buffers are used again, so old contents must go: the cleanup below takes a null interval
  // list or a zeroed sample list to mean one that was not created.
  std::memset(static_cast<void *>(vw), 0, sizeof *vw);
  REDAInlineListNode_init(&vw->staleNode);
  REDAInlineListNode_init(&vw->appAckNode.node);
  // The node does not stand at the start of the record, so the owner pointer is the way back from
  // a dirty list entry to its writer.
  vw->appAckNode.owner = vw;
  REDAInlineListNode_init(&vw->durAckNode.node);
  vw->durAckNode.owner = vw;
  vw->virtualGuid = *virtualGuid;
  bool ok = true;
  if (me->_inMemoryState) {
    struct {
      REDASkiplist *list;
      const char *text;
    } lists[3] = {{&vw->virtualSampleList, "sample list"},
                  {&vw->appAckSampleList, "app ack sample list"},
                  {&vw->durAckSampleList, "dur ack sample list"}};
    // After the first failure ok stays false and the remaining steps are skipped, which leaves one
    // place for the cleanup.
    for (auto &l : lists) {
      if (ok && !REDASkiplist_init(l.list, &me->virtualSampleListDescription, compareVirtualSample, nullptr, 0, 0)) {
        WHB_FATAL(METHOD, QEX_LOG_INIT_FAILURE_s, l.text);
        ok = false;
      }
    }
    vw->iterationList = &vw->virtualSampleList;
  }
  REDAInlineListNode_init(&vw->info.node);
  vw->info.virtualGuid = *virtualGuid;
  vw->sampleCount = sampleCount;
  WriterHistoryVirtualWriter_firstVirtualSn(vw) = REDASequenceNumber_fromInt64(firstVirtualSn);
  WriterHistoryVirtualWriter_lastVirtualSn(vw) = REDASequenceNumber_fromInt64(lastVirtualSn);
  // With a database the firstSn argument is ignored and the number starts at 1.
  WriterHistoryVirtualWriter_firstSn(vw) = me->_inMemoryState ? REDASequenceNumber_fromInt64(firstSn)
                                                              : REDASequenceNumber{0, 1};
  WriterHistoryVirtualWriter_lastSn(vw) = REDASequenceNumber_fromInt64(lastSn);
  for (int i = 0; ok && i < 8; ++i) {
    *intervalLists(vw, i) =
        REDASequenceNumberIntervalList_new(&me->snIntervalListDescription, me->snIntervalPool, nullptr, 0);
    if (*intervalLists(vw, i) == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_CREATION_FAILURE_s, "sequence number interval list");
      ok = false;
    }
  }
  if (ok) {
    int existed = 0;
    // The search above found no such GUID, so an existing entry here counts as a failure.
    REDASkiplistNode *inserted = REDASkiplist_assertNodeEA(&me->virtualWriterIndex, &existed, vw, 0, 0);
    if (inserted == nullptr || existed) {
      WHB_FATAL(METHOD, QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
      ok = false;
    }
  }
  if (!ok) {
    // At this point the record has not been put in any inline list, so giving back its own lists
    // and then its buffer is enough.
    finalizeSampleLists(me, vw);
    deleteIntervalLists(vw);
    REDAFastBufferPool_returnBuffer(me->virtualWriterPool, vw);
    return nullptr;
  }
  // A writer that starts with samples is announced at once; one created with a count of 0 waits
  // for its first addVirtualSample. The own writer stays out of the information list when
  // accessScope is 2.
  if (sampleCount > 0) {
    vw->infoOwner = vw;
    if (!(me->accessScope == 2 && isOwnGuid(me, virtualGuid))) {
      REDAInlineList_addNodeToBackEA(&me->virtualWriterInfos, &vw->info.node);
    }
  }
  if (isOwnGuid(me, virtualGuid)) {
    // Kept as a shortcut for isSampleDurAck, which reads durAckSn from this record.
    // removeVirtualWriter clears it.
    me->ownVirtualWriter = vw;
  }
  if (alreadyExisted_out != nullptr) {
    *alreadyExisted_out = 0;
  }
  *reason = WRITERHISTORY_REASON_OK;
  return vw;
}

// Does not create anything, unlike the assert function: an unknown GUID gives null.
VW *WriterHistoryVirtualWriterList_findVirtualWriter(VWList *me, const MIGRtpsGuid *virtualGuid) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_findVirtualWriter", me == ((void *)0) || virtualGuid == ((void *)0),
                  return nullptr);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->virtualWriterIndex, &node, &found, virtualWriterKey(virtualGuid));
  return found ? static_cast<VW *>(node->userData) : nullptr;
}

// Also gives back samples that are still listed. The record returns to the pool, so vw must not be
// used afterwards.
void WriterHistoryVirtualWriterList_removeVirtualWriter(VWList *me, VW *vw) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_removeVirtualWriter",
                  me == ((void *)0) || vw == ((void *)0), return);
  finalizeSampleLists(me, vw);
  deleteIntervalLists(vw);
  // Normally in no list but the information list by now; unlinking from every list keeps none of
  // them pointing at a record that goes back to the pool.
  unlinkFromAll(vw);
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->virtualWriterIndex, vw);
  if (node != nullptr) {
    // A running iteration over the writers would otherwise step from a freed node. Clearing the
    // position ends that iteration; it does not move on to the next writer.
    if (me->virtualWriterIterationNode == node) {
      me->virtualWriterIterationNode = nullptr;
    }
    REDASkiplist_freeNode(&me->virtualWriterIndex, node);
  }
  if (me->ownVirtualWriter == vw) {
    me->ownVirtualWriter = nullptr;
  }
  REDAFastBufferPool_returnBuffer(me->virtualWriterPool, vw);
}

// The position is stored in the list itself, so only one walk over the writers can run at a time
// and a nested one would disturb the outer.
VW *WriterHistoryVirtualWriterList_getFirstVirtualWriter(VWList *me) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_getFirstVirtualWriter", me == ((void *)0), return nullptr);
  REDASkiplist_gotoTopNode(&me->virtualWriterIndex, &me->virtualWriterIterationNode);
  return WriterHistoryVirtualWriterList_getNextVirtualWriter(me);
}

VW *WriterHistoryVirtualWriterList_getNextVirtualWriter(VWList *me) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_getNextVirtualWriter", me == ((void *)0), return nullptr);
  // Once the end is reached the position stays null, and further calls keep giving null until
  // getFirstVirtualWriter starts again.
  if (me->virtualWriterIterationNode == nullptr ||
      !REDASkiplist_gotoNextNode(&me->virtualWriterIndex, &me->virtualWriterIterationNode)) {
    me->virtualWriterIterationNode = nullptr;
    return nullptr;
  }
  return static_cast<VW *>(me->virtualWriterIterationNode->userData);
}

// Creates the writer when needed, records the sample in memory mode, then extends the writer's
// range. Returns 1, or 0 with everything undone, including a writer created by this call. Samples
// of one writer have to arrive in ascending order, because the end of the range is overwritten
// without a comparison.
int WriterHistoryVirtualWriterList_addVirtualSample(VWList *me, VSample **virtualSample_out,
                                                    const REDASequenceNumber *sn, const REDASequenceNumber *virtualSn,
                                                    const MIGRtpsGuid *virtualGuid, int isAppAcked, int isDurAcked,
                                                    void *userData) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_addVirtualSample";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || sn == ((void *)0) || virtualSn == ((void *)0) ||
                              virtualGuid == ((void *)0),
                  return 0);
  if (virtualSample_out != nullptr) {
    *virtualSample_out = nullptr;
  }
  int reason = 0;
  int existed = 0;
  VW *vw = WriterHistoryVirtualWriterList_assertVirtualWriter(me, &reason, &existed, virtualGuid, 0, 0, 0, 0, 0);
  if (vw == nullptr) {
    WHB_LOG_REASON(reason, METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
    return 0;
  }
  if (me->_inMemoryState) {
    VSample *sample = static_cast<VSample *>(REDAFastBufferPool_getBuffer(me->virtualSamplePool));
    if (sample == nullptr) {
      WHB_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "new virtual sample");
    } else {
      sample->sn = *sn;
      sample->virtualSn = *virtualSn;
      sample->virtualWriter = vw;
      sample->userData = userData;
      // A null entry means that the sample is already acknowledged in that way and does not wait
      // in that list. With isAppAcked 1 and isDurAcked 0 it enters the first and the third.
      REDASkiplist *lists[3] = {&vw->virtualSampleList, isAppAcked ? nullptr : &vw->appAckSampleList,
                                isDurAcked ? nullptr : &vw->durAckSampleList};
      int entered = 0;
      for (; entered < 3; ++entered) {
        if (lists[entered] == nullptr) {
          continue;
        }
        int dup = 0;
        REDASkiplistNode *node = REDASkiplist_assertNodeEA(lists[entered], &dup, sample, 0, 0);
        // On a break, entered is the index of the list that refused the sample. A duplicate in the
        // first list leaves 0, so nothing is taken out again.
        if (node == nullptr || dup) {
          break;
        }
      }
      if (entered == 3) {
        if (virtualSample_out != nullptr) {
          *virtualSample_out = sample;
        }
      } else {
        WHB_LOG(METHOD, QEX_LOG_ASSERT_FAILURE_s, "virtual sample");
        // Only the lists this sample entered hold it (a duplicate number belongs to another record).
        for (int i = 0; i < entered; ++i) {
          // Removal goes by number, so reaching into the list that reported a duplicate would take
          // out the other sample's entry.
          if (lists[i] != nullptr) {
            removeSampleFrom(lists[i], sample);
          }
        }
        REDAFastBufferPool_returnBuffer(me->virtualSamplePool, sample);
        sample = nullptr;
      }
    }
    if (sample == nullptr) {
      // A writer that was there before keeps its place; one made for this sample alone would stay
      // behind empty.
      if (!existed) {
        WriterHistoryVirtualWriterList_removeVirtualWriter(me, vw);
      }
      return 0;
    }
  }
  // Must come before the count is read. A stale record for which the SELECT finds no rows is set
  // to 0 samples, and this sample then starts a new range.
  WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(me);
  if (vw->sampleCount == 0) {
    WriterHistoryVirtualWriter_firstVirtualSn(vw) = *virtualSn;
    if (me->_inMemoryState) {
      WriterHistoryVirtualWriter_firstSn(vw) = *sn;
    }
    vw->infoOwner = vw;
    // The node is asserted and not simply added, because with accessScope 2 an emptied writer
    // stays in the information list.
    if (!(me->accessScope == 2 && isOwnGuid(me, virtualGuid))) {
      REDAInlineList_assertNodeToBackEA(&me->virtualWriterInfos, &vw->info.node);
    }
  }
  WriterHistoryVirtualWriter_lastVirtualSn(vw) = *virtualSn;
  WriterHistoryVirtualWriter_lastSn(vw) = *sn;
  vw->sampleCount += 1;
  return 1;
}

// Takes either the sample record or a GUID with a virtual number; when the record is given, the
// other two are not read. Updates the count and the range, and may remove the writer itself, so a
// caller must look the writer up again afterwards. Returns 0 when the sample cannot be found.
int WriterHistoryVirtualWriterList_removeVirtualSample(VWList *me, const MIGRtpsGuid *virtualGuid,
                                                       const REDASequenceNumber *virtualSn, VSample *virtualSample) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_removeVirtualSample";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  WHB_PRECONDITION(METHOD, virtualSample == ((void *)0) && (virtualGuid == ((void *)0) || virtualSn == ((void *)0)),
                  return 0);
  VW *vw = nullptr;
  REDASequenceNumber removedVirtualSn;
  if (virtualSample == nullptr) {
    int reason = 0;
    vw = WriterHistoryVirtualWriterList_assertVirtualWriter(me, &reason, nullptr, virtualGuid, 0, 0, 0, 0, 0);
    if (vw == nullptr) {
      WHB_LOG_REASON(reason, METHOD, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
      return 0;
    }
    if (me->_inMemoryState) {
      int found = 0;
      // The search can give a sample without an exact match, so found is tested as well. It also
      // moves the writer's iteration to the match, and stepIterationOff then takes it off again.
      virtualSample = WriterHistoryVirtualWriterList_findVirtualSample(me, vw, 0, 0, virtualSn, &found);
      if (virtualSample == nullptr || !found) {
        WHB_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "virtual sample not found");
        return 0;
      }
    }
    removedVirtualSn = *virtualSn;
  } else {
    vw = virtualSample->virtualWriter;
    // Copied now because the record goes back to the pool before the number is compared further
    // down.
    removedVirtualSn = virtualSample->virtualSn;
  }
  if (me->_inMemoryState) {
    // Passing the list being walked covers all three cases, whichever list the iteration is on.
    stepIterationOff(vw, vw->iterationList, virtualSample);
    removeSampleFrom(&vw->appAckSampleList, virtualSample);
    removeSampleFrom(&vw->durAckSampleList, virtualSample);
    removeSampleFrom(&vw->virtualSampleList, virtualSample);
    // Only after the sample has left all three lists, or a node would point at a buffer that may
    // be handed out again.
    REDAFastBufferPool_returnBuffer(me->virtualSamplePool, virtualSample);
  }
  WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(me);
  // The refresh may have just set the count to 0, and the guard keeps it from going below zero.
  if (vw->sampleCount > 0) {
    vw->sampleCount -= 1;
  }
  if (vw->sampleCount == 0) {
    bool removable = true;
    // The own writer with accessScope 2 is not in the information list, so there is nothing to ask
    // and it counts as removable.
    if (!(me->accessScope == 2 && isOwnGuid(me, &vw->virtualGuid))) {
      int removed = 0;
      WriterHistoryVirtualWriterList_removeMigVirtualWriterInfo(me, &removed, vw);
      // Stays 0 for other writers with accessScope 2: they remain announced with an empty range,
      // and their numbers must not be cleared below.
      removable = removed != 0;
    }
    // An empty writer has no first number left to read back.
    if (vw->staleNode.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(&me->staleInfoList, &vw->staleNode);
    }
    if (removable) {
      WriterHistoryVirtualWriter_firstVirtualSn(vw) = {0, 0};
      WriterHistoryVirtualWriter_lastVirtualSn(vw) = {0, 0};
      WriterHistoryVirtualWriter_firstSn(vw) = {0, 0};
      WriterHistoryVirtualWriter_lastSn(vw) = {0, 0};
      // With either kind of acknowledgement in use the record is kept without samples, because its
      // interval lists still answer whether a number was acknowledged.
      if (!me->supportsAppAck && !me->supportsRequiredSubscriptions) {
        WriterHistoryVirtualWriterList_removeVirtualWriter(me, vw);
      }
    }
    return 1;
  }
  if (!me->_inMemoryState) {
    // Only losing the first sample makes the range uncertain. With a range of 5 to 9, removing 7
    // changes nothing here, while removing 5 marks the start unknown and leaves the SELECT to the
    // next refresh.
    if (REDASequenceNumber_compare(removedVirtualSn, WriterHistoryVirtualWriter_firstVirtualSn(vw)) == 0) {
      WriterHistoryVirtualWriter_firstVirtualSn(vw) = SN_UNKNOWN;
      REDAInlineList_assertNodeToBackEA(&me->staleInfoList, &vw->staleNode);
    }
    return 1;
  }
  // In memory both ends are read again from the ordered list. Taking 5 out of 5, 6, 8 gives the
  // range 6 to 8; taking 8 out gives 5 to 6.
  REDASkiplistNode *node = nullptr;
  if (!REDASkiplist_gotoLastNode(&vw->virtualSampleList, &node)) {
    WHB_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "last sample");
    return 0;
  }
  const VSample *last = static_cast<const VSample *>(node->userData);
  WriterHistoryVirtualWriter_lastVirtualSn(vw) = last->virtualSn;
  WriterHistoryVirtualWriter_lastSn(vw) = last->sn;
  REDASkiplist_gotoTopNode(&vw->virtualSampleList, &node);
  if (!REDASkiplist_gotoNextNode(&vw->virtualSampleList, &node)) {
    WHB_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "first sample");
    return 0;
  }
  const VSample *first = static_cast<const VSample *>(node->userData);
  WriterHistoryVirtualWriter_firstVirtualSn(vw) = first->virtualSn;
  WriterHistoryVirtualWriter_firstSn(vw) = first->sn;
  return 1;
}

namespace {

// Takes the sample off the list of those waiting for one kind of acknowledgement. The record
// itself stays in virtualSampleList with its buffer until removeVirtualSample. Works with
// in-memory state only.
void ackVirtualSample(VWList *me, VW *vw, VSample *sample, REDASkiplist *list, const char *method) {
  WHB_PRECONDITION(method, me == ((void *)0) || vw == ((void *)0) || sample == ((void *)0) || !me->_inMemoryState,
                  return);
  stepIterationOff(vw, list, sample);
  removeSampleFrom(list, sample);
}

}  // namespace

void WriterHistoryVirtualWriterList_appAckVirtualSample(VWList *me, VW *vw, VSample *sample) {
  // The argument is evaluated before the callee's null check, so the member's address must not be
  // formed from a null writer.
  ackVirtualSample(me, vw, sample, vw == nullptr ? nullptr : &vw->appAckSampleList,
                   "WriterHistoryVirtualWriterList_appAckVirtualSample");
}

void WriterHistoryVirtualWriterList_durAckVirtualSample(VWList *me, VW *vw, VSample *sample) {
  // Logged under the name of the application-acknowledgement operation, as that one is shared.
  ackVirtualSample(me, vw, sample, vw == nullptr ? nullptr : &vw->durAckSampleList,
                   "WriterHistoryVirtualWriterList_appAckVirtualSample");
}

// Returns the sample the search stops at, which need not have the number asked for; found_out
// tells whether it does. The call also sets the writer's iteration, so getNextVirtualSample goes
// on from that place and an iteration already running is lost.
VSample *WriterHistoryVirtualWriterList_findVirtualSample(VWList *me, VW *vw, int useAppAckList, int useDurAckList,
                                                          const REDASequenceNumber *sn, int *found_out) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_findVirtualSample";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || vw == ((void *)0) || sn == ((void *)0) || !me->_inMemoryState,
                  return nullptr);
  WHB_PRECONDITION(METHOD, useAppAckList && useDurAckList, return nullptr);
  if (found_out != nullptr) {
    *found_out = 0;
  }
  REDASkiplist *list = chosenList(vw, useAppAckList, useDurAckList);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(list, &node, &found, virtualSampleKey(sn));
  vw->iterationList = list;
  // Stored even when null, which ends the iteration.
  vw->iterationNode = node;
  if (node == nullptr) {
    return nullptr;
  }
  if (found_out != nullptr) {
    *found_out = found;
  }
  return static_cast<VSample *>(node->userData);
}

// Starts an iteration over all samples or over those still waiting for one kind of
// acknowledgement. The list and the position are kept in the writer record, so a writer has one
// iteration at a time. Returns null for an empty list.
VSample *WriterHistoryVirtualWriterList_getFirstVirtualSample(VWList *me, VW *vw, int useAppAckList,
                                                              int useDurAckList) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_getFirstVirtualSample";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || vw == ((void *)0) || !me->_inMemoryState, return nullptr);
  WHB_PRECONDITION(METHOD, useAppAckList && useDurAckList, return nullptr);
  vw->iterationList = chosenList(vw, useAppAckList, useDurAckList);
  REDASkiplist_gotoTopNode(vw->iterationList, &vw->iterationNode);
  if (!REDASkiplist_gotoNextNode(vw->iterationList, &vw->iterationNode)) {
    vw->iterationNode = nullptr;
    return nullptr;
  }
  return static_cast<VSample *>(vw->iterationNode->userData);
}

// Continues in the list chosen by the last getFirstVirtualSample or findVirtualSample on this
// writer. After the end it keeps returning null.
VSample *WriterHistoryVirtualWriterList_getNextVirtualSample(VWList *me, VW *vw) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_getNextVirtualSample";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || vw == ((void *)0) || !me->_inMemoryState, return nullptr);
  if (vw->iterationNode == nullptr || !REDASkiplist_gotoNextNode(vw->iterationList, &vw->iterationNode)) {
    vw->iterationNode = nullptr;
    return nullptr;
  }
  return static_cast<VSample *>(vw->iterationNode->userData);
}

namespace {

// The writer of a query, asserted from its GUID when not given; null after the log when it cannot be.
VW *queryWriter(VWList *me, VW *vw, const MIGRtpsGuid *guid, const char *method) {
  if (vw != nullptr) {
    return vw;
  }
  int reason = 0;
  // Asserting and not just finding means that a question about an unknown GUID leaves a new record
  // without samples behind.
  vw = WriterHistoryVirtualWriterList_assertVirtualWriter(me, &reason, nullptr, guid, 0, 0, 0, 0, 0);
  if (vw == nullptr) {
    WHB_LOG_REASON(reason, method, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
  }
  return vw;
}

}  // namespace

// A writer whose records cannot be made has acknowledged nothing: answering "acknowledged" would
// let the history reclaim a sample that its readers and subscriptions never saw.
int WriterHistoryVirtualWriterList_isSampleAppAck(VWList *me, VW *vw, const MIGRtpsGuid *virtualGuid,
                                                  const REDASequenceNumber *sn) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_isSampleAppAck";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || sn == ((void *)0) || (vw == ((void *)0) && virtualGuid == ((void *)0)),
                  return 0);
  vw = queryWriter(me, vw, virtualGuid, METHOD);
  if (vw == nullptr) {
    return 0;
  }
  // Only appAckedSnIntervalList counts; numbers held in the new, work or scratch lists do not make
  // a sample acknowledged.
  return REDASequenceNumberInterval_containsSequenceNumber(vw->appAckedSnIntervalList, sn) ? 1 : 0;
}

int WriterHistoryVirtualWriterList_isSampleDurAck(VWList *me, VW *vw, const MIGRtpsGuid *virtualGuid,
                                                  const REDASequenceNumber *virtualSn, const REDASequenceNumber *sn) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_isSampleDurAck";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || virtualSn == ((void *)0) || sn == ((void *)0) ||
                              (vw == ((void *)0) && virtualGuid == ((void *)0)),
                  return 0);
  vw = queryWriter(me, vw, virtualGuid, METHOD);
  if (vw == nullptr) {
    return 0;
  }
  // There are two ways to be durably acknowledged. The virtual number may lie in the writer's own
  // intervals; failing that, sn may be at or below the own writer's durAckSn. With durAckSn 10, sn
  // 8 is acknowledged and sn 11 is not. Without an own writer the second way does not apply.
  if (REDASequenceNumberInterval_containsSequenceNumber(vw->durAckSnIntervalList, virtualSn)) {
    return 1;
  }
  return me->ownVirtualWriter != nullptr &&
         REDASequenceNumber_compare(*sn, me->ownVirtualWriter->durAckSn) <= 0;
}

// Marks every announced writer for a new SELECT without running one; the next refresh does that.
// It matters only with a database, since the refresh returns at once for in-memory state.
void WriterHistoryVirtualWriterList_invalidateWriterInfo(VWList *me) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_invalidateWriterInfo", me == ((void *)0), return);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&me->virtualWriterInfos); node != nullptr;
       node = node->next) {
    // The stale list uses a different node of the record, so linking it does not disturb the walk
    // along the information nodes.
    VW *vw = WriterHistoryVirtualWriter_fromInfoNode(node);
    REDAInlineList_assertNodeToBackEA(&me->staleInfoList, &vw->staleNode);
  }
}

// Reads the first number of each stale writer from the database. Every pass takes the head off the
// stale list whatever the outcome, so the loop ends even when statements fail.
void WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(VWList *me) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_refreshVirtualWriterInfo";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return);
  if (me->_inMemoryState) {
    return;
  }
  WriterHistoryOdbcDatabaseConnection *cx = me->_dbCx;
  REDAInlineListNode *node = nullptr;
  while ((node = REDAInlineList_getFirst(&me->staleInfoList)) != nullptr) {
    VW *vw = reinterpret_cast<VW *>(node);  // the stale node is the record's first member
    // The buffer was bound when the statement was prepared, so filling it sets the parameter for
    // the next execution. The own writer's statement has none and ignores it.
    WriterHistoryBookkeeping_guidToParam(me->virtualGuidParamBuffer, &vw->virtualGuid);
    SQLHSTMT stmt = statementFor(me, vw);
    if (!WriterHistoryBookkeeping_execute(cx, stmt, METHOD, "select virtual writer info")) {
      // When the statement fails the writer is treated as having no samples, as it is when no
      // minimum comes back.
      WriterHistoryVirtualWriterList_removeMigVirtualWriterInfo(me, nullptr, vw);
      vw->sampleCount = 0;
    } else {
      // Cleared because a driver leaves the buffer alone for a NULL column, and the minimum of the
      // previous writer would still be there.
      me->minSnColumnBuffer = 0;
      SQLRETURN rc = cx->driver.SQLFetch(stmt);
      int ok = WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 1, 1,
                                                       METHOD, "fetch virtual writer info");
      // MIN over no rows still yields one row, with NULL in it, so the indicator and not a missing
      // row shows that the writer is empty. Each statement has its own indicator, which must be
      // the one read.
      SQLLEN indicator = stmt == me->selectOwnWriterInfoStmt ? me->minSnIndicator : me->minVirtualSnIndicator;
      if (ok && rc == SQL_SUCCESS && indicator != SQL_NULL_DATA && me->minSnColumnBuffer != 0) {
        WriterHistoryVirtualWriter_firstVirtualSn(vw) = REDASequenceNumber_fromInt64(me->minSnColumnBuffer);
      } else {
        WriterHistoryVirtualWriterList_removeMigVirtualWriterInfo(me, nullptr, vw);
        vw->sampleCount = 0;
      }
    }
    // Closed on every path, since ODBC refuses to execute a statement again while its cursor is
    // open.
    WriterHistoryBookkeeping_closeCursor(cx, stmt, 1, METHOD, "select virtual writer info");
    REDAInlineList_removeNodeEA(&me->staleInfoList, &vw->staleNode);
  }
}

// Withdraws an emptied writer from the information list. removed_out becomes 1 only when the node
// was really unlinked; it is 0 when the writer was not listed or has to stay.
void WriterHistoryVirtualWriterList_removeMigVirtualWriterInfo(VWList *me, int *removed_out, VW *vw) {
  WHB_PRECONDITION("WriterHistoryVirtualWriterList_removeMigVirtualWriterInfo", me == ((void *)0) || vw == ((void *)0),
                  return);
  if (removed_out != nullptr) {
    *removed_out = 0;
  }
  if (!REDAInlineList_isNodeInList(&me->virtualWriterInfos, &vw->info.node)) {
    return;
  }
  // Here the writer stays listed and its range is made empty by placing the start just after the
  // end: with a last number of 9 the first becomes 10. This is done for both kinds of numbers.
  if (me->accessScope == 2) {
    REDASequenceNumber firstSn = WriterHistoryVirtualWriter_lastSn(vw);
    REDASequenceNumber_plusplus(&firstSn);
    WriterHistoryVirtualWriter_firstSn(vw) = firstSn;
    REDASequenceNumber firstVirtualSn = WriterHistoryVirtualWriter_lastVirtualSn(vw);
    REDASequenceNumber_plusplus(&firstVirtualSn);
    WriterHistoryVirtualWriter_firstVirtualSn(vw) = firstVirtualSn;
    return;
  }
  REDAInlineList_removeNodeEA(&me->virtualWriterInfos, &vw->info.node);
  if (removed_out != nullptr) {
    *removed_out = 1;
  }
}

// Prepares the two statements used by the refresh. Their parameter and columns are bound to fields
// of the list, and the driver keeps those addresses, so the list must stay where it is while the
// statements exist.
int WriterHistoryVirtualWriterList_createSelectVirtualWriterInfoStatement(VWList *me) {
  const char *const METHOD = "WriterHistoryVirtualWriterList_createSelectVirtualWriterInfoStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || me->_dbCx == ((void *)0) || me->tableSuffix == ((void *)0), return 0);
  WriterHistoryOdbcDatabaseConnection *cx = me->_dbCx;
  char sql[1024];
  // The chain stops at the first step that fails. A statement already allocated stays in its
  // field, and the delete function drops it.
  if (!WriterHistoryBookkeeping_allocateStatement(cx, cx->autocommitConnection, &me->selectVirtualWriterInfoStmt, sql,
                                                  METHOD, "sql string too long",
                                                  "SELECT COUNT(*), MIN(virtual_sn) FROM WS%s WHERE virtual_guid=?",
                                                  me->tableSuffix) ||
      !WriterHistoryBookkeeping_bindParameter(cx, me->selectVirtualWriterInfoStmt, 1, SQL_C_BINARY, SQL_BINARY,
                                              me->virtualGuidParamBuffer, 16, &me->virtualGuidParamLength, METHOD,
                                              "bind virtual_guid parameter") ||
      !WriterHistoryBookkeeping_bindColumn(cx, me->selectVirtualWriterInfoStmt, 1, SQL_C_SBIGINT,
                                           &me->countColumnBuffer, 0, nullptr, METHOD, "bind sampleCount column") ||
      !WriterHistoryBookkeeping_bindColumn(cx, me->selectVirtualWriterInfoStmt, 2, SQL_C_SBIGINT,
                                           &me->minSnColumnBuffer, 0, &me->minVirtualSnIndicator, METHOD,
                                           "bind MIN(virtual_sn) column") ||
      !WriterHistoryOdbcPlugin_prepareWithRetry(cx, me->selectVirtualWriterInfoStmt, sql, cx->autocommitConnection,
                                                METHOD)) {
    return 0;
  }
  // The text buffer can be used again because the first statement is already prepared. Both
  // statements write the same column buffers, so one cursor has to be closed before the other
  // statement is fetched.
  if (!WriterHistoryBookkeeping_allocateStatement(cx, cx->autocommitConnection, &me->selectOwnWriterInfoStmt, sql,
                                                  METHOD, "sql string too long", "SELECT COUNT(*), MIN(sn) FROM WS%s",
                                                  me->tableSuffix) ||
      !WriterHistoryBookkeeping_bindColumn(cx, me->selectOwnWriterInfoStmt, 1, SQL_C_SBIGINT, &me->countColumnBuffer,
                                           0, nullptr, METHOD, "bind COUNT(*) column") ||
      !WriterHistoryBookkeeping_bindColumn(cx, me->selectOwnWriterInfoStmt, 2, SQL_C_SBIGINT, &me->minSnColumnBuffer,
                                           0, &me->minSnIndicator, METHOD, "bind MIN(sn) column") ||
      !WriterHistoryOdbcPlugin_prepareWithRetry(cx, me->selectOwnWriterInfoStmt, sql, cx->autocommitConnection,
                                                METHOD)) {
    return 0;
  }
  return 1;
}
