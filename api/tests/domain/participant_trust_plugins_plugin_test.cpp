// The participant's security plug-ins over the test suite library: binding by library and
// exported name and by an address set in code, the refusals of each missing piece, the check of
// required operations, the local participant and endpoint security states with what each failure
// gives back, and the heap-failure sweep of the loading.
#include "api/domain/participant_trust_plugins.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/builtin/participant_builtin_topic.h"
#include "api/builtin/publication_builtin_topic.h"
#include "api/builtin/subscription_builtin_topic.h"
#include "api/domain/participant_modules.h"
#include "api/domain/participant_security_state.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/security_suite_control.h"
#include "korvane/dds_participant_resource_limits.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SecuritySuiteControl;

const std::string kSuiteLibrary = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_security_suite.so";
const std::string kIncompleteLibrary =
    std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_security_suite_incomplete.so";
constexpr const char *kCreate = "korvane_test_security_suite_create";

// The suite library as the test sees it: the same loaded object the participant binds.
struct SuiteLibrary {
  explicit SuiteLibrary(const std::string &path) : handle(dlopen(path.c_str(), RTLD_NOW)) {
    EXPECT_NE(handle, nullptr) << dlerror();
    auto fn = reinterpret_cast<korvane::test::SecuritySuiteControlFunction>(
        dlsym(handle, "korvane_test_security_suite_control"));
    control = fn != nullptr ? fn() : nullptr;
    create = dlsym(handle, kCreate);
    if (control != nullptr) *control = SecuritySuiteControl{};
  }
  ~SuiteLibrary() {
    if (handle != nullptr) dlclose(handle);
  }
  void *handle;
  SecuritySuiteControl *control = nullptr;
  void *create = nullptr;
};

