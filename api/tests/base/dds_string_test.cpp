// Heap strings and wide strings: allocation, duplication, replacement, widening and the family
// check on free.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

std::vector<DDS_Wchar> units(const DDS_Wchar *s) {
  std::vector<DDS_Wchar> v;
  do {
    v.push_back(*s);
  } while (*s++ != 0);
  return v;
}

TEST(DdsString, AllocatedStringsAreEmptyAndZeroFilled) {
  char *s = DDS_String_alloc(0);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ('\0', s[0]);
  DDS_String_free(s);

  s = DDS_String_alloc(7);
  ASSERT_NE(nullptr, s);
  for (int i = 0; i <= 7; ++i) EXPECT_EQ('\0', s[i]) << i;
  DDS_String_free(s);

  DDS_Wchar *w = DDS_Wstring_alloc(0);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0u, w[0]);
  EXPECT_EQ(0u, DDS_Wstring_length(w));
  DDS_Wstring_free(w);

  w = DDS_Wstring_alloc(5);
  ASSERT_NE(nullptr, w);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(0u, w[i]) << i;
  DDS_Wstring_free(w);
}

TEST(DdsString, DuplicatesAreNewCopiesAndNullStaysNull) {
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_String_dup(nullptr));
  EXPECT_EQ(nullptr, DDS_Wstring_dup(nullptr));
  EXPECT_EQ(nullptr, DDS_Wstring_dup_and_widen(nullptr));
  EXPECT_TRUE(log.all().empty());

  const char *empty = "";
  char *e = DDS_String_dup(empty);
  ASSERT_NE(nullptr, e);
  EXPECT_NE(empty, e);
  EXPECT_STREQ("", e);
  DDS_String_free(e);

  char *abc = DDS_String_dup("abc");
  ASSERT_NE(nullptr, abc);
  EXPECT_STREQ("abc", abc);
  DDS_Wchar *w = DDS_Wstring_dup_and_widen(abc);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ((std::vector<DDS_Wchar>{'a', 'b', 'c', 0}), units(w));
  DDS_Wchar *w2 = DDS_Wstring_dup(w);
  ASSERT_NE(nullptr, w2);
  EXPECT_NE(w, w2);
  EXPECT_EQ(units(w), units(w2));
  EXPECT_EQ(3u, DDS_Wstring_length(w2));
  DDS_Wstring_free(w);
  DDS_Wstring_free(w2);
  DDS_String_free(abc);
  DDS_String_free(nullptr);
  DDS_Wstring_free(nullptr);
}

TEST(DdsString, ReplaceGrowsShrinksAllocatesAndFrees) {
  char *s = nullptr;
  EXPECT_EQ(nullptr, DDS_String_replace(nullptr, "x"));

  char *r = DDS_String_replace(&s, "hello");  // over null: a fresh allocation
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(s, r);
  EXPECT_STREQ("hello", s);
  r = DDS_String_replace(&s, "a much longer text than before");
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("a much longer text than before", s);
  r = DDS_String_replace(&s, "");
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("", s);

  // A replacement taken from the string itself (the whole of it, or its tail).
  DDS_String_replace(&s, "prefix-tail");
  EXPECT_STREQ("prefix-tail", DDS_String_replace(&s, s));
  EXPECT_STREQ("tail", DDS_String_replace(&s, s + 7));

  EXPECT_EQ(nullptr, DDS_String_replace(&s, nullptr));  // frees
  EXPECT_EQ(nullptr, s);
}

TEST(DdsString, AFailedReplaceKeepsTheOldText) {
  char *s = DDS_String_dup("old");
  ASSERT_NE(nullptr, s);
  char *const before = s;
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_EQ(nullptr, DDS_String_replace(&s, "new and longer")); }));
  EXPECT_EQ(before, s);
  EXPECT_STREQ("old", s);
  DDS_String_free(s);

  ApiLogCapture log;
  DDS_Wchar *w = DDS_Wstring_dup_and_widen("old");
  ASSERT_NE(nullptr, w);
  DDS_Wchar *const wBefore = w;
  const DDS_Wchar longer[] = {'l', 'o', 'n', 'g', 'e', 'r', 0};
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_EQ(nullptr, DDS_Wstring_replace(&w, longer)); }));
  EXPECT_EQ(wBefore, w);
  EXPECT_EQ((std::vector<DDS_Wchar>{'o', 'l', 'd', 0}), units(w));
  EXPECT_EQ(1, log.count("DDS_Wstring_replace:ERROR: Out of resources for reallocating string"));

  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_EQ(nullptr, DDS_Wstring_dup(w)); }));
  EXPECT_EQ(1, log.count("DDS_Wstring_dup:ERROR: Out of resources for allocating string"));
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_EQ(nullptr, DDS_Wstring_dup_and_widen("x")); }));
  EXPECT_EQ(1, log.count("DDS_Wstring_dup_and_widen:ERROR: Out of resources for allocating string"));
  DDS_Wstring_free(w);
}

