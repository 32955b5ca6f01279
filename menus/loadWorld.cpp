/*
 * Builds the saved-world list and carries out what the player does with it. OnStart reads the
 * folders, sorts them and makes one slot each; Layout then decides which slots show and where, and
 * runs again after a page change or a confirmed deletion. Opening passes the name through
 * Engine::WorldName to a delayed LoadIt. Deleting takes two steps: AskDelete parks the slot in
 * tmp, and Yes or No takes it out again.
 */
#include "menus/loadWorld.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "core/Engine.h"
#include "menus/MenuYonetimi.h"
#include "menus/WorldFolders.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/Utf8.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

SceneObject* Child(const SceneObject& parent, const std::string& name) {
    for (Transform* t : parent.transform().Children())
        if (t->Object().name == name) return &t->Object();
    return nullptr;
}

// Null when either the child or the component is missing, so a template without one of its parts
// still gives a usable slot.
template <class T>
T* ChildComponent(const SceneObject& parent, const std::string& name) {
    SceneObject* c = Child(parent, name);
    return c ? c->GetComponent<T>() : nullptr;
}

void SetShown(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

struct Listed {
    std::string name;
    // Empty when the folder's modification time could not be read.
    std::optional<std::int64_t> played;
};

}  // namespace

void loadWorld::RegisterOperations(Operations<loadWorld>& ops) {
    ops.Add("Yes", &loadWorld::Yes);
    ops.Add("No", &loadWorld::No);
    ops.Add("NextPage", &loadWorld::NextPage);
    ops.Add("PreviousPage", &loadWorld::PreviousPage);
    // Open schedules this one by its string, so the two spellings must match.
    ops.Add("LoadIt", &loadWorld::LoadIt);
}

void loadWorld::OnStart() {
    yol = WorldFolders::Root();
    // Taken once, so that every slot's "today" and "yesterday" is measured from the same moment.
    listedAt = static_cast<std::int64_t>(std::time(nullptr));
    // One handler each, whatever the number of worlds: a click deletes once.
    if (yes) yes->onClick = [this] { Yes(); };
    if (no) no->onClick = [this] { No(); };
    if (previousPage) previousPage->onClick = [this] { PreviousPage(); };
    if (nextPage) nextPage->onClick = [this] { NextPage(); };
    SetShown(warning, false);

    std::vector<Listed> worlds;
    // Before the first world is saved there is no worlds folder: that is an empty list.
    if (Files::Exists(yol)) {
        FileResult<std::vector<std::string>> folders = Files::ListFolders(yol);
        if (!folders) {
            Log::Error(folders.error);
            Say("The worlds folder cannot be read (see the log)");
            // An unreadable folder must not look like an empty one. The return also skips Layout,
            // which would show the add-new slot again because slots_ is empty.
            SetShown(addnewSlot, false);
            return;
        }
        for (const std::string& name : *folders.value) worlds.push_back({name, WorldFolders::LastPlayed(name)});
    }
    // The world played last comes first, as a player looks for it.
    std::stable_sort(worlds.begin(), worlds.end(), [](const Listed& a, const Listed& b) {
        // A world without a known time counts as 0, which puts it after those played since 1970.
        // Equal times fall back to the name, so the order does not depend on how the folders were
        // listed.
        if (a.played != b.played) return a.played.value_or(0) > b.played.value_or(0);
        return a.name < b.name;
    });
    for (const Listed& w : worlds) {
        Log::Info(yol + Printable(w.name));
        if (SceneObject* s = MakeSlot(w.name)) {
            if (Text* played = ChildComponent<Text>(*s, kPlayedText))
                played->text = WorldFolders::LastPlayedText(w.played, listedAt);
            slots_.emplace_back(s);
        }
    }
    Layout();
}

SceneObject* loadWorld::MakeSlot(const std::string& name) {
    if (!slot) {
        Log::Error("loadWorld: no slot template is set");
        return nullptr;
    }
    SceneObject* s = Clone(*slot, transform().position(), glm::quat(1, 0, 0, 0), &transform());
    s->name = name;
    s->transform().SetLocalScale({1, 1, 1});
    s->SetActive(true);
    // A folder made outside the game may have any bytes in its name; the slot is named after it
    // exactly, and its label shows control characters and bytes that are not UTF-8 as \xNN.
    if (Text* label = ChildComponent<Text>(*s, kNameText)) label->text = Printable(name);
    // The name is captured by copy, because the parameter is a reference that may be gone by the
    // time of the click.
    if (Button* tap = s->GetComponent<Button>()) tap->onClick = [this, name] { Open(name); };
    if (SceneObject* del = Child(*s, kDeleteButton)) {
        del->name = std::string(kDeleteButton) + " " + name;
        // The handler holds an ObjectRef instead of the bare pointer, and AskDelete ignores a null
        // from it.
        ObjectRef ref(s);
        if (Button* b = del->GetComponent<Button>()) b->onClick = [this, ref] { AskDelete(ref.Get()); };
    }
    return s;
}

