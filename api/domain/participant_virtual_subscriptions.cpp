// Durable subscriptions: the virtual-subscription writer with its topic and publisher, made on
// first need, and the samples that announce and withdraw a durable subscription.
#include "api/domain/participant_virtual_subscriptions.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_deletion.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/topic_qos.h"
#include "cdr/md5.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_string.h"
#include "korvane/dds_virtual_subscription.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// The cast relies on the writer having been created on the topic of this built-in type. Call it
// only after the writer has been asserted, since the field is null before that.
DDS_VirtualSubscriptionBuiltinTopicDataDataWriter *typedWriter(DDS_DomainParticipant *self) {
  return reinterpret_cast<DDS_VirtualSubscriptionBuiltinTopicDataDataWriter *>(self->_virtualSubscriptionWriter);
}

// Undoes the topic creation when a later step fails. The deletion result is dropped, but the field
// is cleared in any case, so it keeps no pointer to a topic that may be gone.
void forgetTopic(DDS_DomainParticipant *self) {
  (void)DDS_DomainParticipant_delete_topic(self, self->_virtualSubscriptionTopic);
  self->_virtualSubscriptionTopic = nullptr;
}
// Undoes the publisher and then the topic, the reverse of their creation, when the writer could
// not be made.
void forgetPublisherAndTopic(DDS_DomainParticipant *self) {
  (void)DDS_DomainParticipant_delete_publisher(self, self->_virtualSubscriptionPublisher);
  self->_virtualSubscriptionPublisher = nullptr;
  forgetTopic(self);
}

// The sample of a group: its key, name and quorum, and topic_name when given. The strings are
// copies the sample owns; false when one cannot be made.
bool sampleOf(DDS_VirtualSubscriptionBuiltinTopicData *sample, const DDS_EndpointGroup_t *group,
              const char *topic_name) {
  // The key comes from role_name alone, so two groups with the same role name share one instance
  // even if their quorum or topic differs.
  DDS_DomainParticipant_virtual_subscription_keyI(&sample->key, group->role_name);
  sample->quorum = group->quorum_count;
  sample->name = DDS_String_dup(group->role_name);
  if (sample->name == nullptr) return false;
  if (topic_name != nullptr) {
    sample->topic_name = DDS_String_dup(topic_name);
    if (sample->topic_name == nullptr) return false;
  }
  return true;
}

// The steps register and delete share: the checks, the lock, the writer, the sample, then act on
// the writer with the sample; the lock is given back whatever happened.
template <typename Act>
DDS_ReturnCode_t underLock(const char *method, DDS_DomainParticipant *self, const DDS_EndpointGroup_t *group,
                           const char *topic_name, Act act) {
  // Held from the writer check until act has returned, so concurrent calls cannot both find the
  // writer missing and create it twice.
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_DELETION_LOCK_ENTITY);
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (DDS_DomainParticipant_assert_virtual_subscription_datawriterI(self) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "virtual subscription datawriter");
    result = DDS_RETCODE_ERROR;
  } else {
    DDS_VirtualSubscriptionBuiltinTopicData sample;
    if (!sampleOf(&sample, group, topic_name)) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "virtual subscription sample");
      result = DDS_RETCODE_OUT_OF_RESOURCES;
    } else {
      result = act(&sample);
    }
    DDS_VirtualSubscriptionBuiltinTopicData_finalize(&sample);
  }
  // A failed unlock is logged but leaves result alone, because the sample may already have been
  // written or disposed.
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_DELETION_UNLOCK_ENTITY);
  }
  return result;
}
}  // namespace

// Stores the 16-byte MD5 digest of the role name as the instance key, so registering and deleting
// reach the same instance from the name alone. A null name adds no bytes and gets the same key as
// an empty one.
void DDS_DomainParticipant_virtual_subscription_keyI(DDS_BuiltinTopicKey_t *key, const char *role_name) {
  // The digest runs over the name's own bytes, whatever their number: no copy buffer to outgrow.
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  size_t left = role_name != nullptr ? strlen(role_name) : 0;
  const char *at = role_name;
  // The length goes to QEXCdrMD5_update as a signed 32-bit number, so a long name is fed in pieces
  // that fit. A name of 2^30 + 5 bytes takes two passes, of 2^30 and 5 bytes, and gives the same
  // digest as one pass would.
  constexpr size_t kChunk = size_t{1} << 30;
  while (left > 0) {
    const size_t n = left < kChunk ? left : kChunk;
    QEXCdrMD5_update(&state, at, static_cast<int32_t>(n));
    at += n;
    left -= n;
  }
  unsigned char digest[16];
  QEXCdrMD5_final(&state, digest);
  memcpy(key->value, digest, sizeof digest);
}

