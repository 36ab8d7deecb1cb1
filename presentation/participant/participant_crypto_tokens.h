// A remote participant's crypto tokens received over the security channel, and the checks of
// signed data of remote participants: their signed participant announcements and the signed data
// the function interface asks about.
#pragma once

#include <cstdint>

#include "presentation/participant/participant_types.h"
#include "rtps/guid.h"

struct PRESParticipant;
struct PRESParticipantGenericMessage;
struct PRESRemoteParticipantSecurity;
struct PRESSampleHash;
struct PRESSampleSignature;
struct PRESSecurityChannelSample;
struct REDAWorker;

// tokensMetaDataIn begins with the sending participant's GUID prefix (its message identity).
void PRESParticipant_processParticipantCryptoTokens(PRESParticipant *me,
                                                    const PRESParticipantGenericMessage *tokensMetaDataIn,
                                                    const PRESSecurityChannelSample *tokensMessageIn,
                                                    REDAWorker *worker);
// 1: process the announcement; 0: drop it.
int PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI(PRESParticipant *me,
                                                                     const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                                     const PRESSampleSignature *signature,
                                                                     int32_t statusInfo,
                                                                     const PRESSampleHash *sampleHash,
                                                                     REDAWorker *worker);
// 1: accepted; 0: refused or failure.
int PRESParticipant_verifyRemoteParticipantSignedDataI(PRESParticipant *me,
                                                       const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                       const PRESSecurityOctets *signedData,
                                                       const PRESSecurityOctets *signature, REDAWorker *worker);
// 1: verified; 0: not verified.
int PRESParticipant_verifySignedDataWithRemoteSecurity(PRESParticipant *me,
                                                       const PRESRemoteParticipantSecurity *remoteSecurity,
                                                       const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                       const PRESSecurityOctets *signedData,
                                                       const PRESSecurityOctets *signature);
