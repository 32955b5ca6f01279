/*
 * Looks creatures up by tag, tame then hostile, and sums both groups into shared grounded and
 * hidden totals.
 */
#include "creatures/CreatureCensus.h"

#include "creatures/YaratikYonetimi.h"
#include "platform/Runtime.h"

namespace kv {

CreatureCensus CountCreatures(const Runtime& runtime) {
    CreatureCensus c;
    for (const bool tame : {true, false}) {
        const auto found = runtime.FindAllWithTag(tame ? YaratikYonetimi::kTameTag : YaratikYonetimi::kHostileTag);
        (tame ? c.tame : c.hostile) = found.size();
        for (const SceneObject* o : found) {
            const auto* y = o->GetComponent<YaratikYonetimi>();
            // A tagged object without this component still counts in its group's size, but never
            // as grounded or hidden.
            if (!y) continue;
            c.grounded += y->Grounded();
            c.hidden += !y->ModelShown();
        }
    }
    return c;
}

}  // namespace kv
