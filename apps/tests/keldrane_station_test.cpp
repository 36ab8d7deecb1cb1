// The station on the bus: a station's interface object and lot processor on domain 0 with, in
// the same process, a second participant standing for the rest of the line (a lot writer, a
// recipe writer and a reader of every lot state), all from the unicast profile documents.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "apps/keldrane/keldrane_interface.h"
#include "apps/keldrane/lot_processor.h"
#include "apps/tests/app_test_output.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"

namespace {

using namespace com::qex::pralinova::generated;
using Clock = std::chrono::steady_clock;

std::vector<std::string> ProfileDocuments() {
  const std::string config = std::string("file://") + KORVANE_APPS_SOURCE_DIR + "/src/Config/";
  return {config + "base_profile_no_multicast.xml", config + "recipe_profiles_no_multicast.xml"};
}

ChocolateLotStateHolder Lot(DDS_Long lotID, const char *recipe, KeldraneKind next,
                            std::vector<const char *> ingredients = {}) {
  ChocolateLotStateHolder lot;
  lot.lotID = lotID;
  lot.controller = INVALID_CONTROLLER;
  std::strcpy(lot.recipeName, recipe);
  lot.nextController = next;
  lot.lotStatus = ASSIGNED_TO_QJ;
  const auto count = static_cast<DDS_Long>(ingredients.size());
  EXPECT_TRUE(lot.ingredients.ensure_length(count, 9));
  for (DDS_Long i = 0; i < count; ++i) {
    EXPECT_NE(nullptr, DDS_String_replace(&lot.ingredients[i], ingredients[static_cast<size_t>(i)]));
  }
  return lot;
}

ChocolateRecipeHolder Recipe(const char *name, std::vector<std::pair<KeldraneKind, DDS_Long>> steps) {
  ChocolateRecipeHolder recipe;
  std::strcpy(recipe.recipeName, name);
  const auto count = static_cast<DDS_Long>(steps.size());
  EXPECT_TRUE(recipe.steps.ensure_length(count, 9));
  for (DDS_Long i = 0; i < count; ++i) {
    recipe.steps[i].keldrane = steps[static_cast<size_t>(i)].first;
    recipe.steps[i].seconds = steps[static_cast<size_t>(i)].second;
  }
  return recipe;
}

// One lot state as the line's reader saw it; valid false for an unregistration or disposal.
struct Seen {
  bool valid = false;
  DDS_Long lotID = 0;
  KeldraneKind controller = INVALID_CONTROLLER;
  KeldraneKind next = INVALID_CONTROLLER;
  LotStatusKind status = ASSIGNED_TO_QJ;
  std::vector<std::string> ingredients;
  uint64_t written = 0;  // the writer's sequence number: its order of writing
};

// The rest of the line: writes lots and recipes, and reads every lot state.
struct Line {
  Communicator communicator;
  std::unique_ptr<ChocolateLotStateWriter> lots;
  std::unique_ptr<ChocolateLotStateReader> all;
  ChocolateRecipeDataWriter *recipes = nullptr;

  Line() {
    communicator.CreateParticipant(0, ProfileDocuments(), FACTORY_QOS_LIBRARY, FACTORY_QOS_PROFILE);
    DDSPublisher *publisher = communicator.CreatePublisher();
    DDSSubscriber *subscriber = communicator.CreateSubscriber();
    lots = std::make_unique<ChocolateLotStateWriter>(&communicator, publisher, FACTORY_QOS_LIBRARY,
                                                     FACTORY_QOS_PROFILE);
    all = std::make_unique<ChocolateLotStateReader>(&communicator, subscriber, FACTORY_QOS_LIBRARY,
                                                    FACTORY_QOS_PROFILE, INVALID_CONTROLLER);
    DDSTopic *topic = communicator.CreateTopic<ChocolateRecipe>(RECIPE_TOPIC_NAME);
    recipes = ChocolateRecipeDataWriter::narrow(
        publisher->create_datawriter_with_profile(topic, FACTORY_QOS_LIBRARY, "RecipeSource", nullptr, 0));
    if (recipes == nullptr) {
      throw std::string("no recipe writer");
    }
  }
  ~Line() {
    all.reset();
    lots.reset();
  }