TEST(DdsString, WideReplaceAndItsRefusals) {
  ApiLogCapture log;
  const DDS_Wchar text[] = {0x263A, 'o', 'k', 0};
  EXPECT_EQ(nullptr, DDS_Wstring_replace(nullptr, text));
  EXPECT_EQ(1, log.count("DDS_Wstring_replace:ERROR: Bad parameter: string_ptr"));

  DDS_Wchar *w = nullptr;
  ASSERT_NE(nullptr, DDS_Wstring_replace(&w, text));
  EXPECT_EQ((std::vector<DDS_Wchar>{0x263A, 'o', 'k', 0}), units(w));
  ASSERT_NE(nullptr, DDS_Wstring_replace(&w, w + 1));  // its own tail
  EXPECT_EQ((std::vector<DDS_Wchar>{'o', 'k', 0}), units(w));
  EXPECT_EQ(nullptr, DDS_Wstring_replace(&w, nullptr));
  EXPECT_EQ(nullptr, w);
}

TEST(DdsString, AllocIfNecessaryKeepsAnExistingBuffer) {
  ApiLogCapture log;
  char *s = DDS_String_dup("ab");
  char *const before = s;
  EXPECT_TRUE(DDS_String_alloc_if_necessary(&s, 100, "caller", "name"));
  EXPECT_EQ(before, s);  // shorter than asked for, and kept
  EXPECT_STREQ("ab", s);
  DDS_String_free(s);

  s = nullptr;
  EXPECT_TRUE(DDS_String_alloc_if_necessary(&s, 4, "caller", "name"));
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("", s);
  DDS_String_free(s);

  s = nullptr;
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { EXPECT_FALSE(DDS_String_alloc_if_necessary(&s, 4, "Caller_op", "field")); }));
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(1, log.count("Caller_op:!create field"));  // under the caller's name

  const std::string precondition =
      "!precondition: string_ptr == ((void *)0) || log_method_name == ((void *)0) || log_field_name == ((void *)0)";
  EXPECT_FALSE(DDS_String_alloc_if_necessary(nullptr, 1, "m", "f"));
  EXPECT_FALSE(DDS_String_alloc_if_necessary(&s, 1, nullptr, "f"));
  EXPECT_FALSE(DDS_String_alloc_if_necessary(&s, 1, "m", nullptr));
  EXPECT_EQ(3, log.count("DDS_String_alloc_if_necessary:" + precondition));
  EXPECT_FALSE(DDS_String_safe_replace(&s, "x", 2, "m", nullptr));
  EXPECT_EQ(1, log.count("DDS_String_safe_replace:" + precondition));
  EXPECT_EQ(nullptr, s);
}

TEST(DdsString, SafeReplaceCopiesInPlaceAndWarnsOfALeak) {
  ApiLogCapture log;
  char *s = DDS_String_alloc(10);
  char *const buffer = s;
  EXPECT_TRUE(DDS_String_safe_replace(&s, "abc", 11, "Owner_set", "name"));
  EXPECT_EQ(buffer, s);  // never reallocated
  EXPECT_STREQ("abc", s);

  DDS_String_safe_replace(&s, nullptr, 0, "Owner_set", "name");
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(1, log.count("Owner_set: potentially leaking name (4 bytes)"));
  DDS_String_free(buffer);  // the caller still owns the old buffer

  log.clear();
  DDS_String_safe_replace(&s, nullptr, 0, "Owner_set", "name");  // null over null: nothing at all
  EXPECT_EQ(nullptr, s);
  EXPECT_TRUE(log.all().empty());

  EXPECT_TRUE(DDS_String_safe_replace(&s, "dup", 0, "Owner_set", "name"));  // over null: a duplicate
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("dup", s);

  // The warning follows the warning level alone, whatever the submodules.
  char *const kept = s;
  DDS_Log_set_bitmaps(0, QEXLog_LEVEL_WARNING);
  DDS_String_safe_replace(&s, nullptr, 0, "Owner_set", "other");
  EXPECT_EQ(1, log.count("Owner_set: potentially leaking other (4 bytes)"));
  DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
  s = kept;
  DDS_String_safe_replace(&s, nullptr, 0, "Owner_set", "third");
  EXPECT_EQ(0, log.count("third"));
  DDS_String_free(kept);
}

