// The forms the Octets, KeyedString and KeyedOctets readers and writers add: a writer and a reader
// of one participant exchange what each form writes, per instance where the type has a key, and
// the caller's texts, bytes and sequences stay as they were (AddressSanitizer reports any free or
// write of them; the fixture checks the heap's block count at the end).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_builtin_topic_readers.h"
#include "korvane/object_publisher.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "object_api/tests/heap_blocks.h"
#include "object_api/tests/reader_fixture.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace korvane::test {
namespace {

// With all three masks open, takes and reads filter nothing out, so the notices of disposed and
// unregistered instances come back along with the samples of live ones.
constexpr DDS_SampleStateMask kAnySample = DDS_ANY_SAMPLE_STATE;
constexpr DDS_ViewStateMask kAnyView = DDS_ANY_VIEW_STATE;
constexpr DDS_InstanceStateMask kAnyInstance = DDS_ANY_INSTANCE_STATE;

// Gives each test one participant with a matched writer and reader of a built-in type. A test
// calls endpoints first, narrows writer_ and reader_ to the typed classes, writes through the one
// and drains the other with takeAll.
class BuiltinKeyedEndpointsTest : public ReaderFixture {
 protected:
  // A reliable keep-all writer and reader of one participant on a topic of type_name.
  void endpoints(const char *type_name) {
    p_ = participant();
    ASSERT_NE(p_, nullptr);
    DDSTopic *topic = p_->create_topic("Typed", type_name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(topic, nullptr);
    DDSPublisher *pub = p_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDSSubscriber *sub = p_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(pub, nullptr);
    ASSERT_NE(sub, nullptr);
    DDS_DataWriterQos wq;
    ASSERT_EQ(pub->get_default_datawriter_qos(wq), DDS_RETCODE_OK);
    // Reliable and keep-all together let the tests count on every sample: a keep-last history
    // could replace an unread sample of the same key, and takeAll would then wait in vain for its
    // number.
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    // Unregistrations that do not dispose, so that the reader tells the two apart.
    wq.writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
    writer_ = pub->create_datawriter(topic, wq, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(writer_, nullptr);
    DDS_DataReaderQos rq;
    reliableQos(rq);
    reader_ = sub->create_datareader(topic, rq, nullptr, DDS_STATUS_MASK_NONE);
    // The QoS is finalized before the reader is tested, because a failing ASSERT returns from the
    // method at once and would skip the finalization.
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(reader_, nullptr);
    // Discovery runs on its own threads, so a freshly created writer may not know the reader yet,
    // and a sample written too early could miss it. The loop polls every 5 ms until at least one
    // reader is matched and fails the test after 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_PublicationMatchedStatus matched;
      ASSERT_EQ(writer_->get_publication_matched_status(matched), DDS_RETCODE_OK);
      if (matched.current_count >= 1) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer found no reader";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waits up to 10 s until take gives samples (valid or not), which it appends.
  template <typename Reader, typename Seq, typename Each>
  static void takeAll(Reader *reader, size_t expected, Each each) {
    // Counts samples over several takes, since they may arrive split: with 3 expected, a take of 1
    // and a later one of 2 end the loop. A single take is not capped at the expected number, so a
    // test that needs an exact count compares what it collected.
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got < expected) {
      Seq data;
      DDS_SampleInfoSeq infos;
      // take removes what it returns, so the next call of takeAll sees only later samples. The
      // sequences are new and empty on each turn, which lets the reader lend its own buffers
      // instead of copying into the caller's.
      const DDS_ReturnCode_t rc = reader->take(data, infos, DDS_LENGTH_UNLIMITED, kAnySample, kAnyView, kAnyInstance);
      if (rc == DDS_RETCODE_OK) {
        for (int i = 0; i < data.length(); ++i) each(data[i], infos[i]);
        got += static_cast<size_t>(data.length());
        // The loan goes back only after the callback has seen every element. A callback must
        // therefore copy whatever it wants to keep, as the octet tests do with assign.
        ASSERT_EQ(reader->return_loan(data, infos), DDS_RETCODE_OK);
        continue;
      }
      // NO_DATA is the one answer worth waiting on; any other code ends the call at once instead
      // of running into the deadline.
      ASSERT_EQ(rc, DDS_RETCODE_NO_DATA);
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << got << " of " << expected << " samples";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }


 public:
  // A public way to the protected takeAll for keyFormsReachTheInstance, which is a free function
  // template and no member of the fixture. Reader and Seq are spelled out because Seq appears in
  // no parameter and cannot be deduced.
  template <typename Reader, typename Seq, typename Each>
  static void takeAllFor(Reader *reader, size_t expected, Each each) {
    takeAll<Reader, Seq>(reader, expected, each);
  }

 protected:
  // Null until endpoints fills them in; this class does not delete the entities itself.
  DDSDomainParticipant *p_ = nullptr;
  DDSDataWriter *writer_ = nullptr;
  DDSDataReader *reader_ = nullptr;
};

// The three write forms of a key and a value text, one per key; each instance reads back alone
// (lookup of the key text, read_instance) with its own value.
TEST_F(BuiltinKeyedEndpointsTest, KeyedStringWritesByKeyTextAndReadsBackPerInstance) {
  // An ASSERT that fails inside endpoints returns from endpoints only. The wrapper makes the test
  // stop as well, before it uses a null writer_ or reader_.
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedString"));
  DDSKeyedStringDataWriter *w = DDSKeyedStringDataWriter::narrow(writer_);
  DDSKeyedStringDataReader *r = DDSKeyedStringDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  // The caller's texts, in writable arrays so that a stray write or free of them shows.
  char keys[3][8] = {"key3", "key7", "key9"};
  char values[3][16] = {"three", "seven", "nine"};
  DDS_WriteParams_t params;
  const DDS_Time_t stamp = {1000, 0};
  // Form i is paired with keys[i] and values[i]: the plain write sends key3 with "three", the
  // timestamp form key7 with "seven" and the params form key9 with "nine". A form that failed to
  // publish thus shows as its own missing instance.
  const std::vector<std::function<DDS_ReturnCode_t(const char *, const char *)>> forms = {
      [&](const char *k, const char *v) { return w->write(k, v, DDS_HANDLE_NIL); },
      [&](const char *k, const char *v) { return w->write_w_timestamp(k, v, DDS_HANDLE_NIL, stamp); },
      [&](const char *k, const char *v) { return w->write_w_params(k, v, params); },
  };
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(forms[i](keys[i], values[i]), DDS_RETCODE_OK);
  }
  // One deadline covers all three keys, so the whole loop waits for arrivals no longer than about
  // 10 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(keys[i]);
    DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
    // The reader knows an instance only once a sample of it has arrived, so an invalid handle
    // means "not yet" here and the lookup is repeated.
    while (!(handle = r->lookup_instance(keys[i])).isValid) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the instance never arrived";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The key forms give the handles of the sample forms, on the reader and on the writer.
    DDS_KeyedString holder;
    // The sample gets heap copies of its texts, so it never points into the test's own arrays,
    // which must neither be freed nor written.
    holder.key = DDS_String_dup(keys[i]);
    holder.value = DDS_String_dup("");
    const DDS_InstanceHandle_t bySample = r->lookup_instance(holder);
    EXPECT_TRUE(DDS_InstanceHandle_equals(&bySample, &handle));
    // The writer's handle is looked up separately and used for the writer's calls below; the test
    // compares handles within one side and not across the two.
    const DDS_InstanceHandle_t written = w->lookup_instance(keys[i]);
    const DDS_InstanceHandle_t writtenBySample = w->lookup_instance(holder);
    EXPECT_TRUE(written.isValid);
    EXPECT_TRUE(DDS_InstanceHandle_equals(&written, &writtenBySample));
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    // Reading, unlike taking, leaves the sample in the reader. The takeAll for 3 samples further
    // down relies on this, as it would otherwise wait for samples already removed.
    ASSERT_EQ(r->read_instance(data, infos, DDS_LENGTH_UNLIMITED, handle, kAnySample, kAnyView, kAnyInstance),
              DDS_RETCODE_OK);
    // Each key was written once, so its instance holds exactly one sample; the assertion also
    // guards the access to data[0] that follows.
    ASSERT_EQ(data.length(), 1);
    EXPECT_STREQ(data[0].key, keys[i]);
    EXPECT_STREQ(data[0].value, values[i]);
    EXPECT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);
    // The key comes back into the caller's buffer on both sides.
    char buffer[256];
    // The filling makes a missing terminator visible: if only the four letters of "key3" were
    // copied, the comparison would meet "key3xxx" and fail. It is repeated before the writer's
    // call so that the reader's answer cannot pass for the writer's.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(r->get_key_value(buffer, handle), DDS_RETCODE_OK);
    EXPECT_STREQ(buffer, keys[i]);
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(w->get_key_value(buffer, written), DDS_RETCODE_OK);
    EXPECT_STREQ(buffer, keys[i]);
  }
  EXPECT_STREQ(keys[0], "key3");
  EXPECT_STREQ(values[1], "seven");

