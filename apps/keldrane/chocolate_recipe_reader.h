// The station's recipe reader: reads (never takes) ChocolateRecipe samples, keyed by recipeName,
// from the topic "ChocolateRecipes", so every recipe stays available for later lots.
//
// Ownership: the interface object stays the caller's; the data reader is this object's, the topic
// the participant's.
#pragma once

#include <cstdio>
#include <string>

#include "apps/common/dds_auto_type.h"
#include "apps/generated/chocolate_factory_support.h"
#include "korvane/object_subscriber.h"

class KeldraneInterface;

using ChocolateRecipeHolder = DdsAutoType<com::qex::pralinova::generated::ChocolateRecipe,
                                          com::qex::pralinova::generated::ChocolateRecipeTypeSupport>;

class ChocolateRecipeReader {
 public:
  ChocolateRecipeReader(KeldraneInterface *keldraneInterface, DDSSubscriber *subscriber,
                        const std::string &qosLibrary, const std::string &qosProfile);
  ChocolateRecipeReader(const ChocolateRecipeReader &) = delete;
  ChocolateRecipeReader &operator=(const ChocolateRecipeReader &) = delete;
  ~ChocolateRecipeReader();

  // True when the reader holds a valid sample of the recipe, which the holder then holds; false
  // (the holder unchanged) when it knows no such recipe, printing a warning line to out, or when
  // the recipe has no valid sample left (disposed or unregistered by its writer).
  bool GetRecipe(std::string recipeName, ChocolateRecipeHolder &recipe, std::FILE *out = stdout);

  com::qex::pralinova::generated::ChocolateRecipeDataReader *GetReader() { return reader; }

 private:
  KeldraneInterface *keldraneInterface = nullptr;
  com::qex::pralinova::generated::ChocolateRecipeDataReader *reader = nullptr;
};
