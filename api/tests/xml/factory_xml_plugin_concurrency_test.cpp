// The XML plug-in's entry table and service kind against creations that read them: a setter
// thread installs two complete tables and two service kinds in turn while readers take the
// creation settings; every copy is one whole table, never a mix.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/xml/factory_xml_plugin.h"

namespace {

// A complete table none of whose entries is a default one; nothing calls them.
DDS_FactoryPluginSupport otherTable() {
  // Value-initialising leaves unset entries null, and the setter refuses a table with a null
  // entry. All twelve entries are therefore filled below, each with a captureless lambda that
  // converts to a plain function pointer.
  DDS_FactoryPluginSupport t{};
  t.createParticipant = [](DDS_DomainId_t, const DDS_DomainParticipantQos *, const DDS_DomainParticipantListener *,
                           DDS_StatusMask) -> DDS_DomainParticipant * { return nullptr; };
  t.deleteParticipant = [](DDS_DomainParticipant *) -> DDS_ReturnCode_t { return DDS_RETCODE_OK; };
  t.createPublisher = [](DDS_DomainParticipant *, const DDS_PublisherQos *, const DDS_PublisherListener *,
                         DDS_StatusMask) -> DDS_Publisher * { return nullptr; };
  t.getImplicitPublisher = [](DDS_DomainParticipant *) -> DDS_Publisher * { return nullptr; };
  t.createSubscriber = [](DDS_DomainParticipant *, const DDS_SubscriberQos *, const DDS_SubscriberListener *,
                          DDS_StatusMask) -> DDS_Subscriber * { return nullptr; };
  t.getImplicitSubscriber = [](DDS_DomainParticipant *) -> DDS_Subscriber * { return nullptr; };
  t.createTopic = [](DDS_DomainParticipant *, const char *, const char *, const DDS_TopicQos *,
                     const DDS_TopicListener *, DDS_StatusMask) -> DDS_Topic * { return nullptr; };
  t.createContentFilteredTopic = [](DDS_DomainParticipant *, const char *, DDS_Topic *, const char *,
                                    const DDS_StringSeq *, const char *) -> DDS_TopicDescription * {
    return nullptr;
  };
  t.createDataWriter = [](DDS_Publisher *, DDS_Topic *, const DDS_DataWriterQos *, const DDS_DataWriterListener *,
                          DDS_StatusMask) -> DDS_DataWriter * { return nullptr; };
  t.createDataReader = [](DDS_Subscriber *, DDS_TopicDescription *, const DDS_DataReaderQos *,
                          const DDS_DataReaderListener *, DDS_StatusMask) -> DDS_DataReader * { return nullptr; };
  t.createDynamicDataProxyTypeSupport = [](const DDS_TypeCode *,
                                           const DDS_DynamicDataTypeProperty_t *) -> DDS_ProxyTypeSupport * {
    return nullptr;
  };
  t.createUserProxyTypeSupport = [](DDS_UserProxyTypeSupport_RegisterTypeFunction) -> DDS_ProxyTypeSupport * {
    return nullptr;
  };
  return t;
}

// Compares entry by entry, so a copy holding some entries of one table and some of the other
// equals neither. An entry added to the table has to be added here too, or a mix in that entry
// would go unnoticed.
bool sameTable(const DDS_FactoryPluginSupport &a, const DDS_FactoryPluginSupport &b) {
  return a.createParticipant == b.createParticipant && a.deleteParticipant == b.deleteParticipant &&
         a.createPublisher == b.createPublisher && a.getImplicitPublisher == b.getImplicitPublisher &&
         a.createSubscriber == b.createSubscriber && a.getImplicitSubscriber == b.getImplicitSubscriber &&
         a.createTopic == b.createTopic && a.createContentFilteredTopic == b.createContentFilteredTopic &&
         a.createDataWriter == b.createDataWriter && a.createDataReader == b.createDataReader &&
         a.createDynamicDataProxyTypeSupport == b.createDynamicDataProxyTypeSupport &&
         a.createUserProxyTypeSupport == b.createUserProxyTypeSupport;
}

// The setter runs on the test's own thread and the readers only count what they see. The counters
// are judged after the readers have been joined.
TEST(FactoryXmlPluginConcurrencyTest, CreationsCopyAWholeTableWhileItIsReplaced) {
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(factory, nullptr);
  DDS_FactoryXmlPlugin *plugin = DDS_FactoryXmlPlugin_new(factory);
  ASSERT_NE(plugin, nullptr);
  // Taken by value before any reader or replacement starts, so it still holds the original entries
  // once the plug-in's own table has been overwritten.
  const DDS_FactoryPluginSupport first = plugin->factoryPluginSupport;
  const DDS_FactoryPluginSupport second = otherTable();

  constexpr int kRounds = 2000;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> copies{0};
  std::atomic<int> started{0};
  constexpr int kReaders = 3;
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      bool firstCopy = true;
      while (!done.load()) {
        // A fresh, empty copy on each pass keeps entries of the previous pass from hiding a call
        // that filled in only part of the table.
        DDS_FactoryPluginSupport copy{};
        DDS_ServiceQosPolicyKind kind = DDS_NO_SERVICE_QOS;
        if (DDS_FactoryXmlPlugin_getCreationSettingsI(plugin, &copy, &kind) != DDS_RETCODE_OK) {
          // A failed call counts as torn as well, so the single check for zero at the end also
          // covers refused copies.
          torn.fetch_add(1);
          continue;
        }
        if (!sameTable(copy, first) && !sameTable(copy, second)) {
          torn.fetch_add(1);
        }
        // The table and the kind are installed by two separate calls, so a reader may meet the new
        // table with the older kind. The two are therefore checked apart. The initial kind is
        // allowed because a copy can come before the first replacement.
        if (kind != DDS_NO_SERVICE_QOS && kind != DDS_PERSISTENCE_SERVICE_QOS && kind != DDS_SOTRIM_SERVICE_QOS) {
          torn.fetch_add(1);
        }
        copies.fetch_add(1);
        // Each reader adds to the start count once, after its first successful copy. One fast
        // reader therefore cannot stand in for another that has not run yet.
        if (firstCopy) {
          firstCopy = false;
          started.fetch_add(1);
        }
      }
    });
  }
  // The replacements begin once every reader is copying, however the threads are scheduled.
  while (started.load() < kReaders) {
    std::this_thread::yield();
  }
  for (int i = 0; i < kRounds; ++i) {
    // Even rounds install the second table with the persistence kind, odd rounds the first table
    // with the other kind. With 2000 rounds the last index is 1999, which is odd, and the final
    // checks rely on that.
    ASSERT_TRUE(DDS_FactoryXmlPlugin_setFactoryPluginSupportI(plugin, (i % 2) == 0 ? &second : &first));
    ASSERT_EQ(DDS_FactoryXmlPlugin_setServiceQos(plugin, (i % 2) == 0 ? DDS_PERSISTENCE_SERVICE_QOS
                                                                       : DDS_SOTRIM_SERVICE_QOS),
              DDS_RETCODE_OK);
  }
  done.store(true);
  // The readers use this function's locals by reference, so they must have ended before the
  // counters are judged and the plug-in is deleted.
  for (std::thread &t : readers) {
    t.join();
  }
  EXPECT_EQ(torn.load(), 0);
  // Holds because the replacements waited for one copy from each of the three readers. It guards
  // against a pass in which nothing was copied.
  EXPECT_GE(copies.load(), kReaders);
  // The last round installed the first table and the second kind.
  DDS_FactoryPluginSupport last{};
  DDS_ServiceQosPolicyKind kind = DDS_NO_SERVICE_QOS;
  ASSERT_EQ(DDS_FactoryXmlPlugin_getCreationSettingsI(plugin, &last, &kind), DDS_RETCODE_OK);
  EXPECT_TRUE(sameTable(last, first));
  EXPECT_EQ(kind, DDS_SOTRIM_SERVICE_QOS);
  // The plug-in was created on the factory, so it goes first and the factory after it.
  DDS_FactoryXmlPlugin_delete(plugin);
  EXPECT_EQ(DDS_DomainParticipantFactory_deleteI(factory), DDS_RETCODE_OK);
}

}  // namespace
