#include "api/builtin/builtin_entities.h"

#include <cstdio>
#include <cstring>

#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "api/domain/participant_builtin_channel.h"
#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/topic_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "discovery/data/builtin.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_builtin_message_type_support.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_topic_builtin_topic.h"

namespace {

const char *const PARTICIPANT_TOPIC = "DCPSParticipant";
const char *const PUBLICATION_TOPIC = "DCPSPublication";
const char *const SUBSCRIPTION_TOPIC = "DCPSSubscription";
const char *const TOPIC_TOPIC = "DCPSTopic";
const char *const SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
const char *const SERVICE_REQUEST_INTERNAL_TOPIC = "PRESServiceRequest";
const char *const SERVICE_REQUEST_SECURE_INTERNAL_TOPIC = "PRESServiceRequestSecure";
const char *const STATELESS_MESSAGE_TOPIC = "DCPSParticipantStatelessMessage";
const char *const VOLATILE_MESSAGE_SECURE_TOPIC = "DCPSParticipantVolatileMessageSecure";

const char *const SERVICE_REQUEST_TYPE_NAME = "DDS_ServiceRequest";
const char *const GENERIC_MESSAGE_TYPE_NAME = "ParticipantGenericMessage";
const char *const SUBSCRIPTION_TYPE_NAME = "DDS_SubscriptionBuiltinTopicData";

// One row of the name table: the type name, the topic entity kind, the built-in topic kind (-1:
// none), and the record's topic, reader and writer fields (null: none; the secure writer is the
// service-request topic's second writer).
struct NameEntry {
  const char *topicName;
  const char *typeName;
  DDS_Long entityKind;
  DDS_Long builtinKind;
  // One of the seven names an application may not create; lookup_topicI answers only these.
  bool builtinName;
  DDS_Topic *DDS_Builtin::*topic;
  DDS_DataReader *DDS_Builtin::*reader;
  DDS_DataWriter *DDS_Builtin::*writer;
  DDS_DataWriter *DDS_Builtin::*secureWriter;
};

constexpr DDS_Long USER = DDS_BUILTIN_TOPIC_ENTITY_KIND_USER;
constexpr DDS_Long INTERNAL = DDS_BUILTIN_TOPIC_ENTITY_KIND_INTERNAL;

const NameEntry NAME_TABLE[] = {
    {PARTICIPANT_TOPIC, DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME, USER, 0, true,
     &DDS_Builtin::_builtinParticipantTopic, &DDS_Builtin::_builtinParticipantDataReader, nullptr, nullptr},
    {PUBLICATION_TOPIC, DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME, USER, 1, true,
     &DDS_Builtin::_builtinPublicationTopic, &DDS_Builtin::_builtinPublicationDataReader, nullptr, nullptr},
    {SUBSCRIPTION_TOPIC, SUBSCRIPTION_TYPE_NAME, USER, 2, true, &DDS_Builtin::_builtinSubscriptionTopic,
     &DDS_Builtin::_builtinSubscriptionDataReader, nullptr, nullptr},
    {TOPIC_TOPIC, DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME, USER, 3, true, &DDS_Builtin::_builtinTopicTopic,
     &DDS_Builtin::_builtinTopicDataReader, nullptr, nullptr},
    {SERVICE_REQUEST_TOPIC, SERVICE_REQUEST_TYPE_NAME, USER, -1, true, &DDS_Builtin::_builtinServiceRequestTopic,
     &DDS_Builtin::_builtinServiceRequestUserDataReader, &DDS_Builtin::_builtinServiceRequestDataWriter,
     &DDS_Builtin::_builtinServiceRequestSecureDataWriter},
    {SERVICE_REQUEST_INTERNAL_TOPIC, SERVICE_REQUEST_TYPE_NAME, INTERNAL, -1, false,
     &DDS_Builtin::_builtinServiceRequestInternalTopic, nullptr, nullptr, nullptr},
    {SERVICE_REQUEST_SECURE_INTERNAL_TOPIC, SERVICE_REQUEST_TYPE_NAME, INTERNAL, -1, false,
     &DDS_Builtin::_builtinServiceRequestSecureInternalTopic, nullptr, nullptr, nullptr},
    {STATELESS_MESSAGE_TOPIC, GENERIC_MESSAGE_TYPE_NAME, INTERNAL, -1, true,
     &DDS_Builtin::_builtinParticipantStatelessMessageTopic, &DDS_Builtin::_builtinParticipantStatelessMessageDataReader,
     &DDS_Builtin::_builtinParticipantStatelessMessageDataWriter,
     &DDS_Builtin::_builtinParticipantStatelessMessageDataWriter},
    {VOLATILE_MESSAGE_SECURE_TOPIC, GENERIC_MESSAGE_TYPE_NAME, INTERNAL, -1, true,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureTopic,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataReader,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataWriter,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataWriter},
};

// Names compare byte for byte.
const NameEntry *findName(const char *name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (const NameEntry &entry : NAME_TABLE) {
    if (strcmp(entry.topicName, name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name dispatch

DDS_Boolean DDS_Builtin_is_builtin_topic_nameI(const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr && entry->builtinName ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_Builtin_is_internal_topic_nameI(const char *name) {
  if (name == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  if (DISCBuiltin_isReservedTopicName(name)) {
    return DDS_BOOLEAN_TRUE;
  }
  return strcmp(name, SERVICE_REQUEST_INTERNAL_TOPIC) == 0 || strcmp(name, SERVICE_REQUEST_SECURE_INTERNAL_TOPIC) == 0
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

const char *DDS_Builtin_get_type_nameI(const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr ? entry->typeName : nullptr;
}

DDS_Long DDS_Builtin_get_topic_entity_kindI(const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr ? entry->entityKind : USER;
}

DDS_Boolean DDS_Builtin_get_builtin_topic_kindI(DDS_Long *kind, const char *name) {
  const NameEntry *entry = findName(name);
  if (entry == nullptr || entry->builtinKind < 0) {
    return DDS_BOOLEAN_FALSE;
  }
  if (kind != nullptr) {
    *kind = entry->builtinKind;
  }
  return DDS_BOOLEAN_TRUE;
}

DISCBuiltinTopicTransformFunction DDS_Builtin_get_builtin_topic_transformI(DDS_Long kind) {
  switch (kind) {
    case 0:
      return &DDS_ParticipantBuiltinTopicDataTransform;
    case 1:
      return &DDS_PublicationBuiltinTopicDataTransform;
    case 2:
      return &DDS_SubscriptionBuiltinTopicDataTransform;
    case 3:
      return &DDS_TopicBuiltinTopicDataTransform;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Record access

void DDS_Builtin_initialize(DDS_Builtin *self) {
  DDS_Builtin_set_defaultsI(self, DDS_BOOLEAN_TRUE);
  self->_serviceRequestServiceIdFilter = 0;
}

DDS_Builtin *DDS_Builtin_set_defaultsI(DDS_Builtin *self, DDS_Boolean all) {
  // What lookups create on first use.
  self->_builtinSubscriber.store(nullptr, std::memory_order_release);
  self->_builtinParticipantTopic = nullptr;
  self->_builtinPublicationTopic = nullptr;
  self->_builtinSubscriptionTopic = nullptr;
  self->_builtinTopicTopic = nullptr;
  self->_builtinServiceRequestTopic = nullptr;
  self->_builtinParticipantDataReader = nullptr;
  self->_builtinPublicationDataReader = nullptr;
  self->_builtinSubscriptionDataReader = nullptr;
  self->_builtinTopicDataReader = nullptr;
  self->_builtinServiceRequestUserDataReader = nullptr;
  if (!all) {
    return self;
  }
  self->_builtinMetaSubscriber.store(nullptr, std::memory_order_release);
  self->_builtinPublisher.store(nullptr, std::memory_order_release);
  self->_builtinServiceRequestInternalTopic = nullptr;
  self->_builtinServiceRequestSecureInternalTopic = nullptr;
  self->_builtinParticipantStatelessMessageTopic = nullptr;
  self->_builtinParticipantVolatileMessageSecureTopic = nullptr;
  self->_builtinServiceRequestDataReader = nullptr;
  self->_builtinServiceRequestSecureDataReader = nullptr;
  self->_builtinParticipantStatelessMessageDataReader = nullptr;
  self->_builtinParticipantVolatileMessageSecureDataReader = nullptr;
  self->_builtinServiceRequestDataWriter = nullptr;
  self->_builtinServiceRequestSecureDataWriter = nullptr;
  self->_builtinParticipantStatelessMessageDataWriter = nullptr;
  self->_builtinParticipantVolatileMessageSecureDataWriter = nullptr;
  return self;
}

void DDS_Builtin_finalize(DDS_Builtin *) {}

DDS_Topic *DDS_Builtin_lookup_topicI(DDS_Builtin *self, const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr && entry->builtinName ? self->*(entry->topic) : nullptr;
}

void DDS_Builtin_set_topicI(DDS_Builtin *self, DDS_Topic *topic, const char *name) {
  const NameEntry *entry = findName(name);
  if (entry != nullptr) {
    self->*(entry->topic) = topic;
  }
}

DDS_DataReader *DDS_Builtin_lookup_datareaderI(DDS_Builtin *self, const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr && entry->reader != nullptr ? self->*(entry->reader) : nullptr;
}

void DDS_Builtin_set_datareaderI(DDS_Builtin *self, const char *name, DDS_DataReader *reader) {
  const NameEntry *entry = findName(name);
  if (entry != nullptr && entry->reader != nullptr) {
    self->*(entry->reader) = reader;
  }
}

DDS_DataWriter *DDS_Builtin_lookup_datawriterI(DDS_Builtin *self, const char *name, DDS_Boolean secure) {
  const NameEntry *entry = findName(name);
  if (entry == nullptr || entry->writer == nullptr) {
    return nullptr;
  }
  return secure ? self->*(entry->secureWriter) : self->*(entry->writer);
}

DDS_Subscriber *DDS_Builtin_lookup_subscriberI(DDS_Builtin *self, DDS_Long group_suffix) {
  return group_suffix == DDS_BUILTIN_META_SUBSCRIBER_GROUP_SUFFIX
             ? self->_builtinMetaSubscriber.load(std::memory_order_acquire)
             : self->_builtinSubscriber.load(std::memory_order_acquire);
}

DDS_Builtin *DDS_Builtin_set_subscriberI(DDS_Builtin *self, DDS_Long group_suffix, DDS_Subscriber *subscriber) {
  if (group_suffix == DDS_BUILTIN_META_SUBSCRIBER_GROUP_SUFFIX) {
    self->_builtinMetaSubscriber.store(subscriber, std::memory_order_release);
  } else {
    self->_builtinSubscriber.store(subscriber, std::memory_order_release);
  }
  return self;
}

DDS_DataReader *DDS_Builtin_get_service_request_datareaderI(DDS_Builtin *self, DDS_Boolean secure) {
  return secure ? self->_builtinServiceRequestSecureDataReader : self->_builtinServiceRequestDataReader;
}

const PRESPsServiceBuiltinChannelForwarder *DDS_Builtin_get_channel_forwarderI(DDS_Builtin *) {
  return &DDS_BuiltinChannelForwarder;
}

// ---------------------------------------------------------------------------------------------
// QoS of the built-in topics

DDS_TopicQos *DDS_Builtin_get_default_topic_qosI(DDS_TopicQos *topic_qos, const char *) {
  // The topic kind of a built-in topic is given at its creation (get_topic_entity_kindI), so the
  // QoS carries no mark of its own.
  DDS_TopicQos_get_defaultI(topic_qos);
  topic_qos->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  topic_qos->reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  return topic_qos;
}

// ---------------------------------------------------------------------------------------------
// Type registration

namespace {

// Registers one built-in topic type under its type name; the participant keeps its own copy of
// the plug-in record.
DDS_ReturnCode_t registerTopicType(DDS_DomainParticipant *participant, PRESTypePlugin *(*newPlugin)(),
                                   void (*deletePlugin)(PRESTypePlugin *), const char *typeName) {
  PRESTypePlugin *plugin = newPlugin();
  if (plugin == nullptr) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_register_type(participant, typeName, plugin, nullptr);
  deletePlugin(plugin);
  return rc;
}

}  // namespace

DDS_ReturnCode_t DDS_Builtin_register_typesI(DDS_DomainParticipant *participant, DDS_Boolean register_topic_types) {
  if (register_topic_types) {
    struct TopicType {
      PRESTypePlugin *(*newPlugin)();
      void (*deletePlugin)(PRESTypePlugin *);
      const char *typeName;
    };
    const TopicType types[] = {
        {&DDS_ParticipantBuiltinTopicDataPlugin_new, &DDS_ParticipantBuiltinTopicDataPlugin_delete,
         DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME},
        {&DDS_PublicationBuiltinTopicDataPlugin_new, &DDS_PublicationBuiltinTopicDataPlugin_delete,
         DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME},
        {&DDS_SubscriptionBuiltinTopicDataPlugin_new, &DDS_SubscriptionBuiltinTopicDataPlugin_delete,
         SUBSCRIPTION_TYPE_NAME},
        {&DDS_TopicBuiltinTopicDataPlugin_new, &DDS_TopicBuiltinTopicDataPlugin_delete,
         DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME},
    };
    for (const TopicType &type : types) {
      const DDS_ReturnCode_t rc = registerTopicType(participant, type.newPlugin, type.deletePlugin, type.typeName);
      if (rc != DDS_RETCODE_OK) {
        return rc;
      }
    }
    const DDS_ReturnCode_t rc =
        DDS_ServiceRequestTypeSupport_register_type(participant, DDS_ServiceRequestTypeSupport_get_type_name());
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
  }
  return DDS_ParticipantGenericMessageTypeSupport_register_type(participant,
                                                                DDS_ParticipantGenericMessageTypeSupport_get_type_name());
}

// ---------------------------------------------------------------------------------------------
// QoS of the built-in readers

namespace {

constexpr uint32_t QOS_SUB = 0x100;
const QEXLogMessage LOG_PRECONDITION_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x93, 0x10), "!precondition: %s\n"};
const QEXLogMessage LOG_QOS_GET_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x93, 0x11), "!get %s\n"};

// One length-limit property: its name and value, added only when present.
struct LimitProperty {
  const char *name;
  DDS_Long value;
  bool present;
};

// Adds the properties in order (values as "%d"); the first that cannot be added ends it (false,
// after "!create <text>"), the earlier ones stay.
template <size_t N>
bool addLimitProperties(DDS_PropertyQosPolicy *policy, const LimitProperty (&properties)[N], const char *text,
                        const char *method) {
  for (const LimitProperty &property : properties) {
    if (!property.present) {
      continue;
    }
    char value[33];
    snprintf(value, sizeof(value), "%d", static_cast<int>(property.value));
    if (DDS_PropertyQosPolicyHelper_add_property(policy, property.name, value, DDS_BOOLEAN_FALSE) !=
        DDS_RETCODE_OK) {
      DDSLog_error(QOS_SUB, method, &DDS_LOG_CREATE_s, text);
      return false;
    }
  }
  return true;
}

// The values and properties of the reader of a discovery topic (kind 0, 1 or 2).
bool setDiscoveryReaderQos(DDS_DataReaderQos *q, const DDS_DomainParticipantQos &p, DDS_Long kind,
                           const char *method) {
  const DDS_DomainParticipantResourceLimitsQosPolicy &rl = p.resource_limits;
  const DDS_AllocationSettings_t &rp = rl.remote_participant_allocation;
  const DDS_BuiltinTopicReaderResourceLimits_t &rrl =
      kind == 0 ? p.discovery_config.participant_reader_resource_limits
                : (kind == 1 ? p.discovery_config.publication_reader_resource_limits
                             : p.discovery_config.subscription_reader_resource_limits);
  DDS_Builtin_get_generic_virtual_datareader_qosI(nullptr, q);
  q->resource_limits.initial_samples = rrl.initial_samples;
  q->resource_limits.initial_instances =
      kind == 0 ? rp.initial_count
                : (kind == 1 ? rl.remote_writer_allocation.initial_count : rl.remote_reader_allocation.initial_count);
  DDS_DataReaderResourceLimitsQosPolicy &r = q->reader_resource_limits;
  r.max_remote_writers = rp.max_count;
  r.max_remote_writers_per_instance = 1;
  r.max_samples_per_remote_writer = 1;
  r.max_infos = rrl.max_infos;
  r.initial_remote_writers = kind == 0 ? rp.initial_count + 1 : rp.initial_count;
  r.initial_remote_writers_per_instance = 1;
  r.initial_infos = rrl.initial_infos;
  r.initial_outstanding_reads = rrl.initial_outstanding_reads;
  r.max_outstanding_reads = rrl.max_outstanding_reads;
  r.max_samples_per_read = rrl.max_samples_per_read;
  if (kind == 0) {
    r.max_query_condition_filters = 0;
    DDS_RtpsReliableReaderProtocol_get_default(&q->protocol.rtps_reliable_reader);
    q->protocol.rtps_reliable_reader.max_heartbeat_response_delay = {0, 0};
    const LimitProperty properties[] = {
        {"DiscBuiltinUserDataMaxLength", rl.participant_user_data_max_length, true},
        {"DiscBuiltinPropertyListMaxLength", rl.participant_property_list_max_length, true},
        {"DiscBuiltinPropertyStringMaxLength", rl.participant_property_string_max_length, true},
        {"DiscTransportInfoListMaxLength", rl.transport_info_list_max_length, true},
    };
    return addLimitProperties(&q->property, properties, "participant built-in propertie", method);
  }
  const bool publication = kind == 1;
  const LimitProperty properties[] = {
      {"DiscBuiltinUserDataMaxLength",
       publication ? rl.writer_user_data_max_length : rl.reader_user_data_max_length, true},
      {"DiscBuiltinTopicGroupDataMaxLength",
       publication ? rl.publisher_group_data_max_length : rl.subscriber_group_data_max_length, true},
      {"DiscBuiltinTopicDataMaxLength", rl.topic_data_max_length, true},
      {"DiscBuiltinMaxPartitions", rl.max_partitions, true},
      {"DiscBuiltinPartitionMaxLength", rl.max_partition_cumulative_characters, true},
      {"DiscBuiltinTypeCodeMaxLength", rl.type_code_max_serialized_length, true},
      {"DiscBTOMSL", rl.type_object_max_serialized_length, true},
      {"DiscBSTODAT", rl.serialized_type_object_dynamic_allocation_threshold, true},
      {"DiscBTOMDL", rl.type_object_max_deserialized_length, true},
      {"DiscBDTODAT", rl.deserialized_type_object_dynamic_allocation_threshold, true},
      {"DiscBuiltinPropertyListMaxLength",
       publication ? rl.writer_property_list_max_length : rl.reader_property_list_max_length, true},
      {"DiscBuiltinPropertyStringMaxLength",
       publication ? rl.writer_property_string_max_length : rl.reader_property_string_max_length, true},
      {"DiscBuiltinCFTPropertyMaxLength", rl.contentfilter_property_max_length,
       !publication && rl.contentfilter_property_max_length > 0},
      {"DiscBuiltinLocatorFilterSeqMaxLength", rl.channel_seq_max_length,
       publication && rl.channel_seq_max_length > 0},
      {"DiscBuiltinLocatorFilterExpMaxLength", rl.channel_filter_expression_max_length,
       publication && rl.channel_filter_expression_max_length > 0},
  };
  return addLimitProperties(&q->property, properties,
                            publication ? "publication built-in properties" : "subscription properties", method);
}

}  // namespace

bool DDS_Builtin_get_generic_virtual_datareader_qosI(DDS_Builtin *, DDS_DataReaderQos *reader_qos) {
  if (reader_qos == nullptr) {
    DDSLog_error(QOS_SUB, "DDS_Builtin_get_generic_virtual_datareader_qosI", &LOG_PRECONDITION_s,
                 "readerQos == ((void *)0)");
    return false;
  }
  reader_qos->reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  reader_qos->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  reader_qos->history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  reader_qos->history.depth = 1;
  return true;
}

bool DDS_Builtin_get_default_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *reader_qos,
                                             DDS_DomainParticipant *participant, const char *name) {
  static const char *const METHOD = "DDS_Builtin_get_default_datareader_qosI";
  if (reader_qos == nullptr) {
    DDSLog_error(QOS_SUB, METHOD, &LOG_PRECONDITION_s, "readerQos == ((void *)0)");
    return false;
  }
  if (participant == nullptr) {
    DDSLog_error(QOS_SUB, METHOD, &LOG_PRECONDITION_s, "participant == ((void *)0)");
    return false;
  }
  DDS_DataReaderQos_get_defaultI(reader_qos);
  DDS_DomainParticipantQos participantQos;
  if (DDS_DomainParticipantQos_initialize(&participantQos) != DDS_RETCODE_OK ||
      DDS_DomainParticipant_get_qos(participant, &participantQos) != DDS_RETCODE_OK) {
    DDSLog_error(QOS_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant QoS");
    DDS_DomainParticipantQos_finalize(&participantQos);
    return false;
  }
  bool ok = true;
  DDS_Long kind = -1;
  if (DDS_Builtin_get_builtin_topic_kindI(&kind, name) && kind < 3) {
    ok = setDiscoveryReaderQos(reader_qos, participantQos, kind, METHOD);
  } else if (kind == 3) {
    const LimitProperty properties[] = {
        {"DiscBuiltinTopicDataMaxLength", participantQos.resource_limits.topic_data_max_length, true}};
    ok = addLimitProperties(&reader_qos->property, properties, "topic properties", METHOD);
  } else if (name != nullptr && strcmp(name, SERVICE_REQUEST_TOPIC) == 0) {
    ok = DDS_Builtin_get_service_request_cache_datareader_qosI(self, &participantQos, reader_qos);
    if (!ok) {
      DDSLog_error(QOS_SUB, METHOD, &LOG_QOS_GET_s, "service request datareader qos");
    }
  } else if (name != nullptr && strcmp(name, STATELESS_MESSAGE_TOPIC) == 0) {
    ok = DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI(self, &participantQos, reader_qos);
    if (!ok) {
      DDSLog_error(QOS_SUB, METHOD, &LOG_QOS_GET_s, "participant stateless message datareader qos");
    }
  }
  DDS_DomainParticipantQos_finalize(&participantQos);
  return ok;
}
