/*
 * Drives one frame at a time: new components start, then fixed steps, hooks, delayed calls,
 * routines and services run in a set order, and destroyed objects and scene changes are dealt with
 * last. Objects own their components, while hook lists, routines and delayed calls hold plain
 * pointers to them, so ReleaseObjects clears those before it frees anything. A new component
 * passes from CreateComponent through incoming_ to MergeIncoming, which sorts it into the lists at
 * the next frame start, and StartPending then starts it.
 */
#include "platform/Runtime.h"

#include <algorithm>

#include "platform/Log.h"

namespace kv {
namespace {
Runtime* g_current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 16;  // beyond this the game slows down instead of spiralling
}  // namespace

// One started routine. The slot outlives its coroutine: Kill only empties the handle, and a later
// sweep erases the slot. While running is set the body is on the call stack and must not be
// destroyed, so a stop sets stopped and Resume kills it once it suspends.
struct Runtime::RoutineSlot {
    Routine::Handle handle;
    Component* owner = nullptr;
    RoutineId id = 0;
    std::int64_t frame = 0;     // frame in which it last suspended
    bool inEndOfFrame = false;  // suspended while the end-of-frame routines ran
    bool running = false;
    bool stopped = false;

    bool Alive() const { return static_cast<bool>(handle); }
    void Kill() {
        if (handle) handle.destroy();
        handle = {};
    }
};

// previous_ takes the old g_current before the body replaces it, so runtimes nest and must be
// destroyed in reverse order of construction.
Runtime::Runtime(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), previous_(g_current) {
    g_current = this;
    Time::Reset();
    lastClock_ = clock_->Now();
}

// Reuse is dropped first, so ReleaseObjects frees the objects instead of keeping them. g_current
// is restored last, since an OnDestroyed may still call functions that act on the current runtime.
Runtime::~Runtime() {
    ForgetReuse();
    std::vector<SceneObject*> all;
    for (auto& o : objects_) all.push_back(o.get());
    ReleaseObjects(all);
    for (auto& r : routines_) r->Kill();
    routines_.clear();
    templates_.clear();
    g_current = previous_;
}

Runtime& Runtime::Current() { return *g_current; }
Runtime* Runtime::CurrentOrNull() { return g_current; }

// ---- frames ---------------------------------------------------------------------------------

void Runtime::step(double seconds) {
    if (auto* manual = dynamic_cast<ManualClock*>(clock_.get())) manual->Advance(seconds);
    lastClock_ = clock_->Now();
    Frame(seconds);
}

void Runtime::RunFrame() {
    clock_->FrameBegins();
    double start = clock_->Now();
    double dt = start - lastClock_;
    lastClock_ = start;
    Frame(dt);
    if (Time::targetFrameRate > 0) clock_->SleepUntil(start + 1.0 / Time::targetFrameRate);
}

// A negative maxFrames means no limit. With 3, frames run for n = 0, 1 and 2 and the next pass
// quits; with 0, OnQuit runs without a frame.
void Runtime::Run(std::int64_t maxFrames) {
    for (std::int64_t n = 0; !quitDone_; ++n) {
        if (maxFrames >= 0 && n >= maxFrames) {
            quitRequested_ = true;
            RunQuit();
            break;
        }
        RunFrame();
    }
}

template <class Fn>
void Runtime::ForEachLiveComponent(Fn&& fn, bool includeDisabled) {
    // Sizes are read up front and elements reached by index, because fn may create objects or
    // components and so move the vectors' storage; newcomers are not visited.
    const std::size_t n = objects_.size();
    for (std::size_t i = 0; i < n; ++i) {
        SceneObject* obj = objects_[i].get();
        if (!obj->activeInHierarchy()) continue;
        const std::size_t m = obj->components_.size();
        for (std::size_t j = 0; j < m; ++j) {
            Component* c = obj->components_[j].get();
            if (!c->created_ || (!includeDisabled && !c->enabled)) continue;
            fn(*c);
        }
    }
}

// Times and frameCount advance before anything runs, since routines and delayed calls compare
// their deadlines with them. Removal and the scene switch come last, when no loop over the hook
// lists or routines is under way.
void Runtime::Frame(double realSeconds) {
    Time::realFrameTime = realSeconds;
    Time::frameTime = realSeconds * Time::timeScale;
    Time::realTime += realSeconds;
    Time::gameTime += Time::frameTime;
    ++Time::frameCount;

    StartPending();

    // Carries unspent game time from frame to frame. With a fixedStep of 0.02 and 0.05 of game
    // time, two steps run and 0.01 is left over; the 1e-9 keeps rounding from delaying a step that
    // is exactly due.
    fixedAccumulator_ += Time::frameTime;
    int steps = 0;
    while (fixedAccumulator_ >= Time::fixedStep - 1e-9) {
        // After 16 steps the remaining time is dropped, not owed, so a long frame does not pile up
        // work for the next.
        if (++steps > kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;
            break;
        }
        fixedAccumulator_ -= Time::fixedStep;
        RunHook(0, &Component::OnFixedStep);
        for (FrameService* s : services_) s->AfterFixedStep();
    }

    for (FrameService* s : services_) s->SampleInput();
    RunHook(1, &Component::OnFrame);
    RunDelayedCalls();
    ResumeRoutines(false);
    RunHook(2, &Component::OnAfterFrame);
    for (FrameService* s : services_) s->Render();
    RunHook(3, &Component::OnGuiPass);
    for (FrameService* s : services_) s->DrawUi();
    inEndOfFrame_ = true;
    ResumeRoutines(true);
    inEndOfFrame_ = false;
    RemoveDestroyed();
    // The request is cleared before the switch, so a LoadScene made by the builder or an OnCreate
    // stays pending until the next frame ends.
    if (pendingScene_ >= 0) SwitchScene(std::exchange(pendingScene_, -1));
    if (quitRequested_) RunQuit();
}

// A component that is disabled or on an inactive object stays in pendingStart_ and is tried again
// each frame, so its OnStart may come many frames after its OnCreate.
void Runtime::StartPending() {
    MergeIncoming();
    // Components created by an OnStart go to incoming_ and start in the next frame.
    bool any = false;
    for (Component* c : pendingStart_) {
        if (!c->enabled || !c->object_->activeInHierarchy()) continue;
        c->started_ = true;
        any = true;
        c->OnStart();
    }
    if (any) std::erase_if(pendingStart_, [](const Component* c) { return c->started_; });
}

// list must match hook: kBits in MergeIncoming fills the lists in the order fixed step, frame,
// after frame, GUI pass. The conditions are tested right before each call, so a component disabled
// by an earlier one is skipped in the same pass.
void Runtime::RunHook(int list, void (Component::*hook)()) {
    const std::vector<Component*>& items = hookLists_[list];
    // Nothing joins or leaves a list while a hook runs: new components wait in incoming_, and
    // destroyed objects leave at the end of the frame.
    for (Component* c : items)
        if (c->started_ && c->enabled && c->object_->activeInHierarchy()) (c->*hook)();
}

// Computes the sort key: object id in the upper bits, place among its siblings in the low 20.
// Component 1 of object 3 gets 3 * 1048576 + 1 = 3145729. An object must therefore have no more
// than 1048576 components.
void Runtime::Enlist(Component& c) {
    const auto& siblings = c.object_->components_;
    std::uint64_t slot = 0;
    while (slot < siblings.size() && siblings[slot].get() != &c) ++slot;
    c.order_ = c.object_->Id() << 20 | slot;
    incoming_.push_back(&c);
}

// Sorts the newcomers and appends them to each list they belong to. The old part is already in
// order, so a merge is needed only when the first newcomer sorts before the last old entry: with
// entries of objects 5 and 9, one added to object 7 triggers it.
void Runtime::MergeIncoming() {
    if (incoming_.empty()) return;
    auto before = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
    std::stable_sort(incoming_.begin(), incoming_.end(), before);
    auto merge = [&](std::vector<Component*>& list, auto&& wanted) {
        const std::size_t old = list.size();
        for (Component* c : incoming_)
            if (wanted(c)) list.push_back(c);
        // Mostly new objects, which come last anyway; a component added to an older object goes in between.
        if (old > 0 && list.size() > old && before(list[old], list[old - 1]))
            std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(old), list.end(), before);
    };
    constexpr unsigned kBits[kHookLists] = {kHookFixedStep, kHookFrame, kHookAfterFrame, kHookGuiPass};
    for (int h = 0; h < kHookLists; ++h)
        merge(hookLists_[h], [&](const Component* c) { return (c->Hooks() & kBits[h]) != 0; });
    merge(pendingStart_, [](const Component* c) { return !c->started_; });
    incoming_.clear();
}