std::string pointerText(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// A participant QoS with the given properties.
struct Qos {
  DDS_DomainParticipantQos qos;
  Qos &add(const char *name, const std::string &value) {
    EXPECT_EQ(DDS_RETCODE_OK,
              DDS_PropertyQosPolicyHelper_add_property(&qos.property, name, value.c_str(), DDS_BOOLEAN_FALSE));
    return *this;
  }
  // The suite named "com.qex.serv.sec" bound from library by its exported create function.
  Qos &byLibrary(const std::string &library) {
    return add("com.qex.serv.load_plugin", "com.qex.serv.sec")
        .add("com.qex.serv.sec.library", library)
        .add("com.qex.serv.sec.create_function", kCreate);
  }
};

struct Record {
  DDS_DomainParticipantTrustPlugins plugins{};
  ~Record() { DDS_DomainParticipantTrustPlugins_finalize(&plugins); }
};

TEST(TrustPlugins, LoadsByLibraryAndNameAndHandsTheSuiteItsOwnProperties) {
  SuiteLibrary lib(kSuiteLibrary);
  ASSERT_NE(lib.control, nullptr);
  Qos q;
  q.byLibrary(kSuiteLibrary);
  // Matched without regard to case, handed over without the prefix; others' properties stay out.
  q.add("COM.QEX.SERV.SEC.test_value", "42").add("com.qex.serv.other.test_value", "7");
  Record r;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
  ASSERT_NE(r.plugins.trustPlugins, nullptr);
  EXPECT_EQ(lib.control->createCalls, 1);
  EXPECT_STREQ(lib.control->testValue, "42");
  EXPECT_STREQ(lib.control->prefix, "com.qex.serv.sec.");
  // library, create_function, test_value, then "prefix"; the suite counted them with the
  // middleware's own function, found in this program.
  EXPECT_EQ(lib.control->propertyCount, 4);
  EXPECT_EQ(lib.control->propertyFunctionCount, 4);
  DDS_DomainParticipantTrustPlugins_finalize(&r.plugins);
  EXPECT_EQ(r.plugins.trustPlugins, nullptr);
  EXPECT_EQ(lib.control->deleteCalls, 1);
  // Finalizing again does nothing.
  DDS_DomainParticipantTrustPlugins_finalize(&r.plugins);
  DDS_DomainParticipantTrustPlugins_finalize(nullptr);
  EXPECT_EQ(lib.control->deleteCalls, 1);
}

TEST(TrustPlugins, AnAddressSetInCodeWinsOverTheLibrary) {
  SuiteLibrary lib(kSuiteLibrary);
  ASSERT_NE(lib.create, nullptr);
  ApiLogCapture log;
  Qos q;
  q.add("com.qex.serv.load_plugin", "com.qex.serv.sec")
      .add("com.qex.serv.sec.create_function_ptr", pointerText(lib.create))
      .add("com.qex.serv.sec.library", "/nonexistent/libnothing.so");
  Record r;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
  EXPECT_EQ(lib.control->createCalls, 1);
  EXPECT_FALSE(log.contains("failed to load library")) << log.text();
  EXPECT_FALSE(log.contains("error opening library")) << log.text();
}

TEST(TrustPlugins, AnAddressOutsideLoadedCodeIsNeverCalled) {
  SuiteLibrary lib(kSuiteLibrary);
  ASSERT_NE(lib.control, nullptr);
  // A heap block and a data address: both would be called as code if taken.
  void *heap = std::malloc(64);
  static int dataWord = 0;
  for (const std::string &text : {pointerText(heap), pointerText(&dataWord), std::string("zzz"), std::string("0")}) {
    SCOPED_TRACE(text);
    ApiLogCapture log;
    Qos q;
    q.add("com.qex.serv.load_plugin", "com.qex.serv.sec").add("com.qex.serv.sec.create_function_ptr", text);
    Record r;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
    EXPECT_EQ(r.plugins.trustPlugins, nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to get security plugin create function pointer from property"))
        << log.text();
  }
  std::free(heap);
  EXPECT_EQ(lib.control->createCalls, 0);
}

TEST(TrustPlugins, EachMissingPieceFailsWithItsMessage) {
  SuiteLibrary lib(kSuiteLibrary);
  ASSERT_NE(lib.control, nullptr);
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, std::string>> properties;
    const char *message;
  };
  const std::vector<Case> cases = {
      {"no load property", {{"com.qex.serv.sec.library", kSuiteLibrary}}, "!precondition: loadPlugin == ((void *)0)"},
      {"no library",
       {{"com.qex.serv.load_plugin", "com.qex.serv.sec"}, {"com.qex.serv.sec.create_function", kCreate}},
       "!get security plugin library from property. Check that your security plugin prefix begins with com.qex.serv."},
      {"library not found",
       {{"com.qex.serv.load_plugin", "com.qex.serv.sec"},
        {"com.qex.serv.sec.library", "/nonexistent/libnothing.so"},
        {"com.qex.serv.sec.create_function", kCreate}},
       "!failed to load library"},
      {"no create function",
       {{"com.qex.serv.load_plugin", "com.qex.serv.sec"}, {"com.qex.serv.sec.library", kSuiteLibrary}},
       "!get security plugin create function from property"},
      {"unknown create function",
       {{"com.qex.serv.load_plugin", "com.qex.serv.sec"},
        {"com.qex.serv.sec.library", kSuiteLibrary},
        {"com.qex.serv.sec.create_function", "no_such_function"}},
       "!get pointer to security plugin create function"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ApiLogCapture log;
    Qos q;
    for (const auto &[name, value] : c.properties) q.add(name, value);
    Record r;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
    EXPECT_EQ(r.plugins.trustPlugins, nullptr);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
  }
  EXPECT_EQ(lib.control->createCalls, 0);

  // A create function that makes no suite.
  lib.control->createReturnsNull = 1;
  ApiLogCapture log;
  Qos q;
  q.byLibrary(kSuiteLibrary);
  Record r;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
  EXPECT_EQ(lib.control->createCalls, 1);
  EXPECT_TRUE(log.contains("!create security plugin")) << log.text();
}

// A library that was opened but gives no create function is closed again. The library is one no
// other test of this program opens, so it is loaded only while the loading holds it.
TEST(TrustPlugins, ALibraryWithoutTheCreateFunctionIsClosedAgain) {
  const std::string other = std::string(KORVANE_API_TEST_PLUGIN_DIR) + "/libkorvane_test_discovery_user_plugin.so";
  auto loaded = [&] {
    void *handle = dlopen(other.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  ASSERT_FALSE(loaded());
  {
    // The library opens and loads at all: its open handle is seen.
    void *handle = dlopen(other.c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_TRUE(loaded());
    dlclose(handle);
    ASSERT_FALSE(loaded());
  }
  struct Case {
    const char *name;
    const char *createFunction;  // null: no ".create_function"
    const char *message;
  };
  const Case cases[] = {
      {"no create function", nullptr, "!get security plugin create function from property"},
      {"unknown create function", "no_such_function", "!get pointer to security plugin create function"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ApiLogCapture log;
    Qos q;
    q.add("com.qex.serv.load_plugin", "com.qex.serv.sec").add("com.qex.serv.sec.library", other);
    if (c.createFunction != nullptr) q.add("com.qex.serv.sec.create_function", c.createFunction);
    Record r;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    EXPECT_FALSE(loaded());
  }
}

TEST(TrustPlugins, ASuiteMissingThreeRequiredOperationsNamesEachAndStaysForTheCleanUp) {
  SuiteLibrary lib(kIncompleteLibrary);
  ASSERT_NE(lib.control, nullptr);
  ApiLogCapture log;
  Qos q;
  q.byLibrary(kIncompleteLibrary);
  Record r;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
  ASSERT_NE(r.plugins.trustPlugins, nullptr);
  std::vector<std::string> seen;
  for (const std::string &line : log.all()) {
    if (line.find("function pointer") != std::string::npos || line.find("invalid") != std::string::npos) {
      seen.push_back(line.substr(line.find(':') + 1));
    }
  }
  const std::vector<std::string> expected = {
      "function pointer begin_handshake_request is set to NULL\n",
      "function pointer process_handshake is set to NULL\n",
      "function pointer return_identity_handle is set to NULL\n",
      "invalid authentication plugin\n",
      "invalid security plugin\n",
  };
  EXPECT_EQ(seen, expected) << log.text();
  EXPECT_EQ(log.count("is set to NULL"), 3);
  EXPECT_EQ(lib.control->deleteCalls, 0);
  DDS_DomainParticipantTrustPlugins_finalize(&r.plugins);
  EXPECT_EQ(lib.control->deleteCalls, 1);
}

TEST(TrustPlugins, TheValidityCheckRunsEveryPlugin) {
  ApiLogCapture log;
  TrustPluginSuite suite{};
  EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_checkValidity(&suite));
  EXPECT_EQ(log.count("is set to NULL"), 1 + 3 + 15 + 18 + 29) << log.text();
  for (const char *text : {"invalid logging plugin", "invalid authentication plugin", "invalid access control plugin",
                           "invalid interceptor plugin", "TrustPluginSuite delete_function"}) {
    EXPECT_TRUE(log.contains(text)) << text;
  }
  log.clear();
  EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_checkValidity(nullptr));
  EXPECT_TRUE(log.contains("trustPlugins == ((void *)0)"));
}

TEST(TrustPlugins, EveryAllocationFailureOfTheLoadingIsReportedAndUndone) {
  SuiteLibrary lib(kSuiteLibrary);
  ASSERT_NE(lib.control, nullptr);
  Qos q;
  q.byLibrary(kSuiteLibrary);
  q.add("com.qex.serv.sec.test_value", "1");
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const int64_t count = korvane::test::countAllocations([&] {
    Record r;
    result = DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos);
  });
  ASSERT_EQ(result, DDS_RETCODE_OK);
  ASSERT_GT(count, 1);
  for (int64_t n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    const int creates = lib.control->createCalls;
    const int deletes = lib.control->deleteCalls;
    Record r;
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] {
      result = DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos);
    }));
    EXPECT_EQ(result, DDS_RETCODE_ERROR);
    EXPECT_EQ(r.plugins.trustPlugins, nullptr);
    // The suite is never made from a partial property list.
    EXPECT_EQ(lib.control->createCalls, creates);
    DDS_DomainParticipantTrustPlugins_finalize(&r.plugins);
    EXPECT_EQ(lib.control->deleteCalls, deletes);
  }
}

