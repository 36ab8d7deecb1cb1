// Read, take and loans through the untyped road, over a writer and a reader of one participant:
// the consistency of the caller's two sequences, loans and their return, copies bounded by the
// caller's buffer, the instance arguments by key kind, the instance look-up and key, and the
// next-sample reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/read_condition.h"
#include "api/seq/typed_sequences.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber_qos.h"

namespace korvane::test {
namespace {

// Builds a handle that names no instance the tests write. The first hash byte is set so that the
// hash is not all zeros, and the validity is taken as given: 1 passes as an ordinary handle, while
// 2 is refused by the instance read as not being 'Non-Secure'.
DDS_InstanceHandle_t handleOfValidity(int32_t validity) {
  DDS_InstanceHandle_t h = DDS_HANDLE_NIL;
  h.keyHash[0] = 9;
  h.isValid = validity;
  return h;
}

// The caller's pair of sequences and what the last read gave back, as a typed reader keeps them.
struct ReadPair {
  DDS_KeyedStringSeq data;
  DDS_SampleInfoSeq infos;
  // Tells the two kinds of result apart. When set, received holds count pointers to samples lent
  // by the reader, and they must be given back; when clear, the samples were copied into the
  // buffer of data.
  DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
  void **received = nullptr;
  DDS_Long count = 0;
};

// Collects the values in a set, so the comparison does not depend on the order in which instances
// are delivered. Repeated samples collapse, which lets a test spot duplicates by comparing the
// size with the number of samples read.
std::set<std::string> valuesOf(ReadPair &p) {
  std::set<std::string> values;
  for (DDS_Long i = 0; i < DDS_KeyedStringSeq_get_length(&p.data); ++i) {
    const char *v = DDS_KeyedStringSeq_get_reference(&p.data, i)->value;
    // Constructing a std::string from a null pointer is undefined, so a sample without a value
    // gets a text of its own and shows up as a mismatch.
    values.insert(v != nullptr ? v : "(null)");
  }
  return values;
}

// Drives the untyped calls the way a typed reader would. read() describes the pair to the library,
// settle() brings the data sequence in line with the result, and returnLoan() undoes a loan. The
// library updates the infos itself but sees the data only as numbers and a buffer, so skipping
// settle() would leave the two sequences out of step and the next read would be refused.
class DataReaderReadTest : public ReliableEndpointsFixture {
 protected:
  void SetUp() override {
    ReliableEndpointsFixture::SetUp();
    // The base SetUp may have failed fatally and returned early; without its publisher and topics
    // nothing below can work.
    if (HasFatalFailure()) return;
    writer_ = makeReliableWriter(publisher_, keyedTopic_);
    ASSERT_NE(writer_, nullptr);
    reader_ = createKeyedReader();
    ASSERT_NE(reader_, nullptr);
    // Samples written before the writer knows the reader never reach it.
    ASSERT_NO_FATAL_FAILURE(awaitMatch(writer_, reader_));
  }

  DDS_DataReader *createKeyedReader(DDS_Topic *topic = nullptr, const char *isolated = nullptr) {
    return makeReliableReader(topic != nullptr ? topic : keyedTopic_, [isolated](DDS_DataReaderQos *rq) {
      if (isolated != nullptr) {
        EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&rq->property, "dds.data_reader.is_isolated", isolated,
                                                           DDS_BOOLEAN_FALSE),
                  DDS_RETCODE_OK);
      }
    });
  }

  // Writes one sample with the nil handle, which in DDS leaves it to the writer to find the
  // instance from the key. The ASSERT returns only from this helper, which is why callers wrap it
  // in ASSERT_NO_FATAL_FAILURE.
  void write(const char *key, const char *value) {
    DDS_KeyedString sample;
    sample.key = DDS_String_dup(key);
    sample.value = DDS_String_dup(value);
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }

