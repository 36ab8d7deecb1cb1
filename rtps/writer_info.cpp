/*
 * Gives one first/next interface over two kinds of writer-info list: nodes that the caller links
 * together, and a serialized buffer that is decoded step by step. An init call picks the kind, and
 * the other functions branch on it. For a buffer, a single current record is refilled at each
 * step, and the stream position together with the writer and entry indexes says where the walk
 * stands. A walk therefore starts with the first writer, then its first entry, and a returned
 * pointer shows the new values after the next step. Adding, removing and sizing work on linked
 * nodes only.
 */
#include "rtps/writer_info.h"

#include <cstring>

#include "rtps/primitives.h"
#include "rtps/rtps_log.h"
#include "rtps/stream_reader.h"

namespace {

constexpr uint32_t SUB = MIGLog_SUBMODULE_RTPS;

const char *const NOT_SUPPORTED = "not supported for serialized list";
const char *const GUID_FAILURE = "error occurred getting Virtual Writer's GUID ";
const char *const WRITER_ID_FAILURE = "error occurred getting Writer's writerId";
const char *const COUNT_FAILURE = "error occurred getting Writer's numVirtualGuids";
// In the order in which readVirtualEntry reads the four numbers, since its loop index picks the
// message.
const char *const SN_FAILURES[4] = {
    "error occurred getting Virtual Writer's last received virtual SN ",
    "error occurred getting Virtual Writer's last available virtual SN ",
    "error occurred getting Virtual Writer's last received RTPS SN ",
    "error occurred getting Virtual Writer's last available RTPS SN ",
};

void logError(const char *method, const char *text) {
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_s, text);
}

// The pointer doubles as the marker of the kind: initFromInlineList refuses null, and
// initFromBuffer leaves it null.
inline bool isInline(const MIGRtpsWriterInfoList *me) { return me->writerInfoList != nullptr; }

// Skipping and rewinding multiply by this size: 48 octets with a GUID per entry, 32 with a shared
// one. Zero under N makes those moves cover no distance.
int32_t entrySize(const MIGRtpsWriterInfoList *me) {
  if (me->noVirtualWriters) {
    return 0;
  }
  return me->guidPerVirtualWriter ? MIG_RTPS_VIRTUAL_WRITER_INFO_SIZE_WITH_GUID : MIG_RTPS_VIRTUAL_WRITER_INFO_SIZE;
}

// Reads the writer id (with several writers) and the entry count (unless there are none) of the
// writer at the stream's position into the current writer info.
bool readWriterHeader(MIGRtpsWriterInfoList *me, const char *method) {
  MIGRtpsWriterInfo *w = &me->currentWriterInfo;
  if (me->severalWriters) {
    // The id is read in network order, whatever byte order the flags chose for the other words.
    // Only the object id is replaced; the prefix stays that of the sending writer.
    if (!MIGRtpsStream_readNetworkWord(&me->stream, &w->writerGuid.objectId)) {
      logError(method, WRITER_ID_FAILURE);
      return false;
    }
  }
  // The record is reused, so a count left from the previous writer must not survive when N is set
  // or the read fails.
  w->numVirtualWriters = 0;
  if (!me->noVirtualWriters) {
    uint32_t count = 0;
    // The field is a signed 32-bit value, so 0x80000000 and above would turn negative. A count
    // larger than the content passes here and is caught when entries are read or skipped.
    if (!MIGRtpsStream_readWord(&me->stream, &count) || count > INT32_MAX) {
      logError(method, COUNT_FAILURE);
      return false;
    }
    w->numVirtualWriters = static_cast<int32_t>(count);
  }
  return true;
}

}  // namespace

int MIGRtpsWriterInfoList_initFromInlineList(MIGRtpsWriterInfoList *me, REDAInlineList *writerInfoList) {
  MIG_precondition(SUB, "MIGRtpsWriterInfoList_initFromInlineList", me == nullptr || writerInfoList == nullptr,
                   return 0);
  // Zeroing also clears the writer iterator, so asking for the next writer before the first gives
  // null.
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  me->writerInfoList = writerInfoList;
  // The record points back into this very object, so an initialized list cannot simply be moved to
  // another address.
  me->currentWriterInfo.parent = me;
  return 1;
}

