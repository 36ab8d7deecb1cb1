/*
 * Writes text through a save context with XML's special characters replaced by entities,
 * alternating between plain runs and single escapes.
 */
#include "api/xml/xml_attribute_text.h"

#include <cstring>

namespace {

const char *entityOf(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

}  // namespace

void DDS_XMLHelper_save_escaped_textI(QEXXMLSaveContext *dst, const char *text) {
  // Runs without special characters go out whole; each special character as its entity.
  const char *run = text;
  while (*run != '\0') {
    // For a&b the run is 1 long, so a goes out, then the entity, then b; for && it is 0 and the
    // first print is skipped.
    size_t plain = std::strcspn(run, "\"&'<>");
    if (plain > 0) {
      QEXXMLSaveContext_print(dst, "%.*s", static_cast<int>(plain), run);
      run += plain;
    }
    // The run may have stopped at the terminator, for which entityOf gives null.
    if (*run != '\0') {
      QEXXMLSaveContext_print(dst, "%s", entityOf(*run));
      ++run;
    }
  }
}

void DDS_XMLHelper_save_attribute_textI(QEXXMLSaveContext *dst, const char *text) {
  if (dst == nullptr || text == nullptr || dst->failed) {
    return;
  }
  DDS_XMLHelper_save_escaped_textI(dst, text);
}
