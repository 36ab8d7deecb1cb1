// The monitoring library support: loading a monitoring plug-in once per factory and library name
// (the factory registry's value), attaching and detaching participants, the 25 callbacks of the
// monitoring listener, the walks over a participant's entities and the four pair hooks of the
// publish/subscribe service's status listener.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_monitoring_library.h"
#include "api/domain/participant_plugin_loader.h"
#include "api/domain/participant_service.h"
#include "api/domain/topic.h"
#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_subscriber_settings.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xE5;
// Builds a message id from the module, this file's group and an index: msg(0x02) is
// QEXLog_makeId(QEXLog_MODULE_DDS, 0xE5, 2). Each message needs its own index to keep its id
// distinct.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
// The messages ending in _s take one string for their %s, so LOG_ATTACH_FAILURE_s with
// "participant" prints "Failed to attach participant"; the other two are logged without an
// argument.
const QEXLogMessage LOG_ATTACH_FAILURE_s = {msg(0x00), "Failed to attach %s\n"};
const QEXLogMessage LOG_DETACH_FAILURE_s = {msg(0x01), "Failed to detach %s\n"};
const QEXLogMessage LOG_NOT_ATTACHED = {msg(0x02), "Library is not attached\n"};
const QEXLogMessage LOG_RELEASE_FAILURE = {msg(0x03), "Failed to release record\n"};

// The entry under which the create function is found: "qex.monitor.library",
// "qex.monitor.create_function" and "qex.monitor.create_function_ptr".
constexpr const char *ENTRY = "qex.monitor";

// Reports a broken precondition by its expression text and then runs the common failure hook. It
// does not leave the caller, which must return by itself.
void precondition(const char *method, const char *expression) {
  DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, expression);
  QEXLog_onPreconditionFailed();
}

// True as soon as the record's value has a monitoring class, which is already so before
// attach_libraryI has run and still so after detach_libraryI. It therefore says that the class may
// be dereferenced, not that monitoring->handle is set.
bool attached(const DDS_DomainParticipantMonitoring *monitoring) {
  return monitoring != nullptr && monitoring->value != nullptr && monitoring->value->monitoringClass != nullptr;
}

// Adapts a listener callback to notify_library. The listener data is the monitoring record that
// create_listener stored, and extra is null because these events carry nothing beyond the entity.
void notify(void *listener_data, void *entity, int32_t code) {
  DDS_DomainParticipantMonitoringListener_notify_library(static_cast<DDS_DomainParticipantMonitoring *>(listener_data),
                                                         entity, code, nullptr);
}

// The plug-in receives kind and event as one sum, so the kinds must lie far enough apart that no
// two pairs in use add up to the same number.
constexpr int32_t code(int32_t kind, int32_t event) { return kind + event; }

// The QoS of a publisher or subscriber into qos (kept as it was when the read fails, after the
// log); true when its entity factory policy enables what the group creates.
bool groupAutoenables(DDS_Publisher *publisher, DDS_PublisherQos *qos, const char *method) {
  // A failed read answers false, so the enable callback then reports the publisher alone. The walk
  // over a whole participant decides differently: there the last QoS that was read stays in force.
  if (DDS_Publisher_get_qos(publisher, qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "publisher qos");
    return false;
  }
  return qos->entity_factory.autoenable_created_entities != DDS_BOOLEAN_FALSE;
}

bool groupAutoenables(DDS_Subscriber *subscriber, DDS_SubscriberQos *qos, const char *method) {
  // Same rule as for publishers: without a readable QoS the subscriber's readers are not reported.
  if (DDS_Subscriber_get_qos(subscriber, qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "subscriber qos");
    return false;
  }
  return qos->entity_factory.autoenable_created_entities != DDS_BOOLEAN_FALSE;
}

// The pair hooks' common steps: the worker marked with the participant, the installed monitoring
// record, the local entity found through the factory, then the notify.
void notifyPair(const char *method, DDS_DomainParticipant *ddsParticipant, const MIGRtpsGuid *localGuid, int32_t eventCode,
                void *extra, REDAWorker *worker, const char *entityName) {
  // Done before the record is looked up, so the worker is set on the participant even when there
  // turns out to be nothing to notify.
  DDS_DomainParticipant_set_workerI(ddsParticipant, worker);
  DDS_DomainParticipantMonitoring *monitoring = DDS_DomainParticipant_get_monitoringI(ddsParticipant);
  // A participant without a monitoring record is not an error here, so nothing is logged.
  if (monitoring == nullptr) {
    return;
  }
  // The factory finds entities by builtin topic key, so the local GUID is converted first. Only
  // the local side is looked up; the other side of the pair travels in extra.
  DDS_BuiltinTopicKey_t key{};
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&key, localGuid);
  DDS_Entity *entity =
      DDS_DomainParticipantFactory_lookup_entity(DDS_DomainParticipant_get_participant_factoryI(ddsParticipant), &key);
  // An entity the factory does not find, whatever the reason, costs the event: it is logged under
  // entityName and not delivered.
  if (entity == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, entityName);
    return;
  }
  DDS_DomainParticipantMonitoringListener_notify_library(monitoring, entity, eventCode, extra);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Load and unload

