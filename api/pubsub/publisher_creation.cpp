// The roads by which a publisher creates its writers (plain, from a profile, from a topic name),
// the deletion of one writer or of all of them, and the checks deletion makes.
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
#include "api/pubsub/data_writer.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/publisher_log.h"
#include "api/pubsub/publisher_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_xml_object.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_types.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/local_endpoint.h"

// Recognised by address only; the contents are never read.
const DDS_DataWriterQos DDS_DATAWRITER_QOS_USE_TOPIC_QOS;

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

// The monitoring listener's slots the writer roads call.
constexpr int kMonitoringPublisherDeleteContainedEntities = 11;
constexpr int kMonitoringDataWriterCreated = 17;
constexpr int kMonitoringDataWriterDeleted = 20;

// The asynchronous kind of the publish-mode policy.
constexpr DDS_Long kAsynchronousPublishMode = 1;

// Stands in for null wherever a name is printed or put into a std::string, which must not be built
// from a null pointer.
const char *text(const char *s) { return s != nullptr ? s : ""; }

using LocalWriterQos = DDS_LocalQos<DDS_DataWriterQos, DDS_DataWriterQos_initialize, DDS_DataWriterQos_finalize>;

// Lets the activity scopes take a topic that may be unknown: null in, null out, with no read
// through the pointer.
DDS_TopicDescription *descriptionOf(DDS_Topic *topic) { return topic != nullptr ? &topic->_description : nullptr; }

// The address of the generic group record embedded in the writer group, which is what the
// service's functions take. Nothing is transferred: the group still belongs to the presentation
// participant, and the publisher must have one.
PRESGroup *groupOf(DDS_Publisher *publisher) { return &publisher->_presentationWriterGroup->_parent; }
}  // namespace

