// The entity-name policy (defaults, copy, equality, check, presentation conversions), its name
// setters, and full names (parse, format, the three-level limit and the size of a formatted name).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/qos/entity_name.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace {

// blocks_ is read while the fixture is built and compared after the test body has returned, so
// whatever a body takes from the counted heap has to be released by its locals or by explicit
// frees. log_ is declared ahead of blocks_, which puts any block the capture takes while being
// built into the baseline.
class EntityNames : public ::testing::Test {
 protected:
  // The countdown is disarmed here too, because a failed ASSERT leaves the body early and could
  // otherwise carry an armed heap failure into the next test.
  void TearDown() override {
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }
  korvane::test::ApiLogCapture log_;
  int64_t blocks_ = QEXOsapiHeap_g_outstandingAllocations.load();
};

// The parentheses matter: they pick the constructor taking a count and a character, while braces
// would build a two-character string. A count of 0 gives an empty string, not a null one.
std::string text(size_t n, char c = 'n') { return std::string(n, c); }

// The lines of the function interface's own operations (the heap's messages left out).
std::vector<std::string> apiLines(const korvane::test::ApiLogCapture &log) {
  std::vector<std::string> out;
  for (const std::string &l : log.all()) {
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    if (l.rfind("DDS_", 0) == 0) out.push_back(l);
  }
  return out;
}

// Replaces both fields, so it can be called again on a policy that already holds strings. A null
// argument leaves that field null, which the equality and save tables rely on. The results are not
// looked at, so call it only while no heap failure is armed.
void set(DDS_EntityNameQosPolicy &p, const char *name, const char *role) {
  DDS_String_replace(&p.name, name);
  DDS_String_replace(&p.role_name, role);
}

TEST_F(EntityNames, DefaultsCopiesAndAssignmentOwnTheirStrings) {
  DDS_EntityNameQosPolicy a;
  // Both fields must start null: replacing, copying and freeing all begin by looking at the old
  // pointer.
  EXPECT_EQ(nullptr, a.name);
  EXPECT_EQ(nullptr, a.role_name);
  EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "a constructor allocates nothing";

  set(a, "Ordovant", "recipe feeder");
  DDS_EntityNameQosPolicy b;
  ASSERT_EQ(&b, DDS_EntityNameQosPolicy_copy(&b, &a));
  EXPECT_STREQ("Ordovant", b.name);
  // Equal texts at different addresses show a deep copy. With a shared pointer, the two policies
  // would free the same block.
  EXPECT_NE(a.name, b.name);
  EXPECT_STREQ("recipe feeder", b.role_name);
  EXPECT_NE(a.role_name, b.role_name);

  // A null source string clears the destination's.
  DDS_String_free(a.role_name);
  // DDS_String_free receives the pointer by value and cannot reset the field. Without this line
  // the assignment below would read freed memory.
  a.role_name = nullptr;
  // b still holds the role name from the earlier copy, so this shows that assigning from a null
  // field clears the old string and does not skip it.
  b = a;
  EXPECT_STREQ("Ordovant", b.name);
  EXPECT_EQ(nullptr, b.role_name);
  EXPECT_TRUE(DDS_EntityNameQosPolicy_equals(&a, &b));

  EXPECT_TRUE(DDS_EntityNameQosPolicy_finalize(&b));
  // Finalize resets the pointer as well as freeing it, which is what lets the second finalize and
  // the destructor run without a double free. The strings of a are left to its destructor.
  EXPECT_EQ(nullptr, b.name);
  EXPECT_TRUE(DDS_EntityNameQosPolicy_finalize(&b));  // again: nothing left to free
  EXPECT_TRUE(log_.all().empty());
}

