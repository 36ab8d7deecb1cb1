#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/socket.h"
#include "transports/socket_util.h"
#include "transports/transport_log.h"
#include "transports/udp.h"
#include "transports/udp_internal.h"

namespace {

ZOVA_Transport_UDP_RecvResource_t *resourceOf(const ZOVA_Transport_RecvResource_t *handle) {
  return static_cast<ZOVA_Transport_UDP_RecvResource_t *>(*handle);
}

// The resource of a handle that a resource call was given; null after logging a bad argument.
ZOVA_Transport_UDP_RecvResource_t *checkedResourceOf(ZOVA_Transport_UDP *me,
                                                      const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                      const char *METHOD) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), METHOD,
                      me == nullptr || recvresource_in == nullptr || *recvresource_in == nullptr, return nullptr);
  return resourceOf(recvresource_in);
}

void groupText(const ZOVA_Transport_UDP *me, const ZOVA_Transport_Address *group, char *text, int length) {
  ZOVA_Transport_Address_to_string_with_protocol_family_format(group, text, length, me->_family);
}

void freeResource(ZOVA_Transport_UDP *me, ZOVA_Transport_UDP_RecvResource_t *r) {
  if (r->_socket != -1) me->_socketFactory->destroy_socket(me->_socketFactory, r->_socket);
  QEXOsapiHeap_freeBufferAligned(r->_sourceAddress);
  QEXOsapiHeap_freeStructure(r);
}

// Takes the resource's pending unblock request, if any.
bool takeUnblockRequest(ZOVA_Transport_UDP_RecvResource_t *r) {
  return r->_unblockRequested.exchange(0, std::memory_order_acq_rel) != 0;
}

// After an unblock request was set: waits until no receive can stay blocked in the resource's
// socket. A receive that is not in its read, or that takes the request, needs nothing more. The
// socket itself is not looked into meanwhile: on Linux a look at a UDP socket (poll, or the size of
// its first datagram) moves what waits in it to the queue that reads take from, and a receive that
// was just going to sleep then sleeps with the datagram beside it, never woken by its arrival. A
// receive still blocked once the wait is over, the request untaken, is ended by shutting the
// socket's read side down (Linux wakes a reader of an unconnected datagram socket so, though the
// call answers ENOTCONN). What the socket holds or receives later is still read; once it is empty,
// every receive on the resource returns at once, and the resource is only good for its removal. A
// unicast resource waits up to ZOVA_TRANSPORT_UDP_UNBLOCK_WAIT_MS for its receive to take the
// request (no time when no unblock datagram could be sent); a multicast resource is sent no
// datagram and its read side is shut down at once.
void awaitUnblock(ZOVA_Transport_UDP *me, ZOVA_Transport_UDP_RecvResource_t *r, int waitMs, const char *method) {
  if (r->_socket == -1) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (r->_receiving.load(std::memory_order_seq_cst) == 0 || r->_unblockRequested.load(std::memory_order_seq_cst) == 0) {
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  r->_readShut.store(1, std::memory_order_release);
  shutdown(r->_socket, SHUT_RD);
  if (!r->_multicast) {
    ZOVA_TransportLog_text(ZOVA_Transport_UDP_submodule(me), QEXLog_LEVEL_WARNING, method,
                           "blocked receive not woken by its unblock message: the receive socket's read side is shut down");
  }
}

}  // namespace

