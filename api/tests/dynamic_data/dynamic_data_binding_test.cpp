// Member binding (views reading and writing a parent's bytes in place), copying complex members
// out and in, and completing a sample with its required members.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_binding_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_string.h"

namespace {

using bindtest::Owned;
using korvane::test::ApiLogCapture;

// Shared types for the tests below. more registers its type codes with t through t.keep and uses
// t.point, so t must be declared first: members are built in declaration order and destroyed in
// reverse.
class DynamicDataBindingTest : public ddtest::HeapCheckedTest {
 protected:
  ddtest::Types t;
  bindtest::MoreTypes more{t};
};

// Reads a long by name, or by id when name is null, and reports a failed read without stopping the
// test. The start value -12345 is one that no test here expects, so an untouched output also fails
// the caller's comparison.
DDS_Long getLong(DDS_DynamicData *d, const char *name, DDS_Long id = 0) {
  DDS_Long v = -12345;
  // The null check matters because streaming a null const char pointer is not allowed, and callers
  // may select a member by id alone.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(d, &v, name, id)) << (name ? name : "") << " " << id;
  return v;
}

// Reads a string member into a std::string. On failure it records the failure and returns a marker
// text, so the caller's comparison fails too instead of working on a null pointer.
std::string getString(DDS_DynamicData *d, const char *name) {
  // Passing a null pointer makes the getter supply the string itself; the caller then owns it and
  // must release it.
  char *v = nullptr;
  DDS_UnsignedLong size = 0;
  if (DDS_DynamicData_get_string(d, &v, &size, name, 0) != DDS_RETCODE_OK || v == nullptr) {
    ADD_FAILURE() << "no string " << name;
    return "<none>";
  }
  std::string s(v);
  // The text is copied into s before this release, and skipping the release would leave a block
  // behind in a heap-checked test.
  DDS_String_free(v);
  return s;
}

// Follows one binding from start to end: the view aliases the parent's bytes, the parent is locked
// against writes meanwhile, and the unbinding lifts the lock without moving data.
TEST_F(DynamicDataBindingTest, AViewReadsAndWritesTheParentsBytesInPlace) {
  Owned h(more.holder);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "id", 0, 7));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "pos.x", 0, 3));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "pos.y", 0, 4));
  // Kept to compare after the unbinding: a write of the same size through the view must not change
  // the parent's data size.
  const DDS_UnsignedLong sizeBefore = DDS_DynamicDataBuffer_get_data_size(&h.data->_buffer);

  // The view is made without a type; binding gives it the member's type.
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(h.data, &view, "pos", 0));
  EXPECT_TRUE(DDS_TypeCode_equal(t.point, DDS_DynamicData_get_type(&view), nullptr));
  EXPECT_FALSE(DDS_DynamicDataBuffer_is_owned(&view._buffer)) << "bound to the parent's storage";
  // In a Holder, id takes bytes 0 to 3, so pos starts 4 bytes into the parent's storage. Equal
  // addresses prove that the view aliases those bytes and holds no copy.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_storage(&h.data->_buffer) + 4, DDS_DynamicDataBuffer_get_storage(&view._buffer));
  // The view also records that its first byte lies at offset 4 of the parent.
  EXPECT_EQ(4, view._buffer._initial_alignment);
  EXPECT_EQ(3, getLong(&view, "x"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(&view, "y", 0, 40));
  // The parent sees the write at once and may be read (not through a path, which binds), not
  // written.
  DDS_DynamicData copy(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // A read by plain member name works on the locked parent, and it already finds the 40 written
  // through the view.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(h.data, &copy, "pos", 0));
  EXPECT_EQ(40, getLong(&copy, "y"));
  EXPECT_EQ(7, getLong(h.data, "id"));
  {
    ApiLogCapture log;
    // Any write to the parent is refused while a view is out, even to id, which lies outside the
    // bound member. The message names the bound member, pos, whose id is 2.
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DynamicData_set_long(h.data, "id", 0, 8));
    EXPECT_TRUE(log.contains("invalid operation, bound to member id 2")) << log.text();
  }
  // Clears both ends of the binding: the view's pointer to its parent and the parent's bound flag.
  // The checks below look at each of them.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(h.data, &view));
  EXPECT_EQ(nullptr, view._bound_to);
  EXPECT_FALSE(h.data->_is_bound);
  EXPECT_TRUE(DDS_TypeCode_equal(t.point, DDS_DynamicData_get_type(&view), nullptr)) << "the view keeps its type";
  EXPECT_EQ(sizeBefore, DDS_DynamicDataBuffer_get_data_size(&h.data->_buffer)) << "nothing copied";
  EXPECT_EQ(40, getLong(h.data, "pos.y"));
  // The same write that was refused with the view bound now succeeds.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "id", 0, 8));
}