TEST_F(EntityNames, ACopyThatCannotAllocateFailsInsteadOfReportingSuccess) {
  DDS_EntityNameQosPolicy a;
  set(a, "station", "keldrane");
  DDS_EntityNameQosPolicy b;
  QEXOsapiHeap_setFailureCountdown(1);  // the name is copied, the role name is not
  // The failure comes halfway: the first allocation serves the name and the second, for the role
  // name, is refused. The caller gets null but the destination keeps the name already copied, so
  // it still has something to release.
  EXPECT_EQ(nullptr, DDS_EntityNameQosPolicy_copy(&b, &a));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(1, log_.count("DDS_EntityNameQosPolicy_copy:ERROR: Failed to copy entity name"));
  EXPECT_STREQ("station", b.name);
  EXPECT_EQ(nullptr, b.role_name);
}

TEST_F(EntityNames, EqualityComparesTextsAndTellsNullFromEmpty) {
  struct Row {
    const char *what;
    const char *leftName, *leftRole, *rightName, *rightRole;
    bool equal;
  };
  // Each unequal row differs in one field only, so a comparison that skipped the name or the role
  // name would fail a row of its own. A null and an empty string count as different.
  const std::vector<Row> rows = {
      {"all null", nullptr, nullptr, nullptr, nullptr, true},
      {"equal roles in other buffers", nullptr, "role", nullptr, "role", true},
      {"null against empty name", nullptr, nullptr, "", nullptr, false},
      {"empty against null role", "n", "", "n", nullptr, false},
      {"names differ", "a", "r", "b", "r", false},
      {"roles differ", "a", "r", "a", "s", false},
      {"both equal", "a", "r", "a", "r", true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    DDS_EntityNameQosPolicy l, rt;
    set(l, r.leftName, r.leftRole);
    set(rt, r.rightName, r.rightRole);
    // Both orders are tried because a null on the left and a null on the right may take different
    // branches.
    EXPECT_EQ(r.equal, DDS_EntityNameQosPolicy_equals(&l, &rt) == DDS_BOOLEAN_TRUE);
    EXPECT_EQ(r.equal, DDS_EntityNameQosPolicy_equals(&rt, &l) == DDS_BOOLEAN_TRUE);
  }
  DDS_EntityNameQosPolicy p;
  // For the policy pointers themselves, two nulls are equal and a null never equals a real policy,
  // even one whose fields are both null.
  EXPECT_TRUE(DDS_EntityNameQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_EntityNameQosPolicy_equals(&p, nullptr));
  EXPECT_FALSE(DDS_EntityNameQosPolicy_equals(nullptr, &p));
}

TEST_F(EntityNames, CheckAcceptsUpTo255Characters) {
  struct Row {
    size_t name, role;
    bool consistent;
  };
  // The limit counts characters without the terminator: 255 passes and 256 does not. The rows
  // 256/0 and 0/256 put one field over the limit at a time, so each field's check is proved by
  // itself. A length of 0 means an empty string here; null fields are covered by the policy after
  // the loop.
  const std::vector<Row> rows = {{0, 0, true}, {255, 255, true}, {256, 0, false}, {0, 256, false}, {1000, 1, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.name) + "/" + std::to_string(r.role));
    DDS_EntityNameQosPolicy p;
    set(p, text(r.name).c_str(), text(r.role, 'r').c_str());
    EXPECT_EQ(r.consistent, DDS_EntityNameQosPolicy_is_consistentI(&p) == DDS_BOOLEAN_TRUE);
  }
  DDS_EntityNameQosPolicy none;
  EXPECT_TRUE(DDS_EntityNameQosPolicy_is_consistentI(&none));
  // A null policy counts as consistent, unlike in the setters, where it is a bad parameter.
  EXPECT_TRUE(DDS_EntityNameQosPolicy_is_consistentI(nullptr));
  EXPECT_TRUE(log_.all().empty()) << "the entity QoS check reports the failure";
}

