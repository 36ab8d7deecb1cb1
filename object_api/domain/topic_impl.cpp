#include "object_api/domain/topic_impl.h"

#include <new>

#include "api/base/api_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_topics.h"
#include "api/filter/content_filtered_topic.h"
#include "api/pubsub/multi_topic.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_topic_listener.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/wrapper_area.h"

namespace {

using TopicArea = WrapperArea<DDSTopic_impl>;
using FilteredArea = WrapperArea<DDSContentFilteredTopic_impl>;

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;

// The forwarder of the topic listener record: the listener data is the application's
// DDSTopicListener; a topic without a wrapper reaches no callback.
void onInconsistentTopic(void *listener_data, DDS_Topic *topic, const DDS_InconsistentTopicStatus *status) {
  DDSTopic *t = DDSTopic_impl::as_application_topicI(DDSTopic_impl::get_wrapperI(topic));
  auto *listener = static_cast<DDSTopicListener *>(listener_data);
  if (t == nullptr || listener == nullptr || status == nullptr) return;
  try {
    listener->on_inconsistent_topic(t, *status);
  } catch (...) {
    DDSLog_error(SUB, "DDSTopicListener::on_inconsistent_topic", &DDS_LOG_ANY_s, "exception thrown by a listener");
  }
}

DDS_TopicListener listenerRecord(DDSTopicListener *listener) {
  DDS_TopicListener record{};
  if (listener != nullptr) {
    record.listener_data = listener;
    record.on_inconsistent_topic = &onInconsistentTopic;
  }
  return record;
}

}  // namespace

DDSTopic *DDSTopic_impl_interface_ofI(DDS_Topic *topic) {
  return DDSTopic_impl::as_application_topicI(DDSTopic_impl::get_wrapperI(topic));
}

// ---------------------------------------------------------------------------------------------
// Descriptions

DDSTopicDescription_impl::DDSTopicDescription_impl(DDS_TopicDescription *cTopicDescription)
    : description_(cTopicDescription) {
  static const char *const METHOD = "DDSTopicDescription_impl::DDSTopicDescription_impl";
  DDSLog_precondition(SUB, METHOD, cTopicDescription == (0), {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                 "object-interface topic description wrapping a null function-interface topic description");
  });
}

const char *DDSTopicDescription_impl::get_type_name() { return DDS_TopicDescription_get_type_name(description_); }
const char *DDSTopicDescription_impl::get_name() { return DDS_TopicDescription_get_name(description_); }
DDSDomainParticipant *DDSTopicDescription_impl::get_participant() {
  DDS_DomainParticipant *participant = DDS_TopicDescription_get_participant(description_);
  return participant != nullptr ? DDSDomainParticipant_impl_interface_ofI(participant) : nullptr;
}

