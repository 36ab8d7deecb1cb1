// Test fixture of the best-effort writer service: a real network sender over a capturing
// transport (every datagram is kept), a message generator, a passive event generator on a clock
// the test moves, and the service over them; helpers create writers, assert remote readers on
// locators of the capturing transport, write samples and decode the captured datagrams with a
// decoder of its own (the RTPS layouts of the standard).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "containers/job_dispatcher.h"
#include "containers/passive_generator.h"
#include "history/writer_history.h"
#include "netio/sender.h"
#include "platform/tests/log_capture.h"
#include "protocol/be_writer_service.h"
#include "protocol/commend_log.h"
#include "rtps/generator.h"
#include "rtps/tests/sender_capture.h"

namespace korvane::test {

// Adds the COMMEND module to the log capture: the base class gets its own mask, and the module's
// bitmap is reached through the pair of get and set functions, so a test can choose other levels
// for this module alone.
class BeWriterLogCapture : public LogCapture {
 public:
  explicit BeWriterLogCapture(uint32_t levels = 0x7) : LogCapture(0x3) {
    openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, levels);
  }
};

// A clock that stands still until the test moves it.
struct BeTestClock {
  // Has to stay the first member: the service sees only a QEXClock pointer, and getTime casts that
  // pointer back to BeTestClock to reach now.
  QEXClock base{};
  // Read afresh at each getTime call, so assigning it moves the time for the generator, the events
  // and the service together, which all hold the address of base.
  QEXNtpTime now{100, 0};
  BeTestClock() {
    base.getTime = [](QEXClock *c, QEXNtpTime *t) {
      *t = reinterpret_cast<BeTestClock *>(c)->now;
      return true;
    };
  }
};

// One submessage of a captured datagram, its fields read in the submessage's byte order.
struct BeSubmessage {
  uint8_t id = 0;
  uint8_t flags = 0;
  std::vector<uint8_t> body;
  bool little() const { return (flags & 1) != 0; }
  // Reads four bytes in the order given by flag bit 0: 01 02 03 04 gives 0x04030201 when
  // little-endian and 0x01020304 otherwise. A read past the end of the body yields a marker value
  // instead of touching memory outside it, so a truncated submessage shows up as a failed
  // comparison. The top byte is widened before the shift because 24 places would overflow a signed
  // int for values from 0x80.
  uint32_t u32(size_t at) const {
    if (at + 4 > body.size()) return 0xDEADBEEFu;
    return little() ? (body[at] | body[at + 1] << 8 | body[at + 2] << 16 | static_cast<uint32_t>(body[at + 3]) << 24)
                    : (static_cast<uint32_t>(body[at]) << 24 | body[at + 1] << 16 | body[at + 2] << 8 | body[at + 3]);
  }
  // Same rules as u32 for two bytes, with a marker of its own for a read past the end.
  uint16_t u16(size_t at) const {
    if (at + 2 > body.size()) return 0xDEAD;
    return little() ? static_cast<uint16_t>(body[at] | body[at + 1] << 8)
                    : static_cast<uint16_t>(body[at] << 8 | body[at + 1]);
  }
  // Ignores the endianness flag, since entity ids are octet arrays that keep their order in
  // little-endian submessages too.
  uint32_t be32(size_t at) const {
    if (at + 4 > body.size()) return 0xDEADBEEFu;
    return static_cast<uint32_t>(body[at]) << 24 | body[at + 1] << 16 | body[at + 2] << 8 | body[at + 3];
  }
  // A sequence number is a signed high word followed by an unsigned low word, each in the
  // submessage's byte order. Words 0 and 5 give 5; words 1 and 0 give 4294967296.
  int64_t sn(size_t at) const { return static_cast<int64_t>(static_cast<int32_t>(u32(at))) * 4294967296LL + u32(at + 4); }
  // DATA, DATA_FRAG, GAP and HEARTBEAT start with the reader and writer entity ids (big-endian).
  uint32_t readerId() const { return be32(id == 0x15 || id == 0x16 ? 4 : 0); }
  // DATA (0x15) and DATA_FRAG (0x16) put two 16-bit fields, the extra flags and the offset to the
  // inline QoS, before the ids, so both ids sit four bytes later than in GAP and HEARTBEAT.
  uint32_t writerId() const { return be32(id == 0x15 || id == 0x16 ? 8 : 4); }
};