// The road shared by the other creation functions here. It settles the QoS, makes the refusals,
// runs the before hook, creates the writer, then runs the after hook and tells monitoring. Nothing
// is created until DDS_DataWriter_createI, so the earlier returns have nothing to undo, and they
// leave without calling either hook. The writer comes back not enabled.
DDS_DataWriter *DDS_Publisher_create_datawriter_disabledI(DDS_Publisher *self, DDS_Boolean *enable_out,
                                                          DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                          const DDS_DataWriterListener *listener,
                                                          DDS_StatusMask mask) {
  const char *const METHOD = "DDS_Publisher_create_datawriter_disabledI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic == nullptr, "topic", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  // Set before the remaining checks, so that a refusal further down leaves the caller with a
  // defined "do not enable".
  if (enable_out != nullptr) {
    *enable_out = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DataWriter_check_listener_maskI(listener, mask, DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "listener (mask mismatch)");
    return nullptr;
  }
  DDS_TopicDescription *description = &topic->_description;
  const char *topicName = DDS_TopicDescription_get_name(description);
  LocalWriterQos defaultQos;
  // The two special values are recognised by address, not by content: a caller's own copy of the
  // default is taken as an ordinary explicit QoS. Both start from the publisher's default for this
  // topic name.
  if (qos == &DDS_DATAWRITER_QOS_DEFAULT || qos == &DDS_DATAWRITER_QOS_USE_TOPIC_QOS) {
    if (DDS_Publisher_get_default_datawriter_qos_w_topic_name(self, &defaultQos.qos, topicName) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "default writer qos");
      return nullptr;
    }
    // The topic's QoS is laid over the default just fetched, so what the topic does not carry
    // keeps the publisher's value.
    if (qos == &DDS_DATAWRITER_QOS_USE_TOPIC_QOS) {
      DDS_LocalTopicQos topicQos;
      if (DDS_Topic_get_qosI(topic, &topicQos.qos, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK ||
          DDS_Publisher_copy_from_topic_qos(self, &defaultQos.qos, &topicQos.qos) != DDS_RETCODE_OK) {
        return nullptr;
      }
    }
    // From here on qos may point into defaultQos, which is why that local is declared outside this
    // block: it must live until the writer is made.
    qos = &defaultQos.qos;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  // These checks see the resolved QoS, so a default or topic-derived one is tested just like an
  // explicit one.
  if (!DDS_DataWriterQos_is_consistentI(qos, participant, nullptr)) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_INCONSISTENT_QOS);
    return nullptr;
  }
  if (!DDS_DataWriterQos_is_supportedI(qos)) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_UNSUPPORTED);
    return nullptr;
  }
  // Both conditions are needed for a refusal. With _disableAsynchronousWrite 1, a publish-mode
  // kind of 1 is refused and a kind of 0 passes; with the flag 0, either kind passes.
  if (self->_disableAsynchronousWrite && qos->publish_mode.kind == kAsynchronousPublishMode) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "publish_mode");
    return nullptr;
  }
  // Publisher and topic must hang from the same participant, compared by pointer.
  if (description->_participant != participant) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "topic (different participant)");
    return nullptr;
  }
  // Of the four combinations only an enabled publisher with a topic that is not enabled is
  // refused; a publisher not yet enabled accepts either.
  if (DDS_Entity_is_enabled(&self->_entity) && !DDS_Entity_is_enabled(&topic->_entity)) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_NOT_ENABLED_s, "topic");
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // Asks whether the calling thread's worker may take this step given the publisher's exclusive
  // area. No entity is named because the writer does not exist yet; deletion passes the writer's.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_ILLEGAL_OPERATION);
    return nullptr;
  }
  // The hook sees copies of the resolved QoS and of the mask; what it leaves there is used.
  const DDS_EndpointHooks hooks =
      DDS_EndpointHooks_load(participant, &DDS_FactoryParticipantListener::on_before_datawriter_created,
                             &DDS_FactoryParticipantListener::on_after_datawriter_created);
  // Declared at function level because qos is pointed at it when there is a before hook, and it
  // must outlast the creation call.
  LocalWriterQos hookQos;
  DDS_StatusMask hookMask = mask;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (hooks.before != nullptr) {
    if (DDS_DataWriterQos_copy(&hookQos.qos, qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "qos");
      return nullptr;
    }
    // The hook can refuse the creation by changing result. Its return value is kept only to be
    // handed to the after hook, which lets the two share state for this one call.
    beforeValue = hooks.before(self, &hookQos.qos, &hookMask, &result, hooks.data);
    qos = &hookQos.qos;
    mask = hookMask;
  }
  DDS_DataWriter *writer = nullptr;
  if (result == DDS_RETCODE_OK) {
    writer = DDS_DataWriter_createI(enable_out, self, topic, qos, listener, mask, self->_monitoringListener);
    // Creation reports failure by null alone, so a code is supplied here for the after hook to
    // see.
    if (writer == nullptr) {
      result = DDS_RETCODE_ERROR;
    }
  }
  // Called for success, for a failed creation and for a refusal by the before hook; in the last
  // two cases writer is null and result is not OK.
  if (hooks.after != nullptr) {
    hooks.after(writer, result, beforeValue, hooks.data);
  }
  // Catches both a refusal by the hook and a failed creation.
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "DataWriter");
    return nullptr;
  }
  // Reached only with a writer in hand, so monitoring does not hear of failed attempts.
  DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringDataWriterCreated, writer);
  DDSLog_local(SUB, METHOD, &DDS_PUBLISHER_LOG_CREATED_WRITER_s, text(topicName));
  return writer;
}

// Creates the writer through the disabled road and then enables it if that road asked for it. The
// caller gets either a writer whose requested enabling succeeded or null.
DDS_DataWriter *DDS_Publisher_create_datawriter(DDS_Publisher *self, DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                const DDS_DataWriterListener *listener, DDS_StatusMask mask) {
  const char *const METHOD = "DDS_Publisher_create_datawriter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic == nullptr, "topic", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  // The scope lasts until the function returns, so it covers the creation, the enabling and the
  // deletion after a failed enabling.
  DDS_EndpointActivityScope context(&self->_entity, descriptionOf(topic), &DDS_ACTIVITY_CREATE_s,
                                    DDS_DATAWRITER_ENTITY_KIND, "Writer");
  DDS_Boolean enable = DDS_BOOLEAN_FALSE;
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter_disabledI(self, &enable, topic, qos, listener, mask);
  if (writer != nullptr && enable) {
    // A writer that could not be enabled is taken down by the ordinary deletion road, so the
    // deletion hooks take part as well, and the caller sees null.
    if (DDS_Entity_enable(&writer->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_AUTO_ENABLE_FAILED);
      DDS_Publisher_delete_datawriter(self, writer);
      writer = nullptr;
    }
  }
  return writer;
}

