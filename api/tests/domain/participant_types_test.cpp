// The participant's type registry over participants made of their sub-modules: registration and
// its argument checks, a name taken by another plug-in, unregistration, the type-code lookup, the
// built-in types' registration and its property switch, and the unique participant names the XML
// entity factory composes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/domain/participant_lookup.h"
#include "api/domain/participant_types.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/xml/factory_xml_plugin.h"
#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_message_type_support.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_service_request.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

class ParticipantTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&default_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &default_), DDS_RETCODE_OK);
  }
  void TearDown() override {
    for (auto &side : sides_) unlist(side.get());
    sides_.clear();
    DDS_DomainParticipantQos_finalize(&default_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // A disabled participant named name (null: none), listed in the factory when list is set.
  DDS_DomainParticipant *make(const char *name = nullptr, bool list = false) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipantQos_copy(&qos, &default_), DDS_RETCODE_OK);
    disableTestBuiltinEntities(&qos);
    if (name != nullptr) DDS_String_replace(&qos.participant_name.name, name);
    qos.database.shutdown_cleanup_period = kTestShutdownCleanupPeriod;
    sides_.push_back(std::make_unique<ParticipantModules>());
    ParticipantModules *side = sides_.back().get();
    const DDS_ReturnCode_t rc = side->create(factory_, 0, qos);
    DDS_DomainParticipantQos_finalize(&qos);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side->failedStep();
    if (rc != DDS_RETCODE_OK) return nullptr;
    if (list) {
      DDS_DomainParticipant *p = side->participant();
      DDS_DomainParticipantFactoryNode *node = DDS_DomainParticipant_get_participant_list_nodeI(p);
      node->_participant = p;
      node->_domainId = 0;
      REDAInlineList_addNodeToFrontEA(&factory_->_participantList, &node->_node);
    }
    return side->participant();
  }
  void unlist(ParticipantModules *side) {
    if (side == nullptr || side->participant() == nullptr) return;
    DDS_DomainParticipantFactoryNode *node = DDS_DomainParticipant_get_participant_list_nodeI(side->participant());
    if (node->_node.inlineList != nullptr) REDAInlineList_removeNodeEA(&factory_->_participantList, &node->_node);
  }
  void drop(DDS_DomainParticipant *p) {
    for (auto it = sides_.begin(); it != sides_.end(); ++it) {
      if ((*it)->participant() == p) {
        unlist(it->get());
        sides_.erase(it);
        return;
      }
    }
  }

  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos default_;
  std::vector<std::unique_ptr<ParticipantModules>> sides_;
};

// A type plug-in record made by a built-in type, freed with the test.
struct Plugin {
  PRESTypePlugin *(*make)();
  void (*release)(PRESTypePlugin *);
  PRESTypePlugin *record;
  Plugin(PRESTypePlugin *(*m)(), void (*r)(PRESTypePlugin *)) : make(m), release(r), record(m()) {}
  ~Plugin() { release(record); }
  Plugin(const Plugin &) = delete;
  Plugin &operator=(const Plugin &) = delete;
};

TEST_F(ParticipantTypesTest, RegistrationChecksItsArgumentsInOrder) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  Plugin plugin(DDS_StringPlugin_new, DDS_StringPlugin_delete);
  ASSERT_NE(plugin.record, nullptr);
  const std::string name255(255, 'n');
  const std::string name256(256, 'n');
  struct Case {
    DDS_DomainParticipant *self;
    const char *name;
    const PRESTypePlugin *plugin;
    DDS_ReturnCode_t expected;
    const char *named;  // the parameter the message names, or null for none
  } cases[] = {
      {nullptr, "T", plugin.record, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: self"},
      // The plug-in is tested before the name.
      {p, nullptr, nullptr, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: type_plugin"},
      {p, nullptr, plugin.record, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: type_name"},
      {p, name256.c_str(), plugin.record, DDS_RETCODE_BAD_PARAMETER, "ERROR: Bad parameter: type_name"},
      {p, name255.c_str(), plugin.record, DDS_RETCODE_OK, nullptr},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_register_type(c.self, c.name, c.plugin, nullptr), c.expected)
        << (c.named != nullptr ? c.named : "ok");
    if (c.named != nullptr) {
      EXPECT_EQ(log.count(c.named), 1) << log.text();
      EXPECT_EQ(log.count("Bad parameter"), 1) << log.text();
    } else {
      EXPECT_FALSE(log.contains("ERROR")) << log.text();
    }
  }
  EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(p, name255.c_str()));
  EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(p, name256.c_str()));
}

