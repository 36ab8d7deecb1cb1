// The shared-memory transport object: its property, creation and deletion, the segment check, the
// keys of a port, the traffic copy's interface filter and the small plug-in operations; and the
// helpers that the intra-process transport shares.
#include "transports/shmem.h"

#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/semaphore.h"
#include "transports/shmem_internal.h"
#include "transports/transport_log.h"
#include "transports/udp.h"

namespace {

// Besides labelling the log calls, this value is tested as a bit of the module's submodule mask in
// snifferLoggingOn, so switching the submodule off also stops the traffic copy.
constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_SHMEM;
constexpr uint32_t M = QEXLog_MODULE_TRANSPORT;

}  // namespace

// The letters at the end of each message name give its arguments in order, d for %d, x for %x and
// s for %s. A call that emits one must pass matching arguments, and each message here needs its
// own number in the id.
const QEXLogMessage ZOVA_TransportLog_SHMEM_INCOMPATIBLE_PROTOCOL_dddd = {
    QEXLog_makeId(M, 7, 0x001),
    "incompatible shared memory protocol detected.\n   Current version %d.%d not compatible with %d.%d.\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_INCOMPATIBLE_SIZE_dd = {
    QEXLog_makeId(M, 7, 0x002), "incompatible shared memory segment found.\n   Found segment of size %d.  Needed %d.\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_INCOMPATIBLE_MESSAGE_SIZE_dd = {
    QEXLog_makeId(M, 7, 0x003),
    "incompatible shared memory segment found.\n   Found segment with max message size %d.  Needed %d.\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_INVALID_LAYOUT_ddd = {
    QEXLog_makeId(M, 7, 0x004),
    "invalid shared memory segment: %d bytes with the queue at offset %d, %d bytes mapped\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_RESOURCE_FAILURE_sx = {
    QEXLog_makeId(M, 7, 0x005), "failed to initialize shared memory resource %s for key 0x%x\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_INIT_FAILURE_s = {QEXLog_makeId(M, 7, 0x006), "failed to initialize %s\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_PORT_INIT_FAILURE_sx = {QEXLog_makeId(M, 7, 0x007),
                                                                   "failed to initialize %s for port 0x%x\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_QUEUE_FULL_xdd = {
    QEXLog_makeId(M, 7, 0x008),
    "failed to add data. shmem queue for port 0x%x is full (received_message_count_max=%d, receive_buffer_size=%d). "
    "Try to increase queue resource limits.\n"};
const QEXLogMessage ZOVA_TransportLog_RECEIVED_sd = {QEXLog_makeId(M, 7, 0x009), "%s received %d bytes\n"};
const QEXLogMessage ZOVA_TransportLog_SHMEM_SKIPPED_ENTRY_dd = {
    QEXLog_makeId(M, 7, 0x00A), "skipped a message of %d bytes left unfinished by writer process %d\n"};

// Stands in when ZOVA_Transport_Shmem_newI gets no property. Its interface lists are null with
// length 0, so copying it allocates no list.
const ZOVA_Transport_Shmem_Property ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT = {
    {ZOVA_TRANSPORT_CLASSID_SHMEM, 0, 0x2, 1024, 65536, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0},
    64,
    1048576,
    0x400000,
    1,
    0x800000,
    1,
    0xb00000,
    1,
    {},  // no traffic copy unless an address is configured
    7399,
    1000,
    0};

// --- Helpers shared with the intra-process transport ---

int ZOVA_Transport_QueueProperty_verify(const ZOVA_Transport_Property *common, bool classIdAllowed,
                                        int32_t receivedMessageCountMax, int32_t receiveBufferSize, uint32_t submodule,
                                        const char *method) {
  // Starts from the common check and lets each broken rule only lower the result, so one call logs
  // all violations instead of stopping at the first.
  int ok = ZOVA_Transport_Property_verify(common);
  auto rule = [&](bool broken, const char *text) {
    if (broken) {
      QEXLog_emit(ZOVA_TransportLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, text);
      ok = 0;
    }
  };
  rule(!classIdAllowed, "classid is incorrect");
  rule(common->address_bit_count != 0, "address_bit_count is incorrect");
  rule(receivedMessageCountMax < 1, "received_message_count_max < 1");
  // A single message of the largest size must fit into the buffer: with message_size_max 65536, a
  // buffer of 65536 passes and one of 65535 fails.
  rule(receiveBufferSize < common->message_size_max, "receive_buffer_size < message_size_max");
  // The queue's memory, with the segment header in front of it, must be addressable by the queue's
  // 32-bit offsets.
  if (receivedMessageCountMax >= 1 && receiveBufferSize >= 0 && common->message_size_max > 0) {
    // The sum is made in 64 bits because the buffer size alone may be close to the 32-bit limit,
    // where adding overhead and header would overflow. The guard above keeps nonsensical sizes
    // away from the overhead calculation. The same three parts make up
    // ZOVA_Transport_Shmem_getSegmentSize, so a change to one belongs in the other.
    int64_t memory = static_cast<int64_t>(
                         REDAConcurrentQueue_getOverhead(common->message_size_max, receivedMessageCountMax)) +
                     receiveBufferSize + ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET;
    rule(memory >= INT32_MAX, "queue memory size exceeds 2147483647 bytes");
  }
  return ok;
}

bool ZOVA_Transport_Queue_totalLength(const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in,
                                      int32_t *total_out) {
  // Adds up a message before room is reserved for it. Lengths 100, 0 and 28 give 128, while
  // 2147483647 followed by 1 is refused, since the 64-bit total passes the limit without wrapping.
  // A null pointer is accepted only with length 0, and *total_out is written only on success.
  int64_t total = 0;
  for (int i = 0; i < buffer_count_in; ++i) {
    if (buffer_in[i].length < 0 || (buffer_in[i].length > 0 && buffer_in[i].pointer == nullptr)) {
      return false;
    }
    total += buffer_in[i].length;
    if (total > INT32_MAX) {
      return false;
    }
  }
  if (total == 0) {
    return false;  // a message of no bytes carries nothing and has no place in a queue
  }
  *total_out = static_cast<int32_t>(total);
  return true;
}

void ZOVA_Transport_Queue_copyBuffers(char *destination, const ZOVA_Transport_Buffer buffer_in[],
                                      int buffer_count_in) {
  // Joins the buffers without gaps. The destination needs room for the total length, and nothing
  // is checked here, so ZOVA_Transport_Queue_totalLength has to accept the buffers first.
  for (int i = 0; i < buffer_count_in; ++i) {
    // Empty buffers may have a null pointer, which memcpy must not receive even for zero bytes.
    if (buffer_in[i].length > 0) {
      std::memcpy(destination, buffer_in[i].pointer, static_cast<size_t>(buffer_in[i].length));
      destination += buffer_in[i].length;
    }
  }
}

int ZOVA_Transport_Queue_reportSingleInterface(ZOVA_Transport_ClassId_t classid, int *found_more_than_provided_for_out,
                                               int *interface_reported_count_out,
                                               ZOVA_Transport_Interface interface_array_inout[],
                                               int interface_array_size_in) {
  // An array without room is not an error: the call succeeds and the flag tells the caller that
  // there is one interface more than it provided for.
  if (interface_array_size_in < 1) {
    *found_more_than_provided_for_out = 1;
    return 1;
  }
  *interface_reported_count_out = 1;
  *found_more_than_provided_for_out = 0;
  interface_array_inout[0].transport_classid = classid;
  return 1;
}

// --- Keys and sizes ---

namespace {

// With factor 1 and offset 0x400000, port 7410 (0x1CF2) gives key 0x401CF2. The product and sum
// are unsigned because signed overflow is undefined in C++, whereas here a wrap has a fixed
// result: factor 2 and port 0x80000000 wrap to 0 and leave just the offset.
int32_t keyOf(int32_t factor, int32_t offset, uint32_t port) {
  // 32-bit arithmetic that wraps like the keys of every other process.
  return static_cast<int32_t>(static_cast<uint32_t>(factor) * port + static_cast<uint32_t>(offset));
}

}  // namespace

// The three key functions differ only in the factor and offset they read. Processes reach the same
// segment, semaphore and mutex for a port only when these settings agree, and the ranges must be
// chosen so that keys of different ports or kinds do not meet.
int32_t ZOVA_Transport_Shmem_getSegmentKey(const ZOVA_Transport_Shmem_Property *property, uint32_t port) {
  return keyOf(property->segmentKeyFactor, property->segmentKeyOffset, port);
}

int32_t ZOVA_Transport_Shmem_getSemaphoreKey(const ZOVA_Transport_Shmem_Property *property, uint32_t port) {
  return keyOf(property->semaphoreKeyFactor, property->semaphoreKeyOffset, port);
}

int32_t ZOVA_Transport_Shmem_getMutexKey(const ZOVA_Transport_Shmem_Property *property, uint32_t port) {
  return keyOf(property->mutexKeyFactor, property->mutexKeyOffset, port);
}

// Header, queue overhead and message buffer, summed in 64 bits. For a property that passed
// ZOVA_Transport_Shmem_Property_verify the result fits a 32-bit integer.
int64_t ZOVA_Transport_Shmem_getSegmentSize(const ZOVA_Transport_Shmem_Property *property) {
  return ZOVA_TRANSPORT_SHMEM_QUEUE_OFFSET +
         static_cast<int64_t>(REDAConcurrentQueue_getOverhead(property->parent.message_size_max,
                                                              property->received_message_count_max)) +
         property->receive_buffer_size;
}

// --- Property and segment checks ---

int ZOVA_Transport_Shmem_Property_verify(const ZOVA_Transport_Shmem_Property *property) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_Property_verify";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, property == ((void *)0), return 0);
  // Both shared-memory class ids are accepted, and everything else is left to the check shared
  // with the intra-process transport.
  bool classOk = property->parent.classid == ZOVA_TRANSPORT_CLASSID_SHMEM ||
                 property->parent.classid == ZOVA_TRANSPORT_CLASSID_SHMEM_510;
  return ZOVA_Transport_QueueProperty_verify(&property->parent, classOk, property->received_message_count_max,
                                             property->receive_buffer_size, SUB, METHOD);
}

