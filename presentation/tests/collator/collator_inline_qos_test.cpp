// Hostile inline QoS and batches on the collator's receive path: parameter lists with lengths past
// their end, values shorter than their readers need, content-filter information of several words,
// batch records that disagree with their count or reach past the payload, and extension
// parameters from this system's own writers and from other vendors' writers. A DATA that must be
// dropped delivers nothing; one whose damage is confined to a parameter the reader may skip is
// delivered with that parameter's meaning left out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presentation/tests/collator/collator_wire_fixture.h"

namespace korvane::test {
namespace {

constexpr uint16_t kForeignVendor = 0x0101;  // a vendor id that is not this system's

// Differs from the GUIDs of the writers added in these tests, so a field that holds it can only
// have got it from a parameter.
const MIGRtpsGuid kNamedGuid = guidOf(77, 0x00000302u);

std::vector<char> zeros(size_t n) { return std::vector<char>(n, 0); }

// One case of the parameter-walk table: the list before the status and key-hash parameters of the
// fixture, the sender's vendor, and what must come out.
struct WalkCase {
  std::string name;
  // Fills the DATA's extra inline QoS. It also gets the fixture, though the cases here reach what
  // they need through their captures.
  std::function<void(InlineQos &, CollatorWireTest &)> list;
  uint16_t vendor = MIG_RTPS_OWN_VENDOR_ID;
  bool sentinel = true;
  bool delivered = true;
  // Checks the one delivered sample; the DATA's key is 7, its value 42.
  std::function<void(const TakenSample &, CollatorWireTest &)> check;
  int32_t value = 42;
};

class CollatorInlineQosTest : public CollatorWireTest {
 public:
  PRESCstReaderCollatorRemoteWriterQueue *writer_ = nullptr;

  // Sends one DATA and judges it by what can be taken afterwards; the result of the write itself
  // is not looked at. Everything is taken, so the next case on the same collator starts with none
  // of this one's samples.
  void runCase(const WalkCase &c) {
    SCOPED_TRACE(c.name);
    DataSpec spec;
    // Counts on after a dropped DATA too, so no case reuses the number of an earlier one and its
    // outcome cannot be mistaken for that of a repeated sample.
    spec.sn = ++sn_;
    spec.keyByte = 7;
    spec.value = c.value;
    spec.vendorId = c.vendor;
    c.list(spec.extraQos, *this);
    spec.extraQos.sentinel = c.sentinel;
    write(writer_, spec);
    const std::vector<TakenSample> taken = takeAll();
    // A dropped DATA has no sample to look at, so a check given for such a case would not run; the
    // table passes nullptr there.
    if (!c.delivered) {
      EXPECT_TRUE(taken.empty()) << "a DATA that must be dropped was delivered";
      return;
    }
    ASSERT_EQ(taken.size(), 1u);
    // Without a check, the case asserts only that exactly one sample came out.
    if (c.check) c.check(taken[0], *this);
  }
  // Tells which key named the instance: the payload's own, or the one in a key hash parameter.
  bool hasKey(const TakenSample &t, uint8_t keyByte) {
    const MIGRtpsKeyHash hash = keyHashOf(keyByte);
    return std::memcmp(t.instanceHandle.keyHash, hash.value, 16) == 0;
  }

