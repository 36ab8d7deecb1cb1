/*
 * Derives identifiers for the host from its network interfaces, and adds GUID prefixes, random
 * durations and a lookup of library functions. The interface list comes from the get and release
 * pair of QEXOsapiInterfaces_getSource. For hardware addresses, readAdapters groups the list by
 * interface and sorts it by index; the 16-byte id is a hash of the address chosen from it. The
 * 32-bit id walks the raw list and uses an IP address instead. Where no usable interface is found,
 * QEXOsapiHost_getUniqueId and QEXOsapiHost_getId fall back to fixed defaults. The only shared
 * state is two atomic counters.
 */
#include "platform/host.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/heap.h"
#include "platform/interfaces.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/sample_hash.h"
#include "platform/socket.h"
#include "platform/time_utility.h"
#include "platform/utility_conversion.h"

#define QEX_HOST_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 6, NUMBER), FORMAT}
QEX_HOST_MESSAGE(QEXOsapiHost_LOG_SKIPPED_INTERFACE_ss, 0x000, "skipped interface %s, (%s)\n");
QEX_HOST_MESSAGE(QEXOsapiHost_LOG_NO_HW_ADDRESS, 0x001, "no hardware address was found, using default host-id\n");
QEX_HOST_MESSAGE(QEXOsapiHost_LOG_NO_VALID_INTERFACE_X, 0x002,
                 "no valid interface was found, using default host-id (%#X)\n");

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_HOST;

// Bumped by every GUID prefix; only its difference between calls matters.
std::atomic<uint64_t> g_guidPrefixCounter{0};

// The generator of random durations: a 64-bit counter stepped by a Weyl constant and mixed
// (splitmix64), lock-free and seeded on first use from the kernel's random source.
std::atomic<uint64_t> g_randomState{0};
constexpr uint64_t kRandomStep = 0x9E3779B97F4A7C15ull;

// Several threads may call this at once: the atomic add gives each its own counter value, and the
// mixing steps turn neighbouring values into unrelated looking ones.
uint64_t random64() {
  uint64_t state = g_randomState.load(std::memory_order_relaxed);
  if (state == 0) {
    uint64_t seed = 0;
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel's source is not ready
    // yet. The clock mixed with the process id then serves as the seed, so processes started
    // together still differ.
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
      seed = QEXOsapiUtility_gethrtime() ^ (QEXOsapiProcess_getId() << 32);
    }
    seed |= 1;  // never the unseeded state
    // When threads race to seed, only the first exchange succeeds. The others drop their seed and
    // go on from the winner's state, which is why the result is not checked.
    g_randomState.compare_exchange_strong(state, seed, std::memory_order_relaxed);
  }
  // fetch_add returns the value before the step, so the step is added again to get this call's own
  // state.
  uint64_t z = g_randomState.fetch_add(kRandomStep, std::memory_order_relaxed) + kRandomStep;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The caller passes the error number taken right after the failing call, as later calls may
// overwrite errno.
void logOsFailure(const char *method, const char *call, int error) {
  QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, kSub, method, call, error);
}

// A null name is logged as an empty string, since the format needs a real one.
void logSkippedLoopback(const char *method, const char *interfaceName) {
  QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, method, &QEXOsapiHost_LOG_SKIPPED_INTERFACE_ss,
              interfaceName != nullptr ? interfaceName : "", "loopback interface");
}

// One interface, gathered from its entries in the list.
struct Adapter {
  const char *name;
  unsigned index;                // interface index; UINT_MAX when the list gave no link entry
  unsigned short hardwareType;   // ARPHRD_*
  size_t hwLength;
  uint8_t hw[8];
  const struct sockaddr *firstAddress;  // first IPv4 or IPv6 address, or null
};

// The interface list grouped by interface, in interface-index order.
struct AdapterList {
  struct ifaddrs *list = nullptr;
  QEXOsapiInterfacesFreeFunction release = nullptr;
  Adapter *adapters = nullptr;
  size_t count = 0;

  // Covers each way out of the functions that use the list, including the failed ones. Either
  // pointer may still be null, when reading stopped early or found nothing.
  ~AdapterList() {
    if (adapters != nullptr) {
      QEXOsapiHeap_freeArray(adapters);
    }
    if (list != nullptr) {
      release(list);
    }
  }
};

bool hardwareAddressPresent(const Adapter &a) {
  for (size_t i = 0; i < a.hwLength; ++i) {
    if (a.hw[i] != 0) {
      return true;
    }
  }
  return false;  // no address, or one of zeros only (what Linux reports for addressless links)
}

