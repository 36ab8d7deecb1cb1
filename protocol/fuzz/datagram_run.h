// The input form the protocol fuzz targets share: a run of datagrams, each a 16-bit length
// (little endian) and its octets, at most 256 of them. Each datagram is copied into a heap buffer
// of its own size, so that a read past its end is caught at once, and parsed by the interpreter on
// the worker at the clock's time; after each, between() runs (the targets move their clock on and
// fire the due events there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "containers/database.h"
#include "netio/receiver.h"
#include "platform/log.h"
#include "platform/clock.h"
#include "rtps/interpreter.h"

// The targets' log output goes nowhere.
inline int COMMENDFuzz_discardLog(const char *) { return 0; }

// A clock that stands where the target puts it.
struct FuzzClock {
  QEXClock clock{};
  QEXNtpTime now{1000, 0};
  FuzzClock() { clock.getTime = &getTime; }
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    *t = reinterpret_cast<FuzzClock *>(c)->now;
    return true;
  }
};

template <typename Between>
void COMMENDFuzz_parseDatagrams(const uint8_t *data, size_t size, MIGInterpreter *interpreter,
                                const QEXNtpTime *receptionTime, REDAWorker *worker, Between between) {
  MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter, worker);
  size_t at = 0;
  int datagrams = 0;
  while (ctx != nullptr && at + 2 <= size && datagrams < 256) {
    const size_t n = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
    at += 2;
    const size_t take = n < size - at ? n : size - at;
    // Exactly the datagram's octets (the interpreter may write into its buffer, as a receive
    // buffer allows): nothing lies behind them.
    const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(take);
    if (take > 0) std::memcpy(buffer.get(), data + at, take);
    at += take;
    ++datagrams;
    QEXNetioReceiverMessage message{};
    message.message.buffer.length = static_cast<int32_t>(take);
    message.message.buffer.pointer = buffer.get();
    message.message.loaned_buffer_param = -1;
    message.receptionTime = *receptionTime;
    MIGInterpreter_parse(interpreter, ctx, &message, worker);
    between();
  }
}

// The target's rig, made once with the log output discarded.
template <typename Rig>
int COMMENDFuzz_initialize(Rig **rig) {
  QEXLog_setOutputFunction(&COMMENDFuzz_discardLog);
  *rig = new Rig();
  return 0;
}

// After an input: the records the input's writers and readers left behind are freed.
inline void COMMENDFuzz_cleanup(REDADatabase *database, REDAWorker *worker) {
  int canBeDeleted = 0;
  REDADatabase_cleanup(database, &canBeDeleted, worker);
}

// One input of a target: a rig that could not be set up, or an input over 1 MiB, is passed over.
template <typename Rig>
int COMMENDFuzz_testOneInput(Rig *rig, const uint8_t *data, size_t size) {
  if (rig == nullptr || !rig->ready() || size > 1 << 20) {
    return 0;
  }
  rig->run(data, size);
  return 0;
}
