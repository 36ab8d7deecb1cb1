// The test-only stand-ins of the function and object interfaces (api/tests/doubles/ and
// object_api/tests/doubles/) must go as soon as a layer library defines the real function
// (testsupport/doubles_check.h). Either folder may be empty or gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/doubles_check.h"

namespace {

TEST(InterfaceDoubles, NoDoubleIsAlsoDefinedInALayerLibrary) {
  const std::filesystem::path root = std::filesystem::path(KORVANE_TEST_DATA_DIR).parent_path().parent_path().parent_path();
  korvane::test::expectNoDoubleDefinedInALayer(
      {korvane::test::doublesFolder(root, "api"), korvane::test::doublesFolder(root, "object_api")},
      {"platform", "presentation", "api"});
}

}  // namespace
