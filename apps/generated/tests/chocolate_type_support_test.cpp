// The type supports and typed endpoints of the two application types over the object interface:
// registration and its ownership of the type-support object (repeated, refused, null arguments,
// a refusal after the registration), unregistration, the sample operations' results, and the
// 46-byte lot state written by the typed writer of one participant and taken on loan by the
// typed reader of another, its instance handle the key hash of (lotID, controller).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "api/domain/participant_types.h"
#include "api/tests/api_log_capture.h"
#include "apps/generated/chocolate_factory_support.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_string.h"
#include "object_api/domain/participant_impl.h"
#include "object_api/tests/failing_new.h"
#include "object_api/tests/heap_blocks.h"
#include "object_api/tests/reader_fixture.h"
#include "apps/generated/chocolate_factory_plugin.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

using namespace com::qex::pralinova::generated;

// Exercises the generated type supports, from registering a type to moving a sample between typed
// endpoints. The registration tests follow the type-support object that a participant's plug-in
// record names: they compare its address, count heap blocks per labelled call, and make
// allocations or the registration itself fail. Others check sample operations without endpoints,
// or narrowing and delivery with them. Where endpoints are used, the type is registered before its
// topic and the topic made before its reader or writer; tests that delete them go the opposite
// way.
class ChocolateTypeSupportTest : public ReaderFixture {
 protected:
  void SetUp() override {
    // The type codes are made once for the program, before the heap count starts.
    ASSERT_NE(ChocolateLotState_get_typecode(), nullptr);
    ASSERT_NE(ChocolateRecipe_get_typecode(), nullptr);
    ReaderFixture::SetUp();
  }
  // Looks up the plug-in record registered under the name and returns its user data, which is
  // where the type support keeps its object. Null means either that no record exists or that the
  // record names no object. The pointer is borrowed from the registration.
  static const void *registeredObject(DDSDomainParticipant *p, const char *name) {
    const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(p->get_c_participantI(), name);
    return plugin != nullptr ? PRESTypePlugin_getUserData(plugin) : nullptr;
  }
  // Leaves an initialized QoS that the caller has to finalize once the writer is made. Keep-all
  // history goes with reliability so that a newer sample does not push out one that is still to be
  // delivered.
  static void reliableWriterQos(DDS_DataWriterQos &wq) {
    ASSERT_EQ(DDS_DataWriterQos_initialize(&wq), DDS_RETCODE_OK);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  }
  // Passes on a null reader instead of asserting, because one test expects the creation to be
  // refused; the QoS is finalized on both outcomes.
  static DDSDataReader *readerOf(DDSDomainParticipant *p, DDSTopic *topic) {
    DDS_DataReaderQos rq;
    reliableQos(rq);
    DDSDataReader *reader = p->create_datareader(topic, rq, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos_finalize(&rq);
    return reader;
  }
};

// One row per type: its type support's operations as the tables below use them.
struct TypeRow {
  // Only labels traces and heap activities; the name used for registration comes from typeName.
  const char *name;
  DDS_ReturnCode_t (*registerType)(DDSDomainParticipant *, const char *);
  DDS_ReturnCode_t (*unregisterType)(DDSDomainParticipant *, const char *);
  const char *(*typeName)();
  // The argument must be a pointer stored as DDSTypeSupport, since the void pointer is cast
  // straight back to that base before the dynamic type is asked for.
  bool (*isObjectOfType)(const void *);
};
const TypeRow kTypes[] = {
    {"ChocolateLotState", &ChocolateLotStateTypeSupport::register_type, &ChocolateLotStateTypeSupport::unregister_type,
     &ChocolateLotStateTypeSupport::get_type_name,
     [](const void *o) {
       // The static cast restores the base pointer first: dynamic_cast cannot start from void, and
       // casting directly to the derived class would skip the check this row exists for.
       return dynamic_cast<const ChocolateLotStateTypeSupport *>(static_cast<const DDSTypeSupport *>(o)) != nullptr;
     }},
    {"ChocolateRecipe", &ChocolateRecipeTypeSupport::register_type, &ChocolateRecipeTypeSupport::unregister_type,
     &ChocolateRecipeTypeSupport::get_type_name,
     [](const void *o) {
       return dynamic_cast<const ChocolateRecipeTypeSupport *>(static_cast<const DDSTypeSupport *>(o)) != nullptr;
     }},
};

// The type codes are made once for the program, so this runs outside the heap-counting fixture.
TEST(ChocolateTypeSupportNamesTest, TypeNamesAreTheModelsSharedTexts) {
  // EXPECT_EQ on character pointers compares addresses, so this checks that the very same text is
  // shared; EXPECT_STREQ then checks its content.
  EXPECT_EQ(ChocolateLotStateTypeSupport::get_type_name(), ChocolateLotStateTYPENAME);
  EXPECT_STREQ(ChocolateLotStateTypeSupport::get_type_name(), "com::qex::pralinova::generated::ChocolateLotState");
  EXPECT_EQ(ChocolateRecipeTypeSupport::get_type_name(), ChocolateRecipeTYPENAME);
  EXPECT_STREQ(ChocolateRecipeTypeSupport::get_type_name(), "com::qex::pralinova::generated::ChocolateRecipe");
  // Compares addresses too: the type support has to hand out the one type code and not an equal
  // copy.
  EXPECT_EQ(ChocolateLotStateTypeSupport::get_typecode(), ChocolateLotState_get_typecode());
  EXPECT_EQ(ChocolateRecipeTypeSupport::get_typecode(), ChocolateRecipe_get_typecode());
}

TEST_F(ChocolateTypeSupportTest, RegisteringTwiceKeepsOneObjectAndFreesTheSecond) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  // A baseline and not zero, so the final check does not depend on what the participant registered
  // by itself.
  const int before = implOf(p)->registered_type_countI();
  for (const TypeRow &row : kTypes) {
    SCOPED_TRACE(row.name);
    // The blocks of each call carry a label of their own, so the participant's threads, which
    // allocate beside the test, do not move the counts.
    const std::string firstCall = std::string("first registration of ") + row.name;
    const std::string secondCall = std::string("second registration of ") + row.name;
    {
      // The label applies to allocations made while this object lives. The inner block ends it
      // before the lookups and checks, which would otherwise be counted as part of the
      // registration.
      HeapActivity label(firstCall.c_str());
      ASSERT_EQ(row.registerType(p, row.typeName()), DDS_RETCODE_OK);
    }
    // Remembered across the second call: an equal address afterwards shows that the repeated
    // registration did not swap the object under readers that may use it.
    const void *first = registeredObject(p, row.typeName());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(row.isObjectOfType(first));
    // The registration's plug-in record stays.
    EXPECT_GT(heapBlocksOfActivity(firstCall.c_str()), 0);
    {
      HeapActivity label(secondCall.c_str());
      EXPECT_EQ(row.registerType(p, row.typeName()), DDS_RETCODE_OK);
    }
    // The participant still names the first object; the second call's plug-in record and object
    // are gone (the address build's leak check sees an object kept).
    EXPECT_EQ(registeredObject(p, row.typeName()), first);
    EXPECT_EQ(heapBlocksOfActivity(secondCall.c_str()), 0);
  }
  // Four successful calls, two for each type, add two entries and not four.
  EXPECT_EQ(implOf(p)->registered_type_countI(), before + 2);
}

