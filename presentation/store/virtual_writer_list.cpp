/*
 * Builds, searches and takes down the list that owns the virtual writers of a reader or reader
 * group, along with the pools that its records come from. Creation works out the pool sizes from
 * the property's maxima; a failure after the structure is allocated goes through the delete
 * function, which therefore has to cope with a half-built list. Lookups use skip lists ordered by
 * a GUID inside the records. With group access scope a second skip list holds the GUIDs of remote
 * writers, with a counter of its changes. For the three availability wait lists the code hands out
 * the first waiter and unlinks records.
 */
#include "presentation/store/virtual_writer_list.h"

#include <cstddef>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "presentation/collator/collator_common.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"

namespace {

using List = PRESReaderQueueVirtualWriterList;
using VW = PRESReaderQueueVirtualWriter;

// The skip lists store pointers to whole records, so the comparators need the place of the key
// inside the record. Moving the GUID field is harmless, because the offset follows it.
constexpr size_t kVirtualWriterKey = offsetof(VW, virtualGuid);
constexpr size_t kPhysicalWriterKey = offsetof(PRESReaderQueuePhysicalWriter, guid);

// Both operands are read at the offset of virtualGuid. A bare GUID must therefore go through
// REDASkiplist_searchKey before it is compared here.
int compareVirtualWriter(const void *left, const void *right) {
  return MIGRtpsGuid_compareAt<kVirtualWriterKey>(left, right);
}

VW *virtualWriterOf(REDASkiplistNode *node) { return node == nullptr ? nullptr : static_cast<VW *>(node->userData); }

// The skip-list description of a record kind: the level for its maximum, its initial count.
bool newDescription(REDASkiplistDescription *description, const REDAFastBufferPoolGrowthProperty &growth) {
  // The maximum only sets the number of levels. An initial count of zero or less is raised to 1,
  // so the allocator starts with at least one node.
  const int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(growth.maximal));
  return REDASkiplist_newDefaultAllocator(description, level, growth.initial < 1 ? 1 : growth.initial) != 0;
}

// Refuses a size above INT32_MAX, because the pool takes its sizes as 32-bit signed integers and
// the cast below would change the value. Null means failure, and the caller does the logging.
REDAFastBufferPool *newPool(size_t size, size_t alignment, const REDAFastBufferPoolGrowthProperty &growth) {
  if (size > static_cast<size_t>(INT32_MAX)) {
    return nullptr;
  }
  REDAFastBufferPoolProperty property = {growth, 0, 1, 0};
  return REDAFastBufferPool_new(static_cast<int32_t>(size), static_cast<int32_t>(alignment), &property);
}

// a x b for two positive counts; false when the product does not fit a count.
bool multiplyCounts(int32_t a, int32_t b, int32_t *product) {
  // The product is taken in 64 bits, so it cannot overflow before the check. 65536 x 65536 gives
  // 4294967296, which is above 2147483647, so the result is false and *product keeps its old
  // value.
  const int64_t p = static_cast<int64_t>(a) * static_cast<int64_t>(b);
  if (p > INT32_MAX) {
    return false;
  }
  *product = static_cast<int32_t>(p);
  return true;
}

// The remote writer list and its pool exist only when this holds, so the functions that use them
// check it first.
bool isGroupScope(const List *me) { return me->_property.presentationQos.accessScope >= PRES_GROUP_PRESENTATION_QOS; }

const char *const kRemoteWriterPrecondition =
    "me == ((void *)0) || guid == ((void *)0) || me->_property.presentationQos.accessScope < "
    "PRES_GROUP_PRESENTATION_QOS";

}  // namespace

// The key is at offset 0, so a record that begins with its GUID and a bare GUID compare alike. The
// remote writer list relies on this when it searches with a plain GUID pointer.
int PRESReaderQueueVirtualWriterList_compareGuid(const void *left, const void *right) {
  return MIGRtpsGuid_compareAt<0>(left, right);
}

// Reads the GUID at its offset in PRESReaderQueuePhysicalWriter, so it orders physical writer
// records, not records of virtual writers. Both operands must be such records or keys adjusted to
// that offset.
int PRESReaderQueueVirtualWriterList_compareVirtualWriterGuid(const void *left, const void *right) {
  return MIGRtpsGuid_compareAt<kPhysicalWriterKey>(left, right);
}

