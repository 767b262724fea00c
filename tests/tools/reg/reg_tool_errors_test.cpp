// The reg tool's failures: exit code 1, one line on standard error that names
// the key, value or file and the problem, and nothing changed.
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/winreg.h"
#include "tests/platform/registry/registry_test_util.h"
#include "tests/tools/reg/reg_tool_fixture.h"

namespace {

// Runs the reg tool as a child process in situations where it has to refuse: wrong arguments,
// missing names, bad import files, a damaged or read-only store, and questions nobody can answer.
// Most tests walk a table of arguments together with the pieces of text that the one error line
// must mention, then read the registry or the files to see that they are as before.
// AnswerOnTerminal covers the other side: it gives the tool a pseudo-terminal, where it may ask,
// and supplies the reply.
TEST_F(RegTool, HelpAndUsageErrors) {
  for (const char* help : {"/?", "--help", "-?"}) {
    ChildResult r = Reg({help});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("reg query"), std::string::npos);
    // Every key in the help is quoted, so an example survives a shell.
    EXPECT_NE(r.out.find("reg query 'HKLM\\Software\\Veltrona\\kalVNCSrv'"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" KEY "), std::string::npos) << r.out;
  }
  // Help asked for after a verb is a success as well, and describes that verb's value types.
  ChildResult r = Reg({"add", "/?"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("REG_MULTI_SZ"), std::string::npos);

  // The cases sit at the edges of what is accepted: 4294967296 is one more than a DWORD holds,
  // "0x" is a prefix without digits, and "123" leaves half a byte over. HKLM\A\\B has an empty
  // name between its two backslashes.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {{}, {"verb", "reg /?"}},
      {{"list"}, {"\"list\""}},
      {{"query"}, {"key name"}},
      {{"query", "HKLM", "extra"}, {"too many"}},
      {{"query", "HKXX\\Software"}, {"HKXX\\Software", "HKLM"}},
      // What a shell leaves of an unquoted HKLM\Software\Veltrona, and slashes for backslashes.
      {{"query", "HKLMSoftwareVeltrona"}, {"HKLMSoftwareVeltrona", "quote", "'HKLM\\Software\\Veltrona'"}},
      {{"add", "HKEY_LOCAL_MACHINESoftware"}, {"backslashes", "quote"}},
      {{"query", "hklm/Software/Veltrona"}, {"slashes", "quote"}},
      {{"query", "HKLM\\A\\\\B"}, {"HKLM\\A\\\\B", "empty"}},
      {{"query", "HKLM", "/t", "REG_SZ"}, {"/t", "query"}},
      {{"query", "HKLM", "/q"}, {"/q"}},
      {{"add", "HKLM\\X", "/v"}, {"/v", "value name"}},
      {{"add", "HKLM\\X", "/v", "a", "/ve"}, {"/ve"}},
      {{"add", "HKLM\\X", "/t", "REG_FOO"}, {"REG_FOO"}},
      {{"add", "HKLM\\X", "/v", "a", "/t", "REG_DWORD", "/d", "4294967296"}, {"4294967296", "REG_DWORD"}},
      {{"add", "HKLM\\X", "/v", "a", "/t", "REG_DWORD", "/d", "-1"}, {"\"-1\""}},
      {{"add", "HKLM\\X", "/v", "a", "/t", "REG_QWORD", "/d", "0x"}, {"REG_QWORD"}},
      {{"add", "HKLM\\X", "/v", "a", "/t", "REG_BINARY", "/d", "123"}, {"\"123\"", "pairs"}},
      {{"add", "HKLM\\X", "/v", "a", "/t", "REG_BINARY", "/d", "zz"}, {"\"zz\""}},
      {{"export", "HKLM"}, {"file name"}},
      {{"import"}, {"file name"}},
  };
  for (const Case& c : cases) {
    // Prints the arguments of the failing case, as the assertion itself sits in a loop.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ExpectOneLineError(Reg(c.args), c.mentions);
  }
  // None of those created anything.
  EXPECT_TRUE(SubKeyNames(HKEY_LOCAL_MACHINE).empty());
}