// Binding has to work out how many members the view holds when the parent was loaded from raw
// bytes and has no count of its own yet.
TEST_F(DynamicDataBindingTest, AViewOfAStoredMemberOfLoadedBytesCountsTheMembersItHolds) {
  Owned h(more.holder);
  // A little-endian compact Holder of 21 bytes: id = 1, pos.x = 3, pos.y = 4, n.k = 9, then the
  // string length 1 and its terminator, which is an empty text.
  const char bytes[] = {1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0};
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DynamicData_initialize_from_bufferI(h.data, bytes, sizeof bytes, 0,
                                                    DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT));
  // Loading leaves the count at -1, so the 2 found in the view below cannot have been copied from
  // the parent.
  ASSERT_EQ(-1, h.data->_cache.count) << "not counted yet";
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(h.data, &view, "pos", 0));
  EXPECT_EQ(2, view._buffer._member_count) << "x and y are stored";
  EXPECT_EQ(4, getLong(&view, "y"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(h.data, &view));
}

// Goes through the refusals of bind and unbind, checking the return code, the logged message and
// that a refused call leaves existing bindings as they were.
TEST_F(DynamicDataBindingTest, ParameterChecksRefuseWithTheirMessages) {
  Owned h(more.holder);
  Owned other(more.holder);
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicData second(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_bind_complex_member(nullptr, &view, "pos", 0));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_bind_complex_member(h.data, nullptr, "pos", 0));
  EXPECT_TRUE(log.contains("DDS_DynamicData_bind_complex_member:ERROR: Bad parameter: value_out"));
  {
    ApiLogCapture unbound;
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DynamicData_unbind_complex_member(h.data, &view));
    EXPECT_TRUE(unbound.contains("invalid operation, self is not bound to a member")) << unbound.text();
  }
  {
    ApiLogCapture missing;
    // An unknown member name is refused before either side is changed, so view can be bound again
    // further down.
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_bind_complex_member(h.data, &view, "nope", 0));
    EXPECT_TRUE(missing.contains("field nope (id=0) not found")) << missing.text();
    EXPECT_FALSE(h.data->_is_bound);
    EXPECT_EQ(nullptr, view._bound_to);
  }
  // From here on h is locked by view through n, member id 3; the refusals in the next block depend
  // on this state.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(h.data, &view, "n", 0));
  {
    ApiLogCapture again;
    // The parent is free here and the view is the obstacle: it already belongs to h, and one view
    // can serve only one parent at a time.
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DynamicData_bind_complex_member(other.data, &view, "pos", 0));
    EXPECT_TRUE(again.contains("invalid operation, value_out already bound")) << again.text();
    // Now the view is free and the parent is the obstacle: a sample lends out one member at a
    // time, even if the second view asks for a different member.
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DynamicData_bind_complex_member(h.data, &second, "pos", 0));
    EXPECT_TRUE(again.contains("invalid operation, bound to member id 3")) << again.text();
    // h is bound, but to view and not to second. This gives the general error code, unlike the
    // precondition code returned above when the sample had no binding at all.
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_unbind_complex_member(h.data, &second));
    EXPECT_TRUE(again.contains("invalid operation, self is not bound to value")) << again.text();
    // A locked sample is refused as the view of another.
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DynamicData_bind_complex_member(other.data, h.data, "pos", 0));
    EXPECT_TRUE(again.contains("invalid operation, value_out bound to member id 3")) << again.text();
    // Deleting a locked sample leaves it as it is.
    DDS_DynamicData_delete(h.data);
    // The deletion was refused, so h.data is still a live sample that view points to and that its
    // Owned holder will delete later.
    EXPECT_EQ(h.data, view._bound_to);
  }
  // Releasing the lock here lets the Owned destructor really delete h, since a locked sample is
  // left alone by the delete call.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(h.data, &view));
}

