/*
 * Builds the tables of callbacks and texts that turn a data sample into plain, XML or JSON text,
 * and writes floating-point values to match. DDS_PrintFormat_initialize picks one of three kinds
 * and fills a DDS_PrintFormat with pointers to the file-local functions;
 * DDS_PrintFormatProperty_to_print_format then adjusts layout and flags on top of that. The
 * callbacks hold no state of their own: they write to the save context they are given and read
 * texts and further callbacks from the format passed as self. Indentation and character escaping
 * go through that format, so replacing one pointer also changes the callbacks that depend on it.
 */
#include "api/dynamic_data/print_format.h"

#include <locale.h>

#include <cstdio>
#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_xml_helper.h"
#include "korvane/xml/save_context.h"
#include "platform/heap.h"
#include "platform/string_utility.h"
#include "platform/time_utility.h"

namespace {

// The print formats log in the infrastructure submodule, not in the DynamicData one.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// ---------------------------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------------------------

// Windows-1252 code points of the bytes 0x80 to 0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D stand for themselves.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// A byte that the character escapings replace by a numeric form: a control byte, or one above
// 0x7F (0x7F itself is written as it is).
bool needsNumericForm(unsigned char c) { return c < 0x20 || c > 0x7F; }

// Goes through the format's own callback instead of calling printIndent directly, so a format with
// a replaced print_indent is respected by the start and end callbacks that indent.
void indent(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level) {
  self->print_indent(self, dst, level);
}

// ---------------------------------------------------------------------------------------------
// Callbacks shared by the kinds
// ---------------------------------------------------------------------------------------------

void nothingSample(const DDS_PrintFormat *, QEXXMLSaveContext *, const char *, DDS_Long) {}
// Empty callbacks stand in where a kind writes nothing. They are used in place of null pointers
// because DDS_PrintFormat_is_valid rejects a null callback. The variants differ in what follows
// the context: a name, an index, or only the level.
void nothingMember(const DDS_PrintFormat *, QEXXMLSaveContext *, const char *, DDS_Long) {}
void nothingElement(const DDS_PrintFormat *, QEXXMLSaveContext *, DDS_UnsignedLong, DDS_Long) {}
void nothingLevel(const DDS_PrintFormat *, QEXXMLSaveContext *, DDS_Long) {}

void printIndent(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level) {
  // The third argument is the condition for failure, and the last one is what is then executed.
  DDSLog_precondition(SUB, "DDS_PrintFormat_print_indent", self == (0) || dst == (0), return);
  if (self->indent_unit == nullptr || self->indent_unit[0] == '\0') {
    return;
  }
  // The unit is written once per level, so a unit of three spaces at level 2 gives six spaces. A
  // level of zero or below writes nothing.
  for (DDS_Long i = 0; i < level; ++i) {
    DDS_XMLHelper_save_freeform(dst, "%s", self->indent_unit);
  }
}

// Not a callback: the line break is changed through the newline text. That text must not be null,
// since it is passed on without a check.
void printNewline(const DDS_PrintFormat *self, QEXXMLSaveContext *dst) {
  DDS_XMLHelper_save_freeform(dst, "%s", self->newline);
}

// Each wide character through the format's own wide-character escaping.
void printEscapedWstring(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const DDS_Wchar *str,
                         DDS_UnsignedLong count) {
  // The length comes from count and not from a terminator, so a zero character inside the range is
  // escaped like the others. A null str is accepted as long as count is 0.
  DDSLog_precondition(SUB, "DDS_PrintFormat_print_escaped_wstring",
                      self == (0) || dst == (0) || (str == (0) && count > 0), return);
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    self->print_escaped_wchar(self, dst, str[i]);
  }
}

// ---------------------------------------------------------------------------------------------
// JSON escaping (also the default kind's characters)
// ---------------------------------------------------------------------------------------------

void jsonEscapedChar(const DDS_PrintFormat *, QEXXMLSaveContext *dst, DDS_Char c) {
  // The unsigned copy is needed because DDS_Char may be signed: a byte such as 0xE9 would then be
  // negative and would miss the comparisons in needsNumericForm and the table range in
  // DDS_PrintFormat_byte_code_pointI.
  const unsigned char b = static_cast<unsigned char>(c);
  switch (b) {
    case 0x08:
      DDS_XMLHelper_save_freeform(dst, "\\b");
      return;
    case 0x09:
      DDS_XMLHelper_save_freeform(dst, "\\t");
      return;
    case 0x0A:
      DDS_XMLHelper_save_freeform(dst, "\\n");
      return;
    case 0x0C:
      DDS_XMLHelper_save_freeform(dst, "\\f");
      return;
    case 0x0D:
      DDS_XMLHelper_save_freeform(dst, "\\r");
      return;
    case '"':
      DDS_XMLHelper_save_freeform(dst, "\\\"");
      return;
    case '\\':
      DDS_XMLHelper_save_freeform(dst, "\\\\");
      return;
    default:
      break;
  }
  if (needsNumericForm(b)) {
    DDS_XMLHelper_save_freeform(dst, "\\u%.4X", static_cast<unsigned>(DDS_PrintFormat_byte_code_pointI(b)));
    return;
  }
  DDS_XMLHelper_save_freeform(dst, "%c", static_cast<int>(b));
}

