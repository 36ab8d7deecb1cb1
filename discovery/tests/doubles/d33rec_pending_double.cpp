// Services of the remote-participant records and the participant plug-in services not built yet:
// each fails the test that reaches it.
#include <gtest/gtest.h>

#include "discovery/participant_plugin_services.h"
#include "discovery/participant_removal_services.h"
#include "discovery/remote_participants.h"

int DISCPluginManager_activatePdpListenersForRemoteParticipant(DISCPluginManager *, const DISCBuiltinTopicParticipantData *,
                                                               const DISCParticipantSourceInfo *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_activatePdpListenersForRemoteParticipant reached";
  return 0;
}
int DISCPluginManager_activateEdpListenersForRemoteParticipant(DISCPluginManager *, DISCParticipantDiscoveryPlugin *,
                                                               DISCRemoteParticipantRW *,
                                                               const DISCBuiltinTopicParticipantData *,
                                                               const DISCParticipantSourceInfo *, const QEXNtpTime *,
                                                               REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_activateEdpListenersForRemoteParticipant reached";
  return 0;
}
int DISCPluginManager_updateRemoteParticipantRW(DISCPluginManager *, DISCRemoteParticipantRW *,
                                                const DISCBuiltinTopicParticipantData *) {
  ADD_FAILURE() << "DISCPluginManager_updateRemoteParticipantRW reached";
  return 0;
}
void DISCRemoteParticipantRW_finalize(void *, void *, void *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCRemoteParticipantRW_finalize reached";
}
int DISCPluginManager_onAfterRemoteParticipantAuthenticated(PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                            const PRESParticipantParameter *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterRemoteParticipantAuthenticated reached";
  return 0;
}
void DISCPluginManager_onBeforeRemoteParticipantIgnored(PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                        REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onBeforeRemoteParticipantIgnored reached";
}
int DISCPluginManager_resumeEndpointDiscovery(DISCPluginManager *, const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_resumeEndpointDiscovery reached";
  return 0;
}
int DISCPluginManager_unregisterRemoteEndpointsOfRemoteParticipant(DISCPluginManager *, int *, const MIGRtpsGuid *,
                                                                   REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_unregisterRemoteEndpointsOfRemoteParticipant reached";
  return 0;
}

int DISCParticipantDiscoveryPlugin_assertRemoteParticipant(DISCParticipantDiscoveryPlugin *, int *, int *,
                                                           const DISCBuiltinTopicParticipantData *,
                                                           const DISCDiscoveredBy *, const DISCCookieHandle *,
                                                           const DISCParticipantSourceInfo *, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_assertRemoteParticipant reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI(DISCParticipantDiscoveryPlugin *,
                                                                                    const MIGRtpsGuid *,
                                                                                    const PRESSampleHash *,
                                                                                    const PRESSampleSignature *,
                                                                                    int32_t, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_assertCookie(DISCParticipantDiscoveryPlugin *, int *, DISCCookieHandle *,
                                                const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_assertCookie reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_removeCookie(DISCParticipantDiscoveryPlugin *, int *, DISCCookieHandle *,
                                                REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_removeCookie reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_removeCookieByValue(DISCParticipantDiscoveryPlugin *, int *, const void *,
                                                       REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_removeCookieByValue reached";
  return 0;
}
int32_t DISCParticipantDiscoveryPlugin_getDomainId(DISCParticipantDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_getDomainId reached";
  return 0;
}
PRESParticipant *DISCParticipantDiscoveryPlugin_getParticipant(DISCParticipantDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_getParticipant reached";
  return nullptr;
}
REDAExclusiveArea *DISCParticipantDiscoveryPlugin_getTableEa(DISCParticipantDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_getTableEa reached";
  return nullptr;
}
void *DISCParticipantDiscoveryPlugin_getUserData(DISCParticipantDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_getUserData reached";
  return nullptr;
}
void DISCParticipantDiscoveryPlugin_setUserData(DISCParticipantDiscoveryPlugin *, void *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_setUserData reached";
}

int DISCParticipantDiscoveryPlugin_removeRemoteParticipant(DISCParticipantDiscoveryPlugin *, int *, const MIGRtpsGuid *,
                                                           const DISCDiscoveredBy *, const DISCParticipantSourceInfo *,
                                                           REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_removeRemoteParticipant reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant(DISCParticipantDiscoveryPlugin *, int *,
                                                               const MIGRtpsGuid *, const DISCDiscoveredBy *,
                                                               const DISCParticipantSourceInfo *, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie(DISCParticipantDiscoveryPlugin *, int *,
                                                                    const DISCCookieHandle *, const DISCDiscoveredBy *,
                                                                    const DISCParticipantSourceInfo *, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantsByCookie(DISCParticipantDiscoveryPlugin *, int *,
                                                                        const DISCCookieHandle *,
                                                                        const DISCDiscoveredBy *,
                                                                        const DISCParticipantSourceInfo *,
                                                                        REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantsByCookie reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_removeRemoteParticipantI(DISCParticipantDiscoveryPlugin *, int *,
                                                            const MIGRtpsGuid *, REDACursor *,
                                                            DISCRemoteParticipantRW *, const DISCDiscoveredBy *,
                                                            const DISCParticipantSourceInfo *, int, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_removeRemoteParticipantI reached";
  return 0;
}
int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI(DISCParticipantDiscoveryPlugin *, int *, int *,
                                                                const MIGRtpsGuid *, REDACursor *,
                                                                DISCRemoteParticipantRW *, const DISCDiscoveredBy *,
                                                                const DISCParticipantSourceInfo *, REDAWorker *) {
  ADD_FAILURE() << "DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI reached";
  return 0;
}
