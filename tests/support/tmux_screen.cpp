/*
 * Drives a tmux server of its own by running one short tmux command per request, all through Run.
 * The private directory holds all that the object shares with that server: the socket, the
 * configuration, the exit status file and, for a recorded run, the gate and the recording. Start
 * or StartRecorded comes first; the screen is then read by polling, because tmux commands return
 * at once and do not wait for the program to draw.
 */
#include "tests/support/tmux_screen.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

// Monotonic, so a change of the system clock cannot stretch or cut a wait.
long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string TmuxPath() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/tmux";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return std::string();
}

}  // namespace

bool TmuxScreen::Available(std::string* why) {
  if (!TmuxPath().empty()) return true;
  *why = "tmux is not installed (scripts/deps.sh installs it)";
  return false;
}

TmuxScreen::TmuxScreen() {
  // Inside another tmux session a new server would be refused as nesting.
  unsetenv("TMUX");
  dir_ = (std::filesystem::temp_directory_path() / "quintara-tmux-XXXXXX").string();
  if (mkdtemp(dir_.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  socket_ = dir_ + "/socket";
  // No user configuration; keep the pane when the program ends.
  std::ofstream(dir_ + "/tmux.conf") << "set -g remain-on-exit on\nset -g status off\n"
                                        "set -g default-terminal xterm-256color\n";
}

TmuxScreen::~TmuxScreen() {
  // Must come before the directory goes, since the server is reached through the socket in it.
  Run({"kill-server"});
  RemoveTree(dir_);
}

std::string TmuxScreen::Run(std::vector<std::string> args, int* status) {
  // These are options of tmux itself and must stand before the command name. The status returned
  // below is also that of the tmux command, not of the program in the window.
  args.insert(args.begin(), {"-S", socket_, "-f", dir_ + "/tmux.conf"});
  ChildResult r = RunChild(TmuxPath(), args);
  if (status != nullptr) *status = r.exitCode;
  return r.out;
}

bool TmuxScreen::Start(int columns, int rows, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env) {
  std::vector<std::string> args = {"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows)};
  for (const std::string& e : env) {
    args.push_back("-e");
    args.push_back(e);
  }
  if (const char* state = getenv("DEVICE_STATE_DIR")) {
    args.push_back("-e");
    args.push_back(std::string("DEVICE_STATE_DIR=") + state);
  }
  // tmux does not always learn a program's exit status (the terminal may
  // close first), so a shell around it writes the status to a file.
  args.insert(args.end(), {"/bin/sh", "-c", "\"$@\"; echo $? > " + dir_ + "/status.tmp && mv " + dir_ +
                                                "/status.tmp " + dir_ + "/status",
                           "sh"});
  // The "sh" before these fills $0, so "$@" expands to exactly `argv`, without splitting words
  // again. The rename makes the status file appear complete, so WaitExit cannot read a
  // half-written one.
  args.insert(args.end(), argv.begin(), argv.end());
  int status = -1;
  Run(args, &status);
  return status == 0;
}

bool TmuxScreen::StartRecorded(int columns, int rows, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env) {
  // The program waits on a pipe until the recording runs.
  std::string gate = dir_ + "/gate";
  // Fails if the gate exists already, so an object can make only one recorded start.
  if (mkfifo(gate.c_str(), 0600) != 0) return false;
  std::vector<std::string> gated = {"/bin/sh", "-c", "read _ < " + gate + "; exec \"$@\"", "sh"};
  gated.insert(gated.end(), argv.begin(), argv.end());
  if (!Start(columns, rows, gated, env)) return false;
  int status = -1;
  Run({"pipe-pane", "-O", "cat > " + dir_ + "/recorded"}, &status);
  // Opening the FIFO waits for the shell's read, and the line releases it. This happens even when
  // pipe-pane failed, so the program is not left hanging.
  std::ofstream(gate) << "\n";
  return status == 0;
}

std::string TmuxScreen::Recorded() {
  std::ifstream in(dir_ + "/recorded", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TmuxScreen::Text() { return Run({"capture-pane", "-p"}); }

std::string TmuxScreen::TextWithAttributes() { return Run({"capture-pane", "-p", "-e"}); }

TmuxScreen::Cursor TmuxScreen::CursorPosition() {
  Cursor c;
  std::istringstream in(Format("#{cursor_x} #{cursor_y} #{cursor_flag}"));
  int flag = 0;
  // "12 3 1" gives column 12, row 3, visible; empty output leaves the defaults of -1 and hidden.
  if (in >> c.column >> c.row >> flag) c.visible = flag != 0;
  return c;
}

void TmuxScreen::Bytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-H"};
  char hex[3];
  // Unsigned, since a negative char would print as ffffffc3 instead of c3. Escape and "[" become
  // the arguments 1b and 5b.
  for (unsigned char b : bytes) {
    snprintf(hex, sizeof hex, "%02x", b);
    args.push_back(hex);
  }
  Run(args);
}

bool TmuxScreen::WaitFor(const std::function<bool(const std::string&)>& done, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once even with a timeout of
    // 0.
    if (done(Text())) return true;
    if (NowMs() >= deadline) return false;
    usleep(20 * 1000);  // polling a terminal emulator: nothing to await
  }
}

bool TmuxScreen::WaitForText(const std::string& needle, int timeoutMs) {
  return WaitFor([&](const std::string& text) { return text.find(needle) != std::string::npos; }, timeoutMs);
}

void TmuxScreen::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  Run(args);
}

// With -l the text "Tab" is typed as three letters, not sent as the Tab key.
void TmuxScreen::Literal(const std::string& text) { Run({"send-keys", "-l", text}); }

void TmuxScreen::Resize(int columns, int rows) {
  Run({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxScreen::Format(const std::string& format) {
  std::string out = Run({"display-message", "-p", format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int TmuxScreen::WaitExit(int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    // Opened anew on each pass, because the file does not exist until the shell has renamed it.
    std::ifstream in(dir_ + "/status");
    int status = -1;
    if (in >> status) {
      // The shell reports a signal as 128 + its number.
      if (status > 128) ADD_FAILURE() << "the program ended by signal " << status - 128;
      return status > 128 ? -1 : status;
    }
    if (NowMs() >= deadline) return -1;
    usleep(20 * 1000);
  }
}
