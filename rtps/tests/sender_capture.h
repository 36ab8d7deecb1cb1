// Test helper: a real network sender over a capturing transport plug-in. The capture owns the
// worker factory (the sender's cursors belong to it, so every worker that sends must come from it),
// a table database, a transport registry with the plug-in installed, the sender, and one
// destination (plus one destination group) served by the plug-in. Every datagram the plug-in is
// asked to send is kept as one contiguous message.
//
// The plug-in's message size and gather limits are what the sender reports to the generator; a
// test may change them while no message is being built.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "transports/plugin.h"

namespace korvane::test {

struct CapturedMessage {
  std::vector<char> bytes;
  int bufferCount = 0;
  int32_t transportPriority = 0;
  uint32_t port = 0;  // of the destination the datagram went to
  const REDAWorker *worker = nullptr;  // that sent it
};

class SenderCapture {
 public:
  static constexpr int32_t kClassId = 1;
  static constexpr uint32_t kDestinationPort = 7410;
  static constexpr uint32_t kGroupPort = 7411;

  SenderCapture() : factory_(REDAWorkerFactory_new(64)) {
    plugin_.self = this;
    property_.classid = kClassId;
    property_.address_bit_count = 32;
    property_.gather_send_buffer_count_max = 0x7FFFFFFF;
    property_.message_size_max = 0x7FFFFFFF;
    ZOVA_Transport_Plugin &p = plugin_.parent;
    p.property = &property_;
    p.send = &send;
    p.receive_rEA = &receive;
    p.unblock_receive_rrEA = &unblock;
    p.create_recvresource_rrEA = &createRecv;
    p.destroy_recvresource_rrEA = &destroyRecv;
    p.share_recvresource_rrEA = &shareRecv;
    p.unshare_recvresource_rrEA = &shareRecv;
    p.create_sendresource_srEA = &createSend;
    p.destroy_sendresource_srEA = &destroySend;
    p.share_sendresource_srEA = &shareSend;
    p.unshare_sendresource_srEA = &shareSend;
    p.get_class_name_cEA = &className;
    p.string_to_address_cEA = &stringToAddress;
    p.get_receive_interfaces_cEA = &interfaces;
    p.register_listener_cEA = &registerListener;
    p.delete_ = &deletePlugin;
    ok_ = setUp();
  }

