/*
 * Builds the table of network interfaces that an IP transport plug-in works with, and decides
 * which of them its allow and deny lists admit. The query step copies the platform's interface
 * descriptions into an array kept by the caller, growing it when needed; the selection step then
 * compacts that same array in place, so it has to run after the query. List matching is separate:
 * an interface's address text or name is compared with patterns, and IPv6 texts are first expanded
 * to a fixed-width form so that different spellings of one address compare equal. Throughout,
 * family 1 is IPv4, family 2 is IPv6 and 0 is a plug-in of neither kind.
 */
#include "transports/ip_interface.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "containers/string.h"
#include "platform/heap.h"
#include "platform/interface_tracker.h"
#include "platform/interfaces.h"
#include "transports/socket_util.h"
#include "transports/transport_log.h"

namespace {

// Used for both families, so log records about IPv6 plug-ins carry this submodule too.
constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_UDPV4;

// Any family other than 1 is formatted as IPv6. If the conversion fails the text becomes "<>", so
// callers can log or match it without checking a result.
void addressText(const ZOVA_Transport_IP_Interface_t *interface, int family, char *text, int length) {
  if (!ZOVA_Transport_Address_to_string_with_protocol_family_format(&interface->address, text, length,
                                                                     family == 1 ? 1 : 2)) {
    std::snprintf(text, static_cast<size_t>(length), "<>");
  }
}

// An IPv4 address occupies the last four of the 16 bytes, so byte 12 is its first octet and the
// whole 127.x.x.x range counts. For IPv6 only ::1 counts, and for any other family nothing does.
bool isLoopbackAddress(const ZOVA_Transport_Address &a, int family) {
  if (family == 1) return a.network_ordered_value[12] == 127;
  if (family == 2) {
    static const uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(a.network_ordered_value, loopback, 16) == 0;
  }
  return false;
}

// A list may name an interface by address or by name, and one match is enough. A null or empty
// name is not looked up.
bool inList(const char *address, const char *name, char *const *list, int32_t length, int family) {
  if (ZOVA_Transport_IP_isAddressContainedInList(address, list, length, family)) return true;
  return name != nullptr && name[0] != '\0' && ZOVA_Transport_IP_isAddressContainedInList(name, list, length, family);
}

// Compares an expanded text with an expanded entry: same length, case ignored, '*' in the entry
// matching any one character.
bool expansionsMatch(const char *text, const char *entry) {
  size_t n = std::strlen(text);
  // Texts with a different number of groups differ in length and are refused here, which also
  // keeps the loop inside both strings.
  if (n != std::strlen(entry)) return false;
  // Eight groups of four characters with seven separators make 39 characters, so the bound of 40
  // covers a complete expansion.
  for (size_t i = 0; i < n && i < 40; ++i) {
    if (entry[i] == '*') continue;
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(entry[i]))) {
      return false;
    }
  }
  return true;
}

// Tries the expanded forms first, then the raw texts. For example "fe80::1" matches the entry
// "FE80:0:0:0:0:0:0:1" because both expand to the same groups once case is ignored. The raw
// comparison at the end serves texts that do not expand, such as an interface name with more than
// four characters and no colon.
bool containsV6(const char *text, const char *entry) {
  char expandedText[ZOVA_TRANSPORT_IP_EXPANDED_ADDRESS_SIZE];
  if (ZOVA_Transport_IP_expandAddress(expandedText, sizeof expandedText, text, 0)) {
    // One entry string may hold several elements separated by ','.
    const char *p = entry;
    while (p != nullptr && *p != '\0') {
      const char *comma = std::strchr(p, ',');
      size_t n = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
      char element[ZOVA_TRANSPORT_IP_EXPANDED_ADDRESS_SIZE];
      char expandedEntry[ZOVA_TRANSPORT_IP_EXPANDED_ADDRESS_SIZE];
      // An element too long for the buffer is passed over here; the raw pattern match after the
      // loop still sees the whole entry.
      if (n < sizeof element) {
        std::memcpy(element, p, n);
        element[n] = '\0';
        // Only the entry is expanded with wildcards on; in the interface's own text a '*' would be
        // an ordinary character.
        if (ZOVA_Transport_IP_expandAddress(expandedEntry, sizeof expandedEntry, element, 1) &&
            expansionsMatch(expandedText, expandedEntry)) {
          return true;
        }
      }
      p = comma != nullptr ? comma + 1 : nullptr;
    }
  }
  return REDAString_hasMatchingPatternElement(text, entry, ',') != 0;
}

}  // namespace

