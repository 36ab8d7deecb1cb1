// Reader-queue indexes: the named indexes an application keeps over a reader's received samples,
// and the index conditions built on them. Every received-sample store (the keyed collator and the
// unkeyed reader queue) owns one index manager. The store tells the manager of every sample it
// adds, removes or whose states change; the reader creates and deletes indexes and index
// conditions through the store; read and take with an index condition ask the manager for that
// condition's samples; the reader's trigger update reads the manager's active and inactivated
// condition lists.
//
// An index orders its samples by a compare function the application supplies, then by reception
// sequence number, then by publication virtual sequence number. An index condition is satisfied
// by a sample when the compare function finds the sample equal to the condition's reference
// sample and each of the sample's three states shares a bit with the condition's mask for it; the
// condition counts those samples in matchingSampleCount. A condition is on the manager's active
// list exactly while that count is above 0; a condition whose count fell to 0 goes to the
// inactivated list, where it stays until the list has been handed out once more.
//
// The manager never sees the store's sample records: it is given an opaque sample pointer and a
// sample information record that the store fills, and it hands the sample pointers back. The
// sample information given to remove and update must describe the sample exactly as it was given
// at add (the fields the compare function reads and both sequence numbers); update changes only
// the three states.
//
// Nothing here takes a lock: every operation runs with the reader record's exclusive area held by
// the caller, and every index condition is given that area for its wait sets.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/skiplist.h"
#include "presentation/conditions/condition.h"
#include "presentation/reader/sample_info.h"

struct REDAExclusiveArea;
struct PRESReaderQueueIndex;
struct PRESReaderQueueIndexConditionNode;

// The characters of an index name that count; a longer name is cut to them.
constexpr int PRES_READER_QUEUE_INDEX_NAME_MAX_LENGTH = 254;
// The mark of an initialised condition-list iterator.
constexpr int32_t PRES_READER_QUEUE_INDEX_CONDITION_LIST_ITERATOR_MAGIC = 220185;

// The application's order of samples: negative, 0 or positive. It reads only the fields that
// PRESReaderQueueIndex_copySampleInfo copies.
typedef int (*PRESReaderQueueIndexCompareFunction)(const PRESSampleInfo *left, const PRESSampleInfo *right);

struct PRESReaderQueueIndexManagerProperty {
  // Growth of the index pool and of every index's indexed-sample pool.
  REDAFastBufferPoolGrowthProperty growth;
  // Sizes the maximum level of every indexed-sample list (-1 or 0: the largest level).
  int32_t expectedSampleCount;
  // Sizes the maximum level of the index list.
  int32_t expectedIndexCount;
  // Sizes the maximum level of every index-condition list.
  int32_t expectedIndexConditionCount;
};

// One sample in an index, or the reference sample of a condition (no sample, both keys 0).
struct PRESReaderQueueIndexSample {
  void *sample;  // the store's, opaque
  // The fields PRESReaderQueueIndex_copySampleInfo copies; every other field is zero.
  PRESSampleInfo sampleInfo;
  REDASequenceNumber receptionSequenceNumberKey;
  REDASequenceNumber publicationVirtualSequenceNumberKey;
};

struct PRESPsIndexCondition {
  PRESCondition _base;  // user object: the node's user-object area (or null); the index's area
  void *owner;          // the reader that created it
  PRESReaderQueueIndexConditionNode *node;
  PRESReaderQueueIndex *index;
  // The index's nextOrdinal at creation, compared unsigned: conditions of equal reference sit in
  // creation order.
  int32_t ordinal;
  PRESReaderQueueIndexSample referenceSample;
  int32_t sampleStateMask;
  int32_t viewStateMask;
  int32_t instanceStateMask;
  int32_t matchingSampleCount;  // the samples of the index that satisfy the condition
};