struct BeDatagram {
  uint32_t port = 0;
  std::string protocol;
  std::vector<BeSubmessage> submessages;
  std::vector<uint8_t> infoDestination;  // the prefix of the last INFO_DST, empty when none
  // Collects the submessages of one kind in wire order. The pointers lead into this datagram's own
  // vector, so they are good only while the datagram lives and its submessages stay unchanged;
  // assigning a new result over the datagram ends them.
  std::vector<const BeSubmessage *> of(uint8_t id) const {
    std::vector<const BeSubmessage *> out;
    for (const BeSubmessage &s : submessages) {
      if (s.id == id) out.push_back(&s);
    }
    return out;
  }
};

// Walks the submessages one header at a time and copies each body, so the result doesn't depend on
// the captured message afterwards. Only INFO_DST is interpreted here; other bodies are left to the
// accessors of BeSubmessage.
inline BeDatagram decodeDatagram(const CapturedMessage &m) {
  BeDatagram d;
  d.port = m.port;
  const std::vector<char> &b = m.bytes;
  // The RTPS header takes 20 bytes: protocol, version, vendor and the 12-byte source prefix.
  // Anything shorter comes back with its port, an empty protocol and no submessages.
  if (b.size() < 20) return d;
  d.protocol.assign(b.begin(), b.begin() + 4);
  size_t p = 20;
  while (p + 4 <= b.size()) {
    BeSubmessage s;
    s.id = static_cast<uint8_t>(b[p]);
    s.flags = static_cast<uint8_t>(b[p + 1]);
    const uint8_t lo = static_cast<uint8_t>(b[p + 2]), hi = static_cast<uint8_t>(b[p + 3]);
    // The length field itself follows the byte order of flag bit 0: bytes 18 00 mean 24 with the
    // flag set and 0x1800 without it.
    size_t length = (s.flags & 1) ? (lo | hi << 8) : (lo << 8 | hi);
    // A zero length means that the submessage runs to the end of the datagram, except for INFO_TS
    // (0x09) and PAD (0x01), which can really be empty.
    if (length == 0 && s.id != 0x09 && s.id != 0x01) length = b.size() - p - 4;
    // A length that reaches beyond the datagram is cut at its end, which leaves a shorter body for
    // the accessors to detect.
    const size_t end = std::min(b.size(), p + 4 + length);
    s.body.assign(b.begin() + static_cast<long>(p + 4), b.begin() + static_cast<long>(end));
    // A later INFO_DST overwrites an earlier one, so the kept prefix is not tied to a particular
    // submessage.
    if (s.id == 0x0e && s.body.size() >= 12) d.infoDestination.assign(s.body.begin(), s.body.begin() + 12);
    d.submessages.push_back(std::move(s));
    // The step is at least the four header bytes, even for an empty body, so the loop comes to an
    // end.
    p = end;
  }
  return d;
}

// A sample of the given payload, serialized in the writer's first encapsulation.
struct BeSample {
  // data[0].buffer points into this vector. It is sized before the pointer is taken and must not
  // grow afterwards, and a copied BeSample would still point at the payload of its source, so
  // samples are passed by reference or pointer.
  std::vector<char> payload;
  MIGGeneratorSerializedData data[2] = {};
  MIGGeneratorSample sample{};
  BeSample(int64_t sn, size_t length, QEXNtpTime ts = {0, 0}, const MIGRtpsGuid *directed = nullptr) {
    payload.resize(length);
    // The pattern depends on position and sequence number, so samples can be told apart: number 5
    // starts with 5, 12, 19.
    for (size_t i = 0; i < length; ++i) payload[i] = static_cast<char>((i * 7 + static_cast<size_t>(sn)) & 0xFF);
    data[0].buffer = {static_cast<int32_t>(length), payload.data()};
    const REDASequenceNumber s = REDASequenceNumber_fromInt64(sn);
    // A time of {0, 0} stands for no source timestamp and is passed on as a null pointer.
    const QEXNtpTime *stamp = (ts.sec != 0 || ts.frac != 0) ? &ts : nullptr;
    EXPECT_EQ(1, MIGGeneratorSample_set(&sample, &s, nullptr, nullptr, 0, nullptr, stamp, directed, 0x05, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, data));
    // stamp points at a constructor parameter that ends with the constructor, so the time itself
    // is stored in the sample.
    if (stamp != nullptr) sample.sourceTimestamp = ts;
  }
};

