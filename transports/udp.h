// The UDPv4 and UDPv6 transports: one implementation of the plug-in interface, parameterised by the
// IP family. The object, its creation and small operations; its interfaces and multicast sockets;
// its receive resources, receive and unblock; its send resources, send and priorities.
//
// Locks: the mutex guards the interface data and the two lists of multicast resources, and
// serialises interface updates with the creation and removal of resources. Sends take no mutex:
// they hold the interface lock shared while they read the interface count and the per-interface
// socket arrays, and an interface update holds it exclusively while it replaces those arrays and
// closes sockets, so that no send uses a freed array or a closed descriptor.
#pragma once

#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>

#include "containers/inline_list.h"
#include "transports/ip_interface.h"
#include "transports/plugin.h"
#include "transports/udp_property.h"

struct QEXClock;
struct QEXOsapiInterfaceTracker;
struct QEXOsapiInterfaceTrackerEvent;
struct QEXOsapiSemaphore;
struct ZOVA_Transport_UDP;

constexpr int ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE = 12;
constexpr int ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE = 16;
// "RTPS", 0x02 0x01 0x0F 0x01, "ZOVAPING".
extern const char ZOVA_TRANSPORT_UDP_PING_MESSAGE[ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE];

// The socket operations a UDP transport uses; every socket comes from and goes back to one factory.
struct ZOVA_Transport_UDP_SocketFactory;
typedef int (*ZOVA_Transport_UDP_SocketFactory_CreateSendSocketFunction)(
    ZOVA_Transport_UDP_SocketFactory *self, int *port_out, ZOVA_Transport_UDP *plugin,
    const ZOVA_Transport_Address *interface_address, const int32_t *interface_index);
typedef int (*ZOVA_Transport_UDP_SocketFactory_CreateReceiveSocketFunction)(
    ZOVA_Transport_UDP_SocketFactory *self, int *port_inout, ZOVA_Transport_UDP *plugin,
    const ZOVA_Transport_Address *address);
typedef int (*ZOVA_Transport_UDP_SocketFactory_DestroySocketFunction)(ZOVA_Transport_UDP_SocketFactory *self,
                                                                      int socket);
struct ZOVA_Transport_UDP_SocketFactory {
  ZOVA_Transport_UDP_SocketFactory_CreateSendSocketFunction create_send_socket;
  ZOVA_Transport_UDP_SocketFactory_CreateReceiveSocketFunction create_receive_socket;
  ZOVA_Transport_UDP_SocketFactory_DestroySocketFunction destroy_socket;
};

extern ZOVA_Transport_UDP_SocketFactory ZOVA_Transport_UDPv4_SocketFactory;
extern ZOVA_Transport_UDP_SocketFactory ZOVA_Transport_UDPv6_SocketFactory;

int ZOVA_Transport_UDPv4_SocketFactory_create_send_socket(ZOVA_Transport_UDP_SocketFactory *self, int *port_out,
                                                         ZOVA_Transport_UDP *plugin,
                                                         const ZOVA_Transport_Address *interface_address,
                                                         const int32_t *interface_index);
int ZOVA_Transport_UDPv4_SocketFactory_create_receive_socket(ZOVA_Transport_UDP_SocketFactory *self,
                                                            int *port_inout, ZOVA_Transport_UDP *plugin,
                                                            const ZOVA_Transport_Address *address);
int ZOVA_Transport_UDPv4_SocketFactory_destroy_socket(ZOVA_Transport_UDP_SocketFactory *self, int socket);
int ZOVA_Transport_UDPv6_SocketFactory_create_send_socket(ZOVA_Transport_UDP_SocketFactory *self, int *port_out,
                                                         ZOVA_Transport_UDP *plugin,
                                                         const ZOVA_Transport_Address *interface_address,
                                                         const int32_t *interface_index);
int ZOVA_Transport_UDPv6_SocketFactory_create_receive_socket(ZOVA_Transport_UDP_SocketFactory *self,
                                                            int *port_inout, ZOVA_Transport_UDP *plugin,
                                                            const ZOVA_Transport_Address *address);
