// Fuzz target over the reliable reader: every input is a received datagram, parsed by the
// interpreter of a thread-less facade and dispatched to a reliable reader with reassembly on and
// two matched writers: the writer of the seed traffic's user data and a writer that matches any
// sender's prefix. Due events (acknowledgement replies) are fired after each datagram; the replies
// go to the writers' intra-process locators. The seed corpus is real traffic of another RTPS
// implementation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "netio/configurator_util.h"
#include "platform/clock.h"
#include "protocol/facade.h"
#include "protocol/sr_reader_service.h"

namespace {

// Takes the place of both log functions, so that messages about malformed datagrams neither slow
// the run nor fill the terminal.
int discard(const char *) { return 0; }

constexpr uint32_t kReaderOid = 0x00000c07u;
// The seed traffic's subscriber (this reader's participant) and publisher.
constexpr MIGRtpsGuidPrefix kLocal = {0x01105d5bu, 0xc95d9b3cu, 0x47a27342u};
constexpr MIGRtpsGuid kWriters[2] = {{{0x0110f3c9u, 0xb8b5c292u, 0x993231efu}, 0x00000c02u},
                                     {{0, 0, 0}, 0x00000102u}};

// Reports the largest 32-bit value as free room, so the reader is not held back for want of space.
int32_t freeCount(COMMENDReaderServiceSampleListener *, void *, REDAWorker *) { return 0x7FFFFFFF; }
// Storing each sum in a volatile global makes the result observable, so the compiler has to keep
// the loop that reads the payload.
volatile uint32_t g_sink = 0;
int onNewData(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, const REDASequenceNumber *,
              MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *, REDAWorker *) {
  // Read every octet handed over, as a reader's store copies it.
  uint32_t sum = 0;
  for (int32_t i = 0; i < s->data.length; ++i) sum += static_cast<unsigned char>(s->data.pointer[i]);
  g_sink = g_sink + sum;
  return 1;
}
int onLost(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *, int32_t,
           void *, REDAWorker *) {
  return 1;
}
int onCommit(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t, const QEXNtpTime *, void *,
             REDAWorker *) {
  return 1;
}
int onActivity(COMMENDReaderServiceActivityListener *, void *, REDAWorker *) { return 1; }
// Returns 0 and leaves both time arguments unwritten, so no later time for the reply is asked for
// here.
int onStateRequest(COMMENDReaderServiceActivityListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *, void *,
                   REDAWorker *) {
  return 0;
}
int onFirstHeartbeat(COMMENDReaderServiceActivityListener *, void *, const REDASequenceNumber *, REDAWorker *) {
  return 1;
}

// Built once and kept for the whole process, together with its reader and both matched writers.
// What the reader has learned from one input is therefore still there when the next arrives.
struct Rig {
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDADatabase *database = nullptr;
  QEXNetioConfigurator *registry = nullptr;
  COMMENDPassiveFacade *facade = nullptr;
  COMMENDSrReaderService *service = nullptr;
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};
  // Words rather than octets give the start four-octet alignment. The size is 65536 / 4 + 1 =
  // 16385 words, or 65540 octets, enough for the largest input let through.
  std::vector<uint32_t> buffer = std::vector<uint32_t>(65536 / 4 + 1);