// Records what the service tells the publish/subscribe layer.
struct BeWriterListeners {
  // Both listeners start zeroed, so a callback that the constructor doesn't assign stays null.
  COMMENDWriterSampleListener sample{};
  COMMENDWriterStatusListener status{};
  int unreachable = 0;
  int newPairs = 0, deletedPairs = 0;
  // Completions and loans come from the job dispatcher's thread when it has one of its own.
  std::mutex mutex;
  std::vector<std::pair<int64_t, int32_t>> completions;  // (sn, all prior)
  // Samples the history lends to the asynchronous agent, by sequence number; filled before the
  // agents run.
  std::deque<BeSample *> history;
  // Atomic because the callbacks that raise them can run on the dispatcher's thread while the test
  // reads them. Equal counts mean that as many loans came back as were given out.
  std::atomic<int> loans{0}, loansReturned{0};
  // Returns a copy taken under the lock, so a test can examine it while further completions
  // arrive.
  std::vector<std::pair<int64_t, int32_t>> completed() {
    std::lock_guard<std::mutex> g(mutex);
    return completions;
  }
  // The callbacks are plain function pointers made from lambdas without captures, so they find
  // their object through listenerData. That address must stay fixed; the mutex member already
  // rules out copying and moving.
  BeWriterListeners() {
    sample.listenerData = this;
    status.listenerData = this;
    sample.onDestinationUnreachable = [](COMMENDWriterSampleListener *l, const COMMENDWriterInfo *, const MIGRtpsGuid *,
                                         const QEXNetioLocator *, REDAWorker *) {
      ++static_cast<BeWriterListeners *>(l->listenerData)->unreachable;
      return 1;
    };
    sample.onBeAsynchPubCompleted = [](COMMENDWriterSampleListener *l, const COMMENDWriterInfo *,
                                       const REDASequenceNumber *sn, int32_t allPrior, REDAWorker *) {
      auto *me = static_cast<BeWriterListeners *>(l->listenerData);
      std::lock_guard<std::mutex> g(me->mutex);
      me->completions.emplace_back(REDASequenceNumber_toInt64(*sn), allPrior);
      return 1;
    };
    sample.onDataRequest = [](COMMENDWriterSampleListener *l, MIGGeneratorSample **out, int *valid,
                              REDASequenceNumber *, REDASequenceNumber *, REDASequenceNumber *, REDASequenceNumber *,
                              void *, const COMMENDWriterInfo *, const REDASequenceNumber *sn, int32_t, uint32_t *,
                              const QEXNtpTime *, const MIGRtpsGuid *, REDAWorker *) {
      auto *me = static_cast<BeWriterListeners *>(l->listenerData);
      *valid = 0;
      // Looks through the whole history without stopping at a match. If two entries had the same
      // number, the later one would be lent and loans would rise by two, so a test puts each
      // number in once.
      for (BeSample *s : me->history) {
        if (REDASequenceNumber_compare(s->sample.sn, *sn) == 0) {
          *out = &s->sample;
          *valid = 1;
          ++me->loans;
        }
      }
      // An unknown number still returns 1: absence is reported through valid, which was cleared
      // before the search, and not as a failed call.
      return 1;
    };
    sample.onDataLoanFinish = [](COMMENDWriterSampleListener *l, MIGGeneratorSample *, const COMMENDWriterInfo *,
                                 REDAWorker *) {
      ++static_cast<BeWriterListeners *>(l->listenerData)->loansReturned;
      return 1;
    };
    status.onNewWriterLocatorPair = [](COMMENDWriterStatusListener *l, const COMMENDWriterInfo *, uint32_t,
                                       const QEXNetioLocator *, REDAWorker *) {
      ++static_cast<BeWriterListeners *>(l->listenerData)->newPairs;
      return 1;
    };
    status.onDeletedWriterLocatorPair = [](COMMENDWriterStatusListener *l, const COMMENDWriterInfo *, uint32_t,
                                           const QEXNetioLocator *, REDAWorker *) {
      ++static_cast<BeWriterListeners *>(l->listenerData)->deletedPairs;
      return 1;
    };
  }
};

