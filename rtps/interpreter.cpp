/*
 * Walks a received RTPS datagram submessage by submessage and calls the listeners registered for
 * the entities that a submessage names. What INFO submessages say is kept in a per-worker context,
 * which MIGInterpreter_getContext resets and MIGInterpreter_parse then fills; protected parts are
 * decoded into buffers of that context and the walk moves into them. Listeners are records of a
 * database table, changed through locked registration cursors and looked up through a separate
 * dispatch cursor per worker. Shutdown removes the table, the table's finalize call marks the
 * interpreter stopped, and deletion has to wait for that. Most counters are relaxed atomics, while
 * the corrupted-message fields are guarded by the exclusive area.
 */
#include "rtps/interpreter.h"

#include <cstring>

#include "containers/crc32.h"
#include "containers/hashed_skiplist.h"
#include "containers/ordered_data_type.h"
#include "netio/cursor_stack.h"
#include "platform/heap.h"
#include "rtps/rtps_log.h"
#include "rtps/message_format.h"

// Taken by MIGInterperter_new when its caller passes no property; it names no decoder.
const MIGInterpreterProperty MIG_INTERPRETER_PROPERTY_DEFAULT = {0, 0, 0, 0, 32, -1, -1, 9, nullptr};

const QEXLogMessage MIGInterpreter_LOG_SUBMESSAGE_FROM_sXX = {QEXLog_makeId(QEXLog_MODULE_MIG, 2, 0x001),
                                                              "%s from %#X,%#X\n"};
const QEXLogMessage MIGInterpreter_LOG_DROPPED_SUBMESSAGE_sXXXss = {
    QEXLog_makeId(QEXLog_MODULE_MIG, 2, 0x002), "dropped %s submessage from participant 0x%08X,0x%08X,0x%08X: %s%s\n"};

namespace {

constexpr uint32_t SUB = MIGLog_SUBMODULE_INTERPRETER;

// The faults of dropped submessages (each its own kind of drop).
constexpr const char *FAULT_SHORT_BODY = "body shorter than its fields";
constexpr const char *FAULT_INLINE_QOS_OFFSET = "inline QoS offset outside the submessage";
constexpr const char *FAULT_SET_BITS = "number set of more than 256 bits";
constexpr const char *FAULT_FRAGMENTS = "fragment numbers or sizes outside the sample";
constexpr const char *FAULT_REPLY_LOCATORS = "reply locator list runs past the submessage";
constexpr const char *FAULT_CRC_PLACE = "CRC submessage outside the message header or its covered length";
constexpr const char *FAULT_CUT_HEADER = "submessage header cut short by the end of the datagram";
constexpr const char *FAULT_LENGTH = "submessage longer than the rest of the datagram";
constexpr const char *LISTENER_TABLE_NAME = "listener";
// A creation that failed after its table was made: the table's finalize call frees the rest.
constexpr int32_t STATE_ABANDONED = -1;

// The three writers whose submessages are accepted unprotected when the messages must be
// protected: participant announcements, stateless messages and the volatile secure channel.
constexpr MIGRtpsObjectId UNPROTECTED_WRITERS[] = {0x000100C2u, 0x000201C3u, 0xFF0202C3u};

// The read-only area of a listener record.
struct ListenerRecord {
  MIGInterpreterListener *listener;
  MIGInterpreterListenerStorage storage;
};
static_assert(sizeof(ListenerRecord) == sizeof(void *) + MIG_INTERPRETER_LISTENER_STORAGE_SIZE,
              "the listener record compares as raw octets and must have no padding");
// The table handles the key with the QuintUInt functions, so it has to be exactly the three prefix
// words, the remote object id and the local object id: 5 * 4 = 20 octets.
static_assert(sizeof(MIGInterpreterListenerKey) == 20, "the listener key is five words");

// The sign follows the raw octets of a pointer and has no meaning of its own; what counts is that
// equal records give 0.
int32_t compareListenerRecord(const void *a, const void *b) { return std::memcmp(a, b, sizeof(ListenerRecord)); }

// Statistics counters: several receive threads add to them at once.
inline void countUp(uint32_t &counter) { std::atomic_ref<uint32_t>(counter).fetch_add(1, std::memory_order_relaxed); }
// The parameter is not const because std::atomic_ref<uint32_t> cannot be bound to a const object.
inline uint32_t countOf(uint32_t &counter) { return std::atomic_ref<uint32_t>(counter).load(std::memory_order_relaxed); }

// Reads four octets without a length check, so the caller must have made sure that they exist.
// Both RTPS and RTPX are accepted.
inline bool isMagic(const char *p) {
  return p[0] == 'R' && p[1] == 'T' && p[2] == 'P' && (p[3] == 'S' || p[3] == 'X');
}

// The ids this system adds in the protocol's own range: they carry this system's meaning only in
// messages from this vendor.
constexpr bool isExtensionSubmessage(int id) {
  // The range test leans on the numeric order of the ids: an id placed between these two counts as
  // an extension too. From another vendor such a submessage is stepped over by its length.
  return id == MIG_RTPS_DATA_SESSION || (id >= MIG_RTPS_ACK_BATCH && id <= MIG_RTPS_HEARTBEAT_VIRTUAL);
}

// The name of an id for log lines; id 31 has no entry in the table.
inline const char *submessageName(uint8_t id) {
  // The fallback keeps a null pointer out of the %s of the log messages.
  const char *name = MIGRtps_getSubmessageIdName(id);
  return name != nullptr ? name : "UNKNOWN";
}

// This range also depends on the numeric order of the ids. What it lets through goes to
// handleEntity, which takes the body to begin with entity ids or with the data fields in front of
// them.
inline bool isEntitySubmessage(int id) {
  return id == MIG_RTPS_ACK || id == MIG_RTPS_HEARTBEAT || id == MIG_RTPS_GAP ||
         (id >= MIG_RTPS_NACK_FRAG && id <= MIG_RTPS_HEARTBEAT_VIRTUAL);
}
// These kinds carry two octets of extra flags and two of octetsToInlineQos before the entity ids,
// which is why handleEntity asks for 12 octets instead of 8.
inline bool isDataSubmessage(int id) {
  return id == MIG_RTPS_DATA_SESSION || id == MIG_RTPS_DATA || id == MIG_RTPS_DATA_FRAG || id == MIG_RTPS_DATA_BATCH;
}
// The kinds a reader sends: their remote object id is the readerId.
inline bool isReaderSubmessage(int id) {
  // MIG_RTPS_APP_ACK_CONF is not listed, so its remote entity is the writer, as for data and
  // heartbeats.
  return id == MIG_RTPS_ACK || id == MIG_RTPS_NACK_FRAG || id == MIG_RTPS_ACK_BATCH || id == MIG_RTPS_ACK_SESSION ||
         id == MIG_RTPS_APP_ACK;
}

// Both the timing level and this submodule must be switched on. The loads are relaxed, so a
// changed mask may take effect a few messages later.
bool timingEnabled() {
  return (MIGLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & MIGLog_LEVEL_TIMING) != 0 &&
         (MIGLog_g_module.submoduleMask.load(std::memory_order_relaxed) & SUB) != 0;
}

// One kind for the whole process, shared by all interpreters. MIGInterpreterWorkerStat_init
// publishes it and MIGInterpreterWorkerStat_finalize takes it away again.
std::atomic<REDAObjectPerWorker *> g_workerStatKind{nullptr};

// Without a clock *time keeps its old value and a warning is logged, so callers that need a
// defined result set one beforehand.
void getTime(MIGInterpreter *me, QEXNtpTime *time, const char *method) {
  if (me->clock == nullptr || !me->clock->getTime(me->clock, time)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &MIGLog_GET_TIME_FAILURE);
  }
}

// The result may point into text, so it has to be used while the caller's buffer is still alive.
const char *keyToString(const MIGInterpreterListenerKey *key, char *text, int32_t size) {
  REDABuffer buffer = {size, text};
  const char *s = REDAOrderedDataType_toStringQuintUInt(key, &buffer);
  return s != nullptr ? s : "?";
}

