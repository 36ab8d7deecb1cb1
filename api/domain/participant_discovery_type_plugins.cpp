#include "api/domain/participant_discovery_type_plugins.h"

#include "api/base/api_log.h"
#include "api/domain/participant_globals.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// One user fewer; true when none is left (also when none was counted).
bool releaseUser(uint32_t *users) {
  if (*users > 0) {
    --*users;
  }
  return *users == 0;
}
}  // namespace

void DDS_DomainParticipantDiscovery_finalize_type_plugins(DDS_Boolean participantDiscoveryUsed,
                                                          DDS_Boolean endpointDiscoveryUsed) {
  static const char *const METHOD = "DDS_DomainParticipantDiscovery_finalize_type_plugins";
  if (!participantDiscoveryUsed && !endpointDiscoveryUsed) {
    return;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  QEXOsapiSemaphore *mutex = globals->mutex.load(std::memory_order_acquire);
  const bool taken = mutex != nullptr && QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
  if (mutex != nullptr && !taken) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
  }
  // Participants of another factory may still use the plug-ins: they go with the last user.
  if (participantDiscoveryUsed && releaseUser(&globals->participantDiscoveryUsers)) {
    DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins();
  }
  if (endpointDiscoveryUsed && releaseUser(&globals->endpointDiscoveryUsers)) {
    DISCSimpleEndpointDiscoveryPlugin_finalizeTypePlugins();
  }
  if (taken && QEXOsapiSemaphore_give(mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}
