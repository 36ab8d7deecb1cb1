// The property set-up of a participant: its "dds.flow_controller.token_bucket.<name>.*" controllers
// and its SQL filter memory settings ("dds.content_filter.sql.deserialized_sample.*"), on one
// long-lived disabled participant made at the first input. Whatever the names and values:
// - the flow-controller set-up returns OK, the three built-in controllers stay, every other
//   controller is one the properties name (the prefix and the text up to the next dot) and is
//   found by its name; a second set-up with the same properties makes no new controller;
// - the memory settings read as an independent reading of the two values gives them (false only
//   for a size that is not blank and does not read as a number);
// - the built-in filter classes, unregistered and registered again from those properties, are all
//   listed;
// - after the controllers the input made are deleted, the heap stays under a ceiling: no leak.
// Input: one byte of mode (bit 0: set up twice; bit 1: re-register the built-in filter classes),
// then lines "name=value" (a line without "=" is a name with an empty value); a name starting
// with "fc:" stands for "dds.flow_controller.token_bucket." and one with "sql:" for
// "dds.content_filter.sql.".
// KORVANE_FUZZ_TEST_FIXTURES: the factory fixture's profile directory and the api's test doubles.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_flow_controllers.h"
#include "api/filter/participant_content_filters.h"
#include "api/fuzz/fuzz_quiet_start.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "containers/active_database.h"
#include "containers/database.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_qos_policies.h"
#include "korvane/dds_sql_filter.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"

