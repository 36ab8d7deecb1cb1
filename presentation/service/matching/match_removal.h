// Removing matches: the storages of the two removal events, and the steps that take one match
// record out of the writer-side or reader-side match table, which the removal of one remote
// endpoint and the removal of a remote participant's endpoints share.
//
// Every match goes the same way: its protocol entries and history registration are undone, what
// it holds goes back to its pools, it passes through state DELETED and leaves its table, the
// counts it raised are lowered by the record that raised them, and a reported match is reported
// gone (ACTIVE_DELETED when it was active, INACTIVE_DROPPED otherwise) under the remote GUID its
// gain was reported with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/cursor.h"
#include "containers/event_generator.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/records/match_record.h"
#include "rtps/guid.h"

struct PRESRemoteParticipantInterceptorHandleNode;

// The removal event of one remote endpoint: its GUID, its kind byte and, for a remote writer, its
// session count and effective presentation access scope (0 for a remote reader).
struct PRESPsServiceRemoveRemoteEndpointEventStorage {
  MIGRtpsGuid remoteGuid;
  uint32_t remoteObjectKind;
  int32_t remoteSessionCount;
  int32_t remoteAccessScope;
};
static_assert(sizeof(PRESPsServiceRemoveRemoteEndpointEventStorage) == 7 * sizeof(uint32_t),
              "the removal event carries seven words");

// The removal event of a remote participant's endpoints (or of every endpoint with one object
// id): the GUID pattern, whether the bootstrap endpoints go too, and the remote participant's
// interceptor handle node to destroy (null: none).
struct PRESPsServiceRemoveMatchingRemoteEndpointsEventStorage {
  MIGRtpsGuid remoteGuid;
  int32_t removeBootstrapEndpoints;
  PRESRemoteParticipantInterceptorHandleNode *remoteParticipantInterceptorHandle;
};
static_assert(offsetof(PRESPsServiceRemoveMatchingRemoteEndpointsEventStorage, remoteParticipantInterceptorHandle) ==
                      24 &&
                  sizeof(PRESPsServiceRemoveMatchingRemoteEndpointsEventStorage) == 32,
              "the participant removal event fills the event's 32 bytes");

// Every removal event is an event of its own.
constexpr int32_t PRES_PS_SERVICE_REMOVE_EVENT_COMPARE_LENGTH = 0;

// The object ids of the four bootstrap endpoints of a remote participant.
constexpr uint32_t PRES_SPDP_WRITER_OBJECT_ID = 0x000100C2;
constexpr uint32_t PRES_SPDP_READER_OBJECT_ID = 0x000100C7;
constexpr uint32_t PRES_STATELESS_MESSAGE_WRITER_OBJECT_ID = 0x000201C3;
constexpr uint32_t PRES_STATELESS_MESSAGE_READER_OBJECT_ID = 0x000201C4;

// The monitoring hook's onDeletedMatchingPair, when the service has one.
void PRESPsService_tellDeletedMatchingPair(PRESPsService *service, const MIGRtpsGuid *localGuid,
                                           const MIGRtpsGuid *remoteGuid, REDAWorker *worker);

// How a removal treats what it meets. The removal of a remote participant's endpoints logs an
// unreachable local endpoint as an error and stops, and leaves the records of a local endpoint
// being destroyed in place; the removal of one remote endpoint warns (the reader side then skips
// the record) and removes them.
struct PRESPsServiceMatchRemovalMode {
  bool participantForm;
  const char *method;
};

// The cursors a writer-side removal works through: the match table's, locked for the walk, the
// writer table's and the filtered type writer table's, all started.
struct PRESPsServiceWrrRemovalCursors {
  REDACursor *match;
  REDACursor *writer;
  REDACursor *filteredTypeWriter;
};

// The writer-side cursors of a removal started on the worker (the match table locked), finished
// by started; false after "!start %s" or "!lock %s".
bool PRESPsService_startWrrRemovalCursors(PRESPsService *me, PRESPsServiceCursors *started,
                                          PRESPsServiceWrrRemovalCursors *cursors);
// The same on the reader side: the reader table's and the match table's cursors.
bool PRESPsService_startRrwRemovalCursors(PRESPsService *me, PRESPsServiceCursors *started, REDACursor **reader,
                                          REDACursor **match);

// Takes the writer-side match record the match cursor stands on out of the table (a record
// already DELETED is passed over). 0 when the removal must stop, after the logged failure.
int PRESPsService_removeWrrRecordWithCursor(PRESPsService *service, const PRESPsServiceWrrRemovalCursors *cursors,
                                            const PRESPsServiceMatchRemovalMode *mode, REDAWorker *worker);

// The reader-side match records one removal takes out, counted per pair of a remote writer and a
// local reader, so that the instances a writer kept alive become not alive with no writers only
// when the pair's last record goes.
struct PRESPsServiceRrwPairCount {
  MIGRtpsGuid remoteWriterGuid;
  uint32_t readerObjectId;
  int32_t remaining;
};
struct PRESPsServiceRrwRemoval {
  PRESPsServiceMatchRemovalMode mode;
  QEXNtpTime now;
  QEXNtpTime receptionTimestamp;
  std::vector<PRESPsServiceRrwPairCount> pairs;
};

// Counts the reader-side record the match cursor stands on (not DELETED) among its pair's records
// to remove. 0 after "!modify %s".
int PRESPsService_countRrwRecordWithCursor(PRESPsServiceRrwRemoval *removal, REDACursor *matchCursor,
                                           REDAWorker *worker);
// Takes the reader-side match record the match cursor stands on out of the table (a record
// already DELETED is passed over) and fires the reader's delayed condition triggers after it. 0
// when the removal must stop, after the logged failure.
int PRESPsService_removeRrwRecordWithCursor(PRESPsService *service, PRESPsServiceRrwRemoval *removal,
                                            REDACursor *matchCursor, REDACursor *readerCursor, REDAWorker *worker);

// The reception timestamp of samples a removal makes available: now on the participant's clock,
// or the facade's timestamp clock when it has one of its own.
void PRESPsService_initRrwRemoval(PRESPsService *service, PRESPsServiceRrwRemoval *removal, const QEXNtpTime *now,
                                  bool participantForm, const char *method);
