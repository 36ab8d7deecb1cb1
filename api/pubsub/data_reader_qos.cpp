// The data reader's QoS: reading it back from the presentation reader and the record's copies,
// changing it (default sentinel, consistency, the unkeyed-topic limits, the policies fixed at
// creation, the factory's hooks), changing it from an XML profile, and the property change epoch.
#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/endpoint_qos_roads.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/transport_qos.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_reliable_protocol.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/records/endpoint_property.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;

// The monitoring listener's reader-QoS-changed slot.
constexpr int kMonitoringDataReaderQosChanged = 23;

using LocalReaderQos = DDS_LocalQos<DDS_DataReaderQos, DDS_DataReaderQos_initialize, DDS_DataReaderQos_finalize>;

// The reader's RTPS object id: its entity id without the kind octet.
DDS_Long objectIdOf(const DDS_DataReader *self) {
  // The shift drops the low octet of the entity id: 0x00000507 gives 5. This is the form in which
  // rtps_object_id is compared in changedImmutablePolicy and handed back by
  // DDS_DataReader_get_qos.
  return static_cast<DDS_Long>(self->_presentationReader->_parent.parent.guid.objectId >> 8);
}

// Shared by the two reading calls, DDS_DataReader_get_qos and
// DDS_DataReader_get_property_change_epoch. It passes false as the third argument where applyQos
// passes true, so the changing path makes its own call instead of using this helper. Nothing is
// logged here; the callers report the illegal operation themselves.
bool legalOnReader(DDS_DataReader *self, REDAWorker *worker) {
  return DDS_DomainParticipant_is_operation_legalI(self->_entity._participant, self->_entity._exclusiveArea,
                                                   DDS_BOOLEAN_FALSE, nullptr, worker) != DDS_BOOLEAN_FALSE;
}

// The limits of a topic without key: the first pair that disagrees, logged; true when none does.
bool keylessLimitsAgree(const DDS_DataReaderQos *qos, const char *method) {
  // Both names stay null while the limits agree, so a null first doubles as the success flag
  // below.
  const char *first = nullptr;
  const char *second = nullptr;
  const DDS_ResourceLimitsQosPolicy &limits = qos->resource_limits;
  const DDS_DataReaderResourceLimitsQosPolicy &readerLimits = qos->reader_resource_limits;
  // Without a key there are no separate instances to divide the samples among, so the total and
  // the per-instance limit must be the same number. With max_samples 100, a per-instance limit of
  // 100 or unlimited passes and 50 is refused. The exception works one way: an unlimited
  // max_samples with a per-instance limit of 100 is refused too.
  if (limits.max_samples_per_instance != DDS_LENGTH_UNLIMITED &&
      limits.max_samples != limits.max_samples_per_instance) {
    first = "max_samples";
    second = "max_samples_per_instance";
  } else if (readerLimits.max_remote_writers_per_instance != DDS_LENGTH_UNLIMITED &&
             readerLimits.max_remote_writers != readerLimits.max_remote_writers_per_instance) {
    first = "max_remote_writers";
    second = "max_remote_writers_per_instance";
  } else if (readerLimits.initial_remote_writers != readerLimits.initial_remote_writers_per_instance) {
    // No unlimited exception for this pair.
    first = "initial_remote_writers";
    second = "initial_remote_writers_per_instance";
  }
  // The else-if chain stops at the first mismatch, so a QoS with several bad pairs is reported one
  // pair per attempt.
  if (first == nullptr) {
    return true;
  }
  // Two records are written: the first names the pair, the second says the QoS as a whole was
  // refused. The caller therefore returns its code without logging again.
  DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICIES_ss, first, second);
  DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_INCONSISTENT_QOS);
  return false;
}

