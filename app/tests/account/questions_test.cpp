// Questions to the maker's service: what the worker answers for each of the
// service's outcomes, the asking side's wait, and the command end to end.
#include "account/questions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/account_view.h"
#include "account/sync_push.h"
#include "account/tokens.h"
#include "fake_account_service.h"
#include "program/command_table.h"
#include "shell/task_pool.h"
#include "shell/version.h"
#include "support/account_rig.h"
#include "support/command_call.h"

namespace brindlet {
namespace {

using fake_account::ForcedReply;

// The reply the worker sends for one question.
std::optional<Result<void>> ask(AccountService& service, const std::string& text) {
  // handle_ask runs on the calling thread, so its reply has to be in the channel by the time it
  // returns and try_recv needs no wait. An empty optional means it returned without replying,
  // which the tests treat as a failure of its own.
  auto [sender, receiver] = make_channel<Result<void>>();
  handle_ask(service, account::AskRequest{text, std::move(sender)});
  return receiver.try_recv();
}

// The lambda returns the view by value, so a test compares a snapshot and holds no reference into
// the shared state.
account::AccountView view_of(Shared& shared) {
  return shared.account.view.with([](const account::AccountView& view) { return view; });
}

// A question and a sync that can't reach the account each say so in their
// own words, and one file can name both.
TEST(Questions, AnUnreachedQuestionAndAnUnreachedSyncKeepTheirOwnTexts) {
  // The sentences are spelled out here and again in the tables below, so a change of wording has
  // to be made in each place.
  EXPECT_EQ(std::string(kQuestionUnreachableText), "Can't reach your account right now. Try again in a moment.");
  EXPECT_EQ(std::string(kSyncUnreachableText), "Can't reach your account. Your changes wait on this PC.");
}

TEST(Questions, WorkerRepliesForEachOutcome) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<ForcedReply> forced;  // the service's answer to "support:ask"
    bool refuse_renewal;
    const char* reply;  // nullptr: success
    bool signed_out;    // the person is signed out with the problem
  };
  // One character more than the limit of 100 that each case sets on the service, so this is the
  // smallest text that must be refused.
  const std::string big(101, 'x');
  const Case cases[] = {
      {"accepted", "How do I sync?", std::nullopt, false, nullptr, false},
      {"success with null", "q", ForcedReply{200, R"({"status":"success","value":null})", {}}, false, nullptr, false},
      {"empty text", "", std::nullopt, false, "Write your question first.", false},
      {"too big", big, std::nullopt, false, "That's too much to send. Make it shorter or remove some saved searches.",
       false},
      {"sixth of the day", "q", ForcedReply{200, R"({"status":"error","errorData":"too_many"})", {}}, false,
       "You already asked five questions today. Try again tomorrow.", false},
      {"unknown code", "q", ForcedReply{200, R"({"status":"error","errorData":"nope"})", {}}, false,
       "Can't reach your account right now. Try again in a moment.", false},
      {"not json", "q", ForcedReply{503, "Service Unavailable", {}}, false,
       "Can't reach your account right now. Try again in a moment.", false},
      {"renewal refused", "q", std::nullopt, true, "Sign in again, then send your question.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case: the refused renewal signs its person out, and a forced reply or a
    // lowered limit must not reach the next row.
    testing::AccountRig rig;
    rig.site.set_text_limit(100);
    // One forced reply is enough, as each case asks one question.
    if (c.forced) rig.site.force("support:ask", {*c.forced});
    rig.site.set_refuse_refresh(c.refuse_renewal);
    auto reply = ask(rig.service, c.text);
    ASSERT_TRUE(reply) << "no reply";
    if (c.reply) {
      // error() is read only after the reply is known to be a failure, and the ASSERT ends the
      // test before that line otherwise.
      ASSERT_FALSE(*reply);
      EXPECT_EQ(reply->error(), c.reply);
    } else {
      EXPECT_TRUE(*reply) << reply->error();
    }
    // Of all these failures only the refused renewal costs the person their sign-in. A refused
    // text, a daily limit or an unreadable answer leaves current in place.
    EXPECT_EQ(rig.service.current.has_value(), !c.signed_out);
    account::AccountView view = view_of(rig.shared);
    if (c.signed_out) {
      EXPECT_EQ(view.person, account::SignInState::out);
      EXPECT_EQ(view.problem, std::optional<std::string>(kSignInAgainText));
      // Signing out has to clear the stored credential as well as service.current. If it stayed,
      // the record in memory and the one in the store would disagree.
      EXPECT_FALSE(rig.credentials.stored(testing::AccountRig::kTarget));
    } else {
      EXPECT_EQ(view.problem, std::nullopt);
    }
  }
}

TEST(Questions, SendsTheVersionTheSystemAndTheTextAsReceived) {
  testing::AccountRig rig;
  // Leading spaces, quotes, letters outside ASCII and a final newline: trimming, wrong escaping or
  // a changed encoding on the way would each alter this text.
  const std::string text = "  Two spaces, a \"quote\" and ünïcode\n";
  auto reply = ask(rig.service, text);
  // Two layers are checked: reply says that an answer came at all, *reply that the answer was
  // success.
  ASSERT_TRUE(reply && *reply);
  auto questions = rig.site.questions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, text);
  // The system's name is fixed in the expected value, so this holds for a Linux build only.
  EXPECT_EQ(questions[0].app, std::string(kAppVersion) + " linux");
}