int ZOVA_Transport_Shmem_is_segment_compatible(const ZOVA_Transport_Shmem_SegmentHeader *header, uint32_t neededSize,
                                               uint16_t version) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_is_segment_compatible";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, header == ((void *)0), return 0);
  // The magic comes first because without it the memory is no segment of this transport, and its
  // version and size fields would mean nothing.
  if (header->magic != ZOVA_TRANSPORT_SHMEM_SEGMENT_MAGIC) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_s,
                "incompatible shared memory segment detected.");
    return 0;
  }
  // Only the major version has to be equal. The minor versions appear in the message but do not
  // decide anything.
  if (header->majorVersion != version) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD,
                &ZOVA_TransportLog_SHMEM_INCOMPATIBLE_PROTOCOL_dddd, static_cast<int>(version),
                static_cast<int>(ZOVA_TRANSPORT_SHMEM_MINOR_VERSION), static_cast<int>(header->majorVersion),
                static_cast<int>(header->minorVersion));
    return 0;
  }
  // A neededSize of 0 skips the size test, for a caller that has no size to demand. A segment
  // larger than needed is accepted: 2000 bytes serve a need of 1500, but not the other way round.
  if (neededSize != 0 && header->segmentSize < neededSize) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &ZOVA_TransportLog_SHMEM_INCOMPATIBLE_SIZE_dd,
                static_cast<int>(header->segmentSize), static_cast<int>(neededSize));
    return 0;
  }
  return 1;
}

