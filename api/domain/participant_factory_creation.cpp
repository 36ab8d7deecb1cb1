// The factory's side of a participant's life: the checks and hooks around its creation, the
// built-in topics, types and filters every participant receives, its place in the factory's list,
// its deletion, and the two reads over the list.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_creation.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/participant_enable.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_globals.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_topics.h"
#include "api/domain/participant_types.h"
#include "api/filter/participant_content_filters.h"
#include "api/qos/participant_qos.h"
#include "containers/logger.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_property_qos_policy.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t GROUP = 0x91;

const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, GROUP, 0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_LOADING_PROFILES = {QEXLog_makeId(M, GROUP, 0x01), "ERROR: loading profiles\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, GROUP, 0x02), "!get %s\n"};
const QEXLogMessage LOG_CREATED_dd = {QEXLog_makeId(M, GROUP, 0x03), "created participant: domain=%d, index=%d\n"};
const QEXLogMessage LOG_DELETED_dd = {QEXLog_makeId(M, GROUP, 0x04), "deleted participant: domain=%d, index=%d\n"};
const QEXLogMessage LOG_ENABLE_s = {QEXLog_makeId(M, GROUP, 0x07), "!enable %s\n"};
const QEXLogMessage LOG_DELETE_s = {QEXLog_makeId(M, GROUP, 0x08), "!delete %s\n"};
const QEXLogMessage LOG_AUTO_ENABLE = {QEXLog_makeId(M, GROUP, 0x09), "ERROR: Failed to auto-enable entity\n"};

const char *const kInternalPluginContext = "com.qex.serv.internal_plugin_context";
const char *const kAutoRegisterProperty = "dds.builtin_type.auto_register";

// The largest of the four port offsets.
DDS_Long largestPortOffset(const DDS_RtpsWellKnownPorts_t &ports) {
  DDS_Long largest = ports.builtin_multicast_port_offset;
  for (DDS_Long offset : {ports.builtin_unicast_port_offset, ports.user_multicast_port_offset,
                          ports.user_unicast_port_offset}) {
    if (offset > largest) {
      largest = offset;
    }
  }
  return largest;
}

// The domain id must be 0 or more, leave room for the participant ids when the domain gain is the
// smaller one, and keep every port of index 0 of the domain within 16 bits.
bool isDomainIdValid(DDS_DomainId_t domainId, const DDS_RtpsWellKnownPorts_t &ports) {
  if (domainId < 0) {
    return false;
  }
  if (ports.domain_id_gain <= ports.participant_id_gain && domainId >= ports.participant_id_gain / ports.domain_id_gain) {
    return false;
  }
  const int64_t highestPort = static_cast<int64_t>(ports.port_base) +
                              static_cast<int64_t>(ports.domain_id_gain) * static_cast<int64_t>(domainId) +
                              static_cast<int64_t>(largestPortOffset(ports));
  return highestPort <= 65535;
}

// The built-in topics, types and filters of a new participant (steps after its construction).
bool addBuiltins(DDS_DomainParticipant *participant, const DDS_DomainParticipantQos *qos, DDS_Boolean registerTypes,
                 DDS_Boolean registerFilters, const char *method) {
  if (DDS_Builtin_register_typesI(participant, registerTypes) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "register builtin types");
    return false;
  }
  if (DDS_DomainParticipantQos_is_service_enabledI(qos)) {
    if (DDS_DomainParticipant_create_builtin_topic_disabledI(participant, nullptr, "DCPSParticipantStatelessMessage") ==
        nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "participant stateless message topic");
      return false;
    }
    if (DDS_DomainParticipant_create_builtin_topic_disabledI(participant, nullptr,
                                                             "DCPSParticipantVolatileMessageSecure") == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "participant volatile message secure topic");
      return false;
    }
  }
  if (registerTypes) {
    struct ServiceTopic {
      const char *name;
      const char *what;
    };
    static const ServiceTopic kServiceTopics[] = {
        {"PRESServiceRequest", "internal service request topic"},
        {"PRESServiceRequestSecure", "internal secure service request topic"},
        {"DDSServiceRequest", "service request topic"},
    };
    for (const ServiceTopic &topic : kServiceTopics) {
      if (DDS_DomainParticipant_create_builtin_topic_disabledI(participant, nullptr, topic.name) == nullptr) {
        DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, topic.what);
        return false;
      }
    }
    if (DDS_DomainParticipant_auto_register_builtin_data_typesI(participant, &qos->property) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "register predef types");
      return false;
    }
  }
  if (registerFilters) {
    if (DDS_DomainParticipant_register_sql_filterI(participant, qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "register sql filter");
      return false;
    }
    if (DDS_DomainParticipant_register_stringmatch_filterI(participant) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "register stringmatch filter");
      return false;
    }
    if (DDS_DomainParticipant_register_priority_filterI(participant) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "register priority filter");
      return false;
    }
  }
  return true;
}
}  // namespace

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_disabledI(
    DDS_DomainParticipantFactory *self, DDS_Boolean *needs_enabling, DDS_DomainId_t domain_id,
    const DDS_DomainParticipantQos *qos, const DDS_DomainParticipantListener *listener, DDS_StatusMask mask,
    QEXOsapiThreadFactory *thread_factory_1, QEXOsapiThreadFactory *thread_factory_2,
    QEXOsapiThreadFactory *thread_factory_3, QEXOsapiThreadFactory *thread_factory_4, DDS_Boolean register_types,
    DDS_Boolean register_filters) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_create_participant_disabledI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, !DDS_DomainParticipant_check_listener_maskI(listener, mask, DDS_BOOLEAN_TRUE),
                        "listener", return nullptr);
  if (DDS_DomainParticipantFactory_get_worker_factoryI(self, nullptr) == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "worker factory");
    return nullptr;
  }
  DDS_DomainParticipantGlobals *globals = DDS_DomainParticipantGlobals_get_instanceI();
  REDAWorker *worker = DDS_DomainParticipantGlobals_get_worker_per_threadI(globals);
  if (worker == nullptr) {
    return nullptr;
  }
  REDAWorker *context = ADVLOGContext_enter(worker, &DDS_ACTIVITY_CREATE_s, 1, "Participant");

  DDS_DomainParticipant *participant = nullptr;
  bool counted = false;
  bool kept = false;
  bool succeeded = false;
  DDS_DomainParticipantQos defaultQos;
  DDS_DomainParticipantQos hookQos;
  DDS_DomainParticipantQos_initialize(&defaultQos);
  DDS_DomainParticipantQos_initialize(&hookQos);
  DDS_DomainParticipantListener hookListener{};
  DDS_StatusMask hookMask = mask;
  DDS_ReturnCode_t hookResult = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  DDS_FactoryParticipantListener &hooks = self->_participantListener;
  // The caller's QoS is only read: the steps below work on a copy of it.
  DDS_DomainParticipantQos *inUse = &defaultQos;
  const DDS_DomainParticipantListener *listenerInUse = listener;
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  DDS_FactoryParticipantListener_BeforeParticipantCreatedFunction beforeCreated = nullptr;
  DDS_FactoryParticipantListener_AfterParticipantCreatedFunction afterCreated = nullptr;

  if (!DDS_DomainParticipantGlobals_is_operation_legalI(globals, nullptr, nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    goto done;
  }
  // From here to its end the creation counts as one of the factory's participants, so that the
  // factory cannot be deleted under it. It is counted under the factory's mutex, the one its
  // deletion checks the count under, and given back below unless a participant remains.
  if (!DDS_DomainParticipantFactory_lockLoggedI(self, METHOD)) {
    goto done;
  }
  self->_participantCount.fetch_add(1);
  counted = true;
  DDS_DomainParticipantFactory_unlockLoggedI(self, METHOD, "unlock factory");
  if (DDS_DomainParticipantFactory_load_profilesI(self, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOADING_PROFILES);
    goto done;
  }
  if (qos == &DDS_PARTICIPANT_QOS_USE_DEFAULT) {
    (void)DDS_DomainParticipantFactory_get_default_participant_qos(self, &defaultQos);
  } else if (DDS_DomainParticipantQos_copy(&defaultQos, qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy participant QoS");
    goto done;
  }
  if (!DDS_DomainParticipantQos_is_consistentI(inUse, nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_FACTORY_INCONSISTENT_QOS);
    goto done;
  }
  rc = DDS_PropertyQosPolicyHelper_remove_property(&inUse->property, kInternalPluginContext);
  if (rc != DDS_RETCODE_OK && rc != DDS_RETCODE_PRECONDITION_NOT_MET) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "remove internal property");
    goto done;
  }
  if (!isDomainIdValid(domain_id, inUse->wire_protocol.rtps_well_known_ports)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "domainId");
    goto done;
  }

  beforeCreated = hooks.on_before_participant_created.load();
  afterCreated = hooks.on_after_participant_created.load();
  if (beforeCreated != nullptr) {
    if (listener != nullptr) {
      hookListener = *listener;
    }
    (void)DDS_DomainParticipantQos_copy(&hookQos, inUse);
    beforeValue = beforeCreated(domain_id, &hookQos, &hookListener, &hookMask, &hookResult, hooks.listener_data);
    inUse = &hookQos;
    listenerInUse = &hookListener;
  }
  if (hookResult == DDS_RETCODE_OK) {
    participant = DDS_DomainParticipant_createI(self, domain_id, inUse, listenerInUse, hookMask, globals,
                                                DDS_DomainParticipantFactory_get_thread_listenerI(self),
                                                thread_factory_1, thread_factory_2, thread_factory_3,
                                                thread_factory_4);
  }
  if (afterCreated != nullptr) {
    afterCreated(participant, hookResult, beforeValue, hooks.listener_data);
  }
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant");
    goto done;
  }
  if (needs_enabling != nullptr) {
    if (!DDS_DomainParticipantFactory_lockLoggedI(self, METHOD)) {
      goto done;
    }
    *needs_enabling = self->_qos.entity_factory.autoenable_created_entities;
    DDS_DomainParticipantFactory_unlockLoggedI(self, METHOD, "unlock factory");
  }
  if (!addBuiltins(participant, inUse, register_types, register_filters, METHOD)) {
    goto done;
  }
  DDSLog_local(SUB, METHOD, &LOG_CREATED_dd, static_cast<int>(domain_id),
               static_cast<int>(inUse->wire_protocol.participant_id));

  if (!DDS_DomainParticipantFactory_lockLoggedI(self, METHOD)) {
    goto done;
  }
  {
    DDS_DomainParticipantListNode *node = DDS_DomainParticipant_get_participant_list_nodeI(participant);
    node->_participant = participant;
    node->_domainId = domain_id;
    REDAInlineList_addNodeToFrontEA(&self->_participantList, &node->_node);
  }
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unlock factory");
    goto done;
  }
  if (DDS_DomainParticipant_enable_monitoringI(participant) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "monitoring");
    goto done;
  }
  succeeded = true;

