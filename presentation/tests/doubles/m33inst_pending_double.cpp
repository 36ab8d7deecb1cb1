// Test-only stand-ins for the writer's dispose and unregister until they are built; no test may
// reach them.
#include <gtest/gtest.h>

#include "presentation/writer/writer_instances.h"

int PRESPsWriter_disposeInternal(PRESPsWriter *, int *, const PRESTypePluginInstanceHandle *,
                                 const PRESOriginalWriterInfo *, const void *, PRESPsWriterWriteParams *,
                                 REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_disposeInternal reached";
  return 0;
}
int PRESPsWriter_disposeWithCursor(int *, PRESOriginalWriterInfo *, PRESPsService *, PRESPsServiceWriterRW *,
                                   REDACursor *, const PRESTypePluginInstanceHandle *, const PRESOriginalWriterInfo *,
                                   const PRESOriginalWriterInfo *, const PRESTypePluginInstanceHandle *, const void *,
                                   const QEXNtpTime *, const QEXNtpTime *, int, int32_t, int32_t,
                                   const PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_disposeWithCursor reached";
  return 0;
}
int PRESPsWriter_unregisterInstanceInternal(PRESPsWriter *, int *, const PRESTypePluginInstanceHandle *, const void *,
                                            const PRESOriginalWriterInfo *, PRESPsWriterWriteParams *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_unregisterInstanceInternal reached";
  return 0;
}
