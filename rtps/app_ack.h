// Application acknowledgement records: the content of APP_ACK (for each virtual writer the
// intervals of sequence numbers the application has acknowledged, each with optional user data,
// and an acknowledgement epoch) and of APP_ACK_CONF (each virtual writer's GUID and epoch).
//
// A record is built over in-memory lists (inline mode, when sending) or over a received content
// (serialized mode, when receiving). In serialized mode the iterators return the record's own
// current per-writer record and interval, refilled by every call; every read is bounded by the
// content's length, and a malformed content ends the iteration with "!invalid APP_ACK message".
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "containers/inline_list.h"
#include "containers/sequence_number_interval_list.h"
#include "platform/log.h"
#include "rtps/guid.h"

// Interval flags octet: the interval carries no user data.
constexpr uint8_t MIG_RTPS_APP_ACK_INTERVAL_FLAG_NO_USER_DATA = 0x01;
// Octets of an interval without its user data: two sequence numbers, flags, user-data length.
constexpr int32_t MIG_RTPS_APP_ACK_INTERVAL_HEADER_SIZE = 20;

extern const QEXLogMessage MIGRtps_LOG_INVALID_APP_ACK;  // "!invalid APP_ACK message"

struct MIGRtpsAppAck;

struct MIGRtpsAppAckPerVirtualWriter {
  REDAInlineListNode node;  // first member
  MIGRtpsGuid virtualGuid;
  uint32_t epoch;
  MIGRtpsAppAck *parent;
  QEXCdrStream intervalStream;  // serialized mode: over this writer's intervals
  uint16_t intervalIndex;
  REDASequenceNumberListInterval currentInterval;  // serialized mode: the interval last read
  uint16_t intervalCount;                          // serialized mode
  REDASequenceNumberIntervalList *intervalList;    // inline mode
  REDASequenceNumberListInterval *singleInterval;  // inline mode, instead of a list
  REDASequenceNumberListInterval *listIterator;
  int32_t singleIntervalReturned;
};

struct MIGRtpsAppAck {
  int32_t hasIntervals;  // 1: APP_ACK content and inline mode; 0: APP_ACK_CONF content
  QEXCdrStream stream;   // serialized mode
  int32_t virtualWriterIndex;
  uint32_t virtualWriterCount;  // serialized mode
  MIGRtpsAppAckPerVirtualWriter currentVirtualWriter;
  REDAInlineList *virtualWriterList;  // inline mode
  MIGRtpsAppAckPerVirtualWriter *listIterator;
};

// Inline use: intervalList or singleInterval (at least one) holds the acknowledged intervals.
int MIGRtpsAppAckPerVirtualWriter_initialize(MIGRtpsAppAckPerVirtualWriter *me, const MIGRtpsGuid *virtualGuid,
                                             REDASequenceNumberIntervalList *intervalList,
                                             REDASequenceNumberListInterval *singleInterval, uint32_t epoch);
int MIGRtpsAppAck_assertVirtualWriter(MIGRtpsAppAck *me, MIGRtpsAppAckPerVirtualWriter *virtualWriter);
int MIGRtpsAppAckPerVirtualWriter_addToParent(MIGRtpsAppAckPerVirtualWriter *me);
int MIGRtpsAppAckPerVirtualWriter_removeFromParent(MIGRtpsAppAckPerVirtualWriter *me);
int MIGRtpsAppAck_setFromList(MIGRtpsAppAck *me, REDAInlineList *virtualWriterList);
// Serialized APP_ACK (or APP_ACK_CONF) content of length octets at *pointer, in the byte order of
// bit 0x01 of flags; *pointer ends at the content's end. 0 when the content is refused.
int MIGRtpsAppAck_setFromBuffer(MIGRtpsAppAck *me, char **pointer, int32_t length, uint8_t flags);
int MIGRtpsAppAck_setConfFromBuffer(MIGRtpsAppAck *me, char **pointer, int32_t length, uint8_t flags);
MIGRtpsAppAckPerVirtualWriter *MIGRtpsAppAck_getFirstVirtualWriter(MIGRtpsAppAck *me);
MIGRtpsAppAckPerVirtualWriter *MIGRtpsAppAck_getNextVirtualWriter(MIGRtpsAppAck *me);
REDASequenceNumberListInterval *MIGRtpsAppAckPerVirtualWriter_getFirstInterval(MIGRtpsAppAckPerVirtualWriter *me);
REDASequenceNumberListInterval *MIGRtpsAppAckPerVirtualWriter_getNextInterval(MIGRtpsAppAckPerVirtualWriter *me);