  // register by key is register by sample; dispose and unregister by key send the value "".
  DDS_KeyedString sample;
  sample.key = DDS_String_dup("key3");
  sample.value = DDS_String_dup("three");
  // key3 has been written already, so both calls register a known instance again and must give the
  // same valid handle, whether they start from the text or from the sample.
  const DDS_InstanceHandle_t byKey = w->register_instance(keys[0]);
  const DDS_InstanceHandle_t bySample = w->register_instance(sample);
  EXPECT_TRUE(byKey.isValid);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&byKey, &bySample));
  // Clears out the three written samples, so that the next takeAll can meet nothing but the two
  // state changes.
  takeAll<DDSKeyedStringDataReader, DDS_KeyedStringSeq>(r, 3, [](const DDS_KeyedString &, const DDS_SampleInfo &) {});
  // Disposes key3 and unregisters key7, two different instances, each of which sends one notice
  // without valid data. The nil handle leaves it to the writer to find the instance from the key.
  EXPECT_EQ(w->dispose(keys[0], DDS_HANDLE_NIL), DDS_RETCODE_OK);
  EXPECT_EQ(w->unregister_instance(keys[1], DDS_HANDLE_NIL), DDS_RETCODE_OK);
  std::vector<DDS_InstanceStateKind> states;
  takeAll<DDSKeyedStringDataReader, DDS_KeyedStringSeq>(r, 2, [&](const DDS_KeyedString &s, const DDS_SampleInfo &info) {
    EXPECT_FALSE(info.valid_data);
    states.push_back(info.instance_state);
    (void)s;
  });
  EXPECT_EQ(states.size(), 2u);
  EXPECT_STREQ(keys[0], "key3");
  EXPECT_STREQ(keys[1], "key7");

  // A null value is the serialization's to refuse.
  EXPECT_NE(w->write(keys[2], nullptr, DDS_HANDLE_NIL), DDS_RETCODE_OK);
}

