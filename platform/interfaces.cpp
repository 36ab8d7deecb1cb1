/*
 * Turns the list from getifaddrs, or from a replacement source, into an array of interface
 * descriptions for one address family. A query reads the system list, reduces it to one candidate
 * per interface name, lets a family-specific filter drop candidates and translate their flags,
 * then packs addresses and names into a single raw buffer that the descriptions point into. The
 * raw buffer and the array come from the caller and go back to it, so repeated calls can reuse
 * them; both must be released together. The source functions are shared by the whole process and
 * guarded by a mutex, while the rest of the state is local to the call.
 */
#include "platform/interfaces.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/heap.h"
#include "platform/os_error.h"

#define QEX_INTERFACES_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 0xC, NUMBER), FORMAT}
QEX_INTERFACES_MESSAGE(QEXOsapiInterfaces_LOG_IPV4_INTERFACE_XX, 0x010, "interface %#X, flag %#X\n");
QEX_INTERFACES_MESSAGE(QEXOsapiInterfaces_LOG_IPV6_INTERFACE_ssX, 0x011, "interface %s: addr=%s, flag %#X\n");

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_SOCKET;

// Kernel values that the C library's headers leave out (<linux/if.h> and <linux/if_arp.h> clash
// with them): the dormant flag of an interface and the hardware type of IPv6 GRE tunnels.
constexpr unsigned int kFlagDormant = 0x20000;
constexpr int kHardwareIp6Gre = 823;

// Room for 8 interfaces: the raw buffer's size when the caller has none.
constexpr size_t kInitialBufferSize = 608;
// Everything placed in the raw buffer starts at this alignment.
constexpr size_t kAlignment = 8;

// Guards the two pointers below as a pair; it is held only while they are copied or replaced, not
// while the functions run.
std::mutex g_sourceMutex;
QEXOsapiInterfacesGetFunction g_get = &getifaddrs;
QEXOsapiInterfacesFreeFunction g_release = &freeifaddrs;

void logError(const char *method, const char *text, uint32_t level = QEXLog_LEVEL_ERROR) {
  QEXLog_emit(QEXOsapiLog_g_module, kSub, level, method, &QEX_LOG_ANY_FAILURE_s, text);
}

void logMallocFailure(const char *method, size_t bytes) {
  QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MALLOC_FAILURE_l,
              static_cast<unsigned long>(bytes));
}

// Rounds up to the next multiple of kAlignment, which works only while that is a power of two: 5
// gives 8, 8 stays 8, and the 28 bytes of a sockaddr_in6 give 32.
size_t roundUp(size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

// The interface list read from the source, freed with it.
class SystemList {
 public:
  // Both functions are copied once, so the list is released by the partner of the function that
  // made it even if the source is replaced in between.
  SystemList() { QEXOsapiInterfaces_getSource(&get_, &release_); }
  ~SystemList() {
    if (list_ != nullptr) {
      release_(list_);
    }
  }
  // A copy would release the same list twice.
  SystemList(const SystemList &) = delete;
  SystemList &operator=(const SystemList &) = delete;
  // Call at most once per object: a second successful read would overwrite list_ and leak the
  // first list.
  bool read(const char *method) {
    if (get_(&list_) != 0) {
      QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, kSub, method, "getifaddrs", errno);
      // After a failure the pointer's content is not to be relied on, and the destructor releases
      // whatever is not null.
      list_ = nullptr;
      return false;
    }
    return true;
  }
  const ifaddrs *first() const { return list_; }

 private:
  QEXOsapiInterfacesGetFunction get_ = nullptr;
  QEXOsapiInterfacesFreeFunction release_ = nullptr;
  ifaddrs *list_ = nullptr;
};

// What a list keeps of one interface before it is stored.
struct Candidate {
  // Borrowed from the system list, like the address, so a candidate is usable only while its
  // SystemList lives.
  const char *name;
  // Also serves as a mark: query sets it to null for a candidate that was filtered out.
  const sockaddr *address;  // the chosen address of the family
  unsigned int systemFlags;
  int index;
  int hardwareType;  // -1 when the interface has no link-layer entry
};

