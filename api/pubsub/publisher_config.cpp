// A publisher's writers made from a data_writer element of the loaded XML documents.
#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/xml/factory_xml_creation.h"
#include "korvane/dds_publisher.h"

// Makes the writers that a named XML configuration element describes and hands them back through
// the caller's sequence. After the null checks, the participant's factory and the name go to the
// XML plugin helper, which runs the lambda with the plugin, the element found and the parameters.
// The lambda does the creating, and its return code tells success from failure.
DDS_ReturnCode_t DDS_Publisher_create_datawriters_from_config(DDS_Publisher *self, DDS_DataWriterSeq *writers,
                                                              const char *configuration_name) {
  constexpr const char *METHOD = "DDS_Publisher_create_datawriters_from_config";
  constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, configuration_name == nullptr, "configuration_name",
                        return DDS_RETCODE_BAD_PARAMETER);
  return DDS_FactoryXmlPlugin_withConfigElementI<DDS_ReturnCode_t>(
      DDS_DomainParticipant_get_participant_factoryI(DDS_Publisher_get_participant(self)), METHOD, configuration_name,
      DDS_RETCODE_ERROR,
      [&](DDS_FactoryXmlPlugin *plugin, DDS_XMLObject *element, DDS_DomainParticipantConfigParams_t *params) {
        // An element of another kind narrows to null; that gives BAD_PARAMETER without calling the
        // plugin.
        DDS_XMLDataWriter *xmlWriter = DDS_XMLDataWriter_narrow(element);
        // A failed creation is the result, not only a printed line: the caller must be able to tell.
        const DDS_ReturnCode_t result =
            xmlWriter == nullptr ? DDS_RETCODE_BAD_PARAMETER
                              : DDS_FactoryXmlPlugin_createDataWriters(plugin, writers, self, xmlWriter, params);
        // The factory's error level decides only whether the line is printed; the code is returned
        // either way.
        if (result != DDS_RETCODE_OK && DDS_DomainParticipantFactory_error_level_onI()) {
          QEXLog_printf("%s:!create DataWriter from configuration \"%s\"\n", METHOD, configuration_name);
        }
        return result;
      });
}
