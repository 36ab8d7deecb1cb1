// Test helper: the check a table of refused type documents makes of each row.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_type_test_parser.h"

namespace korvane::test {

// A fresh parser of rows refuses document and logs message; with oneParseError the log also
// holds exactly one parse error.
inline void expectTypeDocumentRefused(const std::vector<XmlTypeClassRow> &rows, const std::string &document,
                                      const char *message, bool oneParseError = false) {
  ApiLogCapture log;
  XmlTypeTestParser parser(rows);
  EXPECT_EQ(parser.parse(document.c_str()), nullptr);
  if (oneParseError) {
    EXPECT_EQ(log.count("Parse error at line"), 1) << log.text();
  }
  EXPECT_TRUE(log.contains(message)) << log.text();
}

}  // namespace korvane::test