int ZOVA_Transport_UDP_create_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                ZOVA_Transport_RecvResource_t *recvresource_out,
                                                ZOVA_Transport_Port_t *dest_port_inout,
                                                const ZOVA_Transport_Address *multicast_address_in,
                                                ZOVA_Transport_Priority) {
  static const char *const METHOD = "ZOVA_Transport_UDP_create_recvresource_rrEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), METHOD,
                      me == nullptr || recvresource_out == nullptr || dest_port_inout == nullptr, return 0);
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  *recvresource_out = nullptr;
  bool multicast = ZOVA_Transport_Address_isMulticast(multicast_address_in) != 0;
  if (multicast ? me->_property.multicast_enabled == 0 : me->_property.unicast_enabled == 0) {
    return 0;
  }
  ZOVA_Transport_UDP_RecvResource_t *r = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&r, "struct ZOVA_Transport_UDP_RecvResource_t", ZOVA_TransportLog_g_module,
                                          sub, METHOD) == nullptr) {
    return 0;
  }
  REDAInlineListNode_init(&r->_node);
  r->_socket = -1;
  new (&r->_unblockRequested) std::atomic<int32_t>(0);
  new (&r->_receiving) std::atomic<int32_t>(0);
  new (&r->_readShut) std::atomic<int32_t>(0);
  r->_multicast = multicast ? 1 : 0;
  if (multicast) r->_group = *multicast_address_in;
  // The factory joins the group on the transport's interfaces: keep them still meanwhile.
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) {
    freeResource(me, r);
    return 0;
  }
  int port = static_cast<int>(*dest_port_inout);
  r->_socket = me->_socketFactory->create_receive_socket(me->_socketFactory, &port, me, multicast ? &r->_group : nullptr);
  bool ok = r->_socket != -1;
  if (!ok) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_CREATION_FAILURE_s, "socket");
  }
  if (ok) {
    r->_port = static_cast<ZOVA_Transport_Port_t>(port);
    r->_unblockRequested.store(0);
    int size = me->_family == 2 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
    void *buffer = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&buffer, static_cast<size_t>(size), 4) == nullptr) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd,
                  size, 4);
      ok = false;
    } else {
      r->_sourceAddress = static_cast<sockaddr *>(buffer);
    }
  }
  if (ok && multicast) {
    REDAInlineList_addNodeToFrontEA(&me->_multicastRecvResources, &r->_node);
  }
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  if (!ok) {
    freeResource(me, r);
    return 0;
  }
  if (multicast) {
    char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
    groupText(me, &r->_group, text, sizeof text);
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                &ZOVA_TransportLog_RECVRESOURCE_MULTICAST_CREATED_sd, text, port);
  } else {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                &ZOVA_TransportLog_RECVRESOURCE_CREATED_d, port);
  }
  *dest_port_inout = static_cast<ZOVA_Transport_Port_t>(port);
  *recvresource_out = r;
  return 1;
}

void ZOVA_Transport_UDP_destroy_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                  const ZOVA_Transport_RecvResource_t *recvresource_in) {
  static const char *const METHOD = "ZOVA_Transport_UDP_destroy_recvresource_rrEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  ZOVA_Transport_UDP_RecvResource_t *r = checkedResourceOf(me, recvresource_in, METHOD);
  if (r == nullptr) return;
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  auto closeSocket = [&] {
    if (r->_socket != -1 && !me->_socketFactory->destroy_socket(me->_socketFactory, r->_socket)) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s,
                  "socket");
    }
    r->_socket = -1;
  };
  if (r->_multicast) {
    char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
    groupText(me, &r->_group, text, sizeof text);
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                &ZOVA_TransportLog_RECVRESOURCE_MULTICAST_DELETED_sd, text, static_cast<int>(r->_port));
    // Interface updates join and leave the groups of the listed resources under the mutex: the
    // resource leaves the list before its socket closes, so that no update reaches a descriptor
    // that is closed and may already belong to another socket or file.
    bool locked = ZOVA_Transport_UDP_takeMutex(me, METHOD);
    REDAInlineList_removeNodeEA(&me->_multicastRecvResources, &r->_node);
    closeSocket();
    if (locked) ZOVA_Transport_UDP_giveMutex(me, METHOD);
  } else {
    closeSocket();
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                &ZOVA_TransportLog_RECVRESOURCE_DELETED_d, static_cast<int>(r->_port));
  }
  freeResource(me, r);
}

