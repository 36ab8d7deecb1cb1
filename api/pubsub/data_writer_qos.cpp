// The data writer's QoS: reading it back from the presentation writer and the record's copies,
// changing it (default sentinel, consistency, the unkeyed-topic limits, the policies that never
// change, the factory's hooks), and changing it from an XML profile.
#include <cstring>
#include <string>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/topic.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_log.h"
#include "api/pubsub/endpoint_qos_roads.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/publisher.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/transport_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_xml_object.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/writer/ps_writer.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

// The monitoring listener's writer-QoS-changed slot.
constexpr int kMonitoringDataWriterQosChanged = 19;

using LocalWriterQos = DDS_LocalQos<DDS_DataWriterQos, DDS_DataWriterQos_initialize, DDS_DataWriterQos_finalize>;

// The writer's entity entry and the activity entry of one operation, left in reverse order.
class OperationContext {
 public:
  OperationContext(DDS_DataWriter *writer, const QEXLogMessage *activity) : activity_(activity) {
    context_ = DDS_DomainEntity_enter_contextI(&writer->_entity, nullptr);
    ADVLOGContext_enter(context_, activity, 0, nullptr);
  }
  ~OperationContext() {
    ADVLOGContext_leave(context_, activity_);
    DDS_DomainEntity_leave_contextI(context_);
  }
  OperationContext(const OperationContext &) = delete;
  OperationContext &operator=(const OperationContext &) = delete;

 private:
  REDAWorker *context_{};
  const QEXLogMessage *activity_;
};

// The writer's RTPS object id: its entity id without the kind octet.
DDS_Long objectIdOf(const DDS_DataWriter *self) {
  return static_cast<DDS_Long>(self->_presentationWriter->_parent.parent.guid.objectId >> 8);
}

// The first policy of the table that differs from what the writer keeps from creation; null
// when none does.
const char *changedImmutablePolicy(const DDS_DataWriter *self, const DDS_DataWriterQos *qos, bool stateless) {
  if (!DDS_TransportSelectionQosPolicy_is_equalI(&qos->transport_selection, &self->_transportSelection,
                                                 DDS_BOOLEAN_TRUE)) {
    return "selection";
  }
  if (DDS_TransportUnicastQosPolicy_is_equalI(&qos->unicast, &self->_unicast, DDS_BOOLEAN_TRUE) == 0) {
    return "unicast";
  }
  if (!DDS_TransportEncapsulationQosPolicy_is_equalI(&qos->encapsulation, &self->_encapsulation)) {
    return "encapsulation";
  }
  if (!DDS_MultiChannelQosPolicy_equals(&qos->multi_channel, &self->_multiChannel)) {
    return "multi_channel";
  }
  if ((qos->protocol.vendor_specific_entity != 0) != (self->_vendorSpecificEntity != 0)) {
    return "protocol.vendor_specific_entity";
  }
  if ((qos->protocol.meta_entity != 0) != (self->_metaEntity != 0)) {
    return "protocol.meta_entity";
  }
  if (stateless != (self->_statelessEntity != 0)) {
    return "protocol.stateless_entity";
  }
  if (qos->protocol.rtps_object_id != 0 && static_cast<DDS_Long>(qos->protocol.rtps_object_id) != objectIdOf(self)) {
    return "protocol";
  }
  return nullptr;
}

// The writer's side of the set_qos frame.
struct WriterQosSide {
  using Endpoint = DDS_DataWriter;
  using Qos = DDS_DataWriterQos;
  using LocalQos = LocalWriterQos;
  static bool isDefault(const Qos *qos) { return qos == &DDS_DATAWRITER_QOS_DEFAULT; }
  static DDS_ReturnCode_t resolveDefault(Endpoint *self, Qos *out) {
    const DDS_ReturnCode_t result = DDS_Publisher_get_default_datawriter_qos_w_topic_name(
        self->_publisher, out, DDS_TopicDescription_get_name(&self->_topic->_description));
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, "DDS_DataWriter_set_qos", &DDS_LOG_GET_FAILURE_s, "default writer qos");
    }
    return result;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DataWriterQos_copy(out, in); }
};

