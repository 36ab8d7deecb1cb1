/*
 * Keeps a UDP transport's list of usable network interfaces, and the multicast sockets tied to it,
 * in step with the host. Setup opens the default unicast socket, queries and filters the
 * interfaces, then opens one multicast send socket for each that is up and multicast capable. A
 * tracker callback later rebuilds the list in a spare array, closes what belonged to lost
 * interfaces, moves surviving sockets to their new positions and opens sockets for new ones.
 * Socket arrays are indexed by interface position, with -1 for no socket. Changes run under the
 * transport mutex, then the interface write lock; address queries take that lock shared.
 */
#include <cstring>

#include "platform/interface_tracker.h"
#include "platform/socket.h"
#include "transports/socket_util.h"
#include "transports/transport_log.h"
#include "transports/udp.h"
#include "transports/udp_internal.h"

namespace {

// An interface must be both up and running to be listed. The tracker, the initial query and the
// update query share this mask, so they agree on what counts, and the simulated interface is given
// the same flags while it is on.
constexpr uint32_t REQUIRED_FLAGS = ZOVA_TRANSPORT_IP_FLAG_UP | ZOVA_TRANSPORT_IP_FLAG_RUNNING;

// Setup and update both pass this listener to the selection, so the same filter decides at start
// and after each change.
ZOVA_Transport_IP_InterfaceListener g_interfaceListener = {&ZOVA_Transport_UDPv4_onInterface};

void printInterface(const ZOVA_Transport_IP_Interface_t *interface, const char *name) {
  ZOVA_Transport_Address_print(&interface->address, name, 1);
}

bool isMulticastInterface(const ZOVA_Transport_IP_Interface_t &i) {
  return (i.flags & ZOVA_TRANSPORT_IP_FLAG_MULTICAST) != 0;
}

// Setup asks for both bits at once: comparing the masked value with the full mask rejects an
// interface that has just one of them. The update path uses the weaker test above.
bool isMulticastUpInterface(const ZOVA_Transport_IP_Interface_t &i) {
  return (i.flags & (ZOVA_TRANSPORT_IP_FLAG_MULTICAST | ZOVA_TRANSPORT_IP_FLAG_UP)) ==
         (ZOVA_TRANSPORT_IP_FLAG_MULTICAST | ZOVA_TRANSPORT_IP_FLAG_UP);
}

// Opens a multicast send socket on the interface and, when asked, gives it the priority.
int openMulticastSendSocket(ZOVA_Transport_UDP *me, const char *method, const ZOVA_Transport_IP_Interface_t *itf,
                            const char *printName) {
  // The null second argument means no port is handed back; the unicast socket in the setup code
  // passes a port pointer there. The result is -1 on failure, which is also the mark for an empty
  // slot, so callers can store it directly.
  int s = me->_socketFactory->create_send_socket(me->_socketFactory, nullptr, me, &itf->address, &itf->index);
  if (s == -1) {
    QEXLog_emit(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), QEXLog_LEVEL_ERROR, method,
                &QEX_LOG_CREATION_FAILURE_s, "multicast socket");
    if (QEXLog_gate(&ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), QEXLog_LEVEL_ERROR)) {
      printInterface(itf, printName);
    }
  }
  return s;
}

// The interface lock held exclusively for the time of one update.
struct ExclusiveInterfaces {
  // The lock is taken on construction and released on destruction, so an early return inside the
  // scope cannot leave it held. A thread already holding this lock must not create one, because
  // the write lock waits for readers and writers to leave.
  explicit ExclusiveInterfaces(ZOVA_Transport_UDP *me) : me_(me) { pthread_rwlock_wrlock(&me_->_interfaceLock); }
  ~ExclusiveInterfaces() { pthread_rwlock_unlock(&me_->_interfaceLock); }
  ZOVA_Transport_UDP *me_;
};

// Readers of the interface array share the lock with one another and wait only for an update. A
// function called while this is held should use the variants that take no lock: a second read lock
// on the same thread can deadlock once a writer is waiting.
struct SharedInterfaces {
  explicit SharedInterfaces(ZOVA_Transport_UDP *me) : me_(me) { pthread_rwlock_rdlock(&me_->_interfaceLock); }
  ~SharedInterfaces() { pthread_rwlock_unlock(&me_->_interfaceLock); }
  ZOVA_Transport_UDP *me_;
};

}  // namespace

