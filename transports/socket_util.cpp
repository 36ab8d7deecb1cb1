/*
 * Converts between OS socket addresses, text and the 16-byte transport address, binds UDP sockets,
 * and handles plain IPv4 datagrams from socket creation to close. An IPv4 address sits in the last
 * 4 of the 16 bytes, and text is tried as a literal address before a name lookup is made. Binding
 * ends in reportBind, which decides success and what is logged. The datagram functions pass a raw
 * descriptor that belongs to the caller once it has been returned, and no state is kept between
 * calls.
 */
#include "transports/socket_util.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/socket.h"
#include "transports/transport_log.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_SOCKETUTIL;

// Binding through the OS layer, which reads the bound port back; requested is the port asked for.
int reportBind(const char *method, int bound, int requested, int error, const QEXLogMessage *inUse) {
  // Port 0 leaves the choice to the OS, so a nonzero result is success whatever its value.
  if (requested == 0) {
    if (bound != 0) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &ZOVA_TransportLog_BOUND_TO_X,
                  bound);
      return bound;
    }
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, method, "bind", error);
    return 0;
  }
  // A fixed port must match exactly: asking for 5000 and reading back 0 falls through to the
  // failure logs.
  if (bound == requested) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &ZOVA_TransportLog_BOUND_TO_X,
                bound);
    return bound;
  }
  // A port already taken is a warning with the caller's choice of message; other errors are logged
  // as OS failures.
  if (error == QEX_OSAPI_SOCKET_ERROR_ADDRESS_IN_USE) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, inUse, requested);
  } else {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, method, "bind", error);
    // UDP ports are 16 bits wide, so 70000 gets a second log entry that names the port, after the
    // OS error.
    if (requested > 65535) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &ZOVA_TransportLog_INVALID_PORT_d,
                  requested);
    }
  }
  return 0;
}

}  // namespace

void ZOVA_Transport_SocketUtil_Address_to_transportAddress(const struct sockaddr *socket_address,
                                                           ZOVA_Transport_Address *address_out, int family) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_Address_to_transportAddress";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, socket_address == nullptr || address_out == nullptr,
                      return);
  // The family is this API's own 1 or 2, not an AF_ constant: on Linux AF_INET is 2 and would
  // select the IPv6 branch. The sa_family inside the input is not consulted. Copying into a local
  // avoids alignment and aliasing trouble with the generic pointer.
  if (family == 1) {
    sockaddr_in in;
    std::memcpy(&in, socket_address, sizeof in);
    std::memset(address_out->network_ordered_value, 0, 12);
    std::memcpy(address_out->network_ordered_value + 12, &in.sin_addr.s_addr, 4);
  } else if (family == 2) {
    sockaddr_in6 in6;
    std::memcpy(&in6, socket_address, sizeof in6);
    std::memcpy(address_out->network_ordered_value, in6.sin6_addr.s6_addr, 16);
  } else {
    // The output is left untouched here, and with no return value the log is the only sign of
    // failure.
    ZOVA_TransportLog_failure(SUB, METHOD, "family parameter not valid");
  }
}

int ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(ZOVA_Transport_Address *address_out,
                                                                const char *host, int family) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress";
  if (family == 1) return ZOVA_Transport_SocketUtil_V4StringAddress_to_transportAddress(address_out, host);
  if (family == 2) return ZOVA_Transport_SocketUtil_V6StringAddress_to_transportAddress(address_out, host);
  ZOVA_TransportLog_failure(SUB, METHOD, "family parameter not valid");
  return 0;
}

int ZOVA_Transport_SocketUtil_V4StringAddress_to_transportAddress(ZOVA_Transport_Address *address_out,
                                                                  const char *host) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_V4StringAddress_to_transportAddress";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, address_out == nullptr, return 0);
  // Zeroing all 16 bytes first lets the lookup path below write just the last 4.
  std::memset(address_out->network_ordered_value, 0, 16);
  // A null host skips the text parse and goes to the lookup as null.
  if (host != nullptr && ZOVA_Transport_Address_parseIpv4(address_out, host)) {
    return 1;
  }
  uint8_t bytes[4];
  if (QEXOsapiSocket_getHostByName(bytes, host) != 0) {
    ZOVA_TransportLog_failure(SUB, METHOD, "QEXOsapiSocket_getHostByName");
    return 0;
  }
  std::memcpy(address_out->network_ordered_value + 12, bytes, 4);
  return 1;
}

