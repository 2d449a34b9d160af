// Issue reports against the stand-in maker's service, and the crash
// record's commands against a real crash.json.
#include "account/reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "account/crash_file.h"
#include "fake_account_service.h"
#include "program/command_table.h"
#include "shell/task_pool.h"
#include "shell/version.h"
#include "support/account_rig.h"
#include "support/command_call.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

using fake_account::ForcedReply;

// Spelled out instead of taken from the program, so a change of the wording there shows up as a
// failure here.
constexpr const char* kNotSent = "The report couldn't be sent. Check your internet and try again.";

// The members' order matters. rig is built from folder's path, and host holds on to parts of rig
// and to tasks, so each has to be built before and destroyed after what uses it.
struct ReportRig {
  // The body runs after all members are built, including tasks and host with their default
  // initializers, so host is ready when the owner is handed to it.
  explicit ReportRig() : rig((folder.path() / "config.json").string()) { host.manage(rig.owner); }

  CommandAnswer call(const std::string& name, Json args) { return testing::call_command(host, name, args, "main"); }
  // The crash record lies beside config.json, and the crash commands find it there through the
  // config path given to rig.
  std::filesystem::path crash_path() const { return folder.path() / "crash.json"; }

  testing::TempFolder folder;
  testing::AccountRig rig;
  TaskPool tasks{1};
  CommandHost host{rig.events, rig.shell, tasks};
};

// The status field in the body decides, not the HTTP status: a 401 or 500 whose body says success
// counts as taken, while a 200 with an error does not. The word has to match exactly, so a capital
// S is a failure.
TEST(Reports, IssueReportOutcomes) {
  struct Case {
    const char* name;
    std::optional<ForcedReply> forced;  // of "issues:report"
    bool service_down;
    CommandAnswer::Kind kind;
    const char* body;
  };
  using K = CommandAnswer::Kind;
  const Case cases[] = {
      {"taken", std::nullopt, false, K::json, "null"},
      {"401 with success", ForcedReply{401, R"({"status":"success"})", {}}, false, K::json, "null"},
      {"500 with success", ForcedReply{500, R"({"status":"success","value":1})", {}}, false, K::json, "null"},
      {"too many", ForcedReply{200, R"({"status":"error","errorData":"too_many"})", {}}, false, K::error,
       "Too many reports came in today. Try again tomorrow."},
      // A question's sentences are not a report's.
      {"empty", ForcedReply{200, R"({"status":"error","errorData":"empty"})", {}}, false, K::error, kNotSent},
      {"too big", ForcedReply{200, R"({"status":"error","errorData":"too_big"})", {}}, false, K::error, kNotSent},
      {"signed_out", ForcedReply{200, R"({"status":"error","errorData":"signed_out"})", {}}, false, K::error, kNotSent},
      {"html page", ForcedReply{502, "<html>Bad gateway</html>", {{"Content-Type", "text/html"}}}, false, K::error,
       kNotSent},
      {"status in another case", ForcedReply{200, R"({"status":"Success"})", {}}, false, K::error, kNotSent},
      {"service down", std::nullopt, true, K::error, kNotSent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps the request count below at this case's own requests.
    ReportRig r;
    if (c.forced) r.rig.site.force("issues:report", {*c.forced});
    if (c.service_down) r.rig.shared.account.config.service_base = "http://127.0.0.1:9";
    CommandAnswer answer = r.call("report_issue", Json{{"text", "The overlay flickers."}});
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.body, c.body);
    // One request at most: no second attempt, whatever came back.
    EXPECT_EQ(r.rig.site.requests("issues:report").size(), c.service_down ? 0u : 1u);
  }
}

TEST(Reports, IssueReportIsAnonymousAndLeavesTheAccountAlone) {
  ReportRig r;
  // Goes through the command rather than the sending function, so the checks below cover what the
  // command does around the request too.
  CommandAnswer answer = r.call("report_issue", Json{{"text", "Crash when I press F5"}});
  ASSERT_EQ(answer.body, "null");
  auto sent = r.rig.site.requests("/api/mutation");
  ASSERT_EQ(sent.size(), 1u);
  // The body is compared as one string, with its keys in sorted order, so an added field would
  // fail the test. That is what keeps a report down to the app's version, the system and the text.
  EXPECT_EQ(sent[0].body, std::string(R"({"args":{"app":")") + std::string(kAppVersion) +
                              R"( linux","text":"Crash when I press F5"},"format":"json","path":"issues:report"})");
  // Without this header the service has nothing to tie the report to an account.
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  // Nothing went to the sign-in service and nothing reached the worker.
  EXPECT_TRUE(r.rig.site.requests("/oauth/token").empty());
  // An empty channel shows that the command sends the report itself and does not pass it to the
  // account worker, as a question is.
  EXPECT_FALSE(r.rig.shared.account.receiver.try_recv());
}

