// The lot-state plug-in registered with a participant of the function interface: the 46-byte lot
// state written through its writer arrives at its reader, value for value, with the key hash of
// (lotID, controller) as instance handle; a lot of ten ingredients is refused by the writer; two
// controllers of one lot are two instances.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "apps/generated/chocolate_factory_plugin.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_sample_info_seq.h"
#include "cdr/md5.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

using namespace com::qex::pralinova::generated;

// Sends application samples from a reliable writer to a reliable reader of one participant and
// checks what the reader lends out. SetUp registers the lot type, makes the topic on it, then the
// endpoints, and waits for them to match; the tests rely on that order. A sample is then written,
// acknowledged, taken through takeLoan, checked, and its loan returned. The recipe test reuses the
// participant, the publisher and takeLoan but brings its own type, topic and endpoints, so it
// passes its reader and element size explicitly.
class ChocolateLotStateEndpointsTest : public ReliableEndpointsFixture {
 protected:
  void SetUp() override {
    ReliableEndpointsFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function; without this check the lines
    // below would run on a fixture that was not set up.
    if (HasFatalFailure()) return;
    PRESTypePlugin *plugin = ChocolateLotStatePlugin_new();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(DDS_DomainParticipant_register_type(participant_, ChocolateLotStateTYPENAME, plugin, nullptr),
              DDS_RETCODE_OK);
    // The topic and the endpoints are made after this, so the registration has to stand without
    // the caller's plug-in record.
    ChocolateLotStatePlugin_delete(plugin);
    topic_ = createTopic(participant_, "ChocolateLotState", ChocolateLotStateTYPENAME);
    ASSERT_NE(topic_, nullptr);
    writer_ = makeReliableWriter(publisher_, topic_);
    reader_ = makeReliableReader(topic_);
    ASSERT_NE(writer_, nullptr);
    ASSERT_NE(reader_, nullptr);
    ASSERT_NO_FATAL_FAILURE(awaitMatch(writer_, reader_));
  }

  // Polls every 5 ms for up to 10 s and retries only NO_DATA: any other code, success or error,
  // returns at once, and at the deadline the last NO_DATA does. A null reader means the fixture's
  // own; elementSize has to match the type of the reader used. After OK the caller owes the loan's
  // return with the same array, count and infos.
  DDS_ReturnCode_t takeLoan(DDS_SampleInfoSeq *infos, void ***received, DDS_Long *count,
                            DDS_DataReader *reader = nullptr, size_t elementSize = sizeof(ChocolateLotState)) {
    if (reader == nullptr) reader = reader_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_Boolean loan = DDS_BOOLEAN_FALSE;
      const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
          reader, &loan, received, count, infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, elementSize,
          DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      if (rc != DDS_RETCODE_NO_DATA || std::chrono::steady_clock::now() >= deadline) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  DDS_Topic *topic_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

TEST_F(ChocolateLotStateEndpointsTest, LotStatesArriveWithTheirKeyHashes) {
  ChocolateLotState *sample = ChocolateLotStatePluginSupport_create_data();
  ASSERT_NE(sample, nullptr);
  sample->lotID = 7;
  sample->controller = SUGAR_CONTROLLER;
  std::strcpy(sample->recipeName, "Dark");
  sample->nextController = COCOA_BUTTER_CONTROLLER;
  sample->lotStatus = WAITING_AT_QJ;
  // The element has to exist before the copy below can write into its string.
  ASSERT_TRUE(DDS_StringSeq_set_length(&sample->ingredients, 1));
  std::strcpy(*DDS_StringSeq_get_reference(&sample->ingredients, 0), "Sugar");
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  // The controller is part of the key, so changing it alone makes the second write a second
  // instance of lot 7. Reusing the sample also relies on the first write having taken its value
  // before it returned.
  sample->controller = MILK_CONTROLLER;
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  const DDS_Duration_t longWait = {10, 0};
  // takeLoan returns at the first data it finds; waiting until both samples are acknowledged keeps
  // it from coming back with only one.
  ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer_, &longWait), DDS_RETCODE_OK);