// SetUp builds everything up to the service but creates no writer, so a test can first change
// property and then call createWriter. Readers are asserted on the reference that createWriter
// stores in writer, and write and sent then form the usual cycle of sending and inspecting.
class BeWriterFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kWriterOid = 0x102;

  // The order matters: the worker comes from the capture, the facade needs the generator and
  // events, and both the plug-in lookup and the service need what was set up before them.
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    worker = capture.worker();
    generator = MIGGenerator_new(0x0A0B0C0Du, 0x01020304u, 0x05060708u, capture.sender(), nullptr, &clock.base,
                                 capture.factory());
    ASSERT_NE(nullptr, generator);
    events = QEXEventPassiveGenerator_new(&clock.base, nullptr);
    ASSERT_NE(nullptr, events);
    // Clears the fields that are not assigned below. jobDispatcher therefore stays null unless the
    // derived fixture starts a dispatcher.
    std::memset(static_cast<void *>(&facade), 0, sizeof facade);
    // Forwards to the real sender, which is read from the facade at the time of the call, so the
    // assignment of facade.sender further down is early enough.
    facade.removeDestination = [](COMMENDFacade *f, QEXNetioSenderDestinationGroup *group,
                                  const REDAWeakReference *destination, REDAWorker *w) {
      QEXNetioSender_removeDestination(f->sender, group, destination, w);
      return 1;
    };
    facade.workerFactory = capture.factory();
    facade.exclusiveArea = capture.tableEA();
    facade.database = capture.database();
    facade.internalClock = &clock.base;
    facade.externalClock = &clock.base;
    facade.eventGenerator = events;
    facade.sender = capture.sender();
    facade.configurator = capture.configurator();
    facade.generator = generator;
    plugin = capturePlugin();
    ASSERT_NE(nullptr, plugin);
    makeService();
    // The defaults go in before the fixture's own values, which would otherwise be overwritten.
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    property.encapsulationCount = 1;
    // Points at arrays of the fixture. Copies of property made by a test share those arrays, so a
    // change to an element is seen through each copy.
    property.encapsulations = encapsulations;
    property.transportEncapsulationCount = 1;
    property.transportEncapsulations = transportEncapsulations;
    transportEncapsulations[0].transportPlugin = plugin;
    transportEncapsulations[0].encapsulationCount = 1;
    transportEncapsulations[0].encapsulations[0] = 1;
    encapsulations[0].encapsulationId = 1;
  }

  void TearDown() override { destroyService(); }

  void makeService(const COMMENDBeWriterServiceProperty *p = nullptr) {
    service = COMMENDBeWriterService_new(capture.database(), &facade, p, capture.tableEA(), worker);
    ASSERT_NE(nullptr, service);
  }
  // Takes down the writer, then the service, then the generators the service uses. Each pointer is
  // cleared once its object is gone, so the call in TearDown is harmless after a test has called
  // this itself. The generators go as well, so it suits only the end of a test.
  void destroyService() {
    if (service != nullptr) {
      // Skipped when no writer was created, or when a test has cleared writerMade because it ended
      // the writer in another way.
      if (writerMade) COMMENDBeWriterService_destroyWriter(&service->methods, kWriterOid, worker);
      writerMade = false;
      COMMENDBeWriterService_shutdown(&service->methods, worker);
      COMMENDBeWriterService_delete(&service->methods, worker);
      service = nullptr;
    }
    int canBeDeleted = 0;
    // Runs several passes regardless of canBeDeleted, and does so while the generator and the
    // events still exist.
    for (int i = 0; i < 4; ++i) REDADatabase_cleanup(capture.database(), &canBeDeleted, worker);
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
    generator = nullptr;
    if (events != nullptr) QEXEventPassiveGenerator_delete(events);
    events = nullptr;
  }

  // The transport plug-in through which the sender reaches the capturing locators.
  void *capturePlugin() {
    // Adds a destination just to learn which plug-in the sender picks for it, then removes it
    // again. Its port, 7399, lies outside the ports that the readers of the tests use.
    QEXNetioLocatorInfo info{};
    info.locator = locator(7399);
    ZOVA_Transport_Plugin *plugins[4] = {};
    int excess = 0, count = 0;
    REDAWeakReference wr{};
    if (!QEXNetioSender_addDestination(capture.sender(), &excess, &count, plugins, 4, &wr, nullptr, &info, worker)) {
      return nullptr;
    }
    QEXNetioSender_removeDestination(capture.sender(), nullptr, &wr, worker);
    // No plug-in gives null, which SetUp turns into a test failure.
    return count > 0 ? plugins[0] : nullptr;
  }

  // Locators differ only in their port, since the address is fixed with a last octet of 1. The
  // port alone therefore identifies a destination in the tests.
  static QEXNetioLocator locator(uint32_t port) {
    QEXNetioLocator l{};
    l.kind = SenderCapture::kClassId;
    l.address.network_ordered_value[15] = 1;
    l.port = port;
    return l;
  }

  bool createWriter(const COMMENDSrWriterServiceWriterProperty *p = nullptr) {
    const int ok = COMMENDBeWriterService_createWriter(&service->methods, &writer, kWriterOid, &listeners.sample,
                                                       nullptr, &listeners.status, nullptr, p != nullptr ? p : &property,
                                                       nullptr, nullptr, nullptr, nullptr, nullptr, capture.tableEA(),
                                                       worker);
    // Once set, the flag survives a later failed creation, so the first writer is still destroyed
    // at the end.
    writerMade = writerMade || ok == 1;
    return ok == 1;
  }

  // Asserts a remote reader on unicast locators (ports) or a multicast locator.
  int assertReader(const MIGRtpsGuid &guid, const std::vector<uint32_t> &ports, int expectsInlineQos = 0,
                   QEXNtpTime minimumSeparation = {0, 0}, int *existed = nullptr, REDAWeakReference *wrOut = nullptr,
                   const std::vector<uint32_t> &multicastGroups = {}) {
    // Sized for all locators at once, because the inline lists link to the nodes in place and a
    // growing vector would move them. With one port and one multicast group, node 0 goes to the
    // unicast list and node 1 to the multicast list. Nodes and lists last only for this call.
    std::vector<COMMENDRemoteReaderLocatorNode> nodes(ports.size() + multicastGroups.size());
    REDAInlineList unicast, multicast;
    REDAInlineList_init(&unicast);
    REDAInlineList_init(&multicast);
    size_t n = 0;
    for (uint32_t port : ports) {
      REDAInlineListNode_init(&nodes[n].node);
      nodes[n].locator = locator(port);
      REDAInlineList_addNodeToBackEA(&unicast, &nodes[n++].node);
    }
    for (uint32_t port : multicastGroups) {
      REDAInlineListNode_init(&nodes[n].node);
      nodes[n].locator = locator(port);
      nodes[n].locator.address.network_ordered_value[12] = 239;
      REDAInlineList_addNodeToBackEA(&multicast, &nodes[n++].node);
    }
    COMMENDBeRemoteReaderProperty p{};
    p.unicastLocators = &unicast;
    // Without multicast groups the service gets a null list and not an empty one.
    p.multicastLocators = multicastGroups.empty() ? nullptr : &multicast;
    p.expectsInlineQos = expectsInlineQos;
    p.filterIndex = COMMEND_BEW_FILTER_INDEX_NONE;
    p.minimumSeparation = minimumSeparation;
    return assertProperty(guid, p, existed, wrOut);
  }

  // A reader on one unicast locator whose content filter has the index and a signature of
  // sixteen times the given octet.
  int assertFilteredReader(const MIGRtpsGuid &guid, uint32_t port, int32_t filterIndex, uint8_t signature) {
    COMMENDRemoteReaderLocatorNode node{};
    REDAInlineList unicast;
    REDAInlineList_init(&unicast);
    REDAInlineListNode_init(&node.node);
    node.locator = locator(port);
    REDAInlineList_addNodeToBackEA(&unicast, &node.node);
    // Fields left out here stay zero, so this reader has no minimum separation and doesn't expect
    // inline QoS.
    COMMENDBeRemoteReaderProperty p{};
    p.unicastLocators = &unicast;
    p.filterIndex = filterIndex;
    std::memset(p.contentFilterSignature, signature, sizeof p.contentFilterSignature);
    return assertProperty(guid, p);
  }

  int assertProperty(const MIGRtpsGuid &guid, const COMMENDBeRemoteReaderProperty &p, int *existed = nullptr,
                     REDAWeakReference *wrOut = nullptr) {
    // Starts at -1, so a test can tell a value that the service left untouched from a 0 or 1 that
    // it wrote.
    int already = -1;
    REDAWeakReference wr{};
    const int ok = COMMENDBeWriterService_assertRemoteReader(
        &service->methods, &wr, &already, &writer, nullptr, &guid, nullptr, 0, nullptr,
        reinterpret_cast<const COMMENDRemoteReaderProperty *>(&p), worker);
    // The outputs are handed on whatever the result was, so the return value has to be checked
    // before they are used.
    if (existed != nullptr) *existed = already;
    if (wrOut != nullptr) *wrOut = wr;
    return ok;
  }

  // Returns the service's result unchanged. The optional outputs are passed as null unless the
  // test asks for them.
  int write(BeSample &s, REDASequenceNumber *noReaderSn = nullptr, COMMENDFilterStatusEx *filter = nullptr) {
    return COMMENDBeWriterService_write(&service->methods, noReaderSn, &writer, nullptr, nullptr, &s.sample, nullptr,
                                        nullptr, filter, worker);
  }

  // Empties the capture after decoding, so each call yields just the datagrams since the previous
  // one. Calling it and dropping the result discards traffic that a test doesn't care about.
  std::vector<BeDatagram> sent() {
    std::vector<BeDatagram> out;
    for (const CapturedMessage &m : capture.messages()) out.push_back(decodeDatagram(m));
    capture.clear();
    return out;
  }

  // Records of a table whose first key word is the writer's object id.
  int recordsOf(REDACursorPerWorker *perWorker, uint32_t oid = kWriterOid) {
    // A cursor that can't be started gives -1, which keeps that failure apart from a table without
    // matching records.
    REDACursor *c = COMMENDBeWriterService_startCursor(perWorker, worker, "test", "test", false);
    if (c == nullptr) return -1;
    int n = 0;
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      const auto *key = static_cast<const uint32_t *>(REDACursor_getKey(c));
      if (key != nullptr && *key == oid) ++n;
    }
    REDACursor_finish(c);
    return n;
  }

  // A copy of a group's read-write area, found by its destination port.
  bool groupByPort(uint32_t port, COMMENDBeGroupRW *out, COMMENDMatchedLocatorStats *stats = nullptr) {
    REDACursor *c = COMMENDBeWriterService_startCursor(service->groupCursor3, worker, "test", "test", false);
    if (c == nullptr) return false;
    bool found = false;
    REDACursor_gotoTop(c);
    while (!found && REDACursor_gotoNext(c)) {
      const auto *key = static_cast<const COMMENDBeGroupKey *>(REDACursor_getKey(c));
      // Groups without a valid destination have no locator to compare, so they are passed over.
      if (key == nullptr || !COMMENDBeWriterService_isValidReference(key->destination)) continue;
      QEXNetioLocator l{};
      // Only the port is compared and the first match wins, so a test should not use one port for
      // both a unicast and a multicast destination.
      if (!QEXNetioSender_getLocatorFromWR(capture.sender(), &l, &key->destination, worker) || l.port != port) continue;
      auto *g = static_cast<COMMENDBeGroupRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      // Leaves the loop and not the function, so the cursor is still finished below and the result
      // is false.
      if (g == nullptr) break;
      *out = *g;
      // The group holds a pointer to its statistics, so they are copied while the area is held.
      // The pointer inside the copied group still refers to the live record.
      if (stats != nullptr) *stats = *g->statistics;
      REDACursor_finishReadWriteArea(c);
      found = true;
    }
    REDACursor_finish(c);
    return found;
  }

  COMMENDLocalWriterStatistics localStats(int32_t clear = 0) {
    COMMENDLocalWriterStatistics s{};
    // A failure is recorded without stopping the test, which then goes on with whatever is in s. A
    // non-zero clear is passed to the service along with the request.
    EXPECT_EQ(1, COMMENDBeWriterService_getLocalWriterStatistics(&service->methods, &s, &writer, clear, worker));
    return s;
  }

  // The time is set before the firing because the passive generator has no thread: events run
  // here, inside this call, against the time just set.
  void fireEventsAt(QEXNtpTime t) {
    clock.now = t;
    QEXEventPassiveGenerator_fire(events, worker);
  }

  // Declared before the other members, so it is destroyed after them; the facade and the service
  // refer to its database, sender and worker.
  SenderCapture capture;
  REDAWorker *worker = nullptr;
  BeTestClock clock;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  // Has no initializer here; SetUp clears it before use.
  COMMENDFacade facade;
  void *plugin = nullptr;
  COMMENDBeWriterService *service = nullptr;
  COMMENDSrWriterServiceWriterProperty property{};
  QEXEncapsulationInfo encapsulations[1] = {};
  COMMENDTransportEncapsulationInfo transportEncapsulations[1] = {};
  BeWriterListeners listeners;
  REDAWeakReference writer{};
  bool writerMade = false;
};

