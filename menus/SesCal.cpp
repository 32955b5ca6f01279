/*
 * Hands its whole object to the runtime once, on start.
 */
#include "menus/SesCal.h"

#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {

void SesCal::OnStart() { Object().Owner().KeepAcrossScenes(&Object()); }

}  // namespace kv
