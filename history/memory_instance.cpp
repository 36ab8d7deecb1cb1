/*
 * Keeps the instance records of an in-memory writer history: creating, finding, lending, changing
 * the state of, replacing and freeing them. A record is indexed by key hash in keyedList, sits on
 * a state list through stateNode, and may also sit on an empty-instance list through
 * replaceInstanceNode. Adding to a full history first drops an unregistered instance, then tries a
 * replacement by kind; both end in a purge that removes samples before the record itself. Loans
 * decide when memory goes back: a record removed while lent waits on _removedInstanceList until
 * its last loan ends. Iteration and the deadline check walk keyedList, and removal moves an open
 * iteration off the node it deletes.
 */
#include <cstring>

#include "history/memory_plugin.h"
#include "platform/heap.h"

namespace {

// The node itself names the list it is on, so callers need not know it. A node on no list is left
// alone, which lets cleanup code call this unconditionally.
void removeFromList(REDAInlineListNode *node) {
  if (node->inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->inlineList, node);
  }
}

// Source-timestamp order for register and unregister: 8 when the timestamp is too old, else 0
// with *t raised to the reference when it was older within the tolerance.
int32_t checkSourceTimestampOrder(WriterHistoryMemory *wh, WriterHistoryMemoryInstanceEntry *instance, QEXNtpTime *t,
                                  const char *method) {
  // With batching on, or any setting other than 1, *t is accepted unchanged.
  if (wh->_property.batchEnabled || wh->_property.destinationOrderBySourceTimestamp != 1) {
    return 0;
  }
  // Starting from *t itself makes the comparison below equal, so a new instance under per-instance
  // scope, which has no earlier timestamp, passes.
  QEXNtpTime reference = *t;
  if (wh->_property.destinationOrderScope != 0) {
    reference = wh->_lastSourceTimestamp;
  } else if (instance != nullptr) {
    // Scope 0 compares only with the same instance; any other scope compares with the last
    // timestamp of the whole history.
    reference = instance->lastSourceTimestamp;
  }
  if (QEXNtpTime_compare(*t, reference) < 0) {
    QEXNtpTime bound{0, 0};
    // With a reference of 100 s and a tolerance of 30 s the bound is 70 s: a timestamp of 60 s is
    // refused with 8, one of 80 s is raised to 100 s. An infinite tolerance leaves the bound at
    // zero, so late timestamps are raised rather than refused.
    if (wh->_property.sourceTimestampTolerance.sec != 0x7FFFFFFF) {
      bound = QEXNtpTime_subtract(reference, wh->_property.sourceTimestampTolerance);
    }
    if (QEXNtpTime_compare(*t, bound) < 0) {
      WHM_WARN(method, &WriterHistoryLog_OUT_OF_ORDER);
      return 8;
    }
    *t = reference;
  }
  return 0;
}

// Stores the timestamp where the next order check will look for it. The history-wide value also
// serves as the default when register or unregister gets no source timestamp, and a per-instance
// store leaves it untouched.
void recordSourceTimestamp(WriterHistoryMemory *wh, WriterHistoryMemoryInstanceEntry *instance, const QEXNtpTime &t) {
  if (wh->_property.destinationOrderBySourceTimestamp && wh->_property.destinationOrderScope == 0 &&
      !wh->_property.singleInstance && instance != nullptr) {
    instance->lastSourceTimestamp = t;
  } else {
    wh->_lastSourceTimestamp = t;
  }
}

// Appending at the back keeps the instance that has been longest in a state at the front, where
// the searches for a replacement start. The node must leave its old list first, since it can be
// linked into only one.
void moveToBack(REDAInlineList *list, WriterHistoryMemoryInstanceEntry *instance) {
  removeFromList(&instance->stateNode.node);
  REDAInlineList_addNodeToBackEA(list, &instance->stateNode.node);
}

// Undoes the key and session storage that addInstance sets up, including a half-finished setup:
// null pointers are skipped and released ones are set to null. It must run before the record goes
// back to its pool, because the record holds the only pointers to this storage.
void releaseKeyStorage(WriterHistoryMemory *wh, WriterHistoryMemoryInstanceEntry *instance) {
  if (instance->parent.serializedKey != nullptr) {
    // The inline slot is a single element; a pooled array has one slot per encapsulation. Looping
    // to encapsulationCount over the inline slot would read past it if the count were larger.
    const int32_t slots =
        instance->parent.serializedKey == &instance->parent.inlineSerializedKey ? 1 : wh->_property.encapsulationCount;
    for (int32_t i = 0; i < slots; ++i) {
      if (instance->parent.serializedKey[i].pointer != nullptr) {
        // The pointer passed is the one behind the 4-byte marker that addInstance writes at the
        // start of each buffer, not the start of the allocation.
        WriterHistoryMemoryPlugin_returnKeyBuffer(wh, instance->parent.serializedKey[i].pointer, i);
        instance->parent.serializedKey[i].pointer = nullptr;
      }
    }
    // The array goes back only after its slots were emptied, as it holds the key pointers. The
    // inline slot is part of the record and belongs to no pool.
    if (instance->parent.serializedKey != &instance->parent.inlineSerializedKey) {
      REDAFastBufferPool_returnBuffer(wh->keyDataArrayPool, instance->parent.serializedKey);
    }
    instance->parent.serializedKey = nullptr;
  }
  // inlineSessionId lives inside the record, so only a separately taken array is returned to the
  // pool.
  if (instance->sessionIds != nullptr && instance->sessionIds != &instance->inlineSessionId) {
    REDAFastBufferPool_returnBuffer(wh->sessionIdArrayPool, instance->sessionIds);
  }
  instance->sessionIds = nullptr;
}

// An instance is linked through two independent nodes, and both must be unlinked before the record
// is freed or a list would keep pointing into returned memory. This also takes a lent, removed
// instance off _removedInstanceList, which uses stateNode.
void takeOffAllLists(WriterHistoryMemoryInstanceEntry *instance) {
  removeFromList(&instance->stateNode.node);
  removeFromList(&instance->replaceInstanceNode.node);
}

// Purges one instance after telling the listener.
int32_t replaceInstance(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                        WriterHistoryMemoryInstanceEntry *instance, const char *method) {
  // Copied because the purge can return the record to its pool, and a reference into the record
  // would then outlive it.
  const MIGRtpsKeyHash key = instance->parent.keyHash;
  // The listener hears of the replacement while the instance still exists. A nonzero answer stops
  // here and leaves the instance as it was.
  if (wh->_listener.on_replace_instance != nullptr && wh->_listener.on_replace_instance(&wh->_listener, &key) != 0) {
    WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "on replace instance");
    return 2;
  }
  if (WriterHistoryMemoryPlugin_purgeInstance(self, wh, &key) != 0) {
    WHM_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "purge instance");
    return 2;
  }
  return 0;
}

}  // namespace

// Frees a record that removeInstanceEntry has already taken out of keyedList and out of
// _instanceCount; neither is touched here. The instance pointer is invalid afterwards.
void WriterHistoryMemoryPlugin_releaseInstanceRecord(WriterHistoryMemory *wh,
                                                     WriterHistoryMemoryInstanceEntry *instance, int32_t *result) {
  // Finalizing comes first because the listener is handed the instance with its key buffers still
  // in place. A failure is logged and reported as 2, but the release goes on so that the record is
  // not leaked.
  if (wh->_listener.finalize_instance != nullptr &&
      wh->_listener.finalize_instance(&wh->_listener, &instance->parent) != 0) {
    WHM_ERROR("WriterHistoryMemoryPlugin_destroyHistory", &QEX_LOG_ANY_FAILURE_s, "finalize instance");
    // Written only on failure, so one variable can collect the outcome of several releases without
    // a later success hiding an earlier error.
    if (result != nullptr) {
      *result = 2;
    }
  }
  takeOffAllLists(instance);
  releaseKeyStorage(wh, instance);
  REDAFastBufferPool_returnBuffer(wh->keyedEntryPool, instance);
}

