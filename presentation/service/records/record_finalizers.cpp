// The finalizers of the service's entity tables: called by a table just before it frees a record
// it removed (at its cleanup, or when it is deleted). They tell the function interface that the
// entity's object may go, give back what the record still holds and clear the entity object, so
// that a stale pointer to it reads state 0 and no user object.
#include "presentation/service/records/record_finalizers.h"

#include <new>

#include "containers/buffer_pool.h"
#include "containers/job_dispatcher.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/values/pool_offsets.h"
#include "presentation/values/property.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const QEXLogMessage RETURN_BUFFER_FAILURE_s = {QEXLog_makeId(M, 8, 0x601), "!return buffer for %s\n"};

// The entity object back to its value-initialized state (state 0, no user object).
template <typename T>
void resetObject(T *object) {
  // Destroys the object and builds a new one in the same memory, so its address stays usable for a
  // holder of an old pointer. The memory itself is not given back here.
  object->~T();
  new (object) T();
}

// Gives back a session array only when it came from the heap. A record with one session points at
// its own inlineSessionSn entry, passed as inside, and freeing that would hand the heap an address
// it never gave out.
void freeHeapArray(REDASequenceNumber **array, const REDASequenceNumber *inside) {
  if (*array != nullptr && *array != inside) {
    QEXOsapiHeap_freeArray(*array);
    *array = nullptr;
  }
}

// Shared by writer and reader groups, whose records have the same member names but different
// types; kind picks the listener's callback for the group. The user object is reported first,
// since resetting the entity would erase the pointer to it, and the group's parts are released
// while the record still names its entity.
template <typename Group>
void finalizeGroup(PRESPsService *service, int32_t groupType, void *rw,
                   PRESPsServiceEntityFinalizer PRESPsServiceEntityFinalizeListener::*kind, REDAWorker *worker) {
  auto *g = static_cast<Group *>(rw);
  // A group without an entity passes a null user object, which PRESPsService_finalizeUserObject
  // turns into no call.
  PRESPsService_finalizeUserObject(service, kind, g->_groupEntity != nullptr ? g->_groupEntity->_parent._parent.userObject : nullptr,
                        worker);
  g->listener = nullptr;
  g->listenerMask = 0x1EEFFF;
  PRESPsService_releaseGroupParts(service, groupType, rw, worker);
  if (g->_groupEntity != nullptr) resetObject(g->_groupEntity);
  g->_groupEntity = nullptr;
}

}  // namespace

void PRESPsService_finalizeUserObject(PRESPsService *service,
                                      PRESPsServiceEntityFinalizer PRESPsServiceEntityFinalizeListener::*kind,
                                      void *userObject, REDAWorker *worker) {
  // A null service is accepted here and simply means that no listener is found.
  const PRESPsServiceEntityFinalizeListener *listener = service != nullptr ? service->hooks.entityFinalizeListener
                                                                           : nullptr;
  if (userObject == nullptr || listener == nullptr) return;
  // The member pointer selects one callback, so one function serves writers, readers and both
  // group kinds. A kind with no function set is skipped in the same way as a missing listener.
  const PRESPsServiceEntityFinalizer &finalizer = listener->*kind;
  if (finalizer.finalize != nullptr) finalizer.finalize(finalizer.parameter, userObject, worker);
}

void PRESPsService_writerGroupTableRecordFinalize(void *service, void * /*key*/, void * /*readOnlyArea*/, void *rw,
                                                  REDAWorker *worker) {
  // Without a record or a worker the call ends before it touches anything.
  PRES_precondition(SUB, "PRESPsService_writerGroupTableRecordFinalize", rw == nullptr || worker == nullptr,
                    "rw == ((void *)0) || worker == ((void *)0)", return);
  finalizeGroup<PRESPsServiceWriterGroupRW>(static_cast<PRESPsService *>(service), MIG_RTPS_RW_TYPE_WRITER, rw,
                                            &PRESPsServiceEntityFinalizeListener::writerGroup, worker);
}

