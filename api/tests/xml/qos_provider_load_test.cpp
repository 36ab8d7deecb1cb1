// Loading of the profile documents: the fixed order of the sources and their ignore flags, the
// URL list, group and inline syntax, file URLs with absolute and relative paths, the
// all-or-nothing rule, reloads, the messages of a failing file, a cut environment value, and
// allocation failures at every step of a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/xml/qos_provider_support.h"
#include "api/tests/xml/xml_parser_fixture.h"

namespace {

using korvane::test::heapBlocksInUse;
using korvane::test::profileDocument;
using korvane::test::ProviderEnvironment;
using korvane::test::setStrings;

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

class QosProviderLoad : public ProviderEnvironment {
 protected:
  // One file per source, each adding to "Demo" a profile named after it.
  void writeEverySource() {
    write(installationPath(true), profileDocument("Demo", {"Resource"}));
    write(installationPath(false), profileDocument("Demo", {"Unversioned"}));
    write("env_a.xml", profileDocument("Demo", {"EnvA"}));
    write("env_b.xml", profileDocument("Demo", {"EnvB"}));
    write("work/ZOVA_QOS_PROFILES.xml", profileDocument("Demo", {"CwdZova"}));
    write("work/USER_QOS_PROFILES.xml", profileDocument("Demo", {"CwdUser"}));
    write("url.xml", profileDocument("Demo", {"Url"}));
    setenv("ZOVA_QOS_PROFILES", ("[" + dir_ + "/missing.xml|file://" + dir_ + "/env_a.xml];" + dir_ + "/env_b.xml").c_str(),
           1);
  }
  void fillPolicy(DDS_ProfileQosPolicy *policy) {
    DDS_ProfileQosPolicy_get_default(policy);
    setStrings(&policy->url_profile, {"file://" + dir_ + "/url.xml"});
    setStrings(&policy->string_profile, {"<dds><qos_library name=\"Demo\">", "<qos_profile name=\"String\"/>",
                                         "</qos_library></dds>"});
  }
  DDS_ReturnCode_t load(DDS_QosProvider *p, bool reload = false) {
    return DDS_QosProvider_load_profilesI(p, reload ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  }
};

TEST_F(QosProviderLoad, BuiltinDocumentsAloneGiveTheTwoBuiltinLibraries) {
  DDS_QosProvider *p = provider();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);
  EXPECT_FALSE(DDS_QosProvider_are_profiles_loaded(p));
  EXPECT_EQ(libraries(p), (std::vector<std::string>{"BuiltinQosLib", "BuiltinQosLibExp"}));
  EXPECT_TRUE(DDS_QosProvider_are_profiles_loaded(p));
  DDS_StringSeq types;
  EXPECT_EQ(DDS_QosProvider_get_type_libraries(p, &types), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StringSeq_get_length(&types), 0);
  DDS_StringSeq_finalize(&types);
}

// The built-in documents are parsed when the tree is first needed: a load that finds no document
// of its own parses nothing, and a default-QoS lookup finds no default there without them (none
// of theirs is one). A listing, the tree itself or a document of the user's parses them first, so
// the tree is the one an eager load makes: the built-in libraries first, their profiles there to
// derive from.
TEST_F(QosProviderLoad, TheBuiltinDocumentsAreParsedWhenTheTreeIsFirstNeeded) {
  DDS_QosProvider *p = provider();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_TRUE(DDS_QosProvider_are_profiles_loaded(p));
  EXPECT_EQ(p->root, nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_qos_profileI(p), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p), nullptr);
  EXPECT_EQ(load(p), DDS_RETCODE_OK);
  EXPECT_EQ(p->root, nullptr);
  EXPECT_NE(DDS_QosProvider_lookup_objectI(p, "BuiltinQosLibExp", "Generic.StrictReliable"), nullptr);
  EXPECT_NE(p->root, nullptr);
  EXPECT_EQ(libraries(p), (std::vector<std::string>{"BuiltinQosLib", "BuiltinQosLibExp"}));

