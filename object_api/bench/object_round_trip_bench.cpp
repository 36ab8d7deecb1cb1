// What the object interface's typed String classes cost over the function interface: one process,
// two participants (A writes, B reads) on UDPv4 over the loopback interface alone, reliable,
// keep-last 1, volatile, "DDS::String" samples of 64 and 4096 characters. Each case runs through
// the function interface (the String reader's take and return_loan, the writer's untyped write)
// and through the typed classes (DDSStringDataWriter::write, DDSStringDataReader::take and
// return_loan) on the same entities:
//
//   BM_RoundTrip_<path>/<size>   write, then spin on a loaned take (NO_DATA retried, no listener)
//                                until the sample arrives, then return_loan;
//   BM_Write_<path>/<size>       the write alone, to a matched reader;
//   BM_TakeLoan_<path>/<size>    the loaned take and return_loan of a sample already received
//                                (the write and the wait for its arrival, a NOT_READ read
//                                condition's trigger, are not timed).
//
// path: FunctionInterface or Typed; the round trip also as FastDDS: the same exchange through the
// independent implementation's C++ API (Debian's libfastrtps-dev) with a hand-written one-string
// type, UDPv4 alone, its intra-process delivery off, the same QoS. Built only where CMake finds it:
// KORVANE_BENCH_FASTDDS.
//
// Each operation is timed alone (manual time). Counters: median_us and p99_us of the operations,
// over_function_interface (a typed case's median over the function interface's for the same case
// and size, run just before it) and, for the typed round trip, over_fastdds (its median over Fast
// DDS's). The goal is over_function_interface at most 1.05 for every case and size; nothing here
// checks it.
// KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>

#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/Exception.h>
#include <fastdds/dds/core/LoanableSequence.hpp>
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastrtps/attributes/LibrarySettingsAttributes.h>
#include <fastrtps/utils/IPLocator.h>
#include <fastrtps/xmlparser/XMLProfileManager.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "korvane/object_condition.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_data_reader.h"
#include "korvane/dds_string_seq.h"
#include "korvane/object_data_reader.h"
#include "korvane/object_data_writer.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_publisher.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "testsupport/test_ports.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both pairs use this topic name. They stay apart because they run on different domains, 0 and
// kFastDomain.
constexpr const char *kTopic = "ObjectRoundTrip";
// Sample lengths in characters. Both lie below the limit of 8192 that the string property and
// TextType set; a larger size needs both raised.
constexpr int kSizes[] = {64, 4096};

// The enumerators serve as map keys in g_medians as well as choosing the code path, so a new path
// gets its own median without further work.
enum class Path { FunctionInterface, Typed, FastDDS };
enum class Case { RoundTrip, Write, TakeLoan };

// The medians each run left, by case, size and path: what the typed runs compare with.
std::map<std::pair<Case, int>, std::map<Path, double>> g_medians;

// Uses the steady clock, so a change of the system time during a run can't distort or reverse a
// measurement.
double nanosSince(Clock::time_point start) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// Median and 99th percentile (microseconds) of samples (nanoseconds), which it sorts.
std::pair<double, double> medianAndP99(std::vector<double> &samples) {
  // An empty run gives zeros, which report later refuses as a divisor.
  if (samples.empty()) return {0, 0};
  std::sort(samples.begin(), samples.end());
  // The index is rounded down: 200 samples give index 198, the second largest. The median below
  // takes the upper of the two middle values for an even count, so 4 samples give the third
  // smallest.
  const size_t p99 = std::min(samples.size() - 1, (samples.size() * 99) / 100);
  return {samples[samples.size() / 2] / 1000.0, samples[p99] / 1000.0};
}