TEST_F(ChocolateTypeSupportTest, NullArgumentsAreRefusedWithNothingMade) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  const int types = implOf(p)->registered_type_countI();
  for (const TypeRow &row : kTypes) {
    SCOPED_TRACE(row.name);
    {
      // Each capture covers its own block, so a message from an earlier refusal cannot satisfy a
      // later check.
      ApiLogCapture log;
      EXPECT_EQ(row.registerType(nullptr, row.typeName()), DDS_RETCODE_BAD_PARAMETER);
      EXPECT_TRUE(log.contains("Bad parameter: participant")) << log.text();
    }
    {
      ApiLogCapture log;
      // No default name takes the place of a missing one.
      EXPECT_EQ(row.registerType(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
      EXPECT_TRUE(log.contains("Bad parameter: type_name")) << log.text();
    }
    {
      ApiLogCapture log;
      // Both refusals share one capture, so each needs its own message in the log: one naming the
      // participant, one the type name.
      EXPECT_EQ(row.unregisterType(nullptr, row.typeName()), DDS_RETCODE_BAD_PARAMETER);
      EXPECT_EQ(row.unregisterType(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
      EXPECT_TRUE(log.contains("Bad parameter: participant")) << log.text();
      EXPECT_TRUE(log.contains("Bad parameter: type_name")) << log.text();
    }
    // Nothing is made before the refusal: refusals repeated 200 times leave no block of theirs.
    const std::string refusals = std::string("refused calls of ") + row.name;
    {
      // Takes in the messages of the 800 refused calls below, four in each of 200 rounds.
      ApiLogCapture quiet;
      HeapActivity label(refusals.c_str());
      for (int i = 0; i < 200; ++i) {
        row.registerType(nullptr, row.typeName());
        row.registerType(p, nullptr);
        row.unregisterType(nullptr, row.typeName());
        row.unregisterType(p, nullptr);
      }
    }
    // Repetition makes even one block kept per call show up as hundreds; the expected count is
    // exactly zero.
    EXPECT_EQ(heapBlocksOfActivity(refusals.c_str()), 0);
    EXPECT_FALSE(p->is_type_registered(row.typeName()));
  }
  EXPECT_EQ(implOf(p)->registered_type_countI(), types);
}

TEST_F(ChocolateTypeSupportTest, AfterUnregistrationNoReaderIsMade) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  const char *name = ChocolateLotStateTypeSupport::get_type_name();
  {
    ApiLogCapture log;
    // Unregistering an unknown name counts as success; the capture only keeps whatever is logged
    // out of the test output.
    EXPECT_EQ(ChocolateLotStateTypeSupport::unregister_type(p, name), DDS_RETCODE_OK);  // never registered
  }
  ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(p, name), DDS_RETCODE_OK);
  DDSTopic *topic = p->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSDataReader *reader = readerOf(p, topic);
  ASSERT_NE(reader, nullptr);
  EXPECT_NE(ChocolateLotStateDataReader::narrow(reader), nullptr);
  // The reader goes before its topic, and the topic before the type: DDS refuses to delete a topic
  // that a reader still uses.
  EXPECT_EQ(p->delete_datareader(reader), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_topic(topic), DDS_RETCODE_OK);

  ASSERT_EQ(ChocolateLotStateTypeSupport::unregister_type(p, name), DDS_RETCODE_OK);
  EXPECT_FALSE(p->is_type_registered(name));
  {
    ApiLogCapture log;
    // With the registration gone the name no longer resolves, so the topic itself is refused,
    // unlike in the case below, where only the reader is.
    EXPECT_EQ(p->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE),
              nullptr);
  }
  // The plug-in alone, registered below the object interface, brings no type support: a topic
  // of the name can be made, a reader of it cannot.
  PRESTypePlugin *plugin = ChocolateLotStatePlugin_new();
  ASSERT_NE(plugin, nullptr);
  // Goes to the function interface directly, so no type-support object is attached to the record.
  ASSERT_EQ(DDS_DomainParticipant_register_type(p->get_c_participantI(), name, plugin, nullptr), DDS_RETCODE_OK);
  ChocolateLotStatePlugin_delete(plugin);
  topic = p->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  {
    ApiLogCapture log;
    // The topic exists, so the null comes from the reader's creation, which finds no type support
    // for the name.
    EXPECT_EQ(readerOf(p, topic), nullptr);
  }
  EXPECT_EQ(p->delete_topic(topic), DDS_RETCODE_OK);
  // Undone through the same interface that registered it.
  EXPECT_EQ(DDS_DomainParticipant_unregister_type(p->get_c_participantI(), name), DDS_RETCODE_OK);
}

