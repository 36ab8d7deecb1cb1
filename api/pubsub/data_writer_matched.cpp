// What a data writer knows of its matched readers: their handles, one reader's subscription data
// and its participant's data, the locators the writer sends to, and the writer's protocol
// statistics toward one reader or one locator.
#include "api/pubsub/data_writer_matched.h"

#include <algorithm>
#include <cstring>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/protocol_status_conversions.h"
#include "api/builtin/builtin_topic_key.h"
#include "api/builtin/builtin_topic_name.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/topic.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/endpoint_listener_support.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/qos/data_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "containers/logger.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_discovered.h"
#include "netio/locator.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_destinations.h"
#include "presentation/writer/writer_status.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The matched-reader queries' own log group.
constexpr uint32_t GROUP = 0xC7;

constexpr DDS_Long kNameMaxLength = 255;
constexpr DDS_Long kLocatorMinimum = 16;
constexpr DDS_UnsignedLong kParticipantObjectId = 0x1C1;
// The service's answer for a reader that is not matched with the writer.
constexpr int kNotMatched = 0x020D1008;

DDS_DomainParticipant *participantOf(DDS_DataWriter *self) { return DDS_Entity_get_participantI(&self->_entity); }

// The queries log as the writer's listener calls do, in its topic's context too, with the
// messages of their own log group.
struct QueryTraits {
  static constexpr uint32_t kSubmodule = SUB;
  // The queries neither lock the writer nor log a plain failure through the set.
  static inline const korvane_endpoint_listener::LogSet kLogs = {
      .illegalOperation = {QEXLog_makeId(M, GROUP, 0x01), "INTERNAL ERROR: illegal operation\n"},
      .lockEntityFailure = {},
      .unlockEntityFailure = {},
      .notEnabled = {QEXLog_makeId(M, GROUP, 0x00), "not enabled\n"},
      .anyFailure_s = {},
  };
  static REDAWorker *enterTopic(DDS_DataWriter *self, REDAWorker *base) {
    if (self->_topic == nullptr) return nullptr;
    DDS_TopicDescription_enter_contextI(&self->_topic->_description, base);
    return base;
  }
  static void leaveTopic(REDAWorker *context) { DDS_TopicDescription_leave_contextI(context); }
};

using QueryFrame = korvane_endpoint_listener::ListenerFrame<DDS_DataWriter, QueryTraits>;

// The worker of a query on an enabled writer (a status read or setter needs no enabled writer).
REDAWorker *enabledWorker(DDS_DataWriter *self, const char *method, DDS_ReturnCode_t *rc) {
  return korvane_endpoint_listener::enabledWorkerOf<DDS_DataWriter, QueryTraits>(self, method, rc);
}

// The worker of a call that may enter the writer's area; with enabled, once the writer is enabled.
REDAWorker *legalWorker(DDS_DataWriter *self, const char *method, bool enabled, DDS_ReturnCode_t *rc) {
  if (enabled && enabledWorker(self, method, rc) == nullptr) return nullptr;
  return korvane_endpoint_listener::legalWorkerOf<DDS_DataWriter, QueryTraits>(self, method, rc);
}

bool isValidHandle(const DDS_InstanceHandle_t *handle) { return handle != nullptr && handle->isValid != 0; }

// A sequence filled one element at a time up to its maximum. A full sequence stops the fill: a
// loaned one with OUT_OF_RESOURCES ("sequence out of space"), an owning one, grown to the count
// beforehand, with ERROR (countText: the count was wrong).
template <typename Seq, typename Element, typename Traits>
struct SequenceFill {
  Seq *seq;
  DDS_Long maximum;
  bool owns;
  const char *method;
  const char *countText;
  const char *elementText;
  DDS_Long length = 0;

  // An owning sequence below count grows to it; then the length is 0.
  DDS_ReturnCode_t start(DDS_Long count) {
    if (owns && maximum < count) {
      if (!Traits::set_maximum(seq, count)) {
        DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
        return DDS_RETCODE_ERROR;
      }
      maximum = count;
    }
    if (!Traits::set_length(seq, 0)) {
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  // The next element, or null with *rc set.
  Element *next(DDS_ReturnCode_t *rc) {
    if (length >= maximum) {
      DDSLog_warning(SUB, method, &DDS_LOG_ANY_FAILURE_s, owns ? countText : "sequence out of space");
      *rc = owns ? DDS_RETCODE_ERROR : DDS_RETCODE_OUT_OF_RESOURCES;
      return nullptr;
    }
    if (!Traits::set_length(seq, length + 1)) {
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "length");
      *rc = DDS_RETCODE_ERROR;
      return nullptr;
    }
    Element *element = Traits::get_reference(seq, length);
    if (element == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, elementText);
      *rc = DDS_RETCODE_ERROR;
      return nullptr;
    }
    ++length;
    return element;
  }
};

