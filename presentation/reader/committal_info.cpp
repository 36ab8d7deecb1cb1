/*
 * Keeps the record in which a reader store collects the outcome of one commit. Initialization sets
 * the list nodes and identity fields, then finishes with the same reset that clears the outcome
 * between commits. The reset leaves nodes, kind, owner and reader untouched.
 */
#include "presentation/reader/committal_info.h"

#include <cstring>

#include "presentation/pres_log.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
}  // namespace

void PRESReaderQueueComittalInfo_initialize(PRESReaderQueueComittalInfo *ci, int32_t kind, void *owner, void *reader) {
  PRES_precondition(SUB, "PRESReaderQueueComittalInfo_initialize", ci == nullptr, "ci == ((void *)0)", return );
  REDAInlineListNode_init(&ci->node);
  REDAInlineListNode_init(&ci->secondNode.node);
  // This node is not the record's first member, so a walk over second nodes needs the pointer to
  // reach the record.
  ci->secondNode.info = ci;
  ci->kind = kind;
  ci->owner = owner;
  ci->reader = reader;
  // The reset clears word 0 alone, so the per-condition words are zeroed just here.
  std::memset(ci->queryConditionState, 0, sizeof ci->queryConditionState);
  PRESReaderQueueComittalInfo_reset(ci);
}

void PRESReaderQueueComittalInfo_reset(PRESReaderQueueComittalInfo *ci) {
  PRES_precondition(SUB, "PRESReaderQueueComittalInfo_reset", ci == nullptr, "ci == ((void *)0)", return );
  ci->committed = 0;
  ci->lostCount = 0;
  ci->lostReason = 0;
  ci->rejectedCount = 0;
  ci->rejectedReason = 0;
  std::memset(ci->rejectedInstanceKeyHash.value, 0, sizeof ci->rejectedInstanceKeyHash.value);
  ci->rejectedInstanceKeyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  ci->readConditionState = 0;
  ci->queryConditionState[0] = 0;
}

void PRESReaderQueueComittalInfo_enlist(PRESReaderQueueComittalInfo *ci, REDAInlineList *list) {
  if (REDAInlineList_getFirst(list) == nullptr) {
    REDAInlineListNode_init(&ci->node);
    REDAInlineList_addNodeToBackEA(list, &ci->node);
  }
}
