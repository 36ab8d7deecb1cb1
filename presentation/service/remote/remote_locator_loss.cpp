/*
 * Turns a list of reachable locators into loss marks on the stored remote endpoints of one
 * participant. The reader and writer entry points check their arguments and pass a record-specific
 * update function to one shared walk over the endpoint table. The walk goes through the
 * participant's records in key order, rewrites the marks inside each record's write area and,
 * where a mark moved, posts an event carrying the record's weak reference and object id. A record
 * whose marks stay the same causes no event, so repeating a call with the same list starts no
 * further matching.
 */
#include "presentation/service/remote/remote_locator_loss.h"

#include <algorithm>

#include "containers/cursor.h"
#include "platform/log.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/records/remote_endpoint_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage READER_REACHABILITY_CHANGE_xxxx = {
    QEXLog_makeId(M, 8, 0x5A0), "Detected locator reachability change for remote reader  (0x%x,0x%x,0x%x,0x%x)"};
const QEXLogMessage WRITER_REACHABILITY_CHANGE_xxxx = {
    QEXLog_makeId(M, 8, 0x5A1), "Detected locator reachability change for remote writer  (0x%x,0x%x,0x%x,0x%x)"};

// The service-request endpoints that carry the reachability reports themselves: marking them would
// let a report cut off the path of the next one. The secure reader is one of them as much as the
// plain one.
constexpr uint32_t SERVICE_REQUEST_READER = 0x00020087;
// The secure ids differ from the plain ones only in the top byte, 0xFF instead of 0x00. The skip
// tests compare the whole id, so both values have to be listed.
constexpr uint32_t SECURE_SERVICE_REQUEST_READER = 0xFF020087;
constexpr uint32_t SERVICE_REQUEST_WRITER = 0x00020082;
constexpr uint32_t SECURE_SERVICE_REQUEST_WRITER = 0xFF020082;

bool skippedReader(uint32_t objectId) {
  return objectId == SERVICE_REQUEST_READER || objectId == SECURE_SERVICE_REQUEST_READER;
}
bool skippedWriter(uint32_t objectId) {
  return objectId == SERVICE_REQUEST_WRITER || objectId == SECURE_SERVICE_REQUEST_WRITER;
}

// A stored count kept to the room of its array.
int32_t roomCount(const PRESLocatorDerivableQosPolicy &list) {
  // A negative count becomes 0 and nothing is visited; a count above PRES_LOCATOR_LIST_MAX_SIZE is
  // cut to it, so the index in PRESPsService_updateLossProbability stays below that size.
  return std::clamp(list.value.count, 0, PRES_LOCATOR_LIST_MAX_SIZE);
}

// Rewrites the marks of the remote endpoints of one participant in one table; update says whether
// a record's marks moved.
template <typename RW, typename Update>
int updateParticipantRecords(PRESPsService *self, REDACursorPerWorker *perWorker, const char *tableName,
                             const char *recordName, const QEXLogMessage &changeMessage, bool (*skipped)(uint32_t),
                             const MIGRtpsGuidPrefix &prefix, Update update, const char *method, REDAWorker *worker) {
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = cursors.start(perWorker, tableName, true);
  if (cursor == nullptr) return 0;
  // Object id 0 is the smallest there is, so the search lands on the participant's first record
  // whatever its object id.
  const MIGRtpsGuid first = {prefix, 0};
  // No key at or after the start means the participant has no endpoint here, which counts as
  // success.
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) return 1;
  do {
    const auto *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_KEY_FAILURE_s, recordName);
      return 0;
    }
    // Records of one participant are neighbours in key order, so the first foreign prefix ends the
    // walk. It also covers a participant without records, where the search lands directly on
    // another one's.
    if (key->prefix.hostId != prefix.hostId || key->prefix.appId != prefix.appId ||
        key->prefix.instanceId != prefix.instanceId) {
      return 1;
    }
    // In a do-while, continue still evaluates the condition, so the cursor moves on to the next
    // record. The test comes before the write area is opened, leaving a skipped endpoint's marks
    // untouched.
    if (skipped(key->objectId)) continue;
    auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, recordName);
      return 0;
    }
    const bool changed = update(*rw);
    // The write area is closed for changed and unchanged records alike, before the log, the weak
    // reference and the event are dealt with.
    REDACursor_finishReadWriteArea(cursor);
    if (!changed) continue;
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &changeMessage, key->prefix.hostId,
                key->prefix.appId, key->prefix.instanceId, key->objectId);
    // The event names the record by weak reference and object id instead of by a pointer into the
    // table, since it is handled after the cursor has moved on.
    PRESPsServiceEndpointEventStorage storage{};
    if (!REDACursor_getWeakReference(cursor, nullptr, &storage.endpointWR)) {
      PRES_logError(SUB, method, &PRESLog_GET_WEAK_REFERENCE_FAILURE_s, recordName);
      return 0;
    }
    storage.objectId = key->objectId;
    // A failed post ends the walk with 0; records visited earlier keep their new marks, and later
    // ones are not reached.
    if (!PRESPsService_postEndpointEvent(self, &self->eventListeners.modifyRemoteEndpoint, storage)) {
      PRES_logError(SUB, method, &QEX_LOG_ADD_FAILURE_s, "event");
      return 0;
    }
  } while (REDACursor_gotoNext(cursor));
  return 1;
}

}  // namespace