// An unknown hardware type (-1) matches no case, so an interface without a link-layer entry counts
// as no tunnel.
bool isTunnel(int hardwareType) {
  switch (hardwareType) {
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case kHardwareIp6Gre:
      return true;
    default:
      return false;
  }
}

// The address must be an AF_INET6 one, since a full sockaddr_in6 is read from it. Copying it into
// a local avoids relying on the alignment of the source.
bool isLinkLocal6(const sockaddr *a) {
  sockaddr_in6 six;
  std::memcpy(&six, a, sizeof six);
  return IN6_IS_ADDR_LINKLOCAL(&six.sin6_addr);
}

// Used both to add up the room needed and to advance through the buffer, so the two passes in
// query stay in step. Any family but AF_INET gets the IPv6 size.
socklen_t addressLength(int family) { return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

// Collects one candidate per interface name, in the order in which the interfaces first appear,
// with the interface's first address of the family. IPv6 prefers an address beyond the link (the
// one peers elsewhere reach) to a link-local one. Writes at most capacity candidates and returns
// how many it wrote.
int collect(const ifaddrs *list, int family, Candidate *out, int capacity) {
  int count = 0;
  for (const ifaddrs *e = list; e != nullptr; e = e->ifa_next) {
    if (e->ifa_name == nullptr || e->ifa_addr == nullptr || e->ifa_addr->sa_family != family) {
      continue;
    }
    int found = -1;
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(out[i].name, e->ifa_name) == 0) {
        found = i;
        break;
      }
    }
    if (found >= 0) {
      // Replaces the address only when the kept one is link-local and the new one is not. With
      // fe80::1, 2001:db8::5 and 2001:db8::6 in that order, the second wins and the third changes
      // nothing.
      if (family == AF_INET6 && isLinkLocal6(out[found].address) && !isLinkLocal6(e->ifa_addr)) {
        out[found].address = e->ifa_addr;
      }
      continue;
    }
    // A bound on the writes. The query passes the number of matching entries as capacity, and
    // there cannot be more distinct names than that.
    if (count == capacity) {
      break;
    }
    {
      Candidate &c = out[count];
      c.name = e->ifa_name;
      c.address = e->ifa_addr;
      c.systemFlags = e->ifa_flags;
      c.index = 0;
      c.hardwareType = -1;
      // The index and the hardware type are found only in the interface's AF_PACKET entry, which
      // is a separate element of the same list, so the whole list is searched again by name.
      for (const ifaddrs *p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_PACKET && p->ifa_name != nullptr &&
            std::strcmp(p->ifa_name, e->ifa_name) == 0) {
          sockaddr_ll link;
          std::memcpy(&link, p->ifa_addr, sizeof link);
          c.index = link.sll_ifindex;
          c.hardwareType = link.sll_hatype;
          break;
        }
      }
      // No link-layer entry gave an index, so ask the system by name. if_nametoindex returns 0 for
      // an unknown name, so the index can still be 0 afterwards.
      if (c.index == 0) {
        c.index = static_cast<int>(if_nametoindex(e->ifa_name));
      }
    }
    ++count;
  }
  return count;
}

// RUNNING is set whatever the system reports, so for IPv4 it says nothing about the state of the
// link. An interface with IFF_UP and IFF_LOOPBACK becomes RUNNING, UP, LOOPBACK and MULTICAST.
uint32_t ipv4Flags(unsigned int f) {
  uint32_t flags = QEX_OSAPI_SOCKET_INTERFACE_FLAG_RUNNING;
  if (f & IFF_UP) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP;
  if (f & IFF_BROADCAST) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_BROADCAST;
  if (f & IFF_LOOPBACK) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_LOOPBACK;
  if (f & IFF_POINTOPOINT) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_POINTOPOINT;
  // Multicast works on the loopback interface once a group is joined on 127.0.0.1, so that a host
  // with nothing but loopback still discovers its own participants.
  if (f & (IFF_MULTICAST | IFF_LOOPBACK)) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_MULTICAST;
  return flags;
}