// A null buffer for get_key_value's key form is refused before the untyped call, on the writer and
// on the reader: the key copy would otherwise allocate a text of its own that no one frees.
TEST_F(BuiltinKeyedEndpointsTest, NullKeyBuffersAreRefusedByEveryKeyedEndpoint) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedString"));
  DDSKeyedStringDataWriter *w = DDSKeyedStringDataWriter::narrow(writer_);
  DDSKeyedStringDataReader *r = DDSKeyedStringDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  // A registration is enough for a valid handle, so the null buffer is the only thing wrong with
  // the writer's call. No sample is written, and the reader must still answer BAD_PARAMETER
  // because it refuses the buffer first.
  const DDS_InstanceHandle_t h = w->register_instance("key1");
  ASSERT_TRUE(h.isValid);
  ApiLogCapture log;
  EXPECT_EQ(w->get_key_value(static_cast<char *>(nullptr), h), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(r->get_key_value(static_cast<char *>(nullptr), h), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("DDSKeyedStringDataWriter::get_key_value"));
  EXPECT_TRUE(log.contains("DDSKeyedStringDataReader::get_key_value"));
  // An unknown handle is the untyped writer's failure.
  char buffer[256] = {};
  DDS_InstanceHandle_t unknown = h;
  // XOR with 0xFF flips all eight bits of the first hash byte, for example 0x12 to 0xED, so the
  // handle is sure to differ from the registered one while its isValid flag stays set.
  unknown.keyHash[0] ^= 0xFF;
  EXPECT_NE(w->get_key_value(buffer, unknown), DDS_RETCODE_OK);
}

