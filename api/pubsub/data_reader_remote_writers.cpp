// A data reader towards its matched writers: application acknowledgment, remote-writer queues the
// application feeds, the matched publications and their data, the last sequence number of one
// publication and the wait for historical data.
#include "api/pubsub/data_reader_remote_writers.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/status_conversions.h"
#include "api/base/write_params_conversions.h"
#include "api/builtin/builtin_entities.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/builtin_topic_name.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/typed_endpoints.h"
#include "api/domain/domain_log.h"
#include "api/domain/entity.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer_matched.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/subscriber_log.h"
#include "api/pubsub/wait_timeout.h"
#include "api/qos/data_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/multi_channel.h"
#include "api/qos/property_qos_policy.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_app_ack.h"
#include "presentation/reader/reader_historical_data.h"
#include "presentation/reader/reader_remote_writer_queues.h"
#include "presentation/reader/reader_status.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/remote/remote_endpoint_property.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t GROUP = 0xC5;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }

const QEXLogMessage NOT_ENABLED = {msg(0x00), "not enabled\n"};

// Room for the names of publication data.
constexpr DDS_Long kNameLength = 255;

// Treats a null pointer and a nil handle alike, so callers report both as the same bad parameter.
// It does not look at which non-zero value isValid holds.
bool isValidHandle(const DDS_InstanceHandle_t *handle) { return handle != nullptr && handle->isValid != 0; }

// Returns by value, so the result outlives the caller's GUID. The pointer is passed on untested
// and must have been checked before.
MIGRtpsGuid presentationGuid(const DDS_GUID_t *guid) {
  MIGRtpsGuid out{};
  DDS_GUID_copy_to_pres_guid(guid, &out);
  return out;
}