TEST_F(ChocolateTypeSupportTest, ARegistrationWhoseNodeFailsLeavesNoFreedObjectNamed) {
  // Each allocation of the registration failing in turn, until the one of the participant's
  // list node: whatever the participant then reports, a registration of the name that exists
  // names a live object, and a reader made on the name works (the address build sees any use
  // of a freed type support).
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  const char *name = ChocolateLotStateTypeSupport::get_type_name();
  // Set by the log message about the list node. It ends the loop, and the check after the loop
  // requires it, so the test cannot pass without having reached that allocation.
  bool nodeFailed = false;
  for (long n = 1; n < 40 && !nodeFailed; ++n) {
    ApiLogCapture log;
    DDS_ReturnCode_t rc;
    {
      // Limited to the one call: the log checks and lookups after the block have to allocate
      // normally.
      FailingNew failing(n);
      rc = ChocolateLotStateTypeSupport::register_type(p, name);
    }
    nodeFailed = log.contains("Out of resources for RegisteredTypesNode");
    // Success means no failing allocation stopped the call. At n = 1 that would mean the injection
    // hit nothing, hence the assertion; for a larger n the search is over.
    if (rc == DDS_RETCODE_OK) {
      ASSERT_TRUE(nodeFailed || n > 1) << "no allocation of the registration failed";
      break;
    }
    if (nodeFailed) {
      EXPECT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES);
      EXPECT_TRUE(log.contains("!register_type")) << log.text();
    }
    // Once the name is registered, another round would test a repeated registration, which takes a
    // different path, so the loop stops here and only checks that the record names an object.
    if (p->is_type_registered(name)) {
      EXPECT_NE(registeredObject(p, name), nullptr);
      break;
    }
  }
  EXPECT_TRUE(nodeFailed);
  // The failure may or may not have left the name registered. Either way the reader below needs a
  // registration, and one that survived is used as it is, because that is the one whose object is
  // in question.
  if (!p->is_type_registered(name)) {
    ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(p, name), DDS_RETCODE_OK);
  }
  DDSTopic *topic = p->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSDataReader *reader = readerOf(p, topic);
  ASSERT_NE(reader, nullptr);
  EXPECT_NE(ChocolateLotStateDataReader::narrow(reader), nullptr);
  EXPECT_EQ(p->delete_datareader(reader), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_topic(topic), DDS_RETCODE_OK);
}

