// A participant made from an XML configuration through the object interface's factory: its String
// writer and reader and the writer of an application type, whose type support the application
// registered with the factory, are the typed objects of their types. The function interface's
// internal typed layers and the object interface's typed templates are included side by side here,
// as an application's translation unit may hold both.
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>

#include "api/builtin/typed_endpoints.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_builtin_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/object_data_reader.h"
#include "korvane/object_data_writer.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "korvane/object_publisher.h"
#include "korvane/object_string_data_reader.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_type_support.h"
#include "korvane/object_typed_data_reader.h"
#include "korvane/object_typed_data_writer.h"
#include "platform/heap_monitor.h"
#include "testsupport/test_ports.h"

// The application type "Widget": a text on the wire (the String plug-in under the type's own name)
// with typed classes of its own, made by its type support.
struct WidgetWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = char *;
  static constexpr const char *kTypeName = "Widget";
};
struct WidgetReaderTraits {
  using Sample = char *;
  using Seq = DDS_StringSeq;
  static constexpr const char *kTypeName = "Widget";
};
using WidgetDataWriter = TDataWriter<WidgetWriterTraits>;
using WidgetDataReader = TDataReader<WidgetReaderTraits>;

// Both families of typed classes are distinct types in one translation unit.
static_assert(!std::is_same_v<WidgetDataReader, TypedReaderLayer<WidgetReaderTraits>>);

namespace korvane::test {
namespace {

int g_widgetRegistrations = 0;

class WidgetTypeSupport : public DDSTypeSupport {
 public:
  DDSDataReader *create_datareaderI(DDSDataReader *reader) override { return WidgetDataReader::createI(reader); }
  DDS_ReturnCode_t delete_datareaderI(DDSDataReader *reader) override {
    delete reader;
    return DDS_RETCODE_OK;
  }
  DDSDataWriter *create_datawriterI(DDSDataWriter *writer) override { return WidgetDataWriter::createI(writer); }
  DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) override { return WidgetDataWriter::deleteI(writer); }

  // What the application hands the factory: registers "Widget" (under type_name) with participant,
  // which then owns the type support.
  static DDS_ReturnCode_t registerType(DDSDomainParticipant *participant, const char *type_name) {
    ++g_widgetRegistrations;
    if (participant == nullptr || type_name == nullptr) return DDS_RETCODE_BAD_PARAMETER;
    PRESTypePlugin *plugin = DDS_StringPlugin_new();
    if (plugin == nullptr) return DDS_RETCODE_ERROR;
    // The typed classes' narrow checks the endpoints' type name, the plug-in's.
    plugin->endpointTypeName = WidgetWriterTraits::kTypeName;
    auto *support = new (std::nothrow) WidgetTypeSupport();
    if (support == nullptr) {
      DDS_StringPlugin_delete(plugin);
      return DDS_RETCODE_ERROR;
    }
    PRESTypePlugin_setUserData(plugin, static_cast<DDSTypeSupport *>(support));
    const DDS_ReturnCode_t result = participant->register_type(type_name, plugin, nullptr, DDS_BOOLEAN_TRUE);
    DDS_StringPlugin_delete(plugin);
    if (result != DDS_RETCODE_OK) delete support;
    return result;
  }
};

const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

class ParticipantFromConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_heapMonitoring);
    blocksBefore_ = heapBlocksInUse();
    ASSERT_TRUE(dir_.ready());
    base_ = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base_, 0u);
    std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/configured_participant.xml");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    const std::string marker = "@PORT_BASE@";
    for (size_t at = document.find(marker); at != std::string::npos; at = document.find(marker, at)) {
      document.replace(at, marker.size(), std::to_string(base_));
    }
    dir_.write(document);
    factory_ = DDSDomainParticipantFactory::get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_EQ(factory_->reload_profiles(), DDS_RETCODE_OK);
  }
  void TearDown() override {
    if (participant_ != nullptr) {
      EXPECT_EQ(participant_->delete_contained_entities(), DDS_RETCODE_OK);
      EXPECT_EQ(factory_->delete_participant(participant_), DDS_RETCODE_OK);
    }
    // Finalizing the factory deletes the type-support records the application registered.
    EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
    EXPECT_EQ(heapBlocksInUse(), blocksBefore_) << "heap blocks left behind";
  }

  ProfileDirectory dir_;
  uint32_t base_ = 0;
  DDSDomainParticipantFactory *factory_ = nullptr;
  DDSDomainParticipant *participant_ = nullptr;
  int64_t blocksBefore_ = 0;
};

