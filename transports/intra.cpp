/*
 * Carries messages between threads of one process through a single concurrent queue in heap
 * memory. A send reserves an entry under a mutex, copies its gather list in without the lock and
 * marks the entry complete. A receive lends the caller a pointer into that entry, which stays
 * taken until the loan is returned. Unless the property says that receive never blocks, a counting
 * semaphore is given once per completed message and once per unblock request, and receive works
 * out which of the two woke it. Ports and unicast addresses select nothing, since there is just
 * the one queue.
 */
#include "transports/intra.h"

#include <cstring>
#include <new>

#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "transports/shmem_internal.h"
#include "transports/transport_log.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_INTRA;

// For messages that take no arguments; those with arguments call QEXLog_emit directly.
void logError(const char *method, const QEXLogMessage *message) {
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, message);
}

// Decides whether _receiveSemaphore exists at all. Creation, send and receive must all ask this
// same question, because in the non-blocking mode the semaphore pointer is never set.
bool neverBlocks(const ZOVA_Transport_Intra *me) {
  return (me->_property.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) != 0;
}

}  // namespace

// The bitmap 0x2 leaves bit 0x1 clear, so a default plug-in blocks in receive. The buffer size is
// room for ten messages of the largest size: 10 * 9216 = 92160.
const ZOVA_Transport_Intra_Property ZOVA_TRANSPORT_INTRA_PROPERTY_DEFAULT = {
    {ZOVA_TRANSPORT_CLASSID_INTRA, 0, 0x2, 1024, 9216, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0}, 10, 92160};

// Only the class id test is specific to this transport; its result is handed, with the sizes, to
// the check shared by the queue-based transports.
int ZOVA_Transport_Intra_Property_verify(const ZOVA_Transport_Intra_Property *property) {
  static const char *const METHOD = "ZOVA_Transport_Intra_Property_verify";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, property == ((void *)0), return 0);
  return ZOVA_Transport_QueueProperty_verify(&property->parent, property->parent.classid == ZOVA_TRANSPORT_CLASSID_INTRA,
                                             property->received_message_count_max, property->receive_buffer_size, SUB,
                                             METHOD);
}

