// The RTPS message interpreter: one per participant. Every received datagram is parsed on its
// receive thread with that thread's context: the header is checked, the submessages are walked,
// the receiver state (source, destination, reply locators, timestamp) is kept in the context, an
// optional CRC submessage is checked, protected parts are handed to the decoder, and each entity
// submessage is handed to the listener registered for its pair (remote GUID, local object id).
//
// Every length the walk takes from the datagram is checked against the octets that remain before
// anything is read; a submessage that does not fit ends the datagram with a warning and a count.
// The extension submessages of this system and vendor-specific submessages are interpreted only
// in messages whose header carries this system's vendor id; from other vendors they are skipped
// like every unknown submessage.
//
// Listeners live in the table "listener" of the participant's database. Registration locks the
// table; parsing reads it through the worker's own cursor without a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "netio/receiver.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/log_rate.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"
#include "rtps/message_format.h"

struct MIGInterpreter;
struct MIGInterpreterContext;

// This system's vendor id as the context holds it (first octet high).
constexpr uint16_t MIG_RTPS_OWN_VENDOR_ID =
    static_cast<uint16_t>((MIG_RTPS_VENDOR_ID_MAJOR << 8) | MIG_RTPS_VENDOR_ID_MINOR);

// Octets of each of the two decode buffers of a context.
constexpr int32_t MIG_INTERPRETER_DECODE_BUFFER_SIZE = 65535;
// Octets of the storage a listener registers with and gets back on every call.
constexpr int MIG_INTERPRETER_LISTENER_STORAGE_SIZE = 32;

// Interpreter states.
enum : int32_t {
  MIG_INTERPRETER_STATE_CREATED = 1,
  MIG_INTERPRETER_STATE_SHUTTING_DOWN = 4,
  MIG_INTERPRETER_STATE_STOPPED = 8,
};

// Decode kinds.
enum : int {
  MIG_INTERPRETER_DECODE_SUBMESSAGE = 0,  // SEC_PREFIX ... SEC_POSTFIX
  MIG_INTERPRETER_DECODE_MESSAGE = 1,     // SRTPS_PREFIX: the whole message
};

// The storage a protocol service registers with a listener (typically a weak reference).
struct alignas(8) MIGInterpreterListenerStorage {
  unsigned char octets[MIG_INTERPRETER_LISTENER_STORAGE_SIZE];
};

struct MIGInterpreterListener;
// Called for every entity submessage that matches the listener's key; the result is not used.
typedef int (*MIGInterpreterOnSubmessageFunction)(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                                  const QEXNtpTime *receptionTime, void *listenerStorage,
                                                  REDAWorker *worker);

struct MIGInterpreterListener {
  MIGInterpreterOnSubmessageFunction onSubmessage;
  void *listenerData;
};

// Called once the listener table has been finalized after a shutdown.
typedef void (*MIGInterpreterOnStoppedFunction)(MIGInterpreter *interpreter, void *listenerData, REDAWorker *worker);
struct MIGInterpreterStoppedListener {
  MIGInterpreterOnStoppedFunction onStopped;
  void *listenerData;
};

// The key of a listener: the remote GUID (prefix and object id) and the local object id. A remote
// prefix of three zero words registers the listener for that remote object id of any participant.
struct MIGInterpreterListenerKey {
  MIGRtpsGuidPrefix remotePrefix;
  MIGRtpsObjectId remoteObjectId;
  MIGRtpsObjectId localObjectId;
};

struct MIGInterpreterDecoder;
// Decodes a protected message (kind 1) or submessage (kind 0) into out, whose pointer has
// MIG_INTERPRETER_DECODE_BUFFER_SIZE octets of room and whose length arrives as 0. Non-zero with a
// non-zero output length is success.
typedef int (*MIGInterpreterDecodeFunction)(MIGInterpreterDecoder *decoder, REDABuffer *out, const REDABuffer *in,
                                            int kind, const MIGRtpsGuidPrefix *sourceGuidPrefix, REDAWorker *worker);
struct MIGInterpreterDecoder {
  MIGInterpreterDecodeFunction decode;
  void *decoderData;
};

struct MIGInterpreterProperty {
  int32_t reserved;        // kept and copied, never read
  int32_t decodeEnabled;   // contexts get the two decode buffers
  int32_t rtpsProtected;   // entity submessages only from decoded messages (three writers excepted)
  int32_t checkCrc;        // the CRC submessage is checked; otherwise it is skipped
  int32_t listenerTableInitialCount;
  int32_t listenerTableMaximumCount;  // -1: unlimited
  int32_t listenerTableIncrement;     // -1: the pool's default
  int32_t listenerTableHashBucketCount;
  MIGInterpreterDecoder *decoder;
};

