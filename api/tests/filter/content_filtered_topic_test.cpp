// The content-filtered topic over a participant of the factory: its accessors, the parameter
// block handed to the presentation layer, the changes of expression and parameters (refused ones
// keep the filter in force), the list editors, the readers it filters for, its deletion and the
// finalize entry that hands its user object on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/domain/topic_description.h"
#include "api/filter/content_filtered_topic.h"
#include "api/filter/filter_parameter_block.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_string.h"
#include "presentation/service/core/service_listener_records.h"
#include "rtps/tests/rtps_log_capture.h"

namespace korvane::test {
namespace {

struct Params {
  DDS_StringSeq seq;
  explicit Params(const std::vector<const char *> &values) {
    if (!values.empty()) {
      EXPECT_TRUE(DDS_StringSeq_from_string_array(&seq, values.data(), static_cast<DDS_Long>(values.size())));
    }
  }
};

std::vector<std::string> valuesOf(DDS_StringSeq *seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) {
    const char *v = DDS_StringSeq_get(seq, i);
    out.push_back(v != nullptr ? v : "(null)");
  }
  return out;
}

// A filter class that passes everything and takes any expression and parameters: the list
// editors' texts need not be valid SQL.
DDS_ReturnCode_t acceptCompile(void *, void **compiled, const char *, const DDS_StringSeq *, const DDS_TypeCode *,
                               const char *, void *) {
  *compiled = nullptr;
  return DDS_RETCODE_OK;
}
DDS_Boolean acceptEvaluate(void *, void *, const void *, const DDS_FilterSampleInfo *) { return DDS_BOOLEAN_TRUE; }

class ContentFilteredTopicTest : public ReliableEndpointsFixture {
 protected:
  void TearDown() override {
    for (auto it = filtered_.rbegin(); it != filtered_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(participant_, *it), DDS_RETCODE_OK);
    }
    filtered_.clear();
    ReliableEndpointsFixture::TearDown();
  }
  DDS_ContentFilteredTopic *create(const char *name, const char *expression, const std::vector<const char *> &params,
                                   const char *filterName = "DDSSQL") {
    Params p(params);
    DDS_ContentFilteredTopic *topic = DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
        participant_, name, keyedTopic_, expression, &p.seq, filterName);
    if (topic != nullptr) filtered_.push_back(topic);
    return topic;
  }
  void forgetFiltered(DDS_ContentFilteredTopic *topic) {
    filtered_.erase(std::remove(filtered_.begin(), filtered_.end(), topic), filtered_.end());
  }
  std::vector<std::string> parametersOf(DDS_ContentFilteredTopic *topic) {
    DDS_StringSeq out;
    EXPECT_EQ(DDS_ContentFilteredTopic_get_expression_parameters(topic, &out), DDS_RETCODE_OK);
    return valuesOf(&out);
  }
  DDS_ContentFilteredTopic *acceptingTopic(const char *parameter) {
    if (!acceptingRegistered_) {
      DDS_ContentFilter filter{};
      filter.compile = &acceptCompile;
      filter.evaluate = &acceptEvaluate;
      EXPECT_EQ(DDS_DomainParticipant_register_contentfilter(participant_, "ACCEPTING", &filter), DDS_RETCODE_OK);
      acceptingRegistered_ = true;
    }
    return create(("Accepting" + std::to_string(filtered_.size())).c_str(), "anything", {parameter}, "ACCEPTING");
  }

  // Writes a sample of the keyed string type with the key given.
  static void writeKey(DDS_DataWriter *writer, const char *key) {
    DDS_KeyedString sample;
    sample.key = DDS_String_dup(key);
    sample.value = DDS_String_dup("v");
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }
  // Takes what the reader holds and appends the keys, in order; false when it held nothing.
  static bool takeKeys(DDS_DataReader *reader, std::vector<std::string> *keys) {
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    const DDS_ReturnCode_t rc = KeyedStringTypedReader::readOrTake(
        KeyedStringTypedReader::narrow(reader), &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
        DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc != DDS_RETCODE_OK) {
      EXPECT_EQ(rc, DDS_RETCODE_NO_DATA);
      return false;
    }
    for (DDS_Long i = 0; i < DDS_KeyedStringSeq_get_length(&data); ++i) {
      keys->push_back(DDS_KeyedStringSeq_get_reference(&data, i)->key);
    }
    EXPECT_EQ(KeyedStringTypedReader::returnLoan(KeyedStringTypedReader::narrow(reader), &data, &infos),
              DDS_RETCODE_OK);
    return true;
  }

  std::vector<DDS_ContentFilteredTopic *> filtered_;
  bool acceptingRegistered_ = false;
};

