// Print formats: initialization for each kind and for an unknown one, validity, the heap forms,
// the conversion from an application's print property, the text every callback writes for each
// kind, the character escapings (Windows-1252 bytes, UTF-8 sequences, surrogate pairs, wide
// characters) and the floating-point writer (special values, the "C" locale's digits).
#include "api/dynamic_data/print_format.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/save_buffer.h"
#include "korvane/dds_print_format.h"
#include "korvane/dds_xml_helper.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SaveBuffer;
using korvane::test::dd::HeapCheckedTest;

// The order is default, XML, JSON, and it is also the column order of the three-entry expectation
// arrays below. The loops index both with the same k, so reordering one without the others would
// compare a kind against another kind's text.
constexpr DDS_PrintFormatKind kKinds[] = {DDS_PRINT_FORMAT_DEFAULT, DDS_PRINT_FORMAT_XML, DDS_PRINT_FORMAT_JSON};
// Must stay a value that no real kind has: the tests expect initialization, finalization, heap
// creation and the property conversion to refuse it.
const DDS_PrintFormatKind kUnknownKind = static_cast<DDS_PrintFormatKind>(3);

// EXPECT is used because a fatal ASSERT cannot return from a function with a result. A failed
// initialization is therefore recorded as a test failure, and the caller still receives the
// record.
DDS_PrintFormat formatOf(DDS_PrintFormatKind kind) {
  DDS_PrintFormat format;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PrintFormat_initialize(&format, kind));
  return format;
}

// The text that one use of a format writes into a fresh buffer.
std::string textOf(const DDS_PrintFormat &format,
                   const std::function<void(const DDS_PrintFormat *, QEXXMLSaveContext *)> &use) {
  // The buffer is new for each call, so a text never contains what an earlier callback wrote. The
  // failure flag is checked before the text is handed back, so a broken write shows up as itself
  // and not only as a wrong text.
  SaveBuffer out;
  use(&format, &out.context);
  EXPECT_EQ(0, out.context.failed);
  return out.text();
}

// Checks what a declared record and a refused initialization have in common. An invalid format
// only proves that at least one pointer is null, so two callbacks and two texts are looked at
// directly as well. The levels and switches have initial values that are not all zero, so clearing
// the memory would not pass.
void expectInitialValue(const DDS_PrintFormat &f) {
  EXPECT_FALSE(DDS_PrintFormat_is_valid(&f));
  EXPECT_EQ(nullptr, f.print_sample_start);
  EXPECT_EQ(nullptr, f.print_escaped_wstring);
  EXPECT_EQ(nullptr, f.long_double_prefix);
  EXPECT_EQ(nullptr, f.indent_unit);
  EXPECT_EQ(3, f.member_indent);
  EXPECT_EQ(0, f.sample_indent);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, f.print_sample_bounds);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, f.print_discriminator);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, f.print_enumerator_names);
}

class PrintFormatTest : public HeapCheckedTest {};

// ---------------------------------------------------------------------------------------------
// Initialization, validity, heap forms
// ---------------------------------------------------------------------------------------------

TEST_F(PrintFormatTest, EachKindSetsItsTextsAndSwitches) {
  // Each two-entry array is a prefix followed by its suffix. Only what differs between kinds is
  // listed; the line feed, the indent unit, the levels and the enumerator switch are the same for
  // all three and are compared with literals in the loop.
  struct Texts {
    DDS_PrintFormatKind kind;
    const char *longDouble[2], *chars[2], *strings[2], *enumerators[2];
    const char *unset, *nan, *infinity, *separator;
    DDS_Boolean bounds, discriminator;
  };
  // JSON has no literal for NaN, infinity or a hexadecimal number, so its row puts those in quotes
  // to keep the output parseable. XML values are delimited by their tags and need no quotes. JSON
  // is also the only kind with a member separator.
  const Texts table[] = {
      {DDS_PRINT_FORMAT_DEFAULT,
       {"<", ">"},
       {"'", "'"},
       {"\"", "\""},
       {"", ""},
       "NULL",
       "nan",
       "inf",
       "",
       DDS_BOOLEAN_FALSE,
       DDS_BOOLEAN_TRUE},
      {DDS_PRINT_FORMAT_XML,
       {"0x", ""},
       {"", ""},
       {"", ""},
       {"", ""},
       "",
       "nan",
       "inf",
       "",
       DDS_BOOLEAN_TRUE,
       DDS_BOOLEAN_FALSE},
      {DDS_PRINT_FORMAT_JSON,
       {"\"0x", "\""},
       {"\"", "\""},
       {"\"", "\""},
       {"\"", "\""},
       "",
       "\"NaN\"",
       "\"Infinity\"",
       ",",
       DDS_BOOLEAN_TRUE,
       DDS_BOOLEAN_FALSE},
  };
  for (const Texts &t : table) {
    SCOPED_TRACE(t.kind);
    const DDS_PrintFormat f = formatOf(t.kind);
    EXPECT_TRUE(DDS_PrintFormat_is_valid(&f));
    EXPECT_STREQ(t.longDouble[0], f.long_double_prefix);
    EXPECT_STREQ(t.longDouble[1], f.long_double_suffix);
    EXPECT_STREQ(t.chars[0], f.char_prefix);
    EXPECT_STREQ(t.chars[1], f.char_suffix);
    EXPECT_STREQ(t.strings[0], f.string_prefix);
    EXPECT_STREQ(t.strings[1], f.string_suffix);
    EXPECT_STREQ(t.enumerators[0], f.enumerator_prefix);
    EXPECT_STREQ(t.enumerators[1], f.enumerator_suffix);
    EXPECT_STREQ(t.unset, f.unset_member_text);
    EXPECT_STREQ(t.nan, f.nan_text);
    EXPECT_STREQ(t.infinity, f.infinity_text);
    EXPECT_STREQ(t.separator, f.member_separator);
    EXPECT_STREQ("\n", f.newline);
    EXPECT_STREQ("   ", f.indent_unit);
    // The levels keep the initial value; the default kind keeps the initial switches too.
    EXPECT_EQ(3, f.member_indent);
    EXPECT_EQ(0, f.sample_indent);
    EXPECT_EQ(t.bounds, f.print_sample_bounds);
    EXPECT_EQ(t.discriminator, f.print_discriminator);
    EXPECT_EQ(DDS_BOOLEAN_TRUE, f.print_enumerator_names);
    // Finalization takes a writable record while f is const, so a copy is finalized, with the kind
    // it was initialized for.
    DDS_PrintFormat copy = f;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_PrintFormat_finalize(&copy, t.kind));
  }
}

