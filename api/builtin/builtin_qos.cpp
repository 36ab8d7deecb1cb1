// The QoS the participant gives the entities it creates for itself: the built-in groups and
// topics, the readers of the discovery topics (with the length limits their samples are sized
// by), and the readers and writers of the participant-message channel.
#include "api/builtin/builtin_qos.h"

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/builtin/builtin_entities_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_subscriber_qos.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_ENTITIES_SUBMODULE;
// Compared by strcmp in the default reader and writer getters below, where this name and the next
// select the branch that fills the QoS.
const char *const SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
const char *const STATELESS_MESSAGE_TOPIC = "DCPSParticipantStatelessMessage";
// Shared by the add in DDS_Builtin_add_isolated_propertyI and the remove in
// DDS_Builtin_get_participant_stateless_datareader_qosI; both must use the same key, or the remove
// would miss what the add put there.
const char *const IS_ISOLATED_PROPERTY = "dds.data_reader.is_isolated";
const char *const WRITER_POOL_BUFFER_PROPERTY = "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size";

// One length-limit property: its name, value, whether it is added, and what its failure names.
struct LimitProperty {
  const char *name;
  // Held as a number here and turned into decimal text only when it is added, since properties
  // carry strings.
  DDS_Long value;
  // False leaves the property out without counting as a failure; the endpoint table uses this for
  // limits that are not above zero.
  bool present;
  const char *text;
};

// Adds the properties in order (values as "%d", propagate false); the first that cannot be added
// ends it (false, after "!create <text>"), the earlier ones stay.
template <size_t N>
bool addLimitProperties(DDS_PropertyQosPolicy *policy, const LimitProperty (&properties)[N], const char *method) {
  for (const LimitProperty &property : properties) {
    if (!property.present) {
      continue;
    }
    // The longest 32-bit value, -2147483648, takes 11 characters plus the terminator, so 33 bytes
    // leave ample room and snprintf does not cut the number.
    char value[33];
    snprintf(value, sizeof(value), "%d", static_cast<int>(property.value));
    if (DDS_PropertyQosPolicyHelper_add_property(policy, property.name, value, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, property.text);
      return false;
    }
  }
  return true;
}

// These four texts are constants because more than one table names them: the participant and
// endpoint tables share three, and the endpoint and topic tables share the topic data text.
const char *const USER_DATA_TEXT = "user data max length property";
const char *const TOPIC_DATA_TEXT = "topic data max length property";
const char *const PROPERTY_LIST_TEXT = "property list max length property";
const char *const PROPERTY_STRING_TEXT = "property string max length property";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared reads of the participant

bool DDS_Builtin_read_participant_qosI(DDS_DomainParticipant *participant, DDS_DomainParticipantQos *qos,
                                       const char *method) {
  // The caller must pass a qos that is already initialized and finalizes it itself, whatever the
  // result. A null participant and a failed read end in the same message.
  if (participant == nullptr || DDS_DomainParticipant_get_qosI(participant, qos, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "participant QoS");
    return false;
  }
  return true;
}

// Gives an endpoint the transports and the priority that the participant's discovery policy holds.
// The stateless reader and writer getters call it as their last step, so its result becomes
// theirs.
bool DDS_Builtin_set_metatraffic_transportsI(DDS_DomainParticipant *participant, DDS_StringSeq *enabled_transports,
                                             DDS_Long *transport_priority, const char *method) {
  DDS_DomainParticipantQos participantQos;
  if (participant == nullptr || DDS_DomainParticipantQos_initialize(&participantQos) != DDS_RETCODE_OK ||
      DDS_DomainParticipant_get_qosI(participant, &participantQos, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_BUILTIN_LOG_GET_s, "participant discovery configuration");
    DDS_DomainParticipantQos_finalize(&participantQos);
    return false;
  }
  // The names have to be copied into the caller's sequence, because the participant QoS they come
  // from is a local that is finalized before the return. The priority is written only once this
  // copy has worked, so a failed copy leaves the caller's priority as it was.
  bool ok = DDS_StringSeq_copy(enabled_transports, &participantQos.discovery.enabled_transports) != nullptr;
  if (!ok) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "enabled transports");
  } else {
    *transport_priority = participantQos.discovery.metatraffic_transport_priority;
  }
  DDS_DomainParticipantQos_finalize(&participantQos);
  return ok;
}

