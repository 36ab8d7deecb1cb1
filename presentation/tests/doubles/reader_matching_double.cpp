// Test-only stand-ins for the reader-side match table (linking and re-evaluation), which
// reader-side matching provides. Each records its call and reports success.
#include "presentation/service/matching.h"
#include "presentation/tests/doubles/matching_calls.h"

using korvane::test::noteMatchingCall;

int PRESPsService_linkToLocalReader(PRESPsService *, const REDAWeakReference *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_linkToLocalReader");
}
int PRESPsService_linkToRemoteWriter(PRESPsService *, const REDAWeakReference *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_linkToRemoteWriter");
}
int PRESPsService_modifyLocalReaderInRrwTable(PRESPsService *, const REDAWeakReference *, const QEXNtpTime *,
                                              REDAWorker *) {
  return noteMatchingCall("PRESPsService_modifyLocalReaderInRrwTable");
}
int PRESPsService_modifyRemoteWriterInRrwTable(PRESPsService *, const REDAWeakReference *, const QEXNtpTime *,
                                               REDAWorker *) {
  return noteMatchingCall("PRESPsService_modifyRemoteWriterInRrwTable");
}
