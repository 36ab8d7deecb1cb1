// The writer-history plug-in registry: what a registered plug-in's initialize is given (its own
// attributes of the participant's properties and the service's context), and a refused
// initialization leaving the plug-in unregistered and the caller's.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "presentation/service/core/writer_history_plugin_list.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// A plug-in whose initialize copies what it is given and answers the scripted result.
struct RecordingPlugin {
  ZOVA_WriterHistory_Plugin table{};  // first: the plug-in argument is the recorder
  std::vector<std::pair<std::string, std::string>> attributes;
  const ZOVA_WriterHistory_PluginContext *context = nullptr;
  int32_t result = 0;
  int initializeCalls = 0;
  int destroyCalls = 0;

  RecordingPlugin() {
    // The lambda captures nothing, so it converts to the plain function pointer the table holds;
    // its state is reached only through self, which is why table must stay at offset zero.
    table.initialize = [](ZOVA_WriterHistory_Plugin *self, const ZOVA_WriterHistory_AttributeSeq *a,
                          const ZOVA_WriterHistory_PluginContext *c) -> int32_t {
      auto *me = reinterpret_cast<RecordingPlugin *>(self);
      ++me->initializeCalls;
      me->context = c;
      // A null sequence ends the loop before its length is read and leaves attributes empty. Names
      // and values are copied into strings, so a test can compare them after registration has
      // returned.
      for (int32_t i = 0; a != nullptr && i < a->length; ++i) {
        me->attributes.emplace_back(a->attributes[i].name, a->attributes[i].value);
      }
      // Zero, the default, lets the registration succeed; the refusal test sets 2.
      return me->result;
    };
    table.destroy = [](ZOVA_WriterHistory_Plugin *self) -> int32_t {
      ++reinterpret_cast<RecordingPlugin *>(self)->destroyCalls;
      return 0;
    };
  }
};

class WriterHistoryPluginListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, PRESPsWriterHistoryPluginList_initialize(&list_)); }
  // Runs after the test body and expects a successful delete, so a test that deletes the list
  // itself has to initialize it again before it ends.
  void TearDown() override { EXPECT_EQ(1, PRESPsWriterHistoryPluginList_delete(&list_)); }

  PresLogCapture log_;
  PRESPsWriterHistoryPluginList list_{};
  // The first two names share the prefix dds.data_writer.history.odbc_plugin.builtin. and the
  // third does not, so a plug-in should see two attributes, with the prefix cut off: "dsn" and
  // "timeout".
  PRESProperty entries_[3] = {
      {const_cast<char *>("dds.data_writer.history.odbc_plugin.builtin.dsn"), const_cast<char *>("history_dsn"), 0},
      {const_cast<char *>("dds.data_writer.history.odbc_plugin.builtin.timeout"), const_cast<char *>("-1"), 0},
      {const_cast<char *>("dds.participant.other"), const_cast<char *>("x"), 0},
  };
  PRESPropertyQosPolicy properties_{3, 3, entries_, 0, 0, nullptr};
  // These two bytes only lend distinct, non-null addresses to the context.
  char workerFactoryStandIn_ = 0;
  char clockStandIn_ = 0;
  // Only compared, never used.
  const ZOVA_WriterHistory_PluginContext context_{reinterpret_cast<REDAWorkerFactory *>(&workerFactoryStandIn_),
                                                  reinterpret_cast<QEXClock *>(&clockStandIn_)};
};

TEST_F(WriterHistoryPluginListTest, InitializeIsGivenItsAttributesAndTheContext) {
  // The recorder is a local, gone before TearDown runs, so the list has to let go of it inside the
  // test body.
  RecordingPlugin plugin;
  int failReason = 0;
  ASSERT_EQ(1, PRESPsWriterHistoryPluginList_registerPlugin(&list_, &failReason,
                                                            PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, &plugin.table,
                                                            &properties_, &context_))
      << log_.text();
  EXPECT_EQ(1, plugin.initializeCalls);
  EXPECT_EQ(&context_, plugin.context);
  // Vector equality checks order and count too: an attribute made from dds.participant.other would
  // fail here.
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"dsn", "history_dsn"}, {"timeout", "-1"}}),
            plugin.attributes);
  EXPECT_EQ(&plugin.table, PRESPsWriterHistoryPluginList_getPlugin(&list_, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME));
  // The registry destroys what it holds.
  EXPECT_EQ(1, PRESPsWriterHistoryPluginList_delete(&list_));
  EXPECT_EQ(1, plugin.destroyCalls);
  // Gives TearDown an initialized list to delete, one that no longer holds the local plug-in.
  ASSERT_EQ(1, PRESPsWriterHistoryPluginList_initialize(&list_));
}

TEST_F(WriterHistoryPluginListTest, ARefusedInitializationRegistersNothing) {
  RecordingPlugin plugin;
  // Any non-zero value would do for the recorder; registerPlugin is expected to turn this 2 into
  // its own failure result, 0.
  plugin.result = 2;
  int failReason = 0;
  EXPECT_EQ(0, PRESPsWriterHistoryPluginList_registerPlugin(&list_, &failReason,
                                                            PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, &plugin.table,
                                                            &properties_, nullptr));
  EXPECT_EQ(1, plugin.initializeCalls);
  EXPECT_EQ(nullptr, plugin.context);
  EXPECT_TRUE(log_.contains("writer history plugin")) << log_.text();
  EXPECT_EQ(nullptr, PRESPsWriterHistoryPluginList_getPlugin(&list_, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME));
  EXPECT_EQ(1, PRESPsWriterHistoryPluginList_delete(&list_));
  // Checked after the list's delete, so a refused plug-in that was still held would show up as a
  // destroy call.
  EXPECT_EQ(0, plugin.destroyCalls);  // still the caller's
  ASSERT_EQ(1, PRESPsWriterHistoryPluginList_initialize(&list_));
}

}  // namespace
}  // namespace korvane::test