// ---------------------------------------------------------------------------------------------
// Local participant state.

struct LoadedSuite {
  SuiteLibrary lib{kSuiteLibrary};
  Qos q;
  Record r;
  LoadedSuite() {
    EXPECT_NE(lib.control, nullptr);
    q.byLibrary(kSuiteLibrary);
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantTrustPlugins_initialize(&r.plugins, &q.qos));
  }
  SecuritySuiteControl &control() { return *lib.control; }
  int outstanding() {
    const SecuritySuiteControl &c = *lib.control;
    return c.identityHandles + c.permissionsHandles + c.cryptoHandles + c.identityTokens + c.permissionsTokens +
           c.credentialTokens;
  }
};

TEST(TrustPluginsLocalState, ACompleteStateFillsHandlesAttributesTokensAndPools) {
  LoadedSuite s;
  const uint8_t flags[5] = {1, 0, 1, 1, 0};
  std::memcpy(s.control().participantFlags, flags, sizeof flags);
  DDS_DomainParticipantTrustHandles handles{};
  DDS_DomainParticipantTrustAttributes attributes{};
  DDS_DomainParticipantTrustTokens tokens;
  MIGRtpsGuid guid{{0x01020304, 0x05060708, 0x090A0B0C}, 0x000001C1};
  ASSERT_TRUE(DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState(&s.r.plugins, &handles, &attributes,
                                                                                 &tokens, &guid, 3, &s.q.qos));
  EXPECT_NE(handles.identityHandle, nullptr);
  EXPECT_NE(handles.permissionsHandle, nullptr);
  EXPECT_NE(handles.cryptoHandle, nullptr);
  // The suite's adjusted key replaced the candidate.
  EXPECT_EQ(guid.prefix.hostId, 0x81020304u);
  EXPECT_EQ(guid.prefix.appId, 0x05060708u);
  EXPECT_EQ(guid.objectId, 0x000001C1u);
  EXPECT_EQ(attributes.allowUnauthenticatedParticipants, 1);
  EXPECT_EQ(attributes.isAccessProtected, 0);
  EXPECT_EQ(attributes.isRtpsProtected, 1);
  EXPECT_EQ(attributes.isDiscoveryProtected, 1);
  EXPECT_EQ(attributes.isLivelinessProtected, 0);
  EXPECT_STREQ(tokens.identityToken.class_id, "test:identity");
  EXPECT_STREQ(tokens.permissionsToken.class_id, "test:permissions");
  EXPECT_STREQ(s.r.plugins.permissionsCredentialToken.class_id, "test:credential");
  EXPECT_NE(s.r.plugins.participantPool, nullptr);
  EXPECT_NE(s.r.plugins.publicationPool, nullptr);
  EXPECT_NE(s.r.plugins.subscriptionPool, nullptr);
  // The participant's deletion gives the handles and tokens back; finalize returns the credential.
  TrustPluginSuite *suite = s.r.plugins.trustPlugins;
  DDS_SecurityException ex{};
  EXPECT_TRUE(suite->access_control.return_permissions_token(&suite->access_control, &tokens.permissionsToken, &ex));
  EXPECT_TRUE(suite->authentication.return_identity_token(&suite->authentication, &tokens.identityToken, &ex));
  EXPECT_TRUE(suite->interceptor.unregister_participant(&suite->interceptor, handles.cryptoHandle, &ex));
  EXPECT_TRUE(suite->access_control.return_permissions_handle(&suite->access_control, handles.permissionsHandle, &ex));
  EXPECT_TRUE(suite->authentication.return_identity_handle(&suite->authentication, handles.identityHandle, &ex));
  EXPECT_EQ(s.control().credentialTokens, 1);
  DDS_DomainParticipantTrustPlugins_finalize(&s.r.plugins);
  EXPECT_EQ(s.outstanding(), 0);
  EXPECT_EQ(s.r.plugins.participantPool, nullptr);
  EXPECT_EQ(s.r.plugins.subscriptionPool, nullptr);
}

