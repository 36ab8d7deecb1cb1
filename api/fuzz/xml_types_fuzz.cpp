// Type files come from disk and from application strings. Any text must parse into a tree or fail
// cleanly; the type of every top-level definition of a tree that parsed can be walked; freeing
// the tree and the parser returns every block they took. Includes resolve against one scratch
// directory that holds two small type files (one of which includes the other).
// Input: the whole text of a type file, up to its first zero byte.
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_parser.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_xml_object.h"
#include "platform/file_utility.h"
#include "platform/heap.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

char g_directory[QEXOsapiUtility_TEMP_PATH_SIZE];
std::string g_files[2];

void removeScratch() {
  for (const std::string &file : g_files) {
    if (!file.empty()) ::unlink(file.c_str());
  }
  if (g_directory[0] != '\0') ::rmdir(g_directory);
}

void writeFile(int index, const char *name, const char *text) {
  g_files[index] = std::string(g_directory) + "/" + name;
  FILE *file = std::fopen(g_files[index].c_str(), "wb");
  require(file != nullptr);
  require(std::fputs(text, file) >= 0);
  require(std::fclose(file) == 0);
}

const char *const kTypeTags[] = {"struct", "valuetype", "sparse_valuetype", "union", "enum"};

bool isTypeTag(const char *tag) {
  for (const char *typeTag : kTypeTags) {
    if (tag != nullptr && std::string(tag) == typeTag) return true;
  }
  return false;
}

// Every type definition of the tree, modules entered: its type code, its name, its members.
void walkTypes(DDS_XMLObject *object, int depth) {
  for (DDS_XMLObject *child = DDS_XMLObject_get_first_child(object); child != nullptr;
       child = DDS_XMLObject_get_next_sibling(child)) {
    const char *tag = DDS_XMLObject_get_tag_name(child);
    if (tag != nullptr && std::string(tag) == "module" && depth < 200) {
      walkTypes(child, depth + 1);
    } else if (isTypeTag(tag)) {
      DDS_TypeCode *typeCode = DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(child));
      if (typeCode == nullptr) continue;
      DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
      (void)DDS_TypeCode_kind(typeCode, &ex);
      (void)DDS_TypeCode_name(typeCode, &ex);
      DDS_UnsignedLong count = DDS_TypeCode_member_count(typeCode, &ex);
      for (DDS_UnsignedLong i = 0; ex == DDS_EXCEPTION_NONE && i < count && i < 1000; ++i) {
        (void)DDS_TypeCode_member_name(typeCode, i, &ex);
      }
      ex = DDS_EXCEPTION_NONE;
      (void)DDS_TypeCode_equal(typeCode, typeCode, &ex);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  require(QEXOsapiUtility_createTempDirectory(g_directory));
  writeFile(0, "base.xml",
            "<types><enum name=\"Color\"><enumerator name=\"RED\"/><enumerator name=\"GREEN\" value=\"4\"/></enum>"
            "<struct name=\"Point\"><member name=\"x\" type=\"long\" key=\"true\"/>"
            "<member name=\"c\" type=\"nonBasic\" nonBasicTypeName=\"Color\"/></struct></types>\n");
  writeFile(1, "more.xml",
            "<types><include file=\"base.xml\"/><module name=\"Extra\"><const name=\"N\" type=\"long\" value=\"3\"/>"
            "<struct name=\"Line\"><member name=\"p\" type=\"nonBasic\" nonBasicTypeName=\"Point\" "
            "arrayDimensions=\"N\"/></struct></module></types>\n");
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 16)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();

  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  const char *includePaths[] = {g_directory, nullptr};
  DDS_XMLTypeCodeParser *parser = DDS_XMLTypeCodeParser_new(255, 100, includePaths, nullptr);
  require(parser != nullptr);
  const char *pieces[] = {text.c_str()};
  DDS_XMLObject *root = DDS_XMLTypeCodeParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr, nullptr);
  if (root != nullptr) {
    walkTypes(root, 0);
    DDS_XMLTypeCodeParser_freeDOM(parser, root);
  }
  DDS_XMLTypeCodeParser_delete(parser);
  require(QEXOsapiHeap_g_outstandingAllocations.load() == before);
  return 0;
}
