// String and wide-string members: the bytes a set writes and the bound it keeps, the size protocol
// of the getters (a new string, or the caller's buffer), loans into the sample's storage, and stored
// lengths that lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/dynamic_data/dynamic_data_stream.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_access_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/typecode/tcindex_support.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;
using korvane::test::dd::HeapCheckedTest;
using korvane::test::dd::Types;
using korvane::test::dd::primitive;
using namespace korvane::test::dd::access;

constexpr DDS_ReturnCode_t OK = DDS_RETCODE_OK;

// The length is passed explicitly because the data contains zero bytes, at which a plain C string
// would end.
std::string dataOf(DDS_DynamicData *sample) {
  return std::string(DDS_DynamicDataBuffer_get_storage(&sample->_buffer),
                     DDS_DynamicDataBuffer_get_data_size(&sample->_buffer));
}
std::string raw(const Bytes &b) { return std::string(b.bytes().begin(), b.bytes().end()); }

// { string<8> name; wstring<8> wide; long n; string text; }
struct StringTypes {
  // Members are initialized in declaration order, so types must stay above type, whose initializer
  // calls it.
  Types types;
  DDS_TypeCode *type = types.structure("Str", {{"name", types.string(8)},
                                               {"wide", types.wstring(8)},
                                               {"n", primitive(DDS_TK_LONG)},
                                               {"text", types.string(0x7FFFFFFF)}});
};

using DynamicDataStringsTest = HeapCheckedTest;

