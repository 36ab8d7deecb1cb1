/*
 * Gives the transports one set of calls for UDP and TCP sockets over IPv4 and IPv6: create, bind,
 * set and read options, join groups, resolve a host name, send and receive. Two constant tables
 * translate the module's own socket kinds and option codes into the system's numbers, and the set
 * and get paths for either family go through the same lookup. Handles are plain file descriptors
 * held by the caller, so no socket state is kept here. Results come back as return values, with
 * errno carrying the cause of a failed system call; the logging helpers restore errno so that a
 * message never hides it.
 */
#include "platform/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <netinet/udp.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "platform/heap.h"
#include "platform/os_error.h"

#define QEX_SOCKET_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 0xC, NUMBER), FORMAT}
QEX_SOCKET_MESSAGE(QEXOsapiSocket_LOG_HOST_ERROR_sXss, 0x000, "%s error %#X (%s) for host %s\n");
QEX_SOCKET_MESSAGE(QEXOsapiSocket_LOG_DATAGRAM_TOO_LONG_d, 0x001,
                   "dropped a datagram longer than the receive buffer of %d bytes\n");

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_SOCKET;

// Logging may make system calls of its own: the caller's errno is kept across it.
class ErrnoKeeper {
 public:
  ErrnoKeeper() : saved_(errno) {}
  ~ErrnoKeeper() { errno = saved_; }
  // A copy would restore errno a second time when it was destroyed, possibly over a newer error.
  ErrnoKeeper(const ErrnoKeeper &) = delete;
  ErrnoKeeper &operator=(const ErrnoKeeper &) = delete;

 private:
  int saved_;
};

// Takes the error as an argument instead of reading errno, so a caller can also report a code that
// no system call set, as the short-send paths do with EMSGSIZE. The gate is asked first, so the
// error text is built only for a message that will be printed.
void logOsFailure(const char *method, const char *call, int error, uint32_t level) {
  ErrnoKeeper keep;
  if (QEXLog_gate(&QEXOsapiLog_g_module, kSub, level)) {
    char text[QEXOsapiUtility_ERROR_STRING_SIZE];
    QEXLog_printFunctionMessage(method, &QEX_LOG_OS_FAILURE_sXs, call, static_cast<unsigned>(error),
                                QEXOsapiUtility_getErrorString(text, sizeof text, error));
  }
}

// The keeper also covers the call that follows the message, so errno leaves here as it came in.
// Callers that want EINVAL set it after this returns.
void logPrecondition(const char *method) {
  ErrnoKeeper keep;
  QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
  QEXLog_onPreconditionFailed();
}

void logFailureText(const char *method, const char *text) {
  ErrnoKeeper keep;
  QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, text);
}

// One row per socket kind, with the domain and type that socket() takes for it.
struct KindEntry {
  int kind;
  int domain;
  int type;
};
// The overlapped kinds have the same domain and type as their plain counterparts, so both give
// identical sockets here.
constexpr KindEntry kKinds[] = {
    {QEX_OSAPI_SOCKET_KIND_UDPv4, AF_INET, SOCK_DGRAM},
    {QEX_OSAPI_SOCKET_KIND_TCPv4, AF_INET, SOCK_STREAM},
    {QEX_OSAPI_SOCKET_KIND_UDPv4_OVERLAPPED, AF_INET, SOCK_DGRAM},
    {QEX_OSAPI_SOCKET_KIND_TCPv4_OVERLAPPED, AF_INET, SOCK_STREAM},
    {QEX_OSAPI_SOCKET_KIND_UDPv6, AF_INET6, SOCK_DGRAM},
    {QEX_OSAPI_SOCKET_KIND_TCPv6, AF_INET6, SOCK_STREAM},
};

// How an option code reaches the system.
enum class Special { NONE, EXCLUSIVE_ADDRESS };
// One row per option code: level and name go to setsockopt and getsockopt unchanged, and special
// marks a row whose value cannot be passed through as it is.
struct OptionEntry {
  int code;
  int level;
  int name;
  Special special;
};

