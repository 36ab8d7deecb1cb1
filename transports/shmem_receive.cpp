// The shared-memory transport's receive side: receive resources (a port's segment, mutex and
// semaphore), the take-over of a dead receiver's segment, receive with the skipping of entries
// that writers left unfinished, the return of lent messages and unblocking.
#include <new>

#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "transports/shmem_internal.h"
#include "transports/transport_log.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_SHMEM;
constexpr size_t OS_PREFIX = sizeof(QEXOsapiSharedMemorySegmentHeader);

void logError(const char *method, const QEXLogMessage *message) {
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, message);
}

void raiseEpoch(ZOVA_Transport_Shmem_SegmentHeader *header) {
  std::atomic_ref<uint32_t>(header->epoch).fetch_add(1, std::memory_order_acq_rel);
}

// Milliseconds from start to now on the clock; 0 when the start is unset or lies ahead.
uint64_t elapsedMilliseconds(QEXClock *clock, const QEXNtpTime &start) {
  QEXNtpTime now{};
  if (start.sec == QEX_NTP_TIME_SEC_MAX || !clock->getTime(clock, &now) || QEXNtpTime_compare(now, start) < 0) {
    return 0;
  }
  return QEXNtpTime_toMilliseconds(QEXNtpTime_subtract(now, start));
}

}  // namespace

// The user bytes of a mapped segment and the check that its header describes a queue inside them.
// Shared with the send side.
bool ZOVA_Transport_Shmem_segmentLayoutIsSound(const QEXOsapiSharedMemorySegment *segment, const char *method,
                                               uint32_t *userSize_out, uint32_t *queueOffset_out) {
  if (segment->mappedSize < OS_PREFIX + sizeof(ZOVA_Transport_Shmem_SegmentHeader)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_SHMEM_INVALID_LAYOUT_ddd,
                0, 0, static_cast<int>(segment->mappedSize));
    return false;
  }
  uint32_t userSize = static_cast<uint32_t>(segment->mappedSize - OS_PREFIX);
  auto *header = static_cast<ZOVA_Transport_Shmem_SegmentHeader *>(segment->address);
  // Each word is read once: another process may change it at any time.
  uint32_t queueOffset = std::atomic_ref<uint32_t>(header->queueOffset).load(std::memory_order_relaxed);
  uint32_t segmentSize = std::atomic_ref<uint32_t>(header->segmentSize).load(std::memory_order_relaxed);
  if (queueOffset < sizeof(ZOVA_Transport_Shmem_SegmentHeader) || queueOffset % 4 != 0 || queueOffset >= userSize ||
      segmentSize > userSize || segmentSize < queueOffset) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_SHMEM_INVALID_LAYOUT_ddd,
                static_cast<int>(segmentSize), static_cast<int>(queueOffset), static_cast<int>(userSize));
    return false;
  }
  *userSize_out = userSize;
  *queueOffset_out = queueOffset;
  return true;
}

int ZOVA_Transport_Shmem_cleanQueueOnAttach(ZOVA_Transport_Shmem *, REDAConcurrentQueue *queue) {
  // Every round discards what is complete and completes one entry of a dead writer, so the queue's
  // entry count bounds the rounds.
  int64_t rounds = static_cast<int64_t>(queue->_desc._messageCountMax) + 2;
  for (int64_t i = 0; i < rounds; ++i) {
    REDAConcurrentQueue_flushReadEA(queue, 0);
    REDAConcurrentQueueInfo info;
    if (!REDAConcurrentQueue_getInfoEA(queue, &info)) {
      return 0;
    }
    if (!info.readBeingWritten || QEXOsapiProcess_isAlive(ZOVA_Transport_Shmem_ownerProcessId(info.readOwner))) {
      return 1;
    }
    REDAConcurrentQueue_finishWriteOfOwnerEA(queue, info.readIndex, info.readSize, info.readOwner);
  }
  return 1;
}

