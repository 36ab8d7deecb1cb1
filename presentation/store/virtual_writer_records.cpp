// Making and releasing virtual writers.
#include <cstddef>
#include <cstring>

#include "presentation/collator/collator_common.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"

namespace {

using List = PRESReaderQueueVirtualWriterList;
using VW = PRESReaderQueueVirtualWriter;
using Ref = PRESReaderQueueVirtualWriterRef;

// Creates virtual writers on demand and takes them apart again, with the records drawn from the
// list's pools. Asserting a GUID either reuses the listed record and gives the calling reader a
// reference to it, or builds a new record step by step, with flags that tell the failure path what
// to undo. The availability wait starts last, once no later step can fail. Deletion drops the
// references and the index entry first, then empties the record, and only then returns it to its
// pool. References hold plain pointers to the record, so none may outlast it.
constexpr const char *ASSERT_METHOD = "PRESReaderQueueVirtualWriterList_assertVirtualWriter";

// Samples are ordered by the number at this offset, so a sample's virtualSn must not change while
// it is listed.
constexpr size_t kSampleKey = offsetof(PRESReaderQueueVirtualSample, virtualSn);

int compareVirtualSample(const void *left, const void *right) {
  return REDASequenceNumber_compareAt<kSampleKey>(left, right);
}

// The mode flag of the acknowledged-interval list by acknowledgment kind: -1 for a kind that has
// no acknowledgement sets.
int appAckListMode(int32_t acknowledgmentKind) {
  // Only the ordered kind yields 1. The protocol kind, 0, falls to the default, and
  // initializeIntervalLists turns that -1 into a failure.
  switch (acknowledgmentKind) {
    case PRES_APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE:
      return 1;
    case PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE:
    case PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE:
      return 0;
    default:
      return -1;
  }
}

// Sets up the four lists as a unit: either they are all ready and the flag is set, or none is left
// initialized. The caller gets here only when the list has an interval pool.
bool initializeIntervalLists(List *me, VW *vw) {
  const int mode = appAckListMode(me->_property.acknowledgmentKind);
  if (mode < 0) {
    PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_INIT_FAILURE_s, "incorrect acknowledgment kind");
    return false;
  }
  // Only appAckList takes the mode of the acknowledgment kind. It and pendingAppAckList can carry
  // response data; the other two get no user data pool.
  struct {
    REDASequenceNumberIntervalList *list;
    REDAFastBufferPool *userDataPool;
    int mode;
    const char *name;
  } const lists[] = {
      {&vw->appAckList, me->intervalUserDataPool, mode, "app ack sn interval list"},
      {&vw->readSampleList, nullptr, 0, "read sample sn interval list"},
      {&vw->pendingAppAckList, me->intervalUserDataPool, 0, "pending app ack sn interval list"},
      {&vw->persistList, nullptr, 0, "persist app ack sn interval list"},
  };
  for (size_t i = 0; i < sizeof lists / sizeof lists[0]; ++i) {
    if (!REDASequenceNumberIntervalList_initialize(lists[i].list, &me->intervalDescription, me->intervalPool,
                                                   lists[i].userDataPool, lists[i].mode)) {
      PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_INIT_FAILURE_s, lists[i].name);
      // Undoes just the lists before the failed one: if the third fails (i = 2), entries 0 and 1
      // are finalized. The flag stays 0, so the caller's finalizeIntervalLists will not finalize
      // them a second time.
      for (size_t j = 0; j < i; ++j) {
        REDASequenceNumberIntervalList_finalize(lists[j].list);
      }
      return false;
    }
  }
  vw->appAckIntervalListInitialized = 1;
  return true;
}

