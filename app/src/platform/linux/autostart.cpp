/*
 * Turns the start-with-game entry on or off in the user's autostart folder and reads back whether
 * it is in force. Turning it on finds the entry's path, builds the text from the program path and
 * the waiter's arguments, writes it and then launches the waiter. Arguments go through two layers
 * of escaping, Exec quoting first and string-value escaping second. The environment, program
 * lookup and launcher come from an AutostartSystem, which can be replaced process-wide under a
 * lock.
 */
#include "platform/autostart.h"
#include "base/ascii_text.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/texts.h"

#include <fstream>
#include <iterator>

#include "base/mutex.h"
#include "base/store_file.h"
#include "platform/processes.h"
#include "shell/version.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

bool has_control_character(std::string_view s) {
  for (char c : s) {
    // Widened through unsigned char because UTF-8 bytes from 0x80 up are negative where char is
    // signed and would pass for control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// Backslashes doubled: the escape of string values, applied to the whole
// value before the Exec quoting is read.
std::string string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

Mutex system_lock;
// Empty until a replacement is set; the real system is then built anew on each request.
std::optional<AutostartSystem> installed_system GUARDED_BY(system_lock);

}  // namespace

std::optional<std::filesystem::path> autostart_entry_path(std::string_view identifier, const EnvLookup& env) {
  // The identifier becomes the file name, so refusing a slash keeps the entry directly inside the
  // autostart folder.
  if (!is_plain_file_name(identifier)) return std::nullopt;
  std::optional<std::filesystem::path> config = absolute_path_variable(env, "XDG_CONFIG_HOME");
  if (!config) {
    std::optional<std::filesystem::path> home = absolute_path_variable(env, "HOME");
    if (!home) return std::nullopt;
    config = *home / ".config";
  }
  return *config / "autostart" / (std::string(identifier) + ".desktop");
}

bool desktop_entry_enabled(std::string_view text) {
  bool in_main_group = false;
  bool hidden = false;
  bool gnome_disabled = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trim_ascii(text.substr(0, end));
    // A last line without a newline is still read, and emptying the text then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Each header sets this anew, so keys in other groups, such as a desktop action's, have no
      // effect.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim_ascii(line.substr(0, eq));
    std::string_view value = trim_ascii(line.substr(eq + 1));
    // A repeated key overwrites the earlier one, so the last decides. The value is matched
    // exactly: "Hidden=True" does not hide the entry.
    if (key == "Hidden") hidden = value == "true";
    if (key == "X-GNOME-Autostart-enabled") gnome_disabled = value == "false";
  }
  return !hidden && !gnome_disabled;
}

// A missing path, a file that is not regular and a failed read all count as off.
bool autostart_enabled(std::string_view identifier, const EnvLookup& env) {
  std::optional<std::filesystem::path> path = autostart_entry_path(identifier, env);
  if (!path) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return false;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return desktop_entry_enabled(text);
}

bool autostart_enabled(std::string_view identifier) { return autostart_enabled(identifier, system_env()); }

std::optional<std::string> desktop_exec_argument(std::string_view argument) {
  if (has_control_character(argument)) return std::nullopt;
  // An empty argument needs quotes too, or it would vanish between the spaces of the line.
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string exec;
  if (quote) exec += '"';
  for (char c : argument) {
    // A lone backslash becomes two here and four after string_value, because a reader undoes the
    // string escape first and the quoting second.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
    exec += c;
    // A single percent sign would start a field code such as %f; "50%" is written as "50%%".
    if (c == '%') exec += '%';
  }
  if (quote) exec += '"';
  return string_value(exec);
}

std::optional<std::string> desktop_exec_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    std::optional<std::string> written = desktop_exec_argument(argument);
    // One refused argument refuses the whole line, so no command is written with an argument
    // missing.
    if (!written) return std::nullopt;
    // Works as a test for the first argument because a written argument is never empty: an empty
    // one comes back as two quotes.
    if (!line.empty()) line += ' ';
    line += *written;
  }
  return line;
}

std::string autostart_entry_name(std::string_view identifier) {
  return identifier == kAppIdentifier ? std::string(kProductName) : std::string(identifier);
}

std::optional<std::string> autostart_entry_text(std::string_view identifier, const fs::path& program,
                                                const fs::path& settings_path) {
  // The name is written outside the Exec line, where a newline would begin another line of the
  // entry.
  if (has_control_character(identifier)) return std::nullopt;
  std::optional<std::string> exec =
      desktop_exec_line({program.string(), "--wait-for-game", std::string(identifier), settings_path.string()});
  if (!exec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         string_value(autostart_entry_name(identifier)) +
         "\n"
         "Exec=" +
         *exec +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string_view autostart_failed_text() { return kAutostartFailedLinuxText; }

AutostartSystem AutostartSystem::real() { return AutostartSystem{system_env(), current_exe_path, launch_detached}; }

AutostartSystem autostart_system() {
  LockGuard guard(system_lock);
  // Handed out by value, so the caller can use it after the lock is released.
  return installed_system ? *installed_system : AutostartSystem::real();
}

void use_autostart_system(AutostartSystem system) {
  LockGuard guard(system_lock);
  installed_system = std::move(system);
}

Result<void> set_autostart(std::string_view identifier, const fs::path& settings_path, bool on,
                           const AutostartSystem& system) {
  const std::string failed(autostart_failed_text());
  std::optional<fs::path> entry = autostart_entry_path(identifier, system.env);
  if (!entry) return fail(failed);
  // Turning off needs just the entry's path, so it does not depend on finding the program file.
  if (!on) {
    std::error_code ec;
    fs::remove(*entry, ec);  // no entry is no error
    if (ec) return fail(failed);
    return {};
  }
  std::optional<fs::path> program = system.program ? system.program() : std::nullopt;
  if (!program) return fail(failed);
  std::optional<std::string> text = autostart_entry_text(identifier, *program, settings_path);
  if (!text) return fail(failed);
  // A true answer from the write means failure, and the waiter is then not launched.
  if (write_store_bytes(*entry, *text, "desktop.tmp", true)) return fail(failed);
  // The waiter starts now rather than at the next sign-in; one that finds
  // another waiter running ends by itself.
  if (!system.launch(*program, {"--wait-for-game", std::string(identifier), settings_path.string()})) {
    return fail(failed);
  }
  return {};
}

}  // namespace brindlet
