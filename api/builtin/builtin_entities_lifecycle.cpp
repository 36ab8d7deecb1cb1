// Enabling and deleting the built-in entities of a participant.
#include <cstdint>

#include "api/base/api_log.h"
#include "api/base/default_plugin_support.h"
#include "api/builtin/builtin_entities.h"
#include "api/builtin/builtin_entities_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_deletion.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_topics.h"

namespace {

constexpr uint32_t SUB = DDS_BUILTIN_ENTITIES_SUBMODULE;
const QEXLogMessage &LOG_ENABLE_s = DDS_BUILTIN_LOG_ENABLE_s;
const QEXLogMessage &LOG_CREATE_s = DDS_LOG_CREATE_s;
const QEXLogMessage &LOG_GET_s = DDS_BUILTIN_LOG_GET_s;
const QEXLogMessage &LOG_DELETE_s = DDS_BUILTIN_LOG_DELETE_s;
const QEXLogMessage &LOG_PRECONDITION_s = DDS_BUILTIN_LOG_PRECONDITION_s;

// Enables the entity when there is one; a missing one is skipped.
bool enableEntity(DDS_Entity *entity) { return entity == nullptr || DDS_Entity_enable(entity) == DDS_RETCODE_OK; }
DDS_Entity *entityOf(DDS_Topic *topic) { return topic != nullptr ? topic->_entityPart : nullptr; }
DDS_Entity *entityOf(DDS_Subscriber *subscriber) { return subscriber != nullptr ? &subscriber->_entity : nullptr; }
DDS_Entity *entityOf(DDS_Publisher *publisher) { return publisher != nullptr ? &publisher->_entity : nullptr; }
DDS_Entity *entityOf(DDS_DataReader *reader) { return reader != nullptr ? &reader->_entity : nullptr; }
DDS_Entity *entityOf(DDS_DataWriter *writer) { return writer != nullptr ? &writer->_entity : nullptr; }

struct Step {
  DDS_Entity *entity;
  const char *text;
};

// Enables each in order; the first failure is logged with its text and ends the run (false).
template <size_t N>
bool enableAll(const Step (&steps)[N], const char *method) {
  for (const Step &step : steps) {
    if (!enableEntity(step.entity)) {
      DDSLog_error(SUB, method, &LOG_ENABLE_s, step.text);
      return false;
    }
  }
  return true;
}

// The participant-message endpoints and the secure service-request pair, with security on.
DDS_ReturnCode_t enableSecureEntities(DDS_Builtin *self, DDS_DomainParticipant *participant, const char *method) {
  DDS_Publisher *publisher =
      DDS_DomainParticipant_get_builtin_publisherI(participant, nullptr, nullptr, DDS_BOOLEAN_TRUE);
  if (publisher == nullptr || publisher != self->_builtinPublisher.load(std::memory_order_acquire)) {
    DDSLog_error(SUB, method, &LOG_GET_s, "builtin publisher");
    return DDS_RETCODE_ERROR;
  }
  if (!enableEntity(entityOf(publisher))) {
    DDSLog_error(SUB, method, &LOG_ENABLE_s, "built-in publisher");
    return DDS_RETCODE_ERROR;
  }
  DDS_Subscriber *meta = self->_builtinMetaSubscriber.load(std::memory_order_acquire);
  DDS_DataReaderQos readerQos;
  DDS_DataWriterQos writerQos;
  DDS_DataReaderQos_initialize(&readerQos);
  DDS_DataWriterQos_initialize(&writerQos);
  DDS_ReturnCode_t result = DDS_RETCODE_ERROR;

  // One reader in the meta subscriber and one writer in the built-in publisher per message topic.
  struct Channel {
    bool (*readerQosFn)(DDS_Builtin *, DDS_DataReaderQos *, DDS_DomainParticipant *);
    bool (*writerQosFn)(DDS_Builtin *, DDS_DataWriterQos *, DDS_DomainParticipant *);
    DDS_Topic *topic;
    DDS_DataReader **reader;
    DDS_DataWriter **writer;
    const char *readerQosText;
    const char *readerText;
    const char *readerEnableText;
    const char *writerQosText;
    const char *writerText;
    const char *writerEnableText;
  };
  const Channel channels[] = {
      {&DDS_Builtin_get_participant_stateless_datareader_qosI, &DDS_Builtin_get_participant_stateless_datawriter_qosI,
       self->_builtinParticipantStatelessMessageTopic, &self->_builtinParticipantStatelessMessageDataReader,
       &self->_builtinParticipantStatelessMessageDataWriter, "participant stateless datareader QoS",
       "participant stateless message data reader", "participant stateless message data reader",
       "participant stateless datawriter QoS", "participant stateless message data writer",
       "participant stateless message data writer"},
      {&DDS_Builtin_get_participant_secure_volatile_message_datareader_qosI,
       &DDS_Builtin_get_participant_secure_volatile_message_datawriter_qosI,
       self->_builtinParticipantVolatileMessageSecureTopic, &self->_builtinParticipantVolatileMessageSecureDataReader,
       &self->_builtinParticipantVolatileMessageSecureDataWriter,
       "participant volatile message secure datareader QoS", "participant volatile message secure data reader",
       "participant volatile message data reader", "participant volatile message secure datawriter QoS",
       "participant volatile message secure data writer", "participant volatile message data writer"},
  };
  for (const Channel &channel : channels) {
    if (!channel.readerQosFn(self, &readerQos, participant)) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, channel.readerQosText);
      goto done;
    }
    *channel.reader = DDS_Subscriber_create_datareader(
        meta, channel.topic != nullptr ? channel.topic->_descriptionPart : nullptr, &readerQos,
        &DDS_ParticipantGenericMessageListener, DDS_BUILTIN_GENERIC_MESSAGE_READER_STATUS_MASK);
    if (*channel.reader == nullptr) {
      DDSLog_error(SUB, method, &LOG_CREATE_s, channel.readerText);
      goto done;
    }
    if (!enableEntity(entityOf(*channel.reader))) {
      DDSLog_error(SUB, method, &LOG_ENABLE_s, channel.readerEnableText);
      goto done;
    }
    if (!channel.writerQosFn(self, &writerQos, participant)) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, channel.writerQosText);
      goto done;
    }
    *channel.writer = DDS_Publisher_create_datawriter(publisher, channel.topic, &writerQos, nullptr,
                                                      DDS_STATUS_MASK_NONE);
    if (*channel.writer == nullptr) {
      DDSLog_error(SUB, method, &LOG_CREATE_s, channel.writerText);
      goto done;
    }
    if (!enableEntity(entityOf(*channel.writer))) {
      DDSLog_error(SUB, method, &LOG_ENABLE_s, channel.writerEnableText);
      goto done;
    }
  }
  if (!DDS_Builtin_create_service_request_datareader(self, participant, DDS_BOOLEAN_TRUE) &&
      self->_builtinServiceRequestSecureDataReader == nullptr) {
    DDSLog_error(SUB, method, &LOG_GET_s, "service request secure data reader");
    goto done;
  }
  if (!enableEntity(entityOf(self->_builtinServiceRequestSecureDataReader))) {
    DDSLog_error(SUB, method, &LOG_ENABLE_s, "service request secure data reader");
    goto done;
  }
  if (DDS_Builtin_create_service_request_datawriter(self, participant, DDS_BOOLEAN_TRUE) == nullptr) {
    DDSLog_error(SUB, method, &LOG_GET_s, "service request secure data writer");
    goto done;
  }
  if (!enableEntity(entityOf(self->_builtinServiceRequestSecureDataWriter))) {
    DDSLog_error(SUB, method, &LOG_ENABLE_s, "service request secure data writer");
    goto done;
  }
  result = DDS_RETCODE_OK;
