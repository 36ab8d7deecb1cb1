// Proxy type supports behind the function interface's record: registration reaches the
// application's register function with the participant's wrapper, the refusals, and the record's
// ownership of the object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/object_proxy_type_support.h"
#include "object_api/tests/doubles/wrapper_doubles.h"

namespace korvane::test {
namespace {

struct Registration {
  DDSDomainParticipant *participant;
  std::string name;
};
std::vector<Registration> g_registrations;
DDS_ReturnCode_t g_result = DDS_RETCODE_OK;

DDS_ReturnCode_t recordRegistration(DDSDomainParticipant *participant, const char *type_name) {
  g_registrations.push_back({participant, type_name != nullptr ? type_name : ""});
  return g_result;
}

int g_destroyed = 0;
class CountingProxy : public UserProxyTypeSupport {
 public:
  explicit CountingProxy(DDSRegisterTypeFunction f) : UserProxyTypeSupport(f) {}
  ~CountingProxy() override { ++g_destroyed; }
};

// Distinct addresses standing for a function-interface participant and its wrapper.
struct Participants {
  char bytes[2] = {};
  DDS_DomainParticipant *c() { return reinterpret_cast<DDS_DomainParticipant *>(&bytes[0]); }
  DDSDomainParticipant *wrapper() { return reinterpret_cast<DDSDomainParticipant *>(&bytes[1]); }
};

class ProxyTypeSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_registrations.clear();
    g_result = DDS_RETCODE_OK;
    g_destroyed = 0;
    WrapperDoubles::bind(p_.c(), p_.wrapper());
  }
  void TearDown() override { WrapperDoubles::unbind(p_.c()); }
  Participants p_;
};

TEST_F(ProxyTypeSupportTest, TheRecordRegistersThroughTheApplicationsFunctionAndOwnsTheObject) {
  auto *proxy = new CountingProxy(&recordRegistration);
  DDS_ProxyTypeSupport *record = proxy->create();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->userData, static_cast<ProxyTypeSupport *>(proxy));
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, p_.c(), "Chocolate"), DDS_RETCODE_OK);
  ASSERT_EQ(g_registrations.size(), 1u);
  EXPECT_EQ(g_registrations[0].participant, p_.wrapper());
  EXPECT_EQ(g_registrations[0].name, "Chocolate");
  // A failing function's code comes back, logged.
  g_result = DDS_RETCODE_OUT_OF_RESOURCES;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, p_.c(), "Chocolate"), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("UserProxyTypeSupport::registerType:!Register type")) << log.text();
  }
  EXPECT_EQ(g_destroyed, 0);
  DDS_ProxyTypeSupport_delete(record);
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ProxyTypeSupportTest, ParticipantsWithoutAWrapperAndMissingObjectsAreRefused) {
  UserProxyTypeSupport proxy(&recordRegistration);
  ApiLogCapture log;
  Participants other;
  EXPECT_EQ(proxy.registerType(other.c(), "T"), DDS_RETCODE_ERROR);
  EXPECT_EQ(proxy.registerType(nullptr, "T"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Failed to get DomainParticipant_Impl")) << log.text();
  EXPECT_TRUE(g_registrations.empty());
  EXPECT_EQ(ProxyTypeSupport::registerType(p_.c(), "T", nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("ProxyTypeSupport::registerType:!precondition: userData == 0")) << log.text();
  UserProxyTypeSupport empty(nullptr);
  EXPECT_EQ(empty.registerType(p_.c(), "T"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("!precondition: this->registerTypeFcn== 0")) << log.text();
  EXPECT_TRUE(g_registrations.empty());
  // The record's delete function takes null.
  ProxyTypeSupport::deleteProxy(nullptr);
}

TEST_F(ProxyTypeSupportTest, WhatTheRegisterFunctionThrowsIsCaught) {
  UserProxyTypeSupport proxy([](DDSDomainParticipant *, const char *) -> DDS_ReturnCode_t { throw 1; });
  ApiLogCapture log;
  EXPECT_EQ(proxy.registerType(p_.c(), "T"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("exception thrown by a register-type function")) << log.text();
}

}  // namespace
}  // namespace korvane::test