// Checks the parts of an entity submessage's body that its readers take without a check of their
// own: fixed fields and the bitmap's word count. Returns 0 when the body is sound, otherwise the
// octets the body would need (or -1 for a bit count above 256). *bitCount is the set's bit count as
// checked (-1 for kinds without a set).
int32_t entityBodyShortfall(int id, const char *body, int32_t length, bool little, int32_t *bitCount) {
  *bitCount = -1;
  int32_t fixed = 0;         // octets before the set's bit count (or the whole fixed part)
  int32_t afterWords = 0;    // octets after the set's words
  bool hasSet = false;
  // Offsets count from ctx->submessageBody, which handleEntity has already moved past the two
  // object ids. The 8 octets of a plain DATA are therefore just its sequence number.
  switch (id) {
    case MIG_RTPS_ACK:
    case MIG_RTPS_ACK_BATCH:
    case MIG_RTPS_ACK_SESSION:
      fixed = 8, afterWords = 4, hasSet = true;  // lead, bit count, words, count
      break;
    case MIG_RTPS_NACK_FRAG:
      fixed = 12, afterWords = 4, hasSet = true;  // writerSN, base, bit count, words, count
      break;
    case MIG_RTPS_GAP:
      fixed = 16, afterWords = 0, hasSet = true;  // gapStart, base, bit count, words
      break;
    case MIG_RTPS_HEARTBEAT:
      fixed = 20;
      break;
    case MIG_RTPS_HEARTBEAT_BATCH:
    case MIG_RTPS_HEARTBEAT_SESSION:
      fixed = 36;
      break;
    case MIG_RTPS_HEARTBEAT_FRAG:
      fixed = 16;
      break;
    case MIG_RTPS_DATA:
      fixed = 8;
      break;
    case MIG_RTPS_DATA_SESSION:
      fixed = 16;
      break;
    case MIG_RTPS_DATA_BATCH:
      fixed = 24;
      break;
    case MIG_RTPS_DATA_FRAG:
      fixed = 20;
      break;
    case MIG_RTPS_APP_ACK:
    case MIG_RTPS_APP_ACK_CONF:
    case MIG_RTPS_HEARTBEAT_VIRTUAL:
      fixed = 4;  // a count; the contents are read through bounded streams
      break;
    default:
      break;
  }
  // Kinds without a set need no more than their fixed part. An id that the switch does not list
  // has a fixed part of 0 and passes with a body of any length.
  if (!hasSet) {
    return length < fixed ? fixed : 0;
  }
  // The bit count itself must be inside the body before it is read: a GAP needs 16 + 4 = 20 octets
  // for that alone.
  if (length < fixed + 4) {
    return fixed + 4;
  }
  uint32_t bits = MIGRtps_read32(body + fixed, little);
  // The limit comes before the arithmetic below, so the cast to a signed number and the
  // multiplication cannot overflow; 256 bits make at most 8 words.
  if (bits > 256) {
    return -1;
  }
  // Bits are rounded up to whole words. An ACK with 40 bits needs 8 + 4 + 4 * 2 + 4 = 24 octets,
  // and one with an empty set still needs 16.
  int32_t needed = fixed + 4 + 4 * static_cast<int32_t>((bits + 31) / 32) + afterWords;
  if (length < needed) {
    return needed;
  }
  *bitCount = static_cast<int32_t>(bits);
  return 0;
}

// The fragment fields of a DATA_FRAG body (writerSN first), read once; false when no fragment of
// the submessage could be part of the sample they describe.
bool readFragmentGeometry(const char *body, bool little, MIGInterpreterFragmentGeometry *g) {
  // Reads up to octet 20 without a check of its own; entityBodyShortfall must have accepted the
  // DATA_FRAG body first.
  g->startingNumber = MIGRtps_read32(body + 8, little);
  g->fragmentCount = MIGRtps_read16(body + 12, little);
  g->fragmentSize = MIGRtps_read16(body + 14, little);
  g->sampleSize = MIGRtps_read32(body + 16, little);
  // Fragment numbers start at 1, so 0 would wrap in the subtraction below. A fragment size of 0
  // would make both products 0 and let any numbers pass for a sample that is not empty.
  if (g->fragmentSize == 0 || g->startingNumber == 0) {
    return false;
  }
  // The first and the last fragment of the submessage start inside the sample; the last fragment
  // of a sample may be shorter than the others.
  uint64_t lastIndex = static_cast<uint64_t>(g->startingNumber) - 1 + (g->fragmentCount > 0 ? g->fragmentCount - 1 : 0);
  // With starting number 3, two fragments of 1000 octets and a sample of 3500, the fragments start
  // at 2000 and 3000 and are accepted; a sample of 3000 is refused, as the second would start at
  // its end. The products are 64-bit because a 32-bit number times a 16-bit size can exceed 32
  // bits. An empty sample fails as well.
  return (static_cast<uint64_t>(g->startingNumber) - 1) * g->fragmentSize < g->sampleSize &&
         lastIndex * g->fragmentSize < g->sampleSize;
}

// Where the walk stands in the datagram and in decoded buffers.
struct WalkState {
  // datagram and datagramEnd stay fixed during the walk, unlike position and end: the CRC check
  // and the SRTPS decode work from the start of the received octets.
  char *datagram;           // the received octets
  char *datagramEnd;
  char *position;
  char *end;                // end of the current buffer
  bool decodedMessage;      // the current buffer is a decoded SRTPS message
  bool inSecureSubmessage;  // the current buffer is one decoded SEC_PREFIX range
  char *resumePosition;     // where the enclosing buffer goes on after the secure range
  char *resumeEnd;
  bool dispatchToLocal;     // the latest INFO_DST names this participant
};

// NEXT continues behind the submessage, SWITCHED means that the handler has set position and end
// itself, and END gives up the rest of the datagram, which is then not counted as parsed.
enum class Step { NEXT, SWITCHED, END };

// A submessage whose lengths do not add up: the detail as a warning, the drop as a counted,
// rate-limited error.
void malformed(MIGInterpreterContext *ctx, const char *method, const char *fault, int32_t have, int32_t need) {
  // The drop is logged under ctx->submessageId, so that field must already describe the faulty
  // submessage.
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_INSUFFICIENT_SPACE_dd, have, need);
  MIGInterpreter_dropMalformedSubmessage(ctx, fault);
}

// Calls the listeners for one submessage. The key is taken by value because the fallback to the
// unknown prefix overwrites its prefix. The cursor must have been started, which
// MIGInterpreter_parse does once per datagram.
void dispatch(MIGInterpreter *me, MIGInterpreterContext *ctx, MIGInterpreterListenerKey key,
              const QEXNtpTime *receptionTime, MIGInterpreterWorkerStat *timing, REDAWorker *worker) {
  REDACursor *cursor = ctx->dispatchCursor;
  auto call = [&]() {
    const auto *record = static_cast<const ListenerRecord *>(REDACursor_getReadOnlyArea(cursor));
    if (record == nullptr || record->listener == nullptr || record->listener->onSubmessage == nullptr) {
      return;
    }
    // Listener and storage are copied out of the table record before the call, so the callback
    // gets a local copy of the storage octets. That copy ends with the call, and a listener must
    // not keep the pointer.
    MIGInterpreterListener *listener = record->listener;
    MIGInterpreterListenerStorage storage = record->storage;
    // Taken again for each listener, so after a dispatch to several of them the record shows the
    // time of the last call.
    if (timing != nullptr) {
      getTime(me, &timing->dispatchTime, "MIGInterpreter_parse");
    }
    listener->onSubmessage(listener, ctx, receptionTime, storage.octets, worker);
  };
  // A submessage that names its local endpoint reaches at most one listener: the one for the exact
  // remote GUID or, failing that, the one registered with a zero prefix. A listener found for the
  // exact GUID hides the other.
  if (key.localObjectId != MIG_RTPS_OBJECT_ID_UNKNOWN) {
    if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
      key.remotePrefix = MIGRtpsGuidPrefix{0, 0, 0};
      if (!REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
        return;
      }
    }
    call();
    return;
  }
  // Every local endpoint of the remote entity: the listeners of the exact remote GUID in key
  // order, or, when it has none, those of the unknown prefix.
  auto sameRemote = [&](const MIGInterpreterListenerKey &wanted) {
    const auto *k = static_cast<const MIGInterpreterListenerKey *>(REDACursor_getKey(cursor));
    return k != nullptr && MIGRtpsGuidPrefix_equals(k->remotePrefix, wanted.remotePrefix) &&
           k->remoteObjectId == wanted.remoteObjectId;
  };
  // The local object id is 0 here, the smallest value, so the search for an equal or larger key
  // lands on the first listener of the remote entity. This needs a key order in which the local
  // object id comes last. The position found may belong to another remote entity, hence the
  // sameRemote test.
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &key) || !sameRemote(key)) {
    key.remotePrefix = MIGRtpsGuidPrefix{0, 0, 0};
    if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &key) || !sameRemote(key)) {
      return;
    }
  }
  // key holds whichever prefix matched, exact or zero, so the loop stays within that one group and
  // does not mix the two.
  do {
    call();
  } while (REDACursor_gotoNext(cursor) && sameRemote(key));
}

