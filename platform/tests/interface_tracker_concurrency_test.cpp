/*
 * Drives an interface tracker against a fake interface list and, in child processes, against the
 * Linux kernel, and checks which events its listener gets. In the fixture tests a change goes into
 * FakeInterfaces, a refresh is asked for or left to the polling thread, and Recorder collects the
 * events under a mutex for the test to compare. The tests that unshare the network namespace or
 * install a seccomp filter run in a child, so that the test process keeps its own state; the
 * child's exit status carries the result back. A tracker has to be deleted before the recorder it
 * reports to goes away.
 */
#include "platform/interface_tracker.h"

#include <arpa/inet.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/fake_interfaces.h"
#include "platform/tests/eventually.h"
#include "platform/tests/log_capture.h"
#include "testsupport/child_process.h"
#include "testsupport/proc_counters.h"

// runIp hands this to posix_spawn, so /sbin/ip runs with the environment of this process.
extern char **environ;

namespace {

using korvane::test::eventually;
using korvane::test::threadCount;
using korvane::test::addressText;
using korvane::test::FakeInterfaces;

constexpr int32_t REMOVED = QEX_OSAPI_INTERFACE_TRACKER_EVENT_REMOVED;
constexpr int32_t ADDED = QEX_OSAPI_INTERFACE_TRACKER_EVENT_ADDED;
constexpr int32_t CHANGED = QEX_OSAPI_INTERFACE_TRACKER_EVENT_CHANGED;

// What a listener was told: the kind and the interface's address, in order.
struct Event {
  int32_t kind;
  std::string address;
  // Left out of operator==, so expected events can give 0 here. A test that cares about the flags
  // has to read this field itself.
  uint32_t flags;
  bool operator==(const Event &o) const { return kind == o.kind && address == o.address; }
};
std::ostream &operator<<(std::ostream &out, const Event &e) {
  // Indexed by kind, so the order of the names must match the numeric values of REMOVED, ADDED and
  // CHANGED. A value outside 0 to 2 prints as "?" instead of reading past the table.
  const char *kinds[] = {"REMOVED", "ADDED", "CHANGED"};
  return out << (e.kind >= 0 && e.kind <= 2 ? kinds[e.kind] : "?") << " " << e.address;
}

// Listener that stores events from whichever thread the tracker calls it on. The mutex guards
// events_ only; loanInCallback is a plain bool, so it has to be set before the tracker and its
// thread are created.
class Recorder {
 public:
  static int onChange(void *data, QEXOsapiInterfaceTracker *tracker, const QEXOsapiInterfaceTrackerEvent *event) {
    auto *self = static_cast<Recorder *>(data);
    // The loan is taken and given back before mutex_ is locked, so the recorder never calls into
    // the tracker while holding its own lock. A loan that fails is simply not counted, which a
    // test notices as too low a loansInCallback.
    if (self->loanInCallback) {
      // A listener may look at the tracker's list while it is being told.
      QEXOsapiSocket_InterfaceDescription *list = nullptr;
      int count = -1;
      if (QEXOsapiInterfaceTracker_takeInterfaces(tracker, &list, &count)) {
        self->loansInCallback.fetch_add(1);
        QEXOsapiInterfaceTracker_returnInterfaces(tracker);
      }
    }
    std::lock_guard<std::mutex> lock(self->mutex_);
    // The address is stored as text and the flags by value, so a recorded event does not depend on
    // the tracker's list afterwards.
    self->events_.push_back({event->kind, addressText(*event->interfaceDescription), event->interfaceDescription->flags});
    self->changed_.notify_all();
    return 1;
  }
  std::vector<Event> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Waits until at least n events arrived (at most 20 s) and returns them all.
  std::vector<Event> waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked under the lock before the first wait, so events that came earlier
    // count too. After a timeout fewer than n events come back, and the caller must check the size
    // before indexing.
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= n; });
    return events_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // Holds a bare pointer to this recorder, which must therefore outlive a tracker made with it.
  QEXOsapiInterfaceTrackerListener listener() { return {this, &onChange}; }
  bool loanInCallback = false;
  std::atomic<int> loansInCallback{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};