  // Writes count samples over keys "key0".. and waits until the reader holds all of them.
  void writeAndAwait(int count) {
    // Sample i has value "v" + i under key "key" + i % 10, so 15 samples put both v0 and v10 under
    // key0. Tests work back from a value to its key by this rule, so changing it here breaks them.
    for (int i = 0; i < count; ++i) {
      ASSERT_NO_FATAL_FAILURE(write(("key" + std::to_string(i % 10)).c_str(), ("v" + std::to_string(i)).c_str()));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      ReadPair p;
      // Polls by reading and not taking, so the samples remain for the test. They are no longer
      // unread afterwards, so a test that depends on the unread state must wait in some other way.
      const DDS_ReturnCode_t rc = read(p, DDS_LENGTH_UNLIMITED, false);
      const DDS_Long got = p.count;
      // The loan goes back in each round, also when too few samples have arrived, since the pair
      // goes out of scope with the round and the reader would be left with samples on loan.
      if (rc == DDS_RETCODE_OK) returnLoan(p);
      if (rc == DDS_RETCODE_OK && got >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the reader did not receive " << count << " samples";
  }

  // Whether the call lends or copies follows from the pair: a fresh one has maximum 0 and gets a
  // loan, one that was given a maximum gets copies in its own buffer. The data sequence is passed
  // as its separate properties, the infos as a whole.
  DDS_ReturnCode_t read(ReadPair &p, DDS_Long maxSamples, bool take, DDS_DataReader *reader = nullptr) {
    DDS_DataReader *r = reader != nullptr ? reader : reader_;
    const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
        r, &p.isLoan, &p.received, &p.count, &p.infos, DDS_KeyedStringSeq_get_length(&p.data),
        DDS_KeyedStringSeq_get_maximum(&p.data), DDS_KeyedStringSeq_has_ownership(&p.data),
        DDS_KeyedStringSeq_get_contiguous_buffer(&p.data), sizeof(DDS_KeyedString), maxSamples, DDS_ANY_SAMPLE_STATE,
        DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, take ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    settle(p, rc, r);
    return rc;
  }

  // What the typed caller does with the result.
  void settle(ReadPair &p, DDS_ReturnCode_t rc, DDS_DataReader *r) {
    // The call sets the length of the infos to zero itself but cannot reach the data sequence, so
    // its old length must be cleared here to keep the two equal.
    if (rc == DDS_RETCODE_NO_DATA) {
      DDS_KeyedStringSeq_set_length(&p.data, 0);
    } else if (rc == DDS_RETCODE_OK && p.isLoan) {
      // The count is used as both length and maximum, and returnLoan() later reads the maximum to
      // tell the reader how many samples come back.
      if (!DDS_KeyedStringSeq_loan_discontiguous(&p.data, reinterpret_cast<DDS_KeyedString **>(p.received), p.count,
                                                 p.count)) {
        // This failure is not fatal on purpose of what follows it: the loan is still handed
        // straight back, because with the data sequence not holding it returnLoan() would have no
        // buffer to pass.
        ADD_FAILURE() << "the data sequence refused the loan";
        DDS_DataReader_return_loan_untypedI(r, p.received, p.count, &p.infos);
      }
    } else if (rc == DDS_RETCODE_OK) {
      // The samples are already in the sequence's buffer, and what is missing is its length. For
      // codes other than these the pair is left as it was.
      EXPECT_TRUE(DDS_KeyedStringSeq_set_length(&p.data, p.count));
    }
  }

  // Gives back the buffer held by the data sequence together with the infos that came with it. A
  // test can name another reader or other infos to provoke a refusal.
  DDS_ReturnCode_t returnLoan(ReadPair &p, DDS_DataReader *reader = nullptr, DDS_SampleInfoSeq *infos = nullptr) {
    DDS_DataReader *r = reader != nullptr ? reader : reader_;
    const DDS_ReturnCode_t rc = DDS_DataReader_return_loan_untypedI(
        r, reinterpret_cast<void **>(DDS_KeyedStringSeq_get_discontiguous_buffer(&p.data)),
        DDS_KeyedStringSeq_get_maximum(&p.data), infos != nullptr ? infos : &p.infos);
    // The data sequence lets go of the buffer only once the reader has accepted it. After a
    // refusal the pair is still on loan, so the same call can be repeated with the right
    // arguments.
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(DDS_KeyedStringSeq_unloan(&p.data));
    }
    return rc;
  }

  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

// Each row breaks one rule of the pair, and the reader holds no samples. Getting a precondition
// error and not NO_DATA shows that the sequences are checked before any samples are looked for.
TEST_F(DataReaderReadTest, InconsistentSequencesRefused) {
  ApiLogCapture log;
  std::vector<DDS_KeyedString> buffer(4);
  // Backs the info sequences that must not own their memory: a sequence that borrows a buffer
  // reports no ownership, as one holding a loan does.
  std::vector<DDS_SampleInfo> infoBuffer(4);
  struct Row {
    const char *what;
    DDS_Long dataLength, dataMax, infoLength, infoMax;
    bool dataOwned, infoOwned;
    DDS_Long maxSamples;
  };
  // The rows follow the struct: lengths and maxima of both sides, who owns its buffer, and how
  // many samples are asked for. The last row has a consistent pair but asks for 5 samples with
  // room for 4, and it is refused, not cut down to 4.
  const Row rows[] = {
      {"lengths differ", 1, 4, 0, 4, true, true, DDS_LENGTH_UNLIMITED},
      {"maxima differ", 0, 4, 0, 3, true, true, DDS_LENGTH_UNLIMITED},
      {"ownership differs", 0, 4, 0, 4, false, true, DDS_LENGTH_UNLIMITED},
      {"ownership differs, the data owning", 0, 4, 0, 4, true, false, DDS_LENGTH_UNLIMITED},
      {"data still on loan", 0, 4, 0, 4, false, false, DDS_LENGTH_UNLIMITED},
      {"more asked than the buffer holds", 0, 4, 0, 4, true, true, 5},
  };
  for (const Row &r : rows) {
    DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
    void **received = nullptr;
    DDS_Long count = 0;
    DDS_SampleInfoSeq infos;
    if (r.infoOwned) {
      ASSERT_TRUE(DDS_SampleInfoSeq_ensure_length(&infos, r.infoLength, r.infoMax));
    } else {
      ASSERT_TRUE(DDS_SampleInfoSeq_loan_contiguous(&infos, infoBuffer.data(), r.infoLength, r.infoMax));
    }
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET,
              DDS_DataReader_read_or_take_untypedI(reader_, &isLoan, &received, &count, &infos, r.dataLength,
                                                   r.dataMax, r.dataOwned ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
                                                   buffer.data(), sizeof(DDS_KeyedString), r.maxSamples,
                                                   DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                                   DDS_BOOLEAN_TRUE))
        << r.what;
    // The memory belongs to infoBuffer, so the sequence must let go of it before it is destroyed
    // at the end of the round.
    if (!r.infoOwned) DDS_SampleInfoSeq_unloan(&infos);
  }
  // One message for each of the six rows: none is refused silently and none is reported twice.
  EXPECT_EQ(static_cast<int>(std::size(rows)), log.count("INTERNAL ERROR: precondition not met")) << log.text();

  // A condition of another reader.
  DDS_DataReader *other = createKeyedReader();
  ASSERT_NE(other, nullptr);
  // Everything but the reader is zero, so the call has to refuse it on the comparison of readers,
  // before it relies on anything else in the condition.
  DDS_ReadCondition foreign{};
  foreign._reader = other;
  ReadPair p;
  for (const DDS_Boolean take : {DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE}) {
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET,
              DDS_DataReader_read_or_take_w_condition_untypedI(
                  reader_, &p.isLoan, &p.received, &p.count, &p.infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
                  sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED, &foreign, take))
        << (take ? "take" : "read");
  }
}