TEST_F(DynamicDataStringsTest, ASetWritesTheLengthWithTheTerminatorAndKeepsTheBound) {
  StringTypes t;
  Owned sample(DDS_DynamicData_new(t.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  // The bound counts characters without the zero: eight characters are stored as length 9 and nine
  // bytes, 4 + 9 = 13 in all.
  ASSERT_EQ(DDS_DynamicData_set_string(d, "name", 0, "abcdefgh"), OK) << "exactly the bound";
  EXPECT_EQ(dataOf(d), raw(Bytes().str("abcdefgh"))) << "a 13-byte slot";
  ApiLogCapture log;
  EXPECT_EQ(DDS_DynamicData_set_string(d, "name", 0, "abcdefghi"), DDS_RETCODE_ILLEGAL_OPERATION);
  EXPECT_TRUE(log.contains("type mismatch for field name (id=0)"));
  // The refused set left the earlier value in place and did not cut the new one to fit.
  EXPECT_EQ(dataOf(d), raw(Bytes().str("abcdefgh")));
  Owned empty(DDS_DynamicData_new(t.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  ASSERT_EQ(DDS_DynamicData_set_string(empty.get(), "name", 0, ""), OK);
  // An empty string still stores its zero, so the length is 1. A stored length of 0 is refused by
  // the getters.
  EXPECT_EQ(dataOf(empty.get()), raw(Bytes().u32(1).u8(0)));

  // A wide string of 3 characters: length 4, then four 4-byte characters.
  const DDS_Wchar wide[] = {0x61, 0x1F600, 0x63, 0};
  // name takes 5 bytes here, so wide is padded to 8, its length word ends at 12 and the characters
  // at 28. 0x1F600 is one 4-byte character, not a pair.
  ASSERT_EQ(DDS_DynamicData_set_wstring(empty.get(), "wide", 0, wide), OK);
  EXPECT_EQ(dataOf(empty.get()),
            raw(Bytes().u32(1).u8(0).align(4).u32(4).u32(0x61).u32(0x1F600).u32(0x63).u32(0)));

  // A set does not convert: a string into a long and a wide string into a string both fail. An
  // unknown name gives a different code from a wrong type.
  EXPECT_EQ(DDS_DynamicData_set_string(d, "n", 0, "x"), DDS_RETCODE_ILLEGAL_OPERATION);
  EXPECT_EQ(DDS_DynamicData_set_wstring(d, "name", 0, wide), DDS_RETCODE_ILLEGAL_OPERATION);
  EXPECT_EQ(DDS_DynamicData_set_string(d, "nope", 0, "x"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("field nope (id=0) not found"));
  EXPECT_EQ(DDS_DynamicData_set_string(d, "name", 0, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: value"));
  EXPECT_EQ(DDS_DynamicData_set_string(nullptr, "name", 0, "x"), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DynamicDataStringsTest, TheGetterAllocatesOrFillsACallerBufferThatIsLargeEnough) {
  StringTypes t;
  Owned sample(DDS_DynamicData_new(t.type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
  DDS_DynamicData *d = sample.get();
  ASSERT_EQ(DDS_DynamicData_set_string(d, "name", 0, "hello"), OK);
  // A null pointer asks the getter for a new string, which the caller frees with DDS_String_free.
  // The size may be left out in this mode.
  char *copy = nullptr;
  EXPECT_EQ(DDS_DynamicData_get_string(d, &copy, nullptr, "name", 0), OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "hello");
  DDS_String_free(copy);

  char buffer[8];
  memset(buffer, '#', sizeof buffer);
  char *into = buffer;
  // "hello" needs 6 bytes with its zero, so 5 is one too few. The failed call writes the needed
  // size back and leaves the buffer alone, so a caller can make room and try again.
  DDS_UnsignedLong size = 5;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DynamicData_get_string(d, &into, &size, "name", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("output buffer too small for field name (id=0), or length not specified"));
  }
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(buffer[0], '#') << "untouched";
  // A caller's buffer without a size is refused, because the getter cannot know how much fits.
  EXPECT_EQ(DDS_DynamicData_get_string(d, &into, nullptr, "name", 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  size = 6;
  EXPECT_EQ(DDS_DynamicData_get_string(d, &into, &size, "name", 0), OK);
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(buffer, "hello");
  // The 6 bytes fill positions 0 to 5; nothing is written behind the zero even though the buffer
  // has room.
  EXPECT_EQ(buffer[6], '#');

  // A required string never set: the empty string; a loan of it: no pointer, length 1.
  char *unset = nullptr;
  size = 0;
  EXPECT_EQ(DDS_DynamicData_get_string(d, &unset, &size, "text", 0), OK);
  ASSERT_NE(unset, nullptr);
  EXPECT_STREQ(unset, "");
  EXPECT_EQ(size, 1u);
  DDS_String_free(unset);
  // Starts out non-null so that the check below proves the loan cleared it. An unset string has no
  // bytes to point at, yet its length is still 1, for the zero.
  char *lent = buffer;
  DDS_UnsignedLong length = 0;
  EXPECT_EQ(DDS_DynamicData_loan_stringI(d, &lent, &length, "text", 0), OK);
  EXPECT_EQ(lent, nullptr);
  EXPECT_EQ(length, 1u);
  // The loan of a stored string points into the sample's storage.
  EXPECT_EQ(DDS_DynamicData_loan_stringI(d, &lent, &length, "name", 0), OK);
  EXPECT_EQ(length, 6u);
  EXPECT_STREQ(lent, "hello");
  // The loan points past the 4-byte length word, at the first character. The caller must not free
  // it.
  EXPECT_EQ(lent, DDS_DynamicDataBuffer_get_storage(&d->_buffer) + 4);
  EXPECT_EQ(DDS_DynamicData_loan_stringI(d, &lent, nullptr, "name", 0), OK);

  ApiLogCapture log;
  // Here an unknown name gives DDS_RETCODE_NO_DATA, whereas the setter answers DDS_RETCODE_ERROR
  // for the same name.
  EXPECT_EQ(DDS_DynamicData_get_string(d, &unset, &size, "nope", 0), DDS_RETCODE_NO_DATA);
  EXPECT_TRUE(log.contains("field nope (id=0) not found"));
  EXPECT_EQ(DDS_DynamicData_get_string(d, &unset, &size, "n", 0), DDS_RETCODE_ILLEGAL_OPERATION);
  EXPECT_EQ(DDS_DynamicData_loan_stringI(d, &lent, &length, "wide", 0), DDS_RETCODE_ILLEGAL_OPERATION);
  EXPECT_EQ(DDS_DynamicData_get_string(d, nullptr, &size, "name", 0), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DynamicData_loan_stringI(d, nullptr, &length, "name", 0), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(DynamicDataStringsTest, WideStringsReadTheSameFromEitherByteOrder) {
  StringTypes t;
  for (uint8_t endian : {QEX_CDR_LITTLE_ENDIAN, QEX_CDR_BIG_ENDIAN}) {
    SCOPED_TRACE(endian == QEX_CDR_LITTLE_ENDIAN ? "LE" : "BE");
    Bytes b(endian);
    // name ends at 7 and is padded to 8; wide's length word takes 8 to 12, so its characters start
    // at 12. The length of 3 counts characters with the zero, not bytes.
    b.str("ab").align(4).u32(3).u32(0x1F600).u32(0x62).u32(0);
    Owned sample(sampleOf(t.type, b, 2,
                          endian == QEX_CDR_LITTLE_ENDIAN ? DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND
                                                          : DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND));
    DDS_Wchar *wide = nullptr;
    DDS_UnsignedLong size = 0;
    ASSERT_EQ(DDS_DynamicData_get_wstring(sample.get(), &wide, &size, "wide", 0), OK);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::vector<DDS_Wchar>(wide, wide + 3), (std::vector<DDS_Wchar>{0x1F600, 0x62, 0}));
    DDS_Wstring_free(wide);
    DDS_Wchar *lent = nullptr;
    EXPECT_EQ(DDS_DynamicData_loan_wstringI(sample.get(), &lent, &size, "wide", 0), OK);
    EXPECT_EQ(size, 3u) << "in characters";
    // The loan is in the sample's storage for both byte orders. Its address and count are checked
    // here, not its characters.
    EXPECT_EQ(reinterpret_cast<char *>(lent), DDS_DynamicDataBuffer_get_storage(&sample.get()->_buffer) + 12);
    char *name = nullptr;
    ASSERT_EQ(DDS_DynamicData_get_string(sample.get(), &name, nullptr, "name", 0), OK);
    EXPECT_STREQ(name, "ab");
    DDS_String_free(name);
  }
}

TEST_F(DynamicDataStringsTest, AStoredLengthThatLiesIsRefusedWithNothingAllocatedOrLent) {
  StringTypes t;
  struct Case {
    const char *what;
    const char *member;
    Bytes bytes;
  };
  // The cases aim at different checks. "no terminator" has all four bytes but no zero at the end.
  // "above the bound" also has its 10 bytes, so the bound has to catch it. A length of 2^32-1
  // added to position 4 wraps to 3 in 32 bits, and 0x40000000 characters of 4 bytes are exactly
  // 2^32, which wraps to 0.
  const Case cases[] = {
      {"length 0", "name", Bytes().u32(0)},
      {"length beyond the data", "name", Bytes().u32(100).u32(0x61626364)},
      {"no terminator", "name", Bytes().u32(4).u32(0x61626364)},
      {"above the bound", "name", Bytes().u32(10).u32(0x61616161).u32(0x61616161).u16(0x0061)},
      {"length 2^32-1", "name", Bytes().u32(0xFFFFFFFF).u32(0)},
      {"the length word cut short", "name", Bytes().u16(1)},
      {"wide: no terminator", "wide", Bytes().u32(1).u8(0).align(4).u32(2).u32(0x61).u32(0x62)},
      {"wide: length beyond the data", "wide", Bytes().u32(1).u8(0).align(4).u32(0x40000000).u32(0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const bool wide = std::string(c.member) == "wide";
    Owned sample(sampleOf(t.type, c.bytes, wide ? 2 : 1));
    ApiLogCapture log;
    // Taken after the sample is made, so the comparison below covers the getters and loans alone.
    const QEXOsapiHeapStat before = korvane::test::dd::heapStat();
    char *copy = nullptr;
    DDS_Wchar *wideCopy = nullptr;
    DDS_UnsignedLong size = 0;
    EXPECT_EQ(wide ? DDS_DynamicData_get_wstring(sample.get(), &wideCopy, &size, c.member, 0)
                   : DDS_DynamicData_get_string(sample.get(), &copy, &size, c.member, 0),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(wideCopy, nullptr);
    char buffer[16] = "untouched";
    char *into = buffer;
    // The buffer's 16 bytes are offered in full, so that the size protocol does not hide the
    // refusal of the stored length.
    size = sizeof buffer;
    if (!wide) {
      EXPECT_EQ(DDS_DynamicData_get_string(sample.get(), &into, &size, c.member, 0), DDS_RETCODE_ERROR);
      EXPECT_STREQ(buffer, "untouched");
    }
    // The out values start with known contents. A failed loan must leave them as they are, unlike
    // the loan of an unset string, which sets a null pointer and length 1.
    char *lent = buffer;
    DDS_Wchar *wideLent = nullptr;
    DDS_UnsignedLong length = 77;
    EXPECT_EQ(wide ? DDS_DynamicData_loan_wstringI(sample.get(), &wideLent, &length, c.member, 0)
                   : DDS_DynamicData_loan_stringI(sample.get(), &lent, &length, c.member, 0),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(lent, buffer) << "nothing lent";
    EXPECT_EQ(wideLent, nullptr);
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(korvane::test::dd::heapStat().allocCount, before.allocCount) << "nothing allocated";
    EXPECT_TRUE(log.contains(wide ? "deserialization error: wstring" : "deserialization error: string")) << log.text();
    // Still usable: emptied, then written and read again.
    EXPECT_EQ(DDS_DynamicData_clear_all_members(sample.get()), OK);
    ASSERT_EQ(DDS_DynamicData_set_string(sample.get(), "name", 0, "ok"), OK);
    ASSERT_EQ(DDS_DynamicData_get_string(sample.get(), &copy, nullptr, "name", 0), OK);
    EXPECT_STREQ(copy, "ok");
    DDS_String_free(copy);
  }
}

TEST_F(DynamicDataStringsTest, AnOptionalStringTheTreeCannotRecordFailsTheSet) {
  // Enough optional strings that the tree's node pool must grow while they are set.
  constexpr int N = 64;
  Types more;
  DDS_TypeCode *string8 = more.string(8);
  DDS_TypeCode *type = more.structure("OptionalStrings", {});
  std::vector<std::string> names;
  for (int i = 0; i < N; ++i) names.push_back("s" + std::to_string(i));
  for (const std::string &name : names) {
    korvane::test::tcindex::addMember(type, name.c_str(), 0x7FFFFFFF, string8, 0);
  }
  std::vector<DDS_ReturnCode_t> results(N);
  // The loop goes on after a failure, so the results also show whether later sets still work once
  // one has failed.
  auto setAll = [&](DDS_DynamicData *sample) {
    for (size_t i = 0; i < names.size(); ++i) {
      results[i] = DDS_DynamicData_set_string(sample, names[i].c_str(), 0, "v");
    }
  };
  int64_t allocations = 0;
  {
    Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
    // A run without failures counts the allocations made by the sets. Creating the sample is
    // outside the lambda and is not counted.
    allocations = korvane::test::countAllocations([&] { setAll(sample.get()); });
  }
  int treeFailures = 0;
  for (int64_t n = 0; n < allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    // Each round starts from a new sample, so allocation n falls at the same point as in the
    // counting run.
    Owned sample(DDS_DynamicData_new(type, &DDS_DYNAMIC_DATA_DEFAULT_PROPERTY));
    ApiLogCapture log;
    korvane::test::failAllocation(n, [&] { setAll(sample.get()); });
    int failures = 0;
    for (DDS_ReturnCode_t rc : results) {
      failures += rc != OK;
      EXPECT_TRUE(rc == OK || rc == DDS_RETCODE_OUT_OF_RESOURCES) << rc;
    }
    // The set that meets the failed allocation must report it, and the other 63 must succeed. A
    // failure that went unreported would give 0, and one that spoiled the sample would give more
    // than 1.
    EXPECT_EQ(failures, 1);
    treeFailures += log.contains("error setting the optionalMemberTree");
  }
  // Some rounds fail elsewhere than in the tree. Without this check the test could pass with no
  // tree failure reached, for example if N were too small for the node pool to grow.
  EXPECT_GT(treeFailures, 0);
}

}  // namespace
