// Proxy type supports: the base record, the user proxy, the DynamicData proxy's argument checks,
// the registry's info records and the two type-support entries of the default plug-in support.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/base/proxy_type_support.h"
#include "api/tests/api_log_capture.h"
#include "platform/heap.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;

// The finalize callback receives nothing but `userData`, so what it saw is kept in these globals,
// and SetUp must reset them or one test's calls would show up in the next.
int g_finalizeCalls = 0;
void *g_finalizedObject = nullptr;
void countFinalize(void *userData) {
  ++g_finalizeCalls;
  g_finalizedObject = userData;
}

// The address of a static int stands in for a participant. It is non-null and the same on every
// call, so tests can compare it for equality, but nothing may read through it as a real
// participant.
DDS_DomainParticipant *fakeParticipant() {
  static int storage = 0;
  return reinterpret_cast<DDS_DomainParticipant *>(&storage);
}

DDS_DomainParticipant *g_seenParticipant = nullptr;
std::string g_seenName;
int g_registerCalls = 0;
DDS_ReturnCode_t g_registerResult = DDS_RETCODE_OK;
// Returns whatever the test put in `g_registerResult`, so a test picks success or failure
// beforehand. Assigning a null `name` to the string would be undefined behaviour, so the proxy's
// argument check has to stop such calls before they get here.
DDS_ReturnCode_t recordingRegister(DDS_DomainParticipant *participant, const char *name) {
  ++g_registerCalls;
  g_seenParticipant = participant;
  g_seenName = name;
  return g_registerResult;
}

// Every test in this fixture is also a leak test: the count of outstanding heap allocations after
// the body must equal the count before it. A test that adds a create call therefore needs the
// matching delete.
class ProxyTypeSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_finalizeCalls = 0;
    g_finalizedObject = nullptr;
    g_seenParticipant = nullptr;
    g_seenName.clear();
    g_registerCalls = 0;
    g_registerResult = DDS_RETCODE_OK;
    heapBefore_ = QEXOsapiHeap_g_outstandingAllocations.load();
  }
  void TearDown() override { EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), heapBefore_); }
  int64_t heapBefore_ = 0;
};

TEST_F(ProxyTypeSupportTest, AFreshRecordIsEmptyAndRefusesRegistration) {
  ApiLogCapture log;
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->registerType, nullptr);
  EXPECT_EQ(proxy->finalize, nullptr);
  EXPECT_EQ(proxy->userData, nullptr);
  // `self` is valid here, so it is the second half of the logged condition, the null
  // `registerType`, that causes the refusal.
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(proxy, fakeParticipant(), "T"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.contains("self == (0) || self->registerType == (0)"));
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(nullptr, fakeParticipant(), "T"), DDS_RETCODE_BAD_PARAMETER);
  // No finalize: deletion frees the record and calls nothing.
  DDS_ProxyTypeSupport_delete(proxy);
  EXPECT_EQ(g_finalizeCalls, 0);
  EXPECT_FALSE(DDS_ProxyTypeSupport_initialize(nullptr));
  EXPECT_TRUE(log.contains("self == (0)"));
}

TEST_F(ProxyTypeSupportTest, FinalizeReleasesTheObjectOnceThoughCalledTwice) {
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  int object = 0;
  proxy->finalize = countFinalize;
  proxy->userData = &object;
  // An explicit finalize followed by delete must not release the object twice. The first call
  // takes the count to 1 and clears `userData`; the delete below then frees the record with the
  // count still at 1.
  DDS_ProxyTypeSupport_finalize(proxy);
  EXPECT_EQ(g_finalizeCalls, 1);
  EXPECT_EQ(g_finalizedObject, &object);
  EXPECT_EQ(proxy->userData, nullptr);
  DDS_ProxyTypeSupport_delete(proxy);
  EXPECT_EQ(g_finalizeCalls, 1);
}

TEST_F(ProxyTypeSupportTest, RegistrationHandsTheObjectToTheRegisterFunction) {
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  // Static because a lambda converts to a plain function pointer only if it captures nothing, and
  // a static local can be used without capture.
  static void *seenObject = nullptr;
  proxy->registerType = [](DDS_DomainParticipant *, const char *, void *userData) -> DDS_ReturnCode_t {
    seenObject = userData;
    // An arbitrary non-OK value, which shows that the base record returns the callback's result
    // unchanged.
    return 5;
  };
  int object = 0;
  proxy->userData = &object;
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(proxy, fakeParticipant(), "T"), 5);
  EXPECT_EQ(seenObject, &object);
  DDS_ProxyTypeSupport_delete(proxy);
}

