// The participant QoS: defaults (with the facts of the running process), copies, equality, the
// cross-policy checks, XML output and the participant's entity-name helpers.
#include "api/qos/participant_qos.h"

#include <cinttypes>
#include <cstdio>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/data_qos.h"
#include "api/qos/discovery_config.h"
#include "api/qos/discovery_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/timing_qos.h"
#include "api/qos/transport_qos.h"
#include "api/qos/user_object.h"
#include "platform/host.h"
#include "platform/process.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t NAME_SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage NOT_s = {QEXLog_makeId(M, 0, 0x814), "!%s\n"};

// The text buffer the system queries fill.
constexpr int kSysInfoBufferSize = 1024;

// The values no member initialize sets: autoenable, the wire protocol's, resource limits',
// exclusive area's, service's and type support's own defaults, UDPv4 and SHMEM; every user object
// of size 0 and alignment 0; not a vendor-specific entity.
void setStaticDefaults(DDS_DomainParticipantQos *self) {
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_WireProtocolQosPolicy_get_default(&self->wire_protocol);
  self->transport_builtin.mask = DDS_TRANSPORTBUILTIN_MASK_DEFAULT;
  DDS_DomainParticipantResourceLimitsQosPolicy_get_default(&self->resource_limits);
  DDS_ExclusiveAreaQosPolicy_get_default(&self->exclusive_area);
  DDS_ServiceQosPolicy_get_default(&self->service);
  self->user_object = DDS_UserObjectQosPolicy{};
  DDS_DomainParticipantProtocolQosPolicy_get_default(&self->protocol);
  DDS_TypeSupportQosPolicy_get_default(&self->type_support);
}

bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_DomainParticipantQos_equals", policy);
  return false;
}

bool copyFailed(const char *member) {
  DDSLog_error(SUB, "DDS_DomainParticipantQos_copyI", &DDS_LOG_COPY_FAILURE_s, member);
  return true;
}

