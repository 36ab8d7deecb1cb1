// The implementations of the object interface's conditions. A read, query or index condition is
// built inside the user-object area of its function-interface condition and goes with it; a
// status condition is a member of its entity's wrapper. The function-interface condition's user
// object is the interface pointer the application holds (a DDSCondition part), so that a wait set
// and the handler trampoline give the application its own objects back.
#pragma once

#include <cstddef>

#include "korvane/dds_query_condition_params.h"
#include "korvane/dds_read_condition.h"
#include "korvane/object_condition.h"

struct DDS_DataReader;
struct REDAWorker;

// Base of the condition wrappers. Each derived class below also inherits a public interface that
// is itself a DDSCondition, so a derived object has two DDSCondition parts at different addresses.
// get_implI leads from either part to the implementation, and get_impl2I leads from the
// implementation to the part the application holds.
class DDSCondition_impl : public DDSCondition {
 public:
  explicit DDSCondition_impl(DDS_Condition *condition) : condition_(condition) {}

  DDSCondition_impl *get_implI() override { return this; }
  DDS_Condition *get_c_conditionI() override { return condition_; }
  DDS_Boolean get_trigger_value() override;
  DDS_ReturnCode_t set_handler(DDSConditionHandler *handler) override;
  DDSConditionHandler *get_handler() override;
  void dispatch() override;
  // The part the application holds.
  virtual DDSCondition *get_impl2I() { return this; }

  DDS_Condition *get_c_condition() const { return condition_; }
  // The application's condition of a function-interface condition made through this interface:
  // its user object; null for null.
  static DDSCondition *from_c_conditionI(DDS_Condition *condition);
  // The part the application holds of impl; null for null.
  static DDSCondition *as_application_conditionI(DDSCondition_impl *impl) {
    // The virtual call picks the right part. Converting impl to DDSCondition directly would give
    // the part inherited through DDSCondition_impl, which for a query condition is not the pointer
    // the application was handed.
    return impl != nullptr ? impl->get_impl2I() : nullptr;
  }

  ~DDSCondition_impl() override { condition_ = nullptr; }

 private:
  // Borrowed: the destructor only sets it to null and never deletes the function-interface
  // condition.
  DDS_Condition *condition_;
};

// The accessors are overridden again here because two bases declare them. One override in the most
// derived class serves both, so a call through the DDSStatusCondition part and one through the
// DDSCondition_impl part end in the same code.
class DDSStatusCondition_impl : public DDSCondition_impl, public DDSStatusCondition {
 public:
  DDSStatusCondition_impl(DDS_StatusCondition *condition, DDSEntity *entity);
  ~DDSStatusCondition_impl() override { entity_ = nullptr; }

  DDSCondition_impl *get_implI() override { return this; }
  // The qualified name makes this a non-virtual call to the base. Without it the function would
  // call itself without end.
  DDS_Condition *get_c_conditionI() override { return DDSCondition_impl::get_c_conditionI(); }
  DDS_Boolean get_trigger_value() override;
  DDS_ReturnCode_t set_handler(DDSConditionHandler *handler) override {
    return DDSCondition_impl::set_handler(handler);
  }
  DDSConditionHandler *get_handler() override { return DDSCondition_impl::get_handler(); }
  void dispatch() override { DDSCondition_impl::dispatch(); }
  // Naming DDSStatusCondition first makes the conversion to DDSCondition unambiguous; a bare this
  // could mean either of the two DDSCondition parts.
  DDSCondition *get_impl2I() override { return static_cast<DDSStatusCondition *>(this); }

  DDS_StatusMask get_enabled_statuses() override;
  DDS_ReturnCode_t set_enabled_statuses(DDS_StatusMask mask) override;
  DDSEntity *get_entity() override { return entity_; }
  // The entity can change after construction: a reader's wrapper sets it to the typed reader once
  // the type support has made one, so that get_entity returns the object the application knows.
  void set_entityI(DDSEntity *entity) { entity_ = entity; }
  DDS_StatusCondition *get_c_status_condition() const { return statusCondition_; }

 private:
  DDS_StatusCondition *statusCondition_;
  DDSEntity *entity_;
};