DDSTopicDescription_impl *DDSTopicDescription_impl::from_c_descriptionI(DDS_TopicDescription *description) {
  if (description == nullptr) {
    return nullptr;
  }
  if (DDS_Topic *topic = DDS_Topic_narrow(description)) {
    DDSTopic_impl *wrapper = DDSTopic_impl::get_wrapperI(topic);
    return wrapper != nullptr ? static_cast<DDSTopicDescription_impl *>(wrapper) : nullptr;
  }
  if (DDS_ContentFilteredTopic *filtered = DDS_ContentFilteredTopic_narrow(description)) {
    DDSContentFilteredTopic_impl *wrapper = DDSContentFilteredTopic_impl::get_wrapperI(filtered);
    return wrapper != nullptr ? static_cast<DDSTopicDescription_impl *>(wrapper) : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Topics

void *DDSTopic_impl::operator new(std::size_t, DDS_Topic *topic) noexcept {
  return topic != nullptr ? DDS_Entity_get_user_objectI(DDS_Topic_as_entity(topic)) : nullptr;
}

DDSTopic_impl::DDSTopic_impl(DDS_Topic *topic)
    : DDSTopicDescription_impl(topic != nullptr ? DDS_Topic_as_topicdescription(topic) : nullptr),
      DDSDomainEntity_impl(topic != nullptr ? DDS_Topic_as_entity(topic) : nullptr),
      topic_(topic) {}

std::size_t DDSTopic_impl::get_user_object_sizeI() { return TopicArea::size; }

DDSTopic_impl *DDSTopic_impl::get_wrapperI(DDS_Topic *topic) {
  return topic != nullptr ? TopicArea::built(DDS_Entity_get_user_objectI(DDS_Topic_as_entity(topic))) : nullptr;
}

DDSTopic_impl *DDSTopic_impl::wrapI(DDS_Topic *topic) {
  if (topic == nullptr) {
    return nullptr;
  }
  DDSTopic_impl *wrapper = new (topic) DDSTopic_impl(topic);
  TopicArea::mark(wrapper);
  return wrapper;
}

DDSTopic_impl *DDSTopic_impl::create_disabledI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                               const char *topic_name, const char *type_name,
                                               const DDS_TopicQos &qos, DDSTopicListener *listener,
                                               DDS_StatusMask mask) {
  const DDS_TopicListener record = listenerRecord(listener);
  DDS_Topic *topic = DDS_DomainParticipant_create_topic_disabledI(participant, need_enable, topic_name, type_name,
                                                                  &qos, listener != nullptr ? &record : nullptr, mask);
  if (topic == nullptr) {
    DDSLog_warning(SUB, "DDSTopic_impl::createI", &QEX_LOG_CREATION_FAILURE_s, "topic");
    return nullptr;
  }
  DDSTopic_impl *wrapper = wrapI(topic);
  if (wrapper == nullptr) {
    // No area for the wrapper: the topic would be unreachable, so it goes again.
    DDSLog_error(SUB, "DDSTopic_impl::createI", &DDS_LOG_GET_FAILURE_s, "topic user object");
    DDS_DomainParticipant_delete_topic(participant, topic);
  }
  return wrapper;
}

DDSTopic_impl *DDSTopic_impl::createI(DDS_DomainParticipant *participant, const char *topic_name,
                                      const char *type_name, const DDS_TopicQos &qos, DDSTopicListener *listener,
                                      DDS_StatusMask mask) {
  static const char *const METHOD = "DDSTopic_impl::createI";
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDSTopic_impl *topic = create_disabledI(participant, &needEnable, topic_name, type_name, qos, listener, mask);
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "topic");
    return nullptr;
  }
  if (needEnable && topic->enable() != DDS_RETCODE_OK) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: Failed to auto-enable entity");
    deleteI(participant, topic);
    return nullptr;
  }
  return topic;
}

DDS_ReturnCode_t DDSTopic_impl::deleteI(DDS_DomainParticipant *participant, DDSTopic_impl *topic) {
  return DDS_DomainParticipant_delete_topic(participant, topic != nullptr ? topic->get_c_topicI() : nullptr);
}

void DDSTopic_impl::finalizeI(void *, void *user_object, REDAWorker *) {
  if (TopicArea::built(user_object) != nullptr) TopicArea::clear(user_object);
}

DDS_ReturnCode_t DDSTopic_impl::get_inconsistent_topic_status(DDS_InconsistentTopicStatus &status) {
  return DDS_Topic_get_inconsistent_topic_status(topic_, &status);
}
DDS_ReturnCode_t DDSTopic_impl::set_qos(const DDS_TopicQos &qos) { return DDS_Topic_set_qos(topic_, &qos); }
DDS_ReturnCode_t DDSTopic_impl::set_qos_with_profile(const char *library_name, const char *profile_name) {
  return DDS_Topic_set_qos_with_profile(topic_, library_name, profile_name);
}
DDS_ReturnCode_t DDSTopic_impl::get_qos(DDS_TopicQos &qos) { return DDS_Topic_get_qos(topic_, &qos); }

DDS_ReturnCode_t DDSTopic_impl::set_listener(DDSTopicListener *listener, DDS_StatusMask mask) {
  const DDS_TopicListener record = listenerRecord(listener);
  return DDS_Topic_set_listener(topic_, listener != nullptr ? &record : nullptr, mask);
}

DDSTopicListener *DDSTopic_impl::get_listener() {
  DDS_TopicListener record{};
  if (DDS_Topic_get_listenerX(topic_, &record) != DDS_RETCODE_OK ||
      record.on_inconsistent_topic != &onInconsistentTopic) {
    return nullptr;
  }
  return static_cast<DDSTopicListener *>(record.listener_data);
}