// The walk of an escaped string: bytes below 0x80 through the format's character escaping; a
// well-formed UTF-8 sequence goes to writeCodePoint as its code point, any other byte as U+FFFD,
// one byte at a time.
template <typename WriteCodePoint>
void escapedUtf8String(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *str,
                       WriteCodePoint writeCodePoint) {
  // Shared by the JSON and XML string escapings, which is why the logged name is that of the
  // callback and not of this template.
  DDSLog_precondition(SUB, "DDS_PrintFormat_print_escaped_string", self == (0) || dst == (0) || str == (0), return);
  const char *p = str;
  while (*p != '\0') {
    // Without the cast, a platform with signed char would see each byte from 0x80 up as negative
    // and take it for ASCII.
    if (static_cast<unsigned char>(*p) < 0x80) {
      self->print_escaped_char(self, dst, *p);
      ++p;
      continue;
    }
    uint32_t codePoint = 0;
    // A negative length marks a malformed sequence. The bytes C3 A9 decode to 0xE9 and move p by
    // 2; a stray FF is reported as U+FFFD and moves p by 1, so that a valid character right after
    // it is still found.
    const int length = QEXOsapiUtility_utf8Decode(&codePoint, p);
    writeCodePoint(length < 0 ? 0xFFFDu : codePoint);
    p += length < 0 ? 1 : length;
  }
}

// Above U+FFFF a surrogate pair.
void jsonEscapedString(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *str) {
  escapedUtf8String(self, dst, str, [dst](uint32_t codePoint) {
    uint16_t high = 0, low = 0;
    if (QEXOsapiUtility_stringCodePointToSurrogates(&high, &low, codePoint) == 1) {
      DDS_XMLHelper_save_freeform(dst, "\\u%.4X\\u%.4X", static_cast<unsigned>(high), static_cast<unsigned>(low));
    } else {
      DDS_XMLHelper_save_freeform(dst, "\\u%.4X", static_cast<unsigned>(codePoint));
    }
  });
}

void jsonEscapedWchar(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Wchar c) {
  if (c <= 0x7F) {
    self->print_escaped_char(self, dst, static_cast<DDS_Char>(c));
  } else if (c <= 0xFFFF) {
    DDS_XMLHelper_save_freeform(dst, "\\u%.4X", static_cast<unsigned>(c));
  } else {
    DDS_XMLHelper_save_freeform(dst, "\\uFFFD");
  }
}

// ---------------------------------------------------------------------------------------------
// XML escaping
// ---------------------------------------------------------------------------------------------

void xmlEscapedChar(const DDS_PrintFormat *, QEXXMLSaveContext *dst, DDS_Char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  // Both kinds of quote are replaced along with the markup characters. The ampersand has to be
  // among them, or text that happens to contain "&lt;" would be read back as "<".
  switch (b) {
    case '"':
      DDS_XMLHelper_save_freeform(dst, "&quot;");
      return;
    case '&':
      DDS_XMLHelper_save_freeform(dst, "&amp;");
      return;
    case '\'':
      DDS_XMLHelper_save_freeform(dst, "&apos;");
      return;
    case '<':
      DDS_XMLHelper_save_freeform(dst, "&lt;");
      return;
    case '>':
      DDS_XMLHelper_save_freeform(dst, "&gt;");
      return;
    default:
      break;
  }
  // The code point comes from the same Windows-1252 reading as in jsonEscapedChar, so byte 0x99
  // becomes &#x2122; and byte 0x0A becomes &#x000A;.
  if (needsNumericForm(b)) {
    DDS_XMLHelper_save_freeform(dst, "&#x%.4X;", static_cast<unsigned>(DDS_PrintFormat_byte_code_pointI(b)));
    return;
  }
  DDS_XMLHelper_save_freeform(dst, "%c", static_cast<int>(b));
}

