#pragma once
// Text typed on the keyboard (UTF-8), fed by the window and taken by the focused text field.
#include <string>

namespace kv {

class TextEntry {
public:
    static void Feed(const std::string& utf8) { Pending() += utf8; }
    static std::string Take() {
        std::string s;
        s.swap(Pending());
        return s;
    }

private:
    static std::string& Pending() {
        static std::string pending;
        return pending;
    }
};

}  // namespace kv