// The first policy of the table that differs from what the reader keeps from creation; null
// when none does. Multicast is compared with the value the conversion resolved at creation.
const char *changedImmutablePolicy(const DDS_DataReader *self, const DDS_DataReaderQos *qos) {
  // The order of these tests decides which name is reported when several policies differ. The
  // returned strings are literals that applyQos puts in its log message, so the caller has nothing
  // to release.
  if (!DDS_TransportSelectionQosPolicy_is_equalI(&qos->transport_selection, &self->_transportSelection,
                                                 DDS_BOOLEAN_TRUE)) {
    return "selection";
  }
  if (DDS_TransportUnicastQosPolicy_is_equalI(&qos->unicast, &self->_unicast, DDS_BOOLEAN_TRUE) == 0) {
    return "unicast";
  }
  if (!DDS_TransportMulticastQosPolicy_is_equalI(&qos->multicast, &self->_multicast)) {
    return "multicast";
  }
  if (!DDS_TransportEncapsulationQosPolicy_is_equalI(&qos->encapsulation, &self->_encapsulation)) {
    return "encapsulation";
  }
  // Both sides are reduced to zero or non-zero before they are compared, so a flag stored as 1 and
  // one given as 2 count as equal. The two tests after this one do the same.
  if ((qos->protocol.vendor_specific_entity != 0) != (self->_vendorSpecificEntity != 0)) {
    return "protocol.vendor_specific_entity";
  }
  if ((qos->protocol.meta_entity != 0) != (self->_metaEntity != 0)) {
    return "protocol.meta_entity";
  }
  // Statelessness is not read from a field of its own: it follows from whether the protocol policy
  // asks for a reserved object id, and that answer must match the one the reader keeps.
  if ((DDS_DataReaderProtocolQosPolicy_is_reserved_object_idI(&qos->protocol) != 0) !=
      (self->_statelessEntity != 0)) {
    return "protocol.stateless_entity";
  }
  // An id of 0 asks for no particular id and passes. For a reader with entity id 0x00000507 the
  // object id is 5, so 0 and 5 are accepted and 6 is reported as "protocol".
  if (qos->protocol.rtps_object_id != 0 && static_cast<DDS_Long>(qos->protocol.rtps_object_id) != objectIdOf(self)) {
    return "protocol";
  }
  return nullptr;
}

// The presentation property a conversion filled, with the arrays it made released on every path
// (a refused change included), and the multicast policy the conversion resolved.
struct ConvertedProperty {
  // The property is what applyQos hands to the presentation service; the multicast policy only
  // receives the conversion's output and is not copied back to the reader.
  PRESPsReaderProperty property;
  DDS_TransportMulticastQosPolicy multicast;
  ConvertedProperty() {
    // Both members are initialized before any conversion runs, because the destructor finalizes
    // them even when the conversion fails partway.
    PRESPsReaderProperty_initialize(&property);
    DDS_TransportMulticastQosPolicy_initialize(&multicast);
  }
  ~ConvertedProperty() {
    DDS_DataReaderQos_finalize_presentation_qosI(&property);
    DDS_TransportMulticastQosPolicy_finalize(&multicast);
  }
  // A member-wise copy would leave two objects finalizing the same arrays, so copying is ruled
  // out.
  ConvertedProperty(const ConvertedProperty &) = delete;
  ConvertedProperty &operator=(const ConvertedProperty &) = delete;
};

// The reader's side of the set_qos frame.
struct ReaderQosSide {
  using Endpoint = DDS_DataReader;
  using Qos = DDS_DataReaderQos;
  using LocalQos = LocalReaderQos;
  // The sentinel is recognised by its address, not its contents: a copy of
  // DDS_DATAREADER_QOS_DEFAULT is treated as an ordinary QoS.
  static bool isDefault(const Qos *qos) { return qos == &DDS_DATAREADER_QOS_DEFAULT; }
  static DDS_ReturnCode_t resolveDefault(Endpoint *self, Qos *out) {
    // The lookup takes the topic's name as well as the subscriber, so the default can depend on
    // the topic the reader was created for.
    const DDS_ReturnCode_t result = DDS_Subscriber_get_default_datareader_qos_w_topic_name(
        self->_subscriber, out, DDS_TopicDescription_get_name(self->_topicDescription));
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, "DDS_DataReader_set_qos", &DDS_LOG_GET_FAILURE_s, "default reader qos");
    }
    return result;
  }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DataReaderQos_copy(out, in); }
};

