// The participant's operations on what it contains: groups, topic descriptions, flow
// controllers, the endpoints of its implicit groups, the built-in subscriber and content filters.
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_entities.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_groups.h"
#include "api/domain/participant_implicit.h"
#include "api/domain/participant_topics.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_topic.h"
#include "korvane/object_content_filter.h"
#include "object_api/domain/flow_controller_impl.h"
#include "object_api/domain/group_routes.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/seq/object_sequences.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr DDS_Long kPublisherKind = 0;
constexpr DDS_Long kSubscriberKind = 1;
constexpr DDS_Long kBuiltinTopicMask = 0x3E;

// The application's object for a group that the function interface has just given back: a group
// it made for this call gets its wrapper (and is enabled where the factory says so); one it had
// already has its wrapper. Null for null.
template <typename Group, typename Object>
Object *groupObjectOf(Group *group, DDS_Boolean created, DDS_Boolean need_enable, Object *(*wrap)(Group *),
                      Object *(*existing)(Group *)) {
  if (group == nullptr) return nullptr;
  if (!created) return existing(group);
  Object *result = wrap(group);
  if (result != nullptr && need_enable) {
    DDS_Entity_enable(&group->_entity);
  }
  return result;
}

// What create made in the participant's implicit group (null when there is none); a missing group
// and a failed creation are logged under method, naming the group and what was to be made.
template <typename Group, typename Create>
auto madeInImplicitGroup(Group *group, const char *method, const char *group_name, const char *made, Create &&create)
    -> decltype(create(group)) {
  if (group == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, group_name);
    return nullptr;
  }
  auto *result = create(group);
  if (result == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, made);
  }
  return result;
}

// Profile and library as the profile forms resolve them; false (logged) when either stays null.
bool resolveProfile(DDSDomainParticipant_impl *self, const char *&library_name, const char *&profile_name,
                    const char *method) {
  if (profile_name == nullptr) {
    profile_name = self->get_default_profile();
    library_name = self->get_default_profile_library();
  }
  if (profile_name == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "profile");
    return false;
  }
  if (library_name == nullptr) {
    library_name = self->get_default_library();
  }
  if (library_name == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "library");
    return false;
  }
  return true;
}

// The groups of one kind as their wrappers, the function interface filling a twin loaned on a
// buffer of the class sequence's maximum (so it never grows or frees what the class sequence
// owns), under the participant's lock of that kind.
template <typename ClassSeq, typename CSeq, typename CGroup, typename Group, typename Fill, typename Wrap,
          typename GetMax, typename SetMax, typename Owns, typename SetLength, typename Ref, typename Loan,
          typename Unloan, typename Length>
