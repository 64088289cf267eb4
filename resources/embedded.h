// The text resources (templates, menus, help) built into the program.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace falbrix::resources {

// The text of a resource by its path below resources/ ("templates/PASSW.json").
std::optional<std::string_view> EmbeddedText(std::string_view path);

// Every embedded path, for tests that walk all templates.
std::vector<std::string_view> EmbeddedPaths();

}  // namespace falbrix::resources