int ZOVA_Transport_UDP_share_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                               const ZOVA_Transport_RecvResource_t *recvresource_in,
                                               ZOVA_Transport_Port_t recv_port_in,
                                               const ZOVA_Transport_Address *multicast_address_in,
                                               ZOVA_Transport_Priority) {
  static const char *const METHOD = "ZOVA_Transport_UDP_share_recvresource_rrEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  ZOVA_Transport_UDP_RecvResource_t *r = checkedResourceOf(me, recvresource_in, METHOD);
  if (r == nullptr) return 0;
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  // A resource whose read side was shut down to end a receive only waits for its removal.
  if (recv_port_in != r->_port || r->_socket == -1 || r->_readShut.load(std::memory_order_acquire) != 0) return 0;
  if (!ZOVA_Transport_Address_isMulticast(multicast_address_in)) return 1;
  if (!r->_multicast) return 0;
  // A receive blocked in the socket gets the new group's datagrams without being woken: nothing is
  // sent to the resource (a datagram to its group or port would reach every socket on them).
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) return 0;
  int ok = 1;
  bool any = false;
  for (int i = 0; i < me->_interfaceCount && ok; ++i) {
    const ZOVA_Transport_IP_Interface_t &itf = me->_interfaceArray[i];
    if ((itf.flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST) == 0) continue;
    any = true;
    if (ZOVA_Transport_UDP_setOption(me, r->_socket, QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, &itf,
                                     multicast_address_in)) {
      continue;
    }
    int error = QEXOsapiSocket_getLastError();
    if (error == QEX_OSAPI_SOCKET_ERROR_ADDRESS_NOT_AVAILABLE || ZOVA_Transport_UDP_isAlreadyAdded(error)) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD,
                  &ZOVA_TransportLog_MULTICAST_ALREADY_ADDED);
      if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING)) {
        ZOVA_Transport_Address_print(multicast_address_in, "multicast_address_in", 1);
        ZOVA_Transport_Address_print(&itf.address, "interface", 1);
      }
    } else {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX,
                  "ADD_MEMBERSHIP", error);
      ok = 0;
    }
  }
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  if (ok && !any) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &ZOVA_TransportLog_NO_MULTICAST_INTERFACE);
    return 0;
  }
  return ok;
}

int ZOVA_Transport_UDP_unshare_recvresource_rrEA(ZOVA_Transport_Plugin *self,
                                                 const ZOVA_Transport_RecvResource_t *recvresource_in,
                                                 ZOVA_Transport_Port_t recv_port_in,
                                                 const ZOVA_Transport_Address *multicast_address_in,
                                                 ZOVA_Transport_Priority) {
  static const char *const METHOD = "ZOVA_Transport_UDP_unshare_recvresource_rrEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  ZOVA_Transport_UDP_RecvResource_t *r = checkedResourceOf(me, recvresource_in, METHOD);
  if (r == nullptr) return 0;
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  if (recv_port_in != r->_port) {
    ZOVA_TransportLog_text(sub, QEXLog_LEVEL_ERROR, METHOD, "recv_port does not match");
    return 0;
  }
  if (!ZOVA_Transport_Address_isMulticast(multicast_address_in) || r->_multicast) return 1;
  ZOVA_TransportLog_text(sub, QEXLog_LEVEL_ERROR, METHOD, "does not support multicast");
  return 0;
}

int ZOVA_Transport_UDP_logOutUnknownMessageReceived(ZOVA_Transport_UDP *me, int socket,
                                                    const struct sockaddr *source, const char *text) {
  static const char *const METHOD = "ZOVA_Transport_UDP_logOutUnknownMessageReceived";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  if (!QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING)) return 1;
  ZOVA_Transport_Address a{};
  ZOVA_Transport_SocketUtil_Address_to_transportAddress(source, &a, me->_family);
  char host[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
  ZOVA_Transport_Address_to_string_with_protocol_family_format(&a, host, sizeof host, me->_family);
  unsigned port = me->_family == 2 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(source)->sin6_port)
                                   : ntohs(reinterpret_cast<const sockaddr_in *>(source)->sin_port);
  QEXLog_printf(ZOVA_TransportLog_UNKNOWN_MESSAGE_ssusu.format, METHOD, text,
                static_cast<unsigned>(socket) & 0xFFFFu, host, port);
  return 1;
}

