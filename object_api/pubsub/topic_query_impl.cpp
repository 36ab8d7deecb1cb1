#include "object_api/pubsub/topic_query_impl.h"

#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/dds_topic_query.h"
#include "object_api/domain/finalize_hooks.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
}  // namespace

DDS_ReturnCode_t DDSTopicQuery_impl::get_guid(DDS_GUID_t &guid) { return DDS_TopicQuery_get_guid(topicQuery_, &guid); }

DDSTopicQuery *DDSTopicQuery_impl::createI(DDS_TopicQuery *topic_query) {
  auto *wrapper = new (std::nothrow) DDSTopicQuery_impl(topic_query);
  if (wrapper == nullptr) {
    DDSLog_error(SUB, "DDSTopicQuery_impl::createI", &QEX_LOG_CREATION_FAILURE_s, "TopicQuery");
    return nullptr;
  }
  DDSTopicQuery *application = static_cast<DDSTopicQuery *>(wrapper);
  DDS_TopicQuery_set_user_object(topic_query, application);
  return application;
}

DDS_ReturnCode_t DDSTopicQuery_impl::deleteI(DDS_DataReader *reader, DDSTopicQuery_impl *topic_query) {
  if (topic_query == nullptr) {
    DDSLog_error(SUB, "DDSTopicQuery_impl::deleteI", &DDS_LOG_BAD_PARAMETER_s, "topic_query");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_DataReader_delete_topic_query(reader, topic_query->get_c_topic_queryI());
}

DDSTopicQuery *DDSTopicQuery_impl::get_wrapperI(DDS_TopicQuery *topic_query) {
  return topic_query != nullptr ? static_cast<DDSTopicQuery *>(DDS_TopicQuery_get_user_object(topic_query)) : nullptr;
}

void DDSTopicQuery_impl::finalizeI(void *, void *user_object, REDAWorker *worker) {
  static const char *const METHOD = "DDSTopicQuery_impl::finalizeI";
  if (user_object == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "userObject == 0");
    return;
  }
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "worker == 0");
    return;
  }
  delete static_cast<DDSTopicQuery *>(user_object);
}

void DDSTopicQuery_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker) {
  DDSTopicQuery_impl::finalizeI(listener_data, user_object, worker);
}
