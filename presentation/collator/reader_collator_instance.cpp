// Instances of a keyed reader: finding or creating them within the instance limits, their keys,
// their remote writers and virtual writers, their entries and not-alive samples, the dispose and
// unregister actions and the explicit state change; and their removal (whole, or down to the
// minimum state the virtual writers need).
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using KeyedEntry = PRESCstReaderCollatorKeyedEntry;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using Entry = PRESCstReaderCollatorEntry;

// The lowest int32_t value, -2147483648. No strength compares below it, so an instance without an
// owner ranks at or under any real strength.
constexpr int32_t kNoStrength = static_cast<int32_t>(0x80000000u);

// The user data an entry offers for its key: its first sample's, when it carries data or a key.
const void *keyUserDataOf(const Entry *entry) {
  // Null here means the entry names its instance by key hash alone. The callers combine this with
  // hasData and hasKey to decide whether a key can be built.
  if (!entry->hasData && !entry->hasKey) {
    return nullptr;
  }
  // An entry without a linked first sample still has the one embedded in it, so the user data is
  // then read from there.
  const PRESCstReaderCollatorSample *first = firstSampleOf(entry);
  return first != nullptr ? first->userData : entry->firstSample.userData;
}

// The instance's key: the serialized key of a user-keyed type (without encapsulation, in the
// host's byte order), the key hash itself for GUID keys. False after logging.
bool makeKey(Collator *me, Instance *instance, const void *userData, const char *method) {
  // A true result does not promise that instance->key is set: a caller that needs the key must
  // test the pointer itself.
  const int32_t kind = keyKindOf(me);
  if (kind == PRES_TYPEPLUGIN_NO_KEY) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_PRECONDITION);
    return false;
  }
  if (kind == PRES_TYPEPLUGIN_GUID_KEY) {
    // The key points into the keyed entry and is not a pool buffer. It must not be handed to
    // PRESCstReaderCollator_returnKeyBuffer, which is why the release paths test for
    // PRES_TYPEPLUGIN_USER_KEY first. It is valid as long as the keyed entry is, and its length is
    // left at 0.
    instance->key = reinterpret_cast<char *>(instance->keyedEntry->keyHash.value);
    instance->keyLength = 0;
    return true;
  }
  // Success without a key: instance->key stays null. PRESCstReaderCollator_assertInstance tries
  // again when a later registering entry of the same instance brings data or a key.
  if (me->_serializedKeyPool == nullptr || userData == nullptr) {
    return true;
  }
  int32_t size = 0;
  char *buffer = PRESCstReaderCollator_getKeyBuffer(me, &size, userData);
  if (buffer == nullptr) {
    PRES_COLLATOR_ERROR(method, &QEX_LOG_CREATION_FAILURE_s, "serialized key");
    return false;
  }
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, buffer, size);
  if (me->_use42eAlignment) {
    QEXCdrStream_setDirtyBit(&stream, 1);
  }
  // The property is tested for exactly 1. Any other value, 0 included, leaves zero-on-align
  // switched on.
  QEXCdrStream_setZeroOnAlign(&stream, me->_property.disableZeroOnAlign == 1 ? 0 : 1);
  // A type plugin without a serialize function is handled like a failed serialization.
  // instance->key is not set yet at this point, so the buffer has to go back here; no later
  // release would find it.
  if (me->_typePlugin->serializeKeyFnc == nullptr ||
      !me->_typePlugin->serializeKeyFnc(me->_typePluginEndpointData, userData, &stream, 0,
                                        QEXCdrStream_getNativeEncapsulationId(), 1, me->_property.endpointPluginQos)) {
    PRESCstReaderCollator_returnKeyBuffer(me, buffer);
    PRES_COLLATOR_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "serialize key");
    return false;
  }
  instance->key = buffer;
  // The length is what the serializer wrote, taken from the stream position, and not the size of
  // the buffer. With a buffer of 64 bytes and a key that took 12, keyLength is 12.
  instance->keyLength = static_cast<uint32_t>(QEXCdrStream_getCurrentPositionOffset(&stream));
  return true;
}

// Empties the writer chain of an instance in one go. The next pointer is read before the record
// goes back to the pool, because the record no longer belongs to the instance after that. The
// writer queues themselves are not touched.
void giveBackWriterRecords(Collator *me, Instance *instance) {
  for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr;) {
    PRESCstReaderCollatorRemoteWriterPerInstance *next = w->next;
    REDAFastBufferPool_returnBuffer(me->_remoteWriterPerInstancePool, w);
    w = next;
  }
  instance->writerFirst = instance->writerLast = nullptr;
  instance->writerCount = 0;
  instance->activeWriterCount = 0;
}

// Releases the registered state of an instance; its keyed entry goes to the back of the
// removed-instance list.
void releaseRegisteredState(Collator *me, KeyedEntry *keyed) {
  // Entries still linked to the instance are not handled here. PRESCstReaderCollator_purgeInstance
  // and applyPurgeVerdict therefore check that sampleCount is 0 before they come this way; an
  // entry left behind would point into a returned buffer through its viewState and instanceState
  // pointers.
  Instance *instance = keyed->registeredInstance;
  if (instance == nullptr) {
    return;
  }
  // Only a user key was borrowed from the key pool. A GUID key is the key hash inside the keyed
  // entry and has nothing to give back.
  if (keyKindOf(me) == PRES_TYPEPLUGIN_USER_KEY && instance->key != nullptr) {
    PRESCstReaderCollator_returnKeyBuffer(me, instance->key);
  }
  instance->key = nullptr;
  chainUnlink(instance, &me->_registeredInstanceFirst, &me->_registeredInstanceLast);
  // The two lists hang on different nodes: the disposed list on the keyed entry, the non-empty
  // list on the registered instance. Both must be left before the instance buffer goes back, or a
  // walk over the lists would reach an instance that is no longer registered.
  if (REDAInlineList_isNodeInList(&me->_disposedInstanceList, &keyed->disposedNode.node)) {
    REDAInlineList_removeNodeEA(&me->_disposedInstanceList, &keyed->disposedNode.node);
  }
  if (REDAInlineList_isNodeInList(&me->_nonEmptyInstanceList, &instance->nonEmptyNode)) {
    REDAInlineList_removeNodeEA(&me->_nonEmptyInstanceList, &instance->nonEmptyNode);
  }
  // Adding at the back keeps the list in the order of removal.
  // PRESCstReaderCollator_addInstanceEntry takes from the front, so the instance that has been
  // unregistered longest is the first to be reused.
  REDAInlineList_assertNodeToBackEA(&me->_removedInstanceList, &keyed->node);
  --me->_registeredInstanceCount;
  instance->keyedEntry = nullptr;
  if (instance->filteredSampleCounts != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_filteredSampleCountPerInstancePool, instance->filteredSampleCounts);
    instance->filteredSampleCounts = nullptr;
  }
  giveBackWriterRecords(me, instance);
  REDAFastBufferPool_returnBuffer(me->_registeredInstancePool, instance);
  // A null registeredInstance is how the other methods recognize a known but unregistered
  // instance, so it has to be cleared along with the buffer's return.
  keyed->registeredInstance = nullptr;
}

// A linear search by queue address. The chain holds one record per queue, because
// PRESCstReaderCollator_assertRemoteWriterInstance looks here before it adds one.
PRESCstReaderCollatorRemoteWriterPerInstance *findWriter(Instance *instance,
                                                          const PRESCstReaderCollatorRemoteWriterQueue *queue) {
  for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr; w = w->next) {
    if (w->queue == queue) {
      return w;
    }
  }
  return nullptr;
}

