// The typed DynamicData reader and writer over real endpoints of one participant: narrow by the
// DynamicData endpoint type whatever name the type was registered under, samples of the topic's
// type from create_data_exp on both sides, an exchange of three samples read back equal by loan,
// and the refusals of create_data_exp when the participant holds no type code for the topic.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_dynamic_data_seq.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/object_dynamic_data_endpoints.h"
#include "korvane/object_dynamic_data_type_support.h"
#include "korvane/object_publisher.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "object_api/tests/reader_fixture.h"
#include "object_api/tests/reading_type.h"

namespace korvane::test {
namespace {

const DDS_DynamicDataTypeProperty_t &kProps = kReadingProps;

class DynamicDataEndpointsTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ASSERT_NE(type_.tc(), nullptr);
    p_ = participant();
    ASSERT_NE(p_, nullptr);
    pub_ = p_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    sub_ = p_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(pub_, nullptr);
    ASSERT_NE(sub_, nullptr);
  }
  void TearDown() override {
    // The supports outlive the participant's contents, which the fixture deletes first.
    ReaderFixture::TearDown();
  }
  DDSTopic *topic(const char *name, const char *type_name) {
    return p_->create_topic(name, type_name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDSDataWriter *writer(DDSTopic *t) {
    DDS_DataWriterQos wq;
    EXPECT_EQ(pub_->get_default_datawriter_qos(wq), DDS_RETCODE_OK);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    return pub_->create_datawriter(t, wq, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDSDataReader *reader(DDSTopic *t) {
    DDS_DataReaderQos rq;
    reliableQos(rq);
    DDSDataReader *r = sub_->create_datareader(t, rq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos_finalize(&rq);
    return r;
  }

  ReadingType type_;
  DDSDynamicDataTypeSupport support_{type_.tc(), kProps};
  DDSDomainParticipant *p_ = nullptr;
  DDSPublisher *pub_ = nullptr;
  DDSSubscriber *sub_ = nullptr;
};

TEST_F(DynamicDataEndpointsTest, ThreeSamplesFromCreateDataExpArriveEqualMemberByMember) {
  ASSERT_EQ(support_.register_type(p_, "Reading"), DDS_RETCODE_OK);
  DDSTopic *t = topic("Readings", "Reading");
  ASSERT_NE(t, nullptr);
  DDSDynamicDataWriter *w = DDSDynamicDataWriter::narrow(writer(t));
  DDSDynamicDataReader *r = DDSDynamicDataReader::narrow(reader(t));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    DDS_PublicationMatchedStatus matched;
    ASSERT_EQ(w->get_publication_matched_status(matched), DDS_RETCODE_OK);
    if (matched.current_count >= 1) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<DDS_DynamicData *> sent;
  for (DDS_Long i = 1; i <= 3; ++i) {
    DDS_DynamicData *sample = w->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_NE(sample, nullptr);
    sent.push_back(sample);
    ASSERT_EQ(sample->set_long("id", 0, i), DDS_RETCODE_OK);
    ASSERT_EQ(sample->set_long("value", 0, 100 * i), DDS_RETCODE_OK);
    ASSERT_EQ(w->write(*sample, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  DDS_DynamicDataSeq data;
  DDS_SampleInfoSeq infos;
  DDS_ReturnCode_t rc = DDS_RETCODE_NO_DATA;
  while ((rc = r->read(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                       DDS_ANY_INSTANCE_STATE)) == DDS_RETCODE_OK &&
         data.length() < 3) {
    ASSERT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (; rc == DDS_RETCODE_NO_DATA; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    rc = r->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_OK && data.length() < 3) {
      ASSERT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);
      rc = DDS_RETCODE_NO_DATA;
    }
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  ASSERT_EQ(data.length(), 3);
  EXPECT_FALSE(data.has_ownership()) << "the reader lends its own samples";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    DDS_Long id = 0, value = 0;
    EXPECT_EQ(data[i].get_long(&id, "id", 0), DDS_RETCODE_OK);
    EXPECT_EQ(data[i].get_long(&value, "value", 0), DDS_RETCODE_OK);
    EXPECT_EQ(id, i + 1);
    EXPECT_EQ(value, 100 * (i + 1));
    EXPECT_TRUE(data[i].equal(sent[static_cast<size_t>(i)]));
  }
  EXPECT_EQ(r->return_loan(data, infos), DDS_RETCODE_OK);
  EXPECT_TRUE(data.has_ownership());
  for (DDS_DynamicData *s : sent) w->delete_data(s);

  // The reader's samples are of the same type.
  DDS_DynamicData *mine = r->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->set_long("value", 0, 5), DDS_RETCODE_OK);
  EXPECT_NE(mine->set_long("absent", 0, 5), DDS_RETCODE_OK);
  r->delete_data(mine);
  r->delete_data(nullptr);
  w->delete_data(nullptr);
}

TEST_F(DynamicDataEndpointsTest, NarrowAcceptsEveryDynamicDataTopicAndNoOther) {
  ASSERT_EQ(support_.register_type(p_, "AnyNameAtAll"), DDS_RETCODE_OK);
  DDSTopic *t = topic("Readings", "AnyNameAtAll");
  DDSTopic *text = topic("Texts", "DDS::String");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(text, nullptr);
  DDSDataWriter *w = writer(t);
  DDSDataReader *r = reader(t);
  DDSDataReader *stringReader = reader(text);
  DDSDataWriter *stringWriter = writer(text);
  ApiLogCapture log;
  EXPECT_EQ(DDSDynamicDataWriter::narrow(w), w);
  EXPECT_EQ(DDSDynamicDataReader::narrow(r), r);
  EXPECT_EQ(DDSDynamicDataReader::narrow(stringReader), nullptr);
  EXPECT_TRUE(log.contains("wrong type reader"));
  EXPECT_EQ(DDSDynamicDataWriter::narrow(stringWriter), nullptr);
  EXPECT_TRUE(log.contains("wrong type writer"));
  EXPECT_EQ(DDSStringDataReader::narrow(r), nullptr);
  log.clear();
  EXPECT_EQ(DDSDynamicDataReader::narrow(nullptr), nullptr);
  EXPECT_TRUE(log.contains("null reader"));
  EXPECT_EQ(DDSDynamicDataWriter::narrow(nullptr), nullptr);
  EXPECT_TRUE(log.contains("null writer"));
  // The name a type was registered under gives the samples of that type.
  DDS_DynamicData *sample = DDSDynamicDataWriter::narrow(w)->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->set_long("id", 0, 1), DDS_RETCODE_OK);
  DDSDynamicDataWriter::narrow(w)->delete_data(sample);
}

// A support of raw bytes registers no type code: neither side can make a sample.
TEST_F(DynamicDataEndpointsTest, WithoutATypeCodeCreateDataExpGivesNullAndSaysWhy) {
  DDSDynamicDataTypeSupport raw(64, DDS_BOOLEAN_FALSE, kProps);
  ASSERT_TRUE(raw.is_valid());
  ASSERT_EQ(raw.register_type(p_, "Raw"), DDS_RETCODE_OK);
  DDSTopic *t = topic("RawTopic", "Raw");
  ASSERT_NE(t, nullptr);
  DDSDynamicDataWriter *w = DDSDynamicDataWriter::narrow(writer(t));
  DDSDynamicDataReader *r = DDSDynamicDataReader::narrow(reader(t));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(r, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(w->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY), nullptr);
  EXPECT_TRUE(log.contains("DDSDynamicDataWriter::create_data_exp"));
  EXPECT_TRUE(log.contains("typecode"));
  log.clear();
  EXPECT_EQ(r->create_data_exp(DDS_DYNAMIC_DATA_DEFAULT_PROPERTY), nullptr);
  EXPECT_TRUE(log.contains("DDSDynamicDataReader::create_data_exp"));
  EXPECT_TRUE(log.contains("typecode"));
  // The endpoints go before the support does.
  EXPECT_EQ(p_->delete_contained_entities(), DDS_RETCODE_OK);
  EXPECT_EQ(raw.unregister_type(p_, "Raw"), DDS_RETCODE_OK);
}

// A type code no sample can hold: no support, and so no registration.
TEST_F(DynamicDataEndpointsTest, APrimitiveTypeCodeMakesNoSupport) {
  DDSDynamicDataTypeSupport primitive(&DDS_g_tc_long, kProps);
  EXPECT_FALSE(primitive.is_valid());
  EXPECT_EQ(primitive.register_type(p_, "Long"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(topic("LongTopic", "Long"), nullptr);
}

}  // namespace
}  // namespace korvane::test
