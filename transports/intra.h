// The intra-process transport: messages between participants of one process, without sockets or
// shared memory.
//
// One plug-in holds one concurrent message queue in its heap memory. Every send, whatever its
// destination, puts the message into that queue; every receive takes the oldest message out of it,
// lent in place until the receive thread gives it back. A counting semaphore carries one wake-up
// per message sent. Resources hold no state: they are accepted by value and never allocated.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/concurrent_queue.h"
#include "transports/plugin.h"

struct QEXClock;
struct QEXOsapiSemaphore;

struct ZOVA_Transport_Intra_Property {
  ZOVA_Transport_Property parent;
  int32_t received_message_count_max;
  int32_t receive_buffer_size;
};

extern const ZOVA_Transport_Intra_Property ZOVA_TRANSPORT_INTRA_PROPERTY_DEFAULT;

struct ZOVA_Transport_Intra {
  ZOVA_Transport_Plugin parent;
  ZOVA_Transport_Intra_Property _property;
  QEXClock *_clock;                    // kept, not owned, not read
  QEXOsapiSemaphore *_sendMutex;       // around queue reservations
  QEXOsapiSemaphore *_receiveSemaphore;  // null when receive never blocks
  void *_queueMemory;
  REDAConcurrentQueue _queue;
  // Wake-ups that the receive thread took for messages completed behind an older one still being
  // copied in: so many messages are due without a further wake-up. Receive thread only.
  int32_t _wakeupsAhead;
  std::atomic<int32_t> _unblockRequests;  // unblocks whose wake-up has not been answered with -1 yet
};

ZOVA_Transport_Plugin *ZOVA_Transport_Intra_newI(const ZOVA_Transport_Intra_Property *property, QEXClock *clock);
int ZOVA_Transport_Intra_Property_verify(const ZOVA_Transport_Intra_Property *property);

// The plug-in slots.
int ZOVA_Transport_Intra_send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *sendresource_in,
                              const ZOVA_Transport_Address *dest_address_in, ZOVA_Transport_Port_t dest_port_in,
                              ZOVA_Transport_Priority transport_priority_in, const ZOVA_Transport_Buffer buffer_in[],
                              int buffer_count_in, REDAWorker *worker);
int ZOVA_Transport_Intra_receive_rEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                     const ZOVA_Transport_Buffer *buffer_in,
                                     const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker);
void ZOVA_Transport_Intra_return_loaned_buffer_rEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                   ZOVA_Transport_Message *message_in, REDAWorker *worker);
int ZOVA_Transport_Intra_unblock_receive_rrEA(ZOVA_Transport_Plugin *self,
                                              const ZOVA_Transport_RecvResource_t *recvresource_in,
                                              REDAWorker *worker);
int ZOVA_Transport_Intra_create_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                  ZOVA_Transport_RecvResource_t *recvresource_out,
                                                  ZOVA_Transport_Port_t *dest_port_inout,
                                                  const ZOVA_Transport_Address *multicast_address_in,
                                                  ZOVA_Transport_Priority transport_priority_in);
// Both destroy slots: there is nothing to destroy.
void ZOVA_Transport_Intra_destroy_resource(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *resource_in);
int ZOVA_Transport_Intra_share_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                 ZOVA_Transport_Port_t recv_port_in,
                                                 const ZOVA_Transport_Address *multicast_address_in,
                                                 ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Intra_unshare_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                   ZOVA_Transport_Port_t recv_port_in,
                                                   const ZOVA_Transport_Address *multicast_address_in,
                                                   ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Intra_create_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                  ZOVA_Transport_SendResource_t *sendresource_out,
                                                  const ZOVA_Transport_Address *dest_address_in,
                                                  ZOVA_Transport_Port_t dest_port_in,
                                                  ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Intra_share_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_SendResource_t *sendresource_in,
                                                 const ZOVA_Transport_Address *dest_address_in,
                                                 ZOVA_Transport_Port_t dest_port_in,
                                                 ZOVA_Transport_Priority transport_priority_in);
int ZOVA_Transport_Intra_unshare_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                   const ZOVA_Transport_SendResource_t *sendresource_in,
                                                   const ZOVA_Transport_Address *dest_address_in,
                                                   ZOVA_Transport_Port_t dest_port_in,
                                                   ZOVA_Transport_Priority transport_priority_in);
const char *ZOVA_Transport_Intra_get_class_name_cEA(ZOVA_Transport_Plugin *self);
int ZOVA_Transport_Intra_string_to_address_cEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Address *address_out,
                                               const char *address_in);
int ZOVA_Transport_Intra_get_receive_interfaces_cEA(ZOVA_Transport_Plugin *self,
                                                    int *found_more_than_provided_for_out,
                                                    int *interface_reported_count_out,
                                                    ZOVA_Transport_Interface interface_array_inout[],
                                                    int interface_array_size_in);
int ZOVA_Transport_Intra_register_listener_cEA(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Listener *listener_in);
void ZOVA_Transport_Intra_delete(ZOVA_Transport_Plugin *self, void *reserved);