TEST_F(DataReaderReadTest, ArgumentsCheckedBeforeState) {
  ApiLogCapture log;
  ReadPair p;
  // A null out argument, then a copy without a buffer.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DataReader_read_or_take_untypedI(reader_, nullptr, &p.received, &p.count, &p.infos, 0, 0,
                                                 DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_KeyedString), 1,
                                                 DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                                 DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("Bad parameter: is_loan")) << log.text();
  // The call below passes a data maximum of 2, and the infos must have the same or the pair would
  // be refused as inconsistent first. That leaves the null buffer as the one fault, which counts
  // here because a maximum above zero asks for copies.
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&p.infos, 2));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DataReader_read_or_take_untypedI(reader_, &p.isLoan, &p.received, &p.count, &p.infos, 0, 2,
                                                 DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_KeyedString), 1,
                                                 DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                                 DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("data_seq_contiguous_buffer_for_copy")) << log.text();
}

TEST_F(DataReaderReadTest, NoDataLeavesLengthZero) {
  ReadPair p;
  // Both sequences start at length 3, so finding zero afterwards shows that the read reset them
  // and did not just leave them empty. Their old length does not stand in the way of the read, as
  // the two agree.
  ASSERT_TRUE(DDS_KeyedStringSeq_ensure_length(&p.data, 3, 4));
  ASSERT_TRUE(DDS_SampleInfoSeq_ensure_length(&p.infos, 3, 4));
  EXPECT_EQ(DDS_RETCODE_NO_DATA, read(p, DDS_LENGTH_UNLIMITED, true));
  EXPECT_EQ(0, DDS_SampleInfoSeq_get_length(&p.infos));
  EXPECT_EQ(0, DDS_KeyedStringSeq_get_length(&p.data));
  // With no samples there is no loan, so the infos keep the buffer they came with and nothing has
  // to be returned.
  EXPECT_TRUE(DDS_SampleInfoSeq_has_ownership(&p.infos));
}

