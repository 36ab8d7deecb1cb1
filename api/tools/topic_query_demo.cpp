// A late-joining reader asks for history with a topic query, between two processes. Process A
// creates a participant of domain 0, the type "LotState" on "LotTopic" and a reliable
// TRANSIENT_LOCAL KEEP_ALL writer that answers topic queries, and writes lotIDs 1-10. A child
// process B (this program again) then creates a reliable VOLATILE reader, asks with the query
// "lotID > 5" and takes 6-10, each with the query's GUID, then A's live lotID 11 without one. A's
// "DDSServiceRequest" reader (topic queries only) shows the request and, once B deletes the query,
// its disposed instance. B then writes on its built-in service-request writer a body cut short and
// a request for a reader of another participant: A refuses both and B gets nothing; B's next query
// "lotID < 3" still gets 1 and 2. Each side prints its steps, prefixed "A:" or "B:". Built as
// <build>/api/topic_query_demo, run by CTest as api.topic_query_late_joiner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/topic_query.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/fixtures/two_process_demo.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_service_request_endpoints.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_topic_query.h"
#include "presentation/pres_log.h"
#include "testsupport/child_process.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {

constexpr const char *kTopic = "LotTopic";
constexpr const char *kServiceRequestTopic = "DDSServiceRequest";
// Steps wait at most this long for the other side (milliseconds).
constexpr int kWait = 30000;

using Clock = std::chrono::steady_clock;

// The attribute counts parameters from 1: the format is the second and its arguments start at the
// third, so the compiler checks them as it does for printf.
void say(char side, const char *format, ...) __attribute__((format(printf, 2, 3)));
void say(char side, const char *format, ...) {
  // A line longer than 1023 characters is cut off here; vsnprintf ends the text with a null in
  // either case.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%c: %s\n", side, text);
  // Flushed line by line, because both processes print: a line left in a buffer would come out
  // late among the other side's lines, or be lost if B is killed.
  std::fflush(stdout);
}

