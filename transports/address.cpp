/*
 * Converts transport addresses between text and a 16-byte array in network order, compares and
 * classifies them, and expands address lists. An IPv4 address occupies the last four bytes with
 * the first twelve zero, and the multicast test relies on that layout. The parsers work in local
 * buffers and hand over a result once the whole text is accepted. Counting the addresses of a list
 * and fetching one by index share a single walk over its comma-separated pieces, in which a
 * bracketed range stands for as many addresses as it spans.
 */
#include "transports/address.h"

#include <cstdio>
#include <cstring>

#include "containers/string.h"
#include "platform/heap.h"
#include "platform/string_utility.h"
#include "transports/transport_log.h"

namespace {

constexpr uint32_t SUB = ZOVA_TransportLog_SUBMODULE_ADDRESS;

// Compares the characters directly, so the result does not depend on the locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Gives -1 for anything but a hex digit, the terminating zero included, so callers test the sign
// before they use the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Dotted decimal over exactly length characters: four groups of digits, each below 256 while it
// accumulates, separated by single dots.
bool parseIpv4Bytes(const char *text, size_t length, uint8_t out[4]) {
  // Filled locally, so out keeps its old content when the text is refused.
  uint8_t bytes[4] = {0, 0, 0, 0};
  int group = 0;
  uint32_t value = 0;
  bool digits = false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint32_t>(c - '0');
      // Checked after each digit, so a long run of digits cannot overflow: "300" passes 3 and 30
      // and is refused at 300.
      if (value >= 256) return false;
      digits = true;
    } else if (c == '.') {
      // A dot needs digits before it and a group left to follow, which refuses "1..2" and a fifth
      // group.
      if (!digits || group == 3) return false;
      bytes[group++] = static_cast<uint8_t>(value);
      value = 0;
      digits = false;
    } else {
      return false;
    }
  }
  // The last group has no dot after it, so it is checked and stored here; "1.2.3" and "1.2.3.4."
  // both fail.
  if (!digits || group != 3) return false;
  bytes[3] = static_cast<uint8_t>(value);
  std::memcpy(out, bytes, 4);
  return true;
}

// Writes the groups from the left as they are read: pos is the next free byte, and gap is the byte
// where "::" stood, or -1. Once the text is used up, the bytes after the gap move to the end and
// zeros fill the hole. out is written only on success.
bool parseIpv6Bytes(const char *text, uint8_t out[16]) {
  uint8_t bytes[16] = {};
  int pos = 0;
  int gap = -1;
  const char *p = text;
  // A leading colon is valid only as part of "::". The text "::" alone skips the loop and becomes
  // sixteen zero bytes.
  if (*p == ':') {
    if (p[1] != ':') return false;
    gap = 0;
    p += 2;
  }
  while (*p != '\0') {
    size_t tokenLength = std::strcspn(p, ":");
    if (std::memchr(p, '.', tokenLength) != nullptr) {
      // The last 32 bits as dotted decimal: it must end the text and fit.
      if (p[tokenLength] != '\0' || pos + 4 > 16 || !parseIpv4Bytes(p, tokenLength, bytes + pos)) return false;
      pos += 4;
      p += tokenLength;
      break;
    }
    // An empty token here means a colon too many, as in "1:::2"; the other test refuses a ninth
    // group.
    if (tokenLength == 0 || pos + 2 > 16) return false;
    uint32_t value = 0;
    for (size_t i = 0; i < tokenLength; ++i) {
      int h = hexValue(p[i]);
      if (h < 0) return false;
      value = (value << 4) | static_cast<uint32_t>(h);
      // Tested per digit, so the shift cannot push bits out of value unnoticed.
      if (value > 0xFFFF) return false;
    }
    bytes[pos] = static_cast<uint8_t>(value >> 8);
    bytes[pos + 1] = static_cast<uint8_t>(value);
    pos += 2;
    p += tokenLength;
    if (*p == ':') {
      ++p;
      if (*p == ':') {
        // With two gaps the number of zeros in each would be ambiguous, so a second "::" is
        // refused.
        if (gap >= 0) return false;
        gap = pos;
        ++p;
      } else if (*p == '\0') {
        // A single colon must lead to another group: "1:2:" fails, while "1::" has taken the
        // branch above.
        return false;
      }
    }
  }
  if (gap < 0) {
    if (pos != 16) return false;
  } else {
    // A gap has to stand for at least one group, so eight written groups together with "::" are
    // refused.
    if (pos >= 16) return false;
    int tail = pos - gap;
    // For "fe80::1", pos is 4 and gap is 2, so tail is 2: bytes 2 and 3 move to 14 and 15, and the
    // next line clears the 12 bytes from 2 to 13. The two areas can overlap when few groups are
    // missing, hence memmove.
    std::memmove(bytes + 16 - tail, bytes + gap, static_cast<size_t>(tail));
    std::memset(bytes + gap, 0, static_cast<size_t>(16 - tail - gap));
  }
  std::memcpy(out, bytes, 16);
  return true;
}

