// Test helper: a save context writing into a buffer of its own, the text written so far, and the
// element names of that text in the order their opening tags appear.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "xml/save_context.h"

namespace korvane::test {

struct SaveBuffer {
  // depth: the context's starting indentation level; size: the buffer's room in bytes.
  explicit SaveBuffer(int32_t depth = 0, uint32_t size = 1 << 16) : buffer(size, '\0') {
    QEXXMLSaveContext_initialize(&context);
    context.outputBuffer = buffer.data();
    context.bufferSize = size;
    context.depth = depth;
  }
  std::string text() const { return std::string(buffer.data(), std::min<size_t>(context.length, buffer.size())); }
  // Opening tags in order (closing tags are left out).
  std::vector<std::string> elements() const {
    std::vector<std::string> names;
    const std::string t = text();
    for (size_t i = t.find('<'); i != std::string::npos; i = t.find('<', i + 1)) {
      if (i + 1 < t.size() && t[i + 1] == '/') continue;
      const size_t end = t.find_first_of("> ", i);
      names.push_back(t.substr(i + 1, end - i - 1));
    }
    return names;
  }
  std::vector<char> buffer;
  QEXXMLSaveContext context{};
};

}  // namespace korvane::test