 private:
  int64_t sn_ = 0;
};

// The common check for a parameter that had to be skipped: the sample arrives as if the parameter
// were not there. It expects the value 42, so it fits only cases that keep the default value.
void aliveWithData(const TakenSample &t, CollatorWireTest &) {
  EXPECT_TRUE(t.validData);
  EXPECT_EQ(t.value, 42);
  EXPECT_EQ(t.instanceState, PRES_ALIVE_INSTANCE_STATE);
}

// The cases share one collator and one writer queue, so a malformed list that left something
// behind would also show in the cases after it.
TEST_F(CollatorInlineQosTest, ParameterWalkTable) {
  ASSERT_TRUE(create());
  writer_ = addWriter(1);
  ASSERT_NE(writer_, nullptr);
  // The payload carries key 7. An instance with the hash of key 9 therefore proves that the
  // parameter was read, and one with key 7 that it was not.
  const MIGRtpsKeyHash hash9 = keyHashOf(9);
  const std::vector<char> hash9Bytes(hash9.value, hash9.value + 16);

  // After the list come the sender's vendor, whether the fixture ends the list with a sentinel,
  // whether the DATA is delivered, and the check. add() gives a sound parameter, while addRaw()
  // sets the declared length apart from the octets that follow.
  const std::vector<WalkCase> cases = {
      {"a 40000-octet parameter that is all there, then a key hash: the walk goes on past it",
       [&](InlineQos &q, CollatorWireTest &) { q.add(0x0000, zeros(40000)).add(kPidKeyHash, hash9Bytes); },
       MIG_RTPS_OWN_VENDOR_ID, true, true,
       [&](const TakenSample &t, CollatorWireTest &) {
         // 40000 does not fit a signed 16-bit number: taken as one it would be -25536, and the
         // walk would not arrive at the key hash that follows.
         EXPECT_TRUE(static_cast<CollatorInlineQosTest *>(this)->hasKey(t, 9)) << "the key hash behind it was lost";
       }},
      {"a 40000-octet length over 8 octets of value",
       [](InlineQos &q, CollatorWireTest &) { q.addRaw(0x0000, 40000, zeros(8)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       false, nullptr},
      {"a key hash of declared length 40000 that the list does not hold",
       [&](InlineQos &q, CollatorWireTest &) { q.addRaw(kPidKeyHash, 40000, hash9Bytes); }, MIG_RTPS_OWN_VENDOR_ID,
       true, false, nullptr},
      {"no sentinel", [](InlineQos &q, CollatorWireTest &) { q.statusInfo(0); }, MIG_RTPS_OWN_VENDOR_ID, false,
       false, nullptr},
      {"a header cut after two octets", [](InlineQos &q, CollatorWireTest &) { q.bytes = {0x71, 0x00}; },
       MIG_RTPS_OWN_VENDOR_ID, false, false, nullptr},
      {"a status info of no octets, then padding whose length octets read as dispose: not disposed",
       [](InlineQos &q, CollatorWireTest &) { q.addRaw(kPidStatusInfo, 0, {}).add(0x0000, zeros(256)); },
       MIG_RTPS_OWN_VENDOR_ID, true, true, aliveWithData},
      {"a key hash of 4 octets: the key comes from the payload, not from the octets behind",
       [&](InlineQos &q, CollatorWireTest &) {
         // A reader that took 16 octets regardless of the length would get four of the hash, the
         // four-octet header of the next parameter and eight more of the hash. The expected key 7
         // shows that none of this was used.
         q.addRaw(kPidKeyHash, 4, {hash9Bytes.begin(), hash9Bytes.begin() + 4})
             .addRaw(0x0000, 12, {hash9Bytes.begin() + 4, hash9Bytes.end()});
       },
       MIG_RTPS_OWN_VENDOR_ID, true, true,
       [&](const TakenSample &t, CollatorWireTest &) {
         EXPECT_TRUE(static_cast<CollatorInlineQosTest *>(this)->hasKey(t, 7));
       }},
      {"a lifespan of 4 octets leaves the writer's lifespan infinite",
       [](InlineQos &q, CollatorWireTest &) {
         // The value holds 10 seconds and no fraction. Reading a full eight octets would take the
         // header of the next parameter for the fraction.
         q.addRaw(0x002B, 4, {10, 0, 0, 0}).addRaw(0x0000, 4, {5, 0, 0, 0});
       },
       MIG_RTPS_OWN_VENDOR_ID, true, true,
       [&](const TakenSample &, CollatorWireTest &) {
         // Looks at the writer's queue and not at the sample, because that is where a lifespan
         // taken from the DATA would show.
         EXPECT_EQ(writer_->lifespanQos.duration.sec, kInfinite.sec);
         EXPECT_EQ(writer_->lifespanQos.duration.frac, kInfinite.frac);
       }},
      {"an unknown standard id with the must-understand bit drops the DATA",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x4099, zeros(4)); }, MIG_RTPS_OWN_VENDOR_ID, true, false,
       nullptr},
      {"a parameter length that is not a multiple of 4 drops the DATA (the next header misplaced onto a sentinel)",
       [](InlineQos &q, CollatorWireTest &) { q.addRaw(0x0099, 6, {0, 0, 0, 0, 0, 0, 1, 0}); },
       MIG_RTPS_OWN_VENDOR_ID, true, false, nullptr},
      {"an unknown standard id without it is ignored",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x0099, zeros(4)); }, MIG_RTPS_OWN_VENDOR_ID, true, true,
       aliveWithData},
      {"0x0010 is ignored", [](InlineQos &q, CollatorWireTest &) { q.add(0x0010, zeros(8)); },
       MIG_RTPS_OWN_VENDOR_ID, true, true, aliveWithData},
      {"a known id with the must-understand bit is read as that id",
       [&](InlineQos &q, CollatorWireTest &) { q.add(0x4000 | kPidKeyHash, hash9Bytes); }, MIG_RTPS_OWN_VENDOR_ID,
       true, true,
       [&](const TakenSample &t, CollatorWireTest &) {
         // The 0x4000 bit has to be set aside before the id is compared. Otherwise this hash would
         // count as an unknown id that must be understood, and the DATA would be dropped like the
         // one with 0x4099.
         EXPECT_TRUE(static_cast<CollatorInlineQosTest *>(this)->hasKey(t, 9));
       }},
      {"an unknown vendor-range id with the must-understand bit from this system drops the DATA",
       [](InlineQos &q, CollatorWireTest &) { q.add(0xC099, zeros(4)); }, MIG_RTPS_OWN_VENDOR_ID, true, false,
       nullptr},
      {"the same from another vendor is skipped", [](InlineQos &q, CollatorWireTest &) { q.add(0xC099, zeros(4)); },
       kForeignVendor, true, true, aliveWithData},
      {"source GUID 0x8011 from this system is read",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8011, guidValue(kNamedGuid)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       true,
       [](const TakenSample &t, CollatorWireTest &) {
         // Ids from 0x8000 up mean what the sender's vendor says they mean, so each of these
         // extension ids is tried twice: from this system, where it takes effect, and from another
         // vendor, where it must not.
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.source_guid), kNamedGuid));
       }},
      {"source GUID 0x8011 from another vendor is not: the source is the writer",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8011, guidValue(kNamedGuid)); }, kForeignVendor, true, true,
       [](const TakenSample &t, CollatorWireTest &) {
         // With the parameter skipped, the source falls back to the sending writer, which is
         // number 1 here.
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.source_guid), guidOf(1)));
       }},
      {"related reader GUID 0x8010 from this system is read",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8010, guidValue(kNamedGuid)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       true,
       [](const TakenSample &t, CollatorWireTest &) {
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.related_subscription_guid), kNamedGuid));
       }},
      {"related reader GUID 0x8010 from another vendor is not",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8010, guidValue(kNamedGuid)); }, kForeignVendor, true, true,
       [](const TakenSample &t, CollatorWireTest &) {
         // There is nothing to fall back to for a related reader, so the field stays unknown.
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.related_subscription_guid), GUID_UNKNOWN));
       }},
      {"related source GUID 0x8012 from this system is read",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8012, guidValue(kNamedGuid)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       true,
       [](const TakenSample &t, CollatorWireTest &) {
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.related_source_guid), kNamedGuid));
       }},
      {"related source GUID 0x8012 from another vendor is not",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8012, guidValue(kNamedGuid)); }, kForeignVendor, true, true,
       [](const TakenSample &t, CollatorWireTest &) {
         // Asserts only that the named GUID was not taken over, and leaves open what the field
         // holds instead.
         EXPECT_FALSE(sameGuid(guidOfOctets(t.info.related_source_guid), kNamedGuid));
       }},
      {"a topic query's answer 0x8013 from this system is not for this reader",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8013, guidValue(kNamedGuid)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       false, nullptr},
      {"the same from another vendor is skipped",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8013, guidValue(kNamedGuid)); }, kForeignVendor, true, true,
       aliveWithData},
      {"related original writer 0x800F from this system is read",
       [](InlineQos &q, CollatorWireTest &) {
         // The full value is 24 octets, a 16-octet GUID followed by an 8-octet sequence number.
         // The cases further down cut it to 8 and to 16.
         std::vector<char> v = guidValue(kNamedGuid);
         // The number needs both 32-bit halves, 1 and 5. A lost upper half would give 5 and
         // swapped halves 0x500000001, so either mistake is seen.
         const std::vector<char> sn = snValue(0x100000005LL);
         v.insert(v.end(), sn.begin(), sn.end());
         q.add(0x800F, v);
       },
       MIG_RTPS_OWN_VENDOR_ID, true, true,
       [](const TakenSample &t, CollatorWireTest &) {
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.related_original_publication_virtual_guid), kNamedGuid));
         EXPECT_EQ(REDASequenceNumber_toInt64(t.info.related_original_publication_virtual_sequence_number),
                   0x100000005LL);
       }},
      {"related original writer 0x800F from another vendor is not",
       [](InlineQos &q, CollatorWireTest &) {
         std::vector<char> v = guidValue(kNamedGuid);
         const std::vector<char> sn = snValue(5);
         v.insert(v.end(), sn.begin(), sn.end());
         q.add(0x800F, v);
       },
       kForeignVendor, true, true,
       [](const TakenSample &t, CollatorWireTest &) {
         EXPECT_FALSE(sameGuid(guidOfOctets(t.info.related_original_publication_virtual_guid), kNamedGuid));
       }},
      {"a related original writer of 8 octets from this system is left out",
       [](InlineQos &q, CollatorWireTest &) {
         // The declared length of 8 agrees with the octets present, so the list as a whole is
         // sound and the walk can go on; only the value is too short for its meaning.
         const std::vector<char> v = guidValue(kNamedGuid);
         q.addRaw(0x800F, 8, {v.begin(), v.begin() + 8});
       },
       MIG_RTPS_OWN_VENDOR_ID, true, true,
       [](const TakenSample &t, CollatorWireTest &) {
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.related_original_publication_virtual_guid), GUID_UNKNOWN))
             << "half a GUID was taken";
       }},
      {"a related original writer without its number is left out",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x800F, guidValue(kNamedGuid)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       true,
       [](const TakenSample &t, CollatorWireTest &) {
         // The GUID is complete here but its number is missing. The two count as one value, so the
         // GUID alone must not be taken either.
         EXPECT_TRUE(sameGuid(guidOfOctets(t.info.related_original_publication_virtual_guid), GUID_UNKNOWN));
       }},
      {"a directed-write GUID of 8 octets is left out: the DATA is for every reader",
       [](InlineQos &q, CollatorWireTest &) {
         // A short directed-write GUID is passed over and the DATA delivered, whereas a short
         // related reader or topic-query GUID from this system drops the DATA. Treating all short
         // GUIDs alike would break one group of cases or the other.
         const std::vector<char> v = guidValue(kNamedGuid);
         q.addRaw(0x0057, 8, {v.begin(), v.begin() + 8});
       },
       MIG_RTPS_OWN_VENDOR_ID, true, true, aliveWithData},
      {"a directed write to another reader is not delivered",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x0057, guidValue(kNamedGuid)); }, MIG_RTPS_OWN_VENDOR_ID, true,
       false, nullptr},
      {"a related reader GUID of 4 octets from this system drops the DATA",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8010, zeros(4)); }, MIG_RTPS_OWN_VENDOR_ID, true, false,
       nullptr},
      {"the same from another vendor is skipped", [](InlineQos &q, CollatorWireTest &) { q.add(0x8010, zeros(4)); },
       kForeignVendor, true, true, aliveWithData},
      {"a topic-query GUID of 4 octets from this system drops the DATA",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8013, zeros(4)); }, MIG_RTPS_OWN_VENDOR_ID, true, false,
       nullptr},
      {"the same from another vendor is skipped", [](InlineQos &q, CollatorWireTest &) { q.add(0x8013, zeros(4)); },
       kForeignVendor, true, true, aliveWithData},
      {"a sample signature from another vendor is skipped",
       [](InlineQos &q, CollatorWireTest &) { q.add(0x8019, std::vector<char>(20, 0x7F)); }, kForeignVendor, true,
       true, aliveWithData},
  };
  for (const WalkCase &c : cases) {
    runCase(c);
  }
  // After the whole table, neither the dropped DATA nor the delivered ones may have left a loan
  // open.
  EXPECT_EQ(PRESCstReaderCollator_hasOutstandingLoans(collator_), 0);
}

