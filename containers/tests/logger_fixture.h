// Test fixture of the advanced logger: a worker factory, a per-thread worker found through a
// thread-local variable, an injected clock, the logger initialized and installed, and a caller's
// device that records every line it is given. Everything is undone at the end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "containers/logger.h"
#include "containers/tests/event_test_support.h"

namespace korvane::test {

// A caller's device (kind 101) that records its lines and its closing.
struct RecordingDevice : ADVLOGLoggerDevice {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<int32_t> levels;
  int closed = 0;
  std::function<void(const ADVLOGMessageInfo *)> onWrite;  // runs inside the write

  RecordingDevice() : ADVLOGLoggerDevice{} {
    _kind = 101;
    _write = &write;
    _close = &close;
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> g(mutex);
    return lines;
  }
  static void write(ADVLOGLoggerDevice *device, REDAWorker *, const ADVLOGMessageInfo *message) {
    auto *me = static_cast<RecordingDevice *>(device);
    {
      std::lock_guard<std::mutex> g(me->mutex);
      me->lines.emplace_back(message->_text);
      me->levels.push_back(message->_level);
    }
    if (me->onWrite) {
      me->onWrite(message);
    }
  }
  static void close(ADVLOGLoggerDevice *device, int32_t) { ++static_cast<RecordingDevice *>(device)->closed; }
};

inline thread_local REDAWorker *tl_loggerWorker = nullptr;

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(16);
    ASSERT_NE(nullptr, factory);
    clock.set(QEXNtpTime{100, 0});
    callbacks.getWorker = [](ADVLOGLoggerThreadCallbacks *) { return tl_loggerWorker; };
    callbacks.initializeThread = [](ADVLOGLoggerThreadCallbacks *, REDAWorker *worker) { tl_loggerWorker = worker; };
    callbacks.param = this;
    ASSERT_EQ(1, ADVLOGLogger_init(factory, &callbacks, clock.clock(), QEXOsapiThread_getTssFactory()));
    ASSERT_EQ(1, ADVLOGLogger_installOutputFunctions());
    QEXCdrLog_getBitmaps(&cdrSub_, &cdrInst_);
    QEXCdrLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    ADVLOGLog_getBitmaps(&advSub_, &advInst_);
    ADVLOGLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    savedGlobalMask = ADVLOGLogger_getPrintMask(nullptr, 0);
    worker = REDAWorkerFactory_createWorker(factory, "main");
    ASSERT_NE(nullptr, worker);
    tl_loggerWorker = worker;
  }
  void TearDown() override {
    QEXCdrLog_setBitmaps(cdrSub_, cdrInst_);
    ADVLOGLog_setBitmaps(advSub_, advInst_);
    ADVLOGLogger_setPrintMask(savedGlobalMask, nullptr, 0);
    tl_loggerWorker = nullptr;
    ADVLOGLogger_uninstallOutputFunctions();
    EXPECT_EQ(1, ADVLOGLogger_finalize(factory));
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
  // Logs text at a level through a module whose masks the fixture enabled; the line is
  // "logLine:<text>\n".
  static void logAt(uint32_t level, const char *text) {
    QEXLog_emit(QEXCdrLog_g_module, 0x1, level, "logLine", &QEX_LOG_ANY_s, text);
  }

  REDAWorkerFactory *factory = nullptr;
  FakeClock clock;
  ADVLOGLoggerThreadCallbacks callbacks{};
  REDAWorker *worker = nullptr;
  uint32_t savedGlobalMask = 0;
  // Devices live as long as the fixture, since finalize closes what is still in a slot.
  RecordingDevice devices[4];

 private:
  uint32_t cdrSub_ = 0, cdrInst_ = 0, advSub_ = 0, advInst_ = 0;
};

}  // namespace korvane::test
