// Hostile DATA and batches at the unkeyed reader queue's store: lengths past the end of their
// list, values shorter than their parameter needs, batch records that disagree with their count or
// reach past the payload, a missing sentinel, must-understand ids, a signature index past the
// result words, extension ids from another vendor, the sender's vendor id handed to the type, and
// a writer that names other writers as the originals of its samples.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/tests/reader_queue/reader_queue_store_fixture.h"

namespace korvane::test {
namespace {

// Must differ from MIG_RTPS_OWN_VENDOR_ID, the default of QueueData::vendorId; the rows that set
// it expect this system's extension ids to be skipped.
constexpr uint16_t kForeignVendor = 0x0101;  // a vendor id that is not this system's
// Differs from kWriterGuid in each word, so a check can tell a GUID taken from a parameter from
// one the store filled in from the sending writer.
const MIGRtpsGuid kNamedGuid = {{0x07070707u, 0x08080808u, 0x09090909u}, 0x00000302u};

// Needs n of at least 1, since the first octet is written. For n = 8 the octets are 01 00 00 00
// and four zeros, which read as little endian give id 1 and length 0.
std::vector<char> sentinelBytes(size_t n) {
  std::vector<char> v(n, 0);
  v[0] = 1;  // a sentinel header: id 1, length 0
  return v;
}
// Eight octets, whole seconds and then a zero fraction, both little endian to match the flag that
// build() sets. For 30 they are 1E 00 00 00 00 00 00 00.
std::vector<char> lifespanValue(int32_t sec) {
  std::vector<char> v;
  putLe32(&v, static_cast<uint32_t>(sec));
  putLe32(&v, 0);
  return v;
}

// One row of the table: how the DATA is made, and what must come of it.
struct HostileCase {
  std::string name;
  // Changes a QueueData that already has its sequence number and the value 42, so a row states
  // only what differs from a plain DATA.
  std::function<void(QueueData &)> make;
  // False expects a return of 0, no entries and an unchanged entry count; true expects a return of
  // 1 and at least one entry.
  bool stored;
  // Null means the log is not looked at, not that it must be empty.
  const char *logged = nullptr;  // a text the log must hold
  // Runs only for rows that are stored, on the first entry made, and may be empty. The word
  // "class" in the parameter list also declares the test class, which is defined further down.
  std::function<void(PRESPsReaderQueueEntry *, class ReaderQueueHostileTest &)> check;
};

class ReaderQueueHostileTest : public ReaderQueueStoreFixture {
 public:
  // Public because the checks hold a reference to this class, while their code belongs to the
  // class TEST_F derives from it. C++ does not allow the protected writer_ to be reached through
  // such a base reference.
  PRESPsReaderQueueRemoteWriterQueue *writer() { return writer_.get(); }
};

// Fits rows that leave the preset value alone. A failing ASSERT here leaves only this function, so
// the table goes on with its next row.
void aliveWithValue42(PRESPsReaderQueueEntry *entry, ReaderQueueHostileTest &) {
  ASSERT_EQ(entry->sampleCount, 1);
  EXPECT_EQ(static_cast<const TestTypeSample *>(entry->firstSample.userData)->value, 42);
}

// A reader's content filter that can evaluate, with a signature of sixteen 0x5A octets.
int passAll(void *, void *, const void *, const void *) { return 1; }

TEST_F(ReaderQueueHostileTest, HostileDataAndBatchTable) {
  // The queue is given only the address of this local, so it has to outlive each store of the
  // table.
  PRESContentFilterPolicy filter{};
  filter.evaluate = passAll;
  filter.doFilter = 1;
  // The rows with content-filter information put this same signature into their lists, so a result
  // of 0 there cannot be explained by a signature that did not match.
  std::memset(filter.signature, 0x5A, sizeof filter.signature);
  q()._contentFilter = &filter;
  // Gives the queue its signature pool, without which the row that reads 0x8019 from this system
  // could not expect a signature on the entry.
  useSignatures();

  // Gives each record the value 42; a row then spoils one field of one record, so that field alone
  // accounts for the result.
  auto batchOf = [](QueueData &d, int n) {
    d.batch.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) d.batch[static_cast<size_t>(i)].value = 42;
  };
  const std::vector<HostileCase> cases = {
      // Parameter lengths (a 16-bit running offset wraps past 32767).
      {"parameter length 40000 over 8 octets that read as a sentinel",
       [](QueueData &d) { d.qos.addRaw(0x0010, 40000, sentinelBytes(8)); }, false,
       "sentinel not found in inline params", nullptr},
      {"a 40000-octet parameter that is all there, then a lifespan: read on past it",
       [](QueueData &d) { d.qos.add(0x0010, zeroOctets(40000)).add(0x002B, lifespanValue(30)); }, true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &t) {
         // As a signed 16-bit number 40000 would be -25536, and a reader stepping by that would
         // never reach the lifespan. Finding 30 seconds in both the entry and the writer queue
         // proves the step was taken in full.
         EXPECT_EQ(e->lifespan.sec, 30);
         EXPECT_EQ(t.writer()->lifespanQos.duration.sec, 30);
       }},
      {"a list without its sentinel", [](QueueData &d) { d.qos.add(0x0010, zeroOctets(4)).sentinel = false; }, false,
       "sentinel not found in inline params", nullptr},
      {"a list ending in half a header", [](QueueData &d) { d.qos.bytes = {0x10, 0x00}; d.qos.sentinel = false; },
       false, "sentinel not found in inline params", nullptr},
      // Values shorter than their parameter needs.
      {"a source GUID of 4 octets from this system", [](QueueData &d) { d.qos.addRaw(0x8011, 4, zeroOctets(4)); }, false,
       "deserialization error: source GUID", nullptr},
      {"a related reader GUID of 0 octets", [](QueueData &d) { d.qos.addRaw(0x8010, 0, {}); }, false,
       "deserialization error: related reader GUID", nullptr},
      {"a topic-query GUID of 12 octets", [](QueueData &d) { d.qos.addRaw(0x8013, 12, zeroOctets(12)); }, false,
       "deserialization error: topic query GUID", nullptr},
      {"a sample signature longer than its parameter", [](QueueData &d) { d.qos.addRaw(0x8019, 8, zeroOctets(8)); }, false,
       "deserialization error: sample signature", nullptr},
      {"a lifespan of 4 octets before 4 more: not read, the writer's lifespan stays",
       [](QueueData &d) { d.qos.addRaw(0x002B, 4, {10, 0, 0, 0}).addRaw(0x0010, 4, {5, 0, 0, 0}); }, true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &t) {
         // Eight octets read from this four-octet value would give 10 seconds and take the next
         // parameter's header, 10 00 04 00, as the fraction. The clear bit shows that the short
         // value was not counted as received.
         EXPECT_EQ(e->receivedInlineQosBitmap & 0x400u, 0u);
         // The loop sets this duration to the maximum before each row, so finding the maximum here
         // means the store did not touch it.
         EXPECT_EQ(t.writer()->lifespanQos.duration.sec, QEX_NTP_TIME_SEC_MAX);
       }},
      {"a directed-write GUID of 4 octets: not read, the DATA is for this reader",
       [](QueueData &d) { d.qos.addRaw(0x0057, 4, {1, 2, 3, 4}).add(0x0010, zeroOctets(12)); }, true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) { EXPECT_EQ(e->isDirectedToReader, 1); }},
      {"content-filter information counting 1000 signatures over one",
       [](QueueData &d) {
         // One result word with all bits set, then a count of 1000 signatures. They would take
         // 16000 octets, but only 16 follow, and those match the reader's filter. A result of 0
         // shows that the set bits were not believed.
         std::vector<char> v;
         putLe32(&v, 1);
         putLe32(&v, 0xFFFFFFFFu);
         putLe32(&v, 1000);
         v.insert(v.end(), 16, 0x5A);
         d.qos.add(0x0055, v);
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) { EXPECT_EQ(e->contentFilterResult, 0); }},
      {"content-filter information counting 0x40000001 result words",
       [](QueueData &d) {
         // Four octets per word make 0x40000001 words 0x100000004 octets, which wraps to 4 in 32
         // bits. Exactly four octets follow the count, so a length check done in 32 bits would let
         // this through.
         std::vector<char> v;
         putLe32(&v, 0x40000001u);
         putLe32(&v, 0);
         d.qos.add(0x0055, v);
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) { EXPECT_EQ(e->contentFilterResult, 0); }},
      // The signature index names a bit past the 32 of the one result word.
      {"the reader's signature at index 40",
       [](QueueData &d) {
         // All 41 signatures are present and only the last, at index 40, matches the reader's. Its
         // bit would be bit 8 of a second result word, since 40 = 32 + 8, but the list has one
         // word, which covers indexes 0 to 31.
         std::vector<char> v;
         putLe32(&v, 1);
         putLe32(&v, 0xFFFFFFFFu);
         putLe32(&v, 41);
         for (int i = 0; i < 41; ++i) v.insert(v.end(), 16, static_cast<char>(i == 40 ? 0x5A : 0x11));
         d.qos.add(0x0055, v);
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) {
         EXPECT_EQ(e->contentFilterResult, 0) << "not evaluated: the reader evaluates itself";
         // The parameter still counts as received, and the equality also shows that no other bit
         // was set.
         EXPECT_EQ(e->receivedInlineQosBitmap, 0x2000u);
       }},
      // Must understand.
      {"0x4010: an unknown id that must be understood", [](QueueData &d) { d.qos.add(0x4010, zeroOctets(4)); }, false,
       "dropping message due to incompatible inline QoS", nullptr},
      {"0x0010: an unknown id", [](QueueData &d) { d.qos.add(0x0010, zeroOctets(4)); }, true,
       "ignoring unknown inline QoS", aliveWithValue42},
      // Extension ids: another vendor's are skipped, whatever they hold.
      {"0x800F-0x8013 and 0x8019 from another vendor, short or not",
       [](QueueData &d) {
         d.vendorId = kForeignVendor;
         // The empty 0x8010 and the short 0x8019 would get a DATA from this system refused. 0xC099
         // has the must-understand bit 0x4000 along with the vendor bit 0x8000, and is still
         // skipped because the sender is another vendor; 0x4010 above lacks the vendor bit and is
         // refused.
         d.qos.add(0x800F, originalWriterValue(kNamedGuid, 5))
             .addRaw(0x8010, 0, {})
             .add(0x8011, guidValue(kNamedGuid))
             .add(0x8012, guidValue(kNamedGuid))
             .add(0x8013, guidValue(kNamedGuid))
             .addRaw(0x8019, 4, zeroOctets(4))
             .add(0xC099, zeroOctets(4));
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &t) {
         aliveWithValue42(e, t);
         EXPECT_EQ(e->relatedOriginalVirtualSn.high, -1) << "0x800F not read";
         // With the parameter skipped, the source falls back to the writer that sent the DATA.
         EXPECT_TRUE(sameGuid(e->sourceGuid, ReaderQueueStoreFixture::kWriterGuid)) << "0x8011 not read";
         EXPECT_TRUE(sameGuid(e->relatedSourceGuid, GUID_UNKNOWN));
         EXPECT_TRUE(sameGuid(e->firstSample.sourceGuid, ReaderQueueStoreFixture::kWriterGuid));
         EXPECT_EQ(e->isTopicQuerySample, 0);
         EXPECT_EQ(e->signature, nullptr);
       }},
      {"the same ids from this system are read",
       [](QueueData &d) {
         PRESSampleSignature signature{};
         signature.length = 4;
         // Scratch space larger than the signature needs; it is cut to the written size below, so
         // that the parameter's length covers the serialized octets and no trailing zeros.
         std::vector<char> v(4096);
         QEXCdrStream s;
         QEXCdrStream_init(&s);
         QEXCdrStream_set(&s, v.data(), static_cast<int32_t>(v.size()));
         // Must agree with the little-endian flag that build() sets on the DATA, or the store
         // would read the signature's length in the wrong byte order.
         QEXCdrStream_setEndian(&s, QEX_CDR_LITTLE_ENDIAN);
         EXPECT_EQ(PRESSampleSignature_serialize(nullptr, &signature, &s, 0, ENCAPSULATION_ID_CDR_LE, 1, nullptr), 1);
         v.resize(static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&s)));
         d.qos.add(0x800F, originalWriterValue(kNamedGuid, 5))
             .add(0x8011, guidValue(kNamedGuid))
             .add(0x8012, guidValue(kNamedGuid))
             .add(0x8013, guidValue(kNamedGuid))
             .add(0x8019, v);
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) {
         EXPECT_EQ(REDASequenceNumber_toInt64(e->relatedOriginalVirtualSn), 5);
         EXPECT_TRUE(sameGuid(e->relatedOriginalVirtualWriterGuid, kNamedGuid));
         EXPECT_TRUE(sameGuid(e->sourceGuid, kNamedGuid));
         EXPECT_TRUE(sameGuid(e->relatedSourceGuid, kNamedGuid));
         EXPECT_EQ(e->isTopicQuerySample, 1) << "another topic query's GUID";
         ASSERT_NE(e->signature, nullptr);
         EXPECT_EQ(e->signature->length, 4u);
       }},
      // Batches.
      {"more batch records than the batch counts", [&](QueueData &d) { batchOf(d, 3); d.batchSampleCount = 2; }, false,
       "store batch sample info", nullptr},
      {"fewer batch records than the batch counts", [&](QueueData &d) { batchOf(d, 2); d.batchSampleCount = 3; },
       false, "deserialize batch sample info", nullptr},
      {"a negative batch count", [&](QueueData &d) { batchOf(d, 1); d.batchSampleCount = -1; }, false,
       "store batch sample info", nullptr},
      {"serializedDataLength past the payload",
       [&](QueueData &d) { batchOf(d, 2); d.batch[1].declaredLength = 0x7FFFFFF0; }, false,
       "store batch sample info", nullptr},
      {"serializedDataLength of 0x80000000", [&](QueueData &d) { batchOf(d, 1); d.batch[0].declaredLength = 0x80000000ll; },
       false, "deserialize batch sample info", nullptr},
      {"the last sample cut short", [&](QueueData &d) { batchOf(d, 2); d.payloadCut = 4; }, false,
       "store batch sample info", nullptr},
      {"octetsToInlineQos below 4", [&](QueueData &d) { batchOf(d, 1); d.batch[0].declaredOctetsToInlineQos = 2; },
       false, "deserialize batch sample info", nullptr},
      {"octetsToInlineQos not covering the timestamp",
       [&](QueueData &d) {
         batchOf(d, 1);
         // A length of 8 clears the lower limit of 4 tested in the row above, so it is the added
         // timestamp that makes it too short.
         d.batch[0].flags |= kRecordTimestamp;
         d.batch[0].declaredOctetsToInlineQos = 8;
       },
       false, "deserialize batch sample info", nullptr},
      {"octetsToInlineQos past the information block",
       [&](QueueData &d) { batchOf(d, 1); d.batch[0].declaredOctetsToInlineQos = 4000; }, false,
       "deserialize batch sample info", nullptr},
      {"a number offset past the largest sequence number",
       [&](QueueData &d) {
         batchOf(d, 2);
         // Replaces the loop's number for this row only. Adding the offset 0xFFFFFFFF to INT64_MAX
         // - 2 goes past the largest signed 64-bit value, so the second record has no valid
         // number.
         d.sn = INT64_MAX - 2;
         d.batch[1].snOffset = 0xFFFFFFFFu;
       },
       false, "deserialize batch sample info", nullptr},
      {"a record's parameters without sentinel",
       [&](QueueData &d) {
         batchOf(d, 1);
         d.batch[0].qos.add(0x0010, zeroOctets(4)).sentinel = false;
       },
       false, "deserialize batch sample info", nullptr},
      {"a record's unknown must-understand id drops that sample, the rest of the batch is kept",
       [&](QueueData &d) {
         batchOf(d, 3);
         // A value of its own marks the sample to be dropped, so the check can tell which two were
         // kept and not just that two were.
         d.batch[1].value = 43;
         d.batch[1].qos.add(0x4099, zeroOctets(4));
       },
       true, "dropping batch sample due to incompatible inline QoS",
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) {
         // Each sample takes 8 payload octets, and the dropped one's must still be passed over. If
         // they were not, the third record would read the 43 that belongs to the second.
         ASSERT_EQ(e->sampleCount, 2);
         for (auto *n = REDAInlineList_getFirst(&e->sampleList); n != nullptr; n = n->next) {
           // The cast relies on the list node being at the very start of the sample, as
           // samplesOf() in the fixture does.
           auto *s = reinterpret_cast<PRESPsReaderQueueSample *>(n);
           EXPECT_EQ(static_cast<const TestTypeSample *>(s->userData)->value, 42) << "the dropped sample was kept";
         }
       }},
      {"a record's known id with the must-understand bit is read as that id",
       [&](QueueData &d) {
         batchOf(d, 1);
         // Gives 0xC012. The must-understand bit is no part of the id proper, so the value has to
         // arrive as that of 0x8012.
         d.batch[0].qos.add(0x4000 | 0x8012, guidValue(kNamedGuid));
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) {
         ASSERT_EQ(e->sampleCount, 1);
         auto *s = reinterpret_cast<PRESPsReaderQueueSample *>(REDAInlineList_getFirst(&e->sampleList));
         EXPECT_TRUE(sameGuid(s->relatedSourceGuid, kNamedGuid));
       }},
      // A length that is not a multiple of 4, whose misplaced next header would read as a sentinel.
      {"a parameter length that is not a multiple of 4",
       [](QueueData &d) { d.qos.addRaw(0x0010, 6, {0, 0, 0, 0, 0, 0, 1, 0}); }, false,
       "parameter length not a multiple of 4", nullptr},
      {"a record's parameter length that is not a multiple of 4",
       [&](QueueData &d) {
         batchOf(d, 2);
         // Placed in the second record, so the first has already been found good when the fault
         // turns up, and the whole batch is still refused.
         d.batch[1].qos.addRaw(0x0010, 2, {0, 0});
       },
       false, "parameter length not a multiple of 4", nullptr},
      {"a record's short source GUID from this system",
       [&](QueueData &d) {
         batchOf(d, 1);
         // Unlike an unknown must-understand id, which costs only its own sample, a value too
         // short for a known id refuses the whole batch.
         d.batch[0].qos.addRaw(0x8011, 4, zeroOctets(4));
       },
       false, "deserialization error: source GUID", nullptr},
      {"a record's short source GUID from another vendor: skipped",
       [&](QueueData &d) {
         batchOf(d, 1);
         d.vendorId = kForeignVendor;
         // The short value is the one refused in the row above, so the vendor id alone changes the
         // outcome. The complete 0x8012 after it must go unread too, which shows the skipping does
         // not depend on length.
         d.batch[0].qos.addRaw(0x8011, 4, zeroOctets(4)).add(0x8012, guidValue(kNamedGuid));
       },
       true, nullptr,
       [](PRESPsReaderQueueEntry *e, ReaderQueueHostileTest &) {
         ASSERT_EQ(e->sampleCount, 1);
         auto *s = reinterpret_cast<PRESPsReaderQueueSample *>(REDAInlineList_getFirst(&e->sampleList));
         EXPECT_TRUE(sameGuid(s->relatedSourceGuid, GUID_UNKNOWN));
       }},
  };
  // Rises by one per row, so each DATA is new to the writer queue that the rows share.
  int64_t sn = 0;
  for (const HostileCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps a message from an earlier row from satisfying this row's check.
    log.clear();
    // An earlier row changes the writer's lifespan to 30 seconds; without this reset the rows
    // would depend on their order.
    writer_->lifespanQos.duration = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
    QueueData d;
    d.sn = ++sn;
    d.value = 42;
    c.make(d);
    const int before = q()._entryCount;
    const int r = store(d);
    if (!c.stored) {
      EXPECT_EQ(r, 0) << "the DATA must be refused";
      EXPECT_TRUE(lastEntries_.empty());
      EXPECT_EQ(q()._entryCount, before) << "a refused DATA leaves nothing counted";
    } else {
      EXPECT_EQ(r, 1);
      // Guards the index below. Failing here ends the whole test, not just the row; TearDown then
      // gives back what is still held.
      ASSERT_FALSE(lastEntries_.empty()) << "the DATA must be stored";
      if (c.check) c.check(lastEntries_[0], *this);
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << "expected in the log: " << c.logged;
    }
    // Empties the queue before the next row, so rows do not use up the pools between them and each
    // count starts from the same state.
    returnStored();
  }
}