class InterfaceTrackerTest : public ::testing::Test {
 protected:
  // The order matters to the tests: the tracker lends its list in this order, so list[1] is eth0
  // with 10.1.0.5.
  void SetUp() override {
    fake_.add("lo", 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, {"127.0.0.1"}, ARPHRD_LOOPBACK);
    fake_.add("eth0", 2, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"10.1.0.5"});
    fake_.add("eth1", 3, IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING, {"10.2.0.7"});
  }
  // Runs before the fixture's members are destroyed, so the tracker is gone before recorder_ and
  // fake_. In tests that never set tracker_ this deletes null, which BadArguments also exercises.
  void TearDown() override { QEXOsapiInterfaceTracker_delete(tracker_); }
  // A polling tracker that polls once at its start and then only when the test asks.
  QEXOsapiInterfaceTracker *quietTracker(uint32_t requiredFlags = 0) {
    QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
    property.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING;
    property.requiredFlags = requiredFlags;
    // Long enough that no second periodic round falls into a test, so each later query is one the
    // test made.
    property.pollingPeriod = 3600 * 1000;
    QEXOsapiInterfaceTrackerListener listener = recorder_.listener();
    // Read before creation, because the query made during the start must count towards the two
    // awaited below.
    int before = fake_.queries();
    tracker_ = QEXOsapiInterfaceTracker_new(&listener, &property);
    // The start's own query, then the polling thread's first one.
    EXPECT_TRUE(eventually([&] { return fake_.queries() >= before + 2; }));
    // The count shows only that the second query was made. The pause gives the polling thread time
    // to finish that round before a test changes the fake list; otherwise the thread could pick up
    // the change and the test's own refresh would find nothing new.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return tracker_;
  }
  // Copies the addresses out of a short loan. The loan must be returned before leaving, since a
  // refresh waits for it. A refused loan yields an empty vector, which then fails the caller's
  // comparison.
  std::vector<std::string> lent() {
    QEXOsapiSocket_InterfaceDescription *list = nullptr;
    int count = -1;
    std::vector<std::string> out;
    if (!QEXOsapiInterfaceTracker_takeInterfaces(tracker_, &list, &count)) {
      return out;
    }
    for (int i = 0; i < count; ++i) {
      out.push_back(addressText(list[i]));
    }
    QEXOsapiInterfaceTracker_returnInterfaces(tracker_);
    return out;
  }
  FakeInterfaces fake_;
  Recorder recorder_;
  QEXOsapiInterfaceTracker *tracker_ = nullptr;
};

TEST_F(InterfaceTrackerTest, ReportsEachKindOfChangeOnce) {
  ASSERT_NE(nullptr, quietTracker());
  EXPECT_EQ((std::vector<std::string>{"127.0.0.1", "10.1.0.5", "10.2.0.7"}), lent());
  // The first list is nobody's news, nor is an unchanged one.
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  EXPECT_TRUE(recorder_.events().empty());

  struct Step {
    const char *what;
    void (*change)(FakeInterfaces &);
    std::vector<Event> expected;
  } steps[] = {
      {"address change", [](FakeInterfaces &f) { f.setAddress("eth0", "10.1.0.99"); },
       {{REMOVED, "10.1.0.5", 0}, {ADDED, "10.1.0.99", 0}}},
      {"flag change", [](FakeInterfaces &f) { f.setFlags("eth1", IFF_BROADCAST | IFF_MULTICAST); },
       {{CHANGED, "10.2.0.7", 0}}},
      {"interface gone", [](FakeInterfaces &f) { f.remove("lo"); }, {{REMOVED, "127.0.0.1", 0}}},
      {"interface new", [](FakeInterfaces &f) { f.add("eth2", 9, IFF_UP | IFF_RUNNING, {"10.9.0.1"}); },
       {{ADDED, "10.9.0.1", 0}}},
      {"two at once",
       [](FakeInterfaces &f) {
         // Both changes fall between two refreshes, so one refresh has to report both: the removal
         // of eth2 and the flag change of eth0.
         f.remove("eth2");
         f.setFlags("eth0", IFF_UP | IFF_RUNNING);
       },
       {{REMOVED, "10.9.0.1", 0}, {CHANGED, "10.1.0.99", 0}}},
      {"nothing", [](FakeInterfaces &) {}, {}},
  };
  for (const Step &s : steps) {
    recorder_.clear();
    s.change(fake_);
    // The result says whether anything changed, not how many events were sent: the address change
    // returns 1 although it sends REMOVED and ADDED.
    EXPECT_EQ(s.expected.empty() ? 0 : 1, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_)) << s.what;
    EXPECT_EQ(s.expected, recorder_.events()) << s.what;
  }
  // After all steps lo and eth2 are gone, which leaves eth0 with its new address and eth1 with its
  // old one.
  EXPECT_EQ((std::vector<std::string>{"10.1.0.99", "10.2.0.7"}), lent());
  // The events carry the descriptions' flags: eth1 went down, so it lost UP.
  recorder_.clear();
  fake_.setFlags("eth1", IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING);
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  ASSERT_EQ(1u, recorder_.events().size());
  // Comparing events ignores flags, so the flag is checked on the recorded event directly.
  EXPECT_NE(0u, recorder_.events()[0].flags & QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP);
}

