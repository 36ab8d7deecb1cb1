// fastdds_lot_state_peer <domain id> <count> <seconds> [--ten-ingredients-after N]: the production
// line's lot states on the other independent implementation's C++ API, to trade them with ours.
// Its participant has the UDPv4 transport alone, on the loopback interface only (no built-in
// transports, so no shared memory). One reliable KEEP_ALL writer and one reader of the topic
// "ChocolateLotState" of the type "com::qex::pralinova::generated::ChocolateLotState", written out
// by hand against the CDR library that comes with the implementation (plain CDR; key lotID and
// controller):
//
//   struct ChocolateLotState { @key long lotID; @key KeldraneKind controller; string<256> recipeName;
//                              KeldraneKind nextController; LotStatusKind lotStatus;
//                              sequence<string<256>, 9> ingredients; };
//
// Its serializer writes any number of ingredients, so that it can send what the type refuses.
// The writer waits for a matched reader of the other side (its own reader matches it too), then writes lotIDs 1 to count (controller 1, recipe
// "Dark", nextController 2, lotStatus 1, ingredients Sugar and Milk), one every 100 ms; with
// --ten-ingredients-after N, right after lotID N it writes lotID 1000 with ten ingredients.
// The reader prints every lot state it takes. Lines:
//   "sent lotID=<id> controller=1 recipe=Dark nextController=2 lotStatus=1 ingredients=Sugar,Milk"
//   "received lotID=<id> controller=<c> recipe=<r> nextController=<n> lotStatus=<s> ingredients=<a,b>"
//   "samples taken: <n> of <count>", "all acknowledged"
// Exit status 0 when count lot states were taken and every written one acknowledged within the
// seconds given, 1 otherwise, 2 with the usage on bad arguments (domain id 0-232, count 1-1000,
// seconds 1-3600, N 1-count).
#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fastdds_lot_state_type.h"

namespace fdds = eprosima::fastdds::dds;
namespace rtps = eprosima::fastrtps::rtps;
using namespace fastdds_lot_state;
using Clock = std::chrono::steady_clock;

namespace {

std::string describe(const LotState &lot) {
  std::string ingredients;
  for (size_t k = 0; k < lot.ingredients.size(); ++k) ingredients += (k > 0 ? "," : "") + lot.ingredients[k];
  char head[160];
  std::snprintf(head, sizeof head, "lotID=%d controller=%d recipe=", static_cast<int>(lot.lotID),
                static_cast<int>(lot.controller));
  char tail[96];
  std::snprintf(tail, sizeof tail, " nextController=%d lotStatus=%d ingredients=", static_cast<int>(lot.nextController),
                static_cast<int>(lot.lotStatus));
  return head + lot.recipeName + tail + ingredients;
}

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

void usage() {
  std::fprintf(stderr,
               "usage: fastdds_lot_state_peer <domain id> <count> <seconds> [--ten-ingredients-after N]\n"
               "  domain id 0-232, count 1-1000, seconds 1-3600, N 1-count\n");
}

template <typename Qos>
void endpointQos(Qos &qos) {
  qos.reliability().kind = fdds::RELIABLE_RELIABILITY_QOS;
  qos.reliability().max_blocking_time = eprosima::fastrtps::Duration_t(10, 0);
  qos.history().kind = fdds::KEEP_ALL_HISTORY_QOS;
  qos.durability().kind = fdds::VOLATILE_DURABILITY_QOS;
  qos.endpoint().history_memory_policy = rtps::DYNAMIC_RESERVE_MEMORY_MODE;
  // Every lot an instance: more than the ten instances the implementation allows by default.
  qos.resource_limits().max_instances = 100;
  qos.resource_limits().max_samples_per_instance = 50;
  qos.resource_limits().max_samples = 5000;
}

LotState lotState(long id, size_t ingredients) {
  LotState lot;
  lot.lotID = static_cast<int32_t>(id);
  lot.controller = 1;
  lot.recipeName = "Dark";
  lot.nextController = 2;
  lot.lotStatus = 1;
  lot.ingredients = {"Sugar", "Milk"};
  while (lot.ingredients.size() < ingredients) lot.ingredients.push_back("Milk");
  return lot;
}

}  // namespace