// An entity submessage: header fields into the context, checks, then the listeners.
Step handleEntity(MIGInterpreter *me, MIGInterpreterContext *ctx, WalkState &walk, char *body, int32_t length,
                  bool little, const QEXNtpTime *receptionTime, MIGInterpreterWorkerStat *timing,
                  REDAWorker *worker) {
  const char *method = "MIGInterpreter_parse";
  int id = ctx->submessageId;
  bool data = isDataSubmessage(id);
  // Two object ids make 8 octets; the data kinds add 2 for the extra flags and 2 for
  // octetsToInlineQos.
  int32_t minimum = data ? 12 : 8;
  if (length < minimum) {
    malformed(ctx, method, FAULT_SHORT_BODY, length, minimum);
    return Step::END;
  }
  char *p = body;
  uint16_t octetsToInlineQos = 0;
  if (data) {
    // The extra flags are read high octet first whatever the E flag says, whereas
    // octetsToInlineQos follows the submessage's byte order.
    ctx->extraFlags = MIGRtps_read16(p, false);
    octetsToInlineQos = MIGRtps_read16(p + 2, little);
    p += 4;
  }
  // Object ids are big-endian on the wire even in a little-endian submessage.
  ctx->readerObjectId = MIGRtps_readBigEndian32(p);
  ctx->writerObjectId = MIGRtps_readBigEndian32(p + 4);
  p += 8;
  // From here on the body and its length leave out the fields already read: a DATA body of 40
  // octets becomes 28. The checks below and the listeners count from this point.
  ctx->submessageBody = p;
  ctx->submessageLength = length - minimum;

  // When messages must be protected, an entity submessage is accepted only out of a decoded SRTPS
  // message, with the exempt writers as the exception. A decoded SEC_PREFIX range alone does not
  // satisfy this test. A refusal ends the walk, so later submessages of the datagram are not
  // looked at either.
  if (me->rtpsProtected.load(std::memory_order_acquire) != 0 && !walk.decodedMessage) {
    bool exempt = false;
    for (MIGRtpsObjectId w : UNPROTECTED_WRITERS) {
      exempt = exempt || ctx->writerObjectId == w;
    }
    if (!exempt) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                  "received unencoded rtps message. Unacceptable due to is_rtps_protected = true");
      return Step::END;
    }
  }
  if (data) {
    // The inline QoS must start inside the body that follows writerObjectId.
    if (octetsToInlineQos < 8 || octetsToInlineQos - 8 > ctx->submessageLength) {
      // Both numbers are given from the end of the octetsToInlineQos field, so the 8 octets of the
      // object ids are added back to the remaining length.
      malformed(ctx, method, FAULT_INLINE_QOS_OFFSET, ctx->submessageLength + 8, octetsToInlineQos);
      return Step::END;
    }
    // The wire value counts from the end of its own field and so includes the 8 octets of the two
    // object ids. A wire value of 16 becomes 8, which is just behind the sequence number of a
    // plain DATA.
    ctx->octetsToInlineQos = static_cast<uint16_t>(octetsToInlineQos - 8);
  }
  // After this check the fixed fields and the set's words are known to lie inside the body, and
  // setBitCount tells a listener how many bits there are.
  int32_t shortfall = entityBodyShortfall(id, ctx->submessageBody, ctx->submessageLength, little, &ctx->setBitCount);
  if (shortfall < 0) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                "bitmap size in submessage");
    MIGInterpreter_dropMalformedSubmessage(ctx, FAULT_SET_BITS);
    return Step::END;
  }
  if (shortfall > 0) {
    malformed(ctx, method, FAULT_SHORT_BODY, ctx->submessageLength, shortfall);
    return Step::END;
  }
  // Cleared for each entity submessage, so that the numbers of an earlier DATA_FRAG are not taken
  // for those of the current one.
  ctx->fragment = MIGInterpreterFragmentGeometry{};
  if (id == MIG_RTPS_DATA_FRAG && !readFragmentGeometry(ctx->submessageBody, little, &ctx->fragment)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                "fragment numbers or sizes in submessage");
    MIGInterpreter_dropMalformedSubmessage(ctx, FAULT_FRAGMENTS);
    return Step::END;
  }
  // Tested after the checks, so a malformed submessage ends the datagram even when it is meant for
  // another participant. The context fields are filled in that case too.
  if (!walk.dispatchToLocal) {
    return Step::NEXT;
  }
  // The key is seen from this participant: for an ACK the remote entity is the reader that sent it
  // and the local one is the writer, while for DATA or HEARTBEAT the two ids change places.
  MIGInterpreterListenerKey key;
  key.remotePrefix = ctx->sourceGuidPrefix;
  if (isReaderSubmessage(id)) {
    key.remoteObjectId = ctx->readerObjectId;
    key.localObjectId = ctx->writerObjectId;
  } else {
    key.remoteObjectId = ctx->writerObjectId;
    key.localObjectId = ctx->readerObjectId;
  }
  dispatch(me, ctx, key, receptionTime, timing, worker);
  return Step::NEXT;
}

// An IPv4 address takes the last four of the 16 octets, high octet first: 0x01020304 puts 1, 2, 3
// and 4 into octets 12 to 15.
inline void setIpv4(unsigned char address[16], uint32_t value) {
  std::memset(address, 0, 16);
  MIGRtps_writeBigEndian32(reinterpret_cast<char *>(address) + 12, value);
}
inline bool isZeroAddress(const unsigned char address[16]) {
  for (int i = 0; i < 16; ++i) {
    if (address[i] != 0) {
      return false;
    }
  }
  return true;
}

// A reply locator and the address and port fields that mirror it; kind invalid clears all three.
void setReply(QEXNetioLocator &locator, unsigned char address[16], uint32_t &port, int32_t kind,
              const unsigned char newAddress[16], uint32_t newPort) {
  // The whole locator is cleared first, so fields that are not set below hold zeros.
  std::memset(&locator, 0, sizeof locator);
  locator.kind = kind;
  // This return comes before the copies, which lets the clearing helpers pass a null address. An
  // invalid kind read from the wire takes the same way out, and its address and port are dropped.
  if (kind == QEX_NETIO_LOCATOR_KIND_INVALID) {
    std::memset(address, 0, 16);
    port = 0;
    return;
  }
  std::memcpy(locator.address.network_ordered_value, newAddress, 16);
  locator.port = newPort;
  std::memcpy(address, newAddress, 16);
  port = newPort;
}
void clearUnicastReply(MIGInterpreterContext *ctx) {
  setReply(ctx->unicastReplyLocator, ctx->unicastReplyAddress, ctx->unicastReplyPort, QEX_NETIO_LOCATOR_KIND_INVALID,
           nullptr, 0);
}
void clearMulticastReply(MIGInterpreterContext *ctx) {
  setReply(ctx->multicastReplyLocator, ctx->multicastReplyAddress, ctx->multicastReplyPort,
           QEX_NETIO_LOCATOR_KIND_INVALID, nullptr, 0);
}

// One locator list of INFO_REPLY at *p (a count, then kind, port and 16 address octets per
// locator): the first locator goes to the reply fields, or none for an empty list. False, with
// *p unchanged, when the list runs past end.
bool readReplyLocatorList(const char *&p, const char *end, bool little, QEXNetioLocator &locator,
                          unsigned char address[16], uint32_t &port) {
  if (end - p < 4) {
    return false;
  }
  // The count comes from the wire, so the product is formed in 64 bits: 178956971 locators of 24
  // octets would wrap to 8 in 32 bits and seem to fit.
  uint32_t count = MIGRtps_read32(p, little);
  if (static_cast<uint64_t>(count) * 24 > static_cast<uint64_t>(end - p - 4)) {
    return false;
  }
  if (count == 0) {
    setReply(locator, address, port, QEX_NETIO_LOCATOR_KIND_INVALID, nullptr, 0);
  } else {
    // Behind the count the first locator has its kind at offset 4, its port at 8 and its address
    // at 12.
    setReply(locator, address, port, static_cast<int32_t>(MIGRtps_read32(p + 4, little)),
             reinterpret_cast<const unsigned char *>(p + 12), MIGRtps_read32(p + 8, little));
  }
  // Steps over the whole list although just the first locator is used, because the multicast list
  // starts right behind it. Two locators move p by 4 + 48 = 52 octets.
  p += 4 + 24 * static_cast<int64_t>(count);
  return true;
}

// INFO_TS, INFO_SRC, INFO_REPLY_IP4, INFO_DST and INFO_REPLY.
Step handleInfo(MIGInterpreter *me, MIGInterpreterContext *ctx, WalkState &walk, const char *body, int32_t length,
                bool little) {
  const char *method = "MIGInterpreter_parse";
  uint8_t flags = ctx->submessageFlags;
  bool multicast = (flags & MIG_RTPS_INFO_REPLY_FLAG_M) != 0;
  switch (ctx->submessageId) {
    case MIG_RTPS_INFO_TS:
      if ((flags & MIG_RTPS_INFO_TS_FLAG_I) != 0) {
        ctx->haveTimestamp = 0;
        return Step::NEXT;
      }
      if (length < 8) {
        malformed(ctx, method, FAULT_SHORT_BODY, length, 8);
        return Step::END;
      }
      // The seconds are signed and the fraction is unsigned, so the two words are converted
      // differently.
      ctx->timestamp.sec = static_cast<int32_t>(MIGRtps_read32(body, little));
      ctx->timestamp.frac = MIGRtps_read32(body + 4, little);
      ctx->haveTimestamp = 1;
      return Step::NEXT;
    case MIG_RTPS_INFO_SRC: {
      // 20 octets are the leading word, two octets each of version and vendor id, and the 12-octet
      // prefix.
      if (length < 20) {
        malformed(ctx, method, FAULT_SHORT_BODY, length, 20);
        return Step::END;
      }
      uint16_t version = MIGRtps_read16(body + 4, false);
      // Nothing in the context has changed yet at this point, so a refused INFO_SRC leaves the
      // former source in place; the walk ends in any case.
      if ((version >> 8) != MIG_RTPS_PROTOCOL_VERSION_MAJOR) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "version");
        countUp(me->stat.badVersionCount);
        return Step::END;
      }
      // The first word, unused by most senders, is kept as an address without a port; it names no
      // reply locator.
      clearUnicastReply(ctx);
      // Must follow clearUnicastReply, which zeroes this same address.
      setIpv4(ctx->unicastReplyAddress, MIGRtps_read32(body, little));
      ctx->sourceVersion = version;
      ctx->sourceVendorId = MIGRtps_read16(body + 6, false);
      // Listener lookups for the following submessages use this prefix, and the vendor id above
      // decides whether extension submessages are still understood.
      ctx->sourceGuidPrefix = MIGRtpsGuidPrefix_readBigEndian(body + 8);
      clearMulticastReply(ctx);
      // A timestamp that came before belongs to the former source and must not be applied to the
      // new one.
      ctx->haveTimestamp = 0;
      return Step::NEXT;
    }
    case MIG_RTPS_INFO_REPLY_IP4: {
      // An address and a port take 8 octets, and the M flag adds a second pair.
      int32_t need = multicast ? 16 : 8;
      if (length < need) {
        malformed(ctx, method, FAULT_SHORT_BODY, length, need);
        return Step::END;
      }
      unsigned char address[16];
      setIpv4(address, MIGRtps_read32(body, little));
      // An all-zero unicast address keeps the one in effect and changes only the port.
      if (isZeroAddress(address)) {
        // address is a local copy, so setReply does not copy the context's address field onto
        // itself.
        std::memcpy(address, ctx->unicastReplyAddress, 16);
      }
      setReply(ctx->unicastReplyLocator, ctx->unicastReplyAddress, ctx->unicastReplyPort,
               QEX_NETIO_LOCATOR_KIND_UDPv4, address, MIGRtps_read32(body + 4, little));
      if (multicast) {
        setIpv4(address, MIGRtps_read32(body + 8, little));
        setReply(ctx->multicastReplyLocator, ctx->multicastReplyAddress, ctx->multicastReplyPort,
                 QEX_NETIO_LOCATOR_KIND_UDPv4, address, MIGRtps_read32(body + 12, little));
      } else {
        // Without the M flag an earlier multicast reply address no longer holds.
        clearMulticastReply(ctx);
      }
      return Step::NEXT;
    }
    case MIG_RTPS_INFO_REPLY: {
      // The unicast locator list, then the multicast one when M is set. A list that cannot be read
      // leaves no reply locator; the datagram goes on after the submessage.
      const char *p = body;
      const char *end = body + length;
      // p is passed by reference and moves past the unicast list, so the second call begins at the
      // multicast one.
      bool read = readReplyLocatorList(p, end, little, ctx->unicastReplyLocator, ctx->unicastReplyAddress,
                                       ctx->unicastReplyPort);
      if (read && multicast) {
        read = readReplyLocatorList(p, end, little, ctx->multicastReplyLocator, ctx->multicastReplyAddress,
                                    ctx->multicastReplyPort);
      } else if (read) {
        clearMulticastReply(ctx);
      }
      if (!read) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                    "reply locator list in submessage");
        MIGInterpreter_dropMalformedSubmessage(ctx, FAULT_REPLY_LOCATORS);
        // Both are cleared because the unicast list may have been read well before the multicast
        // one failed; half of an INFO_REPLY is not kept.
        clearUnicastReply(ctx);
        clearMulticastReply(ctx);
      }
      return Step::NEXT;
    }
    case MIG_RTPS_INFO_DST: {
      if (length < 12) {
        malformed(ctx, method, FAULT_SHORT_BODY, length, 12);
        return Step::END;
      }
      // Only the all-zero prefix stands for every participant; any other is compared whole.
      MIGRtpsGuidPrefix dest = MIGRtpsGuidPrefix_readBigEndian(body);
      if (MIGRtpsGuidPrefix_isUnknown(dest)) {
        dest = ctx->localGuidPrefix;
      }
      // The zero prefix has been replaced by the local one, so listeners see a real destination
      // here.
      ctx->destGuidPrefix = dest;
      // Stays in force until the next INFO_DST. For another participant the submessages are still
      // checked, but not dispatched.
      walk.dispatchToLocal = MIGRtpsGuidPrefix_equals(dest, ctx->localGuidPrefix);
      return Step::NEXT;
    }
    default:
      return Step::NEXT;
  }
}

