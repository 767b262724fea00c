// Settings without a person: plays the person at the configuration dialog on
// the headless display. It sets each control as a key says, the way a click
// or typing would, types the passwords and presses OK, so a scripted change
// goes through the same rules, save sequence and value mapping as a person's.
//
// The dialog runs modally on the main thread; Run() acts from a thread of
// its own, as a person at the keyboard would.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "app/password_input.h"
#include "app/setting_keys.h"
#include "platform/base/cstring.h"

class CSettingsScript {
 public:
  enum class Outcome {
    kSaved,         // OK saved the settings
    kRefused,       // a key the dialog's rules refuse: cancelled, nothing written
    kSaveRefused,   // the registry refused the save: cancelled, nothing written
    kNotSet,        // a control did not take its value: cancelled
  };

  CSettingsScript(std::vector<SettingChange> changes, ScriptedPasswords passwords, CString dialogTitle);
  ~CSettingsScript();
  CSettingsScript(const CSettingsScript&) = delete;
  CSettingsScript& operator=(const CSettingsScript&) = delete;

  // Starts acting on the dialog once it shows; Finish() waits for the end.
  void Start();
  void Finish();

  Outcome outcome() const { return m_outcome; }
  // What went wrong, for standard error (message 150's text after a refused save).
  const std::string& message() const { return m_message; }
  // The refused key, after kRefused.
  const SettingKey* refusedKey() const { return m_refusedKey; }

 private:
  void Run();
  bool Apply(const SettingChange& change);
  void TypePassword(int controlId, const CString& text);
  void PressOk();
  // Answers the empty-password warning when it shows; any other message box
  // is the refused save, whose text is kept.
  void AnswerBoxes();
  // Cancels the dialog (answering what shows meanwhile) until it is gone.
  void CancelDialog();
  HWND Control(int id) const;

  std::vector<SettingChange> m_changes;
  ScriptedPasswords m_passwords;
  CString m_title;
  CString m_passwordWarning;
  HWND m_dialog = nullptr;
  Outcome m_outcome = Outcome::kNotSet;
  std::string m_message;
  bool m_saveRefused = false;
  const SettingKey* m_refusedKey = nullptr;
  std::thread m_thread;
};