int MIGRtpsWriterInfoList_initFromBuffer(MIGRtpsWriterInfoList *me, char *content, int32_t length, uint8_t flags,
                                         const MIGRtpsGuid *sendingWriterGuid) {
  MIG_precondition(SUB, "MIGRtpsWriterInfoList_initFromBuffer",
                   me == nullptr || (content == nullptr && length != 0) || length < 0 || sendingWriterGuid == nullptr,
                   return 0);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXCdrStream_init(&me->stream);
  QEXCdrStream_set(&me->stream, content, length);
  // Bit 0 selects the byte order; the other three flags tested below fix the layout for the whole
  // walk.
  QEXCdrStream_setEndian(&me->stream, static_cast<uint8_t>(flags & 0x01));
  me->severalWriters = (flags & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W) != 0;
  me->guidPerVirtualWriter = (flags & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V) != 0;
  me->noVirtualWriters = (flags & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N) != 0;
  // Without W this is the GUID of the only writer. With W its prefix is kept and each header
  // supplies the object id.
  me->currentWriterInfo.writerGuid = *sendingWriterGuid;
  me->currentWriterInfo.parent = me;
  return 1;
}

int MIGRtpsWriterInfoList_addWriterInfo(MIGRtpsWriterInfoList *me, MIGRtpsWriterInfo *writerInfo) {
  const char *method = "MIGRtpsWriterInfoList_addWriterInfo";
  MIG_precondition(SUB, method, me == nullptr || writerInfo == nullptr, return 0);
  if (!isInline(me)) {
    logError(method, NOT_SUPPORTED);
    return 0;
  }
  // The caller's node is linked, not copied, so the record must outlive its membership. A record
  // already in the list keeps its place.
  REDAInlineList_assertNodeToBackEA(me->writerInfoList, &writerInfo->node);
  writerInfo->parent = me;
  return 1;
}

int MIGRtpsWriterInfoList_removeAllWriterInfo(MIGRtpsWriterInfoList *me) {
  const char *method = "MIGRtpsWriterInfoList_removeAllWriterInfo";
  MIG_precondition(SUB, method, me == nullptr, return 0);
  if (!isInline(me)) {
    logError(method, NOT_SUPPORTED);
    return 0;
  }
  REDAInlineList_removeAllNodesEA(me->writerInfoList);
  // The iterator would otherwise still point at a node that has left the list. The removed
  // records' parent pointers are not touched here.
  me->writerIterator = nullptr;
  return 1;
}

int32_t MIGRtpsWriterInfoList_getWriterInfoListSize(MIGRtpsWriterInfoList *me) {
  const char *method = "MIGRtpsWriterInfoList_getWriterInfoListSize";
  // Errors give -1, because 0 is the proper size of an empty list.
  MIG_precondition(SUB, method, me == nullptr, return -1);
  if (!isInline(me)) {
    logError(method, NOT_SUPPORTED);
    return -1;
  }
  return me->writerInfoList->_size;
}

MIGRtpsWriterInfo *MIGRtpsWriterInfoList_getFirstWriterInfo(MIGRtpsWriterInfoList *me) {
  const char *method = "MIGRtpsWriterInfoList_getFirstWriterInfo";
  MIG_precondition(SUB, method, me == nullptr, return nullptr);
  if (isInline(me)) {
    // The cast from node to record needs the node to be the first member of MIGRtpsWriterInfo. An
    // empty list gives null.
    me->writerIterator = reinterpret_cast<MIGRtpsWriterInfo *>(REDAInlineList_getFirst(me->writerInfoList));
    return me->writerIterator;
  }
  // Each call starts over from the beginning of the buffer, which makes repeated walks possible.
  QEXCdrStream_resetPosition(&me->stream);
  MIGRtpsWriterInfo *w = &me->currentWriterInfo;
  // The shared GUID stands once, ahead of the writers. It goes into the current entry, where it
  // stays because readVirtualEntry overwrites the GUID only under V.
  if (!me->noVirtualWriters && !me->guidPerVirtualWriter) {
    if (!MIGRtpsGuid_deserialize(nullptr, &w->currentVirtualWriterInfo.virtualGuid, &me->stream)) {
      logError(method, GUID_FAILURE);
      return nullptr;
    }
  }
  // Without W the content holds no writer count and describes exactly one writer.
  me->numWriters = 1;
  if (me->severalWriters) {
    uint32_t count = 0;
    if (!MIGRtpsStream_readWord(&me->stream, &count) || count > INT32_MAX) {
      logError(method, "error occurred getting WriterList's numWriters");
      return nullptr;
    }
    me->numWriters = static_cast<int32_t>(count);
  }
  // Cleared before the header is read, so a header that fails leaves the walk unstarted and later
  // steps are refused.
  me->writerStarted = 0;
  me->writerIndex = 0;
  me->virtualStarted = 0;
  me->virtualIndex = 0;
  if (me->numWriters == 0) {
    return nullptr;
  }
  if (!readWriterHeader(me, method)) {
    return nullptr;
  }
  me->writerStarted = 1;
  ++me->writerIndex;
  return w;
}

