// Test helper for the factory's profile operations: a factory record in a temporary directory of
// its own (the working directory and ZOVAHOME), whose ZOVA_QOS_PROFILES names one document the
// test writes, and an owned participant QoS.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/qos/participant_qos.h"

namespace korvane::test {

// A document with one profile marked as the default participant QoS, whose participant name is
// "marked".
inline constexpr char kMarkedDocument[] = R"(<dds>
  <qos_library name="M">
    <qos_profile name="Marked" is_default_qos="true">
      <participant_qos><participant_name><name>marked</name></participant_name></participant_qos>
    </qos_profile>
  </qos_library>
</dds>
)";

struct OwnedParticipantQos {
  DDS_DomainParticipantQos q;
  OwnedParticipantQos() { DDS_DomainParticipantQos_initialize(&q); }
  ~OwnedParticipantQos() { DDS_DomainParticipantQos_finalize(&q); }
  OwnedParticipantQos(const OwnedParticipantQos &) = delete;
  OwnedParticipantQos &operator=(const OwnedParticipantQos &) = delete;
};

class ProfileDirectory {
 public:
  ProfileDirectory() {
    char pattern[] = "/tmp/korvane-profiles-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (made == nullptr) return;
    dir_ = made;
    std::filesystem::create_directories(dir_ + "/home");
    previous_ = std::filesystem::current_path().string();
    setenv("ZOVAHOME", (dir_ + "/home").c_str(), 1);
    document_ = dir_ + "/profiles.xml";
    setenv("ZOVA_QOS_PROFILES", document_.c_str(), 1);
    if (chdir(dir_.c_str()) != 0) dir_.clear();
  }
  ~ProfileDirectory() {
    unsetenv("ZOVA_QOS_PROFILES");
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ProfileDirectory(const ProfileDirectory &) = delete;
  ProfileDirectory &operator=(const ProfileDirectory &) = delete;

  bool ready() const { return !dir_.empty(); }
  const std::string &dir() const { return dir_; }
  // Replaces the document ZOVA_QOS_PROFILES names.
  void write(const std::string &text) const { std::ofstream(document_, std::ios::trunc) << text; }

 private:
  std::string dir_;
  std::string previous_;
  std::string document_;
};

}  // namespace korvane::test
