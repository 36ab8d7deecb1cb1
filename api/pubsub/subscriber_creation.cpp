// The roads by which a subscriber creates its readers (plain, from a profile, from a topic name),
// the deletion of one reader or of all of them, and the checks deletion makes.
#include <cstring>
#include <string>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_monitoring.h"
#include "api/domain/participant_topics.h"
#include "api/domain/topic.h"
#include "api/domain/topic_description.h"
#include "api/domain/topic_qos_listener.h"
#include "api/filter/participant_content_filters.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_lookup.h"
#include "api/pubsub/subscriber_log.h"
#include "api/pubsub/subscriber_qos.h"
#include "api/qos/datareader_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_xml_object.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/local_endpoint.h"

// Recognised by address only; the contents are never read.
const DDS_DataReaderQos DDS_DATAREADER_QOS_USE_TOPIC_QOS;

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;

// The monitoring listener's slots the reader roads call.
constexpr int kMonitoringSubscriberDeleteContainedEntities = 16;
constexpr int kMonitoringDataReaderCreated = 21;
constexpr int kMonitoringDataReaderDeleted = 24;

// Stands in an empty string for null, because handing a null pointer to a string format or to a
// std::string constructor is undefined behaviour.
const char *text(const char *s) { return s != nullptr ? s : ""; }

using LocalReaderQos = DDS_LocalQos<DDS_DataReaderQos, DDS_DataReaderQos_initialize, DDS_DataReaderQos_finalize>;

// The generic group is embedded in the reader group as its parent. Taking its address gives the
// form the presentation service's calls expect, with no separate object to own.
PRESGroup *groupOf(DDS_Subscriber *subscriber) { return &subscriber->_presentationReaderGroup->_parent; }

// What a reader takes from a profile: the subscriber's default names and the reader's QoS.
struct ReaderProfileSide {
  using Group = DDS_Subscriber;
  using Qos = DDS_DataReaderQos;
  // The struct holds only types and static members. It is given to DDS_EndpointProfile_copyQosI as
  // a template argument, so the choices for readers are made at compile time and no instance is
  // needed.
  static constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_SUBSCRIPTION;
  static const QEXLogMessage &notFound() { return DDS_SUBSCRIBER_LOG_NOT_FOUND_s; }
  static const QEXLogMessage &profileNotFound() { return DDS_SUBSCRIBER_LOG_PROFILE_NOT_FOUND_ss; }
  static const char *defaultProfile(Group *g) { return DDS_Subscriber_get_default_profile(g); }
  static const char *defaultProfileLibrary(Group *g) { return DDS_Subscriber_get_default_profile_library(g); }
  static const char *defaultLibrary(Group *g) { return DDS_Subscriber_get_default_library(g); }
  static const Qos *profileQos(DDS_XMLQosProfile *profile, DDS_Boolean *isDefault, const char *topicName) {
    return DDS_XMLQosProfile_get_datareader_dds_qos(profile, isDefault, topicName);
  }
  static const Qos *profileQosNoTopic(DDS_XMLQosProfile *profile, DDS_Boolean *isDefault) {
    return DDS_XMLQosProfile_get_datareader_dds_qos_no_topicI(profile, isDefault);
  }
  // Two spellings of the tag count as a reader QoS element, and the comparison is exact and
  // case-sensitive. The tag must not be null, since strcmp reads it.
  static bool isElementTag(const char *tag) {
    return std::strcmp(tag, "reader_qos") == 0 || std::strcmp(tag, "datareader_qos") == 0;
  }
  static const Qos *elementQos(DDS_XMLQos *element) { return DDS_XMLDataReaderQos_get_dds_qos(element); }
  static void allDefaults(Qos *out) { DDS_DataReaderQos_get_defaultI(out); }
  static DDS_ReturnCode_t copy(Qos *out, const Qos *in) { return DDS_DataReaderQos_copy(out, in); }
};
}  // namespace

