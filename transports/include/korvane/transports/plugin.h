// The transport plug-in interface: the record of operations through which the rest of the
// middleware reaches every transport, the value records that cross it and the class ids.
//
// A transport allocates its own object whose first member is a ZOVA_Transport_Plugin, fills every
// slot in its creation function and hands out a pointer to it. Operation suffixes name the caller
// and the exclusive area it holds: _rEA the receive thread of the resource, _rrEA the network
// receiver, _srEA the network sender, _cEA the registry and the participant's configuration code.
#pragma once

#include <cstdint>

#include "korvane/transports/address.h"
#include "korvane/transports/property.h"

struct REDAWorker;

typedef int32_t ZOVA_Transport_ClassId_t;
typedef uint32_t ZOVA_Transport_Port_t;
typedef int32_t ZOVA_Transport_Priority;
typedef void *ZOVA_Transport_RecvResource_t;
typedef void *ZOVA_Transport_SendResource_t;

constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_INVALID = -1;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_ANY = 0;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_UDPv4 = 1;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_UDPv6 = 2;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_SHMEM_510 = 2;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_INTRA = 3;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_UDPv6_510 = 5;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_WAN = 7;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_DTLS = 100;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_RESERVED_RANGE = 1000;
constexpr ZOVA_Transport_ClassId_t ZOVA_TRANSPORT_CLASSID_SHMEM = 0x01000000;

// The value of a message's loan word when its bytes lie in the caller's own buffer.
constexpr int32_t ZOVA_TRANSPORT_MESSAGE_NOT_LOANED = -1;

// One gather element: a length and a pointer to the bytes.
struct ZOVA_Transport_Buffer {
  int32_t length;
  char *pointer;
};

// What a receive fills: the received bytes and the loan word (-1, or the transport's id of a lent
// buffer).
struct ZOVA_Transport_Message {
  ZOVA_Transport_Buffer buffer;
  int32_t loaned_buffer_param;
};

struct ZOVA_Transport_Plugin;

// The listener of interface changes. The change record begins like a ZOVA_Transport_Interface: class
// id, the address that changed, and in the third word 1 when it is among the plug-in's interfaces
// after the change, else 0.
typedef void (*ZOVA_Transport_Listener_OnNetworkInterfaceChangedFunction)(void *listener_data,
                                                                         ZOVA_Transport_Plugin *plugin,
                                                                         const ZOVA_Transport_Interface *change);
struct ZOVA_Transport_Listener {
  void *listener_data;
  ZOVA_Transport_Listener_OnNetworkInterfaceChangedFunction on_network_interface_changed;
};

typedef int (*ZOVA_Transport_SendFunction)(ZOVA_Transport_Plugin *self,
                                           const ZOVA_Transport_SendResource_t *sendresource_in,
                                           const ZOVA_Transport_Address *dest_address_in,
                                           ZOVA_Transport_Port_t dest_port_in,
                                           ZOVA_Transport_Priority transport_priority_in,
                                           const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in,
                                           REDAWorker *worker);
typedef int (*ZOVA_Transport_ReceiveFunction)(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                              const ZOVA_Transport_Buffer *buffer_in,
                                              const ZOVA_Transport_RecvResource_t *recvresource_in,
                                              REDAWorker *worker);
typedef void (*ZOVA_Transport_ReturnLoanedBufferFunction)(ZOVA_Transport_Plugin *self,
                                                          const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                          ZOVA_Transport_Message *message_in, REDAWorker *worker);
typedef int (*ZOVA_Transport_UnblockReceiveFunction)(ZOVA_Transport_Plugin *self,
                                                     const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                     REDAWorker *worker);
typedef int (*ZOVA_Transport_CreateRecvResourceFunction)(ZOVA_Transport_Plugin *self,
                                                         ZOVA_Transport_RecvResource_t *recvresource_out,
                                                         ZOVA_Transport_Port_t *dest_port_inout,
                                                         const ZOVA_Transport_Address *multicast_address_in,
                                                         ZOVA_Transport_Priority transport_priority_in);
typedef void (*ZOVA_Transport_DestroyRecvResourceFunction)(ZOVA_Transport_Plugin *self,
                                                           const ZOVA_Transport_RecvResource_t *recvresource_in);
typedef int (*ZOVA_Transport_ShareRecvResourceFunction)(ZOVA_Transport_Plugin *self,
                                                        const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                        ZOVA_Transport_Port_t recv_port_in,
                                                        const ZOVA_Transport_Address *multicast_address_in,
                                                        ZOVA_Transport_Priority transport_priority_in);
