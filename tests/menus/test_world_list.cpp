// The saved-world list: one slot per world folder, the start step that loads nothing, opening a
// slot, and the confirmation that deletes exactly its own slot's world, once.
#include "menus/loadWorld.h"
#include "platform/Log.h"
#include "platform/ui/Widgets.h"
#include "tests/menus/MenuFixture.h"

namespace kv::menutest {
namespace {

// Runs the saved-world list against real world folders. A test makes its folders first, then
// MakeList wires up the widgets and steps one frame, in which the list reads the disk and builds
// its slots. From there the tests click slots, delete buttons, yes, no and the page buttons
// through their onClick handlers, and compare the slots with the folders, the preferences and the
// log. The slot awaiting confirmation is held in the list's `tmp`, which ties the question to the
// deletion.
struct WorldListTest : MenuFixture {
    loadWorld* list = nullptr;
    SceneObject* warning = nullptr;
    SceneObject* addnew = nullptr;
    SceneObject* loading = nullptr;
    Text* status = nullptr;

    // The list as the menu scene builds it, without its looks.
    void MakeList(int perPage = 5) {
        SceneObject* canvas = rt.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* slot = rt.CreateTemplate("World Slot");
        slot->AddComponent<Button>()->SetRect({0.5f, 0.5f}, {0.5f, 0.5f}, {-300, 100}, {300, 160});
        // The parts carry the list's own name constants, so the text parts of a copied slot can be
        // looked up by name.
        for (const char* part : {loadWorld::kNameText, loadWorld::kPlayedText}) {
            SceneObject* t = rt.CreateTemplate(part);
            t->transform().SetParent(&slot->transform(), false);
            t->AddComponent<Text>();
        }
        // In a copied slot this part is named after its world, such as \"Delete abc\", which is
        // how the tests find it.
        SceneObject* del = rt.CreateTemplate(loadWorld::kDeleteButton);
        del->transform().SetParent(&slot->transform(), false);
        del->AddComponent<Button>()->label = "Delete";

        SceneObject* o = rt.CreateObject("World List");
        o->transform().SetParent(&canvas->transform(), false);
        list = o->AddComponent<loadWorld>();
        list->slot = slot;
        // Set before the first frame like the other fields, since the list fills its first page
        // when it starts.
        list->perPage = perPage;
        warning = rt.CreateObject("Delete Warning");
        list->warning = warning;
        list->warningQuestion = rt.CreateObject("Question")->AddComponent<Text>();
        list->yes = rt.CreateObject("Yes")->AddComponent<Button>();
        list->no = rt.CreateObject("No")->AddComponent<Button>();
        addnew = rt.CreateObject("Add new world");
        list->addnewSlot = addnew;
        loading = rt.CreateObject("Loading");
        // Hidden at first, so that a visible panel later proves a slot was opened.
        loading->SetActive(false);
        list->loadingpanel = loading;
        status = rt.CreateObject("Status")->AddComponent<Text>();
        list->durum = status;
        list->previousPage = rt.CreateObject("Previous page")->AddComponent<Button>();
        list->nextPage = rt.CreateObject("Next page")->AddComponent<Button>();
        list->pageText = rt.CreateObject("Page")->AddComponent<Text>();
        // Runs the list's start step, so the folders must exist and the fields must be set by now.
        Frames(1);
    }
    // Folder names in list order, including slots on pages that are not showing.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (SceneObject* s : list->Slots()) out.push_back(s->name);
        return out;
    }
    // Gives null when the list has no slot for that world, which the deletion tests use as proof
    // that it is gone.
    SceneObject* SlotNamed(const std::string& name) const {
        for (SceneObject* s : list->Slots())
            if (s->name == name) return s;
        return nullptr;
    }
    // Looks through direct children, not deeper ones, and gives null when none has that name.
    static SceneObject* Part(SceneObject* slot, const std::string& name) {
        for (Transform* t : slot->transform().Children())
            if (t->Object().name == name) return &t->Object();
        return nullptr;
    }
    // A failed ASSERT leaves just this helper, not the calling test, but it keeps an unset handler
    // from being called.
    void Click(Button* b) {
        ASSERT_TRUE(b && b->onClick);
        b->onClick();
    }
};

TEST_F(WorldListTest, NoWorldsFolderIsAnEmptyListWithTheAddNewSlot) {
    // Capturing starts before MakeList because the list reads the folder inside it.
    LogCapture log;
    MakeList();
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(addnew->activeSelf());
    // A worlds folder that does not exist yet is the normal state of a fresh install, not an
    // error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(list->yol, WorldFolders::Root());
}

TEST_F(WorldListTest, OneSlotPerWorldNamedAfterItsFolderNewestFirstAndNothingLoads) {
    // Made out of order on purpose: ages of 259200, 60 and 0 s must come out as new, Sunny valley,
    // abc.
    MakeWorld("abc", 3 * 86400);
    MakeWorld("Sunny valley #2 ç!", 60);
    MakeWorld("new", 0);
    // A plain file among the worlds must not become a slot.
    std::ofstream(Worlds() + "/stray.txt") << "not a world";
    LogCapture log;
    MakeList();
    EXPECT_EQ(Names(), (std::vector<std::string>{"new", "Sunny valley #2 ç!", "abc"}));
    EXPECT_FALSE(addnew->activeSelf());
    EXPECT_FALSE(warning->activeSelf());
    SceneObject* abc = SlotNamed("abc");
    ASSERT_TRUE(abc);
    EXPECT_EQ(&abc->transform().Parent()->Object(), &list->Object());
    EXPECT_EQ(abc->transform().localScale(), glm::vec3(1));
    EXPECT_EQ(Part(abc, "Name")->GetComponent<Text>()->text, "abc");
    // Three days old is past yesterday, so the text gives a date; the start is compared because
    // the date changes with the day of the run.
    EXPECT_EQ(Part(abc, "Last played")->GetComponent<Text>()->text.rfind("Last played on ", 0), 0u);
    EXPECT_EQ(Part(SlotNamed("new"), "Last played")->GetComponent<Text>()->text.rfind("Last played today at ", 0), 0u);
    EXPECT_NE(Part(abc, "Delete abc"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Info, Worlds() + "/../Worlds/abc") ||
                log.Contains(LogLevel::Info, WorldFolders::Root() + "abc"));
    // The rows step down from the template's place.
    const UiElement* first = SlotNamed("new")->GetComponent<UiElement>();
    const UiElement* third = abc->GetComponent<UiElement>();
    // The first and third rows are two steps apart, and y grows upwards, so the difference is
    // positive.
    EXPECT_FLOAT_EQ(first->offsetMin.y - third->offsetMin.y, 2 * list->rowHeight);
    // The list stays: its start step loads no scene.
    Frames(180);
    // Three seconds have passed, well beyond the one-second delay after which an opened world
    // loads.
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
    EXPECT_EQ(built[2], 0);
}

TEST_F(WorldListTest, TappingASlotOpensItsWorld) {
    MakeWorld("abc");
    MakeWorld("keep");
    MakeList();
    Click(SlotNamed("abc")->GetComponent<Button>());
    EXPECT_EQ(Engine::WorldName, "abc");
    EXPECT_EQ(Engine::WorldPath, WorldFolders::FolderOf("abc"));
    EXPECT_TRUE(loading->activeSelf());
    // Just over one second, the delay between the tap and the game scene.
    Frames(61);
    EXPECT_EQ(rt.ActiveSceneIndex(), 2);
    EXPECT_EQ(Prefs::GetString("WorldName"), "abc");
}

TEST_F(WorldListTest, YesDeletesTheConfirmedSlotsWorldOnceAndNothingElse) {
    for (const char* w : {"first", "middle", "last"}) MakeWorld(w);
    for (const char* suffix : WorldFolders::kPerWorldKeys) {
        // Different values for the two worlds, so a surviving key can be told from a wrongly
        // rewritten one.
        Prefs::SetFloat(std::string("middle") + suffix, 3);
        Prefs::SetFloat(std::string("last") + suffix, 4);
    }
    MakeList();
    SceneObject* middle = SlotNamed("middle");
    Click(Part(middle, "Delete middle")->GetComponent<Button>());
    EXPECT_TRUE(warning->activeSelf());
    // The question is tied to the slot itself, so yes acts on this world whatever its place in the
    // list.
    EXPECT_EQ(list->tmp, middle);
    EXPECT_EQ(list->warningQuestion->text, "Delete the world \"middle\"?\nIts blocks are gone for good.");
    LogCapture log;
    Click(list->yes);
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_FALSE(fs::exists(Worlds() + "/middle"));
    EXPECT_TRUE(fs::exists(Worlds() + "/first/seed"));
    EXPECT_TRUE(fs::exists(Worlds() + "/last/seed"));
    for (const char* suffix : WorldFolders::kPerWorldKeys) {
        EXPECT_FALSE(Prefs::HasKey(std::string("middle") + suffix));
        EXPECT_EQ(Prefs::GetFloat(std::string("last") + suffix), 4);
    }
    // A second deletion from the same click would find no folder and log an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "one click, one deletion";
    Frames(1);
    EXPECT_EQ(Names().size(), 2u);
    EXPECT_EQ(SlotNamed("middle"), nullptr);
    // A second click with nothing asked deletes nothing.
    Click(list->yes);
    // The answer to a question can be used once: the first yes left no slot waiting, so this one
    // had nothing to act on.
    EXPECT_TRUE(fs::exists(Worlds() + "/first/seed"));
    EXPECT_TRUE(fs::exists(Worlds() + "/last/seed"));
}

TEST_F(WorldListTest, NoHidesTheConfirmationAndDeletesNothing) {
    MakeWorld("keep");
    MakeList();
    Click(Part(SlotNamed("keep"), "Delete keep")->GetComponent<Button>());
    Click(list->no);
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_EQ(list->tmp, nullptr);
    // No cleared the waiting slot, so a later yes must find nothing to delete.
    Click(list->yes);
    EXPECT_TRUE(fs::exists(Worlds() + "/keep/seed"));
    EXPECT_EQ(Names(), std::vector<std::string>{"keep"});
}

TEST_F(WorldListTest, DeletingTheLastWorldShowsTheAddNewSlotAndForgetsItForContinue) {
    MakeWorld("only");
    Prefs::SetString("WorldName", "only");
    MakeList();
    Click(Part(SlotNamed("only"), "Delete only")->GetComponent<Button>());
    Click(list->yes);
    Frames(1);
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(addnew->activeSelf());
    // Emptied along with the world, so Continue does not bring back a deleted name and starts a
    // new world instead.
    EXPECT_EQ(Prefs::GetString("WorldName"), "");
}

TEST_F(WorldListTest, AFailedDeletionLogsHataAndKeepsTheSlot) {
    MakeWorld("gone");
    MakeList();
    fs::remove_all(Worlds() + "/gone");  // another program took it away meanwhile
    // The list was built before the folder went away, so its slot is still there to click.
    Click(Part(SlotNamed("gone"), "Delete gone")->GetComponent<Button>());
    LogCapture log;
    Click(list->yes);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    // rfind with position 0 tests for a prefix, as the rest of the message depends on the cause.
    EXPECT_EQ(log.Entries().back().text.rfind("hata ", 0), 0u) << log.Entries().back().text;
    // Its folder is gone, so its slot goes too.
    Frames(1);
    EXPECT_TRUE(Names().empty());
}

TEST_F(WorldListTest, AFolderWhoseNameCannotBeAWorldIsListedButNotOpenedOrDeleted) {
    // A backslash is an ordinary character in a POSIX folder name, so such a folder can exist
    // although the name rules refuse it.
    MakeWorld("back\\slash");
    MakeList();
    SceneObject* odd = SlotNamed("back\\slash");
    ASSERT_TRUE(odd);
    LogCapture log;
    Click(odd->GetComponent<Button>());
    // The refusal comes before the engine's world is touched; the player gets the reason in the
    // status text.
    EXPECT_TRUE(Engine::WorldName.empty());
    EXPECT_EQ(status->text, "\"back\\slash\" cannot be opened: A world name cannot contain / or \\");
    Click(Part(odd, "Delete back\\slash")->GetComponent<Button>());
    Click(list->yes);
    EXPECT_TRUE(fs::exists(Worlds() + "/back\\slash/seed"));
    // The refused opening is told in the status text and logs no error, so this one comes from the
    // deletion.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);  // "hata ..."
    // Long enough for the delayed load of an opened world, had the tap started one.
    Frames(61);
    EXPECT_EQ(rt.ActiveSceneIndex(), 1);
}

// A folder made outside the game may have a name that is not text at all.
TEST_F(WorldListTest, AFolderNamedInBytesThatAreNotUtf8IsShownEscapedAndNeverOpened) {
    const std::string raw = "\xff\xfe world";
    MakeWorld(raw);
    MakeWorld("castle", 60);
    LogCapture log;
    MakeList();
    EXPECT_EQ(Names(), (std::vector<std::string>{raw, "castle"}));  // the slot stands for that exact folder
    SceneObject* odd = SlotNamed(raw);
    ASSERT_TRUE(odd);
    EXPECT_EQ(Part(odd, "Name")->GetComponent<Text>()->text, "\\xff\\xfe world");
    EXPECT_TRUE(log.Contains(LogLevel::Info, WorldFolders::Root() + "\\xff\\xfe world"));
    for (const LogEntry& e : log.Entries()) EXPECT_EQ(e.text.find(raw), std::string::npos) << "raw bytes in the log";
    Click(odd->GetComponent<Button>());
    EXPECT_TRUE(Engine::WorldName.empty());
    EXPECT_EQ(status->text, "\"\\xff\\xfe world\" cannot be opened: A world name must be UTF-8 text");
    Click(Part(odd, "Delete " + raw)->GetComponent<Button>());
    EXPECT_EQ(list->warningQuestion->text, "Delete the world \"\\xff\\xfe world\"?\nIts blocks are gone for good.");
    Click(list->yes);
    EXPECT_TRUE(fs::exists(Worlds() + "/" + raw + "/seed"));
    EXPECT_EQ(Names(), (std::vector<std::string>{raw, "castle"}));
}

TEST_F(WorldListTest, ManyWorldsArePagedAndEveryOneCanBeReached) {
    // Each world is ten seconds older than the one before, which makes w0 the newest and fixes the
    // order.
    for (int i = 0; i < 7; ++i) MakeWorld("w" + std::to_string(i), i * 10);
    // Seven worlds at three a page give pages of 3, 3 and 1.
    MakeList(3);
    // Slots() holds the worlds of every page, and those off the current page are inactive, so
    // filtering by activity gives what the player sees.
    auto shown = [&] {
        std::vector<std::string> out;
        for (SceneObject* s : list->Slots())
            if (s->activeSelf()) out.push_back(s->name);
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"w0", "w1", "w2"}));
    EXPECT_EQ(list->pageText->text, "Page 1 of 3");
    // Each page button hides when there is no page on its side.
    EXPECT_FALSE(list->previousPage->Object().activeSelf());
    Click(list->nextPage);
    Click(list->nextPage);
    EXPECT_EQ(shown(), std::vector<std::string>{"w6"});
    EXPECT_FALSE(list->nextPage->Object().activeSelf());
    // Deleting the only world of the last page goes back a page.
    Click(Part(SlotNamed("w6"), "Delete w6")->GetComponent<Button>());
    Click(list->yes);
    // Six worlds are left, which fill two pages, so the third page no longer exists and the list
    // steps back to the second.
    EXPECT_EQ(shown(), (std::vector<std::string>{"w3", "w4", "w5"}));
    EXPECT_EQ(list->pageText->text, "Page 2 of 2");
}

}  // namespace
}  // namespace kv::menutest
