// Test-only stand-ins for the unkeyed reader queue's filter bookkeeping, commit stages and
// visibility steps, until their definitions land. No test may reach them.
#include <gtest/gtest.h>

#include "presentation/reader_queue/reader_queue_commit.h"
#include "presentation/reader_queue/reader_queue_filters.h"
#include "presentation/reader_queue/reader_queue_visibility.h"

int PRESPsReaderQueue_addEntryToIndexManager(PRESPsReaderQueue *, PRESPsReaderQueueEntry *) {
  ADD_FAILURE() << "PRESPsReaderQueue_addEntryToIndexManager reached";
  return 0;
}
void PRESPsReaderQueue_removeEntryFromIndexManager(PRESPsReaderQueue *, PRESPsReaderQueueEntry *) {
  ADD_FAILURE() << "PRESPsReaderQueue_removeEntryFromIndexManager reached";
}
void PRESPsReaderQueue_removeSampleFromIndexManager(PRESPsReaderQueue *, PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_removeSampleFromIndexManager reached";
}
void PRESPsReaderQueue_updateSampleInIndexManager(PRESPsReaderQueue *, PRESPsReaderQueueSample *) {
  ADD_FAILURE() << "PRESPsReaderQueue_updateSampleInIndexManager reached";
}
void PRESPsReaderQueue_updateInstanceStateInIndexManager(PRESPsReaderQueue *) {
  ADD_FAILURE() << "PRESPsReaderQueue_updateInstanceStateInIndexManager reached";
}
int PRESPsReaderQueue_addQueueEntryToPolled(PRESPsReaderQueue *, int32_t *, int32_t *, int32_t *, int32_t *,
                                            PRESPsReaderQueueEntry *, const QEXNtpTime *, const QEXNtpTime *,
                                            PRESPsReaderQueueRemoteWriterQueue *, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_addQueueEntryToPolled reached";
  return 0;
}
int PRESPsReaderQueue_dropQueueEntries(PRESPsReaderQueue *, int32_t *, int32_t, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_dropQueueEntries reached";
  return 0;
}
void PRESPsReaderQueue_updateLastCommitedSn(PRESPsReaderQueue *, PRESPsReaderQueueEntry *,
                                            PRESReaderQueueVirtualWriter *, const REDASequenceNumber *,
                                            PRESReaderQueueVirtualWriter *, const REDASequenceNumber *) {
  ADD_FAILURE() << "PRESPsReaderQueue_updateLastCommitedSn reached";
}
void PRESPsReaderQueue_changeToNoWriters(PRESPsReaderQueue *, PRESPsReaderQueueRemoteWriterQueue *,
                                         const QEXNtpTime *, const QEXNtpTime *, uint32_t *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_changeToNoWriters reached";
}
void PRESPsReaderQueue_changeToAlive(PRESPsReaderQueue *, uint32_t *) {
  ADD_FAILURE() << "PRESPsReaderQueue_changeToAlive reached";
}
