#include "api/pubsub/data_writer_write.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/write_params_conversions.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_writer.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_log.h"
#include "korvane/dds_topic.h"
#include "presentation/pres_log.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_batch.h"
#include "presentation/writer/writer_instances.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xA2;

const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, G, 0x00), "not enabled\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x02), "!get %s\n"};

// The endianness and the flush mode the write road always hands the presentation writer: its own
// default encapsulation, and a flush that may block.
constexpr int32_t kDefaultEndianness = -1;
constexpr int kFlushMayBlock = 1;

// Sample kinds of the batch road.
constexpr int32_t kBatchWrite = 0;
constexpr int32_t kBatchUnregister = 1;
constexpr int32_t kBatchDispose = 2;

constexpr DDS_Octet kHandleSecure = 2;

enum class Family { Dispose, Unregister };

const char *unkeyedText(Family family) {
  return family == Family::Dispose ? "disposing unkeyed instance" : "unregistering unkeyed instance";
}
const char *instanceName(Family family) { return family == Family::Dispose ? "data" : "instance"; }
int32_t batchKind(Family family) { return family == Family::Dispose ? kBatchDispose : kBatchUnregister; }

// A handle the writer cannot take: logged, false.
bool handleCompatible(DDS_DataWriter *self, const DDS_InstanceHandle_t *handle, const char *method) {
  if (DDS_DataWriter_is_instance_handle_compatible(self, handle)) return true;
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_INCOMPATIBLE_HANDLE_ss, "handle",
               handle->isValid == kHandleSecure ? "Non-Secure" : "Secure");
  return false;
}

bool timestampValid(const DDS_Time_t *timestamp, const char *method) {
  if (timestamp != nullptr && timestamp->sec >= 0) return true;
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "source_timestamp");
  return false;
}

bool enabled(DDS_DataWriter *self, const char *method) {
  if (DDS_Entity_is_enabled(&self->_entity)) return true;
  DDSLog_error(SUB, method, &LOG_NOT_ENABLED);
  return false;
}

// The topic's key kind into *keyKind; the code of the failed read otherwise (logged).
DDS_ReturnCode_t keyKindOf(DDS_DataWriter *self, DDS_Long *keyKind, const char *method) {
  DDS_TopicDescription *description = self->_topic != nullptr ? self->_topic->_descriptionPart : nullptr;
  DDS_ReturnCode_t result =
      description != nullptr ? DDS_TopicDescription_get_key_kind(description, keyKind) : DDS_RETCODE_ERROR;
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &LOG_GET_s, "key kind");
  }
  return result;
}

// The key gate of the operations that name an instance: *proceed false when the type has no key
// (a warning with unkeyedText, and the operation succeeds doing nothing) or the key kind cannot be
// read (then the result is that failure).
DDS_ReturnCode_t keyGate(DDS_DataWriter *self, const char *unkeyed, bool *proceed, const char *method) {
  *proceed = false;
  DDS_Long keyKind = PRES_TYPEPLUGIN_NO_KEY;
  const DDS_ReturnCode_t result = keyKindOf(self, &keyKind, method);
  if (result != DDS_RETCODE_OK) return result;
  if (keyKind == PRES_TYPEPLUGIN_NO_KEY) {
    DDSLog_warning(SUB, method, &DDS_LOG_ANY_s, unkeyed);
    return DDS_RETCODE_OK;
  }
  *proceed = true;
  return DDS_RETCODE_OK;
}

// The worker of the writer's participant when the operation may run now on it (the writer's
// publisher's area, no participant area); null after a log with *result set otherwise.
REDAWorker *legalWorker(DDS_DataWriter *self, DDS_ReturnCode_t *result, const char *method) {
  DDS_DomainParticipant *participant = DDS_Entity_get_participantI(&self->_entity);
  REDAWorker *worker = participant != nullptr ? DDS_DomainParticipant_get_workerI(participant) : nullptr;
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    *result = DDS_RETCODE_ERROR;
    return nullptr;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    *result = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}

