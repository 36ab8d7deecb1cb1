/*
 * Keeps one record per pair of remote participant and locator, holding the time it was last
 * refreshed, a status and a reported flag, beside a lease and secure value shared by the
 * participant's records. Keys sort by participant first, so one participant's records lie together
 * and are reached by seeking its lowest key and walking on until the ids change. The assert
 * functions funnel into one helper that works on an already started cursor. Functions start a
 * per-worker cursor and finish it before returning, except the iterator: getIterator starts the
 * cursor, getNextLocatorPing moves it, and returnIterator must finally finish it.
 */
#include "presentation/participant/locator_ping_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
const char *const TABLE = "locatorRemoteParticipant";

// The lease stored when a new participant is recorded and the caller passed no lease duration.
constexpr QEXNtpTime TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// The lowest key of a remote participant: its ids with a locator of kind -1 and nothing else set
// (no real locator has a negative kind).
PRESLocatorParticipantKey lowestKey(const MIGRtpsGuidPrefix &id) {
  // The search start for one participant's records. Seeking the first key not below this one lands
  // on the participant's first record if it has any, otherwise on a record of a later participant,
  // so callers have to check the result with sameParticipant. The empty initialiser matters:
  // leftover bytes in the locator would make the key unpredictable.
  PRESLocatorParticipantKey key{};
  key.hostId = id.hostId;
  key.appId = id.appId;
  key.instanceId = id.instanceId;
  key.locator.kind = -1;
  return key;
}

// A null key counts as a different participant, so the walks below simply stop when a key cannot
// be read.
bool sameParticipant(const PRESLocatorParticipantKey *key, const MIGRtpsGuidPrefix &id) {
  return key != nullptr && key->hostId == id.hostId && key->appId == id.appId && key->instanceId == id.instanceId;
}

// False without a clock as well as when the clock fails; the assertion then fails before it
// touches a record.
bool readClock(PRESParticipant *me, QEXNtpTime *now) {
  return me->clock != nullptr && me->clock->getTime(me->clock, now);
}

// mayCreate false: only an existing record (participant, locator) is refreshed; refresh false: an
// existing record is left as it is.
int assertLocatorWithCursor(PRESParticipant *me, REDACursor *cursor, const MIGRtpsGuidPrefix &id,
                            const QEXNetioLocator &locator, const QEXNtpTime *leaseDuration, int secure,
                            int createIfAbsent, bool mayCreate = true, bool *dropped = nullptr, bool refresh = true) {
  // Also the name logged when the helper runs for a ping or for the local locator list, not just
  // for the function of this name.
  const char *const METHOD = "PRESLocatorParticipantTable_assertLocator";
  PRESLocatorParticipantKey key = lowestKey(id);
  // These values count only for a participant with no record yet; for a known one they are
  // overwritten below.
  PRESLocatorParticipantRO ro{leaseDuration != nullptr ? *leaseDuration : TIME_INFINITE, secure};
  bool known = false;
  if (REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &key)) {
    const auto *first = static_cast<const PRESLocatorParticipantKey *>(REDACursor_getKey(cursor));
    if (sameParticipant(first, id)) {
      const auto *firstRo = static_cast<const PRESLocatorParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
      if (firstRo == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, "locator participant");
        return 0;
      }
      // Records of one participant share lease and secure flag, so a further locator copies them
      // from the first record and the arguments are ignored. Example: a participant recorded with
      // a lease of 10 s and asserted again with 30 s on a second locator gets that second record
      // with 10 s. The copy is taken by value because the cursor moves before it is used.
      ro = *firstRo;
      known = true;
    }
  }
  // An unknown participant is no error here: the call succeeds, leaves the table as it was and
  // does not set dropped.
  if (!known && !createIfAbsent) return 1;
  key.locator = locator;
  QEXNtpTime now{};
  if (!readClock(me, &now)) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "get current timestamp");
    return 0;
  }
  // From here the key is the exact pair, and this seek moves the cursor off the participant's
  // first record.
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    // The existing record keeps its old timestamp and status, so an inactive one is not revived by
    // this path.
    if (!refresh) return 1;
    auto *rw = static_cast<PRESLocatorParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "locatorCursor");
      return 0;
    }
    rw->timestamp = now;
    // Only a change back to active clears the reported flag. A record that was active already just
    // gets the new time and keeps the flag, so repeated refreshes do not make it look unreported
    // again.
    if (rw->status != PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE) {
      rw->status = PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE;
      rw->reported = 0;
    }
    // Ends the modification opened above; it has to come before the cursor is used for another
    // record.
    REDACursor_finishReadWriteArea(cursor);
    return 1;
  }
  // Reached only for a known participant whose pair has no record. Not creating it counts as
  // success, and dropped is how the caller tells this from a refresh.
  if (!mayCreate) {
    if (dropped != nullptr) *dropped = true;
    return 1;
  }
  PRESLocatorParticipantRW rw{};
  rw.timestamp = now;
  rw.status = PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE;
  rw.locator = locator;
  // The key was absent a moment ago, so this inserts a new record, active and with the reported
  // flag still zero from the initialiser.
  if (!REDACursor_assertAndReplaceRecord(cursor, nullptr, nullptr, nullptr, &key, &ro, &rw, me->tableEa)) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, "locator");
    return 0;
  }
  return 1;
}

}  // namespace