// Returns 1 when the interface list is in place and, with multicast enabled, each up multicast
// interface has its send socket. Socket option failures and deprecated properties are logged as
// warnings and do not fail the setup. The unicast socket comes first because the multicast options
// and the default outgoing interface are set on it later.
int ZOVA_Transport_UDP_initialize_interfaces(ZOVA_Transport_UDP *me) {
  static const char *const METHOD = "ZOVA_Transport_UDP_initialize_interfaces";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  ZOVA_Transport_UDP_Property &p = me->_property;
  me->_unicastSocket = me->_socketFactory->create_send_socket(me->_socketFactory, &me->_unicastPort, me, nullptr,
                                                              nullptr);
  if (me->_unicastSocket == -1) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                "default unicast socket");
    return 0;
  }
  if (p.multicast_enabled) {
    // Port 0 lets the system choose a free port, and the result of the bind replaces the stored
    // unicast port.
    if (me->_family == 2) {
      me->_unicastPort = ZOVA_Transport_UDPv6_Socket_bind(me->_unicastSocket, 0);
    }
    // Whatever this socket sends to a group stays on this host.
    int ttl = 0, loop = 1;
    if (QEXOsapiSocket46_setOption(me->_unicastSocket, QEX_OSAPI_SOCKET_OPTION_MULTICAST_TTL, &ttl, sizeof ttl,
                                   me->_family) != 0) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD,
                  &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX, "MULTICAST_TTL", QEXOsapiSocket_getLastError());
    }
    // With a TTL of 0 the datagram does not leave the host, so loopback has to be on for local
    // group members to receive it.
    if (QEXOsapiSocket46_setOption(me->_unicastSocket, QEX_OSAPI_SOCKET_OPTION_MULTICAST_LOOPBACK, &loop, sizeof loop,
                                   me->_family) != 0) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD,
                  &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX, "MULTICAST_LOOPBACK on", QEXOsapiSocket_getLastError());
    }
  }
  // This property and the next lead to a warning and nothing else here: the queries and the
  // tracker use REQUIRED_FLAGS whatever the two values are.
  if (p.ignore_nonup_interfaces != 1) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &ZOVA_TransportLog_PROPERTY_DEPRECATED_s,
                "ignore_nonup_interfaces");
  }
  if (p.ignore_nonrunning_interfaces != 0) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &ZOVA_TransportLog_PROPERTY_DEPRECATED_s,
                "ignore_nonrunning_interfaces");
  }
  if (p.disable_interface_tracking) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD, &ZOVA_TransportLog_NO_INTERFACE_TRACKING);
  } else {
    QEXOsapiInterfaceTrackerListener listener = {me, &ZOVA_Transport_UDP_OnInterfaceChangeCallback};
    QEXOsapiInterfaceTrackerProperty tp = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
    tp.family = me->_family;
    tp.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_DEFAULT;
    tp.requiredFlags = REQUIRED_FLAGS;
    tp.pollingPeriod = static_cast<uint32_t>(p.interface_poll_period);
    // The tracker may call back at once: the callback takes the mutex, which this creation holds
    // until the interfaces are in place.
    if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) return 0;
    me->_interfaceTracker = QEXOsapiInterfaceTracker_new(&listener, &tp);
    if (me->_interfaceTracker == nullptr) {
      ZOVA_Transport_UDP_giveMutex(me, METHOD);
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                  "interface tracker");
      return 0;
    }
  }
  // The mutex is taken only on the tracking path, and getting past that path means the tracker
  // exists, so the pointer doubles as the record that the mutex must be given back. With tracking
  // disabled the field therefore has to be null on entry.
  bool locked = me->_interfaceTracker != nullptr;
  int ok = 0;
  int count = 0;
  if (!ZOVA_Transport_IP_query_interfaces(&me->parent, me->_interfaceTracker, &me->_interfaceArray, &count,
                                          &me->_interfaceArrayCapacity, REQUIRED_FLAGS, 1)) {
    ZOVA_TransportLog_failure(sub, METHOD, "query interfaces failed");
  } else if (!ZOVA_Transport_IP_selectValidInterfaces(&me->parent, me->_interfaceArray, &me->_loopbackInterface, &count,
                                                      me->_ignoreLoopbackInterface, &g_interfaceListener)) {
    ZOVA_TransportLog_failure(sub, METHOD, "select interfaces failed");
  } else {
    // The count is stored only after the selection has succeeded, since the selection receives it
    // by pointer and may change what the query reported.
    me->_interfaceCount = count;
    ok = 1;
    if (p.multicast_enabled && count > 0) {
      if (!ZOVA_Transport_UDP_allocateIntArray(me, &me->_multisocket, count, &me->_multisocketCapacity)) {
        ZOVA_TransportLog_failure(sub, METHOD, "allocateIntArray failed");
        ok = 0;
      } else {
        // The allocated capacity can be larger than the count, so the whole capacity is marked
        // empty. Later code tests slots against -1 before closing or filling them, and 0 would
        // look like a real descriptor.
        for (int i = 0; i < me->_multisocketCapacity; ++i) me->_multisocket[i] = -1;
        bool first = true;
        for (int i = 0; i < count && ok; ++i) {
          const ZOVA_Transport_IP_Interface_t &itf = me->_interfaceArray[i];
          // The slot keeps its -1, so socket positions still match interface positions. With three
          // interfaces of which the second lacks multicast, slots 0 and 2 get sockets and slot 1
          // stays at -1.
          if (!isMulticastUpInterface(itf)) continue;
          me->_multisocket[i] = openMulticastSendSocket(me, METHOD, &itf, "interface");
          // One failed socket fails the whole setup, unlike an update, which leaves -1 in the slot
          // and carries on.
          if (me->_multisocket[i] == -1) {
            ok = 0;
            break;
          }
          // The first interface that qualifies becomes the outgoing multicast interface of the
          // unicast socket; later ones do not change it.
          if (first) {
            first = false;
            int r;
            if (me->_family == 1) {
              uint32_t a;
              // Addresses are kept in 16 bytes, with an IPv4 address in network order in bytes 12
              // to 15. IPv4 names the multicast interface by that address, IPv6 by its index.
              std::memcpy(&a, itf.address.network_ordered_value + 12, 4);
              r = QEXOsapiSocket46_setOption(me->_unicastSocket, QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, &a, sizeof a, 1);
            } else {
              int index = itf.index;
              r = QEXOsapiSocket46_setOption(me->_unicastSocket, QEX_OSAPI_SOCKET_OPTION_MULTICAST_IF, &index,
                                             sizeof index, 2);
            }
            if (r != 0) {
              QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING, METHOD,
                          &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX, "MULTICAST_IF", QEXOsapiSocket_getLastError());
            }
          }
        }
      }
    }
  }
  if (locked) ZOVA_Transport_UDP_giveMutex(me, METHOD);
  return ok;
}

