// The walk over a publisher's writers, the list of all of them, and the look-ups by topic name,
// by publication name and by built-in topic key.
#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/group_endpoint_listing.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/publisher_log.h"
#include "containers/logger.h"
#include "korvane/dds_data_writer.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/publisher_group.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

// The null test has to come before the address is taken, because the address of a member of a null
// group would not compare equal to null. The look-ups can therefore test the result itself to
// learn that the publisher has no writer group.
PRESGroup *groupOf(DDS_Publisher *publisher) {
  return publisher->_presentationWriterGroup != nullptr ? &publisher->_presentationWriterGroup->_parent : nullptr;
}

// Asks about the publisher's own exclusive area, not the participant's, since the look-ups change
// nothing that the participant holds. A refusal is logged here under the caller's method name, so
// callers just return their own failure value. The participant is read without a null test, so the
// publisher must already belong to one.
bool operationLegal(DDS_Publisher *self, const char *method) {
  DDS_DomainParticipant *participant = self->_entity._participant;
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, DDS_DomainParticipant_get_workerI(participant))) {
    DDSLog_error(SUB, method, &DDS_PUBLISHER_LOG_ILLEGAL_OPERATION);
    return false;
  }
  return true;
}

// The worker of a step of the walk, or null after logging what is missing.
REDAWorker *stepWorker(DDS_Publisher *self, const char *method) {
  return DDS_GroupEndpoints_stepWorkerI(SUB, method, self->_presentationWriterGroup, "presPublisher",
                                        self->_entity._participant);
}

// The cast is valid only for an endpoint that really is a writer, so pass in only endpoints found
// through a writer group or a writer's key. A null endpoint stays null, which lets the look-ups
// hand over a failed search without testing it first.
DDS_DataWriter *writerOfEndpoint(PRESLocalEndpoint *endpoint) {
  return endpoint != nullptr ? DDS_DataWriter_get_from_presentation_writerI(reinterpret_cast<PRESPsWriter *>(endpoint))
                             : nullptr;
}

// The publisher's side of the walks shared with the subscriber.
struct NoFilter {};

// The shared templates DDS_GroupEndpoints_collectI and DDS_GroupEndpoints_findByNameI take this
// type as their parameter and reach the publisher through its static members. Renaming a member or
// changing its signature therefore also affects the shared code that the subscriber uses.
struct WriterSide {
  using Group = DDS_Publisher;
  using Element = DDS_DataWriter;
  using Seq = DDS_DataWriterSeq;
  using Iterator = REDACursor *;
  using Qos = DDS_DataWriterQos;
  using Filter = NoFilter;
  // These names are plain texts for the shared walk, so the compiler does not notice when one of
  // the functions they name is renamed. Change the text together with the function.
  static constexpr const char *kBegin = "DDS_Publisher_begin_get_datawritersI";
  static constexpr const char *kNext = "DDS_Publisher_get_next_writerI";
  static constexpr const char *kEnd = "DDS_Publisher_end_get_datawritersI";
  static constexpr const char *kSlot = "dds_writer_ref";
  static constexpr const char *kInconsistent = "writerCount inconsistent with sequenceMaxLength";
  static constexpr const char *kAllText = "DataWriters";
  static constexpr const char *kQosText = "DataWriterQos";
  static DDS_ReturnCode_t begin(Group *g, Iterator *it, DDS_Long *count) {
    return DDS_Publisher_begin_get_datawritersI(g, it, count);
  }
  // The filter is accepted because the shared walk passes one, but it is ignored here: a
  // publisher's walk hands on each writer that the step returns.
  static Element *next(Group *g, DDS_ReturnCode_t *rc, Iterator it, const Filter &) {
    return DDS_Publisher_get_next_writerI(g, rc, it);
  }
  static DDS_ReturnCode_t end(Group *g, Iterator it) { return DDS_Publisher_end_get_datawritersI(g, it); }
  // Goes back through the public list function, so its legality test and activity scope apply to a
  // caller that collects writers this way.
  static DDS_ReturnCode_t getAll(Group *g, Seq *seq) { return DDS_Publisher_get_all_datawriters(g, seq); }
  static DDS_ReturnCode_t getQos(Element *e, Qos *qos) { return DDS_DataWriter_get_qos(e, qos); }
  // Hands out the pointer held in qos without copying the text, so the name must be used before
  // finalizeQos is called on the same qos.
  static const char *nameOf(const Qos &qos) { return qos.publication_name.name; }
  static void initializeQos(Qos *qos) { DDS_DataWriterQos_initialize(qos); }
  static void finalizeQos(Qos *qos) { DDS_DataWriterQos_finalize(qos); }
  static DDS_Boolean hasOwnership(Seq *seq) { return DDS_DataWriterSeq_has_ownership(seq); }
  static DDS_Long getMaximum(Seq *seq) { return DDS_DataWriterSeq_get_maximum(seq); }
  static DDS_Long getLength(Seq *seq) { return DDS_DataWriterSeq_get_length(seq); }
  static DDS_Boolean setMaximum(Seq *seq, DDS_Long n) { return DDS_DataWriterSeq_set_maximum(seq, n); }
  static DDS_Boolean setLength(Seq *seq, DDS_Long n) { return DDS_DataWriterSeq_set_length(seq, n); }
  static Element **getReference(Seq *seq, DDS_Long i) { return DDS_DataWriterSeq_get_reference(seq, i); }
  static void finalizeSeq(Seq *seq) { DDS_DataWriterSeq_finalize(seq); }
};
}  // namespace