TEST_F(PrintFormatTest, AnUnknownKindLeavesTheInitialValue) {
  ApiLogCapture log;
  DDS_PrintFormat f = formatOf(DDS_PRINT_FORMAT_JSON);
  // These two fields are moved away from their initial values on a format that is otherwise
  // complete. A refused initialization must therefore actively reset the record: member_indent has
  // to go from 9 back to 3, and the JSON callbacks have to become null.
  f.member_indent = 9;
  f.print_discriminator = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormat_initialize(&f, kUnknownKind));
  EXPECT_TRUE(log.contains("DDS_PrintFormat_initialize:ERROR: Bad parameter: formatKind"));
  expectInitialValue(f);

  // The kind is a good one here, so the null record is the only bad argument and the logged name
  // must be self.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormat_initialize(nullptr, DDS_PRINT_FORMAT_XML));
  EXPECT_TRUE(log.contains("DDS_PrintFormat_initialize:ERROR: Bad parameter: self"));

  // The kind is checked by finalization too, even though f holds only initial values at this
  // point.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormat_finalize(&f, kUnknownKind));
  EXPECT_TRUE(log.contains("DDS_PrintFormat_finalize:ERROR: Bad parameter: formatKind"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormat_finalize(nullptr, DDS_PRINT_FORMAT_DEFAULT));
  EXPECT_TRUE(log.contains("DDS_PrintFormat_finalize:ERROR: Bad parameter: self"));

  // This entry point returns the same code as the general one but reports the null record as a
  // failed precondition, so the expected message has a different form.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormatJSON_initialize(nullptr));
  EXPECT_TRUE(log.contains("DDS_PrintFormatJSON_initialize:!precondition: self == (0)"));

  // A declared record starts at the initial value too.
  DDS_PrintFormat declared;
  expectInitialValue(declared);
}

// Validity needs every callback and every text; the levels and switches do not count.
TEST_F(PrintFormatTest, ValidityNeedsEveryCallbackAndText) {
  // A null format is answered with false, so callers may ask without testing the pointer first.
  EXPECT_FALSE(DDS_PrintFormat_is_valid(nullptr));
  const DDS_PrintFormat full = formatOf(DDS_PRINT_FORMAT_XML);
  std::vector<std::function<void(DDS_PrintFormat &)>> clear = {
      [](DDS_PrintFormat &f) { f.print_sample_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_sample_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_complex_member_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_complex_member_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_primitive_member_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_primitive_member_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_collection_member_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_collection_member_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_complex_element_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_complex_element_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_primitive_element_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_primitive_element_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_collection_element_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_collection_element_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_discriminator_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_discriminator_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_unset_member_start = nullptr; },
      [](DDS_PrintFormat &f) { f.print_unset_member_end = nullptr; },
      [](DDS_PrintFormat &f) { f.print_indent = nullptr; },
      [](DDS_PrintFormat &f) { f.print_escaped_char = nullptr; },
      [](DDS_PrintFormat &f) { f.print_escaped_string = nullptr; },
      [](DDS_PrintFormat &f) { f.print_escaped_wchar = nullptr; },
      [](DDS_PrintFormat &f) { f.print_escaped_wstring = nullptr; },
      [](DDS_PrintFormat &f) { f.long_double_prefix = nullptr; },
      [](DDS_PrintFormat &f) { f.long_double_suffix = nullptr; },
      [](DDS_PrintFormat &f) { f.char_prefix = nullptr; },
      [](DDS_PrintFormat &f) { f.char_suffix = nullptr; },
      [](DDS_PrintFormat &f) { f.string_prefix = nullptr; },
      [](DDS_PrintFormat &f) { f.string_suffix = nullptr; },
      [](DDS_PrintFormat &f) { f.enumerator_prefix = nullptr; },
      [](DDS_PrintFormat &f) { f.enumerator_suffix = nullptr; },
      [](DDS_PrintFormat &f) { f.unset_member_text = nullptr; },
      [](DDS_PrintFormat &f) { f.nan_text = nullptr; },
      [](DDS_PrintFormat &f) { f.infinity_text = nullptr; },
      [](DDS_PrintFormat &f) { f.member_separator = nullptr; },
      [](DDS_PrintFormat &f) { f.newline = nullptr; },
      [](DDS_PrintFormat &f) { f.indent_unit = nullptr; },
  };
  // The list holds 23 callbacks and 14 texts. The count protects the list itself: when the format
  // gains a pointer that validity must cover, add an entry that clears it and raise this number.
  ASSERT_EQ(37u, clear.size());
  for (size_t i = 0; i < clear.size(); ++i) {
    // The entries have no names, so the index identifies a failure: 0 is print_sample_start, 22 is
    // the last callback and 23 is long_double_prefix.
    SCOPED_TRACE(i);
    // Starting from the complete format each time leaves exactly one pointer null, so a validity
    // check that forgot that pointer would return true and fail here.
    DDS_PrintFormat f = full;
    clear[i](f);
    EXPECT_FALSE(DDS_PrintFormat_is_valid(&f));
  }
  DDS_PrintFormat levels = full;
  // Neither a negative level nor a very large one makes a format invalid, and all switches may be
  // off; validity does no range checks on them.
  levels.member_indent = -5;
  levels.sample_indent = 1000;
  levels.print_sample_bounds = levels.print_discriminator = levels.print_enumerator_names = DDS_BOOLEAN_FALSE;
  EXPECT_TRUE(DDS_PrintFormat_is_valid(&levels));
}

TEST_F(PrintFormatTest, NewAndDeleteOnTheHeap) {
  ApiLogCapture log;
  for (DDS_PrintFormatKind kind : kKinds) {
    DDS_PrintFormat *f = DDS_PrintFormat_new(kind);
    // Fatal on purpose, since the following lines work on the pointer.
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(DDS_PrintFormat_is_valid(f));
    // Guards the heap check itself: a count of zero would mean that the allocation made by
    // DDS_PrintFormat_new was not seen, and then a leak would go unnoticed too.
    EXPECT_GT(allocationsSinceStart(), 0);
    DDS_PrintFormat_delete(f, kind);
  }
  // The failure comes from the initialization step, so the caller gets null and never a record
  // that was allocated but not filled in.
  EXPECT_EQ(nullptr, DDS_PrintFormat_new(kUnknownKind));
  EXPECT_TRUE(log.contains("DDS_PrintFormat_new:!init DDS_PrintFormat object"));

  // The inner expectation runs while the allocation is made to fail. The message checked next
  // contains the record's size, which is computed with sizeof so that adding a field does not
  // break this test.
  EXPECT_TRUE(korvane::test::failAllocation(0, [] { EXPECT_EQ(nullptr, DDS_PrintFormat_new(DDS_PRINT_FORMAT_JSON)); }));
  EXPECT_TRUE(log.contains("DDS_PrintFormat_new:no space on heap for structure of size " +
                           std::to_string(sizeof(DDS_PrintFormat)) + " bytes"));

  // Deleting null is reported as a bad parameter, unlike free or delete in C and C++, which accept
  // it silently.
  DDS_PrintFormat_delete(nullptr, DDS_PRINT_FORMAT_JSON);
  EXPECT_TRUE(log.contains("DDS_PrintFormat_delete:ERROR: Bad parameter: self"));
  // Deleted with a kind it was not made with: still freed (the heap check says so).
  DDS_PrintFormat *f = DDS_PrintFormat_new(DDS_PRINT_FORMAT_XML);
  ASSERT_NE(nullptr, f);
  DDS_PrintFormat_delete(f, kUnknownKind);
}

