// The content-filtered topic: its record over the presentation content-filtered topic, its
// accessors, the changes of its expression and parameters, the two editors of list-valued
// parameters, its readers and its deletion.
#include "api/filter/content_filtered_topic.h"

#include <cstring>
#include <new>
#include <string>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/user_object_layout.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/topic_description.h"
#include "api/filter/filter_parameter_block.h"
#include "api/filter/participant_content_filters.h"
#include "api/filter/sql_string_match.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/subscriber.h"
#include "api/seq/string_seq.h"
#include "containers/logger.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/pres_log.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/service/core/service_listener_records.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SQL_FILTER;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The content-filtered topic's own log group.
constexpr uint32_t GROUP = 0xC6;

const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, GROUP, 0x00), "INTERNAL ERROR: illegal operation\n"};

constexpr size_t kMinimumAlignment = DDS_UserObject_minimum_alignmentI(4, alignof(DDS_ContentFilteredTopic));

// Takes the presentation topic that createI stored in the description. The field is untyped and
// holds a PRESTopic for a plain DDS_Topic, so the cast is valid only for a record built by
// DDS_ContentFilteredTopic_createI. self must not be null.
PRESContentFilteredTopic *presentationOf(DDS_ContentFilteredTopic *self) {
  return static_cast<PRESContentFilteredTopic *>(self->_description._presentationTopic);
}

// Either quote character counts, and the callers don't require the opening and closing ones to be
// the same character.
bool isQuote(char c) { return c == '\'' || c == '"'; }

// The participant's log context and an activity entry, left in reverse order; the worker is
// null (after the logged refusal) when the operation may not run now.
class ParticipantActivity {
 public:
  // The activity is entered on the participant's context when there is one, otherwise on the
  // worker itself. method is the calling API function, so the refusal is logged under that name.
  ParticipantActivity(DDS_DomainParticipant *participant, const QEXLogMessage *activity, const char *method)
      : activity_(activity) {
    worker_ = DDS_DomainParticipant_get_workerI(participant);
    context_ = DDS_DomainParticipant_enter_contextI(participant, worker_);
    activityContext_ = ADVLOGContext_enter(context_ != nullptr ? context_ : worker_, activity_, 0, nullptr);
    // The worker is tested first, so the legality question is never asked with a null worker.
    if (worker_ == nullptr ||
        !DDS_DomainParticipant_is_operation_legalI(participant, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker_)) {
      DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
      // Clearing the worker is the refusal signal that callers test through worker(). The contexts
      // entered above keep their own handles, so the destructor still leaves them.
      worker_ = nullptr;
    }
  }
  ~ParticipantActivity() {
    if (activityContext_ != nullptr) ADVLOGContext_leave(activityContext_, activity_);
    if (context_ != nullptr) DDS_DomainParticipant_leave_contextI(context_);
  }
  // A copy would leave the same activity and context a second time from its own destructor.
  ParticipantActivity(const ParticipantActivity &) = delete;
  ParticipantActivity &operator=(const ParticipantActivity &) = delete;
  REDAWorker *worker() const { return worker_; }

 private:
  const QEXLogMessage *activity_;
  REDAWorker *worker_{};
  REDAWorker *context_{};
  REDAWorker *activityContext_{};
};

// The parameters of self into the owning sequence parameters, and element index of them; the
// code of the failed read or BAD_PARAMETER ("index") for an index outside them.
DDS_ReturnCode_t readParameter(DDS_ContentFilteredTopic *self, DDS_StringSeq *parameters, DDS_Long index,
                               const char *method, std::string *text) {
  // The read copies the strings into the caller's sequence under the topic lock, so the element
  // picked below stays valid after that lock is released.
  const DDS_ReturnCode_t rc = DDS_ContentFilteredTopic_get_expression_parameters(self, parameters);
  if (rc != DDS_RETCODE_OK) return rc;
  // With two parameters, index 0 and 1 pass while -1 and 2 are refused. An empty list refuses
  // every index.
  if (index < 0 || index >= DDS_StringSeq_get_length(parameters)) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "index");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // A null element is handed on as an empty string, because building a std::string from a null
  // pointer is undefined.
  const char *current = DDS_StringSeq_get(parameters, index);
  *text = current != nullptr ? current : "";
  return DDS_RETCODE_OK;
}

