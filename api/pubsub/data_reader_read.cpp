// The untyped road by which samples leave a data reader: read and take, lending the presentation
// reader's samples or copying them into the caller's buffer; return_loan; the next sample; the
// instance look-up and an instance's key.
#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_participant.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/read_condition.h"
#include "api/seq/typed_sequences.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_topic.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_read.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t GROUP = 0xAD;
// Packs the module, this group and n into one id. Each message below therefore has its own n; two
// messages sharing one would share an id.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }

const QEXLogMessage NOT_ENABLED = {msg(0x00), "not enabled\n"};
const QEXLogMessage GET_s = {msg(0x01), "!get %s\n"};
const QEXLogMessage PRECONDITION_NOT_MET = {msg(0x02), "INTERNAL ERROR: precondition not met\n"};
const QEXLogMessage ILLEGAL_OPERATION = {msg(0x03), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage ANY_FAILURE_s = {msg(0x04), "!%s\n"};
const QEXLogMessage WARNING_s = {msg(0x05), "%s\n"};

// Compared with the isValid field of an instance handle, which therefore says more than yes or no:
// 0 marks the nil handle, 2 a secure one, and another non-zero value a handle that is not secure.
constexpr int32_t kSecureHandle = 2;

// Dereferences self, as workerOf and legal do, so callers test self for null before using these
// helpers. Whatever differs from DDS_BOOLEAN_FALSE counts as true.
bool enabled(DDS_DataReader *self) { return DDS_DataReader_is_enabledI(&self->_entity) != DDS_BOOLEAN_FALSE; }

REDAWorker *workerOf(DDS_DataReader *self) { return DDS_DomainParticipant_get_workerI(self->_entity._participant); }

// The question is put for one worker and this reader's exclusive area, so each operation asks it
// anew with its own worker instead of keeping an earlier answer.
bool legal(DDS_DataReader *self, REDAWorker *worker) {
  return DDS_DomainParticipant_is_operation_legalI(self->_entity._participant, self->_entity._exclusiveArea,
                                                   DDS_BOOLEAN_FALSE, nullptr, worker) != DDS_BOOLEAN_FALSE;
}

// The handle argument checks: present, and of the kind the reader takes.
bool handleAccepted(DDS_DataReader *self, const DDS_InstanceHandle_t *handle, const char *name, const char *method) {
  // The null test has to come first, because the message of the compatibility check reads
  // handle->isValid.
  if (handle == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, name);
    return false;
  }
  if (!DDS_DataReader_is_instance_handle_compatible(self, handle)) {
    // The second word is the opposite of the handle's own kind: a handle with isValid 2 is
    // reported with "Non-Secure", one with isValid 1 with "Secure".
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_INCOMPATIBLE_HANDLE_ss, name,
                 handle->isValid == kSecureHandle ? "Non-Secure" : "Secure");
    return false;
  }
  return true;
}

// What a read or take is asked to do and what it gives back.
struct ReadRequest {
  DDS_DataReader *self;
  // The out pointers isLoan, receivedData and dataCount are refused when null in prepare, which is
  // why finish dereferences them without a test. prepare writes through isLoan; the presentation
  // call writes through the other two.
  DDS_Boolean *isLoan;
  void ***receivedData;
  DDS_Long *dataCount;
  DDS_SampleInfoSeq *infoSeq;
  // Length, maximum and ownership describe the caller's data sequence, whose element type is
  // unknown here. prepare holds them against infoSeq, because one read fills or lends both
  // sequences together.
  DDS_Long dataLength;
  DDS_Long dataMaximum;
  DDS_Boolean dataOwned;
  // Read for a copy only, that is when dataMaximum is not 0; a loan may leave it null.
  void *contiguousBuffer;
  // Lets the copy step through contiguousBuffer, which is a plain void pointer at this level.
  DDS_Long elementSize;
  DDS_Long maxSamples;
  DDS_ReadCondition *condition;  // the _w_condition members only
};

