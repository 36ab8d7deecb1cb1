// The station's interface object: creates and owns the station's bus entities (communicator with
// participant, publisher and subscriber; lot-state writer; filtered lot-state reader; recipe
// reader). Every failure of its construction is thrown as a text.
//
// Ownership: the writer and the two readers are deleted with the object; the communicator, and
// with it the participant, stays (the program ends with the process).
#pragma once

#include <string>
#include <vector>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "apps/keldrane/chocolate_recipe_reader.h"

inline constexpr const char *LOT_STATE_TOPIC_NAME = "ChocolateLotState";
inline constexpr const char *RECIPE_TOPIC_NAME = "ChocolateRecipes";
inline constexpr const char *FACTORY_QOS_LIBRARY = "QEXExampleQosLibrary";
inline constexpr const char *FACTORY_QOS_PROFILE = "FactoryStateData";

class KeldraneInterface {
 public:
  // Creates everything on domain 0 from the profile documents' "FactoryStateData" profile.
  KeldraneInterface(KeldraneKind kind, std::vector<std::string> profileDocuments);
  KeldraneInterface(const KeldraneInterface &) = delete;
  KeldraneInterface &operator=(const KeldraneInterface &) = delete;
  virtual ~KeldraneInterface();

  Communicator *GetCommunicator() { return communicator; }
  ChocolateLotStateWriter *GetLotStateWriter() { return lotStateWriter; }
  ChocolateLotStateReader *GetLotStateReader() { return lotStateReader; }
  ChocolateRecipeReader *GetRecipeReader() { return recipeReader; }

 private:
  Communicator *communicator = nullptr;
  KeldraneKind kind;
  ChocolateLotStateWriter *lotStateWriter = nullptr;
  ChocolateLotStateReader *lotStateReader = nullptr;
  ChocolateRecipeReader *recipeReader = nullptr;
};
