// Writer-info lists: the content of HEARTBEAT_VIRTUAL. For each physical writer, the virtual
// writers it serves with their sequence-number state.
//
// A list is built either over in-memory lists (inline mode, when sending) or over a received
// content (serialized mode, when receiving); both are walked with the same iterators. In
// serialized mode the iterators return the list's own current records, refilled by every call, so a
// returned record is valid only until the next call. Every read of a serialized content is bounded
// by the content's length.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "rtps/guid.h"
#include "rtps/message_format.h"

// The content flags are the HEARTBEAT_VIRTUAL flags V, W and N; bit 0x01 is the byte order of the
// numbers.

// Octets of one serialized virtual entry with and without its GUID.
constexpr int32_t MIG_RTPS_VIRTUAL_WRITER_INFO_SIZE_WITH_GUID = 48;
constexpr int32_t MIG_RTPS_VIRTUAL_WRITER_INFO_SIZE = 32;

struct MIGRtpsVirtualWriterInfo {
  REDAInlineListNode node;  // first member
  MIGRtpsGuid virtualGuid;
  REDASequenceNumber lastReceivedVirtualSn;
  REDASequenceNumber lastAvailableVirtualSn;
  REDASequenceNumber lastReceivedRtpsSn;
  REDASequenceNumber lastAvailableRtpsSn;
};

struct MIGRtpsWriterInfoList;

struct MIGRtpsWriterInfo {
  REDAInlineListNode node;  // first member
  MIGRtpsGuid writerGuid;
  MIGRtpsWriterInfoList *parent;
  REDAInlineList *virtualWriterInfoList;              // inline mode; null in serialized mode
  MIGRtpsVirtualWriterInfo currentVirtualWriterInfo;  // serialized mode: the entry last read
  MIGRtpsVirtualWriterInfo *virtualIterator;          // inline mode: the entry last returned
  int32_t numVirtualWriters;                          // serialized mode: the count read
};

struct MIGRtpsWriterInfoList {
  REDAInlineList *writerInfoList;  // non-null: inline mode
  QEXCdrStream stream;             // serialized mode: over the content
  MIGRtpsWriterInfo currentWriterInfo;
  MIGRtpsWriterInfo *writerIterator;
  int32_t writerStarted;
  int32_t writerIndex;
  int32_t virtualStarted;
  int32_t virtualIndex;
  int32_t severalWriters;
  int32_t guidPerVirtualWriter;
  int32_t noVirtualWriters;
  int32_t numWriters;
};

int MIGRtpsWriterInfoList_initFromInlineList(MIGRtpsWriterInfoList *me, REDAInlineList *writerInfoList);
int MIGRtpsWriterInfoList_initFromBuffer(MIGRtpsWriterInfoList *me, char *content, int32_t length, uint8_t flags,
                                         const MIGRtpsGuid *sendingWriterGuid);
int MIGRtpsWriterInfoList_addWriterInfo(MIGRtpsWriterInfoList *me, MIGRtpsWriterInfo *writerInfo);
int MIGRtpsWriterInfoList_removeAllWriterInfo(MIGRtpsWriterInfoList *me);
int32_t MIGRtpsWriterInfoList_getWriterInfoListSize(MIGRtpsWriterInfoList *me);
MIGRtpsWriterInfo *MIGRtpsWriterInfoList_getFirstWriterInfo(MIGRtpsWriterInfoList *me);
MIGRtpsWriterInfo *MIGRtpsWriterInfoList_getNextWriterInfo(MIGRtpsWriterInfoList *me);
MIGRtpsVirtualWriterInfo *MIGRtpsWriterInfo_getFirstVirtualWriterInfo(MIGRtpsWriterInfo *me);
MIGRtpsVirtualWriterInfo *MIGRtpsWriterInfo_getNextVirtualWriterInfo(MIGRtpsWriterInfo *me);
int32_t MIGRtpsWriterInfo_getVirtualWriterInfoListSize(MIGRtpsWriterInfo *me);
// Inline mode: the content size, and in *flags (may be null) the V, W and N bits for it (the
// other bits stay as given).
int32_t MIGRtpsWriterInfoList_getSerializedSizeAndFlags(MIGRtpsWriterInfoList *me, uint8_t *flags);
// The highest last available virtual SN announced for virtualGuid over all writers (the unknown
// sequence number when none); an iteration in progress is left undisturbed.
int MIGRtpsWriterInfoList_getLastAvailableVirtualSn(MIGRtpsWriterInfoList *me, REDASequenceNumber *sn,
                                                    const MIGRtpsGuid *virtualGuid);
// Serialized mode with several writers: 1 when the stream still stands in this writer's part.
int MIGRtpsWriterInfo_checkWriterId(MIGRtpsWriterInfo *me);
