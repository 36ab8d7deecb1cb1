// Locators from locator strings, address strings and the plug-ins' receive interfaces, and the
// joining and splitting of fully qualified addresses.
#include <cstring>

#include "netio/configurator.h"
#include "netio/cursor_stack.h"
#include "netio/netio_log.h"

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_CONFIGURATOR;
const char *const INSTALLED = QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME;

void unrecognized(const char *method, const char *part, const char *text) {
  QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_UNRECOGNIZED_FORMAT_ss, part, text);
}

// The installed-plug-ins walk shared by the populate operations: the started, locked cursor.
REDACursor *startLockedWalk(QEXNetioConfigurator *me, QEXNetioCursorStack &stack, REDAWorker *worker) {
  REDACursor *cursor = stack.startLocked(me->installedPluginsCursor, INSTALLED, worker);
  if (cursor == nullptr) {
    return nullptr;
  }
  REDACursor_gotoTop(cursor);
  return cursor;
}

// The next installed plug-in of a walk whose alias list matches both alias lists (a null or empty
// list matches any); null at the end of the table.
ZOVA_Transport_Plugin *nextMatchingPlugin(REDACursor *cursor, const char *aliasList, const char *secondAliasList,
                                          const QEXNetioInstalledPlugin **area_out) {
  while (REDACursor_gotoNext(cursor)) {
    ZOVA_Transport_Plugin *plugin = QEXNetioConfigurator_getCurrentPluginI(cursor, area_out);
    if (plugin != nullptr && QEXNetioAliasList_matches(secondAliasList, (*area_out)->aliasList) &&
        QEXNetioAliasList_matches(aliasList, (*area_out)->aliasList)) {
      return plugin;
    }
  }
  return nullptr;
}

// The handle of the plug-in the walk stands on; false after logging.
bool currentPluginHandle(REDACursor *cursor, REDAWeakReference *handle_out, const char *method) {
  if (!REDACursor_lookupWeakReference(cursor, nullptr, handle_out)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_GET_FAILURE_s, "plugin WR");
    return false;
  }
  return true;
}

// The plug-in's receive interfaces, at most QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX of
// them; -1 when the plug-in cannot report them. A plug-in with more sets *excess_out, with a warning.
int receiveInterfacesOf(ZOVA_Transport_Plugin *plugin, ZOVA_Transport_Interface *interfaces, int *excess_out,
                        const char *aliasList, const char *method) {
  int more = 0;
  int reported = 0;
  if (!plugin->get_receive_interfaces_cEA(plugin, &more, &reported, interfaces,
                                          QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX)) {
    return -1;
  }
  if (more) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEXNetioLog_EXCESS_INTERFACES_sd, aliasList,
                QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX);
    *excess_out = 1;
  }
  if (reported < 0) {
    return 0;
  }
  return reported > QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX ? QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX
                                                                        : reported;
}

// The fully qualified address of a receive interface of the plug-in; false when the plug-in's
// entry-port routes do not allow it.
bool allowedInterfaceAddress(QEXNetioConfigurator *me, ZOVA_Transport_Address *address_out,
                             const ZOVA_Transport_Plugin *plugin, const QEXNetioInstalledPlugin *area,
                             const REDAWeakReference *handle, const ZOVA_Transport_Interface &interface,
                             REDAWorker *worker) {
  QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(address_out, &area->networkAddress, &interface.address,
                                                         plugin->property->address_bit_count);
  return QEXNetioConfigurator_isAddressAllowedByRoutingTable(me, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME,
                                                             handle, address_out, worker) != 0;
}

// Appends a locator; false when the array is full, which sets *excess_out with a warning.
bool appendLocator(QEXNetioLocator *locators, int *count_inout, int capacity, const QEXNetioLocator &locator,
                   int *excess_out, const char *aliasList, const char *method) {
  if (*count_inout >= capacity) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEXNetioLog_EXCESS_LOCATORS_sd, aliasList,
                capacity);
    *excess_out = 1;
    return false;
  }
  locators[(*count_inout)++] = locator;
  return true;
}