// Returns true with a count of 0 when the host has no entries; false means the list or the array
// could not be had, and it has been logged.
bool readAdapters(AdapterList *out, const char *method) {
  QEXOsapiInterfacesGetFunction get = nullptr;
  QEXOsapiInterfaces_getSource(&get, &out->release);
  if (get(&out->list) != 0) {
    // Reset so that the destructor does not release a list that was never handed over.
    out->list = nullptr;
    logOsFailure(method, "getifaddrs", errno);
    return false;
  }
  // An interface usually has several entries, one for the link and one for each address, so the
  // number of entries is an upper bound. Two interfaces with three entries each reserve six slots
  // and use two.
  size_t entries = 0;
  for (struct ifaddrs *i = out->list; i != nullptr; i = i->ifa_next) {
    ++entries;
  }
  if (entries == 0) {
    return true;
  }
  if (QEXOsapiHeap_allocateArray(&out->adapters, entries, "struct Adapter") == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(entries * sizeof(Adapter)));
    return false;
  }
  for (struct ifaddrs *i = out->list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_name == nullptr) {
      continue;
    }
    Adapter *a = nullptr;
    for (size_t k = 0; k < out->count; ++k) {
      if (std::strcmp(out->adapters[k].name, i->ifa_name) == 0) {
        a = &out->adapters[k];
        break;
      }
    }
    // Only the name and index are set for a new slot; the tests below count on the other fields
    // starting at zero. The largest index stays in place if no link entry follows, which sorts the
    // adapter last.
    if (a == nullptr) {
      a = &out->adapters[out->count++];
      a->name = i->ifa_name;
      a->index = UINT32_MAX;
    }
    if (i->ifa_addr == nullptr) {
      continue;
    }
    switch (i->ifa_addr->sa_family) {
      case AF_PACKET: {
        struct sockaddr_ll link;
        std::memcpy(&link, i->ifa_addr, sizeof link);
        a->index = static_cast<unsigned>(link.sll_ifindex);
        a->hardwareType = link.sll_hatype;
        // Cut to the room in hw, because some link types report a longer address than the eight
        // bytes kept here.
        a->hwLength = std::min<size_t>(link.sll_halen, sizeof a->hw);
        std::memcpy(a->hw, link.sll_addr, a->hwLength);
        break;
      }
      case AF_INET:
      case AF_INET6:
        // Only the first address in list order is kept, and it alone decides later whether the
        // interface counts as loopback.
        if (a->firstAddress == nullptr) {
          a->firstAddress = i->ifa_addr;
        }
        break;
      default:
        break;
    }
  }
  // Index order makes the choice of adapter independent of the order of the list: indexes 3, none,
  // 1 become 1, 3, none. The stable sort keeps adapters without an index in list order.
  std::stable_sort(out->adapters, out->adapters + out->count,
                   [](const Adapter &x, const Adapter &y) { return x.index < y.index; });
  return true;
}

// Bytes beyond the address length are set to 0, so a six-byte address is followed by two zeros and
// the hash over all eight bytes is repeatable.
void copyHardwareAddress(uint8_t hwAddress[8], const Adapter &a) {
  std::memset(hwAddress, 0, 8);
  std::memcpy(hwAddress, a.hw, a.hwLength);
}

}  // namespace

// Returns 0 with the name or -1. After a failed call the buffer holds an empty string, but when
// the arguments are refused it is not touched.
int QEXOsapiHost_getHostName(char *buffer, int size) {
  static const char *const METHOD_NAME = "QEXOsapiHost_getHostName";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, buffer == nullptr || size <= 0, return -1);
  if (!QEXOsapiSocketModule_init()) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "socket init error");
    buffer[0] = '\0';
    return -1;
  }
  if (gethostname(buffer, static_cast<size_t>(size)) != 0) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "gethostname");
    buffer[0] = '\0';
    return -1;
  }
  // POSIX leaves open whether a name cut to fit is terminated, so the last byte is set in any
  // case.
  buffer[size - 1] = '\0';
  return 0;
}

int QEXOsapiHost_isLoopbackInterface(const struct sockaddr *address) {
  static const char *const METHOD_NAME = "QEXOsapiHost_isLoopbackInterface";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, address == nullptr, return 0);
  if (address->sa_family == AF_INET) {
    struct sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    // In host byte order the first octet is in the top bits: 0x7F000001 shifted right by 24 gives
    // 127, so the whole 127 block matches. One further fixed address is treated as loopback too.
    uint32_t host = QEXOsapiUtility_ntohl(in.sin_addr.s_addr);
    return (host >> 24) == 127 || host == 0xC0A83765u;
  }
  if (address->sa_family == AF_INET6) {
    struct sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    static const uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const uint8_t kLinkLocalOne[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // IPv6 addresses must match in all 16 bytes, so other link-local addresses are not loopback.
    return std::memcmp(in6.sin6_addr.s6_addr, kLoopback, 16) == 0 ||
           std::memcmp(in6.sin6_addr.s6_addr, kLinkLocalOne, 16) == 0;
  }
  return 0;
}

