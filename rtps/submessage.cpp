/*
 * Turns a submessage id into printable text by direct indexing, so a string's position is its id:
 * entry 21 (0x15) is "DATA".
 */
#include "rtps/submessage.h"

const char *const MIG_RTPS_SUBMESSAGE_NAMES[MIG_RTPS_SUBMESSAGE_NAME_COUNT] = {
    "INVALID",        "PAD",          "VAR",          "ISSUE",           "UNKNOWN",
    "UNKNOWN",        "ACK",          "HEARTBEAT",    "GAP",             "INFO_TS",
    "UNKNOWN",        "UNKNOWN",      "INFO_SRC",     "INFO_REPLY_IP4",  "INFO_DST",
    "INFO_REPLY",     "DATA_FRAG",    "NOKEY_DATA_FRAG", "NACK_FRAG",    "HEARTBEAT_FRAG",
    "DATA_SESSION",   "DATA",         "DATA_FRAG_X",  "ACK_BATCH",       "DATA_BATCH",
    "HEARTBEAT_BATCH", "ACK_SESSION", "HEARTBEAT_SESSION", "APP_ACK",    "APP_ACK_CONF",
    "HEARTBEAT_VIRTUAL",
};

const char *MIGRtpsSubmessage_getName(int submessageId) {
  // The id is signed and may exceed the table, as 0x30 does, so both ends are checked before
  // indexing.
  if (submessageId < 0 || submessageId >= MIG_RTPS_SUBMESSAGE_NAME_COUNT) {
    return "UNKNOWN";
  }
  return MIG_RTPS_SUBMESSAGE_NAMES[submessageId];
}