// The class id decides the family. A null plug-in, a null property or an unlisted class id gives
// 0, which callers must expect: the query then leaves all addresses zero, and selection recognises
// loopback by its flag alone.
int ZOVA_Transport_IP_getFamily(const ZOVA_Transport_Plugin *plugin) {
  if (plugin == nullptr || plugin->property == nullptr) return 0;
  switch (plugin->property->classid) {
    case 1:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      return 1;
    case 2:
    case 5:
      return 2;
    default:
      return 0;
  }
}

// Only ever grows the array, and does not carry the old elements over, so callers must refill it
// after a call. If the allocation fails, the array and its recorded size stay as they were.
int ZOVA_Transport_IP_ensureInterfaceArrayLength(ZOVA_Transport_IP_Interface_t **array_inout, int *max_size_inout,
                                                 int required_length) {
  static const char *const METHOD = "ZOVA_Transport_IP_ensureInterfaceArrayLength";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, array_inout == nullptr || max_size_inout == nullptr,
                      return 0);
  if (required_length <= *max_size_inout) return 1;
  ZOVA_Transport_IP_Interface_t *fresh = nullptr;
  if (QEXOsapiHeap_allocateArray(&fresh, static_cast<size_t>(required_length),
                                 "struct ZOVA_Transport_IP_Interface_t") == nullptr) {
    return 0;
  }
  // The old array is released only once the new one exists; the other order would leave the caller
  // with a dangling pointer after a failed allocation.
  QEXOsapiHeap_freeArray(*array_inout);
  *array_inout = fresh;
  *max_size_inout = required_length;
  return 1;
}