TEST(Reports, ViewOffersIssuesAndNeverACrash) {
  ReportRig r;
  // The record is readable and has an id, so the null below is the answer with a crash on disk,
  // not merely for a missing file.
  testing::write_file(r.crash_path(), R"({"event_id":"e1"})");
  CommandAnswer answer = r.call("report_view", Json::object());
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(answer.body, R"({"issues":true,"crash":null})");
}

// crash_forget answers null whether or not it removed anything, so only the file tells the cases
// apart. It goes only when the id matches exactly as a string: E1 is not e1, and the number 1 is
// not the text 1. crash_send fails in each row and keeps the file.
TEST(Reports, CrashCommandsAndTheFile) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no crash.json
    const char* command;
    Json args;
    CommandAnswer::Kind kind;
    const char* body;
    // For the row without a file this is false, as the command must not create one.
    bool file_stays;
  };
  using K = CommandAnswer::Kind;
  // Builds a valid record of exactly size bytes. The head takes 24 and the closing quote and brace
  // take 2, so a size of 100 gets 74 spaces. A size below 26 would wrap the unsigned subtraction.
  auto sized = [](std::size_t size) {
    std::string head = R"({"event_id":"e1","pad":")";
    return head + std::string(size - head.size() - 2, ' ') + "\"}";
  };
  // The two sized rows stand on either side of the limit: one byte under kCrashFileBytes is still
  // read and removed, while a file of exactly that size is left alone even though its id matches.
  const Case cases[] = {
      {"forget the record", R"({"event_id":"e1"})", "crash_forget", Json{{"id", "e1"}}, K::json, "null", false},
      {"forget another id", R"({"event_id":"e1"})", "crash_forget", Json{{"id", "e2"}}, K::json, "null", true},
      {"forget an id in another case", R"({"event_id":"e1"})", "crash_forget", Json{{"id", "E1"}}, K::json, "null",
       true},
      {"forget a numeric id", R"({"event_id":1})", "crash_forget", Json{{"id", "1"}}, K::json, "null", true},
      {"forget just under the limit", sized(account::kCrashFileBytes - 1), "crash_forget", Json{{"id", "e1"}}, K::json,
       "null", false},
      {"forget at the limit", sized(account::kCrashFileBytes), "crash_forget", Json{{"id", "e1"}}, K::json, "null",
       true},
      {"forget what is no object", R"(["e1"])", "crash_forget", Json{{"id", "e1"}}, K::json, "null", true},
      {"forget with no file", std::nullopt, "crash_forget", Json{{"id", "e1"}}, K::json, "null", false},
      {"forget without id", R"({"event_id":"e1"})", "crash_forget", Json::object(), K::error,
       "command crash_forget missing required key id", true},
      {"send the record", R"({"event_id":"e1"})", "crash_send", Json{{"id", "e1"}, {"note", "it froze"}}, K::error,
       kNotSent, true},
      {"send another id", R"({"event_id":"e1"})", "crash_send", Json{{"id", "e2"}, {"note", ""}}, K::error, kNotSent,
       true},
      {"send without note", R"({"event_id":"e1"})", "crash_send", Json{{"id", "e1"}}, K::error,
       "command crash_send missing required key note", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportRig r;
    // Written after the rig is built, so the commands have to look at the disk when they are
    // called, not at start.
    if (c.file) testing::write_file(r.crash_path(), *c.file);
    CommandAnswer answer = r.call(c.command, c.args);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(std::filesystem::exists(r.crash_path()), c.file_stays);
    if (c.file && c.file_stays) {
      // Existing is not enough: a command that leaves the record must not have rewritten or cut it
      // either.
      EXPECT_EQ(testing::file_bytes(r.crash_path()), *c.file);
    }
    // Nothing about a crash ever goes to the service.
    EXPECT_TRUE(r.rig.site.requests().empty());
  }
}

}  // namespace
}  // namespace brindlet
