// The sample printer: golden texts of a few fixtures in the three print formats, pretty and
// compact; the buffer size protocol; file output, including a file whose writes fail; and
// malformed stored bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/dynamic_data/dynamic_data_whole_sample_support.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_formatter.h"
#include "korvane/dds_print_format.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::ws::Owned;
using korvane::test::ws::RefTypes;
using korvane::test::ws::refBytes;
using korvane::test::ws::toBytes;

// The byte order passed to Owned or Plain has to match the order the bytes were built in, so tests
// hand the same constant to both.
constexpr uint8_t LE = QEX_CDR_LITTLE_ENDIAN;
constexpr uint8_t BE = QEX_CDR_BIG_ENDIAN;

// The whole text through the size protocol: ask, then print into a buffer of the size asked for.
std::string text(DDS_DynamicData *sample, const DDS_PrintFormatProperty &property) {
  // The first call gets no buffer and only reports the size, terminator included. The buffer is
  // then one byte longer than that size and filled with 'X': the last counted byte must become the
  // terminator, and the extra byte must still be 'X', which shows that nothing was written past
  // the capacity given. The size is passed in a copy, because the call also writes to it, and a
  // successful print must report the same number.
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(DDS_DynamicData_to_string(sample, nullptr, &size, &property), DDS_RETCODE_OK);
  std::vector<char> buffer(size + 1, 'X');
  DDS_UnsignedLong given = size;
  EXPECT_EQ(DDS_DynamicData_to_string(sample, buffer.data(), &given, &property), DDS_RETCODE_OK);
  EXPECT_EQ(given, size);
  EXPECT_EQ(buffer[size - 1], '\0');
  EXPECT_EQ(buffer[size], 'X') << "written past the size asked for";
  return std::string(buffer.data());
}

// Prints through the formatter entry, which takes a format kind and an indent level where text()
// takes a property. The printed layout is the pretty one. The size from the first call is passed
// on unchanged as the capacity of the second, so the buffer is exactly as long as the text and its
// terminator.
std::string kindText(DDS_DynamicData *sample, DDS_PrintFormatKind kind, DDS_Long indent) {
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(DDS_DynamicDataFormatter_to_string_w_format_kind(sample, nullptr, &size, indent, kind), DDS_RETCODE_OK);
  std::vector<char> buffer(size);
  EXPECT_EQ(DDS_DynamicDataFormatter_to_string_w_format_kind(sample, buffer.data(), &size, indent, kind),
            DDS_RETCODE_OK);
  return std::string(buffer.data());
}

// Bounds are on unless a test turns them off. The default format without them prints its members
// one level in, which the last check of the Ref test relies on.
DDS_PrintFormatProperty property(DDS_PrintFormatKind kind, bool pretty, bool bounds = true) {
  DDS_PrintFormatProperty p;
  p.kind = kind;
  p.pretty_layout = pretty ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  p.sample_bounds = bounds ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return p;
}

class DynamicDataPrintTest : public ddtest::HeapCheckedTest {};

