// The part shared by topics, content-filtered topics and multitopics: its fields and the names
// asked of its presentation object.
#include "api/domain/topic_description.h"

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "containers/logger.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/participant_local_types.h"

namespace {
// Fills the description that topics of all kinds begin with and answers questions about it.
// Initialisation looks up the type plug-in once and keeps its key kind and endpoint type name, so
// those are later read straight from the fields. The topic name and type name are not kept: each
// request asks the presentation object, chosen by _kind, using the calling thread's worker. The
// log-context pair relies on the name lookup to label the topic being worked on.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;
constexpr uint32_t DESCRIPTION_GROUP = 0x97;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, DESCRIPTION_GROUP, n); }
const QEXLogMessage CREATE_s = {msg(0x00), "!create %s\n"};
const QEXLogMessage GET_s = {msg(0x01), "!get %s\n"};
const QEXLogMessage NO_ENDPOINT_NAME_ss = {msg(0x02), "%s: !get endpoint name for type %s\n"};
}  // namespace

DDS_Boolean DDS_TopicDescription_initializeI(DDS_TopicDescription *self, DDS_DomainParticipant *participant,
                                             DDS_Long kind, const char * /*name*/, const char *type_name,
                                             void *presentation_topic, void *user_object) {
  const char *const METHOD = "DDS_TopicDescription_initializeI";
  *self = DDS_TopicDescription{};
  // Logged but not fatal: initialisation goes on and can still succeed with a null presentation
  // object.
  if (presentation_topic == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "presTopic == ((void *)0)");
    DDSLog_error(SUB, METHOD, &CREATE_s, "NULL Presentation topic");
  }
  // Set ahead of the steps that can fail, so it is the one field that survives a false return.
  self->_presentationTopic = presentation_topic;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &GET_s, "worker");
    return DDS_BOOLEAN_FALSE;
  }
  // A null type_name skips the lookup and is then handled like a type without a plug-in.
  const PRESLocalTypeRO *type = type_name != nullptr
                                    ? PRESParticipant_lookupTypePlugin(
                                          DDS_DomainParticipant_get_presentation_participantI(participant), type_name,
                                          worker)
                                    : nullptr;
  if (type == nullptr) {
    DDSLog_error(SUB, METHOD, &GET_s, "type plug-in");
    return DDS_BOOLEAN_FALSE;
  }
  // A plug-in that offers no key-kind function is taken to have no key.
  self->_keyKind = type->typePlugin.getKeyKindFnc != nullptr ? static_cast<DDS_Long>(type->typePlugin.getKeyKindFnc())
                                                             : static_cast<DDS_Long>(PRES_TYPEPLUGIN_NO_KEY);
  self->_endpointTypeName = PRESTypePlugin_getEndpointTypeName(&type->typePlugin);
  // A missing endpoint name is only logged; the description stays usable and
  // DDS_TopicDescription_get_endpoint_type_name returns null for it.
  if (self->_endpointTypeName == nullptr) {
    DDSLog_error(SUB, METHOD, &NO_ENDPOINT_NAME_ss, METHOD, type_name);
  }
  // Assigned once nothing can fail any more. After a false return _participant is still null and
  // _kind is still 0, which equals the topic kind, so callers must go by the return value and not
  // by the kind.
  self->_kind = kind;
  self->_participant = participant;
  self->_userObject = user_object;
  return DDS_BOOLEAN_TRUE;
}

const char *DDS_TopicDescription_get_name(DDS_TopicDescription *self) {
  const char *const METHOD = "DDS_TopicDescription_get_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_participant);
  // The kind decides which type the untyped _presentationTopic is cast to, so the two must have
  // been set as a matching pair at initialisation.
  switch (self->_kind) {
    case DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC:
      return PRESContentFilteredTopic_getTopicName(static_cast<PRESContentFilteredTopic *>(self->_presentationTopic),
                                                   worker);
    case DDS_TOPIC_DESCRIPTION_KIND_TOPIC:
      return PRESTopic_getTopicName(static_cast<PRESTopic *>(self->_presentationTopic), worker);
    // A multitopic ends up here, having no presentation object to ask: the error is logged and the
    // name is null.
    default:
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self->_kind");
      return nullptr;
  }
}

