// The object interface from an application's seat: one process, the factory ("F:") and two
// participants of domain 0, A the writer and B the reader, each printing its steps. A's typed
// String writer sends "hello 1" to "hello 10" on "ObjectHello" (reliable, KEEP_ALL) once matched;
// B's listener is called with the pointer its create_datareader returned, a loaned take gives the
// ten in order, and the loan's rules refuse a second take into it and a return with another info
// sequence. B's status condition leads to its typed reader, its built-in "DCPSParticipant" reader
// narrows to its own type (the same object) and shows A, and narrowing it to another type is
// refused. The factory cannot be finalized while participants are left, stays usable, is
// finalized once they are deleted, and the next get_instance gives a fresh factory without the
// default profile set on the first. Every step is checked: a failed one is printed as "FAILED:"
// and the program ends with status 1. Domain 0's default ports are the host's: it runs only in
// the tests' private namespace (elsewhere it says so and ends with 77, under CI (CI=true) with a
// failure). Built as <build>/object_api/object_api_demo, run by CTest as object_api.demo.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_builtin_topic_data_seq.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_lookup.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/object_builtin_topic_readers.h"
#include "korvane/object_condition.h"
#include "korvane/object_data_reader.h"
#include "korvane/object_data_writer.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_listeners.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_publisher.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "platform/heap_monitor.h"
#include "testsupport/test_env.h"

