// Test-only stand-ins for the simple participant discovery plug-in's operations that are not
// written yet; each fails the test that reaches it.
#include <gtest/gtest.h>

#include "discovery/spdp_announcements.h"
#include "discovery/spdp_plugin.h"

// Gives the linker a body for the participant discovery plug-in's property, lifecycle, destination
// and announcement calls. Each records a non-fatal GoogleTest failure naming itself and then
// returns to the caller, with nullptr or 0 where a value is due. No argument is read or written
// and nothing is kept between calls, so an earlier call, such as creating or enabling, does not
// change what a later one does.
void DISCSimpleParticipantDiscoveryPluginProperty_initialize(DISCSimpleParticipantDiscoveryPluginProperty *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginProperty_initialize reached";
}
// Neither the locator array nor the property is copied or kept, so the caller may release both
// straight after the call.
DISCSimpleParticipantDiscoveryPlugin *DISCSimpleParticipantDiscoveryPlugin_new(
    PRESParticipant *, const QEXNetioLocator *, int32_t, REDAExclusiveArea *, REDAExclusiveArea *,
    const DISCSimpleParticipantDiscoveryPluginProperty *, int, DISCPluginManager *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_new reached";
  // Without an object from here, a test that wants to pass a plug-in to the functions below has to
  // supply its own pointer; null will do, since none of them dereferences it.
  return nullptr;
}
// The object is not released, so its owner keeps it, and a repeated call does no more than record
// another failure.
void DISCSimpleParticipantDiscoveryPlugin_delete(DISCSimpleParticipantDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_delete reached";
}
int DISCSimpleParticipantDiscoveryPlugin_enable(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_enable reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_shutdown(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_shutdown reached";
  return 0;
}
// Hands back null rather than a pointer into the plug-in, so a caller that reads a field through
// it unchecked would crash.
DISCSimpleParticipantDiscoveryPluginProperty *DISCSimpleParticipantDiscoveryPlugin_getProperty(
    DISCSimpleParticipantDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_getProperty reached";
  return nullptr;
}
int32_t DISCSimpleParticipantDiscoveryPlugin_getAssertedCookieEntityCount(DISCSimpleParticipantDiscoveryPlugin *,
                                                                          REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_getAssertedCookieEntityCount reached";
  // This 0 looks just like a real count of zero. A test that expects no entities would see its
  // comparison pass, and only the recorded failure shows that nothing was counted.
  return 0;
}
void DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins() {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins reached";
}
// Creates no announcer and leaves both the plug-in and the manager untouched, so the enable and
// write calls further down do not depend on it.
int DISCSimpleParticipantDiscoveryPlugin_createSelfAnnouncer(DISCSimpleParticipantDiscoveryPlugin *,
                                                            DISCPluginManager *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_createSelfAnnouncer reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_createSelfDetector(DISCSimpleParticipantDiscoveryPlugin *,
                                                           DISCPluginManager *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_createSelfDetector reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_createEdsClientEndpoints(DISCSimpleParticipantDiscoveryPlugin *,
                                                                 REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_createEdsClientEndpoints reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_enableSelfDetector(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_enableSelfDetector reached";
  return 0;
}
// Destroys nothing; entities that a test made by other means stay its own to clean up.
int DISCSimpleParticipantDiscoveryPlugin_destroyEntities(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_destroyEntities reached";
  return 0;
}
// Does no arithmetic: an argument of 8 gives 0, and so does a negative one or the largest int32_t,
// so no overflow can arise here.
int32_t DISCSimpleParticipantDiscoveryPlugin_twiceRemoteParticipantLimit(int32_t) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_twiceRemoteParticipantLimit reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_enableSelfAnnouncer(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_enableSelfAnnouncer reached";
  return 0;
}
// The locator pointer and the count are not checked against each other, since neither is read: a
// null array with a count of 3 behaves like an empty one.
int DISCSimpleParticipantDiscoveryPlugin_assertDestinations(DISCSimpleParticipantDiscoveryPlugin *,
                                                           const QEXNetioLocator *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_assertDestinations reached";
  return 0;
}
// Has the same parameter list as the assert call above but does not undo it, because neither keeps
// a list of destinations.
int DISCSimpleParticipantDiscoveryPlugin_removeDestinations(DISCSimpleParticipantDiscoveryPlugin *,
                                                           const QEXNetioLocator *, int32_t, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_removeDestinations reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination(DISCSimpleParticipantDiscoveryPlugin *,
                                                                         const QEXNetioLocator *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination reached";
  return 0;
}
// Takes the destination list itself instead of a plug-in, unlike its neighbours. The list is not
// searched, so the 0 says nothing about whether the participant is in it.
int DISCSimpleParticipantDiscoveryPlugin_inDestinationList(QEXNetioDestinationList *, const PRESParticipantParameter *,
                                                          REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_inDestinationList reached";
  return 0;
}
void DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered(DISCSimpleParticipantDiscoveryPlugin *,
                                                                     const MIGRtpsGuid *,
                                                                     const PRESParticipantParameter *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered reached";
}
// The two locator policies have different types, multicast first, so the compiler rejects a call
// that swaps them.
void DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators(DISCSimpleParticipantDiscoveryPlugin *,
                                                                         const MIGRtpsGuid *,
                                                                         const PRESMulticastLocatorQosPolicy *,
                                                                         const PRESLocatorQosPolicy *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators reached";
}
// The participant data is not const here, so the signature allows changes to it, but this body
// leaves it as passed. The changed-announcement call below is the same in both respects.
int DISCSimpleParticipantDiscoveryPlugin_writeFirstAnnouncement(DISCSimpleParticipantDiscoveryPlugin *,
                                                               DISCBuiltinTopicParticipantData *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_writeFirstAnnouncement reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_writeChangedAnnouncement(DISCSimpleParticipantDiscoveryPlugin *,
                                                                 DISCBuiltinTopicParticipantData *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_writeChangedAnnouncement reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_disposeAnnouncement(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_disposeAnnouncement reached";
  return 0;
}
// The int pointer is never written. A caller that reads its variable afterwards sees the value it
// set before the call, so that variable needs an initial value.
int DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling(DISCSimpleParticipantDiscoveryPlugin *,
                                                                     const QEXNetioLocator *, int *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_addDestinationWithinCeiling reached";
  return 0;
}
int DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty(DISCSimpleParticipantDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_setAnnouncerProperty reached";
  return 0;
}
