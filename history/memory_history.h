// Records of the in-memory writer history: the history itself, its entries (one per stored write,
// or per batch sample group), their virtual samples, the links between entries and the session
// samples that carry them, and the instance entries.
//
// Counting rules (checked by the tests' invariant checker after every operation):
// - _sampleCount is the sum of numberOfSamples over the entries in _entryList, and the statistics'
//   sampleCount equals it;
// - _nonReclaimableSampleCount counts the stored entries' samples that are not yet reclaimable; an
//   instance's nonReclaimableCount counts those of its entries; a sample is counted from the moment
//   its entry is stored until it becomes reclaimable or leaves, so a failed add that takes the
//   entry out again leaves every count as it was;
// - an instance's count is the sum of numberOfSamples over the entries in its sampleList.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/hashed_skiplist.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "history/writer_history.h"
#include "rtps/writer_info.h"

struct WriterHistorySessionManager;
struct WriterHistoryVirtualWriterList;
struct WriterHistoryRemoteReaderManager;
struct WriterHistoryDurableSubscriptionManager;
struct WriterHistoryMemory;
struct WriterHistoryMemoryEntry;
struct WriterHistoryMemoryInstanceEntry;
struct WriterHistoryMemoryVirtualWriterNode;

// A list node whose owner is found through a pointer (the node need not be the first member).
struct WriterHistoryMemoryNode {
  REDAInlineListNode node;
  void *owner;
};

// One identity of a virtual sample in the virtual-writer information list.
struct WriterHistoryMemorySampleIdentityNode {
  REDAInlineListNode node;             // in the owner's identityList (first member)
  WriterHistoryMemoryNode sampleNode;  // in the virtual sample's identityNodes
  REDASequenceNumber sn;               // session sequence number
  REDASequenceNumber virtualSn;        // in the node's virtual writer
  WriterHistoryMemoryVirtualWriterNode *owner;
};

// A node of the virtual-writer information list: one per virtual writer and session.
struct WriterHistoryMemoryVirtualWriterNode {
  MIGRtpsGuid virtualGuid;
  int32_t sessionId;
  REDAInlineList identityList;  // WriterHistoryMemorySampleIdentityNode, oldest first
  MIGRtpsVirtualWriterInfo info;
};

// A virtual sample: one per written sample of an entry.
struct WriterHistoryMemoryVirtualSample {
  REDAInlineListNode node;  // in the entry's sampleInfoList (first member)
  QEXNtpTime timestamp;
  REDASequenceNumber virtualSn;
  WriterHistoryMemoryEntry *entry;
  int32_t isAppAcked;
  int32_t isDurAcked;
  ZOVA_WriterHistory_OriginalWriterInfo originalWriter;
  ZOVA_WriterHistory_OriginalWriterInfo relatedOriginalWriter;
  int32_t batchIndex;
  // The sample's identity records in the virtual-writer information list (by their sampleNode):
  // one per (virtual writer, session) it is listed under, so that every one of them, in every
  // session, is freed with the sample.
  REDAInlineList identityNodes;
  // Used by the virtual-writer list.
  void *virtualWriterSample[2];
};

// The link between an entry and one session sample that carries it.
struct WriterHistoryMemorySessionSampleInfo {
  REDAInlineListNode node;  // in the entry's sessionSampleInfoList (first member)
  ZOVA_WriterHistory_Sample *sessionSample;
  int32_t entryIndex;        // the entry's slot in the sample's entry array
  int32_t batchPosition[2];  // the listener's batch position of the group
};
typedef WriterHistoryMemorySessionSampleInfo SessionSampleInfo;

// A history entry.
struct WriterHistoryMemoryEntry {
  WriterHistoryMemoryNode entryNode;     // in _entryList
  WriterHistoryMemoryNode instanceNode;  // in the instance's sampleList
  WriterHistoryMemoryNode notAliveNode;  // in the instance's notAliveEntryList
  REDASequenceNumber virtualSn;
  int32_t numberOfSamples;
  ZOVA_WriterHistory_SampleKind kind;
  int32_t isRemoved;
  int32_t appAckUnackedCount;
  int32_t durAckUnackedCount;
  int32_t protocolUnackedSessionCount;
  QEXNtpTime timestamp;
  WriterHistoryMemoryInstanceEntry *instance;
  REDAInlineList sampleInfoList;  // WriterHistoryMemoryVirtualSample
  int32_t sessionSampleInfoCount;
  REDAInlineList sessionSampleInfoList;  // SessionSampleInfo
  int32_t blockingSampleCount;
  // Its samples that _nonReclaimableSampleCount (and its instance's count) hold now: raised when it
  // is stored, lowered as its samples become reclaimable, and taken off whole when it leaves.
  int32_t nonReclaimableCounted;
};

inline WriterHistoryMemoryEntry *WriterHistoryMemoryEntry_fromNode(REDAInlineListNode *node) {
  return node == nullptr
             ? nullptr
             : static_cast<WriterHistoryMemoryEntry *>(reinterpret_cast<WriterHistoryMemoryNode *>(node)->owner);
}

