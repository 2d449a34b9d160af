/*
 * Runs a child process with pipes on its standard input and output, and turns what it prints into
 * a growing list of lines that a test can wait on. A reader thread appends whole lines under lock_
 * and wakes waiters through changed_, while the test's thread writes commands and searches the
 * list. A command notes the line count before it sends, so an earlier answer is not taken for the
 * new one. The destructor stops the process before it joins, because the reader ends only when its
 * pipe does.
 */
#include "standin_game.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace brindlet::testing {

StandinGame::StandinGame(Options options) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "stand-in: pipe failed\n");
    std::abort();
  }
  std::vector<std::string> args;
  args.push_back(options.program_name);
  args.insert(args.end(), options.args.begin(), options.args.end());
  // These pointers lead into the strings of args, which must stay unchanged until execv has run.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // The copies on 0 and 1 lack O_CLOEXEC, so they outlive execv while the original pipe ends
    // close.
    dup2(in[0], 0);
    dup2(out[1], 1);
    execv(options.executable.empty() ? BRINDLET_STANDIN_GAME : options.executable.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  // With this end still open here, read_output would see no end of file after the child exits.
  close(out[1]);
  input_ = in[1];
  reader_ = std::thread([this, fd = out[0]] { read_output(fd); });
  if (auto ready = wait_for("ready ", 0, std::chrono::milliseconds(kLongWait))) {
    window_ = std::strtoull(ready->c_str() + 6, nullptr, 10);
  }
}

std::string StandinGame::built_executable() { return BRINDLET_STANDIN_GAME; }

StandinGame::~StandinGame() {
  stop();
  if (reader_.joinable()) reader_.join();
}

// Reads may split lines: "dra" then "wn\nit" stores "drawn" and keeps "it" pending. Text without a
// final newline is dropped at the end.
void StandinGame::read_output(int fd) {
  std::string pending;
  char buffer[4096];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::lock_guard guard(lock_);
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
      changed_.notify_all();
    }
  }
  close(fd);
  std::lock_guard guard(lock_);
  ended_ = true;
  changed_.notify_all();
}

void StandinGame::send(const std::string& command) {
  std::string line = command + "\n";
  ssize_t ignored = write(input_, line.data(), line.size());
  (void)ignored;
}

bool StandinGame::command(const std::string& text) {
  std::size_t from = line_count();
  send(text);
  return wait_for("drawn", from).has_value();
}

bool StandinGame::item_command(const std::string& text) {
  std::size_t from = line_count();
  send(text);
  return wait_for("item ", from) == "item ready";
}

std::vector<std::string> StandinGame::lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

std::size_t StandinGame::line_count() const {
  std::lock_guard guard(lock_);
  return lines_.size();
}

std::optional<std::string> StandinGame::wait_for(const std::string& prefix, std::size_t from,
                                                 std::chrono::milliseconds timeout) {
  return wait_for_line([&](const std::string& line) { return line.starts_with(prefix); }, from, timeout);
}

std::optional<std::string> StandinGame::wait_for_stash_text(std::size_t from, std::chrono::milliseconds timeout) {
  const std::string prefix = "stash ";
  auto line = wait_for_line(
      [&](const std::string& l) { return l.starts_with(prefix) && l != "stash focus" && l != "stash refused"; }, from,
      timeout);
  if (!line) return std::nullopt;
  return line->substr(prefix.size());
}

// The predicate runs with lock_ held, so it must not call lines() or line_count(). Lines are
// searched before ended_ is checked, so the last words of an ended process are still found.
std::optional<std::string> StandinGame::wait_for_line(const std::function<bool(const std::string&)>& wanted,
                                                      std::size_t from, std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t seen = from;
  while (true) {
    for (; seen < lines_.size(); ++seen) {
      if (wanted(lines_[seen])) return lines_[seen];
    }
    if (ended_) return std::nullopt;
    if (changed_.wait_until(guard, deadline) == std::cv_status::timeout) {
      for (; seen < lines_.size(); ++seen) {
        if (wanted(lines_[seen])) return lines_[seen];
      }
      return std::nullopt;
    }
  }
}

// Allows about 2 s (100 polls of 20 ms) after SIGTERM before SIGKILL. pid_ becomes -1 once the
// child is reaped, so a second call does nothing.
void StandinGame::stop() {
  if (pid_ <= 0) return;
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(20000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace brindlet::testing
