// The participant's creation of topics, publishers and subscribers from elements of the loaded
// XML documents: the element is found and the documents pinned under the factory lock, and the
// creation walks the element after the lock is given back, with default parameters (every QoS
// from the configuration).
#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/xml/factory_xml_creation.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_xml_object.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// The creation from configuration in self's factory.
template <typename Result, typename Create>
Result withConfigElement(DDS_DomainParticipant *self, const char *method, const char *configuration_name,
                         Result failed, Create &&create) {
  // The callable receives the XML plug-in, the element found and the creation parameters. The
  // callables below capture their caller's variables by reference, so they must not be kept beyond
  // this call. The failure value is the caller's own: null for a topic, ERROR for publishers and
  // subscribers.
  return DDS_FactoryXmlPlugin_withConfigElementI(DDS_DomainParticipant_get_participant_factoryI(self), method,
                                                 configuration_name, failed, create);
}

}  // namespace

// A topic element is not enough by itself: creation also takes the XML participant that encloses
// it, so the parent is resolved first, and either piece that is missing is logged by name and ends
// in null.
DDS_Topic *DDS_DomainParticipant_create_topic_from_config(DDS_DomainParticipant *self, const char *configuration_name) {
  constexpr const char *METHOD = "DDS_DomainParticipant_create_topic_from_config";
  // Both checks come before the lookup, which needs the participant to reach its factory and the
  // name to find the element.
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, configuration_name == nullptr, "configuration_name", return nullptr);
  return withConfigElement<DDS_Topic *>(
      self, METHOD, configuration_name, nullptr,
      [&](DDS_FactoryXmlPlugin *plugin, DDS_XMLObject *element,
          const DDS_DomainParticipantConfigParams_t *params) -> DDS_Topic * {
        DDS_XMLObject *parent = DDS_XMLObject_get_parent(element);
        // The kind is tested before the parent is narrowed further down; a topic element whose
        // parent is anything but an XML participant ends here.
        if (parent == nullptr || !DDS_XMLParticipant_isXmlParticipantObject(parent)) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "xmlParticipant");
          return nullptr;
        }
        // Null here means the name led to an element of another kind, for example a publisher
        // inside the same participant.
        DDS_XMLTopic *xmlTopic = DDS_XMLTopic_narrow(element);
        if (xmlTopic == nullptr) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "xmlTopic");
          return nullptr;
        }
        // The result is handed back as it comes, null included, with no further message from this
        // method.
        return DDS_FactoryXmlPlugin_assertTopic(plugin, self, DDS_XMLParticipant_narrow(parent), xmlTopic, params);
      });
}

// The return code covers the creation as a whole; the sequence is passed through to
// createPublishers and is not read or changed here.
DDS_ReturnCode_t DDS_DomainParticipant_create_publishers_from_config(DDS_DomainParticipant *self,
                                                                    DDS_PublisherSeq *publishers,
                                                                    const char *configuration_name) {
  constexpr const char *METHOD = "DDS_DomainParticipant_create_publishers_from_config";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, configuration_name == nullptr, "configuration_name",
                        return DDS_RETCODE_BAD_PARAMETER);
  return withConfigElement<DDS_ReturnCode_t>(
      self, METHOD, configuration_name, DDS_RETCODE_ERROR,
      [&](DDS_FactoryXmlPlugin *plugin, DDS_XMLObject *element, const DDS_DomainParticipantConfigParams_t *params) {
        DDS_XMLPublisher *xmlPublisher = DDS_XMLPublisher_narrow(element);
        // An element that is not a publisher gives BAD_PARAMETER without a call to
        // createPublishers, so the caller's sequence stays as it was.
        const DDS_ReturnCode_t result =
            xmlPublisher == nullptr
                ? DDS_RETCODE_BAD_PARAMETER
                : DDS_FactoryXmlPlugin_createPublishers(plugin, publishers, self, xmlPublisher, params, DDS_BOOLEAN_TRUE);
        // One message serves both a wrong element and a failed creation. Only the printing depends
        // on the factory's error level; the code is returned either way.
        if (result != DDS_RETCODE_OK && DDS_DomainParticipantFactory_error_level_onI()) {
          QEXLog_printf("%s:!create Publisher from configuration \"%s\"\n", METHOD, configuration_name);
        }
        return result;
      });
}

// Follows the publisher version step for step with subscriber types, so a change to the checks or
// to the error handling of one usually belongs in both.
DDS_ReturnCode_t DDS_DomainParticipant_create_subscribers_from_config(DDS_DomainParticipant *self,
                                                                     DDS_SubscriberSeq *subscribers,
                                                                     const char *configuration_name) {
  constexpr const char *METHOD = "DDS_DomainParticipant_create_subscribers_from_config";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, configuration_name == nullptr, "configuration_name",
                        return DDS_RETCODE_BAD_PARAMETER);
  return withConfigElement<DDS_ReturnCode_t>(
      self, METHOD, configuration_name, DDS_RETCODE_ERROR,
      [&](DDS_FactoryXmlPlugin *plugin, DDS_XMLObject *element, const DDS_DomainParticipantConfigParams_t *params) {
        // A name that leads to a publisher element, for instance, narrows to null and so becomes
        // BAD_PARAMETER below.
        DDS_XMLSubscriber *xmlSubscriber = DDS_XMLSubscriber_narrow(element);
        const DDS_ReturnCode_t result = xmlSubscriber == nullptr
                                            ? DDS_RETCODE_BAD_PARAMETER
                                            : DDS_FactoryXmlPlugin_createSubscribers(plugin, subscribers, self,
                                                                                     xmlSubscriber, params,
                                                                                     DDS_BOOLEAN_TRUE);
        if (result != DDS_RETCODE_OK && DDS_DomainParticipantFactory_error_level_onI()) {
          QEXLog_printf("%s:!create Subscriber from configuration \"%s\"\n", METHOD, configuration_name);
        }
        // The code from createSubscribers reaches the caller unchanged, not folded into ERROR.
        return result;
      });
}
