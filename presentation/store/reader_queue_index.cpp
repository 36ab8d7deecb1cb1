/*
 * Sorts samples into named indexes and keeps, for each index condition, a running count of the
 * samples that match it. Each index holds two skip lists ordered by the same application compare,
 * one of samples and one of conditions, so a sample finds its conditions, and a condition its
 * samples, by one search and a short walk. Adding, removing or updating a sample through the
 * manager adjusts the counts in its indexes. A count that leaves or reaches 0 moves its condition
 * between an active and an inactivated list, which all indexes of one manager share. The
 * isAccessed flag records that the inactivated list has been handed out and decides when it is
 * emptied.
 */
#include "presentation/store/reader_queue_index.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_READER_QUEUE;

using Index = PRESReaderQueueIndex;
using IndexSample = PRESReaderQueueIndexSample;
using IndexConditionNode = PRESReaderQueueIndexConditionNode;
using ConditionIterator = PRESReaderQueueIndexConditionListIterator;

// The index list's compare reads the name at the start of both records, so a bare name serves as
// its search key.
static_assert(offsetof(PRESReaderQueueIndex, name) == 0);
// A node of the active or inactivated list is its condition node.
static_assert(offsetof(PRESReaderQueueIndexConditionNode, node) == 0);

// The growth every index-condition pool has, whatever the manager's property says.
constexpr REDAFastBufferPoolGrowthProperty CONDITION_POOL_GROWTH = {2, -1, -1};

// An index name as the index list keeps it: its first 254 characters.
struct IndexName {
  // The extra character holds the terminating NUL, so a name of the full maximum length still
  // fits.
  char text[PRES_READER_QUEUE_INDEX_NAME_MAX_LENGTH + 1];
};
// The out buffer must hold PRES_READER_QUEUE_INDEX_NAME_MAX_LENGTH + 1 characters, whatever the
// length of the name. strnlen stops at the limit, so a 300-character name is stored as its first
// 254 characters and a NUL, while a 5-character name takes 6 bytes.
void copyName(char *out, const char *name) {
  const size_t length = strnlen(name, PRES_READER_QUEUE_INDEX_NAME_MAX_LENGTH);
  std::memcpy(out, name, length);
  out[length] = '\0';
}
// Lookups must cut a name exactly as initialization does, or an index made under an overlong name
// could not be found again. It follows that two names that differ only after the 254th character
// denote the same index.
IndexName indexNameOf(const char *name) {
  IndexName key;
  copyName(key.text, name);
  return key;
}

// Starts from the library's default pool property and replaces only the growth, so the other pool
// settings stay at their defaults.
REDAFastBufferPoolProperty poolProperty(const REDAFastBufferPoolGrowthProperty &growth) {
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.growth = growth;
  return p;
}

// Where the user-object area of a condition node starts: past the node, at a multiple of the
// index's user-object alignment.
size_t userObjectOffset(const Index *index) {
  // An alignment of 0 or less counts as 1, which also keeps the division below from dividing by
  // zero. With a node of 200 bytes and an alignment of 16, the result is (200 + 15) / 16 * 16 =
  // 208; with an alignment of 8 it stays 200.
  const size_t alignment = index->userObjectAlignment > 0 ? static_cast<size_t>(index->userObjectAlignment) : 1;
  return (sizeof(IndexConditionNode) + alignment - 1) / alignment * alignment;
}

// Each state is tested as a bit against its own mask, and all three tests must pass. A
// sample_state of 2 passes a mask of 3 (2 & 3 = 2) but not a mask of 1 (2 & 1 = 0). A mask of 0 in
// any of the three makes a condition that matches no sample.
bool statesMatch(const PRESSampleInfo &info, const PRESPsIndexCondition *condition) {
  return (info.sample_state & condition->sampleStateMask) != 0 && (info.view_state & condition->viewStateMask) != 0 &&
         (info.instance_state & condition->instanceStateMask) != 0;
}

// A condition whose count left 0: off the inactivated list, untagged, at the front of the active list.
void activate(Index *index, IndexConditionNode *node) {
  // The node can be on neither list: a new condition has not been put on one yet, and resetting
  // the inactivated list takes nodes off without putting them anywhere else. Removal is therefore
  // tried only after the membership test.
  if (REDAInlineList_isNodeInList(index->inactivatedList, &node->node)) {
    REDAInlineList_removeNodeEA(index->inactivatedList, &node->node);
  }
  // Becoming active starts a new round for the condition, so a tag left from an earlier active
  // period must not carry over.
  node->tagged = 0;
  REDAInlineList_addNodeToFrontEA(index->activeList, &node->node);
}

// A condition whose count reached 0: off the active list, at the front of the inactivated list
// (emptied first when it has been handed out since its last reset).
void inactivate(Index *index, IndexConditionNode *node) {
  // The node has to leave the active list before it is added below, because both lists link
  // through the same embedded node and it can be on one of them at a time.
  if (REDAInlineList_isNodeInList(index->activeList, &node->node)) {
    REDAInlineList_removeNodeEA(index->activeList, &node->node);
  }
  // A set flag means that the present content was already handed out. Emptying the list before
  // this node goes in makes the next hand-out show only conditions inactivated since the last one;
  // doing it afterwards would throw this node away as well.
  if (*index->isAccessed) {
    PRESReaderQueue_resetInactivatedList(index->inactivatedList, index->isAccessed);
  }
  REDAInlineList_addNodeToFrontEA(index->inactivatedList, &node->node);
}

// Adds 1 to a condition's count, activating it when the count was 0.
void countUp(Index *index, PRESPsIndexCondition *condition) {
  // The old value is compared, so only the step from 0 to 1 moves the condition. From 1 to 2, or
  // higher, just the number changes and its place in the active list stays.
  if (condition->matchingSampleCount++ == 0) {
    activate(index, condition->node);
  }
}
// Takes 1 from a condition's count, inactivating it when the count reaches 0.
void countDown(Index *index, PRESPsIndexCondition *condition) {
  // The new value is compared, so only the step from 1 to 0 moves the condition. The caller must
  // take away only a sample that was counted before, or the count would drop below zero and no
  // longer meet the 0 that triggers the moves.
  if (--condition->matchingSampleCount == 0) {
    inactivate(index, condition->node);
  }
}

int compareSequenceNumbers(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  return REDASequenceNumber_compare(a, b);
}

const IndexSample *indexSampleOf(const REDASkiplistNode *node) { return static_cast<const IndexSample *>(node->userData); }

// The first entry of the index not ordered before the reference sample.
REDASkiplistNode *firstAtOrAfter(Index *index, const IndexSample *reference) {
  // No exact match is needed, so the found flag is not requested. The reference sample of a
  // condition has both sequence number keys at zero, which orders it ahead of entries of equal
  // application value with larger keys, and the search lands on the first of those.
  REDASkiplistNode *node = nullptr;
  REDASkiplist_findNode(&index->indexedSampleList, &node, nullptr, reference);
  return node;
}