// A bounded copy of [begin, end) without surrounding blanks; false when it does not fit.
bool copyTrimmed(char *out, size_t outLength, const char *begin, const char *end) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
  size_t n = static_cast<size_t>(end - begin);
  // The extra one is for the terminator: three characters need an outLength of 4. Nothing is
  // written when the text does not fit.
  if (out == nullptr || n + 1 > outLength) return false;
  std::memcpy(out, begin, n);
  out[n] = '\0';
  return true;
}

// Returns a pointer into the same buffer, possibly past its start, so the caller must keep the
// original pointer for freeing. A text of blanks only becomes empty.
char *trimInPlace(char *text) {
  while (isBlank(*text)) ++text;
  char *end = text + std::strlen(text);
  while (end > text && isBlank(end[-1])) --end;
  *end = '\0';
  return text;
}

// Walks the pieces of an address list. For each single address calls single(piece) and for each
// range range(first, last); either returns 1 to go on, 0 to fail, 2 to stop with success.
template <typename Single, typename Range>
bool walkAddressList(const char *method, const char *text, Single single, Range range) {
  // Splitting and trimming write into the text, so they work on a copy. The pieces passed to the
  // callbacks point into it and are valid only during the call.
  char *copy = ZOVA_Transport_duplicateString(text);
  if (copy == nullptr) {
    return false;
  }
  bool ok = true;
  char *cursor = nullptr;
  for (char *piece = QEXOsapiUtility_strtok(copy, ",", &cursor); piece != nullptr;
       piece = QEXOsapiUtility_strtok(nullptr, ",", &cursor)) {
    piece = trimInPlace(piece);
    if (*piece == '\0') continue;
    int r;
    // A range is written "[first,last]", so its own comma splits it in two: this piece holds the
    // first address, and the next one, taken here, must end in the bracket.
    if (*piece == '[') {
      char *first = trimInPlace(piece + 1);
      char *lastPiece = QEXOsapiUtility_strtok(nullptr, ",", &cursor);
      size_t n = lastPiece != nullptr ? std::strlen(lastPiece = trimInPlace(lastPiece)) : 0;
      if (lastPiece == nullptr || n == 0 || lastPiece[n - 1] != ']') {
        ZOVA_TransportLog_failure(SUB, method, "expected ]");
        ok = false;
        break;
      }
      lastPiece[n - 1] = '\0';
      r = range(first, trimInPlace(lastPiece));
    } else {
      r = single(piece);
    }
    if (r == 0) {
      ok = false;
      break;
    }
    // Pieces after this one are not looked at.
    if (r == 2) break;
  }
  // Failure, early stop and the normal end all come through here, so the copy is freed on each way
  // out.
  QEXOsapiHeap_freeString(copy);
  return ok;
}

}  // namespace

int ZOVA_Transport_Address_parseIpv4(ZOVA_Transport_Address *address_out, const char *text) {
  uint8_t b[4];
  if (address_out == nullptr || text == nullptr || !parseIpv4Bytes(text, std::strlen(text), b)) return 0;
  // Clears what an earlier IPv6 address may have left, so that the result is recognized as IPv4.
  std::memset(address_out->network_ordered_value, 0, 12);
  std::memcpy(address_out->network_ordered_value + 12, b, 4);
  return 1;
}

int ZOVA_Transport_Address_parseIpv6(ZOVA_Transport_Address *address_out, const char *text) {
  uint8_t b[16];
  if (address_out == nullptr || text == nullptr || !parseIpv6Bytes(text, b)) return 0;
  std::memcpy(address_out->network_ordered_value, b, 16);
  return 1;
}

int ZOVA_Transport_Address_from_string(ZOVA_Transport_Address *address_out, const char *text) {
  static const char *const METHOD = "ZOVA_Transport_Address_from_string";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, address_out == nullptr || text == nullptr,
                      return 0);
  std::memset(address_out->network_ordered_value, 0, 16);
  return ZOVA_Transport_Address_parseIpv4(address_out, text) || ZOVA_Transport_Address_parseIpv6(address_out, text);
}

