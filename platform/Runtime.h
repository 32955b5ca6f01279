#pragma once
// The runtime owns the scene, runs the frame loop and schedules routines and delayed calls.
// One runtime is current at a time; the free functions below (Clone, Destroy, Find, ...) act on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace kv {

// An engine service that takes part in the frame (physics, input, rendering, UI).
class FrameService {
public:
    virtual ~FrameService() = default;
    virtual void AfterFixedStep() {}  // physics update and trigger callbacks
    virtual void SampleInput() {}     // input and UI pointer events
    virtual void Render() {}
    virtual void DrawUi() {}  // after every component's OnGuiPass
};

using SceneBuilder = std::function<void(Runtime&)>;

class Runtime {
public:
    explicit Runtime(std::unique_ptr<Clock> clock = std::make_unique<ManualClock>());
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    static Runtime& Current();
    static Runtime* CurrentOrNull();

    // Frames. step() runs one frame of exactly `seconds` of real time (tests);
    // RunFrame() takes the duration from the clock; Run() loops until Quit.
    void step(double seconds);
    void RunFrame();
    void Run(std::int64_t maxFrames = -1);

    // Quitting: OnQuit runs on every component at the end of the frame that asked for it.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    bool HasQuit() const { return quitDone_; }

    // Scenes: builders in a build list; index = order of registration.
    int RegisterScene(const std::string& name, SceneBuilder builder);
    void LoadScene(int buildIndex);             // takes effect at the end of the frame
    void LoadScene(const std::string& name);    // takes effect at the end of the frame
    void LoadSceneNow(int buildIndex);          // start-up only, outside a frame
    int SceneCount() const { return static_cast<int>(scenes_.size()); }
    int ActiveSceneIndex() const { return activeScene_; }
    std::string ActiveSceneName() const;

    // Objects.
    SceneObject* CreateObject(const std::string& name);
    SceneObject* CreateTemplate(const std::string& name);
    SceneObject* Clone(const SceneObject& original, glm::vec3 position, glm::quat rotation,
                       Transform* parent = nullptr);
    SceneObject* Clone(const SceneObject& original);
    void Destroy(SceneObject* object);
    // Clones of this template that leave the scene are kept, up to `keep` of them, and later
    // Clones of it are built in their storage, which saves the allocations. A reused clone is
    // a new object in all the scene can see: a new id (ObjectRefs to the old one stay dead),
    // its components copied from the template and created again, no children. Only templates
    // without children qualify, and only clones that have exactly the template's components.
    void ReuseClonesOf(SceneObject* tmpl, std::size_t keep = 1024);
    std::size_t KeptClones() const;
    std::size_t ReusedClones() const { return reusedClones_; }  // clones built in kept storage so far
    void KeepAcrossScenes(SceneObject* object);
    SceneObject* Find(const std::string& name) const;
    SceneObject* FindWithTag(const std::string& tag) const;
    std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;
    // Every active object that is not destroyed, in creation order.
    std::vector<SceneObject*> ActiveObjects() const;
    SceneObject* Resolve(std::uint64_t id) const;  // null once destroyed
    std::size_t ObjectCount() const { return objects_.size(); }

    void AddService(FrameService* service) { services_.push_back(service); }
    void RemoveService(FrameService* service);

    // Used by Component.
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineId id);
    void StopAllRoutines(Component& owner);
    void CallLater(Component& owner, const std::string& operation, double seconds);
    void CancelCallLater(Component& owner, const std::string* operation);
    bool IsCallLaterPending(const Component& owner, const std::string& operation) const;
    std::size_t RoutineCount() const { return routines_.size(); }

