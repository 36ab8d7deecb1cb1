// Test-only stand-ins for the writer's liveliness and destination operations until they are built.
#include <gtest/gtest.h>

#include "presentation/writer/writer_destinations.h"

int PRESPsWriter_assertLiveliness(PRESPsWriter *, int *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_assertLiveliness reached";
  return 0;
}
int PRESPsWriter_resend(PRESPsWriter *, int *, const QEXNtpTime *, const QEXNtpTime *, int32_t,
                        const PRESLocatorQosPolicy *, const PRESLocatorQosPolicy *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_resend reached";
  return 0;
}
REDAInlineList *PRESPsWriter_getLocatorList(PRESPsWriter *, const QEXNetioLocator *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getLocatorList reached";
  return 0;
}
void PRESPsWriter_returnLocatorList(PRESPsWriter *, REDAInlineList *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_returnLocatorList reached";
}
int32_t PRESPsWriter_getMatchedDestinations(PRESPsWriter *, QEXNetioLocator *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getMatchedDestinations reached";
  return 0;
}
int PRESPsWriter_beginGetMatchingPsReaders(PRESPsWriter *, REDACursor **, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_beginGetMatchingPsReaders reached";
  return 0;
}
REDACursor *PRESPsWriter_getMatchingPsReaderIterator(PRESPsWriter *, int32_t *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getMatchingPsReaderIterator reached";
  return 0;
}
int PRESPsWriter_getNextMatchingPsReader(PRESPsWriter *, int *, REDACursor *, PRESTypePluginInstanceHandle *,
                                         REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_getNextMatchingPsReader reached";
  return 0;
}
void PRESPsWriter_returnMatchingPsReaderIterator(REDACursor *) {
  ADD_FAILURE() << "PRESPsWriter_returnMatchingPsReaderIterator reached";
}
int PRESPsWriter_endGetMatchingPsReaders(PRESPsWriter *, REDACursor *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsWriter_endGetMatchingPsReaders reached";
  return 0;
}
