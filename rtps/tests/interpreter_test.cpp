/*
 * Feeds hand-built datagrams to a message interpreter and checks what it accepts, what it counts
 * and logs, and what its listeners are given. A typical test registers recording listeners under
 * keys of remote prefix, remote object and local object, parses a datagram, then compares the
 * recorded calls and the change in the statistics. Further groups turn on CRC checking or a
 * copying decoder through the properties, which are set when the interpreter is made. The last
 * tests cover registration, shutdown and creation with failing allocations, where the database
 * cleanup must run before a stopped interpreter may be deleted.
 */
#include "rtps/interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/crc32.h"
#include "platform/tests/heap_failure.h"
#include "rtps/bitmap.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {
namespace {

constexpr uint32_t WRITER = 0x00000102;         // remote writer
constexpr uint32_t READER = 0x00000207;         // local reader
constexpr uint32_t REMOTE_READER = 0x00000307;  // remote reader
constexpr uint32_t LOCAL_WRITER = 0x00000402;   // local writer
constexpr uint16_t OTHER_VENDOR = 0x0110;

class InterpreterTest : public InterpreterFixture {
 protected:
  void SetUp() override {
    InterpreterFixture::SetUp();
    makeInterpreter();
  }
};

// ------------------------------------------------------------------------------------------------
// What the interpreter accepts and drops

struct AcceptanceCase {
  // One row of the acceptance table, filled by position, so the order of the fields matters. The
  // numbers are the expected increases caused by this one datagram, and a null logText means that
  // no line is looked for.
  const char *name;
  std::vector<char> bytes;
  uint32_t parsed, shortMessages, badProtocol, badVersion, malformed;
  size_t dataCalls;  // calls of the listener of {REMOTE, WRITER, READER}
  size_t ackCalls;   // calls of the listener of {REMOTE, REMOTE_READER, LOCAL_WRITER}
  const char *logText;
};

std::vector<char> truncated(std::vector<char> v, size_t n) {
  v.resize(n);
  return v;
}

std::vector<AcceptanceCase> acceptanceCases() {
  std::vector<AcceptanceCase> c;
  Datagram header;
  // The header takes 20 octets, so 19 is the longest datagram that is too short. The next row
  // shows that a header with nothing behind it counts as parsed.
  c.push_back({"19 octets", truncated(header.b.v, 19), 0, 1, 0, 0, 0, 0, 0, "available space 19 < 20"});
  c.push_back({"header alone", header.b.v, 1, 0, 0, 0, 0, 0, 0, nullptr});
  // Any of the four magic letters matters: RTPQ is refused as a foreign protocol, while RTPX in
  // the next row is read just like RTPS.
  c.push_back({"bad magic", Datagram(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0201, "RTPQ").data(0, WRITER, 1).b.v,
               0, 0, 1, 0, 0, 0, 0, "!RTPS"});
  c.push_back({"RTPX", Datagram(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0201, "RTPX").data(READER, WRITER, 1).b.v, 1,
               0, 0, 0, 0, 1, 0, nullptr});
  // These rows fix the accepted versions: 1.0, 2.0 and 3.0 are refused, 2.5 passes, and the other
  // rows use 2.1. A refused version ends the datagram before its DATA is reached.
  c.push_back({"version 1.0", Datagram(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0100).data(READER, WRITER, 1).b.v, 0,
               0, 0, 1, 0, 0, 0, "!version"});
  c.push_back({"version 2.0", Datagram(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0200).data(READER, WRITER, 1).b.v, 0,
               0, 0, 1, 0, 0, 0, "!version 2.X"});
  c.push_back({"version 2.5", Datagram(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0205).data(READER, WRITER, 1).b.v, 1,
               0, 0, 0, 0, 1, 0, nullptr});
  c.push_back({"version 3.0", Datagram(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0300).data(READER, WRITER, 1).b.v, 0,
               0, 0, 1, 0, 0, 0, "!version"});
  c.push_back({"another vendor's DATA", Datagram(REMOTE_PREFIX, OTHER_VENDOR).data(READER, WRITER, 1).b.v, 1, 0, 0,
               0, 0, 1, 0, nullptr});
  {
    auto v = Datagram().data(READER, WRITER, 1).b.v;
    // Three stray octets cannot hold a 4-octet submessage header. The DATA before them has been
    // dispatched by then and is not taken back, so the row expects one call together with a
    // malformed count and no parsed message.
    v.push_back(0x15);
    v.push_back(0);
    v.push_back(0);
    c.push_back({"submessage header cut", v, 0, 0, 0, 0, 1, 1, 0, "available space 3 < 4"});
  }
  {
    Datagram d;
    // The body has 20 octets (flags 2, offset 2, ids 8, sequence number 8) while the length field
    // announces 40.
    d.sub(MIG_RTPS_DATA, 0, Bytes().u16(0, false).u16(16, false).be32(READER).be32(WRITER).sn(0, 1, false), 40);
    c.push_back({"length past the end", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 20 < 40"});
  }
  {
    Datagram d;
    // A length of 0 on the last submessage means that it runs to the end of the datagram, so this
    // DATA is complete and is dispatched.
    d.sub(MIG_RTPS_DATA, 0,
          Bytes().u16(0, false).u16(16, false).be32(READER).be32(WRITER).sn(0, 1, false).zeros(12), 0);
    c.push_back({"last DATA with length 0", d.b.v, 1, 0, 0, 0, 0, 1, 0, nullptr});
  }
  {
    Datagram d;
    // For INFO_TS a length of 0 is really an empty body and does not stretch to the end, so the
    // timestamp's 8 octets are missing. With the invalidate flag in the next case no timestamp is
    // needed and the same length is valid.
    d.sub(MIG_RTPS_INFO_TS, 0, Bytes(), 0).data(READER, WRITER, 1);
    c.push_back({"INFO_TS below its minimum", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 0 < 8"});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_INFO_TS, MIG_RTPS_INFO_TS_FLAG_I, Bytes(), 0).data(READER, WRITER, 1);
    c.push_back({"INFO_TS invalidate with length 0", d.b.v, 1, 0, 0, 0, 0, 1, 0, nullptr});
  }
  {
    Datagram d;
    // An empty PAD has to be taken as empty: if its 0 meant the rest of the datagram, the DATA
    // after it would be swallowed.
    d.sub(MIG_RTPS_PAD, 0, Bytes(), 0).sub(MIG_RTPS_PAD, 0, Bytes().zeros(8)).data(READER, WRITER, 1);
    c.push_back({"PAD empty and PAD of 8", d.b.v, 1, 0, 0, 0, 0, 1, 0, nullptr});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_HEARTBEAT, 0, Bytes().be32(READER).zeros(2));
    c.push_back({"entity submessage below 8", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 6 < 8"});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_DATA, 0, Bytes().u16(0, false).u16(16, false).be32(READER));
    c.push_back({"data submessage below 12", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 8 < 12"});
  }
  {
    Datagram d;
    // The space in the log text is counted after the 8 octets of entity ids: firstSN leaves 8,
    // where firstSN, lastSN and count need 20.
    d.sub(MIG_RTPS_HEARTBEAT, 0, Bytes().be32(READER).be32(WRITER).sn(0, 1, false));
    c.push_back({"HEARTBEAT without lastSN and count", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 8 < 20"});
  }
  {
    // An ACKNACK that ends after its lead: its readers would take bit count, words and count
    // from past the datagram.
    Datagram d;
    // After the ids there are 8 octets, while the lead and the bit count alone need 12.
    d.sub(MIG_RTPS_ACK, 0, Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, false));
    c.push_back({"ACKNACK cut after the lead", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 8 < 12"});
  }
  {
    Datagram d;
    // 64 bits need two words: lead 8, bit count 4, words 8 and count 4 make 24. Here there are
    // only 16.
    d.sub(MIG_RTPS_ACK, 1, Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, true).u32(64, true).u32(1, true));
    c.push_back({"ACKNACK with one of two words", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 16 < 24"});
  }
  {
    Datagram d;
    // 300 bits is over the protocol's limit of 256 for a number set, so the count itself is
    // refused. The ACKNACK of exactly 256 bits further down passes, which pins the limit.
    d.sub(MIG_RTPS_ACK, 0,
          Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, false).u32(300, false).zeros(40));
    c.push_back({"ACKNACK with 300 bits", d.b.v, 0, 0, 0, 0, 1, 0, 0, "bitmap"});
  }
  c.push_back({"ACKNACK of 256 bits", Datagram().ack(REMOTE_READER, LOCAL_WRITER, 5, 256).b.v, 1, 0, 0, 0, 0, 0, 1,
               nullptr});
  {
    Datagram d;
    // Sequence number 8, first fragment 4, bit count 4, one word 4 and the closing count 4 make
    // 24; leaving the count out gives 20.
    d.sub(MIG_RTPS_NACK_FRAG, 0,
          Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, false).u32(1, false).u32(32, false).u32(1, false));
    c.push_back({"NACK_FRAG without its count", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 20 < 24"});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_NACK_FRAG, 0,
          Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, false).u32(1, false).u32(257, false).zeros(40));
    c.push_back({"NACK_FRAG with 257 bits", d.b.v, 0, 0, 0, 0, 1, 0, 0, "bitmap"});
  }
  {
    Datagram d;
    // 33 bits need a second word for the last bit: start 8, lead 8, bit count 4 and two words make
    // 28, and one word gives 24.
    d.sub(MIG_RTPS_GAP, 0, Bytes().be32(READER).be32(WRITER).sn(0, 3, false).sn(0, 9, false).u32(33, false).zeros(4));
    c.push_back({"GAP with one of two words", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 24 < 28"});
  }
  {
    // APP_ACK content of 1 to 3 octets: its virtual writer count would be read past the body.
    Datagram d;
    d.sub(MIG_RTPS_APP_ACK, 0, Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).zeros(2));
    c.push_back({"APP_ACK with 2 content octets", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 2 < 4"});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_HEARTBEAT_VIRTUAL, 0x08, Bytes().be32(READER).be32(WRITER));
    c.push_back({"HEARTBEAT_VIRTUAL without its count", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 0 < 4"});
  }
  {
    Datagram d;
    // After the first 12 octets come the sequence number 8 and the starting fragment 4, which
    // makes 12. Fragment count 2, fragment size 2 and sample size 4 would bring it to the required
    // 20.
    d.sub(MIG_RTPS_DATA_FRAG, 0,
          Bytes().u16(0, false).u16(16, false).be32(READER).be32(WRITER).sn(0, 1, false).u32(1, false));
    c.push_back({"DATA_FRAG without its sizes", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 12 < 20"});
  }
  {
    // Fragment geometry: size and starting number not 0, every fragment of the submessage
    // starting inside the sample; the sample's last fragment may be short.
    auto frag = [](uint32_t start, uint16_t count, uint16_t size, uint32_t sample, size_t payload) {
      Datagram d;
      Bytes body;
      // The offset 28 covers the ids 8, sequence number 8, start 4, count 2, fragment size 2 and
      // sample size 4, so the payload follows directly.
      body.u16(0, false).u16(28, false).be32(READER).be32(WRITER).sn(0, 1, false);
      body.u32(start, false).u16(count, false).u16(size, false).u32(sample, false).zeros(payload);
      // The DATA at the end shows whether the walk went on: a refused fragment leaves no call at
      // all, an accepted one gives two.
      return d.sub(MIG_RTPS_DATA_FRAG, 0, body).data(READER, WRITER, 2).b.v;
    };
    const char *bad = "fragment numbers or sizes";
    c.push_back({"DATA_FRAG of fragment size 0", frag(1, 1, 0, 100, 4), 0, 0, 0, 0, 1, 0, 0, bad});
    c.push_back({"DATA_FRAG from fragment 0", frag(0, 1, 10, 100, 12), 0, 0, 0, 0, 1, 0, 0, bad});
    // Fragment n starts at (n - 1) x size. Fragment 3 of size 10 starts at octet 20, which is
    // already outside a sample of 20.
    c.push_back({"DATA_FRAG starting at the sample's end", frag(3, 1, 10, 20, 12), 0, 0, 0, 0, 1, 0, 0, bad});
    // (0x80000001 - 1) x 2 is 2 to the power 32, which becomes 0 in 32 bits and would look like
    // the start of the sample. The check has to use wider arithmetic or avoid the product.
    c.push_back({"DATA_FRAG starting past a wrapped end", frag(0x80000001u, 1, 2, 100, 4), 0, 0, 0, 0, 1, 0, 0, bad});
    // The first fragment is fine, but with three of them the last starts at 20 in a sample of 20,
    // so the whole submessage is refused.
    c.push_back({"DATA_FRAG whose last fragment starts past the sample", frag(1, 3, 10, 20, 32), 0, 0, 0, 0, 1, 0, 0,
                 bad});
    // Fragment 2 starts at octet 10 of 15 and holds just 5 octets of the sample. The payload of 8
    // includes padding, so its length need not match the fragment.
    c.push_back({"DATA_FRAG with a short last fragment", frag(2, 1, 10, 15, 8), 1, 0, 0, 0, 0, 2, 0, nullptr});
    c.push_back({"DATA_FRAG of a whole sample", frag(1, 2, 10, 15, 16), 1, 0, 0, 0, 0, 2, 0, nullptr});
  }
  {
    Datagram d;
    // Counted from behind its own field, an offset of 4 would put the inline QoS on the writer id,
    // inside the fixed fields.
    d.sub(MIG_RTPS_DATA, 0, Bytes().u16(0, false).u16(4, false).be32(READER).be32(WRITER).sn(0, 1, false));
    c.push_back({"octetsToInlineQos 4", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 16 < 4"});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_DATA, 0, Bytes().u16(0, false).u16(40, false).be32(READER).be32(WRITER).sn(0, 1, false));
    c.push_back({"octetsToInlineQos past the body", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 16 < 40"});
  }
  {
    Datagram d;
    // A submessage with an unknown id is stepped over by its length, so the DATA behind it is
    // still dispatched. The next case does the same with an id in the vendor-specific range from
    // 0x80.
    d.sub(0x45, 0, Bytes().zeros(8)).data(READER, WRITER, 1);
    c.push_back({"unknown id 0x45 is skipped", d.b.v, 1, 0, 0, 0, 0, 1, 0, nullptr});
  }
  {
    Datagram d;
    d.sub(0x85, 0, Bytes().zeros(4)).data(READER, WRITER, 1);
    c.push_back({"unknown id 0x85 is skipped", d.b.v, 1, 0, 0, 0, 0, 1, 0, nullptr});
  }
  {
    Datagram d;
    // The version inside an INFO_SRC is checked like one in a header: it is counted as a bad
    // version, not as malformed, and the DATA after it is not reached.
    d.sub(MIG_RTPS_INFO_SRC, 0,
          Bytes().be32(0).u16(0x0301, false).u16(MIG_RTPS_OWN_VENDOR_ID, false).be32(1).be32(2).be32(3))
        .data(READER, WRITER, 1);
    c.push_back({"INFO_SRC of version 3", d.b.v, 0, 0, 0, 1, 0, 0, 0, "!version"});
  }
  {
    Datagram d;
    d.sub(MIG_RTPS_INFO_DST, 0, Bytes().be32(1).be32(2));
    c.push_back({"INFO_DST below 12", d.b.v, 0, 0, 0, 0, 1, 0, 0, "available space 8 < 12"});
  }
  {
    // "RTPS" and two octets at an aligned position at the very end: too short for a header, and
    // read as a submessage whose length runs past the end.
    auto v = Datagram().data(READER, WRITER, 1).b.v;
    // The DATA ends at octet 52, so the letters land on a 4-octet boundary. Read as a submessage
    // header they give id 'R', flags 'T' with bit 0 clear, and the big-endian length 0x5053, far
    // more than the two octets left.
    for (char ch : std::string("RTPS\x02\x01")) v.push_back(ch);
    c.push_back({"header magic near the end", v, 0, 0, 0, 0, 1, 1, 0, nullptr});
  }
  {
    Datagram d;
    d.data(READER, WRITER, 1);
    Datagram second(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, 0x0200);
    // A second header in the middle of a datagram is checked too. The DATA before it has already
    // been delivered, and the one after it is lost with the rest.
    d.b.raw(second.b.v);
    d.data(READER, WRITER, 2);
    c.push_back({"embedded header of version 2.0", d.b.v, 0, 0, 0, 1, 0, 1, 0, "!version 2.X"});
  }
  return c;
}

TEST_F(InterpreterTest, AcceptanceTable) {
  std::vector<Call> calls;
  Recorder data("data", &calls);
  Recorder ack("ack", &calls);
  ASSERT_TRUE(listen(data, keyOf(REMOTE_PREFIX, WRITER, READER)));
  ASSERT_TRUE(listen(ack, keyOf(REMOTE_PREFIX, REMOTE_READER, LOCAL_WRITER)));
  for (const AcceptanceCase &t : acceptanceCases()) {
    SCOPED_TRACE(t.name);
    RtpsLogCapture log(QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING | QEXLog_LEVEL_STATUS_LOCAL |
                       QEXLog_LEVEL_STATUS_REMOTE);
    calls.clear();
    // One interpreter serves the whole table and its counters keep growing, so each row is judged
    // by the difference between two readings.
    MIGInterpreterStat before = stat();
    parse(t.bytes);
    MIGInterpreterStat after = stat();
    EXPECT_EQ(t.parsed, after.parsedMessageCount - before.parsedMessageCount);
    EXPECT_EQ(t.shortMessages, after.shortMessageCount - before.shortMessageCount);
    EXPECT_EQ(t.badProtocol, after.badProtocolCount - before.badProtocolCount);
    EXPECT_EQ(t.badVersion, after.badVersionCount - before.badVersionCount);
    EXPECT_EQ(t.malformed, after.malformedSubmessageCount - before.malformedSubmessageCount);
    size_t dataCalls = 0, ackCalls = 0;
    for (const Call &call : calls) (call.tag == "data" ? dataCalls : ackCalls)++;
    EXPECT_EQ(t.dataCalls, dataCalls);
    EXPECT_EQ(t.ackCalls, ackCalls);
    if (t.logText != nullptr) {
      EXPECT_TRUE(log.contains(t.logText)) << "no line with \"" << t.logText << "\"";
    }
  }
}

// ------------------------------------------------------------------------------------------------
// What listeners are given

TEST_F(InterpreterTest, ListenersSeeSubmessageFieldsInEitherByteOrder) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    std::vector<Call> calls;
    Recorder r("r", &calls);
    MIGInterpreterListenerKey key = keyOf(REMOTE_PREFIX, WRITER, READER);
    ASSERT_TRUE(listen(r, key, 0x5A));
    Datagram d;
    // The payload of 12 is the octets 0 to 11, and 0x40 is the first octet of the extra flags. The
    // sequence number 0x01020304 has four different octets, so a wrong byte order would show.
    d.infoTs(1234, 0x80000000u, little).data(READER, WRITER, 0x01020304, 12, little, 0x40);
    d.heartbeat(READER, WRITER, 3, 9, little);
    parse(d.b.v, nullptr, QEXNtpTime{55, 66});
    ASSERT_EQ(2u, calls.size());
    const Call &c = calls[0];
    EXPECT_EQ(MIG_RTPS_DATA, c.id);
    EXPECT_EQ(little ? 0x05 : 0x04, c.flags);
    EXPECT_EQ(READER, c.readerId);
    EXPECT_EQ(WRITER, c.writerId);
    // The extra flags are read with the first octet as the high one in both byte orders, so 0x40
    // followed by 0 gives 0x4000 each time.
    EXPECT_EQ(0x4000, c.extraFlags);
    EXPECT_EQ(8, c.octetsToInlineQos);  // counted from the body, which starts at writerSN
    ASSERT_EQ(20, c.length);            // writerSN and 12 payload octets
    EXPECT_EQ(Bytes().sn(0, 0x01020304, little).v, std::vector<char>(c.body.begin(), c.body.begin() + 8));
    // The body starts with 8 octets of sequence number, so index 19 is payload octet 11, the last
    // one.
    EXPECT_EQ(11, c.body[19]);
    EXPECT_TRUE(MIGRtpsGuidPrefix_equals(REMOTE_PREFIX, c.source));
    EXPECT_EQ(MIG_RTPS_OWN_VENDOR_ID, c.vendor);
    EXPECT_EQ(1, c.haveTimestamp);
    EXPECT_EQ(1234, c.timestamp.sec);
    EXPECT_EQ(0x80000000u, c.timestamp.frac);
    EXPECT_EQ(0x5A, c.storage0);
    EXPECT_EQ(55, c.reception.sec);
    EXPECT_EQ(66u, c.reception.frac);
    EXPECT_EQ(MIG_RTPS_HEARTBEAT, calls[1].id);
    EXPECT_EQ(20, calls[1].length);
    EXPECT_EQ(Bytes().sn(0, 3, little).sn(0, 9, little).u32(1, little).v, calls[1].body);
    // The recorder ends with this pass of the loop. Without the removal its dangling listener
    // would still be registered, and the next pass could not register another one under the same
    // key.
    ASSERT_EQ(1, MIGInterpreter_remove(interpreter_, &key, worker_));
  }
}

// An INFO_TS holds for the rest of its own datagram only. The second datagram has none and must
// report no timestamp, although the same worker parsed a timestamped one just before.
TEST_F(InterpreterTest, ReceiverStateStartsAfreshWithEveryDatagram) {
  std::vector<Call> calls;
  Recorder r("r", &calls);
  ASSERT_TRUE(listen(r, keyOf(REMOTE_PREFIX, WRITER, READER)));
  parse(Datagram().infoTs(5, 6).data(READER, WRITER, 1));
  parse(Datagram().data(READER, WRITER, 2));
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(1, calls[0].haveTimestamp);
  EXPECT_EQ(0, calls[1].haveTimestamp);
  // INFO_TS with I clears the timestamp for what follows in the same datagram.
  calls.clear();
  parse(Datagram().infoTs(5, 6).sub(MIG_RTPS_INFO_TS, MIG_RTPS_INFO_TS_FLAG_I, Bytes()).data(READER, WRITER, 3));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0, calls[0].haveTimestamp);
}

// What the interpreter checked reaches the listeners, so that they need not read it again from a
// datagram that another process can still change.
TEST_F(InterpreterTest, ListenersGetTheCheckedSetCountsAndFragmentGeometry) {
  std::vector<Call> calls;
  Recorder toWriter("writer", &calls), toReader("reader", &calls);
  ASSERT_TRUE(listen(toWriter, keyOf(REMOTE_PREFIX, REMOTE_READER, LOCAL_WRITER)));
  ASSERT_TRUE(listen(toReader, keyOf(REMOTE_PREFIX, WRITER, READER)));
  // The ACKNACK has 40 bits, the NACK_FRAG 7 and the GAP 0. The DATA_FRAG announces fragments 22
  // and 23 of 1344 octets; the last starts at 22 x 1344 = 29568, inside the sample of 30004.
  Datagram d;
  d.ack(REMOTE_READER, LOCAL_WRITER, 5, 40, true);
  d.sub(MIG_RTPS_NACK_FRAG, 0,
        Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, false).u32(3, false).u32(7, false).u32(0, false).u32(
            1, false));
  d.sub(MIG_RTPS_GAP, 0, Bytes().be32(READER).be32(WRITER).sn(0, 3, false).sn(0, 9, false).u32(0, false));
  d.heartbeat(READER, WRITER, 1, 2);
  d.sub(MIG_RTPS_DATA_FRAG, 1,
        Bytes().u16(0, false).u16(28, true).be32(READER).be32(WRITER).sn(0, 1, true).u32(22, true).u16(2, true).u16(
            1344, true).u32(30004, true).zeros(2688));
  d.data(READER, WRITER, 2);
  parse(d);
  ASSERT_EQ(6u, calls.size());
  EXPECT_EQ(40, calls[0].setBitCount);
  EXPECT_EQ(7, calls[1].setBitCount);
  EXPECT_EQ(0, calls[2].setBitCount);
  // A HEARTBEAT carries no number set, which is reported as -1 so that it differs from the empty
  // set of the GAP.
  EXPECT_EQ(-1, calls[3].setBitCount);
  EXPECT_EQ(0u, calls[3].fragment.fragmentSize);
  EXPECT_EQ(-1, calls[4].setBitCount);
  EXPECT_EQ(22u, calls[4].fragment.startingNumber);
  EXPECT_EQ(2u, calls[4].fragment.fragmentCount);
  EXPECT_EQ(1344u, calls[4].fragment.fragmentSize);
  EXPECT_EQ(30004u, calls[4].fragment.sampleSize);
  // The geometry of the DATA_FRAG must not linger: the plain DATA that follows it in the same
  // datagram sees zeros again.
  EXPECT_EQ(0u, calls[5].fragment.sampleSize);
}

// A listener of a lent datagram whose set count is rewritten after the check still reads the
// words that were checked.
TEST_F(InterpreterTest, SetReadWithTheCheckedCountIgnoresALaterRewrite) {
  struct Rewriter {
    MIGInterpreterListener listener{};
    MIGRtpsBitmap bitmap{};
    ptrdiff_t advanced = 0;
    int ok = 0;
    static int onSubmessage(MIGInterpreterListener *l, MIGInterpreterContext *c, const QEXNtpTime *, void *,
                            REDAWorker *) {
      auto *self = static_cast<Rewriter *>(l->listenerData);
      // Offset 8 of the body is the bit count, just after the 8-octet lead. The write goes into
      // the very buffer being parsed, as another process sharing the memory could do.
      std::memcpy(c->submessageBody + 8, "\x00\x00\x01\x00", 4);  // 256 bits, where 3 were checked
      const char *p = c->submessageBody;
      const int swap = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 1 : 0;  // a big-endian submessage
      // The count from the context, 3, decides how many words are read. Trusting the rewritten 256
      // would take eight words, 44 octets in total, from a body of 20.
      self->ok = MIGRtpsBitmap_deserializeChecked(&self->bitmap, &p, swap, 0, c->setBitCount);
      self->advanced = p - c->submessageBody;
      return 1;
    }
  } rewriter;
  rewriter.listener.onSubmessage = &Rewriter::onSubmessage;
  rewriter.listener.listenerData = &rewriter;
  MIGInterpreterListenerKey key = keyOf(REMOTE_PREFIX, REMOTE_READER, LOCAL_WRITER);
  // This listener ignores its storage, so the registration passes null for it.
  ASSERT_EQ(1, MIGInterpreter_assertListener(interpreter_, &key, &rewriter.listener, nullptr, worker_));
  parse(Datagram().ack(REMOTE_READER, LOCAL_WRITER, 4, 3, false));
  ASSERT_EQ(1, rewriter.ok);
  EXPECT_EQ(3, rewriter.bitmap.bitCount);
  EXPECT_EQ(0x80000000u, rewriter.bitmap.bits[0]);
  EXPECT_EQ(16, rewriter.advanced);  // lead, count and one word
}

// The listeners are registered in descending order of local id and must be called in ascending
// order, so the order comes from the key and not from the time of registration. A listener of
// another writer in the same participant stays silent.
TEST_F(InterpreterTest, SubmessageForAllReadersReachesEveryListenerOfTheWriterInOrder) {
  std::vector<Call> calls;
  Recorder a("0x307", &calls), b("0x207", &calls), c("0x107", &calls), other("other writer", &calls);
  Recorder anyA("any 0x507", &calls), anyB("any 0x407", &calls);
  ASSERT_TRUE(listen(a, keyOf(REMOTE_PREFIX, WRITER, 0x307)));
  ASSERT_TRUE(listen(b, keyOf(REMOTE_PREFIX, WRITER, 0x207)));
  ASSERT_TRUE(listen(c, keyOf(REMOTE_PREFIX, WRITER, 0x107)));
  ASSERT_TRUE(listen(other, keyOf(REMOTE_PREFIX, WRITER + 0x100, 0x107)));
  ASSERT_TRUE(listen(anyA, keyOf(MIGRtpsGuidPrefix{0, 0, 0}, WRITER, 0x507)));
  ASSERT_TRUE(listen(anyB, keyOf(MIGRtpsGuidPrefix{0, 0, 0}, WRITER, 0x407)));

  parse(Datagram().heartbeat(0, WRITER, 1, 2));
  std::vector<std::string> order;
  for (const Call &call : calls) order.push_back(call.tag);
  // The exact remote GUID has listeners: the unknown-prefix ones are not used.
  EXPECT_EQ((std::vector<std::string>{"0x107", "0x207", "0x307"}), order);

  // A writer of another participant has none under its exact GUID: the unknown prefix serves.
  calls.clear();
  parse(Datagram(MIGRtpsGuidPrefix{9, 9, 9}).heartbeat(0, WRITER, 1, 2));
  order.clear();
  for (const Call &call : calls) order.push_back(call.tag);
  EXPECT_EQ((std::vector<std::string>{"any 0x407", "any 0x507"}), order);

  // A named reader: the exact key, then the unknown prefix, else nothing.
  calls.clear();
  // Reader 0x507 has no exact key for this participant and is found under the unknown prefix.
  // Reader 0x207 is registered only for REMOTE_PREFIX, so its HEARTBEAT reaches nobody.
  parse(Datagram(MIGRtpsGuidPrefix{9, 9, 9}).heartbeat(0x507, WRITER, 1, 2).heartbeat(0x207, WRITER, 1, 2));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("any 0x507", calls[0].tag);
}

// An ACKNACK comes from a remote reader and is meant for a local writer, so the reader id becomes
// the remote half of the key, the reverse of DATA and HEARTBEAT. The second recorder holds the
// swapped key and would catch a mix-up.
TEST_F(InterpreterTest, ReaderSubmessagesAreKeyedByTheRemoteReader) {
  std::vector<Call> calls;
  Recorder writerSide("writer", &calls);
  Recorder wrong("wrong direction", &calls);
  ASSERT_TRUE(listen(writerSide, keyOf(REMOTE_PREFIX, REMOTE_READER, LOCAL_WRITER)));
  ASSERT_TRUE(listen(wrong, keyOf(REMOTE_PREFIX, LOCAL_WRITER, REMOTE_READER)));
  parse(Datagram().ack(REMOTE_READER, LOCAL_WRITER, 4, 3));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("writer", calls[0].tag);
  EXPECT_EQ(MIG_RTPS_ACK, calls[0].id);
  // The recorded body starts after the entity ids: lead, bit count, one word for 3 bits, and the
  // count.
  EXPECT_EQ(Bytes().sn(0, 4, false).u32(3, false).u32(0x80000000u, false).u32(7, false).v, calls[0].body);
}

TEST_F(InterpreterTest, InfoDstSelectsWhatIsDispatched) {
  struct Case {
    const char *name;
    MIGRtpsGuidPrefix dst;
    bool dispatched;
  } cases[] = {
      {"another participant", {LOCAL_PREFIX.hostId, LOCAL_PREFIX.appId, LOCAL_PREFIX.instanceId + 1}, false},
      {"this participant", LOCAL_PREFIX, true},
      {"all zero", {0, 0, 0}, true},
      // Only the all-zero prefix stands for every participant: a prefix with some zero words
      // names another participant.
      {"zero host and instance words", {0, LOCAL_PREFIX.appId, 0}, false},
      {"zero host word", {0, LOCAL_PREFIX.appId, LOCAL_PREFIX.instanceId}, false},
      {"zero words with another app id", {0, LOCAL_PREFIX.appId + 1, 0}, false},
  };
  std::vector<Call> calls;
  Recorder r("r", &calls);
  ASSERT_TRUE(listen(r, keyOf(REMOTE_PREFIX, WRITER, READER)));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    parse(Datagram().infoDst(c.dst).data(READER, WRITER, 1));
    ASSERT_EQ(c.dispatched ? 1u : 0u, calls.size());
    if (c.dispatched) {
      // The destination handed to a listener is this participant's own prefix, also when the
      // INFO_DST was all zero.
      EXPECT_TRUE(MIGRtpsGuidPrefix_equals(LOCAL_PREFIX, calls[0].dest));
    }
  }
  // Dispatching resumes after an INFO_DST for this participant.
  calls.clear();
  MIGRtpsGuidPrefix elsewhere = {1, 2, 3};
  // An INFO_DST for somebody else mutes the submessages after it but does not end the walk. The
  // body checked below proves that the one call is for sequence number 2.
  parse(Datagram().infoDst(elsewhere).data(READER, WRITER, 1).infoDst(LOCAL_PREFIX).data(READER, WRITER, 2));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(Bytes().sn(0, 2, false).v, std::vector<char>(calls[0].body.begin(), calls[0].body.begin() + 8));
}

TEST_F(InterpreterTest, InfoSourceAndReplySubmessagesSetTheReceiverState) {
  std::vector<Call> calls;
  Recorder fromSrc("src", &calls);
  // The key uses the prefix set by the INFO_SRC, not that of the datagram's header, so being
  // called at all shows that the source was replaced.
  ASSERT_TRUE(listen(fromSrc, keyOf(MIGRtpsGuidPrefix{7, 8, 9}, WRITER, READER)));
  Datagram d;
  // Three DATA submessages sample the receiver state after each change: first INFO_SRC, then an
  // INFO_REPLY_IP4 with multicast, then one with a zero address and no multicast. In the INFO_SRC
  // the flag applies to the address word, while version, vendor and prefix stay big-endian.
  d.infoTs(1, 2)
      .sub(MIG_RTPS_INFO_SRC, 1,
           Bytes().u32(0x7F000001, true).u16(0x0200, false).u16(0x0203, false).be32(7).be32(8).be32(9))
      .data(READER, WRITER, 1)
      .sub(MIG_RTPS_INFO_REPLY_IP4, 0x03,
           Bytes().u32(0x0A000001, true).u32(7410, true).u32(0xEFFF0001, true).u32(7401, true))
      .data(READER, WRITER, 2)
      .sub(MIG_RTPS_INFO_REPLY_IP4, 0, Bytes().u32(0, false).u32(7999, false))
      .data(READER, WRITER, 3);
  parse(d);
  ASSERT_EQ(3u, calls.size());
  // INFO_SRC: the source, version 2.0 accepted there, the vendor, its reply address, no timestamp.
  EXPECT_EQ(0x0203, calls[0].vendor);
  // The INFO_TS came before the INFO_SRC, which resets the timestamp along with the source.
  EXPECT_EQ(0, calls[0].haveTimestamp);
  const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 1};
  EXPECT_EQ(0, std::memcmp(loopback, calls[0].unicastAddress, 16));
  EXPECT_EQ(0u, calls[0].unicastPort);
  // The address of an INFO_SRC fills only the address field. It comes without a port, so no usable
  // locator is made from it.
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, calls[0].unicastLocator.kind);
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, calls[0].multicastLocator.kind);
  // INFO_REPLY_IP4 with multicast.
  const unsigned char unicast[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 1};
  const unsigned char multicast[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 239, 255, 0, 1};
  EXPECT_EQ(0, std::memcmp(unicast, calls[1].unicastAddress, 16));
  EXPECT_EQ(7410u, calls[1].unicastPort);
  EXPECT_EQ(0, std::memcmp(multicast, calls[1].multicastAddress, 16));
  EXPECT_EQ(7401u, calls[1].multicastPort);
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_UDPv4, calls[1].unicastLocator.kind);
  EXPECT_EQ(7410u, calls[1].unicastLocator.port);
  EXPECT_EQ(0, std::memcmp(unicast, calls[1].unicastLocator.address.network_ordered_value, 16));
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_UDPv4, calls[1].multicastLocator.kind);
  EXPECT_EQ(7401u, calls[1].multicastLocator.port);
  EXPECT_EQ(0, std::memcmp(multicast, calls[1].multicastLocator.address.network_ordered_value, 16));
  // An all-zero address keeps the earlier one with the new port; without M the multicast goes.
  EXPECT_EQ(0, std::memcmp(unicast, calls[2].unicastAddress, 16));
  EXPECT_EQ(7999u, calls[2].unicastPort);
  const unsigned char zero[16] = {};
  EXPECT_EQ(0, std::memcmp(zero, calls[2].multicastAddress, 16));
  EXPECT_EQ(0u, calls[2].multicastPort);
  EXPECT_EQ(0, std::memcmp(unicast, calls[2].unicastLocator.address.network_ordered_value, 16));
  EXPECT_EQ(7999u, calls[2].unicastLocator.port);
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, calls[2].multicastLocator.kind);
}

QEXNetioLocator locatorOf(int32_t kind, uint32_t port, std::vector<uint8_t> address) {
  QEXNetioLocator l{};
  l.kind = kind;
  l.port = port;
  if (!address.empty()) {
    // The address is right-aligned in the 16 octets: four octets go to positions 12 to 15 and
    // sixteen fill the field. An empty vector leaves zeros; more than 16 octets must not be
    // passed.
    std::memcpy(l.address.network_ordered_value + 16 - address.size(), address.data(), address.size());
  }
  return l;
}

// Compares the locator with the expected one and also checks that the older separate address and
// port fields say the same, since the interpreter keeps both forms.
void expectLocator(const QEXNetioLocator &expected, const QEXNetioLocator &got, const unsigned char address[16],
                   uint32_t port) {
  EXPECT_EQ(expected.kind, got.kind);
  EXPECT_EQ(expected.port, got.port);
  EXPECT_EQ(0, std::memcmp(expected.address.network_ordered_value, got.address.network_ordered_value, 16));
  EXPECT_EQ(0u, got.encapsulationCount);
  // The address and port fields mirror the locator.
  EXPECT_EQ(0, std::memcmp(expected.address.network_ordered_value, address, 16));
  EXPECT_EQ(expected.port, port);
}

TEST_F(InterpreterTest, InfoReplyLocatorListsGiveTheFirstLocatorOfEachListWithItsKind) {
  const QEXNetioLocator v6 = locatorOf(QEX_NETIO_LOCATOR_KIND_UDPv6, 7411,
                                       {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55});
  const QEXNetioLocator v4 = locatorOf(QEX_NETIO_LOCATOR_KIND_UDPv4, 7413, {10, 1, 2, 3});
  const QEXNetioLocator group = locatorOf(QEX_NETIO_LOCATOR_KIND_UDPv4, 7400, {239, 255, 0, 1});
  const QEXNetioLocator shmem = locatorOf(QEX_NETIO_LOCATOR_KIND_SHMEM, 7410, {0, 0, 0, 9});
  const QEXNetioLocator none = locatorOf(QEX_NETIO_LOCATOR_KIND_INVALID, 0, {});
  const std::vector<QEXNetioLocator> groups = {group, v4};
  const std::vector<QEXNetioLocator> noGroups;
  struct Case {
    const char *name;
    std::vector<QEXNetioLocator> unicast;
    // Null means that no multicast list is sent and flag M is clear, while a pointer to an empty
    // vector sends a list of count 0. Both must end with no multicast locator.
    const std::vector<QEXNetioLocator> *multicast;
    QEXNetioLocator wantUnicast, wantMulticast;
  } cases[] = {
      {"one unicast locator", {v6}, nullptr, v6, none},
      {"both lists", {shmem, v6, v4}, &groups, shmem, group},
      {"empty unicast list with groups", {}, &groups, none, group},
      {"both lists empty", {}, &noGroups, none, none},
  };
  std::vector<Call> calls;
  Recorder r("r", &calls);
  ASSERT_TRUE(listen(r, keyOf(REMOTE_PREFIX, WRITER, READER)));
  for (bool little : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (little ? ", little-endian" : ", big-endian"));
      calls.clear();
      // An earlier INFO_REPLY_IP4 sets both; the lists of the INFO_REPLY replace them.
      Datagram d;
      // Sets a unicast and a multicast address first, so that a case expecting none fails if the
      // INFO_REPLY merely left the old values in place.
      d.sub(MIG_RTPS_INFO_REPLY_IP4, 0x02, Bytes().be32(0x0A000009).be32(1).be32(0xEF000009).be32(2));
      d.infoReply(c.unicast, c.multicast, little).data(READER, WRITER, 1);
      MIGInterpreterStat before = stat();
      parse(d);
      ASSERT_EQ(1u, calls.size());
      // An empty list is valid: the message still counts as parsed and the reply locator is just
      // unset.
      EXPECT_EQ(before.parsedMessageCount + 1, stat().parsedMessageCount);
      expectLocator(c.wantUnicast, calls[0].unicastLocator, calls[0].unicastAddress, calls[0].unicastPort);
      expectLocator(c.wantMulticast, calls[0].multicastLocator, calls[0].multicastAddress, calls[0].multicastPort);
    }
  }
}

TEST_F(InterpreterTest, UnreadableInfoReplyGivesNoReplyLocatorAndTheDatagramGoesOn) {
  std::vector<Call> calls;
  Recorder r("r", &calls);
  ASSERT_TRUE(listen(r, keyOf(REMOTE_PREFIX, WRITER, READER)));
  const QEXNetioLocator v4 = locatorOf(QEX_NETIO_LOCATOR_KIND_UDPv4, 7413, {10, 1, 2, 3});
  // The wrapping count is 0x0AAAAAAB: times 24 octets per locator it is 2 to the power 32 plus 8,
  // which is 8 in 32 bits and would seem to fit the 24 octets present. The check must not rely on
  // that product.
  struct Case {
    const char *name;
    Bytes body;
    uint8_t flags;
  } cases[] = {
      {"a count cut short", Bytes().zeros(2), 0},
      {"two locators announced, one present",
       Bytes().be32(2).be32(1).be32(7413).zeros(16), 0},
      {"count that wraps a 32-bit product", Bytes().be32(0x0AAAAAABu).zeros(24), 0},
      {"multicast flag without its list", Bytes().be32(1).be32(1).be32(7413).zeros(16), MIG_RTPS_INFO_REPLY_FLAG_M},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    RtpsLogCapture log;
    MIGInterpreterStat before = stat();
    Datagram d;
    // A readable INFO_REPLY comes first, so the second DATA shows that the unreadable one cleared
    // the earlier locator and did not keep it.
    d.infoReply({v4}, nullptr).data(READER, WRITER, 1).sub(MIG_RTPS_INFO_REPLY, c.flags, c.body);
    d.data(READER, WRITER, 2);
    parse(d);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(7413u, calls[0].unicastLocator.port);
    EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, calls[1].unicastLocator.kind);
    EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, calls[1].multicastLocator.kind);
    EXPECT_EQ(0u, calls[1].unicastPort);
    EXPECT_TRUE(log.contains("reply locator list"));
    MIGInterpreterStat after = stat();
    // Unlike the other faults this one does not end the datagram, so both counters go up by one:
    // the submessage is malformed and the message is parsed.
    EXPECT_EQ(before.malformedSubmessageCount + 1, after.malformedSubmessageCount);
    EXPECT_EQ(before.parsedMessageCount + 1, after.parsedMessageCount);
  }
}

TEST_F(InterpreterTest, EmbeddedHeaderChangesOnlyTheSource) {
  std::vector<Call> calls;
  Recorder first("first", &calls), second("second", &calls);
  MIGRtpsGuidPrefix other = {0x44, 0x55, 0x66};
  ASSERT_TRUE(listen(first, keyOf(REMOTE_PREFIX, WRITER, READER)));
  ASSERT_TRUE(listen(second, keyOf(other, WRITER, READER)));
  Datagram d;
  d.infoTs(3, 4).data(READER, WRITER, 1);
  // The first part is a multiple of 4 octets long, so the second header is aligned. It switches
  // the source prefix and vendor for what follows.
  d.b.raw(Datagram(other, OTHER_VENDOR).b.v);
  d.data(READER, WRITER, 2);
  parse(d);
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("first", calls[0].tag);
  EXPECT_EQ("second", calls[1].tag);
  EXPECT_EQ(OTHER_VENDOR, calls[1].vendor);
  // The timestamp set before the embedded header still applies after it, in contrast to INFO_SRC,
  // which clears it.
  EXPECT_EQ(1, calls[1].haveTimestamp);
  EXPECT_EQ(1u, stat().parsedMessageCount);
}

TEST_F(InterpreterTest, ExtensionSubmessagesCountOnlyFromThisVendor) {
  std::vector<Call> calls;
  Recorder appAck("app ack", &calls), batch("batch", &calls);
  ASSERT_TRUE(listen(appAck, keyOf(REMOTE_PREFIX, REMOTE_READER, LOCAL_WRITER)));
  ASSERT_TRUE(listen(batch, keyOf(REMOTE_PREFIX, WRITER, READER)));
  // The same three submessages are built under either vendor id. The ids of the first two belong
  // to this vendor's extensions and mean nothing when they come from another, so only the DATA is
  // delivered then.
  auto build = [&](uint16_t vendor) {
    Datagram d(REMOTE_PREFIX, vendor);
    d.sub(MIG_RTPS_APP_ACK, 0, Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).u32(0, false));
    d.sub(MIG_RTPS_HEARTBEAT_BATCH, 0, Bytes().be32(READER).be32(WRITER).zeros(36));
    d.data(READER, WRITER, 1);
    return d;
  };
  parse(build(OTHER_VENDOR));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(MIG_RTPS_DATA, calls[0].id);
  calls.clear();
  parse(build(MIG_RTPS_OWN_VENDOR_ID));
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(MIG_RTPS_APP_ACK, calls[0].id);
  EXPECT_EQ(MIG_RTPS_HEARTBEAT_BATCH, calls[1].id);
  MIGInterpreterStat s = stat();
  // Both datagrams are counted here, including the APP_ACK that was skipped because of its vendor:
  // the count is taken by id, before the decision to dispatch.
  EXPECT_EQ(2u, s.submessageCount[MIG_RTPS_APP_ACK]);
  EXPECT_EQ(2u, s.parsedMessageCount);
}

// ------------------------------------------------------------------------------------------------
// CRC

std::vector<char> withCrc(MIGRtpsGuidPrefix source, uint16_t vendor, bool little) {
  Datagram d(source, vendor);
  d.sub(MIG_RTPS_CRC, little ? 1 : 0, Bytes().u32(0, little).u32(0, little));
  d.infoDst(LOCAL_PREFIX).data(READER, WRITER, 1);
  std::vector<char> v = d.b.v;
  Bytes length;
  length.u32(static_cast<uint32_t>(v.size()), little);
  // The length goes in before the checksum is computed, because the checksum covers it.
  std::memcpy(v.data() + 24, length.v.data(), 4);
  Bytes crc;
  // The checksum is computed over the whole datagram while its own field still holds zeros, so a
  // receiver has to treat that field as zero too.
  crc.u32(REDACrc32_compute(v.data(), static_cast<uint32_t>(v.size()), 0), little);
  std::memcpy(v.data() + 28, crc.v.data(), 4);
  return v;
}

// CRC checking is off by default and is turned on in the property before the interpreter is made.
class CrcTest : public InterpreterFixture {
 protected:
  void SetUp() override {
    InterpreterFixture::SetUp();
    MIGInterpreterProperty p = MIG_INTERPRETER_PROPERTY_DEFAULT;
    p.checkCrc = 1;
    makeInterpreter(&p);
    ASSERT_TRUE(listen(recorder_, keyOf(REMOTE_PREFIX, WRITER, READER)));
  }
  std::vector<Call> calls_;
  Recorder recorder_{"r", &calls_};
};

TEST_F(CrcTest, CorrectCrcPassesAndTheBufferIsUnchanged) {
  for (bool little : {false, true}) {
    std::vector<char> v = withCrc(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, little);
    parse(v);
    // Verification needs the checksum field to count as zero. Whatever the interpreter does for
    // that, the buffer must read the same afterwards.
    EXPECT_EQ(v, lastBuffer_);
  }
  EXPECT_EQ(2u, calls_.size());
  MIGInterpreterStat s = stat();
  EXPECT_EQ(0u, s.corruptedMessageCount);
  // -1 seconds stands for no corrupted message so far.
  EXPECT_EQ(-1, s.lastCorruptedMessageTime.sec);
}

TEST_F(CrcTest, FlippedOctetDropsTheDatagramAndCounts) {
  RtpsLogCapture log;
  std::vector<char> v = withCrc(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, false);
  // Changes one bit in the payload of the DATA. The submessage stays well-formed, so the checksum
  // alone can reveal it.
  v[v.size() - 3] ^= 0x10;
  clock_.now = QEXNtpTime{321, 5};
  parse(v);
  parse(v);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(log.contains("Incorrect CRC detected"));
  MIGInterpreterStat s = stat(1);
  EXPECT_EQ(2u, s.corruptedMessageCount);
  EXPECT_EQ(2u, s.corruptedMessageCountChange);
  // The time is that of the interpreter's clock, set to 321 above, and not the reception time
  // passed with the datagram.
  EXPECT_EQ(321, s.lastCorruptedMessageTime.sec);
  EXPECT_EQ(0u, s.parsedMessageCount);
  s = stat();
  EXPECT_EQ(2u, s.corruptedMessageCount);
  // The reading above asked for a clear, which resets the change and leaves the total at 2.
  EXPECT_EQ(0u, s.corruptedMessageCountChange);
}

TEST_F(CrcTest, AnotherVendorsSubmessage0x80IsNotACrc) {
  std::vector<char> v = withCrc(REMOTE_PREFIX, OTHER_VENDOR, false);
  // Octet 28 is the first of the checksum field.
  v[28] ^= 0xFF;  // whatever that vendor means by it, it is not checked
  parse(v);
  EXPECT_EQ(1u, calls_.size());
  EXPECT_EQ(0u, stat().corruptedMessageCount);
}

TEST_F(CrcTest, CrcOutsideTheHeaderOrPastTheDatagramDrops) {
  // After another submessage.
  Datagram d;
  // A CRC submessage counts only directly behind the header; here an INFO_DST precedes it.
  d.infoDst(LOCAL_PREFIX).sub(MIG_RTPS_CRC, 0, Bytes().u32(48, false).u32(0, false)).data(READER, WRITER, 1);
  parse(d);
  // Covering more than was received.
  std::vector<char> v = withCrc(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, false);
  // Octet 24 is the high octet of the big-endian length, so the covered length becomes 0x7F000050
  // where 80 octets were received.
  v[24] = 0x7F;
  parse(v);
  // Shorter than its two words.
  Datagram s;
  s.sub(MIG_RTPS_CRC, 0, Bytes().u32(48, false)).data(READER, WRITER, 1);
  parse(s);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(3u, stat().malformedSubmessageCount);
  // All three are faults of form and count as malformed. The corrupted counter is kept for
  // checksums that were compared and differ.
  EXPECT_EQ(0u, stat().corruptedMessageCount);
}

TEST_F(InterpreterTest, CrcIsSkippedUnlessChecked) {
  std::vector<Call> calls;
  Recorder r("r", &calls);
  ASSERT_TRUE(listen(r, keyOf(REMOTE_PREFIX, WRITER, READER)));
  std::vector<char> v = withCrc(REMOTE_PREFIX, MIG_RTPS_OWN_VENDOR_ID, false);
  v[29] ^= 1;
  parse(v);
  EXPECT_EQ(1u, calls.size());
}

// ------------------------------------------------------------------------------------------------
// Protected messages and submessages

// A test decoder: a protected message is "RTPS" header + SRTPS_PREFIX whose body is the plain
// message's submessages; a protected submessage is SEC_PREFIX + SEC_BODY whose body is the plain
// submessage. Decoding copies the inner part out.
struct TestDecoder {
  // Stands in for the security plugin: it just copies the inner part out, so tests can predict the
  // decoded octets. The fields let a test force a failure or a wrong length and see how often and
  // for which kind it was called.
  MIGInterpreterDecoder decoder{};
  int calls = 0;
  int lastKind = -1;
  bool fail = false;
  int32_t shrinkTo = -1;  // a decoded length to report instead
  // Decodes beyond this many fail, so that a walk that keeps decoding (a nesting check gone)
  // ends and fails its test instead of hanging.
  int callLimit = 8;
  TestDecoder() {
    decoder.decode = &decode;
    decoder.decoderData = this;
  }
  static int decode(MIGInterpreterDecoder *d, REDABuffer *out, const REDABuffer *in, int kind,
                    const MIGRtpsGuidPrefix *, REDAWorker *) {
    auto *self = static_cast<TestDecoder *>(d->decoderData);
    ++self->calls;
    self->lastKind = kind;
    // The output buffer has to arrive empty; the decoder reports how much it wrote through length.
    EXPECT_EQ(0, out->length);
    if (self->fail || self->calls > self->callLimit) return 0;
    if (kind == MIG_INTERPRETER_DECODE_MESSAGE) {
      // Header, then the SRTPS_PREFIX body.
      std::memcpy(out->pointer, in->pointer, 20);
      // 24 is the message header 20 plus the SRTPS_PREFIX header 4. A protected message around one
      // 32-octet DATA is 56 octets long and decodes to 52.
      int32_t body = in->length - 24;
      std::memcpy(out->pointer + 20, in->pointer + 24, static_cast<size_t>(body));
      out->length = 20 + body;
    } else {
      // SEC_PREFIX (4 + 4), SEC_BODY header (4), the plain submessage.
      int32_t body = in->length - 12;
      std::memcpy(out->pointer, in->pointer + 12, static_cast<size_t>(body));
      out->length = body;
    }
    // Applied after the copy, so the octets are in the buffer and only the reported length is
    // wrong.
    if (self->shrinkTo >= 0) out->length = self->shrinkTo;
    return 1;
  }
};

class ProtectedTest : public InterpreterFixture {
 protected:
  // Makes an interpreter with the given protection and two listeners: one for user data, and one
  // under the standard entity ids of participant announcements, which have to get through before
  // any keys are exchanged.
  void make(int decodeEnabled, int rtpsProtected, bool withDecoder) {
    MIGInterpreterProperty p = MIG_INTERPRETER_PROPERTY_DEFAULT;
    p.decodeEnabled = decodeEnabled;
    p.rtpsProtected = rtpsProtected;
    p.decoder = withDecoder ? &decoder_.decoder : nullptr;
    makeInterpreter(&p);
    ASSERT_TRUE(listen(recorder_, keyOf(REMOTE_PREFIX, WRITER, READER)));
    ASSERT_TRUE(listen(announcer_, keyOf(REMOTE_PREFIX, 0x000100C2, 0x000100C7)));
  }
  // A protected message holding the given plain one's submessages.
  static Datagram protect(const Datagram &plain) {
    Datagram d;
    Bytes inner;
    // Skips the 20-octet header of the plain message. The result has a default header of its own,
    // so a special source or vendor in the plain one is lost.
    inner.raw(std::vector<char>(plain.b.v.begin() + 20, plain.b.v.end()));
    d.sub(MIG_RTPS_SRTPS_PREFIX, 0, inner);
    return d;
  }
  // Returns submessages without a datagram header, to be appended with raw. The inner submessage
  // starts 12 octets in: SEC_PREFIX with its 4-octet body, then the SEC_BODY header.
  static Bytes secured(const Datagram &plainSubmessage) {
    Bytes b;
    b.u8(MIG_RTPS_SEC_PREFIX).u8(0).u16(4, false).be32(0xABCD);
    std::vector<char> sub(plainSubmessage.b.v.begin() + 20, plainSubmessage.b.v.end());
    b.u8(MIG_RTPS_SEC_BODY).u8(0).u16(static_cast<uint16_t>(sub.size()), false).raw(sub);
    return b;
  }
  TestDecoder decoder_;
  std::vector<Call> calls_;
  Recorder recorder_{"user", &calls_};
  Recorder announcer_{"announcer", &calls_};
};

TEST_F(ProtectedTest, ProtectedParticipantRejectsPlainUserDataButNotAnnouncements) {
  make(1, 1, true);
  RtpsLogCapture log;
  // With message protection on, a plain datagram is still walked, but only its announcement is
  // delivered; the two user DATA are dropped.
  parse(Datagram().data(0x000100C7, 0x000100C2, 1).data(READER, WRITER, 1).data(READER, WRITER, 2));
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ("announcer", calls_[0].tag);
  EXPECT_TRUE(log.contains("received unencoded rtps message"));
  calls_.clear();
  parse(protect(Datagram().infoTs(1, 1).data(READER, WRITER, 3)));
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ("user", calls_[0].tag);
  // The INFO_TS travelled inside the protected part, so the decoded message is walked with its
  // state like a plain one.
  EXPECT_EQ(1, calls_[0].haveTimestamp);
  EXPECT_EQ(MIG_INTERPRETER_DECODE_MESSAGE, decoder_.lastKind);
}

// One datagram holds a secured DATA, its SEC_POSTFIX and a plain DATA. Sequence numbers 5 and 6
// show that the decoded submessage is delivered in its place and that the walk then goes on in the
// original buffer.
TEST_F(ProtectedTest, SecureSubmessageIsDecodedAndTheWalkResumesAfterIt) {
  make(1, 0, true);
  Datagram d;
  d.b.raw(secured(Datagram().data(READER, WRITER, 5)).v);
  d.sub(MIG_RTPS_SEC_POSTFIX, 0, Bytes().zeros(8));
  d.data(READER, WRITER, 6);
  parse(d);
  ASSERT_EQ(2u, calls_.size());
  EXPECT_EQ(Bytes().sn(0, 5, false).v, std::vector<char>(calls_[0].body.begin(), calls_[0].body.begin() + 8));
  EXPECT_EQ(Bytes().sn(0, 6, false).v, std::vector<char>(calls_[1].body.begin(), calls_[1].body.begin() + 8));
  EXPECT_EQ(MIG_INTERPRETER_DECODE_SUBMESSAGE, decoder_.lastKind);
  // Decoding a submessage does not make a second message of it.
  EXPECT_EQ(1u, stat().parsedMessageCount);
}

TEST_F(ProtectedTest, DecodeFailuresAndMissingPartsDropTheDatagram) {
  make(1, 0, true);
  RtpsLogCapture log;
  decoder_.fail = true;
  parse(protect(Datagram().data(READER, WRITER, 1)));
  EXPECT_TRUE(log.contains("decode_rtps_message failure"));
  Datagram sec;
  sec.b.raw(secured(Datagram().data(READER, WRITER, 1)).v);
  parse(sec);
  EXPECT_TRUE(log.contains("decode_submessage failure"));
  decoder_.fail = false;
  // A decoded message shorter than a header is not entered.
  decoder_.shrinkTo = 12;
  parse(protect(Datagram().data(READER, WRITER, 1)));
  EXPECT_TRUE(log.contains("decoded rtps message shorter than its header"));
  decoder_.shrinkTo = -1;
  // A secure range whose protected submessage runs past the datagram.
  Datagram cut;
  // The SEC_BODY announces 100 octets and has 8. The range must be measured before the decoder is
  // given it.
  cut.sub(MIG_RTPS_SEC_PREFIX, 0, Bytes().be32(1)).b.u8(MIG_RTPS_SEC_BODY).u8(0).u16(100, false).zeros(8);
  parse(cut);
  EXPECT_TRUE(log.contains("malformed secure submessage"));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(0u, stat().parsedMessageCount);
}

TEST_F(ProtectedTest, SecurePrefixesInsideDecodedBuffersAreRefused) {
  make(1, 0, true);
  RtpsLogCapture log;
  // A protected message whose decoded form is itself a protected message.
  parse(protect(protect(Datagram().data(READER, WRITER, 1))));
  EXPECT_TRUE(log.contains("received encoded rtps message inside a decoded one"));
  // A secure submessage whose decoded form is a secure submessage.
  Datagram inner;
  inner.b.raw(secured(Datagram().data(READER, WRITER, 1)).v);
  Datagram outer;
  // Wraps an already secured submessage once more. The outer layer decodes well and yields another
  // SEC_PREFIX, which is refused.
  outer.b.raw(secured(inner).v);
  parse(outer);
  EXPECT_TRUE(log.contains("received encoded submessage inside a decoded one"));
  EXPECT_TRUE(calls_.empty());
  // One decode for each datagram: the nested layers never reach the decoder, so nesting cannot
  // make the work grow or overwrite a buffer in use.
  EXPECT_EQ(2, decoder_.calls);
}

TEST_F(ProtectedTest, WithoutDecodeBuffersOrDecoder) {
  {
    make(0, 0, true);
    RtpsLogCapture log;
    parse(protect(Datagram().data(READER, WRITER, 1)));
    EXPECT_TRUE(log.contains("received unexpected encoded rtps message"));
    Datagram sec;
    sec.b.raw(secured(Datagram().data(READER, WRITER, 1)).v);
    parse(sec);
    EXPECT_TRUE(log.contains("received unexpected encoded submessage"));
    // The fixture holds one interpreter at a time. The listeners went with the old one, so make
    // registers them again on the next.
    destroyInterpreter();
  }
  // Decoding is enabled but no decoder was given, which is reported as a failed precondition when
  // a protected message arrives.
  make(1, 0, false);
  RtpsLogCapture log;
  parse(protect(Datagram().data(READER, WRITER, 1)));
  EXPECT_TRUE(log.contains("!precondition"));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(0, decoder_.calls);
}

// Trailer submessages that turn up without their prefix are skipped by length, also when decoding
// is disabled, and the DATA after them is delivered.
TEST_F(ProtectedTest, StandAloneSecurityTrailersAreSkipped) {
  make(0, 0, false);
  Datagram d;
  d.sub(MIG_RTPS_SEC_BODY, 0, Bytes().zeros(4))
      .sub(MIG_RTPS_SEC_POSTFIX, 0, Bytes().zeros(4))
      .sub(MIG_RTPS_SRTPS_POSTFIX, 0, Bytes().zeros(4))
      .data(READER, WRITER, 1);
  parse(d);
  EXPECT_EQ(1u, calls_.size());
}

// ------------------------------------------------------------------------------------------------
// Registration, properties, lifecycle

TEST_F(InterpreterTest, RegistrationRules) {
  RtpsLogCapture log;
  std::vector<Call> calls;
  Recorder a("a", &calls), b("b", &calls);
  MIGInterpreterListenerKey key = keyOf(REMOTE_PREFIX, WRITER, READER);
  EXPECT_TRUE(listen(a, key, 1));
  EXPECT_TRUE(listen(a, key, 1));  // the same again: kept, with a warning
  EXPECT_TRUE(log.contains("already created"));
  EXPECT_FALSE(listen(a, key, 2));  // other storage
  EXPECT_FALSE(listen(b, key, 1));  // other listener
  EXPECT_TRUE(log.contains("!assert"));
  parse(Datagram().data(READER, WRITER, 1));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("a", calls[0].tag);
  EXPECT_EQ(1, MIGInterpreter_remove(interpreter_, &key, worker_));
  // Removing a key that is not registered fails and is logged, so callers can tell the two
  // outcomes apart.
  EXPECT_EQ(0, MIGInterpreter_remove(interpreter_, &key, worker_));
  EXPECT_TRUE(log.contains("!goto key"));
  calls.clear();
  parse(Datagram().data(READER, WRITER, 2));
  EXPECT_TRUE(calls.empty());
}

// A listener may change the registrations while it is being called.
struct SelfRemover {
  MIGInterpreterListener listener{};
  MIGInterpreter *interpreter = nullptr;
  MIGInterpreterListenerKey key{};
  int calls = 0;
  SelfRemover() {
    listener.onSubmessage = &on;
    listener.listenerData = this;
  }
  static int on(MIGInterpreterListener *l, MIGInterpreterContext *, const QEXNtpTime *, void *, REDAWorker *w) {
    auto *self = static_cast<SelfRemover *>(l->listenerData);
    ++self->calls;
    // The removal runs inside the dispatch, with the worker of the call. It would fail or block if
    // the interpreter kept the listener table locked against its own callbacks.
    EXPECT_EQ(1, MIGInterpreter_remove(self->interpreter, &self->key, w));
    return 1;
  }
};

TEST_F(InterpreterTest, ListenerRemovingItselfDuringDispatch) {
  SelfRemover first, second;
  first.interpreter = second.interpreter = interpreter_;
  first.key = keyOf(REMOTE_PREFIX, WRITER, 0x107);
  second.key = keyOf(REMOTE_PREFIX, WRITER, 0x207);
  MIGInterpreterListenerStorage storage{};
  ASSERT_EQ(1, MIGInterpreter_assertListener(interpreter_, &first.key, &first.listener, &storage, worker_));
  ASSERT_EQ(1, MIGInterpreter_assertListener(interpreter_, &second.key, &second.listener, &storage, worker_));
  // The first HEARTBEAT must reach both listeners although the first has removed itself before the
  // second is looked up. The second HEARTBEAT finds neither, so each count stays at 1.
  parse(Datagram().heartbeat(0, WRITER, 1, 2).heartbeat(0, WRITER, 1, 3));
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(1, second.calls);
}

TEST_F(InterpreterTest, PropertyCopiesWhole) {
  MIGInterpreterProperty p{};
  MIGInterpreter_getProperty(interpreter_, &p);
  EXPECT_EQ(32, p.listenerTableInitialCount);
  EXPECT_EQ(-1, p.listenerTableMaximumCount);
  EXPECT_EQ(9, p.listenerTableHashBucketCount);
  EXPECT_EQ(nullptr, p.decoder);
  TestDecoder decoder;
  p.reserved = 77;
  p.checkCrc = 1;
  p.decoder = &decoder.decoder;
  MIGInterpreter_setProperty(interpreter_, &p);
  MIGInterpreterProperty q{};
  MIGInterpreter_getProperty(interpreter_, &q);
  // Compares the whole struct, so a field left out of the copy, such as reserved or the decoder
  // pointer, would be noticed.
  EXPECT_EQ(0, std::memcmp(&p, &q, sizeof p));
}

struct StoppedRecorder {
  MIGInterpreterStoppedListener listener{};
  int calls = 0;
  MIGInterpreter *seen = nullptr;
  int32_t stateSeen = -1;  // the interpreter's state when its owner is told
  StoppedRecorder() {
    listener.onStopped = &on;
    listener.listenerData = this;
  }
  static void on(MIGInterpreter *i, void *data, REDAWorker *) {
    auto *self = static_cast<StoppedRecorder *>(data);
    ++self->calls;
    self->seen = i;
    // Read inside the callback, because the order of the state change and the notification is what
    // the test checks.
    self->stateSeen = i->state.load();
  }
};

// Uses the plain fixture because the stopped listener has to be passed when the interpreter is
// made.
TEST_F(InterpreterFixture, ShutdownStopsOnceTheTableIsFinalized) {
  StoppedRecorder stopped;
  makeInterpreter(nullptr, &stopped.listener);
  RtpsLogCapture log;
  // A refused delete leaves the interpreter intact, which is why its state can still be read two
  // lines further on.
  MIGInterpreter_delete(interpreter_, worker_);  // refused while created
  EXPECT_TRUE(log.contains("!precondition"));
  ASSERT_EQ(MIG_INTERPRETER_STATE_CREATED, interpreter_->state.load());
  EXPECT_EQ(1, MIGInterpreter_shutdown(interpreter_, worker_));
  EXPECT_EQ(MIG_INTERPRETER_STATE_SHUTTING_DOWN, interpreter_->state.load());
  EXPECT_EQ(0, stopped.calls);
  // Shutdown returned with the state at SHUTTING_DOWN and nobody told. The table is finalized in
  // this cleanup, and that is what completes the stop.
  REDADatabase_cleanup(database_, nullptr, worker_);
  EXPECT_EQ(1, stopped.calls);
  EXPECT_EQ(interpreter_, stopped.seen);
  // The owner is told once the interpreter may be deleted: an owner that deletes it as soon as it
  // has heard (as the facade does, on another thread) is not refused, and the finalization no
  // longer touches it.
  EXPECT_EQ(MIG_INTERPRETER_STATE_STOPPED, stopped.stateSeen);
  EXPECT_EQ(MIG_INTERPRETER_STATE_STOPPED, interpreter_->state.load());
  EXPECT_TRUE(log.contains("stopped interpreter"));
  MIGInterpreter_delete(interpreter_, worker_);
  // Cleared so that TearDown does not shut down an interpreter that is already gone.
  interpreter_ = nullptr;
  EXPECT_EQ(0, MIGInterpreter_shutdown(nullptr, worker_));
}

TEST_F(InterpreterTest, WorkerStatTextAndTimingWithoutRecords) {
  MIGInterpreterWorkerStat s{{1, 0xA}, {0x10, 0xFFFFFFFF}, {0x7FFFFFFF, 0}};
  char text[80];
  REDABuffer b = {80, text};
  ASSERT_NE(nullptr, MIGInterpreterWorkerStat_toString(&s, &b));
  EXPECT_STREQ("{00000001,0000000A}->{00000010,FFFFFFFF}->{7fffffff,00000000}\n", text);
  // Three pairs of 19 characters, two arrows of 2, the newline and the terminator make 63, so
  // length includes the terminator.
  EXPECT_EQ(63, b.length);
  // 69 octets would hold this text but are still refused: the room demanded does not depend on the
  // text at hand.
  REDABuffer small = {69, text};
  RtpsLogCapture log;
  EXPECT_EQ(nullptr, MIGInterpreterWorkerStat_toString(&s, &small));

  // With the timing bit on and no timing-record kind, parse does nothing; with the kind, it parses
  // and records the times.
  uint32_t sub = 0, inst = 0;
  MIGLog_getBitmaps(&sub, &inst);
  // The bits are added to the saved masks, which are put back after the second parse so that later
  // tests log as before.
  MIGLog_setBitmaps(sub | MIGLog_SUBMODULE_INTERPRETER, inst | MIGLog_LEVEL_TIMING);
  parse(Datagram().data(READER, WRITER, 1));
  EXPECT_EQ(0u, stat().parsedMessageCount);
  ASSERT_EQ(1, MIGInterpreterWorkerStat_init(factory_));
  clock_.now = QEXNtpTime{42, 1};
  parse(Datagram().data(READER, WRITER, 1));
  MIGLog_setBitmaps(sub, inst);
  EXPECT_EQ(1u, stat().parsedMessageCount);
  // Has to come before TearDown, while the factory and the worker still exist.
  MIGInterpreterWorkerStat_finalize(factory_, worker_);
}

// Each allocation of one creation failed in turn: creation returns null and, once the database
// has cleaned up, leaves neither a heap block nor its listener table behind; an interpreter made
// past the failure parses.
class InterpreterCreationTest : public InterpreterFixture {
 protected:
  // Does not assert success, unlike makeInterpreter: a null result is an expected outcome here.
  MIGInterpreter *create() {
    return MIGInterperter_new(database_, ea_, LOCAL_PREFIX.hostId, LOCAL_PREFIX.appId, LOCAL_PREFIX.instanceId,
                              nullptr, nullptr, &clock_.clock, worker_);
  }
  bool listenerTableExists() {
    REDAWeakReference found{};
    return REDADatabase_findTable(database_, &found, "listener", worker_) == 1;
  }
};

TEST_F(InterpreterCreationTest, EachAllocationOfCreationFailedInTurnLeavesNothingBehind) {
  // One whole life first: the worker's per-worker storage is then in the baseline.
  makeInterpreter();
  destroyInterpreter();
  REDADatabase_cleanup(database_, nullptr, worker_);
  const int64_t baseline = QEXOsapiHeap_g_outstandingAllocations.load();
  // A successful creation is measured first; its number of allocations gives the loop below its
  // range.
  const int64_t allocations = countAllocations([&] { interpreter_ = create(); });
  ASSERT_NE(nullptr, interpreter_);
  destroyInterpreter();
  REDADatabase_cleanup(database_, nullptr, worker_);
  ASSERT_EQ(baseline, QEXOsapiHeap_g_outstandingAllocations.load());
  ASSERT_GE(allocations, 3) << "the table and its two cursors";
  for (int64_t n = 0; n < allocations; ++n) {
    RtpsLogCapture log;
    ASSERT_TRUE(failAllocation(n, [&] { interpreter_ = create(); })) << "allocation " << n;
    // Either outcome is allowed as long as it is consistent: an interpreter that was made must
    // parse and be destroyed normally, and a null result must have left a log line naming the
    // creation.
    if (interpreter_ != nullptr) {
      parse(Datagram().data(READER, WRITER, 1));
      EXPECT_EQ(1u, stat().parsedMessageCount) << "allocation " << n;
      destroyInterpreter();
    } else {
      EXPECT_TRUE(log.contains("MIGInterperter_new")) << "allocation " << n << "\n" << log.text();
    }
    // Needed after a failed creation as well, because the database gives back the table in its
    // cleanup and not at once. The checks for the table and for the heap blocks are valid only
    // after it.
    REDADatabase_cleanup(database_, nullptr, worker_);
    EXPECT_FALSE(listenerTableExists()) << "allocation " << n << "\n" << log.text();
    ASSERT_EQ(baseline, QEXOsapiHeap_g_outstandingAllocations.load())
        << "blocks left after failing allocation " << n << "\n" << log.text();
  }
}

}  // namespace
}  // namespace korvane::test