// Builds the object step by step and hands every failure after the first allocation to
// ZOVA_Transport_Intra_delete. That works only because delete skips pointers that are still null,
// so a new member that owns something needs the same null test there.
ZOVA_Transport_Plugin *ZOVA_Transport_Intra_newI(const ZOVA_Transport_Intra_Property *property, QEXClock *clock) {
  static const char *const METHOD = "ZOVA_Transport_Intra_newI";
  ZOVA_Transport_Intra *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct ZOVA_Transport_Intra", ZOVA_TransportLog_g_module, SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  // The structure comes from the heap allocator and no constructor runs for it, so the atomic is
  // constructed in place before any thread can use it.
  new (&me->_unblockRequests) std::atomic<int32_t>(0);
  const ZOVA_Transport_Intra_Property &src = property != nullptr ? *property : ZOVA_TRANSPORT_INTRA_PROPERTY_DEFAULT;
  // A failed copy leaves the lists copied so far in the object; delete finalizes the property and
  // so frees them.
  if (!ZOVA_Transport_Property_copy(&me->_property.parent, &src.parent)) {
    ZOVA_Transport_Intra_delete(&me->parent, nullptr);
    return nullptr;
  }
  me->_property.received_message_count_max = src.received_message_count_max;
  me->_property.receive_buffer_size = src.receive_buffer_size;
  // Points at the object's own copy, so the caller may release its property once creation returns.
  me->parent.property = &me->_property.parent;
  // Runs on the copy, before its sizes are used to compute and allocate the queue memory.
  if (!ZOVA_Transport_Intra_Property_verify(&me->_property)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s,
                "Invalid transport properties.");
    ZOVA_Transport_Intra_delete(&me->parent, nullptr);
    return nullptr;
  }
  me->_sendMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->_sendMutex == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "sendMutex");
    ZOVA_Transport_Intra_delete(&me->parent, nullptr);
    return nullptr;
  }
  // Without bit 0x1 receive waits on this semaphore, whose count stands for completed messages and
  // unblock requests not yet taken.
  if (!neverBlocks(me)) {
    QEXOsapiSemaphoreProperty semaphoreProperty{0, 0};
    me->_receiveSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &semaphoreProperty);
    if (me->_receiveSemaphore == nullptr) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                  "semaphore");
      ZOVA_Transport_Intra_delete(&me->parent, nullptr);
      return nullptr;
    }
  }
  // The same size must go to the allocation and to REDAConcurrentQueue_create, which lays the
  // queue out in that memory.
  int32_t size = REDAConcurrentQueue_getSizeNeeded(me->_property.parent.message_size_max,
                                                   me->_property.received_message_count_max,
                                                   me->_property.receive_buffer_size);
  if (QEXOsapiHeap_allocateBufferAligned(&me->_queueMemory, static_cast<size_t>(size), 4) == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, size,
                4);
    ZOVA_Transport_Intra_delete(&me->parent, nullptr);
    return nullptr;
  }
  if (!REDAConcurrentQueue_create(&me->_queue, me->_property.received_message_count_max,
                                  me->_property.parent.message_size_max, me->_queueMemory, size)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_INIT_FAILURE_s, "q");
    ZOVA_Transport_Intra_delete(&me->parent, nullptr);
    return nullptr;
  }
  // The operations are set only after every step that can fail, so a caller never gets a plug-in
  // with empty slots. One function serves both destroy slots, because neither kind of resource
  // owns anything.
  me->parent.send = &ZOVA_Transport_Intra_send;
  me->parent.receive_rEA = &ZOVA_Transport_Intra_receive_rEA;
  me->parent.return_loaned_buffer_rEA = &ZOVA_Transport_Intra_return_loaned_buffer_rEA;
  me->parent.unblock_receive_rrEA = &ZOVA_Transport_Intra_unblock_receive_rrEA;
  me->parent.create_recvresource_rrEA = &ZOVA_Transport_Intra_create_recvresource_rrEA;
  me->parent.destroy_recvresource_rrEA = &ZOVA_Transport_Intra_destroy_resource;
  me->parent.share_recvresource_rrEA = &ZOVA_Transport_Intra_share_recvresource_rrEA;
  me->parent.unshare_recvresource_rrEA = &ZOVA_Transport_Intra_unshare_recvresource_rrEA;
  me->parent.create_sendresource_srEA = &ZOVA_Transport_Intra_create_sendresource_srEA;
  me->parent.destroy_sendresource_srEA = &ZOVA_Transport_Intra_destroy_resource;
  me->parent.share_sendresource_srEA = &ZOVA_Transport_Intra_share_sendresource_srEA;
  me->parent.unshare_sendresource_srEA = &ZOVA_Transport_Intra_unshare_sendresource_srEA;
  me->parent.get_class_name_cEA = &ZOVA_Transport_Intra_get_class_name_cEA;
  me->parent.string_to_address_cEA = &ZOVA_Transport_Intra_string_to_address_cEA;
  me->parent.get_receive_interfaces_cEA = &ZOVA_Transport_Intra_get_receive_interfaces_cEA;
  me->parent.register_listener_cEA = &ZOVA_Transport_Intra_register_listener_cEA;
  me->parent.delete_ = &ZOVA_Transport_Intra_delete;
  me->_clock = clock;
  return &me->parent;
}

