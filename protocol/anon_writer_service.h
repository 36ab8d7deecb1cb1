// The anonymous writer service: the stateless writers of a participant (its announcements, the
// locator pings, the stateless handshake). An anonymous writer keeps no state per remote reader
// beyond that reader's network destinations: every sample goes to all of the writer's
// destinations at once, and the last sample is repeated on a timer so that participants that join
// later, or lost it, get it without asking. Writers that do not repeat their data answer the
// ACKNACKs of their readers instead.
//
// One service per participant, reached only through the writer-service operation record at its
// head. It keeps three tables in the participant's database: the writers, the remote readers of
// each writer, and the pending delayed answers to acknowledgement requests. Every record of a
// writer is guarded by the writer record's exclusive area; the timed events carry the writer's
// weak reference and a generation, so an event that outlives its writer or its settings ends
// without acting.
#pragma once

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "protocol/comparators.h"
#include "protocol/facade.h"
#include "protocol/writer_listener_records.h"
#include "protocol/writer_service.h"
#include "rtps/bitmap.h"
#include "rtps/generator.h"
#include "rtps/interpreter.h"

// Submodule bit of the anonymous writer in the protocol module's mask pair.
constexpr uint32_t COMMENDLog_SUBMODULE_ANON_WRITER = 0x100;

extern const char *const COMMEND_ANON_WRITER_TABLE_NAME;         // "commend anon writer"
extern const char *const COMMEND_ANON_REMOTE_READER_TABLE_NAME;  // "commend anon remote reader"
extern const char *const COMMEND_ANON_GROUP_TABLE_NAME;          // "commend anon group"

// The object ids of the two writers that keep all their peers in one remote reader.
constexpr uint32_t COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID = 0x000100C2;
constexpr uint32_t COMMEND_ANON_LOCATOR_PING_OID = 0x00020182;

constexpr int COMMEND_ANON_ENTRYPORT_MAX = 16;
constexpr int COMMEND_ANON_UNICAST_LOCATOR_MAX = 16;
// Samples lent at once by one answer to an acknowledgement request.
constexpr int32_t COMMEND_ANON_REPLY_SAMPLE_MAX = 32;
// Delayed answers pending at once in a service: further requests that would need a new one are
// dropped until one has been sent, so that peers cannot grow the table (or the sender's
// destinations) without bound.
constexpr int32_t COMMEND_ANON_PENDING_REPLY_MAX = 64;

// ---------------------------------------------------------------------------------------------
// Records

struct COMMENDAnonWriterServiceTableProperty {
  int32_t initial;
  int32_t maximal;
  int32_t increment;
  int32_t hashBuckets;
};

struct COMMENDAnonWriterServiceProperty {
  COMMENDAnonWriterServiceTableProperty writerTableProperty;
  COMMENDAnonWriterServiceTableProperty remoteReaderTableProperty;
  COMMENDAnonWriterServiceTableProperty groupTableProperty;
};

// One pool buffer: one sender destination of a remote reader.
struct COMMENDAnonDestinationNode {
  REDAInlineListNode node;  // first member
  REDAWeakReference destination;
};

struct COMMENDAnonWriterRO {
  int32_t hasKey;
  COMMENDWriterInfo listenerStorage;
  QEXNetioSenderDestinationGroup *destinationGroup;
  QEXNetioAliasList aliasList;
  int32_t repeatLastSample;
  int32_t replyOnly;
  int32_t heartbeatDisabled;
  int32_t entryPortCount;
  REDAWeakReference entryPorts[COMMEND_ANON_ENTRYPORT_MAX];
};

