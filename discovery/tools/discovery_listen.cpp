// discovery_listen <domain id> <seconds>: one participant with both discovery plug-ins and the
// liveliness channel on the domain's default ports (participant announcements to 239.255.0.1 at
// 7400 + 250 x domain id, unicast at 7410 + 250 x domain id + 2 x participant index, the first
// index no other participant holds), over UDPv4 on the interfaces found. For the seconds given it
// prints a line for each participant and user endpoint it discovers or loses: the GUID, the vendor
// id in hex, and an endpoint's topic and type names. Any other DDS implementation on the same host and
// domain that announces itself the standard way shows up here, and sees this participant.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "discovery/tools/discovery_listen_options.h"
#include "platform/log.h"

namespace {

// Log lines go out as each is written, as the discovery lines do: into a pipe or a file the
// standard output would otherwise keep them until its buffer fills or the program ends.
int writeLogLine(const char *text) {
  const int written = QEXLog_writeToConsole(text);
  QEXLog_flushConsole();
  return written;
}

// The signals that end the listening early.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Sleeps until the end or until a stop signal comes, whichever is first; the signal that came, or
// 0 at the end. The stop signals are blocked in every thread (they are blocked before any thread
// starts), so they wait here to be taken instead of ending the process.
int waitForEndOrSignal(std::chrono::steady_clock::time_point end) {
  const sigset_t set = stopSignals();
  for (;;) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const int taken = sigtimedwait(&set, nullptr, &timeout);
    if (taken > 0) return taken;
    // EAGAIN: the time is up (checked against the clock above); EINTR: another signal's handler
    // ran, so the wait goes on for what remains.
    if (errno != EAGAIN && errno != EINTR) return 0;
  }
}

}  // namespace

int main(int argc, char **argv) {
  using namespace korvane::test;
  DiscoveryListenOptions options;
  if (const std::string error = DiscoveryListen_parseArguments(&options, argc, argv); !error.empty()) {
    std::fprintf(stderr, "discovery_listen: %s\n%s\n", error.c_str(), DiscoveryListen_usage());
    return 2;
  }
  QEXLog_setOutputFunction(&writeLogLine);
  // Blocked here, before the participant starts its threads, so that they inherit the mask and
  // a stop signal is only ever taken by the wait below.
  const sigset_t stop = stopSignals();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  DiscoveryHarnessSettings settings;
  std::random_device entropy;
  // Host id, application id (the process) and instance id: none of them 0.
  settings.prefix = {static_cast<uint32_t>(gethostid()) | 0x1u, static_cast<uint32_t>(getpid()),
                     static_cast<uint32_t>(entropy()) | 0x1u};
  settings.domainId = options.domainId;
  // Claimed once the participant is made: the first index whose unicast ports its facade can
  // reserve (programs started together each get one of their own).
  settings.participantIndex = -1;
  settings.loopbackOnly = false;
  settings.domainBroadcast = true;
  settings.leaseDuration = {kDiscoveryListenLeaseSeconds, 0};
  settings.announcementPeriod = {kDiscoveryListenAnnouncementPeriodSeconds, 0};

  auto me = std::make_unique<DiscoveryParticipant>();
  auto recorder = std::make_unique<DiscoveryRecorder>();
  recorder->setPrinter([](const std::string &line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  const char *failed = DiscoveryHarness_create(me.get(), settings);
  if (failed == nullptr) failed = DiscoveryHarness_claimParticipantIndex(me.get());
  if (failed == nullptr) {
    failed = recorder->attach(me->manager, &me->service->_parent, kDiscoveryHarnessServiceId, me->worker);
  }
  if (failed == nullptr) failed = DiscoveryHarness_enable(me.get());
  int status = 0;
  if (failed != nullptr) {
    std::fprintf(stderr, "discovery_listen: the participant's %s failed\n", failed);
    status = 1;
  } else {
    std::printf("discovery_listen: participant %08x.%08x.%08x vendor 0x0f01 on domain %d (participant index %d): "
                "announcements to 239.255.0.1:%u, unicast ports %u and %u; listening for %d s\n",
                settings.prefix.hostId, settings.prefix.appId, settings.prefix.instanceId, options.domainId,
                me->settings.participantIndex, me->settings.ports.metatrafficMulticast,
                me->settings.ports.metatrafficUnicast, me->settings.ports.userUnicast, options.seconds);
    std::fflush(stdout);
    waitForEndOrSignal(std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds));
  }
  if (const char *teardown = DiscoveryHarness_destroy(me.get()); teardown != nullptr) {
    std::fprintf(stderr, "discovery_listen: the participant's %s failed\n", teardown);
    status = 1;
  }
  std::printf("discovery_listen: done\n");
  return status;
}