// A participant whose registration fails after the function interface has registered the plug-in
// (as when the participant cannot record the name, or cannot unlock, afterwards).
class RefusingAfterRegistration : public DDSDomainParticipant_impl {
 public:
  // Wraps a C participant that the test's own participant also wraps, so whatever is registered
  // through this object shows up there.
  explicit RefusingAfterRegistration(DDS_DomainParticipant *participant)
      : DDSDomainParticipant_impl(nullptr, participant) {}
  DDS_ReturnCode_t register_type(const char *type_name, const PRESTypePlugin *plugin, void *registration_data,
                                 DDS_Boolean) override {
    // Registers for real at the function interface, bypassing the base class, and then turns only
    // success into a failure; a genuine error keeps its code. The caller sees a refusal while the
    // plug-in record, with its object, remains.
    const DDS_ReturnCode_t rc =
        DDS_DomainParticipant_register_type(get_c_participantI(), type_name, plugin, registration_data);
    return rc == DDS_RETCODE_OK ? DDS_RETCODE_OUT_OF_RESOURCES : rc;
  }
};

TEST_F(ChocolateTypeSupportTest, ARefusalAfterTheRegistrationKeepsTheObjectItNames) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  const char *name = ChocolateLotStateTypeSupport::get_type_name();
  {
    // The wrapper lives only for this call; the checks after the block go through the original
    // participant.
    RefusingAfterRegistration refusing(p->get_c_participantI());
    ApiLogCapture log;
    EXPECT_EQ(ChocolateLotStateTypeSupport::register_type(&refusing, name), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("!register_type")) << log.text();
  }
  // The refusal notwithstanding, the name is registered. Had the type support deleted its object
  // on the error code alone, the record would now name freed memory.
  ASSERT_TRUE(p->is_type_registered(name));
  const void *kept = registeredObject(p, name);
  ASSERT_NE(kept, nullptr);
  // The registration's object serves a reader made on the name (a freed one is a use after free
  // the address build reports).
  DDSTopic *topic = p->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(topic, nullptr);
  DDSDataReader *reader = readerOf(p, topic);
  ASSERT_NE(reader, nullptr);
  EXPECT_NE(ChocolateLotStateDataReader::narrow(reader), nullptr);
  EXPECT_EQ(p->delete_datareader(reader), DDS_RETCODE_OK);
  EXPECT_EQ(p->delete_topic(topic), DDS_RETCODE_OK);
  // The participant never recorded the name: the test takes the registration and its object down.
  EXPECT_EQ(DDS_DomainParticipant_unregister_type(p->get_c_participantI(), name), DDS_RETCODE_OK);
  // Comes after the unregistration, so that no plug-in record names the object while it is
  // destroyed. The cast goes back to the base type under which the pointer was stored.
  delete static_cast<const DDSTypeSupport *>(kept);
}

