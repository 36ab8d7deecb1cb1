// lot_state_exchange_check <peer>: our participant and the independent implementation's peer
// (fastdds_lot_state_peer) trade ten ChocolateLotState samples each way on domain 0, topic
// "ChocolateLotState", both reliable KEEP_ALL over UDPv4 on the loopback interface alone.
// The peer also sends, right after its lotID 5, lotID 1000 with ten ingredients, one more than
// the type holds: our reader must drop it with a logged error while its neighbours arrive.
// Each side prints every lot state it takes, which must be the values written (lotIDs 1 to 10,
// controller 1, recipe "Dark", nextController 2, lotStatus 1, ingredients Sugar and Milk); ours
// prints the instance handle too, the key hash of (lotID, controller): 00 00 00 0N 00 00 00 01,
// then eight zeros. Both must end with status 0 within 30 s. Domain 0's default ports are the
// host's: this runs only inside the tests' private network namespace (elsewhere skipped, 77; under
// CI, CI=true, a failure).
//
// lot_state_exchange_check --side <count> <seconds>: our side alone (what the check starts): it
// writes lotIDs 1 to count once a reader of the other side matched, one every 100 ms, and takes count lot states,
// printing "sent ..." and "received ... instance=<key hash>" lines, "samples taken: <n> of
// <count>" and "all acknowledged". Our side writes and takes with the object interface's typed
// ChocolateLotState writer and reader (OurEndpoints below).
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/generated/chocolate_factory.h"
#include "apps/generated/chocolate_factory_support.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_publisher.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

using namespace com::qex::pralinova::generated;

