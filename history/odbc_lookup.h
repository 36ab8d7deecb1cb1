// Reading samples back out of the database-kept writer history: one sample by sequence number for a
// reader's repair (find_sample), walks over the stored samples in sequence-number order or, for the
// application-acknowledgement sweeps, in virtual order of one virtual writer, and the return of
// every lent sample, which writes changed fields back to its row and drops expired or removable
// samples.
//
// Loans: a sample is lent either as the node of the sample cache or, for find_sample on a cache
// miss, as a temporary record that is not cached and is freed when its loan ends. A sample lent by
// next_sample is given back by the next next_sample or by the end of the iteration; one lent by
// find_sample stays lent until return_sample_loan.
//
// A history has at most one open iteration (over sequence numbers or over one virtual writer). The
// iteration cursor, the readers' batch cursors, targetSn and the row buffers belong to the history
// and are used by one operation at a time (the caller serializes the operations of a history).
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/writer_history.h"
#include "history/remote_reader_manager.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

// The batch cursor of a remote reader (its findSampleStmt, the range form): whether it is open and
// the sequence number at which it was last positioned, kept in the reader's database words. A new
// reader (all words zero) has a closed cursor positioned at 0.
inline bool WriterHistoryOdbcReaderCursor_isOpen(const WriterHistoryRemoteReader *reader) {
  return reader->odbcWord1 != nullptr;
}
inline void WriterHistoryOdbcReaderCursor_setOpen(WriterHistoryRemoteReader *reader, bool open) {
  reader->odbcWord1 = open ? reinterpret_cast<void *>(static_cast<uintptr_t>(1)) : nullptr;
}
inline REDASequenceNumber WriterHistoryOdbcReaderCursor_getSn(const WriterHistoryRemoteReader *reader) {
  return REDASequenceNumber_fromInt64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(reader->odbcWord2)));
}
inline void WriterHistoryOdbcReaderCursor_setSn(WriterHistoryRemoteReader *reader, const REDASequenceNumber &sn) {
  reader->odbcWord2 = reinterpret_cast<void *>(static_cast<uintptr_t>(REDASequenceNumber_toInt64(sn)));
}

// Method-table operations (ZOVA_WRITERHISTORY_RETCODE_*: 0 success, 1 precondition, 2 failure or
// error state; find_sample also 7 when it lends nothing).

// Slot 6: gives one loan of a sample back. sampleReusable_out is 1 when a sample left the history.
int32_t WriterHistoryOdbcPlugin_returnSampleLoan(ZOVA_WriterHistory_Plugin *self, int32_t *sampleReusable_out,
                                                 ZOVA_WriterHistory_Handle *history_in,
                                                 ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *now_in);
// Slot 7: lends the sample with sequence number requestSn_in, or reports (7) that there is none to
// lend to that reader; the relevant sequence numbers tell the caller where to go on. sessionId_in is
// not read; remoteReaderGuid and now_in may be null.
int32_t WriterHistoryOdbcPlugin_findSample(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                           REDASequenceNumber *firstRelevantSn_out,
                                           REDASequenceNumber *nextRelevantSn_out,
                                           REDASequenceNumber *firstRelevantVirtualSn_out,
                                           REDASequenceNumber *nextRelevantVirtualSn_out,
                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                           const REDASequenceNumber *requestSn_in,
                                           const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now_in);
// Slot 19: opens the walk over the rows with sequence numbers from firstSn on (null: from 0). An open
// iteration is refused (1) unless endPreviousIteration_in, which ends it first.
int32_t WriterHistoryOdbcPlugin_beginSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                     const REDASequenceNumber *firstSn,
                                                     int32_t endPreviousIteration_in);
// Slot 20: gives back the previous sample and lends the next one (null at the end, the iteration
// stays open). Refused (1) unless the open iteration is the sequence-number one.
int32_t WriterHistoryOdbcPlugin_nextSample(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
// Slot 21: gives back the last lent sample and closes the cursor.
int32_t WriterHistoryOdbcPlugin_endSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);

// Internal operations, the history first (same results as the public operations).

// Opens the walk over the rows of one virtual writer (GUID in host order) with virtual sequence
// numbers from virtualSn on, in virtual order. Walked with nextSampleI, ended with endSampleIterationI.
int32_t WriterHistoryOdbcPlugin_beginVirtualSampleIteration(WriterHistoryOdbcHistory *hnd,
                                                            const MIGRtpsGuid *writerVirtualGuid,
                                                            const REDASequenceNumber *virtualSn,
                                                            int32_t endPreviousIteration_in);
// The next sample of whichever iteration is open.
int32_t WriterHistoryOdbcPlugin_nextSampleI(WriterHistoryOdbcHistory *hnd, ZOVA_WriterHistory_Sample **sample_out,
                                            int32_t sessionId_in);
int32_t WriterHistoryOdbcPlugin_endSampleIterationI(WriterHistoryOdbcHistory *hnd, int32_t sessionId_in);
// now_in may be null (the history's clock gives now).
int32_t WriterHistoryOdbcPlugin_returnSampleLoanI(WriterHistoryOdbcHistory *hnd, int32_t *sampleReusable_out,
                                                  ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *now_in);

// True when the flags, signature offset, bitmap or protocol parameters of a sample differ from the
// copies taken when it was read or last written (false, logged, for a null argument).
bool WriterHistoryOdbcPlugin_sampleChanged(WriterHistoryOdbcHistory *hnd_in, const WriterHistoryOdbcSample *sample_in);