void WriterHistoryMemoryPlugin_releaseRemovedInstances(WriterHistoryMemory *wh, int32_t *result) {
  // Taking the first node each time ends the loop because releaseInstanceRecord unlinks it. Loan
  // counts are not looked at, so nobody may still use a lent instance when this runs.
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_removedInstanceList)) {
    WriterHistoryMemoryInstanceEntry *instance = WriterHistoryMemoryInstanceEntry_fromNode(n);
    WriterHistoryMemoryPlugin_releaseInstanceRecord(wh, instance, result);
  }
}

// Files an instance without samples under its current state, so that
// dropFullyAckedUnregisteredInstance can find it without a search. It does nothing while samples
// remain or when empty instances are not to be replaced.
void WriterHistoryMemoryPlugin_appendEmptyInstance(WriterHistoryMemory *wh,
                                                   WriterHistoryMemoryInstanceEntry *instance) {
  if (!wh->_property.replaceEmptyInstances || instance->count != 0) {
    return;
  }
  // The node may still be on the list of an earlier state, for instance empty and alive before an
  // unregister.
  removeFromList(&instance->replaceInstanceNode.node);
  // Being unregistered outranks being disposed: an instance that is both goes to the unregistered
  // list, and the disposed list takes only those still registered.
  REDAInlineList *list = instance->disposed && instance->parent.registered ? &wh->_emptyDisposedInstanceList
                         : instance->parent.registered                     ? &wh->_emptyAliveInstanceList
                                                                           : &wh->_emptyUnregisteredInstanceList;
  REDAInlineList_addNodeToBackEA(list, &instance->replaceInstanceNode.node);
}

// Brings flags, times and state list in line with the kind of a sample. The three must change
// together, because replacement picks by list while the purge delays and the deadline check read
// the times and flags.
void WriterHistoryMemoryPlugin_applyInstanceStateChange(WriterHistoryMemory *wh,
                                                        WriterHistoryMemoryInstanceEntry *instance,
                                                        ZOVA_WriterHistory_SampleKind kind,
                                                        const MIGRtpsGuid *readerGuid, const QEXNtpTime *now) {
  static const MIGRtpsGuid zero{};
  // A sample aimed at one reader must not unregister the instance for the others. A null or zero
  // GUID means the sample is meant for all of them.
  const bool directed = readerGuid != nullptr && MIGRtpsGuid_compare(readerGuid, &zero) != 0;
  switch (kind) {
    case ZOVA_WRITERHISTORY_DATA_SAMPLE:
      instance->disposed = 0;
      instance->parent.registered = 1;
      // A data sample starts a new alive period, even for an instance that was disposed or
      // unregistered. aliveTime is what replacement kind 5 compares with a disposeTime.
      instance->aliveTime = *now;
      instance->lastWriteTime = *now;
      moveToBack(&wh->_aliveInstanceList, instance);
      break;
    case ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE:
      // A plain unregister leaves lastWriteTime and disposed as they were; when directed it
      // changes nothing at all.
      if (!directed) {
        instance->parent.registered = 0;
        instance->unregisterTime = *now;
        moveToBack(&wh->_unregisteredInstanceList, instance);
      }
      break;
    case ZOVA_WRITERHISTORY_DISPOSE_SAMPLE:
      instance->disposed = 1;
      instance->disposeTime = *now;
      // A dispose counts as a write by a registered writer, so an instance that was unregistered
      // becomes registered again and moves to the disposed list.
      instance->parent.registered = 1;
      instance->lastWriteTime = *now;
      moveToBack(&wh->_disposedInstanceList, instance);
      break;
    case ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE:
      instance->disposed = 1;
      instance->disposeTime = *now;
      instance->lastWriteTime = *now;
      // Undirected, the instance ends up on the unregistered list with both times set. Directed,
      // only the dispose half applies and it stays registered.
      if (!directed) {
        instance->parent.registered = 0;
        instance->unregisterTime = *now;
        moveToBack(&wh->_unregisteredInstanceList, instance);
      } else {
        instance->parent.registered = 1;
        moveToBack(&wh->_disposedInstanceList, instance);
      }
      break;
    default:
      break;
  }
}

// Looks up a record by key hash and returns 0 when found, 6 when there is none and 1 on bad
// arguments. No loan is taken, so the result holds only until the instance is removed.
int32_t WriterHistoryMemoryPlugin_findInstanceEntry(ZOVA_WriterHistory_Plugin *self,
                                                    WriterHistoryMemoryInstanceEntry **instanceEntry,
                                                    WriterHistoryMemory *wh, const MIGRtpsKeyHash *instanceKeyHash) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_findInstanceEntry";
  // The output pointer is checked on its own so that it can be cleared before the other checks,
  // and a caller sees null on the later failures too.
  WHM_PRECONDITION(METHOD_NAME, instanceEntry == ((void *)0), return 1);
  *instanceEntry = nullptr;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || instanceKeyHash == ((void *)0) || wh == ((void *)0), return 1);
  // With a single instance the key hash is not compared at all; the answer is 6 until addInstance
  // has created the entry.
  if (wh->_property.singleInstance) {
    *instanceEntry = wh->_singleInstanceEntry;
    return wh->_singleInstanceEntry != nullptr ? 0 : 6;
  }
  // The instance found last, again: the key hash compares as keyedList compares it.
  if (WriterHistoryMemoryInstanceEntry *last = wh->_lastFoundInstance; last != nullptr) {
    const MIGRtpsKeyHash &k = last->parent.keyHash;
    // The lengths must match before bytes are compared, and the comparison is capped at 16 bytes
    // whatever length says.
    if (k.length == instanceKeyHash->length &&
        std::memcmp(k.value, instanceKeyHash->value, k.length > 16 ? 16 : k.length) == 0) {
      *instanceEntry = last;
      return 0;
    }
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDAHashedSkiplist_findNode(wh->keyedList, &node, &found, instanceKeyHash);
  if (!found || node == nullptr) {
    return 6;
  }
  *instanceEntry = static_cast<WriterHistoryMemoryInstanceEntry *>(node->userData);
  // Only a successful list search changes the remembered instance; a miss keeps the former one,
  // which is still valid.
  wh->_lastFoundInstance = *instanceEntry;
  return 0;
}