int ZOVA_Transport_UDPv4_onInterface(ZOVA_Transport_IP_InterfaceListener *, ZOVA_Transport_Plugin *plugin,
                                     ZOVA_Transport_IP_Interface_t *interface, int *multicast_out) {
  // The plugin pointer is the address of the transport's parent member, so this cast holds only
  // while parent is the first member of the structure.
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(plugin);
  if (me == nullptr || me->_interfaceFilter == nullptr || me->_interfaceFilter->isAllowed == nullptr) return 0;
  return me->_interfaceFilter->isAllowed(me->_interfaceFilter, plugin, multicast_out, interface, interface->name);
}

// Runs when the tracker reports a change. The event describes what to tell the listener, but the
// list itself is rebuilt from a fresh query, so the event kind is used for the log text alone.
// Returns 0 on missing arguments or when the mutex cannot be taken, and 1 otherwise, even if the
// rebuild failed.
int ZOVA_Transport_UDP_OnInterfaceChangeCallback(void *listener_data, QEXOsapiInterfaceTracker *,
                                                 const QEXOsapiInterfaceTrackerEvent *event) {
  static const char *const METHOD = "ZOVA_Transport_UDP_OnInterfaceChangeCallback";
  auto *me = static_cast<ZOVA_Transport_UDP *>(listener_data);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4, METHOD,
                      me == nullptr || me->_mutex == nullptr || event == nullptr ||
                          event->interfaceDescription == nullptr,
                      return 0);
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  const QEXOsapiSocket_InterfaceDescription *d = event->interfaceDescription;
  ZOVA_Transport_IP_Interface_t change{};
  change.transport_classid = me->_property.parent.classid;
  // An address of the other family, or none, leaves the record's address all zero from the
  // initialisation above.
  if (d->address != nullptr && d->address->sa_family == (me->_family == 1 ? AF_INET : AF_INET6)) {
    ZOVA_Transport_SocketUtil_Address_to_transportAddress(d->address, &change.address, me->_family);
  }
  change.index = d->index;
  if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL)) {
    char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE];
    ZOVA_Transport_Address_to_string_with_protocol_family_format(&change.address, text, sizeof text, me->_family);
    const char *kind = event->kind == 0 ? "DELETED" : event->kind == 1 ? "NEW" : event->kind == 2 ? "CHANGED"
                                                                                                  : "<UNKNOWN>";
    if (d->name != nullptr) {
      QEXLog_printFunctionMessage(METHOD, &ZOVA_TransportLog_INTERFACE_EVENT_sss, text, d->name, kind);
    } else {
      QEXLog_printFunctionMessage(METHOD, &ZOVA_TransportLog_INTERFACE_EVENT_ss, text, kind);
    }
  }
  // During setup this waits until the creating thread has stored the interfaces, because that
  // thread holds the mutex from before the tracker exists.
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) return 0;
  if (!ZOVA_Transport_UDP_updateInterfaces(me)) {
    ZOVA_TransportLog_failure(sub, METHOD, "interface update failed");
  }
  ZOVA_Transport_Listener listener = me->_listener;
  // Status is 1 if the interface is in the list as it stands after the update and 0 if it is not.
  // An event of kind NEW for an interface that the filter rejects is thus reported with status 0.
  // After a failed update the comparison runs against the list that was kept.
  change.status = 0;
  for (int i = 0; i < me->_interfaceCount; ++i) {
    if (ZOVA_Transport_IP_interfacesAreEqual(&change, &me->_interfaceArray[i], me->_family)) {
      change.status = 1;
      break;
    }
  }
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  // The listener was copied under the mutex and is called after its release, so it can call back
  // into functions that take the mutex or the interface lock without blocking on its own thread.
  if (listener.on_network_interface_changed != nullptr) {
    ZOVA_Transport_Interface record{change.transport_classid, change.address, change.status};
    listener.on_network_interface_changed(listener.listener_data, &me->parent, &record);
  }
  return 1;
}