  DDS_SampleInfoSeq infos;
  void **received = nullptr;
  DDS_Long count = 0;
  ASSERT_EQ(takeLoan(&infos, &received, &count), DDS_RETCODE_OK);
  ASSERT_EQ(count, 2);
  // Indexed by controller value, because the order in which the two instances are lent is not
  // assumed.
  bool seen[6] = {};
  for (DDS_Long i = 0; i < count; ++i) {
    const auto *got = static_cast<const ChocolateLotState *>(received[i]);
    EXPECT_EQ(got->lotID, 7);
    EXPECT_STREQ(got->recipeName, "Dark");
    EXPECT_EQ(got->nextController, COCOA_BUTTER_CONTROLLER);
    EXPECT_EQ(got->lotStatus, WAITING_AT_QJ);
    ASSERT_EQ(DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(&got->ingredients)), 1);
    EXPECT_STREQ(DDS_StringSeq_get(const_cast<DDS_StringSeq *>(&got->ingredients), 0), "Sugar");
    // Fatal, because the value indexes seen on the next line and an unexpected one could write
    // outside its six entries.
    ASSERT_TRUE(got->controller == SUGAR_CONTROLLER || got->controller == MILK_CONTROLLER);
    seen[got->controller] = true;
    // Both key members are 32-bit numbers in big-endian order. Their 8 bytes fit the 16-byte hash
    // directly, and the initializer leaves the other 8 at zero: lot 7 with controller 1 gives 0 0
    // 0 7 0 0 0 1, then zeros.
    const unsigned char expected[16] = {0, 0, 0, 7, 0, 0, 0, static_cast<unsigned char>(got->controller)};
    EXPECT_EQ(std::memcmp(DDS_SampleInfoSeq_get_reference(&infos, i)->instance_handle.keyHash, expected, 16), 0);
  }
  EXPECT_TRUE(seen[SUGAR_CONTROLLER] && seen[MILK_CONTROLLER]);
  EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader_, received, count, &infos), DDS_RETCODE_OK);

  // Ten ingredients: the writer's plug-in refuses the sample.
  ASSERT_TRUE(DDS_StringSeq_set_absolute_maximum(&sample->ingredients, 10));
  // Depends on the absolute maximum raised just before, so that the sequence itself accepts ten
  // elements and the refusal is left to the write.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&sample->ingredients, 10, 10));
  // Element 0 still holds "Sugar". Null entries get a text, so that the count is what the write
  // refuses and not a missing string; the copies belong to the sample and go with it.
  for (DDS_Long i = 1; i < 10; ++i) {
    if (DDS_StringSeq_get(&sample->ingredients, i) == nullptr) {
      *DDS_StringSeq_get_reference(&sample->ingredients, i) = DDS_String_dup("Milk");
    }
  }
  EXPECT_NE(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  ChocolateLotStatePluginSupport_destroy_data(sample);
}

TEST_F(ChocolateLotStateEndpointsTest, RecipesArriveWithTheDigestOfTheirName) {
  PRESTypePlugin *plugin = ChocolateRecipePlugin_new();
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(DDS_DomainParticipant_register_type(participant_, ChocolateRecipeTYPENAME, plugin, nullptr),
            DDS_RETCODE_OK);
  ChocolateRecipePlugin_delete(plugin);
  DDS_Topic *topic = createTopic(participant_, "ChocolateRecipes", ChocolateRecipeTYPENAME);
  ASSERT_NE(topic, nullptr);
  DDS_DataWriter *writer = makeReliableWriter(publisher_, topic);
  DDS_DataReader *reader = makeReliableReader(topic);
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));
  ChocolateRecipe *recipe = ChocolateRecipePluginSupport_create_data();
  ASSERT_NE(recipe, nullptr);
  std::strcpy(recipe->recipeName, "Dark");
  ASSERT_TRUE(RecipeStepSeq_set_length(&recipe->steps, 2));
  *RecipeStepSeq_get_reference(&recipe->steps, 0) = RecipeStep{SUGAR_CONTROLLER, 10};
  *RecipeStepSeq_get_reference(&recipe->steps, 1) = RecipeStep{MILK_CONTROLLER, 5};
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, recipe, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  const DDS_Duration_t longWait = {10, 0};
  ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &longWait), DDS_RETCODE_OK);
  DDS_SampleInfoSeq infos;
  void **received = nullptr;
  DDS_Long count = 0;
  ASSERT_EQ(takeLoan(&infos, &received, &count, reader, sizeof(ChocolateRecipe)), DDS_RETCODE_OK);
  ASSERT_EQ(count, 1);
  const auto *got = static_cast<const ChocolateRecipe *>(received[0]);
  EXPECT_STREQ(got->recipeName, "Dark");
  ASSERT_EQ(RecipeStepSeq_get_length(const_cast<RecipeStepSeq *>(&got->steps)), 2);
  EXPECT_EQ(RecipeStepSeq_get_reference(const_cast<RecipeStepSeq *>(&got->steps), 1)->seconds, 5);
  // A string key has no small fixed size, so the handle is the MD5 of the serialized key and not
  // the key itself. Those bytes are the big-endian length 5 (four letters and the terminator),
  // then the characters: 4 + 5 = 9. The steps do not enter the digest.
  const unsigned char key[9] = {0, 0, 0, 5, 'D', 'a', 'r', 'k', 0};
  unsigned char digest[16];
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  QEXCdrMD5_update(&state, key, 9);
  QEXCdrMD5_final(&state, digest);
  EXPECT_EQ(std::memcmp(DDS_SampleInfoSeq_get_reference(&infos, 0)->instance_handle.keyHash, digest, 16), 0);
  EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK);
  ChocolateRecipePluginSupport_destroy_data(recipe);
}

}  // namespace
}  // namespace korvane::test
