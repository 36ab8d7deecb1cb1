#include "platform/interface_tracker.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/heap.h"
#include "platform/os_error.h"
#include "platform/socket.h"

#define QEX_TRACKER_MESSAGE(NAME, NUMBER, FORMAT) \
  const QEXLogMessage NAME = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 0xC, NUMBER), FORMAT}
QEX_TRACKER_MESSAGE(QEXOsapiInterfaceTracker_LOG_EVENT_s, 0x020, "%s\n");
QEX_TRACKER_MESSAGE(QEXOsapiInterfaceTracker_LOG_EVENT_sd, 0x021, "%s: %d\n");

namespace {

constexpr uint32_t kSub = QEXOsapiLog_SUBMODULE_SOCKET;
constexpr int32_t kThreadPriority = -3;
constexpr int32_t kThreadOptions = 0x12;
// The notification loop wakes up this often even when nothing happens.
constexpr int kNotificationWaitMilliseconds = 1000 * 1000;

void logText(const char *method, const QEXLogMessage *message, const char *text, uint32_t level = QEXLog_LEVEL_ERROR) {
  QEXLog_emit(QEXOsapiLog_g_module, kSub, level, method, message, text);
}

bool precondition(const char *method, bool bad) {
  if (bad) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
  }
  return bad;
}

bool take(QEXOsapiSemaphore *mutex, const char *method) {
  if (QEXOsapiSemaphore_take(mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return false;
  }
  return true;
}

bool give(QEXOsapiSemaphore *mutex, const char *method) {
  if (QEXOsapiSemaphore_give(mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, method, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return false;
  }
  return true;
}

void freeList(QEXOsapiInterfaceTrackerList *list) {
  QEXOsapiSocket_freeInterfaces(list->bufferSize, list->buffer, list->count, list->interfaces);
  QEXOsapiHeap_freeArray(list->metadata);
  std::memset(list, 0, sizeof *list);
}

// Opens the rtnetlink socket that reports link and address changes; -1 when the system offers none.
int openNotificationSocket() {
  int s = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (s < 0) {
    return -1;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Reads every pending notification; true when one of them concerns links or addresses (or some
// were lost, which may have hidden one).
bool drainNotifications(QEXOsapiInterfaceTracker *tracker) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_win32NotificationFnc";
  alignas(nlmsghdr) char buffer[8192];
  bool relevant = false;
  for (;;) {
    sockaddr_nl from{};
    iovec vector{buffer, sizeof buffer};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    ssize_t n = recvmsg(tracker->notificationSocket, &message, 0);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == ENOBUFS) {
        relevant = true;  // the system dropped notifications: look again anyway
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, kSub, METHOD_NAME, "recvmsg", errno);
      }
      return relevant;
    }
    // Only the kernel speaks for the interfaces.
    if (from.nl_pid != 0 || (message.msg_flags & MSG_TRUNC) != 0) {
      relevant = relevant || (message.msg_flags & MSG_TRUNC) != 0;
      continue;
    }
    if (QEXOsapiInterfaceTracker_win32ProcessInterfaceEvent(tracker, buffer, static_cast<int>(n))) {
      relevant = true;
    }
  }
}

}  // namespace

int QEXOsapiInterfaceTracker_sameInterfaces(const struct sockaddr *left, const struct sockaddr *right) {
  if (precondition("QEXOsapiInterfaceTracker_sameInterfaces", left == nullptr || right == nullptr)) {
    return 0;
  }
  if (left->sa_family != right->sa_family) {
    return left->sa_family < right->sa_family ? -1 : 1;
  }
  if (left->sa_family == AF_INET) {
    sockaddr_in l;
    sockaddr_in r;
    std::memcpy(&l, left, sizeof l);
    std::memcpy(&r, right, sizeof r);
    uint32_t a = ntohl(l.sin_addr.s_addr);
    uint32_t b = ntohl(r.sin_addr.s_addr);
    return a == b ? 0 : (a < b ? -1 : 1);
  }
  if (left->sa_family == AF_INET6) {
    sockaddr_in6 l;
    sockaddr_in6 r;
    std::memcpy(&l, left, sizeof l);
    std::memcpy(&r, right, sizeof r);
    return std::memcmp(&l.sin6_addr, &r.sin6_addr, sizeof l.sin6_addr);
  }
  return 0;
}

