// What the stand-in for re-matching a group's endpoints was asked: a test that changes a group's
// data or partition allows the calls it expects, and each call it makes beyond them fails it.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::test {

struct GroupRematchCall {
  const void *group;
  int partitionChanged;
};

struct GroupRematchDouble {
  int allowed = 0;  // calls still allowed
  std::vector<GroupRematchCall> calls;
  static GroupRematchDouble &instance();
};

}  // namespace korvane::test
