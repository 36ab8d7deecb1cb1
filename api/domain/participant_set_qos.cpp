// Changing an existing participant's QoS. The participant keeps no single copy of its QoS: each of
// its parts holds what it was built with and decides what it can change. A change is first offered
// to every part as a question (would you take it?), and only when every rule passes is it applied,
// so that a refused change leaves the participant, and what it announced, as they were. One change
// of a participant runs at a time.
#include <cstring>
#include <mutex>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_concurrency.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_database.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_flow_controllers.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_service.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/group_settings_support.h"
#include "api/qos/participant_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_qos_change.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_xml_object.h"

const DDS_DomainParticipantQos DDS_PARTICIPANT_QOS_DEFAULT{};

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xB6;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage LOG_INCONSISTENT_QOS = {msg(0x00), "ERROR: Inconsistent QoS\n"};
const QEXLogMessage LOG_NOT_FOUND_s = {msg(0x01), "ERROR: %s not found\n"};
const QEXLogMessage LOG_PROFILE_NOT_FOUND_ss = {msg(0x02), "ERROR: Profile '%s::%s' not found\n"};
const QEXLogMessage LOG_GET_s = {msg(0x03), "!get %s\n"};

using LocalParticipantQos =
    DDS_LocalQos<DDS_DomainParticipantQos, DDS_DomainParticipantQos_initialize, DDS_DomainParticipantQos_finalize>;

// The token-bucket flow controllers' properties of qos (all of the prefix) into out.
DDS_ReturnCode_t getFlowControllerProperties(const DDS_DomainParticipantQos *qos, DDS_PropertyQosPolicy *out,
                                             const char *method) {
  const DDS_ReturnCode_t rc =
      DDS_PropertyQosPolicyHelper_get_properties(&qos->property, &out->value, DDS_FLOW_CONTROLLER_PROPERTY_PREFIX);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_GET_s, "flow controller properties from property qos");
  }
  return rc;
}

// Every rule that can refuse qos, in the order of the parts, without changing anything: OK, or the
// first refusal after the refusing part's message and this operation's step message.
DDS_ReturnCode_t checkEveryPart(DDS_DomainParticipant *self, const DDS_DomainParticipantQos *qos, REDAWorker *worker,
                                const char *method) {
  DDS_ReturnCode_t rc = DDS_DomainParticipantConcurrency_set_qos(&self->_concurrency, &qos->exclusive_area);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "exclusive_area");
    return rc;
  }
  rc = DDS_DomainParticipantDatabase_set_qos(&self->_database, &qos->database);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "database");
    return rc;
  }
  rc = DDS_DomainParticipantConfigurator_set_qos(&self->_configurator, qos, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "transport configuration QoS");
    return rc;
  }
  rc = DDS_DomainParticipantPresentation_check_qosI(&self->_presentation, qos, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "participant QoS");
    return rc;
  }
  rc = DDS_DomainParticipantService_set_qos(&self->_service, qos, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "publish/subscribe service QoS");
    return rc;
  }
  const DDS_Long participantId = qos->wire_protocol.participant_id;
  if (participantId >= 0 && participantId != self->_participantId.load(std::memory_order_acquire)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "immutable policy: discovery QoS (participant_index)");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  rc = DDS_DomainParticipantDiscovery_set_qosI(&self->_discovery, qos, &self->_presentation._cachedDiscovery, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "discovery QoS");
    return rc;
  }
  if (qos->resource_limits.max_partitions != self->_maxPartitions) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "immutable policy: resource_limits QoS (max_partitions)");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  // The flow controllers come last when applied; their fixed settings are checked here with the rest.
  DDS_PropertyQosPolicy flowControllerProperties;
  rc = getFlowControllerProperties(qos, &flowControllerProperties, method);
  if (rc == DDS_RETCODE_OK) {
    rc = DDS_DomainParticipant_check_flow_controllersI(self, &flowControllerProperties);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "setup flow controllers");
    }
  }
  return rc;
}

// The changes of an accepted qos: the presentation participant's property (announced again on an
// enabled participant) and the glue's cache, then the flow controllers. Only failures to apply
// (resources, announcement) remain possible here.
DDS_ReturnCode_t applyEveryPart(DDS_DomainParticipant *self, const DDS_DomainParticipantQos *qos, REDAWorker *worker,
                                const char *method) {
  DDS_ReturnCode_t rc = DDS_DomainParticipantPresentation_set_qos(&self->_presentation, self, qos, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "participant QoS");
    return rc;
  }
  DDS_PropertyQosPolicy flowControllerProperties;
  rc = getFlowControllerProperties(qos, &flowControllerProperties, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  rc = DDS_DomainParticipant_setup_flow_controllers(self, &flowControllerProperties);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "setup flow controllers");
  }
  return rc;
}

