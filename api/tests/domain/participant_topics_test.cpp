// A participant's topics over a participant made of its sub-modules, on a test block of ports and
// the loopback interface only: creation and its argument and name rules, deletion with the find
// references, a find that waits for another thread's enable, topics made on demand on a disabled
// participant, the listing into loaned and owning sequences, the description accessors and the
// topic record's user-object layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/builtin/builtin_entities.h"
#include "api/builtin/topic_builtin_topic.h"
#include "api/domain/participant_topics.h"
#include "api/domain/topic.h"
#include "api/domain/topic_description.h"
#include "api/tests/api_log_capture.h"
#include "containers/logger.h"
#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/participant_topics_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/topics/participant_local_topics.h"
#include "presentation/participant/topics/topic.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// Drives the C topic API against a participant that the fixture assembles and reads the results
// back through look-ups, captured log text and, where the API shows too little, the presentation
// layer beneath. The worker and presentation participant for those deeper reads come from
// sides_.back(), the participant made last. Callbacks that get no usable context reach their
// record through the globals g_lineDevice and g_hooks, so such a global is set before the callback
// is installed and cleared after it is removed. Topics are reference counted: creation, a find and
// an on-demand request each cost one deletion, a plain look-up none.
constexpr const char *kType = kTopicTestType;

// The lines the middleware logs while run runs, each with its context prefix.
struct LineDevice {
  // Value-initialized, so the device fields that contextLines does not set have defined contents
  // when the logger takes the device.
  ADVLOGLoggerDevice device{};
  std::string lines;
};
// The capture that lineWrite appends to. It is set just while contextLines runs and has no lock,
// so one capture at a time can be active.
LineDevice *g_lineDevice = nullptr;
// Appends one message to the current capture. It dereferences g_lineDevice without a check, so the
// device must not stay installed once that pointer is cleared.
void lineWrite(ADVLOGLoggerDevice *, REDAWorker *, const ADVLOGMessageInfo *message) {
  g_lineDevice->lines += message->_text;
  g_lineDevice->lines += "\n";
}
// Installs a local device, opens the log masks, runs the callback and takes the set-up down again
// before handing back the text. The bitmaps, the output functions and the device are undone in the
// reverse of the order they were set.
std::string contextLines(REDAWorker *worker, const std::function<void()> &run) {
  LineDevice d;
  d.device._kind = -1;  // the caller's own device, not one of the logger's pool
  d.device._write = lineWrite;
  // Must come before the device is installed: from then on a logged line may call lineWrite, which
  // follows this pointer.
  g_lineDevice = &d;
  EXPECT_EQ(ADVLOGLogger_setDevice(0, &d.device, worker, 1), 1);
  ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_CONTEXT, worker, 1);
  ADVLOGLogger_installOutputFunctions();
  // The current bitmaps are read first so that the same values can be put back after the run; the
  // wide-open setting would otherwise stay on for later tests.
  uint32_t submodules = 0;
  uint32_t levels = 0;
  DDS_Log_get_bitmaps(&submodules, &levels);
  // All 32 bits are set in both masks, so no submodule and no level filters a line out while run
  // executes.
  DDS_Log_set_bitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
  run();
  DDS_Log_set_bitmaps(submodules, levels);
  ADVLOGLogger_uninstallOutputFunctions();
  // The logger holds a pointer to a device on this stack frame, so it is detached before
  // g_lineDevice is cleared and before d ends with the function.
  ADVLOGLogger_setDevice(0, nullptr, worker, 1);
  g_lineDevice = nullptr;
  return d.lines;
}


// The topic, its description and its entity are three addresses of one object. The conversions are
// checked in both directions, so a wrong offset in either would show as a different pointer.
TEST_F(ParticipantTopicsTest, ATopicIsReachedFromItsThreeAddressesAndGoesWithItsDeletion) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = create(p, "Lot");
  ASSERT_NE(topic, nullptr);
  DDS_TopicDescription *description = DDS_Topic_as_topicdescription(topic);
  DDS_Entity *entity = DDS_Topic_as_entity(topic);
  EXPECT_EQ(DDS_Topic_narrow(description), topic);
  EXPECT_EQ(DDS_Topic_narrow_from_entity(entity), topic);
  EXPECT_EQ(DDS_Entity_get_entity_kind(entity), DDS_TOPIC_ENTITY_KIND);
  EXPECT_STREQ(DDS_TopicDescription_get_name(description), "Lot");
  EXPECT_STREQ(DDS_TopicDescription_get_type_name(description), kType);
  EXPECT_EQ(DDS_TopicDescription_get_participant(description), p);
  // Starts at a value other than the expected kind, so the check below cannot pass on a variable
  // that the call left untouched.
  DDS_Long keyKind = -1;
  EXPECT_EQ(DDS_TopicDescription_get_key_kind(description, &keyKind), DDS_RETCODE_OK);
  EXPECT_EQ(keyKind, PRES_TYPEPLUGIN_USER_KEY);
  // A disabled participant's topics stay disabled, and enabling one is refused.
  EXPECT_FALSE(DDS_Entity_is_enabled(entity));
  {
    ApiLogCapture log;
    // The refusal comes from the participant's state, since make() leaves it disabled. The topic
    // itself survives, as the look-up further down shows.
    EXPECT_EQ(DDS_Entity_enable(entity), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_TRUE(log.contains("parent participant is not enabled")) << log.text();
  }
  // Unlike a find, a look-up adds no reference: the single deletion that follows is enough to make
  // the name disappear.
  EXPECT_EQ(lookup(p, "Lot"), topic);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "Lot"), nullptr);
  // The name is free again.
  DDS_Topic *again = create(p, "Lot");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, again), DDS_RETCODE_OK);
}

