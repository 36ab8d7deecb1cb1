// Test helpers of the entity QoS record tests (publisher, writer, topic): a record that
// initializes and finalizes itself, a committed document read whole, and the names of a saved
// text's top-level elements.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korvane/dds_types.h"

namespace korvane::test {

// A QoS record built by its initialize and released by its finalize.
template <typename Qos, DDS_ReturnCode_t (*Initialize)(Qos *), DDS_ReturnCode_t (*Finalize)(Qos *)>
struct SelfInitializedQos : Qos {
  SelfInitializedQos() { Initialize(this); }
  ~SelfInitializedQos() { Finalize(this); }
};

// The whole file, byte for byte (empty when it cannot be read).
inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The opening lines at the start of a line, each without its angle brackets.
inline std::vector<std::string> openingLines(const std::string &xml) {
  std::vector<std::string> members;
  std::istringstream lines(xml);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && line[0] == '<' && line[1] != '/') {
      members.push_back(line.substr(1, line.size() - 2));
    }
  }
  return members;
}

}  // namespace korvane::test