// Differs from the IPv4 translation: RUNNING follows the system, UP needs more than IFF_UP, and
// loopback does not get MULTICAST. An interface with IFF_UP and IFF_MULTICAST but neither running
// nor dormant yields only BROADCAST and MULTICAST, so a caller that requires UP will not see it.
uint32_t ipv6Flags(unsigned int f) {
  uint32_t flags = 0;
  bool loopback = (f & IFF_LOOPBACK) != 0;
  // Up: administratively up and either running or dormant (waiting for an external event).
  if ((f & IFF_UP) && (f & (IFF_RUNNING | kFlagDormant))) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP;
  // IFF_BROADCAST is not consulted; here the flag simply means that the interface is not loopback.
  if (!loopback) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_BROADCAST;
  if (loopback) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_LOOPBACK;
  if (!loopback && (f & IFF_MULTICAST)) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_MULTICAST;
  if (f & IFF_RUNNING) flags |= QEX_OSAPI_SOCKET_INTERFACE_FLAG_RUNNING;
  return flags;
}

// The checks both queries start with; on success takes the caller's raw buffer over.
bool checkAndTakeBuffer(const char *method, void **interfaceBuffer, int *interfaceBufferSize,
                        QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount, void **buffer,
                        size_t *bufferSize) {
  if (interfaceBuffer == nullptr || interfaceBufferSize == nullptr || interfaces == nullptr ||
      interfaceCount == nullptr) {
    logError(method, "Invalid input parameters");
    return false;
  }
  // A null pointer must come with a zero size or count. An array with count 0 is accepted; query
  // then replaces it as soon as it has something to store.
  if ((*interfaceBuffer == nullptr && *interfaceBufferSize != 0) || (*interfaces == nullptr && *interfaceCount != 0) ||
      *interfaceBufferSize < 0 || *interfaceCount < 0) {
    logError(method, "Invalid input. NULL buffers but size non zero");
    return false;
  }
  *buffer = *interfaceBuffer;
  *bufferSize = static_cast<size_t>(*interfaceBufferSize);
  *interfaceBuffer = nullptr;
  *interfaceBufferSize = 0;
  return true;
}