TEST_F(ChocolateTypeSupportTest, InitializeReportsAFailedInitialization) {
  DDS_TypeAllocationParams_t params;
  DDS_TypeDeallocationParams_t dealloc;
  // Every allocation of an initialization failing in turn: ERROR exactly when the function says
  // the sample is not made, OK once it is whole.
  for (int form = 0; form < 4; ++form) {
    // Forms 0 and 1 initialize a lot, 2 and 3 a recipe, each once with allocation parameters and
    // once with the flag variant.
    SCOPED_TRACE(form);
    bool whole = false;
    bool refused = false;
    // Raising n moves the failure one allocation further in each round, until it lies beyond the
    // last one and the call succeeds. The limit of 40 only stops a loop that would not end; whole
    // and refused then show that both outcomes occurred.
    for (int64_t n = 0; n < 40 && !whole; ++n) {
      // Fresh samples in each round, so nothing left from a failed attempt can help the next one.
      ChocolateLotState lot;
      ChocolateRecipe recipe;
      QEXOsapiHeap_setFailureCountdown(n);
      DDS_ReturnCode_t rc;
      switch (form) {
        case 0: rc = ChocolateLotStateTypeSupport::initialize_data(&lot, params); break;
        case 1: rc = ChocolateLotStateTypeSupport::initialize_data_ex(&lot, DDS_BOOLEAN_TRUE); break;
        case 2: rc = ChocolateRecipeTypeSupport::initialize_data(&recipe, params); break;
        default: rc = ChocolateRecipeTypeSupport::initialize_data_ex(&recipe, DDS_BOOLEAN_TRUE); break;
      }
      // Turns the injected failure off before the checks and finalizations, which must not run
      // into it.
      QEXOsapiHeap_setFailureCountdown(-1);
      if (rc == DDS_RETCODE_OK) {
        whole = true;
        EXPECT_NE(form < 2 ? lot.recipeName : recipe.recipeName, nullptr);
      } else {
        EXPECT_EQ(rc, DDS_RETCODE_ERROR);
        refused = true;
      }
      // Both samples are finalized although only one was initialized, so finalizing must accept a
      // complete sample, a half-made one and one that is merely constructed.
      EXPECT_EQ(ChocolateLotStateTypeSupport::finalize_data(&lot, dealloc), DDS_RETCODE_OK);
      EXPECT_EQ(ChocolateRecipeTypeSupport::finalize_data_ex(&recipe, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
    }
    EXPECT_TRUE(whole);
    EXPECT_TRUE(refused);
  }
}

TEST_F(ChocolateTypeSupportTest, SampleOperationsGiveTheFunctionsResults) {
  ChocolateLotState *lot = ChocolateLotStateTypeSupport::create_data_ex(DDS_BOOLEAN_TRUE);
  ASSERT_NE(lot, nullptr);
  lot->lotID = 7;
  lot->controller = SUGAR_CONTROLLER;
  std::strcpy(lot->recipeName, "Dark");
  lot->nextController = COCOA_BUTTER_CONTROLLER;
  lot->lotStatus = WAITING_AT_QJ;
  ASSERT_TRUE(DDS_StringSeq_set_length(&lot->ingredients, 1));
  std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 0), "Sugar");
  char buffer[64];
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  DDS_UnsignedLong length = sizeof buffer;
  ASSERT_EQ(ChocolateLotStateTypeSupport::serialize_data_to_cdr_buffer(buffer, length, lot), DDS_RETCODE_OK);
  // The sum is 4 for the encapsulation header, 16 for the two key numbers, next controller and
  // status, 12 for the recipe name (length 4, "Dark" with terminator 5, padding 3), 4 for the
  // ingredient count and 10 for "Sugar" (4 + 6): 46.
  EXPECT_EQ(length, 46u);
  // One byte less than the sample needs, the tightest capacity that has to be refused.
  DDS_UnsignedLong shortLength = 45;
  EXPECT_EQ(ChocolateLotStateTypeSupport::serialize_data_to_cdr_buffer(buffer, shortLength, lot), DDS_RETCODE_ERROR);
  DDS_TypeAllocationParams_t params;
  ChocolateLotState *back = ChocolateLotStateTypeSupport::create_data(params);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(ChocolateLotStateTypeSupport::deserialize_data_from_cdr_buffer(back, buffer, length), DDS_RETCODE_OK);
  EXPECT_EQ(back->lotID, 7);
  EXPECT_STREQ(back->recipeName, "Dark");
  EXPECT_STREQ(DDS_StringSeq_get(&back->ingredients, 0), "Sugar");
  // Only the first 20 of the 46 bytes are offered, so the sample breaks off. Its content is not
  // looked at again; it is only deleted.
  EXPECT_EQ(ChocolateLotStateTypeSupport::deserialize_data_from_cdr_buffer(back, buffer, 20), DDS_RETCODE_ERROR);
  ChocolateLotState *copy = ChocolateLotStateTypeSupport::create_data_ex(DDS_BOOLEAN_TRUE);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ChocolateLotStateTypeSupport::copy_data(copy, lot), DDS_RETCODE_OK);
  EXPECT_EQ(copy->nextController, COCOA_BUTTER_CONTROLLER);
  // A null on either side gives ERROR here, not the BAD_PARAMETER that registration gives.
  EXPECT_EQ(ChocolateLotStateTypeSupport::copy_data(nullptr, lot), DDS_RETCODE_ERROR);
  EXPECT_EQ(ChocolateLotStateTypeSupport::copy_data(copy, nullptr), DDS_RETCODE_ERROR);
  // The text form as the plug-in's own function gives it.
  DDS_PrintFormatProperty property;
  DDS_UnsignedLong size = 0;
  // A null buffer asks only for the size; the second call fills a string of that size. The type
  // support is called in the same two steps below, so sizes and texts can be compared.
  ASSERT_EQ(ChocolateLotStatePlugin_data_to_string(lot, nullptr, &size, &property), DDS_RETCODE_OK);
  std::string viaPlugin(size, '\0');
  ASSERT_EQ(ChocolateLotStatePlugin_data_to_string(lot, viaPlugin.data(), &size, &property), DDS_RETCODE_OK);
  DDS_UnsignedLong size2 = 0;
  ASSERT_EQ(ChocolateLotStateTypeSupport::data_to_string(lot, nullptr, size2, property), DDS_RETCODE_OK);
  EXPECT_EQ(size2, size);
  std::string viaSupport(size2, '\0');
  ASSERT_EQ(ChocolateLotStateTypeSupport::data_to_string(lot, viaSupport.data(), size2, property), DDS_RETCODE_OK);
  EXPECT_EQ(viaSupport, viaPlugin);
  DDS_TypeDeallocationParams_t dealloc;
  // Every sample goes back through the counterpart of the call that made it: parameters with
  // parameters, flag with flag.
  EXPECT_EQ(ChocolateLotStateTypeSupport::delete_data(back, dealloc), DDS_RETCODE_OK);
  EXPECT_EQ(ChocolateLotStateTypeSupport::delete_data_ex(copy, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  EXPECT_EQ(ChocolateLotStateTypeSupport::delete_data_ex(lot, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
}

TEST_F(ChocolateTypeSupportTest, NarrowChecksTheTypeAndTheClass) {
  DDSDomainParticipant *p = participant();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(p, ChocolateLotStateTypeSupport::get_type_name()),
            DDS_RETCODE_OK);
  ASSERT_EQ(ChocolateRecipeTypeSupport::register_type(p, ChocolateRecipeTypeSupport::get_type_name()), DDS_RETCODE_OK);
  DDSTopic *lots = p->create_topic("ChocolateLotState", ChocolateLotStateTypeSupport::get_type_name(),
                                   DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDSTopic *recipes = p->create_topic("ChocolateRecipes", ChocolateRecipeTypeSupport::get_type_name(),
                                      DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(lots, nullptr);
  ASSERT_NE(recipes, nullptr);
  DDSDataReader *recipeReader = readerOf(p, recipes);
  ASSERT_NE(recipeReader, nullptr);
  DDS_DataWriterQos wq;
  reliableWriterQos(wq);
  DDSDataWriter *lotWriter = p->create_datawriter(lots, wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  ASSERT_NE(lotWriter, nullptr);
  // Narrowing gives back the same object as its typed class, with no new wrapper, so the result
  // has no separate lifetime to manage.
  EXPECT_EQ(ChocolateRecipeDataReader::narrow(recipeReader), recipeReader);
  EXPECT_EQ(ChocolateLotStateDataWriter::narrow(lotWriter), lotWriter);
  // Each case pairs a narrowing that must fail with the text it has to log. The lambdas capture
  // local endpoints by reference, hence std::function and not a plain function pointer.
  struct Case {
    std::function<bool()> narrowed;
    const char *message;
  } cases[] = {
      {[&] { return ChocolateLotStateDataReader::narrow(recipeReader) != nullptr; }, "wrong type reader"},
      {[&] { return ChocolateLotStateDataReader::narrow(nullptr) != nullptr; }, "null reader"},
      {[&] { return ChocolateRecipeDataWriter::narrow(lotWriter) != nullptr; }, "wrong type writer"},
      {[&] { return ChocolateRecipeDataWriter::narrow(nullptr) != nullptr; }, "null writer"},
  };
  for (const Case &c : cases) {
    // A new capture for each case, so the message found was logged by this narrowing.
    ApiLogCapture log;
    EXPECT_FALSE(c.narrowed()) << c.message;
    EXPECT_TRUE(log.contains(c.message)) << log.text();
  }
}

TEST_F(ChocolateTypeSupportTest, TheLotStateCrossesToAnotherParticipantWithItsKeyHash) {
  DDSDomainParticipant *a = participant(true);
  DDSDomainParticipant *b = participant(true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const char *name = ChocolateLotStateTypeSupport::get_type_name();
  ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(a, name), DDS_RETCODE_OK);
  // Registrations belong to one participant, so each side needs its own before it can make the
  // topic.
  ASSERT_EQ(ChocolateLotStateTypeSupport::register_type(b, name), DDS_RETCODE_OK);
  DDSTopic *ta = a->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDSTopic *tb = b->create_topic("ChocolateLotState", name, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  DDS_DataWriterQos wq;
  reliableWriterQos(wq);
  // A failed creation passes null into narrow, which returns null, so the assertion below covers
  // both steps.
  ChocolateLotStateDataWriter *writer =
      ChocolateLotStateDataWriter::narrow(a->create_datawriter(ta, wq, nullptr, DDS_STATUS_MASK_NONE));
  DDS_DataWriterQos_finalize(&wq);
  ChocolateLotStateDataReader *reader = ChocolateLotStateDataReader::narrow(readerOf(b, tb));
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits for both sides, because each endpoint discovers the other by itself. With default
  // durability a sample written before the match would not reach the reader, and the take below
  // would run into its deadline.
  for (;;) {
    DDS_PublicationMatchedStatus pub;
    DDS_SubscriptionMatchedStatus sub;
    ASSERT_EQ(writer->get_publication_matched_status(pub), DDS_RETCODE_OK);
    ASSERT_EQ(reader->get_subscription_matched_status(sub), DDS_RETCODE_OK);
    if (pub.current_count >= 1 && sub.current_count >= 1) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer and the reader did not match";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  ChocolateLotState *lot = ChocolateLotStateTypeSupport::create_data_ex(DDS_BOOLEAN_TRUE);
  ASSERT_NE(lot, nullptr);
  lot->lotID = 7;
  lot->controller = SUGAR_CONTROLLER;
  std::strcpy(lot->recipeName, "Dark");
  lot->nextController = COCOA_BUTTER_CONTROLLER;
  lot->lotStatus = WAITING_AT_QJ;
  ASSERT_TRUE(DDS_StringSeq_set_length(&lot->ingredients, 1));
  std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 0), "Sugar");
  // Keeps the bytes of the sample as sent, for comparison with those of the received one.
  char wire[64];
  DDS_UnsignedLong wireLength = sizeof wire;
  ASSERT_EQ(ChocolateLotStateTypeSupport::serialize_data_to_cdr_buffer(wire, wireLength, lot), DDS_RETCODE_OK);
  ASSERT_EQ(wireLength, 46u);
  ASSERT_EQ(writer->write(*lot, DDS_HANDLE_NIL), DDS_RETCODE_OK);
  const DDS_Duration_t longWait = {10, 0};
  ASSERT_EQ(writer->wait_for_acknowledgments(longWait), DDS_RETCODE_OK);

  ChocolateLotStateSeq data;
  DDS_SampleInfoSeq infos;
  DDS_ReturnCode_t rc;
  const auto takeDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Only NO_DATA is retried; any other code ends the loop and is judged by the assertion after it.
  // Acknowledgment has already been awaited, so a long wait here is the exception.
  while ((rc = reader->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                            DDS_ANY_INSTANCE_STATE)) == DDS_RETCODE_NO_DATA &&
         std::chrono::steady_clock::now() < takeDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  ASSERT_EQ(ChocolateLotStateSeq_get_length(&data), 1);
  // Lent, not copied: the sequence owns nothing.
  EXPECT_FALSE(ChocolateLotStateSeq_has_ownership(&data));
  // Points into the reader's loan and is valid only until return_loan, so every check on it comes
  // before that call.
  const ChocolateLotState *got = ChocolateLotStateSeq_get_reference(&data, 0);
  EXPECT_EQ(got->lotID, 7);
  EXPECT_EQ(got->controller, SUGAR_CONTROLLER);
  EXPECT_STREQ(got->recipeName, "Dark");
  EXPECT_EQ(got->nextController, COCOA_BUTTER_CONTROLLER);
  EXPECT_EQ(got->lotStatus, WAITING_AT_QJ);
  ASSERT_EQ(DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(&got->ingredients)), 1);
  EXPECT_STREQ(DDS_StringSeq_get(const_cast<DDS_StringSeq *>(&got->ingredients), 0), "Sugar");
  // The received value serializes to the same 46 bytes.
  char again[64];
  DDS_UnsignedLong againLength = sizeof again;
  ASSERT_EQ(ChocolateLotStateTypeSupport::serialize_data_to_cdr_buffer(again, againLength, got), DDS_RETCODE_OK);
  ASSERT_EQ(againLength, wireLength);
  // Compares the whole representation, header and padding included, so a member not checked one by
  // one above would show up here as well.
  EXPECT_EQ(std::memcmp(again, wire, wireLength), 0);
  // Lot 7 and controller value 1, each as four big-endian bytes; the remaining eight are zero.
  const unsigned char keyHash[16] = {0, 0, 0, 7, 0, 0, 0, 1};
  const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, 0);
  EXPECT_TRUE(info->valid_data);
  EXPECT_EQ(std::memcmp(info->instance_handle.keyHash, keyHash, 16), 0);
  // The lookup gets the sender's sample, not the received one: the reader derives the instance
  // from the key members alone and must arrive at the handle that came with the data.
  EXPECT_EQ(reader->lookup_instance(*lot).isValid, info->instance_handle.isValid);
  EXPECT_EQ(std::memcmp(reader->lookup_instance(*lot).keyHash, keyHash, 16), 0);
  EXPECT_EQ(reader->return_loan(data, infos), DDS_RETCODE_OK);
  // Returning the loan also empties the sequence, so it no longer refers to memory the reader has
  // taken back.
  EXPECT_EQ(ChocolateLotStateSeq_get_length(&data), 0);
  EXPECT_EQ(ChocolateLotStateTypeSupport::delete_data_ex(lot, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
