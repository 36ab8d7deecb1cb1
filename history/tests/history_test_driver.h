// Test driver of the writer histories: a counting serialized-data allocator, an injected clock, a
// recording listener, property builders, and an invariant checker that recounts the in-memory
// history's samples from its records.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "history/memory_history.h"
#include "history/session_manager.h"
#include "history/writer_history.h"

namespace korvane::history_test {

// The serialized-data allocator: every buffer from the heap, counted; a buffer returned twice or
// never handed out is recorded as a fault.
struct CountingAllocator {
  int32_t bufferSize = 256;
  int32_t newAllocatorCalls = 0;
  int32_t deleteAllocatorCalls = 0;
  int32_t getBufferCalls = 0;
  int32_t returnBufferCalls = 0;
  int32_t failGetBufferAfter = -1;  // >= 0: getBuffer fails once this many more calls succeeded
  bool noStorage = false;           // getBuffer succeeds without storage (out of resources)
  std::set<char *> outstanding;
  int32_t faults = 0;

  static CountingAllocator *of(void *handle) { return static_cast<CountingAllocator *>(handle); }
  static void *newAllocator(ZOVA_WriterHistory_Listener *listener, int32_t, int32_t, int32_t);
  static void deleteAllocator(void *handle) { ++of(handle)->deleteAllocatorCalls; }
  static int getBuffer(void *handle, REDABuffer *buffer, uint16_t, int32_t size) {
    CountingAllocator *a = of(handle);
    ++a->getBufferCalls;
    if (a->failGetBufferAfter == 0) {
      a->failGetBufferAfter = -1;
      return 0;
    }
    if (a->failGetBufferAfter > 0) {
      --a->failGetBufferAfter;
    }
    if (a->noStorage) {
      buffer->pointer = nullptr;
      buffer->length = 0;
      return 1;
    }
    const int32_t n = size > 0 ? size : a->bufferSize;
    buffer->pointer = static_cast<char *>(std::malloc(static_cast<size_t>(n)));
    buffer->length = n;
    a->outstanding.insert(buffer->pointer);
    return 1;
  }
  static void returnBuffer(void *handle, REDABuffer *buffer, uint16_t) {
    CountingAllocator *a = of(handle);
    ++a->returnBufferCalls;
    if (a->outstanding.erase(buffer->pointer) != 1) {
      ++a->faults;
      return;
    }
    std::free(buffer->pointer);
  }
  ~CountingAllocator() {
    for (char *p : outstanding) {
      std::free(p);
    }
  }
};

// The clock the history reads when no "now" is given.
struct FakeClock {
  QEXClock clock{};
  QEXNtpTime now{100, 0};
  FakeClock() { clock.getTime = &FakeClock::getTime; }
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    *t = reinterpret_cast<FakeClock *>(c)->now;
    return true;
  }
  void advance(int32_t sec, uint32_t frac = 0) { now = QEXNtpTime_add(now, QEXNtpTime{sec, frac}); }
};
static_assert(offsetof(FakeClock, clock) == 0);

// The driver's side of the listener: records what the history calls and can be told to fail.
struct RecordingListener {
  ZOVA_WriterHistory_Listener listener{};
  CountingAllocator allocator;
  int32_t initializeSampleCalls = 0;
  int32_t finalizeSampleCalls = 0;
  int32_t initializeInstanceCalls = 0;
  int32_t finalizeInstanceCalls = 0;
  int32_t closeBatchCalls = 0;
  int32_t finalizeInBatchCalls = 0;
  int32_t replaceInstanceCalls = 0;
  int32_t failInitializeSample = 0;    // the next n calls fail
  int32_t failInitializeInstance = 0;  // the next n calls fail
  std::vector<std::string> removedCookies;
  // evaluate_sample: passes and cacheable per session; absent sessions pass and are cacheable.
  bool evaluate = false;
  std::map<int32_t, std::pair<int32_t, int32_t>> filter;
  int32_t evaluateCalls = 0;

