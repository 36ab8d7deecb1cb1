// Value printing, string members of samples and the long-integer sequence.
#include "cdr/type_print.h"

#include <gtest/gtest.h>

#include <string>

#include "cdr/long_seq.h"
#include "cdr/tests/cdr_test_util.h"
#include "cdr/type_string.h"
#include "platform/heap.h"

namespace {

std::string g_printed;
int capturePrint(const char *text) {
  g_printed += text;
  return 0;
}

class CdrPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    g_printed.clear();
    QEXLog_setPrintFunction(&capturePrint);
  }
  void TearDown() override { QEXLog_setPrintFunction(nullptr); }
};

TEST_F(CdrPrint, PrimitiveFormats) {
  unsigned char two = 2;
  char a = 'A';
  char high = static_cast<char>(0x80);
  int32_t negative = -5;
  uint32_t big = 4000000000u;
  float f = 0.1f;
  double d = 0.1;
  uint32_t time[2] = {0x1a, 0xbc};
  QEXCdrWchar ws[3] = {0x41, 0x1F36B, 0};
  QEXCdrType_printBoolean(&two, "b", 0);
  QEXCdrType_printChar(&a, "c", 1);
  QEXCdrType_printChar(&high, "h", 0);
  QEXCdrType_printLong(&negative, "l", 0);
  QEXCdrType_printUnsignedLong(&big, "u", 0);
  QEXCdrType_printFloat(&f, "f", 0);
  QEXCdrType_printDouble(&d, "d", 0);
  QEXCdrType_printTime(time, "t", 0);
  QEXCdrType_printString("x%sy", "s", 0);
  QEXCdrType_printWstring(ws, "w", 0);
  QEXCdrType_printLong(nullptr, "n", 2);
  QEXCdrType_printNonPrimitivePreamble(nullptr, "st", 0);
  EXPECT_EQ(
      "b: TRUE\n"
      "   c: 'A'\n"
      "h: <80>\n"
      "l: -5\n"
      "u: 4000000000\n"
      "f: 0.100000001\n"
      "d: 0.10000000000000001\n"
      "t: {0000001a,000000BC}\n"
      "s: \"x%sy\"\n"
      "w: <000000410001f36b>\n"
      "      n: NULL\n"
      "st:\n"
      "   NULL\n",
      g_printed);
}

TEST_F(CdrPrint, BitfieldsEnumsAndOctets) {
  uint32_t v = 0x0A5;
  QEXCdrType_printBitfield(&v, "bits", 0, 12);
  uint16_t e16 = 65535;
  QEXCdrType_printEnumOfKind(&e16, "e", 0, QEX_CDR_UNSIGNED_SHORT_TYPE);
  int32_t enums[3] = {0, 1, -1};
  QEXCdrType_printEnumArrayInline(enums, 3, "es", 0, QEX_CDR_UNSIGNED_LONG_TYPE);
  unsigned char octets[3] = {0x1, 0xab, 0x10};
  QEXCdrType_printOctetsInline(octets, "o", 0, 3);
  EXPECT_EQ("bits: [11-0]: 00001010 0101\ne: 65535\nes: < 0 1 -1 >\no: < 1ab10>\n", g_printed);
}

TEST_F(CdrPrint, ArrayLabels) {
  int32_t values[12] = {};
  QEXCdrType_printArray(values, 12, 4, &QEXCdrType_printLong, "values", 0);
  EXPECT_NE(std::string::npos, g_printed.find("values:\n   values[ 0]: 0\n"));
  EXPECT_NE(std::string::npos, g_printed.find("   values[11]: 0\n"));
  g_printed.clear();
  QEXCdrType_printArray(values, 2, 4, &QEXCdrType_printLong, "a%s", 0);
  EXPECT_EQ("a%s:\n   a?s[0]: 0\n   a?s[1]: 0\n", g_printed);
  g_printed.clear();
  std::vector<int32_t> thousand(1000);
  QEXCdrType_printArray(thousand.data(), 1000, 4, &QEXCdrType_printLong, "k", 0);
  EXPECT_NE(std::string::npos, g_printed.find("k[  0]: 0\n"));
  EXPECT_NE(std::string::npos, g_printed.find("k[999]: 0\n"));
  g_printed.clear();
  std::string seventy(70, 'n');
  QEXCdrType_printArray(values, 5, 4, &QEXCdrType_printLong, seventy.c_str(), 0);
  EXPECT_NE(std::string::npos, g_printed.find("   " + std::string(58, 'n') + "[0]: 0\n"));
  g_printed.clear();
  const void *pointers[2] = {&values[0], nullptr};
  QEXCdrType_printPointerArray(pointers, 2, &QEXCdrType_printLong, "p", 0);
  EXPECT_EQ("p:\n   p[0]: 0\n   NULL\n", g_printed);
  g_printed.clear();
  const char *strings[2] = {"ab", "c"};
  QEXCdrType_printStringArray(strings, 2, "s", 0, 0);
  EXPECT_EQ("s:\n   s[0]: \"ab\"\n   s[1]: \"c\"\n", g_printed);
  g_printed.clear();
  const void *stringSlots[3] = {&strings[1], nullptr, &strings[0]};
  QEXCdrType_printStringPointerArray(stringSlots, 3, "sp", 0, 0);
  EXPECT_EQ("sp:\n   sp[0]: \"c\"\n   NULL\n   sp[2]: \"ab\"\n", g_printed);
  g_printed.clear();
  uint16_t narrowEnums[2] = {3, 4};
  QEXCdrType_printArray(narrowEnums, 2, 2, reinterpret_cast<QEXCdrTypePrintFunction>(reinterpret_cast<void (*)()>(&QEXCdrType_printEnumOfKind)),
                        "ne", 0);
  EXPECT_EQ("ne:\n   ne[0]: 3\n   ne[1]: 4\n", g_printed);
}