void Runtime::DropLeaving() {
    auto leaving = [](const Component* c) { return c->leaving_; };
    for (auto& list : hookLists_) std::erase_if(list, leaving);
    std::erase_if(pendingStart_, leaving);
    std::erase_if(incoming_, leaving);
    std::erase_if(deferredCreate_, leaving);
}

// quitDone_ is set first, so OnQuit goes out only once. Disabled components are told too, but not
// those of inactive objects.
void Runtime::RunQuit() {
    if (quitDone_) return;
    quitDone_ = true;
    ForEachLiveComponent([](Component& c) { c.OnQuit(); }, true);
}

void Runtime::RemoveService(FrameService* service) {
    services_.erase(std::remove(services_.begin(), services_.end(), service), services_.end());
}

// ---- scenes ---------------------------------------------------------------------------------

int Runtime::RegisterScene(const std::string& name, SceneBuilder builder) {
    scenes_.emplace_back(name, std::move(builder));
    return static_cast<int>(scenes_.size()) - 1;
}

// Only records the request. A bad index is logged and leaves an earlier request in place; of
// several good ones in a frame, the last wins.
void Runtime::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        Log::Error("LoadScene: there is no scene with build index " + std::to_string(buildIndex) +
                   " (the build list has " + std::to_string(SceneCount()) + ")");
        return;
    }
    pendingScene_ = buildIndex;
}