// Lowers writerCount but leaves activeWriterCount to the caller: detachWriterFromInstance lowers
// that one only for a queue that is still active.
void unlinkWriter(Collator *me, Instance *instance, PRESCstReaderCollatorRemoteWriterPerInstance *w) {
  chainUnlink(w, &instance->writerFirst, &instance->writerLast);
  REDAFastBufferPool_returnBuffer(me->_remoteWriterPerInstancePool, w);
  --instance->writerCount;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Finding and creating instances
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollatorKeyedEntry *PRESCstReaderCollator_assertInstance(PRESCstReaderCollator *me, int *alreadyExists,
                                                                      int *alreadyRegistered,
                                                                      PRESCstReaderCollatorEntry *entry,
                                                                      PRESCstReaderCollatorKeyedEntry *keyedEntry,
                                                                      const QEXNtpTime *timestamp,
                                                                      const MIGRtpsGuid *writerGuid,
                                                                      int registerFlag) {
  // Looks the instance up by key hash, unless the caller already has it, and creates or registers
  // it as needed. Without registerFlag the result for a known key may have a null
  // registeredInstance, so callers must test for it. Null is returned when a limit, a pool or the
  // key serialization fails.
  constexpr const char *METHOD = "PRESCstReaderCollator_assertInstance";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || entry == nullptr || timestamp == nullptr,
                             "me == ((void *)0) || entry == ((void *)0) || timestamp == ((void *)0)", return nullptr);
  if (alreadyExists != nullptr) *alreadyExists = 0;
  if (alreadyRegistered != nullptr) *alreadyRegistered = 0;
  const void *userData = keyUserDataOf(entry);
  // The flags alone make the key valid even if no user data pointer was found. For a user-keyed
  // type PRESCstReaderCollator_addInstanceEntry then refuses the call by its precondition, since
  // there is nothing to serialize.
  const int keyIsValid = userData != nullptr || entry->hasData || entry->hasKey ? 1 : 0;
  KeyedEntry *keyed = keyedEntry != nullptr ? keyedEntry : PRESCstReaderCollator_findInstance(me, &entry->keyHash);
  if (keyed == nullptr) {
    // An unknown key gets its keyed entry and its registered state together, whatever registerFlag
    // says. Both output flags stay 0 on this path.
    REDASkiplistNode *node = PRESCstReaderCollator_addInstanceEntry(me, &entry->keyHash, keyIsValid, userData, timestamp);
    if (node == nullptr) {
      logGivenUp(me, METHOD, "add instance entry");
      return nullptr;
    }
    keyed = keyedEntryOfNode(node);
  } else {
    if (alreadyExists != nullptr) *alreadyExists = 1;
    // The key is known but its registered state was released earlier. It is registered again on
    // the same keyed entry, so the virtual writer records kept there go on being used.
    // alreadyExists is 1 here while alreadyRegistered stays 0.
    if (registerFlag && keyed->registeredInstance == nullptr) {
      if (PRESCstReaderCollator_addRegisteredInstanceEntry(me, keyed, keyIsValid, userData, timestamp) == nullptr) {
        logGivenUp(me, METHOD, "add instance entry");
        return nullptr;
      }
    } else if (keyed->registeredInstance != nullptr && alreadyRegistered != nullptr) {
      *alreadyRegistered = 1;
    }
    Instance *instance = keyed->registeredInstance;
    // An instance registered from a key hash alone has no key yet. The first registering entry
    // with data or a key supplies it. If that fails, null is returned but the instance stays
    // registered without a key.
    if (registerFlag && instance != nullptr && instance->key == nullptr && (entry->hasData || entry->hasKey)) {
      if (!makeKey(me, instance, userData, METHOD)) {
        return nullptr;
      }
    }
  }
  if (registerFlag && writerGuid != nullptr && keyed->registeredInstance != nullptr) {
    // Remembers the latest writer that registered the instance by GUID.
    // PRESCstReaderCollator_unregisterAnonymousWriterInstance compares against it, so a later
    // registration by another GUID takes the place of the earlier one.
    keyed->registeredInstance->anonymousWriterGuid = *writerGuid;
  }
  return keyed;
}

REDASkiplistNode *PRESCstReaderCollator_addInstanceEntry(PRESCstReaderCollator *me, const MIGRtpsKeyHash *keyHash,
                                                         int keyIsValid, const void *userData,
                                                         const QEXNtpTime *timestamp) {
  // Creates the keyed entry, its registered state and its node in the keyed list, in that order,
  // and undoes the earlier steps when a later one fails. The node goes in last, so a lookup cannot
  // find a half-built instance.
  constexpr const char *METHOD = "PRESCstReaderCollator_addInstanceEntry";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || keyHash == nullptr || timestamp == nullptr ||
          (me->_typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY && keyIsValid && userData == nullptr),
      "(me->_typePlugin->getKeyKindFnc() == PRES_TYPEPLUGIN_USER_KEY && keyIsValid && userData == ((void *)0))",
      return nullptr);
  // A negative maximum means no limit. With a maximum of 10 and 10 registered instances, a prune
  // is tried first; if it removes one, the count reads 9 and the new instance is accepted,
  // otherwise the call fails.
  const int32_t maxInstances = me->_property.instanceCount.maximal;
  if (maxInstances >= 0 && me->_registeredInstanceCount >= maxInstances) {
    uint32_t readConditionState = 0;
    PRESCstReaderCollator_pruneAndUpdate(me, timestamp, 0, 0, nullptr, 0, nullptr, 0, &readConditionState, nullptr);
    if (me->_registeredInstanceCount >= maxInstances) {
      logLimit(me, METHOD, "total registered instances");
      return nullptr;
    }
  }
  KeyedEntry *keyed = nullptr;
  const int32_t maxTotal = me->_property.totalInstanceCount.maximal;
  // The keyed list also holds instances whose registered state is gone, so this total can be
  // reached while the registered count is still under its own limit. The way out is then to give
  // up the oldest of those unregistered entries.
  if (maxTotal >= 0 && REDAHashedSkiplist_getNodeCount(me->_keyedList) >= maxTotal) {
    logLimit(me, METHOD, "total instances");
    // The cast from list node to keyed entry holds only while node is the first member of the
    // keyed entry. The limit has been logged by now, even if the reuse below succeeds.
    auto *oldest = reinterpret_cast<KeyedEntry *>(REDAInlineList_getFirst(&me->_removedInstanceList));
    if (oldest == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "unexpected error");
      return nullptr;
    }
    // The hash is copied so that the search key does not lie in the very entry being removed. The
    // last argument 0 keeps the entry's buffer out of the pool, and it is reused for the new
    // instance straight away.
    const MIGRtpsKeyHash oldKeyHash = oldest->keyHash;
    if (!PRESCstReaderCollator_removeInstanceEntry(me, &oldKeyHash, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "InstanceEntry");
      return nullptr;
    }
    keyed = oldest;
  } else {
    keyed = static_cast<KeyedEntry *>(REDAFastBufferPool_getBuffer(me->_keyedEntryPool));
    if (keyed == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
      return nullptr;
    }
  }
  // A pool buffer or a reused entry may still hold the values of an earlier instance. Clearing
  // also sets registeredInstance, lastFoundWriter and lastSourceTimestamp to zero, which the code
  // below relies on.
  std::memset(static_cast<void *>(keyed), 0, sizeof(*keyed));
  REDAInlineListNode_init(&keyed->node);
  REDAInlineListNode_init(&keyed->disposedNode.node);
  keyed->disposedNode.owner = keyed;
  // The hash must be in place before the entry is put into the keyed list, which is searched by
  // it. A GUID key is also a pointer to this field.
  keyed->keyHash = *keyHash;
  if (!REDASkiplist_init(&keyed->virtualWriterList, &me->_instanceWriterListDescription,
                         PRESCstReaderCollatorInstanceWriter_compare, nullptr, 0, 0)) {
    REDAFastBufferPool_returnBuffer(me->_keyedEntryPool, keyed);
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "entry skiplist");
    return nullptr;
  }
  if (PRESCstReaderCollator_addRegisteredInstanceEntry(me, keyed, keyIsValid, userData, timestamp) == nullptr) {
    // The node was initialized above and no step so far has put it in the list, so this covers
    // only a later change in the order of steps. The buffer must not be returned while it is
    // linked anywhere.
    if (REDAInlineList_isNodeInList(&me->_removedInstanceList, &keyed->node)) {
      REDAInlineList_removeNodeEA(&me->_removedInstanceList, &keyed->node);
    }
    REDASkiplist_finalize(&keyed->virtualWriterList);
    REDAFastBufferPool_returnBuffer(me->_keyedEntryPool, keyed);
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "registered instance");
    return nullptr;
  }
  int exists = 0;
  REDASkiplistNode *node = REDAHashedSkiplist_assertNodeEA(me->_keyedList, &exists, keyed, 0);
  // Finding the key already present is an error as well: the caller has looked it up and missed,
  // so a second entry for the same hash must not come into being.
  if (node == nullptr || exists) {
    if (node == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "node");
    } else {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ALREADY_CREATED_s, "node");
    }
    // Releasing the registered state puts the entry on the removed-instance list. It has to be
    // taken off again before its buffer goes back to the pool, or the list would later offer that
    // buffer for reuse.
    releaseRegisteredState(me, keyed);
    REDAInlineList_removeNodeEA(&me->_removedInstanceList, &keyed->node);
    REDASkiplist_finalize(&keyed->virtualWriterList);
    REDAFastBufferPool_returnBuffer(me->_keyedEntryPool, keyed);
    return nullptr;
  }
  me->_lastFoundInstance = keyed;
  // With source timestamp ordering and a database, the last source timestamp outlives the
  // instance. A stored one is taken over; if there is none, the zero timestamp of the new entry is
  // stored. A database failure is logged and the instance is still created.
  if (bySourceTimestamp(me) && usesOdbc(me)) {
    PRESReaderQueueInstanceEntryState state{keyed->keyHash, keyed->lastSourceTimestamp};
    int found = 0;
    if (!PRESReaderQueueVirtualReader_restoreInstanceEntry(me->_virtualReader, &state, &found)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "restore instance state");
    } else if (found) {
      keyed->lastSourceTimestamp = state.lastSourceTimestamp;
    } else if (!PRESReaderQueueVirtualReader_persistInstanceEntry(me->_virtualReader, &state, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist instance state");
    }
  }
  return node;
}

