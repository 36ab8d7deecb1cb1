// Internal to the reliable reader's reception files: the state of the submessage being handled
// (the writer's and the reader's records, frozen until released to a listener call), its body,
// and the handlers of each submessage kind that the entry point dispatches to.
#pragma once

#include <cstdint>

#include "containers/worker_stat.h"
#include "protocol/sr_reader_local.h"

namespace commend_srr {

struct Reception {
  COMMENDSrReaderService *me;
  MIGInterpreterContext *ctx;
  REDAWorker *worker;
  void *listenerStorage;
  QEXNtpTime now;
  REDACursor *writers;
  REDACursor *readers;
  COMMENDSrReaderServiceRemoteWriterKey key;
  COMMENDSrReaderServiceRemoteWriterRO *wro;
  COMMENDSrReaderServiceRemoteWriterRW *w;
  const COMMENDSrReaderServiceReaderRO *rro;
  COMMENDSrReaderServiceReaderRW *r;
  COMMENDWorkerStat *timing;  // the worker's timing record while timings are on, else null
  bool reportActive;
  bool released;
  int swap;          // the submessage's byte order differs from the host's
  const char *body;  // after the writer entity id
  int32_t length;    // octets of the body
  int32_t size;      // the whole submessage with its header
};

inline const char *const RX = "COMMENDSrReaderService_onSubmessage";
inline const QEXLogMessage LOG_DESERIALIZATION_s = {QEXLog_makeId(M, 8, 0x001), "deserialization error: %s\n"};

inline void *storageOf(Reception &x) { return x.wro; }

// Lets the publish/subscribe service take its own records: the freeze of both areas goes.
bool release(Reception &x);
void normalEnd(Reception &x);
bool readSn(Reception &x, int32_t offset, REDASequenceNumber *out, const char *what);
bool readU32(Reception &x, int32_t offset, uint32_t *out, const char *what);
void statusLine(Reception &x, const char *what, const REDASequenceNumber &s);
// Without reassembly a fragmented sample is given up: reported lost (so that acknowledging it is
// not taken for a delivery) and the window moves past it.
void giveUpSample(Reception &x, const REDASequenceNumber &writerSn);
// The window restarts at 1 once, when the writer turns out to send batches.
void resetForBatches(COMMENDSrReaderServiceRemoteWriterRW *w, const COMMENDSrReaderServiceReaderRW *r);

// Samples (sr_reader_reception.cpp).
void onData(Reception &x);
void onDataFrag(Reception &x);

// GAPs, HEARTBEATs and the writer's confirmations (sr_reader_heartbeat.cpp).
void onGap(Reception &x);
void onHeartbeat(Reception &x);
void onHeartbeatFrag(Reception &x);
void onHeartbeatVirtual(Reception &x);
void onAppAckConf(Reception &x);

}  // namespace commend_srr