// The caller must hold the transport mutex, which keeps two updates from using the spare array at
// once. The order matters: build the new list, match old to new, close lost sockets by old
// position, remap the socket arrays, open new sockets by new position, then switch the lists.
int ZOVA_Transport_UDP_updateInterfaces(ZOVA_Transport_UDP *me) {
  static const char *const METHOD = "ZOVA_Transport_UDP_updateInterfaces";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  int newCount = 0;
  ZOVA_Transport_IP_Interface_t *newLoopback = nullptr;
  // The query fills the spare array, so readers can go on using the current one without waiting. A
  // failure here or in the selection returns with the current list and its sockets unchanged.
  if (!ZOVA_Transport_IP_query_interfaces(&me->parent, me->_interfaceTracker, &me->_spareInterfaceArray, &newCount,
                                          &me->_spareInterfaceArrayCapacity, REQUIRED_FLAGS, 0)) {
    ZOVA_TransportLog_failure(sub, METHOD, "query interfaces failed");
    return 0;
  }
  if (!ZOVA_Transport_IP_selectValidInterfaces(&me->parent, me->_spareInterfaceArray, &newLoopback, &newCount,
                                               me->_ignoreLoopbackInterface, &g_interfaceListener)) {
    ZOVA_TransportLog_failure(sub, METHOD, "select interfaces failed");
    return 0;
  }
  int oldCount = me->_interfaceCount;
  ZOVA_Transport_IP_Interface_t *oldArray = me->_interfaceArray;
  ZOVA_Transport_IP_Interface_t *newArray = me->_spareInterfaceArray;
  int *map = nullptr;
  int mapCapacity = 0;
  // With no old interfaces the map stays null, which the remapping accepts as long as the old
  // count is 0.
  if (oldCount > 0) {
    if (!ZOVA_Transport_UDP_allocateIntArray(me, &map, oldCount, &mapCapacity)) {
      ZOVA_TransportLog_failure(sub, METHOD, "allocateIntArray failed");
      return 0;
    }
    for (int i = 0; i < mapCapacity; ++i) map[i] = -1;
  }
  // Sends stay out while sockets close and arrays are replaced.
  ExclusiveInterfaces exclusive(me);
  // The map gives the new position of each old interface, or -1 if it is gone. For old A, B, C and
  // new C, A, D it becomes 1, -1, 0: B is closed here, and D, at new position 2, is opened further
  // down because nothing maps to it.
  for (int i = 0; i < oldCount; ++i) {
    for (int j = 0; j < newCount; ++j) {
      if (ZOVA_Transport_IP_interfacesAreEqual(&oldArray[i], &newArray[j], me->_family) &&
          oldArray[i].flags == newArray[j].flags) {
        map[i] = j;
        break;
      }
    }
    // Closing has to happen before the remap, while the socket arrays are still in old order and i
    // selects the right slot. The remap drops slots mapped to -1 without closing them, so a socket
    // left open here would be lost.
    if (map[i] == -1 && isMulticastInterface(oldArray[i])) {
      ZOVA_Transport_UDP_updateMulticastSendSockets(me, &oldArray[i], i, 0);
      ZOVA_Transport_UDP_updateMulticastReceiveSockets(me, &oldArray[i], 0);
      if (me->_multisocket != nullptr && i < me->_multisocketCapacity && me->_multisocket[i] != -1) {
        me->_socketFactory->destroy_socket(me->_socketFactory, me->_multisocket[i]);
        me->_multisocket[i] = -1;
      }
    }
  }
  int result = 1;
  // From here on the send resources, and then the shared multicast array, are in new order, and j
  // is the index to use.
  if (!ZOVA_Transport_UDP_reMapMulticastSendResources(me, map, oldCount, newCount)) {
    ZOVA_TransportLog_failure(sub, METHOD, "interface mapping failed for send resources ");
    result = 0;
  } else if (me->_multisocket != nullptr &&
             !ZOVA_Transport_UDP_remapMultisocketArray(me, &me->_multisocket, map, oldCount, me->_multisocketCapacity,
                                                       newCount, &me->_multisocketCapacity)) {
    ZOVA_TransportLog_failure(sub, METHOD, "interface mapping failed for me->_multisocket");
    result = 0;
  }
  // The array is null if no interface was present at setup, or if an earlier update went down to
  // zero interfaces. It is created now so that the loop below has slots to fill.
  if (result && me->_multisocket == nullptr && me->_property.multicast_enabled && newCount > 0) {
    if (!ZOVA_Transport_UDP_allocateIntArray(me, &me->_multisocket, newCount, &me->_multisocketCapacity)) {
      ZOVA_TransportLog_failure(sub, METHOD, "allocateIntArray failed");
      result = 0;
    } else {
      for (int i = 0; i < me->_multisocketCapacity; ++i) me->_multisocket[i] = -1;
    }
  }
  if (result) {
    for (int j = 0; j < newCount; ++j) {
      // New is every interface that no old one maps to, including an old one whose flags changed:
      // its sockets were closed and its groups left above.
      bool mapped = false;
      for (int i = 0; i < oldCount && !mapped; ++i) mapped = map[i] == j;
      if (mapped || !isMulticastInterface(newArray[j])) continue;
      // Kind 2 opens a socket only in resources that have a priority. It does not close what the
      // slot holds, which is fine because an unmapped new position is still -1 after the remap.
      ZOVA_Transport_UDP_updateMulticastSendSockets(me, &newArray[j], j, 2);
      ZOVA_Transport_UDP_updateMulticastReceiveSockets(me, &newArray[j], 1);
      if (me->_multisocket != nullptr && j < me->_multisocketCapacity && me->_multisocket[j] == -1) {
        // A failure is logged and leaves -1 in the slot; the update still counts as successful and
        // the remaining interfaces are handled.
        me->_multisocket[j] = openMulticastSendSocket(me, METHOD, &newArray[j], "interface");
      }
    }
    // The two arrays trade places, so the old one is reused as the buffer for the next update.
    // Array, capacity, count and loopback pointer change together under the write lock, so a
    // reader cannot combine the count of one list with the entries of the other.
    me->_interfaceArray = newArray;
    me->_spareInterfaceArray = oldArray;
    std::swap(me->_interfaceArrayCapacity, me->_spareInterfaceArrayCapacity);
    me->_interfaceCount = newCount;
    me->_loopbackInterface = newLoopback;
  }
  // Failures after the map was allocated only set the result instead of returning, so they all
  // pass here and the map is released.
  ZOVA_Transport_UDP_freeIntArray(me, map, mapCapacity);
  return result;
}