// --- The traffic copy ---

int ZOVA_Transport_Shmem_snifferInterfaceFilter(ZOVA_Transport_UDP_InterfaceFilter *filter, ZOVA_Transport_Plugin *,
                                                int *multicast_enabled_out,
                                                const ZOVA_Transport_IP_Interface_t *interface, const char *) {
  // The cast back from the base filter is valid only while parent is the first member of the
  // sniffer's filter structure. createSniffer passes the address of exactly that member.
  const auto *me = reinterpret_cast<const ZOVA_Transport_Shmem_SnifferInterfaceFilter *>(filter);
  // The copy of this host's traffic never leaves the host: only loopback interfaces carry it.
  bool allowed = me != nullptr && me->disabled == 0 && interface != nullptr &&
                 (interface->flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK) != 0;
  // Multicast follows the same decision, so a loopback interface carries both kinds of copies and
  // any other interface carries none.
  if (multicast_enabled_out != nullptr) {
    *multicast_enabled_out = allowed ? 1 : 0;
  }
  return allowed ? 1 : 0;
}

namespace {

// Two masks must both agree, the level bit and this submodule's bit. The relaxed loads suffice
// because the answer only switches copying on or off and no other data is published through the
// masks.
bool snifferLoggingOn() {
  return (ZOVA_TransportLog_g_module.instrumentationMask.load(std::memory_order_relaxed) &
          ZOVA_TRANSPORT_SHMEM_SNIFFER_LEVEL_BIT) != 0 &&
         (ZOVA_TransportLog_g_module.submoduleMask.load(std::memory_order_relaxed) & SUB) != 0;
}

// An address of zeros stands for "no copy configured".
bool isZeroAddress(const ZOVA_Transport_Address &a) {
  for (uint8_t b : a.network_ordered_value) {
    if (b != 0) return false;
  }
  return true;
}

// An IPv4 address (12 zero bytes in front) that is multicast or in 127.0.0.0/8.
bool isLocalCopyDestination(const ZOVA_Transport_Address &a) {
  for (int i = 0; i < 12; ++i) {
    if (a.network_ordered_value[i] != 0) return false;
  }
  return a.network_ordered_value[12] == 127 || ZOVA_Transport_Address_isMulticast(&a);
}

// Creates the traffic copy's UDPv4 transport and its send resource when the copy is configured and
// its logging is on. False only when the UDPv4 transport cannot be created.
bool createSniffer(ZOVA_Transport_Shmem *me, const char *method) {
  // A copy that is not wanted counts as success, and no UDP transport is made. The logging masks
  // are read here at creation, so switching the logging on later does not start a copy for a
  // transport created without one.
  if (!snifferLoggingOn() || isZeroAddress(me->_property.snifferAddress)) {
    return true;
  }
  // An address that would take traffic off the host disables the copy but does not fail the
  // creation, as the shared-memory transport works without it.
  if (!isLocalCopyDestination(me->_property.snifferAddress)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s,
                "snifferAddress is neither an IPv4 multicast nor an IPv4 loopback address: traffic is not copied");
    return true;
  }
  // The filter must be set up before the UDPv4 transport is created, because its address is handed
  // over in that call. It lives inside the transport object, which therefore deletes the UDP
  // transport before its own memory goes.
  me->_snifferFilter.parent.isAllowed = &ZOVA_Transport_Shmem_snifferInterfaceFilter;
  me->_snifferFilter.disabled = 0;
  ZOVA_Transport_UDP_Property udp = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  udp.multicast_ttl = 0;              // multicast copies stay on this host
  udp.ignore_loopback_interface = 0;  // the loopback interface is the only one the filter allows
  udp.disable_interface_tracking = 1;
  udp.send_ping = 0;                  // the copy carries the traffic and nothing else
  me->_snifferTransport = ZOVA_Transport_UDPv4_newI(&udp, nullptr, &me->_snifferFilter.parent, nullptr);
  if (me->_snifferTransport == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s,
                "udpv4Xport");
    return false;
  }
  // A missing send resource is only a warning. The pointer is reset to null, which makes
  // ZOVA_Transport_Shmem_sniff return early and tells the delete function that there is no
  // resource to destroy.
  if (!me->_snifferTransport->create_sendresource_srEA(me->_snifferTransport, &me->_snifferSendResource,
                                                       &me->_property.snifferAddress, me->_property.snifferPort, 0)) {
    me->_snifferSendResource = nullptr;
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_CREATION_FAILURE_s,
                "sniffer send resource");
  }
  return true;
}

}  // namespace