// Also the fallback for IPv6 sockets, which find their buffer sizes, SO_REUSEADDR, linger and
// TCP_NODELAY here. Two codes share SO_REUSEADDR with opposite senses, so the exclusive one needs
// its special mark.
constexpr OptionEntry kIPv4Options[] = {
    {QEX_OSAPI_SOCKET_OPTION_REUSEPORT, SOL_SOCKET, SO_REUSEADDR, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_SENDBUF, SOL_SOCKET, SO_SNDBUF, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_RECVBUF, SOL_SOCKET, SO_RCVBUF, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP, IPPROTO_IP, IP_DROP_MEMBERSHIP, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, IPPROTO_IP, IP_ADD_MEMBERSHIP, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL, IPPROTO_IP, IP_MULTICAST_TTL, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, IPPROTO_IP, IP_MULTICAST_IF, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_MULTICAST_LOOPBACK, IPPROTO_IP, IP_MULTICAST_LOOP, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_NODELAY, IPPROTO_TCP, TCP_NODELAY, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_BROADCAST, SOL_SOCKET, SO_BROADCAST, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_LINGER, SOL_SOCKET, SO_LINGER, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_TOS, IPPROTO_IP, IP_TOS, Special::NONE},
    // The system's equivalent of switching the UDP checksum off.
    {QEX_OSAPI_SOCKET_OPTION_UDP_NOCHECKSUM, SOL_SOCKET, SO_NO_CHECK, Special::NONE},
    // Binds here are exclusive unless SO_REUSEADDR is set: see setOptionMapped.
    {QEX_OSAPI_SOCKET_OPTION_EXCLUSIVEADDRUSE, SOL_SOCKET, SO_REUSEADDR, Special::EXCLUSIVE_ADDRESS},
};

// An option number that no system defines: type of service cannot be set on IPv6 sockets this way,
// and the system says so.
constexpr int kIPv6NoTypeOfService = -1003;

// Holds the codes whose level or name differs on IPv6. It is searched before the IPv4 table, so a
// row here hides the IPv4 row of the same code; without it, an IPv6 socket would be given an
// IPPROTO_IP option. V6ONLY has no IPv4 row and is therefore refused for that family.
constexpr OptionEntry kIPv6Options[] = {
    {QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, IPPROTO_IPV6, IPV6_MULTICAST_IF, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_MULTICAST_LOOPBACK, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_TOS, IPPROTO_IPV6, kIPv6NoTypeOfService, Special::NONE},
    {QEX_OSAPI_SOCKET_OPTION_V6ONLY, IPPROTO_IPV6, IPV6_V6ONLY, Special::NONE},
};

// The option's mapping for the family: the IPv6 table first, then the IPv4 one. Null for an
// unlisted code or family.
const OptionEntry *findOption(int optionCode, int family) {
  if (family == QEX_OSAPI_SOCKET_FAMILY_IPv6) {
    for (const OptionEntry &e : kIPv6Options) {
      if (e.code == optionCode) {
        return &e;
      }
    }
  } else if (family != QEX_OSAPI_SOCKET_FAMILY_IPv4) {
    return nullptr;
  }
  // Reached for IPv4, and for IPv6 when its own table had no match:
  // QEX_OSAPI_SOCKET_OPTION_SENDBUF on an IPv6 socket ends up as SOL_SOCKET with SO_SNDBUF.
  for (const OptionEntry &e : kIPv4Options) {
    if (e.code == optionCode) {
      return &e;
    }
  }
  return nullptr;
}

// Option numbers are unique only within their level, so the level and the name have to match
// together.
bool isJoin(const OptionEntry *e) {
  return (e->level == IPPROTO_IP && e->name == IP_ADD_MEMBERSHIP) ||
         (e->level == IPPROTO_IPV6 && e->name == IPV6_ADD_MEMBERSHIP);
}