// Returns the finished list, or null with everything made so far released. The property and the
// listener structures are copied, and the endpoint groups get storage of their own.
List *PRESReaderQueueVirtualWriterList_new(const PRESReaderQueueVirtualWriterListProperty *property,
                                           const PRESReaderQueueListener *listener,
                                           const PRESReaderQueueListenerStorage *listenerStorage) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_new";
  PRES_COLLATOR_PRECONDITION(METHOD, property == nullptr, "property == ((void *)0)", return nullptr);
  List *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct PRESReaderQueueVirtualWriterList", PRESLog_g_module,
                                          PRESLog_SUBMODULE_COLLATOR, METHOD) == nullptr) {
    return nullptr;
  }
  // The inline lists are made valid before the first step that can fail, because the delete
  // function walks virtualReaderList even when nothing else has been made.
  REDAInlineList_init(&me->endpointAvailabilityWaitList);
  REDAInlineList_init(&me->dataAvailabilityWaitList);
  REDAInlineList_init(&me->initialDataAvailabilityWaitList);
  REDAInlineList_init(&me->pendingAppAckList);
  REDAInlineList_init(&me->virtualReaderList);
  PRESPsReaderQueueGroupSampleList_initialize(&me->groupSampleList);
  me->iterator = nullptr;
  // The storage is taken only together with a listener; without one it is ignored and listenerSet
  // is not raised.
  if (listener != nullptr) {
    me->listener = *listener;
    if (listenerStorage != nullptr) {
      me->listenerStorage = *listenerStorage;
    }
    me->listenerSet = 1;
  }
  me->_property = *property;
  // The list keeps its own copy of the endpoint groups; the property's copy points nowhere.
  me->_property.availability.required_matched_endpoint_groups = PRESSequenceEndpointGroup{};
  // From here on the sizes and the endpoint groups are read from the caller's property, since the
  // groups in the stored copy have just been emptied.
  const PRESReaderQueueVirtualWriterListProperty &p = *property;
  // Interval nodes and their pools are made only for acknowledgment kinds above the protocol kind.
  // The same flag guards the description and the pools, so they exist together or not at all.
  const bool withIntervals = p.acknowledgmentKind > PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;

  // Common exit for the creation failures: it logs what could not be made, releases the partial
  // list and yields null. The steps that log another kind of message repeat the same delete and
  // return by hand.
  auto fail = [me](const char *what) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, what);
    PRESReaderQueueVirtualWriterList_delete(me);
    return nullptr;
  };

  if (!newDescription(&me->virtualWriterDescription, p.virtualWriterAllocation) ||
      !newDescription(&me->physicalWriterDescription, p.physicalWriterAllocation) ||
      !newDescription(&me->virtualSampleDescription, p.virtualSampleAllocation) ||
      (withIntervals && !newDescription(&me->intervalDescription, p.intervalAllocation))) {
    return fail("PRESReaderQueueVirtualWriterList");
  }
  if (!REDASkiplist_init(&me->virtualWriterList, &me->virtualWriterDescription, compareVirtualWriter, nullptr, 0, 0)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "virtual writer list");
    PRESReaderQueueVirtualWriterList_delete(me);
    return nullptr;
  }

  me->virtualWriterPool = newPool(sizeof(VW), alignof(VW), p.virtualWriterAllocation);
  if (me->virtualWriterPool == nullptr) {
    return fail("virtualWriter pool");
  }
  me->virtualSamplePool =
      newPool(sizeof(PRESReaderQueueVirtualSample), alignof(PRESReaderQueueVirtualSample), p.virtualSampleAllocation);
  if (me->virtualSamplePool == nullptr) {
    return fail("virtualWriterSample pool");
  }
  // Physical writers: the per-virtual-writer maximum times the virtual writer maximum.
  REDAFastBufferPoolGrowthProperty physicalGrowth = p.physicalWriterAllocation;
  const int32_t physicalMax = p.physicalWriterAllocation.maximal;
  const int32_t virtualMax = p.virtualWriterAllocation.maximal;
  // With 4 physical writers per virtual writer and 10 virtual writers the pool may grow to 40. If
  // only the virtual writer maximum is not positive, the pool takes that value; if the physical
  // one is not positive, it stays as given. A product too large for a count fails the creation.
  if (physicalMax > 0 && virtualMax > 0) {
    if (!multiplyCounts(physicalMax, virtualMax, &physicalGrowth.maximal)) {
      return fail("physicalWriter pool");
    }
  } else if (physicalMax > 0) {
    physicalGrowth.maximal = virtualMax;
  }
  me->physicalWriterPool =
      newPool(sizeof(PRESReaderQueuePhysicalWriter), alignof(PRESReaderQueuePhysicalWriter), physicalGrowth);
  if (me->physicalWriterPool == nullptr) {
    return fail("physicalWriter pool");
  }
  if (withIntervals) {
    // Interval nodes: the square of the interval maximum.
    REDAFastBufferPoolGrowthProperty intervalGrowth = p.intervalAllocation;
    // A maximum of 46340 gives 2147395600 nodes, which still fits; 46341 gives 2147488281 and
    // fails the creation. A maximum that is not positive is passed on unchanged.
    if (p.intervalAllocation.maximal > 0 &&
        !multiplyCounts(p.intervalAllocation.maximal, p.intervalAllocation.maximal, &intervalGrowth.maximal)) {
      return fail("sequenceNumberInterval pool");
    }
    me->intervalPool =
        newPool(sizeof(REDASequenceNumberListInterval), alignof(REDASequenceNumberListInterval), intervalGrowth);
    if (me->intervalPool == nullptr) {
      return fail("sequenceNumberInterval pool");
    }
    // The user data pool has the same growth as the interval pool, so there can be as many user
    // data buffers as interval nodes. With a size of zero no such pool is made.
    if (p.intervalUserDataSize > 0) {
      me->intervalUserDataPool = newPool(static_cast<size_t>(p.intervalUserDataSize), 1, intervalGrowth);
      if (me->intervalUserDataPool == nullptr) {
        return fail("sequenceNumberInterval pool");
      }
    }
  }
  size_t arrayBytes = 0;
  // The order of the tests matters: the count must be at least 1 and the byte size must be
  // computed before newPool uses it. A maximum of 4 with 8-byte pointers gives buffers of 32
  // bytes. The pool grows like the virtual samples, as each needs one array for its copies.
  if (p.maxPhysicalSamplesPerVirtualSample < 1 ||
      !QEXOsapiHeap_multiplySize(static_cast<size_t>(p.maxPhysicalSamplesPerVirtualSample), sizeof(void *),
                                 &arrayBytes) ||
      (me->physicalSampleArrayPool = newPool(arrayBytes, alignof(void *), p.virtualSampleAllocation)) == nullptr) {
    return fail("physicalSampleArray pool");
  }

  const PRESSequenceEndpointGroup &groups = p.availability.required_matched_endpoint_groups;
  // A buffer of this pool has room for the full set of required groups. Without required groups
  // there is no pool, and the list's own buffer is not set.
  if (groups.maximum > 0) {
    REDAFastBufferPoolGrowthProperty groupGrowth = p.virtualWriterAllocation;
    size_t groupBytes = 0;
    if (groupGrowth.maximal > 0) {
      // One more buffer for the list's own copy.
      if (groupGrowth.maximal == INT32_MAX) {
        return fail("endpointGroupBuffer pool");
      }
      ++groupGrowth.maximal;
    }
    if (!QEXOsapiHeap_multiplySize(groups.maximum, sizeof(PRESEndpointGroup), &groupBytes) ||
        (me->endpointGroupPool = newPool(groupBytes, alignof(PRESEndpointGroup), groupGrowth)) == nullptr) {
      return fail("endpointGroupBuffer pool");
    }
    me->endpointGroups.buffer = static_cast<PRESEndpointGroup *>(REDAFastBufferPool_getBuffer(me->endpointGroupPool));
    if (me->endpointGroups.buffer == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "endpointGroup buffer");
      PRESReaderQueueVirtualWriterList_delete(me);
      return nullptr;
    }
    // The maximum is recorded only once the buffer is there. Buffers and maxima must both be in
    // place before the copy below, which fills the list's sequence from the caller's.
    me->endpointGroups.maximum = groups.maximum;
    // The role names live in one heap array, apart from the pooled group buffer. This is why the
    // delete function frees the two in different ways.
    if (groups._string_maximum > 0) {
      if (QEXOsapiHeap_allocateArray(&me->endpointGroups._string_buffer, groups._string_maximum, "char") == nullptr) {
        return fail("endpointGroup string array");
      }
      me->endpointGroups._string_maximum = groups._string_maximum;
    }
    if (!PRESSequenceEndpointGroup_copy(&me->endpointGroups, &groups)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "copy endpointGroupSequence");
      PRESReaderQueueVirtualWriterList_delete(me);
      return nullptr;
    }
  }
  me->virtualReaderPool =
      newPool(sizeof(PRESReaderQueueVirtualReader), alignof(PRESReaderQueueVirtualReader), p.virtualReaderAllocation);
  if (me->virtualReaderPool == nullptr) {
    return fail("virtualReader pool");
  }

  // Only group scope needs to know the remote writers, so for lower scopes the pool, description
  // and skip list are not made.
  if (isGroupScope(me)) {
    me->remoteWriterChangeCount = 0;
    me->remoteWriterPool =
        newPool(sizeof(PRESReaderQueueRemoteWriter), alignof(PRESReaderQueueRemoteWriter), p.remoteWriterAllocation);
    if (me->remoteWriterPool == nullptr) {
      return fail("remoteWriter pool");
    }
    if (!newDescription(&me->remoteWriterDescription, p.remoteWriterAllocation)) {
      return fail("remote writer list");
    }
    if (!REDASkiplist_init(&me->remoteWriterList, &me->remoteWriterDescription,
                           PRESReaderQueueVirtualWriterList_compareGuid, nullptr, 0, 0)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "remote writer list");
      PRESReaderQueueVirtualWriterList_delete(me);
      return nullptr;
    }
  }
  return me;
}

