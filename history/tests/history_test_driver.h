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
  // Used when a request gives no positive size; newAllocator replaces it if the history states
  // one.
  int32_t bufferSize = 256;
  int32_t newAllocatorCalls = 0;
  int32_t deleteAllocatorCalls = 0;
  int32_t getBufferCalls = 0;
  int32_t returnBufferCalls = 0;
  int32_t failGetBufferAfter = -1;  // >= 0: getBuffer fails once this many more calls succeeded
  bool noStorage = false;           // getBuffer succeeds without storage (out of resources)
  // Buffers handed out and not yet returned. MemoryHistoryDriver::destroy() expects this to be
  // empty once the history is gone.
  std::set<char *> outstanding;
  int32_t faults = 0;

  // The handle is what newAllocator returned: the address of the allocator inside a
  // RecordingListener.
  static CountingAllocator *of(void *handle) { return static_cast<CountingAllocator *>(handle); }
  // Defined further down, because it needs the complete RecordingListener type.
  static void *newAllocator(ZOVA_WriterHistory_Listener *listener, int32_t, int32_t, int32_t);
  // Only counts and frees nothing, so buffers the history failed to return stay in outstanding,
  // where a test can see them after the history is destroyed.
  static void deleteAllocator(void *handle) { ++of(handle)->deleteAllocatorCalls; }
  static int getBuffer(void *handle, REDABuffer *buffer, uint16_t, int32_t size) {
    CountingAllocator *a = of(handle);
    ++a->getBufferCalls;
    // The failure happens once and then switches itself off. With 2, two calls succeed and count
    // down to 1 and 0, the third fails and resets the field to -1, and the fourth succeeds again.
    if (a->failGetBufferAfter == 0) {
      a->failGetBufferAfter = -1;
      return 0;
    }
    if (a->failGetBufferAfter > 0) {
      --a->failGetBufferAfter;
    }
    // Comes after the countdown, so calls without storage use it up too. The null pointer is not
    // put in outstanding, and returning it would therefore count as a fault.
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
    // erase gives 1 only for a buffer still handed out. Anything else is counted and left alone,
    // since freeing it a second time would corrupt the heap before the test could report it.
    if (a->outstanding.erase(buffer->pointer) != 1) {
      ++a->faults;
      return;
    }
    std::free(buffer->pointer);
  }
  // Releases what was never returned, so that a test failing on a leftover buffer does not leak it
  // as well.
  ~CountingAllocator() {
    for (char *p : outstanding) {
      std::free(p);
    }
  }
};

// The clock the history reads when no "now" is given.
struct FakeClock {
  QEXClock clock{};
  // The time stays here until advance() or a direct assignment changes it, so expiry and delays do
  // not depend on how fast the test runs.
  QEXNtpTime now{100, 0};
  FakeClock() { clock.getTime = &FakeClock::getTime; }
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    *t = reinterpret_cast<FakeClock *>(c)->now;
    return true;
  }
  void advance(int32_t sec, uint32_t frac = 0) { now = QEXNtpTime_add(now, QEXNtpTime{sec, frac}); }
};
// getTime casts a QEXClock pointer to FakeClock, which works only while clock is the first member;
// a reordering stops the build here.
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
  // Keyed by session id, with passes first and cacheable second.
  std::map<int32_t, std::pair<int32_t, int32_t>> filter;
  int32_t evaluateCalls = 0;

  // Works only for a listener whose listener_data was set by the constructor below. That is the
  // object's own address, so a RecordingListener must not be copied or moved once in use.
  static RecordingListener *of(ZOVA_WriterHistory_Listener *l) {
    return static_cast<RecordingListener *>(l->listener_data);
  }
  RecordingListener() {
    listener.listener_data = this;
    listener.allocator.newAllocator = &CountingAllocator::newAllocator;
    listener.allocator.deleteAllocator = &CountingAllocator::deleteAllocator;
    listener.allocator.getBuffer = &CountingAllocator::getBuffer;
    listener.allocator.returnBuffer = &CountingAllocator::returnBuffer;
    listener.initialize_sample =
        [](ZOVA_WriterHistory_Listener *l, ZOVA_WriterHistory_Sample *sample, ZOVA_WriterHistory_Instance *, int,
           void *, const ZOVA_WriterHistory_OriginalWriterInfo *, const ZOVA_WriterHistory_OriginalWriterInfo *, void *,
           const ZOVA_WriterHistory_WriteParams *, const void *userData) -> int {
      RecordingListener *me = of(l);
      // Counted before the failure test, so the counter includes calls that were told to fail.
      // With failInitializeSample at 2, the next two calls return 1 and leave the sample
      // untouched, and the third succeeds.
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
      // Same countdown as for samples, kept separately so that a test can fail the instance and
      // not the sample.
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
      // Copied with the explicit length, so zero octets inside a cookie survive and the text
      // outlives the history's buffer. A null cookie adds an empty string, which keeps one entry
      // per removed sample.
      of(l)->removedCookies.emplace_back(cookie->pointer != nullptr ? std::string(cookie->pointer, cookie->length)
                                                                    : std::string());
    };
    listener.on_replace_instance = [](ZOVA_WriterHistory_Listener *l, const MIGRtpsKeyHash *) -> int {
      ++of(l)->replaceInstanceCalls;
      return 0;
    };
  }
  // evaluate_sample stays null until this is called, so by default the history has no filter
  // callback to run.
  void enableEvaluate() {
    evaluate = true;
    listener.evaluate_sample = [](ZOVA_WriterHistory_Listener *l, const void *, ZOVA_WriterHistory_SampleMetadata *,
                                  int32_t sessionId, int32_t *passes, int32_t *cacheable) -> int {
      RecordingListener *me = of(l);
      ++me->evaluateCalls;
      // With filter[1] = {0, 1}, session 1 gets passes 0 and cacheable 1, while session 0, having
      // no entry, gets 1 and 1.
      auto it = me->filter.find(sessionId);
      *passes = it == me->filter.end() ? 1 : it->second.first;
      *cacheable = it == me->filter.end() ? 1 : it->second.second;
      return 0;
    };
  }
};