// The CRC submessage: only directly after the datagram's own header, over a covered length that
// lies inside the datagram.
Step handleCrc(MIGInterpreter *me, MIGInterpreterContext *ctx, WalkState &walk, char *header, char *body,
               int32_t length, bool little, REDAWorker *worker) {
  const char *method = "MIGInterpreter_parse";
  if (length < 8) {
    malformed(ctx, method, FAULT_SHORT_BODY, length, 8);
    return Step::END;
  }
  uint32_t covered = MIGRtps_read32(body, little);
  uint32_t crc = MIGRtps_read32(body + 4, little);
  int64_t datagramLength = walk.datagramEnd - walk.datagram;
  // The covered length must take in the message header and this submessage, 4 octets of header and
  // 8 of body, so that the CRC field lies within the summed range. The upper limit keeps the sum
  // inside the received octets.
  if (walk.decodedMessage || walk.inSecureSubmessage || header != walk.datagram + MIG_RTPS_HEADER_SIZE ||
      covered < static_cast<uint32_t>(MIG_RTPS_HEADER_SIZE + 12) || covered > datagramLength) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                "CRC submessage outside the message header or its covered length");
    MIGInterpreter_dropMalformedSubmessage(ctx, FAULT_CRC_PLACE);
    return Step::END;
  }
  char saved[4];
  // The sum is computed with the CRC field as zero. The received octets are put back afterwards,
  // so that the datagram is unchanged for whatever reads it later.
  std::memcpy(saved, body + 4, 4);
  std::memset(body + 4, 0, 4);
  uint32_t computed = REDACrc32_compute(walk.datagram, covered, 0);
  std::memcpy(body + 4, saved, 4);
  if (computed == crc) {
    return Step::NEXT;
  }
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_ANY_FAILURE_s,
              "Incorrect CRC detected. Updating statistics. Dropping entire message");
  // The seconds stay at -1 when there is no clock, the same value that a new interpreter starts
  // with.
  QEXNtpTime now = {-1, 0};
  getTime(me, &now, method);
  // These three fields are plain, not atomic: MIGInterpreter_getStat reads and resets them under
  // the same exclusive area. If it cannot be entered, the message is dropped without being counted
  // as corrupted.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->ea)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "enter interpreter EA");
    return Step::END;
  }
  ++me->stat.corruptedMessageCount;
  ++me->stat.corruptedMessageCountChange;
  me->stat.lastCorruptedMessageTime = now;
  REDAWorker_leaveExclusiveArea(worker, nullptr, me->ea);
  return Step::END;
}

}  // namespace

namespace {

// The octets of a submessage body from its header's length word: 0 means "to the end of the
// buffer" except for PAD and INFO_TS, whose 0 means an empty body. -1 when it does not fit.
int32_t bodyLengthOf(uint8_t id, uint16_t wireLength, int64_t available) {
  // With 100 octets left, a DATA with length word 0 has a body of 100 octets, while a PAD with
  // length word 0 has none and the walk goes on right behind its header.
  if (wireLength == 0) {
    return (id == MIG_RTPS_PAD || id == MIG_RTPS_INFO_TS) ? 0 : static_cast<int32_t>(available);
  }
  return wireLength > available ? -1 : wireLength;
}

// The decoder for a protected part, when its decode may run: not nested in a decoded buffer of
// its own kind (the output would overwrite its input), with the context's output buffer.
MIGInterpreterDecoder *decoderFor(MIGInterpreter *me, bool nested, const char *nestedText, const REDABuffer &output,
                                  const char *unexpectedText) {
  const char *method = "MIGInterpreter_parse";
  // The output pointer is null in a context made while decoding was disabled. A protected part
  // then ends the walk with a warning.
  if (nested || output.pointer == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s,
                nested ? nestedText : unexpectedText);
    return nullptr;
  }
  // The acquire load pairs with the release store in storeProperty, so what was written before the
  // decoder was published is visible here.
  MIGInterpreterDecoder *decoder = me->decoder.load(std::memory_order_acquire);
  MIG_precondition(SUB, method, decoder == nullptr || decoder->decode == nullptr, return nullptr);
  return decoder;
}

// Decodes in into out (the context's buffer); false after logging failureText.
bool decode(MIGInterpreterDecoder *decoder, REDABuffer &out, const REDABuffer &in, int kind,
            MIGInterpreterContext *ctx, const char *failureText, REDAWorker *worker) {
  // Starts at 0, so that a decoder which reports success without setting a length is caught by the
  // test below.
  out.length = 0;
  // The decoder learns the sender from the prefix now in the context, so an INFO_SRC or a further
  // message header seen earlier in the walk decides whose data this is.
  int result = decoder->decode(decoder, &out, &in, kind, &ctx->sourceGuidPrefix, worker);
  // The walk takes its end from out.length, so a length beyond the buffer must be refused even if
  // the decoder reports success.
  if (result == 0 || out.pointer == nullptr || out.length <= 0 || out.length > MIG_INTERPRETER_DECODE_BUFFER_SIZE) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, "MIGInterpreter_parse", &QEX_LOG_ANY_FAILURE_s,
                failureText);
    return false;
  }
  return true;
}

// SRTPS_PREFIX: the whole message is protected; its decoded form replaces the current buffer.
Step handleSrtpsPrefix(MIGInterpreter *me, MIGInterpreterContext *ctx, WalkState &walk, REDAWorker *worker) {
  const char *method = "MIGInterpreter_parse";
  MIGInterpreterDecoder *decoder =
      decoderFor(me, walk.decodedMessage || walk.inSecureSubmessage, "received encoded rtps message inside a decoded one",
                 ctx->decodedMessageBuffer, "received unexpected encoded rtps message");
  if (decoder == nullptr) {
    return Step::END;
  }
  // The input is the entire datagram with its message header, not just the part from the current
  // position on.
  REDABuffer in = {static_cast<int32_t>(walk.datagramEnd - walk.datagram), walk.datagram};
  REDABuffer out = {0, ctx->decodedMessageBuffer.pointer};
  if (!decode(decoder, out, in, MIG_INTERPRETER_DECODE_MESSAGE, ctx, "decode_rtps_message failure", worker)) {
    return Step::END;
  }
  // The decoded form starts with a message header of its own, which the walk steps over unread;
  // the source fields remain those already in the context.
  if (out.length < MIG_RTPS_HEADER_SIZE) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_ANY_FAILURE_s,
                "decoded rtps message shorter than its header");
    return Step::END;
  }
  walk.position = out.pointer + MIG_RTPS_HEADER_SIZE;
  walk.end = out.pointer + out.length;
  // Satisfies the rtpsProtected test in handleEntity, and also bars a second SRTPS_PREFIX and a
  // CRC submessage in the decoded buffer.
  walk.decodedMessage = true;
  return Step::SWITCHED;
}