// The same refusal for KeyedOctets, whose reader and writer are classes of their own; here the
// return codes alone are checked.
TEST_F(BuiltinKeyedEndpointsTest, NullKeyBuffersAreRefusedByTheKeyedOctetsEndpointsToo) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedOctets"));
  DDSKeyedOctetsDataWriter *w = DDSKeyedOctetsDataWriter::narrow(writer_);
  DDSKeyedOctetsDataReader *r = DDSKeyedOctetsDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  const DDS_InstanceHandle_t h = w->register_instance("key1");
  ASSERT_TRUE(h.isValid);
  EXPECT_EQ(w->get_key_value(static_cast<char *>(nullptr), h), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(r->get_key_value(static_cast<char *>(nullptr), h), DDS_RETCODE_BAD_PARAMETER);
}

// The octet payload forms: pointer and count, a sequence's contiguous buffer (its length, not its
// maximum), a discontiguous loan (through a temporary array), a sequence without a buffer and a
// null pointer of length 0 (both empty samples); the sample arrives with exactly those bytes.
TEST_F(BuiltinKeyedEndpointsTest, OctetsFormsPublishExactlyTheCallersBytes) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::Octets"));
  DDSOctetsDataWriter *w = DDSOctetsDataWriter::narrow(writer_);
  DDSOctetsDataReader *r = DDSOctetsDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  DDS_Octet raw[5] = {1, 2, 3, 4, 5};
  DDS_OctetSeq contiguous;
  // Room for 5 with a length of 3 makes the two numbers differ, so a write that went by the
  // maximum would send two bytes too many and fail the comparison.
  ASSERT_TRUE(contiguous.maximum(5));
  ASSERT_TRUE(contiguous.length(3));
  for (int i = 0; i < 3; ++i) contiguous[i] = static_cast<DDS_Octet>(10 + i);
  DDS_Octet a = 21, b = 22, c = 23;
  // Three pointers to separate variables: the bytes do not lie in one block, so they cannot be
  // lent to a sample as a pointer and a count and have to be gathered first.
  DDS_Octet *spread[3] = {&a, &b, &c};
  DDS_OctetSeq discontiguous;
  ASSERT_TRUE(discontiguous.loan_discontiguous(spread, 3, 3));
  DDS_OctetSeq empty;
  DDS_WriteParams_t params;
  const DDS_Time_t stamp = {1000, 0};
  struct Case {
    const char *form;
    std::function<DDS_ReturnCode_t()> write;
    std::vector<DDS_Octet> sent;
  };
  // The three sources use separate ranges, 1 to 5, 10 to 12 and 21 to 23, so bytes from the wrong
  // buffer are recognized at once. The form that starts at raw + 1 with count 2 sends {2, 3},
  // which shows that the pointer is taken as given.
  const std::vector<Case> cases = {
      {"pointer and count", [&] { return w->write(raw, 3, DDS_HANDLE_NIL); }, {1, 2, 3}},
      {"pointer and count, timestamp", [&] { return w->write_w_timestamp(raw, 5, DDS_HANDLE_NIL, stamp); },
       {1, 2, 3, 4, 5}},
      {"pointer and count, params", [&] { return w->write_w_params(raw + 1, 2, params); }, {2, 3}},
      {"contiguous sequence", [&] { return w->write(contiguous, DDS_HANDLE_NIL); }, {10, 11, 12}},
      {"contiguous sequence, timestamp", [&] { return w->write_w_timestamp(contiguous, DDS_HANDLE_NIL, stamp); },
       {10, 11, 12}},
      {"discontiguous loan", [&] { return w->write(discontiguous, DDS_HANDLE_NIL); }, {21, 22, 23}},
      {"discontiguous loan, params", [&] { return w->write_w_params(discontiguous, params); }, {21, 22, 23}},
      {"sequence without a buffer", [&] { return w->write(empty, DDS_HANDLE_NIL); }, {}},
      {"null pointer, length 0", [&] { return w->write(static_cast<const DDS_Octet *>(nullptr), 0, DDS_HANDLE_NIL); },
       {}},
  };
  // Each form is written and taken before the next one, so the single sample received can only be
  // that form's.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.form);
    ASSERT_EQ(k.write(), DDS_RETCODE_OK);
    std::vector<DDS_Octet> got;
    takeAll<DDSOctetsDataReader, DDS_OctetsSeq>(r, 1, [&](const DDS_Octets &s, const DDS_SampleInfo &info) {
      EXPECT_TRUE(info.valid_data);
      // Copies the bytes out while the loan still stands. A length of 0 gives an empty range,
      // which matches the empty vector expected for the two empty samples.
      got.assign(s.value, s.value + s.length);
    });
    EXPECT_EQ(got, k.sent);
  }
  // The temporary array goes before the write returns, and only the discontiguous loan needs one.
  const int octetBlocks = heapBlocksOfType("DDS_Octet");
  // A negative count is no usable measurement, and comparing two of them below would prove
  // nothing.
  ASSERT_GE(octetBlocks, 0);
  EXPECT_EQ(w->write(discontiguous, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  EXPECT_EQ(heapBlocksOfType("DDS_Octet"), octetBlocks);
  // At 0 the countdown makes the heap refuse the next request, as the discontiguous write below
  // shows by failing. The contiguous write must succeed under the same setting, and the countdown
  // is set afresh between the two.
  QEXOsapiHeap_g_failureCountdown = 0;
  EXPECT_EQ(w->write(contiguous, DDS_HANDLE_NIL), DDS_RETCODE_OK) << "a contiguous buffer is lent, not copied";
  QEXOsapiHeap_g_failureCountdown = 0;
  EXPECT_EQ(w->write(discontiguous, DDS_HANDLE_NIL), DDS_RETCODE_OUT_OF_RESOURCES);
  // Turns the forced failure off again before anything else needs the heap.
  QEXOsapiHeap_g_failureCountdown = -1;
  // Two samples are due: the discontiguous write of the block count and the contiguous write under
  // the countdown. The refused write published none.
  takeAll<DDSOctetsDataReader, DDS_OctetsSeq>(r, 2, [](const DDS_Octets &, const DDS_SampleInfo &) {});
  // The caller's bytes and sequences are as they were.
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[4], 5);
  EXPECT_EQ(contiguous.length(), 3);
  EXPECT_EQ(contiguous.maximum(), 5);
  EXPECT_EQ(contiguous[2], 12);
  EXPECT_EQ(discontiguous.length(), 3);
  // Checks the pointer as well as the byte: the sequence must still refer to the caller's own
  // variable and not to the temporary array.
  EXPECT_EQ(discontiguous.get_discontiguous_buffer()[0], &a);
  EXPECT_EQ(a, 21);
  EXPECT_EQ(empty.get_contiguous_buffer(), nullptr);
  // A negative count or a null pointer with bytes: the serialization's refusal.
  EXPECT_NE(w->write(raw, -1, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  // The cast picks the pointer form. A null pointer was accepted above with length 0, so it is the
  // claim of 2 bytes behind it that gets refused.
  EXPECT_NE(w->write(static_cast<const DDS_Octet *>(nullptr), 2, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  // The bytes belong to the test and not to the sequence, so the loan is ended before the sequence
  // is destroyed.
  EXPECT_TRUE(discontiguous.unloan());
}

// The temporary array of a discontiguous sequence not granted: OUT_OF_RESOURCES, logged under the
// operation's own name, nothing written; the caller's key and bytes intact.
TEST_F(BuiltinKeyedEndpointsTest, ATemporaryArrayNotGrantedWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedOctets"));
  DDSKeyedOctetsDataWriter *w = DDSKeyedOctetsDataWriter::narrow(writer_);
  DDSKeyedOctetsDataReader *r = DDSKeyedOctetsDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  DDS_Octet a = 7, b = 8;
  DDS_Octet *spread[2] = {&a, &b};
  DDS_OctetSeq discontiguous;
  ASSERT_TRUE(discontiguous.loan_discontiguous(spread, 2, 2));
  char key[] = "lot";
  DDS_WriteParams_t params;
  const DDS_Time_t stamp = {1000, 0};
  // Each name serves twice, as the trace of a failing form and as the text its log message must
  // contain.
  const std::vector<std::pair<const char *, std::function<DDS_ReturnCode_t()>>> forms = {
      {"DDSKeyedOctetsDataWriter::write", [&] { return w->write(key, discontiguous, DDS_HANDLE_NIL); }},
      {"DDSKeyedOctetsDataWriter::write_w_timestamp",
       [&] { return w->write_w_timestamp(key, discontiguous, DDS_HANDLE_NIL, stamp); }},
      {"DDSKeyedOctetsDataWriter::write_w_params", [&] { return w->write_w_params(key, discontiguous, params); }},
  };
  for (const auto &[name, write] : forms) {
    SCOPED_TRACE(name);
    // A new capture on every turn keeps the message of one form from satisfying the check of the
    // next.
    ApiLogCapture log;
    QEXOsapiHeap_g_failureCountdown = 0;
    EXPECT_EQ(write(), DDS_RETCODE_OUT_OF_RESOURCES);
    // Restored directly after the call, so the log checks and the later writes work with a normal
    // heap again.
    QEXOsapiHeap_g_failureCountdown = -1;
    EXPECT_TRUE(log.contains(name));
    EXPECT_TRUE(log.contains("initializing sample"));
  }
  EXPECT_STREQ(key, "lot");
  EXPECT_EQ(a, 7);
  // There is no event to wait for when nothing should arrive. The pause gives a sample published
  // by mistake 100 ms to reach the reader before the single take looks for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DDS_KeyedOctetsSeq data;
  DDS_SampleInfoSeq infos;
  EXPECT_EQ(r->take(data, infos, DDS_LENGTH_UNLIMITED, kAnySample, kAnyView, kAnyInstance), DDS_RETCODE_NO_DATA);
  // Granted, the same write goes through.
  ASSERT_EQ(w->write(key, discontiguous, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  std::vector<DDS_Octet> got;
  takeAll<DDSKeyedOctetsDataReader, DDS_KeyedOctetsSeq>(r, 1, [&](const DDS_KeyedOctets &s, const DDS_SampleInfo &) {
    EXPECT_STREQ(s.key, "lot");
    got.assign(s.value, s.value + s.length);
  });
  EXPECT_EQ(got, (std::vector<DDS_Octet>{7, 8}));
  EXPECT_TRUE(discontiguous.unloan());
}

// KeyedOctets by key: the payload forms per instance, register by key is register by sample,
// the key-size limit, and dispose by key.
TEST_F(BuiltinKeyedEndpointsTest, KeyedOctetsWritesPerKeyAndDisposesByKey) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedOctets"));
  DDSKeyedOctetsDataWriter *w = DDSKeyedOctetsDataWriter::narrow(writer_);
  DDSKeyedOctetsDataReader *r = DDSKeyedOctetsDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  char key[] = "key5";
  DDS_Octet raw[3] = {0xA, 0xB, 0xC};
  DDS_OctetSeq seq;
  ASSERT_TRUE(seq.maximum(4));
  ASSERT_TRUE(seq.length(2));
  seq[0] = 0x1;
  seq[1] = 0x2;
  DDS_WriteParams_t params;
  const DDS_Time_t stamp = {1000, 0};
  struct Case {
    const char *form;
    std::function<DDS_ReturnCode_t()> write;
    std::vector<DDS_Octet> sent;
  };
  // All forms write the same key and so reach one instance. The counts 3, 1 and 2 over the same
  // three bytes show that the argument decides the length, and the sequence sends its 2 elements
  // although it has room for 4.
  const std::vector<Case> cases = {
      {"pointer", [&] { return w->write(key, raw, 3, DDS_HANDLE_NIL); }, {0xA, 0xB, 0xC}},
      {"pointer, timestamp", [&] { return w->write_w_timestamp(key, raw, 1, DDS_HANDLE_NIL, stamp); }, {0xA}},
      {"pointer, params", [&] { return w->write_w_params(key, raw, 2, params); }, {0xA, 0xB}},
      {"sequence", [&] { return w->write(key, seq, DDS_HANDLE_NIL); }, {0x1, 0x2}},
      {"sequence, timestamp", [&] { return w->write_w_timestamp(key, seq, DDS_HANDLE_NIL, stamp); }, {0x1, 0x2}},
      {"sequence, params", [&] { return w->write_w_params(key, seq, params); }, {0x1, 0x2}},
      {"null pointer, length 0", [&] { return w->write(key, static_cast<const DDS_Octet *>(nullptr), 0, DDS_HANDLE_NIL); },
       {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.form);
    ASSERT_EQ(k.write(), DDS_RETCODE_OK);
    std::vector<DDS_Octet> got;
    takeAll<DDSKeyedOctetsDataReader, DDS_KeyedOctetsSeq>(r, 1, [&](const DDS_KeyedOctets &s, const DDS_SampleInfo &) {
      EXPECT_STREQ(s.key, "key5");
      got.assign(s.value, s.value + s.length);
    });
    EXPECT_EQ(got, k.sent);
  }
  // Only the key is set, since registering a sample needs nothing else to find its instance.
  DDS_KeyedOctets sample;
  sample.key = DDS_String_dup("key5");
  const DDS_InstanceHandle_t byKey = w->register_instance(key);
  const DDS_InstanceHandle_t bySample = w->register_instance(sample);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&byKey, &bySample));
  // Every sample of the key has been taken by now, yet the reader still knows the instance and
  // finds its handle from the text.
  const DDS_InstanceHandle_t readerSide = r->lookup_instance(key);
  EXPECT_TRUE(readerSide.isValid);
  char buffer[256] = {};
  ASSERT_EQ(r->get_key_value(buffer, readerSide), DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "key5");
  ASSERT_EQ(w->get_key_value(buffer, byKey), DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "key5");
  EXPECT_EQ(w->dispose(key, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  takeAll<DDSKeyedOctetsDataReader, DDS_KeyedOctetsSeq>(r, 1, [&](const DDS_KeyedOctets &, const DDS_SampleInfo &info) {
    EXPECT_FALSE(info.valid_data);
    EXPECT_EQ(info.instance_state, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  });
  EXPECT_STREQ(key, "key5");
  EXPECT_EQ(raw[2], 0xC);
  EXPECT_EQ(seq.length(), 2);

  // The allocated key size (with its zero) bounds the key text.
  const std::string longest(static_cast<size_t>(DDS_BUILTIN_TYPE_DEFAULT_MAX_KEY_SIZE - 1), 'k');
  EXPECT_EQ(w->write(longest.c_str(), raw, 1, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  // One character beyond the limit. If the size were 8, seven letters and the terminating zero
  // would just fit, and an eighth letter would be refused.
  const std::string tooLong = longest + "k";
  EXPECT_NE(w->write(tooLong.c_str(), raw, 1, DDS_HANDLE_NIL), DDS_RETCODE_OK);
}

// Every instance operation's key form, on both keyed writers: the registrations give the key's
// handle, and each unregistration and disposal reaches the reader as that instance's state.
template <typename Writer, typename Reader, typename Seq, typename Sample>
void keyFormsReachTheInstance(BuiltinKeyedEndpointsTest *, Writer *w, Reader *r) {
  char key[] = "k1";
  DDS_WriteParams_t params;
  const DDS_Time_t stamp = {2000, 0};
  // The first registration supplies the reference handle; the timestamp and params forms and the
  // lookup must all lead to the same one.
  const DDS_InstanceHandle_t h = w->register_instance(key);
  ASSERT_TRUE(h.isValid);
  const DDS_InstanceHandle_t byStamp = w->register_instance_w_timestamp(key, stamp);
  const DDS_InstanceHandle_t byParams = w->register_instance_w_params(key, params);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&byStamp, &h));
  EXPECT_TRUE(DDS_InstanceHandle_equals(&byParams, &h));
  const DDS_InstanceHandle_t looked = w->lookup_instance(key);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&looked, &h));
  struct Case {
    const char *form;
    std::function<DDS_ReturnCode_t()> call;
    DDS_InstanceStateKind state;
  };
  const DDS_Time_t later = {2001, 0};
  // Disposals and unregistrations alternate, each with the state it must leave behind. NO_WRITERS
  // can be expected only because endpoints switches autodispose off; otherwise an unregistration
  // would also dispose the instance.
  const std::vector<Case> cases = {
      {"dispose", [&] { return w->dispose(key, DDS_HANDLE_NIL); }, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE},
      {"unregister_instance", [&] { return w->unregister_instance(key, h); }, DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE},
      {"dispose_w_timestamp", [&] { return w->dispose_w_timestamp(key, DDS_HANDLE_NIL, later); },
       DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE},
      {"unregister_instance_w_timestamp", [&] { return w->unregister_instance_w_timestamp(key, DDS_HANDLE_NIL, later); },
       DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE},
      {"dispose_w_params", [&] { return w->dispose_w_params(key, params); }, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE},
      {"unregister_instance_w_params", [&] { return w->unregister_instance_w_params(key, params); },
       DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.form);
    // The instance alive again before each change, by a registration and a sample of the key.
    EXPECT_TRUE(w->register_instance(key).isValid);
    Sample alive;
    alive.key = DDS_String_dup(key);
    // Only KeyedString has a text as its value. The condition depends on a template parameter, so
    // for KeyedOctets the assignment is dropped at compile time, and that sample goes out with the
    // payload it was constructed with.
    if constexpr (std::is_same_v<Sample, DDS_KeyedString>) alive.value = DDS_String_dup("alive");
    ASSERT_EQ(w->write(alive, DDS_HANDLE_NIL), DDS_RETCODE_OK);
    ASSERT_EQ(k.call(), DDS_RETCODE_OK);
    std::vector<DDS_InstanceStateKind> states;
    // Two entries are due for each form, the live sample and the notice of the change.
    BuiltinKeyedEndpointsTest::takeAllFor<Reader, Seq>(r, 2, [&](const Sample &, const DDS_SampleInfo &info) {
      states.push_back(info.instance_state);
    });
    ASSERT_EQ(states.size(), 2u);
    // Only the last state is compared. instance_state tells how the instance stood at the time of
    // the take, so the live sample may already carry the new state if both arrive together, and
    // the old one if they are taken separately.
    EXPECT_EQ(states.back(), k.state);
  }
  EXPECT_STREQ(key, "k1");
}

TEST_F(BuiltinKeyedEndpointsTest, EveryKeyFormOfTheKeyedStringWriterReachesTheInstance) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedString"));
  auto *w = DDSKeyedStringDataWriter::narrow(writer_);
  auto *r = DDSKeyedStringDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  // The types are listed by hand because the sequence and the sample type appear in no parameter.
  keyFormsReachTheInstance<DDSKeyedStringDataWriter, DDSKeyedStringDataReader, DDS_KeyedStringSeq, DDS_KeyedString>(
      this, w, r);
}

TEST_F(BuiltinKeyedEndpointsTest, EveryKeyFormOfTheKeyedOctetsWriterReachesTheInstance) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedOctets"));
  auto *w = DDSKeyedOctetsDataWriter::narrow(writer_);
  auto *r = DDSKeyedOctetsDataReader::narrow(reader_);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  keyFormsReachTheInstance<DDSKeyedOctetsDataWriter, DDSKeyedOctetsDataReader, DDS_KeyedOctetsSeq, DDS_KeyedOctets>(
      this, w, r);
}

TEST_F(BuiltinKeyedEndpointsTest, NarrowGivesTheClassOfTheTopicsTypeOnly) {
  ASSERT_NO_FATAL_FAILURE(endpoints("DDS::KeyedString"));
  ApiLogCapture log;
  // narrow returns the very same object under its typed class, so there is nothing extra to
  // delete.
  EXPECT_EQ(DDSKeyedStringDataReader::narrow(reader_), reader_);
  EXPECT_EQ(DDSKeyedStringDataWriter::narrow(writer_), writer_);
  EXPECT_EQ(DDSKeyedOctetsDataReader::narrow(reader_), nullptr);
  EXPECT_TRUE(log.contains("wrong type reader"));
  EXPECT_EQ(DDSOctetsDataWriter::narrow(writer_), nullptr);
  EXPECT_EQ(DDSKeyedOctetsDataWriter::narrow(writer_), nullptr);
  EXPECT_TRUE(log.contains("wrong type writer"));
  // Drops the messages about wrong types, so the checks below see only what the null arguments
  // cause.
  log.clear();
  EXPECT_EQ(DDSKeyedStringDataReader::narrow(nullptr), nullptr);
  EXPECT_TRUE(log.contains("null reader"));
  EXPECT_EQ(DDSKeyedOctetsDataWriter::narrow(nullptr), nullptr);
  EXPECT_TRUE(log.contains("null writer"));
}

}  // namespace
}  // namespace korvane::test