// The flag makes this harmless on a record whose lists were never set up, as with the protocol
// acknowledgment kind, and on a second call.
void finalizeIntervalLists(VW *vw) {
  if (!vw->appAckIntervalListInitialized) {
    return;
  }
  REDASequenceNumberIntervalList_finalize(&vw->appAckList);
  REDASequenceNumberIntervalList_finalize(&vw->readSampleList);
  REDASequenceNumberIntervalList_finalize(&vw->pendingAppAckList);
  REDASequenceNumberIntervalList_finalize(&vw->persistList);
  vw->appAckIntervalListInitialized = 0;
}

// Takes a reference from the reader's pool and lists it; null on failure (logged).
Ref *addReference(PRESReaderQueueVirtualReader *virtualReader, VW *vw, int *failReason, const char *addText) {
  Ref *ref = static_cast<Ref *>(REDAFastBufferPool_getBuffer(virtualReader->refPool));
  // Only an exhausted pool changes the fail reason. A failed insertion below keeps the general
  // error that the caller stored beforehand.
  if (ref == nullptr) {
    *failReason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
    PRES_COLLATOR_WARNING(ASSERT_METHOD, &QEX_LOG_GET_FAILURE_s, "virtual writer ref");
    return nullptr;
  }
  // The GUID has to be in place before the insertion, because the reader's references are looked
  // up by it.
  ref->virtualGuid = vw->virtualGuid;
  ref->checkpointCounter = 0;
  ref->virtualWriter = vw;
  if (REDASkiplist_assertNodeEA(&virtualReader->refList, nullptr, ref, 0, 0) == nullptr) {
    REDAFastBufferPool_returnBuffer(virtualReader->refPool, ref);
    PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_ADD_FAILURE_s, addText);
    return nullptr;
  }
  return ref;
}

// Does nothing when the reader holds no reference to the GUID, so it can be called for readers
// that never saw the writer.
void dropReference(PRESReaderQueueVirtualReader *virtualReader, const MIGRtpsGuid *guid) {
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&virtualReader->refList, guid);
  if (node != nullptr) {
    // The record is reached through the node, so it is given back before the node is freed.
    REDAFastBufferPool_returnBuffer(virtualReader->refPool, node->userData);
    REDASkiplist_freeNode(&virtualReader->refList, node);
  }
}

// Removing a node from a list that does not hold it would damage the links, hence the membership
// test.
void unlinkIfListed(REDAInlineList *list, REDAInlineListNode *node) {
  if (REDAInlineList_isNodeInList(list, node)) {
    REDAInlineList_removeNodeEA(list, node);
  }
}

// Starts the virtual writer's wait for its required endpoint groups, or marks it done waiting.
void startEndpointWait(List *me, VW *vw) {
  const QEXNtpTime *timeout = &me->_property.availability.max_endpoint_availability_waiting_time;
  // With nothing to wait for, both waits count as over at once. A zero time-out with two required
  // groups ends the waits too, but allRequiredGroupsMatched stays 0, since only an empty group
  // list sets it below.
  if (PRESCollator_isZeroTime(timeout) || me->endpointGroups.length == 0) {
    vw->endpointWaitOver = 1;
    vw->initialDataWaitOver = 1;
  } else if (!QEXNtpTime_isInfinite(timeout) && me->listenerSet) {
    // The node is linked before the listener is called, so the record is already on the wait list
    // while the listener sets up the time-out.
    REDAInlineList_addNodeToBackEA(&me->endpointAvailabilityWaitList, &vw->waitListNode);
    if (!me->listener.onLostRequiredMatchedEndpointGroups(&me->listener, &me->listenerStorage, vw)) {
      // A wait that cannot be timed never holds the data back.
      REDAInlineList_removeNodeEA(&me->endpointAvailabilityWaitList, &vw->waitListNode);
      vw->endpointWaitOver = 1;
      vw->initialDataWaitOver = 1;
      PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual writer endpoint availability timeout event");
    }
  }
  if (me->endpointGroups.length == 0) {
    vw->allRequiredGroupsMatched = 1;
  }
}

}  // namespace