void ZOVA_Transport_Shmem_sniff(ZOVA_Transport_Shmem *me, const ZOVA_Transport_Buffer buffer_in[],
                                int buffer_count_in, REDAWorker *worker) {
  // The masks are tested again for each message, so a copy that was set up can be silenced and
  // resumed at run time.
  if (me->_snifferTransport == nullptr || me->_snifferSendResource == nullptr || !snifferLoggingOn()) {
    return;
  }
  // The result is dropped on purpose of the flow here: the function returns nothing, so a failed
  // copy does not affect the delivery of the real message.
  me->_snifferTransport->send(me->_snifferTransport, &me->_snifferSendResource, &me->_property.snifferAddress,
                              me->_property.snifferPort, 0, buffer_in, buffer_count_in, worker);
}

// --- Queue entry owners ---

int32_t ZOVA_Transport_Shmem_reservationOwner(int32_t processId, uint32_t generation) {
  // Packs the process id and a generation into one 32-bit value. Bits outside either mask are
  // dropped, so the generation starts over once it passes its mask, and equal values mean the same
  // owner only within that span.
  return static_cast<int32_t>((static_cast<uint32_t>(processId) & ZOVA_TRANSPORT_SHMEM_OWNER_PROCESS_MASK) |
                              ((generation & ZOVA_TRANSPORT_SHMEM_OWNER_GENERATION_MASK)
                               << ZOVA_TRANSPORT_SHMEM_OWNER_GENERATION_SHIFT));
}