// The content-filter information of a writer that filtered for this reader: the result words,
// then the filter signatures; the reader's own signature decides by the bit of its index.
class CollatorFilterInfoTest : public CollatorInlineQosTest {
 protected:
  // Builds the little-endian value: the number of words, the words, the number of signatures, then
  // 16 octets for each signature. The reader's signature is filled with 0xA5 and the others with
  // their index, which stays at 40 or below and so cannot equal it. A readerIndex at or past the
  // number of signatures leaves the reader's signature out.
  std::vector<char> filterInfo(const std::vector<uint32_t> &words, uint32_t readerIndex, uint32_t signatures) {
    std::vector<char> v;
    putLe32(&v, static_cast<uint32_t>(words.size()));
    for (uint32_t w : words) putLe32(&v, w);
    putLe32(&v, signatures);
    for (uint32_t i = 0; i < signatures; ++i) {
      v.insert(v.end(), 16, i == readerIndex ? static_cast<char>(0xA5) : static_cast<char>(i));
    }
    return v;
  }
  // Its policy is given to create(), and its counter tells whether the reader evaluated a DATA
  // itself or relied on the writer's result.
  CountingContentFilter filter_;
};

TEST_F(CollatorFilterInfoTest, WriterResultsByWordAndIndex) {
  ASSERT_TRUE(create(&filter_.policy));
  writer_ = addWriter(1);
  ASSERT_NE(writer_, nullptr);
  struct Row {
    const char *name;
    std::vector<uint32_t> words;
    uint32_t index;
    uint32_t signatures;
    int32_t value;  // odd: the reader's own filter refuses it
    bool delivered;
    int evaluations;  // of the reader's filter for this DATA
  };
  // Index i is bit i % 32 of word i / 32, counted from the most significant bit: 0 is 0x80000000
  // of the first word, and 40 is bit 8 of the second, 0x00800000. Where the writer's bit decides,
  // the value is chosen so that the reader's own filter would say the opposite, 41 with a pass and
  // 42 with a refusal, so the outcome shows whose verdict was used.
  const std::vector<Row> rows = {
      {"one word, index 0 passed", {0x80000000u}, 0, 1, 41, true, 0},
      {"one word, index 0 refused", {0x7FFFFFFFu}, 0, 1, 42, false, 0},
      {"two words, index 40 passed in the second word", {0u, 0x00800000u}, 40, 41, 41, true, 0},
      {"two words, index 40 refused; bit 8 of the first word is not its bit", {0x00800000u, 0u}, 40, 41, 42, false, 0},
      {"one word, index 40: not the writer's to say, the reader evaluates", {0xFFFFFFFFu}, 40, 41, 41, false, 1},
      {"one word, index 40, evaluated locally and passed", {0xFFFFFFFFu}, 40, 41, 42, true, 1},
      {"signatures without the reader's: evaluated locally", {0xFFFFFFFFu}, 99, 3, 41, false, 1},
  };
  for (const Row &r : rows) {
    // The counter runs on over the rows, so only the difference belongs to this DATA.
    const int before = filter_.evaluations;
    runCase({r.name,
             [&](InlineQos &q, CollatorWireTest &) { q.add(0x0055, filterInfo(r.words, r.index, r.signatures)); },
             MIG_RTPS_OWN_VENDOR_ID, true, r.delivered, nullptr, r.value});
    EXPECT_EQ(filter_.evaluations - before, r.evaluations) << r.name;
  }
}


