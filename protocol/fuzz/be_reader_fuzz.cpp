// Fuzz target over the best-effort and anonymous readers: an input is a run of datagrams, each a
// 16-bit length (little endian) and its octets, handed through the message interpreter to
// - a best-effort reader that reassembles fragments and drops a tenth of the DATA it receives
//   (loss emulation), matched with two remote writers,
// - a best-effort reader without reassembly, matched with one of them,
// - an anonymous reader that hears the announcement writer id of any participant.
// The readers are made anew for every input, so an input replays alone. These readers never
// send, so the facade has no sender.
#include <cstddef>
#include <cstdint>

#include "containers/database.h"
#include "containers/worker.h"
#include "protocol/anon_reader_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/fuzz/datagram_run.h"
#include "rtps/interpreter.h"

namespace {

constexpr MIGRtpsGuidPrefix kLocal = {0x01105d5bu, 0xc95d9b3cu, 0x47a27342u};
constexpr MIGRtpsGuidPrefix kRemote = {0x0110f3c9u, 0xb8b5c292u, 0x993231efu};
constexpr uint32_t kReaderOid = 0x00000c07u;
constexpr uint32_t kPlainReaderOid = 0x00000d07u;
constexpr uint32_t kAnnouncementReaderOid = 0x000100c7u;
const MIGRtpsGuid kWriters[2] = {{kRemote, 0x00000c02u}, {kRemote, 0x00000d02u}};
// The prefix is left zero because this reader matches on the object id, whichever participant sent
// the announcement.
const MIGRtpsGuid kAnyAnnouncer = {{0, 0, 0}, 0x000100c2u};

// Opens no receive port, since datagrams are handed straight to the interpreter. The reference is
// still filled in, with a null table, so the caller gets a defined value along with the success it
// is told of.
int entryportAdd(COMMENDFacade *, REDAWeakReference *out, const QEXNetioLocatorInfo *, REDAWorker *) {
  *out = REDAWeakReference{nullptr, 0xFFFFFFFFu, 0};
  return 1;
}
int entryportRemove(COMMENDFacade *, const REDAWeakReference *, REDAWorker *) { return 1; }

// What the publish/subscribe service would do: read the sample, take it, now and then refuse.
int takeSample(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, const REDASequenceNumber *,
               MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *, REDAWorker *) {
  // The volatile sum keeps the compiler from dropping the two loops, so each octet of payload and
  // inline QoS is really loaded. A length that reaches past its buffer then shows up under a
  // memory checker.
  volatile uint32_t sum = 0;
  for (int32_t i = 0; i < s->data.length; ++i) sum = sum + static_cast<unsigned char>(s->data.pointer[i]);
  for (int32_t i = 0; i < s->inlineQos.length; ++i) sum = sum + static_cast<unsigned char>(s->inlineQos.pointer[i]);
  // Refusal depends on the sequence number alone, so a replayed input refuses the same samples: 5,
  // 13 and 21 have 5 in their low three bits and give 0, while 14 gives 6 and is taken.
  return (s->sn.low & 7) != 5;
}
int noteLost(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *, int32_t,
             void *, REDAWorker *) {
  return 1;
}
int noteCommit(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *, void *,
               REDAWorker *) {
  return 1;
}
int active(COMMENDReaderServiceActivityListener *, void *, REDAWorker *) { return 1; }

// Holds what outlives a single input. The facade points at the clock inside this object and the
// services are given the facade's address, so a Rig has to stay where it was built and must not be
// copied or moved.
struct Rig {
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDADatabase *database = nullptr;
  REDAExclusiveArea *ea = nullptr;
  MIGInterpreter *interpreter = nullptr;
  FuzzClock clock;
  COMMENDFacade facade{};
  COMMENDBeReaderService *be = nullptr;
  COMMENDAnonReaderService *anon = nullptr;
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};
  COMMENDSrReaderServiceReaderProperty fragmenting{};
  COMMENDSrReaderServiceReaderProperty plain{};