// Returns 0 or -1 with errno set, as setsockopt does. The row must come from findOption and must
// not be null.
int setOptionMapped(int socket, const OptionEntry *e, const void *value, int valueLength) {
  if (e->special == Special::EXCLUSIVE_ADDRESS) {
    // A bind is exclusive here as long as SO_REUSEADDR stays off: nothing to set. The value is
    // still checked as the system would.
    if (value == nullptr || valueLength < static_cast<int>(sizeof(int))) {
      errno = EINVAL;
      return -1;
    }
    return 0;
  }
  // The cast to the unsigned socklen_t would turn -1 into 4294967295, so a negative length is
  // stopped first.
  if (valueLength < 0) {
    errno = EINVAL;
    return -1;
  }
  // Clears any earlier error, so that a code read afterwards belongs to this call.
  errno = 0;
  int r = setsockopt(socket, e->level, e->name, value, static_cast<socklen_t>(valueLength));
  // Only a join gets the module's own code, which lets callers tell a repeated membership from a
  // real failure. EADDRINUSE from another option is passed on unchanged.
  if (r != 0 && errno == EADDRINUSE && isJoin(e)) {
    // The system refuses a second join of the same group on the same interface this way.
    errno = QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED;
  }
  return r;
}

// On entry valueLength is the room at value, on success the number of bytes the system wrote; on
// failure it keeps the caller's number. Both pointers are dereferenced or passed on unchecked, so
// getOptionFamily tests them first.
int getOptionMapped(int socket, const OptionEntry *e, void *value, int *valueLength) {
  if (*valueLength < 0) {
    errno = EINVAL;
    return -1;
  }
  socklen_t length = static_cast<socklen_t>(*valueLength);
  errno = 0;
  int r = getsockopt(socket, e->level, e->name, value, &length);
  if (r == 0) {
    *valueLength = static_cast<int>(length);
    // The system was asked for SO_REUSEADDR, which is the inverse of exclusive use: a stored 0 is
    // reported as 1, and a nonzero value as 0.
    if (e->special == Special::EXCLUSIVE_ADDRESS && length == sizeof(int)) {
      int reuse = 0;
      std::memcpy(&reuse, value, sizeof reuse);
      int exclusive = reuse ? 0 : 1;
      std::memcpy(value, &exclusive, sizeof exclusive);
    }
  }
  return r;
}

// Shared by multicast add and remove, which differ only in the option code. IPv6 groups only:
// another address family is logged and gives -1.
int membership6(int socket, const struct sockaddr *group, uint32_t interfaceIndex, int optionCode,
                const char *method) {
  if (group == nullptr) {
    logPrecondition(method);
    return -1;
  }
  if (group->sa_family != AF_INET6) {
    logFailureText(method, "bad address family");
    return -1;
  }
  // The group must point to a complete sockaddr_in6, since that many bytes are copied whatever the
  // pointer's type says. Copying also avoids reading it through a pointer of another type.
  sockaddr_in6 g;
  std::memcpy(&g, group, sizeof g);
  // These bytes reach setsockopt unchanged, so the record has to keep the layout the system
  // expects for a membership request: the 16 address bytes, then the interface index.
  QEXOsapiSocket6MembershipRequest request;
  std::memcpy(request.group, &g.sin6_addr, sizeof request.group);
  request.interfaceIndex = interfaceIndex;
  // Goes through the option table, so a repeated join reports QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED
  // here too.
  return QEXOsapiSocket6_setOption(socket, optionCode, &request, sizeof request);
}

