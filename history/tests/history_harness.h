// A whole in-memory writer history driven through its plug-in record, as the writer-history driver
// drives it: a plain listener whose serialized-data buffers come from the heap, an injected clock,
// and the few operations a writer performs (write, dispose, unregister, acknowledge, lend, prune).
// Used by the property test and the benchmark; it needs no test framework.
#pragma once

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "history/memory_plugin.h"
#include "history/writer_history.h"
#include "rtps/app_ack.h"
#include "rtps/filter_status.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"

namespace korvane::history_harness {

// Drives a real in-memory history through the function pointers of its plug-in record, so that a
// test can act as the writer. create() turns a HarnessConfig into the plug-in's property and must
// come before the operations; destroy() ends the history and may be called again. The history
// calls back into the same object for the time and for serialized-data buffers, so the clock, the
// listener and the set of outstanding buffers are shared between both sides. Results are the
// plug-in's codes, with 0 for success. Time stands still at clock.now until the caller changes it.
struct HarnessConfig {
  bool keepAll = false;
  bool appAck = false;  // the history tracks application acknowledgement
  int32_t depth = 1;
  bool durable = false;
  int32_t maxSamples = -1;
  int32_t maxInstances = -1;
  QEXNtpTime lifespan = {0x7FFFFFFF, 0xFFFFFFFFu};
  int32_t buckets = 1;
  int32_t initialSamples = 16;
  int32_t initialInstances = 4;
};

struct HistoryHarness {
  struct Clock {
    // Must stay the first member: getTime receives a pointer to this field and casts it back to
    // the enclosing Clock to reach now.
    QEXClock clock{};
    QEXNtpTime now{100, 0};
  };
  Clock clock;
  // Both pointers are owned here, set by create() and nulled by destroy(). The history must go
  // before the plug-in, because destroy_history is reached through the plug-in record.
  ZOVA_WriterHistory_Plugin *plugin = nullptr;
  ZOVA_WriterHistory_Handle *history = nullptr;
  ZOVA_WriterHistory_Listener listener{};
  QEXEncapsulationInfo encapsulation{};
  ZOVA_WriterHistory_SizeAndAlignment sampleSize{64, 4};
  ZOVA_WriterHistory_SizeAndAlignment keySize{20, 4};
  MIGRtpsGuid writerGuid{{0x0A0B0C0Du, 1, 2}, 0x00000102u};
  // The serialized-data buffers handed out and not returned; the allocator owns them, so deleting
  // it frees what is left, as a pool does.
  std::set<char *> outstanding;
  int32_t bufferFaults = 0;  // returns of a buffer not handed out
  COMMENDFilterStatusEx filterStatus{};
  int userData = 0;  // what a written sample's user data points at

  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    *t = reinterpret_cast<Clock *>(c)->now;
    return true;
  }