  // Everything the reader holds now, valid samples and unregistrations alike.
  std::vector<Seen> Take() {
    std::vector<Seen> seen;
    ChocolateLotStateSeq data;
    DDS_SampleInfoSeq infos;
    if (all->GetReader()->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                               DDS_ANY_INSTANCE_STATE) != DDS_RETCODE_OK) {
      return seen;
    }
    for (DDS_Long i = 0; i < data.length(); ++i) {
      Seen s;
      s.valid = infos[i].valid_data != 0;
      s.written = (static_cast<uint64_t>(static_cast<uint32_t>(infos[i].publication_sequence_number.high)) << 32) |
                  infos[i].publication_sequence_number.low;
      if (s.valid) {
        s.lotID = data[i].lotID;
        s.controller = data[i].controller;
        s.next = data[i].nextController;
        s.status = data[i].lotStatus;
        for (DDS_Long k = 0; k < data[i].ingredients.length(); ++k) {
          s.ingredients.emplace_back(data[i].ingredients[k]);
        }
      }
      seen.push_back(std::move(s));
    }
    EXPECT_EQ(DDS_RETCODE_OK, all->GetReader()->return_loan(data, infos));
    return seen;
  }

  // What the station wrote up to its marker lot (lot 999), the line's own lots addressed to the
  // station left out.
  std::vector<Seen> StationSamplesUntilMarker(KeldraneKind station) {
    std::vector<Seen> result;
    bool markerSeen = false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!markerSeen && Clock::now() < deadline) {
      for (Seen &s : Take()) {
        if (s.valid && s.controller == INVALID_CONTROLLER && s.status == ASSIGNED_TO_QJ && s.next == station) {
          continue;
        }
        markerSeen = markerSeen || (s.valid && s.lotID == 999);
        result.push_back(std::move(s));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One take hands out the samples instance by instance: the writer's numbering restores the
    // order in which the station wrote them.
    std::stable_sort(result.begin(), result.end(), [](const Seen &a, const Seen &b) { return a.written < b.written; });
    if (markerSeen) {
      while (!result.empty() && !(result.back().valid && result.back().lotID == 999)) {
        result.pop_back();
      }
      result.pop_back();
      return result;
    }
    ADD_FAILURE() << "the station's marker lot never arrived";
    return result;
  }
};

class KeldraneStationTest : public ::testing::Test {
 protected:
  // The line first; what it does before the station joins, then the station.
  void MakeStation(KeldraneKind stationKind, const std::function<void()> &beforeStation = [] {}) {
    kind = stationKind;
    try {
      line = std::make_unique<Line>();
      beforeStation();
      station = std::make_unique<KeldraneInterface>(kind, ProfileDocuments());
    } catch (const std::string &text) {
      FAIL() << text;
    }
    station->GetLotStateReader()->SetWaitTimeout(DDS_Duration_t{0, 200000000});
    processor = std::make_unique<LotProcessor>(kind, station.get(), output.file());
    processor->SetRecipeWait(DDS_Duration_t{0, 100000000});
  }
  // The interface object leaves its communicator (and participant) to the process; here it goes.
  void TearDown() override {
    processor.reset();
    Communicator *communicator = station != nullptr ? station->GetCommunicator() : nullptr;
    station.reset();
    delete communicator;
    line.reset();
  }

  void Publish(const ChocolateRecipeHolder &recipe) {
    ASSERT_EQ(DDS_RETCODE_OK, line->recipes->write(recipe, DDS_HANDLE_NIL));
  }
  // Waits until the station's recipe reader holds the recipe.
  void AwaitRecipe(const char *name) {
    apps_test::CapturedOutput ignored;
    ChocolateRecipeHolder recipe;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!station->GetRecipeReader()->GetRecipe(name, recipe, ignored.file()) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_STREQ(name, recipe.recipeName);
  }
  // The station's next batch, as its loop takes it: count lots.
  std::vector<ChocolateLotStateHolder> Batch(size_t count) {
    std::vector<ChocolateLotStateHolder> lots;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (lots.size() < count && Clock::now() < deadline) {
      station->GetLotStateReader()->WaitForChocolateLotUpdates(lots);
    }
    EXPECT_EQ(count, lots.size());
    return lots;
  }
  void RunBatch(const std::vector<ChocolateLotStateHolder> &lots) {
    for (const auto &lot : lots) {
      processor->AcceptLot(lot);
    }
    for (const auto &lot : lots) {
      processor->ProcessLot(lot);
    }
  }
  void Marker() { station->GetLotStateWriter()->PublishLotState(Lot(999, "Dark", INVALID_CONTROLLER)); }

