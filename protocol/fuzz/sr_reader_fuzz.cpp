// Fuzz target over the reliable reader: an input is a run of datagrams, each a 16-bit length
// (little endian) and its octets, handed through the message interpreter to one reliable reader
// that reassembles fragments and is matched with two remote writers; after each datagram the clock
// moves on by a quarter second and the due events (delayed replies, periodic ACKNACKs) fire. The
// reader and its writers are made anew for every input, so an input replays alone. Replies go to
// a transport that takes every datagram and keeps none.
#include <cstddef>
#include <cstdint>

#include "containers/database.h"
#include "containers/passive_generator.h"
#include "protocol/fuzz/datagram_run.h"
#include "containers/worker.h"
#include "netio/configurator.h"
#include "netio/sender.h"
#include "protocol/sr_reader_service.h"
#include "rtps/interpreter.h"
#include "transports/plugin.h"

namespace {

constexpr MIGRtpsGuidPrefix kLocal = {0x01105d5bu, 0xc95d9b3cu, 0x47a27342u};
constexpr MIGRtpsGuidPrefix kRemote = {0x0110f3c9u, 0xb8b5c292u, 0x993231efu};
constexpr uint32_t kReaderOid = 0x00000c07u;
// Both writers share one prefix and differ in object id, so a single datagram from that
// participant can carry submessages for either.
const MIGRtpsGuid kWriters[2] = {{kRemote, 0x00000c02u}, {kRemote, 0x00000102u}};
// Ties the transport to its users: the plugin's class id and the kind of the writers' locators
// must both be this value, or replies would find no route to the sink.
constexpr int32_t kClassId = 1;

// A transport that accepts every send.
int sinkSend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *, const ZOVA_Transport_Address *,
             ZOVA_Transport_Port_t, ZOVA_Transport_Priority, const ZOVA_Transport_Buffer[], int, REDAWorker *) {
  // Reporting success lets the reply path run to its end, though nothing leaves the process.
  return 1;
}
// The receive side of the plugin is a stub that reports no message, since input reaches the
// interpreter directly.
int sinkReceive(ZOVA_Transport_Plugin *, ZOVA_Transport_Message *, const ZOVA_Transport_Buffer *,
                const ZOVA_Transport_RecvResource_t *, REDAWorker *) {
  return 0;
}
int sinkUnblock(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *, REDAWorker *) { return 0; }
int sinkCreateRecv(ZOVA_Transport_Plugin *, ZOVA_Transport_RecvResource_t *, ZOVA_Transport_Port_t *,
                   const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
  return 0;
}
void sinkDestroyRecv(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *) {}
// Fills both the share and the unshare slot, which have the same signature. Returning 0 declines
// either request.
int sinkShareRecv(ZOVA_Transport_Plugin *, const ZOVA_Transport_RecvResource_t *, ZOVA_Transport_Port_t,
                  const ZOVA_Transport_Address *, ZOVA_Transport_Priority) {
  return 0;
}
int sinkCreateSend(ZOVA_Transport_Plugin *, ZOVA_Transport_SendResource_t *out, const ZOVA_Transport_Address *,
                   ZOVA_Transport_Port_t port, ZOVA_Transport_Priority) {
  *out = reinterpret_cast<void *>(static_cast<uintptr_t>(port) + 1);
  // The handle is the port plus one, so it is non-null even for port 0; port 7410 gives 7411. It
  // stands for no real resource, which is why destroying it does nothing.
  return 1;
}
void sinkDestroySend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *) {}
// Also used for both share and unshare. As sharing is declined, a sender has to go through the
// create function for its resource.
int sinkShareSend(ZOVA_Transport_Plugin *, const ZOVA_Transport_SendResource_t *, const ZOVA_Transport_Address *,
                  ZOVA_Transport_Port_t, ZOVA_Transport_Priority) {
  return 0;
}
const char *sinkClassName(ZOVA_Transport_Plugin *) { return "sink"; }
int sinkStringToAddress(ZOVA_Transport_Plugin *, ZOVA_Transport_Address *, const char *) { return 0; }
int sinkInterfaces(ZOVA_Transport_Plugin *, int *more, int *reported, ZOVA_Transport_Interface[], int) {
  *more = 0;
  *reported = 0;
  // Succeeds with no interfaces to report, and the zero in more says that the caller's array was
  // not too small.
  return 1;
}
int sinkRegisterListener(ZOVA_Transport_Plugin *, const ZOVA_Transport_Listener *) { return 1; }
// Frees nothing, because the plugin and its property are members of the rig and not heap objects.
void sinkDelete(ZOVA_Transport_Plugin *, void *) {}

