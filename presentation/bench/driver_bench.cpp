// Samples per second of the writer-history driver's write add (addWrite and the return of the
// history's loan) for keyed samples of 64 octets and 8 KiB over the in-memory history, beside the
// history's own add_sample on the same history in the same run. The history's add calls back into
// the driver to prepare the sample (serialization, key hash and inline QoS), so the ratio of the
// two is the cost of the driver's adapter around the history: the original-writer and window
// checks, the key hash of the handle, the mapping of the result, the loan's return.
//
// KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "containers/worker.h"
#include "history/memory_plugin.h"
#include "platform/clock.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "presentation/writer/ps_writer.h"

namespace {

using korvane::test::makeTestSample;
using korvane::test::TestType;
using korvane::test::TestTypeKind;
using korvane::test::TestTypeSample;

int onRemoved(PRESWriterHistoryDriverListener *, const REDABuffer *, PRESWriterHistoryDriverListenerStorage *) {
  return 1;
}
int onReplaced(PRESWriterHistoryDriverListener *, const MIGRtpsKeyHash *, PRESWriterHistoryDriverListenerStorage *) {
  return 1;
}
int onAppAck(PRESWriterHistoryDriverListener *, const MIGRtpsGuid *, const REDASequenceNumber *, const REDABuffer *,
             const REDABuffer *, int32_t, const MIGRtpsGuid *, int32_t, ZOVA_WriterHistory_Sample *,
             PRESWriterHistoryDriverListenerStorage *, REDAWorker *) {
  return 1;
}

// A best-effort keep-last writer of one instance of the 8-octet-keyed test type: every add
// replaces the previous sample.
struct Writer {
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDAExclusiveArea *ea = nullptr;  // the writer's
  QEXClock *clock = nullptr;
  ZOVA_WriterHistory_Plugin *plugin = nullptr;
  TestType type{TestTypeKind::Key8};
  PRESWriterHistoryDriverProperty property{};
  PRESWriterHistoryDriverListener listener{onRemoved, onReplaced, onAppAck};
  PRESWriterHistoryDriverListenerStorage storage{};
  ZOVA_WriterHistory_OriginalWriterInfo groupInfo{};
  REDASequenceNumber firstSn{}, lastSn{}, lowestUnackSn{};
  int32_t sessionId = 0;
  MIGRtpsGuid guid{{0x0A0B0C0D, 0x01020304, 1}, 0x102};
  PRESWriterHistoryDriver *driver = nullptr;
  std::unique_ptr<TestTypeSample> sample;
  PRESTypePluginInstanceHandle handle{};
  MIGRtpsKeyHash keyHash{};
  PRESPsWriterWriteParams params{};

  explicit Writer(uint32_t serializedSize) {
    factory = REDAWorkerFactory_new(8);
    worker = REDAWorkerFactory_createWorker(factory, "driver bench");
    ea = REDAWorkerFactory_createExclusiveArea(factory, 20);
    clock = QEXMonotonicClock_new();
    ZOVA_WriterHistory_MemoryPlugin_create(&plugin);
    PRESWriterHistoryDriverProperty_getDefault(&property);
    property.topicName = const_cast<char *>("BenchTopic");
    property.typeName = const_cast<char *>("BenchType");
    static const PRESPropertyQosPolicy kNoProperties{};
    driver = PRESWriterHistoryDriver_new(&firstSn, &lastSn, &lowestUnackSn, &property, &guid, &guid, &groupInfo,
                                         nullptr, &kNoProperties, &kNoProperties, &type.plugin, type.endpointData(),
                                         "dds.data_writer.history.memory_plugin.builtin", plugin, 1, &sessionId, clock,
                                         clock, 0, nullptr, &listener, &storage, ea, nullptr);
    if (driver == nullptr || !PRESWriterHistoryDriver_enable(driver, nullptr, nullptr, worker)) {
      return;
    }
    // Header 4, key 8, value 4, payload length 4, then the payload.
    sample = makeTestSample(0x10, 1, serializedSize - 20);
    const PRESTypePluginInstanceHandle nil = [] {
      PRESTypePluginInstanceHandle h;
      PRESTypePluginInstanceHandle_setNil(&h);
      return h;
    }();
    int32_t failReason = 0;
    QEXNtpTime now{};
    clock->getTime(clock, &now);
    if (!PRESWriterHistoryDriver_registerInstance(driver, &failReason, &handle, sample.get(), &nil, &now, &now,
                                                  worker)) {
      PRESWriterHistoryDriver_delete(driver);
      driver = nullptr;
      return;
    }
    std::memcpy(keyHash.value, handle.keyHash, sizeof(keyHash.value));
    keyHash.length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  }
  ~Writer() {
    if (driver != nullptr) PRESWriterHistoryDriver_delete(driver);
    if (plugin != nullptr) plugin->destroy(plugin);
    if (clock != nullptr) QEXMonotonicClock_delete(clock);
    if (ea != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory, ea);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }

  bool driverAdd() {
    ZOVA_WriterHistory_Sample *out[1] = {};
    int32_t count = 0, session = 0, failReason = 0;
    REDASequenceNumber first{}, firstVirtual{};
    QEXNtpTime now{};
    clock->getTime(clock, &now);
    COMMENDFilterStatusEx filter{};
    if (!PRESWriterHistoryDriver_addWrite(driver, &failReason, nullptr, &first, &firstVirtual, out, &count, &session,
                                          -1, nullptr, nullptr, nullptr, sample.get(), &handle, &now, &now, &filter,
                                          nullptr, 0, 0, 0, &params, worker)) {
      return false;
    }
    for (int32_t i = 0; i < count; ++i) PRESWriterHistoryDriver_finish(driver, out[i], &now, worker);
    return true;
  }

  bool historyAdd() {
    ZOVA_WriterHistory_Sample *out[1] = {};
    int32_t count = 0, session = 0, reusable = 0;
    REDASequenceNumber first{}, firstVirtual{};
    QEXNtpTime now{};
    clock->getTime(clock, &now);
    COMMENDFilterStatusEx filter{};
    int32_t option = -1, flags = 0;
    ZOVA_WriterHistory_WriteParams historyParams{};
    ZOVA_WriterHistory_Handle *history = driver->_whHnd;
    if (plugin->add_sample(plugin, &count, out, &session, &first, &firstVirtual, history,
                           ZOVA_WRITERHISTORY_DATA_SAMPLE, &keyHash, &now, &option, sample.get(), nullptr, &filter,
                           nullptr, nullptr, nullptr, &now, 0, 0, &flags, &historyParams) != 0) {
      return false;
    }
    for (int32_t i = 0; i < count; ++i) plugin->return_sample_loan(plugin, &reusable, history, out[i], &now);
    return true;
  }
};

void run(benchmark::State &state, bool throughDriver) {
  Writer w(static_cast<uint32_t>(state.range(0)));
  if (w.driver == nullptr) {
    state.SkipWithError("the driver could not be made");
    return;
  }
  for (auto _ : state) {
    if (!(throughDriver ? w.driverAdd() : w.historyAdd())) {
      state.SkipWithError("the add failed");
      return;
    }
  }
  if (::testing::Test::HasFailure()) state.SkipWithError("a test stand-in was reached");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
  // Each add serializes the sample once: the history's add too goes through the driver for it.
  state.counters["serializations_per_add"] =
      static_cast<double>(w.type.data.serializeCalls) / static_cast<double>(state.iterations());
}

void BM_DriverWriteAdd(benchmark::State &state) { run(state, true); }
void BM_HistoryAddSample(benchmark::State &state) { run(state, false); }

BENCHMARK(BM_HistoryAddSample)->Arg(64)->Arg(8192);
BENCHMARK(BM_DriverWriteAdd)->Arg(64)->Arg(8192);

}  // namespace