  KeldraneKind kind = INVALID_CONTROLLER;
  apps_test::CapturedOutput output;
  std::unique_ptr<Line> line;
  std::unique_ptr<KeldraneInterface> station;
  std::unique_ptr<LotProcessor> processor;
};

// A batch of two lots at the sugar station: both are marked waiting before the first is
// processed; the first is handed on to the next station with the arrival controller and "sugar"
// appended, the second (sugar its last step) completed, its line ending with "to ".
TEST_F(KeldraneStationTest, ABatchIsMarkedWaitingThenEachLotIsHandedOnOrCompleted) {
  MakeStation(SUGAR_CONTROLLER);
  Publish(Recipe("Dark", {{SUGAR_CONTROLLER, 0}, {COCOA_BUTTER_CONTROLLER, 0}}));
  Publish(Recipe("Milk", {{COCOA_BUTTER_CONTROLLER, 0}, {SUGAR_CONTROLLER, 0}}));
  AwaitRecipe("Dark");
  AwaitRecipe("Milk");
  line->lots->PublishLotState(Lot(3, "Dark", SUGAR_CONTROLLER));
  line->lots->PublishLotState(Lot(4, "Milk", SUGAR_CONTROLLER, {"cocoa butter"}));
  const std::vector<ChocolateLotStateHolder> lots = Batch(2);
  RunBatch(lots);
  EXPECT_EQ(1, lots[1].ingredients.length()) << "the received lot is not changed";
  Marker();

  EXPECT_EQ(
      "Keldrane Sugar Controller processing lot #3 for 0 seconds\n"
      "Keldrane Sugar Controller sending lot #3 to Cocoa Butter Controller\n"
      "Keldrane Sugar Controller processing lot #4 for 0 seconds\n"
      "Keldrane Sugar Controller sending lot #4 to \n",
      output.text());
  const std::vector<Seen> seen = line->StationSamplesUntilMarker(kind);
  ASSERT_EQ(6u, seen.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(seen[i].valid);
    EXPECT_EQ(static_cast<DDS_Long>(3 + i), seen[i].lotID);
    EXPECT_EQ(SUGAR_CONTROLLER, seen[i].controller);
    EXPECT_EQ(INVALID_CONTROLLER, seen[i].next);
    EXPECT_EQ(WAITING_AT_QJ, seen[i].status);
  }
  EXPECT_EQ(3, seen[2].lotID);
  EXPECT_EQ(PROCESSING_AT_QJ, seen[2].status);
  EXPECT_EQ(SUGAR_CONTROLLER, seen[2].controller);
  EXPECT_EQ(3, seen[3].lotID);
  EXPECT_EQ(ASSIGNED_TO_QJ, seen[3].status);
  EXPECT_EQ(INVALID_CONTROLLER, seen[3].controller);
  EXPECT_EQ(COCOA_BUTTER_CONTROLLER, seen[3].next);
  EXPECT_EQ(std::vector<std::string>{"sugar"}, seen[3].ingredients);
  EXPECT_EQ(4, seen[4].lotID);
  EXPECT_EQ(PROCESSING_AT_QJ, seen[4].status);
  EXPECT_EQ(4, seen[5].lotID);
  EXPECT_EQ(LOT_COMPLETED, seen[5].status);
  EXPECT_EQ(INVALID_CONTROLLER, seen[5].next);
  EXPECT_EQ((std::vector<std::string>{"cocoa butter", "sugar"}), seen[5].ingredients);
}

// A lot whose recipe has not arrived waits for it, saying so, and goes on once it is there.
TEST_F(KeldraneStationTest, ALotWaitsForItsRecipeAndGoesOnWhenItArrives) {
  MakeStation(SUGAR_CONTROLLER);
  line->lots->PublishLotState(Lot(5, "Late", SUGAR_CONTROLLER));
  const std::vector<ChocolateLotStateHolder> lots = Batch(1);
  std::thread publisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Publish(Recipe("Late", {{SUGAR_CONTROLLER, 0}}));
  });
  RunBatch(lots);
  publisher.join();
  const std::string text = output.text();
  const std::string warning =
      "GetRecipe(): warning - Do not have the recipe needed to process this lot.\n"
      "Have not received the required recipe.  Waiting for 0 seconds for recipe.\n";
  ASSERT_EQ(0u, text.find(warning)) << text;
  EXPECT_NE(std::string::npos, text.find("Keldrane Sugar Controller processing lot #5 for 0 seconds\n"
                                         "Keldrane Sugar Controller sending lot #5 to \n"))
      << text;
}

