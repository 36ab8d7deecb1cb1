// lot_exchange <domain id> <pub|sub> <count> <seconds> [options]: trades LotState samples on the
// topic "LotTopic" with any DDS implementation that speaks RTPS over UDPv4, to run beside one.
// lot_exchange <domain id> discover <count> <seconds>: a participant alone (no type, topic or
// endpoint of its own), one of count started together, for the benchmark of their discovery.
// Options:
//   --deadline-ms N     writer and reader with that deadline
//   --transient-local   writer and reader TRANSIENT_LOCAL
//   --late              pub: writes its samples before any reader matched (a late joiner then gets
//                       them from a TRANSIENT_LOCAL writer), then waits for a reader
//   --octets N          "DDS::KeyedOctets" samples of N octets on the topic "LotBlob" instead (key
//                       "lot<id>", octet i = (31 i + id) mod 256), the writer publishing
//                       asynchronously; sub prints "received key=lot<id> octets=<n> pattern=ok"
//                       (or "bad") for each
//   --dynamic           the LotState type registered through the DynamicData type support (its
//                       type code, no generated plug-in): samples are written and taken as
//                       DynamicData samples, with the same lines printed
//   --shared-memory     the shared-memory transport beside UDPv4 (the participant's default
//                       transports), for runs where a peer on another network namespace cannot
//                       open this one's shared memory and must be reached over UDPv4
//
// Both sides use UDPv4 alone (no shared memory) unless --shared-memory says otherwise, run with
// the built-in entities on and make a reliable KEEP_ALL endpoint of the type "LotState" (@key
// long lotID; string<64> recipe; sequence<string<32>,16> ingredients). Both print
// "participant <key>" once for each participant their built-in "DCPSParticipant" reader shows,
// and once for each matched endpoint
// "matched reader=<GUID> participant=<key> topic=LotTopic type=LotState" (pub, from the writer's
// matched subscription data) or "matched writer=<GUID> ..." (sub, from the reader's matched
// publication data).
//   pub: prints "writer=<GUID>", waits for a matched reader and half a second more (so that the
//        reader has matched the writer too), writes lotIDs 1 to count (recipe
//        "Dark", ingredients SUGAR and COCOA_BUTTER) one every 100 ms, printing
//        "sent lotID=8 recipe=Dark ingredients=SUGAR,COCOA_BUTTER" for each, then waits for every
//        matched reader to acknowledge them. Exit status 0 when all were acknowledged within the
//        seconds given, else 1.
//   sub: prints "received lotID=8 recipe=Dark ingredients=SUGAR,COCOA_BUTTER
//        instance=<key hash> writer=<GUID>" for each sample, in the order of each writer's
//        writes. Exit status 0 when count samples were received within the seconds given, else 1.
//   discover: waits until its "DCPSParticipant" reader has shown count - 1 participants other than
//        itself, prints "discovered <n> participants after <ms> ms" (from its start), then stays
//        until its standard input ends or the seconds are up, so that the others can still find
//        it. Exit status 0 when all were discovered within the seconds given, else 1. It takes no
//        option.
// GUIDs and key hashes are printed as 32 hexadecimal digits. Exit status 2, with the usage, on bad
// arguments: domain id 0-232, count 1-100000, seconds 1-86400, deadline 1-3600000 ms, octets
// 1-16000000.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_write.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_lookup.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_wait_set.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kTopicName = "LotTopic";
constexpr const char *kBlobTopicName = "LotBlob";
constexpr const char *kRecipe = "Dark";
const char *const kIngredients[] = {"SUGAR", "COCOA_BUTTER"};

void usage() {
  std::fprintf(stderr,
               "usage: lot_exchange <domain id> <pub|sub> <count> <seconds> [--deadline-ms N] [--transient-local]\n"
               "                    [--late] [--octets N] [--dynamic] [--shared-memory]\n"
               "       lot_exchange <domain id> discover <count> <seconds>\n"
               "  domain id 0-232, count 1-100000, seconds 1-86400, deadline 1-3600000 ms, octets 1-16000000\n");
}