void Runtime::LoadScene(const std::string& name) {
    for (int i = 0; i < SceneCount(); ++i)
        if (scenes_[i].first == name) {
            pendingScene_ = i;
            return;
        }
    Log::Error("LoadScene: there is no scene named \"" + name + "\" in the build list");
}

void Runtime::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        LoadScene(buildIndex);  // logs
        return;
    }
    SwitchScene(buildIndex);
}

std::string Runtime::ActiveSceneName() const {
    return activeScene_ >= 0 ? scenes_[activeScene_].first : std::string();
}

// Clears the old scene and builds the new one. ForgetReuse must come after ReleaseObjects, which
// may still keep clones, and before templates_ is cleared, as the keys of reuse_ point to the
// templates.
void Runtime::SwitchScene(int index) {
    std::vector<SceneObject*> doomed;
    for (auto& o : objects_) {
        // An object survives when it or one of its ancestors is kept.
        bool kept = false;
        for (Transform* t = &o->transform(); t && !kept; t = t->Parent()) kept = t->Object().keepAcrossScenes_;
        if (!kept) {
            o->destroyed_ = true;
            doomed.push_back(o.get());
        }
    }
    ReleaseObjects(doomed);
    ForgetReuse();
    templates_.clear();
    activeScene_ = index;
    // While this is set, attached and cloned components queue in deferredCreate_, so the first
    // OnCreate finds the whole scene built.
    building_ = true;
    scenes_[index].second(*this);
    building_ = false;
    auto created = std::move(deferredCreate_);
    deferredCreate_.clear();
    for (Component* c : created) CreateComponent(*c);
}

// ---- objects --------------------------------------------------------------------------------

SceneObject* Runtime::CreateObject(const std::string& name) {
    objects_.push_back(std::make_unique<SceneObject>(*this, name, false));
    SceneObject* obj = objects_.back().get();
    byId_[obj->Id()] = obj;
    return obj;
}

SceneObject* Runtime::CreateTemplate(const std::string& name) {
    templates_.push_back(std::make_unique<SceneObject>(*this, name, true));
    return templates_.back().get();
}

