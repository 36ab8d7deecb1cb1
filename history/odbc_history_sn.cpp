// Sequence-number bookkeeping of a history kept in a database: the getters the driver reads, the
// first available sequence number recomputed from the samples table when unknown, the counters'
// repair, and the first sequence number not yet reclaimable.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "history/bookkeeping.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_plugin.h"
#include "history/virtual_writer_list.h"

const QEXLogMessage WriterHistoryOdbcLog_ERROR_STATE = {
    QEXLog_makeId(QEXLog_MODULE_WRITER_HISTORY, 3, 0x401),
    "Operations on the ODBC writer history are not allowed due to previous error\n"};

namespace {

constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

QEXNtpTime addOrInfinite(const QEXNtpTime &a, const QEXNtpTime &b) {
  if (QEXNtpTime_isInfinite(&a) || QEXNtpTime_isInfinite(&b)) {
    return INFINITE_TIME;
  }
  return QEXNtpTime_add(a, b);
}

WriterHistoryOdbcSampleInfo *sampleInfoOf(REDAInlineListNode *node) {
  return node == nullptr ? nullptr
                         : static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
}

// Closes the cursor of a statement; 1 on success.
int closeCursor(WriterHistoryOdbcHistory *me, SQLHSTMT statement, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  const SQLRETURN rc = cx->driver.SQLFreeStmt(statement, SQL_CLOSE);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, cx, 0, 1,
                                                 method, "close cursor");
}

// Executes a statement and fetches its one row. found_out: 1 when a row came; no data is not an
// error. 1 on success; after a failed fetch the cursor is closed.
int executeAndFetch(WriterHistoryOdbcHistory *me, SQLHSTMT statement, int *found_out, const char *method,
                    const char *executeText, const char *fetchText) {
  if (!WriterHistoryBookkeeping_execute(me->connection, statement, method, executeText)) {
    return 0;
  }
  const int fetched = WriterHistoryBookkeeping_fetch(me->connection, statement, method, fetchText);
  if (fetched < 0) {
    (void)closeCursor(me, statement, method);
    return 0;
  }
  *found_out = fetched;
  return 1;
}

}  // namespace

WriterHistoryOdbcSampleInfo *WriterHistoryOdbc_dropSampleInfo(WriterHistoryOdbcHistory *me,
                                                              WriterHistoryOdbcSampleInfo *info) {
  const char *const METHOD = "WriterHistoryOdbc_dropSampleInfo";
  WriterHistoryOdbcSampleInfo *next = sampleInfoOf(info->listNode.node.next);
  if (info->instanceNode.node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(info->instanceNode.node.inlineList, &info->instanceNode.node);
  }
  if (me->firstNonReclaimableSampleInfo == info) {
    me->firstNonReclaimableSampleInfo = next;
  }
  if (me->virtualWriterList != nullptr) {
    for (WriterHistoryVirtualSample **link : {&info->virtualSample, &info->originalVirtualSample}) {
      if (*link != nullptr &&
          !WriterHistoryVirtualWriterList_removeVirtualSample(me->virtualWriterList, nullptr, nullptr, *link)) {
        WHODBC_ERROR(METHOD, QEX_LOG_DELETED_s, "virtual sample");
      }
      *link = nullptr;
    }
  }
  REDAInlineList_removeNodeEA(&me->sampleInfoList, &info->listNode.node);
  if (info != &me->embeddedSampleInfo) {
    REDAFastBufferPool_returnBuffer(me->sampleInfoPool, info);
  }
  return next;
}

int WriterHistoryOdbc_readIntAttribute(int32_t *value, const ZOVA_WriterHistory_AttributeSeq *attributes,
                                       const char *name) {
  const char *text = ZOVA_WriterHistory_AttributeSeq_get_attribute_value(attributes, name);
  if (text == nullptr) {
    return 1;
  }
  errno = 0;
  const long number = strtol(text, nullptr, 10);
  if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
    return 0;
  }
  *value = static_cast<int32_t>(number);
  return 1;
}

bool WriterHistoryOdbc_refuseInErrorState(const WriterHistoryOdbcHistory *me, const char *method) {
  if (me->inErrorState.load() == 0) {
    return false;
  }
  WHODBC_ERROR(method, WriterHistoryOdbcLog_ERROR_STATE, 0);
  return true;
}

bool WriterHistoryOdbc_repairState(WriterHistoryOdbcHistory *me, const char *method) {
  if (me->inconsistentState && !WriterHistoryOdbc_checkStateConsistency(me)) {
    WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, "repair inconsistent state");
    return false;
  }
  return true;
}