// Walks the entries that compare equal to the condition's reference sample under the
// application's compare, from the first, and calls visit(entry) for each whose stored states
// match the condition, while visit returns true.
template <typename Visit>
void forEachMatchingSample(Index *index, const PRESPsIndexCondition *condition, Visit visit) {
  // Only the application's compare decides where the run ends; the sequence numbers are left out.
  // For entries with application values 1, 2, 2, 3 and a reference of 2, the walk starts at the
  // first 2, offers both and stops at 3. An entry whose states do not match is passed over without
  // ending the walk.
  const PRESSampleInfo *reference = &condition->referenceSample.sampleInfo;
  for (REDASkiplistNode *node = firstAtOrAfter(index, &condition->referenceSample);
       node != nullptr && index->userCompareFnc(&indexSampleOf(node)->sampleInfo, reference) == 0;
       REDASkiplist_gotoNextNode(&index->indexedSampleList, &node)) {
    const IndexSample *entry = indexSampleOf(node);
    if (statesMatch(entry->sampleInfo, condition) && !visit(entry)) {
      return;
    }
  }
}

// Calls visit(condition) for every condition of the index whose reference sample compares equal
// to the sample information.
template <typename Visit>
int forEachConditionOf(Index *index, const PRESSampleInfo *sampleInfo, Visit visit) {
  // The visitor may change counts and move conditions between the active and inactivated lists,
  // because the walk follows the index's condition list, which those moves leave alone. It must
  // not delete the current condition, since the iterator steps on from that condition's node.
  ConditionIterator it;
  if (!PRESReaderQueueIndexConditionListIterator_initialize(&it, index, sampleInfo)) {
    return 0;
  }
  for (PRESPsIndexCondition *c = PRESReaderQueueIndexConditionListIterator_next(&it); c != nullptr;
       c = PRESReaderQueueIndexConditionListIterator_next(&it)) {
    visit(c);
  }
  return 1;
}

// Calls visit(userData) for the listed objects in list order while it returns true. The next node
// is taken before the visit, so a visit may remove its own node.
template <typename Visit>
void forEachListed(REDASkiplist *list, Visit visit) {
  REDASkiplistNode *node = nullptr;
  // The top node is the head of the list and carries no entry, so one step forward is needed to
  // reach the first real one. For an empty list that step gives null and nothing is visited.
  REDASkiplist_gotoTopNode(list, &node);
  REDASkiplist_gotoNextNode(list, &node);
  while (node != nullptr) {
    void *userData = node->userData;
    REDASkiplist_gotoNextNode(list, &node);
    if (!visit(userData)) {
      return;
    }
  }
}

// Calls visit(index) for every index of the manager in name order.
template <typename Visit>
void forEachIndex(PRESReaderQueueIndexManager *me, Visit visit) {
  // The index list orders by name, so list order is name order. A visitor may finalize the index
  // it is given, because the next node has already been fetched.
  forEachListed(&me->indexList, [&](void *index) {
    visit(static_cast<Index *>(index));
    return true;
  });
}

// Asks every index to remove or update the sample, also after one has failed; each failure is
// logged with the index's name and makes the result 0.
int askEveryIndex(PRESReaderQueueIndexManager *me, const PRESSampleInfo *sampleInfo,
                  int (*operation)(PRESReaderQueueIndex *, const PRESSampleInfo *), const char *method,
                  const char *failureText) {
  PRES_precondition(SUB, method, me == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || sampleInfo == ((void *)0)", return 0);
  // The operation reports failure by returning 0, for example when an index does not hold the
  // sample. The walk goes on regardless, so that one such index does not leave the others with a
  // stale entry or count.
  int result = 1;
  forEachIndex(me, [&](Index *index) {
    if (!operation(index, sampleInfo)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_ss, failureText, index->name);
      result = 0;
    }
  });
  return result;
}

// A fresh record of T from a pool, or null after "!get %s" with its name.
template <typename T>
T *takeRecord(REDAFastBufferPool *pool, const char *method, const char *name) {
  // The value initialization overwrites what an earlier use of the buffer left behind. It covers
  // only sizeof(T) bytes: for a condition node, the user-object area that follows in the same
  // buffer is not touched.
  void *buffer = REDAFastBufferPool_getBuffer(pool);
  if (buffer == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, name);
    return nullptr;
  }
  return new (buffer) T{};
}

