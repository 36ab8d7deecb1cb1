// Test-only stand-ins for the unkeyed reader queue's read, take, finish and arrays, which the
// queue work provides. No test may reach them: every reader of the tests is keyed.
#include <gtest/gtest.h>

#include "presentation/reader/reader_queue_operations.h"

// ADD_FAILURE is non-fatal: the test is marked as failed but the caller runs on with the 0
// returned here. The output arguments are left unwritten, so counts and array pointers keep
// whatever the caller put in them.
int PRESPsReaderQueue_read(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *, int32_t, int32_t,
                           int32_t, int32_t, int32_t, PRESPsIndexCondition *, uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_read reached";
  return 0;
}
int PRESPsReaderQueue_take(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *, int32_t, int32_t,
                           int32_t, int32_t, int32_t, PRESPsIndexCondition *, uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_take reached";
  return 0;
}
// The instance handle is not looked at, so a null or nil handle ends in the same failure as a real
// one.
int PRESPsReaderQueue_readInstance(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *, int32_t,
                                   const PRESTypePluginInstanceHandle *, int32_t, int32_t, int32_t, int32_t,
                                   uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_readInstance reached";
  return 0;
}
int PRESPsReaderQueue_takeInstance(PRESPsReaderQueue *, int32_t *, void ***, int32_t *, void ***, int32_t *, int32_t,
                                   const PRESTypePluginInstanceHandle *, int32_t, int32_t, int32_t, int32_t,
                                   uint32_t *, uint32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_takeInstance reached";
  return 0;
}
// Neither the int output nor the sample info is filled, so a caller has only the returned 0 to go
// by.
int PRESPsReaderQueue_readNextSample(PRESPsReaderQueue *, int *, void *, PRESSampleInfo *, uint32_t *, uint32_t *,
                                     REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_readNextSample reached";
  return 0;
}
int PRESPsReaderQueue_takeNextSample(PRESPsReaderQueue *, int *, void *, PRESSampleInfo *, uint32_t *, uint32_t *,
                                     REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_takeNextSample reached";
  return 0;
}
// With no result to return, the recorded failure is the one sign of the call; the arrays passed in
// are neither read nor given back.
void PRESPsReaderQueue_finish(PRESPsReaderQueue *, void **, int32_t, void **, int32_t, uint32_t *, uint32_t *,
                              REDAWorker *) {
  ADD_FAILURE() << "PRESPsReaderQueue_finish reached";
}
// Both array pointers stay as the caller set them, so they must not be used after the 0.
int PRESPsReaderQueue_getSampleArray(PRESPsReaderQueue *, void ***, void ***) {
  ADD_FAILURE() << "PRESPsReaderQueue_getSampleArray reached";
  return 0;
}
void PRESPsReaderQueue_returnSampleArrays(PRESPsReaderQueue *, void ***, void ***) {
  ADD_FAILURE() << "PRESPsReaderQueue_returnSampleArrays reached";
}
