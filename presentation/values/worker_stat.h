// The presentation layer's per-worker timing record: the write path and the receive path stamp it
// when timing statistics are on, so the time a sample spends in each stage can be logged. Each
// worker has its own record, made on the worker's first request through one process-wide
// per-worker object descriptor.
#pragma once

#include <atomic>

#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/pres_log.h"

struct PRESWorkerStat {
  QEXNtpTime writeRequested;         // the write was asked for
  QEXNtpTime sampleAddStarted;       // adding the sample to the history began
  QEXNtpTime sampleAdded;            // the sample was added
  QEXNtpTime readerNotifyStarted;    // the service began telling a reader of queue changes
  QEXNtpTime readerNotified;         // and ended
  QEXNtpTime remoteWriterQueueAdd;   // a received sample went into a remote writer's queue
};

// Null until PRESWorkerStat_initialize has run, and again after PRESWorkerStat_finalize. Read
// without a lock on every write and receive.
extern std::atomic<REDAObjectPerWorker *> PRESWorkerStat_g_objectPerWorker;

// 1 when the descriptor exists (made now, or already made by an earlier call), else 0.
int PRESWorkerStat_initialize(REDAWorkerFactory *workerFactory);
// Destroys every worker's record and the descriptor.
void PRESWorkerStat_finalize(REDAWorkerFactory *manager, REDAWorker *worker);

// Whether the write and receive paths take stamps: the descriptor exists and the presentation
// module's masks hold the statistics level bit with the publish/subscribe service's submodule bit.
inline bool PRESWorkerStat_isEnabled() {
  return (PRESLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & PRESLog_LEVEL_STATISTICS) != 0 &&
         (PRESLog_g_module.submoduleMask.load(std::memory_order_relaxed) & PRESLog_SUBMODULE_PS_SERVICE) != 0 &&
         PRESWorkerStat_g_objectPerWorker.load(std::memory_order_acquire) != nullptr;
}

// The calling worker's record, made on first use, in *stat when the stamps are taken, else null.
// False when the record cannot be had, after "!get workerStat" under the caller's method.
bool PRESWorkerStat_assertForWorker(REDAWorker *worker, PRESWorkerStat **stat, const char *method);