// Returns the virtual writer for the GUID, with a reference to it in the given reader, or null on
// failure. Calling it again for the same reader and GUID changes nothing and returns the same
// record. A second reader of the list shares the record and gains only its own reference.
VW *PRESReaderQueueVirtualWriterList_assertVirtualWriter(List *me, PRESReaderQueueVirtualReader *virtualReader,
                                                         int *failReason, const MIGRtpsGuid *guid, int persist) {
  PRES_COLLATOR_PRECONDITION(ASSERT_METHOD, me == nullptr || guid == nullptr || virtualReader == nullptr,
                             "me == ((void *)0) || guid == ((void *)0) || virtualReader == ((void *)0)",
                             return nullptr);
  int ignoredReason = 0;
  // Lets the steps below write a reason even when the caller passed none.
  int *reason = failReason != nullptr ? failReason : &ignoredReason;
  *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_ERROR;
  // A row is written only if the caller asks for it and the reader keeps its state through ODBC.
  const bool persistRow = persist && PRESReaderQueueVirtualReader_usesOdbc(virtualReader);

  VW *vw = PRESReaderQueueVirtualWriterList_findVirtualWriter(me, guid);
  if (vw != nullptr) {
    if (PRESReaderQueueVirtualReader_findRef(virtualReader, guid) != nullptr) {
      return vw;
    }
    if (addReference(virtualReader, vw, reason, "virtual writer") == nullptr) {
      return nullptr;
    }
    // The durable state belongs to a reader, so a writer already known to the list still needs a
    // row for this reader.
    if (persistRow && !PRESReaderQueueVirtualReader_persistVirtualWriter(virtualReader, vw, 0)) {
      PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_ANY_s, "error persisting virtual writer state");
      return nullptr;
    }
    return vw;
  }

  vw = static_cast<VW *>(REDAFastBufferPool_getBuffer(me->virtualWriterPool));
  if (vw == nullptr) {
    *reason = PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES;
    PRES_COLLATOR_WARNING(ASSERT_METHOD, &QEX_LOG_GET_FAILURE_s, "virtual writer");
    return nullptr;
  }
  // Pool buffers are reused, so old contents must go. The failure path also relies on the zeros: a
  // null group buffer and a cleared interval flag mean there is nothing to release.
  std::memset(static_cast<void *>(vw), 0, sizeof *vw);
  vw->virtualWriterList = me;
  vw->accessScope = me->_property.presentationQos.accessScope;
  vw->coherentAccess = me->_property.presentationQos.coherentAccess;
  vw->orderedAccess = me->_property.presentationQos.orderedAccess;
  REDAInlineList_init(&vw->committalList);
  // Both the list's index and the reader's references are ordered by this GUID, so it is set
  // before either insertion and must stay fixed while the record is listed.
  vw->virtualGuid = *guid;
  vw->instanceKeyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  REDAInlineListNode_init(&vw->waitListNode);
  REDAInlineListNode_init(&vw->_pendingAppAckListNode.node);
  // The back pointer leads from a node met in the pending list to its virtual writer; updateNode
  // gets the same below.
  vw->_pendingAppAckListNode.virtualWriter = vw;
  REDAInlineListNode_init(&vw->updateNode.node);
  vw->updateNode.virtualWriter = vw;

  // From here on a failed step clears ok and the later steps are skipped. The other flags record
  // what was done, so that one block can undo it.
  bool ok = true;
  bool sampleListMade = false;
  bool physicalListMade = false;
  bool refAdded = false;
  bool listed = false;
  if (!REDASkiplist_init(&vw->virtualSampleList, &me->virtualSampleDescription, compareVirtualSample, nullptr, 0, 0)) {
    PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_INIT_FAILURE_s, "virtual writer sample list");
    ok = false;
  } else {
    sampleListMade = true;
  }
  if (ok && !REDASkiplist_init(&vw->physicalWriterList, &me->physicalWriterDescription,
                               PRESReaderQueueVirtualWriterList_compareVirtualWriterGuid, nullptr, 0, 0)) {
    PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_INIT_FAILURE_s, "physical writer list");
    ok = false;
  } else {
    physicalListMade = ok;
  }
  REDAInlineList_init(&vw->awaitingConfirmationList);
  if (ok && me->intervalPool != nullptr && !initializeIntervalLists(me, vw)) {
    ok = false;
  }
  if (ok) {
    vw->endpointGroups = me->endpointGroups;
    // The struct copy above also copied the list's array pointer. Clearing it before the pool is
    // asked keeps the failure path from returning the list's own array when no buffer is
    // available.
    vw->endpointGroups.buffer = nullptr;
    vw->endpointGroups._string_maximum = 0;
    vw->endpointGroups._string_length = 0;
    vw->endpointGroups._string_buffer = nullptr;
    if (me->endpointGroupPool != nullptr) {
      vw->endpointGroups.buffer = static_cast<PRESEndpointGroup *>(REDAFastBufferPool_getBuffer(me->endpointGroupPool));
      if (vw->endpointGroups.buffer == nullptr) {
        PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_GET_FAILURE_s, "endpointGroup buffer");
        ok = false;
      } else {
        // Each virtual writer gets its own array of the groups, separate from the list's copy.
        // Pool buffers have room for the element maximum, and only the entries in use are copied.
        for (uint32_t i = 0; i < me->endpointGroups.length; ++i) {
          vw->endpointGroups.buffer[i] = me->endpointGroups.buffer[i];
        }
      }
    }
  }
  if (ok) {
    refAdded = addReference(virtualReader, vw, reason, "virtual writer ref") != nullptr;
    ok = refAdded;
  }
  if (ok) {
    listed = REDASkiplist_assertNodeEA(&me->virtualWriterList, nullptr, vw, 0, 0) != nullptr;
    if (!listed) {
      PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual writer");
      ok = false;
    }
  }
  // Persisting is the last step that can fail, so no row is written for a record that could not be
  // listed.
  if (ok && persistRow && !PRESReaderQueueVirtualReader_persistVirtualWriter(virtualReader, vw, 0)) {
    PRES_COLLATOR_ERROR(ASSERT_METHOD, &QEX_LOG_ANY_s, "error persisting virtual wirter state");
    ok = false;
  }
  if (!ok) {
    if (listed) {
      // The index entry and the reference go while the record is still intact, because its GUID is
      // the search key.
      REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->virtualWriterList, vw);
      if (node != nullptr) {
        REDASkiplist_freeNode(&me->virtualWriterList, node);
      }
    }
    if (refAdded) {
      dropReference(virtualReader, guid);
    }
    if (sampleListMade) {
      REDASkiplist_finalize(&vw->virtualSampleList);
    }
    if (physicalListMade) {
      REDASkiplist_finalize(&vw->physicalWriterList);
    }
    if (vw->endpointGroups.buffer != nullptr) {
      REDAFastBufferPool_returnBuffer(me->endpointGroupPool, vw->endpointGroups.buffer);
    }
    finalizeIntervalLists(vw);
    REDAFastBufferPool_returnBuffer(me->virtualWriterPool, vw);
    return nullptr;
  }
  // This may link the record into a wait list, which the failure block does not undo, so it must
  // follow that block.
  startEndpointWait(me, vw);
  return vw;
}