// With required flags, an interface that stops meeting them leaves the list. The listener
// therefore hears REMOVED and later ADDED, where a tracker without requirements would report
// CHANGED for the same flag change.
TEST_F(InterfaceTrackerTest, GoingDownRemovesWhenUpIsRequired) {
  ASSERT_NE(nullptr, quietTracker(QEX_OSAPI_SOCKET_INTERFACE_FLAG_UP | QEX_OSAPI_SOCKET_INTERFACE_FLAG_RUNNING));
  fake_.setFlags("eth0", IFF_BROADCAST | IFF_MULTICAST);
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  EXPECT_EQ((std::vector<Event>{{REMOVED, "10.1.0.5", 0}}), recorder_.events());
  recorder_.clear();
  fake_.setFlags("eth0", IFF_UP | IFF_BROADCAST | IFF_MULTICAST | IFF_RUNNING);
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  EXPECT_EQ((std::vector<Event>{{ADDED, "10.1.0.5", 0}}), recorder_.events());
}

TEST_F(InterfaceTrackerTest, FailedRefreshKeepsTheLists) {
  ASSERT_NE(nullptr, quietTracker());
  korvane::test::LogCapture log;
  // From here on the fake query fails with EIO until failWith(0). A failed refresh returns 0 like
  // an unchanged one, so the log is what tells the two apart.
  fake_.failWith(EIO);
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  EXPECT_TRUE(log.contains("!get interfaces failed"));
  EXPECT_TRUE(recorder_.events().empty());
  EXPECT_EQ(3u, lent().size());
  fake_.failWith(0);
  fake_.remove("eth1");
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  // Only eth1 is reported, which shows that the comparison was made with the list from before the
  // failure. Had that list been emptied, lo and eth0 would now appear as ADDED.
  EXPECT_EQ((std::vector<Event>{{REMOVED, "10.2.0.7", 0}}), recorder_.events());
}

TEST_F(InterfaceTrackerTest, ALoanBlocksARefresh) {
  ASSERT_NE(nullptr, quietTracker());
  QEXOsapiSocket_InterfaceDescription *list = nullptr;
  int count = 0;
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_takeInterfaces(tracker_, &list, &count));
  ASSERT_EQ(3, count);
  fake_.remove("eth0");
  std::atomic<bool> refreshed{false};
  // The refresh needs a thread of its own: on this thread it would wait for a loan that only this
  // thread gives back.
  std::thread refresher([&] {
    QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_);
    refreshed.store(true);
  });
  // Time enough for the refresher to reach the loan and be held there. The check below can only
  // show that it has not finished yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(refreshed.load());
  // The lent list stays as it was while the loan lasts.
  EXPECT_EQ("10.1.0.5", addressText(list[1]));
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_returnInterfaces(tracker_));
  // Joining first makes sure that the refresh and its callbacks are over before the events are
  // compared.
  refresher.join();
  EXPECT_TRUE(refreshed.load());
  EXPECT_EQ((std::vector<Event>{{REMOVED, "10.1.0.5", 0}}), recorder_.events());
}