  HistoryHarness() {
    COMMENDFilterStatusEx_initialize(&filterStatus, 32);
    clock.clock.getTime = &HistoryHarness::getTime;
    listener.listener_data = this;
    // The allocator handle is the harness itself, taken from listener_data. The three requested
    // sizes are ignored, since getBuffer sizes each buffer on its own.
    listener.allocator.newAllocator = [](ZOVA_WriterHistory_Listener *l, int32_t, int32_t, int32_t) -> void * {
      return l->listener_data;
    };
    // Frees what the history did not return and empties the set. A buffer returned after this
    // point is no longer in the set, so it counts in bufferFaults.
    listener.allocator.deleteAllocator = [](void *handle) { static_cast<HistoryHarness *>(handle)->freeBuffers(); };
    listener.allocator.getBuffer = [](void *handle, REDABuffer *buffer, uint16_t, int32_t size) -> int {
      // A request of zero or less gets 64 octets, the same as the size in sampleSize; a request
      // for 100 gets exactly 100.
      const int32_t n = size > 0 ? size : 64;
      buffer->pointer = static_cast<char *>(std::malloc(static_cast<size_t>(n)));
      buffer->length = n;
      // Here 0 means failure and 1 success, the reverse of the sample and instance callbacks
      // below. The null pointer is reported before it can enter outstanding.
      if (buffer->pointer == nullptr) {
        return 0;
      }
      static_cast<HistoryHarness *>(handle)->outstanding.insert(buffer->pointer);
      return 1;
    };
    listener.allocator.returnBuffer = [](void *handle, REDABuffer *buffer, uint16_t) {
      HistoryHarness *h = static_cast<HistoryHarness *>(handle);
      // The erase doubles as the ownership test: it yields 1 only for a buffer currently handed
      // out. An unknown or repeated return is counted and not freed, so the run goes on and the
      // test can check bufferFaults at the end.
      if (h->outstanding.erase(buffer->pointer) != 1) {
        ++h->bufferFaults;
        return;
      }
      std::free(buffer->pointer);
    };
    listener.initialize_sample = [](ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *sample,
                                    ZOVA_WriterHistory_Instance *, int, void *,
                                    const ZOVA_WriterHistory_OriginalWriterInfo *,
                                    const ZOVA_WriterHistory_OriginalWriterInfo *, void *,
                                    const ZOVA_WriterHistory_WriteParams *, const void *userData) -> int {
      // Keeps only the pointer, so the user data must outlive the sample; write() passes the
      // address of a member for that reason.
      sample->userData = userData;
      return 0;
    };
    listener.finalize_sample = [](ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *) -> int { return 0; };
    listener.initialize_instance = [](ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Instance *, int,
                                      const void *) -> int { return 0; };
    listener.finalize_instance = [](ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Instance *) -> int { return 0; };
  }
  // Copying is barred because listener_data holds this object's address and outstanding owns raw
  // memory: a copy would call back into the original and free the same buffers twice.
  HistoryHarness(const HistoryHarness &) = delete;
  HistoryHarness &operator=(const HistoryHarness &) = delete;
  ~HistoryHarness() {
    // The history goes first, while the listener, the buffer set and the filter status it was
    // given still exist. After an explicit destroy() this call finds null pointers and does
    // nothing.
    destroy();
    freeBuffers();
    COMMENDFilterStatusEx_finalize(&filterStatus);
  }
  void freeBuffers() {
    for (char *p : outstanding) {
      std::free(p);
    }
    // Clearing makes a second call harmless: deleteAllocator runs this during the history's
    // teardown and the destructor runs it again.
    outstanding.clear();
  }

  // The writer's history property for the configuration (the encapsulation and sizes are the
  // harness's own, so the property is valid while the harness lives).
  ZOVA_WriterHistory_Property property(const HarnessConfig &c) {
    ZOVA_WriterHistory_Property p{};
    p.singleInstance = 0;
    p.sampleCount = {c.initialSamples, c.maxSamples, -1};
    p.instanceCount = {c.initialInstances, c.maxInstances, -1};
    p.maxSamplesPerInstance = -1;
    p.instanceHashBuckets = c.buckets;
    p.replaceUnackedSamples = 0;
    p.deadlinePeriod = {0x7FFFFFFF, 0xFFFFFFFFu};
    p.historyKind = c.keepAll ? 1 : 0;
    p.historyDepth = c.depth;
    p.durabilityKind = c.durable ? 1 : 0;
    p.lifespan = c.lifespan;
    p.inlineQosAlignment = 4;
    p.minKeepDuration = {0, 0};
    p.maxKeepDuration = {0, 0};
    p.numberOfSessions = 1;
    p.batchDataAlignment = 4;
    p.batchSampleInfoAlignment = 4;
    p.maxBatches = -1;
    p.reserved2 = -1;
    p.sourceTimestampTolerance = {0x7FFFFFFF, 0xFFFFFFFFu};
    // Set on the member, not on p, because p only points at it; the count of 1 below matches the
    // single encapsulation, sample size and key size.
    encapsulation.encapsulationId = 1;
    p.encapsulationCount = 1;
    p.encapsulationInfos = &encapsulation;
    p.serializedSampleMaxSizes = &sampleSize;
    p.serializedKeyMaxSizes = &keySize;
    p.keyMaxInlineSize = -1;
    p.cookieMaxSize = 0;
    p.firstVirtualSn = ZOVA_WRITERHISTORY_AUTO_FIRST_VIRTUAL_SN;
    p.remoteReaderCountMax = -1;
    p.virtualWriterCount = {2, -1, -1};
    p.supportsAppAck = c.appAck ? 1 : 0;
    // Room for four acknowledging readers when tracking is on, and none otherwise.
    p.appAckRemoteReaderCount = c.appAck ? 4 : 0;
    p.accessScope = 1;
    p.autopurgeUnregisteredInstancesDelay = {0x7FFFFFFF, 0xFFFFFFFFu};
    p.autopurgeDisposedInstancesDelay = {0x7FFFFFFF, 0xFFFFFFFFu};
    p.filterStatusCapacity = 32;
    return p;
  }