// Creates a registered, alive instance, making room first if the limit is reached. It returns 0, 1
// for bad arguments or a duplicate key, 2 for a failed step, 3 when samples block every way to
// make room and 5 when no instance qualifies. On any error *instance stays null.
int32_t WriterHistoryMemoryPlugin_addInstance(ZOVA_WriterHistory_Plugin *self,
                                              WriterHistoryMemoryInstanceEntry **instance, WriterHistoryMemory *wh,
                                              const MIGRtpsKeyHash *instanceKeyHash, const void *userData,
                                              const REDABuffer *serializedKeys, const QEXNtpTime *now) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_addInstance";
  WHM_PRECONDITION(METHOD_NAME, instance == ((void *)0), return 1);
  *instance = nullptr;
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || instanceKeyHash == ((void *)0) || now == ((void *)0) ||
                       self->classId != (1),
                   return 1);
  const int32_t maxInstances = wh->_property.instanceCount.maximalCount;
  // A negative maximum means no limit. With a maximum of 10, the tenth instance is added directly,
  // and the eleventh needs one to go first.
  if (maxInstances >= 0 && wh->_instanceCount >= maxInstances) {
    int32_t space = 0;
    // Unregistered instances go first, or empty ones where these may be replaced. Only one is
    // dropped, and without useDelay the purge delay does not protect it.
    const int32_t drop =
        WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance(self, &space, wh, nullptr, nullptr, 0, 0);
    // Keeps this value when no replacement is tried, so that the error below is then chosen from
    // the drop result alone.
    int32_t replacement = -1;
    if (!space && wh->_property.instanceReplacementKind != 0) {
      WriterHistoryMemoryInstanceEntry *victim = nullptr;
      replacement = WriterHistoryMemoryPlugin_getInstanceToReplace(self, wh, &victim);
      // The victim must really be purged before space counts as made; if the listener or the purge
      // fails, no instance is added.
      if (replacement == 0 && victim != nullptr) {
        if (replaceInstance(self, wh, victim, METHOD_NAME) != 0) {
          return 2;
        }
        space = 1;
      }
    }
    if (!space) {
      // The replacement result is judged before the drop result. Candidates that all hold
      // non-reclaimable samples give 3, a condition acknowledgements can clear; having no
      // candidate of the right state gives 5.
      if (replacement == WRITERHISTORY_MEMORY_NO_REPLACEABLE_INSTANCE) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
        return 3;
      }
      if (replacement == WRITERHISTORY_MEMORY_REPLACEMENT_NOT_POSSIBLE ||
          drop == WRITERHISTORY_MEMORY_NO_UNREGISTERED) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_OUT_OF_RESOURCES);
        return 5;
      }
      if (drop == WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED) {
        WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
        return 3;
      }
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "dropFullyAckedUnregisteredInstance");
      return 2;
    }
  }
  WriterHistoryMemoryInstanceEntry *e =
      static_cast<WriterHistoryMemoryInstanceEntry *>(REDAFastBufferPool_getBuffer(wh->keyedEntryPool));
  if (e == nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "entry");
    return 2;
  }
  // Pool memory may hold an old record. Zeroing it makes every pointer null and every count 0,
  // which the cleanup at fail relies on whichever step it is reached from.
  std::memset(static_cast<void *>(e), 0, sizeof(*e));
  REDAInlineList_init(&e->sampleList);
  REDAInlineList_init(&e->notAliveEntryList);
  REDAInlineListNode_init(&e->stateNode.node);
  // Each node carries a pointer to its record, since the two nodes sit at different places inside
  // it and both kinds of list lead back to an instance.
  e->stateNode.owner = e;
  REDAInlineListNode_init(&e->replaceInstanceNode.node);
  e->replaceInstanceNode.owner = e;
  // Every jump to fail reports 2 unless the duplicate case below changes it.
  int32_t result = 2;
  // A single session needs only one id, kept inside the record; otherwise an array comes from the
  // pool.
  if (wh->_sessionManager->numberOfSessions == 1) {
    e->sessionIds = &e->inlineSessionId;
  } else if ((e->sessionIds = static_cast<int32_t *>(REDAFastBufferPool_getBuffer(wh->sessionIdArrayPool))) ==
             nullptr) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "session id array");
    goto fail;
  }
  e->parent.keyHash = *instanceKeyHash;
  e->parent.registered = 1;
  // The record is linked before it is complete, so the fail path has to unlink it again.
  REDAInlineList_addNodeToBackEA(&wh->_aliveInstanceList, &e->stateNode.node);
  e->aliveTime = *now;
  // A new instance has no samples yet, so it is at once a candidate for empty-instance
  // replacement.
  if (wh->_property.replaceEmptyInstances) {
    REDAInlineList_addNodeToBackEA(&wh->_emptyAliveInstanceList, &e->replaceInstanceNode.node);
  }
  // Without a key source or key pools no storage is taken and serializedKey stays null, which
  // later steps test for.
  if ((userData != nullptr || serializedKeys != nullptr) && wh->keyedDataPoolArray != nullptr) {
    const int32_t encCount = wh->_property.encapsulationCount;
    if (encCount <= 1) {
      e->parent.serializedKey = &e->parent.inlineSerializedKey;
      e->parent.inlineSerializedKey.pointer = nullptr;
      e->parent.inlineSerializedKey.length = 0;
    } else if ((e->parent.serializedKey =
                    static_cast<REDABuffer *>(REDAFastBufferPool_getBuffer(wh->keyDataArrayPool))) == nullptr) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "keyDataArray");
      goto fail;
    } else {
      // Empty slots let releaseKeyStorage return just the buffers obtained so far if a later
      // encapsulation fails.
      std::memset(e->parent.serializedKey, 0, sizeof(REDABuffer) * static_cast<size_t>(encCount));
    }
    for (int32_t i = 0; i < encCount; ++i) {
      REDAFastBufferPool *pool = wh->keyedDataPoolArray[i];
      // An encapsulation without a pool keeps a null slot, and the copy further down skips it.
      if (pool == nullptr) {
        continue;
      }
      int32_t need = 0;
      // The needed size is worked out only when oversized keys are allowed. Otherwise it stays 0,
      // which never exceeds the pool size, so the pool is used.
      if (wh->_keyBufferOverflow) {
        if (serializedKeys != nullptr) {
          need = serializedKeys[i].length;
        } else if (wh->_listener.get_sample_serialized_size != nullptr) {
          wh->_listener.get_sample_serialized_size(&wh->_listener, &need, userData);
        }
        // Room for the marker in front of the key.
        need += 4;
      }
      const int32_t poolSize = REDAFastBufferPool_getBufferSize(pool);
      char *storage = nullptr;
      uint32_t marker = 1;
      int32_t length = poolSize - 4;
      // With 36-byte pool buffers, a 20-byte key needs 24 bytes and uses the pool, with 32 usable
      // bytes. A 60-byte key needs 64, so it gets a heap buffer of that size with 60 usable bytes.
      if (need > poolSize) {
        void *p = nullptr;
        // At least 4, so that the marker at the start of the buffer is aligned as well.
        const int32_t alignment =
            wh->_property.serializedKeyMaxSizes[i].alignment < 4 ? 4 : wh->_property.serializedKeyMaxSizes[i].alignment;
        storage = static_cast<char *>(QEXOsapiHeap_allocateBufferAligned(&p, static_cast<size_t>(need), alignment));
        marker = 0;
        length = need - 4;
        if (storage == nullptr) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "initialize instance");
          goto fail;
        }
      } else if ((storage = static_cast<char *>(REDAFastBufferPool_getBuffer(pool))) == nullptr) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "keyData");
        goto fail;
      }
      // The marker records where the buffer came from, 1 for the pool and 0 for the heap. The slot
      // then points behind it, so users of the key never see it.
      std::memcpy(storage, &marker, sizeof(marker));
      e->parent.serializedKey[i].pointer = storage + 4;
      e->parent.serializedKey[i].length = length;
    }
  }
  // When both sources are given, userData wins: the listener initializes the instance from it and
  // serializedKeys is not copied.
  if (userData != nullptr) {
    if (wh->_listener.initialize_instance(&wh->_listener, &e->parent, 1, userData) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "initialize instance");
      goto fail;
    }
  } else if (serializedKeys != nullptr && e->parent.serializedKey != nullptr) {
    for (int32_t i = 0; i < wh->_property.encapsulationCount; ++i) {
      if (serializedKeys[i].length > 0 && e->parent.serializedKey[i].pointer != nullptr) {
        // Never more than the slot holds.
        const int32_t n = serializedKeys[i].length < e->parent.serializedKey[i].length
                              ? serializedKeys[i].length
                              : e->parent.serializedKey[i].length;
        std::memcpy(e->parent.serializedKey[i].pointer, serializedKeys[i].pointer, static_cast<size_t>(n));
        e->parent.serializedKey[i].length = n;
      }
    }
  }
  // Until the first write, the deadline runs from the creation of the instance.
  e->deadlineBaseTime = *now;
  {
    // The enclosing braces matter: C++ forbids a goto past initialized variables into their scope,
    // and the earlier jumps to fail would do that without them.
    int exists = 0;
    REDASkiplistNode *node = REDAHashedSkiplist_assertNodeEA(wh->keyedList, &exists, e, 0);
    if (node == nullptr || exists) {
      if (node == nullptr) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "assert node");
      }
      // The instance may already have been initialized by the listener, so it is finalized before
      // its storage goes.
      if (wh->_listener.finalize_instance != nullptr) {
        wh->_listener.finalize_instance(&wh->_listener, &e->parent);
      }
      // A key that is already present is the caller's mistake and gives 1; a failed insertion
      // keeps 2.
      if (exists) {
        WHM_PRECONDITION_NO_TEXT(METHOD_NAME, true, result = 1);
      }
      goto fail;
    }
  }
  // Counted only once nothing can fail any more, so the fail path has no count to undo.
  ++wh->_instanceCount;
  if (wh->_property.singleInstance) {
    wh->_singleInstanceEntry = e;
  }
  *instance = e;
  return 0;