// Batches: the record walk stops at the count, and every length and offset a record declares is
// checked against what its stream holds; a batch whose two descriptions disagree is refused
// whole.
struct BatchCase {
  std::string name;
  std::function<void(BatchSpec &)> edit;  // applied to three samples: keys 1, 1, 2 with values 10, 11, 12
  // Empty when the batch must be refused whole. A batch that loses a single sample lists the
  // others.
  std::vector<int32_t> delivered;         // the values taken afterwards, in order
  std::function<void(const std::vector<TakenSample> &)> check = nullptr;  // more to see of them
};

class CollatorBatchTest : public CollatorWireTest {
 protected:
  void SetUp() override {
    CollatorWireTest::SetUp();
    prop_.historyQos.depth = 8;  // every sample of a batch stays, whatever its instance
  }
  // The three samples take the numbers sn, sn + 1 and sn + 2 unless an edit sets an offset. The
  // first two share an instance and the third has its own, so a mix-up of keys can be seen.
  static BatchSpec threeSamples(int64_t sn) {
    BatchSpec b;
    b.sn = sn;
    for (int i = 0; i < 3; ++i) {
      BatchSampleSpec s;
      s.keyByte = static_cast<uint8_t>(i < 2 ? 1 : 2);
      s.value = 10 + i;
      b.samples.push_back(s);
    }
    return b;
  }
};

TEST_F(CollatorBatchTest, HostileRecordTable) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
  ASSERT_NE(writer, nullptr);
  const MIGRtpsKeyHash hash2 = keyHashOf(2);
  // Damage to the framing (count, lengths, offsets, a list without its end) refuses the whole
  // batch, because the place of the following records can no longer be relied on. A record that is
  // well formed but dropped, or that must not be understood wrongly, costs only its own sample.
  const std::vector<BatchCase> cases = {
      {"a sound batch", [](BatchSpec &) {}, {10, 11, 12}},
      {"sample numbers by offset", [](BatchSpec &b) { b.samples[1].snOffset = 5; }, {10, 11, 12}},
      {"with time stamps", [](BatchSpec &b) { b.samples[0].flags |= kRecordTimestamp; }, {10, 11, 12}},
      {"more records than the count", [](BatchSpec &b) { b.batchSampleCount = 2; }, {}},
      {"fewer records than the count", [](BatchSpec &b) { b.batchSampleCount = 4; }, {}},
      {"a count of a billion over three records", [](BatchSpec &b) { b.batchSampleCount = 1000000000; }, {}},
      {"a count of 0", [](BatchSpec &b) { b.batchSampleCount = 0; }, {}},
      {"a negative count", [](BatchSpec &b) { b.batchSampleCount = -5; }, {}},
      {"a length past the payload", [](BatchSpec &b) { b.samples[1].declaredLength = 1000; }, {}},
      {"a length above 2^31", [](BatchSpec &b) { b.samples[0].declaredLength = 0x80000004LL; }, {}},
      {"the last sample cut short", [](BatchSpec &b) { b.payloadCut = 4; }, {}},
      {"octetsToInlineQos past the records", [](BatchSpec &b) { b.samples[2].declaredOctetsToInlineQos = 60000; },
       {}},
      {"octetsToInlineQos below its own length field", [](BatchSpec &b) { b.samples[0].declaredOctetsToInlineQos = 0; },
       {}},
      {"octetsToInlineQos not covering the time stamp",
       [](BatchSpec &b) {
         // The flag announces a time stamp ahead of the inline QoS, but the declared 4 octets
         // leave no room for one.
         b.samples[1].flags |= kRecordTimestamp;
         b.samples[1].declaredOctetsToInlineQos = 4;
       },
       {}},
      {"a record's inline QoS without sentinel",
       [](BatchSpec &b) {
         // A status info is added so that the record has a list to walk; without the sentinel that
         // walk finds no end.
         b.samples[1].qos.statusInfo(0);
         b.samples[1].qos.sentinel = false;
       },
       {}},
      {"a record's key hash of 4 octets",
       [](BatchSpec &b) { b.samples[2].qos.addRaw(kPidKeyHash, 4, {1, 2, 3, 4}); }, {}},
      {"a record's parameter longer than the records",
       [](BatchSpec &b) { b.samples[2].qos.addRaw(0x0000, 40000, zeros(4)); }, {}},
      {"a record's unknown must-understand id drops that sample alone",
       [](BatchSpec &b) { b.samples[1].qos.add(0x4099, zeros(4)); }, {10, 12}},
      {"a record's unknown id without the bit is skipped",
       [](BatchSpec &b) { b.samples[1].qos.add(0x0099, zeros(4)); }, {10, 11, 12}},
      {"a record's known id with the must-understand bit is read as that id: the key hash names the instance",
       [&](BatchSpec &b) {
         // The payload of this sample has key 1, so finding it under the hash of key 2 proves that
         // the parameter was read in spite of the extra bit.
         b.samples[0].qos.add(0x4000 | kPidKeyHash, std::vector<char>(hash2.value, hash2.value + 16));
       },
       {10, 11, 12},
       [&](const std::vector<TakenSample> &taken) {
         // A failed ASSERT leaves only this lambda, which is enough to keep the index below from
         // reading an empty vector.
         ASSERT_EQ(taken.size(), 3u);
         EXPECT_EQ(std::memcmp(taken[0].instanceHandle.keyHash, hash2.value, 16), 0)
             << "the first sample's key hash parameter was not read";
       }},
      {"another vendor's extension id with the must-understand bit is skipped",
       [](BatchSpec &b) {
         b.vendorId = 0x0101;
         // 0xC099 is the vendor-range bit 0x8000 and the must-understand bit 0x4000 on top of
         // 0x0099. The second bit binds a reader only where the id belongs to a vendor whose
         // extensions it reads.
         b.samples[1].qos.add(0xC099, zeros(4));
       },
       {10, 11, 12}},
      {"a record's parameter length that is not a multiple of 4 (the next header misplaced onto a sentinel)",
       [](BatchSpec &b) { b.samples[2].qos.addRaw(0x0099, 2, {0, 0}); }, {}},
      {"a dropped sample keeps its place and carries nothing",
       [](BatchSpec &b) {
         // Assigning the flags, instead of adding to them, also clears those that announce data or
         // a key.
         b.samples[1].flags = kRecordDropped;
         b.samples[1].declaredLength = 0;
       },
       {10, 12}},
      {"a sample with neither data nor key", [](BatchSpec &b) { b.samples[1].flags = 0; }, {10, 12}},
      {"the first sample dropped, the rest kept",
       [](BatchSpec &b) {
         // With the first record empty, the two that follow must still find their own payloads and
         // not begin one sample too early.
         b.samples[0].flags = kRecordDropped;
         b.samples[0].declaredLength = 0;
       },
       {11, 12}},
  };
  int64_t sn = 1;
  for (const BatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    BatchSpec b = threeSamples(sn);
    // A step of 10 keeps the batches apart. The widest case starts at 11 and has an offset of 5,
    // so its samples are 11, 16 and 17, still short of the next batch at 21.
    sn += 10;
    c.edit(b);
    writeBatch(writer, b);
    const std::vector<TakenSample> taken = takeAll();
    EXPECT_EQ(valuesOf(taken), c.delivered);
    if (c.check) c.check(taken);
    for (const TakenSample &t : taken) {
      // The value means something only with valid data. The sample with 12 is the one with key 2,
      // so its instance shows whether keys and payloads stayed together when records before it
      // were dropped or skipped.
      if (t.validData && t.value == 12) {
        EXPECT_EQ(std::memcmp(t.instanceHandle.keyHash, hash2.value, 16), 0) << "the third sample's instance";
      }
    }
  }
  EXPECT_EQ(PRESCstReaderCollator_hasOutstandingLoans(collator_), 0);
}

