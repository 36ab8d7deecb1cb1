// The RTPS message generator: builds outgoing messages submessage by submessage and hands them to
// the network sender as one gather list per datagram.
//
// All message state lives in a per-worker context, so building takes no lock. Payloads, inline QoS
// and batch sample information are never copied: they are gather entries that point into the
// caller's buffers, which therefore must stay unchanged until the message is flushed. Only the
// fixed submessage fields are serialized, into the context's serialization buffer.
//
// Fault-injection hooks (the listener record, the marked payload byte, the CRC corruption window)
// stay inert unless MIGGenerator_setFaultInjectionEnabled(1) turned them on: they exist for tests
// of receivers and must never alter production traffic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "containers/buffer.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "netio/sender.h"
#include "platform/ntp_time.h"
#include "rtps/bitmap.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"

struct QEXClock;
struct QEXCdrStream;
struct QEXNetioSender;
struct QEXNetioLocator;
struct QEXNetioSenderDestinationGroup;
struct REDAFastBufferPool;
struct REDAObjectPerWorker;
struct REDAWorker;
struct REDAWorkerFactory;
struct MIGRtpsWriterInfoList;
struct MIGRtpsAppAck;

// ---------------------------------------------------------------------------------------------
// Records installed by the layers above
// ---------------------------------------------------------------------------------------------
struct MIGGeneratorEncoder;

// Encodes input buffers for the receivers: sets output->length to the encoded size (0 leaves the
// input unencoded). On entry output->pointer is where to write and output->length the room there;
// an encoded size above that room is a failure. 1 on success, 0 on failure.
typedef int (*MIGGeneratorEncodeFunction)(MIGGeneratorEncoder *encoder, REDABuffer *output, const REDABuffer *input,
                                          int inputCount, MIGRtpsObjectId senderObjectId, void *localCryptoHandle,
                                          REDAInlineList *receivers, REDAWorker *worker);

struct MIGGeneratorEncoder {
  MIGGeneratorEncodeFunction encode;
  void *encoderData;
};

typedef void (*MIGGeneratorOnSubmessageFunction)(void *listenerData, REDABuffer *buffers, int bufferCount,
                                                 uint8_t submessageId, const MIGRtpsGuid *senderGuid);
typedef void (*MIGGeneratorOnSendFunction)(void *listenerData, REDABuffer *buffers, int bufferCount,
                                           const MIGRtpsGuidPrefix *prefix);

struct MIGGeneratorListener {
  void *listenerData;
  MIGGeneratorOnSubmessageFunction onSubmessage;
  MIGGeneratorOnSendFunction onBeforeSend;
  MIGGeneratorOnSendFunction onAfterSend;
};

// A crypto-receiver node: a list node immediately followed by the remote endpoint's crypto handle.
struct MIGGeneratorCryptoReceiverNode {
  REDAInlineListNode node;
  void *cryptoHandle;
};

// What a remote endpoint contributes: its nodes for the message submessage list, the message
// message list, the all-submessage list and the all-message list, in this order.
struct MIGGeneratorRemoteEndpointReceivers {
  MIGGeneratorCryptoReceiverNode *messageSubmessageNode;
  MIGGeneratorCryptoReceiverNode *messageMessageNode;
  MIGGeneratorCryptoReceiverNode *allSubmessageNode;
  MIGGeneratorCryptoReceiverNode *allMessageNode;
};

struct MIGGeneratorSecureReceivers {
  int32_t submessageProtected;
  int32_t messageProtected;
  int32_t tamperPayload;
  void *localCryptoHandle;
  REDAInlineList allSubmessageReceivers;
  REDAInlineList allMessageReceivers;
  REDAInlineList messageSubmessageReceivers;
  REDAInlineList messageMessageReceivers;
  int32_t perMessage;
};

void MIGGeneratorSecureReceivers_initialize(MIGGeneratorSecureReceivers *me);
int MIGGeneratorSecureReceivers_addRemoteEndpoint(MIGGeneratorSecureReceivers *me,
                                                  const MIGGeneratorRemoteEndpointReceivers *remote);
int MIGGeneratorSecureReceivers_removeRemoteEndpoint(MIGGeneratorSecureReceivers *me,
                                                     const MIGGeneratorRemoteEndpointReceivers *remote);
