// Time of opening the database: a fresh file (whole schema and seeds) and an existing one.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/startup.hpp"

namespace fs = std::filesystem;

static fs::path bench_dir(const char* name) {
  auto dir = fs::temp_directory_path() / ("korvane-bench-" + std::string(name));
  fs::remove_all(dir);
  return dir;
}

static void BM_OpenFreshDatabase(benchmark::State& state) {
  auto dir = bench_dir("fresh");
  for (auto _ : state) {
    // Deleting the previous file is not timed. Destroying `s` is, since it happens at the end of
    // the loop body, before this pause.
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
    auto s = korvane::open_database(dir);
    benchmark::DoNotOptimize(s);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenFreshDatabase)->Unit(benchmark::kMillisecond);

static void BM_OpenExistingDatabase(benchmark::State& state) {
  auto dir = bench_dir("existing");
  // Creates the file with its schema and seeds and closes it again, so that even the first timed
  // open finds an existing database.
  korvane::open_database(dir);
  for (auto _ : state) {
    auto s = korvane::open_database(dir);
    benchmark::DoNotOptimize(s);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenExistingDatabase)->Unit(benchmark::kMillisecond);