// The checks of the operations that name an instance by handle (and may carry a time stamp):
// the arguments, the handle's kind, the time stamp when timestamped, the writer enabled, and the
// key gate. False when the operation stops here, with *result its answer.
bool handleOperationGate(DDS_DataWriter *self, const DDS_InstanceHandle_t *handle, bool timestamped,
                         const DDS_Time_t *sourceTimestamp, const char *unkeyed, DDS_ReturnCode_t *result,
                         const char *method) {
  *result = DDS_RETCODE_BAD_PARAMETER;
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return false);
  DDSLog_checkParameter(SUB, method, handle == nullptr, "handle", return false);
  if (!handleCompatible(self, handle, method)) return false;
  if (timestamped && !timestampValid(sourceTimestamp, method)) return false;
  if (!enabled(self, method)) {
    *result = DDS_RETCODE_NOT_ENABLED;
    return false;
  }
  bool proceed = false;
  *result = keyGate(self, unkeyed, &proceed, method);
  return proceed;
}

// The worker for the operations that name an instance by its value and answer with a handle:
// the arguments, the writer enabled, the key gate and the operation's legality; null when the
// answer is the nil handle.
REDAWorker *instanceValueWorker(DDS_DataWriter *self, const void *instance, const char *instanceArgument,
                                const char *unkeyed, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, instance == nullptr, instanceArgument, return nullptr);
  if (!enabled(self, method)) return nullptr;
  bool proceed = false;
  (void)keyGate(self, unkeyed, &proceed, method);
  if (!proceed) return nullptr;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  return legalWorker(self, &result, method);
}

DDS_ReturnCode_t mapped(int ok, int32_t failReason) {
  return ok ? DDS_RETCODE_OK : DDS_ReturnCode_from_presentation_return_codeI(failReason);
}

// A handle that is not nil names the instance its sample belongs to: a sample whose key is another
// instance's is refused with PRECONDITION_NOT_MET before anything is stored. Without a sample the
// handle alone names the instance.
DDS_ReturnCode_t handleNamesSample(DDS_DataWriter *self, const void *sample, const DDS_InstanceHandle_t *handle,
                                   REDAWorker *worker) {
  if (sample == nullptr) return DDS_RETCODE_OK;
  int failReason = PRES_RETCODE_OK;
  const int ok = PRESPsWriter_checkInstanceHandle(self->_presentationWriter, &failReason, sample, handle, worker);
  return mapped(ok, failReason);
}

// An unregister names an instance the writer holds. One whose key the writer never registered is
// refused with BAD_PARAMETER before anything is stored or sent: the automatic dispose of
// unregistered instances would otherwise register it only to announce its end. Without a sample
// the handle alone names the instance, and the history itself refuses one it does not hold.
DDS_ReturnCode_t unregisteredInstanceRefused(Family family, DDS_DataWriter *self, const void *instance,
                                             REDAWorker *worker, const char *method) {
  if (family != Family::Unregister || instance == nullptr) return DDS_RETCODE_OK;
  DDS_InstanceHandle_t held = DDS_HANDLE_NIL;
  PRESPsWriter_lookupInstance(self->_presentationWriter, instance, &held, worker);
  if (held.isValid != 0) return DDS_RETCODE_OK;
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "instance not registered");
  return DDS_RETCODE_BAD_PARAMETER;
}

// The write parameters every operation without a parameter record starts from.
void startParams(PRESPsWriterWriteParams *params, const DDS_InstanceHandle_t *handle) {
  DDS_WriteParams_reset_presentation_paramsI(params);
  params->handle = handle;
}

// The application's identity in the presentation layer's form; null when none is given.
const PRESOriginalWriterInfo *originalWriterInfo(const DDS_SampleIdentity_t *identity, PRESOriginalWriterInfo *info) {
  if (identity == nullptr) return nullptr;
  DDS_GUID_copy_to_pres_guid(&identity->writer_guid, &info->writerGuid);
  info->sn = identity->sequence_number;
  return info;
}

bool isAutomaticIdentity(const DDS_SampleIdentity_t &identity) {
  return DDS_SampleIdentity_equals(&identity, &DDS_AUTO_SAMPLE_IDENTITY) != DDS_BOOLEAN_FALSE;
}