// Makes the reader but leaves enabling to the caller. Arguments, QoS, topic and calling context
// are all checked before the before hook runs, so a refusal up to there has no reader to undo.
// During the checks qos is re-pointed from a special address to a resolved local value, and topic
// is split into the description the caller gave and readerTopic, the plain topic the reader is
// really built on.
DDS_DataReader *DDS_Subscriber_create_datareader_disabledI(DDS_Subscriber *self, DDS_Boolean *enable_out,
                                                          DDS_TopicDescription *topic, const DDS_DataReaderQos *qos,
                                                          const DDS_DataReaderListener *listener,
                                                          DDS_StatusMask mask) {
  const char *const METHOD = "DDS_Subscriber_create_datareader_disabledI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic == nullptr, "topic", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  // Cleared before the remaining checks, so those refusals leave a defined value. The three null
  // checks above return without writing it, so a caller should start its own variable at false.
  if (enable_out != nullptr) {
    *enable_out = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DataReader_check_listener_maskI(listener, mask, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "listener");
    return nullptr;
  }
  // A default from a profile is resolved for the name the caller gave (a content-filtered
  // topic's own name, not its related topic's).
  const char *defaultTopicName = nullptr;
  {
    // The lock covers only the reading of the flag. The name stays null when the default is not
    // taken from a profile, and the lock is released before the default QoS is fetched below.
    std::lock_guard<std::mutex> guard(self->_defaultsMutex);
    if (self->_defaultDataReaderQosFromProfile) {
      defaultTopicName = DDS_TopicDescription_get_name(topic);
    }
  }
  // Declared at function level because qos may point into it until the reader's own copy is made.
  // In a narrower scope that pointer would dangle.
  LocalReaderQos defaultQos;
  // The default is recognised by address, so an equal QoS stored elsewhere counts as an explicit
  // one. Once resolved, qos points to the local value and can no longer match the topic-QoS
  // address tested further down.
  if (qos == &DDS_DATAREADER_QOS_DEFAULT) {
    if (DDS_Subscriber_get_default_datareader_qos_w_topic_name(self, &defaultQos.qos, defaultTopicName) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "default datareader qos");
      return nullptr;
    }
    qos = &defaultQos.qos;
  }
  DDS_ContentFilteredTopic *filtered = nullptr;
  DDS_TopicDescription *readerTopic = topic;
  // A filtered topic has no data of its own, so the reader is built on its related topic and tied
  // to the filter afterwards. If the narrowing or the related topic yields null, readerTopic
  // becomes null and the check after this block refuses the request.
  if (DDS_TopicDescription_is_contentfilteredtopicI(topic)) {
    filtered = DDS_ContentFilteredTopic_narrow(topic);
    DDS_Topic *related = filtered != nullptr ? DDS_ContentFilteredTopic_get_related_topic(filtered) : nullptr;
    readerTopic = related != nullptr ? &related->_description : nullptr;
  }
  DDS_Topic *plainTopic = readerTopic != nullptr ? DDS_Topic_narrow(readerTopic) : nullptr;
  // Catches both a filtered topic without a related topic and a description that is no plain
  // topic. From here on readerTopic and plainTopic are both non-null.
  if (plainTopic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_UNSUPPORTED);
    return nullptr;
  }
  // This must follow the topic resolution, because the QoS is read from plainTopic; for a filtered
  // topic that is the related topic. The subscriber's default is loaded first and the topic's QoS
  // is then applied to it, so the default is the base for whatever the topic QoS does not supply.
  if (qos == &DDS_DATAREADER_QOS_USE_TOPIC_QOS) {
    if (DDS_Subscriber_get_default_datareader_qos_w_topic_name(self, &defaultQos.qos, defaultTopicName) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "default datareader qos");
      return nullptr;
    }
    DDS_LocalTopicQos topicQos;
    if (DDS_Topic_get_qosI(plainTopic, &topicQos.qos, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK ||
        DDS_Subscriber_copy_from_topic_qos(self, &defaultQos.qos, &topicQos.qos) != DDS_RETCODE_OK) {
      return nullptr;
    }
    qos = &defaultQos.qos;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  // Runs on the resolved QoS, when qos can no longer be one of the two special addresses.
  if (!DDS_DataReaderQos_is_consistentI(qos, participant)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_INCONSISTENT_QOS);
    return nullptr;
  }
  if (readerTopic->_participant != participant) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "topic (different participant)");
    return nullptr;
  }
  // An enabled subscriber needs an enabled topic. A subscriber that is not enabled yet accepts
  // either, so an application can build its entities first and enable them later.
  if (DDS_Entity_is_enabled(&self->_entity) && !DDS_Entity_is_enabled(&plainTopic->_entity)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_NOT_ENABLED_s, "topic");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // The entity argument is null because no reader exists yet. The deletion check passes the
  // reader's entity in the same place.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return nullptr;
  }
  // The reader is made from a QoS of our own: the hook's copy when a hook is set, else a copy of
  // the resolved QoS (the caller's may be const).
  const DDS_EndpointHooks hooks =
      DDS_EndpointHooks_load(participant, &DDS_FactoryParticipantListener::on_before_datareader_created,
                             &DDS_FactoryParticipantListener::on_after_datareader_created);
  LocalReaderQos readerQos;
  if (DDS_DataReaderQos_copy(&readerQos.qos, qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "qos");
    return nullptr;
  }
  // The hook works on a copy of the mask, and whatever it leaves there replaces the caller's mask
  // for the creation.
  DDS_StatusMask hookMask = mask;
  // Starts as OK so that a missing hook, or one that does not touch the result, lets the creation
  // go on. Example: a hook that sets PRECONDITION_NOT_MET leaves reader null, the creation is
  // skipped, the after hook receives null with that code, and the caller gets null.
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    beforeValue = hooks.before(self, &readerQos.qos, &hookMask, &result, hooks.data);
    mask = hookMask;
  }
  DDS_DataReader *reader = nullptr;
  if (result == DDS_RETCODE_OK) {
    reader = DDS_DataReader_createI(enable_out, self, readerTopic, &readerQos.qos, listener, mask, 0,
                                    self->_monitoringListener);
    // The creation reports failure only by null, so it is turned into an error code here;
    // otherwise the after hook would receive OK together with a null reader.
    if (reader == nullptr) {
      result = DDS_RETCODE_ERROR;
    }
  }
  // Called for a veto and for a failed creation as well as for success. It gets the value the
  // before hook returned, which lets the two hooks share state for one call.
  if (hooks.after != nullptr) {
    hooks.after(reader, result, beforeValue, hooks.data);
  }
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "reader");
    return nullptr;
  }
  if (filtered != nullptr) {
    // The reader already exists, so a failed association has to remove it instead of just
    // returning. The removal takes the ordinary deletion path, with its hooks and its permission
    // check.
    if (DDS_ContentFilteredTopic_associate_readerI(self, filtered, reader) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ASSOCIATE_FAILED);
      DDS_Entity_set_user_objectI(&reader->_entity, nullptr);
      DDS_Subscriber_delete_datareader(self, reader);
      return nullptr;
    }
    // The reader was created on the related topic. From here it carries the filtered topic the
    // caller passed, and deletion takes its description from this field.
    reader->_topicDescription = topic;
  }
  // Reported only after the association has succeeded, so a monitored creation is a reader ready
  // to be handed to the caller.
  DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringDataReaderCreated, reader);
  DDSLog_local(SUB, METHOD, &DDS_SUBSCRIBER_LOG_CREATED_READER_s, text(DDS_TopicDescription_get_name(readerTopic)));
  return reader;
}

