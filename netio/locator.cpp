/*
 * Compares, prints and formats network locators, and handles the alias lists, address filters and
 * destination lists built around them. Locator comparison is the base: the locator info and
 * resource key orders extend it, and the destination list uses it to decide whether two
 * destinations are the same. Alias lists are fixed-size, zero-filled, comma-separated buffers, and
 * their comparison depends on that fill. A destination list holds reference-counted nodes from its
 * own pool; adding, removing and iterating enter its exclusive area, while the find and add
 * helpers expect the caller to be inside it.
 */
#include "netio/locator.h"

#include <cstdio>
#include <cstring>

#include "cdr/type_print.h"
#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "containers/worker.h"
#include "netio/netio_log.h"
#include "platform/heap.h"
#include "platform/string_utility.h"

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_COMMON;

// Reduces a comparison result to -1, 0 or 1, since memcmp promises only the sign of its result and
// not its size.
int sign(int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Null means the kind has no fixed prefix, and QEXNetioLocator_toString then falls back to the
// alias or the kind's number.
const char *fixedPrefix(int32_t kind) {
  switch (kind) {
    case QEX_NETIO_LOCATOR_KIND_UDPv4: return "udpv4://";
    case QEX_NETIO_LOCATOR_KIND_UDPv6: return "udpv6://";
    case QEX_NETIO_LOCATOR_KIND_SHMEM: return "shmem://";
    case QEX_NETIO_LOCATOR_KIND_WAN: return "wan://";
    case QEX_NETIO_LOCATOR_KIND_TCPV4_LAN: return "tcp4_lan://";
    case QEX_NETIO_LOCATOR_KIND_TCPV4_WAN: return "tcp4_wan://";
    case QEX_NETIO_LOCATOR_KIND_TLSV4_LAN: return "tlsv4_lan://";
    case QEX_NETIO_LOCATOR_KIND_TLSV4_WAN: return "tlsv4_wan://";
    default: return nullptr;
  }
}

// A false result means the area was not entered, so the caller must return without calling
// leaveArea.
bool enterArea(QEXNetioDestinationList *list, REDAWorker *worker, const char *method) {
  return REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, list->ea, QEXNetioLog_g_module, SUB, method);
}

bool leaveArea(QEXNetioDestinationList *list, REDAWorker *worker, const char *method) {
  return REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, list->ea, QEXNetioLog_g_module, SUB, method);
}

// Shared body of the two append functions; method only chooses the name that messages go under.
// The list must be a full-size alias buffer that is already initialised, because its present
// length is measured first.
int appendAlias(char *list, const char *alias, const char *method) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, method, list == nullptr, return 0);
  // A null alias counts as nothing to add and succeeds with the list unchanged.
  if (alias == nullptr) {
    return 1;
  }
  size_t length = strnlen(list, QEX_NETIO_ALIAS_LIST_SIZE);
  // A list that is already full is refused before anything is written, and without a message.
  if (length >= static_cast<size_t>(QEX_NETIO_ALIAS_LIST_LENGTH_MAX)) {
    return 0;
  }
  size_t room = QEX_NETIO_ALIAS_LIST_LENGTH_MAX;
  char *out = list;
  if (length > 0) {
    list[length] = ',';
    out = list + length + 1;
    // One character of the remaining space goes to the comma. A list of length 1 therefore leaves
    // LENGTH_MAX - 2 characters for the alias: "a" plus "b" becomes "a,b", with the new text
    // starting at index 2.
    room = QEX_NETIO_ALIAS_LIST_LENGTH_MAX - 1 - length;
  }
  size_t aliasLength = std::strlen(alias);
  size_t copied = aliasLength < room ? aliasLength : room;
  std::memcpy(out, alias, copied);
  // Clears the rest of the buffer up to and including index LENGTH_MAX. This ends the string and
  // also removes stale bytes, which QEXNetioAliasList_compare would otherwise see as a difference.
  std::memset(out + copied, 0, room - copied + 1);
  // An alias that does not fit has been cut to the available room by now. The result is 0, but the
  // shortened text stays in the list, and the message shows the list in that state.
  if (aliasLength > room) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEXNetioLog_ALIAS_LIST_TOO_LONG_ss,
                list, alias);
    return 0;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Locator