TEST_F(ParticipantTypesTest, ANameTakenByAnotherPluginIsRefusedAndKeepsTheFirst) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(DDS_KeyedStringTypeSupport_register_type(p, "DDS::KeyedString"), DDS_RETCODE_OK);
  // Again with an equal plug-in: OK, nothing logged, still one registration.
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_KeyedStringTypeSupport_register_type(p, "DDS::KeyedString"), DDS_RETCODE_OK);
    EXPECT_FALSE(log.contains("failed to register")) << log.text();
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_StringTypeSupport_register_type(p, "DDS::KeyedString"), DDS_RETCODE_PRECONDITION_NOT_MET);
    EXPECT_EQ(log.count("failed to register user type with participant"), 1) << log.text();
  }
  const PRESTypePlugin *kept = DDS_DomainParticipant_get_type_pluginI(p, "DDS::KeyedString");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->getKeyKindFnc(), PRES_TYPEPLUGIN_USER_KEY);
  // The participant holds its own copy of the first plug-in's type code.
  const DDS_TypeCode *code = DDS_DomainParticipant_get_typecode(p, "DDS::KeyedString");
  ASSERT_NE(code, nullptr);
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  Plugin keyed(DDS_KeyedStringPlugin_new, DDS_KeyedStringPlugin_delete);
  Plugin plain(DDS_StringPlugin_new, DDS_StringPlugin_delete);
  ASSERT_NE(keyed.record, nullptr);
  ASSERT_NE(plain.record, nullptr);
  EXPECT_STREQ(DDS_TypeCode_name(code, &ex), DDS_TypeCode_name(keyed.record->typeCode, &ex));
  EXPECT_STRNE(DDS_TypeCode_name(code, &ex), DDS_TypeCode_name(plain.record->typeCode, &ex));
  // One unregistration removes it.
  EXPECT_EQ(DDS_KeyedStringTypeSupport_unregister_type(p, "DDS::KeyedString"), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(p, "DDS::KeyedString"));
}

TEST_F(ParticipantTypesTest, UnregistrationAndTypeCodeLookupOfUnknownNames) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_unregister_type(p, "never"), DDS_RETCODE_OK);
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_get_typecode(p, "never"), nullptr);
    EXPECT_EQ(log.count("ERROR: Failed to get TypePlugin"), 1) << log.text();
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_unregister_type(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_DomainParticipant_unregister_type(nullptr, "x"), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_DomainParticipant_get_typecode(nullptr, "x"), nullptr);
    EXPECT_EQ(DDS_DomainParticipant_get_typecode(p, nullptr), nullptr);
    EXPECT_EQ(log.count("ERROR: Bad parameter: type_name"), 2) << log.text();
    EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 2) << log.text();
  }
  EXPECT_EQ(DDS_DomainParticipant_get_type_object_countI(nullptr), -1);
}

