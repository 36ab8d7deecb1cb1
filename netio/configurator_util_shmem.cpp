// Set-up of the shared-memory and intra-process plug-ins, and the validity check of the installed
// shared-memory plug-ins.
#include <cstring>

#include "netio/configurator_util.h"
#include "netio/cursor_stack.h"
#include "netio/netio_log.h"

// The creation functions of the shared-memory and intra-process transports.
ZOVA_Transport_Plugin *ZOVA_Transport_Shmem_newI(const ZOVA_Transport_Shmem_Property *property, QEXClock *clock);
// Called below for plug-ins whose class id has already been matched against the registry's
// shared-memory class id.
int ZOVA_Transport_Shmem_is_valid(ZOVA_Transport_Plugin *self);
ZOVA_Transport_Plugin *ZOVA_Transport_Intra_newI(const ZOVA_Transport_Intra_Property *property, QEXClock *clock);

namespace {

constexpr uint32_t SUB = QEXNetioLog_SUBMODULE_CONFIGURATOR;

// Compares the raw bytes with a zero-initialised address, so a single non-zero octet is enough for
// the address to count as given by the caller.
bool isAllZero(const ZOVA_Transport_Address *address) {
  static const ZOVA_Transport_Address zero{};
  return std::memcmp(address, &zero, sizeof zero) == 0;
}

// Installs and routes a plug-in that has no IP network: a missing or all-zero network address is
// replaced by the default one of the plug-in's class id and the given values (written into the
// caller's buffer when there is one).
ZOVA_Transport_Plugin *setupLocal(ZOVA_Transport_Plugin *plugin, REDAWeakReference *handle_out,
                                  ZOVA_Transport_Address *networkAddress, QEXNetioConfigurator *me,
                                  const uint32_t values[3], const char *aliasList, const char *defaultAlias,
                                  const char *method, REDAWorker *worker) {
  // The two callers pass the result of a creation function straight in, so a failed creation
  // surfaces here and is logged under the caller's method name. Nothing is installed yet, and
  // handle_out and networkAddress are untouched.
  if (plugin == nullptr) {
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "plugin");
    return nullptr;
  }
  ZOVA_Transport_Address local{};
  // Without a caller's buffer, local is used. It starts zeroed, so the test below then picks the
  // default address, which is not reported back.
  ZOVA_Transport_Address *address = networkAddress != nullptr ? networkAddress : &local;
  if (isAllZero(address)) {
    // By the digit layout given in the header, class id 2 with values {83, 0, 0} makes octets 0 to
    // 5 equal to 0, 2, 0, 1, 2, 3, because 83 is 123 in base 8. The last value is fixed at 0 for
    // both callers.
    QEXNetioConfiguratorUtil_generateDefaultNetworkAddress96(address, plugin->property->classid, values[0], values[1],
                                                             values[2], 0);
  }
  // Only a null alias list selects the default alias; an empty string is passed on as it is.
  if (!QEXNetioConfiguratorUtil_setupTransportPlugin(handle_out, me, aliasList != nullptr ? aliasList : defaultAlias,
                                                     address, nullptr, plugin, worker)) {
    // The plug-in still belongs to this function when the set-up fails. The caller gets null and
    // would have no pointer left to delete it by.
    plugin->delete_(plugin, worker);
    QEXLog_emit(QEXNetioLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "setup");
    return nullptr;
  }
  return plugin;
}

}  // namespace

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupShmemPlugin(REDAWeakReference *handle_out,
                                                                 ZOVA_Transport_Address *networkAddress,
                                                                 QEXNetioConfigurator *me, uint32_t hostId,
                                                                 QEXClock *clock, const char *aliasList,
                                                                 const ZOVA_Transport_Shmem_Property *property,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupShmemPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  const uint32_t values[3] = {hostId, 0, 0};
  // The plug-in is created after the check on me, so a null me leaves nothing behind that would
  // need deleting.
  return setupLocal(ZOVA_Transport_Shmem_newI(property, clock), handle_out, networkAddress, me, values, aliasList,
                    "shmem", METHOD, worker);
}

ZOVA_Transport_Plugin *QEXNetioConfiguratorUtil_setupIntraPlugin(REDAWeakReference *handle_out,
                                                                 ZOVA_Transport_Address *networkAddress,
                                                                 QEXNetioConfigurator *me, uint32_t value1,
                                                                 uint32_t value2, uint32_t value3, QEXClock *clock,
                                                                 const char *aliasList,
                                                                 const ZOVA_Transport_Intra_Property *property,
                                                                 REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_setupIntraPlugin";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr, return nullptr);
  // These values matter only when the address is missing or all zero; a non-zero networkAddress is
  // used unchanged.
  const uint32_t values[3] = {value1, value2, value3};
  return setupLocal(ZOVA_Transport_Intra_newI(property, clock), handle_out, networkAddress, me, values, aliasList,
                    "intra", METHOD, worker);
}

// Walks the installed plug-ins and stops at the first shared-memory one that fails its check. A
// result of 1 also covers a table without such a plug-in, and then *plugin_out is not written.
int QEXNetioConfiguratorUtil_isShmemPluginValid(QEXNetioConfigurator *me, ZOVA_Transport_Plugin **plugin_out,
                                                REDAWorker *worker) {
  const char *const METHOD = "QEXNetioConfiguratorUtil_isShmemPluginValid";
  QEXLog_precondition(QEXNetioLog_g_module, SUB, METHOD, me == nullptr || plugin_out == nullptr || worker == nullptr,
                      return 0);
  QEXNetioCursorStack stack;
  REDACursor *cursor = QEXNetioCursor_start(me->installedPluginsCursor, QEX_NETIO_CONFIGURATOR_INSTALLED_PLUGINS_TABLE_NAME,
                                            stack.cursors, &stack.count, &QEXNetioLog_g_module, SUB, METHOD, worker);
  // This 0 leaves *plugin_out as it was, unlike the 0 for an invalid plug-in. A caller that must
  // tell the two apart can set it to null beforehand.
  if (cursor == nullptr) {
    return 0;
  }
  // The shared-memory class id of the registry's mode: in the 5.1.0-compatible mode it is 2.
  int32_t shmem = QEXNetioConfigurator_getShmemTransportClassId(me);
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const void *key = REDACursor_getKey(cursor);
    ZOVA_Transport_Plugin *plugin = nullptr;
    if (key != nullptr) {
      // The record's key holds the plug-in pointer itself. Copying its bytes makes no assumption
      // about the key's alignment, and a missing key leaves the null that is skipped below.
      std::memcpy(&plugin, key, sizeof plugin);
    }
    // The class id is tested first so that ZOVA_Transport_Shmem_is_valid is handed no plug-in of
    // another transport.
    if (plugin == nullptr || plugin->property->classid != shmem) {
      continue;
    }
    if (!ZOVA_Transport_Shmem_is_valid(plugin)) {
      *plugin_out = plugin;
      return 0;
    }
  }
  return 1;
}
