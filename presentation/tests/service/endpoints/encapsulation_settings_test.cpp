// The buffer settings of a writer's encapsulations from its fast-pool properties: one setting for
// every encapsulation, lists of pairs, invalid settings skipped, unknown or unreadable
// encapsulations refused, long values copied whole, and at most eight encapsulations.
#include "presentation/service/endpoints/encapsulation_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/service/core/ps_service.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {
namespace {

constexpr const char *GET_MODE = "dds.data_writer.history.memory_manager.fast_pool.buffer_get_mode";
constexpr const char *RETURN_MODE = "dds.data_writer.history.memory_manager.fast_pool.buffer_return_mode";
constexpr const char *ZERO_COPY = "dds.data_writer.history.memory_manager.fast_pool.zero_copy";

// The settings of one encapsulation: get mode, return mode, zero copy.
struct Settings {
  uint32_t get, ret, zeroCopy;
  bool operator==(const Settings &) const = default;
};

class EncapsulationSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<PRESPsService>();
    writer_ = std::make_unique<PRESPsServiceWriterRW>();
  }
  // The writer's property list; null values are left out.
  void setProperties(const char *get, const char *ret, const char *zeroCopy) {
    names_.clear();
    values_.clear();
    for (auto [name, value] : {std::pair{GET_MODE, get}, {RETURN_MODE, ret}, {ZERO_COPY, zeroCopy}}) {
      if (value == nullptr) continue;
      names_.emplace_back(name);
      values_.emplace_back(value);
    }
    properties_.assign(names_.size(), PRESProperty{});
    for (size_t i = 0; i < names_.size(); ++i) properties_[i] = {names_[i].data(), values_[i].data(), 0};
    const auto n = static_cast<uint32_t>(properties_.size());
    writer_->_propertyList = {n, n, properties_.data(), 0, 0, nullptr};
  }
  int read(std::vector<QEXEncapsulationInfo> &encapsulations) {
    return PRESPsService_getEncapsulationInfoFromProperties(service_.get(), encapsulations.data(),
                                                            static_cast<int32_t>(encapsulations.size()),
                                                            writer_.get());
  }
  static std::vector<QEXEncapsulationInfo> encapsulationsOf(std::initializer_list<uint32_t> ids) {
    std::vector<QEXEncapsulationInfo> e;
    for (uint32_t id : ids) e.push_back({id, 0, 0, 0});
    return e;
  }
  static std::vector<Settings> settingsOf(const std::vector<QEXEncapsulationInfo> &e) {
    std::vector<Settings> s;
    for (const QEXEncapsulationInfo &i : e) s.push_back({i.flags1, i.flags2, i.flags3});
    return s;
  }

  PresLogCapture log_;
  std::unique_ptr<PRESPsService> service_;
  std::unique_ptr<PRESPsServiceWriterRW> writer_;
  std::vector<std::string> names_, values_;
  std::vector<PRESProperty> properties_;
};