TEST(Questions, FiveADayThenTheLimitAndStillSignedIn) {
  testing::AccountRig rig;
  for (int i = 0; i < 5; ++i) {
    auto reply = ask(rig.service, "question " + std::to_string(i));
    ASSERT_TRUE(reply && *reply) << i;
  }
  auto sixth = ask(rig.service, "one more");
  ASSERT_TRUE(sixth);
  ASSERT_FALSE(*sixth);
  EXPECT_EQ(sixth->error(), "You already asked five questions today. Try again tomorrow.");
  // Reaching the daily limit is a refusal of the question, not of the person, so neither the
  // sign-in nor the view's problem may change.
  EXPECT_TRUE(rig.service.current);
  EXPECT_EQ(view_of(rig.shared).problem, std::nullopt);
}

TEST(Questions, WithNobodySignedInNothingIsRenewedOrSent) {
  testing::AccountRig rig;
  // Cleared before the question, so handle_ask finds nobody to ask for.
  rig.service.current.reset();
  auto reply = ask(rig.service, "q");
  ASSERT_TRUE(reply);
  ASSERT_FALSE(*reply);
  EXPECT_EQ(reply->error(), "Sign in again, then send your question.");
  // Called without a path, requests() covers every request the site saw, so this rules out a token
  // renewal as well as the question.
  EXPECT_TRUE(rig.site.requests().empty());
  account::AccountView view = view_of(rig.shared);
  EXPECT_EQ(view.person, account::SignInState::out);
  // The view is set to signed out with its sentence even though nobody was signed in when the
  // question came.
  EXPECT_EQ(view.problem, std::optional<std::string>(kSignInAgainText));
}

TEST(Questions, AskAndWaitTakesTheWorkersReply) {
  struct Case {
    const char* name;
    std::optional<Result<void>> reply;  // nullopt: the worker drops the request
    const char* expected;               // nullptr: success
  };
  const Case cases[] = {
      {"success", Result<void>{}, nullptr},
      {"a sentence", Result<void>{fail("Write your question first.")}, "Write your question first."},
      {"worker gone", std::nullopt, "Can't reach your account right now. Try again in a moment."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared shared("/nonexistent/brindlet/config.json");
    // Plays the worker for a single request. recv blocks until ask_and_wait has queued the
    // question, so it does not matter which thread gets going first.
    std::thread worker([&] {
      auto request = shared.account.receiver.recv();
      // A failed ASSERT in here returns from the lambda only. The request is then destroyed with
      // its sender, which ends the wait on the main thread, so join can't hang on it.
      ASSERT_TRUE(request);
      auto* asked = std::get_if<account::AskRequest>(&*request);
      ASSERT_TRUE(asked);
      EXPECT_EQ(asked->text, "hello");
      // With no reply in the row, the request goes out of scope unanswered. That closes its
      // channel, and ask_and_wait turns the closed channel into the unreachable sentence.
      if (c.reply) (void)asked->reply.send(*c.reply);
    });
    // A wait far longer than the test: only the reply or the closed channel ends it.
    Result<void> got = ask_and_wait(shared, "hello", std::chrono::minutes(5));
    // Joined before the checks: a failing ASSERT returns at once, and destroying a thread that is
    // still joinable ends the whole test program.
    worker.join();
    if (c.expected) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.expected);
    } else {
      EXPECT_TRUE(got) << got.error();
    }
  }
}