// One sample value is printed from storage in either byte order against the same golden texts, so
// a value read without conversion would show up as a different number in one of the two rounds.
TEST_F(DynamicDataPrintTest, RefPrintsItsGoldenTextsInEachFormat) {
  // The type codes are declared before the samples that use them here and in the other tests.
  // Locals are destroyed in reverse order, so a sample goes away while its type still exists.
  RefTypes t;
  for (uint8_t endian : {LE, BE}) {
    SCOPED_TRACE(endian == LE ? "little endian" : "big endian");
    Owned sample(t.ref, toBytes(refBytes(endian)), endian);
    // At indent 0 the members start in the first column and the elements of pts stand one level,
    // three spaces, deeper. The octet flag prints as the number 255, not as a character, and the
    // short -2 keeps its sign.
    EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_DEFAULT, 0),
              "id: 7\n"
              "name: \"ab\"\n"
              "pts: \n"
              "   [0]: 1\n"
              "   [1]: -2\n"
              "flag: 255\n"
              "x: 1.5\n");
    // At indent 1 the outer element stands in the first column and the members one level inside
    // it. Sequence elements have no name of their own, so each is written as an item element.
    EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_XML, 1),
              "<Ref>\n"
              "   <id>7</id>\n"
              "   <name>ab</name>\n"
              "   <pts>\n"
              "      <item>1</item>\n"
              "      <item>-2</item>\n"
              "   </pts>\n"
              "   <flag>255</flag>\n"
              "   <x>1.5</x>\n"
              "</Ref>\n");
    // A sequence of numbers stays on one line even in the pretty JSON layout; only the members get
    // lines of their own.
    EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_JSON, true)),
              "{\n"
              "   \"id\":7,\n"
              "   \"name\":\"ab\",\n"
              "   \"pts\":[1,-2],\n"
              "   \"flag\":255,\n"
              "   \"x\":1.5\n"
              "}\n");
    EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_JSON, false)),
              "{\"id\":7,\"name\":\"ab\",\"pts\":[1,-2],\"flag\":255,\"x\":1.5}");
    EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_XML, false)),
              "<Ref><id>7</id><name>ab</name><pts><item>1</item><item>-2</item></pts><flag>255</flag>"
              "<x>1.5</x></Ref>");
    // The same members as in the first check, but moved in by one level, because this property
    // turns the sample bounds off.
    EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_DEFAULT, true, false)),
              "   id: 7\n"
              "   name: \"ab\"\n"
              "   pts: \n"
              "      [0]: 1\n"
              "      [1]: -2\n"
              "   flag: 255\n"
              "   x: 1.5\n");
  }
}

TEST_F(DynamicDataPrintTest, UnionsNestedStructsAndOptionalMembersPrintTheirShapes) {
  ddtest::Types types;
  RefTypes t;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The members of Shape are added one at a time, since each carries its own flag: k is the key, o
  // is optional, the others are required. The nested struct In holds just a boolean, which prints
  // as true, not as 1.
  DDS_TypeCode *inner = t.structure("In", {{"f", &DDS_g_tc_boolean}});
  DDS_TypeCode *shape = t.keep(DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), "Shape", nullptr, &ex));
  ddtest::add(shape, "k", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::KEY);
  ddtest::add(shape, "u", ddtest::NEXT_ID, types.u, ddtest::REQUIRED);
  ddtest::add(shape, "d", ddtest::NEXT_ID, inner, ddtest::REQUIRED);
  ddtest::add(shape, "c", ddtest::NEXT_ID, &DDS_g_tc_char, ddtest::REQUIRED);
  ddtest::add(shape, "o", ddtest::NEXT_ID, &DDS_g_tc_long, ddtest::OPTIONAL);
  Owned sample(shape);
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "k", 0, 3), DDS_RETCODE_OK);
  // Writing the member d of the union also selects it: the default text then shows the
  // discriminator _d as 1, with the value a level below. JSON and XML leave the discriminator out
  // and show only the selected member.
  ASSERT_EQ(DDS_DynamicData_set_double(sample.data, "u.d", 0, 2.5), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_boolean(sample.data, "d.f", 0, DDS_BOOLEAN_TRUE), DDS_RETCODE_OK);
  // Two values were not set. The char c holds the zero character and prints as an empty pair of
  // quotes, and the optional o prints as NULL. In JSON and XML the element or key of c stays, with
  // an empty value, while o is left out altogether.
  EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_DEFAULT, 0),
            "k: 3\n"
            "u: \n"
            "   _d: 1\n"
            "      d: 2.5\n"
            "d: \n"
            "   f: true\n"
            "c: ''\n"
            "o: NULL\n");
  EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_JSON, true)),
            "{\n"
            "   \"k\":3,\n"
            "   \"u\":{\n"
            "      \"d\":2.5\n"
            "   },\n"
            "   \"d\":{\n"
            "      \"f\":true\n"
            "   },\n"
            "   \"c\":\"\"\n"
            "}\n");
  EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_XML, 1),
            "<Shape>\n"
            "   <k>3</k>\n"
            "   <u>\n"
            "      <d>2.5</d>\n"
            "   </u>\n"
            "   <d>\n"
            "      <f>true</f>\n"
            "   </d>\n"
            "   <c></c>\n"
            "</Shape>\n");
  // Once o has a value it appears as the last member in the compact text, and c shows its
  // character, so the earlier gaps came from the values and not from the type.
  ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "o", 0, -4), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_char(sample.data, "c", 0, 'q'), DDS_RETCODE_OK);
  EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_JSON, false)),
            "{\"k\":3,\"u\":{\"d\":2.5},\"d\":{\"f\":true},\"c\":\"q\",\"o\":-4}");
}

