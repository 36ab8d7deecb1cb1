// The writer's inline QoS and the value routines of the inline QoS policies: octets in both byte
// orders written out from the CDR rules, round trips, the partition reader's checks on what it is
// given, maximum sizes, prints, comparisons, and the writer-level and changeable parameter lists.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdr/stream.h"
#include "cdr/type_print.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/tests/service/service_fixture.h"
#include "presentation/writer/inline_qos.h"
#include "presentation/writer/writer_record.h"
#include "testsupport/hex.h"

namespace korvane::test {
namespace {

// A zeroed buffer and a stream over it in the byte order given.
struct Stream {
  std::vector<char> octets;
  QEXCdrStream stream{};
  // The stream writes straight into octets, which is why the vector must keep its storage while
  // the stream is in use. A position above 0 starts the stream off its alignment, so a test can
  // see the padding a serializer puts in.
  explicit Stream(uint8_t endian, size_t size = 256, int32_t position = 0) : octets(size, 0) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_setEndian(&stream, endian);
    QEXCdrStream_set(&stream, octets.data(), static_cast<int32_t>(size));
    QEXCdrStream_setCurrentPositionOffset(&stream, position);
  }
  // A stream reading the octets of the hex text.
  Stream(uint8_t endian, const std::string &hex) : octets(fromHex(hex)) {
    // The stream ends exactly where the hex text ends, so a shortened text makes the reader run
    // out of input instead of finding zeros behind it.
    QEXCdrStream_init(&stream);
    QEXCdrStream_setEndian(&stream, endian);
    QEXCdrStream_set(&stream, octets.data(), static_cast<int32_t>(octets.size()));
  }
  // This is the stream's position, so it tells the octets taken after a read as well as those put
  // after a write. It counts from offset 0 and includes any starting position.
  int32_t written() const { return QEXCdrStream_getCurrentPositionOffset(&stream); }
  // With from at 0 the text also shows octets the stream skipped. They read as 00 because the
  // buffer starts zeroed.
  std::string hex(int32_t from = 0) const { return hexOf(octets.data() + from, static_cast<size_t>(written() - from)); }
};

using Serialize = int (*)(void *, const void *, PRES_INLINE_QOS_SERIALIZE_ARGS);
using Deserialize = int (*)(void *, void *, PRES_INLINE_QOS_DESERIALIZE_ARGS);

// The encapsulation id stays the little-endian one even when the stream is big-endian: the order
// of the octets follows the stream's own endian setting, as the two expected texts of each case
// show.
int serialize(Serialize f, const void *value, QEXCdrStream *s) {
  return f(nullptr, value, s, 0, ENCAPSULATION_ID_PL_CDR_LE, 1, nullptr);
}
int deserialize(Deserialize f, void *value, QEXCdrStream *s) { return f(nullptr, value, s, 0, 1, nullptr); }

// The two middle words are fixed and differ in every octet, so a word that is swapped or out of
// place shows up in the expected text. Only the first and the last word tell two of these guids
// apart.
MIGRtpsGuid guidOf(uint32_t host, uint32_t object) { return {{host, 0x05060708, 0x090A0B0C}, object}; }

// ---------------------------------------------------------------------------------------------
// Value serializers and deserializers
// ---------------------------------------------------------------------------------------------

// Every policy value as it is written from offset 0 in each byte order, and read back.
TEST(InlineQosValues, EachPolicyIsWrittenInTheStreamOrderAndReadBack) {
  // The fraction has just its top bit set, so its one non-zero octet comes last in little-endian
  // (00 00 00 80) and first in big-endian (80 00 00 00).
  const PRESDeadlineQosPolicy deadline{{5, 0x80000000u}};
  PRESDestinationOrderQosPolicy order{};
  order.kind = 1;
  PRESDurabilityQosPolicy durability{};
  durability.kind = 3;
  const PRESLatencyBudgetQosPolicy latency{{0, 0x10}};
  // Both halves have every value bit set: the largest signed seconds and the largest unsigned
  // fraction must come through unchanged.
  const PRESLifespanQosPolicy lifespan{{0x7FFFFFFF, 0xFFFFFFFFu}};
  PRESLivelinessQosPolicy liveliness{};
  liveliness.kind = 2;
  liveliness.leaseDuration = {10, 0};
  const PRESOwnershipQosPolicy ownership{1};
  const PRESPresentationQosPolicy presentation{1, 1, 0};
  PRESReliabilityQosPolicy reliability{};
  reliability.kind = 2;
  // 100000000 is 0x05F5E100, hence 00 e1 f5 05 in little-endian and 05 f5 e1 00 in big-endian.
  reliability.maxBlockingTime = {0, 100000000u};

  // size is how many leading octets of the record are compared after the round trip. Where only
  // the kind travels it covers just the kind, and 0 skips the comparison for records whose wire
  // fields do not lie in one plain block; those are checked field by field after the loop.
  struct Case {
    const char *name;
    const void *value;
    Serialize put;
    Deserialize get;
    size_t size;
    const char *little;
    const char *big;
  };
  const Case cases[] = {
      {"deadline", &deadline, PRESPsService_serializeDeadlineQosPolicy, PRESPsService_deserializeDeadlineQosPolicy,
       sizeof deadline, "05 00 00 00 00 00 00 80", "00 00 00 05 80 00 00 00"},
      {"destination order", &order, PRESPsService_serializeDestinationOrderQosPolicy,
       PRESPsService_deserializeDestinationOrderQosPolicy, sizeof order.kind, "01 00 00 00", "00 00 00 01"},
      {"durability", &durability, PRESPsService_serializeDurabilityQosPolicy,
       PRESPsService_deserializeDurabilityQosPolicy, sizeof durability.kind, "03 00 00 00", "00 00 00 03"},
      {"latency budget", &latency, PRESPsService_serializeLatencyBudgetQosPolicy,
       PRESPsService_deserializeLatencyBudgetQosPolicy, sizeof latency, "00 00 00 00 10 00 00 00",
       "00 00 00 00 00 00 00 10"},
      {"lifespan", &lifespan, PRESPsService_serializeLifespanQosPolicy, PRESPsService_deserializeLifespanQosPolicy,
       sizeof lifespan, "ff ff ff 7f ff ff ff ff", "7f ff ff ff ff ff ff ff"},
      {"liveliness", &liveliness, PRESPsService_serializeLivelinessQosPolicy,
       PRESPsService_deserializeLivelinessQosPolicy, 0, "02 00 00 00 0a 00 00 00 00 00 00 00",
       "00 00 00 02 00 00 00 0a 00 00 00 00"},
      {"ownership", &ownership, PRESPsService_serializeOwnershipQosPolicy, PRESPsService_deserializeOwnershipQosPolicy,
       sizeof ownership, "01 00 00 00", "00 00 00 01"},
      {"presentation", &presentation, PRESPsService_serializePresentationQosPolicy,
       PRESPsService_deserializePresentationQosPolicy, sizeof presentation, "01 00 00 00 01 00", "00 00 00 01 01 00"},
      {"reliability", &reliability, PRESPsService_serializeReliabilityQosPolicy,
       PRESPsService_deserializeReliabilityQosPolicy, 0, "02 00 00 00 00 00 00 00 00 e1 f5 05",
       "00 00 00 02 00 00 00 00 05 f5 e1 00"},
  };
  for (const Case &c : cases) {
    for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
      SCOPED_TRACE(std::string(c.name) + (endian == QEX_CDR_LITTLE_ENDIAN ? " little" : " big"));
      Stream out(endian);
      ASSERT_EQ(1, serialize(c.put, c.value, &out.stream));
      EXPECT_EQ(endian == QEX_CDR_LITTLE_ENDIAN ? c.little : c.big, out.hex());

      // The reader gets exactly the octets just written, with nothing behind them, so taking one
      // octet too many would fail here.
      Stream in(endian, out.hex());
      // One untyped block serves every policy type: 64 octets for the record, zeroed first, and
      // aligned to 8 because the deserializer writes through it as the policy's own type.
      alignas(8) unsigned char back[64] = {};
      ASSERT_EQ(1, deserialize(c.get, back, &in.stream));
      EXPECT_EQ(out.written(), in.written()) << "the reader takes what the writer wrote";
      if (c.size != 0) {
        EXPECT_EQ(0, std::memcmp(back, c.value, c.size));
      }
      // One octet short: no room to write, nothing to read.
      Stream tight(endian, static_cast<size_t>(out.written() - 1));
      EXPECT_EQ(0, serialize(c.put, c.value, &tight.stream));
      // For the presentation value, 6 octets long, this leaves 5: the scope and the first flag are
      // there and only the last flag is missing, so the check on the very last field is the one
      // that must refuse.
      Stream shortIn(endian, hexOf(out.octets.data(), static_cast<size_t>(out.written() - 1)));
      EXPECT_EQ(0, deserialize(c.get, back, &shortIn.stream));
    }
  }
  // The kinds and times of the records whose other fields the wire leaves out.
  PRESLivelinessQosPolicy livelinessBack{};
  Stream l(QEX_CDR_BIG_ENDIAN, "00 00 00 02 00 00 00 0a 00 00 00 00");
  ASSERT_EQ(1, deserialize(PRESPsService_deserializeLivelinessQosPolicy, &livelinessBack, &l.stream));
  EXPECT_EQ(2, livelinessBack.kind);
  EXPECT_EQ(10, livelinessBack.leaseDuration.sec);
  PRESReliabilityQosPolicy reliabilityBack{};
  Stream r(QEX_CDR_LITTLE_ENDIAN, "02 00 00 00 00 00 00 00 00 e1 f5 05");
  ASSERT_EQ(1, deserialize(PRESPsService_deserializeReliabilityQosPolicy, &reliabilityBack, &r.stream));
  EXPECT_EQ(2, reliabilityBack.kind);
  EXPECT_EQ(100000000u, reliabilityBack.maxBlockingTime.frac);
}