TEST_F(RegTool, MissingKeysValuesAndFiles) {
  // The key itself is needed, not the handle. It gives the later cases a real key that lacks the
  // value asked for.
  RegCloseKey(MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Here"));
  // The arguments use the short HKLM, while the errors are expected to give the full root name. /f
  // skips the question, but it does not allow a root to be deleted or hide that a key is missing.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {{"query", "HKLM\\Software\\Nowhere"}, {"HKEY_LOCAL_MACHINE\\Software\\Nowhere", "not found"}},
      {{"query", "HKLM\\Software\\Here", "/v", "Nope"}, {"\"Nope\"", "HKEY_LOCAL_MACHINE\\Software\\Here", "not found"}},
      {{"query", "HKLM\\Software", "/v", "Nope", "/s"}, {"\"Nope\"", "not found"}},
      {{"delete", "HKLM\\Software\\Nowhere", "/f"}, {"HKEY_LOCAL_MACHINE\\Software\\Nowhere", "not found"}},
      {{"delete", "HKLM\\Software\\Here", "/v", "Nope", "/f"}, {"\"Nope\"", "not found"}},
      {{"delete", "HKLM", "/f"}, {"HKEY_LOCAL_MACHINE", "root"}},
      {{"export", "HKLM\\Software\\Nowhere", "/tmp/never-written.reg"}, {"Nowhere", "not found"}},
      {{"export", "HKLM\\Software\\Here", "/nonexistent-dir/out.reg"}, {"/nonexistent-dir/out.reg"}},
      {{"import", "/nonexistent-dir/in.reg"}, {"/nonexistent-dir/in.reg", "No such file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ExpectOneLineError(Reg(c.args), c.mentions);
  }
  // access gives 0 when the file exists. An export whose key is missing must not leave an empty
  // file behind.
  EXPECT_NE(access("/tmp/never-written.reg", F_OK), 0);
}

TEST_F(RegTool, WithoutATerminalNothingIsOverwrittenOrDeletedUnasked) {
  // The handle stays open across the runs of the tool, and the reads below go through it to see
  // what the child process changed.
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Keep");
  SetDword(key, u"V", 1);
  const std::string file = File("keep.reg");
  Write(file, "precious");

  // "yes" waits on standard input, but that is not a terminal, so the tool must not take it for an
  // answer and has to ask for /f instead.
  ExpectOneLineError(Reg({"add", "HKLM\\Software\\Keep", "/v", "V", "/t", "REG_DWORD", "/d", "2"}, "yes\n"),
                     {"\"V\"", "exists", "/f"});
  ExpectOneLineError(Reg({"delete", "HKLM\\Software\\Keep", "/v", "V"}, "yes\n"), {"\"V\"", "/f"});
  ExpectOneLineError(Reg({"delete", "HKLM\\Software\\Keep", "/va"}), {"HKEY_LOCAL_MACHINE\\Software\\Keep", "/f"});
  ExpectOneLineError(Reg({"delete", "HKLM\\Software\\Keep"}), {"HKEY_LOCAL_MACHINE\\Software\\Keep", "/f"});
  // Export uses /y for its confirmation where add and delete use /f, and the message has to name
  // the right one.
  ExpectOneLineError(Reg({"export", "HKLM\\Software\\Keep", file}), {file, "exists", "/y"});
  DWORD v = 0;
  EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(Read(file), "precious");

  // A new value needs no confirmation; /f overwrites.
  Ok({"add", "HKLM\\Software\\Keep", "/v", "W", "/t", "REG_DWORD", "/d", "3"});
  Ok({"add", "HKLM\\Software\\Keep", "/v", "V", "/t", "REG_DWORD", "/d", "2", "/f"});
  EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  RegCloseKey(key);
}

TEST_F(RegTool, BadImportFilesChangeNothing) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Stay");
  SetDword(key, u"V", 1);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> mentions;
  } cases[] = {
      {"header.reg", "Windows Registry Editor 4\r\n", {"header.reg", "line 1", "first line"}},
      {"syntax.reg",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Stay]\r\n\"V\"=dword:2\r\n\"W\"=hex:0g\r\n",
       {"syntax.reg", "line 5", "\"0g\""}},
      {"root.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Stay]\r\n\"V\"=dword:2\r\n[HKEY_NOWHERE\\X]\r\n",
       {"root.reg", "line 5", "HKEY_NOWHERE"}},
      {"deleteroot.reg", "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_LOCAL_MACHINE]\r\n",
       {"deleteroot.reg", "line 3", "root"}},
      {"odd.reg", std::string("\xFF\xFEW\x00x", 5), {"odd.reg", "odd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(File(c.name), c.bytes);
    ExpectOneLineError(Reg({"import", File(c.name)}), c.mentions);
  }
  DWORD v = 0;
  EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  // Software is the only key under the root, so no file left one of its own there.
  EXPECT_EQ(SubKeyNames(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Software"});
  RegCloseKey(key);
}

TEST_F(RegTool, DamagedRegistryIsNamedAndLeftAlone) {
  const std::string db = File("registry.db");
  Write(db, "not a database at all");
  platform_test::CloseRegistry();
  // Reading and writing verbs are both tried, because neither may treat the damaged file as an
  // empty registry.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"query", "HKLM"}, {"add", "HKLM\\X", "/v", "a", "/d", "b", "/f"},
        {"delete", "HKLM\\X", "/f"}, {"export", "HKLM", File("out.reg")}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    ExpectOneLineError(Reg(args), {db, "not a registry database"});
  }
  // The bytes are as they were: the file was not replaced by a new database, so its owner can
  // still try to recover it.
  EXPECT_EQ(Read(db), "not a database at all");
  EXPECT_NE(access(File("out.reg").c_str(), F_OK), 0);
}

TEST_F(RegTool, ReadOnlyStateDirectoryRefusesChanges) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\RO");
  SetDword(key, u"V", 7);
  RegCloseKey(key);
  platform_test::CloseRegistry();
  // A directory with mode 0500 lets in its owner alone. When the test runs as root, the directory
  // and the database are therefore handed to uid 65534, or the child could not even read.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir_.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(File("registry.db").c_str(), 65534, 65534), 0);
  }
  // Reading and entering are allowed, creating and removing files are not.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
  ChildOptions options;
  // Root is not held back by permission bits, so the tool has to run as an ordinary user for the
  // mode to have an effect.
  options.asUnprivileged = true;
  ChildResult read = RunChild(BinaryDir() + "/reg", {"query", "HKLM\\Software\\RO", "/v", "V"}, options);
  if (!read.skipped.empty()) {
    // The mode is restored before skipping as well, since GTEST_SKIP returns and the line at the
    // end is not reached.
    chmod(dir_.path().c_str(), 0700);
    GTEST_SKIP() << read.skipped;
  }
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(read.out.find("V    REG_DWORD    0x7"), std::string::npos) << read.out;
  ChildResult write = RunChild(BinaryDir() + "/reg", {"add", "HKLM\\Software\\RO", "/v", "V", "/d", "x", "/f"}, options);
  ExpectOneLineError(write, {"HKEY_LOCAL_MACHINE\\Software\\RO", "read-only"});
  // Makes the directory writable again; without that an ordinary user could not remove the files
  // in it.
  chmod(dir_.path().c_str(), 0700);
}