bool inconsistent(const char *member, bool warning = false) {
  if (warning) {
    DDSLog_warning(SUB, "DDS_DomainParticipantQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s, member);
  } else {
    DDSLog_error(SUB, "DDS_DomainParticipantQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s, member);
  }
  return false;
}

bool inconsistentPair(const char *first, const char *second) {
  DDSLog_error(SUB, "DDS_DomainParticipantQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICIES_ss, first, second);
  return false;
}

bool withinCount(DDS_Long value, DDS_Long count) { return value >= 0 && value <= count; }

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantQos_initialize(DDS_DomainParticipantQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantQos_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  setStaticDefaults(self);
  DDS_UserDataQosPolicy_initialize(&self->user_data);
  DDS_TransportUnicastQosPolicy_initialize(&self->default_unicast);
  DDS_DiscoveryQosPolicy_initialize(&self->discovery);
  DDS_EventQosPolicy_initialize(&self->event);
  DDS_ReceiverPoolQosPolicy_initialize(&self->receiver_pool);
  DDS_DatabaseQosPolicy_initialize(&self->database);
  DDS_PropertyQosPolicy_initialize(&self->property);
  DDS_EntityNameQosPolicy_initialize(&self->participant_name);
  DDS_TransportMulticastMappingQosPolicy_initialize(&self->multicast_mapping);
  DDS_DiscoveryConfigQosPolicy_initialize(&self->discovery_config);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_get_defaultI(DDS_DomainParticipantQos *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_get_defaultI", self == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // A default replaces what a member held: each owning member is released just before its
  // default, so a QoS given its default again keeps nothing unreachable, and the members after a
  // failed discovery default stay as they were. A failed discovery default or system-information
  // property is reported: the structure is then not the default.
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_UserDataQosPolicy_get_default(&self->user_data);
  self->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  DDS_WireProtocolQosPolicy_get_default(&self->wire_protocol);
  self->transport_builtin.mask = DDS_TRANSPORTBUILTIN_MASK_DEFAULT;
  DDS_TransportUnicastQosPolicy_finalize(&self->default_unicast);
  DDS_TransportUnicastQosPolicy_initialize(&self->default_unicast);
  DDS_DiscoveryQosPolicy_finalize(&self->discovery);
  const DDS_ReturnCode_t rc = DDS_DiscoveryQosPolicy_get_default(&self->discovery);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  DDS_DomainParticipantResourceLimitsQosPolicy_get_default(&self->resource_limits);
  DDS_EventQosPolicy_finalize(&self->event);
  DDS_EventQosPolicy_get_default(&self->event);
  DDS_ReceiverPoolQosPolicy_finalize(&self->receiver_pool);
  DDS_ReceiverPoolQosPolicy_get_default(&self->receiver_pool);
  DDS_DatabaseQosPolicy_finalize(&self->database);
  DDS_DatabaseQosPolicy_get_default(&self->database);
  DDS_DiscoveryConfigQosPolicy_finalize(&self->discovery_config);
  DDS_DiscoveryConfigQosPolicy_get_default(&self->discovery_config);
  DDS_UserObjectQosPolicy_get_default(&self->user_object);
  DDS_ExclusiveAreaQosPolicy_get_default(&self->exclusive_area);
  DDS_PropertyQosPolicy_finalize(&self->property);
  DDS_PropertyQosPolicy_get_default(&self->property);
  DDS_EntityNameQosPolicy_finalize(&self->participant_name);
  DDS_EntityNameQosPolicy_get_default(&self->participant_name);
  DDS_TransportMulticastMappingQosPolicy_finalize(&self->multicast_mapping);
  DDS_TransportMulticastMappingQosPolicy_initialize(&self->multicast_mapping);
  DDS_ServiceQosPolicy_get_default(&self->service);
  DDS_TypeSupportQosPolicy_get_default(&self->type_support);
  const DDS_ReturnCode_t added = DDS_DomainParticipantQos_add_sys_info_propertiesI(&self->property);
  if (added != DDS_RETCODE_OK) {
    // A property list missing some of the process's facts is not the default: it goes back to
    // the plain default and the caller learns of the failure.
    DDS_PropertyQosPolicy_finalize(&self->property);
    DDS_PropertyQosPolicy_get_default(&self->property);
    return added;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_add_sys_info_propertiesI(DDS_PropertyQosPolicy *property) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_add_sys_info_propertiesI", property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // A property that could not be stored fails the call (the list would silently lack it); one
  // already present is kept as it is.
  DDS_ReturnCode_t failure = DDS_RETCODE_OK;
  const auto add = [property, &failure](const char *name, const char *value) {
    const DDS_ReturnCode_t rc = DDS_PropertyQosPolicyHelper_add_property(property, name, value, DDS_BOOLEAN_TRUE);
    if (rc != DDS_RETCODE_OK && rc != DDS_RETCODE_PRECONDITION_NOT_MET) failure = rc;
    return failure == DDS_RETCODE_OK;
  };
  char buffer[kSysInfoBufferSize] = "";
  if (QEXOsapiHost_getHostName(buffer, kSysInfoBufferSize) != -1) {
    if (!add("dds.sys_info.hostname", buffer)) return failure;
  }
  std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(QEXOsapiProcess_getId()));
  if (!add("dds.sys_info.process_id", buffer)) return failure;
  struct Query {
    const char *name;
    bool (*get)(char *, int);
  };
  static const Query queries[] = {
      {"dds.sys_info.username", &QEXOsapiUtility_getUsername},
      {"dds.sys_info.executable_filepath", &QEXOsapiUtility_getSelfFullpath},
      {"dds.sys_info.target", &QEXOsapiUtility_getTarget},
      {"dds.sys_info.creation_timestamp", &QEXOsapiUtility_getCreationTimestamp},
      {"dds.sys_info.execution_timestamp", &QEXOsapiUtility_getExecutionTimestamp},
  };
  for (const Query &q : queries) {
    buffer[0] = '\0';
    if (q.get(buffer, kSysInfoBufferSize) && !add(q.name, buffer)) {
      return failure;
    }
    buffer[0] = '\0';
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_finalize(DDS_DomainParticipantQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipantQos_finalize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_TransportUnicastQosPolicy_finalize(&self->default_unicast);
  DDS_DiscoveryQosPolicy_finalize(&self->discovery);
  DDS_EventQosPolicy_finalize(&self->event);
  DDS_ReceiverPoolQosPolicy_finalize(&self->receiver_pool);
  DDS_DatabaseQosPolicy_finalize(&self->database);
  DDS_PropertyQosPolicy_finalize(&self->property);
  DDS_EntityNameQosPolicy_finalize(&self->participant_name);
  DDS_TransportMulticastMappingQosPolicy_finalize(&self->multicast_mapping);
  DDS_DiscoveryConfigQosPolicy_finalize(&self->discovery_config);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_copy(DDS_DomainParticipantQos *out, const DDS_DomainParticipantQos *in) {
  static const char *const METHOD = "DDS_DomainParticipantQos_copy";
  DDSLog_checkParameter(SUB, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantQos_copyI(out, in, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DomainParticipantQos_copyI(DDS_DomainParticipantQos *out, const DDS_DomainParticipantQos *in,
                                                DDS_Boolean copy_user_data) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_copyI", out == ((void *)0) || in == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  if (out == in) {
    return DDS_RETCODE_OK;
  }
  out->entity_factory = in->entity_factory;
  out->wire_protocol = in->wire_protocol;
  out->transport_builtin = in->transport_builtin;
  out->resource_limits = in->resource_limits;
  out->exclusive_area = in->exclusive_area;
  out->user_object = in->user_object;
  out->protocol = in->protocol;
  if (DDS_TransportUnicastQosPolicy_copy(&out->default_unicast, &in->default_unicast) == nullptr &&
      copyFailed("default_unicast")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_DiscoveryQosPolicy_copy(&out->discovery, &in->discovery) == nullptr && copyFailed("discovery")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EventQosPolicy_copy(&out->event, &in->event) == nullptr && copyFailed("event")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_ReceiverPoolQosPolicy_copy(&out->receiver_pool, &in->receiver_pool) == nullptr &&
      copyFailed("receiver_pool")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_DatabaseQosPolicy_copy(&out->database, &in->database) == nullptr && copyFailed("database")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_DiscoveryConfigQosPolicy_copy(&out->discovery_config, &in->discovery_config) == nullptr &&
      copyFailed("discovery_config")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_copy(&out->participant_name, &in->participant_name) == nullptr &&
      copyFailed("participant_name")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_TransportMulticastMappingQosPolicy_copy(&out->multicast_mapping, &in->multicast_mapping) == nullptr &&
      copyFailed("multicast_mapping")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_ServiceQosPolicy_copy(&out->service, &in->service) == nullptr && copyFailed("service")) {
    return DDS_RETCODE_ERROR;
  }
  if (copy_user_data && DDS_UserDataQosPolicy_copy(&out->user_data, &in->user_data) == nullptr &&
      copyFailed("user_data")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_PropertyQosPolicy_copy(&out->property, &in->property) == nullptr && copyFailed("property")) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_TypeSupportQosPolicy_copy(&out->type_support, &in->type_support) == nullptr &&
      copyFailed("type_support")) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_DomainParticipantQos_equals(const DDS_DomainParticipantQos *left,
                                            const DDS_DomainParticipantQos *right) {
  DDS_EQUALS_NULLS(left, right);
  if (!DDS_DatabaseQosPolicy_equals(&left->database, &right->database)) {
    return unequal("DDS_DatabaseQosPolicy");
  }
  if (!DDS_TransportUnicastQosPolicy_equals(&left->default_unicast, &right->default_unicast)) {
    return unequal("DDS_TransportUnicastQosPolicy");
  }
  if (!DDS_DiscoveryQosPolicy_equals(&left->discovery, &right->discovery)) {
    return unequal("DDS_DiscoveryQosPolicy");
  }
  if (!DDS_DiscoveryConfigQosPolicy_equals(&left->discovery_config, &right->discovery_config)) {
    return unequal("DDS_DiscoveryConfigQosPolicy");
  }
  if (!DDS_EntityFactoryQosPolicy_equals(&left->entity_factory, &right->entity_factory)) {
    return unequal("DDS_EntityFactoryQosPolicy");
  }
  if (!DDS_EventQosPolicy_equals(&left->event, &right->event)) {
    return unequal("DDS_EventQosPolicy");
  }
  if (!DDS_ExclusiveAreaQosPolicy_equals(&left->exclusive_area, &right->exclusive_area)) {
    return unequal("DDS_ExclusiveAreaQosPolicy");
  }
  if (!DDS_TransportMulticastMappingQosPolicy_is_equalI(&left->multicast_mapping, &right->multicast_mapping,
                                                        DDS_BOOLEAN_TRUE)) {
    return unequal("DDS_TransportMulticastQosPolicy");
  }
  if (!DDS_ServiceQosPolicy_equals(&left->service, &right->service)) {
    return unequal("DDS_ServiceQosPolicy");
  }
  if (!DDS_EntityNameQosPolicy_equals(&left->participant_name, &right->participant_name)) {
    return unequal("DDS_EntityNameQosPolicy");
  }
  if (!DDS_PropertyQosPolicy_equals(&left->property, &right->property, DDS_BOOLEAN_FALSE)) {
    return unequal("DDS_PropertyQosPolicy");
  }
  if (!DDS_DomainParticipantProtocolQosPolicy_equals(&left->protocol, &right->protocol)) {
    return unequal("DDS_DomainParticipantProtocolQosPolicy");
  }
  if (!DDS_ReceiverPoolQosPolicy_equals(&left->receiver_pool, &right->receiver_pool)) {
    return unequal("DDS_ReceiverPoolQosPolicy");
  }
  if (!DDS_DomainParticipantResourceLimitsQosPolicy_equals(&left->resource_limits, &right->resource_limits)) {
    return unequal("DDS_DomainParticipantResourceLimitsQosPolicy");
  }
  if (!DDS_TransportBuiltinQosPolicy_equals(&left->transport_builtin, &right->transport_builtin)) {
    return unequal("DDS_TransportBuiltinQosPolicy");
  }
  if (!DDS_TypeSupportQosPolicy_equals(&left->type_support, &right->type_support)) {
    return unequal("DDS_TypeSupportQosPolicy");
  }
  if (!DDS_UserDataQosPolicy_equals(&left->user_data, &right->user_data)) {
    return unequal("DDS_UserDataQosPolicy");
  }
  if (!DDS_UserObjectQosPolicy_equals(&left->user_object, &right->user_object)) {
    return unequal("DDS_UserObjectQosPolicy");
  }
  if (!DDS_WireProtocolQosPolicy_equals(&left->wire_protocol, &right->wire_protocol)) {
    return unequal("DDS_WireProtocolQosPolicy");
  }
  return true;
}

DDS_Boolean DDS_DomainParticipantQos_is_consistentI(const DDS_DomainParticipantQos *self,
                                                    const DDS_DomainParticipant *participant) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_is_consistentI", self == ((void *)0), return false);
  const DDS_DomainParticipantResourceLimitsQosPolicy &limits = self->resource_limits;
  if (self->user_data.value.length() > limits.participant_user_data_max_length) {
    return inconsistentPair("user_data.value.length", "resource_limits.participant_user_data_max_length");
  }
  if (!DDS_TransportUnicastQosPolicy_is_consistentI(&self->default_unicast)) {
    return inconsistent("default_unicast");
  }
  if (!DDS_TransportMulticastMappingQosPolicy_is_consistentI(&self->multicast_mapping)) {
    return inconsistent("multicast_mapping", true);
  }
  if (!DDS_WireProtocolQosPolicy_is_consistentI(&self->wire_protocol)) {
    return inconsistent("wire_protocol");
  }
  if (!DDS_DiscoveryQosPolicy_is_consistentI(&self->discovery)) {
    return inconsistent("discovery");
  }
  if (!DDS_DomainParticipantResourceLimitsQosPolicy_is_consistent(&limits)) {
    return inconsistent("resource_limits");
  }
  if (!DDS_EventQosPolicy_is_consistentI(&self->event)) {
    return inconsistent("event");
  }
  if (!DDS_ReceiverPoolQosPolicy_is_consistentI(&self->receiver_pool)) {
    return inconsistent("receiver_pool");
  }
  if (!DDS_DatabaseQosPolicy_is_consistentI(&self->database)) {
    return inconsistent("database");
  }
  if (!DDS_DiscoveryConfigQosPolicy_is_consistent(&self->discovery_config, participant)) {
    return inconsistent("discovery_config");
  }
  if (!DDS_UserObjectQosPolicy_is_consistentI(&self->user_object)) {
    return inconsistent("user_object");
  }
  if (!DDS_PropertyQosPolicy_is_consistentI(&self->property, DDS_PROPERTY_QOS_POLICY_ENTITY_PARTICIPANT,
                                            limits.participant_property_list_max_length,
                                            limits.participant_property_string_max_length)) {
    return inconsistent("property");
  }
  if (!DDS_EntityNameQosPolicy_is_consistentI(&self->participant_name)) {
    return inconsistent("participant_name");
  }
  const DDS_Long writers = limits.local_writer_allocation.max_count;
  if (writers >= 0) {
    if (!withinCount(self->discovery_config.publication_writer.high_watermark, writers)) {
      return inconsistentPair("discovery_config.publication_writer.high_watermark",
                              "resource_limits.local_writer_allocation.max_count");
    }
    if (!withinCount(self->discovery_config.publication_writer.heartbeats_per_max_samples, writers)) {
      return inconsistentPair("discovery_config.publication_writer.heartbeats_per_max_samples",
                              "resource_limits.local_writer_allocation.max_count");
    }
  }
  const DDS_Long readers = limits.local_reader_allocation.max_count;
  if (readers >= 0) {
    if (!withinCount(self->discovery_config.subscription_writer.high_watermark, readers)) {
      return inconsistentPair("discovery_config.subscription_writer.high_watermark",
                              "resorce_limits.local_reader_allocation.max_count");
    }
    if (!withinCount(self->discovery_config.subscription_writer.heartbeats_per_max_samples, readers)) {
      return inconsistentPair("discovery_config.subscription_writer.heartbeats_per_max_samples",
                              "resource_limits.local_reader_allocation.max_count");
    }
  }
  return true;
}

DDS_Boolean DDS_DomainParticipantQos_is_discovery_qos_equal(const DDS_DomainParticipantQos *left,
                                                            const DDS_DomainParticipantQos *right) {
  static const char *const METHOD = "DDS_DomainParticipantQos_is_discovery_qos_equal";
  DDSLog_precondition(SUB, METHOD, left == ((void *)0) || right == ((void *)0), return false);
  if (!DDS_DomainParticipantResourceLimitsQosPolicy_is_discovery_qos_equal(&left->resource_limits,
                                                                           &right->resource_limits)) {
    DDSLog_warning(SUB, METHOD, &NOT_s, "equal resource_limits");
    return false;
  }
  if (!DDS_DiscoveryConfigQosPolicy_is_discovery_qos_equalI(&left->discovery_config, &right->discovery_config)) {
    DDSLog_warning(SUB, METHOD, &NOT_s, "equal discovery_config");
    return false;
  }
  return true;
}

DDS_Boolean DDS_DomainParticipantQos_is_service_qos_equal(const DDS_DomainParticipantQos *requested,
                                                          const DDS_DomainParticipantQos *current) {
  static const char *const METHOD = "DDS_DomainParticipantQos_is_service_qos_equal";
  DDSLog_precondition(SUB, METHOD, requested == ((void *)0) || current == ((void *)0), return false);
  if (!DDS_DomainParticipantResourceLimitsQosPolicy_is_service_qos_compatible(
          &requested->resource_limits, &current->resource_limits, DDS_BOOLEAN_FALSE)) {
    DDSLog_warning(SUB, METHOD, &NOT_s, "equal resource_limits");
    return false;
  }
  if (!DDS_UserObjectQosPolicy_is_service_qos_equal(&requested->user_object, &current->user_object)) {
    DDSLog_warning(SUB, METHOD, &NOT_s, "equal user_object");
    return false;
  }
  return true;
}

DDS_Boolean DDS_DomainParticipantQos_is_service_enabledI(const DDS_DomainParticipantQos *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_is_service_enabledI", self == ((void *)0), return false);
  // The lookup does not change the list; it takes it writable only to hand out its element.
  return DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(&self->property),
                                                     "com.qex.serv.load_plugin") != nullptr;
}

void DDS_DomainParticipantQos_save(const DDS_DomainParticipantQos *self, const DDS_DomainParticipantQos *base,
                                   QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_save", self == (0) || dst == (0), return);
#define DDS_PARTICIPANT_QOS_SAVE(Policy, member)                                    \
  if (base == nullptr || !Policy##_equals(&self->member, &base->member)) {         \
    Policy##_save(&self->member, base != nullptr ? &base->member : nullptr, dst); \
  }
  DDS_PARTICIPANT_QOS_SAVE(DDS_UserDataQosPolicy, user_data)
  DDS_PARTICIPANT_QOS_SAVE(DDS_EntityFactoryQosPolicy, entity_factory)
  DDS_PARTICIPANT_QOS_SAVE(DDS_WireProtocolQosPolicy, wire_protocol)
  DDS_PARTICIPANT_QOS_SAVE(DDS_TransportBuiltinQosPolicy, transport_builtin)
  if (base == nullptr || !DDS_TransportUnicastQosPolicy_equals(&self->default_unicast, &base->default_unicast)) {
    DDS_TransportUnicastQosPolicy_save("default_unicast", &self->default_unicast,
                                       base != nullptr ? &base->default_unicast : nullptr, dst);
  }
  // Peers the context adds are only saved with the discovery policy: it is written then whatever
  // the base.
  const bool extraPeers = dst->additionalInitialPeers != nullptr && dst->additionalInitialPeerCount > 0;
  if (base == nullptr || extraPeers || !DDS_DiscoveryQosPolicy_equals(&self->discovery, &base->discovery)) {
    DDS_DiscoveryQosPolicy_save(&self->discovery, base != nullptr ? &base->discovery : nullptr, dst);
  }
  DDS_PARTICIPANT_QOS_SAVE(DDS_DomainParticipantResourceLimitsQosPolicy, resource_limits)
  DDS_PARTICIPANT_QOS_SAVE(DDS_EventQosPolicy, event)
  DDS_PARTICIPANT_QOS_SAVE(DDS_ReceiverPoolQosPolicy, receiver_pool)
  DDS_PARTICIPANT_QOS_SAVE(DDS_DatabaseQosPolicy, database)
  DDS_PARTICIPANT_QOS_SAVE(DDS_DiscoveryConfigQosPolicy, discovery_config)
#undef DDS_PARTICIPANT_QOS_SAVE
  if (base == nullptr || !DDS_PropertyQosPolicy_equals(&self->property, &base->property, DDS_BOOLEAN_FALSE)) {
    DDS_PropertyQosPolicy_save(&self->property, base != nullptr ? &base->property : nullptr, dst);
  }
  if (base == nullptr || !DDS_EntityNameQosPolicy_equals(&self->participant_name, &base->participant_name)) {
    DDS_EntityNameQosPolicy_save("participant_name", &self->participant_name,
                                 base != nullptr ? &base->participant_name : nullptr, dst);
  }
}

// ---------------------------------------------------------------------------------------------
// Entity-name helpers of the participant
// ---------------------------------------------------------------------------------------------

const char *DDS_EntityNameHelper_getParticipantEntityName(const DDS_DomainParticipantQos *participantQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getParticipantEntityName", participantQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(&participantQos->participant_name);
}

const char *DDS_EntityNameHelper_getParticipantEntityRoleName(const DDS_DomainParticipantQos *participantQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getParticipantEntityRoleName", participantQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(&participantQos->participant_name);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setParticipantEntityName(DDS_DomainParticipantQos *participantQos,
                                                               const char *entityName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setParticipantEntityName",
                      participantQos == ((void *)0) || entityName == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&participantQos->participant_name, entityName);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setParticipantEntityRoleName(DDS_DomainParticipantQos *participantQos,
                                                                   const char *entityRoleName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setParticipantEntityRoleName",
                      participantQos == ((void *)0) || entityRoleName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&participantQos->participant_name,
                                                                     entityRoleName);
}
