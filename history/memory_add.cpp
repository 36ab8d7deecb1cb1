// Adding samples to the in-memory history: entries, their session samples and links, and the undo
// of a failed add.
#include <cstring>
#include <vector>

#include "history/memory_plugin.h"

namespace {

// Stores new samples in the in-memory history and takes a half-made add back when a step fails.
// addSample checks the source timestamp, finds or registers the instance, picks the sessions and
// makes room; getEntry then builds an entry with one session sample per chosen session, and
// storeEntry links it into instance and history and raises the non-reclaimable counts. Further
// sessions share the serialized data of the first. Session samples are handed out on loan, so
// those loans have to be ended. Sequence numbers taken by a failed add are given back.
const MIGRtpsKeyHash kZeroKeyHash = {{0}, 16};

bool isZeroGuid(const MIGRtpsGuid *g) {
  static const MIGRtpsGuid zero{};
  return g == nullptr || MIGRtpsGuid_compare(g, &zero) == 0;
}

bool anyNonZero(const unsigned char (&octets)[16]) {
  for (unsigned char c : octets) {
    if (c != 0) return true;
  }
  return false;
}

}  // namespace

// Prepares an entry fresh from the pool. The memset wipes what an earlier use left and has to come
// first. The entry can be in three lists at once, the history's, its instance's and that of
// waiting not-alive entries, so it has three nodes, each with an owner pointer leading back to it.
void WriterHistoryMemoryEntry_initialize(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                         ZOVA_WriterHistory_SampleKind kind) {
  std::memset(static_cast<void *>(entry), 0, sizeof(*entry));
  REDAInlineListNode_init(&entry->entryNode.node);
  entry->entryNode.owner = entry;
  REDAInlineListNode_init(&entry->instanceNode.node);
  entry->instanceNode.owner = entry;
  REDAInlineListNode_init(&entry->notAliveNode.node);
  entry->notAliveNode.owner = entry;
  entry->kind = kind;
  REDAInlineList_init(&entry->sampleInfoList);
  WriterHistoryMemoryEntry_initializeSessionSampleInfoList(wh, entry);
}

// Sets up one sample of an entry. Both acknowledgement flags start at 1, so a sample nobody has to
// acknowledge counts as acknowledged; getEntry calls initializeAckState afterwards if the history
// has a virtual writer list. List nodes are cast straight to this type, so node has to stay its
// first member.
void WriterHistoryMemoryVirtualSample_initialize(WriterHistoryMemoryVirtualSample *vs, WriterHistoryMemoryEntry *entry,
                                                 const REDASequenceNumber &virtualSn, const QEXNtpTime &timestamp) {
  std::memset(static_cast<void *>(vs), 0, sizeof(*vs));
  REDAInlineListNode_init(&vs->node);
  REDAInlineList_init(&vs->identityNodes);
  vs->isAppAcked = 1;
  vs->isDurAcked = 1;
  vs->timestamp = timestamp;
  vs->virtualSn = virtualSn;
  vs->entry = entry;
}

// Turns the results of addInstance into those of a write: 5 (out of resources) and 3 (history
// full) pass through with a warning, and any other failure becomes 2 with an error.
int32_t WriterHistoryMemoryPlugin_addInstanceForWrite(ZOVA_WriterHistory_Plugin *self,
                                                      WriterHistoryMemoryInstanceEntry **instance,
                                                      WriterHistoryMemory *wh, const MIGRtpsKeyHash *key,
                                                      const void *userData, const REDABuffer *serializedKeys,
                                                      const QEXNtpTime *now, const char *method) {
  const int32_t r = WriterHistoryMemoryPlugin_addInstance(self, instance, wh, key, userData, serializedKeys, now);
  if (r == 5) {
    WHM_WARN(method, &WriterHistoryLog_OUT_OF_RESOURCES);
    return 5;
  }
  if (r == 3) {
    WHM_WARN(method, &WriterHistoryLog_HISTORY_FULL);
    return 3;
  }
  if (r != 0) {
    WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "add instance");
    return 2;
  }
  return 0;
}

// Maps a failed drop to a result of the add. 0, 1 and 2 become the general failure 2, a loaned
// entry becomes 4 so that contention can be told from an error, and other values pass unchanged.
int32_t WriterHistoryMemoryPlugin_dropFailureResult(int32_t dropResult, const char *method) {
  if (dropResult == 0 || dropResult == 1 || dropResult == 2) {
    WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "drop entry");
    return 2;
  }
  if (dropResult == WRITERHISTORY_MEMORY_LOANED_ENTRY) {
    WHM_WARN(method, &WriterHistoryLog_RESOURCE_CONTENTION);
    return 4;
  }
  return dropResult;
}

// Ends one loan per listed sample. A count already at 0 stays there, so a surplus call cannot make
// it negative.
void WriterHistoryMemoryPlugin_endLoans(int32_t count, ZOVA_WriterHistory_Sample **samples) {
  for (int32_t i = 0; i < count; ++i) {
    if (samples[i]->loanCount > 0) {
      --samples[i]->loanCount;
    }
  }
}

// The session count without the historical session, if there is one. addSample uses it as the
// upper bound for session ids, which needs the historical session to have the highest id: with 4
// sessions and historical id 3, the live ones are 0 to 2.
int32_t WriterHistoryMemoryPlugin_getLiveSessionCount(ZOVA_WriterHistory_Plugin * /*self*/, WriterHistoryMemory *wh) {
  const int32_t n = static_cast<int32_t>(wh->_sessionManager->numberOfSessions);
  return wh->_historicalSessionId == -1 ? n : n - 1;
}

// Starts an empty list without returning links to the pool, so it suits a new entry; one that has
// links needs clearSessionSampleInfos.
void WriterHistoryMemoryEntry_initializeSessionSampleInfoList(WriterHistoryMemory * /*wh*/,
                                                              WriterHistoryMemoryEntry *entry) {
  REDAInlineList_init(&entry->sessionSampleInfoList);
  entry->sessionSampleInfoCount = 0;
}

SessionSampleInfo *WriterHistoryMemoryEntry_getFirstSessionSampleInfo(WriterHistoryMemoryEntry *entry) {
  return reinterpret_cast<SessionSampleInfo *>(REDAInlineList_getFirst(&entry->sessionSampleInfoList));
}