int ZOVA_Transport_Shmem_skipStuckMessage(ZOVA_Transport_Shmem *, REDAConcurrentQueue *queue,
                                          const REDAConcurrentQueueInfo *info) {
  // The writer may mark the entry for its copy (or complete it) at this very moment: only one of
  // the two wins the owner word. When the writer did, the entry stays its own, and its message is
  // read as any other once complete.
  if (!REDAConcurrentQueue_finishWriteOfOwnerEA(queue, info->readIndex, info->readSize, info->readOwner)) {
    return 1;
  }
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, "ZOVA_Transport_Shmem_skipStuckMessage",
              &ZOVA_TransportLog_SHMEM_SKIPPED_ENTRY_dd, info->readSize,
              static_cast<int>(ZOVA_Transport_Shmem_ownerProcessId(info->readOwner)));
  int32_t handle = -1;
  char *data = nullptr;
  if (REDAConcurrentQueue_startReadEA(queue, &handle, &data, 0) > 0) {
    REDAConcurrentQueue_finishReadEA(queue, handle);
  }
  return 1;
}

bool ZOVA_Transport_Shmem_takeOverSegment(ZOVA_Transport_Shmem *me, ZOVA_Transport_Shmem_RecvResource *rr,
                                          uint32_t neededSize, const char *method) {
  uint32_t userSize = 0;
  uint32_t queueOffset = 0;
  if (!ZOVA_Transport_Shmem_segmentLayoutIsSound(&rr->_segment, method, &userSize, &queueOffset)) {
    return false;
  }
  auto *header = static_cast<ZOVA_Transport_Shmem_SegmentHeader *>(rr->_segment.address);
  if (!ZOVA_Transport_Shmem_is_segment_compatible(header, neededSize, me->_segmentVersion)) {
    return false;
  }
  if (!REDAConcurrentQueue_attach(&rr->_queue, static_cast<char *>(rr->_segment.address) + queueOffset,
                                  static_cast<int32_t>(userSize - queueOffset))) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_SHMEM_INIT_FAILURE_s,
                "unable to attach");
    return false;
  }
  const ZOVA_Transport_Shmem_Property &p = me->_property;
  int64_t queueMemory = ZOVA_Transport_Shmem_getSegmentSize(&p) - ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET;
  if (rr->_queue._desc._messageSizeMax < p.parent.message_size_max &&
      rr->_queue._desc._messageCountMax < p.received_message_count_max &&
      rr->_queue._desc._maxBytesForData < queueMemory) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method,
                &ZOVA_TransportLog_SHMEM_INCOMPATIBLE_MESSAGE_SIZE_dd, rr->_queue._desc._messageSizeMax,
                p.parent.message_size_max);
    return false;
  }
  return ZOVA_Transport_Shmem_cleanQueueOnAttach(me, &rr->_queue) != 0;
}