MIGRtpsWriterInfo *MIGRtpsWriterInfoList_getNextWriterInfo(MIGRtpsWriterInfoList *me) {
  const char *method = "MIGRtpsWriterInfoList_getNextWriterInfo";
  MIG_precondition(SUB, method, me == nullptr, return nullptr);
  if (isInline(me)) {
    // Null means either that the walk has not begun or that it is over, so stepping past the end
    // stays at null.
    if (me->writerIterator == nullptr) {
      return nullptr;
    }
    me->writerIterator = reinterpret_cast<MIGRtpsWriterInfo *>(me->writerIterator->node.next);
    return me->writerIterator;
  }
  if (!me->writerStarted) {
    logError(method, "Call MIGRtpsWriterInfoList_getFirstWriterInfo first");
    return nullptr;
  }
  // Tested before the skip, so the last writer's unread entries are left where they are.
  if (me->writerIndex >= me->numWriters) {
    return nullptr;
  }
  MIGRtpsWriterInfo *w = &me->currentWriterInfo;
  // The next writer's entries have to be started with a call for the first one again.
  me->virtualStarted = 0;
  // The caller may have left entries unread, and the next header lies behind them. With 2 entries
  // of 48 octets and 1 read, 48 remain to be skipped. The product is 64-bit because a count near
  // INT32_MAX times 48 overflows 32 bits.
  int64_t unread = static_cast<int64_t>(w->numVirtualWriters - me->virtualIndex) * entrySize(me);
  if (unread < 0 || !QEXCdrStream_checkSize64(&me->stream, static_cast<uint64_t>(unread))) {
    logError(method, WRITER_ID_FAILURE);
    return nullptr;
  }
  QEXCdrStream_skipNByteFast(&me->stream, static_cast<uint32_t>(unread));
  if (!readWriterHeader(me, method)) {
    return nullptr;
  }
  // The index counts entries of the current writer, so it restarts once the skip has used the old
  // value.
  me->virtualIndex = 0;
  ++me->writerIndex;
  return w;
}

// Finds out whether the record belongs to the writer the stream stands on, by going back to that
// writer's id and comparing. It catches a caller that uses a copy of an earlier record.
int MIGRtpsWriterInfo_checkWriterId(MIGRtpsWriterInfo *me) {
  const char *method = "MIGRtpsWriterInfo_checkWriterId";
  MIG_precondition(SUB, method, me == nullptr || me->parent == nullptr, return 0);
  MIGRtpsWriterInfoList *list = me->parent;
  // Linked nodes have no serialized id, and a buffer without W has a single writer, so there is
  // nothing to compare.
  if (isInline(list) || !list->severalWriters) {
    return 1;
  }
  char *saved = QEXCdrStream_getCurrentPosition(&list->stream);
  int64_t back = static_cast<int64_t>(list->virtualIndex) * entrySize(list);
  // Steps back over the entry count, if there is one, and the id. In a content with W and V, after
  // both 48-octet entries of the first writer the position is 4 + 8 + 96 = 108; going back 96 + 8
  // gives 4, just behind the writer count.
  if (list->virtualStarted) {
    back += (list->noVirtualWriters ? 0 : 4) + 4;
  }
  int64_t offset = QEXCdrStream_getCurrentPositionOffset(&list->stream) - back;
  uint32_t id = 0;
  bool read = offset >= 0 && QEXCdrStream_setCurrentPositionOffset(&list->stream, static_cast<int32_t>(offset)) &&
              MIGRtpsStream_readNetworkWord(&list->stream, &id);
  // Restored before the result is looked at, so the caller can go on reading entries whatever the
  // outcome.
  QEXCdrStream_setCurrentPosition(&list->stream, saved);
  if (!read) {
    logError(method, "error occurred getting Physical Writer's GUID");
    return 0;
  }
  if (id != me->writerGuid.objectId) {
    logError(method, "called with wrong writerInfo");
    return 0;
  }
  return 1;
}