// Our pair: A's String writer and B's String reader, matched, both participants of the object
// interface's factory on a block of ports of this process's own.
class KorvanePair {
 public:
  // Builds everything in order of dependence and returns false at the first failure. What was made
  // up to then stays in the fields for close() to delete, so close() is also right after a failed
  // open().
  bool open() {
    factory_ = DDSDomainParticipantFactory::get_instance();
    if (factory_ == nullptr) return false;
    // Must come before the participants, since participant() puts this base into their port
    // settings. Zero means that no block could be claimed.
    base_ = korvane::test::claimTestPorts(38000, 64, 16);
    if (base_ == 0) return false;
    a_ = participant();
    b_ = participant();
    if (a_ == nullptr || b_ == nullptr) return false;
    DDSTopic *aTopic = a_->create_topic(kTopic, "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDSTopic *bTopic = b_->create_topic(kTopic, "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDSPublisher *publisher = a_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDSSubscriber *subscriber = b_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    if (aTopic == nullptr || bTopic == nullptr || publisher == nullptr || subscriber == nullptr) return false;
    DDS_DataWriterQos wq;
    publisher->get_default_datawriter_qos(wq);
    wq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    wq.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    // With a depth of 1 a new sample replaces one not yet taken. That lets the write case run
    // without a reader taking along, and it is why the take case expects exactly one sample.
    wq.history.depth = 1;
    wq.durability.kind = DDS_VOLATILE_DURABILITY_QOS;
    DDS_DataReaderQos rq;
    subscriber->get_default_datareader_qos(rq);
    rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    rq.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    rq.history.depth = 1;
    rq.durability.kind = DDS_VOLATILE_DURABILITY_QOS;
    writer_ = DDSStringDataWriter::narrow(publisher->create_datawriter(aTopic, wq, nullptr, DDS_STATUS_MASK_NONE));
    reader_ = DDSStringDataReader::narrow(subscriber->create_datareader(bTopic, rq, nullptr, DDS_STATUS_MASK_NONE));
    if (writer_ == nullptr || reader_ == nullptr) return false;
    // The function interface's handles come from the same writer and reader objects, so both paths
    // measure the same entities and differ only in the calls. They are borrowed: deleting the
    // participants' contained entities ends them too.
    cWriter_ = writer_->get_c_datawriterI();
    cReader_ = DDS_StringDataReader_narrow(reader_->get_c_datareaderI());
    if (cWriter_ == nullptr || cReader_ == nullptr) return false;
    // Triggers while the reader holds a sample that has not been read. received() polls it to
    // learn of an arrival without taking the sample; the take then removes the sample and so
    // clears the trigger.
    unread_ = reader_->create_readcondition(DDS_NOT_READ_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    if (unread_ == nullptr) return false;
    // Each side discovers the other on its own, so both must report a match. Since the durability
    // is volatile, a sample written before the match would not be kept for the reader, and the
    // first round trip would wait for it in vain.
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
      DDS_PublicationMatchedStatus pub;
      DDS_SubscriptionMatchedStatus sub;
      if (writer_->get_publication_matched_status(pub) == DDS_RETCODE_OK &&
          reader_->get_subscription_matched_status(sub) == DDS_RETCODE_OK && pub.current_count >= 1 &&
          sub.current_count >= 1) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void close() {
    // The contained entities go first because a participant that still has some can't be deleted.
    // The factory is finalized once both participants are gone. Null participants are skipped, and
    // the fields are reset so that a second call does nothing.
    for (DDSDomainParticipant *p : {a_, b_}) {
      if (p == nullptr) continue;
      p->delete_contained_entities();
      factory_->delete_participant(p);
    }
    a_ = b_ = nullptr;
    if (factory_ != nullptr) DDSDomainParticipantFactory::finalize_instance();
    factory_ = nullptr;
  }

  DDS_ReturnCode_t write(Path path, const char *text) {
    if (path == Path::Typed) return writer_->write(text, DDS_HANDLE_NIL);
    // The untyped write takes a pointer to the sample, and a string sample is itself a char
    // pointer, so the address of the pointer is passed rather than the text.
    return DDS_DataWriter_write_untyped_generalI(cWriter_, nullptr, nullptr, &text, &DDS_HANDLE_NIL);
  }
  // One loaned take and its return; the count taken (0 for NO_DATA, -1 for a failure).
  int takeAndReturn(Path path) {
    // The sequences start out empty, which makes the take lend the reader's samples instead of
    // copying them into the caller's memory. They are new for each call, so no earlier loan can be
    // left in them.
    DDS_StringSeq texts;
    DDS_SampleInfoSeq infos;
    DDS_ReturnCode_t rc;
    if (path == Path::Typed) {
      rc = reader_->take(texts, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                         DDS_ANY_INSTANCE_STATE);
    } else {
      rc = DDS_StringDataReader_take(cReader_, &texts, &infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                     DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    }
    if (rc == DDS_RETCODE_NO_DATA) return 0;
    if (rc != DDS_RETCODE_OK) return -1;
    // The length is read before the loan is returned, because returning it empties the sequences.
    const int n = texts.length();
    rc = path == Path::Typed ? reader_->return_loan(texts, infos)
                             : DDS_StringDataReader_return_loan(cReader_, &texts, &infos);
    return rc == DDS_RETCODE_OK ? n : -1;
  }
  // Waits (up to 10 s) until a sample is in the reader, not taken.
  bool received() {
    const auto until = Clock::now() + std::chrono::seconds(10);
    // Polls without sleeping, so the timed take starts soon after the arrival. The clock ends the
    // wait if the sample doesn't come.
    while (!unread_->get_trigger_value()) {
      if (Clock::now() >= until) return false;
    }
    return true;
  }
  // Takes whatever an earlier case left, once nothing more has come for 100 ms.
  void drain() {
    // Each sample taken restarts the 100 ms, so one still on its way is caught as well. A failed
    // take counts as quiet, so a broken reader can't keep the loop going. The function interface
    // serves for every case, as both paths share one reader.
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < std::chrono::milliseconds(100)) {
      if (takeAndReturn(Path::FunctionInterface) > 0) quietSince = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  DDSDomainParticipant *participant() {
    DDS_DomainParticipantQos qos;
    if (factory_->get_default_participant_qos(qos) != DDS_RETCODE_OK) return nullptr;
    qos.wire_protocol.participant_id = -1;
    qos.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1"};
    // The loopback address is the sole initial peer and the multicast receive list is emptied, so
    // the two participants find each other by unicast on this host and not through the network.
    bool ok = DDS_StringSeq_from_string_array(&qos.discovery.initial_peers, peers, 1) &&
              DDS_StringSeq_set_length(&qos.discovery.multicast_receive_addresses, 0);
    qos.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
    qos.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    // Equal minimum and maximum fix the interval of the initial announcements at 100,000,000 ns, a
    // tenth of a second, which makes for quick matching. The infinite period above keeps later
    // periodic announcements out of the timings.
    qos.discovery_config.min_initial_participant_announcement_period = {0, 100000000};
    qos.discovery_config.max_initial_participant_announcement_period = {0, 100000000};
    // These settings have no field of their own in the QoS and go in as name and value pairs. The
    // string limit of 8192 leaves room for the largest sample of 4096 characters.
    for (const auto &[name, value] : {std::pair{"dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1"},
                                      std::pair{"dds.transport.UDPv4.builtin.disable_interface_tracking", "1"},
                                      std::pair{"dds.builtin_type.string.max_size", "8192"},
                                      std::pair{"dds.domain_participant.auto_enable_builtin_entities", "false"}}) {
      // The first failure stops further properties from being set, and the participant is then not
      // created, so no case runs on a half-configured one.
      ok = ok && DDS_PropertyQosPolicyHelper_assert_property(&qos.property, name, value, DDS_BOOLEAN_FALSE) ==
                     DDS_RETCODE_OK;
    }
    return ok ? factory_->create_participant(0, qos, nullptr, DDS_STATUS_MASK_NONE) : nullptr;
  }

  DDSDomainParticipantFactory *factory_ = nullptr;
  uint32_t base_ = 0;
  DDSDomainParticipant *a_ = nullptr;
  DDSDomainParticipant *b_ = nullptr;
  DDSStringDataWriter *writer_ = nullptr;
  DDSStringDataReader *reader_ = nullptr;
  DDS_DataWriter *cWriter_ = nullptr;
  DDS_StringDataReader *cReader_ = nullptr;
  DDSReadCondition *unread_ = nullptr;
};

// The independent implementation's pair, with a one-string type written out by hand.
namespace fdds = eprosima::fastdds::dds;
namespace frtps = eprosima::fastrtps::rtps;
using FastReturn = eprosima::fastrtps::types::ReturnCode_t;

// The sample of the Fast DDS pair: a single string, encoded by TextType.
struct Text {
  std::string value;
};
// Declares the sequence that take() fills with loans, with Text as its element type.
FASTDDS_SEQUENCE(TextSeq, Text);

// Tells Fast DDS how to encode, decode, size, create and delete a Text. The library calls these
// through the base class, with samples as untyped pointers, so each cast relies on the type being
// registered only for topics of Text.
class TextType : public fdds::TopicDataType {
 public:
  TextType() {
    setName("BenchText");
    // The encapsulation, the length, up to 8192 characters and the terminator, padded.
    m_typeSize = 4 + 4 + 8192 + 1 + 3;
    m_isGetKeyDefined = false;
  }
  bool serialize(void *data, frtps::SerializedPayload_t *payload) override {
    eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char *>(payload->data), payload->max_size);
    eprosima::fastcdr::Cdr ser(buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN, eprosima::fastcdr::Cdr::DDS_CDR);
    // The payload must name the byte order that the encoder really uses, so it is taken from the
    // encoder and not assumed.
    payload->encapsulation = ser.endianness() == eprosima::fastcdr::Cdr::BIG_ENDIANNESS ? CDR_BE : CDR_LE;
    try {
      ser.serialize_encapsulation();
      ser << static_cast<Text *>(data)->value;
    } catch (const eprosima::fastcdr::exception::Exception &) {
      return false;
    }
    // The length is set last, when the encapsulation and the string are both written, since it
    // covers them together.
    payload->length = static_cast<uint32_t>(ser.getSerializedDataLength());
    return true;
  }
  bool deserialize(frtps::SerializedPayload_t *payload, void *data) override {
    // Bounded by the received length and not by the buffer's capacity, so a truncated sample
    // raises the exception instead of reading stale bytes.
    eprosima::fastcdr::FastBuffer buffer(reinterpret_cast<char *>(payload->data), payload->length);
    eprosima::fastcdr::Cdr deser(buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN, eprosima::fastcdr::Cdr::DDS_CDR);
    try {
      // Reading the encapsulation first sets the decoder to the sender's byte order; the string's
      // length would be misread without it.
      deser.read_encapsulation();
      deser >> static_cast<Text *>(data)->value;
    } catch (const eprosima::fastcdr::exception::Exception &) {
      return false;
    }
    return true;
  }
  std::function<uint32_t()> getSerializedSizeProvider(void *data) override {
    const Text *text = static_cast<Text *>(data);
    // Gives an upper bound, with three bytes of padding added whatever the length: 64 characters
    // give 76 and 4096 give 4108. The lambda holds only the pointer, so the sample must outlive
    // the call.
    return [text] { return static_cast<uint32_t>(4 + 4 + text->value.size() + 1 + 3); };
  }
  // Paired with deleteData: what is allocated here as a Text must be deleted as a Text, because
  // deleting through the untyped pointer would not run the string's destructor.
  void *createData() override { return new Text(); }
  void deleteData(void *data) override { delete static_cast<Text *>(data); }
  bool getKey(void *, frtps::InstanceHandle_t *, bool) override { return false; }
};

// Offers the same steps as KorvanePair with the same meaning of the results, so the round trip can
// treat both alike.
class FastPair {
 public:
  bool open() {
    eprosima::fastrtps::LibrarySettingsAttributes settings;
    // Both participants live in this process, and Fast DDS could otherwise pass samples from
    // writer to reader directly. Switched off before they are created, so the exchange goes
    // through UDP as it does for the other pair.
    settings.intraprocess_delivery = eprosima::fastrtps::INTRAPROCESS_OFF;
    eprosima::fastrtps::xmlparser::XMLProfileManager::library_settings(settings);
    factory_ = fdds::DomainParticipantFactory::get_instance();
    a_ = participant();
    b_ = participant();
    if (a_ == nullptr || b_ == nullptr) return false;
    // TypeSupport takes ownership of the new type object, so nothing here deletes it. It registers
    // under the name set in TextType's constructor, which the topics below must repeat exactly.
    fdds::TypeSupport aType(new TextType());
    fdds::TypeSupport bType(new TextType());
    if (aType.register_type(a_) != FastReturn::RETCODE_OK || bType.register_type(b_) != FastReturn::RETCODE_OK) {
      return false;
    }
    fdds::Topic *aTopic = a_->create_topic(kTopic, "BenchText", fdds::TOPIC_QOS_DEFAULT);
    fdds::Topic *bTopic = b_->create_topic(kTopic, "BenchText", fdds::TOPIC_QOS_DEFAULT);
    fdds::Publisher *publisher = a_->create_publisher(fdds::PUBLISHER_QOS_DEFAULT);
    fdds::Subscriber *subscriber = b_->create_subscriber(fdds::SUBSCRIBER_QOS_DEFAULT);
    if (aTopic == nullptr || bTopic == nullptr || publisher == nullptr || subscriber == nullptr) return false;
    fdds::DataWriterQos wq = publisher->get_default_datawriter_qos();
    endpointQos(wq);
    fdds::DataReaderQos rq = subscriber->get_default_datareader_qos();
    endpointQos(rq);
    writer_ = publisher->create_datawriter(aTopic, wq);
    reader_ = subscriber->create_datareader(bTopic, rq);
    if (writer_ == nullptr || reader_ == nullptr) return false;
    // The same wait as for the other pair: both sides must report the match, or the first volatile
    // samples could be lost.
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
      fdds::PublicationMatchedStatus pub;
      fdds::SubscriptionMatchedStatus sub;
      if (writer_->get_publication_matched_status(pub) == FastReturn::RETCODE_OK &&
          reader_->get_subscription_matched_status(sub) == FastReturn::RETCODE_OK && pub.current_count >= 1 &&
          sub.current_count >= 1) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void close() {
    // Contained entities first, as for the other pair. If open() failed before any participant was
    // made, both are null and the factory isn't touched.
    for (fdds::DomainParticipant *p : {a_, b_}) {
      if (p == nullptr) continue;
      p->delete_contained_entities();
      factory_->delete_participant(p);
    }
    a_ = b_ = nullptr;
  }
  bool write(Text &sample) { return writer_->write(&sample); }
  int takeAndReturn() {
    TextSeq texts;
    fdds::SampleInfoSeq infos;
    const FastReturn rc = reader_->take(texts, infos);
    if (rc == FastReturn::RETCODE_NO_DATA) return 0;
    if (rc != FastReturn::RETCODE_OK) return -1;
    // Read before the loan goes back, since the return empties the sequence.
    const int n = static_cast<int>(texts.length());
    return reader_->return_loan(texts, infos) == FastReturn::RETCODE_OK ? n : -1;
  }

 private:
  // A template because the writer's and the reader's QoS are unrelated types with the same
  // accessors. One body keeps the two sides compatible; a reader that asks for more than its
  // writer offers would not match.
  template <typename Qos>
  static void endpointQos(Qos &qos) {
    qos.reliability().kind = fdds::RELIABLE_RELIABILITY_QOS;
    qos.history().kind = fdds::KEEP_LAST_HISTORY_QOS;
    qos.history().depth = 1;
    qos.durability().kind = fdds::VOLATILE_DURABILITY_QOS;
  }
  // UDPv4 on the loopback interface alone, the other participant found through 127.0.0.1, on a
  // domain of its own.
  fdds::DomainParticipant *participant() {
    fdds::DomainParticipantQos qos = factory_->get_default_participant_qos();
    // The built-in transports include shared memory, which would bypass UDP between two
    // participants on one host. With them off, the descriptor below is the only transport.
    qos.transport().use_builtin_transports = false;
    auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
    udp->interfaceWhiteList.push_back("127.0.0.1");
    qos.transport().user_transports.push_back(udp);
    frtps::Locator_t peer;
    frtps::IPLocator::setIPv4(peer, 127, 0, 0, 1);
    qos.wire_protocol().builtin.initialPeersList.push_back(peer);
    return factory_->create_participant(kFastDomain, qos);
  }
  static constexpr fdds::DomainId_t kFastDomain = 151;
  fdds::DomainParticipantFactory *factory_ = nullptr;
  fdds::DomainParticipant *a_ = nullptr;
  fdds::DomainParticipant *b_ = nullptr;
  fdds::DataWriter *writer_ = nullptr;
  fdds::DataReader *reader_ = nullptr;
};

// Null until main has opened the pair, and null for good if that failed; the cases then report an
// error instead of running. They point at locals of main, which outlive the benchmark run.
KorvanePair *g_korvane = nullptr;
FastPair *g_fast = nullptr;

void report(benchmark::State &state, Case c, Path path, std::vector<double> &samples) {
  const auto [median, p99] = medianAndP99(samples);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  const int size = static_cast<int>(state.range(0));
  // Kept per case and size, so a typed run at 4096 characters is never compared with one at 64. If
  // the library calls a case again with more iterations, the later median replaces the earlier
  // one.
  std::map<Path, double> &medians = g_medians[{c, size}];
  medians[path] = median;
  if (path == Path::Typed) {
    // The count is tested before indexing, because indexing a missing path would insert a zero. As
    // an example, a typed median of 10.5 over 10.0 gives 1.05, the goal's limit.
    if (medians.count(Path::FunctionInterface) != 0 && medians[Path::FunctionInterface] > 0) {
      state.counters["over_function_interface"] = median / medians[Path::FunctionInterface];
    }
    // Only the round trip is run through Fast DDS, so the other cases have nothing to compare
    // with.
    if (c == Case::RoundTrip && medians.count(Path::FastDDS) != 0 && medians[Path::FastDDS] > 0) {
      state.counters["over_fastdds"] = median / medians[Path::FastDDS];
    }
  }
}

void roundTrip(benchmark::State &state, Path path) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  std::vector<double> samples;
  if (path == Path::FastDDS) {
    if (g_fast == nullptr) {
      state.SkipWithError("no Fast DDS pair");
      return;
    }
    // Built once, outside the loop, so that copying the text isn't part of the timed write.
    Text sample{text};
    while (g_fast->takeAndReturn() > 0) {
    }
    for (auto _ : state) {
      const auto start = Clock::now();
      if (!g_fast->write(sample)) {
        state.SkipWithError("write failed");
        return;
      }
      int n;
      // Zero means no data yet and is tried again at once. A positive count or a failure ends the
      // loop. The time taken includes the return of the loan, as takeAndReturn does both.
      while ((n = g_fast->takeAndReturn()) == 0) {
      }
      const double took = nanosSince(start);
      if (n < 0) {
        state.SkipWithError("take failed");
        return;
      }
      // The library wants seconds while the samples are kept in nanoseconds: 50,000 ns are
      // reported as 0.00005 s.
      state.SetIterationTime(took / 1e9);
      samples.push_back(took);
    }
  } else {
    if (g_korvane == nullptr) {
      state.SkipWithError("no pair");
      return;
    }
    // Needed because a sample left by an earlier case would satisfy the first take at once and
    // give a round trip that is far too short.
    g_korvane->drain();
    for (auto _ : state) {
      const auto start = Clock::now();
      if (g_korvane->write(path, text.c_str()) != DDS_RETCODE_OK) {
        state.SkipWithError("write failed");
        return;
      }
      int n;
      while ((n = g_korvane->takeAndReturn(path)) == 0) {
      }
      const double took = nanosSince(start);
      if (n < 0) {
        state.SkipWithError("take failed");
        return;
      }
      state.SetIterationTime(took / 1e9);
      samples.push_back(took);
    }
  }
  report(state, Case::RoundTrip, path, samples);
}

void writeOnly(benchmark::State &state, Path path) {
  if (g_korvane == nullptr) {
    state.SkipWithError("no pair");
    return;
  }
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    const DDS_ReturnCode_t rc = g_korvane->write(path, text.c_str());
    // The clock is read before the result is checked, so the check and the bookkeeping after it
    // stay out of the measurement.
    const double took = nanosSince(start);
    if (rc != DDS_RETCODE_OK) {
      state.SkipWithError("write failed");
      return;
    }
    state.SetIterationTime(took / 1e9);
    samples.push_back(took);
  }
  // The loop takes nothing, so its last sample may still be in the reader or on its way. It is
  // removed here, after the timing, so that the next case starts with an empty reader.
  g_korvane->drain();
  report(state, Case::Write, path, samples);
}

void takeLoan(benchmark::State &state, Path path) {
  if (g_korvane == nullptr) {
    state.SkipWithError("no pair");
    return;
  }
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  std::vector<double> samples;
  g_korvane->drain();
  for (auto _ : state) {
    // Neither the write nor the wait is timed. The sample must be in the reader before the clock
    // starts, or the take would find no data and the case would stop with an error.
    if (g_korvane->write(path, text.c_str()) != DDS_RETCODE_OK || !g_korvane->received()) {
      state.SkipWithError("write or arrival failed");
      return;
    }
    const auto start = Clock::now();
    const int n = g_korvane->takeAndReturn(path);
    const double took = nanosSince(start);
    // The reader was drained first and each iteration takes what it wrote, so any count other than
    // 1 means that the iteration didn't measure one loaned take.
    if (n != 1) {
      state.SkipWithError("the received sample was not taken");
      return;
    }
    state.SetIterationTime(took / 1e9);
    samples.push_back(took);
  }
  report(state, Case::TakeLoan, path, samples);
}

}  // namespace

int main(int argc, char **argv) {
  // Removes the library's own options from the arguments. Whatever is left over is an error, and
  // the program then ends before any participant exists.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KorvanePair korvane;
  // A pair that fails to open doesn't stop the program: its pointer stays null, its cases report
  // an error, and the other pair's cases still run.
  if (korvane.open()) {
    g_korvane = &korvane;
  } else {
    std::fprintf(stderr, "our participants did not match; their cases fail\n");
  }
  FastPair fast;
  if (fast.open()) {
    g_fast = &fast;
  } else {
    std::fprintf(stderr, "Fast DDS's participants did not match; its case fails\n");
  }
  // In this order: each typed case runs after the cases it is compared with.
  for (int size : kSizes) {
    // Benchmarks run in the order of registration, so all seven cases of 64 characters come before
    // those of 4096. Manual time makes the library use the values the cases set for each iteration
    // instead of timing the whole loop.
    benchmark::RegisterBenchmark("BM_RoundTrip_FastDDS", roundTrip, Path::FastDDS)->Arg(size)->UseManualTime();
    benchmark::RegisterBenchmark("BM_RoundTrip_FunctionInterface", roundTrip, Path::FunctionInterface)
        ->Arg(size)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_RoundTrip_Typed", roundTrip, Path::Typed)->Arg(size)->UseManualTime();
    benchmark::RegisterBenchmark("BM_Write_FunctionInterface", writeOnly, Path::FunctionInterface)
        ->Arg(size)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_Write_Typed", writeOnly, Path::Typed)->Arg(size)->UseManualTime();
    benchmark::RegisterBenchmark("BM_TakeLoan_FunctionInterface", takeLoan, Path::FunctionInterface)
        ->Arg(size)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_TakeLoan_Typed", takeLoan, Path::Typed)->Arg(size)->UseManualTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Called after the run because the cases reach the pairs through the global pointers, and called
  // even for a pair that failed to open. Neither class has a destructor that would do this, so
  // leaving out a call would leave its participants undeleted.
  fast.close();
  korvane.close();
  return 0;
}
