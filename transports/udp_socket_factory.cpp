#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket.h"
#include "transports/socket_util.h"
#include "transports/transport_log.h"
#include "transports/udp.h"
#include "transports/udp_internal.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_SOCKETUTIL;

void warnOption(const char *method, uint32_t level, const char *label) {
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, level, method, &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX, label,
              QEXOsapiSocket_getLastError());
}

// Sets the buffer size (unless -1) and reports a size the system did not take.
void setBufferSize(int s, int option, int size, int family, const char *method, const char *label,
                   const QEXLogMessage *notSet) {
  if (size != -1 && QEXOsapiSocket46_setOption(s, option, &size, sizeof size, family) != 0) {
    warnOption(method, QEXLog_LEVEL_WARNING, label);
  }
  int actual = 0;
  int length = sizeof actual;
  int r = family == 2 ? QEXOsapiSocket6_getOption(s, option, &actual, &length)
                      : QEXOsapiSocket_getOption(s, option, &actual, &length);
  if (r != 0) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &ZOVA_TransportLog_GETSOCKOPT_FAILURE_sX,
                label, QEXOsapiSocket_getLastError());
  } else if (actual != size && actual != 2 * size) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, notSet, size, actual);
  }
}

int createSendSocket(ZOVA_Transport_UDP *plugin, int *port_out, const ZOVA_Transport_Address *interface_address,
                     const int32_t *interface_index, int family, const char *method) {
  const ZOVA_Transport_UDP_Property &p = plugin->_property;
  if (port_out != nullptr) *port_out = 0;
  int s = QEXOsapiSocket_create(family == 1 ? QEX_OSAPI_SOCKET_KIND_UDPv4_OVERLAPPED : QEX_OSAPI_SOCKET_KIND_UDPv6);
  if (s < 0) {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, method, "socket", QEXOsapiSocket_getLastError());
    return -1;
  }
  bool forInterface = family == 1 ? interface_address != nullptr : interface_index != nullptr;
  if (p.send_blocking == ZOVA_TRANSPORT_UDP_SEND_BLOCKING_NEVER ||
      (p.send_blocking == ZOVA_TRANSPORT_UDP_SEND_BLOCKING_UNICAST_ONLY && forInterface)) {
    if (QEXOsapiSocket_setBlocking(s, 0) != 0) {
      warnOption(method, QEXLog_LEVEL_ERROR, family == 1 ? "setsockopt(BLOCK)" : "BLOCK");
      close(s);
      return -1;
    }
  }
  if (family == 1 && p.use_checksum == 0) {
    int on = 1;
    if (QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_UDP_NOCHECKSUM, &on, sizeof on) != 0) {
      warnOption(method, QEXLog_LEVEL_WARNING, "UDP_NOCHECKSUM");
    }
  }
  setBufferSize(s, QEX_OSAPI_SOCKET_OPTION_SENDBUF, p.send_socket_buffer_size, family, method, "SENDBUF",
                &ZOVA_TransportLog_SEND_BUFFER_NOT_SET_dd);
  if (family == 2 && !forInterface) {
    return s;  // an IPv6 unicast send socket stays unbound
  }
  int port = family == 1 ? ZOVA_Transport_UDPv4_Socket_bind(s, 0) : ZOVA_Transport_UDPv6_Socket_bind(s, 0);
  if (port_out != nullptr) *port_out = port;
  if (!forInterface) return s;
  int r;
  if (family == 1) {
    uint32_t a;
    std::memcpy(&a, interface_address->network_ordered_value + 12, 4);
    r = QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, &a, sizeof a);
  } else {
    int index = *interface_index;
    r = QEXOsapiSocket6_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, &index, sizeof index);
  }
  if (r != 0) {
    warnOption(method, QEXLog_LEVEL_ERROR, "MULTICAST_IF");
    close(s);
    return -1;
  }
  int ttl = p.multicast_ttl;
  if (QEXOsapiSocket46_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL, &ttl, sizeof ttl, family) != 0) {
    warnOption(method, QEXLog_LEVEL_WARNING, "MULTICAST_TTL");
  }
  if (p.multicast_loopback_disabled) {
    int off = 0;
    if (QEXOsapiSocket46_setOption(s, QEX_OSAPI_SOCKET_OPTION_MULTICAST_LOOPBACK, &off, sizeof off, family) != 0) {
      warnOption(method, QEXLog_LEVEL_WARNING, "MULTICAST_LOOPBACK off");
    }
  }
  return s;
}