TEST(TrustPluginsLocalState, AFailureAtEachStepGivesBackExactlyWhatWasObtained) {
  using namespace korvane::test;
  struct Case {
    SecuritySuiteStep step;
    const char *message;
    int credentialTokensKept;  // obtained into the record: finalize gives it back
  };
  const std::vector<Case> cases = {
      {kSuiteStepValidateLocalIdentity,
       "!security function validate_local_identity returned non-OK validation result or NULL identity handle", 0},
      {kSuiteStepZeroAdjustedKey,
       "!security function validate_local_identity is prohibited from outputting an adjusted_participant_key with "
       "all zeros between bytes 0-3, 4-7, or 8-11",
       0},
      {kSuiteStepGetIdentityToken, "!security function get_identity_token returned false", 0},
      {kSuiteStepValidateLocalPermissions, "!security function validate_local_permissions returned NULL", 0},
      {kSuiteStepGetParticipantSecAttributes, "!security function get_participant_sec_attributes returned false", 0},
      {kSuiteStepCheckCreateParticipant, "!security function check_create_participant returned false", 0},
      {kSuiteStepGetPermissionsCredentialToken, "!security function get_permissions_credential_token returned false",
       0},
      {kSuiteStepGetPermissionsToken, "!security function get_permissions_token returned false", 1},
      {kSuiteStepRegisterLocalParticipant, "!security function register_local_participant returned NULL", 1},
  };
  for (const Case &c : cases) {
    for (int withMessage = 0; withMessage < 2; ++withMessage) {
      SCOPED_TRACE(std::string(c.message) + (withMessage ? " (with exception message)" : ""));
      LoadedSuite s;
      s.control().failStep = c.step;
      s.control().failWithMessage = withMessage;
      ApiLogCapture log;
      DDS_DomainParticipantTrustHandles handles{};
      DDS_DomainParticipantTrustAttributes attributes{};
      DDS_DomainParticipantTrustTokens tokens;
      MIGRtpsGuid guid{{1, 2, 3}, 0x000001C1};
      EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState(
          &s.r.plugins, &handles, &attributes, &tokens, &guid, 0, &s.q.qos));
      if (withMessage && c.step != kSuiteStepZeroAdjustedKey) {
        EXPECT_TRUE(log.contains("!scripted failure")) << log.text();
      } else {
        EXPECT_TRUE(log.contains(c.message)) << log.text();
      }
      EXPECT_EQ(s.outstanding(), c.credentialTokensKept);
      EXPECT_EQ(handles.identityHandle, nullptr);
      EXPECT_EQ(handles.cryptoHandle, nullptr);
      EXPECT_EQ(s.r.plugins.participantPool, nullptr);
      DDS_DomainParticipantTrustPlugins_finalize(&s.r.plugins);
      EXPECT_EQ(s.outstanding(), 0);
    }
  }
}