// A recipe its writer disposed before the station joined reaches the station as an instance
// without a valid sample: there are no steps to follow, so the lookup reports no recipe (and the
// station's recipe wait retries) instead of handing out an empty one.
TEST_F(KeldraneStationTest, ARecipeDisposedByItsWriterIsNoRecipe) {
  const ChocolateRecipeHolder gone = Recipe("Gone", {{SUGAR_CONTROLLER, 1}});
  MakeStation(SUGAR_CONTROLLER, [&] {
    ASSERT_EQ(DDS_RETCODE_OK, line->recipes->write(gone, DDS_HANDLE_NIL));
    ASSERT_EQ(DDS_RETCODE_OK, line->recipes->dispose(gone, DDS_HANDLE_NIL));
  });
  ChocolateRecipeDataReader *reader = station->GetRecipeReader()->GetReader();
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!reader->lookup_instance(gone).isValid && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(reader->lookup_instance(gone).isValid) << "the disposal never reached the station";
  ChocolateRecipeHolder recipe = Recipe("Before", {{MILK_CONTROLLER, 2}});
  EXPECT_FALSE(station->GetRecipeReader()->GetRecipe("Gone", recipe, output.file()));
  EXPECT_STREQ("Before", recipe.recipeName);
  ASSERT_EQ(1, recipe.steps.length());
  EXPECT_EQ(MILK_CONTROLLER, recipe.steps[0].keldrane);
  EXPECT_EQ("", output.text()) << "the recipe is known: no warning";
}

// A lot addressed to this station by a recipe without a step of it goes no further: the line
// says why, the station's status instance of it is unregistered and nothing is handed on.
TEST_F(KeldraneStationTest, ALotWhoseRecipeHasNoStepHereIsNotHandedOn) {
  MakeStation(MILK_CONTROLLER);
  Publish(Recipe("Dark", {{SUGAR_CONTROLLER, 0}, {COCOA_LIQUOR_CONTROLLER, 0}}));
  AwaitRecipe("Dark");
  line->lots->PublishLotState(Lot(6, "Dark", MILK_CONTROLLER, {"sugar"}));
  RunBatch(Batch(1));
  Marker();
  EXPECT_EQ("Keldrane Milk Controller cannot process lot #6: recipe Dark has no step for this station\n",
            output.text());
  const std::vector<Seen> seen = line->StationSamplesUntilMarker(kind);
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(WAITING_AT_QJ, seen[0].status);
  EXPECT_EQ(PROCESSING_AT_QJ, seen[1].status);
  EXPECT_FALSE(seen[2].valid) << "the status instance is unregistered";
}

// A lot that already holds nine ingredients cannot take this station's: it is dropped with a
// line, its status instance unregistered, and the station goes on with the next lot.
TEST_F(KeldraneStationTest, ALotWithAFullIngredientListIsDroppedAndTheStationGoesOn) {
  MakeStation(SUGAR_CONTROLLER);
  Publish(Recipe("Cycle", {{SUGAR_CONTROLLER, 0}, {COCOA_BUTTER_CONTROLLER, 0}, {SUGAR_CONTROLLER, 0}}));
  AwaitRecipe("Cycle");
  line->lots->PublishLotState(Lot(7, "Cycle", SUGAR_CONTROLLER,
                                  {"sugar", "cocoa butter", "sugar", "cocoa butter", "sugar", "cocoa butter",
                                   "sugar", "cocoa butter", "sugar"}));
  line->lots->PublishLotState(Lot(8, "Cycle", SUGAR_CONTROLLER));
  RunBatch(Batch(2));
  Marker();
  EXPECT_EQ(
      "Keldrane Sugar Controller processing lot #7 for 0 seconds\n"
      "Keldrane Sugar Controller cannot hand on lot #7: ingredient list full\n"
      "Keldrane Sugar Controller processing lot #8 for 0 seconds\n"
      "Keldrane Sugar Controller sending lot #8 to Cocoa Butter Controller\n",
      output.text());
  const std::vector<Seen> seen = line->StationSamplesUntilMarker(kind);
  ASSERT_EQ(6u, seen.size());
  EXPECT_EQ(7, seen[2].lotID);
  EXPECT_EQ(PROCESSING_AT_QJ, seen[2].status);
  EXPECT_FALSE(seen[3].valid) << "lot 7's status instance is unregistered, nothing handed on";
  EXPECT_EQ(8, seen[5].lotID);
  EXPECT_EQ(ASSIGNED_TO_QJ, seen[5].status);
  EXPECT_EQ(std::vector<std::string>{"sugar"}, seen[5].ingredients);
}