  Rig() {
    QEXLog_setOutputFunction(&discard);
    QEXLog_setPrintFunction(&discard);
    factory = REDAWorkerFactory_new(64);
    worker = REDAWorkerFactory_createWorker(factory, "fuzz");
    REDAExclusiveArea *admin = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, admin, nullptr, worker);
    REDAExclusiveArea *ea = REDADatabase_createExclusiveArea(database, 10, worker);
    registry = QEXNetioConfigurator_new(nullptr, database, ea, nullptr, worker);
    ZOVA_Transport_Address intraAddress{};
    // Setup failures trap at once, because inputs run against a half-built rig would exercise
    // nothing. The call also fills in the address that the writers' locators need below.
    if (registry == nullptr ||
        QEXNetioConfiguratorUtil_setupIntraPlugin(nullptr, &intraAddress, registry, 1, 2, 3, nullptr,
                                                  "builtin.intra", nullptr, worker) == nullptr) {
      __builtin_trap();
    }
    COMMENDActiveFacadeProperty fp;
    // Defaults come first, then the three ids are replaced by those of the seed traffic's
    // subscriber, so submessages addressed to that participant are meant for this one.
    COMMENDActiveFacadeProperty_getDefault(&fp);
    fp.hostId = kLocal.hostId;
    fp.appId = kLocal.appId;
    fp.instanceId = kLocal.instanceId;
    // A running clock, so which events are due after a datagram depends on the time that has
    // really passed.
    QEXClock *clock = QEXMonotonicClock_new();
    facade = COMMENDPassiveFacade_new(factory, database, ea, clock, clock, &fp, registry, worker);
    // A null facade is not passed on to the service, and the one check after this covers both
    // failures.
    service = facade == nullptr ? nullptr : COMMENDSrReaderService_new(database, facade, nullptr, ea, worker);
    if (service == nullptr) __builtin_trap();
    // The listeners are members, not locals, because the reader is given their addresses and calls
    // them long after this constructor has returned.
    sample.onNewData = &onNewData;
    sample.onLostData = &onLost;
    sample.onCommitData = &onCommit;
    sample.onGetFreeCount = &freeCount;
    activity.onRemoteWriterActive = &onActivity;
    activity.onRemoteWriterInactive = &onActivity;
    activity.onStateRequest = &onStateRequest;
    activity.onFirstHeartbeat = &onFirstHeartbeat;
    COMMENDSrReaderServiceReaderProperty rp;
    COMMENDSrReaderServiceReaderProperty_getDefault(&rp);
    rp.common.fragmentationEnabled = 1;
    // Datagrams come straight from the fuzzer's entry point, so the reader needs no ports to
    // receive on.
    rp.common.noEntryports = 1;
    REDAWeakReference reader{};
    if (!COMMENDSrReaderService_createReader(&service->methods, &reader, kReaderOid, &sample, &activity, nullptr, &rp,
                                             ea, worker)) {
      __builtin_trap();
    }
    for (const MIGRtpsGuid &w : kWriters) {
      COMMENDSrReaderServiceRemoteWriterProperty wp;
      // Zeroes the members that are not set below, so both writers start from the same known
      // values.
      std::memset(static_cast<void *>(&wp), 0, sizeof wp);
      wp.windowSize = 256;
      wp.ackBitmapMaxBits = 256;
      wp.unicastLocators[0].kind = QEX_NETIO_LOCATOR_KIND_INTRA;
      wp.unicastLocators[0].address = intraAddress;
      wp.unicastLocators[0].port = 7411;
      wp.unicastLocatorCount = 1;
      // Each multicast entry is marked invalid outright, so that the zero left by the memset is
      // not taken for a locator kind.
      for (QEXNetioLocator &l : wp.multicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
      // Nothing is known yet of what the writer has sent, so both numbers start as unknown instead
      // of claiming a position in its history.
      wp.highestSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
      wp.lastCommittedSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
      unsigned char storage[16] = {};
      if (!COMMENDSrReaderService_assertRemoteWriter(&service->methods, kReaderOid, &w, storage, storage, &wp,
                                                     worker)) {
        __builtin_trap();
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Constructed on the first call and reused afterwards, which spares each input the cost of
  // building database, facade and reader.
  static Rig rig;
  // Keeps the copy below within the buffer: 65536 octets are accepted, 65537 are passed over.
  if (size > 65536) return 0;
  // The receive buffer as a transport fills it: aligned, the datagram at its start.
  char *bytes = reinterpret_cast<char *>(rig.buffer.data());
  // Overwrites just the first octets of a reused buffer, so the length set below is what tells the
  // interpreter where this datagram ends.
  std::memcpy(bytes, data, size);
  QEXNetioReceiverMessage message{};
  message.message.buffer.length = static_cast<int32_t>(size);
  message.message.buffer.pointer = bytes;
  message.message.loaned_buffer_param = ZOVA_TRANSPORT_MESSAGE_NOT_LOANED;
  MIGInterpreterContext *context = MIGInterpreter_getContext(rig.facade->interpreter, rig.worker);
  if (context == nullptr) __builtin_trap();
  REDAWeakReference resource;
  // No transport delivered this datagram, so the receive resource is marked invalid instead of
  // being left uninitialised.
  REDAWeakReference_setInvalid(&resource);
  COMMENDFacade_interpretMessage(rig.facade, context, &message, &resource, rig.worker);
  // The facade has no thread of its own, so replies that the datagram scheduled wait until this
  // call sends those that are due.
  COMMENDPassiveFacade_fireEvents(rig.facade, rig.worker);
  return 0;
}
