// The command dispatcher: every page call names a command and carries a JSON
// object of named arguments. The dispatcher finds the command in a fixed
// table and hands the call to its wrapper, which unpacks the arguments, runs
// the body (synchronous commands at once, the others on the task pool) and
// answers the call exactly once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_record.h"
#include "base/mutex.h"
#include "base/result.h"
#include "platform/desktop.h"
#include "shell/counted_threads.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "shell/shell_services.h"
#include "shell/task_pool.h"

namespace brindlet {

// The answer to a page call: a JSON value, raw bytes, or an error text that
// the page shows.
struct CommandAnswer {
  // `later`: the body has handed the call's responder to a thread of its
  // own, which answers; the dispatcher answers nothing itself.
  enum class Kind { json, bytes, error, later };
  Kind kind = Kind::json;
  std::string body;  // JSON text, the bytes, or the error text

  static CommandAnswer json(std::string json_text) { return {Kind::json, std::move(json_text)}; }
  static CommandAnswer null() { return {Kind::json, "null"}; }
  static CommandAnswer bytes(std::string data) { return {Kind::bytes, std::move(data)}; }
  static CommandAnswer error(std::string text) { return {Kind::error, std::move(text)}; }
  static CommandAnswer later() { return {Kind::later, {}}; }
};

using Responder = std::function<void(CommandAnswer)>;

// One page call as the bridge delivers it.
struct CommandCall {
  std::string name;
  Json args = Json::object();           // the named arguments
  std::optional<std::string> raw_body;  // set when the page sent bytes instead
  std::string window;                   // label of the calling window
  Responder respond;
};

// What the commands reach: the shared state once setup has handed it over,
// the event sender, the shell's services, the task pool and the desktop.
class CommandHost {
 public:
  // `platform` is the commands' connection to the desktop, which outlives
  // the host and its task pool; null without a desktop.
  CommandHost(EventSender& events, ShellServices& shell, TaskPool& tasks, SharedPlatform* platform = nullptr)
      : events_(events), shell_(shell), tasks_(tasks), platform_(platform) {}

  // Setup hands the state over once; a second call is ignored.
  void manage(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared() const;

  EventSender& events() { return events_; }
  ShellServices& shell() { return shell_; }
  TaskPool& tasks() { return tasks_; }
  // The desktop for a command body, on whichever thread it runs: one
  // connection for every command, opened by the first that asks, and not
  // the engine's; nullptr without a desktop.
  Platform* platform() { return platform_ ? platform_->get() : nullptr; }
  // Threads of the commands whose work outlasts a pool thread's fair share
  // (a download); the host waits for them when it goes.
  CountedThreads& threads() { return threads_; }

 private:
  mutable Mutex lock_;
  std::shared_ptr<Shared> shared_ GUARDED_BY(lock_);
  EventSender& events_;
  ShellServices& shell_;
  TaskPool& tasks_;
  SharedPlatform* const platform_;
  // Last: destroyed first, so its threads end while the rest still stands.
  CountedThreads threads_;
};

enum class CommandKind { sync, async };

struct CommandInfo {
  std::string_view name;
  CommandKind kind;
};

// A command's body: unpacks its arguments with `command_arg`, runs, and
// gives the answer.
using CommandBody = CommandAnswer (*)(CommandHost&, const CommandCall&);

// One row of the command table. Each subsystem exports the span of its own
// rows; the program's table joins them.
struct CommandEntry {
  CommandInfo info;
  CommandBody body;
};

std::string command_not_found_text(std::string_view name);

template <class T>
struct is_optional_arg : std::false_type {};
template <class T>
struct is_optional_arg<std::optional<T>> : std::true_type {};

// Takes the named argument out of a call, with the texts the pages show for
// a faulty call.
template <class T>
Result<T> command_arg(const CommandCall& call, std::string_view key) {
  if (call.raw_body) {
    return fail("command " + call.name + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  }
  auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (it == call.args.end()) {
    if constexpr (is_optional_arg<T>::value) {
      return T{};  // an optional argument may be left out
    } else {
      return fail("command " + call.name + " missing required key " + std::string(key));
    }
  }
  auto value = read_as<T>(*it);
  if (!value) {
    return fail("invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + value.error());
  }
  return value;
}

// The shared state for a command body, or the text that it is not there yet.
Result<std::shared_ptr<Shared>> command_state(CommandHost& host, const CommandCall& call);

}  // namespace brindlet
