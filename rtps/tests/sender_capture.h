// Test double of the network sender's send and capability query: every message the generator
// sends is captured as one contiguous datagram. A test installs a capture for its duration; a send
// without one fails the test.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct QEXNetioSender;

namespace korvane::test {

struct CapturedMessage {
  std::vector<char> bytes;
  int bufferCount = 0;
  int32_t transportPriority = 0;
  const void *group = nullptr;
  int destinationCount = 0;
};

class SenderCapture {
 public:
  SenderCapture();
  ~SenderCapture();
  SenderCapture(const SenderCapture &) = delete;
  SenderCapture &operator=(const SenderCapture &) = delete;

  // The sender pointer to hand to the generator.
  static QEXNetioSender *sender();

  std::vector<CapturedMessage> messages() const;
  size_t count() const;
  void clear();

  // What the destinations' send resources allow, and what the calls return.
  std::atomic<int32_t> messageSizeMax{0x7FFFFFFF};
  std::atomic<int32_t> gatherCountMax{0x7FFFFFFF};
  std::atomic<bool> sendResult{true};
  std::atomic<bool> queryResult{true};

  // Called by the double.
  void record(CapturedMessage m);

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedMessage> messages_;
};

// The installed capture, or null.
SenderCapture *activeSenderCapture();

}  // namespace korvane::test
