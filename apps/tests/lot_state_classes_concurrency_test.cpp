// The shared classes that put lot states on the bus and take them off again: the communicator,
// the lot-state writer and the lot-state reader, with two participants in one process made from
// the unicast profile documents on domain 0.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"

namespace {

using namespace com::qex::pralinova::generated;
using Clock = std::chrono::steady_clock;

const std::string kLibrary = "QEXExampleQosLibrary";
const std::string kProfile = "FactoryStateData";

std::vector<std::string> ProfileDocuments() {
  const std::string config = std::string("file://") + KORVANE_APPS_SOURCE_DIR + "/src/Config/";
  return {config + "base_profile_no_multicast.xml", config + "recipe_profiles_no_multicast.xml"};
}

// The text a call throws, or "" when it throws nothing.
template <typename F>
std::string ThrownText(F &&call) {
  try {
    call();
  } catch (const std::string &text) {
    return text;
  }
  return "";
}

ChocolateLotStateHolder Lot(DDS_Long lotID, KeldraneKind controller, KeldraneKind next, LotStatusKind status,
                            std::vector<const char *> ingredients = {}) {
  ChocolateLotStateHolder lot;
  lot.lotID = lotID;
  lot.controller = controller;
  std::strcpy(lot.recipeName, "Dark");
  lot.nextController = next;
  lot.lotStatus = status;
  const auto count = static_cast<DDS_Long>(ingredients.size());
  EXPECT_TRUE(lot.ingredients.ensure_length(count, 9));
  for (DDS_Long i = 0; i < count; ++i) {
    EXPECT_NE(nullptr, DDS_String_replace(&lot.ingredients[i], ingredients[static_cast<size_t>(i)]));
  }
  return lot;
}

// One program's side: its communicator with participant, publisher and subscriber.
struct Side {
  Communicator communicator;
  DDSPublisher *publisher = nullptr;
  DDSSubscriber *subscriber = nullptr;

  Side() {
    communicator.CreateParticipant(0, ProfileDocuments(), kLibrary, kProfile);
    publisher = communicator.CreatePublisher();
    subscriber = communicator.CreateSubscriber();
  }
};

// Waits (in short waits) until count lots arrived or 20 s passed.
void WaitForLots(ChocolateLotStateReader &reader, std::vector<ChocolateLotStateHolder> &lots, size_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (lots.size() < count && Clock::now() < deadline) {
    reader.WaitForChocolateLotUpdates(lots);
  }
}

class LotStateClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      station = std::make_unique<Side>();
      line = std::make_unique<Side>();
    } catch (const std::string &text) {
      FAIL() << text;
    }
  }
  // Endpoints before their participants.
  void TearDown() override {
    readers.clear();
    writers.clear();
    line.reset();
    station.reset();
  }

  ChocolateLotStateWriter &MakeWriter(Side &side) {
    writers.push_back(std::make_unique<ChocolateLotStateWriter>(&side.communicator, side.publisher, kLibrary, kProfile));
    return *writers.back();
  }
  ChocolateLotStateReader &MakeReader(Side &side, KeldraneKind kind) {
    readers.push_back(
        std::make_unique<ChocolateLotStateReader>(&side.communicator, side.subscriber, kLibrary, kProfile, kind));
    readers.back()->SetWaitTimeout(DDS_Duration_t{0, 200000000});
    return *readers.back();
  }

  std::unique_ptr<Side> station;
  std::unique_ptr<Side> line;
  std::vector<std::unique_ptr<ChocolateLotStateWriter>> writers;
  std::vector<std::unique_ptr<ChocolateLotStateReader>> readers;
};

TEST_F(LotStateClassesTest, TheStationReceivesOnlyLotsAddressedToItAndEveryCompletedLot) {
  ChocolateLotStateWriter &writer = MakeWriter(*line);
  ChocolateLotStateReader &sugar = MakeReader(*station, SUGAR_CONTROLLER);
  // Written first: had it passed the filter, it would arrive before the two that follow.
  writer.PublishLotState(Lot(1, INVALID_CONTROLLER, COCOA_BUTTER_CONTROLLER, ASSIGNED_TO_QJ));
  writer.PublishLotState(Lot(2, INVALID_CONTROLLER, SUGAR_CONTROLLER, ASSIGNED_TO_QJ));
  writer.PublishLotState(Lot(3, MILK_CONTROLLER, INVALID_CONTROLLER, LOT_COMPLETED, {"sugar", "milk"}));

  std::vector<ChocolateLotStateHolder> lots;
  WaitForLots(sugar, lots, 2);
  EXPECT_FALSE(sugar.ProcessChocolateLot(lots));
  ASSERT_EQ(2u, lots.size());
  EXPECT_EQ(2, lots[0].lotID);
  EXPECT_EQ(SUGAR_CONTROLLER, lots[0].nextController);
  EXPECT_EQ(3, lots[1].lotID);
  EXPECT_EQ(LOT_COMPLETED, lots[1].lotStatus);
  EXPECT_STREQ("Dark", lots[1].recipeName);
  ASSERT_EQ(2, lots[1].ingredients.length());
  EXPECT_STREQ("sugar", lots[1].ingredients[0]);
  EXPECT_STREQ("milk", lots[1].ingredients[1]);
}

