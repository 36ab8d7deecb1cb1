// The shared-memory transport: messages between processes of one host.
//
// Every receive port p is three named objects whose keys derive from p: a segment that holds a
// 20-byte header and a concurrent message queue, a mutex that the port's writers hold while they
// reserve room in the queue, and a binary semaphore on which the port's receive thread sleeps. A
// sender attaches to the destination port's objects, reserves an entry under the port mutex,
// copies the message in without any lock and signals the semaphore; the receiver lends each
// message straight out of the segment until the receive thread gives it back.
//
// The objects are readable and writable by their creating user only. Everything the segment holds
// is written by other processes, so its header is checked against the mapping before use and the
// queue checks every index, offset and size it reads.
//
// Receivers and writers survive each other: a receiver that destroys its resource raises the
// segment's epoch, which makes writers detach and attach again; a new receiver on the port of a
// dead one takes its segment over and discards what it holds; an entry that a writer reserved and
// never completed is skipped by the receiver when the writer died, or when it stalls longer than
// allowed before it begins to copy its message in (a living writer's copy is waited for).
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/concurrent_queue.h"
#include "platform/shared_memory.h"
#include "transports/ip_interface.h"
#include "transports/plugin.h"
#include "korvane/transports/shmem.h"

struct QEXClock;
struct QEXOsapiSemaphore;

// The segment header's magic word and versions.
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_SEGMENT_MAGIC = 0xDA4F5641u;
constexpr uint16_t ZOVA_TRANSPORT_SHMEM_MAJOR_VERSION = 2;
constexpr uint16_t ZOVA_TRANSPORT_SHMEM_LEGACY_MAJOR_VERSION = 1;
constexpr uint16_t ZOVA_TRANSPORT_SHMEM_MINOR_VERSION = 0;
// The top bit of snifferPort asks for the legacy segment version; it is not part of the port.
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_LEGACY_VERSION_BIT = 0x80000000u;
// Log level bit that, together with the shared-memory submodule bit, turns the traffic copy on.
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_SNIFFER_LEVEL_BIT = 0x40;
// While the oldest entry of a port's queue is one that a writer has reserved and not completed, the
// receive wakes this often to watch it; otherwise only a post wakes it.
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_STALLED_WRITER_SLICE_MS = 100;

// The owner word of a queue entry that a send reserves. Its low 22 bits are the writing process's
// id (Linux keeps process ids below 2^22), so that the receiver can tell a writer that is gone; the
// 9 bits above them a generation that every send draws anew, so that two threads of one process,
// or one thread's successive entries, never leave the same value in a slot; and the top bit is set
// by the writer, through a compare-exchange of the value its reservation left, before it copies
// its message in. The receiver skips only an entry that still holds its reservation's value: an
// entry whose writer is copying waits for it while that process lives, since the bytes of a
// writer that went on copying would land in the room of whatever message comes next.
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_OWNER_PROCESS_MASK = 0x003FFFFFu;
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_OWNER_GENERATION_SHIFT = 22;
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_OWNER_GENERATION_MASK = 0x1FFu;
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_OWNER_COPYING_BIT = 0x80000000u;

// The owner word of a reservation by the process with the generation (its low 9 bits).
int32_t ZOVA_Transport_Shmem_reservationOwner(int32_t processId, uint32_t generation);
// The same owner word with the writer's copy begun.
int32_t ZOVA_Transport_Shmem_copyingOwner(int32_t reservationOwner);
// The writing process of an owner word, and whether its writer has begun to copy.
uint32_t ZOVA_Transport_Shmem_ownerProcessId(int32_t owner);
bool ZOVA_Transport_Shmem_ownerIsCopying(int32_t owner);

// The header at the start of a segment's user area, in host byte order.
struct ZOVA_Transport_Shmem_SegmentHeader {
  uint32_t magic;
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint32_t queueOffset;  // from the start of this header
  uint32_t epoch;        // raised when a receiver leaves the segment; read without a lock
  uint32_t segmentSize;  // header + queue memory
};
static_assert(sizeof(ZOVA_Transport_Shmem_SegmentHeader) == 20);
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
constexpr uint32_t ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET = sizeof(ZOVA_Transport_Shmem_SegmentHeader);

