// The string sequence's own operations: split and join, comparisons, string arrays and the list
// read from a file or an environment variable; and what its element hooks do to the strings.
#include "api/tests/seq/sequence_fixtures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testsupport/test_env.h"

namespace {

using namespace seqtest;

// The base fixture supplies log_ and counts the heap, so a test that leaves a sequence's string
// unfreed fails even when its own expectations hold.
class StringSeq : public HeapCheckedTest {
 protected:
  // A null element is written as "<null>", which keeps it distinct from an empty string in the
  // comparisons below.
  static std::vector<std::string> texts(DDS_StringSeq &s) {
    std::vector<std::string> out;
    for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&s); ++i) {
      const char *e = DDS_StringSeq_get(&s, i);
      out.push_back(e == nullptr ? "<null>" : e);
    }
    return out;
  }
};

using Texts = std::vector<std::string>;

// A text with n delimiters gives n + 1 pieces, so "a,,b" has two commas and three pieces, the
// middle one empty, and blanks stay where they are. Empty and null texts are the exception: they
// give no piece at all rather than one empty piece.
TEST_F(StringSeq, SplitKeepsEveryPieceBetweenDelimitersVerbatim) {
  struct Case {
    const char *text;
    char delimiter;
    Texts expected;
  };
  const Case cases[] = {
      {"a,b,c", ',', {"a", "b", "c"}},
      {"a,,b", ',', {"a", "", "b"}},
      {",a", ',', {"", "a"}},
      {"a,", ',', {"a", ""}},
      {",", ',', {"", ""}},
      {" a , b ", ',', {" a ", " b "}},
      {"", ',', {}},
      {nullptr, ',', {}},
      {"one", ';', {"one"}},
      {"x:y", ':', {"x", "y"}},
      {"x:y", ',', {"x:y"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "<null>" : c.text);
    DDS_StringSeq s;
    // A previous content of other lengths is replaced whole.
    ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, "old,older,oldest,gone", ','));
    ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, c.text, c.delimiter));
    EXPECT_EQ(c.expected, texts(s));
  }
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_StringSeq_from_delimited_string(nullptr, "a", ','));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_from_delimited_string", "!precondition: self == ((void *)0)"));
}

TEST_F(StringSeq, ZeroDelimitedListsEndAtTheFirstEmptyString) {
  DDS_StringSeq s;
  // With a zero as delimiter the text's end can't be told from a separator, so an empty string
  // closes the list. Here "a" and "bc" are read and the second of the two final zeros stops the
  // split. A list without that extra zero would be read past its end.
  const char list[] = {'a', 0, 'b', 'c', 0, 0};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, list, '\0'));
  EXPECT_EQ((Texts{"a", "bc"}), texts(s));
  // The very first string is empty, so the list ends before the 'a' is looked at, and the two
  // strings from the split above are gone.
  const char emptyFirst[] = {0, 'a', 0, 0};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, emptyFirst, '\0'));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&s));
  // The allocating join writes that form, and the split reads it back.
  const char *const ab[] = {"a", "b"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, ab, 2));
  char *joined = nullptr;
  DDS_Long size = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_to_delimited_string_w_alloc(&s, &joined, &size, '\0'));
  // Each element counts its length plus one delimiter, and two bytes are added: (1 + 1) + (1 + 1)
  // + 2 = 6. The list itself takes five bytes, which is what the comparison below covers; a string
  // comparison would stop at the first zero.
  ASSERT_EQ(6, size);
  EXPECT_EQ(0, std::memcmp(joined, "a\0b\0\0", 5));
  DDS_StringSeq back;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&back, joined, '\0'));
  EXPECT_EQ((Texts{"a", "b"}), texts(back));
  // The allocating join hands its buffer to the caller, who frees it as an array.
  QEXOsapiHeap_freeArray(joined);
}

TEST_F(StringSeq, ATokenLongerThanTheStackBufferIsKeptWhole) {
  // A token this long goes through a heap staging string instead of the stack buffer, and the
  // short tokens on either side show that the pieces around it are unaffected.
  const std::string token(5000, 'k');
  const std::string text = "x," + token + ",y";
  DDS_StringSeq s;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, text.c_str(), ','));
  EXPECT_EQ((Texts{"x", token, "y"}), texts(s));
  EXPECT_EQ(5000u, std::strlen(DDS_StringSeq_get(&s, 1)));
}