// Element index becomes text, and the whole list is applied.
DDS_ReturnCode_t writeParameter(DDS_ContentFilteredTopic *self, DDS_StringSeq *parameters, DDS_Long index,
                                const std::string &text) {
  // Only the caller's own sequence is edited here. If the slot is missing or the string can't be
  // replaced, nothing has been sent to the topic and its parameters stay as they were.
  char **slot = DDS_StringSeq_get_reference(parameters, index);
  if (slot == nullptr || DDS_String_replace(slot, text.c_str()) == nullptr) return DDS_RETCODE_OUT_OF_RESOURCES;
  // The presentation layer takes the parameters as one complete block, so changing a single
  // element means sending them all. This call leaves the filter expression alone.
  return DDS_ContentFilteredTopic_set_expression_parameters(self, parameters);
}

}  // namespace

// The size covers the DDS_ContentFilteredTopic record plus the user object described by settings.
// createI later places both in the one area that the presentation topic supplies.
DDS_Long DDS_ContentFilteredTopic_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_sizeI(sizeof(DDS_ContentFilteredTopic), settings);
}

DDS_Long DDS_ContentFilteredTopic_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings) {
  return DDS_UserObject_calculate_allocation_alignmentI(kMinimumAlignment, settings);
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion

PRESContentFilteredTopic *DDS_ContentFileteredTopic_create_presentation_topicI(
    DDS_DomainParticipant *participant, const char *name, DDS_Topic *related_topic, const char *filter_expression,
    const DDS_StringSeq *filter_parameters, const char *filter_name, DDS_Boolean vendor_specific) {
  static const char *const METHOD = "DDS_ContentFileteredTopic_create_presentation_topicI";
  // Both the presentation participant and the worker are obtained before the parameter block is
  // built, so these early returns have nothing to release.
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  DDSLog_checkParameter(SUB, METHOD, presentation == nullptr, "participant", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) return nullptr;
  char **block = nullptr;
  DDS_Long count = 0;
  // The block is a separate copy of the parameters in the form the presentation layer takes. Once
  // it exists, the next step that can fail is the creation call, which already owns it.
  if (DDS_FilterParameterBlock_createI(filter_parameters, &block, &count) != DDS_RETCODE_OK) return nullptr;
  PRESContentFilteredTopicProperty property;
  // The defaults must be loaded before the vendor flag is set, or they would overwrite it.
  PRESParticipant_getDefaultContentFilteredTopicProperty(&property);
  property.imutable.vendorSpecificEntity = vendor_specific ? 1 : 0;
  int failReason = 0;
  // The block passes to the presentation layer, which keeps or frees it.
  return PRESParticipant_createContentFilteredTopic(
      presentation, &failReason, name, static_cast<PRESTopic *>(related_topic->_description._presentationTopic),
      filter_expression, block, count, filter_name, &property, worker);
}

// Builds the topic in two layers: the presentation topic comes first, then this record is
// constructed inside the user object area which that topic provides. related_topic must not be
// null, since it is read before any check. A null result means that no topic was left behind or
// that its removal was attempted.
DDS_ContentFilteredTopic *DDS_ContentFilteredTopic_createI(DDS_DomainParticipant *participant, const char *name,
                                                           DDS_Topic *related_topic, const char *filter_expression,
                                                           const DDS_StringSeq *filter_parameters,
                                                           const char *filter_name) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_createI";
  // The flag is inherited from the related topic. It goes into the presentation property and into
  // the record, where finalizeI uses it to decide whether the listener is called.
  const DDS_Boolean vendorSpecific = related_topic->_vendorSpecificEntity;
  // The string-match filter takes one form of expression: the rewrite gives it and its parameter.
  char *adjustedExpression = nullptr;
  DDS_StringSeq adjustedParameters;
  const char *expression = filter_expression;
  const DDS_StringSeq *parameters = filter_parameters;
  // The filter is recognised by its name alone. A null name or any other name passes the caller's
  // expression and parameters through unchanged.
  if (filter_name != nullptr && std::strcmp(filter_name, DDS_STRINGMATCHFILTER_NAME) == 0) {
    if (DDS_StringMatchFilter_adjust_parametersI(filter_expression, filter_parameters, &adjustedExpression,
                                                 &adjustedParameters) != 0) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "bad parameters");
      return nullptr;
    }
    // From here on, both pointers refer to the rewritten pair, which must stay alive until the
    // presentation topic has been created.
    expression = adjustedExpression;
    parameters = &adjustedParameters;
  }
  PRESContentFilteredTopic *presentationTopic = DDS_ContentFileteredTopic_create_presentation_topicI(
      participant, name, related_topic, expression, parameters, filter_name, vendorSpecific);
  // The rewritten expression is released once the creation call is over, whether it succeeded or
  // not. Without a rewrite the pointer is still null here.
  DDS_String_free(adjustedExpression);
  if (presentationTopic == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DDS_ContentFilteredTopic");
    return nullptr;
  }
  // This area belongs to the presentation topic and holds both the record and the optional user
  // object, so the record gets no allocation of its own.
  void *area = PRESContentFilteredTopic_getUserObject(presentationTopic);
  if (area == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "userdata");
    // Without its record the topic cannot be reached again: it goes at once.
    int failReason = 0;
    (void)PRESParticipant_destroyContentFilteredTopic(DDS_DomainParticipant_get_presentation_participantI(participant),
                                                      &failReason, presentationTopic,
                                                      DDS_DomainParticipant_get_workerI(participant));
    return nullptr;
  }
  DDS_UserObjectQosPolicy userObjectQos;
  DDS_DomainParticipant_get_user_object_qosI(participant, &userObjectQos);
  const DDS_UserObjectSettings_t &settings = userObjectQos.content_filtered_topic_user_object;
  void *userObject = nullptr;
  // A size of zero means no user object was configured, and the pointer then stays null in the
  // record and its description.
  if (settings.size > 0) {
    // Alignments of 0 and 1 both mean no padding. With a larger one, the user object starts at the
    // record size rounded up to it: a record of 200 bytes and an alignment of 16, for example,
    // would give offset 208.
    const size_t alignment = settings.alignment > 1 ? static_cast<size_t>(settings.alignment) : 1;
    userObject = static_cast<char *>(area) + REDA_alignSize(sizeof(DDS_ContentFilteredTopic), alignment);
  }
  // Placement new constructs the record in memory the presentation topic already owns, so the
  // resulting pointer must not be passed to delete.
  auto *self = new (area) DDS_ContentFilteredTopic();
  // as_topicdescription returns this pointer, and narrow goes the other way by subtracting the
  // offset of _description. The two agree because the pointer refers to the description embedded
  // in this same record.
  self->_descriptionPart = &self->_description;
  self->_contentFilteredTopic = self;
  self->_userObject = userObject;
  self->_participant = participant;
  self->_relatedTopic = related_topic;
  self->_isVendorSpecific = vendorSpecific;
  (void)DDS_TopicDescription_initializeI(&self->_description, participant,
                                         DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC, name,
                                         DDS_TopicDescription_get_type_name(&related_topic->_description),
                                         presentationTopic, userObject);
  // The description's participant and user object hold even when its type details could not be
  // read: the presentation topic exists and is deleted through this record.
  self->_description._participant = participant;
  // The same user object is kept in the description and in the record, so it can be reached from
  // either one.
  self->_description._userObject = userObject;
  self->_description._kind = DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC;
  return self;
}