// Makes the type, topic and publisher first because the writer needs them. The writer field is set
// last and is the only one tested, so later calls return at once after a success, while a failed
// attempt drops the topic and publisher it made and can be repeated. Call it with the entity lock
// held, as underLock does.
DDS_ReturnCode_t DDS_DomainParticipant_assert_virtual_subscription_datawriterI(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_assert_virtual_subscription_datawriterI";
  if (self->_virtualSubscriptionWriter != nullptr) return DDS_RETCODE_OK;

  DDS_TopicQos topicQos;
  DDS_ReturnCode_t rc = DDS_TopicQos_initialize(&topicQos);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "topic qos");
    return rc;
  }
  DDS_TopicQos_get_defaultI(&topicQos);
  topicQos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  // The type name must be registered before create_topic refers to it.
  if (DDS_VirtualSubscriptionBuiltinTopicDataTypeSupport_register_type(self, DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME) !=
      DDS_RETCODE_OK) {
    DDS_TopicQos_finalize(&topicQos);
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "virtual subscription type");
    return DDS_RETCODE_ERROR;
  }
  self->_virtualSubscriptionTopic =
      DDS_DomainParticipant_create_topic(self, DDS_VIRTUAL_SUBSCRIPTION_TOPIC_NAME, DDS_VIRTUAL_SUBSCRIPTION_TYPE_NAME,
                                         &topicQos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_TopicQos_finalize(&topicQos);
  if (self->_virtualSubscriptionTopic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "virtual subscription topic");
    return DDS_RETCODE_ERROR;
  }

  DDS_PublisherQos publisherQos;
  rc = DDS_PublisherQos_initialize(&publisherQos);
  if (rc != DDS_RETCODE_OK) {
    forgetTopic(self);
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "publisher qos");
    return rc;
  }
  DDS_PublisherQos_get_defaultI(&publisherQos);
  publisherQos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  self->_virtualSubscriptionPublisher =
      DDS_DomainParticipant_create_publisher(self, &publisherQos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_PublisherQos_finalize(&publisherQos);
  if (self->_virtualSubscriptionPublisher == nullptr) {
    forgetTopic(self);
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "virtual subscription publisher");
    return DDS_RETCODE_ERROR;
  }

  DDS_DataWriterQos writerQos;
  rc = DDS_DataWriterQos_initialize(&writerQos);
  if (rc != DDS_RETCODE_OK) {
    forgetPublisherAndTopic(self);
    DDSLog_error(SUB, METHOD, &DDS_LOG_INITIALIZE_FAILURE_s, "writer qos");
    return rc;
  }
  DDS_DataWriterQos_get_defaultI(&writerQos);
  // Transient-local durability with reliable delivery lets a reader that joins later, if it
  // requests the same, still receive the announcements the writer holds.
  writerQos.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  writerQos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  writerQos.destination_order.kind = DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
  // One sample is kept for each instance, that is for each role name: the current announcement,
  // not its history.
  writerQos.resource_limits.max_samples_per_instance = 1;
  // Unregistering an instance, which deleting the writer also does, must not read as a withdrawal;
  // with this off, an explicit dispose is needed.
  writerQos.writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
  // Sends the key along with a dispose, so a reader can tell which subscription is withdrawn.
  writerQos.protocol.serialize_key_with_dispose = DDS_BOOLEAN_TRUE;
  writerQos.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  self->_virtualSubscriptionWriter =
      DDS_Publisher_create_datawriter(self->_virtualSubscriptionPublisher, self->_virtualSubscriptionTopic,
                                      &writerQos, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&writerQos);
  if (self->_virtualSubscriptionWriter == nullptr) {
    forgetPublisherAndTopic(self);
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "virtual subscription datawriter");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Announces the subscription by writing one sample keyed by the role name. A second call for the
// same role name updates the same instance, so its quorum and topic name replace the earlier ones.
DDS_ReturnCode_t DDS_DomainParticipant_register_durable_subscription(DDS_DomainParticipant *self,
                                                                     const DDS_EndpointGroup_t *group,
                                                                     const char *topic_name) {
  static const char *const METHOD = "DDS_DomainParticipant_register_durable_subscription";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, group == nullptr || group->role_name == nullptr, "group",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, topic_name == nullptr, "topic_name", return DDS_RETCODE_BAD_PARAMETER);
  return underLock(METHOD, self, group, topic_name, [&](DDS_VirtualSubscriptionBuiltinTopicData *sample) {
    DDS_VirtualSubscriptionBuiltinTopicDataDataWriter *writer = typedWriter(self);
    // The handle and the write both take their key from the same sample, so they name the same
    // instance.
    const DDS_InstanceHandle_t handle = DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_register_instance(writer, sample);
    return DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_write(writer, sample, &handle);
  });
}

// Withdraws the subscription by disposing the instance of the role name. The quorum in group need
// not match the registered one, because the key ignores it. If the writer does not exist yet, this
// call creates it too.
DDS_ReturnCode_t DDS_DomainParticipant_delete_durable_subscription(DDS_DomainParticipant *self,
                                                                   const DDS_EndpointGroup_t *group) {
  static const char *const METHOD = "DDS_DomainParticipant_delete_durable_subscription";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, group == nullptr || group->role_name == nullptr, "group",
                        return DDS_RETCODE_BAD_PARAMETER);
  return underLock(METHOD, self, group, nullptr, [&](DDS_VirtualSubscriptionBuiltinTopicData *sample) {
    // The nil handle: the key in the sample names the instance.
    return DDS_VirtualSubscriptionBuiltinTopicDataDataWriter_dispose(typedWriter(self), sample,
                                                                     &DDS_HANDLE_NIL);
  });
}
