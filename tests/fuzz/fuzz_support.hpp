#pragma once
// What the fuzz targets share: a started back end on a temporary data folder, made once per process.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/commands.hpp"
#include "app/startup.hpp"

namespace korvane::fuzzing {

inline CommandContext& fuzz_context() {
  static CommandContext ctx = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    CommandContext c;
    c.data_dir = resolve_data_dir();
    c.state = open_database(c.data_dir);
    return c;
  }();
  return ctx;
}

}  // namespace korvane::fuzzing