// Links an entry to one of its session samples. It has to run before the entry is put into the
// sample's entries array, because entryIndex takes numberOfVirtualSamples as the slot the entry is
// about to get. Returns null, with the entry unchanged, if the pool gives no buffer.
SessionSampleInfo *WriterHistoryMemoryEntry_addSessionSampleInfo(WriterHistoryMemory *wh,
                                                                 WriterHistoryMemoryEntry *entry,
                                                                 ZOVA_WriterHistory_Sample *sessionSample) {
  const char *const METHOD_NAME = "WriterHistoryMemoryEntry_addSessionSampleInfo";
  SessionSampleInfo *info = nullptr;
  // For the history's own end coherency entry, a link without a sample is used again before a new
  // one is taken from the pool. Other entries get a new link each time.
  if (entry == &wh->_endCoherencyEntry) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
      SessionSampleInfo *i = reinterpret_cast<SessionSampleInfo *>(n);
      if (i->sessionSample == nullptr) {
        info = i;
        break;
      }
    }
  }
  if (info == nullptr) {
    info = static_cast<SessionSampleInfo *>(REDAFastBufferPool_getBuffer(wh->sessionSampleInfoPool));
    if (info == nullptr) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "SessionSampleInfo buffer");
      return nullptr;
    }
    std::memset(static_cast<void *>(info), 0, sizeof(*info));
    REDAInlineListNode_init(&info->node);
    REDAInlineList_addNodeToBackEA(&entry->sessionSampleInfoList, &info->node);
  }
  info->sessionSample = sessionSample;
  info->entryIndex = sessionSample->numberOfVirtualSamples;
  info->batchPosition[0] = 0;
  info->batchPosition[1] = 0;
  ++entry->sessionSampleInfoCount;
  return info;
}

// Returns the links to the pool and leaves the session samples alone. The node pointer itself is
// passed as the buffer, which requires node to be the first member of SessionSampleInfo.
void WriterHistoryMemoryEntry_clearSessionSampleInfos(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry) {
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList)) {
    REDAInlineList_removeNodeEA(&entry->sessionSampleInfoList, n);
    REDAFastBufferPool_returnBuffer(wh->sessionSampleInfoPool, n);
  }
  entry->sessionSampleInfoCount = 0;
}

// If the entry has several samples in one session, as repeated addHistoricalSample calls can
// cause, the one linked first is found.
SessionSampleInfo *WriterHistoryMemoryEntry_findSessionSampleInfo(WriterHistoryMemoryEntry *entry, int32_t sessionId) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
    SessionSampleInfo *i = reinterpret_cast<SessionSampleInfo *>(n);
    if (i->sessionSample != nullptr && i->sessionSample->sessionId == sessionId) {
      return i;
    }
  }
  return nullptr;
}

// One sample still lent out is enough for the whole entry to count as loaned; ackSample then ends
// without reporting a durable entry as reusable.
int WriterHistoryMemoryEntry_isLoaned(WriterHistoryMemoryEntry *entry) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sessionSampleInfoList); n != nullptr; n = n->next) {
    SessionSampleInfo *i = reinterpret_cast<SessionSampleInfo *>(n);
    if (i->sessionSample != nullptr && i->sessionSample->loanCount > 0) {
      return 1;
    }
  }
  return 0;
}

// One session sample for the entry in one session; lent to the caller.
int32_t WriterHistoryMemoryPlugin_addEntryToSession(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample, WriterHistoryMemory *wh, int32_t sessionId,
    WriterHistoryMemoryEntry *entry, void *serializationOption, int needsData, const void *userData,
    ZOVA_WriterHistory_SerializedData *serializedData, const REDABuffer *cookie, int32_t *refCount, int shareData,
    WriterHistoryMemoryInstanceEntry *instance, const QEXNtpTime *timestamp, const QEXNtpTime *now,
    const MIGRtpsGuid *readerGuid, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const COMMENDFilterStatusEx *filterStatus,
    int32_t sampleValue, void *statusExtension, const REDASequenceNumber *coherentSetFirstSn,
    const ZOVA_WriterHistory_WriteParams *writeParams, const ZOVA_WriterHistory_Sample *shareFrom) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addEntryToSession";
  WHM_PRECONDITION(METHOD_NAME, sample == ((void *)0), return 1);
  *sample = nullptr;
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0) || timestamp == ((void *)0) ||
                       now == ((void *)0) || writeParams == ((void *)0) || coherentSetFirstSn == ((void *)0),
                   return 1);
  // The data comes either as user data or in serialized form, not both. Sharing in addition needs
  // the serialized data that is to be shared.
  WHM_PRECONDITION(METHOD_NAME, userData != ((void *)0) && serializedData != ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, shareData && serializedData == ((void *)0), return 1);
  const bool keyOnly =
      entry->kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || entry->kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE;
  int32_t reason = 0;
  // Serialized data is passed on for the two dispose kinds and for sharing even if needsData is 0.
  // No cookie is passed when sharing, since the shared one is taken over below. Without an
  // instance the zero key hash is used.
  ZOVA_WriterHistory_Sample *s = WriterHistorySessionManager_getNewSample(
      wh->_sessionManager, &reason, sessionId, &entry->virtualSn, entry->kind,
      instance != nullptr ? &instance->parent.keyHash : &kZeroKeyHash,
      instance != nullptr ? instance->parent.serializedKey : nullptr, coherentSetFirstSn, timestamp, now, readerGuid,
      filterStatus, needsData, (needsData || keyOnly || shareData) ? serializedData : nullptr, refCount, userData,
      shareData ? nullptr : cookie);
  if (s == nullptr) {
    if (reason == 5) {
      return 5;
    }
    WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "session sample");
    return reason == 0 ? 2 : reason;
  }
  s->instance = instance != nullptr ? &instance->parent : nullptr;
  if (wh->_listener.initialize_sample(&wh->_listener, s, s->instance, 1, serializationOption, originalWriterInfo,
                                      relatedOriginalWriterInfo, statusExtension, writeParams, userData) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "initialize sample");
    WriterHistorySessionManager_returnSample(wh->_sessionManager, s);
    return 2;
  }
  s->sampleValue = sampleValue;
  if (shareData && shareFrom != nullptr) {
    // Copies pointer and length, so both samples refer to one cookie buffer. For that reason the
    // failure paths below clear the cookie before returnSample: the buffer belongs to shareFrom.
    s->cookie = shareFrom->cookie;
  } else if (cookie != nullptr && cookie->length > 0 && s->cookie.pointer != nullptr) {
    std::memcpy(s->cookie.pointer, cookie->pointer, static_cast<size_t>(cookie->length));
  }
  if (!WriterHistorySessionManager_addSessionSample(wh->_sessionManager, s)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "session sample");
    if (shareData) {
      s->cookie.pointer = nullptr;
      s->cookie.length = 0;
    }
    WriterHistorySessionManager_returnSample(wh->_sessionManager, s);
    return 2;
  }
  if (WriterHistoryMemoryEntry_addSessionSampleInfo(wh, entry, s) == nullptr) {
    // Not linked: the sample goes again, and the session's numbering with it.
    WriterHistorySessionManager_removeSample(wh->_sessionManager, s);
    WriterHistorySession *session = &wh->_sessionManager->_sessions[sessionId];
    // A session with its own numbering gets the number back: if s took 12 and nextSn stands at 13,
    // it returns to 12. Where nextSnPtr points elsewhere, the numbering is not the session's own
    // and is left alone.
    if (session->nextSnPtr == &session->nextSn) {
      session->nextSn = s->sn;
    }
    if (shareData) {
      s->cookie.pointer = nullptr;
      s->cookie.length = 0;
    }
    WriterHistorySessionManager_returnSample(wh->_sessionManager, s);
    return 2;
  }
  // The slot must equal the entryIndex stored in the link above, so nothing may change
  // numberOfVirtualSamples in between.
  s->entries[s->numberOfVirtualSamples] = entry;
  ++s->numberOfVirtualSamples;
  ++s->remainingEntryCount;
  // The loan makes isLoaned true for the entry until it is ended, for instance through endLoans.
  ++s->loanCount;
  *sample = s;
  return 0;
}