// Destroying the presentation topic also ends the record, which lives in that topic's area, so
// topic must not be used after success. On failure the topic is still in place and the call can be
// repeated.
DDS_ReturnCode_t DDS_ContentFilteredTopic_deleteI(DDS_DomainParticipant *participant,
                                                  DDS_ContentFilteredTopic *topic) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_deleteI";
  // A null topic counts as already deleted and succeeds without touching the participant.
  if (topic == nullptr) return DDS_RETCODE_OK;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  int failReason = 0;
  // The order matters: the presentation call runs only when both handles exist, and presentationOf
  // reads the record while it is still alive. The failure reason is not passed on, so callers see
  // one general error for each of these cases.
  if (presentation == nullptr || worker == nullptr ||
      !PRESParticipant_destroyContentFilteredTopic(presentation, &failReason, presentationOf(topic), worker)) {
    // Refused while readers use the topic, as for any other failure of the deletion.
    DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "PRESContentFilteredTopic");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// The untyped arguments suit its use as a callback, and topic_record must be the record that
// createI built. The listener is handed the user object, which is null when none was configured.
void DDS_ContentFilteredTopic_finalizeI(void *finalize_record, void *topic_record, REDAWorker *worker) {
  auto *self = static_cast<DDS_ContentFilteredTopic *>(topic_record);
  // Topics marked vendor specific are skipped, so the wrapper's listener is not told about them.
  if (self == nullptr || self->_isVendorSpecific) return;
  DDS_WrapperFinalizeListener_callI(finalize_record, &DDS_WrapperFinalizeListener::contentFilteredTopic,
                                    self->_userObject, worker);
}