PRESCstReaderCollatorRegisteredInstance *PRESCstReaderCollator_addRegisteredInstanceEntry(
    PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry *baseEntry, int keyIsValid, const void *userData,
    const QEXNtpTime *timestamp) {
  // Gives a keyed entry its registered state, for a new entry as well as for one that was
  // unregistered. Unlike PRESCstReaderCollator_addInstanceEntry it does not prune: at the limit it
  // fails at once.
  constexpr const char *METHOD = "PRESCstReaderCollator_addRegisteredInstanceEntry";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || baseEntry == nullptr || timestamp == nullptr,
                             "me == ((void *)0) || baseEntry == ((void *)0) || timestamp == ((void *)0)",
                             return nullptr);
  const int32_t maxInstances = me->_property.instanceCount.maximal;
  // Checked here too because PRESCstReaderCollator_assertInstance calls this method directly for a
  // known key, without passing the check in PRESCstReaderCollator_addInstanceEntry.
  if (maxInstances >= 0 && me->_registeredInstanceCount >= maxInstances) {
    logLimit(me, METHOD, "total registered instances");
    return nullptr;
  }
  auto *instance = static_cast<Instance *>(REDAFastBufferPool_getBuffer(me->_registeredInstancePool));
  if (instance == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    return nullptr;
  }
  std::memset(static_cast<void *>(instance), 0, sizeof(*instance));
  REDAInlineListNode_init(&instance->nonEmptyNode);
  REDAInlineList_init(&instance->entryList);
  instance->keyedEntry = baseEntry;
  instance->lastUpdateTime = *timestamp;
  instance->ownerStrength = kNoStrength;
  // The instance is not counted or chained yet, so returning its buffer is all the undoing that is
  // needed.
  if (keyIsValid && !makeKey(me, instance, userData, METHOD)) {
    REDAFastBufferPool_returnBuffer(me->_registeredInstancePool, instance);
    return nullptr;
  }
  if (me->_property.maxQueryConditionFilters > 0) {
    // One counter record for each possible filter, indexed by filter number. The buffers of this
    // pool must hold maxQueryConditionFilters records, since that many are cleared below.
    instance->filteredSampleCounts = static_cast<PRESCstReaderCollatorFilteredSampleCount *>(
        REDAFastBufferPool_getBuffer(me->_filteredSampleCountPerInstancePool));
    if (instance->filteredSampleCounts == nullptr) {
      // The key was made just before and is known to nobody else, so it goes back first. As in
      // releaseRegisteredState, only a user key came from the pool.
      if (keyKindOf(me) == PRES_TYPEPLUGIN_USER_KEY && instance->key != nullptr) {
        PRESCstReaderCollator_returnKeyBuffer(me, instance->key);
      }
      REDAFastBufferPool_returnBuffer(me->_registeredInstancePool, instance);
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "filteredSampleCounters");
      return nullptr;
    }
    std::memset(static_cast<void *>(instance->filteredSampleCounts), 0,
                sizeof(PRESCstReaderCollatorFilteredSampleCount) *
                    static_cast<size_t>(me->_property.maxQueryConditionFilters));
  }
  // Nothing below can fail. The shared lists and the count are changed only from here on, which
  // keeps the failure paths above free of any undoing there. An entry that is registered again
  // must leave the removed list, or it could be picked for reuse while in use.
  if (REDAInlineList_isNodeInList(&me->_removedInstanceList, &baseEntry->node)) {
    REDAInlineList_removeNodeEA(&me->_removedInstanceList, &baseEntry->node);
  }
  ++me->_registeredInstanceCount;
  chainAppend(instance, &me->_registeredInstanceFirst, &me->_registeredInstanceLast);
  baseEntry->registeredInstance = instance;
  return instance;
}

PRESCstReaderCollatorInstanceWriter *PRESCstReaderCollator_getInstanceVirtualWriterEntry(
    PRESCstReaderCollator *me, int *failReason, PRESCstReaderCollatorKeyedEntry *instanceEntry,
    PRESReaderQueueVirtualWriter *virtualWriter) {
  // Finds or creates the record that keeps the sequence numbers of one virtual writer for one
  // instance. It applies only when the access scope is the instance; other scopes are refused by
  // the precondition.
  constexpr const char *METHOD = "PRESCstReaderCollator_getInstanceVirtualWriterEntry";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             me == nullptr || instanceEntry == nullptr || virtualWriter == nullptr ||
                                 me->_property.presentationQos.accessScope != PRES_INSTANCE_PRESENTATION_QOS,
                             "me->_property.presentationQos.accessScope != PRES_INSTANCE_PRESENTATION_QOS",
                             return nullptr);
  // These fields are overwritten even when a record is already there, so the virtual writer must
  // not be used to carry numbers from one call to the next. They name the instance and give the
  // starting numbers for the database calls below.
  virtualWriter->instanceKeyHash = instanceEntry->keyHash;
  virtualWriter->lastCommittedVirtualSn = kSnZero;
  virtualWriter->storedVirtualSn = kSnZero;
  // The list holds one record per virtual GUID, so a remembered record of this very writer is the
  // one the list would give.
  PRESCstReaderCollatorInstanceWriter *last = instanceEntry->lastFoundWriter;
  if (last != nullptr && last->virtualWriter == virtualWriter) {
    return last;
  }
  // Serves twice: as the search key, and as the initial content of a new record with both sequence
  // numbers at zero.
  PRESCstReaderCollatorInstanceWriter search{virtualWriter, kSnZero, kSnZero};
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&instanceEntry->virtualWriterList, &node, &found, &search);
  if (found) {
    instanceEntry->lastFoundWriter = static_cast<PRESCstReaderCollatorInstanceWriter *>(node->userData);
    return instanceEntry->lastFoundWriter;
  }
  const int32_t max = me->_property.remoteVirtualWritersPerInstance.maximal;
  // The limit counts the records in this instance's list, and a negative maximum means none. It
  // has a fail reason of its own, so a caller can tell it from an empty pool or a failed
  // insertion, which both give the OTHER reason.
  if (max >= 0 && REDASkiplist_getNodeCount(&instanceEntry->virtualWriterList) >= max) {
    logLimit(me, METHOD, "virtual writers per instance");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER;
    return nullptr;
  }
  auto *record = static_cast<PRESCstReaderCollatorInstanceWriter *>(
      REDAFastBufferPool_getBuffer(me->_virtualWriterPerInstancePool));
  if (record == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "instance virtual writer entry");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_OTHER;
    return nullptr;
  }
  *record = search;
  int exists = 0;
  // The search above did not find the record, so a report that it exists is treated like a failed
  // insertion. The record is not in the list then and goes back to the pool.
  if (REDASkiplist_assertNodeEA(&instanceEntry->virtualWriterList, &exists, record, 0, 0) == nullptr || exists) {
    REDAFastBufferPool_returnBuffer(me->_virtualWriterPerInstancePool, record);
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ASSERT_FAILURE_s, "node");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_OTHER;
    return nullptr;
  }
  instanceEntry->lastFoundWriter = record;
  // Numbers found in the database are copied into the new record; otherwise the zero numbers are
  // stored as a first state. Failures are logged but the record is still returned, so the writer
  // goes on from zero in that case.
  if (usesOdbc(me)) {
    int inDatabase = 0;
    if (!PRESReaderQueueVirtualReader_restoreVirtualWriter(me->_virtualReader, virtualWriter, &inDatabase)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "restore virtual writer state");
    } else if (inDatabase) {
      record->lastCommittedVirtualSn = virtualWriter->lastCommittedVirtualSn;
      record->storedVirtualSn = virtualWriter->storedVirtualSn;
    } else if (!PRESReaderQueueVirtualReader_persistVirtualWriter(me->_virtualReader, virtualWriter, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error persisting virtual wirter state");
    }
  }
  return record;
}

