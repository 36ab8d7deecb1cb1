// qos_provider_demo: the QoS provider loading every source of profile documents in its fixed
// order and answering from the result. It makes a temporary directory T holding an installation
// document (and an unversioned one that the versioned one shadows), two documents named by
// ZOVA_QOS_PROFILES (the first as the found alternative of a group), the two working-directory
// documents, a document named by the policy's url_profile and one given as its string_profile;
// each adds one profile, named after its source, to the library "Demo". It prints the documents
// as they load, the libraries, the Demo profiles in load order, two writer QoS saved against the
// defaults, and an element loaded below Demo with its saved text. T is printed as "T".
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/qos/datawriter_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_log.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_string_seq.h"
#include "platform/log.h"
#include "xml/save_context.h"

namespace {

// Empty until run has created the directory. masked reads it on each call, so log text and printed
// paths come out the same in every run.
std::string g_tempDir;
// Filled by captureLog while the provider loads, and printed by run afterwards in the order of
// arrival.
std::vector<std::string> g_loading;

// The text with every occurrence of the temporary directory shown as "T".
std::string masked(std::string text) {
  // An empty search text is found at every position, so the loop below would keep inserting "T"
  // without end.
  if (g_tempDir.empty()) return text;
  // The replacement is one character long, so the search goes on right behind it at at + 1. A path
  // to env_a.xml in the directory becomes "T/env_a.xml".
  for (size_t at = text.find(g_tempDir); at != std::string::npos; at = text.find(g_tempDir, at + 1)) {
    text.replace(at, g_tempDir.size(), "T");
  }
  return text;
}

// Keeps the "Loading : ..." lines of the log and passes errors on to standard error.
int captureLog(const char *text) {
  if (text == nullptr) return 0;
  const std::string line(text);
  if (line.find("Loading : ") != std::string::npos) {
    // Whatever the log puts before the marker is cut off.
    g_loading.push_back(masked(line.substr(line.find("Loading : "))));
  } else {
    std::fputs(masked(line).c_str(), stderr);
  }
  return 0;
}

// The stream does not create directories, so the parents are made first. A file that cannot be
// opened or written gives false, while a directory that cannot be made raises an exception.
bool writeFile(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// Expects complete lines of profile elements. Each document opens the same library name, so the
// profiles from all sources end up listed under one library.
std::string demoDocument(const std::string &profiles) {
  return "<dds>\n  <qos_library name=\"Demo\">\n" + profiles + "  </qos_library>\n</dds>\n";
}

// The name goes into the attribute unescaped, so it must not contain XML special characters.
std::string profile(const char *name) { return std::string("    <qos_profile name=\"") + name + "\"/>\n"; }

void printNames(const char *title, DDS_StringSeq *names) {
  std::printf("%s:\n", title);
  const DDS_Long n = DDS_StringSeq_get_length(names);
  for (DDS_Long i = 0; i < n; ++i) {
    std::printf("  %s\n", DDS_StringSeq_get(names, i));
  }
}

// A save context writing into buffer.
void bufferContext(QEXXMLSaveContext *context, std::vector<char> *buffer, int32_t depth) {
  QEXXMLSaveContext_initialize(context);
  // The context keeps a bare pointer into the vector, so the vector must not be resized or
  // destroyed while the context is in use.
  context->outputBuffer = buffer->data();
  context->bufferSize = static_cast<uint32_t>(buffer->size());
  context->depth = depth;
}

std::string contextText(const QEXXMLSaveContext &context, const std::vector<char> &buffer) {
  // The cap keeps the read inside the buffer if the context reports more than fits: a length of
  // 70000 with the 65536 bytes used here gives 65536.
  return std::string(buffer.data(), std::min<size_t>(context.length, buffer.size()));
}

// Asks the provider for the profile's writer QoS and prints only how it differs from the defaults.
// Both QoS objects are finalized whether or not the lookup succeeds, and the result tells run to
// set its status.
bool printWriterQos(DDS_QosProvider *provider, const char *library, const char *profileName) {
  DDS_DataWriterQos qos;
  DDS_DataWriterQos defaults;
  DDS_DataWriterQos_initialize(&qos);
  DDS_DataWriterQos_initialize(&defaults);
  DDS_DataWriterQos_get_defaultI(&defaults);
  const DDS_ReturnCode_t rc =
      DDS_QosProvider_get_datawriter_qos_from_profile(provider, &qos, library, profileName, nullptr);
  std::printf("writer QoS of %s::%s (%d), against the defaults:\n", library, profileName, static_cast<int>(rc));
  if (rc == DDS_RETCODE_OK) {
    std::vector<char> buffer(1 << 16, '\0');
    QEXXMLSaveContext context;
    bufferContext(&context, &buffer, 1);
    DDS_DataWriterQos_save(&qos, &defaults, &context);
    std::fputs(masked(contextText(context, buffer)).c_str(), stdout);
  }
  DDS_DataWriterQos_finalize(&defaults);
  DDS_DataWriterQos_finalize(&qos);
  return rc == DDS_RETCODE_OK;
}

// Prepares files, environment and working directory before the provider exists, because these are
// the sources it loads from. Once the provider is there, a failed step sets status and the run
// goes on to the cleanup.
int run() {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/qos_provider_demo_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_tempDir = pattern;
  const std::string t = g_tempDir;
  // The && chain stops at the first file that cannot be written. The last document also defines
  // FactoryStateData, which builds on a built-in profile and sets a depth of 8 and a lifespan of
  // 30 s, so its saved text can show inherited and own values.
  bool written = writeFile(t + "/home/resource/qos_profiles_5.3.0/xml/ZOVA_QOS_PROFILES.xml",
                           demoDocument(profile("Resource"))) &&
                 writeFile(t + "/home/resource/qos_profiles/xml/ZOVA_QOS_PROFILES.xml",
                           demoDocument(profile("Unversioned"))) &&
                 writeFile(t + "/env_a.xml", demoDocument(profile("EnvA"))) &&
                 writeFile(t + "/env_b.xml", demoDocument(profile("EnvB"))) &&
                 writeFile(t + "/work/ZOVA_QOS_PROFILES.xml", demoDocument(profile("CwdZova"))) &&
                 writeFile(t + "/work/USER_QOS_PROFILES.xml", demoDocument(profile("CwdUser"))) &&
                 writeFile(t + "/url.xml",
                           demoDocument(profile("Url") +
                                        "    <qos_profile name=\"FactoryStateData\" "
                                        "base_name=\"BuiltinQosLibExp::Generic.KeepLastReliable.TransientLocal\">\n"
                                        "      <datawriter_qos>\n"
                                        "        <history><depth>8</depth></history>\n"
                                        "        <lifespan><duration><sec>30</sec><nanosec>0</nanosec></duration>"
                                        "</lifespan>\n"
                                        "      </datawriter_qos>\n"
                                        "    </qos_profile>\n"));
  if (!written) {
    std::fprintf(stderr, "qos_provider_demo: cannot write the documents in %s\n", t.c_str());
    return 1;
  }
  setenv("ZOVAHOME", (t + "/home").c_str(), 1);
  // Brackets group alternatives separated by "|", and a semicolon separates documents. missing.xml
  // is never written, so the group has to fall through to env_a.xml.
  const std::string list = "[" + t + "/missing.xml|file://" + t + "/env_a.xml];" + t + "/env_b.xml";
  setenv("ZOVA_QOS_PROFILES", list.c_str(), 1);
  // The two working-directory documents are found only from here. The other paths are absolute and
  // are not affected.
  if (chdir((t + "/work").c_str()) != 0) {
    std::perror("chdir");
    return 1;
  }
  std::printf("ZOVA_QOS_PROFILES=%s\n", masked(list).c_str());

  DDS_ProfileQosPolicy policy;
  const std::string url = "file://" + t + "/url.xml";
  const std::string text = demoDocument(profile("String"));
  // These arrays only borrow the characters of url and text, which stay alive until run returns.
  const char *urls[] = {url.c_str()};
  const char *texts[] = {text.c_str()};
  if (!DDS_StringSeq_from_string_array(&policy.url_profile, urls, 1) ||
      !DDS_StringSeq_from_string_array(&policy.string_profile, texts, 1)) {
    std::fprintf(stderr, "qos_provider_demo: cannot fill the policy\n");
    return 1;
  }
  std::printf("url_profile=%s\n", masked(url).c_str());

  // The hook has to be in place before the provider is made, or early loading lines would be
  // missed.
  QEXLog_setOutputFunction(&captureLog);
  DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING);
  DDS_QosProvider *provider = DDS_QosProvider_new(&policy);
  if (provider == nullptr) return 1;
  int status = 0;
  DDS_StringSeq names;
  const DDS_ReturnCode_t loaded = DDS_QosProvider_get_qos_profile_libraries(provider, &names);
  // Printed only after the libraries were requested, so documents loaded in either of the two
  // provider calls are included.
  for (const std::string &line : g_loading) std::fputs(line.c_str(), stdout);
  if (loaded != DDS_RETCODE_OK) {
    std::printf("load failed (%d)\n", static_cast<int>(loaded));
    status = 1;
  } else {
    printNames("libraries", &names);
    DDS_StringSeq profiles;
    if (DDS_QosProvider_get_qos_profiles(provider, &profiles, "Demo") == DDS_RETCODE_OK) {
      printNames("profiles of Demo", &profiles);
    } else {
      status = 1;
    }
    if (!printWriterQos(provider, "BuiltinQosLibExp", "Pattern.Status")) status = 1;
    if (!printWriterQos(provider, "Demo", "FactoryStateData")) status = 1;

    // The base name has no library prefix. The element is loaded into Demo, which already holds
    // FactoryStateData from the url document.
    const char *element =
        "<qos_profile name=\"Loaded\" base_name=\"FactoryStateData\">"
        "<datareader_qos><history><depth>4</depth></history></datareader_qos>"
        "</qos_profile>";
    const char *fullName = nullptr;
    const DDS_ReturnCode_t rc = DDS_QosProvider_load_xml_element(provider, &fullName, "Demo", element);
    std::printf("load_xml_element below Demo: %d, %s\n", static_cast<int>(rc), fullName == nullptr ? "-" : fullName);
    if (rc == DDS_RETCODE_OK && fullName != nullptr) {
      std::vector<char> buffer(1 << 16, '\0');
      QEXXMLSaveContext context;
      bufferContext(&context, &buffer, 0);
      // The name is copied before the provider is called again, so the save does not depend on how
      // long the provider's pointer stays valid.
      const std::string saved = fullName;
      const DDS_ReturnCode_t saveRc = DDS_QosProvider_save_xml_element(provider, &context, saved.c_str());
      std::printf("saved (%d):\n%s", static_cast<int>(saveRc), masked(contextText(context, buffer)).c_str());
      if (saveRc != DDS_RETCODE_OK) status = 1;
    } else {
      status = 1;
    }
  }
  // Deleted while the hook is still installed, so messages from the deletion also pass through
  // captureLog.
  DDS_QosProvider_delete(provider);
  QEXLog_setOutputFunction(nullptr);
  std::error_code ignored;
  // Leaves the directory tree before removing it, because the working directory lies inside. A
  // failed removal goes into ignored and does not change the status.
  if (chdir("/") != 0) status = 1;
  std::filesystem::remove_all(t, ignored);
  return status;
}

}  // namespace

int main() { return run(); }