// Takes the value in host order and stores it by shifts, so the machine's byte order does not
// matter: 0x7F000001 becomes 127.0.0.1. The pointer is not checked.
void ZOVA_Transport_Address_setIpv4(ZOVA_Transport_Address *address_out, uint32_t value) {
  std::memset(address_out->network_ordered_value, 0, 12);
  address_out->network_ordered_value[12] = static_cast<uint8_t>(value >> 24);
  address_out->network_ordered_value[13] = static_cast<uint8_t>(value >> 16);
  address_out->network_ordered_value[14] = static_cast<uint8_t>(value >> 8);
  address_out->network_ordered_value[15] = static_cast<uint8_t>(value);
}

// The reverse of setIpv4. It does not look at the first twelve bytes, so an IPv6 address yields
// its last 32 bits.
uint32_t ZOVA_Transport_Address_getIpv4(const ZOVA_Transport_Address *address) {
  const uint8_t *b = address->network_ordered_value + 12;
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

int ZOVA_Transport_v4Address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length) {
  static const char *const METHOD = "ZOVA_Transport_v4Address_to_string";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      address == nullptr || buffer == nullptr || length < 16, return 0);
  const uint8_t *b = address->network_ordered_value + 12;
  return std::snprintf(buffer, static_cast<size_t>(length), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]) > 0;
}

int ZOVA_Transport_v6Address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length) {
  static const char *const METHOD = "ZOVA_Transport_v6Address_to_string";
  // 40 is eight groups of four digits, seven colons and the terminator.
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      address == nullptr || buffer == nullptr || length < 40, return 0);
  char *p = buffer;
  for (int g = 0; g < 8; ++g) {
    if (g > 0) *p++ = ':';
    // Prints a full group without shortening zeros. The last one starts at offset 35, so even the
    // smallest buffer has the 5 bytes it needs; the terminator written here is overwritten by the
    // next colon.
    int n = std::snprintf(p, static_cast<size_t>(length - (p - buffer)), "%02X%02X",
                          address->network_ordered_value[2 * g], address->network_ordered_value[2 * g + 1]);
    if (n != 4) {
      *p = '\0';
      ZOVA_TransportLog_failure(SUB, METHOD, "malformed sprintf format");
      return 0;
    }
    p += 4;
  }
  *p = '\0';
  return 1;
}

int ZOVA_Transport_Address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length) {
  return ZOVA_Transport_v6Address_to_string(address, buffer, length);
}

int ZOVA_Transport_Address_to_string_with_protocol_family_format(const ZOVA_Transport_Address *address,
                                                                 char *buffer, int length, int family) {
  static const char *const METHOD = "ZOVA_Transport_Address_to_string_with_protocol_family_format";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      address == nullptr || buffer == nullptr || length < 3, return 0);
  // The placeholder stays in the buffer when the family is unknown or the buffer is too short for
  // the chosen form.
  std::memcpy(buffer, "<>", 3);
  if (family == 1) return ZOVA_Transport_v4Address_to_string(address, buffer, length);
  if (family == 2) return ZOVA_Transport_v6Address_to_string(address, buffer, length);
  QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &ZOVA_TransportLog_FAMILY_NOT_SUPPORTED);
  return 0;
}

void ZOVA_Transport_Address_print(const ZOVA_Transport_Address *address, const char *name, int indent) {
  // Starts out empty, so a null address still gives a complete line with its label.
  char text[ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE] = "";
  REDAString_printLabel(name, indent);
  if (address != nullptr) ZOVA_Transport_v6Address_to_string(address, text, sizeof text);
  QEXLog_printf("%s\n", text);
}

// Compares the last bit_count bits and ignores the leading ones. Bad arguments give 0, the same as
// a difference.
int ZOVA_Transport_Address_bits_are_equal(const ZOVA_Transport_Address *l, const ZOVA_Transport_Address *r,
                                          int bit_count) {
  static const char *const METHOD = "ZOVA_Transport_Address_bits_are_equal";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      l == nullptr || r == nullptr || bit_count < 0 || bit_count > 128, return 0);
  // k is the number of leading bits to skip. For a bit_count of 20 it is 108, so first is 13 and
  // the mask 0x0F: the low half of byte 13 is compared, then bytes 14 and 15. A bit_count of 0
  // gives first 16, which skips the comparison and reports equality.
  int k = 128 - bit_count;
  int first = k / 8;
  if (first < 16) {
    uint8_t mask = static_cast<uint8_t>(0xFFu >> (k % 8));
    if (((l->network_ordered_value[first] ^ r->network_ordered_value[first]) & mask) != 0) return 0;
    if (std::memcmp(l->network_ordered_value + first + 1, r->network_ordered_value + first + 1,
                    static_cast<size_t>(15 - first)) != 0) {
      return 0;
    }
  }
  return 1;
}

