// Create-history reads its configuration from a writer's (or participant's) properties: any
// attribute sequence must give a complete history or a refusal, never a crash, a history with a
// value outside its attribute's range, or anything left behind (heap blocks, driver handles). A
// history that was made starts fresh (first sn 1, last 0, next 1) and is destroyed cleanly.
// Input: one byte of property settings (odbc_fuzz::SETTING_*), one byte choosing the database
// product the recording driver reports, then "name=value" lines. "driver" and "driver_ptr" are
// not taken from the input: naming the driver library or record is the programming interface's.
// KORVANE_FUZZ_TEST_FIXTURES: the recording ODBC driver and the history harness of the tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "history/fuzz/odbc_fuzz_support.h"

namespace {

using odbc_fuzz::require;

struct Product {
  const char *name;
  const char *version;
};
const Product kProducts[] = {
    {"SQLite", "3.40.1"},    {"PostgreSQL", "15.0.18"}, {"MySQL", "8.0.32"},
    {"TimesTen", "11.2.2"},  {"TimesTen", "12.1.0"},    {"Other", "1.0"},
};

constexpr size_t kMaxAttributes = 64;

std::vector<std::pair<std::string, std::string>> attributesOf(const uint8_t *data, size_t size) {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text(reinterpret_cast<const char *>(data), size);
  size_t start = 0;
  while (start < text.size() && attributes.size() < kMaxAttributes) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    if (strcasecmp(name.c_str(), "driver") == 0 || strcasecmp(name.c_str(), "driver_ptr") == 0) continue;
    attributes.emplace_back(std::move(name), line.substr(eq + 1));
  }
  return attributes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  odbc_fuzz::quietStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const Product &product = kProducts[data[1] % (sizeof kProducts / sizeof kProducts[0])];
  odbc_fuzz::FuzzHistory fuzz(data[0], product.name, product.version);
  const int32_t rc = fuzz.create(attributesOf(data + 2, size - 2));
  require(rc == ZOVA_WRITERHISTORY_RETCODE_OK || rc == ZOVA_WRITERHISTORY_RETCODE_FAILURE);
  if (rc != ZOVA_WRITERHISTORY_RETCODE_OK) {
    require(fuzz.handle() == nullptr);
    return 0;
  }
  const WriterHistoryOdbcHistory &h = *fuzz.history();
  require(h.instanceCacheMax == -1 || h.instanceCacheMax >= 32);
  require(h.instanceCacheInitial >= 0);
  require(h.sampleCacheMax == -1 || h.sampleCacheMax >= 1);
  require(h.sampleCacheInitial >= 1);
  require(h.databaseSampleBufferMaxSize == -1 || h.databaseSampleBufferMaxSize >= 1);
  require(h.cleanupOnDestroy == 0 || h.cleanupOnDestroy == 1);
  require(h.restore == 0 || h.restore == 1);
  require(h.durableSubscriptionMaxIntervals >= 0);
  require(h.readBatch >= 1);
  require(h.disposedInstanceCacheMax >= 0);
  require(h.inMemoryState == 0 || h.inMemoryState == 1);
  ZOVA_WriterHistory_Plugin *p = fuzz.plugin();
  const int32_t session = 0;
  REDASequenceNumber first{}, virtualFirst{}, last{}, next{};
  require(p->get_first_available_sn(p, &first, &virtualFirst, fuzz.handle(), 1, &session) == 0);
  require(p->get_last_available_sn(p, &last, fuzz.handle(), 1, &session) == 0);
  require(p->get_next_sn(p, &next, fuzz.handle(), 1, &session) == 0);
  require(REDASequenceNumber_toInt64(first) == 1 && REDASequenceNumber_toInt64(last) == 0 &&
          REDASequenceNumber_toInt64(next) == 1);
  fuzz.destroy();
  return 0;
}