// Follows one loan through its life: taken into an empty pair, defended against a second read and
// two wrong returns, given back once, and refused when given back again.
TEST_F(DataReaderReadTest, LoanAndReturn) {
  ASSERT_NO_FATAL_FAILURE(writeAndAwait(3));
  ReadPair p;
  ASSERT_EQ(DDS_RETCODE_OK, read(p, DDS_LENGTH_UNLIMITED, true));
  EXPECT_TRUE(p.isLoan);
  EXPECT_EQ(3, p.count);
  EXPECT_EQ(3, DDS_SampleInfoSeq_get_length(&p.infos));
  EXPECT_FALSE(DDS_SampleInfoSeq_has_ownership(&p.infos));
  EXPECT_EQ((std::set<std::string>{"v0", "v1", "v2"}), valuesOf(p));
  for (DDS_Long i = 0; i < p.count; ++i) {
    EXPECT_EQ(1, DDS_SampleInfoSeq_get_reference(&p.infos, i)->valid_data);
  }
  // A second read into the lent pair is refused and the loan stays.
  ReadPair again;
  // The out arguments come from a second pair, so the record of the first loan is not overwritten.
  // The sequences described are still those of the first pair, which own nothing, and this is why
  // the call is refused.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET,
            DDS_DataReader_read_or_take_untypedI(
                reader_, &again.isLoan, &again.received, &again.count, &p.infos, DDS_KeyedStringSeq_get_length(&p.data),
                DDS_KeyedStringSeq_get_maximum(&p.data), DDS_KeyedStringSeq_has_ownership(&p.data), nullptr,
                sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE));
  // Another reader's infos, and this reader with infos it did not lend: refused, the loan kept.
  DDS_DataReader *other = createKeyedReader();
  ASSERT_NE(other, nullptr);
  // The infos identify the loan, and this reader did not make it, so it must turn it down even
  // though the buffer and the count are genuine.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, returnLoan(p, other));
  DDS_SampleInfoSeq unrelated;
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, returnLoan(p, nullptr, &unrelated));
  // After two refused returns the infos still have their three entries and still do not own them,
  // so the proper return that follows can succeed.
  EXPECT_EQ(3, DDS_SampleInfoSeq_get_length(&p.infos));
  EXPECT_FALSE(DDS_SampleInfoSeq_has_ownership(&p.infos));
  ASSERT_EQ(DDS_RETCODE_OK, returnLoan(p));
  // Length and maximum are back at zero and ownership is restored on both sides, the state of a
  // fresh pair, so it could take a new loan.
  EXPECT_EQ(0, DDS_SampleInfoSeq_get_length(&p.infos));
  EXPECT_EQ(0, DDS_SampleInfoSeq_get_maximum(&p.infos));
  EXPECT_TRUE(DDS_SampleInfoSeq_has_ownership(&p.infos));
  EXPECT_EQ(0, DDS_KeyedStringSeq_get_maximum(&p.data));
  EXPECT_TRUE(DDS_KeyedStringSeq_has_ownership(&p.data));
  // The loan is gone: returning it again finds no token.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, returnLoan(p));
  // The samples were taken.
  ReadPair after;
  EXPECT_EQ(DDS_RETCODE_NO_DATA, read(after, DDS_LENGTH_UNLIMITED, true));
}