  // Reloaded, then each way in to the tree on its own.
  struct Way {
    const char *name;
    bool (*reaches)(DDS_QosProvider *);
  };
  const Way ways[] = {
      {"the tree", [](DDS_QosProvider *q) { return DDS_QosProvider_get_xml_root(q) != nullptr; }},
      {"a library", [](DDS_QosProvider *q) { return DDS_QosProvider_lookup_libraryI(q, "BuiltinQosLibExp") != nullptr; }},
      {"a listing",
       [](DDS_QosProvider *q) {
         DDS_StringSeq seq;
         const bool listed = DDS_QosProvider_get_qos_profiles(q, &seq, "BuiltinQosLib") == DDS_RETCODE_OK &&
                             DDS_StringSeq_get_length(&seq) > 0;
         DDS_StringSeq_finalize(&seq);
         return listed;
       }},
  };
  for (const Way &way : ways) {
    ASSERT_EQ(load(p, true), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(p->root, nullptr) << way.name;
    EXPECT_TRUE(way.reaches(p)) << way.name;
  }
  DDS_QosProvider_finalize_profilesI(p);
  EXPECT_FALSE(DDS_QosProvider_are_profiles_loaded(p));
  EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);

  // A document of the user's goes into a tree that holds the built-in ones first.
  DDS_ProfileQosPolicy policy;
  DDS_ProfileQosPolicy_get_default(&policy);
  setStrings(&policy.string_profile,
             {"<dds><qos_library name=\"User\">",
              "<qos_profile name=\"P\" base_name=\"BuiltinQosLibExp::Generic.StrictReliable\"/>",
              "</qos_library></dds>"});
  DDS_QosProvider_set_profile_qos(p, &policy);
  DDS_ProfileQosPolicy_finalize(&policy);
  ASSERT_EQ(load(p, true), DDS_RETCODE_OK) << log_.text();
  EXPECT_NE(p->root, nullptr);
  EXPECT_EQ(libraries(p), (std::vector<std::string>{"BuiltinQosLib", "BuiltinQosLibExp", "User"}));
  EXPECT_NE(DDS_QosProvider_lookup_objectI(p, "User", "P"), nullptr);
}

TEST_F(QosProviderLoad, EverySourceLoadsInItsFixedOrder) {
  writeEverySource();
  DDS_ProfileQosPolicy policy;
  fillPolicy(&policy);
  DDS_QosProvider *p = provider(&policy);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(libraries(p), (std::vector<std::string>{"BuiltinQosLib", "BuiltinQosLibExp", "Demo"}));
  EXPECT_EQ(profiles(p, "Demo"),
            (std::vector<std::string>{"Resource", "EnvA", "EnvB", "CwdZova", "CwdUser", "Url", "String"}));
  DDS_StringSeq listed;
  ASSERT_EQ(DDS_QosProvider_get_qos_profiles(p, &listed, "Demo"), DDS_RETCODE_OK);
  EXPECT_EQ(korvane::test::names(&listed), profiles(p, "Demo"));
  DDS_StringSeq_finalize(&listed);
  DDS_ProfileQosPolicy_finalize(&policy);
}

TEST_F(QosProviderLoad, EachIgnoreFlagDropsItsSource) {
  writeEverySource();
  struct Row {
    DDS_Boolean DDS_ProfileQosPolicy::*flag;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {&DDS_ProfileQosPolicy::ignore_resource_profile, {"EnvA", "EnvB", "CwdZova", "CwdUser", "Url", "String"}},
      {&DDS_ProfileQosPolicy::ignore_environment_profile, {"Resource", "CwdZova", "CwdUser", "Url", "String"}},
      {&DDS_ProfileQosPolicy::ignore_user_profile, {"Resource", "EnvA", "EnvB", "Url", "String"}},
  };
  for (const Row &row : rows) {
    DDS_ProfileQosPolicy policy;
    fillPolicy(&policy);
    policy.*row.flag = DDS_BOOLEAN_TRUE;
    DDS_QosProvider *p = provider(&policy);
    ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
    EXPECT_EQ(profiles(p, "Demo"), row.expected);
    DDS_QosProvider_delete(p);
    provider_ = nullptr;
    DDS_ProfileQosPolicy_finalize(&policy);
  }
}

TEST_F(QosProviderLoad, UnversionedInstallationDocumentIsReadOnlyWithoutTheVersionedOne) {
  write(installationPath(false), profileDocument("Demo", {"Unversioned"}));
  DDS_QosProvider *p = provider();
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(profiles(p, "Demo"), std::vector<std::string>{"Unversioned"});
}