namespace {

// Reads one serialized virtual entry into the current one.
MIGRtpsVirtualWriterInfo *readVirtualEntry(MIGRtpsWriterInfoList *list, const char *method) {
  MIGRtpsWriterInfo *w = &list->currentWriterInfo;
  // The regular end gives null without a log line; a failed read also gives null but logs first.
  if (list->virtualIndex >= w->numVirtualWriters) {
    return nullptr;
  }
  MIGRtpsVirtualWriterInfo *v = &w->currentVirtualWriterInfo;
  if (list->guidPerVirtualWriter && !MIGRtpsGuid_deserialize(nullptr, &v->virtualGuid, &list->stream)) {
    logError(method, GUID_FAILURE);
    return nullptr;
  }
  // Must follow the serialized order and match SN_FAILURES.
  REDASequenceNumber *sns[4] = {&v->lastReceivedVirtualSn, &v->lastAvailableVirtualSn, &v->lastReceivedRtpsSn,
                                &v->lastAvailableRtpsSn};
  for (int i = 0; i < 4; ++i) {
    uint32_t high = 0;
    uint32_t low = 0;
    // Each number is two words, the high one first, and both words follow the content's byte
    // order.
    if (!MIGRtpsStream_readWord(&list->stream, &high) || !MIGRtpsStream_readWord(&list->stream, &low)) {
      logError(method, SN_FAILURES[i]);
      return nullptr;
    }
    sns[i]->high = static_cast<int32_t>(high);
    sns[i]->low = low;
  }
  // Advanced only after a complete entry, because other functions turn this index into a distance
  // in octets.
  ++list->virtualIndex;
  return v;
}

}  // namespace

MIGRtpsVirtualWriterInfo *MIGRtpsWriterInfo_getFirstVirtualWriterInfo(MIGRtpsWriterInfo *me) {
  const char *method = "MIGRtpsWriterInfo_getFirstVirtualWriterInfo";
  MIG_precondition(SUB, method, me == nullptr, return nullptr);
  // The record's own entry list decides, not its parent, so a record that was never added to a
  // list can be walked too.
  if (me->virtualWriterInfoList != nullptr) {
    me->virtualIterator =
        reinterpret_cast<MIGRtpsVirtualWriterInfo *>(REDAInlineList_getFirst(me->virtualWriterInfoList));
    return me->virtualIterator;
  }
  MIGRtpsWriterInfoList *list = me->parent;
  if (list == nullptr || isInline(list)) {
    // An inline writer info without virtual entries.
    me->virtualIterator = nullptr;
    return nullptr;
  }
  if (!list->writerStarted) {
    logError(method, "call MIGRtpsWriterInfoList_getFirstWriterInfo first");
    return nullptr;
  }
  // With 2 entries of 48 octets read, the stream goes back 96 octets. At index 0 it already stands
  // on the first entry.
  if (list->virtualStarted && list->virtualIndex > 0) {
    // Asked again: back to this writer's first entry.
    int64_t offset = QEXCdrStream_getCurrentPositionOffset(&list->stream) -
                     static_cast<int64_t>(list->virtualIndex) * entrySize(list);
    if (offset < 0 || !QEXCdrStream_setCurrentPositionOffset(&list->stream, static_cast<int32_t>(offset))) {
      logError(method, GUID_FAILURE);
      return nullptr;
    }
  }
  // Both values must be set before the id check, which uses them to work out the way back: index 0
  // in a started walk means 8 octets with W and an entry count.
  list->virtualStarted = 1;
  list->virtualIndex = 0;
  if (list->severalWriters && !MIGRtpsWriterInfo_checkWriterId(me)) {
    return nullptr;
  }
  return readVirtualEntry(list, method);
}

