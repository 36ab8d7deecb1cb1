// The String type plug-in record and its participant and endpoint attach and detach.
#include "api/builtin/builtin_common.h"
#include "korvane/dds_builtin_string.h"

namespace {
constexpr PRESTypePluginBuiltinTypeKind KIND = PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING;

// The participant's copy of the type code announces the configured max_size as member 0's
// string bound.
bool setStringBound(QEXCdrTypeCode *copy, const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
                    PRESTypePluginBuiltinTypeKind kind) {
  return DDS_BuiltinType_setMemberBoundI(copy, 0, config->maxSize[kind]);
}
}  // namespace

PRESTypePlugin *DDS_StringPlugin_new() {
  PRESTypePlugin *plugin = DDS_BuiltinType_newPluginI(DDS_String_get_typecode(), DDS_STRING_TYPE_NAME,
                                                      "DDS_StringPlugin_new");
  if (plugin == nullptr) {
    return nullptr;
  }
  plugin->onParticipantAttached = DDS_StringPlugin_on_participant_attached;
  plugin->onParticipantDetached = DDS_StringPlugin_on_participant_detached;
  plugin->onEndpointAttached = DDS_StringPlugin_on_endpoint_attached;
  plugin->onEndpointDetached = DDS_StringPlugin_on_endpoint_detached;
  plugin->copySampleFnc = DDS_StringPlugin_copy;
  plugin->serializeFnc = DDS_StringPlugin_serialize;
  plugin->deserializeFnc = DDS_StringPlugin_deserialize;
  plugin->getSerializedSampleMaxSizeFnc = DDS_StringPlugin_get_serialized_sample_max_size;
  plugin->getSerializedSampleMinSizeFnc = DDS_StringPlugin_get_serialized_sample_min_size;
  plugin->getSerializedSampleSizeFnc = DDS_StringPlugin_get_serialized_sample_size;
  plugin->getKeyKindFnc = DDS_StringPlugin_get_key_kind;
  return plugin;
}

void DDS_StringPlugin_delete(PRESTypePlugin *plugin) { DDS_BuiltinType_deletePluginI(plugin); }

PRESTypePluginParticipantData DDS_StringPlugin_on_participant_attached(
    void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *type_code) {
  return DDS_BuiltinType_onParticipantAttachedI(participant_info, type_code, KIND, setStringBound,
                                                "DDS_StringPlugin_on_participant_attached");
}

void DDS_StringPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {
  DDS_BuiltinType_onParticipantDetachedI(participant_data);
}

PRESTypePluginEndpointData DDS_StringPlugin_on_endpoint_attached(PRESTypePluginParticipantData participant_data,
                                                                 const PRESTypePluginEndpointInfo *endpoint_info,
                                                                 int, void *) {
  static const DDS_BuiltinTypeEndpointFunctions functions = {
      DDS_StringPluginSupport_create_dataI,           DDS_StringPluginSupport_destroy_dataI, nullptr, nullptr,
      DDS_StringPlugin_get_serialized_sample_max_size, DDS_StringPlugin_get_serialized_sample_size};
  return DDS_BuiltinType_onEndpointAttachedI(participant_data, endpoint_info, KIND, &functions,
                                             "DDS_StringPlugin_on_endpoint_attached");
}

void DDS_StringPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {
  DDS_BuiltinType_onEndpointDetachedI(endpoint_data);
}