// Copies at most 128 characters of an alias text into a zeroed alias list.
void copyAliasList(char *out, const char *in) {
  std::memset(out, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  if (in != nullptr) {
    std::memcpy(out, in, strnlen(in, QEX_NETIO_ALIAS_LIST_LENGTH_MAX));
  }
}

}  // namespace

int QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(ZOVA_Transport_Address *address_out,
                                                           const ZOVA_Transport_Address *networkAddress,
                                                           const ZOVA_Transport_Address *transportAddress,
                                                           int addressBitCount) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress",
                      address_out == nullptr || networkAddress == nullptr || transportAddress == nullptr ||
                          addressBitCount < 0 || addressBitCount > 128,
                      return 0);
  int networkBits = 128 - addressBitCount;
  int whole = networkBits / 8;
  int rest = networkBits % 8;
  ZOVA_Transport_Address out;
  for (int i = 0; i < 16; ++i) {
    if (i < whole) {
      out.network_ordered_value[i] = networkAddress->network_ordered_value[i];
    } else if (i > whole) {
      out.network_ordered_value[i] = transportAddress->network_ordered_value[i];
    } else {
      uint8_t networkMask = static_cast<uint8_t>((0xFFu << (8 - rest)) & 0xFFu);
      out.network_ordered_value[i] =
          static_cast<uint8_t>((networkAddress->network_ordered_value[i] & networkMask) |
                               (transportAddress->network_ordered_value[i] & static_cast<uint8_t>(~networkMask)));
    }
  }
  *address_out = out;
  return 1;
}

int QEXNetioConfiguratorUtil_disassembleFullyQualifiedAddress(ZOVA_Transport_Address *networkAddress_out,
                                                              ZOVA_Transport_Address *transportAddress_out,
                                                              const ZOVA_Transport_Address *address,
                                                              int addressBitCount) {
  QEXLog_precondition(QEXNetioLog_g_module, SUB, "QEXNetioConfiguratorUtil_disassembleFullyQualifiedAddress",
                      address == nullptr || addressBitCount < 0 || addressBitCount > 128, return 0);
  ZOVA_Transport_Address zero{};
  ZOVA_Transport_Address network{};
  ZOVA_Transport_Address transport{};
  QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(&network, address, &zero, addressBitCount);
  QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(&transport, &zero, address, addressBitCount);
  if (networkAddress_out != nullptr) {
    *networkAddress_out = network;
  }
  if (transportAddress_out != nullptr) {
    *transportAddress_out = transport;
  }
  return 1;
}

int QEXNetioConfigurator_splitLocatorString(const char **alias_out, const char **address_out, char *aliasBuffer,
                                            const char *locatorString, const char *aliasDelimiter) {
  const char *const METHOD = "QEXNetioConfigurator_splitLocatorString";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      alias_out == nullptr || address_out == nullptr || aliasBuffer == nullptr ||
                          locatorString == nullptr || aliasDelimiter == nullptr || aliasDelimiter[0] == '\0',
                      return 0);
  const char *found = std::strstr(locatorString, aliasDelimiter);
  if (found == nullptr) {
    *alias_out = nullptr;
    *address_out = locatorString;
    return 1;
  }
  int n = static_cast<int>(found - locatorString);
  if (n > QEX_NETIO_ALIAS_LIST_LENGTH_MAX) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_INSUFFICIENT_SPACE_dd,
                QEX_NETIO_ALIAS_LIST_LENGTH_MAX, n);
    return 0;
  }
  if (n == 0) {
    unrecognized(METHOD, "<alias>", locatorString);
    return 0;
  }
  std::memset(aliasBuffer, 0, QEX_NETIO_ALIAS_LIST_SIZE);
  std::memcpy(aliasBuffer, locatorString, static_cast<size_t>(n));
  *alias_out = aliasBuffer;
  *address_out = found + std::strlen(aliasDelimiter);
  return 1;
}

