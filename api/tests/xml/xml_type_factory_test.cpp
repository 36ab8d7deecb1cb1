// The type-code factory's type codes from XML types files: the indexed copy of a named type, the
// tags that name no type, the include paths as given or completed, and the failures, each with
// everything the parse built freed again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/typecode/typecode_index.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_member_seq.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ApiLogCapture;

// Monitoring counts blocks only when it is on before the first allocation.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

DDS_TypeCodeFactory *F() { return DDS_TypeCodeFactory_get_instance(); }

// Counts allocations minus frees since monitoring began. The figure means something only as a
// difference, so a test takes it twice and compares.
int64_t blocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// SetUp writes the type files into a scratch directory and records the block count last. A test
// body then calls the factory on those files, and TearDown demands the same count again. A test
// must therefore delete each type code and finalize each sequence it made, or it fails after its
// own checks have passed.
class XmlTypeFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    dir_ = korvane::test::makeTemporaryDirectory("xml_type_factory");
    ASSERT_FALSE(dir_.empty());
    // Has to exist before inc/included.xml is written, because write() makes no directories.
    ASSERT_EQ(0, ::mkdir((dir_ + "/inc").c_str(), 0700));
    write("types.xml",
          "<types>\n"
          "  <const name=\"N\" type=\"long\" value=\"3\"/>\n"
          "  <module name=\"M\">\n"
          "    <struct name=\"Point\">\n"
          "      <member name=\"x\" type=\"long\" key=\"true\"/>\n"
          "      <member name=\"label\" type=\"string\"/>\n"
          "      <member name=\"v\" type=\"short\" sequenceMaxLength=\"-1\"/>\n"
          "    </struct>\n"
          "  </module>\n"
          "  <enum name=\"Color\"><enumerator name=\"RED\"/><enumerator name=\"BLUE\"/></enum>\n"
          "  <typedef name=\"Count\" type=\"long\"/>\n"
          "  <bitset name=\"Bits\" bitBound=\"8\"><flag name=\"A\" value=\"1\"/></bitset>\n"
          "</types>\n");
    // A file whose type comes from an include looked for in the include directory.
    write("inc/included.xml",
          "<types><struct name=\"Far\"><member name=\"a\" type=\"double\"/></struct></types>\n");
    // The include gives a bare name, but the file lies in inc, so Near can be built only by a
    // caller that passes inc as an include path.
    write("main.xml",
          "<types>\n"
          "  <include file=\"included.xml\"/>\n"
          "  <struct name=\"Near\"><member name=\"far\" type=\"nonBasic\" nonBasicTypeName=\"Far\"/></struct>\n"
          "</types>\n");
    blocks_ = blocksInUse();
  }
  void TearDown() override {
    // Also runs after an ASSERT has ended a test early, so a leak reported here can be a mere
    // consequence of that earlier failure.
    EXPECT_EQ(blocks_, blocksInUse()) << "heap blocks left behind";
    for (const std::string &f : files_) std::remove(f.c_str());
    ::rmdir((dir_ + "/inc").c_str());
    ::rmdir(dir_.c_str());
  }
  // Files go to the front of files_, so the newest is removed first. TearDown's rmdir succeeds
  // only on an empty directory, so a file made without write() would leave the scratch directory
  // behind. The stream is a temporary that closes at the end of its statement, which puts the text
  // in the file before a parse opens it.
  void write(const std::string &name, const std::string &text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    files_.insert(files_.begin(), path);
  }
  std::string path(const char *name) const { return dir_ + "/" + name; }

  // The factory's own build of M::Point with the given bounds.
  static DDS_TypeCode *point(DDS_UnsignedLong stringBound, DDS_UnsignedLong sequenceBound) {
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc(F(), "M::Point", nullptr, &ex);
    DDS_TypeCode *text = DDS_TypeCodeFactory_create_string_tc(F(), stringBound, &ex);
    DDS_TypeCode *seq = DDS_TypeCodeFactory_create_sequence_tc(F(), sequenceBound, &DDS_g_tc_short, &ex);
    // add_member returns the index of the new member, hence 0, 1 and 2. Only x is a key, to match
    // key="true" in types.xml; the other two carry the required flag.
    EXPECT_EQ(0, DDS_TypeCode_add_member(tc, "x", 0, &DDS_g_tc_long, DDS_MEMBER_FLAG_KEY, &ex));
    EXPECT_EQ(1, DDS_TypeCode_add_member(tc, "label", 1, text, DDS_MEMBER_FLAG_REQUIRED, &ex));
    EXPECT_EQ(2, DDS_TypeCode_add_member(tc, "v", 2, seq, DDS_MEMBER_FLAG_REQUIRED, &ex));
    // The struct is compared after these two are deleted, so this relies on add_member keeping no
    // pointer to them. The struct itself passes to the caller, who must delete it.
    DDS_TypeCodeFactory_delete_tc(F(), text, &ex);
    DDS_TypeCodeFactory_delete_tc(F(), seq, &ex);
    return tc;
  }

  std::string dir_;
  std::vector<std::string> files_;
  int64_t blocks_ = 0;
  ApiLogCapture log_;
};