TEST(TrustPluginsLocalState, APoolFailureGivesEverythingBack) {
  LoadedSuite s;
  // Find the allocations of the state call, then fail each: the pools are the only heap users.
  const auto call = [&](bool *ok) {
    DDS_DomainParticipantTrustHandles handles{};
    DDS_DomainParticipantTrustAttributes attributes{};
    DDS_DomainParticipantTrustTokens tokens;
    MIGRtpsGuid guid{{1, 2, 3}, 0x000001C1};
    *ok = DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState(&s.r.plugins, &handles, &attributes,
                                                                             &tokens, &guid, 0, &s.q.qos);
    if (*ok) {
      TrustPluginSuite *suite = s.r.plugins.trustPlugins;
      DDS_SecurityException ex{};
      suite->access_control.return_permissions_token(&suite->access_control, &tokens.permissionsToken, &ex);
      suite->authentication.return_identity_token(&suite->authentication, &tokens.identityToken, &ex);
      suite->interceptor.unregister_participant(&suite->interceptor, handles.cryptoHandle, &ex);
      suite->access_control.return_permissions_handle(&suite->access_control, handles.permissionsHandle, &ex);
      suite->authentication.return_identity_handle(&suite->authentication, handles.identityHandle, &ex);
    }
    // The credential token stays in the record until finalize: give it back before the next call.
    TrustPluginSuite *suite = s.r.plugins.trustPlugins;
    suite->access_control.return_permissions_credential_token(&suite->access_control,
                                                              &s.r.plugins.permissionsCredentialToken, nullptr);
    DDS_DomainParticipantTrustPlugins_finalizeSubscriptionPool(&s.r.plugins);
    DDS_DomainParticipantTrustPlugins_finalizePublicationPool(&s.r.plugins);
    DDS_DomainParticipantTrustPlugins_finalizeParticipantPool(&s.r.plugins);
  };
  bool ok = false;
  const int64_t count = korvane::test::countAllocations([&] { call(&ok); });
  ASSERT_TRUE(ok);
  ASSERT_GT(count, 3);
  for (int64_t n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    ApiLogCapture log;
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { call(&ok); }));
    // The token strings the suite makes come from the same heap: either failure is reported.
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.control().identityHandles + s.control().permissionsHandles + s.control().cryptoHandles, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Endpoint states.

DDS_Boolean writerState(LoadedSuite &s, PRESEndpointSecurity *security, MIGRtpsObjectId oid, bool meta = false) {
  PRESParticipantSecurity participantSecurity{};
  static char permissions;
  participantSecurity.permissionsHandle = &permissions;
  DDS_PartitionQosPolicy partition;
  DDS_DataWriterQos qos;
  qos.protocol.meta_entity = meta ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_DomainParticipantTrustPlugins_getLocalDataWriterSecurityState(&s.r.plugins, security, &participantSecurity,
                                                                           0, "Topic", &partition, &qos, oid);
}

