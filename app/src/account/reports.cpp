/*
 * Sends a player's report text to the service as a single POST and answers the page's crash-record
 * commands without passing a record on. The commands that take arguments look up the state, read
 * the arguments by name and return the first error they meet before doing any work.
 * report_commands ties the command names to their functions for the shell. No result is kept
 * between calls: the service address, the quit flag and the settings path are read from the
 * command state each time.
 */
#include "account/reports.h"

#include <array>

#include "account/backend_envelope.h"
#include "account/crash_file.h"
#include "account/questions.h"
#include "base/file_calls.h"
#include "net/http_client.h"

namespace brindlet {

// A client that can't be built, a send that fails and an answer that can't be read all end in
// kReportNotSentText, as does a refusal for another reason. Only error data of exactly "too_many"
// gets the sentence about trying tomorrow.
Result<void> send_issue_report(const std::string& service_base, const std::string& text,
                               const std::atomic<bool>* stop) {
  auto client = build_http_client(kReportHttpSeconds, stop);
  if (!client) return fail(kReportNotSentText);
  Json args = Json::object();
  args["app"] = question_app();
  args["text"] = text;
  HttpRequest request;
  request.method = "POST";
  request.url = service_base + "/api/mutation";
  // No Authorization: the report carries nobody's sign-in.
  request.headers = {{"Content-Type", "application/json"}};
  request.body = account::write_backend_call("issues:report", args);
  auto answer = client->send(request);
  if (!answer) return fail(kReportNotSentText);
  auto read = account::read_backend_answer(answer->body);
  if (!read) return fail(kReportNotSentText);
  if (read->success) return {};
  if (read->error_data == "too_many") return fail(kTooManyReportsText);
  return fail(kReportNotSentText);
}

std::filesystem::path crash_file_path(const std::filesystem::path& settings_path) {
  // For "data/settings.json" this gives "data/crash.json"; a bare "settings.json" has an empty
  // parent and gives the relative path "crash.json".
  return settings_path.parent_path() / "crash.json";
}

void forget_crash(const std::filesystem::path& crash_path, const std::string& id) {
  auto record = account::read_crash_file(crash_path);
  // The id is checked against the file as it is now, so a newer record that took the place of the
  // one the page knows stays on disk.
  if (record && account::crash_record_is(*record, id)) (void)remove_file(crash_path);
}

CommandAnswer report_view_command(CommandHost&, const CommandCall&) {
  // No crash record is ever offered: the pages open no crash dialog from it.
  return CommandAnswer::json(R"({"issues":true,"crash":null})");
}

CommandAnswer report_issue_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  auto text = command_arg<std::string>(call, "text");
  if (!text) return CommandAnswer::error(text.error());
  auto sent = send_issue_report((*state)->account.config.service_base, *text, &(*state)->quitting);
  return sent ? CommandAnswer::null() : CommandAnswer::error(sent.error());
}

CommandAnswer crash_send_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  auto id = command_arg<std::string>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto note = command_arg<std::string>(call, "note");
  // Both arguments are still read, so a call without an id or a note hears about that argument and
  // not about the sending.
  if (!note) return CommandAnswer::error(note.error());
  // The service has no function for crash records: the record and the note
  // are dropped, the file stays, and the page hears that nothing was sent.
  return CommandAnswer::error(kReportNotSentText);
}

CommandAnswer crash_forget_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  auto id = command_arg<std::string>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  forget_crash(crash_file_path((*state)->settings.settings_path), *id);
  // Null says only that the request was understood: no record, another id and a failed deletion
  // all look the same to the page.
  return CommandAnswer::null();
}

std::span<const CommandEntry> report_commands() {
  // Static because the returned span points into this array; a plain local would be gone when the
  // function returns.
  static constexpr std::array kEntries{
      CommandEntry{{"account_ask", CommandKind::async}, account_ask_command},
      CommandEntry{{"report_view", CommandKind::async}, report_view_command},
      CommandEntry{{"report_issue", CommandKind::async}, report_issue_command},
      CommandEntry{{"crash_send", CommandKind::async}, crash_send_command},
      CommandEntry{{"crash_forget", CommandKind::async}, crash_forget_command},
  };
  return kEntries;
}

}  // namespace brindlet