// Releases what the record holds but not the record itself: the index entry, the references and
// the pool buffer are left to the caller, as in deleteVirtualWriter.
void PRESReaderQueueVirtualWriterList_removeVirtualWriter(List *me, VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_removeVirtualWriter",
                             me == nullptr || virtualWriter == nullptr,
                             "me == ((void *)0) || virtualWriter == ((void *)0)", return );
  VW *vw = virtualWriter;
  finalizeIntervalLists(vw);
  // The initialization test lets a record without a usable sample list pass through.
  if (REDASkiplist_isInitialized(&vw->virtualSampleList)) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&vw->virtualSampleList, &node);
    while (REDASkiplist_gotoNextNode(&vw->virtualSampleList, &node)) {
      auto *sample = static_cast<PRESReaderQueueVirtualSample *>(node->userData);
      // A waiting sample is also linked in the list-wide time-out list, which must not keep a node
      // inside a returned buffer.
      unlinkIfListed(&me->dataAvailabilityWaitList, &sample->waitListNode);
      REDAFastBufferPool_returnBuffer(me->physicalSampleArrayPool, sample->copies);
      REDAFastBufferPool_returnBuffer(me->virtualSamplePool, sample);
    }
    // The nodes stay until here, so the loop can move on after giving back the record a node
    // points to.
    REDASkiplist_finalize(&vw->virtualSampleList);
  }
  // One node serves both the endpoint wait and the initial data wait, so both lists are checked.
  unlinkIfListed(&me->endpointAvailabilityWaitList, &vw->waitListNode);
  unlinkIfListed(&me->initialDataAvailabilityWaitList, &vw->waitListNode);
  unlinkIfListed(&me->pendingAppAckList, &vw->_pendingAppAckListNode.node);
  // A caller's list of changed virtual writers must not keep one that is gone.
  if (vw->updateNode.node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(vw->updateNode.node.inlineList, &vw->updateNode.node);
  }
  if (REDASkiplist_isInitialized(&vw->physicalWriterList)) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&vw->physicalWriterList, &node);
    while (REDASkiplist_gotoNextNode(&vw->physicalWriterList, &node)) {
      auto *pw = static_cast<PRESReaderQueuePhysicalWriter *>(node->userData);
      // Neither an APP_ACK message nor the owner may keep the node of a writer that is gone.
      MIGRtpsAppAckPerVirtualWriter_removeFromParent(&pw->appAck);
      // The node itself names the list it is in, so the owner's list need not be known here.
      if (pw->ownerNode.inlineList != nullptr) {
        REDAInlineList_removeNodeEA(pw->ownerNode.inlineList, &pw->ownerNode);
      }
      REDAFastBufferPool_returnBuffer(me->physicalWriterPool, pw);
    }
    REDASkiplist_finalize(&vw->physicalWriterList);
  }
  if (vw->endpointGroups.buffer != nullptr) {
    REDAFastBufferPool_returnBuffer(me->endpointGroupPool, vw->endpointGroups.buffer);
    // Cleared so that a second pass over the record cannot return the same array twice.
    vw->endpointGroups.buffer = nullptr;
  }
}

void PRESReaderQueueVirtualWriterList_deleteVirtualWriter(List *me, PRESReaderQueueVirtualReader *virtualReader,
                                                          VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_deleteVirtualWriter",
                             me == nullptr || virtualWriter == nullptr,
                             "me == ((void *)0) || virtualWriter == ((void *)0)", return );
  // Every virtual reader of the list lets go of it, not only the caller's: a reference left in
  // another reader would point at a record given back.
  (void)virtualReader;
  // The cast from node to reader relies on the list node standing at the very start of the virtual
  // reader. Dropping references does not alter this list, so n->next stays valid.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->virtualReaderList); n != nullptr; n = n->next) {
    dropReference(reinterpret_cast<PRESReaderQueueVirtualReader *>(n), &virtualWriter->virtualGuid);
  }
  // The record serves as its own search key, so it leaves the index before its buffer goes back to
  // the pool.
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->virtualWriterList, virtualWriter);
  if (node != nullptr) {
    REDASkiplist_freeNode(&me->virtualWriterList, node);
  }
  PRESReaderQueueVirtualWriterList_removeVirtualWriter(me, virtualWriter);
  REDAFastBufferPool_returnBuffer(me->virtualWriterPool, virtualWriter);
}