// Also the clean-up path of a creation that stopped half way, hence the null tests. It takes no
// lock and waits for nobody: sends and receives must have ended and lent messages must be out of
// use, since their bytes lie in _queueMemory.
void ZOVA_Transport_Intra_delete(ZOVA_Transport_Plugin *self, void *) {
  if (self == nullptr) {
    return;
  }
  auto *me = reinterpret_cast<ZOVA_Transport_Intra *>(self);
  if (me->_queueMemory != nullptr) {
    QEXOsapiHeap_freeBufferAligned(me->_queueMemory);
  }
  if (me->_receiveSemaphore != nullptr) {
    QEXOsapiSemaphore_delete(me->_receiveSemaphore);
  }
  if (me->_sendMutex != nullptr) {
    QEXOsapiSemaphore_delete(me->_sendMutex);
  }
  ZOVA_Transport_Property_finalize(&me->_property.parent);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

// Returns 1 once the message is queued and, in blocking mode, signalled. The destination arguments
// are unnamed because every send goes to the same queue.
int ZOVA_Transport_Intra_send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *,
                              const ZOVA_Transport_Address *, ZOVA_Transport_Port_t, ZOVA_Transport_Priority,
                              const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in, REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_Intra_send";
  auto *me = reinterpret_cast<ZOVA_Transport_Intra *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      me == ((void *)0) || buffer_in == ((void *)0) || buffer_count_in <= 0 || worker == ((void *)0),
                      return 0);
  int32_t total = 0;
  // The total is needed before the reservation, since the entry is requested with its full length.
  if (!ZOVA_Transport_Queue_totalLength(buffer_in, buffer_count_in, &total)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "invalid gather list");
    return 0;
  }
  // The mutex covers only the reservation, so senders get their entries one after another while
  // long copies may overlap.
  if (QEXOsapiSemaphore_take(me->_sendMutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    logError(METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  int32_t handle = -1;
  char *where = nullptr;
  // A refused reservation ends the send with 0; there is no retry here. The mutex has to be given
  // back on this path too, or every later send would stop at the take.
  if (!REDAConcurrentQueue_startWriteEA(&me->_queue, &handle, &where, total, 0)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "start write to q");
    if (QEXOsapiSemaphore_give(me->_sendMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      logError(METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    }
    return 0;
  }
  if (QEXOsapiSemaphore_give(me->_sendMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    logError(METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  // Copy and completion need no lock: the entry is this sender's alone.
  ZOVA_Transport_Queue_copyBuffers(where, buffer_in, buffer_count_in);
  // Must come before the semaphore is given: a receiver woken earlier could find the entry still
  // being written.
  REDAConcurrentQueue_finishWriteEA(&me->_queue, handle, total);
  if (!neverBlocks(me)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_SIGNALLING_sX,
                REDAWorker_getLogName(worker), 0u);
    if (QEXOsapiSemaphore_give(me->_receiveSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      logError(METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
      return 0;
    }
  }
  return 1;
}

// Returns 1 with a message, 0 after a bad argument or a failed semaphore take, and -1 when it woke
// without a message to deliver. The caller's buffer is ignored, since the bytes are always lent
// from the queue.
int ZOVA_Transport_Intra_receive_rEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                     const ZOVA_Transport_Buffer *, const ZOVA_Transport_RecvResource_t *,
                                     REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_Intra_receive_rEA";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      self == ((void *)0) || message_out == ((void *)0) || worker == ((void *)0), return 0);
  auto *me = reinterpret_cast<ZOVA_Transport_Intra *>(self);
  // Cleared first, so that a return without a message leaves no loan behind and returning such a
  // message does nothing.
  message_out->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  message_out->buffer.length = 0;
  message_out->buffer.pointer = nullptr;
  // A handle is passed on only with a positive size. With size 0 the loan word stays -1, so no
  // entry is finished by mistake later.
  auto deliver = [&](int32_t size, int32_t handle, char *data) {
    message_out->buffer.length = size;
    message_out->buffer.pointer = data;
    message_out->loaned_buffer_param = size > 0 ? handle : ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_RECEIVED_sd,
                REDAWorker_getLogName(worker), size);
    return 1;
  };
  int32_t handle = -1;
  char *data = nullptr;
  // In this mode a read that finds nothing still returns 1, with length 0; callers must look at
  // the length and not only at the result.
  if (neverBlocks(me)) {
    int32_t size = REDAConcurrentQueue_startReadEA(&me->_queue, &handle, &data, 0);
    return deliver(size, handle, data);
  }
  // Uses up wake-ups that were taken too early. Say A and B reserve entries 1 and 2 and B
  // completes first: its signal finds entry 1 unfinished and the count becomes 1. A's signal then
  // delivers entry 1, and the next call reads entry 2 here and sets the count back to 0. Waiting
  // instead could hang, as B's signal is already spent. The count is changed without a lock, so
  // only one thread may receive at a time.
  if (me->_wakeupsAhead > 0) {
    int32_t size = REDAConcurrentQueue_startReadEA(&me->_queue, &handle, &data, 0);
    if (size > 0) {
      --me->_wakeupsAhead;
      return deliver(size, handle, data);
    }
  }
  for (;;) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_BLOCKING_ON_sX,
                REDAWorker_getLogName(worker), 0u);
    if (QEXOsapiSemaphore_take(me->_receiveSemaphore, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      logError(METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
      return 0;
    }
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_WOKE_UP_s,
                REDAWorker_getLogName(worker));
    // The queue is looked at before the unblock requests, so a message wins over a request. With
    // one message and one request pending, the first wake-up delivers the message and the second
    // finds the queue empty and returns -1.
    int32_t size = REDAConcurrentQueue_startReadEA(&me->_queue, &handle, &data, 0);
    if (size > 0) {
      return deliver(size, handle, data);
    }
    int32_t requests = me->_unblockRequests.load(std::memory_order_acquire);
    // Takes one request off the count without going below zero. A failed exchange reloads requests
    // and tries again; after a successful one it still holds the old value, so a positive value
    // below means that one request was consumed.
    while (requests > 0 && !me->_unblockRequests.compare_exchange_weak(requests, requests - 1)) {
    }
    if (requests > 0) {
      return -1;  // woken by unblock_receive_rrEA
    }
    // Senders complete their entries in any order and each signals once its own is complete: a
    // wake-up that finds the oldest entry still being copied in belongs to a message behind it,
    // which is then due without waiting once the older one is read.
    REDAConcurrentQueueInfo info;
    if (!REDAConcurrentQueue_getInfoEA(&me->_queue, &info)) {
      return -1;
    }
    if (info.readBeingWritten) {
      // The wake-up is remembered rather than dropped, then the loop waits for the signal of the
      // older entry.
      ++me->_wakeupsAhead;
      continue;
    }
    // The oldest entry was still being copied in when the read looked at it and is complete now:
    // this wake-up is for a message that is due, so it is read now rather than left waiting.
    if (info.readReady) {
      size = REDAConcurrentQueue_startReadEA(&me->_queue, &handle, &data, 0);
      if (size > 0) {
        return deliver(size, handle, data);
      }
    }
    // The wake-up matched neither a request nor a readable message. The output is still in its
    // cleared state.
    return -1;
  }
}

// Finishing the read gives the entry back to the queue, so the message's bytes must not be used
// afterwards, although its pointer and length are left as they were.
void ZOVA_Transport_Intra_return_loaned_buffer_rEA(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *,
                                                   ZOVA_Transport_Message *message_in, REDAWorker *) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Intra_return_loaned_buffer_rEA",
                      self == ((void *)0) || message_in == ((void *)0), return);
  auto *me = reinterpret_cast<ZOVA_Transport_Intra *>(self);
  if (message_in->loaned_buffer_param != ZOVA_TRANSPORT_MESSAGE_NOT_LOANED) {
    REDAConcurrentQueue_finishReadEA(&me->_queue, message_in->loaned_buffer_param);
  }
  // Makes a second return of the same message harmless: the loan word is -1 by then and the queue
  // is not touched.
  message_in->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
}

// Refused when receive never blocks, because there is then no semaphore to give. Each successful
// call accounts for one wake-up of receive.
int ZOVA_Transport_Intra_unblock_receive_rrEA(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *,
                                              REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_Intra_unblock_receive_rrEA";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      self == ((void *)0) || (((self)->property->properties_bitmap & (0x1)) != 0), return 0);
  auto *me = reinterpret_cast<ZOVA_Transport_Intra *>(self);
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_SIGNALLING_sX,
              REDAWorker_getLogName(worker), 0u);
  // Counted before the give, so that the woken receiver can see the request. In the other order it
  // could take this wake-up for a message's signal and add it to _wakeupsAhead.
  me->_unblockRequests.fetch_add(1, std::memory_order_acq_rel);
  if (QEXOsapiSemaphore_give(me->_receiveSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    // Withdraws the request, as no wake-up was sent for it; otherwise a later message's signal
    // could be taken for this unblock.
    me->_unblockRequests.fetch_sub(1, std::memory_order_acq_rel);
    logError(METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

// Creates nothing and leaves the resource handle unwritten. Only the absence of a multicast
// address decides the result.
int ZOVA_Transport_Intra_create_recvresource_rrEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_RecvResource_t *,
                                                  ZOVA_Transport_Port_t *dest_port_inout,
                                                  const ZOVA_Transport_Address *multicast_address_in,
                                                  ZOVA_Transport_Priority) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Intra_create_recvresource_rrEA",
                      self == ((void *)0) || dest_port_inout == ((void *)0), return 0);
  // Port 0 asks for a choice, and 1 will do because ports do not separate traffic here; a port
  // such as 7 is kept. The port is set even when a multicast address then makes the call fail.
  if (*dest_port_inout == 0) {
    *dest_port_inout = 1;
  }
  return multicast_address_in == nullptr ? 1 : 0;
}

// Nothing to release: the queue and semaphores belong to the plug-in and go with
// ZOVA_Transport_Intra_delete.
void ZOVA_Transport_Intra_destroy_resource(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *) {}

// Any port can share the one queue, so only multicast is refused.
int ZOVA_Transport_Intra_share_recvresource_rrEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *,
                                                 ZOVA_Transport_Port_t, const ZOVA_Transport_Address *multicast_address_in,
                                                 ZOVA_Transport_Priority) {
  return multicast_address_in == nullptr ? 1 : 0;
}

int ZOVA_Transport_Intra_unshare_recvresource_rrEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *,
                                                   ZOVA_Transport_Port_t, const ZOVA_Transport_Address *,
                                                   ZOVA_Transport_Priority) {
  return 1;
}