int ZOVA_Transport_UDPv6_SocketFactory_destroy_socket(ZOVA_Transport_UDP_SocketFactory *self, int socket);

// The statistics counters, in this order.
enum : int {
  ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_SENT = 0,
  ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_RECEIVED,
  ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_SENT,
  ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_RECEIVED,
  ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_SENT,
  ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_RECEIVED,
  ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_SENT,
  ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_RECEIVED,
  ZOVA_TRANSPORT_UDP_STAT_COUNT
};

struct ZOVA_Transport_UDP {
  ZOVA_Transport_Plugin parent;
  int32_t _family;  // 1 IPv4, 2 IPv6
  ZOVA_Transport_UDP_Property _property;
  ZOVA_Transport_UDP_SocketFactory *_socketFactory;
  QEXOsapiInterfaceTracker *_interfaceTracker;
  QEXClock *_clock;
  int _unicastSocket;
  int _unicastPort;
  int *_multisocket;
  int _multisocketCapacity;
  int _interfaceCount;
  ZOVA_Transport_IP_Interface_t *_interfaceArray;
  int _interfaceArrayCapacity;
  ZOVA_Transport_IP_Interface_t *_loopbackInterface;
  ZOVA_Transport_IP_Interface_t _simulatedInterface;
  int32_t _simulatedInterfacePresent;
  ZOVA_Transport_UDP_InterfaceFilter *_interfaceFilter;
  ZOVA_Transport_Listener _listener;
  char _unblockMessage[ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE];
  REDAInlineList _multicastRecvResources;
  REDAInlineList _multicastSendResources;
  QEXOsapiSemaphore *_mutex;
  ZOVA_Transport_Address _publicAddress;
  std::atomic<uint64_t> _statistics[ZOVA_TRANSPORT_UDP_STAT_COUNT];
  int32_t _lowestPriority;
  int32_t _highestPriority;
  int32_t _ignoreLoopbackInterface;
  void *_cancelFunction;  // no system here cancels a pending socket read: always null
  ZOVA_Transport_IP_Interface_t *_spareInterfaceArray;
  int _spareInterfaceArrayCapacity;
  int *_spareIntArray;
  int _spareIntArrayCapacity;
  // Held shared by sends, exclusively by the interface update while it swaps arrays and closes sockets.
  pthread_rwlock_t _interfaceLock;
  int32_t _interfaceLockInitialized;
};

// A receive resource.
struct ZOVA_Transport_UDP_RecvResource_t {
  REDAInlineListNode _node;
  int _socket;
  ZOVA_Transport_Port_t _port;
  int32_t _multicast;
  ZOVA_Transport_Address _group;
  struct sockaddr *_sourceAddress;
  std::atomic<int32_t> _unblockRequested;
  // 1 from just before a receive looks for an unblock request until its read of the socket has
  // returned: while it is 1, the receive may be blocked in the socket.
  std::atomic<int32_t> _receiving;
  // 1 once the socket's read side has been shut down, to end a receive on a multicast resource (sent
  // no unblock datagram) or one whose unblock datagram was lost: the socket then gives what it
  // still holds and after that no longer blocks.
  std::atomic<int32_t> _readShut;
};

// A receive blocks in its socket without a time-out, until a datagram comes. The unblock of a
// unicast resource waits this many milliseconds at the most for a blocked receive to take its
// request; when the receive is still blocked then (its unblock datagram lost, or its wake-up), the
// unblock shuts the socket's read side down, which wakes the receive. A multicast resource's
// unblock shuts it down at once when its receive is blocked.
constexpr int ZOVA_TRANSPORT_UDP_UNBLOCK_WAIT_MS = 100;

// A send resource.
struct ZOVA_Transport_UDP_SendResource_t {
  REDAInlineListNode _node;
  int _socket;
  int _port;
  int *_socketArray;
  int _socketArrayCapacity;
  ZOVA_Transport_Priority _priority;
};

// Creation and the small operations.
ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_newI(const ZOVA_Transport_UDP_Property *property,
                                                 ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                                 ZOVA_Transport_UDP_InterfaceFilter *interface_filter, QEXClock *clock);
ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_newI(const ZOVA_Transport_UDP_Property *property,
                                                 ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                                 ZOVA_Transport_UDP_InterfaceFilter *interface_filter, QEXClock *clock);