// Changes the group membership of all multicast receive sockets on one interface: kind 0 leaves
// the group, 1 joins it, and 2 leaves and then joins. Failures are logged and the loop goes on, so
// one bad socket does not keep the others from being updated.
void ZOVA_Transport_UDP_updateMulticastReceiveSockets(ZOVA_Transport_UDP *me,
                                                      const ZOVA_Transport_IP_Interface_t *interface, int kind) {
  static const char *const METHOD = "ZOVA_Transport_UDP_updateMulticastReceiveSockets";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_multicastRecvResources); n != nullptr; n = n->next) {
    // The cast from list node to resource needs the node at the very start of the resource
    // structure. The send resources below depend on the same layout.
    auto *r = reinterpret_cast<ZOVA_Transport_UDP_RecvResource_t *>(n);
    if (kind == 0 || kind == 2) {
      if (!ZOVA_Transport_UDP_setOption(me, r->_socket, QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP, interface, &r->_group)) {
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                    &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX, "DROP_MEMBERSHIP", QEXOsapiSocket_getLastError());
      }
    }
    // A receive blocked in the socket gets the datagrams of the group joined again without being
    // woken: nothing is sent to the resource (a datagram to its group or port would reach every
    // socket on them).
    if ((kind == 1 || kind == 2) &&
        !ZOVA_Transport_UDP_setOption(me, r->_socket, QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP, interface, &r->_group)) {
      if (int error = QEXOsapiSocket_getLastError(); ZOVA_Transport_UDP_isAlreadyAdded(error)) {
        // The socket is in the group on this interface already: nothing is missing.
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                    &ZOVA_TransportLog_MULTICAST_ALREADY_ADDED);
      } else {
        QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD,
                    &ZOVA_TransportLog_SETSOCKOPT_FAILURE_sX, "ADD_MEMBERSHIP", error);
      }
    }
  }
}

// Updates one position in the socket array of each send resource. Kind 0 closes the socket, kind 1
// closes it and opens another, and kind 2 opens one only where the resource has a priority. The
// position must be in the order the arrays have at that moment: old before the remap, new after
// it.
void ZOVA_Transport_UDP_updateMulticastSendSockets(ZOVA_Transport_UDP *me,
                                                   const ZOVA_Transport_IP_Interface_t *interface, int position,
                                                   int kind) {
  static const char *const METHOD = "ZOVA_Transport_UDP_updateMulticastSendSockets";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_multicastSendResources); n != nullptr; n = n->next) {
    auto *r = reinterpret_cast<ZOVA_Transport_UDP_SendResource_t *>(n);
    // Resources without an array of their own, or with one too short for this position, are
    // skipped.
    if (r->_socketArray == nullptr || position < 0 || position >= r->_socketArrayCapacity) continue;
    if ((kind == 0 || kind == 1) && r->_socketArray[position] != -1) {
      me->_socketFactory->destroy_socket(me->_socketFactory, r->_socketArray[position]);
      r->_socketArray[position] = -1;
    }
    // Both the resource's priority and the transport's mask must be non-zero. A resource with
    // priority 5 and a mask of 0 counts as having none, and kind 2 opens nothing for it.
    bool prioritised = r->_priority != 0 && me->_property.transport_priority_mask != 0;
    if (kind == 1 || (kind == 2 && prioritised)) {
      if (interface == nullptr) {
        ZOVA_TransportLog_failure(sub, METHOD, "interface is null");
        continue;
      }
      int s = openMulticastSendSocket(me, METHOD, interface, "interface address");
      r->_socketArray[position] = s;
      // The helper returns a socket with no priority set, so it is applied here. If that fails,
      // the socket is kept and used at its default priority.
      if (s != -1 && prioritised &&
          !ZOVA_Transport_UDP_setTransportPriority(
              me, s, ZOVA_Transport_UDP_map_transport_priority(&me->_property, r->_priority))) {
        ZOVA_TransportLog_text(sub, QEXLog_LEVEL_WARNING, METHOD, "set priority failed");
      }
    }
  }
}