// What the options ask of the endpoints.
struct Options {
  long deadlineMs = 0;  // 0: no deadline
  bool transientLocal = false;
  bool late = false;
  long octets = 0;  // 0: LotState
  bool participantOnly = false;  // discover: no type and no topic
  bool dynamic = false;          // LotState as DynamicData samples
  bool sharedMemory = false;     // shared memory beside UDPv4
};

// Octet i of the value of lot id.
DDS_Octet blobOctet(long id, size_t i) { return static_cast<DDS_Octet>((31u * i + static_cast<size_t>(id)) & 0xFFu); }

// A decimal number of digits only, within [low, high].
bool parseNumber(const char *text, long low, long high, long *out) {
  if (text == nullptr || *text == 0 || std::strlen(text) > 9) return false;
  for (const char *p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  const long v = std::strtol(text, nullptr, 10);
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

std::string hex16(const unsigned char *bytes) {
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

// A built-in topic key (a GUID, each word big-endian) as 32 hexadecimal digits.
std::string keyText(const DDS_BuiltinTopicKey_t &key) {
  unsigned char guid[16];
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) guid[4 * w + b] = static_cast<unsigned char>(key.value[w] >> (24 - 8 * b));
  }
  return hex16(guid);
}

// The participant: UDPv4 alone (or with shared memory), built-in entities on, the LotState type
// registered and the topic.
// What its discovery shows is printed as it comes, each participant and matched endpoint once.
struct Side {
  DDS_DynamicDataTypeSupport *dynamicSupport = nullptr;  // with --dynamic; outlives the participant
  DDS_DomainParticipantFactory *factory = nullptr;
  DDS_DomainParticipant *participant = nullptr;
  DDS_Topic *topic = nullptr;
  DDS_DataReader *participants = nullptr;
  std::set<std::string> shown;
  std::string ownKey;
  std::set<std::string> others;

  // Prints the participants the "DCPSParticipant" reader has taken in since the last call.
  void showParticipants() { (void)takeParticipants(true); }
  // Takes in what the "DCPSParticipant" reader holds, printing each participant first seen when
  // asked; the count of participants other than this one seen so far.
  size_t takeParticipants(bool print) {
    if (participants == nullptr) return 0;
    DDS_SampleInfoSeq infos;
    DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
    void **data = nullptr;
    DDS_Long n = 0;
    if (DDS_DataReader_read_or_take_untypedI(participants, &isLoan, &data, &n, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
                                             static_cast<DDS_Long>(sizeof(DDS_ParticipantBuiltinTopicData)),
                                             DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                             DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE) != DDS_RETCODE_OK) {
      return others.size();
    }
    for (DDS_Long i = 0; i < n; ++i) {
      if (!DDS_SampleInfoSeq_get_reference(&infos, i)->valid_data) continue;
      const std::string key = keyText(static_cast<DDS_ParticipantBuiltinTopicData *>(data[i])->key);
      if (key != ownKey) others.insert(key);
      if (print && shown.insert("participant " + key).second) std::printf("participant %s\n", key.c_str());
    }
    if (print) std::fflush(stdout);
    (void)DDS_DataReader_return_loan_untypedI(participants, data, n, &infos);
    return others.size();
  }
  // Prints a matched endpoint's line once: kind "reader" or "writer".
  void showMatched(const char *kind, const DDS_BuiltinTopicKey_t &key, const DDS_BuiltinTopicKey_t &participantKey,
                   const char *topicName, const char *typeName) {
    char line[256];
    std::snprintf(line, sizeof line, "matched %s=%s participant=%s topic=%s type=%s", kind, keyText(key).c_str(),
                  keyText(participantKey).c_str(), topicName != nullptr ? topicName : "",
                  typeName != nullptr ? typeName : "");
    if (shown.insert(line).second) {
      std::printf("%s\n", line);
      std::fflush(stdout);
    }
  }
  void showMatchedReaders(DDS_DataWriter *writer) {
    DDS_InstanceHandleSeq handles;
    if (DDS_DataWriter_get_matched_subscriptions(writer, &handles) != DDS_RETCODE_OK) return;
    for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
      DDS_SubscriptionBuiltinTopicData d;
      if (DDS_DataWriter_get_matched_subscription_data(writer, &d, DDS_InstanceHandleSeq_get_reference(&handles, i)) ==
          DDS_RETCODE_OK) {
        showMatched("reader", d.key, d.participant_key, d.topic_name, d.type_name);
      }
    }
  }
  void showMatchedWriters(DDS_DataReader *reader) {
    DDS_InstanceHandleSeq handles;
    if (DDS_DataReader_get_matched_publications(reader, &handles) != DDS_RETCODE_OK) return;
    for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
      DDS_PublicationBuiltinTopicData d;
      if (DDS_DataReader_get_matched_publication_data(reader, &d, DDS_InstanceHandleSeq_get_reference(&handles, i)) ==
          DDS_RETCODE_OK) {
        showMatched("writer", d.key, d.participant_key, d.topic_name, d.type_name);
      }
    }
  }

  bool open(long domain, const Options &options) {
    factory = DDS_DomainParticipantFactory_get_instance();
    if (factory == nullptr) return false;
    // Made disabled: its participant reader exists before discovery starts, so that it takes in
    // every participant discovered (one discovered while the reader is not yet there is not shown).
    // The factory's QoS is set first: setting it loads the profile documents, which the default
    // participant QoS then finds loaded (the other way round they would be read twice).
    DDS_DomainParticipantFactoryQos factoryQos;
    bool ok = DDS_DomainParticipantFactory_get_qos(factory, &factoryQos) == DDS_RETCODE_OK;
    factoryQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
    ok = ok && DDS_DomainParticipantFactory_set_qos(factory, &factoryQos) == DDS_RETCODE_OK;
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    ok = ok && DDS_DomainParticipantFactory_get_default_participant_qos(factory, &qos) == DDS_RETCODE_OK;
    qos.transport_builtin.mask =
        options.sharedMemory ? DDS_TRANSPORTBUILTIN_UDPv4 | DDS_TRANSPORTBUILTIN_SHMEM : DDS_TRANSPORTBUILTIN_UDPv4;
    ok = ok && DDS_PropertyQosPolicyHelper_assert_property(
                   &qos.property, "dds.domain_participant.auto_enable_builtin_entities", "true",
                   DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK;
    // The participant's KeyedOctets endpoints hold values up to the size traded.
    const std::string octets = std::to_string(options.octets);
    ok = ok && (options.octets == 0 ||
                DDS_PropertyQosPolicyHelper_assert_property(&qos.property, "dds.builtin_type.keyed_octets.max_size",
                                                            octets.c_str(), DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK);
    if (ok) {
      participant = DDS_DomainParticipantFactory_create_participant(factory, static_cast<DDS_DomainId_t>(domain), &qos,
                                                                    nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DomainParticipantQos_finalize(&qos);
    if (participant == nullptr) {
      std::fprintf(stderr, "lot_exchange: no participant in domain %ld\n", domain);
      return false;
    }
    DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(participant);
    participants = builtin != nullptr ? DDS_Subscriber_lookup_datareader(builtin, DDS_PARTICIPANT_BUILTIN_TOPIC_NAME)
                                      : nullptr;
    if (participants == nullptr) {
      std::fprintf(stderr, "lot_exchange: no \"%s\" reader\n", DDS_PARTICIPANT_BUILTIN_TOPIC_NAME);
      return false;
    }
    DDS_BuiltinTopicKey_t own{};
    if (DDS_DomainParticipant_get_builtin_topic_key(participant, &own) == DDS_RETCODE_OK) ownKey = keyText(own);
    const bool blob = options.octets > 0;
    if (!options.participantOnly && options.dynamic && !blob) {
      const DDS_DynamicDataTypeProperty_t property;
      dynamicSupport = DDS_DynamicDataTypeSupport_new(LotState_get_typecode(), &property);
    }
    if (!options.participantOnly &&
        (blob ? DDS_KeyedOctetsTypeSupport_register_type(participant, nullptr)
         : dynamicSupport != nullptr
             ? DDS_DynamicDataTypeSupport_register_type(dynamicSupport, participant, LotStateTypeSupport_get_type_name())
             : options.dynamic ? DDS_RETCODE_ERROR
                               : LotStateTypeSupport_register_type(participant, nullptr)) != DDS_RETCODE_OK) {
      std::fprintf(stderr, "lot_exchange: type not registered\n");
      return false;
    }
    if (!options.participantOnly) {
      topic = DDS_DomainParticipant_create_topic(
          participant, blob ? kBlobTopicName : kTopicName,
          blob ? DDS_KeyedOctetsTypeSupport_get_type_name() : LotStateTypeSupport_get_type_name(),
          &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    }
    if (!options.participantOnly && topic == nullptr) {
      std::fprintf(stderr, "lot_exchange: topic not created\n");
      return false;
    }
    if (DDS_Entity_enable(&participant->_entity) != DDS_RETCODE_OK) {
      std::fprintf(stderr, "lot_exchange: participant not enabled\n");
      return false;
    }
    return true;
  }

  ~Side() {
    if (participant != nullptr) {
      (void)DDS_DomainParticipant_delete_contained_entities(participant);
      (void)DDS_DomainParticipantFactory_delete_participant(factory, participant);
    }
    DDS_DynamicDataTypeSupport_delete(dynamicSupport);
    if (factory != nullptr) (void)DDS_DomainParticipantFactory_finalize_instance();
  }
};

DDS_Duration_t durationUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
  if (left <= 0) return DDS_Duration_t{0, 0};
  return DDS_Duration_t{static_cast<DDS_Long>(left / 1000000000), static_cast<DDS_UnsignedLong>(left % 1000000000)};
}

// A wait set on the status conditions of entities, each watching the statuses given: the loops
// sleep in it until one of those statuses changes or their time is up, instead of looking again
// every few milliseconds. Whoever reads a status resets it (a take resets DATA_AVAILABLE, a get of
// the matched status its change), so a wait ends at each change once.
class StatusWait {
 public:
  StatusWait() : waitSet_(DDS_WaitSet_new()) {}
  StatusWait(const StatusWait &) = delete;
  StatusWait &operator=(const StatusWait &) = delete;
  ~StatusWait() {
    if (waitSet_ != nullptr) (void)DDS_WaitSet_delete(waitSet_);
  }

  // Watches the statuses of the entity; false when it cannot.
  bool watch(DDS_Entity *entity, DDS_StatusMask statuses) {
    DDS_StatusCondition *condition = entity != nullptr ? DDS_Entity_get_statuscondition(entity) : nullptr;
    return waitSet_ != nullptr && condition != nullptr &&
           DDS_StatusCondition_set_enabled_statuses(condition, statuses) == DDS_RETCODE_OK &&
           DDS_WaitSet_attach_condition(waitSet_, &condition->_base) == DDS_RETCODE_OK;
  }

  // Sleeps until a watched status changes or the time comes (at once when one already has).
  void waitUntil(Clock::time_point until) {
    const DDS_Duration_t timeout = durationUntil(until);
    DDS_ConditionSeq active;
    (void)DDS_WaitSet_wait(waitSet_, &active, &timeout);
  }

 private:
  DDS_WaitSet *waitSet_;
};

// Reliable KEEP_ALL, and what the options add.
template <typename Qos>
bool endpointQos(Qos &qos, const Options &options) {
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  if (options.transientLocal) qos.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  if (options.deadlineMs > 0) {
    qos.deadline.period = DDS_Duration_t{static_cast<DDS_Long>(options.deadlineMs / 1000),
                                         static_cast<DDS_UnsignedLong>((options.deadlineMs % 1000) * 1000000)};
  }
  return true;
}

// Writes lot id: a LotState or, with --octets, a KeyedOctets sample. The write's return code.
DDS_ReturnCode_t writeLot(DDS_DataWriter *writer, const Options &options, long id, LotState *lot,
                          DDS_KeyedOctets *blob, DDS_DynamicData *dynamic) {
  if (options.octets > 0) {
    const std::string key = "lot" + std::to_string(id);
    DDS_String_replace(&blob->key, key.c_str());
    for (size_t i = 0; i < static_cast<size_t>(options.octets); ++i) blob->value[i] = blobOctet(id, i);
    blob->length = static_cast<DDS_Long>(options.octets);
    return DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, blob, &DDS_HANDLE_NIL);
  }
  lot->lotID = static_cast<DDS_Long>(id);
  if (dynamic != nullptr) {
    // The LotState value as CDR, read into the DynamicData sample.
    char cdr[2048];
    DDS_UnsignedLong length = sizeof cdr;
    if (!LotState_to_cdr_buffer(cdr, &length, lot) || DDS_DynamicData_from_cdr_buffer(dynamic, cdr, length) != DDS_RETCODE_OK) {
      return DDS_RETCODE_ERROR;
    }
    return DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, dynamic, &DDS_HANDLE_NIL);
  }
  return DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, lot, &DDS_HANDLE_NIL);
}

