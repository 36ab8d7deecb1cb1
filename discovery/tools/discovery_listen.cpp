// discovery_listen <domain id> <seconds>: one participant with both discovery plug-ins and the
// liveliness channel on the domain's default ports (participant announcements to 239.255.0.1 at
// 7400 + 250 x domain id, unicast at 7410 + 250 x domain id + 2 x participant index, the first
// index whose ports are free), over UDPv4 on the interfaces found. For the seconds given it prints
// a line for each participant and user endpoint it discovers or loses: the GUID, the vendor id in
// hex, and an endpoint's topic and type names. Any other DDS implementation on the same host and
// domain that announces itself the standard way shows up here, and sees this participant.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "discovery/tools/discovery_listen_options.h"

namespace {

std::atomic<bool> stopRequested{false};

void onStopSignal(int) { stopRequested.store(true); }

// True when a UDP socket can be bound to the port on every address.
bool portFree(uint32_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool free = bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

// The first participant index of the domain from first on whose two unicast ports are free; -1
// when none is.
int32_t freeParticipantIndex(int32_t domainId, int32_t first) {
  for (int32_t index = first; index < 120; ++index) {
    const korvane::test::DomainPorts p = korvane::test::DiscoveryHarness_defaultPorts(domainId, index);
    if (p.userUnicast > 65535) break;
    if (portFree(p.metatrafficUnicast) && portFree(p.userUnicast)) return index;
  }
  return -1;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace korvane::test;
  DiscoveryListenOptions options;
  if (const std::string error = DiscoveryListen_parseArguments(&options, argc, argv); !error.empty()) {
    std::fprintf(stderr, "discovery_listen: %s\n%s\n", error.c_str(), DiscoveryListen_usage());
    return 2;
  }
  // The first index whose ports are free; another program may take them between the look and
  // the binding, so a participant that cannot be made on them tries the next index.
  DiscoveryHarnessSettings settings;
  std::random_device entropy;
  // Host id, application id (the process) and instance id: none of them 0.
  settings.prefix = {static_cast<uint32_t>(gethostid()) | 0x1u, static_cast<uint32_t>(getpid()),
                     static_cast<uint32_t>(entropy()) | 0x1u};
  settings.domainId = options.domainId;
  settings.loopbackOnly = false;
  settings.domainBroadcast = true;
  settings.leaseDuration = {10, 0};
  settings.announcementPeriod = {1, 0};

  auto me = std::make_unique<DiscoveryParticipant>();
  auto recorder = std::make_unique<DiscoveryRecorder>();
  const char *failed = "participant index";
  int32_t index = -1;
  for (int attempt = 0; attempt < 8 && failed != nullptr; ++attempt) {
    index = freeParticipantIndex(options.domainId, index + 1);
    if (index < 0) break;
    settings.participantIndex = index;
    settings.ports = DiscoveryHarness_defaultPorts(options.domainId, index);
    if (attempt > 0) {
      DiscoveryHarness_destroy(me.get());
      me = std::make_unique<DiscoveryParticipant>();
      recorder = std::make_unique<DiscoveryRecorder>();
    }
    recorder->setPrinter([](const std::string &line) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    });
    failed = DiscoveryHarness_create(me.get(), settings);
    if (failed == nullptr) {
      failed = recorder->attach(me->manager, &me->service->_parent, kDiscoveryHarnessServiceId, me->worker);
    }
    if (failed == nullptr) failed = DiscoveryHarness_enable(me.get());
  }
  int status = 0;
  if (failed != nullptr) {
    std::fprintf(stderr, "discovery_listen: the participant's %s failed\n", failed);
    status = 1;
  } else {
    std::printf("discovery_listen: participant %08x.%08x.%08x vendor 0x0f01 on domain %d (participant index %d): "
                "announcements to 239.255.0.1:%u, unicast ports %u and %u; listening for %d s\n",
                settings.prefix.hostId, settings.prefix.appId, settings.prefix.instanceId, options.domainId, index,
                settings.ports.metatrafficMulticast, settings.ports.metatrafficUnicast, settings.ports.userUnicast,
                options.seconds);
    std::fflush(stdout);
    signal(SIGINT, onStopSignal);
    signal(SIGTERM, onStopSignal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    while (!stopRequested.load() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (const char *teardown = DiscoveryHarness_destroy(me.get()); teardown != nullptr) {
    std::fprintf(stderr, "discovery_listen: the participant's %s failed\n", teardown);
    status = 1;
  }
  std::printf("discovery_listen: done\n");
  return status;
}