int QEXNetioLocator_compare(const void *a, const void *b) {
  // Orders by kind, then address, then port. Encapsulations are not looked at, so two locators
  // that differ only in those are equal here and share one node in a destination list.
  const QEXNetioLocator *l = static_cast<const QEXNetioLocator *>(a);
  const QEXNetioLocator *r = static_cast<const QEXNetioLocator *>(b);
  if (l->kind != r->kind) {
    // Compares with > instead of subtracting, because the difference of two 32-bit kinds can
    // overflow and flip the sign.
    return l->kind > r->kind ? 1 : -1;
  }
  uint32_t lw[4];
  uint32_t rw[4];
  // The address is stored as octets; copying it into word arrays gives the quad comparison
  // properly aligned input.
  std::memcpy(lw, l->address.network_ordered_value, sizeof lw);
  std::memcpy(rw, r->address.network_ordered_value, sizeof rw);
  int c = REDAOrderedDataType_compareQuadUInt(lw, rw);
  if (c != 0) {
    return c;
  }
  if (l->port != r->port) {
    return l->port > r->port ? 1 : -1;
  }
  return 0;
}

// A finer order than QEXNetioLocator_compare: locators equal there are separated by encapsulation
// count, then by the ids position by position. The order of the ids matters, so {0, 1} sorts
// before {1, 0} although both hold the same ids.
int QEXNetioLocator_compareWithEncapsulations(const void *a, const void *b) {
  int c = QEXNetioLocator_compare(a, b);
  if (c != 0) {
    return c;
  }
  const QEXNetioLocator *l = static_cast<const QEXNetioLocator *>(a);
  const QEXNetioLocator *r = static_cast<const QEXNetioLocator *>(b);
  if (l->encapsulationCount != r->encapsulationCount) {
    return l->encapsulationCount > r->encapsulationCount ? 1 : -1;
  }
  uint32_t n = l->encapsulationCount;
  // The counts are equal at this point, so one limit covers both arrays and keeps the loop inside
  // them even if the stored count is larger than the array.
  if (n > QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX) {
    n = QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (l->encapsulation[i] != r->encapsulation[i]) {
      return l->encapsulation[i] > r->encapsulation[i] ? 1 : -1;
    }
  }
  return 0;
}

// Linear search that ignores encapsulations, as QEXNetioLocator_compare does. With a count of 0
// the array may be null and the result is 0.
int QEXNetioLocator_isInArray(const QEXNetioLocator *locator, int count, const QEXNetioLocator *array) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioLocator_isInArray",
                      locator == nullptr || (count > 0 && array == nullptr), return 0);
  for (int i = 0; i < count; ++i) {
    if (QEXNetioLocator_compare(locator, &array[i]) == 0) {
      return 1;
    }
  }
  return 0;
}

// Adds the ids as to a set, keeping the order of arrival. A locator holding {0} that is given {0,
// 1, 1} ends with {0, 1} and a count of 2, provided there is room.
void QEXNetioLocator_addEncapsulations(QEXNetioLocator *locator, int count, const uint16_t *ids, int *overflow_out) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioLocator_addEncapsulations",
                      locator == nullptr || (count > 0 && ids == nullptr), return);
  if (overflow_out != nullptr) {
    *overflow_out = 0;
  }
  for (int i = 0; i < count; ++i) {
    // Read again for each id, because the previous round may have added one. The limit keeps the
    // search and the write inside the array when the stored count is too large.
    uint32_t held = locator->encapsulationCount;
    if (held > QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX) {
      held = QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
    }
    bool present = false;
    for (uint32_t j = 0; j < held; ++j) {
      if (locator->encapsulation[j] == ids[i]) {
        present = true;
        break;
      }
    }
    // Duplicates are dropped before the capacity test, so repeating an id that a full locator
    // already holds does not report an overflow.
    if (present) {
      continue;
    }
    // An id that finds no room is left out and flagged; the ids stored earlier are kept.
    if (held >= static_cast<uint32_t>(QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX)) {
      if (overflow_out != nullptr) {
        *overflow_out = 1;
      }
      continue;
    }
    locator->encapsulation[held] = ids[i];
    locator->encapsulationCount = held + 1;
  }
}