  // Builds from the bottom up: worker, database and exclusive area first, then the interpreter,
  // then the facade that gathers them, and last the two services that take the facade.
  Rig() {
    factory = REDAWorkerFactory_new(64);
    worker = REDAWorkerFactory_createWorker(factory, "fuzz");
    REDAExclusiveArea *admin = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, admin, nullptr, worker);
    ea = REDADatabase_createExclusiveArea(database, 10, worker);
    interpreter = MIGInterperter_new(database, ea, kLocal.hostId, kLocal.appId, kLocal.instanceId, nullptr, nullptr,
                                     &clock.clock, worker);
    facade.addEntryport = &entryportAdd;
    facade.removeEntryport = &entryportRemove;
    facade.workerFactory = factory;
    facade.exclusiveArea = ea;
    facade.database = database;
    // Both clock roles use the hand-set clock, so time stands still while a datagram is parsed and
    // moves on between datagrams.
    facade.internalClock = &clock.clock;
    facade.externalClock = &clock.clock;
    facade.interpreter = interpreter;
    be = COMMENDBeReaderService_new(database, &facade, nullptr, ea, worker);
    anon = COMMENDAnonReaderService_new(database, &facade, nullptr, ea, worker);
    sample.onNewData = &takeSample;
    sample.onLostData = &noteLost;
    sample.onCommitData = &noteCommit;
    activity.onRemoteWriterActive = &active;
    // The profile of the first reader. Its loss settings share one word, with the percentage in
    // the low octet, the seconds in the next and the highest number from bit 16 up, which makes
    // 0x00C8020A.
    COMMENDSrReaderServiceReaderProperty_getDefault(&fragmenting);
    fragmenting.common.fragmentationEnabled = 1;
    fragmenting.common.timestampFirstFragOnly = 1;
    // A tenth of the DATA, for two seconds, up to number 200.
    fragmenting.common.lossSettings = 10 | (2 << 8) | (200 << 16);
    fragmenting.common.lossModeR = 0;
    COMMENDSrReaderServiceReaderProperty_getDefault(&plain);
  }

  // Asked before each input; when a service or the interpreter is null the input is skipped and
  // run() is not entered.
  bool ready() const { return be != nullptr && anon != nullptr && interpreter != nullptr; }

  void run(const uint8_t *data, size_t size) {
    REDAWeakReference reader{}, plainReader{};
    unsigned char storage[16] = {};
    COMMENDBeReaderServiceLocatorList none{};
    // The calls are tried from left to right, and the first failure ends the run before any
    // datagram is parsed.
    if (!COMMENDBeReaderService_createReader(&be->methods, &reader, kReaderOid, &sample, &activity, nullptr,
                                             &fragmenting, ea, worker) ||
        !COMMENDBeReaderService_createReader(&be->methods, &plainReader, kPlainReaderOid, &sample, &activity, nullptr,
                                             &plain, ea, worker) ||
        !COMMENDAnonReaderService_createReader(&anon->methods, nullptr, kAnnouncementReaderOid, &sample, nullptr,
                                               nullptr, &plain, ea, worker)) {
      return;
    }
    for (const MIGRtpsGuid &w : kWriters) {
      COMMENDBeReaderService_assertRemoteWriter(&be->methods, kReaderOid, &w, storage, storage, nullptr, worker);
    }
    // This reader is matched with the second writer alone, which the fragmenting reader also
    // knows, so the same traffic can be taken both with and without reassembly.
    COMMENDBeReaderService_assertRemoteWriter(&be->methods, kPlainReaderOid, &kWriters[1], storage, nullptr, nullptr,
                                              worker);
    COMMENDAnonReaderService_assertRemoteWriter(&anon->methods, kAnnouncementReaderOid, &kAnyAnnouncer, storage,
                                                nullptr, &none, worker);
    // The step is 0x40000000 / 2^32 = 0.25 s, so eight datagrams use up the two seconds of loss
    // emulation and a full run of 256 covers 64 s.
    COMMENDFuzz_parseDatagrams(data, size, interpreter, &clock.now, worker,
                               [this] { clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{0, 0x40000000u}); });
    // The statistics are asked for to run their code over whatever state the input left, and the
    // results are dropped. This has to come before the readers are removed, as the calls look them
    // up by reference.
    COMMENDLocalReaderStatistics stats{};
    COMMENDMatchedPublicationStatistics matched{};
    COMMENDBeReaderService_getLocalReaderStatistics(&be->methods, &stats, &reader, 1, worker);
    COMMENDBeReaderService_getMatchedPublicationStatistics(&be->methods, &matched, &kWriters[0], &reader, 1, worker);
    // All three readers go before the cleanup, which frees the records they leave behind, so the
    // next input can create readers under the same ids.
    COMMENDBeReaderService_removeReader(&be->methods, kReaderOid, worker);
    COMMENDBeReaderService_removeReader(&be->methods, kPlainReaderOid, worker);
    COMMENDAnonReaderService_destroyReader(&anon->methods, kAnnouncementReaderOid, worker);
    COMMENDFuzz_cleanup(database, worker);
  }
};

Rig *g_rig = nullptr;

}  // namespace

// libFuzzer calls this once before the first input, which is why the entry point below can count
// on the rig having been built.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return COMMENDFuzz_initialize(&g_rig);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return COMMENDFuzz_testOneInput(g_rig, data, size);
}