DDS_ReturnCode_t listGroups(DDS_DomainParticipant *participant, DDS_Long kind, ClassSeq &groups, Fill fill,
                            Wrap wrap, GetMax getMaximum, SetMax setMaximum, Owns owns, SetLength setLength, Ref ref,
                            Loan loan, Unloan unloan, Length length, const char *method) {
  if (DDS_DomainParticipant_lock_all_groupsI(participant, kind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "lock");
    return DDS_RETCODE_ERROR;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const DDS_Long count = DDS_DomainParticipant_get_user_group_countI(participant, kind);
  if (owns(&groups) && count > getMaximum(&groups) && !setMaximum(&groups, count)) {
    DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "maximum");
    result = DDS_RETCODE_ERROR;
  }
  if (result == DDS_RETCODE_OK) {
    const DDS_Long maximum = getMaximum(&groups);
    CGroup **buffer = nullptr;
    if (maximum > 0) {
      buffer = new (std::nothrow) CGroup *[static_cast<std::size_t>(maximum)]();
    }
    CSeq twin;
    DDS_Long filled = 0;
    if (maximum > 0 && buffer == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "group list");
      result = DDS_RETCODE_OUT_OF_RESOURCES;
    } else if (!loan(&twin, buffer, 0, maximum)) {
      result = DDS_RETCODE_ERROR;
    } else {
      result = fill(participant, &twin);
      filled = length(&twin);
      unloan(&twin);
      if (result != DDS_RETCODE_OK && result != DDS_RETCODE_OUT_OF_RESOURCES) {
        result = DDS_RETCODE_ERROR;
      } else if (!setLength(&groups, filled)) {
        result = DDS_RETCODE_ERROR;
      } else {
        for (DDS_Long i = 0; i < filled; ++i) {
          *ref(&groups, i) = wrap(buffer[i]);
        }
      }
    }
    delete[] buffer;
  }
  if (DDS_DomainParticipant_unlock_all_groupsI(participant, kind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "unlock");
    return DDS_RETCODE_ERROR;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Publishers and subscribers

DDSPublisher *DDSDomainParticipant_impl::create_publisher(const DDS_PublisherQos &qos,
                                                          DDSPublisherListener *listener, DDS_StatusMask mask) {
  return DDSPublisher_impl_createI(get_c_participantI(), nullptr, qos, listener, mask);
}
DDSPublisher *DDSDomainParticipant_impl::create_publisher_disabled(DDS_Boolean *need_enable,
                                                                   const DDS_PublisherQos &qos,
                                                                   DDSPublisherListener *listener,
                                                                   DDS_StatusMask mask) {
  DDS_Boolean ignored = DDS_BOOLEAN_FALSE;
  return DDSPublisher_impl_createI(get_c_participantI(), need_enable != nullptr ? need_enable : &ignored, qos,
                                   listener, mask);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_publisher(DDSPublisher *publisher) {
  return DDSPublisher_impl_deleteI(get_c_participantI(), publisher);
}

namespace {
template <typename Create>
DDSPublisher *publisherFromProfile(DDSDomainParticipant_impl *self, const char *library_name,
                                   const char *profile_name, const char *method, Create create) {
  if (!resolveProfile(self, library_name, profile_name, method)) return nullptr;
  DDS_PublisherQos qos;
  if (DDS_DomainParticipantFactory_get_publisher_qos_from_profile(
          DDS_DomainParticipant_get_participant_factoryI(self->get_c_participantI()), &qos, library_name,
          profile_name) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "publisher qos from profile");
    return nullptr;
  }
  DDSPublisher *publisher = create(qos);
  if (publisher == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "publisher qos from profile");
  }
  return publisher;
}
template <typename Create>
DDSSubscriber *subscriberFromProfile(DDSDomainParticipant_impl *self, const char *library_name,
                                     const char *profile_name, const char *method, Create create) {
  if (!resolveProfile(self, library_name, profile_name, method)) return nullptr;
  DDS_SubscriberQos qos;
  if (DDS_DomainParticipantFactory_get_subscriber_qos_from_profile(
          DDS_DomainParticipant_get_participant_factoryI(self->get_c_participantI()), &qos, library_name,
          profile_name) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, "subscriber qos from a given profile");
    return nullptr;
  }
  DDSSubscriber *subscriber = create(qos);
  if (subscriber == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "subscriber qos from a given profile");
  }
  return subscriber;
}
template <typename Create>
DDSTopic *topicFromProfile(DDSDomainParticipant_impl *self, const char *topic_name, const char *library_name,
                           const char *profile_name, Create create) {
  static const char *const METHOD = "DDSDomainParticipant_impl::create_topic_with_profile";
  if (!resolveProfile(self, library_name, profile_name, METHOD)) return nullptr;
  DDS_TopicQos qos;
  if (DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(
          DDS_DomainParticipant_get_participant_factoryI(self->get_c_participantI()), &qos, library_name,
          profile_name, topic_name) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic qos from a given profile");
    return nullptr;
  }
  DDSTopic *topic = create(qos);
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "topic qos from a given profile");
  }
  return topic;
}
}  // namespace

DDSPublisher *DDSDomainParticipant_impl::create_publisher_with_profile(const char *library_name,
                                                                       const char *profile_name,
                                                                       DDSPublisherListener *listener,
                                                                       DDS_StatusMask mask) {
  return publisherFromProfile(this, library_name, profile_name, "DDSDomainParticipant_impl::create_publisher_with_profile",
                              [&](const DDS_PublisherQos &qos) { return create_publisher(qos, listener, mask); });
}
DDSPublisher *DDSDomainParticipant_impl::create_publisher_disabled_with_profile(DDS_Boolean *need_enable,
                                                                                const char *library_name,
                                                                                const char *profile_name,
                                                                                DDSPublisherListener *listener,
                                                                                DDS_StatusMask mask) {
  return publisherFromProfile(
      this, library_name, profile_name, "DDSDomainParticipant_impl::create_publisher_disabled_with_profile",
      [&](const DDS_PublisherQos &qos) { return create_publisher_disabled(need_enable, qos, listener, mask); });
}