// Binds to the filled address and reads back what was bound; the port in host order, or 0. The
// address-in-use error is the caller's to report.
template <typename Address>
int bindAndReadBack(int socket, Address *address, const char *method) {
  if (bind(socket, reinterpret_cast<sockaddr *>(address), sizeof *address) != 0) {
    // A caller trying one port after another meets this error routinely, so it stays out of the
    // log and is left in errno.
    if (errno != EADDRINUSE) {
      logOsFailure(method, "bind", errno, QEXLog_LEVEL_ERROR);
    }
    return 0;
  }
  // Reading the address back is what makes port 0 useful: the system then picks a free port, and
  // only getsockname tells which one.
  socklen_t length = sizeof *address;
  if (getsockname(socket, reinterpret_cast<sockaddr *>(address), &length) != 0) {
    logOsFailure(method, "getsockname", errno, QEXLog_LEVEL_ERROR);
    return 0;
  }
  // The port lies at the same place in both families' records.
  static_assert(offsetof(sockaddr_in, sin_port) == offsetof(sockaddr_in6, sin6_port));
  // The member is called sin_port in one record and sin6_port in the other, so the template reads
  // it by offset. It is stored in network order: the bytes 0x1C 0xE8 come back as 7400.
  in_port_t port;
  std::memcpy(&port, reinterpret_cast<const char *>(address) + offsetof(sockaddr_in, sin_port), sizeof port);
  return ntohs(port);
}

// Failed sends are logged as warnings, a level below the errors used for bind and name lookup.
void logSendFailure(const char *method, int error) {
  logOsFailure(method, "sendto", error, QEXLog_LEVEL_WARNING);
}

}  // namespace

int QEXOsapiSocketModule_init() {
  // The system's sockets need no library start: they are usable from the first call on.
  return 1;
}

int QEXOsapiSocketModule_finalize() { return 0; }

// errno belongs to the calling thread and the next failing call may overwrite it, so read it on
// the same thread directly after the failure.
int QEXOsapiSocket_getLastError() { return errno; }

// Returns the system's address family; any other value is logged and gives 0.
int QEXOsapiSocket_addressFamilyFromKind(int kind) {
  if (kind == QEX_OSAPI_SOCKET_FAMILY_IPv4) {
    return AF_INET;
  }
  if (kind == QEX_OSAPI_SOCKET_FAMILY_IPv6) {
    return AF_INET6;
  }
  logFailureText("QEXOsapiSocket_addressFamilyFromKind", "family not supported");
  return 0;
}

// Returns a descriptor that the caller must close, or QEX_OSAPI_INVALID_SOCKET with errno set. An
// unknown kind is logged as a failed precondition, while a failure of socket() is left to the
// caller to report.
int QEXOsapiSocket_create(int socketKind) {
  static const char *const METHOD_NAME = "QEXOsapiSocket_create";
  const KindEntry *entry = nullptr;
  for (const KindEntry &e : kKinds) {
    if (e.kind == socketKind) {
      entry = &e;
    }
  }
  if (entry == nullptr) {
    logPrecondition(METHOD_NAME);
    errno = EINVAL;
    return QEX_OSAPI_INVALID_SOCKET;
  }
  // SOCK_CLOEXEC keeps the descriptor out of programs that this process starts with exec. Setting
  // it in the same call leaves no moment in which another thread could fork and exec with the
  // socket open.
  int s = socket(entry->domain, entry->type | SOCK_CLOEXEC, 0);
  if (s < 0) {
    return QEX_OSAPI_INVALID_SOCKET;
  }
  if (entry->type == SOCK_DGRAM) {
    // A datagram socket receives only the multicast groups it joined itself, never those that other
    // sockets of the host joined on the same port.
    int off = 0;
    // The result is ignored on purpose: a system that refuses the option still gives a usable
    // socket.
    if (entry->domain == AF_INET) {
      (void)setsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    } else {
      (void)setsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_ALL, &off, sizeof off);
    }
  }
  return s;
}