int QEXOsapiInterfaceTracker_updateInterfacesUnsafe(QEXOsapiInterfaceTracker *tracker) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_updateInterfacesUnsafe";
  QEXOsapiInterfaceTrackerList *fresh = &tracker->scratch;
  QEXOsapiInterfaceTrackerList *current = &tracker->current;

  QEXOsapiSocket_InterfaceDescription *array = fresh->interfaces;
  fresh->count = fresh->capacity;
  int ok = QEXOsapiInterfaces_getInterfaces(&fresh->buffer, &fresh->bufferSize, &fresh->interfaces, &fresh->count,
                                            tracker->family, tracker->requiredFlags, 0, tracker->socket);
  if (fresh->interfaces != array) {
    fresh->capacity = fresh->count;
  }
  if (!ok) {
    fresh->count = 0;
    logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "get interfaces failed");
    return 0;
  }
  if (fresh->count > fresh->metadataCapacity) {
    QEXOsapiHeap_freeArray(fresh->metadata);
    fresh->metadata = nullptr;
    fresh->metadataCapacity = 0;
    if (QEXOsapiHeap_allocateArray(&fresh->metadata, static_cast<size_t>(fresh->count),
                                   "struct QEXOsapiQueryInterfaceMetadata") == nullptr) {
      logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "allocate array failed");
      return 0;
    }
    fresh->metadataCapacity = fresh->count;
  }

  for (int j = 0; j < current->count; ++j) {
    current->metadata[j].removed = 1;
  }
  for (int i = 0; i < fresh->count; ++i) {
    fresh->metadata[i].removed = 0;
    fresh->metadata[i].added = 1;
    fresh->metadata[i].changed = 0;
  }
  for (int i = 0; i < fresh->count; ++i) {
    for (int j = 0; j < current->count; ++j) {
      if (QEXOsapiInterfaceTracker_sameInterfaces(fresh->interfaces[i].address, current->interfaces[j].address) != 0) {
        continue;
      }
      if (!fresh->metadata[i].added || !current->metadata[j].removed) {
        logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Iinterface found multiple times", QEXLog_LEVEL_WARNING);
      }
      fresh->metadata[i].added = 0;
      current->metadata[j].removed = 0;
      if (fresh->interfaces[i].flags != current->interfaces[j].flags ||
          fresh->interfaces[i].index != current->interfaces[j].index) {
        fresh->metadata[i].changed = 1;
      }
    }
  }

  bool changed = fresh->count != current->count;
  for (int i = 0; i < fresh->count && !changed; ++i) {
    changed = fresh->metadata[i].changed != 0;
  }
  for (int j = 0; j < current->count && !changed; ++j) {
    changed = current->metadata[j].removed != 0;
  }
  if (!changed) {
    return 0;
  }
  // previous -> scratch (its buffers serve the next query), current -> previous, new -> current.
  QEXOsapiInterfaceTrackerList oldPrevious = tracker->previous;
  tracker->previous = tracker->current;
  tracker->current = tracker->scratch;
  tracker->scratch = oldPrevious;
  logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "interface change detected", QEXLog_LEVEL_STATUS_LOCAL);
  return 1;
}

int QEXOsapiInterfaceTracker_updateInterfaces(QEXOsapiInterfaceTracker *tracker) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_updateInterfaces";
  if (precondition(METHOD_NAME, tracker == nullptr || tracker->interfaceDataLoanMutex == nullptr ||
                                    tracker->notificationMutex == nullptr)) {
    return 0;
  }
  if (!take(tracker->notificationMutex, METHOD_NAME)) {
    return 0;
  }
  int changed = 0;
  if (take(tracker->interfaceDataLoanMutex, METHOD_NAME)) {
    changed = QEXOsapiInterfaceTracker_updateInterfacesUnsafe(tracker);
    give(tracker->interfaceDataLoanMutex, METHOD_NAME);
  }
  give(tracker->notificationMutex, METHOD_NAME);
  return changed;
}

