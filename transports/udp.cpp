#include "transports/udp.h"
#include "transports/udp_internal.h"

#include <arpa/inet.h>

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "platform/interface_tracker.h"
#include "platform/process.h"
#include "platform/semaphore.h"
#include "platform/socket.h"
#include "transports/socket_util.h"
#include "transports/transport_log.h"

const char ZOVA_TRANSPORT_UDP_PING_MESSAGE[ZOVA_TRANSPORT_UDP_PING_MESSAGE_SIZE] = {
    'R', 'T', 'P', 'S', 0x02, 0x01, 0x0F, 0x01, 'Z', 'O', 'V', 'A', 'P', 'I', 'N', 'G'};

uint32_t ZOVA_Transport_UDP_submodule(const ZOVA_Transport_UDP *self) {
  return self != nullptr && self->_family == 2 ? ZOVA_TransportLog_SUBMODULE_UDPV6 : ZOVA_TransportLog_SUBMODULE_UDPV4;
}

socklen_t ZOVA_Transport_UDP_makeSocketAddress(const ZOVA_Transport_UDP *self, struct sockaddr_storage *out,
                                               ZOVA_Transport_Port_t port) {
  std::memset(out, 0, sizeof *out);
  if (self->_family == 2) {
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<uint16_t>(port));
    return sizeof(sockaddr_in6);
  }
  auto *in = reinterpret_cast<sockaddr_in *>(out);
  in->sin_family = AF_INET;
  in->sin_port = htons(static_cast<uint16_t>(port));
  return sizeof(sockaddr_in);
}

bool ZOVA_Transport_UDP_isAlreadyAdded(int error) {
  return error == QEX_OSAPI_SOCKET_ERROR_ALREADY_ADDED || error == QEX_OSAPI_SOCKET_ERROR_ADDRESS_IN_USE;
}

bool ZOVA_Transport_UDP_takeMutex(ZOVA_Transport_UDP *self, const char *method) {
  if (self->_mutex == nullptr || QEXOsapiSemaphore_take(self->_mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(self), QEXLog_LEVEL_ERROR, method,
                &QEX_LOG_MUTEX_TAKE_FAILURE);
    return false;
  }
  return true;
}