// Records that a writer queue writes the instance. Calling it again for the same queue adds
// nothing and returns 1, but clears outOfOwnership. A 0 means the limit or the pool stood in the
// way.
int PRESCstReaderCollator_assertRemoteWriterInstance(PRESCstReaderCollator *me,
                                                     PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue) {
  constexpr const char *METHOD = "PRESCstReaderCollator_assertRemoteWriterInstance";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instanceEntry == nullptr || remoteWriterQueue == nullptr,
                             "me == ((void *)0) || instanceEntry == ((void *)0) || remoteWriterQueue == ((void *)0)",
                             return 0);
  PRESCstReaderCollatorRemoteWriterPerInstance *existing = findWriter(instanceEntry, remoteWriterQueue);
  if (existing != nullptr) {
    existing->outOfOwnership = 0;
    return 1;
  }
  const int32_t max = me->_property.remoteWritersPerInstance.maximal;
  // Queues marked bypassResourceLimits may exceed the limit but are still counted. With a maximum
  // of 2 and two writers recorded, an ordinary third is refused and a bypassing third brings
  // writerCount to 3.
  if (!remoteWriterQueue->bypassResourceLimits && max >= 0 && instanceEntry->writerCount >= max) {
    logLimit(me, METHOD, "remoteWritersPerInstance");
    return 0;
  }
  auto *w = static_cast<PRESCstReaderCollatorRemoteWriterPerInstance *>(
      REDAFastBufferPool_getBuffer(me->_remoteWriterPerInstancePool));
  if (w == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "remote writer");
    return 0;
  }
  *w = PRESCstReaderCollatorRemoteWriterPerInstance{remoteWriterQueue, 0, nullptr, nullptr};
  // Both counts go up together for a new record. detachWriterFromInstance lowers them separately,
  // and activeWriterCount reaching 0 is what lets the instance move to the no-writers state.
  chainAppend(w, &instanceEntry->writerFirst, &instanceEntry->writerLast);
  ++instanceEntry->writerCount;
  ++instanceEntry->activeWriterCount;
  // Differing lifespans are accepted and only warned about. The new record is skipped in the
  // comparison, and the first mismatch ends the loop, so one call logs at most one warning.
  for (PRESCstReaderCollatorRemoteWriterPerInstance *o = instanceEntry->writerFirst; o != nullptr; o = o->next) {
    if (o != w && compareTime(o->queue->lifespanQos.duration, remoteWriterQueue->lifespanQos.duration) != 0) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_s, "inconsistent lifespan between writers of the same instance");
      break;
    }
  }
  return 1;
}

// Links an entry into its instance. It raises neither sampleCount nor resourceSampleCount, so
// keeping the counts is the caller's work, as PRESCstReaderCollator_addNotAliveSample does for
// sampleCount.
int PRESCstReaderCollator_addEntryToInstance(PRESCstReaderCollator *me, int *failReason,
                                             PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                             PRESCstReaderCollatorEntry *dataEntry, int checkLimit) {
  constexpr const char *METHOD = "PRESCstReaderCollator_addEntryToInstance";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instanceEntry == nullptr || dataEntry == nullptr,
                             "me == ((void *)0) || instanceEntry == ((void *)0) || dataEntry == ((void *)0)",
                             return 0);
  const int32_t max = me->_property.maxSamplesPerInstance;
  // The limit compares resourceSampleCount, not the length of the entry list. Callers pass
  // checkLimit 0 for entries that must not be refused, such as not-alive samples.
  if (checkLimit && max >= 0 && instanceEntry->resourceSampleCount >= max) {
    logLimit(me, METHOD, "entriesPerInstance");
    if (failReason != nullptr) *failReason = PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT;
    return 0;
  }
  dataEntry->instanceNode.owner = dataEntry;
  REDAInlineList_addNodeToBackEA(&instanceEntry->entryList, &dataEntry->instanceNode.node);
  // A size of 1 after adding means the list was empty before, so the instance joins the non-empty
  // list at this moment and keeps its place there as further entries arrive.
  if (instanceEntry->entryList._size == 1) {
    REDAInlineList_assertNodeToBackEA(&me->_nonEmptyInstanceList, &instanceEntry->nonEmptyNode);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Not-alive samples, dispose and unregister
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_addNotAliveSample(PRESCstReaderCollator *me,
                                             PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                             const QEXNtpTime *sourceTimestamp, const QEXNtpTime *receptionTsIn,
                                             const QEXNtpTime *now, const MIGRtpsGuid *writerGuid,
                                             const MIGRtpsGuid *relatedWriterGuid,
                                             PRESCstReaderCollatorEntry *causingEntry, uint32_t *queryConditionState,
                                             const PRESSampleSignature *signature) {
  // Queues an entry that tells the reader about a dispose or a loss of writers. The instance state
  // must have been changed before the call, because the entry reads it for the timestamp check and
  // the condition counts. The steps that can fail and must be undone come first; counts and queues
  // follow once the entry is linked.
  constexpr const char *METHOD = "PRESCstReaderCollator_addNotAliveSample";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instanceEntry == nullptr || now == nullptr,
                             "me == ((void *)0) || instanceEntry == ((void *)0) || now == ((void *)0)", return);
  int failReason = 0;
  Entry *entry = PRESCstReaderCollator_getCollatorEntry(me, &failReason, 1, 0, 0, 0, 0);
  if (entry == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "entry");
    return;
  }
  PRESCstReaderCollatorSample *sample = &entry->firstSample;
  entry->keyHash = instanceEntry->keyedEntry->keyHash;
  sample->keyHash = entry->keyHash;
  // No causing entry means that a writer has left without a message to copy from. The sequence
  // numbers are then unknown, and the identity comes from the two GUIDs, as far as they are given.
  if (causingEntry == nullptr) {
    entry->sn = kSnUnknown;
    sample->sn = kSnUnknown;
    sample->originalVirtualSn = kSnUnknown;
    if (writerGuid != nullptr) {
      entry->remoteWriterGuid = *writerGuid;
      entry->hasRemoteWriterQueue = 1;
    }
    if (relatedWriterGuid != nullptr) {
      entry->remoteVirtualWriterGuid = *relatedWriterGuid;
      entry->originalVirtualWriterGuid = *relatedWriterGuid;
      sample->originalVirtualWriterGuid = *relatedWriterGuid;
    }
    if (me->_sampleSignaturePool != nullptr) {
      entry->signature = static_cast<PRESSampleSignature *>(REDAFastBufferPool_getBuffer(me->_sampleSignaturePool));
      // An empty signature pool is logged but does not stop the sample, which then goes out with a
      // null signature. Where a buffer is found and no signature was passed, it is zeroed so that
      // no earlier content shows through.
      if (entry->signature == nullptr) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "sample signature");
      } else if (signature != nullptr) {
        *entry->signature = *signature;
      } else {
        std::memset(entry->signature, 0, sizeof(*entry->signature));
      }
    }
  } else {
    // A dispose message stands behind this sample, so the sample takes over its sequence numbers,
    // writer GUIDs, related sample and source. The reader can then trace the state change to the
    // message that caused it.
    entry->sn = causingEntry->sn;
    sample->sn = causingEntry->firstSample.sn;
    sample->originalVirtualSn = causingEntry->originalVirtualSn;
    entry->originalVirtualSn = causingEntry->originalVirtualSn;
    entry->remoteWriterGuid = causingEntry->remoteWriterGuid;
    entry->hasRemoteWriterQueue = causingEntry->hasRemoteWriterQueue;
    entry->remoteVirtualWriterGuid = causingEntry->remoteVirtualWriterGuid;
    entry->originalVirtualWriterGuid = causingEntry->originalVirtualWriterGuid;
    sample->originalVirtualWriterGuid = causingEntry->originalVirtualWriterGuid;
    entry->relatedOriginalVirtualWriterGuid = causingEntry->relatedOriginalVirtualWriterGuid;
    entry->relatedOriginalVirtualSn = causingEntry->relatedOriginalVirtualSn;
    sample->relatedOriginalVirtualWriterGuid = causingEntry->relatedOriginalVirtualWriterGuid;
    sample->relatedOriginalVirtualSn = causingEntry->relatedOriginalVirtualSn;
    entry->sourceGuid = causingEntry->sourceGuid;
    sample->sourceGuid = causingEntry->sourceGuid;
    if (causingEntry->signature != nullptr && me->_sampleSignaturePool != nullptr) {
      entry->signature = static_cast<PRESSampleSignature *>(REDAFastBufferPool_getBuffer(me->_sampleSignaturePool));
      if (entry->signature != nullptr) {
        *entry->signature = *causingEntry->signature;
      }
    }
  }
  entry->commitTime = *now;
  // Without a reception time from the caller, the time of the call stands in, so the field is set
  // on either path.
  entry->receptionTime = receptionTsIn != nullptr ? *receptionTsIn : *now;
  if (sourceTimestamp != nullptr) {
    sample->sourceTimestamp = *sourceTimestamp;
    sample->hasSourceTimestamp = 1;
  }
  // A timestamp that does not fit the destination order does not cost the reader the sample. Its
  // timestamp is marked absent instead, and the code further down then leaves the last source
  // timestamps of the reader and the instance as they were.
  if (bySourceTimestamp(me) && instanceEntry->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE &&
      sample->hasSourceTimestamp) {
    const QEXNtpTime &tolerance = me->_property.destinationOrderQos.sourceTimestampTolerance;
    const int ok = me->_property.destinationOrderQos.scope == PRES_INSTANCE_SCOPE_DESTINATIONORDER_QOS
                       ? PRESCstReaderCollator_isSampleInInstanceDestinationOrder(instanceEntry, sample,
                                                                                 &entry->receptionTime, &tolerance)
                       : PRESCstReaderCollator_isSampleInTopicDestinationOrder(me, sample, &entry->receptionTime,
                                                                              &tolerance);
    if (!ok) {
      sample->hasSourceTimestamp = 0;
    }
  }
  // The entry points at the view and instance state and does not copy them, so a later state
  // change shows in queued entries at once. It follows that the registered instance must outlive
  // its entries.
  entry->instance = instanceEntry;
  entry->viewState = &instanceEntry->viewState;
  entry->instanceState = &instanceEntry->instanceState;
  // The number is used here but moved on only at the end of the method, so the failing returns
  // below do not leave a gap in the reception sequence.
  entry->receptionSn = me->_nextReceptionSn;
  if (me->_indexCount > 0 && !PRESCstReaderCollator_addSampleToIndexManager(me->_indexManager, sample)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "index sample");
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    return;
  }
  // The limit check is off: a state change is reported even if the instance already holds its
  // maximum of samples. On failure the index entry made just above is taken back before the entry
  // is returned.
  if (!PRESCstReaderCollator_addEntryToInstance(me, nullptr, instanceEntry, entry, 0)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "keyed entry");
    if (me->_indexCount > 0) {
      PRESCstReaderCollator_removeSampleFromIndexManager(me->_indexManager, sample);
    }
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
    return;
  }
  // Counts the entry as long as it exists. PRESCstReaderCollator_removeNotAliveSample lowers it
  // again, and an instance is not purged before it reaches 0.
  ++instanceEntry->sampleCount;
  // The generations are copied by value, unlike the states, so the entry keeps the numbers that
  // held when it was queued.
  entry->disposedGeneration = instanceEntry->disposedGeneration;
  entry->noWritersGeneration = instanceEntry->noWritersGeneration;
  // An instance remembers one not-alive entry. On a move between the disposed and the no-writers
  // state the callers remove the earlier one first, since its pointer would be lost here.
  instanceEntry->notAliveEntry = entry;
  if (me->_property.presentationQos.accessScope >= PRES_GROUP_PRESENTATION_QOS && me->_virtualWriterList != nullptr) {
    PRESPsReaderQueueGroupSampleList_addSample(&me->_virtualWriterList->groupSampleList, &entry->groupSample);
  }
  appendToPolledList(me, entry, 1);
  // Moves the reader's and the instance's last source timestamps forward together with the writer
  // they came from, so that later samples are ordered against this state change too.
  if (sample->hasSourceTimestamp) {
    me->_lastSourceTimestamp = sample->sourceTimestamp;
    me->_lastSourceTimestampWriterGuid = entry->remoteWriterGuid;
    instanceEntry->keyedEntry->lastSourceTimestamp = sample->sourceTimestamp;
    instanceEntry->lastWriterGuid = entry->remoteWriterGuid;
  }
  // The new entry stands at the back of the queue, so it becomes the first unread one only if
  // there was none. The same holds for the first new entry of the instance below.
  if (me->_firstUnreadEntry == nullptr) {
    me->_firstUnreadEntry = entry;
  }
  if (instanceEntry->firstNewEntry == nullptr) {
    instanceEntry->firstNewEntry = entry;
  }
  PRESCstReaderCollator_addEntryToReadConditionCount(me, entry, "addNotAliveSample");
  // Visits the set bits from the lowest up, since mask &= mask - 1 clears the lowest set bit. For
  // the mask 0b1010 the loop runs with i = 1, then with i = 3, and ends.
  for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    const int i = __builtin_ctz(mask);
    const PRESCstReaderCollatorQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[i];
    bool pass = true;
    // There is no data to run a filter on, so the sample passes by default. A filter that gives
    // one result per instance decides by its cached result instead, provided that result belongs
    // to the current filter generation.
    if (!me->_alwaysPassNotAliveSamples && filter.perInstanceResults &&
        PRESCstReaderCollatorKeyedEntry_hasQueryResult(instanceEntry->keyedEntry, me->_queryFilterGeneration,
                                                       1u << i)) {
      pass = (instanceEntry->keyedEntry->cachedQueryMask & (1u << i)) != 0;
    }
    if (pass) {
      sample->queryPassedMask |= 1u << i;
      PRESCstReaderCollator_addSampleToQueryConditionCount(me, instanceEntry, i, queryConditionState,
                                                           "addNotAliveSample");
      // A failed insertion ends the loop, so this filter and those with higher numbers stay
      // unmarked in queryEvaluatedMask for this sample.
      if (!PRESCstReaderCollator_addSampleToQueryFilterQueueFnc(me, instanceEntry, sample, i)) {
        break;
      }
    }
    sample->queryEvaluatedMask |= 1u << i;
  }
  me->_nextReceptionSn = snPlusOne(me->_nextReceptionSn);
}

