// Pieces shared by the roads that create and delete groups, writers and readers: the factory's
// hooks of one row, the monitoring listener's slots, an owned QoS, the log scope of an endpoint
// operation, the copy of an endpoint QoS from a profile under the factory's lock, and the walk
// over an endpoint's matched peers.
#pragma once

#include <atomic>
#include <cstring>
#include <string>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/domain/participant_modules.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/group_settings_support.h"
#include "api/pubsub/publisher.h"
#include "api/qos/datawriter_qos.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_xml_object.h"

// The factory's hooks of one row, loaded once so that both come from one table.
struct DDS_EndpointHooks {
  DDS_FactoryParticipantListener::Before before{};
  DDS_FactoryParticipantListener::After after{};
  void *data{};
};

using DDS_EndpointHookBefore =
    DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::Before> DDS_FactoryParticipantListener::*;
using DDS_EndpointHookAfter =
    DDS_FactoryParticipantListener::Slot<DDS_FactoryParticipantListener::After> DDS_FactoryParticipantListener::*;

// The before and after hooks of the participant's factory named by the two slots (none when the
// factory has no listener).
inline DDS_EndpointHooks DDS_EndpointHooks_load(DDS_DomainParticipant *participant, DDS_EndpointHookBefore before,
                                                DDS_EndpointHookAfter after) {
  DDS_EndpointHooks hooks;
  DDS_FactoryParticipantListener *listener = DDS_DomainParticipantFactory_get_participant_listener(
      DDS_DomainParticipant_get_participant_factoryI(participant));
  if (listener == nullptr) {
    return hooks;
  }
  hooks.before = (listener->*before).load(std::memory_order_acquire);
  hooks.after = (listener->*after).load(std::memory_order_acquire);
  hooks.data = listener->listener_data.load(std::memory_order_acquire);
  return hooks;
}

// Calls the monitoring listener's slot with entity, when the listener and the slot are set.
inline void DDS_EndpointMonitoring_call(DDS_MonitoringListener *monitoring, int slot, void *entity) {
  if (monitoring != nullptr && monitoring->callbacks[slot] != nullptr) {
    monitoring->callbacks[slot](entity, monitoring->listener_data);
  }
}

// A QoS initialized on construction and finalized on every path.
template <typename Qos, DDS_ReturnCode_t (*Initialize)(Qos *), DDS_ReturnCode_t (*Finalize)(Qos *)>
struct DDS_LocalQos {
  Qos qos;
  DDS_LocalQos() { Initialize(&qos); }
  ~DDS_LocalQos() { Finalize(&qos); }
  DDS_LocalQos(const DDS_LocalQos &) = delete;
  DDS_LocalQos &operator=(const DDS_LocalQos &) = delete;
};

// The group's entity entry, the topic's entry (when given) and an activity entry of one endpoint
// operation, left in reverse order at the end of the scope. The topic entry stands between the
// other two, which a DDS_GroupActivityScope enters together.
class DDS_EndpointActivityScope {
 public:
  DDS_EndpointActivityScope(DDS_DomainEntity *group, DDS_TopicDescription *topic, const QEXLogMessage *activity,
                            DDS_Long value, const char *word)
      : activity_(activity) {
    if (group != nullptr) {
      context_ = DDS_DomainEntity_enter_contextI(group, nullptr);
    }
    if (topic != nullptr) {
      DDS_TopicDescription_enter_contextI(topic, context_);
      topic_ = true;
    }
    ADVLOGContext_enter(context_, activity, value, word != nullptr ? word : "");
  }
  ~DDS_EndpointActivityScope() {
    ADVLOGContext_leave(context_, activity_);
    if (topic_) {
      DDS_TopicDescription_leave_contextI(context_);
    }
    DDS_DomainEntity_leave_contextI(context_);
  }
  DDS_EndpointActivityScope(const DDS_EndpointActivityScope &) = delete;
  DDS_EndpointActivityScope &operator=(const DDS_EndpointActivityScope &) = delete;

 private:
  REDAWorker *context_{};
  const QEXLogMessage *activity_;
  bool topic_{};
};