fail:
  // The same three steps undo any stage, since unlinked nodes and null pointers are passed over.
  takeOffAllLists(e);
  releaseKeyStorage(wh, e);
  REDAFastBufferPool_returnBuffer(wh->keyedEntryPool, e);
  return result;
}

// Takes an instance out of the index and frees it, or parks it while it is lent. Samples are not
// removed here, so callers must have emptied the instance. WRITERHISTORY_MEMORY_LOANED_ENTRY means
// it is gone from the index but not yet freed, which the callers here treat as success.
int32_t WriterHistoryMemoryPlugin_removeInstanceEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                      const MIGRtpsKeyHash *keyHash) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_removeInstanceEntry";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || keyHash == ((void *)0), return 1);
  // The node is only detached at this point; it is deleted further down, after the iteration has
  // read its neighbour.
  REDASkiplistNode *node = REDAHashedSkiplist_removeNodeEA(wh->keyedList, keyHash);
  WHM_PRECONDITION_NO_TEXT(METHOD_NAME, node == nullptr, return 1);
  WriterHistoryMemoryInstanceEntry *instance = static_cast<WriterHistoryMemoryInstanceEntry *>(node->userData);
  // An instance iteration standing on the node goes on after it.
  if (wh->_keyedIteratorNode == node) {
    // nextInstance steps forward before it reads, so standing on the predecessor leads to the
    // successor. With A, B, C and the iteration on B, removing B moves it to A and the next call
    // returns C.
    wh->_keyedIteratorNode = node->backward;
  }
  // The chosen start was removed before it was returned. The iteration then begins with the
  // instance that followed it.
  if (wh->_initialKeyedNode == node) {
    wh->_initialKeyedNode = nullptr;
    wh->_keyedIteratorNode = node->backward;
  }
  REDAHashedSkiplist_deleteNode(wh->keyedList, node);
  // Needs no test of the mode, since addInstance sets this pointer only for a single instance.
  wh->_singleInstanceEntry = nullptr;
  if (wh->_lastFoundInstance == instance) wh->_lastFoundInstance = nullptr;
  // The count covers indexed instances only. A lent record no longer counts, though it keeps its
  // pool buffer until the last loan ends.
  --wh->_instanceCount;
  // Read when a loan ends, to tell a record that must then be freed from one that is still in the
  // index.
  instance->removed = 1;
  // Off every list now, so that no replacement or iteration finds it again.
  takeOffAllLists(instance);
  // stateNode is free again after the unlinking above and is reused to hold the record on the
  // removed list.
  if (instance->loanCount > 0) {
    // Lent: freed by the return of its last loan (or by destroy_history).
    REDAInlineList_addNodeToBackEA(&wh->_removedInstanceList, &instance->stateNode.node);
    return WRITERHISTORY_MEMORY_LOANED_ENTRY;
  }
  int32_t result = 0;
  // A listener failure is passed on to the caller, but the record is released all the same, so the
  // instance must not be used or removed again after an error from here.
  if (wh->_listener.finalize_instance != nullptr &&
      (result = wh->_listener.finalize_instance(&wh->_listener, &instance->parent)) != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "finalize instance");
  }
  releaseKeyStorage(wh, instance);
  REDAFastBufferPool_returnBuffer(wh->keyedEntryPool, instance);
  return result;
}

// Picks an instance to give up, without changing anything. Kind 1 takes only alive instances, 2
// only disposed ones, 3 alive before disposed, 4 disposed before alive, and 5 the older of the
// two. Unregistered instances are not considered, as addInstance tries to drop those first.
int32_t WriterHistoryMemoryPlugin_getInstanceToReplace(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                       WriterHistoryMemoryInstanceEntry **instanceOut) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_getInstanceToReplace";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || wh == ((void *)0) || instanceOut == ((void *)0) || self->classId != (1),
                   return 1);
  *instanceOut = nullptr;
  const int32_t k = wh->_property.instanceReplacementKind;
  const bool aliveEmpty = REDAInlineList_getFirst(&wh->_aliveInstanceList) == nullptr;
  const bool disposedEmpty = REDAInlineList_getFirst(&wh->_disposedInstanceList) == nullptr;
  if (k <= 0 || k > 5) {
    return WRITERHISTORY_MEMORY_REPLACEMENT_NOT_POSSIBLE;
  }
  if (k == 2 && disposedEmpty) {
    return WRITERHISTORY_MEMORY_REPLACEMENT_NOT_POSSIBLE;
  }
  // Kind 1 needs an alive instance, while kinds 3, 4 and 5 fail here only when both lists are
  // empty.
  if (aliveEmpty && (k == 1 || disposedEmpty)) {
    return WRITERHISTORY_MEMORY_REPLACEMENT_NOT_POSSIBLE;
  }
  REDAInlineList *first = (k == 2 || k == 4) ? &wh->_disposedInstanceList : &wh->_aliveInstanceList;
  REDAInlineList *second =
      (k == 3 || k == 5) ? &wh->_disposedInstanceList : (k == 4 ? &wh->_aliveInstanceList : nullptr);
  // Returns the first instance from the front, so the one longest on the list, whose samples can
  // all be reclaimed. A null list, as kinds 1 and 2 have for their second choice, gives no
  // candidate.
  auto candidate = [](REDAInlineList *list) -> WriterHistoryMemoryInstanceEntry * {
    for (REDAInlineListNode *n = list == nullptr ? nullptr : REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
      WriterHistoryMemoryInstanceEntry *i = WriterHistoryMemoryInstanceEntry_fromNode(n);
      if (i->nonReclaimableCount == 0) {
        return i;
      }
    }
    return nullptr;
  };
  WriterHistoryMemoryInstanceEntry *a = candidate(first);
  // The second list matters only as a fallback, except for kind 5, which needs a candidate from
  // each to compare.
  WriterHistoryMemoryInstanceEntry *b = (k == 5 || a == nullptr) ? candidate(second) : nullptr;
  if (a == nullptr && b == nullptr) {
    return WRITERHISTORY_MEMORY_NO_REPLACEABLE_INSTANCE;
  }
  // Both are set only for kind 5. Alive since 10 and disposed at 20 gives up the alive one;
  // disposed at 5 gives up the disposed one, as does a tie.
  if (a != nullptr && b != nullptr) {
    *instanceOut = QEXNtpTime_compare(b->disposeTime, a->aliveTime) > 0 ? a : b;
  } else {
    *instanceOut = a != nullptr ? a : b;
  }
  return 0;
}

