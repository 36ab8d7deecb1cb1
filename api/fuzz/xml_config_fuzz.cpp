// Configuration documents reach the process from files, from ZOVA_QOS_PROFILES and from
// application strings, and single elements from applications. Any of them must parse or fail
// cleanly: a tree that parsed answers every listing and every QoS question, writes itself back into
// a bounded buffer without writing past it, and frees every block it took.
// Input: byte 0 chooses the form of the rest (the text ends at the first zero):
//   0: a document parsed with the built-in document type definition; then the listings, the seven
//      QoS of every profile, a bounded save and the free;
//   1: element text loaded below the library "Fuzz" of one provider holding the built-in profiles;
//      then the element saved and unloaded, and the library made empty again;
//   2: a ZOVA_QOS_PROFILES value loaded by a new provider in an empty working directory (an input
//      with a piece that names an absolute path or holds ".." is skipped: it could open a device).
// KORVANE_FUZZ_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/fuzz/fuzz_quiet_start.h"
#include "api/fuzz/xml_profile_questions.h"
#include "api/xml/qos_provider.h"
#include "api/xml/xml_parser.h"
#include "api/xml/xml_profile.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "xml/object.h"
#include "xml/save_context.h"

namespace {

void require(bool condition) { XmlFuzz_require(condition); }

// Writes through the object's class into a buffer of bufferSize bytes: nothing past it changes.
void saveBounded(DDS_XMLObject *object, uint32_t bufferSize, bool children) {
  std::vector<char> buffer(bufferSize + 16, '\x5A');
  QEXXMLSaveContext context{};
  require(QEXXMLSaveContext_initialize(&context));
  context.outputBuffer = buffer.data();
  context.bufferSize = bufferSize;
  if (children) {
    DDS_XMLObject_save_children(object, &context);
  } else {
    DDS_XMLObject_save(object, &context);
  }
  for (size_t i = bufferSize; i < buffer.size(); ++i) require(buffer[i] == '\x5A');
}

// The libraries and their children by tag, the profiles' QoS on the way.
void walkTree(DDS_XMLObject *root) {
  for (DDS_XMLObject *library = DDS_XMLObject_get_first_child(root); library != nullptr;
       library = DDS_XMLObject_get_next_sibling(library)) {
    require(DDS_XMLObject_get_tag_name(library) != nullptr);
    for (DDS_XMLObject *child = DDS_XMLObject_get_first_child(library); child != nullptr;
         child = DDS_XMLObject_get_next_sibling(child)) {
      const char *tag = DDS_XMLObject_get_tag_name(child);
      if (tag != nullptr && std::strcmp(tag, "qos_profile") == 0 &&
          std::strcmp(DDS_XMLObject_get_tag_name(library), "qos_library") == 0) {
        XmlFuzz_askProfile(reinterpret_cast<DDS_XMLQosProfile *>(child), {nullptr, "T", "Square"});
      }
    }
  }
}

// Every question the provider answers from a loaded tree.
void askProvider(DDS_QosProvider *provider) {
  DDS_StringSeq libraries;
  if (DDS_QosProvider_get_qos_profile_libraries(provider, &libraries) != DDS_RETCODE_OK) return;
  DDS_StringSeq types;
  (void)DDS_QosProvider_get_type_libraries(provider, &types);
  const DDS_Long n = DDS_StringSeq_get_length(&libraries);
  for (DDS_Long i = 0; i < n && i < 8; ++i) {
    const char *library = DDS_StringSeq_get(&libraries, i);
    DDS_StringSeq profiles;
    if (DDS_QosProvider_get_qos_profiles(provider, &profiles, library) != DDS_RETCODE_OK) continue;
    const DDS_Long m = DDS_StringSeq_get_length(&profiles);
    for (DDS_Long j = 0; j < m && j < 8; ++j) {
      const char *profile = DDS_StringSeq_get(&profiles, j);
      DDS_DataWriterQos writer;
      DDS_DataWriterQos_initialize(&writer);
      (void)DDS_QosProvider_get_datawriter_qos_from_profile(provider, &writer, library, profile, "T");
      DDS_DataWriterQos_finalize(&writer);
      DDS_DataReaderQos reader;
      DDS_DataReaderQos_initialize(&reader);
      (void)DDS_QosProvider_get_datareader_qos_from_profile(provider, &reader, library, profile, nullptr);
      DDS_DataReaderQos_finalize(&reader);
    }
  }
  (void)DDS_QosProvider_get_default_participant_qos(provider);
  (void)DDS_QosProvider_get_default_participant_factory_qos(provider, nullptr);
}

DDS_QosProvider *g_provider = nullptr;
std::string g_emptyDirectory;

void parseDocument(const std::string &text, uint8_t sizeByte) {
  DDS_XMLParser *parser = DDS_XMLParser_new(DDS_BOOLEAN_FALSE);
  require(parser != nullptr);
  const char *pieces[] = {text.c_str()};
  DDS_XMLObject *root = DDS_XMLParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr);
  if (root != nullptr) {
    walkTree(root);
    saveBounded(root, 1u + sizeByte * 97u, false);
    DDS_XMLParser_freeDOM(parser, root);
  }
  DDS_XMLParser_delete(parser);
}