// The participant QoS the profile object gives, copied into out while the factory lock is held:
// the documents own what they hold and may be unloaded as soon as the lock is given back.
DDS_ReturnCode_t copyProfileQos(DDS_DomainParticipantFactory *factory, const char *library_name,
                                const char *profile_name, DDS_DomainParticipantQos *out, const char *method) {
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(factory, library_name, profile_name);
  if (object == nullptr) {
    DDSLog_error(SUB, method, &LOG_PROFILE_NOT_FOUND_ss, library_name, profile_name);
    return DDS_RETCODE_ERROR;
  }
  const char *tag = DDS_XMLObject_get_tag_name(object);
  const DDS_DomainParticipantQos *found = nullptr;
  if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    found = DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(reinterpret_cast<DDS_XMLQosProfile *>(object),
                                                                &isDefault);
  } else if (tag != nullptr && std::strcmp(tag, "participant_qos") == 0) {
    found = DDS_XMLParticipantQos_get_dds_qos(reinterpret_cast<DDS_XMLQos *>(object));
  } else {
    return DDS_DomainParticipantQos_get_defaultI(out);
  }
  if (found == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "unexpected error");
    return DDS_RETCODE_ERROR;
  }
  return DDS_DomainParticipantQos_copy(out, found);
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_set_qos(DDS_DomainParticipant *self, const DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipant_set_qos";
  DDS_GroupActivityScope scope(self != nullptr ? &self->_entity : nullptr, &DDS_ACTIVITY_SET_QOS);
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);

  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(self->_entity._factory);
  DDS_FactoryParticipantListener_BeforeFunction before = nullptr;
  DDS_FactoryParticipantListener_AfterFunction after = nullptr;
  void *hookData = nullptr;
  if (hooks != nullptr) {
    before = hooks->on_before_participant_qos_set.load(std::memory_order_acquire);
    after = hooks->on_after_participant_qos_set.load(std::memory_order_acquire);
    hookData = hooks->listener_data.load(std::memory_order_acquire);
  }
  void *cookie = nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  LocalParticipantQos hookQos;
  LocalParticipantQos actualQos;
  const DDS_DomainParticipantQos *inUse = qos;
  if (qos == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "qos");
    result = DDS_RETCODE_BAD_PARAMETER;
  } else if (before != nullptr) {
    // The hook may change its copy, which is then the QoS in use (the marker's copy is an
    // ordinary QoS).
    result = DDS_DomainParticipantQos_copy(&hookQos.qos, qos);
    if (result == DDS_RETCODE_OK) {
      cookie = before(self, &hookQos.qos, nullptr, &result, hookData);
    } else {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "qos");
    }
    inUse = &hookQos.qos;
  }
  if (result == DDS_RETCODE_OK && inUse == &DDS_PARTICIPANT_QOS_DEFAULT) {
    result = DDS_DomainParticipantFactory_get_default_participant_qos(self->_entity._factory, &actualQos.qos);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "default participant QoS");
    }
    inUse = &actualQos.qos;
  }
  if (result == DDS_RETCODE_OK && !DDS_DomainParticipantQos_is_consistentI(inUse, self)) {
    DDSLog_error(SUB, METHOD, &LOG_INCONSISTENT_QOS);
    result = DDS_RETCODE_INCONSISTENT_POLICY;
  }
  if (result == DDS_RETCODE_OK && inUse != &actualQos.qos) {
    result = DDS_DomainParticipantQos_copy(&actualQos.qos, inUse);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "qos");
    }
  }
  if (result == DDS_RETCODE_OK) {
    REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
    if (worker == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
      result = DDS_RETCODE_ERROR;
    } else {
      // Checked and applied under one lock: a change checked against values another change is
      // replacing could otherwise be half applied.
      std::lock_guard<std::mutex> guard(self->_setQosMutex);
      result = checkEveryPart(self, &actualQos.qos, worker, METHOD);
      if (result == DDS_RETCODE_OK) {
        result = applyEveryPart(self, &actualQos.qos, worker, METHOD);
      }
    }
  }
  if (after != nullptr) {
    after(self, result, cookie, hookData);
  }
  if (result == DDS_RETCODE_OK && self->_monitoringListenerInstalled.load(std::memory_order_acquire) != 0 &&
      self->_monitoringListener.callbacks[1] != nullptr) {
    self->_monitoringListener.callbacks[1](self, self->_monitoringListener.listener_data);
  }
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipant_set_qos_with_profile(DDS_DomainParticipant *self, const char *library_name,
                                                            const char *profile_name) {
  static const char *const METHOD = "DDS_DomainParticipant_set_qos_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipantFactory *factory = self->_entity._factory;
  if (DDS_DomainParticipantFactory_lockI(factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  // The default names are replaced only under the factory lock, so they are read under it too.
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (profile_name == nullptr) {
    profile_name = DDS_DomainParticipant_get_default_profile(self);
    library_name = DDS_DomainParticipant_get_default_profile_library(self);
    if (profile_name == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_NOT_FOUND_s, "profile");
      result = DDS_RETCODE_ERROR;
    }
  }
  if (result == DDS_RETCODE_OK && library_name == nullptr) {
    library_name = DDS_DomainParticipant_get_default_library(self);
    if (library_name == nullptr) {
      DDSLog_error(SUB, METHOD, &LOG_NOT_FOUND_s, "library");
      result = DDS_RETCODE_ERROR;
    }
  }
  LocalParticipantQos chosen;
  if (result == DDS_RETCODE_OK) {
    result = copyProfileQos(factory, library_name, profile_name, &chosen.qos, METHOD);
  }
  const DDS_ReturnCode_t unlocked = DDS_DomainParticipantFactory_unlockI(factory);
  if (unlocked != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unblock factory");
    return result != DDS_RETCODE_OK ? DDS_RETCODE_ERROR : unlocked;
  }
  if (result != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  result = DDS_DomainParticipant_set_qos(self, &chosen.qos);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "qos");
  }
  return result;
}
