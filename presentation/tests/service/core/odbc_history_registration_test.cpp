// How the database history reaches a service's plug-in list: at the service's creation when the
// participant's properties name it or give its data source, otherwise for the first writer that
// names it, created with the participant's properties and the service's context, found by the
// next writer; a plug-in whose registration fails is destroyed again and the writer is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "history/odbc_plugin.h"
#include "platform/heap.h"
#include "presentation/service/core/writer_history_plugin_list.h"
#include "presentation/tests/service/endpoints/endpoint_enable_fixture.h"
#include "testsupport/proc_counters.h"
#include "testsupport/sqlite_data_source_environment.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

constexpr const char *kDsn = "korvane_registration_history";
constexpr const char *kFile = "registration_history.db";

SqliteDataSourceEnvironment *const g_odbc =
    SqliteDataSourceEnvironment::install("korvane_pres_odbc_reg_", kDsn, kFile);

// The nodes of a plug-in list that hold the database history.
int odbcNodes(const PRESPsWriterHistoryPluginList &list) {
  int n = 0;
  for (auto *node = reinterpret_cast<PRESPsWriterHistoryPluginNode *>(REDAInlineList_getFirst(&list.list));
       node != nullptr; node = reinterpret_cast<PRESPsWriterHistoryPluginNode *>(node->node.next)) {
    n += std::strcmp(node->name, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME) == 0 ? 1 : 0;
  }
  return n;
}

// At the service's creation: which participant properties register the database history, and
// with what.
class OdbcHistoryRegistrationAtCreationTest : public ServiceTest {};

TEST_F(OdbcHistoryRegistrationAtCreationTest, TheParticipantsPropertiesDecide) {
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, const char *>> properties;
    bool registered;
  };
  const Case cases[] = {
      {"no property", {}, false},
      {"the in-memory history named", {{"dds.data_writer.history.plugin_name", PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME}},
       false},
      {"another plug-in's data source", {{"dds.data_writer.history.other_plugin.dsn", kDsn}}, false},
      {"a name differing in case",
       {{"dds.data_writer.history.plugin_name", "DDS.data_writer.history.odbc_plugin.builtin"}},
       false},
      {"named", {{"dds.data_writer.history.plugin_name", PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME}}, true},
      {"only its data source", {{"dds.data_writer.history.odbc_plugin.builtin.dsn", kDsn}}, true},
      {"its data source beside the in-memory history named",
       {{"dds.data_writer.history.plugin_name", PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME},
        {"dds.data_writer.history.odbc_plugin.builtin.dsn", kDsn}},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    std::vector<std::pair<const char *, const char *>> all = c.properties;
    all.emplace_back("dds.data_writer.history.odbc_plugin.builtin.timeout", "7");
    Properties props(all);
    property_.parameter.properties = props.policy;
    ASSERT_NE(nullptr, participant());
    PRESPsService *me = newService();
    ASSERT_NE(nullptr, me);
    EXPECT_NE(nullptr, PRESPsWriterHistoryPluginList_getPlugin(&me->_writerHistoryPluginList,
                                                               PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME));
    ZOVA_WriterHistory_Plugin *odbc =
        PRESPsWriterHistoryPluginList_getPlugin(&me->_writerHistoryPluginList, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME);
    EXPECT_EQ(c.registered, odbc != nullptr) << log_.text();
    if (odbc != nullptr) {
      // Initialized with the participant's properties of the plug-in and the service's context.
      auto *record = reinterpret_cast<WriterHistoryOdbcPlugin *>(odbc);
      EXPECT_EQ(2, odbc->classId);
      EXPECT_EQ(7, record->mutexTimeout.sec);
      EXPECT_EQ(me->_workerFactory, record->context.wf);
      EXPECT_EQ(me->_clock, record->context.clock);
    }
    deleteService();
    destroy(participant_);
    participant_ = nullptr;
  }
}

// A participant that asks for the database history with a setting its initialization refuses (a
// negative "timeout") makes no service; the plug-in made for it is destroyed again (the heap
// holds no block more than after a creation that succeeded).
TEST_F(OdbcHistoryRegistrationAtCreationTest, ARefusedRegistrationFailsTheServiceAndLeavesNothing) {
  auto attempt = [&](const char *timeout) {
    Properties props({{"dds.data_writer.history.plugin_name", PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME},
                      {"dds.data_writer.history.odbc_plugin.builtin.timeout", timeout}});
    property_.parameter.properties = props.policy;
    EXPECT_NE(nullptr, participant());
    const PRESPsServiceDescription d = description();
    service_ = PRESPsService_new(&d, worker_);
    const bool made = service_ != nullptr;
    deleteService();
    destroy(participant_);
    participant_ = nullptr;
    return made;
  };
  ASSERT_TRUE(attempt("5")) << log_.text();
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  log_.clear();
  EXPECT_FALSE(attempt("-1"));
  EXPECT_TRUE(log_.contains("!init writer history plugin")) << log_.text();
  EXPECT_TRUE(log_.contains("!registerPlugin")) << log_.text();
  EXPECT_TRUE(log_.contains("!builtin writer history plugin registration")) << log_.text();
  EXPECT_EQ(heap, QEXOsapiHeap_g_outstandingAllocations.load()) << "the refused plug-in was destroyed";
}