// Sets one bit and keeps all others, so the process and generation of the reservation can still be
// read while the data is being copied.
int32_t ZOVA_Transport_Shmem_copyingOwner(int32_t reservationOwner) {
  return static_cast<int32_t>(static_cast<uint32_t>(reservationOwner) | ZOVA_TRANSPORT_SHMEM_OWNER_COPYING_BIT);
}

uint32_t ZOVA_Transport_Shmem_ownerProcessId(int32_t owner) {
  // Yields only the masked part of the id. Whoever compares it with a real process id has to apply
  // the same mask to that id.
  return static_cast<uint32_t>(owner) & ZOVA_TRANSPORT_SHMEM_OWNER_PROCESS_MASK;
}

bool ZOVA_Transport_Shmem_ownerIsCopying(int32_t owner) {
  return (static_cast<uint32_t>(owner) & ZOVA_TRANSPORT_SHMEM_OWNER_COPYING_BIT) != 0;
}

// --- Creation and deletion ---

ZOVA_Transport_Plugin *ZOVA_Transport_Shmem_newI(const ZOVA_Transport_Shmem_Property *property, QEXClock *clock) {
  static const char *const METHOD = "ZOVA_Transport_Shmem_newI";
  // Builds the object step by step: property, checks, mutex, traffic copy, operations, clock.
  // Failures after the allocation go through ZOVA_Transport_Shmem_delete, which tests each member
  // for null, so members not set up yet must read as null at that point.
  ZOVA_Transport_Shmem *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct ZOVA_Transport_Shmem") == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(ZOVA_Transport_Shmem)));
    return nullptr;
  }
  // The memory comes from a C-style allocation that runs no constructors, so the atomics are
  // constructed in place before their first use.
  new (&me->_lastChosenPort) std::atomic<uint32_t>(0);
  new (&me->_invalid) std::atomic<int32_t>(0);
  me->_processId = static_cast<int32_t>(QEXOsapiProcess_getId());
  // A failed copy may leave some strings allocated, and deleting the object releases them.
  if (!ZOVA_Transport_Property_copy(&me->_property.parent,
                                    property != nullptr ? &property->parent
                                                        : &ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT.parent)) {
    ZOVA_Transport_Shmem_delete(&me->parent, nullptr);
    return nullptr;
  }
  {
    // The fields after the common head are plain values.
    const ZOVA_Transport_Shmem_Property &src = property != nullptr ? *property : ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
    // The common part already holds its own copies of the lists. It is set aside because the
    // assignment of the whole structure would replace those pointers with the source's, after
    // which the copies would leak and the delete function would free the caller's strings.
    ZOVA_Transport_Property common = me->_property.parent;
    me->_property = src;
    me->_property.parent = common;
  }
  // Points into the object itself, so the property is valid exactly as long as the transport and
  // must not be freed separately.
  me->parent.property = &me->_property.parent;
  me->_segmentVersion = ZOVA_TRANSPORT_SHMEM_MAJOR_VERSION;
  // The port field also carries a flag that selects the legacy segment version. It is removed from
  // this object's copy only, and before createSniffer runs, which needs the plain port number.
  if ((me->_property.snifferPort & ZOVA_TRANSPORT_SHMEM_LEGACY_VERSION_BIT) != 0) {
    me->_property.snifferPort &= ~ZOVA_TRANSPORT_SHMEM_LEGACY_VERSION_BIT;
    me->_segmentVersion = ZOVA_TRANSPORT_SHMEM_LEGACY_MAJOR_VERSION;
  }
  // Checks the object's own copy after the flag is removed, so defaults go through the same rules
  // as a caller's property.
  if (!ZOVA_Transport_Shmem_Property_verify(&me->_property)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_s,
                "Invalid transport properties.");
    ZOVA_Transport_Shmem_delete(&me->parent, nullptr);
    return nullptr;
  }
  me->_sendMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->_sendMutex == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "sendMutex");
    ZOVA_Transport_Shmem_delete(&me->parent, nullptr);
    return nullptr;
  }
  if (!createSniffer(me, METHOD)) {
    ZOVA_Transport_Shmem_delete(&me->parent, nullptr);
    return nullptr;
  }
  // The table is filled only after everything that can fail. That is why the failure paths above
  // call the delete function by name and not through the delete_ entry.
  me->parent.send = &ZOVA_Transport_Shmem_send;
  me->parent.receive_rEA = &ZOVA_Transport_Shmem_receive_rEA;
  me->parent.return_loaned_buffer_rEA = &ZOVA_Transport_Shmem_return_loaned_buffer_rEA;
  me->parent.unblock_receive_rrEA = &ZOVA_Transport_Shmem_unblock_receive_rrEA;
  me->parent.create_recvresource_rrEA = &ZOVA_Transport_Shmem_create_recvresource_rrEA;
  me->parent.destroy_recvresource_rrEA = &ZOVA_Transport_Shmem_destroy_recvresource_rrEA;
  me->parent.share_recvresource_rrEA = &ZOVA_Transport_Shmem_share_recvresource_srEA;
  me->parent.unshare_recvresource_rrEA = &ZOVA_Transport_Shmem_unshare_recvresource_rrEA;
  me->parent.create_sendresource_srEA = &ZOVA_Transport_Shmem_create_sendresource_srEA;
  me->parent.destroy_sendresource_srEA = &ZOVA_Transport_Shmem_destroy_sendresource_srEA;
  me->parent.share_sendresource_srEA = &ZOVA_Transport_Shmem_share_sendresource_srEA;
  me->parent.unshare_sendresource_srEA = &ZOVA_Transport_Shmem_unshare_sendresource_srEA;
  me->parent.get_class_name_cEA = &ZOVA_Transport_Shmem_get_class_name_cEA;
  me->parent.string_to_address_cEA = &ZOVA_Transport_Shmem_string_to_address_cEA;
  me->parent.get_receive_interfaces_cEA = &ZOVA_Transport_Shmem_get_receive_interfaces_cEA;
  me->parent.register_listener_cEA = &ZOVA_Transport_Shmem_register_listener_cEA;
  me->parent.delete_ = &ZOVA_Transport_Shmem_delete;
  // The caller's clock is remembered next to the one in use, because the delete function compares
  // the two to find out whether the clock is its own.
  me->_givenClock = clock;
  me->_clock = clock;
  if (me->_clock == nullptr) {
    // The flag records which kind of clock was made, since each has its own delete function. If
    // the monotonic clock cannot be created, the system clock takes over and the flag goes back to
    // 0.
    if (QEXMonotonicClock_isSupported()) {
      me->_clock = QEXMonotonicClock_new();
      me->_clockIsMonotonic = 1;
    }
    if (me->_clock == nullptr) {
      me->_clock = QEXSystemClock_init();
      me->_clockIsMonotonic = 0;
    }
    // Creation still succeeds without a clock, so code that uses _clock has to expect null.
    if (me->_clock == nullptr) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_s,
                  "no clock available: shmem will be unable to de-stuck locked writers");
    }
  }
  return &me->parent;
}

