// The text form of the production line's structures through their plug-ins' data_to_string:
// golden texts in JSON (pretty and compact), XML and the default form, enumerators by name and as
// numbers, the size protocol, and the refusals. The XML root element is the type's full name with each "::" written as ".".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/generated/chocolate_factory_plugin.h"
#include "korvane/dds_print_format.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"

namespace korvane::test {
namespace {

using namespace com::qex::pralinova::generated;

// sample_bounds is on for every text made here, so the differences between the cases come from
// kind, layout and enumerator form alone.
DDS_PrintFormatProperty format(DDS_PrintFormatKind kind, bool pretty, bool numbers = false) {
  DDS_PrintFormatProperty p;
  p.kind = kind;
  p.pretty_layout = pretty ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  p.enumerators_as_numbers = numbers ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  p.sample_bounds = DDS_BOOLEAN_TRUE;
  return p;
}

// The whole text through the size protocol: the null-buffer query, then exactly that size.
template <typename F>
std::string render(F toText) {
  // With a null buffer the call reports the size needed, terminator included, so size may start at
  // 0.
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(toText(nullptr, &size), DDS_RETCODE_OK);
  // One byte more than the reported size is allocated and filled with 'X'. For a text of 42
  // characters size is 43, the buffer holds 44 bytes and index 43 is the guard: a write past the
  // reported size would change it.
  std::vector<char> text(size + 1, 'X');
  EXPECT_EQ(toText(text.data(), &size), DDS_RETCODE_OK);
  EXPECT_EQ(text[size], 'X');
  // The string ends at the first zero byte, which the 'X' filling does not supply, so the call
  // itself has to terminate the text.
  return std::string(text.data());
}

// A fatal gtest assertion cannot be used in a constructor, so a failed step returns early and
// leaves ok false; a test has to check ok before it uses lot.
struct LotFixture {
  LotFixture() {
    lot = ChocolateLotStatePluginSupport_create_data();
    if (lot == nullptr) return;
    lot->lotID = 8;
    lot->controller = SUGAR_CONTROLLER;
    std::strcpy(lot->recipeName, "Dark");
    lot->nextController = COCOA_BUTTER_CONTROLLER;
    lot->lotStatus = WAITING_AT_QJ;
    if (!DDS_StringSeq_set_length(&lot->ingredients, 2)) return;
    // The texts go into buffers the created sample already has in its slots, so they must fit
    // there.
    std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 0), "Sugar");
    // The inner quotes make the escaping visible: JSON puts a backslash before them, XML writes an
    // entity.
    std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 1), "Cocoa \"butter\"");
    ok = true;
  }
  // An early return still completes the constructor, so this runs after a failed creation too and
  // then passes a null lot.
  ~LotFixture() { ChocolateLotStatePluginSupport_destroy_data(lot); }
  ChocolateLotState *lot = nullptr;
  bool ok = false;
};

// Built and checked like LotFixture. The -1 seconds of the second step shows that the sign reaches
// the text.
struct RecipeFixture {
  RecipeFixture() {
    recipe = ChocolateRecipePluginSupport_create_data();
    if (recipe == nullptr) return;
    std::strcpy(recipe->recipeName, "Dark");
    if (!RecipeStepSeq_set_length(&recipe->steps, 2)) return;
    RecipeStepSeq_get_reference(&recipe->steps, 0)->keldrane = SUGAR_CONTROLLER;
    RecipeStepSeq_get_reference(&recipe->steps, 0)->seconds = 30;
    RecipeStepSeq_get_reference(&recipe->steps, 1)->keldrane = MILK_CONTROLLER;
    RecipeStepSeq_get_reference(&recipe->steps, 1)->seconds = -1;
    ok = true;
  }
  ~RecipeFixture() { ChocolateRecipePluginSupport_destroy_data(recipe); }
  ChocolateRecipe *recipe = nullptr;
  bool ok = false;
};

