// The services through which an endpoint discovery plug-in reports what it learns of remote writers
// and readers: asserting one (the presentation participant's remote endpoint, the manager's record
// of which plug-ins assert it, the built-in publication or subscription reader, the plug-in's
// cookie), removing it for every plug-in at once, withdrawing this plug-in's assertion (one
// endpoint, every endpoint under a cookie, every endpoint of a remote participant), counting the
// participant plug-ins that assert a remote participant, the plug-in's cookies and its user-data
// slot.
//
// Results are integer booleans. A fail reason, when given, is set to 1 on entry and changed only
// to 3 (DISC_FAIL_REASON_OWN_PARTICIPANT) when the endpoint belongs to the local participant and to
// 5 when getRemoteParticipantAsserters is given too small an array.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "discovery/manager/participant_plugin_services.h"
#include "discovery/manager/remote_participants.h"
#include "rtps/guid.h"

struct DISCEndpointDiscoveryPlugin;
struct DISCParticipantDiscoveryPlugin;
struct DISCCookieHandle;
struct DISCCookieAssertedEntity;

// The fail reason of getRemoteParticipantAsserters when the array is smaller than the number of
// participant plug-ins that assert the participant.
constexpr int DISC_FAIL_REASON_ARRAY_TOO_SMALL = 5;

// The read-write area of a remote endpoint's record (key: the endpoint's MIGRtpsGuid; its read-only
// area is the plug-in manager's DISCRemoteEndpointRO, plugin_manager.h). It lives
// only in the table's zeroed areas, so its padding is zero and it compares octet by octet.
struct DISCRemoteEndpointRW {
  int32_t _assertSerial;     // the manager's running record count when made, raised by each assertion
  int32_t _numEdpAsserters;  // the endpoint plug-ins that assert the endpoint
  int32_t _edpAsserted[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];  // per endpoint plug-in index: 1 when asserting
  // Per endpoint plug-in index: the entry that lists the endpoint under one of that plug-in's
  // cookies, or null. An endpoint is listed at most once per plug-in (under the first cookie it was
  // asserted with); the entry is unlinked and given back when the plug-in withdraws the endpoint or
  // the endpoint goes, and a cookie's removal clears this pointer before giving its entries back.
  DISCCookieAssertedEntity *_edpAssertedEntity[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];
};

// Asserting.
int DISCEndpointDiscoveryPlugin_assertRemoteReader(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const DISCBuiltinTopicSubscriptionData *subscriptionData,
                                                   const DISCDiscoveredBy *discoveredBy,
                                                   const DISCCookieHandle *cookieHandle, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_assertRemoteWriter(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const DISCBuiltinTopicPublicationData *publicationData,
                                                   const DISCDiscoveredBy *discoveredBy,
                                                   const DISCCookieHandle *cookieHandle, REDAWorker *worker);

// Removing for every plug-in, and withdrawing this plug-in's assertion, of one endpoint.
int DISCEndpointDiscoveryPlugin_removeRemoteReader(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                   REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_removeRemoteWriter(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                   const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                   REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_unregisterRemoteReader(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                       const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                       REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                       const MIGRtpsGuid *guid, const DISCDiscoveredBy *discoveredBy,
                                                       REDAWorker *worker);

// The same for every endpoint of the kind listed under one of this plug-in's cookies.
int DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                            const DISCCookieHandle *cookieHandle,
                                                            const DISCDiscoveredBy *discoveredBy, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                            const DISCCookieHandle *cookieHandle,
                                                            const DISCDiscoveredBy *discoveredBy, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_unregisterRemoteReadersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                const DISCCookieHandle *cookieHandle,
                                                                const DISCDiscoveredBy *discoveredBy,
                                                                REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                const DISCCookieHandle *cookieHandle,
                                                                const DISCDiscoveredBy *discoveredBy,
                                                                REDAWorker *worker);

// Withdraws this plug-in's assertion of every endpoint of the kind (1 publication, 2 subscription)
// whose GUID prefix is the participant's.
int DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                     int32_t kind, const MIGRtpsGuid *participantGuid,
                                                                     const DISCDiscoveredBy *discoveredBy,
                                                                     REDAWorker *worker);

// Counts into numPdpAsserters the participant plug-ins that assert the remote participant guid,
// and lists them in pdpAsserters in index order; 0 (none) for a participant without a record.
int DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                              DISCParticipantDiscoveryPlugin **pdpAsserters,
                                                              int32_t *numPdpAsserters, const MIGRtpsGuid *guid,
                                                              int32_t maxPdpAsserters, REDAWorker *worker);

// The plug-in's cookies, through the manager's cookie operations with its endpoint-plug-in cursor;
// cookieValue is the plug-in's 32-octet value. Results and fail reasons are the manager's.
int DISCEndpointDiscoveryPlugin_assertCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                             DISCCookieHandle *cookieHandle, const void *cookieValue,
                                             REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_removeCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                             DISCCookieHandle *cookieHandle, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_removeCookieByValue(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                    const void *cookieValue, REDAWorker *worker);

// The handle's user-data slot (no lock).
void *DISCEndpointDiscoveryPlugin_getUserData(DISCEndpointDiscoveryPlugin *me);
void DISCEndpointDiscoveryPlugin_setUserData(DISCEndpointDiscoveryPlugin *me, void *userData);

// Shared steps of the services above, on a cursor of the kind's table that the caller started and
// locked. assertRemoteEndpoint leaves the record's read-write area held until the caller finishes
// the cursor. removeRemoteEndpoint and unregisterRemoteEndpoint take the cursor positioned on the
// endpoint's record (unregisterRemoteEndpoint with its read-write area under modification);
// fullyUnregistered (may be null) tells whether no plug-in asserts the endpoint any longer.
int DISCEndpointDiscoveryPlugin_assertRemoteEndpoint(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                     int32_t entityKind, REDACursor *remoteEndpointCursor,
                                                     const void *endpointData, const void *endpointProperty,
                                                     const DISCDiscoveredBy *discoveredBy,
                                                     const DISCCookieHandle *cookieHandle, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_removeRemoteEndpoint(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                     int32_t entityKind, const MIGRtpsGuid *guid,
                                                     REDACursor *remoteEndpointCursor,
                                                     const DISCDiscoveredBy *discoveredBy, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                         int *fullyUnregistered, int32_t entityKind,
                                                         const MIGRtpsGuid *guid, REDACursor *remoteEndpointCursor,
                                                         DISCRemoteEndpointRW *remoteEndpointRW,
                                                         const DISCDiscoveredBy *discoveredBy, REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_removeRemoteEndpointsByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                              int32_t entityKind, REDACursor *remoteEndpointCursor,
                                                              const DISCCookieHandle *cookieHandle,
                                                              const DISCDiscoveredBy *discoveredBy,
                                                              REDAWorker *worker);
int DISCEndpointDiscoveryPlugin_unregisterRemoteEndpointsByCookie(DISCEndpointDiscoveryPlugin *me, int *failReason,
                                                                  int32_t entityKind,
                                                                  REDACursor *remoteEndpointCursor,
                                                                  const DISCCookieHandle *cookieHandle,
                                                                  const DISCDiscoveredBy *discoveredBy,
                                                                  REDAWorker *worker);