TEST_F(EncapsulationSettings, PropertiesGiveTheSettingsOfEachEncapsulation) {
  struct Case {
    const char *what;
    const char *get, *ret, *zeroCopy;
    std::initializer_list<uint32_t> ids;
    int result;
    std::vector<Settings> settings;  // checked on success
    const char *logged;              // a line the reading must log, or null for none
  };
  const Case cases[] = {
      {"no property", nullptr, nullptr, nullptr, {0, 1}, 1, {{0, 0, 0}, {0, 0, 0}}, nullptr},
      {"lazy in lower case for all", "lazy", nullptr, nullptr, {0, 1}, 1, {{1, 0, 0}, {1, 0, 0}}, nullptr},
      {"immediate return for all", nullptr, "Immediate", nullptr, {0, 1}, 1, {{0, 1, 0}, {0, 1, 0}}, nullptr},
      {"get-mode pair", "(DDS_ENCAPSULATION_ID_CDR_LE, LAZY)", nullptr, nullptr, {0, 1}, 1,
       {{0, 0, 0}, {1, 0, 0}}, nullptr},
      {"pairs with spaces only", "0 LAZY 1 IMMEDIATE", nullptr, nullptr, {0, 1}, 1, {{1, 0, 0}, {0, 0, 0}},
       nullptr},
      {"get-mode pair of an encapsulation the writer lacks", "(DDS_ENCAPSULATION_ID_CDR_BE, LAZY)", nullptr, nullptr,
       {1}, 0, {}, "unsupported encapsulation ID specified by buffer_get_mode property"},
      {"unreadable encapsulation", "(CDR_XL, LAZY)", nullptr, nullptr, {0, 1}, 0, {},
       "!create invalid encapsulation id"},
      {"invalid get mode skipped", "(0, SOMETIMES), (1, LAZY)", nullptr, nullptr, {0, 1}, 1,
       {{0, 0, 0}, {1, 0, 0}}, "!invalid get_mode property"},
      {"get mode missing at the end", "(1)", nullptr, nullptr, {0, 1}, 1, {{0, 0, 0}, {0, 0, 0}},
       "!invalid get_mode property"},
      {"invalid return mode skipped", nullptr, "(0, SOMETIMES), (ENCAPSULATION_ID_CDR_NATIVE, IMMEDIATE)", nullptr,
       {0, 1}, 1, {{0, 0, 0}, {0, 1, 0}}, "!invalid return_mode property"},
      {"return-mode pair of an encapsulation the writer lacks", nullptr, "(0, IMMEDIATE)", nullptr, {1}, 0, {},
       nullptr},
      {"zero copy 1 for all", nullptr, nullptr, "1", {0, 1}, 1, {{0, 0, 1}, {0, 0, 1}}, nullptr},
      {"zero copy 0 for all", nullptr, nullptr, "0", {0, 1}, 1, {{0, 0, 0}, {0, 0, 0}}, nullptr},
      {"zero copy 2 names encapsulation 2", nullptr, nullptr, "2", {0, 1}, 0, {}, nullptr},
      {"zero-copy pairs, non-zero is on", nullptr, nullptr, "(ENCAPSULATION_ID_CDR_BE, 0), (1, 5)", {0, 1}, 1,
       {{0, 0, 0}, {0, 0, 1}}, nullptr},
      {"invalid zero copy skipped", nullptr, nullptr, "(0, on), (1, 1)", {0, 1}, 1, {{0, 0, 0}, {0, 0, 1}},
       "!invalid zero_copy property"},
      {"all three", "LAZY", "(1, immediate)", "(0,1)", {0, 1, 7}, 1, {{1, 0, 1}, {1, 1, 0}, {1, 0, 0}}, nullptr},
      {"a later property fails the reading", "LAZY", "(LITTLE, LAZY)", nullptr, {0, 1}, 0, {},
       "!create invalid encapsulation id"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    setProperties(c.get, c.ret, c.zeroCopy);
    std::vector<QEXEncapsulationInfo> e = encapsulationsOf(c.ids);
    ASSERT_EQ(c.result, read(e)) << log_.text();
    if (c.result == 1) {
      EXPECT_EQ(c.settings, settingsOf(e));
    }
    if (c.logged != nullptr) {
      EXPECT_TRUE(log_.contains(c.logged)) << log_.text();
    } else {
      EXPECT_EQ("", log_.text());
    }
  }
}

TEST_F(EncapsulationSettings, LongValuesAreReadWhole) {
  // The pair sits past the 512 characters a stack copy holds.
  const std::string longGet = std::string(591, ' ') + "(1, LAZY)";
  ASSERT_EQ(600u, longGet.size());
  setProperties(longGet.c_str(), nullptr, "(0, 1)    ");
  std::vector<QEXEncapsulationInfo> e = encapsulationsOf({0, 1});
  ASSERT_EQ(1, read(e)) << log_.text();
  EXPECT_EQ((std::vector<Settings>{{0, 0, 1}, {1, 0, 0}}), settingsOf(e));
}

TEST_F(EncapsulationSettings, AtMostEightEncapsulationsAreRead) {
  setProperties("LAZY", nullptr, nullptr);
  std::vector<QEXEncapsulationInfo> eight = encapsulationsOf({0, 1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(1, read(eight)) << log_.text();
  for (const Settings &s : settingsOf(eight)) EXPECT_EQ(1u, s.get);

  std::vector<QEXEncapsulationInfo> nine = encapsulationsOf({0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(0, read(nine));
  EXPECT_TRUE(log_.contains("!encapsulation count outside 0 to 8")) << log_.text();
  for (const Settings &s : settingsOf(nine)) EXPECT_EQ(0u, s.get) << "a refused list is left as it was";
}

TEST_F(EncapsulationSettings, ServiceAndWriterAreRequired) {
  setProperties("LAZY", nullptr, nullptr);
  std::vector<QEXEncapsulationInfo> e = encapsulationsOf({1});
  EXPECT_EQ(0, PRESPsService_getEncapsulationInfoFromProperties(nullptr, e.data(), 1, writer_.get()));
  EXPECT_EQ(0, PRESPsService_getEncapsulationInfoFromProperties(service_.get(), e.data(), 1, nullptr));
  EXPECT_EQ(2, log_.count("!precondition: service == ((void *)0) || rwWriter == ((void *)0)")) << log_.text();
  EXPECT_EQ(0u, e[0].flags1);
}

}  // namespace
}  // namespace korvane::test
