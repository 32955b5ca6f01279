#pragma once
// SceneObject: a named thing in the scene with a transform and components. Objects are owned by
// the runtime; a template is an object kept outside the live scene, to be copied with Clone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Transform.h"

namespace kv {

class Runtime;

class SceneObject {
public:
    SceneObject(Runtime& runtime, std::string name, bool isTemplate);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0-31

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active) { active_ = active; }

    bool IsTemplate() const { return template_; }
    bool IsDestroyed() const { return destroyed_; }  // marked; leaves the scene at the end of the frame
    std::uint64_t Id() const { return id_; }
    Runtime& Owner() const { return *runtime_; }

    // Adds a component. On a live object it is created (OnCreate) at once, or after the scene
    // builder returns while a scene is being built; templates never create theirs.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    // The first component that is a T. Each object remembers its answers, since a type check
    // walks the class tree and compares type names; adding a component forgets them.
    template <class T>
    T* GetComponent() const {
        const void* key = &kLookupKey<T>;
        for (const Lookup& l : lookups_)
            if (l.key == key) return static_cast<T*>(l.found);
        T* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        if (lookups_.size() < kMaxLookups) lookups_.push_back({key, found});
        return found;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Searches this object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.Children())
            if (T* t = child->Object().GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren() const {
        std::vector<T*> out = GetComponents<T>();
        for (Transform* child : transform_.Children()) {
            auto more = child->Object().GetComponentsInChildren<T>();
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->Parent())
            if (T* c = t->Object().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Runtime;
    Component* Attach(std::unique_ptr<Component> c);

    // One address per component type, the key of the remembered answers.
    template <class T>
    static inline const char kLookupKey = 0;
    struct Lookup {
        const void* key;
        void* found;  // a T*, or null
    };
    static constexpr std::size_t kMaxLookups = 24;
    mutable std::vector<Lookup> lookups_;

    Runtime* runtime_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t id_;
    int layer_ = 0;
    bool active_ = true;
    bool template_;
    bool destroyed_ = false;
    bool releasing_ = false;  // leaving the scene in the runtime's current release
    bool keepAcrossScenes_ = false;
    const SceneObject* cloneOf_ = nullptr;  // the template, when the runtime may reuse this clone
};

// A reference to an object that may be destroyed: Get() gives null once it has left the scene.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(SceneObject* obj);  // NOLINT: implicit on purpose
    SceneObject* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    SceneObject* operator->() const { return Get(); }

private:
    SceneObject* ptr_ = nullptr;
    std::uint64_t id_ = 0;
    Runtime* runtime_ = nullptr;
};

}  // namespace kv