int MIGGeneratorSecureReceivers_addToMessage(MIGGeneratorSecureReceivers *me,
                                             const MIGGeneratorRemoteEndpointReceivers *remote);
int MIGGeneratorSecureReceivers_clearMessage(MIGGeneratorSecureReceivers *me);

// ---------------------------------------------------------------------------------------------
// The sample descriptor of the data submessages
// ---------------------------------------------------------------------------------------------
// One serialized representation of a sample.
struct MIGGeneratorSerializedData {
  uint32_t encapsulationInfo;  // kept by the writing side, not read here
  REDABuffer buffer;
};

struct MIGGeneratorSample {
  REDASequenceNumber sn;
  REDASequenceNumber virtualSn;
  REDASequenceNumber relatedSn;  // kept by the writing side, not read here
  MIGRtpsKeyHash keyHash;
  QEXNtpTime sourceTimestamp;    // valid when flags2 bit 0 is set
  MIGRtpsGuid targetReaderGuid;  // unknown: every matched reader
  uint32_t reserved[2];
  uint8_t flags;                 // E, Q, D, K of DATA, DATA_BATCH and DATA_SESSION
  uint32_t statusInfo;
  MIGGeneratorSerializedData *serializedData;  // indexed by the representation index
  uint32_t reserved2;
  REDABuffer data;
  REDABuffer inlineQos;
  QEXCdrStream *inlineQosStream;
  REDAFastBufferPool *inlineQosPool;
  REDABuffer *extraInlineQos2;
  REDABuffer *extraInlineQos1;
  int32_t hasExtraInlineQos1;
  int32_t filterInfoOffset;
  uint32_t flags2;
  uint16_t extraFlags;
  int32_t inlineQosLength;
  QEXNtpTime timestampCopy;
  int32_t batchSampleCount;
  int32_t batchSnOffset;
  REDABuffer batchSampleInfo;
  REDABuffer *batchSampleInfoList;  // indexed like serializedData
  // The locators a stateless writer sends the sample to (none: all its destinations); read by
  // the writer services, not here.
  const QEXNetioLocator *destinationLocators;
  int32_t destinationLocatorCount;
  // The vendor id of the message that carried a received sample, first octet high, as the
  // interpreter context keeps it (0: unknown). Extension meanings in the sample's inline QoS and
  // payload are read only when it is this system's own.
  uint16_t sourceVendorId;
};

constexpr uint32_t MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID = 0x1;

int MIGGeneratorSample_set(MIGGeneratorSample *me, const REDASequenceNumber *sn, const REDASequenceNumber *relatedSn,
                           const REDASequenceNumber *virtualSn, int32_t batchSnOffset, const MIGRtpsKeyHash *keyHash,
                           const QEXNtpTime *sourceTimestamp, const MIGRtpsGuid *targetReaderGuid, uint8_t flags,
                           uint16_t extraFlags, void *unused, const REDABuffer *data, const REDABuffer *inlineQos,
                           REDABuffer *extraInlineQos2, REDABuffer *extraInlineQos1,
                           const REDABuffer *batchSampleInfo, MIGGeneratorSerializedData *serializedData);

// ---------------------------------------------------------------------------------------------
// The generator
// ---------------------------------------------------------------------------------------------
struct MIGGeneratorProperty {
  int32_t gatherBufferCountMax;
  int32_t messageSizeMax;
  int32_t computeCrc;
  int32_t corruptionDuration;  // seconds; honoured only with fault injection enabled
  int32_t submessageProtectionEnabled;
  int32_t messageProtectionEnabled;
  MIGGeneratorEncoder *encoder;
};

constexpr MIGGeneratorProperty MIG_GENERATOR_PROPERTY_DEFAULT = {128, 8192, 0, 0, 0, 0, nullptr};

constexpr int MIG_GENERATOR_ENDIAN_BIG = 0;
constexpr int MIG_GENERATOR_ENDIAN_LITTLE = 1;
constexpr int MIG_GENERATOR_ENDIAN_UNKNOWN = -1;

constexpr int32_t MIG_GENERATOR_FAIL_REASON_PRECONDITION = 1;
constexpr int32_t MIG_GENERATOR_FAIL_REASON_NO_SPACE = 2;
constexpr int32_t MIG_GENERATOR_FAIL_REASON_FLUSH = 3;