// Adds the enabling step to the disabled creation. The caller gets a reader that was enabled if it
// had to be, or null. A reader that is not to be enabled at once is returned as it is, and that is
// no failure.
DDS_DataReader *DDS_Subscriber_create_datareader(DDS_Subscriber *self, DDS_TopicDescription *topic,
                                                const DDS_DataReaderQos *qos, const DDS_DataReaderListener *listener,
                                                DDS_StatusMask mask) {
  const char *const METHOD = "DDS_Subscriber_create_datareader";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic == nullptr, "topic", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  // Names the subscriber, the topic and the action for as long as the object lives, so it is
  // opened before the creation and also covers the enabling and a possible deletion.
  DDS_EndpointActivityScope context(&self->_entity, topic, &DDS_ACTIVITY_CREATE_s, DDS_DATAREADER_ENTITY_KIND,
                                    "Reader");
  DDS_Boolean enable = DDS_BOOLEAN_FALSE;
  DDS_DataReader *reader = DDS_Subscriber_create_datareader_disabledI(self, &enable, topic, qos, listener, mask);
  if (reader != nullptr && enable) {
    // A reader that was meant to be enabled but could not be is deleted, so that the caller never
    // has to tell a half-ready reader from a good one.
    if (DDS_Entity_enable(&reader->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_AUTO_ENABLE_FAILED);
      DDS_Subscriber_delete_datareader(self, reader);
      reader = nullptr;
    }
  }
  return reader;
}

// Resolves the profile to a plain QoS and then follows the ordinary creation path. The address of
// localQos matches neither special QoS address, so the values are used as explicit ones. The name
// used for the lookup is that of the description passed in, which for a filtered topic is its own
// name.
DDS_DataReader *DDS_Subscriber_create_datareader_with_profile(DDS_Subscriber *self, DDS_TopicDescription *topic,
                                                             const char *library_name, const char *profile_name,
                                                             const DDS_DataReaderListener *listener,
                                                             DDS_StatusMask mask) {
  const char *const METHOD = "DDS_Subscriber_create_datareader_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic == nullptr, "topic", return nullptr);
  // The chosen QoS is copied before the factory's lock is given back; the reader is made without it.
  LocalReaderQos localQos;
  if (DDS_EndpointProfile_copyQosI<ReaderProfileSide>(METHOD, self->_entity._participant, self, library_name,
                                                      profile_name, DDS_TopicDescription_get_name(topic),
                                                      &localQos.qos) != DDS_RETCODE_OK) {
    return nullptr;
  }
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(self, topic, &localQos.qos, listener, mask);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "data reader");
  }
  return reader;
}