struct COMMENDAnonWriterRW {
  int32_t transportPriority;
  int32_t livelinessGeneration;
  QEXNtpTime livelinessDelay;
  REDASequenceNumber firstSn;
  REDASequenceNumber lastSn;
  REDASequenceNumber firstVirtualSn;
  REDASequenceNumber lastVirtualSn;
  QEXNtpTime heartbeatRate;
  int32_t maxReplyBytes;
  COMMENDWriterSampleListener *sampleListener;  // null: the writer is being destroyed
  MIGGeneratorSecureReceivers secureReceivers;
  int32_t heartbeatGeneration;
  QEXNtpTime replyDelay;
  int32_t heartbeatCount;
  QEXNtpTime domainBroadcastPeriod;
  int32_t domainBroadcastGeneration;
  QEXNetioLocator domainBroadcastLocator;
  REDAWeakReference domainBroadcastDestination;
  REDAWeakReference peerReader;  // the one remote reader of 0x000100C2 and 0x00020182
};

struct COMMENDAnonRemoteReaderKey {
  uint32_t writerObjectId;
  MIGRtpsGuid readerGuid;
};
static_assert(sizeof(COMMENDAnonRemoteReaderKey) == 5 * sizeof(uint32_t));

struct COMMENDAnonRemoteReaderRW {
  REDAInlineList destinations;  // of COMMENDAnonDestinationNode
  int32_t destinationCount;
};

// The key of a pending answer: {writer, -1, reply destination, 0}.
using COMMENDAnonGroupKey = COMMENDWriterServiceGroupKey;

struct COMMENDAnonGroupRW {
  MIGRtpsBitmap requested;  // set bits: the sequence numbers asked for so far
};

struct COMMENDAnonWriterServiceWriterProperty {
  int32_t hasKey;
  QEXNtpTime livelinessDelay;
  int32_t transportPriority;
  QEXNetioAliasList aliasList;
  QEXNetioLocator unicastLocators[COMMEND_ANON_UNICAST_LOCATOR_MAX];
  int32_t unicastLocatorCount;
  int32_t unusedWords[16];  // written by the publish/subscribe service, never read here
  MIGGeneratorSecureReceivers secureReceivers;
  int32_t unusedWords2[2];
  int32_t repeatLastSample;
  int32_t replyOnly;
  QEXNtpTime heartbeatRate;
  QEXNtpTime replyDelay;
  int32_t maxReplyBytes;
  QEXNtpTime domainBroadcastPeriod;
  QEXNetioLocator domainBroadcastLocator;
};

// The property argument of assertRemoteReader: a list of COMMENDAnonLocatorNode.
struct COMMENDAnonLocatorNode {
  REDAInlineListNode node;  // first member
  QEXNetioLocator locator;
};
struct COMMENDAnonRemoteReaderProperty {
  REDAInlineList *locators;
};

// The storage of the periodic, liveliness and domain broadcast events.
struct COMMENDAnonWriterEventStorage {
  REDAWeakReference writer;
  int32_t generation;
};
static_assert(sizeof(COMMENDAnonWriterEventStorage) <= sizeof(QEXEventGeneratorListenerStorage));

// A timed-event listener of the service.
struct COMMENDAnonWriterServiceEventListener {
  QEXEventGeneratorListener base;  // first member
  struct COMMENDAnonWriterService *service;
};

struct COMMENDAnonWriterService {
  COMMENDWriterService methods;  // first: the service is its own operation record
  REDADatabase *database;
  COMMENDFacade *facade;
  REDACursorPerWorker *writerCursor;
  REDACursorPerWorker *groupCursor;
  REDACursorPerWorker *remoteReaderCursor;
  MIGInterpreterListener submessageListener;
  COMMENDAnonWriterServiceEventListener livelinessListener;
  COMMENDAnonWriterServiceEventListener broadcastListener;
  COMMENDAnonWriterServiceEventListener domainBroadcastListener;
  COMMENDAnonWriterServiceEventListener replyListener;
  REDAFastBufferPool *destinationPool;
  REDAWeakReference writerTable;
  REDAWeakReference remoteReaderTable;
  REDAWeakReference groupTable;
};

// The defaults of a writer property.
void COMMENDAnonWriterServiceWriterProperty_getDefault(COMMENDAnonWriterServiceWriterProperty *property);

// ---------------------------------------------------------------------------------------------
// Service and writers