DDS_Boolean readerState(LoadedSuite &s, PRESEndpointSecurity *security, MIGRtpsObjectId oid, bool meta = false) {
  PRESParticipantSecurity participantSecurity{};
  static char permissions;
  participantSecurity.permissionsHandle = &permissions;
  DDS_PartitionQosPolicy partition;
  DDS_DataReaderQos qos;
  qos.protocol.meta_entity = meta ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_DomainParticipantTrustPlugins_getLocalDataReaderSecurityState(&s.r.plugins, security, &participantSecurity,
                                                                           0, "Topic", &partition, &qos, oid);
}

TEST(TrustPluginsEndpointState, TheAccessControlAnswerBecomesTheMask) {
  struct Case {
    uint8_t flags[4];
    int32_t kind;
    uint32_t mask;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, 0, 0x0},  {{1, 0, 0, 0}, 0, 0x1},  {{0, 1, 0, 0}, 0, 0x2},  {{0, 0, 1, 0}, 0, 0x20},
      {{0, 0, 0, 1}, 0, 0x4},  {{0, 0, 0, 0}, 1, 0x8},  {{0, 0, 0, 0}, 2, 0x10}, {{0, 0, 0, 0}, 3, 0x0},
      {{1, 1, 1, 1}, 2, 0x37},
  };
  LoadedSuite s;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    std::memcpy(s.control().endpointFlags, c.flags, 4);
    s.control().payloadProtectionKind = c.kind;
    PRESEndpointSecurity w{0xFFFF0000u, 7};
    ASSERT_TRUE(writerState(s, &w, 0x00000102));
    EXPECT_EQ(w.endpointSecurityAttributes, c.mask);
    EXPECT_EQ(w.pluginEndpointSecurityAttributes, 7u);
    EXPECT_EQ(s.control().lastEndpointKind, MIG_RTPS_RW_TYPE_WRITER);
    PRESEndpointSecurity r{};
    ASSERT_TRUE(readerState(s, &r, 0x00000107));
    EXPECT_EQ(r.endpointSecurityAttributes, c.mask);
    EXPECT_EQ(s.control().lastEndpointKind, MIG_RTPS_RW_TYPE_READER);
  }
  EXPECT_EQ(s.control().checkCreateWriterCalls, static_cast<int>(cases.size()));
  EXPECT_EQ(s.control().checkCreateReaderCalls, static_cast<int>(cases.size()));
}

TEST(TrustPluginsEndpointState, MetaVirtualAndRefusedEndpoints) {
  LoadedSuite s;
  // Built-in endpoints: the plain ones keep their mask, the secure ones get exactly 0x4, without
  // access control.
  for (MIGRtpsObjectId oid : {0x00020082u, 0x00020087u, 0x000201C3u, 0x000201C4u}) {
    PRESEndpointSecurity e{0x40, 0};
    EXPECT_TRUE(writerState(s, &e, oid, true));
    EXPECT_EQ(e.endpointSecurityAttributes, 0x40u);
  }
  for (MIGRtpsObjectId oid : {0xFF020082u, 0xFF020087u, 0xFF0202C3u, 0xFF0202C4u}) {
    PRESEndpointSecurity e{0x40, 0};
    EXPECT_TRUE(readerState(s, &e, oid, true));
    EXPECT_EQ(e.endpointSecurityAttributes, 0x4u);
  }
  EXPECT_EQ(s.control().endpointAttributeCalls, 0);
  {
    ApiLogCapture log;
    PRESEndpointSecurity e{};
    EXPECT_FALSE(writerState(s, &e, 0x00000102, true));
    EXPECT_TRUE(log.contains("meta endpoint objectId 0x102 is unknown")) << log.text();
    EXPECT_TRUE(log.contains("ERROR: Failed to get meta writer security attributes")) << log.text();
  }
  // A virtual reader is accepted unasked; a virtual writer is refused.
  {
    ApiLogCapture log;
    PRESEndpointSecurity e{};
    EXPECT_TRUE(readerState(s, &e, 0x0000013C));
    EXPECT_EQ(s.control().endpointAttributeCalls, 0);
    EXPECT_FALSE(writerState(s, &e, 0x0000013F));
    EXPECT_TRUE(log.contains("MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_TOPIC) ? (1) : (0))")) << log.text();
    EXPECT_EQ(s.control().endpointAttributeCalls, 0);
  }
  // Refusals of access control.
  {
    ApiLogCapture log;
    s.control().getEndpointSecAttributesFails = 1;
    PRESEndpointSecurity e{};
    EXPECT_FALSE(writerState(s, &e, 0x00000102));
    EXPECT_TRUE(log.contains("!security function get_endpoint_sec_attributes")) << log.text();
    EXPECT_TRUE(log.contains("ERROR: Failed to get writer security attributes")) << log.text();
    EXPECT_FALSE(readerState(s, &e, 0x00000107));
    EXPECT_TRUE(log.contains("ERROR: Failed to get reader security attributes")) << log.text();
    s.control().getEndpointSecAttributesFails = 0;
    s.control().checkCreateEndpointFails = 1;
    EXPECT_FALSE(writerState(s, &e, 0x00000102));
    EXPECT_TRUE(log.contains("!security function check_create_datawriter")) << log.text();
    EXPECT_FALSE(readerState(s, &e, 0x00000107));
    EXPECT_TRUE(log.contains("!security function check_create_datareader")) << log.text();
  }
  {
    ApiLogCapture log;
    PRESEndpointSecurity e{};
    static char permissions;
    EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes(
        &s.r.plugins.trustPlugins->access_control, &e, &permissions, "Topic", MIG_RTPS_RW_TYPE_UNKNOWN));
    EXPECT_TRUE(log.contains("endpointType == MIG_RTPS_RW_TYPE_UNKNOWN")) << log.text();
  }
}