// Both handle kinds need a present, compatible handle. INSTANCE can also come under the key-kind
// rule in prepare, while NEXT_INSTANCE does not, so prepare lets a nil previous handle through.
enum class Handle { NONE, INSTANCE, NEXT_INSTANCE };

// What comes before the presentation reader's call (after the handle checks): the pointer
// checks, the enabled test, the key-kind rule of the instance members, the consistency of the two
// sequences, the legal test and the choice between loan and copy. OK leaves the effective maximum
// in *effective.
DDS_ReturnCode_t prepare(const ReadRequest &r, Handle handleKind, const DDS_InstanceHandle_t *handle,
                         bool withCondition, const char *method, int32_t *effective) {
  DDSLog_checkParameter(SUB, method, r.receivedData == nullptr, "received_data", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, r.dataCount == nullptr, "data_count", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, r.isLoan == nullptr, "is_loan", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, r.infoSeq == nullptr, "info_seq", return DDS_RETCODE_BAD_PARAMETER);
  // Has to precede the get_datareader test below, and the presentationConditionOf calls made
  // later, since both use the condition.
  DDSLog_checkParameter(SUB, method, withCondition && r.condition == nullptr, "condition",
                        return DDS_RETCODE_BAD_PARAMETER);
  // Below DDS_LENGTH_UNLIMITED no count is meant; the presentation reader would take it for
  // "as many as there are" and a copy would run past the caller's buffer.
  DDSLog_checkParameter(SUB, method, r.maxSamples < DDS_LENGTH_UNLIMITED, "max_samples",
                        return DDS_RETCODE_BAD_PARAMETER);
  // Each refusal in this function leaves *isLoan and *effective as they were, because both are
  // written only after the last check of the branch taken.
  if (!enabled(r.self)) {
    DDSLog_error(SUB, method, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  // A user-keyed type needs a real handle here, and a type of another key kind needs the nil one.
  // For example, a nil handle on a user-keyed topic is logged as "a_handle (NIL)" and a non-nil
  // handle on an unkeyed topic as "a_handle (not NIL)"; both answer BAD_PARAMETER. The form with a
  // condition skips this rule.
  if (handleKind == Handle::INSTANCE && !withCondition) {
    DDS_Long keyKind = 0;
    const DDS_ReturnCode_t rc = DDS_TopicDescription_get_key_kind(r.self->_topicDescription, &keyKind);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &GET_s, "key kind");
      return rc;
    }
    // The handle cannot be null at this point: readOrTake has already passed it through
    // handleAccepted.
    const bool nil = handle->isValid == 0;
    if (keyKind == PRES_TYPEPLUGIN_USER_KEY && nil) {
      DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "a_handle (NIL)");
      return DDS_RETCODE_BAD_PARAMETER;
    }
    if (keyKind != PRES_TYPEPLUGIN_USER_KEY && !nil) {
      DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "a_handle (not NIL)");
      return DDS_RETCODE_BAD_PARAMETER;
    }
  }
  DDS_SampleInfoSeq *infos = r.infoSeq;
  const bool infoOwned = DDS_SampleInfoSeq_has_ownership(infos) != DDS_BOOLEAN_FALSE;
  const bool dataOwned = r.dataOwned != DDS_BOOLEAN_FALSE;
  // Both sequences must agree, because they are lent or filled as a pair. A maximum above 0
  // without ownership means a loan is still out, so a second read before return_loan is refused
  // instead of overwriting the borrowed pointers. For a copy, max_samples may not exceed the room:
  // with a maximum of 10, a request for 11 is refused and one for 10 passes, while the negative
  // DDS_LENGTH_UNLIMITED passes and becomes 10 below. A condition must have been made by this very
  // reader.
  if (r.dataLength != DDS_SampleInfoSeq_get_length(infos) || r.dataMaximum != DDS_SampleInfoSeq_get_maximum(infos) ||
      dataOwned != infoOwned || (r.dataMaximum > 0 && !dataOwned) ||
      (r.dataMaximum > 0 && dataOwned && r.maxSamples > r.dataMaximum) ||
      (withCondition && DDS_ReadCondition_get_datareader(r.condition) != r.self)) {
    DDSLog_error(SUB, method, &PRECONDITION_NOT_MET);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (!legal(r.self, workerOf(r.self))) {
    DDSLog_error(SUB, method, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // The maximum alone chooses the way. With maximum 0 and max_samples 5, up to 5 samples are lent;
  // with maximum 10 and max_samples 4, up to 4 are copied. *isLoan is set before the presentation
  // call, so it tells which way was chosen and not that samples arrived: an empty or failed read
  // can leave it TRUE.
  if (r.dataMaximum == 0) {
    *r.isLoan = DDS_BOOLEAN_TRUE;
    *effective = r.maxSamples;
  } else {
    DDSLog_checkParameter(SUB, method, r.contiguousBuffer == nullptr, "data_seq_contiguous_buffer_for_copy",
                          return DDS_RETCODE_BAD_PARAMETER);
    *r.isLoan = DDS_BOOLEAN_FALSE;
    // A copy never takes more than the caller's buffer holds.
    *effective = r.maxSamples == DDS_LENGTH_UNLIMITED ? r.dataMaximum : r.maxSamples;
  }
  return DDS_RETCODE_OK;
}

// What comes after it: no data, the loan of the info sequence, or the copy into the caller's
// buffers.
DDS_ReturnCode_t finish(const ReadRequest &r, PRESSampleInfo **infoArray, int32_t infoCount, REDAWorker *worker) {
  PRESPsReader *reader = r.self->_presentationReader;
  void **data = *r.receivedData;
  const int32_t count = *r.dataCount;
  // Nothing is given back to the presentation reader on this path and no loan is recorded, so the
  // caller has nothing to return. The info length goes to 0 so that infos from an earlier copy are
  // not taken for new ones.
  if (count == 0) {
    DDS_SampleInfoSeq_set_length(r.infoSeq, 0);
    return DDS_RETCODE_NO_DATA;
  }
  if (*r.isLoan) {
    // infoCount serves as both length and maximum of the loan. return_loan later reads the maximum
    // to learn how many infos it has to give back.
    if (!DDS_SampleInfoSeq_loan_discontiguous(r.infoSeq, infoArray, infoCount, infoCount)) {
      // With no loan in the info sequence the caller could not return these samples, since
      // return_loan insists on the recorded token. They therefore go back at once.
      PRESPsReader_finish(reader, data, count, infoArray, infoCount, 0, worker);
      return DDS_RETCODE_ERROR;
    }
    DDS_DataReader_record_loanI(r.self, data, r.infoSeq);
    return DDS_RETCODE_OK;
  }
  // From here on a failure is only noted in result and the work continues, because the lent
  // samples must reach the finish call below in every case.
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (!DDS_SampleInfoSeq_set_length(r.infoSeq, infoCount)) {
    result = DDS_RETCODE_ERROR;
  } else {
    for (int32_t i = 0; i < infoCount; ++i) {
      DDS_SampleInfo *element = DDS_SampleInfoSeq_get_reference(r.infoSeq, i);
      // A missing element spoils the answer but not the other infos: of three infos with the
      // second null, the first and third are still copied and the result is ERROR.
      if (element == nullptr || infoArray[i] == nullptr) {
        result = DDS_RETCODE_ERROR;
        continue;
      }
      *element = *infoArray[i];
    }
  }
  // Attempted even when the infos failed. A successful copy does not reset result, so an earlier
  // ERROR survives.
  if (!PRESPsReader_copyToSampleArray(reader, r.contiguousBuffer, data, r.elementSize, count, worker)) {
    result = DDS_RETCODE_ERROR;
  }
  // Must come last: data and infoArray are lent by the presentation reader, and both copies above
  // read from them.
  PRESPsReader_finish(reader, data, count, infoArray, infoCount, 1, worker);
  return result;
}

ReadRequest makeRequest(DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
                        DDS_SampleInfoSeq *info_seq, DDS_Long len, DDS_Long max, DDS_Boolean owned, void *buffer,
                        DDS_Long size, DDS_Long max_samples, DDS_ReadCondition *condition) {
  // The initialiser is positional and must follow the field order of ReadRequest. Neighbours of
  // equal type, such as len and max or size and max_samples, could be swapped without the compiler
  // noticing.
  return ReadRequest{self, is_loan, received_data, data_count, info_seq, len, max, owned, buffer, size, max_samples,
                     condition};
}

// Dereferences condition without a test. The members with a condition call it inside their
// lambdas, which run after prepare has refused a null condition; calling it while the request is
// built would be too early.
PRESCondition *presentationConditionOf(DDS_ReadCondition *condition) {
  return condition->_base._presentationCondition;
}

// What a presentation read or take is given beyond the request: the effective maximum, where
// the lent infos go, where its failure reason goes, and the worker.
struct Fetch {
  int32_t maxSamples;
  // This pointer and the next two refer to locals of readOrTake, so they are valid only while the
  // call runs and must not be kept.
  PRESSampleInfo ***infoArray;
  int32_t *infoCount;
  int *failReason;
  REDAWorker *worker;
};

// Which read or take: the handle it names (handleName the argument's name), whether through a
// condition, and whether a failure answers with the presentation reader's reason or as an error.
struct Form {
  const char *method;
  Handle handleKind;
  // Null where handleKind is NONE, since handleAccepted is then skipped and no name is needed.
  const char *handleName;
  bool withCondition;
  // True for the by-instance form and for the forms with a condition. The plain and next-instance
  // forms with state masks answer DDS_RETCODE_ERROR whatever the reason was.
  bool failureReasonAnswers;
};

// The road every read and take into sequences shares: the self and handle checks, the
// request's checks, the presentation reader's call (non-zero when it lent its samples, possibly
// none) and the hand-over to the caller.
template <typename Call>
DDS_ReturnCode_t readOrTake(const ReadRequest &r, const Form &form, const DDS_InstanceHandle_t *handle, Call call) {
  const char *const method = form.method;
  // Tested before everything else because the handle check and prepare dereference self. The
  // members only copy the pointer into the request and capture it in the lambda, so a null self is
  // first met here.
  DDSLog_checkParameter(SUB, method, r.self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (form.handleKind != Handle::NONE && !handleAccepted(r.self, handle, form.handleName, method)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  int32_t effective = 0;
  const DDS_ReturnCode_t rc = prepare(r, form.handleKind, handle, form.withCondition, method, &effective);
  if (rc != DDS_RETCODE_OK) return rc;
  REDAWorker *worker = workerOf(r.self);
  PRESSampleInfo **infoArray = nullptr;
  int32_t infoCount = 0;
  int failReason = PRES_RETCODE_OK;
  // A zero answer means nothing was lent, so finish is not run and there is nothing to give back.
  if (!call(Fetch{effective, &infoArray, &infoCount, &failReason, worker})) {
    return form.failureReasonAnswers ? DDS_ReturnCode_from_presentation_return_codeI(failReason) : DDS_RETCODE_ERROR;
  }
  return finish(r, infoArray, infoCount, worker);
}
}  // namespace

// Shows the pattern of the six members: pack the arguments into a request, choose read or take,
// and hand readOrTake a lambda that adds what only this form knows, here the three state masks.
DDS_ReturnCode_t DDS_DataReader_read_or_take_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states,
    DDS_Boolean take) {
  const ReadRequest r =
      makeRequest(self, is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len,
                  data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, nullptr);
  // Converted before any check has run, which is possible because the masks do not depend on self.
  const DDS_ReadConditionStateMasks m =
      DDS_ReadCondition_state_masks_to_presentationI(sample_states, view_states, instance_states);
  // Read and take share one signature, so a single pointer serves both and the lambda need not
  // test take.
  auto *const call = take ? PRESPsReader_take : PRESPsReader_read;
  static const Form form{"DDS_DataReader_read_or_take_untypedI", Handle::NONE, nullptr, false, false};
  return readOrTake(r, form, nullptr, [&](const Fetch &f) {
    return call(self->_presentationReader, f.failReason, received_data, data_count, f.infoArray, f.infoCount,
                f.maxSamples, m.sample, m.view, m.instance, f.worker);
  });
}

// The condition stands in for the state masks. It travels in the request as well, so that prepare
// can refuse a null one or one made by another reader.
DDS_ReturnCode_t DDS_DataReader_read_or_take_w_condition_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples, DDS_ReadCondition *condition,
    DDS_Boolean take) {
  const ReadRequest r =
      makeRequest(self, is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len,
                  data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, condition);
  auto *const call = take ? PRESPsReader_takeWCondition : PRESPsReader_readWCondition;
  static const Form form{"DDS_DataReader_read_or_take_w_condition_untypedI", Handle::NONE, nullptr, true, true};
  return readOrTake(r, form, nullptr, [&](const Fetch &f) {
    return call(self->_presentationReader, f.failReason, received_data, data_count, f.infoArray, f.infoCount,
                f.maxSamples, presentationConditionOf(condition), f.worker);
  });
}

DDS_ReturnCode_t DDS_DataReader_read_or_take_instance_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *a_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
    DDS_InstanceStateMask instance_states, DDS_Boolean take) {
  const ReadRequest r =
      makeRequest(self, is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len,
                  data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, nullptr);
  const DDS_ReadConditionStateMasks m =
      DDS_ReadCondition_state_masks_to_presentationI(sample_states, view_states, instance_states);
  auto *const call = take ? PRESPsReader_takeInstance : PRESPsReader_readInstance;
  static const Form form{"DDS_DataReader_read_or_take_instance_untypedI", Handle::INSTANCE, "a_handle", false, true};
  // The by-instance calls report two reasons. Only the second, f.failReason, decides the return
  // code; this variable receives the first.
  int storeFailReason = PRES_RETCODE_OK;
  return readOrTake(r, form, a_handle, [&](const Fetch &f) {
    return call(self->_presentationReader, &storeFailReason, f.failReason, received_data, data_count, f.infoArray,
                f.infoCount, f.maxSamples, a_handle, m.sample, m.view, m.instance, f.worker);
  });
}