// Common start of a cache reader's QoS: it writes the two entity marks, the reliability and the
// durability, and leaves each other field as the caller passed it. The defaults must therefore
// already be in readerQos. The participant QoS is only checked for null here, not read.
bool DDS_Builtin_start_cache_datareader_qosI(DDS_Builtin *self, const DDS_DomainParticipantQos *participantQos,
                                             DDS_DataReaderQos *readerQos, DDS_ReliabilityQosPolicyKind reliability,
                                             DDS_DurabilityQosPolicyKind durability, const char *method) {
  // The macro takes the condition that counts as a violation, not the one that must hold: when
  // self is null, the last argument runs and the method returns false.
  DDSLog_precondition(SUB, method, self == ((void *)0), return false);
  DDSLog_precondition(SUB, method, participantQos == ((void *)0), return false);
  DDSLog_precondition(SUB, method, readerQos == ((void *)0), return false);
  // Both marks start cleared. A getter that builds a real endpoint on top, such as the stateless
  // reader's, has to set meta_entity again afterwards.
  readerQos->protocol.vendor_specific_entity = DDS_BOOLEAN_FALSE;
  readerQos->protocol.meta_entity = DDS_BOOLEAN_FALSE;
  readerQos->reliability.kind = reliability;
  readerQos->durability.kind = durability;
  return true;
}