// Takes the lowest-indexed interface that has an IP address, is not loopback and has a nonzero
// hardware address. The output is cleared first, so eight zeros mean that none was found or the
// list could not be read.
void QEXOsapiHost_getHWAddress(uint8_t hwAddress[8]) {
  static const char *const METHOD_NAME = "QEXOsapiHost_getHWAddress";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, hwAddress == nullptr, return);
  std::memset(hwAddress, 0, 8);
  AdapterList adapters;
  if (!readAdapters(&adapters, METHOD_NAME)) {
    return;
  }
  for (size_t k = 0; k < adapters.count; ++k) {
    const Adapter &a = adapters.adapters[k];
    if (a.firstAddress == nullptr) {
      continue;
    }
    if (QEXOsapiHost_isLoopbackInterface(a.firstAddress)) {
      logSkippedLoopback(METHOD_NAME, a.name);
      continue;
    }
    if (hardwareAddressPresent(a)) {
      copyHardwareAddress(hwAddress, a);
      return;
    }
  }
}

// With useAddressedAdapter 0 the choice goes by hardware type, so an interface without any IP
// address qualifies as well. Loopback drops out because its type is neither of the two accepted.
void QEXOsapiHost_getHWAddressEx(uint8_t hwAddress[8], int useAddressedAdapter) {
  static const char *const METHOD_NAME = "QEXOsapiHost_getHWAddressEx";
  if (useAddressedAdapter) {
    QEXOsapiHost_getHWAddress(hwAddress);
    return;
  }
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, hwAddress == nullptr, return);
  AdapterList adapters;
  if (!readAdapters(&adapters, METHOD_NAME)) {
    return;
  }
  for (size_t k = 0; k < adapters.count; ++k) {
    const Adapter &a = adapters.adapters[k];
    // Wireless interfaces report the Ethernet type on Linux; the 802.11 type is kept for the
    // monitor-mode devices that report it.
    if ((a.hardwareType == ARPHRD_ETHER || a.hardwareType == ARPHRD_IEEE80211) && hardwareAddressPresent(a)) {
      copyHardwareAddress(hwAddress, a);
      return;
    }
  }
}

// Hashes whatever address it gets, even eight zeros when there is none. QEXOsapiHost_getUniqueId
// tests for that case before it calls here.
void QEXOsapiHost_getIdFromMacAddress(uint8_t id[16]) {
  static const char *const METHOD_NAME = "QEXOsapiHost_getIdFromMacAddress";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, id == nullptr, return);
  uint8_t hw[8] = {};
  QEXOsapiHost_getHWAddressEx(hw, 0);
  if (QEXLog_gate(&QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL)) {
    QEXLog_printf("%s: Using hardware address %02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X to generate unique host id\n",
                  METHOD_NAME, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5], hw[6], hw[7]);
  }
  PRESSampleHash hash{};
  PRESSampleHash_compute(&hash, hw, sizeof hw);
  std::memcpy(id, hash.value, 16);
}

void QEXOsapiHost_getUniqueId(uint8_t id[16]) {
  static const char *const METHOD_NAME = "QEXOsapiHost_getUniqueId";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, id == nullptr, return);
  uint8_t hw[8] = {};
  QEXOsapiHost_getHWAddressEx(hw, 0);
  static const uint8_t kNone[8] = {};
  if (std::memcmp(hw, kNone, sizeof hw) == 0) {
    // The remaining twelve bytes are zero. This id is the same on every host without a hardware
    // address, so it does not tell them apart.
    static const uint8_t kDefault[16] = {127, 0, 0, 1};
    std::memcpy(id, kDefault, 16);
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME, &QEXOsapiHost_LOG_NO_HW_ADDRESS);
    return;
  }
  QEXOsapiHost_getIdFromMacAddress(id);
}

