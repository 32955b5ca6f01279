/*
 * Builds the menu as one canvas holding three panels, a delete confirmation and a loading panel,
 * and connects their widgets to the components that act on them. The three panels are described by
 * one shared Screens record, and each navigation button keeps a reference to it and calls Switch
 * to show one panel and hide the other two. Building order matters: the components and panel
 * objects come first because the button handlers hold on to them, then each panel is filled, and
 * the main panel is shown last. The backdrop with sky, ground and title is a separate function so
 * that another screen can use it.
 */
#include "game/MenuScene.h"

#include <memory>
#include <string>

#include "game/MenuLook.h"
#include "menus/LoadingCursor.h"
#include "menus/LoadingDots.h"
#include "menus/MenuSystem.h"
#include "menus/MenuYonetimi.h"
#include "menus/loadWorld.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/Utf8.h"
#include "platform/ui/Widgets.h"

namespace kv {

using namespace menulook;

namespace {

constexpr glm::vec4 kSky{0.42f, 0.64f, 0.9f, 1};
constexpr glm::vec4 kHorizon{0.62f, 0.78f, 0.95f, 1};
constexpr glm::vec4 kGrass{0.36f, 0.62f, 0.24f, 1};
constexpr glm::vec4 kDirt{0.46f, 0.32f, 0.2f, 1};
constexpr glm::vec4 kTrunk{0.4f, 0.27f, 0.15f, 1};
constexpr glm::vec4 kLeaves{0.2f, 0.46f, 0.2f, 1};
constexpr glm::vec4 kInk{0.1f, 0.16f, 0.28f, 1};
constexpr float kGroundTop = 96;
constexpr float kBlock = 40;

// A strip across the full width of the parent; bottom and top are heights above its lower edge,
// since both anchors have y = 0.
Image* Band(Runtime& rt, SceneObject* parent, const std::string& name, float bottom, float top, glm::vec4 color) {
    Image* i = Node(rt, parent, name)->AddComponent<Image>();
    // Wider than the screen, so that the rounded corners lie outside it.
    i->SetRect({0, 0}, {1, 0}, {-8, bottom}, {8, top});
    i->color = color;
    return i;
}

// A block standing on the ground, counted in blocks from a bottom corner of the screen.
void Block(Runtime& rt, SceneObject* parent, float corner, float column, float row, glm::vec4 color) {
    // Corner 0 counts columns rightwards from the left edge and corner 1 leftwards from the right
    // edge. Column 1 on the left spans x 40 to 80; column 4 on the right spans -200 to -160.
    const float x = corner == 0 ? column * kBlock : -(column + 1) * kBlock;
    // AddImage wants the centre, hence the half blocks: row 0 is centred at 96 + 20 = 116. The
    // drawn size is 38 of 40, which leaves a gap of 2 between neighbours.
    const glm::vec2 at(x + kBlock * 0.5f, kGroundTop + row * kBlock + kBlock * 0.5f);
    AddImage(rt, parent, "Block", {corner, 0}, at, {kBlock - 2, kBlock - 2}, color);
}

void Ground(Runtime& rt, SceneObject* canvas) {
    Band(rt, canvas, "Horizon", kGroundTop, kGroundTop + 160, kHorizon);
    Band(rt, canvas, "Dirt", 0, kGroundTop - 20, kDirt);
    Band(rt, canvas, "Grass", kGroundTop - 20, kGroundTop, kGrass);
    // A small hill on the left and a tree on the right, drawn in blocks like the world.
    const int hill[] = {3, 2, 2, 1};
    // Columns 1 to 4 rise 3, 2, 2 and 1 blocks. The test r + 1 == hill[c] picks the top block of a
    // column for grass, so the last column is a single grass block.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < hill[c]; ++r) Block(rt, canvas, 0, static_cast<float>(c + 1), static_cast<float>(r), r + 1 == hill[c] ? kGrass : kDirt);
    // The trunk fills rows 0 to 2 of column 4. The leaves start at row 3, one column wider on each
    // side, and end in a single block at row 5.
    for (int r = 0; r < 3; ++r) Block(rt, canvas, 1, 4, static_cast<float>(r), kTrunk);
    for (int c = 3; c <= 5; ++c)
        for (int r = 3; r <= 4; ++r) Block(rt, canvas, 1, static_cast<float>(c), static_cast<float>(r), kLeaves);
    Block(rt, canvas, 1, 4, 5, kLeaves);
}

// Read once while the main panel is built, so the line shows the preference as it was then. The
// stored name goes through Printable before it is shown.
std::string LastWorldHint() {
    const std::string last = Prefs::GetString("WorldName");
    return last.empty() ? "No saved world yet: Continue starts a new one" : "Last world: " + Printable(last);
}

SceneObject* LoadingPanel(Runtime& rt, SceneObject* canvas) {
    SceneObject* panel = Node(rt, canvas, "Loading Panel");
    panel->tag = "Loading";
    AddFullImage(rt, panel, "Loading Backdrop", {0.04f, 0.06f, 0.09f, 0.94f});
    AddText(rt, panel, "Loading Text", "Loading world...", {0, -40}, {600, 40}, 28);
    // The spinner is 84 by 84 and starts 8 above the centre, while the text below it reaches up
    // only to -20, so the two don't overlap.
    LoadingDots* dots = Node(rt, panel, "Spinner")->AddComponent<LoadingDots>();
    dots->SetRect({0.5f, 0.5f}, {0.5f, 0.5f}, {-42, 8}, {42, 92});
    dots->Object().AddComponent<LoadingCursor>();
    // Deactivated as a whole object, unlike the three screens, which ShowPanel hides while their
    // contents keep running.
    panel->SetActive(false);
    return panel;
}

// A box centred on the screen, the parent of what a panel shows.
SceneObject* Box(Runtime& rt, SceneObject* panel, const std::string& name, glm::vec2 centre, glm::vec2 size) {
    return &AddImage(rt, panel, name, {0.5f, 0.5f}, centre, size, kPanel)->Object();
}

// Plain pointers that own nothing. The field and warning stay null until CreatePanel fills them
// in.
struct Screens {
    SceneObject* main = nullptr;
    SceneObject* create = nullptr;
    SceneObject* list = nullptr;
    TextInput* field = nullptr;
    Text* warning = nullptr;
};

// The buttons of one screen open the others; they share one description of the three.
using ScreensRef = std::shared_ptr<Screens>;

// Shows the panel whose pointer equals the target and hides the others. Entering the create panel
// also clears the warning left from an earlier try and puts the focus in the name field.
void Switch(const Screens& s, SceneObject* to) {
    for (SceneObject* p : {s.main, s.create, s.list}) ShowPanel(p, p == to);
    if (to == s.create && s.field && s.warning) {
        s.warning->text.clear();
        s.field->focused = true;
    }
}

// The handlers keep a reference to the component, so it must live as long as these buttons. The
// navigation handlers copy the shared pointer instead, which keeps the record alive after
// BuildMenuScene returns.
void MainPanel(Runtime& rt, const ScreensRef& s, MenuYonetimi& yonetim) {
    const glm::vec2 size(340, 50);
    AddButton(rt, s->main, "New world", {0, 96}, size)->onClick = [&yonetim] { yonetim.StartNew(); };
    AddButton(rt, s->main, "Continue", {0, 30}, size)->onClick = [&yonetim] { yonetim.LoadWorld(); };
    // The hint fits in the wider gap between two buttons: Continue ends at 30 - 25 = 5 and Create
    // world begins at -46 + 25 = -21, while the hint covers 4 to -16.
    AddText(rt, s->main, "Last world", LastWorldHint(), {0, -6}, {700, 20}, 16, TextAnchor::MiddleCenter, kInk);
    AddButton(rt, s->main, "Create world", {0, -46}, size)->onClick = [s] { Switch(*s, s->create); };
    AddButton(rt, s->main, "Worlds", {0, -112}, size)->onClick = [s] { Switch(*s, s->list); };
    AddButton(rt, s->main, "Quit", {0, -178}, size)->onClick = [] { Runtime::Current().Quit(); };
}

// Positions here are relative to the box, not the screen. The Create button and the end of editing
// both lead to CreateWorld; the text passed to onEndEdit is ignored because the form is given the
// field itself.
void CreatePanel(Runtime& rt, const ScreensRef& s, MenuSystem& form) {
    SceneObject* box = Box(rt, s->create, "Create Box", {0, -60}, {600, 300});
    AddText(rt, box, "Create Title", "Create a world", {0, 108}, {540, 40}, 28);
    s->field = Node(rt, box, "World name")->AddComponent<TextInput>();
    s->field->SetRect({0.5f, 0.5f}, {0.5f, 0.5f}, {-240, 18}, {240, 70});
    s->field->placeholder = "Type a name for the world";
    s->warning = AddText(rt, box, "Warning", "", {0, -10}, {560, 26}, 16, TextAnchor::MiddleCenter, kWarning);
    AddButton(rt, box, "Create", {-100, -92}, {180, 50})->onClick = [&form] { form.CreateWorld(); };
    AddButton(rt, box, "Back", {100, -92}, {180, 50})->onClick = [s] { Switch(*s, s->main); };
    s->field->onEndEdit = [&form](const std::string&) { form.CreateWorld(); };
    form.worldname = s->field;
    form.warningtext = s->warning;
}

// One world's slot: the tap opens it; the name, when it was played and a delete control.
SceneObject* SlotTemplate(Runtime& rt) {
    Button* slot = AddButton(rt, nullptr, "World Slot", {0, 140}, {640, 60}, true);
    // The name and time texts below take the place of the button's own label.
    slot->label.clear();
    SceneObject* t = &slot->Object();
    Text* name = AddText(rt, t, loadWorld::kNameText, "", {0, 0}, {0, 0}, 22, TextAnchor::MiddleLeft, {1, 1, 1, 1}, true);
    // Replaces the zero size given above: the name takes the upper 55 percent of the row, the time
    // the lower 45. Both stop 140 short of the right edge, which leaves 16 before the delete
    // button starting at 124.
    name->SetRect({0, 0.45f}, {1, 1}, {20, 0}, {-140, -2});
    Text* played =
        AddText(rt, t, loadWorld::kPlayedText, "", {0, 0}, {0, 0}, 15, TextAnchor::MiddleLeft, kFaint, true);
    played->SetRect({0, 0}, {1, 0.45f}, {20, 4}, {-140, 0});
    Button* del = AddButton(rt, t, loadWorld::kDeleteButton, {0, 0}, {0, 0}, true);
    del->SetRect({1, 0.5f}, {1, 0.5f}, {-124, -20}, {-14, 20});
    Danger(*del);
    return t;
}

// Fills the screen and hands its widgets to the list component. The paging, Yes and No buttons get
// no handler here; the component receives only pointers to them.
void ListPanel(Runtime& rt, const ScreensRef& s, loadWorld& list, SceneObject* canvas) {
    SceneObject* box = Box(rt, s->list, "World List Box", {0, -80}, {720, 500});
    AddText(rt, box, "World List Title", "Your worlds", {0, 218}, {640, 40}, 28);
    list.durum = AddText(rt, box, "Status", "", {0, 188}, {660, 22}, 15, TextAnchor::MiddleCenter, kWarning);
    list.slot = SlotTemplate(rt);
    // Rows are 60 high, so a step of 70 leaves 10 between them. Five positions going down from 140
    // would end at -140, with a lower edge at -170, just above the page text that starts at -175.
    // Change the row height, the page size and the box together.
    list.rowHeight = 70;
    list.perPage = 5;
    list.Object().transform().SetParent(&box->transform(), false);

    Button* add = AddButton(rt, box, "Add new world", {0, 140}, {640, 60});
    add->onClick = [s] { Switch(*s, s->create); };
    // A child of the add button, so it follows that button; its offset of -56 puts it below the
    // button's lower edge at -30.
    AddText(rt, &add->Object(), "No Worlds", "Worlds you play appear here", {0, -56}, {640, 24}, 16,
            TextAnchor::MiddleCenter, kFaint);
    list.addnewSlot = &add->Object();

    list.pageText = AddText(rt, box, "Page", "", {0, -186}, {300, 22}, 15, TextAnchor::MiddleCenter, kFaint);
    list.previousPage = AddButton(rt, box, "Previous page", {-250, -216}, {180, 44});
    list.nextPage = AddButton(rt, box, "Next page", {250, -216}, {180, 44});
    AddButton(rt, box, "Back", {0, -216}, {180, 44})->onClick = [s] { Switch(*s, s->main); };

    // The confirmation lies over everything and takes every press until it is answered.
    SceneObject* warning = Node(rt, canvas, "Delete Warning");
    // The confirmation hangs on the canvas and not on the list panel, so Switch neither shows nor
    // hides it.
    AddFullImage(rt, warning, "Delete Backdrop", {0, 0, 0, 0.6f});
    SceneObject* ask = Box(rt, warning, "Delete Box", {0, 0}, {560, 230});
    list.warningQuestion = AddText(rt, ask, "Question", "", {0, 40}, {520, 90}, 20);
    list.yes = AddButton(rt, ask, "Yes", {-100, -62}, {170, 50});
    Danger(*list.yes);
    list.no = AddButton(rt, ask, "No", {100, -62}, {170, 50});
    list.warning = warning;
}

}  // namespace

void BuildMenuScene(Runtime& rt) {
    SceneObject* canvas = AddTitleBackdrop(rt, 272);
    SceneObject* menu = rt.CreateObject("Menu");
    MenuYonetimi* yonetim = menu->AddComponent<MenuYonetimi>();
    MenuSystem* form = menu->AddComponent<MenuSystem>();

    auto s = std::make_shared<Screens>();
    s->main = Node(rt, canvas, "Main Panel");
    s->create = Node(rt, canvas, "Create Panel");
    s->list = Node(rt, canvas, "World List Panel");
    MainPanel(rt, s, *yonetim);
    CreatePanel(rt, s, *form);
    loadWorld* list = rt.CreateObject("World List")->AddComponent<loadWorld>();
    ListPanel(rt, s, *list, canvas);

    SceneObject* loading = LoadingPanel(rt, canvas);
    // One loading panel serves all three components, whichever of them starts a world.
    yonetim->loadingpanel = form->loadingpanel = list->loadingpanel = loading;
    // Comes after the panels are filled, and leaves only the main one shown.
    Switch(*s, s->main);
}

// Sky, ground and texts are added from back to front. The shadow is the same text moved 4 right
// and 4 down: with titleY 272 the title sits at 272, its shadow at 268 and the subtitle at 214.
SceneObject* AddTitleBackdrop(Runtime& rt, float titleY) {
    SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    AddFullImage(rt, canvas, "Sky", kSky);
    Ground(rt, canvas);
    // The title draws its own soft shadow; neither copy gets the text layer's.
    AddText(rt, canvas, "Title Shadow", "KAVELT", {4, titleY - 4}, {900, 90}, 80, TextAnchor::MiddleCenter,
            {0.1f, 0.14f, 0.22f, 0.7f})->style.edge = TextEdge::None;
    AddText(rt, canvas, "Title", "KAVELT", {0, titleY}, {900, 90}, 80)->style.edge = TextEdge::None;
    AddText(rt, canvas, "Subtitle", "Build, explore and survive", {0, titleY - 58}, {900, 30}, 22, TextAnchor::MiddleCenter,
            {0.95f, 0.97f, 1, 1});
    return canvas;
}

}  // namespace kv