TEST_F(EntityNames, RoundTripThroughPreparedPresentationBuffers) {
  const std::string name255 = text(255);
  DDS_EntityNameQosPolicy p;
  set(p, name255.c_str(), "role");
  PRESEntityNameQosPolicy twin{};
  // Setup gives the twin a buffer for each field, sized for the longest permitted text and not for
  // the present one. The conversion that follows then copies into those buffers; with null twin
  // fields it would lend its own pointers.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_setup_presentation_policyI(&p, &twin, DDS_ENTITY_NAME_MAX_LENGTH));
  ASSERT_NE(nullptr, twin.name);
  ASSERT_NE(nullptr, twin.roleName);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_to_presentation_qos_policy(&p, &twin));
  EXPECT_NE(p.name, twin.name) << "copied into the prepared buffer, not lent";
  // One operand is a std::string, so this compares texts and not addresses. All 255 characters
  // have to arrive.
  EXPECT_EQ(name255, twin.name);
  EXPECT_STREQ("role", twin.roleName);

  // Read back into a policy whose buffers setup prepared.
  DDS_EntityNameQosPolicy back;
  PRESEntityNameQosPolicy scratch{};
  // Setup prepares the policy's buffers along with the presentation ones. The read-back needs them
  // because it copies into what is there and does not allocate. scratch only serves as the second
  // argument, and its own buffers are released at once.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_setup_presentation_policyI(&back, &scratch, 255));
  DDS_EntityNameQosPolicy_finalize_presentation_policyI(&scratch);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_from_presentation_qos_policy(&back, &twin));
  EXPECT_TRUE(DDS_EntityNameQosPolicy_equals(&p, &back));

  // A 256-character name is not copied either way.
  set(p, text(256).c_str(), "role");
  // The policy itself can hold 256 characters, since replacing a string applies no limit; the
  // limit is applied by the conversion. The refusal leaves the previous 255-character text in the
  // twin.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_EntityNameQosPolicy_to_presentation_qos_policy(&p, &twin));
  EXPECT_EQ(name255, twin.name);
  // The twin owns its buffers after setup, so the old one is freed before the pointer is
  // overwritten. The new string must also come from DDS_String_dup, because finalizing the twin
  // frees it.
  DDS_String_free(twin.name);
  twin.name = DDS_String_dup(text(256).c_str());
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_EntityNameQosPolicy_from_presentation_qos_policy(&back, &twin));
  EXPECT_EQ(name255, back.name);

  // A null presentation name frees the policy's buffer; a later present name has nowhere to go.
  DDS_String_free(twin.name);
  twin.name = nullptr;
  // A null source is a success, but it costs the destination its prepared buffer. That is why the
  // next conversion with a name present fails: back.name is null and this function allocates
  // nothing.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_from_presentation_qos_policy(&back, &twin));
  EXPECT_EQ(nullptr, back.name);
  twin.name = DDS_String_dup("late");
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_EntityNameQosPolicy_from_presentation_qos_policy(&back, &twin));
  // Releases the duplicated "late" and the role buffer made by setup; the fixture's block count
  // would show either one if it were left.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_finalize_presentation_policyI(&twin));
  EXPECT_EQ(nullptr, twin.name);
  EXPECT_EQ(nullptr, twin.roleName);
}

TEST_F(EntityNames, WithoutPreparedBuffersTheTwinBorrowsThePolicyStrings) {
  DDS_EntityNameQosPolicy p;
  set(p, "writer", nullptr);
  // The braces zero the struct, and the null fields are what tells the conversion that no buffers
  // were prepared.
  PRESEntityNameQosPolicy twin{};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameQosPolicy_to_presentation_qos_policy(&p, &twin));
  // The same address means the twin owns nothing. It stays valid only until the policy's strings
  // are replaced or freed, and it must not be finalized, as that would free strings the policy
  // still holds.
  EXPECT_EQ(p.name, twin.name);
  EXPECT_EQ(nullptr, twin.roleName);
  // Reading the borrowed twin back copies nothing onto itself.
  DDS_EntityNameQosPolicy_from_presentation_policyI(&p, &twin);
  EXPECT_STREQ("writer", p.name);
  EXPECT_TRUE(log_.all().empty());
}