TEST_F(StringSeq, ALoanedSequenceIsNeitherGrownNorWrittenPastItsStrings) {
  char first[] = "xyz";
  char second[] = "uvw";
  char *lent[2] = {first, second};
  DDS_StringSeq s;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&s, lent, 2, 2));
  // The header is saved to show that a refused split leaves the loan's buffer, length and maximum
  // as they were.
  const std::vector<uint8_t> before = headerBytes(s);
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_from_delimited_string(&s, "a,b,c", ','));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_from_delimited_string", "ERROR: error setting a,b,c sequence length to 3"));
  EXPECT_EQ(before, headerBytes(s));
  // When the text ends in a delimiter, the number in the message leaves out the last empty piece:
  // "a,b,," has four pieces and is logged as 3, and "a,b," has three and is logged as 2. Both
  // still fail, because the loan has two slots.
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_from_delimited_string(&s, "a,b,,", ','));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_from_delimited_string", "ERROR: error setting a,b,, sequence length to 3"));
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_from_delimited_string(&s, "a,b,", ','));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_from_delimited_string", "ERROR: error setting a,b, sequence length to 2"));
  // Tokens that fit go into the lender's strings.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, "ab,c", ','));
  EXPECT_STREQ("ab", first);
  EXPECT_STREQ("c", second);
  // The slot still points at the lender's array, so the text was copied into it and not swapped
  // for a heap string.
  EXPECT_EQ(first, lent[0]);
  // A token longer than the lender's string is refused, never written past it.
  std::strcpy(first, "xyz");
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_from_delimited_string(&s, "abcde", ','));
  EXPECT_STREQ("xyz", first);
  EXPECT_EQ(first, lent[0]);
  // The strings and slots are stack memory that the sequence does not own, so the test ends the
  // loan itself before the sequence is destroyed.
  ASSERT_TRUE(DDS_StringSeq_unloan(&s));
}

// A string that cannot be had while splitting is reported, at whichever allocation it happens.
TEST_F(StringSeq, ASplitThatRunsOutOfMemoryReportsOutOfResources) {
  bool done = false;
  // A countdown of n lets n allocations through and fails the next one. Each round starts from a
  // fresh sequence and moves the failure one allocation further, until a round finishes without
  // reaching it; done then shows that every allocation of the split has been failed once.
  for (int64_t countdown = 0; countdown < 10 && !done; ++countdown) {
    SCOPED_TRACE(countdown);
    DDS_StringSeq s;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_from_delimited_string(&s, "keep", ','));
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t r = DDS_StringSeq_from_delimited_string(&s, "longer,words,here", ',');
    // The countdown reads -1 once it has fired. It has to be read before the next line switches it
    // off, since that sets the same value.
    const bool failed = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (failed) {
      EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, r);
    } else {
      EXPECT_EQ(DDS_RETCODE_OK, r);
      EXPECT_EQ((Texts{"longer", "words", "here"}), texts(s));
      done = true;
    }
  }
  EXPECT_TRUE(done);
  // A long token's staging string too.
  DDS_StringSeq s;
  const std::string text = std::string(4096, 'L');
  // One allocation succeeds and the second fails. The log line below shows that the second is the
  // staging string for the long token.
  QEXOsapiHeap_setFailureCountdown(1);
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_from_delimited_string(&s, text.c_str(), ','));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.logged("DDS_StringSeq_from_delimited_string", "ERROR: Out of resources for heapToken"));
}