// Runs one table of refused creations, then checks that none of them left a topic behind, and ends
// on the longest name that is accepted.
TEST_F(ParticipantTopicsTest, CreationRefusesBadNamesAndArguments) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  // The two name lengths sit on either side of the limit: 255 characters pass, 256 are refused.
  const std::string name255(255, 'n');
  const std::string name256(256, 'n');
  const std::string type256(256, 't');
  // One refused call for each row: what labels the row in a failure message, the next three fields
  // are the arguments, and message is the text the log must contain.
  struct Case {
    const char *what;
    const char *name;
    const char *type;
    const DDS_TopicQos *qos;
    // The expected text tells the refusals apart. A null type is reported like an unregistered
    // one, with "!type registered", while a type name of 256 characters is a bad parameter.
    const char *message;
  } cases[] = {
      {"256-character name", name256.c_str(), kType, &topicQos_, "Bad parameter: topic_name"},
      {"null name", nullptr, kType, &topicQos_, "Bad parameter: topic_name"},
      {"256-character type", "T", type256.c_str(), &topicQos_, "Bad parameter: type_name"},
      {"null qos", "T", kType, nullptr, "Bad parameter: qos"},
      {"built-in name", "DCPSTopic", kType, &topicQos_, "reserved topic name: DCPSTopic"},
      {"built-in name", "DCPSParticipant", kType, &topicQos_, "reserved topic name: DCPSParticipant"},
      {"unregistered type", "T", "NoSuchType", &topicQos_, "!type registered"},
      {"null type", "T", nullptr, &topicQos_, "!type registered"},
  };
  for (const Case &c : cases) {
    // A fresh capture for each row, so that a message logged for an earlier row cannot satisfy
    // this one.
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_topic(p, c.name, c.type, c.qos, nullptr, DDS_STATUS_MASK_NONE), nullptr)
        << c.what;
    EXPECT_TRUE(log.contains(c.message)) << c.what << ": " << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_create_topic(nullptr, "T", kType, &topicQos_, nullptr, DDS_STATUS_MASK_NONE),
            nullptr);
  {
    // A null name shows as an empty context entry, never as a null string.
    const std::string lines = contextLines(sides_.back()->worker(), [&] {
      EXPECT_EQ(DDS_DomainParticipant_create_topic(p, nullptr, kType, &topicQos_, nullptr, DDS_STATUS_MASK_NONE),
                nullptr);
    });
    // The bracket straight after "T=" shows that the entry is present and empty. The check for
    // "(null)" alone would also pass if no context had been logged at all.
    EXPECT_NE(lines.find("CREATE Topic|T=]"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("(null)"), std::string::npos) << lines;
  }
  DDS_TopicSeq topics;
  ASSERT_EQ(DDS_DomainParticipant_get_topics(p, &topics), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_TopicSeq_get_length(&topics), 0) << "a refused creation leaves no topic";

  // 255 characters are accepted; a second topic of one name is refused.
  DDS_Topic *longest = create(p, name255.c_str());
  ASSERT_NE(longest, nullptr);
  EXPECT_STREQ(DDS_TopicDescription_get_name(DDS_Topic_as_topicdescription(longest)), name255.c_str());
  {
    ApiLogCapture log;
    // The first topic of this name still exists, so the creation fails on the duplicate and not on
    // the length, which was accepted just before.
    EXPECT_EQ(create(p, name255.c_str()), nullptr);
    EXPECT_TRUE(log.contains("!create topic")) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, longest), DDS_RETCODE_OK);
  // The listing made this sequence allocate its own storage, or may have, so it is finalized by
  // hand at the end.
  DDS_TopicSeq_finalize(&topics);
}

// Counts references through a topic's life: the creation and two finds make three, so the topic
// stays through two deletions and goes with the third.
TEST_F(ParticipantTopicsTest, EachFindIsGivenBackByOneDeletionBeforeTheTopicGoes) {
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = create(p, "Found");
  ASSERT_NE(topic, nullptr);
  EXPECT_TRUE(DDS_Entity_is_enabled(DDS_Topic_as_entity(topic))) << "created entities are enabled by default";
  // Its key: the participant's prefix, then an object id of the application-topic kind 0x0A.
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_Topic_get_builtin_topic_key(topic, &key), DDS_RETCODE_OK);
  EXPECT_EQ(key.value[0], p->_guid[0]);
  EXPECT_EQ(key.value[1], p->_guid[1]);
  EXPECT_EQ(key.value[2], p->_guid[2]);
  // The low byte of the last key word holds the kind, so the mask drops the upper 24 bits, which
  // differ from topic to topic.
  EXPECT_EQ(key.value[3] & 0xFFu, 0x0Au);
  EXPECT_EQ(DDS_Topic_get_builtin_topic_key(topic, nullptr), DDS_RETCODE_BAD_PARAMETER);
  // A zero timeout is enough here because the topic was enabled at its creation, so a find has
  // nothing to wait for.
  const DDS_Duration_t zero = {0, 0};
  EXPECT_EQ(DDS_DomainParticipant_find_topic(p, "Found", &zero), topic);
  EXPECT_EQ(DDS_DomainParticipant_find_topic_w_type_name(p, "Found", kType, &zero), topic);
  // References go from 3 to 2 here, then to 1, then to 0. The look-ups in between return the topic
  // without changing that count.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(p, "Found"), topic);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(p, "Found"), topic);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(p, "Found"), nullptr);
}