// The print-format operations log in the infrastructure submodule (0x4), not in DynamicData's.
TEST_F(PrintFormatTest, LogsUnderTheInfrastructureSubmodule) {
  ApiLogCapture log;
  // The current masks are read first because they are shared log settings, and the test has to put
  // them back at the end.
  uint32_t submodules = 0, levels = 0;
  DDS_Log_get_bitmaps(&submodules, &levels);
  // Only the infrastructure bit is cleared and all others stay as they were. If the message were
  // logged under another submodule that is enabled, it would still appear and the next check would
  // fail.
  DDS_Log_set_bitmaps(submodules & ~DDS_SUBMODULE_MASK_INFRASTRUCTURE, levels);
  DDS_PrintFormat f;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormat_initialize(&f, kUnknownKind));
  EXPECT_FALSE(log.contains("formatKind"));
  // The opposite setting: only the infrastructure bit is on. Silence in the first half and a
  // message in this half together tie the message to this one submodule. The first half also has
  // to come first, since the capture would otherwise already contain the word.
  DDS_Log_set_bitmaps(DDS_SUBMODULE_MASK_INFRASTRUCTURE, levels);
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_PrintFormat_initialize(&f, kUnknownKind));
  EXPECT_TRUE(log.contains("formatKind"));
  // The expectations above do not end the test when they fail, so this restore is still reached
  // and later tests that read the log are not affected.
  DDS_Log_set_bitmaps(submodules, levels);
}

// ---------------------------------------------------------------------------------------------
// Conversion from a print property
// ---------------------------------------------------------------------------------------------

TEST_F(PrintFormatTest, PropertyConversionTable) {
  for (DDS_PrintFormatKind kind : kKinds) {
    // Each bit drives one property field, which gives 8 combinations per kind and 24 in all. For
    // example, bits = 5 is binary 101: pretty layout and sample bounds on, enumerators written as
    // names.
    for (int bits = 0; bits < 8; ++bits) {
      DDS_PrintFormatProperty property;
      property.kind = kind;
      property.pretty_layout = (bits & 1) != 0;
      property.enumerators_as_numbers = (bits & 2) != 0;
      property.sample_bounds = (bits & 4) != 0;
      SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(bits));
      DDS_PrintFormat f;
      ASSERT_EQ(DDS_RETCODE_OK, DDS_PrintFormatProperty_to_print_format(&property, &f));
      EXPECT_TRUE(DDS_PrintFormat_is_valid(&f));
      // The sense is inverted between the two records: asking for numbers turns the names off.
      EXPECT_EQ(property.enumerators_as_numbers ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE, f.print_enumerator_names);
      // The property's value replaces the one the kind sets. XML alone would have bounds on, but
      // with bits = 0 the converted format has them off.
      EXPECT_EQ(property.sample_bounds, f.print_sample_bounds);
      // The discriminator stays as the kind has it.
      EXPECT_EQ(kind == DDS_PRINT_FORMAT_DEFAULT ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, f.print_discriminator);
      EXPECT_EQ(0, f.sample_indent);
      // The pretty layout puts members one level in, not at the level 3 that initialization
      // leaves. The compact layout uses level 0 and empty texts. These are empty rather than null,
      // because a null newline or indent unit would make the format invalid.
      if (property.pretty_layout) {
        EXPECT_EQ(1, f.member_indent);
        EXPECT_STREQ("\n", f.newline);
        EXPECT_STREQ("   ", f.indent_unit);
      } else {
        EXPECT_EQ(0, f.member_indent);
        EXPECT_STREQ("", f.newline);
        EXPECT_STREQ("", f.indent_unit);
      }
      // The kind's own texts are kept.
      EXPECT_STREQ(formatOf(kind).infinity_text, f.infinity_text);
    }
  }
}

TEST_F(PrintFormatTest, PropertyConversionFailures) {
  ApiLogCapture log;
  DDS_PrintFormatProperty property;
  DDS_PrintFormat f;
  // The conversion answers every failure here with DDS_RETCODE_ERROR, even a null argument or an
  // unknown kind, where DDS_PrintFormat_initialize itself returns DDS_RETCODE_BAD_PARAMETER.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PrintFormatProperty_to_print_format(nullptr, &f));
  EXPECT_TRUE(log.contains("DDS_PrintFormatProperty_to_print_format:!precondition: self == (0)"));
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PrintFormatProperty_to_print_format(&property, nullptr));
  EXPECT_TRUE(log.contains("DDS_PrintFormatProperty_to_print_format:!precondition: printFormat == (0)"));
  property.kind = kUnknownKind;
  // With the pretty layout requested, a conversion that carried on after the failed initialization
  // would set member_indent to 1 and fill in indent_unit. The initial-value check below would then
  // fail.
  property.pretty_layout = DDS_BOOLEAN_TRUE;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PrintFormatProperty_to_print_format(&property, &f));
  EXPECT_TRUE(log.contains("DDS_PrintFormatProperty_to_print_format:ERROR: Failed to initialize printFormat"));
  expectInitialValue(f);
}

// ---------------------------------------------------------------------------------------------
// Callback texts
// ---------------------------------------------------------------------------------------------

using Use = std::function<void(const DDS_PrintFormat *, QEXXMLSaveContext *)>;

// One callback call with its arguments already fixed. Wrapping it lets callbacks that take a name,
// an index or only a level sit in the same table and run through the same loop.
struct CallbackCase {
  const char *name;
  Use use;
  const char *texts[3];  // default, XML, JSON
};

