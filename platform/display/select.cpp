/*
 * Picks a display by name from a table of factories and starts the server with it. ChooseDisplay
 * holds the rules and does not read the environment itself; the two functions after it pass in
 * DEVICE_DISPLAY and the terminal check, one to start the display and one only to judge whether a
 * person could use it. The table begins with the headless display, and others must be registered
 * before a choice can find them.
 */
#include "platform/display/select.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/display/display_server.h"
#include "platform/display/headless.h"

namespace display {
namespace {

std::mutex& Mutex() {
  // Created on first use and never destroyed, so registration works from static initialisers in
  // any order.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<std::string, Factory>& Factories() {
  static auto* f = new std::map<std::string, Factory>{{"headless", &MakeHeadlessDisplay}};
  return *f;
}

}  // namespace

void RegisterDisplay(const char* name, Factory factory) {
  std::lock_guard<std::mutex> lock(Mutex());
  // A second registration under the same name replaces the first.
  Factories()[name] = factory;
}

bool ChooseDisplay(const char* setting, bool terminal, std::string* name, std::string* error) {
  *name = setting != nullptr ? setting : "";
  // An empty setting counts as unset.
  if (name->empty()) {
    if (!terminal) {
      *error = "no display: standard input and output are not a terminal; run it in one";
      return false;
    }
    *name = "terminal";
  }
  std::lock_guard<std::mutex> lock(Mutex());
  if (Factories().count(*name)) return true;
  if (*name == "terminal")
    *error = "no display: the terminal display is not available in this build";
  else
    *error = "no display: DEVICE_DISPLAY must be 'terminal' or 'headless', not '" + *name + "'";
  return false;
}

bool PersonCanUseDisplay(std::string* error) {
  std::string name;
  const char* setting = std::getenv("DEVICE_DISPLAY");
  // Both descriptors must be terminals: with either input or output redirected, an unset
  // DEVICE_DISPLAY finds no display.
  if (!ChooseDisplay(setting, isatty(0) && isatty(1), &name, error)) {
    if (setting == nullptr || *setting == 0)
      *error = "no display a person can use: standard input and output are not a terminal; run it in a terminal";
    return false;
  }
  if (name == "headless") {
    *error = "no display a person can use: DEVICE_DISPLAY=headless shows nothing and takes no keys; "
             "run it in a terminal (unset DEVICE_DISPLAY or set DEVICE_DISPLAY=terminal)";
    return false;
  }
  return true;
}

bool StartDisplayFromEnvironment(std::string* error) {
  // A running display counts as success, whatever the environment asks for.
  if (ServerRunning()) return true;
  std::string name;
  if (!ChooseDisplay(std::getenv("DEVICE_DISPLAY"), isatty(0) && isatty(1), &name, error)) return false;
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    // The entry exists, since ChooseDisplay just found it and nothing removes entries. The pointer
    // is copied out so that the factory runs without the lock.
    factory = Factories()[name];
  }
  std::string why;
  if (!StartServer(factory(), &why)) {
    *error = "no display: " + why;
    return false;
  }
  return true;
}

}  // namespace display
