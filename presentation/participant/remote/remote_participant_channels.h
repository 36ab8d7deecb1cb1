// What the remote participant code asks of the participant's built-in channels and of the
// authentication handshake, which keep their own records: the inter-participant liveliness
// channel and the locator ping channel learn and forget remote participants; the handshake posts
// its time-out and the security messages are written or given to their timed write event.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "presentation/participant/participant_core.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct PRESRemoteParticipantProperty;
struct PRESSecurityChannelSample;

// The liveliness channel's remote endpoints of a remote participant. 1 / 0.
int PRESInterParticipant_assertRemoteParticipant(PRESInterParticipant *channel, int *failReason,
                                                 const MIGRtpsGuidPrefix *remoteParticipantId,
                                                 const PRESRemoteParticipantProperty *property, REDAWorker *worker);
int PRESInterParticipant_removeRemoteParticipant(PRESInterParticipant *channel,
                                                 const MIGRtpsGuidPrefix *remoteParticipantId, REDAWorker *worker);

// The locator ping channel's destinations of a remote participant: all of a new one (oldParameter
// null), the changed lists of a known one; removal forgets the four lists. 1 / 0.
int PRESLocatorPingChannel_assertRemoteParticipant(PRESLocatorPingChannel *channel,
                                                   const MIGRtpsGuidPrefix *remoteParticipantId,
                                                   const PRESParticipantParameter *parameter,
                                                   const PRESParticipantParameter *oldParameter, REDAWorker *worker);
int PRESLocatorPingChannel_removeRemoteParticipant(PRESLocatorPingChannel *channel,
                                                   const MIGRtpsGuidPrefix *remoteParticipantId,
                                                   const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
                                                   const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                                                   const PRESMulticastLocatorQosPolicy *defaultMulticastLocator,
                                                   const PRESLocatorQosPolicy *defaultUnicastLocator,
                                                   REDAWorker *worker);
// The destinations of a remote endpoint: a new one's (oldProperty null) or a known one's changed
// lists (properties PRESPsRemoteWriterProperty or PRESPsRemoteReaderProperty by the GUID's kind):
// its unicast locators unless they are the participant's defaults, and a reader's multicast
// locators. 1 / 0.
int PRESLocatorPingChannel_assertRemoteEndpointDestinations(PRESLocatorPingChannel *channel,
                                                            const MIGRtpsGuid *remoteEndpointGuid,
                                                            const void *property, const void *oldProperty,
                                                            REDAWorker *worker);
// One reference less for each of the given locators among the channel's destinations. 1 / 0.
int PRESLocatorPingChannel_removeDestinations(PRESLocatorPingChannel *channel, const QEXNetioLocator *locators,
                                              int32_t count, REDAWorker *worker);

// Posts the authentication time-out of the remote participant's record (its primary or secondary
// security record). 1 when posted.
int PRESParticipant_postCheckAuthenticationTimeoutEvent(PRESParticipant *me, const REDAWeakReference *destParticipantWR,
                                                        int allowUnauthenticatedOnTimeout, int isSecondary,
                                                        REDAWorker *worker);
// Writes a security message of serviceId to the remote participant at once (no weak reference) or
// posts, changes or cancels its timed write event. 1 / 0.
int PRESParticipant_writeOrChangeWriteEvent(PRESParticipant *me, int32_t serviceId,
                                            const MIGRtpsGuid *destParticipantId,
                                            const REDAWeakReference *destParticipantWR,
                                            const void *relatedMessageMetaData, PRESSecurityChannelSample *sample,
                                            int isSecondary, int generateMetaData, int cancel, REDAWorker *worker);