TEST(InlineQosValues, ThirtyTwoBitValuesAreAlignedToFour) {
  PRESDurabilityQosPolicy durability{};
  durability.kind = 2;
  // From position 1 the 32-bit value moves up to 4: one skipped octet, three of padding and four
  // of value make the 8 octets expected.
  Stream out(QEX_CDR_LITTLE_ENDIAN, 16, 1);
  ASSERT_EQ(1, serialize(PRESPsService_serializeDurabilityQosPolicy, &durability, &out.stream));
  EXPECT_EQ("00 00 00 00 02 00 00 00", out.hex());
  const PRESPresentationQosPolicy presentation{2, 0, 1};
  // From position 2 the scope is aligned to 4 and fills 4 to 7. The two flags are single octets
  // and follow at 8 and 9 without padding, so the stream ends at 10.
  Stream p(QEX_CDR_BIG_ENDIAN, 16, 2);
  ASSERT_EQ(1, serialize(PRESPsService_serializePresentationQosPolicy, &presentation, &p.stream));
  EXPECT_EQ("00 00 00 00 00 00 00 02 00 01", p.hex());
}

TEST(InlineQosValues, CoherentSetAndOriginalWriterInfoKeepTheGuidBigEndian) {
  // The high word is written first in both byte orders; only the octets within each word change
  // places.
  const REDASequenceNumber sn{1, 2};
  Stream le(QEX_CDR_LITTLE_ENDIAN), be(QEX_CDR_BIG_ENDIAN);
  ASSERT_EQ(1, serialize(PRESPsService_serializeCoherentSet, &sn, &le.stream));
  ASSERT_EQ(1, serialize(PRESPsService_serializeCoherentSet, &sn, &be.stream));
  EXPECT_EQ("01 00 00 00 02 00 00 00", le.hex());
  EXPECT_EQ("00 00 00 01 00 00 00 02", be.hex());

  // The guid takes 16 octets and the sequence number 8. The guid text below is shared by both byte
  // orders, since its words are written most significant octet first whatever the stream's
  // setting.
  const PRESOriginalWriterInfo info{guidOf(0x01020304, 0x000001C2), {0, 7}};
  const char *guid = "01 02 03 04 05 06 07 08 09 0a 0b 0c 00 00 01 c2";
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    Stream out(endian);
    ASSERT_EQ(1, serialize(PRESPsService_serializeOriginalWriterInfo, &info, &out.stream));
    EXPECT_EQ(std::string(guid) +
                  (endian == QEX_CDR_LITTLE_ENDIAN ? " 00 00 00 00 07 00 00 00" : " 00 00 00 00 00 00 00 07"),
              out.hex());
    Stream in(endian, out.hex());
    PRESOriginalWriterInfo back{};
    ASSERT_EQ(1, deserialize(PRESPsService_deserializeOriginalWriterInfo, &back, &in.stream));
    EXPECT_EQ(0, PRESPsService_compareOriginalWriterInfo(&info, &back));
    // 20 octets hold the guid and the high word of the sequence number, so the read fails only at
    // the low word.
    Stream shortIn(endian, hexOf(out.octets.data(), 20));
    EXPECT_EQ(0, deserialize(PRESPsService_deserializeOriginalWriterInfo, &back, &shortIn.stream));
  }
}

