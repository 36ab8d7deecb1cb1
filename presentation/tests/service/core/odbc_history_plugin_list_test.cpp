// The database history plug-in registered in a service's plug-in list: initialize receives the
// participant's properties of the plug-in as attributes, a negative "timeout" refuses the
// registration, and the service's context starts the plug-in's event thread, which the list's
// deletion ends with the plug-in.
#include <gtest/gtest.h>

#include "containers/worker.h"
#include "history/odbc_plugin.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "presentation/service/core/writer_history_plugin_list.h"
#include "presentation/tests/pres_log_capture.h"
#include "testsupport/proc_counters.h"

namespace korvane::test {
namespace {

class OdbcHistoryPluginListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_ = QEXOsapiHeap_g_outstandingAllocations.load();
    factory_ = REDAWorkerFactory_new(16);
    clock_ = QEXMonotonicClock_new();
    ASSERT_EQ(1, PRESPsWriterHistoryPluginList_initialize(&list_));
  }
  void TearDown() override {
    EXPECT_EQ(1, PRESPsWriterHistoryPluginList_delete(&list_));
    QEXMonotonicClock_delete(clock_);
    REDAWorkerFactory_delete(factory_);
    EXPECT_EQ(heap_, QEXOsapiHeap_g_outstandingAllocations.load());
  }
  PRESPropertyQosPolicy properties(const char *timeout) {
    entries_[1].value = const_cast<char *>(timeout);
    return PRESPropertyQosPolicy{2, 2, entries_, 0, 0, nullptr};
  }

  PresLogCapture log_;
  PRESPsWriterHistoryPluginList list_{};
  REDAWorkerFactory *factory_ = nullptr;
  QEXClock *clock_ = nullptr;
  int64_t heap_ = 0;
  PRESProperty entries_[2] = {
      {const_cast<char *>("dds.data_writer.history.odbc_plugin.builtin.dsn"), const_cast<char *>("history_dsn"), 0},
      {const_cast<char *>("dds.data_writer.history.odbc_plugin.builtin.timeout"), const_cast<char *>("5"), 0},
  };
};

TEST_F(OdbcHistoryPluginListTest, RegistrationStartsTheEventThreadAndTheListEndsIt) {
  const int before = threadCount();
  ZOVA_WriterHistory_Plugin *plugin = nullptr;
  ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin));
  const PRESPropertyQosPolicy dp = properties("5");
  const ZOVA_WriterHistory_PluginContext context{factory_, clock_};
  int failReason = 0;
  ASSERT_EQ(1, PRESPsWriterHistoryPluginList_registerPlugin(&list_, &failReason,
                                                            PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, plugin, &dp,
                                                            &context));
  auto *odbc = reinterpret_cast<WriterHistoryOdbcPlugin *>(plugin);
  EXPECT_EQ(5, odbc->mutexTimeout.sec);
  EXPECT_NE(nullptr, odbc->eventGenerator);
  EXPECT_EQ(factory_, odbc->context.wf);
  EXPECT_EQ(before + 1, threadCount());
  EXPECT_EQ(plugin, PRESPsWriterHistoryPluginList_getPlugin(&list_, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME));
  EXPECT_EQ(1, PRESPsWriterHistoryPluginList_delete(&list_));
  EXPECT_EQ(before, threadCountSettledAt(before));
}

TEST_F(OdbcHistoryPluginListTest, NegativeTimeoutRefusesTheRegistration) {
  ZOVA_WriterHistory_Plugin *plugin = nullptr;
  ASSERT_EQ(0, ZOVA_WriterHistory_OdbcPlugin_create(&plugin));
  const PRESPropertyQosPolicy dp = properties("-1");
  const ZOVA_WriterHistory_PluginContext context{factory_, clock_};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriterHistoryPluginList_registerPlugin(&list_, &failReason,
                                                            PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, plugin, &dp,
                                                            &context));
  EXPECT_EQ(nullptr, PRESPsWriterHistoryPluginList_getPlugin(&list_, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME));
  EXPECT_TRUE(log_.contains("writer history plugin")) << log_.text();
  // A refused plug-in stays the caller's.
  EXPECT_EQ(0, plugin->destroy(plugin));
}

}  // namespace
}  // namespace korvane::test