TEST_F(ContentFilteredTopicTest, DescribesItselfAsATopicOfItsRelatedTopicsType) {
  DDS_ContentFilteredTopic *topic = create("Filtered", "key = %0", {"'k1'"});
  ASSERT_NE(topic, nullptr);
  DDS_TopicDescription *description = DDS_ContentFilteredTopic_as_topicdescription(topic);
  EXPECT_EQ(DDS_ContentFilteredTopic_narrow(description), topic);
  EXPECT_EQ(DDS_ContentFilteredTopic_narrow(DDS_Topic_as_topicdescription(keyedTopic_)), nullptr);
  EXPECT_EQ(DDS_ContentFilteredTopic_narrow(nullptr), nullptr);
  EXPECT_EQ(DDS_ContentFilteredTopic_get_related_topic(topic), keyedTopic_);
  EXPECT_EQ(DDS_ContentFilteredTopic_get_participant(topic), participant_);
  EXPECT_EQ(DDS_TopicDescription_get_participant(description), participant_);
  EXPECT_STREQ(DDS_TopicDescription_get_name(description), "Filtered");
  EXPECT_STREQ(DDS_TopicDescription_get_type_name(description), kKeyedType);
  EXPECT_STREQ(DDS_ContentFilteredTopic_get_filter_class_name(topic), "DDSSQL");
  EXPECT_STREQ(DDS_ContentFilteredTopic_get_filter_expression(topic), "key = %0");
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'k1'"}));
  // The participant's lookup finds the same record.
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(participant_, "Filtered"), description);
}

TEST(FilterParameterBlockTest, HoldsThePointersThenTheTextsAlignedForPointers) {
  Params two({"ab", "c"});
  size_t size = 0;
  ASSERT_TRUE(DDS_FilterParameterBlock_sizeI(&two.seq, &size));
  EXPECT_EQ(size, 2 * sizeof(char *) + 5);  // 21 octets with 8-octet pointers
  char **block = nullptr;
  DDS_Long count = -1;
  ASSERT_EQ(DDS_FilterParameterBlock_createI(&two.seq, &block, &count), DDS_RETCODE_OK);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(char *), 0u);
  const char *texts = reinterpret_cast<const char *>(block) + 2 * sizeof(char *);
  EXPECT_EQ(block[0], texts);
  EXPECT_EQ(block[1], texts + 3);
  EXPECT_EQ(std::memcmp(texts, "ab\0c\0", 5), 0);
  DDS_FilterParameterBlock_deleteI(block);

  Params none({});
  ASSERT_EQ(DDS_FilterParameterBlock_createI(&none.seq, &block, &count), DDS_RETCODE_OK);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(count, 0);

  Params withNull({"a", "b"});
  DDS_String_free(*DDS_StringSeq_get_reference(&withNull.seq, 1));
  *DDS_StringSeq_get_reference(&withNull.seq, 1) = nullptr;
  EXPECT_FALSE(DDS_FilterParameterBlock_sizeI(&withNull.seq, &size));
  EXPECT_EQ(DDS_FilterParameterBlock_createI(&withNull.seq, &block, &count), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(block, nullptr);
}