int main(int argc, char **argv) {
  long domain = 0, count = 0, seconds = 0, tenAfter = 0;
  bool ok = argc == 4 || argc == 6;
  ok = ok && parseNumber(argv[1], 0, 232, &domain) && parseNumber(argv[2], 1, 1000, &count) &&
       parseNumber(argv[3], 1, 3600, &seconds);
  if (ok && argc == 6) ok = std::strcmp(argv[4], "--ten-ingredients-after") == 0 && parseNumber(argv[5], 1, count, &tenAfter);
  if (!ok) {
    usage();
    return 2;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  fdds::DomainParticipantFactory *factory = fdds::DomainParticipantFactory::get_instance();
  fdds::DomainParticipantQos pqos = factory->get_default_participant_qos();
  pqos.name("fastdds_lot_state_peer");
  pqos.transport().use_builtin_transports = false;
  auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
  udp->interfaceWhiteList.emplace_back("127.0.0.1");
  pqos.transport().user_transports.push_back(udp);
  fdds::DomainParticipant *participant = factory->create_participant(static_cast<fdds::DomainId_t>(domain), pqos);
  if (participant == nullptr) {
    std::fprintf(stderr, "no participant\n");
    return 1;
  }
  int status = 1;
  fdds::TypeSupport type(new LotStateType());
  fdds::Topic *topic = nullptr;
  fdds::DataWriter *writer = nullptr;
  fdds::DataReader *reader = nullptr;
  if (type.register_type(participant) == ReturnCode_t::RETCODE_OK) {
    topic = participant->create_topic(kTopicName, type.get_type_name(), fdds::TOPIC_QOS_DEFAULT);
  }
  fdds::Publisher *publisher = topic != nullptr ? participant->create_publisher(fdds::PUBLISHER_QOS_DEFAULT) : nullptr;
  fdds::Subscriber *subscriber =
      topic != nullptr ? participant->create_subscriber(fdds::SUBSCRIBER_QOS_DEFAULT) : nullptr;
  if (publisher != nullptr && subscriber != nullptr) {
    fdds::DataReaderQos rqos = subscriber->get_default_datareader_qos();
    endpointQos(rqos);
    reader = subscriber->create_datareader(topic, rqos);
    fdds::DataWriterQos wqos = publisher->get_default_datawriter_qos();
    endpointQos(wqos);
    writer = publisher->create_datawriter(topic, wqos);
  }
  if (writer == nullptr || reader == nullptr) {
    std::fprintf(stderr, "endpoints not created\n");
  } else {
    long written = 0, taken = 0;
    bool writeFailed = false;
    Clock::time_point nextWrite = Clock::now();
    while (Clock::now() < deadline && (written < count || taken < count) && !writeFailed) {
      fdds::PublicationMatchedStatus matched;
      // Its own reader and the other side's.
      const bool readerThere =
          writer->get_publication_matched_status(matched) == ReturnCode_t::RETCODE_OK && matched.current_count >= 2;
      if (written < count && readerThere && Clock::now() >= nextWrite) {
        LotState lot = lotState(++written, 2);
        if (!writer->write(&lot)) {
          std::printf("write of lotID=%ld failed\n", written);
          writeFailed = true;
        } else {
          std::printf("sent %s\n", describe(lot).c_str());
        }
        if (!writeFailed && written == tenAfter) {
          LotState ten = lotState(1000, 10);
          if (!writer->write(&ten)) {
            std::printf("write of lotID=1000 failed\n");
            writeFailed = true;
          } else {
            std::printf("sent %s\n", describe(ten).c_str());
          }
        }
        nextWrite = Clock::now() + std::chrono::milliseconds(100);
      }
      LotState lot;
      fdds::SampleInfo info;
      bool took = false;
      while (reader->take_next_sample(&lot, &info) == ReturnCode_t::RETCODE_OK) {
        took = true;
        // The participant's own reader matches its own writer too: what it wrote itself is not
        // what the other side sent.
        if (info.valid_data && info.publication_handle != writer->get_instance_handle()) {
          std::printf("received %s\n", describe(lot).c_str());
          ++taken;
        }
      }
      std::fflush(stdout);
      if (!took) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("samples taken: %ld of %ld\n", taken, count);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const eprosima::fastrtps::Duration_t wait(static_cast<int32_t>(left > 0 ? left / 1000 : 0),
                                              static_cast<uint32_t>(left > 0 ? (left % 1000) * 1000000 : 0));
    const bool acknowledged =
        !writeFailed && written == count && writer->wait_for_acknowledgments(wait) == ReturnCode_t::RETCODE_OK;
    if (acknowledged) std::printf("all acknowledged\n");
    else std::printf("not all written and acknowledged in time\n");
    status = acknowledged && taken >= count ? 0 : 1;
    // Our acknowledgements reach the other side before the endpoints go.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::fflush(stdout);
  participant->delete_contained_entities();
  factory->delete_participant(participant);
  return status;
}
