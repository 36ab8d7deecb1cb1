// Test-only stand-ins for the reader's read and take forms not yet provided; no test may reach
// them.
#include <gtest/gtest.h>

#include "presentation/reader/reader_read.h"

int PRESPsReader_read(PRESPsReader *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t, uint32_t,
                      uint32_t, uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_read reached";
  return 0;
}
int PRESPsReader_take(PRESPsReader *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t, uint32_t,
                      uint32_t, uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_take reached";
  return 0;
}
int PRESPsReader_readInstance(PRESPsReader *, int *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t,
                              const PRESTypePluginInstanceHandle *, uint32_t, uint32_t, uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readInstance reached";
  return 0;
}
int PRESPsReader_takeInstance(PRESPsReader *, int *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t,
                              const PRESTypePluginInstanceHandle *, uint32_t, uint32_t, uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_takeInstance reached";
  return 0;
}
int PRESPsReader_readNextInstance(PRESPsReader *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t,
                                  const PRESTypePluginInstanceHandle *, uint32_t, uint32_t, uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readNextInstance reached";
  return 0;
}
int PRESPsReader_takeNextInstance(PRESPsReader *, int *, void ***, int32_t *, PRESSampleInfo ***, int32_t *, int32_t,
                                  const PRESTypePluginInstanceHandle *, uint32_t, uint32_t, uint32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_takeNextInstance reached";
  return 0;
}
int PRESPsReader_readNextSample(PRESPsReader *, int *, void *, PRESSampleInfo *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readNextSample reached";
  return 0;
}
int PRESPsReader_takeNextSample(PRESPsReader *, int *, void *, PRESSampleInfo *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_takeNextSample reached";
  return 0;
}
int PRESPsReader_readOrTakeNextSampleI(PRESPsReader *, int *, void *, PRESSampleInfo *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_readOrTakeNextSampleI reached";
  return 0;
}
void PRESPsReader_getNextInstanceHandle(PRESPsServiceReaderRW *, PRESTypePluginInstanceHandle *,
                                        const PRESTypePluginInstanceHandle *) {
  ADD_FAILURE() << "PRESPsReader_getNextInstanceHandle reached";
}
int PRESPsReader_copyToSampleArray(PRESPsReader *, void *, void **, int32_t, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_copyToSampleArray reached";
  return 0;
}
void PRESPsReader_finish(PRESPsReader *, void **, int32_t, PRESSampleInfo **, int32_t, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_finish reached";
}
void PRESPsReader_lookupInstance(PRESPsReader *, const void *, PRESTypePluginInstanceHandle *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_lookupInstance reached";
}
int PRESPsReader_getReaderKey(PRESPsReader *, int *, void *, const PRESTypePluginInstanceHandle *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsReader_getReaderKey reached";
  return 0;
}
void PRESPsReader_getInstanceHandle(const PRESPsReader *, PRESTypePluginInstanceHandle *) {
  ADD_FAILURE() << "PRESPsReader_getInstanceHandle reached";
}