int ZOVA_Transport_Address_isMulticast(const ZOVA_Transport_Address *address) {
  if (address == nullptr) return 0;
  const uint8_t *b = address->network_ordered_value;
  if (b[0] == 0xFF) return 1;
  static const uint8_t zero[12] = {};
  // The first twelve bytes must be zero, or an IPv6 address with 0xE0 in byte 12 would pass for
  // IPv4 multicast. The mask keeps the upper four bits, so 224 to 239 match.
  return std::memcmp(b, zero, 12) == 0 && (b[12] & 0xF0) == 0xE0;
}

void ZOVA_Transport_Interface_print(const ZOVA_Transport_Interface *interface, const char *name, int indent) {
  if (interface == nullptr) return;
  REDAString_printIndent(indent);
  if (name != nullptr) {
    QEXLog_printf("%s: \n", name);
  } else {
    QEXLog_printf("\n");
  }
  REDAString_printIndent(indent + 1);
  QEXLog_printf("transport classid: %d\n", interface->transport_classid);
  ZOVA_Transport_Address_print(&interface->address, "address", indent + 1);
}

// Counts the addresses from first to last, both included, and writes the one at wanted_index if
// the range, whose first address has the index base_index, contains it. An index outside the range
// is no failure: the size is still given. On failure after the argument check, *size_out is -1.
int ZOVA_Transport_get_range_size(const char *first, const char *last, int32_t base_index, int32_t wanted_index,
                                  char *address_out, size_t address_out_length, int32_t *size_out) {
  static const char *const METHOD = "ZOVA_Transport_get_range_size";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      first == nullptr || last == nullptr || size_out == nullptr, return 0);
  *size_out = -1;
  ZOVA_Transport_Address a, b;
  if (ZOVA_Transport_Address_parseIpv4(&a, first) && ZOVA_Transport_Address_parseIpv4(&b, last)) {
    uint32_t lo = ZOVA_Transport_Address_getIpv4(&a);
    uint32_t hi = ZOVA_Transport_Address_getIpv4(&b);
    // Computed in 64 bits, because the whole IPv4 space has 2^32 addresses, which would wrap to 0
    // in 32. Equal ends are a range of one.
    if (hi < lo || static_cast<uint64_t>(hi) - lo + 1 > static_cast<uint64_t>(INT32_MAX)) return 0;
    int32_t size = static_cast<int32_t>(hi - lo + 1);
    if (address_out != nullptr && wanted_index >= base_index &&
        static_cast<int64_t>(wanted_index) < static_cast<int64_t>(base_index) + size) {
      uint32_t v = lo + static_cast<uint32_t>(wanted_index - base_index);
      int n = std::snprintf(address_out, address_out_length, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF,
                            (v >> 8) & 0xFF, v & 0xFF);
      // snprintf returns the length it needed, so a value that reaches the buffer's size means the
      // text was cut short.
      if (n < 0 || static_cast<size_t>(n) >= address_out_length) return 0;
    }
    *size_out = size;
    return 1;
  }
  if (ZOVA_Transport_Address_parseIpv6(&a, first) && ZOVA_Transport_Address_parseIpv6(&b, last)) {
    // A valid IPv6 text contains a colon, so neither search returns null.
    const char *fc = std::strrchr(first, ':');
    const char *lc = std::strrchr(last, ':');
    size_t fp = static_cast<size_t>(fc - first) + 1;
    size_t lp = static_cast<size_t>(lc - last) + 1;
    // IPv6 ends may differ only in the last group. What precedes it is compared as text, so both
    // must spell it alike: "fe80::1" and "FE80::5" are refused.
    if (fp != lp || std::strncmp(first, last, fp) != 0) return 0;
    auto groupValue = [](const char *g, uint32_t *out) {
      uint32_t v = 0;
      int n = 0;
      for (; n < 4 && g[n] != '\0'; ++n) {
        int h = hexValue(g[n]);
        if (h < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(h);
      }
      *out = v;
      return n > 0;
    };
    uint32_t lo = 0, hi = 0;
    // A text ending in "::" has no last group, and a dotted ending stops at its first dot; both
    // are refused. Equal ends are refused as well, unlike in the IPv4 branch.
    if (!groupValue(first + fp, &lo) || !groupValue(last + lp, &hi) || lo >= hi) return 0;
    // Both values have at most four hex digits, so the size is at most 65536 and needs no overflow
    // check.
    int32_t size = static_cast<int32_t>(hi - lo + 1);
    if (address_out != nullptr && wanted_index >= base_index &&
        static_cast<int64_t>(wanted_index) < static_cast<int64_t>(base_index) + size) {
      // Repeats the prefix as the caller wrote it and pads the group to four digits: the address
      // at offset 2 from "fe80::1" is "fe80::0003".
      int n = std::snprintf(address_out, address_out_length, "%.*s%04x", static_cast<int>(fp), first,
                            lo + static_cast<uint32_t>(wanted_index - base_index));
      if (n < 0 || static_cast<size_t>(n) >= address_out_length) return 0;
    }
    *size_out = size;
    return 1;
  }
  ZOVA_TransportLog_failure(SUB, METHOD, "the strings must be in the ipv4 or ipv6 format");
  return 0;
}