// Member "m", element 4, type "T", all at level 2 (six blanks with three-blank units).
std::vector<CallbackCase> callbackCases() {
  // The helpers take a pointer to a data member, such as &F::print_indent, and not a function. The
  // callback is read from the format at the time of the call, so one table serves every kind and
  // layout. The format is also passed to its own callback as the first argument.
  auto member = [](auto field) {
    return [field](const DDS_PrintFormat *f, QEXXMLSaveContext *o) { (f->*field)(f, o, "m", 2); };
  };
  auto element = [](auto field) {
    return [field](const DDS_PrintFormat *f, QEXXMLSaveContext *o) { (f->*field)(f, o, 4, 2); };
  };
  auto level = [](auto field, DDS_Long l) {
    return [field, l](const DDS_PrintFormat *f, QEXXMLSaveContext *o) { (f->*field)(f, o, l); };
  };
  auto sample = [](auto field) {
    return [field](const DDS_PrintFormat *f, QEXXMLSaveContext *o) { (f->*field)(f, o, "T", 2); };
  };
  using F = DDS_PrintFormat;
  // In the default and XML kinds the end callbacks of values supply the line feed. In JSON the
  // members and complex elements start with a line feed and value ends write nothing, so a comma
  // can follow a value directly. The JSON sample braces ignore the level: it is 2 here, yet no
  // blanks appear. The element index 4 shows only in the default kind. A level of zero or below
  // writes no indentation.
  return {
      {"sample_start", sample(&F::print_sample_start), {"", "      <T>\n", "{"}},
      {"sample_end", sample(&F::print_sample_end), {"", "      </T>\n", "\n}\n"}},
      {"complex_member_start",
       member(&F::print_complex_member_start),
       {"      m: \n", "      <m>\n", "\n      \"m\":{"}},
      {"complex_member_end", member(&F::print_complex_member_end), {"", "      </m>\n", "\n      }"}},
      {"primitive_member_start",
       member(&F::print_primitive_member_start),
       {"      m: ", "      <m>", "\n      \"m\":"}},
      {"primitive_member_end", member(&F::print_primitive_member_end), {"\n", "</m>\n", ""}},
      {"collection_member_start",
       member(&F::print_collection_member_start),
       {"      m: \n", "      <m>\n", "\n      \"m\":["}},
      {"collection_member_end", member(&F::print_collection_member_end), {"", "      </m>\n", "]"}},
      {"complex_element_start",
       element(&F::print_complex_element_start),
       {"      [4]: \n", "      <item>\n", "\n      {"}},
      {"complex_element_end", element(&F::print_complex_element_end), {"", "      </item>\n", "\n      }"}},
      {"primitive_element_start", element(&F::print_primitive_element_start), {"      [4]: ", "      <item>", ""}},
      {"primitive_element_end", element(&F::print_primitive_element_end), {"\n", "</item>\n", ""}},
      {"collection_element_start",
       element(&F::print_collection_element_start),
       {"      [4]: \n", "      <item>\n", "\n      [\n"}},
      {"collection_element_end", element(&F::print_collection_element_end), {"", "      </item>\n", "\n      ]"}},
      {"discriminator_start", level(&F::print_discriminator_start, 2), {"      _d: ", "      <d>", "      \"d\":"}},
      {"discriminator_end", level(&F::print_discriminator_end, 2), {"\n", "</d>\n", ""}},
      {"unset_member_start", member(&F::print_unset_member_start), {"      m: ", "", ""}},
      {"unset_member_end", member(&F::print_unset_member_end), {"\n", "", ""}},
      {"indent 2", level(&F::print_indent, 2), {"      ", "      ", "      "}},
      {"indent 0", level(&F::print_indent, 0), {"", "", ""}},
      {"indent -1", level(&F::print_indent, -1), {"", "", ""}},
  };
}

TEST_F(PrintFormatTest, CallbackTextsByKind) {
  const std::vector<CallbackCase> cases = callbackCases();
  for (int k = 0; k < 3; ++k) {
    const DDS_PrintFormat f = formatOf(kKinds[k]);
    for (const CallbackCase &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(k));
      // One side is a std::string, so the characters are compared and not the pointers.
      EXPECT_EQ(c.texts[k], textOf(f, c.use));
    }
  }
}

// Without the pretty layout no callback writes a line feed or an indentation.
TEST_F(PrintFormatTest, CompactLayoutWritesNoLineFeedOrIndentation) {
  const std::vector<CallbackCase> cases = callbackCases();
  for (DDS_PrintFormatKind kind : kKinds) {
    // Only the kind is set, so this test also depends on a declared property having the compact
    // layout as its default.
    DDS_PrintFormatProperty property;
    property.kind = kind;
    DDS_PrintFormat f;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PrintFormatProperty_to_print_format(&property, &f));
    for (const CallbackCase &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
      const std::string text = textOf(f, c.use);
      EXPECT_EQ(std::string::npos, text.find('\n')) << text;
      // The default kind writes a blank after the colon, as in "m: ", in the compact layout too.
      // For that kind the search starts at the end of the text and finds nothing, so only XML and
      // JSON are really checked for blanks.
      EXPECT_EQ(std::string::npos, text.find(' ', kind == DDS_PRINT_FORMAT_DEFAULT ? text.size() : 0)) << text;
    }
  }
  DDS_PrintFormatProperty json;
  json.kind = DDS_PRINT_FORMAT_JSON;
  DDS_PrintFormat f;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PrintFormatProperty_to_print_format(&json, &f));
  // The level passed is still 2, but the indent unit is empty, so two units add nothing. The line
  // feed that the pretty JSON text begins with disappears in the same way.
  EXPECT_EQ("\"m\":{", textOf(f, [](const DDS_PrintFormat *p, QEXXMLSaveContext *o) {
              p->print_complex_member_start(p, o, "m", 2);
            }));
  EXPECT_EQ("}", textOf(f, [](const DDS_PrintFormat *p, QEXXMLSaveContext *o) { p->print_sample_end(p, o, "T", 0); }));
}

