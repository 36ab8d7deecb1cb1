// Test helpers of the message interpreter: a datagram builder, recording listeners, a settable
// clock and a fixture with a database, an interpreter and a worker.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rtps/tests/interpreter_feed.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "rtps/interpreter.h"
#include "rtps/message_format.h"
#include "rtps/tests/rtps_log_capture.h"

namespace korvane::test {

// Octets of a submessage body or a datagram, written field by field.
struct Bytes {
  std::vector<char> v;
  Bytes &u8(uint8_t x) {
    v.push_back(static_cast<char>(x));
    return *this;
  }
  // The byte order is chosen for each field, because one submessage can mix both: 0x0201 becomes
  // 02 01 when big-endian and 01 02 when little-endian.
  Bytes &u16(uint16_t x, bool little) {
    return little ? u8(static_cast<uint8_t>(x)).u8(static_cast<uint8_t>(x >> 8))
                  : u8(static_cast<uint8_t>(x >> 8)).u8(static_cast<uint8_t>(x));
  }
  Bytes &u32(uint32_t x, bool little) {
    return little ? u16(static_cast<uint16_t>(x), true).u16(static_cast<uint16_t>(x >> 16), true)
                  : u16(static_cast<uint16_t>(x >> 16), false).u16(static_cast<uint16_t>(x), false);
  }
  // Entity ids and GUID prefix words are written big-endian whatever the submessage's E flag says,
  // so the builders below use this for them even when little is set.
  Bytes &be32(uint32_t x) { return u32(x, false); }
  // The high word comes first in either byte order and only the octets inside each word swap:
  // sn(0, 1, true) gives 00 00 00 00 01 00 00 00.
  Bytes &sn(int32_t high, uint32_t low, bool little) { return u32(static_cast<uint32_t>(high), little).u32(low, little); }
  Bytes &raw(const std::vector<char> &more) {
    v.insert(v.end(), more.begin(), more.end());
    return *this;
  }
  Bytes &zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  size_t size() const { return v.size(); }
};

constexpr MIGRtpsGuidPrefix LOCAL_PREFIX = {0x0A0B0C0D, 0x11111111, 0x22222222};
constexpr MIGRtpsGuidPrefix REMOTE_PREFIX = {0x01020304, 0x05060708, 0x090A0B0C};

// A datagram: header, then submessages.
struct Datagram {
  Bytes b;
  // Writes the 20-octet header: magic 4, version 2, vendor 2 and prefix 12. Four characters are
  // read from magic, so it must have at least that many. The defaults give a header that the
  // interpreter accepts.
  explicit Datagram(MIGRtpsGuidPrefix source = REMOTE_PREFIX, uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID,
                    uint16_t version = 0x0201, const char *magic = "RTPS") {
    for (int i = 0; i < 4; ++i) b.u8(static_cast<uint8_t>(magic[i]));
    b.u16(version, false).u16(vendor, false).be32(source.hostId).be32(source.appId).be32(source.instanceId);
  }
  // A submessage with the body's own length, or the given octetsToNextHeader.
  Datagram &sub(uint8_t id, uint8_t flags, const Bytes &body, int lengthField = -1) {
    // Bit 0 of the flags sets the byte order of the length field here. The body arrives already
    // serialized, so the caller must have written it in the same order.
    bool little = (flags & 1) != 0;
    // A negative lengthField means the body's real size. Any other value is written as given, even
    // when it disagrees with the body, which is how tests announce too much or a length of 0.
    b.u8(id).u8(flags).u16(static_cast<uint16_t>(lengthField < 0 ? body.size() : lengthField), little);
    b.raw(body.v);
    return *this;
  }
  Datagram &infoTs(int32_t sec, uint32_t frac, bool little = false) {
    return sub(MIG_RTPS_INFO_TS, little ? 1 : 0, Bytes().u32(static_cast<uint32_t>(sec), little).u32(frac, little));
  }
  Datagram &infoDst(MIGRtpsGuidPrefix p) {
    return sub(MIG_RTPS_INFO_DST, 0, Bytes().be32(p.hostId).be32(p.appId).be32(p.instanceId));
  }
  // DATA with octetsToInlineQos 16, writerSN and a payload.
  Datagram &data(uint32_t readerId, uint32_t writerId, uint32_t sn, size_t payload = 8, bool little = false,
                 uint8_t extraFlagsHigh = 0) {
    Bytes body;
    // The offset 16 is counted from just after its own field: reader id 4, writer id 4 and
    // sequence number 8. The payload therefore starts where inline QoS would.
    body.u8(extraFlagsHigh).u8(0).u16(16, little).be32(readerId).be32(writerId).sn(0, sn, little);
    for (size_t i = 0; i < payload; ++i) body.u8(static_cast<uint8_t>(i));
    // 0x04 is the flag that says serialized data is present; bit 0 is the byte order.
    return sub(MIG_RTPS_DATA, static_cast<uint8_t>((little ? 1 : 0) | 0x04), body);
  }
  Datagram &heartbeat(uint32_t readerId, uint32_t writerId, uint32_t first, uint32_t last, bool little = false) {
    return sub(MIG_RTPS_HEARTBEAT, little ? 1 : 0,
               Bytes().be32(readerId).be32(writerId).sn(0, first, little).sn(0, last, little).u32(1, little));
  }
  Datagram &ack(uint32_t readerId, uint32_t writerId, uint32_t lead, uint32_t bits, bool little = false) {
    Bytes body;
    body.be32(readerId).be32(writerId).sn(0, lead, little).u32(bits, little);
    // The set has (bits + 31) / 32 words, so 0 bits give none, 3 give one, 40 give two and 256
    // give eight. Each word has just its top bit set. The trailing 7 is the count field that ends
    // an ACKNACK.
    for (uint32_t w = 0; w < (bits + 31) / 32; ++w) body.u32(0x80000000u, little);
    body.u32(7, little);
    return sub(MIG_RTPS_ACK, little ? 1 : 0, body);
  }
  // INFO_REPLY in its standard form: a unicast locator list, and a multicast list when given
  // (flag M); each locator is kind, port and 16 address octets.
  Datagram &infoReply(const std::vector<QEXNetioLocator> &unicast, const std::vector<QEXNetioLocator> *multicast,
                      bool little = false) {
    Bytes body;
    auto list = [&](const std::vector<QEXNetioLocator> &locators) {
      // The list is its count followed by 24 octets per locator. The address octets are copied as
      // they stand, while count, kind and port follow the byte order.
      body.u32(static_cast<uint32_t>(locators.size()), little);
      for (const QEXNetioLocator &l : locators) {
        body.u32(static_cast<uint32_t>(l.kind), little).u32(l.port, little);
        for (uint8_t octet : l.address.network_ordered_value) body.u8(octet);
      }
    };
    list(unicast);
    if (multicast != nullptr) list(*multicast);
    // Flag M follows the pointer and not the list's size: a non-null but empty list is still
    // announced and written as a count of 0.
    return sub(MIG_RTPS_INFO_REPLY,
               static_cast<uint8_t>((little ? 1 : 0) | (multicast != nullptr ? MIG_RTPS_INFO_REPLY_FLAG_M : 0)), body);
  }
  size_t size() const { return b.size(); }
};

// One recorded listener call.
struct Call {
  std::string tag;
  int id = 0;
  uint8_t flags = 0;
  uint32_t readerId = 0;
  uint32_t writerId = 0;
  int32_t length = 0;
  std::vector<char> body;
  MIGRtpsGuidPrefix source{};
  uint16_t vendor = 0;
  int32_t haveTimestamp = 0;
  QEXNtpTime timestamp{};
  uint16_t octetsToInlineQos = 0;
  uint16_t extraFlags = 0;
  unsigned char storage0 = 0;
  QEXNtpTime reception{};
  unsigned char unicastAddress[16]{};
  uint32_t unicastPort = 0;
  unsigned char multicastAddress[16]{};
  uint32_t multicastPort = 0;
  QEXNetioLocator unicastLocator{};
  QEXNetioLocator multicastLocator{};
  int32_t setBitCount = 0;
  MIGInterpreterFragmentGeometry fragment{};
  MIGRtpsGuidPrefix dest{};
};

// A listener that records what it is given.
struct Recorder {
  MIGInterpreterListener listener{};
  std::string tag;
  std::vector<Call> *calls;