// The station kind's quoted name is the filter's parameter: a second kind sees its own lots.
TEST_F(LotStateClassesTest, EachKindsFilterNamesItsOwnStation) {
  ChocolateLotStateWriter &writer = MakeWriter(*line);
  ChocolateLotStateReader &milk = MakeReader(*station, MILK_CONTROLLER);
  writer.PublishLotState(Lot(1, SUGAR_CONTROLLER, SUGAR_CONTROLLER, ASSIGNED_TO_QJ));
  writer.PublishLotState(Lot(2, SUGAR_CONTROLLER, MILK_CONTROLLER, ASSIGNED_TO_QJ));
  std::vector<ChocolateLotStateHolder> lots;
  WaitForLots(milk, lots, 1);
  EXPECT_FALSE(milk.ProcessChocolateLot(lots));
  ASSERT_EQ(1u, lots.size());
  EXPECT_EQ(2, lots[0].lotID);
}

// Kind 0 reads the topic itself: every lot state, and one lot at two stations is two instances.
TEST_F(LotStateClassesTest, WithoutAKindEveryLotStateArrivesAndOneLotAtTwoStationsIsTwoInstances) {
  ChocolateLotStateWriter &writer = MakeWriter(*line);
  ChocolateLotStateReader &all = MakeReader(*station, INVALID_CONTROLLER);
  writer.PublishLotState(Lot(5, SUGAR_CONTROLLER, COCOA_BUTTER_CONTROLLER, WAITING_AT_QJ));
  writer.PublishLotState(Lot(5, COCOA_BUTTER_CONTROLLER, VANILLA_CONTROLLER, PROCESSING_AT_QJ));
  std::vector<ChocolateLotStateHolder> lots;
  WaitForLots(all, lots, 2);
  ASSERT_EQ(2u, lots.size());
  const DDS_InstanceHandle_t first = writer.GetWriter()->lookup_instance(lots[0]);
  const DDS_InstanceHandle_t second = writer.GetWriter()->lookup_instance(lots[1]);
  EXPECT_TRUE(first.isValid);
  EXPECT_TRUE(second.isValid);
  EXPECT_FALSE(DDS_InstanceHandle_equals(&first, &second));
}

// Every station gets every completed lot and unregisters (lot, own kind) even for lots it never
// had. An instance its writer does not hold is left alone: no failure that would end the station,
// and nothing on the bus for it; an instance it holds is unregistered as before.
TEST_F(LotStateClassesTest, AnUnknownLotIsLeftAloneAndAHeldOneUnregistered) {
  ChocolateLotStateWriter &writer = MakeWriter(*line);
  ChocolateLotStateReader &all = MakeReader(*station, INVALID_CONTROLLER);
  EXPECT_EQ("", ThrownText([&] { writer.UnregisterLotState(Lot(42, SUGAR_CONTROLLER, INVALID_CONTROLLER,
                                                                  LOT_COMPLETED)); }));
  // A lot written afterwards marks the end of what the unregistration could have sent.
  const ChocolateLotStateHolder held = Lot(7, SUGAR_CONTROLLER, COCOA_BUTTER_CONTROLLER, WAITING_AT_QJ);
  writer.PublishLotState(held);
  int withoutData = 0;
  bool markerSeen = false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!markerSeen && Clock::now() < deadline) {
    ChocolateLotStateSeq data;
    DDS_SampleInfoSeq infos;
    if (all.GetReader()->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                              DDS_ANY_INSTANCE_STATE) == DDS_RETCODE_OK) {
      for (DDS_Long i = 0; i < data.length() && !markerSeen; ++i) {
        if (infos[i].valid_data) {
          EXPECT_EQ(7, data[i].lotID);
          markerSeen = true;
        } else {
          ++withoutData;
        }
      }
      ASSERT_EQ(DDS_RETCODE_OK, all.GetReader()->return_loan(data, infos));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ASSERT_TRUE(markerSeen);
  EXPECT_EQ(0, withoutData);

  // A held instance goes as before: the reader wakes, and the unregistration appends nothing.
  EXPECT_EQ("", ThrownText([&] { writer.UnregisterLotState(held); }));
  EXPECT_FALSE(writer.GetWriter()->lookup_instance(held).isValid);
  std::vector<ChocolateLotStateHolder> lots;
  all.SetWaitTimeout(DDS_Duration_t{2, 0});
  all.WaitForChocolateLotUpdates(lots);
  EXPECT_TRUE(lots.empty());
}

TEST_F(LotStateClassesTest, TheWaitEndsByItsTimeOutWithNothing) {
  ChocolateLotStateReader &sugar = MakeReader(*station, SUGAR_CONTROLLER);
  std::vector<ChocolateLotStateHolder> lots;
  const auto start = Clock::now();
  sugar.WaitForChocolateLotUpdates(lots);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(190));
  EXPECT_TRUE(lots.empty());
}