// Deletes a pool that was made, once.
void deletePool(REDAFastBufferPool **pool) {
  // Clearing the pointer lets cleanup run on a partly built object and skip pools that are absent
  // or already deleted.
  if (*pool != nullptr) {
    REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
}

// The reason is an optional output, so callers that do not want it pass null.
void setFailReason(int *failReason, int value) {
  if (failReason != nullptr) {
    *failReason = value;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Samples and their order
// ---------------------------------------------------------------------------------------------

void PRESReaderQueueIndex_copySampleInfo(PRESSampleInfo *out, const PRESSampleInfo *in) {
  // Copies the information field by field: the three states that the masks test, the sequence
  // numbers, and the virtual, original and related identities. The application's compare sees only
  // this copy when it looks at an indexed entry, so a field it orders by has to be copied here.
  out->sample_state = in->sample_state;
  out->view_state = in->view_state;
  out->instance_state = in->instance_state;
  out->publication_sequence_number = in->publication_sequence_number;
  out->reception_sequence_number = in->reception_sequence_number;
  out->publication_virtual_guid = in->publication_virtual_guid;
  out->publication_virtual_sequence_number = in->publication_virtual_sequence_number;
  out->original_publication_virtual_guid = in->original_publication_virtual_guid;
  out->original_publication_virtual_sequence_number = in->original_publication_virtual_sequence_number;
  out->related_original_publication_virtual_guid = in->related_original_publication_virtual_guid;
  out->related_original_publication_virtual_sequence_number = in->related_original_publication_virtual_sequence_number;
}

// Prepares both stored entries and search keys; keys pass a null sample. The two sequence numbers
// are kept a second time as separate keys, so that a reference sample can have its ordering keys
// zeroed while its sample information stays as the caller gave it.
void PRESReaderQueueIndexSample_initialize(PRESReaderQueueIndexSample *me, void *sample,
                                           const PRESSampleInfo *sampleInfo) {
  *me = PRESReaderQueueIndexSample{};
  me->sample = sample;
  PRESReaderQueueIndex_copySampleInfo(&me->sampleInfo, sampleInfo);
  me->receptionSequenceNumberKey = sampleInfo->reception_sequence_number;
  me->publicationVirtualSequenceNumberKey = sampleInfo->publication_virtual_sequence_number;
}

// Orders by application value first, then by reception sequence number, then by publication
// virtual sequence number. Two samples with equal application values and reception numbers 7 and 9
// are thus separate entries, in that order. Only samples equal in all three are duplicates.
int PRESReaderQueueIndex_indexedSampleCompare(const void *left, const void *right, void *compareUserData) {
  // The list was given the address of the index's userCompareFnc field, not the function itself,
  // so one dereference is needed here.
  const PRESReaderQueueIndexCompareFunction userCompare =
      *static_cast<const PRESReaderQueueIndexCompareFunction *>(compareUserData);
  const IndexSample *a = static_cast<const IndexSample *>(left);
  const IndexSample *b = static_cast<const IndexSample *>(right);
  const int r = userCompare(&a->sampleInfo, &b->sampleInfo);
  if (r != 0) {
    return r;
  }
  const int byReception = compareSequenceNumbers(a->receptionSequenceNumberKey, b->receptionSequenceNumberKey);
  if (byReception != 0) {
    return byReception;
  }
  return compareSequenceNumbers(a->publicationVirtualSequenceNumberKey, b->publicationVirtualSequenceNumberKey);
}

// Groups conditions by application value and, within a group, by creation ordinal. The ordinal
// lets several conditions share one reference, even with identical masks, and still be separate
// list entries.
int PRESReaderQueueIndex_indexConditionCompare(const void *left, const void *right, void *compareUserData) {
  const PRESReaderQueueIndexCompareFunction userCompare =
      *static_cast<const PRESReaderQueueIndexCompareFunction *>(compareUserData);
  const PRESPsIndexCondition *a = static_cast<const PRESPsIndexCondition *>(left);
  const PRESPsIndexCondition *b = static_cast<const PRESPsIndexCondition *>(right);
  const int r = userCompare(&a->referenceSample.sampleInfo, &b->referenceSample.sampleInfo);
  if (r != 0) {
    return r;
  }
  // Unsigned, so that the iterator's key (ordinal 0) orders before every condition of its
  // reference, also once the ordinals have wrapped.
  const uint32_t oa = static_cast<uint32_t>(a->ordinal);
  const uint32_t ob = static_cast<uint32_t>(b->ordinal);
  return oa < ob ? -1 : (oa > ob ? 1 : 0);
}

// Either side may be an index record or a bare name. The cast works for both because the name lies
// at offset 0 of the record.
int PRESReaderQueueIndexManager_indexCompare(const void *left, const void *right) {
  return std::strcmp(static_cast<const char *>(left), static_cast<const char *>(right));
}

// ---------------------------------------------------------------------------------------------
// Conditions of a sample
// ---------------------------------------------------------------------------------------------

int PRESReaderQueueIndexConditionListIterator_initialize(PRESReaderQueueIndexConditionListIterator *me,
                                                         PRESReaderQueueIndex *index,
                                                         const PRESSampleInfo *sampleInfo) {
  // Sets up a walk over the conditions whose reference equals the given sample information.
  // Nothing is searched yet; the first call of next does that. The key holds its own copy of the
  // information, but the list is borrowed, so the index must outlive the iterator.
  PRES_precondition(SUB, "PRESReaderQueueIndexConditionListIterator_initialize",
                    me == nullptr || index == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || index == ((void *)0) || sampleInfo == ((void *)0)", return 0);
  me->conditionList = &index->indexConditionList;
  me->userCompareFnc = index->userCompareFnc;
  // Ordinal 0 is the lowest in the unsigned order, so the search lands on the first condition of
  // the group. An index's very first condition also has ordinal 0; it then compares equal to the
  // key and is found as well.
  me->searchKey.ordinal = 0;
  PRESReaderQueueIndexSample_initialize(&me->searchKey.referenceSample, nullptr, sampleInfo);
  me->searchKey.referenceSample.receptionSequenceNumberKey = REDASequenceNumber{0, 0};
  me->searchKey.referenceSample.publicationVirtualSequenceNumberKey = REDASequenceNumber{0, 0};
  me->currentNode = nullptr;
  me->done = 0;
  me->magicNumber = PRES_READER_QUEUE_INDEX_CONDITION_LIST_ITERATOR_MAGIC;
  return 1;
}

// Returns the matching conditions one by one in ordinal order, then null. The magic number rejects
// an iterator that was not initialized.
PRESPsIndexCondition *PRESReaderQueueIndexConditionListIterator_next(PRESReaderQueueIndexConditionListIterator *me) {
  PRES_precondition(SUB, "PRESReaderQueueIndexConditionListIterator_next",
                    me == nullptr || me->magicNumber != PRES_READER_QUEUE_INDEX_CONDITION_LIST_ITERATOR_MAGIC,
                    "me == ((void *)0) || me->magicNumber != 220185", return nullptr);
  // The end has to be remembered separately: running off the list leaves currentNode null, which
  // is also the state before the first search, and another call would start again from the
  // beginning.
  if (me->done) {
    return nullptr;
  }
  if (me->currentNode == nullptr) {
    REDASkiplist_findNode(me->conditionList, &me->currentNode, nullptr, &me->searchKey);
  } else {
    REDASkiplist_gotoNextNode(me->conditionList, &me->currentNode);
  }
  if (me->currentNode == nullptr) {
    me->done = 1;
    return nullptr;
  }
  PRESPsIndexCondition *condition = static_cast<PRESPsIndexCondition *>(me->currentNode->userData);
  // The search gives the first condition not ordered before the key, which may belong to a larger
  // reference. This test catches that case on the first call as well as the end of the group on
  // later ones.
  if (me->userCompareFnc(&condition->referenceSample.sampleInfo, &me->searchKey.referenceSample.sampleInfo) != 0) {
    me->done = 1;
    return nullptr;
  }
  return condition;
}

// ---------------------------------------------------------------------------------------------
// One index
// ---------------------------------------------------------------------------------------------

int PRESReaderQueueIndex_initialize(PRESReaderQueueIndex *me, PRESReaderQueueIndexManager *manager,
                                    const char *indexName, PRESReaderQueueIndexCompareFunction userCompareFnc,
                                    REDAExclusiveArea *ea, int32_t userObjectSize, int32_t userObjectAlignment) {
  constexpr const char *METHOD = "PRESReaderQueueIndex_initialize";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || manager == nullptr || indexName == nullptr || userCompareFnc == nullptr,
                    "me == ((void *)0) || manager == ((void *)0) || indexName == ((void *)0) || "
                    "userCompareFnc == ((void *)0)",
                    return 0);
  // These three point into the manager, so conditions of different indexes end up on the same two
  // lists under the same flag. The manager must therefore outlive its indexes.
  me->activeList = &manager->activeList;
  me->inactivatedList = &manager->inactivatedList;
  me->isAccessed = &manager->isAccessed;
  me->userCompareFnc = userCompareFnc;
  me->ea = ea;
  me->userObjectSize = userObjectSize;
  me->userObjectAlignment = userObjectAlignment;
  me->nextOrdinal = 0;
  // Both pools are set to null before the first step that can fail, because each failure path
  // calls PRESReaderQueueIndex_finalize, which deletes the pools that are not null.
  me->indexedSamplePool = nullptr;
  me->indexConditionPool = nullptr;
  copyName(me->name, indexName);

  // Both lists keep the address of me->userCompareFnc. The field has to be set before the lists
  // are used, and the index record must stay at its address for as long as they exist.
  if (!REDASkiplist_initWithUserDataCompare(&me->indexedSampleList, &manager->indexedSampleListDescription,
                                            PRESReaderQueueIndex_indexedSampleCompare, &me->userCompareFnc, nullptr,
                                            0, 0) ||
      !REDASkiplist_initWithUserDataCompare(&me->indexConditionList, &manager->indexConditionListDescription,
                                            PRESReaderQueueIndex_indexConditionCompare, &me->userCompareFnc,
                                            nullptr, 0, 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "indexed sample list");
    PRESReaderQueueIndex_finalize(me);
    return 0;
  }
  const REDAFastBufferPoolProperty sampleProperty = poolProperty(manager->property.growth);
  me->indexedSamplePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(IndexSample)),
                                                 static_cast<int32_t>(alignof(IndexSample)), &sampleProperty);
  if (me->indexedSamplePool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "indexed sample pool");
    PRESReaderQueueIndex_finalize(me);
    return 0;
  }
  // The condition, then the user-object area at its alignment.
  const size_t objectSize = userObjectSize > 0 ? static_cast<size_t>(userObjectSize) : 0;
  // With a 200-byte node, an alignment of 16 and a 40-byte user object, a buffer takes 208 + 40 =
  // 248 bytes. Without a user object it is just the node, and no padding is added.
  const size_t bufferSize = objectSize > 0 ? userObjectOffset(me) + objectSize : sizeof(IndexConditionNode);
  // The offset of the user object is a multiple of its alignment, but that aligns the object only
  // if the buffer itself starts on such a boundary. So the stricter of the two alignments is asked
  // for.
  const int32_t alignment = objectSize > 0 && static_cast<size_t>(userObjectAlignment) > alignof(IndexConditionNode)
                                ? userObjectAlignment
                                : static_cast<int32_t>(alignof(IndexConditionNode));
  const REDAFastBufferPoolProperty conditionProperty = poolProperty(CONDITION_POOL_GROWTH);
  // The pool takes its size as a 32-bit number. A size beyond that leaves the pool null and ends
  // in the same failure path as a failed creation, instead of being cut to a smaller number.
  if (bufferSize <= static_cast<size_t>(INT32_MAX)) {
    me->indexConditionPool =
        REDAFastBufferPool_new(static_cast<int32_t>(bufferSize), alignment, &conditionProperty);
  }
  if (me->indexConditionPool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "index condition pool");
    PRESReaderQueueIndex_finalize(me);
    return 0;
  }
  return 1;
}

