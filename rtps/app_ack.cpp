/*
 * Walks an APP_ACK body as a series of virtual writers, each with its own series of sequence
 * number intervals. A MIGRtpsAppAck draws on either a list of nodes supplied by the caller or a
 * stream laid over a received buffer, and a set function must choose the source before a walk
 * starts. The getFirst functions rewind and then hand over to getNext. In buffer mode each step
 * refills one object embedded in its parent, so a writer's intervals have to be read before moving
 * to the next writer.
 */
#include "rtps/app_ack.h"

#include <cstring>

#include "rtps/rtps_log.h"
#include "rtps/stream_reader.h"

const QEXLogMessage MIGRtps_LOG_INVALID_APP_ACK = {QEXLog_makeId(QEXLog_MODULE_MIG, 1, 0x100),
                                                   "!invalid APP_ACK message\n"};

namespace {

constexpr uint32_t SUB = MIGLog_SUBMODULE_RTPS;

void invalid(const char *method) {
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &MIGRtps_LOG_INVALID_APP_ACK);
}

// The buffer setters zero the whole struct, so a null list pointer reliably means buffer mode even
// when the object is reused.
inline bool isInline(const MIGRtpsAppAck *me) { return me->virtualWriterList != nullptr; }

bool readSequenceNumber(QEXCdrStream *stream, REDASequenceNumber *sn) {
  uint32_t high = 0;
  if (!MIGRtpsStream_readWord(stream, &high) || !MIGRtpsStream_readWord(stream, &sn->low)) {
    return false;
  }
  sn->high = static_cast<int32_t>(high);
  return true;
}

int setFromBuffer(MIGRtpsAppAck *me, char **pointer, int32_t length, uint8_t flags, const char *method) {
  MIG_precondition(SUB, method, me == nullptr || pointer == nullptr || *pointer == nullptr || length <= 0,
                   return 0);
  // The caller's pointer moves past the content before anything is parsed, so it is advanced even
  // when the count proves unreadable.
  char *content = *pointer;
  *pointer = content + length;
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->hasIntervals = 1;
  QEXCdrStream_init(&me->stream);
  QEXCdrStream_set(&me->stream, content, length);
  // Bit 0 of the flags gives the byte order, which must be in place before the count is read.
  QEXCdrStream_setEndian(&me->stream, static_cast<uint8_t>(flags & 0x01));
  uint32_t count = 0;
  if (!MIGRtpsStream_readWord(&me->stream, &count)) {
    // A content shorter than its count: nothing to walk.
    invalid(method);
    // virtualWriterCount is still 0 from the memset, so a walk started despite the failure ends at
    // once.
    QEXCdrStream_set(&me->stream, content, 0);
    return 0;
  }
  // The count is not compared with the length here; getNextVirtualWriter checks the stream as it
  // goes.
  me->virtualWriterCount = count;
  // The stream covers what follows the count.
  QEXCdrStream_set(&me->stream, content + 4, length - 4);
  QEXCdrStream_setEndian(&me->stream, static_cast<uint8_t>(flags & 0x01));
  return 1;
}

}  // namespace

int MIGRtpsAppAckPerVirtualWriter_initialize(MIGRtpsAppAckPerVirtualWriter *me, const MIGRtpsGuid *virtualGuid,
                                             REDASequenceNumberIntervalList *intervalList,
                                             REDASequenceNumberListInterval *singleInterval, uint32_t epoch) {
  // One interval source is enough. If both are given, getNextInterval uses intervalList and
  // ignores singleInterval.
  MIG_precondition(SUB, "MIGRtpsAppAckPerVirtualWriter_initialize",
                   me == nullptr || virtualGuid == nullptr || (intervalList == nullptr && singleInterval == nullptr),
                   return 0);
  // Clearing also nulls parent, so addToParent refuses this writer until assertVirtualWriter has
  // set one.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  REDAInlineListNode_init(&me->node);
  me->virtualGuid = *virtualGuid;
  // Only the pointers are stored, so the intervals must outlive this object's use.
  me->intervalList = intervalList;
  me->singleInterval = singleInterval;
  me->epoch = epoch;
  return 1;
}

int MIGRtpsAppAck_assertVirtualWriter(MIGRtpsAppAck *me, MIGRtpsAppAckPerVirtualWriter *virtualWriter) {
  MIG_precondition(SUB, "MIGRtpsAppAck_assertVirtualWriter",
                   me == nullptr || virtualWriter == nullptr || !isInline(me), return 0);
  virtualWriter->parent = me;
  REDAInlineList_assertNodeToBackEA(me->virtualWriterList, &virtualWriter->node);
  return 1;
}