// SEC_PREFIX: the prefix, the protected submessage and an optional SEC_POSTFIX go to the decoder;
// the one submessage it gives back is handled before the walk goes on after the range.
Step handleSecPrefix(MIGInterpreter *me, MIGInterpreterContext *ctx, WalkState &walk, char *header, char *afterPrefix,
                     REDAWorker *worker) {
  const char *method = "MIGInterpreter_parse";
  MIGInterpreterDecoder *decoder =
      decoderFor(me, walk.inSecureSubmessage, "received encoded submessage inside a decoded one",
                 ctx->decodedSubmessageBuffer, "received unexpected encoded submessage");
  if (decoder == nullptr) {
    return Step::END;
  }
  // Moves p over one submessage, header and body, or returns false with p unchanged when it does
  // not fit into the current buffer. A length word of 0 can stretch it to the end of that buffer.
  auto takeSubmessage = [&](char *&p) {
    if (walk.end - p < MIG_RTPS_SUBMESSAGE_HEADER_SIZE) {
      return false;
    }
    bool little = (p[1] & MIG_RTPS_FLAG_E) != 0;
    int32_t length = bodyLengthOf(static_cast<uint8_t>(p[0]), MIGRtps_read16(p + 2, little), walk.end - p - 4);
    if (length < 0) {
      return false;
    }
    p += MIG_RTPS_SUBMESSAGE_HEADER_SIZE + length;
    return true;
  };
  char *rangeEnd = afterPrefix;
  bool formed = takeSubmessage(rangeEnd);
  // The postfix is optional: it is taken in if a further header fits and carries that id,
  // otherwise the range ends behind the protected submessage.
  if (formed && walk.end - rangeEnd >= MIG_RTPS_SUBMESSAGE_HEADER_SIZE &&
      static_cast<uint8_t>(rangeEnd[0]) == MIG_RTPS_SEC_POSTFIX) {
    formed = takeSubmessage(rangeEnd);
  }
  if (!formed) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_ANY_FAILURE_s,
                "malformed secure submessage");
    return Step::END;
  }
  // The range starts at the prefix's own header. With bodies of 20, 100 and 16 octets the decoder
  // gets 24 + 104 + 20 = 148 octets.
  REDABuffer in = {static_cast<int32_t>(rangeEnd - header), header};
  REDABuffer out = {0, ctx->decodedSubmessageBuffer.pointer};
  if (!decode(decoder, out, in, MIG_INTERPRETER_DECODE_SUBMESSAGE, ctx, "decode_submessage failure", worker)) {
    return Step::END;
  }
  // The way back is saved before position and end are overwritten. The enclosing buffer may be the
  // datagram or a decoded message, since a secure range is allowed inside the latter.
  walk.resumePosition = rangeEnd;
  walk.resumeEnd = walk.end;
  walk.position = out.pointer;
  walk.end = out.pointer + out.length;
  walk.inSecureSubmessage = true;
  return Step::SWITCHED;
}

void finishTiming(MIGInterpreter *me, MIGInterpreterWorkerStat *timing) {
  if (timing != nullptr) {
    getTime(me, &timing->endTime, "MIGInterpreter_parse");
  }
}

}  // namespace

int MIGInterpreter_parseHeader(MIGInterpreterContext *context, char **position) {
  const char *method = "MIGInterpreter_parseHeader";
  MIG_precondition(SUB, method, context == nullptr || position == nullptr || *position == nullptr, return 0);
  // Expects *position just behind the four magic octets and reads 16 more without a length check,
  // which the caller must have done.
  const char *p = *position;
  context->sourceVersion = MIGRtps_read16(p, false);
  context->sourceVendorId = MIGRtps_read16(p + 2, false);
  context->sourceGuidPrefix = MIGRtpsGuidPrefix_readBigEndian(p + 4);
  context->extraFlags = 0;
  *position += 16;
  // Version 0x0203 splits into major 2 and minor 3. By now the context and *position have changed,
  // even if the version is refused below.
  uint8_t major = static_cast<uint8_t>(context->sourceVersion >> 8);
  uint8_t minor = static_cast<uint8_t>(context->sourceVersion);
  if (major != MIG_RTPS_PROTOCOL_VERSION_MAJOR) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "version");
    return 0;
  }
  if (minor == 0) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "version 2.X");
    return 0;
  }
  return 1;
}

void MIGInterpreter_parse(MIGInterpreter *me, MIGInterpreterContext *context, const QEXNetioReceiverMessage *message,
                          REDAWorker *worker) {
  const char *method = "MIGInterpreter_parse";
  MIG_precondition(SUB, method,
                   me == nullptr || context == nullptr || message == nullptr || worker == nullptr ||
                       (message->message.buffer.pointer == nullptr && message->message.buffer.length > 0),
                   return);
  MIGInterpreterWorkerStat *timing = nullptr;
  // The mask is looked at once per message, so a change in the middle of a datagram does not give
  // a half-filled timing record.
  if (timingEnabled()) {
    REDAObjectPerWorker *kind = g_workerStatKind.load(std::memory_order_acquire);
    timing = kind != nullptr ? static_cast<MIGInterpreterWorkerStat *>(REDAWorker_assertObject(worker, kind)) : nullptr;
    if (timing == nullptr) {
      return;
    }
    getTime(me, &timing->startTime, method);
  }
  char *datagram = message->message.buffer.pointer;
  int32_t datagramLength = message->message.buffer.length;
  if (datagramLength < MIG_RTPS_HEADER_SIZE) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_INSUFFICIENT_SPACE_dd, datagramLength,
                MIG_RTPS_HEADER_SIZE);
    countUp(me->stat.shortMessageCount);
    finishTiming(me, timing);
    return;
  }
  // Comes after the length check, because isMagic reads four octets unconditionally.
  if (!isMagic(datagram)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_s, "RTPS");
    countUp(me->stat.badProtocolCount);
    finishTiming(me, timing);
    return;
  }
  char *position = datagram + 4;
  if (!MIGInterpreter_parseHeader(context, &position)) {
    countUp(me->stat.badVersionCount);
    finishTiming(me, timing);
    return;
  }
  REDACursor *cursor = context->dispatchCursor;
  // Once the cursor has started, the function must leave through REDACursor_finish at its end;
  // that is why faults in the loop below use break and not return.
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_START_FAILURE_s,
                LISTENER_TABLE_NAME);
    finishTiming(me, timing);
    return;
  }
  // Read once, so a property change does not split the treatment of one datagram.
  const bool checkCrc = me->checkCrc.load(std::memory_order_acquire) != 0;
  const QEXNtpTime *receptionTime = &message->receptionTime;

  // dispatchToLocal starts as true: without an INFO_DST the submessages concern every participant
  // that receives them.
  WalkState walk = {datagram, datagram + datagramLength, position, datagram + datagramLength, false, false,
                    nullptr,  nullptr, true};
  bool parsed = false;
  for (;;) {
    // This is the one exit that counts the message as parsed; the other breaks leave parsed false.
    if (walk.position >= walk.end) {
      parsed = true;
      break;
    }
    int64_t remaining = walk.end - walk.position;
    // A further message header inside the datagram changes the source.
    if (!walk.inSecureSubmessage && remaining >= MIG_RTPS_HEADER_SIZE &&
        (reinterpret_cast<uintptr_t>(walk.position) & 3u) == 0 && isMagic(walk.position)) {
      // Tested before the octets are read as a submessage, where the R would be taken for an id.
      // The position must be 4-byte aligned, and a decoded secure range is left out since it holds
      // a submessage, not messages. A refused version ends the walk.
      char *p = walk.position + 4;
      if (!MIGInterpreter_parseHeader(context, &p)) {
        countUp(me->stat.badVersionCount);
        break;
      }
      walk.position = p;
      continue;
    }
    if (remaining < MIG_RTPS_SUBMESSAGE_HEADER_SIZE) {
      // Too few octets are left to trust even the id, so -1 stands in and the drop is logged as an
      // unnamed submessage.
      context->submessageId = -1;
      malformed(context, method, FAULT_CUT_HEADER, static_cast<int32_t>(remaining), MIG_RTPS_SUBMESSAGE_HEADER_SIZE);
      break;
    }
    char *header = walk.position;
    uint8_t id = static_cast<uint8_t>(header[0]);
    uint8_t flags = static_cast<uint8_t>(header[1]);
    bool little = (flags & MIG_RTPS_FLAG_E) != 0;
    // The length word follows the E flag of this submessage, and neighbours in one datagram may
    // differ in byte order.
    uint16_t wireLength = MIGRtps_read16(header + 2, little);
    char *body = header + MIG_RTPS_SUBMESSAGE_HEADER_SIZE;
    int64_t available = remaining - MIG_RTPS_SUBMESSAGE_HEADER_SIZE;
    int32_t length = bodyLengthOf(id, wireLength, available);
    if (length < 0) {
      context->submessageId = id;
      malformed(context, method, FAULT_LENGTH, static_cast<int32_t>(available), wireLength);
      break;
    }
    // Set before the handlers run, as they take id and flags from the context. handleEntity later
    // narrows the body and length.
    context->submessageId = id;
    context->submessageFlags = flags;
    context->submessageLength = length;
    context->submessageBody = body;
    // Larger ids have no slot in the counter array; without this test they would write past its
    // end.
    if (id < MIG_INTERPRETER_SUBMESSAGE_ID_COUNT) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, method, &MIGInterpreter_LOG_SUBMESSAGE_FROM_sXX,
                  submessageName(id), context->sourceGuidPrefix.hostId, context->sourceGuidPrefix.appId);
      countUp(me->stat.submessageCount[id]);
    }
    const bool fromThisVendor = context->sourceVendorId == MIG_RTPS_OWN_VENDOR_ID;
    Step step = Step::NEXT;
    if (isEntitySubmessage(id)) {
      // An extension id from another vendor leaves step at NEXT and is skipped by its length, like
      // an unknown id.
      if (!isExtensionSubmessage(id) || fromThisVendor) {
        step = handleEntity(me, context, walk, body, length, little, receptionTime, timing, worker);
      }
    } else {
      switch (id) {
        case MIG_RTPS_INFO_TS:
        case MIG_RTPS_INFO_SRC:
        case MIG_RTPS_INFO_REPLY_IP4:
        case MIG_RTPS_INFO_DST:
        case MIG_RTPS_INFO_REPLY:
          step = handleInfo(me, context, walk, body, length, little);
          break;
        case MIG_RTPS_SRTPS_PREFIX:
          step = handleSrtpsPrefix(me, context, walk, worker);
          break;
        case MIG_RTPS_SEC_PREFIX:
          // body + length is the first octet behind the prefix submessage, where the protected
          // submessage is expected.
          step = handleSecPrefix(me, context, walk, header, body + length, worker);
          break;
        // handleSecPrefix swallows the submessage and postfix that belong to a prefix, so these
        // parts show up here when they stand without one, and are skipped.
        case MIG_RTPS_SEC_BODY:
          QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_ANY_s, "skipping SEC_BODY");
          break;
        case MIG_RTPS_SEC_POSTFIX:
          QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_ANY_s,
                      "skipping SEC_POSTFIX");
          break;
        case MIG_RTPS_SRTPS_POSTFIX:
          QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &QEX_LOG_ANY_s,
                      "skipping SRTPS_POSTFIX");
          break;
        case MIG_RTPS_CRC:
          // A vendor-specific id: another vendor's 0x80 means something else.
          if (checkCrc && fromThisVendor) {
            step = handleCrc(me, context, walk, header, body, length, little, worker);
          }
          break;
        default:
          // PAD and every unknown id: skipped by its length, as the protocol asks.
          break;
      }
    }
    if (step == Step::END) {
      break;
    }
    // position and end already point into the decoded buffer, so the step past the current body
    // must not be made.
    if (step == Step::SWITCHED) {
      continue;
    }
    if (walk.inSecureSubmessage) {
      // The one decoded submessage is done: back to the enclosing buffer after the secure range.
      walk.position = walk.resumePosition;
      // The saved end belongs with the saved position; anything behind the first submessage in the
      // decoded buffer is not looked at.
      walk.end = walk.resumeEnd;
      walk.inSecureSubmessage = false;
      context->submessageLength = 0;
      continue;
    }
    walk.position = body + length;
  }
  if (parsed) {
    countUp(me->stat.parsedMessageCount);
  }
  // Reached after good and broken walks alike, so the worker's dispatch cursor can be started
  // again for the next message.
  REDACursor_finish(cursor);
  finishTiming(me, timing);
}

