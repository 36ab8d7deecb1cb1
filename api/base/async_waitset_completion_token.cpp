// Completion tokens: the record a caller waits on until the asynchronous wait set has run a
// request it submitted, its state table, and the semaphore token, the one kind the wait set
// lends.
#include "api/base/async_waitset_completion_token.h"

#include <new>

#include "api/base/api_log.h"
#include "api/base/async_waitset_globals.h"
#include "api/pubsub/async_waitset.h"
#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/semaphore.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;
// Marks a refused move in the table and is also the answer for input that lies outside it.
constexpr DDS_UnsignedLong I = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_INVALID;

// Rows: idle, pending, executed; columns: submit, executed, wait ended.
constexpr DDS_UnsignedLong TRANSITIONS[3][3] = {
    {1, I, 0},
    {I, 2, 0},
    {I, I, 0},
};

// The two reserved values are the addresses of these; they are never used as tokens.
DDS_AsyncWaitSetCompletionToken g_implicitToken{};
DDS_AsyncWaitSetCompletionToken g_nilToken{};

}  // namespace

// Callers and the wait function recognise these two by address. The records behind them have no
// owner and no handler, so they must be sorted out before either is used.
DDS_AsyncWaitSetCompletionToken *const DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT = &g_implicitToken;
DDS_AsyncWaitSetCompletionToken *const DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL = &g_nilToken;

// Looks up a move without changing a token. State 0 with event 0 gives 1, and state 1 with event 1
// gives 2; state 2 with event 1 gives 3, which is a refusal. The end of a wait leads back to 0
// from all three states.
DDS_UnsignedLong DDS_AsyncWaitSetCompletionToken_transitionI(DDS_UnsignedLong state,
                                                             DDS_AsyncWaitSetCompletionTokenEvent event) {
  // The state is unsigned and needs only an upper bound, while the event is a signed enum and
  // needs both. Without this test a stray value would read outside the table.
  if (state > DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_EXECUTED || event < 0 ||
      event > DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_WAIT) {
    return I;
  }
  return TRANSITIONS[state][event];
}

DDS_Boolean DDS_AsyncWaitSetCompletionToken_initialize(DDS_AsyncWaitSetCompletionToken *self, DDS_AsyncWaitSet *owner,
                                                       const DDS_AsyncWaitSetCompletionTokenHandler *handler) {
  static const char *const METHOD = "DDS_AsyncWaitSetCompletionToken_initialize";
  // The macro logs the test as it is written, so respelling the condition changes the log text.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, handler == ((void *)0), return DDS_BOOLEAN_FALSE);
  self->_owner = owner;
  self->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE;
  self->_waiting = DDS_BOOLEAN_FALSE;
  // Copied by value, so the caller's struct may be a local variable. The handler_data pointer
  // inside it must stay valid as long as the token is used.
  self->_handler = *handler;
  REDAInlineListNode_init(&self->_node.node);
  // The node and _self hold the token's own address, so an initialized token must not be copied or
  // moved to another place in memory.
  self->_node.userData = self;
  self->_self = self;
  self->_result = DDS_RETCODE_OK;
  self->_abandoned = DDS_BOOLEAN_FALSE;
  return DDS_BOOLEAN_TRUE;
}

// The common part owns no resource. The semaphore form still calls this as its last step, after it
// has deleted its semaphore.
void DDS_AsyncWaitSetCompletionToken_finalize(DDS_AsyncWaitSetCompletionToken *) {}

DDS_ReturnCode_t DDS_AsyncWaitSetCompletionToken_wait(DDS_AsyncWaitSetCompletionToken *self,
                                                      const DDS_Duration_t *max_wait) {
  static const char *const METHOD = "DDS_AsyncWaitSetCompletionToken_wait";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, max_wait == nullptr, "max_wait", return DDS_RETCODE_BAD_PARAMETER);
  // Nothing can be waited for on the reserved values, so the call succeeds at once. This has to
  // precede the owner check, which would refuse them because their owner is null.
  if (self == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT || self == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL) {
    return DDS_RETCODE_OK;
  }
  DDSLog_precondition(SUB, METHOD, self->_owner == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_AsyncWaitSet *owner = self->_owner;
  REDAWorker *worker = DDS_AsyncWaitSetGlobals_getWorker(owner->_globals);
  // The worker is the identity under which the area is entered, and the same one has to be used to
  // leave it further down.
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, owner->_criticalArea)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, "owner AWS EA");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_ReturnCode_t result = DDS_AsyncWaitSet_waitForTaskExecutedI(owner, self, max_wait);
  // A timeout is an ordinary outcome for the caller, so it is returned without an error in the
  // log.
  if (result != DDS_RETCODE_OK && result != DDS_RETCODE_TIMEOUT) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "wait for AsyncWaitSet to execute task");
  }
  // A successful wait only tells that the request has run; its own outcome is in _result. It is
  // read before the area is left, because the token's fields are guarded by that area.
  if (result == DDS_RETCODE_OK) result = self->_result;
  // A failure to leave the area replaces whatever the wait returned, even a success.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, owner->_criticalArea)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_EA_FAILURE_s, "owner WSCT EA");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Semaphore token

