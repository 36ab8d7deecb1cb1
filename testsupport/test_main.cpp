// The main of every test program: a child-process mode when asked for one, the tests otherwise.
#include <gtest/gtest.h>

#include "testsupport/child_process.h"

int main(int argc, char **argv) {
  int exitCode = 0;
  if (korvane::test::runChildModeIfRequested(argc, argv, &exitCode)) {
    return exitCode;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