int QEXNetioLocator_toString(const QEXNetioLocator *locator, const char *alias, char *buffer, int buffer_size) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioLocator_toString",
                      locator == nullptr || buffer == nullptr || buffer_size <= 0, return 0);
  buffer[0] = '\0';
  // Prefix.
  int written = 0;
  const char *prefix = fixedPrefix(locator->kind);
  if (prefix != nullptr) {
    int n = static_cast<int>(std::strlen(prefix));
    // The prefix needs n characters plus the terminator, so a buffer of exactly n bytes is too
    // small.
    if (n >= buffer_size) {
      return 0;
    }
    std::memcpy(buffer, prefix, static_cast<size_t>(n) + 1);
    written = n;
  } else if (alias != nullptr && alias[0] != '\0') {
    // The alias is used only for kinds without a fixed prefix. With the delimiter it takes n + 3
    // characters and a terminator, which is why the second copy moves 4 bytes.
    size_t n = std::strlen(alias);
    if (n + 3 >= static_cast<size_t>(buffer_size)) {
      return 0;
    }
    std::memcpy(buffer, alias, n);
    std::memcpy(buffer + n, "://", 4);
    written = static_cast<int>(n) + 3;
  } else {
    int n = std::snprintf(buffer, static_cast<size_t>(buffer_size), "%d://", locator->kind);
    if (n < 0 || n >= buffer_size) {
      // snprintf may have stored a cut-off number, so the text is emptied again.
      buffer[0] = '\0';
      return 0;
    }
    written = n;
  }
  // Address.
  int room = buffer_size - written;
  const uint8_t *a = locator->address.network_ordered_value;
  if (locator->kind == QEX_NETIO_LOCATOR_KIND_UDPv4) {
    if (room <= 15) {
      return 0;
    }
    // The IPv4 address sits in the last four of the sixteen octets.
    int n = std::snprintf(buffer + written, static_cast<size_t>(room), "%u.%u.%u.%u", a[12], a[13], a[14], a[15]);
    if (n < 0 || n >= room) {
      return 0;
    }
    written += n;
  } else {
    // Requires room for the longest address text up front, so a short address is also refused when
    // the remaining space is below that size.
    if (room < ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE ||
        !ZOVA_Transport_Address_to_string(&locator->address, buffer + written, room)) {
      return 0;
    }
    written += static_cast<int>(std::strlen(buffer + written));
  }
  // Port.
  room = buffer_size - written;
  // ":65535" has 6 characters and needs 7 bytes with its terminator. Larger port numbers are
  // caught by the check on the snprintf result.
  if (room <= 6) {
    return 0;
  }
  int n = std::snprintf(buffer + written, static_cast<size_t>(room), ":%u", locator->port);
  if (n < 0 || n >= room) {
    return 0;
  }
  return 1;
}

// Prints the label before converting, so a locator that cannot be converted shows its label alone.
// No alias is passed, so kinds without a fixed prefix appear by number.
void QEXNetioLocator_print(const QEXNetioLocator *locator, const char *name, int indent) {
  if (locator == nullptr) {
    return;
  }
  REDAString_printLabel(name, indent);
  char text[QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE];
  if (!QEXNetioLocator_toString(locator, nullptr, text, sizeof text)) {
    return;
  }
  QEXLog_printf("%s\n", text);
  if (locator->encapsulationCount != 0) {
    uint32_t n = locator->encapsulationCount;
    // Limits the count to the array's capacity so that printing a damaged count does not read past
    // the ids.
    if (n > QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX) {
      n = QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX;
    }
    QEXCdrType_printArray(locator->encapsulation, n, sizeof(uint16_t), &QEXCdrType_printUnsignedShort,
                          "encapsulation", indent);
  }
}

int QEXNetioLocator_isMulticast(const QEXNetioLocator *locator) {
  // A UDPv6 locator's address is never read as an IPv4 one.
  if (locator->kind == QEX_NETIO_LOCATOR_KIND_UDPv6) {
    // IPv6 multicast addresses are those whose first octet is 0xFF, such as ff02::1.
    return locator->address.network_ordered_value[0] == 0xFF ? 1 : 0;
  }
  return ZOVA_Transport_Address_isMulticast(&locator->address);
}

// ---------------------------------------------------------------------------------------------
// Locator info and resource key

