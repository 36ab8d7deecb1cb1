// The walk over a subscriber's readers (all of them, or those holding samples in given states),
// the look-ups by subscription name and by built-in topic key, the notification of its readers,
// and its coherent-access brackets.
#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/group_endpoint_listing.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_log.h"
#include "api/pubsub/subscriber_lookup.h"
#include "containers/logger.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_entity_sequences.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_group.h"
#include "presentation/service/records/local_endpoint.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t GROUP = 0xD1;
// The message ids in this namespace share one module and one group and differ only in this last
// number, so a further message needs a number not yet taken here.
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage NOT_ENABLED = {msg(0x00), "not enabled\n"};
const QEXLogMessage LOCK_ENTITY_FAILED = {msg(0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage UNLOCK_ENTITY_FAILED = {msg(0x02), "ERROR: failed to unlock entity\n"};

// This is compared as a whole value, not bit by bit. A mask that carries these bits plus a higher
// one is not the any-state mask and is cut down like an ordinary one.
constexpr DDS_UnsignedLong kAnyState = 0xFFFF;

// Reads self without testing it, so callers must have refused a null subscriber first. It does not
// ask whether the subscriber is enabled, which is why the operations that also work on a disabled
// subscriber call it directly instead of going through enabledAndLegal.
bool operationLegal(DDS_Subscriber *self, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  // The participant decides legality from the subscriber's exclusive area and the calling thread's
  // worker, so the answer can differ between threads for the same subscriber.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, DDS_DomainParticipant_get_workerI(participant))) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return false;
  }
  return true;
}

// The checks of the operations that need an enabled subscriber: OK or the refusal, logged.
DDS_ReturnCode_t enabledAndLegal(DDS_Subscriber *self, const char *method) {
  // The null test has to come first because both later checks read through self. Callers that have
  // no other argument to test rely on it as their only null check.
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, method, &NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  // The cause is already logged inside operationLegal, so only the return code is chosen here.
  return operationLegal(self, method) ? DDS_RETCODE_OK : DDS_RETCODE_ILLEGAL_OPERATION;
}

// A state mask as the presentation layer reads it: the any-state mask is every bit; otherwise
// only the bits it knows, each at its own place.
uint32_t presentationMask(DDS_UnsignedLong mask, uint32_t known) {
  // For example, with known 0x3 a mask of 0xFFFF gives 0xFFFFFFFF, while 0x6 gives 0x2 because the
  // unknown bit 0x4 is dropped without an error. A mask made only of unknown bits becomes 0.
  return mask == kAnyState ? 0xFFFFFFFFu : static_cast<uint32_t>(mask) & known;
}

// The masks of a walk by state; none for the walk over all readers.
struct StateFilter {
  // When this is false the three masks are still passed down at each step, so they are set to 0
  // rather than left unset.
  DDS_Boolean byState;
  DDS_UnsignedLong sample;
  DDS_UnsignedLong view;
  DDS_UnsignedLong instance;
};

// The subscriber's side of the walks shared with the publisher.
struct ReaderSide {
  using Group = DDS_Subscriber;
  using Element = DDS_DataReader;
  using Seq = DDS_DataReaderSeq;
  using Iterator = void *;
  using Qos = DDS_DataReaderQos;
  using Filter = StateFilter;
  // These three texts repeat the names of the functions that begin, next and end call below, so
  // renaming one of those functions means changing its text too.
  static constexpr const char *kBegin = "DDS_Subscriber_begin_get_datareadersI";
  static constexpr const char *kNext = "DDS_Subscriber_get_next_readerI";
  static constexpr const char *kEnd = "DDS_Subscriber_end_get_datareadersI";
  static constexpr const char *kSlot = "dds_reader_ref";
  static constexpr const char *kInconsistent = "readerCount inconsistent with sequenceMaxLength";
  static constexpr const char *kAllText = "DataReaders";
  static constexpr const char *kQosText = "DataReaderQos";
  static DDS_ReturnCode_t begin(Group *g, Iterator *it, DDS_Long *count) {
    return DDS_Subscriber_begin_get_datareadersI(g, it, count);
  }
  // Unpacks the filter at each step: the walk's iterator does not receive the masks from begin, so
  // the same filter must be given to every call of one walk.
  static Element *next(Group *g, DDS_ReturnCode_t *rc, Iterator it, const Filter &f) {
    return DDS_Subscriber_get_next_readerI(g, rc, it, f.byState, f.sample, f.view, f.instance);
  }
  static DDS_ReturnCode_t end(Group *g, Iterator it) { return DDS_Subscriber_end_get_datareadersI(g, it); }
  // Goes through the public operation, so its parameter and legality checks and its activity scope
  // apply here as well, and the result covers readers in any state.
  static DDS_ReturnCode_t getAll(Group *g, Seq *seq) { return DDS_Subscriber_get_all_datareaders(g, seq); }
  static DDS_ReturnCode_t getQos(Element *e, Qos *qos) { return DDS_DataReader_get_qos(e, qos); }
  // The returned pointer belongs to the qos, so it must be used before finalizeQos is called on
  // that qos.
  static const char *nameOf(const Qos &qos) { return qos.subscription_name.name; }
  static void initializeQos(Qos *qos) { DDS_DataReaderQos_initialize(qos); }
  static void finalizeQos(Qos *qos) { DDS_DataReaderQos_finalize(qos); }
  static DDS_Boolean hasOwnership(Seq *seq) { return DDS_DataReaderSeq_has_ownership(seq); }
  static DDS_Long getMaximum(Seq *seq) { return DDS_DataReaderSeq_get_maximum(seq); }
  static DDS_Long getLength(Seq *seq) { return DDS_DataReaderSeq_get_length(seq); }
  static DDS_Boolean setMaximum(Seq *seq, DDS_Long n) { return DDS_DataReaderSeq_set_maximum(seq, n); }
  static DDS_Boolean setLength(Seq *seq, DDS_Long n) { return DDS_DataReaderSeq_set_length(seq, n); }
  // Yields the address of the slot inside the sequence, not the reader, so the caller can store a
  // reader pointer through it.
  static Element **getReference(Seq *seq, DDS_Long i) { return DDS_DataReaderSeq_get_reference(seq, i); }
  static void finalizeSeq(Seq *seq) { DDS_DataReaderSeq_finalize(seq); }
};

// The group and worker of the walk's steps, or false after logging the missing one.
bool groupAndWorker(DDS_Subscriber *self, const char *method, REDAWorker **worker) {
  *worker = DDS_GroupEndpoints_stepWorkerI(SUB, method, self->_presentationReaderGroup, "presSubscriber",
                                           self->_entity._participant);
  return *worker != nullptr;
}

// begin_access and end_access: the checks, then the presentation's bracket.
DDS_ReturnCode_t accessBracket(const char *method, DDS_Subscriber *self, const QEXLogMessage *activity,
                               int (*bracket)(PRESPsReaderGroup *, int *, REDAWorker *)) {
  // This also refuses a null self, so begin_access and end_access pass their argument on
  // unchecked.
  const DDS_ReturnCode_t refusal = enabledAndLegal(self, method);
  if (refusal != DDS_RETCODE_OK) {
    return refusal;
  }
  // A named object, so it lives until the function returns and covers the presentation call as
  // well as the worker look-up.
  DDS_GroupActivityScope context(&self->_entity, activity);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, method, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  int failReason = PRES_RETCODE_OK;
  if (!bracket(self->_presentationReaderGroup, &failReason, worker)) {
    // The bracket can fail while leaving failReason at its initial OK. Converting that directly
    // would report success for a failed call, so it is replaced by the general error first; any
    // other reason is converted as it is.
    return DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                      : failReason);
  }
  return DDS_RETCODE_OK;
}
}  // namespace