// Works through 15 samples with room for 10 at a time. The first reads leave the samples in place;
// the two takes then remove 10 and 3.
TEST_F(DataReaderReadTest, CopyBoundedByTheCallersMaximum) {
  ASSERT_NO_FATAL_FAILURE(writeAndAwait(15));
  ReadPair p;
  ASSERT_TRUE(DDS_KeyedStringSeq_set_maximum(&p.data, 10));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&p.infos, 10));
  // A request above the maximum is refused as a whole and leaves the pair unchanged, which is why
  // the same pair can be used on the next line.
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, read(p, 11, false));
  // Without a limit of its own the call is bounded by the maximum, so 10 of the 15 samples are
  // copied.
  ASSERT_EQ(DDS_RETCODE_OK, read(p, DDS_LENGTH_UNLIMITED, false));
  EXPECT_FALSE(p.isLoan);
  EXPECT_EQ(10, p.count);
  EXPECT_EQ(10, DDS_SampleInfoSeq_get_length(&p.infos));
  EXPECT_TRUE(DDS_SampleInfoSeq_has_ownership(&p.infos));
  // Each copy is whole: its key is the one its value was written under, and no sample comes twice.
  EXPECT_EQ(10u, valuesOf(p).size());
  for (DDS_Long i = 0; i < 10; ++i) {
    const DDS_KeyedString *s = DDS_KeyedStringSeq_get_reference(&p.data, i);
    // Asserted and not merely expected, because the value is parsed below and both pointers are
    // used as strings.
    ASSERT_NE(nullptr, s->value);
    ASSERT_NE(nullptr, s->key);
    // Skips the leading "v" and applies the rule of writeAndAwait(): "v12" gives 12, and 12 % 10
    // gives "key2". A copy that mixed the fields of two samples would fail here.
    EXPECT_EQ("key" + std::to_string(std::stoi(s->value + 1) % 10), std::string(s->key));
  }
  // A count equal to the maximum takes that many.
  ReadPair ten;
  ASSERT_TRUE(DDS_KeyedStringSeq_set_maximum(&ten.data, 10));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&ten.infos, 10));
  ASSERT_EQ(DDS_RETCODE_OK, read(ten, 10, true));
  EXPECT_EQ(10, ten.count);
  EXPECT_EQ(10, DDS_KeyedStringSeq_get_length(&ten.data));
  // A count below the maximum takes that many.
  ReadPair three;
  ASSERT_TRUE(DDS_KeyedStringSeq_set_maximum(&three.data, 10));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&three.infos, 10));
  // Five samples are left after the ten were taken, and there is room for ten, so getting 3 can
  // only be due to the count asked for.
  ASSERT_EQ(DDS_RETCODE_OK, read(three, 3, true));
  EXPECT_EQ(3, three.count);
}

// A count below DDS_LENGTH_UNLIMITED means nothing: it is refused, where it used to reach the
// presentation reader as "as many as there are" and a copy ran past the caller's buffer.
TEST_F(DataReaderReadTest, NegativeCountRefusedCopyStaysInTheBuffer) {
  ASSERT_NO_FATAL_FAILURE(writeAndAwait(5));
  ApiLogCapture log;
  ReadPair p;
  // Room for 2 while 5 samples are waiting: a count wrongly taken as "no limit" would have more to
  // copy than the buffer holds.
  ASSERT_TRUE(DDS_KeyedStringSeq_set_maximum(&p.data, 2));
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&p.infos, 2));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, read(p, -5, false));
  EXPECT_TRUE(log.contains("Bad parameter: max_samples")) << log.text();
  // The refused call did not disturb the pair. DDS_LENGTH_UNLIMITED is itself negative, -1 in DDS,
  // and stays allowed, giving the 2 samples that fit.
  ASSERT_EQ(DDS_RETCODE_OK, read(p, DDS_LENGTH_UNLIMITED, false));
  EXPECT_EQ(2, p.count);
  EXPECT_EQ(2, DDS_SampleInfoSeq_get_length(&p.infos));
  // A loan with -5 is refused as well.
  ReadPair loan;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, read(loan, -5, true));
}