// IPv4 has priority: IPv6 is tried only when its bit is set and no IPv4 address gave a nonzero id.
// The first address in list order that is not loopback wins.
uint32_t QEXOsapiHost_getId(int sources) {
  static const char *const METHOD_NAME = "QEXOsapiHost_getId";
  uint32_t id = 0;
  struct ifaddrs *list = nullptr;
  QEXOsapiInterfacesGetFunction get = nullptr;
  QEXOsapiInterfacesFreeFunction release = nullptr;
  QEXOsapiInterfaces_getSource(&get, &release);
  if (get(&list) != 0) {
    // With an empty list both loops end at once and the default id is used.
    list = nullptr;
    logOsFailure(METHOD_NAME, "getifaddrs", errno);
  }
  if (sources & QEXOsapiHost_ID_SOURCE_IPV4) {
    for (struct ifaddrs *i = list; i != nullptr && id == 0; i = i->ifa_next) {
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) {
        continue;
      }
      if (QEXOsapiHost_isLoopbackInterface(i->ifa_addr)) {
        logSkippedLoopback(METHOD_NAME, i->ifa_name);
        continue;
      }
      struct sockaddr_in in;
      std::memcpy(&in, i->ifa_addr, sizeof in);
      id = QEXOsapiUtility_ntohl(in.sin_addr.s_addr);
    }
  }
  if (id == 0 && (sources & QEXOsapiHost_ID_SOURCE_IPV6)) {
    for (struct ifaddrs *i = list; i != nullptr && id == 0; i = i->ifa_next) {
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET6) {
        continue;
      }
      if (QEXOsapiHost_isLoopbackInterface(i->ifa_addr)) {
        logSkippedLoopback(METHOD_NAME, i->ifa_name);
        continue;
      }
      struct sockaddr_in6 in6;
      std::memcpy(&in6, i->ifa_addr, sizeof in6);
      // Takes the last four bytes of the address as they lie in memory: an ending of 00 00 00 05
      // gives 0x05000000 on a little-endian machine.
      std::memcpy(&id, in6.sin6_addr.s6_addr + 12, sizeof id);
    }
  }
  if (list != nullptr) {
    release(list);
  }
  if (id == 0) {
    id = QEXOsapiHost_DEFAULT_HOST_ID;
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                &QEXOsapiHost_LOG_NO_VALID_INTERFACE_X, id);
  }
  return id;
}

uint32_t QEXOsapiHost_getHostId() {
  return QEXOsapiHost_getId(QEXOsapiHost_ID_SOURCE_IPV4 | QEXOsapiHost_ID_SOURCE_IPV6);
}

void QEXOsapiHost_generateGuidPrefix(uint8_t prefix[12]) {
  static const char *const METHOD_NAME = "QEXOsapiHost_generateGuidPrefix";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, prefix == nullptr, return);
  // Five whole 64-bit words leave no padding, so no undefined bytes enter the hash.
  uint64_t values[5];
  values[0] = QEXOsapiUtility_gethrtime();
  values[1] = QEXOsapiProcess_getId();
  // Tells apart two calls in one process that see the same clock values and use the same buffer.
  values[2] = g_guidPrefixCounter.fetch_add(1, std::memory_order_relaxed);
  values[3] = static_cast<uint64_t>(time(nullptr));
  values[4] = static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(prefix)));
  PRESSampleHash hash{};
  PRESSampleHash_compute(&hash, values, sizeof values);
  std::memcpy(prefix, hash.value, 12);
}

void QEXOsapiUtility_getRandomDuration(QEXNtpTime *duration, const QEXNtpTime *maximum) {
  static const char *const METHOD_NAME = "QEXOsapiUtility_getRandomDuration";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, duration == nullptr || maximum == nullptr,
                            return);
  // A negative maximum gives a zero duration instead of being turned into a huge unsigned range.
  if (maximum->sec < 0) {
    duration->sec = 0;
    duration->frac = 0;
    return;
  }
  // The maximum as a count of fraction units; below 2^63, so the count of values fits.
  uint64_t range = (static_cast<uint64_t>(maximum->sec) << 32 | maximum->frac) + 1;
  // Drawing below the largest multiple of range keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  uint64_t draw = random64();
  // With 8-bit draws and a range of 10 the limit would be 250: draws from 250 to 255 are repeated,
  // and each remainder comes from 25 draws. At most half of the draws are rejected, so the loop is
  // short.
  while (draw >= limit) {
    draw = random64();
  }
  uint64_t value = draw % range;
  duration->sec = static_cast<int32_t>(value >> 32);
  duration->frac = static_cast<uint32_t>(value);
}

void *QEXOsapi_getFunctionPtr(const char *libraryName, const char *functionName) {
  static const char *const METHOD_NAME = "QEXOsapi_getFunctionPtr";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, kSub, METHOD_NAME, libraryName == nullptr || functionName == nullptr,
                            return nullptr);
  // RTLD_NOW resolves the library's symbols at once, so a missing one shows up here and not at a
  // later call. The handle is not closed, which keeps a returned pointer valid.
  void *library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  const char *call = "dlopen";
  void *function = nullptr;
  if (library != nullptr) {
    // Clears any older error, so that the text read after a failed dlsym belongs to that lookup.
    dlerror();
    function = dlsym(library, functionName);
    call = "dlsym";
  }
  if (function == nullptr) {
    const char *text = dlerror();
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_OS_FAILURE_sXs, call,
                static_cast<unsigned>(errno), text != nullptr ? text : "symbol not found");
  }
  return function;
}