// Takes ip and port in host order, so 0x7F000001 binds to 127.0.0.1. Returns the bound port in
// host order, or 0 on failure with the cause in errno; port 0 asks the system to choose. On
// success address holds what was really bound.
int QEXOsapiSocket_bindWithIP(int socket, struct sockaddr_in *address, uint32_t ip, int port) {
  static const char *const METHOD_NAME = "QEXOsapiSocket_bindWithIP";
  // Checked before the cast to 16 bits, which would otherwise turn 65537 into port 1.
  if (address == nullptr || port < 0 || port > 0xFFFF) {
    errno = EINVAL;
    return 0;
  }
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<uint16_t>(port));
  address->sin_addr.s_addr = htonl(ip);
  return bindAndReadBack(socket, address, METHOD_NAME);
}

// Address 0 is the wildcard, so the socket receives on all local IPv4 addresses.
int QEXOsapiSocket_bind(int socket, struct sockaddr_in *address, int port) {
  return QEXOsapiSocket_bindWithIP(socket, address, 0, port);
}

// The IPv6 counterpart of QEXOsapiSocket_bindWithIP, with the same results. ip must point to 16
// bytes already in network order; they are copied without conversion.
int QEXOsapiSocket6_bindWithIP(int socket, struct sockaddr_in6 *address, const uint8_t *ip, int port) {
  static const char *const METHOD_NAME = "QEXOsapiSocket6_bindWithIP";
  if (address == nullptr || ip == nullptr || port < 0 || port > 0xFFFF) {
    errno = EINVAL;
    return 0;
  }
  // Zeroing also leaves the flow information and the scope id at 0.
  std::memset(address, 0, sizeof *address);
  address->sin6_family = AF_INET6;
  address->sin6_port = htons(static_cast<uint16_t>(port));
  std::memcpy(&address->sin6_addr, ip, 16);
  return bindAndReadBack(socket, address, METHOD_NAME);
}

int QEXOsapiSocket6_bind(int socket, struct sockaddr_in6 *address, int port) {
  // Sixteen zero bytes are the IPv6 unspecified address, the wildcard for a bind.
  static const uint8_t kAny[16] = {};
  return QEXOsapiSocket6_bindWithIP(socket, address, kAny, port);
}

// The common path of both setOption functions. family selects the table row and is not compared
// with the socket itself, so it must match the family the socket was created with.
int QEXOsapiSocket46_setOption(int socket, int optionCode, const void *value, int valueLength, int family) {
  static const char *const METHOD_NAME = "QEXOsapiSocket46_setOption";
  // Blocking mode is not a setsockopt option and has no table row, so it is handled before the
  // lookup, in the same way for both families.
  if (optionCode == QEX_OSAPI_SOCKET_OPTION_BLOCK) {
    if (value == nullptr || valueLength < static_cast<int>(sizeof(int))) {
      logPrecondition(METHOD_NAME);
      errno = EINVAL;
      return -1;
    }
    // Copied because value carries no promise of int alignment. Anything but 0 or 1 is then
    // refused by QEXOsapiSocket_setBlocking.
    int blocking = 0;
    std::memcpy(&blocking, value, sizeof blocking);
    return QEXOsapiSocket_setBlocking(socket, blocking) == 0 ? 0 : -1;
  }
  const OptionEntry *e = findOption(optionCode, family);
  if (e == nullptr) {
    logPrecondition(METHOD_NAME);
    errno = EINVAL;
    return -1;
  }
  return setOptionMapped(socket, e, value, valueLength);
}

int QEXOsapiSocket_setOption(int socket, int optionCode, const void *value, int valueLength) {
  return QEXOsapiSocket46_setOption(socket, optionCode, value, valueLength, QEX_OSAPI_SOCKET_FAMILY_IPv4);
}

int QEXOsapiSocket6_setOption(int socket, int optionCode, const void *value, int valueLength) {
  return QEXOsapiSocket46_setOption(socket, optionCode, value, valueLength, QEX_OSAPI_SOCKET_FAMILY_IPv6);
}

