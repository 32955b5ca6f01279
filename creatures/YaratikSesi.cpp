/*
 * Plays a creature's sound at random intervals. The countdown stands still while the source is
 * off.
 */
#include "creatures/YaratikSesi.h"

#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/audio/AudioSource.h"

namespace kv {

void YaratikSesi::OnStart() {
    source_ = Object().GetComponent<AudioSource>();
    wait_ = Random::Range(enAz, enCok);
}

void YaratikSesi::OnFrame() {
    if (!source_ || !source_->enabled) return;
    wait_ -= static_cast<float>(Time::frameTime);
    if (wait_ > 0) return;
    // Drawn even if the last call is still sounding; that turn is then skipped, not queued.
    wait_ = Random::Range(enAz, enCok);
    if (!source_->isPlaying()) source_->Play();
}

}  // namespace kv
