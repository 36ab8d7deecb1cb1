// Worker statistics: small per-worker records of timing marks on the send and receive paths, one
// for the network I/O layer and one for the RTPS protocol layer. Each is registered with a worker
// factory as a kind of per-worker object, so that every worker gets its own zeroed record on first
// use (REDAWorker_assertObject with the module's descriptor) and loses it with the worker.
// Registering them is up to the owner of the worker factory; nothing writes into them by itself.
//
// Every field is a pair of 32-bit words, high word first: counts are 64-bit sequence-number
// values, times are core times.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"

struct QEXNetioWorkerStat {
  REDASequenceNumber sent;
  REDASequenceNumber received;
  QEXNtpTime timeSendEntered;
  QEXNtpTime timeSendExited;
  QEXNtpTime timeReceiveEntered;
  QEXNtpTime timeReceiveExited;
};

struct COMMENDWorkerStat {
  QEXNtpTime timeSendEntered;
  QEXNtpTime timeSent;
  QEXNtpTime timeSendExited;
  QEXNtpTime timeReceiveEntered;
  QEXNtpTime timeHandedOff;
  QEXNtpTime timeReceivedExited;
};

// The descriptors of the two per-worker objects, set by init and cleared by finalize.
extern REDAObjectPerWorker *QEXNetioWorkerStat_g_objectPerWorker;
extern REDAObjectPerWorker *COMMENDWorkerStat_g_objectPerWorker;

// 1, or 0 when the per-worker object can't be registered.
int QEXNetioWorkerStat_init(REDAWorkerFactory *workerFactory);
// Destroys every worker's record and the registration; both arguments are required.
void QEXNetioWorkerStat_finalize(REDAWorkerFactory *workerFactory, REDAWorker *worker);
// Prints the name line ("name:" or a bare line break), then the values, one more level indented.
void QEXNetioWorkerStat_print(const QEXNetioWorkerStat *stat, const char *name, int32_t indent);

int COMMENDWorkerStat_init(REDAWorkerFactory *workerFactory);
void COMMENDWorkerStat_finalize(REDAWorkerFactory *workerFactory, REDAWorker *worker);
void COMMENDWorkerStat_print(const COMMENDWorkerStat *stat, const char *name, int32_t indent);
