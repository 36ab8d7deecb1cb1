// The topic-query walk over one session of a writer history, through the driver's plug-in record.
#include "presentation/driver/writer_history_query_iterator.h"

#include <cstring>

#include "presentation/driver/writer_history_driver.h"
#include "presentation/driver/writer_history_driver_internal.h"

namespace {
// The history has nothing at or after the first sequence number asked for.
constexpr int32_t kNothingThere = 7;
}  // namespace

int PRESWriterHistoryDriver_createQueryIterator(PRESWriterHistoryDriver *whDriver,
                                                PRESWriterHistoryQueryIterator *iteratorOut,
                                                const PRESContentFilterPolicy *filter, int32_t sessionId) {
  const char *const METHOD = "PRESWriterHistoryDriver_createQueryIterator";
  WHD_PRECONDITION(METHOD, whDriver == nullptr, "whDriver == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, iteratorOut == nullptr, "iteratorOut == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, filter == nullptr, "filter == ((void *)0)", return 0);
  iteratorOut->currentSn = {0, 0};
  const int32_t r = whDriver->_whPlugin->get_last_available_sn(whDriver->_whPlugin, &iteratorOut->lastAvailableSn,
                                                               whDriver->_whHnd, 1, &sessionId);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "get_last_available_sn");
    return 0;
  }
  iteratorOut->whDriver = whDriver;
  std::memcpy(&iteratorOut->filter, filter, sizeof(iteratorOut->filter));
  iteratorOut->sessionId = sessionId;
  return 1;
}

int PRESWriterHistoryQueryIterator_begin(PRESWriterHistoryQueryIterator *self, int *failed) {
  const char *const METHOD = "PRESWriterHistoryQueryIterator_begin";
  if (failed != nullptr) *failed = 0;
  PRESWriterHistoryDriver *d = self->whDriver;
  // A run that cannot start leaves the position where it was, so that a later run visits the
  // sample after the last one fetched rather than skipping it.
  const REDASequenceNumber firstSn = REDASequenceNumber_plusOne(self->currentSn);
  const int32_t r = d->_whPlugin->begin_sample_iteration(d->_whPlugin, d->_whHnd, self->sessionId, &firstSn, 1);
  if (r == kNothingThere) return 0;
  if (r != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "begin_sample_iteration");
    if (failed != nullptr) *failed = 1;
    return 0;
  }
  self->currentSn = firstSn;
  return 1;
}

int PRESWriterHistoryQueryIterator_next(PRESWriterHistoryQueryIterator *self, ZOVA_WriterHistory_Sample **sample_out) {
  const char *const METHOD = "PRESWriterHistoryQueryIterator_next";
  WHD_PRECONDITION(METHOD, sample_out == nullptr, "sampleOut == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, self == nullptr, "self == ((void *)0)", return 0);
  *sample_out = nullptr;
  PRESWriterHistoryDriver *d = self->whDriver;
  for (;;) {
    ZOVA_WriterHistory_Sample *sample = nullptr;
    const int32_t r = d->_whPlugin->next_sample(d->_whPlugin, &sample, d->_whHnd, self->sessionId);
    if (r != 0) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "next_sample");
      return 0;
    }
    if (sample == nullptr) return 1;
    // Samples written after the iterator was made are not the query's.
    if (REDASequenceNumber_compare(sample->sn, self->lastAvailableSn) > 0) return 1;
    self->currentSn = sample->sn;
    const bool withoutData = sample->serializedData == nullptr || sample->serializedData[0].buffer.length == 0;
    if ((sample->kind == ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE || sample->kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE) &&
        withoutData) {
      *sample_out = sample;
      return 1;
    }
    if (sample->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) continue;
    int pass = 0;
    if (!PRESWriterHistoryDriver_evaluateFilter(d, &pass, sample, &self->filter)) {
      WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "evaluate filter");
      return 0;
    }
    if (!pass) continue;
    *sample_out = sample;
    return 1;
  }
}

int PRESWriterHistoryQueryIterator_end(PRESWriterHistoryQueryIterator *self) {
  const char *const METHOD = "PRESWriterHistoryQueryIterator_end";
  PRESWriterHistoryDriver *d = self->whDriver;
  const int32_t r = d->_whPlugin->end_sample_iteration(d->_whPlugin, d->_whHnd, self->sessionId);
  if (r != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "end_sample_iteration");
    return 0;
  }
  return 1;
}

void PRESWriterHistoryQueryIterator_stepBack(PRESWriterHistoryQueryIterator *self) {
  REDASequenceNumber_minusminus(&self->currentSn);
}