TEST_F(CollatorBatchTest, ExtensionParametersOfRecordsByVendor) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
  ASSERT_NE(writer, nullptr);
  int64_t sn = 1;
  // The same two parameters go out under both vendor ids, so the vendor is the only reason for the
  // different results.
  for (const uint16_t vendor : {MIG_RTPS_OWN_VENDOR_ID, kForeignVendor}) {
    SCOPED_TRACE(vendor);
    BatchSpec b = threeSamples(sn);
    sn += 10;
    b.vendorId = vendor;
    b.samples[0].qos.add(0x8011, guidValue(kNamedGuid));
    b.samples[1].qos.add(0x8010, zeros(4));  // short: a failure only where it is read
    writeBatch(writer, b);
    const std::vector<TakenSample> taken = takeAll();
    if (vendor == MIG_RTPS_OWN_VENDOR_ID) {
      EXPECT_TRUE(taken.empty()) << "a short related reader GUID from this system fails the batch";
      // The loss of the whole batch also hides whether the source GUID of the first record was
      // read, which is why a third batch follows the loop.
      continue;
    }
    ASSERT_EQ(valuesOf(taken), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_TRUE(sameGuid(guidOfOctets(taken[0].info.source_guid), guidOf(1))) << "another vendor names no source";
  }
  // Sent under the default vendor id and without the short parameter. It shows that 0x8011 is read
  // in a record at all; otherwise its absence for the other vendor would prove little.
  BatchSpec b = threeSamples(sn);
  b.samples[0].qos.add(0x8011, guidValue(kNamedGuid));
  writeBatch(writer, b);
  const std::vector<TakenSample> taken = takeAll();
  ASSERT_EQ(valuesOf(taken), (std::vector<int32_t>{10, 11, 12}));
  EXPECT_TRUE(sameGuid(guidOfOctets(taken[0].info.source_guid), kNamedGuid)) << "this system's source GUID is read";
}

// Sample numbers of a batch count on from the DATA's by each record's offset: a batch that ends
// at the largest sequence number is sound, one that reaches past it is refused.
TEST_F(CollatorBatchTest, SampleNumbersUpToTheLargest) {
  ASSERT_TRUE(create());
  constexpr int64_t kLargest = INT64_MAX;
  struct Row {
    const char *name;
    int64_t first;
    uint32_t secondOffset;  // 0: the step of 1
    std::vector<int32_t> delivered;
  };
  // With L the largest number, the rows end at L, at L + 1 and at L + 2. In the last, the samples
  // would be L - 3, L + 2 and one more after it, so the offset passes the end before the step of 1
  // does.
  const std::vector<Row> rows = {
      {"the last sample at the largest number", kLargest - 2, 0, {10, 11, 12}},
      {"a step of 1 past the largest number", kLargest - 1, 0, {}},
      {"an offset past the largest number", kLargest - 3, 5, {}},
  };
  uint32_t writerNumber = 1;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Every row has its own writer, because a writer that has already reached the largest number
    // has no later ones left for the next row.
    PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(writerNumber++);
    ASSERT_NE(writer, nullptr);
    BatchSpec b = threeSamples(r.first);
    b.samples[1].snOffset = r.secondOffset;
    writeBatch(writer, b);
    const std::vector<TakenSample> taken = takeAll();
    EXPECT_EQ(valuesOf(taken), r.delivered);
    for (const TakenSample &t : taken) {
      // A sum that wrapped would be negative and so lie far below the first number.
      EXPECT_GE(t.sn, r.first) << "a sample number wrapped";
    }
  }
}