TEST_F(CdrPrint, HexDumpLayout) {
  unsigned char data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<unsigned char>('A' + i);
  EXPECT_EQ(20u, QEXCdrType_dumpHex("p", data, 20));
  std::string second = g_printed.substr(g_printed.find('\n') + 1);
  EXPECT_EQ("p:00000010:  51 52 53 54" + std::string(36, ' ') + " |QRST" + std::string(12, ' ') + "|\n", second);
  EXPECT_EQ(0u, g_printed.find("p:00000000:  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 |ABCDEFGHIJKLMNOP|\n"));
  std::vector<unsigned char> zeros(70, 0);
  EXPECT_TRUE(QEXCdrType_isZero(zeros.data(), 70));
  zeros[69] = 1;
  EXPECT_FALSE(QEXCdrType_isZero(zeros.data(), 70));
}

TEST_F(CdrPrint, StreamPrintsWrittenBytes) {
  cdrtest::Buffer b(8);
  uint16_t v = 0xab01;
  QEXCdrStream_serialize2ByteFast(&b.stream, &v);
  QEXCdrStream_print(&b.stream);
  EXPECT_EQ("0x01ab", g_printed);
}

// ---------------------------------------------------------------------------------------------
// String members
// ---------------------------------------------------------------------------------------------
TEST(CdrStringMember, CopyWithAndWithoutAllocation) {
  char buffer[4] = "zzz";
  char *slot = buffer;
  EXPECT_TRUE(QEXCdrType_copyStringEx(&slot, "abc", 4, 0));
  EXPECT_STREQ("abc", buffer);
  EXPECT_FALSE(QEXCdrType_copyStringEx(&slot, "abcd", 4, 0));
  EXPECT_STREQ("abc", buffer);

  char *owned = QEXCdrType_allocString(40);
  ASSERT_TRUE(QEXCdrType_copyStringEx(&owned, "abc", 100, 1));
  EXPECT_STREQ("abc", owned);
  QEXOsapiHeap_freeString(owned);

  QEXCdrWchar in[3] = {'a', 'b', 0};
  QEXCdrWchar *w = nullptr;
  ASSERT_TRUE(QEXCdrType_copyWstringEx(&w, in, 3, 1));
  EXPECT_EQ(2u, QEXCdrType_getWstringLength(w));
  EXPECT_FALSE(QEXCdrType_copyWstringEx(&w, in, 2, 1));
  QEXCdrType_freeWstring(w);

  uint16_t corba[3] = {'a', 'b', 0};
  EXPECT_EQ(2u, QEXCdrType_getCORBAWstringLength(corba, QEX_CDR_UNSIGNED_SHORT_TYPE));
  EXPECT_EQ(2u, QEXCdrType_getCORBAWstringLength(in, QEX_CDR_UNSIGNED_LONG_TYPE));
}