TEST(TrustPluginsEndpointState, WithoutASuiteNothingChanges) {
  DDS_DomainParticipantTrustPlugins none{};
  PRESParticipantSecurity participantSecurity{};
  DDS_PartitionQosPolicy partition;
  DDS_DataWriterQos writerQos;
  DDS_DataReaderQos readerQos;
  PRESEndpointSecurity e{0x12, 0x34};
  EXPECT_TRUE(DDS_DomainParticipantTrustPlugins_getLocalDataWriterSecurityState(
      &none, &e, &participantSecurity, 0, "Topic", &partition, &writerQos, 0x102));
  EXPECT_TRUE(DDS_DomainParticipantTrustPlugins_getLocalDataReaderSecurityState(
      &none, &e, &participantSecurity, 0, "Topic", &partition, &readerQos, 0x107));
  EXPECT_EQ(e.endpointSecurityAttributes, 0x12u);
  EXPECT_EQ(e.pluginEndpointSecurityAttributes, 0x34u);
}

// Each limit of the three discovery-sample pools comes from its own resource-limit field: every
// field gets a value no other has, so a limit read from the wrong field shows.
TEST(TrustPluginsPools, EachPoolLimitComesFromItsResourceLimit) {
  DDS_DomainParticipantResourceLimitsQosPolicy limits;
  DDS_DomainParticipantResourceLimitsQosPolicy_initialize(&limits);
  using L = DDS_DomainParticipantResourceLimitsQosPolicy;
  using Part = DDS_ParticipantBuiltinTopicDataPool;
  using Pub = DDS_PublicationBuiltinTopicDataPool;
  using Sub = DDS_SubscriptionBuiltinTopicDataPool;
  DDS_Long L::*const fields[] = {&L::participant_property_list_max_length,
                                 &L::participant_property_string_max_length,
                                 &L::participant_user_data_max_length,
                                 &L::transport_info_list_max_length,
                                 &L::topic_data_max_length,
                                 &L::publisher_group_data_max_length,
                                 &L::writer_user_data_max_length,
                                 &L::max_partitions,
                                 &L::max_partition_cumulative_characters,
                                 &L::type_code_max_serialized_length,
                                 // A threshold is no larger than its maximum.
                                 &L::serialized_type_object_dynamic_allocation_threshold,
                                 &L::type_object_max_serialized_length,
                                 &L::deserialized_type_object_dynamic_allocation_threshold,
                                 &L::type_object_max_deserialized_length,
                                 &L::writer_property_list_max_length,
                                 &L::writer_property_string_max_length,
                                 &L::channel_seq_max_length,
                                 &L::channel_filter_expression_max_length,
                                 &L::subscriber_group_data_max_length,
                                 &L::reader_user_data_max_length,
                                 &L::reader_property_list_max_length,
                                 &L::reader_property_string_max_length,
                                 &L::contentfilter_property_max_length};
  DDS_Long next = 3;
  for (DDS_Long L::*field : fields) limits.*field = next++;

  DDS_DomainParticipantTrustPlugins plugins{};
  ASSERT_TRUE(DDS_DomainParticipantTrustPlugins_initializePools(&plugins, &limits));
  ASSERT_NE(plugins.participantPool, nullptr);
  ASSERT_NE(plugins.publicationPool, nullptr);
  ASSERT_NE(plugins.subscriptionPool, nullptr);
  const struct {
    int32_t Part::*pool;
    DDS_Long L::*limit;
  } participantRows[] = {{&Part::propertyListMaxLength, &L::participant_property_list_max_length},
                         {&Part::propertyStringMaxLength, &L::participant_property_string_max_length},
                         {&Part::userDataMaxLength, &L::participant_user_data_max_length},
                         {&Part::transportInfoListMaxLength, &L::transport_info_list_max_length}};
  for (const auto &row : participantRows) EXPECT_EQ(plugins.participantPool->*row.pool, limits.*row.limit);
  // The limits both endpoint kinds read from the same field.
  const struct {
    int32_t Pub::*pub;
    int32_t Sub::*sub;
    DDS_Long L::*limit;
  } sharedRows[] = {
      {&Pub::topicDataMaxLength, &Sub::topicDataMaxLength, &L::topic_data_max_length},
      {&Pub::maxPartitions, &Sub::maxPartitions, &L::max_partitions},
      {&Pub::partitionMaxLength, &Sub::partitionMaxLength, &L::max_partition_cumulative_characters},
      {&Pub::typeCodeMaxLength, &Sub::typeCodeMaxLength, &L::type_code_max_serialized_length},
      {&Pub::typeObjectMaxSerializedLength, &Sub::typeObjectMaxSerializedLength,
       &L::type_object_max_serialized_length},
      {&Pub::serializedTypeObjectDynamicAllocationThreshold, &Sub::serializedTypeObjectDynamicAllocationThreshold,
       &L::serialized_type_object_dynamic_allocation_threshold},
      {&Pub::typeObjectMaxDeserializedLength, &Sub::typeObjectMaxDeserializedLength,
       &L::type_object_max_deserialized_length},
      {&Pub::deserializedTypeObjectDynamicAllocationThreshold, &Sub::deserializedTypeObjectDynamicAllocationThreshold,
       &L::deserialized_type_object_dynamic_allocation_threshold}};
  for (const auto &row : sharedRows) {
    EXPECT_EQ(plugins.publicationPool->*row.pub, limits.*row.limit);
    EXPECT_EQ(plugins.subscriptionPool->*row.sub, limits.*row.limit);
  }
  const struct {
    int32_t Pub::*pool;
    DDS_Long L::*limit;
  } publicationRows[] = {{&Pub::groupDataMaxLength, &L::publisher_group_data_max_length},
                         {&Pub::userDataMaxLength, &L::writer_user_data_max_length},
                         {&Pub::propertyListMaxLength, &L::writer_property_list_max_length},
                         {&Pub::propertyStringMaxLength, &L::writer_property_string_max_length},
                         {&Pub::locatorFilterSeqMaxLength, &L::channel_seq_max_length},
                         {&Pub::locatorFilterExpMaxLength, &L::channel_filter_expression_max_length}};
  for (const auto &row : publicationRows) EXPECT_EQ(plugins.publicationPool->*row.pool, limits.*row.limit);
  const struct {
    int32_t Sub::*pool;
    DDS_Long L::*limit;
  } subscriptionRows[] = {{&Sub::groupDataMaxLength, &L::subscriber_group_data_max_length},
                          {&Sub::userDataMaxLength, &L::reader_user_data_max_length},
                          {&Sub::propertyListMaxLength, &L::reader_property_list_max_length},
                          {&Sub::propertyStringMaxLength, &L::reader_property_string_max_length},
                          {&Sub::contentFilterPropertyMaxLength, &L::contentfilter_property_max_length}};
  for (const auto &row : subscriptionRows) EXPECT_EQ(plugins.subscriptionPool->*row.pool, limits.*row.limit);

  DDS_DomainParticipantTrustPlugins_finalize(&plugins);
  EXPECT_EQ(plugins.participantPool, nullptr);
  EXPECT_EQ(plugins.publicationPool, nullptr);
  EXPECT_EQ(plugins.subscriptionPool, nullptr);
}

}  // namespace