int ZOVA_Transport_SocketUtil_V6StringAddress_to_transportAddress(ZOVA_Transport_Address *address_out,
                                                                  const char *host) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_V6StringAddress_to_transportAddress";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, address_out == nullptr, return 0);
  char hostName[64];
  if (host == nullptr) {
    if (gethostname(hostName, sizeof hostName) != 0) {
      ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, METHOD, "gethostname", errno);
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD,
                  &ZOVA_TransportLog_UNRESOLVED_IPV6_HOST_s, "");
      return 0;
    }
    // POSIX does not promise a terminator when the name is cut to fit, so one is forced before the
    // buffer is used as text.
    hostName[sizeof hostName - 1] = '\0';
    host = hostName;
  }
  // A failed parse clears its target, so it works on a local; address_out changes only when this
  // function returns 1. Dotted IPv4 text also passes here and gives the IPv4 layout.
  ZOVA_Transport_Address parsed;
  if (ZOVA_Transport_Address_from_string(&parsed, host)) {
    *address_out = parsed;
    return 1;
  }
  addrinfo hints{};
  // With AF_INET6 the resolver returns IPv6 entries only, and SOCK_DGRAM avoids repeats of an
  // address for other socket types. Just the first entry is used.
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *result = nullptr;
  int r = getaddrinfo(host, nullptr, &hints, &result);
  bool ok = false;
  if (r != 0) {
    // getaddrinfo returns its own EAI codes; errno has the cause only when the code is EAI_SYSTEM.
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_WARNING, METHOD, "getaddrinfo", r == EAI_SYSTEM ? errno : r);
    if (QEXLog_gate(&ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING)) {
      QEXLog_printf("%s:  %s\n", METHOD, gai_strerror(r));
    }
  } else if (result != nullptr && result->ai_addr != nullptr && result->ai_addr->sa_family == AF_INET6 &&
             result->ai_addrlen == sizeof(sockaddr_in6)) {
    sockaddr_in6 in6;
    std::memcpy(&in6, result->ai_addr, sizeof in6);
    std::memcpy(address_out->network_ordered_value, in6.sin6_addr.s6_addr, 16);
    ok = true;
  }
  // Both outcomes meet here, so the list is also freed when its first entry was rejected above.
  if (result != nullptr) {
    freeaddrinfo(result);
  }
  if (!ok) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD,
                &ZOVA_TransportLog_UNRESOLVED_IPV6_HOST_s, host);
  }
  return ok ? 1 : 0;
}

int ZOVA_Transport_UDPv4_Socket_bindWithIp(int socket, int port, uint32_t ip) {
  sockaddr_in address{};
  // The bind is a statement of its own because the order of evaluating call arguments is
  // unspecified: the last error must be read after it.
  int bound = QEXOsapiSocket_bindWithIP(socket, &address, ip, port);
  return reportBind("ZOVA_Transport_UDPv4_Socket_bindWithIp", bound, port, QEXOsapiSocket_getLastError(),
                    &ZOVA_TransportLog_PORT_IN_USE_X);
}

// Address 0 is INADDR_ANY, the same in either byte order.
int ZOVA_Transport_UDPv4_Socket_bind(int socket, int port) { return ZOVA_Transport_UDPv4_Socket_bindWithIp(socket, port, 0); }

int ZOVA_Transport_UDPv6_Socket_bind_with_ip(int socket, int port, const uint8_t *ip_in) {
  static const char *const METHOD = "ZOVA_Transport_UDPv6_Socket_bind_with_ip";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, ip_in == ((void *)0), return 0);
  sockaddr_in6 address{};
  int bound = QEXOsapiSocket6_bindWithIP(socket, &address, ip_in, port);
  return reportBind(METHOD, bound, port, QEXOsapiSocket_getLastError(), &ZOVA_TransportLog_PORT_IN_USE_X);
}

int ZOVA_Transport_UDPv6_Socket_bind(int socket, int port) {
  // Sixteen zero bytes are "::", the IPv6 wildcard address.
  static const uint8_t any[16] = {};
  return ZOVA_Transport_UDPv6_Socket_bind_with_ip(socket, port, any);
}

// Here ip comes before port, the reverse of ZOVA_Transport_UDPv4_Socket_bindWithIp. Both are
// integers, so swapped arguments still compile.
int ZOVA_Transport_SocketUtil_bind(int socket, uint32_t ip, int port) {
  sockaddr_in address{};
  int bound = QEXOsapiSocket_bindWithIP(socket, &address, ip, port);
  return reportBind("ZOVA_Transport_SocketUtil_bind", bound, port, QEXOsapiSocket_getLastError(),
                    &ZOVA_TransportLog_PORT_IN_USE_d);
}

// Returns the descriptor, or -1 with the socket already closed. A buffer size of -1 keeps the
// system's default.
int ZOVA_Transport_SocketUtil_create(uint32_t ip, int port, int send_buffer_size, int receive_buffer_size) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_create";
  int s = QEXOsapiSocket_create(QEX_OSAPI_SOCKET_KIND_UDPv4_OVERLAPPED);
  if (s < 0) {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, METHOD, "socket", QEXOsapiSocket_getLastError());
    return -1;
  }
  if (QEXOsapiSocket_ignore_port_unreachable_on_receive(s) < 0) {
    ZOVA_TransportLog_text(SUB, QEXLog_LEVEL_ERROR, METHOD, "error ignoring unreachable messages");
    close(s);
    return -1;
  }
  // Bind signals failure with 0, not a negative number. With port 0 the chosen port is not passed
  // on, so a caller must ask the socket for it.
  if (ZOVA_Transport_SocketUtil_bind(s, ip, port) == 0) {
    ZOVA_TransportLog_text(SUB, QEXLog_LEVEL_ERROR, METHOD, "error binding socket");
    close(s);
    return -1;
  }
  if (receive_buffer_size != -1 &&
      QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_RECVBUF, &receive_buffer_size, sizeof(int)) != 0) {
    // The error is read before close, which could overwrite it.
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX,
                "RECVBUF", QEXOsapiSocket_getLastError());
    close(s);
    return -1;
  }
  if (send_buffer_size != -1 &&
      QEXOsapiSocket_setOption(s, QEX_OSAPI_SOCKET_OPTION_SENDBUF, &send_buffer_size, sizeof(int)) != 0) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX,
                "SENDBUF", QEXOsapiSocket_getLastError());
  }
  return s;
}

