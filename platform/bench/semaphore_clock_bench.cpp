// Costs of the OS layer's hot paths: uncontended semaphore and mutex round trips, and clock reads.
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/semaphore.h"
#include "platform/time_utility.h"

namespace {

void BM_MutexTakeGive(benchmark::State &state) {
  QEXOsapiSemaphore *m = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  for (auto _ : state) {
    QEXOsapiSemaphore_take(m, nullptr);
    QEXOsapiSemaphore_give(m);
  }
  QEXOsapiSemaphore_delete(m);
}
BENCHMARK(BM_MutexTakeGive);

void BM_BinaryGiveTake(benchmark::State &state) {
  QEXOsapiSemaphore *s = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  QEXNtpTime zero = {0, 0};
  // Giving before taking means the take finds the semaphore available, so the pair measures the
  // round trip and not a wait; the zero timeout keeps a missed give from blocking the run.
  for (auto _ : state) {
    QEXOsapiSemaphore_give(s);
    benchmark::DoNotOptimize(QEXOsapiSemaphore_take(s, &zero));
  }
  QEXOsapiSemaphore_delete(s);
}
BENCHMARK(BM_BinaryGiveTake);

void BM_ClockRead(benchmark::State &state) {
  QEXClock *clock = nullptr;
  // The argument picks the clock: 0 system, 1 monotonic, anything else high-resolution. The timed
  // read goes through the function pointer, so its cost includes the indirect call.
  switch (state.range(0)) {
    case 0:
      clock = QEXSystemClock_init();
      break;
    case 1:
      clock = QEXMonotonicClock_new();
      break;
    default:
      clock = QEXHighResolutionClock_new();
      break;
  }
  QEXNtpTime now;
  for (auto _ : state) {
    benchmark::DoNotOptimize(clock->getTime(clock, &now));
  }
  // The switch is repeated because a clock has to go back through the delete function of its own
  // kind; the monotonic one, for instance, also owns a mutex.
  switch (state.range(0)) {
    case 0:
      QEXSystemClock_delete(clock);
      break;
    case 1:
      QEXMonotonicClock_delete(clock);
      break;
    default:
      QEXHighResolutionClock_delete(clock);
      break;
  }
}
BENCHMARK(BM_ClockRead)->Arg(0)->Arg(1)->Arg(2);

void BM_Hrtime(benchmark::State &state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(QEXOsapiUtility_gethrtime());
  }
}
BENCHMARK(BM_Hrtime);

}  // namespace