// The checks after the arguments that every operation here makes: enabled, worker, legal; the
// worker, or null after the logged refusal in *result.
REDAWorker *enter(DDS_DataReader *self, const char *method, DDS_ReturnCode_t *result, bool quietDisabled = false) {
  // Dereferences self, so each caller checks it for null first. *result is written only on a
  // refusal, which is why callers start it at DDS_RETCODE_OK.
  if (DDS_DataReader_is_enabledI(&self->_entity) == DDS_BOOLEAN_FALSE) {
    // Lowers only the log level. The return code is NOT_ENABLED either way, and the operation is
    // still not carried out.
    if (quietDisabled) {
      DDSLog_warning(SUB, method, &NOT_ENABLED);
    } else {
      DDSLog_error(SUB, method, &NOT_ENABLED);
    }
    *result = DDS_RETCODE_NOT_ENABLED;
    return nullptr;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // Asked with the worker fetched just above, so the order of these two steps is fixed.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    *result = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}

// For use after a call that has already failed. If the reason converts to OK, for instance because
// it was left at its starting value PRES_RETCODE_OK, the answer becomes ERROR, so that a failure
// is not reported as success.
DDS_ReturnCode_t mapped(int failReason) {
  const DDS_ReturnCode_t result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
  return result != DDS_RETCODE_OK ? result : DDS_RETCODE_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Application acknowledgment
// ---------------------------------------------------------------------------------------------
enum class AckForm { SAMPLE, UP_THROUGH };

// Serves the four public sample acknowledgments, which differ in the form, in whether a response
// is given and in the method name used for logging.
DDS_ReturnCode_t acknowledgeSample(DDS_DataReader *self, const DDS_SampleInfo *sample_info,
                                   const DDS_AckResponseData_t *response_data, AckForm form, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, sample_info == nullptr, "sample_info", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, method, &result);
  if (worker == nullptr) {
    return result;
  }
  // The sample is named by what its info records, a writer GUID and a sequence number. The data
  // itself is not needed, so its loan plays no part here.
  DDS_SampleIdentity_t identity;
  DDS_SampleInfo_get_sample_identity(sample_info, &identity);
  const MIGRtpsGuid virtualWriter = presentationGuid(&identity.writer_guid);
  PRESSequenceOctet response{};
  if (response_data != nullptr) {
    // The const_cast is there only because the conversion takes a non-const pointer.
    DDS_AckResponseData_t_to_presentation_dataI(const_cast<DDS_AckResponseData_t *>(response_data), &response);
  }
  // A null pointer stands for "no response", which differs from a response that is present but
  // empty. Passing &response every time would erase that difference.
  const PRESSequenceOctet *responsePointer = response_data != nullptr ? &response : nullptr;
  int failReason = PRES_RETCODE_OK;
  // Both calls take the same arguments. The form only decides whether the identity names a single
  // sample or the upper end of a range.
  const int ok =
      form == AckForm::SAMPLE
          ? PRESPsReader_acknowledgeSample(self->_presentationReader, &failReason, &virtualWriter,
                                           &identity.sequence_number, responsePointer, worker)
          : PRESPsReader_acknowledgeUpThroughSample(self->_presentationReader, &failReason, &virtualWriter,
                                                    &identity.sequence_number, responsePointer, worker);
  if (!ok) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "acknowledge failed");
    return mapped(failReason);
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Remote-writer queues
// ---------------------------------------------------------------------------------------------
// The writer property a queue is made from, released on every path.
struct QueueWriterProperty {
  // Initialised in the constructor and finalised in the destructor, so even a conversion that
  // stops halfway is cleaned up when addQueue returns.
  PRESPsWriterProperty property;
  QueueWriterProperty() { PRESPsWriterProperty_initialize(&property); }
  ~QueueWriterProperty() { DDS_DataWriterQos_finalize_presentation_qosI(&property); }
  // Copying is forbidden because both copies would finalise the same contents.
  QueueWriterProperty(const QueueWriterProperty &) = delete;
  QueueWriterProperty &operator=(const QueueWriterProperty &) = delete;
};

// One body for add and assert. onlyWhenMissing makes an existing queue count as success and also
// changes the code returned when the QoS cannot be converted.
DDS_ReturnCode_t addQueue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid,
                          const DDS_DataWriterQos *datawriterQos, bool onlyWhenMissing, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, queue_writer_guid == nullptr, "queue_writer_guid",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, datawriterQos == nullptr, "datawriterQos", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, method, &result);
  if (worker == nullptr) {
    return result;
  }
  const MIGRtpsGuid guid = presentationGuid(queue_writer_guid);
  // An existing queue is accepted as it is: the given QoS is neither converted nor compared with
  // the one the queue was made from.
  if (onlyWhenMissing && PRESPsReader_remoteWriterQueueExists(self->_presentationReader, &guid, worker)) {
    return DDS_RETCODE_OK;
  }
  QueueWriterProperty converted;
  // The conversion starts from the presentation defaults; the entity id is the queue writer's.
  result = DDS_DataWriterQos_to_presentation_qosI(const_cast<DDS_DataWriterQos *>(datawriterQos), &converted.property,
                                                  self->_entity._participant, guid.objectId);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "interpret writer QoS");
    // The assert form answers a plain ERROR here, while the add form passes on the conversion's
    // own code. Both log the same message.
    return onlyWhenMissing ? DDS_RETCODE_ERROR : result;
  }
  // converted is finalised as soon as this function returns, so the property is available to the
  // queue only for the length of this call.
  if (!PRESPsReader_addRemoteWriterQueue(self->_presentationReader, &guid, &converted.property, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "remote writer queue");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// The change a queue receives: kind, the caller's sample (none for a dispose or unregister) and
// the identity, time, instance and GUIDs of the write parameters.
PRESCstReaderCollatorLocalData localDataOf(DDS_Long kind, const void *sample, const DDS_WriteParams_t *params) {
  // The write parameters go through a temporary DDS_SampleInfo, so the existing conversion fills
  // the identity, time, handle and GUIDs, and only the copy into the queue's form is done here.
  DDS_SampleInfo info{};
  DDS_WriteParams_to_pres_sample_info(params, &info);
  PRESCstReaderCollatorLocalData data{};
  // A kind other than dispose or unregister ends up with flags 0, the same as data. addToQueue
  // therefore refuses unknown kinds before calling this.
  data.kindFlags = kind == PRES_PS_READER_SAMPLE_KIND_DISPOSE      ? PRES_CST_READER_COLLATOR_LOCAL_DISPOSE
                   : kind == PRES_PS_READER_SAMPLE_KIND_UNREGISTER ? PRES_CST_READER_COLLATOR_LOCAL_UNREGISTER
                                                                   : 0u;
  // The queue's structure holds a non-const pointer, hence the cast; the sample is passed by
  // address and not copied here.
  data.userData = const_cast<void *>(sample);
  // An invalid time (negative seconds) is replaced by the reader's current time.
  data.timestamp = info.source_timestamp;
  // Brings isValid down to 0 or 1, so a handle marked with 2 also gives 1. Without a valid handle
  // the key hash stays all zero from the initialisation.
  data.keyHashValid = info.instance_handle.isValid != 0 ? 1 : 0;
  if (data.keyHashValid) {
    // The loop runs over the size of the target and reads the same number of octets from the
    // source. Should either array change size, the build stops here instead of the loop reading
    // past the end.
    static_assert(sizeof data.keyHash.value == sizeof info.instance_handle.keyHash);
    for (size_t i = 0; i < sizeof data.keyHash.value; ++i) {
      data.keyHash.value[i] = info.instance_handle.keyHash[i];
    }
    // The length is cut to the size of the array, since it comes from the caller's parameters. If
    // the array holds 16 octets, a length of 20 is stored as 16 and a length of 8 stays 8.
    data.keyHash.length = info.instance_handle.length <= sizeof data.keyHash.value ? info.instance_handle.length
                                                                                  : sizeof data.keyHash.value;
  }
  // The same number is used for sn and virtualSn, so in the queue the change has one sequence
  // number under both names.
  data.sn = info.original_publication_virtual_sequence_number;
  data.virtualWriterGuid = info.original_publication_virtual_guid;
  data.virtualSn = info.original_publication_virtual_sequence_number;
  // The related identity is carried separately from the change's own, so a change can refer to
  // another writer's sample without taking over its number.
  data.relatedVirtualWriterGuid = info.related_original_publication_virtual_guid;
  data.relatedVirtualSn = info.related_original_publication_virtual_sequence_number;
  data.sourceGuid = info.source_guid;
  data.relatedSourceGuid = info.related_source_guid;
  data.relatedReaderGuid = info.related_subscription_guid;
  // The cast keeps the flag bits and changes only the signedness.
  data.statusFlags = static_cast<uint32_t>(info.flag);
  return data;
}

// Common road of the data, dispose and unregister entry points. It checks arguments first, then
// the reader's state, and builds the change only once both have passed.
DDS_ReturnCode_t addToQueue(DDS_DataReader *self, DDS_Long kind, const void *local_data,
                            const DDS_GUID_t *queue_writer_guid, const DDS_WriteParams_t *write_params,
                            const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // The sample is required for data only; a dispose or unregister is described by the write
  // parameters alone.
  DDSLog_checkParameter(SUB, method, kind == PRES_PS_READER_SAMPLE_KIND_DATA && local_data == nullptr, "local_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, queue_writer_guid == nullptr, "queue_writer_guid",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, write_params == nullptr, "write_params", return DDS_RETCODE_BAD_PARAMETER);
  // Also catches the -1 that the dispose-or-unregister entry point puts in place of the data kind.
  DDSLog_checkParameter(SUB, method,
                        kind != PRES_PS_READER_SAMPLE_KIND_DATA && kind != PRES_PS_READER_SAMPLE_KIND_DISPOSE &&
                            kind != PRES_PS_READER_SAMPLE_KIND_UNREGISTER,
                        "kind", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, method, &result);
  if (worker == nullptr) {
    return result;
  }
  PRESCstReaderCollatorLocalData data =
      localDataOf(kind, kind == PRES_PS_READER_SAMPLE_KIND_DATA ? local_data : nullptr, write_params);
  const MIGRtpsGuid guid = presentationGuid(queue_writer_guid);
  if (!PRESPsReader_addSampleToRemoteWriterQueue(self->_presentationReader, &data, &guid, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "add sample to remote writer queue");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Publication data
// ---------------------------------------------------------------------------------------------
// The remote-writer property lent the data's buffers, and what it owns released on every path;
// given back to the service once a look-up filled it.
struct LentWriterProperty {
  // Its topic, typeName and partition pointers are aimed at the arrays below, in the same object,
  // before the look-up writes through them.
  PRESPsRemoteWriterProperty property;
  // The service writes whole 256-octet names: work buffers, copied into the data afterwards.
  char topic[kNameLength + 1]{};
  // 255 characters and the terminator give 256 octets, the size a whole name needs.
  char typeName[kNameLength + 1]{};
  char partition[256]{};
  // Set shortly before the look-up and used by the destructor only when filled is true, so an
  // earlier return may leave service and worker null.
  PRESPsService *service{};
  REDAWorker *worker{};
  // Tells the destructor whether the service has to get the property back. It stays false when the
  // setup or the look-up fails.
  bool filled{};
  LentWriterProperty() { PRESPsRemoteWriterProperty_initialize(&property); }
  ~LentWriterProperty() {
    // The property, name and locator filter policies are finalised on each way out, including
    // returns before they were set up, which relies on the constructor having initialised the
    // whole property. The return to the service comes after them and only for a filled property.
    PRESPsPublicationParameter &p = property.parameter;
    DDS_PropertyQosPolicy_finalize_presentation_policyI(&p.propertyQosPolicy);
    DDS_EntityNameQosPolicy_finalize_presentation_policyI(&p.publicationName);
    DDS_LocatorFilterQosPolicy_finalize_presentation_qos_propertyI(&p.locatorFilterQosProperty);
    if (filled) {
      PRESPsService_returnRemoteWriterProperty(service, &property, worker);
    }
  }
  // A copy would hold pointers into the arrays of the original object and would give the same
  // property back twice, so copying is forbidden.
  LentWriterProperty(const LentWriterProperty &) = delete;
  LentWriterProperty &operator=(const LentWriterProperty &) = delete;
};
}  // namespace

// Runs in three stages: lend buffers to a property, let the service fill it, then copy the result
// into data. *failReason carries a reason only when the look-up itself failed; on other failures
// it stays PRES_RETCODE_OK, so a caller can tell an unknown writer from a local failure. After a
// failure data may be partly changed.
DDS_ReturnCode_t DDS_PublicationBuiltinTopicData_from_remote_writerI(DDS_PublicationBuiltinTopicData *data,
                                                                    DDS_DomainParticipant *participant,
                                                                    const MIGRtpsGuid *localReaderGuid,
                                                                    const MIGRtpsGuid *writerGuid, int *failReason,
                                                                    const char *method, uint32_t submodule,
                                                                    uint32_t lookupFailureLevel) {
  DDSLog_precondition(submodule, method,
                      data == ((void *)0) || participant == ((void *)0) || writerGuid == ((void *)0) ||
                          failReason == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  *failReason = PRES_RETCODE_OK;
  // Both strings get room for 255 characters now, because the names are copied into them at the
  // very end.
  if (!DDS_String_alloc_if_necessary(&data->topic_name, kNameLength, method, "topic_name") ||
      !DDS_String_alloc_if_necessary(&data->type_name, kNameLength, method, "type_name")) {
    return DDS_RETCODE_ERROR;
  }
  // Declared before the first policy setup, so that each early return below runs its destructor.
  LentWriterProperty lent;
  PRESPsPublicationParameter &p = lent.property.parameter;
  p.topic = lent.topic;
  p.typeName = lent.typeName;
  // A writer's data is bounded by the limits of writers and publishers, so that what a peer writer
  // announces within them is neither cut nor refused.
  if (DDS_UserDataQosPolicy_setup_presentation_policyI(&data->user_data, &p.userDataQosPolicy,
                                                       DDS_DomainParticipant_get_writer_user_data_max_lengthI(
                                                           participant)) != 0) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "user_data");
    return DDS_RETCODE_ERROR;
  }
  // The limits below come from the participant, each for its own kind of data, and each setup must
  // be done before the look-up, which writes into what was set up.
  if (DDS_TopicDataQosPolicy_setup_presentation_policyI(
          &data->topic_data, &p.topicDataQosPolicy, DDS_DomainParticipant_get_topic_data_max_lengthI(participant)) !=
      0) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "topic_data");
    return DDS_RETCODE_ERROR;
  }
  // The limit is the publisher's and not the subscriber's, because the group data of a writer
  // comes from its publisher.
  if (DDS_GroupDataQosPolicy_setup_presentation_policyI(
          &data->group_data, &p.groupDataQosPolicy,
          DDS_DomainParticipant_get_publisher_group_data_max_lengthI(participant)) != 0) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "group_data");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_setup_presentation_policyI(&data->publication_name, &p.publicationName, kNameLength) !=
      DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "publication_name");
    return DDS_RETCODE_ERROR;
  }
  // The partition names pass through a work buffer.
  p.partitionQosPolicy.str = lent.partition;
  // The maximum is the full 256 octets of the work buffer. The length starts at 0, as nothing has
  // been written yet.
  p.partitionQosPolicy._maximum = sizeof lent.partition;
  p.partitionQosPolicy._length = 0;
  const DDS_ReturnCode_t filterResult = DDS_LocatorFilterQosPolicy_setup_presentation_qos_propertyI(
      &data->locator_filter, &p.locatorFilterQosProperty, DDS_DomainParticipant_get_channel_seq_max_lengthI(participant),
      DDS_DomainParticipant_get_channel_filter_expression_max_lengthI(participant));
  // Unlike its neighbours, this failure passes on the setup's own code instead of a plain ERROR.
  if (filterResult != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "locator_filter_data");
    return filterResult;
  }
  // Takes only the limits for the list and its strings, no part of data. What it sets up is
  // released by the destructor of lent.
  if (DDS_PropertyQosPolicy_setup_presentation_policyI(
          &p.propertyQosPolicy, DDS_DomainParticipant_get_writer_property_list_max_lengthI(participant),
          DDS_DomainParticipant_get_writer_property_string_max_lengthI(participant)) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "property");
    return DDS_RETCODE_ERROR;
  }
  // Stored in lent and not in locals, because the destructor needs the same service and worker to
  // give the property back.
  lent.service = DDS_DomainParticipant_get_publish_subscribe_serviceI(participant);
  lent.worker = DDS_DomainParticipant_get_workerI(participant);
  // Starts as an error, so a look-up that fails without giving a reason is still reported as one.
  int reason = PRES_RETCODE_ERROR;
  if (!PRESPsService_getRemoteWriterProperty(lent.service, &reason, &lent.property, localReaderGuid, writerGuid,
                                             lent.worker)) {
    // The caller sets the level, since a missing writer may be an error to one caller and expected
    // by another.
    DDSLog_emit(submodule, lookupFailureLevel, method, &DDS_LOG_GET_FAILURE_s, "publication_data");
    *failReason = reason;
    return mapped(reason);
  }
  // Set directly after the successful look-up and before the next possible return; otherwise a
  // failure below would leave the property with this function and never return it.
  lent.filled = true;
  // Makes room for 16 locators before the copy writes into the sequence.
  if (DDS_LocatorSeq_ensure_maximum(&data->unicast_locators, 16) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "unicast_locators");
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t copied = DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI(data, &lent.property);
  if (copied != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_COPY_FAILURE_s, "publication_data");
    return copied;
  }
  // The names sit in the work buffers of lent, which vanish on return, so they are copied into the
  // strings allocated at the start.
  if (!DDS_BuiltinTopicData_copy_nameI(&data->topic_name, lent.topic, method, submodule, "topic_name") ||
      !DDS_BuiltinTopicData_copy_nameI(&data->type_name, lent.typeName, method, submodule, "type_name")) {
    DDSLog_error(submodule, method, &DDS_LOG_COPY_FAILURE_s, "publication_data");
    return DDS_RETCODE_ERROR;
  }
  // Must come before the two prefix copies, which read data->key.
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&data->key, writerGuid);
  DDS_BuiltinTopicKey_copy_prefixI(&data->participant_key, &data->key);
  // An RTPS GUID is a prefix shared by everything in one participant, followed by an entity id,
  // which is the fourth value here. A writer key {1, 2, 3, w} thus gives the participant key {1,
  // 2, 3, DDS_ENTITY_ID_PARTICIPANT}.
  data->participant_key.value[3] = DDS_ENTITY_ID_PARTICIPANT;
  // Only the prefix is taken from the writer's key; this line does not supply an entity id for the
  // publisher.
  DDS_BuiltinTopicKey_copy_prefixI(&data->publisher_key, &data->key);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Application acknowledgment
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DataReader_acknowledge_allI(DDS_DataReader *self, const DDS_AckResponseData_t *response_data) {
  const char *const METHOD = "DDS_DataReader_acknowledge_allI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Follows the same steps as acknowledgeSample but without a sample identity, since no single
  // writer or sequence number is meant.
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, METHOD, &result);
  if (worker == nullptr) {
    return result;
  }
  PRESSequenceOctet response{};
  if (response_data != nullptr) {
    DDS_AckResponseData_t_to_presentation_dataI(const_cast<DDS_AckResponseData_t *>(response_data), &response);
  }
  int failReason = PRES_RETCODE_OK;
  // As in acknowledgeSample, a null response pointer says that no response was given.
  if (!PRESPsReader_acknowledgeAll(self->_presentationReader, &failReason, response_data != nullptr ? &response : nullptr,
                                   worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "acknowledge all failed");
    return mapped(failReason);
  }
  return DDS_RETCODE_OK;
}

