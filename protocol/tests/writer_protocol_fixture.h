// Test fixture of the reliable writer's protocol side: the service over a hand-made facade whose
// sender is the capturing transport, the local participant's interpreter and generator, a passive
// event generator on a settable clock, a writer made by createWriter with recording listeners,
// remote readers put straight into the tables (as matching leaves them), the reader's side of the
// wire (ACKNACK, NACK_FRAG, APP_ACK in the standard form) and a decoder of what the writer sends,
// both written from the RTPS standard's wire forms and not from the message layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "rtps/tests/interpreter_feed.h"
#include "containers/passive_generator.h"
#include "history/writer_history.h"
#include "netio/sender.h"
#include "platform/tests/log_capture.h"
#include "protocol/commend_log.h"
#include "protocol/tests/writer_fixture.h"
#include "protocol/tests/writer_protocol_rig.h"
#include "protocol/writer_service.h"
#include "rtps/tests/interpreter_fixture.h"
#include "rtps/tests/sender_capture.h"

namespace korvane::test {

// Lets a test play the remote readers of a reliable writer: it builds their submessages, feeds
// them to the interpreter and decodes what the capturing transport caught in reply. SetUp makes
// the service and a filled-in property but no writer, so a test can change the property before it
// calls makeWriter; samples and readers come after that. Callbacks of the writer land in
// SrwListeners, which records them and returns values the test can choose. The writer's and
// readers' own state stays in the service's tables and is reached through short-lived cursors.
inline constexpr uint32_t kSrwWriterOid = 0x00000102u;
inline constexpr uint32_t kSrwReaderOid = 0x00000107u;

class SrwLogCapture : public LogCapture {
 public:
  SrwLogCapture() { openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, 0x3); }
};

// ---------------------------------------------------------------------------------------------
// What the writer sends, decoded from the standard.
struct SentSubmessage {
  // Fields that a kind of submessage does not carry keep their zero defaults, so look at id before
  // reading meaning into a 0.
  uint8_t id = 0;
  uint8_t flags = 0;
  uint32_t readerId = 0;
  uint32_t writerId = 0;
  MIGRtpsGuidPrefix destination{};  // of the INFO_DST before it
  // A DATA submessage puts its sequence number in first and leaves last at 0.
  int64_t first = 0, last = 0;      // HEARTBEAT; GAP: gapStart and the set's base
  uint32_t count = 0;               // HEARTBEAT, HEARTBEAT_VIRTUAL
  std::vector<int64_t> set;         // GAP: the numbers whose bits are set
  uint32_t port = 0;                // of the datagram
};

// Builds the value octet by octet, so neither the alignment of p nor the host's byte order
// matters. The octets 00 00 01 02 give 0x102 big-endian and 0x02010000 little-endian. The top
// octet is widened to uint32_t first, because shifting a promoted int by 24 would run into the
// sign bit from 0x80 on.
inline uint32_t srwWord(const unsigned char *p, bool little) {
  return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}
// The high word comes first in either byte order; only the octets within each word swap. The high
// word is signed and the low one is not: words 0 and 5 give 5, words 0xFFFFFFFF and 0xFFFFFFFF
// give -1. A signed low word would spread its sign over the high half from 0x80000000 on.
inline int64_t srwSn(const unsigned char *p, bool little) {
  return (static_cast<int64_t>(static_cast<int32_t>(srwWord(p, little))) << 32) | srwWord(p + 4, little);
}

