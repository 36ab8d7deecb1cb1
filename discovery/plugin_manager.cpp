// The discovery plug-in manager: its property, record, creation, registrations, the discovery
// forwarder, shutdown and deletion, and the orders and hashes of its tables.
#include "discovery/plugin_manager.h"

#include <cstring>

#include "discovery/disc_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_DISC;

// The first 32-bit word of a key as an unsigned number modulo the bucket count: a signed word
// would give a negative bucket for a host id of 0x80000000 and above.
int bucketOf(uint64_t word, int32_t bucketCount) {
  if (bucketCount <= 0) return 0;
  return static_cast<int>(word % static_cast<uint64_t>(bucketCount));
}
}  // namespace

const QEXLogMessage DISCLog_PLUGIN_MANAGER_DISABLED = {QEXLog_makeId(M, 1, 0x000),
                                                       "Plugin manager already disabled, call has no effect\n"};

const DISCPluginManagerProperty DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT = {
    {0, 0, 0},                                                      // participantGuidPrefix
    0,                                                              // domainId
    -1,                                                             // endpointPluginRedundancyLevel
    {128, -1, -1},                                                  // cookieEntityAllocation
    {16, DISC_PLUGIN_MANAGER_REMOTE_PARTICIPANT_MAX_DEFAULT, -1},  // remoteParticipantAllocation
    16,                                                             // remoteParticipantHashBuckets
    {64, -1, -1},                                                   // remoteWriterAllocation
    64,                                                             // remoteWriterHashBuckets
    {64, -1, -1},                                                   // remoteReaderAllocation
    64,                                                             // remoteReaderHashBuckets
    {16, -1, -1},                                                   // cookieAllocation
    -1,                                                             // cookieHashBuckets
    1,                                                              // ignoreForeignDomainParticipants
    1,                                                              // enableEndpointDiscovery
};

void DISCPluginManagerProperty_getDefault(DISCPluginManagerProperty *property) {
  if (property != nullptr) *property = DISC_PLUGIN_MANAGER_PROPERTY_DEFAULT;
}

int32_t DISCRemoteEndpointRO_compare(const void *left, const void *right) {
  const auto *l = static_cast<const DISCRemoteEndpointRO *>(left);
  const auto *r = static_cast<const DISCRemoteEndpointRO *>(right);
  const auto lw = static_cast<uint32_t>(l->serviceId);
  const auto rw = static_cast<uint32_t>(r->serviceId);
  if (lw != rw) return lw < rw ? -1 : 1;
  return REDAWeakReference_compare(&l->reference, &r->reference);
}

int DISCPluginManager_hashGuid(const void *key, int32_t bucketCount) {
  uint32_t word = 0;
  memcpy(&word, key, sizeof word);
  return bucketOf(word, bucketCount);
}

int DISCPluginManager_hashCookieKey(const void *key, int32_t bucketCount) {
  const DISCPluginBase *plugin = nullptr;
  memcpy(&plugin, key, sizeof plugin);
  return bucketOf(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(plugin)), bucketCount);
}
