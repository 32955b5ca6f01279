// Clones of a template that left the scene are built again in their storage: the reused clone
// must be a new object in all the scene can see, and only clones that fit are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace kv {
namespace {

// Shared log of what the cells go through, in order. Runtimes torn down at the end of earlier
// tests write to it as well, so SetUp clears it.
std::vector<std::string> g_events;

// A behaviour that logs each step of its life under its label, so that the order of calls and the
// moment of destruction can be compared as one list.
class Cell : public Behaviour<Cell> {
public:
    std::string label = "cell";
    int value = 0;
    std::vector<int> items;

    Cell() = default;
    // Cloning copies the template's fields through here. A field added to Cell must be added to
    // this list too, or clones would get its default.
    Cell(const Cell& o) : Behaviour(o), label(o.label), value(o.value), items(o.items) {}
    ~Cell() override { g_events.push_back(label + ".gone"); }
    // Logging the value shows that the template's fields are already in place when OnCreate runs.
    void OnCreate() override { g_events.push_back(label + ".create(" + std::to_string(value) + ")"); }
    void OnStart() override { g_events.push_back(label + ".start"); }
    void OnFrame() override { g_events.push_back(label + ".frame"); }
    void OnDestroyed() override { g_events.push_back(label + ".destroyed"); }
};

// An empty second component, used to check component order and to make a clone differ from its
// template.
class Tag : public Behaviour<Tag> {};

class CloneReuseTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        tmpl = rt.CreateTemplate("Cell");
        tmpl->tag = "Cells";
        tmpl->SetLayer(3);
        tmpl->AddComponent<Cell>()->value = 7;
        tmpl->AddComponent<Tag>();
        // Only clones made after this call are kept for reuse, so it has to come before the first
        // Make.
        rt.ReuseClonesOf(tmpl);
    }
    // The label is set after cloning, so the creation event still reads "cell.create(7)" and only
    // later events carry the given name.
    SceneObject* Make(const std::string& label) {
        SceneObject* o = rt.Clone(*tmpl, {1, 2, 3}, glm::quat(1, 0, 0, 0));
        o->GetComponent<Cell>()->label = label;
        return o;
    }
    Runtime rt;
    SceneObject* tmpl = nullptr;
};