// Decides when OnCreate runs: not at all for templates, from Clone once a copy is placed, after
// the builder for a scene under construction, otherwise at once.
void Runtime::OnComponentAttached(SceneObject& obj, Component& c) {
    if (obj.template_ || cloning_ > 0) return;
    if (building_)
        deferredCreate_.push_back(&c);
    else
        CreateComponent(c);
}

// created_ is set before OnCreate, so a nested call does nothing. ReleaseObjects reads it too: a
// component that was not created gets no OnDestroyed.
void Runtime::CreateComponent(Component& c) {
    if (c.created_) return;
    c.created_ = true;
    Enlist(c);
    c.OnCreate();
}

// Works depth first and adds an object's components to created before those of its children, so
// parents get OnCreate first. It calls no OnCreate itself.
SceneObject* Runtime::CloneTree(const SceneObject& original, Transform* parent,
                                std::vector<Component*>& created) {
    SceneObject* copy = CreateObject(original.name);
    copy->tag = original.tag;
    copy->layer_ = original.layer_;
    copy->active_ = original.active_;
    copy->transform_.SetParent(parent, false);
    copy->transform_.localPosition_ = original.transform_.localPosition_;
    copy->transform_.localRotation_ = original.transform_.localRotation_;
    copy->transform_.localScale_ = original.transform_.localScale_;
    for (auto& c : original.components_) created.push_back(copy->Attach(c->CloneComponent()));
    for (Transform* child : original.transform_.children_) CloneTree(child->Object(), &copy->transform_, created);
    return copy;
}

SceneObject* Runtime::Clone(const SceneObject& original) {
    return Clone(original, original.transform().position(), original.transform().rotation());
}

// Copies, places and only then creates, so OnCreate already sees the final name, parent, position
// and rotation.
SceneObject* Runtime::Clone(const SceneObject& original, glm::vec3 position, glm::quat rotation,
                            Transform* parent) {
    std::vector<Component*> created;
    auto reuse = reuse_.find(&original);
    ++cloning_;
    SceneObject* root = reuse != reuse_.end() ? ReviveClone(original, reuse->second, created) : nullptr;
    if (!root) root = CloneTree(original, nullptr, created);
    --cloning_;
    // Marks the clone for KeepForReuse. Clones made before ReuseClonesOf was called for the
    // template carry no mark and are freed as usual.
    if (reuse != reuse_.end()) root->cloneOf_ = &original;
    root->name = original.name + "(Clone)";
    root->transform_.SetParent(parent, false);
    root->transform_.SetPosition(position);
    root->transform_.SetRotation(rotation);
    if (building_)
        deferredCreate_.insert(deferredCreate_.end(), created.begin(), created.end());
    else
        for (Component* c : created) CreateComponent(*c);
    return root;
}

// A second call changes only the limit; clones already kept above a lowered limit stay until they
// are reused or forgotten.
void Runtime::ReuseClonesOf(SceneObject* tmpl, std::size_t keep) {
    if (!tmpl || !tmpl->template_) {
        Log::Error("ReuseClonesOf: \"" + (tmpl ? tmpl->name : std::string("null")) + "\" is not a template");
        return;
    }
    reuse_[tmpl].keep = keep;
}

std::size_t Runtime::KeptClones() const {
    std::size_t n = 0;
    for (const auto& [tmpl, reuse] : reuse_) n += reuse.kept.size();
    return n;
}

namespace {
bool SameClasses(const std::vector<std::unique_ptr<Component>>& components,
                 const std::vector<std::pair<const std::type_info*, void*>>& storage) {
    if (components.size() != storage.size()) return false;
    for (std::size_t i = 0; i < storage.size(); ++i)
        if (typeid(*components[i]) != *storage[i].first) return false;
    return true;
}

void FreeStorage(std::vector<std::pair<const std::type_info*, void*>>& storage) {
    for (auto& [type, memory] : storage) ::operator delete(memory);
    storage.clear();
}
}  // namespace

