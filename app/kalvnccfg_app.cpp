/*
 * Takes the program from its arguments to its exit status. ProcessArguments comes first: it
 * settles help, version, --show and bad input with a status of its own, and returns -1 where a
 * dialog has to run. InitInstance then checks the service and either shows the dialog to a person
 * or leaves it to RunScripted. m_options and m_passwords carry the input between these steps, and
 * m_nExitCode takes the outcome to ExitInstance.
 */
#include "app/kalvnccfg_app.h"

#include <cstdio>
#include <string>

#include "admin_commands/status_command.h"
#include "app/exit_codes.h"
#include "app/settings_script.h"
#include "config_dialog/kalvnccfg_dlg.h"
#include "kalVNCCfg_help.h"
#include "platform/display/headless_testing.h"
#include "project_version.h"
#include "resources/resource.h"
#include "serialization/serialize_header.h"

BEGIN_MESSAGE_MAP(CkalVNCCfgApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

namespace {
// Every common control class the device offers.
constexpr DWORD kAllCommonControlClasses = 0xFF;

// The project's version, and the program version the serialized command
// layouts carry, which a peer checks before reading them.
const char* VersionText() {
  // Static because m_pszVersion keeps the pointer for the life of the program; a local string
  // would be gone on return.
  static const std::string text = std::string("kalVNCCfg (") + kProjectName + ") " + kProjectVersion +
                                  "\ncommand layouts: program version " +
                                  std::to_string(VT_CSerializeHeader::kCurrentProgramVersion) + "\n";
  return text.c_str();
}

// Messages go to standard error so that standard output holds only what --show, --help or
// --version prints.
void SayError(const std::string& message, const char* advice) {
  std::fprintf(stderr, "kalVNCCfg: %s\n", message.c_str());
  if (advice != nullptr) std::fprintf(stderr, "%s\n", advice);
}
}  // namespace

CkalVNCCfgApp::CkalVNCCfgApp() {
  m_bNeedsPerson = TRUE;
  m_pszUsage = kKalVNCCfgHelp;
  m_pszVersion = VersionText();
}

int CkalVNCCfgApp::ProcessArguments(int argc, char** argv) {
  std::string error;
  if (!ParseKalVncCfgOptions(argc, argv, &m_options, &error)) {
    SayError(error, "Nothing was written. See kalVNCCfg --help for the options, keys and values.");
    return kExitUsage;
  }
  if (m_options.help || m_options.version) {
    std::fputs(m_options.help ? m_pszUsage : m_pszVersion, stdout);
    return kExitSaved;
  }
  if (m_options.show) {
    std::string shown;
    if (!PrintShownSettings(&shown, &error)) {
      SayError(error, nullptr);
      return kExitSaveRefused;
    }
    std::fputs(shown.c_str(), stdout);
    // Output is buffered, so a full disk or closed pipe may show only at the flush. Without this
    // check a script could get status 0 for settings that never arrived.
    return std::fflush(stdout) == 0 ? kExitSaved : kExitSaveRefused;
  }
  if (!m_options.Scripted()) return -1;
  if (!ReadScriptedPasswords(m_options.passwordStdin, m_options.viewOnlyPasswordStdin, &m_passwords, &error)) {
    SayError(error, nullptr);
    return kExitUsage;
  }
  // Nobody watches a scripted run: the dialog runs where nothing is shown.
  headless::Start();
  return -1;
}

BOOL CkalVNCCfgApp::InitInstance() {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), kAllCommonControlClasses};
  InitCommonControlsEx(&init);

  CAF_QueryServerStatus status;
  DWORD elapsed = 0;
  if (status.QueryStatus(&elapsed) == 0) {
    if (m_options.Scripted()) {
      // Nobody could answer a message box.
      CString text;
      text.LoadString(IDS_SERVICE_NOT_STARTED);
      SayError(text.ToUtf8(), nullptr);
    } else {
      MessageBoxByStringId(IDS_SERVICE_NOT_STARTED, MB_OK | MB_ICONSTOP, 0);
    }
    m_nExitCode = kExitServiceNotRunning;
    return FALSE;
  }

  CWinApp::InitInstance();
  if (m_options.Scripted()) {
    m_nExitCode = RunScripted();
    return FALSE;
  }
  CkalVNCCfgDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  // OK and Cancel both end the program; the exit status tells them apart.
  m_nExitCode = dialog.DoModal() == IDOK ? kExitSaved : kExitCancelled;
  // The dialog lives on this stack frame, so the pointer must be cleared before it goes out of
  // scope.
  m_pMainWnd = nullptr;
  return FALSE;
}

int CkalVNCCfgApp::RunScripted() {
  // Settings that cannot be read are not edited blind: the dialog would show
  // the defaults in their place.
  std::string error;
  CVncServerSettings stored;
  // Serves as a check only: the loaded values are not used any further here.
  if (!LoadReadableSettings(&stored, &error)) {
    SayError(error, "Nothing was written.");
    return kExitSaveRefused;
  }
  CkalVNCCfgDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  CSettingsScript script(m_options.changes, m_passwords, dialog.GetTitle());
  // Must come after the script has been constructed from the passwords; from here on the
  // application object holds none.
  m_passwords = ScriptedPasswords();
  // DoModal returns only when the dialog has closed, so the script has to be started before it.
  script.Start();
  INT_PTR result = dialog.DoModal();
  script.Finish();
  m_pMainWnd = nullptr;
  switch (script.outcome()) {
    case CSettingsScript::Outcome::kSaved:
      // Saved counts only if the dialog also closed with OK; otherwise the case leaves the switch
      // and ends as not saved, with status 1.
      if (result == IDOK) return kExitSaved;
      break;
    case CSettingsScript::Outcome::kRefused:
      // The advice about order is given only for a key whose rule depends on other keys; for the
      // rest the message stands alone.
      SayError(script.message(), script.refusedKey() != nullptr && script.refusedKey()->ruledByOtherKeys
                                     ? "Keys apply in the order given: set the keys the rule names first."
                                     : nullptr);
      return kExitUsage;
    case CSettingsScript::Outcome::kSaveRefused:
      SayError(script.message(), "Run the command again once the registry takes the save.");
      return kExitSaveRefused;
    case CSettingsScript::Outcome::kNotSet:
      break;
  }
  SayError(script.message().empty() ? "the settings were not saved" : script.message(), nullptr);
  return kExitCancelled;
}

int CkalVNCCfgApp::ExitInstance() { return m_nExitCode; }

int MessageBoxByStringId(UINT stringId, UINT style, UINT helpContextId) {
  CString text;
  text.LoadString(stringId);
  return AfxMessageBox(text, style, helpContextId);
}