void ZOVA_Transport_UDP_giveMutex(ZOVA_Transport_UDP *self, const char *method) {
  if (QEXOsapiSemaphore_give(self->_mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(self), QEXLog_LEVEL_ERROR, method,
                &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

namespace {

// The creation of one family: its defaults for a null property, its class ids, its socket factory
// for a null one.
ZOVA_Transport_Plugin *newOfFamily(const ZOVA_Transport_UDP_Property *property,
                                   const ZOVA_Transport_UDP_Property &defaults, bool classIdAccepted,
                                   ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                   ZOVA_Transport_UDP_SocketFactory &familyFactory,
                                   ZOVA_Transport_UDP_InterfaceFilter *interface_filter, QEXClock *clock,
                                   uint32_t sub, const char *method) {
  if (property == nullptr) {
    property = &defaults;
  } else if (!classIdAccepted) {
    ZOVA_TransportLog_failure(sub, method, "class id not supported");
    return nullptr;
  }
  return ZOVA_Transport_UDP_newI(property, socket_factory != nullptr ? socket_factory : &familyFactory,
                                 interface_filter, clock);
}

}  // namespace

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv4_newI(const ZOVA_Transport_UDP_Property *property,
                                                 ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                                 ZOVA_Transport_UDP_InterfaceFilter *interface_filter,
                                                 QEXClock *clock) {
  return newOfFamily(property, ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT,
                     property == nullptr || property->parent.classid == ZOVA_TRANSPORT_CLASSID_UDPv4, socket_factory,
                     ZOVA_Transport_UDPv4_SocketFactory, interface_filter, clock, ZOVA_TransportLog_SUBMODULE_UDPV4,
                     "ZOVA_Transport_UDPv4_newI");
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDPv6_newI(const ZOVA_Transport_UDP_Property *property,
                                                 ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                                 ZOVA_Transport_UDP_InterfaceFilter *interface_filter,
                                                 QEXClock *clock) {
  return newOfFamily(property, ZOVA_TRANSPORT_UDPv6_PROPERTY_DEFAULT,
                     property == nullptr || property->parent.classid == ZOVA_TRANSPORT_CLASSID_UDPv6 ||
                         property->parent.classid == ZOVA_TRANSPORT_CLASSID_UDPv6_510,
                     socket_factory, ZOVA_Transport_UDPv6_SocketFactory, interface_filter, clock,
                     ZOVA_TransportLog_SUBMODULE_UDPV6, "ZOVA_Transport_UDPv6_newI");
}

ZOVA_Transport_Plugin *ZOVA_Transport_UDP_newI(const ZOVA_Transport_UDP_Property *property,
                                               ZOVA_Transport_UDP_SocketFactory *socket_factory,
                                               ZOVA_Transport_UDP_InterfaceFilter *interface_filter,
                                               QEXClock *clock) {
  static const char *const METHOD = "ZOVA_Transport_UDP_newI";
  uint32_t sub = ZOVA_TransportLog_SUBMODULE_UDPV4;
  ZOVA_Transport_UDP *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct ZOVA_Transport_UDP") == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(ZOVA_Transport_UDP)));
    return nullptr;
  }
  for (auto &s : me->_statistics) {
    new (&s) std::atomic<uint64_t>(0);
  }
  me->_unicastSocket = -1;
  me->_mutex = nullptr;
  REDAInlineList_init(&me->_multicastRecvResources);
  REDAInlineList_init(&me->_multicastSendResources);
  auto fail = [&](const QEXLogMessage *message, const char *text) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, message, text);
    ZOVA_Transport_UDP_delete(&me->parent, nullptr);
    return nullptr;
  };
  if (property == nullptr) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "no property provided");
  }
  if (property->parent.classid == ZOVA_TRANSPORT_CLASSID_UDPv4) {
    me->_family = 1;
  } else if (property->parent.classid == ZOVA_TRANSPORT_CLASSID_UDPv6 ||
             property->parent.classid == ZOVA_TRANSPORT_CLASSID_UDPv6_510) {
    me->_family = 2;
    sub = ZOVA_TransportLog_SUBMODULE_UDPV6;
  } else {
    return fail(&QEX_LOG_ANY_FAILURE_s, "family parameter not valid");
  }
  if (!ZOVA_Transport_UDP_Property_copy(&me->_property, property)) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "property copy failed");
  }
  me->_lowestPriority = -1;
  me->_highestPriority = -1;
  me->_simulatedInterfacePresent = 0;
  me->_simulatedInterface.transport_classid = me->_property.parent.classid;
  std::memcpy(me->_simulatedInterface.name, "fake0", 6);
  me->parent.property = &me->_property.parent;
  if (me->_property.public_address != nullptr) {
    if (!ZOVA_Transport_UDP_string_to_address_cEA(&me->parent, &me->_publicAddress, me->_property.public_address)) {
      QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD,
                  &ZOVA_TransportLog_PUBLIC_ADDRESS_UNRESOLVED_s, me->_property.public_address);
      ZOVA_Transport_UDP_delete(&me->parent, nullptr);
      return nullptr;
    }
  }
  me->_ignoreLoopbackInterface =
      me->_property.ignore_loopback_interface != 0 && me->_property.ignore_loopback_interface != -1 ? 1 : 0;
  me->_cancelFunction = ZOVA_Transport_UDP_getCancelIoExSymbol();
  if (me->_cancelFunction == nullptr) {
    ZOVA_TransportLog_text(sub, QEXLog_LEVEL_STATUS_LOCAL, METHOD, "getCancelIoExSymbol returned null.");
  }
  if (!ZOVA_Transport_UDP_Property_verify(&me->_property)) {
    return fail(&QEX_LOG_ANY_s, "Invalid transport properties.");
  }
  int32_t limit = 65535 - me->_property.protocol_overhead_max;
  if (me->_property.parent.message_size_max > limit) {
    if (QEXLog_gate(&ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_WARNING)) {
      QEXLog_printf(ZOVA_TransportLog_REDUCING_MESSAGE_SIZE_sddd.format, METHOD, me->_property.parent.message_size_max,
                    limit, me->_property.protocol_overhead_max);
    }
    me->_property.parent.message_size_max = limit;
  }
  me->_interfaceFilter = interface_filter != nullptr ? interface_filter
                         : me->_family == 1          ? &ZOVA_Transport_UDPv4_defaultInterfaceFilter
                                                     : &ZOVA_Transport_UDPv6_defaultInterfaceFilter;
  if (socket_factory == nullptr) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "null socket factory");
  }
  QEXLog_precondition(ZOVA_TransportLog_g_module, sub, METHOD,
                      socket_factory->create_send_socket == nullptr || socket_factory->create_receive_socket == nullptr ||
                          socket_factory->destroy_socket == nullptr,
                      ZOVA_Transport_UDP_delete(&me->parent, nullptr);
                      return nullptr);
  me->_socketFactory = socket_factory;
  if (!QEXOsapiSocketModule_init()) {
    ZOVA_TransportLog_osFailure(sub, QEXLog_LEVEL_ERROR, METHOD, "QEXOsapiSocketModule_init",
                                QEXOsapiSocket_getLastError());
    ZOVA_Transport_UDP_delete(&me->parent, nullptr);
    return nullptr;
  }
  // On a busy transport some send always holds the lock shared: an update that waits for it goes
  // first, or it could wait for ever while it holds the mutex that resource changes need. No
  // thread takes the lock shared twice, which this kind of lock does not allow.
  pthread_rwlockattr_t lockAttributes;
  pthread_rwlockattr_init(&lockAttributes);
  pthread_rwlockattr_setkind_np(&lockAttributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  int lockResult = pthread_rwlock_init(&me->_interfaceLock, &lockAttributes);
  pthread_rwlockattr_destroy(&lockAttributes);
  if (lockResult != 0) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "interface lock");
  }
  me->_interfaceLockInitialized = 1;
  // The mutex exists before the interfaces: the tracker may call back as soon as it runs.
  me->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->_mutex == nullptr) {
    return fail(&QEX_LOG_CREATION_FAILURE_s, "synchronization mutex");
  }
  me->parent.send = &ZOVA_Transport_UDP_send;
  me->parent.receive_rEA = &ZOVA_Transport_UDP_receive_rEA;
  me->parent.return_loaned_buffer_rEA = nullptr;
  me->parent.unblock_receive_rrEA = &ZOVA_Transport_UDP_unblock_receive_rrEA;
  me->parent.create_recvresource_rrEA = &ZOVA_Transport_UDP_create_recvresource_rrEA;
  me->parent.destroy_recvresource_rrEA = &ZOVA_Transport_UDP_destroy_recvresource_rrEA;
  me->parent.share_recvresource_rrEA = &ZOVA_Transport_UDP_share_recvresource_rrEA;
  me->parent.unshare_recvresource_rrEA = &ZOVA_Transport_UDP_unshare_recvresource_rrEA;
  me->parent.create_sendresource_srEA = &ZOVA_Transport_UDP_create_sendresource_srEA;
  me->parent.destroy_sendresource_srEA = &ZOVA_Transport_UDP_destroy_sendresource_srEA;
  me->parent.share_sendresource_srEA = &ZOVA_Transport_UDP_share_sendresource_srEA;
  me->parent.unshare_sendresource_srEA = &ZOVA_Transport_UDP_unshare_sendresource_srEA;
  me->parent.get_class_name_cEA = &ZOVA_Transport_UDP_get_class_name_cEA;
  me->parent.string_to_address_cEA = &ZOVA_Transport_UDP_string_to_address_cEA;
  me->parent.get_receive_interfaces_cEA = &ZOVA_Transport_UDP_get_receive_interfaces_cEA;
  me->parent.register_listener_cEA = &ZOVA_Transport_UDP_register_listener_cEA;
  me->parent.delete_ = &ZOVA_Transport_UDP_delete;
  // What the tracker's thread reads is in place before the interfaces start it.
  me->_clock = clock;
  me->_listener.listener_data = nullptr;
  me->_listener.on_network_interface_changed = nullptr;
  if (!ZOVA_Transport_UDP_initialize_interfaces(me)) {
    ZOVA_Transport_UDP_delete(&me->parent, nullptr);
    return nullptr;
  }
  // The unblock message: the first interface's IPv4 address, the process id and the object's
  // identity, so that only this plug-in recognises its own message. The tracker may be replacing
  // the interfaces by now: they are read under the mutex.
  if (!ZOVA_Transport_UDP_takeMutex(me, METHOD)) {
    ZOVA_Transport_UDP_delete(&me->parent, nullptr);
    return nullptr;
  }
  uint32_t words[3] = {0, static_cast<uint32_t>(QEXOsapiProcess_getId()),
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(me))};
  if (me->_interfaceCount > 0) {
    std::memcpy(&words[0], me->_interfaceArray[0].address.network_ordered_value + 12, 4);
  }
  std::memcpy(me->_unblockMessage, words, sizeof words);
  ZOVA_Transport_UDP_giveMutex(me, METHOD);
  return &me->parent;
}

