// The production line's generated types: initialization, copies, printing, type codes and the
// sequences of the five types.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/seq/sequence_template.h"
#include "api/tests/api_log_capture.h"
#include "apps/generated/chocolate_factory.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/log.h"

// The internal copy of the generated sequences (defined with their other operations).
DDS_SEQUENCE_DECLARE_INTERNAL(KeldraneKindSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(ChocolateRecipeSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(ChocolateLotStateSeq);

namespace {

using namespace com::qex::pralinova::generated;

// The log's print function is a plain function pointer with no context argument, so the collected
// text has to live in a static that collect and printOf share.
std::string &printed() {
  static std::string text;
  return text;
}
// Appends, so one print may arrive in several pieces.
int collect(const char *text) {
  printed() += text;
  return 0;
}

// Runs print with the log's output sent to collect and gives back what was written. The text is
// cleared first, so nothing of an earlier call is left in it, and the former function is put back
// afterwards. The result is a copy, which lets a test hold several results at once although they
// share one static.
template <typename F>
std::string printOf(F print) {
  QEXLogOutputFunction saved = QEXLog_getPrintFunction();
  printed().clear();
  QEXLog_setPrintFunction(&collect);
  print();
  QEXLog_setPrintFunction(saved);
  return printed();
}

// A golden file that cannot be opened reads as an empty string, so the comparison fails for it as
// long as something was printed.
std::string golden(const char *name) {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Owns one sample for the length of a scope. Creation can give null, so a test that depends on the
// sample checks s first.
struct Lot {
  ChocolateLotState *s = ChocolateLotStatePluginSupport_create_data();
  ~Lot() { ChocolateLotStatePluginSupport_destroy_data(s); }
};

struct Recipe {
  ChocolateRecipe *s = ChocolateRecipePluginSupport_create_data();
  ~Recipe() { ChocolateRecipePluginSupport_destroy_data(s); }
};

// Writes into the buffers the sample already has: recipeName must not be null, a text may have at
// most 256 characters and there may be at most nine ingredients. The assertion returns from fill
// alone, so the caller goes on after a failure. The values set here (lotID 7,
// COCOA_BUTTER_CONTROLLER as the next controller) are the ones other tests look for.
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
  // Nine is the bound of ingredients in the type; the whole buffer is there from the start while
  // the length is still 0.
  EXPECT_EQ(DDS_StringSeq_get_maximum(&lot.s->ingredients), 9);
  // Nine 257-byte texts already in the slots: the full 256 characters fit in each.
  char **slots = DDS_StringSeq_get_contiguous_buffer(&lot.s->ingredients);
  ASSERT_NE(slots, nullptr);
  // 256 characters and the terminator make the 257 bytes copied below, which fill a slot to its
  // last byte.
  const std::string longest(256, 'z');
  for (int i = 0; i < 9; ++i) {
    ASSERT_NE(slots[i], nullptr) << i;
    EXPECT_STREQ(slots[i], "");
    std::memcpy(slots[i], longest.c_str(), 257);
  }
  std::memcpy(lot.s->recipeName, longest.c_str(), 257);
  // A tenth element is refused both as a length and as a maximum, since the sequence may not pass
  // its bound even though it owns its memory.
  EXPECT_FALSE(DDS_StringSeq_set_length(&lot.s->ingredients, 10));
  EXPECT_FALSE(DDS_StringSeq_set_maximum(&lot.s->ingredients, 10));
  // The reset without memory keeps every buffer.
  ASSERT_TRUE(DDS_StringSeq_set_length(&lot.s->ingredients, 3));
  // The pointer is noted before the reset, because an equal text alone would not show that the
  // same buffer was kept.
  char *recipeBuffer = lot.s->recipeName;
  lot.s->lotID = 4;
  // With the last argument false the members are reset in place: lotID goes from 4 to 0, the
  // 256-character name to an empty text and the length from 3 to 0, while the maximum stays 9.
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
  // Finalizing null has no result to check; the test passes if the call returns.
  ChocolateLotState_finalize(nullptr);
}

TEST(ChocolateTypesTest, CreationWithoutMemoryLeavesTheTextNull) {
  // Construction value-initializes, so the path without memory has no text to write through.
  DDS_TypeAllocationParams_t noMemory;
  // The other parameters keep their defaults, so memory is the one thing left out.
  noMemory.allocate_memory = DDS_BOOLEAN_FALSE;
  ChocolateLotState *lot = ChocolateLotStatePluginSupport_create_data_w_params(&noMemory);
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(lot->recipeName, nullptr);
  // A maximum of 0 means the sequence has no slots, so fill may not be used on such a sample.
  EXPECT_EQ(DDS_StringSeq_get_maximum(&lot->ingredients), 0);
  // Destruction has to cope with a sample whose text is null and whose sequence has no buffer.
  ChocolateLotStatePluginSupport_destroy_data(lot);
  ChocolateRecipe *recipe = ChocolateRecipePluginSupport_create_data_w_params(&noMemory);
  ASSERT_NE(recipe, nullptr);
  EXPECT_EQ(recipe->recipeName, nullptr);
  ChocolateRecipePluginSupport_destroy_data(recipe);
  // A plain object is in the same state as a sample created without memory: zero numbers, the
  // first enumerator and no text.
  ChocolateLotState constructed;
  EXPECT_EQ(constructed.recipeName, nullptr);
  EXPECT_EQ(constructed.lotID, 0);
  EXPECT_EQ(constructed.controller, INVALID_CONTROLLER);
}

// The copy goes member by member in the order of the type, so a recipeName that cannot be copied
// leaves the members before it changed and those after it as they were. A destination must
// therefore not be used as a whole sample after a failed copy.
TEST(ChocolateTypesTest, CopiesAreBoundedAndStopAtTheFirstFailure) {
  const std::string t256(256, 'a');
  const std::string t257(257, 'b');
  // The limit lies between the first two rows: 256 characters fit the 257-byte buffer with their
  // terminator, 257 do not.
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
    // New samples for each case, because a failed copy leaves dst partly written.
    Lot src, dst;
    fill(src.s, "x", {"Sugar"});
    // The source text is placed as given (a 257-character text needs its own buffer).
    DDS_String_free(src.s->recipeName);
    // The duplicate becomes the sample's own text and is freed with it. fill could not place the
    // 257 characters, as its strcpy would run over the 257-byte buffer with the terminator.
    src.s->recipeName = c.source != nullptr ? DDS_String_dup(c.source) : nullptr;
    if (c.nullDestination) {
      DDS_String_free(dst.s->recipeName);
      dst.s->recipeName = nullptr;
    }
    // A value that differs from the source's COCOA_BUTTER_CONTROLLER, so the checks below can tell
    // whether the copy got past recipeName.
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
      // dst began with no ingredients and the source has one, so a length of 0 shows that the
      // sequence was not reached.
      EXPECT_EQ(DDS_StringSeq_get_length(&dst.s->ingredients), 0);
    }
  }
  // RecipeStep has numbers alone, so its copy has no text that could fail.
  RecipeStep a{VANILLA_CONTROLLER, 12}, b{};
  ASSERT_TRUE(RecipeStep_copy(&b, &a));
  EXPECT_EQ(b.keldrane, VANILLA_CONTROLLER);
  EXPECT_EQ(b.seconds, 12);
}

// The golden files cover full samples; the table covers the absent ones: a null sample, a null
// enumerator and a recipe without buffers.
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
  // The texts are taken while the array is built, one printOf after another, and compared in the
  // loop at the end.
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
         // Default construction gives no text and no step buffer, which print as NULL under their
         // member names.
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
  // A second request must give the same object, since callers may compare type codes by pointer.
  EXPECT_EQ(ChocolateLotState_get_typecode(), lot);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_STREQ(DDS_TypeCode_name(lot, &ex), "com::qex::pralinova::generated::ChocolateLotState");
  EXPECT_EQ(DDS_TypeCode_member_count(lot, &ex), 6u);
  EXPECT_STREQ(DDS_TypeCode_member_name(lot, 1, &ex), "controller");
  // lotID and controller, members 0 and 1, form the key; recipeName does not belong to it here,
  // though it is the key of ChocolateRecipe below.
  EXPECT_TRUE(DDS_TypeCode_is_member_key(lot, 0, &ex));
  EXPECT_TRUE(DDS_TypeCode_is_member_key(lot, 1, &ex));
  EXPECT_FALSE(DDS_TypeCode_is_member_key(lot, 2, &ex));
  // Compared by content, so the member's type code need not be the same object as the one the
  // enumeration gives out.
  EXPECT_TRUE(DDS_TypeCode_equal(DDS_TypeCode_member_type(lot, 1, &ex), KeldraneKind_get_typecode(), &ex));
  const DDS_TypeCode *recipe = ChocolateRecipe_get_typecode();
  ASSERT_NE(recipe, nullptr);
  EXPECT_TRUE(DDS_TypeCode_is_member_key(recipe, 0, &ex));
  // For an enumeration the member count is the number of its enumerators.
  EXPECT_EQ(DDS_TypeCode_member_count(KeldraneKind_get_typecode(), &ex), 6u);
  EXPECT_EQ(DDS_TypeCode_member_count(LotStatusKind_get_typecode(), &ex), 4u);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

// Each row is a function of its own, so a fatal assertion ends that row and the loop goes on with
// the next one.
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
         // Growing from 2 to 5 moves the lots to a larger buffer; lot 1 must still be "Milk"
         // afterwards.
         ASSERT_TRUE(ChocolateLotStateSeq_set_maximum(&seq, 5));
         EXPECT_EQ(ChocolateLotStateSeq_get_maximum(&seq), 5);
         EXPECT_STREQ(ChocolateLotStateSeq_get_reference(&seq, 1)->recipeName, "Milk");
         ASSERT_TRUE(ChocolateLotStateSeq_set_length(&seq, 5));
         // Lot 4 came into being with the growth, and its nine ingredient slots show that new
         // elements are fully initialized.
         EXPECT_EQ(DDS_StringSeq_get_maximum(&ChocolateLotStateSeq_get_reference(&seq, 4)->ingredients), 9);
         ChocolateLotStateSeq copy;
         ASSERT_NE(ChocolateLotStateSeq_copy(&copy, &seq), nullptr);
         // Different pointers with equal text: the sequence copy is deep, unlike the copy
         // constructor of the lot.
         EXPECT_NE(ChocolateLotStateSeq_get_reference(&copy, 1)->recipeName,
                   ChocolateLotStateSeq_get_reference(&seq, 1)->recipeName);
         EXPECT_STREQ(ChocolateLotStateSeq_get_reference(&copy, 1)->recipeName, "Milk");
       }},
      {"a loan cannot grow and is left to its lender",
       [] {
         RecipeStep buffer[3] = {{SUGAR_CONTROLLER, 1}, {MILK_CONTROLLER, 2}, {VANILLA_CONTROLLER, 3}};
         {
           // The inner scope ends the sequence before the buffer is looked at again. The buffer is
           // on the stack, so a destructor that tried to free it would do harm.
           RecipeStepSeq seq;
           ASSERT_TRUE(RecipeStepSeq_loan_contiguous(&seq, buffer, 2, 3));
           EXPECT_FALSE(RecipeStepSeq_has_ownership(&seq));
           EXPECT_EQ(RecipeStepSeq_get_reference(&seq, 1)->keldrane, MILK_CONTROLLER);
           // The lent buffer has room for three steps, so a maximum of 4 would need memory that
           // the sequence does not own.
           EXPECT_FALSE(RecipeStepSeq_set_maximum(&seq, 4));
           // A length of 3 stays within the loan and brings the lender's third step into view with
           // its value, not a reset one.
           ASSERT_TRUE(RecipeStepSeq_set_length(&seq, 3));
           EXPECT_EQ(RecipeStepSeq_get_reference(&seq, 2)->seconds, 3);
         }
         EXPECT_EQ(buffer[2].seconds, 3);
       }},
      {"a failed element copy fails the sequence copy",
       [] {
         ChocolateLotStateSeq src, dst;
         ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(&src, 2, 2));
         // Lot 1 is damaged and lot 0 left whole, so the failure comes after an element has been
         // copied.
         ChocolateLotState *bad = ChocolateLotStateSeq_get_reference(&src, 1);
         DDS_String_free(bad->recipeName);
         bad->recipeName = nullptr;
         EXPECT_EQ(ChocolateLotStateSeq_copy(&dst, &src), nullptr);
         ChocolateRecipeSeq recipes, recipesCopy;
         ASSERT_TRUE(ChocolateRecipeSeq_ensure_length(&recipes, 1, 1));
         DDS_String_free(ChocolateRecipeSeq_get_reference(&recipes, 0)->recipeName);
         // One character over the bound makes the recipe's copy fail, as it does for the lot.
         ChocolateRecipeSeq_get_reference(&recipes, 0)->recipeName = DDS_String_dup(std::string(257, 'q').c_str());
         EXPECT_EQ(ChocolateRecipeSeq_copy(&recipesCopy, &recipes), nullptr);
       }},
      {"copy_no_alloc stops at the first lot whose strings fail to copy",
       [] {
         // Three lots into three older ones; lot 1's recipe name is longer than the target's
         // 257-byte buffer, and then, one allocation after another failing, an ingredient text.
         auto setUp = [](ChocolateLotStateSeq *src, ChocolateLotStateSeq *dst) {
           // These assertions return from setUp alone. Both sequences have three whole lots, so
           // the copy needs no larger element buffer.
           ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(src, 3, 3));
           ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(dst, 3, 3));
           for (DDS_Long i = 0; i < 3; ++i) {
             fill(ChocolateLotStateSeq_get_reference(src, i), "Dark", {"Sugar", "Milk"});
             ChocolateLotStateSeq_get_reference(src, i)->lotID = i + 1;
             fill(ChocolateLotStateSeq_get_reference(dst, i), "Old", {"Stale"});
             // Source lots are numbered 1 to 3 and older ones 100 to 102, so the number alone
             // tells where a lot came from.
             ChocolateLotStateSeq_get_reference(dst, i)->lotID = 100 + i;
           }
         };
         // Looks at the number, the name, the length and the last ingredient, so a half-copied lot
         // does not count as copied. The const_cast is there because the sequence functions take a
         // pointer to a non-const sequence.
         auto copied = [](const ChocolateLotState *e, DDS_Long i) {
           DDS_StringSeq *ingredients = const_cast<DDS_StringSeq *>(&e->ingredients);
           return e->lotID == i + 1 && std::strcmp(e->recipeName, "Dark") == 0 &&
                  DDS_StringSeq_get_length(ingredients) == 2 &&
                  std::strcmp(DDS_StringSeq_get(ingredients, 1), "Milk") == 0;
         };
         // The counterpart for a lot that still has all that setUp gave it; a lot can fail both
         // tests when it is half copied.
         auto untouched = [](const ChocolateLotState *e, DDS_Long i) {
           DDS_StringSeq *ingredients = const_cast<DDS_StringSeq *>(&e->ingredients);
           return e->lotID == 100 + i && std::strcmp(e->recipeName, "Old") == 0 &&
                  DDS_StringSeq_get_length(ingredients) == 1 &&
                  std::strcmp(DDS_StringSeq_get(ingredients, 0), "Stale") == 0;
         };
         {
           ChocolateLotStateSeq src, dst;
           setUp(&src, &dst);
           ChocolateLotState *bad = ChocolateLotStateSeq_get_reference(&src, 1);
           DDS_String_free(bad->recipeName);
           bad->recipeName = DDS_String_dup(std::string(257, 'q').c_str());
           EXPECT_FALSE(ChocolateLotStateSeq_copy_no_alloc(&dst, &src));
           // Lot 0 is copied and lot 2 untouched. Lot 1 is not checked, because its number and
           // controller come before the name that fails.
           EXPECT_TRUE(copied(ChocolateLotStateSeq_get_reference(&dst, 0), 0));
           EXPECT_TRUE(untouched(ChocolateLotStateSeq_get_reference(&dst, 2), 2));
           EXPECT_EQ(ChocolateLotStateSeq_get_maximum(&dst), 3);
         }
         int failures = 0;
         bool done = false;
         // Each pass lets the failure come one allocation later, until a copy runs through. The
         // limit of 100 ends the loop if that never happens, and the check on done below then
         // fails.
         for (int64_t n = 0; n < 100 && !done; ++n) {
           SCOPED_TRACE(n);
           ChocolateLotStateSeq src, dst;
           setUp(&src, &dst);
           // Set after setUp and turned off right after the copy, so neither the preparation nor
           // the checks meet the failing allocation.
           QEXOsapiHeap_setFailureCountdown(n);
           done = ChocolateLotStateSeq_copy_no_alloc(&dst, &src);
           QEXOsapiHeap_setFailureCountdown(-1);
           DDS_Long first = 0;
           while (first < 3 && copied(ChocolateLotStateSeq_get_reference(&dst, first), first)) ++first;
           // first is the number of leading lots that arrived whole. It must be 3 exactly when the
           // call reports success; with a failure in lot 1 it is 1, and lot 2 has to be untouched.
           EXPECT_EQ(first == 3, done);
           if (done) break;
           ++failures;
           // The failed lot may be half copied; the ones after it were never reached.
           for (DDS_Long j = first + 1; j < 3; ++j) {
             EXPECT_TRUE(untouched(ChocolateLotStateSeq_get_reference(&dst, j), j)) << j;
           }
         }
         EXPECT_TRUE(done);
         // At least one pass must have failed, or the failing allocations would not have been
         // tried at all.
         EXPECT_GT(failures, 0);
       }},
      {"a growth whose kept lot cannot be copied changes nothing",
       [] {
         ChocolateLotStateSeq seq;
         ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(&seq, 2, 2));
         fill(ChocolateLotStateSeq_get_reference(&seq, 0), "Kept", {"Sugar"});
         // The damaged lot is the second one, so the growth has already copied a whole lot when it
         // fails.
         ChocolateLotState *bad = ChocolateLotStateSeq_get_reference(&seq, 1);
         DDS_String_free(bad->recipeName);
         bad->recipeName = DDS_String_dup(std::string(257, 'q').c_str());
         // The addresses are kept from before the attempts, because the sequence must come out
         // with the same buffer and the same texts, not with equal ones.
         ChocolateLotState *buffer = ChocolateLotStateSeq_get_contiguous_buffer(&seq);
         char *kept = buffer[0].recipeName;
         char *badName = buffer[1].recipeName;
         EXPECT_FALSE(ChocolateLotStateSeq_set_maximum(&seq, 5));
         // ensure_length has to grow the buffer as well, so it meets the same failure and must not
         // change the length either.
         EXPECT_FALSE(ChocolateLotStateSeq_ensure_length(&seq, 3, 5));
         EXPECT_EQ(ChocolateLotStateSeq_get_maximum(&seq), 2);
         EXPECT_EQ(ChocolateLotStateSeq_get_length(&seq), 2);
         EXPECT_EQ(ChocolateLotStateSeq_get_contiguous_buffer(&seq), buffer);
         EXPECT_EQ(buffer[0].recipeName, kept);
         EXPECT_STREQ(kept, "Kept");
         EXPECT_STREQ(DDS_StringSeq_get(&buffer[0].ingredients, 0), "Sugar");
         EXPECT_EQ(buffer[1].recipeName, badName);
         // Even the text that caused the failure is still there at its full 257 characters.
         EXPECT_EQ(std::strlen(badName), 257u);
       }},
      {"out-of-range index stores nothing",
       [] {
         KeldraneKindSeq kinds;
         ASSERT_TRUE(KeldraneKindSeq_ensure_length(&kinds, 1, 1));
         // Index 3 lies beyond the length of 1: the value is dropped, and the sequence neither
         // grows nor changes element 0.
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

// The operations of one generated sequence type under its log name, and three kinds of element
// value: the one a test writes into the buffer (mark), the one it tries to store out of range
// (other), what a caller may write through an element it was given (scribble), and a fresh element
// (value-initialized, as a default element or the dummy is).
template <typename Seq>
struct SeqUnderTest;

// The operation names are pasted together from the sequence's name, which a template cannot do.
// The last line has no semicolon, so the use supplies it. name is also the prefix of the log
// messages the table looks for.
#define SEQ_UNDER_TEST_FUNCTIONS(SEQ)                                               \
  static constexpr const char *name = #SEQ;                                         \
  static constexpr auto get_length = &SEQ##_get_length;                             \
  static constexpr auto get_maximum = &SEQ##_get_maximum;                           \
  static constexpr auto ensure_length = &SEQ##_ensure_length;                       \
  static constexpr auto get = &SEQ##_get;                                           \
  static constexpr auto get_reference = &SEQ##_get_reference;                       \
  static constexpr auto get_contiguous_buffer = &SEQ##_get_contiguous_buffer;       \
  static constexpr auto to_array = &SEQ##_to_array;                                 \
  static constexpr auto copy_no_allocI = &SEQ##_copy_no_allocI;                     \
  static constexpr auto get_element_pointers_allocation = &SEQ##_get_element_pointers_allocation; \
  static constexpr auto set_element_pointers_allocation = &SEQ##_set_element_pointers_allocation; \
  static constexpr auto get_element_allocation_params = &SEQ##_get_element_allocation_params;     \
  static constexpr auto set_element_allocation_params = &SEQ##_set_element_allocation_params;     \
  static constexpr auto get_element_deallocation_params = &SEQ##_get_element_deallocation_params; \
  static constexpr auto set_element_deallocation_params = &SEQ##_set_element_deallocation_params

// The four values are different enumerators, so a slot shows which of the writes reached it.
template <>
struct SeqUnderTest<KeldraneKindSeq> {
  SEQ_UNDER_TEST_FUNCTIONS(KeldraneKindSeq);
  static void scribble(KeldraneKind *e) { *e = SUGAR_CONTROLLER; }
  static void mark(KeldraneKind *e) { *e = MILK_CONTROLLER; }
  static bool marked(const KeldraneKind &e) { return e == MILK_CONTROLLER; }
  static KeldraneKind other() { return VANILLA_CONTROLLER; }
  static bool isOther(const KeldraneKind &e) { return e == VANILLA_CONTROLLER; }
  static bool fresh(const KeldraneKind &e) { return e == INVALID_CONTROLLER; }
};

// A writable array because recipeName is a plain char pointer. Destroying a lot or recipe object
// frees no text, so other() can hand out this static one.
char otherRecipeName[] = "Other";

template <>
struct SeqUnderTest<ChocolateLotStateSeq> {
  SEQ_UNDER_TEST_FUNCTIONS(ChocolateLotStateSeq);
  // The element may be a dummy with no text and no buffer, so the text is replaced and the
  // sequence given room, where mark can write into what is there.
  static void scribble(ChocolateLotState *e) {
    e->lotID = 5;
    ASSERT_NE(DDS_String_replace(&e->recipeName, "Scribbled"), nullptr);
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&e->ingredients, 1, 1));
  }
  // Needs an element with its buffers in place, as ensure_length makes them.
  static void mark(ChocolateLotState *e) { fill(e, "Marked", {"Sugar"}); }
  // lotID 7 comes from fill. The null check must precede strcmp, since a fresh element has no
  // text.
  static bool marked(const ChocolateLotState &e) {
    return e.lotID == 7 && e.recipeName != nullptr && std::strcmp(e.recipeName, "Marked") == 0;
  }
  // Returned by value with the pointer shared, so copies of it still refer to the static text.
  static ChocolateLotState other() {
    ChocolateLotState e;
    e.lotID = 99;
    e.recipeName = otherRecipeName;
    return e;
  }
  static bool isOther(const ChocolateLotState &e) { return e.lotID == 99; }
  // A fresh element has no text at all, unlike a slot of the sequence, which has an empty one;
  // that tells a dummy from an unused slot.
  static bool fresh(const ChocolateLotState &e) {
    return e.lotID == 0 && e.controller == INVALID_CONTROLLER && e.recipeName == nullptr &&
           DDS_StringSeq_get_length(const_cast<DDS_StringSeq *>(&e.ingredients)) == 0;
  }
};

