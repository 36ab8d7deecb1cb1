// Test fixture of the generator-to-interpreter tests: a generator of the remote participant over
// the capturing sender, the local participant's interpreter, and recording listeners for the
// remote writer's and the remote reader's submessages to local endpoints.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rtps/generator.h"
#include "rtps/primitives.h"
#include "rtps/tests/generator_fixture.h"
#include "rtps/tests/interpreter_fixture.h"

namespace korvane::test {

// The generator's participant is the remote one; the interpreter's is local.
inline constexpr MIGRtpsObjectId kRemoteWriter = 0x000003C2u;
inline constexpr MIGRtpsObjectId kRemoteReader = 0x000004C7u;
inline constexpr MIGRtpsObjectId kReaderHere = 0x000005C7u;
inline constexpr MIGRtpsObjectId kWriterHere = 0x000006C2u;
inline const MIGRtpsGuid kToLocalReader = {LOCAL_PREFIX, kReaderHere};
inline const MIGRtpsGuid kToLocalWriter = {LOCAL_PREFIX, kWriterHere};

class RoundTripTest : public InterpreterFixture {
 protected:
  void SetUp() override {
    InterpreterFixture::SetUp();
    makeInterpreter();
    ASSERT_TRUE(capture.ok());
    generator = MIGGenerator_new(REMOTE_PREFIX.hostId, REMOTE_PREFIX.appId, REMOTE_PREFIX.instanceId,
                                 capture.sender(), nullptr, nullptr, capture.factory());
    ASSERT_NE(nullptr, generator);
    ASSERT_TRUE(listen(fromWriter, keyOf(REMOTE_PREFIX, kRemoteWriter, kReaderHere), 1));
    ASSERT_TRUE(listen(fromReader, keyOf(REMOTE_PREFIX, kRemoteReader, kWriterHere), 2));
  }
  void TearDown() override {
    if (generator != nullptr) MIGGenerator_delete(generator, capture.worker());
    InterpreterFixture::TearDown();
  }

  // Builds one message with add(), parses it, and returns the generated entity submessage with
  // the one listener call it caused.
  bool roundTrip(int endianness, const std::function<int(REDAWorker *)> &add, Submessage *generated, Call *call) {
    capture.clear();
    calls.clear();
    REDAWorker *w = capture.worker();
    if (MIGGenerator_beginMessage(generator, endianness, nullptr, capture.destination(), 1, 0, nullptr, w) != 1 ||
        add(w) != 1 || MIGGenerator_finishMessage(generator, w) != 1) {
      ADD_FAILURE() << "not built";
      return false;
    }
    const std::vector<CapturedMessage> m = capture.messages();
    if (m.size() != 1) {
      ADD_FAILURE() << m.size() << " messages";
      return false;
    }
    const MIGInterpreterStat before = stat();
    parse(m[0].bytes);
    const MIGInterpreterStat after = stat();
    EXPECT_EQ(before.malformedSubmessageCount, after.malformedSubmessageCount);
    EXPECT_EQ(before.parsedMessageCount + 1, after.parsedMessageCount) << "parsed to its end";
    std::vector<Submessage> subs = splitMessage(m[0].bytes);
    const Submessage *entity = nullptr;
    for (const Submessage &sub : subs) {
      if (sub.id != MIG_RTPS_INFO_DST && sub.id != MIG_RTPS_INFO_TS) entity = &sub;
    }
    if (entity == nullptr || calls.size() != 1) {
      ADD_FAILURE() << calls.size() << " listener calls";
      return false;
    }
    *generated = *entity;
    *call = calls[0];
    return true;
  }

  // The fields every entity submessage shares: what the listener sees is what was written.
  static void expectSameEntity(const Submessage &g, const Call &c, bool fromAReader, const char *what) {
    const bool data = g.id == MIG_RTPS_DATA || g.id == MIG_RTPS_DATA_FRAG || g.id == MIG_RTPS_DATA_BATCH ||
                      g.id == MIG_RTPS_DATA_SESSION;
    const size_t bodyStart = 4 + (data ? 4 : 0) + 8;
    EXPECT_EQ(g.id, c.id) << what;
    EXPECT_EQ(g.flags, c.flags) << what;
    EXPECT_EQ(fromAReader ? "reader" : "writer", c.tag) << what;
    EXPECT_EQ(fromAReader ? kRemoteReader : kReaderHere, c.readerId) << what;
    EXPECT_EQ(fromAReader ? kWriterHere : kRemoteWriter, c.writerId) << what;
    EXPECT_EQ(fromAReader ? 2 : 1, c.storage0) << what;
    ASSERT_EQ(g.bytes.size() - bodyStart, static_cast<size_t>(c.length)) << what;
    EXPECT_EQ(hexOf(g.bytes.data() + bodyStart, g.bytes.size() - bodyStart), hexOfBytes(c.body)) << what;
    EXPECT_TRUE(MIGRtpsGuidPrefix_equals(c.source, REMOTE_PREFIX)) << what;
    EXPECT_TRUE(MIGRtpsGuidPrefix_equals(c.dest, LOCAL_PREFIX)) << what;
    EXPECT_EQ(MIG_RTPS_OWN_VENDOR_ID, c.vendor) << what;
  }

  static REDASequenceNumber readSn(const char **cursor, bool little) {
    REDASequenceNumber sn{};
    EXPECT_EQ(1, MIGRtpsSequenceNumber_deserialize(&sn, cursor, little ? 0 : 1));
    return sn;
  }
  static uint32_t readWord(const char **cursor, bool little) {
    uint32_t v = 0;
    EXPECT_EQ(1, MIGRtps_deserializeUnsignedLong(&v, cursor, little ? 0 : 1));
    return v;
  }

  SenderCapture capture;
  MIGGenerator *generator = nullptr;
  std::vector<Call> calls;
  Recorder fromWriter{"writer", &calls};
  Recorder fromReader{"reader", &calls};
};

inline bool sameSn(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  return a.high == b.high && a.low == b.low;
}

}  // namespace korvane::test