// ---------------------------------------------------------------------------------------------
// Partition
// ---------------------------------------------------------------------------------------------

class PartitionValueTest : public ::testing::Test {
 protected:
  void SetUp() override { pool_ = makePool(64, -1); }
  void TearDown() override {
    // Pools are deleted here only, whichever test made them, so a test must have given back its
    // buffers by then.
    for (REDAFastBufferPool *p : pools_) REDAFastBufferPool_delete(p);
  }
  // The pool is kept in pools_, which owns it. A maximal of -1 lets the pool grow without a limit,
  // while makePool(16, 1) gives a pool with a single buffer, so that one getBuffer call empties
  // it.
  REDAFastBufferPool *makePool(int32_t size, int32_t maximal) {
    REDAFastBufferPoolProperty property = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    property.growth = {1, maximal, maximal < 0 ? -1 : 0};
    REDAFastBufferPool *p = REDAFastBufferPool_new(size, 1, &property);
    pools_.push_back(p);
    return p;
  }
  static int32_t inUse(REDAFastBufferPool *p) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(p, &info);
    return info.buffersInUse;
  }
  // Reads the octets; the text read, or "FAIL".
  std::string read(uint8_t endian, const std::string &hex, REDAFastBufferPool *pool) {
    // The pool is both the source of the text's buffer and the limit on its length. Each call
    // leaves the pool as it found it, which is what lets the tests expect no buffer in use
    // afterwards.
    Stream in(endian, hex);
    PRESPartitionQosPolicy p{};
    if (PRESPsService_deserializePartitionQosPolicy(nullptr, &p, &in.stream, 0, 1, nullptr, pool) != 1) {
      // After a refusal the record must not point at a buffer, because the caller has nothing to
      // give back then.
      EXPECT_EQ(nullptr, p.str);
      return "FAIL";
    }
    // The text is copied out before the buffer returns to the pool. This stops at the first zero,
    // so comparing its size with _length also catches a zero inside the joined names.
    std::string text(p.str);
    EXPECT_EQ(text.size(), p._length);
    // _maximum is the full size of the pool's buffer, not the length of this text plus its zero.
    EXPECT_EQ(static_cast<uint32_t>(REDAFastBufferPool_getBufferSize(pool)), p._maximum);
    REDAFastBufferPool_returnBuffer(pool, p.str);
    return text;
  }
  REDAFastBufferPool *pool_ = nullptr;
  std::vector<REDAFastBufferPool *> pools_;
};