TEST_F(InterfaceTrackerTest, ListenerMayBorrowTheList) {
  // Must come before quietTracker, whose polling thread may read the flag through the callback.
  recorder_.loanInCallback = true;
  ASSERT_NE(nullptr, quietTracker());
  fake_.setAddress("eth1", "10.2.0.8");
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(tracker_));
  EXPECT_EQ(2, recorder_.loansInCallback.load());
}

TEST_F(InterfaceTrackerTest, PollingThreadFindsChangesByItself) {
  QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
  property.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING;
  property.pollingPeriod = 10;
  QEXOsapiInterfaceTrackerListener listener = recorder_.listener();
  tracker_ = QEXOsapiInterfaceTracker_new(&listener, &property);
  ASSERT_NE(nullptr, tracker_);
  ASSERT_NE(nullptr, tracker_->pollingThread);
  EXPECT_EQ(nullptr, tracker_->notificationThread);
  // Taken after creation, so the three further queries must come from the polling thread; nothing
  // else here asks for one.
  int before = fake_.queries();
  ASSERT_TRUE(eventually([&] { return fake_.queries() >= before + 3; }));  // it keeps polling
  EXPECT_TRUE(recorder_.events().empty());
  // No refresh is requested after this. The event can reach waitFor only through a later round of
  // the polling thread.
  fake_.add("eth5", 5, IFF_UP | IFF_RUNNING, {"10.5.0.1"});
  EXPECT_EQ((std::vector<Event>{{ADDED, "10.5.0.1", 0}}), recorder_.waitFor(1));
}

TEST_F(InterfaceTrackerTest, StartAndStopLeaveNoThread) {
  // A first thread starts whatever helper threads the runtime starts with it (the thread
  // sanitizer's, for one), and threads of earlier tests that are still being reaped go first.
  std::thread([] {}).join();
  int before = threadCount();
  // Waits until five readings in a row, 10 ms apart, equal the one before them. Any difference
  // starts the count again and becomes the new baseline. Without a settled baseline, a thread
  // still ending from an earlier test would make the exact counts below fail.
  for (int settled = 0; settled < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int now = threadCount();
    settled = now == before ? settled + 1 : 0;
    before = now;
  }
  ASSERT_GT(before, 0);
  for (int32_t mode : {QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING, QEX_OSAPI_INTERFACE_TRACKER_MODE_DEFAULT,
                       QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION}) {
    for (int i = 0; i < 3; ++i) {
      QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
      property.mode = mode;
      property.pollingPeriod = 3600 * 1000;  // stopping must not wait for the period
      QEXOsapiInterfaceTrackerListener listener = recorder_.listener();
      QEXOsapiInterfaceTracker *t = QEXOsapiInterfaceTracker_new(&listener, &property);
      ASSERT_NE(nullptr, t) << mode;
      // Exactly one more thread in each mode: a tracker runs either the polling loop or the
      // notification loop, not both.
      EXPECT_EQ(before + 1, threadCount()) << mode;
      if (mode == QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING) {
        EXPECT_NE(nullptr, t->pollingThread);
      } else {
        EXPECT_NE(nullptr, t->notificationThread);  // rtnetlink is there on this system
      }
      auto start = std::chrono::steady_clock::now();
      QEXOsapiInterfaceTracker_delete(t);
      // The bound is generous for slow machines but far below the polling period, so a stop that
      // slept the period out would fail.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
      // The thread was joined; the system may list it a moment longer while it reaps it.
      EXPECT_TRUE(eventually([&] { return threadCount() == before; })) << mode;
    }
  }
  // A mode that asks for neither loop, where notification exists: no thread at all.
  QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
  // Matches none of the modes tried above. Creation still succeeds, but neither loop is started.
  property.mode = 7;
  QEXOsapiInterfaceTrackerListener listener = recorder_.listener();
  QEXOsapiInterfaceTracker *t = QEXOsapiInterfaceTracker_new(&listener, &property);
  ASSERT_NE(nullptr, t);
  EXPECT_TRUE(eventually([&] { return threadCount() == before; }));
  // No socket was opened for notifications either.
  EXPECT_EQ(-1, t->notificationSocket);
  QEXOsapiInterfaceTracker_delete(t);
}

