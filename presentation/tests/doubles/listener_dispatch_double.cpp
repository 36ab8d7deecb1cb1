// Test-only stand-ins for the handlers of the listener notifications, which the listener dispatch
// provides. No test may reach them: the tests that post a notification keep it from firing.
#include <gtest/gtest.h>

#include "presentation/service/endpoint_lifecycle.h"

namespace {
int32_t reached(const char *name) {
  ADD_FAILURE() << name << " reached";
  return 0;
}
}  // namespace

int32_t PRESPsService_onNotifyPsReadersListener(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return reached("PRESPsService_onNotifyPsReadersListener");
}
int32_t PRESPsService_onNotifyPsParticipantListener(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return reached("PRESPsService_onNotifyPsParticipantListener");
}
int32_t PRESPsService_onNotifyPsReaderGroupListener(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return reached("PRESPsService_onNotifyPsReaderGroupListener");
}
int32_t PRESPsService_onNotifyPsWriterGroupListener(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return reached("PRESPsService_onNotifyPsWriterGroupListener");
}
int32_t PRESPsService_onNotifyPsReaderEndPointListener(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                       const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                       QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return reached("PRESPsService_onNotifyPsReaderEndPointListener");
}
int32_t PRESPsService_onNotifyPsWriterEndPointListener(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                       const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                       QEXEventGeneratorListenerStorage *, REDAWorker *) {
  return reached("PRESPsService_onNotifyPsWriterEndPointListener");
}
