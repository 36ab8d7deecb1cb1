// DynamicData samples through real endpoints: a writer and a reader with the type registered
// through the DynamicData type support (one support registered with two participants), for a keyed
// mutable type and a keyed appendable one. Each taken sample serializes to the bytes its written sample did, and its
// instance handle is the key hash the rule gives (the big-endian key in 16 zeroed octets).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "cdr/md5.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_sample_info_seq.h"

namespace korvane::test {
namespace {

using Octets = std::vector<uint8_t>;

// Serializes in two calls: with a null buffer the first only reports the size needed, and the
// second fills a buffer of that size, which is then cut to the length reported back. A failure in
// either call gives an empty vector, so a caller comparing two results has to rule out empty ones
// first.
Octets toCdr(DDS_DynamicData *sample) {
  DDS_UnsignedLong size = 0;
  if (DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) != DDS_RETCODE_OK) return {};
  Octets out(size, 0);
  if (DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(out.data()), &size) != DDS_RETCODE_OK) return {};
  out.resize(size);
  return out;
}


// Adds an appendable struct beside the inherited types. Only "id" carries the key flag, so the
// whole key of an instance is one four-octet long.
struct LocalTypes : ddtest::Types {
  LocalTypes() {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    appendable = keep(DDS_TypeCodeFactory_create_struct_tc_ex(ddtest::factory(), "App", DDS_EXTENSIBLE_EXTENSIBILITY,
                                                              nullptr, &ex));
    ddtest::add(appendable, "id", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
    ddtest::add(appendable, "name", ddtest::NEXT_ID, string8, ddtest::REQUIRED);
    ddtest::add(appendable, "pts", ddtest::NEXT_ID, shortSeq10, ddtest::REQUIRED);
  }
  DDS_TypeCode *appendable = nullptr;
};

// The parameter picks the type under test: 0 for the mutable "M", anything else for the appendable
// "App".
class DynamicDataEndpointsTest : public ReliableEndpointsFixture, public ::testing::WithParamInterface<int> {
 protected:
  ~DynamicDataEndpointsTest() override {
    // After the participants (deleted by the fixture's TearDown): a support outlives its registrations.
    DDS_DynamicDataTypeSupport_delete(support_);
  }

