// A walk over one session of a writer history on behalf of a topic query: it fixes at creation
// the last sequence number it will visit and then hands out, in sequence-number order, the
// samples that pass its filter. Each run is begin, any number of next, end; the iterator keeps the
// last sequence number it fetched, so the next run goes on after it, and stepBack makes the next
// run start again at that sample. The iterator owns nothing: dropping it needs no call.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"

struct PRESWriterHistoryDriver;
struct ZOVA_WriterHistory_Sample;

struct PRESWriterHistoryQueryIterator {
  void *_reserved[3];  // the owner's; never touched here
  PRESWriterHistoryDriver *whDriver;
  PRESContentFilterPolicy filter;  // a copy of the query's compiled filter
  REDASequenceNumber currentSn;    // the last sequence number handed out or skipped; 0 at creation
  REDASequenceNumber lastAvailableSn;
  int32_t sessionId;
};

// Fills iteratorOut over the driver's history; 0 on a broken precondition or a history failure.
int PRESWriterHistoryDriver_createQueryIterator(PRESWriterHistoryDriver *whDriver,
                                                PRESWriterHistoryQueryIterator *iteratorOut,
                                                const PRESContentFilterPolicy *filter, int32_t sessionId);
// Starts a run after currentSn; 0 (silent) when the history has nothing there, 0 logged on failure.
// failed (may be null) tells the two apart: 1 after a failure, else 0. Either way a run that does
// not start leaves the position where it was.
int PRESWriterHistoryQueryIterator_begin(PRESWriterHistoryQueryIterator *self, int *failed = nullptr);
// *sample_out becomes the next passing sample, or null at the end of the run; 0 only on an error.
int PRESWriterHistoryQueryIterator_next(PRESWriterHistoryQueryIterator *self, ZOVA_WriterHistory_Sample **sample_out);
int PRESWriterHistoryQueryIterator_end(PRESWriterHistoryQueryIterator *self);
// currentSn - 1, so that the next run starts at the sample last handed out.
void PRESWriterHistoryQueryIterator_stepBack(PRESWriterHistoryQueryIterator *self);