void loadElement(const std::string &text, uint8_t sizeByte) {
  const char *name = nullptr;
  if (DDS_QosProvider_load_xml_element(g_provider, &name, "Fuzz", text.c_str()) == DDS_RETCODE_OK &&
      name != nullptr) {
    const std::string loaded = name;
    std::vector<char> buffer(1u + sizeByte * 97u + 16, '\x5A');
    QEXXMLSaveContext context{};
    require(QEXXMLSaveContext_initialize(&context));
    context.outputBuffer = buffer.data();
    context.bufferSize = 1u + sizeByte * 97u;
    (void)DDS_QosProvider_save_xml_element(g_provider, &context, loaded.c_str());
    for (size_t i = context.bufferSize; i < buffer.size(); ++i) require(buffer[i] == '\x5A');
    askProvider(g_provider);
  }
  // What the input added goes with the library, which comes back empty.
  require(DDS_QosProvider_unload_xml_element(g_provider, "Fuzz") == DDS_RETCODE_OK);
  const char *again = nullptr;
  require(DDS_QosProvider_load_xml_element(g_provider, &again, "", "<qos_library name=\"Fuzz\"/>") ==
          DDS_RETCODE_OK);
}

// Whether every piece of a ZOVA_QOS_PROFILES value is one that cannot leave the empty working
// directory: inline documents, or relative paths without "..".
bool confinedList(const std::string &list) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(";|", start);
    if (end == std::string::npos) end = list.size();
    std::string piece = list.substr(start, end - start);
    while (!piece.empty() && (piece.front() == '[' || piece.front() == ' ' || piece.front() == '\t')) {
      piece.erase(0, 1);
    }
    if (piece.rfind("str://", 0) != 0) {
      if (piece.rfind("file://", 0) == 0) piece.erase(0, 7);
      if ((!piece.empty() && piece.front() == '/') || piece.find("..") != std::string::npos) return false;
    } else {
      // An inline document runs to its closing quote; a separator inside it starts no new piece
      // here, so a later path is still checked.
    }
    start = end + 1;
  }
  return true;
}

// The fuzzer's own working directory (where libFuzzer writes its findings) while a provider loads
// in the empty one: a load reads the working directory's documents.
int g_ownDirectory = -1;

struct InEmptyDirectory {
  InEmptyDirectory() { require(chdir(g_emptyDirectory.c_str()) == 0); }
  ~InEmptyDirectory() { require(fchdir(g_ownDirectory) == 0); }
};

void loadEnvironmentList(const std::string &list) {
  if (!confinedList(list)) return;
  InEmptyDirectory empty;
  setenv("ZOVA_QOS_PROFILES", list.c_str(), 1);
  DDS_ProfileQosPolicy policy;
  DDS_QosProvider *provider = DDS_QosProvider_new(&policy);
  require(provider != nullptr);
  if (DDS_QosProvider_load_profilesI(provider, DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK) {
    askProvider(provider);
  }
  DDS_QosProvider_delete(provider);
  unsetenv("ZOVA_QOS_PROFILES");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  unsetenv("ZOVAHOME");
  unsetenv("ZOVA_QOS_PROFILES");
  char pattern[] = "/tmp/xml_config_fuzz_XXXXXX";
  require(mkdtemp(pattern) != nullptr);
  g_emptyDirectory = pattern;
  g_ownDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(g_ownDirectory >= 0);
  std::atexit([] { (void)rmdir(g_emptyDirectory.c_str()); });
  DDS_ProfileQosPolicy policy;
  g_provider = DDS_QosProvider_new(&policy);
  require(g_provider != nullptr);
  {
    InEmptyDirectory empty;
    require(DDS_QosProvider_load_profilesI(g_provider, DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK);
  }
  const char *name = nullptr;
  require(DDS_QosProvider_load_xml_element(g_provider, &name, "", "<qos_library name=\"Fuzz\"/>") ==
          DDS_RETCODE_OK);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);
  text = text.c_str();
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  switch (data[0] % 3) {
    case 0:
      parseDocument(text, data[1]);
      require(QEXOsapiHeap_g_outstandingAllocations.load() == before);
      break;
    case 1:
      // The long-lived provider's parser keeps pooled blocks across inputs, so its count is not
      // compared here; the tree an input added is gone with the library.
      loadElement(text, data[1]);
      break;
    default:
      loadEnvironmentList(text);
      require(QEXOsapiHeap_g_outstandingAllocations.load() == before);
      break;
  }
  return 0;
}