// The entity submessages of a datagram (INFO_DST is folded into them); false when it does not
// decode as a whole.
inline bool decodeSent(const CapturedMessage &m, std::vector<SentSubmessage> *out) {
  const auto *p = reinterpret_cast<const unsigned char *>(m.bytes.data());
  const size_t n = m.bytes.size();
  // The fixed RTPS header is 20 octets: the magic, version, vendor id and the sender's GUID
  // prefix. Submessages start right behind it.
  if (n < 20 || std::memcmp(p, "RTPS", 4) != 0) return false;
  // Stays in force for the submessages that follow until another INFO_DST replaces it. All zero
  // means that none has been seen yet.
  MIGRtpsGuidPrefix destination{};
  size_t at = 20;
  while (at + 4 <= n) {
    const uint8_t id = p[at], flags = p[at + 1];
    const bool little = (flags & 1) != 0;
    // Byte order is chosen per submessage by bit 0 of its flags, and the length itself follows it.
    // It does not count the 4 octets of the submessage header.
    const uint32_t length = little ? (p[at + 2] | (p[at + 3] << 8)) : ((p[at + 2] << 8) | p[at + 3]);
    const unsigned char *b = p + at + 4;
    // Must come before the body is read: the length checks below compare with the claimed length,
    // and only this line ties that length to the octets present.
    if (at + 4 + length > n) return false;
    if (id == 0x0e) {
      if (length < 12) return false;
      // GUID prefixes and entity ids are octet strings on the wire, so they are read big-endian
      // whatever the endianness flag says.
      destination = {srwWord(b, false), srwWord(b + 4, false), srwWord(b + 8, false)};
    } else if (id == 0x15) {  // DATA: extra flags, octetsToInlineQos, ids, writerSN
      // Four octets of extra flags and octetsToInlineQos precede the ids, so these sit at 4 and 8
      // and the number at 12: 12 + 8 = 20 octets at least.
      if (length < 20) return false;
      SentSubmessage s;
      s.id = id;
      s.flags = flags;
      s.destination = destination;
      s.readerId = srwWord(b + 4, false);
      s.writerId = srwWord(b + 8, false);
      s.first = srwSn(b + 12, little);
      s.port = m.port;
      out->push_back(s);
    } else if (id != 0x09 && id != 0x0f && id != 0x01) {
      // Timestamp, reply and padding submessages name no entities and were excluded by the
      // condition. The rest are taken to begin with the reader and writer ids, 8 octets.
      if (length < 8) return false;
      SentSubmessage s;
      s.id = id;
      s.flags = flags;
      s.destination = destination;
      s.readerId = srwWord(b, false);
      s.writerId = srwWord(b + 4, false);
      s.port = m.port;
      // 28 octets are two ids (8), first and last (16) and the count (4). A shorter one is still
      // listed, with these fields left at 0.
      if (id == 0x07 && length >= 28) {  // HEARTBEAT
        s.first = srwSn(b + 8, little);
        s.last = srwSn(b + 16, little);
        s.count = srwWord(b + 24, little);
      } else if (id == 0x08 && length >= 28) {  // GAP
        s.first = srwSn(b + 8, little);
        s.last = srwSn(b + 16, little);
        const uint32_t bits = srwWord(b + 24, little);
        // The limit of 256 is tested first, which keeps bits + 31 from wrapping for a huge count.
        // The words must then fit: 33 bits need 2 words, so at least 28 + 8 = 36 octets.
        if (bits > 256 || length < 28 + 4 * ((bits + 31) / 32)) return false;
        for (uint32_t i = 0; i < bits; ++i) {
          // Bit 0 is the highest bit of the first word. For i = 33 this tests 0x40000000 in the
          // second word and, when it is set, adds base + 33.
          if (srwWord(b + 28 + 4 * (i / 32), little) & (0x80000000u >> (i % 32))) s.set.push_back(s.last + i);
        }
      }
      out->push_back(s);
    }
    at += 4 + length;
  }
  // One to three octets left over are too few for a submessage header and fail the datagram.
  // Entries appended before a failure stay in out.
  return at == n;
}

