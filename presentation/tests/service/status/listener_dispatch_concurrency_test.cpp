// Statuses are dispatched while another thread replaces the service listener: every call goes to
// a listener whose own mask holds the status, never to one chosen by another setter's mask.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// Two threads share the service's listener slot: one keeps swapping two listener and mask pairs,
// the other raises a subscription-matched change and dispatches it round after round. The
// callbacks only count, so the totals show which listener each dispatch reached.
std::atomic<int> g_first{0};
std::atomic<int> g_second{0};

class ListenerDispatchConcurrencyTest : public ServiceTest {};

TEST_F(ListenerDispatchConcurrencyTest, AReplacedServiceListenerIsNeverCalledWithAnotherMask) {
  ASSERT_NE(nullptr, participant());
  ASSERT_NE(nullptr, newService());
  int failReason = 0;
  PRESTopic *topic = makeTopic("Squares");
  PRESGroup *subscriber = ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
  ASSERT_TRUE(topic && subscriber);
  // Reader and subscriber are both made with a null listener and mask 0, so only the service level
  // can take the status.
  PRESLocalEndpoint *reader = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber, &topic->localTopicWR,
                                                         &typePlugin_, 0x07, nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, reader) << log_.text();
  auto *rw = reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(reader) -
                                                       offsetof(PRESPsServiceReaderRW, endpoint));
  static PRESPsServiceListener first{};
  static PRESPsServiceListener second{};
  // A lambda without captures converts to the plain function pointer, hence counters at namespace
  // scope.
  first.reader.onSubscriptionMatched = [](PRESPsReaderListener *, PRESPsReader *, const void *, REDAWorker *) {
    g_first.fetch_add(1);
  };
  second.reader.onSubscriptionMatched = [](PRESPsReaderListener *, PRESPsReader *, const void *, REDAWorker *) {
    g_second.fetch_add(1);
  };
  g_first = 0;
  g_second = 0;
  ASSERT_EQ(1, PRESPsService_setServiceListener(ops(), &first, 0x4000));

  std::atomic<bool> done{false};
  std::thread setter([&] {
    // Even i installs first with 0x4000, odd i second with 0x2000.
    for (int i = 0; !done.load(); ++i) {
      // The second listener's mask never holds subscription matched.
      PRESPsService_setServiceListener(ops(), (i & 1) != 0 ? &second : &first, (i & 1) != 0 ? 0x2000 : 0x4000);
    }
  });
  int notTaken = 0;
  constexpr int ROUNDS = 4000;
  for (int i = 0; i < ROUNDS; ++i) {
    // An unchanged status is not delivered, so each round sets the change again.
    rw->statuses.subscriptionMatch.totalCountChange = 1;
    PRESPsService_onNotifyPsReader(service_, rw, 0x4000, worker_);
    // A listener that takes the status clears the change; 1 left means no listener took it.
    if (rw->statuses.subscriptionMatch.totalCountChange != 0) ++notTaken;
  }
  // Must precede the join, or the setter's loop would never end.
  done = true;
  setter.join();
  EXPECT_EQ(0, g_second.load()) << "a listener was chosen by another listener's mask";
  // Each round counts once: 2500 calls and 1500 not taken make 4000.
  EXPECT_EQ(ROUNDS, g_first.load() + notTaken);
  PRESPsService_setServiceListener(ops(), nullptr, 0);
}

}  // namespace
}  // namespace korvane::test