// ---------------------------------------------------------------------------------------------
// Contexts

MIGInterpreterContext *MIGInterpreter_getContext(MIGInterpreter *me, REDAWorker *worker) {
  const char *method = "MIGInterpreter_getContext";
  MIG_precondition(SUB, method, me == nullptr || worker == nullptr, return nullptr);
  // A worker has one context per interpreter. Calling this again resets the object that an earlier
  // call returned, so nothing from it may still be in use.
  auto *ctx = static_cast<MIGInterpreterContext *>(REDAWorker_assertObject(worker, me->contextPerWorker));
  if (ctx == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_GET_OBJECT_FAILURE);
    return nullptr;
  }
  ctx->sourceVersion = static_cast<uint16_t>((MIG_RTPS_PROTOCOL_VERSION_MAJOR << 8) | MIG_RTPS_PROTOCOL_VERSION_MINOR);
  ctx->sourceVendorId = 0;
  ctx->sourceGuidPrefix = MIGRtpsGuidPrefix{0, 0, 0};
  // Until an INFO_DST says otherwise, messages are taken to be for this participant.
  ctx->destGuidPrefix = ctx->localGuidPrefix;
  clearUnicastReply(ctx);
  clearMulticastReply(ctx);
  ctx->timestamp = QEXNtpTime{0, 0};
  ctx->haveTimestamp = 0;
  ctx->readerObjectId = 0;
  ctx->writerObjectId = 0;
  ctx->submessageId = MIG_RTPS_PAD;
  ctx->extraFlags = 0;
  ctx->octetsToInlineQos = 0;
  // -1 means that there is no set, as opposed to 0 for an empty one.
  ctx->setBitCount = -1;
  ctx->fragment = MIGInterpreterFragmentGeometry{};
  return ctx;
}

void *MIGInterpreter_createContext(void *interpreter, REDAWorker *worker) {
  const char *method = "MIGInterpreter_createContext";
  auto *me = static_cast<MIGInterpreter *>(interpreter);
  MIG_precondition(SUB, method, me == nullptr || worker == nullptr, return nullptr);
  MIGInterpreterContext *ctx = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&ctx, "struct MIGInterpreterContext", MIGLog_g_module, SUB, method) ==
      nullptr) {
    return nullptr;
  }
  ctx->interpreter = me;
  // This is the same cursor that the worker gets from dispatchCursors, not a copy, so that cursor
  // kind must exist before the first context is made and must outlive the contexts.
  ctx->dispatchCursor =
      static_cast<REDACursor *>(REDAWorker_assertObject(worker, me->dispatchCursors->_objectPerWorker));
  if (ctx->dispatchCursor == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s, LISTENER_TABLE_NAME);
    MIGInterpreter_destroyContext(ctx, me, worker);
    return nullptr;
  }
  ctx->localGuidPrefix = me->localGuidPrefix;
  ctx->destGuidPrefix = me->localGuidPrefix;
  // Decided once, when the context is made. Enabling decoding later does not give buffers to
  // existing contexts, and decoderFor then refuses protected parts on those workers.
  if (me->decodeEnabled.load(std::memory_order_acquire) != 0) {
    for (REDABuffer *b : {&ctx->decodedMessageBuffer, &ctx->decodedSubmessageBuffer}) {
      void *octets = nullptr;
      if (QEXOsapiHeap_allocateBufferAligned(&octets, MIG_INTERPRETER_DECODE_BUFFER_SIZE, 4) == nullptr) {
        QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd,
                    MIG_INTERPRETER_DECODE_BUFFER_SIZE, 4);
        MIGInterpreter_destroyContext(ctx, me, worker);
        return nullptr;
      }
      b->pointer = static_cast<char *>(octets);
      b->length = MIG_INTERPRETER_DECODE_BUFFER_SIZE;
    }
  }
  return ctx;
}

void MIGInterpreter_destroyContext(void *context, void * /*interpreter*/, REDAWorker * /*worker*/) {
  auto *ctx = static_cast<MIGInterpreterContext *>(context);
  if (ctx == nullptr) {
    return;
  }
  // The dispatch cursor belongs to its cursor kind.
  QEXOsapiHeap_freeBufferAligned(ctx->decodedMessageBuffer.pointer);
  QEXOsapiHeap_freeBufferAligned(ctx->decodedSubmessageBuffer.pointer);
  QEXOsapiHeap_freeStructure(ctx);
}

// ---------------------------------------------------------------------------------------------
// Creation and lifecycle