void ZOVA_Transport_UDP_delete(ZOVA_Transport_Plugin *self, void *) {
  if (self == nullptr) {
    return;
  }
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  if (me->_interfaceTracker != nullptr) {
    QEXOsapiInterfaceTracker_delete(me->_interfaceTracker);
    me->_interfaceTracker = nullptr;
  }
  if (me->_socketFactory != nullptr) {
    if (me->_unicastSocket != -1) {
      me->_socketFactory->destroy_socket(me->_socketFactory, me->_unicastSocket);
    }
    if (me->_multisocket != nullptr) {
      for (int i = 0; i < me->_interfaceCount && i < me->_multisocketCapacity; ++i) {
        if (me->_multisocket[i] != -1) {
          me->_socketFactory->destroy_socket(me->_socketFactory, me->_multisocket[i]);
        }
      }
      ZOVA_Transport_UDP_freeIntArray(me, me->_multisocket, me->_multisocketCapacity);
      me->_multisocket = nullptr;
    }
  }
  QEXOsapiHeap_freeArray(me->_interfaceArray);
  me->_interfaceArray = nullptr;
  me->_interfaceArrayCapacity = 0;
  if (me->_mutex != nullptr) {
    QEXOsapiSemaphore_delete(me->_mutex);
    me->_mutex = nullptr;
  }
  if (me->_interfaceLockInitialized) {
    pthread_rwlock_destroy(&me->_interfaceLock);
  }
  QEXOsapiHeap_freeArray(me->_spareIntArray);
  QEXOsapiHeap_freeArray(me->_spareInterfaceArray);
  ZOVA_Transport_UDP_Property_finalize(&me->_property);
  std::memset(static_cast<void *>(me), 0, sizeof *me);
  QEXOsapiHeap_freeStructure(me);
}