void PRESPsService_readerGroupTableRecordFinalize(void *service, void * /*key*/, void * /*readOnlyArea*/, void *rw,
                                                  REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsService_readerGroupTableRecordFinalize", rw == nullptr || worker == nullptr,
                    "rw == ((void *)0) || worker == ((void *)0)", return);
  finalizeGroup<PRESPsServiceReaderGroupRW>(static_cast<PRESPsService *>(service), MIG_RTPS_RW_TYPE_READER, rw,
                                            &PRESPsServiceEntityFinalizeListener::readerGroup, worker);
}

// Reports the user object while the endpoint still names it, then releases the parts, lists and
// pools the record holds, takes its _asynchPubThread out of the dispatcher, and resets the
// endpoint object at the end. Pool and thread pointers are nulled as they are given back, so the
// record keeps no pointer to something released.
void PRESPsService_writerTableRecordFinalize(void *service, void * /*key*/, void * /*readOnlyArea*/, void *rwArea,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_writerTableRecordFinalize";
  PRES_precondition(SUB, METHOD, rwArea == nullptr || worker == nullptr, "rw == ((void *)0) || worker == ((void *)0)",
                    return);
  auto *me = static_cast<PRESPsService *>(service);
  auto *rw = static_cast<PRESPsServiceWriterRW *>(rwArea);
  PRESPsService_finalizeUserObject(me, &PRESPsServiceEntityFinalizeListener::writer,
                        rw->_endpoint != nullptr ? rw->_endpoint->_parent.parent.userObject : nullptr, worker);
  PRESPsService_releaseWriterParts(me, rw, worker);
  PRESPsService_finalizeWriterActiveTopicQueryList(rw);
  PRESPsService_finalizeServiceRequestAcceptedBufferPool(rw);
  PRESPsService_finalizeWriterMatchedTopicQueryList(me, rw);
  if (rw->_cachedCookiePool != nullptr) REDAFastBufferPool_delete(rw->_cachedCookiePool);
  rw->_cachedCookiePool = nullptr;
  PRESPsService_finalizeWriterEnableParts(rw);
  if (rw->_waitForAcknowledgementPool != nullptr) REDAFastBufferPool_delete(rw->_waitForAcknowledgementPool);
  rw->_waitForAcknowledgementPool = nullptr;
  if (rw->_asynchPubThread != nullptr) {
    QEXEventJobDispatcher *dispatcher = PRESPsService_jobDispatcherOf(me);
    // A missing dispatcher and a failed removal are both only logged: the table is about to free
    // the record, so the finalizer carries on and forgets the thread either way.
    if (dispatcher == nullptr || !QEXEventJobDispatcher_removeThread(dispatcher, rw->_asynchPubThread, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeThread");
    }
    rw->_asynchPubThread = nullptr;
  }
  if (rw->_endpoint != nullptr) resetObject(rw->_endpoint);
  rw->_endpoint = nullptr;
}

// Has two steps of its own around PRESPsService_releaseReaderParts: reporting the user object
// before it, while the endpoint still names it, and resetting the endpoint after it.
void PRESPsService_readerTableRecordFinalize(void *service, void * /*key*/, void * /*readOnlyArea*/, void *rwArea,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_readerTableRecordFinalize";
  PRES_precondition(SUB, METHOD, rwArea == nullptr || worker == nullptr, "rw == ((void *)0) || worker == ((void *)0)",
                    return);
  auto *me = static_cast<PRESPsService *>(service);
  auto *rw = static_cast<PRESPsServiceReaderRW *>(rwArea);
  PRESPsService_finalizeUserObject(me, &PRESPsServiceEntityFinalizeListener::reader,
                        rw->_endpoint != nullptr ? rw->_endpoint->_parent.parent.userObject : nullptr, worker);
  PRESPsService_releaseReaderParts(me, rw, worker);
  if (rw->_endpoint != nullptr) resetObject(rw->_endpoint);
  rw->_endpoint = nullptr;
}

// Gives back a remote writer's pooled sequences, locator filter and session arrays. Each buffer
// must go to the pool it was taken from, so the pool members named here have to match those used
// in PRESPsService_assertRemoteEndpoint. The finalize listener is not called, as the record names
// no user object.
void PRESPsService_remoteWriterTableRecordFinalize(void *service, void * /*key*/, void * /*readOnlyArea*/,
                                                   void *rwArea, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_remoteWriterTableRecordFinalize";
  PRES_precondition(SUB, METHOD, rwArea == nullptr || worker == nullptr, "rw == ((void *)0) || worker == ((void *)0)",
                    return);
  auto *me = static_cast<PRESPsService *>(service);
  auto *rw = static_cast<PRESPsServiceRemoteWriterRW *>(rwArea);
  const char *table = "pres psRemoteWriter";
  PRESPsService_returnOctets(&rw->userDataQosPolicy, me->pools.remoteWriterUserDataBufferPool, &RETURN_BUFFER_FAILURE_s,
                             table, METHOD);
  PRESPsService_returnOctets(&rw->groupDataQosPolicy, me->pools.remoteWriterGroupDataBufferPool,
                             &RETURN_BUFFER_FAILURE_s, table, METHOD);
  PRESPsService_returnOctets(&rw->topicDataQosPolicy, me->pools.remoteWriterTopicDataBufferPool,
                             &RETURN_BUFFER_FAILURE_s, table, METHOD);
  PRESPsService_returnProperties(&rw->propertyQosPolicy, me->pools.remoteWriterPropertyBufferPool,
                                 &RETURN_BUFFER_FAILURE_s, METHOD);
  // An announcement without a locator filter gives the buffer back at once, so the record may hold
  // none here. A failed return is logged and the session arrays are still released.
  if (rw->locatorFilter._seq_buffer != nullptr &&
      !PRESPsService_returnBufferFromSequenceLocatorFilterProperty(&rw->locatorFilter,
                                                                   me->pools.writerLocatorFilterPropertyBufferPool)) {
    PRES_logError(SUB, METHOD, &RETURN_BUFFER_FAILURE_s, table);
  }
  freeHeapArray(&rw->sessionSn, &rw->inlineSessionSn[0]);
  // The mirror has an inline entry of its own, index 1, so it is compared with that address and
  // not with the one used for sessionSn.
  freeHeapArray(&rw->sessionSnMirror, &rw->inlineSessionSn[1]);
}

void PRESPsService_remoteReaderTableRecordFinalize(void *service, void * /*key*/, void * /*readOnlyArea*/,
                                                   void *rwArea, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_remoteReaderTableRecordFinalize";
  PRES_precondition(SUB, METHOD, rwArea == nullptr || worker == nullptr, "rw == ((void *)0) || worker == ((void *)0)",
                    return);
  auto *me = static_cast<PRESPsService *>(service);
  auto *rw = static_cast<PRESPsServiceRemoteReaderRW *>(rwArea);
  const char *table = "pres psRemoteReader";
  PRESPsService_returnOctets(&rw->userDataQosPolicy, me->pools.remoteReaderUserDataBufferPool, &RETURN_BUFFER_FAILURE_s,
                             table, METHOD);
  PRESPsService_returnOctets(&rw->groupDataQosPolicy, me->pools.remoteReaderGroupDataBufferPool,
                             &RETURN_BUFFER_FAILURE_s, table, METHOD);
  PRESPsService_returnOctets(&rw->topicDataQosPolicy, me->pools.remoteReaderTopicDataBufferPool,
                             &RETURN_BUFFER_FAILURE_s, table, METHOD);
  PRESPsService_returnProperties(&rw->propertyQosPolicy, me->pools.remoteReaderPropertyBufferPool,
                                 &RETURN_BUFFER_FAILURE_s, METHOD);
  // One pool buffer holds the filter's names, expression and parameters in a row, so this single
  // return releases them together; the other pointers of the property point into it.
  if (rw->contentFilterProperty.buffer != nullptr) {
    REDAFastBufferPool_returnBuffer(me->pools.readerFilterPropertyBufferPool, rw->contentFilterProperty.buffer);
  }
}
