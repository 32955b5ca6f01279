#pragma once
// The run report: what a run ended with, as one JSON object, for tests and tools.
//
//   { "frames": 600, "gameSeconds": 10.0,
//     "world": { "name": "demo", "folder": "/tmp/Worlds/demo", "seed": 1234, "chunksLoaded": 343 },
//                                       (seed: null while no terrain has been generated or loaded)
//     "player": null,                       // until the game registers a "player" section
//     "creatures": { "tame": 0, "hostile": 0,      // objects tagged "Evcil" / "Saldirgan"
//                    "grounded": 0, "hidden": 0 },  // of those: standing on ground, model hidden
//     "ui": { "window": {...}, "elements": [...] } }  // what is on screen (app/UiSection.h)
//
// Sections registered in ReportSections are added by name, replacing these defaults.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace kv {

class Runtime;

nlohmann::json BuildRunReport(const Runtime& runtime);
// Written whole through a temporary file, so a reader never sees half a report.
FileStatus WriteRunReport(const std::string& path, const Runtime& runtime);
// Any report as JSON at path: only over a regular file or at a new path, and never failing on a
// string (bytes that are not UTF-8, such as a world folder's name, come out as U+FFFD).
FileStatus WriteReportFile(const std::string& path, const nlohmann::json& report);

}  // namespace kv
