// factory_demo: the participant factory and its process-wide companions from the first
// get_instance to the last finalize. ZOVA_QOS_PROFILES names the document given as the first
// argument (a library "QEXExampleQosLibrary" whose default-marked profile FactoryStateData is based
// on a built-in profile, and a library "Other"); the home and working directories are a temporary
// directory T of their own. It prints: the factory seen from two threads, the libraries and their
// profiles, FactoryStateData's participant QoS, the default participant QoS before and after it is
// set from a profile, a library added as an XML element, the factory QoS change refused once a
// worker exists, a file set rotating, the GUID words of a made-up host, the wait-set globals of two
// factory records, and at the end that finalize leaves no thread and no block behind.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "api/base/async_waitset_globals.h"
#include "api/base/logger_device.h"
#include "api/domain/participant_factory.h"
#include "api/domain/rtps_app_id_generator.h"
#include "api/qos/participant_qos.h"
#include "api/tests/domain/one_adapter_host.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_log.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/save_context.h"

namespace {

// Empty until run() has made the directory. It is assigned once, before the log hook is installed
// and before the two threads start, and is only read after that, so masked() needs no lock.
std::string g_tempDir;

// The text with every occurrence of the temporary directory shown as "T".
std::string masked(std::string text) {
  // An empty search string matches at every position, so without this return the loop below would
  // insert one "T" after another and never end.
  if (g_tempDir.empty()) return text;
  // Searching again from at + 1 steps just past the single "T" put in, so replaced text is not
  // scanned twice. With the directory /tmp/factory_demo_ab12cd,
  // "/tmp/factory_demo_ab12cd/log1.txt" becomes "T/log1.txt".
  for (size_t at = text.find(g_tempDir); at != std::string::npos; at = text.find(g_tempDir, at + 1)) {
    text.replace(at, g_tempDir.size(), "T");
  }
  return text;
}

// Log lines go to standard error, where the golden output does not see them.
int logToStderr(const char *text) {
  if (text != nullptr) std::fputs(masked(text).c_str(), stderr);
  return 0;
}

// Borrows the sequence: the strings are read in place, and the caller still has to finalize it. An
// empty sequence prints the title and colon alone.
void printNames(const char *title, DDS_StringSeq *names) {
  std::printf("%s:", title);
  const DDS_Long n = DDS_StringSeq_get_length(names);
  for (DDS_Long i = 0; i < n; ++i) {
    std::printf(" %s", DDS_StringSeq_get(names, i));
  }
  std::printf("\n");
}

// The properties every participant QoS of this host carries (name, process, times): they differ
// from run to run, and the output shows the QoS without them.
void dropSystemInformation(DDS_DomainParticipantQos *qos) {
  for (const char *name : {"hostname", "process_id", "username", "executable_filepath", "target",
                           "creation_timestamp", "execution_timestamp"}) {
    const std::string full = std::string("dds.sys_info.") + name;
    // Repeats until the helper returns something other than OK, so a name that occurs more than
    // once is removed completely and one that is absent ends the loop at the first call.
    while (DDS_PropertyQosPolicyHelper_remove_property(&qos->property, full.c_str()) == DDS_RETCODE_OK) {
    }
  }
}

// The participant QoS saved against the built-in defaults.
void printParticipantQos(const char *title, const DDS_DomainParticipantQos *qos) {
  DDS_DomainParticipantQos shown;
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&shown);
  DDS_DomainParticipantQos_initialize(&defaults);
  DDS_DomainParticipantQos_get_defaultI(&defaults);
  // Works on a copy because the system properties are stripped next and the caller's QoS must keep
  // its own. The same names are dropped from both sides, so they cannot show up as a difference.
  DDS_DomainParticipantQos_copy(&shown, qos);
  dropSystemInformation(&shown);
  dropSystemInformation(&defaults);
  // 131072 zeroed bytes that the save writes into. The context holds only a pointer to them, so
  // the vector must stay alive and must not be resized until the text has been taken out.
  std::vector<char> buffer(1 << 17, '\0');
  QEXXMLSaveContext context;
  QEXXMLSaveContext_initialize(&context);
  context.outputBuffer = buffer.data();
  context.bufferSize = static_cast<uint32_t>(buffer.size());
  context.depth = 1;
  DDS_DomainParticipantQos_save(&shown, &defaults, &context);
  std::printf("%s, against the defaults:\n", title);
  // The length is capped at the buffer size, so the string cannot read beyond the vector whatever
  // length the context reports.
  const std::string text(buffer.data(), std::min<size_t>(context.length, buffer.size()));
  // Empty text means the save found nothing that differs from the defaults. The temporary made by
  // masked() lives until the end of the full statement, so its c_str() is valid while fputs runs.
  std::fputs(text.empty() ? "  (the defaults)\n" : masked(text).c_str(), stdout);
  DDS_DomainParticipantQos_finalize(&defaults);
  DDS_DomainParticipantQos_finalize(&shown);
}