private:
    friend class SceneObject;
    struct RoutineSlot;
    struct DelayedCall {
        Component* owner;
        std::string operation;
        double due;
        std::uint64_t order;
    };

    void Frame(double realSeconds);
    template <class Fn>
    void ForEachLiveComponent(Fn&& fn, bool includeDisabled = false);
    void StartPending();
    // Runs one per-frame hook on the started, enabled components of active objects that have it.
    void RunHook(int list, void (Component::*hook)());
    // Moves the components created since the last frame start into the lists, in order.
    void MergeIncoming();
    void Enlist(Component& c);
    void DropLeaving();
    void ResumeRoutines(bool endOfFrame);
    void Resume(RoutineSlot& slot);
    void RunDelayedCalls();
    void RemoveDestroyed();
    void ReleaseObjects(std::vector<SceneObject*> doomed);
    void SwitchScene(int index);
    void CreateComponent(Component& c);
    void OnComponentAttached(SceneObject& obj, Component& c);
    void RunQuit();
    SceneObject* CloneTree(const SceneObject& original, Transform* parent,
                           std::vector<Component*>& created);
    // Removed clones kept for reuse, per template.
    struct KeptClone {
        std::unique_ptr<SceneObject> object;  // with no components; their storage is below
        std::vector<std::pair<const std::type_info*, void*>> storage;
    };
    struct CloneReuse {
        std::size_t keep = 0;
        std::vector<KeptClone> kept;
    };
    bool KeepForReuse(std::unique_ptr<SceneObject>& object);
    SceneObject* ReviveClone(const SceneObject& original, CloneReuse& reuse, std::vector<Component*>& created);
    void ForgetReuse();

    std::unique_ptr<Clock> clock_;
    double lastClock_ = 0;
    std::vector<std::unique_ptr<SceneObject>> objects_;    // live, in creation order
    std::vector<std::unique_ptr<SceneObject>> templates_;  // owned by the current scene
    std::unordered_map<std::uint64_t, SceneObject*> byId_;
    std::unordered_map<const SceneObject*, CloneReuse> reuse_;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::vector<DelayedCall> delayed_;
    std::vector<FrameService*> services_;
    std::vector<std::pair<std::string, SceneBuilder>> scenes_;
    std::vector<Component*> deferredCreate_;  // while a scene builder runs
    // Per hook (fixed step, frame, after frame, GUI pass), the created components that have it,
    // in frame order: object creation order, then attachment order. Components created during a
    // frame wait in incoming_ until the next frame starts, as they start no sooner. The
    // pending-start list holds created components that have not started.
    static constexpr int kHookLists = 4;
    std::vector<Component*> hookLists_[kHookLists];
    std::vector<Component*> pendingStart_;
    std::vector<Component*> incoming_;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    bool building_ = false;
    bool destroyPending_ = false;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    bool inEndOfFrame_ = false;
    int cloning_ = 0;
    double fixedAccumulator_ = 0;
    std::uint64_t nextObjectId_ = 1;
    std::size_t reusedClones_ = 0;
    std::uint64_t nextRoutineId_ = 1;
    std::uint64_t nextCallOrder_ = 1;
    Runtime* previous_ = nullptr;
};

// Shortcuts on the current runtime.
inline SceneObject* Clone(const SceneObject& original, glm::vec3 position, glm::quat rotation,
                          Transform* parent = nullptr) {
    return Runtime::Current().Clone(original, position, rotation, parent);
}
inline void Destroy(SceneObject* object) { Runtime::Current().Destroy(object); }
inline SceneObject* Find(const std::string& name) { return Runtime::Current().Find(name); }
inline SceneObject* FindWithTag(const std::string& tag) { return Runtime::Current().FindWithTag(tag); }
inline std::vector<SceneObject*> FindAllWithTag(const std::string& tag) {
    return Runtime::Current().FindAllWithTag(tag);
}
inline void LoadScene(int index) { Runtime::Current().LoadScene(index); }
inline void LoadScene(const std::string& name) { Runtime::Current().LoadScene(name); }
inline void KeepAcrossScenes(SceneObject* object) { Runtime::Current().KeepAcrossScenes(object); }

}  // namespace kv