int MIGRtpsAppAckPerVirtualWriter_addToParent(MIGRtpsAppAckPerVirtualWriter *me) {
  MIG_precondition(SUB, "MIGRtpsAppAckPerVirtualWriter_addToParent",
                   me == nullptr || me->parent == nullptr || !isInline(me->parent), return 0);
  REDAInlineList_assertNodeToBackEA(me->parent->virtualWriterList, &me->node);
  return 1;
}

int MIGRtpsAppAckPerVirtualWriter_removeFromParent(MIGRtpsAppAckPerVirtualWriter *me) {
  MIG_precondition(SUB, "MIGRtpsAppAckPerVirtualWriter_removeFromParent", me == nullptr, return 0);
  // A writer that is on no list counts as removed. The parent field is left alone, which lets
  // addToParent link the writer again later.
  if (me->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(me->node.inlineList, &me->node);
  }
  return 1;
}

int MIGRtpsAppAck_setFromList(MIGRtpsAppAck *me, REDAInlineList *virtualWriterList) {
  MIG_precondition(SUB, "MIGRtpsAppAck_setFromList", me == nullptr || virtualWriterList == nullptr, return 0);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->hasIntervals = 1;
  me->virtualWriterList = virtualWriterList;
  return 1;
}

int MIGRtpsAppAck_setFromBuffer(MIGRtpsAppAck *me, char **pointer, int32_t length, uint8_t flags) {
  return setFromBuffer(me, pointer, length, flags, "MIGRtpsAppAck_setFromBuffer");
}

int MIGRtpsAppAck_setConfFromBuffer(MIGRtpsAppAck *me, char **pointer, int32_t length, uint8_t flags) {
  int ok = setFromBuffer(me, pointer, length, flags, "MIGRtpsAppAck_setConfFromBuffer");
  if (me != nullptr && ok) {
    // setFromBuffer turns hasIntervals on, so it can only be cleared afterwards. The walk then
    // expects the epoch directly after each GUID.
    me->hasIntervals = 0;
  }
  return ok;
}

MIGRtpsAppAckPerVirtualWriter *MIGRtpsAppAck_getFirstVirtualWriter(MIGRtpsAppAck *me) {
  MIG_precondition(SUB, "MIGRtpsAppAck_getFirstVirtualWriter", me == nullptr, return nullptr);
  me->virtualWriterIndex = 0;
  // A null iterator makes getNextVirtualWriter start from the list head.
  me->listIterator = nullptr;
  if (!isInline(me)) {
    // The stream was set to begin after the count, so rewinding lands on the first writer.
    QEXCdrStream_resetPosition(&me->stream);
  }
  return MIGRtpsAppAck_getNextVirtualWriter(me);
}

MIGRtpsAppAckPerVirtualWriter *MIGRtpsAppAck_getNextVirtualWriter(MIGRtpsAppAck *me) {
  const char *method = "MIGRtpsAppAck_getNextVirtualWriter";
  MIG_precondition(SUB, method, me == nullptr, return nullptr);
  if (isInline(me)) {
    if (me->virtualWriterIndex >= me->virtualWriterList->_size) {
      return nullptr;
    }
    ++me->virtualWriterIndex;
    // The next node is reached through the one returned last, so that one must stay linked until
    // this call.
    REDAInlineListNode *next =
        me->listIterator == nullptr ? REDAInlineList_getFirst(me->virtualWriterList) : me->listIterator->node.next;
    // The cast relies on node being the first member of the per-writer struct.
    me->listIterator = reinterpret_cast<MIGRtpsAppAckPerVirtualWriter *>(next);
    return me->listIterator;
  }
  // Null means either the end of the walk or a malformed writer; only the latter logs a warning.
  if (static_cast<uint32_t>(me->virtualWriterIndex) >= me->virtualWriterCount) {
    return nullptr;
  }
  ++me->virtualWriterIndex;
  MIGRtpsAppAckPerVirtualWriter *w = &me->currentVirtualWriter;
  // With both sources null, getNextInterval reads from intervalStream.
  w->intervalList = nullptr;
  w->singleInterval = nullptr;
  w->parent = me;
  w->intervalIndex = 0;
  w->intervalCount = 0;
  QEXCdrStream_init(&w->intervalStream);
  // The 4 octets checked are the interval count plus block length, or the epoch when there are no
  // intervals, so the two short reads below need no check.
  if (!MIGRtpsGuid_deserialize(nullptr, &w->virtualGuid, &me->stream) || !QEXCdrStream_checkSize(&me->stream, 4)) {
    invalid(method);
    return nullptr;
  }
  if (me->hasIntervals) {
    uint16_t blockLength = 0;
    MIGRtpsStream_readShort(&me->stream, &w->intervalCount);
    MIGRtpsStream_readShort(&me->stream, &blockLength);
    // The block holds the intervals and the 4-octet epoch.
    if (blockLength < 16 || !QEXCdrStream_checkSize(&me->stream, blockLength)) {
      invalid(method);
      return nullptr;
    }
    // A blockLength of 24 gives a 20-octet interval stream and leaves 4 octets for the epoch.
    // Skipping the intervals here keeps the main stream aligned with the next writer, however many
    // intervals the caller reads.
    QEXCdrStream_set(&w->intervalStream, QEXCdrStream_getCurrentPosition(&me->stream), blockLength - 4);
    QEXCdrStream_setEndian(&w->intervalStream, QEXCdrStream_getEndian(&me->stream));
    QEXCdrStream_skipNByteFast(&me->stream, blockLength - 4u);
  } else {
    QEXCdrStream_set(&w->intervalStream, QEXCdrStream_getCurrentPosition(&me->stream), 0);
  }
  if (!MIGRtpsStream_readWord(&me->stream, &w->epoch)) {
    invalid(method);
    return nullptr;
  }
  return w;
}

