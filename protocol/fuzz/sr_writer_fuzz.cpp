// Fuzz target over the reliable writer's input side: an input is a run of datagrams, each a 16-bit
// length (little endian) and its octets, handed through the message interpreter to one reliable
// writer that holds samples 1 to 20 (sample 12 is gone, sample 7 is large enough to fragment) and
// is matched with two remote readers, one reached by unicast only, one also through a multicast
// group. After each datagram the clock moves on by a quarter second and the due events (periodic
// and late-joiner heartbeats) fire. The writer and its readers are made anew for every input, so
// an input replays alone. Whatever the writer sends goes to a transport that keeps nothing.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "containers/passive_generator.h"
#include "protocol/fuzz/datagram_run.h"
#include "history/writer_history.h"
#include "netio/sender.h"
#include "protocol/writer_service.h"
#include "rtps/interpreter.h"
#include "protocol/tests/writer_protocol_rig.h"
#include "rtps/tests/sender_capture.h"

namespace {

// The local prefix goes to both the interpreter and the generator. Both remote readers share one
// remote prefix and differ only in their object id, so the writer sees them as two readers of one
// remote participant.
constexpr MIGRtpsGuidPrefix kLocal = {0x01105d5bu, 0xc95d9b3cu, 0x47a27342u};
constexpr MIGRtpsGuidPrefix kRemote = {0x0110f3c9u, 0xb8b5c292u, 0x993231efu};
constexpr uint32_t kWriterOid = 0x00000102u;
const MIGRtpsGuid kReaders[2] = {{kRemote, 0x00000107u}, {kRemote, 0x00000207u}};

// The writer's history: samples 1..20 but 12, lent on request.
struct History {
  // The pointers inside an entry lead back into it: sample points at serialized, and the buffer
  // there at payload. Entries are therefore held by unique_ptr, so moving the owner into the map
  // leaves these addresses as they were. Copying an entry or resizing its payload would break
  // them.
  struct Entry {
    MIGGeneratorSample sample{};
    MIGGeneratorSerializedData serialized[1]{};
    std::vector<char> payload;
  };
  std::map<int64_t, std::unique_ptr<Entry>> samples;
  History() {
    for (int64_t sn = 1; sn <= 20; ++sn) {
      if (sn == 12) continue;
      auto e = std::make_unique<Entry>();
      // With messages limited to 1400 octets in Rig, 3000 octets cannot go out whole, while 16 fit
      // easily. The fill octet is the sample number, which tells payloads apart; the first two
      // octets are then overwritten with 0 and 1, so a payload needs at least two.
      e->payload.assign(sn == 7 ? 3000 : 16, static_cast<char>(sn));
      e->payload[0] = 0;
      e->payload[1] = 1;
      e->serialized[0].encapsulationInfo = 1;
      e->serialized[0].buffer.pointer = e->payload.data();
      e->serialized[0].buffer.length = static_cast<int32_t>(e->payload.size());
      e->sample.sn = REDASequenceNumber_fromInt64(sn);
      e->sample.virtualSn = e->sample.sn;
      e->sample.flags = 0x01 | 0x04;
      e->sample.serializedData = e->serialized;
      // This copies the buffer's pointer and length, not the octets, so it has to follow the lines
      // that set them.
      e->sample.data = e->serialized[0].buffer;
      e->sample.filterInfoOffset = -1;
      samples[sn] = std::move(e);
    }
  }
};
History *g_history = nullptr;

// Looks the requested number up and lends the stored sample without copying it. A missing number
// is still a successful call: asking for 12 gives valid 0, a null sample and 13 as the next
// relevant number. Asking for 20 finds the sample but nothing above it, so the next number is 21.
int onDataRequest(COMMENDWriterSampleListener *, MIGGeneratorSample **sample, int *valid, REDASequenceNumber *,
                  REDASequenceNumber *nextRelevantSn, REDASequenceNumber *, REDASequenceNumber *, void *,
                  const COMMENDWriterInfo *, const REDASequenceNumber *requestSn, int32_t, uint32_t *filterStatus,
                  const QEXNtpTime *, const MIGRtpsGuid *, REDAWorker *) {
  const int64_t r = REDASequenceNumber_toInt64(*requestSn);
  auto it = g_history->samples.find(r);
  auto next = g_history->samples.upper_bound(r);
  *nextRelevantSn = REDASequenceNumber_fromInt64(next != g_history->samples.end() ? next->first : r + 1);
  // The caller may pass no filter status; if it does, two words are written, so its array must
  // hold at least two.
  if (filterStatus != nullptr) {
    filterStatus[0] = 0;
    filterStatus[1] = 1;
  }
  *valid = it != g_history->samples.end() ? 1 : 0;
  *sample = *valid ? &it->second->sample : nullptr;
  return 1;
}
// Nothing has to be given back, as the lent sample stays owned by g_history.
int onDataLoanFinish(COMMENDWriterSampleListener *, MIGGeneratorSample *, const COMMENDWriterInfo *, REDAWorker *) {
  return 1;
}
int onFirstUnacked(COMMENDWriterSampleListener *, REDASequenceNumber *, const COMMENDWriterInfo *,
                   const MIGRtpsGuid *, int32_t, const REDASequenceNumber *, REDAWorker *) {
  return 1;
}
int onKeepDuration(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const QEXNtpTime *, const QEXNtpTime *,
                   REDAWorker *) {
  return 1;
}
int onAppAck(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const MIGRtpsAppAck *, const MIGRtpsGuid *,
             const MIGRtpsGuid *, const QEXNtpTime *, REDAWorker *) {
  return 1;
}
int onActivity(COMMENDWriterActivityListener *, const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) { return 1; }
// Adapts the facade's hook to the sender's call and reports success whatever the sender did.
int removeDestination(COMMENDFacade *f, QEXNetioSenderDestinationGroup *group, const REDAWeakReference *d,
                      REDAWorker *w) {
  QEXNetioSender_removeDestination(f->sender, group, d, w);
  return 1;
}

// Holds the long-lived parts that all inputs share, while run makes and destroys the writer. The
// interpreter, generator and event source get the address of the clock member, and the property
// points at transport and encapsulation, so a Rig must stay where it was built.
struct Rig {
  korvane::test::SenderCapture capture;
  REDAWorker *worker = nullptr;
  MIGInterpreter *interpreter = nullptr;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  FuzzClock clock;
  COMMENDFacade facade{};
  COMMENDSrWriterService *service = nullptr;
  korvane::test::SrwRig records;
  COMMENDWriterSampleListener sample{};
  COMMENDWriterActivityListener activity{};
  COMMENDSrWriterServiceWriterProperty property{};
  COMMENDTransportEncapsulationInfo transport{reinterpret_cast<void *>(0x1000), 1, {1}};
  QEXEncapsulationInfo encapsulation{1, 0, 0, 0};

