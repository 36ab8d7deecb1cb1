// The send window of a reliable writer: once per update period its size moves between its
// bounds, by the NACKs its readers sent or by the ratio of pushed to pulled samples, and the
// publish/subscribe layer hears of the new size.
#include <cstring>

#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_DECREASED_d = {QEXLog_makeId(M, 10, 0x00A), "send window size decreased, new value %d\n"};
const QEXLogMessage LOG_INCREASED_d = {QEXLog_makeId(M, 10, 0x00B), "send window size increased, new value %d\n"};

// size x percent / 100, in 64 bits so that large windows cannot wrap, kept within 32 bits.
int32_t scaled(int32_t size, int32_t percent) {
  int64_t v = static_cast<int64_t>(size) * percent / 100;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t shrunk(const COMMENDSrWriterRW *rw) {
  int32_t size = scaled(rw->_sendWindowSize, rw->_sendWindowDecreaseFactor);
  return size < rw->_minSendWindowSize ? rw->_minSendWindowSize : size;
}

int32_t grown(const COMMENDSrWriterRW *rw) {
  int32_t size = scaled(rw->_sendWindowSize, rw->_sendWindowIncreaseFactor);
  if (size <= rw->_sendWindowSize) size = rw->_sendWindowSize + 1;
  return size > rw->_maxSendWindowSize ? rw->_maxSendWindowSize : size;
}

void tellListener(const COMMENDSrWriterRO *ro, COMMENDSrWriterRW *rw, REDAWorker *worker) {
  COMMENDWriterSampleListener *sl = rw->parent._sListener;
  if (sl != nullptr && sl->onSendWindowChange != nullptr) {
    sl->onSendWindowChange(sl, &ro->_writerInfo, &rw->_samplesPerPiggybackHeartbeat, rw->_sendWindowSize, worker);
  }
}

}  // namespace

int COMMENDSrWriterService_resizeWindowBasedOnNacks(const COMMENDSrWriterRO *, COMMENDSrWriterRW *rwWriter) {
  const char *method = "COMMENDSrWriterService_resizeWindowBasedOnNacks";
  const uint64_t nacks = rwWriter->parent._stats != nullptr ? rwWriter->parent._stats->received_nack_count : 0;
  int changed = 0;
  const bool newNacks = nacks > rwWriter->_sendWindowNackCount;
  if (newNacks && rwWriter->_sendWindowSize > rwWriter->_minSendWindowSize) {
    rwWriter->_sendWindowSize = shrunk(rwWriter);
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &LOG_DECREASED_d, rwWriter->_sendWindowSize);
    rwWriter->_piggybackHeartbeatCounter = rwWriter->_samplesPerPiggybackHeartbeat;
    changed = 1;
  } else if (!newNacks && rwWriter->_sendWindowSize < rwWriter->_maxSendWindowSize) {
    rwWriter->_sendWindowSize = grown(rwWriter);
    COMMEND_log(SUB, QEXLog_LEVEL_STATUS_LOCAL, method, &LOG_INCREASED_d, rwWriter->_sendWindowSize);
    changed = 1;
  }
  rwWriter->_sendWindowNackCount = nacks;
  return changed;
}

int COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(const COMMENDSrWriterRO *, COMMENDSrWriterRW *rwWriter,
                                                            const QEXNtpTime *now) {
  COMMENDSrWriterRW *rw = rwWriter;
  bool good = true;
  if (rw->_periodPulledSampleCount != 0 &&
      rw->_periodPushedSampleCount / rw->_periodPulledSampleCount < rw->_sendWindowRatioThreshold) {
    ++rw->_lowRatioPeriodCount;
    good = false;
  } else {
    rw->_lowRatioPeriodCount = 0;
  }
  if (rw->_lowRatioPeriodCount >= 3) {
    rw->_lowRatioPeriodCount = 0;
    if (rw->_sendWindowSize <= rw->_minSendWindowSize) return 0;
    rw->_sendWindowSize = shrunk(rw);
    rw->_piggybackHeartbeatCounter = rw->_samplesPerPiggybackHeartbeat;
    // No growth for two periods; an infinite period stays infinite.
    QEXNtpTime next = COMMENDSrWriterService_addTime(*now, rw->_sendWindowUpdatePeriod);
    rw->_nextSendWindowIncreaseTime = COMMENDSrWriterService_addTime(next, rw->_sendWindowUpdatePeriod);
    return 1;
  }
  if (good && rw->_sendWindowSize < rw->_maxSendWindowSize) {
    rw->_sendWindowSize = grown(rw);
    return 1;
  }
  return 0;
}

int32_t COMMENDSrWriterService_onSendWindowEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                 const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                 REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_onSendWindowEvent";
  COMMEND_precondition(SUB, method,
                       listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) ||
                           now == ((void *)0) || time == ((void *)0) || snooze == ((void *)0) ||
                           storage == ((void *)0) || worker == ((void *)0),
                       return 0);
  COMMENDSrWriterService *me = reinterpret_cast<COMMENDSrWriterServiceEventListener *>(listener)->service;
  COMMENDSrWriterEventStorage s;
  std::memcpy(&s, storage, sizeof s);
  REDACursor *writers = COMMENDSrWriterService_startCursor(me->_writerCursorPW[1], worker, method,
                                                           COMMEND_SRW_WRITER_TABLE_NAME, false);
  if (writers == nullptr) return 0;
  int failReason = 0;
  if (!REDACursor_gotoWeakReference(writers, &failReason, &s.writer)) {
    // A writer that is gone ends its event silently.
    if (failReason != REDA_FAIL_REASON_REFERENT_GONE && failReason != REDA_FAIL_REASON_NOT_FOUND) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    }
    REDACursor_finish(writers);
    return 0;
  }
  const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(writers));
  auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(writers, nullptr));
  if (ro == nullptr || rw == nullptr) {
    if (rw != nullptr) REDACursor_finishReadWriteArea(writers);
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_MODIFY_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    REDACursor_finish(writers);
    return 0;
  }
  if (rw->parent._sListener == nullptr || rw->_aListener == nullptr) {
    rw->_sendWindowEventPosted = 0;
    REDACursor_finishReadWriteArea(writers);
    REDACursor_finish(writers);
    return 0;
  }
  rw->_previousSendWindowSize = rw->_sendWindowSize;
  if (rw->_numActiveRR + rw->_numInactiveRR != 0) {
    if (QEXNtpTime_compare(*now, rw->_nextSendWindowIncreaseTime) > 0) {
      const int changed = ro->_startWithMinSendWindow == 1
                              ? COMMENDSrWriterService_resizeWindowBasedOnNacks(ro, rw)
                              : COMMENDSrWriterService_resizeWindowBasedOnPushPullRatio(ro, rw, now);
      if (changed) {
        tellListener(ro, rw, worker);
        if (rw->parent._stats != nullptr) rw->parent._stats->send_window_size = rw->_sendWindowSize;
      }
    }
  } else if (ro->_startWithMinSendWindow != 1 && rw->_sendWindowSize != rw->_maxSendWindowSize) {
    rw->_sendWindowSize = rw->_maxSendWindowSize;
    if (rw->parent._stats != nullptr) rw->parent._stats->send_window_size = rw->_sendWindowSize;
    tellListener(ro, rw, worker);
  }
  rw->_periodPushedSampleCount = 0;
  rw->_periodPulledSampleCount = 0;
  *newTime = COMMENDSrWriterService_addTime(*now, rw->_sendWindowUpdatePeriod);
  *newSnooze = {0, 0};
  REDACursor_finishReadWriteArea(writers);
  REDACursor_finish(writers);
  return 1;
}