// Registers an instance, creating it if its key is unknown, and moves it to the alive list.
// Registering an existing one again keeps its samples and its aliveTime.
int32_t WriterHistoryMemoryPlugin_registerInstance(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData,
                                                   const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_registerInstance";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || instanceKeyHash_in == ((void *)0) || self->classId != (1),
      return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // A single-instance history can be registered only until its one instance exists.
  WHM_PRECONDITION(METHOD_NAME, (wh->_property.singleInstance && wh->_singleInstanceEntry != ((void *)0)), return 1);
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  QEXNtpTime t = sourceTimestamp != nullptr ? *sourceTimestamp : wh->_lastSourceTimestamp;
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, instanceKeyHash_in);
  // Not found is expected here and leads to creation below; only other errors end the call.
  if (r != 0 && r != 6) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
    return 2;
  }
  // Checked before anything is created, so a refused timestamp leaves no new instance behind. t
  // may come back raised to the reference.
  if ((r = checkSourceTimestampOrder(wh, instance, &t, METHOD_NAME)) != 0) {
    return r;
  }
  if (instance == nullptr) {
    r = WriterHistoryMemoryPlugin_addInstanceForWrite(self, &instance, wh, instanceKeyHash_in, userData, nullptr, &now,
                                                      METHOD_NAME);
    if (r != 0) {
      return r;
    }
    // Asks the listener once per live session whether the new instance belongs to it and stores
    // the ids that pass. Only new instances are evaluated; an existing one keeps the ids it has.
    if (wh->_listener.evaluate_sample != nullptr) {
      const int32_t live = WriterHistoryMemoryPlugin_getLiveSessionCount(self, wh);
      for (int32_t i = 0; i < live; ++i) {
        // Sessions flagged in this map get no stored answer.
        if (wh->_nonCacheableSessionIdsMap[i]) {
          continue;
        }
        ZOVA_WriterHistory_SampleMetadata metadata{};
        // No sample exists yet, so the evaluation runs on otherwise empty metadata with an unknown
        // sequence number.
        metadata.relatedOriginalWriterInfo.sn = WRITERHISTORY_SN_UNKNOWN;
        int32_t passes = 0;
        int32_t cacheable = 0;
        if (wh->_listener.evaluate_sample(&wh->_listener, userData, &metadata, i, &passes, &cacheable) != 0) {
          WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "evaluate_sample");
          return 2;
        }
        if (passes) {
          // sessionIds has room for numberOfSessions ids, or just one when stored inline, so this
          // bound keeps the append within it.
          if (instance->sessionIdCount >= static_cast<int32_t>(wh->_sessionManager->numberOfSessions)) {
            WHM_ERROR(METHOD_NAME, &WriterHistoryLog_OUT_OF_RESOURCES);
            return 5;
          }
          instance->sessionIds[instance->sessionIdCount++] = i;
        }
      }
    }
  }
  instance->parent.registered = 1;
  moveToBack(&wh->_aliveInstanceList, instance);
  // Records t as the order check left it, so a late but tolerated timestamp does not move the
  // reference back.
  recordSourceTimestamp(wh, instance, t);
  return 0;
}

// Marks an instance as unregistered. With samples it waits on the unregistered list for a later
// drop; without any it is removed straight away. A refused timestamp gives 8 and changes nothing.
int32_t WriterHistoryMemoryPlugin_unregisterInstance(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in,
                                                     const MIGRtpsKeyHash *instanceKeyHash_in,
                                                     const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_unregisterInstance";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || self->classId != (1) || instanceKeyHash_in == ((void *)0),
      return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WHM_PRECONDITION(METHOD_NAME, wh->_property.singleInstance == (1), return 1);
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  QEXNtpTime t = sourceTimestamp != nullptr ? *sourceTimestamp : wh->_lastSourceTimestamp;
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, instanceKeyHash_in);
  // Unlike in registerInstance, an unknown key is an error, as there is nothing to unregister.
  if (r == 6) {
    WHM_ERROR(METHOD_NAME, &WriterHistoryLog_INSTANCE_NOT_FOUND);
    return 6;
  }
  if (r != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
    return 2;
  }
  if ((r = checkSourceTimestampOrder(wh, instance, &t, METHOD_NAME)) != 0) {
    return r;
  }
  instance->parent.registered = 0;
  instance->unregisterTime = now;
  // Must come before the removal below, which may free the instance.
  recordSourceTimestamp(wh, instance, t);
  if (instance->count != 0) {
    moveToBack(&wh->_unregisteredInstanceList, instance);
    return 0;
  }
  r = WriterHistoryMemoryPlugin_removeInstanceEntry(self, wh, instanceKeyHash_in);
  // A lent instance has left the index and is freed when its last loan ends, so this counts as
  // done.
  if (r != 0 && r != WRITERHISTORY_MEMORY_LOANED_ENTRY) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove instance");
    return 2;
  }
  return 0;
}

// Gives callers the public part of an instance, by default with a loan that keeps the record alive
// even if it is removed meanwhile. Each such loan must be given back through returnInstanceLoan.
int32_t WriterHistoryMemoryPlugin_findInstance(ZOVA_WriterHistory_Plugin *self,
                                               ZOVA_WriterHistory_Instance **instance_out,
                                               ZOVA_WriterHistory_Handle *history_in,
                                               const MIGRtpsKeyHash *instanceKeyHash_in, int32_t noLoan) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_findInstance";
  WHM_PRECONDITION(METHOD_NAME, instance_out == ((void *)0), return 1);
  *instance_out = nullptr;
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || history_in == ((void *)0) || instance_out == ((void *)0) ||
                       instanceKeyHash_in == ((void *)0) || self->classId != (1),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  const int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, instanceKeyHash_in);
  if (r == 6) {
    return 6;
  }
  if (r != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
    return 2;
  }
  // With noLoan set, the pointer is valid only as long as nothing removes the instance.
  if (!noLoan) {
    ++instance->loanCount;
  }
  *instance_out = &instance->parent;
  return 0;
}

// Ends one loan. When it was the last, the instance is freed if it was removed meanwhile, or
// dropped if it is unregistered and fully acknowledged. *instanceReusable_out tells whether that
// made an instance available; the caller must not use instance_in after returning its last loan.
int32_t WriterHistoryPlugin_returnInstanceLoan(ZOVA_WriterHistory_Plugin *self, int32_t *instanceReusable_out,
                                               ZOVA_WriterHistory_Handle *history_in,
                                               ZOVA_WriterHistory_Instance *instance_in) {
  const char *const METHOD_NAME = "WriterHistoryPlugin_returnInstanceLoan";
  WHM_PRECONDITION(METHOD_NAME, instanceReusable_out == ((void *)0), return 1);
  *instanceReusable_out = 0;
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || instance_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // The cast relies on parent being at the very start of the record, so it must stay the first
  // member.
  WriterHistoryMemoryInstanceEntry *instanceEntry = reinterpret_cast<WriterHistoryMemoryInstanceEntry *>(instance_in);
  // Catches a loan returned twice before the count drops below zero, provided the record still
  // exists.
  WHM_PRECONDITION(METHOD_NAME, instanceEntry->loanCount <= 0, return 1);
  --instanceEntry->loanCount;
  if (instanceEntry->loanCount > 0) {
    return 0;
  }
  if (instanceEntry->removed) {
    // Removed while lent: the last loan frees it, once.
    WriterHistoryMemoryPlugin_releaseInstanceRecord(wh, instanceEntry, nullptr);
    *instanceReusable_out = 1;
    return 0;
  }
  if (wh->_property.singleInstance) {
    return 0;
  }
  int32_t space = 0;
  // An instance unregistered while lent can now go. Only this key is tried, and the purge delay is
  // ignored.
  const int32_t r = WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance(
      self, &space, wh, &instanceEntry->parent.keyHash, nullptr, 0, 0);
  if (r == 0) {
    *instanceReusable_out = space;
  } else if (r != WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED && r != WRITERHISTORY_MEMORY_NO_UNREGISTERED) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "drop fully ack unregistered instance");
    return 2;
  }
  return 0;
}