// A write, dispose or unregister handed to the presentation writer: its batch road with the kind
// when the writer batches, else the operation of its own.
DDS_ReturnCode_t callPresentation(DDS_DataWriter *self, int32_t kind, const DDS_InstanceHandle_t *directed,
                                  const PRESOriginalWriterInfo *info, const void *sample,
                                  PRESPsWriterWriteParams *params, REDAWorker *worker) {
  PRESPsWriter *writer = self->_presentationWriter;
  int32_t failReason = PRES_RETCODE_OK;
  int ok;
  if (writer->batchEnabled) {
    ok = PRESPsWriter_writeBatchInternal(writer, &failReason, kind, kDefaultEndianness, directed, info, sample,
                                         writer->exposedDriver, params, worker);
  } else if (kind == kBatchWrite) {
    ok = PRESPsWriter_writeInternal(writer, &failReason, kDefaultEndianness, directed, info, sample, params, worker);
  } else if (kind == kBatchDispose) {
    ok = PRESPsWriter_disposeInternal(writer, &failReason, directed, info, sample, params, worker);
  } else {
    ok = PRESPsWriter_unregisterInstanceInternal(writer, &failReason, directed, sample, info, params, worker);
  }
  return mapped(ok, failReason);
}

// The argument checks of the parameter variants after self, the sample and the record: the
// writer's protection kind and the record's consistency with it.
bool paramsConsistent(DDS_DataWriter *self, const DDS_WriteParams_t *params, DDS_ReturnCode_t *result,
                      const char *method) {
  DDS_Long protectionKind = 0;
  if (DDS_DataWriter_get_data_protection_kindI(self, &protectionKind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "protection_kind");
    *result = DDS_RETCODE_ERROR;
    return false;
  }
  if (!DDS_WriteParams_is_consistent(params, protectionKind)) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "params");
    *result = DDS_RETCODE_BAD_PARAMETER;
    return false;
  }
  return true;
}

// A sample handed over with a parameter record (write, dispose or unregister), once the checks
// passed: the record's identity when it names one, the record converted, and on success an
// automatic identity replaced by the one the sample got.
DDS_ReturnCode_t writeWithParams(DDS_DataWriter *self, int32_t kind, const DDS_InstanceHandle_t *directed,
                                 const void *sample, DDS_WriteParams_t *params, REDAWorker *worker) {
  PRESOriginalWriterInfo info{};
  const PRESOriginalWriterInfo *infoArg =
      isAutomaticIdentity(params->identity) ? nullptr : originalWriterInfo(&params->identity, &info);
  PRESPsWriterWriteParams presentationParams{};
  QEXNtpTime timestamp{};
  PRESSequenceOctet cookie{};
  DDS_WriteParams_to_presentation_params(params, &presentationParams, &timestamp, &cookie);
  const DDS_ReturnCode_t result =
      callPresentation(self, kind, directed, infoArg, sample, &presentationParams, worker);
  if (result == DDS_RETCODE_OK && params->replace_auto) {
    DDS_WriteParams_resolve_auto(params, &presentationParams);
  }
  return result;
}

// A sample of kind for handle, with the time stamp when one is given and the application's
// identity when one is given, through the presentation writer.
DDS_ReturnCode_t writeForHandle(DDS_DataWriter *self, int32_t kind, const DDS_InstanceHandle_t *directed,
                                const DDS_SampleIdentity_t *identity, const void *sample,
                                const DDS_InstanceHandle_t *handle, const DDS_Time_t *sourceTimestamp,
                                REDAWorker *worker) {
  PRESPsWriterWriteParams params{};
  startParams(&params, handle);
  QEXNtpTime timestamp{};
  if (sourceTimestamp != nullptr) {
    DDS_Time_to_ntp_time(sourceTimestamp, &timestamp);
    params.timestamp = &timestamp;
  }
  PRESOriginalWriterInfo info{};
  return callPresentation(self, kind, directed, originalWriterInfo(identity, &info), sample, &params, worker);
}