// Takes the descriptions from the tracker if there is one, otherwise asks the platform directly.
// On success the count is the number of entries written. If the array cannot grow the count
// becomes 0, while the other failures leave it untouched. The caller owns the array in every case.
int ZOVA_Transport_IP_query_interfaces(ZOVA_Transport_Plugin *plugin, QEXOsapiInterfaceTracker *tracker,
                                       ZOVA_Transport_IP_Interface_t **array_inout, int *count_inout,
                                       int *max_size_inout, uint32_t required_mask, int report_skipped) {
  static const char *const METHOD = "ZOVA_Transport_IP_query_interfaces";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      plugin == nullptr || array_inout == nullptr || max_size_inout == nullptr, return 0);
  int family = ZOVA_Transport_IP_getFamily(plugin);
  if (count_inout == nullptr) {
    ZOVA_TransportLog_failure(SUB, METHOD, "Invalid input parameters");
    return 0;
  }
  // A null array is accepted only together with a count of 0, the state before the first query.
  if (*array_inout == nullptr && *count_inout != 0) {
    ZOVA_TransportLog_failure(SUB, METHOD, "Invalid input. NULL buffers but size non zero");
    return 0;
  }
  // These start as null and zero because the failure path below hands them to the release call
  // even when the platform query has not filled them.
  QEXOsapiSocket_InterfaceDescription *descriptions = nullptr;
  int descriptionCount = 0;
  void *buffer = nullptr;
  int bufferSize = 0;
  bool borrowed = false;
  int ok = 0;
  if (tracker != nullptr) {
    if (!QEXOsapiInterfaceTracker_takeInterfaces(tracker, &descriptions, &descriptionCount)) {
      ZOVA_TransportLog_failure(SUB, METHOD, "loan interface array failed");
      return 0;
    }
    // Remembers which release call is due at the end: a tracker's list is lent and must be
    // returned, whereas a directly queried list must be freed.
    borrowed = true;
  } else if (!QEXOsapiInterfaces_getInterfaces(&buffer, &bufferSize, &descriptions, &descriptionCount, family,
                                               required_mask, report_skipped, -1)) {
    ZOVA_TransportLog_failure(SUB, METHOD, "get interfaces failed");
    QEXOsapiSocket_freeInterfaces(bufferSize, buffer, descriptionCount, descriptions);
    return 0;
  }
  // From here on failures do not return early; they leave ok at 0 and fall through to the release
  // at the end.
  if (descriptionCount > 0 && descriptions == nullptr) {
    ZOVA_TransportLog_failure(SUB, METHOD, "interface array is null");
  } else if (!ZOVA_Transport_IP_ensureInterfaceArrayLength(array_inout, max_size_inout, descriptionCount)) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(ZOVA_Transport_IP_Interface_t) *
                                           static_cast<size_t>(descriptionCount)));
    *count_inout = 0;
  } else {
    int written = 0;
    for (int i = 0; i < descriptionCount; ++i) {
      const QEXOsapiSocket_InterfaceDescription &d = descriptions[i];
      if ((d.flags & required_mask) != required_mask) {
        ZOVA_TransportLog_text(SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, "interface mask failed");
      }
      ZOVA_Transport_IP_Interface_t &r = (*array_inout)[written++];
      std::memset(&r, 0, sizeof r);
      // An address of the other family is not converted, so such an entry keeps its name, flags
      // and index but has an all-zero address.
      if (d.address != nullptr && (family == 1 || family == 2) &&
          d.address->sa_family == (family == 1 ? AF_INET : AF_INET6)) {
        ZOVA_Transport_SocketUtil_Address_to_transportAddress(d.address, &r.address, family);
      }
      if (d.name != nullptr) {
        std::snprintf(r.name, sizeof r.name, "%s", d.name);
      }
      r.flags = d.flags;
      r.transport_classid = 1;
      r.index = d.index;
      // Both flags must be set for status 1; an interface that is up but not running gets 0.
      r.status = (d.flags & (ZOVA_TRANSPORT_IP_FLAG_UP | ZOVA_TRANSPORT_IP_FLAG_RUNNING)) ==
                         (ZOVA_TRANSPORT_IP_FLAG_UP | ZOVA_TRANSPORT_IP_FLAG_RUNNING)
                     ? 1
                     : 0;
    }
    *count_inout = written;
    ok = 1;
  }
  // The records hold copies of the name, flags, index and address, so the descriptions can be
  // given back before the caller uses the array.
  if (borrowed) {
    QEXOsapiInterfaceTracker_returnInterfaces(tracker);
  } else {
    QEXOsapiSocket_freeInterfaces(bufferSize, buffer, descriptionCount, descriptions);
  }
  return ok;
}