ZOVA_Transport_Plugin *ZOVA_Transport_UDP_newI(const ZOVA_Transport_UDP_Property *property,
                                               ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                               ZOVA_Transport_UDP_InterfaceFilter *interface_filter, QEXClock *clock);
void ZOVA_Transport_UDP_delete(ZOVA_Transport_Plugin *self, void *reserved);
const char *ZOVA_Transport_UDP_get_class_name_cEA(ZOVA_Transport_Plugin *self);
int ZOVA_Transport_UDP_string_to_address_cEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Address *address_out,
                                             const char *text);
int ZOVA_Transport_UDP_register_listener_cEA(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Listener *listener_in);
int32_t ZOVA_Transport_UDP_get_ignore_loopback_interface_status(ZOVA_Transport_Plugin *self);
void ZOVA_Transport_UDP_getStatistics(ZOVA_Transport_Plugin *self, uint64_t out[ZOVA_TRANSPORT_UDP_STAT_COUNT]);
void ZOVA_Transport_UDP_getPriorityRange(ZOVA_Transport_Plugin *self, int32_t *lowest_out, int32_t *highest_out);
int ZOVA_Transport_UDP_getInterfaceAddress(ZOVA_Transport_Plugin *self, int index, ZOVA_Transport_Address *address_out);
int ZOVA_Transport_UDPv4_address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length);
int ZOVA_Transport_UDPv6_address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length);
int ZOVA_Transport_UDP_allocateIntArray(ZOVA_Transport_UDP *self, int **array_out, int count, int *capacity_out);
void ZOVA_Transport_UDP_freeIntArray(ZOVA_Transport_UDP *self, int *array, int capacity);

// Interfaces, multicast sockets and interface changes.
int ZOVA_Transport_UDP_initialize_interfaces(ZOVA_Transport_UDP *self);
int ZOVA_Transport_UDP_OnInterfaceChangeCallback(void *listener_data, QEXOsapiInterfaceTracker *tracker,
                                                 const QEXOsapiInterfaceTrackerEvent *event);
int ZOVA_Transport_UDP_updateInterfaces(ZOVA_Transport_UDP *self);
int ZOVA_Transport_UDPv4_onInterface(ZOVA_Transport_IP_InterfaceListener *listener, ZOVA_Transport_Plugin *plugin,
                                     ZOVA_Transport_IP_Interface_t *interface, int *multicast_out);
int ZOVA_Transport_UDP_get_receive_interfaces_cEA(ZOVA_Transport_Plugin *self, int *found_more_than_provided_for_out,
                                                  int *interface_reported_count_out,
                                                  ZOVA_Transport_Interface interface_array_inout[],
                                                  int interface_array_size_in);
int ZOVA_Transport_UDP_is_local_address(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address);
int ZOVA_Transport_UDP_is_valid_address(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address);
// The socket address must already hold family and port.
int ZOVA_Transport_UDP_mapDestinationAddress(ZOVA_Transport_UDP *self, struct sockaddr_storage *socket_address_out,
                                             const ZOVA_Transport_Address *address);
int ZOVA_Transport_UDP_setOption(ZOVA_Transport_UDP *self, int socket, int option,
                                 const ZOVA_Transport_IP_Interface_t *interface, const ZOVA_Transport_Address *group);
void ZOVA_Transport_UDP_updateMulticastReceiveSockets(ZOVA_Transport_UDP *self,
                                                      const ZOVA_Transport_IP_Interface_t *interface, int kind);
void ZOVA_Transport_UDP_updateMulticastSendSockets(ZOVA_Transport_UDP *self,
                                                   const ZOVA_Transport_IP_Interface_t *interface, int position,
                                                   int kind);
int ZOVA_Transport_UDP_reMapMulticastSendResources(ZOVA_Transport_UDP *self, const int *map, int old_count,
                                                   int new_count);
int ZOVA_Transport_UDP_remapMultisocketArray(ZOVA_Transport_UDP *self, int **array_inout, const int *map,
                                             int old_count, int old_capacity, int new_count, int *new_capacity_out);