// Two lower-case digits for each octet with nothing between them, so a GUID's 16 octets give 32
// characters. GUIDs are compared, printed and handed to the other process in this form.
std::string hex(const uint8_t *octets, size_t n) {
  std::string s;
  char two[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", octets[i]);
    s += two;
  }
  return s;
}
// The way back from hex(): characters 2i and 2i+1 make octet i, so "0a1f" gives 10 and 31. Text
// that is too short leaves the remaining octets zero, and a single digit left over at the end is
// ignored.
DDS_GUID_t guidFromHex(const std::string &text) {
  DDS_GUID_t g{};
  for (size_t i = 0; i < 16 && 2 * i + 1 < text.size(); ++i) {
    g.value[i] = static_cast<uint8_t>(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
  }
  return g;
}
// Reads exactly 16 octets, so the pointer must be to the value of a whole GUID.
bool isZero(const uint8_t *octets) {
  for (int i = 0; i < 16; ++i) {
    if (octets[i] != 0) return false;
  }
  return true;
}

// The order of arrival is kept, so comparing the result with "6, 7, 8, 9, 10" checks the values,
// their number and their order at once.
std::string lotIds(const std::vector<DDS_Long> &ids) {
  std::string s;
  for (DDS_Long id : ids) s += (s.empty() ? "" : ", ") + std::to_string(id);
  return s;
}

// Polls every 5 ms. The condition is tested before the time, so it runs at least once even with a
// limit of 0, and whatever it changes in its captured variables stays changed after a timeout.
bool waitFor(const std::function<bool()> &done, int milliseconds = kWait) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The two sides signal each other with files in one directory; some carry a line of text.
struct Signals {
  std::string directory;
  std::string path(const char *name) const { return directory + "/" + name; }
  // The text goes into a ".part" file that is then renamed. The temporary stream closes at the end
  // of its statement, before the rename, so the other side, which looks only for the final name,
  // never finds a file that is half written.
  void give(const char *name, const std::string &text = "1") const {
    const std::string part = path(name) + ".part";
    std::ofstream(part) << text << "\n";
    std::rename(part.c_str(), path(name).c_str());
  }
  // Tests only that the file exists and leaves it there: a signal once given stays given, and
  // awaiting it late returns at once.
  bool await(const char *name, int milliseconds = kWait) const {
    return waitFor([&] { return access(path(name).c_str(), F_OK) == 0; }, milliseconds);
  }
  std::string text(const char *name) const {
    std::ifstream in(path(name));
    std::string line;
    std::getline(in, line);
    return line;
  }
};
// The names in the order in which the two sides give them. TearDown passes this list on when it
// removes the directory, so a new signal has to be entered here too.
const char *const kSignalNames[] = {"b.query",  "b.took",   "a.live",    "b.deleted", "a.disposed",
                                    "b.hostile", "a.refused", "b.done"};

// Both sides: domain 0's default ports, UDPv4 on the loopback interface with the peer 127.0.0.1,
// the built-in entities on.
DDS_DomainParticipant *createParticipant(DDS_DomainParticipantFactory *factory) {
  // The factory's default QoS is read for one value, the base of the RTPS port numbers, which then
  // goes into the test QoS. A and B both do this and so arrive at the same ports.
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  EXPECT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory, &defaults), DDS_RETCODE_OK);
  const auto base = static_cast<uint32_t>(defaults.wire_protocol.rtps_well_known_ports.port_base);
  DDS_DomainParticipantQos_finalize(&defaults);
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipant *p = nullptr;
  // ASSERT macros return from the function they stand in and need it to return void. Inside this
  // lambda a failure ends only the set-up: p stays null, the QoS is still finalized below, and the
  // caller sees the null.
  [&] {
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos, factory, base));
    addTestParticipantProperty(&qos, "dds.domain_participant.auto_enable_builtin_entities", "true");
    qos.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos.discovery.initial_peers, peers, 1));
    // The pairs are seconds and nanoseconds: the first announcements go out 100 to 300 ms apart,
    // which keeps the wait for discovery short.
    qos.discovery_config.min_initial_participant_announcement_period = {0, 100000000};
    qos.discovery_config.max_initial_participant_announcement_period = {0, 300000000};
    p = DDS_DomainParticipantFactory_create_participant(factory, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
  }();
  DDS_DomainParticipantQos_finalize(&qos);
  return p;
}

DDS_Topic *createLotTopic(DDS_DomainParticipant *p) {
  // The type has to be registered with the participant before a topic can name it; a failure gives
  // null, as a failed creation of the topic does.
  if (LotStateTypeSupport_register_type(p, nullptr) != DDS_RETCODE_OK) return nullptr;
  return DDS_DomainParticipant_create_topic(p, kTopic, LotStateTypeSupport_get_type_name(), &DDS_TOPIC_QOS_DEFAULT,
                                            nullptr, DDS_STATUS_MASK_NONE);
}

// The order matters: DDS refuses to delete a participant that still contains entities, and the
// factory can be finalized only when its participants are gone.
void deleteAll(DDS_DomainParticipantFactory *factory, DDS_DomainParticipant *p) {
  EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory, p), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
}

// Only the expression is set. The filter class stays as the initialize call leaves it, and A
// checks that it arrives as "DDSSQL".
DDS_TopicQuerySelection selectionOf(const char *expression) {
  DDS_TopicQuerySelection s;
  DDS_TopicQuerySelection_initialize(&s);
  DDS_String_replace(&s.filter_expression, expression);
  return s;
}

// A gtest body takes no arguments, so the child mode stores the directory from its command line
// here and lateJoiner() picks it up.
Signals &childSignals() {
  static Signals s;
  return s;
}

// ---------------------------------------------------------------------------------------------
// B: the late joiner, in the child.
// ---------------------------------------------------------------------------------------------

