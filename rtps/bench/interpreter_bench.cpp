// The interpreter's receive path: context reset, header check, submessage walk and listener
// dispatch, for a message of INFO_TS + DATA with a 64-byte payload and for one DATA_FRAG, both as
// the generator builds them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "rtps/generator.h"
#include "rtps/interpreter.h"
#include "rtps/message_format.h"
#include "rtps/tests/sender_capture.h"

namespace {

constexpr uint32_t WRITER = 0x00000102;
constexpr uint32_t READER = 0x00000207;

// Total of the submessage lengths seen by the listener. It shows that dispatch took place and
// gives the benchmark a result that depends on the parsing.
struct Sink {
  uint64_t octets = 0;
};

// The listener does next to nothing, so the measured time is that of the interpreter. It finds its
// Sink through listenerData, which the Rig points at its own member.
int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *, REDAWorker *) {
  static_cast<Sink *>(l->listenerData)->octets += static_cast<uint64_t>(c->submessageLength);
  return 1;
}

// The prefix equals the one the Rig gives its interpreter, so messages addressed to this reader
// are meant for that participant.
constexpr MIGRtpsGuid kLocalReader = {{0x0A0B0C0D, 0x11111111, 0x22222222}, READER};

// One big-endian message of the participant 01020304.05060708.090A0B0C as its generator builds it.
template <typename Add>
std::vector<char> build(Add add) {
  // The capture owns the sender, worker and factory that the generator uses, so it is created
  // first and outlives the generator. An empty vector stands for failure at any step, and run()
  // turns that into a skipped benchmark.
  korvane::test::SenderCapture capture;
  MIGGenerator *g = capture.ok() ? MIGGenerator_new(0x01020304, 0x05060708, 0x090A0B0C, capture.sender(), nullptr,
                                                    nullptr, capture.factory())
                                 : nullptr;
  if (g == nullptr) return {};
  REDAWorker *w = capture.worker();
  // The chain stops at the first step that does not return 1, so a message whose submessage could
  // not be added is not finished.
  const bool built = MIGGenerator_beginMessage(g, MIG_GENERATOR_ENDIAN_BIG, nullptr, capture.destination(), 1, 0,
                                               nullptr, w) == 1 &&
                     add(g, w) == 1 && MIGGenerator_finishMessage(g, w) == 1;
  MIGGenerator_delete(g, w);
  const std::vector<korvane::test::CapturedMessage> sent = capture.messages();
  // The bytes are copied out before the capture goes away. Exactly one message is expected; a
  // sample that ended up in two would count as a failure.
  return built && sent.size() == 1 ? sent[0].bytes : std::vector<char>{};
}

// A message of INFO_TS, INFO_DST and one data submessage of a sample with sequence number 42.
template <typename Add>
std::vector<char> buildSample(int32_t payloadLength, const QEXNtpTime &timestamp, Add add) {
  // Payload, sequence number and sample are locals, and build() calls add before it returns, so
  // pointers to them stay valid for as long as the generator needs them.
  std::vector<char> payload(static_cast<size_t>(payloadLength), 'x');
  MIGGeneratorSerializedData representation = {0, {payloadLength, payload.data()}};
  const REDASequenceNumber sn = {0, 42};
  MIGGeneratorSample sample{};
  MIGGeneratorSample_set(&sample, &sn, nullptr, nullptr, 0, nullptr, &timestamp, nullptr, 0x04, 0, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, &representation);
  return build([&](MIGGenerator *g, REDAWorker *w) { return add(g, &sample, w); });
}

// A DATA with a 64-byte payload.
std::vector<char> infoTsAndData() {
  return buildSample(64, {1000, 0x40000000}, [](MIGGenerator *g, const MIGGeneratorSample *s, REDAWorker *w) {
    return MIGGenerator_addData(g, nullptr, &kLocalReader, WRITER, s, 0, w);
  });
}

// Fragment 3 of a 30000-octet sample.
std::vector<char> dataFrag(int32_t fragmentSize) {
  // With fragments numbered from 1, fragment 3 starts at octet 2 * fragmentSize: 2048 for 1024 and
  // 16384 for 8192. Both leave a full fragment inside the 30000 octets.
  return buildSample(30000, {1000, 0}, [&](MIGGenerator *g, const MIGGeneratorSample *s, REDAWorker *w) {
    int32_t fragments = 0;
    return MIGGenerator_addDataFrag_new(g, nullptr, &kLocalReader, WRITER, s, 1, 3, fragmentSize, &fragments, 0, 0,
                                        w);
  });
}

// Holds an interpreter with the database, worker and exclusive areas it needs. The constructor
// creates them in order of dependency and the destructor takes them down in the opposite
// direction.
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
    // The listener and its sink are members, so their addresses stay valid until the interpreter
    // has been deleted in the destructor body.
    listener_ = {&onSubmessage, &sink_};
    MIGInterpreterListenerStorage storage{};
    // A populated table: the matched writer among others.
    for (uint32_t i = 0; i < 64; ++i) {
      // Only i = 0 gives the prefix used by build(), 01020304.05060708.090A0B0C; the other 63 keys
      // differ in the last prefix word, so the lookup has to tell them apart.
      MIGInterpreterListenerKey key = {{0x01020304, 0x05060708, 0x090A0B0C + i}, WRITER, READER};
      MIGInterpreter_assertListener(interpreter_, &key, &listener_, &storage, worker_);
    }
  }
  ~Rig() {
    // The interpreter is shut down and deleted before its database, and the database before the
    // factory objects. The worker is an argument to the earlier calls, so it goes just before the
    // factory.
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
    if (bytes.empty()) {
      state.SkipWithError("the message could not be built");
      return;
    }
    // The bytes are copied into 32-bit words so that the message starts on a 4-octet boundary,
    // which a vector of char does not promise. The size rounds up: 130 bytes take 33 words, or 132
    // octets.
    std::vector<uint32_t> storage(bytes.size() / 4 + 1);
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    QEXNetioReceiverMessage message{};
    message.message.buffer.length = static_cast<int32_t>(bytes.size());
    message.message.buffer.pointer = reinterpret_cast<char *>(storage.data());
    message.message.loaned_buffer_param = -1;
    for (auto _ : state) {
      // The context is fetched anew for each message, so its reset is part of the measured time.
      // The same buffer is parsed on each pass.
      MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter_, worker_);
      MIGInterpreter_parse(interpreter_, ctx, &message, worker_);
    }
    benchmark::DoNotOptimize(sink_.octets);
    // A message that is parsed but matches no listener would still give a timing, so an empty sink
    // marks the run as an error.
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
  // The argument is the fragment size. The message is built before run() starts its timed loop, so
  // generator work is not measured.
  rig.run(state, dataFrag(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(BM_DataFrag)->Arg(1024)->Arg(8192);

}  // namespace
