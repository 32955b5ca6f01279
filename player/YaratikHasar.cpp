/*
 * Turns the tool in hand into damage and a visible model, and swings it along a ray through the
 * screen centre. Choosing a tool writes only elde; Upkeep, run at start and every frame, carries
 * it over to atakgücü and the models. Dal deals whatever atakgücü holds, so a swing between a tool
 * change and the next Upkeep still uses the previous tool's damage.
 */
#include "player/YaratikHasar.h"

#include <optional>

#include "player/MeleeTarget.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/physics/Physics.h"

namespace kv {

void YaratikHasar::RegisterOperations(Operations<YaratikHasar>& ops) {
    ops.Add("Dal", &YaratikHasar::Dal);
    ops.Add("AtakYe", &YaratikHasar::AtakYe);
    // Operations take no arguments, so the tool choice is one named operation per tool.
    ops.Add("SilahDegistirKilic", &YaratikHasar::Kilic);
    ops.Add("SilahDegistirKazma", &YaratikHasar::Kazma);
    ops.Add("SilahDegistirCekic", &YaratikHasar::Cekic);
}

// Leaves damage untouched for a value outside the enum, which the cast in SilahDegistir can
// produce.
bool YaratikHasar::ToolDamage(Silah silah, int& damage) {
    switch (silah) {
        case Silah::kilic: damage = 30; return true;
        case Silah::kazma: damage = 20; return true;
        case Silah::cekic: damage = 15; return true;
    }
    return false;
}

void YaratikHasar::OnStart() {
    elde = Silah::kilic;
    Upkeep();
}

void YaratikHasar::OnFrame() { Upkeep(); }

void YaratikHasar::Upkeep() {
    int damage = 0;
    if (!ToolDamage(elde, damage)) return;  // not a tool: keep what is in hand
    atakgücü = damage;
    auto show = [](SceneObject* model, bool on) {
        if (model) model->SetActive(on);
    };
    show(kilic, elde == Silah::kilic);
    show(kazma, elde == Silah::kazma);
    show(cekic, elde == Silah::cekic);
}

void YaratikHasar::SilahDegistir(int silah) { elde = static_cast<Silah>(silah); }

void YaratikHasar::Dal() {
    ++vurusSayisi;
    // Cleared before the early returns, so a miss or a missing camera does not report the previous
    // swing's target; hedef keeps its old value.
    sonVurulan = nullptr;
    sonVurulanEtiket.clear();
    const Camera* cam = Camera::main;
    if (!cam) {
        Log::Warning("Kavelt: YaratikHasar.Dal: there is no main camera to swing from.");
        return;
    }
    // Whole pixels, as the centre of an odd-sized screen has no pixel of its own.
    const Ray ray = cam->RayThroughScreenPoint(glm::vec2(Screen::width / 2, Screen::height / 2));
    std::optional<RaycastHit> hit = Physics::Raycast(ray.origin, ray.direction, kReach);
    if (!hit || !hit->object) return;
    SceneObject* target = hit->object;
    sonVurulan = target;
    sonVurulanEtiket = target->tag;

    MeleeTarget* creature = target->GetComponent<MeleeTarget>();
    if (!creature) return;
    if (target->tag == kTameTag) {
        creature->HasarAl(atakgücü);
        creature->KacisBaslat(kFleeSeconds);
        // AtakYe reads hedef, so it has to be set first.
        hedef = target;
        AtakYe();
    }
    if (target->tag == kHostileTag) {
        creature->HasarAl(atakgücü);
        hedef = target;
        AtakYe();
    }
}

void YaratikHasar::AtakYe() {
    SceneObject* target = hedef.Get();
    // AtakYe is also a named operation, so it can run before a swing has hit a creature.
    if (!target) return;
    if (auto* creature = target->GetComponent<MeleeTarget>()) creature->Zipla();
}

}  // namespace kv
