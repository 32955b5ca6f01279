#pragma once
// Sections of the run report (`kavelt --report FILE`) that the game layer fills in: each has a
// name and a provider, called once when the run ends, that returns the section as JSON. The game
// registers them where the scene is put together (for example "player" from PlayerSystem and
// "creatures" from the creature spawner); a name registered again replaces the earlier provider.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kv {

class ReportSections {
public:
    using Provider = std::function<nlohmann::json()>;

    static void Register(const std::string& name, Provider provider) {
        for (auto& [n, p] : List())
            if (n == name) {
                p = std::move(provider);
                return;
            }
        List().emplace_back(name, std::move(provider));
    }
    static void Unregister(const std::string& name) {
        std::erase_if(List(), [&](const auto& entry) { return entry.first == name; });
    }
    static void Clear() { List().clear(); }
    // In the order they were first registered.
    static const std::vector<std::pair<std::string, Provider>>& All() { return List(); }

private:
    static std::vector<std::pair<std::string, Provider>>& List() {
        static std::vector<std::pair<std::string, Provider>> list;
        return list;
    }
};

}  // namespace kv