// Adds one entry to several sessions. The first session sample is built from the user data; the
// others share its serialized data, reference count and cookie. *sampleCount is not reset here and
// has to be 0 on entry, since sample[0] must be the first sample made. It rises with each success,
// so after a failure it tells the caller how many samples to undo.
int32_t WriterHistoryMemoryPlugin_addEntryToSessions(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount, ZOVA_WriterHistory_Sample **sample, WriterHistoryMemory *wh,
    int32_t sessionIdCount, const int32_t *sessionId, WriterHistoryMemoryEntry *entry, void *serializationOption,
    const void *userData, const REDABuffer *cookie, WriterHistoryMemoryInstanceEntry *instance,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, const MIGRtpsGuid *readerGuid,
    const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const COMMENDFilterStatusEx *filterStatus,
    int32_t sampleValue, void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addEntryToSessions";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sampleCount == ((void *)0) || sample == ((void *)0) || wh == ((void *)0) ||
                       sessionId == ((void *)0) || entry == ((void *)0) || timestamp == ((void *)0) ||
                       now == ((void *)0) || writeParams == ((void *)0),
                   return 1);
  // Outside a coherent set the samples get the unknown number instead of a set's first number.
  const REDASequenceNumber setFirst = wh->_inCoherentSet ? wh->_coherentSetFirstVirtualSn : WRITERHISTORY_SN_UNKNOWN;
  for (int32_t i = 0; i < sessionIdCount; ++i) {
    ZOVA_WriterHistory_Sample *s = nullptr;
    int32_t r;
    if (i == 0) {
      r = WriterHistoryMemoryPlugin_addEntryToSession(
          self, &s, wh, sessionId[i], entry, serializationOption, userData != nullptr, userData, nullptr, cookie,
          nullptr, 0, instance, timestamp, now, readerGuid, originalWriterInfo, relatedOriginalWriterInfo, filterStatus,
          sampleValue, statusExtension, &setFirst, writeParams, nullptr);
    } else {
      r = WriterHistoryMemoryPlugin_addEntryToSession(
          self, &s, wh, sessionId[i], entry, serializationOption, sample[0]->serializedData != nullptr, nullptr,
          sample[0]->serializedData, nullptr, sample[0]->refCount, 1, instance, timestamp, now, readerGuid,
          originalWriterInfo, relatedOriginalWriterInfo, filterStatus, sampleValue, statusExtension, &setFirst,
          writeParams, sample[0]);
    }
    if (r != 0) {
      if (r != 5) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, i == 0 ? "add entry to first session" : "add entry to session");
      }
      return r;
    }
    sample[(*sampleCount)++] = s;
  }
  return 0;
}

namespace {

// Gives back the loans of the samples an add made and puts the sessions' own numbering back.
void undoSessionSamples(WriterHistoryMemory *wh, int32_t count, ZOVA_WriterHistory_Sample **samples) {
  // Has to run while the samples still exist, as the loop reads their session and number; both
  // callers therefore call it before they remove the entry.
  WriterHistoryMemoryPlugin_endLoans(count, samples);
  for (int32_t i = 0; i < count; ++i) {
    ZOVA_WriterHistory_Sample *s = samples[i];
    WriterHistorySession *session = &wh->_sessionManager->_sessions[s->sessionId];
    // The lowest number wins: undoing samples 11 and 12 of one session with nextSn at 13 leaves
    // nextSn at 11, in whichever order they come.
    if (session->nextSnPtr == &session->nextSn && REDASequenceNumber_compare(s->sn, session->nextSn) < 0) {
      session->nextSn = s->sn;
    }
  }
}

void removeVirtualSamples(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry) {
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&entry->sampleInfoList)) {
    REDAInlineList_removeNodeEA(&entry->sampleInfoList, n);
    // Must precede the return of the buffer, since the virtual sample is still read here.
    WriterHistoryMemoryPlugin_forgetVirtualSample(wh, reinterpret_cast<WriterHistoryMemoryVirtualSample *>(n));
    REDAFastBufferPool_returnBuffer(wh->virtualSampleInfoPool, n);
  }
}

// Takes back an entry that getEntry made and could not finish: the samples it added to the
// sessions, its session sample infos and virtual samples, and the entry itself.
void discardNewEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                     int32_t *sampleCount, ZOVA_WriterHistory_Sample **samples) {
  // Loans and session numbers come first, while the session samples exist; then the entry leaves
  // the sessions, and its links to them go after that. The virtual sequence number is not given
  // back here: addSample restores it on its failure path.
  undoSessionSamples(wh, *sampleCount, samples);
  WriterHistoryMemoryPlugin_removeEntryFromSessions(self, wh, entry);
  *sampleCount = 0;
  WriterHistoryMemoryEntry_clearSessionSampleInfos(wh, entry);
  removeVirtualSamples(wh, entry);
  REDAFastBufferPool_returnBuffer(wh->entryPool, entry);
}

}  // namespace