void *DDS_DomainParticipantMonitoring_initializeBrevanta(const char *library_name, void *create_param) {
  // Creates the registry's value for one library name. Once the structure is allocated, each
  // failure leaves the block below with ok still false and is undone by finalizeBrevanta, which
  // can take a half-filled value because the structure is zeroed first.
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_initializeBrevanta";
  auto *parameter = static_cast<DDS_DomainParticipantMonitoringCreateParameter *>(create_param);
  DDS_DomainParticipantMonitoringValue *value = nullptr;
  if (QEXOsapiHeap_allocateStructure(&value, "struct DDS_DomainParticipantMonitoringValue") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "value structure");
    return nullptr;
  }
  *value = DDS_DomainParticipantMonitoringValue{};
  bool ok = false;
  do {
    // The order of the tests matters: the name must be known to be non-null before strlen reads
    // it, and the allocation comes last so that it runs only when the inputs are usable.
    if (library_name == nullptr || parameter == nullptr || parameter->properties == nullptr ||
        QEXOsapiHeap_allocateString(&value->libraryName, std::strlen(library_name)) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "value structure");
      break;
    }
    // Copies the terminator too. For a name of 3 characters the allocation is asked for 3 and 4
    // bytes are copied, so this relies on the string allocator adding room for the terminator.
    std::memcpy(value->libraryName, library_name, std::strlen(library_name) + 1);
    // The named function in the library first, else an address set in code, which must lie in
    // loaded code.
    const DDS_PluginLoaderLog log = {SUB,
                                     METHOD,
                                     &DDS_LOG_GET_FAILURE_s,
                                     "create function",
                                     &DDS_LOG_GET_FAILURE_s,
                                     "load Brevanta",
                                     &DDS_LOG_GET_FAILURE_s,
                                     "load Brevanta",
                                     &DDS_LOG_GET_FAILURE_s,
                                     "create function ptr",
                                     &DDS_LOG_GET_FAILURE_s,
                                     "create function"};
    char text[64];
    // The loader stores the library handle straight into the value, so the value owns it from here
    // on and finalizeBrevanta closes it even when a later step fails.
    void *function = DDS_PluginLoader_findCreateFunction(parameter->properties, ENTRY, text, sizeof(text), &log,
                                                         &value->library, true);
    // No message of its own: the texts for the loader's failures were handed over in log.
    if (function == nullptr) {
      break;
    }
    // The cast checks nothing. The function found must really have the signature of
    // DDS_MonitoringClass_CreateFunction, or the call below is undefined behavior.
    auto create = reinterpret_cast<DDS_MonitoringClass_CreateFunction>(function);
    DDS_ProductVersion_t version{};
    DDS_ProductVersion_t_get_current(&version);
    int32_t status = 1;
    value->monitoringClass = create(&status, parameter->factory, version);
    // Both results count. A class returned together with a bad status is still a failure, but it
    // is already stored in the value, so the cleanup deletes it through its own delete_ function.
    if (value->monitoringClass == nullptr || status != DDS_MONITORING_STATUS_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "monitoring class");
      break;
    }
    ok = true;
  } while (false);
  if (!ok) {
    // Frees whatever was filled in so far; the name argument is ignored there, since the value has
    // its own copy.
    DDS_DomainParticipantMonitoring_finalizeBrevanta(library_name, value, nullptr);
    return nullptr;
  }
  return value;
}

// Undoes initializeBrevanta, both for the registry and for a creation that failed halfway. The
// class goes first and the library is closed after it, because the code of delete_ may lie inside
// that library; the structure goes last because it holds the other pointers.
void DDS_DomainParticipantMonitoring_finalizeBrevanta(const char *, void *value, void *) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_finalizeBrevanta";
  auto *monitoringValue = static_cast<DDS_DomainParticipantMonitoringValue *>(value);
  // Only a null value is treated as a caller's mistake. Null fields inside the value are expected
  // after a partial creation and are skipped one by one.
  if (monitoringValue == nullptr) {
    precondition(METHOD, "monitoringValue == (0)");
    return;
  }
  // The plug-in frees its own class; one that supplies no delete_ function is simply dropped.
  if (monitoringValue->monitoringClass != nullptr && monitoringValue->monitoringClass->delete_ != nullptr) {
    monitoringValue->monitoringClass->delete_(monitoringValue->monitoringClass);
  }
  monitoringValue->monitoringClass = nullptr;
  if (monitoringValue->libraryName != nullptr) {
    QEXOsapiHeap_freeString(monitoringValue->libraryName);
  }
  // Null when the create function came from an address set in code, in which case there is nothing
  // to close.
  if (monitoringValue->library != nullptr) {
    QEXOsapiLibrary_close(monitoringValue->library);
  }
  QEXOsapiHeap_freeStructure(monitoringValue);
}