const char *DDS_TopicDescription_get_type_name(DDS_TopicDescription *self) {
  const char *const METHOD = "DDS_TopicDescription_get_type_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self->_participant);
  // Same dispatch as for the topic name; a multitopic again gives a logged error and null.
  switch (self->_kind) {
    case DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC:
      return PRESContentFilteredTopic_getTypeName(static_cast<PRESContentFilteredTopic *>(self->_presentationTopic),
                                                  worker);
    case DDS_TOPIC_DESCRIPTION_KIND_TOPIC:
      return PRESTopic_getTypeName(static_cast<PRESTopic *>(self->_presentationTopic), worker);
    default:
      DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self->_kind");
      return nullptr;
  }
}

const char *DDS_TopicDescription_get_endpoint_type_name(DDS_TopicDescription *self) {
  const char *const METHOD = "DDS_TopicDescription_get_endpoint_type_name";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return self->_endpointTypeName;
}

DDS_ReturnCode_t DDS_TopicDescription_get_key_kind(DDS_TopicDescription *self, DDS_Long *key_kind) {
  const char *const METHOD = "DDS_TopicDescription_get_key_kind";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_ERROR);
  // Nothing is written to key_kind unless both pointers pass their checks.
  DDSLog_checkParameter(SUB, METHOD, key_kind == nullptr, "key_kind", return DDS_RETCODE_BAD_PARAMETER);
  *key_kind = self->_keyKind;
  return DDS_RETCODE_OK;
}

DDS_DomainParticipant *DDS_TopicDescription_get_participant(DDS_TopicDescription *self) {
  const char *const METHOD = "DDS_TopicDescription_get_participant";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  return self->_participant;
}

// The result is untyped: the caller must check the kind before casting it to PRESTopic or
// PRESContentFilteredTopic, and must expect null.
void *DDS_TopicDescription_get_presentation_topicI(DDS_TopicDescription *self) {
  const char *const METHOD = "DDS_TopicDescription_get_presentation_topicI";
  DDSLog_precondition(SUB, METHOD, self == nullptr, return nullptr);
  return self->_presentationTopic;
}

// Unlike the public getters above, this one and the three kind tests below read self without a
// check, so self must not be null.
void *DDS_TopicDescription_get_user_objectI(const DDS_TopicDescription *self) { return self->_userObject; }

DDS_Boolean DDS_TopicDescription_is_topicI(const DDS_TopicDescription *self) {
  return self->_kind == DDS_TOPIC_DESCRIPTION_KIND_TOPIC ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TopicDescription_is_multitopicI(const DDS_TopicDescription *self) {
  return self->_kind == DDS_TOPIC_DESCRIPTION_KIND_MULTITOPIC ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TopicDescription_is_contentfilteredtopicI(const DDS_TopicDescription *self) {
  return self->_kind == DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// A null description or one without a name still pushes an entry, with an empty name, so that
// every enter can be matched by one leave. For a multitopic the name lookup also logs an error.
void DDS_TopicDescription_enter_contextI(DDS_TopicDescription *self, REDAWorker *context) {
  const char *name = self != nullptr ? DDS_TopicDescription_get_name(self) : nullptr;
  ADVLOGContext_enter(context, &DDS_ACTIVITY_TOPIC_s, 0, name != nullptr ? name : "");
}

// Takes no description, only the worker, which must be the one given to the matching enter call.
void DDS_TopicDescription_leave_contextI(REDAWorker *context) { ADVLOGContext_leave(context, &DDS_ACTIVITY_TOPIC_s); }