TEST_F(EntityNames, CopyWithAllocationGrowsShortBuffersAndStopsAtATextTooLong) {
  DDS_EntityNameQosPolicy p;
  set(p, "ab", "cd");
  // This twin points into std::string storage and literals. The casts only drop const for the
  // assignment: the conversion reads these texts, and the twin is not finalized because none of
  // them came from the heap functions.
  PRESEntityNameQosPolicy twin{};
  const std::string long200 = text(200);
  twin.name = const_cast<char *>(long200.c_str());
  twin.roleName = const_cast<char *>("x");
  DDS_EntityNameQosPolicy_from_presentation_policyI(&p, &twin);
  // The policy held a two-character name, so taking 200 characters shows that this conversion
  // allocates, unlike the one that needs prepared buffers.
  EXPECT_EQ(long200, p.name);
  EXPECT_STREQ("x", p.role_name);

  // One character over the limit of 255. The name is handled first, so its refusal also keeps the
  // valid role name "y" from being copied, and both fields keep their earlier texts.
  const std::string long256 = text(256);
  twin.name = const_cast<char *>(long256.c_str());
  twin.roleName = const_cast<char *>("y");
  // Cleared so that the comparison with the whole log below sees the lines of the refused call
  // alone.
  log_.clear();
  DDS_EntityNameQosPolicy_from_presentation_policyI(&p, &twin);
  EXPECT_EQ(long200, p.name);
  EXPECT_STREQ("x", p.role_name) << "the copy stops at the name";
  EXPECT_EQ((std::vector<std::string>{"DDS_EntityNameQosPolicy_from_presentation_policyI:!copy name\n"}), log_.all());

  // The participant property's entity name, with its own out-of-resources texts.
  auto property = std::make_unique<PRESParticipantProperty>();
  property->parameter.participantName.name = const_cast<char *>("participant");
  property->parameter.participantName.roleName = nullptr;
  DDS_EntityNameQosPolicy q;
  log_.clear();
  // A countdown of 0 refuses the very next allocation, and q starts with null fields, so copying
  // the name has to meet it.
  QEXOsapiHeap_setFailureCountdown(0);
  DDS_EntityNameQosPolicy_from_participant_property(&q, property.get());
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(1, log_.count("DDS_EntityNameQosPolicy_from_participant_property:ERROR: Out of resources for "
                          "participant name"));
  // The same call succeeds once the heap works again, so the failed attempt left q in a usable
  // state.
  DDS_EntityNameQosPolicy_from_participant_property(&q, property.get());
  EXPECT_STREQ("participant", q.name);
  EXPECT_EQ(nullptr, q.role_name);
}

TEST_F(EntityNames, SettersCopyAndReplace) {
  DDS_EntityNameQosPolicy p;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&p, "first"));
  // The second text is longer than the first, so it cannot simply be written over the old string.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&p, "second, longer"));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&p, "role"));
  EXPECT_STREQ("second, longer", DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(&p));
  EXPECT_STREQ("role", DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(&p));

  QEXOsapiHeap_setFailureCountdown(0);
  // 100 characters are far more than the 14 held, which forces an allocation and so the failure. A
  // short text might fit the present buffer and never reach the heap.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&p, text(100).c_str()));
  EXPECT_STREQ("second, longer", p.name) << "a failed replace keeps the old name";
  DDS_EntityNameQosPolicy q;
  // Armed again for the second setter. q has no role name yet, so even a one-character text needs
  // an allocation.
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&q, "r"));
  QEXOsapiHeap_setFailureCountdown(-1);
  // A null argument and a failed allocation are told apart: the first gives BAD_PARAMETER, the
  // second ERROR.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&p, nullptr));
  EXPECT_EQ(nullptr, DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(nullptr));
  // Four lines for four failing calls, in call order; the setters and getters that succeeded add
  // none. The list goes through apiLines because the refused allocations may log messages of the
  // heap's own.
  EXPECT_EQ(
      (std::vector<std::string>{
          "DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy:!Replace entity name\n",
          "DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy:!Set value to the entity role name\n",
          "DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy:!precondition: entityNameQosPolicy == ((void "
          "*)0) || entityName == ((void *)0)\n",
          "DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI:!precondition: entityNameQosPolicy == ((void "
          "*)0)\n"}),
      apiLines(log_));
}