COMMENDAnonWriterService *COMMENDAnonWriterService_new(REDADatabase *database, COMMENDFacade *facade,
                                                       const COMMENDAnonWriterServiceProperty *serviceProperty,
                                                       REDAExclusiveArea *tableExclusiveArea, REDAWorker *worker);
void COMMENDAnonWriterService_shutdown(COMMENDWriterService *me, REDAWorker *worker);
void COMMENDAnonWriterService_delete(COMMENDWriterService *me, REDAWorker *worker);

// property is a COMMENDAnonWriterServiceWriterProperty (null: the defaults); the sequence numbers
// may be null. A failed creation gives back everything it made.
int COMMENDAnonWriterService_createWriter(COMMENDWriterService *me, REDAWeakReference *recordWR,
                                          uint32_t writerObjectId, COMMENDWriterSampleListener *sampleListener,
                                          COMMENDWriterActivityListener *activityListener,
                                          COMMENDWriterStatusListener *statusListener,
                                          const COMMENDWriterInfo *listenerStorage,
                                          const COMMENDSrWriterServiceWriterProperty *property,
                                          const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                          const REDASequenceNumber *firstVirtualSn,
                                          const REDASequenceNumber *lastVirtualSn, const REDASequenceNumber *unused,
                                          REDAExclusiveArea *exclusiveArea, REDAWorker *worker);
int COMMENDAnonWriterService_setWriterProperty(COMMENDWriterService *me, const REDAWeakReference *writerWR,
                                               const COMMENDSrWriterServiceWriterProperty *property,
                                               REDAWorker *worker);
int COMMENDAnonWriterService_destroyWriter(COMMENDWriterService *me, uint32_t writerObjectId, REDAWorker *worker);

// property is a COMMENDAnonRemoteReaderProperty; reader and readerAlreadyExisted must be null.
int COMMENDAnonWriterService_assertRemoteReader(COMMENDWriterService *me, REDAWeakReference *reader,
                                                int *readerAlreadyExisted, const REDAWeakReference *writerWR,
                                                void *unused, const MIGRtpsGuid *readerGuid,
                                                const MIGRtpsGuid *unused2, int32_t unused3,
                                                const COMMENDPresReaderRef *unused4,
                                                const COMMENDRemoteReaderProperty *property, REDAWorker *worker);
int COMMENDAnonWriterService_removeRemoteReader(COMMENDWriterService *me, uint32_t writerObjectId,
                                                const MIGRtpsGuid *readerGuid, REDAWorker *worker);

// Not in the operation record: the anonymous writer keeps no destination groups of its own.
int COMMENDAnonWriterService_assertGroup(COMMENDAnonWriterService *me, REDAWeakReference *groupWR,
                                         REDAWorker *worker);
void COMMENDAnonWriterService_removeGroup(COMMENDAnonWriterService *me, REDAWorker *worker);