// Takes the object over and returns true, or leaves it untouched and returns false for the caller
// to free. That is why all the tests come before the first change.
bool Runtime::KeepForReuse(std::unique_ptr<SceneObject>& object) {
    SceneObject& o = *object;
    if (!o.cloneOf_) return false;
    auto it = reuse_.find(o.cloneOf_);
    if (it == reuse_.end() || it->second.kept.size() >= it->second.keep) return false;
    const SceneObject& tmpl = *o.cloneOf_;
    if (!tmpl.transform_.children_.empty() || o.components_.size() != tmpl.components_.size()) return false;
    // Each component must have the exact class of the template's at the same index, because
    // ReviveClone copies that one into its memory.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        const Component& c = *o.components_[i];
        if (typeid(c) != typeid(*tmpl.components_[i]) || !c.CopiesInPlace()) return false;
    }
    // Unlinked as its destructor would, and its components destroyed as they would be now.
    Transform& t = o.transform_;
    if (t.parent_) std::erase(t.parent_->children_, &t);
    t.parent_ = nullptr;
    for (Transform* child : t.children_) child->parent_ = nullptr;
    t.children_.clear();
    KeptClone k;
    for (auto& c : o.components_) {
        Component* raw = c.release();
        // The address of the complete object, which can differ from the Component pointer under
        // multiple inheritance. The class is recorded before the destructor runs, as typeid needs
        // a living object.
        void* memory = dynamic_cast<void*>(raw);
        k.storage.emplace_back(&typeid(*raw), memory);
        raw->~Component();
    }
    o.components_.clear();
    k.object = std::move(object);
    it->second.kept.push_back(std::move(k));
    return true;
}

// Tries the newest kept clone first. One that no longer fits is freed and the next is tried; with
// none left it returns null and Clone falls back to CloneTree.
SceneObject* Runtime::ReviveClone(const SceneObject& original, CloneReuse& reuse, std::vector<Component*>& created) {
    if (!original.transform_.children_.empty()) return nullptr;
    std::vector<KeptClone>& kept = reuse.kept;
    while (!kept.empty()) {
        KeptClone k = std::move(kept.back());
        kept.pop_back();
        // Components added to the template since leave the storage short.
        if (!SameClasses(original.components_, k.storage)) {
            FreeStorage(k.storage);
            continue;
        }
        // As CloneTree makes a copy. The remembered component lookups stay true: the same
        // classes come back at the same addresses.
        SceneObject* copy = k.object.get();
        // The new id also makes its components sort after those of older objects, matching its
        // place at the end of objects_.
        copy->id_ = nextObjectId_++;
        copy->name = original.name;
        copy->tag = original.tag;
        copy->layer_ = original.layer_;
        copy->active_ = original.active_;
        copy->destroyed_ = false;
        copy->releasing_ = false;
        copy->keepAcrossScenes_ = false;
        copy->transform_.localPosition_ = original.transform_.localPosition_;
        copy->transform_.localRotation_ = original.transform_.localRotation_;
        copy->transform_.localScale_ = original.transform_.localScale_;
        for (std::size_t i = 0; i < k.storage.size(); ++i) {
            Component* c = original.components_[i]->CopyInto(k.storage[i].second);
            c->object_ = copy;
            copy->components_.emplace_back(c);
            created.push_back(c);
        }
        objects_.push_back(std::move(k.object));
        byId_[copy->id_] = copy;
        ++reusedClones_;
        return copy;
    }
    return nullptr;
}

// A KeptClone does not free its storage by itself, so that happens before the map is cleared.
// cloneOf_ is reset because it would dangle once the templates are gone.
void Runtime::ForgetReuse() {
    for (auto& [tmpl, reuse] : reuse_)
        for (KeptClone& k : reuse.kept) FreeStorage(k.storage);
    reuse_.clear();
    for (auto& o : objects_) o->cloneOf_ = nullptr;
}

// Only marks the object and its descendants; RemoveDestroyed frees them at the end of the frame,
// so pointers to them stay usable until then. Null or an already marked object is ignored.
void Runtime::Destroy(SceneObject* object) {
    if (!object || object->destroyed_) return;
    if (object->template_) {
        Log::Error("Destroy: \"" + object->name + "\" is a template, not a scene object");
        return;
    }
    object->destroyed_ = true;
    destroyPending_ = true;
    for (Transform* child : object->transform_.children_) Destroy(&child->Object());
}

