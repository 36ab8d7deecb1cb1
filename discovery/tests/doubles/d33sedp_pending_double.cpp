// Simple endpoint discovery functions not built yet: each fails the test that reaches it.
#include <gtest/gtest.h>

#include "discovery/sedp_events.h"
#include "discovery/sedp_plugin.h"
#include "discovery/sedp_reception.h"

// Gives the linker a body for the endpoint discovery plug-in's lifecycle calls, its PDF listener
// callbacks and its reader listener callbacks, so that tests of the code around them can link.
// Each body records a GoogleTest failure carrying the function's own name and then returns, with
// nullptr or 0 where a value is due. The parameters are unnamed because none is read, so nothing
// passed in is changed and the calls share no state of their own. No call order is needed:
// whichever function is reached first, the outcome is the same.
DISCSimpleEndpointDiscoveryPlugin *DISCSimpleEndpointDiscoveryPlugin_new(PRESParticipant *, REDAExclusiveArea *,
                                                                         REDAExclusiveArea *,
                                                                         DISCSimpleEndpointDiscoveryPluginProperty *,
                                                                         DISCPluginManager *, REDAWorker *) {
  // ADD_FAILURE is non-fatal: it records the failure and carries on, so the return below still
  // runs. FAIL() could not take its place, because it expands to a return without a value and this
  // function has to give back a pointer.
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_new reached";
  // The test has already failed when the caller receives this null. A caller that dereferences it
  // unchecked would still crash the test process, and the tests after it would not run.
  return nullptr;
}
int DISCSimpleEndpointDiscoveryPlugin_enable(DISCSimpleEndpointDiscoveryPlugin *, REDAWorker *) {
  // GoogleTest reports the file and line of this macro, not those of the caller. The name in the
  // message tells which function was reached, so a body copied for another function needs its
  // string changed too.
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_enable reached";
  // The failure is on record before the 0 goes back, so the test fails whichever way the caller
  // reads that value.
  return 0;
}
// Stops nothing and never looks at the plug-in, so a null pointer gives the same result as a live
// one. A second call simply records a second failure.
int DISCSimpleEndpointDiscoveryPlugin_shutdown(DISCSimpleEndpointDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_shutdown reached";
  return 0;
}
// Frees nothing: the pointer is ignored, so whoever allocated the object still has to release it
// after this call.
void DISCSimpleEndpointDiscoveryPlugin_delete(DISCSimpleEndpointDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_delete reached";
}
// Returns null whatever plug-in is passed, as the subscription getter below does, so a test cannot
// tell the two detectors apart by their values.
PRESPsReader *DISCSimpleEndpointDiscoveryPlugin_getPublicationDetector(DISCSimpleEndpointDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_getPublicationDetector reached";
  return nullptr;
}
PRESPsReader *DISCSimpleEndpointDiscoveryPlugin_getSubscriptionDetector(DISCSimpleEndpointDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_getSubscriptionDetector reached";
  return nullptr;
}
void DISCSimpleEndpointDiscoveryPlugin_finalizeTypePlugins() {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_finalizeTypePlugins reached";
}
// Creates no reader, so a call here has no effect on what the two detector getters return: they
// give null before and after it.
int DISCSimpleEndpointDiscoveryPlugin_createDetectors(DISCSimpleEndpointDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_createDetectors reached";
  return 0;
}
int DISCSimpleEndpointDiscoveryPlugin_createAnnouncers(DISCSimpleEndpointDiscoveryPlugin *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_createAnnouncers reached";
  return 0;
}

// The uint32_t pointer is left unwritten, so the caller's variable keeps the value it had before
// the call. Like the other callbacks here, this one can be stored in a function pointer without
// failing a test; only a call records the failure.
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *, uint32_t *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *, const DISCBuiltinTopicParticipantData *,
    void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *, const MIGRtpsGuid *, void *,
    REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted reached";
}
// The one PDF listener callback in this group that returns a value. Its int has to stay, even
// though its neighbours are void, for the definition to agree with its declaration.
int DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *, const DISCBuiltinTopicParticipantData *,
    const DISCRemoteParticipantInfo *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled reached";
  return 0;
}
// Takes two ints before the discovered-by pointer, where the deleted callback below takes one. The
// lists look alike, but one cannot be pasted over the other.
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantUnregistered(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *, const MIGRtpsGuid *, int, int,
    const DISCDiscoveredBy *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantUnregistered reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *, DISCEndpointDiscoveryPlugin *, const MIGRtpsGuid *, int,
    const DISCDiscoveredBy *, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantDeleted reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterEnabled(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *,
                                                                            const DISCBuiltinTopicPublicationData *,
                                                                            int, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterEnabled reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterChanged(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *,
                                                                            const DISCBuiltinTopicPublicationData *,
                                                                            int, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterChanged reached";
}
// Identifies the writer by GUID alone, while the enabled and changed callbacks receive the full
// publication data.
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterDeleted(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *,
                                                                            const MIGRtpsGuid *, int, void *,
                                                                            REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterDeleted reached";
}
// Mirrors the writer callbacks with subscription data in place of publication data; the int, the
// void pointer and the worker keep their positions.
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderEnabled(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *,
                                                                            const DISCBuiltinTopicSubscriptionData *,
                                                                            int, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderEnabled reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderChanged(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *,
                                                                            const DISCBuiltinTopicSubscriptionData *,
                                                                            int, void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderChanged reached";
}
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderDeleted(DISCEndpointDiscoveryPluginPDFListener *,
                                                                            DISCEndpointDiscoveryPlugin *,
                                                                            const MIGRtpsGuid *, int, void *,
                                                                            REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderDeleted reached";
}
// Installs no callbacks: the listener passed in keeps whatever its fields held. A test that goes
// on to call through those fields depends on how it set them up itself, not on this call.
void DISCSimpleEndpointDiscoveryPluginPDFListener_fill(DISCEndpointDiscoveryPluginPDFListener *,
                                                       DISCSimpleEndpointDiscoveryPlugin *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPluginPDFListener_fill reached";
}
// The argument does not affect the result: 1 and 100 both give 0. A size computed from it is
// therefore 0 as well, in a test that has already failed.
int32_t DISCSimpleEndpointDiscoveryPlugin_samplesPerRemoteAnnouncer(int32_t) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_samplesPerRemoteAnnouncer reached";
  return 0;
}

// Takes no samples from the reader, so whatever was waiting there is still waiting when this
// returns.
void DISCSimpleEndpointDiscoveryPlugin_publicationReaderListenerOnDataAvailable(PRESPsReaderListener *,
                                                                                PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_publicationReaderListenerOnDataAvailable reached";
}
void DISCSimpleEndpointDiscoveryPlugin_subscriptionReaderListenerOnDataAvailable(PRESPsReaderListener *,
                                                                                 PRESPsReader *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_subscriptionReaderListenerOnDataAvailable reached";
}
// The untyped pointer is neither cast nor read, so a test may pass null for it here. The three
// callbacks below share this parameter list.
void DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost(PRESPsReaderListener *, PRESPsReader *, const void *,
                                                               REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleLost reached";
}
void DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleLost(PRESPsReaderListener *, PRESPsReader *, const void *,
                                                                REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleLost reached";
}
void DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleRejected(PRESPsReaderListener *, PRESPsReader *,
                                                                   const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_publicationOnSampleRejected reached";
}
void DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleRejected(PRESPsReaderListener *, PRESPsReader *,
                                                                    const void *, REDAWorker *) {
  ADD_FAILURE() << "DISCSimpleEndpointDiscoveryPlugin_subscriptionOnSampleRejected reached";
}
