// Test helpers of the built-in String and Octets types: a log capture with the function
// interface's and the CDR layer's masks open, a stream over an owned buffer, endpoint
// configuration records and attribute lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/builtin/builtin_common.h"
#include "api/tests/api_log_capture.h"
#include "types/type_code.h"
#include "cdr/cdr_log.h"
#include "cdr/endpoint_data.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"

namespace korvane::test {

class BuiltinLogCapture : public ApiLogCapture {
 public:
  BuiltinLogCapture() { openModule(&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps); }
};

using Bytes = std::vector<unsigned char>;

// A stream over a buffer of its own.
struct StreamBuffer {
  std::vector<char> bytes;
  QEXCdrStream stream{};
  explicit StreamBuffer(size_t size) : bytes(size, '\x55') {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  explicit StreamBuffer(const Bytes &content) : bytes(content.begin(), content.end()) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  Bytes written() const {
    auto n = static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&stream));
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }
};

// An endpoint data that carries only a configuration record (what the plug-in operations read).
struct ConfiguredEndpoint {
  PRESTypePluginDefaultEndpointData data{};
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData config{};
  explicit ConfiguredEndpoint(int32_t allocSize, int32_t allocKeySize = -1) {
    config.allocSize = allocSize;
    config.maxSize = allocSize;
    config.allocKeySize = allocKeySize;
    config.maxKeySize = allocKeySize;
    data._typeSpecificData = &config;
  }
  ConfiguredEndpoint(const ConfiguredEndpoint &) = delete;
  ConfiguredEndpoint &operator=(const ConfiguredEndpoint &) = delete;
  PRESTypePluginEndpointData ed() { return &data; }
};

// An attribute list over copies of the (name, value) pairs given, which the list keeps.
struct Attributes {
  std::vector<std::string> text;
  std::vector<PRESTypePluginAttribute> entries;
  PRESTypePluginAttributeList list{};
  Attributes(std::initializer_list<std::pair<const char *, const char *>> pairs) { fill(pairs); }
  template <typename Pairs>
  explicit Attributes(const Pairs &pairs) {
    fill(pairs);
  }
  Attributes(const Attributes &) = delete;
  Attributes &operator=(const Attributes &) = delete;

 private:
  template <typename Pairs>
  void fill(const Pairs &pairs) {
    // Room for every text first: the entries point into them.
    text.reserve(2 * pairs.size());
    for (const auto &[n, v] : pairs) {
      text.emplace_back(n);
      const char *name = text.back().c_str();
      text.emplace_back(v);
      entries.push_back({name, text.back().c_str(), nullptr});
    }
    list.length = static_cast<int32_t>(entries.size());
    list.array = entries.empty() ? nullptr : entries.data();
  }
};

inline std::string hex(const Bytes &b) {
  static const char *digits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    if (!s.empty()) s += ' ';
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

}  // namespace korvane::test