void Runtime::KeepAcrossScenes(SceneObject* object) {
    if (!object) return;
    // Only whole hierarchies survive a scene change, so the root is what is kept.
    Transform* t = &object->transform();
    while (t->Parent()) t = t->Parent();
    t->Object().keepAcrossScenes_ = true;
}

SceneObject* Runtime::Find(const std::string& name) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

SceneObject* Runtime::FindWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Runtime::FindAllWithTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<SceneObject*> Runtime::ActiveObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (!o->destroyed_ && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

SceneObject* Runtime::Resolve(std::uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// Repeats because an OnDestroyed may destroy further objects, which sets the flag again; those go
// in the next round of the same frame.
void Runtime::RemoveDestroyed() {
    while (destroyPending_) {
        destroyPending_ = false;
        // Children attached to a doomed object after its Destroy go with it.
        std::vector<SceneObject*> doomed;
        for (auto& o : objects_) {
            for (Transform* t = &o->transform(); t && !o->destroyed_; t = t->Parent())
                if (t->Object().destroyed_) o->destroyed_ = true;
            if (o->destroyed_) doomed.push_back(o.get());
        }
        ReleaseObjects(doomed);
    }
}

void Runtime::ReleaseObjects(std::vector<SceneObject*> doomed) {
    if (doomed.empty()) return;
    // The inner loop goes by index and rereads the size, as an OnDestroyed may attach components
    // and move the vector's storage.
    for (SceneObject* o : doomed)
        for (std::size_t j = 0; j < o->components_.size(); ++j) {
            Component* c = o->components_[j].get();
            if (c->created_) c->OnDestroyed();
        }
    // Components added by an OnDestroyed go with their object too.
    for (SceneObject* o : doomed)
        for (auto& c : o->components_) c->leaving_ = true;
    DropLeaving();
    // Marked rather than searched for: a walk removes chunks every frame among thousands of objects.
    for (SceneObject* o : doomed) o->releasing_ = true;
    auto isDoomed = [](const Component* c) { return c && c->object_ && c->object_->releasing_; };
    // A routine of theirs that is running still names its component: no storage is reused then.
    bool mayKeep = !reuse_.empty();
    for (auto& r : routines_)
        if (r->Alive() && isDoomed(r->owner)) {
            if (r->running) {
                r->stopped = true;
                mayKeep = false;
            } else {
                r->Kill();
            }
        }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return !s->Alive(); });
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [&](const DelayedCall& d) { return isDoomed(d.owner); }),
                   delayed_.end());
    for (SceneObject* o : doomed) byId_.erase(o->Id());
    // Objects are moved out before they are freed, so objects_ is whole again when their
    // destructors run.
    std::vector<std::unique_ptr<SceneObject>> freed;
    freed.reserve(doomed.size());
    std::erase_if(objects_, [&](std::unique_ptr<SceneObject>& o) {
        if (!o->releasing_) return false;
        freed.push_back(std::move(o));
        return true;
    });
    for (auto& o : freed)
        if (!mayKeep || !KeepForReuse(o)) o.reset();
}

// ---- routines -------------------------------------------------------------------------------

RoutineId Runtime::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    auto slot = std::make_unique<RoutineSlot>();
    slot->handle = h;
    slot->owner = &owner;
    slot->id = nextRoutineId_++;
    // The slot lives on the heap, so this reference holds even if the body starts routines and
    // routines_ grows. The id is returned even when the body has already finished.
    RoutineSlot& s = *slot;
    routines_.push_back(std::move(slot));
    Resume(s);
    return s.id;
}

void Runtime::Resume(RoutineSlot& slot) {
    auto& promise = slot.handle.promise();
    promise.wait = WaitKind::None;
    slot.running = true;
    slot.handle.resume();
    slot.running = false;
    slot.frame = Time::frameCount;
    slot.inEndOfFrame = inEndOfFrame_;
    // An exception ends only this routine: it is logged here and does not reach the frame loop.
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            Log::Error("A routine of " + slot.owner->TypeName() + " failed: " + e.what());
        } catch (...) {
            Log::Error("A routine of " + slot.owner->TypeName() + " failed");
        }
        slot.Kill();
        return;
    }
    // final_suspend leaves a finished coroutine suspended, so done() can be asked and its frame
    // has to be destroyed by hand.
    if (slot.stopped || slot.handle.done()) slot.Kill();
}

