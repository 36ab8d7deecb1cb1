// Test helpers of the policy tests: the one-line check of a refusal and a save context over a
// buffer whose text a test compares.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "xml/save_context.h"

namespace korvane::test {

// Exactly one line was logged, and it holds "<method>:<text>".
inline void expectOneLine(const ApiLogCapture &log, const std::string &method, const std::string &text) {
  const std::vector<std::string> lines = log.all();
  ASSERT_EQ(lines.size(), 1u) << log.text();
  EXPECT_NE(lines[0].find(method + ":" + text), std::string::npos) << lines[0];
}

// A save context writing into a buffer of its own.
struct SavedText {
  SavedText() : buffer(8192, '\0') {
    QEXXMLSaveContext_initialize(&context);
    context.outputBuffer = buffer.data();
    context.bufferSize = static_cast<uint32_t>(buffer.size());
  }
  std::string text() const { return std::string(buffer.data(), context.length); }
  std::vector<char> buffer;
  QEXXMLSaveContext context{};
};

}  // namespace korvane::test