// The samples taken from the reader (each lotID with the topic-query GUID of its sample
// information), until count of them came or the time ran out.
struct Taken {
  // Entries with the same position in the two lists belong to the same sample.
  std::vector<DDS_Long> ids;
  std::vector<std::string> queryGuids;
};
// Each pass takes everything the reader holds, so the result can have more than count samples;
// after a timeout it has fewer. With count 1 and a short time it serves as a check that nothing
// comes: the whole time is then waited out.
Taken takeSome(DDS_DataReader *reader, size_t count, int milliseconds = kWait) {
  Taken t;
  waitFor(
      [&] {
        // Fresh, empty sequences on each pass, for the reader to lend its samples into. The loan
        // has to be given back before they go out of scope.
        LotStateSeq data;
        DDS_SampleInfoSeq infos;
        if (LotStateTypedReader::readOrTake(LotStateTypedReader::narrow(reader), &data, &infos, DDS_LENGTH_UNLIMITED,
                                            DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                            DDS_BOOLEAN_TRUE) == DDS_RETCODE_OK) {
          for (DDS_Long i = 0; i < LotStateSeq_get_length(&data); ++i) {
            const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
            // A sample without valid data reports only a change of its instance's state, so it has
            // no lotID to record.
            if (!info->valid_data) continue;
            t.ids.push_back(LotStateSeq_get_reference(&data, i)->lotID);
            t.queryGuids.push_back(hex(info->topic_query_guid.value, 16));
          }
          // Only a successful call leaves a loan to return. The lotIDs and GUID texts were copied
          // out before this, so nothing in t refers to the lent samples.
          LotStateTypedReader::returnLoan(LotStateTypedReader::narrow(reader), &data, &infos);
        }
        return t.ids.size() >= count;
      },
      milliseconds);
  return t;
}