// One buffer of an index's condition pool. The node is its first member, so a node of the active
// or inactivated list is its condition node. The user-object area follows the condition, at the
// first offset past it that is a multiple of the index's user-object alignment.
struct PRESReaderQueueIndexConditionNode {
  REDAInlineListNode node;  // on the manager's activeList, on its inactivatedList, or on neither
  int32_t tagged;           // the reader's delayed trigger mark; cleared whenever the node is activated
  PRESPsIndexCondition condition;
};

struct PRESReaderQueueIndex {
  char name[PRES_READER_QUEUE_INDEX_NAME_MAX_LENGTH + 1];  // first member: the index list's key
  REDASkiplist indexedSampleList;  // PRESReaderQueueIndexSample in the sample order
  REDASkiplist indexConditionList; // PRESPsIndexCondition in the condition order
  REDAFastBufferPool *indexedSamplePool;
  REDAFastBufferPool *indexConditionPool;
  PRESReaderQueueIndexCompareFunction userCompareFnc;
  int32_t nextOrdinal;
  REDAInlineList *activeList;  // the manager's
  REDAInlineList *inactivatedList;
  int32_t *isAccessed;
  REDAExclusiveArea *ea;  // handed to every condition of the index; not owned
  int32_t userObjectSize;
  int32_t userObjectAlignment;
};

struct PRESReaderQueueIndexManager {
  PRESReaderQueueIndexManagerProperty property;
  REDASkiplistDescription indexListDescription;
  REDASkiplist indexList;  // PRESReaderQueueIndex by name
  REDASkiplistDescription indexedSampleListDescription;    // shared by every index
  REDASkiplistDescription indexConditionListDescription;   // shared by every index
  REDAFastBufferPool *indexPool;
  REDAInlineList activeList;       // condition nodes whose matchingSampleCount is above 0
  REDAInlineList inactivatedList;  // condition nodes whose count fell to 0 since the list was last handed out
  int32_t isAccessed;              // the inactivated list was handed out since it was last reset
};

// The conditions of one index whose reference sample compares equal to a given sample, in
// creation order.
struct PRESReaderQueueIndexConditionListIterator {
  PRESPsIndexCondition searchKey;  // ordinal 0, the reference sample built from the given info
  REDASkiplistNode *currentNode;
  REDASkiplist *conditionList;
  PRESReaderQueueIndexCompareFunction userCompareFnc;
  int32_t done;
  int32_t magicNumber;  // PRES_READER_QUEUE_INDEX_CONDITION_LIST_ITERATOR_MAGIC once initialised
};

// A walk over the sample pointers an index handed out.
struct PRESReaderQueueIndexedSampleIterator {
  void **samples;
  int32_t numSamples;
  int32_t position;
};

// ---------------------------------------------------------------------------------------------
// The manager. Operations return 1 on success and 0 on failure unless told otherwise; a failed
// argument check logs "!precondition: %s".
// ---------------------------------------------------------------------------------------------
PRESReaderQueueIndexManager *PRESReaderQueueIndexManager_new(const PRESReaderQueueIndexManagerProperty *property);
// Deletes every index with its conditions (which must no longer be attached to a wait set).
void PRESReaderQueueIndexManager_delete(PRESReaderQueueIndexManager *me);

// An index of that name (cut to 254 characters) whose conditions get the given exclusive area
// and a user-object area of userObjectSize bytes (none when 0 or less) aligned to
// userObjectAlignment (a power of two). Fails when an index of that name exists.
int PRESReaderQueueIndexManager_createIndex(PRESReaderQueueIndexManager *me, const char *indexName,
                                            PRESReaderQueueIndexCompareFunction userCompareFnc,
                                            REDAExclusiveArea *ea, int32_t userObjectSize,
                                            int32_t userObjectAlignment);