DDSSubscriber *DDSDomainParticipant_impl::create_subscriber(const DDS_SubscriberQos &qos,
                                                            DDSSubscriberListener *listener, DDS_StatusMask mask) {
  return DDSSubscriber_impl_createI(get_c_participantI(), nullptr, qos, listener, mask);
}
DDSSubscriber *DDSDomainParticipant_impl::create_subscriber_disabled(DDS_Boolean *need_enable,
                                                                     const DDS_SubscriberQos &qos,
                                                                     DDSSubscriberListener *listener,
                                                                     DDS_StatusMask mask) {
  DDS_Boolean ignored = DDS_BOOLEAN_FALSE;
  return DDSSubscriber_impl_createI(get_c_participantI(), need_enable != nullptr ? need_enable : &ignored, qos,
                                    listener, mask);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_subscriber(DDSSubscriber *subscriber) {
  return DDSSubscriber_impl_deleteI(get_c_participantI(), subscriber);
}
DDSSubscriber *DDSDomainParticipant_impl::create_subscriber_with_profile(const char *library_name,
                                                                         const char *profile_name,
                                                                         DDSSubscriberListener *listener,
                                                                         DDS_StatusMask mask) {
  return subscriberFromProfile(
      this, library_name, profile_name, "DDSDomainParticipant_impl::create_subscriber_with_profile",
      [&](const DDS_SubscriberQos &qos) { return create_subscriber(qos, listener, mask); });
}
DDSSubscriber *DDSDomainParticipant_impl::create_subscriber_disabled_with_profile(DDS_Boolean *need_enable,
                                                                                  const char *library_name,
                                                                                  const char *profile_name,
                                                                                  DDSSubscriberListener *listener,
                                                                                  DDS_StatusMask mask) {
  return subscriberFromProfile(
      this, library_name, profile_name, "DDSDomainParticipant_impl::create_subscriber_disabled_with_profile",
      [&](const DDS_SubscriberQos &qos) { return create_subscriber_disabled(need_enable, qos, listener, mask); });
}

DDS_ReturnCode_t DDSDomainParticipant_impl::get_publishers(DDSPublisherSeq &publishers) {
  return listGroups<DDSPublisherSeq, DDS_PublisherSeq, DDS_Publisher, DDSPublisher>(
      get_c_participantI(), kPublisherKind, publishers, &DDS_DomainParticipant_get_publishers,
      &DDSPublisher_impl_interface_ofI, &DDSPublisherSeq_get_maximum, &DDSPublisherSeq_set_maximum,
      &DDSPublisherSeq_has_ownership, &DDSPublisherSeq_set_length, &DDSPublisherSeq_get_reference,
      &DDS_PublisherSeq_loan_contiguous, &DDS_PublisherSeq_unloan, &DDS_PublisherSeq_get_length,
      "DDSDomainParticipant_impl::get_publishers");
}
DDS_ReturnCode_t DDSDomainParticipant_impl::get_subscribers(DDSSubscriberSeq &subscribers) {
  return listGroups<DDSSubscriberSeq, DDS_SubscriberSeq, DDS_Subscriber, DDSSubscriber>(
      get_c_participantI(), kSubscriberKind, subscribers, &DDS_DomainParticipant_get_subscribers,
      &DDSSubscriber_impl_interface_ofI, &DDSSubscriberSeq_get_maximum, &DDSSubscriberSeq_set_maximum,
      &DDSSubscriberSeq_has_ownership, &DDSSubscriberSeq_set_length, &DDSSubscriberSeq_get_reference,
      &DDS_SubscriberSeq_loan_contiguous, &DDS_SubscriberSeq_unloan, &DDS_SubscriberSeq_get_length,
      "DDSDomainParticipant_impl::get_subscribers");
}

// ---------------------------------------------------------------------------------------------
// Topic descriptions

namespace {
DDSTopic_impl *topicImplOf(DDSTopic *topic) {
  return topic != nullptr ? DDSTopic_impl::get_wrapperI(topic->get_c_topicI()) : nullptr;
}
}  // namespace

DDSTopic *DDSDomainParticipant_impl::create_topic(const char *topic_name, const char *type_name,
                                                  const DDS_TopicQos &qos, DDSTopicListener *listener,
                                                  DDS_StatusMask mask) {
  return DDSTopic_impl::as_application_topicI(
      DDSTopic_impl::createI(get_c_participantI(), topic_name, type_name, qos, listener, mask));
}
DDSTopic *DDSDomainParticipant_impl::create_topic_disabled(DDS_Boolean *need_enable, const char *topic_name,
                                                           const char *type_name, const DDS_TopicQos &qos,
                                                           DDSTopicListener *listener, DDS_StatusMask mask) {
  return DDSTopic_impl::as_application_topicI(DDSTopic_impl::create_disabledI(
      get_c_participantI(), need_enable, topic_name, type_name, qos, listener, mask));
}
DDSTopic *DDSDomainParticipant_impl::create_topic_with_profile(const char *topic_name, const char *type_name,
                                                               const char *library_name, const char *profile_name,
                                                               DDSTopicListener *listener, DDS_StatusMask mask) {
  return topicFromProfile(this, topic_name, library_name, profile_name, [&](const DDS_TopicQos &qos) {
    return create_topic(topic_name, type_name, qos, listener, mask);
  });
}
DDSTopic *DDSDomainParticipant_impl::create_topic_disabled_with_profile(DDS_Boolean *need_enable,
                                                                        const char *topic_name,
                                                                        const char *type_name,
                                                                        const char *library_name,
                                                                        const char *profile_name,
                                                                        DDSTopicListener *listener,
                                                                        DDS_StatusMask mask) {
  return topicFromProfile(this, topic_name, library_name, profile_name, [&](const DDS_TopicQos &qos) {
    return create_topic_disabled(need_enable, topic_name, type_name, qos, listener, mask);
  });
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_topic(DDSTopic *topic) {
  DDSTopic_impl *impl = topicImplOf(topic);
  if (impl == nullptr) {
    return DDS_RETCODE_OK;
  }
  return DDSTopic_impl::deleteI(get_c_participantI(), impl);
}

namespace {
DDSContentFilteredTopic *filteredInterfaceOf(DDSContentFilteredTopic_impl *impl) {
  return impl != nullptr ? static_cast<DDSContentFilteredTopic *>(impl) : nullptr;
}
}  // namespace

DDSContentFilteredTopic *DDSDomainParticipant_impl::create_contentfilteredtopic(
    const char *name, DDSTopic *related_topic, const char *filter_expression,
    const DDS_StringSeq &expression_parameters) {
  if (related_topic == nullptr) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::create_contentfilteredtopic", &DDS_LOG_BAD_PARAMETER_s,
                 "related_topic");
    return nullptr;
  }
  return filteredInterfaceOf(DDSContentFilteredTopic_impl::createI(
      get_c_participantI(), name, topicImplOf(related_topic), filter_expression, expression_parameters));
}
DDSContentFilteredTopic *DDSDomainParticipant_impl::create_contentfilteredtopic_with_filter(
    const char *name, DDSTopic *related_topic, const char *filter_expression,
    const DDS_StringSeq &expression_parameters, const char *filter_name) {
  if (related_topic == nullptr) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::create_contentfilteredtopic_with_filter",
                 &DDS_LOG_BAD_PARAMETER_s, "related_topic");
    return nullptr;
  }
  return filteredInterfaceOf(DDSContentFilteredTopic_impl::create_with_filterI(
      get_c_participantI(), name, topicImplOf(related_topic), filter_expression, expression_parameters,
      filter_name));
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_contentfilteredtopic(
    DDSContentFilteredTopic *a_contentfilteredtopic) {
  auto *impl = a_contentfilteredtopic != nullptr
                   ? static_cast<DDSContentFilteredTopic_impl *>(a_contentfilteredtopic->get_implI())
                   : nullptr;
  if (impl == nullptr) {
    return DDS_RETCODE_OK;
  }
  return DDSContentFilteredTopic_impl::deleteI(get_c_participantI(), impl);
}
DDSMultiTopic *DDSDomainParticipant_impl::create_multitopic(const char *name, const char *type_name,
                                                            const char *subscription_expression,
                                                            const DDS_StringSeq &expression_parameters) {
  DDSMultiTopic_impl *impl = DDSMultiTopic_impl::createI(get_c_participantI(), name, type_name,
                                                         subscription_expression, expression_parameters);
  return impl != nullptr ? static_cast<DDSMultiTopic *>(impl) : nullptr;
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_multitopic(DDSMultiTopic *a_multitopic) {
  auto *impl = a_multitopic != nullptr ? static_cast<DDSMultiTopic_impl *>(a_multitopic->get_implI()) : nullptr;
  if (impl == nullptr) {
    return DDS_RETCODE_OK;
  }
  return DDSMultiTopic_impl::deleteI(get_c_participantI(), impl);
}

DDSTopic *DDSDomainParticipant_impl::find_topic(const char *topic_name, const DDS_Duration_t &timeout) {
  DDS_Topic *found = DDS_DomainParticipant_find_topic(get_c_participantI(), topic_name, &timeout);
  DDSTopic_impl *wrapper = DDSTopic_impl::get_wrapperI(found);
  if (found != nullptr && wrapper == nullptr) {
    // A topic the function interface made by itself is no topic of this interface: the find it
    // counted is given back, as the application cannot.
    DDS_DomainParticipant_delete_topic(get_c_participantI(), found);
  }
  return DDSTopic_impl::as_application_topicI(wrapper);
}

DDSTopicDescription *DDSDomainParticipant_impl::lookup_topicdescription(const char *topic_name) {
  return lookup_topicdescriptionI(topic_name, false);
}

DDSTopicDescription *DDSDomainParticipant_impl::lookup_topicdescriptionI(const char *topic_name, bool force) {
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_TopicDescription *description = DDS_DomainParticipant_lookup_topicdescriptionI(
      get_c_participantI(), &created, &needEnable, DDS_BOOLEAN_TRUE, topic_name);
  if (description == nullptr) {
    return nullptr;
  }
  if (created || force) {
    DDSTopic_impl *wrapper = DDSTopic_impl::wrapI(DDS_Topic_narrow(description));
    if (wrapper == nullptr) {
      return nullptr;
    }
    if (needEnable) {
      wrapper->enable();
    }
    return DDSTopicDescription_impl::as_application_descriptionI(wrapper);
  }
  return DDSTopicDescription_impl::as_application_descriptionI(
      DDSTopicDescription_impl::from_c_descriptionI(description));
}

DDSTopic *DDSDomainParticipant_impl::check_and_create_topic_if_no_existI(const char *topic_name,
                                                                         const char *type_name) {
  DDS_Boolean isNewlyCreated = DDS_BOOLEAN_FALSE;
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_Topic *topic = DDS_DomainParticipant_check_and_create_topic_if_no_existI(
      get_c_participantI(), &isNewlyCreated, &needEnable, topic_name, type_name);
  if (topic == nullptr) {
    return nullptr;
  }
  DDSTopic_impl *wrapper = nullptr;
  if (isNewlyCreated) {
    wrapper = DDSTopic_impl::wrapI(topic);
    if (wrapper != nullptr && needEnable) {
      wrapper->enable();
    }
  } else {
    wrapper = DDSTopic_impl::get_wrapperI(topic);
  }
  return DDSTopic_impl::as_application_topicI(wrapper);
}

// ---------------------------------------------------------------------------------------------
// Flow controllers

DDSFlowController *DDSDomainParticipant_impl::create_flowcontroller(const char *name,
                                                                    const DDS_FlowControllerProperty_t &property) {
  return DDSFlowController_impl::createI(get_c_participantI(), name, DDS_BOOLEAN_FALSE, property);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_flowcontroller(DDSFlowController *flowcontroller) {
  DDSFlowController_impl *impl = flowcontroller != nullptr ? flowcontroller->get_implI() : nullptr;
  if (impl == nullptr) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::delete_flowcontroller", &DDS_LOG_BAD_PARAMETER_s,
                 "flowcontroller");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDSFlowController_impl::deleteI(get_c_participantI(), impl);
}
DDSFlowController *DDSDomainParticipant_impl::lookup_flowcontroller(const char *name) {
  DDS_FlowController *controller = DDS_DomainParticipant_lookup_flowcontroller(get_c_participantI(), name);
  if (controller == nullptr) {
    return nullptr;
  }
  DDSFlowController_impl *wrapper = DDSFlowController_impl::get_wrapperI(controller);
  if (wrapper == nullptr) {
    wrapper = DDSFlowController_impl::wrapI(controller);
  }
  return wrapper;
}

// ---------------------------------------------------------------------------------------------
// Built-in and implicit groups and their endpoints

DDSSubscriber *DDSDomainParticipant_impl::get_builtin_subscriber() {
  return get_builtin_subscriberI(kBuiltinTopicMask);
}

DDSSubscriber *DDSDomainParticipant_impl::get_builtin_subscriberI(DDS_StatusMask mask) {
  // The lock is given back only when it was taken; refused, there is no subscriber.
  if (DDS_Entity_lock(&get_c_participantI()->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::get_builtin_subscriberI", &DDS_LOG_ANY_s,
                 "ERROR: failed to lock entity");
    return nullptr;
  }
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_Subscriber *subscriber = DDS_DomainParticipant_get_builtin_subscriberI(
      get_c_participantI(), &created, &needEnable, DDS_BOOLEAN_TRUE, static_cast<DDS_Long>(mask));
  DDSSubscriber *result =
      groupObjectOf(subscriber, created, needEnable, &DDSSubscriber_impl_wrapI, &DDSSubscriber_impl_interface_ofI);
  DDS_Entity_unlock(&get_c_participantI()->_entity);
  return result;
}

DDSPublisher *DDSDomainParticipant_impl::get_implicit_publisher() {
  // Under the participant's lock, so that threads asking at once agree on one wrapper.
  if (lock() != DDS_RETCODE_OK) {
    return nullptr;
  }
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_Publisher *publisher =
      DDS_DomainParticipant_get_implicit_publisherI(get_c_participantI(), &created, &needEnable, DDS_BOOLEAN_TRUE);
  DDSPublisher *result =
      groupObjectOf(publisher, created, needEnable, &DDSPublisher_impl_wrapI, &DDSPublisher_impl_interface_ofI);
  unlock();
  return result;
}

DDSSubscriber *DDSDomainParticipant_impl::get_implicit_subscriber() {
  if (lock() != DDS_RETCODE_OK) {
    return nullptr;
  }
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDS_Subscriber *subscriber = DDS_DomainParticipant_get_implicit_subscriberI(get_c_participantI(), &created,
                                                                              &needEnable, DDS_BOOLEAN_TRUE);
  DDSSubscriber *result =
      groupObjectOf(subscriber, created, needEnable, &DDSSubscriber_impl_wrapI, &DDSSubscriber_impl_interface_ofI);
  unlock();
  return result;
}

DDSDataWriter *DDSDomainParticipant_impl::create_datawriter(DDSTopic *topic, const DDS_DataWriterQos &qos,
                                                            DDSDataWriterListener *listener, DDS_StatusMask mask) {
  return madeInImplicitGroup(get_implicit_publisher(), "DDSDomainParticipant_impl::create_datawriter",
                             "implicit publisher", "datawriter", [&](DDSPublisher *publisher) {
                               return DDSPublisher_impl_create_datawriterI(publisher, topic, qos, listener, mask);
                             });
}
DDSDataWriter *DDSDomainParticipant_impl::create_datawriter_with_profile(DDSTopic *topic, const char *library_name,
                                                                         const char *profile_name,
                                                                         DDSDataWriterListener *listener,
                                                                         DDS_StatusMask mask) {
  return madeInImplicitGroup(get_implicit_publisher(), "DDSDomainParticipant_impl::create_datawriter_with_profile",
                             "implicit publisher", "datawriter", [&](DDSPublisher *publisher) {
                               return DDSPublisher_impl_create_datawriter_with_profileI(
                                   publisher, topic, library_name, profile_name, listener, mask);
                             });
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_datawriter(DDSDataWriter *a_datawriter) {
  DDSPublisher *publisher = get_implicit_publisher();
  if (publisher == nullptr) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::delete_datawriter", &DDS_LOG_GET_FAILURE_s, "implicit publisher");
    return DDS_RETCODE_ERROR;
  }
  return DDSPublisher_impl_delete_datawriterI(publisher, a_datawriter);
}
DDSDataReader *DDSDomainParticipant_impl::create_datareader(DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                                            DDSDataReaderListener *listener, DDS_StatusMask mask) {
  return madeInImplicitGroup(get_implicit_subscriber(), "DDSDomainParticipant_impl::create_datareader",
                             "implicit subscriber", "datareader", [&](DDSSubscriber *subscriber) {
                               return DDSSubscriber_impl_create_datareaderI(subscriber, topic, qos, listener, mask);
                             });
}
DDSDataReader *DDSDomainParticipant_impl::create_datareader_with_profile(DDSTopicDescription *topic,
                                                                         const char *library_name,
                                                                         const char *profile_name,
                                                                         DDSDataReaderListener *listener,
                                                                         DDS_StatusMask mask) {
  return madeInImplicitGroup(get_implicit_subscriber(), "DDSDomainParticipant_impl::create_datareader_with_profile",
                             "implicit subscriber", "datareader", [&](DDSSubscriber *subscriber) {
                               return DDSSubscriber_impl_create_datareader_with_profileI(
                                   subscriber, topic, library_name, profile_name, listener, mask);
                             });
}
DDS_ReturnCode_t DDSDomainParticipant_impl::delete_datareader(DDSDataReader *a_datareader) {
  DDSSubscriber *subscriber = get_implicit_subscriber();
  if (subscriber == nullptr) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::delete_datareader", &DDS_LOG_GET_FAILURE_s,
                 "implicit subscriber");
    return DDS_RETCODE_ERROR;
  }
  return DDSSubscriber_impl_delete_datareaderI(subscriber, a_datareader);
}

