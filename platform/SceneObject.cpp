/*
 * Ties an object's state to the transform tree and to the runtime that owns it. Construction draws
 * the next id from the runtime, and a component joins the object before the runtime hears of it.
 * An ObjectRef asks the runtime by id, so a stale object pointer is compared but never followed.
 */
#include "platform/SceneObject.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace kv {

SceneObject::SceneObject(Runtime& runtime, std::string objectName, bool isTemplate)
    : name(std::move(objectName)),
      runtime_(&runtime),
      transform_(*this),
      id_(runtime.nextObjectId_++),
      template_(isTemplate) {}

SceneObject::~SceneObject() {
    // Children are released together with their parent; only unlink from a surviving parent.
    if (transform_.parent_) {
        auto& c = transform_.parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), &transform_), c.end());
    }
    for (Transform* child : transform_.children_) child->parent_ = nullptr;
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("Layer " + std::to_string(layer) + " of object \"" + name + "\" is outside 0-31");
        return;
    }
    layer_ = layer;
}

bool SceneObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->Parent())
        if (!t->Object().active_) return false;
    return true;
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    // Remembered answers include nulls: if kept, an earlier failed lookup would hide the new
    // component.
    lookups_.clear();
    runtime_->OnComponentAttached(*this, *raw);
    return raw;
}

ObjectRef::ObjectRef(SceneObject* obj)
    : ptr_(obj), id_(obj ? obj->Id() : 0), runtime_(obj ? &obj->Owner() : nullptr) {}

SceneObject* ObjectRef::Get() const {
    // The reference may outlive its runtime, so the pointer is compared before anything is called
    // on it.
    if (!runtime_ || Runtime::CurrentOrNull() != runtime_) return nullptr;
    return runtime_->Resolve(id_) == ptr_ ? ptr_ : nullptr;
}

}  // namespace kv
