// The plug-in entries through which a configured participant gets its publishers and writers:
// each goes through the object interface, so the entity gets its wrapper and typed writer.
#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/object_domain_participant.h"
#include "object_api/domain/factory_plugin_support.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/pubsub/data_writer_impl.h"
#include "object_api/pubsub/publisher_impl.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

// The listener record is ignored and the wrapper publisher is created with a null listener, while
// the mask is passed on unchanged.
DDS_Publisher *DDSFactoryPluginSupport::createPublisher(DDS_DomainParticipant *participant,
                                                        const DDS_PublisherQos *qos, const DDS_PublisherListener *,
                                                        DDS_StatusMask mask) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createPublisher";
  // METHOD is handed to the look-up, so a missing participant returns null here without a second
  // log entry.
  DDSDomainParticipant *p = DDSFactoryPluginSupport_participant_ofI(participant, METHOD);
  if (p == nullptr) return nullptr;
  // A null qos skips creation and leaves publisher null, so it ends in the same logged failure as
  // a create_publisher that returned null.
  DDSPublisher *publisher = qos != nullptr ? p->create_publisher(*qos, nullptr, mask) : nullptr;
  if (publisher == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "Publisher");
    return nullptr;
  }
  // The caller works with function-interface handles, so the handle inside the wrapper is
  // returned; the wrapper can be found again from it with get_wrapperI, as createDataWriter does.
  return publisher->get_c_publisherI();
}

DDS_Publisher *DDSFactoryPluginSupport::getImplicitPublisher(DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDSFactoryPluginSupport::getImplicitPublisher";
  DDSDomainParticipant *p = DDSFactoryPluginSupport_participant_ofI(participant, METHOD);
  if (p == nullptr) return nullptr;
  // No QoS, listener or mask is passed here: the participant decides how its implicit publisher is
  // set up.
  DDSPublisher *publisher = p->get_implicit_publisher();
  if (publisher == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "Publisher");
    return nullptr;
  }
  return publisher->get_c_publisherI();
}

DDS_DataWriter *DDSFactoryPluginSupport::createDataWriter(DDS_Publisher *publisher, DDS_Topic *topic,
                                                          const DDS_DataWriterQos *qos,
                                                          const DDS_DataWriterListener *, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSFactoryPluginSupport::createDataWriter";
  // A publisher that the function interface made by itself has no wrapper in its area and is
  // refused here, because the writer has to be created through the object interface.
  DDSPublisher_impl *publisherImpl = DDSPublisher_impl::get_wrapperI(publisher);
  if (publisherImpl == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Publisher_Impl");
    return nullptr;
  }
  DDSPublisher *p = DDSPublisher_impl::as_application_publisherI(publisherImpl);
  if (p == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Publisher");
    return nullptr;
  }
  // The topic needs a wrapper as well, since create_datawriter takes the application's topic
  // object and not the function-interface handle.
  DDSTopic_impl *topicImpl = DDSTopic_impl::get_wrapperI(topic);
  if (topicImpl == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Topic_Impl");
    return nullptr;
  }
  DDSTopic *t = DDSTopic_impl::as_application_topicI(topicImpl);
  if (t == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "Topic");
    return nullptr;
  }
  // As with publishers, a null qos counts as a creation failure, and the listener argument is
  // replaced by null.
  DDSDataWriter *writer = qos != nullptr ? p->create_datawriter(t, *qos, nullptr, mask) : nullptr;
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_FAILURE_s, "DataWriter");
    return nullptr;
  }
  return writer->get_c_datawriterI();
}