// A character above U+FFFF is one reference with all its digits ("&#x1F600;").
void xmlEscapedString(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *str) {
  // No surrogates are needed here, since a character reference can have as many digits as the
  // number takes; %.4X sets only the minimum, so U+00E9 is padded to &#x00E9;.
  escapedUtf8String(self, dst, str, [dst](uint32_t codePoint) {
    DDS_XMLHelper_save_freeform(dst, "&#x%.4X;", static_cast<unsigned>(codePoint));
  });
}

void xmlEscapedWchar(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Wchar c) {
  // The same split as in jsonEscapedWchar: ASCII through the character callback for the entities,
  // the rest as a numeric reference.
  if (c < 0x80) {
    self->print_escaped_char(self, dst, static_cast<DDS_Char>(c));
  } else if (c <= 0xFFFF) {
    DDS_XMLHelper_save_freeform(dst, "&#x%.4X;", static_cast<unsigned>(c));
  } else {
    DDS_XMLHelper_save_freeform(dst, "&#xFFFD;");
  }
}

// ---------------------------------------------------------------------------------------------
// Default kind
// ---------------------------------------------------------------------------------------------

void defaultNamedBlockStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  // A block name ends its line, and its contents are expected on the following lines at a deeper
  // level. Nothing closes the block in this kind: the indentation alone shows where it ends.
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "%s: %s", name, self->newline);
}
void defaultNamedValueStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  // The line stays open so that the value can follow on it; defaultNamedValueEnd supplies the line
  // break. The two must be used as a pair.
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "%s: ", name);
}
void defaultNamedValueEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *, DDS_Long) {
  printNewline(self, dst);
}
void defaultIndexedBlockStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong index,
                              DDS_Long level) {
  // The index is printed as it is given, so elements appear as "[0]: ", "[1]: " and so on if the
  // caller counts from zero.
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "[%u]: %s", static_cast<unsigned>(index), self->newline);
}
void defaultIndexedValueStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong index,
                              DDS_Long level) {
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "[%u]: ", static_cast<unsigned>(index));
}
void defaultIndexedValueEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long) {
  printNewline(self, dst);
}
void defaultDiscriminatorStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level) {
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "_d: ");
}
void defaultDiscriminatorEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long) {
  printNewline(self, dst);
}
void defaultEscapedString(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *str) {
  // Strings are copied unchanged in this kind, so quotes, line breaks and non-ASCII bytes reach
  // the output as they are, whereas its single characters are escaped by jsonEscapedChar. Passing
  // str as an argument to "%s" keeps a percent sign in the data from being taken as a format
  // directive.
  DDSLog_precondition(SUB, "DDS_PrintFormat_print_escaped_string", self == (0) || dst == (0) || str == (0), return);
  DDS_XMLHelper_save_freeform(dst, "%s", str);
}

// ---------------------------------------------------------------------------------------------
// XML kind
// ---------------------------------------------------------------------------------------------

