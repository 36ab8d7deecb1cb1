// Test-only stand-ins for the writer-side match table (linking, re-evaluation, giving back filter indexes),
// which writer-side matching provides. Each records its call and reports success.
#include "presentation/service/matching.h"
#include "presentation/tests/doubles/matching_calls.h"

using korvane::test::noteMatchingCall;

// The arguments are unnamed because they are not read: a test learns that linking was asked for,
// not for which endpoint.
int PRESPsService_linkToLocalWriter(PRESPsService *, const REDAWeakReference *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_linkToLocalWriter");
}
int PRESPsService_linkToRemoteReader(PRESPsService *, const REDAWeakReference *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_linkToRemoteReader");
}
int PRESPsService_modifyLocalWriterInWrrTable(PRESPsService *, const REDAWeakReference *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_modifyLocalWriterInWrrTable");
}
int PRESPsService_modifyRemoteReaderInWrrTable(PRESPsService *, const REDAWeakReference *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_modifyRemoteReaderInWrrTable");
}
// This function has no result, so the value noteMatchingCall returns is dropped here.
void PRESPsService_freeFilterIndex(PRESPsServiceWriterRW *, int32_t) {
  noteMatchingCall("PRESPsService_freeFilterIndex");
}
int PRESPsService_remoteFilteredwrrRecord(PRESPsService *, const PRESPsServiceEndpointKey *,
                                          const REDAWeakReference *, int32_t *filterIndexOut, REDAWorker *) {
  // A caller may pass null when it does not want the index. Otherwise it gets the largest int32_t,
  // whatever the endpoint key, so a test cannot tell two readers apart by the index.
  if (filterIndexOut != nullptr) {
    *filterIndexOut = 0x7FFFFFFF;
  }
  return noteMatchingCall("PRESPsService_remoteFilteredwrrRecord");
}