TEST_F(PartitionValueTest, NamesAreWrittenAsAStringSequenceAndReadBackJoined) {
  // Only the little-endian octets are spelled out; the big-endian form is checked by reading it
  // back.
  struct Case {
    const char *text;  // nullptr: the default partition
    const char *little;
    const char *readBack;
  };
  const Case cases[] = {
      {"A,B", "02 00 00 00 02 00 00 00 41 00 00 00 02 00 00 00 42 00", "A,B"},
      {nullptr, "01 00 00 00 01 00 00 00 00", ""},
      {"", "01 00 00 00 01 00 00 00 00", ""},
      {"abc,,de", "03 00 00 00 04 00 00 00 61 62 63 00 01 00 00 00 00 00 00 00 03 00 00 00 64 65 00", "abc,,de"},
  };
  // "A,B" becomes count 2, then length 2 with 41 00, two octets of padding to bring the next
  // length to a multiple of 4, and length 2 with 42 00. A length counts the name's zero, and
  // nothing is padded after the last name. In "abc,,de" the empty middle name is kept, as length 1
  // and a lone zero.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
    // The record's str is not const, so the text is held in a string of its own for as long as the
    // record points into it.
    std::string text = c.text != nullptr ? c.text : "";
    PRESPartitionQosPolicy p{static_cast<uint32_t>(text.size() + 1), static_cast<uint32_t>(text.size()),
                             c.text != nullptr ? text.data() : nullptr};
    Stream le(QEX_CDR_LITTLE_ENDIAN), be(QEX_CDR_BIG_ENDIAN);
    ASSERT_EQ(1, serialize(PRESPsService_serializePartitionQosPolicy, &p, &le.stream));
    ASSERT_EQ(1, serialize(PRESPsService_serializePartitionQosPolicy, &p, &be.stream));
    EXPECT_EQ(c.little, le.hex());
    // A null string and an empty one are written alike, as one empty name, so both come back as
    // the empty text and the reader cannot tell them apart.
    EXPECT_EQ(c.readBack, read(QEX_CDR_LITTLE_ENDIAN, le.hex(), pool_));
    EXPECT_EQ(c.readBack, read(QEX_CDR_BIG_ENDIAN, be.hex(), pool_));
  }
  EXPECT_EQ(0, inUse(pool_));
}

TEST_F(PartitionValueTest, ATokenBeyondTheBufferOrNoRoomFails) {
  // The comma ends the first name, but the second, "cd", runs up to the maximum of 5 without
  // meeting a comma or a zero, and the writer must stop there rather than read past the array.
  char text[] = {'a', 'b', ',', 'c', 'd'};  // no terminator within the maximum
  PRESPartitionQosPolicy p{sizeof text, sizeof text, text};
  // 256 octets are ample, so the failure can come only from the text and not from the stream.
  Stream out(QEX_CDR_LITTLE_ENDIAN);
  EXPECT_EQ(0, serialize(PRESPsService_serializePartitionQosPolicy, &p, &out.stream));
  std::string ok = "abc";
  PRESPartitionQosPolicy fits{4, 3, ok.data()};
  // The value needs 4 + 4 + 4 = 12 octets, one more than the stream has.
  Stream tight(QEX_CDR_LITTLE_ENDIAN, 11);  // count, length, three characters: the zero has no room
  EXPECT_EQ(0, serialize(PRESPsService_serializePartitionQosPolicy, &fits, &tight.stream));
}