// Covers a write that cannot be done in place: the view moves to storage of its own, and the
// parent receives the result only at the unbinding.
TEST_F(DynamicDataBindingTest, AStringLongerThanTheViewsRegionIsWrittenBackOnUnbind) {
  Owned h(more.holder);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "id", 0, 1));
  // Writing a later member first stores defaults for those before it, so pos and n.k exist from
  // here on.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(h.data, "n.text", 0, "ab"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "n.k", 0, 9));
  const DDS_UnsignedLong sizeBefore = DDS_DynamicDataBuffer_get_data_size(&h.data->_buffer);
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(h.data, &view, "n", 0));
  // Has 29 characters, 30 with the terminator, so it fits string<32>. The stored n takes 4 + 4 + 3
  // = 11 bytes with "ab" but needs 4 + 4 + 30 = 38 with this text, more than the region the view
  // was given.
  const std::string longer = "a string of twenty-nine chars";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(&view, "text", 0, longer.c_str()));
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(&view._buffer)) << "the view took its own copy";
  DDS_DynamicData before(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // The whole member is copied out and read from the copy, because a path such as n.text would
  // itself have to bind on the locked parent.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(h.data, &before, "n", 0));
  EXPECT_EQ("ab", getString(&before, "text")) << "the parent is untouched until the unbinding";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(h.data, &view));
  // The new text must arrive, and so must n.k, which the view carried along in its own copy, while
  // id in front of the moved member stays as it was.
  EXPECT_EQ(longer, getString(h.data, "n.text"));
  EXPECT_EQ(9, getLong(h.data, "n.k"));
  EXPECT_EQ(1, getLong(h.data, "id"));
  const DDS_UnsignedLong sizeAfter = DDS_DynamicDataBuffer_get_data_size(&h.data->_buffer);
  EXPECT_GT(sizeAfter, sizeBefore);
  EXPECT_EQ(0u, sizeAfter % 4) << "the parent's data ends on a multiple of 4 with its sparse section";
  // Once its bytes are written back, the view holds no data of its own.
  EXPECT_EQ(DDS_DynamicDataBuffer_get_data_size(&view._buffer), 0u);
}

// Binding an absent optional member must not create it by itself; only a write through the view
// does.
TEST_F(DynamicDataBindingTest, AnOptionalMemberBoundAndUnboundUnsetStaysUnset) {
  Owned s(t.s);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(s.data, "id", 0, 5));
  ASSERT_FALSE(DDS_DynamicData_member_exists(s.data, "p", 0));
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(s.data, &view, "p", 0));
  EXPECT_EQ(s.data->_optional_tree, view._optional_tree) << "the view shares the parent's tree";
  // Nothing was written through the view, so the unbinding has to leave p absent.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(s.data, &view));
  EXPECT_FALSE(DDS_DynamicData_member_exists(s.data, "p", 0));
  DDS_DynamicData copy(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // An absent optional member gives NO_DATA, whereas a required member that is not stored copies
  // out as its default.
  EXPECT_EQ(DDS_RETCODE_NO_DATA, DDS_DynamicData_get_complex_member(s.data, &copy, "p", 0));

  // A set through the view makes it present.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(s.data, &view, "p", 0));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(&view, "x", 0, 11));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(s.data, &view));
  EXPECT_TRUE(DDS_DynamicData_member_exists(s.data, "p", 0));
  EXPECT_EQ(11, getLong(s.data, "p.x"));
  // Only x was written; y comes into being with its default, as a Point that is present holds both
  // required members.
  EXPECT_EQ(0, getLong(s.data, "p.y"));
  EXPECT_EQ(5, getLong(s.data, "id"));
}

