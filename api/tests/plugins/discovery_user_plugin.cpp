// A user discovery plug-in library for the participant's tests: two create functions, one of a
// plug-in record with delete_plugin (none when its property "fail" is given) and one without, and
// a count of the deletions, read by the test through the library's own symbol. A pair of peer
// plug-ins (participant and endpoint) stands in for the built-in discovery between two processes
// of fixed GUIDs: from their properties they know the other process's participant (its GUID
// prefix and ports) and its one endpoint, which they assert on the test's word, remove by key,
// assert again under a cookie and remove with the cookie. It links no middleware code: the
// functions it calls are the test program's.
#include <cstdio>
#include <cstdlib>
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

}  // extern "C"

namespace {

// The other process, as the peer plug-ins' properties give it.
struct Peer {
  DDS_UnsignedLong host = 0, app = 0, instance = 0;
  DDS_UnsignedLong metaPort = 0, userPort = 0;
  bool writer = true;  // its endpoint is a writer, else a reader
  DDS_UnsignedLong object = 0;
  char topic[256] = {};
  char type[256] = {};
};
Peer g_peer;
ZOVA_Discovery_ParticipantPlugin g_peerParticipant = {};
ZOVA_Discovery_EndpointPlugin g_peerEndpoint = {};
DISCParticipantDiscoveryPlugin *g_peerParticipantHandle = nullptr;
DISCEndpointDiscoveryPlugin *g_peerEndpointHandle = nullptr;
ZOVA_Discovery_CookieHandle_t g_cookie = {};

const char *property(const DDS_PropertyQosPolicy *properties, const char *name) {
  const DDS_Property_t *p =
      DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(properties), name);
  return p != nullptr ? p->value : nullptr;
}
DDS_UnsignedLong number(const DDS_PropertyQosPolicy *properties, const char *name) {
  const char *v = property(properties, name);
  return v != nullptr ? static_cast<DDS_UnsignedLong>(std::strtoul(v, nullptr, 0)) : 0;
}
void readPeer(const DDS_PropertyQosPolicy *properties) {
  g_peer.host = number(properties, "peer_host");
  g_peer.app = number(properties, "peer_app");
  g_peer.instance = number(properties, "peer_instance");
  g_peer.metaPort = number(properties, "peer_meta_port");
  g_peer.userPort = number(properties, "peer_user_port");
  const char *kind = property(properties, "peer_endpoint");
  g_peer.writer = kind == nullptr || std::strcmp(kind, "writer") == 0;
  g_peer.object = number(properties, "peer_object");
  const char *topic = property(properties, "topic");
  const char *type = property(properties, "type");
  std::snprintf(g_peer.topic, sizeof g_peer.topic, "%s", topic != nullptr ? topic : "");
  std::snprintf(g_peer.type, sizeof g_peer.type, "%s", type != nullptr ? type : "");
}
void peerKey(DDS_BuiltinTopicKey_t *key, DDS_UnsignedLong object) {
  key->value[0] = g_peer.host;
  key->value[1] = g_peer.app;
  key->value[2] = g_peer.instance;
  key->value[3] = object;
}
ZOVA_Discovery_SourceInfo peerSource() {
  ZOVA_Discovery_SourceInfo source{};
  peerKey(&source.key, 0x000001C1);
  return source;
}
bool loopbackLocator(DDS_LocatorSeq *seq, DDS_UnsignedLong port) {
  if (!DDS_LocatorSeq_set_length(seq, 1)) return false;
  DDS_Locator_t *locator = DDS_LocatorSeq_get_reference(seq, 0);
  *locator = DDS_Locator_t{};
  locator->kind = 1;
  locator->port = port;
  locator->address[12] = 127;
  locator->address[15] = 1;
  return true;
}
DDS_ReturnCode_t assertPeerEndpoint(const ZOVA_Discovery_CookieHandle_t *cookie) {
  const ZOVA_Discovery_SourceInfo source = peerSource();
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  if (g_peer.writer) {
    DDS_PublicationBuiltinTopicData data;
    if (!DDS_PublicationBuiltinTopicData_initialize(&data)) return DDS_RETCODE_ERROR;
    peerKey(&data.key, g_peer.object);
    peerKey(&data.participant_key, 0x000001C1);
    std::snprintf(data.topic_name, DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1, "%s", g_peer.topic);
    std::snprintf(data.type_name, DDS_PUBLICATION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1, "%s", g_peer.type);
    data.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    data.rtps_protocol_version = {2, 3};
    data.rtps_vendor_id.vendorId[0] = 1;
    data.rtps_vendor_id.vendorId[1] = 0x7F;
    rc = ZOVA_Discovery_EndpointPluginSupport_assert_remote_datawriter(g_peerEndpointHandle, &data, &source, cookie);
    DDS_PublicationBuiltinTopicData_finalize(&data);
  } else {
    DDS_SubscriptionBuiltinTopicData data;
    if (!DDS_SubscriptionBuiltinTopicData_initialize(&data)) return DDS_RETCODE_ERROR;
    peerKey(&data.key, g_peer.object);
    peerKey(&data.participant_key, 0x000001C1);
    std::snprintf(data.topic_name, DDS_SUBSCRIPTION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1, "%s", g_peer.topic);
    std::snprintf(data.type_name, DDS_SUBSCRIPTION_BUILTIN_TOPIC_NAME_MAX_LENGTH + 1, "%s", g_peer.type);
    data.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    data.rtps_protocol_version = {2, 3};
    data.rtps_vendor_id.vendorId[0] = 1;
    data.rtps_vendor_id.vendorId[1] = 0x7F;
    rc = ZOVA_Discovery_EndpointPluginSupport_assert_remote_datareader(g_peerEndpointHandle, &data, &source, cookie);
    DDS_SubscriptionBuiltinTopicData_finalize(&data);
  }
  return rc;
}