int QEXNetioLocatorInfo_compare(const void *a, const void *b) {
  // Extends the locator order by transport priority and then by alias list, so the same
  // destination reached with another priority or alias list is a different entry.
  const QEXNetioLocatorInfo *l = static_cast<const QEXNetioLocatorInfo *>(a);
  const QEXNetioLocatorInfo *r = static_cast<const QEXNetioLocatorInfo *>(b);
  int c = QEXNetioLocator_compare(&l->locator, &r->locator);
  if (c != 0) {
    return c;
  }
  if (l->transport_priority != r->transport_priority) {
    return l->transport_priority > r->transport_priority ? 1 : -1;
  }
  // Both alias lists are compared over their full buffers, so they must be zero-filled behind the
  // text.
  return QEXNetioAliasList_compare(l->aliasList, r->aliasList);
}

void QEXNetioLocatorInfo_print(const QEXNetioLocatorInfo *info, const char *name, int indent) {
  if (info == nullptr) {
    return;
  }
  if (name != nullptr) {
    REDAString_printIndent(indent);
    QEXLog_printf("%s: ", name);
  }
  QEXNetioLocator_print(&info->locator, "locator", indent);
  if (info->transport_priority != 0) {
    REDAString_printIndent(indent + 1);
    QEXLog_printf("transport_priority: %d\n", info->transport_priority);
  }
  if (info->aliasList[0] != '\0') {
    REDAString_printIndent(indent + 1);
    // The precision stops the output at the longest permitted list even if the buffer has no
    // terminator.
    QEXLog_printf("aliasList: %.*s\n", QEX_NETIO_ALIAS_LIST_LENGTH_MAX, info->aliasList);
  }
}

// The resource reference decides only between equal locator infos, so keys with the same locator
// info stand next to each other in this order.
int QEXNetioLocatorResourceKey_compare(const void *a, const void *b) {
  const QEXNetioLocatorResourceKey *l = static_cast<const QEXNetioLocatorResourceKey *>(a);
  const QEXNetioLocatorResourceKey *r = static_cast<const QEXNetioLocatorResourceKey *>(b);
  int c = QEXNetioLocatorInfo_compare(&l->locatorInfo, &r->locatorInfo);
  if (c != 0) {
    return c;
  }
  return sign(REDAWeakReference_compare(&l->resourceWR, &r->resourceWR));
}

void QEXNetioLocatorResourceKey_print(const void *value, const char *name, int indent) {
  const QEXNetioLocatorResourceKey *key = static_cast<const QEXNetioLocatorResourceKey *>(value);
  if (key == nullptr) {
    return;
  }
  REDAString_printHeading(name, indent);
  QEXNetioLocatorInfo_print(&key->locatorInfo, "locatorInfo", indent + 1);
  REDAWeakReference_print(&key->resourceWR, "resourceWR", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Alias lists

int QEXNetioAliasList_append(char *list, const char *alias) {
  return appendAlias(list, alias, "QEXNetioAliasList_append");
}

// Does the same as QEXNetioAliasList_append; only the method name in the messages differs.
int QEXNetioAliasList_appendFromString(char *list, const char *alias) {
  return appendAlias(list, alias, "QEXNetioAliasList_appendFromString");
}

// A byte order over the whole buffer, not a comparison of elements: "a,b" and "b,a" differ. Both
// arguments must be full-size buffers with zeros after the text, or equal lists could compare as
// different.
int QEXNetioAliasList_compare(const void *a, const void *b) {
  return sign(std::memcmp(a, b, QEX_NETIO_ALIAS_LIST_SIZE));
}

void QEXNetioAliasList_fromLocatorString(char *list, const char *locator_text) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioAliasList_fromLocatorString",
                      list == nullptr || locator_text == nullptr, return);
  const char *delimiter = std::strstr(locator_text, "://");
  // Clearing the full buffer supplies the terminator for the copy below, which writes none.
  std::memset(list, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  if (delimiter == nullptr) {
    return;
  }
  size_t n = static_cast<size_t>(delimiter - locator_text);
  // A text that is too long is logged as an error but still stored, cut to the maximum length.
  if (n > static_cast<size_t>(QEX_NETIO_ALIAS_LIST_LENGTH_MAX)) {
    n = QEX_NETIO_ALIAS_LIST_LENGTH_MAX;
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, "QEXNetioAliasList_fromLocatorString",
                &QEXNetioLog_LOCATOR_STRING_TOO_LONG);
  }
  std::memcpy(list, locator_text, n);
}