// The reader checks every count and length against the stream and the buffer it fills; a refused
// value gives the buffer back.
TEST_F(PartitionValueTest, TheReaderRefusesCountsAndLengthsTheStreamDoesNotHold) {
  // Eight octets have to hold the joined text with its zero, so seven characters is the longest
  // text that fits.
  REDAFastBufferPool *small = makePool(8, -1);
  struct Case {
    const char *name;
    const char *little;
    REDAFastBufferPool *pool;
    const char *expected;
  };
  // Joining turns the zero of every name but the last into a comma, so the buffer needs the sum of
  // the lengths. Lengths 4 and 4 make "abc,def" and its zero, 8 octets, and just fit the small
  // pool; 4 and 5 need 9 and fail, as does a single name of length 9. A length of 0 is refused
  // because even an empty name has its zero.
  const Case cases[] = {
      {"count 0 is the empty string", "00 00 00 00", pool_, ""},
      {"one empty name", "01 00 00 00 01 00 00 00 00", pool_, ""},
      {"a name of length 0", "01 00 00 00 00 00 00 00", pool_, "FAIL"},
      {"a length beyond the stream", "01 00 00 00 10 00 00 00 41 00", pool_, "FAIL"},
      {"a length of 0xFFFFFFFF", "01 00 00 00 ff ff ff ff 41 00", pool_, "FAIL"},
      {"a count beyond the stream", "ff ff ff 7f 02 00 00 00 41 00", pool_, "FAIL"},
      {"a second name missing", "02 00 00 00 02 00 00 00 41 00", pool_, "FAIL"},
      {"no count", "00 00", pool_, "FAIL"},
      {"a name without its terminator", "01 00 00 00 02 00 00 00 41 42", pool_, "FAIL"},
      {"a zero inside a name", "01 00 00 00 03 00 00 00 41 00 42", pool_, "FAIL"},
      {"two names filling the buffer", "02 00 00 00 04 00 00 00 61 62 63 00 04 00 00 00 64 65 66 00", small,
       "abc,def"},
      {"two names one over the buffer", "02 00 00 00 04 00 00 00 61 62 63 00 05 00 00 00 64 65 66 67 00", small,
       "FAIL"},
      {"one name one over the buffer", "01 00 00 00 09 00 00 00 61 62 63 64 65 66 67 68 00", small, "FAIL"},
      {"one name filling the buffer", "01 00 00 00 08 00 00 00 61 62 63 64 65 66 67 00", small, "abcdefg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Counts and lengths such as 0x7FFFFFFF and 0xFFFFFFFF also show that the checks hold for
    // values that would turn negative or wrap in careless 32-bit arithmetic.
    EXPECT_EQ(c.expected, read(QEX_CDR_LITTLE_ENDIAN, c.little, c.pool));
    EXPECT_EQ(0, inUse(c.pool)) << "the buffer went back to its pool";
  }
}

TEST_F(PartitionValueTest, TheReaderNeedsAPoolWithABuffer) {
  PresLogCapture log;
  PRESPartitionQosPolicy p{};
  // Count 0 is valid input, as the table of the previous test shows, so the refusals in this test
  // come from the pool alone.
  Stream in(QEX_CDR_LITTLE_ENDIAN, "00 00 00 00");
  EXPECT_EQ(0, PRESPsService_deserializePartitionQosPolicy(nullptr, &p, &in.stream, 0, 1, nullptr, nullptr));
  EXPECT_TRUE(log.contains("pool length"));

  REDAFastBufferPool *one = makePool(16, 1);
  // Taking the pool's only buffer leaves none for the reader. Even the empty string needs one,
  // because its zero is stored there.
  void *taken = REDAFastBufferPool_getBuffer(one);
  ASSERT_NE(nullptr, taken);
  Stream again(QEX_CDR_LITTLE_ENDIAN, "00 00 00 00");
  EXPECT_EQ(0, PRESPsService_deserializePartitionQosPolicy(nullptr, &p, &again.stream, 0, 1, nullptr, one));
  EXPECT_TRUE(log.contains("out of buffers"));
  // The buffer goes back before TearDown deletes the pool.
  REDAFastBufferPool_returnBuffer(one, taken);
}

// ---------------------------------------------------------------------------------------------
// Maximum sizes, prints, comparisons
// ---------------------------------------------------------------------------------------------

TEST(InlineQosValues, MaximumSizesCountThePaddingFromTheAlignment) {
  struct Case {
    const char *name;
    uint32_t (*size)(void *, uint32_t);
    // The sizes expected when the value starts at alignment 0, 1 and 4.
    uint32_t at0, at1, at4;
  };
  // From 1 there are three octets of padding before the first 32-bit field: 3 + 8 = 11 for a
  // deadline and 3 + 4 + 1 + 1 = 9 for a presentation. From 4 the value is already aligned and
  // costs the same as from 0.
  const Case cases[] = {
      {"deadline", PRESPsService_getDeadlineQosPolicyMaxSizeSerialized, 8, 11, 8},
      {"latency budget", PRESPsService_getLatencyBudgetQosPolicyMaxSizeSerialized, 8, 11, 8},
      {"lifespan", PRESPsService_getLifespanQosPolicyMaxSizeSerialized, 8, 11, 8},
      {"destination order", PRESPsService_getDestinationOrderQosPolicyMaxSizeSerialized, 4, 7, 4},
      {"durability", PRESPsService_getDurabilityQosPolicyMaxSizeSerialized, 4, 7, 4},
      {"ownership", PRESPsService_getOwnershipQosPolicyMaxSizeSerialized, 4, 7, 4},
      {"liveliness", PRESPsService_getLivelinessQosPolicyMaxSizeSerialized, 12, 15, 12},
      {"reliability", PRESPsService_getReliabilityQosPolicyMaxSizeSerialized, 12, 15, 12},
      {"presentation", PRESPsService_getPresentationQosPolicyMaxSizeSerialized, 6, 9, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.at0, c.size(nullptr, 0));
    EXPECT_EQ(c.at1, c.size(nullptr, 1));
    EXPECT_EQ(c.at4, c.size(nullptr, 4));
  }
  // Two names of three characters in all: 4 + 2 x 7 + 3, and the padding from 2.
  EXPECT_EQ(21u, PRESPsService_getPartitionQosPolicyMaxSizeSerialized(nullptr, 0, 2, 3));
  EXPECT_EQ(23u, PRESPsService_getPartitionQosPolicyMaxSizeSerialized(nullptr, 2, 2, 3));
  // The written size of "A,B" stays within it.
  std::string text = "A,B";
  PRESPartitionQosPolicy p{4, 3, text.data()};
  Stream out(QEX_CDR_LITTLE_ENDIAN, 64, 2);
  ASSERT_EQ(1, serialize(PRESPsService_serializePartitionQosPolicy, &p, &out.stream));
  // From position 2 the writer pads to 4 and ends at 22, so it used 20 octets. The bound for two
  // names with two characters in all is 2 + 4 + 14 + 2 = 22.
  EXPECT_LE(static_cast<uint32_t>(out.written() - 2), PRESPsService_getPartitionQosPolicyMaxSizeSerialized(nullptr, 2, 2, 2));
}

TEST(InlineQosValues, PrintsNameThePolicyThenItsFieldsOneLevelDeeper) {
  PresLogCapture log;
  const PRESDeadlineQosPolicy deadline{{1, 0}};
  PRESDestinationOrderQosPolicy order{};
  PRESDurabilityQosPolicy durability{};
  const PRESLatencyBudgetQosPolicy latency{{1, 0}};
  const PRESLifespanQosPolicy lifespan{{1, 0}};
  const PRESLivelinessQosPolicy liveliness{};
  const PRESOwnershipQosPolicy ownership{};
  std::string text = "red,blue";
  const PRESPartitionQosPolicy partition{9, 8, text.data()};
  const PRESPresentationQosPolicy presentation{};
  const PRESReliabilityQosPolicy reliability{};
  struct Case {
    std::function<void()> print;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {[&] { PRESPsService_printDeadlineQosPolicy(&deadline, "policy", 1); }, {"deadlinePeriod"}},
      {[&] { PRESPsService_printDestinationOrderQosPolicy(&order, "policy", 1); }, {"kind"}},
      {[&] { PRESPsService_printDurabilityQosPolicy(&durability, "policy", 1); }, {"kind"}},
      {[&] { PRESPsService_printLatencyBudgetQosPolicy(&latency, "policy", 1); }, {"duration"}},
      {[&] { PRESPsService_printLifespanQosPolicy(&lifespan, "policy", 1); }, {"duration"}},
      {[&] { PRESPsService_printLivelinessQosPolicy(&liveliness, "policy", 1); }, {"kind", "leaseDuration"}},
      {[&] { PRESPsService_printOwnershipQosPolicy(&ownership, "policy", 1); }, {"kind"}},
      {[&] { PRESPsService_printPartitionQosPolicy(&partition, "policy", 1); }, {"length", "maximum", "string"}},
      {[&] { PRESPsService_printPresentationQosPolicy(&presentation, "policy", 1); },
       {"accessScope", "coherentAccess", "orderedAccess"}},
      {[&] { PRESPsService_printReliabilityQosPolicy(&reliability, "policy", 1); }, {"kind", "maxBlockingTime"}},
  };
  // The indentation one level gives, and two.
  log.clear();
  // The indentation is taken from the print routine itself, so the test does not depend on how
  // wide a level is.
  QEXCdrType_printIndent(1);
  const std::string one = log.text();
  log.clear();
  QEXCdrType_printIndent(2);
  const std::string two = log.text();
  // If both levels printed the same, the checks below could not tell a field's line from the
  // policy's line.
  ASSERT_LT(one.size(), two.size());
  for (const Case &c : cases) {
    log.clear();
    c.print();
    const std::string printed = log.text();
    SCOPED_TRACE(printed);
    EXPECT_EQ(0u, printed.find(one + "policy:\n"));
    // The search for each field starts where the one before was found, so the fields must appear
    // in the order listed. Once one is missing, at is npos and the later ones are reported too.
    size_t at = 0;
    for (const std::string &field : c.fields) {
      // The leading newline ties the match to the start of a line, so a deeper indentation does
      // not pass as two levels.
      at = printed.find("\n" + two + field + ":", at);
      EXPECT_NE(std::string::npos, at) << field;
    }
  }
  log.clear();
  PRESPsService_printPartitionQosPolicy(&partition, "policy", 0);
  EXPECT_NE(std::string::npos, log.text().find("red,blue"));
}

TEST(InlineQosValues, ComparisonsOrderGuidsThenSignedHighThenUnsignedLow) {
  const MIGRtpsGuid g = guidOf(1, 2);
  const MIGRtpsGuid later = guidOf(2, 2);
  struct Case {
    PRESOriginalWriterInfo left, right;
    int sign;
  };
  // A later guid wins over any sequence number. High word -1 sorts below 0, so it is compared as
  // signed, while low word 0xFFFFFFFF sorts above 1, so it is compared as unsigned. The last pair
  // shows that the high word decides before the low word is looked at.
  const Case cases[] = {
      {{g, {0, 1}}, {g, {0, 1}}, 0},
      {{g, {5, 5}}, {later, {0, 0}}, -1},
      {{g, {-1, 0}}, {g, {0, 0}}, -1},
      {{g, {0, 0xFFFFFFFFu}}, {g, {0, 1}}, 1},
      {{g, {1, 0}}, {g, {0, 0xFFFFFFFFu}}, 1},
  };
  // Only the sign of the comparison is relied on, not its size.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case &c : cases) {
    EXPECT_EQ(c.sign, sign(PRESPsService_compareOriginalWriterInfo(&c.left, &c.right)));
    // Swapping the sides must flip the sign, or sorting by this comparison would not be
    // consistent.
    EXPECT_EQ(-c.sign, sign(PRESPsService_compareOriginalWriterInfo(&c.right, &c.left)));
  }
  std::string a = "abc", b = "abd", longer = "abcde";
  PRESPartitionQosPolicy pa{4, 3, a.data()}, pb{4, 3, b.data()}, pl{6, 5, longer.data()}, empty{0, 0, nullptr};
  // 3 - 5 gives -2: texts of different length are ordered by length before their characters count.
  EXPECT_EQ(-2, PRESPsService_comparePartitionQosPolicy(&pa, &pl)) << "the lengths' difference";
  // The lengths are equal here, so the characters decide, and "abc" comes before "abd".
  EXPECT_GT(0, PRESPsService_comparePartitionQosPolicy(&pa, &pb));
  EXPECT_EQ(0, PRESPsService_comparePartitionQosPolicy(&pa, &pa));
  // Both strings are null with length 0, so the comparison must finish without following the
  // pointer.
  EXPECT_EQ(0, PRESPsService_comparePartitionQosPolicy(&empty, &empty)) << "no characters read";
}

