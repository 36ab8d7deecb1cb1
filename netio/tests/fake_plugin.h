// Test helper: a transport plug-in whose behaviour the test sets, and which records every call the
// network I/O layer makes to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "transports/plugin.h"

namespace korvane::test {

struct FakeSend {
  uintptr_t resource;
  ZOVA_Transport_Address address;
  uint32_t port;
  std::string bytes;
};

struct FakeRecvResource {
  uint32_t port;
  ZOVA_Transport_Address group;
  bool multicast;
  int shares = 0;
};

struct FakePlugin {
  ZOVA_Transport_Plugin parent{};  // first member: the plug-in pointer is the FakePlugin pointer
  ZOVA_Transport_Property property{};
  std::string className;
  // Behaviour.
  std::vector<ZOVA_Transport_Address> interfaces;
  bool interfacesFail = false;
  bool shareSend = false;         // share_sendresource agrees
  bool shareRecv = false;         // share_recvresource agrees for another group on the same port
  bool failCreateSend = false;
  bool failCreateRecv = false;
  bool refuseUnshare = false;
  bool failSend = false;
  bool lendBuffers = false;       // receive lends its own buffer instead of filling the caller's
  int emptyResult = 0;            // what receive returns when no message is queued (-1: unblocked)
  std::function<void()> onEmptyReceive;  // called, when set, by a receive that finds nothing queued
  std::string convertible;        // the one transport text string_to_address accepts ("" accepts none)
  ZOVA_Transport_Address converted{};
  // Records.
  std::mutex mutex;
  int sendResourcesCreated = 0, sendResourcesDestroyed = 0, sendShares = 0, sendUnshares = 0;
  int recvResourcesCreated = 0, recvResourcesDestroyed = 0, recvShares = 0, recvUnshares = 0, unblocks = 0;
  int loansReturned = 0;
  std::vector<FakeSend> sends;
  std::vector<ZOVA_Transport_Address> unsharedGroups;
  std::vector<FakeRecvResource *> recvResources;
  std::deque<std::string> incoming;  // messages receive hands out, one per call
  char lent[256] = {};
  uintptr_t nextSendResource = 1;

  FakePlugin(int32_t classid, int32_t addressBitCount, int32_t messageSizeMax, const char *name)
      : className(name) {
    property.classid = classid;
    property.address_bit_count = addressBitCount;
    property.gather_send_buffer_count_max = 16;
    property.message_size_max = messageSizeMax;
    parent.property = &property;
    parent.send = &send;
    parent.receive_rEA = &receive;
    parent.return_loaned_buffer_rEA = &returnLoan;
    parent.unblock_receive_rrEA = &unblock;
    parent.create_recvresource_rrEA = &createRecv;
    parent.destroy_recvresource_rrEA = &destroyRecv;
    parent.share_recvresource_rrEA = &shareRecvResource;
    parent.unshare_recvresource_rrEA = &unshareRecvResource;
    parent.create_sendresource_srEA = &createSend;
    parent.destroy_sendresource_srEA = &destroySend;
    parent.share_sendresource_srEA = &shareSendResource;
    parent.unshare_sendresource_srEA = &unshareSendResource;
    parent.get_class_name_cEA = &getClassName;
    parent.string_to_address_cEA = &stringToAddress;
    parent.get_receive_interfaces_cEA = &getInterfaces;
    parent.register_listener_cEA = &registerListener;
    parent.delete_ = &deletePlugin;
  }
  ~FakePlugin() {
    for (FakeRecvResource *r : recvResources) {
      delete r;
    }
  }
  FakePlugin(const FakePlugin &) = delete;
  FakePlugin &operator=(const FakePlugin &) = delete;