int QEXNetioAliasList_fromStringArray(char *list, const char *const *strings, int count) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioAliasList_fromStringArray",
                      list == nullptr || count < 0 || (count > 0 && strings == nullptr), return 0);
  // The whole buffer is cleared before joining, so that bytes of an earlier list do not remain. A
  // count of 0 is accepted with null strings.
  std::memset(list, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  return QEXOsapiUtility_stringArrayToDelimitedString(list, QEX_NETIO_ALIAS_LIST_LENGTH_MAX, ',', strings, count)
             ? 1
             : 0;
}

// Takes the first alias off a list. "a,b,c" gives "a" and "b,c"; a single alias gives an empty
// rest, and the next call on that rest returns 0, which can end a loop. For an empty list the
// outputs are not written.
int QEXNetioAliasList_split(const char *list, char *first_out, char *rest_out) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioAliasList_split",
                      list == nullptr || first_out == nullptr || rest_out == nullptr, return 0);
  size_t length = strnlen(list, QEX_NETIO_ALIAS_LIST_LENGTH_MAX);
  if (length == 0) {
    return 0;
  }
  // Both outputs are cleared before the list is copied, so neither may overlap the list. To walk a
  // list, copy the rest back before the next call.
  std::memset(first_out, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  std::memset(rest_out, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  const char *comma = static_cast<const char *>(std::memchr(list, ',', length));
  if (comma == nullptr) {
    std::memcpy(first_out, list, length);
    return 1;
  }
  size_t firstLength = static_cast<size_t>(comma - list);
  std::memcpy(first_out, list, firstLength);
  // Leaves out the first alias and the comma: for "a,b,c" that is 5 - 1 - 1 = 3 characters. A
  // trailing comma makes it 0 and the rest empty.
  std::memcpy(rest_out, comma + 1, length - firstLength - 1);
  return 1;
}

void QEXNetioAliasList_print(const char *list, const char *name, int indent) {
  if (list == nullptr) {
    return;
  }
  REDAString_printLabel(name, indent);
  QEXLog_printf("\"%.*s\"\n", QEX_NETIO_ALIAS_LIST_LENGTH_MAX, list);
}

// A null or empty list places no restriction and matches anything; otherwise the decision is made
// on the comma-separated elements.
int QEXNetioAliasList_matches(const char *a, const char *b) {
  if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') {
    return 1;
  }
  return REDAString_hasMatchingElement(a, b, ',') ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Address filter

int QEXNetioAddressFilter_from(QEXNetioAddressFilter *filter_out, const ZOVA_Transport_Address *address,
                               int ignored_bit_count) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioAddressFilter_from",
                      filter_out == nullptr || address == nullptr || ignored_bit_count < 0 ||
                          ignored_bit_count > 128,
                      return 0);
  // The ignored bits are the lowest ones, at the end of the address. Ignoring 4 keeps 124 bits: 15
  // full octets and 4 bits of octet 15, whose mask becomes 0xF0.
  int kept = 128 - ignored_bit_count;
  int full = kept / 8;
  int rest = kept % 8;
  QEXNetioAddressFilter f;
  // The filter is built in a local copy, so the output is written once, when complete.
  f.address = *address;
  std::memset(f.mask.network_ordered_value, 0, sizeof f.mask.network_ordered_value);
  for (int i = 0; i < full; ++i) {
    f.mask.network_ordered_value[i] = 0xFF;
  }
  for (int i = full + 1; i < 16; ++i) {
    f.address.network_ordered_value[i] = 0;
    f.mask.network_ordered_value[i] = 0;
  }
  // With 0 ignored bits all 16 octets are full and there is no partial one; without this test the
  // code would write past the array. When the kept bits end on an octet boundary, rest is 0 and
  // the mask for this octet becomes 0.
  if (full < 16) {
    uint8_t m = static_cast<uint8_t>((0xFFu << (8 - rest)) & 0xFFu);
    f.mask.network_ordered_value[full] = m;
    // Clears the ignored bits in the address too. QEXNetioAddressFilter_matches masks only the
    // candidate, so a bit left here would prevent a match.
    f.address.network_ordered_value[full] &= m;
  }
  *filter_out = f;
  return 1;
}

