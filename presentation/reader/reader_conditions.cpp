// A data reader's read and query conditions.
#include "presentation/reader/reader_conditions.h"

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/ps_service.h"
#include "presentation/service/reader_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

constexpr uint32_t READ_BITS = 0x555555, NOT_READ_BITS = 0xAAAAAA;
constexpr uint32_t NEW_BITS = 0x333333, NOT_NEW_BITS = 0xCCCCCC;
constexpr uint32_t ALIVE_BITS = 0x00F00F, DISPOSED_BITS = 0x0F00F0, NO_WRITERS_BITS = 0xF00F00;
constexpr uint32_t STREAM_ONE_BITS = 0x000FFF, STREAM_TWO_BITS = 0xFFF000;
constexpr uint32_t ALL_MASK = 0xFFFFFFFFu;

// The union of the condition masks of a list (the filter index restricts a query-condition list).
uint32_t unionOf(const REDAInlineList *list, const PRESPsQueryConditionFilter *filter) {
  uint32_t mask = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    const auto *c = reinterpret_cast<const PRESPsReadCondition *>(n);
    if (filter == nullptr || c->queryFilter == filter) mask |= c->conditionStateMask;
  }
  return mask;
}

void releaseFilter(PRESPsQueryConditionFilter *filter) {
  if (filter->finalize != nullptr) filter->finalize(filter->filterData, filter->handle);
  QEXOsapiHeap_freeString(filter->filterName);
  QEXOsapiHeap_freeString(filter->filterExpression);
  if (filter->filterParameters != nullptr) {
    for (int32_t i = 0; i < filter->parameterCount; ++i) QEXOsapiHeap_freeString(filter->filterParameters[i]);
    QEXOsapiHeap_freeArray(filter->filterParameters);
  }
  *filter = PRESPsQueryConditionFilter{};
}

}  // namespace

uint32_t PRESReadCondition_getStateMask(uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                                        uint32_t streamKindMask) {
  uint32_t mask = 0;
  switch (sampleStateMask) {
    case 1: mask = READ_BITS; break;
    case 2: mask = NOT_READ_BITS; break;
    case 3: case ALL_MASK: mask = READ_BITS | NOT_READ_BITS; break;
    default: return 0;
  }
  switch (viewStateMask) {
    case 1: mask &= NEW_BITS; break;
    case 2: mask &= NOT_NEW_BITS; break;
    default: break;
  }
  switch (instanceStateMask) {
    case 1: mask &= ALIVE_BITS; break;
    case 2: mask &= DISPOSED_BITS; break;
    case 4: mask &= NO_WRITERS_BITS; break;
    case 3: mask &= ALIVE_BITS | DISPOSED_BITS; break;
    case 5: mask &= ALIVE_BITS | NO_WRITERS_BITS; break;
    case 6: mask &= DISPOSED_BITS | NO_WRITERS_BITS; break;
    default: break;
  }
  switch (streamKindMask) {
    case 1: mask &= STREAM_ONE_BITS; break;
    case 2: mask &= STREAM_TWO_BITS; break;
    default: break;
  }
  return mask;
}

uint32_t PRESReadCondition_getConditionStateMask(const PRESPsReadCondition *self) {
  return self == nullptr ? 0 : self->conditionStateMask;
}

REDAInlineList *PRESPsReader_getReadConditionListEA(PRESPsServiceReaderRW *rwReader) {
  return &rwReader->carriedLists[0];
}
REDAInlineList *PRESPsReader_getQueryConditionListEA(PRESPsServiceReaderRW *rwReader) {
  return &rwReader->carriedLists[1];
}
int32_t PRESPsReader_getReadConditionCountEA(const PRESPsServiceReaderRW *rwReader) {
  return rwReader->carriedLists[0]._size;
}
int32_t PRESPsReader_getQueryConditionCountEA(const PRESPsServiceReaderRW *rwReader) {
  return rwReader->carriedLists[1]._size;
}

int PRESPsReader_deleteReadOrQueryConditionWithCursor(PRESPsReader *me, int *failReason,
                                                      PRESPsReadCondition *condition, REDACursor * /*cursor*/,
                                                      PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteReadOrQueryConditionWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || condition == nullptr || rwReader == nullptr || worker == nullptr,
                    "me == (0) || condition == (0) || rwReader == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, condition->reader != me, "reader not owner", return 0);
  if (!PRESCondition_detach(&condition->base, worker)) return 0;
  PRESPsService *service = reinterpret_cast<PRESPsService *>(me->_parent.service);
  REDAFastBufferPool *pool = nullptr;
  if (condition->queryFilter != nullptr || condition->node.inlineList == PRESPsReader_getQueryConditionListEA(rwReader)) {
    PRESPsQueryConditionFilter *filter = condition->queryFilter;
    REDAInlineList_removeNodeEA(PRESPsReader_getQueryConditionListEA(rwReader), &condition->node);
    if (filter != nullptr) {
      const int32_t index = filter->filterIndex;
      if (--filter->referenceCount <= 0) {
        releaseFilter(filter);
        filter->filterIndex = index;
      }
      if (index >= 0 && index < PRES_QUERY_CONDITION_STATE_COUNT) {
        rwReader->_queryConditionState.states[index] &=
            unionOf(PRESPsReader_getQueryConditionListEA(rwReader), filter);
      }
    }
    pool = service->pools.queryConditionBufferPool;
  } else {
    REDAInlineList_removeNodeEA(PRESPsReader_getReadConditionListEA(rwReader), &condition->node);
    rwReader->_readConditionState.watchedStates = unionOf(PRESPsReader_getReadConditionListEA(rwReader), nullptr);
    rwReader->_readConditionState.lastAppliedState &= rwReader->_readConditionState.watchedStates;
    pool = service->pools.readConditionBufferPool;
  }
  if (pool != nullptr) REDAFastBufferPool_returnBuffer(pool, condition);
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsReader_destroyAllConditionsWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_destroyAllConditionsWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || readerCursor == nullptr || worker == nullptr,
                    "service == (0) || readerCursor == (0) || worker == (0)", return 0);
  auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(readerCursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "pres psReader");
    return 0;
  }
  bool ok = true;
  for (REDAInlineList *list : {PRESPsReader_getReadConditionListEA(rw), PRESPsReader_getQueryConditionListEA(rw)}) {
    REDAInlineListNode *node = REDAInlineList_getFirst(list);
    while (node != nullptr) {
      REDAInlineListNode *next = node->next;
      if (!PRESPsReader_deleteReadOrQueryConditionWithCursor(rw->_endpoint, nullptr,
                                                             reinterpret_cast<PRESPsReadCondition *>(node),
                                                             readerCursor, rw, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "read condition");
        ok = false;
      }
      node = next;
    }
  }
  REDACursor_finishReadWriteArea(readerCursor);
  if (ok) setFailReason(failReason, PRES_RETCODE_OK);
  return ok ? 1 : 0;
}