// The query both lists share: reads the interfaces, keeps those that accept() takes and stores
// them into the caller's list, each with its name (so that the transports' interface patterns can
// name interfaces of either family) and, when withIndex is set, its index. accept() returns the
// description's flags through *flags and false for an interface to leave out (it logs what it
// skips).
template <typename Accept>
int query(const char *method, int family, bool withIndex, void **interfaceBuffer, int *interfaceBufferSize,
          QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount, Accept accept) {
  // Everything used after the done label is declared before the first goto, because C++ forbids
  // jumping past an initialization into its scope. Later variables therefore live in nested
  // blocks.
  void *buffer = nullptr;
  size_t bufferSize = 0;
  if (!checkAndTakeBuffer(method, interfaceBuffer, interfaceBufferSize, interfaces, interfaceCount, &buffer,
                          &bufferSize)) {
    return 0;
  }
  // Must outlive the copying below, since the candidates point into it; its destructor frees the
  // system list on every return.
  SystemList list;
  Candidate *candidates = nullptr;
  int result = 0;
  uint32_t *flags = nullptr;
  int total = 0;
  int stored = 0;
  size_t needed = 0;
  if (!list.read(method)) {
    goto done;
  }
  // Every address of the family is at most one more interface.
  for (const ifaddrs *e = list.first(); e != nullptr; e = e->ifa_next) {
    // The same test as in collect, so the count is an upper bound for the candidates it writes.
    if (e->ifa_name != nullptr && e->ifa_addr != nullptr && e->ifa_addr->sa_family == family) {
      ++total;
    }
  }
  if (total > 0) {
    if (QEXOsapiHeap_allocateArray(&candidates, static_cast<size_t>(total), "struct Candidate") == nullptr ||
        QEXOsapiHeap_allocateArray(&flags, static_cast<size_t>(total), "uint32_t") == nullptr) {
      logMallocFailure(method, static_cast<size_t>(total) * sizeof(Candidate));
      goto done;
    }
    // From here total is the number of distinct interface names, no longer the number of
    // addresses.
    total = collect(list.first(), family, candidates, total);
  }
  // Which interfaces are kept, and the room their addresses and names take.
  for (int i = 0; i < total; ++i) {
    // accept runs exactly once per candidate, so its log lines appear once and its flags are kept
    // for the storing pass.
    if (!accept(candidates[i], &flags[i])) {
      candidates[i].address = nullptr;
      continue;
    }
    ++stored;
    // An IPv4 interface named "eth0" takes 16 bytes for the address and 5 rounded up to 8 for the
    // name, 24 in all; the storing pass must advance by the same amounts.
    needed += roundUp(addressLength(family)) + roundUp(std::strlen(candidates[i].name) + 1);
  }
  // The size is handed back to the caller as an int, so a larger buffer could not be described.
  if (needed > static_cast<size_t>(INT32_MAX)) {
    logMallocFailure(method, needed);
    goto done;
  }
  if (buffer == nullptr || bufferSize < needed) {
    // The old contents are about to be rebuilt, so they are freed rather than copied. This ends
    // the life of all addresses and names from the caller's previous list.
    QEXOsapiHeap_freeBufferAligned(buffer);
    buffer = nullptr;
    // Grows by doubling, so that a few more interfaces do not cause an allocation each time: with
    // no buffer and 700 bytes needed, 608 becomes 1216. A buffer is allocated even when no
    // interface is stored.
    size_t size = bufferSize == 0 ? kInitialBufferSize : bufferSize;
    while (size < needed) {
      size *= 2;
    }
    // Doubling may pass the int limit although the need itself fits; the exact size is used then.
    if (size > static_cast<size_t>(INT32_MAX)) {
      size = needed;
    }
    if (QEXOsapiHeap_allocateBufferAligned(&buffer, size, kAlignment) == nullptr) {
      logMallocFailure(method, size);
      goto done;
    }
    bufferSize = size;
  }
  // On entry the caller's count is the capacity of its array, on return the number of descriptions
  // stored. A caller that wants to reuse a larger array after a shorter result has to remember its
  // capacity itself.
  if (stored > *interfaceCount) {
    QEXOsapiSocket_InterfaceDescription *array = nullptr;
    // The array is freed before the new one is allocated, and pointer and count are cleared
    // together, so a failed allocation leaves the caller with a consistent empty pair instead of a
    // freed pointer.
    QEXOsapiHeap_freeArray(*interfaces);
    *interfaces = nullptr;
    *interfaceCount = 0;
    if (QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(stored),
                                   "struct QEXOsapiSocket_InterfaceDescription") == nullptr) {
      logMallocFailure(method, static_cast<size_t>(stored) * sizeof(QEXOsapiSocket_InterfaceDescription));
      goto done;
    }
    *interfaces = array;
  }
  {
    // Entries lie back to back as address, then name. For IPv4 "lo" followed by "eth0", the
    // addresses start at 0 and 24 and the names at 16 and 40, 48 bytes in total. The buffer is
    // aligned and each step is a multiple of 8, so every address can be used in place as a
    // sockaddr.
    char *place = static_cast<char *>(buffer);
    int n = 0;
    for (int i = 0; i < total; ++i) {
      const Candidate &c = candidates[i];
      if (c.address == nullptr) {
        continue;
      }
      QEXOsapiSocket_InterfaceDescription &d = (*interfaces)[n++];
      std::memcpy(place, c.address, addressLength(family));
      d.address = reinterpret_cast<sockaddr *>(place);
      place += roundUp(addressLength(family));
      size_t length = std::strlen(c.name) + 1;
      std::memcpy(place, c.name, length);
      d.name = place;
      place += roundUp(length);
      // The IPv4 query reports 0 here even though the index is known.
      d.index = withIndex ? c.index : 0;
      d.flags = flags[i];
    }
    *interfaceCount = n;
  }
  result = 1;