// Replaces a socket array by one in new interface order. Sockets move with their interface and are
// neither opened nor closed. With old sockets 7, -1, 9, map 1, -1, 0 and two new interfaces, the
// result is 9, 7. On failure it returns before touching the array, so the caller keeps the old one
// and its capacity.
int ZOVA_Transport_UDP_remapMultisocketArray(ZOVA_Transport_UDP *me, int **array_inout, const int *map,
                                             int old_count, int old_capacity, int new_count, int *new_capacity_out) {
  static const char *const METHOD = "ZOVA_Transport_UDP_remapMultisocketArray";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  if (map == nullptr && old_count > 0) {
    ZOVA_TransportLog_failure(sub, METHOD, "mapTable");
    return 0;
  }
  int *fresh = nullptr;
  int capacity = 0;
  // With no interfaces left nothing is allocated, and the caller ends up with a null array of
  // capacity 0.
  if (new_count > 0) {
    if (!ZOVA_Transport_UDP_allocateIntArray(me, &fresh, new_count, &capacity)) {
      ZOVA_TransportLog_failure(sub, METHOD, "allocateIntArray failed");
      return 0;
    }
    for (int j = 0; j < capacity; ++j) fresh[j] = -1;
  }
  int *old = *array_inout;
  for (int i = 0; i < old_count && i < old_capacity; ++i) {
    if (map[i] == -1 || old == nullptr) continue;
    // An index past the new count would write outside the range in use, so the entry is logged and
    // skipped, and the rest are still moved.
    if (map[i] >= new_count) {
      ZOVA_TransportLog_failure(sub, METHOD, "incorrect interface mapping");
      continue;
    }
    fresh[map[i]] = old[i];
  }
  // The old array is released with the capacity it was allocated with, before the caller's pointer
  // and capacity are overwritten.
  ZOVA_Transport_UDP_freeIntArray(me, old, old_capacity);
  *array_inout = fresh;
  *new_capacity_out = capacity;
  return 1;
}

int ZOVA_Transport_UDP_reMapMulticastSendResources(ZOVA_Transport_UDP *me, const int *map, int old_count,
                                                   int new_count) {
  static const char *const METHOD = "ZOVA_Transport_UDP_reMapMulticastSendResources";
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->_multicastSendResources); n != nullptr; n = n->next) {
    auto *r = reinterpret_cast<ZOVA_Transport_UDP_SendResource_t *>(n);
    if (r->_socketArray == nullptr) continue;
    // The capacity field is passed twice: its present value describes the old array, and the
    // pointer receives the size of the new one.
    if (!ZOVA_Transport_UDP_remapMultisocketArray(me, &r->_socketArray, map, old_count, r->_socketArrayCapacity,
                                                  new_count, &r->_socketArrayCapacity)) {
      ZOVA_TransportLog_failure(ZOVA_Transport_UDP_submodule(me), METHOD, "remapMultisocketArray failed");
      return 0;
    }
  }
  return 1;
}

// Fills the caller's array with the addresses on which this transport can be reached. A configured
// public address replaces the real interfaces and is reported alone; otherwise the listed
// interfaces come first and the simulated one last.
int ZOVA_Transport_UDP_get_receive_interfaces_cEA(ZOVA_Transport_Plugin *self, int *found_more_than_provided_for_out,
                                                  int *interface_reported_count_out,
                                                  ZOVA_Transport_Interface interface_array_inout[],
                                                  int interface_array_size_in) {
  static const char *const METHOD = "ZOVA_Transport_UDP_get_receive_interfaces_cEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), METHOD,
                      me == nullptr || found_more_than_provided_for_out == nullptr ||
                          interface_reported_count_out == nullptr ||
                          (interface_array_inout == nullptr && interface_array_size_in > 0),
                      return 0);
  static const ZOVA_Transport_Address zero{};
  if (std::memcmp(&me->_publicAddress, &zero, sizeof zero) != 0) {
    int n = 0;
    if (interface_array_size_in >= 1) {
      interface_array_inout[0].transport_classid = me->_property.parent.classid;
      interface_array_inout[0].address = me->_publicAddress;
      n = 1;
    }
    *found_more_than_provided_for_out = 0;
    *interface_reported_count_out = n;
    return 1;
  }
  // Held until return, because the loop reads the interface array that an update replaces.
  SharedInterfaces shared(me);
  int n = me->_interfaceCount;
  *found_more_than_provided_for_out = 0;
  if (n >= interface_array_size_in) {
    *found_more_than_provided_for_out = 1;
    n = interface_array_size_in;
  }
  for (int i = 0; i < n; ++i) {
    interface_array_inout[i].transport_classid = me->_interfaceArray[i].transport_classid;
    interface_array_inout[i].address = me->_interfaceArray[i].address;
  }
  // The simulated interface is added only if a slot is left. With two real interfaces and room for
  // four, it goes to index 2 and the reported count is 3.
  if (me->_simulatedInterfacePresent && n < interface_array_size_in) {
    interface_array_inout[n].transport_classid = me->_simulatedInterface.transport_classid;
    interface_array_inout[n].address = me->_simulatedInterface.address;
    ++n;
  }
  *interface_reported_count_out = n;
  return 1;
}

