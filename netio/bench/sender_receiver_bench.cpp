// The network sender's send and the receiver's receiveFast over a plug-in that does no I/O, so the
// numbers are the framework's own cost per message: the destination and resource records reached
// through weak references, the plug-in call, and the per-worker statistics when they are on.
#include <benchmark/benchmark.h>

#include <cstring>

#include "containers/database.h"
#include "containers/worker.h"
#include "containers/worker_stat.h"
#include "netio/configurator.h"
#include "netio/netio_log.h"
#include "netio/receiver.h"
#include "netio/sender.h"
#include "platform/clock.h"

namespace {

// The plug-in: every resource is accepted and shared, every send succeeds, every receive hands
// out the same 64 bytes in the caller's buffer.
ZOVA_Transport_Property g_property = [] {
  ZOVA_Transport_Property p{};
  p.classid = 1;
  p.address_bit_count = 32;
  p.gather_send_buffer_count_max = 16;
  p.message_size_max = 65507;
  return p;
}();
int64_t g_bytes = 0;

int sinkSend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *, const ZOVA_Transport_Address *,
             ZOVA_Transport_Port_t, ZOVA_Transport_Priority, const ZOVA_Transport_Buffer buffers[], int count,
             REDAWorker *) {
  for (int i = 0; i < count; ++i) {
    g_bytes += buffers[i].length;
  }
  return 1;
}
int sinkReceive(ZOVA_Transport_Plugin *, ZOVA_Transport_Message *message, const ZOVA_Transport_Buffer *buffer,
                const ZOVA_Transport_RecvResource_t *, REDAWorker *) {
  message->buffer.pointer = buffer->pointer;
  message->buffer.length = 64;
  message->loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  return 1;
}
int yes(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *, REDAWorker *) { return 1; }
int createRecv(ZOVA_Transport_Plugin *, ZOVA_Transport_RecvResource_t *out, ZOVA_Transport_Port_t *,
               const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
  *out = reinterpret_cast<void *>(1);
  return 1;
}
void destroyRecv(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *) {}
int shareRecv(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *, ZOVA_Transport_Port_t,
              const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
  return 0;
}
int createSend(ZOVA_Transport_Plugin *, ZOVA_Transport_SendResource_t *out, const ZOVA_Transport_Address *,
               ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
  *out = reinterpret_cast<void *>(1);
  return 1;
}
void destroySend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *) {}
int shareSend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *, const ZOVA_Transport_Address *,
              ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
  return 1;
}
const char *className(ZOVA_Transport_Plugin *) { return "udpv4"; }
int toAddress(ZOVA_Transport_Plugin *, ZOVA_Transport_Address *, const char *) { return 0; }
int interfaces(ZOVA_Transport_Plugin *, int *more, int *count, ZOVA_Transport_Interface[], int) {
  *more = 0;
  *count = 0;
  return 1;
}
int listener(ZOVA_Transport_Plugin *, const ZOVA_Transport_Listener *) { return 1; }
void deletePlugin(ZOVA_Transport_Plugin *, void *) {}

ZOVA_Transport_Plugin g_plugin = {&g_property, &sinkSend,   &sinkReceive, nullptr,    &yes,        &createRecv,
                                  &destroyRecv, &shareRecv, &shareRecv,   &createSend, &destroySend, &shareSend,
                                  &shareSend,   &className, &toAddress,   &interfaces, &listener,    &deletePlugin};

// A registry with the plug-in installed and routed, a sender with `destinations` destinations
// (all on one shared send resource) and a receiver with one entry port.
struct Setup {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(16);
  REDAWorker *worker = REDAWorkerFactory_createWorker(factory, "bench");
  REDAExclusiveArea *adminEA = REDAWorkerFactory_createExclusiveArea(factory, 50);
  REDADatabase *database = REDADatabase_new(factory, adminEA, nullptr, worker);
  REDAExclusiveArea *tableEA = REDADatabase_createExclusiveArea(database, 10, worker);
  QEXNetioConfigurator *registry = QEXNetioConfigurator_new(nullptr, database, tableEA, nullptr, worker);
  QEXClock *clock = QEXMonotonicClock_new();
  QEXNetioSender *sender = nullptr;
  QEXNetioReceiver *receiver = nullptr;
  QEXNetioSenderDestinationGroup *group = nullptr;
  REDAWeakReference handles[8] = {};
  int destinationCount = 0;
  REDAWeakReference entryport{};
  uint32_t savedSub = 0, savedInst = 0;