TEST_F(ParticipantFromConfigTest, TheConfiguredEndpointsAreTheTypedObjectsOfTheirTypes) {
  g_widgetRegistrations = 0;
  ASSERT_EQ(factory_->register_type_supportI(&WidgetTypeSupport::registerType, "Widget"), DDS_RETCODE_OK);
  participant_ = factory_->create_participant_from_config("ObjectLib::Configured");
  ASSERT_NE(participant_, nullptr);
  // The configuration registered the application's type through the function it was given.
  EXPECT_EQ(g_widgetRegistrations, 1);
  EXPECT_TRUE(participant_->is_type_registered("Widget"));
  EXPECT_EQ(factory_->lookup_participant_by_name("Configured"), participant_);

  DDSPublisher *publisher = participant_->lookup_publisher_by_name("Pub");
  ASSERT_NE(publisher, nullptr);
  DDSDataWriter *greetingWriter = publisher->lookup_datawriter_by_name("GreetingWriter");
  ASSERT_NE(greetingWriter, nullptr);
  EXPECT_EQ(participant_->lookup_datawriter_by_name("Pub::GreetingWriter"), greetingWriter);
  DDSStringDataWriter *stringWriter = DDSStringDataWriter::narrow(greetingWriter);
  ASSERT_NE(stringWriter, nullptr);
  EXPECT_EQ(static_cast<DDSDataWriter *>(stringWriter), greetingWriter);
  // A writer of one type is no typed writer of the other.
  EXPECT_EQ(WidgetDataWriter::narrow(greetingWriter), nullptr);

  DDSDataWriter *widgetWriter = publisher->lookup_datawriter_by_name("WidgetWriter");
  ASSERT_NE(widgetWriter, nullptr);
  WidgetDataWriter *typedWidgetWriter = WidgetDataWriter::narrow(widgetWriter);
  ASSERT_NE(typedWidgetWriter, nullptr);
  EXPECT_EQ(static_cast<DDSDataWriter *>(typedWidgetWriter), widgetWriter);
  EXPECT_EQ(DDSStringDataWriter::narrow(widgetWriter), nullptr);
  EXPECT_EQ(typedWidgetWriter->get_publisher(), publisher);

  DDSSubscriber *subscriber = participant_->lookup_subscriber_by_name("Sub");
  ASSERT_NE(subscriber, nullptr);
  DDSDataReader *greetingReader = subscriber->lookup_datareader_by_name("GreetingReader");
  ASSERT_NE(greetingReader, nullptr);
  DDSStringDataReader *stringReader = DDSStringDataReader::narrow(greetingReader);
  ASSERT_NE(stringReader, nullptr);
  EXPECT_EQ(static_cast<DDSDataReader *>(stringReader), greetingReader);
  EXPECT_EQ(WidgetDataReader::narrow(greetingReader), nullptr);

  // The typed writers write: the configured String writer to the configured reader.
  EXPECT_EQ(stringWriter->write("hello", DDS_HANDLE_NIL), DDS_RETCODE_OK);
  char *widget = const_cast<char *>("widget 1");
  EXPECT_EQ(typedWidgetWriter->write(widget, DDS_HANDLE_NIL), DDS_RETCODE_OK);
}

TEST_F(ParticipantFromConfigTest, WithoutTheApplicationsTypeSupportNoParticipantIsLeft) {
  EXPECT_EQ(factory_->create_participant_from_config("ObjectLib::Configured"), nullptr);
  EXPECT_EQ(factory_->lookup_participant_by_name("Configured"), nullptr);
  DDSDomainParticipantSeq participants;
  ASSERT_EQ(factory_->get_participants(participants), DDS_RETCODE_OK);
  EXPECT_EQ(DDSDomainParticipantSeq_get_length(&participants), 0);
}

}  // namespace
}  // namespace korvane::test