TEST_F(ParticipantTopicsTest, AWaitingFindIsReleasedByAnotherThreadsEnableAndAMissingNameTimesOut) {
  // Has to be set before makeEnabled(), which creates the participant from qos_. With it off, a
  // topic created on an enabled participant stays disabled until it is enabled explicitly.
  qos_.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = create(p, "Late");
  ASSERT_NE(topic, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(DDS_Topic_as_entity(topic)));
  const DDS_Duration_t zero = {0, 0};
  // The name exists, but a find looks for an enabled topic, so with no time to wait it returns
  // null and adds no reference.
  EXPECT_EQ(DDS_DomainParticipant_find_topic(p, "Late", &zero), nullptr) << "a disabled topic is not found";

  // Written by the finder thread and read by this one, hence atomic. The result is stored before
  // done, so a reader that sees done also sees the result.
  std::atomic<DDS_Topic *> found{nullptr};
  std::atomic<bool> done{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread finder([&] {
    const DDS_Duration_t twoSeconds = {2, 0};
    found = DDS_DomainParticipant_find_topic(p, "Late", &twoSeconds);
    done = true;
  });
  // Far shorter than the finder's two seconds, so a find that is waiting cannot have timed out by
  // the time done is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load()) << "the find waits";
  // Succeeds here, unlike in the first test, because the parent participant is enabled. This is
  // the event that releases the waiting find.
  EXPECT_EQ(DDS_Entity_enable(DDS_Topic_as_entity(topic)), DDS_RETCODE_OK);
  finder.join();
  EXPECT_EQ(found.load(), topic);
  // The clock started before the thread, and the 200 ms sleep is included. A find that ran to its
  // timeout would end at 2000 ms or later, so staying below 1800 ms shows that the enable woke it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));

  const DDS_Duration_t short_ = {0, 300000000};
  const auto missingStart = std::chrono::steady_clock::now();
  EXPECT_EQ(DDS_DomainParticipant_find_topic(p, "Missing", &short_), nullptr);
  // The lower bound is 10 ms under the 300 ms timeout, which leaves room for clock granularity
  // while still showing that the find waited for a name that does not appear.
  EXPECT_GE(std::chrono::steady_clock::now() - missingStart, std::chrono::milliseconds(290));

  // The found reference, then the topic.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(p, "Late"), nullptr);
}

TEST_F(ParticipantTopicsTest, FindArgumentsAndADisabledParticipant) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  const DDS_Duration_t zero = {0, 0};
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_find_topic(p, "T", &zero), nullptr);
    EXPECT_TRUE(log.contains("not enabled")) << log.text();
  }
  const std::string name256(256, 'n');
  // This capture lasts to the end of the test. The participant is still disabled, so the messages
  // below show that a bad name or timeout is reported even then.
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_find_topic(p, name256.c_str(), &zero), nullptr);
  EXPECT_TRUE(log.contains("Bad parameter: topic_name")) << log.text();
  EXPECT_EQ(DDS_DomainParticipant_find_topic(p, "T", nullptr), nullptr);
  EXPECT_TRUE(log.contains("Bad parameter: timeout")) << log.text();
  EXPECT_EQ(DDS_DomainParticipant_find_topic(nullptr, "T", &zero), nullptr);
}

// The first request makes the topic and the later ones return it. Both flags are outputs that the
// caller reads to learn whether a topic was made and whether it still has to be enabled.
TEST_F(ParticipantTopicsTest, TopicOnDemandTwiceOnADisabledParticipantHandsOutTheSameTopic) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_Boolean created = DDS_BOOLEAN_FALSE;
  // Starts as true, the opposite of what is expected, so that the check proves the call wrote it.
  DDS_Boolean needEnable = DDS_BOOLEAN_TRUE;
  DDS_Topic *first =
      DDS_DomainParticipant_check_and_create_topic_if_no_existI(p, &created, &needEnable, "OnDemand", kType);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(created);
  EXPECT_FALSE(needEnable) << "a disabled participant enables nothing";
  DDS_Topic *second =
      DDS_DomainParticipant_check_and_create_topic_if_no_existI(p, &created, &needEnable, "OnDemand", kType);
  EXPECT_EQ(second, first);
  // The flag was left true by the first call, so false here means that the second call wrote it
  // again.
  EXPECT_FALSE(created);
  EXPECT_EQ(DDS_DomainParticipant_check_create_and_enable_topic_if_no_existI(p, "OnDemand", kType), first);
  // Two references were handed out on top of the creation: three deletions in all.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, first), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, first), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(p, "OnDemand"), first);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, first), DDS_RETCODE_OK);
  EXPECT_EQ(lookup(p, "OnDemand"), nullptr);
  ApiLogCapture log;
  // A null type name is a bad parameter here, whereas the ordinary creation reports it as an
  // unregistered type.
  EXPECT_EQ(DDS_DomainParticipant_check_and_create_topic_if_no_existI(p, nullptr, nullptr, "X", nullptr), nullptr);
  EXPECT_TRUE(log.contains("Bad parameter: type_name")) << log.text();
}