void PRESCstReaderCollator_handleDisposeUnregisterActions(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                          PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                          const QEXNtpTime *receptionTsIn, const QEXNtpTime *now,
                                                          PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                          uint32_t *readConditionState,
                                                          uint32_t *queryConditionState) {
  // Carries out what a message without data asks of the instance: an unregister, a dispose, or
  // both. The instance may be removed along the way, by the writer's leaving or by a prune, so
  // callers must look it up again before they use it afterwards.
  constexpr const char *METHOD = "PRESCstReaderCollator_handleDisposeUnregisterActions";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      me == nullptr || entry == nullptr || instanceEntry == nullptr || now == nullptr ||
          entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA,
      "me == ((void *)0) || entry == ((void *)0) || instanceEntry == ((void *)0) || entry->messageKind == "
      "PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA",
      return);
  const PRESCstReaderCollatorSample *first = firstSampleOf(entry) != nullptr ? firstSampleOf(entry) : &entry->firstSample;
  const QEXNtpTime *sourceTimestamp = first->hasSourceTimestamp ? &first->sourceTimestamp : nullptr;
  const QEXNtpTime *reception = receptionTsIn != nullptr ? receptionTsIn : now;
  // Takes the read condition state when the caller did not ask for it, so that the methods called
  // below get a valid pointer.
  uint32_t scratch = 0;
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &scratch;
  // A plain unregister changes nothing unless a writer queue is given. Writers without a queue are
  // handled by PRESCstReaderCollator_unregisterAnonymousWriterInstance.
  if (entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_UNREGISTER) {
    if (remoteWriterQueue != nullptr) {
      PRESCstReaderCollator_removeRemoteWriterInstance(me, instanceEntry, remoteWriterQueue, sourceTimestamp,
                                                       reception, now, rcs, queryConditionState, entry->signature);
    }
    return;
  }
  // A live instance can be disposed. One without writers can be only if the property allows it.
  // One that is already disposed takes no second dispose and gets no further not-alive sample, but
  // the writer still leaves it at the end of the method if the message asks for that.
  const bool takesDispose =
      instanceEntry->instanceState == PRES_ALIVE_INSTANCE_STATE ||
      (instanceEntry->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE &&
       me->_property.propagateDisposeOfUnregisteredInstances);
  if (takesDispose) {
    // Leaving the no-writers state counts as the end of one no-writers generation. The sample that
    // announced it is withdrawn, because the dispose sample added below replaces it as the
    // instance's not-alive entry.
    if (instanceEntry->instanceState == PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE) {
      if (instanceEntry->notAliveEntry != nullptr) {
        PRESCstReaderCollator_removeNotAliveSample(me, instanceEntry, queryConditionState);
      }
      ++instanceEntry->noWritersGeneration;
      if (instanceEntry->viewState != PRES_NEW_VIEW_STATE) {
        PRESCstReaderCollator_changeInstanceState(me, instanceEntry, PRES_NEW_VIEW_STATE, instanceEntry->instanceState,
                                                  queryConditionState,
                                                  "handleDisposeUnregisterActions NO_WRITERS->NEW");
      }
    }
    // The view state was changed in a call of its own above. Each call moves the condition counts
    // from the slot the instance is in to the next one, so the two steps add up.
    PRESCstReaderCollator_changeInstanceState(me, instanceEntry, instanceEntry->viewState,
                                              PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE, queryConditionState,
                                              "handleDisposeUnregisterActions ->DISPOSED");
    instanceEntry->notAliveTime = *now;
    if (me->_indexCount > 0) {
      PRESCstReaderCollator_updateInstanceInIndexManager(me, instanceEntry);
    }
    // Comes after the state change and the index update, since the new entry is counted and
    // indexed under the disposed state. The message itself is passed as the causing entry, so its
    // identity wins over the two GUIDs.
    PRESCstReaderCollator_addNotAliveSample(me, instanceEntry, sourceTimestamp, reception, now,
                                            remoteWriterQueue != nullptr ? &remoteWriterQueue->writerGuid : nullptr,
                                            remoteWriterQueue != nullptr ? &remoteWriterQueue->virtualGuid : nullptr,
                                            entry, queryConditionState, entry->signature);
    // The key hash of the instance names it for the prune, which may remove the instance.
    uint32_t words[4];
    keyHashToWords(instanceEntry->keyedEntry->keyHash, words);
    instanceEntry->lastAcceptedTime = kZeroTime;
    const bool unregister = entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE_UNREGISTER &&
                            remoteWriterQueue != nullptr;
    if (unregister) {
      // The dispose has been applied by now, so the writer leaves a disposed instance. It moves on
      // to the no-writers state only if propagateUnregisterOfDisposedInstances is set. The
      // instance may be purged in this call, which is why the prune below works from the copied
      // words and not from instanceEntry.
      PRESCstReaderCollator_removeRemoteWriterInstance(me, instanceEntry, remoteWriterQueue, sourceTimestamp,
                                                       reception, now, rcs, queryConditionState, entry->signature);
    }
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, words, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE,
                                         &me->_property.readerDataLifecycleQos.autopurgeDisposedSamplesDelay, 0, rcs,
                                         queryConditionState);
    return;
  }
  // The dispose itself was not accepted, but the writer has still given the instance up, so its
  // record must not keep counting.
  if (entry->messageKind == PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE_UNREGISTER &&
      remoteWriterQueue != nullptr) {
    PRESCstReaderCollator_removeRemoteWriterInstance(me, instanceEntry, remoteWriterQueue, sourceTimestamp, reception,
                                                     now, rcs, queryConditionState, entry->signature);
  }
}

