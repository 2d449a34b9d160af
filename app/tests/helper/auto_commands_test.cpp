#include "helper/auto_commands.h"
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <future>

#include "support/fake_shell.h"

namespace brindlet {
namespace {

struct Fixture : ::testing::Test {
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  // Declared after the three members it is built from: members are constructed in this order and
  // destroyed in reverse, so those three outlast the host.
  CommandHost host{events, shell, tasks};
  std::shared_ptr<Shared> shared = std::make_shared<Shared>("/nonexistent/brindlet/config.json");
  Receiver<SoundMessage> sounds;

  Fixture() {
    auto [sender, receiver] = make_channel<SoundMessage>();
    shared->helper.sound_sender = std::move(sender);
    sounds = std::move(receiver);
  }

  // Turns a command into a plain function call: the reply callback fulfils a promise and the
  // future hands the answer back. The callback refers to the local promise, so it must run before
  // this function returns, and only once, since a second `set_value` throws.
  CommandAnswer call(std::string name, Json args) {
    std::promise<CommandAnswer> answer;
    auto future = answer.get_future();
    CommandCall c{std::move(name), std::move(args), std::nullopt, "main",
                  [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatch_command(host, std::move(c)));
    return future.get();  // synchronous commands answer before dispatch returns
  }
};

using PlaySound = Fixture;
using FormatKey = Fixture;

TEST_F(PlaySound, PlaysAtOnceAndAnswersNull) {
  host.manage(shared);
  auto answer = call("play_sound", Json{{"sound", "harp"}, {"volume", 70}});
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(answer.body, "null");
  auto message = sounds.try_recv();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->interrupt) << "a preview cuts off what plays";
  EXPECT_EQ(message->wave, sound_wave(Sound::harp, 70));

  // The one-key object form of a sound name is read too.
  answer = call("play_sound", Json{{"sound", Json{{"chime", nullptr}}}, {"volume", 255}});
  EXPECT_EQ(answer.body, "null");
  message = sounds.try_recv();
  ASSERT_TRUE(message);
  // 255 fits a u8 and is accepted, but the wave is the one for 100: louder requests are capped,
  // not refused.
  EXPECT_EQ(message->wave, sound_wave(Sound::chime, 100));

  // Volume 0 answers null and sends nothing.
  EXPECT_EQ(call("play_sound", Json{{"sound", "bell"}, {"volume", 0}}).body, "null");
  // The two earlier messages were already taken out, so an empty channel here can only mean that
  // volume 0 sent none.
  EXPECT_FALSE(sounds.try_recv());
}

struct ArgCase {
  Json args;
  std::string error;
};

// The sound is checked before the volume: with `gong` and 300 both wrong, the error names only the
// sound.
TEST_F(PlaySound, RefusesBadArgumentsAndPlaysNothing) {
  host.manage(shared);
  const std::string sounds_list = "one of `chime`, `bell`, `drop`, `harp`, `coin`, `heart`, `start`, `stop`";
  const ArgCase cases[] = {
      {Json{{"sound", "harp"}, {"volume", 300}},
       "invalid args `volume` for command `play_sound`: invalid value: integer `300`, expected u8"},
      {Json{{"sound", "harp"}, {"volume", -1}},
       "invalid args `volume` for command `play_sound`: invalid value: integer `-1`, expected u8"},
      {Json{{"sound", "harp"}, {"volume", 1.5}},
       "invalid args `volume` for command `play_sound`: invalid type: floating point `1.5`, expected u8"},
      {Json{{"sound", "harp"}}, "command play_sound missing required key volume"},
      {Json{{"sound", "gong"}, {"volume", 50}},
       "invalid args `sound` for command `play_sound`: unknown variant `gong`, expected " + sounds_list},
      {Json{{"sound", "gong"}, {"volume", 300}},
       "invalid args `sound` for command `play_sound`: unknown variant `gong`, expected " + sounds_list},
      {Json{{"volume", 50}}, "command play_sound missing required key sound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto answer = call("play_sound", c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, c.error);
  }
  // Nothing was received inside the loop, so this one check covers every refused call.
  EXPECT_FALSE(sounds.try_recv());
}

TEST_F(PlaySound, BeforeSetupTheStateIsMissing) {
  auto answer = call("play_sound", Json{{"sound", "harp"}, {"volume", 70}});
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body,
            "state not managed for field `state` on command `play_sound`. The app is still starting; try again in a "
            "moment.");
}

// The low byte is the key and the bits above it the modifiers: 0x270 is 0x200 (Ctrl) plus 0x70
// (F1). A byte without a name becomes `Key` and its number, and in 0xFFFF the high bits beyond the
// three modifiers add nothing to the text. The answer is JSON, hence the quotes inside it.
TEST_F(FormatKey, AnswersTheDisplayName) {
  host.manage(shared);
  const std::pair<int, const char*> cases[] = {
      {0x270, "\"Ctrl+F1\""}, {0x787, "\"Ctrl+Alt+Shift+F24\""},      {49, "\"1\""},
      {0, "\"Key 0\""},       {0xFFFF, "\"Ctrl+Alt+Shift+Key 255\""},
  };
  for (const auto& [vk, text] : cases) {
    auto answer = call("format_key", Json{{"vk", vk}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
    EXPECT_EQ(answer.body, text);
  }
}

// A whole number out of range is an invalid value, while a fraction or a string is an invalid
// type, even "65", which is not converted. 65536 is the first number too large; 0xFFFF is accepted
// in the test above.
TEST_F(FormatKey, RefusesCodesOutsideSixteenBits) {
  host.manage(shared);
  const ArgCase cases[] = {
      {Json{{"vk", 65536}}, "invalid args `vk` for command `format_key`: invalid value: integer `65536`, expected u16"},
      {Json{{"vk", -1}}, "invalid args `vk` for command `format_key`: invalid value: integer `-1`, expected u16"},
      {Json{{"vk", 2.5}},
       "invalid args `vk` for command `format_key`: invalid type: floating point `2.5`, expected u16"},
      {Json{{"vk", "65"}}, "invalid args `vk` for command `format_key`: invalid type: string \"65\", expected u16"},
      {Json::object(), "command format_key missing required key vk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto answer = call("format_key", c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, c.error);
  }
}

}  // namespace
}  // namespace brindlet