int QEXOsapiInterfaceTracker_updateInterfacesAndNofify(QEXOsapiInterfaceTracker *tracker) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_updateInterfacesAndNofify";
  if (precondition(METHOD_NAME, tracker == nullptr || tracker->notificationMutex == nullptr)) {
    return 0;
  }
  // Held through the calls, so that no other refresh rotates the lists that the events point into.
  if (!take(tracker->notificationMutex, METHOD_NAME)) {
    return 0;
  }
  int changed = QEXOsapiInterfaceTracker_updateInterfaces(tracker);
  if (changed && tracker->onInterfaceChange != nullptr) {
    QEXOsapiInterfaceTrackerEvent event;
    const QEXOsapiInterfaceTrackerList &previous = tracker->previous;
    for (int j = 0; j < previous.count; ++j) {
      if (previous.metadata[j].removed) {
        event.kind = QEX_OSAPI_INTERFACE_TRACKER_EVENT_REMOVED;
        event.interfaceDescription = &previous.interfaces[j];
        tracker->onInterfaceChange(tracker->listenerData, tracker, &event);
      }
    }
    const QEXOsapiInterfaceTrackerList &current = tracker->current;
    for (int i = 0; i < current.count; ++i) {
      event.interfaceDescription = &current.interfaces[i];
      if (current.metadata[i].added) {
        event.kind = QEX_OSAPI_INTERFACE_TRACKER_EVENT_ADDED;
        tracker->onInterfaceChange(tracker->listenerData, tracker, &event);
      }
      if (current.metadata[i].changed) {
        event.kind = QEX_OSAPI_INTERFACE_TRACKER_EVENT_CHANGED;
        tracker->onInterfaceChange(tracker->listenerData, tracker, &event);
      }
    }
  }
  give(tracker->notificationMutex, METHOD_NAME);
  return changed;
}

int QEXOsapiInterfaceTracker_takeInterfaces(QEXOsapiInterfaceTracker *tracker,
                                            QEXOsapiSocket_InterfaceDescription **interfaces, int *interfaceCount) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_takeInterfaces";
  if (precondition(METHOD_NAME, tracker == nullptr || interfaces == nullptr || interfaceCount == nullptr ||
                                    tracker->interfaceDataLoanMutex == nullptr)) {
    return 0;
  }
  if (!take(tracker->interfaceDataLoanMutex, METHOD_NAME)) {
    return 0;
  }
  *interfaces = tracker->current.interfaces;
  *interfaceCount = tracker->current.count;
  return 1;
}

int QEXOsapiInterfaceTracker_returnInterfaces(QEXOsapiInterfaceTracker *tracker) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_returnInterfaces";
  if (precondition(METHOD_NAME, tracker == nullptr || tracker->interfaceDataLoanMutex == nullptr)) {
    return 0;
  }
  return give(tracker->interfaceDataLoanMutex, METHOD_NAME) ? 1 : 0;
}

void *QEXOsapiInterfaceTracker_pollingThread(void *param) {
  auto *tracker = static_cast<QEXOsapiInterfaceTracker *>(param);
  uint32_t period = tracker->pollingPeriod;
  QEXNtpTime timeout;
  timeout.sec = static_cast<int32_t>(period / 1000);
  timeout.frac = QEXNtpTime_fractionFromMilliseconds(period % 1000);
  do {
    QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker);
  } while (QEXOsapiSemaphore_take(tracker->pollingSemaphore, &timeout) != QEX_OSAPI_SEMAPHORE_STATUS_OK);
  return nullptr;
}

int QEXOsapiInterfaceTracker_win32ProcessInterfaceEvent(QEXOsapiInterfaceTracker *tracker, const void *message,
                                                        int length) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_win32ProcessInterfaceEvent";
  if (precondition(METHOD_NAME, tracker == nullptr || message == nullptr || length < 0)) {
    return 0;
  }
  int relevant = 0;
  // NLMSG_OK keeps every header and its length within the bytes received.
  const auto *header = static_cast<const nlmsghdr *>(message);
  unsigned int remaining = static_cast<unsigned int>(length);
  for (; NLMSG_OK(header, remaining); header = NLMSG_NEXT(header, remaining)) {
    const char *name = nullptr;
    switch (header->nlmsg_type) {
      case RTM_NEWLINK:
        name = "New Link Notification";
        break;
      case RTM_DELLINK:
        name = "Delete Link Notification";
        break;
      case RTM_NEWADDR:
        name = "Add Address Notification";
        break;
      case RTM_DELADDR:
        name = "Delete Address Notification";
        break;
      default:
        break;
    }
    if (name != nullptr) {
      relevant = 1;
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                  &QEXOsapiInterfaceTracker_LOG_EVENT_s, name);
    } else {
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_STATUS_LOCAL, METHOD_NAME,
                  &QEXOsapiInterfaceTracker_LOG_EVENT_sd, "Unknown Notification Type",
                  static_cast<int>(header->nlmsg_type));
    }
  }
  return relevant;
}