const char *ZOVA_Transport_UDP_get_class_name_cEA(ZOVA_Transport_Plugin *self) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  if (me != nullptr && me->_family == 1) return ZOVA_TRANSPORT_CLASSNAME_UDPv4;
  if (me != nullptr && me->_family == 2) return ZOVA_TRANSPORT_CLASSNAME_UDPv6;
  ZOVA_TransportLog_failure(ZOVA_TransportLog_SUBMODULE_UDPV4, "ZOVA_Transport_UDP_get_class_name_cEA",
                            "family parameter not valid");
  return nullptr;
}

int ZOVA_Transport_UDP_string_to_address_cEA(ZOVA_Transport_Plugin *self, ZOVA_Transport_Address *address_out,
                                             const char *text) {
  static const char *const METHOD = "ZOVA_Transport_UDP_string_to_address_cEA";
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me), METHOD,
                      me == nullptr || address_out == nullptr, return 0);
  if (me->_family == 2 && !QEXOsapiSocketModule_init()) {
    ZOVA_TransportLog_osFailure(ZOVA_TransportLog_SUBMODULE_UDPV6, QEXLog_LEVEL_ERROR, METHOD,
                                "QEXOsapiSocketModule_init", QEXOsapiSocket_getLastError());
    return 0;
  }
  return ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(address_out, text, me->_family);
}

int ZOVA_Transport_UDP_register_listener_cEA(ZOVA_Transport_Plugin *self, const ZOVA_Transport_Listener *listener_in) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  QEXLog_precondition(ZOVA_TransportLog_g_module, ZOVA_Transport_UDP_submodule(me),
                      "ZOVA_Transport_UDP_register_listener_cEA", me == nullptr || listener_in == nullptr, return 0);
  // The tracker's thread reads the listener under the mutex.
  if (!ZOVA_Transport_UDP_takeMutex(me, "ZOVA_Transport_UDP_register_listener_cEA")) return 0;
  me->_listener = *listener_in;
  ZOVA_Transport_UDP_giveMutex(me, "ZOVA_Transport_UDP_register_listener_cEA");
  return 1;
}