// Also cleans up an index whose initialization stopped halfway: lists that were not initialized
// and pools that were not made are skipped. Entries go back to their pools first, then the lists
// are finalized, and the pools are deleted last because the records live in them.
void PRESReaderQueueIndex_finalize(PRESReaderQueueIndex *me) {
  PRES_precondition(SUB, "PRESReaderQueueIndex_finalize", me == nullptr, "me == ((void *)0)", return );
  if (REDASkiplist_isInitialized(&me->indexedSampleList)) {
    forEachListed(&me->indexedSampleList, [&](void *entry) {
      REDAFastBufferPool_returnBuffer(me->indexedSamplePool, entry);
      return true;
    });
    REDASkiplist_finalize(&me->indexedSampleList);
  }
  if (REDASkiplist_isInitialized(&me->indexConditionList)) {
    forEachListed(&me->indexConditionList, [&](void *condition) {
      // The null owner skips the ownership check, so conditions are deleted whoever created them.
      // The call also takes each one off the manager's shared lists, which would otherwise keep a
      // link into a deleted pool.
      PRESReaderQueueIndex_deleteIndexCondition(me, nullptr, static_cast<PRESPsIndexCondition *>(condition));
      return true;
    });
    REDASkiplist_finalize(&me->indexConditionList);
  }
  deletePool(&me->indexedSamplePool);
  deletePool(&me->indexConditionPool);
}

// Stores an entry for the sample and then raises the count of every condition that it matches. The
// index keeps the sample pointer as given, and returns it from the getSamples functions; the
// sample information is copied.
int PRESReaderQueueIndex_addSample(PRESReaderQueueIndex *me, void *sample, const PRESSampleInfo *sampleInfo) {
  constexpr const char *METHOD = "PRESReaderQueueIndex_addSample";
  PRES_precondition(SUB, METHOD, me == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || sampleInfo == ((void *)0)", return 0);
  IndexSample *entry = takeRecord<IndexSample>(me->indexedSamplePool, METHOD, "indexed sample");
  if (entry == nullptr) {
    return 0;
  }
  PRESReaderQueueIndexSample_initialize(entry, sample, sampleInfo);
  int alreadyExists = 0;
  if (REDASkiplist_assertNodeEA(&me->indexedSampleList, &alreadyExists, entry, 0, 0) == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "sample to index");
    REDAFastBufferPool_returnBuffer(me->indexedSamplePool, entry);
    return 0;
  }
  // A sample that is already indexed counts as success, but its conditions are left alone: they
  // counted it the first time, and a second count would never be taken back by the single removal.
  // The unused record goes back to the pool.
  if (alreadyExists) {
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "sample already exists");
    REDAFastBufferPool_returnBuffer(me->indexedSamplePool, entry);
    return 1;
  }
  return forEachConditionOf(me, sampleInfo, [&](PRESPsIndexCondition *c) {
    if (statesMatch(*sampleInfo, c)) {
      countUp(me, c);
    }
  });
}

// The sample information must compare equal to what was added, in application value and in both
// sequence numbers, or the entry is not found and 0 is returned.
int PRESReaderQueueIndex_removeSample(PRESReaderQueueIndex *me, const PRESSampleInfo *sampleInfo) {
  PRES_precondition(SUB, "PRESReaderQueueIndex_removeSample", me == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || sampleInfo == ((void *)0)", return 0);
  IndexSample key;
  PRESReaderQueueIndexSample_initialize(&key, nullptr, sampleInfo);
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->indexedSampleList, &key);
  if (node == nullptr) {
    return 0;
  }
  // The node is already out of the list but still holds the entry, which is needed until the
  // counts are settled. Both are given back only after that.
  IndexSample *entry = static_cast<IndexSample *>(node->userData);
  forEachConditionOf(me, sampleInfo, [&](PRESPsIndexCondition *c) {
    // The stored states are tested, not those passed in, because the counts were built from the
    // stored ones. If the caller's states differ, using them could take the sample from a
    // condition that never counted it.
    if (statesMatch(entry->sampleInfo, c)) {
      countDown(me, c);
    }
  });
  REDAFastBufferPool_returnBuffer(me->indexedSamplePool, entry);
  REDASkiplist_freeNode(&me->indexedSampleList, node);
  return 1;
}

