// The object interface's conditions: what a wait set waits on. Every condition wraps one
// function-interface condition; the application holds the interface pointers declared here.
//
// Ownership: read, query and index conditions belong to the data reader that created them and go
// with its delete_readcondition or delete_contained_entities; a status condition belongs to its
// entity and goes with it. No condition is deleted through these pointers (the destructors are
// protected). A handler given to set_handler stays the application's: the condition never deletes
// it, and it must outlive its installation.
#pragma once

#include "korvane/dds_condition.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

class DDSCondition;
class DDSCondition_impl;
class DDSDataReader;
class DDSEntity;

// What an application derives to be told of a triggered condition (through dispatch, or an
// asynchronous wait set's thread). An exception thrown from on_condition_triggered is caught and
// logged by the middleware.
class DDSConditionHandler {
 public:
  virtual void on_condition_triggered(DDSCondition *condition) = 0;
  virtual ~DDSConditionHandler() = default;
};

class DDSCondition {
 public:
  DDSCondition(const DDSCondition &) = delete;
  DDSCondition &operator=(const DDSCondition &) = delete;

  virtual DDSCondition_impl *get_implI() = 0;
  // The wrapped function-interface condition.
  virtual DDS_Condition *get_c_conditionI();
  virtual DDS_Boolean get_trigger_value() = 0;
  // Installs handler (null: none); the condition does not own it.
  virtual DDS_ReturnCode_t set_handler(DDSConditionHandler *handler);
  // The installed handler, null when none.
  virtual DDSConditionHandler *get_handler();
  // Calls the handler on this thread when the condition is triggered now.
  virtual void dispatch();

 protected:
  DDSCondition() = default;
  virtual ~DDSCondition() = default;
};

class DDSReadCondition : public DDSCondition {
 public:
  virtual DDS_SampleStateMask get_sample_state_mask() = 0;
  virtual DDS_ViewStateMask get_view_state_mask() = 0;
  virtual DDS_InstanceStateMask get_instance_state_mask() = 0;
  virtual DDS_StreamKindMask get_stream_kind_mask() = 0;
  // The reader the application holds (its typed reader), null when the reader has no wrapper.
  virtual DDSDataReader *get_datareader() = 0;

 protected:
  ~DDSReadCondition() override = default;
};

class DDSQueryCondition : public DDSReadCondition {
 public:
  // Owned by the condition.
  virtual const char *get_query_expression() = 0;
  virtual DDS_ReturnCode_t get_query_parameters(DDS_StringSeq &query_parameters) = 0;
  virtual DDS_ReturnCode_t set_query_parameters(const DDS_StringSeq &query_parameters) = 0;

 protected:
  ~DDSQueryCondition() override = default;
};

class DDSIndexCondition : public DDSReadCondition {
 protected:
  ~DDSIndexCondition() override = default;
};

class DDSStatusCondition : public DDSCondition {
 public:
  virtual DDS_StatusMask get_enabled_statuses() = 0;
  virtual DDS_ReturnCode_t set_enabled_statuses(DDS_StatusMask mask) = 0;
  // The entity the application holds whose status condition this is.
  virtual DDSEntity *get_entity() = 0;

 protected:
  ~DDSStatusCondition() override = default;
};