// The two kinds of sequence behave differently when space runs out: an owning one allocates more,
// a loaned one is limited to the caller's buffer and the call reports an error after filling it.
TEST_F(ParticipantTopicsTest, ListingFillsALoanedSequenceAsFarAsItGoesAndGrowsAnOwningOne) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_Topic *made[3] = {create(p, "A"), create(p, "B"), create(p, "C")};
  for (DDS_Topic *t : made) ASSERT_NE(t, nullptr);
  // Set on the shared topicQos_ after A, B and C have been made, so that only the fourth topic
  // carries the mark.
  topicQos_.protocol.vendor_specific_entity = DDS_BOOLEAN_TRUE;
  DDS_Topic *vendor = create(p, "Vendor");
  ASSERT_NE(vendor, nullptr);

  DDS_TopicSeq owning;
  ASSERT_EQ(DDS_DomainParticipant_get_topics(p, &owning), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_TopicSeq_get_length(&owning), 3) << "vendor-specific topics are not listed";
  std::vector<DDS_Topic *> listed;
  for (DDS_Long i = 0; i < 3; ++i) listed.push_back(*DDS_TopicSeq_get_reference(&owning, i));
  // Membership is checked rather than position, since the listing's order is not something the
  // test relies on.
  for (DDS_Topic *t : made) EXPECT_NE(std::find(listed.begin(), listed.end(), t), listed.end());

  DDS_Topic *buffer[2] = {};
  DDS_TopicSeq loaned;
  // Length 0 with a maximum of 2: the sequence starts empty and has two slots for three listable
  // topics.
  ASSERT_TRUE(DDS_TopicSeq_loan_contiguous(&loaned, buffer, 0, 2));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_topics(p, &loaned), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("sequence out of space")) << log.text();
  }
  // Of the three topics two fit, so the length is 2 although the call returned an error. A caller
  // can still use what was written.
  EXPECT_EQ(DDS_TopicSeq_get_length(&loaned), 2);
  EXPECT_NE(buffer[0], nullptr);
  EXPECT_NE(buffer[1], nullptr);
  // The buffer is a local array that the sequence does not own, so the loan is ended before either
  // of them goes out of scope.
  EXPECT_TRUE(DDS_TopicSeq_unloan(&loaned));
  EXPECT_EQ(DDS_DomainParticipant_get_topics(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_topics(nullptr, &owning), DDS_RETCODE_BAD_PARAMETER);
  DDS_TopicSeq_finalize(&owning);
  for (DDS_Topic *t : made) EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, t), DDS_RETCODE_OK);
  // The listing leaves this topic out, so its pointer has to be kept from the creation to delete
  // it.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, vendor), DDS_RETCODE_OK);
}

TEST_F(ParticipantTopicsTest, DeletionOfANullTopicOrOneOfAnotherParticipant) {
  DDS_DomainParticipant *first = make();
  // Both participants come from the same qos_ and port block. Its participant_id of -1 lets each
  // creation choose its own index.
  DDS_DomainParticipant *second = make();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  DDS_Topic *topic = create(first, "Mine");
  ASSERT_NE(topic, nullptr);
  // Deleting null counts as success and does nothing, while a topic of another participant is
  // refused with its owner's topic left in place.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(first, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(second, topic), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(lookup(first, "Mine"), topic);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(first, topic), DDS_RETCODE_OK);
}

// The factory's creation hooks: a before hook that stores a failure stops the creation, and the
// after hook still sees the null topic and the failure.
struct HookRecord {
  int before = 0;
  int after = 0;
  DDS_ReturnCode_t afterResult = DDS_RETCODE_OK;
  // A non-null marker, so that finding null afterwards proves that the after hook ran and stored
  // it.
  void *afterTopic = reinterpret_cast<void *>(1);
  // What the before hook reports as its result: OK lets the creation go on, any other code used
  // here stops it.
  DDS_ReturnCode_t veto = DDS_RETCODE_OK;
};
// The record the installed hooks write to. Both dereference it unchecked, so it must point to a
// live record for as long as either is installed.
HookRecord *g_hooks = nullptr;
void *beforeTopicCreated(void *, void *, DDS_StatusMask *, DDS_ReturnCode_t *retcode, void *) {
  ++g_hooks->before;
  *retcode = g_hooks->veto;
  // The factory passes this return value on to the after hook, which checks that the same pointer
  // arrives.
  return g_hooks;
}
// Runs for stopped creations as well as for successful ones, so topic may be null here.
void afterTopicCreated(void *topic, DDS_ReturnCode_t retcode, void *beforeValue, void *) {
  ++g_hooks->after;
  EXPECT_EQ(beforeValue, g_hooks);
  g_hooks->afterResult = retcode;
  g_hooks->afterTopic = topic;
}

