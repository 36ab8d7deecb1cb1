// A user discovery plug-in library for the participant's tests: two create functions, one of a
// plug-in record with delete_plugin (none when its property "fail" is given) and one without, and
// a count of the deletions, read by the test through the library's own symbol. It links no
// middleware code: the property lookup it calls is the test program's.
#include <cstring>

#include "korvane/dds_discovery_plugin.h"
#include "korvane/dds_property_qos_policy.h"

namespace {

int g_deleted = 0;
int g_created = 0;

ZOVA_Discovery_EndpointPlugin g_endpoint = {};
ZOVA_Discovery_ParticipantPlugin g_participantWithoutDelete = {};

void deleteEndpoint(ZOVA_Discovery_EndpointPlugin *self) {
  if (self == &g_endpoint) ++g_deleted;
}

}  // namespace

extern "C" {

// Makes nothing when its properties hold "fail".
__attribute__((visibility("default"))) ZOVA_Discovery_EndpointPlugin *discovery_user_plugin_create_endpoint(
    const DDS_PropertyQosPolicy *properties) {
  if (properties != nullptr &&
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(properties), "fail") != nullptr) {
    return nullptr;
  }
  ++g_created;
  g_endpoint.delete_plugin = &deleteEndpoint;
  return &g_endpoint;
}

__attribute__((visibility("default"))) ZOVA_Discovery_ParticipantPlugin *
discovery_user_plugin_create_participant_without_delete(const DDS_PropertyQosPolicy *) {
  ++g_created;
  g_participantWithoutDelete.delete_plugin = nullptr;
  return &g_participantWithoutDelete;
}

__attribute__((visibility("default"))) int discovery_user_plugin_deleted() { return g_deleted; }
__attribute__((visibility("default"))) int discovery_user_plugin_created() { return g_created; }

}  // extern "C"
