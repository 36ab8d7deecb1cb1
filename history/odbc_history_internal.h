// What the files of the database-kept history share among themselves: logging forms, the
// attribute reader, the error-state refusal and the plug-in mutex.
#pragma once

#include <cstdint>

#include "history/odbc_history.h"
#include "platform/log.h"
#include "rtps/primitives.h"

#define WHODBC_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, (METHOD), COND, ACTION)
#define WHODBC_PRECONDITION_NO_TEXT(METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, (METHOD), COND, ACTION)
#define WHODBC_ERROR(METHOD, TEMPLATE, ...)                                                              \
  QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_ERROR, (METHOD), \
              &(TEMPLATE), __VA_ARGS__)
#define WHODBC_FATAL(METHOD, TEMPLATE, ...)                                                                  \
  QEXLog_emitFatal(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_ERROR, (METHOD), \
                   &(TEMPLATE), __VA_ARGS__)

inline bool WriterHistoryOdbc_isUnknownSn(const REDASequenceNumber &sn) {
  return REDASequenceNumber_compare(sn, SN_UNKNOWN) == 0;
}

// Reads an attribute as a decimal number (a text that is not a number reads as 0). Leaves value
// unchanged and returns 1 when the attribute is absent; 0 when the number lies outside 32 bits.
int WriterHistoryOdbc_readIntAttribute(int32_t *value, const ZOVA_WriterHistory_AttributeSeq *attributes,
                                       const char *name);

// Logs "Operations on the ODBC writer history are not allowed due to previous error" and answers
// true when the history is in its error state.
bool WriterHistoryOdbc_refuseInErrorState(const WriterHistoryOdbcHistory *me, const char *method);

// The repair every reader of the counters runs first: false (logged "repair inconsistent state")
// when the recount failed.
bool WriterHistoryOdbc_repairState(WriterHistoryOdbcHistory *me, const char *method);

// Schedules the acknowledgement event of a history at now + ackPeriod; 0 when the plug-in has no
// event thread, no acknowledgement sweep, or the post failed (logged).
int WriterHistoryOdbcPlugin_postAckEvent(WriterHistoryOdbcHistory *me);