// The property is added to whatever readerQos already carries, with the text "true" and without
// propagation. The stateless cache reader calls this as its last step.
bool DDS_Builtin_add_isolated_propertyI(DDS_DataReaderQos *readerQos, const char *method) {
  if (DDS_PropertyQosPolicyHelper_add_property(&readerQos->property, IS_ISOLATED_PROPERTY, "true", DDS_BOOLEAN_FALSE) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "data reader is_isolated property");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Groups and topics

DDS_PublisherQos *DDS_Builtin_get_default_publisher_qosI(DDS_PublisherQos *publisher_qos) {
  // The defaults have to be loaded first, since loading them later would overwrite the choices
  // below. The returned pointer is the argument itself, so the caller keeps ownership.
  DDS_PublisherQos_get_defaultI(publisher_qos);
  publisher_qos->presentation.access_scope = DDS_TOPIC_PRESENTATION_QOS;
  publisher_qos->presentation.coherent_access = DDS_BOOLEAN_FALSE;
  publisher_qos->presentation.ordered_access = DDS_BOOLEAN_FALSE;
  // Writers created in this publisher are enabled as part of their creation once the publisher is
  // enabled, so no separate enable call is needed for them.
  publisher_qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  publisher_qos->exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
  return publisher_qos;
}

// Makes the same choices as the publisher getter above, on top of the subscriber defaults: topic
// access scope, no coherent or ordered access, automatic enabling and a shared exclusive area. A
// change to one of the two usually belongs in the other as well.
DDS_SubscriberQos *DDS_Builtin_get_default_subscriber_qosI(DDS_SubscriberQos *subscriber_qos) {
  DDS_SubscriberQos_get_defaultI(subscriber_qos);
  subscriber_qos->presentation.access_scope = DDS_TOPIC_PRESENTATION_QOS;
  subscriber_qos->presentation.coherent_access = DDS_BOOLEAN_FALSE;
  subscriber_qos->presentation.ordered_access = DDS_BOOLEAN_FALSE;
  subscriber_qos->entity_factory.autoenable_created_entities = DDS_BOOLEAN_TRUE;
  subscriber_qos->exclusive_area.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
  return subscriber_qos;
}

// The second parameter is unnamed and ignored, so each built-in topic gets the same QoS whatever
// its name.
DDS_TopicQos *DDS_Builtin_get_default_topic_qosI(DDS_TopicQos *topic_qos, const char *) {
  // The topic kind of a built-in topic is given at its creation (get_topic_entity_kindI), so the
  // QoS carries no mark of its own.
  DDS_TopicQos_get_defaultI(topic_qos);
  // Transient local with reliable delivery lets a reader that joins late still receive the data
  // its writers keep. DDS_Builtin_get_generic_virtual_datareader_qosI asks for the same pair.
  topic_qos->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  topic_qos->reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  return topic_qos;
}

// ---------------------------------------------------------------------------------------------
// Length-limit properties

bool DDS_Builtin_create_participant_propertiesI(DDS_PropertyQosPolicy *policy, DDS_Long user_data,
                                                DDS_Long property_list, DDS_Long property_string,
                                                DDS_Long transport_info_list) {
  // All four entries are marked present, so a limit of 0 or -1 is still written out. A user_data
  // of 256, for example, becomes the property DiscBuiltinUserDataMaxLength with the text "256". If
  // the third entry fails, the first two remain in the policy.
  const LimitProperty properties[] = {
      {"DiscBuiltinUserDataMaxLength", user_data, true, USER_DATA_TEXT},
      {"DiscBuiltinPropertyListMaxLength", property_list, true, PROPERTY_LIST_TEXT},
      {"DiscBuiltinPropertyStringMaxLength", property_string, true, PROPERTY_STRING_TEXT},
      {"DiscTransportInfoListMaxLength", transport_info_list, true, "transport info max length property"},
  };
  return addLimitProperties(policy, properties, "DDS_Builtin_create_participant_propertiesI");
}

// All fifteen limits share the type DDS_Long, so two swapped arguments would compile and silently
// land under each other's property names. Check the order here against the call in
// setDiscoveryReaderQos whenever a limit is added or moved.
bool DDS_Builtin_create_endpoint_propertiesI(DDS_PropertyQosPolicy *policy, DDS_Long user_data, DDS_Long group_data,
                                             DDS_Long topic_data, DDS_Long max_partitions,
                                             DDS_Long partition_length, DDS_Long type_code,
                                             DDS_Long type_object_serialized_length,
                                             DDS_Long serialized_type_object_threshold,
                                             DDS_Long type_object_deserialized_length,
                                             DDS_Long deserialized_type_object_threshold, DDS_Long property_list,
                                             DDS_Long property_string, DDS_Long content_filter_property,
                                             DDS_Long channel_sequence, DDS_Long channel_filter_expression) {
  // The first twelve entries are added whatever their value. The last three are added only when
  // above zero, so a caller passes 0 to leave out a limit that does not apply to its kind of
  // endpoint.
  const LimitProperty properties[] = {
      {"DiscBuiltinUserDataMaxLength", user_data, true, USER_DATA_TEXT},
      {"DiscBuiltinTopicGroupDataMaxLength", group_data, true, "group data max length property"},
      {"DiscBuiltinTopicDataMaxLength", topic_data, true, TOPIC_DATA_TEXT},
      {"DiscBuiltinMaxPartitions", max_partitions, true, "max partitions property"},
      {"DiscBuiltinPartitionMaxLength", partition_length, true, "partition max length property"},
      {"DiscBuiltinTypeCodeMaxLength", type_code, true, "type code max length property"},
      {"DiscBTOMSL", type_object_serialized_length, true, "type object max serialized length property"},
      {"DiscBSTODAT", serialized_type_object_threshold, true,
       "serialized type object dynamic allocation threshold property"},
      {"DiscBTOMDL", type_object_deserialized_length, true, "type object max deserialized length property"},
      {"DiscBDTODAT", deserialized_type_object_threshold, true,
       "deserialized type object dynamic allocation threshold property"},
      {"DiscBuiltinPropertyListMaxLength", property_list, true, PROPERTY_LIST_TEXT},
      {"DiscBuiltinPropertyStringMaxLength", property_string, true, PROPERTY_STRING_TEXT},
      {"DiscBuiltinCFTPropertyMaxLength", content_filter_property, content_filter_property > 0,
       "content filtered property max length property"},
      {"DiscBuiltinLocatorFilterSeqMaxLength", channel_sequence, channel_sequence > 0,
       "channel sequence max length property"},
      {"DiscBuiltinLocatorFilterExpMaxLength", channel_filter_expression, channel_filter_expression > 0,
       "channel filter expression max length property"},
  };
  return addLimitProperties(policy, properties, "DDS_Builtin_create_endpoint_propertiesI");
}

bool DDS_Builtin_create_topic_propertiesI(DDS_PropertyQosPolicy *policy, DDS_Long topic_data) {
  // A table with one entry, so that the formatting and the error report stay the same as for the
  // larger tables. The property name is the one the endpoint table uses for topic data.
  const LimitProperty properties[] = {{"DiscBuiltinTopicDataMaxLength", topic_data, true, TOPIC_DATA_TEXT}};
  return addLimitProperties(policy, properties, "DDS_Builtin_create_topic_propertiesI");
}

// ---------------------------------------------------------------------------------------------
// Readers of the discovery topics and the default reader QoS

namespace {

// The values and properties of the reader of a discovery topic (kind 0, 1 or 2).
bool setDiscoveryReaderQos(DDS_Builtin *self, DDS_DataReaderQos *q, const DDS_DomainParticipantQos &p, DDS_Long kind,
                           const char *method) {
  const DDS_DomainParticipantResourceLimitsQosPolicy &rl = p.resource_limits;
  const DDS_AllocationSettings_t &rp = rl.remote_participant_allocation;
  // Picks the limits by kind: 0 takes the participant reader's, 1 the publication reader's, and
  // any other value the subscription reader's. The caller lets only kinds below 3 through.
  const DDS_BuiltinTopicReaderResourceLimits_t &rrl =
      kind == 0 ? p.discovery_config.participant_reader_resource_limits
                : (kind == 1 ? p.discovery_config.publication_reader_resource_limits
                             : p.discovery_config.subscription_reader_resource_limits);
  // Sets reliability, durability and history only, so q must already hold the defaults;
  // DDS_Builtin_get_default_datareader_qosI loads them before it comes here.
  if (!DDS_Builtin_get_generic_virtual_datareader_qosI(self, q)) {
    return false;
  }
  q->resource_limits.initial_samples = rrl.initial_samples;
  // The starting number of instances follows what the topic describes: remote participants for
  // kind 0, remote writers for kind 1 and remote readers for kind 2.
  q->resource_limits.initial_instances =
      kind == 0 ? rp.initial_count
                : (kind == 1 ? rl.remote_writer_allocation.initial_count : rl.remote_reader_allocation.initial_count);
  DDS_DataReaderResourceLimitsQosPolicy &r = q->reader_resource_limits;
  // The number of writers this reader can match follows the participant allocation for all three
  // kinds, even where the instances are counted by remote writers or readers.
  r.max_remote_writers = rp.max_count;
  r.max_remote_writers_per_instance = 1;
  r.max_samples_per_remote_writer = 1;
  r.max_infos = rrl.max_infos;
  // Kind 0 reserves one more than the configured count. With an initial_count of 64, the
  // participant reader starts with 65 remote writers and the other two start with 64.
  r.initial_remote_writers = kind == 0 ? rp.initial_count + 1 : rp.initial_count;
  r.initial_remote_writers_per_instance = 1;
  r.initial_infos = rrl.initial_infos;
  r.initial_outstanding_reads = rrl.initial_outstanding_reads;
  r.max_outstanding_reads = rrl.max_outstanding_reads;
  r.max_samples_per_read = rrl.max_samples_per_read;
  // Kind 0 is finished inside this block and returns from it, so the code after it handles only
  // the publication and subscription readers.
  if (kind == 0) {
    r.max_query_condition_filters = 0;
    // Loading the protocol defaults replaces the whole struct, so the zero delay has to be set
    // after it. That delay makes the reader answer heartbeats at once instead of waiting.
    DDS_RtpsReliableReaderProtocol_get_default(&q->protocol.rtps_reliable_reader);
    q->protocol.rtps_reliable_reader.max_heartbeat_response_delay = {0, 0};
    if (!DDS_Builtin_create_participant_propertiesI(&q->property, rl.participant_user_data_max_length,
                                                    rl.participant_property_list_max_length,
                                                    rl.participant_property_string_max_length,
                                                    rl.transport_info_list_max_length)) {
      DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "participant built-in propertie");
      return false;
    }
    return true;
  }
  const bool publication = kind == 1;
  // Publications and subscriptions share this call and differ in the chosen limits. A publication
  // passes 0 for the content filter limit and a subscription passes 0 for both channel limits,
  // which drops those properties. So a publication ends up with at most 14 properties and a
  // subscription with at most 13.
  if (!DDS_Builtin_create_endpoint_propertiesI(
          &q->property, publication ? rl.writer_user_data_max_length : rl.reader_user_data_max_length,
          publication ? rl.publisher_group_data_max_length : rl.subscriber_group_data_max_length,
          rl.topic_data_max_length, rl.max_partitions, rl.max_partition_cumulative_characters,
          rl.type_code_max_serialized_length, rl.type_object_max_serialized_length,
          rl.serialized_type_object_dynamic_allocation_threshold, rl.type_object_max_deserialized_length,
          rl.deserialized_type_object_dynamic_allocation_threshold,
          publication ? rl.writer_property_list_max_length : rl.reader_property_list_max_length,
          publication ? rl.writer_property_string_max_length : rl.reader_property_string_max_length,
          publication ? 0 : rl.contentfilter_property_max_length, publication ? rl.channel_seq_max_length : 0,
          publication ? rl.channel_filter_expression_max_length : 0)) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s,
                 publication ? "publication built-in properties" : "subscription properties");
    return false;
  }
  return true;
}

}  // namespace

