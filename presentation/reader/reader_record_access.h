// How a reader's conditions and topic queries reach the reader's record in "pres psReader".
#pragma once

#include "containers/cursor.h"
#include "presentation/service/core/service_access.h"

struct PRESPsReader;
struct PRESPsServiceReaderRW;

// The record's read-write area opened for change through the cursor standing on it; null after
// "!modify %s".
PRESPsServiceReaderRW *PRESPsReader_modifyRecordWithCursor(REDACursor *cursor, const char *method);
// The reader's record through the worker's cursor of the slot (the table locked with lock), its
// area open for change; null after the logged failure ("!start %s", "!lock %s", "!goto WR %s",
// "!modify %s"). *cursorOut is the cursor, finished with the others of cursors.
PRESPsServiceReaderRW *PRESPsReader_openRecord(PRESPsServiceCursors &cursors, PRESPsReader *reader, int slot,
                                               bool lock, const char *method, REDACursor **cursorOut);
// The same for an enabled reader only: a reader that is not enabled gives null after the message
// (disabledMessage with disabledText; "%s already destroyed" with the table's name when null) and
// its area closed again.
PRESPsServiceReaderRW *PRESPsReader_openEnabledRecord(PRESPsServiceCursors &cursors, PRESPsReader *reader, int slot,
                                                      const char *method, REDACursor **cursorOut,
                                                      const QEXLogMessage *disabledMessage = nullptr,
                                                      const char *disabledText = nullptr);
// Whether the reader is being destroyed or destroyed.
bool PRESPsReader_isBeingDestroyed(const PRESPsReader *reader);