// Takes a finished list or one that creation gave up on; null does nothing. Records go back before
// their pools are deleted, and a skip list is finalized before the description that its nodes come
// from.
void PRESReaderQueueVirtualWriterList_delete(List *me) {
  if (me == nullptr) {
    return;
  }
  // Creation can fail before this skip list is initialized, and then there is nothing to walk.
  if (REDASkiplist_isInitialized(&me->virtualWriterList)) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&me->virtualWriterList, &node);
    while (REDASkiplist_gotoNextNode(&me->virtualWriterList, &node)) {
      VW *vw = virtualWriterOf(node);
      // Removal releases only what the virtual writer holds, so the record itself has to be
      // returned here. Its node stays in the skip list until the list is finalized, which lets the
      // walk go on from it.
      PRESReaderQueueVirtualWriterList_removeVirtualWriter(me, vw);
      REDAFastBufferPool_returnBuffer(me->virtualWriterPool, vw);
    }
    REDASkiplist_finalize(&me->virtualWriterList);
  }
  // The first reader is fetched anew on each turn, so the loop ends only because
  // deleteVirtualReader takes the reader out of this list. The cast relies on the list node being
  // at the start of the reader.
  while (REDAInlineList_getFirst(&me->virtualReaderList) != nullptr) {
    PRESReaderQueueVirtualWriterList_deleteVirtualReader(
        me, reinterpret_cast<PRESReaderQueueVirtualReader *>(REDAInlineList_getFirst(&me->virtualReaderList)));
  }
  REDASkiplist_deleteDefaultAllocator(&me->virtualWriterDescription);
  REDASkiplist_deleteDefaultAllocator(&me->physicalWriterDescription);
  REDASkiplist_deleteDefaultAllocator(&me->virtualSampleDescription);
  REDASkiplist_deleteDefaultAllocator(&me->intervalDescription);
  REDAFastBufferPool_delete(me->virtualSamplePool);
  REDAFastBufferPool_delete(me->physicalWriterPool);
  REDAFastBufferPool_delete(me->virtualWriterPool);
  REDAFastBufferPool_delete(me->virtualReaderPool);
  REDAFastBufferPool_delete(me->physicalSampleArrayPool);
  REDAFastBufferPool_delete(me->intervalPool);
  REDAFastBufferPool_delete(me->intervalUserDataPool);
  if (me->endpointGroups._string_buffer != nullptr) {
    QEXOsapiHeap_freeArray(me->endpointGroups._string_buffer);
  }
  // The group buffer came from endpointGroupPool and must go back before that pool is deleted. The
  // strings above came from the heap and are freed there.
  if (me->endpointGroups.buffer != nullptr) {
    REDAFastBufferPool_returnBuffer(me->endpointGroupPool, me->endpointGroups.buffer);
  }
  REDAFastBufferPool_delete(me->endpointGroupPool);
  // The remote writer records return to their pool first, then the pool goes, and the description
  // last.
  PRESCollator_returnAllRecords(&me->remoteWriterList, me->remoteWriterPool);
  REDAFastBufferPool_delete(me->remoteWriterPool);
  REDASkiplist_deleteDefaultAllocator(&me->remoteWriterDescription);
  QEXOsapiHeap_freeStructure(me);
}