// ---------------------------------------------------------------------------------------------
// Attach, detach, release

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_attach_libraryI(DDS_DomainParticipantMonitoring *monitoring,
                                                                 DDS_DomainParticipant *participant) {
  // Carries the name of the entry point that forwards here, so the log shows the function the
  // participant called. The detach and release functions do the same.
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_enableI";
  // A record without a usable class counts as success, in keeping with the entry point's answer
  // for a participant without monitoring.
  if (!attached(monitoring)) {
    return DDS_RETCODE_OK;
  }
  DDS_MonitoringClass *monitoringClass = monitoring->value->monitoringClass;
  int32_t status = 1;
  // The handle is what the plug-in gets back with each notification and at detach. Without an
  // attach function it is null and status keeps its starting value of 1.
  monitoring->handle =
      monitoringClass->attach != nullptr ? monitoringClass->attach(&status, monitoringClass, participant) : nullptr;
  if (status != DDS_MONITORING_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ATTACH_FAILURE_s, "participant");
    return DDS_RETCODE_ERROR;
  }
  // Created only after the attach succeeded, because the callbacks pass monitoring->handle on to
  // the plug-in and would otherwise run before it was set.
  DDS_MonitoringListener *listener = DDS_DomainParticipantMonitoring_create_listener(monitoring);
  if (listener == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "monitoring listener");
    return DDS_RETCODE_ERROR;
  }
  // The result is kept in rc so that the listener structure, which belongs to this function, is
  // freed on success and on failure alike.
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_set_monitoring_listener(participant, listener);
  QEXOsapiHeap_freeStructure(listener);
  // The handle stays in the record on this path, so a later detach can still give it back to the
  // plug-in.
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "monitoring listener");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantMonitoring_detach_libraryI(DDS_DomainParticipantMonitoring *monitoring,
                                                                 DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_shutdownI";
  if (!attached(monitoring)) {
    return DDS_RETCODE_OK;
  }
  // A step that fails is reported and the next one still runs: the participant is being taken
  // down either way, and the plug-in must not be left with a participant it can still call.
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // The listener goes before the handle: once it is unset, the participant's callbacks no longer
  // report through a handle that the plug-in is about to give up.
  const DDS_ReturnCode_t unset = DDS_DomainParticipant_unset_monitoring_listener(participant);
  if (unset != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_DETACH_FAILURE_s, "unset monitoring listener");
    result = unset;
  }
  DDS_MonitoringClass *monitoringClass = monitoring->value->monitoringClass;
  // A plug-in without a detach function counts as status 0.
  const int32_t status = monitoringClass->detach != nullptr ? monitoringClass->detach(monitoring->handle) : 0;
  // Cleared whatever the status, so the old handle is not handed to the plug-in again. The value
  // stays in place, which the release needs to find the registry's record.
  monitoring->handle = nullptr;
  if (status != DDS_MONITORING_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &LOG_DETACH_FAILURE_s, "participant");
    // Replaces an earlier result. If only the unset failed, the caller sees that function's code;
    // if both failed, it sees ERROR, and the log has a message for each.
    result = DDS_RETCODE_ERROR;
  }
  return result;
}

void DDS_DomainParticipantMonitoring_release_libraryI(DDS_DomainParticipantMonitoring *monitoring) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_finalizeI";
  if (!attached(monitoring)) {
    return;
  }
  // The factory was stored at initialization; its registry must be the one that made the record,
  // or the name is looked up in the wrong place.
  DDS_Registry *registry = DDS_DomainParticipantFactory_get_registry(monitoring->factory);
  // The name is the value's own: copy it, since the last release frees the value.
  DDS_DomainParticipantMonitoringValue *value = monitoring->value;
  // From here on the entry points find no library and return at once, whether or not the release
  // below succeeds. A second finalize therefore does nothing.
  monitoring->value = nullptr;
  // Results other than 1 are reported but not retried, and the caller is not told, as the function
  // returns nothing.
  if (registry == nullptr || DDS_Registry_releaseRecord(registry, value->libraryName) != 1) {
    DDSLog_error(SUB, METHOD, &LOG_RELEASE_FAILURE);
  }
}

// ---------------------------------------------------------------------------------------------
// The listener

void DDS_DomainParticipantMonitoringListener_notify_library(DDS_DomainParticipantMonitoring *monitoring, void *entity,
                                                            int32_t event_code, void *extra) {
  // The single point through which listener callbacks, entity walks and pair hooks reach the
  // plug-in. Failures are logged and the event is dropped; no caller learns of it.
  static const char *const METHOD = "DDS_DomainParticipantMonitoringListener_notify_library";
  DDSLog_checkParameter(SUB, METHOD, monitoring == nullptr, "self", return);
  DDSLog_checkParameter(SUB, METHOD, entity == nullptr, "entity", return);
  // Unlike the entry points, which pass over a missing library in silence, this logs an error,
  // because whoever gets this far has an event to deliver.
  if (!attached(monitoring)) {
    DDSLog_error(SUB, METHOD, &LOG_NOT_ATTACHED);
    return;
  }
  DDS_MonitoringClass *monitoringClass = monitoring->value->monitoringClass;
  // The notify function is optional. Its argument order differs from this function's: the event
  // code comes before the entity.
  if (monitoringClass->notify != nullptr) {
    monitoringClass->notify(monitoring->handle, event_code, entity, extra);
  }
}

