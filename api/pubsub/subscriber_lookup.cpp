// The subscriber's look-up of a reader by topic name. On the participant's built-in subscriber a
// built-in topic name finds the participant's built-in reader of that topic, made on first look-up.
#include "api/pubsub/subscriber_lookup.h"

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_implicit.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/subscriber_log.h"
#include "api/qos/datareader_qos.h"
#include "containers/logger.h"
#include "containers/worker.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/records/local_endpoint.h"

#include <cstring>
#include <mutex>

namespace {
// Finds a subscriber's reader by topic name along two paths. An ordinary name goes to the
// presentation service's reader group. A built-in name on the built-in subscriber goes to the
// participant's registry, where a missing reader is created, enabled if it has to be, recorded and
// then registered with discovery, in that order. Creation runs under the participant's enabling
// mutex and then the subscriber's exclusive area, with a second registry look-up inside them so
// that two threads do not both create the reader.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t GROUP = 0xD4;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
// The argument fills the middle of the text: "builtin subscriber EA" is logged as "worker builtin
// subscriber EA !EA".
const QEXLogMessage WORKER_EA_s = {msg(0x00), "worker %s !EA\n"};

// The look-up compares against this name to leave its reader out of the built-in topic
// registration; the check for recorded readers still counts it.
constexpr const char *kServiceRequestTopic = "DDSServiceRequest";

// A new built-in reader of the topic, not yet recorded; null on failure.
DDS_DataReader *createBuiltinReader(const char *method, DDS_Subscriber *self, DDS_Boolean *enable_out,
                                    DDS_TopicDescription *topic, DDS_DomainParticipant *participant,
                                    const char *topic_name) {
  // Cleared before the first check, so that a refusal below leaves FALSE rather than a stale
  // value.
  if (enable_out != nullptr) {
    *enable_out = DDS_BOOLEAN_FALSE;
  }
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, topic == nullptr, "topicDescription", return nullptr);
  DDS_Topic *narrowed = DDS_Topic_narrow(topic);
  if (narrowed == nullptr) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_UNSUPPORTED);
    return nullptr;
  }
  // An enabled subscriber refuses a disabled topic; while the subscriber is disabled, the topic's
  // state is not looked at.
  if (DDS_Entity_is_enabled(&self->_entity) && !DDS_Entity_is_enabled(&narrowed->_entity)) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_NOT_ENABLED_s, "topic");
    return nullptr;
  }
  // This legality test is made for the participant's exclusive area; the look-up makes its own
  // test, for the subscriber's area, before it gets this far.
  if (!DDS_DomainParticipant_is_operation_legalI(participant, participant->_entity._exclusiveArea,
                                                 DDS_BOOLEAN_TRUE, nullptr,
                                                 DDS_DomainParticipant_get_workerI(participant))) {
    DDSLog_error(SUB, method, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return nullptr;
  }
  // From here there is a single way out, so that the QoS is finalized whether or not the defaults
  // could be read or the reader made.
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  DDS_DataReader *reader = nullptr;
  // The topic name picks the defaults. On failure the reader stays null, so the creation message
  // below is logged as well.
  if (DDS_DomainParticipant_get_default_builtin_datareader_qosI(participant, &qos, topic_name) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "built-in reader QoS");
  } else {
    reader = DDS_DataReader_createI(enable_out, self, topic, &qos, nullptr, 0, DDS_DATAREADER_ISOLATED_KEY_KIND,
                                    nullptr);
  }
  DDS_DataReaderQos_finalize(&qos);
  if (reader == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_s, "built-in reader");
  }
  return reader;
}

// Records a built-in reader under its topic name (the record publishes it with release order: the
// service-request channel reads the user reader's slot on a receive thread).
void recordBuiltinReader(DDS_DomainParticipant *participant, const char *topic_name, DDS_DataReader *reader) {
  DDS_Builtin_set_datareaderI(DDS_DomainParticipant_get_builtin_data_readersI(participant), topic_name, reader);
}

}  // namespace

// Null in gives null out, so a look-up's result can be passed straight in. The endpoint must be a
// reader's, because the cast to PRESPsReader is unchecked.
DDS_DataReader *DDS_Subscriber_reader_of_endpointI(PRESLocalEndpoint *endpoint) {
  return endpoint != nullptr ? DDS_DataReader_get_from_presentation_readerI(reinterpret_cast<PRESPsReader *>(endpoint))
                             : nullptr;
}