VW *PRESReaderQueueVirtualWriterList_findVirtualWriter(List *me, const MIGRtpsGuid *guid) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_findVirtualWriter", me == nullptr || guid == nullptr,
                             "me == ((void *)0) || guid == ((void *)0)", return nullptr);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  // The comparator looks for the GUID at the offset of virtualGuid, so searchKey adjusts the bare
  // GUID pointer to match. The node is used only when found is set; an unknown GUID gives null.
  REDASkiplist_findNode(&me->virtualWriterList, &node, &found, REDASkiplist_searchKey<kVirtualWriterKey>(guid));
  return found ? virtualWriterOf(node) : nullptr;
}

// Starts a walk whose position is kept in the list itself. Only one walk can run at a time:
// starting another before the first has ended moves the position of both.
VW *PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getFirstVirtualWriter", me == nullptr,
                             "me == ((void *)0)", return nullptr);
  return static_cast<VW *>(PRESCollator_firstRecord(&me->virtualWriterList, &me->iterator));
}

// Goes on from the position that getFirstVirtualWriter left in the list, so that call must come
// first.
VW *PRESReaderQueueVirtualWriterList_getNextVirtualWriter(List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getNextVirtualWriter", me == nullptr,
                             "me == ((void *)0)", return nullptr);
  return static_cast<VW *>(PRESCollator_nextRecord(&me->virtualWriterList, &me->iterator));
}