int createReceiveSocket(int *port_inout, ZOVA_Transport_UDP *plugin, const ZOVA_Transport_Address *address, int family,
                        const char *method) {
  const ZOVA_Transport_UDP_Property &p = plugin->_property;
  int s = QEXOsapiSocket_create(family == 1 ? QEX_OSAPI_SOCKET_KIND_UDPv4_OVERLAPPED : QEX_OSAPI_SOCKET_KIND_UDPv6);
  if (s < 0) {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, method, "socket", QEXOsapiSocket_getLastError());
    return -1;
  }
  bool multicast = ZOVA_Transport_Address_isMulticast(address) != 0;
  // A unicast port belongs to this socket alone (Linux binds exclusively unless both sides share);
  // every process on the host may receive a group.
  if (multicast) {
    int on = 1;
    if (QEXOsapiSocket46_setOption(s, QEX_OSAPI_SOCKET_OPTION_REUSEPORT, &on, sizeof on, family) != 0) {
      warnOption(method, QEXLog_LEVEL_ERROR, "REUSEPORT");
      close(s);
      return -1;
    }
    // Only the groups joined on this socket reach it.
    int off = 0;
    if (family == 1) {
      setsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    } else {
#ifdef IPV6_MULTICAST_ALL
      setsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_ALL, &off, sizeof off);
#endif
    }
  }
  int requested = *port_inout;
  int port = family == 1 ? ZOVA_Transport_UDPv4_Socket_bind(s, requested) : ZOVA_Transport_UDPv6_Socket_bind(s, requested);
  if (port == 0) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &ZOVA_TransportLog_INVALID_PORT_d,
                requested);
    close(s);
    return -1;
  }
  if (p.recv_socket_buffer_size != -1) {
    setBufferSize(s, QEX_OSAPI_SOCKET_OPTION_RECVBUF, p.recv_socket_buffer_size, family, method, "RECVBUF",
                  &ZOVA_TransportLog_RECV_BUFFER_NOT_SET_dd);
  }
  if ((p.parent.properties_bitmap & ZOVA_TRANSPORT_PROPERTY_BIT_BUFFER_ALWAYS_LOANED) != 0 &&
      QEXOsapiSocket_setBlocking(s, 0) != 0) {
    warnOption(method, QEXLog_LEVEL_ERROR, family == 1 ? "setsockopt(NO_BLOCK)" : "NO_BLOCK");
    close(s);
    return -1;
  }
  if (multicast) {
    bool any = false;
    for (int i = 0; i < plugin->_interfaceCount; ++i) {
      const ZOVA_Transport_IP_Interface_t &itf = plugin->_interfaceArray[i];
      uint32_t need = family == 1 ? (ZOVA_TRANSPORT_IP_FLAG_MULTICAST | ZOVA_TRANSPORT_IP_FLAG_UP)
                                  : ZOVA_TRANSPORT_IP_FLAG_MULTICAST;
      if ((itf.flags & need) != need) continue;
      any = true;
      int r;
      if (family == 1) {
        QEXOsapiSocketMembershipRequest request;
        std::memcpy(&request.group, address->network_ordered_value + 12, 4);
        std::memcpy(&request.interfaceAddress, itf.address.network_ordered_value + 12, 4);
        r = QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, &request, sizeof request);
      } else {
        sockaddr_in6 group{};
        group.sin6_family = AF_INET6;
        std::memcpy(group.sin6_addr.s6_addr, address->network_ordered_value, 16);
        r = QEXOsapiSocket_multicastAdd(s, reinterpret_cast<sockaddr *>(&group), static_cast<uint32_t>(itf.index));
      }
      if (r == 0) continue;
      int error = QEXOsapiSocket_getLastError();
      bool tolerated = error == QEX_OSAPI_SOCKET_ERROR_ADDRESS_NOT_AVAILABLE || ZOVA_Transport_UDP_isAlreadyAdded(error) ||
                       (family == 1 && error == QEX_OSAPI_SOCKET_ERROR_INVALID_ARGUMENT);
      if (tolerated) {
        QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method,
                    &ZOVA_TransportLog_MULTICAST_ALREADY_ADDED);
      } else {
        QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX,
                    "ADD_MEMBERSHIP", error);
      }
      if (QEXLog_gate(&ZOVA_TransportLog_g_module, SUB, tolerated ? QEXLog_LEVEL_WARNING : QEXLog_LEVEL_ERROR)) {
        ZOVA_Transport_Address_print(address, "multicast_address_in", 1);
        ZOVA_Transport_Address_print(&itf.address, "interface", 1);
      }
      if (!tolerated) {
        close(s);
        return -1;
      }
    }
    if (!any) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &ZOVA_TransportLog_NO_MULTICAST_INTERFACE);
    }
  }
  *port_inout = port;
  return s;
}