struct LocatorSeqTraits {
  static bool set_maximum(DDS_LocatorSeq *s, DDS_Long n) { return DDS_LocatorSeq_set_maximum(s, n); }
  static bool set_length(DDS_LocatorSeq *s, DDS_Long n) { return DDS_LocatorSeq_set_length(s, n); }
  static DDS_Locator_t *get_reference(DDS_LocatorSeq *s, DDS_Long i) { return DDS_LocatorSeq_get_reference(s, i); }
};

QEXNetioLocator presentationLocatorOf(const DDS_Locator_t *locator) {
  QEXNetioLocator l{};
  l.kind = locator->kind;
  l.port = locator->port;
  std::memcpy(l.address.network_ordered_value, locator->address, sizeof l.address.network_ordered_value);
  return l;
}

// The remote reader property's own buffers, released on every path; the property goes back to
// the service once the service filled it.
class ReaderPropertyHolder {
 public:
  ReaderPropertyHolder(PRESPsService *service, REDAWorker *worker) : service_(service), worker_(worker) {
    PRESPsRemoteReaderProperty_initialize(&property);
  }
  ~ReaderPropertyHolder() {
    if (filled) PRESPsService_returnRemoteReaderProperty(service_, &property, worker_);
    DDS_PropertyQosPolicy_finalize_presentation_policyI(&property.parameter.propertyQosPolicy);
    DDS_EntityNameQosPolicy_finalize_presentation_policyI(&property.parameter.subscriptionName);
  }
  ReaderPropertyHolder(const ReaderPropertyHolder &) = delete;
  ReaderPropertyHolder &operator=(const ReaderPropertyHolder &) = delete;

  PRESPsRemoteReaderProperty property{};
  bool filled = false;

 private:
  PRESPsService *service_;
  REDAWorker *worker_;
};

}  // namespace

