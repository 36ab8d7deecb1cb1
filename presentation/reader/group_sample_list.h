// The group sample list of a subscriber with group access scope and ordered access: the samples
// of all its readers linked in commit order, so that the application can read them in that order
// and learn the sequence of readers the order visits. The samples stay in their readers' stores;
// each store embeds one group sample in its sample entry and adds and removes it here.
//
// Each worker thread of the subscriber has one iterator over the list (a per-worker object); the
// reader group's access brackets link it into the list while they are open.
//
// Nothing here takes a lock: the stores and the reader group serialize all access to one list,
// and an iterator is used only by its own worker.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"

struct REDAWorker;
struct PRESPsReaderQueueGroupSample;

// Sample states as the iterator's masks test them.
constexpr int32_t PRES_READ_SAMPLE_STATE = 1;
constexpr int32_t PRES_NOT_READ_SAMPLE_STATE = 2;

// A list node followed by the group sample it belongs to.
struct PRESPsReaderQueueGroupSampleNode {
  REDAInlineListNode node;
  PRESPsReaderQueueGroupSample *sample;
};

// One sample in the list, filled by the store that holds it.
struct PRESPsReaderQueueGroupSample {
  REDAInlineListNode groupNode;                  // in sampleList; first member
  PRESPsReaderQueueGroupSampleNode notReadNode;  // in notReadList while the sample was added not read
  void *reader;                                  // the reader record (read-write area) whose store holds the sample
  const int32_t *sampleState;                    // the sample's current states in the store
  const int32_t *viewState;
  const int32_t *instanceState;
};

struct PRESPsReaderQueueGroupSampleList {
  REDAInlineList sampleList;   // every sample, in the order added (commit order)
  REDAInlineList notReadList;  // the samples that were not read when added
  // Maximal runs of consecutive samples of one reader in sampleList.
  int32_t runCount;
  REDAInlineList iteratorList;  // the iterators positioned on this list
  void *iteratorFactory;        // the subscriber's per-worker object that makes the iterators
};

struct PRESPsReaderQueueGroupSampleIterator {
  REDAInlineListNode node;                 // in the list's iteratorList; first member
  PRESPsReaderQueueGroupSampleList *list;  // null while no access is open
  int32_t accessCount;                     // nesting of the subscriber's access brackets in this thread
  PRESPsReaderQueueGroupSample *current;
  PRESPsReaderQueueGroupSample *start;  // saved when the application begins getting the readers
};

void PRESPsReaderQueueGroupSampleList_initialize(PRESPsReaderQueueGroupSampleList *me);
// Appends a sample, to notReadList as well when it is not read, and counts a new run when it
// starts one.
void PRESPsReaderQueueGroupSampleList_addSample(PRESPsReaderQueueGroupSampleList *me,
                                                PRESPsReaderQueueGroupSample *sample);
// Unlinks a sample of the list; an iterator that stood on it moves to the sample after it.
void PRESPsReaderQueueGroupSampleList_removeSample(PRESPsReaderQueueGroupSampleList *me,
                                                   PRESPsReaderQueueGroupSample *sample);

// The per-worker constructor and destructor of the iterators. A deleted iterator still linked
// into a list is unlinked first.
void *PRESPsReaderQueueGroupSampleIterator_new(void *parameter, REDAWorker *worker);
void PRESPsReaderQueueGroupSampleIterator_delete(void *instance, void *parameter, REDAWorker *worker);
// The next accepted sample after the current one (never the current one), or null; it becomes
// the current sample. A sample is accepted when each of its three states shares a bit with its
// mask; with the sample mask NOT_READ alone the walk follows notReadList.
PRESPsReaderQueueGroupSample *PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(
    PRESPsReaderQueueGroupSampleIterator *me, int32_t sampleStates, int32_t viewStates, int32_t instanceStates);
// The first accepted sample from the current one on, or null; it becomes the current sample.
PRESPsReaderQueueGroupSample *PRESPsReaderQueueGroupSampleIterator_reposition(PRESPsReaderQueueGroupSampleIterator *me,
                                                                              int32_t sampleStates, int32_t viewStates,
                                                                              int32_t instanceStates);