// A content-filtered topic's name is one of the participant's topic descriptions: empty, or
// already held by a topic (its related one, another, or one of the built-in ones) or by another
// content-filtered topic, it is refused, in both forms of creation, and nothing is made; nor is a
// topic made under a content-filtered topic's name.
TEST_F(ContentFilteredTopicTest, ANameThatIsEmptyOrInUseIsRefused) {
  ASSERT_NE(create("First", "key = 'a'", {}), nullptr);
  ASSERT_NE(DDS_DomainParticipant_lookup_topicdescription(participant_, "DCPSParticipant"), nullptr);
  Params none({});
  struct Row {
    const char *what;
    const char *name;
    const char *message;
  } rows[] = {
      {"null", nullptr, "Bad parameter: name"},
      {"empty", "", "Bad parameter: name"},
      {"the related topic's", kKeyedTopic, "topic name in use: KeyedTopic"},
      {"another topic's", kStringTopic, "topic name in use: StringTopic"},
      {"a built-in topic's", "DCPSParticipant", "topic name in use: DCPSParticipant"},
      {"another content-filtered topic's", "First", "topic name in use: First"},
  };
  for (const Row &row : rows) {
    for (bool withFilter : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.what << (withFilter ? ", with a filter name" : ""));
      ApiLogCapture log;
      DDS_ContentFilteredTopic *topic =
          withFilter ? DDS_DomainParticipant_create_contentfilteredtopic_with_filter(
                           participant_, row.name, keyedTopic_, "key = 'a'", &none.seq, "DDSSQL")
                     : DDS_DomainParticipant_create_contentfilteredtopic(participant_, row.name, keyedTopic_,
                                                                         "key = 'a'", &none.seq);
      EXPECT_EQ(topic, nullptr);
      if (topic != nullptr) filtered_.push_back(topic);
      EXPECT_TRUE(log.contains(row.message)) << log.text();
    }
  }
  // Only the first one was made, and the names still lead where they did.
  DDS_ContentFilteredTopicSeq all;
  ASSERT_EQ(DDS_DomainParticipant_get_contentfilteredtopics(participant_, &all), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ContentFilteredTopicSeq_get_length(&all), 1);
  DDS_ContentFilteredTopicSeq_finalize(&all);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(participant_, kKeyedTopic),
            DDS_Topic_as_topicdescription(keyedTopic_));
  EXPECT_NE(create("Second", "key = 'b'", {}), nullptr) << "a free name is taken";
  // Nor does a topic take a content-filtered topic's name.
  {
    ApiLogCapture log;
    const char *typeName = DDS_TopicDescription_get_type_name(DDS_Topic_as_topicdescription(keyedTopic_));
    DDS_Topic *topic = DDS_DomainParticipant_create_topic(participant_, "First", typeName, &DDS_TOPIC_QOS_DEFAULT,
                                                          nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_EQ(topic, nullptr);
    if (topic != nullptr) {
      EXPECT_EQ(DDS_DomainParticipant_delete_topic(participant_, topic), DDS_RETCODE_OK);
    }
    EXPECT_TRUE(log.contains("topic name in use: First")) << log.text();
    DDS_TopicDescription *first = DDS_DomainParticipant_lookup_topicdescription(participant_, "First");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(DDS_ContentFilteredTopic_narrow(first), nullptr) << "the name still leads to the filtered topic";
  }
}

