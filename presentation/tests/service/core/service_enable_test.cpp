// Enabling the service (its six protocol services), its getters and setters, the service
// listener's notification, the writer-history plug-ins under the service lock and the buffers of
// locator-filter sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "history/memory_plugin.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/match_record.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

class ServiceEnableTest : public ServiceTest {
 protected:
  PRESPsService *enabledService() {
    PRESParticipant *p = participant();
    if (p == nullptr) return nullptr;
    EXPECT_EQ(1, enable(p)) << log_.text();
    PRESPsService *me = newService();
    if (me == nullptr) return nullptr;
    int failReason = 0;
    EXPECT_EQ(1, ops()->enable(ops(), &failReason, worker_)) << log_.text();
    return me;
  }
};

// Enabling makes the six protocol services once; a second call makes nothing more.
TEST_F(ServiceEnableTest, EnablingMakesTheSixProtocolServicesOnce) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  int failReason = 0;
  EXPECT_EQ(0, ops()->enable(ops(), &failReason, worker_)) << "the participant is not enabled";
  EXPECT_TRUE(log_.contains("!PRESParticipant_isEnabled(service->_participant)"));
  EXPECT_EQ(nullptr, me->_beReaderService);
  ASSERT_EQ(1, enable(participant_)) << log_.text();
  ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_)) << log_.text();
  EXPECT_EQ(1, me->_enabled.load());
  const void *made[] = {me->_beReaderService, me->_beWriterService, me->_srReaderService,
                        me->_srWriterService, me->_anonReaderService, me->_anonWriterService};
  for (const void *service : made) EXPECT_NE(nullptr, service);
  ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_));
  const void *again[] = {me->_beReaderService, me->_beWriterService, me->_srReaderService,
                         me->_srWriterService, me->_anonReaderService, me->_anonWriterService};
  EXPECT_EQ(0, std::memcmp(made, again, sizeof made)) << "the second call makes no service";
}

// A destination fan-out below 16 fails at the reliable writer service: the three services made
// before it stay (the deletion releases them), the three after it are not made, the service is
// not enabled.
TEST_F(ServiceEnableTest, AGatherMaximumOf15FailsAtTheReliableWriterService) {
  serviceProperty_.maxGatherDestinations = 15;
  ASSERT_NE(nullptr, participant());
  ASSERT_EQ(1, enable(participant_)) << log_.text();
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  int failReason = 0;
  EXPECT_EQ(0, ops()->enable(ops(), &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!create srw (strict reliable writer)")) << log_.text();
  EXPECT_NE(nullptr, me->_beReaderService);
  EXPECT_NE(nullptr, me->_beWriterService);
  EXPECT_NE(nullptr, me->_srReaderService);
  EXPECT_EQ(nullptr, me->_srWriterService);
  EXPECT_EQ(nullptr, me->_anonReaderService);
  EXPECT_EQ(nullptr, me->_anonWriterService);
  EXPECT_EQ(0, me->_enabled.load());
}

// Enabling every entity needs an enabled service; with no group it succeeds.
TEST_F(ServiceEnableTest, EnablingAllEntitiesNeedsAnEnabledService) {
  ASSERT_NE(nullptr, participant());
  ASSERT_EQ(1, enable(participant_));
  ASSERT_NE(nullptr, newService());
  int failReason = 0;
  EXPECT_EQ(0, ops()->enableAllEntities(ops(), &failReason, worker_));
  EXPECT_TRUE(log_.contains("!service->_enabled || !PRESParticipant_isEnabled(service->_participant)"));
  ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_));
  EXPECT_EQ(1, ops()->enableAllEntities(ops(), &failReason, worker_));
}