// Filters the array in two passes and stores the remaining number in the count. An empty result is
// still a success and returns 1, so callers have to look at the count. A null array is treated as
// having no entries.
int ZOVA_Transport_IP_selectValidInterfaces(ZOVA_Transport_Plugin *plugin, ZOVA_Transport_IP_Interface_t *array,
                                            ZOVA_Transport_IP_Interface_t **firstLoopbackOut, int *interfaceCountPt,
                                            int ignoreLoopback,
                                            ZOVA_Transport_IP_InterfaceListener *ipInterfaceListener) {
  static const char *const METHOD = "ZOVA_Transport_IP_selectValidInterfaces";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      interfaceCountPt == nullptr || ipInterfaceListener == nullptr, return 0);
  int family = ZOVA_Transport_IP_getFamily(plugin);
  char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
  constexpr uint32_t upRunning = ZOVA_TRANSPORT_IP_FLAG_UP | ZOVA_TRANSPORT_IP_FLAG_RUNNING;
  int count = array != nullptr ? *interfaceCountPt : 0;
  // Pass 1: up and running, and allowed by the listener.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Works on a copy because the array is compacted in place. The write position never passes the
    // read position, so no unread entry is overwritten.
    ZOVA_Transport_IP_Interface_t itf = array[i];
    if ((itf.flags & upRunning) != upRunning) {
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_SKIPPED_s, itf.name);
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD,
                  &ZOVA_TransportLog_INTERFACES_UP_AND_RUNNING);
      continue;
    }
    // Starts at 0, so an interface counts as multicast only if the listener says so.
    int multicast = 0;
    if (!ipInterfaceListener->onInterface(ipInterfaceListener, plugin, &itf, &multicast)) {
      addressText(&itf, family, text, sizeof text);
      QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                  &ZOVA_TransportLog_SKIPPED_INTERFACE_ss, itf.name, text);
      continue;
    }
    // The listener can only take multicast away; an interface that lacks the flag does not gain it
    // here.
    if (!multicast) itf.flags &= ~ZOVA_TRANSPORT_IP_FLAG_MULTICAST;
    array[kept++] = itf;
  }
  count = kept;
  // Mark loopback interfaces and note what remains.
  bool nonLoopback = false, nonLoopbackMulticast = false, loopbackMulticast = false;
  // This needs a loop of its own: whether a loopback interface stays depends on all the others,
  // including those later in the array.
  for (int i = 0; i < count; ++i) {
    // Adds the flag by address as well, for an interface that the platform did not mark as
    // loopback.
    if (isLoopbackAddress(array[i].address, family)) array[i].flags |= ZOVA_TRANSPORT_IP_FLAG_LOOPBACK;
    bool loop = (array[i].flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK) != 0;
    bool mc = (array[i].flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST) != 0;
    if (!loop) {
      nonLoopback = true;
      if (mc) nonLoopbackMulticast = true;
    } else if (mc) {
      loopbackMulticast = true;
    }
  }
  // Pass 2: loopback interfaces only where nothing better serves, and then only the first.
  kept = 0;
  bool loopbackKept = false;
  for (int i = 0; i < count; ++i) {
    ZOVA_Transport_IP_Interface_t itf = array[i];
    if ((itf.flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK) != 0) {
      bool mc = (itf.flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST) != 0;
      // A multicast loopback gives way only to a non-loopback interface with multicast; a plain
      // loopback gives way to any non-loopback interface or to a multicast loopback. For example,
      // with eth0 lacking multicast and lo having it, nonLoopbackMulticast is false and both stay;
      // if eth0 has multicast, lo is dropped. A nonzero ignoreLoopback drops every loopback.
      bool drop = mc ? (ignoreLoopback || nonLoopbackMulticast)
                     : (ignoreLoopback || nonLoopback || loopbackMulticast);
      if (drop || loopbackKept) {
        addressText(&itf, family, text, sizeof text);
        QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                    &ZOVA_TransportLog_SKIPPED_INTERFACE_ss, itf.name, text);
        continue;
      }
      loopbackKept = true;
    }
    array[kept++] = itf;
  }
  *interfaceCountPt = kept;
  // Searched only after compaction, since entries move until then. The result points into the
  // caller's array and becomes stale once that array is reallocated or compacted again.
  if (firstLoopbackOut != nullptr) {
    *firstLoopbackOut = nullptr;
    for (int i = 0; i < kept; ++i) {
      if ((array[i].flags & ZOVA_TRANSPORT_IP_FLAG_LOOPBACK) != 0) {
        *firstLoopbackOut = &array[i];
        break;
      }
    }
  }
  for (int i = 0; i < kept; ++i) {
    addressText(&array[i], family, text, sizeof text);
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &ZOVA_TransportLog_INTERFACE_ssX,
                array[i].name, text, array[i].flags);
  }
  if (kept == 0) {
    const char *name = plugin != nullptr && plugin->get_class_name_cEA != nullptr ? plugin->get_class_name_cEA(plugin)
                                                                                   : nullptr;
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD,
                &ZOVA_TransportLog_NO_MATCHING_INTERFACES_s, name != nullptr ? name : "");
  }
  return 1;
}