// A job dispatcher's property for the asynchronous tests: small pools, no limit on jobs.
inline QEXEventJobDispatcherProperty beDispatcherProperty(bool passive) {
  QEXEventJobDispatcherProperty p;
  std::memset(&p, 0, sizeof p);
  p.isPassive = passive ? 1 : 0;
  const REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
  p.definedJobPoolGrowth = growth;
  p.scheduledJobPoolGrowth = growth;
  p.agentPoolGrowth = growth;
  p.groupPoolGrowth = growth;
  p.threadPoolGrowth = {2, -1, -1};
  p.tokenBucketPoolGrowth = growth;
  p.threadNameParticipantId = 1;
  p.threadNameParticipantIdIsIndex = 1;
  return p;
}

// The host word sets readers apart: different hosts give different prefixes, while the entity id
// can stay the same.
inline MIGRtpsGuid readerGuid(uint32_t host, uint32_t entity = 0x000004C7u) { return {{host, 0x22u, 0x33u}, entity}; }


// A best-effort writer fixture with a job dispatcher: one thread whose agents run inside the
// writers' exclusive area, as the write path holds it, and one passive token bucket, both set as
// the writer's flow control.
class BeWriterDispatcherFixture : public BeWriterFixture {
 protected:
  // The dispatcher (and its thread) passive when passive is set, with a bucket of bp.
  void startDispatcher(bool passive, const QEXEventJobDispatcherTokenBucketProperty &bp) {
    // Call this after SetUp and before createWriter, since the bucket, the thread and the priority
    // reach a writer through property.
    const QEXEventJobDispatcherProperty p = beDispatcherProperty(passive);
    dispatcher = QEXEventJobDispatcher_new(&clock.base, events, capture.factory(), nullptr, nullptr, nullptr, nullptr,
                                           nullptr, &p, worker);
    ASSERT_NE(nullptr, dispatcher);
    facade.jobDispatcher = dispatcher;
    QEXEventJobDispatcherThreadProperty tp;
    std::memset(&tp, 0, sizeof tp);
    tp.isPassive = passive ? 1 : 0;
    tp.stackSize = -1;
    thread = QEXEventJobDispatcher_assertThread(dispatcher, nullptr, capture.tableEA(), &tp, worker);
    ASSERT_NE(nullptr, thread);
    // Works on a copy, so the bucket is passive whatever the caller put in bp, even when the
    // dispatcher has a thread of its own.
    QEXEventJobDispatcherTokenBucketProperty b = bp;
    b.isPassive = 1;
    bucket = QEXEventJobDispatcher_assertTokenBucket(dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr, &b,
                                                     worker);
    ASSERT_NE(nullptr, bucket);
    property.tokenBucket = bucket;
    property.asynchPublisherThread = thread;
    property.jobGroupPriority = -1;  // no limit on outstanding samples
  }