// Obtains the topic first and then creates an ordinary reader on it. The caller's name replaces
// this method's name in the messages, so that a failure is reported under the operation the
// application called.
DDS_DataReader *DDS_Subscriber_create_datareader_for_topic_nameI(DDS_Subscriber *self, const char *caller_name,
                                                                const char *label, const char *topic_name,
                                                                const char *type_name, const DDS_DataReaderQos *qos,
                                                                const DDS_DataReaderListener *listener,
                                                                DDS_StatusMask mask) {
  const char *const METHOD =
      caller_name != nullptr ? caller_name : "DDS_Subscriber_create_datareader_for_topic_nameI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  // The topic has to be enabled as well as present, because an enabled subscriber refuses a topic
  // that is not. type_name is passed on without a check here.
  DDS_Topic *topic =
      DDS_DomainParticipant_check_create_and_enable_topic_if_no_existI(self->_entity._participant, topic_name, type_name);
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "topic");
    return nullptr;
  }
  DDS_DataReader *reader = DDS_Subscriber_create_datareader(self, &topic->_description, qos, listener, mask);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, text(label));
  }
  return reader;
}

// Only decides and changes nothing. The order matters: ownership comes first, so nothing else of a
// foreign reader is examined, then the recorded built-in readers, and last whether this thread may
// act now. The first two refusals give PRECONDITION_NOT_MET and the last gives ILLEGAL_OPERATION,
// which tells a caller whether the reader or the calling context is the obstacle.
DDS_ReturnCode_t DDS_Subscriber_get_delete_datareader_permissionI(DDS_Subscriber *self, DDS_DataReader *reader) {
  const char *const METHOD = "DDS_Subscriber_get_delete_datareader_permissionI";
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // A null reader is refused here, whereas DDS_Subscriber_delete_datareader accepts null and
  // returns before it asks.
  if (reader == nullptr || reader->_subscriber != self) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // A recorded built-in reader stays until the participant goes: the registry, discovery and the
  // service-request channel hold it.
  if (DDS_Subscriber_holds_recorded_builtin_datareaderI(self, reader)) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // The reader's entity is passed along with the subscriber's exclusive area, so the check can
  // take into account the very entity that is about to go.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE,
                                                 &reader->_entity, worker)) {
    DDSLog_warning(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return DDS_RETCODE_OK;
}

// Runs the before hook, the monitoring report, the permission check, the deletion and the after
// hook, in that order. A null reader is a successful no-op that reaches none of them. A veto by
// the before hook skips everything up to the after hook, which receives the final result in each
// case.
DDS_ReturnCode_t DDS_Subscriber_delete_datareader(DDS_Subscriber *self, DDS_DataReader *reader) {
  const char *const METHOD = "DDS_Subscriber_delete_datareader";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (reader == nullptr) {
    return DDS_RETCODE_OK;
  }
  // A reader of another subscriber is refused before anything of it is read beyond its subscriber.
  DDS_TopicDescription *topic = reader->_subscriber == self ? reader->_topicDescription : nullptr;
  DDS_EndpointActivityScope context(&self->_entity, topic, &DDS_ACTIVITY_DELETE_s, DDS_DATAREADER_ENTITY_KIND,
                                    "Reader");
  const DDS_EndpointHooks hooks =
      DDS_EndpointHooks_load(self->_entity._participant, &DDS_FactoryParticipantListener::on_before_datareader_deleted,
                             &DDS_FactoryParticipantListener::on_after_datareader_deleted);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    // The QoS and mask arguments are null because a deletion has neither, so the hook can
    // influence the outcome only through the result.
    beforeValue = hooks.before(reader, nullptr, nullptr, &result, hooks.data);
  }
  if (result == DDS_RETCODE_OK) {
    // Reported ahead of the permission check, so also for a deletion that is then refused.
    DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringDataReaderDeleted, reader);
    result = DDS_Subscriber_get_delete_datareader_permissionI(self, reader);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETE_s, "reader");
    } else {
      // The name lives in the presentation participant only while the topic does.
      const std::string topicName = text(topic != nullptr ? DDS_TopicDescription_get_name(topic) : nullptr);
      result = DDS_DataReader_deleteI(reader);
      if (result != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETE_s, "reader");
      } else {
        DDSLog_local(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETED_READER_s, topicName.c_str());
      }
    }
  }
  if (hooks.after != nullptr) {
    // After a successful deletion the reader argument is the address of an object already deleted,
    // so a hook can use it only to identify the reader.
    hooks.after(reader, result, beforeValue, hooks.data);
  }
  return result;
}