// Table functions.
int32_t COMMENDAnonWriterService_compareWriterRO(const void *left, const void *right);
int32_t COMMENDAnonWriterService_compareWriterRW(const void *left, const void *right);
int32_t COMMENDAnonWriterService_compareRemoteReaderRW(const void *left, const void *right);
int32_t COMMENDAnonWriterService_compareGroupRW(const void *left, const void *right);
void COMMENDAnonWriterService_printWriterRO(const void *value, const char *description, int32_t indent);
void COMMENDAnonWriterService_printWriterRW(const void *value, const char *description, int32_t indent);
void COMMENDAnonWriterService_printRemoteReaderRW(const void *value, const char *description, int32_t indent);
void COMMENDAnonWriterService_printGroupRW(const void *value, const char *description, int32_t indent);
// The writer table's record finalizer (param: the facade): destroys the writer's destination group.
void COMMENDAnonWriterService_finalizeWriterRecord(void *facade, void *key, void *readOnlyArea, void *readWriteArea,
                                                   REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Sending

// sample: the sample to send; its targetReaderGuid names the one remote reader it is meant for
// (unknown: every reader), its destinationLocators the locators it is meant for (none: every
// destination). 1 also when nobody was there to send it to.
int COMMENDAnonWriterService_write(COMMENDWriterService *me, REDASequenceNumber *unused,
                                   const REDAWeakReference *writerWR, const REDASequenceNumber *firstSn,
                                   const REDASequenceNumber *firstVirtualSn, MIGGeneratorSample *sample,
                                   const QEXNtpTime *unused2, const QEXNtpTime *unused3,
                                   COMMENDFilterStatusEx *unused4, REDAWorker *worker);
int COMMENDAnonWriterService_assertLiveliness(COMMENDWriterService *me, const REDAWeakReference *writerWR,
                                              REDAWorker *worker);
int COMMENDAnonWriterService_firstLastSequenceNumberChanged(COMMENDWriterService *me,
                                                            const REDAWeakReference *writerWR,
                                                            const REDASequenceNumber *firstSn,
                                                            const REDASequenceNumber *lastSn,
                                                            const REDASequenceNumber *firstVirtualSn,
                                                            const REDASequenceNumber *lastVirtualSn,
                                                            REDAWorker *worker);

int32_t COMMENDAnonWriterService_onBroadcastEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                  const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                  REDAWorker *worker);
int32_t COMMENDAnonWriterService_onLivelinessEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                   QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                   const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                   QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t COMMENDAnonWriterService_onDomainBroadcastEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                        QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                        const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                        QEXEventGeneratorListenerStorage *storage,
                                                        REDAWorker *worker);
int32_t COMMENDAnonWriterService_onSendDataEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                 const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                 REDAWorker *worker);
// The interpreter listener of every remote reader: answers ACKNACKs of writers that do not
// repeat their data (storage: the writer record's weak reference).
int COMMENDAnonWriterService_onSubmessage(MIGInterpreterListener *listener, MIGInterpreterContext *context,
                                          const QEXNtpTime *receptionTime, void *storage, REDAWorker *worker);

// Internal to the service's files.

// A writer record held for modification through the worker's writer cursor.
struct COMMENDAnonWriterHold {
  REDACursor *cursor;
  uint32_t oid;
  const COMMENDAnonWriterRO *ro;
  COMMENDAnonWriterRW *rw;
};
// How a writer that cannot be reached is reported: "!goto WR %s" as an error, as a warning, or,
// for the timed events, silently when its record was removed and as a warning otherwise.
enum class COMMENDAnonWriterMissing { ERROR, WARNING, EVENT };
// Goes to the writer by weak reference, or by object id when wr is null ("!goto key %s"), with
// its table locked when lock is set, and holds its read-write area; false after logging.
bool COMMENDAnonWriterService_enterWriter(COMMENDAnonWriterService *me, COMMENDAnonWriterHold *hold,
                                          const REDAWeakReference *wr, const uint32_t *oid, bool lock,
                                          COMMENDAnonWriterMissing missing, const char *method, REDAWorker *worker);
// Releases what the hold still holds; a hold that holds nothing is left alone.
void COMMENDAnonWriterService_leaveWriter(COMMENDAnonWriterHold *hold);
// A sender destination (no group) of a locator; false leaves destination invalid.
bool COMMENDAnonWriterService_addLoneDestination(COMMENDAnonWriterService *me, REDAWeakReference *destination,
                                                 const QEXNetioLocator &locator, int32_t priority,
                                                 const char *aliasList, REDAWorker *worker);
// Gives a destination (no group) back to the sender and makes the reference invalid.
void COMMENDAnonWriterService_removeLoneDestination(COMMENDAnonWriterService *me, REDAWeakReference *destination,
                                                    REDAWorker *worker);
// Posts a timed event of a writer; 0 after logging "!add %s".
int COMMENDAnonWriterService_postEvent(COMMENDAnonWriterService *me, COMMENDAnonWriterServiceEventListener *listener,
                                       const QEXNtpTime *time, const REDAWeakReference *writer, int32_t generation,
                                       const char *method);
// A core time sum, infinite when either operand is.
QEXNtpTime COMMENDAnonWriterService_addTime(const QEXNtpTime &a, const QEXNtpTime &b);