// An indented opening or closing tag on a line of its own.
void xmlOpenLine(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  // The name goes into the tag without conversion, so it must already be a legal XML name. Only
  // the sample's type name passes through xmlTypeElementName.
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "<%s>%s", name, self->newline);
}
void xmlCloseLine(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "</%s>%s", name, self->newline);
}
// The element that holds the whole sample is named after its type. A scoped type name
// ("Chocolate::Lot") is a legal XML 1.0 name but not a namespace-well-formed one, which XML tools
// refuse, so the element name is the type name with each "::" written as "." ("Chocolate.Lot")
// and a leading "::" left out; any other character that an XML name cannot hold (a lone colon, a
// space, markup, a control or non-ASCII byte) is written as "_", and a name that cannot start an
// XML name (a digit, "-" or ".") is preceded by "_".
bool xmlNameChar(char c) {
  // Explicit ASCII ranges keep the result independent of the application's locale, which isalnum
  // would not do.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}
// Called for both the opening and the closing tag. It depends on nothing but the name, which is
// what makes the two tags match. For example, "::Chocolate::Lot" loses its first two characters,
// then gives "Chocolate", "." and "Lot".
void xmlTypeElementName(QEXXMLSaveContext *dst, const char *name) {
  if (name[0] == ':' && name[1] == ':') name += 2;
  // The second "::" case matters because that pair would be written as a leading ".", which cannot
  // start an XML name: "::::A" becomes "_.A". A lone leading colon needs no extra prefix, since
  // the loop already turns it into "_". The name "9a b" becomes "_9a_b".
  if (name[0] != 0 && ((name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.' ||
                       (name[0] == ':' && name[1] == ':'))) {
    DDS_XMLHelper_save_freeform(dst, "_");
  }
  for (const char *p = name; *p != 0;) {
    const char *run = p;
    while (xmlNameChar(*p)) ++p;
    // Legal characters are gathered into a run and written in one call. The run has no terminator
    // of its own, hence the explicit length.
    if (p > run) DDS_XMLHelper_save_freeform(dst, "%.*s", static_cast<int>(p - run), run);
    if (*p == 0) break;
    // The pair is tested before the single character, otherwise each scope operator would come out
    // as "__". Reading p[1] is within bounds because p[0] is not the terminator.
    if (p[0] == ':' && p[1] == ':') {
      DDS_XMLHelper_save_freeform(dst, ".");
      p += 2;
    } else {
      DDS_XMLHelper_save_freeform(dst, "_");
      ++p;
    }
  }
}
void xmlSampleStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "<");
  xmlTypeElementName(dst, name);
  DDS_XMLHelper_save_freeform(dst, ">%s", self->newline);
}
void xmlSampleEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "</");
  xmlTypeElementName(dst, name);
  DDS_XMLHelper_save_freeform(dst, ">%s", self->newline);
}
// An indented opening tag that the value follows, and the closing tag that ends the line.
void xmlOpenValue(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  // No line break after the tag: in XML it would become part of the value's text. For the same
  // reason xmlCloseValue does not indent, and a member comes out as <x>5</x> on one line.
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "<%s>", name);
}
void xmlCloseValue(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long) {
  DDS_XMLHelper_save_freeform(dst, "</%s>%s", name, self->newline);
}
void xmlItemOpenLine(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  // XML elements carry no index. Each one is named "item", and its position in the collection is
  // given by document order alone.
  xmlOpenLine(self, dst, "item", level);
}
void xmlItemCloseLine(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  xmlCloseLine(self, dst, "item", level);
}
void xmlItemOpenValue(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  xmlOpenValue(self, dst, "item", level);
}
void xmlItemCloseValue(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  xmlCloseValue(self, dst, "item", level);
}
void xmlDiscriminatorStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level) {
  xmlOpenValue(self, dst, "d", level);
}
void xmlDiscriminatorEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level) {
  xmlCloseValue(self, dst, "d", level);
}

// ---------------------------------------------------------------------------------------------
// JSON kind
// ---------------------------------------------------------------------------------------------

void jsonSampleStart(const DDS_PrintFormat *, QEXXMLSaveContext *dst, const char *, DDS_Long) {
  // No line break here, because the callbacks for JSON members begin with one. With the default
  // texts, a sample with one member x at level 1 reads "{", then an indented "x":5, then "}" on
  // its own line.
  DDS_XMLHelper_save_freeform(dst, "{");
}
void jsonSampleEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *, DDS_Long) {
  // The first line break ends the last member's line, which the member itself left open; the
  // second ends the sample.
  DDS_XMLHelper_save_freeform(dst, "%s}%s", self->newline, self->newline);
}
// A new line, the indentation and the member's name as a key, then what opens its value.
void jsonKey(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level,
             const char *opening) {
  // The break is written before the key and not after the value, so that a separator can still be
  // placed directly behind the previous value. The name is put between the quotes without
  // escaping, so it must not need any.
  printNewline(self, dst);
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "\"%s\":%s", name, opening);
}
// A new line, the indentation and a text.
void jsonLine(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level, const char *text) {
  // Like jsonKey, it opens a new line and leaves it unfinished, so a separator can follow a
  // closing brace or bracket directly.
  printNewline(self, dst);
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "%s", text);
}
void jsonComplexMemberStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  jsonKey(self, dst, name, level, "{");
}
void jsonComplexMemberEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *, DDS_Long level) {
  jsonLine(self, dst, level, "}");
}
void jsonPrimitiveMemberStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  jsonKey(self, dst, name, level, "");
}
void jsonCollectionMemberStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, const char *name, DDS_Long level) {
  jsonKey(self, dst, name, level, "[");
}
void jsonCollectionMemberEnd(const DDS_PrintFormat *, QEXXMLSaveContext *dst, const char *, DDS_Long) {
  // The bracket follows the last element on the same line, unlike the closing brace of a complex
  // member, which gets a line of its own.
  DDS_XMLHelper_save_freeform(dst, "]");
}
void jsonComplexElementStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  jsonLine(self, dst, level, "{");
}
void jsonComplexElementEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  jsonLine(self, dst, level, "}");
}
void jsonCollectionElementStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  // JSON array elements have no key, so the index is unused. The break after the bracket puts the
  // contents on their own line, because the callbacks for primitive elements write no layout at
  // all.
  jsonLine(self, dst, level, "[");
  printNewline(self, dst);
}
void jsonCollectionElementEnd(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_UnsignedLong, DDS_Long level) {
  jsonLine(self, dst, level, "]");
}
void jsonDiscriminatorStart(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Long level) {
  indent(self, dst, level);
  DDS_XMLHelper_save_freeform(dst, "\"d\":");
}