TEST_F(ParticipantTopicsTest, ABeforeCreateHookThatStoresAFailureStopsTheCreation) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  HookRecord record;
  g_hooks = &record;
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(hooks, nullptr);
  // The slots are atomics on the factory's listener, so the hooks apply to topics created through
  // this factory until null is stored again.
  hooks->on_before_topic_created.store(&beforeTopicCreated);
  hooks->on_after_topic_created.store(&afterTopicCreated);
  record.veto = DDS_RETCODE_ERROR;
  {
    ApiLogCapture log;
    EXPECT_EQ(create(p, "Vetoed"), nullptr);
    EXPECT_TRUE(log.contains("!create topic")) << log.text();
  }
  EXPECT_EQ(record.before, 1);
  EXPECT_EQ(record.after, 1);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_ERROR);
  EXPECT_EQ(record.afterTopic, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "Vetoed"), nullptr);
  // The same hooks stay installed and just the stored result changes, so the success below is due
  // to that result alone.
  record.veto = DDS_RETCODE_OK;
  DDS_Topic *topic = create(p, "Allowed");
  EXPECT_NE(topic, nullptr);
  EXPECT_EQ(record.afterTopic, topic);
  EXPECT_EQ(record.afterResult, DDS_RETCODE_OK);
  // The slots are emptied before g_hooks, and both before record goes out of scope; a topic
  // created in between would otherwise make a hook follow a dead pointer.
  hooks->on_before_topic_created.store(nullptr);
  hooks->on_after_topic_created.store(nullptr);
  g_hooks = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
}

TEST_F(ParticipantTopicsTest, TheTopicRecordAndItsUserObjectAreAlignedForEverySetting) {
  // Each row pairs a setting with the alignment the whole record needs: the larger of the topic's
  // own and the user object's. With size 0 there is no user object, so {0, 64} still yields the
  // topic's own alignment.
  struct Case {
    DDS_Long size;
    DDS_Long alignment;
    DDS_Long wantAlignment;
  } cases[] = {
      {0, 0, static_cast<DDS_Long>(alignof(DDS_Topic))},  {0, 64, static_cast<DDS_Long>(alignof(DDS_Topic))},
      {4, 2, static_cast<DDS_Long>(alignof(DDS_Topic))},  {4, 4, static_cast<DDS_Long>(alignof(DDS_Topic))},
      {8, 16, 16},                                         {1, 128, 128},
  };
  for (const Case &c : cases) {
    const DDS_UserObjectSettings_t settings = {c.size, c.alignment};
    EXPECT_EQ(DDS_Topic_calculate_user_object_alignmentI(&settings), c.wantAlignment) << c.size << "/" << c.alignment;
    // The topic's size is rounded up to the user object's alignment and the object's size is
    // added. For a topic of 200 bytes, say, {1, 128} would give 256 + 1 = 257, and any row with
    // size 0 would give 200.
    const DDS_Long want = c.size <= 0 ? static_cast<DDS_Long>(sizeof(DDS_Topic))
                                      : static_cast<DDS_Long>(REDA_alignSize(sizeof(DDS_Topic), c.alignment) + c.size);
    EXPECT_EQ(DDS_Topic_calculate_user_object_sizeI(&settings), want) << c.size << "/" << c.alignment;
  }
  // A topic with an 8-byte user object aligned to 16: the record at its own alignment, the user
  // object after it at 16.
  qos_.user_object.topic_user_object = {8, 16};
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = create(p, "Aligned");
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(topic) % alignof(DDS_Topic), 0u);
  void *userObject = DDS_Entity_get_user_objectI(DDS_Topic_as_entity(topic));
  ASSERT_NE(userObject, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(userObject) % 16, 0u);
  // The distance between the two addresses must equal the offset used in the size calculation
  // above, otherwise the user object would run past the end of the record.
  EXPECT_EQ(static_cast<char *>(userObject) - reinterpret_cast<char *>(topic),
            static_cast<std::ptrdiff_t>(REDA_alignSize(sizeof(DDS_Topic), 16)));
  EXPECT_EQ(DDS_TopicDescription_get_user_objectI(DDS_Topic_as_topicdescription(topic)), userObject);
  // Writes all 8 bytes that the setting asked for, so the area must really belong to the record
  // that is deleted next.
  std::memset(userObject, 0xA5, 8);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
}

// The reliability kind the presentation topic was given (1 best effort, 2 reliable).
int32_t presentationReliability(DDS_Topic *topic, REDAWorker *worker) {
  // Value-initialized because a failed read does not stop the function: the kind returned is then
  // a defined value rather than an indeterminate one.
  PRESTopicProperty property{};
  EXPECT_TRUE(PRESTopic_getProperty(static_cast<PRESTopic *>(DDS_Topic_as_topicdescription(topic)->_presentationTopic),
                                    &property, worker));
  return property.immutable_part.reliability.kind;
}