int QEXNetioConfigurator_populateLocatorsFromLocatorString(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                                           QEXNetioLocator *locators, int capacity,
                                                           const char *locatorString, uint32_t port,
                                                           const char *defaultAliasList, const char *secondAliasList,
                                                           int checkEntryportRoutes, int checkDestinationRoutes,
                                                           int multicastOnly, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_populateLocatorsFromLocatorString";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || excess_out == nullptr || count_inout == nullptr || locators == nullptr ||
                          capacity < 0 || locatorString == nullptr || defaultAliasList == nullptr ||
                          secondAliasList == nullptr || worker == nullptr,
                      return 0);
  if (locatorString[0] == '\0') {
    unrecognized(METHOD, "<locator>", locatorString);
    return 0;
  }
  QEXNetioAliasList splitAlias;
  const char *alias = nullptr;
  const char *address = nullptr;
  if (!QEXNetioConfigurator_splitLocatorString(&alias, &address, splitAlias, locatorString,
                                               me->property.aliasDelimiter)) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "split locator into alias and address");
    return 0;
  }
  QEXNetioAliasList aliasList;
  copyAliasList(aliasList, alias != nullptr ? alias : defaultAliasList);
  if (address != nullptr && address[0] != '\0') {
    if (!QEXNetioConfigurator_populateLocatorsFromAddressString(me, excess_out, count_inout, locators, capacity,
                                                                address, port, aliasList, secondAliasList,
                                                                checkEntryportRoutes, checkDestinationRoutes,
                                                                multicastOnly, worker)) {
      unrecognized(METHOD, "<address_string>", locatorString);
      return 0;
    }
  } else if (!multicastOnly) {
    if (!QEXNetioConfigurator_populateUnicastLocators(me, excess_out, count_inout, locators, capacity, aliasList, port,
                                                      secondAliasList, worker)) {
      unrecognized(METHOD, "<alias>", locatorString);
      return 0;
    }
  }
  if (*excess_out) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_EXCESS_LOCATORS_sd,
                locatorString, capacity);
  }
  return 1;
}

int QEXNetioConfigurator_populateLocatorsFromAddressString(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                                           QEXNetioLocator *locators, int capacity,
                                                           const char *addressString, uint32_t port,
                                                           const char *aliasList, const char *secondAliasList,
                                                           int checkEntryportRoutes, int checkDestinationRoutes,
                                                           int multicastOnly, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_populateLocatorsFromAddressString";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || excess_out == nullptr || count_inout == nullptr || locators == nullptr ||
                          capacity < 0 || addressString == nullptr || aliasList == nullptr ||
                          secondAliasList == nullptr || worker == nullptr,
                      return 0);
  if (addressString[0] == '\0') {
    unrecognized(METHOD, "<address>", addressString);
    return 0;
  }
  char networkText[QEX_NETIO_CONFIGURATOR_NETWORK_ADDRESS_STRING_LENGTH_MAX + 1] = "";
  const char *transportText = nullptr;
  bool hasNetworkText = true;
  const char *delimiter = std::strchr(addressString, me->property.addressDelimiter);
  if (delimiter != nullptr) {
    int n = static_cast<int>(delimiter - addressString);
    if (n > QEX_NETIO_CONFIGURATOR_NETWORK_ADDRESS_STRING_LENGTH_MAX) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_INSUFFICIENT_SPACE_dd,
                  QEX_NETIO_CONFIGURATOR_NETWORK_ADDRESS_STRING_LENGTH_MAX, n);
      return 0;
    }
    std::memcpy(networkText, addressString, static_cast<size_t>(n));
    hasNetworkText = n > 0;
    transportText = delimiter + 1;
  }
  ZOVA_Transport_Address networkAddress{};
  bool hasNetworkAddress = false;
  if (hasNetworkText) {
    const char *text = delimiter != nullptr ? networkText : addressString;
    if (ZOVA_Transport_Address_from_string(&networkAddress, text)) {
      hasNetworkAddress = true;
    } else if (delimiter != nullptr) {
      unrecognized(METHOD, "<network_address>", addressString);
      return 0;
    } else {
      transportText = addressString;
    }
  }
  if (transportText != nullptr) {
    if (transportText[0] == '\0' ||
        !QEXNetioConfigurator_populateLocators(me, excess_out, count_inout, locators, capacity,
                                               hasNetworkAddress ? &networkAddress : nullptr, transportText, port,
                                               aliasList, secondAliasList, checkEntryportRoutes,
                                               checkDestinationRoutes, multicastOnly, worker)) {
      unrecognized(METHOD, "<transport_address>", addressString);
      return 0;
    }
  } else if (!QEXNetioConfigurator_populateLocators(me, excess_out, count_inout, locators, capacity, &networkAddress,
                                                    nullptr, port, aliasList, secondAliasList, checkEntryportRoutes,
                                                    checkDestinationRoutes, multicastOnly, worker)) {
    unrecognized(METHOD, "<network_address>", addressString);
    return 0;
  }
  if (*excess_out) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_EXCESS_LOCATORS_sd,
                addressString, capacity);
  }
  return 1;
}

