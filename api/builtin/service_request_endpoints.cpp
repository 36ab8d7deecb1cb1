// The endpoints of a participant's service-request channel: its internal topics, the plain and
// secure service-request reader (meta subscriber) and writer (built-in publisher), and the QoS of
// the three service-request readers and of the writer.
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/builtin/builtin_entities_log.h"
#include "api/builtin/builtin_qos.h"
#include "api/builtin/service_request_channel.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_security_hooks.h"
#include "api/domain/participant_topics.h"
#include "api/domain/topic.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_ENTITIES_SUBMODULE;
const char *const SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
const char *const INTERNAL_TOPIC = "PRESServiceRequest";
const char *const SECURE_INTERNAL_TOPIC = "PRESServiceRequestSecure";
const char *const IS_ISOLATED_PROPERTY = "dds.data_reader.is_isolated";

}  // namespace

bool DDS_Builtin_assert_service_request_internal_topics(DDS_Builtin *self, DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_assert_service_request_internal_topics";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  if (self->_builtinServiceRequestInternalTopic == nullptr) {
    // The creation records the topic in its field.
    DDS_DomainParticipant_create_builtin_topic_disabledI(participant, nullptr, INTERNAL_TOPIC);
    if (self->_builtinServiceRequestInternalTopic == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "internal service request topic");
      return false;
    }
  }
  if (self->_builtinServiceRequestSecureInternalTopic != nullptr ||
      !DDS_DomainParticipant_is_security_enabledI(participant)) {
    return true;
  }
  DDS_DomainParticipant_create_builtin_topic_disabledI(participant, nullptr, SECURE_INTERNAL_TOPIC);
  if (self->_builtinServiceRequestSecureInternalTopic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "internal secure service request topic");
    return false;
  }
  return true;
}

bool DDS_Builtin_create_service_request_datareader(DDS_Builtin *self, DDS_DomainParticipant *participant,
                                                   DDS_Boolean isSecure) {
  static const char *const METHOD = "DDS_Builtin_create_service_request_datareader";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  DDS_Subscriber *meta = self->_builtinMetaSubscriber.load(std::memory_order_acquire);
  if (meta == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_PRECONDITION_s, "self->_builtinMetaSubscriber == ((void *)0)");
    return false;
  }
  DDSLog_precondition(SUB, METHOD, !isSecure && self->_builtinServiceRequestDataReader != ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, isSecure && self->_builtinServiceRequestSecureDataReader != ((void *)0),
                      return false);
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  bool created = false;
  if (!DDS_Builtin_get_service_request_datareader_qosI(self, &qos, participant, isSecure)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "service request datareader qos");
  } else {
    DDS_Topic *topic = isSecure ? self->_builtinServiceRequestSecureInternalTopic : self->_builtinServiceRequestInternalTopic;
    DDS_DataReader *reader =
        DDS_Subscriber_create_datareader(meta, topic != nullptr ? topic->_descriptionPart : nullptr, &qos,
                                         &DDS_ServiceRequestChannel_g_readerListener,
                                         DDS_SERVICE_REQUEST_CHANNEL_STATUS_MASK);
    (isSecure ? self->_builtinServiceRequestSecureDataReader : self->_builtinServiceRequestDataReader) = reader;
    created = reader != nullptr;
    if (!created) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s,
                   isSecure ? "service request secure data reader" : "service request data reader");
    }
  }
  DDS_DataReaderQos_finalize(&qos);
  return created;
}

DDS_DataWriter *DDS_Builtin_create_service_request_datawriter(DDS_Builtin *self, DDS_DomainParticipant *participant,
                                                              DDS_Boolean isSecure) {
  static const char *const METHOD = "DDS_Builtin_create_service_request_datawriter";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, !isSecure && self->_builtinServiceRequestDataWriter != ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, isSecure && self->_builtinServiceRequestSecureDataWriter != ((void *)0),
                      return nullptr);
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  DDS_Publisher *publisher = nullptr;
  if (!DDS_Builtin_get_service_request_datawriter_qosI(self, &qos, participant, isSecure)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "writer qos");
  } else if ((publisher = DDS_DomainParticipant_get_builtin_publisherI(participant, nullptr, nullptr,
                                                                       DDS_BOOLEAN_TRUE)) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "builtin publisher");
  } else if (!DDS_Builtin_assert_service_request_internal_topics(self, participant)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "internal service request topic");
  } else if (!isSecure) {
    self->_builtinServiceRequestDataWriter =
        DDS_Publisher_create_datawriter(publisher, self->_builtinServiceRequestInternalTopic, &qos,
                                        &DDS_ServiceRequestChannel_g_writerListener,
                                        DDS_SERVICE_REQUEST_CHANNEL_STATUS_MASK);
    if (self->_builtinServiceRequestDataWriter == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "service request data writer");
    }
  } else if (!DDS_DomainParticipant_is_security_enabledI(participant)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_PRECONDITION_s, "security is not enabled");
  } else {
    self->_builtinServiceRequestSecureDataWriter =
        DDS_Publisher_create_datawriter(publisher, self->_builtinServiceRequestSecureInternalTopic, &qos,
                                        &DDS_ServiceRequestChannel_g_writerListener,
                                        DDS_SERVICE_REQUEST_CHANNEL_STATUS_MASK);
    if (self->_builtinServiceRequestSecureDataWriter == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "service request secure data writer");
    }
  }
  DDS_DataWriterQos_finalize(&qos);
  return isSecure ? self->_builtinServiceRequestSecureDataWriter : self->_builtinServiceRequestDataWriter;
}