// The texts and the callbacks common to all kinds.
void setCommon(DDS_PrintFormat *self) {
  // Called by each kind's initialize function, after its own callbacks are set. The texts are
  // string literals with static lifetime: the format only points to them and must not free them.
  self->print_indent = printIndent;
  self->print_escaped_wstring = printEscapedWstring;
  self->newline = "\n";
  self->indent_unit = "   ";
}

// A floating-point value that is a number, in the "C" locale's digits: printf's "%.*g" under the
// "C" locale for this thread alone, whatever locale the application set. (The C++ library's
// to_chars gives the same digits, but its floating-point writer is all that would make a
// program map the shared math library.)
void printNumber(QEXXMLSaveContext *dst, double value, int precision) {
  // Created on the first call and then kept for the life of the process. The initialisation of a
  // local static is thread-safe, and it runs once, so if newlocale fails, later calls do not try
  // again and each marks its context as failed.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) {
    dst->failed = 1;
    return;
  }
  char text[64];
  // uselocale changes the calling thread only, unlike setlocale. The previous locale has to be put
  // back right after formatting, or the application's own output on this thread would lose its
  // decimal separator.
  const locale_t previous = uselocale(cLocale);
  // Under a locale with a decimal comma, 1.5 would come out as "1,5", which is not a JSON number.
  // With %g, trailing zeros are dropped, so 1.5 stays "1.5" at any precision used here.
  const int n = std::snprintf(text, sizeof text, "%.*g", precision, value);
  uselocale(previous);
  // snprintf returns the length it needed, without the terminator, so a result equal to the buffer
  // size already means that the text was cut.
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) {
    // Cannot happen with 64 characters for 17 digits; write nothing rather than a partial number.
    dst->failed = 1;
    return;
  }
  DDS_XMLHelper_save_freeform(dst, "%s", text);
}

}  // namespace

// Only 0x80 to 0x9F differ between Windows-1252 and Unicode, so the other bytes are returned as
// they are. Byte 0x99 is index 25 in the table and gives 0x2122.
DDS_UnsignedLong DDS_PrintFormat_byte_code_pointI(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    return kWindows1252High[byte - 0x80];
  }
  return byte;
}

// Sets the callbacks and texts only. The flags for sample bounds, discriminator and enumerator
// names, as well as the two indents, keep the values that the structure already had, so it should
// be constructed beforehand.
DDS_ReturnCode_t DDS_PrintFormatDefault_initialize(DDS_PrintFormat *self) {
  DDSLog_precondition(SUB, "DDS_PrintFormatDefault_initialize", self == (0), return DDS_RETCODE_BAD_PARAMETER);
  self->print_sample_start = nothingSample;
  self->print_sample_end = nothingSample;
  self->print_complex_member_start = defaultNamedBlockStart;
  self->print_complex_member_end = nothingMember;
  self->print_primitive_member_start = defaultNamedValueStart;
  self->print_primitive_member_end = defaultNamedValueEnd;
  self->print_collection_member_start = defaultNamedBlockStart;
  self->print_collection_member_end = nothingMember;
  self->print_complex_element_start = defaultIndexedBlockStart;
  self->print_complex_element_end = nothingElement;
  self->print_primitive_element_start = defaultIndexedValueStart;
  self->print_primitive_element_end = defaultIndexedValueEnd;
  self->print_collection_element_start = defaultIndexedBlockStart;
  self->print_collection_element_end = nothingElement;
  self->print_discriminator_start = defaultDiscriminatorStart;
  self->print_discriminator_end = defaultDiscriminatorEnd;
  // An unset member is shown like an ordinary value, with unset_member_text in the value's place:
  // "name: NULL".
  self->print_unset_member_start = defaultNamedValueStart;
  self->print_unset_member_end = defaultNamedValueEnd;
  self->print_escaped_char = jsonEscapedChar;
  self->print_escaped_string = defaultEscapedString;
  self->print_escaped_wchar = jsonEscapedWchar;
  setCommon(self);
  self->long_double_prefix = "<";
  self->long_double_suffix = ">";
  self->char_prefix = "'";
  self->char_suffix = "'";
  self->string_prefix = "\"";
  self->string_suffix = "\"";
  self->enumerator_prefix = "";
  self->enumerator_suffix = "";
  self->unset_member_text = "NULL";
  self->nan_text = "nan";
  self->infinity_text = "inf";
  self->member_separator = "";
  return DDS_RETCODE_OK;
}