// Applies four lists in turn: allow, deny, allow multicast, deny multicast. A list of length 0
// imposes no restriction, and deny wins over allow. The return value says whether the interface
// may be used at all, and the output whether it may be used for multicast.
int ZOVA_Transport_IP_isAddressAllowed(int *multicast_enabled_out, const ZOVA_Transport_IP_Interface_t *interface,
                                       const char *interface_name, const ZOVA_Transport_Property *property,
                                       int family) {
  static const char *const METHOD = "ZOVA_Transport_IP_isAddressAllowed";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      multicast_enabled_out == nullptr || interface == nullptr || property == nullptr, return 0);
  char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
  addressText(interface, family, text, sizeof text);
  const ZOVA_Transport_Property &p = *property;
  int enabled = 1;
  // A positive length with a null list matches nothing, so such an allow list refuses every
  // interface while such a deny list refuses none.
  if (p.allow_interfaces_list_length > 0 &&
      !inList(text, interface_name, p.allow_interfaces_list, p.allow_interfaces_list_length, family)) {
    enabled = 0;
  }
  if (enabled && p.deny_interfaces_list_length > 0 &&
      inList(text, interface_name, p.deny_interfaces_list, p.deny_interfaces_list_length, family)) {
    enabled = 0;
  }
  // Starting from enabled means a refused interface can never be reported as usable for multicast,
  // whatever the multicast lists hold.
  int multicast = enabled;
  if (multicast && p.allow_multicast_interfaces_list_length > 0 &&
      !inList(text, interface_name, p.allow_multicast_interfaces_list, p.allow_multicast_interfaces_list_length,
              family)) {
    multicast = 0;
  }
  if (multicast && p.deny_multicast_interfaces_list_length > 0 &&
      inList(text, interface_name, p.deny_multicast_interfaces_list, p.deny_multicast_interfaces_list_length,
             family)) {
    multicast = 0;
  }
  *multicast_enabled_out = multicast;
  if (interface_name == nullptr || interface_name[0] == '\0') {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                &ZOVA_TransportLog_INTERFACE_ENABLED_sdd, text, enabled, multicast);
  } else {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                &ZOVA_TransportLog_INTERFACE_ENABLED_ssdd, text, interface_name, enabled, multicast);
  }
  return enabled;
}

// Stops at the first entry that matches; null entries are skipped. A null text or list counts as
// not contained.
int ZOVA_Transport_IP_isAddressContainedInList(const char *text, char *const *list, int32_t list_length,
                                               int family) {
  static const char *const METHOD = "ZOVA_Transport_IP_isAddressContainedInList";
  if (text == nullptr || list == nullptr) return 0;
  if (family != 1 && family != 2) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_FAMILY_NOT_SUPPORTED);
    // After the error is logged, an unknown family continues as IPv6, whose check also ends with
    // the raw pattern match used for IPv4.
    family = 2;
  }
  for (int32_t i = 0; i < list_length; ++i) {
    if (list[i] == nullptr) continue;
    if (family == 1 ? REDAString_hasMatchingPatternElement(text, list[i], ',') != 0 : containsV6(text, list[i])) {
      return 1;
    }
  }
  return 0;
}

// IPv4 interfaces are compared by address and IPv6 interfaces by interface index alone, so two
// IPv6 entries with one index are equal even if their addresses differ. An unknown family is
// logged and never equal.
int ZOVA_Transport_IP_interfacesAreEqual(const ZOVA_Transport_IP_Interface_t *left,
                                         const ZOVA_Transport_IP_Interface_t *right, int family) {
  static const char *const METHOD = "ZOVA_Transport_IP_interfacesAreEqual";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, left == nullptr || right == nullptr, return 0);
  if (family == 1) return ZOVA_Transport_Address_bits_are_equal(&left->address, &right->address, 32);
  if (family == 2) return left->index == right->index;
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_FAMILY_NOT_SUPPORTED);
  return 0;
}