// Defines one listener callback that does nothing but report. NAME is pasted onto the common
// prefix, so topic_create_after becomes
// DDS_DomainParticipantMonitoringListener_topic_create_after, which sends the topic kind plus the
// created event.
#define KORVANE_MONITORING_CALLBACK(NAME, KIND, EVENT)                              \
  extern "C" void DDS_DomainParticipantMonitoringListener_##NAME(void *entity, void *listener_data) { \
    notify(listener_data, entity, code((KIND), (EVENT)));                          \
  }

// These 23 callbacks only forward. The two for an enabled publisher or subscriber are written out
// below because they also report endpoints. The order here is free; the table in create_listener
// assigns the slots.
KORVANE_MONITORING_CALLBACK(participant_enable_after, DDS_MONITORING_KIND_PARTICIPANT, DDS_MONITORING_EVENT_ENABLED)
KORVANE_MONITORING_CALLBACK(participant_set_qos_after, DDS_MONITORING_KIND_PARTICIPANT, DDS_MONITORING_EVENT_QOS_SET)
KORVANE_MONITORING_CALLBACK(participant_delete_contained_entities_before, DDS_MONITORING_KIND_PARTICIPANT,
                            DDS_MONITORING_EVENT_DELETING_CONTAINED)
KORVANE_MONITORING_CALLBACK(topic_create_after, DDS_MONITORING_KIND_TOPIC, DDS_MONITORING_EVENT_CREATED)
KORVANE_MONITORING_CALLBACK(topic_enable_after, DDS_MONITORING_KIND_TOPIC, DDS_MONITORING_EVENT_ENABLED)
KORVANE_MONITORING_CALLBACK(topic_set_qos_after, DDS_MONITORING_KIND_TOPIC, DDS_MONITORING_EVENT_QOS_SET)
KORVANE_MONITORING_CALLBACK(topic_delete_before, DDS_MONITORING_KIND_TOPIC, DDS_MONITORING_EVENT_DELETING)
KORVANE_MONITORING_CALLBACK(publisher_create_after, DDS_MONITORING_KIND_PUBLISHER, DDS_MONITORING_EVENT_CREATED)
KORVANE_MONITORING_CALLBACK(publisher_set_qos_after, DDS_MONITORING_KIND_PUBLISHER, DDS_MONITORING_EVENT_QOS_SET)
KORVANE_MONITORING_CALLBACK(publisher_delete_before, DDS_MONITORING_KIND_PUBLISHER, DDS_MONITORING_EVENT_DELETING)
KORVANE_MONITORING_CALLBACK(publisher_delete_contained_entities_before, DDS_MONITORING_KIND_PUBLISHER,
                            DDS_MONITORING_EVENT_DELETING_CONTAINED)
KORVANE_MONITORING_CALLBACK(subscriber_create_after, DDS_MONITORING_KIND_SUBSCRIBER, DDS_MONITORING_EVENT_CREATED)
KORVANE_MONITORING_CALLBACK(subscriber_set_qos_after, DDS_MONITORING_KIND_SUBSCRIBER, DDS_MONITORING_EVENT_QOS_SET)
KORVANE_MONITORING_CALLBACK(subscriber_delete_before, DDS_MONITORING_KIND_SUBSCRIBER, DDS_MONITORING_EVENT_DELETING)
KORVANE_MONITORING_CALLBACK(subscriber_delete_contained_entities_before, DDS_MONITORING_KIND_SUBSCRIBER,
                            DDS_MONITORING_EVENT_DELETING_CONTAINED)
KORVANE_MONITORING_CALLBACK(datawriter_create_after, DDS_MONITORING_KIND_DATAWRITER, DDS_MONITORING_EVENT_CREATED)
KORVANE_MONITORING_CALLBACK(datawriter_enable_after, DDS_MONITORING_KIND_DATAWRITER, DDS_MONITORING_EVENT_ENABLED)
KORVANE_MONITORING_CALLBACK(datawriter_set_qos_after, DDS_MONITORING_KIND_DATAWRITER, DDS_MONITORING_EVENT_QOS_SET)
KORVANE_MONITORING_CALLBACK(datawriter_delete_before, DDS_MONITORING_KIND_DATAWRITER, DDS_MONITORING_EVENT_DELETING)
KORVANE_MONITORING_CALLBACK(datareader_create_after, DDS_MONITORING_KIND_DATAREADER, DDS_MONITORING_EVENT_CREATED)
KORVANE_MONITORING_CALLBACK(datareader_enable_after, DDS_MONITORING_KIND_DATAREADER, DDS_MONITORING_EVENT_ENABLED)
KORVANE_MONITORING_CALLBACK(datareader_set_qos_after, DDS_MONITORING_KIND_DATAREADER, DDS_MONITORING_EVENT_QOS_SET)
KORVANE_MONITORING_CALLBACK(datareader_delete_before, DDS_MONITORING_KIND_DATAREADER, DDS_MONITORING_EVENT_DELETING)

