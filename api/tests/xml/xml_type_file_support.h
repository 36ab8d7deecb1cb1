// Test helper for type files: a private scratch directory with files written by the test, and a
// type-file parser whose trees are freed with it; heap blocks are counted across each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_parser.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_xml_object.h"
#include "platform/file_utility.h"
#include "platform/heap_monitor.h"

namespace korvane::test {

inline int64_t typeFileHeapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// Heap monitoring, turned on once for the test program.
inline const bool g_typeFileHeapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

class XmlTypeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_typeFileHeapMonitoring);
    char path[QEXOsapiUtility_TEMP_PATH_SIZE] = {};
    ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(path));
    dir_ = path;
    blocksBefore_ = typeFileHeapBlocksInUse();
  }
  void TearDown() override {
    freeTree();
    if (parser_ != nullptr) DDS_XMLTypeCodeParser_delete(parser_);
    parser_ = nullptr;
    EXPECT_EQ(typeFileHeapBlocksInUse(), blocksBefore_) << "the trees and the parsers leave no block behind";
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (::unlink(it->c_str()) != 0) ::rmdir(it->c_str());
    }
    ::rmdir(dir_.c_str());
  }

  // Writes text as dir/name (a subdirectory is made for a name holding "/"); the full path.
  std::string write(const std::string &name, const std::string &text) {
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      const std::string sub = dir_ + "/" + name.substr(0, slash);
      if (::mkdir(sub.c_str(), 0700) == 0) made_.push_back(sub);
    }
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    made_.push_back(path);
    return path;
  }
  std::string subdir(const std::string &name) {
    const std::string path = dir_ + "/" + name;
    if (::mkdir(path.c_str(), 0700) == 0) made_.push_back(path);
    return path;
  }
  std::string fifo(const std::string &name) {
    const std::string path = dir_ + "/" + name;
    if (::mkfifo(path.c_str(), 0600) == 0) made_.push_back(path);
    return path;
  }

  // The parser, made on first use with the include paths given (kept alive by the test).
  DDS_XMLTypeCodeParser *parser(const std::vector<std::string> &includePaths = {}) {
    if (parser_ == nullptr) {
      paths_ = includePaths;
      pathPointers_.clear();
      for (const std::string &p : paths_) pathPointers_.push_back(p.c_str());
      pathPointers_.push_back(nullptr);
      parser_ = DDS_XMLTypeCodeParser_new(255, 100, paths_.empty() ? nullptr : pathPointers_.data(), nullptr);
    }
    return parser_;
  }
  DDS_XMLObject *parseFile(const std::string &path) {
    freeTree();
    if (parser() == nullptr) return nullptr;
    root_ = DDS_XMLTypeCodeParser_parse_from_file(parser_, nullptr, 0, path.c_str(), nullptr, nullptr);
    return root_;
  }
  DDS_XMLObject *parseText(const std::string &text) {
    freeTree();
    if (parser() == nullptr) return nullptr;
    const char *pieces[] = {text.c_str()};
    root_ = DDS_XMLTypeCodeParser_parse_from_string(parser_, nullptr, 0, pieces, 1, nullptr, nullptr);
    return root_;
  }
  void freeTree() {
    if (root_ != nullptr && parser_ != nullptr) DDS_XMLTypeCodeParser_freeDOM(parser_, root_);
    root_ = nullptr;
  }
  DDS_XMLObject *lookup(const char *name) { return root_ == nullptr ? nullptr : DDS_XMLObject_lookup(root_, name); }
  DDS_TypeCode *typeCode(const char *name) {
    DDS_XMLObject *object = lookup(name);
    return object == nullptr ? nullptr : DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(object));
  }
  // Names of the root's children in document order, with their tags ("struct:A").
  std::vector<std::string> children(DDS_XMLObject *object) {
    std::vector<std::string> names;
    for (DDS_XMLObject *child = DDS_XMLObject_get_first_child(object); child != nullptr;
         child = DDS_XMLObject_get_next_sibling(child)) {
      names.push_back(std::string(DDS_XMLObject_get_tag_name(child)) + ":" + DDS_XMLObject_get_name(child));
    }
    return names;
  }

  ApiLogCapture log_;
  std::string dir_;
  DDS_XMLTypeCodeParser *parser_ = nullptr;
  DDS_XMLObject *root_ = nullptr;
  int64_t blocksBefore_ = 0;

 private:
  std::vector<std::string> made_;
  std::vector<std::string> paths_;
  std::vector<const char *> pathPointers_;
};

// A type file holding body inside its types element.
inline std::string typeFile(const std::string &body) { return "<types>\n" + body + "\n</types>\n"; }

}  // namespace korvane::test
