// The views of history samples that a writer lends its protocol writers.
#include "presentation/writer/writer_loaned_sample.h"

#include "presentation/writer/write_road.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "history/writer_history.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/pres_log.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *POOL_NAME = "loaned sample pool";

// The number of serialized-data entries the history keeps per sample: one per encapsulation of
// the writer's driver.
int32_t entryCountOf(const PRESPsServiceWriterRW *rw) {
  // A writer without a driver counts as having no encapsulations, so its views are filled with an
  // empty serialized-data list.
  return rw->_whDriver != nullptr ? rw->_whDriver->_encapsulationCount : 0;
}

// Scalars are copied and buffers are borrowed: the view points at the history sample's and the
// writer's memory, so both must outlive the loan. The caller must have passed entryCount through
// checkedEntryCount, because nothing below bounds the writes into the view's fixed array.
void fill(PRESPsServiceLoanedSample *view, const PRESPsServiceWriterRW *rw, ZOVA_WriterHistory_Sample *s,
          int32_t entryCount) {
  // A pool buffer or a stack view can hold old bytes, so each descriptor field not set below must
  // start as zero or null.
  std::memset(view, 0, sizeof *view);
  view->historySample = s;
  MIGGeneratorSample &g = view->generator;
  g.sn = s->sn;
  g.virtualSn = s->virtualSn;
  g.relatedSn = {-1, 0xFFFFFFFFu};
  g.keyHash = s->keyHash;
  g.sourceTimestamp = s->timestamp;
  g.timestampCopy = s->timestamp;
  g.flags2 = MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID;
  g.targetReaderGuid = s->readerGuid;
  g.flags = s->flags;
  g.statusInfo = s->statusInfo;
  // A sample without serialized entries gets count 0 whatever the driver's encapsulation count is,
  // which keeps the copy loop away from the null array.
  view->serializedDataCount = s->serializedData != nullptr ? entryCount : 0;
  // This points into the view itself, so a filled view must not be copied byte by byte: the copy's
  // descriptor would still refer to the first view's entries.
  g.serializedData = view->serializedDataCount > 0 ? view->serializedData : nullptr;
  // Runs only after historySample and serializedDataCount are set, since it reads both.
  PRESPsServiceLoanedSample_syncSerializedData(view);
  // The flag alone is not enough: the block must exist and hold at least four bytes, the size of
  // one parameter header.
  const bool withInlineQos = (s->flags & ZOVA_WRITERHISTORY_SAMPLE_FLAG_INLINE_QOS) != 0 && s->inlineQos != nullptr &&
                             s->inlineQosLength >= 4;
  if (withInlineQos) {
    // The history's block ends with its sentinel; the protocol is told where the parameters end.
    g.inlineQos = {s->inlineQosLength, s->inlineQos};
    g.inlineQosLength = s->sentinelPosition;
  }
  g.inlineQosStream = s->inlineQosStream;
  g.inlineQosPool = s->inlineQosPool;
  // The writer's immutable parameters go in front of the history's block, only with it (its
  // sentinel closes the list) and only whole words.
  const PRESSequenceOctet &immutable = rw->immutableInlineQos;
  // The length is unsigned and is narrowed to int32_t below, hence the upper bound. A length of 12
  // passes, while 0 and 10 leave the extra block out.
  if (withInlineQos && s->writerInlineQos != nullptr && immutable._length >= 1 && immutable._length % 4 == 0 &&
      immutable._length <= 0x7FFFFFFFu) {
    view->writerInlineQos = {static_cast<int32_t>(immutable._length), reinterpret_cast<char *>(immutable._buffer)};
    g.extraInlineQos1 = &view->writerInlineQos;
    g.hasExtraInlineQos1 = s->includeWriterInlineQos;
  }
  g.filterInfoOffset = -1;
  g.destinationLocators = s->destinationLocators;
  g.destinationLocatorCount = s->destinationLocators != nullptr ? s->destinationLocatorCount : 0;
  g.batchSampleCount = s->batchSampleCount;
  // A batch of five samples gives offset 4, the distance from its first to its last sample. A
  // plain sample or a batch counting no samples gives 0, so the offset is not negative.
  g.batchSnOffset =
      s->kind == ZOVA_WRITERHISTORY_BATCH_SAMPLE && s->batchSampleCount > 0 ? s->batchSampleCount - 1 : 0;
  if (s->batchSampleInfo != nullptr) {
    // The first entry is copied by value and the whole list is passed by pointer, so a non-null
    // list must have at least one entry.
    g.batchSampleInfo = s->batchSampleInfo[0];
    g.batchSampleInfoList = s->batchSampleInfo;
  }
}

}  // namespace