// First step of a walk: the iterator filled here goes to DDS_Subscriber_get_next_readerI for each
// reader and then to DDS_Subscriber_end_get_datareadersI. None of the three tests whether the
// subscriber is enabled or the operation is legal, so the public operations do that before they
// start a walk.
DDS_ReturnCode_t DDS_Subscriber_begin_get_datareadersI(DDS_Subscriber *self, void **iterator,
                                                       DDS_Long *reader_count) {
  const char *const METHOD = "DDS_Subscriber_begin_get_datareadersI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, iterator == nullptr, "iterator", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = nullptr;
  // The worker is fetched anew in each of the three steps rather than kept with the iterator, so a
  // step depends only on the subscriber and the iterator it is given.
  if (!groupAndWorker(self, METHOD, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_GroupEndpoints_beginPresentationWalkI(SUB, METHOD, "PRESPsReaderGroup_beginGetPsReaders",
                                                   &PRESPsReaderGroup_beginGetPsReaders,
                                                   self->_presentationReaderGroup, iterator, reader_count, worker);
}

DDS_DataReader *DDS_Subscriber_get_next_readerI(DDS_Subscriber *self, DDS_ReturnCode_t *rc, void *iterator,
                                                DDS_Boolean filter_by_state, DDS_UnsignedLong sample_states,
                                                DDS_UnsignedLong view_states, DDS_UnsignedLong instance_states) {
  const char *const METHOD = "DDS_Subscriber_get_next_readerI";
  // Set before the checks so that both early exits, null self and no worker, report an error along
  // with the null reader. Without it a caller could not tell those exits from other null results.
  // The pointer itself is optional here.
  if (rc != nullptr) {
    *rc = DDS_RETCODE_ERROR;
  }
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return nullptr;
  }
  int failReason = PRES_RETCODE_OK;
  // The flag is reduced to exactly 1 or 0, and the masks are translated at this point rather than
  // by the callers. Two bits are known for sample and view states and three for instance states,
  // so 0x4 survives as an instance state but becomes 0 as a sample or view state.
  PRESPsReader *next = PRESPsReaderGroup_getNextPsReader(
      self->_presentationReaderGroup, &failReason, iterator, filter_by_state ? 1 : 0,
      presentationMask(sample_states, 0x3), presentationMask(view_states, 0x3),
      presentationMask(instance_states, 0x7), worker);
  // The presentation reader is turned into its DDS reader through the function passed here, and
  // failReason goes along so that a null next can be judged by its reason.
  return DDS_GroupEndpoints_entityOfNextI(SUB, METHOD, rc, next, failReason,
                                          &DDS_DataReader_get_from_presentation_readerI);
}

DDS_ReturnCode_t DDS_Subscriber_end_get_datareadersI(DDS_Subscriber *self, void *iterator) {
  const char *const METHOD = "DDS_Subscriber_end_get_datareadersI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  // The presentation gives no reason for a failure here, unlike in the step to the next reader, so
  // the caller gets the general error.
  if (!PRESPsReaderGroup_endGetPsReaders(self->_presentationReaderGroup, iterator, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESPsReaderGroup_endGetPsReaders");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Subscriber_get_datareaders(DDS_Subscriber *self, DDS_DataReaderSeq *readers,
                                                DDS_UnsignedLong sample_states, DDS_UnsignedLong view_states,
                                                DDS_UnsignedLong instance_states) {
  const char *const METHOD = "DDS_Subscriber_get_datareaders";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Tested before the enabled state, so a null sequence on a disabled subscriber gives the
  // bad-parameter code and not the not-enabled one.
  DDSLog_checkParameter(SUB, METHOD, readers == nullptr, "reader", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t refusal = enabledAndLegal(self, METHOD);
  if (refusal != DDS_RETCODE_OK) {
    return refusal;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_GET_READERS);
  // The filter is filled by position: flag, sample, view, instance. The three masks have the same
  // type, so swapping two of them would still compile and select the wrong readers. They are
  // passed untranslated, since DDS_Subscriber_get_next_readerI does the translation.
  return DDS_GroupEndpoints_collectI<ReaderSide>(SUB, METHOD, self, readers,
                                                 {DDS_BOOLEAN_TRUE, sample_states, view_states, instance_states});
}

DDS_ReturnCode_t DDS_Subscriber_get_all_datareaders(DDS_Subscriber *self, DDS_DataReaderSeq *readers) {
  const char *const METHOD = "DDS_Subscriber_get_all_datareaders";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, readers == nullptr, "reader", return DDS_RETCODE_BAD_PARAMETER);
  // Only legality is tested, so unlike DDS_Subscriber_get_datareaders this also lists the readers
  // of a subscriber that is not yet enabled.
  if (!operationLegal(self, METHOD)) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_GET_ALL_READERS);
  return DDS_GroupEndpoints_collectI<ReaderSide>(SUB, METHOD, self, readers, {DDS_BOOLEAN_FALSE, 0, 0, 0});
}

// Has no return code: a null argument and an illegal operation both give a null reader, and only
// the log tells them apart. The subscriber need not be enabled.
DDS_DataReader *DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key(DDS_Subscriber *self,
                                                                          const DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Subscriber_get_builtin_datareader_by_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  if (!operationLegal(self, METHOD)) {
    return nullptr;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DR_s, 0, "builtin topic key");
  PRESPsReaderGroup *readerGroup = self->_presentationReaderGroup;
  // The null test on the group is needed because taking the address of a member through a null
  // pointer is undefined and might not give null. The endpoint found for the key is then mapped to
  // its reader.
  return DDS_Subscriber_reader_of_endpointI(DDS_GroupEndpoints_endpointOfKeyI(
      readerGroup != nullptr ? &readerGroup->_parent : nullptr, self->_entity._participant, key));
}

DDS_DataReader *DDS_Subscriber_lookup_datareader_by_name(DDS_Subscriber *self, const char *name) {
  const char *const METHOD = "DDS_Subscriber_lookup_datareader_by_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  // A null name gives a null reader without a log entry, whereas a null self is logged as a bad
  // parameter.
  if (name == nullptr) {
    return nullptr;
  }
  // The search runs over the operations of ReaderSide and compares against the subscription name
  // that nameOf takes from a reader's qos. The two messages are supplied for failures to lock and
  // unlock the entity.
  return DDS_GroupEndpoints_findByNameI<ReaderSide>(SUB, METHOD, self, name,
                                                    {&LOCK_ENTITY_FAILED, &UNLOCK_ENTITY_FAILED});
}

DDS_ReturnCode_t DDS_Subscriber_notify_datareaders(DDS_Subscriber *self) {
  const char *const METHOD = "DDS_Subscriber_notify_datareaders";
  // Covers the null check too, so self may be read only after this call has returned OK.
  const DDS_ReturnCode_t refusal = enabledAndLegal(self, METHOD);
  if (refusal != DDS_RETCODE_OK) {
    return refusal;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_NOTIFY_READERS);
  REDAWorker *worker = nullptr;
  if (!groupAndWorker(self, METHOD, &worker)) {
    return DDS_RETCODE_ERROR;
  }
  // One call covers the whole group. A failure comes back as a plain zero, so the caller cannot
  // learn from the return code which reader was concerned.
  if (!PRESPsReaderGroup_notifyPsReaders(self->_presentationReaderGroup, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "notify DataReaders");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Needs an enabled subscriber. No count of open brackets is kept here, so pairing each successful
// call with DDS_Subscriber_end_access is up to the caller.
DDS_ReturnCode_t DDS_Subscriber_begin_access(DDS_Subscriber *self) {
  return accessBracket("DDS_Subscriber_begin_access", self, &DDS_ACTIVITY_BEGIN_ACCESS, &PRESPsReaderGroup_beginAccess);
}

DDS_ReturnCode_t DDS_Subscriber_end_access(DDS_Subscriber *self) {
  // Runs the same checks as the opening call, so it can itself be refused, and in that case the
  // presentation's end is not called.
  return accessBracket("DDS_Subscriber_end_access", self, &DDS_ACTIVITY_END_ACCESS, &PRESPsReaderGroup_endAccess);
}