  ZOVA_Transport_Plugin *plugin() { return &parent; }
  static FakePlugin *of(ZOVA_Transport_Plugin *p) { return reinterpret_cast<FakePlugin *>(p); }
  int liveSendResources() {
    std::lock_guard<std::mutex> g(mutex);
    return sendResourcesCreated - sendResourcesDestroyed;
  }
  int liveRecvResources() {
    std::lock_guard<std::mutex> g(mutex);
    return recvResourcesCreated - recvResourcesDestroyed;
  }
  size_t sendCount() {
    std::lock_guard<std::mutex> g(mutex);
    return sends.size();
  }

  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *sr,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    if (me->failSend) {
      return 0;
    }
    FakeSend s{reinterpret_cast<uintptr_t>(*sr), *address, port, {}};
    for (int i = 0; i < count; ++i) {
      s.bytes.append(buffers[i].pointer, static_cast<size_t>(buffers[i].length));
    }
    me->sends.push_back(s);
    return 1;
  }
  static int receive(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message, const ZOVA_Transport_Buffer *buffer,
                     const ZOVA_Transport_RecvResource_t *, REDAWorker *) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    message->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
    if (me->incoming.empty()) {
      message->buffer.length = 0;
      if (me->onEmptyReceive) me->onEmptyReceive();
      return me->emptyResult;
    }
    std::string m = me->incoming.front();
    me->incoming.pop_front();
    char *target = me->lendBuffers ? me->lent : buffer->pointer;
    size_t room = me->lendBuffers ? sizeof me->lent : static_cast<size_t>(buffer->length);
    size_t n = m.size() < room ? m.size() : room;
    std::memcpy(target, m.data(), n);
    message->buffer.pointer = target;
    message->buffer.length = static_cast<int32_t>(n);
    if (me->lendBuffers) {
      message->loaned_buffer_param = 7;
    }
    return 1;
  }
  static void returnLoan(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *, ZOVA_Transport_Message *,
                         REDAWorker *) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->loansReturned;
  }
  static int unblock(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *, REDAWorker *) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->unblocks;
    return 1;
  }
  static int createRecv(ZOVA_Transport_Plugin *self, ZOVA_Transport_RecvResource_t *out, ZOVA_Transport_Port_t *port,
                        const ZOVA_Transport_Address *group, ZOVA_Transport_Priority) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    if (me->failCreateRecv) {
      return 0;
    }
    auto *r = new FakeRecvResource{*port, group != nullptr ? *group : ZOVA_Transport_Address{}, group != nullptr};
    me->recvResources.push_back(r);
    *out = r;
    ++me->recvResourcesCreated;
    return 1;
  }
  static void destroyRecv(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->recvResourcesDestroyed;
  }
  static int shareRecvResource(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *rr,
                               ZOVA_Transport_Port_t port, const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    const FakeRecvResource *r = static_cast<const FakeRecvResource *>(*rr);
    if (!me->shareRecv || r->port != port) {
      return 0;
    }
    ++me->recvShares;
    return 1;
  }
  static int unshareRecvResource(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *,
                                 ZOVA_Transport_Port_t, const ZOVA_Transport_Address *group, ZOVA_Transport_Priority) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    if (me->refuseUnshare) {
      return 0;
    }
    ++me->recvUnshares;
    me->unsharedGroups.push_back(group != nullptr ? *group : ZOVA_Transport_Address{});
    return 1;
  }
  static int createSend(ZOVA_Transport_Plugin *self, ZOVA_Transport_SendResource_t *out,
                        const ZOVA_Transport_Address *, ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    if (me->failCreateSend) {
      return 0;
    }
    *out = reinterpret_cast<void *>(me->nextSendResource++);
    ++me->sendResourcesCreated;
    return 1;
  }
  static void destroySend(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->sendResourcesDestroyed;
  }
  static int shareSendResource(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *,
                               const ZOVA_Transport_Address *, ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    if (!me->shareSend) {
      return 0;
    }
    ++me->sendShares;
    return 1;
  }
  static int unshareSendResource(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *,
                                 const ZOVA_Transport_Address *, ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
    FakePlugin *me = of(self);
    std::lock_guard<std::mutex> g(me->mutex);
    if (me->refuseUnshare) {
      return 0;
    }
    ++me->sendUnshares;
    return 1;
  }
  static const char *getClassName(ZOVA_Transport_Plugin *self) { return of(self)->className.c_str(); }
  static int stringToAddress(ZOVA_Transport_Plugin *self, ZOVA_Transport_Address *out, const char *text) {
    FakePlugin *me = of(self);
    if (me->convertible.empty() || me->convertible != text) {
      return 0;
    }
    *out = me->converted;
    return 1;
  }
  static int getInterfaces(ZOVA_Transport_Plugin *self, int *more, int *reported, ZOVA_Transport_Interface out[],
                           int capacity) {
    FakePlugin *me = of(self);
    if (me->interfacesFail) {
      return 0;
    }
    int n = static_cast<int>(me->interfaces.size());
    *more = n > capacity ? 1 : 0;
    *reported = n > capacity ? capacity : n;
    for (int i = 0; i < *reported; ++i) {
      out[i].transport_classid = me->property.classid;
      out[i].address = me->interfaces[static_cast<size_t>(i)];
      out[i].status = 1;
    }
    return 1;
  }
  static int registerListener(ZOVA_Transport_Plugin *, const ZOVA_Transport_Listener *) { return 1; }
  static void deletePlugin(ZOVA_Transport_Plugin *, void *) {}
};

inline ZOVA_Transport_Address addressOf(const char *text) {
  ZOVA_Transport_Address a{};
  EXPECT_TRUE(ZOVA_Transport_Address_from_string(&a, text)) << text;
  return a;
}

}  // namespace korvane::test