done:
  if (!succeeded && participant != nullptr) {
    // The half-built participant is taken down directly: the application's deletion hook must not
    // be able to keep it alive. Its destruction also unlists it; one that fails leaves it counted.
    DDS_Boolean gone = DDS_BOOLEAN_FALSE;
    if (DDS_DomainParticipant_destroyI(participant, self, &gone) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "participant");
      kept = !gone;
    }
    participant = nullptr;
  }
  if (counted && !succeeded && !kept) {
    self->_participantCount.fetch_sub(1);
  }
  if (context != nullptr) {
    ADVLOGContext_leave(context, &DDS_ACTIVITY_CREATE_s);
  }
  DDS_DomainParticipantQos_finalize(&hookQos);
  DDS_DomainParticipantQos_finalize(&defaultQos);
  return participant;
}

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant(DDS_DomainParticipantFactory *self,
                                                                       DDS_DomainId_t domain_id,
                                                                       const DDS_DomainParticipantQos *qos,
                                                                       const DDS_DomainParticipantListener *listener,
                                                                       DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_create_participant";
  DDS_Boolean needsEnabling = DDS_BOOLEAN_FALSE;
  DDS_DomainParticipant *participant = DDS_DomainParticipantFactory_create_participant_disabledI(
      self, &needsEnabling, domain_id, qos, listener, mask, nullptr, nullptr, nullptr, nullptr, DDS_BOOLEAN_TRUE,
      DDS_BOOLEAN_TRUE);
  if (participant == nullptr || !needsEnabling) {
    return participant;
  }
  REDAWorker *participantContext = DDS_DomainParticipant_enter_contextI(participant, nullptr);
  REDAWorker *context = ADVLOGContext_enter(participantContext, &DDS_ACTIVITY_CREATE_s, 1, "Participant");
  if (DDS_Entity_enable(&participant->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_AUTO_ENABLE);
    DDS_DomainParticipantFactory_delete_participant(self, participant);
    participant = nullptr;
  }
  if (context != nullptr) {
    ADVLOGContext_leave(context, &DDS_ACTIVITY_CREATE_s);
  }
  DDS_DomainParticipant_leave_contextI(participantContext);
  return participant;
}

