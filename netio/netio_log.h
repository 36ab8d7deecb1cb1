// Log templates and submodule bits of the network I/O module (message ids 0x0209xxxx), and the
// switch and steps of the per-worker send and receive statistics, which the module's masks turn on.
#pragma once

#include <cstdint>

#include "containers/worker_stat.h"
#include "platform/log.h"

struct QEXClock;

// Submodule bits of the network I/O module's mask pair.
constexpr uint32_t QEXNetioLog_SUBMODULE_COMMON = 0x1;
constexpr uint32_t QEXNetioLog_SUBMODULE_CONFIGURATOR = 0x10;
constexpr uint32_t QEXNetioLog_SUBMODULE_SENDER = 0x20;
constexpr uint32_t QEXNetioLog_SUBMODULE_RECEIVER = 0x40;

// The level bit that, with the sender's or the receiver's submodule bit, turns on the per-worker
// send and receive statistics.
constexpr uint32_t QEXNetioLog_LEVEL_STATISTICS = 0x100;

// Whether the per-worker statistics of a submodule (the sender's or the receiver's bit) are
// collected: the statistics level bit and the submodule's bit are set and the per-worker records
// are registered. Three plain reads, so a path with statistics off pays nothing more.
inline bool QEXNetioLog_isStatisticsOn(uint32_t submodule) {
  return (QEXNetioLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & QEXNetioLog_LEVEL_STATISTICS) !=
             0 &&
         (QEXNetioLog_g_module.submoduleMask.load(std::memory_order_relaxed) & submodule) != 0 &&
         QEXNetioWorkerStat_g_objectPerWorker != nullptr;
}

// Reads the clock into time_out; a missing clock or a failed read logs the warning "!getTime"
// under the submodule and leaves time_out as it was.
bool QEXNetioLog_readClock(QEXClock *clock, QEXNtpTime *time_out, uint32_t submodule, const char *method);

// The worker's statistics record (made on its first use), or null after the error "!workerStat".
QEXNetioWorkerStat *QEXNetioLog_getWorkerStat(REDAWorker *worker, uint32_t submodule, const char *method);

// The start of a send or a receive: with statistics off, no record (and success); with them on,
// the worker's record with the clock's time stored in its entered field, or failure when the
// worker has none.
inline bool QEXNetioLog_enterStatistics(QEXNetioWorkerStat **stat_out, QEXNtpTime QEXNetioWorkerStat::*entered,
                                        QEXClock *clock, uint32_t submodule, const char *method, REDAWorker *worker) {
  *stat_out = nullptr;
  if (!QEXNetioLog_isStatisticsOn(submodule)) {
    return true;
  }
  *stat_out = QEXNetioLog_getWorkerStat(worker, submodule, method);
  if (*stat_out == nullptr) {
    return false;
  }
  QEXNetioLog_readClock(clock, &((*stat_out)->*entered), submodule, method);
  return true;
}

// Adds a byte count to a 64-bit count kept as a high and a low word.
inline void QEXNetioLog_addCount(REDASequenceNumber *count, int64_t bytes) {
  *count = REDASequenceNumber_fromInt64(REDASequenceNumber_toInt64(*count) + bytes);
}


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