// B's whole part, in step with A's test below: each give() here ends a wait there, and the other
// way round. It returns void so that ASSERT can leave it early.
void lateJoiner() {
  const Signals &x = childSignals();
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  DDS_DomainParticipant *b = createParticipant(factory);
  ASSERT_NE(b, nullptr);
  DDS_Topic *topic = createLotTopic(b);
  ASSERT_NE(topic, nullptr);
  DDS_DataReaderQos rq;
  DDS_DataReaderQos_initialize(&rq);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // A's writer offers TRANSIENT_LOCAL, which is more than VOLATILE asks for, so the two match; but
  // a volatile reader is not sent the samples written before the match.
  rq.durability.kind = DDS_VOLATILE_DURABILITY_QOS;
  // KEEP_ALL, so that samples waiting to be taken are not replaced by newer ones.
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *reader =
      DDS_DomainParticipant_create_datareader(b, DDS_Topic_as_topicdescription(topic), &rq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_NE(reader, nullptr);
  // The match has to come first: a reader that has not found the writer takes nothing either, and
  // the check without a query would then prove nothing.
  ASSERT_TRUE(waitFor([&] {
    DDS_SubscriptionMatchedStatus s;
    return DDS_DataReader_get_subscription_matched_status(reader, &s) == DDS_RETCODE_OK && s.current_count == 1;
  })) << "A's writer never matched";
  DDS_GUID_t readerGuid{};
  DDS_Entity_get_guid(&reader->_entity, &readerGuid);
  say('B', "reliable VOLATILE reader %s matched A's writer", hex(readerGuid.value, 16).c_str());
  // The reader is volatile: nothing of 1-10 comes without a query.
  const Taken before = takeSome(reader, 1, 1000);
  EXPECT_TRUE(before.ids.empty());
  say('B', "without a query the reader takes %zu samples", before.ids.size());

  DDS_TopicQuerySelection above5 = selectionOf("lotID > 5");
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader, &above5);
  ASSERT_NE(query, nullptr);
  DDS_GUID_t queryGuid{};
  ASSERT_EQ(DDS_TopicQuery_get_guid(query, &queryGuid), DDS_RETCODE_OK);
  say('B', "created the topic query \"lotID > 5\": GUID %s", hex(queryGuid.value, 16).c_str());
  // One line with two words, the query's GUID and then the reader's. A splits them at the space in
  // this order.
  x.give("b.query", hex(queryGuid.value, 16) + " " + hex(readerGuid.value, 16));

  const Taken history = takeSome(reader, 5);
  EXPECT_EQ(lotIds(history.ids), "6, 7, 8, 9, 10");
  // Starts as false when nothing was taken, so that an empty history is not reported as "yes".
  bool allOfQuery = !history.ids.empty();
  for (const std::string &g : history.queryGuids) allOfQuery = allOfQuery && g == hex(queryGuid.value, 16);
  EXPECT_TRUE(allOfQuery);
  // Nothing more comes of the history.
  const Taken more = takeSome(reader, 1, 1000);
  EXPECT_TRUE(more.ids.empty()) << lotIds(more.ids);
  say('B', "took lotIDs %s, each with the query's GUID: %s", lotIds(history.ids).c_str(), allOfQuery ? "yes" : "no");
  x.give("b.took");

  // Given after A's write of lotID 11. That number satisfies "lotID > 5" as well, and the query
  // still exists, so only the zero GUID shows that the sample came as live data.
  ASSERT_TRUE(x.await("a.live"));
  const Taken live = takeSome(reader, 1);
  ASSERT_EQ(live.ids.size(), 1u);
  EXPECT_EQ(live.ids[0], 11);
  const bool zero = isZero(guidFromHex(live.queryGuids[0]).value);
  EXPECT_TRUE(zero);
  say('B', "took live lotID %d with a zero topic-query GUID: %s", static_cast<int>(live.ids[0]), zero ? "yes" : "no");

  // The query object must not be used after this call. Its GUID was copied into queryGuid, from
  // which the instance ids of the two requests below are made.
  const DDS_ReturnCode_t deleted = DDS_DataReader_delete_topic_query(reader, query);
  EXPECT_EQ(deleted, DDS_RETCODE_OK);
  say('B', "delete_topic_query: %s", deleted == DDS_RETCODE_OK ? "OK" : "failed");
  x.give("b.deleted");
  ASSERT_TRUE(x.await("a.disposed"));

  // Two requests A must refuse: a body cut short, and a query for another participant's reader.
  DDS_DataWriter *requests = DDS_DomainParticipant_get_builtin_datawriterI(b, kServiceRequestTopic, DDS_BOOLEAN_FALSE);
  ASSERT_NE(requests, nullptr);
  DDS_ServiceRequestDataWriter *typed = DDS_ServiceRequestDataWriter_narrow(requests);
  ASSERT_NE(typed, nullptr);
  // This expression selects every lotID from 1 to 11, so if A answered either of the two requests,
  // samples would show up in B's reader.
  DDS_TopicQuerySelection all = selectionOf("lotID > 0");
  DDS_TopicQueryData data;
  ASSERT_EQ(DDS_TopicQueryHelper_initialize_topic_query_data(&data, reader, &all, &readerGuid), DDS_RETCODE_OK);
  DDS_ServiceRequest cut;
  DDS_GUID_t cutGuid = queryGuid;
  // XOR with a value other than 0 always changes the octet, so this id differs from the disposed
  // query's and opens a new instance. The second request changes octet 1 instead and so differs
  // from both.
  cutGuid.value[0] ^= 0x5A;
  ASSERT_EQ(DDS_TopicQueryHelper_initialize_service_request(&data, &cut, &cutGuid), DDS_RETCODE_OK);
  // Read before the cut, for the message below.
  const DDS_Long whole = cut.request_body.length();
  ASSERT_TRUE(DDS_OctetSeq_set_length(&cut.request_body, 20));
  DDS_WriteParams_t params;
  // The reader named is B's own, so the short body is the only thing wrong with this request.
  params.related_reader_guid = readerGuid;
  EXPECT_EQ(DDS_ServiceRequestDataWriter_write_w_params(typed, &cut, &params), DDS_RETCODE_OK);
  DDS_ServiceRequest foreign;
  DDS_GUID_t foreignGuid = queryGuid;
  foreignGuid.value[1] ^= 0xA5;
  ASSERT_EQ(DDS_TopicQueryHelper_initialize_service_request(&data, &foreign, &foreignGuid), DDS_RETCODE_OK);
  DDS_WriteParams_t foreignParams;
  foreignParams.related_reader_guid = readerGuid;
  // Here the body is whole and the reader is wrong. The first 12 octets of a GUID are the prefix
  // that identifies the participant; changing four of them names a reader of another participant
  // and leaves the entity id as it was.
  for (int i = 0; i < 4; ++i) foreignParams.related_reader_guid.value[i] ^= 0x77;
  EXPECT_EQ(DDS_ServiceRequestDataWriter_write_w_params(typed, &foreign, &foreignParams), DDS_RETCODE_OK);
  say('B', "wrote on the built-in service-request writer a body cut to 20 of its %d octets and a query for reader %s",
      static_cast<int>(whole), hex(foreignParams.related_reader_guid.value, 16).c_str());
  x.give("b.hostile");
  ASSERT_TRUE(x.await("a.refused"));
  // A has seen both requests by now, and two more seconds leave room for an answer that is on its
  // way.
  const Taken nothing = takeSome(reader, 1, 2000);
  EXPECT_TRUE(nothing.ids.empty()) << lotIds(nothing.ids);
  say('B', "samples taken after the two requests: %zu", nothing.ids.size());

  // A new query after the two refusals shows that A still answers. Of the 11 lots written, only 1
  // and 2 pass this filter.
  DDS_TopicQuerySelection below3 = selectionOf("lotID < 3");
  DDS_TopicQuery *second = DDS_DataReader_create_topic_query(reader, &below3);
  ASSERT_NE(second, nullptr);
  const Taken low = takeSome(reader, 2);
  EXPECT_EQ(lotIds(low.ids), "1, 2");
  say('B', "the query \"lotID < 3\" took lotIDs %s", lotIds(low.ids).c_str());
  EXPECT_EQ(DDS_DataReader_delete_topic_query(reader, second), DDS_RETCODE_OK);
  // Given before B deletes its entities; A then waits for the process itself to end, which covers
  // the deletion.
  x.give("b.done");
  deleteAll(factory, b);
}