// Failures leave nothing loaded, not even the built-in libraries; the others load.
TEST_F(QosProviderLoad, UrlListFailuresLeaveNothingLoaded) {
  write("present.xml", profileDocument("Demo", {"Present"}));
  write("broken.xml", "<dds>\n<qos_library name=\"Demo\">\n<qos_profile name=\"X\">\n</qos_library>\n</dds>\n");
  write("other.xml", profileDocument("Other", {"O"}));
  const std::string present = dir_ + "/present.xml";
  struct Row {
    const char *what;
    std::string value;
    bool unset;
    bool fails;
    const char *message;
  };
  const Row rows[] = {
      {"lone missing file URL", "file://" + dir_ + "/missing.xml", false, true, "ERROR: opening profiles group files"},
      {"group with nothing found", "[" + dir_ + "/a.xml|" + dir_ + "/b.xml]", false, true,
       "ERROR: opening profiles group files"},
      {"[ without ]", "[" + present, false, true, "ERROR: malformed URL '["},
      {"inline without closing quote", "str://\"<dds></dds>", false, true, "ERROR: malformed URL '<dds></dds>'"},
      {"list ending in ;", present + ";", false, true, "ERROR: opening profiles group files ''"},
      {"two ; in a row", present + ";;" + dir_ + "/other.xml", false, true, "ERROR: opening profiles group files ''"},
      {"parse error", dir_ + "/broken.xml", false, true, "ERROR: loading profiles file '"},
      {"unset", "", true, false, nullptr},
      {"empty", "", false, false, nullptr},
      {"[missing|present]", "[" + dir_ + "/missing.xml|" + present + "]", false, false, nullptr},
      {"missing|present without brackets", dir_ + "/missing.xml|" + present, false, false, nullptr},
      {"inline document", "str://\"<dds><qos_library name='Demo'/></dds>\"", false, false, nullptr},
      // The inline form is recognised before "file://", which may then be part of the document.
      {"inline document holding file://", "str://\"<dds><qos_library name='file://Demo'/></dds>\"", false, false,
       nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    if (row.unset) {
      unsetenv("ZOVA_QOS_PROFILES");
    } else {
      setenv("ZOVA_QOS_PROFILES", row.value.c_str(), 1);
    }
    log_.clear();
    DDS_QosProvider *p = provider();
    const DDS_ReturnCode_t rc = load(p);
    if (row.fails) {
      EXPECT_EQ(rc, DDS_RETCODE_ERROR);
      EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);
      EXPECT_TRUE(log_.contains(row.message)) << log_.text();
      EXPECT_TRUE(log_.contains("DDS_QosProvider_load_profilesI")) << log_.text();
    } else {
      EXPECT_EQ(rc, DDS_RETCODE_OK) << log_.text();
      ASSERT_NE(DDS_QosProvider_get_xml_root(p), nullptr);
      EXPECT_NE(DDS_XMLObject_lookup(DDS_QosProvider_get_xml_root(p), "BuiltinQosLib"), nullptr);
    }
    DDS_QosProvider_delete(p);
    provider_ = nullptr;
  }
}

TEST_F(QosProviderLoad, InlineDocumentInTheEnvironmentLoads) {
  setenv("ZOVA_QOS_PROFILES", "str://\"<dds><qos_library name='Inline'><qos_profile name='P'/></qos_library></dds>\"", 1);
  DDS_QosProvider *p = provider();
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(profiles(p, "Inline"), std::vector<std::string>{"P"});
}

TEST_F(QosProviderLoad, MissingInstallationAndWorkingDirectoryFilesAreNoError) {
  unsetenv("ZOVAHOME");
  DDS_QosProvider *p = provider();
  EXPECT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  setenv("ZOVAHOME", (dir_ + "/nowhere").c_str(), 1);
  EXPECT_EQ(load(p, true), DDS_RETCODE_OK) << log_.text();
}

