#pragma once
// The advert service. Callers only ask for an advert; nothing waits for or depends on its outcome.
// The desktop build has no advert network, so a request is logged and counted.

namespace kv {

class Adverts {
public:
    static void RequestVideoAdvert();
    static int RequestCount();
};

}  // namespace kv