// The key-kind rule is not applied with a condition, so prepare does not refuse a_handle for being
// nil or non-nil.
DDS_ReturnCode_t DDS_DataReader_read_or_take_instance_w_condition_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *a_handle, DDS_ReadCondition *condition, DDS_Boolean take) {
  const ReadRequest r =
      makeRequest(self, is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len,
                  data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, condition);
  auto *const call = take ? PRESPsReader_takeInstanceWCondition : PRESPsReader_readInstanceWCondition;
  static const Form form{"DDS_DataReader_read_or_take_instance_w_condition_untypedI", Handle::INSTANCE, "a_handle",
                         true, true};
  return readOrTake(r, form, a_handle, [&](const Fetch &f) {
    return call(self->_presentationReader, f.failReason, received_data, data_count, f.infoArray, f.infoCount,
                f.maxSamples, a_handle, presentationConditionOf(condition), f.worker);
  });
}

// In DDS a nil previous handle asks for the first instance, so nil is not refused by prepare. A
// null pointer still is, in handleAccepted.
DDS_ReturnCode_t DDS_DataReader_read_or_take_next_instance_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *previous_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
    DDS_InstanceStateMask instance_states, DDS_Boolean take) {
  const ReadRequest r =
      makeRequest(self, is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len,
                  data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, nullptr);
  const DDS_ReadConditionStateMasks m =
      DDS_ReadCondition_state_masks_to_presentationI(sample_states, view_states, instance_states);
  auto *const call = take ? PRESPsReader_takeNextInstance : PRESPsReader_readNextInstance;
  static const Form form{"DDS_DataReader_read_or_take_next_instance_untypedI", Handle::NEXT_INSTANCE, "previous_handle",
                         false, false};
  return readOrTake(r, form, previous_handle, [&](const Fetch &f) {
    return call(self->_presentationReader, f.failReason, received_data, data_count, f.infoArray, f.infoCount,
                f.maxSamples, previous_handle, m.sample, m.view, m.instance, f.worker);
  });
}

