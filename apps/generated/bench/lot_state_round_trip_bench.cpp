// The 46-byte lot state (lotID 7, controller 1, "Dark", nextController 2, lotStatus 1, ["Sugar"])
// between two participants of this process over UDPv4 on the loopback interface, reliable,
// KEEP_LAST 1, through the object interface's typed ChocolateLotState writer and reader, against
// the function interface's untyped write and loaned take on the same endpoints (the same
// plug-in). Each case does its operation through both forms, in turns first, and reports the time of
// one operation of each (typed_ns, function_ns) and over_function_interface, the typed time over
// the untyped one (meant to stay at or below 1.05; nothing fails on it):
//   BM_LotStateRoundTrip   participant A writes on "LotPing"; B takes it on loan, returns the
//                          loan and writes it back on "LotPong"; A takes that on loan. Every take
//                          is polled on this one thread. Also the same round trip between two
//                          participants of the independent implementation (Fast DDS, UDPv4 on the
//                          loopback alone, its intra-process delivery off) with the peer program's
//                          hand-written type, taken with take_next_sample: fastdds_ns and
//                          over_fastdds.
//   BM_LotStateWrite       one write on "LotPing" (B's reader, KEEP_LAST 1, keeps the newest).
//   BM_LotStateLoanedTake  a lot state written and received (the reader's data-available status
//                          up), then the take that lends it and the return of the loan (timed).
// The benchmark's own time (manual) is the typed form's. Built only where CMake finds Fast DDS.
// KORVANE_BENCH_FASTDDS KORVANE_BENCH_OWN_MAIN KORVANE_BENCH_TEST_FIXTURES
#include <benchmark/benchmark.h>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>
#include <fastrtps/xmlparser/XMLProfileManager.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/domain/participant_test_qos.h"
#include "apps/generated/chocolate_factory_support.h"
#include "apps/generated/tools/fastdds_lot_state_type.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_topic.h"
#include "testsupport/test_ports.h"

namespace {

using namespace com::qex::pralinova::generated;
using Clock = std::chrono::steady_clock;
namespace fdds = eprosima::fastdds::dds;

// Gives up on a sample that does not come within this long.
constexpr auto kPatience = std::chrono::seconds(5);

double nanosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Our two participants, their typed endpoints and the function-interface entities under them.
struct OurPair {
  DDSDomainParticipantFactory *factory = nullptr;
  DDSDomainParticipant *a = nullptr;
  DDSDomainParticipant *b = nullptr;
  ChocolateLotStateDataWriter *ping = nullptr;  // A's
  ChocolateLotStateDataReader *pingReader = nullptr;  // B's
  ChocolateLotStateDataWriter *pong = nullptr;  // B's
  ChocolateLotStateDataReader *pongReader = nullptr;  // A's
  ChocolateLotState *lot = nullptr;