inline void *CountingAllocator::newAllocator(ZOVA_WriterHistory_Listener *listener, int32_t size, int32_t, int32_t) {
  // The allocator is found through listener_data, so the listener must be the one embedded in a
  // RecordingListener.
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
  // Copied in host byte order into the first four octets; the others keep their zeros, so distinct
  // numbers make distinct keys.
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
  // The allocator callbacks are copied by value, while the listener and enc are kept as pointers:
  // both must outlive the use of this property, and callbacks changed later in l do not reach the
  // copy.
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

#include "history/memory_plugin.h"
#include "platform/heap.h"

namespace korvane::history_test {

// An in-memory history with its plug-in, listener, clock and the loans the "driver" holds.
struct MemoryHistoryDriver {
  RecordingListener listener;
  FakeClock clock;
  ZOVA_WriterHistory_Plugin *plugin = nullptr;
  WriterHistoryMemory *wh = nullptr;
  // This array and the two size arrays have two entries each, but encapsulationCount starts at 1.
  // A test can raise it to 2 before create(); beyond that all three arrays must grow together.
  QEXEncapsulationInfo enc[2] = {{0x0001, 0, 0, 0}, {0x0007, 0, 0, 0}};
  ZOVA_WriterHistory_SizeAndAlignment sampleMax[2] = {{128, 4}, {128, 4}};
  ZOVA_WriterHistory_SizeAndAlignment keyMax[2] = {{0, 4}, {0, 4}};
  ZOVA_WriterHistory_Property property{};
  // Differs from virtualGuid, so unlike in HistoryHarness the writer and its virtual writer are
  // two identities.
  MIGRtpsGuid guid{0x01010101, 0x02020202, 0x03030303, 0x000001C2};
  MIGRtpsGuid virtualGuid{0x0A0A0A0A, 0x0B0B0B0B, 0x0C0C0C0C, 0x000001C2};
  COMMENDFilterStatusEx filter{};
  std::vector<ZOVA_WriterHistory_Sample *> lent;  // loans the driver still holds
  int payload = 42;

  MemoryHistoryDriver() {
    // Only the plug-in is made here. The history waits for create(), which leaves a test time to
    // change property or the listener first.
    EXPECT_EQ(0, ZOVA_WriterHistory_MemoryPlugin_create(&plugin));
    COMMENDFilterStatusEx_initialize(&filter, 32);
    property.singleInstance = 0;
    property.sampleCount = {4, -1, -1};
    property.instanceCount = {4, -1, -1};
    property.maxSamplesPerInstance = -1;
    property.instanceHashBuckets = 8;
    property.deadlinePeriod = {0x7FFFFFFF, 0xFFFFFFFFu};
    // Together with the depth of 1 this is keep-last: one sample per instance unless a test
    // changes it.
    property.historyKind = 0;
    property.historyDepth = 1;
    property.durabilityKind = 0;
    property.lifespan = {0x7FFFFFFF, 0xFFFFFFFFu};
    property.inlineQosMaxSize = 260;
    property.inlineQosAlignment = 4;
    property.minKeepDuration = {0, 0};
    property.maxKeepDuration = {0, 0};
    property.numberOfSessions = 1;
    property.maxBatches = -1;
    property.sourceTimestampTolerance = {0x7FFFFFFF, 0xFFFFFFFFu};
    property.encapsulationCount = 1;
    // This and the next two pointers refer to members of this object, so a copied driver would
    // still point into the original.
    property.encapsulationInfos = enc;
    property.serializedSampleMaxSizes = sampleMax;
    property.serializedKeyMaxSizes = keyMax;
    property.keyMaxInlineSize = -1;
    property.cookieMaxSize = 16;
    property.replaceUnackedSamples = 1;
    property.firstVirtualSn = ZOVA_WRITERHISTORY_AUTO_FIRST_VIRTUAL_SN;
    property.virtualWriterCount = {1, -1, -1};
    property.autopurgeUnregisteredInstancesDelay = {0x7FFFFFFF, 0xFFFFFFFFu};
    property.autopurgeDisposedInstancesDelay = {0x7FFFFFFF, 0xFFFFFFFFu};
    property.filterStatusCapacity = 32;
  }
  ~MemoryHistoryDriver() {
    // The history is destroyed while the filter status and plug-in it was given still exist; the
    // plug-in goes last because destroy_history is called through it.
    destroy();
    COMMENDFilterStatusEx_finalize(&filter);
    if (plugin != nullptr) {
      EXPECT_EQ(0, plugin->destroy(plugin));
    }
  }

  int32_t create() {
    ZOVA_WriterHistory_Handle *h = nullptr;
    const int32_t r = plugin->create_history(plugin, &h, &property, &listener.listener, &guid, &virtualGuid, nullptr,
                                             &clock.clock, nullptr);
    // Keeps the concrete type rather than the opaque handle, since checkInvariants() reads the
    // history's internal records.
    wh = WriterHistoryMemory_fromHandle(h);
    return r;
  }
  // Gives every loan back, destroys the history and checks nothing is left over.
  void destroy() {
    // Lets a test destroy early; the destructor's own call then ends here and does not repeat the
    // checks.
    if (wh == nullptr) {
      return;
    }
    // Loans go back first, so that the buffer checks below judge the history and not samples the
    // test was still holding.
    returnAll();
    EXPECT_EQ(0, plugin->destroy_history(plugin, wh));
    wh = nullptr;
    EXPECT_EQ(0u, listener.allocator.outstanding.size()) << "serialized-data buffers not given back";
    EXPECT_EQ(0, listener.allocator.faults) << "a buffer was given back twice or never handed out";
  }

  // One add; the samples it makes stay lent (in lent) unless keep is false.
  int32_t add(ZOVA_WriterHistory_SampleKind kind, uint32_t key, bool keep = false, const QEXNtpTime *source = nullptr,
              int32_t autoRegister = 1, const ZOVA_WriterHistory_OriginalWriterInfo *owi = nullptr,
              std::vector<ZOVA_WriterHistory_Sample *> *made = nullptr) {
    // The loop below reads count entries from these arrays, so a configuration must not let one
    // add make more than eight samples.
    ZOVA_WriterHistory_Sample *samples[8] = {};
    int32_t ids[8] = {};
    // Starts at -1 so that a failed add that never writes the count is caught by the check for 0;
    // the loop then simply does not run.
    int32_t count = -1;
    const MIGRtpsKeyHash k = keyHash(key);
    // Only data samples carry the payload's address; dispose, unregister and other kinds pass
    // null. With no source time given, null is passed on.
    const int32_t r = plugin->add_sample(plugin, &count, samples, ids, nullptr, nullptr, wh, kind, &k, source, nullptr,
                                         kind == ZOVA_WRITERHISTORY_DATA_SAMPLE ? &payload : nullptr, nullptr, &filter,
                                         nullptr, owi, nullptr, nullptr, 0, autoRegister, nullptr, nullptr);
    if (r != 0) {
      EXPECT_EQ(0, count) << "a failed add reports no sample";
    }
    for (int32_t i = 0; i < count; ++i) {
      // Recorded whether or not the loan is kept. When keep is false, the pointers in made are no
      // longer lent after this call, so a test may compare them but must not count on their
      // contents.
      if (made != nullptr) made->push_back(samples[i]);
      if (keep) {
        lent.push_back(samples[i]);
      } else {
        giveBack(samples[i]);
      }
    }
    return r;
  }
  int32_t giveBack(ZOVA_WriterHistory_Sample *s) {
    int32_t reusable = 0;
    // The null time makes the history read the FakeClock.
    return plugin->return_sample_loan(plugin, &reusable, wh, s, nullptr);
  }
  void returnAll() {
    for (ZOVA_WriterHistory_Sample *s : lent) {
      EXPECT_EQ(0, giveBack(s));
    }
    // Prevents a second return of the same loans. A test that calls giveBack() itself on a kept
    // sample must also take it out of lent, or it is returned again here.
    lent.clear();
  }
  // Protocol acknowledgement of a session up to (not including) sn.
  int32_t ackUpTo(int32_t session, int64_t firstUnacked, int32_t *reusable = nullptr) {
    int32_t r = 0;
    const REDASequenceNumber s = sn(firstUnacked);
    // The local r takes the result when the caller does not ask for it. With firstUnacked 4,
    // samples 1 to 3 of the session are acknowledged and 4 is not.
    const int32_t result = plugin->change_first_non_reclaimable_sn(plugin, reusable != nullptr ? reusable : &r, nullptr,
                                                                   wh, session, nullptr, 0, &s, nullptr);
    return result;
  }
  // The one sample numbered sn of a session acknowledged alone (make_sample_reclaimable).
  int32_t ackAlone(int32_t session, int64_t number) {
    int32_t reusable = 0;
    const REDASequenceNumber s = sn(number);
    return plugin->make_sample_reclaimable(plugin, &reusable, wh, nullptr, session, &s, nullptr);
  }
  int32_t nonReclaimable(int32_t session = -1) {
    // Starts at -1, so a call that writes no count cannot pass for a true zero.
    int32_t c = -1;
    EXPECT_EQ(0, plugin->get_non_reclaimable_samples_count(plugin, &c, wh, 1, &session));
    return c;
  }

  // The records recounted: every count the history keeps equals what its records say.
  void checkInvariants(const char *where = "") {
    // Adds the caller's label to each failure below, which tells repeated checks in one test
    // apart. The history must exist, since wh is followed directly.
    SCOPED_TRACE(where);
    int32_t samples = 0;
    int32_t counted = 0;
    // First pass: every stored entry is recounted from its own flags and lists, and the sums are
    // compared with the history's totals after the loop.
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&wh->_entryList); n != nullptr; n = n->next) {
      WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
      EXPECT_EQ(0, e->isRemoved);
      if (e->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
        samples += e->numberOfSamples;  // the end-of-set marker is no sample
      }
      // The first matching case wins: nothing for an end-of-set marker, the whole entry while a
      // session still lacks the protocol acknowledgement, the whole entry for a not-alive one
      // still linked, and otherwise sample by sample.
      int32_t expected = 0;
      if (e->kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
        expected = 0;
      } else if (e->protocolUnackedSessionCount > 0) {
        expected = e->numberOfSamples;
      } else if (WriterHistoryMemory_isNotAlive(e->kind) && e->notAliveNode.node.inlineList != nullptr) {
        // A linked node has a non-null inlineList, so this holds a not-alive entry's samples as
        // non-reclaimable for as long as it sits in that list, even when fully acknowledged by the
        // protocol.
        expected = e->numberOfSamples;
      } else {
        for (REDAInlineListNode *v = REDAInlineList_getFirst(&e->sampleInfoList); v != nullptr; v = v->next) {
          auto *vs = reinterpret_cast<WriterHistoryMemoryVirtualSample *>(v);
          // A virtual sample is released only when both flags are set. Of three samples, one with
          // both flags, one with isAppAcked alone and one with neither, expected becomes 2.
          expected += (vs->isAppAcked && vs->isDurAcked) ? 0 : 1;
        }
      }
      EXPECT_EQ(expected, e->nonReclaimableCounted) << "entry " << val(e->virtualSn);
      // Adds the recounted value rather than the entry's stored one, so the total checked later
      // does not inherit an error from the entry.
      counted += expected;
      EXPECT_GE(e->protocolUnackedSessionCount, 0);
      // The links and the session samples' entry slots point at each other.
      int32_t links = 0;
      for (REDAInlineListNode *l = REDAInlineList_getFirst(&e->sessionSampleInfoList); l != nullptr; l = l->next) {
        auto *info = reinterpret_cast<SessionSampleInfo *>(l);
        // A link without a session sample is an unused slot and is not part of the count.
        if (info->sessionSample == nullptr) continue;
        ++links;
        // An ASSERT, not an EXPECT, because the next line uses the index: a bad one ends the whole
        // check instead of reading past the entries.
        ASSERT_LT(info->entryIndex, info->sessionSample->numberOfVirtualSamples);
        EXPECT_EQ(e, info->sessionSample->entries[info->entryIndex]);
      }
      EXPECT_EQ(links, e->sessionSampleInfoCount);
    }
    EXPECT_EQ(samples, wh->_sampleCount) << "stored samples";
    // The published statistics must follow the internal count, and the peak may be higher but
    // never lower.
    EXPECT_EQ(wh->_sampleCount, wh->_statistics->sampleCount);
    EXPECT_GE(wh->_statistics->sampleCountPeak, wh->_sampleCount);
    EXPECT_EQ(counted, wh->_nonReclaimableSampleCount) << "non-reclaimable samples";
    EXPECT_GE(wh->_nonReclaimableSampleCount, 0);
    int32_t instances = 0;
    REDASkiplistNode *node = nullptr;
    // Second pass: each instance's counts are compared with the entries in its own list.
    REDAHashedSkiplist_gotoTopNode(wh->keyedList, &node);
    while (REDAHashedSkiplist_gotoNextNode(wh->keyedList, &node)) {
      auto *i = static_cast<WriterHistoryMemoryInstanceEntry *>(node->userData);
      ++instances;
      int32_t count = 0;
      int32_t nonReclaimable = 0;
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&i->sampleList); n != nullptr; n = n->next) {
        WriterHistoryMemoryEntry *e = WriterHistoryMemoryEntry_fromNode(n);
        count += e->numberOfSamples;
        nonReclaimable += e->nonReclaimableCounted;
      }
      // With a single instance, the sums over its list are replaced by the totals of the first
      // pass, so its counts must equal those of the whole history.
      if (wh->_property.singleInstance) {
        count = samples;
        nonReclaimable = counted;
      }
      EXPECT_EQ(count, i->count) << "instance samples";
      EXPECT_EQ(nonReclaimable, i->nonReclaimableCount) << "instance non-reclaimable samples";
      EXPECT_EQ(0, i->removed);
      // A non-null inlineList shows that the instance is linked into a state list; which list it
      // is does not matter here.
      EXPECT_NE(nullptr, i->stateNode.node.inlineList) << "an instance is in one state list";
    }
    EXPECT_EQ(instances, wh->_instanceCount);
    // Third pass: the same idea from the sessions' side, where each session sample points back at
    // the entries it carries.
    for (uint32_t s = 0; s < wh->_sessionManager->numberOfSessions; ++s) {
      WriterHistorySession *session = &wh->_sessionManager->_sessions[s];
      int32_t nonReclaimable = 0;
      // Hides the sn() helper until the end of this loop body.
      REDASkiplistNode *sn = nullptr;
      REDASkiplist_gotoTopNode(&session->sampleList, &sn);
      while (REDASkiplist_gotoNextNode(&session->sampleList, &sn)) {
        auto *sample = static_cast<ZOVA_WriterHistory_Sample *>(sn->userData);
        EXPECT_EQ(0, sample->isRemoved);
        int32_t entries = 0;
        // Adds 1 for each slot still filled. With three slots of which the middle one is null,
        // entries is 2, and remainingEntryCount must say the same.
        for (int32_t k = 0; k < sample->numberOfVirtualSamples; ++k) entries += sample->entries[k] != nullptr;
        EXPECT_EQ(entries, sample->remainingEntryCount);
        // A session sample whose last entry is gone must have left the list, so zero here means it
        // was not removed.
        EXPECT_GT(entries, 0) << "a stored session sample carries an entry";
        // Both flags are needed: a sample that is acknowledged but not yet reclaimable still
        // counts. End-of-set markers are left out, as in the first pass.
        if (!(sample->isAcked && sample->isReclaimable) && sample->kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
          ++nonReclaimable;
        }
      }
      // Compared session by session and not added up against the history's total, which counts
      // entries rather than session samples.
      EXPECT_EQ(nonReclaimable, session->nonReclaimableCount) << "session " << s;
    }
  }
};

}  // namespace korvane::history_test