// The sender's vendor id reaches the CDR stream the type plug-in reads, so that the type reads
// this system's extension values only from this system's own senders.
TEST_F(ReaderQueueHostileTest, TypeSeesTheSendersVendor) {
  // Static so that the lambda below can use it without a capture; only a lambda without captures
  // converts to the plug-in's plain function pointer.
  static uint16_t seen = 0;
  type().plugin.deserializeFnc = [](PRESTypePluginEndpointData ep, void **sample, int *drop, QEXCdrStream *s,
                                   int withEncapsulation, int deserializeSample, void *qos) {
    // Calls that do not deserialize the sample are left out, so the value noted comes from a
    // stream the type really reads its data from. The call is then passed on, and storing works as
    // usual.
    if (deserializeSample) seen = QEXCdrStream_getSourceVendorId(s);
    return test_type_detail::deserialize(ep, sample, drop, s, withEncapsulation, deserializeSample, qos);
  };
  for (uint16_t vendor : {MIG_RTPS_OWN_VENDOR_ID, kForeignVendor}) {
    SCOPED_TRACE(vendor);
    seen = 0;
    QueueData d;
    d.vendorId = vendor;
    d.value = 42;
    ASSERT_EQ(store(d), 1);
    EXPECT_EQ(seen, vendor) << "plain DATA";
    // Cleared again so that the id noted for the plain DATA cannot pass for the batch's.
    seen = 0;
    QueueData b;
    b.vendorId = vendor;
    b.batch.resize(2);
    ASSERT_EQ(store(b), 1);
    EXPECT_EQ(seen, vendor) << "batch";
  }
}

