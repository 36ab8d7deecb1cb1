// Asserting services while another thread walks the service list without a lock, as the
// participant's receive and event threads do (entity lookups, dispatches to the services): every
// node the walker reaches is whole, and every asserted service is reached in the end.
#include "presentation/participant/participant_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "presentation/participant/participant_dispatch.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class ServiceListConcurrencyTest : public ParticipantRecordTest {
 protected:
  ServiceListConcurrencyTest() { withRemoteTables_ = false; }
};

TEST_F(ServiceListConcurrencyTest, AServiceAssertedWhileTheListIsWalkedIsSeenWhole) {
  constexpr int SERVICES = 64;
  std::deque<std::vector<std::string>> journals(SERVICES);
  std::deque<RecordingPubSubService> services;
  for (int i = 0; i < SERVICES; ++i) services.emplace_back(("s" + std::to_string(i)).c_str(), &journals[i]);

  REDAWorker *walkerWorker = REDAWorkerFactory_createWorker(factory_, "walker");
  ASSERT_NE(nullptr, walkerWorker);
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::atomic<int> broken{0};
  std::atomic<int> walks{0};
  std::thread walker([&] {
    const MIGRtpsGuid endpoint{{9, 9, 9}, 0x102};  // not a topic: every service is asked
    while (!stop.load()) {
      int count = 0;
      PRESParticipant_forEachService(me_.get(), [&](PRESService *service) {
        const auto *s = reinterpret_cast<const RecordingPubSubService *>(service);
        if (service == nullptr || service->lookupEntity == nullptr || s->tag.empty()) ++broken;
        ++count;
        return true;
      });
      EXPECT_EQ(nullptr, PRESParticipant_lookupEntity(me_.get(), nullptr, &endpoint, walkerWorker));
      for (int id = 1; id <= SERVICES; ++id) {
        PRESParticipantServiceNode *node = PRESParticipant_getServiceNode(me_.get(), id);
        if (node != nullptr && (node->serviceId != id || node->service == nullptr)) ++broken;
      }
      seen.store(count);
      ++walks;
      if (count == SERVICES) break;
    }
  });
  // Each assertion waits for the walker to pass once more, so that the two keep meeting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto walkedSince = [&](int before) {
    while (walks.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  walkedSince(0);
  for (int i = 0; i < SERVICES; ++i) {
    const int before = walks.load();
    EXPECT_EQ(1, PRESParticipant_assertService(me_.get(), i + 1, services[i].service(), worker_));
    walkedSince(before);
  }
  while (seen.load() < SERVICES && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  walker.join();
  EXPECT_EQ(SERVICES, seen.load()) << "the walker never reached every service";
  EXPECT_EQ(0, broken.load()) << "the walker reached a node that was not whole";
  // The lookups reached the services: the last walk asked each of them.
  for (int i = 0; i < SERVICES; ++i) {
    ASSERT_FALSE(journals[i].empty()) << "service " << i + 1;
    EXPECT_EQ("s" + std::to_string(i) + ":lookupEntity", journals[i].back());
  }
  for (int id = 1; id <= SERVICES; ++id) EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, id, worker_));
  REDAWorkerFactory_destroyWorker(factory_, walkerWorker);
}

}  // namespace
}  // namespace korvane::test