// ---------------------------------------------------------------------------------------------
// Recording listeners of the writer.
struct SrwListeners {
  COMMENDWriterSampleListener sample{};
  COMMENDWriterActivityListener activity{};
  // Handed to createWriter like the other two, but the constructor puts no callbacks in it.
  COMMENDWriterStatusListener status{};
  std::vector<int64_t> firstUnacked;      // onFirstUnackedSnChange for all readers
  std::vector<int64_t> perReaderUnacked;  // ... for one reader
  int inactive = 0, active = 0;
  int queueUpdates = 0;
  std::vector<QEXNtpTime> keepDurations;
  // Returned by onKeepDuration as it stands, so a test can choose how the writer sees the call
  // end.
  int keepDurationResult = 1;
  // onFirstNonElapsedSnUpdate: the value it moves the first unelapsed number to, and the expiry.
  int64_t firstNonElapsed = 0;
  // The default is the largest time there is, so unless a test sets it no nearer expiry is
  // reported.
  QEXNtpTime nextExpiry{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  int nonElapsedCalls = 0;
  // onStateRequest: delay the NACK response by this much when set.
  bool delayResponse = false;
  // The fraction counts in units of 2^-32 s, so 0x40000000 is a quarter of a second.
  QEXNtpTime responseDelay{0, 0x40000000u};
  int appAcks = 0;
  int appAckResult = 1;
  int writerInfoRequests = 0;
  // The samples the writer holds, lent through onDataRequest.
  TestHistory history;

  // Stores this in listenerData, the only way the static callbacks find their object again.
  SrwListeners() {
    sample.onFirstUnackedSnChange = &onFirstUnacked;
    sample.onQueueUpdate = &onQueueUpdate;
    sample.onKeepDurationChange = &onKeepDuration;
    sample.onFirstNonElapsedSnUpdate = &onNonElapsed;
    sample.onAppAck = &onAppAck;
    sample.onDataRequest = &onDataRequest;
    sample.onDataLoanFinish = &onDataLoanFinish;
    sample.listenerData = this;
    activity.onRemoteReaderInactive = &onInactive;
    activity.onRemoteReaderActive = &onActive;
    activity.onStateRequest = &onStateRequest;
    activity.listenerData = this;
  }
  // A copy would carry listenerData pointers to the original object, and its callbacks would
  // record there.
  SrwListeners(const SrwListeners &) = delete;
  SrwListeners &operator=(const SrwListeners &) = delete;
  static SrwListeners *of(COMMENDWriterSampleListener *l) { return static_cast<SrwListeners *>(l->listenerData); }
  static SrwListeners *of(COMMENDWriterActivityListener *l) { return static_cast<SrwListeners *>(l->listenerData); }

  // The perReader flag decides which list the number goes to, so a test can check the writer-wide
  // and the per-reader notices apart.
  static int onFirstUnacked(COMMENDWriterSampleListener *l, REDASequenceNumber *, const COMMENDWriterInfo *,
                            const MIGRtpsGuid *, int32_t perReader, const REDASequenceNumber *first, REDAWorker *) {
    (perReader ? of(l)->perReaderUnacked : of(l)->firstUnacked).push_back(REDASequenceNumber_toInt64(*first));
    return 1;
  }
  // Passes the request on with the history's own listener in place of l, since l leads to this
  // object and not to the history.
  static int onDataRequest(COMMENDWriterSampleListener *l, MIGGeneratorSample **s, int *valid, REDASequenceNumber *a,
                           REDASequenceNumber *b, REDASequenceNumber *c, REDASequenceNumber *d, void *e,
                           const COMMENDWriterInfo *info, const REDASequenceNumber *requested, int32_t filterIndex,
                           uint32_t *filterStatus, const QEXNtpTime *now, const MIGRtpsGuid *guid, REDAWorker *w) {
    return TestHistory::onDataRequest(&of(l)->history.listener, s, valid, a, b, c, d, e, info, requested, filterIndex,
                                      filterStatus, now, guid, w);
  }
  // Goes to the same history as the request, so that its loans count can fall back to 0 once the
  // sample is returned.
  static int onDataLoanFinish(COMMENDWriterSampleListener *l, MIGGeneratorSample *s, const COMMENDWriterInfo *info,
                              REDAWorker *w) {
    return TestHistory::onDataLoanFinish(&of(l)->history.listener, s, info, w);
  }
  static int onQueueUpdate(COMMENDWriterSampleListener *l, REDASequenceNumber *, REDASequenceNumber *,
                           const COMMENDWriterInfo *, REDAWorker *) {
    ++of(l)->queueUpdates;
    return 1;
  }
  static int onKeepDuration(COMMENDWriterSampleListener *l, const COMMENDWriterInfo *, const QEXNtpTime *d,
                            const QEXNtpTime *, REDAWorker *) {
    of(l)->keepDurations.push_back(*d);
    return of(l)->keepDurationResult;
  }
  static int onNonElapsed(COMMENDWriterSampleListener *l, const COMMENDWriterInfo *, REDASequenceNumber *first,
                          QEXNtpTime *next, const QEXNtpTime *, const QEXNtpTime *, REDAWorker *) {
    SrwListeners *me = of(l);
    ++me->nonElapsedCalls;
    // A firstNonElapsed of 0 leaves the writer's number as it came in, whereas the next expiry is
    // written on each call.
    if (me->firstNonElapsed != 0) *first = REDASequenceNumber_fromInt64(me->firstNonElapsed);
    *next = me->nextExpiry;
    return 1;
  }
  static int onAppAck(COMMENDWriterSampleListener *l, const COMMENDWriterInfo *, const MIGRtpsAppAck *,
                      const MIGRtpsGuid *, const MIGRtpsGuid *, const QEXNtpTime *, REDAWorker *) {
    ++of(l)->appAcks;
    return of(l)->appAckResult;
  }
  static int onInactive(COMMENDWriterActivityListener *l, const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) {
    ++of(l)->inactive;
    return 1;
  }
  static int onActive(COMMENDWriterActivityListener *l, const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) {
    ++of(l)->active;
    return 1;
  }
  static int onStateRequest(COMMENDWriterActivityListener *l, QEXNtpTime *time, QEXNtpTime *snooze,
                            const QEXNtpTime *now, const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) {
    SrwListeners *me = of(l);
    // Returns 0 with time and snooze unwritten when no delay is wanted.
    if (!me->delayResponse) return 0;
    *time = QEXNtpTime_add(*now, me->responseDelay);
    *snooze = QEXNtpTime{0, 0};
    return 1;
  }
};

class SrwFixture : public ::testing::Test, protected SrwRig {
 protected:
  // The interpreter, generator and event generator come first because makeService takes all three.
  // A failed assertion ends SetUp but TearDown still runs, which is why it tests each pointer.
  void SetUp() override {
    ASSERT_TRUE(capture.ok());
    worker = capture.worker();
    interpreter = MIGInterperter_new(capture.database(), capture.tableEA(), LOCAL_PREFIX.hostId, LOCAL_PREFIX.appId,
                                     LOCAL_PREFIX.instanceId, nullptr, nullptr, &clock.clock, worker);
    ASSERT_NE(nullptr, interpreter);
    generator = MIGGenerator_new(LOCAL_PREFIX.hostId, LOCAL_PREFIX.appId, LOCAL_PREFIX.instanceId, capture.sender(),
                                 nullptr, &clock.clock, capture.factory());
    ASSERT_NE(nullptr, generator);
    events = QEXEventPassiveGenerator_new(&clock.clock, nullptr);
    ASSERT_NE(nullptr, events);
    service = makeService(&facade, capture, &clock.clock, interpreter, generator, events);
    ea = capture.tableEA();
    // Not declared in this class: ea and writerOid come from the rig and are filled in here for
    // its helpers.
    writerOid = kSrwWriterOid;
    ASSERT_NE(nullptr, service);
    // The defaults must be loaded before the lines below, which would otherwise be overwritten. A
    // test's own changes come after SetUp and before makeWriter.
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    transport = {reinterpret_cast<void *>(0x1000), 1, {1}};
    property.transportEncapsulationCount = 1;
    // The property holds pointers to transport and encapsulation, which is why these are members
    // of the fixture and not locals of SetUp.
    property.transportEncapsulations = &transport;
    encapsulation = {1, 0, 0, 0};
    property.encapsulationCount = 1;
    property.encapsulations = &encapsulation;
    property.heartbeatRate = {1, 0};
    // A quarter of a second, against 1 s for the normal rate above and half a second for late
    // joiners below.
    property.fastHeartbeatRate = {0, 0x40000000u};
    property.lateJoinerHeartbeatRate = {0, 0x80000000u};
  }