TEST_F(ParticipantTypesTest, EveryTypeSupportRegistersUnderItsNameAndRefusesANullParticipant) {
  DDS_DomainParticipant *p = make();
  ASSERT_NE(p, nullptr);
  using Register = DDS_ReturnCode_t (*)(DDS_DomainParticipant *, const char *);
  struct Case {
    Register registerType;
    Register unregisterType;
    const char *name;
  } cases[] = {
      {DDS_StringTypeSupport_register_type, DDS_StringTypeSupport_unregister_type, "DDS::String"},
      {DDS_OctetsTypeSupport_register_type, DDS_OctetsTypeSupport_unregister_type, "DDS::Octets"},
      {DDS_KeyedStringTypeSupport_register_type, DDS_KeyedStringTypeSupport_unregister_type, "DDS::KeyedString"},
      {DDS_KeyedOctetsTypeSupport_register_type, DDS_KeyedOctetsTypeSupport_unregister_type, "DDS::KeyedOctets"},
      {DDS_ServiceRequestTypeSupport_register_type, DDS_ServiceRequestTypeSupport_unregister_type,
       "DDS_ServiceRequest"},
      {DDS_ParticipantGenericMessageTypeSupport_register_type,
       DDS_ParticipantGenericMessageTypeSupport_unregister_type, "ParticipantGenericMessage"},
  };
  EXPECT_STREQ(DDS_ServiceRequestTypeSupport_get_type_name(), "DDS_ServiceRequest");
  EXPECT_STREQ(DDS_ParticipantGenericMessageTypeSupport_get_type_name(), "ParticipantGenericMessage");
  for (const Case &c : cases) {
    EXPECT_EQ(c.registerType(nullptr, c.name), DDS_RETCODE_ERROR) << c.name;
    EXPECT_EQ(c.unregisterType(nullptr, c.name), DDS_RETCODE_ERROR) << c.name;
    // A null name registers under the type's own name.
    EXPECT_EQ(c.registerType(p, nullptr), DDS_RETCODE_OK) << c.name;
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(p, c.name)) << c.name;
    EXPECT_EQ(c.registerType(p, "Other"), DDS_RETCODE_OK) << c.name;
    EXPECT_TRUE(DDS_DomainParticipant_is_type_registeredI(p, "Other")) << c.name;
    EXPECT_EQ(c.unregisterType(p, "Other"), DDS_RETCODE_OK) << c.name;
    EXPECT_EQ(c.unregisterType(p, c.name), DDS_RETCODE_OK) << c.name;
    EXPECT_FALSE(DDS_DomainParticipant_is_type_registeredI(p, c.name)) << c.name;
  }
}

TEST_F(ParticipantTypesTest, TheBuiltinDataTypesFollowTheAutoRegisterProperty) {
  const char *const kNames[] = {"DDS::String", "DDS::Octets", "DDS::KeyedString", "DDS::KeyedOctets"};
  struct Case {
    const char *value;  // null: the property is absent
    bool registers;
  } cases[] = {{"FALSE", false}, {"No", false}, {"0", false}, {"off", true},
               {"1", true},      {"", true},    {nullptr, true}};
  for (const Case &c : cases) {
    const std::string label = c.value != nullptr ? std::string("\"") + c.value + "\"" : "absent";
    DDS_DomainParticipant *p = make();
    ASSERT_NE(p, nullptr);
    DDS_PropertyQosPolicy properties;
    if (c.value != nullptr) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&properties, "dds.builtin_type.auto_register", c.value,
                                                            DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    const int32_t before = DDS_DomainParticipant_get_type_object_countI(p);
    EXPECT_EQ(DDS_DomainParticipant_auto_register_builtin_data_typesI(p, &properties), DDS_RETCODE_OK) << label;
    for (const char *name : kNames) {
      EXPECT_EQ(DDS_DomainParticipant_is_type_registeredI(p, name) != 0, c.registers) << label << " " << name;
    }
    // Each built-in type code yields a stored TypeObject.
    EXPECT_EQ(DDS_DomainParticipant_get_type_object_countI(p), before + (c.registers ? 4 : 0)) << label;
    drop(p);
  }
}

TEST_F(ParticipantTypesTest, ComposedParticipantNamesAreUniqueAmongTheListedParticipants) {
  DDS_FactoryXmlPlugin *plugin = factory_->_xmlPlugin;
  ASSERT_NE(plugin, nullptr);
  auto compose = [&](const char *base) {
    char *name = DDS_FactoryXmlPlugin_composeParticipantName(plugin, base);
    std::string result = name != nullptr ? name : "<null>";
    DDS_String_free(name);
    return result;
  };
  EXPECT_EQ(compose("P"), "P");
  DDS_DomainParticipant *first = make("P", true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(compose("P"), "P#1");
  DDS_DomainParticipant *second = make("P#1", true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(compose("P"), "P#2");
  // A name freed by a deleted participant is taken again.
  drop(first);
  EXPECT_EQ(compose("P"), "P");
  drop(second);
  EXPECT_EQ(compose("P"), "P");
  ApiLogCapture log;
  EXPECT_EQ(DDS_FactoryXmlPlugin_composeParticipantName(plugin, nullptr), nullptr);
  EXPECT_EQ(DDS_FactoryXmlPlugin_composeParticipantName(nullptr, "P"), nullptr);
  EXPECT_EQ(log.count("participantBaseName == ((void *)0)"), 1) << log.text();
  EXPECT_EQ(log.count("self == ((void *)0)"), 1) << log.text();
}

}  // namespace
}  // namespace korvane::test