// {0, 0, 0, 0, 32, -1, -1, 9, null}
extern const MIGInterpreterProperty MIG_INTERPRETER_PROPERTY_DEFAULT;

constexpr int MIG_INTERPRETER_SUBMESSAGE_ID_COUNT = 32;

struct MIGInterpreterStat {
  uint32_t submessageCount[MIG_INTERPRETER_SUBMESSAGE_ID_COUNT];  // seen, by id
  uint32_t parsedMessageCount;        // datagrams parsed up to their end
  uint32_t shortMessageCount;         // shorter than the 20-octet header
  uint32_t badProtocolCount;          // not starting with "RTPS" or "RTPX"
  uint32_t badVersionCount;           // unsupported protocol version
  uint32_t malformedSubmessageCount;  // too short, or longer than what remains
  uint64_t corruptedMessageCountChange;  // CRC mismatches since the last clearing read
  uint64_t corruptedMessageCount;        // all CRC mismatches
  QEXNtpTime lastCorruptedMessageTime;   // seconds -1 until the first mismatch
};

// The fragment fields of a DATA_FRAG as checked: fragmentSize and startingNumber are not 0 and
// every fragment of the submessage starts inside the sample (the last one of a sample may be
// short).
struct MIGInterpreterFragmentGeometry {
  uint32_t startingNumber;   // fragmentStartingNum, from 1
  uint16_t fragmentCount;    // fragmentsInSubmessage
  uint16_t fragmentSize;
  uint32_t sampleSize;
};

// The receiver state and the current submessage, as listeners read them. A listener may clear
// haveTimestamp for the rest of the datagram.
struct MIGInterpreterContext {
  uint16_t sourceVersion;   // major x 256 + minor
  uint16_t sourceVendorId;  // first octet high
  MIGRtpsGuidPrefix sourceGuidPrefix;
  MIGRtpsGuidPrefix destGuidPrefix;
  unsigned char unicastReplyAddress[16];  // network order; IPv4 in the last four
  uint32_t unicastReplyPort;
  unsigned char multicastReplyAddress[16];
  uint32_t multicastReplyPort;
  // The same reply addresses as locators with their kinds: the first locator of each list of the
  // latest INFO_REPLY, or the UDPv4 locators of INFO_REPLY_IP4. Kind
  // QEX_NETIO_LOCATOR_KIND_INVALID (address and port zero) when there is none, as after INFO_SRC
  // or an empty list; encapsulationCount is always 0.
  QEXNetioLocator unicastReplyLocator;
  QEXNetioLocator multicastReplyLocator;
  QEXNtpTime timestamp;
  int32_t haveTimestamp;
  uint16_t extraFlags;         // data submessages only
  uint16_t octetsToInlineQos;  // data submessages only: from submessageBody
  MIGRtpsObjectId readerObjectId;
  MIGRtpsObjectId writerObjectId;
  int32_t submessageId;
  int32_t submessageLength;  // octets of the body from submessageBody to the submessage's end
  char *submessageBody;      // first octet after writerObjectId
  uint8_t submessageFlags;   // bit 0x01: little-endian
  // Values of the current entity submessage as the interpreter checked them against its length.
  // A datagram lent from shared memory can still be written by another process, so handlers take
  // these instead of reading the octets again.
  int32_t setBitCount;  // the set's bit count (0 to 256) of ACK, NACK_FRAG, GAP and the ACK kinds; else -1
  MIGInterpreterFragmentGeometry fragment;  // DATA_FRAG only; all zero otherwise
  MIGRtpsGuidPrefix localGuidPrefix;
  REDACursor *dispatchCursor;  // the worker's cursor on the listener table
  REDABuffer decodedMessageBuffer;
  REDABuffer decodedSubmessageBuffer;
  MIGInterpreter *interpreter;
};

// The per-worker timing record: start of parse, last dispatch, end of parse.
struct MIGInterpreterWorkerStat {
  QEXNtpTime startTime;
  QEXNtpTime dispatchTime;
  QEXNtpTime endTime;
};