TEST(Questions, AskAndWaitGivesUpWhenTheWorkerIsBusy) {
  Shared shared("/nonexistent/brindlet/config.json");
  // Nobody receives on the other side, so the 50 ms run out and the wait ends by itself.
  Result<void> got = ask_and_wait(shared, "hello", std::chrono::milliseconds(50));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Can't reach your account right now. Try again in a moment.");
  // The question still waits for the worker, whose late reply goes nowhere.
  auto request = shared.account.receiver.try_recv();
  ASSERT_TRUE(request);
  auto* asked = std::get_if<account::AskRequest>(&*request);
  ASSERT_TRUE(asked);
  // send reports false because the receiving end went away when ask_and_wait returned. A worker
  // that answers late must be able to do so without harm.
  EXPECT_FALSE(asked->reply.send(Result<void>{}));
}

// Takes a question the whole way: the command queues it, the thread below passes it to handle_ask,
// and the reply comes back as the command's answer. Success carries no value, so its body is the
// JSON null.
TEST(Questions, AccountAskCommandEndToEnd) {
  struct Case {
    const char* name;
    Json args;
    std::optional<ForcedReply> forced;
    CommandAnswer::Kind kind;
    const char* body;
  };
  const Case cases[] = {
      {"accepted", Json{{"text", "Hi"}}, std::nullopt, CommandAnswer::Kind::json, "null"},
      {"too many", Json{{"text", "Hi"}}, ForcedReply{200, R"({"status":"error","errorData":"too_many"})", {}},
       CommandAnswer::Kind::error, "You already asked five questions today. Try again tomorrow."},
      {"missing text", Json::object(), std::nullopt, CommandAnswer::Kind::error,
       "command account_ask missing required key text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AccountRig rig;
    if (c.forced) rig.site.force("support:ask", {*c.forced});
    // The worker's side: the one question goes to handle_ask. A call that
    // fails its arguments reaches no worker.
    const bool reaches_worker = c.args.contains("text");
    // Without the early return, the missing-text case would sit out the ten seconds of recv_for
    // and then fail its assertion, since no request is ever queued.
    std::thread worker([&] {
      if (!reaches_worker) return;
      // The limit lets join return even when the command never queues its question; the test then
      // fails instead of hanging.
      auto request = rig.shared.account.receiver.recv_for(std::chrono::seconds(10));
      ASSERT_TRUE(request);
      auto* asked = std::get_if<account::AskRequest>(&*request);
      ASSERT_TRUE(asked);
      handle_ask(rig.service, std::move(*asked));
    });
    TaskPool tasks{1};
    CommandHost host{rig.events, rig.shell, tasks};
    host.manage(rig.owner);
    CommandAnswer answer = testing::call_command(host, "account_ask", c.args, "main");
    worker.join();
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.body, c.body);
  }
}

TEST(Questions, AccountAskHoldsNoCommandThreadWhileItWaits) {
  // With one command thread, a question the worker has not answered yet
  // must not keep another command from running.
  testing::AccountRig rig;
  // A single thread makes the test strict: if account_ask kept it while waiting, report_view below
  // could not run at all.
  TaskPool tasks{1};
  CommandHost host{rig.events, rig.shell, tasks};
  host.manage(rig.owner);
  // Atomic because the callback may run on another thread than the one that reads it here.
  std::atomic<bool> answered{false};
  // dispatch_command returns without waiting for the answer, which comes later through the
  // callback. call_command could not be used here, as it hands back the answer itself.
  ASSERT_TRUE(dispatch_command(host, CommandCall{"account_ask", Json{{"text", "Hi"}}, std::nullopt, "main",
                                                 [&](CommandAnswer) { answered = true; }}));
  CommandAnswer view = testing::call_command(host, "report_view", Json::object(), "main");
  EXPECT_EQ(view.body, R"({"issues":true,"crash":null})");
  // Shows that report_view ran while the question was still open, not after it had ended.
  EXPECT_FALSE(answered);
  // The worker goes away: the waiting question ends with its sentence.
  { auto drop = std::move(rig.shared.account.receiver); }
  // Polls for up to 500 times 10 ms, five seconds in all, and stops as soon as the callback has
  // run.
  for (int i = 0; i < 500 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace brindlet