int QEXNetioConfigurator_populateLocators(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                          QEXNetioLocator *locators, int capacity,
                                          const ZOVA_Transport_Address *networkAddress, const char *transportAddress,
                                          uint32_t port, const char *aliasList, const char *secondAliasList,
                                          int checkEntryportRoutes, int checkDestinationRoutes, int multicastOnly,
                                          REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_populateLocators";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || excess_out == nullptr || count_inout == nullptr || locators == nullptr ||
                          capacity < 0 || (networkAddress == nullptr && transportAddress == nullptr) ||
                          aliasList == nullptr || secondAliasList == nullptr || worker == nullptr ||
                          *count_inout < 0 || *count_inout > capacity,
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = startLockedWalk(me, stack, worker);
  if (cursor == nullptr) {
    return 0;
  }
  *excess_out = 0;
  const QEXNetioInstalledPlugin *area = nullptr;
  while (ZOVA_Transport_Plugin *plugin = nextMatchingPlugin(cursor, aliasList, secondAliasList, &area)) {
    REDAWeakReference handle;
    if (!currentPluginHandle(cursor, &handle, METHOD)) {
      return 0;
    }
    QEXNetioLocator locator{};
    if (transportAddress != nullptr) {
      ZOVA_Transport_Address converted{};
      if (!plugin->string_to_address_cEA(plugin, &converted, transportAddress)) {
        QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_UNRECOGNIZED_FORMAT_ss,
                    area->aliasList, transportAddress);
        continue;
      }
      QEXNetioConfiguratorUtil_assembleFullyQualifiedAddress(
          &locator.address, networkAddress != nullptr ? networkAddress : &area->networkAddress, &converted,
          plugin->property->address_bit_count);
    } else {
      locator.address = *networkAddress;
    }
    locator.kind = plugin->property->classid;
    locator.port = port;
    if (checkEntryportRoutes &&
        !QEXNetioConfigurator_isAddressAllowedByRoutingTable(me, QEX_NETIO_CONFIGURATOR_ENTRYPORT_ROUTING_TABLE_NAME,
                                                             &handle, &locator.address, worker)) {
      continue;
    }
    if (checkDestinationRoutes &&
        !QEXNetioConfigurator_isAddressAllowedByRoutingTable(
            me, QEX_NETIO_CONFIGURATOR_DESTINATION_ROUTING_TABLE_NAME, &handle, &locator.address, worker)) {
      continue;
    }
    if (multicastOnly && !QEXNetioLocator_isMulticast(&locator)) {
      continue;
    }
    if (QEXNetioLocator_isInArray(&locator, *count_inout, locators)) {
      continue;
    }
    if (!appendLocator(locators, count_inout, capacity, locator, excess_out, aliasList, METHOD)) {
      return 1;
    }
  }
  return 1;
}

int QEXNetioConfigurator_populateUnicastLocators(QEXNetioConfigurator *me, int *excess_out, int *count_inout,
                                                 QEXNetioLocator *locators, int capacity, const char *aliasList,
                                                 uint32_t port, const char *secondAliasList, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_populateUnicastLocators";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || excess_out == nullptr || count_inout == nullptr || locators == nullptr ||
                          capacity < 0 || aliasList == nullptr || secondAliasList == nullptr || worker == nullptr ||
                          *count_inout < 0 || *count_inout > capacity,
                      return 0);
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = startLockedWalk(me, stack, worker);
  if (cursor == nullptr) {
    return 0;
  }
  *excess_out = 0;
  ZOVA_Transport_Interface interfaces[QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX];
  const QEXNetioInstalledPlugin *area = nullptr;
  while (ZOVA_Transport_Plugin *plugin = nextMatchingPlugin(cursor, aliasList, secondAliasList, &area)) {
    int reported = receiveInterfacesOf(plugin, interfaces, excess_out, aliasList, METHOD);
    if (reported < 0) {
      continue;
    }
    REDAWeakReference handle;
    if (!currentPluginHandle(cursor, &handle, METHOD)) {
      return 0;
    }
    for (int i = 0; i < reported; ++i) {
      QEXNetioLocator locator{};
      locator.kind = plugin->property->classid;
      locator.port = port;
      if (!allowedInterfaceAddress(me, &locator.address, plugin, area, &handle, interfaces[i], worker) ||
          QEXNetioLocator_isInArray(&locator, *count_inout, locators)) {
        continue;
      }
      if (!appendLocator(locators, count_inout, capacity, locator, excess_out, aliasList, METHOD)) {
        return 1;
      }
    }
  }
  return 1;
}