MIGRtpsVirtualWriterInfo *MIGRtpsWriterInfo_getNextVirtualWriterInfo(MIGRtpsWriterInfo *me) {
  const char *method = "MIGRtpsWriterInfo_getNextVirtualWriterInfo";
  MIG_precondition(SUB, method, me == nullptr, return nullptr);
  if (me->virtualWriterInfoList != nullptr) {
    if (me->virtualIterator == nullptr) {
      return nullptr;
    }
    me->virtualIterator = reinterpret_cast<MIGRtpsVirtualWriterInfo *>(me->virtualIterator->node.next);
    return me->virtualIterator;
  }
  MIGRtpsWriterInfoList *list = me->parent;
  if (list == nullptr || isInline(list)) {
    return nullptr;
  }
  if (!list->writerStarted || !list->virtualStarted) {
    logError(method,
             "Call MIGRtpsWriterInfoList_getFirstWriterInfo,then MIGRtpsWriterInfo_getFirstVirtualWriterInfo first.");
    return nullptr;
  }
  // Repeated at each step, since the list may have moved to another writer between two calls.
  if (list->severalWriters && !MIGRtpsWriterInfo_checkWriterId(me)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
    return nullptr;
  }
  return readVirtualEntry(list, method);
}

int32_t MIGRtpsWriterInfo_getVirtualWriterInfoListSize(MIGRtpsWriterInfo *me) {
  const char *method = "MIGRtpsWriterInfo_getVirtualWriterInfoListSize";
  MIG_precondition(SUB, method, me == nullptr, return -1);
  if (me->virtualWriterInfoList != nullptr) {
    return me->virtualWriterInfoList->_size;
  }
  // A linked record without an entry list has 0 entries. A serialized one, or one without a
  // parent, ends in the error below.
  if (me->parent != nullptr && isInline(me->parent)) {
    return 0;
  }
  logError(method, NOT_SUPPORTED);
  return -1;
}

// Chooses the most compact layout that can hold the linked records and returns its size, so that
// the flags and the size agree. Unrelated bits in the flags are preserved.
int32_t MIGRtpsWriterInfoList_getSerializedSizeAndFlags(MIGRtpsWriterInfoList *me, uint8_t *flags) {
  const char *method = "MIGRtpsWriterInfoList_getSerializedSizeAndFlags";
  MIG_precondition(SUB, method, me == nullptr, return -1);
  if (!isInline(me)) {
    logError(method, NOT_SUPPORTED);
    return -1;
  }
  uint8_t f = flags != nullptr ? *flags : 0;
  // Starts from the assumption of no entries: N on, W and V off. The walk below then corrects
  // this, so incoming values of these three bits have no influence.
  f = static_cast<uint8_t>((f & ~(MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W |
                                  MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V)) |
                           MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N);
  int64_t writers = me->writerInfoList->_size;
  int64_t entries = 0;
  if (writers >= 2) {
    f |= MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W;
  }
  bool haveReference = false;
  bool differ = false;
  MIGRtpsGuid reference = GUID_UNKNOWN;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(me->writerInfoList); n != nullptr; n = n->next) {
    auto *w = reinterpret_cast<MIGRtpsWriterInfo *>(n);
    // Such a writer does not clear N, but it still counts in the header part of the size.
    if (w->virtualWriterInfoList == nullptr || w->virtualWriterInfoList->_size == 0) {
      continue;
    }
    f &= static_cast<uint8_t>(~MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N);
    for (REDAInlineListNode *e = REDAInlineList_getFirst(w->virtualWriterInfoList); e != nullptr; e = e->next) {
      auto *v = reinterpret_cast<MIGRtpsVirtualWriterInfo *>(e);
      ++entries;
      // Once two GUIDs differ, V is settled and the remaining entries only need counting.
      if (differ) {
        continue;
      }
      if (!haveReference) {
        // GUID_UNKNOWN is never taken as the reference that the other GUIDs are compared with.
        if (MIGRtpsGuid_compare(&v->virtualGuid, &GUID_UNKNOWN) != 0) {
          reference = v->virtualGuid;
          haveReference = true;
        }
      } else if (MIGRtpsGuid_compare(&v->virtualGuid, &reference) != 0) {
        differ = true;
        f |= MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V;
      }
    }
  }
  if (flags != nullptr) {
    *flags = f;
  }
  // Comes after the flags are stored, so an empty list still reports N.
  if (writers == 0) {
    return 0;
  }
  bool w = (f & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_W) != 0;
  bool v = (f & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_V) != 0;
  bool n = (f & MIG_RTPS_HEARTBEAT_VIRTUAL_FLAG_N) != 0;
  // Adds the writer count (W), the shared GUID (neither N nor V), a header per writer and the
  // entries. Two writers without entries take 4 + 2 * 4 = 12 octets: the count and two ids.
  int64_t size = (w ? 4 : 0) + (!n && !v ? 16 : 0) + writers * ((!n ? 4 : 0) + (w ? 4 : 0)) +
                 entries * (v ? MIG_RTPS_VIRTUAL_WRITER_INFO_SIZE_WITH_GUID : (!n ? MIG_RTPS_VIRTUAL_WRITER_INFO_SIZE : 0));
  if (size > INT32_MAX) {
    logError(method, "writer-info list too large");
    return -1;
  }
  return static_cast<int32_t>(size);
}