TEST_F(DynamicDataPrintTest, TheSAndMFixturesPrintTheirGoldenTexts) {
  ddtest::Types types;
  Owned s(types.s);
  ASSERT_EQ(DDS_DynamicData_set_long(s.data, "id", 0, 7), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_string(s.data, "name", 0, "ab"), DDS_RETCODE_OK);
  // The path arr[4] reaches the element that prints as [4], the fifth of six in storage order. The
  // other five were not set and print as 0.
  ASSERT_EQ(DDS_DynamicData_set_long(s.data, "arr[4]", 0, 9), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_string(s.data, "u.s", 0, "x"), DDS_RETCODE_OK);
  // The two-dimensional array prints its elements in storage order; an empty sequence only its
  // name; the unset optional point NULL (nothing in JSON).
  EXPECT_EQ(kindText(s.data, DDS_PRINT_FORMAT_DEFAULT, 0),
            "id: 7\n"
            "name: \"ab\"\n"
            "pts: \n"
            "arr: \n"
            "   [0]: 0\n"
            "   [1]: 0\n"
            "   [2]: 0\n"
            "   [3]: 0\n"
            "   [4]: 9\n"
            "   [5]: 0\n"
            "u: \n"
            "   _d: 2\n"
            "      s: \"x\"\n"
            "p: NULL\n");
  EXPECT_EQ(text(s.data, property(DDS_PRINT_FORMAT_JSON, false)),
            "{\"id\":7,\"name\":\"ab\",\"pts\":[],\"arr\":[0,0,0,0,9,0],\"u\":{\"s\":\"x\"}}");
  // Setting a member inside the unset optional p brings the whole struct into being: y is -1 as
  // written, and x, which nobody set, prints as 0.
  ASSERT_EQ(DDS_DynamicData_set_long(s.data, "p.y", 0, -1), DDS_RETCODE_OK);
  EXPECT_EQ(text(s.data, property(DDS_PRINT_FORMAT_JSON, false)),
            "{\"id\":7,\"name\":\"ab\",\"pts\":[],\"arr\":[0,0,0,0,9,0],\"u\":{\"s\":\"x\"},"
            "\"p\":{\"x\":0,\"y\":-1}}");

  // The same rules one level further down: inner.b is optional and unset, so the default text says
  // NULL inside inner, while JSON and XML show only a there.
  Owned m(types.m);
  ASSERT_EQ(DDS_DynamicData_set_long(m.data, "id", 0, 3), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_long(m.data, "inner.a", 0, 4), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicData_set_double(m.data, "opt", 0, 0.5), DDS_RETCODE_OK);
  EXPECT_EQ(kindText(m.data, DDS_PRINT_FORMAT_DEFAULT, 0),
            "id: 3\n"
            "inner: \n"
            "   a: 4\n"
            "   b: NULL\n"
            "opt: 0.5\n");
  EXPECT_EQ(text(m.data, property(DDS_PRINT_FORMAT_JSON, false)), "{\"id\":3,\"inner\":{\"a\":4},\"opt\":0.5}");
  EXPECT_EQ(kindText(m.data, DDS_PRINT_FORMAT_XML, 1),
            "<M>\n"
            "   <id>3</id>\n"
            "   <inner>\n"
            "      <a>4</a>\n"
            "   </inner>\n"
            "   <opt>0.5</opt>\n"
            "</M>\n");
}