// Writes only the settings common to the discovery readers and keeps everything else in readerQos.
// With a keep-last depth of 1, the reader holds just the newest sample of each instance.
bool DDS_Builtin_get_generic_virtual_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *readerQos) {
  static const char *const METHOD = "DDS_Builtin_get_generic_virtual_datareader_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, readerQos == ((void *)0), return false);
  readerQos->reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  readerQos->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  readerQos->history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  readerQos->history.depth = 1;
  return true;
}

// Loads the reader defaults, reads the participant's QoS and then lets the topic name decide what
// is changed. On failure readerQos may already be partly filled, so the caller should not use it.
bool DDS_Builtin_get_default_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *readerQos,
                                             DDS_DomainParticipant *participant, const char *name) {
  static const char *const METHOD = "DDS_Builtin_get_default_datareader_qosI";
  DDSLog_precondition(SUB, METHOD, readerQos == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  DDS_DataReaderQos_get_defaultI(readerQos);
  DDS_DomainParticipantQos participantQos;
  if (DDS_DomainParticipantQos_initialize(&participantQos) != DDS_RETCODE_OK ||
      !DDS_Builtin_read_participant_qosI(participant, &participantQos, METHOD)) {
    DDS_DomainParticipantQos_finalize(&participantQos);
    return false;
  }
  // A name that matches none of the branches leaves this true, and the caller gets the plain
  // defaults. The writer getter below differs: it fails for a name it does not know.
  bool ok = true;
  // Starts at -1 so that the later test for kind 3 cannot match by chance when the lookup fails
  // and leaves the value alone.
  DDS_Long kind = -1;
  if (DDS_Builtin_get_builtin_topic_kindI(&kind, name) && kind < 3) {
    ok = setDiscoveryReaderQos(self, readerQos, participantQos, kind, METHOD);
  } else if (kind == 3) {
    // Kind 3 needs only the topic data limit; its other values stay at the defaults loaded above.
    ok = DDS_Builtin_create_topic_propertiesI(&readerQos->property, participantQos.resource_limits.topic_data_max_length);
    if (!ok) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "topic properties");
    }
  } else if (name != nullptr && strcmp(name, SERVICE_REQUEST_TOPIC) == 0) {
    ok = DDS_Builtin_get_service_request_cache_datareader_qosI(self, &participantQos, readerQos);
    if (!ok) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "service request datareader qos");
    }
  } else if (name != nullptr && strcmp(name, STATELESS_MESSAGE_TOPIC) == 0) {
    // Hands over the participant QoS already read here, so the cache getter does not have to fetch
    // it a second time.
    ok = DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI(self, &participantQos, readerQos);
    if (!ok) {
      DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "participant stateless message datareader qos");
    }
  }
  // Every branch above records its result in ok and falls through to this point. A return inside a
  // branch would skip the finalize and leak what the participant QoS holds.
  DDS_DomainParticipantQos_finalize(&participantQos);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Default writer QoS