// Removes an instance with all its samples, whatever its state. Lookup errors are returned as they
// are, so an unknown key gives 6; samples that cannot be acknowledged give 3 and the instance
// stays.
int32_t WriterHistoryMemoryPlugin_purgeInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                const MIGRtpsKeyHash *instanceKeyHash_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_purgeInstance";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || instanceKeyHash_in == ((void *)0),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  WriterHistoryMemoryInstanceEntry *instance = nullptr;
  int32_t r = WriterHistoryMemoryPlugin_findInstanceEntry(self, &instance, wh, instanceKeyHash_in);
  if (r != 0) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "find instance entry");
    return r;
  }
  // Non-reclaimable samples must be acknowledged first, or the removal loop would discard samples
  // still waiting for it.
  if (instance->nonReclaimableCount != 0 && !WriterHistoryMemoryPlugin_ackInstanceSamples(self, wh, instance)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "ack instance");
    return 3;
  }
  while (instance->count != 0) {
    // The head is read afresh each round because the removal takes the former one away. An empty
    // list ends the loop even if count is not yet 0.
    REDAInlineListNode *n = REDAInlineList_getFirst(&instance->sampleList);
    if (n == nullptr) {
      break;
    }
    int32_t returned = 0;
    if (wh->_removeEntryFcn(self, &returned, wh, WriterHistoryMemoryEntry_fromNode(n), 0, 1) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      return 2;
    }
  }
  if ((r = WriterHistoryMemoryPlugin_removeInstanceEntry(self, wh, instanceKeyHash_in)) != 0 &&
      r != WRITERHISTORY_MEMORY_LOANED_ENTRY) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove instance entry");
    return r;
  }
  return 0;
}

// Makes room by dropping one eligible instance, all of them with dropAll, or just the one whose
// key is given. Eligible means unregistered, nothing non-reclaimable left and, with useDelay,
// unregistered for at least the purge delay. It returns 0 only if something was dropped; otherwise
// the code tells whether unregistered instances remain.
int32_t WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance(ZOVA_WriterHistory_Plugin *self,
                                                                     int32_t *spaceAvailable, WriterHistoryMemory *wh,
                                                                     const MIGRtpsKeyHash *instance,
                                                                     const QEXNtpTime *now, int32_t useDelay,
                                                                     int32_t dropAll) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance";
  WHM_PRECONDITION(METHOD_NAME, spaceAvailable == ((void *)0), return 1);
  *spaceAvailable = 0;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0), return 1);
  // Dropping all and naming one instance contradict each other.
  WHM_PRECONDITION(METHOD_NAME, dropAll && instance != ((void *)0), return 1);
  QEXNtpTime threshold = WRITERHISTORY_TIME_INFINITE;
  const QEXNtpTime delay = wh->_purgeInstanceOnUnregisterDelay;
  // At time 100 with a delay of 30 the threshold is 70: an instance unregistered at 65 is dropped,
  // one at 80 stays. Without useDelay or with a zero delay the threshold is infinite and time
  // plays no part.
  if (useDelay && !(delay.sec == 0 && delay.frac == 0)) {
    threshold = QEXNtpTime_subtract(WriterHistoryMemory_now(wh, now), delay);
  }
  if (instance == nullptr && wh->_property.replaceEmptyInstances) {
    // Empty instances cost no samples, so they go first: unregistered before disposed before
    // alive. At most one is taken per call, even with dropAll, which then goes on to the
    // unregistered list.
    REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_emptyUnregisteredInstanceList);
    if (n == nullptr) n = REDAInlineList_getFirst(&wh->_emptyDisposedInstanceList);
    if (n == nullptr) n = REDAInlineList_getFirst(&wh->_emptyAliveInstanceList);
    if (n != nullptr) {
      WriterHistoryMemoryInstanceEntry *e = WriterHistoryMemoryInstanceEntry_fromNode(n);
      WHM_PRECONDITION(METHOD_NAME, e->count != 0, return 1);
      // The removal below may free the record, so the key needs its own copy.
      const MIGRtpsKeyHash key = e->parent.keyHash;
      if (wh->_listener.on_replace_instance != nullptr &&
          wh->_listener.on_replace_instance(&wh->_listener, &key) != 0) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "on replace instance");
        return 2;
      }
      // Without samples there is nothing to purge, so the record is removed directly.
      const int32_t r = WriterHistoryMemoryPlugin_removeInstanceEntry(self, wh, &key);
      if (r != 0 && r != WRITERHISTORY_MEMORY_LOANED_ENTRY) {
        WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove instance");
        return 2;
      }
      *spaceAvailable = 1;
      if (!dropAll) {
        return 0;
      }
    }
  }
  if (REDAInlineList_getFirst(&wh->_unregisteredInstanceList) != nullptr) {
    if (instance == nullptr) {
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_unregisteredInstanceList); n != nullptr;) {
        WriterHistoryMemoryInstanceEntry *e = WriterHistoryMemoryInstanceEntry_fromNode(n);
        // The successor is read before the purge, which unlinks the current node and may free its
        // record.
        n = n->next;
        if (e->nonReclaimableCount == 0 && QEXNtpTime_compare(e->unregisterTime, threshold) <= 0) {
          if (replaceInstance(self, wh, e, METHOD_NAME) != 0) {
            return 2;
          }
          *spaceAvailable = 1;
          if (!dropAll) {
            return 0;
          }
        }
      }
    } else {
      WriterHistoryMemoryInstanceEntry *e = nullptr;
      const int32_t found = WriterHistoryMemoryPlugin_findInstanceEntry(self, &e, wh, instance);
      WHM_PRECONDITION(METHOD_NAME, found != 0 || e == ((void *)0), return 1);
      // The named instance need not be on the unregistered list, so its registered flag is tested
      // as well.
      if (!e->parent.registered && e->nonReclaimableCount == 0 &&
          QEXNtpTime_compare(e->unregisterTime, threshold) <= 0) {
        if (replaceInstance(self, wh, e, METHOD_NAME) != 0) {
          return 2;
        }
        *spaceAvailable = 1;
        return 0;
      }
    }
  }
  // Reached with dropAll after at least one drop, even if other instances had to stay.
  if (*spaceAvailable) {
    return 0;
  }
  if (REDAInlineList_getFirst(&wh->_unregisteredInstanceList) != nullptr) {
    // With useDelay, the remaining instances may just be waiting for the delay to pass, so no
    // warning is logged.
    if (!useDelay) {
      WHM_WARN(METHOD_NAME, &WriterHistoryLog_UNREGISTERED_NOT_ACKED);
    }
    return WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED;
  }
  WHM_WARN(METHOD_NAME, &WriterHistoryLog_NO_UNREGISTERED);
  return WRITERHISTORY_MEMORY_NO_UNREGISTERED;
}