// Prints nothing when the QoS cannot be fetched and returns false, which run() turns into exit
// status 1. The local QoS is finalized on both paths.
bool printDefaultParticipantQos(DDS_DomainParticipantFactory *factory, const char *title) {
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  const DDS_ReturnCode_t rc = DDS_DomainParticipantFactory_get_default_participant_qos(factory, &qos);
  if (rc == DDS_RETCODE_OK) printParticipantQos(title, &qos);
  DDS_DomainParticipantQos_finalize(&qos);
  return rc == DDS_RETCODE_OK;
}

// "(none)" marks a file that could not be opened, and linesOf() tests for that exact text. A file
// that exists but is empty gives an empty string instead, which linesOf() reports as 0 bytes.
std::string fileText(const std::string &path) {
  std::ifstream in(path);
  if (!in) return "(none)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Which file of the set holds which line: each file's lines by their first character.
std::string linesOf(const std::string &path) {
  const std::string text = fileText(path);
  if (text == "(none)") return text;
  std::string out;
  // Each pass takes the first character of one line and jumps behind its newline. Two 60-byte
  // lines of 2s and 3s have newlines at 59 and 119, so at goes 0, 60, 120 and the result is "2,3
  // (120 bytes)". A last line without a newline is still counted, and then the break ends the
  // loop.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (!out.empty()) out += ",";
    out += text.substr(at, 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out + " (" + std::to_string(text.size()) + " bytes)";
}

bool fileSet() {
  const std::string prefix = g_tempDir + "/log";
  ZOVA_Config_FileSetLoggerDevice *device =
      ZOVA_Config_FileSetLoggerDevice_new(prefix.c_str(), ".txt", 100, 2, DDS_BOOLEAN_TRUE);
  if (device == nullptr) {
    std::printf("file set: not created\n");
    return false;
  }
  std::printf("file set: capacity 100, two files\n");
  for (char line : {'1', '2', '3'}) {
    // 59 characters and a newline make 60 bytes. One line fits the capacity of 100 but a second
    // would bring the file to 120, so every further line puts the limit to the test.
    const std::string text = std::string(59, line) + "\n";
    const ZOVA_Config_LogMessage message = {text.c_str(), ZOVA_CONFIG_LOG_LEVEL_ERROR, DDS_BOOLEAN_FALSE};
    // The device is driven through the function pointers of its base part, which take the address
    // of that base. The message only points into text, which lives until the end of this pass. The
    // file number is read after the write, so it reflects any switch this line caused.
    device->_parent.write(&device->_parent, &message);
    std::printf("  line %c (60 bytes) into file %u\n", line, device->_currentFileNumber);
  }
  // Closed before the files are read back, so the listing shows what the device finally left on
  // disk.
  device->_parent.close(&device->_parent);
  std::printf("  file 1: %s\n", linesOf(prefix + "1.txt").c_str());
  std::printf("  file 2: %s\n", linesOf(prefix + "2.txt").c_str());
  // Asked for although the set is limited to two files: a file that is not there prints as
  // "(none)", so an extra one would be visible.
  std::printf("  file 3: %s\n", linesOf(prefix + "3.txt").c_str());
  return true;
}

void guidWords() {
  // Set up before the generator is created. As a local it is destroyed on return, after the
  // generator has been deleted, so the made-up adapter is in place for the generator's whole life.
  korvane::test::FakeInterfaces interfaces;
  korvane::test::addOneAdapterHost(interfaces);
  DDS_RtpsAppIdGenerator *generator = DDS_RtpsAppIdGenerator_newI();
  if (generator == nullptr) {
    std::printf("GUID words: no generator\n");
    return;
  }
  const uint32_t pid = static_cast<uint32_t>(getpid());
  std::printf("GUID words of 10.1.2.3, 00-1A-2B-3C-4D-5E:\n");
  // The process id changes from run to run, so only the result of the comparison is printed, not
  // the number.
  std::printf("  FROM_IP host 0x%08X, application is the process id: %s\n",
              DDS_RtpsAppIdGenerator_get_host_id(generator),
              DDS_RtpsAppIdGenerator_get_app_id(generator) == pid ? "yes" : "no");
  // Two statements rather than two arguments of one printf: the order in which arguments are
  // evaluated is unspecified, and the first and second instance could then be swapped in the
  // output.
  const uint32_t first = DDS_RtpsAppIdGenerator_generate_rtps_instance_id(generator);
  const uint32_t second = DDS_RtpsAppIdGenerator_generate_rtps_instance_id(generator);
  std::printf("  instances %u then %u\n", first, second);
  std::printf("  FROM_MAC host 0x%08X, application 0x%08X\n",
              DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(generator),
              DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(generator));
  const uint32_t fromAppId = DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(generator);
  // The word is rebuilt from the process id and its own low byte, so "yes" means its upper 24 bits
  // equal the low 24 bits of the process id. For process id 4660 (0x1234) and low byte 0x01 the
  // expected word is 0x00123401.
  std::printf("  from the application id: (pid << 8) | 0x%02X: %s\n", fromAppId & 0xFFu,
              fromAppId == ((pid << 8) | (fromAppId & 0xFFu)) ? "yes" : "no");
  std::printf("  compose_participant_key(4660, 2) = %u\n", DDS_RtpsAppIdGenerator_compose_participant_key(4660, 2));
  DDS_RtpsAppIdGenerator_delete(generator);
}

// Called after finalize_instance, so the two records made here are the ones the globals depend on.
// They should be shared by both records, survive the first deletion and disappear with the second.
void waitSetGlobals() {
  DDS_DomainParticipantFactory *a = DDS_DomainParticipantFactory_newI(nullptr);
  DDS_AsyncWaitSetGlobals *ofFirst = DDS_AsyncWaitSetGlobals_get_instance();
  DDS_DomainParticipantFactory *b = DDS_DomainParticipantFactory_newI(nullptr);
  DDS_AsyncWaitSetGlobals *shared = DDS_AsyncWaitSetGlobals_get_instance();
  std::printf("two factory records: %s, one wait-set globals: %s\n", a != nullptr && b != nullptr ? "made" : "failed",
              shared != nullptr && shared == ofFirst ? "yes" : "no");
  // The deletion is stored in its own statement so that it has finished before get_instance is
  // asked in the printf; as arguments of one call the two could run in either order.
  const DDS_ReturnCode_t first = DDS_DomainParticipantFactory_deleteI(a);
  std::printf("  after deleting the first: %d, globals %s\n", static_cast<int>(first),
              DDS_AsyncWaitSetGlobals_get_instance() == shared ? "the same" : "changed");
  const DDS_ReturnCode_t second = DDS_DomainParticipantFactory_deleteI(b);
  std::printf("  after deleting the second: %d, globals %s\n", static_cast<int>(second),
              DDS_AsyncWaitSetGlobals_get_instance() == nullptr ? "gone" : "left");
}

// A failed setup step or a missing factory returns 1 at once. Later failures that count only set
// status, so the remaining sections still print, while several return codes are just printed and
// show up only in the output.
int run(const char *documentArgument) {
  // Resolved before the chdir below, after which a relative path would be looked up in T. document
  // points into this string, so the string has to stay alive as long as document is used.
  const std::string absoluteDocument = std::filesystem::absolute(documentArgument).string();
  const char *document = absoluteDocument.c_str();
  // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/factory_demo_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_tempDir = pattern;
  std::filesystem::create_directories(g_tempDir + "/home");
  // The environment is set before the first get_instance, which has to find it, and while no
  // thread of this program is running, since setenv must not race with getenv. The final 1
  // replaces values inherited from the shell.
  setenv("ZOVAHOME", (g_tempDir + "/home").c_str(), 1);
  setenv("ZOVA_QOS_PROFILES", document, 1);
  if (chdir(g_tempDir.c_str()) != 0) {
    std::perror("chdir");
    return 1;
  }
  // Installed before the first get_instance, so that log lines written while the factory is being
  // created also stay out of standard output.
  QEXLog_setOutputFunction(&logToStderr);
  // Both baselines are taken before any factory exists and compared after the last one is gone.
  // Anything in between that keeps a thread or a block changes the final two lines.
  const int threadsBefore = korvane::test::processThreadCount();
  const int64_t blocksBefore = QEXOsapiHeap_g_outstandingAllocations.load();
  // Only the file name is printed, so the output does not depend on the directory the document
  // lies in.
  std::printf("ZOVA_QOS_PROFILES=%s\n", std::filesystem::path(document).filename().c_str());

  // Each thread writes its own slot, and the joins make both writes visible here, so no lock is
  // needed as long as seen is read only after them.
  DDS_DomainParticipantFactory *seen[2] = {nullptr, nullptr};
  std::thread one([&seen] { seen[0] = DDS_DomainParticipantFactory_get_instance(); });
  std::thread two([&seen] { seen[1] = DDS_DomainParticipantFactory_get_instance(); });
  one.join();
  two.join();
  DDS_DomainParticipantFactory *factory = seen[0];
  std::printf("get_instance from two threads: %s\n",
              factory != nullptr && seen[0] == seen[1] ? "one factory" : "different factories");
  if (factory == nullptr) return 1;
  int status = 0;
  // The factory's logger prints to standard output unless told otherwise.
  ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), stderr);

  DDS_StringSeq libraries;
  if (DDS_DomainParticipantFactory_get_qos_profile_libraries(factory, &libraries) == DDS_RETCODE_OK) {
    printNames("libraries", &libraries);
    for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&libraries); ++i) {
      DDS_StringSeq profiles;
      // Points into libraries, so it may be used only until that sequence is finalized after the
      // loop. profiles is finalized on every pass, whether or not the call succeeded.
      const char *library = DDS_StringSeq_get(&libraries, i);
      if (DDS_DomainParticipantFactory_get_qos_profiles(factory, &profiles, library) == DDS_RETCODE_OK) {
        const std::string title = std::string("  profiles of ") + library;
        printNames(title.c_str(), &profiles);
      }
      DDS_StringSeq_finalize(&profiles);
    }
  } else {
    std::printf("libraries: failed\n");
    status = 1;
  }
  DDS_StringSeq_finalize(&libraries);

  DDS_DomainParticipantQos qos;
  // Kept beyond the print because it is compared with the default QoS further down; it is
  // finalized only after that.
  DDS_DomainParticipantQos_initialize(&qos);
  const DDS_ReturnCode_t fromProfile = DDS_DomainParticipantFactory_get_participant_qos_from_profile(
      factory, &qos, "QEXExampleQosLibrary", "FactoryStateData");
  std::printf("participant QoS of QEXExampleQosLibrary::FactoryStateData: %d\n", static_cast<int>(fromProfile));
  if (fromProfile == DDS_RETCODE_OK) printParticipantQos("  FactoryStateData", &qos);

  // The profile marked as default became the default participant QoS at the first load.
  DDS_DomainParticipantQos markedDefault;
  DDS_DomainParticipantQos_initialize(&markedDefault);
  if (DDS_DomainParticipantFactory_get_default_participant_qos(factory, &markedDefault) == DDS_RETCODE_OK &&
      fromProfile == DDS_RETCODE_OK) {
    // Stripped in place on both sides, as these properties could make two otherwise equal QoS
    // differ. The earlier print worked on its own copy, so qos still had them until now.
    dropSystemInformation(&markedDefault);
    dropSystemInformation(&qos);
    std::printf("default participant QoS before: FactoryStateData's: %s\n",
                DDS_DomainParticipantQos_equals(&markedDefault, &qos) ? "yes" : "no");
  } else {
    std::printf("default participant QoS before: failed\n");
    status = 1;
  }
  DDS_DomainParticipantQos_finalize(&markedDefault);
  DDS_DomainParticipantQos_finalize(&qos);
  const DDS_ReturnCode_t setDefault =
      DDS_DomainParticipantFactory_set_default_participant_qos_with_profile(factory, "Other", "Plain");
  std::printf("set_default_participant_qos_with_profile(Other, Plain): %d\n", static_cast<int>(setDefault));
  if (!printDefaultParticipantQos(factory, "default participant QoS after")) status = 1;

  const char *element = "<qos_library name=\"Added\"><qos_profile name=\"Loaded\"/></qos_library>";
  const char *fullName = nullptr;
  const DDS_ReturnCode_t loaded = DDS_DomainParticipantFactory_load_xml_element(factory, &fullName, "", element);
  std::printf("load_xml_element of a library: %d, %s\n", static_cast<int>(loaded),
              fullName == nullptr ? "-" : fullName);
  // Listed a second time to show whether "Added" has joined the libraries printed earlier.
  DDS_StringSeq after;
  if (DDS_DomainParticipantFactory_get_qos_profile_libraries(factory, &after) == DDS_RETCODE_OK) {
    printNames("libraries", &after);
  }
  DDS_StringSeq_finalize(&after);

  // A worker makes the system resource limits immutable.
  REDAWorker *worker = DDS_DomainParticipantFactory_get_workerI(factory);
  DDS_DomainParticipantFactoryQos factoryQos;
  DDS_DomainParticipantFactoryQos_initialize(&factoryQos);
  // Starts from the factory's current QoS and changes one field only, so a refusal can be put down
  // to that field.
  DDS_DomainParticipantFactory_get_qos(factory, &factoryQos);
  const DDS_Long before = factoryQos.resource_limits.max_objects_per_thread;
  factoryQos.resource_limits.max_objects_per_thread = before + 1;
  const DDS_ReturnCode_t changed = DDS_DomainParticipantFactory_set_qos(factory, &factoryQos);
  // Reads the QoS again over the modified copy, so the last number printed is what the factory
  // holds and not what was asked for. If before is 10 and the change is refused, the line shows 10
  // -> 11 and kept 10.
  DDS_DomainParticipantFactory_get_qos(factory, &factoryQos);
  std::printf("max_objects_per_thread %d -> %d after a worker (%s): %d, kept %d\n", static_cast<int>(before),
              static_cast<int>(before + 1), worker != nullptr ? "made" : "none", static_cast<int>(changed),
              static_cast<int>(factoryQos.resource_limits.max_objects_per_thread));
  DDS_DomainParticipantFactoryQos_finalize(&factoryQos);

  if (!fileSet()) status = 1;
  guidWords();

  const DDS_ReturnCode_t finalized = DDS_DomainParticipantFactory_finalize_instance();
  std::printf("finalize_instance: %d\n", static_cast<int>(finalized));
  // Has to follow the finalize above and come before the two final counts, so that the records it
  // makes and deletes are covered by them as well.
  waitSetGlobals();
  std::printf("threads left besides this one: %d\n", korvane::test::processThreadCount() - threadsBefore);
  std::printf("heap blocks back: %s\n",
              QEXOsapiHeap_g_outstandingAllocations.load() == blocksBefore ? "yes" : "no");
  QEXLog_setOutputFunction(nullptr);
  std::filesystem::remove_all(g_tempDir);
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  // Exactly one argument is accepted. Status 2 marks wrong usage, apart from the 1 that run()
  // returns for a failure.
  if (argc != 2) {
    std::fprintf(stderr, "usage: factory_demo DOCUMENT\n");
    return 2;
  }
  return run(argv[1]);
}