  static RecordingListener *of(ZOVA_WriterHistory_Listener *l) {
    return static_cast<RecordingListener *>(l->listener_data);
  }
  RecordingListener() {
    listener.listener_data = this;
    listener.allocator.newAllocator = &CountingAllocator::newAllocator;
    listener.allocator.deleteAllocator = &CountingAllocator::deleteAllocator;
    listener.allocator.getBuffer = &CountingAllocator::getBuffer;
    listener.allocator.returnBuffer = &CountingAllocator::returnBuffer;
    listener.initialize_sample = [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Sample *sample,
                                    ZOVA_WriterHistory_Instance *, int, void *,
                                    const ZOVA_WriterHistory_OriginalWriterInfo *,
                                    const ZOVA_WriterHistory_OriginalWriterInfo *, void *,
                                    const ZOVA_WriterHistory_WriteParams *, const void *userData) -> int {
      RecordingListener *me = of(l);
      ++me->initializeSampleCalls;
      if (me->failInitializeSample > 0) {
        --me->failInitializeSample;
        return 1;
      }
      sample->userData = userData;
      return 0;
    };
    listener.finalize_sample = [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Sample *) -> int {
      ++of(l)->finalizeSampleCalls;
      return 0;
    };
    listener.initialize_instance = [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Instance *, int,
                                      const void *) -> int {
      RecordingListener *me = of(l);
      ++me->initializeInstanceCalls;
      if (me->failInitializeInstance > 0) {
        --me->failInitializeInstance;
        return 1;
      }
      return 0;
    };
    listener.finalize_instance = [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Instance *) -> int {
      ++of(l)->finalizeInstanceCalls;
      return 0;
    };
    listener.on_remove_sample = [](ZOVA_WriterHistory_Listener *l, const REDABuffer *cookie) {
      of(l)->removedCookies.emplace_back(cookie->pointer != nullptr ? std::string(cookie->pointer, cookie->length)
                                                                   : std::string());
    };
    listener.on_replace_instance = [](ZOVA_WriterHistory_Listener *l, const MIGRtpsKeyHash *) -> int {
      ++of(l)->replaceInstanceCalls;
      return 0;
    };
  }
  void enableEvaluate() {
    evaluate = true;
    listener.evaluate_sample = [](ZOVA_WriterHistory_Listener *l, const void *, ZOVA_WriterHistory_SampleMetadata *,
                                  int32_t sessionId, int32_t *passes, int32_t *cacheable) -> int {
      RecordingListener *me = of(l);
      ++me->evaluateCalls;
      auto it = me->filter.find(sessionId);
      *passes = it == me->filter.end() ? 1 : it->second.first;
      *cacheable = it == me->filter.end() ? 1 : it->second.second;
      return 0;
    };
  }
};

inline void *CountingAllocator::newAllocator(ZOVA_WriterHistory_Listener *listener, int32_t size, int32_t, int32_t) {
  CountingAllocator *a = &RecordingListener::of(listener)->allocator;
  ++a->newAllocatorCalls;
  if (size > 0) {
    a->bufferSize = size;
  }
  return a;
}

// A key hash whose 16 octets spell the number.
inline MIGRtpsKeyHash keyHash(uint32_t n) {
  MIGRtpsKeyHash k{};
  std::memcpy(k.value, &n, sizeof(n));
  k.length = 16;
  return k;
}

inline REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }
inline int64_t val(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// The session-manager property of a history with the given sessions and no batching.
inline WriterHistorySessionManagerProperty sessionManagerProperty(RecordingListener *l, int32_t sessions,
                                                                  QEXEncapsulationInfo *enc) {
  WriterHistorySessionManagerProperty p{};
  p.numberOfSessions = sessions;
  p.sampleSize = sizeof(ZOVA_WriterHistory_Sample);
  p.sampleAlignment = 8;
  p.serializedDataMaxSize = 256;
  p.serializedDataAlignment = 4;
  p.inlineQosMaxSize = 260;
  p.inlineQosAlignment = 4;
  p.initialSamples = 4;
  p.maxSamples = -1;
  p.reserved1 = p.reserved2 = -1;
  p.maxBatches = -1;
  p.minKeepDuration = QEXNtpTime{0, 0};
  p.maxKeepDuration = QEXNtpTime{0, 0};
  p.historyMaxSamples = -1;
  p.allocator = l->listener.allocator;
  p.listener = &l->listener;
  p.encapsulationCount = 1;
  p.encapsulationInfos = enc;
  p.cookieMaxSize = 16;
  p.filterStatusCapacity = 32;
  p.writerSideFiltering = 0;
  return p;
}

}  // namespace korvane::history_test
