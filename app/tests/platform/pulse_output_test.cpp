#include "platform/linux/pulse_output.h"
#include "rules/sounds.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace brindlet {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A private PulseAudio server with one null sink, for the test process.
class PulseServer {
 public:
  // Starts one when the program is installed; else uses a reachable session
  // server; else none.
  static PulseServer& get() {
    static PulseServer server;
    return server;
  }
  bool ready() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& monitor() const { return monitor_; }
  const std::string& why_not() const { return why_not_; }

  ~PulseServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

 private:
  PulseServer() {
    if (start_private()) return;
    // A session server, if there is one.
    pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    int error = 0;
    if (pa_simple* probe =
            pa_simple_new(nullptr, "probe", PA_STREAM_PLAYBACK, nullptr, "probe", &spec, nullptr, nullptr, &error)) {
      pa_simple_free(probe);
      address_ = "default";
      monitor_ = "@DEFAULT_MONITOR@";
      return;
    }
    why_not_ += "; no PulseAudio server is reachable";
  }

  bool start_private() {
    const char* candidates[] = {"/usr/bin/pulseaudio", "/bin/pulseaudio"};
    std::string program;
    for (const char* c : candidates) {
      if (access(c, X_OK) == 0) program = c;
    }
    if (program.empty()) {
      why_not_ = "the pulseaudio program is not installed";
      return false;
    }
    char pattern[] = "/tmp/brindlet-pulse-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    dir_ = pattern;
    const std::string socket = dir_ + "/native";
    const std::string home = "HOME=" + dir_;
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir_;
    const std::string protocol = "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
    std::vector<std::string> args = {
        program,  "--daemonize=no",    "--exit-idle-time=-1", "-n",           "--load=module-null-sink",
        protocol, "--use-pid-file=no", "--log-target=stderr", "--log-level=0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {home, runtime, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
      why_not_ = "pulseaudio could not be started";
      return false;
    }
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(20ms);
    if (!fs::exists(socket)) {
      why_not_ = "pulseaudio started but made no socket";
      return false;
    }
    address_ = "unix:" + socket;
    monitor_ = "null.monitor";
    return true;
  }

  pid_t pid_ = -1;
  std::string dir_;
  std::string address_;
  std::string monitor_;
  std::string why_not_;
};

// A 16-bit mono WAVE image of a sine (amplitude 0 for silence).
std::vector<std::uint8_t> sine(double seconds, double amplitude) {
  std::vector<std::uint8_t> wave = sound_wave(Sound::start, 100);
  const std::size_t n = std::size_t(seconds * 44100);
  wave.resize(kWaveHeaderBytes);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wave[at + i] = std::uint8_t(v >> (8 * i));
  };
  put32(4, std::uint32_t(36 + 2 * n));
  put32(40, std::uint32_t(2 * n));
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = std::int16_t(amplitude * std::sin(2 * 3.141592653589793 * 440.0 * double(i) / 44100.0));
    wave.push_back(std::uint8_t(std::uint16_t(v) & 0xff));
    wave.push_back(std::uint8_t(std::uint16_t(v) >> 8));
  }
  return wave;
}

// Records what the sink plays.
class Recorder {
 public:
  explicit Recorder(const PulseServer& server) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    int error = 0;
    const char* address = server.address() == "default" ? nullptr : server.address().c_str();
    stream_ = pa_simple_new(address, "recorder", PA_STREAM_RECORD, server.monitor().c_str(), "monitor", &spec, nullptr,
                            nullptr, &error);
  }
  ~Recorder() {
    if (stream_) pa_simple_free(stream_);
  }
  bool ok() const { return stream_ != nullptr; }
  // The loudest sample of the next `seconds` of sound.
  int loudest(double seconds) {
    std::vector<std::int16_t> samples(std::size_t(seconds * 44100));
    int error = 0;
    if (pa_simple_read(stream_, samples.data(), samples.size() * 2, &error) < 0) return -1;
    int peak = 0;
    for (auto s : samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
  }

 private:
  pa_simple* stream_ = nullptr;
};