int ZOVA_Transport_get_number_of_addresses_in_string(const char *text, int32_t *count_out) {
  static const char *const METHOD = "ZOVA_Transport_get_number_of_addresses_in_string";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD, text == nullptr || count_out == nullptr,
                      if (count_out != nullptr) *count_out = -1;
                      return 0);
  int64_t count = 0;
  bool ok = walkAddressList(
      METHOD, text,
      [&](const char *piece) {
        ZOVA_Transport_Address a;
        if (!ZOVA_Transport_Address_from_string(&a, piece)) {
          ZOVA_TransportLog_failure(SUB, METHOD, "the addresses must be in the ipv4 or ipv6 format");
          return 0;
        }
        ++count;
        return count > INT32_MAX ? 0 : 1;
      },
      [&](const char *first, const char *last) {
        int32_t size = 0;
        // Without an output buffer only the size is computed.
        if (!ZOVA_Transport_get_range_size(first, last, 0, -1, nullptr, 0, &size)) {
          ZOVA_TransportLog_failure(SUB, METHOD, "The addresses must be in the ipv4 or ipv6 format");
          return 0;
        }
        count += size;
        return count > INT32_MAX ? 0 : 1;
      });
  *count_out = ok ? static_cast<int32_t>(count) : -1;
  return ok ? 1 : 0;
}

int ZOVA_Transport_get_address(const char *text, int32_t index, char *address_out, size_t address_out_length) {
  static const char *const METHOD = "ZOVA_Transport_get_address";
  QEXLog_precondition(ZOVA_TransportLog_g_module, SUB, METHOD,
                      text == nullptr || address_out == nullptr || address_out_length == 0 || index < 0,
                      return 0);
  // The index of the next address in the list. While the walk goes on it never exceeds index, so
  // the cast to int32_t below loses nothing.
  int64_t position = 0;
  bool found = false;
  bool ok = walkAddressList(
      METHOD, text,
      [&](const char *piece) {
        if (position++ == index) {
          // The piece is copied as written and not parsed here; a buffer too small for it ends the
          // walk as a failure.
          found = copyTrimmed(address_out, address_out_length, piece, piece + std::strlen(piece));
          return found ? 2 : 0;
        }
        return 1;
      },
      [&](const char *first, const char *last) {
        int32_t size = 0;
        if (!ZOVA_Transport_get_range_size(first, last, static_cast<int32_t>(position), index, address_out,
                                           address_out_length, &size)) {
          ZOVA_TransportLog_failure(SUB, METHOD, "The addresses must be in the ipv4 or ipv6 format");
          return 0;
        }
        if (index < position + size) {
          found = true;
          return 2;
        }
        position += size;
        return 1;
      });
  // An index past the end lets the walk succeed without a find, so both are needed.
  return ok && found ? 1 : 0;
}

// A null text gives null without a log entry; only a failed copy is logged. The caller owns the
// copy, and walkAddressList frees its own with QEXOsapiHeap_freeString.
char *ZOVA_Transport_duplicateString(const char *text) {
  if (text == nullptr) return nullptr;
  char *copy = REDAString_duplicate(text);
  if (copy == nullptr) {
    QEXLog_emit(ZOVA_TransportLog_g_module, SUB, QEXLog_LEVEL_ERROR, "ZOVA_Transport_duplicateString",
                &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(std::strlen(text)));
  }
  return copy;
}
