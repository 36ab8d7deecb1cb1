// A change from a profile on the calling thread while another thread unloads and reloads the
// profile documents. The reloader runs a fixed number of cycles; each begins as soon as a further
// change has started, so that its unload meets a change in flight. The factory's mutex is not
// fair: a thread that changes without a pause can keep the reloader from it for minutes in a
// thread build, so the changer makes no new change while the reloader is asking for the lock.
// Counts, not a clock, end the race: a slow build only takes longer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"

namespace korvane::test {

struct ProfileReloadRaceResult {
  int calls = 0;           // changes made
  int set = 0;             // changes that succeeded
  int unexpected = 0;      // changes that gave anything but OK or ERROR
  int reloadFailures = 0;  // unloads and reloads that failed
};

inline ProfileReloadRaceResult raceProfileReloads(DDS_DomainParticipantFactory *factory,
                                                  const std::function<DDS_ReturnCode_t()> &change,
                                                  int cycles = 200) {
  std::atomic<bool> done{false};
  std::atomic<bool> reloading{false};
  std::atomic<int> started{0};
  std::atomic<int> reloadFailures{0};
  std::thread reloader([&] {
    for (int cycle = 0; cycle < cycles; ++cycle) {
      const int before = started.load();
      while (started.load() == before) std::this_thread::yield();
      reloading.store(true);
      if (DDS_DomainParticipantFactory_unload_profiles(factory) != DDS_RETCODE_OK) ++reloadFailures;
      if (DDS_DomainParticipantFactory_reload_profiles(factory) != DDS_RETCODE_OK) ++reloadFailures;
      reloading.store(false);
    }
    done.store(true);
  });
  ProfileReloadRaceResult result;
  while (!done.load()) {
    started.fetch_add(1);
    // Between an unload and the reload the profile is not there: ERROR, nothing else.
    const DDS_ReturnCode_t rc = change();
    ++result.calls;
    if (rc == DDS_RETCODE_OK) {
      ++result.set;
    } else if (rc != DDS_RETCODE_ERROR) {
      ++result.unexpected;
    }
    while (reloading.load()) std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  reloader.join();
  result.reloadFailures = reloadFailures.load();
  return result;
}

}  // namespace korvane::test