// Unlike the default kind, it also sets the three flags, but it leaves sample_indent and
// member_indent alone.
DDS_ReturnCode_t DDS_PrintFormatXML_initialize(DDS_PrintFormat *self) {
  DDSLog_precondition(SUB, "DDS_PrintFormatXML_initialize", self == (0), return DDS_RETCODE_BAD_PARAMETER);
  self->print_sample_start = xmlSampleStart;
  self->print_sample_end = xmlSampleEnd;
  self->print_complex_member_start = xmlOpenLine;
  self->print_complex_member_end = xmlCloseLine;
  self->print_primitive_member_start = xmlOpenValue;
  self->print_primitive_member_end = xmlCloseValue;
  self->print_collection_member_start = xmlOpenLine;
  self->print_collection_member_end = xmlCloseLine;
  self->print_complex_element_start = xmlItemOpenLine;
  self->print_complex_element_end = xmlItemCloseLine;
  self->print_primitive_element_start = xmlItemOpenValue;
  self->print_primitive_element_end = xmlItemCloseValue;
  self->print_collection_element_start = xmlItemOpenLine;
  self->print_collection_element_end = xmlItemCloseLine;
  self->print_discriminator_start = xmlDiscriminatorStart;
  self->print_discriminator_end = xmlDiscriminatorEnd;
  // An unset member gets no tags in this kind, so no empty element appears for it.
  self->print_unset_member_start = nothingMember;
  self->print_unset_member_end = nothingMember;
  self->print_escaped_char = xmlEscapedChar;
  self->print_escaped_string = xmlEscapedString;
  self->print_escaped_wchar = xmlEscapedWchar;
  setCommon(self);
  self->long_double_prefix = "0x";
  self->long_double_suffix = "";
  self->char_prefix = "";
  self->char_suffix = "";
  self->string_prefix = "";
  self->string_suffix = "";
  self->enumerator_prefix = "";
  self->enumerator_suffix = "";
  self->unset_member_text = "";
  self->nan_text = "nan";
  self->infinity_text = "inf";
  self->member_separator = "";
  self->print_sample_bounds = DDS_BOOLEAN_TRUE;
  self->print_discriminator = DDS_BOOLEAN_FALSE;
  self->print_enumerator_names = DDS_BOOLEAN_TRUE;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_PrintFormatJSON_initialize(DDS_PrintFormat *self) {
  DDSLog_precondition(SUB, "DDS_PrintFormatJSON_initialize", self == (0), return DDS_RETCODE_BAD_PARAMETER);
  self->print_sample_start = jsonSampleStart;
  self->print_sample_end = jsonSampleEnd;
  self->print_complex_member_start = jsonComplexMemberStart;
  self->print_complex_member_end = jsonComplexMemberEnd;
  self->print_primitive_member_start = jsonPrimitiveMemberStart;
  self->print_primitive_member_end = nothingMember;
  self->print_collection_member_start = jsonCollectionMemberStart;
  self->print_collection_member_end = jsonCollectionMemberEnd;
  self->print_complex_element_start = jsonComplexElementStart;
  self->print_complex_element_end = jsonComplexElementEnd;
  // Primitive elements need nothing around them: the brackets come from the collection callbacks
  // and the comma from member_separator.
  self->print_primitive_element_start = nothingElement;
  self->print_primitive_element_end = nothingElement;
  self->print_collection_element_start = jsonCollectionElementStart;
  self->print_collection_element_end = jsonCollectionElementEnd;
  self->print_discriminator_start = jsonDiscriminatorStart;
  self->print_discriminator_end = nothingLevel;
  self->print_unset_member_start = nothingMember;
  self->print_unset_member_end = nothingMember;
  self->print_escaped_char = jsonEscapedChar;
  self->print_escaped_string = jsonEscapedString;
  self->print_escaped_wchar = jsonEscapedWchar;
  setCommon(self);
  // JSON has no hexadecimal numbers, so the value is written as a string. The prefix opens the
  // quote that the suffix closes, so the two have to be changed together.
  self->long_double_prefix = "\"0x";
  self->long_double_suffix = "\"";
  self->char_prefix = "\"";
  self->char_suffix = "\"";
  self->string_prefix = "\"";
  self->string_suffix = "\"";
  self->enumerator_prefix = "\"";
  self->enumerator_suffix = "\"";
  self->unset_member_text = "";
  // JSON has no literals for NaN and infinity. The quotes are part of the texts because the
  // floating-point functions write them without adding any.
  self->nan_text = "\"NaN\"";
  self->infinity_text = "\"Infinity\"";
  self->member_separator = ",";
  self->print_sample_bounds = DDS_BOOLEAN_TRUE;
  self->print_discriminator = DDS_BOOLEAN_FALSE;
  self->print_enumerator_names = DDS_BOOLEAN_TRUE;
  return DDS_RETCODE_OK;
}

// There is nothing to release: a format holds pointers to functions and string literals, plus
// plain values.
DDS_ReturnCode_t DDS_PrintFormatDefault_finalize(DDS_PrintFormat *) { return DDS_RETCODE_OK; }
DDS_ReturnCode_t DDS_PrintFormatXML_finalize(DDS_PrintFormat *) { return DDS_RETCODE_OK; }
DDS_ReturnCode_t DDS_PrintFormatJSON_finalize(DDS_PrintFormat *) { return DDS_RETCODE_OK; }

// On an unknown kind the error is returned, yet *self is still overwritten with the freshly
// declared format, so earlier contents do not survive a failed call.
DDS_ReturnCode_t DDS_PrintFormat_initialize(DDS_PrintFormat *self, DDS_PrintFormatKind formatKind) {
  const char *const METHOD_NAME = "DDS_PrintFormat_initialize";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Filled apart and then copied whole, so that an unknown kind leaves the initial value.
  DDS_PrintFormat format;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  switch (formatKind) {
    case DDS_PRINT_FORMAT_DEFAULT:
      result = DDS_PrintFormatDefault_initialize(&format);
      break;
    case DDS_PRINT_FORMAT_XML:
      result = DDS_PrintFormatXML_initialize(&format);
      break;
    case DDS_PRINT_FORMAT_JSON:
      result = DDS_PrintFormatJSON_initialize(&format);
      break;
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "formatKind");
      result = DDS_RETCODE_BAD_PARAMETER;
      break;
  }
  *self = format;
  return result;
}