TEST_F(DynamicDataPrintTest, ASampleOfASequenceTypePrintsItsElements) {
  RefTypes t;
  // The sample's own type is a sequence, so there is no member name to print. The elements still
  // stand one level in at indent 0, just as they would below a name.
  Owned sample(t.sequence(10, &DDS_g_tc_long));
  // A count of 2 followed by two longs in big-endian order; 0xFFFFFFFA is -6 in two's complement,
  // which checks that elements are read as signed.
  const Bytes bytes = Bytes(BE).u32(2).u32(5).u32(0xFFFFFFFA);
  korvane::test::ws::Plain plain(toBytes(bytes), BE);
  ASSERT_EQ(DDS_DynamicData_from_stream(sample.data, &plain.stream), DDS_RETCODE_OK);
  EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_DEFAULT, 0), "   [0]: 5\n   [1]: -6\n");
}

// The XML form's outer element is named after the type; a scoped name is written with dots, so
// that the text stays namespace-well-formed XML, and characters no XML name holds become "_".
TEST_F(DynamicDataPrintTest, TheXmlElementOfAScopedTypeNameIsANamespaceWellFormedName) {
  RefTypes t;
  // The rows cover these rules: "::" between names becomes a dot, a leading "::" is dropped, and a
  // single colon becomes an underscore, since a colon marks a prefix in XML namespaces. A name may
  // not begin with a digit, so 9Lot gets an underscore in front, and ::9::Lot gets one after its
  // leading colons are gone. Replacement works byte by byte: the two UTF-8 bytes of one accented
  // letter give two underscores. Hyphens, dots and digits inside a name stay.
  const struct {
    const char *typeName;
    const char *element;
  } cases[] = {
      {"Chocolate::Lot", "Chocolate.Lot"},
      {"com::qex::Lot", "com.qex.Lot"},
      {"::Lot", "Lot"},
      {"Lot", "Lot"},
      {"a:b", "a_b"},
      {"Lot State<1>&", "Lot_State_1__"},
      {"9Lot", "_9Lot"},
      {"::9::Lot", "_9.Lot"},
      {"L\xC3\xA9t-2.x", "L__t-2.x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typeName);
    Owned sample(t.structure(c.typeName, {{"id", &DDS_g_tc_long}}));
    ASSERT_EQ(DDS_DynamicData_set_long(sample.data, "id", 0, 8), DDS_RETCODE_OK);
    const std::string element = c.element;
    // The opening and the closing tag must carry the same converted name, in the pretty layout
    // here and in the compact one below.
    EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_XML, 1),
              "<" + element + ">\n   <id>8</id>\n</" + element + ">\n");
    EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_XML, false)), "<" + element + "><id>8</id></" + element + ">");
    // The other forms do not name the type.
    EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_JSON, false)), "{\"id\":8}");
  }
}