// A struct of the file comes back as an indexed copy equal to the factory's build, with the two
// bounds given for a string and a sequence that have none of their own; the caller owns it.
TEST_F(XmlTypeFactory, ANamedStructComesBackIndexedAndEqualToTheFactoryBuild) {
  // Starts at a value other than 0, so the check below proves that the call wrote the code.
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *tc =
      DDS_TypeCodeFactory_create_tc_from_xml_file(F(), path("types.xml").c_str(), "M::Point", nullptr, 40, 7, &ex);
  ASSERT_NE(nullptr, tc) << log_.text();
  EXPECT_EQ(0, ex);
  // In types.xml label has no maximum length and v has -1, so they take the bounds of the call: 40
  // for the string and 7 for the sequence.
  DDS_TypeCode *expected = point(40, 7);
  EXPECT_TRUE(DDS_TypeCode_equal(tc, expected, &ex));
  DDS_TypeCode *otherBounds = point(255, 100);
  EXPECT_FALSE(DDS_TypeCode_equal(tc, otherBounds, &ex)) << "the bounds given are the ones used";
  EXPECT_NE(nullptr, DDS_TypeCode_get_indexI(tc));
  EXPECT_EQ(2, DDS_TypeCode_find_member_by_name(tc, "v", &ex));
  EXPECT_EQ(0, ex);
  DDS_TypeCodeFactory_delete_tc(F(), expected, &ex);
  DDS_TypeCodeFactory_delete_tc(F(), otherBounds, &ex);
  DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
}

TEST_F(XmlTypeFactory, AnEnumIsATypeOfItsOwn) {
  DDS_ExceptionCode_t ex = 0;
  DDS_TypeCode *tc =
      DDS_TypeCodeFactory_create_tc_from_xml_file(F(), path("types.xml").c_str(), "Color", nullptr, 255, 100, &ex);
  ASSERT_NE(nullptr, tc) << log_.text();
  EXPECT_EQ(DDS_TK_ENUM, DDS_TypeCode_kind(tc, &ex));
  EXPECT_EQ(2u, DDS_TypeCode_member_count(tc, &ex));
  DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
}