TEST_F(ContentFilteredTopicTest, RefusedChangesKeepTheExpressionAndParameters) {
  DDS_ContentFilteredTopic *topic = create("Changing", "key = %0", {"'k1'"});
  ASSERT_NE(topic, nullptr);
  std::vector<std::string> many(101, "'x'");
  std::vector<const char *> manyPointers;
  for (const std::string &s : many) manyPointers.push_back(s.c_str());
  Params tooMany(manyPointers);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ContentFilteredTopic_set_expression_parameters(topic, &tooMany.seq), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("filter_parameters length not in range [0,100]"), 1);
  }
  Params one({"'k2'"});
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ContentFilteredTopic_set_expression(topic, nullptr, &one.seq), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("Bad parameter: expression"), 1);
  }
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression_parameters(topic, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression_parameters(nullptr, &one.seq), DDS_RETCODE_BAD_PARAMETER);
  // An expression that does not compile.
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression(topic, "key = = %0", &one.seq), DDS_RETCODE_ERROR);
  // Too few parameters for the expression.
  Params none({});
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression_parameters(topic, &none.seq), DDS_RETCODE_ERROR);
  EXPECT_STREQ(DDS_ContentFilteredTopic_get_filter_expression(topic), "key = %0");
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'k1'"}));

  // Accepted: the parameters alone keep the expression; a new expression takes its own.
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression_parameters(topic, &one.seq), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_ContentFilteredTopic_get_filter_expression(topic), "key = %0");
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'k2'"}));
  Params two({"'a'", "'b'"});
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression(topic, "key = %0 OR value = %1", &two.seq), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_ContentFilteredTopic_get_filter_expression(topic), "key = %0 OR value = %1");
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'a'", "'b'"}));
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression(topic, "key = 'fixed'", &none.seq), DDS_RETCODE_OK);
  EXPECT_TRUE(parametersOf(topic).empty());
}