  // Stores its own address as listener data, so a Recorder must not be copied or moved once
  // registered, and both it and the sink must outlive the calls.
  Recorder(std::string t, std::vector<Call> *sink) : tag(std::move(t)), calls(sink) {
    listener.onSubmessage = &onSubmessage;
    listener.listenerData = this;
  }
  static int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *reception,
                          void *storage, REDAWorker *) {
    auto *self = static_cast<Recorder *>(l->listenerData);
    Call call;
    call.tag = self->tag;
    call.id = c->submessageId;
    call.flags = c->submessageFlags;
    call.readerId = c->readerObjectId;
    call.writerId = c->writerObjectId;
    call.length = c->submessageLength;
    // The octets are copied because the fixture's parse hands over a buffer that is gone when it
    // returns, while tests look at the body afterwards.
    call.body.assign(c->submessageBody, c->submessageBody + c->submessageLength);
    call.source = c->sourceGuidPrefix;
    call.vendor = c->sourceVendorId;
    call.haveTimestamp = c->haveTimestamp;
    call.timestamp = c->timestamp;
    call.octetsToInlineQos = c->octetsToInlineQos;
    call.extraFlags = c->extraFlags;
    // Keeps the first octet of the registered storage, so a test can tell that the storage given
    // to listen came back with the call.
    call.storage0 = static_cast<unsigned char *>(storage)[0];
    call.reception = *reception;
    std::memcpy(call.unicastAddress, c->unicastReplyAddress, 16);
    call.unicastPort = c->unicastReplyPort;
    std::memcpy(call.multicastAddress, c->multicastReplyAddress, 16);
    call.multicastPort = c->multicastReplyPort;
    call.unicastLocator = c->unicastReplyLocator;
    call.multicastLocator = c->multicastReplyLocator;
    call.setBitCount = c->setBitCount;
    call.fragment = c->fragment;
    call.dest = c->destGuidPrefix;
    self->calls->push_back(call);
    return 1;
  }
};