// Deletes in dependency order, the reader before the topic it uses. If the reader cannot be
// deleted, the topic is left alone and that error is returned. Otherwise the result is that of the
// topic's deletion, so an error at that stage can come back although the reader is already gone.
DDS_ReturnCode_t DDS_Subscriber_delete_datareader_and_topicI(DDS_Subscriber *self, const char *caller_name,
                                                            const char *label, DDS_DataReader *reader) {
  const char *const METHOD = caller_name != nullptr ? caller_name : "DDS_Subscriber_delete_datareader_and_topicI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, reader == nullptr, text(label), return DDS_RETCODE_BAD_PARAMETER);
  // Read before the deletion, because the reader's fields must not be touched afterwards.
  DDS_Topic *topic = DDS_Topic_narrow(reader->_topicDescription);
  DDS_ReturnCode_t result = DDS_Subscriber_delete_datareader(self, reader);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETE_s, text(label));
    return result;
  }
  return DDS_DomainParticipant_delete_topic(self->_entity._participant, topic);
}

// Removes all readers in one request to the presentation service. Legality, the recorded built-in
// readers and the before hook are tried in turn, and the first refusal decides the result. A
// refusal does not return early, so the after hook hears of it too.
DDS_ReturnCode_t DDS_Subscriber_delete_contained_entities(DDS_Subscriber *self) {
  const char *const METHOD = "DDS_Subscriber_delete_contained_entities";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  DDS_EndpointActivityScope context(&self->_entity, nullptr, &DDS_ACTIVITY_DELETE_CONTAINED, 0, nullptr);
  const DDS_EndpointHooks hooks = DDS_EndpointHooks_load(
      participant, &DDS_FactoryParticipantListener::on_before_subscriber_contained_entities_deleted,
      &DDS_FactoryParticipantListener::on_after_subscriber_contained_entities_deleted);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    // The before hook is skipped; the after hook still hears of the refusal.
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
  } else if (DDS_Subscriber_holds_recorded_builtin_datareaderI(self, nullptr)) {
    // The built-in subscriber's recorded readers are kept, and so every other reader with them.
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETE_s, "built-in reader");
    result = DDS_RETCODE_PRECONDITION_NOT_MET;
  } else if (hooks.before != nullptr) {
    beforeValue = hooks.before(self, nullptr, nullptr, &result, hooks.data);
  }
  if (result == DDS_RETCODE_OK) {
    // Both notifications go out before the readers are destroyed, while the subscriber still
    // contains them.
    DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringSubscriberDeleteContainedEntities, self);
    DDS_DomainParticipantMonitoring_subscriberNotifyDeleteContainedEntities(
        DDS_DomainParticipant_get_monitoringI(participant), self);
    PRESGroup *group = groupOf(self);
    int failReason = PRES_RETCODE_OK;
    // The service destroys the endpoints directly, without a call to
    // DDS_Subscriber_delete_datareader from here, so that method's hooks and monitoring report are
    // not run by this loop-free path. On failure, failReason holds a presentation code, which is
    // converted before it reaches the caller.
    if (!group->service->destroyAllLocalEndpointsInGroup(group->service, &failReason, group, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETE_s, "contained entities");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
  }
  if (hooks.after != nullptr) {
    hooks.after(self, result, beforeValue, hooks.data);
  }
  return result;
}

// Gives code outside this file the same profile lookup that reader creation uses, since
// ReaderProfileSide is visible only here. The subscriber must not be null, as its participant is
// read without a check, and method is the name that messages appear under.
DDS_ReturnCode_t DDS_Subscriber_copy_reader_profile_qosI(const char *method, DDS_Subscriber *subscriber,
                                                         const char *library_name, const char *profile_name,
                                                         const char *topic_name, DDS_DataReaderQos *out) {
  return DDS_EndpointProfile_copyQosI<ReaderProfileSide>(method, subscriber->_entity._participant, subscriber,
                                                         library_name, profile_name, topic_name, out);
}