DDS_DomainParticipant *DDS_DomainParticipantFactory_create_participant_disabled(
    DDS_DomainParticipantFactory *self, DDS_DomainId_t domain_id, const DDS_DomainParticipantQos *qos,
    const DDS_DomainParticipantListener *listener, DDS_StatusMask mask) {
  return DDS_DomainParticipantFactory_create_participant_disabledI(self, nullptr, domain_id, qos, listener, mask,
                                                                   nullptr, nullptr, nullptr, nullptr,
                                                                   DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_delete_participant(DDS_DomainParticipantFactory *self,
                                                                 DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_delete_participant";
  if (participant == nullptr) {
    return DDS_RETCODE_OK;
  }
  REDAWorker *participantContext = DDS_DomainParticipant_enter_contextI(participant, nullptr);
  REDAWorker *context = ADVLOGContext_enter(participantContext, &DDS_ACTIVITY_DELETE_s, 1, "Participant");
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  DDS_FactoryParticipantListener *hooks = self != nullptr ? &self->_participantListener : nullptr;
  const DDS_FactoryParticipantListener_BeforeParticipantDeletedFunction beforeDeleted =
      hooks != nullptr ? hooks->on_before_participant_deleted.load() : nullptr;
  const DDS_FactoryParticipantListener_AfterParticipantDeletedFunction afterDeleted =
      hooks != nullptr ? hooks->on_after_participant_deleted.load() : nullptr;
  if (beforeDeleted != nullptr) {
    beforeValue = beforeDeleted(participant, &result, hooks->listener_data);
  }
  if (result == DDS_RETCODE_OK) {
    result = DDS_DomainParticipantFactory_get_delete_participant_permissionI(self, participant);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "participant");
    } else {
      // Read before they are gone. The index in force, not the index operation: on a participant
      // never enabled that would choose and reserve one now.
      const int domainId = static_cast<int>(DDS_DomainParticipant_get_domain_id(participant));
      const int index = static_cast<int>(participant->_participantId.load());
      DDS_Boolean gone = DDS_BOOLEAN_FALSE;
      result = DDS_DomainParticipant_destroyI(participant, self, &gone);
      if (result == DDS_RETCODE_OK) {
        DDSLog_local(SUB, METHOD, &LOG_DELETED_dd, domainId, index);
      } else {
        DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "participant");
      }
      // A destruction that failed after the record went still took the participant away: it is
      // counted no more, and the error only tells that some of its parts were not finalized.
      if (gone) {
        self->_participantCount.fetch_sub(1);
      }
    }
  }
  if (afterDeleted != nullptr) {
    afterDeleted(participant, result, beforeValue, hooks->listener_data);
  }
  if (context != nullptr) {
    ADVLOGContext_leave(context, &DDS_ACTIVITY_DELETE_s);
  }
  DDS_DomainParticipant_leave_contextI(participantContext);
  return result;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_remove_participant_node(DDS_DomainParticipantFactory *self,
                                                                      DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_remove_participant_node";
  if (!DDS_DomainParticipantFactory_lockLoggedI(self, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&self->_participantList); node != nullptr;
       node = node->next) {
    auto *entry = reinterpret_cast<DDS_DomainParticipantListNode *>(node);
    if (entry->_participant == participant) {
      REDAInlineList_removeNodeEA(&self->_participantList, node);
      break;
    }
  }
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unlock factory");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participant_count(DDS_DomainParticipantFactory *self,
                                                                    DDS_Long *count) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_participant_count";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, count == nullptr, "count", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t rc = DDS_DomainParticipantFactory_lockI(self);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return rc;
  }
  *count = self->_participantList._size;
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unlock factory");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantFactory_get_participants(DDS_DomainParticipantFactory *self,
                                                               DDS_DomainParticipantSeq *participants) {
  static const char *const METHOD = "DDS_DomainParticipantFactory_get_participants";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, participants == nullptr, "participants", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DomainParticipantFactory_lockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const DDS_Long listed = self->_participantList._size;
  DDS_Long maximum = DDS_DomainParticipantSeq_get_maximum(participants);
  REDAInlineListNode *node = nullptr;
  if (DDS_DomainParticipantSeq_has_ownership(participants) && listed > maximum) {
    if (!DDS_DomainParticipantSeq_set_maximum(participants, listed)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
      goto unlock;
    }
    maximum = listed;
  }
  if (!DDS_DomainParticipantSeq_set_length(participants, 0)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
    goto unlock;
  }
  node = REDAInlineList_getFirst(&self->_participantList);
  for (DDS_Long position = 0; node != nullptr && position < maximum; ++position, node = node->next) {
    if (!DDS_DomainParticipantSeq_set_length(participants, position + 1)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
      result = DDS_RETCODE_ERROR;
      goto unlock;
    }
    *DDS_DomainParticipantSeq_get_reference(participants, position) =
        reinterpret_cast<DDS_DomainParticipantListNode *>(node)->_participant;
  }
  if (node != nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "sequence out of space");
    result = DDS_RETCODE_OUT_OF_RESOURCES;
  }
unlock:
  if (DDS_DomainParticipantFactory_unlockI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unlock factory");
  }
  return result;
}