int32_t WriterHistoryOdbcPlugin_getFirstAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                    REDASequenceNumber *virtualSn_out,
                                                    ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                    const int32_t *sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getFirstAvailableSn";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) ||
                          virtualSn_out == ((void *)0) || sessionCount_in == 0 || sessionId_in == ((void *)0) ||
                          self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD) || !WriterHistoryOdbc_repairState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(sn_out, me)) {
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "compute first available sn");
    me->inErrorState.store(1);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  *virtualSn_out = *sn_out;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_getLastAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                   ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                   const int32_t *sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getLastAvailableSn";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) ||
                          sessionCount_in == 0 || sessionId_in == ((void *)0) || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  *sn_out = me->lastAvailableSn;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_getNextSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                          ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                          const int32_t *sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getNextSn";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) ||
                          sessionId_in == ((void *)0) || sessionCount_in == 0 || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    WHODBC_PRECONDITION_NO_TEXT(METHOD, sessionId_in[i] != -1 && sessionId_in[i] != 0,
                                return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  }
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  for (int32_t i = 0; i < sessionCount_in; ++i) {
    sn_out[i] = me->nextSn;
  }
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_getLastAvailableVirtualSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          const MIGRtpsGuid *guid_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getLastAvailableVirtualSn";
  WHODBC_PRECONDITION(
      METHOD, self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) || guid_in == ((void *)0),
      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD) || !WriterHistoryOdbc_repairState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  *sn_out = REDASequenceNumber{0, 0};
  if (me->virtualWriterList != nullptr) {
    WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_findVirtualWriter(me->virtualWriterList, guid_in);
    if (vw != nullptr) {
      *sn_out = WriterHistoryVirtualWriter_lastVirtualSn(vw);
    }
  }
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int WriterHistoryOdbcPlugin_computeFirstAvailableSn(REDASequenceNumber *firstAvailableSn_out,
                                                    WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_computeFirstAvailableSn";
  WHODBC_PRECONDITION(METHOD, firstAvailableSn_out == ((void *)0) || hnd_in == ((void *)0), return 0);
  WriterHistoryOdbcHistory *me = hnd_in;
  if (!WriterHistoryOdbc_isUnknownSn(me->firstAvailableSn)) {
    *firstAvailableSn_out = me->firstAvailableSn;
    return 1;
  }
  if (!me->inMemoryState && me->virtualWriterList != nullptr) {
    WriterHistoryVirtualWriterList_invalidateWriterInfo(me->virtualWriterList);
  }
  me->targetSn = REDASequenceNumber{0, 1};
  me->bigints.targetSn = WriterHistoryOdbc_snToBigint(&me->targetSn);
  int found = 0;
  if (!executeAndFetch(me, me->selectNextRelevantStmt, &found, METHOD, "select sample", "fetch sample")) {
    return 0;
  }
  if (found && !WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
    (void)closeCursor(me, me->selectNextRelevantStmt, METHOD);
    return 0;
  }
  const REDASequenceNumber first = found ? me->odbcSample->parent.sn : me->nextSn;
  if (!closeCursor(me, me->selectNextRelevantStmt, METHOD)) {
    return 0;
  }
  me->firstAvailableSn = first;
  *firstAvailableSn_out = first;
  return 1;
}

int WriterHistoryOdbc_advanceFirstAvailableSn(WriterHistoryOdbcHistory *hnd) {
  const char *const METHOD = "WriterHistoryOdbc_advanceFirstAvailableSn";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return 0);
  WriterHistoryOdbcHistory *me = hnd;
  if (!me->inMemoryState) {
    REDASequenceNumber_plusplus(&me->firstAvailableSn);
    return 1;
  }
  if (!WriterHistoryOdbc_removeInvalidSampleInfo(me)) {
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "advance first available sn");
    return 0;
  }
  WriterHistoryOdbcSampleInfo *first = sampleInfoOf(REDAInlineList_getFirst(&me->sampleInfoList));
  if (first == nullptr) {
    me->firstAvailableSn = me->nextSn;
  } else if (REDASequenceNumber_compare(first->sn, me->firstAvailableSn) > 0) {
    me->firstAvailableSn = first->sn;
  } else {
    WriterHistoryOdbcSampleInfo *next = WriterHistoryOdbc_dropSampleInfo(me, first);
    me->firstAvailableSn = next != nullptr ? next->sn : me->nextSn;
  }
  return 1;
}

int WriterHistoryOdbc_removeInvalidSampleInfo(WriterHistoryOdbcHistory *hnd) {
  const char *const METHOD = "WriterHistoryOdbc_removeInvalidSampleInfo";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0) || !hnd->inMemoryState, return 0);
  WriterHistoryOdbcHistory *me = hnd;
  REDASequenceNumber firstAvailable;
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(&firstAvailable, me)) {
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "get first available sn");
    return 0;
  }
  WriterHistoryOdbcSampleInfo *info = sampleInfoOf(REDAInlineList_getFirst(&me->sampleInfoList));
  while (info != nullptr && REDASequenceNumber_compare(info->sn, firstAvailable) < 0) {
    info = WriterHistoryOdbc_dropSampleInfo(me, info);
  }
  return 1;
}