  bool open() {
    factory = DDSDomainParticipantFactory::get_instance();
    const uint32_t base = korvane::test::claimTestPorts(38000, 64, 16);
    if (factory == nullptr || base == 0) return false;
    a = participant(base);
    b = participant(base);
    if (a == nullptr || b == nullptr) return false;
    const char *name = ChocolateLotStateTypeSupport::get_type_name();
    if (ChocolateLotStateTypeSupport::register_type(a, name) != DDS_RETCODE_OK ||
        ChocolateLotStateTypeSupport::register_type(b, name) != DDS_RETCODE_OK) {
      return false;
    }
    ping = writer(a, topic(a, "LotPing"));
    pingReader = reader(b, topic(b, "LotPing"));
    pong = writer(b, topic(b, "LotPong"));
    pongReader = reader(a, topic(a, "LotPong"));
    if (ping == nullptr || pingReader == nullptr || pong == nullptr || pongReader == nullptr) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!(matched(ping) && matched(pong))) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    lot = ChocolateLotStateTypeSupport::create_data_ex(DDS_BOOLEAN_TRUE);
    if (lot == nullptr || !DDS_StringSeq_set_length(&lot->ingredients, 1)) return false;
    lot->lotID = 7;
    lot->controller = SUGAR_CONTROLLER;
    std::strcpy(lot->recipeName, "Dark");
    lot->nextController = COCOA_BUTTER_CONTROLLER;
    lot->lotStatus = WAITING_AT_QJ;
    std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 0), "Sugar");
    char buffer[64];
    DDS_UnsignedLong length = sizeof buffer;
    return ChocolateLotStateTypeSupport::serialize_data_to_cdr_buffer(buffer, length, lot) == DDS_RETCODE_OK &&
           length == 46;
  }
  void close() {
    if (lot != nullptr) ChocolateLotStateTypeSupport::delete_data_ex(lot, DDS_BOOLEAN_TRUE);
    for (DDSDomainParticipant *p : {a, b}) {
      if (p == nullptr) continue;
      (void)p->delete_contained_entities();
      (void)factory->delete_participant(p);
    }
    if (factory != nullptr) (void)DDSDomainParticipantFactory::finalize_instance();
  }

  DDSDomainParticipant *participant(uint32_t base) {
    DDS_DomainParticipantQos qos;
    korvane::test::initializeTestParticipantQos(&qos, factory->get_c_factoryI(), base);
    DDSDomainParticipant *p = nullptr;
    if (korvane::test::findPeersOnLoopback(&qos, 100000000)) {
      p = factory->create_participant(0, qos, nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DomainParticipantQos_finalize(&qos);
    return p;
  }
  static DDSTopic *topic(DDSDomainParticipant *p, const char *name) {
    return p->create_topic(name, ChocolateLotStateTypeSupport::get_type_name(), DDS_TOPIC_QOS_DEFAULT, nullptr,
                           DDS_STATUS_MASK_NONE);
  }
  static ChocolateLotStateDataWriter *writer(DDSDomainParticipant *p, DDSTopic *t) {
    if (t == nullptr) return nullptr;
    DDS_DataWriterQos qos;
    DDS_DataWriterQos_initialize(&qos);
    qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    qos.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    qos.history.depth = 1;
    DDSDataWriter *w = p->create_datawriter(t, qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataWriterQos_finalize(&qos);
    return ChocolateLotStateDataWriter::narrow(w);
  }
  static ChocolateLotStateDataReader *reader(DDSDomainParticipant *p, DDSTopic *t) {
    if (t == nullptr) return nullptr;
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
    qos.history.kind = DDS_KEEP_LAST_HISTORY_QOS;
    qos.history.depth = 1;
    DDSDataReader *r = p->create_datareader(t, qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReaderQos_finalize(&qos);
    return ChocolateLotStateDataReader::narrow(r);
  }
  static bool matched(ChocolateLotStateDataWriter *w) {
    DDS_PublicationMatchedStatus status{};
    return w->get_publication_matched_status(status) == DDS_RETCODE_OK && status.current_count >= 1;
  }

  // One take through the typed reader: OK with the sample lent and given back, NO_DATA, or failure.
  static DDS_ReturnCode_t typedTake(ChocolateLotStateDataReader *r) {
    ChocolateLotStateSeq data;
    DDS_SampleInfoSeq infos;
    DDS_ReturnCode_t rc =
        r->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_OK) {
      benchmark::DoNotOptimize(ChocolateLotStateSeq_get_reference(&data, 0)->lotID);
      rc = r->return_loan(data, infos);
    }
    return rc;
  }
  // The same through the function interface's untyped take of the reader under it.
  static DDS_ReturnCode_t untypedTake(ChocolateLotStateDataReader *r) {
    DDS_DataReader *c = r->get_c_datareaderI();
    DDS_SampleInfoSeq infos;
    DDS_Boolean loan = DDS_BOOLEAN_FALSE;
    void **received = nullptr;
    DDS_Long count = 0;
    DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
        c, &loan, &received, &count, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
        static_cast<DDS_Long>(sizeof(ChocolateLotState)), DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
        DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_OK) {
      benchmark::DoNotOptimize(static_cast<ChocolateLotState *>(received[0])->lotID);
      rc = DDS_DataReader_return_loan_untypedI(c, received, count, &infos);
    }
    return rc;
  }
  DDS_ReturnCode_t typedWrite(ChocolateLotStateDataWriter *w) { return w->write(*lot, DDS_HANDLE_NIL); }
  DDS_ReturnCode_t untypedWrite(ChocolateLotStateDataWriter *w) {
    return DDS_DataWriter_write_untyped_generalI(w->get_c_datawriterI(), nullptr, nullptr, lot, &DDS_HANDLE_NIL);
  }

  // Takes until the reader had one; false when none came in time.
  template <typename Take>
  static bool awaitTake(ChocolateLotStateDataReader *r, Take take) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (;;) {
      const DDS_ReturnCode_t rc = take(r);
      if (rc == DDS_RETCODE_OK) return true;
      if (rc != DDS_RETCODE_NO_DATA || Clock::now() > deadline) return false;
    }
  }
  // What a write-only run left in the readers.
  void drain() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (typedTake(pingReader) == DDS_RETCODE_OK || typedTake(pongReader) == DDS_RETCODE_OK) {
    }
  }
};

// The independent implementation's pair, with the same placement of the endpoints.
struct FastPair {
  fdds::DomainParticipant *a = nullptr;
  fdds::DomainParticipant *b = nullptr;
  fdds::DataWriter *ping = nullptr;
  fdds::DataReader *pingReader = nullptr;
  fdds::DataWriter *pong = nullptr;
  fdds::DataReader *pongReader = nullptr;
  fastdds_lot_state::LotState lot;
  fastdds_lot_state::LotState received;

