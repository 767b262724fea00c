/*
 * Sends clicks and keys to the open dialog from a second thread. Run() finds the dialog, applies
 * the changes in order, types the passwords and presses OK; the first change that fails cancels
 * the dialog instead. Boxes are answered along the way, and one with an unexpected text counts as
 * a refused save. Outcome, message and refused key are members without a lock, so read them only
 * after Finish().
 */
#include "app/settings_script.h"

#include "platform/base/systime.h"
#include "platform/display/headless_testing.h"
#include "resources/resource.h"

namespace {

// The dialog shows within a moment of the start; the save may wait for a
// registry another process holds.
constexpr int kShowTimeoutMs = 30000;
constexpr DWORD kSaveTimeoutMs = 120000;
constexpr int kBoxPollMs = 100;

// The title alone does not decide, as the dialog shares it; control 0xFFFF, whose text AnswerBoxes
// reads, must be there too.
bool IsMessageBox(HWND window, const CString& title) {
  return headless::State(window).text == title && headless::FindControl(window, 0xFFFF) != nullptr;
}

}  // namespace

CSettingsScript::CSettingsScript(std::vector<SettingChange> changes, ScriptedPasswords passwords, CString title)
    : m_changes(std::move(changes)), m_passwords(std::move(passwords)), m_title(std::move(title)) {
  m_passwordWarning.LoadString(IDS_PASSWORD_WARNING);
}

// Destroying a joinable std::thread ends the program, so the destructor waits for Run() to return.
CSettingsScript::~CSettingsScript() { Finish(); }

void CSettingsScript::Start() { m_thread = std::thread([this] { Run(); }); }

void CSettingsScript::Finish() {
  if (m_thread.joinable()) m_thread.join();
}

HWND CSettingsScript::Control(int id) const { return headless::FindControl(m_dialog, id); }

void CSettingsScript::Run() {
  // The dialog's own caption is also that of its message boxes: the one with
  // the password field is the dialog.
  DWORD start = GetTickCount();
  // The limit is checked only after a box was dismissed, and each wait has its own: a box gone
  // after 29 s still allows another 30 s for the dialog.
  for (;;) {
    m_dialog = headless::WaitForWindow(m_title, kShowTimeoutMs);
    if (m_dialog == nullptr || headless::FindControl(m_dialog, IDC_PASSWORD) != nullptr) break;
    headless::Key(VK_RETURN);
    headless::WaitForWindowGone(m_dialog);
    m_dialog = nullptr;
    if (GetTickCount() - start > static_cast<DWORD>(kShowTimeoutMs)) break;
  }
  if (m_dialog == nullptr) {
    m_message = "the configuration dialog did not show";
    return;
  }
  // Order counts: each change reads its control afresh, so log-to-file=on must come before a
  // log-detailed=on that depends on it.
  for (const SettingChange& change : m_changes) {
    if (!Apply(change)) {
      CancelDialog();
      return;
    }
  }
  if (m_passwords.primary) TypePassword(IDC_PASSWORD, *m_passwords.primary);
  if (m_passwords.viewOnly) TypePassword(IDC_PASSWORD_VIEWONLY, *m_passwords.viewOnly);
  PressOk();
}

bool CSettingsScript::Apply(const SettingChange& change) {
  const SettingKey& key = *change.key;
  HWND control = Control(key.controlId);
  headless::WindowState state = headless::State(control);
  std::string shown = key.kind == SettingKind::kCheck ? (state.check == BST_CHECKED ? "on" : "off") : state.text.ToUtf8();
  // What the control shows already needs no change, enabled or not.
  if (change.value == shown) return true;
  if (!state.enabled) {
    m_outcome = Outcome::kRefused;
    m_refusedKey = &key;
    m_message = std::string(key.rule != nullptr ? key.rule : "the control is disabled") + " (" + key.name + " is " +
                shown + "); nothing was written";
    return false;
  }
  if (key.kind == SettingKind::kCheck) {
    headless::Click(control);
  } else {
    // The parser lets no empty time-out through, so the first character exists.
    if (change.value[0] == '-') {
      m_outcome = Outcome::kRefused;
      m_message = std::string(key.name) + ": the field takes digits only; nothing was written";
      return false;
    }
    // Into the field, everything selected, then the digits replace it.
    headless::Click(control);
    headless::Key(VK_HOME);
    headless::Key(VK_END, headless::kShift);
    headless::Type(CString::FromUtf8(change.value));
  }
  AnswerBoxes();
  // Read back, since a click or typing proves nothing: a field that kept only part of the digits
  // ends in kNotSet.
  state = headless::State(control);
  shown = key.kind == SettingKind::kCheck ? (state.check == BST_CHECKED ? "on" : "off") : state.text.ToUtf8();
  if (shown != change.value) {
    m_outcome = Outcome::kNotSet;
    m_message = std::string(key.name) + " did not take the value " + change.value + "; nothing was written";
    return false;
  }
  return true;
}

void CSettingsScript::TypePassword(int controlId, const CString& text) {
  HWND field = Control(controlId);
  headless::Click(field);
  // A box opened by the click would take the keys meant for the field.
  AnswerBoxes();
  headless::Key(VK_HOME);
  headless::Key(VK_END, headless::kShift);
  // Typing an empty text would leave the selection in place, so Backspace deletes it.
  if (text.IsEmpty())
    headless::Key(VK_BACK);
  else
    headless::Type(text);
}

void CSettingsScript::PressOk() {
  // Enter presses the default button without moving the focus first.
  headless::Key(VK_RETURN);
  DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps; a dialog that
  // closes without a refused save counts as saved.
  while (IsWindowVisible(m_dialog) && GetTickCount() - start < kSaveTimeoutMs) {
    AnswerBoxes();
    if (m_saveRefused) {
      CancelDialog();
      m_outcome = Outcome::kSaveRefused;
      return;
    }
    headless::WaitForWindowGone(m_dialog, kBoxPollMs);
  }
  if (IsWindowVisible(m_dialog)) {
    m_message = "the save did not end; nothing was written";
    CancelDialog();
    return;
  }
  m_outcome = Outcome::kSaved;
}

void CSettingsScript::AnswerBoxes() {
  for (HWND window : headless::TopLevelWindows()) {
    if (window == m_dialog || !IsMessageBox(window, m_title)) continue;
    CString text = headless::State(headless::FindControl(window, 0xFFFF)).text;
    // The empty-password warning was given on standard error already.
    if (text != m_passwordWarning) {
      m_saveRefused = true;
      m_message = text.ToUtf8();
    }
    headless::Key(VK_RETURN);
    headless::WaitForWindowGone(window);
  }
}

void CSettingsScript::CancelDialog() {
  // Boxes are answered first, or they would take the Escape; ten rounds bound the wait if the
  // dialog stays.
  for (int i = 0; i < 10 && IsWindowVisible(m_dialog); ++i) {
    bool saveRefused = m_saveRefused;
    std::string message = m_message;
    AnswerBoxes();
    // A box while cancelling tells nothing new.
    m_saveRefused = saveRefused;
    m_message = message;
    if (IsWindowVisible(m_dialog)) headless::Key(VK_ESCAPE);
  }
}
