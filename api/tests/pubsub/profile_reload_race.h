// A change from a profile on the calling thread while another thread unloads and reloads the
// profile documents: the reloader runs a fixed number of cycles and, after each reload, lets the
// change succeed once before it unloads again, so that unloads meet changes that have just read
// the documents. Its end, not a clock, ends the changes: a slow thread build only takes longer.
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
  int set = 0;                // changes that succeeded
  int unexpected = 0;         // changes that gave anything but OK or ERROR
  int reloadFailures = 0;     // unloads and reloads that failed
};

inline ProfileReloadRaceResult raceProfileReloads(DDS_DomainParticipantFactory *factory,
                                                  const std::function<DDS_ReturnCode_t()> &change,
                                                  int cycles = 20) {
  std::atomic<bool> done{false};
  std::atomic<int> set{0};
  std::atomic<int> reloadFailures{0};
  std::thread reloader([&] {
    for (int cycle = 0; cycle < cycles; ++cycle) {
      if (DDS_DomainParticipantFactory_unload_profiles(factory) != DDS_RETCODE_OK) ++reloadFailures;
      if (DDS_DomainParticipantFactory_reload_profiles(factory) != DDS_RETCODE_OK) ++reloadFailures;
      const int before = set.load();
      // The factory's mutex is not fair: pauses let the change in between the cycles.
      for (int wait = 0; wait < 20000 && set.load() == before; ++wait) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
    done.store(true);
  });
  ProfileReloadRaceResult result;
  while (!done.load()) {
    // Between an unload and the reload the profile is not there: ERROR, nothing else.
    const DDS_ReturnCode_t rc = change();
    if (rc == DDS_RETCODE_OK) {
      ++set;
    } else if (rc != DDS_RETCODE_ERROR) {
      ++result.unexpected;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  reloader.join();
  result.set = set.load();
  result.reloadFailures = reloadFailures.load();
  return result;
}

}  // namespace korvane::test
