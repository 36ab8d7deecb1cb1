/*
 * Brings a participant's transport and discovery plug-ins up and down around one network
 * configurator. Initialization copies the QoS values it needs and makes the network configurator
 * with a listener and a semaphore; enabling installs built-in transports, custom transports and
 * discovery plug-ins in that order and then adds the default routes, all under the table area.
 * Disabling takes these down again and allows another enable. Finalization starts an asynchronous
 * shutdown and waits for the semaphore that the listener's callback gives; a pending flag lets a
 * call that timed out be repeated. The copied QoS values are fixed, so a later set only compares.
 */
#include "api/domain/participant_configurator.h"

#include <algorithm>
#include <iterator>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_builtin_transports.h"
#include "api/domain/participant_custom_transports.h"
#include "api/domain/participant_discovery_plugins.h"
#include "containers/active_database.h"
#include "containers/worker.h"
#include "netio/configurator.h"
#include "netio/configurator_util.h"
#include "netio/locator.h"
#include "platform/heap.h"
#include "platform/semaphore.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x82;

// The last number must be unique within the group: 0x00 to 0x06 are taken, so a new message needs
// another.
const QEXLogMessage LOG_WORKER_EA_s = {QEXLog_makeId(M, GROUP, 0x00), "worker %s !EA\n"};
const QEXLogMessage LOG_INSTALL_ALIASES_s = {QEXLog_makeId(M, GROUP, 0x01),
                                             "!install transport plugin aliases = %s\n"};
const QEXLogMessage LOG_ADD_DEFAULT_ROUTES = {QEXLog_makeId(M, GROUP, 0x02), "!add default routes\n"};
const QEXLogMessage LOG_REMOVE_DEFAULT_ROUTES = {QEXLog_makeId(M, GROUP, 0x03), "!remove default routes\n"};
const QEXLogMessage LOG_DELETE_s = {QEXLog_makeId(M, GROUP, 0x04), "!delete %s\n"};
const QEXLogMessage LOG_GIVE_SEMAPHORE = {QEXLog_makeId(M, GROUP, 0x05), "!give semaphore\n"};
const QEXLogMessage LOG_REGISTER_LISTENER_s = {QEXLog_makeId(M, GROUP, 0x06),
                                               "failed to register network listener: %s\n"};

const char *const NETIO_CONFIGURATOR = "pluggable transports configurator";

// After true the caller must leave the area on every path; after false it must not, since the area
// was not entered.
bool enterTableArea(DDS_DomainParticipantConfigurator *self, REDAWorker *worker, const char *method) {
  if (REDAWorker_enterExclusiveArea(worker, nullptr, self->tableEA)) {
    return true;
  }
  DDSLog_error(SUB, method, &LOG_WORKER_EA_s, "tableEA");
  return false;
}

void leaveTableArea(DDS_DomainParticipantConfigurator *self, REDAWorker *worker, const char *method) {
  // A failed leave is only logged, so it does not change the result of the operation that was
  // carried out inside the area.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, self->tableEA)) {
    DDSLog_error(SUB, method, &LOG_WORKER_EA_s, "tableEA");
  }
}

// Discovery plug-ins (all, or the unregistered ones only), then custom, then built-in transports.
void deletePlugins(DDS_DomainParticipantConfigurator *self, bool includeRegistered, REDAWorker *worker) {
  // Disabling passes false and finalizing passes true; the transports are removed in both cases.
  if (includeRegistered) {
    DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(self);
  } else {
    DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(self);
  }
  DDS_DomainParticipantConfigurator_cleanup_custom_transports(self, nullptr, worker);
  DDS_DomainParticipantConfigurator_cleanup_builtin_transports(self, nullptr, worker);
}

// Frees the listener and the semaphore and zeroes the record.
void releaseRecord(DDS_DomainParticipantConfigurator *self) {
  // Either pointer may still be null when initialization failed early. The network configurator
  // was given this listener, so it must be gone before this runs; zeroing the record also drops
  // the last pointer to it.
  if (self->shutdownListener != nullptr) {
    QEXOsapiHeap_freeStructure(self->shutdownListener);
  }
  if (self->shutdownSemaphore != nullptr) {
    QEXOsapiSemaphore_delete(self->shutdownSemaphore);
  }
  *self = DDS_DomainParticipantConfigurator{};
}