// Goes only up to the starting count: routines started during the pass have already run to their
// first wait and are left for a later one.
void Runtime::ResumeRoutines(bool endOfFrame) {
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = *routines_[i];
        if (!s.Alive() || s.running) continue;
        const auto& p = s.handle.promise();
        bool due = false;
        if (endOfFrame) {
            // A routine that waits in OnFrame of frame 10 has inEndOfFrame false and resumes at
            // the end of frame 10. If it then waits again, the flag is true and it is held until
            // the end of frame 11.
            due = p.wait == WaitKind::EndOfFrame &&
                  (s.frame < Time::frameCount || !s.inEndOfFrame);
        } else {
            switch (p.wait) {
                // NextFrame needs a higher frame number. The timed waits do not, so a wait of zero
                // seconds begun in OnFrame ends in the same frame's pass.
                case WaitKind::NextFrame: due = s.frame < Time::frameCount; break;
                case WaitKind::GameTime: due = Time::gameTime >= p.until - 1e-9; break;
                case WaitKind::RealTime: due = Time::realTime >= p.until - 1e-9; break;
                default: break;
            }
        }
        if (due) Resume(s);
    }
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return !s->Alive(); });
}

// An id that belongs to another owner's routine is ignored. A routine that stops itself goes on
// until it next suspends.
void Runtime::StopRoutine(Component& owner, RoutineId id) {
    for (auto& r : routines_)
        if (r->id == id && r->owner == &owner && r->Alive()) {
            if (r->running)
                r->stopped = true;
            else
                r->Kill();
        }
}

void Runtime::StopAllRoutines(Component& owner) {
    for (auto& r : routines_)
        if (r->owner == &owner && r->Alive()) {
            if (r->running)
                r->stopped = true;
            else
                r->Kill();
        }
}

// ---- delayed calls --------------------------------------------------------------------------

void Runtime::CallLater(Component& owner, const std::string& operation, double seconds) {
    if (!owner.HasOperation(operation)) {
        Log::Error("CallLater: " + owner.TypeName() + " has no operation named \"" + operation + "\"");
        return;
    }
    // Due in game time, so timeScale stretches the delay. The order number settles ties and tells
    // RunDelayedCalls which calls are too new for the current run.
    delayed_.push_back({&owner, operation, Time::gameTime + seconds, nextCallOrder_++});
}

void Runtime::CancelCallLater(Component& owner, const std::string* operation) {
    std::erase_if(delayed_, [&](const DelayedCall& d) {
        return d.owner == &owner && (!operation || d.operation == *operation);
    });
}

// False inside the call itself unless it was scheduled again, since RunDelayedCalls removes a call
// before invoking it.
bool Runtime::IsCallLaterPending(const Component& owner, const std::string& operation) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
        return d.owner == &owner && d.operation == operation;
    });
}

void Runtime::RunDelayedCalls() {
    // Calls scheduled while this runs wait for the next frame.
    const std::uint64_t limit = nextCallOrder_;
    // Picks the earliest due call, and the first scheduled among equals, with a new scan each time
    // because the operation may add or cancel calls. At game time 2, a call due at 0.5 runs before
    // one due at 1.0 even if it was scheduled later.
    for (;;) {
        auto next = delayed_.end();
        for (auto it = delayed_.begin(); it != delayed_.end(); ++it)
            if (it->order < limit && it->due <= Time::gameTime + 1e-9 &&
                (next == delayed_.end() || it->due < next->due ||
                 (it->due == next->due && it->order < next->order)))
                next = it;
        if (next == delayed_.end()) return;
        DelayedCall call = std::move(*next);
        delayed_.erase(next);
        call.owner->InvokeOperation(call.operation);
    }
}

}  // namespace kv
