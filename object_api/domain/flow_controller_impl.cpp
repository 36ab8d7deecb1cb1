#include "object_api/domain/flow_controller_impl.h"

#include <mutex>
#include <new>

#include "api/domain/flow_controller.h"
#include "api/domain/participant_flow_controllers.h"
#include "korvane/dds_flow_controller.h"
#include "object_api/domain/wrapper_lookup.h"

namespace {

// Guards the step from an unwrapped controller to its constructed wrapper, and every look at
// whether a controller has one: two threads' first lookup of one controller then agree on a
// single wrapper, and no thread sees an area claimed before its wrapper is built.
std::mutex &wrapMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void *DDSFlowController_impl::operator new(std::size_t, DDS_FlowController *flow_controller) noexcept {
  return DDS_FlowController_claim_user_objectI(flow_controller);
}

DDSFlowController_impl *DDSFlowController_impl::createI(DDS_DomainParticipant *participant, const char *name,
                                                        DDS_Boolean is_builtin,
                                                        const DDS_FlowControllerProperty_t &property) {
  DDS_FlowController *controller = DDS_DomainParticipant_create_flowcontrollerI(participant, name, is_builtin, &property);
  if (controller == nullptr) {
    return nullptr;  // the function interface has said why
  }
  DDSFlowController_impl *wrapper = wrapI(controller);
  if (wrapper == nullptr) {
    DDS_DomainParticipant_delete_flowcontroller(participant, controller);
    return nullptr;
  }
  return wrapper;
}

DDSFlowController_impl *DDSFlowController_impl::wrapI(DDS_FlowController *flow_controller) {
  if (flow_controller == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(wrapMutex());
  // Another thread may have wrapped it since the caller looked.
  if (void *existing = DDS_FlowController_get_user_objectI(flow_controller); existing != nullptr) {
    return static_cast<DDSFlowController_impl *>(existing);
  }
  // Null when the participant reserved no area (the allocation operator then gives null).
  auto *wrapper = new (flow_controller) DDSFlowController_impl();
  if (wrapper != nullptr) {
    wrapper->flowController_ = flow_controller;
  }
  return wrapper;
}

DDS_ReturnCode_t DDSFlowController_impl::deleteI(DDS_DomainParticipant *participant,
                                                 DDSFlowController_impl *flow_controller) {
  if (flow_controller == nullptr) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_DomainParticipant_delete_flowcontroller(participant, flow_controller->flowController_);
}

DDSFlowController_impl *DDSFlowController_impl::get_wrapperI(DDS_FlowController *flow_controller) {
  if (flow_controller == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(wrapMutex());
  return static_cast<DDSFlowController_impl *>(DDS_FlowController_get_user_objectI(flow_controller));
}

void DDSFlowController_impl::finalizeI(void *, void *, REDAWorker *) {}

DDS_ReturnCode_t DDSFlowController_impl::set_property(const DDS_FlowControllerProperty_t &property) {
  return DDS_FlowController_set_property(flowController_, &property);
}
DDS_ReturnCode_t DDSFlowController_impl::get_property(DDS_FlowControllerProperty_t &property) {
  return DDS_FlowController_get_property(flowController_, &property);
}
DDS_ReturnCode_t DDSFlowController_impl::trigger_flow() { return DDS_FlowController_trigger_flow(flowController_); }
const char *DDSFlowController_impl::get_name() { return DDS_FlowController_get_name(flowController_); }
DDSDomainParticipant *DDSFlowController_impl::get_participant() {
  return DDSDomainParticipant_impl_interface_ofI(DDS_FlowController_get_participant(flowController_));
}