TEST_F(ContentFilteredTopicTest, ParametersGoIntoTheCallersSequence) {
  DDS_ContentFilteredTopic *topic = create("Reading", "key = %0 OR value = %1", {"'a'", "'bcd'"});
  ASSERT_NE(topic, nullptr);
  // Lent element strings receive copies.
  char first[8] = "xxxxxxx";
  char second[8] = "xxxxxxx";
  char *slots[2] = {first, second};
  DDS_StringSeq lent;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, slots, 0, 2));
  EXPECT_EQ(DDS_ContentFilteredTopic_get_expression_parameters(topic, &lent), DDS_RETCODE_OK);
  EXPECT_STREQ(first, "'a'");
  EXPECT_STREQ(second, "'bcd'");
  EXPECT_TRUE(DDS_StringSeq_unloan(&lent));
  // A lent string shorter than its parameter is refused and left as it was (on the heap, so an
  // overrun shows under the address sanitizer).
  std::vector<char> shortOne(2, '\0');
  shortOne[0] = 'y';
  char *shortSlots[2] = {first, shortOne.data()};
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, shortSlots, 0, 2));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ContentFilteredTopic_get_expression_parameters(topic, &lent), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(log.count("Out of resources for loaned element"), 1);
  }
  EXPECT_STREQ(shortOne.data(), "y");
  EXPECT_TRUE(DDS_StringSeq_unloan(&lent));
  // A loaned sequence too short for them.
  char *one[1] = {first};
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, one, 0, 1));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ContentFilteredTopic_get_expression_parameters(topic, &lent), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(log.count("error setting parameters sequence length to 2"), 1);
  }
  EXPECT_TRUE(DDS_StringSeq_unloan(&lent));
  EXPECT_EQ(DDS_ContentFilteredTopic_get_expression_parameters(topic, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_ContentFilteredTopic_get_expression_parameters(nullptr, &lent), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(ContentFilteredTopicTest, ListEditorsAppendAndRemoveWholeItems) {
  struct Row {
    const char *before;
    bool append;
    const char *value;
    const char *after;
  };
  const Row rows[] = {
      {"'a,b'", true, "c", "'a,b,c'"},   {"'a'", true, "'b'", "'a,b'"},    {"''", true, "x", "'x'"},
      {"a", true, "b", "a,b"},           {"", true, "'x'", "x"},           {"'a,b,c'", false, "'b'", "'a,c'"},
      {"'a,b'", false, "a", "'b'"},      {"'a'", false, "a", "''"},         {"x", false, "x", ""},
      {"'ab,b'", false, "b", "'ab'"},    {"'a,b'", false, "z", "'a,b'"},   {"'ab,cd'", false, "b", "'ab,cd'"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.before) + (row.append ? " + " : " - ") + row.value);
    DDS_ContentFilteredTopic *topic = acceptingTopic(row.before);
    ASSERT_NE(topic, nullptr);
    const DDS_ReturnCode_t rc = row.append ? DDS_ContentFilteredTopic_append_to_expression_parameter(topic, 0, row.value)
                                           : DDS_ContentFilteredTopic_remove_from_expression_parameter(topic, 0, row.value);
    EXPECT_EQ(rc, DDS_RETCODE_OK);
    EXPECT_EQ(parametersOf(topic), std::vector<std::string>({row.after}));
  }
  DDS_ContentFilteredTopic *topic = acceptingTopic("'a'");
  ASSERT_NE(topic, nullptr);
  // A null value changes nothing; an index beyond the parameters is refused.
  EXPECT_EQ(DDS_ContentFilteredTopic_append_to_expression_parameter(topic, 0, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ContentFilteredTopic_remove_from_expression_parameter(topic, 0, nullptr), DDS_RETCODE_OK);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ContentFilteredTopic_append_to_expression_parameter(topic, 1, "b"), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_ContentFilteredTopic_remove_from_expression_parameter(topic, -1, "a"), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("Bad parameter: index"), 2);
  }
  EXPECT_EQ(DDS_ContentFilteredTopic_append_to_expression_parameter(nullptr, 0, "b"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'a'"}));
}

TEST_F(ContentFilteredTopicTest, StringMatchTopicsTakeOneListOfPatterns) {
  DDS_ContentFilteredTopic *topic = create("Matching", "key MATCH %0", {"'k1,k2'"}, "DDSSTRINGMATCH");
  ASSERT_NE(topic, nullptr);
  EXPECT_STREQ(DDS_ContentFilteredTopic_get_filter_class_name(topic), "DDSSTRINGMATCH");
  EXPECT_EQ(DDS_ContentFilteredTopic_append_to_expression_parameter(topic, 0, "k3"), DDS_RETCODE_OK);
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'k1,k2,k3'"}));
  EXPECT_EQ(DDS_ContentFilteredTopic_remove_from_expression_parameter(topic, 0, "'k1'"), DDS_RETCODE_OK);
  EXPECT_EQ(parametersOf(topic), std::vector<std::string>({"'k2,k3'"}));
  ApiLogCapture log;
  EXPECT_EQ(create("TwoLists", "key MATCH %0", {"'a'", "'b'"}, "DDSSTRINGMATCH"), nullptr);
  EXPECT_EQ(log.count("bad parameters"), 1);
}

TEST_F(ContentFilteredTopicTest, ReadersReceiveOnlyWhatPassesAndFollowChanges) {
  DDS_ContentFilteredTopic *topic = create("KeyFilter", "key = %0 OR key < 'b'", {"'k5'"});
  ASSERT_NE(topic, nullptr);
  // The reader filters for itself, so that a change applies to the very next sample; a writer
  // that filters for its readers learns a change from the reader's announcement, later.
  DDS_DataWriter *writer = makeReliableWriter(
      publisher_, keyedTopic_, [](DDS_DataWriterQos *wq) { wq->writer_resource_limits.max_remote_reader_filters = 0; });
  ASSERT_NE(writer, nullptr);
  DDS_DataReader *reader = makeUnlistedReliableReader(DDS_ContentFilteredTopic_as_topicdescription(topic));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(DDS_DataReader_get_topicdescription(reader), DDS_ContentFilteredTopic_as_topicdescription(topic));

  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer));
  auto write = [&](const char *key) { writeKey(writer, key); };
  // The keys the reader takes, in order.
  auto take = [&](std::vector<std::string> *keys) { takeKeys(reader, keys); };
  // Writes k1..k9, then the marker (below "b", which every filter here passes); the k-keys the
  // reader received up to the marker, a repeated key once.
  int rounds = 0;
  auto round = [&]() {
    const std::string marker = "a" + std::to_string(++rounds);
    for (int i = 1; i <= 9; ++i) write(("k" + std::to_string(i)).c_str());
    write(marker.c_str());
    std::vector<std::string> keys;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::find(keys.begin(), keys.end(), marker) == keys.end() && std::chrono::steady_clock::now() < deadline) {
      take(&keys);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), marker), keys.end()) << "the marker did not arrive";
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const std::string &k) { return k[0] == 'a'; }),
               keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
  };
  EXPECT_EQ(round(), std::vector<std::string>({"k5"}));
  Params seven({"'k7'"});
  ASSERT_EQ(DDS_ContentFilteredTopic_set_expression_parameters(topic, &seven.seq), DDS_RETCODE_OK);
  EXPECT_EQ(round(), std::vector<std::string>({"k7"}));
  // A change that does not compile leaves the reader filtering as before.
  EXPECT_EQ(DDS_ContentFilteredTopic_set_expression(topic, "key = = %0", &seven.seq), DDS_RETCODE_ERROR);
  EXPECT_EQ(round(), std::vector<std::string>({"k7"}));

  // The topic is not deleted under its reader.
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(participant_, topic), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("!delete PRESContentFilteredTopic"), 1);
  }
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber_, reader), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(participant_, topic), DDS_RETCODE_OK);
  forgetFiltered(topic);
}