TEST_F(DynamicDataPrintTest, ValuesAreEscapedByTheFormatAndSpecialNumbersUseItsTexts) {
  RefTypes t;
  DDS_TypeCode *text32 = t.string(32);
  DDS_TypeCode *values = t.structure("Values", {{"s", text32}, {"e", &DDS_g_tc_char}, {"f", &DDS_g_tc_float},
                                                 {"g", &DDS_g_tc_double}, {"h", &DDS_g_tc_double}});
  // The string holds one case of each kind: characters that XML must escape, a tab, a two-byte
  // UTF-8 character and a four-byte one beyond U+FFFF. The char member is the single byte 0xE9,
  // which the text forms write as U+00E9.
  const Bytes bytes = Bytes(LE)
                          .str("a<b&c\t\xC3\xA9\xF0\x9F\x98\x80")
                          .u8(0xE9)
                          .u32(0x7FC00000)  // NaN
                          .u64(0xFFF0000000000000ull)  // minus infinity
                          .u64(0x7FF0000000000000ull);  // plus infinity
  Owned sample(values, toBytes(bytes), LE);
  // JSON escapes have four hex digits, so U+1F600 becomes a surrogate pair: 0x1F600 - 0x10000 is
  // 0xF600, whose upper ten bits give D83D and whose lower ten give DE00. The characters < and &
  // need no escape here. JSON has no number for NaN or infinity, so these values are written as
  // quoted strings.
  EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_JSON, false)),
            "{\"s\":\"a<b&c\\t\\u00E9\\uD83D\\uDE00\",\"e\":\"\\u00E9\",\"f\":\"NaN\",\"g\":\"Infinity\","
            "\"h\":\"Infinity\"}");
  // XML takes the whole code point in one reference, so the same character is &#x1F600; with no
  // pair. The tab is written as a reference too, and < and & become entities.
  EXPECT_EQ(text(sample.data, property(DDS_PRINT_FORMAT_XML, false)),
            "<Values><s>a&lt;b&amp;c&#x0009;&#x00E9;&#x1F600;</s><e>&#x00E9;</e><f>nan</f><g>inf</g><h>inf</h>"
            "</Values>");
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  DDS_TypeCode *wide8 = t.keep(DDS_TypeCodeFactory_create_wstring_tc(ddtest::factory(), 8, &ex));
  DDS_TypeCode *wides = t.structure("Wides", {{"w", &DDS_g_tc_wchar}, {"ws", wide8}, {"raw", text32}});
  // In order: a wide character in four bytes; a wide string whose length 3 counts its terminating
  // zero; and a plain string whose length 4 counts its own, with a lone 0xE9 that is not valid
  // UTF-8.
  const Bytes wideBytes = Bytes(BE).u32(0x1F600).u32(3).u32(0x1F600).u32(0x7F).u32(0).u32(4).u8(0xE9).u8(0x7F).u8('a').u8(0);
  Owned wide(wides, toBytes(wideBytes), BE);
  // A wide character beyond U+FFFF and a lone 0xE9 inside a string are no characters the text
  // forms write: U+FFFD; 0x7F stays as it is.
  EXPECT_EQ(text(wide.data, property(DDS_PRINT_FORMAT_JSON, false)),
            "{\"w\":\"\\uFFFD\",\"ws\":\"\\uFFFD\x7F\",\"raw\":\"\\uFFFD\x7F" "a\"}");
  // The literal is split after \x7F because a hex escape in C++ takes in as many hex digits as
  // follow, and the letter a is one; unsplit, it would be read as part of the escape.
  EXPECT_EQ(text(wide.data, property(DDS_PRINT_FORMAT_XML, false)),
            "<Wides><w>&#xFFFD;</w><ws>&#xFFFD;\x7F</ws><raw>&#xFFFD;\x7F" "a</raw></Wides>");
  // The default format writes the bytes of a string as they are stored, the tab included, but
  // writes the char 0xE9 as an escape.
  EXPECT_EQ(kindText(sample.data, DDS_PRINT_FORMAT_DEFAULT, 0),
            "s: \"a<b&c\t\xC3\xA9\xF0\x9F\x98\x80\"\n"
            "e: '\\u00E9'\n"
            "f: nan\n"
            "g: inf\n"
            "h: inf\n");
}