// Deletes the named index. An index that still holds conditions is not deleted: the call fails
// with *failReason PRES_RETCODE_PRECONDITION_NOT_MET and leaves the index and its conditions as
// they were (their owner deletes them first, detaching them from their wait sets). failReason may
// be null; otherwise it is PRES_RETCODE_ERROR on any other failure and PRES_RETCODE_OK on success.
int PRESReaderQueueIndexManager_deleteIndex(PRESReaderQueueIndexManager *me, int *failReason, const char *indexName);
// The index of that name (cut to 254 characters), or null; logs nothing.
PRESReaderQueueIndex *PRESReaderQueueIndexManager_findIndex(PRESReaderQueueIndexManager *me, const char *indexName);
// Finalizes an index of the manager and returns its record to the index pool.
void PRESReaderQueueIndexManager_finalizeIndex(PRESReaderQueueIndexManager *me, PRESReaderQueueIndex *index);

// A condition owned by owner on the named index, with the reference sample sampleInfo and the
// three state masks (-1 selects every state); it counts the matching samples the index already
// holds and is active at once when there is one. Null on failure.
PRESPsIndexCondition *PRESReaderQueueIndexManager_createIndexCondition(PRESReaderQueueIndexManager *me, void *owner,
                                                                       const char *indexName,
                                                                       const PRESSampleInfo *sampleInfo,
                                                                       int32_t sampleStateMask, int32_t viewStateMask,
                                                                       int32_t instanceStateMask);
// Deletes the condition from its index and from whichever list holds it. With an owner, a
// condition of another owner fails the precondition. A condition its index no longer holds: 1,
// nothing done.
int PRESReaderQueueIndexManager_deleteIndexCondition(PRESReaderQueueIndexManager *me, void *owner,
                                                     PRESPsIndexCondition *condition);
// 1 when the condition's index holds exactly this condition (with an owner: for that owner).
int PRESReaderQueueIndexManager_containsIndexCondition(PRESReaderQueueIndexManager *me, void *owner,
                                                       PRESPsIndexCondition *condition);

// Adds the sample to every index and counts it for their conditions. A sample already in an
// index is not counted again there. On failure the sample is in no index.
int PRESReaderQueueIndexManager_addSample(PRESReaderQueueIndexManager *me, void *sample,
                                          const PRESSampleInfo *sampleInfo);
// Removes the sample from every index; 1 when every index removed it (the others are done all
// the same).
int PRESReaderQueueIndexManager_removeSample(PRESReaderQueueIndexManager *me, const PRESSampleInfo *sampleInfo);
// Gives every index the sample's new states (in sampleInfo); 1 when every index updated it.
int PRESReaderQueueIndexManager_updateSample(PRESReaderQueueIndexManager *me, const PRESSampleInfo *sampleInfo);

// Writes to outArray, in index order, at most maxSamples samples that satisfy the condition;
// *numSamples is the number written.
void PRESReaderQueueIndexManager_getSamplesWithCondition(PRESReaderQueueIndexManager *me, void **outArray,
                                                         int32_t *numSamples, int32_t maxSamples,
                                                         PRESPsIndexCondition *condition);
// Writes to outArray, in index order, at most maxSamples samples of the named index.
int PRESReaderQueueIndexManager_getSamplesFromIndex(PRESReaderQueueIndexManager *me, void **outArray,
                                                    int32_t *numSamples, int32_t maxSamples, const char *indexName);
// The active and inactivated lists (of PRESReaderQueueIndexConditionNode). Every condition whose
// count fell to 0 is on the inactivated list of the next call and leaves it at the latest with
// the call after it.
void PRESReaderQueueIndexManager_getIndexConditionLists(PRESReaderQueueIndexManager *me,
                                                        REDAInlineList **outActiveList,
                                                        REDAInlineList **outInactivatedList);
// Empties the inactivated list, first node to last, and clears *isAccessed, which must be set.
void PRESReaderQueue_resetInactivatedList(REDAInlineList *inactivatedList, int32_t *isAccessed);

// The order of the index list: strcmp of the names.
int PRESReaderQueueIndexManager_indexCompare(const void *left, const void *right);

