// The wire rules every datagram a participant sends must keep, read back from what it hands to its
// transport (a SendHook on each plug-in, in front of any loss, so that what is checked is all that
// was written). Each datagram is walked submessage by submessage in its own byte order and held
// against the validity rules that independent receivers apply, under which a peer drops what
// breaks them:
//   - the header reads "RTPS" 2.x and every submessage lies inside the datagram;
//   - sequence numbers count from 1: DATA and DATA_FRAG writerSN, GAP gapStart, the bases of the
//     ACKNACK and GAP sets, the NACK_FRAG writerSN and fragment base;
//   - HEARTBEAT first >= 1 and last >= first - 1;
//   - sets (ACKNACK, GAP, NACK_FRAG) hold at most 256 bits and no bit past numBits;
//   - the counts of HEARTBEAT, ACKNACK, NACK_FRAG and HEARTBEAT_FRAG rise from one to the next
//     between one writer and one reader on one destination;
//   - DATA_FRAG fragments lie inside their sample: starting number >= 1, at least one fragment,
//     sizes above 0, the last fragment no further than the sample's, as many bytes as those
//     fragments hold, and the same sizes in every DATA_FRAG of one sample;
//   - an INFO_TS without I carries its time; a payload (D or K) begins with an encapsulation
//     header of a known kind, and an inline QoS (Q) ends with its sentinel inside the submessage.
// What breaks a rule is kept as one line naming the rule, the sender, the destination and the
// numbers; the counts per rule give the summary a failing test prints.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/tests/send_hook.h"
#include "testsupport/hex.h"

