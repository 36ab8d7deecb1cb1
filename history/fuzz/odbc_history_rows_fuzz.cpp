// Fuzz target over the database-kept writer history on the recording fake ODBC driver: attribute
// sequences through create-history, and fetched rows through the restore of a stored history.
//
// The input:
//   octet 0  bit 0x01 rows mode (else attributes mode); bits 0x0E the data source's dialect
//            (SQLite, PostgreSQL, TimesTen 11.2, TimesTen 12.1, MySQL, other, then SQLite again);
//            0x10 the type has no key; 0x20 the writer asks for application acknowledgement (the
//            reclaim state lives in the rows); 0x40 KEEP_LAST with depth 2; 0x80 at most 4 samples,
//            4 samples per instance and 4 instances
//   attributes mode: the rest is lines "name=value" (at most 32), given after "dsn"; the driver
//            attributes are the target's own (a library or record named by the input is never used);
//            values other than dsn, username and password are cut to five characters
//   rows mode: octet 1 the initial virtual sequence number (0: automatic); octet 2 bit 0x01
//            in_memory_state 0; then records, each [query][row count] and the rows, each
//            [value count] and the values: tag 0 NULL, 1 a 64-bit integer (8 octets, little
//            endian), 2 octets (a length octet and the octets), 3 a one-octet signed integer, 4 the
//            indicator the fetch reports for the next value (8 octets: SQL_NO_TOTAL, negative or
//            oversized lengths)
// The WH row of the history exists (its insert answers a duplicate key), so the creation restores.
//
// Checked: nothing read or written outside a buffer (the sanitizers), every ODBC handle freed and no
// misuse of the driver (freed twice, used after free) once the history and the plug-in are gone,
// and every middleware heap block given back.
//
// KORVANE_FUZZ_TEST_FIXTURES
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/odbc_plugin.h"
#include "history/tests/history_harness.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "testsupport/odbc_fake_driver.h"