TEST_F(DataReaderReadTest, InstanceHandlesByKeyKind) {
  ApiLogCapture log;
  ReadPair p;
  const DDS_InstanceHandle_t nil = DDS_HANDLE_NIL;
  // Describes an empty pair that owns its memory, so a refusal can only be due to the handle or
  // the reader. Calling settle() is not needed, as none of the calls made through it is meant to
  // succeed.
  auto readInstance = [&](DDS_DataReader *r, const DDS_InstanceHandle_t *h) {
    return DDS_DataReader_read_or_take_instance_untypedI(
        r, &p.isLoan, &p.received, &p.count, &p.infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_KeyedString),
        DDS_LENGTH_UNLIMITED, h, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_FALSE);
  };
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, readInstance(reader_, nullptr));
  EXPECT_TRUE(log.contains("Bad parameter: a_handle")) << log.text();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, readInstance(reader_, &nil));
  EXPECT_TRUE(log.contains("a_handle (NIL)")) << log.text();
  const DDS_InstanceHandle_t secure = handleOfValidity(2);
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, readInstance(reader_, &secure));
  EXPECT_TRUE(log.contains("Expected 'Non-Secure' instance handle")) << log.text();
  // An ordinary handle, well formed but unknown. Passed to the reader without key it is refused
  // for being a handle at all, as there are no instances to choose from there.
  const DDS_InstanceHandle_t unknown = handleOfValidity(1);

  DDS_DataReader *unkeyed = createReader(subscriber_, stringTopic_);
  ASSERT_NE(unkeyed, nullptr);
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, readInstance(unkeyed, &unknown));
  EXPECT_TRUE(log.contains("a_handle (not NIL)")) << log.text();
  // next_instance takes the nil handle.
  EXPECT_EQ(DDS_RETCODE_NO_DATA,
            DDS_DataReader_read_or_take_next_instance_untypedI(
                reader_, &p.isLoan, &p.received, &p.count, &p.infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
                sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED, &nil, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_FALSE));
}

// Goes from key to handle, from handle back to key, and then takes that one instance; after that
// come the failing look-ups and a reader without key.
TEST_F(DataReaderReadTest, InstanceLookupKeyAndInstanceRead) {
  ASSERT_NO_FATAL_FAILURE(writeAndAwait(4));
  // Only the key is filled in, since a look-up needs nothing else of the sample.
  DDS_KeyedString key;
  key.key = DDS_String_dup("key3");
  const DDS_InstanceHandle_t handle = DDS_DataReader_lookup_instance_untypedI(reader_, &key);
  EXPECT_NE(0, handle.isValid);
  DDS_KeyedString back;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_key_value_untypedI(reader_, &back, &handle));
  EXPECT_STREQ("key3", back.key);
  ReadPair p;
  // Four samples were written under key0 to key3, so the instance of key3 holds v3 alone and
  // exactly one sample must come back. The test calls the library directly here, so it has to call
  // settle() itself before it can use the data.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_read_or_take_instance_untypedI(
                                reader_, &p.isLoan, &p.received, &p.count, &p.infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
                                sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED, &handle, DDS_ANY_SAMPLE_STATE,
                                DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE));
  settle(p, DDS_RETCODE_OK, reader_);
  ASSERT_EQ(1, p.count);
  EXPECT_STREQ("v3", DDS_KeyedStringSeq_get_reference(&p.data, 0)->value);
  EXPECT_EQ(0, std::memcmp(handle.keyHash, DDS_SampleInfoSeq_get_reference(&p.infos, 0)->instance_handle.keyHash, 16));
  EXPECT_EQ(DDS_RETCODE_OK, returnLoan(p));

  DDS_KeyedString missing;
  missing.key = DDS_String_dup("nowhere");
  // The look-up returns a handle and no code, so an invalid handle is how it says that the key is
  // unknown.
  EXPECT_EQ(0, DDS_DataReader_lookup_instance_untypedI(reader_, &missing).isValid);
  ApiLogCapture log;
  const DDS_InstanceHandle_t nil = DDS_HANDLE_NIL;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_key_value_untypedI(reader_, &back, &nil));
  EXPECT_TRUE(log.contains("handle (NIL)")) << log.text();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_key_value_untypedI(reader_, &back, nullptr));
  // The newline tells the null pointer apart from the nil handle before it, whose message goes on
  // with "(NIL)".
  EXPECT_TRUE(log.contains("Bad parameter: handle\n")) << log.text();

  // Without a key: the look-up gives the nil handle and the key is left alone.
  DDS_DataReader *unkeyed = createReader(subscriber_, stringTopic_);
  ASSERT_NE(unkeyed, nullptr);
  // A sample of the string topic is itself a char pointer, so the calls below are given its
  // address.
  char *text = DDS_String_dup("untouched");
  EXPECT_EQ(0, DDS_DataReader_lookup_instance_untypedI(unkeyed, &text).isValid);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_key_value_untypedI(unkeyed, &text, &handle));
  EXPECT_STREQ("untouched", text);
  DDS_String_free(text);
}