const QEXLogMessage PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE = {
    QEXLog_makeId(QEXLog_MODULE_PRES, PRESLog_GROUP_LOCATOR_PING, 0x01A), "Failed to assert locator participant\n"};

// Asserts one pair under its own cursor. With createIfAbsent 0, a result of 1 does not prove that
// a record exists, since an unknown participant is passed over successfully.
int PRESLocatorParticipantTable_assertLocator(PRESParticipant *participant,
                                              const MIGRtpsGuidPrefix *remoteParticipantId,
                                              const QEXNetioLocator *locator, const QEXNtpTime *leaseDuration,
                                              int secure, int createIfAbsent, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_assertLocator";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == (0)", return 0);
  PRES_precondition(SUB, METHOD, locator == nullptr, "locator == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(participant->locatorRemoteParticipantCursorPerWorker, worker,
                                                        METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  const int ok = assertLocatorWithCursor(participant, cursor, *remoteParticipantId, *locator, leaseDuration, secure,
                                         createIfAbsent);
  REDACursor_finish(cursor);
  return ok;
}

// Applies a received ping. A ping never introduces a participant: it refreshes an existing record,
// or adds a locator to a participant already in the table, and the latter only if the locator is
// one we announce. The result is 1 for ignored and dropped pings too; 0 means a real failure.
int PRESLocatorParticipantTable_assertPingLocator(PRESParticipant *participant,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const QEXNetioLocator *locator, uint64_t *droppedCount,
                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_assertPingLocator";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == (0)", return 0);
  PRES_precondition(SUB, METHOD, locator == nullptr, "locator == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // Held on the heap and freed on every return path. It is filled before the cursor is started, so
  // the early returns here have no cursor to finish.
  std::unique_ptr<PRESParticipantProperty> own(new (std::nothrow) PRESParticipantProperty());
  if (own == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "property");
    return 0;
  }
  if (!PRESParticipant_getProperty(participant, own.get(), worker)) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "property");
    return 0;
  }
  const PRESParticipantParameter &p = own->parameter;
  // True if the locator is in any of our four announced lists. It decides only whether a new
  // record may be added; a record that exists is refreshed either way.
  const bool announced =
      QEXNetioLocator_isInArray(locator, p.metatrafficUnicastLocators.count, p.metatrafficUnicastLocators.locators) ||
      QEXNetioLocator_isInArray(locator, p.metatrafficMulticastLocators.count,
                                p.metatrafficMulticastLocators.locators) ||
      QEXNetioLocator_isInArray(locator, p.defaultUnicastLocators.count, p.defaultUnicastLocators.locators) ||
      QEXNetioLocator_isInArray(locator, p.defaultMulticastLocators.count, p.defaultMulticastLocators.locators);
  REDACursor *cursor = PRESParticipantTable_startCursor(participant->locatorRemoteParticipantCursorPerWorker, worker,
                                                        METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  bool dropped = false;
  // The null lease and zero secure flag are never stored: with createIfAbsent 0 the participant
  // must be known, and its first record supplies both.
  const int ok = assertLocatorWithCursor(participant, cursor, *remoteParticipantId, *locator, nullptr, 0, 0, announced,
                                         &dropped);
  REDACursor_finish(cursor);
  // Counts only a known participant naming an unannounced locator that has no record. Pings of
  // unknown participants are not counted here, and the counter may be null.
  if (dropped && droppedCount != nullptr) ++*droppedCount;
  return ok;
}

// Asserts the locators one by one, each under its own cursor, and stops at the first failure
// without undoing earlier ones: if the second of three fails, the first stays recorded and the
// third is not tried. With a new participant and createIfAbsent set, the first locator fixes the
// lease and secure flag for the rest. A count of zero or less succeeds.
int PRESLocatorParticipantTable_assertLocatorList(PRESParticipant *participant,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const QEXNetioLocator *locators, int32_t count,
                                                  const QEXNtpTime *leaseDuration, int secure, int createIfAbsent,
                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_assertLocatorList";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == (0)", return 0);
  PRES_precondition(SUB, METHOD, count > 0 && locators == nullptr, "locators == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  for (int32_t i = 0; i < count; ++i) {
    if (!PRESLocatorParticipantTable_assertLocator(participant, remoteParticipantId, &locators[i], leaseDuration,
                                                   secure, createIfAbsent, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE);
      return 0;
    }
  }
  return 1;
}