// Also serves objects that newI could not finish, hence the null test before each release. The
// second argument is not used.
void ZOVA_Transport_Shmem_delete(ZOVA_Transport_Plugin *self, void *) {
  if (self == nullptr) {
    return;
  }
  // Valid only while parent is the first member of the transport structure. The same holds for the
  // other operations that cast self.
  auto *me = reinterpret_cast<ZOVA_Transport_Shmem *>(self);
  if (me->_snifferTransport != nullptr) {
    // The send resource belongs to the UDP transport and needs that transport's own function to be
    // destroyed, so it has to go first.
    if (me->_snifferSendResource != nullptr) {
      me->_snifferTransport->destroy_sendresource_srEA(me->_snifferTransport, &me->_snifferSendResource);
    }
    me->_snifferTransport->delete_(me->_snifferTransport, nullptr);
    me->_snifferTransport = nullptr;
  }
  // A clock passed in by the caller stays alive, and only one that newI created is deleted.
  if (me->_clock != nullptr && me->_clock != me->_givenClock) {
    if (me->_clockIsMonotonic) {
      QEXMonotonicClock_delete(me->_clock);
    } else {
      QEXSystemClock_delete(me->_clock);
    }
  }
  me->_clock = nullptr;
  if (me->_sendMutex != nullptr) {
    QEXOsapiSemaphore_delete(me->_sendMutex);
    me->_sendMutex = nullptr;
  }
  // Frees the copied interface lists while the structure that holds them still exists. After the
  // next line self is gone, and so is the property it pointed to.
  ZOVA_Transport_Property_finalize(&me->_property.parent);
  QEXOsapiHeap_freeStructure(me);
}