TEST(ChocolateFactoryText, TheLotStatePrintsItsGoldenTexts) {
  LotFixture f;
  ASSERT_TRUE(f.ok);
  auto text = [&](const DDS_PrintFormatProperty &p) {
    return render([&](char *t, DDS_UnsignedLong *n) { return ChocolateLotStatePlugin_data_to_string(f.lot, t, n, &p); });
  };
  EXPECT_EQ(text(format(DDS_PRINT_FORMAT_JSON, false)),
            "{\"lotID\":8,\"controller\":\"SUGAR_CONTROLLER\",\"recipeName\":\"Dark\","
            "\"nextController\":\"COCOA_BUTTER_CONTROLLER\",\"lotStatus\":\"WAITING_AT_QJ\","
            "\"ingredients\":[\"Sugar\",\"Cocoa \\\"butter\\\"\"]}");
  // The pretty layout indents the members by three spaces and ends with a newline, which the
  // compact form does not; the sequence of strings stays on one line in both.
  EXPECT_EQ(text(format(DDS_PRINT_FORMAT_JSON, true)),
            "{\n"
            "   \"lotID\":8,\n"
            "   \"controller\":\"SUGAR_CONTROLLER\",\n"
            "   \"recipeName\":\"Dark\",\n"
            "   \"nextController\":\"COCOA_BUTTER_CONTROLLER\",\n"
            "   \"lotStatus\":\"WAITING_AT_QJ\",\n"
            "   \"ingredients\":[\"Sugar\",\"Cocoa \\\"butter\\\"\"]\n"
            "}\n");
  // As numbers the enumerators lose their quotes: SUGAR_CONTROLLER is 1, COCOA_BUTTER_CONTROLLER 2
  // and WAITING_AT_QJ 1. Renumbering the enumerations would break this text but not the ones by
  // name.
  EXPECT_EQ(text(format(DDS_PRINT_FORMAT_JSON, false, true)),
            "{\"lotID\":8,\"controller\":1,\"recipeName\":\"Dark\",\"nextController\":2,\"lotStatus\":1,"
            "\"ingredients\":[\"Sugar\",\"Cocoa \\\"butter\\\"\"]}");
  EXPECT_EQ(text(format(DDS_PRINT_FORMAT_XML, false)),
            "<com.qex.pralinova.generated.ChocolateLotState><lotID>8</lotID><controller>SUGAR_CONTROLLER</controller>"
            "<recipeName>Dark</recipeName><nextController>COCOA_BUTTER_CONTROLLER</nextController>"
            "<lotStatus>WAITING_AT_QJ</lotStatus><ingredients><item>Sugar</item>"
            "<item>Cocoa &quot;butter&quot;</item></ingredients></com.qex.pralinova.generated.ChocolateLotState>");
}

TEST(ChocolateFactoryText, TheRecipeAndItsStepsPrintTheirGoldenTexts) {
  RecipeFixture f;
  ASSERT_TRUE(f.ok);
  const DDS_PrintFormatProperty compact = format(DDS_PRINT_FORMAT_JSON, false);
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return ChocolateRecipePlugin_data_to_string(f.recipe, t, n, &compact);
            }),
            "{\"recipeName\":\"Dark\",\"steps\":[{\"keldrane\":\"SUGAR_CONTROLLER\",\"seconds\":30},"
            "{\"keldrane\":\"MILK_CONTROLLER\",\"seconds\":-1}]}");
  const DDS_PrintFormatProperty xml = format(DDS_PRINT_FORMAT_XML, false);
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) {
              return ChocolateRecipePlugin_data_to_string(f.recipe, t, n, &xml);
            }),
            "<com.qex.pralinova.generated.ChocolateRecipe><recipeName>Dark</recipeName><steps><item>"
            "<keldrane>SUGAR_CONTROLLER</keldrane>"
            "<seconds>30</seconds></item><item><keldrane>MILK_CONTROLLER</keldrane><seconds>-1</seconds></item>"
            "</steps></com.qex.pralinova.generated.ChocolateRecipe>");

  // Borrowed from the recipe's sequence, so it is valid while f lives. Its own plug-in must give
  // the same object text as the one inside the steps array above.
  const RecipeStep *step = RecipeStepSeq_get_reference(&f.recipe->steps, 1);
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) { return RecipeStepPlugin_data_to_string(step, t, n, &compact); }),
            "{\"keldrane\":\"MILK_CONTROLLER\",\"seconds\":-1}");
  // The default form has no type name or braces; the members start one indent in.
  const DDS_PrintFormatProperty plain = format(DDS_PRINT_FORMAT_DEFAULT, true);
  EXPECT_EQ(render([&](char *t, DDS_UnsignedLong *n) { return RecipeStepPlugin_data_to_string(step, t, n, &plain); }),
            "   keldrane: MILK_CONTROLLER\n"
            "   seconds: -1\n");
}