template <>
struct SeqUnderTest<ChocolateRecipeSeq> {
  SEQ_UNDER_TEST_FUNCTIONS(ChocolateRecipeSeq);
  static void scribble(ChocolateRecipe *e) {
    ASSERT_NE(DDS_String_replace(&e->recipeName, "Scribbled"), nullptr);
    ASSERT_TRUE(RecipeStepSeq_ensure_length(&e->steps, 1, 1));
  }
  // The element must have its buffers already: the name is copied into one and the step is put
  // into the first slot.
  static void mark(ChocolateRecipe *e) {
    std::strcpy(e->recipeName, "Marked");
    ASSERT_TRUE(RecipeStepSeq_set_length(&e->steps, 1));
    *RecipeStepSeq_get_reference(&e->steps, 0) = RecipeStep{SUGAR_CONTROLLER, 10};
  }
  static bool marked(const ChocolateRecipe &e) {
    return e.recipeName != nullptr && std::strcmp(e.recipeName, "Marked") == 0 &&
           RecipeStepSeq_get_length(const_cast<RecipeStepSeq *>(&e.steps)) == 1;
  }
  static ChocolateRecipe other() {
    ChocolateRecipe e;
    e.recipeName = otherRecipeName;
    return e;
  }
  // A recipe has no number to be known by, so the address of the static text marks it.
  static bool isOther(const ChocolateRecipe &e) { return e.recipeName == otherRecipeName; }
  static bool fresh(const ChocolateRecipe &e) {
    return e.recipeName == nullptr && RecipeStepSeq_get_length(const_cast<RecipeStepSeq *>(&e.steps)) == 0;
  }
};
#undef SEQ_UNDER_TEST_FUNCTIONS