// Changes the states of an indexed sample and adjusts the counts by the difference between old and
// new. The sample keeps its place in the order, so the application's compare must not depend on
// the three states. An unknown sample gives 0 and changes nothing.
int PRESReaderQueueIndex_updateSample(PRESReaderQueueIndex *me, const PRESSampleInfo *sampleInfo) {
  PRES_precondition(SUB, "PRESReaderQueueIndex_updateSample", me == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || sampleInfo == ((void *)0)", return 0);
  IndexSample key;
  PRESReaderQueueIndexSample_initialize(&key, nullptr, sampleInfo);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->indexedSampleList, &node, &found, &key);
  if (!found) {
    return 0;
  }
  IndexSample *entry = static_cast<IndexSample *>(node->userData);
  forEachConditionOf(me, sampleInfo, [&](PRESPsIndexCondition *c) {
    // The count gains the sample when its new states match and loses it when its old states
    // matched; a count that leaves 0 activates the condition, one that reaches 0 inactivates it.
    if (statesMatch(*sampleInfo, c)) {
      // At a count of 0 no stored sample matches, so the old states cannot have matched either and
      // there is nothing to take away afterwards.
      if (c->matchingSampleCount == 0) {
        countUp(me, c);
        return;
      }
      // Adding comes before taking away. If the only matching sample matches both before and
      // after, the count goes 1, 2, 1 and the condition stays where it is. In the other order it
      // would touch 0 and be inactivated for no reason.
      ++c->matchingSampleCount;
    }
    if (statesMatch(entry->sampleInfo, c)) {
      countDown(me, c);
    }
  });
  // Written only after the walk, which still needs the old states for each condition. Only the
  // states are replaced; the rest of the entry, including its ordering keys, stays as it was when
  // added.
  entry->sampleInfo.sample_state = sampleInfo->sample_state;
  entry->sampleInfo.view_state = sampleInfo->view_state;
  entry->sampleInfo.instance_state = sampleInfo->instance_state;
  return 1;
}

// Builds the condition inside its pool buffer, lists it, and then counts the samples already in
// the index, so a condition created late starts with the right count. Without a match it stays at
// 0 and on neither the active nor the inactivated list. Null is returned on failure.
PRESPsIndexCondition *PRESReaderQueueIndex_createIndexCondition(PRESReaderQueueIndex *me, void *owner,
                                                                const PRESSampleInfo *sampleInfo,
                                                                int32_t sampleStateMask, int32_t viewStateMask,
                                                                int32_t instanceStateMask) {
  constexpr const char *METHOD = "PRESReaderQueueIndex_createIndexCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || sampleInfo == ((void *)0)", return nullptr);
  IndexConditionNode *node = takeRecord<IndexConditionNode>(me->indexConditionPool, METHOD, "index condition node");
  if (node == nullptr) {
    return nullptr;
  }
  REDAInlineListNode_init(&node->node);
  node->tagged = 0;
  PRESPsIndexCondition *condition = &node->condition;
  // The back pointer leads from a condition to its list node, which is also the start of the pool
  // buffer. Activation, inactivation and deletion all depend on it.
  condition->node = node;
  PRESReaderQueueIndexSample_initialize(&condition->referenceSample, nullptr, sampleInfo);
  // Zeroed keys place the reference ahead of samples of equal application value with larger
  // numbers, so that counting starts at the first of them and not at the one this information
  // happened to come from.
  condition->referenceSample.receptionSequenceNumberKey = REDASequenceNumber{0, 0};
  condition->referenceSample.publicationVirtualSequenceNumberKey = REDASequenceNumber{0, 0};
  condition->sampleStateMask = sampleStateMask;
  condition->viewStateMask = viewStateMask;
  condition->instanceStateMask = instanceStateMask;
  condition->index = me;
  condition->ordinal = me->nextOrdinal;
  // The addition is unsigned because signed overflow is undefined. After 2147483647 the stored
  // value turns negative, but the compare reads it as 2147483648, so the order goes on rising
  // until the full 32 bits wrap to 0.
  me->nextOrdinal = static_cast<int32_t>(static_cast<uint32_t>(me->nextOrdinal) + 1u);
  condition->matchingSampleCount = 0;
  condition->owner = owner;
  // The user object lies in the same buffer as the node and shares its lifetime; it is null when
  // the index was made without one.
  void *userObject = me->userObjectSize > 0 ? reinterpret_cast<char *>(node) + userObjectOffset(me) : nullptr;
  PRESCondition_initialize(&condition->_base, userObject, 1, me->ea);

  int alreadyExists = 0;
  if (REDASkiplist_assertNodeEA(&me->indexConditionList, &alreadyExists, condition, 0, 0) == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "index condition to index");
    REDAFastBufferPool_returnBuffer(me->indexConditionPool, node);
    return nullptr;
  }
  if (alreadyExists) {
    // Only an ordinal that wrapped onto a living condition of the same reference gets here: the
    // new condition could not be listed apart from that one, so it is not made.
    PRES_logWarning(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "index condition already exists");
    REDAFastBufferPool_returnBuffer(me->indexConditionPool, node);
    return nullptr;
  }
  PRESReaderQueueIndex_setIndexConditionSampleCount(me, condition);
  return condition;
}

// Counts the matching entries on top of the present count, so it is meant for a condition that is
// still at 0; running it again would count the same samples twice. The first match activates the
// condition.
void PRESReaderQueueIndex_setIndexConditionSampleCount(PRESReaderQueueIndex *me, PRESPsIndexCondition *condition) {
  PRES_precondition(SUB, "PRESReaderQueueIndex_setIndexConditionSampleCount", me == nullptr || condition == nullptr,
                    "me == ((void *)0) || condition == ((void *)0)", return );
  forEachMatchingSample(me, condition, [&](const IndexSample *) {
    countUp(me, condition);
    return true;
  });
}

// Removes the condition from its index and from whichever shared list holds it, then recycles its
// buffer. The condition pointer is invalid afterwards. A null owner skips the ownership check; any
// other owner must be the one given at creation.
int PRESReaderQueueIndex_deleteIndexCondition(PRESReaderQueueIndex *me, void *owner, PRESPsIndexCondition *condition) {
  constexpr const char *METHOD = "PRESReaderQueueIndex_deleteIndexCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || condition == nullptr,
                    "me == ((void *)0) || condition == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, owner != nullptr && owner != condition->owner,
                    "owner != ((void *)0) && owner != condition->owner", return 0);
  // The condition itself is the search key, so its reference and ordinal must still be intact. If
  // the index has no such condition, there is nothing to undo and the call reports success.
  REDASkiplistNode *listNode = REDASkiplist_removeNodeEA(&me->indexConditionList, condition);
  if (listNode == nullptr) {
    return 1;
  }
  IndexConditionNode *node = condition->node;
  if (REDAInlineList_isNodeInList(me->activeList, &node->node)) {
    REDAInlineList_removeNodeEA(me->activeList, &node->node);
  } else if (REDAInlineList_isNodeInList(me->inactivatedList, &node->node)) {
    REDAInlineList_removeNodeEA(me->inactivatedList, &node->node);
  }
  // The condition and its user object are part of this buffer, so everything that reads the
  // condition has to come before this line.
  REDAFastBufferPool_returnBuffer(me->indexConditionPool, node);
  REDASkiplist_freeNode(&me->indexConditionList, listNode);
  return 1;
}

