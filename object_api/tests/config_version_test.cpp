// The object interface's version object: its records, its text against the committed golden text,
// the bounded concatenation its text is built with, and its lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "api/tests/api_log_capture.h"
#include "korvane/object_version.h"

namespace korvane::test {
namespace {

// Checks the version object's text, records and lifetime, and the helper that appends text within
// a limited room. The expected text comes from a data file read here in binary mode, so its bytes
// are compared without newline conversion. A file that can't be opened yields an empty string, not
// an error. The object is shared by the whole process, so each test that gets it also deletes it,
// and the next get_instance then makes a new one.
std::string golden(const char *name) {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ConfigVersion, TextRecordsAndBuildIdentifiers) {
  ZOVAConfigVersion *v = ZOVAConfigVersion::get_instance();
  ASSERT_NE(v, nullptr);
  const std::string expected = golden("version_to_string.txt");
  // An empty result means the golden file was not found or holds nothing; stopping here separates
  // that from a wrong version text.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::string(v->to_string()), expected);
  EXPECT_STREQ(ZOVAConfigVersion::get_cpp_api_build_string(), "ZOVACPP_BUILD_5.3.0.0_20170622T204835Z_QEX_REL");
  EXPECT_STREQ(ZOVAConfigVersion::get_core_build_string(), ZOVA_Config_Version_get_core_build_string());
  EXPECT_STREQ(ZOVAConfigVersion::get_c_api_build_string(), ZOVA_Config_Version_get_api_build_string());
  const DDS_LibraryVersion_t &cpp = v->get_cpp_api_version();
  EXPECT_EQ(cpp.major, 1);
  EXPECT_EQ(cpp.minor, 8);
  EXPECT_EQ(cpp.release, 'a');
  EXPECT_EQ(cpp.build, 0);
  // Addresses are compared, not values: the object must hand out the function interface's own
  // record instead of a copy.
  EXPECT_EQ(&v->get_core_version(), ZOVA_Config_Version_get_core_version());
  EXPECT_EQ(&v->get_c_api_version(), ZOVA_Config_Version_get_api_version());
  const DDS_ProductVersion_t &product = v->get_product_version();
  EXPECT_EQ(product.major, 5);
  EXPECT_EQ(product.minor, 3);
  delete v;
}

TEST(ConfigVersion, OneObjectUntilDeletedThenANewOne) {
  ZOVAConfigVersion *first = ZOVAConfigVersion::get_instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ZOVAConfigVersion::get_instance(), first);
  delete first;
  // The new pointer is not compared with the deleted one, because the allocator may give the same
  // address again.
  ZOVAConfigVersion *second = ZOVAConfigVersion::get_instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ZOVAConfigVersion::get_instance(), second);
  EXPECT_EQ(std::string(second->to_string()), golden("version_to_string.txt"));
  delete second;
}

TEST(ConfigVersionConcat, AppendsWithinTheRoomAndReportsACut) {
  // room is how many characters may still be appended, not counting the terminator, and roomAfter
  // is what the call leaves of it. printed tells whether a cut is reported.
  struct Row {
    const char *start;
    const char *suffix;
    int32_t room;
    bool result;
    const char *text;
    int32_t roomAfter;
    bool printed;
  };
  // In the third row "12345678" meets a room of 5: "12345" is appended, the room drops to 0 and
  // the result is false. In the last row "abc" fills a room of 3 exactly, which is no cut, so the
  // result is true and nothing is printed.
  const Row rows[] = {
      {"ab", "", 0, true, "ab", 0, false},
      {"ab", "cde", 0, false, "ab", 0, true},
      {"", "12345678", 5, false, "12345", 0, true},
      {"x", "abc", 10, true, "xabc", 7, false},
      {"x", "abc", 3, true, "xabc", 0, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.suffix) + " into room " + std::to_string(r.room));
    char text[32] = {};
    std::strcpy(text, r.start);
    int32_t room = r.room;
    ApiLogCapture log;
    // The cut is reported in two places, the message in the log and the details on standard
    // output, so both are captured. Each capture has to end before the next row starts one.
    testing::internal::CaptureStdout();
    const bool result = ZOVAConfigVersion_concat(text, r.suffix, &room);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, r.result);
    EXPECT_STREQ(text, r.text);
    EXPECT_EQ(room, r.roomAfter);
    if (r.printed) {
      EXPECT_TRUE(log.contains("string is too long")) << log.text();
      // Required is the length of the whole suffix and available is the room before the call, so
      // the third row prints 8 and 5. The current string is the text after the cut.
      EXPECT_EQ(out, "    Current string: " + std::string(r.text) + "\n    Required: " +
                         std::to_string(std::strlen(r.suffix)) + "; available: " + std::to_string(r.room) + "\n");
    } else {
      EXPECT_EQ(out, "");
    }
  }
  // No room, or a negative one: refused before anything is appended.
  char text[8] = "ab";
  ApiLogCapture log;
  EXPECT_FALSE(ZOVAConfigVersion_concat(text, "c", nullptr));
  int32_t negative = -1;
  EXPECT_FALSE(ZOVAConfigVersion_concat(text, "c", &negative));
  EXPECT_STREQ(text, "ab");
  // The count of 2 shows that the null and the negative room were each refused by this
  // precondition.
  EXPECT_EQ(log.count("!precondition: remaining == 0 || *remaining < 0"), 2) << log.text();
}

}  // namespace
}  // namespace korvane::test
