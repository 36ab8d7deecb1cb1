// Hands a datagram to a message interpreter as a receive thread would: the octets copied into
// 4-aligned storage of the caller's, not loaned, with the given reception time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/worker.h"
#include "rtps/interpreter.h"

namespace korvane::test {

// storage keeps the aligned copy after the call (for tests that look at what was parsed).
inline void parseDatagram(MIGInterpreter *interpreter, const std::vector<char> &octets, const QEXNtpTime &reception,
                          REDAWorker *worker, std::vector<uint32_t> *storage) {
  storage->assign((octets.size() + 3) / 4 + 1, 0);
  char *p = reinterpret_cast<char *>(storage->data());
  if (!octets.empty()) std::memcpy(p, octets.data(), octets.size());
  QEXNetioReceiverMessage message{};
  message.message.buffer.length = static_cast<int32_t>(octets.size());
  message.message.buffer.pointer = p;
  message.message.loaned_buffer_param = -1;
  message.receptionTime = reception;
  MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter, worker);
  ASSERT_NE(nullptr, ctx);
  MIGInterpreter_parse(interpreter, ctx, &message, worker);
}

inline void parseDatagram(MIGInterpreter *interpreter, const std::vector<char> &octets, const QEXNtpTime &reception,
                          REDAWorker *worker) {
  std::vector<uint32_t> storage;
  parseDatagram(interpreter, octets, reception, worker, &storage);
}

}  // namespace korvane::test