// Accepts null and reports 0 for it, without the precondition message that the neighbouring
// functions give.
int32_t PRESReaderQueueVirtualWriterList_getVirtualWriterCount(List *me) {
  return me == nullptr ? 0 : REDASkiplist_getNodeCount(&me->virtualWriterList);
}

// Returns 1 when the GUID is in the list afterwards, whether it was added now or was there before,
// and 0 on failure. A GUID that is already present takes no buffer and does not move the change
// counter.
int PRESReaderQueueVirtualWriterList_assertRemoteWriter(List *me, const MIGRtpsGuid *guid) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_assertRemoteWriter";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr || guid == nullptr || !isGroupScope(me), kRemoteWriterPrecondition,
                             return 0);
  if (PRESReaderQueueVirtualWriterList_existsRemoteWriter(me, guid)) {
    return 1;
  }
  auto *writer = static_cast<PRESReaderQueueRemoteWriter *>(REDAFastBufferPool_getBuffer(me->remoteWriterPool));
  if (writer == nullptr) {
    PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "remote writer");
    return 0;
  }
  // The GUID must be set before the insertion, because the skip list orders the record by it.
  writer->guid = *guid;
  if (REDASkiplist_assertNodeEA(&me->remoteWriterList, nullptr, writer, 0, 0) == nullptr) {
    // The list did not take the record, so it goes back to the pool; otherwise the buffer would be
    // lost.
    REDAFastBufferPool_returnBuffer(me->remoteWriterPool, writer);
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "remote writer");
    return 0;
  }
  // Counts changes, not writers, as removal raises it too. Adding two writers, adding one of them
  // again and removing one gives 3, while the list holds 1.
  ++me->remoteWriterChangeCount;
  return 1;
}

int PRESReaderQueueVirtualWriterList_existsRemoteWriter(List *me, const MIGRtpsGuid *guid) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_existsRemoteWriter",
                             me == nullptr || guid == nullptr || !isGroupScope(me), kRemoteWriterPrecondition,
                             return 0);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  // The plain GUID serves as the search key, because the comparator of this list reads at offset
  // 0.
  REDASkiplist_findNode(&me->remoteWriterList, &node, &found, guid);
  return found ? 1 : 0;
}

void PRESReaderQueueVirtualWriterList_removeRemoteWriter(List *me, const MIGRtpsGuid *guid) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_removeRemoteWriter",
                             me == nullptr || guid == nullptr || !isGroupScope(me), kRemoteWriterPrecondition, return );
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->remoteWriterList, guid);
  // An unknown GUID is not an error, and the change counter stays as it is.
  if (node == nullptr) {
    return;
  }
  // The record is reached through the node, so it must be returned before the node is freed.
  REDAFastBufferPool_returnBuffer(me->remoteWriterPool, node->userData);
  REDASkiplist_freeNode(&me->remoteWriterList, node);
  ++me->remoteWriterChangeCount;
}