// Purges every disposed instance that has nothing non-reclaimable left and, with useDelay, is old
// enough. Unlike the unregistered variant it has no way to stop after the first or to pick a key,
// and an error ends the walk with earlier purges done.
int32_t WriterHistoryMemoryPlugin_dropFullyAckedDisposedInstances(ZOVA_WriterHistory_Plugin *self,
                                                                  int32_t *spaceAvailable, WriterHistoryMemory *wh,
                                                                  const QEXNtpTime *now, int32_t useDelay) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_dropFullyAckedDisposedInstances";
  WHM_PRECONDITION(METHOD_NAME, spaceAvailable == ((void *)0), return 1);
  *spaceAvailable = 0;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0), return 1);
  QEXNtpTime threshold = WRITERHISTORY_TIME_INFINITE;
  const QEXNtpTime delay = wh->_purgeInstanceOnDisposeDelay;
  if (useDelay && !(delay.sec == 0 && delay.frac == 0)) {
    threshold = QEXNtpTime_subtract(WriterHistoryMemory_now(wh, now), delay);
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_disposedInstanceList); n != nullptr;) {
    WriterHistoryMemoryInstanceEntry *e = WriterHistoryMemoryInstanceEntry_fromNode(n);
    // Moves on before the purge takes this node off the list.
    n = n->next;
    if (e->nonReclaimableCount == 0 && QEXNtpTime_compare(e->disposeTime, threshold) <= 0) {
      if (replaceInstance(self, wh, e, METHOD_NAME) != 0) {
        return 2;
      }
      *spaceAvailable = 1;
    }
  }
  if (*spaceAvailable) {
    return 0;
  }
  // The codes of the unregistered case are reused: the first means disposed instances remain, the
  // second that there are none.
  if (REDAInlineList_getFirst(&wh->_disposedInstanceList) != nullptr) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_UNREGISTERED_NOT_ACKED);
    return WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED;
  }
  WHM_WARN(METHOD_NAME, &WriterHistoryLog_NO_UNREGISTERED);
  return WRITERHISTORY_MEMORY_NO_UNREGISTERED;
}

// Frees at least count samples of one instance, oldest position in its list first, and returns 0
// if that succeeds. Entries go as a whole, so more may be freed than asked: with count 2, an entry
// of 5 samples frees 5. Samples already freed stay freed when the call falls short.
int32_t WriterHistoryMemoryPlugin_dropInstanceEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                    int32_t count, WriterHistoryMemoryInstanceEntry *instanceEntry) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_dropInstanceEntry";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || wh == ((void *)0) || instanceEntry == ((void *)0), return 1);
  int32_t freed = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&instanceEntry->sampleList); n != nullptr && freed < count;) {
    WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
    n = n->next;
    // All three kinds of acknowledgement must be complete before an entry may go.
    if (e->protocolUnackedSessionCount != 0 || e->appAckUnackedCount != 0 || e->durAckUnackedCount != 0) {
      continue;
    }
    if (WriterHistoryMemory_isNotAlive(e->kind) && !WriterHistoryMemory_canNotAliveEntryBeReclaim(wh, e)) {
      continue;
    }
    // An entry holding every sample of the instance goes only if it is not lent. In an instance of
    // 5 samples, an entry of 3 passes this test either way, while one of 5 must be free of loans.
    if (e->numberOfSamples >= instanceEntry->count &&
        !(e->numberOfSamples == instanceEntry->count && !WriterHistoryMemoryEntry_isLoaned(e))) {
      continue;
    }
    int32_t returned = 0;
    // Read before the removal, after which the entry may no longer exist.
    const int32_t samples = e->numberOfSamples;
    if (wh->_removeEntryFcn(self, &returned, wh, e, 0, 1) != 0) {
      WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "remove virtual sample");
      return 2;
    }
    // A removed entry whose memory did not come back makes no room yet, so it is not counted.
    if (returned) {
      freed += samples;
    }
  }
  if (freed >= count) {
    return 0;
  }
  // These counts cover the whole history. If nothing in it is reclaimable the history is full;
  // otherwise the shortfall is put down to loans.
  if (wh->_sampleCount == wh->_nonReclaimableSampleCount) {
    WHM_WARN(METHOD_NAME, &WriterHistoryLog_HISTORY_FULL);
    return 3;
  }
  WHM_WARN(METHOD_NAME, &WriterHistoryLog_LOANED_ENTRY);
  return WRITERHISTORY_MEMORY_LOANED_ENTRY;
}

int32_t WriterHistoryMemoryPlugin_setAutopurgeInstanceOnUnregisterDelay(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
    const QEXNtpTime *purgeInstanceOnUnregisterDelay_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setAutopurgeInstanceOnUnregisterDelay";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || purgeInstanceOnUnregisterDelay_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  // Takes effect at the next drop that runs with useDelay; instances already unregistered are
  // measured against the new delay too.
  WriterHistoryMemory_fromHandle(history_in)->_purgeInstanceOnUnregisterDelay = *purgeInstanceOnUnregisterDelay_in;
  return 0;
}

int32_t WriterHistoryMemoryPlugin_setAutopurgeInstanceOnDisposeDelay(ZOVA_WriterHistory_Plugin *self,
                                                                     ZOVA_WriterHistory_Handle *history_in,
                                                                     const QEXNtpTime *purgeInstanceOnDisposeDelay_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setAutopurgeInstanceOnDisposeDelay";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || purgeInstanceOnDisposeDelay_in == ((void *)0), return 1);
  WHM_PRECONDITION(METHOD_NAME, history_in == ((void *)0), return 1);
  const QEXNtpTime &d = *purgeInstanceOnDisposeDelay_in;
  // Only zero and infinity are accepted, so a delay of 5 s gives 11 and the former value stays.
  if (!((d.sec == 0 && d.frac == 0) || d.sec == 0x7FFFFFFF)) {
    WHM_ERROR(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
              "The Memory writer-history plugin only supports an autopurge_disposed_instances_delay value of zero or "
              "infinite");
    return 11;
  }
  WriterHistoryMemory_fromHandle(history_in)->_purgeInstanceOnDisposeDelay = d;
  return 0;
}

// Instance iteration and deadline.

namespace {

// Ends the loan the iteration holds; an instance removed meanwhile is freed at its last loan.
void endIterationLoan(WriterHistoryMemory *wh) {
  // The lent instance is kept apart from the iterator node, because removing the instance moves
  // the node on while the loan still has to be ended here.
  WriterHistoryMemoryInstanceEntry *instance = wh->_keyedIteratorInstance;
  wh->_keyedIteratorInstance = nullptr;
  if (instance == nullptr) {
    return;
  }
  if (instance->loanCount > 0) {
    --instance->loanCount;
  }
  // Only an instance already removed is freed. Unlike returnInstanceLoan, this does not try to
  // drop an unregistered one, so stepping through instances does not purge them.
  if (instance->loanCount == 0 && instance->removed) {
    WriterHistoryMemoryPlugin_releaseInstanceRecord(wh, instance, nullptr);
  }
}

}  // namespace

// Starts an iteration over keyedList, from the beginning or from a given key. It only sets the
// position; nextInstance returns the first instance.
int32_t WriterHistoryMemoryPlugin_beginInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                         ZOVA_WriterHistory_Handle *history_in,
                                                         const MIGRtpsKeyHash *startKeyHash,
                                                         int32_t endPreviousIteration_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_beginInstanceIteration";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // An iteration still open is an error unless the caller asks to end it. Only one can run per
  // history, as its position is stored there.
  WHM_PRECONDITION(
      METHOD_NAME,
      endPreviousIteration_in == (0) && (wh->_keyedIteratorNode != ((void *)0) || wh->_initialKeyedNode != ((void *)0)),
      return 1);
  endIterationLoan(wh);
  wh->_keyedIteratorNode = nullptr;
  wh->_initialKeyedNode = nullptr;
  if (startKeyHash == nullptr) {
    // The top node stands before the first instance, so the first step of nextInstance lands on
    // that one.
    REDAHashedSkiplist_gotoTopNode(wh->keyedList, &wh->_keyedIteratorNode);
    return 0;
  }
  int found = 0;
  // The start is kept apart from the iterator node so that nextInstance returns it itself instead
  // of its successor.
  REDAHashedSkiplist_findNode(wh->keyedList, &wh->_initialKeyedNode, &found, startKeyHash);
  if (!found) {
    WHM_ERROR(METHOD_NAME, &WriterHistoryLog_INSTANCE_NOT_FOUND);
    return 6;
  }
  return 0;
}