struct MIGInterpreter {
  std::atomic<int32_t> state;
  MIGInterpreterStoppedListener *stoppedListener;  // not owned; may be null
  REDADatabase *database;
  MIGRtpsGuidPrefix localGuidPrefix;
  MIGInterpreterStat stat;  // counters change through atomic references only
  REDAWeakReference listenerTable;
  REDACursorPerWorker *registrationCursors;
  REDACursorPerWorker *dispatchCursors;
  REDAObjectPerWorker *contextPerWorker;
  QEXClock *clock;
  // The property's words are read by parsing threads while the owner may replace them, so each
  // is kept in its own atomic word.
  std::atomic<int32_t> propertyReserved;
  std::atomic<int32_t> decodeEnabled;
  std::atomic<int32_t> rtpsProtected;
  std::atomic<int32_t> checkCrc;
  std::atomic<int32_t> listenerTableInitialCount;
  std::atomic<int32_t> listenerTableMaximumCount;
  std::atomic<int32_t> listenerTableIncrement;
  std::atomic<int32_t> listenerTableHashBucketCount;
  std::atomic<MIGInterpreterDecoder *> decoder;
  REDAExclusiveArea *ea;
  // The error lines of dropped submessages, one rate per fault.
  QEXLogRateTable droppedSubmessageLog;
};

// Interpreter messages (the interpreter's group of the RTPS message module).
extern const QEXLogMessage MIGInterpreter_LOG_SUBMESSAGE_FROM_sXX;  // "%s from %#X,%#X"
// "dropped %s submessage from participant 0x%08X,0x%08X,0x%08X: %s%s"
extern const QEXLogMessage MIGInterpreter_LOG_DROPPED_SUBMESSAGE_sXXXss;

// The name of the creation function is the one the receive facades call.
MIGInterpreter *MIGInterperter_new(REDADatabase *database, REDAExclusiveArea *ea, uint32_t hostId, uint32_t appId,
                                   uint32_t instanceId, MIGInterpreterStoppedListener *stoppedListener,
                                   const MIGInterpreterProperty *property, QEXClock *clock, REDAWorker *worker);
int MIGInterpreter_shutdown(MIGInterpreter *me, REDAWorker *worker);
void MIGInterpreter_delete(MIGInterpreter *me, REDAWorker *worker);
// The listener table's finalize function (its parameter is the interpreter).
void MIGInterpreter_onFinalized(void *interpreter, void *recordFinalizeParam, void *userData, REDAWorker *worker);

MIGInterpreterContext *MIGInterpreter_getContext(MIGInterpreter *me, REDAWorker *worker);
void MIGInterpreter_parse(MIGInterpreter *me, MIGInterpreterContext *context, const QEXNetioReceiverMessage *message,
                          REDAWorker *worker);
// Reads the 16 header octets after the magic into the context and advances *position past them.
int MIGInterpreter_parseHeader(MIGInterpreterContext *context, char **position);

int MIGInterpreter_assertListener(MIGInterpreter *me, const MIGInterpreterListenerKey *key,
                                  MIGInterpreterListener *listener, const MIGInterpreterListenerStorage *storage,
                                  REDAWorker *worker);
int MIGInterpreter_remove(MIGInterpreter *me, const MIGInterpreterListenerKey *key, REDAWorker *worker);

void MIGInterpreter_getProperty(MIGInterpreter *me, MIGInterpreterProperty *property);
void MIGInterpreter_setProperty(MIGInterpreter *me, const MIGInterpreterProperty *property);
void MIGInterpreter_getStat(MIGInterpreter *me, MIGInterpreterStat *stat, int clearChange, REDAWorker *worker);
// Counts a submessage that a listener found invalid (a range or set the standard rules out) with
// the malformed submessages; a null interpreter counts nothing.
void MIGInterpreter_countMalformedSubmessage(MIGInterpreter *me);
// Drops the context's current submessage, which breaks the protocol's rules: it is counted with
// the malformed submessages and logged as an error that names the fault, the submessage kind and
// the sending participant, rate-limited per fault (the first, then a count at most once every
// 10 s). fault is a literal; it identifies the kind of the drop.
void MIGInterpreter_dropMalformedSubmessage(const MIGInterpreterContext *context, const char *fault);

// The per-worker functions of the context kind.
void *MIGInterpreter_createContext(void *interpreter, REDAWorker *worker);
void MIGInterpreter_destroyContext(void *context, void *interpreter, REDAWorker *worker);

// The per-worker timing records, kept only while the module's level mask has the timing bit.
int MIGInterpreterWorkerStat_init(REDAWorkerFactory *factory);
void MIGInterpreterWorkerStat_finalize(REDAWorkerFactory *factory, REDAWorker *worker);
// Needs buffer->length of at least 70; writes "{%08x,%08X}->{%08x,%08X}->{%08x,%08X}\n" and sets
// buffer->length to its size with the terminator.
char *MIGInterpreterWorkerStat_toString(const MIGInterpreterWorkerStat *me, REDABuffer *buffer);