// 65535 + 512: the room of an encoded message or of a message's encoded submessages.
constexpr int32_t MIG_GENERATOR_ENCODE_BUFFER_SIZE = 66047;
constexpr int MIG_GENERATOR_SUBMESSAGE_BUFFER_COUNT_MAX = 4;

// A listener record as published to the building threads (rtps/generator_internal.h).
struct MIGGeneratorListenerRecord;

struct MIGGeneratorContext;

// A context's place in its generator's list of contexts.
struct MIGGeneratorContextLink {
  REDAInlineListNode node;  // first member
  MIGGeneratorContext *context;
};

struct MIGGenerator {
  MIGRtpsGuidPrefix prefix;
  REDAWorkerFactory *workerFactory;
  REDAObjectPerWorker *contextPerWorker;
  std::mutex propertyMutex;  // guards property against contexts being made meanwhile
  MIGGeneratorProperty property;
  std::atomic<MIGGeneratorEncoder *> encoder;
  std::atomic<int32_t> corruptionDuration;
  std::atomic<uint64_t> corruptionStartTime;  // seconds << 32 | fraction; 0 until the first begin
  char rtpsHeader[20];
  char rtpxHeader[20];
  QEXNetioSender *sender;
  QEXClock *clock;
  std::atomic<MIGGeneratorListenerRecord *> listener;  // null: no listener
  std::mutex listenerMutex;                  // guards retiredListeners, contexts
  MIGGeneratorListenerRecord *retiredListeners;  // replaced records some context may still use
  REDAInlineList contexts;                   // of MIGGeneratorContextLink
};

struct MIGGeneratorContext {
  MIGGenerator *generator;
  MIGRtpsGuidPrefix prefix;
  QEXNetioSender *sender;
  MIGGeneratorEncoder *encoder;                  // of the current message
  const MIGGeneratorListenerRecord *listener;    // of the current message or submessage
  // The listener record this context may still use: a replaced record is not freed while a
  // context announces it here.
  std::atomic<const MIGGeneratorListenerRecord *> listenerInUse;
  MIGGeneratorContextLink link;
  REDABuffer *gatherList;  // gatherListSize entries; entry 0 is the message header
  int32_t gatherListSize;
  int32_t gatherIndex;
  char *serializationBuffer;
  int32_t serializationBufferSize;
  char *writePosition;
  int32_t messageLength;
  QEXNetioSenderDestinationGroup *destinationGroup;
  const REDAWeakReference *destinations;
  int32_t destinationCount;
  int32_t messageSizeMax;
  int32_t gatherBufferCountMax;
  // What the last capability query of an array of destinations learned, for the next message to
  // the same ones.
  QEXNetioSenderCapabilityMemo capabilityMemo;
  int32_t transportPriority;
  int32_t littleEndian;     // the message's E flag
  int32_t needByteSwap;     // of the submessage being written
  int32_t computeCrc;
  int32_t corruptCrc;
  int32_t destinationValid;
  MIGRtpsGuidPrefix destinationInEffect;
  int32_t timestampValid;
  QEXNtpTime timestampInEffect;
  MIGGeneratorSecureReceivers *secureReceivers;
  char *submessageStart;
  int32_t submessageStartGatherIndex;
  uint8_t submessageId;
  MIGRtpsObjectId senderObjectId;
  REDABuffer submessageBuffers[MIG_GENERATOR_SUBMESSAGE_BUFFER_COUNT_MAX];
  REDABuffer encodedMessage;       // pointer and capacity; null without message protection
  REDABuffer encodedSubmessage;    // pointer and capacity; null without submessage protection
  int32_t encodedSubmessageLength; // used part of encodedSubmessage
  REDABuffer *secondGatherList;    // gatherListSize entries; entry 0 the "RTPS" header
  int32_t secondGatherCount;
  char *markedPayloadByte;
  char *tamperCopy;                // copies of external buffers handed to onSubmessage
  int32_t tamperCopyLength;
};

// Fault injection (test builds of receivers only): off by default.
void MIGGenerator_setFaultInjectionEnabled(int enabled);
int MIGGenerator_isFaultInjectionEnabled();

MIGGenerator *MIGGenerator_new(uint32_t hostId, uint32_t appId, uint32_t instanceId, QEXNetioSender *sender,
                               const MIGGeneratorProperty *property, QEXClock *clock, REDAWorkerFactory *workerFactory);