int ZOVA_Transport_Shmem_create_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                  ZOVA_Transport_RecvResource_t *recvresource_out,
                                                  ZOVA_Transport_Port_t *dest_port_inout,
                                                  const ZOVA_Transport_Address *multicast_address_in,
                                                  ZOVA_Transport_Priority) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_create_recvresource_rrEA";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      self == ((void *)0) || recvresource_out == ((void *)0), return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, dest_port_inout == ((void *)0), return 0);
  *recvresource_out = nullptr;
  if (multicast_address_in != nullptr) {
    return 0;  // no multicast over shared memory
  }
  auto *me = reinterpret_cast<ZOVA_Transport_Shmem *>(self);
  const ZOVA_Transport_Shmem_Property *p = &me->_property;
  ZOVA_Transport_Shmem_RecvResource *rr = nullptr;
  if (QEXOsapiHeap_allocateStructure(&rr, "struct ZOVA_Transport_Shmem_RecvResource") == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(ZOVA_Transport_Shmem_RecvResource)));
    return 0;
  }
  new (&rr->_unblocked) std::atomic<int32_t>(0);
  uint32_t port = *dest_port_inout != 0 ? *dest_port_inout : me->_lastChosenPort.fetch_add(1) + 1;

  // The port mutex holds the port's writers off until the segment, its queue and the semaphore
  // are ready.
  int32_t status = 0;
  int32_t mutexKey = ZOVA_Transport_Shmem_getMutexKey(p, port);
  if (!QEXOsapiSharedMemorySemMutex_createOrAttach(&rr->_portMutex, &status, mutexKey, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx,
                "mutex", static_cast<unsigned>(mutexKey));
    QEXOsapiHeap_freeStructure(rr);
    return 0;
  }
  bool mutexCreated = status == QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED;
  bool mutexTaken = false;
  bool segmentOpen = false;
  bool deleteSegment = false;  // on failure: delete (a segment made or emptied here) or only detach
  bool reportFailure = false;  // on failure: log "recvResource"
  ZOVA_Transport_Shmem_SegmentHeader *header = nullptr;
  auto fail = [&]() {
    if (segmentOpen) {
      if (deleteSegment) {
        QEXOsapiSharedMemorySegment_delete(&rr->_segment);
      } else {
        QEXOsapiSharedMemorySegment_detach(&rr->_segment);
      }
    }
    if (reportFailure) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                  &ZOVA_TransportLog_SHMEM_PORT_INIT_FAILURE_sx, "recvResource", port);
    }
    if (mutexTaken && !QEXOsapiSharedMemorySemMutex_give(&rr->_portMutex, nullptr, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
      logError(METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    }
    if (mutexCreated) {
      QEXOsapiSharedMemorySemMutex_delete(&rr->_portMutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
    } else {
      QEXOsapiSharedMemorySemMutex_detach(&rr->_portMutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
    }
    QEXOsapiHeap_freeStructure(rr);
    return 0;
  };
  if (!QEXOsapiSharedMemorySemMutex_take(&rr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    logError(METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return fail();
  }
  mutexTaken = true;

  int64_t userSize = ZOVA_Transport_Shmem_getSegmentSize(p);  // below INT32_MAX: the property check saw to it
  int32_t segmentKey = ZOVA_Transport_Shmem_getSegmentKey(p, port);
  if (!QEXOsapiSharedMemorySegment_createOrAttach(&rr->_segment, &status, segmentKey, static_cast<uint32_t>(userSize),
                                                  QEXOsapiProcess_getId())) {
    if (status == QEX_OSAPI_SHARED_MEMORY_STATUS_ALREADY_EXISTS) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &ZOVA_TransportLog_PORT_IN_USE_X,
                  port);
    } else {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                  &ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx, "segment", static_cast<unsigned>(segmentKey));
      me->_invalid.store(1, std::memory_order_release);
    }
    return fail();
  }
  segmentOpen = true;
  bool segmentCreated = status == QEX_OSAPI_SHARED_MEMORY_STATUS_CREATED;
  deleteSegment = true;
  if (p->CORE_6518_unit_test_disable_shmem != 0) {
    me->_invalid.store(1, std::memory_order_release);
    return fail();
  }
  reportFailure = true;
  if (rr->_segment.address == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_SHMEM_INIT_FAILURE_s,
                "segment address");
    return fail();
  }
  header = static_cast<ZOVA_Transport_Shmem_SegmentHeader *>(rr->_segment.address);
  if (segmentCreated) {
    header->magic = ZOVA_TRANSPORT_SHMEM_SEGMENT_MAGIC;
    header->majorVersion = me->_segmentVersion;
    header->minorVersion = ZOVA_TRANSPORT_SHMEM_MINOR_VERSION;
    header->queueOffset = ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET;
    std::atomic_ref<uint32_t>(header->epoch).store(0, std::memory_order_release);
    header->segmentSize = static_cast<uint32_t>(userSize);
    int32_t count = me->_segmentVersion == ZOVA_TRANSPORT_SHMEM_LEGACY_MAJOR_VERSION ? -p->received_message_count_max
                                                                                    : p->received_message_count_max;
    if (!REDAConcurrentQueue_create(&rr->_queue, count, p->parent.message_size_max,
                                    static_cast<char *>(rr->_segment.address) + ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET,
                                    static_cast<int32_t>(userSize - ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET))) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                  &ZOVA_TransportLog_SHMEM_PORT_INIT_FAILURE_sx, "concurrent queue init", port);
      return fail();
    }
  } else if (!ZOVA_Transport_Shmem_takeOverSegment(me, rr, static_cast<uint32_t>(userSize), METHOD)) {
    // The writers of the segment see it given up; it stays for its owner to remove.
    if (rr->_segment.mappedSize >= OS_PREFIX + sizeof(ZOVA_Transport_Shmem_SegmentHeader)) {
      raiseEpoch(header);
    }
    deleteSegment = false;
    reportFailure = false;
    return fail();
  }

  int32_t semaphoreKey = ZOVA_Transport_Shmem_getSemaphoreKey(p, port);
  if (!QEXOsapiSharedMemorySemMutex_createOrAttach(&rr->_portSemaphore, &status, semaphoreKey,
                                                   QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx,
                "semaphore", static_cast<unsigned>(semaphoreKey));
    return fail();
  }
  if (*dest_port_inout == 0) {
    *dest_port_inout = port;
  }
  if (!QEXOsapiSharedMemorySemMutex_give(&rr->_portMutex, &status, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    logError(METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    mutexTaken = false;
    QEXOsapiSharedMemorySemMutex_delete(&rr->_portSemaphore, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
    return fail();
  }
  rr->_port = port;
  rr->_header = header;
  *recvresource_out = rr;
  return 1;
}

void ZOVA_Transport_Shmem_destroy_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                    const ZOVA_Transport_RecvResource_t *recvresource_in) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_destroy_recvresource_rrEA",
                      self == ((void *)0) || recvresource_in == ((void *)0) || *recvresource_in == ((void *)0),
                      return);
  auto *rr = static_cast<ZOVA_Transport_Shmem_RecvResource *>(*recvresource_in);
  // Under the port mutex, so that a writer attaching meanwhile either finds the segment before its
  // epoch is raised (and sees the change at its next send) or does not find it: a writer that
  // attached in between would keep writing to a segment nobody reads.
  bool locked = QEXOsapiSharedMemorySemMutex_take(&rr->_portMutex, nullptr, QEX_OSAPI_SHARED_MEMORY_MUTEX) != 0;
  if (!locked) {
    logError("ZOVA_Transport_Shmem_destroy_recvresource_rrEA", &QEX_LOG_MUTEX_TAKE_FAILURE);
  }
  if (rr->_header != nullptr) {
    raiseEpoch(rr->_header);  // writers that still map the segment detach at their next send
    rr->_header = nullptr;
  }
  QEXOsapiSharedMemorySegment_delete(&rr->_segment);
  if (locked && !QEXOsapiSharedMemorySemMutex_give(&rr->_portMutex, nullptr, QEX_OSAPI_SHARED_MEMORY_MUTEX)) {
    logError("ZOVA_Transport_Shmem_destroy_recvresource_rrEA", &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  QEXOsapiSharedMemorySemMutex_delete(&rr->_portSemaphore, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE);
  QEXOsapiSharedMemorySemMutex_delete(&rr->_portMutex, QEX_OSAPI_SHARED_MEMORY_MUTEX);
  QEXOsapiHeap_freeStructure(rr);
}

int ZOVA_Transport_Shmem_share_recvresource_srEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                 ZOVA_Transport_Port_t recv_port_in,
                                                 const ZOVA_Transport_Address *multicast_address_in,
                                                 ZOVA_Transport_Priority) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_share_recvresource_srEA",
                      self == ((void *)0) || recvresource_in == ((void *)0) || *recvresource_in == ((void *)0),
                      return 0);
  const auto *rr = static_cast<const ZOVA_Transport_Shmem_RecvResource *>(*recvresource_in);
  return multicast_address_in == nullptr && recv_port_in == rr->_port ? 1 : 0;
}