// Creates the reader and records it at once, leaving the enabling to the caller through
// enable_out. It neither searches the registry first nor enters the subscriber's area, so each
// successful call makes a new reader.
DDS_DataReader *DDS_Subscriber_create_builtin_datareader_disabledI(DDS_Subscriber *self, DDS_Boolean *enable_out,
                                                                   DDS_TopicDescription *topic,
                                                                   DDS_DomainParticipant *participant,
                                                                   const char *topic_name) {
  const char *const METHOD = "DDS_Subscriber_create_builtin_datareader_disabledI";
  // createBuiltinReader uses these two without checking them; self and the topic it checks itself.
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  DDS_DataReader *reader = createBuiltinReader(METHOD, self, enable_out, topic, participant, topic_name);
  if (reader != nullptr) {
    recordBuiltinReader(participant, topic_name, reader);
    DDSLog_local(SUB, METHOD, &DDS_SUBSCRIBER_LOG_CREATED_READER_s, topic_name);
  }
  return reader;
}

// The built-in path needs both the built-in subscriber and a built-in name; otherwise the name is
// searched in the reader group. With a null topic the built-in path only consults the registry and
// creates nothing. created_out becomes TRUE only when this call made the reader that it returns.
// enable_out stays FALSE on all paths, since any enabling happens inside.
DDS_DataReader *DDS_Subscriber_lookup_datareaderI(DDS_Subscriber *self, DDS_Boolean *created_out,
                                                  DDS_Boolean *enable_out, DDS_TopicDescription *topic,
                                                  const char *topic_name) {
  const char *const METHOD = "DDS_Subscriber_lookup_datareaderI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  DDS_DomainParticipant *participant = self->_entity._participant;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_ILLEGAL_OPERATION);
    return nullptr;
  }
  if (created_out != nullptr) {
    *created_out = DDS_BOOLEAN_FALSE;
  }
  if (enable_out != nullptr) {
    *enable_out = DDS_BOOLEAN_FALSE;
  }
  if (!DDS_Subscriber_is_builtinI(self) || !DDS_Builtin_is_builtin_topic_nameI(topic_name)) {
    PRESPsReaderGroup *readerGroup = self->_presentationReaderGroup;
    // Without a reader group or a worker the search ends as a plain null, with no message.
    if (readerGroup == nullptr || worker == nullptr) {
      return nullptr;
    }
    PRESGroup *group = &readerGroup->_parent;
    return DDS_Subscriber_reader_of_endpointI(
        group->service->lookupEndpointFromGroup(group->service, group, topic_name, worker));
  }
  // A first look without the mutex or the area lets a repeat call return at once.
  DDS_DataReader *reader = DDS_DomainParticipant_get_builtin_datareaderI(participant, topic_name);
  if (reader != nullptr || topic == nullptr) {
    return reader;
  }
  // The new reader's locators ask for the participant's index, which takes the participant's
  // enabling mutex; enabling holds that mutex while it enters this area, so the mutex is taken
  // first here as well (recursive: the index look-up under the area takes it again).
  std::lock_guard<std::recursive_mutex> enableGuard(participant->_enableMutex);
  REDAExclusiveArea *area = self->_entity._exclusiveArea;
  int32_t failReason = 0;
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, &failReason, area)) {
    DDSLog_error(SUB, METHOD, &WORKER_EA_s, "builtin subscriber EA");
    return nullptr;
  }
  // Another thread may have recorded the reader between the first look and entering the area. It
  // is then found here, and created_out stays FALSE.
  reader = DDS_DomainParticipant_get_builtin_datareaderI(participant, topic_name);
  if (reader == nullptr) {
    // A new reader is enabled here, before it is recorded or handed to discovery: a reader that
    // fails to enable is deleted while no other thread or plug-in can hold it.
    DDS_Boolean mustEnable = DDS_BOOLEAN_FALSE;
    reader = createBuiltinReader(METHOD, self, &mustEnable, topic, participant, topic_name);
    if (reader != nullptr && mustEnable && DDS_Entity_enable(&reader->_entity) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_AUTO_ENABLE_FAILED);
      // Made without the application's hooks, so removed without them.
      DDS_ReturnCode_t removed = DDS_Subscriber_get_delete_datareader_permissionI(self, reader);
      // The delete runs only once permission was granted; whatever the outcome, the reader is not
      // recorded and the caller gets null.
      if (removed == DDS_RETCODE_OK) {
        removed = DDS_DataReader_deleteI(reader);
      }
      if (removed != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_DELETE_s, "built-in reader");
      }
      reader = nullptr;
    }
    if (reader != nullptr) {
      recordBuiltinReader(participant, topic_name, reader);
      DDSLog_local(SUB, METHOD, &DDS_SUBSCRIBER_LOG_CREATED_READER_s, topic_name);
      if (created_out != nullptr) {
        *created_out = DDS_BOOLEAN_TRUE;
      }
      // The service-request reader skips the registration. A failed registration is only logged:
      // the reader stays recorded and is returned, with created_out already TRUE.
      if (std::strcmp(topic_name, kServiceRequestTopic) != 0 &&
          !DDS_DomainParticipant_register_builtin_topic_datareaderI(participant, reader)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "register built-in reader");
      }
    }
  }
  // The area is left before the guard's destructor releases the mutex, the reverse of the order in
  // which they were taken.
  if (!REDAWorker_leaveExclusiveArea(worker, &failReason, area)) {
    DDSLog_error(SUB, METHOD, &WORKER_EA_s, "builtin subscriber EA");
  }
  return reader;
}