// Takes no lock, so the caller must hold the interface lock while the array is walked. An address
// is local if it is a loopback address, the configured public address or the address of a listed
// interface. The simulated interface is not considered.
int ZOVA_Transport_UDP_isLocalAddressEA(const ZOVA_Transport_UDP *me, const ZOVA_Transport_Address *address) {
  static const ZOVA_Transport_Address zero{};
  bool publicSet = std::memcmp(&me->_publicAddress, &zero, sizeof zero) != 0;
  if (me->_family == 1) {
    // The whole 127 block counts as loopback, so the first address byte decides. IPv6 has a single
    // loopback address, which is compared in full below.
    if (address->network_ordered_value[12] == 127) return 1;
    if (publicSet && std::memcmp(me->_publicAddress.network_ordered_value + 12, address->network_ordered_value + 12, 4) == 0) {
      return 1;
    }
    for (int i = 0; i < me->_interfaceCount; ++i) {
      if (std::memcmp(me->_interfaceArray[i].address.network_ordered_value + 12, address->network_ordered_value + 12,
                      4) == 0) {
        return 1;
      }
    }
    return 0;
  }
  static const uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (std::memcmp(address->network_ordered_value, loopback, 16) == 0) return 1;
  if (publicSet && std::memcmp(&me->_publicAddress, address, 16) == 0) return 1;
  for (int i = 0; i < me->_interfaceCount; ++i) {
    if (std::memcmp(&me->_interfaceArray[i].address, address, 16) == 0) return 1;
  }
  return 0;
}

int ZOVA_Transport_UDP_is_local_address(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  if (me == nullptr || address == nullptr) return 0;
  SharedInterfaces shared(me);
  return ZOVA_Transport_UDP_isLocalAddressEA(me, address);
}

// Checks only that the address is not all zero, in the last four bytes for IPv4 and in all sixteen
// for IPv6. Whether it can be reached is not tested. No lock is needed because the interface list
// is not read.
int ZOVA_Transport_UDP_is_valid_address(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  if (me == nullptr || address == nullptr) return 0;
  static const uint8_t zero[16] = {};
  if (me->_family == 1) return std::memcmp(address->network_ordered_value + 12, zero, 4) != 0;
  if (me->_family == 2) return std::memcmp(address->network_ordered_value, zero, 16) != 0;
  QEXLog_emit(ZOVA_TransportLog_g_module, ZOVA_TransportLog_SUBMODULE_UDPV4, QEXLog_LEVEL_ERROR,
              "ZOVA_Transport_UDP_is_valid_address", &ZOVA_TransportLog_FAMILY_NOT_SUPPORTED);
  return 0;
}

// Writes the destination into the socket address, turning a local address into the loopback
// address so that the datagram stays inside the host. Other addresses are copied as they are.
// Family and port are not set here, and the caller must hold the interface lock, as for the local
// address test.
int ZOVA_Transport_UDP_mapDestinationAddressEA(ZOVA_Transport_UDP *me, struct sockaddr_storage *out,
                                               const ZOVA_Transport_Address *address) {
  static const ZOVA_Transport_Address zero{};
  const uint8_t *target = address->network_ordered_value;
  ZOVA_Transport_Address loopback{};
  if (ZOVA_Transport_UDP_isLocalAddressEA(me, address)) {
    // With loopback ignored, a local destination has nowhere to go and 0 is returned. For IPv4 the
    // output address is also cleared, while for IPv6 it is left as it was.
    if (me->_ignoreLoopbackInterface) {
      if (me->_family == 1) reinterpret_cast<sockaddr_in *>(out)->sin_addr.s_addr = 0;
      return 0;
    }
    if (me->_loopbackInterface != nullptr && std::memcmp(&me->_loopbackInterface->address, &zero, sizeof zero) != 0) {
      loopback = me->_loopbackInterface->address;
    } else if (me->_family == 1) {
      ZOVA_Transport_Address_setIpv4(&loopback, 0x7F000001u);
    } else {
      loopback.network_ordered_value[15] = 1;
    }
    target = loopback.network_ordered_value;
  }
  if (me->_family == 1) {
    std::memcpy(&reinterpret_cast<sockaddr_in *>(out)->sin_addr.s_addr, target + 12, 4);
  } else {
    std::memcpy(reinterpret_cast<sockaddr_in6 *>(out)->sin6_addr.s6_addr, target, 16);
  }
  return 1;
}

