// The samples a writer lends its protocol writers. The writer history keeps its own sample record
// (ZOVA_WriterHistory_Sample), while the protocol writers and the message generator read and hand
// back the generator's sample descriptor (MIGGeneratorSample). The two records differ, so the
// service lends the protocol a view per loan: a PRESPsServiceLoanedSample whose first member is
// the descriptor the protocol is given, followed by the history sample it shows and the storage
// the descriptor points into (the serialized-data entries of the writer's encapsulations, at most
// eight, and the writer's immutable inline QoS).
//
// A view comes from a pool that the writer record owns (_loanedSamplePool), or, for the write
// road's hand-over, which ends before the write returns, is held on the write's own stack. It is
// filled from the history sample whenever the protocol is lent a sample (the data request, the
// resend event), recovered from the descriptor in the serialize, buffer-return and loan-finish
// callbacks, kept in step with the history sample's serialized-data entries after a serialization
// or a buffer return, and given back to the pool when the loan finishes. The pool is made right
// after the writer's history driver and deleted where the driver is deleted; deleting it frees the
// views still lent, so a loan the protocol never finishes does not outlive the writer.
//
// What the view carries is what the protocol writers and the generator read: the sequence
// numbers, the key hash, the source timestamp with its valid flag, the directed reader, the E, Q,
// D and K flags, the status information, the serialized-data entries with their encapsulation ids,
// the inline QoS (the history's block with its stream and pool; the writer's immutable inline QoS
// as the extra block that the protocol sends to the readers it selects), the destination locators
// and the batch fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/buffer.h"
#include "rtps/generator.h"

struct PRESPsServiceWriterRW;
struct REDAFastBufferPool;
struct ZOVA_WriterHistory_Sample;

// The most encapsulations a writer serializes for (enabling refuses more).
constexpr int32_t PRES_PS_SERVICE_LOANED_SAMPLE_ENCAPSULATION_MAX = 8;

struct PRESPsServiceLoanedSample {
  MIGGeneratorSample generator;  // first: the protocol's pointer is the view's
  ZOVA_WriterHistory_Sample *historySample;
  MIGGeneratorSerializedData serializedData[PRES_PS_SERVICE_LOANED_SAMPLE_ENCAPSULATION_MAX];
  int32_t serializedDataCount;
  REDABuffer writerInlineQos;  // the writer's immutable inline QoS, or empty
};
static_assert(offsetof(PRESPsServiceLoanedSample, generator) == 0, "the descriptor leads the view");

// Makes the writer's pool of views (none made yet, growing without limit, with its own lock);
// 1, or 0 after "!create %s". A writer that has a pool keeps it.
int PRESPsService_createWriterLoanedSamplePool(PRESPsServiceWriterRW *rwWriter);
// Deletes the writer's pool with every view still lent; the writer has none afterwards.
void PRESPsService_deleteWriterLoanedSamplePool(PRESPsServiceWriterRW *rwWriter);

// A view of historySample from the writer's pool, filled; null after the logged failure (no pool,
// an empty pool that cannot grow, more encapsulations than a view holds).
PRESPsServiceLoanedSample *PRESPsServiceLoanedSample_lend(PRESPsServiceWriterRW *rwWriter,
                                                          ZOVA_WriterHistory_Sample *historySample,
                                                          const char *method);
// Fills a view of historySample that the caller holds for a hand-over that ends before it returns
// (the write road's, whose view the protocol gives back when its write returns); 1, or 0 after
// the logged failure (more encapsulations than a view holds). A view filled so never goes to the
// pool.
int PRESPsServiceLoanedSample_fillHeld(PRESPsServiceLoanedSample *view, const PRESPsServiceWriterRW *rwWriter,
                                       ZOVA_WriterHistory_Sample *historySample, const char *method);
// The view a descriptor that the writer lent belongs to.
inline PRESPsServiceLoanedSample *PRESPsServiceLoanedSample_fromGenerator(MIGGeneratorSample *sample) {
  return reinterpret_cast<PRESPsServiceLoanedSample *>(sample);
}
// Copies the history sample's serialized-data entries into the view again (after a serialization
// or a buffer return changed them).
void PRESPsServiceLoanedSample_syncSerializedData(PRESPsServiceLoanedSample *view);
// Gives the view back to the writer's pool.
void PRESPsServiceLoanedSample_return(PRESPsServiceWriterRW *rwWriter, PRESPsServiceLoanedSample *view);
