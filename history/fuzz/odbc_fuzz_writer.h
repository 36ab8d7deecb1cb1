// What the fuzz targets of the database-kept writer history share: one writer's history created
// over the recording fake ODBC driver for one input, and the checks made after it is gone.
//
// The first octet of an input chooses the writer (bit 0x01 is the target's own):
//   0x0E the data source's dialect (SQLite, PostgreSQL, TimesTen 11.2, TimesTen 12.1, MySQL, other,
//        then SQLite again); 0x10 the type has no key; 0x20 the writer asks for application
//        acknowledgement (the reclaim state lives in the rows); 0x40 KEEP_LAST with depth 2; 0x80
//        at most 4 samples, 4 samples per instance and 4 instances.
// The driver attributes are the set-up's own: a library or a record named by an input is never
// loaded or read.
//
// Checked after every input: the creation's result and history agree, every ODBC handle is freed,
// the driver was not misused (freed twice, used after free), and every middleware heap block is
// given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "history/odbc_plugin.h"
#include "history/tests/history_harness.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"

namespace korvane::odbc_fuzz {

inline void check(bool condition, const char *what) {
  if (!condition) {
    std::fprintf(stderr, "odbc history fuzz: %s\n", what);
    std::abort();
  }
}

// The octets of an input, read from the front.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  bool more() const { return p_ < end_; }
  bool octet(uint8_t *out) {
    if (p_ >= end_) return false;
    *out = *p_++;
    return true;
  }
  bool bytes(size_t n, std::string *out) {
    if (static_cast<size_t>(end_ - p_) < n) return false;
    out->assign(reinterpret_cast<const char *>(p_), n);
    p_ += n;
    return true;
  }
  // Eight octets, little endian.
  bool int64(int64_t *out) {
    std::string b;
    if (!bytes(8, &b)) return false;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    *out = static_cast<int64_t>(v);
    return true;
  }
  std::string rest() {
    std::string r(reinterpret_cast<const char *>(p_), static_cast<size_t>(end_ - p_));
    p_ = end_;
    return r;
  }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

using AttributeList = std::vector<std::pair<std::string, std::string>>;

// Lines "name=value" (at most 32), the driver attributes left out. Values other than dsn, username
// and password are cut to five characters: sizes are the application's to choose and are allocated
// as asked, so longer numbers would only measure the machine.
inline AttributeList attributesFromLines(const std::string &text) {
  AttributeList out;
  size_t at = 0;
  while (at <= text.size() && out.size() < 32) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq);
    std::string lower = name;
    for (char &c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "driver" || lower == "driver_ptr") continue;
    std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (lower != "dsn" && lower != "username" && lower != "password" && value.size() > 5) value.resize(5);
    out.emplace_back(name, value);
  }
  return out;
}

// One writer over the fake driver: prepare(property, attributes, driver) scripts the driver and
// changes the property and attributes; then create-history (and destroy-history when it made one),
// the plug-in's destruction and the checks. The creation's result.
template <typename Prepare>
int32_t runFakeDriverWriter(uint8_t flags, Prepare prepare) {
  struct Dialect {
    const char *name;
    const char *version;
  };
  static constexpr Dialect kDialects[] = {{"SQLite", "3.40.1"},   {"PostgreSQL", "15.0.18"}, {"TimesTen", "11.2.2"},
                                          {"TimesTen", "12.1.0"}, {"MySQL", "8.0.33"},       {"Fake DBMS", "1.0"},
                                          {"SQLite", "3.40.1"},   {"SQLite", "3.40.1"}};
  const Dialect &dialect = kDialects[(flags >> 1) & 0x07];
  korvane::test::FakeOdbcDriver &driver = korvane::test::FakeOdbcDriver::instance();
  driver.reset(dialect.name, dialect.version);
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  int32_t rc = 0;
  {
    korvane::history_harness::HistoryHarness harness;
    korvane::history_harness::HarnessConfig config;
    config.keepAll = (flags & 0x40) == 0;
    config.depth = 2;
    config.appAck = (flags & 0x20) != 0;
    config.durable = true;
    if (flags & 0x80) {
      config.maxSamples = 4;
      config.maxInstances = 4;
      config.initialSamples = 2;
      config.initialInstances = 2;
    }
    ZOVA_WriterHistory_Property property = harness.property(config);
    property.singleInstance = (flags & 0x10) != 0 ? 1 : 0;
    if (flags & 0x80) {
      property.maxSamplesPerInstance = 4;
    }
    AttributeList attributes = {{"driver_ptr", korvane::test::FakeOdbcDriver::recordText()}, {"dsn", "korvane_fuzz"}};
    prepare(property, attributes, driver);

    std::vector<ZOVA_WriterHistory_Attribute> list;
    for (auto &a : attributes) list.push_back({a.first.data(), a.second.data()});
    ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                        list.data()};
    ZOVA_WriterHistory_Plugin *plugin = nullptr;
    check(ZOVA_WriterHistory_OdbcPlugin_create(&plugin) == 0 && plugin != nullptr, "plug-in creation failed");
    int area = 0;  // the writer's exclusive area as the connection keys it; never entered
    ZOVA_WriterHistory_Handle *history = nullptr;
    rc = plugin->create_history(plugin, &history, &property, &harness.listener, &harness.writerGuid,
                                &harness.writerGuid, &seq, &harness.clock.clock,
                                reinterpret_cast<REDAExclusiveArea *>(&area));
    check((rc == 0) == (history != nullptr), "create_history result and history disagree");
    if (history != nullptr) {
      plugin->destroy_history(plugin, history);
    }
    plugin->destroy(plugin);
  }
  check(driver.openHandles() == 0, "ODBC handles left open");
  for (const std::string &m : driver.misuse()) {
    std::fprintf(stderr, "odbc history fuzz: misuse: %s\n", m.c_str());
  }
  check(driver.misuse().empty(), "ODBC driver misused");
  check(QEXOsapiHeap_g_outstandingAllocations.load() == blocks, "heap blocks left behind");
  return rc;
}

}  // namespace korvane::odbc_fuzz