  // Takes things down from the user to the used: writer, service, destinations, interpreter,
  // generator, events. The event generator goes last because the service was built on it.
  void TearDown() override {
    if (service != nullptr) {
      if (writerMade) destroyWriter();
      // Lets events that the destruction of the writer left due run while the service they belong
      // to still exists.
      drainEvents();
      COMMENDSrWriterService_shutdown(&service->methods, worker);
      COMMENDSrWriterService_delete(&service->methods, worker);
    }
    // Done after the service is deleted, because its locator records refer to destinations by weak
    // reference.
    for (const REDAWeakReference &d : destinations) {
      QEXNetioSender_removeDestination(capture.sender(), nullptr, &d, worker);
    }
    if (interpreter != nullptr) {
      MIGInterpreter_shutdown(interpreter, worker);
      // Runs between shutdown and delete, while the interpreter object still exists.
      REDADatabase_cleanup(capture.database(), nullptr, worker);
      MIGInterpreter_delete(interpreter, worker);
    }
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
    if (events != nullptr) QEXEventPassiveGenerator_delete(events);
  }

  // A fresh service, writer property and capture for the next case of a table (the listeners and
  // the samples they hold stay).
  void restart() {
    // The capture is cleared after TearDown, so that anything sent while the writer went down is
    // not taken for output of the next case. The references to old destinations must go too, or
    // the next TearDown would remove them a second time. SetUp loads the property afresh, so
    // changes to it have to be made again.
    TearDown();
    capture.clear();
    readers.clear();
    destinations.clear();
    held = 0;
    SetUp();
  }