// The callbacks as the sample printer strings them together: {long a = 5; sequence<long> s = [1, 2];
// struct d {boolean f = true}} with members at level 1.
TEST_F(PrintFormatTest, CallbacksComposeASample) {
  // The default text has no sample bounds and starts straight with the members, while XML and JSON
  // wrap them in the type name or in braces. Level 1 is three blanks and the nested level is six.
  const char *expected[] = {
      "   a: 5\n   s: \n      [0]: 1\n      [1]: 2\n   d: \n      f: true\n",
      ("<T>\n   <a>5</a>\n   <s>\n      <item>1</item>\n      <item>2</item>\n   </s>\n   <d>\n      <f>true</f>\n"
       "   </d>\n</T>\n"),
      "{\n   \"a\":5,\n   \"s\":[1,2],\n   \"d\":{\n      \"f\":true\n   }\n}\n",
  };
  for (int k = 0; k < 3; ++k) {
    DDS_PrintFormatProperty property;
    property.kind = kKinds[k];
    property.pretty_layout = DDS_BOOLEAN_TRUE;
    // The conversion takes the bounds from the property and not from the kind, so they must be
    // asked for here or the XML and JSON texts would lose their outermost tags and braces.
    property.sample_bounds = kKinds[k] != DDS_PRINT_FORMAT_DEFAULT;
    DDS_PrintFormat f;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_PrintFormatProperty_to_print_format(&property, &f));
    const std::string text = textOf(f, [](const DDS_PrintFormat *p, QEXXMLSaveContext *o) {
      // This is 1 because of the pretty layout. The sequence's elements and the struct's member
      // are written at l + 1.
      const DDS_Long l = p->member_indent;
      if (p->print_sample_bounds) p->print_sample_start(p, o, "T", p->sample_indent);
      p->print_primitive_member_start(p, o, "a", l);
      DDS_XMLHelper_save_freeform(o, "5");
      p->print_primitive_member_end(p, o, "a", l);
      // The separator is the caller's job, not a callback's. It is written between neighbours
      // only: after a and s but not after d, and before every element except the first, since JSON
      // allows no trailing comma. It is empty in the other two kinds, so the same steps serve all
      // three.
      DDS_XMLHelper_save_freeform(o, "%s", p->member_separator);
      p->print_collection_member_start(p, o, "s", l);
      for (DDS_UnsignedLong i = 0; i < 2; ++i) {
        if (i > 0) DDS_XMLHelper_save_freeform(o, "%s", p->member_separator);
        p->print_primitive_element_start(p, o, i, l + 1);
        // The value is i + 1 while the callbacks get the index i, so the default kind shows "[0]:
        // 1" and a mix-up of index and value would be visible.
        DDS_XMLHelper_save_freeform(o, "%u", static_cast<unsigned>(i + 1));
        p->print_primitive_element_end(p, o, i, l + 1);
      }
      p->print_collection_member_end(p, o, "s", l);
      DDS_XMLHelper_save_freeform(o, "%s", p->member_separator);
      p->print_complex_member_start(p, o, "d", l);
      p->print_primitive_member_start(p, o, "f", l + 1);
      DDS_XMLHelper_save_freeform(o, "true");
      p->print_primitive_member_end(p, o, "f", l + 1);
      p->print_complex_member_end(p, o, "d", l);
      if (p->print_sample_bounds) p->print_sample_end(p, o, "T", p->sample_indent);
    });
    EXPECT_EQ(expected[k], text) << "kind " << k;
  }
}

// ---------------------------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------------------------

std::string escapedChar(const DDS_PrintFormat &f, unsigned char c) {
  // The byte is passed as unsigned char so that 0x80 to 0xFF keep their value up to the final
  // cast, whether plain char is signed or not.
  return textOf(
      f, [c](const DDS_PrintFormat *p, QEXXMLSaveContext *o) { p->print_escaped_char(p, o, static_cast<char>(c)); });
}
// The callback gets a terminated string and no length, so an input with a zero byte inside would
// be cut there. The wide form below takes a count instead.
std::string escapedString(const DDS_PrintFormat &f, const std::string &s) {
  return textOf(f, [&s](const DDS_PrintFormat *p, QEXXMLSaveContext *o) { p->print_escaped_string(p, o, s.c_str()); });
}
std::string escapedWchar(const DDS_PrintFormat &f, DDS_Wchar c) {
  return textOf(f, [c](const DDS_PrintFormat *p, QEXXMLSaveContext *o) { p->print_escaped_wchar(p, o, c); });
}
std::string escapedWstring(const DDS_PrintFormat &f, const std::vector<DDS_Wchar> &s) {
  return textOf(f, [&s](const DDS_PrintFormat *p, QEXXMLSaveContext *o) {
    p->print_escaped_wstring(p, o, s.data(), static_cast<DDS_UnsignedLong>(s.size()));
  });
}

enum class Form { Char, String, Wchar };

// The form decides which input counts: Char and String read input and leave wide at 0, Wchar reads
// wide and leaves input empty.
struct EscapeCase {
  const char *name;
  Form form;
  std::string input;  // the bytes (Char: one byte; Wchar: unused)
  DDS_Wchar wide;
  const char *texts[3];  // default, XML, JSON
};

