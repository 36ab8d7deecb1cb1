// Test-only stand-ins for the plug-in manager's operations that are not written yet; each fails
// the test that reaches it.
#include <gtest/gtest.h>

#include "discovery/plugin_cookies.h"
#include "discovery/plugin_events.h"
#include "discovery/plugin_manager.h"

DISCPluginManager *DISCPluginManager_new(PRESParticipant *, REDADatabase *, REDAExclusiveArea *, REDAExclusiveArea *,
                                         const DISCPluginManagerProperty *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_new reached";
  return nullptr;
}
DISCParticipantDiscoveryPlugin *DISCPluginManager_registerParticipantDiscoveryPlugin(
    DISCPluginManager *, DISCParticipantDiscoveryPluginPDFListener *, const QEXEventGeneratorListenerStorage *,
    REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_registerParticipantDiscoveryPlugin reached";
  return nullptr;
}
DISCEndpointDiscoveryPlugin *DISCPluginManager_registerEndpointDiscoveryPlugin(
    DISCPluginManager *, int32_t, DISCEndpointDiscoveryPluginPDFListener *, const QEXEventGeneratorListenerStorage *,
    REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_registerEndpointDiscoveryPlugin reached";
  return nullptr;
}
int DISCPluginManager_registerBuiltinTopic(DISCPluginManager *, int32_t, PRESPsReader *,
                                           DISCBuiltinTopicTransformFunction, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_registerBuiltinTopic reached";
  return 0;
}
int DISCPluginManager_transformSampleToCdr(const char *, int32_t, const MIGRtpsGuid *, uint32_t *, char *,
                                           const PRESParticipantParameter *, int) {
  ADD_FAILURE() << "DISCPluginManager_transformSampleToCdr reached";
  return 0;
}
int DISCPluginManager_shutdown(DISCPluginManager *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_shutdown reached";
  return 0;
}
int DISCPluginManager_delete(DISCPluginManager *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_delete reached";
  return 0;
}
int32_t DISCRemoteParticipantRW_compare(const void *, const void *) {
  ADD_FAILURE() << "DISCRemoteParticipantRW_compare reached";
  return 0;
}
int32_t DISCRemoteEndpointRW_compare(const void *, const void *) {
  ADD_FAILURE() << "DISCRemoteEndpointRW_compare reached";
  return 0;
}

int DISCPluginManager_assertCookie(DISCPluginManager *, int *, DISCCookieHandle *, REDACursorPerWorker *,
                                   DISCPluginBase *, const QEXEventGeneratorListenerStorage *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_assertCookie reached";
  return 0;
}
int DISCPluginManager_addToCookie(DISCPluginManager *, int *, DISCCookieAssertedEntity **, REDACursorPerWorker *,
                                  DISCPluginBase *, const DISCCookieHandle *, int32_t, const REDAWeakReference *,
                                  REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_addToCookie reached";
  return 0;
}
int32_t DISCPluginManager_getAssertedCookieEntityCount(DISCPluginManager *, int *, DISCPluginBase *,
                                                       const DISCCookieHandle *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_getAssertedCookieEntityCount reached";
  return -1;
}
int DISCPluginManager_removeCookie(DISCPluginManager *, int *, REDACursorPerWorker *, DISCPluginBase *,
                                   DISCCookieHandle *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_removeCookie reached";
  return 0;
}
int DISCPluginManager_removeCookieByValue(DISCPluginManager *, int *, REDACursorPerWorker *, DISCPluginBase *,
                                          const QEXEventGeneratorListenerStorage *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_removeCookieByValue reached";
  return 0;
}
int32_t DISCCookieKey_compare(const void *, const void *) {
  ADD_FAILURE() << "DISCCookieKey_compare reached";
  return 0;
}
int32_t DISCCookieRW_compare(const void *, const void *) {
  ADD_FAILURE() << "DISCCookieRW_compare reached";
  return 0;
}
void DISCCookieRW_finalize(void *, void *, void *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCCookieRW_finalize reached";
}

void DISCPluginManager_onAfterLocalParticipantEnabled(PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                      const PRESParticipantProperty *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalParticipantEnabled reached";
}
void DISCPluginManager_onAfterLocalParticipantPropertyChanged(PRESLocalParticipantConfigListener *,
                                                              const MIGRtpsGuid *, const PRESParticipantProperty *,
                                                              REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalParticipantPropertyChanged reached";
}
void DISCPluginManager_onBeforeLocalParticipantDeleted(PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                       const PRESParticipantProperty *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onBeforeLocalParticipantDeleted reached";
}
void DISCPluginManager_onAfterLocalParticipantDeleted(PRESLocalParticipantConfigListener *, const MIGRtpsGuid *,
                                                      const PRESParticipantProperty *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalParticipantDeleted reached";
}
void DISCPluginManager_onBeforeRemoteParticipantRemoved(PRESLocalParticipantConfigListener *,
                                                        const MIGRtpsGuidPrefix *, const PRESMulticastLocatorQosPolicy *,
                                                        const PRESLocatorQosPolicy *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onBeforeRemoteParticipantRemoved reached";
}
void DISCPluginManager_onAfterLocalEndpointEnabled(PRESPsServiceLocalEndpointConfigListener *, const MIGRtpsGuid *,
                                                   const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalEndpointEnabled reached";
}
void DISCPluginManager_onAfterLocalEndpointPropertyChanged(PRESPsServiceLocalEndpointConfigListener *,
                                                           const MIGRtpsGuid *, const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalEndpointPropertyChanged reached";
}
void DISCPluginManager_onAfterLocalEndpointDeleted(PRESPsServiceLocalEndpointConfigListener *, const MIGRtpsGuid *,
                                                   int, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalEndpointDeleted reached";
}
void DISCPluginManager_onAfterLocalEndpointDestruction(PRESPsServiceLocalEndpointConfigListener *,
                                                       const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "DISCPluginManager_onAfterLocalEndpointDestruction reached";
}