  int32_t create(const HarnessConfig &c) {
    const ZOVA_WriterHistory_Property p = property(c);
    int32_t rc = ZOVA_WriterHistory_MemoryPlugin_create(&plugin);
    // If the second creation step fails instead, plugin stays set and destroy() still releases it.
    if (rc != 0) {
      return rc;
    }
    // writerGuid is passed both as the writer's own and as its virtual GUID, which is why appAck()
    // can name the same GUID for the virtual writer.
    return plugin->create_history(plugin, &history, &p, &listener, &writerGuid, &writerGuid, nullptr, &clock.clock,
                                  nullptr);
  }

  void destroy() {
    if (history != nullptr) {
      plugin->destroy_history(plugin, history);
      history = nullptr;
    }
    if (plugin != nullptr) {
      plugin->destroy(plugin);
      plugin = nullptr;
    }
  }

  static MIGRtpsKeyHash keyHash(uint32_t instance) {
    MIGRtpsKeyHash k{};
    // The number fills the first four octets in host byte order and the rest stay zero, so
    // different numbers give different keys, and the same number gives the same key in write() and
    // registerInstance().
    std::memcpy(k.value, &instance, sizeof instance);
    k.length = 16;
    return k;
  }

  // add_sample of the given kind for the instance, at the clock's time.
  int32_t write(ZOVA_WriterHistory_SampleKind kind, uint32_t instance) {
    const MIGRtpsKeyHash key = keyHash(instance);
    int32_t count = 0;
    int32_t session = 0;
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber firstSn{};
    REDASequenceNumber firstVirtualSn{};
    // One sample slot is enough because property() sets one session. The clock's time serves as
    // source timestamp and as current time, and the instance is registered automatically if need
    // be. A refusal comes back as the code, and the property test then does not advance its
    // expected sequence number.
    return plugin->add_sample(plugin, &count, &sample, &session, &firstSn, &firstVirtualSn, history, kind, &key,
                              &clock.now, nullptr, &userData, nullptr, &filterStatus, nullptr, nullptr, nullptr,
                              &clock.now, 0, 1, nullptr, nullptr);
  }

  int32_t registerInstance(uint32_t instance) {
    const MIGRtpsKeyHash key = keyHash(instance);
    return plugin->register_instance(plugin, history, &key, nullptr, &clock.now, &clock.now);
  }

  // Every sample below firstNonReclaimableSn is acknowledged (by every reader).
  int32_t acknowledge(int64_t firstNonReclaimableSn) {
    int32_t reusable = 0;
    REDASequenceNumber virtualSn{};
    const REDASequenceNumber sn = REDASequenceNumber_fromInt64(firstNonReclaimableSn);
    // The bound is exclusive: passing 5 acknowledges 1 to 4 in session 0, the only one configured.
    return plugin->change_first_non_reclaimable_sn(plugin, &reusable, &virtualSn, history, 0, nullptr, 0, &sn,
                                                   &clock.now);
  }