// The default kind escapes single characters but writes strings byte for byte, so malformed UTF-8
// passes through it unchanged. XML and JSON decode strings and write one U+FFFD for each byte that
// is not part of a well-formed sequence: C0 80 gives two and ED A0 80 gives three. The percent
// rows make sure that text is never taken as a printf format.
TEST_F(PrintFormatTest, EscapingTable) {
  // The byte E9 means U+00E9 as a character, read as Windows-1252, but in a string it is a UTF-8
  // lead byte without its continuation. JSON writes code points above U+FFFF as a surrogate pair:
  // for 1F600, subtracting 10000 leaves F600, whose upper ten bits 3D give D83D and whose lower
  // ten bits 200 give DE00. XML writes the code point as one reference. A single wide character
  // above FFFF becomes U+FFFD in every kind.
  const EscapeCase cases[] = {
      {"0xE9 as char", Form::Char, "\xE9", 0, {"\\u00E9", "&#x00E9;", "\\u00E9"}},
      {"0xE9 alone in a string", Form::String, "\xE9", 0, {"\xE9", "&#xFFFD;", "\\uFFFD"}},
      {"C3 A9 in a string", Form::String, "\xC3\xA9", 0, {"\xC3\xA9", "&#x00E9;", "\\u00E9"}},
      {"U+1F600 in UTF-8", Form::String, "\xF0\x9F\x98\x80", 0, {"\xF0\x9F\x98\x80", "&#x1F600;", "\\uD83D\\uDE00"}},
      {"U+1F600 as wide char", Form::Wchar, "", 0x1F600, {"\\uFFFD", "&#xFFFD;", "\\uFFFD"}},
      {"a<b&c", Form::String, "a<b&c", 0, {"a<b&c", "a&lt;b&amp;c", "a<b&c"}},
      {"tab as char", Form::Char, "\t", 0, {"\\t", "&#x0009;", "\\t"}},
      {"tab in a string", Form::String, "x\ty", 0, {"x\ty", "x&#x0009;y", "x\\ty"}},
      {"0x7F as char", Form::Char, "\x7F", 0, {"\x7F", "\x7F", "\x7F"}},
      {"0x7F in a string", Form::String, "\x7F", 0, {"\x7F", "\x7F", "\x7F"}},
      {"0x7F as wide char", Form::Wchar, "", 0x7F, {"\x7F", "\x7F", "\x7F"}},
      // The JSON and XML specials.
      {"quote", Form::Char, "\"", 0, {"\\\"", "&quot;", "\\\""}},
      {"backslash", Form::Char, "\\", 0, {"\\\\", "\\", "\\\\"}},
      {"apostrophe", Form::Char, "'", 0, {"'", "&apos;", "'"}},
      {"greater-than", Form::Char, ">", 0, {">", "&gt;", ">"}},
      {"backspace", Form::Char, "\b", 0, {"\\b", "&#x0008;", "\\b"}},
      {"form feed", Form::Char, "\f", 0, {"\\f", "&#x000C;", "\\f"}},
      {"line feed", Form::Char, "\n", 0, {"\\n", "&#x000A;", "\\n"}},
      {"carriage return", Form::Char, "\r", 0, {"\\r", "&#x000D;", "\\r"}},
      {"vertical tab", Form::Char, "\x0B", 0, {"\\u000B", "&#x000B;", "\\u000B"}},
      {"0x01", Form::Char, "\x01", 0, {"\\u0001", "&#x0001;", "\\u0001"}},
      {"percent", Form::Char, "%", 0, {"%", "%", "%"}},
      {"percent in a string", Form::String, "100%s%%", 0, {"100%s%%", "100%s%%", "100%s%%"}},
      // Windows-1252 bytes as chars.
      {"0x80", Form::Char, "\x80", 0, {"\\u20AC", "&#x20AC;", "\\u20AC"}},
      {"0x9F", Form::Char, "\x9F", 0, {"\\u0178", "&#x0178;", "\\u0178"}},
      {"0x81 unassigned", Form::Char, "\x81", 0, {"\\u0081", "&#x0081;", "\\u0081"}},
      {"0xA0", Form::Char, "\xA0", 0, {"\\u00A0", "&#x00A0;", "\\u00A0"}},
      {"0xFF", Form::Char, "\xFF", 0, {"\\u00FF", "&#x00FF;", "\\u00FF"}},
      // UTF-8 in strings: the edges of the well-formed table.
      {"U+0080", Form::String, "\xC2\x80", 0, {"\xC2\x80", "&#x0080;", "\\u0080"}},
      {"U+20AC", Form::String, "\xE2\x82\xAC", 0, {"\xE2\x82\xAC", "&#x20AC;", "\\u20AC"}},
      {"U+FFFF", Form::String, "\xEF\xBF\xBF", 0, {"\xEF\xBF\xBF", "&#xFFFF;", "\\uFFFF"}},
      {"U+10000", Form::String, "\xF0\x90\x80\x80", 0, {"\xF0\x90\x80\x80", "&#x10000;", "\\uD800\\uDC00"}},
      {"U+10FFFF", Form::String, "\xF4\x8F\xBF\xBF", 0, {"\xF4\x8F\xBF\xBF", "&#x10FFFF;", "\\uDBFF\\uDFFF"}},
      {"overlong C0 80", Form::String, "\xC0\x80", 0, {"\xC0\x80", "&#xFFFD;&#xFFFD;", "\\uFFFD\\uFFFD"}},
      {"overlong E0 80 80",
       Form::String,
       "\xE0\x80\x80",
       0,
       {"\xE0\x80\x80", "&#xFFFD;&#xFFFD;&#xFFFD;", "\\uFFFD\\uFFFD\\uFFFD"}},
      {"surrogate ED A0 80",
       Form::String,
       "\xED\xA0\x80",
       0,
       {"\xED\xA0\x80", "&#xFFFD;&#xFFFD;&#xFFFD;", "\\uFFFD\\uFFFD\\uFFFD"}},
      {"above U+10FFFF",
       Form::String,
       "\xF4\x90\x80\x80",
       0,
       {"\xF4\x90\x80\x80", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;", "\\uFFFD\\uFFFD\\uFFFD\\uFFFD"}},
      {"cut at the end", Form::String, "a\xE2\x82", 0, {"a\xE2\x82", "a&#xFFFD;&#xFFFD;", "a\\uFFFD\\uFFFD"}},
      {"cut by an ASCII byte", Form::String, "\xE2\x82z", 0, {"\xE2\x82z", "&#xFFFD;&#xFFFD;z", "\\uFFFD\\uFFFDz"}},
      {"lone continuation", Form::String, "\x80x", 0, {"\x80x", "&#xFFFD;x", "\\uFFFDx"}},
      {"quote and line feed in a string",
       Form::String,
       "\"a\"\n",
       0,
       {"\"a\"\n", "&quot;a&quot;&#x000A;", "\\\"a\\\"\\n"}},
      {"empty string", Form::String, "", 0, {"", "", ""}},
      // Wide characters.
      {"wide a", Form::Wchar, "", 'a', {"a", "a", "a"}},
      {"wide quote", Form::Wchar, "", '"', {"\\\"", "&quot;", "\\\""}},
      {"wide tab", Form::Wchar, "", '\t', {"\\t", "&#x0009;", "\\t"}},
      {"wide U+0080", Form::Wchar, "", 0x80, {"\\u0080", "&#x0080;", "\\u0080"}},
      {"wide U+00E9", Form::Wchar, "", 0xE9, {"\\u00E9", "&#x00E9;", "\\u00E9"}},
      {"wide U+FFFF", Form::Wchar, "", 0xFFFF, {"\\uFFFF", "&#xFFFF;", "\\uFFFF"}},
      {"wide U+10000", Form::Wchar, "", 0x10000, {"\\uFFFD", "&#xFFFD;", "\\uFFFD"}},
      {"wide above 0x10FFFF", Form::Wchar, "", 0xFFFFFFFF, {"\\uFFFD", "&#xFFFD;", "\\uFFFD"}},
  };
  for (int k = 0; k < 3; ++k) {
    const DDS_PrintFormat f = formatOf(kKinds[k]);
    for (const EscapeCase &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(k));
      switch (c.form) {
        case Form::Char:
          // Only the first byte is passed on, so a longer input would be tested in part without
          // anyone noticing.
          ASSERT_EQ(1u, c.input.size());
          EXPECT_EQ(c.texts[k], escapedChar(f, static_cast<unsigned char>(c.input[0])));
          break;
        case Form::String:
          EXPECT_EQ(c.texts[k], escapedString(f, c.input));
          break;
        case Form::Wchar:
          EXPECT_EQ(c.texts[k], escapedWchar(f, c.wide));
          // A one-character wide string writes what the wide character does.
          EXPECT_EQ(c.texts[k], escapedWstring(f, {c.wide}));
          break;
      }
    }
  }
}

TEST_F(PrintFormatTest, WideStrings) {
  // One string mixes a plain letter, a Latin-1 letter, a value above FFFF, an XML special, a
  // control character and the euro sign. Only the middle value is replaced, and the characters
  // after it are still written.
  const std::vector<DDS_Wchar> text = {'a', 0xE9, 0x1F600, '<', '\n', 0x20AC};
  EXPECT_EQ("a\\u00E9\\uFFFD<\\n\\u20AC", escapedWstring(formatOf(DDS_PRINT_FORMAT_DEFAULT), text));
  EXPECT_EQ("a&#x00E9;&#xFFFD;&lt;&#x000A;&#x20AC;", escapedWstring(formatOf(DDS_PRINT_FORMAT_XML), text));
  EXPECT_EQ("a\\u00E9\\uFFFD<\\n\\u20AC", escapedWstring(formatOf(DDS_PRINT_FORMAT_JSON), text));
  // The count decides, not a terminator: a zero inside is a character, and nothing past the count
  // is read.
  const std::vector<DDS_Wchar> withZero = {'x', 0, 'y'};
  EXPECT_EQ("x\\u0000y", escapedWstring(formatOf(DDS_PRINT_FORMAT_JSON), withZero));
  EXPECT_EQ("x", textOf(formatOf(DDS_PRINT_FORMAT_JSON), [&](const DDS_PrintFormat *p, QEXXMLSaveContext *o) {
              p->print_escaped_wstring(p, o, withZero.data(), 1);
            }));
  // With a count of zero the pointer may be null; nothing is written and the write does not count
  // as failed.
  EXPECT_EQ("", textOf(formatOf(DDS_PRINT_FORMAT_XML), [](const DDS_PrintFormat *p, QEXXMLSaveContext *o) {
              p->print_escaped_wstring(p, o, nullptr, 0);
            }));
}

// The string and wide escapings go through the format's own character callbacks, so a caller's
// format that replaces one of them changes every text that uses it.
TEST_F(PrintFormatTest, EscapingsUseTheFormatsOwnCallbacks) {
  // The default kind is left out because its strings are written unchanged and do not pass through
  // the character callback: EscapingTable has a tab in a string come out raw where a single tab
  // becomes \t.
  for (DDS_PrintFormatKind kind : {DDS_PRINT_FORMAT_XML, DDS_PRINT_FORMAT_JSON}) {
    DDS_PrintFormat f = formatOf(kind);
    // A lambda without captures converts to the plain function pointer that the field holds. The
    // square brackets here and the braces below show in the output which callback wrote a
    // character.
    f.print_escaped_char = [](const DDS_PrintFormat *, QEXXMLSaveContext *o, DDS_Char c) {
      DDS_XMLHelper_save_freeform(o, "[%c]", c);
    };
    f.print_escaped_wchar = [](const DDS_PrintFormat *, QEXXMLSaveContext *o, DDS_Wchar c) {
      DDS_XMLHelper_save_freeform(o, "{%X}", static_cast<unsigned>(c));
    };
    SCOPED_TRACE(kind);
    // In a string, only ASCII goes through the character callback. The decoded U+00E9 is written
    // by the string escaping itself, so it appears with neither brackets nor braces.
    const std::string high = kind == DDS_PRINT_FORMAT_XML ? "&#x00E9;" : "\\u00E9";
    // The literal is split because b is a hexadecimal digit: written together, \xA9b would be read
    // as a single escape.
    EXPECT_EQ("[a][<]" + high + "[b]", escapedString(f,
                                                     "a<\xC3\xA9"
                                                     "b"));
    // A wide string hands every character to the wide callback, ASCII included, so the letter a
    // appears as {61} and not as [a].
    EXPECT_EQ("{61}{E9}", escapedWstring(f, {'a', 0xE9}));
    // The wide escaping sends ASCII through the character callback.
    const DDS_PrintFormat standard = formatOf(kind);
    // The standard wide callback is kept here and only the character callback is replaced, which
    // shows the route from one to the other.
    DDS_PrintFormat wideOnly = standard;
    wideOnly.print_escaped_char = f.print_escaped_char;
    EXPECT_EQ("[q]", escapedWchar(wideOnly, 'q'));
  }
}

// Every byte's numeric form against the system's own Windows-1252 converter; the five bytes it
// leaves unassigned stand for themselves.
TEST_F(PrintFormatTest, ByteCodePointsFollowWindows1252) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would fill the four
  // output bytes before the character.
  iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "the C library has no Windows-1252 converter";
  }
  int unassigned = 0;
  for (int b = 0; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    unsigned char out[4] = {};
    // iconv moves both pointers and lowers both counts as it converts, so they are set up afresh
    // for every byte.
    char *inPtr = in;
    char *outPtr = reinterpret_cast<char *>(out);
    size_t inLeft = 1, outLeft = 4;
    // The byte itself is the expectation unless the converter supplies another value below, which
    // covers the unassigned bytes.
    uint32_t expected = static_cast<uint32_t>(b);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
      // The code point is put together from its little-endian bytes, so the host's byte order does
      // not matter. For 0x80 the output is AC 20 00 00, which gives 20AC.
      expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
    } else {
      ++unassigned;
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << b;
    }
    // Returns the converter to its initial state, so that a byte it refused has no effect on the
    // next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(expected, DDS_PrintFormat_byte_code_pointI(static_cast<unsigned char>(b))) << "byte " << b;
    // Bytes from 0x20 to 0x7F are written as themselves or as named entities such as &lt; so the
    // numeric form is compared only outside that range.
    if (b < 0x20 || b > 0x7F) {
      char hex[16];
      // At least four digits, padded with zeros: 0x81 gives &#x0081; and 0x80 gives &#x20AC;.
      std::snprintf(hex, sizeof hex, "&#x%.4X;", static_cast<unsigned>(expected));
      EXPECT_EQ(hex, escapedChar(formatOf(DDS_PRINT_FORMAT_XML), static_cast<unsigned char>(b))) << "byte " << b;
    }
  }
  iconv_close(cd);
  // The check in the loop only shows that refused bytes belong to the five. The total shows that
  // all five were refused.
  EXPECT_EQ(5, unassigned);
}