// The filter's address must have no bits outside its mask, as QEXNetioAddressFilter_from ensures.
// A filter that ignores all 128 bits has a zero mask and address and matches every address.
int QEXNetioAddressFilter_matches(const QEXNetioAddressFilter *filter, const ZOVA_Transport_Address *address) {
  for (int i = 0; i < 16; ++i) {
    if ((address->network_ordered_value[i] & filter->mask.network_ordered_value[i]) !=
        filter->address.network_ordered_value[i]) {
      return 0;
    }
  }
  return 1;
}

void QEXNetioAddressFilter_print(const QEXNetioAddressFilter *filter, const char *name, int indent) {
  if (filter == nullptr) {
    return;
  }
  REDAString_printHeading(name, indent);
  ZOVA_Transport_Address_print(&filter->address, "address", indent + 1);
  ZOVA_Transport_Address_print(&filter->mask, "mask", indent + 1);
}

// ---------------------------------------------------------------------------------------------
// Destination list

int QEXNetioDestinationList_init(QEXNetioDestinationList *list, REDAExclusiveArea *exclusive_area) {
  const char *const METHOD = "QEXNetioDestinationList_init";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, list == nullptr || exclusive_area == nullptr, return 0);
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  // Buffers are sized for the full destination node, because the reference count is stored behind
  // the part that QEXNetioLocatorInlineList_addEA fills in.
  REDAFastBufferPool *pool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(QEXNetioDestinationListNode)),
                                                    static_cast<int32_t>(alignof(QEXNetioDestinationListNode)),
                                                    &property);
  if (pool == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "pool");
    return 0;
  }
  REDAInlineList_init(&list->list);
  list->pool = pool;
  // The exclusive area is borrowed: finalizing the list drops the pointer but does not delete the
  // area, which must outlive the list's use.
  list->ea = exclusive_area;
  return 1;
}

// Releases all nodes whatever their reference counts. It does not enter the exclusive area, so no
// other worker may be using the list any more.
void QEXNetioDestinationList_finalize(QEXNetioDestinationList *list) {
  if (list == nullptr) {
    return;
  }
  REDAInlineListNode *node = REDAInlineList_getFirst(&list->list);
  while (node != nullptr) {
    // The link is read first, because it lies inside the buffer that is about to be returned to
    // the pool.
    REDAInlineListNode *next = node->next;
    REDAInlineList_removeNodeEA(&list->list, node);
    REDAFastBufferPool_returnBuffer(list->pool, node);
    node = next;
  }
  REDAFastBufferPool_delete(list->pool);
  list->pool = nullptr;
  list->ea = nullptr;
}

// Takes a buffer from the pool and links it at the front, so the newest locator comes first. The
// pool's buffers must be at least as large as this node type; anything a larger type adds, such as
// a reference count, is for the caller to set.
QEXNetioLocatorInlineList *QEXNetioLocatorInlineList_addEA(REDAInlineList *list, REDAFastBufferPool *pool,
                                                          const QEXNetioLocator *locator) {
  const char *const METHOD = "QEXNetioLocatorInlineList_addEA";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, list == nullptr || pool == nullptr || locator == nullptr,
                      return nullptr);
  void *buffer = REDAFastBufferPool_getBuffer(pool);
  if (buffer == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(QEXNetioLocatorInlineList)));
    return nullptr;
  }
  QEXNetioLocatorInlineList *node = static_cast<QEXNetioLocatorInlineList *>(buffer);
  REDAInlineListNode_init(&node->node);
  node->locator = *locator;
  REDAInlineList_addNodeToFrontEA(list, &node->node);
  return node;
}

// Linear search that does not enter the exclusive area itself. The caller must be inside it, and
// the returned node is good only until that node is removed.
QEXNetioDestinationListNode *QEXNetioDestinationList_find(QEXNetioDestinationList *list,
                                                         const QEXNetioLocator *locator) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioDestinationList_find",
                      list == nullptr || locator == nullptr, return nullptr);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&list->list); n != nullptr; n = n->next) {
    // The cast relies on the inline list link lying at the very start of the destination node.
    QEXNetioDestinationListNode *d = reinterpret_cast<QEXNetioDestinationListNode *>(n);
    if (QEXNetioLocator_compare(&d->parent.locator, locator) == 0) {
      return d;
    }
  }
  return nullptr;
}