// Also the base of the query and index wrappers, so that code which needs the function-interface
// read condition can cast any of the three implementations to this class.
class DDSReadCondition_impl : public DDSCondition_impl, public DDSReadCondition {
 public:
  explicit DDSReadCondition_impl(DDS_ReadCondition *condition);
  ~DDSReadCondition_impl() override { readCondition_ = nullptr; }

  // In the user-object area of the function-interface condition; null for null. The area goes
  // with the condition, so nothing is freed here.
  static void *operator new(std::size_t size, DDS_ReadCondition *condition) noexcept;
  // The language calls this form when the constructor throws during placement new. It has nothing
  // to release, since the memory belongs to the condition.
  static void operator delete(void *, DDS_ReadCondition *) noexcept {}
  // Chosen by an ordinary delete expression, which therefore runs the destructor and leaves the
  // memory alone.
  static void operator delete(void *) noexcept {}

  static DDSReadCondition_impl *createI(DDS_DataReader *reader, DDS_SampleStateMask sample_states,
                                        DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states);
  static DDSReadCondition_impl *create_w_paramsI(DDS_DataReader *reader, const DDS_ReadConditionParams &params);
  // Query and index conditions are deleted through here as well, because delete_readcondition
  // casts its argument to this class whichever kind it is.
  static DDS_ReturnCode_t deleteI(DDS_DataReader *reader, DDSReadCondition_impl *condition);
  // The factory's finalize hook of read conditions: the wrapper holds nothing outside its area.
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  // The query and index classes hide this with their own version: each adds another interface base
  // and another pointer, so an area of this size would be too small for them.
  static std::size_t get_user_object_sizeI() { return sizeof(DDSReadCondition_impl); }
  static std::size_t get_user_object_alignmentI() { return 8; }

  DDSCondition_impl *get_implI() override { return this; }
  DDS_Condition *get_c_conditionI() override { return DDSCondition_impl::get_c_conditionI(); }
  DDS_Boolean get_trigger_value() override;
  DDS_ReturnCode_t set_handler(DDSConditionHandler *handler) override {
    return DDSCondition_impl::set_handler(handler);
  }
  DDSConditionHandler *get_handler() override { return DDSCondition_impl::get_handler(); }
  void dispatch() override { DDSCondition_impl::dispatch(); }
  DDSCondition *get_impl2I() override { return static_cast<DDSReadCondition *>(this); }

  DDS_SampleStateMask get_sample_state_mask() override;
  DDS_ViewStateMask get_view_state_mask() override;
  DDS_InstanceStateMask get_instance_state_mask() override;
  DDS_StreamKindMask get_stream_kind_mask() override;
  DDSDataReader *get_datareader() override;
  // The reader's calls with a condition get their function-interface handle from here. The query
  // and index wrappers inherit it unchanged, so their constructors must give the base class a
  // valid read condition.
  virtual DDS_ReadCondition *get_c_read_conditionI() { return readCondition_; }

 protected:
  // Makes the function-interface condition's user object the part the application holds.
  void bind_user_objectI(DDSCondition *application_part);

 private:
  DDS_ReadCondition *readCondition_;
};

class DDSQueryCondition_impl : public DDSReadCondition_impl, public DDSQueryCondition {
 public:
  explicit DDSQueryCondition_impl(DDS_QueryCondition *condition);
  ~DDSQueryCondition_impl() override { queryCondition_ = nullptr; }

  // size is that of the query wrapper, not of its read-condition base. As the operator is
  // noexcept, a null result makes the whole new expression null and the constructor is not run.
  static void *operator new(std::size_t size, DDS_QueryCondition *condition) noexcept {
    return DDSReadCondition_impl::operator new(size, condition);
  }
  static void operator delete(void *, DDS_QueryCondition *) noexcept {}
  static void operator delete(void *) noexcept {}

  static DDSQueryCondition_impl *createI(DDS_DataReader *reader, DDS_SampleStateMask sample_states,
                                         DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states,
                                         const char *query_expression, const DDS_StringSeq &query_parameters);
  static DDSQueryCondition_impl *create_w_paramsI(DDS_DataReader *reader, const DDS_QueryConditionParams &params);
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  // Must name this class: the inherited version would report the smaller read-condition size.
  static std::size_t get_user_object_sizeI() { return sizeof(DDSQueryCondition_impl); }
  static std::size_t get_user_object_alignmentI() { return 8; }