// Reads the condition's owner and ordering fields, so the pointer must refer to readable condition
// memory even when the answer is no. An owner that is not null and does not match gives 0 as a
// failed precondition.
int PRESReaderQueueIndex_containsIndexCondition(PRESReaderQueueIndex *me, void *owner,
                                                PRESPsIndexCondition *condition) {
  constexpr const char *METHOD = "PRESReaderQueueIndex_containsIndexCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || condition == nullptr,
                    "me == ((void *)0) || condition == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, owner != nullptr && owner != condition->owner,
                    "owner != ((void *)0) && owner != condition->owner", return 0);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->indexConditionList, &node, &found, condition);
  // Equal order is not enough: after the ordinals wrap, another condition of the same reference
  // could compare equal. Only the same address counts as contained.
  return found && node->userData == condition ? 1 : 0;
}

// Fills the array in index order: by application value, then by sequence numbers. The array needs
// room for maxSamples pointers, and numSamples receives how many were written.
void PRESReaderQueueIndex_getSamples(PRESReaderQueueIndex *me, void **outArray, int32_t *numSamples,
                                     int32_t maxSamples) {
  PRES_precondition(SUB, "PRESReaderQueueIndex_getSamples",
                    me == nullptr || outArray == nullptr || numSamples == nullptr,
                    "me == ((void *)0) || outArray == ((void *)0) || numSamples == ((void *)0)", return );
  int32_t count = 0;
  // The visitor writes before it checks the limit, so a limit of 0 or less has to be caught here
  // or one pointer would be written anyway.
  if (maxSamples > 0) {
    forEachListed(&me->indexedSampleList, [&](void *entry) {
      outArray[count++] = static_cast<IndexSample *>(entry)->sample;
      return count < maxSamples;
    });
  }
  *numSamples = count;
}

// Gives the samples that match both the reference and the masks of the condition, in index order.
// With 5 matches and a maxSamples of 3, the first 3 are returned and the walk ends there. The
// condition must belong to this index, since its reference is searched in this index's order.
void PRESReaderQueueIndex_getSamplesWithCondition(PRESReaderQueueIndex *me, void **outArray, int32_t *numSamples,
                                                  int32_t maxSamples, PRESPsIndexCondition *condition) {
  PRES_precondition(SUB, "PRESReaderQueueIndex_getSamplesWithCondition",
                    me == nullptr || outArray == nullptr || numSamples == nullptr || condition == nullptr,
                    "me == ((void *)0) || outArray == ((void *)0) || numSamples == ((void *)0) || "
                    "condition == ((void *)0)",
                    return );
  int32_t count = 0;
  // As in PRESReaderQueueIndex_getSamples, the limit must be positive before the first write.
  if (maxSamples > 0) {
    forEachMatchingSample(me, condition, [&](const IndexSample *entry) {
      outArray[count++] = entry->sample;
      return count < maxSamples;
    });
  }
  *numSamples = count;
}

// ---------------------------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------------------------

PRESReaderQueueIndexManager *PRESReaderQueueIndexManager_new(const PRESReaderQueueIndexManagerProperty *property) {
  // Builds the manager in steps: shared lists, index pool, one node allocator for each kind of
  // skip list, then the index list. From the index pool on, each failure goes through
  // PRESReaderQueueIndexManager_delete, which takes down only what exists by then.
  constexpr const char *METHOD = "PRESReaderQueueIndexManager_new";
  PRES_precondition(SUB, METHOD, property == nullptr, "property == ((void *)0)", return nullptr);
  PRESReaderQueueIndexManager *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct PRESReaderQueueIndexManager") == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "reader queue index manager");
    return nullptr;
  }
  // The property is copied because its growth is read again each time an index is initialized,
  // after the caller's structure may be gone.
  me->property = *property;
  REDAInlineList_init(&me->activeList);
  REDAInlineList_init(&me->inactivatedList);
  me->isAccessed = 0;

  const REDAFastBufferPoolProperty indexProperty = poolProperty(property->growth);
  me->indexPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(Index)), static_cast<int32_t>(alignof(Index)),
                                         &indexProperty);
  if (me->indexPool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "index pool");
    PRESReaderQueueIndexManager_delete(me);
    return nullptr;
  }
  // A growth whose initial value is 0 or negative still gives one preallocated node; an initial
  // value of 32 gives 32.
  const int32_t initialNodes = property->growth.initial > 0 ? property->growth.initial : 1;
  struct Description {
    REDASkiplistDescription *description;
    int32_t expectedCount;
    int32_t initialNodes;
    const char *name;
  };
  // The sample and condition descriptions are shared by the lists of all indexes, while the third
  // serves the single index list. The expected count sets the maximum level of a list and does not
  // limit how many entries it may hold.
  const Description descriptions[] = {
      {&me->indexedSampleListDescription, property->expectedSampleCount, initialNodes, "sample list description"},
      {&me->indexConditionListDescription, property->expectedIndexConditionCount, 2,
       "index condition list description"},
      {&me->indexListDescription, property->expectedIndexCount, initialNodes, "index list description"},
  };
  for (const Description &d : descriptions) {
    const int8_t level = static_cast<int8_t>(REDASkiplist_getOptimumMaximumLevel(d.expectedCount));
    if (!REDASkiplist_newDefaultAllocator(d.description, level, d.initialNodes)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, d.name);
      PRESReaderQueueIndexManager_delete(me);
      return nullptr;
    }
  }
  if (!REDASkiplist_init(&me->indexList, &me->indexListDescription, PRESReaderQueueIndexManager_indexCompare,
                         nullptr, 0, 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "index list");
    PRESReaderQueueIndexManager_delete(me);
    return nullptr;
  }
  return me;
}

// Accepts null and a manager that was only partly built. Unlike
// PRESReaderQueueIndexManager_deleteIndex, it does not refuse when conditions remain: they are
// deleted together with their index, so pointers to them become invalid.
void PRESReaderQueueIndexManager_delete(PRESReaderQueueIndexManager *me) {
  if (me == nullptr) {
    return;
  }
  if (REDASkiplist_isInitialized(&me->indexList)) {
    // Finalizing an index leaves its node in the index list, pointing at a returned record. This
    // is why the list is finalized directly afterwards and not searched in between.
    forEachIndex(me, [&](Index *index) { PRESReaderQueueIndexManager_finalizeIndex(me, index); });
    REDASkiplist_finalize(&me->indexList);
  }
  deletePool(&me->indexPool);
  for (REDASkiplistDescription *d :
       {&me->indexedSampleListDescription, &me->indexConditionListDescription, &me->indexListDescription}) {
    // A description whose allocator was not created has no node function, which happens when
    // construction stopped early. The allocators go after all lists, because the lists free their
    // nodes through them.
    if (d->nodeCreateFnc != nullptr) {
      REDASkiplist_deleteDefaultAllocator(d);
    }
  }
  QEXOsapiHeap_freeStructure(me);
}