#undef KORVANE_MONITORING_CALLBACK

// Slots 8 and 13: the enabled group, then, when it enables what it creates, its endpoints.
extern "C" void DDS_DomainParticipantMonitoringListener_publisher_enable_after(void *entity, void *listener_data) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoringListener_publisher_enable_after";
  auto *monitoring = static_cast<DDS_DomainParticipantMonitoring *>(listener_data);
  // The publisher is reported before its writers, so the plug-in knows the container when the
  // contents arrive.
  notify(listener_data, entity,
         code(DDS_MONITORING_KIND_PUBLISHER, DDS_MONITORING_EVENT_ENABLED));
  auto *publisher = static_cast<DDS_Publisher *>(entity);
  // Nothing is logged here, as notify_library has already reported the null entity. Returning
  // before the QoS is initialized also means there is nothing to finalize.
  if (publisher == nullptr) return;
  DDS_PublisherQos qos;
  DDS_PublisherQos_initialize(&qos);
  // With autoenable off, enabling the publisher does not enable its writers; each then reports
  // through its own enable callback.
  if (groupAutoenables(publisher, &qos, METHOD)) {
    DDS_DomainParticipantMonitoring_publisherNotifyEnableContainedEntities(monitoring, publisher);
  }
  // Reached whether or not the read succeeded, so what the QoS holds is released on both paths.
  DDS_PublisherQos_finalize(&qos);
}

extern "C" void DDS_DomainParticipantMonitoringListener_subscriber_enable_after(void *entity, void *listener_data) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoringListener_subscriber_enable_after";
  auto *monitoring = static_cast<DDS_DomainParticipantMonitoring *>(listener_data);
  // Follows the publisher's callback step by step: the subscriber first, then its readers if the
  // QoS could be read and autoenables them.
  notify(listener_data, entity, code(DDS_MONITORING_KIND_SUBSCRIBER, DDS_MONITORING_EVENT_ENABLED));
  auto *subscriber = static_cast<DDS_Subscriber *>(entity);
  if (subscriber == nullptr) return;
  DDS_SubscriberQos qos;
  DDS_SubscriberQos_initialize(&qos);
  if (groupAutoenables(subscriber, &qos, METHOD)) {
    DDS_DomainParticipantMonitoring_subscriberNotifyEnableContainedEntities(monitoring, subscriber);
  }
  DDS_SubscriberQos_finalize(&qos);
}

DDS_MonitoringListener *DDS_DomainParticipantMonitoring_create_listener(DDS_DomainParticipantMonitoring *monitoring) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_create_listener";
  DDS_MonitoringListener *listener = nullptr;
  if (QEXOsapiHeap_allocateStructure(&listener, "struct DDS_MonitoringListener") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "monitoring listener");
    return nullptr;
  }
  // The position in this table is the slot in the listener, so the order is a contract:
  // publisher_enable_after is at index 8 and subscriber_enable_after at 13. The callbacks share
  // one type, so the compiler would not notice two that were swapped.
  static const DDS_MonitoringListener_Callback SLOTS[25] = {
      DDS_DomainParticipantMonitoringListener_participant_enable_after,
      DDS_DomainParticipantMonitoringListener_participant_set_qos_after,
      DDS_DomainParticipantMonitoringListener_participant_delete_contained_entities_before,
      DDS_DomainParticipantMonitoringListener_topic_create_after,
      DDS_DomainParticipantMonitoringListener_topic_enable_after,
      DDS_DomainParticipantMonitoringListener_topic_set_qos_after,
      DDS_DomainParticipantMonitoringListener_topic_delete_before,
      DDS_DomainParticipantMonitoringListener_publisher_create_after,
      DDS_DomainParticipantMonitoringListener_publisher_enable_after,
      DDS_DomainParticipantMonitoringListener_publisher_set_qos_after,
      DDS_DomainParticipantMonitoringListener_publisher_delete_before,
      DDS_DomainParticipantMonitoringListener_publisher_delete_contained_entities_before,
      DDS_DomainParticipantMonitoringListener_subscriber_create_after,
      DDS_DomainParticipantMonitoringListener_subscriber_enable_after,
      DDS_DomainParticipantMonitoringListener_subscriber_set_qos_after,
      DDS_DomainParticipantMonitoringListener_subscriber_delete_before,
      DDS_DomainParticipantMonitoringListener_subscriber_delete_contained_entities_before,
      DDS_DomainParticipantMonitoringListener_datawriter_create_after,
      DDS_DomainParticipantMonitoringListener_datawriter_enable_after,
      DDS_DomainParticipantMonitoringListener_datawriter_set_qos_after,
      DDS_DomainParticipantMonitoringListener_datawriter_delete_before,
      DDS_DomainParticipantMonitoringListener_datareader_create_after,
      DDS_DomainParticipantMonitoringListener_datareader_enable_after,
      DDS_DomainParticipantMonitoringListener_datareader_set_qos_after,
      DDS_DomainParticipantMonitoringListener_datareader_delete_before,
  };
  for (int i = 0; i < 25; ++i) listener->callbacks[i] = SLOTS[i];
  // The listener borrows the record. The record must stay at this address while the listener is
  // installed, since each callback casts this pointer back.
  listener->listener_data = monitoring;
  return listener;
}

