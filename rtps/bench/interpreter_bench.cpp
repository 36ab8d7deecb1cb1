// The interpreter's receive path: context reset, header check, submessage walk and listener
// dispatch, for a message of INFO_TS + DATA with a 64-byte payload and for one DATA_FRAG.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "rtps/interpreter.h"
#include "rtps/message_format.h"

namespace {

constexpr uint32_t WRITER = 0x00000102;
constexpr uint32_t READER = 0x00000207;

struct Sink {
  uint64_t octets = 0;
};

int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *, REDAWorker *) {
  static_cast<Sink *>(l->listenerData)->octets += static_cast<uint64_t>(c->submessageLength);
  return 1;
}

void put16(std::vector<char> &v, uint16_t x) {
  v.push_back(static_cast<char>(x >> 8));
  v.push_back(static_cast<char>(x));
}
void put32(std::vector<char> &v, uint32_t x) {
  put16(v, static_cast<uint16_t>(x >> 16));
  put16(v, static_cast<uint16_t>(x));
}
void header(std::vector<char> &v) {
  for (char ch : {'R', 'T', 'P', 'S', '\x02', '\x01', '\x0f', '\x01'}) v.push_back(ch);
  put32(v, 0x01020304);
  put32(v, 0x05060708);
  put32(v, 0x090A0B0C);
}

// Big-endian submessages throughout.
std::vector<char> infoTsAndData() {
  std::vector<char> v;
  header(v);
  v.push_back(MIG_RTPS_INFO_TS);
  v.push_back(0);
  put16(v, 8);
  put32(v, 1000);
  put32(v, 0x40000000);
  v.push_back(MIG_RTPS_DATA);
  v.push_back(0x04);
  put16(v, 20 + 4 + 64);
  put16(v, 0);
  put16(v, 16);
  put32(v, READER);
  put32(v, WRITER);
  put32(v, 0);
  put32(v, 42);
  put32(v, 0x00010000);  // encapsulation
  v.insert(v.end(), 64, 'x');
  return v;
}

std::vector<char> dataFrag(uint16_t fragmentSize) {
  std::vector<char> v;
  header(v);
  v.push_back(MIG_RTPS_INFO_TS);
  v.push_back(0);
  put16(v, 8);
  put32(v, 1000);
  put32(v, 0);
  v.push_back(MIG_RTPS_DATA_FRAG);
  v.push_back(0);
  put16(v, static_cast<uint16_t>(32 + fragmentSize));
  put16(v, 0);
  put16(v, 28);
  put32(v, READER);
  put32(v, WRITER);
  put32(v, 0);
  put32(v, 42);
  put32(v, 3);             // fragmentStartingNum
  put16(v, 1);             // fragmentsInSubmessage
  put16(v, fragmentSize);  // fragmentSize
  put32(v, 30000);         // sampleSize
  v.insert(v.end(), fragmentSize, 'y');
  return v;
}

class Rig {
 public:
  Rig() {
    factory_ = REDAWorkerFactory_new(64);
    worker_ = REDAWorkerFactory_createWorker(factory_, "bench");
    admin_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    database_ = REDADatabase_new(factory_, admin_, nullptr, worker_);
    ea_ = REDADatabase_createExclusiveArea(database_, 10, worker_);
    interpreter_ = MIGInterperter_new(database_, ea_, 0x0A0B0C0D, 0x11111111, 0x22222222, nullptr, nullptr, nullptr,
                                      worker_);
    listener_ = {&onSubmessage, &sink_};
    MIGInterpreterListenerStorage storage{};
    // A populated table: the matched writer among others.
    for (uint32_t i = 0; i < 64; ++i) {
      MIGInterpreterListenerKey key = {{0x01020304, 0x05060708, 0x090A0B0C + i}, WRITER, READER};
      MIGInterpreter_assertListener(interpreter_, &key, &listener_, &storage, worker_);
    }
  }
  ~Rig() {
    MIGInterpreter_shutdown(interpreter_, worker_);
    REDADatabase_cleanup(database_, nullptr, worker_);
    MIGInterpreter_delete(interpreter_, worker_);
    REDADatabase_destroyExclusiveArea(database_, ea_, worker_);
    REDADatabase_cleanup(database_, nullptr, worker_);
    REDADatabase_delete(database_, worker_);
    REDAWorkerFactory_destroyExclusiveArea(factory_, admin_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  void run(benchmark::State &state, const std::vector<char> &bytes) {
    std::vector<uint32_t> storage(bytes.size() / 4 + 1);
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    QEXNetioReceiverMessage message{};
    message.message.buffer.length = static_cast<int32_t>(bytes.size());
    message.message.buffer.pointer = reinterpret_cast<char *>(storage.data());
    message.message.loaned_buffer_param = -1;
    for (auto _ : state) {
      MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter_, worker_);
      MIGInterpreter_parse(interpreter_, ctx, &message, worker_);
    }
    benchmark::DoNotOptimize(sink_.octets);
    if (sink_.octets == 0) state.SkipWithError("no submessage was dispatched");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  }

 private:
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *admin_ = nullptr;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;
  MIGInterpreter *interpreter_ = nullptr;
  MIGInterpreterListener listener_{};
  Sink sink_;
};

void BM_InfoTsAndData64(benchmark::State &state) {
  Rig rig;
  rig.run(state, infoTsAndData());
}
BENCHMARK(BM_InfoTsAndData64);

void BM_DataFrag(benchmark::State &state) {
  Rig rig;
  rig.run(state, dataFrag(static_cast<uint16_t>(state.range(0))));
}
BENCHMARK(BM_DataFrag)->Arg(1024)->Arg(8192);

}  // namespace