// A writer that filters for its readers sends each sample with the filter information of the
// readers it filtered for. A reader that joins later gets the stored samples by repair, among them
// those that passed the first reader's filter (k3, k4): every one must parse, so that the reader
// receives what passes its filter, and the writer goes on sending to both.
TEST_F(ContentFilteredTopicTest, AReaderJoiningAWriterThatFiltersGetsTheStoredSamplesIntact) {
  DDS_ContentFilteredTopic *low = create("LowKeys", "key < %0", {"'k5'"});
  DDS_ContentFilteredTopic *high = create("HighKeys", "key > %0", {"'k2'"});
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  DDS_Long filters = 0;
  DDS_DataWriter *writer = makeReliableWriter(publisher_, keyedTopic_, [&filters](DDS_DataWriterQos *wq) {
    wq->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
    filters = wq->writer_resource_limits.max_remote_reader_filters;
  });
  // The writer filters for its readers (any number of them).
  ASSERT_NE(filters, 0);
  ASSERT_NE(writer, nullptr);
  auto createReader = [&](DDS_ContentFilteredTopic *topic, bool durable) {
    return makeUnlistedReliableReader(
        DDS_ContentFilteredTopic_as_topicdescription(topic),
        [durable](DDS_DataReaderQos *rq) { if (durable) rq->durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS; });
  };
  auto matched = [&](int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_PublicationMatchedStatus pub;
      EXPECT_EQ(DDS_DataWriter_get_publication_matched_status(writer, &pub), DDS_RETCODE_OK);
      if (pub.current_count >= count) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  auto write = [&](const char *key) { writeKey(writer, key); };
  // The keys a reader takes until it holds `until`, in order; a bounded wait.
  auto takeUntil = [&](DDS_DataReader *r, const std::string &until) {
    std::vector<std::string> keys;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::find(keys.begin(), keys.end(), until) == keys.end() && std::chrono::steady_clock::now() < deadline) {
      if (!takeKeys(r, &keys)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return keys;
  };
  RtpsLogCapture rtpsLog(QEXLog_LEVEL_ERROR);
  DDS_DataReader *lowReader = createReader(low, false);
  ASSERT_NE(lowReader, nullptr);
  ASSERT_TRUE(matched(1)) << "the writer and the first reader did not match";
  for (int i = 1; i <= 9; ++i) write(("k" + std::to_string(i)).c_str());
  write("a1");
  std::vector<std::string> keys = takeUntil(lowReader, "a1");
  EXPECT_EQ(keys, std::vector<std::string>({"k1", "k2", "k3", "k4", "a1"}));

  // The second reader gets the stored samples that pass its filter, every one by repair.
  DDS_DataReader *highReader = createReader(high, true);
  ASSERT_NE(highReader, nullptr);
  ASSERT_TRUE(matched(2)) << "the writer and the second reader did not match";
  EXPECT_EQ(takeUntil(highReader, "k9"), std::vector<std::string>({"k3", "k4", "k5", "k6", "k7", "k8", "k9"}));
  // Both go on receiving from the writer.
  write("k3");
  write("k7");
  write("a2");
  EXPECT_EQ(takeUntil(lowReader, "a2"), std::vector<std::string>({"k3", "a2"}));
  EXPECT_EQ(takeUntil(highReader, "k7"), std::vector<std::string>({"k3", "k7"}));
  EXPECT_EQ(rtpsLog.count("inline QoS runs past the submessage"), 0) << "the writer sent DATA that does not parse";

  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber_, highReader), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Subscriber_delete_datareader(subscriber_, lowReader), DDS_RETCODE_OK);
}