TEST_F(StringSeq, JoinNeedsRoomForEveryElementWithItsDelimiterAndOneByte) {
  DDS_StringSeq s;
  const char *const abc[] = {"a", "bc"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, abc, 2));
  char dst[8];
  // The room asked for is 2 for "a," plus 3 for "bc," plus 1, so 6, although the finished text and
  // its terminator fill only five bytes.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_to_delimited_string(&s, dst, 6, ','));
  EXPECT_STREQ("a,bc", dst);
  // Five bytes would hold the result but are below the required 6. The refusal also empties dst,
  // so the text of the join before it is not mistaken for a new result.
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_to_delimited_string(&s, dst, 5, ','));
  EXPECT_STREQ("", dst);
  EXPECT_TRUE(log_.logged("DDS_StringSeq_to_delimited_string", "available space 5 < 5"));

  // An empty sequence joins to the empty text in one byte, and writes nothing before it.
  DDS_StringSeq empty;
  // The join is given the second byte as its destination. With no elements there is no trailing
  // delimiter to replace, and a join that stepped back over one anyway would overwrite the 'G'.
  char guarded[2] = {'G', 'x'};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_to_delimited_string(&empty, guarded + 1, 1, ','));
  EXPECT_EQ('G', guarded[0]);
  EXPECT_EQ('\0', guarded[1]);
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_to_delimited_string(&empty, guarded + 1, 0, ','));

  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_StringSeq_to_delimited_string(&s, nullptr, 6, ','));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_to_delimited_string",
                          "!precondition: self == ((void *)0) || dst == ((void *)0)"));
}

TEST_F(StringSeq, AllocatingJoinSizesTheBufferExactly) {
  DDS_StringSeq s;
  const char *const abc[] = {"a", "bc"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, abc, 2));
  char *dst = nullptr;
  DDS_Long length = 0;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_to_delimited_string_w_alloc(&s, &dst, &length, ','));
  // The allocating join asks for one byte more than the least the plain join accepts: 2 + 3 + 2 =
  // 7 here, and 2 for the empty sequence below.
  EXPECT_EQ(7, length);
  EXPECT_STREQ("a,bc", dst);
  QEXOsapiHeap_freeArray(dst);
  dst = nullptr;
  DDS_StringSeq empty;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StringSeq_to_delimited_string_w_alloc(&empty, &dst, &length, ','));
  EXPECT_EQ(2, length);
  EXPECT_STREQ("", dst);
  QEXOsapiHeap_freeArray(dst);

  // A null element fails the join; the buffer goes again.
  const char *const withNull[] = {"a", nullptr};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, withNull, 2));
  // The pointer to the freed buffer is cleared so that the check after the failed join sees null,
  // which means the caller has nothing to free.
  dst = nullptr;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_StringSeq_to_delimited_string_w_alloc(&s, &dst, &length, ','));
  EXPECT_EQ(nullptr, dst);
  EXPECT_TRUE(log_.logged("DDS_StringSeq_to_delimited_string", "ERROR: Bad parameter: NULL string"));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_to_delimited_string_w_alloc", "ERROR: Failed to set string value"));
  // Zero fails the very next allocation. The empty sequence needs two bytes, which is the element
  // count that appears in the message.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_StringSeq_to_delimited_string_w_alloc(&empty, &dst, &length, ','));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_TRUE(log_.logged("DDS_StringSeq_to_delimited_string_w_alloc",
                          "no space on heap for array with 2 elements of size 1 bytes"));
}

TEST_F(StringSeq, EqualityAndTheNullAndEmptyTests) {
  struct Case {
    std::vector<const char *> left, right;
    bool equal;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{nullptr}, {nullptr}, true},
      {{nullptr}, {""}, false},
      {{"a", "b"}, {"a", "b"}, true},
      {{"a", "b"}, {"a"}, false},
      {{"a", "b"}, {"a", "c"}, false},
  };
  const char *const none[1] = {nullptr};
  // An empty vector's data() may be null, so a valid array is passed with size 0 instead. That
  // leaves the new sequence empty, as the first case needs.
  auto array = [&](const std::vector<const char *> &v) { return v.empty() ? none : v.data(); };
  for (const Case &c : cases) {
    DDS_StringSeq left, right;
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&left, array(c.left), static_cast<DDS_Long>(c.left.size())));
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&right, array(c.right), static_cast<DDS_Long>(c.right.size())));
    // Comparing in both directions catches a test that stops at the shorter sequence: {"a", "b"}
    // and {"a"} agree on each element they share. Null equals null but not "".
    EXPECT_EQ(c.equal, DDS_StringSeq_equals(&left, &right) != 0);
    EXPECT_EQ(c.equal, DDS_StringSeq_equals(&right, &left) != 0);
  }
  DDS_StringSeq s;
  EXPECT_FALSE(DDS_StringSeq_contains_null_string(&s));
  EXPECT_FALSE(DDS_StringSeq_contains_empty_string(&s));
  const char *const nullAndX[] = {nullptr, "x"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, nullAndX, 2));
  EXPECT_TRUE(DDS_StringSeq_contains_null_string(&s));
  EXPECT_FALSE(DDS_StringSeq_contains_empty_string(&s));
  const char *const xAndEmpty[] = {"x", ""};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, xAndEmpty, 2));
  EXPECT_FALSE(DDS_StringSeq_contains_null_string(&s));
  EXPECT_TRUE(DDS_StringSeq_contains_empty_string(&s));
}