// ---------------------------------------------------------------------------------------------
// Accessors

DDS_ContentFilteredTopic *DDS_ContentFilteredTopic_narrow(DDS_TopicDescription *description) {
  // The kind must be checked before the pointer arithmetic: the description of another kind of
  // topic is not embedded in a DDS_ContentFilteredTopic, and the subtraction would then yield a
  // meaningless address.
  if (description == nullptr || description->_kind != DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC) {
    return nullptr;
  }
  // Steps back from the embedded description to the record that contains it. If _description sat
  // at offset 16, a description at address 1016 would give the record at 1000.
  return reinterpret_cast<DDS_ContentFilteredTopic *>(reinterpret_cast<char *>(description) -
                                                      offsetof(DDS_ContentFilteredTopic, _description));
}

// The null test lets callers convert a topic without checking it first: null in gives null out,
// and narrow treats null the same way.
DDS_TopicDescription *DDS_ContentFilteredTopic_as_topicdescription(DDS_ContentFilteredTopic *self) {
  return self != nullptr ? self->_descriptionPart : nullptr;
}

DDS_Topic *DDS_ContentFilteredTopic_get_related_topic(DDS_ContentFilteredTopic *self) {
  return self != nullptr ? self->_relatedTopic : nullptr;
}

DDS_DomainParticipant *DDS_ContentFilteredTopic_get_participant(DDS_ContentFilteredTopic *self) {
  return self != nullptr ? self->_participant : nullptr;
}

// Unlike the public accessors around it, this one has no null check, so self must be a valid
// record.
PRESContentFilteredTopic *DDS_ContentFilteredTopic_get_presentation_topicI(DDS_ContentFilteredTopic *self) {
  return presentationOf(self);
}

void *DDS_ContentFilteredTopic_get_user_objectI(DDS_ContentFilteredTopic *self) { return self->_userObject; }

DDS_TopicDescription *DDS_ContentFilteredTopic_get_related_topic_descriptionI(DDS_ContentFilteredTopic *self) {
  return &self->_relatedTopic->_description;
}

// The name is asked of the presentation topic each time instead of being kept in the record. The
// returned pointer is the presentation layer's, not a copy for the caller to free.
const char *DDS_ContentFilteredTopic_get_filter_class_name(DDS_ContentFilteredTopic *self) {
  DDSLog_checkParameter(SUB, "DDS_ContentFilteredTopic_get_filter_class_name", self == nullptr, "self",
                        return nullptr);
  return PRESContentFilteredTopic_getFilterName(presentationOf(self), DDS_DomainParticipant_get_workerI(self->_participant));
}

const char *DDS_ContentFilteredTopic_get_filter_expression(DDS_ContentFilteredTopic *self) {
  DDSLog_checkParameter(SUB, "DDS_ContentFilteredTopic_get_filter_expression", self == nullptr, "self",
                        return nullptr);
  return PRESContentFilteredTopic_getFilterExpression(presentationOf(self),
                                                      DDS_DomainParticipant_get_workerI(self->_participant));
}