// Whether p lies outside the count elements from buffer.
template <typename T>
bool outside(const T *p, const T *buffer, int count) {
  // std::less orders pointers of unrelated objects too, which the built-in comparison does not
  // promise. The address just past the last element counts as outside.
  return std::less<const T *>()(p, buffer) || !std::less<const T *>()(p, buffer + count);
}

// Runs the same rows for one sequence type, with SeqUnderTest giving the operations and the
// element values. A row gets a new sequence of two elements and a log capture, and the loop
// afterwards checks the log and that the sequence is as it was.
template <typename Seq>
void runIndexAndNullSelfTable() {
  using F = SeqUnderTest<Seq>;
  using T = typename Seq::Element;
  const std::string name = F::name;
  const T other = F::other();
  // A sequence of two elements, element 0 marked; every row leaves it as it was.
  struct Row {
    const char *name;
    const char *method;  // the operation that logs the fault
    std::function<void(Seq &, const T *buffer, korvane::test::ApiLogCapture &)> run;
  };
  // Two conditions, since an address outside the buffer could still hold the leavings of an
  // earlier write.
  auto isDummy = [](const T &got, const T *buffer) {
    EXPECT_TRUE(outside(&got, buffer, 2)) << "a buffer slot was handed out";
    EXPECT_TRUE(F::fresh(got)) << "the dummy is not a fresh element";
  };
  const Row rows[] = {
      {"operator[] past the length", "get_reference", [&](Seq &s, const T *b, auto &) { isDummy(s[2], b); }},
      {"operator[] below zero", "get_reference", [&](Seq &s, const T *b, auto &) { isDummy(s[-1], b); }},
      {"const operator[] past the length", "get_reference",
       [&](Seq &s, const T *b, auto &) { isDummy(static_cast<const Seq &>(s)[7], b); }},
      {"get_at past the length", "get_reference", [&](Seq &s, const T *b, auto &) { isDummy(s.get_at(2), b); }},
      {"set_at past the length", "get_reference",
       [&](Seq &s, const T *b, auto &) { isDummy(s.set_at(2, other), b); }},
      {"set_at below zero", "get_reference", [&](Seq &s, const T *b, auto &) { isDummy(s.set_at(-3, other), b); }},
      {"the dummy is per thread", "get_reference",
       [&](Seq &s, const T *b, auto &) {
         // The calling thread's dummy still exists while the other thread takes its own, so the
         // two addresses must differ. theirs is compared as an address and not read, because its
         // thread has ended by then.
         const T *mine = &s[5];
         const T *theirs = nullptr;
         std::thread([&] { theirs = &s[5]; }).join();
         isDummy(*mine, b);
         EXPECT_NE(mine, theirs);
       }},
      {"a write through the dummy is gone by the next one", "get_reference",
       [&](Seq &s, const T *b, auto &) {
         // The same index is asked for twice: what was written after the first request must not be
         // seen by the second.
         F::scribble(&s[4]);
         isDummy(s.get_at(4), b);
       }},
      {"get past the length gives element 0", "get",
       [&](Seq &s, const T *, auto &) { EXPECT_TRUE(F::marked(F::get(&s, 9))); }},
      {"get without a buffer gives a default element", "get",
       [&](Seq &, const T *, auto &) {
         // With no buffer there is no element 0 to fall back on. The maximum of 0 and the null
         // buffer afterwards show that asking did not allocate one.
         Seq empty;
         EXPECT_TRUE(F::fresh(F::get(&empty, 3)));
         EXPECT_TRUE(F::fresh(F::get(&empty, -1)));
         EXPECT_EQ(F::get_maximum(&empty), 0);
         EXPECT_EQ(F::get_contiguous_buffer(&empty), nullptr);
       }},
      {"to_array of a null self", "to_array",
       [&](Seq &, const T *, auto &log) {
         // The array starts out fresh, so its unchanged element shows that the refused call wrote
         // nothing to it.
         T array[1]{};
         EXPECT_FALSE(F::to_array(nullptr, array, 1));
         EXPECT_TRUE(log.contains(name + "_to_array:ERROR: Bad parameter: self"));
         EXPECT_TRUE(F::fresh(array[0]));
       }},
      {"copy_no_allocI into a null self", "copy_no_allocI",
       [&](Seq &s, const T *, auto &log) {
         EXPECT_FALSE(F::copy_no_allocI(nullptr, &s));
         EXPECT_TRUE(log.contains(name + "_copy_no_allocI:ERROR: Bad parameter: self"));
       }},
      {"copy_no_allocI from a null source", "copy_no_allocI",
       [&](Seq &s, const T *, auto &log) {
         EXPECT_FALSE(F::copy_no_allocI(&s, nullptr));
         EXPECT_TRUE(log.contains(name + "_copy_no_allocI:ERROR: Bad parameter: src"));
       }},
      {"element parameters of a null self", nullptr,
       [&](Seq &, const T *, auto &log) {
         EXPECT_FALSE(F::get_element_pointers_allocation(nullptr));
         EXPECT_FALSE(F::set_element_pointers_allocation(nullptr, DDS_BOOLEAN_TRUE));
         DDS_TypeAllocationParams_t alloc;
         // The two flags have opposite values, so a getter that set both alike would be noticed;
         // the deallocation flags below are prepared in the same way.
         alloc.allocate_pointers = DDS_BOOLEAN_TRUE;
         alloc.allocate_memory = DDS_BOOLEAN_FALSE;
         F::get_element_allocation_params(nullptr, &alloc);
         EXPECT_TRUE(alloc.allocate_pointers);
         EXPECT_FALSE(alloc.allocate_memory);
         EXPECT_FALSE(F::set_element_allocation_params(nullptr, &alloc));
         DDS_TypeDeallocationParams_t dealloc;
         dealloc.delete_pointers = DDS_BOOLEAN_TRUE;
         dealloc.delete_optional_members = DDS_BOOLEAN_FALSE;
         F::get_element_deallocation_params(nullptr, &dealloc);
         EXPECT_TRUE(dealloc.delete_pointers);
         EXPECT_FALSE(dealloc.delete_optional_members);
         EXPECT_FALSE(F::set_element_deallocation_params(nullptr, &dealloc));
         // Six operations are called with a null self and the message is expected four times, so
         // not all of them report it.
         EXPECT_EQ(log.count("Bad parameter: self"), 4);
       }},
      {"counts and references of a null self", nullptr,
       [&](Seq &, const T *, auto &) {
         EXPECT_EQ(F::get_length(nullptr), 0);
         EXPECT_EQ(F::get_maximum(nullptr), 0);
         EXPECT_EQ(F::get_reference(nullptr, 0), nullptr);
       }},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(name + ": " + r.name);
    // Made anew for each row, before the log capture begins, so the messages seen belong to the
    // row.
    Seq seq;
    ASSERT_TRUE(F::ensure_length(&seq, 2, 2));
    F::mark(F::get_reference(&seq, 0));
    const T *buffer = F::get_contiguous_buffer(&seq);
    ASSERT_NE(buffer, nullptr);
    {
      korvane::test::ApiLogCapture log;
      r.run(seq, buffer, log);
      // Indexing and set_at go through get_reference, so that is the name under which their faults
      // are logged.
      if (r.method != nullptr && std::strcmp(r.method, "get_reference") == 0) {
        EXPECT_TRUE(log.contains(name + "_get_reference:!assert index out of bounds"));
      } else if (r.method != nullptr && std::strcmp(r.method, "get") == 0) {
        EXPECT_TRUE(log.contains(name + "_get:!assert index out of bounds"));
      }
    }
    // Common to all rows: the same length, maximum and buffer, with the mark still in element 0.
    EXPECT_EQ(F::get_length(&seq), 2);
    EXPECT_EQ(F::get_maximum(&seq), 2);
    EXPECT_EQ(F::get_contiguous_buffer(&seq), buffer);
    EXPECT_TRUE(F::marked(buffer[0]));
    // Slot 1 is checked as well, in case a value refused at its own index ended up in a neighbour.
    EXPECT_FALSE(F::isOther(buffer[0]) || F::isOther(buffer[1])) << "an out-of-range value was stored";
  }
}

