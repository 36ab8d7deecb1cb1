// Test helper of the QoS provider tests: a temporary directory of the test's own holding the
// installation directory (ZOVAHOME) and the working directory, ZOVA_QOS_PROFILES cleared, the
// function interface's and the XML parser's log captured, and small builders of profile
// documents and policies. Everything is restored when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/xml/qos_provider.h"
#include "korvane/dds_qos_provider.h"
#include "korvane/dds_string_seq.h"
#include "platform/heap.h"
#include "xml/xml_log.h"

namespace korvane::test {

inline void XmlLog_getBitmaps(uint32_t *submodule, uint32_t *instrumentation) {
  QEXLog_getModuleBitmaps(&QEXXMLLog_g_module, submodule, instrumentation);
}
inline void XmlLog_setBitmaps(uint32_t submodule, uint32_t instrumentation) {
  QEXLog_setModuleBitmaps(&QEXXMLLog_g_module, submodule, instrumentation);
}

// The function interface's and the XML parser's lines.
class ProviderLogCapture : public ApiLogCapture {
 public:
  ProviderLogCapture() { openModule(&XmlLog_getBitmaps, &XmlLog_setBitmaps); }
};

// A document adding to library lib one empty profile per name.
inline std::string profileDocument(const std::string &lib, const std::vector<std::string> &profiles) {
  std::string text = "<dds>\n<qos_library name=\"" + lib + "\">\n";
  for (const std::string &p : profiles) {
    text += "<qos_profile name=\"" + p + "\"/>\n";
  }
  return text + "</qos_library>\n</dds>\n";
}

inline std::vector<std::string> names(DDS_StringSeq *seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) {
    const char *n = DDS_StringSeq_get(seq, i);
    out.emplace_back(n != nullptr ? n : "(null)");
  }
  return out;
}

inline void setStrings(DDS_StringSeq *seq, const std::vector<std::string> &values) {
  std::vector<char *> pointers;
  for (const std::string &v : values) pointers.push_back(const_cast<char *>(v.c_str()));
  ASSERT_TRUE(DDS_StringSeq_from_array(seq, pointers.data(), static_cast<DDS_Long>(pointers.size())));
}

class ProviderEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qos_provider_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::filesystem::canonical(pattern).string();
    std::filesystem::create_directories(dir_ + "/home");
    std::filesystem::create_directories(dir_ + "/work");
    previous_ = std::filesystem::current_path().string();
    ASSERT_EQ(0, chdir((dir_ + "/work").c_str()));
    setenv("ZOVAHOME", (dir_ + "/home").c_str(), 1);
    unsetenv("ZOVA_QOS_PROFILES");
  }
  void TearDown() override {
    if (provider_ != nullptr) {
      DDS_QosProvider_delete(provider_);
      provider_ = nullptr;
    }
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(0, chdir(previous_.c_str()));
    unsetenv("ZOVAHOME");
    unsetenv("ZOVA_QOS_PROFILES");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Writes text to path (relative paths: below the temporary directory); returns the full path.
  std::string write(const std::string &path, const std::string &text) {
    const std::string full = path.front() == '/' ? path : dir_ + "/" + path;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << text;
    return full;
  }
  std::string installationPath(bool versioned = true) const {
    return dir_ + "/home/resource/" + (versioned ? "qos_profiles_5.3.0" : "qos_profiles") +
           "/xml/ZOVA_QOS_PROFILES.xml";
  }

  // A provider of the policy (the default policy when none is given); deleted by the fixture.
  DDS_QosProvider *provider(const DDS_ProfileQosPolicy *policy = nullptr) {
    DDS_ProfileQosPolicy defaults;
    DDS_ProfileQosPolicy_get_default(&defaults);
    provider_ = DDS_QosProvider_new(policy != nullptr ? policy : &defaults);
    DDS_ProfileQosPolicy_finalize(&defaults);
    return provider_;
  }

  std::vector<std::string> libraries(DDS_QosProvider *p) {
    DDS_StringSeq seq;
    EXPECT_EQ(DDS_QosProvider_get_qos_profile_libraries(p, &seq), DDS_RETCODE_OK);
    std::vector<std::string> out = names(&seq);
    DDS_StringSeq_finalize(&seq);
    return out;
  }
  // The profiles of lib in the loaded tree (does not load).
  std::vector<std::string> profiles(DDS_QosProvider *p, const char *lib) {
    std::vector<std::string> out;
    DDS_XMLObject *root = DDS_QosProvider_get_xml_root(p);
    DDS_XMLObject *library = root != nullptr ? DDS_XMLObject_lookup(root, lib) : nullptr;
    for (DDS_XMLObject *c = library != nullptr ? DDS_XMLObject_get_first_child(library) : nullptr; c != nullptr;
         c = DDS_XMLObject_get_next_sibling(c)) {
      out.emplace_back(DDS_XMLObject_get_name(c));
    }
    return out;
  }

  std::string dir_;
  std::string previous_;
  DDS_QosProvider *provider_ = nullptr;
  ProviderLogCapture log_;
};

}  // namespace korvane::test