// Dispose and unregister, with a handle and an optional timestamp.
DDS_ReturnCode_t instanceOperation(Family family, DDS_DataWriter *self, const DDS_InstanceHandle_t *directed,
                                   const DDS_SampleIdentity_t *identity, const void *instance,
                                   const DDS_InstanceHandle_t *handle, bool timestamped,
                                   const DDS_Time_t *sourceTimestamp, const char *method) {
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!handleOperationGate(self, handle, timestamped, sourceTimestamp, unkeyedText(family), &result, method)) {
    return result;
  }
  DDSLog_checkParameter(SUB, method, instance == nullptr && handle->isValid == 0, instanceName(family),
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = legalWorker(self, &result, method);
  if (worker == nullptr) return result;
  result = handleNamesSample(self, instance, handle, worker);
  if (result != DDS_RETCODE_OK) return result;
  result = unregisteredInstanceRefused(family, self, instance, worker, method);
  if (result != DDS_RETCODE_OK) return result;
  return writeForHandle(self, batchKind(family), directed, identity, instance, handle,
                        timestamped ? sourceTimestamp : nullptr, worker);
}

// Dispose and unregister with a parameter record.
DDS_ReturnCode_t instanceOperationWithParams(Family family, DDS_DataWriter *self,
                                             const DDS_InstanceHandle_t *directed, const void *instance,
                                             DDS_WriteParams_t *params, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, params == nullptr, "params", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!paramsConsistent(self, params, &result, method)) return result;
  if (!enabled(self, method)) return DDS_RETCODE_NOT_ENABLED;
  bool proceed = false;
  result = keyGate(self, unkeyedText(family), &proceed, method);
  if (!proceed) return result;
  DDSLog_checkParameter(SUB, method, instance == nullptr && params->handle.isValid == 0, instanceName(family),
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = legalWorker(self, &result, method);
  if (worker == nullptr) return result;
  result = handleNamesSample(self, instance, &params->handle, worker);
  if (result != DDS_RETCODE_OK) return result;
  result = unregisteredInstanceRefused(family, self, instance, worker, method);
  if (result != DDS_RETCODE_OK) return result;
  return writeWithParams(self, batchKind(family), directed, instance, params, worker);
}

DDS_ReturnCode_t writeSample(DDS_DataWriter *self, const DDS_InstanceHandle_t *directed,
                       const DDS_SampleIdentity_t *identity, const void *data, const DDS_InstanceHandle_t *handle,
                       bool timestamped, const DDS_Time_t *sourceTimestamp, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, data == nullptr, "data", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, handle == nullptr, "handle", return DDS_RETCODE_BAD_PARAMETER);
  if (timestamped && !timestampValid(sourceTimestamp, method)) return DDS_RETCODE_BAD_PARAMETER;
  if (!handleCompatible(self, handle, method)) return DDS_RETCODE_BAD_PARAMETER;
  if (!enabled(self, method)) return DDS_RETCODE_NOT_ENABLED;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, &result, method);
  if (worker == nullptr) return result;
  result = handleNamesSample(self, data, handle, worker);
  if (result != DDS_RETCODE_OK) return result;
  return writeForHandle(self, kBatchWrite, directed, identity, data, handle, timestamped ? sourceTimestamp : nullptr,
                        worker);
}

// Registration: the handle the presentation writer produced, or the nil handle.
DDS_InstanceHandle_t registerInstance(DDS_DataWriter *self, const void *instance, const QEXNtpTime *timestamp,
                                      REDAWorker *worker) {
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  // A refused registration leaves the nil handle, which is the answer.
  (void)PRESPsWriter_registerInstance(self->_presentationWriter, &handle, instance, timestamp, worker);
  return handle;
}

}  // namespace

