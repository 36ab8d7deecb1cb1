// Endpoint discovery plug-in services not built yet: each fails the test that
// reaches it.
#include <gtest/gtest.h>

#include "discovery/endpoint_plugin_services.h"

int DISCEndpointDiscoveryPlugin_assertRemoteReader(
    DISCEndpointDiscoveryPlugin *, int *,
    const DISCBuiltinTopicSubscriptionData *, const DISCDiscoveredBy *,
    const DISCCookieHandle *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_assertRemoteReader reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_assertRemoteWriter(
    DISCEndpointDiscoveryPlugin *, int *,
    const DISCBuiltinTopicPublicationData *, const DISCDiscoveredBy *,
    const DISCCookieHandle *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_assertRemoteWriter reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeRemoteReader(
    DISCEndpointDiscoveryPlugin *, int *, const MIGRtpsGuid *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_removeRemoteReader reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeRemoteWriter(
    DISCEndpointDiscoveryPlugin *, int *, const MIGRtpsGuid *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_removeRemoteWriter reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterRemoteReader(
    DISCEndpointDiscoveryPlugin *, int *, const MIGRtpsGuid *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_unregisterRemoteReader reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterRemoteWriter(
    DISCEndpointDiscoveryPlugin *, int *, const MIGRtpsGuid *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_unregisterRemoteWriter reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie(
    DISCEndpointDiscoveryPlugin *, int *, const DISCCookieHandle *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_removeRemoteReadersByCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie(
    DISCEndpointDiscoveryPlugin *, int *, const DISCCookieHandle *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_removeRemoteWritersByCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterRemoteReadersByCookie(
    DISCEndpointDiscoveryPlugin *, int *, const DISCCookieHandle *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_unregisterRemoteReadersByCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie(
    DISCEndpointDiscoveryPlugin *, int *, const DISCCookieHandle *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_unregisterRemoteWritersByCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterParticipantRemoteEndpoints(
    DISCEndpointDiscoveryPlugin *, int *, int32_t, const MIGRtpsGuid *,
    const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_"
                   "unregisterParticipantRemoteEndpoints reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters(
    DISCEndpointDiscoveryPlugin *, int *, DISCParticipantDiscoveryPlugin **,
    int32_t *, const MIGRtpsGuid *, int32_t, REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_getRemoteParticipantAsserters reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_assertCookie(DISCEndpointDiscoveryPlugin *,
                                             int *, DISCCookieHandle *,
                                             const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_assertCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeCookie(DISCEndpointDiscoveryPlugin *,
                                             int *, DISCCookieHandle *,
                                             REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_removeCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeCookieByValue(
    DISCEndpointDiscoveryPlugin *, int *, const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_removeCookieByValue reached";
  return 0;
}
void DISCEndpointDiscoveryPlugin_setUserData(DISCEndpointDiscoveryPlugin *,
                                             void *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_setUserData reached";
}
int DISCEndpointDiscoveryPlugin_assertRemoteEndpoint(
    DISCEndpointDiscoveryPlugin *, int *, int32_t, REDACursor *, const void *,
    const void *, const DISCDiscoveredBy *, const DISCCookieHandle *,
    REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_assertRemoteEndpoint reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeRemoteEndpoint(
    DISCEndpointDiscoveryPlugin *, int *, int32_t, const MIGRtpsGuid *,
    REDACursor *, const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_removeRemoteEndpoint reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint(
    DISCEndpointDiscoveryPlugin *, int *, int *, int32_t, const MIGRtpsGuid *,
    REDACursor *, DISCRemoteEndpointRW *, const DISCDiscoveredBy *,
    REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_unregisterRemoteEndpoint reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_removeRemoteEndpointsByCookie(
    DISCEndpointDiscoveryPlugin *, int *, int32_t, REDACursor *,
    const DISCCookieHandle *, const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE()
      << "DISCEndpointDiscoveryPlugin_removeRemoteEndpointsByCookie reached";
  return 0;
}
int DISCEndpointDiscoveryPlugin_unregisterRemoteEndpointsByCookie(
    DISCEndpointDiscoveryPlugin *, int *, int32_t, REDACursor *,
    const DISCCookieHandle *, const DISCDiscoveredBy *, REDAWorker *) {
  ADD_FAILURE() << "DISCEndpointDiscoveryPlugin_"
                   "unregisterRemoteEndpointsByCookie reached";
  return 0;
}