namespace {

// Checks the pointers before getOptionMapped reads through valueLength.
// QEX_OSAPI_SOCKET_OPTION_BLOCK has no row in the tables, so blocking mode can be set but not read
// back this way.
int getOptionFamily(int socket, int optionCode, void *value, int *valueLength, int family, const char *method) {
  const OptionEntry *e = findOption(optionCode, family);
  if (e == nullptr || value == nullptr || valueLength == nullptr) {
    logPrecondition(method);
    errno = EINVAL;
    return -1;
  }
  return getOptionMapped(socket, e, value, valueLength);
}

}  // namespace

int QEXOsapiSocket_getOption(int socket, int optionCode, void *value, int *valueLength) {
  return getOptionFamily(socket, optionCode, value, valueLength, QEX_OSAPI_SOCKET_FAMILY_IPv4,
                         "QEXOsapiSocket_getOption");
}

int QEXOsapiSocket6_getOption(int socket, int optionCode, void *value, int *valueLength) {
  return getOptionFamily(socket, optionCode, value, valueLength, QEX_OSAPI_SOCKET_FAMILY_IPv6,
                         "QEXOsapiSocket6_getOption");
}

int QEXOsapiSocket_setBlocking(int socket, int blocking) {
  if (blocking != 0 && blocking != 1) {
    logPrecondition("QEXOsapiSocket_setBlocking");
    errno = EINVAL;
    return -1;
  }
  // FIONBIO switches non-blocking mode on, so the flag is inverted: blocking 1 passes 0, blocking
  // 0 passes 1.
  int nonBlocking = blocking == 1 ? 0 : 1;
  return QEXOsapiSocket_ioctl(socket, FIONBIO, &nonBlocking);
}

// The argument may be read or written depending on the command, so it is required for every
// command.
int QEXOsapiSocket_ioctl(int socket, unsigned long command, int *argument) {
  if (argument == nullptr) {
    logPrecondition("QEXOsapiSocket_ioctl");
    errno = EINVAL;
    return -1;
  }
  return ioctl(socket, command, argument);
}

int QEXOsapiSocket_ignore_port_unreachable_on_receive(int /*socket*/) {
  // Without IP_RECVERR an unconnected UDP socket never fails a receive because of an ICMP
  // port-unreachable: there is nothing to switch off.
  return 0;
}

// An interface index of 0 leaves the choice of interface to the system.
int QEXOsapiSocket_multicastAdd(int socket, const struct sockaddr *group, uint32_t interfaceIndex) {
  return membership6(socket, group, interfaceIndex, QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP,
                     "QEXOsapiSocket_multicastAdd");
}

int QEXOsapiSocket_multicastRemove(int socket, const struct sockaddr *group, uint32_t interfaceIndex) {
  return membership6(socket, group, interfaceIndex, QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP,
                     "QEXOsapiSocket_multicastRemove");
}