// Absolute paths stay absolute, in both URL forms; relative ones are taken from the working
// directory.
TEST_F(QosProviderLoad, FilePathsAreUsedAsTheyStand) {
  write("abs_url.xml", profileDocument("Abs", {"Url"}));
  write("abs_plain.xml", profileDocument("Abs", {"Plain"}));
  write("work/rel.xml", profileDocument("Rel", {"Dot"}));
  write("work/sub/rel2.xml", profileDocument("Rel", {"FileRel"}));
  setenv("ZOVA_QOS_PROFILES",
         ("file://" + dir_ + "/abs_url.xml;" + dir_ + "/abs_plain.xml;./rel.xml;file://sub/rel2.xml").c_str(), 1);
  DDS_QosProvider *p = provider();
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(profiles(p, "Abs"), (std::vector<std::string>{"Url", "Plain"}));
  EXPECT_EQ(profiles(p, "Rel"), (std::vector<std::string>{"Dot", "FileRel"}));
}

TEST_F(QosProviderLoad, DuplicateProfileInALaterSourceFailsTheWholeLoad) {
  write("work/USER_QOS_PROFILES.xml", profileDocument("QEXExampleQosLibrary", {"FactoryStateData"}));
  write("dup.xml", profileDocument("QEXExampleQosLibrary", {"FactoryStateData"}));
  DDS_ProfileQosPolicy policy;
  DDS_ProfileQosPolicy_get_default(&policy);
  setStrings(&policy.url_profile, {dir_ + "/dup.xml"});
  DDS_QosProvider *p = provider(&policy);
  EXPECT_EQ(load(p), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);
  EXPECT_TRUE(log_.contains("already exists")) << log_.text();
  // The next use tries the whole load again.
  log_.clear();
  DDS_StringSeq seq;
  EXPECT_EQ(DDS_QosProvider_get_qos_profile_libraries(p, &seq), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("already exists")) << log_.text();
  DDS_StringSeq_finalize(&seq);
  DDS_ProfileQosPolicy_finalize(&policy);
}

TEST_F(QosProviderLoad, ReloadFalseReadsNothingNewAndTrueDoes) {
  DDS_QosProvider *p = provider();
  ASSERT_EQ(load(p), DDS_RETCODE_OK);
  write("work/USER_QOS_PROFILES.xml", profileDocument("Late", {"P"}));
  ASSERT_EQ(load(p), DDS_RETCODE_OK);
  EXPECT_TRUE(profiles(p, "Late").empty());
  ASSERT_EQ(load(p, true), DDS_RETCODE_OK);
  EXPECT_EQ(profiles(p, "Late"), std::vector<std::string>{"P"});
}

TEST_F(QosProviderLoad, FailingWorkingDirectoryFileLogsTheParseErrorThenTheFile) {
  write("work/ZOVA_QOS_PROFILES.xml", "<dds>\n<qos_library name=\"A\">\n<oops>\n</qos_library>\n</dds>\n");
  write("work/USER_QOS_PROFILES.xml", profileDocument("User", {"P"}));
  DDS_QosProvider *p = provider();
  EXPECT_EQ(load(p), DDS_RETCODE_ERROR);
  const std::vector<std::string> lines = log_.all();
  size_t parseError = lines.size();
  size_t fileError = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (parseError == lines.size() && lines[i].find("Parse error at line") != std::string::npos) parseError = i;
    if (lines[i].find("ERROR: loading profiles file 'ZOVA_QOS_PROFILES.xml'") != std::string::npos) fileError = i;
  }
  ASSERT_LT(parseError, lines.size()) << log_.text();
  ASSERT_LT(fileError, lines.size()) << log_.text();
  EXPECT_LT(parseError, fileError);
  EXPECT_FALSE(log_.contains("Loading : USER_QOS_PROFILES.xml")) << log_.text();
}

TEST_F(QosProviderLoad, PolicyUrlsComeBeforeItsTextAndAfterTheWorkingDirectory) {
  write("work/USER_QOS_PROFILES.xml", profileDocument("Demo", {"CwdUser"}));
  write("u1.xml", profileDocument("Demo", {"U1"}));
  write("u2.xml", profileDocument("Demo", {"U2"}));
  DDS_ProfileQosPolicy policy;
  DDS_ProfileQosPolicy_get_default(&policy);
  setStrings(&policy.url_profile, {"[" + dir_ + "/none.xml|" + dir_ + "/u1.xml]", "file://" + dir_ + "/u2.xml"});
  setStrings(&policy.string_profile, {"<dds><qos_library name=\"Demo\"><qos_profile name=\"Text\"/></qos_library></dds>"});
  DDS_QosProvider *p = provider(&policy);
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_EQ(profiles(p, "Demo"), (std::vector<std::string>{"CwdUser", "U1", "U2", "Text"}));
  // Three complete documents as pieces of one text do not parse.
  setStrings(&policy.url_profile, {});
  setStrings(&policy.string_profile, {"<dds/>", "<dds/>", "<dds/>"});
  DDS_QosProvider_set_profile_qos(p, &policy);
  EXPECT_EQ(load(p, true), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);
  DDS_ProfileQosPolicy_finalize(&policy);
}

