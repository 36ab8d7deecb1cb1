// Test double of the network sender's send and capability query (see rtps/tests/sender_capture.h).
#include "rtps/tests/sender_capture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "containers/weak_reference.h"
#include "transports/plugin.h"

// The REDAWorker type is only passed through here by pointer, so a declaration is enough for the
// signatures below.
struct QEXNetioSenderDestinationGroup;
struct REDAWorker;

namespace korvane::test {
namespace {
// A single process-wide slot links the free functions below to the capture a test holds. The
// constructor fills it and the destructor sets it to null without looking at what it holds, so two
// captures must not be alive at once. It is atomic because sends may come from several threads.
std::atomic<SenderCapture *> g_active{nullptr};
// Only the address matters: it gives a non-null sender handle that is compared with null and never
// read through.
char g_fakeSender;
}  // namespace

SenderCapture::SenderCapture() { g_active.store(this); }
SenderCapture::~SenderCapture() { g_active.store(nullptr); }
QEXNetioSender *SenderCapture::sender() { return reinterpret_cast<QEXNetioSender *>(&g_fakeSender); }

// Returns a copy made under the lock, so the caller can walk the messages while other threads
// still record.
std::vector<CapturedMessage> SenderCapture::messages() const {
  std::lock_guard<std::mutex> g(mutex_);
  return messages_;
}
size_t SenderCapture::count() const {
  std::lock_guard<std::mutex> g(mutex_);
  return messages_.size();
}
void SenderCapture::clear() {
  std::lock_guard<std::mutex> g(mutex_);
  messages_.clear();
}
void SenderCapture::record(CapturedMessage m) {
  std::lock_guard<std::mutex> g(mutex_);
  messages_.push_back(std::move(m));
}

SenderCapture *activeSenderCapture() { return g_active.load(); }

}  // namespace korvane::test

using korvane::test::activeSenderCapture;

// Without a live capture or a sender the running test fails and both outputs stay unwritten.
// Otherwise the sizes are written even when queryResult asks for a failure.
int QEXNetioSender_queryLeastCommonCapability(QEXNetioSender *me, int32_t *message_size_max_out,
                                              int32_t *gather_send_buffer_count_max_out,
                                              QEXNetioSenderDestinationGroup *, const REDAWeakReference *, int,
                                              REDAWorker *) {
  korvane::test::SenderCapture *c = activeSenderCapture();
  if (c == nullptr || me == nullptr) {
    ADD_FAILURE() << "the network sender was reached without a capture";
    return 0;
  }
  *message_size_max_out = c->messageSizeMax.load();
  *gather_send_buffer_count_max_out = c->gatherCountMax.load();
  return c->queryResult.load() ? 1 : 0;
}

int QEXNetioSender_send(QEXNetioSender *me, QEXNetioSenderDestinationGroup *group,
                        const REDAWeakReference *, int destination_count, const ZOVA_Transport_Buffer *buffers,
                        int buffer_count, int32_t transport_priority, REDAWorker *) {
  korvane::test::SenderCapture *c = activeSenderCapture();
  if (c == nullptr || me == nullptr) {
    ADD_FAILURE() << "the network sender was reached without a capture";
    return 0;
  }
  korvane::test::CapturedMessage m;
  // The gather buffers are joined in order into one byte string, so tests see the datagram as it
  // would go out and do not depend on the caller's buffers afterwards.
  for (int i = 0; i < buffer_count; ++i) {
    EXPECT_GE(buffers[i].length, 0);
    m.bytes.insert(m.bytes.end(), buffers[i].pointer, buffers[i].pointer + buffers[i].length);
  }
  m.bufferCount = buffer_count;
  m.transportPriority = transport_priority;
  m.group = group;
  m.destinationCount = destination_count;
  // Recording comes before the configured result is returned, so a send that is told to fail still
  // shows up in messages().
  c->record(std::move(m));
  return c->sendResult.load() ? 1 : 0;
}