// Whether one of the slots is plugin.
template <size_t N>
DDS_Boolean holds(ZOVA_Transport_Plugin *const (&slots)[N], const ZOVA_Transport_Plugin *plugin) {
  // Compares plug-in addresses over the whole array. A null plug-in would match an empty slot, so
  // callers must reject null first.
  return std::find(std::begin(slots), std::end(slots), plugin) != std::end(slots) ? DDS_BOOLEAN_TRUE
                                                                                   : DDS_BOOLEAN_FALSE;
}

}  // namespace

// Until this has returned OK the record cannot be enabled. After OUT_OF_RESOURCES it has been
// finalized and holds nothing; after PRECONDITION_NOT_MET it has not been touched.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_initialize(DDS_DomainParticipantConfigurator *self,
                                                              const DDS_DomainParticipantQos *qos,
                                                              QEXEventActiveDatabase *active_database,
                                                              REDAExclusiveArea *table_ea,
                                                              const DDS_Duration_t *shutdown_timeout,
                                                              REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, active_database == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, table_ea == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, shutdown_timeout == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);

  *self = DDS_DomainParticipantConfigurator{};
  // The record was zeroed just before, so the failure paths below can call finalize, which relies
  // on null for whatever has not been made yet.
  self->transportBuiltinMask = qos->transport_builtin.mask;
  self->receiverPoolBufferSize = qos->receiver_pool.buffer_size;
  self->remoteParticipantIncrementalCount = qos->resource_limits.remote_participant_allocation.incremental_count;
  self->wireProtocol = qos->wire_protocol;
  self->database = active_database;

  // The configurator's own completion event: a semaphore nothing else gives or takes.
  self->shutdownSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  // The listener is allocated only if the semaphore exists. A failure of either takes the same
  // path, and releaseRecord then frees the one that was made.
  if (self->shutdownSemaphore == nullptr ||
      QEXOsapiHeap_allocateStructure(&self->shutdownListener, "struct QEXEventActiveObjectListener") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "shutdown listener");
    // With no network configurator yet, finalize releases the record at once and does not wait for
    // the semaphore.
    DDS_DomainParticipantConfigurator_finalize(self, worker);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // The listener must be complete before it is passed to the network configurator below, which
  // reports the end of its shutdown through it.
  self->shutdownListener->onStopped = &DDS_DomainParticipantConfigurator_onShutdown;
  self->shutdownListener->param = self->shutdownSemaphore;
  // Copied by value, because finalize uses it long after this call, when the caller's duration may
  // be gone.
  self->shutdownTimeout = *shutdown_timeout;

  QEXNetioConfiguratorProperty property{};
  property.installedPluginsGrowth = {2, -1, -1};
  property.destinationRoutingGrowth = {4, -1, -1};
  property.entryportRoutingGrowth = {4, -1, -1};
  property.addressDelimiter = '#';
  // Stored one character at a time; together the three spell ://.
  property.aliasDelimiter[0] = ':';
  property.aliasDelimiter[1] = '/';
  property.aliasDelimiter[2] = '/';
  property.use510CompatibleLocatorKinds = 0;
  self->_netioConfigurator =
      QEXNetioConfigurator_new(&property, active_database->database, table_ea, self->shutdownListener, worker);
  if (self->_netioConfigurator == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, NETIO_CONFIGURATOR);
    DDS_DomainParticipantConfigurator_finalize(self, worker);
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  DDS_DomainParticipantConfigurator_set_builtin_transport_defaultsI(self);
  // Set last, so it is only there after a successful initialization; enable and disable enter this
  // area.
  self->tableEA = table_ea;
  return DDS_RETCODE_OK;
}