// ---------------------------------------------------------------------------------------------
// State changes
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_xferInstanceStateInReadConditionCount(PRESCstReaderCollator *me,
                                                                 PRESCstReaderCollatorRegisteredInstance *instance,
                                                                 int32_t newViewState, int32_t newInstanceState,
                                                                 const char *callingLocation) {
  // The old slot is computed from the states stored in the instance, so this must run before the
  // new ones are written. A negative slot marks a combination that has no counter; it is logged
  // and the counts stay unchanged.
  const int oldRead = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_READ_SAMPLE_STATE);
  const int newRead = stateSlot(me->_queueKind, newViewState, newInstanceState, PRES_READ_SAMPLE_STATE);
  if (oldRead < 0 || newRead < 0) {
    PRES_COLLATOR_ERROR("PRESCstReaderCollator_xferInstanceStateInReadConditionCount", &QEX_LOG_ANY_FAILURE_ss,
                        "Illegal state change requested ", callingLocation);
    return;
  }
  // The instance moves as one, however many entries it has. With 3 read and 0 unread entries, one
  // decrement and one increment are made for the read slot and none for the unread one, which lies
  // directly after the read slot.
  if (instance->readEntryCount > 0) {
    decrementSlot(me->_readConditionCounts, &me->_readConditionState, oldRead);
    incrementSlot(me->_readConditionCounts, &me->_readConditionState, newRead);
  }
  if (instance->unreadEntryCount > 0) {
    decrementSlot(me->_readConditionCounts, &me->_readConditionState, oldRead + 1);
    incrementSlot(me->_readConditionCounts, &me->_readConditionState, newRead + 1);
  }
}

void PRESCstReaderCollator_xferInstanceStateInQueryConditionCounts(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instance, int32_t newViewState,
    int32_t newInstanceState, uint32_t *queryConditionState, const char *callingLocation) {
  // The same move for the counters of each query condition filter. Like its sibling for read
  // conditions, it needs the old states still in the instance.
  const int oldRead = stateSlot(me->_queueKind, instance->viewState, instance->instanceState, PRES_READ_SAMPLE_STATE);
  const int newRead = stateSlot(me->_queueKind, newViewState, newInstanceState, PRES_READ_SAMPLE_STATE);
  if (oldRead < 0 || newRead < 0) {
    PRES_COLLATOR_ERROR("PRESCstReaderCollator_xferInstanceStateInQueryConditionCounts", &QEX_LOG_ANY_FAILURE_ss,
                        "Illegal state change requested ", callingLocation);
    return;
  }
  if (instance->filteredSampleCounts == nullptr) {
    return;
  }
  for (uint32_t mask = me->_queryConditionFilterMask; mask != 0; mask &= mask - 1) {
    const int i = __builtin_ctz(mask);
    PRESCstReaderCollatorQueryConditionContentFilterEntry &filter = me->_queryConditionFilterInfo[i];
    const PRESCstReaderCollatorFilteredSampleCount &slot = instance->filteredSampleCounts[i];
    bool changed = false;
    if (slot.readCount > 0) {
      // The |= on a bool evaluates its right side each time. Writing this with || would skip the
      // increment once the decrement had changed the state, and the counts would drift.
      changed |= decrementSlot(filter.counters, &filter.state, oldRead);
      changed |= incrementSlot(filter.counters, &filter.state, newRead);
    }
    if (slot.notReadCount > 0) {
      changed |= decrementSlot(filter.counters, &filter.state, oldRead + 1);
      changed |= incrementSlot(filter.counters, &filter.state, newRead + 1);
    }
    // Element 0 is a mask of the filters whose state changed, and element 1 + i holds the new
    // state of filter i. For filter 2, bit value 4 is set in element 0 and the state goes to
    // element 3, so the array needs one element more than there are filters.
    if (changed && queryConditionState != nullptr) {
      queryConditionState[0] |= 1u << i;
      queryConditionState[1 + i] = filter.state;
    }
  }
}

void PRESCstReaderCollator_changeInstanceState(PRESCstReaderCollator *me,
                                               PRESCstReaderCollatorRegisteredInstance *instance, int32_t newViewState,
                                               int32_t newInstanceState, uint32_t *queryConditionState,
                                               const char *callingLocation) {
  // The one place here that writes viewState and instanceState, so that the condition counts and
  // the disposed list keep in step with them. Setting the fields directly would leave an instance
  // counted in the wrong slot.
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_changeInstanceState", me == nullptr || instance == nullptr,
                             "me == ((void *)0) || instance == ((void *)0)", return);
  PRESCstReaderCollator_xferInstanceStateInReadConditionCount(me, instance, newViewState, newInstanceState,
                                                              callingLocation);
  PRESCstReaderCollator_xferInstanceStateInQueryConditionCounts(me, instance, newViewState, newInstanceState,
                                                                queryConditionState, callingLocation);
  KeyedEntry *keyed = instance->keyedEntry;
  // The instance joins the list only on the way into the disposed state. A mere view state change
  // of a disposed instance does not touch its place, and any other state takes it off the list.
  if (newInstanceState == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE &&
      instance->instanceState != PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE) {
    REDAInlineList_assertNodeToBackEA(&me->_disposedInstanceList, &keyed->disposedNode.node);
  } else if (newInstanceState != PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE &&
             REDAInlineList_isNodeInList(&me->_disposedInstanceList, &keyed->disposedNode.node)) {
    REDAInlineList_removeNodeEA(&me->_disposedInstanceList, &keyed->disposedNode.node);
  }
  // Written last, because the count transfers and the list test above depend on the old values.
  instance->viewState = newViewState;
  instance->instanceState = newInstanceState;
}