// A null destination counts as not multicast and is therefore accepted.
int ZOVA_Transport_Intra_create_sendresource_srEA(ZOVA_Transport_Plugin *, ZOVA_Transport_SendResource_t *,
                                                  const ZOVA_Transport_Address *dest_address_in, ZOVA_Transport_Port_t,
                                                  ZOVA_Transport_Priority) {
  return ZOVA_Transport_Address_isMulticast(dest_address_in) ? 0 : 1;
}

int ZOVA_Transport_Intra_share_sendresource_srEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *,
                                                 const ZOVA_Transport_Address *dest_address_in, ZOVA_Transport_Port_t,
                                                 ZOVA_Transport_Priority) {
  return ZOVA_Transport_Address_isMulticast(dest_address_in) ? 0 : 1;
}

int ZOVA_Transport_Intra_unshare_sendresource_srEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *,
                                                   const ZOVA_Transport_Address *, ZOVA_Transport_Port_t,
                                                   ZOVA_Transport_Priority) {
  return 1;
}

const char *ZOVA_Transport_Intra_get_class_name_cEA(ZOVA_Transport_Plugin *) { return ZOVA_TRANSPORT_CLASSNAME_INTRA; }

// Fails for every text, since this transport defines no address text of its own; address_out is
// left untouched.
int ZOVA_Transport_Intra_string_to_address_cEA(ZOVA_Transport_Plugin *, ZOVA_Transport_Address *address_out,
                                               const char *address_in) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Intra_string_to_address_cEA",
                      address_out == ((void *)0) || address_in == ((void *)0), return 0);
  return 0;
}

// The array must be given even when its size is 0; a negative size is refused.
int ZOVA_Transport_Intra_get_receive_interfaces_cEA(ZOVA_Transport_Plugin *self,
                                                    int *found_more_than_provided_for_out,
                                                    int *interface_reported_count_out,
                                                    ZOVA_Transport_Interface interface_array_inout[],
                                                    int interface_array_size_in) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Intra_get_receive_interfaces_cEA",
                      self == ((void *)0) || interface_array_size_in < 0 || interface_array_inout == ((void *)0) ||
                          found_more_than_provided_for_out == ((void *)0) ||
                          interface_reported_count_out == ((void *)0),
                      return 0);
  return ZOVA_Transport_Queue_reportSingleInterface(ZOVA_TRANSPORT_CLASSID_INTRA, found_more_than_provided_for_out,
                                                    interface_reported_count_out, interface_array_inout,
                                                    interface_array_size_in);
}

// Accepts the listener without keeping it, so it is never called from here.
int ZOVA_Transport_Intra_register_listener_cEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_Listener *) { return 1; }