int ZOVA_Transport_SocketUtil_send_message(int socket, const ZOVA_Transport_Buffer *message,
                                           const struct sockaddr_in *destination) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_send_message";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      socket == -1 || message == ((void *)0) || destination == ((void *)0), return 0);
  // A negative length would turn into a huge size_t in the cast below. Length 0 with a null
  // pointer is let through, since an empty UDP datagram is valid.
  if (message->length < 0 || (message->length > 0 && message->pointer == nullptr)) {
    return 0;
  }
  ssize_t sent;
  // EINTR means a signal arrived before anything was sent, so repeating cannot duplicate the
  // datagram.
  do {
    sent = sendto(socket, message->pointer, static_cast<size_t>(message->length), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr *>(destination), sizeof(sockaddr_in));
  } while (sent < 0 && errno == EINTR);
  // A short count sets no errno, so EMSGSIZE is reported in its place.
  if (sent != message->length) {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, METHOD, "sendto", sent < 0 ? errno : EMSGSIZE);
    return 0;
  }
  return 1;
}

int ZOVA_Transport_SocketUtil_receive_message(int socket, ZOVA_Transport_Buffer *message,
                                              struct sockaddr_in *source) {
  static const char *const METHOD = "ZOVA_Transport_SocketUtil_receive_message";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      socket == -1 || message == ((void *)0) || source == ((void *)0), return 0);
  socklen_t length = sizeof(sockaddr_in);
  // On entry length is the buffer's capacity, on return the received size. Restore it before
  // reusing the buffer: after a 100-byte message arrives in a 1500-byte buffer, the next call
  // would offer only 100 bytes. After a failure it is -1, and the next call fails with EINVAL.
  int n = message->length < 0 ? -1
                              : QEXOsapiSocket_recvFrom(socket, message->pointer, message->length,
                                                        reinterpret_cast<sockaddr *>(source), &length);
  if (n < 0) {
    // The cause is chosen before length is overwritten, because the choice depends on it, and
    // before logging could disturb the last error.
    int error = message->length < 0 ? EINVAL : QEXOsapiSocket_getLastError();
    message->length = -1;
    ZOVA_TransportLog_text(SUB, QEXLog_LEVEL_ERROR, METHOD, "error receiving socket message");
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, METHOD, "recvmsg", error);
    return 0;
  }
  message->length = n;
  return 1;
}

int ZOVA_Transport_SocketUtil_destroy(int socket) {
  // -1 is what a failed create returns, so it can be passed here without a check.
  if (socket == -1) {
    return 1;
  }
  // Do not retry a failed close: Linux may already have released the descriptor, and its number
  // could belong to another file by then.
  if (close(socket) != 0) {
    ZOVA_TransportLog_osFailure(SUB, QEXLog_LEVEL_ERROR, "ZOVA_Transport_SocketUtil_destroy", "close", errno);
    return 0;
  }
  return 1;
}

void ZOVA_Transport_SocketUtil_v4SocketAddress_to_string(const struct sockaddr_in *address, char *out) {
  if (address == nullptr || out == nullptr) return;
  ZOVA_Transport_Address a;
  ZOVA_Transport_SocketUtil_Address_to_transportAddress(reinterpret_cast<const sockaddr *>(address), &a, 1);
  char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
  ZOVA_Transport_v4Address_to_string(&a, text, sizeof text);
  std::snprintf(out, ZOVA_TRANSPORT_SOCKETUTIL_SOCKET_ADDRESS_STRING_SIZE, "[%s,%d]", text, ntohs(address->sin_port));
}

void ZOVA_Transport_SocketUtil_v6SocketAddress_to_string(const struct sockaddr_in6 *address, char *out) {
  if (address == nullptr || out == nullptr) return;
  ZOVA_Transport_Address a;
  ZOVA_Transport_SocketUtil_Address_to_transportAddress(reinterpret_cast<const sockaddr *>(address), &a, 2);
  char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
  ZOVA_Transport_v6Address_to_string(&a, text, sizeof text);
  // The longest text fills the room exactly: bracket 1, address 39, comma 1, port 5, bracket 1 and
  // terminator 1 make 48.
  std::snprintf(out, ZOVA_TRANSPORT_SOCKETUTIL_SOCKET_ADDRESS_STRING_SIZE, "[%s,%d]", text, ntohs(address->sin6_port));
}