int ZOVA_Transport_UDP_mapDestinationAddress(ZOVA_Transport_UDP *me, struct sockaddr_storage *out,
                                             const ZOVA_Transport_Address *address) {
  if (me == nullptr || out == nullptr || address == nullptr) return 0;
  // Taken once for the whole mapping, since both the local address test and the loopback pointer
  // depend on the current list.
  SharedInterfaces shared(me);
  return ZOVA_Transport_UDP_mapDestinationAddressEA(me, out, address);
}

// Joins or leaves a multicast group on one interface; other options are refused. Returns 1 on
// success and 0 on failure, with the cause left in errno if the system call itself failed.
int ZOVA_Transport_UDP_setOption(ZOVA_Transport_UDP *me, int socket, int option,
                                 const ZOVA_Transport_IP_Interface_t *interface, const ZOVA_Transport_Address *group) {
  static const char *const METHOD = "ZOVA_Transport_UDP_setOption";
  uint32_t sub = ZOVA_Transport_UDP_submodule(me);
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      option != QEX_OSAPI_SOCKET_OPTION_ADD_MEMBERSHIP &&
                          option != QEX_OSAPI_SOCKET_OPTION_DROP_MEMBERSHIP,
                      return 0);
  if (interface == nullptr || group == nullptr) return 0;
  int r;
  // An IPv4 membership names the interface by address, an IPv6 one by index, so the interface
  // entry must have the field for its family filled in.
  if (me->_family == 1) {
    QEXOsapiSocketMembershipRequest request;
    std::memcpy(&request.group, group->network_ordered_value + 12, 4);
    std::memcpy(&request.interfaceAddress, interface->address.network_ordered_value + 12, 4);
    r = QEXOsapiSocket46_setOption(socket, option, &request, sizeof request, 1);
  } else if (me->_family == 2) {
    QEXOsapiSocket6MembershipRequest request;
    std::memcpy(request.group, group->network_ordered_value, 16);
    request.interfaceIndex = static_cast<uint32_t>(interface->index);
    r = QEXOsapiSocket46_setOption(socket, option, &request, sizeof request, 2);
  } else {
    ZOVA_TransportLog_text(sub, QEXLog_LEVEL_ERROR, METHOD, "family not supported or not enabled");
    return 0;
  }
  if (r != 0) {
    int error = QEXOsapiSocket_getLastError();
    if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING)) {
      QEXLog_printf(ZOVA_TransportLog_MULTICAST_SET_OPTION_FAILED_sxx.format, METHOD, option, error);
    }
    // Logging can overwrite errno, so the error is put back. The receive socket update asks for
    // the last error after a failure, to tell an existing membership from a real problem.
    errno = error;
    return 0;
  }
  return 1;
}

namespace {

// Switches the simulated interface on (with the address) or off (null), then tells the listener.
void setSimulatedInterface(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address, const char *method) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  // The mutex comes before the interface lock, the same order as in the tracker callback; taking
  // them the other way round could deadlock with it.
  if (me == nullptr || !ZOVA_Transport_UDP_takeMutex(me, method)) return;
  {
    ExclusiveInterfaces exclusive(me);
    // Switching off keeps the stored address, so the record sent to the listener still says which
    // interface went away, now with status 0.
    if (address != nullptr) me->_simulatedInterface.address = *address;
    me->_simulatedInterface.flags = address != nullptr ? REQUIRED_FLAGS : 0;
    me->_simulatedInterface.status = address != nullptr ? 1 : 0;
    me->_simulatedInterfacePresent = address != nullptr ? 1 : 0;
  }
  // Listener and record are copied while the mutex is held, so they belong to this change even if
  // another thread switches the interface before the call below.
  ZOVA_Transport_Listener listener = me->_listener;
  ZOVA_Transport_Interface record{me->_simulatedInterface.transport_classid, me->_simulatedInterface.address,
                                  me->_simulatedInterface.status};
  ZOVA_Transport_UDP_giveMutex(me, method);
  if (listener.on_network_interface_changed != nullptr) {
    listener.on_network_interface_changed(listener.listener_data, self, &record);
  }
}

}  // namespace

void ZOVA_Transport_UDP_addSimulatedInterface(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Address *address) {
  // A null address would mean removal to the shared helper, so it is stopped here and the call
  // does nothing.
  if (address == nullptr) return;
  setSimulatedInterface(self, address, "ZOVA_Transport_UDP_addSimulatedInterface");
}

void ZOVA_Transport_UDP_removeSimulatedInterface(ZOVA_Transport_Plugin *self) {
  setSimulatedInterface(self, nullptr, "ZOVA_Transport_UDP_removeSimulatedInterface");
}