// A clock whose time the test sets.
struct TestClock {
  // Must stay the first member: getTime receives a pointer to this field and casts it to the
  // enclosing TestClock.
  QEXClock clock{};
  QEXNtpTime now{100, 0};
  bool fail = false;
  TestClock() { clock.getTime = &getTime; }
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    auto *self = reinterpret_cast<TestClock *>(c);
    if (self->fail) return false;
    *t = self->now;
    return true;
  }
};

inline MIGInterpreterListenerKey keyOf(MIGRtpsGuidPrefix remote, uint32_t remoteId, uint32_t localId) {
  return MIGInterpreterListenerKey{remote, remoteId, localId};
}

class InterpreterFixture : public ::testing::Test {
 protected:
  // Builds from the bottom up: factory, worker, admin exclusive area, database, then the area the
  // interpreter uses. A failed assertion leaves this function only, so a derived SetUp that goes
  // on needs to check for it.
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory_);
    worker_ = REDAWorkerFactory_createWorker(factory_, "test worker");
    adminEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    database_ = REDADatabase_new(factory_, adminEA_, nullptr, worker_);
    ASSERT_NE(nullptr, database_);
    ea_ = REDADatabase_createExclusiveArea(database_, 10, worker_);
    ASSERT_NE(nullptr, ea_);
  }

  // Undoes SetUp in reverse. The interpreter goes first because it lives in the database, and the
  // cleanup then has to report that the database can be deleted. Workers and the admin area go
  // after the database and before the factory that made them.
  void TearDown() override {
    destroyInterpreter();
    REDADatabase_destroyExclusiveArea(database_, ea_, worker_);
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
    EXPECT_EQ(1, canBeDeleted);
    EXPECT_EQ(1, REDADatabase_delete(database_, worker_));
    for (REDAWorker *w : extraWorkers_) REDAWorkerFactory_destroyWorker(factory_, w);
    REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  void makeInterpreter(const MIGInterpreterProperty *property = nullptr,
                       MIGInterpreterStoppedListener *stopped = nullptr, MIGRtpsGuidPrefix local = LOCAL_PREFIX) {
    interpreter_ = MIGInterperter_new(database_, ea_, local.hostId, local.appId, local.instanceId, stopped, property,
                                      &clock_.clock, worker_);
    ASSERT_NE(nullptr, interpreter_);
  }

  void destroyInterpreter() {
    // Nothing to do when a test has already destroyed its interpreter and cleared the pointer, so
    // TearDown can call this in either case.
    if (interpreter_ == nullptr) return;
    EXPECT_EQ(1, MIGInterpreter_shutdown(interpreter_, worker_));
    // Shutdown only starts the stop. The database cleanup finalizes the listener table and brings
    // the state to STOPPED, and deleting before that is refused, so these steps cannot be
    // reordered.
    REDADatabase_cleanup(database_, nullptr, worker_);
    EXPECT_EQ(MIG_INTERPRETER_STATE_STOPPED, interpreter_->state.load());
    MIGInterpreter_delete(interpreter_, worker_);
    interpreter_ = nullptr;
  }

  // The worker stays owned by the fixture, which destroys it in TearDown. The list is not guarded,
  // so call this before starting threads that could also call it.
  REDAWorker *newWorker(const char *name) {
    REDAWorker *w = REDAWorkerFactory_createWorker(factory_, name);
    extraWorkers_.push_back(w);
    return w;
  }

  // Registers the recorder with storage that is zero except for its first octet. The result is
  // false when the interpreter refuses the registration, for instance for a key that another
  // listener holds.
  bool listen(Recorder &r, MIGInterpreterListenerKey key, unsigned char storage0 = 0, REDAWorker *w = nullptr) {
    MIGInterpreterListenerStorage storage{};
    storage.octets[0] = storage0;
    return MIGInterpreter_assertListener(interpreter_, &key, &r.listener, &storage, w != nullptr ? w : worker_) == 1;
  }

  // Parses a copy of the octets from a 4-aligned buffer.
  void parse(const std::vector<char> &octets, REDAWorker *w = nullptr, QEXNtpTime reception = {7, 9}) {
    std::vector<uint32_t> storage;
    parseDatagram(interpreter_, octets, reception, w != nullptr ? w : worker_, &storage);
    const char *p = reinterpret_cast<const char *>(storage.data());
    // Keeps the buffer as it was left after parsing, without the padding words, so a test can
    // check that parsing did not alter it.
    lastBuffer_.assign(p, p + octets.size());
  }
  void parse(const Datagram &d, REDAWorker *w = nullptr) { parse(d.b.v, w); }

  // With clear not 0 the change counters restart after being read, while the totals stay.
  MIGInterpreterStat stat(int clear = 0) {
    MIGInterpreterStat s{};
    MIGInterpreter_getStat(interpreter_, &s, clear, worker_);
    return s;
  }

  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEA_ = nullptr;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *ea_ = nullptr;
  MIGInterpreter *interpreter_ = nullptr;
  TestClock clock_;
  std::vector<REDAWorker *> extraWorkers_;
  std::vector<char> lastBuffer_;
};

}  // namespace korvane::test
