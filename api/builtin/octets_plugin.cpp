// The Octets type plug-in record and its participant and endpoint attach and detach.
#include "api/builtin/builtin_common.h"
#include "korvane/dds_builtin_octets.h"

namespace {
// Builds the plug-in record for the Octets built-in type and hands the real work of attaching and
// detaching to the shared DDS_BuiltinType helpers. DDS_OctetsPlugin_new fills the callback table,
// and the attach callbacks give the helpers what is particular to this type: KIND, the
// sequence-bound setter and a table of sample functions. The data returned by a participant attach
// is an input to the endpoint attach, and each detach callback takes what its attach returned, so
// endpoints are attached between the two participant calls.
constexpr PRESTypePluginBuiltinTypeKind KIND = PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS;

// The participant's copy of the type code announces the configured max_size as member 0's
// sequence bound.
bool setSequenceBound(QEXCdrTypeCode *copy, const PRESTypePluginDefaultParticipantBuiltinTypeConfigData *config,
                      PRESTypePluginBuiltinTypeKind kind) {
  // The limits are an array indexed by built-in kind, so the kind passed in decides which bound is
  // written. The helper's result is handed on, which lets a failed update reach the attach code.
  return DDS_BuiltinType_setMemberBoundI(copy, 0, config->maxSize[kind]);
}
}  // namespace

PRESTypePlugin *DDS_OctetsPlugin_new() {
  PRESTypePlugin *plugin =
      DDS_BuiltinType_newPluginI(DDS_Octets_get_typecode(), DDS_OCTETS_TYPE_NAME, "DDS_OctetsPlugin_new");
  // A null record goes straight back to the caller, because the assignments below write through
  // the pointer.
  if (plugin == nullptr) {
    return nullptr;
  }
  plugin->onParticipantAttached = DDS_OctetsPlugin_on_participant_attached;
  plugin->onParticipantDetached = DDS_OctetsPlugin_on_participant_detached;
  plugin->onEndpointAttached = DDS_OctetsPlugin_on_endpoint_attached;
  plugin->onEndpointDetached = DDS_OctetsPlugin_on_endpoint_detached;
  plugin->copySampleFnc = DDS_OctetsPlugin_copy;
  plugin->serializeFnc = DDS_OctetsPlugin_serialize;
  plugin->deserializeFnc = DDS_OctetsPlugin_deserialize;
  plugin->getSerializedSampleMaxSizeFnc = DDS_OctetsPlugin_get_serialized_sample_max_size;
  plugin->getSerializedSampleMinSizeFnc = DDS_OctetsPlugin_get_serialized_sample_min_size;
  plugin->getSerializedSampleSizeFnc = DDS_OctetsPlugin_get_serialized_sample_size;
  plugin->getKeyKindFnc = DDS_OctetsPlugin_get_key_kind;
  return plugin;
}

void DDS_OctetsPlugin_delete(PRESTypePlugin *plugin) { DDS_BuiltinType_deletePluginI(plugin); }

PRESTypePluginParticipantData DDS_OctetsPlugin_on_participant_attached(
    void *, const PRESTypePluginParticipantInfo *participant_info, int, void *, const QEXCdrTypeCode *type_code) {
  return DDS_BuiltinType_onParticipantAttachedI(participant_info, type_code, KIND, setSequenceBound,
                                                "DDS_OctetsPlugin_on_participant_attached");
}

void DDS_OctetsPlugin_on_participant_detached(PRESTypePluginParticipantData participant_data) {
  DDS_BuiltinType_onParticipantDetachedI(participant_data);
}

PRESTypePluginEndpointData DDS_OctetsPlugin_on_endpoint_attached(PRESTypePluginParticipantData participant_data,
                                                                 const PRESTypePluginEndpointInfo *endpoint_info,
                                                                 int, void *) {
  // The table is static so that its address stays valid after this call returns. Its entries are
  // positional: the two nullptr slots must stay in place, or the size functions would land in the
  // wrong fields.
  static const DDS_BuiltinTypeEndpointFunctions functions = {
      DDS_OctetsPluginSupport_create_dataI,            DDS_OctetsPluginSupport_destroy_dataI, nullptr, nullptr,
      DDS_OctetsPlugin_get_serialized_sample_max_size, DDS_OctetsPlugin_get_serialized_sample_size};
  return DDS_BuiltinType_onEndpointAttachedI(participant_data, endpoint_info, KIND, &functions,
                                             "DDS_OctetsPlugin_on_endpoint_attached");
}

void DDS_OctetsPlugin_on_endpoint_detached(PRESTypePluginEndpointData endpoint_data) {
  DDS_BuiltinType_onEndpointDetachedI(endpoint_data);
}