// The pointer leads into the list's own property, so it must not be used after the list is
// deleted.
const QEXNtpTime *PRESReaderQueueVirtualWriterList_getDataAvailabilityTimeout(List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getDataAvailabilityTimeout", me == nullptr,
                             "me == ((void *)0)", return nullptr);
  return &me->_property.availability.max_data_availability_waiting_time;
}

const QEXNtpTime *PRESReaderQueueVirtualWriterList_getEndpointAvailabilityTimeout(List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getEndpointAvailabilityTimeout", me == nullptr,
                             "me == ((void *)0)", return nullptr);
  return &me->_property.availability.max_endpoint_availability_waiting_time;
}

// Gives the head of the wait list without unlinking it, or null when nothing waits. The cast is
// valid because waitListNode is the first member of the virtual writer; it must stay there.
VW *PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList(List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInEndpointAvailabilityTimeoutList",
                             me == nullptr, "me == ((void *)0)", return nullptr);
  return reinterpret_cast<VW *>(REDAInlineList_getFirst(&me->endpointAvailabilityWaitList));
}

// Uses the same waitListNode as the endpoint wait list, so a virtual writer can stand in only one
// of the two at a time.
VW *PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList(List *me) {
  PRES_COLLATOR_PRECONDITION(
      "PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInInitialDataAvailabilityTimeoutList", me == nullptr,
      "me == ((void *)0)", return nullptr);
  return reinterpret_cast<VW *>(REDAInlineList_getFirst(&me->initialDataAvailabilityWaitList));
}

// Despite its name it returns a virtual sample: data availability is waited for per sample. Here
// too the cast needs waitListNode to be the first member.
PRESReaderQueueVirtualSample *PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(
    List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList",
                             me == nullptr, "me == ((void *)0)", return nullptr);
  return reinterpret_cast<PRESReaderQueueVirtualSample *>(REDAInlineList_getFirst(&me->dataAvailabilityWaitList));
}

void PRESReaderQueueVirtualWriterList_removeVirtualWriterFromEndpointAvailabilityTimeoutList(List *me,
                                                                                             VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_removeVirtualWriterFromEndpointAvailabilityTimeoutList",
                             me == nullptr || virtualWriter == nullptr,
                             "me == ((void *)0) || virtualWriter == ((void *)0)", return );
  // The node may be in no list, or in the initial data wait list that shares it. The test makes
  // the call harmless then, while unlinking from the wrong list would damage both.
  if (REDAInlineList_isNodeInList(&me->endpointAvailabilityWaitList, &virtualWriter->waitListNode)) {
    REDAInlineList_removeNodeEA(&me->endpointAvailabilityWaitList, &virtualWriter->waitListNode);
  }
}

void PRESReaderQueueVirtualWriterList_removeVirtualWriterFromInitialDataAvailabilityTimeoutList(List *me,
                                                                                                VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION(
      "PRESReaderQueueVirtualWriterList_removeVirtualWriterFromInitialDataAvailabilityTimeoutList",
      me == nullptr || virtualWriter == nullptr, "me == ((void *)0) || virtualWriter == ((void *)0)", return );
  // The same test for the other list that uses this node: a virtual writer still waiting for
  // endpoints is left where it is.
  if (REDAInlineList_isNodeInList(&me->initialDataAvailabilityWaitList, &virtualWriter->waitListNode)) {
    REDAInlineList_removeNodeEA(&me->initialDataAvailabilityWaitList, &virtualWriter->waitListNode);
  }
}

void PRESReaderQueueVirtualWriterList_removeVirtualSampleFromDataAvailabilityTimeoutList(
    List *me, PRESReaderQueueVirtualSample *virtualSample) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_removeVirtualSampleFromDataAvailabilityTimeoutList",
                             me == nullptr || virtualSample == nullptr,
                             "me == ((void *)0) || virtualSample == ((void *)0)", return );
  // A sample that is not waiting is left alone, so the call may be repeated. The sample is only
  // unlinked, and its record and copies stay as they are.
  if (REDAInlineList_isNodeInList(&me->dataAvailabilityWaitList, &virtualSample->waitListNode)) {
    REDAInlineList_removeNodeEA(&me->dataAvailabilityWaitList, &virtualSample->waitListNode);
  }
}