// Waits until every reader matched with the writer has acknowledged sequence numbers 1 to count;
// false when the time runs out first.
bool readersHaveAll(DDS_DataWriter *writer, long count, Clock::time_point deadline) {
  for (;;) {
    DDS_InstanceHandleSeq handles;
    bool all = DDS_DataWriter_get_matched_subscriptions(writer, &handles) == DDS_RETCODE_OK &&
               DDS_InstanceHandleSeq_get_length(&handles) > 0;
    for (DDS_Long i = 0; all && i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
      DDS_DataWriterProtocolStatus status;
      all = DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(
                writer, &status, DDS_InstanceHandleSeq_get_reference(&handles, i)) == DDS_RETCODE_OK;
      const DDS_SequenceNumber_t &first = status.first_unacknowledged_sample_sequence_number;
      all = all && (first.high > 0 || (first.high == 0 && static_cast<long>(first.low) > count));
    }
    if (all) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int runPub(Side &side, long count, Clock::time_point deadline, const Options &options) {
  DDS_Publisher *publisher =
      DDS_DomainParticipant_create_publisher(side.participant, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (publisher == nullptr) return 1;
  DDS_DataWriterQos qos;
  DDS_DataWriterQos_initialize(&qos);
  DDS_DataWriter *writer = nullptr;
  if (DDS_Publisher_get_default_datawriter_qos(publisher, &qos) == DDS_RETCODE_OK && endpointQos(qos, options)) {
    // A sample larger than a datagram goes out in fragments, which takes an asynchronous writer.
    if (options.octets > 0) qos.publish_mode.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
    writer = DDS_Publisher_create_datawriter(publisher, side.topic, &qos, nullptr, DDS_STATUS_MASK_NONE);
  }
  DDS_DataWriterQos_finalize(&qos);
  if (writer == nullptr) {
    std::fprintf(stderr, "lot_exchange: writer not created\n");
    return 1;
  }
  DDS_BuiltinTopicKey_t key{};
  if (DDS_DataWriter_get_builtin_topic_key(writer, &key) == DDS_RETCODE_OK) {
    std::printf("writer=%s\n", keyText(key).c_str());
    std::fflush(stdout);
  }

  // A matched reader first (with --late, after the writes), woken by a match or a participant
  // discovered.
  StatusWait matchWait;
  if (!matchWait.watch(&writer->_entity, DDS_PUBLICATION_MATCHED_STATUS) ||
      !matchWait.watch(&side.participants->_entity, DDS_DATA_AVAILABLE_STATUS)) {
    std::fprintf(stderr, "lot_exchange: no wait set on the writer's statuses\n");
    return 1;
  }
  const auto waitForReader = [&]() {
    for (;;) {
      DDS_PublicationMatchedStatus status{};
      side.showParticipants();
      if (DDS_DataWriter_get_publication_matched_status(writer, &status) == DDS_RETCODE_OK &&
          status.current_count > 0) {
        return true;
      }
      if (Clock::now() >= deadline) {
        std::printf("no reader matched in time\n");
        return false;
      }
      matchWait.waitUntil(deadline);
    }
  };
  if (!options.late) {
    if (!waitForReader()) return 1;
    // This side's match comes when the reader's announcement arrives; the reader matches this
    // writer when the writer's arrives, which can be later. A volatile reader takes nothing
    // written before its own match (the other implementation then acknowledges the first sample
    // unseen), so the first write waits half a second past the match.
    const Clock::time_point settled = std::min(deadline, Clock::now() + std::chrono::milliseconds(500));
    std::this_thread::sleep_until(settled);
  }

  LotState *sample = LotStateTypeSupport_create_data();
  DDS_DynamicData *dynamic =
      side.dynamicSupport != nullptr ? DDS_DynamicDataTypeSupport_create_data(side.dynamicSupport) : nullptr;
  DDS_KeyedOctets *blob =
      options.octets > 0 ? DDS_KeyedOctets_new_w_size(16, static_cast<DDS_Long>(options.octets)) : nullptr;
  bool ok = sample != nullptr && (options.octets == 0 || blob != nullptr) && (!options.dynamic || dynamic != nullptr);
  if (ok) {
    DDS_String_replace(&sample->recipe, kRecipe);
    ok = DDS_StringSeq_from_string_array(&sample->ingredients, kIngredients, 2) != DDS_BOOLEAN_FALSE;
  }
  for (long id = 1; ok && id <= count; ++id) {
    if (Clock::now() >= deadline) {
      std::printf("out of time after %ld samples\n", id - 1);
      ok = false;
      break;
    }
    const DDS_ReturnCode_t rc = writeLot(writer, options, id, sample, blob, dynamic);
    if (rc != DDS_RETCODE_OK) {
      std::printf("write of lotID=%ld failed: %d\n", id, static_cast<int>(rc));
      ok = false;
      break;
    }
    if (options.octets > 0) {
      std::printf("sent lotID=%ld octets=%ld\n", id, options.octets);
    } else {
      std::printf("sent lotID=%ld recipe=%s ingredients=%s,%s\n", id, kRecipe, kIngredients[0], kIngredients[1]);
    }
    std::fflush(stdout);
    side.showMatchedReaders(writer);
    side.showParticipants();
    if (id < count && !options.late) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (sample != nullptr) LotStateTypeSupport_delete_data(sample);
  if (dynamic != nullptr) DDS_DynamicDataTypeSupport_delete_data(side.dynamicSupport, dynamic);
  if (blob != nullptr) DDS_KeyedOctets_delete(blob);
  if (!ok) return 1;
  if (options.late && !waitForReader()) return 1;
  const DDS_Duration_t wait = durationUntil(deadline);
  DDS_ReturnCode_t acknowledged = DDS_Publisher_wait_for_acknowledgments(publisher, &wait);
  // A late joiner's historical samples do not hold the writer's acknowledgements back: each matched
  // reader's own first unacknowledged number tells when it has them all.
  if (options.late && acknowledged == DDS_RETCODE_OK && !readersHaveAll(writer, count, deadline)) {
    acknowledged = DDS_RETCODE_TIMEOUT;
  }
  side.showMatchedReaders(writer);
  side.showParticipants();
  std::printf(acknowledged == DDS_RETCODE_OK ? "all acknowledged\n" : "not all acknowledged in time\n");
  return acknowledged == DDS_RETCODE_OK ? 0 : 1;
}

// The participant alone: until it has seen count - 1 others, then until its standard input ends.
int runDiscover(Side &side, long count, Clock::time_point started, Clock::time_point deadline) {
  StatusWait wait;
  if (!wait.watch(&side.participants->_entity, DDS_DATA_AVAILABLE_STATUS)) {
    std::fprintf(stderr, "lot_exchange: no wait set on the participant reader's status\n");
    return 1;
  }
  const size_t others = static_cast<size_t>(count - 1);
  size_t seen = side.takeParticipants(false);
  while (seen < others && Clock::now() < deadline) {
    wait.waitUntil(deadline);
    seen = side.takeParticipants(false);
  }
  const bool all = seen >= others;
  if (all) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::printf("discovered %zu participants after %.3f ms\n", seen, ms);
  } else {
    std::printf("discovered %zu of %zu participants in time\n", seen, others);
  }
  std::fflush(stdout);
  // Still there for the others until told to go.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd in = {0, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(std::min<long long>(left + 1, 1000000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[64];
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  return all ? 0 : 1;
}

int runSub(Side &side, long count, Clock::time_point deadline, const Options &options) {
  DDS_Subscriber *subscriber = DDS_DomainParticipant_create_subscriber(side.participant, &DDS_SUBSCRIBER_QOS_DEFAULT,
                                                                       nullptr, DDS_STATUS_MASK_NONE);
  if (subscriber == nullptr) return 1;
  DDS_DataReaderQos qos;
  DDS_DataReaderQos_initialize(&qos);
  DDS_DataReader *reader = nullptr;
  if (DDS_Subscriber_get_default_datareader_qos(subscriber, &qos) == DDS_RETCODE_OK && endpointQos(qos, options)) {
    reader = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(side.topic), &qos, nullptr,
                                              DDS_STATUS_MASK_NONE);
  }
  DDS_DataReaderQos_finalize(&qos);
  if (reader == nullptr) {
    std::fprintf(stderr, "lot_exchange: reader not created\n");
    return 1;
  }
  // Woken by a sample, a matched writer or a participant discovered.
  StatusWait wait;
  if (!wait.watch(&reader->_entity, DDS_DATA_AVAILABLE_STATUS | DDS_SUBSCRIPTION_MATCHED_STATUS) ||
      !wait.watch(&side.participants->_entity, DDS_DATA_AVAILABLE_STATUS)) {
    std::fprintf(stderr, "lot_exchange: no wait set on the readers' statuses\n");
    return 1;
  }
  long received = 0;
  Clock::time_point lingerUntil = Clock::time_point::max();
  while (Clock::now() < std::min(deadline, lingerUntil)) {
    side.showParticipants();
    // Read before the matched writers are listed: a match that comes after ends the next wait.
    DDS_SubscriptionMatchedStatus matched{};
    (void)DDS_DataReader_get_subscription_matched_status(reader, &matched);
    side.showMatchedWriters(reader);
    DDS_SampleInfoSeq infos;
    DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
    void **data = nullptr;
    DDS_Long n = 0;
    const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
        reader, &isLoan, &data, &n, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
        static_cast<DDS_Long>(options.octets > 0 ? sizeof(DDS_KeyedOctets)
                              : options.dynamic ? sizeof(DDS_DynamicData)
                                                : sizeof(LotState)),
        DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_OK) {
      // A take hands samples out instance by instance: each writer's are put back in writing order.
      std::vector<DDS_Long> order;
      for (DDS_Long i = 0; i < n; ++i) order.push_back(i);
      std::stable_sort(order.begin(), order.end(), [&infos](DDS_Long a, DDS_Long b) {
        const DDS_SampleInfo *x = DDS_SampleInfoSeq_get_reference(&infos, a);
        const DDS_SampleInfo *y = DDS_SampleInfoSeq_get_reference(&infos, b);
        const int byWriter = std::memcmp(x->publication_handle.keyHash, y->publication_handle.keyHash, 16);
        if (byWriter != 0) return byWriter < 0;
        if (x->publication_sequence_number.high != y->publication_sequence_number.high) {
          return x->publication_sequence_number.high < y->publication_sequence_number.high;
        }
        return x->publication_sequence_number.low < y->publication_sequence_number.low;
      });
      for (DDS_Long i : order) {
        const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
        if (!info->valid_data) continue;
        if (options.octets > 0) {
          const auto *blob = static_cast<const DDS_KeyedOctets *>(data[i]);
          const char *key = blob->key != nullptr ? blob->key : "";
          const long id = std::strncmp(key, "lot", 3) == 0 ? std::strtol(key + 3, nullptr, 10) : -1;
          bool pattern = blob->length >= 0;
          for (DDS_Long k = 0; pattern && k < blob->length; ++k) {
            pattern = blob->value[k] == blobOctet(id, static_cast<size_t>(k));
          }
          std::printf("received key=%s octets=%d pattern=%s instance=%s writer=%s\n", key, static_cast<int>(blob->length),
                      pattern ? "ok" : "bad", hex16(info->instance_handle.keyHash).c_str(),
                      hex16(info->publication_handle.keyHash).c_str());
          ++received;
          continue;
        }
        LotState converted;
        auto *lot = static_cast<LotState *>(data[i]);
        if (options.dynamic) {
          // The DynamicData sample's CDR, read back into a LotState to print it.
          char cdr[2048];
          DDS_UnsignedLong length = sizeof cdr;
          (void)LotState_initialize(&converted);
          if (DDS_DynamicData_to_cdr_buffer(static_cast<DDS_DynamicData *>(data[i]), cdr, &length) != DDS_RETCODE_OK ||
              !LotState_from_cdr_buffer(&converted, cdr, length)) {
            std::printf("received a DynamicData sample that does not read as LotState\n");
            continue;
          }
          lot = &converted;
        }
        std::string ingredients;
        for (DDS_Long k = 0; k < DDS_StringSeq_get_length(&lot->ingredients); ++k) {
          if (k > 0) ingredients += ',';
          ingredients += DDS_StringSeq_get(&lot->ingredients, k);
        }
        std::printf("received lotID=%d recipe=%s ingredients=%s instance=%s writer=%s\n", static_cast<int>(lot->lotID),
                    lot->recipe, ingredients.c_str(), hex16(info->instance_handle.keyHash).c_str(),
                    hex16(info->publication_handle.keyHash).c_str());
        ++received;
      }
      std::fflush(stdout);
      (void)DDS_DataReader_return_loan_untypedI(reader, data, n, &infos);
      // Once all are in, a moment more for the acknowledgments to reach the writer.
      if (received >= count && lingerUntil == Clock::time_point::max()) {
        lingerUntil = Clock::now() + std::chrono::seconds(1);
      }
    } else if (rc != DDS_RETCODE_NO_DATA) {
      std::printf("take failed: %d\n", static_cast<int>(rc));
      return 1;
    }
    wait.waitUntil(std::min(deadline, lingerUntil));
  }
  std::printf("samples taken: %ld of %ld\n", received, count);
  return received >= count ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  long domain = 0, count = 0, seconds = 0;
  const bool pub = argc >= 5 && std::strcmp(argv[2], "pub") == 0;
  const bool sub = argc >= 5 && std::strcmp(argv[2], "sub") == 0;
  const bool discover = argc == 5 && std::strcmp(argv[2], "discover") == 0;
  Options options;
  options.participantOnly = discover;
  bool good = argc >= 5 && (pub || sub || discover) && parseNumber(argv[1], 0, 232, &domain) &&
              parseNumber(argv[3], 1, 100000, &count) && parseNumber(argv[4], 1, 86400, &seconds);
  for (int i = 5; good && i < argc; ++i) {
    if (std::strcmp(argv[i], "--deadline-ms") == 0 && i + 1 < argc) {
      good = parseNumber(argv[++i], 1, 3600000, &options.deadlineMs);
    } else if (std::strcmp(argv[i], "--octets") == 0 && i + 1 < argc) {
      good = parseNumber(argv[++i], 1, 16000000, &options.octets);
    } else if (std::strcmp(argv[i], "--transient-local") == 0) {
      options.transientLocal = true;
    } else if (std::strcmp(argv[i], "--dynamic") == 0) {
      options.dynamic = true;
    } else if (std::strcmp(argv[i], "--late") == 0) {
      options.late = true;
    } else if (std::strcmp(argv[i], "--shared-memory") == 0) {
      options.sharedMemory = true;
    } else {
      good = false;
    }
  }
  if (!good) {
    usage();
    return 2;
  }
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + std::chrono::seconds(seconds);
  int status = 1;
  {
    Side side;
    if (side.open(domain, options)) {
      status = discover ? runDiscover(side, count, started, deadline)
               : pub    ? runPub(side, count, deadline, options)
                        : runSub(side, count, deadline, options);
    }
  }
  std::fflush(stdout);
  return status;
}