namespace {

using korvane::history_harness::HarnessConfig;
using korvane::history_harness::HistoryHarness;
using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcRow;
using korvane::test::FakeOdbcValue;
using korvane::test::OdbcEntry;

void check(bool condition, const char *what) {
  if (!condition) {
    std::fprintf(stderr, "odbc_history_rows_fuzz: %s\n", what);
    std::abort();
  }
}

struct Dialect {
  const char *name;
  const char *version;
};
constexpr Dialect kDialects[] = {{"SQLite", "3.40.1"},   {"PostgreSQL", "15.0.18"}, {"TimesTen", "11.2.2"},
                                 {"TimesTen", "12.1.0"}, {"MySQL", "8.0.33"},       {"Fake DBMS", "1.0"},
                                 {"SQLite", "3.40.1"},   {"SQLite", "3.40.1"}};

// The restore's queries, by the text they contain.
constexpr const char *kQueries[] = {
    "SELECT crypto_tokens_length",  "SELECT crypto_tokens FROM",   "SELECT source_dst_order_kind",
    "SELECT COUNT(*) FROM WI",      "SELECT COUNT(*) FROM WS",     "SELECT last_available_sn",
    "SELECT sn,source_timestamp",   "SELECT sn, kind, set_first_sn", "GROUP BY instance_key_hash",
    "WHERE kind=",                  "WHERE sn = ?",                "SELECT instance_key_hash,registered",
    "SELECT sn, virtual_sn,virtual_guid", "SELECT MIN(sn), MAX(sn)", "GROUP BY virtual_guid",
    "WHERE virtual_guid = ?",       "is_durack=1",                 "ORDER BY sn ASC",
};
constexpr size_t kQueryCount = sizeof kQueries / sizeof kQueries[0];

constexpr size_t kMaxRows = 8;
constexpr size_t kMaxValues = 24;
constexpr size_t kMaxAttributes = 32;
// Every scripted row has this many columns (NULL after the input's values): more than any
// statement binds, so a row never ends before the columns the history bound.
constexpr size_t kRowColumns = 48;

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

// One scripted row; false at the end of the input.
bool readRow(Reader &in, FakeOdbcRow *row) {
  uint8_t count = 0;
  if (!in.octet(&count)) return false;
  std::optional<SQLLEN> indicator;
  for (size_t i = 0; i < count % (kMaxValues + 1); ++i) {
    uint8_t tag = 0;
    if (!in.octet(&tag)) return false;
    FakeOdbcValue v;
    switch (tag % 5) {
      case 0:
        v = FakeOdbcValue::null();
        break;
      case 1: {
        int64_t n = 0;
        if (!in.int64(&n)) return false;
        v = FakeOdbcValue::integerValue(n);
        break;
      }
      case 2: {
        uint8_t length = 0;
        std::string b;
        if (!in.octet(&length) || !in.bytes(length, &b)) return false;
        v = FakeOdbcValue::binary(b.data(), b.size());
        break;
      }
      case 3: {
        uint8_t n = 0;
        if (!in.octet(&n)) return false;
        v = FakeOdbcValue::integerValue(static_cast<int8_t>(n));
        break;
      }
      default: {
        int64_t n = 0;
        if (!in.int64(&n)) return false;
        indicator = static_cast<SQLLEN>(n);
        continue;
      }
    }
    if (indicator) {
      v = v.withIndicator(*indicator);
      indicator.reset();
    }
    row->push_back(v);
  }
  row->resize(kRowColumns, FakeOdbcValue::null());
  return true;
}

void scriptRows(FakeOdbcDriver &driver, Reader &in) {
  while (in.more()) {
    uint8_t query = 0;
    uint8_t rows = 0;
    if (!in.octet(&query) || !in.octet(&rows)) return;
    std::vector<FakeOdbcRow> scripted;
    for (size_t r = 0; r < rows % (kMaxRows + 1); ++r) {
      FakeOdbcRow row;
      if (!readRow(in, &row)) break;
      scripted.push_back(std::move(row));
    }
    driver.scriptRows(kQueries[query % kQueryCount], scripted, 1);
  }
}

// Lines "name=value" of the input, the driver attributes left out.
std::vector<std::pair<std::string, std::string>> readAttributes(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = 0;
  while (at <= text.size() && out.size() < kMaxAttributes) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    std::string name = line.substr(0, eq);
    std::string lower = name;
    for (char &c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "driver" || lower == "driver_ptr") continue;
    std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    // Sizes are the application's to choose and are allocated as asked: numbers of more than five
    // digits would only measure the machine. The texts keep their length (their limits are checked).
    if (lower != "dsn" && lower != "username" && lower != "password" && value.size() > 5) value.resize(5);
    out.emplace_back(name, value);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in(data, size);
  uint8_t flags = 0;
  if (!in.octet(&flags)) return 0;
  const bool rowsMode = (flags & 0x01) != 0;
  const Dialect &dialect = kDialects[(flags >> 1) & 0x07];

  FakeOdbcDriver &driver = FakeOdbcDriver::instance();
  driver.reset(dialect.name, dialect.version);
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    HistoryHarness harness;
    HarnessConfig config;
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

    std::vector<std::pair<std::string, std::string>> attributes = {{"driver_ptr", FakeOdbcDriver::recordText()},
                                                                   {"dsn", "korvane_fuzz"}};
    if (rowsMode) {
      uint8_t initial = 0;
      uint8_t options = 0;
      in.octet(&initial);
      in.octet(&options);
      if (initial != 0) property.firstVirtualSn = REDASequenceNumber_fromInt64(initial);
      if (options & 0x01) attributes.emplace_back("in_memory_state", "0");
      // The history's WH row is there already: the creation restores from the scripted rows.
      driver.failCall(OdbcEntry::ExecDirect, "INSERT INTO WH VALUES", "23000", 19, 1, 0, "duplicate key");
      scriptRows(driver, in);
    } else {
      for (auto &a : readAttributes(in.rest())) attributes.push_back(std::move(a));
    }
    std::vector<ZOVA_WriterHistory_Attribute> list;
    for (auto &a : attributes) list.push_back({a.first.data(), a.second.data()});
    ZOVA_WriterHistory_AttributeSeq seq{static_cast<int32_t>(list.size()), static_cast<int32_t>(list.size()),
                                        list.data()};

    ZOVA_WriterHistory_Plugin *plugin = nullptr;
    check(ZOVA_WriterHistory_OdbcPlugin_create(&plugin) == 0 && plugin != nullptr, "plug-in creation failed");
    int area = 0;
    ZOVA_WriterHistory_Handle *history = nullptr;
    const int32_t rc = plugin->create_history(plugin, &history, &property, &harness.listener, &harness.writerGuid,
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
    std::fprintf(stderr, "odbc_history_rows_fuzz: misuse: %s\n", m.c_str());
  }
  check(driver.misuse().empty(), "ODBC driver misused");
  check(QEXOsapiHeap_g_outstandingAllocations.load() == blocks, "heap blocks left behind");
  return 0;
}