// Gives two answers for the callers that remove instances. replaceInstance is 1 when a disposed
// instance may go although writers are still recorded, which needs an autopurge delay of zero.
// forceFullRemoval is 1 unless the reader keeps a minimum state for its instances.
void PRESCstReaderCollator_checkInstanceRemoval(PRESCstReaderCollator *me,
                                                const PRESCstReaderCollatorRegisteredInstance *instance,
                                                int *replaceInstance, int *forceFullRemoval) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_checkInstanceRemoval",
                             me == nullptr || instance == nullptr || replaceInstance == nullptr ||
                                 forceFullRemoval == nullptr,
                             "me == ((void *)0) || instance == ((void *)0)", return);
  *replaceInstance = instance->instanceState == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE &&
                             isZero(me->_property.readerDataLifecycleQos.autopurgeDisposedInstancesDelay)
                         ? 1
                         : 0;
  *forceFullRemoval = me->_property.keepMinimumStateForInstances ? 0 : 1;
}

// Answers for user-keyed types only; other kinds log a precondition error and get 0. An instance
// of which only the minimum state is left is found in the keyed list but counts as not registered.
int PRESCstReaderCollator_isInstanceRegistered(PRESCstReaderCollator *me, const PRESTypePluginInstanceHandle *handle) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_isInstanceRegistered", me == nullptr || handle == nullptr,
                             "me == ((void *)0) || handle == ((void *)0)", return 0);
  if (keyKindOf(me) != PRES_TYPEPLUGIN_USER_KEY) {
    PRES_COLLATOR_ERROR("PRESCstReaderCollator_isInstanceRegistered", &QEX_LOG_PRECONDITION);
    return 0;
  }
  const MIGRtpsKeyHash keyHash = keyHashFromHandle(*handle);
  KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, &keyHash);
  return keyed != nullptr && keyed->registeredInstance != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Removal
// ---------------------------------------------------------------------------------------------
void pres_collator::applyPurgeVerdict(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instance) {
  // Removes an instance that has nothing left to hold it: not alive, no samples, and no writers
  // unless a disposed one may be replaced. A disposed instance with one writer and no samples goes
  // at once with a purge delay of zero and stays with a delay of 5 seconds. The caller must treat
  // the instance pointer as gone afterwards.
  int replace = 0;
  int force = 0;
  PRESCstReaderCollator_checkInstanceRemoval(me, instance, &replace, &force);
  if ((instance->writerCount == 0 || replace) && instance->instanceState != PRES_ALIVE_INSTANCE_STATE &&
      instance->sampleCount == 0) {
    if (!PRESCstReaderCollator_removeInstance(me, instance->keyedEntry, force)) {
      PRES_COLLATOR_ERROR("PRESCstReaderCollator_removeInstance", &QEX_LOG_REMOVE_FAILURE_s, "instance");
    }
  }
}

// Chooses between full removal and keeping the minimum state. The minimum is kept only with
// instance access scope, an existing virtual writer list and no forced removal; then the keyed
// entry stays in the keyed list with its virtual writer records.
int PRESCstReaderCollator_removeInstance(PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry *instanceEntry,
                                         int forceFullRemoval) {
  constexpr const char *METHOD = "PRESCstReaderCollator_removeInstance";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instanceEntry == nullptr,
                             "me == ((void *)0) || instanceEntry == ((void *)0)", return 0);
  if (me->_virtualWriterList == nullptr || !isInstanceScope(me) || forceFullRemoval) {
    // Copied because the entry goes back to the pool during the call, and the hash must stay
    // readable until it ends.
    const MIGRtpsKeyHash keyHash = instanceEntry->keyHash;
    return PRESCstReaderCollator_removeInstanceEntry(me, &keyHash, 1);
  }
  PRES_COLLATOR_PRECONDITION(METHOD, instanceEntry->registeredInstance == nullptr,
                             "instanceEntry->registeredEntry == ((void *)0)", return 0);
  // The entry stays findable by key hash and lands on the removed-instance list, from where it can
  // be registered again or reused for another key.
  releaseRegisteredState(me, instanceEntry);
  return 1;
}

// Removes a keyed entry with all that hangs on it. With giveBack 0 the buffer remains with the
// caller, who must reuse it or return it; PRESCstReaderCollator_addInstanceEntry builds its new
// instance in it.
int PRESCstReaderCollator_removeInstanceEntry(PRESCstReaderCollator *me, const MIGRtpsKeyHash *keyHash,
                                              int giveBack) {
  constexpr const char *METHOD = "PRESCstReaderCollator_removeInstanceEntry";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || keyHash == nullptr, "me == ((void *)0) || keyHash == ((void *)0)",
                             return 0);
  REDASkiplistNode *node = REDAHashedSkiplist_removeNodeEA(
      me->_keyedList, REDASkiplist_searchKey<offsetof(PRESCstReaderCollatorKeyedEntry, keyHash)>(keyHash));
  if (node == nullptr) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "node");
    return 0;
  }
  KeyedEntry *keyed = keyedEntryOfNode(node);
  // The lookup cache would otherwise go on pointing at an entry that is no longer in the list.
  if (me->_lastFoundInstance == keyed) {
    me->_lastFoundInstance = nullptr;
  }
  if (keyed->registeredInstance != nullptr) {
    releaseRegisteredState(me, keyed);
  }
  PRESCollator_returnAllRecords(&keyed->virtualWriterList, me->_virtualWriterPerInstancePool);
  keyed->lastFoundWriter = nullptr;
  // Must follow the release of the registered state, since that step puts the entry on this list.
  if (REDAInlineList_isNodeInList(&me->_removedInstanceList, &keyed->node)) {
    REDAInlineList_removeNodeEA(&me->_removedInstanceList, &keyed->node);
  }
  if (me->_iteratorNode == node) {
    // An instance iteration stands on the node: it goes on from the node before it.
    me->_iteratorNode = node->backward;
  }
  if (giveBack) {
    REDAFastBufferPool_returnBuffer(me->_keyedEntryPool, keyed);
  }
  // The node is freed last: up to here its backward pointer was still needed for the iterator, and
  // it leads to the keyed entry.
  REDAHashedSkiplist_deleteNode(me->_keyedList, node);
  return 1;
}

// Removes an instance on request, and does so whatever its state and number of writers, unlike
// applyPurgeVerdict; only remaining samples prevent it. failReason starts as ERROR, so every
// return without a more exact reason reports that.
int PRESCstReaderCollator_purgeInstance(PRESCstReaderCollator *me, int *failReason, const MIGRtpsKeyHash *keyHash) {
  constexpr const char *METHOD = "PRESCstReaderCollator_purgeInstance";
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || keyHash == nullptr, "me == ((void *)0) || keyHash == ((void *)0)",
                             return 0);
  KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, keyHash);
  if (keyed == nullptr || keyed->registeredInstance == nullptr) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_NO_INSTANCE;
    return 0;
  }
  if (keyed->registeredInstance->sampleCount != 0) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_PRECONDITION_NOT_MET;
    return 0;
  }
  int replace = 0;
  int force = 0;
  // Only the answer about full removal is used. Whether a disposed instance may be replaced does
  // not matter for an explicit purge.
  PRESCstReaderCollator_checkInstanceRemoval(me, keyed->registeredInstance, &replace, &force);
  if (!PRESCstReaderCollator_removeInstance(me, keyed, force)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_REMOVE_FAILURE_s, "instance");
    return 0;
  }
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  return 1;
}

// Takes back what PRESCstReaderCollator_addNotAliveSample queued. It is needed before another
// not-alive sample replaces the old one, so that the reader does not see both states of one
// instance.
void PRESCstReaderCollator_removeNotAliveSample(PRESCstReaderCollator *me,
                                                PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                uint32_t *queryConditionState) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_removeNotAliveSample",
      me == nullptr || instanceEntry == nullptr || instanceEntry->notAliveEntry == nullptr,
      "me == ((void *)0) || instanceEntry == ((void *)0) || instanceEntry->notAliveEntry == ((void *)0)", return);
  Entry *entry = instanceEntry->notAliveEntry;
  PRESCstReaderCollatorSample *sample = firstSampleOf(entry) != nullptr ? firstSampleOf(entry) : &entry->firstSample;
  // The condition counts are lowered while the entry is still linked and the instance still has
  // its old state, so they leave the same slots they were counted in.
  removeVisibleSampleFromCounts(me, entry, sample, queryConditionState, "removeNotAliveSample");
  if (sample->sampleState == PRES_READ_SAMPLE_STATE && entry->readCount > 0) {
    --entry->readCount;
  }
  const int32_t count = sampleCountOf(entry);
  unlinkVisibleEntry(me, entry);
  me->_polledSampleCount -= count;
  if (!entry->hasData) {
    instanceEntry->notAliveEntry = nullptr;
  }
  sample->taken = 1;
  // An entry on loan to the application cannot be returned yet. It is marked taken and stays in
  // sampleCount, which keeps the instance from being purged while the loaned entry points into it.
  if (entry->loanCount == 0) {
    --instanceEntry->sampleCount;
    PRESCstReaderCollator_returnCollatorEntry(me, entry);
  }
}

