// The shared-memory transport's send side: send resources, the attachment of a writer to a port's
// objects and the send itself.
#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "transports/shmem_internal.h"
#include "transports/transport_log.h"

// Sends messages into a port's shared-memory queue, which writers of several processes share. A
// send resource carries the handles of one port's mutex, segment and semaphore; it may exist
// unattached, and the send itself then tries the attachment again. Two locks split the work: the
// send mutex guards a resource's attachment state and count of running sends, the port mutex
// guards attaching and reserving a queue entry. A message is reserved under the port mutex, copied
// after its release, finished, and then signalled. Where both locks are held, the send mutex is
// taken first.
std::atomic<ZOVA_Transport_Shmem_SendStepHook> ZOVA_Transport_Shmem_g_sendStepHook{nullptr};

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_SHMEM;

// The generation of the next entry this process reserves.
std::atomic<uint32_t> g_nextGeneration{0};

void atSendStep(ZOVA_Transport_Shmem_SendStep step) {
  // The pointer is loaded once into a local, so the null test and the call see the same hook even
  // if another thread changes it in between.
  ZOVA_Transport_Shmem_SendStepHook hook = ZOVA_Transport_Shmem_g_sendStepHook.load(std::memory_order_acquire);
  if (hook != nullptr) {
    hook(step);
  }
}

void logSkipped(const char *method) {
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_s,
              "message dropped: the receiver skipped its queue entry as a stalled writer's");
}

void logError(const char *method, const QEXLogMessage *message) {
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, message);
}

// Logs its own failure under the caller's method name, so callers only have to return.
bool takeSendMutex(ZOVA_Transport_Shmem *me, const char *method) {
  if (QEXOsapiSemaphore_take(me->_sendMutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    logError(method, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return false;
  }
  return true;
}

bool giveSendMutex(ZOVA_Transport_Shmem *me, const char *method) {
  if (QEXOsapiSemaphore_give(me->_sendMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    logError(method, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return false;
  }
  return true;
}

// Closes the resource's handles of the port's objects.
void detachWriter(ZOVA_Transport_Shmem_SendResource *sr) {
  QEXOsapiSharedMemorySegment_detach(&sr->_segment);
  QEXOsapiSharedMemorySemMutex_detach(&sr->_portSemaphore, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
  QEXOsapiSharedMemorySemMutex_detach(&sr->_portMutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
  sr->_header = nullptr;
}

uint32_t loadEpoch(const ZOVA_Transport_Shmem_SegmentHeader *header) {
  // The const_cast is there because atomic_ref needs a non-const object; the epoch is only read.
  // It lives in memory that other processes map, hence the atomic load instead of a plain one.
  return std::atomic_ref<uint32_t>(const_cast<ZOVA_Transport_Shmem_SegmentHeader *>(header)->epoch)
      .load(std::memory_order_acquire);
}

// The checks of an attached segment before a writer uses it; attaches the resource's queue.
bool checkWriterSegment(ZOVA_Transport_Shmem *me, ZOVA_Transport_Shmem_SendResource *sr, const char *method) {
  if (sr->_segment.address == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_SHMEM_INIT_FAILURE_s,
                "segment address");
    return false;
  }
  uint32_t userSize = 0;
  uint32_t queueOffset = 0;
  // Has to succeed before the header is read below and before queueOffset is added to the
  // segment's address.
  if (!ZOVA_Transport_Shmem_segmentLayoutIsSound(&sr->_segment, method, &userSize, &queueOffset)) {
    return false;
  }
  auto *header = static_cast<ZOVA_Transport_Shmem_SegmentHeader *>(sr->_segment.address);
  if (!ZOVA_Transport_Shmem_is_segment_compatible(header, 0, me->_segmentVersion)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s,
                "incompatible shared memory segment found.\n  All applications using ZOVA must use compatible "
                "shared memory protocols.");
    return false;
  }
  // The queue takes up the rest of the user area after its offset: with a userSize of 4096 and a
  // queueOffset of 64 it starts 64 bytes into the segment and is given 4032 bytes.
  if (!REDAConcurrentQueue_attach(&sr->_queue, static_cast<char *>(sr->_segment.address) + queueOffset,
                                  static_cast<int32_t>(userSize - queueOffset))) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_SHMEM_INIT_FAILURE_s,
                "unable to attach");
    return false;
  }
  // The queue must accept the largest message this transport may send. A queue limit of 9216
  // against a message_size_max of 65536 is refused; the other way round is accepted.
  if (sr->_queue._desc._messageSizeMax < me->_property.parent.message_size_max) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method,
                &ZOVA_TransportLog_SHMEM_INCOMPATIBLE_MESSAGE_SIZE_dd, sr->_queue._desc._messageSizeMax,
                me->_property.parent.message_size_max);
    return false;
  }
  // Set only after every check has passed. The epoch recorded here is the baseline that each later
  // send compares with the header to notice that the receiver has left.
  sr->_header = header;
  sr->_epoch = loadEpoch(header);
  return true;
}

}  // namespace