// The steps run as a chain in which each one needs the result so far to be OK. If the custom
// transports fail, for example, no discovery plug-in is loaded and no route is added, the built-in
// transports already installed are removed by disable, and the caller gets the custom transports'
// code.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_enable(DDS_DomainParticipantConfigurator *self,
                                                          const DDS_GUID_t *guid, QEXClock *clock,
                                                          DDS_DomainParticipant *participant,
                                                          const DDS_PropertyQosPolicy *transport_properties,
                                                          const DDS_PropertyQosPolicy *discovery_properties,
                                                          const DDS_StringSeq *initial_peers, REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_enable";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // Enabling twice is not an error: the second call returns OK and ignores its arguments, even if
  // the properties differ.
  if (self->state == 1) {
    return DDS_RETCODE_OK;
  }
  if (!enterTableArea(self, worker, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_DomainParticipantConfigurator_setup_builtin_transports(
      self, &self->transportBuiltinMask, self->receiverPoolBufferSize, guid, clock, transport_properties,
      initial_peers, worker);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_INSTALL_ALIASES_s, "builtin transports");
  }
  // Null properties skip only this step; the built-in transports above have already been handled.
  if (result == DDS_RETCODE_OK && transport_properties != nullptr) {
    result = DDS_DomainParticipantConfigurator_setup_custom_transports(self, participant, self->receiverPoolBufferSize,
                                                                     transport_properties, worker);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_INSTALL_ALIASES_s, "custom transports");
    }
  }
  // Endpoint discovery comes first, and participant discovery is tried only when it succeeded.
  // Null discovery properties leave out both.
  if (result == DDS_RETCODE_OK && discovery_properties != nullptr) {
    result = DDS_DomainParticipantConfigurator_load_endpoint_discovery_plugins(self, participant,
                                                                              discovery_properties, worker);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "load endpoint-discovery plugins");
    } else {
      result = DDS_DomainParticipantConfigurator_load_participant_discovery_plugins(self, participant,
                                                                                   discovery_properties, worker);
      if (result != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "load participant-discovery plugins");
      }
    }
  }
  if (result == DDS_RETCODE_OK) {
    // Comes after the plug-ins have been installed, and is skipped when any earlier step failed.
    if (!QEXNetioConfigurator_addDefaultRoutes(self->_netioConfigurator, worker)) {
      DDSLog_error(SUB, METHOD, &LOG_ADD_DEFAULT_ROUTES);
      result = DDS_RETCODE_ERROR;
    }
    self->state = 1;
  }
  // The area is left before the undo below, because disable enters the same area itself.
  leaveTableArea(self, worker, METHOD);
  if (result != DDS_RETCODE_OK) {
    // The return code of disable is dropped, so the caller sees the failure that stopped the
    // enabling and not one from the clean-up.
    DDS_DomainParticipantConfigurator_disable(self, worker);
  }
  return result;
}

// Does not look at the state, because enable also calls it to undo a partial start. An error from
// entering the area means nothing was removed; an error from the routes still means that the
// plug-ins were handled.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_disable(DDS_DomainParticipantConfigurator *self,
                                                           REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_disable";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (!enterTableArea(self, worker, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // A failure to remove the routes is remembered but does not stop the work: the plug-ins are
  // deleted all the same, and ERROR is returned at the end.
  if (self->_netioConfigurator != nullptr &&
      !QEXNetioConfigurator_removeDefaultRoutes(self->_netioConfigurator, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_REMOVE_DEFAULT_ROUTES);
    result = DDS_RETCODE_ERROR;
  }
  // Registered discovery plug-ins stay until finalize: the plug-in manager keeps using them.
  deletePlugins(self, false, worker);
  // Lets a later enable run its steps again instead of returning at once.
  self->state = 0;
  leaveTableArea(self, worker, METHOD);
  return result;
}

// May need more than one call. ERROR means the shutdown did not start, and the next call begins
// again with the plug-ins; TIMEOUT means it started but was not confirmed, and the next call only
// waits. The record stays in use until OK is returned.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_finalize(DDS_DomainParticipantConfigurator *self,
                                                            REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_finalize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // Skipped on a call after a time-out: the plug-ins are gone by then, and the shutdown must not
  // be started a second time.
  if (!self->shutdownPending) {
    self->tableEA = nullptr;
    deletePlugins(self, true, worker);
    // This is the case of an initialization that failed before the network configurator was made.
    // No callback would ever give the semaphore, so waiting for it would only time out.
    if (self->_netioConfigurator == nullptr) {
      releaseRecord(self);
      return DDS_RETCODE_OK;
    }
    if (!QEXNetioConfigurator_shutdown(self->_netioConfigurator, worker)) {
      // The network configurator, its listener and the semaphore stay for a later finalize.
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, NETIO_CONFIGURATOR);
      return DDS_RETCODE_ERROR;
    }
    // Set only once the shutdown has been accepted; set earlier, it would make the next call wait
    // for a shutdown that was never started.
    self->shutdownPending = 1;
    // The cleanup thread finalizes the configurator's tables at once instead of at its next period.
    QEXEventTimer *timer = self->database != nullptr ? self->database->timer : nullptr;
    // A failed wake-up is logged and not returned: the cleanup thread still gets there at its next
    // period, so the wait below may only take longer.
    if (timer == nullptr || timer->wakeup == nullptr || !timer->wakeup(timer)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "wakeup active database for cleanup");
    }
  }
  // Nothing else gives this semaphore, so a take that succeeds means the tables are finalized. On
  // a time-out the network configurator stays; once the database's cleanup thread has ended, the
  // semaphore has been given and the next finalize completes.
  QEXNtpTime timeout{};
  // The full time-out applies to each call, so a repeated finalize waits afresh and not for what
  // was left of the first wait.
  DDS_Duration_to_ntp_time(&self->shutdownTimeout, &timeout);
  if (QEXOsapiSemaphore_take(self->shutdownSemaphore, &timeout) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "pluggable transports configurator shutdown timeout");
    return DDS_RETCODE_TIMEOUT;
  }
  // Deleted before the record is released, because the listener and the semaphore must outlive the
  // network configurator that refers to them.
  QEXNetioConfigurator_delete(self->_netioConfigurator, worker);
  releaseRecord(self);
  return DDS_RETCODE_OK;
}

