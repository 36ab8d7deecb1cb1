// A parameter-list encoder and decoder of the tests' own, written from the RTPS wire form and the
// security tokens' wire form as those standards state them, and nothing of the code under test:
// the encapsulation header (0x0002 PL_CDR_BE, 0x0003 PL_CDR_LE, two option octets), parameters of a
// 16-bit id and a 16-bit length whose values are padded to 4 octets, the extended header 0x3F01
// (length 8, then a 32-bit id and a 32-bit length), the sentinel 0x0001; and the CDR forms of the
// values the discovery lists carry (GUID, locator, duration, string, octet and string sequences,
// the property policy with its binary properties, the DataHolder token). Every read is checked
// against the octets of its parameter; a value that does not fill its parameter exactly where the
// form says so is reported.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pltest {

using Bytes = std::vector<uint8_t>;

struct Param {
  uint32_t id = 0;  // the 16-bit id, flag bits included; the 32-bit id of an extended parameter
  bool extended = false;
  Bytes value;      // the parameter's octets, padding included
};

struct List {
  bool little = true;
  std::vector<Param> params;

  // The parameters of one id (flag bits included), in list order.
  std::vector<const Param *> all(uint32_t id) const {
    std::vector<const Param *> out;
    for (const Param &p : params) {
      if (p.id == id) out.push_back(&p);
    }
    return out;
  }
  const Param *first(uint32_t id) const {
    for (const Param &p : params) {
      if (p.id == id) return &p;
    }
    return nullptr;
  }
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    for (const Param &p : params) out.push_back(p.id);
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// Decoding a list
// ---------------------------------------------------------------------------------------------
inline uint16_t get16(const uint8_t *p, bool little) {
  return little ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t get32(const uint8_t *p, bool little) {
  return little ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// With header: the 4-octet encapsulation header first. The list must end with the sentinel and
// every parameter must lie inside the octets; nothing may follow the sentinel but padding.
inline std::optional<List> decode(const Bytes &bytes, bool withHeader = true, bool bareLittle = false,
                                  std::string *why = nullptr) {
  auto fail = [&](const char *w) -> std::optional<List> {
    if (why) *why = w;
    return std::nullopt;
  };
  List list;
  size_t at = 0;
  if (withHeader) {
    if (bytes.size() < 4) return fail("no encapsulation header");
    if (bytes[0] != 0 || (bytes[1] != 2 && bytes[1] != 3)) return fail("not a PL_CDR encapsulation");
    list.little = bytes[1] == 3;
    at = 4;
  } else {
    list.little = bareLittle;
  }
  for (;;) {
    if (bytes.size() - at < 4) return fail("no sentinel");
    uint16_t id = get16(&bytes[at], list.little);
    uint16_t length = get16(&bytes[at + 2], list.little);
    at += 4;
    if (id == 0x0001) return list;
    if (length % 4 != 0) return fail("parameter length not a multiple of 4");
    if (length > bytes.size() - at) return fail("parameter past the end");
    Param p;
    p.id = id;
    if ((id & 0x3FFF) == 0x3F01) {
      if (length != 8) return fail("extended header length is not 8");
      p.id = get32(&bytes[at], list.little);
      uint32_t longLength = get32(&bytes[at + 4], list.little);
      at += 8;
      if (longLength > bytes.size() - at) return fail("extended parameter past the end");
      p.extended = true;
      p.value.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + longLength));
      at += longLength;
    } else {
      p.value.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
      at += length;
    }
    if (id != 0x0000) list.params.push_back(std::move(p));  // PID_PAD carries nothing
  }
}

// ---------------------------------------------------------------------------------------------
// Encoding a list
// ---------------------------------------------------------------------------------------------
inline void put16(Bytes &b, uint16_t v, bool little) {
  if (little) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  } else {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
}
inline void put32(Bytes &b, uint32_t v, bool little) {
  put16(b, little ? uint16_t(v) : uint16_t(v >> 16), little);
  put16(b, little ? uint16_t(v >> 16) : uint16_t(v), little);
}

inline Bytes encode(const List &list, bool withHeader = true) {
  Bytes out;
  if (withHeader) {
    out = {0, uint8_t(list.little ? 3 : 2), 0, 0};
  }
  for (const Param &p : list.params) {
    Bytes value = p.value;
    while (value.size() % 4) value.push_back(0);
    if (p.extended || value.size() > 0xFFFF) {
      put16(out, 0x3F01, list.little);
      put16(out, 8, list.little);
      put32(out, p.id, list.little);
      put32(out, static_cast<uint32_t>(value.size()), list.little);
    } else {
      put16(out, static_cast<uint16_t>(p.id), list.little);
      put16(out, static_cast<uint16_t>(value.size()), list.little);
    }
    out.insert(out.end(), value.begin(), value.end());
  }
  put16(out, 0x0001, list.little);
  put16(out, 0, list.little);
  return out;
}

// ---------------------------------------------------------------------------------------------
// CDR values inside one parameter (alignment counted from the parameter value's first octet)
// ---------------------------------------------------------------------------------------------
class Reader {
 public:
  Reader(const Bytes &v, bool little) : v_(v), little_(little) {}
  explicit Reader(const Param *p, bool little) : v_(p != nullptr ? p->value : empty()), little_(little) {}

