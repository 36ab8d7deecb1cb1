// A hook on a transport plug-in's send: every datagram a participant hands to its transport is
// shown, whole, to the hooks on that plug-in, in the order they were put on, before it goes; a
// hook that answers false loses it on the way (the send still reports success). Several hooks may
// sit on one plug-in. Hooks are put on before any thread sends through the plug-in and taken off
// once none does any more; when the last one comes off, the plug-in's own send is back.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "transports/plugin.h"

namespace korvane::test {

// Where a datagram goes: the transport address and port of the send.
struct SendDestination {
  ZOVA_Transport_Address address;
  ZOVA_Transport_Port_t port;
};

class SendHook {
 public:
  using Function = std::function<bool(const std::vector<unsigned char> &datagram, const SendDestination &to)>;

  SendHook(ZOVA_Transport_Plugin *plugin, Function function) : plugin_(plugin), function_(std::move(function)) {
    std::lock_guard<std::mutex> g(registryMutex());
    Chain &chain = registry()[plugin];
    if (chain.hooks.empty()) {
      chain.original = plugin->send;
      plugin->send = &send;
    }
    chain.hooks.push_back(this);
  }
  ~SendHook() {
    std::lock_guard<std::mutex> g(registryMutex());
    auto it = registry().find(plugin_);
    if (it == registry().end()) return;
    auto &hooks = it->second.hooks;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
    if (hooks.empty()) {
      plugin_->send = it->second.original;
      registry().erase(it);
    }
  }
  SendHook(const SendHook &) = delete;
  SendHook &operator=(const SendHook &) = delete;

 private:
  struct Chain {
    ZOVA_Transport_SendFunction original = nullptr;
    std::vector<SendHook *> hooks;
  };
  static std::mutex &registryMutex() {
    static std::mutex m;
    return m;
  }
  static std::map<ZOVA_Transport_Plugin *, Chain> &registry() {
    static std::map<ZOVA_Transport_Plugin *, Chain> r;
    return r;
  }
  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    Chain chain;
    {
      std::lock_guard<std::mutex> g(registryMutex());
      auto it = registry().find(self);
      if (it == registry().end()) return 0;
      chain = it->second;
    }
    std::vector<unsigned char> datagram;
    for (int i = 0; i < count; ++i) {
      const auto *b = reinterpret_cast<const unsigned char *>(buffers[i].pointer);
      datagram.insert(datagram.end(), b, b + buffers[i].length);
    }
    SendDestination to{};
    if (address != nullptr) to.address = *address;
    to.port = port;
    for (SendHook *h : chain.hooks) {
      if (!h->function_(datagram, to)) return 1;  // lost on the way
    }
    return chain.original(self, resource, address, port, priority, buffers, count, worker);
  }

  ZOVA_Transport_Plugin *plugin_;
  Function function_;
};

}  // namespace korvane::test