// Out-of-range indexes and a null self, over the owning sequences of both types and an
// enumeration's: an index outside the length is logged and yields a per-thread dummy that no
// buffer holds, fresh each time (the address build's leak check sees a text written into the last
// one), stores nothing and leaves the length; get out of range copies element 0, or gives a
// default element where there is none; a null self is a bad parameter (false, 0 or null).
TEST(ChocolateTypesTest, OutOfRangeIndexesAndNullSelfsLeaveTheSequencesAlone) {
  // One type without memory of its own and two with a text and a sequence, since a stale dummy
  // matters most where there are buffers to drop.
  runIndexAndNullSelfTable<KeldraneKindSeq>();
  runIndexAndNullSelfTable<ChocolateLotStateSeq>();
  runIndexAndNullSelfTable<ChocolateRecipeSeq>();
}

TEST(ChocolateTypesTest, ClassFormsAreExactlyTheirRecords) {
  // The layout checks are made at compile time, so a change to a member breaks the build before a
  // test runs.
  static_assert(std::is_standard_layout_v<ChocolateLotState>);
  // Two 4-byte members bring the name pointer to 8; it takes 8 bytes, so the next two members lie
  // at 16 and 20 and the sequence at 24. This holds where pointers have 64 bits.
  static_assert(offsetof(ChocolateLotState, lotID) == 0 && offsetof(ChocolateLotState, controller) == 4 &&
                offsetof(ChocolateLotState, recipeName) == 8 && offsetof(ChocolateLotState, nextController) == 16 &&
                offsetof(ChocolateLotState, lotStatus) == 20 && offsetof(ChocolateLotState, ingredients) == 24);
  // The size leaves no room for a further member or padding after the sequence.
  static_assert(sizeof(ChocolateLotState) == 24 + sizeof(DDS_StringSeq));
  static_assert(offsetof(ChocolateRecipe, steps) == 8 && sizeof(ChocolateRecipe) == 8 + sizeof(RecipeStepSeq));
  // A virtual function would put a hidden pointer into the object and move the offsets.
  static_assert(!std::is_polymorphic_v<ChocolateLotState> && !std::is_polymorphic_v<ChocolateRecipe>);
  // The element copy shares recipeName and copies the sequence; destruction frees no text.
  Lot lot;
  fill(lot.s, "Dark", {"Sugar"});
  {
    ChocolateLotState copy(*lot.s);
    EXPECT_EQ(copy.recipeName, lot.s->recipeName);
    EXPECT_STREQ(DDS_StringSeq_get(&copy.ingredients, 0), "Sugar");
    // The sequence in the copy has its own buffer, so it may be destroyed without touching the
    // lot's ingredients.
    EXPECT_NE(DDS_StringSeq_get_contiguous_buffer(&copy.ingredients),
              DDS_StringSeq_get_contiguous_buffer(&lot.s->ingredients));
    // The copy lets go of the text it merely shared; the lot remains its owner.
    copy.recipeName = nullptr;
  }
  // Read after the copy is gone, to show that its end did not free the shared text.
  EXPECT_STREQ(lot.s->recipeName, "Dark");
}

