// Failing stand-ins for the reception of participant announcements and the participant-discovery
// listener of the simple participant discovery plug-in until they are built.
#include <gtest/gtest.h>

#include "discovery/spdp_listener.h"
#include "discovery/spdp_reception.h"

// Gives the linker a body for the reader callbacks that receive participant announcements and for
// the participant discovery listener's callbacks. Each one records a non-fatal GoogleTest failure
// under its own name and returns without reading its arguments. Nothing passes from one to
// another, so they can be reached in any order. Storing their addresses in a listener is harmless
// to a test; only a call fails it.
void DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable(PRESPsReaderListener *, PRESPsReader *,
                                                                        REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable reached";
}

// Has the same parameter list as the callback above, so the compiler would accept either in the
// other's slot. The name in the failure message shows which of the two was really installed.
void DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable(PRESPsReaderListener *,
                                                                                        PRESPsReader *,
                                                                                        REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable reached";
}

// The one function in this group with a result. The 0 follows the recorded failure and does not
// depend on the GUID, which is not looked at.
int DISCSimpleParticipantDiscoveryPlugin_signalPAServerAccepted(DISCSimpleParticipantDiscoveryPlugin *,
                                                               const MIGRtpsGuid *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPlugin_signalPAServerAccepted reached";
  return 0;
}

// Leaves the uint32_t behind the pointer as it was, so bits the caller had already set there
// survive the call.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, uint32_t *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled reached";
}

void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const DISCBuiltinTopicParticipantData *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled reached";
}

// Returns void, while the endpoint listener's callback for the same event returns int, so the two
// definitions are not interchangeable.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *,
    const DISCBuiltinTopicParticipantData *, const DISCRemoteParticipantInfo *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled reached";
}

void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const DISCBuiltinTopicParticipantData *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantChanged reached";
}

// Takes two participant data pointers of the same type in a row. The compiler cannot catch them
// being swapped, and this body cannot show it either, as it reads neither.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *,
    const DISCBuiltinTopicParticipantData *, const DISCBuiltinTopicParticipantData *,
    const DISCDiscoveredBy *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantChanged reached";
}

void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantIgnored(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const MIGRtpsGuid *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantIgnored reached";
}

// Besides the GUID this receives the participant's multicast and unicast locator policies, which
// the ignored callback above does not get. None of them is kept after the return.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantRemoved(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const MIGRtpsGuid *,
    const PRESMulticastLocatorQosPolicy *, const PRESLocatorQosPolicy *, void *,
    REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantRemoved reached";
}

void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const MIGRtpsGuid *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted reached";
}

// Shares its parameter list with the before-deleted callback above. Neither records that it ran
// except through its failure message, so the order of the two shows only in the order of the
// reported failures.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener *, DISCParticipantDiscoveryPlugin *, const MIGRtpsGuid *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantDeleted reached";
}