int compareCookieValues(const void *a, const void *b) {
  return std::memcmp(a, b, sizeof(ZOVA_Discovery_CookieValue_t));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ZOVA_Discovery_ParticipantPlugin *discovery_user_plugin_create_peer_participant(
    const DDS_PropertyQosPolicy *properties) {
  readPeer(properties);
  g_peerParticipant = {};
  g_peerParticipant.compare_cookie_values = &compareCookieValues;
  g_peerParticipant.delete_plugin = [](ZOVA_Discovery_ParticipantPlugin *) { g_peerParticipantHandle = nullptr; };
  g_peerParticipant.after_plugin_registered = [](ZOVA_Discovery_ParticipantPlugin *,
                                                 DISCParticipantDiscoveryPlugin *handle) {
    g_peerParticipantHandle = handle;
  };
  return &g_peerParticipant;
}

__attribute__((visibility("default"))) ZOVA_Discovery_EndpointPlugin *discovery_user_plugin_create_peer_endpoint(
    const DDS_PropertyQosPolicy *properties) {
  readPeer(properties);
  g_peerEndpoint = {};
  g_peerEndpoint.compare_cookie_values = &compareCookieValues;
  g_peerEndpoint.delete_plugin = [](ZOVA_Discovery_EndpointPlugin *) { g_peerEndpointHandle = nullptr; };
  g_peerEndpoint.after_plugin_registered = [](ZOVA_Discovery_EndpointPlugin *, DISCEndpointDiscoveryPlugin *handle) {
    g_peerEndpointHandle = handle;
  };
  return &g_peerEndpoint;
}

// Asserts the other process's participant (lease 100 s, loopback locators on its ports), then its
// endpoint; the first failing code.
__attribute__((visibility("default"))) DDS_ReturnCode_t discovery_user_plugin_assert_peer() {
  if (g_peerParticipantHandle == nullptr || g_peerEndpointHandle == nullptr) return DDS_RETCODE_PRECONDITION_NOT_MET;
  DDS_ParticipantBuiltinTopicData data;
  if (!DDS_ParticipantBuiltinTopicData_initialize(&data)) return DDS_RETCODE_ERROR;
  peerKey(&data.key, 0x000001C1);
  data.rtps_protocol_version = {2, 3};
  data.rtps_vendor_id.vendorId[0] = 1;
  data.rtps_vendor_id.vendorId[1] = 0x7F;
  data.lease_duration = {100, 0};
  data.domain_id = 0;
  DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
  if (loopbackLocator(&data.default_unicast_locators, g_peer.userPort) &&
      loopbackLocator(&data.metatraffic_unicast_locators, g_peer.metaPort)) {
    const ZOVA_Discovery_SourceInfo source = peerSource();
    rc = ZOVA_Discovery_ParticipantPluginSupport_assert_remote_participant(g_peerParticipantHandle, &data, &source,
                                                                          nullptr);
  }
  DDS_ParticipantBuiltinTopicData_finalize(&data);
  return rc == DDS_RETCODE_OK ? assertPeerEndpoint(nullptr) : rc;
}

// The other process's writer: removed by its key; asserted again under a cookie; removed with
// the cookie.
__attribute__((visibility("default"))) DDS_ReturnCode_t discovery_user_plugin_remove_peer_writer() {
  DDS_BuiltinTopicKey_t key{};
  peerKey(&key, g_peer.object);
  const ZOVA_Discovery_SourceInfo source = peerSource();
  return ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriter(g_peerEndpointHandle, &key, &source);
}
__attribute__((visibility("default"))) DDS_ReturnCode_t discovery_user_plugin_assert_peer_writer_under_cookie() {
  ZOVA_Discovery_CookieValue_t value{};
  value.value[0] = 7;
  DDS_ReturnCode_t rc = ZOVA_Discovery_EndpointPluginSupport_assert_cookie(g_peerEndpointHandle, &g_cookie, &value);
  return rc == DDS_RETCODE_OK ? assertPeerEndpoint(&g_cookie) : rc;
}
__attribute__((visibility("default"))) DDS_ReturnCode_t discovery_user_plugin_remove_peer_writers_by_cookie() {
  return ZOVA_Discovery_EndpointPluginSupport_remove_remote_datawriters_by_cookie(g_peerEndpointHandle, &g_cookie,
                                                                                nullptr);
}
__attribute__((visibility("default"))) int discovery_user_plugin_created() { return g_created; }

}  // extern "C"