// At a writer's enabling: a participant that did not ask for the database history, with the
// plug-in's "timeout" among its properties; the writers name the plug-in and give the data source.
class OdbcHistoryRegistrationAtEnableTest : public EndpointEnableFixture {
 protected:
  explicit OdbcHistoryRegistrationAtEnableTest(const char *timeout = "5")
      : dpProperties_({{"dds.data_writer.history.odbc_plugin.builtin.timeout", timeout}}) {}
  void SetUp() override {
    ASSERT_FALSE(g_odbc->directory.empty()) << g_odbc->reason;
    unlink(g_odbc->file().c_str());
    participantProperties_ = &dpProperties_.policy;
    EndpointEnableFixture::SetUp();
  }
  PRESLocalEndpoint *odbcWriter(PRESGroup *group) {
    return makeWriter(group, [&](PRESPsWriterProperty &p) { p.property = writerProperties_.policy; });
  }
  ZOVA_WriterHistory_Plugin *registered() {
    return PRESPsWriterHistoryPluginList_getPlugin(&service_->_writerHistoryPluginList,
                                                   PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME);
  }

  Properties dpProperties_;
  Properties writerProperties_{{"dds.data_writer.history.plugin_name", PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME},
                               {"dds.data_writer.history.odbc_plugin.builtin.dsn", kDsn}};
};

TEST_F(OdbcHistoryRegistrationAtEnableTest, TheFirstWriterRegistersThePluginAndTheNextFindsIt) {
  ASSERT_EQ(nullptr, registered()) << "not asked for at the service's creation";
  PRESGroup *group = makeGroup(true);
  PRESLocalEndpoint *first = odbcWriter(group);
  ASSERT_NE(nullptr, first);
  const int threadsBefore = threadCount();
  ASSERT_EQ(1, enable(first)) << log_.text();
  ZOVA_WriterHistory_Plugin *plugin = registered();
  ASSERT_NE(nullptr, plugin);
  auto *record = reinterpret_cast<WriterHistoryOdbcPlugin *>(plugin);
  EXPECT_EQ(5, record->mutexTimeout.sec) << "initialized with the participant's properties";
  EXPECT_EQ(service_->_workerFactory, record->context.wf) << "and the service's context";
  EXPECT_EQ(service_->_clock, record->context.clock);
  EXPECT_EQ(threadsBefore + 1, threadCount()) << "the plug-in's event thread";
  EXPECT_EQ(plugin, writerRecord(first)->_whDriver->_whPlugin);
  EXPECT_FALSE(log_.contains("!create builtin odbc writer history plugin")) << log_.text();

  PRESLocalEndpoint *next = makeWriter(group, [&](PRESPsWriterProperty &p) {
    p.property = writerProperties_.policy;
    p.protocol.virtualGuid = {{0x0A0B0C0D, 0x01020304, 0x05060708}, 0x000001C2};  // tables of their own
  });
  ASSERT_NE(nullptr, next);
  ASSERT_EQ(1, enable(next)) << log_.text();
  EXPECT_EQ(plugin, registered()) << "the next writer finds the registered plug-in";
  EXPECT_EQ(plugin, writerRecord(next)->_whDriver->_whPlugin);
  EXPECT_EQ(1, odbcNodes(service_->_writerHistoryPluginList));
  EXPECT_EQ(threadsBefore + 1, threadCount()) << "one plug-in, one event thread";
}

// Any other name the list does not hold refuses the writer and registers nothing.
TEST_F(OdbcHistoryRegistrationAtEnableTest, AnUnknownPluginNameRefusesTheWriter) {
  Properties unknown({{"dds.data_writer.history.plugin_name", "dds.data_writer.history.other_plugin"}});
  PRESLocalEndpoint *w = makeWriter(makeGroup(true), [&](PRESPsWriterProperty &p) { p.property = unknown.policy; });
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, enable(w));
  EXPECT_TRUE(log_.contains("Requested writer history plugin does not exist")) << log_.text();
  EXPECT_EQ(nullptr, registered());
}

// The participant's "timeout" of -1 makes the plug-in's initialization refuse: each writer that
// names the plug-in is refused, the plug-in made for it is destroyed again (a second refusal
// leaves the heap as the first did), and nothing is registered.
class OdbcHistoryRegistrationRefusedTest : public OdbcHistoryRegistrationAtEnableTest {
 protected:
  OdbcHistoryRegistrationRefusedTest() : OdbcHistoryRegistrationAtEnableTest("-1") {}
};

TEST_F(OdbcHistoryRegistrationRefusedTest, AFailedRegistrationDestroysThePluginAndRefusesTheWriter) {
  auto attempt = [&] {
    PRESLocalEndpoint *w = odbcWriter(makeGroup(true));
    EXPECT_NE(nullptr, w);
    const int enabled = w != nullptr ? enable(w) : -1;
    destroyAll();
    return enabled;
  };
  const int threadsBefore = threadCount();
  EXPECT_EQ(0, attempt());
  EXPECT_TRUE(log_.contains("!init writer history plugin")) << log_.text();
  EXPECT_TRUE(log_.contains("!registerPlugin")) << log_.text();
  EXPECT_EQ(nullptr, registered());
  const int64_t heap = QEXOsapiHeap_g_outstandingAllocations.load();
  log_.clear();
  EXPECT_EQ(0, attempt());
  EXPECT_TRUE(log_.contains("!registerPlugin")) << log_.text();
  EXPECT_EQ(nullptr, registered());
  EXPECT_EQ(heap, QEXOsapiHeap_g_outstandingAllocations.load()) << "the refused plug-in was destroyed";
  EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore));
}

}  // namespace
}  // namespace korvane::test