// A text longer than the buffer it is to be copied into (names that come from peers) is refused,
// never written past the buffer's end; one that fits exactly is copied.
TEST(DdsString, SafeReplaceRefusesATextLongerThanTheBuffer) {
  ApiLogCapture log;
  char *s = DDS_String_alloc(3);  // room for three characters and the terminator
  char *const buffer = s;
  ASSERT_TRUE(DDS_String_safe_replace(&s, "abc", 4, "DDS_TopicBuiltinTopicData_copy", "name"));
  EXPECT_STREQ("abc", s);
  EXPECT_FALSE(DDS_String_safe_replace(&s, "abcd", 4, "DDS_TopicBuiltinTopicData_copy", "name"));
  EXPECT_EQ(buffer, s);
  EXPECT_STREQ("abc", s) << "a refused text leaves the buffer as it was";
  EXPECT_EQ(1, log.count("DDS_TopicBuiltinTopicData_copy:ERROR: Out of resources for name"));
  DDS_String_free(s);
}

// Bytes widen to the code points of their values (Latin-1), terminator included, never to
// sign-extended units.
TEST(DdsString, WideningZeroExtendsEveryByte) {
  const char e9[] = {static_cast<char>(0xE9), 0};
  DDS_Wchar out[2] = {0xAAAAAAAAu, 0xAAAAAAAAu};
  EXPECT_EQ(out, DDS_Wstring_copy_and_widen(out, e9));
  EXPECT_EQ(0x000000E9u, out[0]);
  EXPECT_EQ(0u, out[1]);

  char all[256];
  for (int b = 1; b < 256; ++b) all[b - 1] = static_cast<char>(b);
  all[255] = 0;
  DDS_Wchar *w = DDS_Wstring_dup_and_widen(all);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(255u, DDS_Wstring_length(w));
  for (int b = 1; b < 256; ++b) EXPECT_EQ(static_cast<DDS_Wchar>(b), w[b - 1]) << b;
  EXPECT_EQ(0u, w[255]);
  DDS_Wstring_free(w);
}

TEST(DdsString, WideArgumentChecks) {
  ApiLogCapture log;
  DDS_Wchar dst[4] = {7, 7, 7, 7};
  const DDS_Wchar src[] = {'h', 'i', 0};
  EXPECT_EQ(0u, DDS_Wstring_length(nullptr));
  EXPECT_EQ(1, log.count("DDS_Wstring_length:ERROR: Bad parameter: string"));
  EXPECT_EQ(nullptr, DDS_Wstring_copy(nullptr, src));
  EXPECT_EQ(1, log.count("DDS_Wstring_copy:ERROR: Bad parameter: dst"));
  EXPECT_EQ(nullptr, DDS_Wstring_copy(dst, nullptr));
  EXPECT_EQ(1, log.count("DDS_Wstring_copy:ERROR: Bad parameter: src"));
  EXPECT_EQ(nullptr, DDS_Wstring_copy_and_widen(nullptr, "x"));
  EXPECT_EQ(1, log.count("DDS_Wstring_copy_and_widen:ERROR: Bad parameter: dst"));
  EXPECT_EQ(nullptr, DDS_Wstring_copy_and_widen(dst, nullptr));
  EXPECT_EQ(1, log.count("DDS_Wstring_copy_and_widen:ERROR: Bad parameter: src"));
  EXPECT_EQ((std::vector<DDS_Wchar>{7, 7, 7, 7}), std::vector<DDS_Wchar>(dst, dst + 4));  // untouched

  EXPECT_EQ(dst, DDS_Wstring_copy(dst, src));
  EXPECT_EQ((std::vector<DDS_Wchar>{'h', 'i', 0, 7}), std::vector<DDS_Wchar>(dst, dst + 4));
}

// Each wide allocation traces the length it asked for, at the local-status level.
TEST(DdsString, WideAllocationTracesTheLength) {
  ApiLogCapture log;
  DDS_Wchar *w = DDS_Wstring_alloc(42);
  EXPECT_EQ(1, log.count("DDS_Wstring_alloc:42\n"));
  DDS_Wstring_free(w);
  log.clear();
  DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
  w = DDS_Wstring_alloc(43);
  EXPECT_EQ(0, log.count("DDS_Wstring_alloc"));
  DDS_Wstring_free(w);
}

// A string is freed by the family that made it: the heap refuses the other family's free and the
// block stays allocated.
TEST(DdsString, EachFamilyFreesOnlyItsOwnStrings) {
  ApiLogCapture log;
  char *s = DDS_String_dup("narrow");
  DDS_Wchar *w = DDS_Wstring_dup_and_widen("wide");
  DDS_Wstring_free(reinterpret_cast<DDS_Wchar *>(s));
  DDS_String_free(reinterpret_cast<char *>(w));
  EXPECT_EQ(1, log.count("being freed with \"QEXOsapiHeap_freeArray\""));
  EXPECT_EQ(1, log.count("being freed with \"QEXOsapiHeap_freeString\""));
  EXPECT_STREQ("narrow", s);  // still readable: nothing was freed
  EXPECT_EQ('w', w[0]);
  DDS_String_free(s);
  DDS_Wstring_free(w);
}

}  // namespace
