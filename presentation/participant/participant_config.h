// The participant's identity, its property as the function interface reads and changes it, its
// peer host epoch, its status listener and the configuration listeners through which discovery and
// the function interface learn of changes: the local participant's own, and each service's local
// and remote endpoint listeners.
#pragma once

#include <cstdint>

#include "presentation/participant/participant_types.h"
#include "rtps/guid.h"

struct PRESParticipant;
struct REDAWorker;

// The endpoint configuration listeners a service keeps: three required callbacks, then the
// listener's own data.
typedef void (*PRESEndpointConfigListener_Callback)(void *listener, const MIGRtpsGuid *endpointGuid,
                                                    const void *property, REDAWorker *worker);

struct PRESLocalEndpointConfigListener {
  PRESEndpointConfigListener_Callback onAfterLocalEndpointEnabled;
  PRESEndpointConfigListener_Callback onAfterLocalEndpointPropertyChanged;
  PRESEndpointConfigListener_Callback onAfterLocalEndpointDestruction;
  void *listenerData;
};

struct PRESRemoteEndpointConfigListener {
  PRESEndpointConfigListener_Callback onAfterRemoteEndpointCreation;
  PRESEndpointConfigListener_Callback onAfterRemoteEndpointPropertyChanged;
  PRESEndpointConfigListener_Callback onAfterRemoteEndpointDestruction;
  void *listenerData;
};

// Enters and leaves the participant's area, logging "!take semaphore" / "!give semaphore" under
// method on failure.
bool PRESParticipant_enterArea(PRESParticipant *me, REDAWorker *worker, const char *method);
bool PRESParticipant_leaveArea(PRESParticipant *me, REDAWorker *worker, const char *method);

// Identity: the GUID never changes after creation, so no lock. A null participant yields 0.
uint32_t PRESParticipant_getHostId(const PRESParticipant *me);
uint32_t PRESParticipant_getAppId(const PRESParticipant *me);
uint32_t PRESParticipant_getInstanceId(const PRESParticipant *me);
int PRESParticipant_getGuid(const PRESParticipant *me, MIGRtpsGuid *guid);

// The status listener. With mask bit 0 the listener must have onInconsistentTopic; on an enabled
// participant a listener for that status gets the pending inconsistent-topic changes delivered at
// once on the event thread.
const PRESParticipantListener *PRESParticipant_getListener(const PRESParticipant *me, REDAWorker *worker);
int PRESParticipant_setListener(PRESParticipant *me, const PRESParticipantListener *listener, PRESStatusKind mask,
                                REDAWorker *worker);

// The local participant configuration listener (null removes it); every slot but
// onBeforeRemoteParticipantRemoved is required.
PRESLocalParticipantConfigListener *PRESParticipant_getLocalParticipantConfigListener(const PRESParticipant *me,
                                                                                     REDAWorker *worker);
int PRESParticipant_setLocalParticipantConfigListener(PRESParticipant *me, PRESLocalParticipantConfigListener *listener,
                                                      REDAWorker *worker);

// The endpoint configuration listeners of the service with the given id.
void *PRESParticipant_getLocalEndpointConfigListener(PRESParticipant *me, int32_t serviceId, REDAWorker *worker);
int PRESParticipant_setLocalEndpointconfigListener(PRESParticipant *me, int32_t serviceId,
                                                   PRESLocalEndpointConfigListener *listener, REDAWorker *worker);
void *PRESParticipant_getRemoteEndpointConfigListener(PRESParticipant *me, int32_t serviceId, REDAWorker *worker);
int PRESParticipant_setRemoteEndpointconfigListener(PRESParticipant *me, int32_t serviceId,
                                                    PRESRemoteEndpointConfigListener *listener, REDAWorker *worker);

// Copies the stored property over property, keeping property's own user data, property list,
// names and transport information, into whose buffers (where given) the stored ones are copied.
int PRESParticipant_getProperty(PRESParticipant *me, PRESParticipantProperty *property, REDAWorker *worker);
// The checks of setProperty without its store, inside the participant's area (so an enable
// cannot change what they read): 1 when property would be accepted now; else 0 with failReason
// IMMUTABLE_POLICY (an immutable member differs) or ERROR (a new name for an enabled participant,
// or the area could not be entered).
int PRESParticipant_checkProperty(PRESParticipant *me, int *failReason, const PRESParticipantProperty *property,
                                  REDAWorker *worker);
// Refuses a change of an immutable member (IMMUTABLE_POLICY) or of an enabled participant's name
// (ERROR) before it stores anything, else stores the mutable members; on an enabled participant a change is reported to the configuration listener and the trusted state is
// updated.
int PRESParticipant_setProperty(PRESParticipant *me, int *failReason, const PRESParticipantProperty *property,
                                REDAWorker *worker);
// Adds one to the peer host epoch, reported like a property change.
int PRESParticipant_setPeerHostEpoch(PRESParticipant *me, int *failReason, REDAWorker *worker);