// ---------------------------------------------------------------------------------------------
// A writer's parameter lists
// ---------------------------------------------------------------------------------------------

struct Parameter {
  uint16_t id;
  std::vector<char> value;
};

// The parameters of a little-endian list from offset on, up to end.
std::vector<Parameter> parametersOf(const char *octets, int32_t offset, int32_t end) {
  std::vector<Parameter> out;
  int32_t at = offset;
  // Each entry starts with a 4-octet header, two for the id and two for the length of the value;
  // the length leaves the header out.
  while (at + 4 <= end) {
    // The octets are taken as unsigned, since a plain char of 0x80 or more could be sign-extended
    // and spoil the id or the length. Putting them together by shifts gives the same result on any
    // host.
    const auto *b = reinterpret_cast<const unsigned char *>(octets + at);
    const uint16_t id = static_cast<uint16_t>(b[0] | (b[1] << 8));
    const uint16_t length = static_cast<uint16_t>(b[2] | (b[3] << 8));
    EXPECT_LE(at + 4 + length, end);
    out.push_back({id, std::vector<char>(octets + at + 4, octets + at + 4 + length)});
    at += 4 + length;
  }
  // The entries must end exactly at end: a wrong length or stray octets behind the last value show
  // up here.
  EXPECT_EQ(end, at);
  return out;
}