// Pass the kind that the format was initialised with; the format does not record it, so a mismatch
// is not noticed.
DDS_ReturnCode_t DDS_PrintFormat_finalize(DDS_PrintFormat *self, DDS_PrintFormatKind formatKind) {
  const char *const METHOD_NAME = "DDS_PrintFormat_finalize";
  DDSLog_checkParameter(SUB, METHOD_NAME, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  switch (formatKind) {
    case DDS_PRINT_FORMAT_DEFAULT:
      return DDS_PrintFormatDefault_finalize(self);
    case DDS_PRINT_FORMAT_XML:
      return DDS_PrintFormatXML_finalize(self);
    case DDS_PRINT_FORMAT_JSON:
      return DDS_PrintFormatJSON_finalize(self);
    default:
      DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_BAD_PARAMETER_s, "formatKind");
      return DDS_RETCODE_BAD_PARAMETER;
  }
}

// The caller owns the result and gives it back through DDS_PrintFormat_delete. Null is returned
// both when the allocation fails and when the kind is unknown.
DDS_PrintFormat *DDS_PrintFormat_new(DDS_PrintFormatKind formatKind) {
  const char *const METHOD_NAME = "DDS_PrintFormat_new";
  DDS_PrintFormat *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_PrintFormat", DDSLog_g_module, SUB, METHOD_NAME) ==
      nullptr) {
    return nullptr;
  }
  // The heap call only supplies storage. Placement new constructs the object in it before
  // DDS_PrintFormat_initialize assigns to it.
  new (self) DDS_PrintFormat();
  if (DDS_PrintFormat_initialize(self, formatKind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "DDS_PrintFormat object");
    // Nobody else holds the pointer yet, so the block has to be freed here or it would leak.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return self;
}

// The result of finalize is ignored, so the memory is freed even if the kind is unknown. A null
// pointer is logged as a bad parameter, not silently accepted as free does.
void DDS_PrintFormat_delete(DDS_PrintFormat *self, DDS_PrintFormatKind formatKind) {
  DDSLog_checkParameter(SUB, "DDS_PrintFormat_delete", self == nullptr, "self", return);
  DDS_PrintFormat_finalize(self, formatKind);
  QEXOsapiHeap_freeStructure(self);
}

