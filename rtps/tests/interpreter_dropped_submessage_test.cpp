// Submessages that break the protocol's rules are dropped with one error line per kind of fault
// that names the fault, the submessage and the sending participant: the first at once, then at
// most one line every 10 s with the number dropped since. A peer sending them at line rate writes
// a handful of lines, not one per datagram.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {
namespace {

constexpr uint32_t READER = 0x00000107u;
constexpr uint32_t WRITER = 0x00000102u;
constexpr uint32_t REMOTE_READER = 0x00000207u;
constexpr uint32_t LOCAL_WRITER = 0x00000302u;

// A malformed datagram and the line its drop must give.
struct Malformed {
  const char *name;
  std::vector<char> bytes;
  std::string line;  // the drop line without its count
};

std::string dropLine(const char *submessage, const char *fault) {
  return std::string("MIGInterpreter_parse:dropped ") + submessage +
         " submessage from participant 0x01020304,0x05060708,0x090A0B0C: " + fault;
}

std::vector<Malformed> malformedDatagrams() {
  std::vector<Malformed> m;
  m.push_back({"a DATA shorter than its entity ids",
               Datagram().sub(MIG_RTPS_DATA, 0, Bytes().zeros(10)).b.v,
               dropLine("DATA", "body shorter than its fields")});
  m.push_back({"octetsToInlineQos past the body",
               Datagram()
                   .sub(MIG_RTPS_DATA, 0, Bytes().u16(0, false).u16(40, false).be32(READER).be32(WRITER).sn(0, 1, false))
                   .b.v,
               dropLine("DATA", "inline QoS offset outside the submessage")});
  m.push_back({"an ACKNACK of 300 bits",
               Datagram()
                   .sub(MIG_RTPS_ACK, 0,
                        Bytes().be32(REMOTE_READER).be32(LOCAL_WRITER).sn(0, 5, false).u32(300, false).zeros(40))
                   .b.v,
               dropLine("ACK", "number set of more than 256 bits")});
  m.push_back({"a DATA_FRAG of fragment size 0",
               Datagram()
                   .sub(MIG_RTPS_DATA_FRAG, 0,
                        Bytes()
                            .u16(0, false)
                            .u16(28, false)
                            .be32(READER)
                            .be32(WRITER)
                            .sn(0, 1, false)
                            .u32(1, false)
                            .u16(1, false)
                            .u16(0, false)
                            .u32(100, false)
                            .zeros(4))
                   .b.v,
               dropLine("DATA_FRAG_X", "fragment numbers or sizes outside the sample")});
  m.push_back({"a length past the datagram's end",
               Datagram().sub(MIG_RTPS_HEARTBEAT, 0, Bytes().zeros(28), 0xFFFC).b.v,
               dropLine("HEARTBEAT", "submessage longer than the rest of the datagram")});
  return m;
}

class InterpreterDroppedSubmessageTest : public InterpreterFixture {
 protected:
  void SetUp() override {
    InterpreterFixture::SetUp();
    if (HasFatalFailure()) return;
    makeInterpreter();
  }
};

// Each kind in turn, 500 datagrams at one instant, then one more 10 s later: one line for the
// first, one with the count; the kinds before it do not hold its first line back.
TEST_F(InterpreterDroppedSubmessageTest, EachFaultIsLoggedOnceThenCountedEveryTenSeconds) {
  RtpsLogCapture log(QEXLog_LEVEL_ERROR);
  for (const Malformed &m : malformedDatagrams()) {
    SCOPED_TRACE(m.name);
    log.clear();
    const MIGInterpreterStat before = stat();
    for (int i = 0; i < 500; ++i) parse(m.bytes);
    EXPECT_EQ(500u, stat().malformedSubmessageCount - before.malformedSubmessageCount);
    ASSERT_EQ(1u, log.all().size()) << log.text();
    EXPECT_EQ(m.line + "\n", log.all()[0]);

    clock_.now.sec += 9;
    parse(m.bytes);
    EXPECT_EQ(1u, log.all().size()) << "within the period: counted only\n" << log.text();
    clock_.now.sec += 1;
    parse(m.bytes);
    ASSERT_EQ(2u, log.all().size()) << log.text();
    EXPECT_EQ(m.line + " (501 times in the last 10 s)\n", log.all()[1]);
  }
}

// A dropped submessage ends the datagram as before; a well-formed datagram of the same peer is
// still handed on.
TEST_F(InterpreterDroppedSubmessageTest, TheNextDatagramIsReadAsBefore) {
  std::vector<Call> calls;
  Recorder data("data", &calls);
  ASSERT_TRUE(listen(data, keyOf(REMOTE_PREFIX, WRITER, READER)));
  RtpsLogCapture log(QEXLog_LEVEL_ERROR);
  for (const Malformed &m : malformedDatagrams()) parse(m.bytes);
  parse(Datagram().data(READER, WRITER, 1));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(MIG_RTPS_DATA, calls[0].id);
}

}  // namespace
}  // namespace korvane::test