std::vector<uint16_t> idsOf(const std::vector<Parameter> &list) {
  std::vector<uint16_t> ids;
  for (const Parameter &p : list) ids.push_back(p.id);
  return ids;
}

class WriterInlineQosTest : public ServiceRecordTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, as it provides the service and the worker the calls below use.
    ServiceRecordTest::SetUp();
    pool_ = REDAFastBufferPool_new(512, 8, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
    rw_ = std::make_unique<PRESPsServiceWriterRW>();
    // The fields are set to values that can be recognised in the octets, such as 30 seconds (1e)
    // and priority 7, so a policy written from the wrong field would be noticed.
    rw_->_isReliable = 1;
    rw_->_maxBlockingTime = {0, 100000000u};
    rw_->_durability.kind = 1;
    rw_->_liveliness.kind = 2;
    rw_->_liveliness.leaseDuration = {30, 0};
    rw_->_destinationOrder.kind = 1;
    rw_->_ownershipKind = 1;
    rw_->_groupAccessScope = 1;
    rw_->_groupCoherentAccess = 1;
    rw_->_transportPriority = 7;
  }
  void TearDown() override {
    // Buffers go back before their pool is deleted, and the base fixture is taken down last.
    for (char *b : taken_) REDAFastBufferPool_returnBuffer(pool_, b);
    REDAFastBufferPool_delete(pool_);
    ServiceRecordTest::TearDown();
  }
  int immutable(const char *topic, REDABuffer *buffer, int32_t offset) {
    const int ok = PRESPsWriter_serializeImmutableInlineQos(rw_.get(), topic, buffer, pool_, offset, nullptr, nullptr,
                                                            worker_);
    // The buffer is noted whatever the result, so one taken by a call that failed halfway still
    // returns to the pool.
    if (buffer->pointer != nullptr) taken_.push_back(buffer->pointer);
    return ok;
  }
  REDAFastBufferPool *pool_ = nullptr;
  std::unique_ptr<PRESPsServiceWriterRW> rw_;
  std::vector<char *> taken_;
};

TEST_F(WriterInlineQosTest, TheWriterLevelListHoldsItsPoliciesInOrder) {
  REDABuffer buffer{0, nullptr};
  ASSERT_EQ(1, immutable("Square", &buffer, 0));
  const auto list = parametersOf(buffer.pointer, 0, buffer.length);
  // The checks below pick entries by their place in this order. A closing entry would be listed as
  // one more id, so the length does not count one.
  EXPECT_EQ((std::vector<uint16_t>{0x0005, 0x001D, 0x0021, 0x001F, 0x001B, 0x001A, 0x0025, 0x0049}), idsOf(list));
  // "Square" and its zero make length 7. With the 4 octets of the length that is 11, padded to 12
  // so that the next header is aligned.
  EXPECT_EQ("07 00 00 00 53 71 75 61 72 65 00 00", hexOf(list[0].value.data(), list[0].value.size()));
  EXPECT_EQ("01 00 00 00", hexOf(list[1].value.data(), list[1].value.size()));
  EXPECT_EQ("01 00 00 00 01 00 00 00", hexOf(list[2].value.data(), list[2].value.size()))
      << "scope 1, coherent, not ordered, padded";
  // The kind comes first, then the lease of 30 seconds (1e) and a zero fraction.
  EXPECT_EQ("02 00 00 00 1e 00 00 00 00 00 00 00", hexOf(list[4].value.data(), list[4].value.size()));
  // The record holds only a flag, _isReliable; on the wire 1 becomes kind 2 and 0 becomes kind 1,
  // as the best-effort list further down shows.
  EXPECT_EQ("02 00 00 00 00 00 00 00 00 e1 f5 05", hexOf(list[5].value.data(), list[5].value.size()));
  EXPECT_EQ("07 00 00 00", hexOf(list[7].value.data(), list[7].value.size()));
  EXPECT_EQ(static_cast<uint32_t>(buffer.length), rw_->immutableInlineQos._length);
  // The record points at the same buffer the caller received and not at a copy, so the buffer must
  // not go back to the pool while the record's list is still read.
  EXPECT_EQ(reinterpret_cast<uint8_t *>(buffer.pointer), rw_->immutableInlineQos._buffer);

  // A best-effort writer says kind 1.
  rw_->_isReliable = 0;
  REDABuffer second{0, nullptr};
  ASSERT_EQ(1, immutable("Square", &second, 0));
  const auto bestEffort = parametersOf(second.pointer, 0, second.length);
  // The kind is little-endian, so its value is in the first octet.
  EXPECT_EQ(1, bestEffort[5].value[0]);
}

TEST_F(WriterInlineQosTest, OffsetsBelowOneStartAtZero) {
  REDABuffer zero{0, nullptr}, negative{0, nullptr}, eight{0, nullptr};
  ASSERT_EQ(1, immutable("T", &zero, 0));
  ASSERT_EQ(1, immutable("T", &negative, -3));
  ASSERT_EQ(1, immutable("T", &eight, 8));
  EXPECT_EQ(zero.length, negative.length);
  EXPECT_EQ(0, std::memcmp(zero.pointer, negative.pointer, static_cast<size_t>(zero.length)));
  EXPECT_EQ(zero.length + 8, eight.length) << "the length is the final position";
  // The parameters themselves do not depend on the offset; they only start 8 octets later in the
  // buffer.
  EXPECT_EQ(0, std::memcmp(zero.pointer, eight.pointer + 8, static_cast<size_t>(zero.length)));
}