TEST_F(InterfaceTrackerTest, BadArguments) {
  korvane::test::LogCapture log;
  QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
  QEXOsapiInterfaceTrackerListener listener = recorder_.listener();
  EXPECT_EQ(nullptr, QEXOsapiInterfaceTracker_new(nullptr, &property));
  EXPECT_EQ(nullptr, QEXOsapiInterfaceTracker_new(&listener, nullptr));
  EXPECT_TRUE(log.contains("!precondition"));
  EXPECT_TRUE(log.contains("!init failure"));
  QEXOsapiSocket_InterfaceDescription *list = nullptr;
  int count = 0;
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_takeInterfaces(nullptr, &list, &count));
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_returnInterfaces(nullptr));
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_updateInterfaces(nullptr));
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_updateInterfacesAndNofify(nullptr));
  QEXOsapiInterfaceTracker_finalize(nullptr);
  QEXOsapiInterfaceTracker_delete(nullptr);
  // On the caller's record.
  QEXOsapiInterfaceTracker record;
  property.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING;
  ASSERT_EQ(1, QEXOsapiInterfaceTracker_initialize(&record, &listener, &property));
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_takeInterfaces(&record, nullptr, &count));
  QEXOsapiInterfaceTracker_finalize(&record);
  // finalize clears the thread pointer, and a finalized record refuses a loan instead of lending a
  // stale list.
  EXPECT_EQ(nullptr, record.pollingThread);
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_takeInterfaces(&record, &list, &count));
}

TEST(InterfaceTrackerCompare, SameInterfaces) {
  // Builds the address in its own type and copies it into zeroed storage, so bytes beyond the
  // sockaddr_in are equal in both operands and cannot influence a comparison.
  auto four = [](const char *text, uint16_t port) {
    sockaddr_storage s{};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text, &a.sin_addr);
    std::memcpy(&s, &a, sizeof a);
    return s;
  };
  auto six = [](const char *text, uint16_t port) {
    sockaddr_storage s{};
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, text, &a.sin6_addr);
    std::memcpy(&s, &a, sizeof a);
    return s;
  };
  struct Case {
    sockaddr_storage left;
    sockaddr_storage right;
    int expected;
  } cases[] = {
      {four("10.0.0.1", 1), four("10.0.0.1", 2), 0},  // ports do not matter
      // Host order: 9.0.0.2 < 10.0.0.1, though its first byte in memory is smaller too; and
      // 10.0.0.2 > 10.0.0.1 though the bytes differ only at the end.
      {four("9.0.0.2", 0), four("10.0.0.1", 0), -1},
      {four("10.0.0.2", 0), four("10.0.0.1", 0), 1},
      {four("10.0.1.0", 0), four("10.0.0.255", 0), 1},
      {six("fe80::1", 1), six("fe80::1", 9), 0},
      {four("255.255.255.255", 0), six("::", 0), -1},  // by family first
      {six("::", 0), four("0.0.0.0", 0), 1},
  };
  for (const Case &c : cases) {
    int r = QEXOsapiInterfaceTracker_sameInterfaces(reinterpret_cast<const sockaddr *>(&c.left),
                                                    reinterpret_cast<const sockaddr *>(&c.right));
    // Only the sign of the result is checked, as with memcmp, so it is reduced to -1, 0 or 1.
    EXPECT_EQ(c.expected, r < 0 ? -1 : (r > 0 ? 1 : 0));
  }
  sockaddr_storage a = six("2001:db8::1", 0);
  sockaddr_storage b = six("2001:db8::2", 0);
  EXPECT_LT(QEXOsapiInterfaceTracker_sameInterfaces(reinterpret_cast<sockaddr *>(&a), reinterpret_cast<sockaddr *>(&b)), 0);
  sockaddr_storage unix1{};
  sockaddr_storage unix2{};
  unix1.ss_family = AF_UNIX;
  unix2.ss_family = AF_UNIX;
  // Fills ten bytes after the two-byte family with different content. The result is still 0, so
  // for a family other than IPv4 and IPv6 the content does not count.
  std::memset(reinterpret_cast<char *>(&unix2) + 2, 'x', 10);
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_sameInterfaces(reinterpret_cast<sockaddr *>(&unix1),
                                                       reinterpret_cast<sockaddr *>(&unix2)));
  korvane::test::LogCapture log;
  // A null operand gives 0, the same value as equal addresses; only the log shows the difference.
  EXPECT_EQ(0, QEXOsapiInterfaceTracker_sameInterfaces(nullptr, reinterpret_cast<sockaddr *>(&a)));
  EXPECT_TRUE(log.contains("!precondition"));
}

