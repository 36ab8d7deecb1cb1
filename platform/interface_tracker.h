// The interface tracker: keeps a current list of the host's interfaces of one family, refreshes it
// when the system reports an interface change (an rtnetlink socket listening to link and address
// changes) or, where that is not available, by polling, works out which interfaces appeared,
// disappeared or changed, and tells one listener about each.
//
// The tracker owns one thread ("QEXOsapiInterfaceTracker_notification" or
// "QEXOsapiInterfaceTracker_pollinThread"), started with the tracker and joined when it is deleted.
// Readers borrow the current list with QEXOsapiInterfaceTracker_takeInterfaces and give it back with
// QEXOsapiInterfaceTracker_returnInterfaces; a loan blocks every refresh until it is returned.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/interfaces.h"
#include "platform/log.h"
#include "platform/semaphore.h"
#include "platform/thread.h"

struct QEXOsapiInterfaceTracker;

// Event kinds.
enum : int32_t {
  QEX_OSAPI_INTERFACE_TRACKER_EVENT_REMOVED = 0,
  QEX_OSAPI_INTERFACE_TRACKER_EVENT_ADDED = 1,
  QEX_OSAPI_INTERFACE_TRACKER_EVENT_CHANGED = 2,
};

// Tracking modes.
enum : int32_t {
  QEX_OSAPI_INTERFACE_TRACKER_MODE_DEFAULT = 0,       // notification where available, else polling
  QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING = 1,
  QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION = 2,  // notification only
};

struct QEXOsapiInterfaceTrackerEvent {
  int32_t kind;
  QEXOsapiSocket_InterfaceDescription *interfaceDescription;  // valid until the next change
};

// Called on the tracker's thread, without the tracker's lock (so it may take a loan); the result
// is not used.
typedef int (*QEXOsapiInterfaceTrackerOnInterfaceChange)(void *listenerData, QEXOsapiInterfaceTracker *tracker,
                                                         const QEXOsapiInterfaceTrackerEvent *event);

struct QEXOsapiInterfaceTrackerListener {
  void *listenerData;
  QEXOsapiInterfaceTrackerOnInterfaceChange onInterfaceChange;
};

struct QEXOsapiInterfaceTrackerProperty {
  int32_t family;          // 1 IPv4, 2 IPv6
  int32_t mode;            // QEX_OSAPI_INTERFACE_TRACKER_MODE_*
  uint32_t requiredFlags;  // flags an interface must have to be listed
  uint32_t pollingPeriod;  // milliseconds between polls
};
#define QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT {1, 0, 0, 1000}

// The change marks of one description of a tracked list.
struct QEXOsapiQueryInterfaceMetadata {
  int32_t removed;
  int32_t added;
  int32_t changed;
};

// A tracked list: a list of QEXOsapiInterfaces_getInterfaces and its change marks.
struct QEXOsapiInterfaceTrackerList {
  void *buffer;
  int bufferSize;
  QEXOsapiSocket_InterfaceDescription *interfaces;
  int count;
  int capacity;  // descriptions the array holds
  QEXOsapiQueryInterfaceMetadata *metadata;
  int metadataCapacity;
};

struct QEXOsapiInterfaceTracker {
  void *listenerData;
  QEXOsapiInterfaceTrackerOnInterfaceChange onInterfaceChange;
  QEXOsapiJoinableThread *notificationThread;
  std::atomic<int32_t> stopFlag;  // set to end the notification loop
  int notificationSocket;         // the rtnetlink socket, -1 when none
  int notificationWakeup;         // an eventfd that wakes the notification loop to stop, -1 when none
  int32_t family;
  uint32_t requiredFlags;
  int socket;                     // a datagram socket of the family, -1 when none
  QEXOsapiInterfaceTrackerList scratch;   // filled by each query
  QEXOsapiInterfaceTrackerList previous;  // current before the last change
  QEXOsapiInterfaceTrackerList current;   // lent to readers and reported to the listener
  QEXOsapiJoinableThread *pollingThread;
  QEXOsapiSemaphore *pollingSemaphore;  // given to end the polling loop
  uint32_t pollingPeriod;
  QEXOsapiSemaphore *interfaceDataLoanMutex;  // guards the three lists
  QEXOsapiSemaphore *notificationMutex;       // one refresh and its notification at a time
};

// Tracker messages (OS layer, socket group).
extern const QEXLogMessage QEXOsapiInterfaceTracker_LOG_EVENT_s;      // "%s\n"
extern const QEXLogMessage QEXOsapiInterfaceTracker_LOG_EVENT_sd;     // "%s: %d\n"

QEXOsapiInterfaceTracker *QEXOsapiInterfaceTracker_new(const QEXOsapiInterfaceTrackerListener *listener,
                                                       const QEXOsapiInterfaceTrackerProperty *property);
void QEXOsapiInterfaceTracker_delete(QEXOsapiInterfaceTracker *tracker);
int QEXOsapiInterfaceTracker_initialize(QEXOsapiInterfaceTracker *tracker,
                                        const QEXOsapiInterfaceTrackerListener *listener,
                                        const QEXOsapiInterfaceTrackerProperty *property);
void QEXOsapiInterfaceTracker_finalize(QEXOsapiInterfaceTracker *tracker);

// Lends the current list until QEXOsapiInterfaceTracker_returnInterfaces; 1, or 0.
int QEXOsapiInterfaceTracker_takeInterfaces(QEXOsapiInterfaceTracker *tracker,
                                            QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount);
int QEXOsapiInterfaceTracker_returnInterfaces(QEXOsapiInterfaceTracker *tracker);

// Refreshes the lists; 1 when something changed. The notifying form then tells the listener. A
// listener must not refresh the tracker itself, nor may a thread that holds a loan.
int QEXOsapiInterfaceTracker_updateInterfaces(QEXOsapiInterfaceTracker *tracker);
int QEXOsapiInterfaceTracker_updateInterfacesAndNofify(QEXOsapiInterfaceTracker *tracker);
// The refresh itself, with interfaceDataLoanMutex held.
int QEXOsapiInterfaceTracker_updateInterfacesUnsafe(QEXOsapiInterfaceTracker *tracker);

// 0 when the two socket addresses are the same address (ports ignored), else -1 or 1.
int QEXOsapiInterfaceTracker_sameInterfaces(const struct sockaddr *left, const struct sockaddr *right);

// The bodies of the tracker's threads.
void *QEXOsapiInterfaceTracker_pollingThread(void *tracker);
void *QEXOsapiInterfaceTracker_win32NotificationFnc(void *tracker);
// Logs one change message of the system; 1 when it concerns links or addresses.
int QEXOsapiInterfaceTracker_win32ProcessInterfaceEvent(QEXOsapiInterfaceTracker *tracker, const void *message,
                                                        int length);