  bool ok() const { return ok_; }
  size_t at() const { return at_; }
  size_t left() const { return ok_ ? v_.size() - at_ : 0; }
  // True when everything after the position is padding to the next multiple of 4.
  bool atEnd() const {
    if (!ok_) return false;
    for (size_t i = at_; i < v_.size(); ++i) {
      if (v_[i] != 0) return false;
    }
    return v_.size() - at_ < 4;
  }

  void align(size_t n) {
    size_t a = (at_ + n - 1) / n * n;
    if (a > v_.size()) ok_ = false;
    else at_ = a;
  }
  uint8_t u8() {
    if (!need(1)) return 0;
    return v_[at_++];
  }
  uint16_t u16() {
    align(2);
    if (!need(2)) return 0;
    uint16_t r = get16(&v_[at_], little_);
    at_ += 2;
    return r;
  }
  uint32_t u32() {
    align(4);
    if (!need(4)) return 0;
    uint32_t r = get32(&v_[at_], little_);
    at_ += 4;
    return r;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64() {
    align(8);
    if (!need(8)) return 0;
    uint64_t lo = get32(&v_[at_], little_), hi = get32(&v_[at_ + 4], little_);
    at_ += 8;
    return little_ ? (hi << 32 | lo) : (lo << 32 | hi);
  }
  // A 32-bit word most significant octet first, whatever the list's byte order (GUID parts).
  uint32_t be32() {
    if (!need(4)) return 0;
    uint32_t r = get32(&v_[at_], false);
    at_ += 4;
    return r;
  }
  Bytes octets(size_t n) {
    if (!need(n)) return {};
    Bytes r(v_.begin() + static_cast<long>(at_), v_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return r;
  }
  // A CDR string: the length with the terminator, the characters, the terminator.
  std::string string() {
    uint32_t n = u32();
    if (!ok_) return {};
    if (n == 0) return {};
    if (!need(n) || v_[at_ + n - 1] != 0) {
      ok_ = false;
      return {};
    }
    std::string r(reinterpret_cast<const char *>(&v_[at_]), n - 1);
    at_ += n;
    return r;
  }
  Bytes octetSequence() {
    uint32_t n = u32();
    return octets(n);
  }

 private:
  static const Bytes &empty() {
    static const Bytes e;
    return e;
  }
  bool need(size_t n) {
    if (!ok_ || v_.size() - at_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const Bytes &v_;
  bool little_;
  size_t at_ = 0;
  bool ok_ = true;
};

class Writer {
 public:
  explicit Writer(bool little) : little_(little) {}
  Bytes bytes;
  void align(size_t n) {
    while (bytes.size() % n) bytes.push_back(0);
  }
  Writer &u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Writer &u16(uint16_t v) {
    align(2);
    put16(bytes, v, little_);
    return *this;
  }
  Writer &u32(uint32_t v) {
    align(4);
    put32(bytes, v, little_);
    return *this;
  }
  Writer &be32(uint32_t v) {
    put32(bytes, v, false);
    return *this;
  }
  Writer &string(const std::string &s) {
    u32(static_cast<uint32_t>(s.size() + 1));
    for (char c : s) bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
    return *this;
  }
  Writer &octetSequence(const Bytes &b) {
    u32(static_cast<uint32_t>(b.size()));
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }

 private:
  bool little_;
};

// ---------------------------------------------------------------------------------------------
// The value forms
// ---------------------------------------------------------------------------------------------
struct Guid {
  uint32_t prefix[3] = {0, 0, 0};
  uint32_t entity = 0;
  bool operator==(const Guid &o) const {
    return prefix[0] == o.prefix[0] && prefix[1] == o.prefix[1] && prefix[2] == o.prefix[2] && entity == o.entity;
  }
};
// GUID_t: the 12 prefix octets and the 4 entity-id octets, as octets.
inline Guid guid(Reader &r) {
  Guid g;
  for (uint32_t &w : g.prefix) w = r.be32();
  g.entity = r.be32();
  return g;
}

struct Locator {
  int32_t kind = 0;
  uint32_t port = 0;
  uint8_t address[16] = {};
  std::string ipv4() const {
    return std::to_string(address[12]) + "." + std::to_string(address[13]) + "." + std::to_string(address[14]) + "." +
           std::to_string(address[15]);
  }
};
// Locator_t: kind (long), port (unsigned long), address (16 octets).
inline Locator locator(Reader &r) {
  Locator l;
  l.kind = r.i32();
  l.port = r.u32();
  Bytes a = r.octets(16);
  if (a.size() == 16) memcpy(l.address, a.data(), 16);
  return l;
}

struct Duration {
  int32_t seconds = 0;
  uint32_t fraction = 0;
  bool operator==(const Duration &o) const { return seconds == o.seconds && fraction == o.fraction; }
};
inline Duration duration(Reader &r) {
  Duration d;
  d.seconds = r.i32();
  d.fraction = r.u32();
  return d;
}

// ProtocolVersion_t and VendorId_t: two octets, major (first) and minor.
inline uint16_t octetPair(Reader &r) {
  uint16_t hi = r.u8();
  uint16_t lo = r.u8();
  return static_cast<uint16_t>(hi << 8 | lo);
}

struct Property {
  std::string name;
  std::string value;
};
struct BinaryProperty {
  std::string name;
  Bytes value;
};
// PropertySeq: the count, then name and value of each.
inline std::vector<Property> propertySeq(Reader &r) {
  std::vector<Property> out;
  uint32_t n = r.u32();
  for (uint32_t i = 0; r.ok() && i < n; ++i) {
    Property p;
    p.name = r.string();
    p.value = r.string();
    out.push_back(p);
  }
  return out;
}
inline std::vector<BinaryProperty> binaryPropertySeq(Reader &r) {
  std::vector<BinaryProperty> out;
  uint32_t n = r.u32();
  for (uint32_t i = 0; r.ok() && i < n; ++i) {
    BinaryProperty p;
    p.name = r.string();
    p.value = r.octetSequence();
    out.push_back(p);
  }
  return out;
}

// PropertyQosPolicy: the properties, then the binary properties.
struct PropertyPolicy {
  std::vector<Property> value;
  std::vector<BinaryProperty> binaryValue;
};
inline std::optional<PropertyPolicy> propertyPolicy(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  PropertyPolicy out;
  out.value = propertySeq(r);
  out.binaryValue = binaryPropertySeq(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return out;
}

// DataHolder: class_id, properties, binary_properties.
struct DataHolder {
  std::string classId;
  std::vector<Property> properties;
  std::vector<BinaryProperty> binaryProperties;
};
inline std::optional<DataHolder> dataHolder(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  DataHolder out;
  out.classId = r.string();
  out.properties = propertySeq(r);
  out.binaryProperties = binaryPropertySeq(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return out;
}

// Partition: a sequence of strings.
inline std::optional<std::vector<std::string>> stringSequence(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  std::vector<std::string> out;
  uint32_t n = r.u32();
  for (uint32_t i = 0; r.ok() && i < n; ++i) out.push_back(r.string());
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return out;
}

// The value of a parameter that holds exactly one of these forms, checked to fill it.
inline std::optional<uint32_t> u32Of(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  uint32_t v = r.u32();
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return v;
}
inline std::optional<std::string> stringOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  std::string s = r.string();
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return s;
}
inline std::optional<Guid> guidOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  Guid g = guid(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return g;
}
inline std::optional<Locator> locatorOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  Locator l = locator(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return l;
}
inline std::optional<Duration> durationOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  Duration d = duration(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return d;
}
inline std::optional<uint16_t> octetPairOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  uint16_t v = octetPair(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return v;
}
inline std::optional<Bytes> octetSequenceOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  Bytes b = r.octetSequence();
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return b;
}

// ReliabilityQosPolicy and LivelinessQosPolicy: a kind and a duration.
struct KindAndDuration {
  int32_t kind = 0;
  Duration duration;
};
inline std::optional<KindAndDuration> kindAndDurationOf(const Param *p, bool little) {
  if (p == nullptr) return std::nullopt;
  Reader r(p, little);
  KindAndDuration v;
  v.kind = r.i32();
  v.duration = duration(r);
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return v;
}

}  // namespace pltest