int PRESPsService_updateLossProbability(const QEXNetioLocator *locatorArray, float *lossProbabilityArray,
                                        int32_t count, int *changed, QEXNetioDestinationList *reachableLocators) {
  const char *const METHOD = "PRESPsService_updateLossProbability";
  // Null arrays are accepted when count is 0 or less: the loop then does not run and changed gets
  // 0. On a refusal changed is not written, which is why the callers below set theirs to 0 first.
  PRES_precondition(SUB, METHOD, count > 0 && (locatorArray == nullptr || lossProbabilityArray == nullptr),
                    "locatorArrayOut == (0)", return 0);
  PRES_precondition(SUB, METHOD, reachableLocators == nullptr, "reachableLocators == (0)", return 0);
  int moved = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float value = QEXNetioDestinationList_find(reachableLocators, &locatorArray[i]) != nullptr ? 0.0f : 1.0f;
    // Exact float comparison is enough because the marks written here are only 0.0 and 1.0, both
    // exactly representable. With marks 0, 1, 0 and only the first two locators reachable, the
    // result is 0, 0, 1 and moved is 1.
    if (lossProbabilityArray[i] != value) moved = 1;
    lossProbabilityArray[i] = value;
  }
  if (changed != nullptr) *changed = moved;
  return 1;
}

int PRESPsService_updateRemoteReadersLocatorsLossProbability(PRESPsService *self,
                                                             const MIGRtpsGuidPrefix *participantGuid,
                                                             QEXNetioDestinationList *reachableLocatorList,
                                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_updateRemoteReadersLocatorsLossProbability";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, participantGuid == nullptr, "participantGuid == (0)", return 0);
  PRES_precondition(SUB, METHOD, reachableLocatorList == nullptr, "reachableLocatorList == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // Both lists are rewritten before the results are combined, so a change in the unicast marks
  // cannot keep the multicast marks from being brought up to date.
  auto update = [reachableLocatorList](PRESPsServiceRemoteReaderRW &rw) {
    int unicastChanged = 0;
    int multicastChanged = 0;
    PRESPsService_updateLossProbability(rw.unicastLocator.value.locators, rw.unicastLocatorLossProbability,
                                        roomCount(rw.unicastLocator), &unicastChanged, reachableLocatorList);
    PRESPsService_updateLossProbability(rw.multicastLocator.value.locators, rw.multicastLocatorLossProbability,
                                        roomCount(rw.multicastLocator), &multicastChanged, reachableLocatorList);
    return unicastChanged != 0 || multicastChanged != 0;
  };
  return updateParticipantRecords<PRESPsServiceRemoteReaderRW>(
      self, self->tables.remoteReaderCursor[0], PRES_PS_REMOTE_READER_TABLE_NAME, "remote reader",
      READER_REACHABILITY_CHANGE_xxxx, &skippedReader, *participantGuid, update, METHOD, worker);
}

int PRESPsService_updateRemoteWritersLocatorLossProbability(PRESPsService *self,
                                                            const MIGRtpsGuidPrefix *participantGuid,
                                                            QEXNetioDestinationList *reachableLocatorList,
                                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_updateRemoteWritersLocatorLossProbability";
  PRES_precondition(SUB, METHOD, self == nullptr, "self == (0)", return 0);
  PRES_precondition(SUB, METHOD, participantGuid == nullptr, "participantGuid == (0)", return 0);
  PRES_precondition(SUB, METHOD, reachableLocatorList == nullptr, "reachableLocatorList == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // Only unicast locators are marked for a writer, so a change in them alone decides whether an
  // event is posted.
  auto update = [reachableLocatorList](PRESPsServiceRemoteWriterRW &rw) {
    int changed = 0;
    PRESPsService_updateLossProbability(rw.unicastLocator.value.locators, rw.unicastLocatorLossProbability,
                                        roomCount(rw.unicastLocator), &changed, reachableLocatorList);
    return changed != 0;
  };
  return updateParticipantRecords<PRESPsServiceRemoteWriterRW>(
      self, self->tables.remoteWriterCursor[0], PRES_PS_REMOTE_WRITER_TABLE_NAME, "remote writer",
      WRITER_REACHABILITY_CHANGE_xxxx, &skippedWriter, *participantGuid, update, METHOD, worker);
}