done:
  // Reached on success and failure alike. Either pointer can be null, for example when the host
  // has no address of the family.
  QEXOsapiHeap_freeArray(candidates);
  QEXOsapiHeap_freeArray(flags);
  if (result) {
    *interfaceBuffer = buffer;
    *interfaceBufferSize = static_cast<int>(bufferSize);
  } else {
    // On failure the raw buffer does not return to the caller, whose pointer and size were already
    // cleared by checkAndTakeBuffer.
    QEXOsapiHeap_freeBufferAligned(buffer);
  }
  return result;
}

void dottedDecimal(const sockaddr *a, char text[16]) {
  sockaddr_in four;
  std::memcpy(&four, a, sizeof four);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(&four.sin_addr.s_addr);
  QEXLog_snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

}  // namespace

// Reads only the UP bit of requiredFlags; other required flags do not exclude an IPv4 interface.
// The socket is not used.
int QEXOsapiInterfaces_getIPv4Interfaces(void **interfaceBuffer, int *interfaceBufferSize,
                                         QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount,
                                         uint32_t requiredFlags, int logSkipped, int /*socket*/) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaces_getIPv4Interfaces";
  return query(METHOD_NAME, AF_INET, false, interfaceBuffer, interfaceBufferSize, interfaces, interfaceCount,
               [&](const Candidate &c, uint32_t *flags) {
                 sockaddr_in four;
                 std::memcpy(&four, c.address, sizeof four);
                 QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                             &QEXOsapiInterfaces_LOG_IPV4_INTERFACE_XX, four.sin_addr.s_addr, c.systemFlags);
                 // Tests the system's flag directly. Without UP among the required flags,
                 // interfaces that are down are listed too, just without the UP flag.
                 if ((c.systemFlags & IFF_UP) == 0 && (requiredFlags & QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP) != 0) {
                   if (logSkipped) {
                     char text[16];
                     dottedDecimal(c.address, text);
                     QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                                 &QEX_LOG_SKIPPED_s, text);
                   }
                   return false;
                 }
                 *flags = ipv4Flags(c.systemFlags);
                 return true;
               });
}

// Also accepts AF_INET, which lists IPv4 addresses under the rules of this function: tunnels left
// out, flags from ipv6Flags, and the index filled in.
int QEXOsapiInterfaces_getIPv6Interfaces(int addressFamily, void **interfaceBuffer, int *interfaceBufferSize,
                                         QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount,
                                         uint32_t requiredFlags, int logSkipped) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaces_getIPv6Interfaces";
  if (addressFamily != AF_INET6 && addressFamily != AF_INET) {
    logError(METHOD_NAME, "family not supported", QEXLog_LEVEL_WARNING);
    return 0;
  }
  return query(METHOD_NAME, addressFamily, true, interfaceBuffer, interfaceBufferSize, interfaces, interfaceCount,
               [&](const Candidate &c, uint32_t *flags) {
                 // Tunnels are dropped before the flags are looked at and without a log line, even
                 // when logSkipped is set.
                 if (isTunnel(c.hardwareType)) {
                   return false;
                 }
                 uint32_t f = ipv6Flags(c.systemFlags);
                 // Every required flag must be present, unlike in the IPv4 query. Requiring UP and
                 // MULTICAST, for example, leaves out the loopback interface.
                 if ((f & requiredFlags) != requiredFlags) {
                   if (logSkipped) {
                     QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                                 &QEX_LOG_SKIPPED_s, c.name);
                   }
                   return false;
                 }
                 // The address text is built only when the message would be logged, which spares
                 // the conversion on ordinary queries.
                 if (QEXLog_gate(&QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL)) {
                   char text[INET6_ADDRSTRLEN + 1] = "?";
                   if (c.address->sa_family == AF_INET6) {
                     sockaddr_in6 six;
                     std::memcpy(&six, c.address, sizeof six);
                     inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
                   } else {
                     sockaddr_in four;
                     std::memcpy(&four, c.address, sizeof four);
                     inet_ntop(AF_INET, &four.sin_addr, text, sizeof text);
                   }
                   QEXLog_printFunctionMessage(METHOD_NAME, &QEXOsapiInterfaces_LOG_IPV6_INTERFACE_ssX, c.name, text, f);
                 }
                 *flags = f;
                 return true;
               });
}