// ---------------------------------------------------------------------------------------------
// Walks

void DDS_DomainParticipantMonitoring_notify_contained_entitiesI(DDS_DomainParticipantMonitoring *monitoring,
                                                                DDS_DomainParticipant *participant,
                                                                DDS_Boolean enabled) {
  // The walk serves two entry points and logs under the name of the one that matches enabled.
  const char *const METHOD = enabled ? "DDS_DomainParticipantMonitoring_participantNotifyEnableContainedEntities"
                                     : "DDS_DomainParticipantMonitoring_participantNotifyDeleteContainedEntities";
  if (monitoring == nullptr || monitoring->value == nullptr || participant == nullptr) {
    return;
  }
  DDS_PublisherSeq publishers;
  DDS_SubscriberSeq subscribers;
  DDS_TopicSeq topics;
  // A list that could not be read is logged and the walk goes on, so one failure does not keep the
  // other kinds of entity from being reported. The same holds for the subscribers and topics.
  if (DDS_DomainParticipant_get_publishers(participant, &publishers) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "publisher sequence");
  }
  if (DDS_DomainParticipant_get_subscribers(participant, &subscribers) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "subscriber sequence");
  }
  if (DDS_DomainParticipant_get_topics(participant, &topics) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "topic sequence");
  }
  const DDS_Long publisherCount = DDS_PublisherSeq_get_length(&publishers);
  const DDS_Long subscriberCount = DDS_SubscriberSeq_get_length(&subscribers);
  const DDS_Long topicCount = DDS_TopicSeq_get_length(&topics);
  // Enabling goes from the general to the particular: topics, then each publisher followed by its
  // writers, then each subscriber followed by its readers. A plug-in thus hears of the topics
  // before the endpoints that use them.
  if (enabled) {
    for (DDS_Long i = 0; i < topicCount; ++i) {
      DDS_Topic *topic = DDS_TopicSeq_get(&topics, i);
      // Topics are reported by their embedded _entity. The parameter is a void pointer, so passing
      // the topic itself would compile without a warning.
      DDS_DomainParticipantMonitoringListener_notify_library(
          monitoring, &topic->_entity, code(DDS_MONITORING_KIND_TOPIC, DDS_MONITORING_EVENT_ENABLED), nullptr);
    }
    // One copy of each group QoS for the walk; a read that fails leaves the previous one (at
    // first the default, which enables what it creates) to decide.
    DDS_PublisherQos publisherQos;
    DDS_PublisherQos_initialize(&publisherQos);
    // Held apart from the QoS so that it changes only after a successful read. If the first
    // publisher reads as not autoenabling and the read of the second fails, the second one's
    // writers are not reported either.
    bool publisherAutoenable = publisherQos.entity_factory.autoenable_created_entities != DDS_BOOLEAN_FALSE;
    for (DDS_Long i = 0; i < publisherCount; ++i) {
      DDS_Publisher *publisher = DDS_PublisherSeq_get(&publishers, i);
      DDS_DomainParticipantMonitoringListener_notify_library(
          monitoring, publisher, code(DDS_MONITORING_KIND_PUBLISHER, DDS_MONITORING_EVENT_ENABLED), nullptr);
      // A failed read does not stop the walk: the publisher itself has already been reported, and
      // only the choice about its writers falls back to the earlier answer.
      if (DDS_Publisher_get_qos(publisher, &publisherQos) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "publisher qos");
      } else {
        publisherAutoenable = publisherQos.entity_factory.autoenable_created_entities != DDS_BOOLEAN_FALSE;
      }
      if (publisherAutoenable) DDS_DomainParticipantMonitoring_publisherNotifyEnableContainedEntities(monitoring, publisher);
    }
    // One QoS structure is reused for all the publishers, so it is finalized once, after the loop
    // and not inside it.
    DDS_PublisherQos_finalize(&publisherQos);
    DDS_SubscriberQos subscriberQos;
    DDS_SubscriberQos_initialize(&subscriberQos);
    // Starts again from the subscriber default; what the last publisher decided does not carry
    // over.
    bool subscriberAutoenable = subscriberQos.entity_factory.autoenable_created_entities != DDS_BOOLEAN_FALSE;
    for (DDS_Long i = 0; i < subscriberCount; ++i) {
      DDS_Subscriber *subscriber = DDS_SubscriberSeq_get(&subscribers, i);
      DDS_DomainParticipantMonitoringListener_notify_library(
          monitoring, subscriber, code(DDS_MONITORING_KIND_SUBSCRIBER, DDS_MONITORING_EVENT_ENABLED), nullptr);
      if (DDS_Subscriber_get_qos(subscriber, &subscriberQos) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "subscriber qos");
      } else {
        subscriberAutoenable = subscriberQos.entity_factory.autoenable_created_entities != DDS_BOOLEAN_FALSE;
      }
      // Uses this subscriber's own setting if it could be read, else the one left by an earlier
      // subscriber or the default.
      if (subscriberAutoenable) {
        DDS_DomainParticipantMonitoring_subscriberNotifyEnableContainedEntities(monitoring, subscriber);
      }
    }
    DDS_SubscriberQos_finalize(&subscriberQos);
  } else {
    // Deletion runs the other way round: the contents are reported before their container, and
    // topics come last because writers and readers refer to them. No QoS is read, since autoenable
    // has no bearing on what gets deleted.
    for (DDS_Long i = 0; i < publisherCount; ++i) {
      DDS_Publisher *publisher = DDS_PublisherSeq_get(&publishers, i);
      DDS_DomainParticipantMonitoring_publisherNotifyDeleteContainedEntities(monitoring, publisher);
      DDS_DomainParticipantMonitoringListener_notify_library(
          monitoring, publisher, code(DDS_MONITORING_KIND_PUBLISHER, DDS_MONITORING_EVENT_DELETING), nullptr);
    }
    // Readers first, then their subscriber, for the same reason as with the publishers.
    for (DDS_Long i = 0; i < subscriberCount; ++i) {
      DDS_Subscriber *subscriber = DDS_SubscriberSeq_get(&subscribers, i);
      DDS_DomainParticipantMonitoring_subscriberNotifyDeleteContainedEntities(monitoring, subscriber);
      DDS_DomainParticipantMonitoringListener_notify_library(
          monitoring, subscriber, code(DDS_MONITORING_KIND_SUBSCRIBER, DDS_MONITORING_EVENT_DELETING), nullptr);
    }
    for (DDS_Long i = 0; i < topicCount; ++i) {
      DDS_Topic *topic = DDS_TopicSeq_get(&topics, i);
      DDS_DomainParticipantMonitoringListener_notify_library(
          monitoring, &topic->_entity, code(DDS_MONITORING_KIND_TOPIC, DDS_MONITORING_EVENT_DELETING), nullptr);
    }
  }
  // Both branches meet here, and nothing between fetching the lists and this point returns early,
  // so the sequences are finalized on every path that fetched them.
  DDS_PublisherSeq_finalize(&publishers);
  DDS_SubscriberSeq_finalize(&subscribers);
  DDS_TopicSeq_finalize(&topics);
}

