/*
 * Finds a name that no participant of the factory has yet: the base name when it is free, else the
 * base with the token and a rising number, tested by lookup until one finds nothing.
 */
#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/factory_xml_plugin.h"
#include "korvane/dds_log.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_string.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
constexpr uint32_t M = QEXLog_MODULE_DDS;
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, 0x98, 0x10), "!%s\n"};
// Room for the decimal digits of any index.
constexpr size_t kIndexDigits = 10;
}  // namespace

char *DDS_FactoryXmlPlugin_composeParticipantName(DDS_FactoryXmlPlugin *self, const char *participantBaseName) {
  static const char *const METHOD = "DDS_FactoryXmlPlugin_composeParticipantName";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, participantBaseName == ((void *)0), return nullptr);
  const size_t baseLength = strlen(participantBaseName);
  // One buffer serves every candidate. Ten digits are as many as the largest 32-bit int,
  // 2147483647, needs.
  char *candidate = DDS_String_alloc(baseLength + strlen(DDS_FACTORY_XML_PLUGIN_NAME_TOKEN) + kIndexDigits);
  if (candidate == nullptr) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "Allocate space for participant name");
    return nullptr;
  }
  memcpy(candidate, participantBaseName, baseLength + 1);
  // A factory holds far fewer participants than an int counts, so the walk ends.
  for (int n = 1; DDS_DomainParticipantFactory_lookup_participant_by_name(self->factory, candidate) != nullptr;
       ++n) {
    DDSEntityConfigManage_composeName(candidate, participantBaseName, DDS_FACTORY_XML_PLUGIN_NAME_TOKEN, n);
  }
  return candidate;
}