// Returns the next instance, lent until the following call, or null with 0 at the end. A caller
// that needs the instance for longer must take its own loan.
int32_t WriterHistoryMemoryPlugin_nextInstance(ZOVA_WriterHistory_Plugin *self,
                                               ZOVA_WriterHistory_Instance **instance_out,
                                               ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_nextInstance";
  WHM_PRECONDITION(METHOD_NAME, instance_out == ((void *)0), return 1);
  *instance_out = nullptr;
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  // Also fails once the end was reached, since both nodes are null then; a new iteration has to be
  // begun.
  WHM_PRECONDITION(METHOD_NAME, wh->_keyedIteratorNode == ((void *)0) && wh->_initialKeyedNode == ((void *)0),
                   return 1);
  // Ends the loan of the instance returned before, which may free it if it was removed in the
  // meantime.
  endIterationLoan(wh);
  if (wh->_initialKeyedNode != nullptr) {
    wh->_keyedIteratorNode = wh->_initialKeyedNode;
    wh->_initialKeyedNode = nullptr;
  } else if (!REDAHashedSkiplist_gotoNextNode(wh->keyedList, &wh->_keyedIteratorNode)) {
    wh->_keyedIteratorNode = nullptr;
    return 0;
  }
  WriterHistoryMemoryInstanceEntry *instance =
      static_cast<WriterHistoryMemoryInstanceEntry *>(wh->_keyedIteratorNode->userData);
  // Keeps the record alive if it is removed before the next call.
  ++instance->loanCount;
  wh->_keyedIteratorInstance = instance;
  *instance_out = &instance->parent;
  return 0;
}

// Needed when a caller stops before the end, or the last returned instance stays lent. After a
// complete run there is nothing left to release and the call does no harm.
int32_t WriterHistoryMemoryPlugin_endInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_endInstanceIteration";
  WHM_PRECONDITION(METHOD_NAME, self == ((void *)0) || history_in == ((void *)0) || self->classId != (1), return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  endIterationLoan(wh);
  wh->_keyedIteratorNode = nullptr;
  wh->_initialKeyedNode = nullptr;
  return 0;
}

int32_t WriterHistoryMemoryPlugin_setDeadlineFcn(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                 const QEXNtpTime *deadlinePeriod_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_setDeadlineFcn";
  WHM_PRECONDITION(
      METHOD_NAME,
      self == ((void *)0) || history_in == ((void *)0) || deadlinePeriod_in == ((void *)0) || self->classId != (1),
      return 1);
  // The new period applies from the next check, counted from the write and base times already
  // stored.
  WriterHistoryMemory_fromHandle(history_in)->_property.deadlinePeriod = *deadlinePeriod_in;
  return 0;
}

// Checks one registered instance; the caller must leave out unregistered ones, which give 1. On a
// miss it restarts the period at now, so calling it is not free of side effects.
int32_t WriterHistoryMemoryPlugin_checkInstanceDeadline(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineOcurred,
                                                        QEXNtpTime *nextDeadline, WriterHistoryMemory *wh,
                                                        WriterHistoryMemoryInstanceEntry *instanceEntry,
                                                        const QEXNtpTime *now) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_checkInstanceDeadline";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || deadlineOcurred == ((void *)0) || nextDeadline == ((void *)0) ||
                       wh == ((void *)0) || instanceEntry == ((void *)0) || now == ((void *)0) ||
                       !instanceEntry->parent.registered,
                   return 1);
  *deadlineOcurred = 0;
  const QEXNtpTime period = wh->_property.deadlinePeriod;
  // An infinite period or a disposed instance cannot miss a deadline.
  if (period.sec == 0x7FFFFFFF || instanceEntry->disposed) {
    *nextDeadline = WRITERHISTORY_TIME_INFINITE;
    return 0;
  }
  // Counts from the later of the last write and the base, which is the creation time or the last
  // reported miss.
  const QEXNtpTime base = QEXNtpTime_compare(instanceEntry->lastWriteTime, instanceEntry->deadlineBaseTime) > 0
                              ? instanceEntry->lastWriteTime
                              : instanceEntry->deadlineBaseTime;
  *nextDeadline = WriterHistory_addTime(base, period);
  // A deadline that falls exactly on now counts as missed.
  if (QEXNtpTime_compare(*nextDeadline, *now) > 0) {
    return 0;
  }
  *deadlineOcurred = 1;
  // With a period of 10, a last write at 100 and a check at 125, the deadline of 110 is missed.
  // The base becomes 125 and the next deadline 135, so a long gap is reported as one miss rather
  // than one per period.
  instanceEntry->deadlineBaseTime = *now;
  *nextDeadline = WriterHistory_addTime(*now, period);
  return 0;
}

// Checks every registered instance and reports how many missed their deadline, the last of them in
// list order, and the earliest coming deadline. An error in one ends the walk with 2, leaving
// partial results in the outputs.
int32_t WriterHistoryMemoryPlugin_checkDeadlineFcn(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineMissedCount_out,
                                                   MIGRtpsKeyHash *lastInstanceKeyHash_out,
                                                   QEXNtpTime *minNextDeadline_out,
                                                   ZOVA_WriterHistory_Handle *history_in, const QEXNtpTime *now_in) {
  const char *const METHOD_NAME = "WriterHistoryMemoryPlugin_checkDeadlineFcn";
  WHM_PRECONDITION(METHOD_NAME,
                   self == ((void *)0) || self->classId != (1) || deadlineMissedCount_out == ((void *)0) ||
                       lastInstanceKeyHash_out == ((void *)0) || minNextDeadline_out == ((void *)0) ||
                       history_in == ((void *)0),
                   return 1);
  WriterHistoryMemory *wh = WriterHistoryMemory_fromHandle(history_in);
  const QEXNtpTime now = WriterHistoryMemory_now(wh, now_in);
  *deadlineMissedCount_out = 0;
  // If nothing was missed, the caller gets a zeroed key with length 16, so the count is what tells
  // whether the key means anything.
  std::memset(lastInstanceKeyHash_out, 0, sizeof(*lastInstanceKeyHash_out));
  lastInstanceKeyHash_out->length = 16;
  *minNextDeadline_out = WRITERHISTORY_TIME_INFINITE;
  REDASkiplistNode *node = nullptr;
  REDAHashedSkiplist_gotoTopNode(wh->keyedList, &node);
  while (REDAHashedSkiplist_gotoNextNode(wh->keyedList, &node)) {
    WriterHistoryMemoryInstanceEntry *instance = static_cast<WriterHistoryMemoryInstanceEntry *>(node->userData);
    // Unregistered instances have no deadline, and checkInstanceDeadline would refuse them.
    if (!instance->parent.registered) {
      continue;
    }
    int32_t missed = 0;
    QEXNtpTime next{};
    if (WriterHistoryMemoryPlugin_checkInstanceDeadline(self, &missed, &next, wh, instance, &now) != 0) {
      return 2;
    }
    if (missed) {
      ++*deadlineMissedCount_out;
      *lastInstanceKeyHash_out = instance->parent.keyHash;
    }
    // Infinity stays in place if no instance has a finite deadline. A missed instance takes part
    // with its restarted deadline.
    if (QEXNtpTime_compare(next, *minNextDeadline_out) < 0) {
      *minNextDeadline_out = next;
    }
  }
  return 0;
}