int ZOVA_Transport_Shmem_unshare_recvresource_rrEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *,
                                                   ZOVA_Transport_Port_t, const ZOVA_Transport_Address *,
                                                   ZOVA_Transport_Priority) {
  return 1;
}

int ZOVA_Transport_Shmem_receive_rEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                     const ZOVA_Transport_Buffer *, const ZOVA_Transport_RecvResource_t *recvresource_in,
                                     REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_receive_rEA";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      self == ((void *)0) || message_out == ((void *)0) || recvresource_in == ((void *)0) ||
                          *recvresource_in == ((void *)0),
                      return 0);
  auto *me = reinterpret_cast<ZOVA_Transport_Shmem *>(self);
  auto *rr = static_cast<ZOVA_Transport_Shmem_RecvResource *>(*recvresource_in);
  REDAConcurrentQueue *q = &rr->_queue;
  message_out->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  message_out->buffer.length = 0;
  message_out->buffer.pointer = nullptr;
  bool neverBlocks = (me->_property.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) != 0;

  // From the second wake-up that finds nothing readable on, the oldest entry is watched: when it
  // stays half-written by a writer that is gone, or longer than a living writer may take, it is
  // skipped so that the messages behind it flow again.
  REDAConcurrentQueueInfo previous{};
  REDAConcurrentQueueInfo current{};
  QEXNtpTime start{QEX_NTP_TIME_SEC_MAX, 0};
  for (int attempt = 0;; ++attempt) {
    int32_t handle = -1;
    char *data = nullptr;
    int32_t size = REDAConcurrentQueue_startReadEA(q, &handle, &data, 0);
    if (size > 0) {
      message_out->buffer.length = size;
      message_out->buffer.pointer = data;
      message_out->loaned_buffer_param = handle;
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_RECEIVED_sd,
                  REDAWorker_getLogName(worker), size);
      return 1;
    }
    if (attempt == 2) {
      REDAConcurrentQueue_getInfoEA(q, &previous);
      if (me->_clock == nullptr || !me->_clock->getTime(me->_clock, &start)) {
        start = {QEX_NTP_TIME_SEC_MAX, 0};
      }
    } else if (attempt > 2) {
      REDAConcurrentQueue_getInfoEA(q, &current);
      if (!REDAConcurrentQueue_isWriterStalled(q, &previous, &current)) {
        attempt = 0;  // progress since the snapshot: look again at once
        continue;
      }
      bool writerGone = !QEXOsapiProcess_isAlive(ZOVA_Transport_Shmem_ownerProcessId(current.readOwner));
      // A living writer that has begun its copy is waited for however long it takes: skipping its
      // entry would hand its room on while its bytes still go there.
      bool writerTooSlow = !ZOVA_Transport_Shmem_ownerIsCopying(current.readOwner) && me->_clock != nullptr &&
                           start.sec != QEX_NTP_TIME_SEC_MAX &&
                           elapsedMilliseconds(me->_clock, start) > me->_property.maxAllowedWriterDurationMillisec;
      if (writerGone || writerTooSlow) {
        ZOVA_Transport_Shmem_skipStuckMessage(me, q, &current);
        continue;
      }
    }
    if (rr->_unblocked.load(std::memory_order_acquire) != 0 || neverBlocks) {
      return 1;
    }
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_BLOCKING_ON_sX,
                REDAWorker_getLogName(worker), rr->_port);
    // Only a post wakes a receive that waits on an empty queue. An oldest entry that a writer has
    // reserved and not completed holds back the messages behind it, whose writers posted once,
    // and its own writer may be gone or take longer than allowed: while there is one, the
    // receive comes back every slice to watch it, so that it is skipped in time without further
    // posts.
    REDAConcurrentQueueInfo head{};
    const bool watching = REDAConcurrentQueue_getInfoEA(q, &head) && head.readBeingWritten;
    const QEXNtpTime slice = {0, QEXNtpTime_fractionFromMilliseconds(ZOVA_TRANSPORT_SHMEM_STALLED_WRITER_SLICE_MS)};
    int32_t status = 0;
    if (!QEXOsapiSharedMemorySemMutex_takeWithTimeout(&rr->_portSemaphore, &status,
                                                      QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE,
                                                      watching ? &slice : nullptr) &&
        status != QEX_OSAPI_SHARED_MEMORY_STATUS_TIMEOUT) {
      logError(METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
      return 0;
    }
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_WOKE_UP_s,
                REDAWorker_getLogName(worker));
  }
}

