#include "api/builtin/builtin_entities.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/builtin/topic_builtin_topic.h"
#include "api/domain/participant_builtin_channel.h"
#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/topic_qos.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "discovery/data/builtin.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_builtin_message_type_support.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_topic_builtin_topic.h"

namespace {

const char *const PARTICIPANT_TOPIC = "DCPSParticipant";
const char *const PUBLICATION_TOPIC = "DCPSPublication";
const char *const SUBSCRIPTION_TOPIC = "DCPSSubscription";
const char *const TOPIC_TOPIC = "DCPSTopic";
const char *const SERVICE_REQUEST_TOPIC = "DDSServiceRequest";
const char *const SERVICE_REQUEST_INTERNAL_TOPIC = "PRESServiceRequest";
const char *const SERVICE_REQUEST_SECURE_INTERNAL_TOPIC = "PRESServiceRequestSecure";
const char *const STATELESS_MESSAGE_TOPIC = "DCPSParticipantStatelessMessage";
const char *const VOLATILE_MESSAGE_SECURE_TOPIC = "DCPSParticipantVolatileMessageSecure";

const char *const SERVICE_REQUEST_TYPE_NAME = "DDS_ServiceRequest";
const char *const GENERIC_MESSAGE_TYPE_NAME = "ParticipantGenericMessage";
const char *const SUBSCRIPTION_TYPE_NAME = "DDS_SubscriptionBuiltinTopicData";

// One row of the name table: the type name, the topic entity kind, the built-in topic kind (-1:
// none), and the record's topic, reader and writer fields (null: none; the secure writer is the
// service-request topic's second writer).
struct NameEntry {
  const char *topicName;
  const char *typeName;
  DDS_Long entityKind;
  DDS_Long builtinKind;
  // One of the seven names an application may not create; lookup_topicI answers only these.
  bool builtinName;
  DDS_Topic *DDS_Builtin::*topic;
  DDS_DataReader *DDS_Builtin::*reader;
  DDS_DataWriter *DDS_Builtin::*writer;
  DDS_DataWriter *DDS_Builtin::*secureWriter;
};

constexpr DDS_Long USER = DDS_BUILTIN_TOPIC_ENTITY_KIND_USER;
constexpr DDS_Long INTERNAL = DDS_BUILTIN_TOPIC_ENTITY_KIND_INTERNAL;

const NameEntry NAME_TABLE[] = {
    {PARTICIPANT_TOPIC, DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME, USER, 0, true,
     &DDS_Builtin::_builtinParticipantTopic, &DDS_Builtin::_builtinParticipantDataReader, nullptr, nullptr},
    {PUBLICATION_TOPIC, DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME, USER, 1, true,
     &DDS_Builtin::_builtinPublicationTopic, &DDS_Builtin::_builtinPublicationDataReader, nullptr, nullptr},
    {SUBSCRIPTION_TOPIC, SUBSCRIPTION_TYPE_NAME, USER, 2, true, &DDS_Builtin::_builtinSubscriptionTopic,
     &DDS_Builtin::_builtinSubscriptionDataReader, nullptr, nullptr},
    {TOPIC_TOPIC, DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME, USER, 3, true, &DDS_Builtin::_builtinTopicTopic,
     &DDS_Builtin::_builtinTopicDataReader, nullptr, nullptr},
    {SERVICE_REQUEST_TOPIC, SERVICE_REQUEST_TYPE_NAME, USER, -1, true, &DDS_Builtin::_builtinServiceRequestTopic,
     &DDS_Builtin::_builtinServiceRequestUserDataReader, &DDS_Builtin::_builtinServiceRequestDataWriter,
     &DDS_Builtin::_builtinServiceRequestSecureDataWriter},
    {SERVICE_REQUEST_INTERNAL_TOPIC, SERVICE_REQUEST_TYPE_NAME, INTERNAL, -1, false,
     &DDS_Builtin::_builtinServiceRequestInternalTopic, nullptr, nullptr, nullptr},
    {SERVICE_REQUEST_SECURE_INTERNAL_TOPIC, SERVICE_REQUEST_TYPE_NAME, INTERNAL, -1, false,
     &DDS_Builtin::_builtinServiceRequestSecureInternalTopic, nullptr, nullptr, nullptr},
    {STATELESS_MESSAGE_TOPIC, GENERIC_MESSAGE_TYPE_NAME, INTERNAL, -1, true,
     &DDS_Builtin::_builtinParticipantStatelessMessageTopic, &DDS_Builtin::_builtinParticipantStatelessMessageDataReader,
     &DDS_Builtin::_builtinParticipantStatelessMessageDataWriter,
     &DDS_Builtin::_builtinParticipantStatelessMessageDataWriter},
    {VOLATILE_MESSAGE_SECURE_TOPIC, GENERIC_MESSAGE_TYPE_NAME, INTERNAL, -1, true,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureTopic,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataReader,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataWriter,
     &DDS_Builtin::_builtinParticipantVolatileMessageSecureDataWriter},
};

// Names compare byte for byte.
const NameEntry *findName(const char *name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (const NameEntry &entry : NAME_TABLE) {
    if (strcmp(entry.topicName, name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name dispatch

DDS_Boolean DDS_Builtin_is_builtin_topic_nameI(const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr && entry->builtinName ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_Builtin_is_internal_topic_nameI(const char *name) {
  if (name == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  if (DISCBuiltin_isReservedTopicName(name)) {
    return DDS_BOOLEAN_TRUE;
  }
  return strcmp(name, SERVICE_REQUEST_INTERNAL_TOPIC) == 0 || strcmp(name, SERVICE_REQUEST_SECURE_INTERNAL_TOPIC) == 0
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

const char *DDS_Builtin_get_type_nameI(const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr ? entry->typeName : nullptr;
}

DDS_Long DDS_Builtin_get_topic_entity_kindI(const char *name) {
  const NameEntry *entry = findName(name);
  return entry != nullptr ? entry->entityKind : USER;
}

DDS_Boolean DDS_Builtin_get_builtin_topic_kindI(DDS_Long *kind, const char *name) {
  const NameEntry *entry = findName(name);
  if (entry == nullptr || entry->builtinKind < 0) {
    return DDS_BOOLEAN_FALSE;
  }
  if (kind != nullptr) {
    *kind = entry->builtinKind;
  }
  return DDS_BOOLEAN_TRUE;
}

DISCBuiltinTopicTransformFunction DDS_Builtin_get_builtin_topic_transformI(DDS_Long kind) {
  switch (kind) {
    case 0:
      return &DDS_ParticipantBuiltinTopicDataTransform;
    case 1:
      return &DDS_PublicationBuiltinTopicDataTransform;
    case 2:
      return &DDS_SubscriptionBuiltinTopicDataTransform;
    case 3:
      return &DDS_TopicBuiltinTopicDataTransform;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Record access

void DDS_Builtin_initialize(DDS_Builtin *self) {
  DDS_Builtin_set_defaultsI(self, DDS_BOOLEAN_TRUE);
  self->_serviceRequestServiceIdFilter = 0;
}

DDS_Builtin *DDS_Builtin_set_defaultsI(DDS_Builtin *self, DDS_Boolean all) {
  // What lookups create on first use.
  self->_builtinSubscriber.store(nullptr, std::memory_order_release);
  self->_builtinParticipantTopic = nullptr;
  self->_builtinPublicationTopic = nullptr;
  self->_builtinSubscriptionTopic = nullptr;
  self->_builtinTopicTopic = nullptr;
  self->_builtinServiceRequestTopic = nullptr;
  self->_builtinParticipantDataReader = nullptr;
  self->_builtinPublicationDataReader = nullptr;
  self->_builtinSubscriptionDataReader = nullptr;
  self->_builtinTopicDataReader = nullptr;
  self->_builtinServiceRequestUserDataReader = nullptr;
  if (!all) {
    return self;
  }
  self->_builtinMetaSubscriber.store(nullptr, std::memory_order_release);
  self->_builtinPublisher.store(nullptr, std::memory_order_release);
  self->_builtinServiceRequestInternalTopic = nullptr;
  self->_builtinServiceRequestSecureInternalTopic = nullptr;
  self->_builtinParticipantStatelessMessageTopic = nullptr;
  self->_builtinParticipantVolatileMessageSecureTopic = nullptr;
  self->_builtinServiceRequestDataReader = nullptr;
  self->_builtinServiceRequestSecureDataReader = nullptr;
  self->_builtinParticipantStatelessMessageDataReader = nullptr;
  self->_builtinParticipantVolatileMessageSecureDataReader = nullptr;
  self->_builtinServiceRequestDataWriter = nullptr;
  self->_builtinServiceRequestSecureDataWriter = nullptr;
  self->_builtinParticipantStatelessMessageDataWriter = nullptr;
  self->_builtinParticipantVolatileMessageSecureDataWriter = nullptr;
  return self;
}

void DDS_Builtin_finalize(DDS_Builtin *) {}

DDS_Topic *DDS_Builtin_lookup_topicI(DDS_Builtin *self, const char *name) {
  const NameEntry *entry = findName(name);
  // Looked up without the participant's table area first (the look-up checks again under it).
  return entry != nullptr && entry->builtinName
             ? std::atomic_ref<DDS_Topic *>(self->*(entry->topic)).load(std::memory_order_acquire)
             : nullptr;
}

void DDS_Builtin_set_topicI(DDS_Builtin *self, DDS_Topic *topic, const char *name) {
  const NameEntry *entry = findName(name);
  if (entry != nullptr) {
    std::atomic_ref<DDS_Topic *>(self->*(entry->topic)).store(topic, std::memory_order_release);
  }
}

DDS_DataReader *DDS_Builtin_lookup_datareaderI(DDS_Builtin *self, const char *name) {
  const NameEntry *entry = findName(name);
  // Looked up without the subscriber's area first (the look-up checks again under it), and read
  // by the service-request channel on a receive thread.
  return entry != nullptr && entry->reader != nullptr
             ? std::atomic_ref<DDS_DataReader *>(self->*(entry->reader)).load(std::memory_order_acquire)
             : nullptr;
}

void DDS_Builtin_set_datareaderI(DDS_Builtin *self, const char *name, DDS_DataReader *reader) {
  const NameEntry *entry = findName(name);
  if (entry != nullptr && entry->reader != nullptr) {
    std::atomic_ref<DDS_DataReader *>(self->*(entry->reader)).store(reader, std::memory_order_release);
  }
}

DDS_DataWriter *DDS_Builtin_lookup_datawriterI(DDS_Builtin *self, const char *name, DDS_Boolean secure) {
  const NameEntry *entry = findName(name);
  if (entry == nullptr || entry->writer == nullptr) {
    return nullptr;
  }
  return secure ? self->*(entry->secureWriter) : self->*(entry->writer);
}

DDS_Subscriber *DDS_Builtin_lookup_subscriberI(DDS_Builtin *self, DDS_Long group_suffix) {
  return group_suffix == DDS_BUILTIN_META_SUBSCRIBER_GROUP_SUFFIX
             ? self->_builtinMetaSubscriber.load(std::memory_order_acquire)
             : self->_builtinSubscriber.load(std::memory_order_acquire);
}

DDS_Builtin *DDS_Builtin_set_subscriberI(DDS_Builtin *self, DDS_Long group_suffix, DDS_Subscriber *subscriber) {
  if (group_suffix == DDS_BUILTIN_META_SUBSCRIBER_GROUP_SUFFIX) {
    self->_builtinMetaSubscriber.store(subscriber, std::memory_order_release);
  } else {
    self->_builtinSubscriber.store(subscriber, std::memory_order_release);
  }
  return self;
}

DDS_DataReader *DDS_Builtin_get_service_request_datareaderI(DDS_Builtin *self, DDS_Boolean secure) {
  return secure ? self->_builtinServiceRequestSecureDataReader : self->_builtinServiceRequestDataReader;
}

const PRESPsServiceBuiltinChannelForwarder *DDS_Builtin_get_channel_forwarderI(DDS_Builtin *) {
  return &DDS_BuiltinChannelForwarder;
}

// ---------------------------------------------------------------------------------------------
// Type registration

namespace {

// Registers one built-in topic type under its type name; the participant keeps its own copy of
// the plug-in record.
DDS_ReturnCode_t registerTopicType(DDS_DomainParticipant *participant, PRESTypePlugin *(*newPlugin)(),
                                   void (*deletePlugin)(PRESTypePlugin *), const char *typeName) {
  PRESTypePlugin *plugin = newPlugin();
  if (plugin == nullptr) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_register_type(participant, typeName, plugin, nullptr);
  deletePlugin(plugin);
  return rc;
}

}  // namespace

DDS_ReturnCode_t DDS_Builtin_register_typesI(DDS_DomainParticipant *participant, DDS_Boolean register_topic_types) {
  if (register_topic_types) {
    struct TopicType {
      PRESTypePlugin *(*newPlugin)();
      void (*deletePlugin)(PRESTypePlugin *);
      const char *typeName;
    };
    const TopicType types[] = {
        {&DDS_ParticipantBuiltinTopicDataPlugin_new, &DDS_ParticipantBuiltinTopicDataPlugin_delete,
         DDS_PARTICIPANT_BUILTIN_TOPIC_TYPE_NAME},
        {&DDS_PublicationBuiltinTopicDataPlugin_new, &DDS_PublicationBuiltinTopicDataPlugin_delete,
         DDS_PUBLICATION_BUILTIN_TOPIC_DATA_TYPE_NAME},
        {&DDS_SubscriptionBuiltinTopicDataPlugin_new, &DDS_SubscriptionBuiltinTopicDataPlugin_delete,
         SUBSCRIPTION_TYPE_NAME},
        {&DDS_TopicBuiltinTopicDataPlugin_new, &DDS_TopicBuiltinTopicDataPlugin_delete,
         DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME},
    };
    for (const TopicType &type : types) {
      const DDS_ReturnCode_t rc = registerTopicType(participant, type.newPlugin, type.deletePlugin, type.typeName);
      if (rc != DDS_RETCODE_OK) {
        return rc;
      }
    }
    const DDS_ReturnCode_t rc =
        DDS_ServiceRequestTypeSupport_register_type(participant, DDS_ServiceRequestTypeSupport_get_type_name());
    if (rc != DDS_RETCODE_OK) {
      return rc;
    }
  }
  return DDS_ParticipantGenericMessageTypeSupport_register_type(participant,
                                                                DDS_ParticipantGenericMessageTypeSupport_get_type_name());
}