namespace {

// Heap blocks are counted from the start, so that every block the demonstration makes is seen
// freed at its end.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// A and B each create their own topic from these two names; writer and reader can match because
// both names agree.
constexpr const char *kTopic = "ObjectHello";
constexpr const char *kType = "DDS::String";
constexpr int kTexts = 10;
// Used both for the document written to disk and for set_default_profile, so that the profile
// asked for is the one defined.
constexpr const char *kLibrary = "ObjectDemoLibrary";
constexpr const char *kProfile = "ObjectDemoProfile";

// Counts failed steps, since many of them let the run go on; main turns the count into the exit
// status. It needs no atomic, because check is called from run and main and not from the listener.
int g_failures = 0;

// Declared apart from its definition to carry the attribute, which makes the compiler check the
// arguments: the format is parameter 2 and the values start at parameter 3.
void say(const char *side, const char *format, ...) __attribute__((format(printf, 2, 3)));
void say(const char *side, const char *format, ...) {
  // vsnprintf cuts a longer line to 1023 characters and its terminator instead of writing past the
  // array.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%s: %s\n", side, text);
  // Output to a pipe is buffered in blocks; flushing each line keeps the steps visible up to the
  // last one if the process dies.
  std::fflush(stdout);
}

// Records a failed step; true when ok.
bool check(bool ok, const char *what) {
  if (!ok) {
    ++g_failures;
    std::printf("FAILED: %s\n", what);
    std::fflush(stdout);
  }
  return ok;
}

// Names the return codes for the printed steps; a code outside the list still gives a printable
// string.
const char *rcName(DDS_ReturnCode_t rc) {
  switch (rc) {
    case DDS_RETCODE_OK: return "OK";
    case DDS_RETCODE_ERROR: return "ERROR";
    case DDS_RETCODE_BAD_PARAMETER: return "BAD_PARAMETER";
    case DDS_RETCODE_PRECONDITION_NOT_MET: return "PRECONDITION_NOT_MET";
    case DDS_RETCODE_OUT_OF_RESOURCES: return "OUT_OF_RESOURCES";
    case DDS_RETCODE_NOT_ENABLED: return "NOT_ENABLED";
    case DDS_RETCODE_NO_DATA: return "NO_DATA";
    case DDS_RETCODE_TIMEOUT: return "TIMEOUT";
    default: return "another code";
  }
}

const char *yesNo(bool b) { return b ? "yes" : "no"; }

// Blocks allocated and not yet freed, so 120 allocations and 100 frees give 20. The counters
// depend on monitoring being enabled, and main uses the difference between two readings, not the
// figure itself.
int64_t heapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// The profile document the factory loads: one library with one (empty) profile, to be made the
// default one.
class ProfileDocument {
 public:
  // Makes a private directory, writes the document into it and names it in the environment. If the
  // directory cannot be made, dir_ stays empty and the environment is untouched, which ready()
  // reports as false.
  ProfileDocument() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/korvane-object-demo-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (made == nullptr) return;
    dir_ = made;
    const std::string document = dir_ + "/profiles.xml";
    // The stream is a temporary, closed at the end of this statement, so the text is flushed to
    // the file before the environment variable names it.
    std::ofstream(document) << "<dds>\n  <qos_library name=\"" << kLibrary << "\">\n    <qos_profile name=\""
                            << kProfile << "\"/>\n  </qos_library>\n</dds>\n";
    // setenv copies the path, so the local string may go; the 1 replaces a value that is already
    // set.
    setenv("ZOVA_QOS_PROFILES", document.c_str(), 1);
  }
  ~ProfileDocument() {
    unsetenv("ZOVA_QOS_PROFILES");
    // Taking an error code keeps remove_all from throwing out of the destructor on a file system
    // error.
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  // A copy would share the directory, and the first of the two to be destroyed would remove it and
  // the variable for both.
  ProfileDocument(const ProfileDocument &) = delete;
  ProfileDocument &operator=(const ProfileDocument &) = delete;
  bool ready() const { return !dir_.empty(); }

 private:
  std::string dir_;
};

// A participant of domain 0 on its default ports with an automatic index that finds the other on
// the loopback interface: UDPv4 on 127.0.0.1 alone, no multicast, no domain announcements.
DDSDomainParticipant *createParticipant(DDSDomainParticipantFactory *factory, const char *name) {
  // Begins with the factory's defaults and changes what the demonstration needs. Null is returned
  // if the defaults, a changed setting or the creation itself fails.
  DDS_DomainParticipantQos qos;
  if (factory->get_default_participant_qos(qos) != DDS_RETCODE_OK) return nullptr;
  // Both participants share one host and one domain, so each needs its own index and with it its
  // own ports; -1 leaves the choice to the middleware.
  qos.wire_protocol.participant_id = -1;
  static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
  bool ok = DDS_StringSeq_from_string_array(&qos.discovery.initial_peers, peers, 1) &&
            DDS_StringSeq_set_length(&qos.discovery.multicast_receive_addresses, 0);
  qos.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  qos.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
  // The first announcements come 0.1 to 0.3 seconds apart, so that the two participants find each
  // other quickly.
  qos.discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos.discovery_config.max_initial_participant_announcement_period = {0, 300000000};
  // The chain stops at the first setting that fails, and then no participant is created from a
  // half-changed QoS.
  ok = ok &&
       DDS_PropertyQosPolicyHelper_assert_property(&qos.property, "dds.transport.UDPv4.builtin.parent.allow_interfaces",
                                                   "127.0.0.1", DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK &&
       DDS_PropertyQosPolicyHelper_assert_property(&qos.property, "dds.transport.UDPv4.builtin.disable_interface_tracking",
                                                   "1", DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK &&
       DDS_String_replace(&qos.participant_name.name, name) != nullptr;
  return ok ? factory->create_participant(0, qos, nullptr, DDS_STATUS_MASK_NONE) : nullptr;
}

// B's listener: which reader each data-available call was given.
class DataAvailable : public DDSDataReaderListener {
 public:
  void on_data_available(DDSDataReader *reader) override {
    // Stored before the count goes up: a thread that sees calls at 1 or more is then sure to see a
    // reader here and not the initial null.
    last.store(reader);
    calls.fetch_add(1);
  }
  std::atomic<DDSDataReader *> last{nullptr};
  std::atomic<int> calls{0};
};

// Polls every 5 milliseconds and returns false once the time is up. The condition is tested before
// the clock, so it is tested at least once, and a change during the last sleep still counts. The
// steady clock keeps the limit independent of changes to the system time.
template <typename Done>
bool waitUntil(Done done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Everything from the factory's first get_instance to the last finalize_instance; false on the
// first step that leaves nothing to go on with.
bool run() {
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  DDSDomainParticipantFactory *again = DDSDomainParticipantFactory::get_instance();
  if (!check(factory != nullptr, "get_instance")) return false;
  say("F", "get_instance twice gives one factory: %s", yesNo(factory == again));
  check(factory == again, "one factory");
  // Done before a participant exists, so both are created with this profile as the default. The
  // profile is empty and serves only to show the name being kept.
  DDS_ReturnCode_t rc = factory->set_default_profile(kLibrary, kProfile);
  say("F", "set_default_profile(\"%s\", \"%s\"): %s; get_default_profile: \"%s\"", kLibrary, kProfile, rcName(rc),
      factory->get_default_profile() != nullptr ? factory->get_default_profile() : "(none)");
  check(rc == DDS_RETCODE_OK, "set_default_profile");

  // B first, with its built-in participant reader looked up at once, so that it is told of A.
  DDSDomainParticipant *b = createParticipant(factory, "object demo B");
  if (!check(b != nullptr, "B's participant")) return false;
  say("B", "participant of domain %d", static_cast<int>(b->get_domain_id()));
  DDSSubscriber *builtin = b->get_builtin_subscriber();
  DDSDataReader *participantReader = builtin != nullptr ? builtin->lookup_datareader("DCPSParticipant") : nullptr;
  if (!check(participantReader != nullptr, "B's \"DCPSParticipant\" reader")) return false;
  DDSTopic *bTopic = b->create_topic(kTopic, kType, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDSSubscriber *subscriber = b->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (!check(bTopic != nullptr && subscriber != nullptr, "B's topic and subscriber")) return false;
  // Lives on the stack of this function, so the reader has to be parted from it before a normal
  // return; set_listener(nullptr) further down does that.
  DataAvailable listener;
  DDS_DataReaderQos rq;
  subscriber->get_default_datareader_qos(rq);
  // Reliable delivery and KEEP_ALL together let all ten texts wait in the reader for a single
  // take; a shorter history could replace the early ones.
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  // The mask selects data-available events alone, the one callback that the listener overrides.
  DDSDataReader *reader = subscriber->create_datareader(bTopic, rq, &listener, DDS_DATA_AVAILABLE_STATUS);
  if (!check(reader != nullptr, "B's reader")) return false;
  DDSStringDataReader *typedReader = DDSStringDataReader::narrow(reader);
  say("B", "topic \"%s\" of \"%s\", reader reliable, KEEP_ALL; DDSStringDataReader::narrow is the same object: %s",
      kTopic, kType, yesNo(typedReader != nullptr && static_cast<DDSDataReader *>(typedReader) == reader));
  if (!check(typedReader != nullptr, "the typed reader")) return false;

  DDSDomainParticipant *a = createParticipant(factory, "object demo A");
  if (!check(a != nullptr, "A's participant")) return false;
  say("A", "participant of domain %d", static_cast<int>(a->get_domain_id()));
  DDSTopic *aTopic = a->create_topic(kTopic, kType, DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  DDSPublisher *publisher = a->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
  if (!check(aTopic != nullptr && publisher != nullptr, "A's topic and publisher")) return false;
  DDS_DataWriterQos wq;
  publisher->get_default_datawriter_qos(wq);
  // A reader that requests reliable delivery does not match a writer that offers less, so the
  // writer has to be reliable too.
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDSDataWriter *writer = publisher->create_datawriter(aTopic, wq, nullptr, DDS_STATUS_MASK_NONE);
  if (!check(writer != nullptr, "A's writer")) return false;
  DDSStringDataWriter *typedWriter = DDSStringDataWriter::narrow(writer);
  say("A", "topic \"%s\" of \"%s\", writer reliable, KEEP_ALL; DDSStringDataWriter::narrow is the same object: %s",
      kTopic, kType, yesNo(typedWriter != nullptr && static_cast<DDSDataWriter *>(typedWriter) == writer));
  if (!check(typedWriter != nullptr, "the typed writer")) return false;

  // Each side discovers the other on its own, so both counts must reach 1. Texts written earlier
  // could be missed by B, which is why the writes wait for this.
  const bool matched = waitUntil(
      [&] {
        DDS_PublicationMatchedStatus pub;
        DDS_SubscriptionMatchedStatus sub;
        return writer->get_publication_matched_status(pub) == DDS_RETCODE_OK &&
               reader->get_subscription_matched_status(sub) == DDS_RETCODE_OK && pub.current_count >= 1 &&
               sub.current_count >= 1;
      },
      20);
  say("A", "writer matched B's reader: %s", yesNo(matched));
  if (!check(matched, "the match")) return false;
  bool written = true;
  for (int i = 1; i <= kTexts; ++i) {
    const std::string text = "hello " + std::to_string(i);
    // The write is the left operand, so each text is sent even after an earlier one was refused,
    // and one refusal still leaves the result false.
    written = typedWriter->write(text.c_str(), DDS_HANDLE_NIL) == DDS_RETCODE_OK && written;
  }
  say("A", "wrote \"hello 1\" ... \"hello %d\": %s", kTexts, written ? "OK" : "refused");
  check(written, "the writes");
  // Blocks for at most 20 seconds until the matched reliable reader has acknowledged the writes,
  // so that the one take below can expect all ten.
  rc = typedWriter->wait_for_acknowledgments(DDS_Duration_t{20, 0});
  say("A", "wait_for_acknowledgments: %s", rcName(rc));
  check(rc == DDS_RETCODE_OK, "the acknowledgments");

  // One call is enough: how many calls ten texts cause is not checked, only which reader the
  // listener was given.
  const bool called = waitUntil([&] { return listener.calls.load() >= 1; }, 10);
  say("B", "on_data_available got the pointer create_datareader returned: %s",
      yesNo(called && listener.last.load() == reader));
  check(called && listener.last.load() == reader, "the listener's reader");

  DDS_StringSeq texts;
  DDS_SampleInfoSeq infos;
  // Both sequences are empty and own their storage, which asks the reader to lend its buffers
  // instead of copying. The check below confirms this by the lost ownership.
  rc = typedReader->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                         DDS_ANY_INSTANCE_STATE);
  bool inOrder = rc == DDS_RETCODE_OK && texts.length() == kTexts && infos.length() == kTexts;
  // The loop is skipped if a length is wrong and stops at the first mismatch, so the index stays
  // in range. Index 0 is compared with "hello 1" and index 9 with "hello 10".
  for (int i = 0; inOrder && i < kTexts; ++i) {
    inOrder = std::strcmp(texts[i], ("hello " + std::to_string(i + 1)).c_str()) == 0;
  }
  say("B", "loaned take: %s, %d texts, \"%s\" ... \"%s\", in order: %s", rcName(rc), static_cast<int>(texts.length()),
      texts.length() > 0 ? texts[0] : "", texts.length() > 0 ? texts[texts.length() - 1] : "", yesNo(inOrder));
  check(inOrder && !texts.has_ownership(), "the loaned take");
  // The same sequences, still on loan, are passed again. The refusal must leave the loan alone, so
  // the length is still 10 afterwards.
  rc = typedReader->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                         DDS_ANY_INSTANCE_STATE);
  say("B", "a second take into the loan: %s", rcName(rc));
  check(rc == DDS_RETCODE_PRECONDITION_NOT_MET && texts.length() == kTexts, "the second take");
  // Was never filled by a take, so it is not the partner of the texts. The refused return leaves
  // the loan in place for the correct one that follows.
  DDS_SampleInfoSeq foreign;
  rc = typedReader->return_loan(texts, foreign);
  say("B", "return_loan with a foreign info sequence: %s", rcName(rc));
  check(rc == DDS_RETCODE_PRECONDITION_NOT_MET, "the foreign return");
  // Gives the buffers back and makes the sequence an owner again. It has to come before the reader
  // is deleted, since DDS refuses to delete a reader with loans outstanding.
  rc = typedReader->return_loan(texts, infos);
  say("B", "return_loan with its own: %s", rcName(rc));
  check(rc == DDS_RETCODE_OK && texts.has_ownership(), "the return");

  DDSStatusCondition *condition = reader->get_statuscondition();
  // The cast brings the typed reader to the entity type that get_entity returns, so that the two
  // pointers compare as one object.
  const bool conditionLeads =
      condition != nullptr && condition->get_entity() == static_cast<DDSEntity *>(typedReader);
  say("B", "the status condition's get_entity is the typed reader: %s", yesNo(conditionLeads));
  check(conditionLeads, "the status condition's entity");

  DDSParticipantBuiltinTopicDataDataReader *participants =
      DDSParticipantBuiltinTopicDataDataReader::narrow(participantReader);
  say("B", "\"DCPSParticipant\" reader narrowed by DDSParticipantBuiltinTopicDataDataReader::narrow, same object: %s",
      yesNo(participants != nullptr && static_cast<DDSDataReader *>(participants) == participantReader));
  if (!check(participants != nullptr, "the participant reader's narrow")) return false;
  // A is recognised by its key and not by its name, so the name that B received can be checked
  // separately.
  DDS_BuiltinTopicKey_t aKey{};
  check(DDS_DomainParticipant_get_builtin_topic_key(a->get_c_participantI(), &aKey) == DDS_RETCODE_OK, "A's key");
  std::string aName;
  const bool shown = waitUntil(
      [&] {
        DDS_ParticipantBuiltinTopicDataSeq data;
        DDS_SampleInfoSeq dataInfos;
        // Reads instead of taking, and accepts samples already seen, so that each poll finds A's
        // sample again if an earlier one came too soon or matched nothing.
        if (participants->read(data, dataInfos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                               DDS_ANY_INSTANCE_STATE) != DDS_RETCODE_OK) {
          return false;
        }
        for (int i = 0; i < data.length(); ++i) {
          if (std::memcmp(&data[i].key, &aKey, sizeof aKey) == 0) {
            // Copied into a string because the loaned data is given back before the name is used.
            // A null name counts as empty, and polling goes on.
            aName = data[i].participant_name.name != nullptr ? data[i].participant_name.name : "";
          }
        }
        // Returned on each successful poll, whether A was found or not, because the sequences are
        // made anew for the next one.
        participants->return_loan(data, dataInfos);
        return !aName.empty();
      },
      10);
  say("B", "it shows A: %s (\"%s\")", yesNo(shown), aName.c_str());
  check(shown && aName == "object demo A", "A in B's participant reader");
  DDSTopicBuiltinTopicDataDataReader *topics = nullptr;
  bool wrongType = false;
  {
    // The capture covers this one narrow, so the message found must come from it; the result is
    // kept outside because the log ends with the block.
    korvane::test::ApiLogCapture log;
    topics = DDSTopicBuiltinTopicDataDataReader::narrow(participantReader);
    wrongType = log.contains("wrong type reader");
  }
  say("B", "DDSTopicBuiltinTopicDataDataReader::narrow of it: %s, logged \"wrong type reader\": %s",
      topics == nullptr ? "null" : "a reader", yesNo(wrongType));
  check(topics == nullptr && wrongType, "the refused narrow");

  rc = DDSDomainParticipantFactory::finalize_instance();
  say("F", "finalize_instance with participants left: %s", rcName(rc));
  // Either code counts as a refusal; what matters is that the factory survives, which the next
  // steps test.
  check(rc == DDS_RETCODE_PRECONDITION_NOT_MET || rc == DDS_RETCODE_ERROR, "the refused finalize");
  DDSDomainParticipantSeq left;
  // The same pointer as at the start shows that the refused call did not replace the factory. Two
  // participants, A and B, must still be listed.
  const bool usable = DDSDomainParticipantFactory::get_instance() == factory &&
                      factory->get_participants(left) == DDS_RETCODE_OK &&
                      factory->lookup_participant(0) != nullptr;
  say("F", "the factory is usable: %s, %d participants, default profile \"%s\"", yesNo(usable),
      static_cast<int>(DDSDomainParticipantSeq_get_length(&left)),
      factory->get_default_profile() != nullptr ? factory->get_default_profile() : "(none)");
  check(usable && DDSDomainParticipantSeq_get_length(&left) == 2, "the factory after the refusal");

  // Done before the deletions, so that no later event is sent to the listener on this stack.
  check(reader->set_listener(nullptr, DDS_STATUS_MASK_NONE) == DDS_RETCODE_OK, "B's listener removed");
  // The order matters: DDS does not delete a participant that still contains publishers,
  // subscribers or topics, so its contents go first. The same holds for B below.
  const DDS_ReturnCode_t aContents = a->delete_contained_entities();
  const DDS_ReturnCode_t aDeleted = factory->delete_participant(a);
  say("A", "delete_contained_entities: %s, delete_participant: %s", rcName(aContents), rcName(aDeleted));
  check(aContents == DDS_RETCODE_OK && aDeleted == DDS_RETCODE_OK, "A's deletion");
  const DDS_ReturnCode_t bContents = b->delete_contained_entities();
  const DDS_ReturnCode_t bDeleted = factory->delete_participant(b);
  say("B", "delete_contained_entities: %s, delete_participant: %s", rcName(bContents), rcName(bDeleted));
  check(bContents == DDS_RETCODE_OK && bDeleted == DDS_RETCODE_OK, "B's deletion");
  rc = DDSDomainParticipantFactory::finalize_instance();
  say("F", "finalize_instance with nothing left: %s", rcName(rc));
  if (!check(rc == DDS_RETCODE_OK, "the finalize")) return false;

  // Not compared with the old pointer, since a new object may get the same address. Freshness is
  // judged by state: no participants, and no default profile even though the document is still in
  // place.
  DDSDomainParticipantFactory *fresh = DDSDomainParticipantFactory::get_instance();
  if (!check(fresh != nullptr, "the fresh factory")) return false;
  DDSDomainParticipantSeq none;
  const bool empty = fresh->get_participants(none) == DDS_RETCODE_OK && DDSDomainParticipantSeq_get_length(&none) == 0;
  say("F", "get_instance gives a fresh factory: no participants: %s, default profile \"%s\"", yesNo(empty),
      fresh->get_default_profile() != nullptr ? fresh->get_default_profile() : "(none)");
  check(empty && fresh->get_default_profile() == nullptr, "the fresh factory's state");
  // The fresh factory holds heap blocks too, so it must go before main counts what is left.
  rc = DDSDomainParticipantFactory::finalize_instance();
  check(rc == DDS_RETCODE_OK, "the last finalize");
  return true;
}

}  // namespace

int main() {
  // Comes before anything opens a port. A result of 0 means go on; other values are the program's
  // exit status.
  if (const int rc = korvane::test::exitOutsidePrivateNamespace(); rc != 0) return rc;
  // Monitoring was switched on during static initialization, before main; without it the two block
  // counts would mean nothing.
  if (!check(g_heapMonitoring, "heap monitoring")) return 1;
  // The baseline is read before the profile document and the first factory exist, so whatever they
  // allocate and keep shows up in the difference.
  const int64_t blocksBefore = heapBlocksInUse();
  {
    // Made before run, so that the variable is set when the factory is first created, and
    // destroyed with this block, so that the directory is gone before the final count.
    ProfileDocument profiles;
    if (!check(profiles.ready(), "the profile document")) return 1;
    // The result can be dropped: each early return in run follows a failed check, which has
    // already been counted.
    run();
  }
  const int64_t blocksLeft = heapBlocksInUse() - blocksBefore;
  say("F", "heap blocks left behind: %lld", static_cast<long long>(blocksLeft));
  check(blocksLeft == 0, "the heap");
  std::printf("%s\n", g_failures == 0 ? "demo: every step as expected" : "demo: FAILED");
  // A single failed step gives status 1, even if the run reached its end.
  return g_failures == 0 ? 0 : 1;
}
