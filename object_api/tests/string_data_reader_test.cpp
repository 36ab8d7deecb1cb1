// The String reader's next-sample forms: for a bounded String type the next text is copied into
// the caller's buffer; for a type without maximum length nothing is read or taken and the
// caller's buffer (here on the stack, where freeing it would be fatal) is neither freed nor
// replaced.
#include <gtest/gtest.h>

#include <cstring>

#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/object_string_data_reader.h"
#include "object_api/tests/reader_fixture.h"

namespace korvane::test {
namespace {

class StringDataReaderTest : public ReaderFixture {
 protected:
  // A peer's String writer and our String reader of one topic, matched, with two texts written
  // and acknowledged.
  void exchangeOne(bool unbounded, DDSStringDataReader **typed) {
    auto adjust = [unbounded](DDS_DomainParticipantQos *qos) {
      if (unbounded) addTestParticipantProperty(qos, "dds.builtin_type.string.max_size", "2147483647");
    };
    DDSDomainParticipant *b = participant(true, adjust);
    ASSERT_NE(b, nullptr);
    // The writer's type keeps its bound: only the reader's type has none.
    DDS_DomainParticipant *a = peer();
    ASSERT_NE(a, nullptr);
    DDS_DataWriter *writer = peerStringWriter(a, "NextSample");
    ASSERT_NE(writer, nullptr);
    DDSTopic *topic = stringTopic(b, "NextSample");
    ASSERT_NE(topic, nullptr);
    DDS_DataReaderQos rq;
    reliableQos(rq);
    DDSDataReader *reader = b->create_datareader(topic, rq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos_finalize(&rq);
    ASSERT_NE(reader, nullptr);
    *typed = DDSStringDataReader::narrow(reader);
    ASSERT_NE(*typed, nullptr);
    ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
    ASSERT_EQ(writeText(writer, "hello next"), DDS_RETCODE_OK);
    ASSERT_EQ(writeText(writer, "hello again"), DDS_RETCODE_OK);
    const DDS_Duration_t wait = {10, 0};
    ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &wait), DDS_RETCODE_OK);
  }
};

TEST_F(StringDataReaderTest, ABoundedTypesNextTextIsCopiedIntoTheCallersBuffer) {
  DDSStringDataReader *typed = nullptr;
  ASSERT_NO_FATAL_FAILURE(exchangeOne(false, &typed));
  char buffer[1025] = "old";
  DDS_SampleInfo info{};
  EXPECT_EQ(typed->read_next_sample(buffer, info), DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "hello next");
  // The next sample not yet read.
  std::strcpy(buffer, "old");
  EXPECT_EQ(typed->take_next_sample(buffer, info), DDS_RETCODE_OK);
  EXPECT_STREQ(buffer, "hello again");
  EXPECT_EQ(typed->take_next_sample(buffer, info), DDS_RETCODE_NO_DATA);
}

TEST_F(StringDataReaderTest, AnUnboundedTypesNextSampleIsRefusedAndTheBufferKept) {
  DDSStringDataReader *typed = nullptr;
  ASSERT_NO_FATAL_FAILURE(exchangeOne(true, &typed));
  char buffer[64] = "kept";
  DDS_SampleInfo info{};
  EXPECT_EQ(typed->read_next_sample(buffer, info), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(typed->take_next_sample(buffer, info), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_STREQ(buffer, "kept");
  // Nothing was taken: the text is still there for a sequence take.
  DDS_StringSeq texts;
  DDS_SampleInfoSeq infos;
  ASSERT_EQ(typed->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                        DDS_ANY_INSTANCE_STATE),
            DDS_RETCODE_OK);
  ASSERT_EQ(texts.length(), 2);
  EXPECT_STREQ(texts[0], "hello next");
  EXPECT_STREQ(texts[1], "hello again");
  EXPECT_EQ(typed->return_loan(texts, infos), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