// Finds the highest last available virtual number announced for one GUID across the writers,
// leaving a walk in progress as it was.
int MIGRtpsWriterInfoList_getLastAvailableVirtualSn(MIGRtpsWriterInfoList *me, REDASequenceNumber *sn,
                                                    const MIGRtpsGuid *virtualGuid) {
  const char *method = "MIGRtpsWriterInfoList_getLastAvailableVirtualSn";
  MIG_precondition(SUB, method, me == nullptr || sn == nullptr || virtualGuid == nullptr, return 0);
  REDASequenceNumber best = {0, 0};
  bool anyWriter = false;
  // Returns true on a match, which ends the search within that writer; each writer contributes its
  // first matching entry only.
  auto consider = [&](const MIGRtpsVirtualWriterInfo *v) {
    if (MIGRtpsGuid_compare(&v->virtualGuid, virtualGuid) == 0) {
      if (REDASequenceNumber_compare(v->lastAvailableVirtualSn, best) > 0) {
        best = v->lastAvailableVirtualSn;
      }
      return true;
    }
    return false;
  };
  if (isInline(me)) {
    // The nodes are walked directly: no iterator of the list or of its writer infos moves.
    for (REDAInlineListNode *n = REDAInlineList_getFirst(me->writerInfoList); n != nullptr; n = n->next) {
      anyWriter = true;
      auto *w = reinterpret_cast<MIGRtpsWriterInfo *>(n);
      if (w->virtualWriterInfoList == nullptr) {
        continue;
      }
      for (REDAInlineListNode *e = REDAInlineList_getFirst(w->virtualWriterInfoList); e != nullptr; e = e->next) {
        if (consider(reinterpret_cast<MIGRtpsVirtualWriterInfo *>(e))) {
          break;
        }
      }
    }
  } else {
    // Decoding moves the stream and refills the record, so the whole state is set aside and put
    // back. The copied record's parent still points to me, which is right again after the restore.
    MIGRtpsWriterInfoList saved = *me;
    for (MIGRtpsWriterInfo *w = MIGRtpsWriterInfoList_getFirstWriterInfo(me); w != nullptr;
         w = MIGRtpsWriterInfoList_getNextWriterInfo(me)) {
      anyWriter = true;
      for (MIGRtpsVirtualWriterInfo *v = MIGRtpsWriterInfo_getFirstVirtualWriterInfo(w); v != nullptr;
           v = MIGRtpsWriterInfo_getNextVirtualWriterInfo(w)) {
        // Stopping early is fine here, because the step to the next writer skips the entries left
        // unread.
        if (consider(v)) {
          break;
        }
      }
    }
    *me = saved;
  }
  // No writer at all, or a first header that could not be read, fails without writing to sn.
  if (!anyWriter) {
    logError(method, "expected at least one writer info in virtual HB");
    return 0;
  }
  // Zero is the starting value and only larger numbers replace it, so it means that no entry
  // announced a positive number for this GUID.
  if (best.high == 0 && best.low == 0) {
    best = SN_UNKNOWN;
  }
  *sn = best;
  return 1;
}