// Builds an entry with one virtual sample and its session samples, but does not link it into
// instance or history; storeEntry does that. NO_FREE_ENTRY is returned before anything has been
// taken, so the caller can drop old samples and call again. Later failures give back the buffers
// and samples and leave *entryOut null.
int32_t WriterHistoryMemoryPlugin_getEntry(
    ZOVA_WriterHistory_Plugin *self, WriterHistoryMemoryEntry **entryOut, int32_t *sampleCount,
    ZOVA_WriterHistory_Sample **samples, WriterHistoryMemory *wh, int32_t sessionIdCount, const int32_t *sessionIds,
    ZOVA_WriterHistory_SampleKind kind, WriterHistoryMemoryInstanceEntry *instance, void *serializationOption,
    const void *userData, const REDABuffer *cookie, const MIGRtpsGuid *readerGuid,
    const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const COMMENDFilterStatusEx *filterStatus,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, int32_t sampleValue, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getEntry";
  WHM_PRECONDITION(METHOD_NAME, entryOut == ((void *)0), return 1);
  *entryOut = nullptr;
  WHM_PRECONDITION(METHOD_NAME, writeParams == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || timestamp == ((void *)0) || now == ((void *)0) ||
                       instance == ((void *)0) || kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE ||
                       sessionIdCount == 0,
                   return 1);
  // A negative maximum means there is no limit.
  const int32_t maxSamples = wh->_property.sampleCount.maximalCount;
  if (maxSamples >= 0 && wh->_sampleCount >= maxSamples) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_EXCEEDED_MAX_ENTRIES);
    return WRITERHISTORY_MEMORY_NO_FREE_ENTRY;
  }
  WriterHistoryMemoryEntry *entry =
      static_cast<WriterHistoryMemoryEntry *>(REDAFastBufferPool_getBuffer(wh->entryPool));
  if (entry == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "entry");
    return WRITERHISTORY_MEMORY_FAILURE;
  }
  WriterHistoryMemoryEntry_initialize(wh, entry, kind);
  // A sample of this history's own virtual writer brings its number along, and the counter
  // follows: with the counter at 10 and a given 25, the entry gets 25 and the next one 26.
  // Otherwise the entry gets 10 and the counter becomes 11.
  if (originalWriterInfo != nullptr && MIGRtpsGuid_compare(&originalWriterInfo->writerGuid, &wh->_virtualGuid) == 0) {
    entry->virtualSn = originalWriterInfo->sn;
    wh->_nextVirtualSn = originalWriterInfo->sn;
  } else {
    entry->virtualSn = wh->_nextVirtualSn;
  }
  REDASequenceNumber_plusplus(&wh->_nextVirtualSn);
  entry->numberOfSamples = 1;
  // One for each session about to get the entry. releaseAckedSample lowers it session by session,
  // and the entry is not reclaimable before it reaches 0.
  entry->protocolUnackedSessionCount = sessionIdCount;
  entry->timestamp = *now;
  WriterHistoryMemoryVirtualSample *vs =
      static_cast<WriterHistoryMemoryVirtualSample *>(REDAFastBufferPool_getBuffer(wh->virtualSampleInfoPool));
  if (vs == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "virtual sample info");
    REDAFastBufferPool_returnBuffer(wh->entryPool, entry);
    return WRITERHISTORY_MEMORY_FAILURE;
  }
  WriterHistoryMemoryVirtualSample_initialize(vs, entry, entry->virtualSn, *now);
  REDAInlineList_addNodeToBackEA(&entry->sampleInfoList, &vs->node);
  int32_t r = WriterHistoryMemoryPlugin_addEntryToSessions(
      self, sampleCount, samples, wh, sessionIdCount, sessionIds, entry, serializationOption, userData, cookie,
      instance, timestamp, now, readerGuid, originalWriterInfo, relatedOriginalWriterInfo, filterStatus, sampleValue,
      statusExtension, writeParams);
  if (r != 0) {
    // 5 is kept apart so that the caller sees a lack of resources and not a general failure.
    if (r != 5) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "virtual sample to sessions");
      r = WRITERHISTORY_MEMORY_FAILURE;
    }
    discardNewEntry(self, wh, entry, sampleCount, samples);
    return r;
  }
  if (originalWriterInfo != nullptr) {
    vs->originalWriter = *originalWriterInfo;
  } else {
    // A sample without a given origin is its own original, named by this history's virtual GUID
    // and the entry's number.
    vs->originalWriter.writerGuid = wh->_virtualGuid;
    vs->originalWriter.sn = entry->virtualSn;
  }
  if (relatedOriginalWriterInfo != nullptr) {
    vs->relatedOriginalWriter = *relatedOriginalWriterInfo;
  }
  if (wh->_virtualWriterList != nullptr) {
    r = WriterHistoryMemoryPlugin_initializeAckState(wh, entry, vs);
    if (r != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "sample durable subscription ack status");
      discardNewEntry(self, wh, entry, sampleCount, samples);
      return r == 5 ? 5 : WRITERHISTORY_MEMORY_FAILURE;
    }
  }
  // Counted after the last step that can fail, so discardNewEntry does not have to correct these
  // figures.
  ++wh->_sampleCount;
  wh->_statistics->sampleCount = wh->_sampleCount;
  if (wh->_statistics->sampleCountPeak < wh->_sampleCount) {
    wh->_statistics->sampleCountPeak = wh->_sampleCount;
  }
  *entryOut = entry;
  return 0;
}

// Appends the entry to its instance if the per-instance limit allows; a negative limit means none.
// With a limit of 10 and a count of 9, an entry of 2 samples is refused. The instance's count is
// not raised here but in addSampleToWH.
int32_t WriterHistoryMemoryPlugin_addEntryToInstance(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                     WriterHistoryMemoryEntry *sampleEntry) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addEntryToInstance";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || sampleEntry == ((void *)0), return 1);
  WriterHistoryMemoryInstanceEntry *instance = sampleEntry->instance;
  const int32_t perInstance = wh->_property.maxSamplesPerInstance;
  if (perInstance >= 0 && perInstance < instance->count + sampleEntry->numberOfSamples) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_EXCEEDED_MAX_ENTRIES);
    return WRITERHISTORY_MEMORY_NO_FREE_ENTRY;
  }
  REDAInlineList_addNodeToBackEA(&instance->sampleList, &sampleEntry->instanceNode.node);
  return 0;
}