// Takes the QoS from a profile, choosing by the topic's name, and then follows the plain creation
// road with its checks, hooks and enabling.
DDS_DataWriter *DDS_Publisher_create_datawriter_with_profile(DDS_Publisher *self, DDS_Topic *topic,
                                                             const char *library_name, const char *profile_name,
                                                             const DDS_DataWriterListener *listener,
                                                             DDS_StatusMask mask) {
  const char *const METHOD = "DDS_Publisher_create_datawriter_with_profile";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic == nullptr, "topic", return nullptr);
  // The chosen QoS is copied before the factory's lock is given back; the writer is made without it.
  LocalWriterQos localQos;
  if (DDS_Publisher_copy_writer_profile_qosI(METHOD, self, library_name, profile_name,
                                             DDS_TopicDescription_get_name(&topic->_description),
                                             &localQos.qos) != DDS_RETCODE_OK) {
    return nullptr;
  }
  // The address passed is that of a local, so it matches neither special QoS value and the
  // profile's settings are used as an explicit QoS.
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(self, topic, &localQos.qos, listener, mask);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "data writer");
  }
  return writer;
}

// Obtains the topic first and then follows the plain creation road. The special QoS values still
// work here because the caller's pointer is passed on unchanged.
DDS_DataWriter *DDS_Publisher_create_datawriter_for_topic_nameI(DDS_Publisher *self, const char *caller_name,
                                                                const char *label, const char *topic_name,
                                                                const char *type_name, const DDS_DataWriterQos *qos,
                                                                const DDS_DataWriterListener *listener,
                                                                DDS_StatusMask mask) {
  // Lets messages carry the name of the function the application called; without one, this
  // function's own name is used.
  const char *const METHOD = caller_name != nullptr ? caller_name : "DDS_Publisher_create_datawriter_for_topic_nameI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return nullptr);
  // The topic comes from the publisher's own participant, which is what the same-participant check
  // in the disabled road requires.
  DDS_Topic *topic =
      DDS_DomainParticipant_check_create_and_enable_topic_if_no_existI(self->_entity._participant, topic_name, type_name);
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "topic");
    return nullptr;
  }
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter(self, topic, qos, listener, mask);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, text(label));
  }
  return writer;
}

// Only answers whether deletion may go ahead and changes nothing. Refusals are logged at most as
// warnings here; DDS_Publisher_delete_datawriter adds the error line.
DDS_ReturnCode_t DDS_Publisher_get_delete_datawriter_permissionI(DDS_Publisher *self, DDS_DataWriter *writer) {
  const char *const METHOD = "DDS_Publisher_get_delete_datawriter_permissionI";
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // A null writer is a refusal here, whereas DDS_Publisher_delete_datawriter returns OK for it
  // before asking. A foreign or null writer is refused without a message.
  if (writer == nullptr || writer->_publisher != self) {
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  // The writer's entity is passed along with the publisher's exclusive area, so the check can take
  // account of the entity about to go.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE,
                                                 &writer->_entity, worker)) {
    DDSLog_warning(SUB, METHOD, &DDS_PUBLISHER_LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return DDS_RETCODE_OK;
}

// Runs the before hook, the permission check, the monitoring call, the destruction and the after
// hook, in that order. A result other than OK at one step skips the rest up to the after hook,
// which gets the final code.
DDS_ReturnCode_t DDS_Publisher_delete_datawriter(DDS_Publisher *self, DDS_DataWriter *writer) {
  const char *const METHOD = "DDS_Publisher_delete_datawriter";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Deleting nothing succeeds, with no hook and no monitoring call.
  if (writer == nullptr) {
    return DDS_RETCODE_OK;
  }
  // A writer of another publisher is refused before anything of it is read beyond its publisher.
  DDS_Topic *topic = writer->_publisher == self ? writer->_topic : nullptr;
  DDS_EndpointActivityScope context(&self->_entity, descriptionOf(topic), &DDS_ACTIVITY_DELETE_s,
                                    DDS_DATAWRITER_ENTITY_KIND, "Writer");
  const DDS_EndpointHooks hooks =
      DDS_EndpointHooks_load(self->_entity._participant, &DDS_FactoryParticipantListener::on_before_datawriter_deleted,
                             &DDS_FactoryParticipantListener::on_after_datawriter_deleted);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  // Comes before the permission check, so the hook also hears of deletions that are then refused.
  // It may refuse by changing result; there is no QoS or mask to offer, hence the two nulls.
  if (hooks.before != nullptr) {
    beforeValue = hooks.before(writer, nullptr, nullptr, &result, hooks.data);
  }
  if (result == DDS_RETCODE_OK) {
    result = DDS_Publisher_get_delete_datawriter_permissionI(self, writer);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "writer");
    } else {
      // Has to precede the destruction, while the writer can still be looked at. It follows the
      // permission check, so a refused deletion is not announced.
      DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringDataWriterDeleted, writer);
      // The name lives in the presentation participant only while the topic does.
      const std::string topicName = text(topic != nullptr ? DDS_TopicDescription_get_name(&topic->_description)
                                                          : nullptr);
      result = DDS_DataWriter_destroyI(writer);
      // The destroy code is returned as it is; the log line uses the name copied above, since the
      // writer is gone by then.
      if (result != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "writer");
      } else {
        DDSLog_local(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETED_WRITER_s, topicName.c_str());
      }
    }
  }
  if (hooks.after != nullptr) {
    hooks.after(writer, result, beforeValue, hooks.data);
  }
  return result;
}