  // A bucket property of bytesPerToken and maxTokens that adds added and leaks leaked a second.
  static QEXEventJobDispatcherTokenBucketProperty bucketProperty(int32_t bytesPerToken, int32_t maxTokens,
                                                                 int32_t added, int32_t leaked) {
    // For example, (1024, 4, 2, 0) describes tokens of 1024 bytes, at most 4 of them held, with 2
    // added each second and none leaked.
    QEXEventJobDispatcherTokenBucketProperty bp;
    std::memset(&bp, 0, sizeof bp);
    bp.bytesPerToken = bytesPerToken;
    bp.maxTokens = maxTokens;
    bp.tokensAddedPerPeriod = added;
    bp.tokensLeakedPerPeriod = leaked;
    bp.period = {1, 0};
    return bp;
  }

  void TearDown() override {
    // The writers refer to the thread and the bucket, so the service goes first. The dispatcher is
    // then woken, shut down and deleted in that order, and skipped altogether if the test never
    // started one.
    destroyService();
    if (dispatcher != nullptr) {
      EXPECT_EQ(1, QEXEventJobDispatcher_preShutdownWakeup(dispatcher, worker));
      EXPECT_EQ(1, QEXEventJobDispatcher_shutdown(dispatcher, worker));
      EXPECT_EQ(1, QEXEventJobDispatcher_delete(dispatcher, worker));
    }
  }

  QEXEventJobDispatcher *dispatcher = nullptr;
  QEXEventJobDispatcherThread *thread = nullptr;
  QEXEventJobDispatcherTokenBucket *bucket = nullptr;
};

}  // namespace korvane::test
