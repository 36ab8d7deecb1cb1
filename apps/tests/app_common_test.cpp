// The shared pieces of the production line's programs that need no entity: the enumeration texts,
// option numbers, console lines, the lock and the sample holders.
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "apps/common/app_enum_texts.h"
#include "apps/common/app_mutex.h"
#include "apps/common/console_line.h"
#include "apps/common/dds_auto_type.h"
#include "apps/tests/app_test_output.h"

namespace {

using namespace com::qex::pralinova::generated;

TEST(AppEnumTexts, StationKindTable) {
  struct Row {
    int kind;
    const char *filter;
    const char *ingredient;
    const char *name;
  };
  // The single quotes belong to the expected filter text; the ingredient and the name have none.
  const Row rows[] = {
      {1, "'SUGAR_CONTROLLER'", "sugar", "Sugar Controller"},
      {2, "'COCOA_BUTTER_CONTROLLER'", "cocoa butter", "Cocoa Butter Controller"},
      {3, "'COCOA_LIQUOR_CONTROLLER'", "cocoa liquor", "Cocoa Liquor Controller"},
      {4, "'VANILLA_CONTROLLER'", "vanilla", "Vanilla Controller"},
      {5, "'MILK_CONTROLLER'", "milk", "Milk Controller"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kind);
    // The texts start with content so that a function which appended to its argument, rather than
    // replacing it, would fail the comparison.
    std::string filter = "old", ingredient = "old", name = "old";
    KeldraneKindToFilterString(static_cast<KeldraneKind>(row.kind), filter);
    KeldraneKindToIngredientString(static_cast<KeldraneKind>(row.kind), ingredient);
    KeldraneKindToString(static_cast<KeldraneKind>(row.kind), name);
    EXPECT_EQ(filter, row.filter);
    EXPECT_EQ(ingredient, row.ingredient);
    EXPECT_EQ(name, row.name);
  }
}

TEST(AppEnumTexts, ValuesOutsideTheTablesLeaveTheTextAsItWas) {
  // 0 and 6 are the direct neighbours of the valid kinds 1 to 5; the others lie further out on
  // both sides.
  for (int kind : {0, 6, -1, 9, INT_MAX}) {
    SCOPED_TRACE(kind);
    std::string empty;
    KeldraneKindToString(static_cast<KeldraneKind>(kind), empty);
    EXPECT_EQ(empty, "");
    std::string text = "unchanged";
    // One text passes through all three functions, so a write by any of them shows in the single
    // check that follows.
    KeldraneKindToString(static_cast<KeldraneKind>(kind), text);
    KeldraneKindToFilterString(static_cast<KeldraneKind>(kind), text);
    KeldraneKindToIngredientString(static_cast<KeldraneKind>(kind), text);
    EXPECT_EQ(text, "unchanged");
  }
  // The valid statuses are 0 to 3, so 4 is the first value past the table.
  for (int status : {4, -1, 9}) {
    std::string text = "unchanged";
    LotStatusKindToString(static_cast<LotStatusKind>(status), text);
    EXPECT_EQ(text, "unchanged") << status;
  }
}

// FormatLotStateLine takes its status text from the same function, so a change of these texts also
// changes the monitor's lines.
TEST(AppEnumTexts, LotStatusTable) {
  const std::pair<int, const char *> rows[] = {{0, "Assigned to Keldrane"},
                                               {1, "Waiting at Keldrane"},
                                               {2, "Processing at Keldrane"},
                                               {3, "Lot Completed"}};
  for (const auto &[status, expected] : rows) {
    std::string text = "old";
    LotStatusKindToString(static_cast<LotStatusKind>(status), text);
    EXPECT_EQ(text, expected) << status;
  }
}

TEST(AppOptionNumber, LeadingDigitsClampedToInt) {
  // Reading stops at the first character that is no decimal digit, so "3x" gives 3 and "0x10"
  // gives 0. 2147483648 is one more than INT_MAX and is clamped to it. The 23-digit number does
  // not fit into 64 bits either, so the clamp must also hold when the wider conversion itself
  // overflows.
  const std::pair<const char *, int> rows[] = {
      {"3", 3},          {"3x", 3},           {"abc", 0},          {"", 0},
      {"-1", -1},        {"  42", 42},        {"+7", 7},           {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN}, {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX}, {"0x10", 0},
  };
  for (const auto &[text, expected] : rows) {
    EXPECT_EQ(ReadOptionNumber(text), expected) << '"' << text << '"';
  }
  // A null text counts as 0, like a text without digits.
  EXPECT_EQ(ReadOptionNumber(nullptr), 0);
}

TEST(AppConsoleLine, EachLineWrittenWholeWithItsLineEnd) {
  apps_test::CapturedOutput out;
  WriteConsoleLine("first", out.file());
  WriteConsoleLine("", out.file());
  // An empty text still yields its line end, and 5000 characters would reveal a line cut or split
  // by a small fixed buffer.
  WriteConsoleLine(std::string(5000, 'x'), out.file());
  EXPECT_EQ(out.text(), "first\n\n" + std::string(5000, 'x') + "\n");
}

TEST(AppMutex, ReentryByTheHoldingThreadSucceeds) {
  AppMutex mutex;
  mutex.Lock();
  // With a lock that is not recursive this second call would block for ever, so reaching the end
  // of the test is the result. Each Lock is paired with one Unlock.
  mutex.Lock();
  mutex.Unlock();
  mutex.Unlock();
  SUCCEED();
}

// A type support over the generated type functions, counting its calls and failing on request.
template <typename T, DDS_Boolean (*Initialize)(T *, const DDS_TypeAllocationParams_t *),
          DDS_Boolean (*Copy)(T *, const T *), void (*Finalize)(T *, const DDS_TypeDeallocationParams_t *)>
struct CountingTypeSupport {
  // The counters and switches are static because the functions that use them are static too. Each
  // instantiation has its own set, so lot calls and recipe calls are counted apart.
  static inline int initializeCalls = 0;
  static inline int copyCalls = 0;
  static inline int finalizeCalls = 0;
  static inline bool failInitialize = false;
  static inline bool failCopy = false;

