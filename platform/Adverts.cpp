/*
 * Keeps one process-wide request counter behind Requests(), which RequestVideoAdvert raises and
 * RequestCount reads.
 */
#include "platform/Adverts.h"

#include "platform/Log.h"

namespace kv {
namespace {

int& Requests() {
    static int count = 0;
    return count;
}

}  // namespace

void Adverts::RequestVideoAdvert() {
    ++Requests();
    Log::Info("Advert: video advert requested");
}

int Adverts::RequestCount() { return Requests(); }

}  // namespace kv