// Releases what the index holds and returns its record to the pool. It does not take the index out
// of the index list; the caller has to do that, or finalize the list right after.
void PRESReaderQueueIndexManager_finalizeIndex(PRESReaderQueueIndexManager *me, PRESReaderQueueIndex *index) {
  PRES_precondition(SUB, "PRESReaderQueueIndexManager_finalizeIndex", me == nullptr || index == nullptr,
                    "me == ((void *)0) || index == ((void *)0)", return );
  PRESReaderQueueIndex_finalize(index);
  REDAFastBufferPool_returnBuffer(me->indexPool, index);
}

// Shortens the name as creation does before it searches. Returns null for an unknown name without
// logging, so callers report that themselves.
PRESReaderQueueIndex *PRESReaderQueueIndexManager_findIndex(PRESReaderQueueIndexManager *me, const char *indexName) {
  PRES_precondition(SUB, "PRESReaderQueueIndexManager_findIndex", me == nullptr || indexName == nullptr,
                    "me == ((void *)0) || indexName == ((void *)0)", return nullptr);
  const IndexName key = indexNameOf(indexName);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&me->indexList, &node, &found, key.text);
  return found ? static_cast<Index *>(node->userData) : nullptr;
}

// Creates an empty index under the name. Samples that were added to the manager earlier are not
// put into it; it sees only later additions. A name already in use fails and leaves the existing
// index as it is.
int PRESReaderQueueIndexManager_createIndex(PRESReaderQueueIndexManager *me, const char *indexName,
                                            PRESReaderQueueIndexCompareFunction userCompareFnc,
                                            REDAExclusiveArea *ea, int32_t userObjectSize,
                                            int32_t userObjectAlignment) {
  constexpr const char *METHOD = "PRESReaderQueueIndexManager_createIndex";
  PRES_precondition(SUB, METHOD, me == nullptr || indexName == nullptr || userCompareFnc == nullptr,
                    "me == ((void *)0) || indexName == ((void *)0) || userCompareFnc == ((void *)0)", return 0);
  // The bit test accepts only powers of two: 16 & 15 is 0, while 12 & 11 is 8 and is refused.
  // Without a user object the alignment is not checked, because it is not used for the layout.
  PRES_precondition(SUB, METHOD,
                    userObjectSize > 0 &&
                        (userObjectAlignment <= 0 || (userObjectAlignment & (userObjectAlignment - 1)) != 0),
                    "userObjectSize > 0 && userObjectAlignment is not a power of two", return 0);
  Index *index = takeRecord<Index>(me->indexPool, METHOD, "index");
  if (index == nullptr) {
    return 0;
  }
  if (!PRESReaderQueueIndex_initialize(index, me, indexName, userCompareFnc, ea, userObjectSize,
                                       userObjectAlignment)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "index");
    // A failed initialization has already finalized the index, so only the record itself is left
    // to return. The later failure paths hold a complete index and need
    // PRESReaderQueueIndexManager_finalizeIndex.
    REDAFastBufferPool_returnBuffer(me->indexPool, index);
    return 0;
  }
  int alreadyExists = 0;
  if (REDASkiplist_assertNodeEA(&me->indexList, &alreadyExists, index, 0, 0) == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "index");
    PRESReaderQueueIndexManager_finalizeIndex(me, index);
    return 0;
  }
  if (alreadyExists) {
    // The name is compared only when the list is asked to take the index, so a duplicate shows up
    // after the new index is fully built. The new one is discarded, which costs nothing but the
    // work.
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "index already exists");
    PRESReaderQueueIndexManager_finalizeIndex(me, index);
    return 0;
  }
  return 1;
}

// Deletes an index that has no conditions left. Samples still in it do not prevent this: their
// entries are released, while the samples themselves are not touched.
int PRESReaderQueueIndexManager_deleteIndex(PRESReaderQueueIndexManager *me, int *failReason, const char *indexName) {
  constexpr const char *METHOD = "PRESReaderQueueIndexManager_deleteIndex";
  // Setting the general error first covers every early return, including the failed precondition.
  // Only the paths with a different outcome overwrite it.
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || indexName == nullptr,
                    "me == ((void *)0) || indexName == ((void *)0)", return 0);
  const IndexName key = indexNameOf(indexName);
  PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(me, key.text);
  if (index == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "index not found");
    return 0;
  }
  // Its conditions may be attached to wait sets and are wrapped by their owner's objects: the
  // owner deletes them (detaching them first) before the index can go.
  if (REDASkiplist_getNodeCount(&index->indexConditionList) > 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "index conditions attached");
    setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    return 0;
  }
  // The index leaves the list while its record is still whole, since the search compares names
  // stored in that record. The list node is freed separately at the end.
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(&me->indexList, key.text);
  if (node == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "index not found");
    return 0;
  }
  PRESReaderQueueIndexManager_finalizeIndex(me, index);
  REDASkiplist_freeNode(&me->indexList, node);
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Finds the index by name and creates the condition there. The condition remembers its index, so
// the later calls on it need no name.
PRESPsIndexCondition *PRESReaderQueueIndexManager_createIndexCondition(PRESReaderQueueIndexManager *me, void *owner,
                                                                       const char *indexName,
                                                                       const PRESSampleInfo *sampleInfo,
                                                                       int32_t sampleStateMask, int32_t viewStateMask,
                                                                       int32_t instanceStateMask) {
  constexpr const char *METHOD = "PRESReaderQueueIndexManager_createIndexCondition";
  PRES_precondition(SUB, METHOD, me == nullptr || indexName == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || indexName == ((void *)0) || sampleInfo == ((void *)0)", return nullptr);
  PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(me, indexName);
  if (index == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "index not found");
    return nullptr;
  }
  return PRESReaderQueueIndex_createIndexCondition(index, owner, sampleInfo, sampleStateMask, viewStateMask,
                                                   instanceStateMask);
}

int PRESReaderQueueIndexManager_deleteIndexCondition(PRESReaderQueueIndexManager *me, void *owner,
                                                     PRESPsIndexCondition *condition) {
  PRES_precondition(SUB, "PRESReaderQueueIndexManager_deleteIndexCondition", me == nullptr || condition == nullptr,
                    "me == ((void *)0) || condition == ((void *)0)", return 0);
  // The index is taken from the condition, so the manager pointer is checked for null but not
  // compared with the manager that the condition belongs to.
  return PRESReaderQueueIndex_deleteIndexCondition(condition->index, owner, condition);
}

int PRESReaderQueueIndexManager_containsIndexCondition(PRESReaderQueueIndexManager *me, void *owner,
                                                       PRESPsIndexCondition *condition) {
  PRES_precondition(SUB, "PRESReaderQueueIndexManager_containsIndexCondition",
                    me == nullptr || condition == nullptr, "me == ((void *)0) || condition == ((void *)0)",
                    return 0);
  return PRESReaderQueueIndex_containsIndexCondition(condition->index, owner, condition);
}