  ~SenderCapture() {
    if (group_ != nullptr) {
      QEXNetioSender_removeDestination(sender_, group_, &groupDestination_, worker_);
      QEXNetioSender_destroyDestinationGroup(sender_, group_);
    }
    if (sender_ != nullptr) {
      if (!senderShutDown_) {
        QEXNetioSender_removeDestination(sender_, nullptr, &destination_, worker_);
        QEXNetioSender_shutdown(sender_, worker_);
      }
      cleanup();
      QEXNetioSender_delete(sender_, worker_);
    }
    if (registry_ != nullptr) {
      QEXNetioConfigurator_shutdown(registry_, worker_);
      cleanup();
      QEXNetioConfigurator_delete(registry_, worker_);
    }
    if (database_ != nullptr) {
      if (tableEA_ != nullptr) REDADatabase_destroyExclusiveArea(database_, tableEA_, worker_);
      cleanup();
      REDADatabase_delete(database_, worker_);
    }
    if (adminEA_ != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    if (worker_ != nullptr) REDAWorkerFactory_destroyWorker(factory_, worker_);
    if (factory_ != nullptr) REDAWorkerFactory_delete(factory_);
  }
  SenderCapture(const SenderCapture &) = delete;
  SenderCapture &operator=(const SenderCapture &) = delete;

  // Whether the whole stack was made.
  bool ok() const { return ok_; }
  REDAWorkerFactory *factory() const { return factory_; }
  REDAWorker *worker() const { return worker_; }
  QEXNetioSender *sender() const { return sender_; }
  REDADatabase *database() const { return database_; }
  REDAExclusiveArea *tableEA() const { return tableEA_; }
  QEXNetioConfigurator *configurator() const { return registry_; }
  // The destination to hand to the generator (as a one-entry list), and a group with another one.
  const REDAWeakReference *destination() const { return &destination_; }
  QEXNetioSenderDestinationGroup *group() const { return group_; }

  // What the plug-in tells the sender about its sends; not to be changed while others send.
  void setMessageSizeMax(int32_t n) { property_.message_size_max = n; }
  void setGatherCountMax(int32_t n) { property_.gather_send_buffer_count_max = n; }

  // Shuts the sender down: its tables are gone, so every later query and send fails.
  void shutDownSender() {
    QEXNetioSender_removeDestination(sender_, nullptr, &destination_, worker_);
    if (group_ != nullptr) {
      QEXNetioSender_removeDestination(sender_, group_, &groupDestination_, worker_);
      QEXNetioSender_destroyDestinationGroup(sender_, group_);
      group_ = nullptr;
    }
    QEXNetioSender_shutdown(sender_, worker_);
    senderShutDown_ = true;
  }

  // A capture that keeps nothing only counts what it was given (for benchmarks).
  void setKeep(bool keep) { keep_ = keep; }
  int64_t bytesSent() const {
    std::lock_guard<std::mutex> g(mutex_);
    return bytesSent_;
  }

  std::vector<CapturedMessage> messages() const {
    std::lock_guard<std::mutex> g(mutex_);
    return messages_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> g(mutex_);
    return messages_.size();
  }
  // Removes and returns the messages the worker sent.
  std::vector<CapturedMessage> take(const REDAWorker *worker) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<CapturedMessage> mine, others;
    for (CapturedMessage &m : messages_) (m.worker == worker ? mine : others).push_back(std::move(m));
    messages_ = std::move(others);
    return mine;
  }
  void clear() {
    std::lock_guard<std::mutex> g(mutex_);
    messages_.clear();
  }

 private:
  struct Plugin {
    ZOVA_Transport_Plugin parent;  // first member: the plug-in pointer is the Plugin pointer
    SenderCapture *self;
  };
  static SenderCapture *of(ZOVA_Transport_Plugin *p) { return reinterpret_cast<Plugin *>(p)->self; }

  static void onStopped(void *, void *, REDAWorker *) {}

  bool setUp() {
    if (factory_ == nullptr) return false;
    worker_ = REDAWorkerFactory_createWorker(factory_, "sender capture");
    adminEA_ = worker_ != nullptr ? REDAWorkerFactory_createExclusiveArea(factory_, 50) : nullptr;
    database_ = adminEA_ != nullptr ? REDADatabase_new(factory_, adminEA_, nullptr, worker_) : nullptr;
    tableEA_ = database_ != nullptr ? REDADatabase_createExclusiveArea(database_, 10, worker_) : nullptr;
    registry_ = tableEA_ != nullptr ? QEXNetioConfigurator_new(nullptr, database_, tableEA_, &stopped_, worker_)
                                    : nullptr;
    if (registry_ == nullptr) return false;
    REDAWeakReference handle{};
    ZOVA_Transport_Address any{};
    if (!QEXNetioConfigurator_installTransportPlugin(registry_, &handle, &plugin_.parent, "capture", &any,
                                                     worker_) ||
        !QEXNetioConfigurator_addDefaultRoutes(registry_, worker_)) {
      return false;
    }
    sender_ = QEXNetioSender_new(nullptr, tableEA_, database_, &stopped_, registry_, nullptr, worker_);
    if (sender_ == nullptr) return false;
    group_ = QEXNetioSender_createDestinationGroup(sender_);
    return group_ != nullptr && addDestination(&destination_, nullptr, kDestinationPort) &&
           addDestination(&groupDestination_, group_, kGroupPort);
  }

