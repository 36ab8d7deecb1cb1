// Fuzz target over the restore of a database-kept writer history on the recording fake ODBC
// driver: the rows the restore's queries fetch come from the input. The history's WH row exists
// (its insert answers a duplicate key), so every creation restores; what it restores must give a
// history or a refusal, never a read or write outside a buffer, a crash, or anything left behind
// (heap blocks, driver handles, driver misuse: odbc_fuzz_support.h checks them). A restored
// history then reads its stored rows back: find_sample of the first sequence numbers (each loan
// given back) and a whole sample iteration, whose rows come from the input as well.
//
// The input:
//   octet 0  the property settings (odbc_fuzz::SETTING_*)
//   octet 1  the database product the driver reports (SQLite, PostgreSQL, TimesTen 11.2, TimesTen
//            12.1, MySQL, other)
//   octet 2  the initial virtual sequence number (0: automatic)
//   octet 3  bit 0x01 in_memory_state 0; 0x02 KEEP_LAST with depth 2; 0x04 at most 4 samples per
//            instance and 4 instances
//   then records, each [query][row count] and the rows, each [value count] and the values: tag 0
//   NULL, 1 a 64-bit integer (8 octets, little endian), 2 octets (a length octet and the octets),
//   3 a one-octet signed integer, 4 the indicator the fetch reports for the next value (8 octets:
//   SQL_NO_TOTAL, negative or oversized lengths). A row has NULL columns after its values. The
//   lookups' queries are the last entries of kQueries: the exact row read of find_sample, the
//   next stored sequence number, and the iteration cursor.
//
// KORVANE_FUZZ_TEST_FIXTURES: the recording ODBC driver and the history harness of the tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/fuzz/odbc_fuzz_support.h"
#include "history/odbc_lookup.h"
#include "testsupport/odbc_fake_driver.h"

namespace {

using korvane::test::FakeOdbcDriver;
using korvane::test::FakeOdbcRow;
using korvane::test::FakeOdbcValue;
using korvane::test::OdbcEntry;

struct Product {
  const char *name;
  const char *version;
};
const Product kProducts[] = {
    {"SQLite", "3.40.1"},   {"PostgreSQL", "15.0.18"}, {"TimesTen", "11.2.2"},
    {"TimesTen", "12.1.0"}, {"MySQL", "8.0.32"},       {"Other", "1.0"},
};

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

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

// The restore's queries, by the text they contain.
constexpr const char *kQueries[] = {
    "SELECT crypto_tokens_length",  "SELECT crypto_tokens FROM",   "SELECT source_dst_order_kind",
    "SELECT COUNT(*) FROM WI",      "SELECT COUNT(*) FROM WS",     "SELECT last_available_sn",
    "SELECT sn,source_timestamp",   "SELECT sn, kind, set_first_sn", "GROUP BY instance_key_hash",
    "WHERE kind=",                  "WHERE sn = ?",                "SELECT instance_key_hash,registered",
    "SELECT sn, virtual_sn,virtual_guid", "SELECT MIN(sn), MAX(sn)", "GROUP BY virtual_guid",
    "WHERE virtual_guid = ?",       "is_durack=1",                 "ORDER BY sn ASC",
    // The lookups after the restore.
    "WHERE sn = ? ",                "ORDER BY sn ASC LIMIT 1",     "sn>= ? ORDER BY sn ASC",
};
constexpr size_t kQueryCount = sizeof kQueries / sizeof kQueries[0];

constexpr size_t kMaxRows = 8;
constexpr size_t kMaxValues = 24;
// Every scripted row has this many columns (NULL after the input's values): more than any
// statement binds, so a row never ends before the columns the history bound.
constexpr size_t kRowColumns = 48;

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

// The restored history reads its rows back. Every loan is given back, so that the history's
// destruction finds nothing lent.
void lookUpStoredRows(odbc_fuzz::FuzzHistory &history) {
  ZOVA_WriterHistory_Plugin *plugin = history.plugin();
  ZOVA_WriterHistory_Handle *handle = history.handle();
  for (int64_t n = 1; n <= 3; ++n) {
    const REDASequenceNumber request = REDASequenceNumber_fromInt64(n);
    REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
    ZOVA_WriterHistory_Sample *sample = nullptr;
    const int32_t rc = plugin->find_sample(plugin, &sample, &first, &next, &firstVirtual, &nextVirtual, handle, 0,
                                           &request, nullptr, nullptr);
    odbc_fuzz::require((rc == 0) == (sample != nullptr));
    if (sample != nullptr) {
      int32_t reusable = 0;
      plugin->return_sample_loan(plugin, &reusable, handle, sample, nullptr);
    }
  }
  if (plugin->begin_sample_iteration(plugin, handle, 0, nullptr, 0) != 0) {
    return;
  }
  // The scripted rows are few; the bound keeps a driver that never ends its rows from looping.
  for (size_t i = 0; i <= kMaxRows; ++i) {
    ZOVA_WriterHistory_Sample *sample = nullptr;
    if (plugin->next_sample(plugin, &sample, handle, 0) != 0 || sample == nullptr) {
      break;
    }
  }
  plugin->end_sample_iteration(plugin, handle, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  odbc_fuzz::quietStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in(data, size);
  uint8_t settings = 0;
  uint8_t product = 0;
  uint8_t initial = 0;
  uint8_t options = 0;
  if (!in.octet(&settings) || !in.octet(&product) || !in.octet(&initial) || !in.octet(&options)) return 0;
  const Product &p = kProducts[product % (sizeof kProducts / sizeof kProducts[0])];
  odbc_fuzz::FuzzHistory history(settings, p.name, p.version);
  ZOVA_WriterHistory_Property &property = history.property();
  if (initial != 0) property.firstVirtualSn = REDASequenceNumber_fromInt64(initial);
  if (options & 0x02) {
    property.historyKind = 0;
    property.historyDepth = 2;
  }
  if (options & 0x04) {
    property.maxSamplesPerInstance = 4;
    property.instanceCount.maximalCount = 4;
  }
  std::vector<std::pair<std::string, std::string>> attributes;
  if (options & 0x01) attributes.emplace_back("in_memory_state", "0");
  FakeOdbcDriver &driver = FakeOdbcDriver::instance();
  driver.failCall(OdbcEntry::ExecDirect, "INSERT INTO WH VALUES", "23000", 19, 1, 0, "duplicate key");
  scriptRows(driver, in);
  if (history.create(attributes) == 0) {
    lookUpStoredRows(history);
  }
  return 0;
}