void DDS_DomainParticipantMonitoring_notify_group_entitiesI(DDS_DomainParticipantMonitoring *monitoring,
                                                            DDS_Publisher *publisher, DDS_Subscriber *subscriber,
                                                            DDS_Boolean enabled) {
  // Tests for a value but not for its class; a value without a class would be caught, with a log
  // for each endpoint, in notify_library.
  if (monitoring == nullptr || monitoring->value == nullptr) {
    return;
  }
  // One event serves either kind of endpoint; adding it to the writer or reader kind below gives
  // the final code.
  const int32_t event = enabled ? DDS_MONITORING_EVENT_ENABLED : DDS_MONITORING_EVENT_DELETING;
  // The two halves are independent. The entry points pass exactly one group, and with both null
  // nothing would be reported.
  if (publisher != nullptr) {
    const char *const METHOD = enabled ? "DDS_DomainParticipantMonitoring_publisherNotifyEnableContainedEntities"
                                       : "DDS_DomainParticipantMonitoring_publisherNotifyDeleteContainedEntities";
    DDS_DataWriterSeq writers;
    // A failed read is logged, and the loop then covers whatever the sequence holds.
    if (DDS_Publisher_get_all_datawriters(publisher, &writers) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "DataWriter sequence");
    }
    // The length is asked for again on each turn, unlike in the participant walk, which takes its
    // counts once before the loops.
    for (DDS_Long i = 0; i < DDS_DataWriterSeq_get_length(&writers); ++i) {
      DDS_DomainParticipantMonitoringListener_notify_library(monitoring, DDS_DataWriterSeq_get(&writers, i),
                                                             code(DDS_MONITORING_KIND_DATAWRITER, event), nullptr);
    }
    DDS_DataWriterSeq_finalize(&writers);
  }
  if (subscriber != nullptr) {
    const char *const METHOD = enabled ? "DDS_DomainParticipantMonitoring_subscriberNotifyEnableContainedEntities"
                                       : "DDS_DomainParticipantMonitoring_subscriberNotifyDeleteContainedEntities";
    DDS_DataReaderSeq readers;
    // Handled as for the writers: log, then walk what is there.
    if (DDS_Subscriber_get_all_datareaders(subscriber, &readers) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "dataReader sequence");
    }
    for (DDS_Long i = 0; i < DDS_DataReaderSeq_get_length(&readers); ++i) {
      DDS_DomainParticipantMonitoringListener_notify_library(monitoring, DDS_DataReaderSeq_get(&readers, i),
                                                             code(DDS_MONITORING_KIND_DATAREADER, event), nullptr);
    }
    DDS_DataReaderSeq_finalize(&readers);
  }
}

