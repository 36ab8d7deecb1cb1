// Peer texts come from a file in the working directory, an environment variable and the
// participant's add-peer calls; the announcement properties come from the participant's
// property list. Any such text must parse to a descriptor within its limits (or be refused), give
// multicast receive addresses that are exactly the counted ones, keep a port appended within the
// locator, read integers exactly as the C library does, and never make the discovery property
// conversion read or write out of bounds.
// Input: one byte giving the maximum participant index (as a signed value), then the text.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/qos/discovery_config.h"
#include "containers/string.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_discovery_config.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool terminatedWithin(const char *text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

void checkDescriptor(const char *text, DDS_Long maxIndex) {
  DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
  if (DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&d, text, maxIndex) != DDS_RETCODE_OK) return;
  require(terminatedWithin(d.locator, sizeof d.locator));
  if (d.kind == DDS_RTPS_PEER_DESCRIPTOR_KIND) {
    require(d.port >= 0 && d.port < 65535);
    require(std::strncmp(text, "rtps", 4) == 0);
  } else {
    require(d.kind == DDS_PARTICIPANT_PEER_DESCRIPTOR_KIND);
    require(d.port == -1);
    require(d.min_participant_index >= 0 && d.max_participant_index >= 0);
    if (maxIndex > 0) require(d.max_participant_index <= maxIndex);
  }
  // The locator is a tail of the text, before any port.
  require(std::strstr(text, d.locator) != nullptr);
  DDS_DiscoveryQosPolicy_appendLocatorPortString(&d);
  require(terminatedWithin(d.locator, sizeof d.locator));
}

void checkStrToLong(const char *text) {
  int64_t mine = 12345;
  const int read = REDAString_strToLong(text, &mine);
  char *end = nullptr;
  errno = 0;
  const long long theirs = std::strtoll(text, &end, 0);
  require((read != 0) == (end != text));
  if (read != 0) require(mine == static_cast<int64_t>(theirs));
  if (read == 0) require(mine == 12345);
}

void checkMulticast(const char *text) {
  DDS_StringSeq peers;
  if (DDS_StringSeq_from_delimited_string(&peers, text, ',') != DDS_RETCODE_OK) {
    (void)DDS_StringSeq_finalize(&peers);
    return;
  }
  const DDS_Long n = DDS_DiscoveryQosPolicy_count_multicast_addresses(&peers);
  require(n >= 0 && n <= DDS_StringSeq_get_length(&peers));
  DDS_StringSeq dst;
  DDS_DiscoveryQosPolicy_copy_multicast_addresses(&dst, &peers);
  require(DDS_StringSeq_get_length(&dst) == n);
  for (DDS_Long i = 0; i < n; ++i) {
    const char *e = DDS_StringSeq_get(&dst, i);
    require(e != nullptr && std::strlen(e) <= static_cast<size_t>(DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX));
  }
  (void)DDS_StringSeq_finalize(&dst);
  (void)DDS_StringSeq_finalize(&peers);
}

void checkDescriptorText(const char *text, uint8_t sizeByte) {
  const DDS_Long size = sizeByte % 40;
  std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
  const char *colon = std::strchr(text, ':');
  DDS_DiscoveryQosPolicy_to_peer_descriptor_string(buffer.data(), size, static_cast<int8_t>(sizeByte), text,
                                                   colon);
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) require(buffer[i] == '#');
  if (size > 0) require(terminatedWithin(buffer.data(), static_cast<size_t>(size)));
}

void checkAnnouncementProperties(const char *text) {
  DDS_PropertyQosPolicy properties;
  for (const char *name : {DDS_DISCOVERY_CONFIG_ANNOUNCEMENTS_ON_ENABLE_PROPERTY,
                           DDS_DISCOVERY_CONFIG_SEND_ANNOUNCEMENT_PROPERTY,
                           DDS_DISCOVERY_CONFIG_BROADCAST_ANNOUNCEMENT_PROPERTY}) {
    if (DDS_PropertyQosPolicyHelper_add_property(&properties, name, text, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      return;
    }
  }
  DDS_DiscoveryConfigQosPolicy config;
  DISCSimpleParticipantDiscoveryPluginProperty spdp;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&spdp);
  const DDS_ReturnCode_t rc = DDS_DiscoveryConfigQosPolicy_to_spdp_property(&config, &spdp, &properties, nullptr);
  if (rc == DDS_RETCODE_OK) {
    require(spdp.initialParticipantAnnouncementsOnEnable >= 0);
    require(spdp.sendAnnouncementOnDiscovery == 0 || spdp.sendAnnouncementOnDiscovery == 1);
    require(spdp.broadcastAnnouncementOnDiscovery == 0 || spdp.broadcastAnnouncementOnDiscovery == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const DDS_Long maxIndex = static_cast<int8_t>(data[0]);
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const char *t = text.c_str();  // ends at the first zero byte
  checkDescriptor(t, maxIndex);
  checkStrToLong(t);
  checkMulticast(t);
  checkDescriptorText(t, data[0]);
  checkAnnouncementProperties(t);
  return 0;
}