// The service listener replaces the former one; on an enabled service a listener with a mask
// posts exactly one notification (at once, every post its own event, carrying the mask), a null
// listener or a mask of 0 none; before the service is enabled nothing is posted.
TEST_F(ServiceEnableTest, TheServiceListenerPostsOneNotificationOnAnEnabledService) {
  ASSERT_NE(nullptr, participant());
  ASSERT_EQ(1, enable(participant_));
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  RecordingGenerator generator(participant_->facade);
  PRESPsServiceListener listener{};
  EXPECT_EQ(1, ops()->setServiceListener(ops(), &listener, 0x80));
  EXPECT_TRUE(generator.posts.empty()) << "a service that is not enabled notifies nobody";
  EXPECT_EQ(&listener, ops()->getServiceListener(ops()));
  int failReason = 0;
  ASSERT_EQ(1, ops()->enable(ops(), &failReason, worker_));

  struct Case {
    const PRESPsServiceListener *listener;
    PRESStatusKind mask;
    size_t posts;
  };
  for (const Case &c : {Case{&listener, 0x4080, 1}, Case{nullptr, 0x4080, 0}, Case{&listener, 0, 0}}) {
    generator.posts.clear();
    EXPECT_EQ(1, ops()->setServiceListener(ops(), c.listener, c.mask));
    ASSERT_EQ(c.posts, generator.posts.size()) << std::hex << c.mask;
    const PRESPsServiceListener *l = nullptr;
    PRESStatusKind mask = 1;
    PRESPsService_getServiceListenerAndMask(me, &l, &mask);
    EXPECT_EQ(c.listener, l);
    EXPECT_EQ(c.mask, mask);
    if (c.posts == 1) {
      const RecordingGenerator::Post &post = generator.posts[0];
      EXPECT_EQ(&me->eventListeners.notifyPsParticipantListener.base, post.listener);
      EXPECT_EQ(0, post.length) << "every notification is an event of its own";
      EXPECT_EQ(0, post.time.sec);
      EXPECT_EQ(0x4080u,
                PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyServiceListenerEventStorage>(&post.storage).mask);
    }
  }
  generator.posts.clear();
  generator.answer = 0;
  log_.clear();
  EXPECT_EQ(0, ops()->setServiceListener(ops(), &listener, 0x2));
  EXPECT_TRUE(log_.contains("!add event"));
  EXPECT_EQ(&listener, ops()->getServiceListener(ops())) << "the listener stays set when its event fails";
}