TEST_F(CloneReuseTest, AReusedCloneIsANewObjectBuiltFromTheTemplate) {
    SceneObject* a = Make("a");
    SceneObject* b = Make("b");
    Cell* aCell = a->GetComponent<Cell>();
    // Everything a clone can change is made different from the template here: plain fields, a
    // container, the tag and the scale. Anything left over in the reused storage would then show
    // below.
    aCell->value = 99;
    aCell->items = {1, 2, 3};
    a->tag = "Changed";
    a->transform().SetLocalScale({2, 2, 2});
    const std::uint64_t oldId = a->Id();
    ObjectRef oldRef(a);
    // Lets both cells start, so that the next step logs only their frames.
    rt.step(0.01);
    g_events.clear();

    rt.Destroy(a);
    rt.step(0.01);
    // Removal is as it was: OnDestroyed, then the destructor, at the end of the frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.frame", "b.frame", "a.destroyed", "a.gone"}));
    EXPECT_EQ(rt.KeptClones(), 1u);
    EXPECT_EQ(rt.ObjectCount(), 1u);
    g_events.clear();

    tmpl->GetComponent<Cell>()->value = 8;  // a template change since reaches the reused clone
    SceneObject* c = rt.Clone(*tmpl, {4, 5, 6}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(rt.KeptClones(), 0u);
    Cell* cCell = c->GetComponent<Cell>();
    // aCell's object is gone by now. Only the address is compared; it is not read through.
    EXPECT_EQ(static_cast<void*>(cCell), static_cast<void*>(aCell)) << "the storage is reused";
    // The label is the template's again, not "a", and no start is logged because that waits for
    // the next step.
    EXPECT_EQ(g_events, (std::vector<std::string>{"cell.create(8)"}));
    EXPECT_EQ(cCell->value, 8);
    EXPECT_TRUE(cCell->items.empty());
    EXPECT_FALSE(cCell->Started());
    EXPECT_EQ(&cCell->Object(), c);
    // Components keep the template's order, with Cell at index 0 and Tag at index 1.
    EXPECT_EQ(c->GetComponent<Tag>(), c->Components()[1].get());
    EXPECT_EQ(c->name, "Cell(Clone)");
    EXPECT_EQ(c->tag, "Cells");
    EXPECT_EQ(c->layer(), 3);
    EXPECT_FALSE(c->IsDestroyed());
    EXPECT_EQ(c->transform().position(), glm::vec3(4, 5, 6));
    EXPECT_EQ(c->transform().localScale(), glm::vec3(1));
    // Ids only grow, so one held from before the removal cannot come to mean the new object.
    EXPECT_GT(c->Id(), b->Id()) << "a new id, after every object made before it";
    EXPECT_NE(c->Id(), oldId);
    EXPECT_EQ(rt.Resolve(c->Id()), c);
    EXPECT_EQ(rt.Resolve(oldId), nullptr);
    EXPECT_FALSE(oldRef) << "references to the removed object stay dead";
    EXPECT_EQ(rt.FindAllWithTag("Cells").size(), 2u);
    g_events.clear();

    // It comes after b in the frame order, as a new object does.
    c->GetComponent<Cell>()->label = "c";
    rt.step(0.01);
    // The pending start runs before any frame call, even that of the older b.
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.start", "b.frame", "c.frame"}));
    const std::vector<SceneObject*> active = rt.ActiveObjects();
    EXPECT_EQ(active, (std::vector<SceneObject*>{b, c}));
}

TEST_F(CloneReuseTest, OnlyClonesThatFitTheTemplateAreKept) {
    // One change made between cloning and destroying, and how many clones are kept after it. The
    // lambdas capture nothing, so they convert to plain function pointers; each case runs in a
    // runtime of its own.
    struct Case {
        const char* what;
        void (*change)(Runtime&, SceneObject& clone, SceneObject& tmpl);
        std::size_t kept;
    };
    const Case cases[] = {
        {"as cloned", [](Runtime&, SceneObject&, SceneObject&) {}, 1},
        {"a component added to the clone", [](Runtime&, SceneObject& o, SceneObject&) { o.AddComponent<Tag>(); }, 0},
        {"a child given to the template",
         [](Runtime& r, SceneObject&, SceneObject& t) { r.CreateTemplate("Child")->transform().SetParent(&t.transform()); }, 0},
        {"a clone with a child of its own",
         [](Runtime& r, SceneObject& o, SceneObject&) { r.CreateObject("Child")->transform().SetParent(&o.transform()); }, 1},
    };
    for (const Case& c : cases) {
        Runtime r;
        SceneObject* t = r.CreateTemplate("Cell");
        t->AddComponent<Cell>();
        r.ReuseClonesOf(t);
        SceneObject* o = r.Clone(*t);
        c.change(r, *o, *t);
        r.Destroy(o);
        r.step(0.01);
        // An extra component on the clone or a new child on the template breaks the fit. A child
        // given to the clone does not: it leaves with the clone, which is then kept without it.
        EXPECT_EQ(r.KeptClones(), c.kept) << c.what;
        // The template still exists, but templates are not part of the count.
        EXPECT_EQ(r.ObjectCount(), 0u) << c.what << ": its children leave with it";
    }

    // Clones made before the template was marked, and beyond the number to keep, are freed.
    Runtime r;
    SceneObject* t = r.CreateTemplate("Cell");
    t->AddComponent<Cell>();
    SceneObject* early = r.Clone(*t);
    // Four clones are destroyed below. The early one was made before the mark, and of the three
    // later ones the limit lets two stay.
    r.ReuseClonesOf(t, 2);
    std::vector<SceneObject*> later{r.Clone(*t), r.Clone(*t), r.Clone(*t)};
    r.Destroy(early);
    for (SceneObject* o : later) r.Destroy(o);
    r.step(0.01);
    EXPECT_EQ(r.KeptClones(), 2u);
}

TEST_F(CloneReuseTest, AKeptCloneThatNoLongerFitsIsFreedAndTheCloneBuiltAnew) {
    SceneObject* a = Make("a");
    rt.Destroy(a);
    rt.step(0.01);
    ASSERT_EQ(rt.KeptClones(), 1u);
    // The template now has Cell, Tag, Cell, while the kept clone was built as Cell, Tag. The
    // mismatch is found at the next Clone, which drops the kept one.
    tmpl->AddComponent<Cell>()->label = "second";
    g_events.clear();
    SceneObject* b = rt.Clone(*tmpl);
    EXPECT_EQ(rt.KeptClones(), 0u);
    ASSERT_EQ(b->Components().size(), 3u);
    EXPECT_EQ(b->GetComponents<Cell>().size(), 2u);
    // There is no "a.gone" here: the old cell was destructed when a was removed, and only its
    // storage had been waiting.
    EXPECT_EQ(g_events, (std::vector<std::string>{"cell.create(7)", "second.create(0)"}));
}

TEST_F(CloneReuseTest, AnotherSceneForgetsTheKeptClonesAndTheirTemplates) {
    const int other = rt.RegisterScene("other", [](Runtime& r) { r.CreateObject("plain"); });
    SceneObject* kept = Make("across");
    // This clone moves to the next scene while its template and the kept storage of "gone" stay
    // behind with the old one.
    rt.KeepAcrossScenes(kept);
    rt.Destroy(Make("gone"));
    rt.step(0.01);
    ASSERT_EQ(rt.KeptClones(), 1u);
    rt.LoadScene(other);
    // The change of scene has happened once this step is over.
    rt.step(0.01);
    EXPECT_EQ(rt.KeptClones(), 0u);
    // The clone kept across scenes outlives its template; removing it must not reach for it.
    g_events.clear();
    rt.Destroy(kept);
    rt.step(0.01);
    // It gets its last frame and ordinary removal, but is not kept, as its template is no longer
    // there to fit.
    EXPECT_EQ(g_events, (std::vector<std::string>{"across.frame", "across.destroyed", "across.gone"}));
    EXPECT_EQ(rt.KeptClones(), 0u);
}

}  // namespace
}  // namespace kv