MIGRtpsGuid DDS_InstanceHandle_to_guidI(const DDS_InstanceHandle_t *handle) {
  uint32_t words[4];
  for (int i = 0; i < 4; ++i) {
    const unsigned char *o = &handle->keyHash[4 * i];
    words[i] = (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | uint32_t{o[3]};
  }
  MIGRtpsGuid guid{};
  guid.prefix.hostId = words[0];
  guid.prefix.appId = words[1];
  guid.prefix.instanceId = words[2];
  guid.objectId = words[3];
  return guid;
}

PRESPsWriter *DDS_DataWriter_get_presentation_writerI(DDS_DataWriter *self) { return self->_presentationWriter; }

void *DDS_DataWriter_get_endpoint_dataI(DDS_DataWriter *self) {
  return PRESPsWriter_getEndpointData(self->_presentationWriter, DDS_DomainParticipant_get_workerI(participantOf(self)));
}

DDS_ReturnCode_t DDS_SubscriptionBuiltinTopicData_from_remote_readerI(DDS_SubscriptionBuiltinTopicData *data,
                                                                     DDS_DomainParticipant *participant,
                                                                     const MIGRtpsGuid *localWriterGuid,
                                                                     const MIGRtpsGuid *readerGuid, int *failReason,
                                                                     const char *method, uint32_t submodule,
                                                                     uint32_t lookupFailureLevel) {
  // The service writes the names into buffers of the size it requires; the sample's strings
  // receive the texts afterwards, whatever their own size.
  char topicName[kNameMaxLength + 1] = {};
  char typeName[kNameMaxLength + 1] = {};
  char partition[kNameMaxLength + 1] = {};
  PRESPsService *service = DDS_DomainParticipant_get_publish_subscribe_serviceI(participant);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  ReaderPropertyHolder holder(service, worker);
  PRESPsSubscriptionParameter &p = holder.property.parameter;
  p.topic = topicName;
  p.typeName = typeName;
  if (DDS_UserDataQosPolicy_setup_presentation_policyI(&data->user_data, &p.userDataQosPolicy,
                                                      participant->_readerUserDataMaxLength) != 0) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "user_data");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_TopicDataQosPolicy_setup_presentation_policyI(&data->topic_data, &p.topicDataQosPolicy,
                                                       participant->_topicDataMaxLength) != 0) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "topic_data");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_GroupDataQosPolicy_setup_presentation_policyI(&data->group_data, &p.groupDataQosPolicy,
                                                       participant->_subscriberGroupDataMaxLength) != 0) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "group_data");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_setup_presentation_policyI(&data->subscription_name, &p.subscriptionName,
                                                         kNameMaxLength) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "subscription_name");
    return DDS_RETCODE_ERROR;
  }
  p.partitionQosPolicy._maximum = sizeof(partition);
  p.partitionQosPolicy._length = 0;
  p.partitionQosPolicy.str = partition;
  if (DDS_PropertyQosPolicy_setup_presentation_policyI(&p.propertyQosPolicy, participant->_readerPropertyListMaxLength,
                                                       participant->_readerPropertyStringMaxLength) !=
      DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "property");
    return DDS_RETCODE_ERROR;
  }
  int reason = PRES_RETCODE_ERROR;
  if (!PRESPsService_getRemoteReaderProperty(service, &reason, &holder.property, localWriterGuid, readerGuid,
                                             worker)) {
    if (failReason != nullptr) *failReason = reason;
    DDSLog_emit(submodule, lookupFailureLevel, method, &DDS_LOG_GET_FAILURE_s, "subscription_data");
    if (reason == kNotMatched) return DDS_RETCODE_PRECONDITION_NOT_MET;
    const DDS_ReturnCode_t mapped = DDS_ReturnCode_from_presentation_return_codeI(reason);
    return mapped == DDS_RETCODE_OK ? DDS_RETCODE_ERROR : mapped;
  }
  if (failReason != nullptr) *failReason = reason;
  holder.filled = true;
  if (DDS_LocatorSeq_ensure_maximum(&data->unicast_locators, kLocatorMinimum) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "unicast_locators");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_LocatorSeq_ensure_maximum(&data->multicast_locators, kLocatorMinimum) != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, "multicast_locators");
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t copied = DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(data, &holder.property);
  if (copied != DDS_RETCODE_OK) {
    DDSLog_error(submodule, method, &DDS_LOG_COPY_FAILURE_s, "subscription_data");
    return copied;
  }
  if (!DDS_BuiltinTopicData_copy_nameI(&data->topic_name, topicName, method, submodule, "topic_name") ||
      !DDS_BuiltinTopicData_copy_nameI(&data->type_name, typeName, method, submodule, "type_name")) {
    return DDS_RETCODE_ERROR;
  }
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&data->key, readerGuid);
  DDS_BuiltinTopicKey_copy_prefixI(&data->participant_key, &data->key);
  DDS_BuiltinTopicKey_set_object_idI(&data->participant_key, kParticipantObjectId);
  DDS_BuiltinTopicKey_copy_prefixI(&data->subscriber_key, &data->key);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// The four queries

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscriptions(DDS_DataWriter *self,
                                                          DDS_InstanceHandleSeq *subscription_handles) {
  static const char *const METHOD = "DDS_DataWriter_get_matched_subscriptions";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *contextWorker = DDS_DomainParticipant_get_workerI(participantOf(self));
  QueryFrame frame(self, contextWorker, &DDS_ACTIVITY_GET_MATCHED_s, "Subs");
  DDSLog_checkParameter(SUB, METHOD, subscription_handles == nullptr, "subscription_handles",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, METHOD, true, &rc);
  if (worker == nullptr) return rc;
  PRESPsWriter *writer = self->_presentationWriter;
  REDACursor *iterator = nullptr;
  return DDS_Endpoint_get_matched_handlesI(
      SUB, METHOD, subscription_handles,
      {"PRESPsWriter_beginGetMatchingPsReaders", "PRESPsWriter_endGetMatchingPsReaders",
       "matchingPsReadersCount inconsistent with sequenceMaxLength", "subscription_handle_ref"},
      [&](int32_t *count) { return PRESPsWriter_beginGetMatchingPsReaders(writer, &iterator, count, worker); },
      [&](DDS_InstanceHandle_t *handle) {
        return PRESPsWriter_getNextMatchingPsReader(writer, nullptr, iterator, handle, worker);
      },
      [&] { return PRESPsWriter_endGetMatchingPsReaders(writer, iterator, worker); });
}

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_data(DDS_DataWriter *self,
                                                              DDS_SubscriptionBuiltinTopicData *subscription_data,
                                                              const DDS_InstanceHandle_t *subscription_handle) {
  static const char *const METHOD = "DDS_DataWriter_get_matched_subscription_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  QueryFrame frame(self, DDS_DomainParticipant_get_workerI(participantOf(self)), &DDS_ACTIVITY_GET_MATCHED_DATA_s,
                   "Subs");
  DDSLog_checkParameter(SUB, METHOD, subscription_data == nullptr, "subscription_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(subscription_handle), "subscription_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (legalWorker(self, METHOD, true, &rc) == nullptr) return rc;
  const MIGRtpsGuid readerGuid = DDS_InstanceHandle_to_guidI(subscription_handle);
  const MIGRtpsGuid writerGuid = self->_presentationWriter->_parent.parent.guid;
  return DDS_SubscriptionBuiltinTopicData_from_remote_readerI(subscription_data, participantOf(self), &writerGuid,
                                                              &readerGuid, nullptr, METHOD, SUB);
}

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_participant_data(
    DDS_DataWriter *self, DDS_ParticipantBuiltinTopicData *participant_data,
    const DDS_InstanceHandle_t *subscription_handle) {
  static const char *const METHOD = "DDS_DataWriter_get_matched_subscription_participant_data";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  QueryFrame frame(self, DDS_DomainParticipant_get_workerI(participantOf(self)), &DDS_ACTIVITY_GET_MATCHED_DATA_s,
                   "Participant");
  DDSLog_checkParameter(SUB, METHOD, participant_data == nullptr, "participant_data",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(subscription_handle), "subscription_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (enabledWorker(self, METHOD, &rc) == nullptr) return rc;
  DDS_InstanceHandle_t participantHandle = DDS_HANDLE_NIL;
  DDS_Entity_instance_handle_to_participant_handleI(subscription_handle, &participantHandle);
  rc = DDS_DomainParticipant_get_discovered_participant_data(participantOf(self), participant_data,
                                                             &participantHandle);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "discovered_participant_data");
  }
  return rc;
}

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_locators(DDS_DataWriter *self, DDS_LocatorSeq *locators) {
  static const char *const METHOD = "DDS_DataWriter_get_matched_subscription_locators";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  QueryFrame frame(self, DDS_DomainParticipant_get_workerI(participantOf(self)), &DDS_ACTIVITY_GET_MATCHED_s, "Subs");
  DDSLog_checkParameter(SUB, METHOD, locators == nullptr, "locators", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, METHOD, true, &rc);
  if (worker == nullptr) return rc;
  SequenceFill<DDS_LocatorSeq, DDS_Locator_t, LocatorSeqTraits> fill;
  fill.seq = locators;
  fill.owns = DDS_LocatorSeq_has_ownership(locators) != DDS_BOOLEAN_FALSE;
  fill.maximum = DDS_LocatorSeq_get_maximum(locators);
  fill.method = METHOD;
  fill.countText = "matchingDestinationsCount inconsistent with sequenceMaxLength";
  fill.elementText = "locator_ref";
  const int32_t count = PRESPsWriter_getMatchedDestinations(self->_presentationWriter, nullptr, 0, worker);
  rc = fill.start(count);
  if (rc != DDS_RETCODE_OK || count <= 0) return rc;
  QEXNetioLocator *array = nullptr;
  if (QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(count), "struct QEXNetioLocator") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "locator array");
    return DDS_RETCODE_ERROR;
  }
  // Discovery may add destinations between the count and the fill: the fill writes at most the
  // array's capacity and reports how many there are by then, and what did not fit is reported as
  // for a full sequence.
  const int32_t total = PRESPsWriter_getMatchedDestinations(self->_presentationWriter, array, count, worker);
  const int32_t written = std::min(total, count);
  for (int32_t i = 0; i < written && rc == DDS_RETCODE_OK; ++i) {
    DDS_Locator_t *slot = fill.next(&rc);
    if (slot == nullptr) break;
    slot->kind = array[i].kind;
    slot->port = array[i].port;
    std::memcpy(slot->address, array[i].address.network_ordered_value, sizeof slot->address);
  }
  if (rc == DDS_RETCODE_OK && total > written) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, fill.owns ? fill.countText : "sequence out of space");
    rc = fill.owns ? DDS_RETCODE_ERROR : DDS_RETCODE_OUT_OF_RESOURCES;
  }
  QEXOsapiHeap_freeArray(array);
  return rc;
}

