// The production line's generated types: initialization, copies, printing, type codes and the
// sequences of the five types.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/generated/chocolate_factory.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/log.h"

namespace {

using namespace com::qex::pralinova::generated;

std::string &printed() {
  static std::string text;
  return text;
}
int collect(const char *text) {
  printed() += text;
  return 0;
}

template <typename F>
std::string printOf(F print) {
  QEXLogOutputFunction saved = QEXLog_getPrintFunction();
  printed().clear();
  QEXLog_setPrintFunction(&collect);
  print();
  QEXLog_setPrintFunction(saved);
  return printed();
}

std::string golden(const char *name) {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Lot {
  ChocolateLotState *s = ChocolateLotStatePluginSupport_create_data();
  ~Lot() { ChocolateLotStatePluginSupport_destroy_data(s); }
};

struct Recipe {
  ChocolateRecipe *s = ChocolateRecipePluginSupport_create_data();
  ~Recipe() { ChocolateRecipePluginSupport_destroy_data(s); }
};

void fill(ChocolateLotState *s, const char *recipe, std::vector<const char *> ingredients) {
  s->lotID = 7;
  s->controller = SUGAR_CONTROLLER;
  std::strcpy(s->recipeName, recipe);
  s->nextController = COCOA_BUTTER_CONTROLLER;
  s->lotStatus = WAITING_AT_QJ;
  ASSERT_TRUE(DDS_StringSeq_set_length(&s->ingredients, static_cast<DDS_Long>(ingredients.size())));
  for (size_t i = 0; i < ingredients.size(); ++i) {
    std::strcpy(*DDS_StringSeq_get_reference(&s->ingredients, static_cast<DDS_Long>(i)), ingredients[i]);
  }
}

TEST(ChocolateTypesTest, InitializeGivesFullBuffersAndResetKeepsThem) {
  Lot lot;
  ASSERT_NE(lot.s, nullptr);
  EXPECT_EQ(lot.s->lotID, 0);
  EXPECT_EQ(lot.s->controller, INVALID_CONTROLLER);
  EXPECT_EQ(lot.s->lotStatus, ASSIGNED_TO_QJ);
  ASSERT_NE(lot.s->recipeName, nullptr);
  EXPECT_STREQ(lot.s->recipeName, "");
  EXPECT_EQ(DDS_StringSeq_get_length(&lot.s->ingredients), 0);
  EXPECT_EQ(DDS_StringSeq_get_maximum(&lot.s->ingredients), 9);
  // Nine 257-byte texts already in the slots: the full 256 characters fit in each.
  char **slots = DDS_StringSeq_get_contiguous_buffer(&lot.s->ingredients);
  ASSERT_NE(slots, nullptr);
  const std::string longest(256, 'z');
  for (int i = 0; i < 9; ++i) {
    ASSERT_NE(slots[i], nullptr) << i;
    EXPECT_STREQ(slots[i], "");
    std::memcpy(slots[i], longest.c_str(), 257);
  }
  std::memcpy(lot.s->recipeName, longest.c_str(), 257);
  EXPECT_FALSE(DDS_StringSeq_set_length(&lot.s->ingredients, 10));
  EXPECT_FALSE(DDS_StringSeq_set_maximum(&lot.s->ingredients, 10));
  // The reset without memory keeps every buffer.
  ASSERT_TRUE(DDS_StringSeq_set_length(&lot.s->ingredients, 3));
  char *recipeBuffer = lot.s->recipeName;
  lot.s->lotID = 4;
  ASSERT_TRUE(ChocolateLotState_initialize_ex(lot.s, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(lot.s->recipeName, recipeBuffer);
  EXPECT_STREQ(lot.s->recipeName, "");
  EXPECT_EQ(lot.s->lotID, 0);
  EXPECT_EQ(DDS_StringSeq_get_length(&lot.s->ingredients), 0);
  EXPECT_EQ(DDS_StringSeq_get_maximum(&lot.s->ingredients), 9);
  EXPECT_EQ(DDS_StringSeq_get_contiguous_buffer(&lot.s->ingredients), slots);

  Recipe recipe;
  ASSERT_NE(recipe.s, nullptr);
  EXPECT_EQ(RecipeStepSeq_get_length(&recipe.s->steps), 0);
  EXPECT_EQ(RecipeStepSeq_get_maximum(&recipe.s->steps), 9);
  EXPECT_FALSE(RecipeStepSeq_set_length(&recipe.s->steps, 10));
  EXPECT_FALSE(RecipeStepSeq_set_maximum(&recipe.s->steps, 10));
  // Null arguments.
  DDS_TypeAllocationParams_t params;
  EXPECT_FALSE(ChocolateLotState_initialize_w_params(nullptr, &params));
  EXPECT_FALSE(ChocolateLotState_initialize_w_params(lot.s, nullptr));
  EXPECT_FALSE(ChocolateLotState_copy(nullptr, lot.s));
  ChocolateLotState_finalize(nullptr);
}

TEST(ChocolateTypesTest, CreationWithoutMemoryLeavesTheTextNull) {
  // Construction value-initializes, so the path without memory has no text to write through.
  DDS_TypeAllocationParams_t noMemory;
  noMemory.allocate_memory = DDS_BOOLEAN_FALSE;
  ChocolateLotState *lot = ChocolateLotStatePluginSupport_create_data_w_params(&noMemory);
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(lot->recipeName, nullptr);
  EXPECT_EQ(DDS_StringSeq_get_maximum(&lot->ingredients), 0);
  ChocolateLotStatePluginSupport_destroy_data(lot);
  ChocolateRecipe *recipe = ChocolateRecipePluginSupport_create_data_w_params(&noMemory);
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(recipe->recipeName, nullptr);
  ChocolateRecipePluginSupport_destroy_data(recipe);
  ChocolateLotState constructed;
  EXPECT_EQ(constructed.recipeName, nullptr);
  EXPECT_EQ(constructed.lotID, 0);
  EXPECT_EQ(constructed.controller, INVALID_CONTROLLER);
}

TEST(ChocolateTypesTest, CopiesAreBoundedAndStopAtTheFirstFailure) {
  const std::string t256(256, 'a');
  const std::string t257(257, 'b');
  struct Case {
    const char *name;
    const char *source;  // null: a null recipeName
    bool nullDestination;
    bool ok;
  } cases[] = {
      {"256 characters", t256.c_str(), false, true},
      {"257 characters", t257.c_str(), false, false},
      {"null source", nullptr, false, false},
      {"null destination text", "Dark", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lot src, dst;
    fill(src.s, "x", {"Sugar"});
    // The source text is placed as given (a 257-character text needs its own buffer).
    DDS_String_free(src.s->recipeName);
    src.s->recipeName = c.source != nullptr ? DDS_String_dup(c.source) : nullptr;
    if (c.nullDestination) {
      DDS_String_free(dst.s->recipeName);
      dst.s->recipeName = nullptr;
    }
    dst.s->nextController = MILK_CONTROLLER;
    EXPECT_EQ(ChocolateLotState_copy(dst.s, src.s) != 0, c.ok);
    if (c.ok) {
      EXPECT_STREQ(dst.s->recipeName, c.source);
      EXPECT_EQ(dst.s->nextController, COCOA_BUTTER_CONTROLLER);
      EXPECT_EQ(DDS_StringSeq_get_length(&dst.s->ingredients), 1);
    } else {
      // The key members before recipeName are copied; the later members are unchanged.
      EXPECT_EQ(dst.s->lotID, 7);
      EXPECT_EQ(dst.s->nextController, MILK_CONTROLLER);
      EXPECT_EQ(DDS_StringSeq_get_length(&dst.s->ingredients), 0);
    }
  }
  RecipeStep a{VANILLA_CONTROLLER, 12}, b{};
  ASSERT_TRUE(RecipeStep_copy(&b, &a));
  EXPECT_EQ(b.keldrane, VANILLA_CONTROLLER);
  EXPECT_EQ(b.seconds, 12);
}

TEST(ChocolateTypesTest, PrintsAsTheGoldenFiles) {
  Lot lot;
  fill(lot.s, "Dark", {"Sugar"});
  EXPECT_EQ(printOf([&] { ChocolateLotStatePluginSupport_print_data(lot.s, "sample", 0); }),
            golden("lot_state_print.txt"));
  Recipe recipe;
  std::strcpy(recipe.s->recipeName, "Dark");
  ASSERT_TRUE(RecipeStepSeq_set_length(&recipe.s->steps, 1));
  *RecipeStepSeq_get_reference(&recipe.s->steps, 0) = RecipeStep{SUGAR_CONTROLLER, 10};
  EXPECT_EQ(printOf([&] { ChocolateRecipePluginSupport_print_data(recipe.s, "recipe", 0); }),
            golden("recipe_print.txt"));
  struct Case {
    const char *name;
    std::string got;
    std::string expected;
  } cases[] = {
      {"null sample", printOf([] { ChocolateLotStatePluginSupport_print_data(nullptr, "sample", 1); }),
       "   sample:\nNULL\n"},
      {"null enumeration", printOf([] { KeldraneKindPluginSupport_print_data(nullptr, "controller", 0); }),
       "controller:\n   NULL\n"},
      {"empty sequence", printOf([&] {
         ChocolateRecipe empty;
         ChocolateRecipePluginSupport_print_data(&empty, "r", 0);
       }),
       "r:\n   recipeName: NULL\n   steps:\n      NULL\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ChocolateTypesTest, TypeCodesDescribeTheModel) {
  const DDS_TypeCode *lot = ChocolateLotState_get_typecode();
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(ChocolateLotState_get_typecode(), lot);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_STREQ(DDS_TypeCode_name(lot, &ex), "com::qex::pralinova::generated::ChocolateLotState");
  EXPECT_EQ(DDS_TypeCode_member_count(lot, &ex), 6u);
  EXPECT_STREQ(DDS_TypeCode_member_name(lot, 1, &ex), "controller");
  EXPECT_TRUE(DDS_TypeCode_is_member_key(lot, 0, &ex));
  EXPECT_TRUE(DDS_TypeCode_is_member_key(lot, 1, &ex));
  EXPECT_FALSE(DDS_TypeCode_is_member_key(lot, 2, &ex));
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_member_type(lot, 1, &ex), KeldraneKind_get_typecode(), &ex));
  const DDS_TypeCode *recipe = ChocolateRecipe_get_typecode();
  ASSERT_NE(recipe, nullptr);
  EXPECT_TRUE(DDS_TypeCode_is_member_key(recipe, 0, &ex));
  EXPECT_EQ(DDS_TypeCode_member_count(KeldraneKind_get_typecode(), &ex), 6u);
  EXPECT_EQ(DDS_TypeCode_member_count(LotStatusKind_get_typecode(), &ex), 4u);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

TEST(ChocolateTypesTest, SequencesGrowLendAndPropagateCopyFailures) {
  struct Case {
    const char *name;
    std::function<void()> run;
  } cases[] = {
      {"growth keeps the elements and their buffers",
       [] {
         ChocolateLotStateSeq seq;
         ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(&seq, 2, 2));
         fill(ChocolateLotStateSeq_get_reference(&seq, 1), "Milk", {"Sugar"});
         ASSERT_TRUE(ChocolateLotStateSeq_set_maximum(&seq, 5));
         EXPECT_EQ(ChocolateLotStateSeq_get_maximum(&seq), 5);
         EXPECT_STREQ(ChocolateLotStateSeq_get_reference(&seq, 1)->recipeName, "Milk");
         ASSERT_TRUE(ChocolateLotStateSeq_set_length(&seq, 5));
         EXPECT_EQ(DDS_StringSeq_get_maximum(&ChocolateLotStateSeq_get_reference(&seq, 4)->ingredients), 9);
         ChocolateLotStateSeq copy;
         ASSERT_NE(ChocolateLotStateSeq_copy(&copy, &seq), nullptr);
         EXPECT_NE(ChocolateLotStateSeq_get_reference(&copy, 1)->recipeName,
                   ChocolateLotStateSeq_get_reference(&seq, 1)->recipeName);
         EXPECT_STREQ(ChocolateLotStateSeq_get_reference(&copy, 1)->recipeName, "Milk");
       }},
      {"a loan cannot grow and is left to its lender",
       [] {
         RecipeStep buffer[3] = {{SUGAR_CONTROLLER, 1}, {MILK_CONTROLLER, 2}, {VANILLA_CONTROLLER, 3}};
         {
           RecipeStepSeq seq;
           ASSERT_TRUE(RecipeStepSeq_loan_contiguous(&seq, buffer, 2, 3));
           EXPECT_FALSE(RecipeStepSeq_has_ownership(&seq));
           EXPECT_EQ(RecipeStepSeq_get_reference(&seq, 1)->keldrane, MILK_CONTROLLER);
           EXPECT_FALSE(RecipeStepSeq_set_maximum(&seq, 4));
           ASSERT_TRUE(RecipeStepSeq_set_length(&seq, 3));
           EXPECT_EQ(RecipeStepSeq_get_reference(&seq, 2)->seconds, 3);
         }
         EXPECT_EQ(buffer[2].seconds, 3);
       }},
      {"a failed element copy fails the sequence copy",
       [] {
         ChocolateLotStateSeq src, dst;
         ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(&src, 2, 2));
         ChocolateLotState *bad = ChocolateLotStateSeq_get_reference(&src, 1);
         DDS_String_free(bad->recipeName);
         bad->recipeName = nullptr;
         EXPECT_EQ(ChocolateLotStateSeq_copy(&dst, &src), nullptr);
         ChocolateRecipeSeq recipes, recipesCopy;
         ASSERT_TRUE(ChocolateRecipeSeq_ensure_length(&recipes, 1, 1));
         DDS_String_free(ChocolateRecipeSeq_get_reference(&recipes, 0)->recipeName);
         ChocolateRecipeSeq_get_reference(&recipes, 0)->recipeName = DDS_String_dup(std::string(257, 'q').c_str());
         EXPECT_EQ(ChocolateRecipeSeq_copy(&recipesCopy, &recipes), nullptr);
       }},
      {"out-of-range index stores nothing",
       [] {
         KeldraneKindSeq kinds;
         ASSERT_TRUE(KeldraneKindSeq_ensure_length(&kinds, 1, 1));
         kinds.set_at(3, MILK_CONTROLLER);
         EXPECT_EQ(kinds.length(), 1);
         EXPECT_EQ(kinds[0], INVALID_CONTROLLER);
         LotStatusKindSeq statuses;
         EXPECT_EQ(LotStatusKindSeq_get_reference(&statuses, 0), nullptr);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

TEST(ChocolateTypesTest, ClassFormsAreExactlyTheirRecords) {
  static_assert(std::is_standard_layout_v<ChocolateLotState>);
  static_assert(offsetof(ChocolateLotState, lotID) == 0 && offsetof(ChocolateLotState, controller) == 4 &&
                offsetof(ChocolateLotState, recipeName) == 8 && offsetof(ChocolateLotState, nextController) == 16 &&
                offsetof(ChocolateLotState, lotStatus) == 20 && offsetof(ChocolateLotState, ingredients) == 24);
  static_assert(sizeof(ChocolateLotState) == 24 + sizeof(DDS_StringSeq));
  static_assert(offsetof(ChocolateRecipe, steps) == 8 && sizeof(ChocolateRecipe) == 8 + sizeof(RecipeStepSeq));
  static_assert(!std::is_polymorphic_v<ChocolateLotState> && !std::is_polymorphic_v<ChocolateRecipe>);
  // The element copy shares recipeName and copies the sequence; destruction frees no text.
  Lot lot;
  fill(lot.s, "Dark", {"Sugar"});
  {
    ChocolateLotState copy(*lot.s);
    EXPECT_EQ(copy.recipeName, lot.s->recipeName);
    EXPECT_STREQ(DDS_StringSeq_get(&copy.ingredients, 0), "Sugar");
    EXPECT_NE(DDS_StringSeq_get_contiguous_buffer(&copy.ingredients),
              DDS_StringSeq_get_contiguous_buffer(&lot.s->ingredients));
    copy.recipeName = nullptr;
  }
  EXPECT_STREQ(lot.s->recipeName, "Dark");
}

TEST(ChocolateTypesTest, AllocationFailuresLeaveNothingHalfMade) {
  // Every allocation of the creation and of a sequence's growth failing in turn: creation gives
  // null or a whole sample; a failed growth leaves the sequence as it was (the address build's
  // leak check sees anything dropped).
  bool created = false;
  for (int64_t n = 0; n < 40 && !created; ++n) {
    QEXOsapiHeap_setFailureCountdown(n);
    ChocolateLotState *lot = ChocolateLotStatePluginSupport_create_data();
    QEXOsapiHeap_setFailureCountdown(-1);
    if (lot != nullptr) {
      created = true;
      EXPECT_NE(lot->recipeName, nullptr);
      EXPECT_NE(DDS_StringSeq_get_contiguous_buffer(&lot->ingredients)[8], nullptr);
    }
    ChocolateLotStatePluginSupport_destroy_data(lot);
  }
  EXPECT_TRUE(created);
  bool grown = false;
  for (int64_t n = 0; n < 200 && !grown; ++n) {
    ChocolateLotStateSeq seq;
    ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(&seq, 1, 1));
    fill(ChocolateLotStateSeq_get_reference(&seq, 0), "Kept", {"Sugar"});
    QEXOsapiHeap_setFailureCountdown(n);
    grown = ChocolateLotStateSeq_set_maximum(&seq, 3);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(ChocolateLotStateSeq_get_length(&seq), 1);
    EXPECT_EQ(ChocolateLotStateSeq_get_maximum(&seq), grown ? 3 : 1) << n;
    EXPECT_STREQ(ChocolateLotStateSeq_get_reference(&seq, 0)->recipeName, "Kept");
  }
  EXPECT_TRUE(grown);
}

}  // namespace