std::vector<SceneObject*> loadWorld::Slots() const {
    std::vector<SceneObject*> out;
    for (const ObjectRef& r : slots_)
        if (SceneObject* s = r.Get(); s && !s->IsDestroyed()) out.push_back(s);
    return out;
}

void loadWorld::Layout() {
    // Dead slots go first: the count must cover live ones only, and the loop below uses each
    // pointer without a check.
    std::erase_if(slots_, [](const ObjectRef& r) { return !r.Get() || r.Get()->IsDestroyed(); });
    const int count = static_cast<int>(slots_.size());
    const int per = std::max(1, perPage);
    // Rounds up: 11 worlds at 5 a page give (11 + 4) / 5 = 3 pages. At least one page is kept so
    // that the clamp has a valid range. If the 11th world is deleted while page is 2, two pages
    // remain and page drops to 1.
    const int pages = std::max(1, (count + per - 1) / per);
    page = std::clamp(page, 0, pages - 1);
    const UiElement* base = slot ? slot->GetComponent<UiElement>() : nullptr;
    for (int i = 0; i < count; ++i) {
        SceneObject* s = slots_[static_cast<std::size_t>(i)].Get();
        const bool onPage = i / per == page;
        s->SetActive(onPage);
        UiElement* e = s->GetComponent<UiElement>();
        if (!e || !base) continue;
        // Rows count from the top of the page and y points up, hence the minus: with 5 a page and
        // a height of 76, slot 7 is on page 1 in row 2, at -152. The shift is added to the
        // template's offsets, not the slot's own, so repeated layouts do not add up.
        const glm::vec2 down(0, -rowHeight * static_cast<float>(i % per));
        e->offsetMin = base->offsetMin + down;
        e->offsetMax = base->offsetMax + down;
    }
    SetShown(addnewSlot, count == 0);
    if (previousPage) previousPage->Object().SetActive(page > 0);
    if (nextPage) nextPage->Object().SetActive(page + 1 < pages);
    if (pageText) pageText->text = pages > 1 ? "Page " + std::to_string(page + 1) + " of " + std::to_string(pages) : "";
}

void loadWorld::Say(const std::string& text) {
    if (durum) durum->text = text;
}

void loadWorld::Open(const std::string& name) {
    // The list shows every folder found, including ones whose names are refused here. Returning
    // now leaves Engine's current world unchanged.
    if (std::string problem = WorldFolders::NameProblem(name); !problem.empty()) {
        Log::Warning("The world folder \"" + Printable(name) + "\" cannot be opened: " + problem);
        Say("\"" + Printable(name) + "\" cannot be opened: " + problem);
        return;
    }
    Engine::SetWorldName(name);
    SetShown(loadingpanel, true);
    CallLater("LoadIt", kLoadDelay);
}

void loadWorld::LoadIt() { MenuYonetimi::OpenChosenWorld(); }

void loadWorld::AskDelete(SceneObject* which) {
    if (!which) return;
    // A later request replaces this one, so Yes acts on the slot asked about last.
    tmp = which;
    if (warningQuestion)
        warningQuestion->text = "Delete the world \"" + Printable(which->name) + "\"?\nIts blocks are gone for good.";
    SetShown(warning, true);
}

void loadWorld::No() {
    SetShown(warning, false);
    tmp = nullptr;
}

void loadWorld::Yes() {
    SetShown(warning, false);
    SceneObject* doomed = tmp;
    // Cleared before the deletion, so a second Yes finds nothing to delete.
    tmp = nullptr;
    if (!doomed || doomed->IsDestroyed()) return;
    // A copy, because the name is still needed after the slot is destroyed.
    const std::string name = doomed->name;
    const FileStatus st = WorldFolders::Delete(name);
    // Failure does not prove the folder is still there: a key may have failed after it was
    // removed. The slot's fate is therefore decided by the disk check below, not by this status.
    if (!st) {
        Log::Error("hata " + Printable(st.error));
        Say("\"" + Printable(name) + "\" could not be deleted completely (see the log)");
    } else {
        Log::Info("Deleted the world " + yol + name);
        Say("");
    }
    // The slot goes once its folder has: a slot always stands for a world that is there.
    if (!Files::Exists(yol + name)) {
        Destroy(doomed);
        // Continue must not bring a deleted world back to life as an empty one.
        if (Prefs::GetString("WorldName") == name) Prefs::DeleteKey("WorldName");
    }
    Layout();
}

void loadWorld::NextPage() {
    // May step past the last page, as PreviousPage may go below 0; Layout clamps the value before
    // using it.
    ++page;
    Layout();
}

void loadWorld::PreviousPage() {
    --page;
    Layout();
}

}  // namespace kv