int destroySocket(int socket, const char *method) {
  if (socket == -1) return 1;
  if (close(socket) != 0) {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, method, "close", errno);
    return 0;
  }
  return 1;
}

}  // namespace

int ZOVA_Transport_UDPv4_SocketFactory_create_send_socket(ZOVA_Transport_UDP_SocketFactory *, int *port_out,
                                                         ZOVA_Transport_UDP *plugin,
                                                         const ZOVA_Transport_Address *interface_address,
                                                         const int32_t *interface_index) {
  return createSendSocket(plugin, port_out, interface_address, interface_index, 1,
                          "ZOVA_Transport_UDPv4_SocketFactory_create_send_socket");
}

int ZOVA_Transport_UDPv6_SocketFactory_create_send_socket(ZOVA_Transport_UDP_SocketFactory *, int *port_out,
                                                         ZOVA_Transport_UDP *plugin,
                                                         const ZOVA_Transport_Address *interface_address,
                                                         const int32_t *interface_index) {
  return createSendSocket(plugin, port_out, interface_address, interface_index, 2,
                          "ZOVA_Transport_UDPv6_SocketFactory_create_send_socket");
}

int ZOVA_Transport_UDPv4_SocketFactory_create_receive_socket(ZOVA_Transport_UDP_SocketFactory *, int *port_inout,
                                                            ZOVA_Transport_UDP *plugin,
                                                            const ZOVA_Transport_Address *address) {
  return createReceiveSocket(port_inout, plugin, address, 1, "ZOVA_Transport_UDPv4_SocketFactory_create_receive_socket");
}

int ZOVA_Transport_UDPv6_SocketFactory_create_receive_socket(ZOVA_Transport_UDP_SocketFactory *, int *port_inout,
                                                            ZOVA_Transport_UDP *plugin,
                                                            const ZOVA_Transport_Address *address) {
  return createReceiveSocket(port_inout, plugin, address, 2, "ZOVA_Transport_UDPv6_SocketFactory_create_receive_socket");
}

int ZOVA_Transport_UDPv4_SocketFactory_destroy_socket(ZOVA_Transport_UDP_SocketFactory *, int socket) {
  return destroySocket(socket, "ZOVA_Transport_UDPv4_SocketFactory_destroy_socket");
}

int ZOVA_Transport_UDPv6_SocketFactory_destroy_socket(ZOVA_Transport_UDP_SocketFactory *, int socket) {
  return destroySocket(socket, "ZOVA_Transport_UDPv6_SocketFactory_destroy_socket");
}

ZOVA_Transport_UDP_SocketFactory ZOVA_Transport_UDPv4_SocketFactory = {
    &ZOVA_Transport_UDPv4_SocketFactory_create_send_socket, &ZOVA_Transport_UDPv4_SocketFactory_create_receive_socket,
    &ZOVA_Transport_UDPv4_SocketFactory_destroy_socket};
ZOVA_Transport_UDP_SocketFactory ZOVA_Transport_UDPv6_SocketFactory = {
    &ZOVA_Transport_UDPv6_SocketFactory_create_send_socket, &ZOVA_Transport_UDPv6_SocketFactory_create_receive_socket,
    &ZOVA_Transport_UDPv6_SocketFactory_destroy_socket};
