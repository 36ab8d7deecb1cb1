// Registration of the built-in data types and the two built-in message types with a participant:
// each builds its plug-in record, registers it (the participant keeps a copy) and frees it.
#include "api/domain/participant_types.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_message_type_support.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_service_request.h"

namespace {
using PluginNew = PRESTypePlugin *(*)();
using PluginDelete = void (*)(PRESTypePlugin *);

DDS_ReturnCode_t registerWith(DDS_DomainParticipant *participant, const char *type_name, const char *own_name,
                              PluginNew make, PluginDelete release) {
  if (participant == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  PRESTypePlugin *plugin = make();
  if (plugin == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  const DDS_ReturnCode_t result =
      DDS_DomainParticipant_register_type(participant, type_name != nullptr ? type_name : own_name, plugin, nullptr);
  release(plugin);
  return result;
}

DDS_ReturnCode_t unregisterFrom(DDS_DomainParticipant *participant, const char *type_name) {
  if (participant == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_DomainParticipant_unregister_type(participant, type_name);
}

constexpr const char *kServiceRequestTypeName = "DDS_ServiceRequest";
constexpr const char *kGenericMessageTypeName = "ParticipantGenericMessage";
}  // namespace

DDS_ReturnCode_t DDS_StringTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name) {
  return registerWith(participant, type_name, DDS_StringTypeSupport_get_type_name(), DDS_StringPlugin_new,
                      DDS_StringPlugin_delete);
}
DDS_ReturnCode_t DDS_StringTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name) {
  return unregisterFrom(participant, type_name);
}

DDS_ReturnCode_t DDS_OctetsTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name) {
  return registerWith(participant, type_name, DDS_OctetsTypeSupport_get_type_name(), DDS_OctetsPlugin_new,
                      DDS_OctetsPlugin_delete);
}
DDS_ReturnCode_t DDS_OctetsTypeSupport_unregister_type(DDS_DomainParticipant *participant, const char *type_name) {
  return unregisterFrom(participant, type_name);
}

DDS_ReturnCode_t DDS_KeyedStringTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name) {
  return registerWith(participant, type_name, DDS_KeyedStringTypeSupport_get_type_name(), DDS_KeyedStringPlugin_new,
                      DDS_KeyedStringPlugin_delete);
}
DDS_ReturnCode_t DDS_KeyedStringTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                            const char *type_name) {
  return unregisterFrom(participant, type_name);
}

DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_register_type(DDS_DomainParticipant *participant, const char *type_name) {
  return registerWith(participant, type_name, DDS_KeyedOctetsTypeSupport_get_type_name(), DDS_KeyedOctetsPlugin_new,
                      DDS_KeyedOctetsPlugin_delete);
}
DDS_ReturnCode_t DDS_KeyedOctetsTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                            const char *type_name) {
  return unregisterFrom(participant, type_name);
}

const char *DDS_ServiceRequestTypeSupport_get_type_name() { return kServiceRequestTypeName; }
DDS_ReturnCode_t DDS_ServiceRequestTypeSupport_register_type(DDS_DomainParticipant *participant,
                                                             const char *type_name) {
  return registerWith(participant, type_name, kServiceRequestTypeName, DDS_ServiceRequestPlugin_new,
                      DDS_ServiceRequestPlugin_delete);
}
DDS_ReturnCode_t DDS_ServiceRequestTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                               const char *type_name) {
  return unregisterFrom(participant, type_name);
}

const char *DDS_ParticipantGenericMessageTypeSupport_get_type_name() { return kGenericMessageTypeName; }
DDS_ReturnCode_t DDS_ParticipantGenericMessageTypeSupport_register_type(DDS_DomainParticipant *participant,
                                                                        const char *type_name) {
  return registerWith(participant, type_name, kGenericMessageTypeName, DDS_ParticipantGenericMessagePlugin_new,
                      DDS_ParticipantGenericMessagePlugin_delete);
}
DDS_ReturnCode_t DDS_ParticipantGenericMessageTypeSupport_unregister_type(DDS_DomainParticipant *participant,
                                                                          const char *type_name) {
  return unregisterFrom(participant, type_name);
}