namespace {

// A broken rule: its line on standard error, then abort (the finding).
void failAt(int line) {
  std::fprintf(stderr, "participant_properties_fuzz: rule at line %d broken\n", line);
  std::abort();
}
#define require(condition) \
  do {                     \
    if (!(condition)) failAt(__LINE__); \
  } while (0)

constexpr const char *kControllerPrefix = "dds.flow_controller.token_bucket.";
constexpr const char *kMinBufferSize = "dds.content_filter.sql.deserialized_sample.min_buffer_size";
constexpr const char *kTrimToSize = "dds.content_filter.sql.deserialized_sample.trim_to_size";

DDS_DomainParticipant *g_participant = nullptr;
// The most heap blocks the run may hold (see LLVMFuzzerTestOneInput); -1 until the first input.
int64_t g_heapCeiling = -1;
// What the participant keeps of earlier inputs once its storage has grown to fit them: an input whose
// controllers are made and deleted again and again settles about ten thousand blocks above the
// first level, and stays there. A leak of one block per input passes this within a minute's run.
constexpr int64_t kHeapSlack = 32768;

bool isBuiltinController(const char *name) {
  return std::strcmp(name, DDS_DEFAULT_FLOW_CONTROLLER_NAME) == 0 ||
         std::strcmp(name, DDS_FIXED_RATE_FLOW_CONTROLLER_NAME) == 0 ||
         std::strcmp(name, DDS_ON_DEMAND_FLOW_CONTROLLER_NAME) == 0;
}

std::vector<DDS_FlowController *> controllers() {
  DDS_FlowControllerSeq seq;
  require(DDS_DomainParticipant_get_flowcontrollers(g_participant, &seq) == DDS_RETCODE_OK);
  std::vector<DDS_FlowController *> out;
  for (DDS_Long i = 0; i < DDS_FlowControllerSeq_get_length(&seq); ++i) {
    out.push_back(*DDS_FlowControllerSeq_get_reference(&seq, i));
  }
  DDS_FlowControllerSeq_finalize(&seq);
  return out;
}

// The value the policy holds under the name, or null.
const char *valueOf(DDS_PropertyQosPolicy *policy, const char *name) {
  const DDS_Property_t *p = DDS_PropertyQosPolicyHelper_lookup_property(policy, name);
  return p != nullptr ? p->value : nullptr;
}

bool equalsIgnoreCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

void checkMemorySettings(const DDS_DomainParticipantQos &qos) {
  auto *policy = const_cast<DDS_PropertyQosPolicy *>(&qos.property);
  DDS_SqlFilterGeneratorQos settings = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  const bool read = DDS_DomainParticipantFactory_get_sqlfilter_memory_magement_property(&settings, &qos) != 0;

  // The size: blank or absent keeps 32768; a number in the int range (after blanks, an optional
  // sign and digits; what follows the digits is ignored) is taken; anything else, a number outside
  // the int range too, refuses.
  bool expectRead = true;
  long long expected = 32768;
  if (const char *size = valueOf(policy, kMinBufferSize); size != nullptr) {
    const char *text = size;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
    if (*text != '\0') {
      const char *digits = text + ((*text == '+' || *text == '-') ? 1 : 0);
      if (*digits < '0' || *digits > '9') {
        expectRead = false;
      } else {
        errno = 0;
        const long long v = std::strtoll(text, nullptr, 10);
        expectRead = errno == 0 && v >= INT_MIN && v <= INT_MAX;
        expected = v;
      }
    }
  }
  require(read == expectRead);
  if (!read) return;
  require(settings.deserialized_sample.min_buffer_size == static_cast<DDS_UnsignedLong>(static_cast<int>(expected)));
  const char *trim = valueOf(policy, kTrimToSize);
  const bool expectTrim =
      trim != nullptr && (equalsIgnoreCase(trim, "1") || equalsIgnoreCase(trim, "true") || equalsIgnoreCase(trim, "yes"));
  require((settings.deserialized_sample.trim_to_size != 0) == expectTrim);
}

void checkFilterClassesListed() {
  DDS_StringSeq names;
  DDS_StringSeq_initialize(&names);
  require(DDS_DomainParticipant_get_registered_contentfilters(g_participant, &names) == DDS_RETCODE_OK);
  std::set<std::string> listed;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(&names); ++i) listed.insert(*DDS_StringSeq_get_reference(&names, i));
  DDS_StringSeq_finalize(&names);
  require(listed.count(DDS_SQLFILTER_NAME) == 1 && listed.count(DDS_STRINGMATCHFILTER_NAME) == 1 &&
          listed.count(DDS_PRIFILTER_NAME) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  ApiFuzz_quietStart(argc, argv);
  // The fixture moves the process into an empty profile directory; the fuzzer's corpus and
  // findings paths are relative to where it started, so it goes back there.
  char *started = getcwd(nullptr, 0);
  require(started != nullptr);
  korvane::test::enterEmptyProfileDirectory();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  require(factory != nullptr);
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  require(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &qos) == DDS_RETCODE_OK);
  require(DDS_StringSeq_set_length(&qos.discovery.multicast_receive_addresses, 0));
  qos.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
  require(DDS_PropertyQosPolicyHelper_assert_property(&qos.property, "dds.domain_participant.auto_enable_builtin_entities",
                                                      "false", DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK);
  require(DDS_PropertyQosPolicyHelper_assert_property(&qos.property, "dds.transport.UDPv4.builtin.parent.allow_interfaces",
                                                      "127.0.0.1", DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK);
  g_participant = DDS_DomainParticipantFactory_create_participant_disabled(factory, 0, &qos, nullptr,
                                                                          DDS_STATUS_MASK_NONE);
  DDS_DomainParticipantQos_finalize(&qos);
  require(g_participant != nullptr);
  require(chdir(started) == 0);
  std::free(started);
  return 0;
}

namespace {

// One pass of the set-ups over the input.
void runOnce(uint8_t mode, const std::string &text) {
  {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    // The controller names the properties configure.
    std::set<std::string> configured;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line.find('\0') != std::string::npos) continue;
      const size_t eq = line.find('=');
      std::string name = line.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
      if (name.rfind("fc:", 0) == 0) name = kControllerPrefix + name.substr(3);
      if (name.rfind("sql:", 0) == 0) name = "dds.content_filter.sql." + name.substr(4);
      if (name.empty()) continue;
      require(DDS_PropertyQosPolicyHelper_assert_property(&qos.property, name.c_str(), value.c_str(),
                                                          DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK);
      const size_t prefixLength = std::strlen(kControllerPrefix);
      if (name.compare(0, prefixLength, kControllerPrefix) == 0) {
        const size_t dot = name.find('.', prefixLength);
        if (dot != std::string::npos) configured.insert(name.substr(0, dot));
      }
    }

    // Flow controllers.
    const std::vector<DDS_FlowController *> before = controllers();
    require(before.size() == 3);
    require(DDS_DomainParticipant_setup_flow_controllers(g_participant, &qos.property) == DDS_RETCODE_OK);
    std::vector<DDS_FlowController *> after = controllers();
    if ((mode & 1) != 0) {
      require(DDS_DomainParticipant_setup_flow_controllers(g_participant, &qos.property) == DDS_RETCODE_OK);
      require(controllers() == after);
    }
    int builtins = 0;
    for (DDS_FlowController *fc : after) {
      const char *name = DDS_FlowController_get_name(fc);
      require(name != nullptr);
      require(DDS_DomainParticipant_lookup_flowcontroller(g_participant, name) == fc);
      DDS_FlowControllerProperty_t property = DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT;
      require(DDS_FlowController_get_property(fc, &property) == DDS_RETCODE_OK);
      if (isBuiltinController(name)) {
        ++builtins;
      } else {
        require(configured.count(name) == 1);
      }
    }
    require(builtins == 3);
    for (DDS_FlowController *fc : after) {
      if (!isBuiltinController(DDS_FlowController_get_name(fc))) {
        require(DDS_DomainParticipant_delete_flowcontroller(g_participant, fc) == DDS_RETCODE_OK);
      }
    }
    require(controllers().size() == 3);

    // SQL filter memory settings, and the built-in classes registered again from them.
    checkMemorySettings(qos);
    if ((mode & 2) != 0) {
      DDS_DomainParticipant_unregister_builtin_content_filtersI(g_participant);
      require(DDS_DomainParticipant_register_sql_filterI(g_participant, &qos) == DDS_RETCODE_OK);
      require(DDS_DomainParticipant_register_stringmatch_filterI(g_participant) == DDS_RETCODE_OK);
      require(DDS_DomainParticipant_register_priority_filterI(g_participant) == DDS_RETCODE_OK);
      checkFilterClassesListed();
    }
    DDS_DomainParticipantQos_finalize(&qos);
  }
}

// The database's cleanup, as its own thread makes it now and then.
void purgeDeletedRecords() {
  int canBeDeleted = 0;
  require(REDADatabase_cleanup(g_participant->_database.activeDatabase->database, &canBeDeleted,
                               DDS_DomainParticipant_get_workerI(g_participant)) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  // What the participant releases it may release late: deleted records wait for the database's
  // cleanup, and some of what a deleted controller held goes back in bulk after many deletions.
  // So the heap is not compared input by input; it must stay under a ceiling set after the first
  // input, far above what the set-up holds at once and far below what a leak of a block or two per
  // input reaches in a run.
  runOnce(mode, text);
  purgeDeletedRecords();
  const int64_t level = QEXOsapiHeap_g_outstandingAllocations.load();
  if (g_heapCeiling < 0) g_heapCeiling = level + kHeapSlack;
  require(level <= g_heapCeiling);
  return 0;
}
