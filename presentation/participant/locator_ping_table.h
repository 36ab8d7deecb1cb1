// The participant's memory of the locator pings it received ("locatorRemoteParticipant"): per
// remote participant and local locator, when that participant's last ping arrived there and
// whether the locator still counts as reachable from it. The records, their compares and printers
// are in remote_participant_records.h; the table is made with the participant's remote tables.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "netio/locator.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "rtps/guid.h"

// The message group of the locator ping channel, its table, writer and reader.
constexpr uint32_t PRESLog_GROUP_LOCATOR_PING = 0xB;
extern const QEXLogMessage PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE;  // "Failed to assert locator participant"

// The walk over the whole table; the caller owns the record, the table functions fill and clear
// it. The table stays locked from getIterator to returnIterator.
struct PRESLocatorParticipantTableIterator {
  REDACursor *cursor;
  const PRESLocatorParticipantKey *key;
  const PRESLocatorParticipantRO *readOnlyArea;
  PRESLocatorParticipantRW *readWriteArea;  // open for modification until the next step or the return
};

// Creates or refreshes the record (remote participant, locator). A participant's first record
// fixes its lease (infinite for null) and secure flag; later records take them from it. Without
// createIfAbsent a participant that has no record is left alone (1, nothing changed). 1 / 0.
int PRESLocatorParticipantTable_assertLocator(PRESParticipant *participant,
                                              const MIGRtpsGuidPrefix *remoteParticipantId,
                                              const QEXNetioLocator *locator, const QEXNtpTime *leaseDuration,
                                              int secure, int createIfAbsent, REDAWorker *worker);
// A received ping of a remote participant on one of our locators: refreshes the record
// (participant, locator), and makes one for a participant the table holds only when the locator is
// one the local participant announces (its four lists); any other locator a ping names is dropped
// and counted in droppedCount (may be null), so that no peer grows the table. Pings of
// participants the table does not hold change nothing. 1 / 0.
int PRESLocatorParticipantTable_assertPingLocator(PRESParticipant *participant,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const QEXNetioLocator *locator, uint64_t *droppedCount,
                                                  REDAWorker *worker);
// assertLocator for each locator in array order; stops at the first failure. 1 / 0.
int PRESLocatorParticipantTable_assertLocatorList(PRESParticipant *participant,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const QEXNetioLocator *locators, int32_t count,
                                                  const QEXNtpTime *leaseDuration, int secure, int createIfAbsent,
                                                  REDAWorker *worker);
// The own unicast locators of a local endpoint enabled after remote participants were asserted:
// every participant the table holds gets a record for each locator it has none for, as its
// assertion would have made (active and unreported, with the lease and secure flag of the
// participant's first record); the records it has stay as they are. 1 / 0.
int PRESLocatorParticipantTable_assertLocalLocatorList(PRESParticipant *participant, const QEXNetioLocator *locators,
                                                       int32_t count, REDAWorker *worker);
int PRESLocatorParticipantTable_getIterator(PRESParticipant *participant, PRESLocatorParticipantTableIterator *iterator,
                                            REDAWorker *worker);
// The next record (1), or 0 at the end or on a failure (which is logged).
int PRESLocatorParticipantTable_getNextLocatorPing(PRESParticipant *participant,
                                                   PRESLocatorParticipantTableIterator *iterator);
void PRESLocatorParticipantTable_returnIterator(PRESParticipant *participant,
                                                PRESLocatorParticipantTableIterator *iterator);
// During a walk: marks every record of the remote participant not reported, so that the next walk
// reports it again (its report could not be sent). Ends the walk's open read-write area and leaves
// the cursor past that participant's records: the walk ends after it.
void PRESLocatorParticipantTable_markParticipantUnreported(PRESParticipant *participant,
                                                          PRESLocatorParticipantTableIterator *iterator,
                                                          const MIGRtpsGuidPrefix *remoteParticipant);
// Removes every record of the remote participant. 1 / 0 (0 also for a table with no record at or
// after the participant's lowest key).
int PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(PRESParticipant *participant,
                                                                      const MIGRtpsGuidPrefix *remoteParticipant,
                                                                      REDAWorker *worker);
// Diagnostic dump of every record.
void PRESLocatorParticipantTable_printI(PRESParticipant *participant, REDAWorker *worker);