DDSTopic *DDSTopic::narrow(DDSTopicDescription *topic_description) {
  DDSLog_checkParameter(SUB, "DDSTopic::narrow", topic_description == nullptr, "topic_description", return nullptr);
  DDSTopicDescription_impl *impl = topic_description->get_implI();
  if (impl == nullptr) return nullptr;
  DDS_Topic *topic = DDS_Topic_narrow(impl->get_c_topic_descriptionI());
  return topic != nullptr ? DDSTopic_impl::as_application_topicI(DDSTopic_impl::get_wrapperI(topic)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Content-filtered topics

void *DDSContentFilteredTopic_impl::operator new(std::size_t, DDS_ContentFilteredTopic *topic) noexcept {
  return topic != nullptr ? DDS_ContentFilteredTopic_get_user_objectI(topic) : nullptr;
}

DDSContentFilteredTopic_impl::DDSContentFilteredTopic_impl(DDS_ContentFilteredTopic *topic)
    : DDSTopicDescription_impl(topic != nullptr ? DDS_ContentFilteredTopic_as_topicdescription(topic) : nullptr),
      topic_(topic) {}

std::size_t DDSContentFilteredTopic_impl::get_user_object_sizeI() { return FilteredArea::size; }

DDSContentFilteredTopic_impl *DDSContentFilteredTopic_impl::get_wrapperI(DDS_ContentFilteredTopic *topic) {
  return topic != nullptr ? FilteredArea::built(DDS_ContentFilteredTopic_get_user_objectI(topic)) : nullptr;
}

namespace {
DDSContentFilteredTopic_impl *wrapFiltered(DDS_DomainParticipant *participant, DDS_ContentFilteredTopic *topic) {
  if (topic == nullptr) {
    return nullptr;
  }
  DDSContentFilteredTopic_impl *wrapper = new (topic) DDSContentFilteredTopic_impl(topic);
  if (wrapper == nullptr) {
    // No area for the wrapper: the topic would be unreachable, so it goes again.
    DDSLog_error(SUB, "DDSContentFilteredTopic_impl::createI", &DDS_LOG_GET_FAILURE_s, "topic user object");
    DDS_DomainParticipant_delete_contentfilteredtopic(participant, topic);
  }
  FilteredArea::mark(wrapper);
  return wrapper;
}
}  // namespace

DDSContentFilteredTopic_impl *DDSContentFilteredTopic_impl::createI(DDS_DomainParticipant *participant,
                                                                    const char *name, DDSTopic_impl *related_topic,
                                                                    const char *filter_expression,
                                                                    const DDS_StringSeq &expression_parameters) {
  DDS_Topic *related = related_topic != nullptr ? related_topic->get_c_topicI() : nullptr;
  return wrapFiltered(participant, DDS_DomainParticipant_create_contentfilteredtopic(
                                       participant, name, related, filter_expression, &expression_parameters));
}

DDSContentFilteredTopic_impl *DDSContentFilteredTopic_impl::create_with_filterI(
    DDS_DomainParticipant *participant, const char *name, DDSTopic_impl *related_topic, const char *filter_expression,
    const DDS_StringSeq &expression_parameters, const char *filter_name) {
  DDS_Topic *related = related_topic != nullptr ? related_topic->get_c_topicI() : nullptr;
  return wrapFiltered(participant,
                      DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
                          participant, name, related, filter_expression, &expression_parameters, filter_name));
}

DDS_ReturnCode_t DDSContentFilteredTopic_impl::deleteI(DDS_DomainParticipant *participant,
                                                        DDSContentFilteredTopic_impl *topic) {
  return DDS_DomainParticipant_delete_contentfilteredtopic(participant,
                                                           topic != nullptr ? topic->get_c_content_filtered_topic()
                                                                            : nullptr);
}

void DDSContentFilteredTopic_impl::finalizeI(void *, void *user_object, REDAWorker *) {
  if (FilteredArea::built(user_object) != nullptr) FilteredArea::clear(user_object);
}

const char *DDSContentFilteredTopic_impl::get_filter_expression() {
  return DDS_ContentFilteredTopic_get_filter_expression(topic_);
}
DDS_ReturnCode_t DDSContentFilteredTopic_impl::get_expression_parameters(DDS_StringSeq &parameters) {
  return DDS_ContentFilteredTopic_get_expression_parameters(topic_, &parameters);
}
DDS_ReturnCode_t DDSContentFilteredTopic_impl::set_expression_parameters(const DDS_StringSeq &parameters) {
  return DDS_ContentFilteredTopic_set_expression_parameters(topic_, &parameters);
}
DDS_ReturnCode_t DDSContentFilteredTopic_impl::set_expression(const char *expression, const DDS_StringSeq &parameters) {
  return DDS_ContentFilteredTopic_set_expression(topic_, expression, &parameters);
}
DDS_ReturnCode_t DDSContentFilteredTopic_impl::append_to_expression_parameter(DDS_Long index, const char *value) {
  return DDS_ContentFilteredTopic_append_to_expression_parameter(topic_, index, value);
}
DDS_ReturnCode_t DDSContentFilteredTopic_impl::remove_from_expression_parameter(DDS_Long index, const char *value) {
  return DDS_ContentFilteredTopic_remove_from_expression_parameter(topic_, index, value);
}
DDSTopic *DDSContentFilteredTopic_impl::get_related_topic() {
  return DDSTopic_impl::as_application_topicI(
      DDSTopic_impl::get_wrapperI(DDS_ContentFilteredTopic_get_related_topic(topic_)));
}

DDSContentFilteredTopic *DDSContentFilteredTopic::narrow(DDSTopicDescription *topic_description) {
  DDSLog_checkParameter(SUB, "DDSContentFilteredTopic::narrow", topic_description == nullptr, "topic_description",
                        return nullptr);
  DDSTopicDescription_impl *impl = topic_description->get_implI();
  if (impl == nullptr) return nullptr;
  DDSContentFilteredTopic_impl *wrapper =
      DDSContentFilteredTopic_impl::get_wrapperI(DDS_ContentFilteredTopic_narrow(impl->get_c_topic_descriptionI()));
  return wrapper != nullptr ? static_cast<DDSContentFilteredTopic *>(wrapper) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Multitopics

DDSMultiTopic_impl::DDSMultiTopic_impl(DDS_MultiTopic *multitopic)
    : DDSTopicDescription_impl(multitopic != nullptr ? &multitopic->_topicDescription : nullptr),
      multitopic_(multitopic) {}

DDSMultiTopic_impl *DDSMultiTopic_impl::createI(DDS_DomainParticipant *participant, const char *name,
                                                const char *type_name, const char *subscription_expression,
                                                const DDS_StringSeq &expression_parameters) {
  DDS_MultiTopic *multitopic = DDS_DomainParticipant_create_multitopic(participant, name, type_name,
                                                                       subscription_expression, &expression_parameters);
  if (multitopic == nullptr) {
    return nullptr;
  }
  auto *wrapper = new (std::nothrow) DDSMultiTopic_impl(multitopic);
  if (wrapper == nullptr) {
    DDS_DomainParticipant_delete_multitopic(participant, multitopic);
  }
  return wrapper;
}

DDS_ReturnCode_t DDSMultiTopic_impl::deleteI(DDS_DomainParticipant *participant, DDSMultiTopic_impl *multitopic) {
  if (multitopic == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const DDS_ReturnCode_t result = DDS_DomainParticipant_delete_multitopic(participant, multitopic->multitopic_);
  delete multitopic;
  return result;
}

const char *DDSMultiTopic_impl::get_subscription_expression() {
  return DDS_MultiTopic_get_subscription_expression(multitopic_);
}
DDS_ReturnCode_t DDSMultiTopic_impl::get_expression_parameters(DDS_StringSeq &parameters) {
  return DDS_MultiTopic_get_expression_parameters(multitopic_, &parameters);
}
DDS_ReturnCode_t DDSMultiTopic_impl::set_expression_parameters(const DDS_StringSeq &parameters) {
  return DDS_MultiTopic_set_expression_parameters(multitopic_, &parameters);
}

DDSMultiTopic *DDSMultiTopic::narrow(DDSTopicDescription *topic_description) {
  DDSLog_checkParameter(SUB, "DDSMultiTopic::narrow", topic_description == nullptr, "topic_description",
                        return nullptr);
  return nullptr;
}