void ZOVA_Transport_UDP_addSimulatedInterface(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address);
void ZOVA_Transport_UDP_removeSimulatedInterface(ZOVA_Transport_Plugin *self);

// Receive resources, receive and unblock.
int ZOVA_Transport_UDP_create_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                ZOVA_Transport_RecvResource_t *recvresource_out,
                                                ZOVA_Transport_Port_t *dest_port_inout,
                                                const ZOVA_Transport_Address *multicast_address_in,
                                                ZOVA_Transport_Priority transport_priority_in);
void ZOVA_Transport_UDP_destroy_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                  const ZOVA_Transport_RecvResource_t *recvresource_in);
int ZOVA_Transport_UDP_share_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                               const ZOVA_Transport_RecvResource_t *recvresource_in,
                                               ZOVA_Transport_Port_t recv_port_in,
                                               const ZOVA_Transport_Address *multicast_address_in,
                                               ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_UDP_unshare_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                 ZOVA_Transport_Port_t recv_port_in,
                                                 const ZOVA_Transport_Address *multicast_address_in,
                                                 ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_UDP_receive_rEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                   const ZOVA_Transport_Buffer *buffer_in,
                                   const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker);
// Sets the resource's unblock request and sends the unblock message; returns once no receive can stay
// blocked in the resource's socket (see ZOVA_TRANSPORT_UDP_UNBLOCK_WAIT_MS), 1 also when the message
// could not be sent (logged). Its own 12-byte message goes only to a unicast resource's port on the
// loopback address, which that resource's socket alone receives: nothing is sent to a multicast
// resource, whose group and port other sockets of the host share.
int ZOVA_Transport_UDP_unblock_receive_rrEA(ZOVA_Transport_Plugin *self,
                                            const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker);
int ZOVA_Transport_UDP_send_unblock_message(ZOVA_Transport_UDP *self,
                                            const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker);
int ZOVA_Transport_UDP_unblock_socket(ZOVA_Transport_UDP *self, int socket);
void *ZOVA_Transport_UDP_getCancelIoExSymbol();
int ZOVA_Transport_UDP_logOutUnknownMessageReceived(ZOVA_Transport_UDP *self, int socket,
                                                    const struct sockaddr *source, const char *text);

// Send resources, send and priorities.
int ZOVA_Transport_UDP_create_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                ZOVA_Transport_SendResource_t *sendresource_out,
                                                const ZOVA_Transport_Address *dest_address_in,
                                                ZOVA_Transport_Port_t dest_port_in,
                                                ZOVA_Transport_Priority transport_priority_in);
void ZOVA_Transport_UDP_destroy_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                  const ZOVA_Transport_SendResource_t *sendresource_in);
int ZOVA_Transport_UDP_share_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                               const ZOVA_Transport_SendResource_t *sendresource_in,
                                               const ZOVA_Transport_Address *dest_address_in,
                                               ZOVA_Transport_Port_t dest_port_in,
                                               ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_UDP_unshare_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_SendResource_t *sendresource_in,
                                                 const ZOVA_Transport_Address *dest_address_in,
                                                 ZOVA_Transport_Port_t dest_port_in,
                                                 ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_UDP_send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *sendresource_in,
                            const ZOVA_Transport_Address *dest_address_in, ZOVA_Transport_Port_t dest_port_in,
                            ZOVA_Transport_Priority transport_priority_in, const ZOVA_Transport_Buffer buffer_in[],
                            int buffer_count_in, REDAWorker *worker);
int ZOVA_Transport_UDP_sendToMultipleSockets(ZOVA_Transport_UDP *self, const int *sockets, int socket_count,
                                             const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in,
                                             int total_bytes, const struct sockaddr *address,
                                             socklen_t address_length);
int32_t ZOVA_Transport_UDP_map_transport_priority(const ZOVA_Transport_UDP_Property *property, int32_t priority);
int ZOVA_Transport_UDP_setTransportPriority(ZOVA_Transport_UDP *self, int socket, int32_t value);
void ZOVA_Transport_UDP_updatePriorityRange(ZOVA_Transport_UDP *self, int32_t value);