// The checks and the change of DDS_DataWriter_set_qos after the hook: qos is resolved.
DDS_ReturnCode_t applyQos(DDS_DataWriter *self, const DDS_DataWriterQos *qos, bool stateless, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  if (!DDS_DataWriterQos_is_consistentI(qos, participant, &self->_isAutomaticObjectId)) {
    DDSLog_error(SUB, method, &DDS_DATAWRITER_LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  if (!DDS_DataWriterQos_is_supportedI(qos)) {
    DDSLog_error(SUB, method, &DDS_DATAWRITER_LOG_UNSUPPORTED);
    return DDS_RETCODE_UNSUPPORTED;
  }
  DDS_Long keyKind = 0;
  const DDS_ReturnCode_t keyResult = DDS_TopicDescription_get_key_kind(&self->_topic->_description, &keyKind);
  if (keyResult != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_DATAWRITER_LOG_GET_s, "key kind");
    return keyResult;
  }
  if (keyKind == 0 && qos->resource_limits.max_samples_per_instance != DDS_LENGTH_UNLIMITED &&
      qos->resource_limits.max_samples != qos->resource_limits.max_samples_per_instance) {
    DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICIES_ss, "max_samples", "max_samples_per_instance");
    DDSLog_error(SUB, method, &DDS_DATAWRITER_LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  if (const char *policy = changedImmutablePolicy(self, qos, stateless)) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, policy);
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &DDS_DATAWRITER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // The conversion gets the writer's actual entity id: a QoS with rtps_object_id 0 keeps the id
  // the writer has, and the presentation writer's id never changes.
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  PRESPsWriter *writer = self->_presentationWriter;
  const DDS_UnsignedLong entityId = writer->_parent.parent.guid.objectId;
  DDS_ReturnCode_t result = DDS_DataWriterQos_to_presentation_qosI(const_cast<DDS_DataWriterQos *>(qos), &property,
                                                                    participant, entityId);
  if (result != DDS_RETCODE_OK) {
    DDS_DataWriterQos_finalize_presentation_qosI(&property);
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "interpret writer QoS");
    return result;
  }
  PRESService *service = writer->_parent.service;
  int failReason = PRES_RETCODE_OK;
  if (!service->setLocalEndpointProperty(service, &failReason, &writer->_parent, &property, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "writer QoS");
    result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    if (result == DDS_RETCODE_OK) {
      result = DDS_RETCODE_ERROR;
    }
  }
  DDS_DataWriterQos_finalize_presentation_qosI(&property);
  if (result == DDS_RETCODE_OK) {
    DDS_MonitoringListener *monitoring = self->_monitoringListener;
    if (monitoring != nullptr && monitoring->callbacks[kMonitoringDataWriterQosChanged] != nullptr) {
      monitoring->callbacks[kMonitoringDataWriterQosChanged](self, monitoring->listener_data);
    }
  }
  return result;
}

// What a writer takes from a profile: the publisher's default names and the writer's QoS.
struct WriterProfileSide {
  using Group = DDS_Publisher;
  using Qos = DDS_DataWriterQos;
  static constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_PUBLICATION;
  static const QEXLogMessage &notFound() { return DDS_DATAWRITER_LOG_NOT_FOUND_s; }
  static const QEXLogMessage &profileNotFound() { return DDS_DATAWRITER_LOG_PROFILE_NOT_FOUND_ss; }
  static const char *defaultProfile(Group *g) { return DDS_Publisher_get_default_profile(g); }
  static const char *defaultProfileLibrary(Group *g) { return DDS_Publisher_get_default_profile_library(g); }
  static const char *defaultLibrary(Group *g) { return DDS_Publisher_get_default_library(g); }
  static const Qos *profileQos(DDS_XMLQosProfile *profile, DDS_Boolean *isDefault, const char *topicName) {
    return DDS_XMLQosProfile_get_datawriter_dds_qos(profile, isDefault, topicName);
  }
  static const Qos *profileQosNoTopic(DDS_XMLQosProfile *profile, DDS_Boolean *isDefault) {
    return DDS_XMLQosProfile_get_datawriter_dds_qos_no_topicI(profile, isDefault);
  }
  static bool isElementTag(const char *tag) {
    return std::strcmp(tag, "writer_qos") == 0 || std::strcmp(tag, "datawriter_qos") == 0;
  }
  static const Qos *elementQos(DDS_XMLQos *element) { return DDS_XMLDataWriterQos_get_dds_qos(element); }
  static void allDefaults(Qos *out) { DDS_DataWriterQos_get_defaultI(out); }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DataWriterQos_copy(out, in); }
};
}  // namespace