// ---------------------------------------------------------------------------------------------
// Expression and parameters

DDS_ReturnCode_t DDS_ContentFilteredTopic_get_expression_parameters(DDS_ContentFilteredTopic *self,
                                                                    DDS_StringSeq *parameters) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_get_expression_parameters";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, parameters == nullptr, "parameters", return DDS_RETCODE_BAD_PARAMETER);
  // Declared before the lock is taken, so its destructor leaves the activity on each return below,
  // after the unlock at the end.
  ParticipantActivity activity(self->_participant, &DDS_ACTIVITY_GET_CF_PARAMS, METHOD);
  REDAWorker *worker = activity.worker();
  if (worker == nullptr) return DDS_RETCODE_ILLEGAL_OPERATION;
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(self->_participant);
  // The block read is the topic's own: a change on another thread replaces and frees it, so it is
  // copied under the participant's topic tables, which every change takes.
  int failReason = 0;
  // If the lock can't be taken, the function returns without reaching the unlock. Once it is held,
  // the branches below record their result in rc instead of returning, so that the unlock at the
  // end is reached.
  if (!PRESParticipant_lockTopics(presentation, &failReason, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  int32_t count = 0;
  char **values = PRESContentFilteredTopic_getFilterParameters(presentationOf(self), &count, &failReason, worker);
  // A null block is ambiguous: with a failure reason it is an error, without one it means the
  // topic has no parameters and the caller's sequence becomes empty.
  if (values == nullptr && failReason != PRES_RETCODE_OK) {
    rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
  } else if (values == nullptr || count <= 0) {
    DDS_StringSeq_set_length(parameters, 0);
  } else if (!DDS_StringSeq_ensure_length(parameters, count, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, "parameters", count);
    rc = DDS_RETCODE_OUT_OF_RESOURCES;
  } else {
    // Ownership decides how each element is filled. An owning sequence has its strings replaced,
    // while a loaned one has the text copied into strings that the lender supplied.
    const bool owns = DDS_StringSeq_has_ownership(parameters) != DDS_BOOLEAN_FALSE;
    // The loop stops at the first element that fails. Elements before it already hold the new
    // values, so the sequence is meaningful only when the result is OK.
    for (int32_t i = 0; i < count && rc == DDS_RETCODE_OK; ++i) {
      char **slot = DDS_StringSeq_get_reference(parameters, i);
      const char *value = values[i] != nullptr ? values[i] : "";
      if (owns) {
        // The slot itself is passed rather than its string, so the replacement can store a new
        // pointer in the sequence.
        if (slot == nullptr || DDS_String_replace(slot, value) == nullptr) rc = DDS_RETCODE_OUT_OF_RESOURCES;
      } else if (slot == nullptr || *slot == nullptr) {
        // A lent element must be a string of the caller's to copy into.
        DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_NOT_OWNER);
        rc = DDS_RETCODE_BAD_PARAMETER;
      } else if (std::strlen(*slot) < std::strlen(value)) {
        // The lender's string takes the parameter only when it is long enough for it.
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "loaned element");
        rc = DDS_RETCODE_OUT_OF_RESOURCES;
      } else {
        // The lender's room is judged by the current length of its string: "xxxx" accepts "abc" or
        // "abcd" but not "abcde". The copy includes the terminator, so after receiving "abc" the
        // same element counts as three characters long on the next read.
        std::memcpy(*slot, value, std::strlen(value) + 1);
      }
    }
  }
  (void)PRESParticipant_unlockTopics(presentation, &failReason, worker);
  // The result was settled before the unlock, so the unlock reusing failReason can't alter it.
  return rc;
}