bool DDS_Builtin_get_default_datawriter_qosI(DDS_Builtin *, DDS_DataWriterQos *writerQos, DDS_DomainParticipant *,
                                             const char *name, DDS_Boolean secure) {
  static const char *const METHOD = "DDS_Builtin_get_default_datawriter_qosI";
  DDSLog_precondition(SUB, METHOD, writerQos == ((void *)0), return false);
  // Comes before the name is looked at, so an unknown name returns false with the defaults already
  // written into writerQos.
  DDS_DataWriterQos_get_defaultI(writerQos);
  DDS_DataWriterQos &q = *writerQos;
  if (name != nullptr && strcmp(name, SERVICE_REQUEST_TOPIC) == 0) {
    // Only this topic looks at the secure argument, which selects between two object ids. The rest
    // of the branch is the same for both.
    q.protocol.rtps_object_id = secure ? 0xFF0200 : 0x200;
    q.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
    q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    q.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    q.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    q.history.depth = 1;
  } else if (name != nullptr && strcmp(name, STATELESS_MESSAGE_TOPIC) == 0) {
    // The stateless reader getter sets the same object id, so the two sides have to be changed
    // together. The secure argument has no effect in this branch.
    q.protocol.rtps_object_id = 0x201;
    q.protocol.vendor_specific_entity = DDS_BOOLEAN_FALSE;
    // Best effort and volatile: a lost message is not sent again and a late reader gets no earlier
    // ones. The cache reader for this topic asks for the same two kinds.
    q.reliability.kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
    q.durability.kind = DDS_VOLATILE_DURABILITY_QOS;
    // The writer's queue is fixed at one sample of one instance, with the initial and maximum
    // values equal so that it never grows. The secure volatile writer, which is built on this QoS,
    // lifts the sample limits again.
    q.resource_limits.max_samples = 1;
    q.resource_limits.initial_samples = 1;
    q.resource_limits.max_instances = 1;
    q.resource_limits.initial_instances = 1;
    q.resource_limits.max_samples_per_instance = 1;
    q.protocol.rtps_reliable_writer.heartbeats_per_max_samples = 1;
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unexpected builtin topic name");
    return false;
  }
  // The built-in endpoint mark: the protocol flags that name a built-in endpoint.
  q.protocol.meta_entity = DDS_BOOLEAN_TRUE;
  // Reached by both topics, since the unknown name has already returned. Property values are text,
  // so the size is given as a string.
  if (DDS_PropertyQosPolicyHelper_add_property(&q.property, WRITER_POOL_BUFFER_PROPERTY, "512", DDS_BOOLEAN_FALSE) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "memory manager fast pool, pool buffer max size property");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The participant-message channel

bool DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI(
    DDS_Builtin *self, const DDS_DomainParticipantQos *participantQos, DDS_DataReaderQos *readerQos) {
  static const char *const METHOD = "DDS_Builtin_get_participant_stateless_message_cache_datareader_qosI";
  // Also checks the three pointers, which is why no precondition is repeated here. Best effort and
  // volatile match what the writer of this topic offers.
  if (!DDS_Builtin_start_cache_datareader_qosI(self, participantQos, readerQos, DDS_BEST_EFFORT_RELIABILITY_QOS,
                                               DDS_VOLATILE_DURABILITY_QOS, METHOD)) {
    return false;
  }
  DDS_DataReaderQos &q = *readerQos;
  DDS_DataReaderResourceLimitsQosPolicy &r = q.reader_resource_limits;
  // One sample per remote writer is enough for the best-effort channel; the secure volatile reader
  // later replaces it with -1.
  r.max_samples_per_remote_writer = 1;
  r.initial_infos = 1;
  r.max_outstanding_reads = 1;
  r.initial_outstanding_reads = 1;
  r.dynamically_allocate_fragmented_samples = DDS_BOOLEAN_TRUE;
  r.initial_remote_writers = 1;
  r.initial_remote_writers_per_instance = 1;
  r.disable_fragmentation_support = DDS_BOOLEAN_TRUE;
  r.initial_remote_virtual_writers = 1;
  r.initial_remote_virtual_writers_per_instance = 1;
  // Storage starts with room for one sample and one instance, while the maximum of -1 means
  // unlimited, so the reader begins small and grows with demand.
  q.resource_limits.initial_samples = 1;
  q.resource_limits.max_samples = -1;
  q.resource_limits.initial_instances = 1;
  q.resource_limits.max_instances = -1;
  q.resource_limits.max_samples_per_instance = -1;
  // Marks the cache reader as isolated. The stateless reader getter starts from this QoS and takes
  // the property out again.
  return DDS_Builtin_add_isolated_propertyI(readerQos, METHOD);
}

// Builds the QoS in layers. The default getter, given the stateless topic name, runs the cache
// getter above, and this method then turns the result into that of a built-in endpoint. The secure
// volatile reader adds one more layer on top.
bool DDS_Builtin_get_participant_stateless_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *readerQos,
                                                           DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_get_participant_stateless_datareader_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, readerQos == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  if (!DDS_Builtin_get_default_datareader_qosI(self, readerQos, participant, STATELESS_MESSAGE_TOPIC)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "default_datareader_qos");
    return false;
  }
  // These three have to follow the default getter, because the cache start it runs sets
  // meta_entity to false.
  readerQos->protocol.rtps_object_id = 0x201;
  readerQos->protocol.vendor_specific_entity = DDS_BOOLEAN_FALSE;
  readerQos->protocol.meta_entity = DDS_BOOLEAN_TRUE;
  // The cache getter reached through the call above has just added this property, so its removal
  // depends on that step. If the cache getter stops adding it, this block has to be looked at
  // again.
  if (DDS_PropertyQosPolicyHelper_remove_property(&readerQos->property, IS_ISOLATED_PROPERTY) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_REMOVE_s, "data reader is_isolated property");
    return false;
  }
  if (DDS_PropertyQosPolicyHelper_add_property(&readerQos->property, "dds.data_reader.compute_sample_hash", "true",
                                               DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_ADD_s, "data reader compute_sample_hash property");
    return false;
  }
  // Fills in the transports and priority last, so a failure here returns false although the rest
  // of readerQos is already set.
  return DDS_Builtin_set_metatraffic_transportsI(participant, &readerQos->transport_selection.enabled_transports,
                                                 &readerQos->transport_priority.value, METHOD);
}