TEST(ChocolateFactoryText, TheSizeProtocolAndTheRefusals) {
  RecipeStep step{MILK_CONTROLLER, 5};
  const DDS_PrintFormatProperty compact = format(DDS_PRINT_FORMAT_JSON, false);
  const std::string whole = "{\"keldrane\":\"MILK_CONTROLLER\",\"seconds\":5}";
  DDS_UnsignedLong size = 0;
  ASSERT_EQ(RecipeStepPlugin_data_to_string(&step, nullptr, &size, &compact), DDS_RETCODE_OK);
  // whole has 42 characters, so the reported size is 43.
  EXPECT_EQ(size, whole.size() + 1);
  // One byte short: the text cut and still terminated inside the buffer.
  std::vector<char> shorter(size - 1, 'X');
  // The room offered is 42 bytes, kept apart from size so that both values stay at hand.
  DDS_UnsignedLong room = size - 1;
  EXPECT_EQ(RecipeStepPlugin_data_to_string(&step, shorter.data(), &room, &compact), DDS_RETCODE_OUT_OF_RESOURCES);
  // The buffer was filled with 'X', so a zero among its 42 bytes can only have been written by the
  // call.
  EXPECT_NE(std::memchr(shorter.data(), 0, shorter.size()), nullptr);

  // A null buffer is a valid size query, so the three refusals come from the null sample, the null
  // size pointer and the null property in turn.
  EXPECT_EQ(RecipeStepPlugin_data_to_string(nullptr, nullptr, &size, &compact), DDS_RETCODE_ERROR);
  EXPECT_EQ(RecipeStepPlugin_data_to_string(&step, nullptr, nullptr, &compact), DDS_RETCODE_ERROR);
  EXPECT_EQ(RecipeStepPlugin_data_to_string(&step, nullptr, &size, nullptr), DDS_RETCODE_ERROR);

  // A lot whose sequence is over its bound does not serialize: nothing printed.
  LotFixture f;
  ASSERT_TRUE(f.ok);
  // Raising the sequence's own limit from 9 lets it take a tenth ingredient. The bound in the type
  // is still 9, and the text form holds to that one.
  ASSERT_TRUE(DDS_StringSeq_set_absolute_maximum(&f.lot->ingredients, 10));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&f.lot->ingredients, 10, 10));
  // Slots without a text are given one, so that the length is the reason for the refusal and not a
  // null string.
  for (DDS_Long i = 0; i < 10; ++i) {
    if (DDS_StringSeq_get(&f.lot->ingredients, i) == nullptr) {
      *DDS_StringSeq_get_reference(&f.lot->ingredients, i) = DDS_String_dup("Milk");
    }
  }
  EXPECT_EQ(ChocolateLotStatePlugin_data_to_string(f.lot, nullptr, &size, &compact), DDS_RETCODE_ERROR);
}

}  // namespace
}  // namespace korvane::test
