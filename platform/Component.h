#pragma once
// Component: the unit of game code. The runtime calls its hooks at fixed moments of the frame
// (see docs/ARCHITECTURE.md). Concrete components derive from Behaviour<T>, which supplies the
// copy used by Clone and the table of operations that CallLater can name.
#include <cxxabi.h>

#include <cstdlib>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "platform/Routine.h"

namespace kv {

class SceneObject;
class Transform;
class Collider;
struct PointerEvent;

// The per-frame hooks the runtime keeps a list of components for.
enum HookBit : unsigned {
    kHookFixedStep = 1,
    kHookFrame = 2,
    kHookAfterFrame = 4,
    kHookGuiPass = 8,
    kAllHooks = 15,
};

class Component {
public:
    Component() = default;
    // A copy takes the fields but belongs to no object until it is attached.
    Component(const Component& o) : enabled(o.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    bool enabled = true;  // switches the per-frame hooks off

    SceneObject& Object() const { return *object_; }
    Transform& transform() const;
    bool Started() const { return started_; }

    // Hooks.
    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnFixedStep() {}
    virtual void OnTriggerEntered(Collider&) {}
    virtual void OnGuiPass() {}
    virtual void OnQuit() {}
    virtual void OnDestroyed() {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}

    // Routines and delayed calls, owned by this component.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    void CallLater(const std::string& operation, double seconds);
    void CancelCallLater(const std::string& operation);
    void CancelCallLater();  // every pending call of this component
    bool IsCallLaterPending(const std::string& operation) const;

    // The per-frame hooks this class has (HookBit); the runtime visits a component only in the
    // passes of these. Classes outside Behaviour are visited in all of them.
    virtual unsigned Hooks() const { return kAllHooks; }

    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    // For the runtime's reuse of removed clones: whether a copy can be built in the storage of
    // a destroyed component of the same class (one that CloneComponent allocated), and building it.
    virtual bool CopiesInPlace() const { return false; }
    virtual Component* CopyInto(void* storage) const {
        (void)storage;
        return nullptr;
    }
    virtual bool HasOperation(const std::string& name) const = 0;
    virtual bool InvokeOperation(const std::string& name) = 0;
    virtual std::string TypeName() const = 0;

private:
    friend class SceneObject;
    friend class Runtime;
    SceneObject* object_ = nullptr;
    std::uint64_t order_ = 0;  // object creation order, then attachment order
    bool started_ = false;
    bool created_ = false;
    bool leaving_ = false;
};

std::string DemangledName(const std::type_info& type);

// Named operations of component class T, for CallLater. A class registers them with
//   static void RegisterOperations(Operations<T>& ops) { ops.Add("CloseText", &T::CloseText); }
template <class T>
class Operations {
public:
    void Add(const std::string& name, void (T::*op)()) { table_[name] = op; }
    void (T::*Find(const std::string& name) const)() {
        auto it = table_.find(name);
        return it == table_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, void (T::*)()> table_;
};

template <class T, class Base = Component>
class Behaviour : public Base {
public:
    using Base::Base;

    std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
    // Storage of an over-aligned class came from the aligned allocator, which the runtime's
    // reuse does not free.
    bool CopiesInPlace() const override { return alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__; }
    Component* CopyInto(void* storage) const override {
        return ::new (storage) T(static_cast<const T&>(*this));
    }
    bool HasOperation(const std::string& name) const override { return Table().Find(name) != nullptr; }
    bool InvokeOperation(const std::string& name) override {
        auto op = Table().Find(name);
        if (!op) return false;
        (static_cast<T*>(this)->*op)();
        return true;
    }
    std::string TypeName() const override { return DemangledName(typeid(T)); }
    unsigned Hooks() const override { return HookSet(); }

private:
    // A hook counts as had when T or a class between it and Component declares it; when that
    // cannot be seen (a hook T keeps private), it counts as had too.
    static constexpr unsigned HookSet() {
        unsigned h = 0;
#define KV_HOOK(name, bit)                                                                   \
    if constexpr (requires { &T::name; }) {                                                  \
        if constexpr (!std::is_same_v<decltype(&T::name), void (Component::*)()>) h |= bit; \
    } else {                                                                                 \
        h |= bit;                                                                            \
    }
        KV_HOOK(OnFixedStep, kHookFixedStep)
        KV_HOOK(OnFrame, kHookFrame)
        KV_HOOK(OnAfterFrame, kHookAfterFrame)
        KV_HOOK(OnGuiPass, kHookGuiPass)
#undef KV_HOOK
        return h;
    }

    static const Operations<T>& Table() {
        static const Operations<T> table = [] {
            Operations<T> ops;
            if constexpr (requires { T::RegisterOperations(ops); }) T::RegisterOperations(ops);
            return ops;
        }();
        return table;
    }
};

}  // namespace kv