// ---------------------------------------------------------------------------------------------
// One index
// ---------------------------------------------------------------------------------------------
int PRESReaderQueueIndex_initialize(PRESReaderQueueIndex *me, PRESReaderQueueIndexManager *manager,
                                    const char *indexName, PRESReaderQueueIndexCompareFunction userCompareFnc,
                                    REDAExclusiveArea *ea, int32_t userObjectSize, int32_t userObjectAlignment);
// Gives back every indexed sample and deletes every condition (without owner check).
void PRESReaderQueueIndex_finalize(PRESReaderQueueIndex *me);
int PRESReaderQueueIndex_addSample(PRESReaderQueueIndex *me, void *sample, const PRESSampleInfo *sampleInfo);
int PRESReaderQueueIndex_removeSample(PRESReaderQueueIndex *me, const PRESSampleInfo *sampleInfo);
int PRESReaderQueueIndex_updateSample(PRESReaderQueueIndex *me, const PRESSampleInfo *sampleInfo);
PRESPsIndexCondition *PRESReaderQueueIndex_createIndexCondition(PRESReaderQueueIndex *me, void *owner,
                                                                const PRESSampleInfo *sampleInfo,
                                                                int32_t sampleStateMask, int32_t viewStateMask,
                                                                int32_t instanceStateMask);
// Counts the samples of the index that satisfy a new condition and activates it at the first.
void PRESReaderQueueIndex_setIndexConditionSampleCount(PRESReaderQueueIndex *me, PRESPsIndexCondition *condition);
int PRESReaderQueueIndex_deleteIndexCondition(PRESReaderQueueIndex *me, void *owner, PRESPsIndexCondition *condition);
int PRESReaderQueueIndex_containsIndexCondition(PRESReaderQueueIndex *me, void *owner,
                                                PRESPsIndexCondition *condition);
void PRESReaderQueueIndex_getSamples(PRESReaderQueueIndex *me, void **outArray, int32_t *numSamples,
                                     int32_t maxSamples);
void PRESReaderQueueIndex_getSamplesWithCondition(PRESReaderQueueIndex *me, void **outArray, int32_t *numSamples,
                                                  int32_t maxSamples, PRESPsIndexCondition *condition);
// The index's sample order: the application's compare, then the reception sequence number keys,
// then the publication virtual sequence number keys. compareUserData points at the index's
// userCompareFnc.
int PRESReaderQueueIndex_indexedSampleCompare(const void *left, const void *right, void *compareUserData);
// The index's condition order: the application's compare of the reference samples, then the ordinals.
int PRESReaderQueueIndex_indexConditionCompare(const void *left, const void *right, void *compareUserData);
// Copies the fields an index keeps of a sample's information (the states, the publication and
// reception sequence numbers and the virtual, original and related original GUIDs and sequence
// numbers); leaves the others of out as they are.
void PRESReaderQueueIndex_copySampleInfo(PRESSampleInfo *out, const PRESSampleInfo *in);
// Fills an indexed sample from the store's sample and its information (keys from the information).
void PRESReaderQueueIndexSample_initialize(PRESReaderQueueIndexSample *me, void *sample,
                                           const PRESSampleInfo *sampleInfo);

int PRESReaderQueueIndexConditionListIterator_initialize(PRESReaderQueueIndexConditionListIterator *me,
                                                         PRESReaderQueueIndex *index,
                                                         const PRESSampleInfo *sampleInfo);
// The next condition whose reference sample compares equal to the iterator's sample, or null.
PRESPsIndexCondition *PRESReaderQueueIndexConditionListIterator_next(PRESReaderQueueIndexConditionListIterator *me);

// ---------------------------------------------------------------------------------------------
// The walk over handed-out samples (numSamples above 0)
// ---------------------------------------------------------------------------------------------
int PRESReaderQueueIndexedSampleIterator_init(PRESReaderQueueIndexedSampleIterator *me, void **samples,
                                              int32_t numSamples);
void *PRESReaderQueueIndexedSampleIterator_next(PRESReaderQueueIndexedSampleIterator *me);
