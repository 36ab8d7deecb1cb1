// The operations a user discovery plug-in is given: registration with a participant that is not
// enabled yet, and the support operations through which it reports remote participants and
// endpoints and manages its cookies. Each checks its arguments, finds the calling thread's worker
// through the factory the registration put on the handle, converts the data and calls the
// discovery plug-in manager's service.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/domain/discovery_plugin_forwarders.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "discovery/manager/endpoint_plugin_services.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/participant_removal_services.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/remote_participants.h"
#include "korvane/dds_discovery_plugin.h"
#include "korvane/dds_time.h"

static_assert(sizeof(ZOVA_Discovery_CookieHandle_t) == sizeof(DISCCookieHandle) &&
                  offsetof(ZOVA_Discovery_CookieHandle_t, _cookie) == offsetof(DISCCookieHandle, cookieWR),
              "the public cookie handle is the manager's");
static_assert(sizeof(ZOVA_Discovery_CookieValue_t) == sizeof(QEXEventGeneratorListenerStorage),
              "a cookie value is 32 bytes");

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DISCOVERY;

bool refused(const char *method, bool isNull, const char *text) {
  if (!isNull) return false;
  QEXLog_onPreconditionFailed();
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, text);
  return true;
}

DISCCookieHandle *core(ZOVA_Discovery_CookieHandle_t *handle) { return reinterpret_cast<DISCCookieHandle *>(handle); }
const DISCCookieHandle *core(const ZOVA_Discovery_CookieHandle_t *handle) {
  return reinterpret_cast<const DISCCookieHandle *>(handle);
}

