// A sample the database history builds from its row (a history made again over the tables of an
// earlier one, whose samples are read back for a late reader's repairs) reaches the driver's
// sample initialization as a fresh sample does: with no truncated sentinel (-1), so that the
// driver keeps its inline QoS as stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "history/odbc_plugin.h"
#include "history/tests/bookkeeping_fixture.h"
#include "history/tests/history_harness.h"
#include "history/tests/odbc_history_property.h"
#include "platform/heap.h"
#include "testsupport/sqlite_data_source_environment.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

SqliteDataSourceEnvironment *const g_odbc =
    SqliteDataSourceEnvironment::install("korvane_restored_sample_", "korvane_restored_sample", "restored_sample.db");

// What the driver's initialization saw of each sample it was handed again (not new).
std::vector<int32_t> g_refreshedTruncations;

class OdbcHistoryRestoredSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_odbc->directory.empty()) << g_odbc->reason;
    unlink(g_odbc->file().c_str());
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    g_refreshedTruncations.clear();
    ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&harness_.plugin));
    const ZOVA_WriterHistory_AttributeSeq none{0, 0, nullptr};
    ASSERT_EQ(0, harness_.plugin->initialize(harness_.plugin, &none, nullptr));
    harness_.listener.initialize_sample = [](ZOVA_WriterHistory_Listener *, ZOVA_WriterHistory_Sample *sample,
                                             ZOVA_WriterHistory_Instance *, int isNew, void *,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *, void *,
                                             const ZOVA_WriterHistory_WriteParams *, const void *) -> int {
      if (!isNew) g_refreshedTruncations.push_back(sample->sentinelTruncationPosition);
      return 0;
    };
    property_.make(harness_, true);
  }
  void TearDown() override {
    destroyHistory();
    harness_.destroy();
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load()) << "middleware heap blocks left";
  }
  void createHistory() {
    ASSERT_EQ(0, OdbcHistory_create(harness_.plugin, &harness_.history, property_, harness_,
                                    {{"dsn", "korvane_restored_sample"}}, harness_.writerGuid, harness_.writerGuid,
                                    nullptr))
        << log_.text();
  }
  void destroyHistory() {
    if (harness_.history != nullptr) {
      EXPECT_EQ(0, harness_.plugin->destroy_history(harness_.plugin, harness_.history));
      harness_.history = nullptr;
    }
  }

  HistoryLogCapture log_;
  history_harness::HistoryHarness harness_;
  OdbcHistoryProperty property_;
  int64_t heap_ = 0;
};

TEST_F(OdbcHistoryRestoredSampleTest, ASampleReadFromItsRowHasNoTruncatedSentinel) {
  createHistory();
  if (HasFatalFailure()) return;
  for (uint32_t i = 0; i < 3; ++i) {
    int32_t rc = -1;
    ZOVA_WriterHistory_Sample *written = nullptr;
    {
      const MIGRtpsKeyHash key = history_harness::HistoryHarness::keyHash(i);
      int32_t count = 0, session = 0;
      REDASequenceNumber firstSn{}, firstVirtualSn{};
      rc = harness_.plugin->add_sample(harness_.plugin, &count, &written, &session, &firstSn, &firstVirtualSn,
                                       harness_.history, ZOVA_WRITERHISTORY_DATA_SAMPLE, &key, &harness_.clock.now,
                                       nullptr, &harness_.userData, nullptr, &harness_.filterStatus, nullptr, nullptr,
                                       nullptr, &harness_.clock.now, 0, 1, nullptr, nullptr);
    }
    ASSERT_EQ(0, rc) << log_.text();
    ASSERT_NE(nullptr, written);
    ASSERT_EQ(0, harness_.giveBack(written)) << log_.text();
  }
  destroyHistory();
  // Made again over the same tables: the samples are read from their rows when they are asked for.
  createHistory();
  if (HasFatalFailure()) return;
  g_refreshedTruncations.clear();
  int32_t rc = -1;
  ZOVA_WriterHistory_Sample *sample = harness_.lend(1, &rc);
  ASSERT_EQ(0, rc) << log_.text();
  ASSERT_NE(nullptr, sample);
  EXPECT_EQ(1, REDASequenceNumber_toInt64(sample->sn));
  EXPECT_EQ(-1, sample->sentinelTruncationPosition);
  EXPECT_EQ(std::vector<int32_t>{-1}, g_refreshedTruncations) << "the driver was handed the stored sample once";
  EXPECT_EQ(0, harness_.giveBack(sample)) << log_.text();
}

}  // namespace
}  // namespace korvane::test