void onStopped(void *, void *, REDAWorker *) {}

int entryportAdd(COMMENDFacade *, REDAWeakReference *out, const QEXNetioLocatorInfo *, REDAWorker *) {
  *out = REDAWeakReference{nullptr, 0xFFFFFFFFu, 0};
  return 1;
}
int entryportRemove(COMMENDFacade *, const REDAWeakReference *, REDAWorker *) { return 1; }
// Unlike the entryport stubs this one does real work: destinations for the replies live in the
// real sender, so they have to be taken out of it when the service lets them go.
int destinationRemove(COMMENDFacade *f, QEXNetioSenderDestinationGroup *group, const REDAWeakReference *d,
                      REDAWorker *w) {
  QEXNetioSender_removeDestination(f->sender, group, d, w);
  return 1;
}

// What the publish/subscribe service would do: take every sample, report room.
int takeSample(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, const REDASequenceNumber *,
               MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *, REDAWorker *) {
  // Volatile, so that the loop reading the payload is not optimised away and a wrong length is
  // noticed.
  volatile uint32_t sum = 0;
  for (int32_t i = 0; i < s->data.length; ++i) sum = sum + static_cast<unsigned char>(s->data.pointer[i]);
  // The test looks at the number alone, so samples 5, 13 and 21 are refused each time they are
  // resent, which keeps the repair path busy.
  return (s->sn.low & 7) != 5;  // now and then a refusal, which the reader asks for again
}
int noteLost(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *, int32_t,
             void *, REDAWorker *) {
  return 1;
}
int noteCommit(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *, void *,
               REDAWorker *) {
  return 1;
}
// A fixed figure that does not shrink as samples are taken, so the reader is told of the same room
// throughout.
int32_t freeCount(COMMENDReaderServiceSampleListener *, void *, REDAWorker *) { return 64; }
int active(COMMENDReaderServiceActivityListener *, void *, REDAWorker *) { return 1; }
// Every other HEARTBEAT is answered later, from the event.
int stateRequest(COMMENDReaderServiceActivityListener *, QEXNtpTime *next, QEXNtpTime *snooze, const QEXNtpTime *now,
                 void *, REDAWorker *) {
  static uint32_t n = 0;
  // Odd calls go on to set a time and even calls return 0 with both arguments untouched. The time
  // set is 0x20000000 / 2^32 = 0.125 s ahead, less than the quarter second the clock moves after a
  // datagram, so the delayed reply is already due at the next firing.
  if ((++n & 1) == 0) return 0;
  *next = QEXNtpTime_add(*now, QEXNtpTime{0, 0x20000000u});
  *snooze = QEXNtpTime{0, 0};
  return 1;
}
int firstHeartbeat(COMMENDReaderServiceActivityListener *, void *, const REDASequenceNumber *, REDAWorker *) {
  return 1;
}