// The filter of the traffic copy's UDPv4 transport: loopback interfaces only, with multicast.
struct ZOVA_Transport_Shmem_SnifferInterfaceFilter {
  ZOVA_Transport_UDP_InterfaceFilter parent;
  int32_t disabled;  // stays 0
};

struct ZOVA_Transport_Shmem {
  ZOVA_Transport_Plugin parent;
  ZOVA_Transport_Shmem_Property _property;
  QEXClock *_givenClock;
  QEXClock *_clock;
  QEXOsapiSemaphore *_sendMutex;  // guards the attachment state and send counts of send resources
  std::atomic<uint32_t> _lastChosenPort;
  ZOVA_Transport_Shmem_SnifferInterfaceFilter _snifferFilter;
  ZOVA_Transport_Plugin *_snifferTransport;
  ZOVA_Transport_SendResource_t _snifferSendResource;
  uint16_t _segmentVersion;
  std::atomic<int32_t> _invalid;
  int32_t _clockIsMonotonic;  // which delete a clock made here needs
  int32_t _processId;         // this process, the writer of the entries its sends reserve; read once at creation
};

struct ZOVA_Transport_Shmem_RecvResource {
  uint32_t _port;
  QEXOsapiSharedMemorySemMutex _portMutex;
  QEXOsapiSharedMemorySemMutex _portSemaphore;
  QEXOsapiSharedMemorySegment _segment;
  ZOVA_Transport_Shmem_SegmentHeader *_header;
  REDAConcurrentQueue _queue;
  std::atomic<int32_t> _unblocked;
};

// The attachment fields are read and written under the transport's send mutex only.
struct ZOVA_Transport_Shmem_SendResource {
  uint32_t _port;  // the destination port, set at creation
  QEXOsapiSharedMemorySemMutex _portMutex;
  QEXOsapiSharedMemorySemMutex _portSemaphore;
  QEXOsapiSharedMemorySegment _segment;
  ZOVA_Transport_Shmem_SegmentHeader *_header;
  REDAConcurrentQueue _queue;
  uint32_t _epoch;
  int32_t _attached;
  int32_t _sendCount;
};

// Shared-memory messages (transport module).
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_INCOMPATIBLE_PROTOCOL_dddd;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_INCOMPATIBLE_SIZE_dd;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_INCOMPATIBLE_MESSAGE_SIZE_dd;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_INVALID_LAYOUT_ddd;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_INIT_FAILURE_s;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_PORT_INIT_FAILURE_sx;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_QUEUE_FULL_xdd;
extern const QEXLogMessage ZOVA_TransportLog_RECEIVED_sd;
extern const QEXLogMessage ZOVA_TransportLog_SHMEM_SKIPPED_ENTRY_dd;

// Creation and the transport's own operations.
ZOVA_Transport_Plugin *ZOVA_Transport_Shmem_newI(const ZOVA_Transport_Shmem_Property *property, QEXClock *clock);
int ZOVA_Transport_Shmem_is_valid(ZOVA_Transport_Plugin *self);
int ZOVA_Transport_Shmem_Property_verify(const ZOVA_Transport_Shmem_Property *property);
// The header must carry the magic word and the version, and describe at least neededSize bytes
// (0: any size).
int ZOVA_Transport_Shmem_is_segment_compatible(const ZOVA_Transport_Shmem_SegmentHeader *header, uint32_t neededSize,
                                               uint16_t version);
int ZOVA_Transport_Shmem_attach_writer(ZOVA_Transport_Shmem *self, ZOVA_Transport_Shmem_SendResource *sr,
                                       uint32_t port);
int ZOVA_Transport_Shmem_decrease_send_resource_send_count(ZOVA_Transport_Shmem *me,
                                                           ZOVA_Transport_Shmem_SendResource *sr);
int ZOVA_Transport_Shmem_cleanQueueOnAttach(ZOVA_Transport_Shmem *self, REDAConcurrentQueue *queue);
int ZOVA_Transport_Shmem_skipStuckMessage(ZOVA_Transport_Shmem *self, REDAConcurrentQueue *queue,
                                          const REDAConcurrentQueueInfo *info);