// gtest skips a test with the DISABLED_ prefix in a normal run. The child mode below asks for it
// by its full name.
TEST(TopicQueryLateJoiner, DISABLED_ReaderInTheChild) { lateJoiner(); }

KORVANE_CHILD_MODE(topic_query_reader) {
  // The arguments start after the name of the mode, so argv[0] is the signal directory. The exit
  // codes 2 and 3 tell a failed start of the child apart; A accepts only 0.
  if (argc < 1) return 2;
  if (!dieWithParent()) return 3;
  childSignals().directory = argv[0];
  return runChildSide("topic-query-reader", "TopicQueryLateJoiner.DISABLED_ReaderInTheChild");
}

// ---------------------------------------------------------------------------------------------
// A: the writer with history, in the test.
// ---------------------------------------------------------------------------------------------

class TopicQueryDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_NO_FATAL_FAILURE(makeSignalDirectory("/tmp/korvane-topic-query-XXXXXX", signals_.directory));
  }
  void TearDown() override {
    // child_ is positive only while B has been started and not yet waited for. A failed ASSERT
    // leaves the test at that point, so B is stopped here before its directory goes.
    if (child_ > 0) killChild(child_);
    removeSignalDirectory(signals_.directory, kSignalNames);
  }

  // The range includes both ends. A failed ASSERT returns only from this function, so callers wrap
  // the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  static void writeLots(DDS_DataWriter *writer, DDS_Long first, DDS_Long last) {
    LotState lot;
    DDS_String_replace(&lot.recipe, "Dark");
    for (DDS_Long id = first; id <= last; ++id) {
      lot.lotID = id;
      ASSERT_EQ(LotStateTypedWriter::write(LotStateTypedWriter::narrow(writer), &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
    }
    say('A', "wrote lotIDs %d-%d", static_cast<int>(first), static_cast<int>(last));
  }

  Signals signals_;
  pid_t child_ = -1;
};