TEST_F(DataReaderReadTest, NextSampleCopies) {
  // Written, and awaited without reading them: the next-sample reads take only unread samples.
  ASSERT_NO_FATAL_FAILURE(write("key0", "v0"));
  ASSERT_NO_FATAL_FAILURE(write("key1", "v1"));
  // One deadline for both keys, so the whole wait is bounded by 10 seconds and not by 10 for each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const char *k : {"key0", "key1"}) {
    DDS_KeyedString key;
    key.key = DDS_String_dup(k);
    // A key can be looked up once its first sample has arrived, and looking it up does not mark
    // the sample as read.
    while (DDS_DataReader_lookup_instance_untypedI(reader_, &key).isValid == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << k << " did not arrive";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  DDS_KeyedString sample;
  DDS_SampleInfo info{};
  auto next = [&](DDS_Boolean take) {
    return DDS_DataReader_read_or_take_next_sample_untypedI(reader_, &sample, &info, take);
  };
  ASSERT_EQ(DDS_RETCODE_OK, next(DDS_BOOLEAN_FALSE));
  ASSERT_NE(nullptr, sample.value);
  // Copied out because the next call writes into the same sample.
  const std::string first = sample.value;
  EXPECT_EQ(1, info.valid_data);
  // The first sample now counts as read, so this call must move on to the other one even though
  // the first was not removed.
  ASSERT_EQ(DDS_RETCODE_OK, next(DDS_BOOLEAN_TRUE));
  ASSERT_NE(nullptr, sample.value);
  // Compared as a set, since either key may come first. Had the same sample been delivered twice,
  // the set would have one element.
  EXPECT_EQ((std::set<std::string>{"v0", "v1"}), (std::set<std::string>{first, sample.value}));
  // One was read, the other taken: no unread sample is left.
  EXPECT_EQ(DDS_RETCODE_NO_DATA, next(DDS_BOOLEAN_TRUE));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DataReader_read_or_take_next_sample_untypedI(reader_, nullptr, &info, DDS_BOOLEAN_TRUE));
}

// Sends each kind of call to a reader that was never enabled. The calls with a return code answer
// NOT_ENABLED, while the look-up can only give back an invalid handle.
TEST_F(DataReaderReadTest, DisabledReaderAnswersNotEnabled) {
  DDS_Subscriber *quiet = createQuietSubscriber();
  ASSERT_NE(quiet, nullptr);
  DDS_DataReader *r = createReader(quiet, keyedTopic_);
  ASSERT_NE(r, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(&r->_entity));
  ReadPair p;
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, read(p, DDS_LENGTH_UNLIMITED, false, r));
  // An enabled reader answers a return without a loan with PRECONDITION_NOT_MET, so this code
  // shows that the enabled state is checked before the loan is looked for.
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, returnLoan(p, r));
  DDS_KeyedString key;
  key.key = DDS_String_dup("key1");
  EXPECT_EQ(0, DDS_DataReader_lookup_instance_untypedI(r, &key).isValid);
  // Looks valid, so that the call gets past its check of the handle and reaches the check of the
  // enabled state.
  const DDS_InstanceHandle_t some = handleOfValidity(1);
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED, DDS_DataReader_get_key_value_untypedI(r, &key, &some));
  DDS_SampleInfo info{};
  EXPECT_EQ(DDS_RETCODE_NOT_ENABLED,
            DDS_DataReader_read_or_take_next_sample_untypedI(r, &key, &info, DDS_BOOLEAN_TRUE));
  // The enabled check comes after the argument checks.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, read(p, -2, false, r));
}

}  // namespace
}  // namespace korvane::test
