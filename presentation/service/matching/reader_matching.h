// The reader-side match table: one record per pair of a local reader and one session of a remote
// writer whose topic, entity kinds and type agree, whether or not the pair matches; the
// durability/service rule of such a pair; and what linking and re-evaluating a pair share: the
// sessions a remote writer has, a session linked to (or taken from) the reader protocol services
// with its remote-writer queues, and the reports of a pair to the reader's statuses.
//
// The link operations (PRESPsService_linkToLocalReader, _linkToRemoteWriter) and the
// re-evaluation operations (PRESPsService_modifyLocalReaderInRrwTable,
// _modifyRemoteWriterInRrwTable) are declared with the other matching operations in matching.h.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "rtps/guid.h"

// The record of the key, asserted through rrwCursor (whose table the caller has locked) under the
// reader record's area readerEA: an existing record is opened unchanged (*alreadyExisted 1), a new
// one with roRrw and a zeroed read-write area, which raises the reader's _matchRecordCount. Either
// way *rwRrwOut is the open read-write area and *rrwWR (optional) the record's reference. 0 after
// "!assert pres reader matching remote writer".
int PRESPsService_assertRemoteWriterInRrwTable(PRESPsServiceRrwRW **rwRrwOut, int *alreadyExisted,
                                               PRESPsServiceReaderRW *rwReader, REDACursor *rrwCursor,
                                               REDAWeakReference *rrwWR, const PRESPsServiceMatchingKey *matchingKey,
                                               const PRESPsServiceRrwRO *roRrw, REDAExclusiveArea *readerEA);

// 1 when the durability/service rule lets the pair match: the reader communicates directly, either
// side is a durability service, the reader is neither TRANSIENT nor PERSISTENT, or the writer is of
// a version before 5.1. A TRANSIENT or PERSISTENT reader takes no data straight from a later
// writer.
int PRESPsService_isReaderDurabilityServiceCompatible(const PRESPsServiceReaderRW *rwReader,
                                                      const PRESPsServiceRemoteWriterRO *roRemoteWriter);

// ---------------------------------------------------------------------------------------------
// Shared by linking and re-evaluation.
// ---------------------------------------------------------------------------------------------
// The sessions of a remote writer that have match records: its session count, never more than
// its session arrays hold nor more than a match may have (a peer's later announcement cannot
// raise it past what the record was made for).
int32_t PRESPsService_getRemoteWriterSessionCount(const PRESPsServiceRemoteWriterRW *rwRemoteWriter);
// Session s of the remote writer replies to topic queries.
bool PRESPsService_isTopicQuerySession(const PRESPsServiceRemoteWriterRO *roRemoteWriter,
                                       const PRESPsServiceRemoteWriterRW *rwRemoteWriter, int32_t session);
// The key of session s of the remote writer with the reader.
PRESPsServiceMatchingKey PRESPsService_getRrwSessionKey(const MIGRtpsGuid *remoteWriterGuid, int32_t session,
                                                        uint32_t readerObjectId);
// The pair leaves the reader protocols to a reader's own reliability engine: the reader delegates
// reliability, is TRANSIENT or PERSISTENT, and neither side is a durability service.
bool PRESPsService_isDelegatedReliabilityPair(const PRESPsServiceReaderRW *rwReader,
                                              const PRESPsServiceRemoteWriterRO *roRemoteWriter);

// One session of a pair, as linking and re-evaluation see it; the reader's and the remote
// writer's records and the match record are open for change.
struct PRESPsServiceRrwSession {
  PRESPsServiceReaderRW *rwReader;
  uint32_t readerObjectId;
  const MIGRtpsGuid *remoteWriterGuid;  // session 0's
  const PRESPsServiceRemoteWriterRO *roRemoteWriter;
  PRESPsServiceRemoteWriterRW *rwRemoteWriter;
  const PRESPsServiceMatchingKey *key;
  int32_t session;
  int topicQuerySession;
  PRESPsServiceRrwRW *rwRrw;
  REDAWeakReference rrwWR;  // the listener storage of the protocol services
  REDACursor *rrwCursor;    // on the match record (released around the secure volatile reader's call)
};

// The session's remote-writer queues obtained and the session asserted in the reliable or the
// best-effort reader service (storages: the match record's reference); the mask set. On a failure
// what this session obtained is given back and the record is left INVALID with mask NONE: 0 after
// the failure's log. The caller makes the record ACTIVE.
int PRESPsService_linkRrwSession(PRESPsService *service, PRESPsServiceRrwSession *s, const char *method,
                                 REDAWorker *worker);
// The session asserted again in the reliable reader service (no storages), so that the service
// takes the remote writer's current locators and settings; 0 after the failure's log.
int PRESPsService_refreshRrwSession(PRESPsService *service, PRESPsServiceRrwSession *s, const char *method,
                                    REDAWorker *worker);
// The session taken out of the protocol services that hold it (by its mask).
void PRESPsService_removeRrwSessionFromServices(PRESPsService *service, const PRESPsServiceRrwSession *s,
                                                const char *method, REDAWorker *worker);

// The pair's count among the service's reader-writer pairs of counted readers: raised by the
// record given, which keeps the mark, and lowered by the record that has it.
void PRESPsService_countRrwPair(PRESPsService *service, uint32_t readerObjectId, PRESPsServiceRrwRW *rwRrw);
void PRESPsService_uncountRrwPair(PRESPsService *service, PRESPsServiceRrwRW *rwRrw);

// The pair's new match reported: NEW_ACTIVE in the reader's subscription-matched status (with the
// remote writer's own GUID), logged, and the status listener told (not for a built-in reader).
void PRESPsService_reportNewRrwPair(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                    const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker);
// The pair's match ended: ACTIVE_DELETED (wasActive) or INACTIVE_DROPPED, logged, and the status
// listener told (not for a built-in reader).
void PRESPsService_reportDeletedRrwPair(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                        const MIGRtpsGuid *remoteWriterGuid, bool wasActive, REDAWorker *worker);
// The QoS test's status copy written back into the reader and offered to its listeners (the
// requested-incompatible-QoS status); the change is kept for a later read when nobody takes it.
void PRESPsService_reportRequestedIncompatibleQos(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                  const PRESRequestedIncompatibleQosStatus *status,
                                                  REDAWorker *worker);