// A value longer than the reader's buffer is cut (and says so); the groups before the cut load.
TEST_F(QosProviderLoad, OverlongEnvironmentValueIsCutWithItsMessage) {
  write("work/x.xml", profileDocument("Cut", {"P"}));
  std::string value = "x.xml";
  while (value.size() < 5000) value += "|x.xml";
  setenv("ZOVA_QOS_PROFILES", value.c_str(), 1);
  DDS_QosProvider *p = provider();
  ASSERT_EQ(load(p), DDS_RETCODE_OK) << log_.text();
  EXPECT_TRUE(log_.contains("ZOVA_QOS_PROFILES longer than")) << log_.text();
  EXPECT_EQ(profiles(p, "Cut"), std::vector<std::string>{"P"});
}

// Every allocation of a full load up to 200, then every 50th, fails once: the load then fails
// with nothing loaded or succeeds whole, and nothing is left allocated either way. (The parser
// keeps a bounded state of its last parse, such as the list of files it read, so the count after
// each step may move by a few blocks; a leak of one block per step would pass any margin. The
// provider's deletion at the end must free everything.)
TEST_F(QosProviderLoad, AllocationFailureAnywhereInALoadLeavesNothing) {
  ASSERT_TRUE(g_monitoring);
  write("work/USER_QOS_PROFILES.xml", profileDocument("User", {"P"}));
  write("env.xml", profileDocument("Env", {"P"}));
  setenv("ZOVA_QOS_PROFILES", ("[" + dir_ + "/none.xml|" + dir_ + "/env.xml]").c_str(), 1);
  DDS_QosProvider *p = provider();
  ASSERT_NE(p, nullptr);
  DDS_ProfileQosPolicy policy;
  DDS_ProfileQosPolicy_get_default(&policy);
  setStrings(&policy.url_profile, {"str://\"<dds><qos_library name='Inline'/></dds>\""});
  setStrings(&policy.string_profile, {"<dds><qos_library name='Text'/></dds>"});
  DDS_QosProvider_set_profile_qos(p, &policy);
  DDS_ProfileQosPolicy_finalize(&policy);
  // A first load lets the parser keep what it keeps across parses (its checked definition).
  ASSERT_EQ(load(p, true), DDS_RETCODE_OK) << log_.text();
  DDS_QosProvider_finalize_profilesI(p);
  const int64_t before = heapBlocksInUse();
  bool succeeded = false;
  int failures = 0;
  for (int64_t n = 0; !succeeded; n += n < 200 ? 1 : 50) {
    QEXOsapiHeap_setFailureCountdown(n);
    const DDS_ReturnCode_t rc = load(p, true);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      ASSERT_NE(DDS_QosProvider_get_xml_root(p), nullptr);
      if (!injected) {
        succeeded = true;
        EXPECT_NE(DDS_XMLObject_lookup(DDS_QosProvider_get_xml_root(p), "Text"), nullptr);
        EXPECT_NE(DDS_XMLObject_lookup(DDS_QosProvider_get_xml_root(p), "Inline"), nullptr);
      }
    } else {
      ++failures;
      ASSERT_EQ(DDS_QosProvider_get_xml_root(p), nullptr) << "step " << n;
    }
    DDS_QosProvider_finalize_profilesI(p);
    // The name indexes' node pools keep what they grew to, at random levels (see the element
    // load's countdown); a block lost per step passes 64 long before the last step.
    ASSERT_LE(heapBlocksInUse(), before + 64) << "step " << n;
  }
  EXPECT_GT(failures, 200);
  DDS_QosProvider_delete(p);
  provider_ = nullptr;
  EXPECT_EQ(heapBlocksInUse(), 0);
}

}  // namespace
