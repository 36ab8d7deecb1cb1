// Whole participants made by the factory with the test security suite loaded (the library
// "libkorvane_test_security_suite.so" by its exported create function), disabled, deleted with
// the test, and the suite's control block.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/tests/domain/factory_participants_fixture.h"
#include "api/tests/domain/security_suite_control.h"
#include "korvane/dds_property_qos_policy.h"

namespace korvane::test {

inline const std::string kSecureSuiteLibrary = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_security_suite.so";

class SecureParticipantTest : public FactoryParticipantsTest {
 protected:
  void SetUp() override {
    FactoryParticipantsTest::SetUp();
    library_ = dlopen(kSecureSuiteLibrary.c_str(), RTLD_NOW);
    ASSERT_NE(library_, nullptr) << dlerror();
    auto fn = reinterpret_cast<SecuritySuiteControlFunction>(dlsym(library_, "korvane_test_security_suite_control"));
    ASSERT_NE(fn, nullptr);
    control_ = fn();
    *control_ = SecuritySuiteControl{};
    for (const auto &[name, value] : {std::pair<const char *, std::string>{"com.qex.serv.load_plugin", "com.qex.serv.sec"},
                                      {"com.qex.serv.sec.library", kSecureSuiteLibrary},
                                      {"com.qex.serv.sec.create_function", "korvane_test_security_suite_create"}}) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos_.property, name, value.c_str(), DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
  }
  void TearDown() override {
    FactoryParticipantsTest::TearDown();
    if (library_ != nullptr) dlclose(library_);
  }
  int outstanding() const {
    const SecuritySuiteControl &c = *control_;
    return c.identityHandles + c.permissionsHandles + c.cryptoHandles + c.identityTokens + c.permissionsTokens +
           c.credentialTokens;
  }
  void *library_ = nullptr;
  SecuritySuiteControl *control_ = nullptr;
};

}  // namespace korvane::test