// Tests self itself so that the message names the public function; otherwise it would name the
// internal one it calls.
DDS_ReturnCode_t DDS_DataReader_acknowledge_all(DDS_DataReader *self) {
  DDSLog_checkParameter(SUB, "DDS_DataReader_acknowledge_all", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DataReader_acknowledge_allI(self, nullptr);
}

DDS_ReturnCode_t DDS_DataReader_acknowledge_sample(DDS_DataReader *self, const DDS_SampleInfo *sample_info) {
  return acknowledgeSample(self, sample_info, nullptr, AckForm::SAMPLE, "DDS_DataReader_acknowledge_sample");
}

// A null response_data is accepted and leads to the same call as the form without a response.
DDS_ReturnCode_t DDS_DataReader_acknowledge_sample_w_response(DDS_DataReader *self, const DDS_SampleInfo *sample_info,
                                                              const DDS_AckResponseData_t *response_data) {
  return acknowledgeSample(self, sample_info, response_data, AckForm::SAMPLE,
                           "DDS_DataReader_acknowledge_sample_w_response");
}

// The given sample is the upper end of what is acknowledged, for the writer named in its identity.
DDS_ReturnCode_t DDS_DataReader_acknowledge_up_through_this_sample(DDS_DataReader *self,
                                                                   const DDS_SampleInfo *sample_info) {
  return acknowledgeSample(self, sample_info, nullptr, AckForm::UP_THROUGH,
                           "DDS_DataReader_acknowledge_up_through_this_sample");
}

DDS_ReturnCode_t DDS_DataReader_acknowledge_up_through_this_sample_w_response(
    DDS_DataReader *self, const DDS_SampleInfo *sample_info, const DDS_AckResponseData_t *response_data) {
  return acknowledgeSample(self, sample_info, response_data, AckForm::UP_THROUGH,
                           "DDS_DataReader_acknowledge_up_through_this_sample_w_response");
}

// ---------------------------------------------------------------------------------------------
// Remote-writer queues
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DataReader_add_remote_writer_queue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid,
                                                        const DDS_DataWriterQos *datawriterQos) {
  // With false, the queue is not looked up first, so whether a second queue for the same GUID is
  // accepted is left to the presentation reader.
  return addQueue(self, queue_writer_guid, datawriterQos, false, "DDS_DataReader_add_remote_writer_queue");
}