TEST_F(ProxyTypeSupportTest, UserProxyPassesParticipantAndNameAndReportsAFailure) {
  struct Case {
    DDS_ReturnCode_t result;
    bool reported;
  };
  // The bare 4 sits beside the named codes to show that another non-OK result is also logged and
  // handed back as it came, not folded into a general error.
  for (const Case c : {Case{DDS_RETCODE_OK, false}, Case{4, true}, Case{DDS_RETCODE_ERROR, true}}) {
    SCOPED_TRACE(c.result);
    // A fresh capture for each pass, so a message logged for one result cannot satisfy or spoil
    // the check for the next.
    ApiLogCapture log;
    g_registerResult = c.result;
    DDS_ProxyTypeSupport *proxy = DDS_UserProxyTypeSupport_new(recordingRegister);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(DDS_ProxyTypeSupport_registerType(proxy, fakeParticipant(), "Shapes::Square"), c.result);
    EXPECT_EQ(g_seenParticipant, fakeParticipant());
    EXPECT_EQ(g_seenName, "Shapes::Square");
    EXPECT_EQ(log.contains("DDS_UserProxyTypeSupport_registerType") && log.contains("!Register type"), c.reported);
    // The counter runs on through the loop, because SetUp runs per test and not per pass. It
    // stands at 1, 2 and 3 here, hence the comparison with a saved value instead of a constant.
    const int callsBefore = g_registerCalls;
    DDS_ProxyTypeSupport_delete(proxy);
    // Deletion leaves the application's function alone.
    EXPECT_EQ(g_registerCalls, callsBefore);
  }
}

TEST_F(ProxyTypeSupportTest, UserProxyRefusesMissingArguments) {
  ApiLogCapture log;
  // One bad call leaves two messages: the failed argument check, then the creation function's own
  // report that initialisation failed.
  EXPECT_EQ(DDS_UserProxyTypeSupport_new(nullptr), nullptr);
  EXPECT_TRUE(log.contains("self == ((void *)0) || userRegisterTypeFcn == ((void *)0)"));
  EXPECT_TRUE(log.contains("!init UserProxyTypeSupport object"));
  const std::string check = "participant == ((void *)0) || registeredTypeName == ((void *)0) || userData == ((void *)0)";
  // The user proxy carries the application's function in the `userData` slot, so a direct call has
  // to pass it as a `void *`.
  void *fcn = reinterpret_cast<void *>(recordingRegister);
  // Drops the messages from the creation attempt, so the count of 3 below covers just the three
  // calls that follow, one for each missing argument.
  log.clear();
  EXPECT_EQ(DDS_UserProxyTypeSupport_registerType(nullptr, "T", fcn), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_UserProxyTypeSupport_registerType(fakeParticipant(), nullptr, fcn), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_UserProxyTypeSupport_registerType(fakeParticipant(), "T", nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count(check), 3);
  EXPECT_EQ(g_registerCalls, 0);
}

TEST_F(ProxyTypeSupportTest, UserProxyCreationSurvivesEachAllocationFailing) {
  const int64_t allocations = korvane::test::countAllocations([] {
    DDS_ProxyTypeSupport *p = DDS_UserProxyTypeSupport_new(recordingRegister);
    DDS_ProxyTypeSupport_delete(p);
  });
  // With a count of zero the loop would make no passes and the test would succeed without checking
  // anything.
  ASSERT_GE(allocations, 1);
  for (int64_t n = 0; n < allocations; ++n) {
    ApiLogCapture log;
    // Starts as a non-null marker so that the null check proves the call really returned null. The
    // marker must never be dereferenced or deleted.
    DDS_ProxyTypeSupport *p = reinterpret_cast<DDS_ProxyTypeSupport *>(1);
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { p = DDS_UserProxyTypeSupport_new(recordingRegister); }));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(log.contains("!create ProxyTypeSupport"));
  }
}