// Copies the QoS a profile gives an endpoint on topicName into out. The library and profile
// names default to the group's (copied, as the group's may be replaced meanwhile); the lookup and
// the copy run under the factory's lock, without which the document may be unloaded under the
// copy. Side names the endpoint kind:
//   Group, Qos; kSubmodule; notFound(), profileNotFound() (the log messages);
//   defaultProfile(group), defaultProfileLibrary(group), defaultLibrary(group);
//   profileQos(profile, &isDefault, topicName), profileQosNoTopic(profile, &isDefault);
//   isElementTag(tag), elementQos(element), allDefaults(out), copy(out, in).
template <typename Side>
DDS_ReturnCode_t DDS_EndpointProfile_copyQosI(const char *method, DDS_DomainParticipant *participant,
                                              typename Side::Group *group, const char *library_name,
                                              const char *profile_name, const char *topicName,
                                              typename Side::Qos *out) {
  constexpr uint32_t SUB = Side::kSubmodule;
  DDS_GroupFactoryLock lock(DDS_DomainParticipant_get_participant_factoryI(participant), SUB, method,
                            &DDS_LOG_ANY_FAILURE_s, "unlock factory");
  if (!lock.ok()) {
    return DDS_RETCODE_ERROR;
  }
  auto text = [](const char *s) { return s != nullptr ? s : ""; };
  std::string library = text(library_name);
  std::string profile = text(profile_name);
  bool haveLibrary = library_name != nullptr;
  if (profile_name == nullptr) {
    const char *defaultProfile = Side::defaultProfile(group);
    const char *defaultLibrary = Side::defaultProfileLibrary(group);
    if (defaultProfile == nullptr) {
      DDSLog_error(SUB, method, &Side::notFound(), "profile");
      return DDS_RETCODE_ERROR;
    }
    profile = defaultProfile;
    library = text(defaultLibrary);
    haveLibrary = defaultLibrary != nullptr;
  }
  if (!haveLibrary) {
    const char *defaultLibrary = Side::defaultLibrary(group);
    if (defaultLibrary == nullptr) {
      DDSLog_error(SUB, method, &Side::notFound(), "library");
      return DDS_RETCODE_ERROR;
    }
    library = defaultLibrary;
  }
  DDS_XMLObject *object = DDS_DomainParticipantFactory_lookup_objectI(lock.factory(), library.c_str(),
                                                                     profile.c_str());
  if (object == nullptr) {
    DDSLog_error(SUB, method, &Side::profileNotFound(), library.c_str(), profile.c_str());
    return DDS_RETCODE_ERROR;
  }
  const char *tag = DDS_XMLObject_get_tag_name(object);
  const typename Side::Qos *found = nullptr;
  if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0) {
    auto *qosProfile = reinterpret_cast<DDS_XMLQosProfile *>(object);
    DDS_Boolean isDefault = DDS_BOOLEAN_FALSE;
    found = Side::profileQos(qosProfile, &isDefault, topicName);
    if (isDefault) {
      found = Side::profileQosNoTopic(qosProfile, &isDefault);
    }
  } else if (tag != nullptr && Side::isElementTag(tag)) {
    found = Side::elementQos(reinterpret_cast<DDS_XMLQos *>(object));
  } else {
    Side::allDefaults(out);
    return lock.unlock() ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  if (found == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "unexpected error");
    return DDS_RETCODE_ERROR;
  }
  if (Side::copy(out, found) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "qos");
    return DDS_RETCODE_ERROR;
  }
  return lock.unlock() ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
}

// The writer's form of DDS_EndpointProfile_copyQosI, with the publisher's default names.
DDS_ReturnCode_t DDS_Publisher_copy_writer_profile_qosI(const char *method, DDS_Publisher *publisher,
                                                        const char *library_name, const char *profile_name,
                                                        const char *topic_name, DDS_DataWriterQos *out);

// The reader's form of DDS_EndpointProfile_copyQosI, with the subscriber's default names.
DDS_ReturnCode_t DDS_Subscriber_copy_reader_profile_qosI(const char *method, DDS_Subscriber *subscriber,
                                                         const char *library_name, const char *profile_name,
                                                         const char *topic_name, DDS_DataReaderQos *out);

// The texts of a walk over an endpoint's matched peers: the begin and end calls' names, the owning
// sequence's count message and the element's name.
struct DDS_MatchedWalkTexts {
  const char *begin;
  const char *end;
  const char *countInconsistent;
  const char *element;
};

// The handles of an endpoint's matched peers into handles, through the presentation layer's walk:
// begin(count out) opens it (and locks the match table, so the count holds while the copy runs),
// next(handle out) gives each peer until it reports no more, end() closes it whatever happened
// after a successful begin. An owning sequence grows to the count; a loaned one keeps what fits
// and gives OUT_OF_RESOURCES ("sequence out of space"); an owning one that still runs out gives
// ERROR.
template <typename Begin, typename Next, typename End>
DDS_ReturnCode_t DDS_Endpoint_get_matched_handlesI(uint32_t submodule, const char *method,
                                                   DDS_InstanceHandleSeq *handles, const DDS_MatchedWalkTexts &texts,
                                                   Begin begin, Next next, End end) {
  const bool owned = DDS_InstanceHandleSeq_has_ownership(handles) != DDS_BOOLEAN_FALSE;
  DDS_Long maximum = DDS_InstanceHandleSeq_get_maximum(handles);
  int32_t count = 0;
  if (!begin(&count)) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, texts.begin);
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (owned && maximum < count) {
    if (!DDS_InstanceHandleSeq_set_maximum(handles, count)) {
      DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, "maximum");
      result = DDS_RETCODE_ERROR;
    }
    maximum = DDS_InstanceHandleSeq_get_maximum(handles);
  }
  if (result == DDS_RETCODE_OK && !DDS_InstanceHandleSeq_set_length(handles, 0)) {
    DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, "length");
    result = DDS_RETCODE_ERROR;
  }
  DDS_InstanceHandle_t handle{};
  handle.length = 16;
  handle.isValid = 0;
  DDS_Long length = 0;
  while (result == DDS_RETCODE_OK && next(&handle)) {
    if (length >= maximum) {
      if (owned) {
        DDSLog_error(submodule, method, &DDS_LOG_ANY_FAILURE_s, texts.countInconsistent);
        result = DDS_RETCODE_ERROR;
      } else {
        DDSLog_warning(submodule, method, &DDS_LOG_ANY_FAILURE_s, "sequence out of space");
        result = DDS_RETCODE_OUT_OF_RESOURCES;
      }
      break;
    }
    if (!DDS_InstanceHandleSeq_set_length(handles, length + 1)) {
      DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, "length");
      result = DDS_RETCODE_ERROR;
      break;
    }
    DDS_InstanceHandle_t *slot = DDS_InstanceHandleSeq_get_reference(handles, length);
    if (slot == nullptr) {
      DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, texts.element);
      result = DDS_RETCODE_ERROR;
      break;
    }
    *slot = handle;
    ++length;
  }
  if (!end()) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, texts.end);
    result = DDS_RETCODE_ERROR;
  }
  return result;
}
