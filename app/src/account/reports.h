// Issue reports to the maker's service and the crash record's commands.
//
// An issue report is anonymous: no sign-in, no name, no e-mail, and it goes
// on a client of its own, never through the account worker. crash.json is
// only ever read here, and deleted only when the page drops the record by
// its id; nothing here writes it, offers it or sends it.
#pragma once

#include <atomic>
#include <filesystem>
#include <span>
#include <string>

#include "base/result.h"
#include "shell/commands.h"

namespace brindlet {

inline constexpr const char* kReportNotSentText = "The report couldn't be sent. Check your internet and try again.";
inline constexpr const char* kTooManyReportsText = "Too many reports came in today. Try again tomorrow.";

// Sends the report text to `service_base` + "/api/mutation"; success, or
// the sentence for the player. The answer's status is not looked at.
// A raised `stop` (the program's quit) ends the sending at once.
Result<void> send_issue_report(const std::string& service_base, const std::string& text,
                               const std::atomic<bool>* stop = nullptr);

// crash.json beside the settings file.
std::filesystem::path crash_file_path(const std::filesystem::path& settings_path);

// Deletes the crash record when its "event_id" is `id`; anything else
// leaves the file as it is. A failed deletion is not reported.
void forget_crash(const std::filesystem::path& crash_path, const std::string& id);

// `report_view`: {"issues":true,"crash":null}.
CommandAnswer report_view_command(CommandHost& host, const CommandCall& call);
// `report_issue` {text}: null once the service took the report.
CommandAnswer report_issue_command(CommandHost& host, const CommandCall& call);
// `crash_send` {id, note}: sends nothing and says so.
CommandAnswer crash_send_command(CommandHost& host, const CommandCall& call);
// `crash_forget` {id}: drops the record of that id; null always.
CommandAnswer crash_forget_command(CommandHost& host, const CommandCall& call);

// This subsystem's span of the command table: the question and the reports.
std::span<const CommandEntry> report_commands();

}  // namespace brindlet
