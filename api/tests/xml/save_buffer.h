// Test helper: an XML save context over a buffer of fixed size, and the text written into it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "xml/save_context.h"

namespace korvane::test {

struct SaveBuffer {
  explicit SaveBuffer(uint32_t size = 4096) : buffer(size, '\0') {
    QEXXMLSaveContext_initialize(&context);
    context.outputBuffer = buffer.data();
    context.bufferSize = size;
  }
  std::string text() const { return std::string(buffer.data(), std::min<size_t>(context.length, buffer.size())); }
  std::vector<char> buffer;
  QEXXMLSaveContext context{};
};

}  // namespace korvane::test
