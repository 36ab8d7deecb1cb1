// RTPS GUIDs: the 12-byte participant prefix and the 4-byte entity id, in host order in memory and
// in network order on the wire whatever the byte order of the surrounding submessage or stream.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cdr/stream.h"
#include "containers/skiplist.h"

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
// The same for two records that hold a GUID at the given offset (read with memcpy, so a bare GUID
// shifted back by the offset serves as a search argument).
template <size_t OFFSET>
inline int MIGRtpsGuid_compareAt(const void *left, const void *right) {
  const MIGRtpsGuid a = REDASkiplist_keyAt<MIGRtpsGuid, OFFSET>(left);
  const MIGRtpsGuid b = REDASkiplist_keyAt<MIGRtpsGuid, OFFSET>(right);
  return MIGRtpsGuid_compare(&a, &b);
}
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

// 16- and 32-bit numbers in a submessage's byte order (little: its E flag), the same for the
// generator that writes them and the interpreter and readers that take them back.
inline uint16_t MIGRtps_read16(const char *p, bool little) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return little ? static_cast<uint16_t>(u[0] | (u[1] << 8)) : static_cast<uint16_t>((u[0] << 8) | u[1]);
}
inline uint32_t MIGRtps_read32(const char *p, bool little) {
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  if (!little) {
    return MIGRtps_readBigEndian32(p);
  }
  return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16) |
         (static_cast<uint32_t>(u[3]) << 24);
}
inline void MIGRtps_write16(char *p, uint16_t v, bool little) {
  auto *u = reinterpret_cast<unsigned char *>(p);
  u[little ? 0 : 1] = static_cast<unsigned char>(v);
  u[little ? 1 : 0] = static_cast<unsigned char>(v >> 8);
}
inline void MIGRtps_write32(char *p, uint32_t v, bool little) {
  if (!little) {
    MIGRtps_writeBigEndian32(p, v);
    return;
  }
  auto *u = reinterpret_cast<unsigned char *>(p);
  u[0] = static_cast<unsigned char>(v);
  u[1] = static_cast<unsigned char>(v >> 8);
  u[2] = static_cast<unsigned char>(v >> 16);
  u[3] = static_cast<unsigned char>(v >> 24);
}
// The byte order that a "need byte swap" flag of this host's readers stands for.
inline bool MIGRtps_isLittleEndian(int needByteSwap) {
  return (std::endian::native == std::endian::little) != (needByteSwap != 0);
}

// A GUID prefix on the wire: three big-endian words.
inline MIGRtpsGuidPrefix MIGRtpsGuidPrefix_readBigEndian(const char *p) {
  return {MIGRtps_readBigEndian32(p), MIGRtps_readBigEndian32(p + 4), MIGRtps_readBigEndian32(p + 8)};
}
inline void MIGRtpsGuidPrefix_writeBigEndian(char *p, const MIGRtpsGuidPrefix &prefix) {
  MIGRtps_writeBigEndian32(p, prefix.hostId);
  MIGRtps_writeBigEndian32(p + 4, prefix.appId);
  MIGRtps_writeBigEndian32(p + 8, prefix.instanceId);
}