// First of the three steps of a walk. The iterator stored here must be given to
// DDS_Publisher_get_next_writerI for each writer and finally to
// DDS_Publisher_end_get_datawritersI. The count is passed to the shared helper as given, without a
// test here, while a null iterator is refused.
DDS_ReturnCode_t DDS_Publisher_begin_get_datawritersI(DDS_Publisher *self, REDACursor **iterator,
                                                      DDS_Long *writer_count) {
  const char *const METHOD = "DDS_Publisher_begin_get_datawritersI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, iterator == nullptr, "iterator", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = stepWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_GroupEndpoints_beginPresentationWalkI(SUB, METHOD, "PRESPsWriterGroup_beginGetPsWriters",
                                                   &PRESPsWriterGroup_beginGetPsWriters,
                                                   self->_presentationWriterGroup, iterator, writer_count, worker);
}

DDS_DataWriter *DDS_Publisher_get_next_writerI(DDS_Publisher *self, DDS_ReturnCode_t *rc, REDACursor *iterator) {
  const char *const METHOD = "DDS_Publisher_get_next_writerI";
  // Stores a failure before anything can return early, so a null writer caused by a bad argument
  // or a missing worker is never read as a normal end of the walk. A caller that passes a null rc
  // gives up that distinction.
  if (rc != nullptr) {
    *rc = DDS_RETCODE_ERROR;
  }
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || iterator == ((void *)0), return nullptr);
  REDAWorker *worker = stepWorker(self, METHOD);
  if (worker == nullptr) {
    return nullptr;
  }
  // Starts at OK so that the mapping below gets a defined reason even when the group returns a
  // writer and stores nothing.
  int32_t failReason = PRES_RETCODE_OK;
  PRESPsWriter *next = PRESPsWriterGroup_getNextPsWriter(self->_presentationWriterGroup, &failReason, iterator, worker);
  // Takes the writer and the reason together, because a null writer alone does not say whether the
  // walk ended or failed. The caller has to read rc for that.
  return DDS_GroupEndpoints_entityOfNextI(SUB, METHOD, rc, next, failReason,
                                          &DDS_DataWriter_get_from_presentation_writerI);
}

// Last step of a walk, to be called with the iterator that the begin step stored. A null publisher
// gives PRECONDITION_NOT_MET here, whereas the begin step answers BAD_PARAMETER.
DDS_ReturnCode_t DDS_Publisher_end_get_datawritersI(DDS_Publisher *self, REDACursor *iterator) {
  const char *const METHOD = "DDS_Publisher_end_get_datawritersI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = stepWorker(self, METHOD);
  if (worker == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  if (!PRESPsWriterGroup_endGetPsWriters(self->_presentationWriterGroup, iterator, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "PRESPsWriterGroup_endGetPsWriters");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Publisher_get_all_datawriters(DDS_Publisher *self, DDS_DataWriterSeq *writers) {
  const char *const METHOD = "DDS_Publisher_get_all_datawriters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, writers == nullptr, "writer", return DDS_RETCODE_BAD_PARAMETER);
  if (!operationLegal(self, METHOD)) {
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  // Must stay a named local: it then lasts until the return and covers the whole walk, while an
  // unnamed temporary would already end at the semicolon.
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_GET_ALL_WRITERS, 0, "");
  return DDS_GroupEndpoints_collectI<WriterSide>(SUB, METHOD, self, writers, NoFilter{});
}

// Null is the answer both for a failure and for a topic on which this publisher has no writer.
// Callers that must tell them apart have only the log to go by.
DDS_DataWriter *DDS_Publisher_lookup_datawriter(DDS_Publisher *self, const char *topic_name) {
  const char *const METHOD = "DDS_Publisher_lookup_datawriter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  if (!operationLegal(self, METHOD)) {
    return nullptr;
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DW_s, 0,
                                 topic_name != nullptr ? topic_name : "");
  PRESGroup *group = groupOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_entity._participant);
  // Returns without a message of its own. The group test is also what allows the next statement to
  // read the service out of the group.
  if (group == nullptr || worker == nullptr) {
    return nullptr;
  }
  return writerOfEndpoint(group->service->lookupEndpointFromGroup(group->service, group, topic_name, worker));
}

DDS_DataWriter *DDS_Publisher_lookup_datawriter_by_builtin_topic_key(DDS_Publisher *self,
                                                                    const DDS_BuiltinTopicKey_t *key) {
  const char *const METHOD = "DDS_Publisher_lookup_datawriter_by_builtin_topic_key";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, key == nullptr, "key", return nullptr);
  if (!operationLegal(self, METHOD)) {
    return nullptr;
  }
  // Shares the activity message of the look-up by topic name. The key has no text form here, so a
  // fixed phrase fills the place of the name.
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DW_s, 0, "builtin topic key");
  return writerOfEndpoint(DDS_GroupEndpoints_endpointOfKeyI(groupOf(self), self->_entity._participant, key));
}

// Matches the publication name in a writer's QoS, not its topic name: WriterSide::getQos reads the
// QoS and WriterSide::nameOf picks the name from it. No legality test is made in this function
// itself, unlike in the two look-ups above.
DDS_DataWriter *DDS_Publisher_lookup_datawriter_by_name(DDS_Publisher *self, const char *name) {
  const char *const METHOD = "DDS_Publisher_lookup_datawriter_by_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "datawriter_name", return nullptr);
  // The two messages are given in the order lock failure, unlock failure. They share a type, so
  // swapping them would compile and only the log would be wrong.
  return DDS_GroupEndpoints_findByNameI<WriterSide>(
      SUB, METHOD, self, name, {&DDS_PUBLISHER_LOG_LOCK_ENTITY_FAILED, &DDS_PUBLISHER_LOG_UNLOCK_ENTITY_FAILED});
}