// May be repeated for the same GUID: once the queue exists, later calls answer OK and ignore the
// QoS they bring.
DDS_ReturnCode_t DDS_DataReader_assert_remote_writer_queue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid,
                                                           const DDS_DataWriterQos *datawriterQos) {
  return addQueue(self, queue_writer_guid, datawriterQos, true, "DDS_DataReader_assert_remote_writer_queue");
}

DDS_ReturnCode_t DDS_DataReader_delete_remote_writer_queue(DDS_DataReader *self, const DDS_GUID_t *queue_writer_guid) {
  const char *const METHOD = "DDS_DataReader_delete_remote_writer_queue";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, queue_writer_guid == nullptr, "queue_writer_guid",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, METHOD, &result);
  if (worker == nullptr) {
    return result;
  }
  const MIGRtpsGuid guid = presentationGuid(queue_writer_guid);
  // This call answers with a reason code and not with zero or non-zero, so it is converted
  // directly. mapped would be wrong here, as it turns OK into ERROR.
  result = DDS_ReturnCode_from_presentation_return_codeI(
      PRESPsReader_deleteRemoteWriterQueue(self->_presentationReader, &guid, worker));
  // No queue of that GUID is the caller's to judge: answered without a message.
  if (result != DDS_RETCODE_OK && result != DDS_RETCODE_PRECONDITION_NOT_MET) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETE_FAILURE_s, "remote writer queue");
  }
  return result;
}