typedef int (*ZOVA_Transport_CreateSendResourceFunction)(ZOVA_Transport_Plugin *self,
                                                         ZOVA_Transport_SendResource_t *sendresource_out,
                                                         const ZOVA_Transport_Address *dest_address_in,
                                                         ZOVA_Transport_Port_t dest_port_in,
                                                         ZOVA_Transport_Priority transport_priority_in);
typedef void (*ZOVA_Transport_DestroySendResourceFunction)(ZOVA_Transport_Plugin *self,
                                                           const ZOVA_Transport_SendResource_t *sendresource_in);
typedef int (*ZOVA_Transport_ShareSendResourceFunction)(ZOVA_Transport_Plugin *self,
                                                        const ZOVA_Transport_SendResource_t *sendresource_in,
                                                        const ZOVA_Transport_Address *dest_address_in,
                                                        ZOVA_Transport_Port_t dest_port_in,
                                                        ZOVA_Transport_Priority transport_priority_in);
typedef const char *(*ZOVA_Transport_GetClassNameFunction)(ZOVA_Transport_Plugin *self);
typedef int (*ZOVA_Transport_StringToAddressFunction)(ZOVA_Transport_Plugin *self,
                                                      ZOVA_Transport_Address *address_out, const char *address_in);
typedef int (*ZOVA_Transport_GetReceiveInterfacesFunction)(ZOVA_Transport_Plugin *self,
                                                           int *found_more_than_provided_for_out,
                                                           int *interface_reported_count_out,
                                                           ZOVA_Transport_Interface interface_array_inout[],
                                                           int interface_array_size_in);
typedef int (*ZOVA_Transport_RegisterListenerFunction)(ZOVA_Transport_Plugin *self,
                                                       const ZOVA_Transport_Listener *listener_in);
typedef void (*ZOVA_Transport_DeleteFunction)(ZOVA_Transport_Plugin *self, void *reserved);

// The plug-in record. Every slot but return_loaned_buffer_rEA must be set.
struct ZOVA_Transport_Plugin {
  const ZOVA_Transport_Property *property;
  ZOVA_Transport_SendFunction send;
  ZOVA_Transport_ReceiveFunction receive_rEA;
  ZOVA_Transport_ReturnLoanedBufferFunction return_loaned_buffer_rEA;
  ZOVA_Transport_UnblockReceiveFunction unblock_receive_rrEA;
  ZOVA_Transport_CreateRecvResourceFunction create_recvresource_rrEA;
  ZOVA_Transport_DestroyRecvResourceFunction destroy_recvresource_rrEA;
  ZOVA_Transport_ShareRecvResourceFunction share_recvresource_rrEA;
  ZOVA_Transport_ShareRecvResourceFunction unshare_recvresource_rrEA;
  ZOVA_Transport_CreateSendResourceFunction create_sendresource_srEA;
  ZOVA_Transport_DestroySendResourceFunction destroy_sendresource_srEA;
  ZOVA_Transport_ShareSendResourceFunction share_sendresource_srEA;
  ZOVA_Transport_ShareSendResourceFunction unshare_sendresource_srEA;
  ZOVA_Transport_GetClassNameFunction get_class_name_cEA;
  ZOVA_Transport_StringToAddressFunction string_to_address_cEA;
  ZOVA_Transport_GetReceiveInterfacesFunction get_receive_interfaces_cEA;
  ZOVA_Transport_RegisterListenerFunction register_listener_cEA;
  ZOVA_Transport_DeleteFunction delete_;  // the "delete" operation (a reserved word in C++)
};

// Class names returned by get_class_name_cEA.
constexpr const char *ZOVA_TRANSPORT_CLASSNAME_UDPv4 = "udpv4";
constexpr const char *ZOVA_TRANSPORT_CLASSNAME_UDPv6 = "udpv6";
constexpr const char *ZOVA_TRANSPORT_CLASSNAME_SHMEM = "shmem";
constexpr const char *ZOVA_TRANSPORT_CLASSNAME_INTRA = "intra";

// The order and debug print of the registry's key of an installed plug-in: each argument points at
// a ZOVA_Transport_Plugin pointer. Plug-ins order by their property's class id, then by identity.
int32_t ZOVA_Transport_Plugin_compare(const void *left, const void *right);
void ZOVA_Transport_Plugin_print(const void *key, const char *name, int32_t indent);

// The class id whose name (as "ZOVA_TRANSPORT_CLASSID_UDPv4") is the text; false for another text.
int ZOVA_Transport_ClassId_fromName(ZOVA_Transport_ClassId_t *classid_out, const char *name);