// Adds the sample to all indexes or, on failure, withdraws it. An index that already holds the
// sample counts as a success.
int PRESReaderQueueIndexManager_addSample(PRESReaderQueueIndexManager *me, void *sample,
                                          const PRESSampleInfo *sampleInfo) {
  constexpr const char *METHOD = "PRESReaderQueueIndexManager_addSample";
  PRES_precondition(SUB, METHOD, me == nullptr || sampleInfo == nullptr,
                    "me == ((void *)0) || sampleInfo == ((void *)0)", return 0);
  bool failed = false;
  forEachIndex(me, [&](Index *index) {
    // The walk cannot be cut short from here, so the flag makes the remaining indexes do nothing
    // once one has failed.
    if (!failed && !PRESReaderQueueIndex_addSample(index, sample, sampleInfo)) {
      failed = true;
    }
  });
  if (failed) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "sample to index");
    // Takes the sample back out of the indexes that had accepted it, which also restores their
    // condition counts. Indexes without the sample report a failed removal in the log; that result
    // is ignored because the addition has failed in any case.
    PRESReaderQueueIndexManager_removeSample(me, sampleInfo);
    return 0;
  }
  return 1;
}

// Gives 0 if at least one index did not hold the sample, which includes an index created after the
// sample was added. The other indexes have still removed it.
int PRESReaderQueueIndexManager_removeSample(PRESReaderQueueIndexManager *me, const PRESSampleInfo *sampleInfo) {
  return askEveryIndex(me, sampleInfo, PRESReaderQueueIndex_removeSample, "PRESReaderQueueIndexManager_removeSample",
                       "sample removal failed for index ");
}

int PRESReaderQueueIndexManager_updateSample(PRESReaderQueueIndexManager *me, const PRESSampleInfo *sampleInfo) {
  return askEveryIndex(me, sampleInfo, PRESReaderQueueIndex_updateSample, "PRESReaderQueueIndexManager_updateSample",
                       "update sample failed for index ");
}

void PRESReaderQueueIndexManager_getSamplesWithCondition(PRESReaderQueueIndexManager *me, void **outArray,
                                                         int32_t *numSamples, int32_t maxSamples,
                                                         PRESPsIndexCondition *condition) {
  PRES_precondition(SUB, "PRESReaderQueueIndexManager_getSamplesWithCondition",
                    me == nullptr || outArray == nullptr || numSamples == nullptr || condition == nullptr,
                    "me == ((void *)0) || outArray == ((void *)0) || numSamples == ((void *)0) || "
                    "condition == ((void *)0)",
                    return );
  PRESReaderQueueIndex_getSamplesWithCondition(condition->index, outArray, numSamples, maxSamples, condition);
}

// When the name is unknown, 0 is returned and neither the array nor numSamples is written, so the
// caller must check the result before using the count. An index without samples gives 1 and a
// count of 0.
int PRESReaderQueueIndexManager_getSamplesFromIndex(PRESReaderQueueIndexManager *me, void **outArray,
                                                    int32_t *numSamples, int32_t maxSamples, const char *indexName) {
  constexpr const char *METHOD = "PRESReaderQueueIndexManager_getSamplesFromIndex";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || outArray == nullptr || numSamples == nullptr || indexName == nullptr,
                    "me == ((void *)0) || outArray == ((void *)0) || numSamples == ((void *)0) || "
                    "indexName == ((void *)0)",
                    return 0);
  PRESReaderQueueIndex *index = PRESReaderQueueIndexManager_findIndex(me, indexName);
  if (index == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "index not found");
    return 0;
  }
  PRESReaderQueueIndex_getSamples(index, outArray, numSamples, maxSamples);
  return 1;
}

// Hands out the two shared lists themselves, not copies, so they go on changing as samples are
// added, removed or updated.
void PRESReaderQueueIndexManager_getIndexConditionLists(PRESReaderQueueIndexManager *me,
                                                        REDAInlineList **outActiveList,
                                                        REDAInlineList **outInactivatedList) {
  PRES_precondition(SUB, "PRESReaderQueueIndexManager_getIndexConditionLists",
                    me == nullptr || outActiveList == nullptr || outInactivatedList == nullptr,
                    "me == ((void *)0) || outActiveList == ((void *)0) || outInactivatedList == ((void *)0)",
                    return );
  // A set flag means nothing was inactivated since the last hand-out, because inactivation clears
  // it. The old content is then dropped and the caller gets an empty inactivated list. If A is
  // inactivated, one call shows A, the next shows none; if B follows, the call after that shows B
  // alone.
  if (me->isAccessed) {
    PRESReaderQueue_resetInactivatedList(&me->inactivatedList, &me->isAccessed);
  } else {
    me->isAccessed = 1;
  }
  *outActiveList = &me->activeList;
  *outInactivatedList = &me->inactivatedList;
}

// Requires the flag to be set, so callers test it first. The nodes are only unlinked: the
// conditions live on in their indexes, on neither list until their count leaves 0 again.
void PRESReaderQueue_resetInactivatedList(REDAInlineList *inactivatedList, int32_t *isAccessed) {
  PRES_precondition(SUB, "PRESReaderQueue_resetInactivatedList",
                    inactivatedList == nullptr || isAccessed == nullptr || *isAccessed == 0,
                    "inactivatedList == ((void *)0) || isAccessed == ((void *)0) || !*isAccessed", return );
  for (REDAInlineListNode *node = REDAInlineList_getFirst(inactivatedList); node != nullptr;
       node = REDAInlineList_getFirst(inactivatedList)) {
    // Removal unlinks the node, so the loop asks for the new first node each time instead of
    // stepping on from the removed one.
    REDAInlineList_removeNodeEA(inactivatedList, node);
  }
  *isAccessed = 0;
}

// ---------------------------------------------------------------------------------------------
// Handed-out samples
// ---------------------------------------------------------------------------------------------

int PRESReaderQueueIndexedSampleIterator_init(PRESReaderQueueIndexedSampleIterator *me, void **samples,
                                              int32_t numSamples) {
  // Starts a walk over an array of sample pointers, such as the getSamples functions fill. The
  // array is not copied and must stay valid while the iterator is used. A count of 0 is refused,
  // so an empty result has to be handled before this call.
  PRES_precondition(SUB, "PRESReaderQueueIndexedSampleIterator_init",
                    me == nullptr || samples == nullptr || numSamples <= 0,
                    "me == ((void *)0) || samples == ((void *)0) || numSamples <= 0", return 0);
  me->samples = samples;
  me->numSamples = numSamples;
  me->position = 0;
  return 1;
}

void *PRESReaderQueueIndexedSampleIterator_next(PRESReaderQueueIndexedSampleIterator *me) {
  PRES_precondition(SUB, "PRESReaderQueueIndexedSampleIterator_next", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  // The position stays at the end, so further calls keep returning null. A null pointer stored in
  // the array would look the same to the caller as the end.
  if (me->position >= me->numSamples) {
    return nullptr;
  }
  return me->samples[me->position++];
}
