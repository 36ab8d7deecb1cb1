/*
 * Holds the network I/O module's log templates and the two statistics helpers that are not inline.
 * A template pairs a message id with a format string; callers hand its address to QEXLog_emit with
 * the arguments the format needs. The helpers do their own logging under the submodule and method
 * name of the caller, so a caller only has to act on the result.
 */
#include "netio/netio_log.h"

#include "platform/clock.h"

namespace {
// The module part of each id below.
constexpr uint32_t M = QEXLog_MODULE_NETIO;
}  // namespace

// The name's suffix lists the format's arguments in order, s for a string and d for an int; keep
// the two in step when a text changes.
const QEXLogMessage QEXNetioLog_ALIAS_LIST_TOO_LONG_ss = {QEXLog_makeId(M, 0, 0x011),
                                                          "alias list \"%s\" appended by \"%s\" is too long\n"};
const QEXLogMessage QEXNetioLog_LOCATOR_STRING_TOO_LONG = {QEXLog_makeId(M, 0, 0x012), "locator string too long\n"};
// Shares the number 0x012 with the template above. The ids still differ because the middle
// argument of QEXLog_makeId differs, 0 there and 5 here.
const QEXLogMessage QEXNetioLog_EXCESS_INTERFACES_sd = {QEXLog_makeId(M, 5, 0x012),
                                                        "\"%s\" ignoring excess interfaces > capacity %d\n"};
const QEXLogMessage QEXNetioLog_EXCESS_LOCATORS_sd = {QEXLog_makeId(M, 5, 0x013),
                                                      "\"%s\" ignoring excess locators > capacity %d\n"};
// The id works out as 0x2095015: the middle argument 5 is the hex digit above the last three, and
// 0x015 fills those three.
const QEXLogMessage QEXNetioLog_TRANSPORT_INFO_LIMIT_d = {
    QEXLog_makeId(M, 5, 0x015),
    "will only send information about the first %d transports. Check the Domain Participant's resource limit "
    "transport_info_list_max_length \n"};
const QEXLogMessage QEXNetioLog_NETWORK_ADDRESS_REUSED_ss = {
    QEXLog_makeId(M, 5, 0x016), "!network address \"%s\" previously used for plugin installed with alias list \"%s\"\n"};
const QEXLogMessage QEXNetioLog_ROUTE_ADD_FAILURE_s = {QEXLog_makeId(M, 5, 0x017), "!\"%s\" error adding route\n"};
const QEXLogMessage QEXNetioLog_ROUTE_REMOVE_FAILURE_s = {QEXLog_makeId(M, 5, 0x018),
                                                          "!\"%s\" error removing route\n"};
const QEXLogMessage QEXNetioLog_NO_INSTALLED_PLUGIN = {QEXLog_makeId(M, 5, 0x019),
                                                       "could not retrieve an installed plugin instance\n"};
const QEXLogMessage QEXNetioLog_REUSED_s = {QEXLog_makeId(M, 1, 0x001), "%s reused\n"};
const QEXLogMessage QEXNetioLog_NO_TRANSPORT_FOR_DESTINATION_s = {QEXLog_makeId(M, 2, 0x001),
                                                                  "no transport for destination request %s\n"};
const QEXLogMessage QEXNetioLog_NO_TRANSPORT_FOR_REQUEST = {QEXLog_makeId(M, 2, 0x002), "no transport for request\n"};
const QEXLogMessage QEXNetioLog_EXCESS_PLUGINS_sd = {QEXLog_makeId(M, 2, 0x003),
                                                     "\"%s\" ignoring excess plugins > capacity %d\n"};
const QEXLogMessage QEXNetioLog_GET_TIME_FAILURE = {QEXLog_makeId(M, 1, 0x002), "!getTime\n"};
const QEXLogMessage QEXNetioLog_RECEIVED_sd = {QEXLog_makeId(M, 4, 0x001), "%s received %d bytes\n"};
const QEXLogMessage QEXNetioLog_NO_ENTRYPORT_TO_SERVICE = {QEXLog_makeId(M, 4, 0x002), "no entryport to service\n"};
const QEXLogMessage QEXNetioLog_UNREMOVED_ENTRYPORT = {QEXLog_makeId(M, 4, 0x003), "unremoved EP\n"};
const QEXLogMessage QEXNetioLog_SKIPPING_LOCATORS = {QEXLog_makeId(M, 5, 0x01A),
                                                     "*** SKIPPING some locators; not enough room  ***\n"};

QEXNetioWorkerStat *QEXNetioLog_getWorkerStat(REDAWorker *worker, uint32_t submodule, const char *method) {
  QEXNetioWorkerStat *stat =
      static_cast<QEXNetioWorkerStat *>(REDAWorker_assertObject(worker, QEXNetioWorkerStat_g_objectPerWorker));
  // Logged here once, so QEXNetioLog_enterStatistics only passes the failure on.
  if (stat == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "workerStat");
  }
  return stat;
}

bool QEXNetioLog_readClock(QEXClock *clock, QEXNtpTime *time_out, uint32_t submodule, const char *method) {
  // The null test comes first, so a receiver or sender made without a clock gets the warning
  // instead of a call through null.
  if (clock != nullptr && clock->getTime(clock, time_out)) {
    return true;
  }
  // Only a warning, since a caller may ignore the result and go on with the old time, as
  // QEXNetioLog_enterStatistics does.
  QEXLog_emit(QEXNetioLog_g_module, submodule, QEXLog_LEVEL_WARNING, method, &QEXNetioLog_GET_TIME_FAILURE);
  return false;
}