// Opens the port's mutex, segment and semaphore in that order, all or nothing: on 1 the three
// handles are open, on 0 those opened so far are closed again, so a caller may simply retry later.
// It doesn't touch _attached, which the caller sets from the result. Once the resource is in use
// by senders, the caller must hold the send mutex, as send does.
int ZOVA_Transport_Shmem_attach_writer(ZOVA_Transport_Shmem *self, ZOVA_Transport_Shmem_SendResource *sr,
                                       uint32_t port) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_attach_writer";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, self == ((void *)0) || sr == ((void *)0), return 0);
  const ZOVA_Transport_Shmem_Property *p = &self->_property;
  int32_t status = 0;
  int32_t mutexKey = ZOVA_Transport_Shmem_getMutexKey(p, port);
  if (!QEXOsapiSharedMemorySemMutex_attach(&sr->_portMutex, &status, mutexKey, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    if (status != QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST) {  // else: no receiver yet
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                  &ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx, "mutex", static_cast<unsigned>(mutexKey));
    }
    return 0;
  }
  // Held until the segment is checked, its epoch recorded and the semaphore attached, so these
  // steps don't interleave with another holder of the port mutex.
  if (!QEXOsapiSharedMemorySemMutex_take(&sr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    logError(METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    QEXOsapiSharedMemorySemMutex_detach(&sr->_portMutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
    return 0;
  }
  bool ok = false;
  int32_t segmentKey = ZOVA_Transport_Shmem_getSegmentKey(p, port);
  if (!QEXOsapiSharedMemorySegment_attach(&sr->_segment, &status, segmentKey)) {
    // As with the mutex, a segment that doesn't exist is an ordinary state and is not logged.
    if (status != QEX_OSAPI_SHARED_MEMORY_STATUS_DOES_NOT_EXIST) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                  &ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx, "segment", static_cast<unsigned>(segmentKey));
    }
  } else {
    ok = checkWriterSegment(self, sr, METHOD);
    if (ok) {
      int32_t semaphoreKey = ZOVA_Transport_Shmem_getSemaphoreKey(p, port);
      // Unlike the two attachments above, any failure here is logged, even a semaphore that
      // doesn't exist, because the port's mutex and segment were already found.
      if (!QEXOsapiSharedMemorySemMutex_attach(&sr->_portSemaphore, &status, semaphoreKey,
                                               QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE)) {
        QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                    &ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx, "semaphore", static_cast<unsigned>(semaphoreKey));
        ok = false;
      }
    }
    // Undoes the segment only; the mutex is released and detached on the common failure path
    // below.
    if (!ok) {
      QEXOsapiSharedMemorySegment_detach(&sr->_segment);
      sr->_header = nullptr;
    }
  }
  if (ok) {
    sr->_port = port;
    if (!QEXOsapiSharedMemorySemMutex_give(&sr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
      logError(METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);  // the attachment stands
    }
    return 1;
  }
  if (!QEXOsapiSharedMemorySemMutex_give(&sr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  QEXOsapiSharedMemorySemMutex_detach(&sr->_portMutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
  return 0;
}

// Ends what send began by raising the count. It takes the send mutex itself, so the caller must
// not hold it. A result of 0 can mean either that the count was not lowered (take failed) or that
// it was lowered but the mutex could not be given back.
int ZOVA_Transport_Shmem_decrease_send_resource_send_count(ZOVA_Transport_Shmem *me,
                                                           ZOVA_Transport_Shmem_SendResource *sr) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_decrease_send_resource_send_count";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, me == ((void *)0), return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, sr == ((void *)0), return 0);
  if (!takeSendMutex(me, METHOD)) {
    return 0;
  }
  --sr->_sendCount;
  return giveSendMutex(me, METHOD) ? 1 : 0;
}

// Succeeds even when the port has no receiver: the attachment is only tried here, and its outcome
// is kept in _attached. It returns 0 for null arguments, a multicast destination or a failed
// allocation, in the last two cases with the output set to null.
int ZOVA_Transport_Shmem_create_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                  ZOVA_Transport_SendResource_t *sendresource_out,
                                                  const ZOVA_Transport_Address *dest_address_in,
                                                  ZOVA_Transport_Port_t dest_port_in, ZOVA_Transport_Priority) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_create_sendresource_srEA";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      self == ((void *)0) || sendresource_out == ((void *)0), return 0);
  *sendresource_out = nullptr;
  if (ZOVA_Transport_Address_isMulticast(dest_address_in)) {
    return 0;
  }
  auto *me = reinterpret_cast<ZOVA_Transport_Shmem *>(self);
  ZOVA_Transport_Shmem_SendResource *sr = nullptr;
  if (QEXOsapiHeap_allocateStructure(&sr, "struct ZOVA_Transport_Shmem_SendResource") == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(ZOVA_Transport_Shmem_SendResource)));
    return 0;
  }
  // The resource names its destination port from the start, so that it can be shared and attach
  // at a later send while the port has no receiver yet.
  sr->_port = dest_port_in;
  sr->_attached = ZOVA_Transport_Shmem_attach_writer(me, sr, dest_port_in) ? 1 : 0;
  *sendresource_out = sr;
  return 1;
}

