// A subscriber's readers made from a data_reader element of the loaded XML documents.
#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/xml/factory_xml_creation.h"
#include "korvane/dds_subscriber.h"

// Creates the readers described by one named configuration element and puts them in the caller's
// sequence. After the null checks, the factory of the subscriber's participant looks up the
// element by configuration_name and passes it, with the plugin and its parameters, to the lambda.
// The lambda narrows the element and leaves the creation to the plugin. Neither pointer may be
// null, since the subscriber leads to the factory and the name selects the element.
DDS_ReturnCode_t DDS_Subscriber_create_datareaders_from_config(DDS_Subscriber *self, DDS_DataReaderSeq *readers,
                                                              const char *configuration_name) {
  constexpr const char *METHOD = "DDS_Subscriber_create_datareaders_from_config";
  constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, configuration_name == nullptr, "configuration_name",
                        return DDS_RETCODE_BAD_PARAMETER);
  return DDS_FactoryXmlPlugin_withConfigElementI<DDS_ReturnCode_t>(
      DDS_DomainParticipant_get_participant_factoryI(DDS_Subscriber_get_participant(self)), METHOD, configuration_name,
      DDS_RETCODE_ERROR,
      [&](DDS_FactoryXmlPlugin *plugin, DDS_XMLObject *element, DDS_DomainParticipantConfigParams_t *params) {
        // An element of another kind narrows to null. That case becomes BAD_PARAMETER below, and
        // the plugin is not asked to create anything.
        DDS_XMLDataReader *xmlReader = DDS_XMLDataReader_narrow(element);
        // A failed creation is the result, not only a printed line: the caller must be able to tell.
        const DDS_ReturnCode_t result =
            xmlReader == nullptr ? DDS_RETCODE_BAD_PARAMETER
                              : DDS_FactoryXmlPlugin_createDataReaders(plugin, readers, self, xmlReader, params);
        if (result != DDS_RETCODE_OK && DDS_DomainParticipantFactory_error_level_onI()) {
          QEXLog_printf("%s:!create DataReader from configuration \"%s\"\n", METHOD, configuration_name);
        }
        return result;
      });
}