  bool open() {
    eprosima::fastrtps::LibrarySettingsAttributes settings;
    settings.intraprocess_delivery = eprosima::fastrtps::INTRAPROCESS_OFF;
    eprosima::fastrtps::xmlparser::XMLProfileManager::library_settings(settings);
    a = participant();
    b = participant();
    if (a == nullptr || b == nullptr) return false;
    ping = writer(a, "LotPing");
    pingReader = reader(b, "LotPing");
    pong = writer(b, "LotPong");
    pongReader = reader(a, "LotPong");
    if (ping == nullptr || pingReader == nullptr || pong == nullptr || pongReader == nullptr) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      fdds::PublicationMatchedStatus s1, s2;
      ping->get_publication_matched_status(s1);
      pong->get_publication_matched_status(s2);
      if (s1.current_count >= 1 && s2.current_count >= 1) break;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    lot.lotID = 7;
    lot.controller = 1;
    lot.recipeName = "Dark";
    lot.nextController = 2;
    lot.lotStatus = 1;
    lot.ingredients = {"Sugar"};
    return true;
  }
  void close() {
    for (fdds::DomainParticipant *p : {a, b}) {
      if (p == nullptr) continue;
      p->delete_contained_entities();
      fdds::DomainParticipantFactory::get_instance()->delete_participant(p);
    }
  }
  static fdds::DomainParticipant *participant() {
    fdds::DomainParticipantFactory *factory = fdds::DomainParticipantFactory::get_instance();
    fdds::DomainParticipantQos qos = factory->get_default_participant_qos();
    qos.transport().use_builtin_transports = false;
    auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
    udp->interfaceWhiteList.emplace_back("127.0.0.1");
    qos.transport().user_transports.push_back(udp);
    // A domain of its own, away from the ports of our pair and of domain 0.
    fdds::DomainParticipant *p = factory->create_participant(101, qos);
    if (p != nullptr) fdds::TypeSupport(new fastdds_lot_state::LotStateType()).register_type(p);
    return p;
  }
  template <typename Qos>
  static void endpointQos(Qos &qos) {
    qos.reliability().kind = fdds::RELIABLE_RELIABILITY_QOS;
    qos.history().kind = fdds::KEEP_LAST_HISTORY_QOS;
    qos.history().depth = 1;
    qos.durability().kind = fdds::VOLATILE_DURABILITY_QOS;
  }
  static fdds::Topic *topic(fdds::DomainParticipant *p, const char *name) {
    return p->create_topic(name, fastdds_lot_state::kTypeName, fdds::TOPIC_QOS_DEFAULT);
  }
  static fdds::DataWriter *writer(fdds::DomainParticipant *p, const char *name) {
    fdds::Topic *t = topic(p, name);
    fdds::Publisher *pub = p->create_publisher(fdds::PUBLISHER_QOS_DEFAULT);
    if (t == nullptr || pub == nullptr) return nullptr;
    fdds::DataWriterQos qos = pub->get_default_datawriter_qos();
    endpointQos(qos);
    return pub->create_datawriter(t, qos);
  }
  static fdds::DataReader *reader(fdds::DomainParticipant *p, const char *name) {
    fdds::Topic *t = topic(p, name);
    fdds::Subscriber *sub = p->create_subscriber(fdds::SUBSCRIBER_QOS_DEFAULT);
    if (t == nullptr || sub == nullptr) return nullptr;
    fdds::DataReaderQos qos = sub->get_default_datareader_qos();
    endpointQos(qos);
    return sub->create_datareader(t, qos);
  }
  bool awaitTake(fdds::DataReader *r) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    fdds::SampleInfo info;
    for (;;) {
      const auto rc = r->take_next_sample(&received, &info);
      if (rc == eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK && info.valid_data) return true;
      if (Clock::now() > deadline) return false;
    }
  }
  bool roundTrip() {
    return ping->write(&lot) && awaitTake(pingReader) && pong->write(&received) && awaitTake(pongReader);
  }
};

OurPair g_ours;
FastPair g_fast;
bool g_fastOpen = false;

void report(benchmark::State &state, double typedNs, double untypedNs, int64_t n) {
  if (n == 0) return;
  state.counters["typed_ns"] = typedNs / static_cast<double>(n);
  state.counters["function_ns"] = untypedNs / static_cast<double>(n);
  state.counters["over_function_interface"] = untypedNs > 0 ? typedNs / untypedNs : 0;
}

// Runs the typed and the untyped form of one operation, in turns first, so that neither gains
// from following the other; each returns false on failure and adds its time to its total.
template <typename Typed, typename Untyped>
bool bothForms(int64_t n, Typed typed, Untyped untyped) {
  return n % 2 == 0 ? typed() && untyped() : untyped() && typed();
}