// ---------------------------------------------------------------------------------------------
// Floating-point values
// ---------------------------------------------------------------------------------------------

std::string doubleText(const DDS_PrintFormat &f, double v) {
  // The number writers are functions of their own and not callbacks, but they still need the
  // format for its NaN and infinity texts.
  return textOf(f, [v](const DDS_PrintFormat *p, QEXXMLSaveContext *o) { DDS_PrintFormat_print_doubleI(p, o, v); });
}
std::string floatText(const DDS_PrintFormat &f, float v) {
  return textOf(f, [v](const DDS_PrintFormat *p, QEXXMLSaveContext *o) { DDS_PrintFormat_print_floatI(p, o, v); });
}

TEST_F(PrintFormatTest, FloatingPointSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const char *infinities[] = {"inf", "inf", "\"Infinity\""};
  const char *nans[] = {"nan", "nan", "\"NaN\""};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const DDS_PrintFormat f = formatOf(kKinds[k]);
    // Minus infinity is written as the infinity text, as plus infinity is.
    EXPECT_EQ(infinities[k], doubleText(f, inf));
    EXPECT_EQ(infinities[k], doubleText(f, -inf));
    EXPECT_EQ(infinities[k], floatText(f, static_cast<float>(inf)));
    EXPECT_EQ(infinities[k], floatText(f, static_cast<float>(-inf)));
    EXPECT_EQ(nans[k], doubleText(f, nan));
    // The sign of a NaN is dropped as well, although printf may show it as "-nan".
    EXPECT_EQ(nans[k], doubleText(f, -nan));
    EXPECT_EQ(nans[k], floatText(f, std::nanf("")));
  }
}

