// Reading QoS profile documents, against the XML tokenizer underneath:
// - a generated document of 100 QoS profiles (participant, topic, writer and reader QoS with about
//   ten policies each; every tenth profile based on the one before) parsed with the built-in
//   document type definition into a fresh tree, which is then freed, alternately with the
//   tokenizer's own parse of the same bytes with no handlers; "ratio" is the configuration
//   parse's time over the bare parse's (meant to stay within 10);
// - a full QoS provider load of that document beside the two built-in documents (the
//   installation, environment and working-directory sources switched off), reported beside it:
//   this is what a participant factory pays once at its first QoS look-up;
// - the two built-in documents alone, what every process pays there (providerBuiltinLoad).
// KORVANE_BENCH_TEST_FIXTURES: the function interface's test doubles link in while it has some.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "api/xml/qos_provider.h"
#include "api/xml/xml_parser.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_string_seq.h"

namespace {

using Clock = std::chrono::steady_clock;

// Profiles are numbered 0 to 99, and that number is the i passed to the element builders below,
// which derive their varying values from it.
constexpr int kProfiles = 100;

std::string participantQos(int i) {
  // The element must fit in 4095 characters plus the terminator. snprintf cuts anything longer,
  // which would lose the end tag and leave the whole document malformed.
  char text[4096];
  // The masks and remainders keep values in range however large i gets: user data octets stay
  // within 0 to 255, and the last part of the peer address within 1 to 250.
  std::snprintf(text, sizeof(text),
                "      <participant_qos>\n"
                "        <entity_factory><autoenable_created_entities>%s</autoenable_created_entities></entity_factory>\n"
                "        <user_data><value>%d,%d,10,20</value></user_data>\n"
                "        <wire_protocol><participant_id>%d</participant_id>"
                "<rtps_reserved_port_mask>BUILTIN_UNICAST|USER_UNICAST</rtps_reserved_port_mask></wire_protocol>\n"
                "        <database><shutdown_cleanup_period><sec>%d</sec><nanosec>0</nanosec></shutdown_cleanup_period>"
                "</database>\n"
                "        <resource_limits><local_writer_allocation><initial_count>%d</initial_count>"
                "<max_count>LENGTH_UNLIMITED</max_count></local_writer_allocation>"
                "<type_code_max_serialized_length>4096</type_code_max_serialized_length></resource_limits>\n"
                "        <discovery><initial_peers><element>builtin.udpv4://127.0.0.%d</element></initial_peers>"
                "</discovery>\n"
                "        <property><value><element><name>bench.property.%d</name><value>v%d</value></element>"
                "</value></property>\n"
                "        <participant_name><name>Bench%d</name></participant_name>\n"
                "        <receiver_pool><buffer_size>%d</buffer_size></receiver_pool>\n"
                "        <event><max_count>%d</max_count></event>\n"
                "      </participant_qos>\n",
                i % 2 == 0 ? "true" : "false", i & 0xff, (i * 7) & 0xff, i % 120, 1 + i % 60, 1 + i % 16,
                1 + i % 250, i, i, i, 65536 + i, 1024 + i);
  return text;
}

// Same positional scheme as participantQos. For i = 5 the filter is Topic5*, the deadline 6 s, the
// latency budget 5000 ns, the history depth 6, max_samples 105, max_instances 15, the priority 5
// and the lifespan 65 s.
std::string topicQos(int i) {
  char text[4096];
  std::snprintf(text, sizeof(text),
                "      <topic_qos topic_filter=\"Topic%d*\">\n"
                "        <durability><kind>TRANSIENT_LOCAL_DURABILITY_QOS</kind></durability>\n"
                "        <deadline><period><sec>%d</sec><nanosec>0</nanosec></period></deadline>\n"
                "        <latency_budget><duration><sec>0</sec><nanosec>%d</nanosec></duration></latency_budget>\n"
                "        <liveliness><kind>AUTOMATIC_LIVELINESS_QOS</kind><lease_duration><sec>DURATION_INFINITE_SEC"
                "</sec><nanosec>DURATION_INFINITE_NSEC</nanosec></lease_duration></liveliness>\n"
                "        <reliability><kind>RELIABLE_RELIABILITY_QOS</kind><max_blocking_time><sec>0</sec>"
                "<nanosec>100000000</nanosec></max_blocking_time></reliability>\n"
                "        <destination_order><kind>BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS</kind></destination_order>\n"
                "        <history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>%d</depth></history>\n"
                "        <resource_limits><max_samples>%d</max_samples><max_instances>%d</max_instances>"
                "<max_samples_per_instance>%d</max_samples_per_instance></resource_limits>\n"
                "        <transport_priority><value>%d</value></transport_priority>\n"
                "        <lifespan><duration><sec>%d</sec><nanosec>0</nanosec></duration></lifespan>\n"
                "        <ownership><kind>SHARED_OWNERSHIP_QOS</kind></ownership>\n"
                "      </topic_qos>\n",
                i, 1 + i, 1000 * i, 1 + i % 32, 100 + i, 10 + i, 10, i % 8, 60 + i);
  return text;
}

// Serves both writer and reader. The tag is used as start tag, end tag and part of the property
// name, so i = 4 with datawriter_qos yields the property bench.datawriter_qos.4. initial_samples
// runs from 1 to 32 and so stays below max_samples, which starts at 256.
std::string endpointQos(const char *tag, int i) {
  char text[4096];
  // The tag is wrapped in a string because == on two char pointers would compare addresses. Any
  // tag other than datawriter_qos gets the reader's lifecycle element.
  const bool writer = std::string(tag) == "datawriter_qos";
  std::snprintf(text, sizeof(text),
                "      <%s>\n"
                "        <reliability><kind>RELIABLE_RELIABILITY_QOS</kind></reliability>\n"
                "        <history><kind>KEEP_LAST_HISTORY_QOS</kind><depth>%d</depth></history>\n"
                "        <durability><kind>VOLATILE_DURABILITY_QOS</kind></durability>\n"
                "        <deadline><period><sec>DURATION_INFINITE_SEC</sec><nanosec>DURATION_INFINITE_NSEC</nanosec>"
                "</period></deadline>\n"
                "        <resource_limits><max_samples>%d</max_samples><initial_samples>%d</initial_samples>"
                "</resource_limits>\n"
                "        <ownership><kind>SHARED_OWNERSHIP_QOS</kind></ownership>\n"
                "        <user_data><value>1,2,%d</value></user_data>\n"
                "        <liveliness><lease_duration><sec>%d</sec><nanosec>0</nanosec></lease_duration></liveliness>\n"
                "        <latency_budget><duration><sec>0</sec><nanosec>%d</nanosec></duration></latency_budget>\n"
                "        %s\n"
                "        <property><value><element><name>bench.%s.%d</name><value>%d</value></element></value>"
                "</property>\n"
                "      </%s>\n",
                tag, 1 + i % 100, 256 + i, 1 + i % 32, i & 0xff, 5 + i, 500 * i,
                writer ? "<writer_data_lifecycle><autodispose_unregistered_instances>false"
                         "</autodispose_unregistered_instances></writer_data_lifecycle>"
                       : "<reader_data_lifecycle><autopurge_nowriter_samples_delay><sec>1</sec><nanosec>0</nanosec>"
                         "</autopurge_nowriter_samples_delay></reader_data_lifecycle>",
                tag, i, i, tag);
  return text;
}

// The benchmark's document, made once.
const std::string &benchDocument() {
  // The static keeps the text alive until the program ends, so the c_str() pointers the benchmarks
  // take from it stay valid. Both callers ask for it before their timed loop, which keeps the
  // building out of the measurements.
  static const std::string document = [] {
    std::string text = "<?xml version=\"1.0\"?>\n<dds version=\"5.3.0\">\n  <qos_library name=\"Bench\">\n";
    for (int i = 0; i < kProfiles; ++i) {
      text += "    <qos_profile name=\"Profile" + std::to_string(i) + "\"";
      // Profiles 9, 19 and so on up to 99 get a base. The base is written just before its user,
      // and since its own number ends in 8 it has no base itself, so inheritance is one level
      // deep.
      if (i % 10 == 9) {
        text += " base_name=\"Profile" + std::to_string(i - 1) + "\"";
      }
      text += ">\n" + participantQos(i) + topicQos(i) + endpointQos("datawriter_qos", i) +
              endpointQos("datareader_qos", i) + "    </qos_profile>\n";
    }
    text += "  </qos_library>\n</dds>\n";
    return text;
  }();
  return document;
}

// Converting to floating point keeps the fractions that integer clock ticks would lose in the
// divisions below.
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration times both parses back to back and adds them to separate sums, because the
// library's own time covers the two together. The configuration parser is created once and reused,
// while the tokenizer's parser is created and freed inside its timed part.
void configParseAgainstTokenizer(benchmark::State &state) {
  const std::string &document = benchDocument();
  DDS_XMLParser *parser = DDS_XMLParser_new();
  if (parser == nullptr) {
    state.SkipWithError("DDS_XMLParser_new failed");
    return;
  }
  const char *pieces[] = {document.c_str()};
  Clock::duration configTime{};
  Clock::duration tokenizerTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    DDS_XMLObject *root = DDS_XMLParser_parse_from_string(parser, nullptr, 0, pieces, 1, nullptr);
    if (root == nullptr) {
      state.SkipWithError("the generated document did not parse");
      break;
    }
    // Freed before the middle time stamp, so tearing down the tree counts as part of the
    // configuration parse.
    DDS_XMLParser_freeDOM(parser, root);
    const Clock::time_point middle = Clock::now();
    XML_Parser bare = XML_ParserCreate(nullptr);
    // The final 1 marks this as the last buffer, so an unclosed element is reported as an error.
    // The length must fit an int: four elements of at most 4095 characters for 100 profiles stay
    // below 2 MB.
    const XML_Status status = XML_Parse(bare, document.data(), static_cast<int>(document.size()), 1);
    XML_ParserFree(bare);
    const Clock::time_point end = Clock::now();
    // Checked only after the parser is freed and the clock read, so a failure leaks nothing and
    // the check is not timed.
    if (status != XML_STATUS_OK) {
      state.SkipWithError("the tokenizer refused the generated document");
      break;
    }
    configTime += middle - start;
    tokenizerTime += end - middle;
  }
  // Both breaks in the loop also arrive here, so the parser is released on failure too.
  DDS_XMLParser_delete(parser);
  // Guards the divisions below when no iteration completed.
  if (state.iterations() > 0 && tokenizerTime.count() > 0) {
    state.counters["config_us"] = 1e6 * seconds(configTime) / static_cast<double>(state.iterations());
    state.counters["tokenizer_us"] = 1e6 * seconds(tokenizerTime) / static_cast<double>(state.iterations());
    state.counters["ratio"] = seconds(configTime) / seconds(tokenizerTime);
  }
  // The document's size is counted once per iteration, although both parses read it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(configParseAgainstTokenizer)->Unit(benchmark::kMillisecond);

// Loads of a provider with the policy's documents beside the built-in ones, the other sources off.
void loadProviders(benchmark::State &state, DDS_ProfileQosPolicy &policy) {
  // Changes the caller's policy in place but leaves string_profile alone, so that field decides
  // what is loaded beside the built-in documents.
  policy.ignore_user_profile = DDS_BOOLEAN_TRUE;
  policy.ignore_environment_profile = DDS_BOOLEAN_TRUE;
  policy.ignore_resource_profile = DDS_BOOLEAN_TRUE;
  // Creation, load and deletion are all timed, with a new provider each time so that no iteration
  // starts from one already loaded.
  for (auto _ : state) {
    DDS_QosProvider *provider = DDS_QosProvider_new(&policy);
    if (provider == nullptr) {
      state.SkipWithError("DDS_QosProvider_new failed");
      break;
    }
    // The result is kept until the provider is deleted, so a failed load does not leak it.
    const DDS_ReturnCode_t loaded = DDS_QosProvider_load_profilesI(provider, DDS_BOOLEAN_FALSE);
    DDS_QosProvider_delete(provider);
    if (loaded != DDS_RETCODE_OK) {
      state.SkipWithError("the provider load failed");
      break;
    }
  }
}

void providerFullLoad(benchmark::State &state) {
  const std::string &document = benchDocument();
  DDS_ProfileQosPolicy policy;
  const char *pieces[] = {document.c_str()};
  // Filled once, outside the timed loop; the whole document goes in as a single string.
  if (!DDS_StringSeq_from_string_array(&policy.string_profile, pieces, 1)) {
    state.SkipWithError("the string sequence could not be filled");
    return;
  }
  loadProviders(state, policy);
}
BENCHMARK(providerFullLoad)->Unit(benchmark::kMillisecond);

// The two built-in documents alone.
void providerBuiltinLoad(benchmark::State &state) {
  // string_profile stays as constructed, so the policy names no document of its own. Comparing
  // with providerFullLoad shows what the generated document adds.
  DDS_ProfileQosPolicy policy;
  loadProviders(state, policy);
}
BENCHMARK(providerBuiltinLoad)->Unit(benchmark::kMillisecond);

}  // namespace