TEST_F(ParticipantTopicsTest, ATopicTakesItsQosFromANamedProfileOrTheParticipantsDefaultOne) {
  ProfileDirectory profiles;
  ASSERT_TRUE(profiles.ready());
  profiles.write(R"(<dds>
  <qos_library name="TopicLib">
    <qos_profile name="Reliable">
      <topic_qos topic_filter="Lot*"><reliability><kind>RELIABLE_RELIABILITY_QOS</kind></reliability></topic_qos>
    </qos_profile>
  </qos_library>
</dds>
)");
  // The profile text has to be written first: the creations below look the profile up in what this
  // reload has read.
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  REDAWorker *worker = sides_.back()->worker();
  // The element's filter takes "LotState"; another name falls back to the topic defaults.
  DDS_Topic *matched = DDS_DomainParticipant_create_topic_with_profile(p, "LotState", kType, "TopicLib", "Reliable",
                                                                       nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(matched, nullptr);
  EXPECT_EQ(presentationReliability(matched, worker), 2);
  DDS_Topic *other = DDS_DomainParticipant_create_topic_with_profile(p, "Other", kType, "TopicLib", "Reliable",
                                                                     nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(other, nullptr);
  // "Other" does not match the filter "Lot*", so the profile is found but its RELIABLE setting
  // does not apply and the default, best effort, remains.
  EXPECT_EQ(presentationReliability(other, worker), 1);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_create_topic_with_profile(p, "LotX", kType, "TopicLib", "Nope", nullptr,
                                                              DDS_STATUS_MASK_NONE),
              nullptr);
    EXPECT_TRUE(log.contains("Profile 'TopicLib::Nope' not found")) << log.text();
    // Null names are an error at this point because the participant has no default profile yet.
    // The same call form succeeds further down, once one is set.
    EXPECT_EQ(DDS_DomainParticipant_create_topic_with_profile(p, "LotX", kType, nullptr, nullptr, nullptr,
                                                              DDS_STATUS_MASK_NONE),
              nullptr);
    EXPECT_TRUE(log.contains("ERROR: profile not found")) << log.text();
  }
  // The participant's default profile stands in for missing names.
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(p, "TopicLib", "Reliable"), DDS_RETCODE_OK);
  // With both names null the default profile is used, and "LotDefault" still has to match its
  // filter to come out reliable.
  DDS_Topic *byDefault = DDS_DomainParticipant_create_topic_with_profile(p, "LotDefault", kType, nullptr, nullptr,
                                                                         nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(byDefault, nullptr);
  EXPECT_EQ(presentationReliability(byDefault, worker), 2);
  for (DDS_Topic *t : {matched, other, byDefault}) EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, t), DDS_RETCODE_OK);
  // Null names clear the default profile again, before the profiles it refers to are unloaded.
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(p, nullptr, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_unload_profiles(factory_), DDS_RETCODE_OK);
}

// Lets a unique_ptr release a plugin through the delete function that belongs to the call that
// made it.
struct TopicDataPluginDeleter {
  void operator()(PRESTypePlugin *p) const { DDS_TopicBuiltinTopicDataPlugin_delete(p); }
};

TEST_F(ParticipantTopicsTest, ABuiltinTopicIsMadeByItsFirstLookupAndInternalNamesAreRefused) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  std::unique_ptr<PRESTypePlugin, TopicDataPluginDeleter> plugin(DDS_TopicBuiltinTopicDataPlugin_new());
  ASSERT_NE(plugin, nullptr);
  const char *typeName = DDS_Builtin_get_type_nameI("DCPSTopic");
  ASSERT_NE(typeName, nullptr);
  int failReason = 0;
  // The fixture's participant is put together without the built-in types, so the type must be
  // registered by hand before the look-up can make a topic of it.
  ASSERT_EQ(1, PRESParticipant_registerType(sides_.back()->presentationParticipant(), &failReason, plugin.get(),
                                            typeName, nullptr, sides_.back()->worker()));
  // This reads the built-in table alone and makes nothing, so null shows that no topic exists
  // before the first look-up by name.
  EXPECT_EQ(DDS_Builtin_lookup_topicI(&p->_builtin, "DCPSTopic"), nullptr);
  DDS_TopicDescription *first = DDS_DomainParticipant_lookup_topicdescription(p, "DCPSTopic");
  ASSERT_NE(first, nullptr);
  DDS_Topic *topic = DDS_Topic_narrow(first);
  ASSERT_NE(topic, nullptr);
  // The look-up made the topic and stored it in the table, which is why the next look-up returns
  // the same pointer instead of making another.
  EXPECT_EQ(DDS_Builtin_lookup_topicI(&p->_builtin, "DCPSTopic"), topic);
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "DCPSTopic"), first) << "one built-in topic per name";
  EXPECT_STREQ(DDS_TopicDescription_get_type_name(first), typeName);
  // Built-in topics (kind 0x3F) are not the application's: the listing leaves them out.
  DDS_TopicSeq topics;
  ASSERT_EQ(DDS_DomainParticipant_get_topics(p, &topics), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_TopicSeq_get_length(&topics), 0);
  DDS_TopicSeq_finalize(&topics);
  for (const char *internal : {"DISCParticipant", "PRESServiceRequest"}) {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, internal), nullptr) << internal;
    EXPECT_TRUE(log.contains(std::string("reserved topic name: ") + internal)) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  // The test empties the table's entry itself, so that nothing later can get the deleted topic
  // from it.
  DDS_Builtin_set_topicI(&p->_builtin, nullptr, "DCPSTopic");
}

// The object interface's finalize record: its function gets the topic's user object when the
// presentation participant releases the topic's record, for application topics only.
struct FinalizeCalls {
  // Keeps every pointer it is given, so the test can check both how often the function ran and
  // with what.
  std::vector<void *> userObjects;
};
void recordFinalize(void *data, void *userObject, REDAWorker *) {
  static_cast<FinalizeCalls *>(data)->userObjects.push_back(userObject);
}