  Rig() {
    // Leaving here keeps service, generator, events and interpreter null, which is how ready tells
    // that the set-up failed.
    if (!capture.ok()) return;
    capture.setKeep(false);
    capture.setMessageSizeMax(1400);
    worker = capture.worker();
    interpreter = MIGInterperter_new(capture.database(), capture.tableEA(), kLocal.hostId, kLocal.appId,
                                     kLocal.instanceId, nullptr, nullptr, &clock.clock, worker);
    generator = MIGGenerator_new(kLocal.hostId, kLocal.appId, kLocal.instanceId, capture.sender(), nullptr,
                                 &clock.clock, capture.factory());
    events = QEXEventPassiveGenerator_new(&clock.clock, nullptr);
    // The service is built on the interpreter, generator and event source, so those three come
    // first.
    service = korvane::test::SrwRig::makeService(&facade, capture, &clock.clock, interpreter, generator, events);
    facade.removeDestination = &removeDestination;
    records.service = service;
    records.worker = worker;
    records.ea = capture.tableEA();
    records.interpreter = interpreter;
    records.writerOid = kWriterOid;
    // This is the highest number in History and the last one run announces to createWriter; the
    // three must change together.
    records.held = 20;
    records.messageSizeMax = 1400;
    sample.onDataRequest = &onDataRequest;
    sample.onDataLoanFinish = &onDataLoanFinish;
    sample.onFirstUnackedSnChange = &onFirstUnacked;
    sample.onKeepDurationChange = &onKeepDuration;
    sample.onAppAck = &onAppAck;
    activity.onRemoteReaderActive = &onActivity;
    activity.onRemoteReaderInactive = &onActivity;
    // The defaults come first, since filling them in later could overwrite the settings below.
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    property.transportEncapsulationCount = 1;
    property.transportEncapsulations = &transport;
    property.encapsulationCount = 1;
    property.encapsulations = &encapsulation;
    // NTP fractions count in units of 2^-32 second, so these are 1 second and, below, half a
    // second. At a quarter second per datagram, that is four and two datagrams. The suppression
    // time of 0x10000000 is 1/16 second, shorter than a single step.
    property.heartbeatRate = {1, 0};
    property.lateJoinerHeartbeatRate = {0, 0x80000000u};
    property.fragmentationAllowed = 1;
    property.nackSuppressionDuration = {0, 0x10000000u};
    property.maxHeartbeatRetries = 3;
    property.multicastResendThreshold = 2;
  }

  // The run method uses these pointers without checking them, so it may be called only when this
  // holds.
  bool ready() const { return service != nullptr && generator != nullptr && events != nullptr && interpreter; }

  // The writer must exist before readers are matched with it, and both readers before the first
  // datagram is parsed.
  void run(const uint8_t *data, size_t size) {
    REDAWeakReference writer{};
    const REDASequenceNumber first = {0, 1}, last = {0, 20};
    if (!service->methods.createWriter(&service->methods, &writer, kWriterOid, &sample, &activity, nullptr, nullptr,
                                       &property, &first, &last, &first, &last, nullptr, capture.tableEA(),
                                       worker)) {
      return;
    }
    using korvane::test::SrwRig;
    // The group destination is needed first, to make the group record; the second reader then
    // takes the addresses of both.
    const REDAWeakReference group = SrwRig::destination(capture, 7700);
    const REDAWeakReference groupRecord = records.groupOn(group);
    records.addReader(kReaders[0], SrwRig::destination(capture, 7501), {});
    records.addReader(kReaders[1], SrwRig::destination(capture, 7502),
                      {.historyMode = 1, .zeroBasedFragments = true, .multicastDestination = &group,
                       .groupRecord = &groupRecord});
    COMMENDFuzz_parseDatagrams(data, size, interpreter, &clock.now, worker, [this] {
      // The clock moves before the events fire, so whatever falls due within this quarter second
      // runs before the next datagram.
      clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{0, 0x40000000u});
      QEXEventPassiveGenerator_fire(events, worker);
    });
    service->methods.destroyWriter(&service->methods, kWriterOid, worker);
    // Events of the destroyed writer end at their weak references and epochs.
    clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{10, 0});
    // Ten seconds exceed every period set in the property, so leftover events come due here and
    // not during the next input. Cleanup follows only after they have run.
    QEXEventPassiveGenerator_fire(events, worker);
    COMMENDFuzz_cleanup(capture.database(), worker);
  }
};

Rig *g_rig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The sample callbacks read g_history without a null check, so it is filled before the rig is
  // set up.
  g_history = new History();
  return COMMENDFuzz_initialize(&g_rig);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return COMMENDFuzz_testOneInput(g_rig, data, size);
}