// Closes handles only if _attached is set, since a failed attach_writer leaves none open. No lock
// is taken and the count isn't checked, so the caller must make sure that no send is still running
// on the resource.
void ZOVA_Transport_Shmem_destroy_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                    const ZOVA_Transport_SendResource_t *sendresource_in) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_destroy_sendresource_srEA",
                      self == ((void *)0) || sendresource_in == ((void *)0) || *sendresource_in == ((void *)0),
                      return);
  auto *sr = static_cast<ZOVA_Transport_Shmem_SendResource *>(*sendresource_in);
  if (sr->_attached) {
    detachWriter(sr);
  }
  QEXOsapiHeap_freeStructure(sr);
}

// A resource fits any non-multicast address with the same port: one created for port 7410 is
// shared for 7410 and refused for 7411. No reference is counted here.
int ZOVA_Transport_Shmem_share_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_SendResource_t *sendresource_in,
                                                 const ZOVA_Transport_Address *dest_address_in,
                                                 ZOVA_Transport_Port_t dest_port_in, ZOVA_Transport_Priority) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_share_sendresource_srEA",
                      self == ((void *)0) || sendresource_in == ((void *)0) || *sendresource_in == ((void *)0),
                      return 0);
  if (ZOVA_Transport_Address_isMulticast(dest_address_in)) {
    return 0;
  }
  const auto *sr = static_cast<const ZOVA_Transport_Shmem_SendResource *>(*sendresource_in);
  return dest_port_in == sr->_port ? 1 : 0;
}

// Sharing changes nothing in the resource, so there is nothing to undo.
int ZOVA_Transport_Shmem_unshare_sendresource_srEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *,
                                                   const ZOVA_Transport_Address *, ZOVA_Transport_Port_t,
                                                   ZOVA_Transport_Priority) {
  return 1;
}