TEST_F(LotStateClassesTest, TheCommunicatorRecordsOneRegistrationPerTypeAndRefusesATopicTwice) {
  Communicator &comm = line->communicator;
  MakeWriter(*line);
  MakeWriter(*line);  // finds the topic
  ASSERT_EQ(1u, comm.GetRegisteredTypes().size());
  EXPECT_EQ("com::qex::pralinova::generated::ChocolateLotState", comm.GetRegisteredTypes().begin()->first);
  EXPECT_NE(nullptr, comm.CreateTopic<ChocolateLotState>("OtherLotStates"));
  EXPECT_EQ(1u, comm.GetRegisteredTypes().size());
  EXPECT_EQ("CreateTopic(): failure to create Topic. Created twice?",
            ThrownText([&] { comm.CreateTopic<ChocolateLotState>("ChocolateLotState"); }));
  EXPECT_EQ(1u, comm.GetRegisteredTypes().size());
  EXPECT_EQ("", ThrownText([&] { comm.CreateTopic<ChocolateRecipe>("ChocolateRecipes"); }));
  EXPECT_EQ(2u, comm.GetRegisteredTypes().size());
}

TEST(Communicator, MisuseAndMissingDocumentsThrowTheirTexts) {
  Communicator comm;
  EXPECT_EQ("DomainParticipant NULL - communicator not properly initialized",
            ThrownText([&] { comm.CreatePublisher(); }));
  EXPECT_EQ("DomainParticipant NULL - communicator not properly initialized",
            ThrownText([&] { comm.CreateSubscriber(kLibrary, kProfile); }));
  EXPECT_EQ("Failure to register type. Regisetered twice?",
            ThrownText([&] { comm.CreateTopic<ChocolateLotState>("ChocolateLotState"); }));
  EXPECT_EQ("ChocolateLotStateWriter(): Bad parameter communicator",
            ThrownText([&] { ChocolateLotStateWriter writer(nullptr, nullptr, kLibrary, kProfile); }));
  EXPECT_EQ("ChocolateLotStateWriter(): participant has not been created",
            ThrownText([&] { ChocolateLotStateWriter writer(&comm, nullptr, kLibrary, kProfile); }));
  EXPECT_EQ("ChocolateLotStateReader(): bad parameter \"comm\"", ThrownText([&] {
              ChocolateLotStateReader reader(nullptr, nullptr, kLibrary, kProfile, SUGAR_CONTROLLER);
            }));
  const std::string missing = std::string("file://") + KORVANE_APPS_SOURCE_DIR + "/src/Config/no_such_profile.xml";
  EXPECT_EQ("Failed to create DomainParticipant object",
            ThrownText([&] { comm.CreateParticipant(0, {missing}, kLibrary, kProfile); }));
  EXPECT_EQ(nullptr, comm.GetParticipant());
}

// A writer at its instance limit (an altered copy of the documents: one instance) cannot take an
// instance on for a lot it never had, so unregistering such a lot would fail and end the station;
// it returns quietly instead, while a write of a new lot still reports the limit.
TEST(LotStateWriterAtItsLimit, UnregisteringALotItNeverWroteReturnsQuietly) {
  const std::string config = std::string(KORVANE_APPS_SOURCE_DIR) + "/src/Config/";
  std::ifstream in(config + "base_profile_no_multicast.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string document = text.str();
  const std::string anchor = "<datawriter_qos>";
  const size_t at = document.find(anchor);
  ASSERT_NE(std::string::npos, at);
  document.insert(at + anchor.size(),
                  "<resource_limits><max_instances>1</max_instances><initial_instances>1</initial_instances>"
                  "</resource_limits>");
  const std::string altered = ::testing::TempDir() + "one_instance_base_profile.xml";
  std::ofstream(altered) << document;

  Communicator comm;
  std::unique_ptr<ChocolateLotStateWriter> writer;
  ASSERT_EQ("", ThrownText([&] {
              comm.CreateParticipant(0, {"file://" + altered, "file://" + config + "recipe_profiles_no_multicast.xml"},
                                     kLibrary, kProfile);
              writer = std::make_unique<ChocolateLotStateWriter>(&comm, comm.CreatePublisher(), kLibrary, kProfile);
            }));
  writer->PublishLotState(Lot(7, SUGAR_CONTROLLER, COCOA_BUTTER_CONTROLLER, WAITING_AT_QJ));
  const ChocolateLotStateHolder unknown = Lot(42, SUGAR_CONTROLLER, INVALID_CONTROLLER, LOT_COMPLETED);
  EXPECT_EQ("", ThrownText([&] { writer->UnregisterLotState(unknown); }));
  EXPECT_EQ("Write failure - resource limits hit?", ThrownText([&] { writer->PublishLotState(unknown); }));
  writer.reset();
  std::remove(altered.c_str());
}

}  // namespace
