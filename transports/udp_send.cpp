#include <sys/uio.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/socket.h"
#include "transports/transport_log.h"
#include "transports/udp.h"
#include "transports/udp_internal.h"

namespace {

ZOVA_Transport_UDP_SendResource_t *resourceOf(const ZOVA_Transport_SendResource_t *handle) {
  return static_cast<ZOVA_Transport_UDP_SendResource_t *>(*handle);
}

bool isV4Mapped(const ZOVA_Transport_Address *a) {
  static const uint8_t zero[10] = {};
  return std::memcmp(a->network_ordered_value, zero, 10) == 0 && a->network_ordered_value[10] == 0xFF &&
         a->network_ordered_value[11] == 0xFF;
}

void closeResourceSockets(ZOVA_Transport_UDP *me, ZOVA_Transport_UDP_SendResource_t *r, const char *method) {
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  if (r->_socket != -1 && !me->_socketFactory->destroy_socket(me->_socketFactory, r->_socket)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s,
                "unicast socket");
  }
  r->_socket = -1;
  if (r->_socketArray != nullptr) {
    for (int i = 0; i < r->_socketArrayCapacity; ++i) {
      if (r->_socketArray[i] != -1 && !me->_socketFactory->destroy_socket(me->_socketFactory, r->_socketArray[i])) {
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_DESTRUCTION_FAILURE_s,
                    "multicast socket");
      }
    }
    ZOVA_Transport_UDP_freeIntArray(me, r->_socketArray, r->_socketArrayCapacity);
    r->_socketArray = nullptr;
    r->_socketArrayCapacity = 0;
  }
}

// Pings a unicast destination from the resource's socket or the default unicast socket.
void sendPing(ZOVA_Transport_UDP *me, const ZOVA_Transport_UDP_SendResource_t *r, const ZOVA_Transport_Address *dest,
              ZOVA_Transport_Port_t port, const char *method) {
  sockaddr_storage address;
  socklen_t length = ZOVA_Transport_UDP_makeSocketAddress(me, &address, port);
  if (!ZOVA_Transport_UDP_mapDestinationAddressEA(me, &address, dest) || !me->_property.send_ping) return;
  int s = r->_socket != -1 ? r->_socket : me->_unicastSocket;
  if (QEXOsapiSocket_sendTo(s, ZOVA_TRANSPORT_UDP_PING_MESSAGE, ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE,
                            reinterpret_cast<sockaddr *>(&address), length) < 1) {
    ZOVA_TransportLog_text(ZOVA_Transport_UDP_submodule(me), QEXLog_LEVEL_WARNING, method, "send ping failed");
  }
}

}  // namespace

int32_t ZOVA_Transport_UDP_map_transport_priority(const ZOVA_Transport_UDP_Property *property, int32_t priority) {
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4,
                      "ZOVA_Transport_UDP_map_transport_priority",
                      property == nullptr || property->transport_priority_mask == 0, return 0);
  uint32_t v = static_cast<uint32_t>(priority) & static_cast<uint32_t>(property->transport_priority_mask);
  uint32_t m = static_cast<uint32_t>(property->transport_priority_mask);
  while ((m & 0xFFFF0000u) != 0) {
    m >>= 4;
    v >>= 4;
  }
  uint32_t range = static_cast<uint32_t>(property->transport_priority_mapping_high) -
                   static_cast<uint32_t>(property->transport_priority_mapping_low);
  return static_cast<int32_t>((v * range) / m + static_cast<uint32_t>(property->transport_priority_mapping_low));
}

int ZOVA_Transport_UDP_setTransportPriority(ZOVA_Transport_UDP *me, int socket, int32_t value) {
  static const char *const METHOD = "ZOVA_Transport_UDP_setTransportPriority";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  if (me->_family == 2) {
    ZOVA_TransportLog_text(sub, QEXLog_LEVEL_WARNING, METHOD, "socket priority disabled for IPv6");
    return 0;
  }
  int v = value;
  if (QEXOsapiSocket46_setOption(socket, QEX_OSAPI_SOCKET_OPTION_TOS, &v, sizeof v, 1) != 0) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX,
                "TOS", QEXOsapiSocket_getLastError());
    return 0;
  }
  return 1;
}

void ZOVA_Transport_UDP_updatePriorityRange(ZOVA_Transport_UDP *me, int32_t value) {
  if (me->_lowestPriority == -1 && me->_highestPriority == -1) {
    me->_lowestPriority = me->_highestPriority = value;
    return;
  }
  if (value < me->_lowestPriority) me->_lowestPriority = value;
  if (value > me->_highestPriority) me->_highestPriority = value;
}