// A recipe that returns to a station (sugar, cocoa butter, sugar) sends its lot back and forth
// between the two stations, since a station always takes its first step: the lot gathers one
// ingredient per hand-over until its list is full, and the station that then holds it drops it.
// Both stations go on.
TEST_F(KeldraneStationTest, ALotCyclingBetweenTwoStationsEndsWhenItsIngredientListIsFull) {
  MakeStation(SUGAR_CONTROLLER);
  std::unique_ptr<KeldraneInterface> butter;
  try {
    butter = std::make_unique<KeldraneInterface>(COCOA_BUTTER_CONTROLLER, ProfileDocuments());
  } catch (const std::string &text) {
    FAIL() << text;
  }
  butter->GetLotStateReader()->SetWaitTimeout(DDS_Duration_t{0, 100000000});
  apps_test::CapturedOutput butterOutput;
  LotProcessor butterProcessor(COCOA_BUTTER_CONTROLLER, butter.get(), butterOutput.file());
  Publish(Recipe("Cycle", {{SUGAR_CONTROLLER, 0}, {COCOA_BUTTER_CONTROLLER, 0}, {SUGAR_CONTROLLER, 0}}));
  AwaitRecipe("Cycle");
  ChocolateRecipeHolder known;
  const auto recipeDeadline = Clock::now() + std::chrono::seconds(20);
  while (!butter->GetRecipeReader()->GetRecipe("Cycle", known, butterOutput.file()) &&
         Clock::now() < recipeDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fflush(butterOutput.file());
  ASSERT_EQ(0, ftruncate(fileno(butterOutput.file()), 0));
  std::rewind(butterOutput.file());

  station->GetLotStateReader()->SetWaitTimeout(DDS_Duration_t{0, 100000000});
  line->lots->PublishLotState(Lot(20, "Cycle", SUGAR_CONTROLLER));
  const std::string full = "Keldrane Cocoa Butter Controller cannot hand on lot #20: ingredient list full\n";
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (butterOutput.text().find(full) == std::string::npos && Clock::now() < deadline) {
    std::vector<ChocolateLotStateHolder> lots;
    station->GetLotStateReader()->WaitForChocolateLotUpdates(lots);
    RunBatch(lots);
    lots.clear();
    butter->GetLotStateReader()->WaitForChocolateLotUpdates(lots);
    for (const auto &lot : lots) {
      butterProcessor.AcceptLot(lot);
    }
    for (const auto &lot : lots) {
      butterProcessor.ProcessLot(lot);
    }
  }
  const std::string sugarText = output.text();
  const std::string butterText = butterOutput.text();
  auto count = [](const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(5u, count(sugarText, "Keldrane Sugar Controller sending lot #20 to Cocoa Butter Controller\n"));
  EXPECT_EQ(4u, count(butterText, "Keldrane Cocoa Butter Controller sending lot #20 to Sugar Controller\n"));
  EXPECT_EQ(1u, count(butterText, full)) << butterText;

  // Both still take lots.
  line->lots->PublishLotState(Lot(21, "Cycle", SUGAR_CONTROLLER));
  RunBatch(Batch(1));
  EXPECT_NE(std::string::npos, output.text().find("Keldrane Sugar Controller sending lot #21 to Cocoa Butter Controller\n"));
  Communicator *communicator = butter->GetCommunicator();
  butter.reset();
  delete communicator;
}

// A step of no time or of a negative one (from outside) hands the lot on without a pause. The
// bound is generous: what it catches is a negative time slept as weeks.
TEST_F(KeldraneStationTest, StepsOfNegativeOrNoSecondsHandOnAtOnce) {
  MakeStation(SUGAR_CONTROLLER);
  Publish(Recipe("Neg", {{SUGAR_CONTROLLER, -5}, {COCOA_BUTTER_CONTROLLER, 0}}));
  Publish(Recipe("Zero", {{SUGAR_CONTROLLER, 0}}));
  AwaitRecipe("Neg");
  AwaitRecipe("Zero");
  line->lots->PublishLotState(Lot(9, "Neg", SUGAR_CONTROLLER));
  line->lots->PublishLotState(Lot(10, "Zero", SUGAR_CONTROLLER));
  const std::vector<ChocolateLotStateHolder> lots = Batch(2);
  auto run = std::async(std::launch::async, [&] { RunBatch(lots); });
  if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "a step of -5 seconds still sleeps after a minute";
    std::fflush(stdout);
    std::_Exit(1);
  }
  run.get();
  EXPECT_EQ(
      "Keldrane Sugar Controller processing lot #9 for -5 seconds\n"
      "Keldrane Sugar Controller sending lot #9 to Cocoa Butter Controller\n"
      "Keldrane Sugar Controller processing lot #10 for 0 seconds\n"
      "Keldrane Sugar Controller sending lot #10 to \n",
      output.text());
}

}  // namespace