int ZOVA_Transport_UDP_receive_rEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message_out,
                                   const ZOVA_Transport_Buffer *buffer_in,
                                   const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_UDP_receive_rEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, me == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, message_out == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, buffer_in == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, recvresource_in == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, *recvresource_in == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      buffer_in->pointer == nullptr || buffer_in->length < me->_property.parent.message_size_max,
                      return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, worker == nullptr, return 0);
  ZOVA_Transport_UDP_RecvResource_t *r = resourceOf(recvresource_in);
  const bool nonBlocking =
      (me->_property.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) != 0;
  const socklen_t sourceRoom = me->_family == 2 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  const int32_t sizeMax = me->_property.parent.message_size_max;
  for (;;) {
    // Marked as receiving before the request is looked at: an unblock that sets its request after
    // the look finds the mark and sees to it that the read ends.
    r->_receiving.store(1, std::memory_order_seq_cst);
    // A pending unblock request returns before anything is read, so data waiting in the socket
    // stays there for the next receive.
    if (r->_unblockRequested.load(std::memory_order_seq_cst) != 0 && takeUnblockRequest(r)) {
      r->_receiving.store(0, std::memory_order_seq_cst);
      message_out->buffer.length = 0;
      message_out->buffer.pointer = nullptr;
      return -1;
    }
    if (!nonBlocking) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_BLOCKING_ON_sX,
                  REDAWorker_getLogName(worker), static_cast<unsigned>(r->_port));
    }
    message_out->buffer.pointer = buffer_in->pointer;
    int length = -1;
    int error = 0;
    if (r->_socket == -1) {
      r->_receiving.store(0, std::memory_order_seq_cst);
    } else {
      // One system call per message, with no timer armed: the read blocks until a datagram comes
      // (an unblock's own, or, when that is lost, the shutdown of the read side ends it).
      socklen_t sourceLength = sourceRoom;
      ssize_t received = recvfrom(r->_socket, buffer_in->pointer, static_cast<size_t>(buffer_in->length),
                                  nonBlocking ? MSG_DONTWAIT | MSG_TRUNC : MSG_TRUNC, r->_sourceAddress, &sourceLength);
      error = received < 0 ? errno : 0;
      r->_receiving.store(0, std::memory_order_seq_cst);
      if (received < 0) {
        if (error == EINTR || (!nonBlocking && (error == EAGAIN || error == EWOULDBLOCK))) continue;
      } else if (received == 0 && r->_readShut.load(std::memory_order_acquire) != 0) {
        // The read side is shut down and the socket is empty: nothing more comes.
        takeUnblockRequest(r);
        message_out->buffer.length = 0;
        message_out->buffer.pointer = nullptr;
        return -1;
      } else if (received > sizeMax) {
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_DATAGRAM_TOO_LONG_dd,
                    static_cast<int>(received), sizeMax);
        continue;
      } else {
        length = static_cast<int>(received);
      }
    }
    // A datagram read together with an unblock request is still delivered: the request stays and
    // the next receive returns at once.
    if (length == -1) {
      if (r->_unblockRequested.load(std::memory_order_acquire) != 0 && takeUnblockRequest(r)) {
        message_out->buffer.length = 0;
        message_out->buffer.pointer = nullptr;
        return -1;
      }
      if (r->_socket == -1) {
        message_out->buffer.length = -1;
        return 1;
      }
      message_out->buffer.length = 0;
      message_out->buffer.pointer = nullptr;
      if (error == EAGAIN || error == EWOULDBLOCK) return 1;
      ZOVA_TransportLog_osFailure(sub, QEXLog_LEVEL_ERROR, METHOD, "recvfrom", error);
      return 0;
    }
    if (length <= ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_WOKE_UP_s,
                  REDAWorker_getLogName(worker));
      if (length == ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE &&
          std::memcmp(buffer_in->pointer, me->_unblockMessage, ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE) == 0) {
        // Our own unblock message: it returns once per request; one whose request was already taken
        // (the receive saw the request before the datagram came) is dropped.
        if (takeUnblockRequest(r)) {
          message_out->buffer.length = 0;
          message_out->buffer.pointer = nullptr;
          return -1;
        }
        continue;
      }
      if (length == ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE ||
          (length == ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE &&
           std::memcmp(buffer_in->pointer, ZOVA_TRANSPORT_UDP_PING_MESSAGE, ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE) == 0)) {
        continue;
      }
      ZOVA_Transport_UDP_logOutUnknownMessageReceived(me, r->_socket, r->_sourceAddress, "got unknown message");
      continue;
    }
    message_out->buffer.length = length;
    message_out->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
    bool user = (r->_port & 1u) != 0;
    me->_statistics[user ? ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_RECEIVED : ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_RECEIVED]
        .fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
    me->_statistics[user ? ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_RECEIVED
                         : ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_RECEIVED]
        .fetch_add(1, std::memory_order_relaxed);
    if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_ALL)) {
      if (me->_family == 1) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(r->_sourceAddress);
        QEXLog_printFunctionMessage(METHOD, &ZOVA_TransportLog_RECEIVED_V4_sdXd, REDAWorker_getLogName(worker),
                                    length, in->sin_addr.s_addr, ntohs(in->sin_port));
      } else {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(r->_sourceAddress);
        uint32_t w[4];
        std::memcpy(w, in6->sin6_addr.s6_addr, 16);
        QEXLog_printFunctionMessage(METHOD, &ZOVA_TransportLog_RECEIVED_V6_sdXXXXd,
                                    REDAWorker_getLogName(worker), length, w[0], w[1], w[2], w[3],
                                    ntohs(in6->sin6_port));
      }
    }
    return 1;
  }
}