// Two steps in a fixed order: the writer uses the topic, so it has to go first. Unlike the plain
// deletion, a null writer is an error here, because the topic is found through it.
DDS_ReturnCode_t DDS_Publisher_delete_datawriter_and_topicI(DDS_Publisher *self, const char *caller_name,
                                                            const char *label, DDS_DataWriter *writer) {
  const char *const METHOD = caller_name != nullptr ? caller_name : "DDS_Publisher_delete_datawriter_and_topicI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, writer == nullptr, text(label), return DDS_RETCODE_BAD_PARAMETER);
  // Read now because the writer can no longer be asked once it is deleted.
  DDS_Topic *topic = writer->_topic;
  DDS_ReturnCode_t result = DDS_Publisher_delete_datawriter(self, writer);
  // If the writer stays, its topic is left alone and the writer's failure code is the result.
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, text(label));
    return result;
  }
  // The topic's code becomes the result. A failure here does not bring the writer back: it has
  // already been deleted.
  return DDS_DomainParticipant_delete_topic(self->_entity._participant, topic);
}

// Removes the publisher's writers in one call on its group rather than one by one, so
// DDS_Publisher_delete_datawriter and its hooks for single writers are not used. The publisher
// itself remains.
DDS_ReturnCode_t DDS_Publisher_delete_contained_entities(DDS_Publisher *self) {
  const char *const METHOD = "DDS_Publisher_delete_contained_entities";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  DDS_EndpointActivityScope context(&self->_entity, nullptr, &DDS_ACTIVITY_DELETE_CONTAINED, 0, nullptr);
  const DDS_EndpointHooks hooks = DDS_EndpointHooks_load(
      participant, &DDS_FactoryParticipantListener::on_before_publisher_contained_entities_deleted,
      &DDS_FactoryParticipantListener::on_after_publisher_contained_entities_deleted);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  void *beforeValue = nullptr;
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_TRUE, nullptr,
                                                 worker)) {
    // The before hook is skipped; the after hook still hears of the refusal.
    DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_ILLEGAL_OPERATION);
    result = DDS_RETCODE_ILLEGAL_OPERATION;
  } else if (hooks.before != nullptr) {
    beforeValue = hooks.before(self, nullptr, nullptr, &result, hooks.data);
  }
  // Still OK only if the operation is legal and the before hook, where there is one, did not
  // refuse.
  if (result == DDS_RETCODE_OK) {
    // Both monitoring calls come before the destruction, while the writers still exist.
    DDS_EndpointMonitoring_call(self->_monitoringListener, kMonitoringPublisherDeleteContainedEntities, self);
    DDS_DomainParticipantMonitoring_publisherNotifyDeleteContainedEntities(
        DDS_DomainParticipant_get_monitoringI(participant), self);
    PRESGroup *group = groupOf(self);
    // Filled in by the service on failure; it is a presentation code and is translated before it
    // goes into result.
    int failReason = PRES_RETCODE_OK;
    if (!group->service->destroyAllLocalEndpointsInGroup(group->service, &failReason, group, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_PUBLISHER_LOG_DELETE_s, "contained entities");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    }
  }
  // Receives the outcome in every case past the parameter check. After an illegal operation
  // beforeValue is null, since the before hook did not run.
  if (hooks.after != nullptr) {
    hooks.after(self, result, beforeValue, hooks.data);
  }
  return result;
}
