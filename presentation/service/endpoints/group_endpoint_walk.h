// The walk over the local endpoints of one group: the records of the side's endpoint table whose
// key begins with the group's object id, in key order.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/writer/writer_record.h"

// visit(cursor) handles the endpoint the cursor stands on and answers whether it could. A key that
// cannot be read is logged ("!get %s" with the table's name). With stopOnFailure a failure ends
// the walk, else the walk goes on. Answers whether every endpoint was handled. The cursor is
// started by the caller, locked or not.
template <typename Visit>
bool PRESPsService_walkGroupEndpointsWithCursor(REDACursor *cursor, const char *table, uint32_t groupObjectId,
                                                bool stopOnFailure, const char *method, Visit visit) {
  const PRESPsServiceEndpointKey first = {groupObjectId, 0};
  if (!REDACursor_gotoKeyLargerOrEqual(cursor, nullptr, &first)) return true;
  bool ok = true;
  do {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &QEX_LOG_GET_FAILURE_s, table);
      ok = false;
      if (stopOnFailure) break;
      continue;
    }
    if (key->groupObjectId != groupObjectId) break;
    if (!visit(cursor)) {
      ok = false;
      if (stopOnFailure) break;
    }
  } while (REDACursor_gotoNext(cursor));
  return ok;
}

// The same walk through the worker's cursor of the slot, started for the walk, with the table
// locked when lockTable says so (a walk that changes no set of records, run inside a group's area,
// cannot lock it: the table's area ranks below a group's); false also when the cursor could not be
// started.
template <typename Visit>
bool PRESPsService_walkGroupEndpoints(PRESPsService *service, int32_t groupType, uint32_t groupObjectId, int slot,
                                      bool lockTable, bool stopOnFailure, const char *method, REDAWorker *worker,
                                      Visit visit) {
  const char *table = PRESPsService_getEndpointTableName(groupType);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = cursors.start(PRESPsService_getEndpointCursor(service, groupType, slot), table, lockTable);
  if (cursor == nullptr) return false;
  return PRESPsService_walkGroupEndpointsWithCursor(cursor, table, groupObjectId, stopOnFailure, method, visit);
}