// --- The system's own notifications -------------------------------------------------------------

// Runs /sbin/ip with the arguments; its exit status, or -1.
int runIp(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  std::string ip = "/sbin/ip";
  argv.push_back(ip.data());
  // posix_spawn takes pointers to writable characters, so the arguments are copied. The copy must
  // stay alive and unchanged until the spawn, because argv points into its strings.
  std::vector<std::string> copy = args;
  for (std::string &a : copy) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, ip.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    return -1;
  }
  // A program ended by a signal has no exit status and also counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Has to stay clear of the step numbers the children return, which go up to 10.
constexpr int kSkipped = 77;

// Child: in a network namespace of its own, tracks the IPv4 interfaces through the system's
// notifications while /sbin/ip changes them. Exits 0 when every change was reported, kSkipped when
// the machine does not allow a namespace, another value naming the step that failed.
KORVANE_CHILD_MODE(netlink_tracker) {
  // Must come before the tracker is created and ip is run: sockets, threads and processes made
  // afterwards belong to the new namespace, so the test neither sees nor changes the host's
  // interfaces.
  if (unshare(CLONE_NEWNET) != 0) {
    std::printf("unshare(CLONE_NEWNET): %s\n", std::strerror(errno));
    return kSkipped;
  }
  if (access("/sbin/ip", X_OK) != 0) {
    std::printf("no /sbin/ip\n");
    return kSkipped;
  }
  Recorder recorder;
  QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
  property.mode = QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION;
  QEXOsapiInterfaceTrackerListener listener = recorder.listener();
  QEXOsapiInterfaceTracker *tracker = QEXOsapiInterfaceTracker_new(&listener, &property);
  if (tracker == nullptr || tracker->notificationThread == nullptr) {
    return 2;
  }
  int result = 0;
  // Waits for n events in total and compares only the nth. The first failing step is kept in
  // result, since later ones often follow from it; the printed list shows what did arrive.
  auto expect = [&](size_t n, const Event &e, int step) {
    std::vector<Event> got = recorder.waitFor(n);
    if (got.size() < n || !(got[n - 1] == e)) {
      std::printf("step %d: expected %zu events, the last %d %s; got", step, n, e.kind, e.address.c_str());
      for (const Event &g : got) {
        std::printf(" [%d %s]", g.kind, g.address.c_str());
      }
      std::printf("\n");
      if (result == 0) {
        result = step;
      }
    }
  };
  // A fresh namespace's loopback is down without addresses: bringing it up adds 127.0.0.1.
  if (runIp({"link", "set", "lo", "up"}) != 0) {
    result = 3;
  } else {
    expect(1, {ADDED, "127.0.0.1", 0}, 4);
  }
  // An address on an interface of its own, which then changes its flags, then goes.
  size_t seen = recorder.events().size();
  // Runs only if the loopback step passed. If the veth pair cannot be created, these steps are
  // skipped and result stays 0.
  if (result == 0 && runIp({"link", "add", "ktrk0", "type", "veth", "peer", "name", "ktrk1"}) == 0) {
    if (runIp({"addr", "add", "10.77.1.1/24", "dev", "ktrk0"}) != 0) {
      result = 5;
    } else {
      expect(seen + 1, {ADDED, "10.77.1.1", 0}, 6);
      if (runIp({"link", "set", "ktrk0", "up"}) != 0) {
        result = 7;
      } else {
        expect(seen + 2, {CHANGED, "10.77.1.1", 0}, 8);
      }
      if (runIp({"link", "del", "ktrk0"}) != 0) {
        result = 9;
      } else {
        expect(seen + 3, {REMOVED, "10.77.1.1", 0}, 10);
      }
    }
  }
  QEXOsapiInterfaceTracker_delete(tracker);
  std::fflush(stdout);
  return result;
}

