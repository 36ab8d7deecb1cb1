// Test helper: what a save writes, as a string, and whether a saved text is well-formed XML
// once wrapped in a root element.
#pragma once

#include <expat.h>

#include <string>
#include <vector>

#include "xml/save_context.h"

namespace korvane::test {

// Runs save twice, first to count and then into a buffer of exactly that size.
template <typename Save>
std::string savedText(Save save) {
  QEXXMLSaveContext counting;
  QEXXMLSaveContext_initialize(&counting);
  save(&counting);
  std::vector<char> buffer(counting.length + 1u, '\0');
  QEXXMLSaveContext writing;
  QEXXMLSaveContext_initialize(&writing);
  writing.outputBuffer = buffer.data();
  writing.bufferSize = static_cast<uint32_t>(buffer.size());
  save(&writing);
  return std::string(buffer.data(), writing.length);
}

inline bool wellFormedInRoot(const std::string &text) {
  const std::string doc = "<root>\n" + text + "</root>\n";
  XML_Parser p = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

}  // namespace korvane::test