// The object interface's finalize record: its function gets the topic's user object.
struct FinalizeCalls {
  std::vector<void *> userObjects;
};
void recordFinalize(void *data, void *userObject, REDAWorker *) {
  static_cast<FinalizeCalls *>(data)->userObjects.push_back(userObject);
}

// The participant takes the factory's finalize pairs when it is created.
class ContentFilteredTopicUserObjectTest : public ContentFilteredTopicTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.content_filtered_topic_user_object = {24, 16};
    DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, &record_);
  }
  void TearDown() override {
    DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, nullptr);
    ContentFilteredTopicTest::TearDown();
    // The record is finalized once nothing refers to it any longer, at the latest with the
    // participant.
    // The topic's user object reaches its kind's entry once.
    for (void *userObject : expected_) {
      EXPECT_EQ(std::count(calls_.userObjects.begin(), calls_.userObjects.end(), userObject), 1);
    }
  }
  std::vector<void *> expected_;
  FinalizeCalls calls_;
  DDS_WrapperFinalizeListener record_ = [this] {
    DDS_WrapperFinalizeListener r{};
    r.contentFilteredTopic = {&recordFinalize, &calls_};
    return r;
  }();
};

TEST_F(ContentFilteredTopicUserObjectTest, ADeletedTopicHandsItsUserObjectToTheFinalizeRecord) {
  ASSERT_EQ(factory_->_serviceFinalizeListeners.contentFilteredTopic.finalize, &DDS_ContentFilteredTopic_finalizeI);
  DDS_ContentFilteredTopic *topic = create("WithUserObject", "key = %0", {"'k1'"});
  ASSERT_NE(topic, nullptr);
  void *userObject = DDS_ContentFilteredTopic_get_user_objectI(topic);
  ASSERT_NE(userObject, nullptr);
  EXPECT_EQ(static_cast<char *>(userObject) - reinterpret_cast<char *>(topic),
            static_cast<ptrdiff_t>(REDA_alignSize(sizeof(DDS_ContentFilteredTopic), 16)));
  EXPECT_EQ(DDS_TopicDescription_get_user_objectI(DDS_ContentFilteredTopic_as_topicdescription(topic)), userObject);
  EXPECT_EQ(std::count(calls_.userObjects.begin(), calls_.userObjects.end(), userObject), 0);
  EXPECT_EQ(DDS_DomainParticipant_delete_contentfilteredtopic(participant_, topic), DDS_RETCODE_OK);
  forgetFiltered(topic);
  expected_.push_back(userObject);
}

TEST(ContentFilteredTopicFinalizeTest, TopicsOfInternalTopicsKeepTheirUserObject) {
  FinalizeCalls calls;
  DDS_WrapperFinalizeListener record{};
  record.contentFilteredTopic = {&recordFinalize, &calls};
  DDS_ContentFilteredTopic topic;
  int area = 0;
  topic._userObject = &area;
  topic._isVendorSpecific = DDS_BOOLEAN_TRUE;
  DDS_ContentFilteredTopic_finalizeI(&record, &topic, nullptr);
  EXPECT_TRUE(calls.userObjects.empty());
  topic._isVendorSpecific = DDS_BOOLEAN_FALSE;
  DDS_ContentFilteredTopic_finalizeI(&record, &topic, nullptr);
  DDS_ContentFilteredTopic_finalizeI(nullptr, &topic, nullptr);
  EXPECT_EQ(calls.userObjects, std::vector<void *>({&area}));
}

}  // namespace
}  // namespace korvane::test
