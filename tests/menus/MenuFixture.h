#pragma once
// A fresh data folder with its preferences, the worlds folder beside it, the world statics of a
// fresh process, and a runtime whose build list has the game scene at index 2 ("Sahne1").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Engine.h"
#include "menus/WorldFolders.h"
#include "platform/Files.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "tests/support/TempFolder.h"

namespace kv::menutest {

namespace fs = std::filesystem;

struct MenuFixture : testing::Test {
    test::TempFolder dir;
    std::string previousData;
    Runtime rt;
    int built[3] = {};

    void SetUp() override {
        previousData = Files::DataFolder();
        ASSERT_TRUE(Files::SetDataFolder(dir / "data"));
        ASSERT_TRUE(Prefs::Open(dir / "data"));
        Time::Reset();
        Engine::WorldName.clear();
        Engine::WorldPath.clear();
        Engine::WorldSeed = 0;
        Engine::Initialized = false;
        Engine::EngineInstance = nullptr;
        Random::Seed(7);
        for (int i = 0; i < 3; ++i)
            rt.RegisterScene(i == 0 ? "Intro" : i == 1 ? "Menu" : "Sahne1", [this, i](Runtime&) { ++built[i]; });
        rt.LoadSceneNow(1);
    }
    void TearDown() override {
        Prefs::Close();
        Files::SetDataFolder(previousData);
        Engine::WorldName.clear();
        Engine::WorldPath.clear();
        Engine::WorldSeed = 0;
    }

    std::string Worlds() const { return dir / "Worlds"; }
    // A saved world: its folder with a seed file, written `ageSeconds` ago.
    void MakeWorld(const std::string& name, int ageSeconds = 0) {
        const fs::path folder = fs::path(Worlds()) / name;
        fs::create_directories(folder);
        std::ofstream(folder / "seed") << 1234;
        const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
        fs::last_write_time(folder / "seed", when);
        fs::last_write_time(folder, when);
    }
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) rt.step(dt);
    }
};

}  // namespace kv::menutest
