/*
 * Remembers recently seen hashes in an intrusive list ordered by last use.
 * PRESSampleHashList_assertSampleHash combines the other calls: it looks the hash up, moves a
 * match to the front or adds a new node there, and tells the caller which happened. The list must
 * be initialized before use, and finalizing must get the pool the nodes were added from, since
 * nodes go back to whichever pool is passed. The functions take no lock around the list, so
 * callers that share one must serialize their access.
 */
#include "presentation/values/sample_hash_list.h"

#include "containers/buffer_pool.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
}  // namespace

void PRESSampleHashList_initialize(PRESSampleHashList *me) { REDAInlineList_init(&me->_list); }

void PRESSampleHashList_finalize(PRESSampleHashList *me, REDAFastBufferPool *sampleHashNodePool) {
  REDAInlineListNode *n = REDAInlineList_getFirst(&me->_list);
  while (n != nullptr) {
    // Take the successor first: after the node is back in the pool, its memory is no longer ours
    // to read.
    REDAInlineListNode *next = n->next;
    REDAInlineList_removeNodeEA(&me->_list, n);
    REDAFastBufferPool_returnBuffer(sampleHashNodePool, n);
    n = next;
  }
}

// Adds without looking for an equal hash, so calling it directly can store duplicates; the assert
// function does the lookup first.
PRESSampleHashNode *PRESSampleHashList_addSampleHash(PRESSampleHashList *me, REDAFastBufferPool *sampleHashNodePool,
                                                     const PRESSampleHash *sampleHash) {
  static const char *const METHOD = "PRESSampleHashList_addSampleHash";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, sampleHashNodePool == nullptr, "sampleHashNodePool == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, sampleHash == nullptr, "sampleHash == ((void *)0)", return nullptr);
  // Evicting before asking the pool lets a full list live on exactly 10 buffers: the last node
  // goes back and its buffer can be handed out again at once.
  if (me->_list._size >= PRES_SAMPLE_HASH_LIST_MAX_LENGTH) {
    REDAInlineListNode *oldest = REDAInlineList_getLast(&me->_list);
    REDAInlineList_removeNodeEA(&me->_list, oldest);
    REDAFastBufferPool_returnBuffer(sampleHashNodePool, oldest);
  }
  auto *node = static_cast<PRESSampleHashNode *>(REDAFastBufferPool_getBuffer(sampleHashNodePool));
  if (node == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "sampleHashBuffer");
    return nullptr;
  }
  REDAInlineListNode_init(&node->_node);
  // A pool buffer can carry an earlier node's content, so the hash is cleared before the copy.
  node->sampleHash = PRESSampleHash{};
  PRESSampleHash_copy(&node->sampleHash, sampleHash);
  node->userData = nullptr;
  REDAInlineList_addNodeToFrontEA(&me->_list, &node->_node);
  return node;
}

PRESSampleHashNode *PRESSampleHashList_getSampleHashNode(PRESSampleHashList *me, const PRESSampleHash *sampleHash) {
  static const char *const METHOD = "PRESSampleHashList_getSampleHashNode";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return nullptr);
  PRES_precondition(SUB, METHOD, sampleHash == nullptr, "sampleHash == ((void *)0)", return nullptr);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_list); n != nullptr; n = n->next) {
    // The cast holds only while _node is the first member of PRESSampleHashNode.
    auto *node = reinterpret_cast<PRESSampleHashNode *>(n);
    if (PRESSampleHash_compare(&node->sampleHash, sampleHash) == 0) {
      return node;
    }
  }
  return nullptr;
}

bool PRESSampleHashList_assertSampleHash(PRESSampleHashList *me, bool *alreadyExists,
                                         REDAFastBufferPool *sampleHashNodePool, const PRESSampleHash *sampleHash) {
  static const char *const METHOD = "PRESSampleHashList_assertSampleHash";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, alreadyExists == nullptr, "alreadyExists == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, sampleHashNodePool == nullptr, "sampleHashNodePool == ((void *)0)", return false);
  PRES_precondition(SUB, METHOD, sampleHash == nullptr, "sampleHash == ((void *)0)", return false);
  PRESSampleHashNode *node = PRESSampleHashList_getSampleHashNode(me, sampleHash);
  if (node != nullptr) {
    *alreadyExists = true;
    // A repeated hash moves to the front, so eviction takes the one that has gone longest without
    // being asserted.
    REDAInlineList_removeNodeEA(&me->_list, &node->_node);
    REDAInlineList_addNodeToFrontEA(&me->_list, &node->_node);
    return true;
  }
  *alreadyExists = false;
  // The flag is already false if adding fails, so callers must test the return value before they
  // rely on it.
  if (PRESSampleHashList_addSampleHash(me, sampleHashNodePool, sampleHash) == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "addSampleHash");
    return false;
  }
  return true;
}