// Links an entry into its instance and the history's entry list. In a single-instance history the
// instance's sampleList is not used, and the entry list alone gives the order. If the instance is
// full, older entries may be dropped from it and the append is tried once more. When the append
// fails, entry->instance goes back to null, so the entry does not claim a list it is not in.
int32_t WriterHistoryMemoryPlugin_addSampleToWH(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                WriterHistoryMemoryEntry *entry,
                                                WriterHistoryMemoryInstanceEntry *instance,
                                                const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addSampleToWH";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || entry == ((void *)0), return 1);
  if (instance != nullptr) {
    entry->instance = instance;
    if (!wh->_property.singleInstance) {
      int32_t r = WriterHistoryMemoryPlugin_addEntryToInstance(self, wh, entry);
      if (r == WRITERHISTORY_MEMORY_NO_FREE_ENTRY && wh->_property.historyKind == 1 &&
          wh->_property.durabilityKind != 0) {
        // Drops just the excess: 10 stored, 1 new and a limit of 10 make 1. With another
        // historyKind, or with durabilityKind 0, the full instance is reported to the caller
        // instead.
        const int32_t d = WriterHistoryMemoryPlugin_dropInstanceEntry(
            self, wh, instance->count + entry->numberOfSamples - wh->_property.maxSamplesPerInstance, instance);
        if (d == 3 || d == WRITERHISTORY_MEMORY_LOANED_ENTRY) {
          WHM_WARN(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "add keyed entry");
          entry->instance = nullptr;
          return WRITERHISTORY_MEMORY_NO_FREE_ENTRY;
        }
        if (d != 0) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "add keyed entry");
          entry->instance = nullptr;
          return 2;
        }
        r = WriterHistoryMemoryPlugin_addEntryToInstance(self, wh, entry);
      }
      if (r != 0) {
        if (r == WRITERHISTORY_MEMORY_NO_FREE_ENTRY) {
          WHM_WARN(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "add keyed entry");
        } else {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "add keyed entry");
          r = 2;
        }
        entry->instance = nullptr;
        return r;
      }
    }
  }
  REDAInlineList_addNodeToBackEA(&wh->_entryList, &entry->entryNode.node);
  if (instance != nullptr) {
    instance->count += entry->numberOfSamples;
    // An instance that has received a sample is no longer empty and leaves the list of those that
    // may be replaced. A non-null inlineList shows that the node is in a list and can be unlinked.
    if (wh->_property.replaceEmptyInstances && instance->replaceInstanceNode.node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(instance->replaceInstanceNode.node.inlineList, &instance->replaceInstanceNode.node);
    }
  }
  if (wh->_property.virtualWriterInfoEnabled) {
    const int32_t r =
        WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnAddSample(self, wh, entry, originalWriterInfo);
    if (r != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "update virtual writer info list");
      return r;
    }
  }
  return 0;
}

// Stores the entry and only then counts it as non-reclaimable, so a failed store leaves no counts
// to correct. A full instance becomes 13. getEntry must have run before, because the sessions'
// counts are reached through the entry's links.
int32_t WriterHistoryMemoryPlugin_storeEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                             WriterHistoryMemoryEntry *entry,
                                             WriterHistoryMemoryInstanceEntry *instance,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
                                             const char *method) {
  const int32_t r = WriterHistoryMemoryPlugin_addSampleToWH(self, wh, entry, instance, originalWriterInfo);
  if (r == WRITERHISTORY_MEMORY_NO_FREE_ENTRY) {
    WHM_WARN(method, &WriterHistoryLog_HISTORY_FULL);
    return 13;
  }
  if (r != 0) {
    WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "add sample");
    return 2;
  }
  WriterHistoryMemoryPlugin_increaseNonReclaimableCount(wh, entry, instance, entry->numberOfSamples);
  return 0;
}