// The entity name kept as the property "entity_name": appended once, with propagate set, then
// replaced in place; the other properties stay where they are.
TEST_F(EntityNames, TheNamePropertyIsAppendedOnceAndThenReplacedInPlace) {
  DDS_PropertyQosPolicy p;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PropertyQosPolicyHelper_add_property(&p, "other", "x", DDS_BOOLEAN_FALSE));
  // A name that is not there yields null and also a log line, the first one in the list at the end
  // of this test.
  EXPECT_EQ(nullptr, DDS_EntityNameHelper_getEntityNameInPropertyI(&p));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameHelper_setEntityNameInPropertyI(&p, "station"));
  ASSERT_EQ(2, DDS_PropertySeq_get_length(&p.value));
  // "other" was added first and holds position 0, so the appended property is at 1. The pointer
  // refers to an element inside the sequence, so it is used only before the next change.
  const DDS_Property_t *added = DDS_PropertySeq_get_reference(&p.value, 1);
  EXPECT_STREQ("entity_name", added->name);
  EXPECT_STREQ("station", added->value);
  EXPECT_EQ(1, added->propagate);

  // The property is found by its name and only its value is exchanged: the length stays 2 and
  // "other" keeps position 0.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_EntityNameHelper_setEntityNameInPropertyI(&p, "a longer station name"));
  EXPECT_EQ(2, DDS_PropertySeq_get_length(&p.value)) << "a second set replaces, never appends";
  EXPECT_STREQ("a longer station name", DDS_EntityNameHelper_getEntityNameInPropertyI(&p));
  EXPECT_STREQ("other", DDS_PropertySeq_get_reference(&p.value, 0)->name);

  QEXOsapiHeap_setFailureCountdown(0);
  // The value is long enough to need a new block, and the failed replace leaves the old value
  // readable.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_EntityNameHelper_setEntityNameInPropertyI(&p, text(100).c_str()));
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_STREQ("a longer station name", DDS_EntityNameHelper_getEntityNameInPropertyI(&p));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_EntityNameHelper_setEntityNameInPropertyI(&p, nullptr));
  EXPECT_EQ(nullptr, DDS_EntityNameHelper_getEntityNameInPropertyI(nullptr));
  std::vector<std::string> helperLines;  // the sequence's own status lines left out
  for (const std::string &l : apiLines(log_)) {
    if (l.rfind("DDS_EntityNameHelper_", 0) == 0) helperLines.push_back(l);
  }
  // The only lookup line comes from the getter called before the name existed. The first set also
  // found no such property, yet it logged nothing, since for the setter that is the normal case
  // which leads to appending.
  EXPECT_EQ((std::vector<std::string>{
                "DDS_EntityNameHelper_getEntityNameInPropertyI:!get Entity name PropertyQosPolicy\n",
                "DDS_EntityNameHelper_setEntityNameInPropertyI:!Replace entity name\n",
                "DDS_EntityNameHelper_setEntityNameInPropertyI:!precondition: propertyQosPolicy == ((void *)0) || "
                "entityName == ((void *)0)\n",
                "DDS_EntityNameHelper_getEntityNameInPropertyI:!precondition: propertyQosPolicy == ((void *)0)\n"}),
            helperLines);
}

using SavedText = korvane::test::SaveBuffer;