DDS_ReturnCode_t DDS_DataWriter_write_untyped_generalI(DDS_DataWriter *self,
                                                       const DDS_InstanceHandle_t *directed_reader_handle,
                                                       const DDS_SampleIdentity_t *identity, const void *data,
                                                       const DDS_InstanceHandle_t *handle) {
  return writeSample(self, directed_reader_handle, identity, data, handle, false, nullptr,
               "DDS_DataWriter_write_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_write_w_timestamp_untyped_generalI(DDS_DataWriter *self,
                                                                   const DDS_InstanceHandle_t *directed_reader_handle,
                                                                   const DDS_SampleIdentity_t *identity,
                                                                   const void *data, const DDS_InstanceHandle_t *handle,
                                                                   const DDS_Time_t *source_timestamp) {
  return writeSample(self, directed_reader_handle, identity, data, handle, true, source_timestamp,
               "DDS_DataWriter_write_w_timestamp_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_write_w_params_untyped_generalI(DDS_DataWriter *self,
                                                                const DDS_InstanceHandle_t *directed_reader_handle,
                                                                const void *data, DDS_WriteParams_t *params) {
  static const char *const METHOD = "DDS_DataWriter_write_w_params_untyped_generalI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, data == nullptr, "data", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, params == nullptr, "params", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!paramsConsistent(self, params, &result, METHOD)) return result;
  if (!enabled(self, METHOD)) return DDS_RETCODE_NOT_ENABLED;
  REDAWorker *worker = legalWorker(self, &result, METHOD);
  if (worker == nullptr) return result;
  result = handleNamesSample(self, data, &params->handle, worker);
  if (result != DDS_RETCODE_OK) return result;
  return writeWithParams(self, kBatchWrite, directed_reader_handle, data, params, worker);
}

DDS_ReturnCode_t DDS_DataWriter_dispose_untyped_generalI(DDS_DataWriter *self,
                                                         const DDS_InstanceHandle_t *directed_reader_handle,
                                                         const DDS_SampleIdentity_t *identity, const void *instance,
                                                         const DDS_InstanceHandle_t *handle) {
  return instanceOperation(Family::Dispose, self, directed_reader_handle, identity, instance, handle, false, nullptr,
                           "DDS_DataWriter_dispose_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_dispose_w_timestamp_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const DDS_SampleIdentity_t *identity,
    const void *instance, const DDS_InstanceHandle_t *handle, const DDS_Time_t *source_timestamp) {
  return instanceOperation(Family::Dispose, self, directed_reader_handle, identity, instance, handle, true,
                           source_timestamp, "DDS_DataWriter_dispose_w_timestamp_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_dispose_w_params_untyped_generalI(DDS_DataWriter *self,
                                                                  const DDS_InstanceHandle_t *directed_reader_handle,
                                                                  const void *instance, DDS_WriteParams_t *params) {
  return instanceOperationWithParams(Family::Dispose, self, directed_reader_handle, instance, params,
                                     "DDS_DataWriter_dispose_w_params_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_unregister_instance_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const void *instance,
    const DDS_InstanceHandle_t *handle) {
  // Without an identity argument: no original writer information on either road.
  return instanceOperation(Family::Unregister, self, directed_reader_handle, nullptr, instance, handle, false,
                           nullptr, "DDS_DataWriter_unregister_instance_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const void *instance,
    const DDS_InstanceHandle_t *handle, const DDS_Time_t *source_timestamp) {
  return instanceOperation(Family::Unregister, self, directed_reader_handle, nullptr, instance, handle, true,
                           source_timestamp, "DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI");
}

DDS_ReturnCode_t DDS_DataWriter_unregister_instance_w_params_untyped_generalI(
    DDS_DataWriter *self, const DDS_InstanceHandle_t *directed_reader_handle, const void *instance,
    DDS_WriteParams_t *params) {
  return instanceOperationWithParams(Family::Unregister, self, directed_reader_handle, instance, params,
                                     "DDS_DataWriter_unregister_instance_w_params_untyped_generalI");
}

DDS_InstanceHandle_t DDS_DataWriter_register_instance_untypedI(DDS_DataWriter *self, const void *instance) {
  static const char *const METHOD = "DDS_DataWriter_register_instance_untypedI";
  REDAWorker *worker = instanceValueWorker(self, instance, "instance", "registering unkeyed instance", METHOD);
  if (worker == nullptr) return DDS_HANDLE_NIL;
  return registerInstance(self, instance, nullptr, worker);
}

DDS_InstanceHandle_t DDS_DataWriter_register_instance_w_timestamp_untypedI(DDS_DataWriter *self,
                                                                           const void *instance,
                                                                           const DDS_Time_t *source_timestamp) {
  static const char *const METHOD = "DDS_DataWriter_register_instance_w_timestamp_untypedI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_HANDLE_NIL);
  DDSLog_checkParameter(SUB, METHOD, instance == nullptr, "instance", return DDS_HANDLE_NIL);
  if (!timestampValid(source_timestamp, METHOD)) return DDS_HANDLE_NIL;
  if (!enabled(self, METHOD)) return DDS_HANDLE_NIL;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, &result, METHOD);
  if (worker == nullptr) return DDS_HANDLE_NIL;
  QEXNtpTime timestamp{};
  DDS_Time_to_ntp_time(source_timestamp, &timestamp);
  return registerInstance(self, instance, &timestamp, worker);
}

DDS_InstanceHandle_t DDS_DataWriter_register_instance_w_params_untypedI(DDS_DataWriter *self, const void *instance,
                                                                        DDS_WriteParams_t *params) {
  static const char *const METHOD = "DDS_DataWriter_register_instance_w_params_untypedI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_HANDLE_NIL);
  DDSLog_checkParameter(SUB, METHOD, instance == nullptr, "instance", return DDS_HANDLE_NIL);
  DDSLog_checkParameter(SUB, METHOD, params == nullptr, "params", return DDS_HANDLE_NIL);
  if (!enabled(self, METHOD)) return DDS_HANDLE_NIL;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, &result, METHOD);
  if (worker == nullptr) return DDS_HANDLE_NIL;
  // A negative time is converted as it stands (seconds -1): the presentation writer judges it.
  QEXNtpTime timestamp{};
  DDS_Time_to_ntp_time(&params->source_timestamp, &timestamp);
  params->handle = registerInstance(self, instance, &timestamp, worker);
  return params->handle;
}

DDS_InstanceHandle_t DDS_DataWriter_lookup_instance_untypedI(DDS_DataWriter *self, const void *key_holder) {
  static const char *const METHOD = "DDS_DataWriter_lookup_instance_untypedI";
  REDAWorker *worker =
      instanceValueWorker(self, key_holder, "key_holder", "lookup instance for unkeyed type", METHOD);
  if (worker == nullptr) return DDS_HANDLE_NIL;
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  PRESPsWriter_lookupInstance(self->_presentationWriter, key_holder, &handle, worker);
  return handle;
}

DDS_ReturnCode_t DDS_DataWriter_get_key_value_untypedI(DDS_DataWriter *self, void *key_holder,
                                                       const DDS_InstanceHandle_t *handle) {
  static const char *const METHOD = "DDS_DataWriter_get_key_value_untypedI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key_holder == nullptr, "key_holder", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!handleOperationGate(self, handle, false, nullptr, "get key for unkeyed type", &result, METHOD)) return result;
  DDSLog_checkParameter(SUB, METHOD, handle->isValid == 0, "handle", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = legalWorker(self, &result, METHOD);
  if (worker == nullptr) return result;
  int failReason = PRES_RETCODE_OK;
  const int ok = PRESPsWriter_getWriterKey(self->_presentationWriter, &failReason, key_holder, handle, worker);
  return mapped(ok, failReason);
}

DDS_ReturnCode_t DDS_DataWriter_free_instance_untypedI(DDS_DataWriter *self, const void *instance,
                                                       const DDS_InstanceHandle_t *handle) {
  static const char *const METHOD = "DDS_DataWriter_free_instance_untypedI";
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!handleOperationGate(self, handle, false, nullptr, "freeing unkeyed instance", &result, METHOD)) return result;
  DDSLog_checkParameter(SUB, METHOD, instance == nullptr && handle->isValid == 0, "instance",
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = legalWorker(self, &result, METHOD);
  if (worker == nullptr) return result;
  int failReason = PRES_RETCODE_OK;
  const int ok = PRESPsWriter_freeInstance(self->_presentationWriter, &failReason, instance, handle, worker);
  return mapped(ok, failReason);
}

DDS_ReturnCode_t DDS_DataWriter_flush(DDS_DataWriter *self) {
  static const char *const METHOD = "DDS_DataWriter_flush";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (!enabled(self, METHOD)) return DDS_RETCODE_NOT_ENABLED;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, &result, METHOD);
  if (worker == nullptr) return result;
  PRESPsWriter *writer = self->_presentationWriter;
  if (!writer->batchEnabled) return DDS_RETCODE_OK;
  int32_t failReason = PRES_RETCODE_OK;
  const int ok = PRESPsWriter_flushBatchInternal(writer, &failReason, kFlushMayBlock, worker);
  return mapped(ok, failReason);
}
