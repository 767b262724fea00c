// A real terminal emulator for tests: a program runs in a private tmux
// server's window, and the test reads the screen as a person sees it
// (capture-pane), types keys and resizes the window. Every wait is bounded
// and returns as soon as the screen shows what it waits for.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TmuxScreen {
 public:
  // False (with the reason) when tmux is not installed: the test skips.
  static bool Available(std::string* why);

  TmuxScreen();
  ~TmuxScreen();  // ends the server and whatever runs in it
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // Runs `argv` in a window of `columns` x `rows`; `env` holds extra
  // "NAME=value" settings. The window stays after the program ends.
  bool Start(int columns, int rows, const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

  // Like Start, but the program begins only once every byte it writes to
  // the terminal is also recorded (Recorded()).
  bool StartRecorded(int columns, int rows, const std::vector<std::string>& argv,
                     const std::vector<std::string>& env = {});
  // What the program wrote to the terminal so far, byte for byte.
  std::string Recorded();

  // The screen's text, one line per row, trailing blanks removed.
  std::string Text();
  // The same with the attributes and colours of each run, as the escape
  // sequences (SGR) that select them.
  std::string TextWithAttributes();
  // Where the cursor stands, and whether it shows.
  struct Cursor {
    int column = -1, row = -1;
    bool visible = false;
  };
  Cursor CursorPosition();
  // Bytes as the terminal would have them from the keyboard or the mouse
  // (a mouse report, for instance).
  void Bytes(const std::string& bytes);
  // Waits until `done(Text())` holds; false after `timeoutMs`.
  bool WaitFor(const std::function<bool(const std::string&)>& done, int timeoutMs);
  bool WaitForText(const std::string& needle, int timeoutMs);

  // Keys by tmux name ("Tab", "Escape", "C-z", "Down") or, with Literal,
  // text typed as it is.
  void Keys(const std::vector<std::string>& names);
  void Literal(const std::string& text);
  void Resize(int columns, int rows);
  // A tmux format evaluated for the pane: "#{alternate_on}", "#{pane_tty}" ...
  std::string Format(const std::string& format);
  // The exit code of the program once it has ended; -1 when `timeoutMs`
  // passes first or a signal ended it (a failure of the test then).
  int WaitExit(int timeoutMs);

 private:
  std::string Run(std::vector<std::string> args, int* status = nullptr);

  std::string dir_;
  std::string socket_;
};