int ZOVA_Transport_UDP_create_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                ZOVA_Transport_SendResource_t *sendresource_out,
                                                const ZOVA_Transport_Address *dest_address_in,
                                                ZOVA_Transport_Port_t dest_port_in,
                                                ZOVA_Transport_Priority transport_priority_in) {
  static const char *const METHOD = "ZOVA_Transport_UDP_create_sendresource_srEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4, METHOD, me == nullptr, return 0);
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      sendresource_out == nullptr || dest_address_in == nullptr ||
                          !ZOVA_Transport_UDP_is_valid_address(self, dest_address_in) || dest_port_in == 0,
                      return 0);
  *sendresource_out = nullptr;
  bool multicast = ZOVA_Transport_Address_isMulticast(dest_address_in) != 0;
  if (me->_family == 2 && !me->_property.enable_v4mapped && isV4Mapped(dest_address_in)) return 0;
  if (multicast ? !me->_property.multicast_enabled : !me->_property.unicast_enabled) return 0;
  ZOVA_Transport_UDP_SendResource_t *r = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&r, "struct ZOVA_Transport_UDP_SendResource_t", ZOVA_TransportLog_g_module,
                                          sub, METHOD) == nullptr) {
    return 0;
  }
  REDAInlineListNode_init(&r->_node);
  r->_socket = -1;
  // The interfaces stay still while the resource takes its sockets on them.
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) {
    QEXOsapiHeap_freeStructure(r);
    return 0;
  }
  bool ok = true;
  const bool masked = me->_property.transport_priority_mask != 0;
  if (transport_priority_in != 0) {
    int32_t mapped = masked ? ZOVA_Transport_UDP_map_transport_priority(&me->_property, transport_priority_in) : 0;
    if (!multicast) {
      r->_socket = me->_socketFactory->create_send_socket(me->_socketFactory, &r->_port, me, nullptr, nullptr);
      if (r->_socket == -1) {
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "socket");
        ok = false;
      } else if (masked && !ZOVA_Transport_UDP_setTransportPriority(me, r->_socket, mapped)) {
        ZOVA_TransportLog_text(sub, QEXLog_LEVEL_WARNING, METHOD, "set priority failed");
      }
    } else if (me->_interfaceCount <= 0 ||
               !ZOVA_Transport_UDP_allocateIntArray(me, &r->_socketArray, me->_interfaceCount,
                                                    &r->_socketArrayCapacity)) {
      if (me->_interfaceCount > 0) ZOVA_TransportLog_failure(sub, METHOD, "allocateIntArray failed");
      else QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_NO_MULTICAST_INTERFACE);
      ok = false;
    } else {
      for (int i = 0; i < r->_socketArrayCapacity; ++i) r->_socketArray[i] = -1;
      bool any = false;
      for (int i = 0; i < me->_interfaceCount && ok; ++i) {
        const ZOVA_Transport_IP_Interface_t &itf = me->_interfaceArray[i];
        if ((itf.flags & (ZOVA_TRANSPORT_IP_FLAG_MULTICAST | ZOVA_TRANSPORT_IP_FLAG_UP)) !=
            (ZOVA_TRANSPORT_IP_FLAG_MULTICAST | ZOVA_TRANSPORT_IP_FLAG_UP)) {
          continue;
        }
        any = true;
        r->_socketArray[i] = me->_socketFactory->create_send_socket(me->_socketFactory, nullptr, me, &itf.address,
                                                                    &itf.index);
        if (r->_socketArray[i] == -1) {
          QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                      "multicast socket");
          if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR)) {
            ZOVA_Transport_Address_print(&itf.address, "interface", 1);
          }
          ok = false;
        } else if (masked && !ZOVA_Transport_UDP_setTransportPriority(me, r->_socketArray[i], mapped)) {
          ZOVA_TransportLog_text(sub, QEXLog_LEVEL_WARNING, METHOD, "set priority failed");
        }
      }
      if (ok && !any) {
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_NO_MULTICAST_INTERFACE);
        ok = false;
      }
    }
    if (ok) ZOVA_Transport_UDP_updatePriorityRange(me, mapped);
  }
  r->_priority = transport_priority_in;
  if (ok && !multicast) {
    sendPing(me, r, dest_address_in, dest_port_in, METHOD);
  }
  if (ok && r->_socketArray != nullptr) {
    REDAInlineList_addNodeToFrontEA(&me->_multicastSendResources, &r->_node);
  }
  if (!ok) {
    closeResourceSockets(me, r, METHOD);
  }
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  if (!ok) {
    QEXOsapiHeap_freeStructure(r);
    return 0;
  }
  QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
              &ZOVA_TransportLog_SENDRESOURCE_CREATED_Xd, ZOVA_Transport_Address_getIpv4(dest_address_in),
              static_cast<int>(dest_port_in));
  *sendresource_out = r;
  return 1;
}

