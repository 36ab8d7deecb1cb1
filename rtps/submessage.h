// The RTPS message as this system writes and reads it: the header constants, the submessage ids
// and the names under which log messages of every protocol layer print them.
#pragma once

#include <cstdint>

// The 20-byte message header: magic, version, vendor id, then the 12-byte GUID prefix.
constexpr int MIG_RTPS_HEADER_SIZE = 20;
constexpr int MIG_RTPS_SUBMESSAGE_HEADER_SIZE = 4;
constexpr uint8_t MIG_RTPS_PROTOCOL_VERSION_MAJOR = 2;
constexpr uint8_t MIG_RTPS_PROTOCOL_VERSION_MINOR = 1;
// This middleware's vendor id, first octet high.
constexpr uint16_t MIG_RTPS_VENDOR_ID = 0x0F01;

// Bit 0 of every submessage's flags: the numbers of the submessage are little-endian.
constexpr uint8_t MIG_RTPS_FLAG_ENDIANNESS = 0x01;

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

// Flags of single submessages.
constexpr uint8_t MIG_RTPS_INFO_TS_FLAG_INVALIDATE = 0x02;
constexpr uint8_t MIG_RTPS_INFO_REPLY_FLAG_MULTICAST = 0x02;

// The submessage name table: names of ids 0 to 30.
constexpr int MIG_RTPS_SUBMESSAGE_NAME_COUNT = 31;
extern const char *const MIG_RTPS_SUBMESSAGE_NAMES[MIG_RTPS_SUBMESSAGE_NAME_COUNT];

// The name of a submessage id for log lines: the table's entry, "UNKNOWN" past it.
const char *MIGRtpsSubmessage_getName(int submessageId);

// True for the ids this system adds in the protocol's own range (0x14 and 0x17 to 0x1e): they
// carry this system's meaning only in messages from this vendor.
constexpr bool MIGRtpsSubmessage_isExtension(int id) {
  return id == MIG_RTPS_DATA_SESSION || (id >= MIG_RTPS_ACK_BATCH && id <= MIG_RTPS_HEARTBEAT_VIRTUAL);
}