// The small getters and setters: configuration listeners, status listener, spin count, user
// group counts, and the two unregistration slots that only check their arguments.
TEST_F(ServiceEnableTest, TheGettersAndSettersKeepWhatTheyAreGiven) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  int local = 0, remote = 0;
  EXPECT_EQ(nullptr, ops()->getLocalEndpointConfigListener(ops()));
  EXPECT_EQ(1, ops()->setLocalEndpointConfigListener(ops(), &local, worker_));
  EXPECT_EQ(&local, ops()->getLocalEndpointConfigListener(ops()));
  EXPECT_EQ(nullptr, ops()->getRemoteEndpointConfigListener(ops()));
  EXPECT_EQ(1, ops()->setRemoteEndpointConfigListener(ops(), &remote, worker_));
  EXPECT_EQ(&remote, ops()->getRemoteEndpointConfigListener(ops()));
  EXPECT_EQ(1, ops()->setRemoteEndpointConfigListener(ops(), nullptr, worker_));
  EXPECT_EQ(nullptr, ops()->getRemoteEndpointConfigListener(ops()));
  EXPECT_EQ(0, ops()->setRemoteEndpointConfigListener(ops(), &remote, nullptr));
  EXPECT_TRUE(log_.contains("me == (0) || worker == (0)"));

  PRESPsServiceStatusListener status{};
  PRESPsService_setStatusListener(me, &status, worker_);
  EXPECT_EQ(&status, me->_statusListener.load());

  PRESPsService_setSpinPerMicrosecond(me, 42);
  PRESPsService_setSpinPerMicrosecond(me, 0);
  EXPECT_EQ(42u, me->spinPerMicrosecond.load()) << "a spin count of 0 keeps the previous value";

  EXPECT_EQ(0, PRESPsService_getUserGroupCount(me, 0));
  EXPECT_EQ(0, PRESPsService_getUserGroupCount(me, 3));
  me->_userWriterGroupCount = 2;
  me->_userReaderGroupCount = 5;
  EXPECT_EQ(2, PRESPsService_getUserGroupCount(me, 2));
  EXPECT_EQ(5, PRESPsService_getUserGroupCount(me, 1));
  me->_userWriterGroupCount = me->_userReaderGroupCount = 0;

  const MIGRtpsGuid guid = {{1, 2, 3}, 0x102};
  int word = 0;
  EXPECT_EQ(1, ops()->unregisterRemoteEndpoint(ops(), &word, &guid, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, word);
  EXPECT_EQ(0, ops()->unregisterRemoteEndpoint(ops(), &word, nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, word);
  EXPECT_EQ(1, ops()->unregisterMatchingRemoteEndpoints(ops(), &guid, worker_));
  EXPECT_EQ(0, ops()->unregisterMatchingRemoteEndpoints(ops(), &guid, nullptr));

  int failReason = 0;
  ASSERT_EQ(1, PRESPsService_lock(me, &failReason, nullptr, worker_));
  EXPECT_EQ(1, PRESPsService_unlock(me, &failReason, nullptr, worker_));
}

// The registry through the service lock: the built-in in-memory plug-in by its exact name only; a
// name in use or a plug-in object already registered is refused with 0x020D100B; a new plug-in
// is found under its name and destroyed with the service.
TEST_F(ServiceEnableTest, TheWriterHistoryRegistryKeepsOnePluginPerNameAndObject) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  ZOVA_WriterHistory_Plugin *memory =
      PRESPsService_getWriterHistoryPlugin(me, PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME, worker_);
  ASSERT_NE(nullptr, memory);
  EXPECT_EQ(nullptr, PRESPsService_getWriterHistoryPlugin(me, "DDS.data_writer.history.memory_plugin.builtin", worker_));
  EXPECT_TRUE(log_.contains("!getPlugin"));
  EXPECT_EQ(nullptr, PRESPsService_getWriterHistoryPlugin(me, PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME, worker_));

  int failReason = 0;
  EXPECT_EQ(0, PRESPsService_registerWriterHistoryPlugin(me, &failReason, "another.name", memory, worker_));
  EXPECT_EQ(PRES_RETCODE_ALREADY_EXISTS, failReason);
  EXPECT_TRUE(log_.contains("The writer history plugin object has already been registered"));

  ZOVA_WriterHistory_Plugin *fresh = nullptr;
  ASSERT_EQ(0, ZOVA_WriterHistory_MemoryPlugin_create(&fresh));
  log_.clear();
  EXPECT_EQ(0, PRESPsService_registerWriterHistoryPlugin(me, &failReason, PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME,
                                                         fresh, worker_));
  EXPECT_EQ(PRES_RETCODE_ALREADY_EXISTS, failReason);
  EXPECT_TRUE(log_.contains("A writer history plugin with the same name has already been registered"));
  EXPECT_TRUE(log_.contains("!registerWriterHistoryPlugin"));
  EXPECT_EQ(1, PRESPsService_registerWriterHistoryPlugin(me, &failReason, "my.history", fresh, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(fresh, PRESPsService_getWriterHistoryPlugin(me, "my.history", worker_));
}

// Which built-in plug-ins a participant's properties ask for: none, the database plug-in by name,
// or by its data source. A service asked for the database history holds it from its creation
// (odbc_history_registration_test covers what the plug-in is given).
TEST_F(ServiceEnableTest, TheParticipantPropertiesChooseTheBuiltinPlugins) {
  struct Case {
    const char *name;
    const char *value;  // null: no property
    bool odbc;          // the database history registered
  };
  for (const Case &c :
       {Case{"", nullptr, false}, Case{"dds.data_writer.history.plugin_name", "dds.data_writer.history.memory_plugin.builtin", false},
        Case{"dds.data_writer.history.plugin_name", "dds.data_writer.history.odbc_plugin.builtin", true},
        Case{"dds.data_writer.history.odbc_plugin.builtin.dsn", "korvane", true}}) {
    log_.clear();
    Properties props{{c.name, c.value != nullptr ? c.value : ""}};
    property_.parameter.properties = c.value != nullptr ? props.policy : PRESPropertyQosPolicy{};
    ASSERT_NE(nullptr, participant());
    const PRESPsServiceDescription d = description();
    service_ = PRESPsService_new(&d, worker_);
    ASSERT_NE(nullptr, service_) << c.name << "\n" << log_.text();
    EXPECT_NE(nullptr, PRESPsService_getWriterHistoryPlugin(service_, PRES_PS_WRITER_HISTORY_MEMORY_PLUGIN_NAME, worker_));
    EXPECT_EQ(c.odbc, PRESPsWriterHistoryPluginList_getPlugin(&service_->_writerHistoryPluginList,
                                                              PRES_PS_WRITER_HISTORY_ODBC_PLUGIN_NAME) != nullptr)
        << c.name;
    deleteService();
    destroy(participant_);
    participant_ = nullptr;
  }
}

// The buffers of locator-filter sequences: the property's buffer holds the name, then the entries,
// then their expressions; each sequence takes one pool buffer and gives it back empty.
TEST_F(ServiceEnableTest, LocatorFilterSequencesTakeOnePoolBufferEach) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  PRESLocatorFilterQosProperty property{};
  REDAFastBufferPool *pool = me->pools.writerLocatorFilterPropertyBufferPool;
  ASSERT_EQ(1, PRESPsService_getBufferForSequenceLocatorFilterProperty(&property, pool, 3, 10));
  EXPECT_EQ(3u, property._seq_maximum);
  EXPECT_EQ(0u, property._seq_length);
  EXPECT_EQ(reinterpret_cast<char *>(property._seq_buffer), property._filter_name + 256);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(property._seq_buffer + 3), property._data_buffer);
  EXPECT_EQ(33u, property._data_maximum) << "three expressions of ten characters and their terminators";
  EXPECT_EQ(0, PRESPsService_getBufferForSequenceLocatorFilterProperty(&property, pool, 3, 10))
      << "a sequence that has a buffer is refused";
  EXPECT_EQ(1, PRESPsService_returnBufferFromSequenceLocatorFilterProperty(&property, pool));
  EXPECT_EQ(nullptr, property._seq_buffer);
  EXPECT_EQ(0u, property._seq_maximum);
  EXPECT_EQ(0, PRESPsService_returnBufferFromSequenceLocatorFilterProperty(&property, pool));
  // The pool's buffers hold the service's own limits: four channels of 64 characters fit, five not.
  EXPECT_EQ(1, PRESPsService_getBufferForSequenceLocatorFilterProperty(&property, pool, 4, 64));
  EXPECT_EQ(1, PRESPsService_returnBufferFromSequenceLocatorFilterProperty(&property, pool));
  EXPECT_EQ(0, PRESPsService_getBufferForSequenceLocatorFilterProperty(&property, pool, 5, 64));

  PRESSequenceLocatorFilterPolicy policy{};
  ASSERT_EQ(1, PRESPsService_getBufferForSequenceLocatorFilterPolicy(&policy, me->pools.writerLocatorFilterPolicyBufferPool, 4));
  EXPECT_EQ(4u, policy._seq_maximum);
  EXPECT_EQ(1, PRESPsService_returnBufferFromSequenceLocatorFilterPolicy(&policy, me->pools.writerLocatorFilterPolicyBufferPool));
  EXPECT_EQ(nullptr, policy._seq_buffer);

  PRESSequenceLocatorFilterMatchStatus status{};
  ASSERT_EQ(1, PRESPsService_getBufferForSequenceLocatorFilterMatchStatus(&status, me->pools.locatorFilterMatchStatusBufferPool, 4));
  EXPECT_EQ(4u, status._maximum);
  EXPECT_EQ(1, PRESPsService_returnBufferFromSequenceLocatorFilterMatchStatus(&status, me->pools.locatorFilterMatchStatusBufferPool));
  EXPECT_EQ(nullptr, status._buffer);
}

}  // namespace
}  // namespace korvane::test