DDS_Boolean DDS_SemaphoreAsyncWaitSetCompletionToken_initialize(DDS_SemaphoreAsyncWaitSetCompletionToken *self,
                                                                DDS_AsyncWaitSet *owner) {
  static const char *const METHOD = "DDS_SemaphoreAsyncWaitSetCompletionToken_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Set before anything can fail, so that finalize can handle a token whose initialization stopped
  // early.
  self->_semaphore = nullptr;
  // The token passes itself as handler_data, and the three handler functions cast it back.
  const DDS_AsyncWaitSetCompletionTokenHandler handler = {
      self, &DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_reset,
      &DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify, &DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait};
  if (!DDS_AsyncWaitSetCompletionToken_initialize(&self->_base, owner, &handler)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_AsyncWaitSetCompletionToken");
    return DDS_BOOLEAN_FALSE;
  }
  const QEXOsapiSemaphoreProperty notGiven = {0, 0};
  self->_semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, &notGiven);
  if (self->_semaphore == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "counting semaphore");
    DDS_SemaphoreAsyncWaitSetCompletionToken_finalize(self);
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Allocates, constructs and initializes a token; null means that nothing is left allocated. The
// result is released with DDS_SemaphoreAsyncWaitSetCompletionToken_delete, which also frees the
// memory, whereas finalize only drops the semaphore.
DDS_SemaphoreAsyncWaitSetCompletionToken *DDS_SemaphoreAsyncWaitSetCompletionToken_new(DDS_AsyncWaitSet *owner) {
  static const char *const METHOD = "DDS_SemaphoreAsyncWaitSetCompletionToken_new";
  DDS_SemaphoreAsyncWaitSetCompletionToken *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_SemaphoreAsyncWaitSetCompletionToken", DDSLog_g_module,
                                          SUB, METHOD) == nullptr) {
    return nullptr;
  }
  // The heap hands out raw storage, so placement new starts the object's life and
  // value-initializes its fields.
  new (self) DDS_SemaphoreAsyncWaitSetCompletionToken();
  if (!DDS_SemaphoreAsyncWaitSetCompletionToken_initialize(self, owner)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_AsyncWaitSetCompletionToken");
    // Only the memory is left to free, as a failed initialize has already undone its own steps.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

void DDS_SemaphoreAsyncWaitSetCompletionToken_finalize(DDS_SemaphoreAsyncWaitSetCompletionToken *self) {
  if (self == nullptr) return;
  if (self->_semaphore != nullptr) {
    QEXOsapiSemaphore_delete(self->_semaphore);
    // Clearing the pointer makes a second finalize harmless, since it finds no semaphore to
    // delete.
    self->_semaphore = nullptr;
  }
  DDS_AsyncWaitSetCompletionToken_finalize(&self->_base);
}

void DDS_SemaphoreAsyncWaitSetCompletionToken_delete(DDS_SemaphoreAsyncWaitSetCompletionToken *self) {
  if (self == nullptr) return;
  DDS_SemaphoreAsyncWaitSetCompletionToken_finalize(self);
  QEXOsapiHeap_freeStructure(self);
}

DDS_ReturnCode_t DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_reset(void *handlerData) {
  DDSLog_precondition(SUB, "DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_reset", handlerData == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  auto *self = static_cast<DDS_SemaphoreAsyncWaitSetCompletionToken *>(handlerData);
  const QEXNtpTime zero = {0, 0};
  // Takes with a zero timeout to drain a signal left by an earlier request; otherwise the next
  // wait could return before its own request has run. A timeout just means that there was nothing
  // to drain.
  QEXOsapiSemaphore_take(self->_semaphore, &zero);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify(void *handlerData) {
  static const char *const METHOD = "DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify";
  DDSLog_precondition(SUB, METHOD, handlerData == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  auto *self = static_cast<DDS_SemaphoreAsyncWaitSetCompletionToken *>(handlerData);
  // A binary semaphore stores at most one signal, so two notifications with no take between them
  // release one wait, not two.
  if (QEXOsapiSemaphore_give(self->_semaphore) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait(void *handlerData,
                                                                      DDS_AsyncWaitSetCompletionToken *,
                                                                      const QEXNtpTime *timeout) {
  static const char *const METHOD = "DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait";
  DDSLog_precondition(SUB, METHOD, handlerData == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  auto *self = static_cast<DDS_SemaphoreAsyncWaitSetCompletionToken *>(handlerData);
  // A successful take uses up the signal, so another wait needs another notification.
  const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(self->_semaphore, timeout);
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  // The error status was handled above, so what remains is a timeout or a successful take.
  return status == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT ? DDS_RETCODE_TIMEOUT : DDS_RETCODE_OK;
}