  // If creation fails, the assertion returns before writerMade is set, and TearDown then does not
  // try to destroy a writer that is not there.
  void makeWriter() {
    ASSERT_EQ(1, service->methods.createWriter(&service->methods, &writerWR, kSrwWriterOid, &listeners.sample,
                                               &listeners.activity, &listeners.status, nullptr, &property, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, capture.tableEA(), worker));
    writerMade = true;
  }
  // A test may call this itself; clearing the flag keeps TearDown from destroying the writer
  // twice.
  void destroyWriter() {
    EXPECT_EQ(1, service->methods.destroyWriter(&service->methods, kSrwWriterOid, worker));
    writerMade = false;
  }
  // Fires every event that is due until none is left due at the current time (bounded).
  void drainEvents() {
    // A fired event may schedule another that is due at once, hence the repeated passes. The bound
    // ends the loop even if an event keeps renewing itself for the current time.
    for (int i = 0; i < 8; ++i) QEXEventPassiveGenerator_fire(events, worker);
  }
  // Moves the clock on and fires what became due.
  void advance(QEXNtpTime by) {
    // The clock jumps in one go and a single pass follows. A test that counts periodic sends
    // should advance in small steps, and call drainEvents where one event sets off another.
    clock.now = QEXNtpTime_add(clock.now, by);
    QEXEventPassiveGenerator_fire(events, worker);
  }

  // A destination of the sender on a port of the capturing transport, removed with the fixture.
  REDAWeakReference destination(uint32_t port) {
    // The qualification is needed: this method hides the rig's method of the same name.
    const REDAWeakReference wr = SrwRig::destination(capture, port);
    EXPECT_NE(nullptr, wr._manager);
    destinations.push_back(wr);
    return wr;
  }