namespace {

using Clock = std::chrono::steady_clock;
using korvane::test::linesStartingWith;

constexpr int kCount = 10;
constexpr int kSeconds = 30;
constexpr int kTenIngredientsAfter = 5;
constexpr const char *kTopicName = "ChocolateLotState";

std::string hex16(const unsigned char *bytes) {
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

// The values line both sides print for a lot state.
std::string describe(const ChocolateLotState &lot) {
  std::string ingredients;
  auto *seq = const_cast<DDS_StringSeq *>(&lot.ingredients);
  for (DDS_Long k = 0; k < DDS_StringSeq_get_length(seq); ++k) {
    if (k > 0) ingredients += ',';
    const char *text = DDS_StringSeq_get(seq, k);
    ingredients += text != nullptr ? text : "(null)";
  }
  char line[512];
  std::snprintf(line, sizeof line, "lotID=%d controller=%d recipe=%s nextController=%d lotStatus=%d ingredients=%s",
                static_cast<int>(lot.lotID), static_cast<int>(lot.controller),
                lot.recipeName != nullptr ? lot.recipeName : "(null)", static_cast<int>(lot.nextController),
                static_cast<int>(lot.lotStatus), ingredients.c_str());
  return line;
}

template <typename Qos>
void reliableKeepAll(Qos &qos) {
  qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
}

// Our writer and reader of ChocolateLotState: the object interface's typed writer and reader of
// the type, registered through its type support.
class OurEndpoints {
 public:
  ~OurEndpoints() {
    if (participant_ != nullptr) {
      (void)participant_->delete_contained_entities();
      (void)factory_->delete_participant(participant_);
    }
    if (factory_ != nullptr) (void)DDSDomainParticipantFactory::finalize_instance();
  }

  bool open(DDS_DomainId_t domain) {
    factory_ = DDSDomainParticipantFactory::get_instance();
    if (factory_ == nullptr) return false;
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    bool ok = factory_->get_default_participant_qos(qos) == DDS_RETCODE_OK;
    // UDPv4 alone, on the loopback interface alone.
    qos.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
    ok = ok && DDS_PropertyQosPolicyHelper_assert_property(&qos.property,
                                                           "dds.domain_participant.auto_enable_builtin_entities",
                                                           "true", DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK;
    ok = ok && DDS_PropertyQosPolicyHelper_assert_property(&qos.property,
                                                           "dds.transport.UDPv4.builtin.parent.allow_interfaces",
                                                           "127.0.0.1", DDS_BOOLEAN_FALSE) == DDS_RETCODE_OK;
    if (ok) participant_ = factory_->create_participant(domain, qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (participant_ == nullptr) {
      std::fprintf(stderr, "lot_state_exchange_check: no participant\n");
      return false;
    }
    const char *typeName = ChocolateLotStateTypeSupport::get_type_name();
    DDSTopic *topic = ChocolateLotStateTypeSupport::register_type(participant_, typeName) == DDS_RETCODE_OK
                          ? participant_->create_topic(kTopicName, typeName, DDS_TOPIC_QOS_DEFAULT, nullptr,
                                                       DDS_STATUS_MASK_NONE)
                          : nullptr;
    DDSPublisher *publisher =
        topic != nullptr ? participant_->create_publisher(DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE)
                         : nullptr;
    DDSSubscriber *subscriber =
        topic != nullptr ? participant_->create_subscriber(DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE)
                         : nullptr;
    if (publisher != nullptr) {
      DDS_DataWriterQos wqos;
      DDS_DataWriterQos_initialize(&wqos);
      if (publisher->get_default_datawriter_qos(wqos) == DDS_RETCODE_OK) {
        reliableKeepAll(wqos);
        writer_ = ChocolateLotStateDataWriter::narrow(
            publisher->create_datawriter(topic, wqos, nullptr, DDS_STATUS_MASK_NONE));
      }
      DDS_DataWriterQos_finalize(&wqos);
    }
    if (subscriber != nullptr) {
      DDS_DataReaderQos rqos;
      DDS_DataReaderQos_initialize(&rqos);
      if (subscriber->get_default_datareader_qos(rqos) == DDS_RETCODE_OK) {
        reliableKeepAll(rqos);
        reader_ = ChocolateLotStateDataReader::narrow(
            subscriber->create_datareader(topic, rqos, nullptr, DDS_STATUS_MASK_NONE));
      }
      DDS_DataReaderQos_finalize(&rqos);
    }
    if (writer_ == nullptr || reader_ == nullptr) {
      std::fprintf(stderr, "lot_state_exchange_check: endpoints not created\n");
      return false;
    }
    ownWriter_ = writer_->get_instance_handle();
    return true;
  }

  // Our own reader matches our writer too: a reader of the other side makes two.
  bool otherReaderMatched() {
    DDS_PublicationMatchedStatus status{};
    return writer_->get_publication_matched_status(status) == DDS_RETCODE_OK && status.current_count >= 2;
  }
  DDS_ReturnCode_t write(const ChocolateLotState &lot) { return writer_->write(lot, DDS_HANDLE_NIL); }
  // Prints each lot state taken (on loan) with its instance handle; the count printed, or -1 on
  // failure.
  int takeAndPrint() {
    ChocolateLotStateSeq data;
    DDS_SampleInfoSeq infos;
    const DDS_ReturnCode_t rc = reader_->take(data, infos, DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                              DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
    if (rc == DDS_RETCODE_NO_DATA) return 0;
    if (rc != DDS_RETCODE_OK) {
      std::printf("take failed: %d\n", static_cast<int>(rc));
      return -1;
    }
    int printed = 0;
    for (DDS_Long i = 0; i < ChocolateLotStateSeq_get_length(&data); ++i) {
      const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos, i);
      // What our own writer wrote is not what the other side sent.
      if (!info->valid_data || std::memcmp(info->publication_handle.keyHash, ownWriter_.keyHash, 16) == 0) continue;
      std::printf("received %s instance=%s\n", describe(*ChocolateLotStateSeq_get_reference(&data, i)).c_str(),
                  hex16(info->instance_handle.keyHash).c_str());
      ++printed;
    }
    if (reader_->return_loan(data, infos) != DDS_RETCODE_OK) {
      std::printf("return_loan failed\n");
      return -1;
    }
    return printed;
  }
  DDS_ReturnCode_t waitForAcknowledgments(const DDS_Duration_t &wait) { return writer_->wait_for_acknowledgments(wait); }

 private:
  DDSDomainParticipantFactory *factory_ = nullptr;
  DDSDomainParticipant *participant_ = nullptr;
  ChocolateLotStateDataWriter *writer_ = nullptr;
  ChocolateLotStateDataReader *reader_ = nullptr;
  DDS_InstanceHandle_t ownWriter_{};
};

DDS_Duration_t durationUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
  if (left <= 0) return DDS_Duration_t{0, 0};
  return DDS_Duration_t{static_cast<DDS_Long>(left / 1000000000), static_cast<DDS_UnsignedLong>(left % 1000000000)};
}

int runOurSide(long count, long seconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  OurEndpoints ours;
  if (!ours.open(0)) return 1;
  ChocolateLotState *lot = ChocolateLotStatePluginSupport_create_data();
  if (lot == nullptr || !DDS_StringSeq_set_length(&lot->ingredients, 2)) {
    std::printf("no lot state sample\n");
    if (lot != nullptr) ChocolateLotStatePluginSupport_destroy_data(lot);
    return 1;
  }
  lot->controller = SUGAR_CONTROLLER;
  std::strcpy(lot->recipeName, "Dark");
  lot->nextController = COCOA_BUTTER_CONTROLLER;
  lot->lotStatus = WAITING_AT_QJ;
  std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 0), "Sugar");
  std::strcpy(*DDS_StringSeq_get_reference(&lot->ingredients, 1), "Milk");
  long written = 0, taken = 0;
  bool failed = false;
  Clock::time_point nextWrite = Clock::now();
  while (!failed && Clock::now() < deadline && (written < count || taken < count)) {
    if (written < count && Clock::now() >= nextWrite && ours.otherReaderMatched()) {
      lot->lotID = static_cast<DDS_Long>(++written);
      const DDS_ReturnCode_t rc = ours.write(*lot);
      if (rc != DDS_RETCODE_OK) {
        std::printf("write of lotID=%ld failed: %d\n", written, static_cast<int>(rc));
        failed = true;
      } else {
        std::printf("sent %s\n", describe(*lot).c_str());
      }
      nextWrite = Clock::now() + std::chrono::milliseconds(100);
    }
    const int got = ours.takeAndPrint();
    if (got < 0) failed = true;
    else taken += got;
    std::fflush(stdout);
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ChocolateLotStatePluginSupport_destroy_data(lot);
  std::printf("samples taken: %ld of %ld\n", taken, count);
  const bool acknowledged =
      !failed && written == count && ours.waitForAcknowledgments(durationUntil(deadline)) == DDS_RETCODE_OK;
  std::printf(acknowledged ? "all acknowledged\n" : "not all written and acknowledged in time\n");
  std::fflush(stdout);
  // Our acknowledgements reach the peer's writer before the reader goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return acknowledged && taken >= count ? 0 : 1;
}

// The received lines of a side: one for each lotID 1 to kCount, in any order across instances,
// each exactly as written (with ours, the instance handle as well).
int checkReceived(const char *side, const std::string &out, bool withInstance) {
  int failed = 0;
  const std::vector<std::string> received = linesStartingWith(out, "received ");
  std::set<std::string> expected;
  for (int id = 1; id <= kCount; ++id) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "received lotID=%d controller=1 recipe=Dark nextController=2 lotStatus=1 ingredients=Sugar,Milk", id);
    std::string text = line;
    if (withInstance) {
      char instance[64];
      std::snprintf(instance, sizeof instance, " instance=%08x00000001%016d", static_cast<unsigned>(id), 0);
      text += instance;
    }
    expected.insert(text);
  }
  std::set<std::string> seen;
  for (const std::string &line : received) {
    if (expected.count(line) == 0) {
      std::printf("%s: unexpected line: %s\n", side, line.c_str());
      failed = 1;
    } else if (!seen.insert(line).second) {
      std::printf("%s: twice: %s\n", side, line.c_str());
      failed = 1;
    }
  }
  for (const std::string &line : expected) {
    if (seen.count(line) == 0) {
      std::printf("%s: missing: %s\n", side, line.c_str());
      failed = 1;
    }
  }
  return failed;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--side") == 0) {
    const long count = std::strtol(argv[2], nullptr, 10);
    const long seconds = std::strtol(argv[3], nullptr, 10);
    if (count < 1 || count > 1000 || seconds < 1 || seconds > 3600) return 2;
    return runOurSide(count, seconds);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: lot_state_exchange_check <fastdds_lot_state_peer>\n");
    return 2;
  }
  if (const int rc = korvane::test::exitOutsidePrivateNamespace(); rc != 0) return rc;
  const std::string dir = korvane::test::makeTemporaryDirectory("lot-state-exchange-");
  if (dir.empty()) {
    std::printf("no temporary directory\n");
    return 1;
  }
  const pid_t peer = korvane::test::startProgram(
      argv[1], {"0", std::to_string(kCount), std::to_string(kSeconds), "--ten-ingredients-after",
                std::to_string(kTenIngredientsAfter)},
      dir + "/peer.out");
  if (peer < 0) {
    std::printf("peer not started\n");
    return 1;
  }
  std::string ourOut;
  const int ourStatus = korvane::test::runProgram(argv[0], {"--side", std::to_string(kCount), std::to_string(kSeconds)},
                                                  dir + "/ours.out", &ourOut, (kSeconds + 15) * 1000);
  int peerStatus = -1;
  {
    // The peer's own deadline is the same 30 s.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(kSeconds + 15);
    int raw = 0;
    for (;;) {
      const pid_t done = waitpid(peer, &raw, WNOHANG);
      if (done == peer) {
        peerStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        break;
      }
      if (done < 0 || Clock::now() >= until) {
        kill(peer, SIGKILL);
        (void)waitpid(peer, &raw, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  const std::string peerOut = korvane::test::readTextFile(dir + "/peer.out");
  std::printf("--- ours (status %d)\n%s--- peer (status %d)\n%s", ourStatus, ourOut.c_str(), peerStatus,
              peerOut.c_str());
  int failed = ourStatus == 0 && peerStatus == 0 ? 0 : 1;
  failed |= checkReceived("ours", ourOut, true);
  failed |= checkReceived("peer", peerOut, false);
  // The peer sent the lot of ten ingredients; ours dropped it, saying so.
  if (linesStartingWith(peerOut, "sent lotID=1000 ").size() != 1) {
    std::printf("peer: no lot state of ten ingredients sent\n");
    failed = 1;
  }
  if (ourOut.find("ChocolateLotStatePlugin_deserialize") == std::string::npos) {
    std::printf("ours: no logged error for the lot state of ten ingredients\n");
    failed = 1;
  }
  if (!failed) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  } else {
    std::printf("outputs kept in %s\n", dir.c_str());
  }
  std::printf(failed ? "lot state exchange failed\n" : "lot state exchange passed\n");
  return failed;
}