// ---------------------------------------------------------------------------------------------
// Pair hooks

void DDS_DomainParticipantMonitoring_onNewMatchingPair(void *listener_data, const MIGRtpsGuid *localEntityGuid,
                                                        const MIGRtpsGuid *remoteEntityGuid, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_onNewMatchingPair";
  // The listener data of the four pair hooks is the participant, not the monitoring record as in
  // the listener callbacks above. Mixing the two up would compile, as both arrive as void
  // pointers.
  auto *ddsParticipant = static_cast<DDS_DomainParticipant *>(listener_data);
  // All four pointers are required: the participant and the local GUID to find the entity, the
  // remote GUID as the event's content, and the worker to be set on the participant.
  if (ddsParticipant == nullptr || localEntityGuid == nullptr || remoteEntityGuid == nullptr || worker == nullptr) {
    precondition(METHOD, "ddsParticipant == (0) || localEntityGuid == (0) || remoteEntityGuid == (0) || worker == (0)");
    return;
  }
  // The remote GUID travels as extra. The cast only removes const to fit the void pointer; the
  // data still belongs to the caller, so the plug-in should treat it as read-only.
  notifyPair(METHOD, ddsParticipant, localEntityGuid,
             code(DDS_MONITORING_KIND_MATCHING_PAIR, DDS_MONITORING_EVENT_PAIR_NEW),
             const_cast<MIGRtpsGuid *>(remoteEntityGuid), worker, "entity");
}

void DDS_DomainParticipantMonitoring_onDeletedMatchingPair(void *listener_data, const MIGRtpsGuid *localEntityGuid,
                                                            const MIGRtpsGuid *remoteEntityGuid, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_onDeletedMatchingPair";
  auto *ddsParticipant = static_cast<DDS_DomainParticipant *>(listener_data);
  if (ddsParticipant == nullptr || localEntityGuid == nullptr || remoteEntityGuid == nullptr || worker == nullptr) {
    precondition(METHOD, "ddsParticipant == (0) || localEntityGuid == (0) || remoteEntityGuid == (0) || worker == (0)");
    return;
  }
  // Differs from the hook for a new pair only in the event. The local entity must still be known
  // to the factory at this moment, otherwise the removal is logged and not delivered.
  notifyPair(METHOD, ddsParticipant, localEntityGuid,
             code(DDS_MONITORING_KIND_MATCHING_PAIR, DDS_MONITORING_EVENT_PAIR_REMOVED),
             const_cast<MIGRtpsGuid *>(remoteEntityGuid), worker, "entity");
}

void DDS_DomainParticipantMonitoring_onNewWriterLocatorPair(void *listener_data, const MIGRtpsGuid *localWriterGuid,
                                                             const QEXNetioLocator *locator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_onNewWriterLocatorPair";
  auto *ddsParticipant = static_cast<DDS_DomainParticipant *>(listener_data);
  if (ddsParticipant == nullptr || localWriterGuid == nullptr || locator == nullptr || worker == nullptr) {
    precondition(METHOD, "ddsParticipant == (0) || localWriterGuid == (0) || locator == (0) || worker == (0)");
    return;
  }
  // Here extra is a locator and not a GUID. The receiver has to tell the type from the event code:
  // a remote GUID for the matching pair kind, a locator for the writer locator kind.
  notifyPair(METHOD, ddsParticipant, localWriterGuid,
             code(DDS_MONITORING_KIND_WRITER_LOCATOR_PAIR, DDS_MONITORING_EVENT_PAIR_NEW),
             const_cast<QEXNetioLocator *>(locator), worker, "writer entity");
}

void DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair(void *listener_data, const MIGRtpsGuid *localWriterGuid,
                                                                 const QEXNetioLocator *locator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair";
  auto *ddsParticipant = static_cast<DDS_DomainParticipant *>(listener_data);
  // Checked before notifyPair is called, because that function uses the participant, the GUID and
  // the worker without testing them.
  if (ddsParticipant == nullptr || localWriterGuid == nullptr || locator == nullptr || worker == nullptr) {
    precondition(METHOD, "ddsParticipant == (0) || localWriterGuid == (0) || locator == (0) || worker == (0)");
    return;
  }
  // The text "writer entity" appears only in the log message for a failed lookup, where it sets
  // the locator hooks apart from the matching hooks, which say "entity".
  notifyPair(METHOD, ddsParticipant, localWriterGuid,
             code(DDS_MONITORING_KIND_WRITER_LOCATOR_PAIR, DDS_MONITORING_EVENT_PAIR_REMOVED),
             const_cast<QEXNetioLocator *>(locator), worker, "writer entity");
}