// The checks and the change of DDS_DataReader_set_qos after the hook: qos is resolved.
DDS_ReturnCode_t applyQos(DDS_DataReader *self, const DDS_DataReaderQos *qos, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  // All checks come before the service call that makes the change, so a refusal at any of them
  // leaves the reader's QoS as it was. The order also fixes the return code when several things
  // are wrong: an inconsistent QoS is reported as such even if it also changes an immutable
  // policy.
  if (!DDS_DataReaderQos_is_consistentI(qos, participant)) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_INCONSISTENT_QOS);
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  DDS_Long keyKind = 0;
  const DDS_ReturnCode_t keyResult = DDS_TopicDescription_get_key_kind(self->_topicDescription, &keyKind);
  if (keyResult != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "key kind");
    return keyResult;
  }
  // Only topics without a key have this extra rule; for keyed topics total and per-instance limits
  // may differ.
  if (keyKind == PRES_TYPEPLUGIN_NO_KEY && !keylessLimitsAgree(qos, method)) {
    return DDS_RETCODE_INCONSISTENT_POLICY;
  }
  // Compares against the values kept in the reader, so setting an immutable policy to the value it
  // already has is accepted.
  if (const char *policy = changedImmutablePolicy(self, qos)) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, policy);
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // The conversion gets the reader's actual entity id: a QoS with rtps_object_id 0 keeps the id
  // the reader has, and the presentation reader's id never changes.
  PRESPsReader *reader = self->_presentationReader;
  const DDS_UnsignedLong entityId = reader->_parent.parent.guid.objectId;
  ConvertedProperty converted;
  // The const_cast is there because the conversion takes a non-const QoS pointer. Its results go
  // to converted, which releases them on the early return below as well as after the service call.
  DDS_ReturnCode_t result = DDS_DataReaderQos_to_presentation_qos(
      const_cast<DDS_DataReaderQos *>(qos), &converted.multicast, &converted.property,
      DDS_TopicDescription_get_name(self->_topicDescription), participant, entityId);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "interpret reader QoS");
    return result;
  }
  PRESService *service = reader->_parent.service;
  int failReason = PRES_RETCODE_OK;
  // This is the step that changes the reader; up to here everything worked on local data.
  if (!service->setLocalEndpointProperty(service, &failReason, &reader->_parent, &converted.property, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "reader QoS");
    result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    // failReason starts as OK, so a refusal that leaves it untouched could translate to
    // DDS_RETCODE_OK. The fallback turns that into DDS_RETCODE_ERROR, so a failed change never
    // looks like success.
    return result != DDS_RETCODE_OK ? result : DDS_RETCODE_ERROR;
  }
  // Reached only once the service has accepted the property, so the monitoring listener is not
  // told about refused changes.
  DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringDataReaderQosChanged, self);
  return DDS_RETCODE_OK;
}
}  // namespace

// Reads the QoS in stages: a presentation property is prepared from qos, the service fills it, it
// is converted back into qos, and the values fixed at creation are added from the reader. The
// stages write to the caller's qos directly, so after a failure its contents may be partly
// updated.
DDS_ReturnCode_t DDS_DataReader_get_qos(DDS_DataReader *self, DDS_DataReaderQos *qos) {
  const char *const METHOD = "DDS_DataReader_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_GET_QOS, 0, nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  if (!legalOnReader(self, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  PRESPsReaderProperty property;
  PRESPsReaderProperty_initialize(&property);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // The participant's maximum lengths for user data, properties and endpoint groups are passed in
  // because the property has to be prepared before the service writes into it.
  if (DDS_DataReaderQos_setup_presentation_qosI(
          qos, &property, DDS_DomainParticipant_get_reader_user_data_max_lengthI(participant),
          DDS_DomainParticipant_get_reader_property_list_max_lengthI(participant),
          DDS_DomainParticipant_get_reader_property_string_max_lengthI(participant),
          DDS_DomainParticipant_get_endpoint_group_max_countI(participant),
          DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(participant)) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "prepare QoS");
    result = DDS_RETCODE_ERROR;
  }
  PRESPsReader *reader = self->_presentationReader;
  PRESService *service = reader->_parent.service;
  // From here each stage runs only if result is still OK, rather than returning early, so that
  // every path reaches the finalize call at the end.
  if (result == DDS_RETCODE_OK && !service->getLocalEndpointProperty(service, &property, &reader->_parent, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_GET_s, "QoS");
    result = DDS_RETCODE_ERROR;
  }
  if (result == DDS_RETCODE_OK && DDS_DataReaderQos_from_presentation_qos(qos, &property) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "QoS");
    result = DDS_RETCODE_ERROR;
  }
  if (result == DDS_RETCODE_OK) {
    // The object id passed is the one the reader really has, even if it was created with
    // rtps_object_id 0. Multicast is copied from the reader, which holds the value resolved at
    // creation, the same one changedImmutablePolicy compares with.
    result = DDS_EndpointQos_copy_creation_valuesI(
        self, qos, static_cast<DDS_UnsignedLong>(objectIdOf(self)),
        [self](DDS_DataReaderQos *q) { return DDS_TransportMulticastQosPolicy_copy(&q->multicast, &self->_multicast); },
        "transport_multicast", SUB, METHOD);
  }
  DDS_DataReaderQos_finalize_presentation_policiesI(&property);
  return result;
}

