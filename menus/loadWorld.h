#pragma once
// The saved-world list: one slot per world folder, newest first, a page at a time. Tapping a slot
// opens its world; a slot's delete control asks first, and "Yes" deletes that slot's world only.
// With no worlds the add-new slot shows instead.
//
// The slot template is a Button (the tap) with three children found by name: a Text "Name", a
// Text "Last played" and a Button "Delete". Each copy is named after its world's folder, and its
// delete control "Delete <name>".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace kv {

class Button;
class Text;

class loadWorld : public Behaviour<loadWorld> {
public:
    static constexpr const char* kNameText = "Name";
    static constexpr const char* kPlayedText = "Last played";
    static constexpr const char* kDeleteButton = "Delete";
    static constexpr double kLoadDelay = 1;

    std::string yol;                     // the list root: the folder every world lives in
    SceneObject* slot = nullptr;         // template of one world slot
    SceneObject* warning = nullptr;      // the delete confirmation panel
    Text* warningQuestion = nullptr;     // its question, naming the world
    SceneObject* addnewSlot = nullptr;   // shown while there is no world
    Button* yes = nullptr;               // confirms the deletion
    Button* no = nullptr;                // cancels it
    SceneObject* tmp = nullptr;          // the slot the confirmation is about
    SceneObject* loadingpanel = nullptr;
    Text* durum = nullptr;               // why a world could not be listed, opened or deleted
    Button* previousPage = nullptr;
    Button* nextPage = nullptr;
    Text* pageText = nullptr;
    float rowHeight = 76;  // reference pixels from one slot to the next
    int perPage = 5;
    int page = 0;

    void OnStart() override;

    void Open(const std::string& name);   // a slot's tap
    void AskDelete(SceneObject* which);   // a slot's delete control
    void Yes();
    void No();
    void NextPage();
    void PreviousPage();
    void LoadIt();

    // The slots in list order.
    std::vector<SceneObject*> Slots() const;
    // When the list was made, seconds since 1970; the slots' texts are relative to it.
    std::int64_t listedAt = 0;

    static void RegisterOperations(Operations<loadWorld>& ops);

private:
    SceneObject* MakeSlot(const std::string& name);
    void Layout();
    void Say(const std::string& text);

    std::vector<ObjectRef> slots_;
};

}  // namespace kv