// The lasting half of the target: transport, sender, generator, events and service are built once,
// while run() adds and removes the reader. Several members point at others, such as the plugin at
// its property and the facade at the clock, so a Rig must not be copied or moved.
struct Rig {
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDADatabase *database = nullptr;
  REDAExclusiveArea *ea = nullptr;
  QEXNetioConfigurator *configurator = nullptr;
  QEXNetioSender *sender = nullptr;
  MIGInterpreter *interpreter = nullptr;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  FuzzClock clock;
  COMMENDFacade facade{};
  COMMENDSrReaderService *service = nullptr;
  ZOVA_Transport_Plugin plugin{};
  ZOVA_Transport_Property pluginProperty{};
  QEXEventActiveObjectListener stopped{&onStopped, nullptr};
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};
  COMMENDSrReaderServiceReaderProperty readerProperty{};
  COMMENDSrReaderServiceRemoteWriterProperty writerProperty{};

  // The order follows the dependencies: the plugin table is filled before it is installed, the
  // configurator exists before the sender, the sender before the generator, and the service comes
  // last because it works through the finished facade.
  Rig() {
    factory = REDAWorkerFactory_new(64);
    worker = REDAWorkerFactory_createWorker(factory, "fuzz");
    REDAExclusiveArea *admin = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, admin, nullptr, worker);
    ea = REDADatabase_createExclusiveArea(database, 10, worker);
    pluginProperty.classid = kClassId;
    // The address length of IPv4. The writers' locators set octet 15, which lies within these last
    // 32 bits.
    pluginProperty.address_bit_count = 32;
    pluginProperty.gather_send_buffer_count_max = 0x7FFFFFFF;
    // The largest UDP payload over IPv4: 65535 less 20 octets of IP header and 8 of UDP header.
    pluginProperty.message_size_max = 65507;
    plugin.property = &pluginProperty;
    plugin.send = &sinkSend;
    plugin.receive_rEA = &sinkReceive;
    plugin.unblock_receive_rrEA = &sinkUnblock;
    plugin.create_recvresource_rrEA = &sinkCreateRecv;
    plugin.destroy_recvresource_rrEA = &sinkDestroyRecv;
    plugin.share_recvresource_rrEA = &sinkShareRecv;
    plugin.unshare_recvresource_rrEA = &sinkShareRecv;
    plugin.create_sendresource_srEA = &sinkCreateSend;
    plugin.destroy_sendresource_srEA = &sinkDestroySend;
    plugin.share_sendresource_srEA = &sinkShareSend;
    plugin.unshare_sendresource_srEA = &sinkShareSend;
    plugin.get_class_name_cEA = &sinkClassName;
    plugin.string_to_address_cEA = &sinkStringToAddress;
    plugin.get_receive_interfaces_cEA = &sinkInterfaces;
    plugin.register_listener_cEA = &sinkRegisterListener;
    plugin.delete_ = &sinkDelete;
    configurator = QEXNetioConfigurator_new(nullptr, database, ea, &stopped, worker);
    REDAWeakReference handle{};
    ZOVA_Transport_Address any{};
    QEXNetioConfigurator_installTransportPlugin(configurator, &handle, &plugin, "sink", &any, worker);
    // The routes are added once the sink is installed and before the sender is made, so the sender
    // starts with a configurator that already knows its transport.
    QEXNetioConfigurator_addDefaultRoutes(configurator, worker);
    sender = QEXNetioSender_new(nullptr, ea, database, &stopped, configurator, nullptr, worker);
    interpreter = MIGInterperter_new(database, ea, kLocal.hostId, kLocal.appId, kLocal.instanceId, nullptr, nullptr,
                                     &clock.clock, worker);
    // Takes the sender, so each reply goes from the reader service through this generator and the
    // sender to sinkSend.
    generator = MIGGenerator_new(kLocal.hostId, kLocal.appId, kLocal.instanceId, sender, nullptr, &clock.clock, factory);
    // Has no thread: events wait here until run() fires them, which keeps all the work on the one
    // worker.
    events = QEXEventPassiveGenerator_new(&clock.clock, nullptr);
    facade.addEntryport = &entryportAdd;
    facade.removeEntryport = &entryportRemove;
    facade.removeDestination = &destinationRemove;
    facade.workerFactory = factory;
    facade.exclusiveArea = ea;
    facade.database = database;
    // Internal and external time are the same hand-set clock that the event generator uses, so a
    // deadline computed by the service and the check of whether it is due agree.
    facade.internalClock = &clock.clock;
    facade.externalClock = &clock.clock;
    facade.eventGenerator = events;
    facade.sender = sender;
    facade.configurator = configurator;
    facade.interpreter = interpreter;
    facade.generator = generator;
    service = COMMENDSrReaderService_new(database, &facade, nullptr, ea, worker);
    sample.onNewData = &takeSample;
    sample.onLostData = &noteLost;
    sample.onCommitData = &noteCommit;
    sample.onGetFreeCount = &freeCount;
    activity.onRemoteWriterActive = &active;
    activity.onRemoteWriterInactive = &active;
    activity.onStateRequest = &stateRequest;
    activity.onFirstHeartbeat = &firstHeartbeat;
    COMMENDSrReaderServiceReaderProperty_getDefault(&readerProperty);
    readerProperty.common.fragmentationEnabled = 1;
    // The round trip is 0.25 s, one clock step, and the NACK period is 1 s, or four datagrams, so
    // even a short input can reach the periodic ACKNACK.
    readerProperty.roundTripTime = QEXNtpTime{0, 0x40000000u};
    readerProperty.nackPeriod = QEXNtpTime{1, 0};
    writerProperty.windowSize = 256;
    // RTPS limits a sequence number set to 256 bits, so this is the widest range one ACKNACK can
    // ask for, and it matches the window above.
    writerProperty.ackBitmapMaxBits = 256;
    writerProperty.unicastLocatorCount = 1;
    writerProperty.unicastLocators[0].kind = kClassId;
    writerProperty.unicastLocators[0].address.network_ordered_value[15] = 1;
    writerProperty.unicastLocators[0].port = 7410;
    // Matching starts with no knowledge of the writer's history, so the reader has to learn its
    // position from the input.
    writerProperty.highestSn = SN_UNKNOWN;
    writerProperty.lastCommittedSn = SN_UNKNOWN;
  }

  // Checked before each input, so run() can use these four without testing them again.
  bool ready() const { return service != nullptr && generator != nullptr && events != nullptr && sender != nullptr; }

  void run(const uint8_t *data, size_t size) {
    REDAWeakReference reader{};
    // On failure there is no reader to destroy and no event to drain, so returning here leaves
    // nothing to undo.
    if (!COMMENDSrReaderService_createReader(&service->methods, &reader, kReaderOid, &sample, &activity, nullptr,
                                             &readerProperty, ea, worker)) {
      return;
    }
    unsigned char storage[16] = {};
    for (const MIGRtpsGuid &w : kWriters) {
      // Both writers get the same property and with it the same locator, so the replies to either
      // end in the sink.
      COMMENDSrReaderService_assertRemoteWriter(&service->methods, kReaderOid, &w, storage, storage, &writerProperty,
                                                worker);
    }
    // The clock moves before the firing, so whatever falls due within that quarter second runs
    // before the next datagram is parsed. The clock is passed by pointer, and the next reception
    // time therefore includes the step.
    COMMENDFuzz_parseDatagrams(data, size, interpreter, &clock.now, worker, [this] {
      clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{0, 0x40000000u});
      QEXEventPassiveGenerator_fire(events, worker);
    });
    COMMENDLocalReaderStatistics stats{};
    // Runs the statistics code over the state the input left. It has to come while the reader
    // still exists, and the figures are not used.
    COMMENDSrReaderService_getLocalReaderStatistics(&service->methods, &stats, &reader, 1, worker);
    // Destroyed ahead of the last firing, so that late events meet a reader that is already gone.
    COMMENDSrReaderService_destroyReader(&service->methods, kReaderOid, worker);
    // Events of the destroyed reader end at their weak references.
    clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{10, 0});
    // Ten seconds exceed both the one-second NACK period and the eighth-second reply delay, so
    // events still waiting come due here and not in the middle of the next input.
    QEXEventPassiveGenerator_fire(events, worker);
    // Comes last, when neither the reader nor its pending events need the records any more.
    COMMENDFuzz_cleanup(database, worker);
  }
};

// Set by LLVMFuzzerInitialize and kept until the process ends.
Rig *g_rig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return COMMENDFuzz_initialize(&g_rig);
}

// Inputs over 1 MiB and a rig that is not ready are passed over before run() is called, and 0 is
// returned either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return COMMENDFuzz_testOneInput(g_rig, data, size);
}