  DDSCondition_impl *get_implI() override { return this; }
  DDS_Condition *get_c_conditionI() override { return DDSCondition_impl::get_c_conditionI(); }
  DDS_Boolean get_trigger_value() override;
  DDS_ReturnCode_t set_handler(DDSConditionHandler *handler) override {
    return DDSCondition_impl::set_handler(handler);
  }
  DDSConditionHandler *get_handler() override { return DDSCondition_impl::get_handler(); }
  void dispatch() override { DDSCondition_impl::dispatch(); }
  // Returns the DDSQueryCondition part, the same one create_querycondition hands out, so pointers
  // the application compares will match.
  DDSCondition *get_impl2I() override { return static_cast<DDSQueryCondition *>(this); }

  DDS_SampleStateMask get_sample_state_mask() override;
  DDS_ViewStateMask get_view_state_mask() override;
  DDS_InstanceStateMask get_instance_state_mask() override;
  DDS_StreamKindMask get_stream_kind_mask() override;
  // A query condition belongs to the same reader as its read-condition base, so the base's answer
  // is used as it is.
  DDSDataReader *get_datareader() override { return DDSReadCondition_impl::get_datareader(); }

  const char *get_query_expression() override;
  DDS_ReturnCode_t get_query_parameters(DDS_StringSeq &query_parameters) override;
  DDS_ReturnCode_t set_query_parameters(const DDS_StringSeq &query_parameters) override;

 private:
  DDS_QueryCondition *queryCondition_;
};

// Adds no accessors of its own beyond those of a read condition; the index name and sample info
// are used only at creation, in createI.
class DDSIndexCondition_impl : public DDSReadCondition_impl, public DDSIndexCondition {
 public:
  explicit DDSIndexCondition_impl(DDS_IndexCondition *condition);
  ~DDSIndexCondition_impl() override { indexCondition_ = nullptr; }

  static void *operator new(std::size_t size, DDS_IndexCondition *condition) noexcept {
    return DDSReadCondition_impl::operator new(size, condition);
  }
  static void operator delete(void *, DDS_IndexCondition *) noexcept {}
  static void operator delete(void *) noexcept {}

  static DDSIndexCondition_impl *createI(DDS_DataReader *reader, DDS_SampleStateMask sample_states,
                                         DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states,
                                         const char *index_name, const DDS_SampleInfo *sample_info);
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  static std::size_t get_user_object_sizeI() { return sizeof(DDSIndexCondition_impl); }
  static std::size_t get_user_object_alignmentI() { return 8; }

  DDSCondition_impl *get_implI() override { return this; }
  DDS_Condition *get_c_conditionI() override { return DDSCondition_impl::get_c_conditionI(); }
  DDS_Boolean get_trigger_value() override;
  DDS_ReturnCode_t set_handler(DDSConditionHandler *handler) override {
    return DDSCondition_impl::set_handler(handler);
  }
  DDSConditionHandler *get_handler() override { return DDSCondition_impl::get_handler(); }
  void dispatch() override { DDSCondition_impl::dispatch(); }
  DDSCondition *get_impl2I() override { return static_cast<DDSIndexCondition *>(this); }

  DDS_SampleStateMask get_sample_state_mask() override;
  DDS_ViewStateMask get_view_state_mask() override;
  DDS_InstanceStateMask get_instance_state_mask() override;
  DDS_StreamKindMask get_stream_kind_mask() override;
  DDSDataReader *get_datareader() override { return DDSReadCondition_impl::get_datareader(); }

 private:
  DDS_IndexCondition *indexCondition_;
};

// Ties the literal 8 returned by the get_user_object_alignmentI functions to the real types. If a
// wrapper gained a member aligned to 16, the build would stop here instead of placing the object
// at an address that is only a multiple of 8.
static_assert(alignof(DDSReadCondition_impl) <= 8 && alignof(DDSQueryCondition_impl) <= 8 &&
                  alignof(DDSIndexCondition_impl) <= 8,
              "the participant reserves condition areas aligned to 8");