TEST_F(ParticipantTopicsTest, ADestroyedTopicHandsItsUserObjectToTheFinalizeRecord) {
  ASSERT_EQ(factory_->_serviceFinalizeListeners.topic.finalize, &DDS_Topic_finalize_wrapperI);
  // The finalize function writes here through a plain pointer, so the participant has to be
  // destroyed inside this test, while this local still exists.
  FinalizeCalls calls;
  DDS_WrapperFinalizeListener record{};
  record.topic = {&recordFinalize, &calls};
  // Set before the participant is made and withdrawn right after. The call still arrives when the
  // topic's record goes, which shows that the participant took the record up at its creation.
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, &record);
  // Gives the topic a user object, so that there is an address to compare with the one reported.
  qos_.user_object.topic_user_object = {8, 8};
  DDS_DomainParticipant *p = make();
  DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, nullptr);
  ASSERT_NE(p, nullptr);
  DDS_Topic *topic = create(p, "Finalized");
  ASSERT_NE(topic, nullptr);
  void *userObject = DDS_Entity_get_user_objectI(DDS_Topic_as_entity(topic));
  ASSERT_NE(userObject, nullptr);
  EXPECT_TRUE(calls.userObjects.empty());
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  // The record is finalized once nothing refers to it any longer, at the latest with the participant.
  sides_.clear();
  ASSERT_EQ(calls.userObjects.size(), 1u);
  // By now the record has been released, so the pointer is compared and not followed.
  EXPECT_EQ(calls.userObjects[0], userObject);
}

// A factory hook that stores a failure for every entity enabled while it is installed.
void *refuseEnable(DDS_Entity *, DDS_ReturnCode_t *retcode, void *) {
  *retcode = DDS_RETCODE_ERROR;
  return nullptr;
}

TEST_F(ParticipantTopicsTest, ABuiltinTopicWhoseEnableFailsLeavesTheBuiltinTable) {
  // The participant is enabled before the refusing hook is installed, because the hook would
  // otherwise stop the participant's own enabling.
  DDS_DomainParticipant *p = makeEnabled();
  ASSERT_NE(p, nullptr);
  std::unique_ptr<PRESTypePlugin, TopicDataPluginDeleter> plugin(DDS_TopicBuiltinTopicDataPlugin_new());
  ASSERT_NE(plugin, nullptr);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_registerType(sides_.back()->presentationParticipant(), &failReason, plugin.get(),
                                            DDS_Builtin_get_type_nameI("DCPSTopic"), nullptr,
                                            sides_.back()->worker()));
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factory_);
  ASSERT_NE(hooks, nullptr);
  hooks->on_before_entity_enabled.store(&refuseEnable);
  {
    ApiLogCapture log;
    // On an enabled participant the look-up makes the topic and then enables it. The hook refuses
    // the second step, so the new topic is deleted and null is returned.
    EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(p, "DCPSTopic"), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to auto-enable entity")) << log.text();
  }
  hooks->on_before_entity_enabled.store(nullptr);
  // The deleted topic is no longer handed out: the next look-up makes a new one and enables it.
  EXPECT_EQ(DDS_Builtin_lookup_topicI(&p->_builtin, "DCPSTopic"), nullptr);
  DDS_Topic *topic = lookup(p, "DCPSTopic");
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(DDS_Builtin_lookup_topicI(&p->_builtin, "DCPSTopic"), topic);
  // The second look-up had to go through both steps again, and with the hook removed the enabling
  // succeeds this time.
  EXPECT_TRUE(DDS_Entity_is_enabled(DDS_Topic_as_entity(topic)));
  EXPECT_STREQ(DDS_TopicDescription_get_name(DDS_Topic_as_topicdescription(topic)), "DCPSTopic");
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  DDS_Builtin_set_topicI(&p->_builtin, nullptr, "DCPSTopic");
}

TEST_F(ParticipantTopicsTest, ATopicWithoutAUserObjectAreaGivesItsNameBack) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  PRESParticipant *presentation = sides_.back()->presentationParticipant();
  REDAWorker *worker = sides_.back()->worker();
  // An object id of the middleware's own reserved kinds, whose presentation topics carry no
  // user-object area.
  constexpr DDS_UnsignedLong kNoUserObjectId = 0x000100C2u;
  {
    ApiLogCapture log;
    // Calls the inner creation directly because the public one has no parameter for the object id.
    // The presentation topic is made first, and the failure follows when its user object is asked
    // for.
    EXPECT_EQ(DDS_Topic_createI(nullptr, p, "Arealess", kType, &topicQos_, DDS_BOOLEAN_FALSE, nullptr,
                                DDS_STATUS_MASK_NONE, kNoUserObjectId, nullptr),
              nullptr);
    EXPECT_TRUE(log.contains("!create user object")) << log.text();
  }
  // Asked of the presentation participant itself, since a topic left behind at that level would
  // block the name even if the upper layer no longer knew it.
  EXPECT_EQ(PRESParticipant_lookupTopic(presentation, "Arealess", worker), nullptr);
  // The same name with an ordinary object id, which succeeds because the failed attempt has given
  // the name back.
  DDS_Topic *topic = create(p, "Arealess");
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
}