// Gives every participant already in the table a record for each of the given locators. Pairs that
// exist are left untouched, timestamp included, so this never passes for a sign of life. With two
// participants and three locators it makes six assertions, and only the missing pairs become
// records. A participant without any record is not reached.
int PRESLocatorParticipantTable_assertLocalLocatorList(PRESParticipant *participant, const QEXNetioLocator *locators,
                                                       int32_t count, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_assertLocalLocatorList";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, count > 0 && locators == nullptr, "locators == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (count <= 0) return 1;
  REDACursor *cursor = PRESParticipantTable_startCursor(participant->locatorRemoteParticipantCursorPerWorker, worker,
                                                        METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  // The participants first (the records of one lie together, in key order), then their records:
  // the assertions move the cursor.
  std::vector<MIGRtpsGuidPrefix> participants;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const PRESLocatorParticipantKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, "locator participant");
      REDACursor_finish(cursor);
      return 0;
    }
    // Comparing with the last entry is enough because equal ids are neighbours: keys A/1, A/2, B/1
    // give the list A, B.
    if (participants.empty() || !sameParticipant(key, participants.back())) {
      participants.push_back({key->hostId, key->appId, key->instanceId});
    }
  }
  int ok = 1;
  for (const MIGRtpsGuidPrefix &id : participants) {
    for (int32_t i = 0; i < count && ok; ++i) {
      // createIfAbsent is 0 since the participants were just read from the table; mayCreate true
      // lets the missing pair be added and refresh false protects the existing one.
      ok = assertLocatorWithCursor(participant, cursor, id, locators[i], nullptr, 0, 0, true, nullptr, false);
    }
    if (!ok) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_LOCATOR_PARTICIPANT_FAILURE);
      break;
    }
  }
  REDACursor_finish(cursor);
  return ok;
}

// Starts a walk over the whole table, placed before the first record. On success the cursor and
// its table lock are held until returnIterator, so the caller must return the iterator on every
// path. On failure the iterator's cursor is null.
int PRESLocatorParticipantTable_getIterator(PRESParticipant *participant, PRESLocatorParticipantTableIterator *iterator,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_getIterator";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  *iterator = PRESLocatorParticipantTableIterator{};
  // The start helper finishes a cursor whose lock was refused, so nothing started is left.
  iterator->cursor = PRESParticipantTable_startCursor(participant->locatorRemoteParticipantCursorPerWorker, worker,
                                                      METHOD, TABLE, true);
  if (iterator->cursor == nullptr) return 0;
  REDACursor_gotoTop(iterator->cursor);
  return 1;
}

// Moves to the next record and exposes its key and areas. The read-write area stays open for the
// caller to change until the next call, markParticipantUnreported or returnIterator ends it, so
// the pointers must not be kept beyond that. A result of 0 means the end of the table or a
// failure; only the failure is logged.
int PRESLocatorParticipantTable_getNextLocatorPing(PRESParticipant *participant,
                                                   PRESLocatorParticipantTableIterator *iterator) {
  const char *const METHOD = "PRESLocatorParticipantTable_getNextLocatorPing";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == (0)", return 0);
  PRES_precondition(SUB, METHOD, iterator->cursor == nullptr, "iterator->cursor == (0)", return 0);
  REDACursor *cursor = iterator->cursor;
  iterator->key = nullptr;
  iterator->readOnlyArea = nullptr;
  // The modification left open for the caller has to be ended before the cursor leaves that
  // record.
  if (iterator->readWriteArea != nullptr) {
    REDACursor_finishReadWriteArea(cursor);
    iterator->readWriteArea = nullptr;
  }
  if (!REDACursor_gotoNext(cursor)) return 0;
  const auto *key = static_cast<const PRESLocatorParticipantKey *>(REDACursor_getKey(cursor));
  if (key == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, "local locator");
    return 0;
  }
  const auto *ro = static_cast<const PRESLocatorParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
  if (ro == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, "local locator");
    return 0;
  }
  auto *rw = static_cast<PRESLocatorParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "local locator");
    return 0;
  }
  // Set only once all three were obtained, so after a result of 0 the caller finds null pointers
  // rather than a half-filled record.
  iterator->key = key;
  iterator->readOnlyArea = ro;
  iterator->readWriteArea = rw;
  return 1;
}

// Ends the walk at any point. The reset clears the cursor, so returning the same iterator twice,
// or one whose start failed, does nothing more.
void PRESLocatorParticipantTable_returnIterator(PRESParticipant * /*participant*/,
                                                PRESLocatorParticipantTableIterator *iterator) {
  PRES_precondition(SUB, "PRESLocatorParticipantTable_returnIterator", iterator == nullptr, "iterator == (0)", return );
  if (iterator->cursor != nullptr) {
    // Finishing the cursor also ends an open modification and the table lock.
    REDACursor_finish(iterator->cursor);
  }
  *iterator = PRESLocatorParticipantTableIterator{};
}