// Chains two bindings, o to mid to pt. A view that has lent out a member of its own is locked, so
// the chain must be released from the inside out.
TEST_F(DynamicDataBindingTest, UnbindingAViewThatHasItsOwnViewIsRefusedAndTheBindingKept) {
  Owned o(more.outer);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(o.data, "mid.pt.y", 0, 6));
  DDS_DynamicData mid(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicData pt(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(o.data, &mid, "mid", 0));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(&mid, &pt, "pt", 0));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DynamicData_unbind_complex_member(o.data, &mid));
    // Id 1 is pt within mid: the refusal comes from the view's own binding, not from the binding
    // of mid in o.
    EXPECT_TRUE(log.contains("DDS_DynamicData_unbind_complex_member:invalid operation, bound to member id 1"))
        << log.text();
  }
  // The refused call must leave both links of the chain intact, or the inner view would lose its
  // way back to the parent's bytes.
  EXPECT_EQ(o.data, mid._bound_to);
  EXPECT_TRUE(o.data->_is_bound);
  EXPECT_EQ(&mid, pt._bound_to);
  // The inner view still works on the parent's bytes.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(&pt, "x", 0, 21));
  // Inner view first, then the outer one; each release hands its bytes to the next level up, which
  // is why the 21 shows in o afterwards.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(&mid, &pt));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(o.data, &mid));
  EXPECT_EQ(21, getLong(o.data, "mid.pt.x"));
  EXPECT_EQ(6, getLong(o.data, "mid.pt.y"));
}

// Destroying a bound view must write its data back and unlock the parent, rather than leave the
// parent locked for good.
TEST_F(DynamicDataBindingTest, AViewFinalizedWhileBoundUnbindsItself) {
  Owned h(more.holder);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "pos.x", 0, 2));
  {
    ApiLogCapture log;
    DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(h.data, &view, "n", 0));
    // n was not stored before, so this text lives in the view's own bytes and reaches the parent
    // only if the destructor really performs the unbinding.
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(&view, "text", 0, "longer than it was"));
    // The destructor is called by hand so that the log can be checked right after it, while view
    // is still in scope.
    view.~DDS_DynamicData();
    EXPECT_TRUE(log.contains("WARNING: destructing object bound to a member, automatically unbinding now"));
    // A fresh object is built in the same place because the scope's end destroys view once more,
    // and that must act on a live object.
    new (&view) DDS_DynamicData(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  }
  EXPECT_FALSE(h.data->_is_bound);
  EXPECT_EQ("longer than it was", getString(h.data, "n.text"));
  EXPECT_EQ(2, getLong(h.data, "pos.x"));
}

// For a sequence member the view covers the elements only. Element ids count from 1, while path
// indexes count from 0.
TEST_F(DynamicDataBindingTest, ASequenceViewStartsAtItsFirstElementAndCountsItsLength) {
  Owned s(t.s);
  const DDS_Short pts[] = {1, -2, 3};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short_array(s.data, "pts", 0, 3, pts));
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(s.data, &view, "pts", 0));
  EXPECT_EQ(3, view._cache.count);
  EXPECT_EQ(3u, DDS_DynamicData_get_member_count(&view));
  DDS_Short first = 0;
  // Reads the first two raw bytes past all the accessors, to show where the view's storage really
  // begins.
  memcpy(&first, DDS_DynamicDataBuffer_get_storage(&view._buffer), sizeof first);
  EXPECT_EQ(1, first) << "the bytes start at the first element, the length word passed";
  DDS_Short v = 0;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_short(&view, &v, nullptr, 2));
  EXPECT_EQ(-2, v);
  // Id 3 is the last of the three elements, the one read back as pts[2] after the unbinding.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(&view, nullptr, 3, 30));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(s.data, &view));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_short(s.data, &v, "pts[2]", 0));
  EXPECT_EQ(30, v);
}

