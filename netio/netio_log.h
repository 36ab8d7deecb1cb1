// Log templates and submodule bits of the network I/O module (message ids 0x0209xxxx).
#pragma once

#include "platform/log.h"

// Submodule bits of the network I/O module's mask pair.
constexpr uint32_t QEXNetioLog_SUBMODULE_COMMON = 0x1;
constexpr uint32_t QEXNetioLog_SUBMODULE_CONFIGURATOR = 0x10;
constexpr uint32_t QEXNetioLog_SUBMODULE_SENDER = 0x20;
constexpr uint32_t QEXNetioLog_SUBMODULE_RECEIVER = 0x40;

// The level bit that, with the sender's or the receiver's submodule bit, turns on the per-worker
// send and receive statistics.
constexpr uint32_t QEXNetioLog_LEVEL_STATISTICS = 0x100;

extern const QEXLogMessage QEXNetioLog_ALIAS_LIST_TOO_LONG_ss;        // 0x2090011
extern const QEXLogMessage QEXNetioLog_LOCATOR_STRING_TOO_LONG;       // "locator string too long"
extern const QEXLogMessage QEXNetioLog_EXCESS_INTERFACES_sd;          // 0x2095012
extern const QEXLogMessage QEXNetioLog_EXCESS_LOCATORS_sd;            // 0x2095013
extern const QEXLogMessage QEXNetioLog_TRANSPORT_INFO_LIMIT_d;        // 0x2095015
extern const QEXLogMessage QEXNetioLog_NETWORK_ADDRESS_REUSED_ss;     // 0x2095016
extern const QEXLogMessage QEXNetioLog_ROUTE_ADD_FAILURE_s;           // 0x2095017
extern const QEXLogMessage QEXNetioLog_ROUTE_REMOVE_FAILURE_s;        // 0x2095018
extern const QEXLogMessage QEXNetioLog_NO_INSTALLED_PLUGIN;           // "could not retrieve an installed plugin instance"
extern const QEXLogMessage QEXNetioLog_REUSED_s;                      // "%s reused"
extern const QEXLogMessage QEXNetioLog_NO_TRANSPORT_FOR_DESTINATION_s;  // "no transport for destination request %s"
extern const QEXLogMessage QEXNetioLog_NO_TRANSPORT_FOR_REQUEST;      // "no transport for request"
extern const QEXLogMessage QEXNetioLog_EXCESS_PLUGINS_sd;             // "\"%s\" ignoring excess plugins > capacity %d"
extern const QEXLogMessage QEXNetioLog_GET_TIME_FAILURE;              // "!getTime"
extern const QEXLogMessage QEXNetioLog_RECEIVED_sd;                   // "%s received %d bytes"
extern const QEXLogMessage QEXNetioLog_NO_ENTRYPORT_TO_SERVICE;       // "no entryport to service"
extern const QEXLogMessage QEXNetioLog_UNREMOVED_ENTRYPORT;           // "unremoved EP"
extern const QEXLogMessage QEXNetioLog_SKIPPING_LOCATORS;             // "*** SKIPPING some locators; not enough room  ***"