// Writes each group with exactly four characters, so "fe80::1" becomes fe80, six times 0000, and
// 0001. Characters are not checked to be hexadecimal, and without "::" fewer than eight groups are
// accepted: "eth0" expands to itself. On failure the result is 0 and the output, if there is one,
// is an empty string.
int ZOVA_Transport_IP_expandAddress(char *output, size_t output_length, const char *input, int wildcard) {
  if (output == nullptr || output_length == 0) return 0;
  output[0] = '\0';
  if (input == nullptr) return 0;
  // Up to eight groups, each at most four characters.
  char groups[8][5] = {};
  int count = 0;
  // Appends the groups of one range to the table. An empty range adds nothing and succeeds, which
  // lets "::" stand at the start, at the end or alone.
  auto split = [&](const char *begin, const char *end) {
    if (begin == end) return true;
    const char *p = begin;
    for (;;) {
      const char *colon = static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(end - p)));
      const char *stop = colon != nullptr ? colon : end;
      size_t n = static_cast<size_t>(stop - p);
      if (count == 8 || n > 4) return false;
      std::memcpy(groups[count], p, n);
      groups[count][n] = '\0';
      ++count;
      if (colon == nullptr) return true;
      p = colon + 1;
    }
  };
  const char *end = input + std::strlen(input);
  const char *gap = std::strstr(input, "::");
  if (!split(input, gap != nullptr ? gap : end)) return 0;
  if (gap != nullptr) {
    // The groups after the gap are read behind those before it, then moved to the end of the
    // eight; the gap becomes the zero groups between.
    int left = count;
    // For "fe80::1", left is 1 and count becomes 2, so zeros is 6: group 1 moves to position 7 and
    // positions 1 to 6 become "0".
    if (!split(gap + 2, end)) return 0;
    int zeros = 8 - count;
    // The ranges can overlap, so memmove is needed: "::1:2:3:4:5" moves positions 0 to 4 onto 3 to
    // 7.
    std::memmove(groups + left + zeros, groups + left, static_cast<size_t>(count - left) * sizeof groups[0]);
    for (int i = 0; i < zeros; ++i) std::memcpy(groups[left + i], "0", 2);
    count = 8;
  }
  size_t needed = static_cast<size_t>(count) * 5;  // four characters and a separator or terminator each
  // Checked before anything is written, so a short buffer never receives a partial address. Eight
  // groups need 40 bytes including the terminator.
  if (count == 0 || needed > output_length) return 0;
  char *o = output;
  for (int g = 0; g < count; ++g) {
    const char *group = groups[g];
    size_t n = std::strlen(group);
    size_t pad = 4 - n;
    // With wildcards on, a trailing '*' fills the group to the right and a leading one to the
    // left: "fe*" gives "fe**", "*1" gives "***1" and "*" gives "****". Other groups get leading
    // zeros. Hence "1*" matches 1000 to 1fff but not 0001, the expansion of "1".
    if (wildcard && n > 0 && group[n - 1] == '*' && group[0] != '*') {
      std::memcpy(o, group, n);
      std::memset(o + n, '*', pad);
    } else {
      std::memset(o, wildcard && n > 0 && group[0] == '*' ? '*' : '0', pad);
      std::memcpy(o + pad, group, n);
    }
    o += 4;
    *o++ = g + 1 < count ? ':' : '\0';
  }
  return 1;
}

// Fixes the family at IPv4 instead of deriving it from the class id. With a null plug-in it
// returns 0 and leaves the multicast output unwritten.
int ZOVA_Transport_UDPv4_isInterfaceAllowed(ZOVA_Transport_UDP_InterfaceFilter *, ZOVA_Transport_Plugin *plugin,
                                            int *multicast_enabled_out, const ZOVA_Transport_IP_Interface_t *interface,
                                            const char *interface_name) {
  if (plugin == nullptr) return 0;
  return ZOVA_Transport_IP_isAddressAllowed(multicast_enabled_out, interface, interface_name, plugin->property, 1);
}

// The IPv6 counterpart: the same property lists, but matched through the expanded address form.
int ZOVA_Transport_UDPv6_isInterfaceAllowed(ZOVA_Transport_UDP_InterfaceFilter *, ZOVA_Transport_Plugin *plugin,
                                            int *multicast_enabled_out, const ZOVA_Transport_IP_Interface_t *interface,
                                            const char *interface_name) {
  if (plugin == nullptr) return 0;
  return ZOVA_Transport_IP_isAddressAllowed(multicast_enabled_out, interface, interface_name, plugin->property, 2);
}

// The filter functions ignore their filter argument and read the lists from the plug-in passed in,
// so one shared object can serve several plug-ins.
ZOVA_Transport_UDP_InterfaceFilter ZOVA_Transport_UDPv4_defaultInterfaceFilter = {
    &ZOVA_Transport_UDPv4_isInterfaceAllowed};
ZOVA_Transport_UDP_InterfaceFilter ZOVA_Transport_UDPv6_defaultInterfaceFilter = {
    &ZOVA_Transport_UDPv6_isInterfaceAllowed};