// Checks that no pointer is missing, since the callbacks call each other and print the texts
// without testing them. Flags and indents are not examined. A callback or text added to the
// structure has to be added here too, and to each kind's initialize function.
DDS_Boolean DDS_PrintFormat_is_valid(const DDS_PrintFormat *printFormat) {
  if (printFormat == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  const DDS_PrintFormat &f = *printFormat;
  const bool callbacks =
      f.print_sample_start != nullptr && f.print_sample_end != nullptr && f.print_complex_member_start != nullptr &&
      f.print_complex_member_end != nullptr && f.print_primitive_member_start != nullptr &&
      f.print_primitive_member_end != nullptr && f.print_collection_member_start != nullptr &&
      f.print_collection_member_end != nullptr && f.print_complex_element_start != nullptr &&
      f.print_complex_element_end != nullptr && f.print_primitive_element_start != nullptr &&
      f.print_primitive_element_end != nullptr && f.print_collection_element_start != nullptr &&
      f.print_collection_element_end != nullptr && f.print_discriminator_start != nullptr &&
      f.print_discriminator_end != nullptr && f.print_unset_member_start != nullptr &&
      f.print_unset_member_end != nullptr && f.print_indent != nullptr && f.print_escaped_char != nullptr &&
      f.print_escaped_string != nullptr && f.print_escaped_wchar != nullptr && f.print_escaped_wstring != nullptr;
  const bool texts = f.long_double_prefix != nullptr && f.long_double_suffix != nullptr && f.char_prefix != nullptr &&
                     f.char_suffix != nullptr && f.string_prefix != nullptr && f.string_suffix != nullptr &&
                     f.enumerator_prefix != nullptr && f.enumerator_suffix != nullptr &&
                     f.unset_member_text != nullptr && f.nan_text != nullptr && f.infinity_text != nullptr &&
                     f.member_separator != nullptr && f.newline != nullptr && f.indent_unit != nullptr;
  return callbacks && texts ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

// Each failure is returned as DDS_RETCODE_ERROR, so a caller cannot tell an unknown kind from a
// null argument by the code.
DDS_ReturnCode_t DDS_PrintFormatProperty_to_print_format(const DDS_PrintFormatProperty *self,
                                                         DDS_PrintFormat *printFormat) {
  const char *const METHOD_NAME = "DDS_PrintFormatProperty_to_print_format";
  DDSLog_precondition(SUB, METHOD_NAME, self == (0), return DDS_RETCODE_ERROR);
  DDSLog_precondition(SUB, METHOD_NAME, printFormat == (0), return DDS_RETCODE_ERROR);
  // Has to come first, because it assigns the whole structure and would undo the adjustments
  // below.
  if (DDS_PrintFormat_initialize(printFormat, self->kind) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD_NAME, &DDS_LOG_INITIALIZE_FAILURE_s, "printFormat");
    return DDS_RETCODE_ERROR;
  }
  // The property asks for numbers and the format for names, so the flag is inverted. Together with
  // the next line it replaces what the kind had set; print_discriminator keeps the kind's value.
  printFormat->print_enumerator_names = self->enumerators_as_numbers ? DDS_BOOLEAN_FALSE : DDS_BOOLEAN_TRUE;
  printFormat->print_sample_bounds = self->sample_bounds;
  // In the pretty layout, the sample's own lines stand at level 0 and its members one level
  // deeper.
  printFormat->sample_indent = 0;
  printFormat->member_indent = 1;
  // Replaces the line break and indent unit that setCommon stored, and puts members on the same
  // level as the sample.
  if (!self->pretty_layout) {
    printFormat->newline = "";
    printFormat->indent_unit = "";
    printFormat->sample_indent = 0;
    printFormat->member_indent = 0;
  }
  return DDS_RETCODE_OK;
}

void DDS_PrintFormat_print_floatI(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Float value) {
  DDSLog_precondition(SUB, "DDS_PrintFormat_print_floatI", self == (0) || dst == (0), return);
  // NaN is tested before the value is formatted because its text depends on the kind: JSON needs
  // it quoted, while printf would write a bare word.
  if (QEXOsapiUtility_isNanFloat(value) != 0) {
    DDS_XMLHelper_save_freeform(dst, "%s", self->nan_text);
  } else if (QEXOsapiUtility_isInfiniteFloat(value) == 1) {
    DDS_XMLHelper_save_freeform(dst, "%s", self->infinity_text);
  } else {
    // Nine significant digits are enough to read any IEEE single-precision value back unchanged:
    // 0.1f is written as 0.100000001. The widening to double is exact and adds no rounding of its
    // own.
    printNumber(dst, static_cast<double>(value), 9);
  }
}

void DDS_PrintFormat_print_doubleI(const DDS_PrintFormat *self, QEXXMLSaveContext *dst, DDS_Double value) {
  DDSLog_precondition(SUB, "DDS_PrintFormat_print_doubleI", self == (0) || dst == (0), return);
  if (QEXOsapiUtility_isNanDouble(value) != 0) {
    DDS_XMLHelper_save_freeform(dst, "%s", self->nan_text);
  } else if (QEXOsapiUtility_isInfiniteDouble(value) == 1) {
    DDS_XMLHelper_save_freeform(dst, "%s", self->infinity_text);
  } else {
    // Double precision needs 17 significant digits for the same round trip, so 0.1 is written as
    // 0.10000000000000001.
    printNumber(dst, value, 17);
  }
}
