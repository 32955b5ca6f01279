#pragma once
// The storage of the whole current world, as Engine sees it: new tables when a world starts, a
// gradual save and a save at once. The game scene wires the region store in (Engine::Store).
#include "platform/Routine.h"

namespace kv {

class WorldStore {
public:
    virtual ~WorldStore() = default;
    // A world starts: forget every chunk text of the one before.
    virtual void ResetTables() = 0;
    // Saves every loaded chunk, a slice per frame.
    virtual Routine SaveAll() = 0;
    // Saves every loaded chunk now; false when something could not be written.
    virtual bool SaveAllInstant() = 0;
    // True while a save is under way, when chunks must not put their data into the store.
    virtual bool IsSaving() const = 0;
};

}  // namespace kv