DDS_ReturnCode_t DDS_DataReader_read_or_take_next_instance_w_condition_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *previous_handle, DDS_ReadCondition *condition, DDS_Boolean take) {
  const ReadRequest r =
      makeRequest(self, is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len,
                  data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, condition);
  auto *const call = take ? PRESPsReader_takeNextInstanceWCondition : PRESPsReader_readNextInstanceWCondition;
  static const Form form{"DDS_DataReader_read_or_take_next_instance_w_condition_untypedI", Handle::NEXT_INSTANCE,
                         "previous_handle", true, true};
  return readOrTake(r, form, previous_handle, [&](const Fetch &f) {
    return call(self->_presentationReader, f.failReason, received_data, data_count, f.infoArray, f.infoCount,
                f.maxSamples, previous_handle, presentationConditionOf(condition), f.worker);
  });
}

// The token pairs this reader with the address of the data array. return_loan compares both, which
// ties the info sequence to the data lent in the same read.
void DDS_DataReader_record_loanI(DDS_DataReader *self, void **received_data, DDS_SampleInfoSeq *info_seq) {
  DDS_SampleInfoSeq_set_read_tokenI(info_seq, self, static_cast<void *>(received_data));
}

DDS_ReturnCode_t DDS_DataReader_return_loan_untypedI(DDS_DataReader *self, void **received_data, DDS_Long data_count,
                                                    DDS_SampleInfoSeq *info_seq) {
  const char *const METHOD = "DDS_DataReader_return_loan_untypedI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, info_seq == nullptr, "info_seq", return DDS_RETCODE_BAD_PARAMETER);
  if (!enabled(self)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  REDAWorker *worker = workerOf(self);
  if (!legal(self, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // The token must name this reader and this data array, so a loan of another reader, or infos
  // paired with the data of a different read, are refused before anything changes.
  void *readerToken = nullptr;
  void *dataToken = nullptr;
  DDS_SampleInfoSeq_get_read_tokenI(info_seq, &readerToken, &dataToken);
  if (readerToken != self || dataToken != static_cast<void *>(received_data)) {
    DDSLog_error(SUB, METHOD, &PRECONDITION_NOT_MET);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // Buffer and maximum are taken before the unloan, after which the sequence no longer holds the
  // borrowed array. The maximum equals the info count of the loan, as finish set it.
  DDS_SampleInfo **infoBuffer = DDS_SampleInfoSeq_get_discontiguous_bufferI(info_seq);
  const DDS_Long infoMaximum = DDS_SampleInfoSeq_get_maximum(info_seq);
  if (DDS_SampleInfoSeq_has_ownership(info_seq)) {
    DDSLog_error(SUB, METHOD, &ANY_FAILURE_s, "sample info sequence should have loan");
    return DDS_RETCODE_ERROR;
  }
  // A failed unloan returns with the token still in place and the samples not given back, so the
  // pair still counts as lent.
  if (!DDS_SampleInfoSeq_unloan(info_seq)) {
    return DDS_RETCODE_ERROR;
  }
  // With the token cleared, a second return of the same pair fails the comparison above and cannot
  // give the samples back twice.
  DDS_SampleInfoSeq_set_read_tokenI(info_seq, nullptr, nullptr);
  // data_count is passed on unchecked and has to be the count the read delivered. After this call
  // the caller must no longer use the lent pointers.
  PRESPsReader_finish(self->_presentationReader, received_data, data_count, infoBuffer, infoMaximum, 1, worker);
  return DDS_RETCODE_OK;
}

// Works on one sample straight into the caller's two buffers, so there are no sequences to compare
// and no loan to return.
DDS_ReturnCode_t DDS_DataReader_read_or_take_next_sample_untypedI(DDS_DataReader *self, void *received_data,
                                                                 DDS_SampleInfo *sample_info, DDS_Boolean take) {
  const char *const METHOD = "DDS_DataReader_read_or_take_next_sample_untypedI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, received_data == nullptr, "received_data", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, sample_info == nullptr, "sample_info", return DDS_RETCODE_BAD_PARAMETER);
  if (!enabled(self)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  REDAWorker *worker = workerOf(self);
  if (!legal(self, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Kept apart from the call's own result: a zero result is an ERROR, while a successful call with
  // validSample still 0 means there was no sample and answers NO_DATA.
  int validSample = 0;
  const int ok = take ? PRESPsReader_takeNextSample(self->_presentationReader, &validSample, received_data,
                                                    sample_info, worker)
                      : PRESPsReader_readNextSample(self->_presentationReader, &validSample, received_data,
                                                    sample_info, worker);
  if (!ok) return DDS_RETCODE_ERROR;
  return validSample ? DDS_RETCODE_OK : DDS_RETCODE_NO_DATA;
}

DDS_InstanceHandle_t DDS_DataReader_lookup_instance_untypedI(DDS_DataReader *self, const void *key_holder) {
  const char *const METHOD = "DDS_DataReader_lookup_instance_untypedI";
  // Returned unchanged by each refusal below, so a nil result may mean a refused call as well as
  // an instance that was not found; only the log tells them apart.
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return handle);
  DDSLog_checkParameter(SUB, METHOD, key_holder == nullptr, "key_holder", return handle);
  if (!enabled(self)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return handle;
  }
  DDS_Long keyKind = 0;
  if (DDS_TopicDescription_get_key_kind(self->_topicDescription, &keyKind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &GET_s, "key kind");
    return handle;
  }
  // An unkeyed type draws a warning but is not refused; the look-up still runs.
  if (keyKind == PRES_TYPEPLUGIN_NO_KEY) {
    DDSLog_warning(SUB, METHOD, &WARNING_s, "lookup instance for unkeyed type");
  }
  REDAWorker *worker = workerOf(self);
  if (!legal(self, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return handle;
  }
  // The call's own result is not consulted: handle stays nil unless the look-up fills it.
  PRESPsReader_lookupInstance(self->_presentationReader, key_holder, &handle, worker);
  return handle;
}

DDS_ReturnCode_t DDS_DataReader_get_key_value_untypedI(DDS_DataReader *self, void *key_holder,
                                                      const DDS_InstanceHandle_t *handle) {
  const char *const METHOD = "DDS_DataReader_get_key_value_untypedI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, key_holder == nullptr, "key_holder", return DDS_RETCODE_BAD_PARAMETER);
  if (!handleAccepted(self, handle, "handle", METHOD)) return DDS_RETCODE_BAD_PARAMETER;
  if (!enabled(self)) {
    DDSLog_error(SUB, METHOD, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  DDS_Long keyKind = 0;
  const DDS_ReturnCode_t rc = DDS_TopicDescription_get_key_kind(self->_topicDescription, &keyKind);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &GET_s, "key kind");
    return rc;
  }
  // An unkeyed type answers OK with key_holder untouched. This comes before the nil test, so a nil
  // handle that passed handleAccepted is no error for such a type.
  if (keyKind == PRES_TYPEPLUGIN_NO_KEY) {
    DDSLog_warning(SUB, METHOD, &WARNING_s, "get key for unkeyed type");
    return DDS_RETCODE_OK;
  }
  DDSLog_checkParameter(SUB, METHOD, handle->isValid == 0, "handle (NIL)", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = workerOf(self);
  if (!legal(self, worker)) {
    DDSLog_error(SUB, METHOD, &ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  int failReason = PRES_RETCODE_OK;
  // On failure the presentation reader's reason is translated for the caller; no message is logged
  // here.
  if (!PRESPsReader_getReaderKey(self->_presentationReader, &failReason, key_holder, handle, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}