void *QEXOsapiInterfaceTracker_win32NotificationFnc(void *param) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_win32NotificationFnc";
  auto *tracker = static_cast<QEXOsapiInterfaceTracker *>(param);
  while (tracker->stopFlag.load(std::memory_order_acquire) == 0) {
    pollfd waits[2] = {{tracker->notificationSocket, POLLIN, 0}, {tracker->notificationWakeup, POLLIN, 0}};
    int n = poll(waits, 2, kNotificationWaitMilliseconds);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, kSub, METHOD_NAME, "poll", errno);
      break;
    }
    if (tracker->stopFlag.load(std::memory_order_acquire) != 0) {
      break;
    }
    if (n > 0 && (waits[0].revents & (POLLIN | POLLERR)) != 0 && drainNotifications(tracker)) {
      QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker);
    }
  }
  return nullptr;
}

int QEXOsapiInterfaceTracker_initialize(QEXOsapiInterfaceTracker *tracker,
                                        const QEXOsapiInterfaceTrackerListener *listener,
                                        const QEXOsapiInterfaceTrackerProperty *property) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_initialize";
  if (precondition(METHOD_NAME, tracker == nullptr || listener == nullptr || property == nullptr)) {
    return 0;
  }
  tracker->listenerData = nullptr;
  tracker->onInterfaceChange = nullptr;
  tracker->notificationThread = nullptr;
  tracker->stopFlag.store(0, std::memory_order_relaxed);
  tracker->notificationSocket = -1;
  tracker->notificationWakeup = -1;
  tracker->family = 0;
  tracker->requiredFlags = 0;
  tracker->socket = -1;
  std::memset(&tracker->scratch, 0, sizeof tracker->scratch);
  std::memset(&tracker->previous, 0, sizeof tracker->previous);
  std::memset(&tracker->current, 0, sizeof tracker->current);
  tracker->pollingThread = nullptr;
  tracker->pollingSemaphore = nullptr;
  tracker->pollingPeriod = 0;
  tracker->interfaceDataLoanMutex = nullptr;
  tracker->notificationMutex = nullptr;

  // The system's change notification: an rtnetlink socket subscribed to link and address changes.
  bool wantNotification = property->mode != QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING;
  if (wantNotification) {
    tracker->notificationSocket = openNotificationSocket();
  }
  bool notification = tracker->notificationSocket >= 0;
  if (property->mode == QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION && !notification) {
    logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "OS does not support asynchronous detection!");
    QEXOsapiInterfaceTracker_finalize(tracker);
    return 0;
  }

  tracker->interfaceDataLoanMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  tracker->notificationMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (tracker->interfaceDataLoanMutex == nullptr || tracker->notificationMutex == nullptr) {
    logText(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "interfaceDataLoanMutex mutex");
    QEXOsapiInterfaceTracker_finalize(tracker);
    return 0;
  }
  tracker->family = property->family;
  tracker->requiredFlags = property->requiredFlags;
  int kind = property->family == QEX_OSAPI_SOCKET_FAMILY_IPv6 ? QEX_OSAPI_SOCKET_KIND_UDPv6
                                                              : QEX_OSAPI_SOCKET_KIND_UDPv4;
  tracker->socket = QEXOsapiSocket_create(kind);
  if (tracker->socket < 0) {
    logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Socket creation error!");
    QEXOsapiInterfaceTracker_finalize(tracker);
    return 0;
  }

  // The first list; nobody is told about it. The listener is in place before a thread starts
  // that may call it.
  QEXOsapiInterfaceTracker_updateInterfaces(tracker);
  tracker->listenerData = listener->listenerData;
  tracker->onInterfaceChange = listener->onInterfaceChange;

  if (property->mode == QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING || !notification) {
    tracker->pollingSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
    if (tracker->pollingSemaphore == nullptr) {
      logText(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "wait semaphore");
      QEXOsapiInterfaceTracker_finalize(tracker);
      return 0;
    }
    tracker->pollingPeriod = property->pollingPeriod;
    tracker->pollingThread =
        QEXOsapiJoinableThread_new("QEXOsapiInterfaceTracker_pollinThread", kThreadPriority, kThreadOptions, 0,
                                   nullptr, &QEXOsapiInterfaceTracker_pollingThread, tracker);
    if (tracker->pollingThread == nullptr) {
      logText(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "QEXOsapiInterfaceTracker_pollinThread");
      QEXOsapiInterfaceTracker_finalize(tracker);
      return 0;
    }
  }
  if (notification && (property->mode == QEX_OSAPI_INTERFACE_TRACKER_MODE_DEFAULT ||
                       property->mode == QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION)) {
    tracker->notificationWakeup = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (tracker->notificationWakeup < 0) {
      QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, kSub, METHOD_NAME, "eventfd", errno);
      logText(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "waitSemaphore failed");
      QEXOsapiInterfaceTracker_finalize(tracker);
      return 0;
    }
    tracker->notificationThread =
        QEXOsapiJoinableThread_new("QEXOsapiInterfaceTracker_notification", kThreadPriority, kThreadOptions, 0,
                                   nullptr, &QEXOsapiInterfaceTracker_win32NotificationFnc, tracker);
    if (tracker->notificationThread == nullptr) {
      logText(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "QEXOsapiInterfaceTracker_notification");
      QEXOsapiInterfaceTracker_finalize(tracker);
      return 0;
    }
  }
  if (tracker->notificationThread == nullptr && tracker->notificationSocket >= 0) {
    close(tracker->notificationSocket);
    tracker->notificationSocket = -1;
  }
  return 1;
}