  // make_sample_reclaimable: the one sample numbered sn is acknowledged alone.
  int32_t acknowledgeOne(int64_t sn) {
    int32_t reusable = 0;
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    return plugin->make_sample_reclaimable(plugin, &reusable, history, nullptr, 0, &s, &clock.now);
  }

  // The reader number is part of the GUID prefix, so assertAppAckReader(1) and appAck(1, ...) name
  // the same reader.
  static MIGRtpsGuid readerGuid(uint32_t reader) { return MIGRtpsGuid{{0x0E0E0E0Eu, 7, reader}, 0x00000107u}; }

  // assert_remote_reader of an application-acknowledging reader.
  int32_t assertAppAckReader(uint32_t reader) {
    int32_t reusable = 0;
    const MIGRtpsGuid g = readerGuid(reader);
    return plugin->assert_remote_reader(plugin, &reusable, history, &g, &g, nullptr, 1, 0, 1);
  }

  // assert_app_ack: the reader acknowledges the given virtual sequence numbers of this writer.
  int32_t appAck(uint32_t reader, REDASequenceNumberIntervalList *intervals) {
    MIGRtpsAppAckPerVirtualWriter content{};
    // The content is built from the caller's interval list, which must live through the call. If
    // building fails, 2 is returned without calling the plug-in, so a caller testing for 0 still
    // sees a failure.
    if (!MIGRtpsAppAckPerVirtualWriter_initialize(&content, &writerGuid, intervals, nullptr, 0)) {
      return 2;
    }
    int32_t reusable = 0;
    const MIGRtpsGuid g = readerGuid(reader);
    return plugin->assert_app_ack(plugin, &reusable, history, &content, &g, &g, 0, &clock.now, nullptr);
  }

  // Expiry is judged at clock.now, so move the clock first: with a lifespan of 8 seconds, a sample
  // written at 100 is due once now reaches 108.
  int32_t prune() {
    int32_t reusable = 0;
    return plugin->prune_lifespan_expired_samples(plugin, &reusable, history, &clock.now, 0);
  }

  // find_sample: the sample lent, or null with the result in rc_out.
  ZOVA_WriterHistory_Sample *lend(int64_t sn, int32_t *rc_out = nullptr) {
    ZOVA_WriterHistory_Sample *sample = nullptr;
    REDASequenceNumber a{}, b{}, c{}, d{};
    const REDASequenceNumber request = REDASequenceNumber_fromInt64(sn);
    // Each successful call adds a loan that needs its own giveBack(), even when the same sample is
    // lent twice. The four sequence numbers the plug-in also reports are dropped.
    const int32_t rc = plugin->find_sample(plugin, &sample, &a, &b, &c, &d, history, 0, &request, nullptr, &clock.now);
    if (rc_out != nullptr) {
      *rc_out = rc;
    }
    return rc == 0 ? sample : nullptr;
  }

  int32_t giveBack(ZOVA_WriterHistory_Sample *sample) {
    int32_t reusable = 0;
    return plugin->return_sample_loan(plugin, &reusable, history, sample, &clock.now);
  }

  // The samples the history holds, in order: (sequence number, kind).
  std::vector<std::pair<int64_t, int32_t>> held() {
    std::vector<std::pair<int64_t, int32_t>> out;
    const REDASequenceNumber first = REDASequenceNumber_fromInt64(1);
    // No iteration is open when this fails, so the early return skips end_sample_iteration. The
    // caller then gets an empty list, the same as for an empty history.
    if (plugin->begin_sample_iteration(plugin, history, 0, &first, 1) != 0) {
      return out;
    }
    ZOVA_WriterHistory_Sample *sample = nullptr;
    while (plugin->next_sample(plugin, &sample, history, 0) == 0 && sample != nullptr) {
      // Number and kind are copied out at once, so the result stays valid after the iteration ends
      // and after the samples are removed.
      out.emplace_back(REDASequenceNumber_toInt64(sample->sn), sample->kind);
    }
    plugin->end_sample_iteration(plugin, history, 0);
    return out;
  }
};

}  // namespace korvane::history_harness