  static void Reset() {
    initializeCalls = copyCalls = finalizeCalls = 0;
    failInitialize = failCopy = false;
  }
  static DDS_ReturnCode_t initialize_data(T *sample, const DDS_TypeAllocationParams_t *params) {
    ++initializeCalls;
    // The holder must ask for pointers and text buffers at once but leave optional members out.
    // finalize_data below expects it to ask for the deletion of both pointers and optional
    // members.
    EXPECT_TRUE(params->allocate_pointers);
    EXPECT_FALSE(params->allocate_optional_members);
    EXPECT_TRUE(params->allocate_memory);
    // The real initialization runs even when a failure is requested. The sample then owns buffers
    // although an error is reported, which is the case where a holder could leak them.
    const bool ok = Initialize(sample, params);
    return ok && !failInitialize ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static DDS_ReturnCode_t copy_data(T *destination, const T *source) {
    ++copyCalls;
    // A requested failure returns before anything is copied, so the destination keeps what it had.
    if (failCopy) {
      return DDS_RETCODE_ERROR;
    }
    return Copy(destination, source) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static DDS_ReturnCode_t finalize_data(T *sample, const DDS_TypeDeallocationParams_t *params) {
    ++finalizeCalls;
    EXPECT_TRUE(params->delete_pointers);
    EXPECT_TRUE(params->delete_optional_members);
    Finalize(sample, params);
    return DDS_RETCODE_OK;
  }
};

using LotSupport = CountingTypeSupport<ChocolateLotState, &ChocolateLotState_initialize_w_params,
                                       &ChocolateLotState_copy, &ChocolateLotState_finalize_w_params>;
using RecipeSupport = CountingTypeSupport<ChocolateRecipe, &ChocolateRecipe_initialize_w_params,
                                          &ChocolateRecipe_copy, &ChocolateRecipe_finalize_w_params>;
using LotHolder = DdsAutoType<ChocolateLotState, LotSupport>;
using RecipeHolder = DdsAutoType<ChocolateRecipe, RecipeSupport>;

// The holder may add neither data members nor virtual functions: whatever it owns has to sit in
// the fields of the sample itself.
static_assert(sizeof(LotHolder) == sizeof(ChocolateLotState));
static_assert(sizeof(RecipeHolder) == sizeof(ChocolateRecipe));

// Clears the static counters and switches around each test. Holders local to a test body are
// destroyed before TearDown, so their finalize calls do not reach the next test's counts, and a
// test that stops early cannot leave a failure switch on.
class DdsAutoTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LotSupport::Reset();
    RecipeSupport::Reset();
  }
  void TearDown() override {
    LotSupport::Reset();
    RecipeSupport::Reset();
  }