TEST(ChocolateTypesTest, AllocationFailuresLeaveNothingHalfMade) {
  // Every allocation of the creation and of a sequence's growth failing in turn: creation gives
  // null or a whole sample; a failed growth leaves the sequence as it was (the address build's
  // leak check sees anything dropped).
  bool created = false;
  // The failing allocation moves one further with each pass until a creation succeeds; 40 passes
  // are the limit, and created stays false if they do not suffice.
  for (int64_t n = 0; n < 40 && !created; ++n) {
    QEXOsapiHeap_setFailureCountdown(n);
    ChocolateLotState *lot = ChocolateLotStatePluginSupport_create_data();
    QEXOsapiHeap_setFailureCountdown(-1);
    if (lot != nullptr) {
      created = true;
      EXPECT_NE(lot->recipeName, nullptr);
      // Slot 8 is the last of the nine, so a sample with a text there was filled to its end.
      EXPECT_NE(DDS_StringSeq_get_contiguous_buffer(&lot->ingredients)[8], nullptr);
    }
    // Called in the failing passes too, where lot is null.
    ChocolateLotStatePluginSupport_destroy_data(lot);
  }
  EXPECT_TRUE(created);
  bool grown = false;
  for (int64_t n = 0; n < 200 && !grown; ++n) {
    // A new sequence for each pass, filled before the countdown starts, so the failures fall
    // within the growth alone.
    ChocolateLotStateSeq seq;
    ASSERT_TRUE(ChocolateLotStateSeq_ensure_length(&seq, 1, 1));
    fill(ChocolateLotStateSeq_get_reference(&seq, 0), "Kept", {"Sugar"});
    QEXOsapiHeap_setFailureCountdown(n);
    grown = ChocolateLotStateSeq_set_maximum(&seq, 3);
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(ChocolateLotStateSeq_get_length(&seq), 1);
    // The maximum must agree with the result: 3 after a growth that succeeded and 1 after one that
    // failed, with the length and the kept lot the same in both cases.
    EXPECT_EQ(ChocolateLotStateSeq_get_maximum(&seq), grown ? 3 : 1) << n;
    EXPECT_STREQ(ChocolateLotStateSeq_get_reference(&seq, 0)->recipeName, "Kept");
  }
  EXPECT_TRUE(grown);
}

}  // namespace