void ZOVA_Transport_UDP_destroy_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                                  const ZOVA_Transport_SendResource_t *sendresource_in) {
  static const char *const METHOD = "ZOVA_Transport_UDP_destroy_sendresource_srEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4, METHOD,
                      me == nullptr || sendresource_in == nullptr || *sendresource_in == nullptr, return);
  ZOVA_Transport_UDP_SendResource_t *r = resourceOf(sendresource_in);
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) return;
  if (r->_socketArray != nullptr) {
    REDAInlineList_removeNodeEA(&me->_multicastSendResources, &r->_node);
  }
  {
    // No send may be inside one of these sockets while they close.
    pthread_rwlock_wrlock(&me->_interfaceLock);
    closeResourceSockets(me, r, METHOD);
    pthread_rwlock_unlock(&me->_interfaceLock);
  }
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  QEXLog_emit(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), QEXLog_LEVEL_STATUS_LOCAL, METHOD,
              &ZOVA_TransportLog_SENDRESOURCE_DELETED);
  QEXOsapiHeap_freeStructure(r);
}

int ZOVA_Transport_UDP_share_sendresource_srEA(ZOVA_Transport_Plugin *self,
                                               const ZOVA_Transport_SendResource_t *sendresource_in,
                                               const ZOVA_Transport_Address *dest_address_in,
                                               ZOVA_Transport_Port_t dest_port_in,
                                               ZOVA_Transport_Priority transport_priority_in) {
  static const char *const METHOD = "ZOVA_Transport_UDP_share_sendresource_srEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4, METHOD,
                      me == nullptr || sendresource_in == nullptr || *sendresource_in == nullptr ||
                          dest_address_in == nullptr,
                      return 0);
  ZOVA_Transport_UDP_SendResource_t *r = resourceOf(sendresource_in);
  if (transport_priority_in != r->_priority) return 0;
  if (me->_family == 2 && !me->_property.enable_v4mapped && isV4Mapped(dest_address_in)) return 0;
  if (ZOVA_Transport_Address_isMulticast(dest_address_in)) {
    return me->_property.multicast_enabled && (r->_priority == 0 || r->_socketArray != nullptr) ? 1 : 0;
  }
  if (!me->_property.unicast_enabled || (r->_priority != 0 && r->_socket == -1)) return 0;
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) return 1;
  sendPing(me, r, dest_address_in, dest_port_in, METHOD);
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  return 1;
}

int ZOVA_Transport_UDP_unshare_sendresource_srEA(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *,
                                                 const ZOVA_Transport_Address *, ZOVA_Transport_Port_t,
                                                 ZOVA_Transport_Priority) {
  return 1;
}

int ZOVA_Transport_UDP_sendToMultipleSockets(ZOVA_Transport_UDP *me, const int *sockets, int socket_count,
                                             const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in,
                                             int total_bytes, const struct sockaddr *address,
                                             socklen_t address_length) {
  static const char *const METHOD = "ZOVA_Transport_UDP_sendToMultipleSockets";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  if (sockets == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "no sockets to send");
    return -1;
  }
  // The gather list goes to the system as it stands: one iovec per buffer.
  iovec vectors[IOV_MAX < 1024 ? IOV_MAX : 1024];
  if (buffer_count_in > static_cast<int>(sizeof vectors / sizeof vectors[0])) return -1;
  for (int i = 0; i < buffer_count_in; ++i) {
    vectors[i].iov_base = buffer_in[i].pointer;
    vectors[i].iov_len = static_cast<size_t>(buffer_in[i].length);
  }
  msghdr header{};
  header.msg_name = const_cast<sockaddr *>(address);
  header.msg_namelen = address_length;
  header.msg_iov = vectors;
  header.msg_iovlen = static_cast<size_t>(buffer_count_in);
  // A single buffer goes out through sendto, which spares the kernel the message header.
  const bool single = buffer_count_in == 1;
  int result = 0;
  for (int i = 0; i < socket_count; ++i) {
    if (sockets[i] == -1) continue;
    ssize_t sent;
    do {
      sent = single ? sendto(sockets[i], vectors[0].iov_base, vectors[0].iov_len, MSG_NOSIGNAL, address, address_length)
                    : sendmsg(sockets[i], &header, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != total_bytes) {
      ZOVA_TransportLog_osFailure(sub, QEXLog_LEVEL_WARNING, METHOD, single ? "sendto" : "sendmsg",
                                  sent < 0 ? errno : EMSGSIZE);
    }
    result = sent < 0 ? 0 : static_cast<int>(sent);
  }
  return result;
}

