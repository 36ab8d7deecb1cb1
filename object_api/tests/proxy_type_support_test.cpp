// Proxy type supports behind the function interface's record: registration reaches the
// application's register function with the participant's wrapper, the refusals, and the record's
// ownership of the object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_proxy_type_support.h"
#include "korvane/object_proxy_type_support.h"
#include "object_api/tests/domain_participant_fixture.h"

namespace korvane::test {
namespace {

// Checks the path from a proxy type support's C record to an application's register function and
// back. The test function appends each call to a shared list and returns a shared result code, so
// a test can see which participant wrapper and name arrived and can choose the outcome. A counting
// subclass shows when the object behind the record is destroyed. The fixture resets this shared
// state before each test and supplies one participant in both its wrapper and its
// function-interface form.
struct Registration {
  DDSDomainParticipant *participant;
  std::string name;
};
std::vector<Registration> g_registrations;
// What recordRegistration returns; a test sets it to an error to see that code passed back.
DDS_ReturnCode_t g_result = DDS_RETCODE_OK;

// A null name is stored as an empty string, because building a std::string from a null pointer is
// undefined.
DDS_ReturnCode_t recordRegistration(DDSDomainParticipant *participant, const char *type_name) {
  g_registrations.push_back({participant, type_name != nullptr ? type_name : ""});
  return g_result;
}

// Kept outside the object so that the count can still be read after the object is gone.
int g_destroyed = 0;
class CountingProxy : public UserProxyTypeSupport {
 public:
  explicit CountingProxy(DDSRegisterTypeFunction f) : UserProxyTypeSupport(f) {}
  ~CountingProxy() override { ++g_destroyed; }
};

// A participant made through the object interface: its function-interface participant and the
// wrapper the application holds.
class ProxyTypeSupportTest : public DomainParticipantFixture {
 protected:
  // The globals outlive a test, so they are reset first. A fatal assertion in the base SetUp only
  // returns from that function, hence the explicit HasFatalFailure check before the participant is
  // created.
  void SetUp() override {
    g_registrations.clear();
    g_result = DDS_RETCODE_OK;
    g_destroyed = 0;
    DomainParticipantFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    wrapper_ = create(qos_);
    ASSERT_NE(wrapper_, nullptr);
    c_ = wrapper_->get_c_participantI();
  }
  DDS_DomainParticipant *c() { return c_; }
  DDSDomainParticipant *wrapper() { return wrapper_; }
  DDSDomainParticipant *wrapper_ = nullptr;
  DDS_DomainParticipant *c_ = nullptr;
};

TEST_F(ProxyTypeSupportTest, TheRecordRegistersThroughTheApplicationsFunctionAndOwnsTheObject) {
  // Made with new because the record takes ownership: DDS_ProxyTypeSupport_delete destroys it
  // below, and the test must not delete it itself.
  auto *proxy = new CountingProxy(&recordRegistration);
  DDS_ProxyTypeSupport *record = proxy->create();
  ASSERT_NE(record, nullptr);
  // The cast makes the comparison use the address of the ProxyTypeSupport base, which is what the
  // record carries.
  EXPECT_EQ(record->userData, static_cast<ProxyTypeSupport *>(proxy));
  EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, c(), "Chocolate"), DDS_RETCODE_OK);
  ASSERT_EQ(g_registrations.size(), 1u);
  EXPECT_EQ(g_registrations[0].participant, wrapper());
  EXPECT_EQ(g_registrations[0].name, "Chocolate");
  // A failing function's code comes back, logged.
  g_result = DDS_RETCODE_OUT_OF_RESOURCES;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_ProxyTypeSupport_registerType(record, c(), "Chocolate"), DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_TRUE(log.contains("UserProxyTypeSupport::registerType:!Register type")) << log.text();
  }
  EXPECT_EQ(g_destroyed, 0);
  DDS_ProxyTypeSupport_delete(record);
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ProxyTypeSupportTest, ParticipantsWithoutAWrapperAndMissingObjectsAreRefused) {
  // This object can live on the stack because create() is not called on it, so no record owns it.
  UserProxyTypeSupport proxy(&recordRegistration);
  ApiLogCapture log;
  // One made directly in the function interface has no wrapper.
  DDS_DomainParticipant *other = DDS_DomainParticipantFactory_create_participant(
      factory_->get_c_factoryI(), 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(proxy.registerType(other, "T"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_->get_c_factoryI(), other), DDS_RETCODE_OK);
  EXPECT_EQ(proxy.registerType(nullptr, "T"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("ERROR: Failed to get DomainParticipant_Impl")) << log.text();
  EXPECT_TRUE(g_registrations.empty());
  // The static form receives the object as its last argument; null there means there is nothing to
  // forward to.
  EXPECT_EQ(ProxyTypeSupport::registerType(c(), "T", nullptr), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("ProxyTypeSupport::registerType:!precondition: userData == 0")) << log.text();
  UserProxyTypeSupport empty(nullptr);
  EXPECT_EQ(empty.registerType(c(), "T"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log.contains("!precondition: this->registerTypeFcn== 0")) << log.text();
  EXPECT_TRUE(g_registrations.empty());
  // The record's delete function takes null.
  ProxyTypeSupport::deleteProxy(nullptr);
}

TEST_F(ProxyTypeSupportTest, WhatTheRegisterFunctionThrowsIsCaught) {
  // Throws an int rather than a std::exception, so a handler for standard exceptions alone would
  // let it through.
  UserProxyTypeSupport proxy([](DDSDomainParticipant *, const char *) -> DDS_ReturnCode_t { throw 1; });
  ApiLogCapture log;
  EXPECT_EQ(proxy.registerType(c(), "T"), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("exception thrown by a register-type function")) << log.text();
}

}  // namespace
}  // namespace korvane::test