// Adds one sample to the history and to the sessions that should get it. Before getEntry a failure
// returns directly; from there on it goes through fail, which undoes loans, numbering and entry.
// The session samples returned are on loan. Results include 3 for a full history, 4 for a loaned
// entry in the way, 5 for lack of resources, 8 for a source timestamp that is too old, 9 for an
// expired sample, 13 for a full instance and 14 when no session takes the sample.
int32_t WriterHistoryMemoryPlugin_addSample(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out, ZOVA_WriterHistory_Sample **sample_out,
    int32_t *sessionId_out, REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_SampleKind kind_in,
    const MIGRtpsKeyHash *instanceKeyHash_in, const QEXNtpTime *sourceTimestamp_in, void *serializationOption,
    const void *userData_in, const REDABuffer *cookie_in, const COMMENDFilterStatusEx *filterStatus_in,
    const MIGRtpsGuid *readerGuid_in, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in, const QEXNtpTime *now_in,
    int32_t sampleValue_in, int32_t autoRegister_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addSample";
  WHM_PRECONDITION(METHOD_NAME, sampleCount_out == ((void *)0), return 1);
  *sampleCount_out = 0;
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || sample_out == ((void *)0) || sessionId_out == ((void *)0) || history_in == ((void *)0) ||
          (instanceKeyHash_in == ((void *)0) && kind_in != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) ||
          (userData_in == ((void *)0) && kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE) || filterStatus_in == ((void *)0),
      return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // An end coherency marker is accepted only inside an open coherent set, and a single-instance
  // history takes data samples and such markers but no other kinds.
  WHM_PRECONDITION(METHOD_NAME,
                   self->classId != (1) ||
                       (kind_in == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE && !wh->_inCoherentSet) ||
                       (kind_in != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE &&
                        kind_in != ZOVA_WRITERHISTORY_DATA_SAMPLE && wh->_property.singleInstance),
                   return 1);
  WHM_PRECONDITION(METHOD_NAME, kind_in < 0 || kind_in > ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, return 1);
  // The write parameters are read for the topic-query identity; without them the sample answers none.
  static const ZOVA_WriterHistory_WriteParams kNoWriteParams{};
  if (writeParams == nullptr) {
    writeParams = &kNoWriteParams;
  }
  // The undo goes back to this value, also when getEntry has jumped to a number given by the
  // caller.
  wh->_savedNextVirtualSn = wh->_nextVirtualSn;
  QEXNtpTime t = sourceTimestamp_in != nullptr ? *sourceTimestamp_in : wh->_lastSourceTimestamp;
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  bool looked = false;
  bool created = false;
  int32_t result = 0;
  WriterHistoryMemoryEntry *entry = nullptr;
  bool stored = false;
  const int32_t sessionCount = static_cast<int32_t>(wh->_sessionManager->numberOfSessions);
  // Session ids of this add: at most every session (the stack holds the common small counts).
  int32_t idStorage[16];
  int32_t *ids = idStorage;
  int32_t idCount = 0;
  std::vector<int32_t> idHeap;
  if (sessionCount > 16) {
    idHeap.resize(static_cast<size_t>(sessionCount));
    ids = idHeap.data();
  }

  // Keeps source timestamps from running backwards. They are compared with the instance's last one
  // for scope 0 in a keyed history, and with the history's last one otherwise. An instance not
  // known yet has nothing to compare with, so t stays its own reference and passes.
  if (wh->_property.destinationOrderBySourceTimestamp) {
    QEXNtpTime reference = t;
    if (wh->_property.destinationOrderScope != 0 || wh->_property.singleInstance) {
      reference = wh->_lastSourceTimestamp;
    } else if (instanceKeyHash_in != nullptr) {
      const int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, instanceKeyHash_in);
      if (r != 0 && r != 6) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
        return 2;
      }
      looked = true;
      if (instance != nullptr) {
        reference = instance->lastSourceTimestamp;
      }
    }
    // With a last timestamp of 100 s and a tolerance of 5 s, a sample stamped 97 s is accepted but
    // raised to 100 s, and one stamped 94 s is refused with 8. A tolerance of 0x7FFFFFFF seconds
    // puts the bound at 0.
    if (QEXNtpTime_compare(t, reference) < 0) {
      QEXNtpTime bound{0, 0};
      if (wh->_property.sourceTimestampTolerance.sec != 0x7FFFFFFF) {
        bound = QEXNtpTime_subtract(reference, wh->_property.sourceTimestampTolerance);
      }
      if (QEXNtpTime_compare(t, bound) < 0) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_OUT_OF_ORDER);
        return 8;
      }
      t = reference;
    }
  }
  // Markers have their own way of being added and leave the method here. The virtual counter is
  // restored on the spot, because this path does not pass through fail.
  if (kind_in == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    result = WriterHistoryMemoryPlugin_addEndCoherentChangeSample(self, sampleCount_out, sample_out,
                                                                  firstAvailableSn_out, firstAvailableVirtualSn_out, wh,
                                                                  filterStatus_in, nullptr, &t, &now, sampleValue_in, nullptr);
    if (result != 0) {
      wh->_nextVirtualSn = wh->_savedNextVirtualSn;
      return result;
    }
    for (int32_t i = 0; i < *sampleCount_out; ++i) {
      sessionId_out[i] = sample_out[i]->sessionId;
    }
    return 0;
  }
  WHM_PRECONDITION(
      METHOD_NAME,
      (wh->_property.singleInstance && wh->_singleInstanceEntry != ((void *)0) &&
       memcmp(instanceKeyHash_in, &wh->_singleInstanceEntry->parent.keyHash, sizeof(struct MIGRtpsKeyHash)) != 0),
      return 1);
  if (!looked) {
    const int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, instanceKeyHash_in);
    if (r != 0 && r != 6) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
      return 2;
    }
  }
  if (instance == nullptr) {
    // An unknown instance is registered only if the caller allows it and passes user data,
    // whatever the kind of sample.
    if (!autoRegister_in) {
      WHM_ERROR(METHOD_NAME, &WriterHistoryLog_INSTANCE_NOT_FOUND);
      return 6;
    }
    WHM_PRECONDITION_NO_TEXT(METHOD_NAME, userData_in == nullptr, return 1);
    const int32_t r = WriterHistoryMemoryPlugin_addInstanceForWrite(self, &instance, wh, instanceKeyHash_in,
                                                                    userData_in, nullptr, &now, METHOD_NAME);
    if (r != 0) {
      return r;
    }
    created = true;
  }
  // Sessions.
  bool topicQuery = anyNonZero(writeParams->identity[3]);
  // A nonzero identity[3] marks a sample for a topic query: it goes to the historical session
  // alone, and the live sessions are not evaluated.
  if (topicQuery) {
    if (wh->_historicalSessionId == -1) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "topic queries not enabled");
      return 1;
    }
    ids[idCount++] = wh->_historicalSessionId;
  } else if (wh->_listener.evaluate_sample != nullptr) {
    ZOVA_WriterHistory_SampleMetadata metadata{};
    if (relatedOriginalWriterInfo_in != nullptr) {
      metadata.relatedOriginalWriterInfo = *relatedOriginalWriterInfo_in;
    } else {
      metadata.relatedOriginalWriterInfo.sn = WRITERHISTORY_SN_UNKNOWN;
    }
    std::memcpy(metadata.identity1, writeParams->identity[0], 16);
    std::memcpy(metadata.identity3, writeParams->identity[2], 16);
    metadata.sampleValue = sampleValue_in;
    const int32_t live = WriterHistoryMemoryPlugin_getLiveSessionCount(self, wh);
    auto append = [&](int32_t id) -> bool {
      // ids has room for one id per session; this bound protects it if the instance's list and the
      // non-cacheable list together name more.
      if (idCount >= sessionCount) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_OUT_OF_RESOURCES);
        return false;
      }
      ids[idCount++] = id;
      return true;
    };
    if (created) {
      // For a new instance the live sessions are evaluated, and passes that may be cached are kept
      // in instance->sessionIds. Say session 0 passes and is cacheable, 1 passes but is mapped as
      // non-cacheable, and 2 does not pass: ids becomes {0, 1} and the instance remembers {0}. The
      // next sample then takes 0 without a call and evaluates 1 again.
      for (int32_t i = 0; i < live; ++i) {
        const bool nonCacheable = wh->_nonCacheableSessionIdsMap[i] != 0;
        if (nonCacheable && kind_in != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
          if (!append(i)) return 5;
          continue;
        }
        int32_t passes = 0;
        int32_t cacheable = 0;
        if (wh->_listener.evaluate_sample(&wh->_listener, userData_in, &metadata, i, &passes, &cacheable) != 0) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "evaluate_sample");
          return 2;
        }
        if (passes) {
          if (!append(i)) return 5;
          if (cacheable && !nonCacheable && instance->sessionIdCount < sessionCount) {
            instance->sessionIds[instance->sessionIdCount++] = i;
          }
        }
      }
    } else {
      for (int32_t i = 0; i < instance->sessionIdCount; ++i) {
        if (!append(instance->sessionIds[i])) return 5;
      }
      for (int32_t i = 0; i < wh->_nonCacheableSessionCount; ++i) {
        const int32_t id = wh->_nonCacheableSessionIds[i];
        // Ids outside the live range are ignored, so the historical session is not evaluated here.
        if (id < 0 || id >= live) {
          continue;
        }
        int32_t passes = 0;
        int32_t cacheable = 0;
        const int r = wh->_listener.evaluate_sample(&wh->_listener, userData_in, &metadata, id, &passes, &cacheable);
        // For a data sample a nonzero result is a failure. For other kinds result 1 is accepted
        // and counts as a pass, so the session gets the sample.
        if (kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE && userData_in != nullptr) {
          if (r != 0) {
            WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "evaluate_sample");
            return 2;
          }
        } else if (r != 0 && r != 1) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "evaluate_sample");
          return 2;
        } else if (r == 1) {
          passes = 1;
        }
        if (passes && !append(id)) return 5;
      }
    }
  } else {
    // Without an evaluate_sample function the sample goes to session 0 alone.
    ids[idCount++] = 0;
  }
  if (idCount == 0) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_SAMPLE_DISCARDED);
    return 14;
  }
  // Keep last at depth: the oldest entry goes first.
  if (wh->_property.historyKind == 0 && instance->count >= wh->_property.historyDepth) {
    WriterHistoryMemoryEntry *oldest = nullptr;
    // A single-instance history does not fill sampleList, so the oldest sample is looked up in the
    // history's list, past any end coherency markers.
    if (wh->_property.singleInstance) {
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList); n != nullptr; n = n->next) {
        WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
        if (e->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
          oldest = e;
          break;
        }
      }
    } else {
      oldest = WriterHistoryMemoryEntry_fromNode(REDAInlineList_getFirst(&instance->sampleList));
    }
    if (oldest != nullptr) {
      // Removed before the new entry is made, so that its place is free: with a depth of 5 and 5
      // one-sample entries stored, 4 remain and the new sample makes 5 again.
      int32_t returned = 0;
      if (wh->_removeEntryFcn(self, &returned, wh, oldest, 0, 1) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
        return 2;
      }
    }
  }
  // The entry.
  result = WriterHistoryMemoryPlugin_getEntry(self, &entry, sampleCount_out, sample_out, wh, idCount, ids, kind_in,
                                              instance, serializationOption, userData_in, cookie_in, readerGuid_in,
                                              originalWriterInfo_in, relatedOriginalWriterInfo_in, filterStatus_in, &t,
                                              &now, sampleValue_in, statusExtension, writeParams);
  if (result == WRITERHISTORY_MEMORY_NO_FREE_ENTRY) {
    int32_t space = 0;
    // One attempt to make room, then one retry. A drop that succeeds but frees nothing is reported
    // as a full history, just like a retry that still finds no free entry.
    const int32_t d = wh->_dropSamplesFcn(self, &space, nullptr, wh, 1, instance, &now);
    if (d == 0 && space) {
      result = WriterHistoryMemoryPlugin_getEntry(self, &entry, sampleCount_out, sample_out, wh, idCount, ids, kind_in,
                                                  instance, serializationOption, userData_in, cookie_in, readerGuid_in,
                                                  originalWriterInfo_in, relatedOriginalWriterInfo_in, filterStatus_in,
                                                  &t, &now, sampleValue_in, statusExtension, writeParams);
      if (result == WRITERHISTORY_MEMORY_NO_FREE_ENTRY) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
        result = 3;
      }
    } else if (d == 0) {
      WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
      result = 3;
    } else {
      result = WriterHistoryMemoryPlugin_dropFailureResult(d, METHOD_NAME);
    }
  }
  if (result != 0) {
    // These three results keep their value; whatever else came back, from the drop as well,
    // becomes 2.
    if (result != 5 && result != 3 && result != 4) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get entry");
      result = 2;
    }
    goto fail;
  }
  if ((result = WriterHistoryMemoryPlugin_storeEntry(self, wh, entry, instance, originalWriterInfo_in, METHOD_NAME)) !=
      0) {
    goto fail;
  }
  // From here on the undo has to go through _removeEntryFcn, because the entry is in the lists and
  // in the counts.
  stored = true;
  if ((result = WriterHistoryMemoryPlugin_removeLeadingMarker(self, wh, METHOD_NAME)) != 0) {
    goto fail;
  }
  if ((firstAvailableSn_out != nullptr || firstAvailableVirtualSn_out != nullptr) && *sampleCount_out > 0) {
    if (WriterHistoryMemoryPlugin_getFirstAvailableSnFromSamples(
            self, firstAvailableSn_out, firstAvailableVirtualSn_out, wh, *sampleCount_out, sample_out) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "first available session sn");
      result = 2;
      goto fail;
    }
  }
  // The stamp goes where the check near the top looks for it. With ordering by source timestamp
  // on, t was raised to the reference there if needed, so the stored value does not go back.
  if (wh->_property.destinationOrderBySourceTimestamp && wh->_property.destinationOrderScope == 0 &&
      !wh->_property.singleInstance) {
    instance->lastSourceTimestamp = t;
  } else {
    wh->_lastSourceTimestamp = t;
  }
  WriterHistoryMemoryPlugin_applyInstanceStateChange(wh, instance, kind_in, readerGuid_in, &now);
  // A data sample whose lifespan has already run out is taken back after having been stored, and
  // the result is 9.
  if (kind_in == ZOVA_WRITERHISTORY_DATA_SAMPLE &&
      WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(self, wh, entry, &now) != 0) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_LIFESPAN_EXPIRED);
    result = 9;
    goto fail;
  }
  for (int32_t i = 0; i < *sampleCount_out; ++i) {
    sessionId_out[i] = sample_out[i]->sessionId;
  }
  return 0;