TEST_F(EntityNames, SavedFragmentWritesTheNameAndARoleNameWhenThereIsOne) {
  DDS_EntityNameQosPolicy p;
  {
    SavedText out;
    DDS_EntityNameQosPolicy_save("participant_name", &p, nullptr, &out.context);
    EXPECT_EQ("", out.text()) << "no name, no element";
  }
  set(p, "Keldrane <3> & \"co\"", nullptr);
  {
    SavedText out;
    // A starting depth of 1 shows that indentation follows the context: the element begins after
    // four spaces and its child after eight.
    out.context.depth = 1;
    DDS_EntityNameQosPolicy_save("participant_name", &p, nullptr, &out.context);
    EXPECT_EQ(
        "    <participant_name>\n"
        "        <name>Keldrane &lt;3&gt; &amp; &quot;co&quot;</name>\n"
        "    </participant_name>\n",
        out.text());
    // The depth is raised for the child elements and must be back at its old value, or whatever is
    // saved next would be indented wrongly.
    EXPECT_EQ(1, out.context.depth);
  }
  set(p, "w", "role");
  {
    SavedText out;
    // The base is the policy itself, so no field differs from it. Both are still written: a base
    // decides only what happens to null fields and does not suppress equal ones.
    DDS_EntityNameQosPolicy_save("publication_name", &p, &p, &out.context);
    EXPECT_EQ("<publication_name>\n    <name>w</name>\n    <role_name>role</role_name>\n</publication_name>\n",
              out.text());
    // Once failed is set, save must leave the output alone; the unchanged length shows that not
    // even the opening tag was added.
    out.context.failed = 1;
    const uint32_t before = out.context.length;
    DDS_EntityNameQosPolicy_save("publication_name", &p, nullptr, &out.context);
    EXPECT_EQ(before, out.context.length) << "a failed context takes nothing more";
  }
  log_.clear();
  // Two arguments are null at once, and the single precondition line covers both.
  DDS_EntityNameQosPolicy_save(nullptr, &p, nullptr, nullptr);
  EXPECT_EQ((std::vector<std::string>{
                "DDS_EntityNameQosPolicy_save:!precondition: (self == (0) || dst == (0) || tag_name == (0))\n"}),
            log_.all());
}

// A field that is null where the base's is set is written nil (read over the base, a left-out
// field would give the base's back); a null field over a null one is still left out, and a policy
// with no field to write still writes nothing.
TEST_F(EntityNames, SavedFragmentMarksNilAFieldTheBaseHasAndThePolicyLacks) {
  struct Case {
    const char *name, *role, *baseName, *baseRole;
    const char *expected;
  };
  // The cases pair null and set fields with null and set base fields. For example, a null name
  // with role "feeder" over "station" and "feeder" gives a nil name followed by the role's text.
  // The enclosing element appears only when at least one field is written, so the last case
  // expects an empty text.
  const Case cases[] = {
      {nullptr, nullptr, "[ENTITY]", nullptr,
       "<participant_name>\n    <name xsi:nil=\"true\"/>\n</participant_name>\n"},
      {nullptr, nullptr, "station", "feeder",
       "<participant_name>\n    <name xsi:nil=\"true\"/>\n    <role_name xsi:nil=\"true\"/>\n"
       "</participant_name>\n"},
      {nullptr, "feeder", "station", "feeder",
       "<participant_name>\n    <name xsi:nil=\"true\"/>\n    <role_name>feeder</role_name>\n"
       "</participant_name>\n"},
      {"station", nullptr, "station", "feeder",
       "<participant_name>\n    <name>station</name>\n    <role_name xsi:nil=\"true\"/>\n"
       "</participant_name>\n"},
      {"other", nullptr, nullptr, nullptr, "<participant_name>\n    <name>other</name>\n</participant_name>\n"},
      // A role without a name is kept too (before, nothing was written and the role was lost).
      {nullptr, "feeder", nullptr, nullptr,
       "<participant_name>\n    <role_name>feeder</role_name>\n</participant_name>\n"},
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const Case &c : cases) {
    DDS_EntityNameQosPolicy p;
    DDS_EntityNameQosPolicy base;
    set(p, c.name, c.role);
    set(base, c.baseName, c.baseRole);
    SavedText out;
    DDS_EntityNameQosPolicy_save("participant_name", &p, &base, &out.context);
    EXPECT_EQ(c.expected, out.text()) << (c.name ? c.name : "(null)") << " over "
                                       << (c.baseName ? c.baseName : "(null)");
    // The depth must balance in the case that writes nothing as well.
    EXPECT_EQ(0, out.context.depth);
  }
  // Without a base nothing is nil.
  DDS_EntityNameQosPolicy p;
  SavedText out;
  DDS_EntityNameQosPolicy_save("participant_name", &p, nullptr, &out.context);
  EXPECT_EQ("", out.text());
}