int ZOVA_Transport_UDP_unblock_socket(ZOVA_Transport_UDP *, int) {
  // Pending socket reads cannot be cancelled here (no cancel function): nothing to do.
  return 1;
}

int ZOVA_Transport_UDP_unblock_receive_rrEA(ZOVA_Transport_Plugin *self,
                                            const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_UDP_unblock_receive_rrEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, me == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      (me->_property.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) != 0,
                      return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      recvresource_in == nullptr || *recvresource_in == nullptr, return 0);
  if (me->_cancelFunction != nullptr) {
    ZOVA_Transport_UDP_unblock_socket(me, resourceOf(recvresource_in)->_socket);
  }
  // The request that the unblock message sets is what ends the receive; the datagram only wakes
  // it. When the datagram cannot be sent (logged) or is lost, or none is sent (a multicast
  // resource), the wait below still ends a blocked receive, so the unblock succeeds either way.
  if (me->_family != 1 && me->_family != 2) {
    return ZOVA_Transport_UDP_send_unblock_message(me, recvresource_in, worker);  // refused there, no request set
  }
  ZOVA_Transport_UDP_RecvResource_t *r = resourceOf(recvresource_in);
  const bool sent = ZOVA_Transport_UDP_send_unblock_message(me, recvresource_in, worker) != 0;
  awaitUnblock(me, r, sent && !r->_multicast ? ZOVA_TRANSPORT_UDP_UNBLOCK_WAIT_MS : 0, METHOD);
  return 1;
}

int ZOVA_Transport_UDP_send_unblock_message(ZOVA_Transport_UDP *me,
                                            const ZOVA_Transport_RecvResource_t *recvresource_in, REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_UDP_send_unblock_message";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, me == nullptr, return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      (me->_property.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) != 0,
                      return 0);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      recvresource_in == nullptr || *recvresource_in == nullptr, return 0);
  ZOVA_Transport_UDP_RecvResource_t *r = resourceOf(recvresource_in);
  if (me->_family != 1 && me->_family != 2) {
    ZOVA_TransportLog_failure(sub, METHOD, "family parameter not valid");
    return 0;
  }
  sockaddr_storage address;
  socklen_t length = ZOVA_Transport_UDP_makeSocketAddress(me, &address, r->_port);
  if (worker != nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_SIGNALLING_sX,
                REDAWorker_getLogName(worker), static_cast<unsigned>(r->_port));
  }
  // The request first, then the datagram: a receive that it wakes finds the request.
  r->_unblockRequested.store(1, std::memory_order_release);
  if (r->_multicast) {
    // Every socket of the host that receives the group gets what is sent to it, and the port of a
    // group is shared, so a datagram to the port on the loopback address may reach another
    // process's socket as well: a multicast resource is sent nothing. Its unblock shuts the read
    // side of its socket down instead.
    return 1;
  }
  if (me->_family == 1) {
    reinterpret_cast<sockaddr_in *>(&address)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else {
    reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr = in6addr_loopback;
  }
  if (QEXOsapiSocket_sendTo(me->_unicastSocket, me->_unblockMessage, ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE,
                            reinterpret_cast<sockaddr *>(&address), length) != ZOVA_TRANSPORT_UDP_UNBLOCK_MESSAGE_SIZE) {
    ZOVA_TransportLog_text(sub, QEXLog_LEVEL_ERROR, METHOD, "unblock receive resource message failed");
    return 0;
  }
  return 1;
}