// The origin of a report as the manager takes it; null when none was given.
const DISCDiscoveredBy *discoveredBy(const ZOVA_Discovery_SourceInfo *source, DISCDiscoveredBy *out) {
  if (source == nullptr) return nullptr;
  *out = DISCDiscoveredBy{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(&source->key, &out->writerGuid);
  DDS_Time_to_ntp_time(&source->timestamp, &out->sourceTimestamp);
  return out;
}

MIGRtpsGuid guidOf(const DDS_BuiltinTopicKey_t *key) {
  MIGRtpsGuid guid{};
  DDS_BuiltinTopicKey_to_mig_rtps_guidI(key, &guid);
  return guid;
}

// The calling thread's worker through the factory on the handle; null after the log.
REDAWorker *workerOf(const char *method, void *factoryData) {
  auto *factory = static_cast<DDS_DomainParticipantFactory *>(factoryData);
  if (factory == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "factory");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  if (worker == nullptr) DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
  return worker;
}

REDAWorker *workerOf(const char *method, DISCParticipantDiscoveryPlugin *plugin) {
  return workerOf(method, DISCParticipantDiscoveryPlugin_getUserData(plugin));
}
REDAWorker *workerOf(const char *method, DISCEndpointDiscoveryPlugin *plugin) {
  return workerOf(method, DISCEndpointDiscoveryPlugin_getUserData(plugin));
}

DDS_ReturnCode_t result(int ok) { return ok ? DDS_RETCODE_OK : DDS_RETCODE_ERROR; }

// The listener storage of a user record: its address in the first bytes, nothing else.
QEXEventGeneratorListenerStorage storageOf(void *record) {
  QEXEventGeneratorListenerStorage storage{};
  std::memcpy(&storage, &record, sizeof record);
  return storage;
}

// One remote reader or writer: the temporary discovery record, the conversion, the service.
template <typename Record, typename Data>
DDS_ReturnCode_t assertEndpoint(const char *method, DISCEndpointDiscoveryPlugin *plugin, const Data *data,
                                const ZOVA_Discovery_SourceInfo *source, const ZOVA_Discovery_CookieHandle_t *cookie,
                                int (*initialize)(Record *, int), void (*finalize)(Record *, int),
                                bool (*convert)(const Data *, Record *), void (*release)(Record *),
                                int (*service)(DISCEndpointDiscoveryPlugin *, int *, const Record *,
                                               const DISCDiscoveredBy *, const DISCCookieHandle *, REDAWorker *)) {
  Record record{};
  if (!initialize(&record, 1)) return DDS_RETCODE_ERROR;
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  if (convert(data, &record)) {
    DISCDiscoveredBy by{};
    const DISCDiscoveredBy *origin = discoveredBy(source, &by);
    if (REDAWorker *worker = workerOf(method, plugin)) {
      int failReason = 0;
      rc = result(service(plugin, &failReason, &record, origin, core(cookie), worker));
    }
  }
  release(&record);
  finalize(&record, 1);
  return rc;
}

bool convertSubscription(const DDS_SubscriptionBuiltinTopicData *in, DISCBuiltinTopicSubscriptionData *out) {
  return DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(in, out);
}
bool convertPublication(const DDS_PublicationBuiltinTopicData *in, DISCBuiltinTopicPublicationData *out) {
  return DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(in, out) != DDS_BOOLEAN_FALSE;
}

// A remote endpoint by key, or all of the cookie's, through the service.
// service(plugin, &failReason, guid or cookie, origin, worker): either plug-in kind's operation.
template <typename Plugin, typename Service>
DDS_ReturnCode_t byKey(const char *method, Plugin *plugin, const DDS_BuiltinTopicKey_t *key,
                       const ZOVA_Discovery_SourceInfo *source, Service service) {
  const MIGRtpsGuid guid = guidOf(key);
  DISCDiscoveredBy by{};
  const DISCDiscoveredBy *origin = discoveredBy(source, &by);
  REDAWorker *worker = workerOf(method, plugin);
  if (worker == nullptr) return DDS_RETCODE_ERROR;
  int failReason = 0;
  return result(service(plugin, &failReason, &guid, origin, worker));
}

template <typename Plugin, typename Service>
DDS_ReturnCode_t byCookie(const char *method, Plugin *plugin, const ZOVA_Discovery_CookieHandle_t *cookie,
                          const ZOVA_Discovery_SourceInfo *source, Service service) {
  DISCDiscoveredBy by{};
  const DISCDiscoveredBy *origin = discoveredBy(source, &by);
  REDAWorker *worker = workerOf(method, plugin);
  if (worker == nullptr) return DDS_RETCODE_ERROR;
  int failReason = 0;
  return result(service(plugin, &failReason, core(cookie), origin, worker));
}

// The cookie operations of both plug-in kinds: the arguments checked, the value copied, the
// service's operation called on the calling thread's worker.
template <typename Plugin, typename Service>
DDS_ReturnCode_t assertCookie(const char *method, Plugin *plugin, ZOVA_Discovery_CookieHandle_t *cookie_handle,
                              const ZOVA_Discovery_CookieValue_t *cookie_value, Service service) {
  if (refused(method, plugin == nullptr, "plugin_handle must be non-NULL") ||
      refused(method, cookie_handle == nullptr, "cookie_handle must be non-NULL") ||
      refused(method, cookie_value == nullptr, "cookie_value must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const ZOVA_Discovery_CookieValue_t value = *cookie_value;
  REDAWorker *worker = workerOf(method, plugin);
  if (worker == nullptr) return DDS_RETCODE_ERROR;
  int failReason = 0;
  return result(service(plugin, &failReason, core(cookie_handle), &value, worker));
}

template <typename Plugin, typename Service>
DDS_ReturnCode_t removeCookie(const char *method, Plugin *plugin, ZOVA_Discovery_CookieHandle_t *cookie_handle,
                              Service service) {
  if (refused(method, plugin == nullptr, "plugin must be non-NULL") ||
      refused(method, cookie_handle == nullptr, "cookie_handle must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorker *worker = workerOf(method, plugin);
  if (worker == nullptr) return DDS_RETCODE_ERROR;
  int failReason = 0;
  return result(service(plugin, &failReason, core(cookie_handle), worker));
}

template <typename Plugin, typename Service>
DDS_ReturnCode_t removeCookieByValue(const char *method, Plugin *plugin,
                                     const ZOVA_Discovery_CookieValue_t *cookie_value, Service service) {
  if (refused(method, plugin == nullptr, "plugin_handle must be non-NULL") ||
      refused(method, cookie_value == nullptr, "cookie_value must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const ZOVA_Discovery_CookieValue_t value = *cookie_value;
  REDAWorker *worker = workerOf(method, plugin);
  if (worker == nullptr) return DDS_RETCODE_ERROR;
  int failReason = 0;
  return result(service(plugin, &failReason, &value, worker));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration

DDS_ReturnCode_t ZOVA_Discovery_Support_register_participant_plugin(DDS_DomainParticipant *disabled_participant,
                                                                   ZOVA_Discovery_ParticipantPlugin *discovery_plugin) {
  static const char *const METHOD = "ZOVA_Discovery_Support_register_participant_plugin";
  if (refused(METHOD, disabled_participant == nullptr, "disabled_participant must be non-NULL") ||
      refused(METHOD, discovery_plugin == nullptr, "discovery_plugin must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(disabled_participant);
  DISCPluginManager *manager = DDS_DomainParticipant_get_discovery_plugin_managerI(disabled_participant);
  const QEXEventGeneratorListenerStorage storage = storageOf(discovery_plugin);
  DISCParticipantDiscoveryPlugin *handle =
      manager == nullptr || worker == nullptr
          ? nullptr
          : DISCPluginManager_registerParticipantDiscoveryPlugin(manager, &ZOVA_Discovery_ParticipantPluginForwarder,
                                                                 &storage, worker);
  if (handle == nullptr) return DDS_RETCODE_ERROR;
  DISCParticipantDiscoveryPlugin_setUserData(handle, DDS_DomainParticipant_get_participant_factoryI(disabled_participant));
  if (discovery_plugin->after_plugin_registered != nullptr) discovery_plugin->after_plugin_registered(discovery_plugin, handle);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t ZOVA_Discovery_Support_register_endpoint_plugin(DDS_DomainParticipant *disabled_participant,
                                                                ZOVA_Discovery_EndpointPlugin *discovery_plugin) {
  static const char *const METHOD = "ZOVA_Discovery_Support_register_endpoint_plugin";
  if (refused(METHOD, disabled_participant == nullptr, "disabled_participant must be non-NULL") ||
      refused(METHOD, discovery_plugin == nullptr, "discovery_plugin must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(disabled_participant);
  const DDS_Long serviceId = DDS_DomainParticipant_get_service_idI(disabled_participant);
  DISCPluginManager *manager = DDS_DomainParticipant_get_discovery_plugin_managerI(disabled_participant);
  const QEXEventGeneratorListenerStorage storage = storageOf(discovery_plugin);
  DISCEndpointDiscoveryPlugin *handle =
      manager == nullptr || worker == nullptr
          ? nullptr
          : DISCPluginManager_registerEndpointDiscoveryPlugin(manager, serviceId,
                                                              &ZOVA_Discovery_EndpointPluginForwarder, &storage, worker);
  if (handle == nullptr) return DDS_RETCODE_ERROR;
  DISCEndpointDiscoveryPlugin_setUserData(handle, DDS_DomainParticipant_get_participant_factoryI(disabled_participant));
  if (discovery_plugin->after_plugin_registered != nullptr) discovery_plugin->after_plugin_registered(discovery_plugin, handle);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Participant plug-ins

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_assert_cookie(DISCParticipantDiscoveryPlugin *plugin_handle,
                                                                     ZOVA_Discovery_CookieHandle_t *cookie_handle,
                                                                     const ZOVA_Discovery_CookieValue_t *cookie_value) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_assert_cookie";
  return assertCookie(METHOD, plugin_handle, cookie_handle, cookie_value, DISCParticipantDiscoveryPlugin_assertCookie);
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_cookie(DISCParticipantDiscoveryPlugin *plugin,
                                                                     ZOVA_Discovery_CookieHandle_t *cookie_handle) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_remove_cookie";
  return removeCookie(METHOD, plugin, cookie_handle, DISCParticipantDiscoveryPlugin_removeCookie);
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_cookie_by_value(
    DISCParticipantDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieValue_t *cookie_value) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_remove_cookie_by_value";
  return removeCookieByValue(METHOD, plugin_handle, cookie_value, DISCParticipantDiscoveryPlugin_removeCookieByValue);
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_assert_remote_participant(
    DISCParticipantDiscoveryPlugin *plugin_handle, const DDS_ParticipantBuiltinTopicData *remote_participant_data,
    const ZOVA_Discovery_SourceInfo *source_info, const ZOVA_Discovery_CookieHandle_t *cookie_handle) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_assert_remote_participant";
  if (refused(METHOD, plugin_handle == nullptr, "plugin_handle must be non-NULL") ||
      refused(METHOD, remote_participant_data == nullptr, "remote_participant_data must be non-NULL")) {
    return DDS_RETCODE_ERROR;
  }
  DISCBuiltinTopicParticipantData record{};
  if (!DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(&record, 1)) return DDS_RETCODE_ERROR;
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  if (REDAWorker *worker = workerOf(METHOD, plugin_handle)) {
    if (DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(remote_participant_data, &record) != DDS_BOOLEAN_FALSE) {
      DISCDiscoveredBy by{};
      const DISCDiscoveredBy *origin = discoveredBy(source_info, &by);
      int failReason = 0;
      int ignored = 0;
      rc = result(DISCParticipantDiscoveryPlugin_assertRemoteParticipant(plugin_handle, &failReason, &ignored, &record,
                                                                         origin, core(cookie_handle), nullptr, worker));
    }
  }
  DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(&record);
  DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(&record, 1);
  return rc;
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participant(
    DISCParticipantDiscoveryPlugin *plugin_handle, DISCParticipantDiscoveryPlugin *discovered_by,
    const DDS_BuiltinTopicKey_t *remote_participant_key, const ZOVA_Discovery_SourceInfo *source_info) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participant";
  if (refused(METHOD, plugin_handle == nullptr, "plugin_handle must be non-NULL") ||
      refused(METHOD, discovered_by == nullptr, "discovered_by must be non-NULL") ||
      refused(METHOD, remote_participant_key == nullptr, "remote_participant_key must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return byKey(METHOD, plugin_handle, remote_participant_key, source_info,
               [](DISCParticipantDiscoveryPlugin *p, int *fail, const MIGRtpsGuid *guid, const DISCDiscoveredBy *by,
                  REDAWorker *worker) { return DISCParticipantDiscoveryPlugin_removeRemoteParticipant(p, fail, guid, by, nullptr, worker); });
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participants_by_cookie(
    DISCParticipantDiscoveryPlugin *discovered_by, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_remove_remote_participants_by_cookie";
  if (refused(METHOD, discovered_by == nullptr, "discovered_by must be non-NULL") ||
      refused(METHOD, cookie_handle == nullptr, "cookie_handle must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return byCookie(METHOD, discovered_by, cookie_handle, source_info,
                  [](DISCParticipantDiscoveryPlugin *p, int *fail, const DISCCookieHandle *cookie,
                     const DISCDiscoveredBy *by, REDAWorker *worker) {
                    return DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie(p, fail, cookie, by, nullptr, worker);
                  });
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participant(
    DISCParticipantDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *remote_participant_key,
    const ZOVA_Discovery_SourceInfo *source_info) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participant";
  if (refused(METHOD, plugin_handle == nullptr, "plugin_handle must be non-NULL") ||
      refused(METHOD, remote_participant_key == nullptr, "remote_participant_key must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return byKey(METHOD, plugin_handle, remote_participant_key, source_info,
               [](DISCParticipantDiscoveryPlugin *p, int *fail, const MIGRtpsGuid *guid, const DISCDiscoveredBy *by,
                  REDAWorker *worker) { return DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant(p, fail, guid, by, nullptr, worker); });
}

DDS_ReturnCode_t ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participants_by_cookie(
    DISCParticipantDiscoveryPlugin *discovered_by, const ZOVA_Discovery_CookieHandle_t *cookie_handle,
    const ZOVA_Discovery_SourceInfo *source_info) {
  static const char *const METHOD = "ZOVA_Discovery_ParticipantPluginSupport_unregister_remote_participants_by_cookie";
  if (refused(METHOD, discovered_by == nullptr, "discovered_by must be non-NULL") ||
      refused(METHOD, cookie_handle == nullptr, "cookie_handle must be non-NULL")) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return byCookie(METHOD, discovered_by, cookie_handle, source_info,
                  [](DISCParticipantDiscoveryPlugin *p, int *fail, const DISCCookieHandle *cookie,
                     const DISCDiscoveredBy *by, REDAWorker *worker) {
                    return DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantsByCookie(p, fail, cookie, by, nullptr, worker);
                  });
}

// ---------------------------------------------------------------------------------------------
// Endpoint plug-ins

DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_assert_cookie(DISCEndpointDiscoveryPlugin *plugin_handle,
                                                                  ZOVA_Discovery_CookieHandle_t *cookie_handle,
                                                                  const ZOVA_Discovery_CookieValue_t *cookie_value) {
  static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_assert_cookie";
  return assertCookie(METHOD, plugin_handle, cookie_handle, cookie_value, DISCEndpointDiscoveryPlugin_assertCookie);
}

DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_cookie(DISCEndpointDiscoveryPlugin *plugin,
                                                                  ZOVA_Discovery_CookieHandle_t *cookie_handle) {
  static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_remove_cookie";
  return removeCookie(METHOD, plugin, cookie_handle, DISCEndpointDiscoveryPlugin_removeCookie);
}

DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_remove_cookie_by_value(
    DISCEndpointDiscoveryPlugin *plugin_handle, const ZOVA_Discovery_CookieValue_t *cookie_value) {
  static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_remove_cookie_by_value";
  return removeCookieByValue(METHOD, plugin_handle, cookie_value, DISCEndpointDiscoveryPlugin_removeCookieByValue);
}

DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_assert_remote_datareader(
    DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_SubscriptionBuiltinTopicData *remote_datareader_data,
    const ZOVA_Discovery_SourceInfo *source_info, const ZOVA_Discovery_CookieHandle_t *cookie_handle) {
  static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_assert_remote_datareader";
  if (refused(METHOD, plugin_handle == nullptr, "plugin_handle must be non-NULL") ||
      refused(METHOD, remote_datareader_data == nullptr, "remote_datareader_data must be non-NULL")) {
    return DDS_RETCODE_ERROR;
  }
  return assertEndpoint<DISCBuiltinTopicSubscriptionData, DDS_SubscriptionBuiltinTopicData>(
      METHOD, plugin_handle, remote_datareader_data, source_info, cookie_handle,
      DISCBuiltinTopicSubscriptionDataPluginSupport_initializeDataEx,
      DISCBuiltinTopicSubscriptionDataPluginSupport_finalizeDataEx, convertSubscription,
      DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool_finalize, DISCEndpointDiscoveryPlugin_assertRemoteReader);
}

DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(
    DISCEndpointDiscoveryPlugin *discovered_by, const DDS_PublicationBuiltinTopicData *remote_datawriter,
    const ZOVA_Discovery_SourceInfo *source_info, const ZOVA_Discovery_CookieHandle_t *cookie_handle) {
  static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter";
  if (refused(METHOD, discovered_by == nullptr, "discovered_by must be non-NULL") ||
      refused(METHOD, remote_datawriter == nullptr, "remote_datawriter must be non-NULL")) {
    return DDS_RETCODE_ERROR;
  }
  return assertEndpoint<DISCBuiltinTopicPublicationData, DDS_PublicationBuiltinTopicData>(
      METHOD, discovered_by, remote_datawriter, source_info, cookie_handle,
      DISCBuiltinTopicPublicationDataPluginSupport_initializeDataEx,
      DISCBuiltinTopicPublicationDataPluginSupport_finalizeDataEx, convertPublication,
      DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize, DISCEndpointDiscoveryPlugin_assertRemoteWriter);
}

#define KORVANE_ENDPOINT_BY_KEY(NAME, KEY, SERVICE)                                                             \
  DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_##NAME(                                                 \
      DISCEndpointDiscoveryPlugin *plugin_handle, const DDS_BuiltinTopicKey_t *KEY,                             \
      const ZOVA_Discovery_SourceInfo *source_info) {                                                           \
    static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_" #NAME;                            \
    if (refused(METHOD, plugin_handle == nullptr, "plugin_handle must be non-NULL") ||                          \
        refused(METHOD, KEY == nullptr, #KEY " must be non-NULL")) {                                            \
      return DDS_RETCODE_BAD_PARAMETER;                                                                         \
    }                                                                                                           \
    return byKey(METHOD, plugin_handle, KEY, source_info, SERVICE);                                             \
  }

#define KORVANE_ENDPOINT_BY_COOKIE(NAME, SERVICE)                                                               \
  DDS_ReturnCode_t ZOVA_Discovery_EndpointPluginSupport_##NAME(DISCEndpointDiscoveryPlugin *plugin_handle,      \
                                                               const ZOVA_Discovery_CookieHandle_t *cookie_handle, \
                                                               const ZOVA_Discovery_SourceInfo *source_info) {  \
    static const char *const METHOD = "ZOVA_Discovery_EndpointPluginSupport_" #NAME;                            \
    if (refused(METHOD, plugin_handle == nullptr, "plugin_handle must be non-NULL") ||                          \
        refused(METHOD, cookie_handle == nullptr, "cookie_handle must be non-NULL")) {                          \
      return DDS_RETCODE_BAD_PARAMETER;                                                                         \
    }                                                                                                           \
    return byCookie(METHOD, plugin_handle, cookie_handle, source_info, SERVICE);                                \
  }

KORVANE_ENDPOINT_BY_KEY(remove_remote_datareader, remote_datareader_key, DISCEndpointDiscoveryPlugin_removeRemoteReader)
KORVANE_ENDPOINT_BY_KEY(remove_remote_datawriter, remote_datawriter_key, DISCEndpointDiscoveryPlugin_removeRemoteWriter)
KORVANE_ENDPOINT_BY_KEY(unregister_remote_datareader, remote_datareader_key,
                        DISCEndpointDiscoveryPlugin_unregisterRemoteReader)
KORVANE_ENDPOINT_BY_KEY(unregister_remote_datawriter, remote_datawriter_key,
                        DISCEndpointDiscoveryPlugin_unregisterRemoteWriter)
KORVANE_ENDPOINT_BY_COOKIE(remove_remote_datareaders_by_cookie, DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie)
KORVANE_ENDPOINT_BY_COOKIE(remove_remote_datawriters_by_cookie, DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie)
KORVANE_ENDPOINT_BY_COOKIE(unregister_remote_datareaders_by_cookie,
                           DISCEndpointDiscoveryPlugin_unregisterRemoteReadersByCookie)
KORVANE_ENDPOINT_BY_COOKIE(unregister_remote_datawriters_by_cookie,
                           DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie)

#undef KORVANE_ENDPOINT_BY_KEY
#undef KORVANE_ENDPOINT_BY_COOKIE