// Takes the complete stateless reader QoS and changes it for reliable delivery. What is not
// assigned below carries over: volatile durability, the meta_entity mark, the sample hash
// property, and the transports and priority of the participant.
bool DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI(DDS_Builtin *self,
                                                                         DDS_DataReaderQos *readerQos,
                                                                         DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, readerQos == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  if (!DDS_Builtin_get_participant_stateless_datareader_qosI(self, readerQos, participant)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "participant stateless datareader qos");
    return false;
  }
  DDS_DataReaderQos &q = *readerQos;
  // Replaces the stateless id 0x201. The secure volatile writer uses the same value, so keep the
  // two equal.
  q.protocol.rtps_object_id = 0xFF0202;
  q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // Keep-all must hold each sample until it is taken, so the limits per instance and per remote
  // writer are opened with -1. Leaving the inherited limit of one sample per remote writer would
  // hold reliable delivery back to a single sample at a time.
  q.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  q.reliability.max_blocking_time = {0, 0};
  q.resource_limits.max_samples_per_instance = -1;
  q.reader_resource_limits.max_samples_per_remote_writer = -1;
  q.reader_resource_limits.initial_infos = 32;
  // Lifts the inherited maximum of 1, while initial_outstanding_reads stays at 1 and the number
  // can grow from there.
  q.reader_resource_limits.max_outstanding_reads = -1;
  q.reader_resource_limits.max_fragments_per_sample = 512;
  // Zero waiting times keep the reader from holding samples back for missing data or endpoints,
  // and the zero heartbeat delay below makes it answer the writer at once.
  q.availability.max_data_availability_waiting_time = {0, 0};
  q.availability.max_endpoint_availability_waiting_time = {0, 0};
  q.protocol.rtps_reliable_reader.max_heartbeat_response_delay = {0, 0};
  return true;
}