// Elements that name no type of their own, and names that are not there.
TEST_F(XmlTypeFactory, ElementsOtherThanTypesAndMissingNamesGiveNull) {
  const std::string file = path("types.xml");
  // The first four names are in the file but yield no type, and the message gives file and name.
  // The last two are not in the file at all, and fail earlier with a message of the lookup.
  struct Case {
    const char *name;
    std::string message;
  } cases[] = {
      {"Count", "ERROR: Type '" + file + "::Count' not found"},
      {"N", "ERROR: Type '" + file + "::N' not found"},
      {"Bits", "ERROR: Type '" + file + "::Bits' not found"},
      {"M", "ERROR: Type '" + file + "::M' not found"},
      {"Nowhere", "!error getting XML object"},
      {"M::Nowhere", "!error getting XML object"},
  };
  for (const Case &c : cases) {
    log_.clear();
    DDS_ExceptionCode_t ex = 99;
    EXPECT_EQ(nullptr, DDS_TypeCodeFactory_create_tc_from_xml_file(F(), file.c_str(), c.name, nullptr, 255, 100, &ex))
        << c.name;
    EXPECT_EQ(0, ex) << c.name << ": only the copy sets a code";
    EXPECT_TRUE(log_.contains(c.message)) << c.name << "\n" << log_.text();
    // Checked for each name, so that a leak is pinned to its case and not first seen in TearDown.
    EXPECT_EQ(blocks_, blocksInUse()) << c.name;
  }
}

TEST_F(XmlTypeFactory, FailuresOfTheArgumentsAndOfTheParse) {
  DDS_ExceptionCode_t ex = 0;
  EXPECT_EQ(nullptr, DDS_TypeCodeFactory_create_tc_from_xml_file(nullptr, path("types.xml").c_str(), "Color", nullptr,
                                                                 255, 100, &ex));
  EXPECT_EQ(3, ex);
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: self"));
  log_.clear();
  EXPECT_EQ(nullptr, DDS_TypeCodeFactory_create_tc_from_xml_file(F(), nullptr, "Color", nullptr, 255, 100, &ex));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: file_name"));
  EXPECT_EQ(nullptr,
            DDS_TypeCodeFactory_create_tc_from_xml_file(F(), path("types.xml").c_str(), nullptr, nullptr, 255, 100, &ex));
  EXPECT_TRUE(log_.contains("ERROR: Bad parameter: type_name"));
  log_.clear();
  EXPECT_EQ(nullptr,
            DDS_TypeCodeFactory_create_tc_from_xml_file(F(), path("missing.xml").c_str(), "Color", nullptr, 255, 100, &ex));
  // The first call left 3 in ex and the test does not reset it, so 0 here was written by a later
  // call.
  EXPECT_EQ(0, ex);
  EXPECT_TRUE(log_.contains("!error parsing types file")) << log_.text();
  // A broken document: the tree made so far goes too.
  write("broken.xml", "<types><struct name=\"S\"><member name=\"a\" type=\"long\"/></struct>\n");
  log_.clear();
  // The text ends without its closing types tag, after S is complete. Null shows that a finished
  // type is not handed out from a document that fails later.
  EXPECT_EQ(nullptr,
            DDS_TypeCodeFactory_create_tc_from_xml_file(F(), path("broken.xml").c_str(), "S", nullptr, 255, 100, &ex));
  EXPECT_TRUE(log_.contains("!error parsing types file")) << log_.text();
}

