// The completion token's record, its state table and its semaphore form.
#pragma once

#include "containers/inline_list.h"
#include "platform/ntp_time.h"
#include "korvane/dds_async_waitset.h"

struct QEXOsapiSemaphore;

// Token states; 3 is the target of a refused transition and is never stored.
inline constexpr DDS_UnsignedLong DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE = 0;
inline constexpr DDS_UnsignedLong DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_PENDING = 1;
inline constexpr DDS_UnsignedLong DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_EXECUTED = 2;
inline constexpr DDS_UnsignedLong DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_INVALID = 3;

// The events the owner applies to a token.
enum DDS_AsyncWaitSetCompletionTokenEvent : int32_t {
  DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_SUBMIT = 0,
  DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_EXECUTED = 1,
  DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_WAIT = 2,
};

// The state an event leads to from a state; INVALID for a refused move and for values out of
// range.
DDS_UnsignedLong DDS_AsyncWaitSetCompletionToken_transitionI(DDS_UnsignedLong state,
                                                             DDS_AsyncWaitSetCompletionTokenEvent event);

struct DDS_AsyncWaitSetCompletionToken;

// What a token does to reset, signal and wait; each returns a DDS_ReturnCode_t.
struct DDS_AsyncWaitSetCompletionTokenHandler {
  void *handler_data;
  DDS_ReturnCode_t (*reset)(void *handler_data);
  DDS_ReturnCode_t (*notify)(void *handler_data);
  DDS_ReturnCode_t (*wait)(void *handler_data, DDS_AsyncWaitSetCompletionToken *token, const QEXNtpTime *timeout);
};

// A list node that names its record.
struct DDS_AsyncWaitSetUserDataNode {
  REDAInlineListNode node;
  void *userData;
};

struct DDS_AsyncWaitSetCompletionToken {
  // Written and read inside the owner's critical area.
  DDS_UnsignedLong _state;
  DDS_AsyncWaitSet *_owner;
  DDS_Boolean _waiting;
  DDS_AsyncWaitSetCompletionTokenHandler _handler;
  // In the owner's free list while not on loan.
  DDS_AsyncWaitSetUserDataNode _node;
  DDS_AsyncWaitSetCompletionToken *_self;
  DDS_ReturnCode_t _result;
  // A token the owner lent to a call of its own whose waiter gave up: the request's completion
  // gives it back.
  DDS_Boolean _abandoned;
};

struct DDS_SemaphoreAsyncWaitSetCompletionToken {
  DDS_AsyncWaitSetCompletionToken _base;
  // Binary, created not given.
  QEXOsapiSemaphore *_semaphore;
};

DDS_Boolean DDS_AsyncWaitSetCompletionToken_initialize(DDS_AsyncWaitSetCompletionToken *self, DDS_AsyncWaitSet *owner,
                                                       const DDS_AsyncWaitSetCompletionTokenHandler *handler);
void DDS_AsyncWaitSetCompletionToken_finalize(DDS_AsyncWaitSetCompletionToken *self);

DDS_SemaphoreAsyncWaitSetCompletionToken *DDS_SemaphoreAsyncWaitSetCompletionToken_new(DDS_AsyncWaitSet *owner);
DDS_Boolean DDS_SemaphoreAsyncWaitSetCompletionToken_initialize(DDS_SemaphoreAsyncWaitSetCompletionToken *self,
                                                                DDS_AsyncWaitSet *owner);
void DDS_SemaphoreAsyncWaitSetCompletionToken_finalize(DDS_SemaphoreAsyncWaitSetCompletionToken *self);
void DDS_SemaphoreAsyncWaitSetCompletionToken_delete(DDS_SemaphoreAsyncWaitSetCompletionToken *self);

DDS_ReturnCode_t DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_reset(void *handlerData);
DDS_ReturnCode_t DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_notify(void *handlerData);
DDS_ReturnCode_t DDS_SemaphoreAsyncWaitSetCompletionTokenHandler_wait(void *handlerData,
                                                                      DDS_AsyncWaitSetCompletionToken *token,
                                                                      const QEXNtpTime *timeout);