// A batch refused whole by the per-writer limit is reported with the key hash of the first of its
// records that has one, read from the records as they stand (or nil when none can be had).
TEST_F(CollatorBatchTest, RefusedBatchIsNamedByItsFirstKeyedRecord) {
  // Two samples fit and the batch has three, so it is refused before any of it is stored. The
  // limit has to be set before create().
  prop_.maxSamplesPerRemoteWriter = 2;
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
  ASSERT_NE(writer, nullptr);
  const MIGRtpsKeyHash hash9 = keyHashOf(9);
  struct Row {
    const char *name;
    std::function<void(BatchSpec &)> edit;
    const MIGRtpsKeyHash *keyHash;  // null: the nil key hash
  };
  const MIGRtpsKeyHash hash1 = keyHashOf(1), hash2 = keyHashOf(2);
  const std::vector<Row> rows = {
      {"from the first sample's payload", [](BatchSpec &) {}, &hash1},
      {"the first sample dropped",
       [](BatchSpec &b) {
         b.samples[0].flags = kRecordDropped;
         b.samples[0].declaredLength = 0;
         // The second sample gets key 2 in place of 1. Otherwise its hash would equal that of the
         // dropped first sample, and the row could not tell which record was used.
         b.samples[1].keyByte = 2;
       },
       &hash2},
      {"from the first record's key-hash parameter",
       [&](BatchSpec &b) { b.samples[0].qos.keyHash(hash9); }, &hash9},
      {"from the first record's key-hash parameter with the must-understand bit",
       [&](BatchSpec &b) {
         // The parameter must win over the payload's key 1 here as well, so this lookup has to set
         // the 0x4000 bit aside just as the normal record walk does.
         b.samples[0].qos.add(0x4000 | kPidKeyHash, std::vector<char>(hash9.value, hash9.value + 16));
       },
       &hash9},
      {"a record past the payload: no key hash", [](BatchSpec &b) { b.samples[0].declaredLength = 1000; }, nullptr},
      {"octetsToInlineQos past the records: no key hash",
       [](BatchSpec &b) { b.samples[0].declaredOctetsToInlineQos = 60000; }, nullptr},
  };
  int64_t sn = 1;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    BatchSpec b = threeSamples(sn);
    sn += 10;
    r.edit(b);
    const StoreOutcome out = writeBatch(writer, b);
    // The three samples are reported as rejected together, though two of them would have fitted
    // within the limit.
    EXPECT_EQ(out.rejectedCount, 3);
    EXPECT_EQ(out.rejectedReason, PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT);
    const MIGRtpsKeyHash nil{};
    const MIGRtpsKeyHash &expected = r.keyHash != nullptr ? *r.keyHash : nil;
    EXPECT_EQ(std::memcmp(out.rejectedKeyHash.keyHash, expected.value, 16), 0);
    EXPECT_TRUE(takeAll().empty());
  }
}

// Parameter lists in big-endian byte order (the E flag clear): the content-filter result words are
// read in the list's byte order.
TEST_F(CollatorFilterInfoTest, BigEndianResultWords) {
  ASSERT_TRUE(create(&filter_.policy));
  writer_ = addWriter(1);
  ASSERT_NE(writer_, nullptr);
  // Appends the most significant octet first, independent of the byte order of the machine that
  // runs the test.
  auto be32 = [](std::vector<char> *v, uint32_t w) {
    for (int i = 3; i >= 0; --i) v->push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
  };
  struct Row {
    uint32_t first, second;
    bool delivered;
  };
  int64_t sn = 1;
  // The reader's index is 40, so its bit is 0x00800000 of the second word: set in the first row
  // and clear in the second. Read in the wrong byte order the word would be 0x00008000, which is
  // index 48, and the first row would be refused.
  for (const Row &r : {Row{0u, 0x00800000u, true}, Row{0x00800000u, 0u, false}}) {
    SCOPED_TRACE(r.delivered);
    std::vector<char> list;
    // The id and the length are two 16-bit fields, and in big-endian order they can be written as
    // one 32-bit number. The length is 4 + 8 + 4 + 656 = 672: the word count, two words, the
    // signature count and 41 signatures of 16 octets.
    be32(&list, 0x00550000u | (4 + 8 + 4 + 41 * 16));  // id, then length
    be32(&list, 2);
    be32(&list, r.first);
    be32(&list, r.second);
    be32(&list, 41);
    for (int i = 0; i < 41; ++i) list.insert(list.end(), 16, i == 40 ? static_cast<char>(0xA5) : static_cast<char>(i));
    be32(&list, 0x00010000u);  // the sentinel
    DataSpec spec;
    spec.sn = sn++;
    spec.keyByte = 7;
    spec.value = 41;  // the reader's own filter would refuse it
    spec.extraQos.bytes = list;
    // The list above already ends with its own big-endian sentinel, so the fixture must not add
    // one.
    spec.extraQos.sentinel = false;
    MIGGeneratorSample &data = build(spec);
    // The flag is cleared on the built DATA, just before it is stored. It tells the collator in
    // which byte order to read the list, so it has to agree with the octets written by hand above.
    data.flags &= static_cast<uint8_t>(~0x01);  // big endian
    store(writer_, data);
    EXPECT_EQ(takeAll().size(), r.delivered ? 1u : 0u);
  }
  // Both outcomes must come from the writer's bits. One evaluation here would mean that the result
  // words were not found and the reader decided for itself.
  EXPECT_EQ(filter_.evaluations, 0);
}