// Runs a child mode that exits 0 when all its steps passed, kSkipped when the machine cannot run it,
// or the number of the step that failed.
void runChildSteps(const char *mode, int timeoutMs, const char *skipReason) {
  // ASSERT and GTEST_SKIP return from this function only, not from the test that calls it, so a
  // caller should do nothing more afterwards.
  pid_t child = korvane::test::spawnChild(mode);
  ASSERT_GT(child, 0);
  int status = korvane::test::waitChild(child, timeoutMs);
  if (status == kSkipped) {
    GTEST_SKIP() << skipReason;
  }
  EXPECT_EQ(0, status) << "the step that failed (see the child's output above)";
}

// Makes every later thread (and process) creation of this process fail with EAGAIN, as it does
// when the system runs out of threads. False when the system does not allow the filter.
bool refuseNewThreads() {
  // System call numbers mean something only for one architecture, so that is checked first and
  // calls of another are allowed. For x86-64, clone3 jumps over the clone test straight to the
  // error, clone falls through to it, and everything else reaches the final allow. Both calls are
  // needed because the C library may use either to start a thread.
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without privileges the kernel accepts a filter only after no_new_privs is set, so the order
  // counts. Neither setting can be taken back, which is why this runs in a child process.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) {
    std::printf("seccomp filter: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// Child: a tracker whose thread cannot start is not made, in either mode, and says why. The child
// ends with _exit: the leak checker's exit-time scan needs a thread of its own.
int trackerWithoutThreads() {
  korvane::test::LogCapture log;
  const struct {
    int32_t mode;
    const char *thread;
  } cases[] = {{QEX_OSAPI_INTERFACE_TRACKER_MODE_POLLING, "QEXOsapiInterfaceTracker_pollinThread"},
               {QEX_OSAPI_INTERFACE_TRACKER_MODE_NOTIFICATION, "QEXOsapiInterfaceTracker_notification"}};
  // Each mode owns two numbers: polling reports 1 if a tracker was made and 2 if the log lacks the
  // reason, notification 3 and 4.
  int step = 1;
  for (const auto &c : cases) {
    log.clear();
    QEXOsapiInterfaceTrackerProperty property = QEX_OSAPI_INTERFACE_TRACKER_PROPERTY_DEFAULT;
    property.mode = c.mode;
    // onChange would read through the null data, so this listener serves only because no event is
    // expected here.
    QEXOsapiInterfaceTrackerListener listener = {nullptr, &Recorder::onChange};
    QEXOsapiInterfaceTracker *tracker = QEXOsapiInterfaceTracker_new(&listener, &property);
    if (tracker != nullptr) {
      std::printf("mode %d: a tracker without its thread was made\n", c.mode);
      QEXOsapiInterfaceTracker_delete(tracker);
      return step;
    }
    if (!log.contains(std::string("!create ") + c.thread) || !log.contains("init failure")) {
      std::printf("mode %d: the refusal was not logged\n", c.mode);
      return step + 1;
    }
    step += 2;
  }
  return 0;
}

KORVANE_CHILD_MODE(tracker_thread_refused) {
  if (!refuseNewThreads()) {
    std::fflush(stdout);
    _exit(kSkipped);
  }
  int result = trackerWithoutThreads();
  // _exit does not flush stdio buffers, so the messages printed above would be lost without this.
  std::fflush(stdout);
  _exit(result);
}

// A thread that cannot be started fails the tracker's creation instead of leaving a tracker that
// never tracks.
TEST(InterfaceTrackerStart, AThreadThatCannotStartFailsCreation) {
  runChildSteps("tracker_thread_refused", 60000, "this machine does not let the test refuse thread creation");
}

TEST(InterfaceTrackerNotification, ReportsChangesTheSystemAnnounces) {
  // The child waits for events at most four times, up to 20 s each. The 120 s limit leaves room
  // for these 80 s and the ip commands, so a failing step can still be reported by its number.
  runChildSteps("netlink_tracker", 120000, "this machine does not let the test make a network namespace of its own");
}

}  // namespace
