// The participant's security bookkeeping of remote participants: releasing a remote
// participant's security record and the crypto handle nodes that the record and the service
// share.
#pragma once

#include <cstdint>

#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_records.h"

extern const QEXLogMessage PRESLog_SECURITY_FUNCTION_FAILURE_xxxs;  // "[Local Participant: %x %x %x] !security function %s"

// Gives a security-channel sample back to the channel (service id 1 handshake, 2 authentication
// request, 3 crypto tokens).
int PRESSecurityChannel_returnSample(PRESSecurityChannel *channel, PRESSecurityChannelSample *sample,
                                     int32_t serviceId, REDAWorker *worker);
// A new sample of the service id (message kind) from the channel, made from initialContent when
// given (service id -1 with an identity token makes a sample that holds a copy of the token; 4 is a
// crypto-token set); null on failure.
PRESSecurityChannelSample *PRESSecurityChannel_getSample(PRESSecurityChannel *channel, int32_t serviceId,
                                                         const void *initialContent);

// Releases what the destination holds and the source does not, then copies the source whole over
// the destination: 1, or 0 when a release failed (the copy is made all the same).
int PRESParticipant_copyRemoteParticipantSecurity(PRESParticipant *me, PRESRemoteParticipantSecurity *dst,
                                                  const PRESRemoteParticipantSecurity *src);
// The copy from the default record.
int PRESParticipant_finalizeRemoteParticipantSecurity(PRESParticipant *me, PRESRemoteParticipantSecurity *security);
// The first call on a node marks it; the second takes it off the participant's list, unregisters
// the handle and gives the node back to its pool.
int PRESParticipant_destroyRemoteParticipantInterceptorHandle(PRESParticipant *me,
                                                              PRESRemoteParticipantInterceptorHandleNode *node);

// The security part of the participant's deletion: gives the permissions and identity tokens
// back, releases the local interceptor, permissions and identity handles, unregisters every
// remote crypto handle still listed and deletes their pool. A failing plug-in call is logged and
// the release goes on. 1, or 0 when a listed node cannot be taken.
int PRESParticipant_releaseLocalSecurity(PRESParticipant *me);

// The check creation makes with security on: the record and its forwarder are given and every
// forwarder operation but beginHandshakeReply, processHandshake and the two remote endpoint
// interceptor-state setters is present. Each failure is a precondition naming the slot.
int PRESParticipant_checkSecurityForwarder(const PRESParticipantSecurity *security, const char *method);
