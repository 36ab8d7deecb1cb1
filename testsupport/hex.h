// Hex text of bytes for the tests: "0a 1b ..." (lower case, one space between octets, or the
// separator given, "" for digests and ids) and back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::test {

inline std::string hexOf(const void *data, size_t n, const char *separator = " ") {
  static const char *digits = "0123456789abcdef";
  const auto *p = static_cast<const unsigned char *>(data);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += separator;
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// The same in upper case without separators, as SQL's hex() shows binary columns.
inline std::string upperHexOf(const void *data, size_t n) {
  std::string out = hexOf(data, n, "");
  for (char &c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The octets of hex text; characters that are not hex digits are skipped, a trailing odd digit is
// dropped.
inline std::vector<char> fromHex(const std::string &text) {
  std::vector<char> out;
  int nibble = -1;
  for (char ch : text) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>((nibble << 4) | v));
      nibble = -1;
    }
  }
  return out;
}

// Hex text normalized to the form hexOf prints.
inline std::string normHex(const std::string &text) {
  std::vector<char> b = fromHex(text);
  return hexOf(b.data(), b.size());
}

}  // namespace korvane::test