TEST_F(TopicQueryDemo, ALateJoinerTakesTheHistoryItsQuerySelects) {
  // The presentation layer's warnings (a query for another participant's reader) show in A's
  // output beside its errors.
  uint32_t submodules = 0;
  uint32_t levels = 0;
  PRESLog_getBitmaps(&submodules, &levels);
  // The levels already set are kept and the two are added to them.
  PRESLog_setBitmaps(submodules, levels | QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING);
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  ASSERT_NE(factory, nullptr);
  DDS_DomainParticipant *a = createParticipant(factory);
  ASSERT_NE(a, nullptr);
  DDS_Topic *topic = createLotTopic(a);
  ASSERT_NE(topic, nullptr);
  DDS_DataWriterQos wq;
  DDS_DataWriterQos_initialize(&wq);
  wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // With TRANSIENT_LOCAL the writer keeps its samples for later readers, and with KEEP_ALL none of
  // them is pushed out, so all ten are still there when the query comes.
  wq.durability.kind = DDS_TRANSIENT_LOCAL_DURABILITY_QOS;
  wq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  wq.topic_query_dispatch.enable = DDS_BOOLEAN_TRUE;
  DDS_DataWriter *writer = DDS_DomainParticipant_create_datawriter(a, topic, &wq, nullptr, DDS_STATUS_MASK_NONE);
  DDS_DataWriterQos_finalize(&wq);
  ASSERT_NE(writer, nullptr);
  say('A', "reliable TRANSIENT_LOCAL KEEP_ALL writer on \"%s\" answering topic queries", kTopic);
  // Written before B is started, so for B these ten are history.
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, 1, 10));
  DDS_DataReader *requests = DDS_DomainParticipant_lookup_builtin_service_request_readerI(a, 1);
  ASSERT_NE(requests, nullptr);
  DDS_ServiceRequestDataReader *typed = DDS_ServiceRequestDataReader_narrow(requests);
  ASSERT_NE(typed, nullptr);
  say('A', "looked up \"%s\" with the service filter 1 (topic queries)", kServiceRequestTopic);

  child_ = spawnChild("topic_query_reader", {signals_.directory});
  ASSERT_GT(child_, 0);
  say('A', "started B");

  // Twice the usual time: before this signal B starts up, waits up to kWait for the match and then
  // spends a second on the take without a query.
  ASSERT_TRUE(signals_.await("b.query", 2 * kWait));
  std::istringstream guids(signals_.text("b.query"));
  std::string queryText;
  std::string readerText;
  guids >> queryText >> readerText;
  // Shared by the lambdas below. After a successful read they hold a loan from the reader, which
  // has to be returned before the next read.
  DDS_ServiceRequestSeq data;
  DDS_SampleInfoSeq infos;
  // With KORVANE_TOPIC_QUERY_SEED_DIR set, every request body read is kept there as an input of
  // the request fuzz target (service id byte, valid-data byte, body).
  const char *seedDirectory = std::getenv("KORVANE_TOPIC_QUERY_SEED_DIR");
  int seeds = 0;
  // Uses the requests on loan in data and infos, so it has to run between a successful read and
  // the return of its loan.
  const auto keepSeeds = [&] {
    if (seedDirectory == nullptr) return;
    for (int i = 0; i < data.length(); ++i) {
      if (!infos[i].valid_data) continue;
      std::ofstream out(std::string(seedDirectory) + "/demo_request_" + std::to_string(seeds++), std::ios::binary);
      out.put(static_cast<char>(data[i].service_id)).put(1);
      out.write(reinterpret_cast<const char *>(data[i].request_body.get_contiguous_buffer()),
                data[i].request_body.length());
    }
  };
  // The sample of the query's instance among the requests read (not taken); -1 when none.
  const auto readQuery = [&]() -> int {
    // The last argument makes this a read and not a take: the request stays in the reader, where
    // it is found again once its instance has been disposed.
    if (DDS_ServiceRequestDataReader_read_or_take(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                  DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                                  DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      return -1;
    }
    for (int i = 0; i < data.length(); ++i) {
      // The key comes from the instance handle and not from data[i], because the sample that
      // reports a disposal need not have valid data.
      DDS_ServiceRequest key;
      if (DDS_ServiceRequestDataReader_get_key_value(typed, &key, &infos[i].instance_handle) == DDS_RETCODE_OK &&
          hex(key.instance_id.value, 16) == queryText) {
        // Returns with the loan still out, so that the caller can look at data[i] and infos[i];
        // the caller has to return it. When nothing is found, the loan is returned here.
        return i;
      }
    }
    DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
    return -1;
  };
  int at = -1;
  // The lambda stores the index in at, which stays valid, with its loan, after the wait.
  ASSERT_TRUE(waitFor([&] { return (at = readQuery()) >= 0; })) << "no request of B's query";
  DDS_TopicQueryData body;
  const bool decoded = DDS_TopicQueryHelper_topic_query_data_from_service_request(&body, &data[at]) != 0;
  EXPECT_TRUE(decoded);
  EXPECT_EQ(data[at].service_id, 1);
  EXPECT_STREQ(body.topic_query_selection.filter_expression, "lotID > 5");
  EXPECT_STREQ(body.topic_query_selection.filter_class_name, "DDSSQL");
  EXPECT_STREQ(body.topic_name, kTopic);
  EXPECT_EQ(hex(body.original_related_reader_guid.value, 16), readerText);
  say('A', "\"%s\" shows the request: service id %d, instance %s (the query's GUID: %s), body \"%s\" \"%s\" \"%s\", "
      "reader %s (B's: %s)",
      kServiceRequestTopic, static_cast<int>(data[at].service_id), hex(data[at].instance_id.value, 16).c_str(),
      hex(data[at].instance_id.value, 16) == queryText ? "yes" : "no",
      decoded ? body.topic_query_selection.filter_expression : "?",
      decoded ? body.topic_query_selection.filter_class_name : "?", decoded ? body.topic_name : "?",
      hex(body.original_related_reader_guid.value, 16).c_str(),
      hex(body.original_related_reader_guid.value, 16) == readerText ? "yes" : "no");
  // From here on data[at] must not be used.
  DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
  // B may spend kWait on its first take and another second on the check for a surplus, hence the
  // longer limit.
  ASSERT_TRUE(signals_.await("b.took", 2 * kWait));
  ASSERT_NO_FATAL_FAILURE(writeLots(writer, 11, 11));
  signals_.give("a.live");

  ASSERT_TRUE(signals_.await("b.deleted"));
  bool disposed = false;
  EXPECT_TRUE(waitFor([&] {
    at = readQuery();
    if (at < 0) return false;
    // The instance state describes the whole instance at the time of the read, so the first sample
    // found of it is enough, even if it is the request itself.
    disposed = infos[at].instance_state == DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE;
    DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
    return disposed;
  }));
  say('A', "after delete_topic_query the request's instance is NOT_ALIVE_DISPOSED: %s", disposed ? "yes" : "no");
  signals_.give("a.disposed");

  ASSERT_TRUE(signals_.await("b.hostile"));
  // The channel copies both into the "DDSServiceRequest" reader; the participant's log shows it
  // refused them ("!retrieve topic query data from service request" and "only a reader's own
  // participant may ask for it").
  int requestsRead = 0;
  const bool bothCopied = waitFor([&] {
    if (DDS_ServiceRequestDataReader_read_or_take(typed, &data, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                                  DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE,
                                                  DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
      return false;
    }
    // Counted anew on each pass, since a read returns the same samples again; a running total
    // would soon reach 3 with the first request alone.
    requestsRead = 0;
    for (int i = 0; i < data.length(); ++i) requestsRead += infos[i].valid_data ? 1 : 0;
    const bool done = requestsRead >= 3;
    // Called only on the pass that ends the wait, so each request is written to one seed file.
    if (done) keepSeeds();
    DDS_ServiceRequestDataReader_return_loan(typed, &data, &infos);
    return done;
  });
  // The check here is on the arrival of the requests; that they bring no samples is checked by B
  // after the next signal.
  EXPECT_TRUE(bothCopied);
  say('A', "\"%s\" shows %d requests with data (the query's and B's two), both of B's refused by the participant",
      kServiceRequestTopic, requestsRead);
  signals_.give("a.refused");

  // EXPECT and not ASSERT, so that after a failure A still waits for B and deletes its own
  // entities.
  EXPECT_TRUE(signals_.await("b.done", 2 * kWait));
  const int childStatus = waitChild(child_, 2 * kWait);
  // B has been waited for and its process id may be given to another process, so TearDown must not
  // kill it.
  child_ = -1;
  EXPECT_EQ(childStatus, 0) << "B failed";
  say('A', "B ended with %d", childStatus);
  deleteAll(factory, a);
}

}  // namespace
}  // namespace korvane::test