// Installed by initialize as the listener's stop callback, with the semaphore as its parameter.
// The semaphore is binary and stays given, so the signal is not lost when the callback runs before
// finalize begins to wait.
void DDS_DomainParticipantConfigurator_onShutdown(void * /*object*/, void *param, REDAWorker * /*worker*/) {
  if (param == nullptr ||
      QEXOsapiSemaphore_give(static_cast<QEXOsapiSemaphore *>(param)) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, "DDS_DomainParticipantConfigurator_onShutdown", &LOG_GIVE_SEMAPHORE);
  }
}

// Fills in one field of the policy and leaves the other limits in the caller's record as they
// were.
void DDS_DomainParticipantConfigurator_get_resource_limits(DDS_DomainParticipantConfigurator *self,
                                                           DDS_DomainParticipantResourceLimitsQosPolicy *qos,
                                                           REDAWorker * /*worker*/) {
  qos->remote_participant_allocation.incremental_count = self->remoteParticipantIncrementalCount;
}

// Writes only the values this record keeps and set_qos compares, so the caller's other policies
// stay unchanged. The mask and buffer size are those copied at initialization.
void DDS_DomainParticipantConfigurator_get_qos(DDS_DomainParticipantConfigurator *self,
                                               DDS_DomainParticipantQos *qos, REDAWorker *worker) {
  DDS_DomainParticipantConfigurator_get_resource_limits(self, &qos->resource_limits, worker);
  qos->transport_builtin.mask = self->transportBuiltinMask;
  qos->receiver_pool.buffer_size = self->receiverPoolBufferSize;
}

// Stores nothing: it accepts a QoS whose values match the kept ones and refuses at the first that
// differs, so only that one is logged.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_set_qos(DDS_DomainParticipantConfigurator *self,
                                                           const DDS_DomainParticipantQos *qos,
                                                           REDAWorker * /*worker*/) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_set_qos";
  const DDS_Long kept = self->remoteParticipantIncrementalCount;
  const DDS_Long asked = qos->resource_limits.remote_participant_allocation.incremental_count;
  // All negative counts are treated as one setting. With -1 kept, -5 passes and 0 is refused; with
  // 4 kept, only 4 passes.
  if ((kept < 0 && asked >= 0) || (kept >= 0 && asked != kept)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "remote_participant_allocation.incremental_count");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  // The whole mask must match, so adding or removing a single transport is refused, even before
  // enabling.
  if (qos->transport_builtin.mask != self->transportBuiltinMask) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "transport_builtin");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  if (qos->receiver_pool.buffer_size != self->receiverPoolBufferSize) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_IMMUTABLE_POLICY_s, "receiver pool buffer size");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  return DDS_RETCODE_OK;
}