void MIGGenerator_delete(MIGGenerator *me, REDAWorker *worker);
int MIGGenerator_getProperty(MIGGenerator *me, MIGGeneratorProperty *property);
int MIGGenerator_setProperty(MIGGenerator *me, const MIGGeneratorProperty *property);
// Installs a copy of the listener for every context; refused (0) unless fault injection is on.
int MIGGenerator_setListener(MIGGenerator *me, const MIGGeneratorListener *listener);
void *MIGGenerator_createContext(void *generator, REDAWorker *worker);
void MIGGenerator_destroyContext(void *context, void *generator, REDAWorker *worker);

// destinations: destination weak references of the sender (used when group is null).
int MIGGenerator_beginMessage(MIGGenerator *me, int endianness, QEXNetioSenderDestinationGroup *group,
                              const REDAWeakReference *destinations, int32_t destinationCount,
                              int32_t transportPriority, MIGGeneratorSecureReceivers *secureReceivers,
                              REDAWorker *worker);
int MIGGenerator_finishMessage(MIGGenerator *me, REDAWorker *worker);
int MIGGenerator_finishMessageRtpx(MIGGenerator *me, REDAWorker *worker);

// Data submessages: 1 when the sample is in a message, 0 otherwise (also when it fits in none).
int MIGGenerator_addData(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid, MIGRtpsObjectId writerId,
                         const MIGGeneratorSample *sample, int32_t representationIndex, REDAWorker *worker);
int MIGGenerator_addDataBatch(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid,
                              MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                              int32_t representationIndex, REDAWorker *worker);
int MIGGenerator_addDataSession(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid,
                                MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                                int32_t representationIndex, REDAWorker *worker);
int MIGGenerator_addDataFrag_new(MIGGenerator *me, int32_t *size, const MIGRtpsGuid *readerGuid,
                                 MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                                 int32_t largestFragmentCount, uint32_t firstFragmentNumber, int32_t fragmentSize,
                                 int32_t *fragmentCount, int dataFlagMode, int32_t representationIndex,
                                 REDAWorker *worker);

// Reliability submessages.
int MIGGenerator_addHeartbeat(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                              MIGRtpsObjectId writerId, const REDASequenceNumber *firstSn,
                              const REDASequenceNumber *lastSn, const REDASequenceNumber *firstVirtualSn,
                              const REDASequenceNumber *lastVirtualSn, int32_t count, int kind, REDAWorker *worker);
int MIGGenerator_addHeartbeatFrag(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                                  MIGRtpsObjectId writerId, const REDASequenceNumber *writerSn,
                                  uint32_t lastFragmentNumber, int32_t count, REDAWorker *worker);
int MIGGenerator_addHeartbeatVirtual(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                                     MIGRtpsObjectId writerId, MIGRtpsWriterInfoList *writerInfoList, int32_t count,
                                     REDAWorker *worker);
int MIGGenerator_addGap(MIGGenerator *me, int32_t *size, uint8_t flags, const MIGRtpsGuid *readerGuid,
                        MIGRtpsObjectId writerId, const REDASequenceNumber *gapStart, const MIGRtpsBitmap *gapList,
                        REDAWorker *worker);
int MIGGenerator_addAck(MIGGenerator *me, int32_t *size, uint8_t flags, MIGRtpsObjectId readerId,
                        const MIGRtpsGuid *writerGuid, const MIGRtpsBitmap *readerSnState, int32_t count, int kind,
                        REDAWorker *worker);
int MIGGenerator_addNackFrag(MIGGenerator *me, uint8_t flags, MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid,
                             const REDASequenceNumber *writerSn, const MIGRtpsBitmap *fragmentNumberState,
                             int32_t count, REDAWorker *worker);
int MIGGenerator_addAppAck(MIGGenerator *me, uint8_t flags, MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid,
                           MIGRtpsAppAck *appAck, REDAWorker *worker);
int MIGGenerator_addAppAckConf(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *readerGuid,
                               MIGRtpsObjectId writerId, MIGRtpsAppAck *appAck, REDAWorker *worker);
int MIGGenerator_addInfoDestination(MIGGenerator *me, uint8_t flags, const MIGRtpsGuid *guid, REDAWorker *worker);