TEST(CdrStringMember, StringArrays) {
  char *array[9];
  ASSERT_TRUE(QEXCdrType_initStringArray(array, 9, 257, 0));
  for (char *s : array) {
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(QEXCdrType_isZero(s, 257));
  }
  const char *in[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  ASSERT_TRUE(QEXCdrType_copyStringArray(array, in, 9, 257, 0));
  EXPECT_STREQ("i", array[8]);
  QEXCdrType_finalizeStringArray(array, 9, 0);
  for (char *s : array) EXPECT_EQ(nullptr, s);

  QEXCdrWchar *wide[2];
  ASSERT_TRUE(QEXCdrType_initStringArray(wide, 2, 5, 1));
  EXPECT_EQ(0u, QEXCdrType_getWstringLength(wide[1]));
  QEXCdrType_finalizeStringArray(wide, 2, 1);
  EXPECT_EQ(nullptr, wide[0]);
  char *empty = QEXCdrType_allocString(0);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, empty[0]);
  QEXOsapiHeap_freeString(empty);
  QEXCdrWchar *emptyWide = QEXCdrType_allocWstring(2);
  ASSERT_NE(nullptr, emptyWide);
  EXPECT_EQ(0u, emptyWide[2]);
  QEXCdrType_freeWstring(emptyWide);
}

// ---------------------------------------------------------------------------------------------
// The long-integer sequence
// ---------------------------------------------------------------------------------------------
TEST(CdrLongSeq, OwnershipLoansAndBounds) {
  korvane::test::LogCapture log;
  QEXCdrLongSeq seq;
  memset(&seq, 0, sizeof(seq));  // not yet initialized: every operation initializes first
  ASSERT_TRUE(QEXCdrLongSeq_set_maximum(&seq, 4));
  EXPECT_FALSE(QEXCdrLongSeq_set_length(&seq, 5));
  EXPECT_EQ(0u, QEXCdrLongSeq_get_length(&seq));
  ASSERT_TRUE(QEXCdrLongSeq_set_length(&seq, 3));
  *QEXCdrLongSeq_get_reference(&seq, 2) = 42;
  EXPECT_EQ(42, QEXCdrLongSeq_get(&seq, 2));
  EXPECT_EQ(nullptr, QEXCdrLongSeq_get_reference(&seq, 3));
  EXPECT_TRUE(log.contains("index out of bounds"));
  ASSERT_TRUE(QEXCdrLongSeq_ensure_length(&seq, 10, 16));
  EXPECT_EQ(16u, QEXCdrLongSeq_get_maximum(&seq));
  EXPECT_EQ(42, QEXCdrLongSeq_get(&seq, 2));  // kept across the growth

  int32_t borrowed[2] = {7, 8};
  QEXCdrLongSeq loaned;
  QEXCdrLongSeq_initialize(&loaned);
  ASSERT_TRUE(QEXCdrLongSeq_loan_contiguous(&loaned, borrowed, 2, 2));
  EXPECT_FALSE(QEXCdrLongSeq_has_ownership(&loaned));
  EXPECT_FALSE(QEXCdrLongSeq_set_maximum(&loaned, 8));
  EXPECT_TRUE(log.contains("buffer must not be loaned"));
  EXPECT_FALSE(QEXCdrLongSeq_copy(&loaned, &seq));  // 10 elements do not fit the loan
  EXPECT_TRUE(log.contains("owner"));
  ASSERT_TRUE(QEXCdrLongSeq_unloan(&loaned));
  EXPECT_FALSE(QEXCdrLongSeq_unloan(&loaned));

  int32_t array[3] = {1, 2, 3};
  ASSERT_TRUE(QEXCdrLongSeq_from_array(&loaned, array, 3));
  EXPECT_EQ(3u, QEXCdrLongSeq_get_length(&loaned));
  int32_t back[3] = {};
  ASSERT_TRUE(QEXCdrLongSeq_to_array(&loaned, back, 3));
  EXPECT_EQ(3, back[2]);
  EXPECT_FALSE(QEXCdrLongSeq_to_array(&loaned, back, 2));

  int32_t one = 5;
  int32_t *pointers[1] = {&one};
  QEXCdrLongSeq disc;
  QEXCdrLongSeq_initialize(&disc);
  ASSERT_TRUE(QEXCdrLongSeq_loan_discontiguous(&disc, pointers, 1, 1));
  QEXCdrLongSeq copy;
  QEXCdrLongSeq_initialize(&copy);
  ASSERT_TRUE(QEXCdrLongSeq_copy(&copy, &disc));
  EXPECT_EQ(5, QEXCdrLongSeq_get(&copy, 0));
  EXPECT_FALSE(QEXCdrLongSeq_set_element_pointers_allocation(&copy, 0));
  QEXCdrLongSeq_unloan(&disc);

  QEXCdrLongSeq_finalize(&seq);
  QEXCdrLongSeq_finalize(&loaned);
  QEXCdrLongSeq_finalize(&copy);
  EXPECT_EQ(0u, QEXCdrLongSeq_get_maximum(&seq));
}

}  // namespace