// Runs reg on a pseudo-terminal, answers its question, and returns all it
// wrote; expects the exit code `wantExit`.
std::string AnswerOnTerminal(const std::vector<std::string>& args, const std::string& answer, int wantExit = 0) {
  std::string program = BinaryDir() + "/reg";
  // execv wants pointers to char that may be written to, hence data() on a local string here and
  // the const_cast below. The strings outlive the call, so the pointers stay valid.
  std::vector<char*> argv{program.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  int master = -1;
  // The child gets the terminal as its standard input, output and error, so the tool finds someone
  // to ask. The parent reads and writes the other end through master.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    // Reached when execv fails. _exit leaves without running the test program's exit handlers or
    // flushing its buffers a second time, and 127 differs from the exit codes expected here.
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  std::string output;
  bool answered = false;
  while (true) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;  // bounded: a hung tool fails the test
    char buffer[256];
    ssize_t n = read(master, buffer, sizeof buffer);
    // On Linux, reading the master fails with an error once the child has closed its side, so an
    // error counts as the end just like 0.
    if (n <= 0) break;  // the tool ended
    output.append(buffer, static_cast<size_t>(n));
    // Searches all output so far, not the last piece, because the question may be split over two
    // reads. The flag makes sure the answer is sent once, although the text stays in output.
    if (!answered && output.find("(Yes/No)? ") != std::string::npos) {
      EXPECT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
      answered = true;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Closed after the child has ended; closing the master earlier would hang up the terminal under
  // the running tool.
  close(master);
  // A tool that finished without asking fails here, even if its exit code is the expected one.
  EXPECT_TRUE(answered) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == wantExit) << output;
  return output;
}

TEST_F(RegTool, OnATerminalItAsksFirst) {
  HKEY key = MustCreate(HKEY_LOCAL_MACHINE, u"Software\\Ask");
  SetDword(key, u"V", 1);
  const std::vector<std::string> add = {"add", "HKLM\\Software\\Ask", "/v", "V", "/t", "REG_DWORD", "/d", "2"};
  // "n" and the end of input (Ctrl+D) cancel: nothing changes and the exit code says so.
  for (const char* refusal : {"n\n", "\x04"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(refusal)));
    // "\x04" works because the terminal turns that byte, typed at the start of a line, into an end
    // of input; the tool does not receive it as a character.
    std::string out = AnswerOnTerminal(add, refusal, 1);
    EXPECT_NE(out.find("Value \"V\" exists, overwrite (Yes/No)? "), std::string::npos) << out;
    EXPECT_NE(out.find("cancelled"), std::string::npos) << out;
    DWORD v = 0;
    EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
  }
  std::string out = AnswerOnTerminal({"delete", "HKLM\\Software\\Ask", "/v", "V"}, "no\n", 1);
  EXPECT_NE(out.find("cancelled"), std::string::npos) << out;
  const std::string file = File("ask.reg");
  Write(file, "keep");
  out = AnswerOnTerminal({"export", "HKLM\\Software\\Ask", file}, "n\n", 1);
  EXPECT_NE(out.find("cancelled"), std::string::npos) << out;
  EXPECT_EQ(Read(file), "keep");
  DWORD v = 0;

  // The helper insists on a question, and add asks when the value exists. This run therefore also
  // shows that the refused delete above kept V.
  out = AnswerOnTerminal(add, "yes\n");
  EXPECT_NE(out.find("completed successfully"), std::string::npos) << out;
  EXPECT_EQ(GetDword(key, u"V", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);

  out = AnswerOnTerminal({"delete", "HKLM\\Software\\Ask"}, "y\n");
  EXPECT_NE(out.find("Permanently delete the registry key HKEY_LOCAL_MACHINE\\Software\\Ask (Yes/No)? "),
            std::string::npos)
      << out;
  // The key was opened before another process deleted it. The old handle must report the deletion,
  // not an old value or a missing one.
  EXPECT_EQ(GetDword(key, u"V", &v), ERROR_KEY_DELETED);
  // A handle to a deleted key still has to be closed.
  RegCloseKey(key);
}

}  // namespace