int QEXNetioConfigurator_queryInterface(QEXNetioConfigurator *me, int *excess_out,
                                        ZOVA_Transport_Interface *interfaces_out, int *count_out,
                                        const char *aliasList, int capacity, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfigurator_queryInterface";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || excess_out == nullptr || interfaces_out == nullptr || count_out == nullptr ||
                          aliasList == nullptr || capacity < 0 || worker == nullptr,
                      return 0);
  *count_out = 0;
  QEXNetioCursorStack stack(SUB, METHOD);
  REDACursor *cursor = startLockedWalk(me, stack, worker);
  if (cursor == nullptr) {
    return 0;
  }
  ZOVA_Transport_Interface interfaces[QEX_NETIO_CONFIGURATOR_RECEIVE_INTERFACE_COUNT_MAX];
  const QEXNetioInstalledPlugin *area = nullptr;
  while (ZOVA_Transport_Plugin *plugin = nextMatchingPlugin(cursor, aliasList, nullptr, &area)) {
    int reported = receiveInterfacesOf(plugin, interfaces, excess_out, aliasList, METHOD);
    if (reported < 0) {
      QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_GET_FAILURE_s, "interface");
      return 0;
    }
    REDAWeakReference handle;
    if (!currentPluginHandle(cursor, &handle, METHOD)) {
      return 0;
    }
    for (int i = 0; i < reported; ++i) {
      ZOVA_Transport_Interface record = interfaces[i];
      if (!allowedInterfaceAddress(me, &record.address, plugin, area, &handle, interfaces[i], worker)) {
        continue;
      }
      if (*count_out >= capacity) {
        QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_EXCESS_INTERFACES_sd,
                    aliasList, capacity);
        return 0;
      }
      interfaces_out[(*count_out)++] = record;
    }
  }
  return 1;
}

int QEXNetioConfiguratorUtil_populateEntryports(QEXNetioConfigurator *me, QEXNetioLocatorInfo *entryports_out,
                                                int *count_out, int capacity, const char *aliasList, uint32_t port,
                                                int32_t transportPriority, REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_populateEntryports";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD,
                      me == nullptr || entryports_out == nullptr || count_out == nullptr || capacity < 1 ||
                          aliasList == nullptr || worker == nullptr,
                      return 0);
  QEXNetioLocator found[QEX_NETIO_CONFIGURATOR_ENTRYPORT_LOCATOR_COUNT_MAX];
  int count = 0;
  int excess = 0;
  // A failure is not reported: the locators found so far are used.
  QEXNetioConfigurator_populateUnicastLocators(me, &excess, &count, found,
                                               QEX_NETIO_CONFIGURATOR_ENTRYPORT_LOCATOR_COUNT_MAX, aliasList, port, "",
                                               worker);
  if (excess) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_EXCESS_LOCATORS_sd, aliasList,
                QEX_NETIO_CONFIGURATOR_ENTRYPORT_LOCATOR_COUNT_MAX);
  }
  int result = 1;
  if (count > capacity) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_WARNING, METHOD, &QEXNetioLog_SKIPPING_LOCATORS);
    count = capacity;
    result = 0;
  }
  *count_out = count;
  for (int i = 0; i < count; ++i) {
    QEXNetioLocatorInfo &info = entryports_out[i];
    std::memset(&info, 0, sizeof info);
    info.locator = found[i];
    info.transport_priority = transportPriority;
    copyAliasList(info.aliasList, aliasList);
  }
  return result;
}