fail:
  // Must come first: it reads the session samples, which may go with the entry below. The count of
  // 0 then tells the caller that there are no samples to use or give back.
  undoSessionSamples(wh, *sampleCount_out, sample_out);
  *sampleCount_out = 0;
  if (entry != nullptr) {
    // A stored entry needs the full removal. One that was not stored is just returned, and an
    // instance registered by this very call goes too if it holds nothing.
    if (stored) {
      int32_t returned = 0;
      wh->_removeEntryFcn(self, &returned, wh, entry, 1, 0);
    } else {
      WriterHistoryMemoryPlugin_returnEntry(self, wh, entry);
      if (created && instance->count == 0) {
        WriterHistoryMemoryPlugin_removeInstanceEntry(self, wh, &instance->parent.keyHash);
      }
    }
  }
  // If the failed entry had taken 10, the next sample gets 10 again.
  wh->_nextVirtualSn = wh->_savedNextVirtualSn;
  return result;
}

// Sends a stored sample again through the historical session. No new entry is made: the existing
// one gets a further session sample, which shares the data, reference count and cookie of
// sample_in and is on loan to the caller. The entry must not have been removed, and sample_in must
// have exactly one virtual sample. Result 1 also covers a history without a historical session.
int32_t WriterHistoryMemoryPlugin_addHistoricalSample(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
    REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *timestamp_in,
    void *serializationOption, const MIGRtpsGuid *readerGuid_in, const QEXNtpTime *now_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addHistoricalSample";
  WHM_PRECONDITION(METHOD_NAME, sample_in == ((void *)0), return 1);
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || sample_out == ((void *)0) || sessionId_out == ((void *)0) || history_in == ((void *)0),
      return 1);
  WHM_PRECONDITION(METHOD_NAME, self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  *sample_out = nullptr;
  if (wh->_historicalSessionId == -1) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_PRECONDITION_s, "historical data not enabled for this writer");
    return 1;
  }
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  WHM_PRECONDITION(METHOD_NAME, sample_in->numberOfVirtualSamples != 1, return 1);
  WriterHistoryMemoryEntry *e = sample_in->entries[0];
  WHM_PRECONDITION(METHOD_NAME, e == nullptr || e->isRemoved, return 1);
  // Falls back on the entry's own timestamp, which getEntry took from the time of the add and not
  // from the source timestamp.
  const QEXNtpTime timestamp = timestamp_in != nullptr ? *timestamp_in : e->timestamp;
  const ZOVA_WriterHistory_OriginalWriterInfo *owi = nullptr;
  const ZOVA_WriterHistory_OriginalWriterInfo *rowi = nullptr;
  WriterHistoryMemoryVirtualSample *vs =
      reinterpret_cast<WriterHistoryMemoryVirtualSample *>(REDAInlineList_getFirst(&e->sampleInfoList));
  if (vs != nullptr) {
    // A zero GUID means that no such writer was recorded, and null is passed on for it.
    if (!isZeroGuid(&vs->originalWriter.writerGuid)) owi = &vs->originalWriter;
    if (!isZeroGuid(&vs->relatedOriginalWriter.writerGuid)) rowi = &vs->relatedOriginalWriter;
  }
  static const ZOVA_WriterHistory_WriteParams kNoWriteParams{};
  const REDASequenceNumber unknown = WRITERHISTORY_SN_UNKNOWN;
  const bool hasData = sample_in->serializedData != nullptr && sample_in->serializedData[0].buffer.pointer != nullptr;
  ZOVA_WriterHistory_Sample *s = nullptr;
  // The unknown number keeps the new session sample out of any coherent set, even if one is open
  // now.
  const int32_t r = WriterHistoryMemoryPlugin_addEntryToSession(
      self, &s, wh, wh->_historicalSessionId, e, serializationOption, hasData, nullptr, sample_in->serializedData,
      nullptr, sample_in->refCount, 1, e->instance, &timestamp, &now, readerGuid_in, owi, rowi,
      &sample_in->filterStatus, sample_in->sampleValue, statusExtension, &unknown,
      writeParams != nullptr ? writeParams : &kNoWriteParams, sample_in);
  if (r != 0) {
    if (r != 5) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "add entry to historical-data session");
    }
    return r;
  }
  // The entry now waits for one more session's acknowledgement.
  ++e->protocolUnackedSessionCount;
  *sample_out = s;
  *sessionId_out = wh->_historicalSessionId;
  if (firstAvailableSn_out != nullptr || firstAvailableVirtualSn_out != nullptr) {
    if (WriterHistoryMemoryPlugin_getFirstAvailableSnFromSamples(self, firstAvailableSn_out,
                                                                 firstAvailableVirtualSn_out, wh, 1, sample_out) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "first available session sn");
      return 2;
    }
  }
  return 0;
}