DDS_ReturnCode_t DDS_DataReader_delete_all_remote_writer_queues(DDS_DataReader *self) {
  const char *const METHOD = "DDS_DataReader_delete_all_remote_writer_queues";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // The true asks enter for a warning when the reader is not enabled; the caller still receives
  // NOT_ENABLED.
  REDAWorker *worker = enter(self, METHOD, &result, true);
  if (worker == nullptr) {
    return result;
  }
  if (!PRESPsReader_deleteAllRemoteWriterQueues(self->_presentationReader, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_DELETE_FAILURE_s, "remote writer queues");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// The only entry point here that can pass the data kind through to addToQueue, so it is also the
// only one for which a null local_data is refused.
DDS_ReturnCode_t DDS_DataReader_add_sample_to_remote_writer_queue_untypedI(DDS_DataReader *self,
                                                                          const void *local_data,
                                                                          const DDS_GUID_t *queue_writer_guid,
                                                                          const DDS_WriteParams_t *write_params) {
  return addToQueue(self, PRES_PS_READER_SAMPLE_KIND_DATA, local_data, queue_writer_guid, write_params,
                    "DDS_DataReader_add_sample_to_remote_writer_queue_untypedI");
}

DDS_ReturnCode_t DDS_DataReader_add_dispose_or_unregister_to_remote_writer_queue(DDS_DataReader *self,
                                                                                 const DDS_GUID_t *queue_writer_guid,
                                                                                 const DDS_WriteParams_t *write_params,
                                                                                 DDS_Long kind) {
  // The data kind is not allowed here and is replaced by -1. Left as it was, it would be refused
  // for its null local_data and the log would blame a parameter this function does not have; with
  // -1 the log names "kind".
  return addToQueue(self, kind == PRES_PS_READER_SAMPLE_KIND_DATA ? -1 : kind, nullptr, queue_writer_guid,
                    write_params, "DDS_DataReader_add_dispose_or_unregister_to_remote_writer_queue");
}

// Passes a fixed kind to the common function, whose name therefore appears in the log messages.
// The same holds for the unregister form.
DDS_ReturnCode_t DDS_DataReader_add_dispose_to_remote_writer_queue(DDS_DataReader *self,
                                                                   const DDS_GUID_t *queue_writer_guid,
                                                                   const DDS_WriteParams_t *write_params) {
  return DDS_DataReader_add_dispose_or_unregister_to_remote_writer_queue(self, queue_writer_guid, write_params,
                                                                        PRES_PS_READER_SAMPLE_KIND_DISPOSE);
}

DDS_ReturnCode_t DDS_DataReader_add_unregister_to_remote_writer_queue(DDS_DataReader *self,
                                                                      const DDS_GUID_t *queue_writer_guid,
                                                                      const DDS_WriteParams_t *write_params) {
  return DDS_DataReader_add_dispose_or_unregister_to_remote_writer_queue(self, queue_writer_guid, write_params,
                                                                        PRES_PS_READER_SAMPLE_KIND_UNREGISTER);
}

// ---------------------------------------------------------------------------------------------
// Matched publications
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DataReader_get_matched_publications(DDS_DataReader *self,
                                                         DDS_InstanceHandleSeq *publication_handles) {
  const char *const METHOD = "DDS_DataReader_get_matched_publications";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Opened after the test of self, whose members it is given, and before the remaining checks, so
  // that their messages fall within the activity too.
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_GET_MATCHED_s, 6, "Pubs");
  DDSLog_checkParameter(SUB, METHOD, publication_handles == nullptr, "publication_handles",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, METHOD, &result);
  if (worker == nullptr) {
    return result;
  }
  PRESPsReader *reader = self->_presentationReader;
  // Filled by the begin step and used by the next and end steps. All three lambdas capture it by
  // reference, so they share the one iterator.
  REDACursor *iterator = nullptr;
  int failReason = PRES_RETCODE_OK;
  // The shared helper is given the walk in three parts: begin reports how many writers match, next
  // delivers one handle, and end closes the iteration. The strings supply the names it uses for
  // this reader's side.
  return DDS_Endpoint_get_matched_handlesI(
      SUB, METHOD, publication_handles,
      {"PRESPsReader_beginGetMatchingPsWriters", "PRESPsReader_endGetMatchingPsWriters",
       "matchingPsWritersCount inconsistent with sequenceMaxLength", "publication_handle_ref"},
      [&](int32_t *count) { return PRESPsReader_beginGetMatchingPsWriters(reader, &iterator, count, worker); },
      [&](DDS_InstanceHandle_t *handle) {
        return PRESPsReader_getNextMatchingPsWriter(reader, &failReason, iterator, handle, worker);
      },
      [&] { return PRESPsReader_endGetMatchingPsWriters(reader, iterator, worker); });
}

DDS_ReturnCode_t DDS_DataReader_get_matched_publication_data(DDS_DataReader *self,
                                                             DDS_PublicationBuiltinTopicData *publication_data,
                                                             const DDS_InstanceHandle_t *publication_handle) {
  const char *const METHOD = "DDS_DataReader_get_matched_publication_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_GET_MATCHED_DATA_s, 6,
                                  "Pubs");
  DDSLog_checkParameter(SUB, METHOD, publication_data == nullptr, "publication_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(publication_handle), "publication_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  // Only the outcome matters; the worker is not kept because the function called below fetches its
  // own.
  if (enter(self, METHOD, &result) == nullptr) {
    return result;
  }
  // The handle carries the writer's GUID, so no table is searched to find out which writer is
  // meant.
  const MIGRtpsGuid writer = DDS_InstanceHandle_to_guidI(publication_handle);
  int failReason = PRES_RETCODE_OK;
  // The reader's own GUID goes along, so the look-up can be made for this reader and not just for
  // the writer.
  result = DDS_PublicationBuiltinTopicData_from_remote_writerI(
      publication_data, self->_entity._participant, &self->_presentationReader->_parent.parent.guid, &writer,
      &failReason, METHOD, SUB);
  // A writer this reader is not matched with.
  if (result != DDS_RETCODE_OK && failReason == PRES_RETCODE_NOT_FOUND) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  return result;
}

DDS_ReturnCode_t DDS_DataReader_get_matched_publication_participant_data(
    DDS_DataReader *self, DDS_ParticipantBuiltinTopicData *participant_data,
    const DDS_InstanceHandle_t *publication_handle) {
  const char *const METHOD = "DDS_DataReader_get_matched_publication_participant_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_GET_MATCHED_DATA_s, 1,
                                  "Participant");
  DDSLog_checkParameter(SUB, METHOD, participant_data == nullptr, "participant_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(publication_handle), "publication_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  // Checks the enabled state directly, without enter, since this function needs no worker of its
  // own.
  if (DDS_DataReader_is_enabledI(&self->_entity) == DDS_BOOLEAN_FALSE) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  DDS_InstanceHandle_t participantHandle{};
  // The participant's handle is derived from the publication handle alone; the writer itself is
  // not looked up.
  DDS_Entity_instance_handle_to_participant_handleI(publication_handle, &participantHandle);
  // The participant is reached through the subscriber, and its answer is handed on unchanged, with
  // a message added on failure.
  const DDS_ReturnCode_t result = DDS_DomainParticipant_get_discovered_participant_data(
      DDS_Subscriber_get_participant(self->_subscriber), participant_data, &participantHandle);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "discovered_participant_data");
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Reliable-protocol services
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DataReader_set_last_publication_sequence_number(DDS_DataReader *self,
                                                                     const DDS_InstanceHandle_t *publication_handle,
                                                                     DDS_Long offset,
                                                                     const DDS_SequenceNumber_t *sequence_number) {
  const char *const METHOD = "DDS_DataReader_set_last_publication_sequence_number";
  // The three argument checks come before enter, so a bad argument on a disabled reader is
  // reported as BAD_PARAMETER and not as NOT_ENABLED.
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(publication_handle), "publication_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, sequence_number == nullptr, "sequence_number", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = enter(self, METHOD, &result);
  if (worker == nullptr) {
    return result;
  }
  const MIGRtpsGuid writer = DDS_InstanceHandle_to_guidI(publication_handle);
  int failReason = PRES_RETCODE_OK;
  // offset and sequence_number are passed on as given, without a range check here; the
  // presentation reader decides whether they can be used.
  if (!PRESPsReader_setLastReceivedSn(self->_presentationReader, &failReason, &writer, offset, sequence_number,
                                      worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "set_last_publication_sequence_number");
    return mapped(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataReader_wait_for_historical_data(DDS_DataReader *self, const DDS_Duration_t *max_wait) {
  const char *const METHOD = "DDS_DataReader_wait_for_historical_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, max_wait == nullptr, "max_wait", return DDS_RETCODE_BAD_PARAMETER);
  // Refuses a duration that cannot serve as a timeout before it is converted, so the conversion
  // below works only on accepted values.
  DDSLog_checkParameter(SUB, METHOD, !DDS_Duration_is_wait_timeoutI(max_wait), "max_wait",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_DataReader_is_enabledI(&self->_entity) == DDS_BOOLEAN_FALSE) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // This function makes its own checks in place of enter, so that a missing worker gets its own
  // message and the activity scope can open before the legal test.
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // Lives until the function returns, so it covers the whole wait as well as the messages logged
  // after it.
  DDS_EndpointActivityScope scope(&self->_entity, self->_topicDescription, &DDS_ACTIVITY_WAIT_FOR_HIST_DATA, 0,
                                  nullptr);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  QEXNtpTime timeout{};
  DDS_Duration_to_ntp_time(max_wait, &timeout);
  int failReason = PRES_RETCODE_OK;
  // Waits in the calling thread for up to the given time. Non-zero means the historical data
  // arrived; otherwise failReason says why not.
  if (PRESPsReader_waitForHistoricalData(self->_presentationReader, &failReason, &timeout, worker)) {
    return DDS_RETCODE_OK;
  }
  // Running out of time is an ordinary outcome of a wait, so it is answered with its own code and
  // without an error message.
  if (failReason == PRES_RETCODE_TIMEOUT) {
    return DDS_RETCODE_TIMEOUT;
  }
  DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "wait_for_historical_data");
  return mapped(failReason);
}
