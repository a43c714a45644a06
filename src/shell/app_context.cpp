/*
 * Builds the context on a thread of fixed stack size and ends the process when that fails. A
 * StartJob on the caller's stack carries the context or the error text back.
 */
#include "shell/app_context.hpp"

#include <pthread.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <unistd.h>

#include "platform/paths.hpp"

namespace korvane::shell {

namespace {

constexpr std::size_t kStartThreadStack = 8 * 1024 * 1024;

struct StartJob {
  std::optional<AppContext> context;
  std::string error;
};

void* run_start_job(void* p) {
  auto* job = static_cast<StartJob*>(p);
  // An exception leaving a thread's start function would terminate the program, so its text is
  // kept for the caller.
  try {
    job->context = build_app_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

}  // namespace

AppContext build_app_context() {
  AppContext c;
  c.identifier = platform::kAppIdentifier;
  c.assets = embedded_ui_assets();
  if (!find_asset(c.assets, c.window.page)) throw std::runtime_error("the embedded UI has no " + c.window.page);
  return c;
}

AppContext build_app_context_on_start_thread() {
  StartJob job;
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, kStartThreadStack) == 0 &&
              pthread_create(&thread, &attr, run_start_job, &job) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) fatal("unable to create thread with 8MiB stack");
  // The join must come before job is read or goes out of scope: the thread writes into it.
  pthread_join(thread, nullptr);
  if (!job.context) fatal("the generated context failed during creation: " + job.error);
  return std::move(*job.context);
}

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  // _exit runs no exit handlers and flushes no stdio buffers, so both streams are flushed first.
  std::fflush(stderr);
  std::fflush(stdout);
  _exit(1);
}

}  // namespace korvane::shell