// An instance entry.
struct WriterHistoryMemoryInstanceEntry {
  ZOVA_WriterHistory_Instance parent;  // first member
  int32_t sessionIdCount;
  int32_t *sessionIds;
  QEXNtpTime lastSourceTimestamp;
  int32_t count;
  int32_t disposed;
  QEXNtpTime disposeTime;
  QEXNtpTime aliveTime;
  QEXNtpTime unregisterTime;
  QEXNtpTime lastWriteTime;
  QEXNtpTime deadlineBaseTime;
  WriterHistoryMemoryNode stateNode;
  WriterHistoryMemoryNode replaceInstanceNode;
  int32_t loanCount;
  int32_t removed;
  int32_t nonReclaimableCount;
  int32_t inlineSessionId;
  REDAInlineList sampleList;         // WriterHistoryMemoryEntry by instanceNode, oldest first
  REDAInlineList notAliveEntryList;  // WriterHistoryMemoryEntry by notAliveNode
};

inline WriterHistoryMemoryInstanceEntry *WriterHistoryMemoryInstanceEntry_fromNode(REDAInlineListNode *node) {
  return node == nullptr ? nullptr
                         : static_cast<WriterHistoryMemoryInstanceEntry *>(
                               reinterpret_cast<WriterHistoryMemoryNode *>(node)->owner);
}

// Frees room for count samples: spaceAvailable_out tells whether enough was freed; group is the
// batch sample group being added, or null.
typedef int32_t (*WriterHistoryMemoryPlugin_DropSamplesFunction)(
    ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable_out, ZOVA_WriterHistory_BatchSampleGroup *group,
    WriterHistoryMemory *wh, int32_t count, WriterHistoryMemoryInstanceEntry *instance, const QEXNtpTime *now);
// Takes an entry out of the history; memoryReturned_out tells whether the entry was given back.
typedef int32_t (*WriterHistoryMemoryPlugin_RemoveEntryFunction)(ZOVA_WriterHistory_Plugin *self,
                                                                 int32_t *memoryReturned_out, WriterHistoryMemory *wh,
                                                                 WriterHistoryMemoryEntry *entry,
                                                                 int32_t removeInstance, int32_t notify);

// The history behind every handle of the in-memory plug-in.
struct WriterHistoryMemory {
  ZOVA_WriterHistory_Property _property;
  REDASkiplistDescription skiplistDescription;
  REDAInlineList _entryList;  // WriterHistoryMemoryEntry by entryNode, oldest first
  REDAHashedSkiplist *keyedList;
  REDASkiplistNode *_keyedIteratorNode;
  REDASkiplistNode *_initialKeyedNode;
  // The instance whose loan the instance iteration holds (it may have left keyedList meanwhile).
  WriterHistoryMemoryInstanceEntry *_keyedIteratorInstance;
  ZOVA_WriterHistory_Statistics *_statistics;
  int32_t _sampleCount;
  int32_t _instanceCount;
  int32_t _nonReclaimableSampleCount;
  REDASequenceNumber _nextVirtualSn;
  REDASequenceNumber _savedNextVirtualSn;
  REDASequenceNumber _coherentSetFirstVirtualSn;
  int32_t _inCoherentSet;
  int32_t _depthFitsInMaxSamples;
  QEXNtpTime _lastSourceTimestamp;
  QEXClock *_clock;
  MIGRtpsGuid _virtualGuid;
  WriterHistoryMemoryEntry _endCoherencyEntry;
  WriterHistoryMemoryVirtualSample _endCoherencyVirtualSample;
  ZOVA_WriterHistory_Listener _listener;
  WriterHistoryMemoryInstanceEntry *_singleInstanceEntry;
  // The instance the last lookup by key hash found (a write looks up its instance, then adds to
  // it), while it is in keyedList; null when none.
  WriterHistoryMemoryInstanceEntry *_lastFoundInstance;
  WriterHistorySessionManager *_sessionManager;
  int32_t *_sessionIds;
  int32_t _historicalSessionId;
  int32_t _nonCacheableSessionCount;
  int32_t *_nonCacheableSessionIds;
  int32_t *_nonCacheableSessionIdsMap;
  REDAInlineList _disposedInstanceList;
  REDAInlineList _aliveInstanceList;
  REDAInlineList _unregisteredInstanceList;
  REDAInlineList _emptyDisposedInstanceList;
  REDAInlineList _emptyAliveInstanceList;
  REDAInlineList _emptyUnregisteredInstanceList;
  REDAFastBufferPool *sessionSampleInfoPool;
  REDAFastBufferPool *sessionIdArrayPool;
  REDAFastBufferPool *keyedEntryPool;
  REDAFastBufferPool *keyDataArrayPool;
  REDAFastBufferPool **keyedDataPoolArray;
  REDAFastBufferPool *entryPool;
  REDAFastBufferPool *virtualSampleInfoPool;
  WriterHistoryMemoryPlugin_DropSamplesFunction _dropSamplesFcn;
  WriterHistoryMemoryPlugin_RemoveEntryFunction _removeEntryFcn;
  REDAFastBufferPool *virtualWriterNodePool;
  REDAFastBufferPool *virtualSampleIdentityPool;
  int32_t _virtualWriterInfoListReady;
  REDASkiplistDescription virtualWriterInfoListDescription;
  REDASkiplist virtualWriterInfoList;
  WriterHistoryVirtualWriterList *_virtualWriterList;
  WriterHistoryRemoteReaderManager *_remoteReaderManager;
  WriterHistoryDurableSubscriptionManager *_durableSubscriptionManager;
  int32_t _keyBufferOverflow;
  // Instances taken out of keyedList while lent, by stateNode: freed at their last loan return.
  REDAInlineList _removedInstanceList;
  // Autopurge delays (set_autopurge_instance_on_*_delay).
  QEXNtpTime _purgeInstanceOnUnregisterDelay;
  QEXNtpTime _purgeInstanceOnDisposeDelay;
};