TEST_F(StringSeq, StringArraysAreCopiedAndSizeZeroChangesNothing) {
  DDS_StringSeq s;
  const char *const three[] = {"1", "2", "3"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, three, 3));
  // Size 0 succeeds without touching the content, unlike splitting an empty text, which empties
  // the sequence.
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, three, 0));
  EXPECT_EQ((Texts{"1", "2", "3"}), texts(s));
  EXPECT_NE(three[0], DDS_StringSeq_get(&s, 0));
  const char *const xNull[] = {"x", nullptr};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, xNull, 2));
  EXPECT_EQ((Texts{"x", "<null>"}), texts(s));
  EXPECT_FALSE(DDS_StringSeq_from_string_array(&s, xNull, -1));
  EXPECT_TRUE(log_.logged("DDS_StringSeq_from_string_array", "!precondition: size < 0"));
}

TEST_F(StringSeq, ChangingTheMaximumCopiesEveryKeptStringAndFreesTheOldOnes) {
  DDS_StringSeq s;
  const char *const two[] = {"p", "q"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&s, two, 2));
  ASSERT_EQ(2, DDS_StringSeq_get_maximum(&s));
  // Only the addresses are kept for comparison. Changing the maximum frees both strings, so p and
  // q must not be read afterwards.
  char *p = DDS_StringSeq_get(&s, 0);
  char *q = DDS_StringSeq_get(&s, 1);
  ASSERT_TRUE(DDS_StringSeq_set_maximum(&s, 4));
  EXPECT_NE(p, DDS_StringSeq_get(&s, 0));
  EXPECT_NE(q, DDS_StringSeq_get(&s, 1));
  EXPECT_EQ((Texts{"p", "q"}), texts(s));
  char **slots = DDS_StringSeq_get_contiguous_buffer(&s);
  EXPECT_EQ(nullptr, slots[2]);
  EXPECT_EQ(nullptr, slots[3]);
  // At this point the strings are "p" and "q". Storing "r" adds a block, and cutting the maximum
  // to 1 frees three strings and makes one copy: 1 - 3 + 1 = -1 against this count.
  const int64_t before = outstandingBlocks();
  ASSERT_TRUE(DDS_StringSeq_set_length(&s, 3));
  ASSERT_EQ(nullptr, DDS_String_replace(DDS_StringSeq_get_reference(&s, 2), nullptr));
  ASSERT_NE(nullptr, DDS_String_replace(DDS_StringSeq_get_reference(&s, 2), "r"));
  // A maximum below the length cuts the length too, from 3 to 1, and the strings in the dropped
  // slots are freed.
  ASSERT_TRUE(DDS_StringSeq_set_maximum(&s, 1));
  EXPECT_EQ((Texts{"p"}), texts(s));
  // Three strings went, one copy came: two blocks fewer, and the buffer was replaced.
  EXPECT_EQ(before - 1, outstandingBlocks());
  // Finalize frees the strings of every slot, past the length too.
  ASSERT_TRUE(DDS_StringSeq_set_maximum(&s, 4));
  ASSERT_TRUE(DDS_StringSeq_set_length(&s, 4));
  for (int i = 0; i < 4; ++i) Traits<DDS_StringSeq>::store(DDS_StringSeq_get_reference(&s, i), i);
  ASSERT_TRUE(DDS_StringSeq_set_length(&s, 1));
  ASSERT_TRUE(DDS_StringSeq_finalize(&s));
}