DDS_ReturnCode_t DDS_DataWriter_get_qos(DDS_DataWriter *self, DDS_DataWriterQos *qos) {
  const char *const METHOD = "DDS_DataWriter_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  OperationContext context(self, &DDS_ACTIVITY_GET_QOS);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_DATAWRITER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESPsWriterProperty property;
  PRESPsWriterProperty_initialize(&property);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (DDS_DataWriterQos_setup_presentation_qosI(
          qos, &property, DDS_DomainParticipant_get_writer_user_data_max_lengthI(participant),
          DDS_DomainParticipant_get_writer_property_list_max_lengthI(participant),
          DDS_DomainParticipant_get_writer_property_string_max_lengthI(participant),
          DDS_DomainParticipant_get_endpoint_group_max_countI(participant),
          DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(participant)) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "prepare QoS");
    result = DDS_RETCODE_ERROR;
  }
  PRESPsWriter *writer = self->_presentationWriter;
  PRESService *service = writer->_parent.service;
  if (result == DDS_RETCODE_OK && !service->getLocalEndpointProperty(service, &property, &writer->_parent, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "QoS");
    result = DDS_RETCODE_ERROR;
  }
  if (result == DDS_RETCODE_OK && DDS_DataWriterQos_from_presentation_qos(qos, &property, participant) !=
                                      DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
    result = DDS_RETCODE_ERROR;
  }
  if (result == DDS_RETCODE_OK) {
    result = DDS_EndpointQos_copy_creation_valuesI(
        self, qos, static_cast<DDS_UnsignedLong>(objectIdOf(self)),
        [self](DDS_DataWriterQos *q) { return DDS_MultiChannelQosPolicy_copy(&q->multi_channel, &self->_multiChannel); },
        "multi_channel", SUB, METHOD);
  }
  DDS_DataWriterQos_finalize_presentation_policiesI(&property);
  return result;
}

DDS_ReturnCode_t DDS_DataWriter_set_qos(DDS_DataWriter *self, const DDS_DataWriterQos *qos) {
  const char *const METHOD = "DDS_DataWriter_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  // Judged once, on what the caller passed.
  const bool stateless = DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(&qos->protocol) != 0;
  OperationContext context(self, &DDS_ACTIVITY_SET_QOS);
  const DDS_EndpointHooks hooks =
      DDS_EndpointHooks_load(self->_entity._participant, &DDS_FactoryParticipantListener::on_before_datawriter_qos_set,
                             &DDS_FactoryParticipantListener::on_after_datawriter_qos_set);
  return DDS_EndpointQos_setI<WriterQosSide>(
      self, qos, hooks, [&](const DDS_DataWriterQos *resolved) { return applyQos(self, resolved, stateless, METHOD); },
      SUB, METHOD);
}

DDS_ReturnCode_t DDS_Publisher_copy_writer_profile_qosI(const char *method, DDS_Publisher *publisher,
                                                        const char *library_name, const char *profile_name,
                                                        const char *topic_name, DDS_DataWriterQos *out) {
  return DDS_EndpointProfile_copyQosI<WriterProfileSide>(method, publisher->_entity._participant, publisher,
                                                         library_name, profile_name, topic_name, out);
}

DDS_ReturnCode_t DDS_DataWriter_set_qos_with_profile(DDS_DataWriter *self, const char *library_name,
                                                     const char *profile_name) {
  const char *const METHOD = "DDS_DataWriter_set_qos_with_profile";
  LocalWriterQos localQos;
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (self->_topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "unexpected error");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result =
      DDS_Publisher_copy_writer_profile_qosI(METHOD, self->_publisher, library_name, profile_name,
                                             DDS_TopicDescription_get_name(&self->_topic->_description), &localQos.qos);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  result = DDS_DataWriter_set_qos(self, &localQos.qos);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "qos");
  }
  return result;
}