bool ourRoundTrip(bool typed, double *total) {
  const Clock::time_point start = Clock::now();
  const bool ok = typed ? g_ours.typedWrite(g_ours.ping) == DDS_RETCODE_OK &&
                              OurPair::awaitTake(g_ours.pingReader, OurPair::typedTake) &&
                              g_ours.typedWrite(g_ours.pong) == DDS_RETCODE_OK &&
                              OurPair::awaitTake(g_ours.pongReader, OurPair::typedTake)
                        : g_ours.untypedWrite(g_ours.ping) == DDS_RETCODE_OK &&
                              OurPair::awaitTake(g_ours.pingReader, OurPair::untypedTake) &&
                              g_ours.untypedWrite(g_ours.pong) == DDS_RETCODE_OK &&
                              OurPair::awaitTake(g_ours.pongReader, OurPair::untypedTake);
  *total += nanosSince(start);
  return ok;
}

void BM_LotStateRoundTrip(benchmark::State &state) {
  double typedNs = 0, untypedNs = 0, fastNs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double typedBefore = typedNs;
    if (!bothForms(n, [&] { return ourRoundTrip(true, &typedNs); }, [&] { return ourRoundTrip(false, &untypedNs); })) {
      state.SkipWithError("a round trip failed");
      break;
    }
    if (g_fastOpen) {
      const Clock::time_point start = Clock::now();
      if (!g_fast.roundTrip()) {
        state.SkipWithError("a Fast DDS round trip failed");
        break;
      }
      fastNs += nanosSince(start);
    }
    ++n;
    state.SetIterationTime((typedNs - typedBefore) / 1e9);
  }
  report(state, typedNs, untypedNs, n);
  if (g_fastOpen && n > 0) {
    state.counters["fastdds_ns"] = fastNs / static_cast<double>(n);
    state.counters["over_fastdds"] = fastNs > 0 ? typedNs / fastNs : 0;
  }
}

bool ourWrite(bool typed, double *total) {
  const Clock::time_point start = Clock::now();
  const bool ok = (typed ? g_ours.typedWrite(g_ours.ping) : g_ours.untypedWrite(g_ours.ping)) == DDS_RETCODE_OK;
  *total += nanosSince(start);
  return ok;
}

void BM_LotStateWrite(benchmark::State &state) {
  double typedNs = 0, untypedNs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double typedBefore = typedNs;
    if (!bothForms(n, [&] { return ourWrite(true, &typedNs); }, [&] { return ourWrite(false, &untypedNs); })) {
      state.SkipWithError("a write failed");
      break;
    }
    ++n;
    state.SetIterationTime((typedNs - typedBefore) / 1e9);
  }
  g_ours.drain();
  report(state, typedNs, untypedNs, n);
}

// Writes a lot state and waits until the ping reader has received it (its data-available status
// is up); then adds the time of the take that lends it and of the loan's return.
template <typename Take>
bool timedTake(Take take, double *total) {
  if (g_ours.typedWrite(g_ours.ping) != DDS_RETCODE_OK) return false;
  const Clock::time_point deadline = Clock::now() + kPatience;
  while ((g_ours.pingReader->get_status_changes() & DDS_DATA_AVAILABLE_STATUS) == 0) {
    if (Clock::now() > deadline) return false;
  }
  const Clock::time_point start = Clock::now();
  const DDS_ReturnCode_t rc = take(g_ours.pingReader);
  *total += nanosSince(start);
  return rc == DDS_RETCODE_OK;
}

void BM_LotStateLoanedTake(benchmark::State &state) {
  double typedNs = 0, untypedNs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double typedBefore = typedNs;
    if (!bothForms(n, [&] { return timedTake(OurPair::typedTake, &typedNs); },
                   [&] { return timedTake(OurPair::untypedTake, &untypedNs); })) {
      state.SkipWithError("a lot state was not taken");
      break;
    }
    ++n;
    state.SetIterationTime((typedNs - typedBefore) / 1e9);
  }
  report(state, typedNs, untypedNs, n);
}

BENCHMARK(BM_LotStateRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LotStateWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LotStateLoanedTake)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  if (!g_ours.open()) {
    std::fprintf(stderr, "lot_state_round_trip_bench: our participants and endpoints could not be made\n");
    status = 1;
  } else {
    g_fastOpen = g_fast.open();
    if (!g_fastOpen) std::fprintf(stderr, "lot_state_round_trip_bench: no Fast DDS pair; its figures are left out\n");
    benchmark::RunSpecifiedBenchmarks();
  }
  g_fast.close();
  g_ours.close();
  benchmark::Shutdown();
  return status;
}