TEST_F(StringSeq, MembersOwnWhatIsStoredIntoThem) {
  char *kept = DDS_String_dup("kept");
  {
    DDS_StringSeq s;
    ASSERT_TRUE(s.ensure_length(3, 3));
    // Assigning through the index stores the pointer without copying, so each string has to come
    // from the heap for the sequence to free it.
    for (int i = 0; i < 3; ++i) s[i] = DDS_String_dup(std::to_string(i).c_str());
    // set_at stores the pointer itself: the sequence now owns that string.
    DDS_String_free(s[1]);
    // The old string was freed first because set_at overwrites the slot without releasing what it
    // held; otherwise "1" would leak.
    EXPECT_EQ(kept, s.set_at(1, kept));
    EXPECT_EQ(kept, DDS_StringSeq_get(&s, 1));
    // The copy duplicates each string. Sharing the pointers would make both destructors free the
    // same blocks at the end of this scope.
    DDS_StringSeq copy(s);
    EXPECT_NE(kept, copy[1]);
    EXPECT_STREQ("kept", copy[1]);
    EXPECT_STREQ("2", copy[2]);
  }
  // The sequences freed every string, the stored one too (the fixture counts the heap).
}

// The initial peers: a file of that name in the working directory wins over the variable, whose
// value is the list itself, split at commas only.
class PeersList : public StringSeq {
 protected:
  // The working directory and the variable belong to the whole process, so both are saved before
  // they are changed. Each test then starts in an empty directory with the variable unset.
  void SetUp() override {
    HeapCheckedTest::SetUp();
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    previous_ = cwd;
    dir_ = korvane::test::makeTemporaryDirectory("korvane_peers_");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(0, chdir(dir_.c_str()));
    const char *old = std::getenv(kName);
    hadVariable_ = old != nullptr;
    // The value is copied because the pointer from getenv may become invalid once the environment
    // is changed.
    if (hadVariable_) oldVariable_ = old;
    unsetenv(kName);
  }
  void TearDown() override {
    // The process leaves the temporary directory before it is removed.
    EXPECT_EQ(0, chdir(previous_.c_str()));
    std::filesystem::remove_all(dir_);
    if (hadVariable_) {
      setenv(kName, oldVariable_.c_str(), 1);
    } else {
      unsetenv(kName);
    }
    HeapCheckedTest::TearDown();
  }
  DDS_ReturnCode_t read(DDS_StringSeq &s) {
    // The same name serves as the variable and as the file, the comma separates entries and ';'
    // starts a comment in the file.
    return DDS_StringSeq_from_environment_variable_or_file(&s, kName, kName, ',', ';');
  }
  static constexpr const char *kName = "ZOVA_DISCOVERY_PEERS";
  std::string previous_, dir_, oldVariable_;
  bool hadVariable_ = false;
};

TEST_F(PeersList, TheFileWinsOverTheVariableAndItsCommentsAndBlanksSeparate) {
  {
    // The inner scope closes the stream, so the text is on disk before the list is read.
    std::ofstream out(std::filesystem::path(dir_) / kName);
    out << "a b\n; note\nc,,d\n";
  }
  setenv(kName, "x", 1);
  DDS_StringSeq s;
  ASSERT_EQ(DDS_RETCODE_OK, read(s));
  EXPECT_EQ((Texts{"a", "b", "c", "d"}), texts(s));
}

TEST_F(PeersList, TheVariableIsSplitAtCommasOnlyAndNeitherGivesNoData) {
  DDS_StringSeq s;
  // An unset variable with no file gives NO_DATA, while a variable set to "" further down succeeds
  // with an empty list.
  EXPECT_EQ(DDS_RETCODE_NO_DATA, read(s));
  setenv(kName, "a, b", 1);
  ASSERT_EQ(DDS_RETCODE_OK, read(s));
  EXPECT_EQ((Texts{"a", " b"}), texts(s));
  setenv(kName, "", 1);
  ASSERT_EQ(DDS_RETCODE_OK, read(s));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&s));
}

}  // namespace