int WriterHistoryOdbc_checkStateConsistency(WriterHistoryOdbcHistory *hnd) {
  const char *const METHOD = "WriterHistoryOdbc_checkStateConsistency";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return 0);
  WriterHistoryOdbcHistory *me = hnd;
  if (me->nonReclaimableSampleCount == -1 || me->protocolUnackedSampleCount == -1) {
    int32_t count = 0;
    int32_t unacked = 0;
    if (WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &count, &unacked) != ZOVA_WRITERHISTORY_RETCODE_OK) {
      WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "get non reclaimable sample count");
      me->inErrorState.store(1);
      return 0;
    }
  }
  me->inconsistentState = 0;
  return 1;
}

int32_t WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(WriterHistoryOdbcHistory *hnd, int32_t *count,
                                                               int32_t *protocolUnackedCount) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI";
  WHODBC_PRECONDITION(METHOD, count == ((void *)0) && protocolUnackedCount == ((void *)0),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = hnd;
  int found = 0;
  // The statements' COUNT(*) columns are bound to the history's two counters.
  if (count != nullptr) {
    *count = -1;
    me->nonReclaimableSampleCount = -1;
    if (!executeAndFetch(me, me->countNonReclaimableSamplesStmt, &found, METHOD,
                         "select nonreclaimable samples count", "fetch nonreclaimable samples count") ||
        !closeCursor(me, me->countNonReclaimableSamplesStmt, METHOD)) {
      me->nonReclaimableSampleCount = -1;
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    if (!found) {
      me->nonReclaimableSampleCount = -1;
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    *count = me->nonReclaimableSampleCount;
  }
  if (protocolUnackedCount != nullptr) {
    const ZOVA_WriterHistory_Property &p = me->property;
    if (p.supportsAppAck || p.supportsRequiredSubscriptions) {
      me->protocolUnackedSampleCount = -1;
      if (!executeAndFetch(me, me->countProtocolUnackedSamplesStmt, &found, METHOD,
                           "select protocol unacked samples count", "fetch protocol unacked samples count") ||
          !closeCursor(me, me->countProtocolUnackedSamplesStmt, METHOD) || !found) {
        me->protocolUnackedSampleCount = -1;
        return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
      }
    } else {
      if (count == nullptr) {
        // The two counts are the same here: read the one statement.
        int32_t nonReclaimable = 0;
        const int32_t result = WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(me, &nonReclaimable, nullptr);
        if (result != ZOVA_WRITERHISTORY_RETCODE_OK) {
          return result;
        }
      }
      me->protocolUnackedSampleCount = me->nonReclaimableSampleCount;
    }
    *protocolUnackedCount = me->protocolUnackedSampleCount;
  }
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistory_getFirstNonReclaimableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                               QEXNtpTime *keepDuration_out, ZOVA_WriterHistory_Handle *history_in,
                                               int32_t sessionCount_in, const int32_t *sessionId_in) {
  const char *const METHOD = "WriterHistory_getFirstNonReclaimableSn";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || sn_out == ((void *)0) || history_in == ((void *)0) ||
                          sessionCount_in == 0 || sessionId_in == ((void *)0) || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD) || !WriterHistoryOdbc_repairState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  QEXNtpTime expiration = INFINITE_TIME;
  REDASequenceNumber first = me->nextSn;
  if (me->inMemoryState) {
    (void)WriterHistoryOdbc_removeInvalidSampleInfo(me);
    const WriterHistoryOdbcSampleInfo *info = me->firstNonReclaimableSampleInfo;
    if (info != nullptr) {
      first = info->sn;
      expiration = addOrInfinite(info->writerTimestamp, me->property.minKeepDuration);
    }
  } else {
    int found = 0;
    if (!executeAndFetch(me, me->findOldestNonReclaimableSampleStmt, &found, METHOD,
                         "select oldest nonreclaimable sample", "fetch oldest nonreclaimable sample")) {
      me->inErrorState.store(1);
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    if (found) {
      if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
        WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
        (void)closeCursor(me, me->findOldestNonReclaimableSampleStmt, METHOD);
        me->inErrorState.store(1);
        return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
      }
      first = me->odbcSample->parent.sn;
      expiration = addOrInfinite(me->odbcSample->parent.receptionTime, me->property.minKeepDuration);
    }
    if (!closeCursor(me, me->findOldestNonReclaimableSampleStmt, METHOD)) {
      me->inErrorState.store(1);
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
  }
  *sn_out = first;
  if (keepDuration_out != nullptr) {
    *keepDuration_out = expiration;
  }
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}
