// The one record that all participants of the process share: the worker factory every worker of
// the middleware comes from and the thread-specific slot that maps each thread to its worker.
// The participant factory makes and tears down the rest of it.
#pragma once

#include "containers/worker.h"
#include "platform/thread.h"

struct DDS_DomainParticipantGlobals {
  // Made on the first request for a worker; null until then.
  REDAWorkerFactory *workerFactory;
  // The slot whose per-thread value is that thread's worker.
  QEXOsapiThreadTssKey workerTssKey;
};

// The calling thread's worker, made on the thread's first call (named "U" and the thread's id as
// 16 lower-case hexadecimal digits) and kept in the thread's slot. Null after a logged failure:
// null globals, no worker factory yet, a worker that cannot be made or stored.
REDAWorker *DDS_DomainParticipantGlobals_get_worker_per_threadI(DDS_DomainParticipantGlobals *self);