// Writes the first IPv4 address found, 4 bytes in network order, to addressOut and returns 0, or
// returns -1 and leaves addressOut untouched. A null host name stands for this host. The lookup
// may ask a name server and so may block.
int QEXOsapiSocket_getHostByName(void *addressOut, const char *hostName) {
  static const char *const METHOD_NAME = "QEXOsapiSocket_getHostByName";
  if (addressOut == nullptr) {
    logPrecondition(METHOD_NAME);
    return -1;
  }
  if (!QEXOsapiSocketModule_init()) {
    logOsFailure(METHOD_NAME, "QEXOsapiSocketModule_init", errno, QEXLog_LEVEL_ERROR);
    return -1;
  }
  char ownName[64];
  const char *name = hostName;
  if (name == nullptr) {
    // The buffer is zeroed and gethostname is given one byte less than its size, so the name ends
    // in a zero even if it fills the room.
    std::memset(ownName, 0, sizeof ownName);
    if (gethostname(ownName, sizeof ownName - 1) != 0) {
      // Taken at once, because building the text and logging may change errno.
      int error = errno;
      char text[QEXOsapiUtility_ERROR_STRING_SIZE];
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEXOsapiSocket_LOG_HOST_ERROR_sXss, "gethostname", static_cast<unsigned>(error),
                  QEXOsapiUtility_getErrorString(text, sizeof text, error), "(null)");
      return -1;
    }
    name = ownName;
  }
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the copy into a sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo *result = nullptr;
  int r = getaddrinfo(name, nullptr, &hints, &result);
  if (r != 0 || result == nullptr) {
    // getaddrinfo has error codes of its own; only EAI_SYSTEM means that the real cause is in
    // errno.
    int error = r == EAI_SYSTEM ? errno : r;
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEXOsapiSocket_LOG_HOST_ERROR_sXss,
                "getaddrinfo", static_cast<unsigned>(error), r == 0 ? "no address" : gai_strerror(r), name);
    if (result != nullptr) {
      freeaddrinfo(result);
    }
    return -1;
  }
  sockaddr_in first;
  std::memcpy(&first, result->ai_addr, sizeof first);
  // The address is copied out before the list that holds it is freed.
  std::memcpy(addressOut, &first.sin_addr, sizeof first.sin_addr);
  freeaddrinfo(result);
  return 0;
}

// Returns the number of bytes sent, or 0 after logging a failure or bad arguments. An empty
// message is refused, so 0 cannot mean a successful send.
int QEXOsapiSocket_sendTo(int socket, const char *buffer, int length, const struct sockaddr *destination,
                          socklen_t destinationLength) {
  static const char *const METHOD_NAME = "QEXOsapiSocket_sendTo";
  if (buffer == nullptr || length <= 0) {
    logPrecondition(METHOD_NAME);
    return 0;
  }
  ssize_t sent;
  do {
    // With MSG_NOSIGNAL a stream whose peer has closed gives EPIPE instead of raising SIGPIPE,
    // which would end the process by default. A call interrupted by a signal before sending
    // anything is repeated.
    sent = sendto(socket, buffer, static_cast<size_t>(length), MSG_NOSIGNAL, destination, destinationLength);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    logSendFailure(METHOD_NAME, errno);
    return 0;
  }
  if (sent < length) {
    // A datagram is sent whole or not at all; a short count comes from stream sockets.
    logSendFailure(METHOD_NAME, EMSGSIZE);
  }
  return static_cast<int>(sent);
}