TEST_F(WriterInlineQosTest, ATopicNameOf256CharactersFailsAtTheFirstParameter) {
  PresLogCapture log;
  const std::string topic(256, 't');
  REDABuffer buffer{0, nullptr};
  EXPECT_EQ(0, immutable(topic.c_str(), &buffer, 4));
  // The list began at 4 and its first parameter failed, so the stored length is still the starting
  // offset.
  EXPECT_EQ(4u, rw_->immutableInlineQos._length) << "the position reached is stored also after a failure";
  EXPECT_TRUE(log.contains("PRESTypePlugin_serializeStringParameter"));
  EXPECT_FALSE(log.contains("PRESPsWriter_serializeImmutableInlineQos"));
  // 255 characters, not counting the zero, is the longest topic name accepted.
  const std::string longest(255, 't');
  REDABuffer fits{0, nullptr};
  EXPECT_EQ(1, immutable(longest.c_str(), &fits, 0));
}

TEST_F(WriterInlineQosTest, TheChangeableListsWriteWhatIsGivenInTheirOrder) {
  // The partition names live in the service's table, so it must exist before a holder can be given
  // any.
  createPartitionTable(256);
  REDAWeakReference holder;
  // An invalid reference is a holder with no partition yet; the update below makes it refer to the
  // names.
  REDAWeakReference_setInvalid(&holder);
  std::string names = "red,blue";
  PRESPartitionQosPolicy wanted{9, 8, names.data()};
  ASSERT_EQ(1, PRESPsService_updateGroupPartition(service_.get(), &holder, &wanted, worker_));

  const PRESDeadlineQosPolicy deadline{{1, 0}};
  const PRESLatencyBudgetQosPolicy latency{{0, 5}};
  const PRESLifespanQosPolicy lifespan{{2, 0}};
  const PRESOwnershipStrengthQosPolicy strength{9};
  REDAWeakReference unset;
  REDAWeakReference_setInvalid(&unset);

  REDABuffer all{0, nullptr};
  ASSERT_EQ(1, PRESPsWriter_serializeMutableInlineQos(&deadline, &latency, &lifespan, &strength, &holder, &all, pool_,
                                                      nullptr, 4, service_.get(), nullptr, nullptr, worker_));
  taken_.push_back(all.pointer);
  // Here length counts only the octets of the list, so the end is 4 + length. The immutable list
  // differs: its length is the final position, with the offset included.
  auto list = parametersOf(all.pointer, 4, 4 + all.length);
  EXPECT_EQ((std::vector<uint16_t>{0x0023, 0x0027, 0x0006, 0x002B, 0x0029}), idsOf(list));
  // "red" has length 4 and needs no padding. "blue" has length 5, which ends the value at 21
  // octets, and three zeros bring it to 24.
  EXPECT_EQ("02 00 00 00 04 00 00 00 72 65 64 00 05 00 00 00 62 6c 75 65 00 00 00 00",
            hexOf(list[4].value.data(), list[4].value.size()));

  REDABuffer some{0, nullptr};
  ASSERT_EQ(1, PRESPsWriter_serializeMutableInlineQos(nullptr, &latency, nullptr, nullptr, &unset, &some, pool_,
                                                      nullptr, 0, service_.get(), nullptr, nullptr, worker_));
  taken_.push_back(some.pointer);
  list = parametersOf(some.pointer, 0, some.length);
  // The policies passed as null are left out, but the partition is written even when its holder
  // was never set.
  EXPECT_EQ((std::vector<uint16_t>{0x0027, 0x0029}), idsOf(list));
  // Count, length and the lone zero take 9 octets, padded to 12.
  EXPECT_EQ("01 00 00 00 01 00 00 00 00 00 00 00", hexOf(list[1].value.data(), list[1].value.size()))
      << "an unset holder is the one empty name";

  REDABuffer sample{0, nullptr};
  ASSERT_EQ(1, PRESPsWriter_serializeMutableSampleInlineQos(&lifespan, &strength, &holder, &sample, pool_, nullptr, 0,
                                                            service_.get(), nullptr, nullptr, worker_));
  taken_.push_back(sample.pointer);
  // The list for a sample carries no deadline or latency budget; the remaining three keep the
  // order they have in the full list.
  EXPECT_EQ((std::vector<uint16_t>{0x0006, 0x002B, 0x0029}), idsOf(parametersOf(sample.pointer, 0, sample.length)));

  PresLogCapture log;
  REDABuffer refused{0, nullptr};
  EXPECT_EQ(0, PRESPsWriter_serializeMutableInlineQos(&deadline, nullptr, nullptr, nullptr, nullptr, &refused, pool_,
                                                      nullptr, -1, service_.get(), nullptr, nullptr, worker_));
  // The lifespan is required here, whereas the call for the full list accepts null for it and
  // leaves the parameter out.
  EXPECT_EQ(0, PRESPsWriter_serializeMutableSampleInlineQos(nullptr, &strength, &holder, &refused, pool_, nullptr, 0,
                                                            service_.get(), nullptr, nullptr, worker_));
  EXPECT_TRUE(log.contains("lifespanQos == ((void *)0)"));
  EXPECT_EQ(nullptr, refused.pointer) << "a refused call takes no buffer";
  PRESPartitionQosPolicy none{1, 0, const_cast<char *>("")};
  ASSERT_EQ(1, PRESPsService_updateGroupPartition(service_.get(), &holder, &none, worker_));
}

}  // namespace
}  // namespace korvane::test