int ZOVA_Transport_Shmem_snifferInterfaceFilter(ZOVA_Transport_UDP_InterfaceFilter *filter,
                                                ZOVA_Transport_Plugin *plugin, int *multicast_enabled_out,
                                                const ZOVA_Transport_IP_Interface_t *interface,
                                                const char *interface_name);

// The keys of a port's objects.
int32_t ZOVA_Transport_Shmem_getSegmentKey(const ZOVA_Transport_Shmem_Property *property, uint32_t port);
int32_t ZOVA_Transport_Shmem_getSemaphoreKey(const ZOVA_Transport_Shmem_Property *property, uint32_t port);
int32_t ZOVA_Transport_Shmem_getMutexKey(const ZOVA_Transport_Shmem_Property *property, uint32_t port);
// The bytes of a port's segment user area: the header and the queue memory.
int64_t ZOVA_Transport_Shmem_getSegmentSize(const ZOVA_Transport_Shmem_Property *property);

// The plug-in slots.
int ZOVA_Transport_Shmem_send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *sendresource_in,
                              const ZOVA_Transport_Address *dest_address_in, ZOVA_Transport_Port_t dest_port_in,
                              ZOVA_Transport_Priority transport_priority_in, const ZOVA_Transport_Buffer buffer_in[],
                              int buffer_count_in, REDAWorker *worker);
int ZOVA_Transport_Shmem_receive_rEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                     const ZOVA_Transport_Buffer *buffer_in,
                                     const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker);
void ZOVA_Transport_Shmem_return_loaned_buffer_rEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                   ZOVA_Transport_Message *message_in, REDAWorker *worker);
int ZOVA_Transport_Shmem_unblock_receive_rrEA(ZOVA_Transport_Plugin *self,
                                              const ZOVA_Transport_RecvResource_t *recvresource_in,
                                              REDAWorker *worker);
int ZOVA_Transport_Shmem_create_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                  ZOVA_Transport_RecvResource_t *recvresource_out,
                                                  ZOVA_Transport_Port_t *dest_port_inout,
                                                  const ZOVA_Transport_Address *multicast_address_in,
                                                  ZOVA_Transport_Priority transport_priority_in);
void ZOVA_Transport_Shmem_destroy_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                    const ZOVA_Transport_RecvResource_t *recvresource_in);
int ZOVA_Transport_Shmem_share_recvresource_srEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                 ZOVA_Transport_Port_t recv_port_in,
                                                 const ZOVA_Transport_Address *multicast_address_in,
                                                 ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Shmem_unshare_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                   ZOVA_Transport_Port_t recv_port_in,
                                                   const ZOVA_Transport_Address *multicast_address_in,
                                                   ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Shmem_create_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                  ZOVA_Transport_SendResource_t *sendresource_out,
                                                  const ZOVA_Transport_Address *dest_address_in,
                                                  ZOVA_Transport_Port_t dest_port_in,
                                                  ZOVA_Transport_Priority transport_priority_in);
void ZOVA_Transport_Shmem_destroy_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                    const ZOVA_Transport_SendResource_t *sendresource_in);
int ZOVA_Transport_Shmem_share_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_SendResource_t *sendresource_in,
                                                 const ZOVA_Transport_Address *dest_address_in,
                                                 ZOVA_Transport_Port_t dest_port_in,
                                                 ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Shmem_unshare_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_SendResource_t *sendresource_in,
                                                   const ZOVA_Transport_Address *dest_address_in,
                                                   ZOVA_Transport_Port_t dest_port_in,
                                                   ZOVA_Transport_Priority transport_priority_in);
const char *ZOVA_Transport_Shmem_get_class_name_cEA(ZOVA_Transport_Plugin *self);
int ZOVA_Transport_Shmem_string_to_address_cEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Address *address_out,
                                               const char *address_in);
int ZOVA_Transport_Shmem_get_receive_interfaces_cEA(ZOVA_Transport_Plugin *self,
                                                    int *found_more_than_provided_for_out,
                                                    int *interface_reported_count_out,
                                                    ZOVA_Transport_Interface interface_array_inout[],
                                                    int interface_array_size_in);
int ZOVA_Transport_Shmem_register_listener_cEA(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Listener *listener_in);
void ZOVA_Transport_Shmem_delete(ZOVA_Transport_Plugin *self, void *reserved);