// Sends the same gathered message once through each valid socket. Returns the byte count of the
// last send that succeeded, 0 when none did, and -1 for bad arguments or lack of memory. One
// failing socket does not stop the others, so a positive result does not prove that all of them
// sent; failures show only in the log.
int QEXOsapiSocket_sendMessageN(const int *sockets, int socketCount, int /*unused*/,
                                const QEXOsapiSocketBuffer *buffers, int bufferCount,
                                const struct sockaddr *destination, socklen_t destinationLength) {
  static const char *const METHOD_NAME = "QEXOsapiSocket_sendMessageN";
  // IOV_MAX is the most buffers the system takes in one call. A null socket array is accepted when
  // the count is 0.
  if (buffers == nullptr || bufferCount <= 0 || bufferCount > IOV_MAX || (sockets == nullptr && socketCount > 0)) {
    logPrecondition(METHOD_NAME);
    return -1;
  }
  // The gather list lives on the stack for the usual few buffers.
  constexpr int kStackBuffers = 32;
  iovec stackVectors[kStackBuffers];
  iovec *vectors = stackVectors;
  // The size test comes first, so up to 32 buffers cost no allocation. With 33 or more, vectors
  // points to heap memory that must be freed at the end.
  if (bufferCount > kStackBuffers && QEXOsapiHeap_allocateArray(&vectors, static_cast<size_t>(bufferCount),
                                                                "struct iovec") == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(iovec) * static_cast<size_t>(bufferCount)));
    return -1;
  }
  // 64 bits wide, because the sum of many int lengths can pass INT_MAX: two buffers of 2000000000
  // bytes make 4000000000.
  int64_t total = 0;
  bool valid = true;
  for (int i = 0; i < bufferCount; ++i) {
    // A null pointer is accepted with length 0, which adds nothing to the message.
    if (buffers[i].length < 0 || (buffers[i].length > 0 && buffers[i].pointer == nullptr)) {
      valid = false;
      break;
    }
    vectors[i].iov_base = buffers[i].pointer;
    vectors[i].iov_len = static_cast<size_t>(buffers[i].length);
    total += buffers[i].length;
  }
  int result = 0;
  // A total above INT_MAX could not be returned as an int. A bad list is only flagged, not
  // returned on at once, so that the heap array is still freed below.
  if (!valid || total > INT_MAX) {
    logPrecondition(METHOD_NAME);
    result = -1;
  } else {
    // Built once and reused for every socket, since sendmsg does not change it.
    msghdr message{};
    message.msg_name = const_cast<sockaddr *>(destination);
    message.msg_namelen = destination == nullptr ? 0 : destinationLength;
    message.msg_iov = vectors;
    message.msg_iovlen = static_cast<size_t>(bufferCount);
    for (int i = 0; i < socketCount; ++i) {
      // Unused slots in the socket array are skipped silently and leave the result as it was.
      if (sockets[i] == QEX_OSAPI_INVALID_SOCKET) {
        continue;
      }
      ssize_t sent;
      do {
        sent = sendmsg(sockets[i], &message, MSG_NOSIGNAL);
      } while (sent < 0 && errno == EINTR);
      if (sent < 0) {
        logSendFailure(METHOD_NAME, errno);
        continue;
      }
      if (sent < total) {
        logSendFailure(METHOD_NAME, EMSGSIZE);
      }
      result = static_cast<int>(sent);
    }
  }
  // Comparing with the stack array tells whether the list came from the heap; both the good and
  // the refused path pass here.
  if (vectors != stackVectors) {
    QEXOsapiHeap_freeArray(vectors);
  }
  return result;
}

// Returns the length of one received message, or -1 with errno set and nothing logged. 0 means an
// empty datagram, a stream closed by its peer, or a length of 0. source and sourceLength may be
// null when the sender does not matter.
int QEXOsapiSocket_recvFrom(int socket, char *buffer, int length, struct sockaddr *source,
                            socklen_t *sourceLength) {
  static const char *const METHOD_NAME = "QEXOsapiSocket_recvFrom";
  if (buffer == nullptr || length < 0) {
    errno = EINVAL;
    return -1;
  }
  // sourceLength gives the room at source on entry. It is saved because recvmsg replaces
  // msg_namelen with the actual length; each pass of the loop starts again from the full room.
  socklen_t room = sourceLength == nullptr ? 0 : *sourceLength;
  for (;;) {
    iovec vector{buffer, static_cast<size_t>(length)};
    msghdr message{};
    message.msg_name = source;
    message.msg_namelen = source == nullptr ? 0 : room;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    ssize_t received = recvmsg(socket, &message, 0);
    if (received < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    // recvmsg sets this flag where recvfrom would just return the cut length. With a 1024-byte
    // buffer, a 1500-byte datagram is logged and skipped. The loop then receives again, so a
    // blocking socket may wait for the next datagram, and a non-blocking one returns -1 if none is
    // queued.
    if ((message.msg_flags & MSG_TRUNC) != 0) {
      // The rest of a datagram longer than the buffer is lost: drop it whole rather than deliver it
      // cut, and go on with the next one.
      ErrnoKeeper keep;
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEXOsapiSocket_LOG_DATAGRAM_TOO_LONG_d, length);
      continue;
    }
    // Written only on success, so a failed receive leaves the caller's length unchanged.
    if (sourceLength != nullptr) {
      *sourceLength = message.msg_namelen;
    }
    return static_cast<int>(received);
  }
}