bool DDS_Builtin_get_service_request_datareader_qosI(DDS_Builtin *self, DDS_DataReaderQos *readerQos,
                                                     DDS_DomainParticipant *participant, DDS_Boolean is_secure) {
  static const char *const METHOD = "DDS_Builtin_get_service_request_datareader_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, readerQos == ((void *)0), return false);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return false);
  if (!DDS_Builtin_get_default_datareader_qosI(self, readerQos, participant, SERVICE_REQUEST_TOPIC)) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "default_datareader_qos");
    return false;
  }
  readerQos->protocol.rtps_object_id = is_secure ? 0xFF0200 : 0x200;
  readerQos->protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  readerQos->protocol.meta_entity = DDS_BOOLEAN_TRUE;
  if (!DDS_Builtin_set_metatraffic_transportsI(participant, &readerQos->transport_selection.enabled_transports,
                                               &readerQos->transport_priority.value, METHOD)) {
    return false;
  }
  // The channel's own readers match the peers' writers; only the user reader is isolated.
  if (DDS_PropertyQosPolicyHelper_remove_property(&readerQos->property, IS_ISOLATED_PROPERTY) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_REMOVE_s, "data reader is_isolated property");
    return false;
  }
  return true;
}

bool DDS_Builtin_get_service_request_cache_datareader_qosI(DDS_Builtin *self,
                                                           const DDS_DomainParticipantQos *participantQos,
                                                           DDS_DataReaderQos *readerQos) {
  static const char *const METHOD = "DDS_Builtin_get_service_request_cache_datareader_qosI";
  if (!DDS_Builtin_start_cache_datareader_qosI(self, participantQos, readerQos, DDS_RELIABLE_RELIABILITY_QOS,
                                               DDS_TRANSIENT_LOCAL_DURABILITY_QOS, METHOD)) {
    return false;
  }
  DDS_DataReaderQos &q = *readerQos;
  q.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
  q.history.depth = 1;
  q.reader_resource_limits.dynamically_allocate_fragmented_samples = DDS_BOOLEAN_TRUE;
  DDS_RtpsReliableReaderProtocol_copy(&q.protocol.rtps_reliable_reader,
                                      &participantQos->discovery_config.service_request_reader);
  if (DDS_PropertyQosPolicyHelper_add_property(&q.property,
                                               "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size",
                                               "512", DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "memory manager fast pool, pool buffer max size property");
    return false;
  }
  return DDS_Builtin_add_isolated_propertyI(readerQos, METHOD);
}

bool DDS_Builtin_get_service_request_datawriter_qosI(DDS_Builtin *self, DDS_DataWriterQos *writerQos,
                                                     DDS_DomainParticipant *participant, DDS_Boolean is_secure) {
  static const char *const METHOD = "DDS_Builtin_get_service_request_datawriter_qosI";
  DDSLog_precondition(SUB, METHOD, writerQos == ((void *)0), return false);
  if (!DDS_Builtin_get_default_datawriter_qosI(self, writerQos, participant, SERVICE_REQUEST_TOPIC, is_secure)) {
    return false;
  }
  DDS_DomainParticipantQos participantQos;
  bool ok = participant != nullptr && DDS_DomainParticipantQos_initialize(&participantQos) == DDS_RETCODE_OK &&
            DDS_DomainParticipant_get_qosI(participant, &participantQos, DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK;
  if (!ok) {
    DDSLog_error(SUB, METHOD, &DDS_BUILTIN_LOG_GET_s, "participant QoS");
  }
  if (ok && DDS_StringSeq_copy(&writerQos->transport_selection.enabled_transports,
                               &participantQos.discovery.enabled_transports) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "enabled transports");
    ok = false;
  }
  if (ok) {
    const DDS_DiscoveryConfigQosPolicy &dc = participantQos.discovery_config;
    writerQos->transport_priority.value = participantQos.discovery.metatraffic_transport_priority;
    writerQos->writer_data_lifecycle = dc.service_request_writer_data_lifecycle;
    DDS_RtpsReliableWriterProtocol_copy(&writerQos->protocol.rtps_reliable_writer, &dc.service_request_writer);
    if (DDS_PublishModeQosPolicy_copy(&writerQos->publish_mode, &dc.service_request_writer_publish_mode) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "service request writer publish mode");
      ok = false;
    }
  }
  DDS_DomainParticipantQos_finalize(&participantQos);
  return ok;
}