TEST_F(DynamicDataPrintTest, TheBufferSizeProtocolReportsTheNeededSizeAndCutsSafely) {
  RefTypes t;
  Owned sample(t.ref, toBytes(refBytes(LE)), LE);
  const std::string whole = "id: 7\nname: \"ab\"\npts: \n   [0]: 1\n   [1]: -2\nflag: 255\nx: 1.5\n";
  // The text has 61 characters, so with its terminator 62 bytes are needed, and a buffer of
  // exactly that size must be enough.
  const DDS_UnsignedLong needed = static_cast<DDS_UnsignedLong>(whole.size() + 1);
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(DDS_DynamicDataFormatter_to_string(sample.data, nullptr, &size, 0), DDS_RETCODE_OK);
  EXPECT_EQ(size, needed);
  std::vector<char> exact(needed, 'X');
  size = needed;
  EXPECT_EQ(DDS_DynamicDataFormatter_to_string(sample.data, exact.data(), &size, 0), DDS_RETCODE_OK);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::string(exact.data()), whole);
  // At 61 bytes all the characters would fit but not the terminator, which still counts as too
  // small. At 9 at most eight characters fit, and at 1 just the terminator, leaving an empty
  // string. Each time the call reports the full size of 62, so a caller can allocate and try
  // again, and what it wrote is a terminated prefix of the whole text. The byte after the capacity
  // must keep its 'X'.
  for (DDS_UnsignedLong capacity : {needed - 1, DDS_UnsignedLong{9}, DDS_UnsignedLong{1}}) {
    SCOPED_TRACE(capacity);
    std::vector<char> small(capacity + 1, 'X');
    size = capacity;
    EXPECT_EQ(DDS_DynamicDataFormatter_to_string(sample.data, small.data(), &size, 0),
              DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(size, needed);
    const std::string cut(small.data());
    EXPECT_LT(cut.size(), capacity);
    EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << cut;
    EXPECT_EQ(small[capacity], 'X');
  }
  ApiLogCapture log;
  // A missing size pointer is refused even with a valid buffer, because it is the only way to tell
  // the capacity. The calls below leave out the size, the property and the sample in turn.
  EXPECT_EQ(DDS_DynamicDataFormatter_to_string(sample.data, exact.data(), nullptr, 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("Bad parameter: size")) << log.text();
  const DDS_PrintFormatProperty json = property(DDS_PRINT_FORMAT_JSON, false);
  EXPECT_EQ(DDS_DynamicData_to_string(sample.data, nullptr, nullptr, &json), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_to_string(sample.data, nullptr, &size, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_to_string(nullptr, nullptr, &size, &json), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DynamicDataPrintTest, FilesReceiveTheTextAndAFailingFileIsAnError) {
  RefTypes t;
  Owned sample(t.ref, toBytes(refBytes(LE)), LE);
  FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Three texts go into the same file one after another: the default format indented by one, the
  // default format at indent 0, and JSON. The member function print stands in for the second call.
  EXPECT_EQ(DDS_DynamicData_print(sample.data, file, 1), DDS_RETCODE_OK);
  EXPECT_EQ(sample.data->print(file, 0), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DynamicDataFormatter_print_json(sample.data, file, 0), DDS_RETCODE_OK);
  // C requires a repositioning call between writing and reading on one stream. The loop below
  // keeps the result of fgetc in an int, so that EOF stays distinct from a byte of 0xFF.
  std::rewind(file);
  std::string written;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) written.push_back(static_cast<char>(c));
  std::fclose(file);
  // The first 14 characters are the nine of the indented id line and five of the next. An
  // unindented id after a newline can only come from the second text, and the quoted pts only from
  // the JSON one.
  EXPECT_EQ(written.substr(0, 14), "   id: 7\n   na");
  EXPECT_NE(written.find("\nid: 7\nname"), std::string::npos);
  EXPECT_NE(written.find("\"pts\":[1,-2]"), std::string::npos);

  // On Linux, writes to /dev/full fail for lack of space. A text this short may sit in the stdio
  // buffer at first, so the print has to notice the failure before it returns, not leave it to
  // fclose. Where the device does not exist, the test is skipped after the checks above have run.
  FILE *full = std::fopen("/dev/full", "w");
  if (full == nullptr) {
    GTEST_SKIP() << "no /dev/full";
  }
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_print(sample.data, full, 0), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DynamicDataFormatter_print_xml(sample.data, full, 0), DDS_RETCODE_ERROR);
  std::fclose(full);
  EXPECT_TRUE(log.contains("Output failure")) << log.text();
  EXPECT_EQ(DDS_DynamicData_print(sample.data, nullptr, 0), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DynamicDataPrintTest, MalformedStoredBytesStopThePrintWithAnError) {
  RefTypes t;
  DDS_TypeCode *point = t.structure("P2", {{"x", &DDS_g_tc_long}});
  DDS_TypeCode *points = t.structure("Points", {{"pts", t.sequence(2, point)}});
  struct Case {
    const char *name;
    DDS_TypeCode *type;
    Bytes bytes;
  };
  // Each row breaks one length rule. The string of length 3 has three letters and no terminator.
  // The sequence of three points has all its elements in the data, so only its bound of 2 can
  // refuse it. The count 0xFFFFFFF0 would be -16 as a signed number, and four times it does not
  // fit in 32 bits, so it must be checked before it is used as a size.
  const std::vector<Case> cases = {
      {"string longer than the data", t.ref, Bytes(LE).u32(7).u32(1000).u8('a')},
      {"string without terminator", t.ref, Bytes(LE).u32(7).u32(3).u8('a').u8('b').u8('c')},
      {"string longer than its bound", t.ref, Bytes(LE).u32(7).str("0123456789")},
      {"short sequence count beyond the data", t.ref, Bytes(LE).u32(7).str("ab").u32(0x7FFFFFFF).u16(1)},
      {"struct sequence above its bound", points, Bytes(LE).u32(3).u32(1).u32(2).u32(3)},
      {"struct sequence count beyond the data", points, Bytes(BE).u32(0xFFFFFFF0).u32(1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned sample(c.type, toBytes(c.bytes), c.bytes.endian());
    ApiLogCapture log;
    DDS_UnsignedLong size = 0;
    // The size query has to walk the stored values to measure the text, so it already fails,
    // without a buffer. The second call shows the same for JSON with a buffer.
    EXPECT_EQ(DDS_DynamicDataFormatter_to_string(sample.data, nullptr, &size, 0), DDS_RETCODE_ERROR);
    const DDS_PrintFormatProperty json = property(DDS_PRINT_FORMAT_JSON, true);
    char buffer[256];
    size = sizeof buffer;
    EXPECT_EQ(DDS_DynamicData_to_string(sample.data, buffer, &size, &json), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("deserialization error")) << log.text();
  }
}

// Locked storage holds a serialized form (encapsulation header and payload), which no member walk
// reads as members.
TEST_F(DynamicDataPrintTest, ASampleHoldingASerializedFormIsNeitherPrintedNorCompared) {
  RefTypes t;
  Owned plain(t.ref, toBytes(refBytes(LE)), LE);
  // The four header bytes announce plain CDR in little-endian order, matching the payload that
  // follows. With the header in front, the member id no longer starts at offset 0.
  std::vector<uint8_t> serialized = {0x00, 0x01, 0x00, 0x00};
  const std::vector<uint8_t> payload = toBytes(refBytes(LE));
  serialized.insert(serialized.end(), payload.begin(), payload.end());
  alignas(8) char storage[64] = {};
  std::copy(serialized.begin(), serialized.end(), storage);
  // Declared after the array it borrows, so it is destroyed before that array.
  Owned locked(t.ref);
  ASSERT_EQ(DDS_DynamicData_set_and_lock_buffer(locked.data, storage, static_cast<DDS_Long>(serialized.size())),
            DDS_RETCODE_OK);
  ApiLogCapture log;
  DDS_UnsignedLong size = 0;
  EXPECT_EQ(DDS_DynamicDataFormatter_to_string(locked.data, nullptr, &size, 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_FALSE(DDS_DynamicData_equal(locked.data, plain.data));
  EXPECT_FALSE(DDS_DynamicData_equal(plain.data, locked.data));
  // One entry comes from the print and one from each comparison, so the serialized form is noticed
  // whether it is the first or the second operand.
  EXPECT_EQ(log.count("sample holds a serialized form"), 3) << log.text();
  // The member form of to_string is the operation's.
  const DDS_PrintFormatProperty compact = property(DDS_PRINT_FORMAT_JSON, false);
  size = 0;
  EXPECT_EQ(plain.data->to_string(nullptr, &size, &compact), DDS_RETCODE_OK);
  EXPECT_EQ(size, std::string("{\"id\":7,\"name\":\"ab\",\"pts\":[1,-2],\"flag\":255,\"x\":1.5}").size() + 1);
  locked.data->_buffer._locked = DDS_BOOLEAN_FALSE;  // the storage is the test's own
  DDS_DynamicData_set_buffer(locked.data, nullptr, 0);
}

}  // namespace