// The common path for both public setters. A null expression means only the parameters change,
// while the parameter sequence itself is required and may be empty.
DDS_ReturnCode_t DDS_ContentFilteredTopic_set_expression_or_parametersI(DDS_ContentFilteredTopic *self,
                                                                       const char *expression,
                                                                       const DDS_StringSeq *parameters) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_set_expression_or_parametersI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, parameters == nullptr, "parameters", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_Long count = DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(parameters));
  // The upper limit itself is allowed. The check comes before the activity is entered and before
  // anything is copied, so a refusal has nothing to undo.
  DDSLog_checkParameter(SUB, METHOD, count < 0 || count > DDS_CONTENT_FILTER_PARAMETERS_MAX,
                        "filter_parameters length not in range [0,100]", return DDS_RETCODE_BAD_PARAMETER);
  ParticipantActivity activity(self->_participant, &DDS_ACTIVITY_SET_CF_PARAMS, METHOD);
  REDAWorker *worker = activity.worker();
  if (worker == nullptr) return DDS_RETCODE_ILLEGAL_OPERATION;
  char **block = nullptr;
  DDS_Long blockCount = 0;
  const DDS_ReturnCode_t blockCode = DDS_FilterParameterBlock_createI(parameters, &block, &blockCount);
  // The expression has not been copied yet, so there is nothing to release on this path.
  if (blockCode != DDS_RETCODE_OK) return blockCode;
  char *expressionCopy = nullptr;
  if (expression != nullptr) {
    const size_t length = std::strlen(expression);
    if (QEXOsapiHeap_allocateString(&expressionCopy, length) == nullptr) {
      // The block still belongs to this function here, since the presentation layer has not been
      // given it, so it must be freed before returning.
      DDS_FilterParameterBlock_deleteI(block);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    // One byte more than the length is copied, to bring the terminator along.
    std::memcpy(expressionCopy, expression, length + 1);
  }
  int failReason = 0;
  // Both copies pass to the presentation layer, which keeps or frees them.
  if (!PRESContentFilteredTopic_updateFilterExpression(presentationOf(self), &failReason, expressionCopy, block,
                                                       blockCount, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_ContentFilteredTopic_set_expression(DDS_ContentFilteredTopic *self, const char *expression,
                                                         const DDS_StringSeq *parameters) {
  // Null has to be refused here because the shared function reads it as "change the parameters
  // only". Without this check, a missing expression would silently leave the old one in force.
  DDSLog_checkParameter(SUB, "DDS_ContentFilteredTopic_set_expression", expression == nullptr, "expression",
                        return DDS_RETCODE_BAD_PARAMETER);
  return DDS_ContentFilteredTopic_set_expression_or_parametersI(self, expression, parameters);
}

DDS_ReturnCode_t DDS_ContentFilteredTopic_set_expression_parameters(DDS_ContentFilteredTopic *self,
                                                                    const DDS_StringSeq *parameters) {
  return DDS_ContentFilteredTopic_set_expression_or_parametersI(self, nullptr, parameters);
}

DDS_ReturnCode_t DDS_ContentFilteredTopic_append_to_expression_parameter(DDS_ContentFilteredTopic *self,
                                                                         DDS_Long index, const char *value) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_append_to_expression_parameter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Nothing to append is a success. The return comes before the read, so index is not checked in
  // this case.
  if (value == nullptr) return DDS_RETCODE_OK;
  DDS_StringSeq parameters;
  std::string text;
  const DDS_ReturnCode_t rc = readParameter(self, &parameters, index, METHOD, &text);
  if (rc != DDS_RETCODE_OK) return rc;
  // The item goes inside the list's quotes, after a comma unless the list is empty.
  std::string result;
  char quote = '\0';
  if (!text.empty()) {
    result = text;
    // The closing quote is taken off and remembered, so that the new item lands before it. With
    // the text 'A,B' and the value 'C', both quoted, the result grows from 'A,B to 'A,B, to 'A,B,C
    // and finally to 'A,B,C'.
    if (isQuote(result.back())) {
      quote = result.back();
      result.pop_back();
    }
    // A text made of just two quotes is an empty list. Skipping the comma turns it into 'C' rather
    // than ',C'.
    if (!(text.size() == 2 && isQuote(text[0]))) result += ',';
  }
  // Quotes around the value are dropped at both ends, so C and 'C' append the same item.
  result += isQuote(value[0]) ? value + 1 : value;
  if (!result.empty() && isQuote(result.back())) result.pop_back();
  // The quote put back is the same character that was removed. A list without a closing quote
  // doesn't gain one.
  if (quote != '\0') result += quote;
  return writeParameter(self, &parameters, index, result);
}

DDS_ReturnCode_t DDS_ContentFilteredTopic_remove_from_expression_parameter(DDS_ContentFilteredTopic *self,
                                                                           DDS_Long index, const char *value) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_remove_from_expression_parameter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (value == nullptr) return DDS_RETCODE_OK;
  std::string item = value;
  // The quotes are stripped so that the item can be compared with the bare items inside the list.
  // 'B' and B therefore remove the same entry.
  if (!item.empty() && isQuote(item.front())) item.erase(0, 1);
  if (!item.empty() && isQuote(item.back())) item.pop_back();
  DDS_StringSeq parameters;
  std::string text;
  const DDS_ReturnCode_t rc = readParameter(self, &parameters, index, METHOD, &text);
  if (rc != DDS_RETCODE_OK) return rc;
  // An occurrence counts only as a whole item: bounded by the text's ends, commas or quotes.
  auto bound = [&](size_t at) { return at >= text.size() || text[at] == ',' || isQuote(text[at]); };
  // An empty item is treated as not found, because find would otherwise report a match at position
  // 0.
  size_t position = item.empty() ? std::string::npos : text.find(item);
  // Skips matches that are only part of a longer item. Removing B from AB,B first finds position
  // 1, rejects it because A comes before it, then accepts position 3.
  while (position != std::string::npos &&
         !((position == 0 || bound(position - 1)) && bound(position + item.size()))) {
    // The search restarts one character further on, not after the whole match, so overlapping
    // candidates are not missed.
    position = text.find(item, position + 1);
  }
  // Not an item of the list: the parameter stays as it is.
  if (position == std::string::npos) return DDS_RETCODE_OK;
  size_t begin = position;
  size_t end = position + item.size();
  // The first item is at position 0 in a bare list, or at position 1 behind an opening quote.
  const bool first = position == 0 || (position == 1 && isQuote(text[0]));
  // One comma goes with the item so that the list stays well formed. From 'A,B,C', removing B
  // erases ,B and leaves 'A,C', while removing A erases A, and leaves 'B,C'. A sole item has no
  // comma to take, so 'A' becomes ''.
  if (position > 0 && text[position - 1] == ',') {
    --begin;
  } else if (first && end < text.size() && text[end] == ',') {
    ++end;
  }
  text.erase(begin, end - begin);
  // Only the first matching item has been erased, so a list that holds the value twice keeps the
  // later one.
  return writeParameter(self, &parameters, index, text);
}

// ---------------------------------------------------------------------------------------------
// Readers

DDS_ReturnCode_t DDS_ContentFilteredTopic_associate_readerI(DDS_Subscriber *subscriber, DDS_ContentFilteredTopic *self,
                                                            DDS_DataReader *reader) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_associate_readerI";
  DDSLog_precondition(SUB, METHOD, subscriber == ((void *)0) || self == ((void *)0) || reader == ((void *)0),
                      return DDS_RETCODE_ERROR);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(subscriber->_entity._participant);
  int failReason = 0;
  if (worker == nullptr || !PRESContentFilteredTopic_associateReader(
                               presentationOf(self), DDS_DataReader_get_presentation_readerI(reader), &failReason,
                               worker)) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Needs no topic argument: the presentation participant is given only the reader. The call goes
// through the participant, whereas the association goes through the topic.
DDS_ReturnCode_t DDS_ContentFilteredTopic_disassociate_readerI(DDS_Subscriber *subscriber, DDS_DataReader *reader) {
  static const char *const METHOD = "DDS_ContentFilteredTopic_disassociate_readerI";
  DDSLog_precondition(SUB, METHOD, subscriber == ((void *)0) || reader == ((void *)0), return DDS_RETCODE_ERROR);
  DDS_DomainParticipant *participant = subscriber->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  int failReason = 0;
  // The worker is tested first, so the presentation layer is not called without one.
  if (worker == nullptr ||
      !PRESContentFilteredTopic_disassociateReader(DDS_DomainParticipant_get_presentation_participantI(participant),
                                                   DDS_DataReader_get_presentation_readerI(reader), &failReason,
                                                   worker)) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
