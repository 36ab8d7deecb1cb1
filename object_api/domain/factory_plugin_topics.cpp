// The plug-in entries through which a configured participant gets its topics and content-filtered
// topics: each goes through the participant's wrapper, so the new description has its wrapper as
// one an application made.
#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/domain/topic_impl.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

}  // namespace

DDSDomainParticipant *DDSFactoryPluginSupport_participant_ofI(DDS_DomainParticipant *participant, const char *method) {
  DDSDomainParticipant_impl *impl = DDSDomainParticipant_impl::get_participant_implI(participant);
  if (impl == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DomainParticipant_Impl");
    return nullptr;
  }
  DDSDomainParticipant *wrapper = DDSDomainParticipant_impl::as_application_participantI(impl);
  if (wrapper == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "DomainParticipant");
  }
  return wrapper;
}

DDS_Topic *DDSFactoryPluginSupport::createTopic(DDS_DomainParticipant *participant, const char *topic_name,
                                                const char *type_name, const DDS_TopicQos *qos,
                                                const DDS_TopicListener *, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createTopic";
  DDSDomainParticipant *wrapper = DDSFactoryPluginSupport_participant_ofI(participant, METHOD);
  if (wrapper == nullptr) {
    return nullptr;
  }
  // Entities made for a configuration start without listeners.
  DDSTopic *topic = qos != nullptr ? wrapper->create_topic(topic_name, type_name, *qos, nullptr, mask) : nullptr;
  if (topic == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "Topic");
    return nullptr;
  }
  return topic->get_c_topicI();
}

DDS_TopicDescription *DDSFactoryPluginSupport::createContentFilteredTopic(DDS_DomainParticipant *participant,
                                                                          const char *name, DDS_Topic *related_topic,
                                                                          const char *filter_expression,
                                                                          const DDS_StringSeq *expression_parameters,
                                                                          const char *filter_name) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createContentFilteredTopic";
  DDSDomainParticipant *wrapper = DDSFactoryPluginSupport_participant_ofI(participant, METHOD);
  if (wrapper == nullptr) {
    return nullptr;
  }
  DDSTopic_impl *relatedImpl = DDSTopic_impl::get_wrapperI(related_topic);
  if (relatedImpl == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Topic_Impl");
    return nullptr;
  }
  DDSTopic *related = DDSTopic_impl::as_application_topicI(relatedImpl);
  if (related == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Topic");
    return nullptr;
  }
  const DDS_StringSeq noParameters;
  DDSContentFilteredTopic *filtered = wrapper->create_contentfilteredtopic_with_filter(
      name, related, filter_expression, expression_parameters != nullptr ? *expression_parameters : noParameters,
      filter_name);
  if (filtered == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "Topic");
    return nullptr;
  }
  DDSTopicDescription_impl *impl = filtered->get_implI();
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "TopicDescription_Impl");
    return nullptr;
  }
  return impl->get_c_topic_descriptionI();
}
