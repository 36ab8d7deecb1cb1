// The RTPS message as this system writes and reads it: header and submessage-header constants,
// submessage ids and flags, and the submessage name table that log messages use.
#pragma once

#include <cstdint>

constexpr int MIG_RTPS_HEADER_SIZE = 20;
constexpr int MIG_RTPS_SUBMESSAGE_HEADER_SIZE = 4;
// A submessage longer than this (its header included) carries octetsToNextHeader 0.
constexpr int32_t MIG_RTPS_SUBMESSAGE_SIZE_MAX = 65536;

constexpr uint8_t MIG_RTPS_PROTOCOL_VERSION_MAJOR = 2;
constexpr uint8_t MIG_RTPS_PROTOCOL_VERSION_MINOR = 1;
constexpr uint8_t MIG_RTPS_VENDOR_ID_MAJOR = 0x0F;
constexpr uint8_t MIG_RTPS_VENDOR_ID_MINOR = 0x01;

enum : uint8_t {
  MIG_RTPS_PAD = 0x01,
  MIG_RTPS_ACK = 0x06,
  MIG_RTPS_HEARTBEAT = 0x07,
  MIG_RTPS_GAP = 0x08,
  MIG_RTPS_INFO_TS = 0x09,
  MIG_RTPS_INFO_SRC = 0x0c,
  MIG_RTPS_INFO_REPLY_IP4 = 0x0d,
  MIG_RTPS_INFO_DST = 0x0e,
  MIG_RTPS_INFO_REPLY = 0x0f,
  MIG_RTPS_NACK_FRAG = 0x12,
  MIG_RTPS_HEARTBEAT_FRAG = 0x13,
  MIG_RTPS_DATA_SESSION = 0x14,
  MIG_RTPS_DATA = 0x15,
  MIG_RTPS_DATA_FRAG = 0x16,
  MIG_RTPS_ACK_BATCH = 0x17,
  MIG_RTPS_DATA_BATCH = 0x18,
  MIG_RTPS_HEARTBEAT_BATCH = 0x19,
  MIG_RTPS_ACK_SESSION = 0x1a,
  MIG_RTPS_HEARTBEAT_SESSION = 0x1b,
  MIG_RTPS_APP_ACK = 0x1c,
  MIG_RTPS_APP_ACK_CONF = 0x1d,
  MIG_RTPS_HEARTBEAT_VIRTUAL = 0x1e,
  MIG_RTPS_SEC_BODY = 0x30,
  MIG_RTPS_SEC_PREFIX = 0x31,
  MIG_RTPS_SEC_POSTFIX = 0x32,
  MIG_RTPS_SRTPS_PREFIX = 0x33,
  MIG_RTPS_SRTPS_POSTFIX = 0x34,
  MIG_RTPS_CRC = 0x80,
};

// Flag bits.
enum : uint8_t {
  MIG_RTPS_FLAG_E = 0x01,           // little-endian submessage
  MIG_RTPS_INFO_TS_FLAG_I = 0x02,   // invalidate
  MIG_RTPS_INFO_REPLY_FLAG_M = 0x02,
  MIG_RTPS_DATA_FLAG_Q = 0x02,
  MIG_RTPS_DATA_FLAG_D = 0x04,
  MIG_RTPS_DATA_FLAG_K = 0x08,
  MIG_RTPS_DATA_FRAG_FLAG_Q = 0x02,
  MIG_RTPS_DATA_FRAG_FLAG_K = 0x04,
  MIG_RTPS_HEARTBEAT_FLAG_F = 0x02,
  MIG_RTPS_HEARTBEAT_FLAG_L = 0x04,
  MIG_RTPS_ACK_FLAG_F = 0x02,
  MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V = 0x02,
  MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W = 0x04,
  MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N = 0x08,
};

constexpr int MIG_RTPS_SUBMESSAGE_NAME_COUNT = 31;
// Names of submessage ids 0 to 30.
extern const char *const MIG_RTPS_SUBMESSAGE_ID_NAMES[MIG_RTPS_SUBMESSAGE_NAME_COUNT];

// The name of an id, or null for an id without one.
inline const char *MIGRtps_getSubmessageIdName(uint8_t id) {
  return id < MIG_RTPS_SUBMESSAGE_NAME_COUNT ? MIG_RTPS_SUBMESSAGE_ID_NAMES[id] : nullptr;
}