// Asks the registry for each of seven topic names. If only DCPSTopic is recorded for this
// subscriber, a null reader gives TRUE at the fourth name, while a different reader gives FALSE
// after all seven.
DDS_Boolean DDS_Subscriber_holds_recorded_builtin_datareaderI(DDS_Subscriber *self, DDS_DataReader *reader) {
  if (self == nullptr || !DDS_Subscriber_is_builtinI(self)) {
    return DDS_BOOLEAN_FALSE;
  }
  // A reader recorded under a name missing from this list would not be found here.
  static constexpr const char *kRecordedTopics[] = {"DCPSParticipant",
                                                     "DCPSPublication",
                                                     "DCPSSubscription",
                                                     "DCPSTopic",
                                                     kServiceRequestTopic,
                                                     "DCPSParticipantStatelessMessage",
                                                     "DCPSParticipantVolatileMessageSecure"};
  for (const char *name : kRecordedTopics) {
    DDS_DataReader *recorded = DDS_DomainParticipant_get_builtin_datareaderI(self->_entity._participant, name);
    // The registry belongs to the participant, so the recorded reader must also name this
    // subscriber as its own.
    if (recorded != nullptr && recorded->_subscriber == self && (reader == nullptr || recorded == reader)) {
      return DDS_BOOLEAN_TRUE;
    }
  }
  return DDS_BOOLEAN_FALSE;
}

// Resolves a built-in name to its topic description first, because the internal look-up creates a
// missing reader only when it is given one. If the participant has no such description, the result
// is null.
DDS_DataReader *DDS_Subscriber_lookup_datareader(DDS_Subscriber *self, const char *topic_name) {
  const char *const METHOD = "DDS_Subscriber_lookup_datareader";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return nullptr);
  DDS_TopicDescription *topic = nullptr;
  if (DDS_Subscriber_is_builtinI(self) && DDS_Builtin_is_builtin_topic_nameI(topic_name)) {
    topic = DDS_DomainParticipant_lookup_topicdescription(self->_entity._participant, topic_name);
    if (topic == nullptr) {
      return nullptr;
    }
  }
  DDS_GroupActivityScope context(&self->_entity, &DDS_ACTIVITY_LOOKUP_DR_s, 0, topic_name);
  DDS_Boolean enable = DDS_BOOLEAN_FALSE;
  DDS_DataReader *reader = DDS_Subscriber_lookup_datareaderI(self, nullptr, &enable, topic, topic_name);
  if (reader != nullptr && enable && DDS_Entity_enable(&reader->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_SUBSCRIBER_LOG_AUTO_ENABLE_FAILED);
    DDS_Subscriber_delete_datareader(self, reader);
    return nullptr;
  }
  return reader;
}
