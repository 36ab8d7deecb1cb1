// QoS profile documents come from files, environment lists and application strings. Any text must
// parse into a tree or fail cleanly, and a tree that parsed must answer every profile question
// and write itself back into a bounded buffer without reading or writing past anything; freeing
// the tree and the parser returns every block they took.
// Input: byte 0 chooses the form (even: the rest is a whole document; odd: the rest is the body of
// a QoS element inside a fixed dds / qos_library / qos_profile frame whose profile has a base
// profile), byte 1 the frame's QoS kind; the text ends at the first zero.
// KORVANE_FUZZ_TEST_FIXTURES: the parser record and its classes come from the tests' fixture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/fuzz/xml_profile_questions.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_profile.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "xml/object.h"
#include "xml/save_context.h"

namespace {

void require(bool condition) { XmlFuzz_require(condition); }

const char *const kKindTags[] = {"participant_qos", "topic_qos",       "publisher_qos",          "subscriber_qos",
                                 "datawriter_qos",  "datareader_qos",  "participant_factory_qos"};

std::string framed(uint8_t kind, const std::string &body) {
  const std::string tag = kKindTags[kind % 7];
  return "<dds><qos_library name=\"L\">"
         "<qos_profile name=\"Base\"><" + tag + "/><datawriter_qos topic_filter=\"T*\"/></qos_profile>"
         "<qos_profile name=\"P\" base_name=\"Base\"><" + tag + ">" + body + "</" + tag + ">"
         "</qos_profile></qos_library></dds>";
}

// The profiles of every library of the tree.
void askEveryProfile(DDS_XMLObject *root) {
  for (QEXXMLObject *library = QEXXMLObject_getFirstChildWithTag(root, "qos_library"); library != nullptr;
       library = QEXXMLObject_getNextSiblingWithTag(library, "qos_library")) {
    for (QEXXMLObject *profile = QEXXMLObject_getFirstChildWithTag(library, "qos_profile"); profile != nullptr;
         profile = QEXXMLObject_getNextSiblingWithTag(profile, "qos_profile")) {
      XmlFuzz_askProfile(reinterpret_cast<DDS_XMLQosProfile *>(profile), {nullptr, "T", "Topic", "*", ""});
    }
  }
}

// The tree written into a buffer that may be too small: the count goes on, the buffer holds a
// terminated prefix.
void saveBounded(DDS_XMLObject *root, uint32_t bufferSize) {
  QEXXMLExtensionClass *extensionClass = QEXXMLObject_getExtensionClass(root);
  if (extensionClass == nullptr || extensionClass->save == nullptr) {
    return;
  }
  std::vector<char> buffer(bufferSize + 16, '\x5A');
  QEXXMLSaveContext context{};
  require(QEXXMLSaveContext_initialize(&context));
  context.outputBuffer = buffer.data();
  context.bufferSize = bufferSize;
  extensionClass->save(root, &context);
  for (size_t i = bufferSize; i < buffer.size(); ++i) {
    require(buffer[i] == '\x5A');
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);
  text = text.c_str();
  const std::string document = (data[0] & 1) != 0 ? framed(data[1], text) : text;

  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  DDS_XMLParser *parser = korvane::test::XmlQosParser_create((data[0] & 2) != 0);
  require(parser != nullptr);
  DDS_XMLObject *root = korvane::test::XmlQosParser_parseString(parser, document.c_str());
  if (root != nullptr) {
    askEveryProfile(root);
    saveBounded(root, 1u + (data[1] >> 3) * 97u);
    saveBounded(root, 1u << 20);
    korvane::test::XmlQosParser_freeTree(parser, root);
  }
  korvane::test::XmlQosParser_destroy(parser);
  require(QEXOsapiHeap_g_outstandingAllocations.load() == before);
  return 0;
}