int ZOVA_Transport_Shmem_is_valid(ZOVA_Transport_Plugin *self) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_is_valid", self == ((void *)0),
                      return 0);
  // The stored flag has the opposite sense: 0 means valid and gives 1. The acquire load lets the
  // caller also see what another thread wrote before setting the flag with a release store.
  return reinterpret_cast<ZOVA_Transport_Shmem *>(self)->_invalid.load(std::memory_order_acquire) != 0 ? 0 : 1;
}

// --- Small plug-in operations ---

const char *ZOVA_Transport_Shmem_get_class_name_cEA(ZOVA_Transport_Plugin *) { return ZOVA_TRANSPORT_CLASSNAME_SHMEM; }

int ZOVA_Transport_Shmem_string_to_address_cEA(ZOVA_Transport_Plugin *, ZOVA_Transport_Address *address_out,
                                               const char *address_in) {
  // Both paths return 0, and the precondition only adds a log entry for null arguments.
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_string_to_address_cEA",
                      address_out == ((void *)0) || address_in == ((void *)0), return 0);
  return 0;  // the transport has no address text
}

int ZOVA_Transport_Shmem_get_receive_interfaces_cEA(ZOVA_Transport_Plugin *self,
                                                    int *found_more_than_provided_for_out,
                                                    int *interface_reported_count_out,
                                                    ZOVA_Transport_Interface interface_array_inout[],
                                                    int interface_array_size_in) {
  // A size of 0 is allowed and handled by the shared helper, but the array pointer must be
  // non-null even then.
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, "ZOVA_Transport_Shmem_get_receive_interfaces_cEA",
                      self == ((void *)0) || interface_array_size_in < 0 || interface_array_inout == ((void *)0) ||
                          found_more_than_provided_for_out == ((void *)0) ||
                          interface_reported_count_out == ((void *)0),
                      return 0);
  // The reported class id is the constant, not the one in the property, so a transport configured
  // with ZOVA_TRANSPORT_CLASSID_SHMEM_510 reports ZOVA_TRANSPORT_CLASSID_SHMEM too.
  return ZOVA_Transport_Queue_reportSingleInterface(ZOVA_TRANSPORT_CLASSID_SHMEM, found_more_than_provided_for_out,
                                                    interface_reported_count_out, interface_array_inout,
                                                    interface_array_size_in);
}

int ZOVA_Transport_Shmem_register_listener_cEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_Listener *) {
  return 1;  // no interface of this transport ever changes
}
