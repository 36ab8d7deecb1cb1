// Failing stand-ins for the liveliness channel, its two halves and the endpoint property change
// while they are being built. Each goes as its function is defined.
#include <gtest/gtest.h>

#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/inter_participant_endpoints.h"
#include "presentation/service/endpoint_property_change.h"

void PRESInterParticipantProperty_initialize(PRESInterParticipantProperty *) {
  ADD_FAILURE() << "PRESInterParticipantProperty_initialize reached";
}
PRESInterParticipant *PRESInterParticipant_new(PRESParticipant *, COMMENDFacade *, REDAExclusiveArea *,
                                               REDAExclusiveArea *, const PRESInterParticipantProperty *,
                                               REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipant_new reached";
  return nullptr;
}
int PRESInterParticipant_enable(PRESInterParticipant *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipant_enable reached";
  return 0;
}
int PRESInterParticipant_shutdown(PRESInterParticipant *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipant_shutdown reached";
  return 0;
}
void PRESInterParticipant_delete(PRESInterParticipant *) { ADD_FAILURE() << "PRESInterParticipant_delete reached"; }
int PRESInterParticipant_write(PRESInterParticipant *, int, int, uint32_t, const PRESSequenceOctet *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipant_write reached";
  return 0;
}
int32_t PRESInterParticipant_onAutomaticLivelinessEvent(QEXEventGeneratorListener *, QEXNtpTime *, QEXNtpTime *,
                                                        const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                        QEXEventGeneratorListenerStorage *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipant_onAutomaticLivelinessEvent reached";
  return 0;
}

PRESInterParticipantWriter *PRESInterParticipantWriter_new(PRESParticipant *, REDAExclusiveArea *, PRESTopic *,
                                                           PRESTopic *, PRESInterParticipantProperty *,
                                                           REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantWriter_new reached";
  return nullptr;
}
int PRESInterParticipantWriter_enable(PRESInterParticipantWriter *, PRESInterParticipantProperty *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantWriter_enable reached";
  return 0;
}
uint32_t PRESInterParticipantWriter_getBuiltinEndpointMask(const PRESInterParticipantWriter *) {
  ADD_FAILURE() << "PRESInterParticipantWriter_getBuiltinEndpointMask reached";
  return 0;
}
int PRESInterParticipantWriter_write(PRESInterParticipantWriter *, int, int, const PRESInterParticipantData *,
                                     REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantWriter_write reached";
  return 0;
}
int PRESInterParticipantWriter_shutdown(PRESInterParticipantWriter *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantWriter_shutdown reached";
  return 0;
}
void PRESInterParticipantWriter_delete(PRESInterParticipantWriter *) {
  ADD_FAILURE() << "PRESInterParticipantWriter_delete reached";
}

PRESInterParticipantReader *PRESInterParticipantReader_new(PRESParticipant *, REDAExclusiveArea *, PRESTopic *,
                                                           PRESTopic *, PRESInterParticipantProperty *,
                                                           REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantReader_new reached";
  return nullptr;
}
int PRESInterParticipantReader_enable(PRESInterParticipantReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantReader_enable reached";
  return 0;
}
uint32_t PRESInterParticipantReader_getBuiltinEndpointMask(const PRESInterParticipantReader *) {
  ADD_FAILURE() << "PRESInterParticipantReader_getBuiltinEndpointMask reached";
  return 0;
}
int PRESInterParticipantReader_shutdown(PRESInterParticipantReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantReader_shutdown reached";
  return 0;
}
void PRESInterParticipantReader_delete(PRESInterParticipantReader *) {
  ADD_FAILURE() << "PRESInterParticipantReader_delete reached";
}
void PRESInterParticipantReaderListener_onDataAvailable(PRESPsReaderListener *, PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "PRESInterParticipantReaderListener_onDataAvailable reached";
}

int PRESPsService_setLocalEndpointProperty(PRESService *, int *, PRESLocalEndpoint *, const void *, REDAWorker *) {
  ADD_FAILURE() << "PRESPsService_setLocalEndpointProperty reached";
  return 0;
}