namespace {

// Contexts go first because they point to dispatch cursors. The pointers are set to null, so parts
// that were not made or are already gone are passed over.
void destroyParts(MIGInterpreter *me, REDAWorker *worker) {
  if (me->database != nullptr) {
    if (me->contextPerWorker != nullptr) {
      REDAWorkerFactory_destroyObjectPerWorker(REDADatabase_getWorkerFactory(me->database), me->contextPerWorker,
                                               worker);
      me->contextPerWorker = nullptr;
    }
    if (me->dispatchCursors != nullptr) {
      REDADatabase_destroyCursorPerWorker(me->database, me->dispatchCursors, worker);
      me->dispatchCursors = nullptr;
    }
    if (me->registrationCursors != nullptr) {
      REDADatabase_destroyCursorPerWorker(me->database, me->registrationCursors, worker);
      me->registrationCursors = nullptr;
    }
  }
}

// The fields are stored one by one, so a thread that reads during a change can see old and new
// values together. The decoder comes last with release order: whoever loads it with acquire also
// sees the values stored before it.
void storeProperty(MIGInterpreter *me, const MIGInterpreterProperty &p) {
  me->propertyReserved.store(p.reserved, std::memory_order_relaxed);
  me->decodeEnabled.store(p.decodeEnabled, std::memory_order_relaxed);
  me->rtpsProtected.store(p.rtpsProtected, std::memory_order_relaxed);
  me->checkCrc.store(p.checkCrc, std::memory_order_relaxed);
  me->listenerTableInitialCount.store(p.listenerTableInitialCount, std::memory_order_relaxed);
  me->listenerTableMaximumCount.store(p.listenerTableMaximumCount, std::memory_order_relaxed);
  me->listenerTableIncrement.store(p.listenerTableIncrement, std::memory_order_relaxed);
  me->listenerTableHashBucketCount.store(p.listenerTableHashBucketCount, std::memory_order_relaxed);
  me->decoder.store(p.decoder, std::memory_order_release);
}

// Starts and locks the registration cursor of the worker; null after logging why not.
REDACursor *startRegistration(MIGInterpreter *me, const char *method, REDAWorker *worker) {
  // A separate cursor from the one used in dispatch, so a listener that registers or removes
  // entries from its callback does not move the cursor of the walk that called it.
  auto *cursor = static_cast<REDACursor *>(REDAWorker_assertObject(worker, me->registrationCursors->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_START_FAILURE_s,
                LISTENER_TABLE_NAME);
    return nullptr;
  }
  if (!REDACursor_lockTable(cursor, nullptr)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_LOCK_FAILURE_s,
                LISTENER_TABLE_NAME);
    // A cursor that was started must be finished on this path too. On success that duty passes to
    // the caller.
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

}  // namespace

MIGInterpreter *MIGInterperter_new(REDADatabase *database, REDAExclusiveArea *ea, uint32_t hostId, uint32_t appId,
                                   uint32_t instanceId, MIGInterpreterStoppedListener *stoppedListener,
                                   const MIGInterpreterProperty *property, QEXClock *clock, REDAWorker *worker) {
  const char *method = "MIGInterperter_new";
  // clock, property and stoppedListener are not tested because null is allowed for them:
  // timestamps are then missing, the defaults apply, or nobody is told of the stop.
  MIG_precondition(SUB, method, database == nullptr || ea == nullptr || worker == nullptr, return nullptr);
  MIGInterpreter *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct MIGInterpreter", MIGLog_g_module, SUB, method) == nullptr) {
    return nullptr;
  }
  // The allocation gives raw memory, and the atomic members need their constructors run. For the
  // same reason the destructor is called by hand before the memory is freed.
  new (me) MIGInterpreter();
  me->stoppedListener = stoppedListener;
  me->database = database;
  me->localGuidPrefix = MIGRtpsGuidPrefix{hostId, appId, instanceId};
  // -1 seconds marks that no corrupted message has been seen yet.
  me->stat.lastCorruptedMessageTime = QEXNtpTime{-1, 0};
  me->clock = clock;
  me->ea = ea;
  storeProperty(me, property != nullptr ? *property : MIG_INTERPRETER_PROPERTY_DEFAULT);

  REDAOrderedDataType keyType;
  REDAOrderedDataType_define(&keyType, sizeof(MIGInterpreterListenerKey), alignof(MIGInterpreterListenerKey),
                             &REDAOrderedDataType_compareQuintUInt, &REDAOrderedDataType_printQuintUInt);
  REDAOrderedDataType recordType;
  REDAOrderedDataType_define(&recordType, sizeof(ListenerRecord), alignof(ListenerRecord), &compareListenerRecord,
                             nullptr);
  // The walk in dispatch steps from one listener of a remote entity to the next, so the hash must
  // not scatter keys that differ only in the local object id.
  REDAHashDefinition hash = {&REDAHashedSkiplist_hashQuadInt, me->listenerTableHashBucketCount.load()};
  REDAFastBufferPoolGrowthProperty growth = {me->listenerTableInitialCount.load(),
                                             me->listenerTableMaximumCount.load(),
                                             me->listenerTableIncrement.load()};
  // The interpreter is handed over as the argument of MIGInterpreter_onFinalized, so it has to
  // stay in memory until the table has been finalized.
  if (!REDADatabase_createTable(database, &me->listenerTable, LISTENER_TABLE_NAME, &keyType, &recordType, nullptr,
                                &hash, ea, &MIGInterpreter_onFinalized, me, nullptr, nullptr, &growth, nullptr,
                                worker)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_DATABASE_CREATE_TABLE_FAILURE_s,
                LISTENER_TABLE_NAME);
    // No table exists, so no finalize call will come and the memory is freed right here.
    me->~MIGInterpreter();
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  me->registrationCursors = REDADatabase_createCursorPerWorker(database, &me->listenerTable);
  me->dispatchCursors = REDADatabase_createCursorPerWorker(database, &me->listenerTable);
  // The contexts need the dispatch cursors, so they are tried last. If either cursor kind is
  // missing, contextPerWorker stays null and the single test below covers all three failures.
  if (me->registrationCursors != nullptr && me->dispatchCursors != nullptr) {
    me->contextPerWorker = REDAWorkerFactory_createObjectPerWorker(
        REDADatabase_getWorkerFactory(database), "MIGInterpreterContext", &MIGInterpreter_createContext, me,
        &MIGInterpreter_destroyContext, me);
  }
  if (me->contextPerWorker == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_CREATE_OBJECT_FAILURE);
    // The table is removed; its finalize call, which comes later, frees the abandoned interpreter.
    // The removal takes a cursor of its own: the per-worker cursors may be what could not be made.
    me->state.store(STATE_ABANDONED, std::memory_order_release);
    // The abandoned state is stored beforehand because the finalize call may free the interpreter
    // once the table is removed. After the removal below me must not be touched.
    destroyParts(me, worker);
    const REDAWeakReference *const tables[] = {&me->listenerTable};
    if (!QEXNetioCursor_removeTablesWithOwnCursors(database, tables, 1, worker)) {
      QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s,
                  LISTENER_TABLE_NAME);
    }
    return nullptr;
  }
  me->state.store(MIG_INTERPRETER_STATE_CREATED, std::memory_order_release);
  return me;
}

int MIGInterpreter_shutdown(MIGInterpreter *me, REDAWorker *worker) {
  const char *method = "MIGInterpreter_shutdown";
  if (me == nullptr) {
    return 0;
  }
  MIG_precondition(SUB, method, worker == nullptr, return 0);
  // Set before the table is removed, since MIGInterpreter_onFinalized accepts a normal stop in
  // this state alone.
  me->state.store(MIG_INTERPRETER_STATE_SHUTTING_DOWN, std::memory_order_release);
  REDACursor *cursor = startRegistration(me, method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  if (!REDACursor_removeTable(cursor, nullptr, nullptr)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_CURSOR_REMOVE_TABLE_FAILURE_s,
                LISTENER_TABLE_NAME);
  }
  // The stop may not be complete when this returns; the owner learns of it through the stopped
  // listener and must not delete the interpreter before that.
  REDACursor_finish(cursor);
  return 1;
}

void MIGInterpreter_onFinalized(void *interpreter, void * /*recordFinalizeParam*/, void * /*userData*/,
                                REDAWorker *worker) {
  const char *method = "MIGInterpreter_onFinalized";
  auto *me = static_cast<MIGInterpreter *>(interpreter);
  // The owner got null from MIGInterperter_new and knows nothing of this object, so it is freed
  // here and no listener is called.
  if (me != nullptr && me->state.load(std::memory_order_acquire) == STATE_ABANDONED) {
    me->~MIGInterpreter();
    QEXOsapiHeap_freeStructure(me);
    return;
  }
  MIG_precondition(SUB, method,
                   me == nullptr || me->state.load(std::memory_order_acquire) != MIG_INTERPRETER_STATE_SHUTTING_DOWN,
                   return);
  QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &QEX_LOG_STOPPED_s, "interpreter");
  // Stopped before the owner hears of it: the owner may delete the interpreter as soon as it has
  // heard (a facade's shutdown does, on its own thread), so nothing here touches it afterwards.
  MIGInterpreterStoppedListener *listener = me->stoppedListener;
  me->state.store(MIG_INTERPRETER_STATE_STOPPED, std::memory_order_release);
  if (listener != nullptr && listener->onStopped != nullptr) {
    listener->onStopped(me, listener->listenerData, worker);
  }
}

void MIGInterpreter_delete(MIGInterpreter *me, REDAWorker *worker) {
  const char *method = "MIGInterpreter_delete";
  if (me == nullptr) {
    return;
  }
  // Until the interpreter has stopped, the table may still hold it as the argument of its finalize
  // call, so deletion is refused while it is running or shutting down.
  int32_t state = me->state.load(std::memory_order_acquire);
  MIG_precondition(SUB, method,
                   worker == nullptr || state == MIG_INTERPRETER_STATE_CREATED ||
                       state == MIG_INTERPRETER_STATE_SHUTTING_DOWN,
                   return);
  // Must come before the destructor, as it needs the database pointer and the kinds kept in the
  // interpreter.
  destroyParts(me, worker);
  me->~MIGInterpreter();
  std::memset(static_cast<void *>(me), 0, sizeof(MIGInterpreter));
  QEXOsapiHeap_freeStructure(me);
}

// ---------------------------------------------------------------------------------------------
// Listeners

int MIGInterpreter_assertListener(MIGInterpreter *me, const MIGInterpreterListenerKey *key,
                                  MIGInterpreterListener *listener, const MIGInterpreterListenerStorage *storage,
                                  REDAWorker *worker) {
  const char *method = "MIGInterpreter_assertListener";
  MIG_precondition(SUB, method, me == nullptr || key == nullptr || listener == nullptr || worker == nullptr,
                   return 0);
  REDACursor *cursor = startRegistration(me, method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  ListenerRecord record;
  // Records are compared as raw octets, so the whole record is cleared first. A null storage thus
  // gives the same zeros each time it is registered.
  std::memset(&record, 0, sizeof record);
  record.listener = listener;
  if (storage != nullptr) {
    record.storage = *storage;
  }
  int alreadyExists = 0;
  char text[64];
  // A key that is already present counts as a success and is logged as a warning; a failed assert
  // returns 0.
  int ok = REDACursor_assertRecord(cursor, nullptr, &alreadyExists, nullptr, key, &record);
  if (!ok) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ASSERT_FAILURE_s,
                keyToString(key, text, sizeof text));
  } else if (alreadyExists) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ALREADY_CREATED_s,
                keyToString(key, text, sizeof text));
  }
  // The table lock taken by startRegistration must not be kept after the return, so this line is
  // reached on success and failure alike.
  REDACursor_finish(cursor);
  return ok;
}