DDSPublisher *DDSDomainParticipant_impl::lookup_publisher_by_name(const char *publisher_name) {
  return DDSPublisher_impl_interface_ofI(
      DDS_DomainParticipant_lookup_publisher_by_name(get_c_participantI(), publisher_name));
}
DDSSubscriber *DDSDomainParticipant_impl::lookup_subscriber_by_name(const char *subscriber_name) {
  DDS_Subscriber *subscriber = DDS_DomainParticipant_lookup_subscriber_by_name(get_c_participantI(), subscriber_name);
  return subscriber != nullptr ? DDSSubscriber_impl_interface_ofI(subscriber) : nullptr;
}
DDSDataWriter *DDSDomainParticipant_impl::lookup_datawriter_by_name(const char *datawriter_full_name) {
  DDS_DataWriter *writer = DDS_DomainParticipant_lookup_datawriter_by_name(get_c_participantI(), datawriter_full_name);
  return writer != nullptr ? DDSDataWriter_impl_typed_writer_ofI(writer) : nullptr;
}
DDSDataReader *DDSDomainParticipant_impl::lookup_datareader_by_name(const char *datareader_full_name) {
  DDS_DataReader *reader = DDS_DomainParticipant_lookup_datareader_by_name(get_c_participantI(), datareader_full_name);
  return reader != nullptr ? DDSDataReader_impl_typed_reader_ofI(reader) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Content filters

DDS_ReturnCode_t DDSDomainParticipant_impl::register_contentfilter(const char *filter_name,
                                                                   DDSContentFilter *contentFilter) {
  return register_contentfilterI(filter_name, contentFilter, nullptr, nullptr, DDS_BOOLEAN_FALSE);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::register_contentfilterI(
    const char *filter_name, DDSContentFilter *contentFilter, DDS_ContentFilterEvaluateOnSerializedFunction callback,
    DDS_ContentFilterKeyOnlyQueryFunction data, DDS_Boolean flag) {
  if (contentFilter == nullptr) {
    DDSLog_error(SUB, "DDSDomainParticipant_impl::register_contentfilterI", &DDS_LOG_BAD_PARAMETER_s,
                 "contentFilter");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_ContentFilter record{};
  contentFilter->fill_content_filterI(record);
  return DDS_DomainParticipant_register_contentfilterI(get_c_participantI(), filter_name, &record, callback, nullptr,
                                                       data, flag);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::register_c_contentfilterI(
    const char *filter_name, const DDS_ContentFilter *contentFilter,
    DDS_ContentFilterEvaluateOnSerializedFunction callback, DDS_ContentFilterKeyOnlyQueryFunction data) {
  return DDS_DomainParticipant_register_contentfilterI(get_c_participantI(), filter_name, contentFilter, callback,
                                                       nullptr, data, DDS_BOOLEAN_TRUE);
}
void *DDSDomainParticipant_impl::lookup_contentfilter(const char *filter_name) {
  return DDS_DomainParticipant_lookup_contentfilter(get_c_participantI(), filter_name);
}
DDS_ReturnCode_t DDSDomainParticipant_impl::unregister_contentfilter(const char *filter_name) {
  return DDS_DomainParticipant_unregister_contentfilter(get_c_participantI(), filter_name);
}