namespace korvane::test {

// One submessage of a datagram as the walk hands it on.
struct WireSubmessage {
  uint8_t id;
  uint8_t flags;
  bool little;
  const unsigned char *body;
  uint32_t length;  // of the body
};

// A datagram's RTPS header.
struct WireHeader {
  uint8_t versionMajor, versionMinor;
  uint16_t vendorId;
  unsigned char prefix[12];
};

// Fields of a submessage body at an offset: in the submessage's byte order, but entity ids, which
// are octets in order.
inline uint32_t wireU32(const WireSubmessage &s, uint32_t at) {
  const unsigned char *p = s.body + at;
  return s.little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                  : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}
inline uint16_t wireU16(const WireSubmessage &s, uint32_t at) {
  const unsigned char *p = s.body + at;
  return static_cast<uint16_t>(s.little ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]));
}
inline uint32_t wireEntity(const WireSubmessage &s, uint32_t at) {
  const unsigned char *p = s.body + at;
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline int64_t wireSn(const WireSubmessage &s, uint32_t at) {
  return (static_cast<int64_t>(static_cast<int32_t>(wireU32(s, at))) << 32) | wireU32(s, at + 4);
}

// Walks an RTPS datagram: the header, then each submessage in order. A submessage length of 0
// (but for PAD and INFO_TS) runs to the end of the datagram. False, with the reason, when the
// header is not an RTPS header or a submessage runs past the end.
template <typename Visit>
bool walkRtpsDatagram(const std::vector<unsigned char> &d, WireHeader *header, std::string *error, Visit visit) {
  const size_t n = d.size();
  const unsigned char *p = d.data();
  if (n < 20 || std::memcmp(p, "RTPS", 4) != 0) {
    *error = "not an RTPS header";
    return false;
  }
  header->versionMajor = p[4];
  header->versionMinor = p[5];
  header->vendorId = static_cast<uint16_t>((p[6] << 8) | p[7]);
  std::memcpy(header->prefix, p + 8, 12);
  size_t at = 20;
  while (at < n) {
    if (at + 4 > n) {
      *error = "submessage header cut at offset " + std::to_string(at);
      return false;
    }
    WireSubmessage s{p[at], p[at + 1], (p[at + 1] & 1) != 0, p + at + 4, 0};
    uint32_t length = s.little ? (p[at + 2] | (p[at + 3] << 8)) : ((p[at + 2] << 8) | p[at + 3]);
    if (length == 0 && s.id != 0x01 && s.id != 0x09) length = static_cast<uint32_t>(n - at - 4);
    if (at + 4 + length > n) {
      *error = "submessage 0x" + hexOf(&s.id, 1) + " at offset " + std::to_string(at) + " runs past the end";
      return false;
    }
    s.length = length;
    visit(s);
    at += 4 + length;
  }
  return true;
}

class WireRuleCheck {
 public:
  // Checks what the plug-ins send from now on. Put it on after any loss wrapper of the same
  // plug-ins, so that it sees each datagram before the loss does.
  explicit WireRuleCheck(std::vector<ZOVA_Transport_Plugin *> plugins) {
    for (ZOVA_Transport_Plugin *p : plugins) {
      hooks_.push_back(std::make_unique<SendHook>(p, [this](const std::vector<unsigned char> &d,
                                                            const SendDestination &to) {
        check(d, to);
        return true;
      }));
    }
  }
  WireRuleCheck(const WireRuleCheck &) = delete;
  WireRuleCheck &operator=(const WireRuleCheck &) = delete;

  // Checks one datagram sent to a destination.
  void check(const std::vector<unsigned char> &d, const SendDestination &to) {
    std::lock_guard<std::mutex> g(mutex_);
    ++datagrams_;
    if (d.size() == 16 && std::memcmp(d.data(), "RTPS", 4) == 0 && std::memcmp(d.data() + 8, "ZOVAPING", 8) == 0) {
      ++pings_;  // the UDP transport's own reachability ping
      return;
    }
    DatagramState c{to};
    std::string error;
    if (!walkRtpsDatagram(d, &c.header, &error, [&](const WireSubmessage &s) { submessage(c, s); })) {
      violate("datagram", c, error);
    } else if (c.header.versionMajor != 2) {
      violate("datagram", c, "protocol version " + std::to_string(c.header.versionMajor));
    }
  }

  // Submessages seen of one kind, and of those with a flag bit set.
  int count(uint8_t id) {
    std::lock_guard<std::mutex> g(mutex_);
    return kinds_[id];
  }
  int countWithFlag(uint8_t id, uint8_t flag) {
    std::lock_guard<std::mutex> g(mutex_);
    return flagged_[{id, flag}];
  }
  int datagrams() {
    std::lock_guard<std::mutex> g(mutex_);
    return datagrams_;
  }
  int violations() {
    std::lock_guard<std::mutex> g(mutex_);
    return violationCount_;
  }
  // Broken rules: the count per rule, then the first lines of each.
  std::string summary() {
    std::lock_guard<std::mutex> g(mutex_);
    std::ostringstream out;
    out << violationCount_ << " submessages break the wire rules (" << datagrams_ << " datagrams checked)";
    for (auto &r : perRule_) out << "\n  " << r.first << ": " << r.second;
    for (auto &l : examples_) out << "\n    " << l;
    return out.str();
  }

 private:
  struct DatagramState {
    SendDestination to;
    WireHeader header{};
    unsigned char destinationPrefix[12] = {};  // INFO_DST in effect; zero: unknown
  };
  // What one count rises within: the kind, the sending entity, the entity it is meant for and the
  // destination of the datagram.
  using CountKey = std::tuple<uint8_t, std::string, uint32_t, std::string, uint32_t, std::string, uint32_t>;

  static std::string destination(const SendDestination &to) {
    return hexOf(to.address.network_ordered_value, sizeof to.address.network_ordered_value, "") + ":" +
           std::to_string(to.port);
  }

  void violate(const std::string &rule, const DatagramState &c, const std::string &what) {
    ++violationCount_;
    int &n = perRule_[rule];
    if (++n <= 5) {
      examples_.push_back(rule + ": " + what + " (from " + hexOf(c.header.prefix, 12, "") + " to " +
                          destination(c.to) + ")");
    }
  }

  // A set of bitmapBase-relative bits at body offset at: numBits, then its words. Checks the
  // count and the bits past it; false when the words do not fit the submessage.
  bool checkSet(const char *rule, const DatagramState &c, const WireSubmessage &s, uint32_t at, uint32_t *end,
                const std::string &what) {
    if (s.length < at + 4) {
      violate(rule, c, what + ": set cut short");
      return false;
    }
    const uint32_t numBits = wireU32(s, at);
    if (numBits > 256) {
      violate(rule, c, what + ": numBits " + std::to_string(numBits) + " above 256");
      return false;
    }
    const uint32_t words = (numBits + 31) / 32;
    if (s.length < at + 4 + 4 * words) {
      violate(rule, c, what + ": set words cut short");
      return false;
    }
    if (numBits % 32 != 0) {
      const uint32_t last = wireU32(s, at + 4 + 4 * (words - 1));
      const uint32_t past = last & (0xFFFFFFFFu >> (numBits % 32));
      if (past != 0) {
        std::ostringstream o;
        o << what << ": numBits " << numBits << ", last word 0x" << std::hex << last << " has bits past numBits";
        violate(std::string("bits past numBits in ") + rule, c, o.str());
      }
    }
    *end = at + 4 + 4 * words;
    return true;
  }

  void rising(const DatagramState &c, const WireSubmessage &s, uint32_t sender, uint32_t remote, int32_t value,
              const char *name) {
    const CountKey key{s.id,
                       std::string(reinterpret_cast<const char *>(c.header.prefix), 12),
                       sender,
                       std::string(reinterpret_cast<const char *>(c.destinationPrefix), 12),
                       remote,
                       std::string(reinterpret_cast<const char *>(c.to.address.network_ordered_value), 16),
                       c.to.port};
    auto it = counts_.find(key);
    if (it != counts_.end() && static_cast<int32_t>(value - it->second) <= 0) {
      std::ostringstream o;
      o << name << " count " << value << " after " << it->second << " (entity 0x" << std::hex << sender
        << " to 0x" << remote << ")";
      violate("counts rise", c, o.str());
    }
    counts_[key] = value;
  }

  // Encapsulation kinds: CDR, parameter-list CDR (both orders), and the XCDR2 forms.
  static bool knownEncapsulation(uint16_t kind) { return kind <= 0x0003 || (kind >= 0x0006 && kind <= 0x000b); }

  // The inline QoS from body offset at: parameters up to the sentinel; the offset past it, or 0
  // when no sentinel ends it inside the submessage.
  static uint32_t inlineQosEnd(const WireSubmessage &s, uint32_t at) {
    while (at + 4 <= s.length) {
      const uint16_t pid = wireU16(s, at), len = wireU16(s, at + 2);
      at += 4;
      if (pid == 0x0001) return at;
      if (len % 4 != 0 || at + len > s.length) return 0;
      at += len;
    }
    return 0;
  }

  // The payload of a DATA (from offset at) or of a DATA_FRAG whose first fragment it holds.
  void checkPayload(const DatagramState &c, const WireSubmessage &s, uint32_t at, int64_t number) {
    if (s.length < at + 4) {
      violate("encapsulation", c, "payload of sn " + std::to_string(number) + " shorter than its header");
      return;
    }
    const uint16_t kind = static_cast<uint16_t>((s.body[at] << 8) | s.body[at + 1]);
    if (!knownEncapsulation(kind)) {
      std::ostringstream o;
      o << "payload of sn " << number << " begins with 0x" << std::hex << kind << ", no encapsulation kind";
      violate("encapsulation", c, o.str());
    }
  }

  // The body offset where a DATA's or DATA_FRAG's payload begins (after the inline QoS), or 0
  // when it cannot be found.
  uint32_t payloadStart(const DatagramState &c, const WireSubmessage &s, uint32_t fixed, int64_t number) {
    const uint16_t toQos = wireU16(s, 2);
    uint32_t at = 4 + toQos;
    if (at < fixed) {
      violate("data", c, "octetsToInlineQos " + std::to_string(toQos) + " inside the fixed fields");
      return 0;
    }
    if (s.flags & 0x02) {
      at = inlineQosEnd(s, at);
      if (at == 0) violate("inline QoS", c, "no sentinel ends the inline QoS of sn " + std::to_string(number));
    }
    return at;
  }

  void submessage(DatagramState &c, const WireSubmessage &s) {
    ++kinds_[s.id];
    for (uint8_t bit = 0x02; bit != 0; bit = static_cast<uint8_t>(bit << 1)) {
      if (s.flags & bit) ++flagged_[{s.id, bit}];
    }
    auto cut = [&](uint32_t need, const char *name) {
      if (s.length >= need) return false;
      violate(name, c, std::string(name) + " body of " + std::to_string(s.length) + " octets, needs " +
                           std::to_string(need));
      return true;
    };
    switch (s.id) {
      case 0x0e:  // INFO_DST
        if (!cut(12, "INFO_DST")) std::memcpy(c.destinationPrefix, s.body, 12);
        break;
      case 0x09:  // INFO_TS
        if ((s.flags & 0x02) == 0) cut(8, "INFO_TS");
        break;
      case 0x07: {  // HEARTBEAT
        if (cut(28, "HEARTBEAT")) break;
        const int64_t first = wireSn(s, 8), last = wireSn(s, 16);
        if (first < 1 || last < first - 1) {
          violate("HEARTBEAT range", c,
                  "first " + std::to_string(first) + ", last " + std::to_string(last) +
                      ((s.flags & 0x04) ? " (liveliness)" : ""));
        }
        rising(c, s, wireEntity(s, 4), wireEntity(s, 0), static_cast<int32_t>(wireU32(s, 24)), "HEARTBEAT");
        break;
      }
      case 0x13: {  // HEARTBEAT_FRAG
        if (cut(24, "HEARTBEAT_FRAG")) break;
        const int64_t number = wireSn(s, 8);
        const uint32_t lastFragment = wireU32(s, 16);
        if (number < 1 || lastFragment < 1) {
          violate("numbering from 1", c,
                  "HEARTBEAT_FRAG sn " + std::to_string(number) + ", last fragment " + std::to_string(lastFragment));
        }
        rising(c, s, wireEntity(s, 4), wireEntity(s, 0), static_cast<int32_t>(wireU32(s, 20)), "HEARTBEAT_FRAG");
        break;
      }
      case 0x06: {  // ACKNACK
        if (cut(24, "ACKNACK")) break;
        const int64_t base = wireSn(s, 8);
        if (base < 1) violate("numbering from 1", c, "ACKNACK set based at " + std::to_string(base));
        uint32_t end = 0;
        if (!checkSet("ACKNACK", c, s, 16, &end, "ACKNACK based at " + std::to_string(base))) break;
        if (cut(end + 4, "ACKNACK")) break;
        rising(c, s, wireEntity(s, 0), wireEntity(s, 4), static_cast<int32_t>(wireU32(s, end)), "ACKNACK");
        break;
      }
      case 0x12: {  // NACK_FRAG
        if (cut(24, "NACK_FRAG")) break;
        const int64_t number = wireSn(s, 8);
        const uint32_t base = wireU32(s, 16);
        if (number < 1 || base < 1) {
          violate("numbering from 1", c,
                  "NACK_FRAG sn " + std::to_string(number) + ", fragments based at " + std::to_string(base));
        }
        uint32_t end = 0;
        if (!checkSet("NACK_FRAG", c, s, 20, &end,
                      "NACK_FRAG of sn " + std::to_string(number) + " based at " + std::to_string(base))) {
          break;
        }
        if (cut(end + 4, "NACK_FRAG")) break;
        rising(c, s, wireEntity(s, 0), wireEntity(s, 4), static_cast<int32_t>(wireU32(s, end)), "NACK_FRAG");
        break;
      }
      case 0x08: {  // GAP
        if (cut(28, "GAP")) break;
        const int64_t start = wireSn(s, 8), base = wireSn(s, 16);
        if (start < 1 || base < 1) {
          violate("numbering from 1", c, "GAP from " + std::to_string(start) + ", list based at " +
                                             std::to_string(base));
        }
        uint32_t end = 0;
        checkSet("GAP", c, s, 24, &end, "GAP list based at " + std::to_string(base));
        break;
      }
      case 0x15: {  // DATA
        if (cut(20, "DATA")) break;
        const int64_t number = wireSn(s, 12);
        if (number < 1) violate("numbering from 1", c, "DATA sn " + std::to_string(number));
        const uint32_t at = payloadStart(c, s, 20, number);
        if (at != 0 && (s.flags & (0x04 | 0x08))) checkPayload(c, s, at, number);
        break;
      }
      case 0x16:  // DATA_FRAG
        dataFrag(c, s);
        break;
      default:
        break;
    }
  }

  void dataFrag(DatagramState &c, const WireSubmessage &s) {
    if (s.length < 32) {
      violate("DATA_FRAG", c, "DATA_FRAG body of " + std::to_string(s.length) + " octets");
      return;
    }
    const int64_t number = wireSn(s, 12);
    const uint32_t start = wireU32(s, 20), sampleSize = wireU32(s, 28);
    const uint16_t inSubmessage = wireU16(s, 24), fragmentSize = wireU16(s, 26);
    std::ostringstream what;
    what << "DATA_FRAG sn " << number << " fragments " << start << "+" << inSubmessage << " of " << fragmentSize
         << " octets, sample " << sampleSize;
    if (number < 1 || start < 1 || inSubmessage < 1 || fragmentSize < 1 || sampleSize < 1) {
      violate("fragments inside their sample", c, what.str() + ": a number below 1");
      return;
    }
    const uint64_t fragments = (static_cast<uint64_t>(sampleSize) + fragmentSize - 1) / fragmentSize;
    const uint64_t last = static_cast<uint64_t>(start) + inSubmessage - 1;
    if (last > fragments) {
      violate("fragments inside their sample", c,
              what.str() + ": past the sample's " + std::to_string(fragments) + " fragments");
      return;
    }
    const auto sizes = std::make_pair(sampleSize, fragmentSize);
    const auto sample = std::make_tuple(std::string(reinterpret_cast<const char *>(c.header.prefix), 12),
                                        wireEntity(s, 8), number);
    auto known = fragmentSizes_.find(sample);
    if (known == fragmentSizes_.end()) {
      fragmentSizes_[sample] = sizes;
    } else if (known->second != sizes) {
      violate("fragments inside their sample", c,
              what.str() + ": an earlier DATA_FRAG of the sample said sample " +
                  std::to_string(known->second.first) + ", fragments of " + std::to_string(known->second.second));
    }
    const uint32_t at = payloadStart(c, s, 32, number);
    if (at == 0) return;
    const uint64_t expected = std::min<uint64_t>(static_cast<uint64_t>(inSubmessage) * fragmentSize,
                                                 sampleSize - static_cast<uint64_t>(start - 1) * fragmentSize);
    // The submessage may end padded to four octets.
    const uint64_t carried = s.length - at;
    if (carried < expected || carried > expected + 3) {
      violate("fragments inside their sample", c,
              what.str() + ": carries " + std::to_string(carried) + " octets for " + std::to_string(expected));
      return;
    }
    if (start == 1) checkPayload(c, s, at, number);
  }

  std::mutex mutex_;
  int datagrams_ = 0, pings_ = 0, violationCount_ = 0;
  std::map<uint8_t, int> kinds_;
  std::map<std::pair<uint8_t, uint8_t>, int> flagged_;
  std::map<std::string, int> perRule_;
  std::vector<std::string> examples_;
  std::map<CountKey, int32_t> counts_;
  std::map<std::tuple<std::string, uint32_t, int64_t>, std::pair<uint32_t, uint16_t>> fragmentSizes_;
  // Last, so that the hooks come off before anything they use goes.
  std::vector<std::unique_ptr<SendHook>> hooks_;
};

}  // namespace korvane::test
