// The value forms of configuration documents and the XML writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/xml/xml_helper.h"
#include "korvane/dds_xml_helper.h"
#include "xml/parser.h"

namespace {

using korvane::test::ApiLogCapture;

// A parse context as the conversions see one outside a document: no parser.
DDS_XMLContext detachedContext() {
  // Value-initialising sets every member to zero, so error starts at 0. The tests rely on that: a
  // later 1 can only come from the conversion under test.
  DDS_XMLContext context{};
  return context;
}

// A form picks both the function in convert and the name in methodOf, so a new one needs a case in
// each. To be usable inside a document it also needs a tag in onValueEnd.
enum class Form { Int, Unsigned, Boolean, Interval0To10, Mask };

// One input with its full outcome. The stored value is checked for refused texts as well, so
// expected must say what the destination holds after a failure: "11" in the interval form stores
// 11 and still reports an error.
struct ValueRow {
  Form form;
  const char *text;
  int64_t expected;    // the stored value (as signed 64 bits; unsigned forms stored as uint32)
  const char *error;   // the error text, or null when the text is accepted
};

// Every row runs on a destination that starts at 77, so a row that must leave the destination
// unchanged shows it.
constexpr int64_t kUntouched = 77;

// Failures differ by form: a refused integer stores 0, while refused booleans and masks leave 77.
// Out-of-range integers are not failures, they saturate. An unsigned text with a minus is negated
// modulo 2^32, so "-4294967295" gives 4294967296 - 4294967295 = 1. In the masks STDIO adds 2 and
// FLOATING_POINT adds 1, hence 3 for the pair; blanks around a name are ignored, but an empty
// piece between or after bars is refused.
const ValueRow kValueRows[] = {
    // Symbolic integers.
    {Form::Int, "0x1F", 31, nullptr},
    {Form::Int, "0X1f", 31, nullptr},
    {Form::Int, " 0x10", 0, nullptr},  // the base comes from the first character only
    {Form::Int, "-0x10", 0, nullptr},
    {Form::Int, "010", 10, nullptr},   // no octal form
    {Form::Int, "12abc", 12, nullptr},
    {Form::Int, "  -42", -42, nullptr},
    {Form::Int, "+7", 7, nullptr},
    {Form::Int, "abc", 0, "integer expected"},
    {Form::Int, "", 0, "integer expected"},
    {Form::Int, "0x", 0, nullptr},
    {Form::Int, "2147483647", INT32_MAX, nullptr},
    {Form::Int, "2147483648", INT32_MAX, nullptr},
    {Form::Int, "4294967296", INT32_MAX, nullptr},  // saturates, never wraps to 0
    {Form::Int, "99999999999999999999999", INT32_MAX, nullptr},
    {Form::Int, "-2147483648", INT32_MIN, nullptr},
    {Form::Int, "-2147483649", INT32_MIN, nullptr},
    {Form::Int, "-4294967297", INT32_MIN, nullptr},
    {Form::Int, "0xFFFFFFFF", INT32_MAX, nullptr},
    {Form::Int, "0x100000001", INT32_MAX, nullptr},
    {Form::Int, "dds_length_unlimited", -1, nullptr},
    {Form::Int, "LENGTH_AUTO", -2, nullptr},
    {Form::Int, "DDS_AUTO_MAX_TOTAL_INSTANCES", 0, nullptr},
    {Form::Int, "DURATION_INFINITE_SEC", 2147483647, nullptr},
    {Form::Int, "DDS_DURATION_AUTO_SEC", -1, nullptr},
    {Form::Int, "THREAD_PRIORITY_HIGH", 3, nullptr},
    {Form::Int, "MAX_PRIORITY", 3, nullptr},
    {Form::Int, "DDS_MAX_PRIORITY", 0, "integer expected"},
    {Form::Int, "THREAD_PRIORITY_ABOVE_NORMAL", 2, nullptr},
    {Form::Int, "norm_priority", 0, nullptr},
    {Form::Int, "DDS_THREAD_PRIORITY_BELOW_NORMAL", -2, nullptr},
    {Form::Int, "MIN_PRIORITY", -3, nullptr},
    {Form::Int, "THREAD_STACK_SIZE_DEFAULT", -1, nullptr},
    {Form::Int, "RTPS_AUTO_ID", 0, "integer expected"},
    // Symbolic unsigned integers.
    {Form::Unsigned, "-1", 0xFFFFFFFF, nullptr},
    {Form::Unsigned, "-4294967295", 1, nullptr},
    {Form::Unsigned, "4294967295", 0xFFFFFFFF, nullptr},
    {Form::Unsigned, "4294967296", 0xFFFFFFFF, nullptr},  // saturates, never wraps to 0
    {Form::Unsigned, "18446744073709551617", 0xFFFFFFFF, nullptr},
    {Form::Unsigned, "0xffffffff", 0xFFFFFFFF, nullptr},
    {Form::Unsigned, " 0x10", 0, nullptr},
    {Form::Unsigned, "DURATION_INFINITE_NSEC", 2147483647, nullptr},
    {Form::Unsigned, "dds_duration_zero_nsec", 0, nullptr},
    {Form::Unsigned, "RTPS_AUTO_ID", 0, nullptr},
    {Form::Unsigned, "DDS_RTPS_AUTO_ID", 0, nullptr},
    {Form::Unsigned, "x", 0, "integer expected"},
    // Boolean words.
    {Form::Boolean, "TRUE", 1, nullptr},
    {Form::Boolean, "Yes", 1, nullptr},
    {Form::Boolean, "boolean_true", 1, nullptr},
    {Form::Boolean, "DDS_BOOLEAN_TRUE", 1, nullptr},
    {Form::Boolean, "1", 1, nullptr},
    {Form::Boolean, "no", 0, nullptr},
    {Form::Boolean, "dds_boolean_false", 0, nullptr},
    {Form::Boolean, "0", 0, nullptr},
    {Form::Boolean, " 1", kUntouched, "boolean expected"},
    {Form::Boolean, "01", kUntouched, "boolean expected"},
    {Form::Boolean, "", kUntouched, "boolean expected"},
    {Form::Boolean, "on", kUntouched, "boolean expected"},
    // Integers in [0, 10].
    {Form::Interval0To10, "10", 10, nullptr},
    {Form::Interval0To10, "0", 0, nullptr},
    {Form::Interval0To10, "11", 11, "integer in the interval [0,10] expected"},
    {Form::Interval0To10, "LENGTH_UNLIMITED", -1, "integer in the interval [0,10] expected"},
    {Form::Interval0To10, "4294967296", INT32_MAX, "integer in the interval [0,10] expected"},
    {Form::Interval0To10, "MAX_PRIORITY", 0, "integer in the interval [0,10] expected"},
    // Thread-settings kind masks.
    {Form::Mask, "STDIO|floating_point", 3, nullptr},
    {Form::Mask, "  DDS_THREAD_SETTINGS_REALTIME_PRIORITY | THREAD_SETTINGS_PRIORITY_ENFORCE ", 0x18, nullptr},
    {Form::Mask, "MASK_DEFAULT", 0, nullptr},
    {Form::Mask, "thread_settings_kind_mask_default|STDIO", 2, nullptr},
    {Form::Mask, "   ", 0, nullptr},
    {Form::Mask, "STDIO||FLOATING_POINT", kUntouched, "thread mask expected"},
    {Form::Mask, "STDIO|", kUntouched, "thread mask expected"},
    {Form::Mask, "CPU_AFFINITY", kUntouched, "thread mask expected"},
};

// The name is also searched for in the logged message, so it must be spelled exactly as the
// conversion reports itself.
const char *methodOf(Form form) {
  switch (form) {
    case Form::Int: return "DDS_XMLHelper_str_to_int";
    case Form::Unsigned: return "DDS_XMLHelper_str_to_unsigned_int";
    case Form::Boolean: return "DDS_XMLHelper_str_to_boolean";
    case Form::Interval0To10: return "DDS_XMLHelper_str_to_int_with_interval";
    case Form::Mask: return "DDS_XMLHelper_str_to_thread_settings_kind_mask";
  }
  // Reached only by a value without a case. An empty name is found in any string, so the name
  // check in the table test would then pass without proving anything.
  return "";
}

// Converts text in the given form; the stored value widened to 64 bits.
int64_t convert(Form form, const char *text, DDS_XMLContext *context) {
  // Each case starts its own local at 77 and passes it by address, so the returned number shows
  // whether the conversion wrote to it.
  switch (form) {
    case Form::Int: {
      DDS_Long v = kUntouched;
      DDS_XMLHelper_str_to_int(&v, text, context);
      // Widening the signed value keeps its sign, so -1 in the table compares as -1.
      return v;
    }
    case Form::Unsigned: {
      DDS_UnsignedLong v = kUntouched;
      DDS_XMLHelper_str_to_unsigned_int(&v, text, context);
      // Widening an unsigned value fills with zeros: 0xFFFFFFFF comes back as 4294967295 and not
      // as -1, which is why the table can list it in hexadecimal.
      return v;
    }
    case Form::Boolean: {
      // The type has to hold 77 unchanged for the refused rows; a C++ bool would turn it into 1
      // and hide whether the destination was written.
      DDS_Boolean v = kUntouched;
      DDS_XMLHelper_str_to_boolean(&v, text, context);
      return v;
    }
    case Form::Interval0To10: {
      DDS_Long v = kUntouched;
      // Both bounds are inclusive: 0 and 10 are accepted and 11 is refused. The bounds are
      // repeated in the error text that the table expects.
      DDS_XMLHelper_str_to_int_with_interval(&v, text, 0, 10, context);
      return v;
    }
    case Form::Mask: {
      DDS_UnsignedLong v = kUntouched;
      DDS_XMLHelper_str_to_thread_settings_kind_mask(&v, text, context);
      return v;
    }
  }
  return 0;
}

TEST(XmlValueForms, TableOutsideADocument) {
  for (const ValueRow &row : kValueRows) {
    // Names the function and the text in any failure below, since all rows share the same
    // assertion lines.
    SCOPED_TRACE(std::string(methodOf(row.form)) + " \"" + row.text + "\"");
    // A new capture and a new context for each row keep a message or an error flag of one row from
    // being counted against the next.
    ApiLogCapture log;
    DDS_XMLContext context = detachedContext();
    EXPECT_EQ(convert(row.form, row.text, &context), row.expected);
    if (row.error == nullptr) {
      EXPECT_EQ(context.error, 0);
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      EXPECT_EQ(context.error, 1);
      // Must be fatal, because the next checks index the first message. A failure here ends the
      // whole test, so later rows are not tried.
      ASSERT_EQ(log.all().size(), 1u) << log.text();
      EXPECT_NE(log.all()[0].find(methodOf(row.form)), std::string::npos) << log.all()[0];
      // Without a parser the report has no line number, hence "Parse error: " directly before the
      // text. The newline in the pattern pins the end of the message, so a longer error text would
      // not match.
      EXPECT_NE(log.all()[0].find(std::string("Parse error: ") + row.error + "\n"), std::string::npos)
          << log.all()[0];
    }
  }
}

TEST(XmlValueForms, TheErrorFlagIsSetWithTheLogClosed) {
  ApiLogCapture log;
  // With both bitmaps at zero nothing is logged, yet the flag must still rise: callers detect a
  // failure through context.error and not through the log.
  DDS_Log_set_bitmaps(0, 0);
  DDS_XMLContext context = detachedContext();
  DDS_Long v = 0;
  DDS_XMLHelper_str_to_int(&v, "no number", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_TRUE(log.all().empty());
}

// One capture serves the whole test, so the expected counts are running totals: the context
// message is expected once after the first call and twice after the second.
TEST(XmlValueForms, MissingArguments) {
  ApiLogCapture log;
  DDS_Long v = 5;
  // With no context there is nowhere to raise the flag. The log message is the only sign of the
  // failure, and the destination keeps its 5 although the text is a valid number.
  DDS_XMLHelper_str_to_int(&v, "3", nullptr);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(log.count("ERROR: Bad parameter: context"), 1);
  EXPECT_EQ(DDS_XMLContext_get_current_line_number(nullptr), 0);
  EXPECT_EQ(log.count("ERROR: Bad parameter: context"), 2);

  DDS_XMLContext context = detachedContext();
  DDS_XMLHelper_str_to_int(nullptr, "3", &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: value"), 1);

  // Clears the flag raised by the previous call, so the next check proves that this call raised
  // it.
  context = detachedContext();
  // The same variable serves as the mask destination. With a null text nothing may be written,
  // which the unchanged 5 confirms.
  DDS_XMLHelper_str_to_thread_settings_kind_mask(reinterpret_cast<DDS_UnsignedLong *>(&v), nullptr, &context);
  EXPECT_EQ(context.error, 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(log.count("ERROR: Bad parameter: str"), 1);
}

TEST(XmlValueForms, AMaskTextOf2048CharactersIsAnInternalError) {
  ApiLogCapture log;
  // 2047 characters is the longest text accepted: STDIO and 2042 blanks, which do not change the
  // result.
  std::string text(2047, ' ');
  text.replace(0, 5, "STDIO");
  DDS_XMLContext context = detachedContext();
  DDS_UnsignedLong v = kUntouched;
  DDS_XMLHelper_str_to_thread_settings_kind_mask(&v, text.c_str(), &context);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(context.error, 0);

  // The 2048th character tips the text over the limit. The destination already holds 2, so the
  // value alone would not tell a refusal from a success; the error flag and the message do.
  text += ' ';
  DDS_XMLHelper_str_to_thread_settings_kind_mask(&v, text.c_str(), &context);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(context.error, 1);
  // The single message covers both calls, so it also shows that the accepted text was converted
  // silently.
  ASSERT_EQ(log.all().size(), 1u);
  EXPECT_NE(log.all()[0].find("Internal error: thread settings kind too long\n"), std::string::npos);
}

TEST(XmlValueForms, Tokenizers) {
  // A writable array is needed because the tokenizer cuts the list in place, putting a terminator
  // where the comma was.
  char list[] = "a,b,,c";
  std::vector<std::string> pieces;
  // The cut must come before the piece is read: until then the element runs on to the end of the
  // list. The call returns the start of the rest, or null after the last piece, which ends the
  // loop. From "b,,c" it cuts "b" and returns ",c", whose first piece is empty.
  for (char *element = list; element != nullptr;) {
    char *next = DDS_XMLHelper_separateFirstElementFromCommaSeparatedlist(element);
    pieces.emplace_back(element);
    element = next;
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "", "c"}));

  // With no bar in the text there is nothing to cut: the result is null and the text stays whole,
  // so a caller still has its last piece to handle.
  char mask[] = "STDIO";
  EXPECT_EQ(DDS_XMLHelper_separateFirstElementFromMask(mask), nullptr);
  EXPECT_STREQ(mask, "STDIO");
  // Only the bar separates masks; the comma stays inside the second piece.
  char bars[] = "A|B,C";
  char *rest = DDS_XMLHelper_separateFirstElementFromMask(bars);
  EXPECT_STREQ(bars, "A");
  EXPECT_STREQ(rest, "B,C");

  ApiLogCapture log;
  EXPECT_EQ(DDS_XMLHelper_separateFirstElementFromMask(nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition: str == ((void *)0)"), 1);
}

TEST(XmlValueForms, AttributeValues) {
  // Names and values alternate, and a null in a name's place ends the list. Asking for "base_name"
  // must pass over the shorter "name", and the lookup is case-sensitive.
  const char *attributes[] = {"name", "P", "base_name", "L::O", nullptr};
  EXPECT_STREQ(DDS_XMLHelper_get_attribute_value(attributes, "base_name"), "L::O");
  EXPECT_EQ(DDS_XMLHelper_get_attribute_value(attributes, "Name"), nullptr);
  ApiLogCapture log;
  EXPECT_EQ(DDS_XMLHelper_get_attribute_value(nullptr, "name"), nullptr);
  EXPECT_EQ(DDS_XMLHelper_get_attribute_value(attributes, nullptr), nullptr);
  EXPECT_EQ(log.count("ERROR: Bad parameter: attr_list"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: name"), 1);
}

// ---------------------------------------------------------------------------------------------
// Inside a document: the reports carry the line of the element being read.
// ---------------------------------------------------------------------------------------------

struct Converted {
  std::string tag;
  int64_t value;
};

// The end handler is a plain function with no argument for results, so it leaves them in this
// static list. The list outlives a test, which is why the test clears it first.
std::vector<Converted> &converted() {
  static std::vector<Converted> c;
  return c;
}

QEXXMLObject *newRoot(QEXXMLExtensionClass *extensionClass, QEXXMLObject *parent, const char ** /*attributes*/,
                      QEXXMLContext * /*context*/) {
  auto *object = new QEXXMLObject();
  // An object that failed to initialise is freed without being finalized, and null tells the
  // parser that there is no root.
  if (!QEXXMLObject_initialize(object, extensionClass, parent, "root", nullptr)) {
    delete object;
    return nullptr;
  }
  return object;
}

// Undoes newRoot in reverse order: the contents are finalized while the memory still exists, and
// delete matches the new used there.
void deleteRoot(QEXXMLObject *object) {
  QEXXMLObject_finalize(object);
  delete object;
}

// Each child element of the root is one conversion, named by its tag.
void onValueEnd(QEXXMLObject * /*object*/, const char *tagName, const char *text, QEXXMLContext *context) {
  // A tag that matches none of the names below is treated as a signed integer, which is how <int>
  // gets its form.
  Form form = Form::Int;
  if (std::strcmp(tagName, "unsigned") == 0) form = Form::Unsigned;
  if (std::strcmp(tagName, "bool") == 0) form = Form::Boolean;
  if (std::strcmp(tagName, "interval") == 0) form = Form::Interval0To10;
  if (std::strcmp(tagName, "mask") == 0) form = Form::Mask;
  // The root's own end must not count as a value: without this return it would fall through as a
  // signed integer and be converted too.
  if (std::strcmp(tagName, "values") == 0) return;
  // The result is recorded even when the conversion failed, so the refused 11 is still the fourth
  // entry.
  converted().push_back({tagName, convert(form, text, context)});
}

TEST(XmlValueForms, ReportsInsideADocumentNameTheLine) {
  converted().clear();
  ApiLogCapture log;
  QEXXMLParser *parser = QEXXMLParser_new();
  ASSERT_NE(parser, nullptr);
  QEXXMLExtensionClass *values =
      QEXXMLExtensionClass_new("values", nullptr, false, true, nullptr, onValueEnd, newRoot, deleteRoot, nullptr);
  ASSERT_TRUE(QEXXMLParser_registerExtensionClass(parser, values));

  const std::string document =
      "<values>\n"
      "  <int> 0x10</int>\n"
      "  <unsigned>-1</unsigned>\n"
      "  <bool>Yes</bool>\n"
      "  <interval>11</interval>\n"
      "  <int>never read</int>\n"
      "</values>\n";
  const char *strings[] = {document.c_str()};
  QEXXMLObject *root = QEXXMLParser_parseFromString(parser, nullptr, 0, strings, 1, nullptr, nullptr);
  // The bad interval fails the document; what follows is not converted.
  EXPECT_EQ(root, nullptr);
  // Four and not five: the refused interval is included, the element after it is not. The
  // assertion is fatal because the checks below index the list.
  ASSERT_EQ(converted().size(), 4u);
  // The table expects 0 for this same text, where the leading blank hides the 0x. Here the blank
  // is gone before the conversion, so the base is recognised.
  EXPECT_EQ(converted()[0].value, 16);  // element text reaches the handler trimmed
  EXPECT_EQ(converted()[1].value, 0xFFFFFFFF);
  EXPECT_EQ(converted()[2].value, 1);
  EXPECT_EQ(converted()[3].value, 11);
  EXPECT_EQ(log.count("DDS_XMLHelper_str_to_int_with_interval"), 1) << log.text();
  EXPECT_EQ(log.count("Parse error at line 5: integer in the interval [0,10] expected\n"), 1) << log.text();
  // The null check above is not fatal, so a root that was built after all is released here, while
  // its parser still exists.
  if (root != nullptr) QEXXMLParser_freeDOM(parser, root);
  QEXXMLParser_delete(parser);
  QEXXMLExtensionClass_delete(values);
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

// A save context over a buffer of the given size (and the text it holds).
using BufferContext = korvane::test::SaveBuffer;

TEST(XmlWriters, EscapingOfTheFiveCharacters) {
  BufferContext out;
  // One level of depth is written as four spaces before the tag.
  out.context.depth = 1;
  // The last two bytes are one character in UTF-8. They must pass through unchanged, as only the
  // five markup characters are replaced.
  DDS_XMLHelper_save_string("name", "a&b<c\"d'e>f g\xc3\xa9", &out.context);
  EXPECT_EQ(out.text(), "    <name>a&amp;b&lt;c&quot;d&apos;e&gt;f g\xc3\xa9</name>\n");
  BufferContext plain;
  DDS_XMLHelper_save_string("name", "plain text", &plain.context);
  EXPECT_EQ(plain.text(), "<name>plain text</name>\n");
  BufferContext none;
  // A null string leaves out the whole element, and that is not an error.
  DDS_XMLHelper_save_string("name", nullptr, &none.context);
  EXPECT_EQ(none.context.length, 0u);
  EXPECT_EQ(none.context.failed, 0);
}

TEST(XmlWriters, ValueLinesAndBlocks) {
  BufferContext out;
  // Opening the block raises the depth, which indents the lines that follow; the close brings it
  // back to 0, as checked at the end.
  DDS_XMLHelper_save_tag("qos", DDS_XML_TAG_BLOCK_OPEN, &out.context);
  DDS_XMLHelper_save_bool("flag", 2, &out.context);
  DDS_XMLHelper_save_bool("off", 0, &out.context);
  DDS_XMLHelper_save_int("i", -5, &out.context);
  DDS_XMLHelper_save_long("l", INT32_MIN, &out.context);
  DDS_XMLHelper_save_unsigned_long("u", 0xFFFFFFFFu, &out.context);
  // Only -1 is written as a word here. -2 comes out as a number, although the reading side knows
  // it as LENGTH_AUTO.
  DDS_XMLHelper_save_length("unlimited", -1, &out.context);
  DDS_XMLHelper_save_length("auto", -2, &out.context);
  const DDS_Octet octets[] = {0, 7, 255};
  DDS_XMLHelper_save_octet_array("octets", octets, 3, &out.context);
  // An array of length 0 still writes an empty element, unlike an empty octet sequence, which
  // writes nothing.
  DDS_XMLHelper_save_octet_array("empty", octets, 0, &out.context);
  DDS_SequenceNumber_t sn{0, 5};
  DDS_XMLHelper_save_sequence_number("x", &sn, &out.context);
  DDS_XMLHelper_save_tag("qos", DDS_XML_TAG_BLOCK_CLOSE, &out.context);
  // The sequence number has a layout of its own: <high> follows the opening tag on the same line,
  // and the closing tag starts at the left margin. The comparison is exact, so a change in that
  // spacing fails here.
  EXPECT_EQ(out.text(),
            "<qos>\n"
            "    <flag>true</flag>\n"
            "    <off>false</off>\n"
            "    <i>-5</i>\n"
            "    <l>-2147483648</l>\n"
            "    <u>4294967295</u>\n"
            "    <unlimited>LENGTH_UNLIMITED</unlimited>\n"
            "    <auto>-2</auto>\n"
            "    <octets>0,7,255</octets>\n"
            "    <empty></empty>\n"
            "    <x>    <high>0</high>\n"
            "    <low>5</low>\n"
            "</x>\n"
            "</qos>\n");
  EXPECT_EQ(out.context.depth, 0);
  EXPECT_EQ(out.context.failed, 0);
}

TEST(XmlWriters, Sequences) {
  BufferContext out;
  DDS_OctetSeq empty;
  DDS_XMLHelper_save_octet_seq("value", &empty, &out.context);
  EXPECT_EQ(out.context.length, 0u);

  DDS_OctetSeq octets;
  const DDS_Octet raw[] = {1, 2, 3};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&octets, raw, 3));
  DDS_XMLHelper_save_octet_seq("value", &octets, &out.context);

  DDS_StringSeq names;
  // The sequence gets three places but only the first and the last are filled. The expected text
  // has two elements, so a place without a string is skipped and not written as empty.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&names, 3, 3));
  *DDS_StringSeq_get_reference(&names, 0) = DDS_String_dup("A&B");
  *DDS_StringSeq_get_reference(&names, 2) = DDS_String_dup("C");
  DDS_XMLHelper_save_string_seq("name", &names, &out.context);
  DDS_StringSeq no_names;
  // An empty string sequence keeps its opening and closing tags, while the empty octet sequence
  // above left the output untouched.
  DDS_XMLHelper_save_string_seq("none", &no_names, &out.context);
  DDS_LongSeq longs;
  const DDS_Long rawLongs[] = {-1, 4};
  ASSERT_TRUE(DDS_LongSeq_from_array(&longs, rawLongs, 2));
  DDS_XMLHelper_save_long_seq("cpus", &longs, &out.context);
  EXPECT_EQ(out.text(),
            "<value>1,2,3</value>\n"
            "<name>\n"
            "    <element>A&amp;B</element>\n"
            "    <element>C</element>\n"
            "</name>\n"
            "<none>\n"
            "</none>\n"
            "<cpus>\n"
            "    <element>-1</element>\n"
            "    <element>4</element>\n"
            "</cpus>\n");
  DDS_OctetSeq_finalize(&octets);
  DDS_StringSeq_finalize(&names);
  DDS_LongSeq_finalize(&longs);
}

TEST(XmlWriters, FreeformAndItsArgumentListForm) {
  BufferContext out;
  // Freeform text is written as formatted, with no indentation and no line end added.
  DDS_XMLHelper_save_freeform(&out.context, "<%s a=\"%d\"/>", "e", 3);
  EXPECT_EQ(out.text(), "<e a=\"3\"/>");
  ApiLogCapture log;
  // The refused calls from here on must report their broken precondition and add nothing, so the
  // text at the end is still that of the first call.
  DDS_XMLHelper_save_freeform(nullptr, "%s", "x");
  EXPECT_EQ(log.count("!precondition: (format == ((void *)0) || dst == ((void *)0))"), 1);
  DDS_XMLHelper_save_tag(nullptr, DDS_XML_TAG_BLOCK_OPEN, &out.context);
  EXPECT_EQ(log.count("!precondition: tag_name == ((void *)0) || dst == ((void *)0)"), 1);
  const DDS_Octet octet = 1;
  DDS_XMLHelper_save_octet_array("o", &octet, -1, &out.context);
  EXPECT_EQ(log.count("!precondition: (tag_name == ((void *)0) || self == ((void *)0) || length < 0 || "
                      "dst == ((void *)0))"),
            1);
  EXPECT_EQ(out.text(), "<e a=\"3\"/>");
}

TEST(XmlWriters, ABufferTooSmallKeepsCountingTheLength) {
  // The buffer holds ten bytes, fewer than the opening tag alone needs.
  BufferContext out(0, 10);
  DDS_XMLHelper_save_string("a_long_tag", "twenty chars of text", &out.context);
  // "<a_long_tag>" 12 + 20 + "</a_long_tag>\n" 14 = 46
  EXPECT_EQ(out.context.length, 46u);
  // "<n>1</n>\n" is 3 + 1 + 4 + 1 = 9 characters. They are counted although the buffer was already
  // full, so the length still tells a caller what size would be enough.
  DDS_XMLHelper_save_long("n", 1, &out.context);
  EXPECT_EQ(out.context.length, 46u + 9u);
  // A length under 10 means the terminator lies within the buffer.
  EXPECT_LT(std::strlen(out.buffer.data()), 10u);
}

}  // namespace