std::vector<std::string> levels(const DDS_EntityFullName &n) {
  std::vector<std::string> out;
  // The loop stays below the level because getName returns null past the last one, and a
  // std::string cannot be built from null.
  for (DDS_Long i = 0; i < DDS_EntityFullName_getLevel(&n); ++i) out.emplace_back(DDS_EntityFullName_getName(&n, i));
  return out;
}

std::string formatted(const DDS_EntityFullName &n) {
  // The buffer is filled with a non-zero octet so that the formatter has to write its own
  // terminator; a zeroed buffer would hide a missing one. The return converts to a std::string
  // before the buffer goes away.
  std::vector<char> out(DDS_ENTITY_FULL_NAME_FORMATTED_SIZE, '\x7f');
  DDS_EntityNameHelper_toFormattedFullEntityName(out.data(), &n);
  return out.data();
}

TEST_F(EntityNames, FullNamesParseAndFormatUpToThreeLevels) {
  struct Row {
    const char *text;
    bool ok;
    std::vector<std::string> levels;
    const char *formatted;  // null: the text itself
  };
  // Separators are taken from the left. In "a:::b" the first two colons split and the third begins
  // the next name, giving "a" and ":b", which format back to the same text. A single colon is
  // ordinary text, and an empty text is one empty level, not zero levels. In the last row the
  // three levels read before the refusal are kept.
  const std::vector<Row> rows = {
      {"writer", true, {"writer"}, nullptr},
      {"pub::writer", true, {"pub", "writer"}, nullptr},
      {"participant::pub::writer", true, {"participant", "pub", "writer"}, nullptr},
      {"", true, {""}, nullptr},
      {"::writer", true, {"", "writer"}, nullptr},
      {"pub::", true, {"pub", ""}, nullptr},
      {"a:::b", true, {"a", ":b"}, nullptr},
      {"a:b", true, {"a:b"}, nullptr},
      {"a::b::c::d", false, {"a", "b", "c"}, "a::b::c"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    DDS_EntityFullName n;
    DDS_EntityFullName_initialize(&n);
    log_.clear();
    EXPECT_EQ(r.ok, DDS_EntityNameHelper_toEntityFullName(&n, r.text) == DDS_BOOLEAN_TRUE);
    EXPECT_EQ(r.levels, levels(n));
    EXPECT_EQ(r.formatted != nullptr ? r.formatted : r.text, formatted(n));
    if (r.ok) {
      EXPECT_TRUE(log_.all().empty());
    } else {
      // The refusal is logged twice, first by addName, which hit the limit, and then by the parser
      // that called it.
      EXPECT_EQ((std::vector<std::string>{"DDS_EntityFullName_addName:!Level equal to maximum\n",
                                          "DDS_EntityNameHelper_toEntityFullName:!Add name\n"}),
                log_.all());
    }
    DDS_EntityFullName_finalize(&n);
    EXPECT_EQ(0, DDS_EntityFullName_getLevel(&n));
  }
}

TEST_F(EntityNames, AFourthLevelChangesNothingAndPositionsAreChecked) {
  DDS_EntityFullName n;
  DDS_EntityFullName_initialize(&n);
  ASSERT_TRUE(DDS_EntityNameHelper_toEntityFullName(&n, "a::b::c"));
  const DDS_EntityFullName before = n;
  log_.clear();
  EXPECT_FALSE(DDS_EntityFullName_addName(&n, "d"));
  // The whole struct is compared, so a refused name may not alter the level count or any octet of
  // the name area.
  EXPECT_EQ(0, memcmp(&before, &n, sizeof n));
  // Position 3 is one past the last level and gives null without a log line; only the negative
  // position breaks the precondition, so the list below has one getName line.
  EXPECT_EQ(nullptr, DDS_EntityFullName_getName(&n, 3));
  EXPECT_EQ(nullptr, DDS_EntityFullName_getName(&n, -1));
  EXPECT_EQ(0, DDS_EntityFullName_getLevel(nullptr));
  EXPECT_EQ((std::vector<std::string>{
                "DDS_EntityFullName_addName:!Level equal to maximum\n",
                "DDS_EntityFullName_getName:!precondition: self == ((void *)0) || position < 0\n",
                "DDS_EntityFullName_getLevel:!precondition: self == ((void *)0)\n"}),
            log_.all());
}

// Three levels that fill the whole name area format into a destination of the formatted size,
// with nothing written past it.
TEST_F(EntityNames, ThreeLevelsFillingTheNameAreaFitTheFormattedSize) {
  DDS_EntityFullName n;
  DDS_EntityFullName_initialize(&n);
  // Each name takes 601 octets with its terminator, so the first two use 1202 of the 1540 and
  // leave 338: 337 characters of the third name and its terminator.
  const std::string a = text(600, 'a'), b = text(600, 'b'), c = text(600, 'c');
  ASSERT_TRUE(DDS_EntityFullName_addName(&n, a.c_str()));
  ASSERT_TRUE(DDS_EntityFullName_addName(&n, b.c_str()));
  // Cutting a name still counts as success, so the return value alone does not tell a caller that
  // text was lost.
  ASSERT_TRUE(DDS_EntityFullName_addName(&n, c.c_str()));
  // The third name is cut to the room left: 1540 - 601 - 601 octets, its terminator included.
  const std::string cut = text(DDS_ENTITY_FULL_NAME_AREA_SIZE - 601 - 601 - 1, 'c');
  EXPECT_EQ(cut, DDS_EntityFullName_getName(&n, 2));
  EXPECT_EQ('\0', n.name_area[DDS_ENTITY_FULL_NAME_AREA_SIZE - 1]);

  // Nothing lands past the formatted size: guard octets behind it stay, and an exact heap block
  // (checked by the address sanitizer) receives the same text.
  const size_t size = static_cast<size_t>(DDS_ENTITY_FULL_NAME_FORMATTED_SIZE);
  const std::string expected = a + "::" + b + "::" + cut;
  std::vector<char> guarded(size + 16, '\x7f');
  DDS_EntityNameHelper_toFormattedFullEntityName(guarded.data(), &n);
  EXPECT_EQ(expected, guarded.data());
  for (size_t i = size; i < guarded.size(); ++i) EXPECT_EQ('\x7f', guarded[i]) << i;
  auto exact = std::make_unique<char[]>(size);
  DDS_EntityNameHelper_toFormattedFullEntityName(exact.get(), &n);
  EXPECT_EQ(expected, exact.get());

  // A fourth name, or any name once the area is full, is refused.
  EXPECT_FALSE(DDS_EntityFullName_addName(&n, "d"));
  DDS_EntityFullName full;
  DDS_EntityFullName_initialize(&full);
  // 5000 characters are cut to 1539, and with the terminator this one name fills the area. The
  // next name is then refused for lack of room although only one of three levels is used, which
  // gives a different log line from the level limit.
  ASSERT_TRUE(DDS_EntityFullName_addName(&full, text(5000).c_str()));
  EXPECT_EQ(static_cast<size_t>(DDS_ENTITY_FULL_NAME_AREA_SIZE - 1), strlen(DDS_EntityFullName_getName(&full, 0)));
  log_.clear();
  EXPECT_FALSE(DDS_EntityFullName_addName(&full, "x"));
  EXPECT_EQ((std::vector<std::string>{"DDS_EntityFullName_addName:!Name area full\n"}), log_.all());
  EXPECT_EQ(1, DDS_EntityFullName_getLevel(&full));
}

}  // namespace