  static void SetRecipe(ChocolateRecipe &recipe, const char *name, int steps) {
    std::strcpy(recipe.recipeName, name);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(recipe.steps.ensure_length(steps, CHOCOLATE_SEQUENCE_MAX_LENGTH));
    for (int i = 0; i < steps; ++i) {
      // The remainder keeps the station within 1 to 5: five steps get stations 1 to 5 with times 0
      // to 4, and a sixth would start at station 1 again.
      recipe.steps[i].keldrane = static_cast<KeldraneKind>(i % 5 + 1);
      recipe.steps[i].seconds = i;
    }
  }
};

TEST_F(DdsAutoTypeTest, DefaultHolderIsInitializedAndReleasedOnce) {
  {
    LotHolder lot;
    ASSERT_NE(lot.recipeName, nullptr);
    EXPECT_STREQ(lot.recipeName, "");
    EXPECT_EQ(lot.ingredients.length(), 0);
    // The sequence has length 0 but its full capacity from the start.
    EXPECT_EQ(lot.ingredients.maximum(), CHOCOLATE_SEQUENCE_MAX_LENGTH);
    // The full text buffer of the model is there to write into.
    std::memset(lot.recipeName, 'a', CHOCOLATE_STRING_MAX_LENGTH);
    // Index 256 is the place of the terminating zero, so the buffer must hold 257 characters.
    lot.recipeName[CHOCOLATE_STRING_MAX_LENGTH] = '\0';
    EXPECT_EQ(LotSupport::initializeCalls, 1);
    EXPECT_EQ(LotSupport::copyCalls, 0);
  }
  // Checked outside the inner block, because the holder's destructor runs at that block's closing
  // brace.
  EXPECT_EQ(LotSupport::finalizeCalls, 1);
}

TEST_F(DdsAutoTypeTest, CopiesShareNoMemoryWithTheirSource) {
  LotHolder source;
  source.lotID = 7;
  source.controller = COCOA_BUTTER_CONTROLLER;
  std::strcpy(source.recipeName, "Dark");
  ASSERT_TRUE(source.ingredients.ensure_length(1, CHOCOLATE_SEQUENCE_MAX_LENGTH));
  std::strcpy(source.ingredients[0], "sugar");

  LotHolder copy(source);
  // Seen as a plain sample, the source selects the constructor that takes a ChocolateLotState
  // instead of the one that takes a holder.
  const ChocolateLotState &plain = source;
  LotHolder fromPlain(plain);
  for (LotHolder *holder : {&copy, &fromPlain}) {
    EXPECT_EQ(holder->lotID, 7);
    EXPECT_EQ(holder->controller, COCOA_BUTTER_CONTROLLER);
    // Different addresses prove separate buffers; equal texts alone would also be found if the
    // pointer had been shared.
    ASSERT_NE(holder->recipeName, source.recipeName);
    EXPECT_STREQ(holder->recipeName, "Dark");
    ASSERT_EQ(holder->ingredients.length(), 1);
    EXPECT_NE(holder->ingredients[0], source.ingredients[0]);
  }
  // Changes one copy after the fact; the source and the second copy must both keep their old
  // contents.
  ASSERT_TRUE(copy.ingredients.ensure_length(2, CHOCOLATE_SEQUENCE_MAX_LENGTH));
  std::strcpy(copy.ingredients[0], "milk");
  std::strcpy(copy.ingredients[1], "vanilla");
  std::strcpy(copy.recipeName, "White");
  EXPECT_EQ(source.ingredients.length(), 1);
  EXPECT_STREQ(source.ingredients[0], "sugar");
  EXPECT_STREQ(source.recipeName, "Dark");
  EXPECT_STREQ(fromPlain.ingredients[0], "sugar");
}

TEST_F(DdsAutoTypeTest, HoldersInAVectorStayIndependent) {
  std::vector<LotHolder> lots;
  for (int i = 0; i < 12; ++i) {
    LotHolder lot;
    lot.lotID = i;
    std::snprintf(lot.recipeName, CHOCOLATE_STRING_MAX_LENGTH + 1, "recipe %d", i);
    // The local lot is destroyed at the end of each pass, and the vector moves its elements to new
    // storage as it grows. A holder that shared its buffers would be left with freed memory in
    // either case.
    lots.push_back(lot);
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(lots[static_cast<std::size_t>(i)].lotID, i);
    EXPECT_EQ(std::string(lots[static_cast<std::size_t>(i)].recipeName), "recipe " + std::to_string(i));
  }
}

TEST_F(DdsAutoTypeTest, AssigningAShorterRecipeLeavesExactlyItsSteps) {
  RecipeHolder longer;
  SetRecipe(longer, "Milk", 5);
  RecipeHolder shorter;
  SetRecipe(shorter, "Dark", 3);
  // Three steps replace five, so the length must drop to 3 and the old steps for stations 4 and 5
  // must not remain behind.
  longer = shorter;
  EXPECT_STREQ(longer.recipeName, "Dark");
  ASSERT_EQ(longer.steps.length(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(longer.steps[i].keldrane, shorter.steps[i].keldrane);
    EXPECT_EQ(longer.steps[i].seconds, i);
  }
  EXPECT_NE(longer.recipeName, shorter.recipeName);
}

TEST_F(DdsAutoTypeTest, SelfAssignmentDoesNothing) {
  RecipeHolder recipe;
  SetRecipe(recipe, "White", 4);
  // Taken just before the assignment; an unchanged count afterwards shows that copy_data was not
  // called with one sample as both source and destination.
  const int copies = RecipeSupport::copyCalls;
  RecipeHolder &same = recipe;
  recipe = same;
  EXPECT_EQ(RecipeSupport::copyCalls, copies);
  EXPECT_STREQ(recipe.recipeName, "White");
  EXPECT_EQ(recipe.steps.length(), 4);
}

TEST_F(DdsAutoTypeTest, FailedInitializationThrowsAndReleasesWhatWasMade) {
  LotSupport::failInitialize = true;
  // A constructor that throws gets no destructor call, so the holder has to finalize the sample
  // itself before it throws.
  EXPECT_THROW({ LotHolder lot; }, std::bad_alloc);
  EXPECT_EQ(LotSupport::finalizeCalls, 1);  // the buffers already made are released (LSan: no leak)
  LotSupport::failInitialize = false;

  LotHolder source;
  LotSupport::failCopy = true;
  EXPECT_THROW({ LotHolder copy(source); }, std::bad_alloc);
  // One finalize came from the failed initialization and one from this failed copy. The source is
  // still alive and adds nothing yet; the copy from the plain sample brings the count to 3.
  EXPECT_EQ(LotSupport::finalizeCalls, 2);
  const ChocolateLotState &plain = source;
  EXPECT_THROW({ LotHolder copy(plain); }, std::bad_alloc);
  EXPECT_EQ(LotSupport::finalizeCalls, 3);
}

TEST_F(DdsAutoTypeTest, FailedAssignmentThrowsAndKeepsAUsableHolder) {
  RecipeHolder target;
  SetRecipe(target, "Milk", 2);
  RecipeHolder source;
  SetRecipe(source, "Dark", 3);
  RecipeSupport::failCopy = true;
  // The test leaves open what the target holds right after the failure. It requires only that the
  // same assignment succeeds once copying works again.
  EXPECT_THROW(target = source, std::bad_alloc);
  RecipeSupport::failCopy = false;
  target = source;
  EXPECT_STREQ(target.recipeName, "Dark");
  EXPECT_EQ(target.steps.length(), 3);
}

// A type support that takes the parameters by reference, as a class form may.
struct ReferenceLotSupport {
  // Outside the reach of the fixture's Reset, so the expected total of 2 holds only while a single
  // test uses this type support.
  static inline int finalizeCalls = 0;
  static DDS_ReturnCode_t initialize_data(ChocolateLotState *sample, const DDS_TypeAllocationParams_t &params) {
    return ChocolateLotState_initialize_w_params(sample, &params) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static DDS_ReturnCode_t copy_data(ChocolateLotState *destination, const ChocolateLotState *source) {
    return ChocolateLotState_copy(destination, source) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static DDS_ReturnCode_t finalize_data(ChocolateLotState *sample, const DDS_TypeDeallocationParams_t &params) {
    ++finalizeCalls;
    ChocolateLotState_finalize_w_params(sample, &params);
    return DDS_RETCODE_OK;
  }
};

TEST(DdsAutoType, TypeSupportTakingParametersByReference) {
  {
    // That this compiles is half of the test: the holder must accept a type support taking its
    // parameters by reference as well as one taking pointers.
    DdsAutoType<ChocolateLotState, ReferenceLotSupport> lot;
    std::strcpy(lot.recipeName, "Milk");
    DdsAutoType<ChocolateLotState, ReferenceLotSupport> copy(lot);
    EXPECT_STREQ(copy.recipeName, "Milk");
    EXPECT_NE(copy.recipeName, lot.recipeName);
  }
  // One finalize for the lot and one for its copy, both destroyed at the end of the inner block.
  EXPECT_EQ(ReferenceLotSupport::finalizeCalls, 2);
}

}  // namespace