int PRESPsService_createWriterLoanedSamplePool(PRESPsServiceWriterRW *rwWriter) {
  const char *const METHOD = "PRESPsService_createWriterLoanedSamplePool";
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return 0);
  // Replacing an existing pool would strand the views already lent from it, so a repeated call
  // succeeds without doing anything.
  if (rwWriter->_loanedSamplePool != nullptr) return 1;
  REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  property.multiThreadedAccess = 1;
  rwWriter->_loanedSamplePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(PRESPsServiceLoanedSample)),
                                                       static_cast<int32_t>(alignof(PRESPsServiceLoanedSample)),
                                                       &property);
  if (rwWriter->_loanedSamplePool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, POOL_NAME);
    return 0;
  }
  return 1;
}

void PRESPsService_deleteWriterLoanedSamplePool(PRESPsServiceWriterRW *rwWriter) {
  if (rwWriter == nullptr) return;
  // The write road's result arrays name what the views showed: they go with the pool.
  PRESPsWriter_finalizeResultArrays(rwWriter);
  if (rwWriter->_loanedSamplePool == nullptr) return;
  REDAFastBufferPool_delete(rwWriter->_loanedSamplePool);
  // With the pointer cleared, a later lend fails with a log message, a later return does nothing,
  // and a new pool can be created.
  rwWriter->_loanedSamplePool = nullptr;
}

namespace {

// The writer's number of encapsulations when a view holds them, else -1 after the logged error.
int32_t checkedEntryCount(const PRESPsServiceWriterRW *rw, const char *method) {
  const int32_t entryCount = entryCountOf(rw);
  // Eight encapsulations just fit the view's array; nine would write past its end.
  if (entryCount > PRES_PS_SERVICE_LOANED_SAMPLE_ENCAPSULATION_MAX) {
    PRES_logError(SUB, method, &QEX_LOG_EXPECTED_sdd, "encapsulations of a loaned sample at most",
                  PRES_PS_SERVICE_LOANED_SAMPLE_ENCAPSULATION_MAX, entryCount);
    return -1;
  }
  return entryCount;
}

}  // namespace

int PRESPsServiceLoanedSample_fillHeld(PRESPsServiceLoanedSample *view, const PRESPsServiceWriterRW *rwWriter,
                                       ZOVA_WriterHistory_Sample *historySample, const char *method) {
  const int32_t entryCount = checkedEntryCount(rwWriter, method);
  // On this failure the caller's view has not been touched and must not be handed over.
  if (entryCount < 0) return 0;
  fill(view, rwWriter, historySample, entryCount);
  return 1;
}

PRESPsServiceLoanedSample *PRESPsServiceLoanedSample_lend(PRESPsServiceWriterRW *rwWriter,
                                                          ZOVA_WriterHistory_Sample *historySample,
                                                          const char *method) {
  // Checked before a buffer is taken, so the failure path has nothing to give back.
  const int32_t entryCount = checkedEntryCount(rwWriter, method);
  if (entryCount < 0) return nullptr;
  void *buffer = rwWriter->_loanedSamplePool != nullptr ? REDAFastBufferPool_getBuffer(rwWriter->_loanedSamplePool)
                                                        : nullptr;
  if (buffer == nullptr) {
    PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, "loaned sample");
    return nullptr;
  }
  auto *view = static_cast<PRESPsServiceLoanedSample *>(buffer);
  fill(view, rwWriter, historySample, entryCount);
  return view;
}

// Only the entries are refreshed, not their number: the count stays as it was when the view was
// filled. While it is above zero, the history sample must keep its entry array.
void PRESPsServiceLoanedSample_syncSerializedData(PRESPsServiceLoanedSample *view) {
  const ZOVA_WriterHistory_Sample *s = view->historySample;
  for (int32_t i = 0; i < view->serializedDataCount; ++i) {
    view->serializedData[i].encapsulationInfo = s->serializedData[i].encapsulationId;
    view->serializedData[i].buffer = s->serializedData[i].buffer;
  }
}

void PRESPsServiceLoanedSample_return(PRESPsServiceWriterRW *rwWriter, PRESPsServiceLoanedSample *view) {
  // Without a pool there is nothing to return to: deleting the pool has already freed the view.
  if (rwWriter->_loanedSamplePool != nullptr) REDAFastBufferPool_returnBuffer(rwWriter->_loanedSamplePool, view);
}