// Adds one reference per array entry, creating nodes as needed. Asserting {A, A} on an empty list
// gives one node with a count of 2. *added_out tells whether a new destination appeared, not
// whether a count went up.
int QEXNetioDestinationList_assert(QEXNetioDestinationList *list, const QEXNetioLocator *locators, int count,
                                   int *added_out, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioDestinationList_assert";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      list == nullptr || (count > 0 && locators == nullptr) || count < 0 || worker == nullptr,
                      return 0);
  if (added_out != nullptr) {
    *added_out = 0;
  }
  if (!enterArea(list, worker, METHOD)) {
    return 0;
  }
  int ok = 1;
  for (int i = 0; i < count; ++i) {
    QEXNetioDestinationListNode *node = QEXNetioDestinationList_find(list, &locators[i]);
    if (node != nullptr) {
      ++node->refCount;
      continue;
    }
    QEXNetioLocatorInlineList *added = QEXNetioLocatorInlineList_addEA(&list->list, list->pool, &locators[i]);
    if (added == nullptr) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ADD_FAILURE_s, "node");
      ok = 0;
      // Entries handled before the failure keep their nodes and counts, so a 0 from here can come
      // with *added_out set.
      break;
    }
    // The buffer came from this list's pool and is large enough for the full node. The count has
    // to be set here, since the add function does not touch it.
    reinterpret_cast<QEXNetioDestinationListNode *>(added)->refCount = 1;
    if (added_out != nullptr) {
      *added_out = 1;
    }
  }
  leaveArea(list, worker, METHOD);
  return ok;
}

// Drops one reference per array entry and frees a node when its last one goes; a non-zero
// remove_all frees it whatever its count. With a count of 3 and remove_all 0 the count becomes 2
// and *removed_out stays 0.
int QEXNetioDestinationList_remove(QEXNetioDestinationList *list, const QEXNetioLocator *locators, int count,
                                   int remove_all, int *removed_out, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioDestinationList_remove";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      list == nullptr || (count > 0 && locators == nullptr) || count < 0 || worker == nullptr,
                      return 0);
  if (removed_out != nullptr) {
    *removed_out = 0;
  }
  if (!enterArea(list, worker, METHOD)) {
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    QEXNetioDestinationListNode *node = QEXNetioDestinationList_find(list, &locators[i]);
    // An unknown locator is passed over and does not make the call fail.
    if (node == nullptr) {
      continue;
    }
    if (node->refCount <= 1 || remove_all) {
      // Unlinked before the buffer goes back, since the pool may hand the same memory out again.
      REDAInlineList_removeNodeEA(&list->list, &node->parent.node);
      REDAFastBufferPool_returnBuffer(list->pool, node);
      if (removed_out != nullptr) {
        *removed_out = 1;
      }
    } else {
      --node->refCount;
    }
  }
  leaveArea(list, worker, METHOD);
  return 1;
}

// On success the worker stays inside the exclusive area, which keeps the nodes stable while the
// caller follows their links. QEXNetioDestinationList_endIteration must then be called, even if
// the first node is null because the list is empty. After a 0 it must not be called.
int QEXNetioDestinationList_startIteration(QEXNetioDestinationList *list, QEXNetioDestinationListNode **first_node_out,
                                           REDAWorker *worker) {
  const char *const METHOD = "QEXNetioDestinationList_startIteration";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      list == nullptr || first_node_out == nullptr || worker == nullptr, return 0);
  if (!enterArea(list, worker, METHOD)) {
    return 0;
  }
  *first_node_out = reinterpret_cast<QEXNetioDestinationListNode *>(REDAInlineList_getFirst(&list->list));
  return 1;
}

// Leaves the area entered by QEXNetioDestinationList_startIteration, so it must be called by the
// same worker. Node pointers from the iteration should not be used afterwards, as another worker
// may then remove the nodes.
int QEXNetioDestinationList_endIteration(QEXNetioDestinationList *list, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioDestinationList_endIteration";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, list == nullptr || worker == nullptr, return 0);
  leaveArea(list, worker, METHOD);
  return 1;
}