TEST_F(ProxyTypeSupportTest, DynamicDataProxyRefusesMissingArgumentsBeforeMakingATypeSupport) {
  ApiLogCapture log;
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  // One int poses as both the type code and the properties. That works only while each call also
  // has a null argument and is refused before either pointer is read.
  int notATypeCode = 0;
  const auto *typecode = reinterpret_cast<const DDS_TypeCode *>(&notATypeCode);
  const auto *props = reinterpret_cast<const DDS_DynamicDataTypeProperty_t *>(&notATypeCode);
  EXPECT_FALSE(DDS_DynamicDataProxyTypeSupport_initialize(proxy, nullptr, props));
  EXPECT_FALSE(DDS_DynamicDataProxyTypeSupport_initialize(proxy, typecode, nullptr));
  EXPECT_FALSE(DDS_DynamicDataProxyTypeSupport_initialize(nullptr, typecode, props));
  EXPECT_EQ(log.count("self == ((void *)0) || typecode == ((void *)0) || ddProperties == ((void *)0)"), 3);
  // A refused initialisation leaves the record as empty as it was, so it can still be deleted
  // normally.
  EXPECT_EQ(proxy->registerType, nullptr);
  DDS_ProxyTypeSupport_delete(proxy);

  log.clear();
  EXPECT_EQ(DDS_DynamicDataProxyTypeSupport_new(nullptr, props), nullptr);
  EXPECT_TRUE(log.contains("!init DynamicDataProxyTypeSupport object"));
  EXPECT_EQ(DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support(typecode, nullptr), nullptr);
  EXPECT_EQ(DDS_DynamicDataProxyTypeSupport_registerTupe(fakeParticipant(), "T", nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(ProxyTypeSupportTest, DefaultUserEntryMakesAUserProxy) {
  DDS_ProxyTypeSupport *proxy = DDS_DefaultPluginSupport_create_user_proxy_type_support(recordingRegister);
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->registerType, &DDS_UserProxyTypeSupport_registerType);
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(proxy, fakeParticipant(), "T"), DDS_RETCODE_OK);
  EXPECT_EQ(g_registerCalls, 1);
  DDS_ProxyTypeSupport_delete(proxy);
}

TEST_F(ProxyTypeSupportTest, InfoCopiesHandleAndNameAndKeepsTheProxy) {
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  // Marks at indexes 0 and 15 lie far apart in the key hash, so a copy cut short would fail the
  // byte comparison further down.
  handle.keyHash[0] = 7;
  handle.keyHash[15] = 9;
  handle.isValid = 1;
  // A writable array, so the caller's text can be changed after the record is made. It then reads
  // "Xhapes::Square" while the record must still hold the original.
  char name[] = "Shapes::Square";
  DDS_ProxyTypeSupportInfo *info = DDS_ProxyTypeSupportInfo_new(&handle, name, proxy);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->proxyTypeSupport, proxy);
  EXPECT_NE(info->registeredTypeName, name);
  name[0] = 'X';
  EXPECT_STREQ(info->registeredTypeName, "Shapes::Square");
  EXPECT_EQ(std::memcmp(&info->participantHandle, &handle, sizeof handle), 0);
  // The list node has to stay at offset zero, so that a pointer to the node and a pointer to the
  // record are the same address. A field placed ahead of it would break this.
  EXPECT_EQ(reinterpret_cast<void *>(&info->node), reinterpret_cast<void *>(info));
  DDS_ProxyTypeSupportInfo_delete(info);

  DDS_ProxyTypeSupportInfo *unbound = DDS_ProxyTypeSupportInfo_new_unbound("T", proxy);
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(std::memcmp(&unbound->participantHandle, &DDS_HANDLE_NIL, sizeof DDS_HANDLE_NIL), 0);
  DDS_ProxyTypeSupportInfo_finalize(unbound);
  DDS_ProxyTypeSupportInfo_finalize(unbound);  // a second finalize is harmless
  EXPECT_EQ(unbound->registeredTypeName, nullptr);
  EXPECT_EQ(unbound->proxyTypeSupport, nullptr);
  DDS_ProxyTypeSupportInfo_delete(unbound);
  // The info records never own the proxy.
  EXPECT_EQ(proxy->registerType, nullptr);
  DDS_ProxyTypeSupport_delete(proxy);
}

TEST_F(ProxyTypeSupportTest, InfoChecksItsArgumentsInOrder) {
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  struct Case {
    bool handle, name, proxy;
    const char *check;
  };
  // Each row supplies one more argument than the last, so the check named is the first that can
  // fail. Row one lacks all three yet must report just the handle, and the single "!precondition"
  // shows that checking stops there.
  const Case cases[] = {
      {false, false, false, "participantHandle == ((void *)0)"},
      {true, false, false, "typeName == ((void *)0)"},
      {true, true, false, "proxyTypeSupport == ((void *)0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.check);
    ApiLogCapture log;
    EXPECT_EQ(DDS_ProxyTypeSupportInfo_new(c.handle ? &DDS_HANDLE_NIL : nullptr, c.name ? "T" : nullptr,
                                           c.proxy ? proxy : nullptr),
              nullptr);
    EXPECT_TRUE(log.contains(c.check));
    EXPECT_EQ(log.count("!precondition"), 1);
    EXPECT_TRUE(log.contains("!init ProxyTypeSupportInfo object"));
  }
  DDS_ProxyTypeSupport_delete(proxy);
}

TEST_F(ProxyTypeSupportTest, InfoCreationSurvivesEachAllocationFailing) {
  DDS_ProxyTypeSupport *proxy = DDS_ProxyTypeSupport_new();
  ASSERT_NE(proxy, nullptr);
  const int64_t allocations = korvane::test::countAllocations(
      [&] { DDS_ProxyTypeSupportInfo_delete(DDS_ProxyTypeSupportInfo_new_unbound("Shapes::Square", proxy)); });
  // Also guards the lookup below: `expected` has two entries indexed by the failing allocation, so
  // 0 is the record and 1 the name. In the second case the record already exists, and the
  // fixture's heap check fails unless it is freed again.
  ASSERT_EQ(allocations, 2);  // the record and the name
  const char *expected[] = {"no space", "!copy registered type name"};
  for (int64_t n = 0; n < allocations; ++n) {
    ApiLogCapture log;
    DDS_ProxyTypeSupportInfo *info = nullptr;
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { info = DDS_ProxyTypeSupportInfo_new_unbound("S", proxy); }));
    EXPECT_EQ(info, nullptr);
    EXPECT_TRUE(log.contains(expected[n])) << log.text();
  }
  DDS_ProxyTypeSupport_delete(proxy);
}

}  // namespace
