// A short memory of sample hashes, newest first and at most 10, that the participant's
// authentication uses to recognise repeated messages. Nodes come from a pool the caller owns.
#pragma once

#include "containers/inline_list.h"
#include "platform/sample_hash.h"

struct REDAFastBufferPool;

constexpr int32_t PRES_SAMPLE_HASH_LIST_MAX_LENGTH = 10;

struct PRESSampleHashNode {
  REDAInlineListNode _node;
  PRESSampleHash sampleHash;
  void *userData;  // the caller's; set to null when the node is added and never read here
};

struct PRESSampleHashList {
  REDAInlineList _list;
};

void PRESSampleHashList_initialize(PRESSampleHashList *me);
// Gives every node back to the pool.
void PRESSampleHashList_finalize(PRESSampleHashList *me, REDAFastBufferPool *sampleHashNodePool);
PRESSampleHashNode *PRESSampleHashList_addSampleHash(PRESSampleHashList *me, REDAFastBufferPool *sampleHashNodePool,
                                                     const PRESSampleHash *sampleHash);
PRESSampleHashNode *PRESSampleHashList_getSampleHashNode(PRESSampleHashList *me, const PRESSampleHash *sampleHash);
bool PRESSampleHashList_assertSampleHash(PRESSampleHashList *me, bool *alreadyExists,
                                         REDAFastBufferPool *sampleHashNodePool, const PRESSampleHash *sampleHash);