// ---------------------------------------------------------------------------------------------
// Protocol statistics toward one reader or one locator

namespace {

// The road of the per-reader and per-locator status operations: the checks (self, status, the
// target), the legal check, then run(presentation writer, worker), whose failure logs failText.
template <typename Run>
DDS_ReturnCode_t statusRoad(DDS_DataWriter *self, const void *status, bool targetOk, const char *targetName,
                            const char *method, const char *failText, Run run) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, !targetOk, targetName, return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorker(self, method, false, &rc);
  if (worker == nullptr) return rc;
  if (!run(self->_presentationWriter, worker)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, failText);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// A matched reader's handle or a locator as the presentation writer names its target.
struct ReaderTarget {
  static constexpr const char *kName = "subscription_handle";
  static bool ok(const DDS_InstanceHandle_t *handle) { return isValidHandle(handle); }
  static MIGRtpsGuid of(const DDS_InstanceHandle_t *handle) { return DDS_InstanceHandle_to_guidI(handle); }
};
struct LocatorTarget {
  static constexpr const char *kName = "locator";
  static bool ok(const DDS_Locator_t *locator) { return locator != nullptr; }
  static QEXNetioLocator of(const DDS_Locator_t *locator) { return presentationLocatorOf(locator); }
};

template <typename Target, typename Presentation, typename Arg, typename Get, typename Convert>
DDS_ReturnCode_t getStatus(DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const Arg *target,
                           DDS_Boolean clear_change, const char *method, const char *failText, Get get,
                           Convert convert) {
  Presentation p{};
  const DDS_ReturnCode_t rc =
      statusRoad(self, status, Target::ok(target), Target::kName, method, failText, [&](PRESPsWriter *w, REDAWorker *worker) {
        const auto key = Target::of(target);
        return get(w, &p, &key, clear_change ? 1 : 0, worker) != 0;
      });
  if (rc == DDS_RETCODE_OK) convert(status, &p);
  return rc;
}

template <typename Target, typename Presentation, typename Arg, typename Set, typename Convert>
DDS_ReturnCode_t setStatus(DDS_DataWriter *self, const DDS_DataWriterProtocolStatus *status, const Arg *target,
                           const char *method, const char *failText, Set set, Convert convert) {
  return statusRoad(self, status, Target::ok(target), Target::kName, method, failText,
                    [&](PRESPsWriter *w, REDAWorker *worker) {
                      Presentation p{};
                      convert(status, &p);
                      const auto key = Target::of(target);
                      return set(w, &p, &key, worker) != 0;
                    });
}

}  // namespace

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_ex(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_InstanceHandle_t *subscription_handle,
    DDS_Boolean clear_change) {
  return getStatus<ReaderTarget, PRESMatchedSubscriptionProtocolStatus>(
      self, status, subscription_handle, clear_change,
      "DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_ex",
      "getMatchedSubscriptionDataWriterProtocolStatus", &PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatus,
      &DDS_DataWriterProtocolStatus_from_presentation_matched_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_InstanceHandle_t *subscription_handle) {
  return DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_ex(self, status, subscription_handle,
                                                                               DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DataWriter_set_matched_subscription_datawriter_protocol_statusT(
    DDS_DataWriter *self, const DDS_DataWriterProtocolStatus *status, const DDS_InstanceHandle_t *subscription_handle) {
  return setStatus<ReaderTarget, PRESMatchedSubscriptionProtocolStatus>(
      self, status, subscription_handle, "DDS_DataWriter_set_matched_subscription_datawriter_protocol_statusT",
      "setMatchedSubscriptionDataWriterProtocolStatus", &PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatus,
      &DDS_DataWriterProtocolStatus_to_presentation_matched_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator_ex(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_Locator_t *locator,
    DDS_Boolean clear_change) {
  return getStatus<LocatorTarget, PRESMatchedSubscriptionLocatorProtocolStatus>(
      self, status, locator, clear_change,
      "DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator_ex",
      "getMatchedSubscriptionDataWriterProtocolStatusByLocator",
      &PRESPsWriter_getMatchedSubscriptionDataWriterProtocolStatusByLocator,
      &DDS_DataWriterProtocolStatus_from_presentation_locator_status);
}

DDS_ReturnCode_t DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator(
    DDS_DataWriter *self, DDS_DataWriterProtocolStatus *status, const DDS_Locator_t *locator) {
  return DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator_ex(self, status, locator,
                                                                                          DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DataWriter_set_matched_subscription_datawriter_protocol_status_by_locatorT(
    DDS_DataWriter *self, const DDS_DataWriterProtocolStatus *status, const DDS_Locator_t *locator) {
  return setStatus<LocatorTarget, PRESMatchedSubscriptionLocatorProtocolStatus>(
      self, status, locator, "DDS_DataWriter_set_matched_subscription_datawriter_protocol_status_by_locatorT",
      "setMatchedSubscriptionDataWriterProtocolStatusByLocator",
      &PRESPsWriter_setMatchedSubscriptionDataWriterProtocolStatusByLocator,
      &DDS_DataWriterProtocolStatus_to_presentation_locator_status);
}