// Context writers: 1 when the submessage is in the message, else 0 with *failReason set.
int MIGGeneratorContext_needInfoTimestamp(const MIGGeneratorContext *me, const QEXNtpTime *timestamp);
int MIGGeneratorContext_addInfoTimestamp(MIGGeneratorContext *me, int32_t *failReason, const QEXNtpTime *timestamp,
                                         REDAWorker *worker);
int MIGGeneratorContext_addInfoDestination(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                           const MIGRtpsGuidPrefix *prefix, REDAWorker *worker);
int MIGGeneratorContext_addCrc(MIGGeneratorContext *me);
int MIGGeneratorContext_addData(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, MIGRtpsObjectId readerId,
                                MIGRtpsObjectId writerId, const MIGGeneratorSample *sample,
                                int32_t representationIndex, REDAWorker *worker);
int MIGGeneratorContext_addDataBatch(MIGGeneratorContext *me, int32_t *size, int32_t *failReason,
                                     MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                     const MIGGeneratorSample *sample, int32_t representationIndex,
                                     REDAWorker *worker);
int MIGGeneratorContext_addDataSession(MIGGeneratorContext *me, int32_t *size, int32_t *failReason,
                                       MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                       const MIGGeneratorSample *sample, int32_t representationIndex,
                                       REDAWorker *worker);
int MIGGeneratorContext_addDataFrag(MIGGeneratorContext *me, int32_t *size, int32_t *failReason,
                                    MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                    const MIGGeneratorSample *sample, int32_t largestFragmentCount,
                                    uint32_t firstFragmentNumber, int32_t fragmentSize, int32_t *fragmentCount,
                                    int dataFlagMode, int32_t representationIndex, REDAWorker *worker);
int MIGGeneratorContext_addHeartbeat(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                     MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                     const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                     const REDASequenceNumber *firstVirtualSn,
                                     const REDASequenceNumber *lastVirtualSn, int32_t count, int kind,
                                     REDAWorker *worker);
int MIGGeneratorContext_addHeartbeatFrag(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                         MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                         const REDASequenceNumber *writerSn, uint32_t lastFragmentNumber,
                                         int32_t count, REDAWorker *worker);
int MIGGeneratorContext_addHeartbeatVirtual(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                            MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                            MIGRtpsWriterInfoList *writerInfoList, int32_t count,
                                            REDAWorker *worker);
int MIGGeneratorContext_addGap(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                               MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                               const REDASequenceNumber *gapStart, const MIGRtpsBitmap *gapList, REDAWorker *worker);
int MIGGeneratorContext_addAck(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                               MIGRtpsObjectId readerId, MIGRtpsObjectId writerId, const MIGRtpsBitmap *readerSnState,
                               int32_t count, int kind, REDAWorker *worker);
int MIGGeneratorContext_addNackFrag(MIGGeneratorContext *me, int32_t *failReason, uint8_t flags,
                                    MIGRtpsObjectId readerId, MIGRtpsObjectId writerId,
                                    const REDASequenceNumber *writerSn, const MIGRtpsBitmap *fragmentNumberState,
                                    int32_t count, REDAWorker *worker);
int MIGGeneratorContext_addAppAck(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                                  MIGRtpsObjectId readerId, MIGRtpsObjectId writerId, MIGRtpsAppAck *appAck,
                                  REDAWorker *worker);
int MIGGeneratorContext_addAppAckConf(MIGGeneratorContext *me, int32_t *size, int32_t *failReason, uint8_t flags,
                                      MIGRtpsObjectId readerId, MIGRtpsObjectId writerId, MIGRtpsAppAck *appAck,
                                      REDAWorker *worker);
// Completes the submessage just written: gather accounting, protection and listener step, the
// flush of an oversized submessage.
int MIGGeneratorContext_processSubmessageBuffers(MIGGeneratorContext *me, int *ok, int32_t *failReason, int32_t size,
                                                 int newEntry, REDAWorker *worker, const char *callerName);
int MIGGeneratorContext_encodeSubmessage(MIGGeneratorContext *me, int32_t *failReason, const char *callerName,
                                         int newEntry, REDAWorker *worker);
int MIGGeneratorContext_serializeSequenceNumberSet(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap);
int MIGGeneratorContext_serializeFragmentNumberSet(MIGGeneratorContext *me, const MIGRtpsBitmap *bitmap);
// Sends the message so far (nothing when empty) and starts a new one to the same destinations.
int MIGGeneratorContext_flush(MIGGeneratorContext *me, REDAWorker *worker);