// Clears the reported flag on all of one participant's records, whatever their status, leaving
// status and timestamp alone. It borrows the iterator's cursor, whose lock is already held, and
// moves it: the record the caller was on is released, its key and area pointers become null, and
// the old position is not restored.
void PRESLocatorParticipantTable_markParticipantUnreported(PRESParticipant *participant,
                                                           PRESLocatorParticipantTableIterator *iterator,
                                                           const MIGRtpsGuidPrefix *remoteParticipant) {
  const char *const METHOD = "PRESLocatorParticipantTable_markParticipantUnreported";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return );
  PRES_precondition(SUB, METHOD, iterator == nullptr || iterator->cursor == nullptr, "iterator == (0)", return );
  PRES_precondition(SUB, METHOD, remoteParticipant == nullptr, "remoteParticipant == (0)", return );
  REDACursor *cursor = iterator->cursor;
  if (iterator->readWriteArea != nullptr) {
    REDACursor_finishReadWriteArea(cursor);
  }
  iterator->key = nullptr;
  iterator->readOnlyArea = nullptr;
  iterator->readWriteArea = nullptr;
  const PRESLocatorParticipantKey first = lowestKey(*remoteParticipant);
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) return;
  do {
    // The first record with other ids ends the walk, since the participant's records are
    // contiguous.
    if (!sameParticipant(static_cast<const PRESLocatorParticipantKey *>(REDACursor_getKey(cursor)),
                         *remoteParticipant)) {
      return;
    }
    auto *rw = static_cast<PRESLocatorParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, "local locator");
      return;
    }
    rw->reported = 0;
    REDACursor_finishReadWriteArea(cursor);
  } while (REDACursor_gotoNext(cursor));
}

// Deletes all records of one participant under a single cursor. A failed removal stops the walk
// and returns 0, with the records before it already gone.
int PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(PRESParticipant *participant,
                                                                      const MIGRtpsGuidPrefix *remoteParticipant,
                                                                      REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipant == nullptr, "remoteParticipant == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  REDACursor *cursor = PRESParticipantTable_startCursor(participant->locatorRemoteParticipantCursorPerWorker, worker,
                                                        METHOD, TABLE, true);
  if (cursor == nullptr) return 0;
  int ok = 1;
  const PRESLocatorParticipantKey first = lowestKey(*remoteParticipant);
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, "locator participant");
    ok = 0;
  } else {
    do {
      if (!sameParticipant(static_cast<const PRESLocatorParticipantKey *>(REDACursor_getKey(cursor)),
                           *remoteParticipant)) {
        break;
      }
      if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
        PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, "locator participant");
        ok = 0;
        break;
      }
    } while (REDACursor_gotoNext(cursor));
  }
  REDACursor_finish(cursor);
  return ok;
}

void PRESLocatorParticipantTable_printI(PRESParticipant *participant, REDAWorker *worker) {
  const char *const METHOD = "PRESLocatorParticipantTable_printI";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return );
  REDACursor *cursor = PRESParticipantTable_startCursor(participant->locatorRemoteParticipantCursorPerWorker, worker,
                                                        METHOD, TABLE, true);
  if (cursor == nullptr) return;
  QEXLog_printf("HostId | appId | instanceId | locator | timestamp | status\n");
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const PRESLocatorParticipantKey *>(REDACursor_getKey(cursor));
    // Opened for modification although it is only read here, so each non-null area has to be
    // finished below, even when the key was null and no line was printed.
    const auto *rw = static_cast<const PRESLocatorParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (key != nullptr && rw != nullptr) {
      char text[178];
      // A locator that cannot be turned into text prints as an empty column instead of
      // uninitialised characters.
      if (!QEXNetioLocator_toString(&key->locator, nullptr, text, sizeof text)) text[0] = '\0';
      // The fraction counts in units of 1/2^32 s, so sec 12 with frac 1073741824 prints as 12.25.
      // Any status other than active reads INACTIVE, with the raw number after it.
      QEXLog_printf("%d | %d | %d | %s | %lf | %s (%d)\n", static_cast<int>(key->hostId), static_cast<int>(key->appId),
                    static_cast<int>(key->instanceId), text,
                    static_cast<double>(rw->timestamp.sec) + rw->timestamp.frac / 4294967296.0,
                    rw->status == PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE ? "ACTIVE" : "INACTIVE", rw->status);
    }
    if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
  }
  std::fputs("----------------------------------------------------------------\n", stdout);
  REDACursor_finish(cursor);
}