  // Lends f the writer's own row, not a copy, so changes made in f take effect. The pointers are
  // good only until the cursor is finished and must not be kept. If the row is not found, f does
  // not run.
  template <typename F>
  void writerState(F f) {
    REDACursor *c = COMMENDSrWriterService_startCursor(service->_writerCursorPW[2], worker, "test", "test", false);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &writerWR));
    // The cast lets a test alter the area that the service itself treats as read-only.
    auto *ro = const_cast<COMMENDSrWriterRO *>(static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(c)));
    auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(ro, rw);
    REDACursor_finish(c);
  }
  // Same contract as writerState, for the reader that wr names: f works on the live row, only
  // during the call.
  template <typename F>
  void readerState(const REDAWeakReference &wr, F f) {
    REDACursor *c =
        COMMENDSrWriterService_startCursor(service->_remoteReaderCursorPW[3], worker, "test", "test", false);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, REDACursor_gotoWeakReference(c, nullptr, &wr));
    auto *rw = static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
    ASSERT_NE(nullptr, rw);
    f(rw);
    REDACursor_finish(c);
  }
  // A shallow copy: plain fields are frozen, but pointers in it, such as parent._stats, still lead
  // to live data.
  COMMENDSrWriterRW writerCopy() {
    COMMENDSrWriterRW copy{};
    writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { copy = *rw; });
    return copy;
  }
  COMMENDSrWriterRemoteReaderRW readerCopy(const REDAWeakReference &wr) {
    COMMENDSrWriterRemoteReaderRW copy{};
    readerState(wr, [&](COMMENDSrWriterRemoteReaderRW *rw) { copy = *rw; });
    return copy;
  }
  COMMENDLocalWriterStatistics writerStats() {
    COMMENDLocalWriterStatistics s{};
    // The statistics lie behind a pointer, so they are copied here while the row is held.
    writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) { s = *rw->parent._stats; });
    return s;
  }

  // A remote reader of the writer as matching leaves it (SrwRig::addReader) on host, reached
  // through a unicast destination of its own.
  REDAWeakReference addReader(uint32_t host, const SrwReaderOptions &o = {}) {
    // Only the first word of the prefix varies with host, and from() builds the same prefix, which
    // is how a datagram is matched to this reader. Host 1 gets port 7501.
    const MIGRtpsGuid guid = {{host, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId}, kSrwReaderOid};
    const REDAWeakReference wr = SrwRig::addReader(guid, destination(7500 + host), o);
    EXPECT_NE(nullptr, wr._manager) << "reader made";
    readers.push_back(wr);
    return wr;
  }

  // The writer holds samples first..last, all written to and announced on every locator (as the
  // write path leaves them); readers added later find their locators so too.
  void holdSamples(int64_t first, int64_t last) {
    held = last;
    for (int64_t i = first; i <= last; ++i) {
      // Samples already in the history are kept, so a test can first add one of a special size,
      // say 1000 octets for number 5, and then hold 1 to 10.
      if (listeners.history.samples.count(i) == 0) listeners.history.add(i);
    }
    // Works on the row behind writerWR, so makeWriter must have been called before.
    writerState([&](COMMENDSrWriterRO *, COMMENDSrWriterRW *rw) {
      rw->parent._firstAvailableSn = REDASequenceNumber_fromInt64(first);
      rw->parent._lastAvailableSn = REDASequenceNumber_fromInt64(last);
      rw->parent._lastAvailableVirtualSn = REDASequenceNumber_fromInt64(last);
    });
    REDACursor *c = COMMENDSrWriterService_startCursor(service->_locatorCursorPW[2], worker, "test", "test", false);
    ASSERT_NE(nullptr, c);
    COMMENDSrWriterLocatorKey firstKey{};
    firstKey.writerOid = kSrwWriterOid;
    // The least value the field can hold, so that the search by key starts ahead of the writer's
    // locators and no real one is passed over.
    firstKey.isMulticast = INT32_MIN;
    REDAWeakReference_setInvalid(&firstKey.destinationWR);
    bool more = REDACursor_gotoKeyLargerOrEqual(c, nullptr, &firstKey) != 0;
    // Runs to the end of the table without comparing writerOid, which suits a fixture that makes
    // one writer.
    while (more) {
      auto *l = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      ASSERT_NE(nullptr, l);
      announce(l);
      REDACursor_finishReadWriteArea(c);
      more = REDACursor_gotoNext(c) != 0;
    }
    REDACursor_finish(c);
  }


  // Empties the capture, so each call returns only what was sent since the last one. Keep the
  // result if it is to be examined more than once.
  std::vector<SentSubmessage> sent() {
    std::vector<SentSubmessage> all;
    for (const CapturedMessage &m : capture.messages()) EXPECT_TRUE(decodeSent(m, &all)) << "datagram decodes";
    capture.clear();
    return all;
  }
  static std::vector<SentSubmessage> only(const std::vector<SentSubmessage> &all, uint8_t id) {
    std::vector<SentSubmessage> some;
    for (const SentSubmessage &s : all) {
      if (s.id == id) some.push_back(s);
    }
    return some;
  }

  void parse(const Datagram &d) { korvane::test::parseDatagram(interpreter, d.b.v, clock.now, worker); }
  // A datagram from the reader host to the local participant.
  static Datagram from(uint32_t host) {
    Datagram d({host, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId});
    // Comes first so that the submessages added later are addressed to the local participant.
    d.infoDst(LOCAL_PREFIX);
    return d;
  }
  // ACKNACK with the set {lead, bits...} (bits given as the numbers set) and a count.
  static Bytes ackBody(int64_t lead, uint32_t numBits, const std::vector<int64_t> &set, uint32_t count, bool little) {
    // By the standard, a base of lead acknowledges all numbers below it, and each set bit asks for
    // a repair. With numBits 0 no words follow and the message is a plain acknowledgement.
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(static_cast<int32_t>(lead >> 32), static_cast<uint32_t>(lead), little);
    b.u32(numBits, little);
    std::vector<uint32_t> words((numBits + 31) / 32, 0);
    for (int64_t s : set) {
      const int64_t i = s - lead;
      // Numbers outside the window are left out without an error. With lead 5 and numBits 8, the
      // set {5, 7} gives bits 0 and 2, the word 0xA0000000.
      if (i >= 0 && i < numBits) words[static_cast<size_t>(i / 32)] |= 0x80000000u >> (i % 32);
    }
    for (uint32_t w : words) b.u32(w, little);
    b.u32(count, little);
    return b;
  }
  void acknack(uint32_t host, int64_t lead, uint32_t numBits, const std::vector<int64_t> &set, uint32_t count,
               uint8_t flags = 0, uint8_t id = 0x06, bool little = true) {
    Datagram d = from(host);
    // Bit 0 of the flags is the byte order and has to agree with the body, so both come from
    // little; callers pass only the other flags.
    d.sub(id, static_cast<uint8_t>((little ? 1 : 0) | flags), ackBody(lead, numBits, set, count, little));
    parse(d);
  }
  // NACK_FRAG for sample sn with the fragment set {base, bits} and a count.
  void nackFrag(uint32_t host, int64_t sn, uint32_t base, uint32_t numBits, const std::vector<uint32_t> &set,
                uint32_t count, bool little = true) {
    Bytes b;
    b.be32(kSrwReaderOid).be32(kSrwWriterOid).sn(static_cast<int32_t>(sn >> 32), static_cast<uint32_t>(sn), little);
    // Base and bit count go out unchecked, so a test can also send a base of 0 or a set that runs
    // past the sample.
    b.u32(base, little).u32(numBits, little);
    std::vector<uint32_t> words((numBits + 31) / 32, 0);
    for (uint32_t f : set) {
      // Widened before the subtraction, so a fragment below base turns negative and is dropped
      // instead of wrapping to a large index. Base 1 with {1, 2, 3, 6} sets bits 0, 1, 2 and 5:
      // 0xE4000000.
      const int64_t i = static_cast<int64_t>(f) - base;
      if (i >= 0 && i < numBits) words[static_cast<size_t>(i / 32)] |= 0x80000000u >> (i % 32);
    }
    for (uint32_t w : words) b.u32(w, little);
    b.u32(count, little);
    Datagram d = from(host);
    d.sub(0x12, little ? 1 : 0, b);
    parse(d);
  }
  MIGInterpreterStat interpreterStat() {
    MIGInterpreterStat s{};
    MIGInterpreter_getStat(interpreter, &s, 0, worker);
    return s;
  }

  // Supplies the worker, database and sender that the rest is built on. Declared first, it is
  // destroyed after the other members.
  SenderCapture capture;
  TestClock clock;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  COMMENDFacade facade{};
  COMMENDSrWriterServiceWriterProperty property{};
  COMMENDTransportEncapsulationInfo transport{};
  QEXEncapsulationInfo encapsulation{};
  SrwListeners listeners;
  REDAWeakReference writerWR{};
  // True from a successful createWriter until destroyWriter; TearDown goes by it.
  bool writerMade = false;
  std::vector<REDAWeakReference> readers;
  std::vector<REDAWeakReference> destinations;
};

}  // namespace korvane::test