// A writer that is no relay names a new original writer in every DATA, among them a genuine
// writer with high numbers: its samples stay its own, no virtual writer is made for the names,
// and once the flood is committed the genuine writer's first samples are not taken for
// duplicates. Original-writer information from a relay of another vendor is ignored too.
TEST_F(ReaderQueueHostileTest, ForgedOriginalWritersStayTheSenders) {
  // Has to come before the first store, since the samples' virtual writers are looked up in this
  // list later on.
  useVirtualWriters();
  const MIGRtpsGuid genuine = {{0x0A0A0A0Au, 0x0B0B0B0Bu, 0x0C0C0C0Cu}, 0x00000102u};
  for (int i = 0; i < 200; ++i) {
    MIGRtpsGuid named = genuine;
    // Round 0 names the genuine writer itself, with number 1000; each later round names a GUID one
    // higher.
    named.prefix.instanceId += static_cast<uint32_t>(i);
    QueueData d;
    d.sn = i + 1;
    // The named number, 1000 + i, is far above the DATA's own i + 1, so the checks below can tell
    // which of the two was used.
    d.qos.add(0x0061, originalWriterValue(named, 1000 + i));
    ASSERT_EQ(store(d), 1);
    ASSERT_EQ(lastEntries_.size(), 1u);
    const PRESPsReaderQueueSample &s = lastEntries_[0]->firstSample;
    ASSERT_TRUE(sameGuid(s.virtualWriterGuid, kWriterGuid)) << "round " << i;
    ASSERT_EQ(REDASequenceNumber_toInt64(s.virtualSn), i + 1);
  }
  // What commit does: each sample raises its virtual writer's last committed number.
  for (PRESPsReaderQueueEntry *e : entries_) {
    PRESReaderQueueVirtualWriter *vw =
        PRESReaderQueueVirtualWriterList_findVirtualWriter(world_->virtualWriterList, &e->firstSample.virtualWriterGuid);
    ASSERT_NE(vw, nullptr);
    // Only ever raises the number, whatever the order of the entries; the sender's virtual writer
    // ends at 200.
    if (REDASequenceNumber_compare(vw->lastCommittedVirtualSn, e->firstSample.virtualSn) < 0) {
      vw->lastCommittedVirtualSn = e->firstSample.virtualSn;
    }
  }
  int virtualWriters = 0;
  for (PRESReaderQueueVirtualWriter *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(world_->virtualWriterList);
       vw != nullptr; vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(world_->virtualWriterList)) {
    ++virtualWriters;
  }
  // Had the names been believed there would be a virtual writer for each of the 200. The count
  // must be taken before the genuine writer's own is made below.
  EXPECT_EQ(virtualWriters, 1) << "only the sender's own virtual writer";

  auto genuineQueue = makeWriterQueue(genuine, 0);
  int reason = 0;
  genuineQueue->virtualWriter = PRESReaderQueueVirtualWriterList_assertVirtualWriter(
      world_->virtualWriterList, q()._virtualReader, &reason, &genuine, 0);
  ASSERT_NE(genuineQueue->virtualWriter, nullptr);
  QueueData first;
  // Had round 0 been believed, the genuine writer's last committed number would now be 1000, and
  // its real sample 1 would be dropped as a duplicate.
  first.sn = 1;
  first.value = 42;
  ASSERT_EQ(store(build(first), genuineQueue.get()), 1);
  ASSERT_EQ(lastEntries_.size(), 1u) << "the genuine writer's first sample is no duplicate";

  // A relay of another vendor names no original writer either.
  auto foreignRelay = makeWriterQueue(kNamedGuid, PRES_PERSISTENCE_SERVICE_QOS);
  QueueData relayed;
  relayed.sn = 1;
  relayed.vendorId = kForeignVendor;
  relayed.qos.add(0x0061, originalWriterValue(genuine, 77));
  ASSERT_EQ(store(build(relayed), foreignRelay.get()), 1);
  ASSERT_EQ(lastEntries_.size(), 1u);
  // The sample stays under the relay's own GUID and number 1, not the genuine writer's GUID and
  // 77.
  EXPECT_TRUE(sameGuid(lastEntries_[0]->firstSample.virtualWriterGuid, kNamedGuid));
  EXPECT_EQ(REDASequenceNumber_toInt64(lastEntries_[0]->firstSample.virtualSn), 1);
}

}  // namespace
}  // namespace korvane::test