// Ignores the address, port and priority arguments; the destination is the resource's own port. It
// returns 1 only if the entry was finished, any signal was given and the count was lowered. A 0
// therefore doesn't prove that nothing was queued: a failed signal after a finished entry also
// gives 0.
int ZOVA_Transport_Shmem_send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *sendresource_in,
                              const ZOVA_Transport_Address *, ZOVA_Transport_Port_t, ZOVA_Transport_Priority,
                              const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in, REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_send";
  auto *me = reinterpret_cast<ZOVA_Transport_Shmem *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, sendresource_in == ((void *)0), return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      *sendresource_in == ((void *)0) || me == ((void *)0) || buffer_in == ((void *)0) ||
                          buffer_count_in <= 0 || worker == ((void *)0),
                      return 0);
  auto *sr = static_cast<ZOVA_Transport_Shmem_SendResource *>(*sendresource_in);
  // Runs before the length check and the attachment, so it is also handed messages that are
  // dropped further down.
  ZOVA_Transport_Shmem_sniff(me, buffer_in, buffer_count_in, worker);
  // One length serves both the reservation and the finish: buffers of 64 and 1000 bytes reserve
  // and finish 1064.
  int32_t total = 0;
  if (!ZOVA_Transport_Queue_totalLength(buffer_in, buffer_count_in, &total)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "invalid gather list");
    return 0;
  }

  // The attachment: a receiver that left its segment raised the epoch, and the resource attaches
  // anew (to the next receiver, or not at all) once no send of this process uses the old one. The
  // epoch is read under the send mutex: another thread may be detaching the mapping it lies in.
  if (!takeSendMutex(me, METHOD)) {
    return 0;
  }
  // _attached is tested first because the header pointer is null or stale without an attachment.
  // For example, a resource attached at epoch 4 that now reads 5 is detached and attached anew,
  // provided its count is 0.
  if (sr->_attached && loadEpoch(sr->_header) != sr->_epoch) {
    // Another thread is still working in the old mapping, so it can't be unmapped yet. This
    // message is dropped rather than waiting; a later send that finds the count at 0 renews the
    // attachment.
    if (sr->_sendCount > 0) {
      giveSendMutex(me, METHOD);
      return 0;
    }
    detachWriter(sr);
    sr->_attached = 0;
  }
  if (!sr->_attached) {
    // Done under the send mutex, so two threads can't attach the same resource at once.
    if (!ZOVA_Transport_Shmem_attach_writer(me, sr, sr->_port)) {
      giveSendMutex(me, METHOD);
      return 0;  // no receiver: the message is dropped
    }
    sr->_attached = 1;
  }
  // Raised before the send mutex is released. From here until lowerCount, other sends see a
  // positive count and leave the handles and mapping in place, which is what allows the rest to
  // run without the send mutex.
  ++sr->_sendCount;
  giveSendMutex(me, METHOD);

  // Every return from here on must go through this exactly once; a count left raised would keep
  // later sends from replacing an outdated attachment.
  auto lowerCount = [&]() {
    if (!ZOVA_Transport_Shmem_decrease_send_resource_send_count(me, sr)) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                  "decrease send resource count");
      return false;
    }
    return true;
  };
  int32_t status = 0;
  // Covers the reservation only. The copy runs after the release, so a large message doesn't hold
  // up other writers of the port.
  if (!QEXOsapiSharedMemorySemMutex_take(&sr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    logError(METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    lowerCount();
    return 0;
  }
  int32_t handle = -1;
  char *where = nullptr;
  // The generation makes this reservation's owner value differ from the process's earlier ones, so
  // a later check can tell this entry from another in the same room. Relaxed order is enough, as
  // only the distinct number matters; a failed reservation uses one up too.
  const int32_t writer = ZOVA_Transport_Shmem_reservationOwner(
      me->_processId, g_nextGeneration.fetch_add(1, std::memory_order_relaxed));
  int reserved = REDAConcurrentQueue_startWriteEA(&sr->_queue, &handle, &where, total, writer);
  if (!QEXOsapiSharedMemorySemMutex_give(&sr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    // A reserved entry stays unfinished; the receiver skips it as a stalled writer's.
    logError(METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    lowerCount();
    return 0;
  }
  int result = 0;
  if (!reserved) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &ZOVA_TransportLog_SHMEM_QUEUE_FULL_xdd,
                sr->_port, me->_property.received_message_count_max, me->_property.receive_buffer_size);
  } else {
    atSendStep(ZOVA_TRANSPORT_SHMEM_SEND_STEP_RESERVED);
    // The copy goes ahead only once the entry is marked as being copied, from the value this
    // reservation left: a writer that took longer than allowed to get here had its entry skipped by
    // the receiver, and its room may hold another message by now. A marked entry is never skipped
    // while this process lives, so the copy lands in room that is still this entry's.
    const int32_t copying = ZOVA_Transport_Shmem_copyingOwner(writer);
    // Succeeds only while the entry still carries the value written at reservation. If the
    // receiver has skipped it, the owner no longer matches, nothing is copied and the result stays
    // 0.
    if (!REDAConcurrentQueue_replaceOwnerEA(&sr->_queue, handle, writer, copying)) {
      logSkipped(METHOD);
    } else {
      atSendStep(ZOVA_TRANSPORT_SHMEM_SEND_STEP_COPYING);
      ZOVA_Transport_Queue_copyBuffers(where, buffer_in, buffer_count_in);
      // Names the copying value, not the original one, because the replacement above changed the
      // entry's owner. A refusal counts as a dropped message.
      result = REDAConcurrentQueue_finishWriteOfOwnerEA(&sr->_queue, handle, total, copying) ? 1 : 0;
      if (result == 0) {
        logSkipped(METHOD);
      }
    }
  }
  // Stands outside the reservation branch, so the semaphore is given even after a full queue or a
  // skipped entry. With the always-loaned bit set, no signal is given here.
  if ((me->_property.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) == 0) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_SIGNALLING_sX,
                REDAWorker_getLogName(worker), sr->_port);
    if (!QEXOsapiSharedMemorySemMutex_give(&sr->_portSemaphore, &status, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE)) {
      logError(METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
      result = 0;
    }
  }
  // Comes last because the queue and the semaphore handle used above belong to the attachment that
  // the count protects.
  if (!lowerCount()) {
    result = 0;
  }
  return result;
}