// Unlike a view, a copy has bytes of its own and leaves the parent unlocked; changes reach the
// parent only through set_complex_member.
TEST_F(DynamicDataBindingTest, ComplexMembersCopyOutAndInRoundTrip) {
  Owned h(more.holder);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "id", 0, 1));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "pos.x", 0, 3));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "pos.y", 0, 4));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(h.data, "n.text", 0, "xy"));

  DDS_DynamicData pos(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(h.data, &pos, "pos", 0));
  EXPECT_TRUE(DDS_DynamicDataBuffer_is_owned(&pos._buffer)) << "a copy holds its own bytes";
  EXPECT_EQ(nullptr, pos._bound_to);
  EXPECT_EQ(3, getLong(&pos, "x"));
  EXPECT_EQ(4, getLong(&pos, "y"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(&pos, "y", 0, 44));
  EXPECT_EQ(4, getLong(h.data, "pos.y")) << "the copy is independent";

  DDS_DynamicData n(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // Here the member is chosen by id with a null name; id 3 is n.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(h.data, &n, nullptr, 3));
  EXPECT_EQ("xy", getString(&n, "text"));
  // The text grows from 2 to 18 characters, so copying n back has to enlarge the parent's stored
  // member.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(&n, "text", 0, "a much longer text"));

  // Copied back in: same size in place, a longer one moved.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_complex_member(h.data, "pos", 0, &pos));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_complex_member(h.data, "n", 0, &n));
  EXPECT_EQ(44, getLong(h.data, "pos.y"));
  EXPECT_EQ(3, getLong(h.data, "pos.x"));
  EXPECT_EQ("a much longer text", getString(h.data, "n.text"));
  EXPECT_EQ(1, getLong(h.data, "id"));

  // Into a sample that holds nothing yet: the members before are filled with defaults.
  Owned fresh(more.holder);
  // Only n is given; id and pos come before it in the layout and have to be stored first.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_complex_member(fresh.data, "n", 0, &n));
  EXPECT_EQ("a much longer text", getString(fresh.data, "n.text"));
  EXPECT_EQ(0, getLong(fresh.data, "pos.x"));

  // A required member not stored yet copies out as its default.
  Owned empty(more.holder);
  DDS_DynamicData defaults(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(empty.data, &defaults, "pos", 0));
  EXPECT_EQ(0, getLong(&defaults, "x"));

  ApiLogCapture log;
  // pos is a Point and n a Named. The mismatch is found before anything is written, so the old
  // text survives.
  EXPECT_EQ(DDS_RETCODE_ILLEGAL_OPERATION, DDS_DynamicData_set_complex_member(h.data, "n", 0, &pos));
  EXPECT_TRUE(log.contains("type mismatch for field n (id=0)")) << log.text();
  EXPECT_EQ("a much longer text", getString(h.data, "n.text"));
  // An unknown name gives NO_DATA when copying out but ERROR when copying in, so callers cannot
  // treat the two codes alike.
  EXPECT_EQ(DDS_RETCODE_NO_DATA, DDS_DynamicData_get_complex_member(h.data, &defaults, "nope", 0));
  EXPECT_TRUE(log.contains("DDS_DynamicData_get_complex_member:field nope (id=0) not found")) << log.text();
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_set_complex_member(h.data, "nope", 0, &pos));
  EXPECT_TRUE(log.contains("DDS_DynamicData_set_complex_member:field nope (id=0) not found")) << log.text();
}