// Takes the stateless branch of the default writer getter, then sets the padding and the
// participant's transports. The default getter ignores the participant, which is used only by the
// last call.
bool DDS_Builtin_get_participant_stateless_datawriter_qosI(DDS_Builtin *self, DDS_DataWriterQos *writerQos,
                                                           DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_get_participant_stateless_datawriter_qosI";
  DDSLog_precondition(SUB, METHOD, writerQos == ((void *)0), return false);
  // Failure returns without a further message, because the default getter has already logged its
  // own reason.
  if (!DDS_Builtin_get_default_datawriter_qosI(self, writerQos, participant, STATELESS_MESSAGE_TOPIC,
                                               DDS_BOOLEAN_FALSE)) {
    return false;
  }
  writerQos->type_support.cdr_padding_kind = DDS_ZERO_CDR_PADDING;
  return DDS_Builtin_set_metatraffic_transportsI(participant, &writerQos->transport_selection.enabled_transports,
                                                 &writerQos->transport_priority.value, METHOD);
}

// Counterpart of the secure volatile reader getter: it starts from the stateless writer QoS and
// makes it reliable. Volatile durability, the pool buffer property, the zero padding and the
// transports carry over unchanged.
bool DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI(DDS_Builtin *self,
                                                                         DDS_DataWriterQos *writerQos,
                                                                         DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, writerQos == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  if (!DDS_Builtin_get_participant_stateless_datawriter_qosI(self, writerQos, participant)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "participant stateless datawriter qos");
    return false;
  }
  DDS_DataWriterQos &q = *writerQos;
  q.protocol.rtps_object_id = 0xFF0202;
  q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // A reliable keep-all write may have to wait for room; after at most 5 seconds it gives up
  // instead of blocking its thread forever.
  q.reliability.max_blocking_time = {5, 0};
  q.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  // Undoes the limit of one sample set for the stateless writer, which would let a keep-all writer
  // hold only one unacknowledged sample. Instances stay at one, so both sample limits apply to the
  // same single instance.
  q.resource_limits.max_samples = -1;
  q.resource_limits.max_instances = 1;
  q.resource_limits.max_samples_per_instance = -1;
  // Allows a single thread at a time to wait inside a blocked write.
  q.writer_resource_limits.max_concurrent_blocking_threads = 1;
  q.ownership_strength.value = 1;
  q.availability.max_data_availability_waiting_time = {0, 0};
  q.availability.max_endpoint_availability_waiting_time = {0, 0};
  DDS_RtpsReliableWriterProtocol_t &w = q.protocol.rtps_reliable_writer;
  // Durations are seconds and nanoseconds: the normal and late-joiner periods are 1 second, and
  // the fast one is 8000000 ns, which is 8 ms. The infinite virtual period turns those periodic
  // heartbeats off.
  w.heartbeat_period = {1, 0};
  w.fast_heartbeat_period = {0, 8000000};
  w.late_joiner_heartbeat_period = {1, 0};
  w.virtual_heartbeat_period = DDS_DURATION_INFINITE;
  // At the normal period of 1 second, 25000 heartbeats span 25000 seconds, nearly 7 hours; at the
  // fast period of 8 ms they span 200 seconds. Changing a period therefore also changes how long
  // the retries last.
  w.max_heartbeat_retries = 25000;
  // Zero makes the writer resend as soon as a reader reports a gap, and the next line caps how
  // many bytes one such answer may carry.
  w.max_nack_response_delay = {0, 0};
  w.max_bytes_per_nack_response = 9216;
  w.send_window_update_period = {1, 0};
  w.send_window_decrease_factor = 50;
  return true;
}
