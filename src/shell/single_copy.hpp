#pragma once
// The running copy of the program and a later start on the same data folder: the later start asks the running
// copy to bring its window forward, through a local socket named after the data folder (abstract, so nothing is
// left behind on disk).
#include <filesystem>
#include <functional>

namespace korvane::shell {

// Answers each later start on the data folder by a process of the same user: `come_forward` runs on the main
// loop. A name already taken (another program of the same name) leaves later starts unanswered.
void listen_for_later_starts(const std::filesystem::path& data_dir, std::function<void()> come_forward);

// Stops answering later starts (the window is closing): a later start then waits for the folder instead.
void stop_listening_for_later_starts();

// Asks the copy running on the data folder to bring its window forward; answers whether it was reached.
bool ask_running_copy_forward(const std::filesystem::path& data_dir);

}  // namespace korvane::shell