// A refused batch counts the samples its DATA declares, and the samples the same call then loses
// or rejects in commit come on top: the sums stay within their 32 bits however large the declared
// count. The waiting DATA finds its instance full (rejected only), or no room for its instance
// (lost and rejected).
TEST_F(CollatorBatchTest, RefusedCountsAddUpWithoutOverflow) {
  struct Row {
    const char *name;
    std::function<void(PRESCstReaderCollatorProperty *)> limit;
    uint8_t waitingKey;  // the key of the DATA that waits for the batch's number
  };
  const Row rows[] = {
      {"the waiting DATA's instance is full", [](PRESCstReaderCollatorProperty *p) { p->maxSamplesPerInstance = 1; },
       1},
      {"the waiting DATA's instance cannot be made",
       [](PRESCstReaderCollatorProperty *p) {
         p->instanceCount = {1, 1, -1};
         p->totalInstanceCount = {1, 1, -1};
       },
       2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    destroyCollator();
    // Each row starts again from a fresh property, so the limit of the row before does not carry
    // over. The limit must be in place before create().
    resetProperty();
    makeReliable();
    // With keep-all, a full instance refuses the new sample. Keep-last would replace the oldest
    // one instead, and nothing would be rejected in commit.
    prop_.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
    // Large enough for the single DATA and far below the count the batch declares, so the limit
    // hits the batch alone.
    prop_.maxSamplesPerRemoteWriter = 100;
    row.limit(&prop_);
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1);
    ASSERT_NE(writer, nullptr);
    DataSpec spec;
    spec.keyByte = 1;
    spec.sn = 1;
    EXPECT_EQ(write(writer, spec).dataAvailable, 1);
    spec.sn = 3;  // waits for 2, then finds no room
    spec.keyByte = row.waitingKey;
    write(writer, spec);
    // The batch starts at number 2, the one that sample 3 is waiting for. Once it is refused, the
    // gap is settled and sample 3 is committed in the same call.
    BatchSpec b = threeSamples(2);
    b.batchSampleCount = INT32_MAX;
    const StoreOutcome out = writeBatch(writer, b);
    // One more rejected sample on top of INT32_MAX would wrap to a negative count, so the sum has
    // to stop at INT32_MAX.
    EXPECT_EQ(out.rejectedCount, INT32_MAX) << "the declared samples, and the one rejected in commit, saturate";
    EXPECT_EQ(out.lostCount, INT32_MAX);
    // What is left is the first sample alone: the batch was refused and the waiting DATA found no
    // room.
    EXPECT_EQ(takeAll().size(), 1u);
    removeWriter(writer);
  }
}

// A dispose or an unregister that carries no payload: its inline QoS alone (key hash, status info,
// sentinel) names the instance and says what became of it. Writers end the list with the
// sentinel's length field at 0 or at 1 (this system's announcers write 1); either way the sentinel
// is the last four octets of the list, and the DATA is taken, from a writer the reader knows and
// from an anonymous one (the participant announcements).
struct PayloadlessCase {
  const char *name;
  // The status info value, in which 1 is dispose and 2 is unregister, so 3 means both at once.
  uint32_t status;
  char sentinelLength;
  bool anonymous;
  uint16_t vendor;
};

