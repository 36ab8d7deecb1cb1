// recipe_feeder: stands for the recipe source outside the production line. It publishes the
// recipes Dark, Milk and White (kept for stations that start later), says when five stations have
// acknowledged them, and prints the ingredients of every lot that completes.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/communicator.h"
#include "apps/common/console_line.h"
#include "apps/common/dds_auto_type.h"
#include "apps/generated/chocolate_factory_support.h"
#include "apps/tools/recipe_feeder_setup.h"

namespace {

using namespace com::qex::pralinova::generated;

using ChocolateRecipeHolder = DdsAutoType<ChocolateRecipe, ChocolateRecipeTypeSupport>;

constexpr const char *kQosLibrary = "QEXExampleQosLibrary";
constexpr const char *kRecipeProfile = "RecipeSource";
constexpr const char *kLotStateProfile = "FactoryStateData";
constexpr const char *kRecipeTopic = "ChocolateRecipes";
// The stations of the line: one recipe reader each.
constexpr int kStations = 5;

// The profile documents, relative to a run directory three levels below the one holding src/.
std::vector<std::string> ProfileDocuments(bool multicast) {
  if (multicast) {
    return {"file://../../../src/Config/base_profile_multicast.xml",
            "file://../../../src/Config/recipe_profiles_multicast.xml"};
  }
  return {"file://../../../src/Config/base_profile_no_multicast.xml",
          "file://../../../src/Config/recipe_profiles_no_multicast.xml"};
}

[[noreturn]] void Fail(const std::string &text) { throw text; }

ChocolateRecipeDataWriter *CreateRecipeWriter(Communicator &communicator, DDSPublisher *publisher) {
  DDSDomainParticipant *participant = communicator.GetParticipant();
  DDSTopicDescription *description = participant->lookup_topicdescription(kRecipeTopic);
  DDSTopic *topic = description != nullptr ? DDSTopic::narrow(description) : nullptr;
  if (topic == nullptr) {
    topic = communicator.CreateTopic<ChocolateRecipe>(kRecipeTopic);
  }
  DDSDataWriter *untyped =
      publisher->create_datawriter_with_profile(topic, kQosLibrary, kRecipeProfile, nullptr, DDS_STATUS_MASK_NONE);
  ChocolateRecipeDataWriter *writer = ChocolateRecipeDataWriter::narrow(untyped);
  if (writer == nullptr) {
    Fail("failed to create the recipe writer");
  }
  return writer;
}

void PublishRecipes(ChocolateRecipeDataWriter *writer, const std::vector<FeederRecipe> &recipes) {
  for (const FeederRecipe &recipe : recipes) {
    ChocolateRecipeHolder sample;
    if (!FillChocolateRecipe(recipe, sample)) {
      Fail("recipe " + recipe.name + " does not fit its sample");
    }
    if (writer->write(sample, DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
      Fail("failed to write recipe " + recipe.name);
    }
  }
}

// True once five recipe readers have matched and have acknowledged every recipe. The recipes were
// written before any station was there: each reader gets them as a late joiner, and the writer's
// acknowledgement wait does not wait for late joiners, so a reader whose copies were lost would
// count as served before its repair. Once all five have matched the recipes are written again
// (each replaces its older sample), and the wait covers these writes for every one of them.
bool RecipesAcknowledged(ChocolateRecipeDataWriter *writer, const std::vector<FeederRecipe> &recipes,
                         bool &republished) {
  DDS_PublicationMatchedStatus status;
  if (writer->get_publication_matched_status(status) != DDS_RETCODE_OK || status.current_count < kStations) {
    return false;
  }
  if (!republished) {
    PublishRecipes(writer, recipes);
    republished = true;
  }
  return writer->wait_for_acknowledgments(DDS_Duration_t{1, 0}) == DDS_RETCODE_OK;
}

[[noreturn]] void Run(const RecipeFeederOptions &options) {
  Communicator communicator;
  if (communicator.CreateParticipant(0, ProfileDocuments(options.multicast), kQosLibrary, kRecipeProfile) ==
      nullptr) {
    Fail("failed to create the participant");
  }
  DDSPublisher *publisher = communicator.CreatePublisher();
  DDSSubscriber *subscriber = communicator.CreateSubscriber();
  if (publisher == nullptr || subscriber == nullptr) {
    Fail("failed to create the publisher or the subscriber");
  }
  ChocolateRecipeDataWriter *recipeWriter = CreateRecipeWriter(communicator, publisher);
  // Every lot state, unfiltered: the completions are picked out here.
  ChocolateLotStateReader lotReader(&communicator, subscriber, kQosLibrary, kLotStateProfile, INVALID_CONTROLLER);
  lotReader.SetWaitTimeout(DDS_Duration_t{1, 0});

  const std::vector<FeederRecipe> recipes = FeederRecipes(options);
  PublishRecipes(recipeWriter, recipes);
  WriteConsoleLine(FeederReadyLine(recipes));

  bool acknowledged = false;
  bool republished = false;
  for (;;) {
    if (!acknowledged && RecipesAcknowledged(recipeWriter, recipes, republished)) {
      acknowledged = true;
      WriteConsoleLine(FeederAcknowledgedLine(kStations));
    }
    std::vector<ChocolateLotStateHolder> lots;
    lotReader.WaitForChocolateLotUpdates(lots);
    for (const ChocolateLotStateHolder &lot : lots) {
      if (lot.lotStatus == LOT_COMPLETED) {
        WriteConsoleLine(CompletedLotLine(lot));
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  const RecipeFeederCommandLine commandLine = ParseRecipeFeederCommandLine(argc, argv);
  if (!commandLine.ok) {
    WriteConsoleLine("recipe_feeder: " + commandLine.error);
    WriteConsoleLine(RecipeFeederUsage());
    return 2;
  }
  // The process ends here without tearing down what the middleware's threads may still use.
  try {
    Run(commandLine.options);
  } catch (const std::string &text) {
    WriteConsoleLine("recipe_feeder: " + text);
  } catch (const std::bad_alloc &) {
    WriteConsoleLine("recipe_feeder: out of memory");
  }
  std::fflush(stdout);
  std::_Exit(1);
}
