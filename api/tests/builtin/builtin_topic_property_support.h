// Test helper of the endpoint built-in topic data: a discovery property list filled directly, its
// names and values living in the caller's strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/values/property.h"

namespace korvane::test {

// n propagated properties "<namePrefix><i>" = "<valuePrefix><i>" into policy; properties and text
// hold the entries and their strings for as long as policy points at them.
inline void fillProperties(PRESPropertyQosPolicy *policy, std::vector<PRESProperty> *properties,
                           std::vector<std::string> *text, const char *namePrefix, const char *valuePrefix, int n) {
  text->clear();
  text->reserve(2 * static_cast<size_t>(n));
  properties->assign(static_cast<size_t>(n), PRESProperty{});
  for (int i = 0; i < n; ++i) {
    text->push_back(namePrefix + std::to_string(i));
    text->push_back(valuePrefix + std::to_string(i));
    (*properties)[static_cast<size_t>(i)].name = (*text)[text->size() - 2].data();
    (*properties)[static_cast<size_t>(i)].value = text->back().data();
    (*properties)[static_cast<size_t>(i)].propagate = 1;
  }
  policy->_buffer = properties->empty() ? nullptr : properties->data();
  policy->_length = static_cast<uint32_t>(n);
  policy->_maximum = static_cast<uint32_t>(n);
}

}  // namespace korvane::test