done:
  DDS_DataReaderQos_finalize(&readerQos);
  DDS_DataWriterQos_finalize(&writerQos);
  return result;
}

}  // namespace

DDS_ReturnCode_t DDS_Builtin_enableI(DDS_Builtin *self, DDS_DomainParticipant *participant,
                                     DDS_Boolean enable_discovery_entities) {
  static const char *const METHOD = "DDS_Builtin_enableI";
  if (enable_discovery_entities) {
    const Step topics[] = {{entityOf(self->_builtinSubscriptionTopic), "built-in subscription topic"},
                           {entityOf(self->_builtinPublicationTopic), "built-in publication topic"},
                           {entityOf(self->_builtinTopicTopic), "built-in topic topic"},
                           {entityOf(self->_builtinParticipantTopic), "built-in participant topic"}};
    if (!enableAll(topics, METHOD)) {
      return DDS_RETCODE_ERROR;
    }
  }
  if (!enableEntity(entityOf(self->_builtinServiceRequestTopic))) {
    DDSLog_error(SUB, METHOD, &LOG_ENABLE_s, "built-in service request topic");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_Builtin_assert_service_request_internal_topics(self, participant)) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "internal service request topic");
    return DDS_RETCODE_ERROR;
  }
  const Step internalTopics[] = {
      {entityOf(self->_builtinServiceRequestInternalTopic), "internal service request topic"},
      {entityOf(self->_builtinServiceRequestSecureInternalTopic), "internal secure service request topic"},
      {entityOf(self->_builtinParticipantStatelessMessageTopic), "built-in participant stateless message topic"},
      {entityOf(self->_builtinParticipantVolatileMessageSecureTopic),
       "built-in participant volatile message secure topic"}};
  if (!enableAll(internalTopics, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  if (enable_discovery_entities) {
    const Step discovery[] = {
        {entityOf(self->_builtinSubscriber.load(std::memory_order_acquire)), "built-in subscriber"},
        {entityOf(self->_builtinSubscriptionDataReader), "built-in subscription data reader"},
        {entityOf(self->_builtinPublicationDataReader), "built-in publication data reader"},
        {entityOf(self->_builtinTopicDataReader), "built-in topic data reader"},
        {entityOf(self->_builtinParticipantDataReader), "built-in participant data reader"},
        {entityOf(self->_builtinServiceRequestUserDataReader), "service request user data reader"}};
    if (!enableAll(discovery, METHOD)) {
      return DDS_RETCODE_ERROR;
    }
  }
  DDS_Subscriber *meta = DDS_DomainParticipant_get_builtin_subscriberI(participant, nullptr, nullptr,
                                                                       DDS_BOOLEAN_TRUE,
                                                                       DDS_BUILTIN_META_SUBSCRIBER_GROUP_SUFFIX);
  if (meta == nullptr || meta != self->_builtinMetaSubscriber.load(std::memory_order_acquire)) {
    DDSLog_error(SUB, METHOD, &LOG_GET_s, "builtin meta subscriber");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_Builtin_create_service_request_datareader(self, participant, DDS_BOOLEAN_FALSE) &&
      self->_builtinServiceRequestDataReader == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "service request data reader");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_Builtin_create_service_request_datawriter(self, participant, DDS_BOOLEAN_FALSE) == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_CREATE_s, "service request data writer");
    return DDS_RETCODE_ERROR;
  }
  const Step channel[] = {
      {entityOf(meta), "built-in meta subscriber"},
      {entityOf(self->_builtinServiceRequestDataReader), "service request data reader"},
      {entityOf(self->_builtinPublisher.load(std::memory_order_acquire)), "built-in publisher"},
      {entityOf(self->_builtinServiceRequestDataWriter), "service request data writer"}};
  if (!enableAll(channel, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  if (participant->_trustPlugins.trustPlugins == nullptr) {
    return DDS_RETCODE_OK;
  }
  return enableSecureEntities(self, participant, METHOD);
}

DDS_ReturnCode_t DDS_Builtin_delete_non_user_entities(DDS_Builtin *self, DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_delete_non_user_entities";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_s, "self == ((void *)0)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (DDS_Subscriber *meta = self->_builtinMetaSubscriber.load(std::memory_order_acquire); meta != nullptr) {
    if (DDS_Subscriber_delete_contained_entities(meta) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "meta-subscriber contained entities");
      return DDS_RETCODE_ERROR;
    }
    self->_builtinServiceRequestDataReader = nullptr;
    self->_builtinServiceRequestSecureDataReader = nullptr;
    self->_builtinParticipantStatelessMessageDataReader = nullptr;
    self->_builtinParticipantVolatileMessageSecureDataReader = nullptr;
    if (DDS_DomainParticipant_delete_subscriber(participant, meta) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "built-in meta-subscriber");
      return DDS_RETCODE_ERROR;
    }
    self->_builtinMetaSubscriber.store(nullptr, std::memory_order_release);
  }
  if (DDS_Publisher *publisher = self->_builtinPublisher.load(std::memory_order_acquire); publisher != nullptr) {
    if (DDS_Publisher_delete_contained_entities(publisher) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "builtin publisher contained entities");
      return DDS_RETCODE_ERROR;
    }
    self->_builtinServiceRequestDataWriter = nullptr;
    self->_builtinServiceRequestSecureDataWriter = nullptr;
    self->_builtinParticipantStatelessMessageDataWriter = nullptr;
    self->_builtinParticipantVolatileMessageSecureDataWriter = nullptr;
    if (DDS_DomainParticipant_delete_publisher(participant, publisher) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "built-in publisher");
      return DDS_RETCODE_ERROR;
    }
    self->_builtinPublisher.store(nullptr, std::memory_order_release);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_Builtin_shutdownI(DDS_Builtin *self, DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_Builtin_shutdownI";
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_s, "builtin == ((void *)0)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_PRECONDITION_s, "participant == ((void *)0)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (DDS_Builtin_delete_non_user_entities(self, participant) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "non-user entities");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_Subscriber *subscriber = self->_builtinSubscriber.load(std::memory_order_acquire); subscriber != nullptr) {
    struct ReaderStep {
      DDS_DataReader **field;
      const char *text;
    };
    const ReaderStep readers[] = {
        {&self->_builtinSubscriptionDataReader, "built-in subscription data reader"},
        {&self->_builtinPublicationDataReader, "built-in publication data reader"},
        {&self->_builtinTopicDataReader, "built-in topic data reader"},
        {&self->_builtinParticipantDataReader, "built-in participant data reader"},
    };
    for (const ReaderStep &step : readers) {
      DDS_DataReader *reader = *step.field;
      if (reader == nullptr) {
        continue;
      }
      // Forgotten first: the subscriber refuses to delete a reader the record still holds.
      *step.field = nullptr;
      if (DDS_Subscriber_delete_datareader(subscriber, reader) != DDS_RETCODE_OK) {
        *step.field = reader;
        DDSLog_error(SUB, METHOD, &LOG_DELETE_s, step.text);
        return DDS_RETCODE_ERROR;
      }
    }
    if (DDS_DataReader *user = self->_builtinServiceRequestUserDataReader; user != nullptr) {
      if (DDS_Entity_is_enabled(entityOf(user))) {
        const DDS_ReturnCode_t rc = DDS_DataReader_delete_all_remote_writer_queues(user);
        if (rc != DDS_RETCODE_OK && rc != DDS_RETCODE_NOT_ENABLED) {
          DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "service request user data reader remote writer queues");
          return DDS_RETCODE_ERROR;
        }
      }
      // The channel reads this slot on a receive thread.
      DDS_Builtin_set_datareaderI(self, "DDSServiceRequest", nullptr);
      if (DDS_Subscriber_delete_datareader(subscriber, user) != DDS_RETCODE_OK) {
        DDS_Builtin_set_datareaderI(self, "DDSServiceRequest", user);
        DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "service request user data reader");
        return DDS_RETCODE_ERROR;
      }
    }
    if (DDS_DomainParticipant_delete_subscriber(participant, subscriber) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, "built-in subscriber");
      return DDS_RETCODE_ERROR;
    }
    self->_builtinSubscriber.store(nullptr, std::memory_order_release);
  }
  struct TopicStep {
    DDS_Topic **field;
    const char *text;
  };
  const TopicStep topics[] = {
      {&self->_builtinSubscriptionTopic, "built-in subscription topic"},
      {&self->_builtinPublicationTopic, "built-in publication topic"},
      {&self->_builtinTopicTopic, "built-in topic topic"},
      {&self->_builtinParticipantTopic, "built-in participant topic"},
      {&self->_builtinServiceRequestTopic, "service request topic"},
      {&self->_builtinServiceRequestInternalTopic, "internal service request topic"},
      {&self->_builtinServiceRequestSecureInternalTopic, "internal secure service request topic"},
      {&self->_builtinParticipantStatelessMessageTopic, "participant stateless message topic"},
      {&self->_builtinParticipantVolatileMessageSecureTopic, "participant volatile message secure topic"},
  };
  for (const TopicStep &step : topics) {
    if (*step.field == nullptr) {
      continue;
    }
    if (DDS_DomainParticipant_delete_topic(participant, *step.field) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &LOG_DELETE_s, step.text);
      return DDS_RETCODE_ERROR;
    }
    *step.field = nullptr;
  }
  return DDS_RETCODE_OK;
}