TEST(CanonicalWaveFormat, ReadsOurHeaderAndRefusesOthers) {
  auto wave = sound_wave(Sound::chime, 100);
  auto format = canonical_wave_format(wave);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->rate, 44100u);
  EXPECT_EQ(format->channels, 1u);
  EXPECT_FALSE(canonical_wave_format(std::vector<std::uint8_t>(wave.begin(), wave.begin() + 43)));
  auto other = wave;
  other[34] = 8;  // 8-bit samples
  EXPECT_FALSE(canonical_wave_format(other));
  other = wave;
  other[36] = 'L';  // a LIST chunk before the data
  EXPECT_FALSE(canonical_wave_format(other));
}

// A server address that refuses at once: a socket file nobody listens on.
std::string refusing_server(const fs::path& folder) {
  const fs::path path = folder / "native";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
  EXPECT_TRUE(fs::is_socket(path));
  return "unix:" + path.string();
}

// Waits until the output has dropped `count` images; false when it never does.
bool dropped_reaches(const PulseOutput& output, std::uint64_t count) {
  for (int i = 0; i < 4000 && output.dropped() < count; ++i) std::this_thread::sleep_for(5ms);
  return output.dropped() == count;
}

TEST(PulseOutput, WithoutAServerPlayingDropsTheSoundWithoutBlocking) {
  testing::TempFolder folder;
  PulseOutput output(refusing_server(folder.path()));
  EXPECT_EQ(output.dropped(), 0u);
  auto bell = std::make_shared<const std::vector<std::uint8_t>>(sound_wave(Sound::bell, 50));
  output.play(bell);
  ASSERT_TRUE(dropped_reaches(output, 1)) << output.dropped();
  // The refused connection left the output able to take more: each later
  // image is tried and dropped in turn, a playable one and a broken one, and
  // two given at once count as two, whether the second replaced the first
  // before it began or came after.
  output.play(bell);
  ASSERT_TRUE(dropped_reaches(output, 2)) << output.dropped();
  output.play(std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_TRUE(dropped_reaches(output, 3)) << output.dropped();
  output.play(bell);
  output.play(bell);
  EXPECT_TRUE(dropped_reaches(output, 5)) << output.dropped();
  // The destructor stops the playing thread.
}

TEST(PulseOutput, PlaysOnTheServerAndANewSoundStopsTheOld) {
  PulseServer& server = PulseServer::get();
  if (!server.ready()) GTEST_SKIP() << "No PulseAudio server for the smoke test: " << server.why_not();
  Recorder recorder(server);
  ASSERT_TRUE(recorder.ok());
  EXPECT_LT(recorder.loudest(0.2), 200) << "the sink is quiet before";

  PulseOutput output(server.address() == "default" ? std::string() : server.address());
  output.play(std::make_shared<const std::vector<std::uint8_t>>(sine(10.0, 20000)));
  int loud = 0;
  for (int i = 0; i < 10 && loud < 5000; ++i) loud = recorder.loudest(0.2);
  EXPECT_GT(loud, 5000) << "the sine reaches the sink";

  // Silence in place of the 10 s sine: once the switch has gone through,
  // the sink is quiet although the sine had seconds left.
  output.play(std::make_shared<const std::vector<std::uint8_t>>(sine(10.0, 0)));
  recorder.loudest(0.6);
  EXPECT_LT(recorder.loudest(0.5), 200);

  // And a sound after silence is heard again.
  output.play(std::make_shared<const std::vector<std::uint8_t>>(sound_wave(Sound::bell, 100)));
  loud = 0;
  for (int i = 0; i < 10 && loud < 5000; ++i) loud = recorder.loudest(0.1);
  EXPECT_GT(loud, 5000);
  EXPECT_EQ(output.dropped(), 0u) << "a cut-off sound is not a dropped one";
}

}  // namespace
}  // namespace brindlet