void ZOVA_Transport_Shmem_return_loaned_buffer_rEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                   ZOVA_Transport_Message *message_in, REDAWorker *) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_return_loaned_buffer_rEA",
                      self == ((void *)0) || recvresource_in == ((void *)0) || *recvresource_in == ((void *)0) ||
                          message_in == ((void *)0),
                      return);
  auto *rr = static_cast<ZOVA_Transport_Shmem_RecvResource *>(*recvresource_in);
  if (message_in->loaned_buffer_param != ZOVA_TRANSPORT_MESSAGE_NOT_LOANED) {
    REDAConcurrentQueue_finishReadEA(&rr->_queue, message_in->loaned_buffer_param);
    message_in->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  }
}

int ZOVA_Transport_Shmem_unblock_receive_rrEA(ZOVA_Transport_Plugin *self,
                                              const ZOVA_Transport_RecvResource_t *recvresource_in,
                                              REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_unblock_receive_rrEA";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      self == ((void *)0) || recvresource_in == ((void *)0) || *recvresource_in == ((void *)0),
                      return 0);
  auto *rr = static_cast<ZOVA_Transport_Shmem_RecvResource *>(*recvresource_in);
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &ZOVA_TransportLog_SIGNALLING_sX,
              REDAWorker_getLogName(worker), rr->_port);
  rr->_unblocked.store(1, std::memory_order_release);
  if (!QEXOsapiSharedMemorySemMutex_give(&rr->_portSemaphore, nullptr, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE)) {
    logError(METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}