// The monitoring listener's topic-deleted slot, counted with the entity it was given.
struct DeletedCalls {
  // Starts at zero and is checked after the refused deletion as well as after the successful one,
  // so a report sent too early would show.
  int count = 0;
  void *entity = nullptr;
};
void countDeleted(void *entity, void *data) {
  auto *calls = static_cast<DeletedCalls *>(data);
  ++calls->count;
  calls->entity = entity;
}

TEST_F(ParticipantTopicsTest, OnlyADeletionThatSucceedsIsReportedToTheMonitoringListener) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  DeletedCalls calls;
  DDS_MonitoringListener monitoring{};
  monitoring.callbacks[6] = &countDeleted;
  monitoring.listener_data = &calls;
  // From here the participant holds a pointer to the local calls record, so the listener is unset
  // before the test ends.
  ASSERT_EQ(DDS_DomainParticipant_set_monitoring_listener(p, &monitoring), DDS_RETCODE_OK);
  DDS_Topic *topic = create(p, "Watched");
  ASSERT_NE(topic, nullptr);
  PRESParticipant *presentation = sides_.back()->presentationParticipant();
  REDAWorker *worker = sides_.back()->worker();
  auto *presentationTopic = static_cast<PRESTopic *>(DDS_Topic_as_topicdescription(topic)->_presentationTopic);
  // An endpoint on the topic makes the deletion refuse it.
  ASSERT_TRUE(PRESParticipant_changeLocalEndpointCountInLocalTopic(presentation, &presentationTopic->localTopicWR, 1,
                                                                   worker));
  // The endpoint count was raised by hand to 1, with no endpoint actually made. That count is
  // enough for the deletion to be refused.
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(calls.count, 0) << "a topic that is still there was reported deleted";
  EXPECT_EQ(lookup(p, "Watched"), topic);
  // Takes the count from 1 back to 0; without this the final deletion would be refused too.
  ASSERT_TRUE(PRESParticipant_changeLocalEndpointCountInLocalTopic(presentation, &presentationTopic->localTopicWR, -1,
                                                                   worker));
  // Read before the deletion, since the topic may not be used afterwards. The callback's argument
  // is compared with this saved address.
  void *entity = DDS_Topic_as_entity(topic);
  EXPECT_EQ(DDS_DomainParticipant_delete_topic(p, topic), DDS_RETCODE_OK);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.entity, entity);
  EXPECT_EQ(DDS_DomainParticipant_unset_monitoring_listener(p), DDS_RETCODE_OK);
}

// Needs no participant: the descriptions are plain locals with just their kind set, and the
// functions under test decide from that field or from a null argument.
TEST(TopicDescriptionTest, KindsOtherThanATopicAreNeitherNamedNorNarrowed) {
  DDS_TopicDescription multitopic{};
  multitopic._kind = DDS_TOPIC_DESCRIPTION_KIND_MULTITOPIC;
  DDS_TopicDescription filtered{};
  filtered._kind = DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_TopicDescription_get_name(&multitopic), nullptr);
    EXPECT_EQ(DDS_TopicDescription_get_type_name(&multitopic), nullptr);
    // One message for each of the two calls above, so neither accessor refused silently.
    EXPECT_EQ(log.count("Bad parameter: self->_kind"), 2) << log.text();
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_Topic_narrow(&filtered), nullptr);
    EXPECT_EQ(DDS_Topic_narrow(&multitopic), nullptr);
    // Another kind is an ordinary answer to narrowing, so nothing is logged. A null argument,
    // tried next, is an error and is logged.
    EXPECT_EQ(log.all().size(), 0u) << "narrowing another kind says nothing: " << log.text();
    EXPECT_EQ(DDS_Topic_narrow(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Bad parameter: self"));
  }
  EXPECT_TRUE(DDS_TopicDescription_is_multitopicI(&multitopic));
  EXPECT_TRUE(DDS_TopicDescription_is_contentfilteredtopicI(&filtered));
  EXPECT_FALSE(DDS_TopicDescription_is_topicI(&filtered));
  DDS_Long keyKind = 0;
  // The result codes for a null argument differ: the key kind reports a general error, the
  // built-in topic key further down a bad parameter.
  EXPECT_EQ(DDS_TopicDescription_get_key_kind(nullptr, &keyKind), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_TopicDescription_get_participant(nullptr), nullptr);
  DDS_BuiltinTopicKey_t key{};
  EXPECT_EQ(DDS_Topic_get_builtin_topic_key(nullptr, &key), DDS_RETCODE_BAD_PARAMETER);
  // A kind of 0 asks for the default, which is 0x0A for an application topic.
  EXPECT_EQ(DDS_Topic_get_object_id_kindI(0, DDS_BOOLEAN_FALSE), 0x0Au);
  // The vendor-specific flag adds 0x40 to the default kind: 0x0A + 0x40 = 0x4A.
  EXPECT_EQ(DDS_Topic_get_object_id_kindI(0, DDS_BOOLEAN_TRUE), 0x4Au);
  // A kind other than 0 is returned as given. The vendor-specific flag does not alter it, so 0x3F
  // stays 0x3F.
  EXPECT_EQ(DDS_Topic_get_object_id_kindI(0x3F, DDS_BOOLEAN_TRUE), 0x3Fu);
}

}  // namespace
}  // namespace korvane::test