DDS_ReturnCode_t DDS_DataReader_set_qos(DDS_DataReader *self, const DDS_DataReaderQos *qos) {
  const char *const METHOD = "DDS_DataReader_set_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_SET_QOS, 0, nullptr);
  // The before and after hooks are loaded as a pair from the participant and handed to the shared
  // set_qos frame, which also uses ReaderQosSide for the default sentinel and for copying.
  const DDS_EndpointHooks hooks =
      DDS_EndpointHooks_load(self->_entity._participant, &DDS_FactoryParticipantListener::on_before_datareader_qos_set,
                             &DDS_FactoryParticipantListener::on_after_datareader_qos_set);
  // applyQos receives the resolved QoS, not the caller's pointer, so it never has to deal with the
  // default sentinel. METHOD is passed along so that its messages carry the public function's
  // name.
  return DDS_EndpointQos_setI<ReaderQosSide>(
      self, qos, hooks, [&](const DDS_DataReaderQos *resolved) { return applyQos(self, resolved, METHOD); }, SUB,
      METHOD);
}

DDS_ReturnCode_t DDS_DataReader_set_qos_with_profile(DDS_DataReader *self, const char *library_name,
                                                     const char *profile_name) {
  const char *const METHOD = "DDS_DataReader_set_qos_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // The topic's name is needed for the profile lookup below, so a reader without a topic
  // description is turned away first.
  if (self->_topicDescription == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "unexpected error");
    return DDS_RETCODE_ERROR;
  }
  // The profile's QoS is copied under the factory's lock: once the lock is given back, a reload
  // may discard the document that held it.
  LocalReaderQos localQos;
  DDS_ReturnCode_t result = DDS_Subscriber_copy_reader_profile_qosI(
      METHOD, self->_subscriber, library_name, profile_name, DDS_TopicDescription_get_name(self->_topicDescription),
      &localQos.qos);
  if (result != DDS_RETCODE_OK) {
    return result;
  }
  // Going through the public call gives a profile's QoS the same checks and hooks as one passed by
  // the application. Since localQos has its own address, it is never taken for the default
  // sentinel.
  result = DDS_DataReader_set_qos(self, &localQos.qos);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "qos");
  }
  return result;
}

DDS_ReturnCode_t DDS_DataReader_get_property_change_epoch(DDS_DataReader *self,
                                                          DDS_UnsignedLongLong *property_change_epoch) {
  const char *const METHOD = "DDS_DataReader_get_property_change_epoch";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property_change_epoch == nullptr, "property_change_epoch",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!legalOnReader(self, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Starts as an error, unlike in applyQos, so a failure that sets no reason is still reported as
  // one.
  int failReason = PRES_RETCODE_ERROR;
  int64_t epoch = 0;
  // The epoch is read into a local first; the caller's variable is written only after success and
  // keeps its old value on every error return.
  if (!PRESPsService_getLocalEndpointPropertyChangeEpoch(DDS_DomainParticipant_get_publish_subscribe_serviceI(participant),
                                                        &failReason, &epoch, &self->_presentationReader->_parent,
                                                        worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_GET_s, "reader property change epoch");
    const DDS_ReturnCode_t result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    return result != DDS_RETCODE_OK ? result : DDS_RETCODE_ERROR;
  }
  *property_change_epoch = static_cast<DDS_UnsignedLongLong>(epoch);
  return DDS_RETCODE_OK;
}