// Reports the next sequence number per session or, for id -1, the history's next virtual number.
// Sessions are read through nextSnPtr, because a session need not number its samples with its own
// nextSn.
int32_t WriterHistoryMemoryPlugin_getNextSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                            ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                            const int32_t *sessionId_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getNextSn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) ||
                       sessionId_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, !WriterHistoryMemory_areSessionIdsValid(wh, sessionCount_in, sessionId_in),
                           return 1);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    sn_out[i] = sessionId_in[i] == -1 ? wh->_nextVirtualSn : *wh->_sessionManager->_sessions[sessionId_in[i]].nextSnPtr;
  }
  return 0;
}

// Acknowledges what the sessions still hold of an instance and returns 1 if no non-reclaimable
// samples are left. Only the protocol side is forced: outstanding application or durable
// acknowledgements keep the count above 0, and so do sessions in keep duration mode, where samples
// are marked but not released.
int32_t WriterHistoryMemoryPlugin_ackInstanceSamples(ZOVA_WriterHistory_Plugin * /*self*/, WriterHistoryMemory *wh,
                                                     WriterHistoryMemoryInstanceEntry *instance) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&instance->sampleList); n != nullptr;) {
    WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
    n = n->next;
    if (WriterHistoryMemoryEntry_isFullyAcked(wh, e)) {
      continue;
    }
    for (REDAInlineListNode *l = REDAInlineList_getFirst(&e->sessionSampleInfoList); l != nullptr;) {
      SessionSampleInfo *info = reinterpret_cast<SessionSampleInfo *>(l);
      l = l->next;
      ZOVA_WriterHistory_Sample *s = info->sessionSample;
      if (s == nullptr || s->isAcked) {
        continue;
      }
      WriterHistorySession *session = &wh->_sessionManager->_sessions[s->sessionId];
      if (!session->keepDurationMode) {
        s->isReclaimable = 1;
      }
      WriterHistoryMemoryPlugin_markSessionSampleAcked(wh, s);
      // Stops as soon as the count is 0, so session samples further on may stay unmarked.
      if (instance->nonReclaimableCount == 0) {
        return 1;
      }
    }
  }
  return instance->nonReclaimableCount == 0 ? 1 : 0;
}