// p.data has only y set; the missing x arrives in the optional member as 0.
TEST_F(DynamicDataBindingTest, AnOptionalMemberCopiedInBecomesPresent) {
  Owned s(t.s);
  Owned p(t.point);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(p.data, "y", 0, 8));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_complex_member(s.data, "p", 0, p.data));
  EXPECT_TRUE(DDS_DynamicData_member_exists(s.data, "p", 0));
  DDS_DynamicData back(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_complex_member(s.data, &back, "p", 0));
  EXPECT_EQ(8, getLong(&back, "y"));
  EXPECT_EQ(0, getLong(&back, "x"));
}

// The sequence bound is 0x7FFFFFFF, so any table sized by the bound would be huge. The heap's high
// watermark shows whether one was ever allocated.
TEST_F(DynamicDataBindingTest, AViewOfAnElementOfAnUnboundedSequenceAllocatesLittle) {
  Owned e(more.endless);
  DDS_DynamicData pts(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  DDS_DynamicData element(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  QEXOsapiHeapStat before{};
  QEXOsapiHeap_statGet(&before);
  // The watermark keeps the highest usage so far. If an earlier peak already stood 64 KiB or more
  // above the present usage, the final check could not tell whether this test caused it.
  ASSERT_LT(before.highWatermark - before.currentUsage, 64 * 1024) << "the watermark cannot show this test's peak";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(e.data, &pts, "pts", 0));
  // The view's member cache is capped at a fixed length instead of following the bound.
  EXPECT_LE(pts._cache.length, DDS_DYNAMIC_DATA_CACHE_MAX_LENGTH);
  // Id 4 names the fourth element of a sequence that is still empty, so the three before it must
  // be filled with defaults: pts[3].y reads 9 and pts[0].y reads 0 below.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(&pts, &element, nullptr, 4));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(&element, "y", 0, 9));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(&pts, &element));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(e.data, &pts));
  QEXOsapiHeapStat after{};
  QEXOsapiHeap_statGet(&after);
  EXPECT_LT(after.highWatermark - before.currentUsage, 64 * 1024) << "no allocation sized to the bound";
  DDS_Long y = 0;
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(e.data, &y, "pts[3].y", 0));
  EXPECT_EQ(9, y);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(e.data, &y, "pts[0].y", 0));
  EXPECT_EQ(0, y);
}

// Only id is set at first; the call must supply pos and n and leave the stored id alone.
TEST_F(DynamicDataBindingTest, AddingRequiredMembersCompletesASample) {
  Owned h(more.holder);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(h.data, "id", 0, 3));
  ASSERT_TRUE(DDS_DynamicData_add_required_membersI(h.data, DDS_BOOLEAN_FALSE));
  // id, pos (8 bytes), n (k, then an empty string: length 1 and its terminator)
  EXPECT_EQ(4u + 8u + 4u + 4u + 1u, DDS_DynamicDataBuffer_get_data_size(&h.data->_buffer));
  EXPECT_EQ(3, getLong(h.data, "id"));
  EXPECT_EQ("", getString(h.data, "n.text"));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DynamicData_add_required_membersI(nullptr, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("DDS_DynamicData_add_required_membersI:ERROR: Bad parameter: self"));
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(h.data, &view, "pos", 0));
  // Completing a sample writes to it, so it is refused under the same lock as the setters.
  EXPECT_FALSE(DDS_DynamicData_add_required_membersI(h.data, DDS_BOOLEAN_FALSE)) << "a locked sample";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(h.data, &view));
}

}  // namespace