  // Takes until want samples arrived or ten seconds pass; the loan is returned by the caller.
  DDS_ReturnCode_t takeLoan(DDS_DataReader *reader, DDS_SampleInfoSeq *infos, void ***received, DDS_Long *count) {
    // The deadline is fixed once, before the first attempt, so retries share one ten-second
    // budget.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_Boolean loan = DDS_BOOLEAN_FALSE;
      const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
          reader, &loan, received, count, infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_DynamicData),
          DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      // The first result other than "no data" ends the wait, errors included. A successful take
      // may therefore hold only some of the written samples, and the caller has to come back for
      // the rest.
      if (rc != DDS_RETCODE_NO_DATA || std::chrono::steady_clock::now() >= deadline) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  DDS_DynamicDataTypeSupport *support_ = nullptr;
};

TEST_P(DynamicDataEndpointsTest, SamplesArriveWithTheirBytesAndKeyHashes) {
  LocalTypes types;
  const bool mutableKind = GetParam() == 0;
  const DDS_TypeCode *type = mutableKind ? types.m : types.appendable;
  const char *typeName = mutableKind ? "M" : "App";
  const DDS_DynamicDataTypeProperty_t property;
  // Kept in the fixture's member rather than a local, so the support is still deleted when an
  // assertion leaves the test early.
  support_ = DDS_DynamicDataTypeSupport_new(type, &property);
  ASSERT_NE(support_, nullptr);

  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, participant_, typeName), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, other, typeName), DDS_RETCODE_OK);
  // This compares pointers, so the second participant must hand back the support's own type code,
  // not merely an equal one.
  ASSERT_EQ(DDS_DomainParticipant_get_typecode(other, typeName), DDS_DynamicDataTypeSupport_get_data_type(support_));
  DDS_Topic *writeTopic = createTopic(participant_, "DynamicTopic", typeName);
  DDS_Topic *readTopic = writeTopic;
  ASSERT_TRUE(writeTopic != nullptr);
  DDS_Subscriber *subscriber = subscriber_;
  DDS_DataWriter *writer = makeReliableWriter(publisher_, writeTopic);
  // Keep-all history stops newer samples from replacing ones not yet taken. The QoS is finalized
  // before the reader is checked, so it is released even if creation failed.
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *reader = createReader(subscriber, readTopic, &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_TRUE(writer != nullptr && reader != nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));

  std::map<DDS_Long, Octets> written;
  // The ids written are 100, 200 and 300. For the mutable type "inner.a" becomes 41, 42 and 43,
  // and "opt" is 0.5, left unset, then 1.5; for the appendable type the last name is an empty
  // string.
  for (DDS_Long id = 1; id <= 3; ++id) {
    DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support_);
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(DDS_DynamicData_set_long(sample, "id", 0, id * 100), DDS_RETCODE_OK);
    if (mutableKind) {
      ASSERT_EQ(DDS_DynamicData_set_long(sample, "inner.a", 0, id + 40), DDS_RETCODE_OK);
      if (id != 2) {
        ASSERT_EQ(DDS_DynamicData_set_double(sample, "opt", 0, 0.5 * id), DDS_RETCODE_OK);
      }
    } else {
      ASSERT_EQ(DDS_DynamicData_set_string(sample, "name", 0, id == 3 ? "" : "lot"), DDS_RETCODE_OK);
    }
    // The bytes are recorded now because the sample is deleted below. The check for emptiness
    // keeps a failed serialization here from matching a failed one on the reading side.
    written[id * 100] = toCdr(sample);
    ASSERT_FALSE(written[id * 100].empty());
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DynamicDataTypeSupport_delete_data(support_, sample), DDS_RETCODE_OK);
  }
  const DDS_Duration_t longWait = {10, 0};
  ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &longWait), DDS_RETCODE_OK);

  std::map<DDS_Long, bool> seen;
  // Three rounds are enough even if each take yields a single sample, since a round that yields
  // none fails the assertion. Keying by id means a repeated sample does not raise the count.
  for (int round = 0; round < 3 && seen.size() < 3; ++round) {
    DDS_SampleInfoSeq infos;
    void **received = nullptr;
    DDS_Long count = 0;
    ASSERT_EQ(takeLoan(reader, &infos, &received, &count), DDS_RETCODE_OK);
    for (DDS_Long i = 0; i < count; ++i) {
      auto *got = static_cast<DDS_DynamicData *>(received[i]);
      DDS_Long id = 0;
      ASSERT_EQ(DDS_DynamicData_get_long(got, &id, "id", 0), DDS_RETCODE_OK);
      // Checked before the lookup below, because indexing the map with an unknown id would insert
      // an empty entry.
      ASSERT_EQ(written.count(id), 1u) << id;
      seen[id] = true;
      EXPECT_EQ(toCdr(got), written[id]) << id;
      // Sample 200 was written without "opt", so reading it must fail rather than yield a default
      // value.
      if (mutableKind && id == 200) {
        DDS_Double opt = 0;
        EXPECT_NE(DDS_DynamicData_get_double(got, &opt, "opt", 0), DDS_RETCODE_OK);
      }
      // The key hash by the rule, from hand-written key bytes: the appendable type's key is its
      // big-endian long in 16 zeroed octets; the mutable type's key form carries the parameter
      // header and the sentinel, so its maximum exceeds 16 octets and it is hashed with MD5.
      const auto v = static_cast<uint32_t>(id);
      // Shifting gives big-endian order on any host: id 300 is 0x12C and becomes 00 00 01 2C.
      const uint8_t be[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v)};
      unsigned char expected[16] = {};
      if (mutableKind) {
        char key[12] = {0x00, 0x0A, 0x00, 0x04, 0, 0, 0, 0, 0x7F, 0x02, 0x00, 0x00};
        // The key value replaces the four zero octets at offset 4; the octets around it are the
        // same for each id.
        std::memcpy(key + 4, be, 4);
        QEXCdrStream s;
        QEXCdrStream_init(&s);
        QEXCdrStream_set(&s, key, sizeof key);
        QEXCdrStream_resetPosition(&s);
        // The key was filled in directly, not written through the stream, so the position is moved
        // past all 12 octets by hand before the digest is computed.
        QEXCdrStream_incrementCurrentPosition(&s, sizeof key);
        QEXCdrStream_computeMD5(&s, expected);
      } else {
        // The other twelve octets stay zero from the initializer, so id 300 expects 00 00 01 2C
        // followed by zeros.
        std::memcpy(expected, be, 4);
      }
      EXPECT_EQ(std::memcmp(DDS_SampleInfoSeq_get_reference(&infos, i)->instance_handle.keyHash, expected, 16), 0)
          << id;
    }
    // Returned in each round, after the last use of the samples and infos, as the next round takes
    // into fresh variables.
    EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK);
  }
  EXPECT_EQ(seen.size(), 3u);
}

// The suffixes follow the same mapping as the test body, 0 being the mutable type, and use only
// letters because test names may not contain spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, DynamicDataEndpointsTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return info.param == 0 ? std::string("KeyedMutable") : std::string("KeyedAppendable");
                         });

}  // namespace
}  // namespace korvane::test