  explicit Setup(int destinations, bool statistics) {
    ZOVA_Transport_Address zero{};
    REDAWeakReference plugin{};
    QEXNetioConfigurator_installTransportPlugin(registry, &plugin, &g_plugin, "builtin.udpv4", &zero, worker);
    QEXNetioConfigurator_addDefaultRoutes(registry, worker);
    sender = QEXNetioSender_new(clock, tableEA, database, nullptr, registry, nullptr, worker);
    receiver = QEXNetioReceiver_new(clock, tableEA, database, nullptr, registry, nullptr, worker);
    group = QEXNetioSender_createDestinationGroup(sender);
    for (int i = 0; i < destinations; ++i) {
      QEXNetioLocatorInfo d{};
      d.locator.kind = 1;
      d.locator.address.network_ordered_value[12] = 10;
      d.locator.address.network_ordered_value[15] = static_cast<uint8_t>(i + 1);
      d.locator.port = 7411;
      QEXNetioSender_addDestination(sender, nullptr, nullptr, nullptr, 0, &handles[i], group, &d, worker);
    }
    destinationCount = destinations;
    QEXNetioLocatorInfo e{};
    e.locator.kind = 1;
    e.locator.address.network_ordered_value[12] = 127;
    e.locator.address.network_ordered_value[15] = 1;
    e.locator.port = 7410;
    QEXNetioReceiver_addEntryport(receiver, &entryport, &e, worker);
    QEXNetioLog_getBitmaps(&savedSub, &savedInst);
    if (statistics) {
      QEXNetioWorkerStat_init(factory);
      QEXNetioLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXNetioLog_LEVEL_STATISTICS);
    }
  }
  ~Setup() {
    if (QEXNetioWorkerStat_g_objectPerWorker != nullptr) {
      QEXNetioWorkerStat_finalize(factory, worker);
    }
    QEXNetioLog_setBitmaps(savedSub, savedInst);
    for (int i = 0; i < destinationCount; ++i) {
      QEXNetioSender_removeDestination(sender, group, &handles[i], worker);
    }
    QEXNetioSender_destroyDestinationGroup(sender, group);
    QEXNetioReceiver_removeEntryport(receiver, &entryport, worker);
    QEXNetioReceiver_preShutdownWakeup(receiver, worker);
    QEXNetioReceiver_shutdown(receiver, worker);
    QEXNetioSender_shutdown(sender, worker);
    QEXNetioConfigurator_shutdown(registry, worker);
    int canBeDeleted = 0;
    REDADatabase_cleanup(database, &canBeDeleted, worker);
    QEXNetioReceiver_delete(receiver, worker);
    QEXNetioSender_delete(sender, worker);
    QEXNetioConfigurator_delete(registry, worker);
    QEXMonotonicClock_delete(clock);
    REDADatabase_destroyExclusiveArea(database, tableEA, worker);
    REDADatabase_cleanup(database, &canBeDeleted, worker);
    REDADatabase_delete(database, worker);
    REDAWorkerFactory_destroyExclusiveArea(factory, adminEA);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
};

char g_header[20] = {};
char g_payload[64] = {};

void sendLoop(benchmark::State &state, bool statistics, bool toGroup) {
  const int destinations = static_cast<int>(state.range(0));
  Setup s(destinations, statistics);
  ZOVA_Transport_Buffer buffers[2] = {{sizeof g_header, g_header}, {sizeof g_payload, g_payload}};
  for (auto _ : state) {
    int ok = toGroup ? QEXNetioSender_send(s.sender, s.group, nullptr, 0, buffers, 2, 0, s.worker)
                     : QEXNetioSender_send(s.sender, nullptr, s.handles, destinations, buffers, 2, 0, s.worker);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations() * destinations);
}

void BM_SendToHandles(benchmark::State &state) { sendLoop(state, false, false); }
void BM_SendToHandlesWithStatistics(benchmark::State &state) { sendLoop(state, true, false); }
void BM_SendToGroup(benchmark::State &state) { sendLoop(state, false, true); }

void receiveLoop(benchmark::State &state, bool statistics) {
  Setup s(0, statistics);
  char storage[65536];
  ZOVA_Transport_Buffer buffer = {sizeof storage, storage};
  for (auto _ : state) {
    QEXNetioReceiverMessage m;
    REDAWeakReference resource;
    int r = QEXNetioReceiver_receiveFast(s.receiver, &m, &resource, &buffer, s.worker);
    QEXNetioReceiver_returnLoan(s.receiver, &resource, &m, s.worker);
    QEXNetioReceiver_disownResource(s.receiver, &resource, s.worker);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReceiveFastAndDisown(benchmark::State &state) { receiveLoop(state, false); }
void BM_ReceiveFastAndDisownWithStatistics(benchmark::State &state) { receiveLoop(state, true); }

}  // namespace

BENCHMARK(BM_SendToHandles)->Arg(1)->Arg(4);
BENCHMARK(BM_SendToHandlesWithStatistics)->Arg(1)->Arg(4);
BENCHMARK(BM_SendToGroup)->Arg(4);
BENCHMARK(BM_ReceiveFastAndDisown);
BENCHMARK(BM_ReceiveFastAndDisownWithStatistics);