TEST_F(PrintFormatTest, FloatingPointDigits) {
  const DDS_PrintFormat f = formatOf(DDS_PRINT_FORMAT_JSON);
  struct Case {
    double value;
    const char *asDouble;
    const char *asFloat;
  };
  // A double is written with 17 significant digits and a float with 9, enough to read back the
  // same value. So 0.1 shows its stored digits, and 123456789 as a float becomes 123456792 because
  // floats of that size are 8 apart. The value -2.5e-310 is too small for a float and ends as zero
  // with its sign kept.
  const Case cases[] = {
      {1.5, "1.5", "1.5"},
      {0.1, "0.10000000000000001", "0.100000001"},
      {-0.0, "-0", "-0"},
      {0.0, "0", "0"},
      {1e300, "1.0000000000000001e+300", "inf"},
      {123456789.0, "123456789", "123456792"},
      {1e-5, "1.0000000000000001e-05", "9.99999975e-06"},
      {-2.5e-310, "-2.5000000000000171e-310", "-0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "inf"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asDouble);
    EXPECT_EQ(c.asDouble, doubleText(f, c.value));
    // In the float column "inf" only marks a value beyond the float range; the text expected for
    // it is the quoted one of the JSON format.
    EXPECT_EQ(std::string(c.asFloat) == "inf" ? "\"Infinity\"" : c.asFloat, floatText(f, static_cast<float>(c.value)));
    // The same digits as printf gives in the "C" locale.
    char printed[64];
    // Compares the writer with printf as well as with the table. This holds while the process is
    // in a numeric locale with a decimal point, which is why the locale test below must restore
    // the one it found.
    std::snprintf(printed, sizeof printed, "%.17g", c.value);
    EXPECT_STREQ(printed, doubleText(f, c.value).c_str());
    if (std::string(c.asFloat) != "inf") {
      std::snprintf(printed, sizeof printed, "%.9g", static_cast<double>(static_cast<float>(c.value)));
      EXPECT_STREQ(printed, floatText(f, static_cast<float>(c.value)).c_str());
    }
  }
  // The two ends of the float range: the largest finite value and the smallest subnormal one, both
  // with nine digits.
  EXPECT_EQ("3.40282347e+38", floatText(f, std::numeric_limits<float>::max()));
  EXPECT_EQ("1.40129846e-45", floatText(f, std::numeric_limits<float>::denorm_min()));
}

// An application that sets a locale whose decimal mark is a comma still gets "1.5". The locale is
// built from the system's sources into a temporary folder, since hosts often install none but "C".
TEST_F(PrintFormatTest, NumbersUseTheCLocaleWhateverTheApplicationsLocale) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/korvane-locale-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string command = "localedef -i de_DE -f UTF-8 " + std::string(folder) + "/de_DE.UTF-8 >/dev/null 2>&1";
  // A failure is not an error of the test: it leads to the skip further down, after the cleanup.
  const bool built = std::system(command.c_str()) == 0;
  const char *previousPath = std::getenv("LOCPATH");
  // The value is copied because setenv may invalidate the text that getenv returned. Later the old
  // pointer is only compared with null, to tell an unset variable from an empty one.
  const std::string savedPath = previousPath != nullptr ? previousPath : "";
  // Also a copy, since a later setlocale call may overwrite the string returned here.
  const std::string savedLocale = setlocale(LC_NUMERIC, nullptr);
  setenv("LOCPATH", folder, 1);
  // The variable has to be set before this call, which looks the locale up through it. Only the
  // numeric category changes.
  const bool set = built && setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  if (previousPath != nullptr) {
    setenv("LOCPATH", savedPath.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  // The loaded locale stays mapped after its files are gone.
  EXPECT_EQ(0, std::system(("rm -rf " + std::string(folder)).c_str()));
  // The folder and the environment variable are already cleaned up at this point, and a failed
  // setlocale leaves the locale as it was, so skipping leaves nothing behind.
  if (!set) {
    GTEST_SKIP() << "no comma-decimal locale could be made (localedef and the de_DE sources are needed)";
  }
  char printed[32];
  // A control value: plain printf must give "1,5" here, otherwise the locale has no effect and the
  // checks below would pass without proving anything.
  std::snprintf(printed, sizeof printed, "%.17g", 1.5);
  const std::string inLocale = printed;
  const DDS_PrintFormat f = formatOf(DDS_PRINT_FORMAT_JSON);
  const std::string asDouble = doubleText(f, 1.5);
  const std::string asFloat = floatText(f, 0.25f);
  const std::string large = doubleText(f, 1234567.5);
  // The texts are all collected first and the locale is restored before any of them is checked.
  // The ASSERT that follows can leave the test early, and later tests would then run with a
  // decimal comma.
  setlocale(LC_NUMERIC, savedLocale.c_str());
  ASSERT_EQ("1,5", inLocale) << "the locale made does not use a decimal comma";
  EXPECT_EQ("1.5", asDouble);
  EXPECT_EQ("0.25", asFloat);
  EXPECT_EQ("1234567.5", large);
}

}  // namespace