REDASequenceNumberListInterval *MIGRtpsAppAckPerVirtualWriter_getFirstInterval(MIGRtpsAppAckPerVirtualWriter *me) {
  MIG_precondition(SUB, "MIGRtpsAppAckPerVirtualWriter_getFirstInterval", me == nullptr, return nullptr);
  me->intervalIndex = 0;
  me->listIterator = nullptr;
  me->singleIntervalReturned = 0;
  if (me->intervalList == nullptr && me->singleInterval == nullptr) {
    QEXCdrStream_resetPosition(&me->intervalStream);
  }
  return MIGRtpsAppAckPerVirtualWriter_getNextInterval(me);
}

REDASequenceNumberListInterval *MIGRtpsAppAckPerVirtualWriter_getNextInterval(MIGRtpsAppAckPerVirtualWriter *me) {
  const char *method = "MIGRtpsAppAckPerVirtualWriter_getNextInterval";
  MIG_precondition(SUB, method, me == nullptr, return nullptr);
  if (me->intervalList != nullptr) {
    if (me->intervalIndex >= REDASequenceNumberIntervalList_getIntervalCount(me->intervalList)) {
      return nullptr;
    }
    // The call passes only the list, which keeps the position itself, so two walks over one list
    // would disturb each other.
    me->listIterator = me->intervalIndex == 0 ? REDASequenceNumberIntervalList_getFirstInterval(me->intervalList)
                                              : REDASequenceNumberIntervalList_getNextInterval(me->intervalList);
    ++me->intervalIndex;
    return me->listIterator;
  }
  if (me->singleInterval != nullptr) {
    if (me->singleIntervalReturned) {
      return nullptr;
    }
    me->singleIntervalReturned = 1;
    me->intervalIndex = 1;
    return me->singleInterval;
  }
  if (me->intervalIndex >= me->intervalCount) {
    return nullptr;
  }
  ++me->intervalIndex;
  QEXCdrStream *s = &me->intervalStream;
  // This check stands in for the four reads below, 20 octets in all, whose results are not tested.
  if (QEXCdrStream_getBuffer(s) == nullptr || !QEXCdrStream_checkSize(s, MIG_RTPS_APP_ACK_INTERVAL_HEADER_SIZE)) {
    invalid(method);
    return nullptr;
  }
  REDASequenceNumberListInterval *interval = &me->currentInterval;
  // Zeroing leaves userDataValid at 0 and the user data empty for the early return below.
  std::memset(static_cast<void *>(interval), 0, sizeof *interval);
  uint8_t flagsPair[2];
  uint16_t userDataLength = 0;
  readSequenceNumber(s, &interval->firstSn);
  readSequenceNumber(s, &interval->lastSn);
  // Copying the flags as raw octets keeps their order independent of the stream's endianness.
  std::memcpy(flagsPair, QEXCdrStream_getCurrentPosition(s), 2);
  QEXCdrStream_skipNByteFast(s, 2);
  MIGRtpsStream_readShort(s, &userDataLength);
  if ((flagsPair[1] & MIG_RTPS_APP_ACK_INTERVAL_FLAG_NO_USER_DATA) != 0) {
    return interval;
  }
  // User data that is present but empty is still valid, unlike an interval flagged as having none.
  interval->userDataValid = 1;
  if (userDataLength == 0) {
    return interval;
  }
  // User data is padded to a multiple of 4: a length of 5 occupies 8 octets, and 8 stays 8. The
  // 32-bit type keeps 65535 from wrapping when rounded up to 65536.
  uint32_t padded = (static_cast<uint32_t>(userDataLength) + 3u) & ~3u;
  if (!QEXCdrStream_checkSize(s, static_cast<int32_t>(padded))) {
    invalid(method);
    return nullptr;
  }
  // The length reported excludes the padding, and the pointer refers into the received buffer, so
  // it is good only as long as that buffer.
  interval->userData.length = userDataLength;
  interval->userData.pointer = QEXCdrStream_getCurrentPosition(s);
  QEXCdrStream_skipNByteFast(s, padded);
  return interval;
}