class CollatorPayloadlessTest : public CollatorWireTest {
 protected:
  static constexpr uint32_t kWriter = 1;
  // Stores a built DATA as the protocol hands it on: with the writer's queue, or as an anonymous
  // sample whose descriptor key hash is the writer's GUID.
  StoreOutcome storeAs(bool anonymous, PRESCstReaderCollatorRemoteWriterQueue *queue, MIGGeneratorSample &data,
                       uint32_t writerIndex = kWriter) {
    if (!anonymous) return store(queue, data);
    const MIGRtpsGuid writer = guidOf(writerIndex);
    const uint32_t words[4] = {writer.prefix.hostId, writer.prefix.appId, writer.prefix.instanceId, writer.objectId};
    for (int i = 0; i < 4; ++i) {
      // Writes each 32-bit word with its most significant octet first, whatever the machine's byte
      // order: 0x00000302 becomes 00 00 03 02. This overwrites the key hash of the caller's DATA,
      // so the DATA has to be built anew for another use.
      for (int b = 0; b < 4; ++b) data.keyHash.value[4 * i + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
    }
    data.keyHash.length = 16;
    StoreOutcome out;
    const QEXNtpTime now = manual_.now;
    out.result = PRESCstReaderCollator_newAnonData(collator_, &out.dataAvailable, &out.lostCount, &out.lostReason,
                                                   &out.rejectedCount, &out.rejectedReason, &out.rejectedKeyHash,
                                                   &data, &now, &now, &readConditionState_, queryConditionState_);
    return out;
  }
};

TEST_F(CollatorPayloadlessTest, KeyHashStatusInfoAndSentinelAloneDisposeTheInstance) {
  const std::vector<PayloadlessCase> cases = {
      {"dispose, sentinel length 1, this system's anonymous announcer", 1, 1, true, MIG_RTPS_OWN_VENDOR_ID},
      {"dispose and unregister, sentinel length 1, anonymous", 3, 1, true, MIG_RTPS_OWN_VENDOR_ID},
      {"dispose, sentinel length 0, another vendor's anonymous writer", 1, 0, true, kForeignVendor},
      {"dispose and unregister, sentinel length 0, another vendor, anonymous", 3, 0, true, kForeignVendor},
      {"dispose, sentinel length 1, a known writer", 1, 1, false, MIG_RTPS_OWN_VENDOR_ID},
      {"dispose and unregister, sentinel length 1, a known writer of another vendor", 3, 1, false, kForeignVendor},
      {"dispose, sentinel length 0, a known writer", 1, 0, false, MIG_RTPS_OWN_VENDOR_ID},
  };
  for (const PayloadlessCase &c : cases) {
    SCOPED_TRACE(c.name);
    destroyCollator();
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *queue = c.anonymous ? nullptr : addWriter(kWriter);
    // A missing queue is a failure only for a known writer; an anonymous one has none by design.
    ASSERT_TRUE(c.anonymous || queue != nullptr);
    DataSpec alive = dataSpec(1, 7, 42);
    alive.vendorId = c.vendor;
    ASSERT_EQ(storeAs(c.anonymous, queue, build(alive)).result, 1);
    // Taking the live sample leaves nothing stored, so the one sample found after the dispose can
    // only stem from the dispose.
    ASSERT_EQ(takeAll().size(), 1u);

    DataSpec gone = dataSpec(2, 7, 0);
    gone.noPayload = true;
    gone.vendorId = c.vendor;
    gone.extraQos.keyHash(keyHashOf(7)).statusInfo(c.status);
    // The sentinel is written by hand because the fixture's own would not let the case choose the
    // length field. Its octets are the id 1 and then the length, both little-endian.
    gone.extraQos.sentinel = false;
    gone.extraQos.bytes.insert(gone.extraQos.bytes.end(), {1, 0, c.sentinelLength, 0});
    MIGGeneratorSample &data = build(gone);
    // In an RTPS DATA the flags 0x04 and 0x08 announce a data payload and a key payload.
    ASSERT_EQ(data.flags & 0x0C, 0) << "the DATA must carry no payload";
    // The key hash takes 4 + 16 octets, the status info 4 + 4 and the sentinel 4, which makes 32.
    // Reading even one octet more would leave the list.
    ASSERT_EQ(data.inlineQos.length, 32) << "key hash, status info and the sentinel, nothing behind it";
    EXPECT_EQ(storeAs(c.anonymous, queue, data).result, 1) << "the payloadless DATA was refused";
    const std::vector<TakenSample> taken = takeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(taken[0].validData);
    // The same state is expected for status 3: when a message both disposes and unregisters, the
    // dispose decides.
    EXPECT_EQ(taken[0].instanceState, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
    EXPECT_TRUE(std::memcmp(taken[0].instanceHandle.keyHash, keyHashOf(7).value, 16) == 0)
        << "the instance is the key hash's";
  }
}

// An unregistration without dispose (status info 2) of the instance's only writer makes it
// NOT_ALIVE_NO_WRITERS, also when the reader has no queue of that writer (a stateless reader, as
// the participant announcements' is): the writer that registered the instance anonymously is its
// writer. Another writer's unregistration leaves the instance alive and delivers nothing.
TEST_F(CollatorPayloadlessTest, AnUnregistrationOfTheOnlyWriterLeavesTheInstanceWithNoWriters) {
  // The second row differs from the first only in who unregisters, so the writer's identity alone
  // decides between a state change and no delivery.
  const struct {
    const char *name;
    bool anonymous;
    uint32_t unregisteringWriter;
    bool noWriters;
  } cases[] = {{"anonymous, the writer of the instance", true, kWriter, true},
               {"anonymous, another writer", true, kWriter + 1, false},
               {"a known writer", false, kWriter, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    destroyCollator();
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *queue = c.anonymous ? nullptr : addWriter(kWriter);
    ASSERT_TRUE(c.anonymous || queue != nullptr);
    // Stored under kWriter in all rows, which makes it the writer that registered the instance.
    ASSERT_EQ(storeAs(c.anonymous, queue, build(dataSpec(1, 7, 42))).result, 1);
    ASSERT_EQ(takeAll().size(), 1u);

    DataSpec gone = dataSpec(2, 7, 0);
    gone.noPayload = true;
    gone.extraQos.keyHash(keyHashOf(7)).statusInfo(2);
    // The writer number matters only on the anonymous path; a known writer is identified by its
    // queue. The result must be 1 even where nothing is delivered, since the message is valid and
    // merely has no effect.
    EXPECT_EQ(storeAs(c.anonymous, queue, build(gone), c.unregisteringWriter).result, 1);
    const std::vector<TakenSample> taken = takeAll();
    if (!c.noWriters) {
      EXPECT_TRUE(taken.empty()) << "another writer's unregistration was delivered";
      continue;
    }
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(taken[0].validData);
    EXPECT_EQ(taken[0].instanceState, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE);
  }
}

// A list of the sentinel alone, with any length field, is an empty list that is read to its end;
// three octets are not a list.
TEST_F(CollatorPayloadlessTest, ASentinelAloneIsAnEmptyList) {
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *queue = addWriter(kWriter);
  ASSERT_NE(queue, nullptr);
  int64_t sn = 0;
  // A length of 4 announces octets that the list does not have. It must do no harm, because the
  // sentinel ends the list whatever its length field says.
  for (char length : {char{0}, char{1}, char{4}}) {
    SCOPED_TRACE(static_cast<int>(length));
    DataSpec spec = dataSpec(++sn, 7, 42);
    spec.extraQos.sentinel = false;
    spec.extraQos.bytes = {1, 0, length, 0};
    EXPECT_EQ(write(queue, spec).result, 1);
    const std::vector<TakenSample> taken = takeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0].validData);
    EXPECT_EQ(taken[0].value, 42);
  }
  DataSpec cut = dataSpec(++sn, 7, 42);
  cut.extraQos.sentinel = false;
  // A parameter header needs four octets, so these three break off inside the length field even
  // though the id already reads as a sentinel.
  cut.extraQos.bytes = {1, 0, 0};
  write(queue, cut);
  EXPECT_TRUE(takeAll().empty()) << "three octets were read as a list";
}

// The information of a taken sample names the writer that sent it, also when the reader has no
// queue of that writer (an anonymous reader hears writers it never matched): a reader that checks
// who sent a sample would otherwise drop every one.
TEST_F(CollatorPayloadlessTest, ATakenSampleNamesItsWriterKnownOrAnonymous) {
  const MIGRtpsGuid writer = guidOf(kWriter);
  unsigned char expected[16];
  const uint32_t words[4] = {writer.prefix.hostId, writer.prefix.appId, writer.prefix.instanceId, writer.objectId};
  for (int i = 0; i < 4; ++i) {
    // The expected handle is worked out here from the GUID itself, in the octet order of the wire,
    // so that it does not rest on what the collator reports.
    for (int b = 0; b < 4; ++b) expected[4 * i + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
  }
  // Both paths must give the same handle: the anonymous one can take the writer only from the
  // DATA's descriptor, the other from the writer's queue.
  for (bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "anonymous" : "known writer");
    destroyCollator();
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *queue = anonymous ? nullptr : addWriter(kWriter);
    ASSERT_EQ(storeAs(anonymous, queue, build(dataSpec(1, 7, 42))).result, 1);
    const std::vector<TakenSample> taken = takeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(1, taken[0].publicationHandle.isValid);
    EXPECT_EQ(16u, taken[0].publicationHandle.length);
    EXPECT_EQ(0, std::memcmp(expected, taken[0].publicationHandle.keyHash, 16));
  }
}

}  // namespace
}  // namespace korvane::test
