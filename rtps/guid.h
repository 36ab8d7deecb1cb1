// RTPS GUIDs: the 12-byte participant prefix and the 4-byte entity id, in host order in memory and
// in network order on the wire whatever the byte order of the surrounding submessage or stream.
#pragma once

#include <cstdint>

#include "cdr/stream.h"

// The entity kind: the low byte of an object id.
typedef uint8_t MIGRtpsObjectSuffix;
typedef uint32_t MIGRtpsObjectId;

constexpr MIGRtpsObjectId MIG_RTPS_OBJECT_ID_UNKNOWN = 0;

struct MIGRtpsGuidPrefix {
  uint32_t hostId;
  uint32_t appId;
  uint32_t instanceId;
};

struct MIGRtpsGuid {
  MIGRtpsGuidPrefix prefix;
  MIGRtpsObjectId objectId;
};

constexpr MIGRtpsGuid GUID_UNKNOWN = {{0, 0, 0}, 0};

// Characters of the text form (no terminator; the caller puts one at index 28).
constexpr int MIG_RTPS_GUID_STRING_LENGTH = 28;

inline MIGRtpsObjectSuffix MIGRtpsObjectId_getSuffix(MIGRtpsObjectId id) {
  return static_cast<MIGRtpsObjectSuffix>(id & 0xFFu);
}
inline bool MIGRtpsGuidPrefix_equals(const MIGRtpsGuidPrefix &a, const MIGRtpsGuidPrefix &b) {
  return a.hostId == b.hostId && a.appId == b.appId && a.instanceId == b.instanceId;
}
inline bool MIGRtpsGuidPrefix_isUnknown(const MIGRtpsGuidPrefix &p) {
  return p.hostId == 0 && p.appId == 0 && p.instanceId == 0;
}

// -1, 0 or 1: hostId, appId, instanceId, objectId in turn, each unsigned.
int MIGRtpsGuid_compare(const MIGRtpsGuid *a, const MIGRtpsGuid *b);
void MIGRtpsGuid_toNetworkOrder(MIGRtpsGuid *destination, const MIGRtpsGuid *source);
void MIGRtpsGuid_toHostOrder(MIGRtpsGuid *destination, const MIGRtpsGuid *source);
// Writes exactly 28 base-32 characters, 7 per word; no terminator.
void MIGRtpsGuid_toString(const MIGRtpsGuid *guid, char *buffer);
void MIGRtpsGuid_print(const MIGRtpsGuid *guid, const char *name, int indent);
// Prints one 32-bit id as an unsigned value under its label.
void MIGRtps_printId(const uint32_t *id, const char *name, int indent);

// Stream forms: each word in network order, no alignment.
int MIGRtpsGuid_deserialize(void *pluginArgument, MIGRtpsGuid *guid, QEXCdrStream *stream,
                            int deserializeEncapsulation = 0, int deserializeSample = 1,
                            void *endpointPluginQos = nullptr);
int MIGRtpsGuid_serialize(void *pluginArgument, const MIGRtpsGuid *guid, QEXCdrStream *stream,
                          int serializeEncapsulation = 0, QEXEncapsulationId encapsulationId = 0,
                          int serializeSample = 1, void *endpointPluginQos = nullptr);
uint32_t MIGRtpsGuid_getSerializedSize(uint32_t currentAlignment);
// Four CDR unsigned longs in the stream's own byte order, each aligned to 4.
int MIGRtpsGuid_serializeInStreamOrder(void *pluginArgument, const MIGRtpsGuid *guid, QEXCdrStream *stream,
                                       int serializeEncapsulation = 0, QEXEncapsulationId encapsulationId = 0,
                                       int serializeSample = 1, void *endpointPluginQos = nullptr);
int MIGRtpsGuid_skip(void *pluginArgument, QEXCdrStream *stream, int skipEncapsulation, int skipSample,
                     void *endpointPluginQos = nullptr);

int MIGRtpsId_deserialize(void *pluginArgument, uint32_t *id, QEXCdrStream *stream,
                          int deserializeEncapsulation = 0, int deserializeSample = 1,
                          void *endpointPluginQos = nullptr);
int MIGRtpsId_serialize(void *pluginArgument, const uint32_t *id, QEXCdrStream *stream,
                        int serializeEncapsulation = 0, QEXEncapsulationId encapsulationId = 0,
                        int serializeSample = 1, void *endpointPluginQos = nullptr);
uint32_t MIGRtpsId_getSerializedSize(uint32_t currentAlignment);

// Big-endian word access to wire bytes (no alignment needed).
inline uint32_t MIGRtps_readBigEndian32(const char *p) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return (static_cast<uint32_t>(u[0]) << 24) | (static_cast<uint32_t>(u[1]) << 16) |
         (static_cast<uint32_t>(u[2]) << 8) | static_cast<uint32_t>(u[3]);
}
inline void MIGRtps_writeBigEndian32(char *p, uint32_t v) {
  auto *u = reinterpret_cast<unsigned char *>(p);
  u[0] = static_cast<unsigned char>(v >> 24);
  u[1] = static_cast<unsigned char>(v >> 16);
  u[2] = static_cast<unsigned char>(v >> 8);
  u[3] = static_cast<unsigned char>(v);
}