// Ends the relation between one writer queue and the instance. It returns 1 only if the instance
// thereby moved to the no-writers state, so a 0 is no error: the writer may be unknown here, or
// others may still write. The instance may have been removed on return.
int pres_collator::detachWriterFromInstance(PRESCstReaderCollator *me,
                                            PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                            PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                            const QEXNtpTime *sourceTimestamp, const QEXNtpTime *receptionTimestamp,
                                            const QEXNtpTime *now, uint32_t *readConditionState,
                                            uint32_t *queryConditionState, const PRESSampleSignature *signature,
                                            DetachKind kind) {
  PRESCstReaderCollatorRemoteWriterPerInstance *w = findWriter(instanceEntry, remoteWriterQueue);
  if (w == nullptr) {
    return 0;
  }
  unlinkWriter(me, instanceEntry, w);
  uint32_t scratch = 0;
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &scratch;
  // An inactive queue does not lower activeWriterCount here and causes no state change. Its record
  // did count in writerCount, though, so the instance may have become free for removal.
  if (!remoteWriterQueue->isActive) {
    applyPurgeVerdict(me, instanceEntry);
    return 0;
  }
  if (instanceEntry->activeWriterCount > 0) {
    --instanceEntry->activeWriterCount;
  }
  // The owner is leaving, so ownership is released before the state is looked at; otherwise the
  // instance would stay bound to a writer that no longer writes it.
  if (isExclusive(me) && guidEquals(remoteWriterQueue->writerGuid, instanceEntry->ownerGuid)) {
    releaseOwnership(me, instanceEntry);
  }
  return afterWriterLeft(me, instanceEntry, &remoteWriterQueue->writerGuid, &remoteWriterQueue->virtualGuid,
                         sourceTimestamp, receptionTimestamp, now, rcs, queryConditionState, signature, kind);
}

// The common part for writers with and without a queue, called after the writer's own record is
// settled. If no active writer is left, it moves the instance to the no-writers state and queues
// the sample that reports it. In either case it then checks whether the instance can go, except
// after a queue return that moved it.
int pres_collator::afterWriterLeft(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                   const MIGRtpsGuid *writerGuid, const MIGRtpsGuid *virtualGuid,
                                   const QEXNtpTime *sourceTimestamp, const QEXNtpTime *receptionTimestamp,
                                   const QEXNtpTime *now, uint32_t *rcs, uint32_t *queryConditionState,
                                   const PRESSampleSignature *signature, DetachKind kind) {
  int moved = 0;
  const bool queueReturn = kind != DetachKind::Unregister;
  // A disposed instance normally keeps its state when the last writer leaves. It goes on to
  // no-writers only for an explicit unregister and with the property set; the return of a whole
  // queue does not cause it.
  const bool disposedToNoWriters = !queueReturn && me->_property.propagateUnregisterOfDisposedInstances &&
                                   instanceEntry->instanceState == PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
  // With QuietReturn both conditions are false, so the instance keeps its state and only the
  // removal check at the end applies.
  const bool alive = instanceEntry->instanceState == PRES_ALIVE_INSTANCE_STATE && kind != DetachKind::QuietReturn;
  if (instanceEntry->activeWriterCount == 0 && (alive || disposedToNoWriters)) {
    // Coming from disposed, the dispose sample is withdrawn and the disposed generation closes,
    // while notAliveTime keeps the moment of the dispose. Coming from alive, the instance stops
    // being alive now, so the time is set.
    if (disposedToNoWriters) {
      if (instanceEntry->notAliveEntry != nullptr) {
        PRESCstReaderCollator_removeNotAliveSample(me, instanceEntry, queryConditionState);
      }
      ++instanceEntry->disposedGeneration;
    } else {
      instanceEntry->notAliveTime = *now;
    }
    PRESCstReaderCollator_changeInstanceState(me, instanceEntry, instanceEntry->viewState,
                                              PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE, queryConditionState,
                                              queueReturn ? "returnRemoteWriterQueue ->NO_WRITERS"
                                                          : "removeRemoteWriterInstance ALIVE->NO_WRITERS");
    if (me->_indexCount > 0) {
      PRESCstReaderCollator_updateInstanceInIndexManager(me, instanceEntry);
    }
    PRESCstReaderCollator_addNotAliveSample(me, instanceEntry, sourceTimestamp, receptionTimestamp, now, writerGuid,
                                            virtualGuid, nullptr, queryConditionState, signature);
    instanceEntry->lastAcceptedTime = kZeroTime;
    moved = 1;
    if (queueReturn) {
      // The queue's return prunes every instance it moved at once afterwards.
      return moved;
    }
    // The prune may remove the instance (its not-alive sample can expire at once): it is found
    // again by its key hash afterwards.
    const MIGRtpsKeyHash keyHash = instanceEntry->keyedEntry->keyHash;
    uint32_t words[4];
    keyHashToWords(keyHash, words);
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, words, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                         &me->_property.readerDataLifecycleQos.autopurgeNowriterSamplesDelay, 0, rcs,
                                         queryConditionState);
    // The pointer held before the prune may refer to a returned buffer, so it is replaced by the
    // one found now before the removal check uses it. If nothing is found, the prune has already
    // done the removal.
    KeyedEntry *keyed = PRESCstReaderCollator_findInstance(me, &keyHash);
    if (keyed == nullptr || keyed->registeredInstance == nullptr) {
      return moved;
    }
    instanceEntry = keyed->registeredInstance;
  }
  // Also reached when no state changed, for instance when the last writer leaves a disposed
  // instance that has no samples. This is then the moment at which it can be removed.
  applyPurgeVerdict(me, instanceEntry);
  return moved;
}

// Handles an unregister from a writer that has no queue in this reader and hence no record in the
// writer chain. None of the writer counts change; the given GUID stands for the writer and the
// virtual writer alike. The result is 1 if the instance moved to the no-writers state.
int PRESCstReaderCollator_unregisterAnonymousWriterInstance(PRESCstReaderCollator *me,
                                                            PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                            const MIGRtpsGuid *writerGuid,
                                                            const QEXNtpTime *sourceTimestamp,
                                                            const QEXNtpTime *receptionTimestamp,
                                                            const QEXNtpTime *now, uint32_t *readConditionState,
                                                            uint32_t *queryConditionState,
                                                            const PRESSampleSignature *signature) {
  constexpr const char *METHOD = "PRESCstReaderCollator_unregisterAnonymousWriterInstance";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || instanceEntry == nullptr || now == nullptr || writerGuid == nullptr,
                             "me == ((void *)0) || instanceEntry == ((void *)0) || now == ((void *)0) || writerGuid "
                             "== ((void *)0)",
                             return 0);
  // Only the writer that registered the instance without a queue, and only while no writer with
  // a queue keeps it alive.
  if (!guidEquals(instanceEntry->anonymousWriterGuid, *writerGuid) || instanceEntry->activeWriterCount != 0) return 0;
  // Cleared before the state change, so that a repeated unregister from the same writer no longer
  // matches and queues no second sample.
  instanceEntry->anonymousWriterGuid = MIGRtpsGuid{};
  uint32_t scratch = 0;
  return afterWriterLeft(me, instanceEntry, writerGuid, writerGuid, sourceTimestamp, receptionTimestamp, now,
                         readConditionState != nullptr ? readConditionState : &scratch, queryConditionState, signature,
                         DetachKind::Unregister);
}

// The explicit unregister of a writer with a queue. It shares detachWriterFromInstance with the
// return of whole queues, and DetachKind::Unregister is what allows a disposed instance to move on
// and makes the prune run at once. Callers must not use instanceEntry after it without a new
// lookup.
int PRESCstReaderCollator_removeRemoteWriterInstance(PRESCstReaderCollator *me,
                                                     PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                     const QEXNtpTime *sourceTimestamp,
                                                     const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                                     uint32_t *readConditionState, uint32_t *queryConditionState,
                                                     const PRESSampleSignature *signature) {
  constexpr const char *METHOD = "PRESCstReaderCollator_removeRemoteWriterInstance";
  PRES_COLLATOR_PRECONDITION(
      METHOD, me == nullptr || instanceEntry == nullptr || now == nullptr || remoteWriterQueue == nullptr,
      "me == ((void *)0) || instanceEntry == ((void *)0) || now == ((void *)0) || remoteWriterQueue == ((void *)0)",
      return 0);
  return detachWriterFromInstance(me, instanceEntry, remoteWriterQueue, sourceTimestamp, receptionTimestamp, now,
                                  readConditionState, queryConditionState, signature, DetachKind::Unregister);
}