// Returns 0 when every installed plug-in took the listener, 1 at the first that refused and 4 for
// a null record. Plug-ins handled before a refusal keep the listener, as nothing is taken back
// here.
int DDS_DomainParticipantConfigurator_setup_transports_listener(DDS_DomainParticipantConfigurator *self,
                                                                const ZOVA_Transport_Listener *listener) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_setup_transports_listener";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return 4);
  // Runs from the last slot down to the first and passes over empty ones. A refusal here returns
  // before any custom transport has been asked.
  for (int i = DDS_DOMAINPARTICIPANT_CONFIGURATOR_BUILTIN_PLUGIN_MAX - 1; i >= 0; --i) {
    ZOVA_Transport_Plugin *plugin = self->builtinPlugins[i];
    if (plugin != nullptr && !plugin->register_listener_cEA(plugin, listener)) {
      DDSLog_error(SUB, METHOD, &LOG_REGISTER_LISTENER_s, "builtin");
      return 1;
    }
  }
  for (int i = DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX - 1; i >= 0; --i) {
    ZOVA_Transport_Plugin *plugin = self->customPlugins[i];
    if (plugin != nullptr && !plugin->register_listener_cEA(plugin, listener)) {
      DDSLog_error(SUB, METHOD, &LOG_REGISTER_LISTENER_s, "custom");
      return 1;
    }
  }
  return 0;
}

// Finds out who holds the plug-in and uses that owner's clean-up, which works on the owner's slots
// as well. Only a plug-in in neither array is removed directly through the network configurator.
void DDS_DomainParticipantConfigurator_uninstall_transport_plugin(DDS_DomainParticipantConfigurator *self,
                                                                  ZOVA_Transport_Plugin *plugin, REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_uninstall_transport_plugin";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, worker == ((void *)0), return);
  if (DDS_DomainParticipantConfigurator_is_builtin_transport_plugin(self, plugin)) {
    DDS_DomainParticipantConfigurator_cleanup_builtin_transports(self, plugin, worker);
    return;
  }
  if (DDS_DomainParticipantConfigurator_is_custom_transport_plugin(self, plugin)) {
    DDS_DomainParticipantConfigurator_cleanup_custom_transports(self, plugin, worker);
    return;
  }
  // The plug-in is looked up by its address to get the handle that the clean-up takes. One that is
  // not found is left alone without a message.
  REDAWeakReference handle{};
  if (QEXNetioConfigurator_queryTransportPlugin(self->_netioConfigurator, nullptr, nullptr, &handle, plugin, worker)) {
    QEXNetioConfiguratorUtil_cleanupTransportPlugin(self->_netioConfigurator, &handle, worker);
  }
}

DDS_Boolean DDS_DomainParticipantConfigurator_is_builtin_transport_plugin(
    const DDS_DomainParticipantConfigurator *self, const ZOVA_Transport_Plugin *plugin) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_is_builtin_transport_plugin";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Null must be turned away before the search, because empty slots hold null and would make the
  // answer true.
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return DDS_BOOLEAN_FALSE);
  return holds(self->builtinPlugins, plugin);
}

DDS_Boolean DDS_DomainParticipantConfigurator_is_custom_transport_plugin(const DDS_DomainParticipantConfigurator *self,
                                                                         const ZOVA_Transport_Plugin *plugin) {
  const char *const METHOD = "DDS_DomainParticipantConfigurator_is_custom_transport_plugin";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Null is refused here for the same reason as in the built-in check: an unused slot would match
  // it.
  DDSLog_precondition(SUB, METHOD, plugin == ((void *)0), return DDS_BOOLEAN_FALSE);
  return holds(self->customPlugins, plugin);
}

// Decides from the alias part of the locator string and not from its address: the aliases are
// looked up among the transports known to the network configurator, and the class found there
// gives the answer.
DDS_Boolean DDS_DomainParticipantConfigurator_is_tcp_transport_locator(QEXNetioConfigurator *netio_configurator,
                                                                       const char *locator, REDAWorker *worker) {
  QEXNetioAliasList aliases{};
  QEXNetioAliasList_fromLocatorString(aliases, locator);
  // The range test below relies on the TCP and TLS kinds having consecutive values; a kind of
  // another transport numbered between the two ends would be taken for TCP.
  const int32_t classid = QEXNetioConfigurator_getTransportClassFromAlias(netio_configurator, aliases, worker);
  // The TCP and TLS transports' classes are their locator kinds, TCPv4 LAN to TLSv4 WAN.
  return classid >= QEX_NETIO_LOCATOR_KIND_TCPV4_LAN && classid <= QEX_NETIO_LOCATOR_KIND_TLSV4_WAN ? DDS_BOOLEAN_TRUE
                                                                                                      : DDS_BOOLEAN_FALSE;
}