// Elements of fixed-size primitives are reached by their position; every element, in sequences
// and arrays of each width, after a member that leaves the collection unaligned, reads back what
// was written, through a view and through a path, and the one past the end is not there.
TEST_F(DynamicDataBindingTest, ViewsReachEveryFixedSizeElementOfSequencesAndArrays) {
  // Serves as both the sequence bound and the array length, so each collection is filled
  // completely and id 8 is past the end in both.
  constexpr DDS_UnsignedLong N = 7;
  struct Case {
    const char *what;
    const DDS_TypeCode *element;
  };
  // Covers element widths of 1, 2, 4 and 8 bytes, with two different kinds at 8.
  const Case cases[] = {{"octet", &DDS_g_tc_octet},
                        {"short", &DDS_g_tc_short},
                        {"long", &DDS_g_tc_long},
                        {"long long", &DDS_g_tc_longlong},
                        {"double", &DDS_g_tc_double}};
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  for (const Case &c : cases) {
    for (const bool sequence : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (sequence ? " sequence" : " array"));
      // Made and deleted in each round: the heap check runs before the fixture's types go.
      struct Local {
        // Owns the two type codes of one round. The destructor also runs when an ASSERT leaves the
        // test early, and it deletes the holder before the collection it was built from.
        DDS_TypeCode *collection;
        DDS_TypeCode *holder;
        ~Local() {
          DDS_TypeCodeFactory_delete_tc(ddtest::factory(), holder, nullptr);
          DDS_TypeCodeFactory_delete_tc(ddtest::factory(), collection, nullptr);
        }
      } local{sequence ? DDS_TypeCodeFactory_create_sequence_tc(ddtest::factory(), N, c.element, &ex)
                       : ddtest::arrayOf({N}, c.element),
              DDS_TypeCodeFactory_create_struct_tc(ddtest::factory(), "FixedHolder", nullptr, &ex)};
      DDS_TypeCode *collection = local.collection;
      DDS_TypeCode *holder = local.holder;
      ASSERT_NE(nullptr, collection);
      ASSERT_NE(nullptr, holder);
      // One octet in front forces padding. With long elements an array starts at offset 4; a
      // sequence has its length word at 4 and its first element at 8.
      ddtest::add(holder, "o", ddtest::NEXT_ID, &DDS_g_tc_octet, ddtest::REQUIRED);
      ddtest::add(holder, "c", ddtest::NEXT_ID, collection, ddtest::REQUIRED);
      ddtest::add(holder, "tail", ddtest::NEXT_ID, &DDS_g_tc_octet, ddtest::REQUIRED);
      // Declared after local, so the sample is deleted before the type codes it was made from.
      Owned s(holder);
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_octet(s.data, "o", 0, 0x5A));
      const DDS_TCKind kind = DDS_TypeCode_kind(c.element, &ex);
      DDS_Octet octets[N];
      DDS_Short shorts[N];
      DDS_Long longs[N];
      DDS_LongLong longlongs[N];
      DDS_Double doubles[N];
      for (DDS_UnsignedLong i = 0; i < N; ++i) {
        // Values are picked so that a wrong width or sign shows: 0xA0 is 160 but -96 if signed,
        // -300 does not fit an octet, -70000 does not fit a short, 1 << 40 needs more than 32
        // bits, and 0.5 is lost in an integer.
        octets[i] = static_cast<DDS_Octet>(0xA0 + i);
        shorts[i] = static_cast<DDS_Short>(-300 - static_cast<DDS_Short>(i));
        longs[i] = -70000 - static_cast<DDS_Long>(i);
        longlongs[i] = (DDS_LongLong{1} << 40) + i;
        doubles[i] = 0.5 + i;
      }
      DDS_ReturnCode_t set = DDS_RETCODE_ERROR;
      // The same array setter fills a sequence and an array; in this table only double reaches the
      // default branch.
      switch (kind) {
        case DDS_TK_OCTET: set = DDS_DynamicData_set_octet_array(s.data, "c", 0, N, octets); break;
        case DDS_TK_SHORT: set = DDS_DynamicData_set_short_array(s.data, "c", 0, N, shorts); break;
        case DDS_TK_LONG: set = DDS_DynamicData_set_long_array(s.data, "c", 0, N, longs); break;
        case DDS_TK_LONGLONG: set = DDS_DynamicData_set_longlong_array(s.data, "c", 0, N, longlongs); break;
        default: set = DDS_DynamicData_set_double_array(s.data, "c", 0, N, doubles); break;
      }
      ASSERT_EQ(DDS_RETCODE_OK, set);
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_octet(s.data, "tail", 0, 0xC3));
      // Element i + 1 (1-based id) as a double, whatever its kind; false when it cannot be read.
      auto element = [kind](DDS_DynamicData *d, const char *name, DDS_Long id, double *out) {
        DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
        // The getter has to match the element kind exactly; the result is then widened to double
        // so that one comparison serves all kinds.
        switch (kind) {
          case DDS_TK_OCTET: { DDS_Octet v = 0; rc = DDS_DynamicData_get_octet(d, &v, name, id); *out = v; break; }
          case DDS_TK_SHORT: { DDS_Short v = 0; rc = DDS_DynamicData_get_short(d, &v, name, id); *out = v; break; }
          case DDS_TK_LONG: { DDS_Long v = 0; rc = DDS_DynamicData_get_long(d, &v, name, id); *out = v; break; }
          case DDS_TK_LONGLONG: {
            DDS_LongLong v = 0;
            rc = DDS_DynamicData_get_longlong(d, &v, name, id);
            *out = static_cast<double>(v);
            break;
          }
          default: { DDS_Double v = 0; rc = DDS_DynamicData_get_double(d, &v, name, id); *out = v; break; }
        }
        return rc;
      };
      // Gives the written value widened in the same way. The largest, 2^40 + 6, is far below 2^53,
      // so a double holds it exactly and the comparisons below can test for equality.
      auto expected = [&](DDS_UnsignedLong i) -> double {
        switch (kind) {
          case DDS_TK_OCTET: return octets[i];
          case DDS_TK_SHORT: return shorts[i];
          case DDS_TK_LONG: return longs[i];
          case DDS_TK_LONGLONG: return static_cast<double>(longlongs[i]);
          default: return doubles[i];
        }
      };
      DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(s.data, &view, "c", 0));
      // From the last element back, so that no earlier access leaves anything to start from.
      for (DDS_UnsignedLong i = N; i-- > 0;) {
        // The loop condition tests i and then lowers it, so the body sees 6 down to 0 without the
        // unsigned index wrapping inside it, and the ids passed are 7 down to 1.
        double v = -1;
        EXPECT_EQ(DDS_RETCODE_OK, element(&view, nullptr, static_cast<DDS_Long>(i + 1), &v)) << "element " << i;
        EXPECT_EQ(expected(i), v) << "element " << i;
      }
      double past = -1;
      EXPECT_EQ(DDS_RETCODE_NO_DATA, element(&view, nullptr, static_cast<DDS_Long>(N + 1), &past));
      // Must come before the reads by path, because a path binds on the sample and would be
      // refused while view holds it.
      ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(s.data, &view));
      for (DDS_UnsignedLong i = 0; i < N; ++i) {
        // Path indexes start at 0, so c[0] to c[6] name the elements that had ids 1 to 7 in the
        // view.
        const std::string path = "c[" + std::to_string(i) + "]";
        double v = -1;
        EXPECT_EQ(DDS_RETCODE_OK, element(s.data, path.c_str(), 0, &v)) << path;
        EXPECT_EQ(expected(i), v) << path;
      }
      // tail lies directly behind the collection, at offset 8 after the seven octets of the octet
      // array, so a write or size error in the collection would show up here.
      DDS_Octet o = 0;
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_octet(s.data, &o, "tail", 0));
      EXPECT_EQ(0xC3, o);
    }
  }
}