// The include paths: none (null or empty), a sequence the factory completes with a null, and one
// whose last element is already null, handed over as it stands.
TEST_F(XmlTypeFactory, IncludePathsReachTheIncludesOfTheFile) {
  const std::string file = path("main.xml");
  const std::string inc = dir_ + "/inc";
  DDS_ExceptionCode_t ex = 0;
  {
    EXPECT_EQ(nullptr, DDS_TypeCodeFactory_create_tc_from_xml_file(F(), file.c_str(), "Near", nullptr, 255, 100, &ex))
        << "without include paths the include is looked for under its own name";
    DDS_StringSeq empty;
    DDS_StringSeq_initialize(&empty);
    EXPECT_EQ(nullptr, DDS_TypeCodeFactory_create_tc_from_xml_file(F(), file.c_str(), "Near", &empty, 255, 100, &ex));
    DDS_StringSeq_finalize(&empty);
  }
  // The usable directory comes second, so the search has to go on past one that does not exist.
  const char *plain[] = {"/nonexistent-dir", inc.c_str()};
  const char *terminated[] = {inc.c_str(), nullptr};
  for (int form = 0; form < 2; ++form) {
    DDS_StringSeq paths;
    DDS_StringSeq_initialize(&paths);
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&paths, form == 0 ? plain : terminated, 2));
    // Both forms have length 2, as the null in the second counts as an element. The null that the
    // first form needs must not show up in the caller's sequence.
    const DDS_Long length = DDS_StringSeq_get_length(&paths);
    log_.clear();
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_tc_from_xml_file(F(), file.c_str(), "Near", &paths, 255, 100, &ex);
    ASSERT_NE(nullptr, tc) << "form " << form << "\n" << log_.text();
    EXPECT_EQ(length, DDS_StringSeq_get_length(&paths)) << "the caller's sequence is left as it was";
    DDS_TypeCode *far = DDS_TypeCodeFactory_create_struct_tc(F(), "Far", nullptr, &ex);
    DDS_TypeCode_add_member(far, "a", 0, &DDS_g_tc_double, DDS_MEMBER_FLAG_REQUIRED, &ex);
    DDS_TypeCode *near = DDS_TypeCodeFactory_create_struct_tc(F(), "Near", nullptr, &ex);
    DDS_TypeCode_add_member(near, "far", 0, far, DDS_MEMBER_FLAG_REQUIRED, &ex);
    // Equality reaches into the member type, so it also proves that Far was read from the included
    // file.
    EXPECT_TRUE(DDS_TypeCode_equal(tc, near, &ex)) << "form " << form;
    DDS_TypeCodeFactory_delete_tc(F(), near, &ex);
    DDS_TypeCodeFactory_delete_tc(F(), far, &ex);
    DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
    DDS_StringSeq_finalize(&paths);
  }
}

// Every allocation of the call fails once in turn: null, and nothing left behind.
TEST_F(XmlTypeFactory, AFailedAllocationAnywhereLeavesNothingBehind) {
  const std::string file = path("main.xml");
  const std::string inc = dir_ + "/inc";
  const char *plain[] = {inc.c_str()};
  DDS_StringSeq paths;
  DDS_StringSeq_initialize(&paths);
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&paths, plain, 1));
  // Taken once paths holds its own blocks, which stay in use until the end of the test.
  const int64_t before = blocksInUse();
  int failures = 0;
  bool loaded = false;
  // Each round moves the failure one allocation further on. If the call makes K allocations,
  // countdowns 0 to K-1 each hit one, and K lets it finish untouched and ends the loop. The limit
  // of 20000 only stops a call that never succeeds.
  for (int64_t countdown = 0; countdown < 20000 && !loaded; ++countdown) {
    DDS_ExceptionCode_t ex = 0;
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_tc_from_xml_file(F(), file.c_str(), "Near", &paths, 255, 100, &ex);
    // A countdown that has fired reads -1, the same value that switches it off. It must be read
    // before the next line resets it, or every round would look injected. The reset comes before
    // the deletion and the checks, so no failure can strike there.
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (tc != nullptr) {
      DDS_TypeCodeFactory_delete_tc(F(), tc, &ex);
      // A type code may come back although an allocation failed, if the call can do without it.
      // Such a round does not end the loop; only a load with no failure injected does.
      loaded = !injected;
    } else {
      ++failures;
      EXPECT_TRUE(injected) << "countdown " << countdown;
    }
    ASSERT_EQ(before, blocksInUse()) << "countdown " << countdown << (tc != nullptr ? " loaded" : " failed") << "\n"
                                     << log_.text();
    log_.clear();
  }
  EXPECT_TRUE(loaded);
  // Guards against a test that proves nothing: if the countdown never reached the call, the first
  // round would load and failures would be 0.
  EXPECT_GT(failures, 20);
  // Must precede TearDown, whose baseline was taken before paths existed.
  DDS_StringSeq_finalize(&paths);
}

}  // namespace
