#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/base/version.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_version.h"

namespace {

using korvane::test::ApiLogCapture;

constexpr const char *kCore = "ZOVACORE_BUILD_5.3.0.0_20170622T204835Z_QEX_REL";
constexpr const char *kApi = "ZOVAC_BUILD_5.3.0.0_20170622T204835Z_QEX_REL";

TEST(Version, CoreCopyIsFilledWhateverGetterRunsFirst) {
  // The core copy is asked for first here, before any other getter of this process.
  const DDS_LibraryVersion_t *core = ZOVA_Config_Version_get_core_version();
  EXPECT_EQ(1, core->major);
  EXPECT_EQ(8, core->minor);
  EXPECT_EQ('a', core->release);
  EXPECT_EQ(0, core->build);
  EXPECT_EQ(core, ZOVA_Config_Version_get_core_version());
}

TEST(Version, RecordsAndTextsOfThisBuild) {
  const DDS_LibraryVersion_t *api = ZOVA_Config_Version_get_api_version();
  EXPECT_EQ(1, api->major);
  EXPECT_EQ(8, api->minor);
  EXPECT_EQ('a', api->release);
  EXPECT_EQ(0, api->build);
  EXPECT_EQ(api, ZOVA_Config_Version_get_api_version());

  const DDS_ProductVersion_t *product = ZOVA_Config_Version_get_product_version();
  EXPECT_EQ(5, product->major);
  EXPECT_EQ(3, product->minor);
  EXPECT_EQ(0, product->release);
  EXPECT_EQ(0, product->revision);
  EXPECT_EQ(product, ZOVA_Config_Version_get_product_version());

  EXPECT_STREQ(kApi, ZOVA_Config_Version_get_api_build_string());
  EXPECT_STREQ(kCore, ZOVA_Config_Version_get_core_build_string());
}

TEST(Version, JoinedTextIsCoreLineFeedApiAndAlwaysTheSameBuffer) {
  std::vector<const char *> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = ZOVA_Config_Version_to_string(); });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  for (const char *s : seen) {
    EXPECT_EQ(seen[0], s);
  }
  EXPECT_EQ(std::string(kCore) + "\n" + kApi, seen[0]);
}

// What does not fit into 511 characters is cut, and reported with the text that overflowed.
TEST(Version, JoinCutsAtFiveHundredElevenAndReports) {
  struct Case {
    size_t coreLength;
    size_t apiLength;
    std::string expected;  // of the joined text: "c" * n, "\n", "a" * m
    const char *report;    // null: none
  };
  const std::vector<Case> cases = {
      {10, 10, std::string(10, 'c') + "\n" + std::string(10, 'a'), nullptr},
      {500, 10, std::string(500, 'c') + "\n" + std::string(10, 'a'), nullptr},
      {500, 11, std::string(500, 'c') + "\n" + std::string(10, 'a'), "API version string is too long"},
      {510, 5, std::string(510, 'c') + "\n", "API version string is too long"},
      {511, 5, std::string(511, 'c'), "API version string is too long"},
      {511, 0, std::string(511, 'c'), nullptr},
      {512, 5, std::string(511, 'c'), "core version string is too long"},
      {2000, 5, std::string(511, 'c'), "core version string is too long"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.coreLength << " + " << c.apiLength);
    ApiLogCapture log;
    const std::string core(c.coreLength, 'c');
    const std::string api(c.apiLength, 'a');
    std::vector<char> out(ZOVA_CONFIG_VERSION_STRING_CAPACITY + 16, 'X');
    ZOVA_Config_Version_joinI(out.data(), core.c_str(), api.c_str());
    EXPECT_EQ(c.expected, std::string(out.data()));
    EXPECT_LE(std::strlen(out.data()), ZOVA_CONFIG_VERSION_STRING_CAPACITY - 1);
    // Nothing past the buffer's capacity is touched.
    for (size_t i = ZOVA_CONFIG_VERSION_STRING_CAPACITY; i < out.size(); ++i) {
      ASSERT_EQ('X', out[i]);
    }
    if (c.report != nullptr) {
      EXPECT_EQ(1, log.count(c.report));
      EXPECT_TRUE(log.contains("ZOVA_Config_Version_to_string"));
    } else {
      EXPECT_TRUE(log.all().empty());
    }
  }
}

}  // namespace