int MIGInterpreter_remove(MIGInterpreter *me, const MIGInterpreterListenerKey *key, REDAWorker *worker) {
  const char *method = "MIGInterpreter_remove";
  MIG_precondition(SUB, method, me == nullptr || key == nullptr || worker == nullptr, return 0);
  REDACursor *cursor = startRegistration(me, method, worker);
  if (cursor == nullptr) {
    return 0;
  }
  char text[64];
  // Becomes 1 only when the key was found and its record removed; an unknown key gives a warning
  // and 0.
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, key)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &REDA_LOG_CURSOR_GOTO_KEY_FAILURE_s,
                keyToString(key, text, sizeof text));
  } else if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_WARNING, method, &REDA_LOG_CURSOR_REMOVE_RECORD_FAILURE_s,
                keyToString(key, text, sizeof text));
  } else {
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Property and statistics

void MIGInterpreter_getProperty(MIGInterpreter *me, MIGInterpreterProperty *property) {
  MIG_precondition(SUB, "MIGInterpreter_getProperty", me == nullptr || property == nullptr, return);
  property->reserved = me->propertyReserved.load(std::memory_order_relaxed);
  property->decodeEnabled = me->decodeEnabled.load(std::memory_order_relaxed);
  property->rtpsProtected = me->rtpsProtected.load(std::memory_order_relaxed);
  property->checkCrc = me->checkCrc.load(std::memory_order_relaxed);
  property->listenerTableInitialCount = me->listenerTableInitialCount.load(std::memory_order_relaxed);
  property->listenerTableMaximumCount = me->listenerTableMaximumCount.load(std::memory_order_relaxed);
  property->listenerTableIncrement = me->listenerTableIncrement.load(std::memory_order_relaxed);
  property->listenerTableHashBucketCount = me->listenerTableHashBucketCount.load(std::memory_order_relaxed);
  // Loaded with acquire, because the caller may go on to use the decoder through the returned
  // property.
  property->decoder = me->decoder.load(std::memory_order_acquire);
}

void MIGInterpreter_setProperty(MIGInterpreter *me, const MIGInterpreterProperty *property) {
  MIG_precondition(SUB, "MIGInterpreter_setProperty", me == nullptr || property == nullptr, return);
  // Protection, CRC checking and the decoder take effect when they are next loaded. The table
  // counts were used when the table was created, so new values are reported by
  // MIGInterpreter_getProperty but do not resize it.
  storeProperty(me, *property);
}

// Adds to the counter without writing a log line, unlike MIGInterpreter_dropMalformedSubmessage.
void MIGInterpreter_countMalformedSubmessage(MIGInterpreter *me) {
  if (me != nullptr) countUp(me->stat.malformedSubmessageCount);
}

void MIGInterpreter_dropMalformedSubmessage(const MIGInterpreterContext *context, const char *fault) {
  MIGInterpreter *me = context != nullptr ? context->interpreter : nullptr;
  if (me == nullptr || fault == nullptr) return;
  countUp(me->stat.malformedSubmessageCount);
  // Stays at zero without a clock, so the rate limiter still gets a defined time.
  QEXNtpTime now = {0, 0};
  getTime(me, &now, "MIGInterpreter_dropMalformedSubmessage");
  const int32_t id = context->submessageId;
  // An id of -1, set for a cut header, has no name in the table and must not be cast to an octet,
  // where it would become 255.
  const char *kind = id >= 0 && id <= 0xFF ? submessageName(static_cast<uint8_t>(id)) : "an unnamed";
  const MIGRtpsGuidPrefix &from = context->sourceGuidPrefix;
  // The limiter is looked up by the fault, so a flood of one kind of malformed submessage does not
  // silence the report of another. The counter above has been raised whether or not a line is
  // written.
  QEXLog_emitRateLimited(QEXLogRateTable_find(&me->droppedSubmessageLog, fault), &now, MIGLog_g_module, SUB,
                         QEXLog_LEVEL_ERROR, "MIGInterpreter_parse", &MIGInterpreter_LOG_DROPPED_SUBMESSAGE_sXXXss,
                         kind, from.hostId, from.appId, from.instanceId, fault);
}

void MIGInterpreter_getStat(MIGInterpreter *me, MIGInterpreterStat *stat, int clearChange, REDAWorker *worker) {
  const char *method = "MIGInterpreter_getStat";
  MIG_precondition(SUB, method, me == nullptr || stat == nullptr || worker == nullptr, return);
  // When the area cannot be entered, *stat is left as the caller had it.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->ea)) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "enter interpreter EA");
    return;
  }
  // Receive threads go on counting during the copy, so these numbers need not belong to the same
  // instant.
  for (int i = 0; i < MIG_INTERPRETER_SUBMESSAGE_ID_COUNT; ++i) {
    stat->submessageCount[i] = countOf(me->stat.submessageCount[i]);
  }
  stat->parsedMessageCount = countOf(me->stat.parsedMessageCount);
  stat->shortMessageCount = countOf(me->stat.shortMessageCount);
  stat->badProtocolCount = countOf(me->stat.badProtocolCount);
  stat->badVersionCount = countOf(me->stat.badVersionCount);
  stat->malformedSubmessageCount = countOf(me->stat.malformedSubmessageCount);
  stat->corruptedMessageCountChange = me->stat.corruptedMessageCountChange;
  stat->corruptedMessageCount = me->stat.corruptedMessageCount;
  stat->lastCorruptedMessageTime = me->stat.lastCorruptedMessageTime;
  // The change count is copied and reset within one stay in the exclusive area, so a corrupted
  // message counted by another thread is not lost between the two.
  if (clearChange) {
    me->stat.corruptedMessageCountChange = 0;
  }
  REDAWorker_leaveExclusiveArea(worker, nullptr, me->ea);
}

// ---------------------------------------------------------------------------------------------
// Timing records

namespace {

// Returns null when the allocation fails; MIGInterpreter_parse tests for that before it writes a
// time.
void *createWorkerStat(void * /*param*/, REDAWorker * /*worker*/) {
  MIGInterpreterWorkerStat *stat = nullptr;
  return QEXOsapiHeap_allocateStructureOrLog(&stat, "struct MIGInterpreterWorkerStat", MIGLog_g_module, SUB,
                                             "MIGInterpreterWorkerStat_init");
}

void destroyWorkerStat(void *object, void * /*param*/, REDAWorker * /*worker*/) {
  if (object != nullptr) {
    std::memset(object, 0, sizeof(MIGInterpreterWorkerStat));
    QEXOsapiHeap_freeStructure(object);
  }
}

}  // namespace

int MIGInterpreterWorkerStat_init(REDAWorkerFactory *factory) {
  const char *method = "MIGInterpreterWorkerStat_init";
  MIG_precondition(SUB, method, factory == nullptr, return 0);
  REDAObjectPerWorker *kind = REDAWorkerFactory_createObjectPerWorker(factory, "MIGInterpreterWorkerStat",
                                                                     &createWorkerStat, nullptr, &destroyWorkerStat,
                                                                     nullptr);
  if (kind == nullptr) {
    QEXLog_emit(MIGLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &REDA_LOG_WORKER_CREATE_OBJECT_FAILURE);
    return 0;
  }
  // Published with release order once the kind is complete, matching the acquire load in
  // MIGInterpreter_parse.
  g_workerStatKind.store(kind, std::memory_order_release);
  return 1;
}

void MIGInterpreterWorkerStat_finalize(REDAWorkerFactory *factory, REDAWorker *worker) {
  MIG_precondition(SUB, "MIGInterpreterWorkerStat_finalize", factory == nullptr, return);
  // The exchange hands the kind to a single caller, so two calls do not destroy it twice. Workers
  // must have left MIGInterpreter_parse by now, since a timing record fetched at its start is used
  // until its end.
  REDAObjectPerWorker *kind = g_workerStatKind.exchange(nullptr, std::memory_order_acq_rel);
  if (kind != nullptr) {
    REDAWorkerFactory_destroyObjectPerWorker(factory, kind, worker);
  }
}

char *MIGInterpreterWorkerStat_toString(const MIGInterpreterWorkerStat *me, REDABuffer *buffer) {
  // Three pairs of 19 characters, two arrows and the newline make 57 + 4 + 1 = 62, and 63 with the
  // terminator, so 70 octets are enough.
  MIG_precondition(SUB, "MIGInterpreterWorkerStat_toString",
                   me == nullptr || buffer == nullptr || buffer->pointer == nullptr || buffer->length < 70,
                   return nullptr);
  int n = QEXLog_snprintf(buffer->pointer, buffer->length, "{%08x,%08X}->{%08x,%08X}->{%08x,%08X}\n",
                          static_cast<unsigned>(me->startTime.sec), me->startTime.frac,
                          static_cast<unsigned>(me->dispatchTime.sec), me->dispatchTime.frac,
                          static_cast<unsigned>(me->endTime.sec), me->endTime.frac);
  if (n < 0) {
    return nullptr;
  }
  // The length changes from the room available to the octets used, terminator included. To use the
  // buffer again the caller must restore its size, as 63 would fail the check above.
  buffer->length = n + 1;
  return buffer->pointer;
}