  bool addDestination(REDAWeakReference *out, QEXNetioSenderDestinationGroup *group, uint32_t port) {
    QEXNetioLocatorInfo info{};
    info.locator.kind = kClassId;
    info.locator.address.network_ordered_value[15] = 1;
    info.locator.port = port;
    return QEXNetioSender_addDestination(sender_, nullptr, nullptr, nullptr, 0, out, group, &info, worker_) == 1;
  }

  void cleanup() {
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }

  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *, const ZOVA_Transport_Address *,
                  ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority, const ZOVA_Transport_Buffer buffers[],
                  int count, REDAWorker *worker) {
    SenderCapture *me = of(self);
    if (!me->keep_) {
      int64_t n = 0;
      for (int i = 0; i < count; ++i) n += buffers[i].length;
      std::lock_guard<std::mutex> g(me->mutex_);
      me->bytesSent_ += n;
      return 1;
    }
    CapturedMessage m;
    for (int i = 0; i < count; ++i) {
      if (buffers[i].length < 0) return 0;
      m.bytes.insert(m.bytes.end(), buffers[i].pointer, buffers[i].pointer + buffers[i].length);
    }
    m.bufferCount = count;
    m.transportPriority = priority;
    m.port = port;
    m.worker = worker;
    std::lock_guard<std::mutex> g(me->mutex_);
    me->bytesSent_ += static_cast<int64_t>(m.bytes.size());
    me->messages_.push_back(std::move(m));
    return 1;
  }
  // The sender needs only the send side; the receive side is never reached.
  static int receive(ZOVA_Transport_Plugin *, ZOVA_Transport_Message *, const ZOVA_Transport_Buffer *,
                     const ZOVA_Transport_RecvResource_t *, REDAWorker *) {
    return 0;
  }
  static int unblock(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *, REDAWorker *) { return 0; }
  static int createRecv(ZOVA_Transport_Plugin *, ZOVA_Transport_RecvResource_t *, ZOVA_Transport_Port_t *,
                        const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
    return 0;
  }
  static void destroyRecv(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *) {}
  static int shareRecv(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *, ZOVA_Transport_Port_t,
                       const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
    return 0;
  }
  static int createSend(ZOVA_Transport_Plugin *, ZOVA_Transport_SendResource_t *out, const ZOVA_Transport_Address *,
                        ZOVA_Transport_Port_t port, ZOVA_Transport_Priority) {
    *out = reinterpret_cast<void *>(static_cast<uintptr_t>(port) + 1);
    return 1;
  }
  static void destroySend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *) {}
  static int shareSend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *, const ZOVA_Transport_Address *,
                       ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
    return 0;
  }
  static const char *className(ZOVA_Transport_Plugin *) { return "capture"; }
  static int stringToAddress(ZOVA_Transport_Plugin *, ZOVA_Transport_Address *, const char *) { return 0; }
  static int interfaces(ZOVA_Transport_Plugin *, int *more, int *reported, ZOVA_Transport_Interface[], int) {
    *more = 0;
    *reported = 0;
    return 1;
  }
  static int registerListener(ZOVA_Transport_Plugin *, const ZOVA_Transport_Listener *) { return 1; }
  static void deletePlugin(ZOVA_Transport_Plugin *, void *) {}

  Plugin plugin_{};
  ZOVA_Transport_Property property_{};
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEA_ = nullptr;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  QEXEventActiveObjectListener stopped_{&onStopped, nullptr};
  QEXNetioConfigurator *registry_ = nullptr;
  QEXNetioSender *sender_ = nullptr;
  QEXNetioSenderDestinationGroup *group_ = nullptr;
  REDAWeakReference destination_{};
  REDAWeakReference groupDestination_{};
  bool senderShutDown_ = false;
  bool keep_ = true;
  bool ok_ = false;

  mutable std::mutex mutex_;
  std::vector<CapturedMessage> messages_;
  int64_t bytesSent_ = 0;
};

}  // namespace korvane::test
