// Test-only stand-ins for removing matches, which match removal provides. Each records its call
// and reports success.
#include "presentation/service/matching.h"
#include "presentation/tests/doubles/matching_calls.h"

using korvane::test::noteMatchingCall;

int PRESPsService_removeRemoteReaderInWrrTable(PRESPsService *, const MIGRtpsGuid *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_removeRemoteReaderInWrrTable");
}
int PRESPsService_removeRemoteWriterInRrwTable(PRESPsService *, const MIGRtpsGuid *, const QEXNtpTime *, int32_t,
                                               REDAWorker *) {
  return noteMatchingCall("PRESPsService_removeRemoteWriterInRrwTable");
}
int PRESPsService_internalRemoveMatchingRemoteEndpoints(PRESPsService *, const MIGRtpsGuid *, int,
                                                        PRESRemoteParticipantInterceptorHandleNode *,
                                                        const QEXNtpTime *, REDAWorker *) {
  return noteMatchingCall("PRESPsService_internalRemoveMatchingRemoteEndpoints");
}
int PRESPsService_removeMatchingRemoteEndpoints(PRESService *, const MIGRtpsGuid *, int, REDAWorker *) {
  return noteMatchingCall("PRESPsService_removeMatchingRemoteEndpoints");
}
int32_t PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent(QEXEventGeneratorListener *, QEXNtpTime *,
                                                                 QEXNtpTime *, const QEXNtpTime *,
                                                                 const QEXNtpTime *, const QEXNtpTime *,
                                                                 QEXEventGeneratorListenerStorage *, REDAWorker *) {
  noteMatchingCall("PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent");
  return 0;
}
int32_t PRESPsService_onRemoveMatchingRemoteEndpointsListener(QEXEventGeneratorListener *, QEXNtpTime *,
                                                              QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                              const QEXNtpTime *, QEXEventGeneratorListenerStorage *,
                                                              REDAWorker *) {
  noteMatchingCall("PRESPsService_onRemoveMatchingRemoteEndpointsListener");
  return 0;
}