// The family is a QEX_OSAPI_SOCKET_FAMILY_* value, not an AF_* one; the translation happens here.
// A call rejected by the checks in this function leaves the caller's buffers untouched.
int QEXOsapiInterfaces_getInterfaces(void **interfaceBuffer, int *interfaceBufferSize,
                                     QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount,
                                     int family, uint32_t requiredFlags, int logSkipped, int socket) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaces_getInterfaces";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME,
                            interfaceBuffer == nullptr || interfaceBufferSize == nullptr || interfaces == nullptr ||
                                interfaceCount == nullptr,
                            return 0);
  // Stricter than the family queries, which accept a buffer whose size is 0.
  if ((*interfaceBuffer != nullptr && *interfaceBufferSize == 0) ||
      (*interfaceBuffer == nullptr && *interfaceBufferSize != 0)) {
    logError(METHOD_NAME, "inconsistent buffer size", QEXLog_LEVEL_WARNING);
    return 0;
  }
  if (family == QEX_OSAPI_SOCKET_FAMILY_IPv4) {
    return QEXOsapiInterfaces_getIPv4Interfaces(interfaceBuffer, interfaceBufferSize, interfaces, interfaceCount,
                                                requiredFlags, logSkipped, socket);
  }
  if (family == QEX_OSAPI_SOCKET_FAMILY_IPv6) {
    return QEXOsapiInterfaces_getIPv6Interfaces(AF_INET6, interfaceBuffer, interfaceBufferSize, interfaces,
                                                interfaceCount, requiredFlags, logSkipped);
  }
  logError(METHOD_NAME, "family not supported", QEXLog_LEVEL_WARNING);
  return 0;
}

// Releases both parts of a list. The addresses and names live in the raw buffer, so copies of
// descriptions become unusable as well. The sizes are not needed.
void QEXOsapiSocket_freeInterfaces(int /*bufferSize*/, void *buffer, int /*interfaceCount*/,
                                   QEXOsapiSocket_InterfaceDescription *interfaces) {
  QEXOsapiHeap_freeBufferAligned(buffer);
  QEXOsapiHeap_freeArray(interfaces);
}

// Passing null for either function restores both defaults, so the pair is never mixed. Queries
// that already copied the old pair go on using it, so replaced functions must stay callable until
// those queries end.
void QEXOsapiInterfaces_setSource(QEXOsapiInterfacesGetFunction get, QEXOsapiInterfacesFreeFunction release) {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  if (get == nullptr || release == nullptr) {
    g_get = &getifaddrs;
    g_release = &freeifaddrs;
  } else {
    g_get = get;
    g_release = release;
  }
}

// Copies both pointers under one lock, so that a concurrent setSource cannot yield the get
// function of one source with the release function of another.
void QEXOsapiInterfaces_getSource(QEXOsapiInterfacesGetFunction *get, QEXOsapiInterfacesFreeFunction *release) {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  *get = g_get;
  *release = g_release;
}
