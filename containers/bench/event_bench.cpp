// Event posting and firing, and a line through the advanced logger. A post that moves an event
// scans the pending list; one that adds takes a pooled record; a logged line is formatted once into
// the worker's own buffer and handed to every device by pointer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "containers/logger.h"
#include "containers/passive_generator.h"
#include "platform/clock.h"

namespace {

int32_t keep(QEXEventGeneratorListener *, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
             const QEXNtpTime *, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *, REDAWorker *) {
  *newTime = *now;
  *newSnooze = *snooze;
  return 1;
}

// Moving one of n pending events (found by its identifying word) to a new time.
void BM_PostMovesPendingEvent(benchmark::State &state) {
  QEXClock *clock = QEXSystemClock_init();
  QEXEventPassiveGenerator *generator = QEXEventPassiveGenerator_new(clock, nullptr);
  QEXEventGeneratorListener listener = {&keep};
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  const QEXNtpTime later = {0x7FFFFF00, 0}, snooze = {0, 0};
  const int32_t n = static_cast<int32_t>(state.range(0));
  for (int32_t i = 0; i < n; ++i) {
    storage.field[0] = static_cast<uint32_t>(i);
    generator->postEvent(generator, &later, &snooze, &listener, &storage, 4);
  }
  storage.field[0] = 0;  // the oldest: the last one a scan from the front meets
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator->postEvent(generator, &later, &snooze, &listener, &storage, 4));
  }
  QEXEventPassiveGenerator_delete(generator);
  QEXSystemClock_delete(clock);
}
BENCHMARK(BM_PostMovesPendingEvent)->Arg(1)->Arg(16)->Arg(256);

// One due event fired and kept per cycle.
void BM_FireOneDueEvent(benchmark::State &state) {
  QEXClock *clock = QEXSystemClock_init();
  QEXEventPassiveGenerator *generator = QEXEventPassiveGenerator_new(clock, nullptr);
  QEXEventGeneratorListener listener = {&keep};
  QEXEventGeneratorListenerStorage storage;
  std::memset(&storage, 0, sizeof storage);
  const QEXNtpTime now = {0, 0}, snooze = {0, 0};
  generator->postEvent(generator, &now, &snooze, &listener, &storage, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(QEXEventPassiveGenerator_fire(generator, nullptr));
  }
  QEXEventPassiveGenerator_delete(generator);
  QEXSystemClock_delete(clock);
}
BENCHMARK(BM_FireOneDueEvent);

thread_local REDAWorker *g_worker = nullptr;

void discard(ADVLOGLoggerDevice *, REDAWorker *, const ADVLOGMessageInfo *message) {
  benchmark::DoNotOptimize(message->_text[0]);
}

// One log line with the full prefix (time stamp, worker name, two contexts) to one device.
void BM_LogLineWithPrefix(benchmark::State &state) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(8);
  QEXClock *clock = QEXSystemClock_init();
  ADVLOGLoggerThreadCallbacks callbacks{};
  callbacks.getWorker = [](ADVLOGLoggerThreadCallbacks *) { return g_worker; };
  callbacks.param = factory;
  ADVLOGLogger_init(factory, &callbacks, clock, QEXOsapiThread_getTssFactory());
  ADVLOGLogger_installOutputFunctions();
  g_worker = REDAWorkerFactory_createWorker(factory, "bench");
  ADVLOGLoggerDevice device = {101, &discard, nullptr, nullptr, 0, 0};
  ADVLOGLogger_setDevice(0, &device, g_worker, 1);
  ADVLOGLogger_setPrintMask(0xF00, g_worker, 1);
  static const QEXLogMessage domain = {QEXLog_makeId(QEXLog_MODULE_DDS, 1, 1), "D%04d"};
  static const QEXLogMessage create = {QEXLog_makeId(QEXLog_MODULE_DDS, 1, 2), "CREATE %s"};
  ADVLOGContext_enter(g_worker, &domain, 0, nullptr);
  ADVLOGContext_enter(g_worker, &create, 1, "Participant");
  for (auto _ : state) {
    ADVLOGLogger_setMessageLevel(QEXLog_LEVEL_WARNING);
    ADVLOGLogger_logOutput("BM_LogLineWithPrefix:a line of the benchmark\n");
  }
  ADVLOGLogger_uninstallOutputFunctions();
  ADVLOGLogger_finalize(factory);
  REDAWorkerFactory_destroyWorker(factory, g_worker);
  g_worker = nullptr;
  REDAWorkerFactory_delete(factory);
  QEXSystemClock_delete(clock);
}
BENCHMARK(BM_LogLineWithPrefix);

}  // namespace
