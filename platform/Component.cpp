/*
 * Forwards routine and delayed-call requests to the owner of the component's object, passing the
 * component along so that entries can be told apart by it. Without an object, starting something
 * logs an error, while stopping, cancelling or asking quietly does nothing.
 */
#include "platform/Component.h"

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {

Transform& Component::transform() const { return object_->transform(); }

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : type.name();
    // The demangler allocates with malloc, and free accepts the null of a failed call.
    std::free(raw);
    // Messages name the class alone, without its namespaces.
    if (name.find('<') == std::string::npos) {
        // "kv::Camera" becomes "Camera". Template names stay whole, as their last "::" may lie
        // inside an argument.
        auto colon = name.rfind("::");
        if (colon != std::string::npos) name.erase(0, colon + 2);
    }
    return name;
}

namespace {
void ReportDetached(const char* what) {
    Log::Error(std::string(what) + " on a component that belongs to no object");
}
}  // namespace

RoutineId Component::StartRoutine(Routine routine) {
    if (!object_) {
        ReportDetached("StartRoutine");
        // 0 stands for a routine that was not started.
        return 0;
    }
    return object_->Owner().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (object_) object_->Owner().StopRoutine(*this, id);
}

void Component::StopAllRoutines() {
    if (object_) object_->Owner().StopAllRoutines(*this);
}

void Component::CallLater(const std::string& operation, double seconds) {
    if (!object_) {
        ReportDetached("CallLater");
        return;
    }
    object_->Owner().CallLater(*this, operation, seconds);
}

void Component::CancelCallLater(const std::string& operation) {
    if (object_) object_->Owner().CancelCallLater(*this, &operation);
}

void Component::CancelCallLater() {
    // A null operation means every pending call of this component.
    if (object_) object_->Owner().CancelCallLater(*this, nullptr);
}

bool Component::IsCallLaterPending(const std::string& operation) const {
    return object_ && object_->Owner().IsCallLaterPending(*this, operation);
}

}  // namespace kv