int ZOVA_Transport_UDP_send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *sendresource_in,
                            const ZOVA_Transport_Address *dest_address_in, ZOVA_Transport_Port_t dest_port_in,
                            ZOVA_Transport_Priority, const ZOVA_Transport_Buffer buffer_in[], int buffer_count_in,
                            REDAWorker *worker) {
  static const char *const METHOD = "ZOVA_Transport_UDP_send";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4, METHOD,
                      me == nullptr || buffer_in == nullptr || buffer_count_in < 1 ||
                          buffer_count_in > me->_property.parent.gather_send_buffer_count_max || worker == nullptr ||
                          sendresource_in == nullptr || *sendresource_in == nullptr || dest_address_in == nullptr,
                      return 0);
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  ZOVA_Transport_UDP_SendResource_t *r = resourceOf(sendresource_in);
  int64_t total64 = 0;
  for (int i = 0; i < buffer_count_in; ++i) {
    if (buffer_in[i].length < 0 || (buffer_in[i].length > 0 && buffer_in[i].pointer == nullptr)) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_PRECONDITION_s,
                  "buffer_in[i].length < 0");
      return 0;
    }
    total64 += buffer_in[i].length;
  }
  if (total64 > INT_MAX) return 0;
  const int total = static_cast<int>(total64);
  sockaddr_storage address;
  socklen_t length = ZOVA_Transport_UDP_makeSocketAddress(me, &address, dest_port_in);
  bool multicast = ZOVA_Transport_Address_isMulticast(dest_address_in) != 0;
  pthread_rwlock_rdlock(&me->_interfaceLock);
  int result;
  if (multicast) {
    QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, !me->_property.multicast_enabled,
                        pthread_rwlock_unlock(&me->_interfaceLock);
                        return 0);
    if (me->_family == 1) {
      std::memcpy(&reinterpret_cast<sockaddr_in *>(&address)->sin_addr.s_addr, dest_address_in->network_ordered_value + 12,
                  4);
    } else {
      std::memcpy(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr.s6_addr, dest_address_in->network_ordered_value,
                  16);
    }
    const int *sockets = r->_socketArray != nullptr ? r->_socketArray : me->_multisocket;
    int count = r->_socketArray != nullptr ? r->_socketArrayCapacity : me->_multisocketCapacity;
    if (count > me->_interfaceCount) count = me->_interfaceCount;
    result = ZOVA_Transport_UDP_sendToMultipleSockets(me, sockets, count, buffer_in, buffer_count_in, total,
                                                      reinterpret_cast<sockaddr *>(&address), length);
  } else {
    QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD, !me->_property.unicast_enabled,
                        pthread_rwlock_unlock(&me->_interfaceLock);
                        return 0);
    if (!ZOVA_Transport_UDP_mapDestinationAddressEA(me, &address, dest_address_in)) {
      pthread_rwlock_unlock(&me->_interfaceLock);
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_ALL, METHOD, &ZOVA_TransportLog_SENT_V4_sdXd,
                  REDAWorker_getLogName(worker), 0, ZOVA_Transport_Address_getIpv4(dest_address_in),
                  static_cast<int>(dest_port_in));
      return 1;
    }
    int s = r->_socket != -1 ? r->_socket : me->_unicastSocket;
    result = ZOVA_Transport_UDP_sendToMultipleSockets(me, &s, 1, buffer_in, buffer_count_in, total,
                                                      reinterpret_cast<sockaddr *>(&address), length);
  }
  pthread_rwlock_unlock(&me->_interfaceLock);
  bool user = (dest_port_in & 1u) != 0;
  if (result != -1) {
    me->_statistics[user ? ZOVA_TRANSPORT_UDP_STAT_USER_BYTES_SENT : ZOVA_TRANSPORT_UDP_STAT_BUILTIN_BYTES_SENT]
        .fetch_add(static_cast<uint64_t>(result), std::memory_order_relaxed);
  }
  me->_statistics[user ? ZOVA_TRANSPORT_UDP_STAT_USER_MESSAGES_SENT : ZOVA_TRANSPORT_UDP_STAT_BUILTIN_MESSAGES_SENT]
      .fetch_add(1, std::memory_order_relaxed);
  if (result != total) {
    ZOVA_TransportLog_text(sub, QEXLog_LEVEL_WARNING, METHOD, "send message size count");
    return 0;
  }
  if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_ALL)) {
    if (me->_family == 1) {
      QEXLog_printFunctionMessage(METHOD, &ZOVA_TransportLog_SENT_V4_sdXd, REDAWorker_getLogName(worker), total,
                                  ZOVA_Transport_Address_getIpv4(dest_address_in), static_cast<int>(dest_port_in));
    } else {
      uint32_t w[4];
      std::memcpy(w, dest_address_in->network_ordered_value, 16);
      QEXLog_printFunctionMessage(METHOD, &ZOVA_TransportLog_SENT_V6_sdXXXXd, REDAWorker_getLogName(worker),
                                  total, w[0], w[1], w[2], w[3], static_cast<int>(dest_port_in));
    }
  }
  return 1;
}
