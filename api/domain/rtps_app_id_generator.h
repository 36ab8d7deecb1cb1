// The process-wide source of the three words of a participant's GUID prefix (host id,
// application id, instance id): what all participants of the process share (host id, process id,
// hardware address) and the counter that makes their automatic instance ids differ.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/semaphore.h"

struct DDS_RtpsAppIdGenerator {
  uint8_t hardwareAddress[8];              // read on first use; zero beyond the address's length
  std::atomic<int32_t> hardwareAddressRead;  // 0 until hardwareAddress has been read
  uint32_t hostId;                         // from the host's interface addresses, at creation
  uint32_t appId;                          // the process id (low 32 bits), at creation
  uint32_t instanceCounter;                // the last instance id handed out
  QEXOsapiSemaphore *mutex;                // recursive; guards the counter, the address, the digest
};

// Null after a logged failure (record or mutex).
DDS_RtpsAppIdGenerator *DDS_RtpsAppIdGenerator_newI();
// Null accepted.
void DDS_RtpsAppIdGenerator_delete(DDS_RtpsAppIdGenerator *self);
uint32_t DDS_RtpsAppIdGenerator_get_host_id(const DDS_RtpsAppIdGenerator *self);
uint32_t DDS_RtpsAppIdGenerator_get_app_id(const DDS_RtpsAppIdGenerator *self);
// Hardware-address octets 0 to 3 (octet 0 most significant), and octets 4 to 7.
uint32_t DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(DDS_RtpsAppIdGenerator *self);
uint32_t DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(DDS_RtpsAppIdGenerator *self);
// The next counter value (the first is 1; wraps at 32 bits); 0 when the mutex cannot be taken.
uint32_t DDS_RtpsAppIdGenerator_generate_rtps_instance_id(DDS_RtpsAppIdGenerator *self);
// (appId << 8) | (next counter value & 0xFF).
uint32_t DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(DDS_RtpsAppIdGenerator *self);
// (appId << 8) | instanceId, 32 bits (the application word's top octet is lost).
uint32_t DDS_RtpsAppIdGenerator_compose_participant_key(uint32_t appId, uint32_t instanceId);
// Fills 12 octets from a digest; read as a little-endian word the first four have 0x0F01 in their
// high half, so on the wire (most significant octet first) the prefix begins 0x0F 0x01. 1, or 0
// for a null destination or a mutex failure.
int DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix(DDS_RtpsAppIdGenerator *self, uint8_t prefix[12]);
