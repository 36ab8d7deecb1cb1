// The "remoteParticipant" table: one record per remote participant that discovery reported, made
// and refreshed by the assertion, which refuses ignored participants and participants reached
// through an ignored locator, checks the transports, decides the initial security state and makes
// the admitted participant known to the built-in channels. The copies between a record and the
// announced data, the record's finalizer and the readers of a record's name and data are here too.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "containers/sequence_number.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/values/sample_signature.h"

// Fail reasons of the assertion beside OK and error: the participant is ignored, it announces an
// ignored metatraffic locator, it is recorded but not admitted yet (authentication pending).
constexpr int32_t PRES_RETCODE_ENTITY_IGNORED = 0x020D1013;
constexpr int32_t PRES_RETCODE_LOCATOR_IGNORED = 0x020D1017;
constexpr int32_t PRES_RETCODE_NOT_ADMITTED = 0x020D1018;

// What a remote participant announced, as the assertion takes it and the readers give it back.
struct PRESRemoteParticipantProperty {
  PRESParticipantParameter parameter;
  REDASequenceNumber sequenceNumber;
};

// The sequence number discovery hands over with a fresh announcement.
constexpr REDASequenceNumber PRES_REMOTE_PARTICIPANT_SEQUENCE_NUMBER_UNKNOWN = {-1, 0xFFFFFFFFu};

// An empty property: no locators (every slot the invalid locator), no token, no buffer, and the
// unknown sequence number.
void PRESRemoteParticipantProperty_initialize(PRESRemoteParticipantProperty *property);

// Creates or refreshes the record of remoteParticipantKey from property. 1 when the participant is
// admitted; otherwise 0 with failReason (may be null): error, ignored (+19), an ignored metatraffic
// locator (+23), or recorded but not admitted yet (+24). verifiedProperty receives the property as
// asserted (without tokens for an unauthenticated participant); the old metatraffic lists (may be
// null) receive the stored ones of a known participant. participantParameter (may be null) is the
// announcement itself, checked against the ignored locators and handed to the security layer.
int PRESParticipant_assertRemoteParticipant(PRESParticipant *me, int *failReason,
                                            PRESRemoteParticipantProperty *verifiedProperty,
                                            PRESMulticastLocatorQosPolicy *oldMetatrafficMulticastLocator,
                                            PRESLocatorQosPolicy *oldMetatrafficUnicastLocator,
                                            const PRESSampleHash *sampleHash,
                                            const PRESSampleSignature *sampleSignature,
                                            const PRESParticipantParameter *participantParameter,
                                            const PRESRemoteParticipantKey *remoteParticipantKey,
                                            const PRESRemoteParticipantProperty *property, REDAWorker *worker);
// The same with a scratch verified property and no old locators, hash or signature.
int PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(
    PRESParticipant *me, int *failReason, const PRESParticipantParameter *participantParameter,
    const PRESRemoteParticipantKey *remoteParticipantKey, const PRESRemoteParticipantProperty *property,
    REDAWorker *worker);

// Makes a remote participant known to the built-in channels: a new one (oldProperty null) in full,
// or, while its authorization is pending, only to the authentication channel; a known one again
// where its locators changed.
int PRESParticipant_assertRemoteParticipantToBuiltinChannels(PRESParticipant *me, int *failReason,
                                                             const PRESRemoteParticipantKey *remoteParticipantKey,
                                                             const PRESRemoteParticipantProperty *property,
                                                             const PRESRemoteParticipantProperty *oldProperty,
                                                             int isPendingAuthorization, REDAWorker *worker);
// Asserts a remote writer and a remote reader (either may be absent) in every service, in list
// order. A service that reports the endpoint ignored (+19) is no failure; failReason receives the
// last service's reason.
int PRESParticipant_assertRemoteEndpointPairForAllServices(PRESParticipant *me, int *failReason,
                                                           const MIGRtpsGuid *remoteWriterGuid,
                                                           const MIGRtpsGuid *remoteReaderGuid,
                                                           const void *remoteWriterProperty,
                                                           const void *remoteReaderProperty, REDAWorker *worker);

// Copies the remote participant's name into the caller's buffer (length = capacity), cut to fit;
// 1 when the record exists.
int PRESParticipant_getRemoteParticipantName(PRESParticipant *me, REDABuffer *name,
                                             const PRESRemoteParticipantKey *remoteParticipantKey,
                                             REDAWorker *worker);
// Deep copies of the record into property, whose buffers the caller provides (a member without a
// buffer is not copied). 0 with the warning "!goto key remoteParticipant" for an unknown key.
int PRESParticipant_getRemoteParticipantProperty(PRESParticipant *me, PRESRemoteParticipantProperty *property,
                                                 const PRESRemoteParticipantKey *remoteParticipantKey,
                                                 REDAWorker *worker);

// The copies between a record and a property. The copies into a record take their buffers from the
// participant's pools; each returns 1, or 0 when a buffer could not be had (logged).
int PRESParticipant_copyImmutableRemoteParticipantPropertyToRo(PRESParticipant *me, PRESRemoteParticipantRO *ro,
                                                               const PRESRemoteParticipantProperty *property);
int PRESParticipant_copyMutableRemoteParticipantPropertyToRW(PRESParticipant *me, PRESRemoteParticipantRW *rw,
                                                             const PRESRemoteParticipantProperty *property);
// Shallow copies hand out the record's own buffers; deep ones copy into the caller's. 1, or 0 when
// a deep copy failed (logged).
int PRESParticipant_copyRoToImmutableRemoteParticipantProperty(PRESParticipant *me,
                                                               PRESRemoteParticipantProperty *property,
                                                               const PRESRemoteParticipantRO *ro, int shallow);
int PRESParticipant_copyRwToMutableRemoteParticipantProperty(PRESRemoteParticipantProperty *property,
                                                             const PRESRemoteParticipantRW *rw, int shallow);
void PRESParticipant_copyToTrustedState(PRESTrustedState *trustedState, const PRESRemoteParticipantRO *ro,
                                        const PRESRemoteParticipantRW *rw);

// Gives back what a read-only area holds (its transport information buffer, its identity token
// sample).
void PRESParticipant_finalizeRemoteParticipantRO(PRESParticipant *participant, PRESRemoteParticipantRO *ro);
// The table's record finalizer (the participant is its parameter): the read-only area, the
// read-write area's buffers, both security records and the sample hashes.
void PRESParticipant_finalizeRemoteParticipantRecord(void *participant, void *key, void *readOnlyArea,
                                                     void *readWriteArea, REDAWorker *worker);