int32_t ZOVA_Transport_UDP_get_ignore_loopback_interface_status(ZOVA_Transport_Plugin *self) {
  return reinterpret_cast<ZOVA_Transport_UDP *>(self)->_property.ignore_loopback_interface;
}

void ZOVA_Transport_UDP_getStatistics(ZOVA_Transport_Plugin *self, uint64_t out[ZOVA_TRANSPORT_UDP_STAT_COUNT]) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  for (int i = 0; i < ZOVA_TRANSPORT_UDP_STAT_COUNT; ++i) {
    out[i] = me->_statistics[i].load(std::memory_order_relaxed);
  }
}

void ZOVA_Transport_UDP_getPriorityRange(ZOVA_Transport_Plugin *self, int32_t *lowest_out, int32_t *highest_out) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  if (!ZOVA_Transport_UDP_takeMutex(me, "ZOVA_Transport_UDP_getPriorityRange")) return;
  if (lowest_out != nullptr) *lowest_out = me->_lowestPriority;
  if (highest_out != nullptr) *highest_out = me->_highestPriority;
  ZOVA_Transport_UDP_giveMutex(me, "ZOVA_Transport_UDP_getPriorityRange");
}

int ZOVA_Transport_UDP_getInterfaceAddress(ZOVA_Transport_Plugin *self, int index, ZOVA_Transport_Address *address_out) {
  auto *me = reinterpret_cast<ZOVA_Transport_UDP *>(self);
  if (me == nullptr || address_out == nullptr || !ZOVA_Transport_UDP_takeMutex(me, "ZOVA_Transport_UDP_getInterfaceAddress")) {
    return 0;
  }
  int ok = index >= 0 && index < me->_interfaceCount;
  if (ok) *address_out = me->_interfaceArray[index].address;
  ZOVA_Transport_UDP_giveMutex(me, "ZOVA_Transport_UDP_getInterfaceAddress");
  return ok;
}

int ZOVA_Transport_UDPv4_address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length) {
  return ZOVA_Transport_Address_to_string_with_protocol_family_format(address, buffer, length, 1);
}

int ZOVA_Transport_UDPv6_address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length) {
  return ZOVA_Transport_Address_to_string_with_protocol_family_format(address, buffer, length, 2);
}

int ZOVA_Transport_UDP_allocateIntArray(ZOVA_Transport_UDP *self, int **array_out, int count, int *capacity_out) {
  static const char *const METHOD = "ZOVA_Transport_UDP_allocateIntArray";
  uint32_t sub = ZOVA_Transport_UDP_submodule(self);
  if ((self->_spareIntArray == nullptr) != (self->_spareIntArrayCapacity == 0)) {
    ZOVA_TransportLog_failure(sub, METHOD, "inconsistent array size");
    return 0;
  }
  if (self->_spareIntArray != nullptr && self->_spareIntArrayCapacity >= count) {
    *array_out = self->_spareIntArray;
    *capacity_out = self->_spareIntArrayCapacity;
    self->_spareIntArray = nullptr;
    self->_spareIntArrayCapacity = 0;
    return 1;
  }
  int *array = nullptr;
  if (count <= 0 || QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(count), "QEX_INT32") == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, sub, QEXLog_LEVEL_ERROR, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd,
                count, 4);
    return 0;
  }
  *array_out = array;
  *capacity_out = count;
  return 1;
}

void ZOVA_Transport_UDP_freeIntArray(ZOVA_Transport_UDP *self, int *array, int capacity) {
  if (array == nullptr) return;
  if (capacity > self->_spareIntArrayCapacity) {
    QEXOsapiHeap_freeArray(self->_spareIntArray);
    self->_spareIntArray = array;
    self->_spareIntArrayCapacity = capacity;
  } else {
    QEXOsapiHeap_freeArray(array);
  }
}

void *ZOVA_Transport_UDP_getCancelIoExSymbol() {
  // Reads blocked in a socket cannot be cancelled here; the unblock datagram and the shutdown of
  // the socket's read side take its place.
  return nullptr;
}