void QEXOsapiInterfaceTracker_finalize(QEXOsapiInterfaceTracker *tracker) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_finalize";
  if (precondition(METHOD_NAME, tracker == nullptr)) {
    return;
  }
  if (tracker->pollingSemaphore != nullptr) {
    if (tracker->pollingThread != nullptr) {
      if (QEXOsapiSemaphore_give(tracker->pollingSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
        QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
      }
      QEXOsapiJoinableThread_delete(tracker->pollingThread);
      tracker->pollingThread = nullptr;
    }
    QEXOsapiSemaphore_delete(tracker->pollingSemaphore);
    tracker->pollingSemaphore = nullptr;
  }
  if (tracker->notificationThread != nullptr) {
    tracker->stopFlag.store(1, std::memory_order_release);
    uint64_t one = 1;
    if (write(tracker->notificationWakeup, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
      QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    }
    QEXOsapiJoinableThread_delete(tracker->notificationThread);
    tracker->notificationThread = nullptr;
  }
  if (tracker->notificationSocket >= 0) {
    close(tracker->notificationSocket);
    tracker->notificationSocket = -1;
  }
  if (tracker->notificationWakeup >= 0) {
    close(tracker->notificationWakeup);
    tracker->notificationWakeup = -1;
  }
  if (tracker->socket >= 0) {
    close(tracker->socket);
    tracker->socket = -1;
  }
  if (tracker->interfaceDataLoanMutex != nullptr) {
    bool taken = take(tracker->interfaceDataLoanMutex, METHOD_NAME);
    freeList(&tracker->current);
    freeList(&tracker->previous);
    freeList(&tracker->scratch);
    if (taken) {
      give(tracker->interfaceDataLoanMutex, METHOD_NAME);
    }
    QEXOsapiSemaphore_delete(tracker->interfaceDataLoanMutex);
    tracker->interfaceDataLoanMutex = nullptr;
  }
  QEXOsapiSemaphore_delete(tracker->notificationMutex);
  tracker->notificationMutex = nullptr;
}

QEXOsapiInterfaceTracker *QEXOsapiInterfaceTracker_new(const QEXOsapiInterfaceTrackerListener *listener,
                                                       const QEXOsapiInterfaceTrackerProperty *property) {
  static const char *const METHOD_NAME = "QEXOsapiInterfaceTracker_new";
  QEXOsapiInterfaceTracker *tracker = nullptr;
  if (QEXOsapiHeap_allocateStructure(&tracker, "struct QEXOsapiInterfaceTracker") == nullptr) {
    QEXLog_emit(QEXOsapiLog_g_module, kSub, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MALLOC_FAILURE_l,
                static_cast<unsigned long>(sizeof(QEXOsapiInterfaceTracker)));
    return nullptr;
  }
  new (tracker) QEXOsapiInterfaceTracker();
  if (!QEXOsapiInterfaceTracker_initialize(tracker, listener, property)) {
    logText(METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "init failure");
    QEXOsapiHeap_freeStructure(tracker);
    return nullptr;
  }
  return tracker;
}

void QEXOsapiInterfaceTracker_delete(QEXOsapiInterfaceTracker *tracker) {
  if (tracker == nullptr) {
    return;
  }
  QEXOsapiInterfaceTracker_finalize(tracker);
  QEXOsapiHeap_freeStructure(tracker);
}
