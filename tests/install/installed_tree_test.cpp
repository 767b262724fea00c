// `cmake --install` into a fresh prefix: what lands there, and the programs
// run from there without the source tree or the build.
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "serialization/serialize_header.h"
#include "tests/install/host_tools.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_state_dir.h"

namespace {

namespace fs = std::filesystem;

// Each name stands for a binary, a manual page and a completion file, so a program added to the
// install must be added here too, or the tree comparison reports its files as unexpected.
const char* const kPrograms[] = {"kalVNCCfg", "reg", "dlgtest"};

// One install serves the whole suite: the static members hold its prefix and its result, and the
// tests run the programs and read the files under that prefix.
class InstalledTree : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "quintara-prefix-XXXXXX").string();
    // mkdtemp writes the generated name over the XXXXXX in pattern itself, so prefix_ can be
    // filled only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    prefix_ = new std::string(pattern);
    // The exit status is not judged here. The result is kept so that SetUp can fail each test with
    // the installer's own output.
    install_ = new ChildResult(
        RunChild(QUINTARA_CMAKE, {"--install", QUINTARA_BUILD_DIR, "--prefix", *prefix_, "--strip"}));
  }
  static void TearDownTestSuite() {
    // The tree is removed first, while prefix_ still holds its path.
    RemoveTree(*prefix_);
    delete prefix_;
    delete install_;
  }
  void SetUp() override { ASSERT_EQ(install_->exitCode, 0) << install_->out << install_->err; }

  static std::string Path(const std::string& relative) { return *prefix_ + "/" + relative; }

  static std::string* prefix_;
  static ChildResult* install_;
};

std::string* InstalledTree::prefix_ = nullptr;
ChildResult* InstalledTree::install_ = nullptr;

// Reads bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names of an ELF file's sections.
std::set<std::string> SectionNames(const std::string& path) {
  const std::string bytes = ReadAll(path);
  std::set<std::string> names;
  // The size is checked before the header is copied. Too short a file, or one without the ELF
  // magic, gives an empty set, which callers must tell apart from a binary that merely lacks a
  // section.
  if (bytes.size() < sizeof(Elf64_Ehdr) || bytes.compare(0, SELFMAG, ELFMAG) != 0) return names;
  Elf64_Ehdr header;
  std::copy_n(bytes.data(), sizeof header, reinterpret_cast<char*>(&header));
  // Copies header number index out of the bytes, stepping by the entry size the file states: with
  // a table at 1000 and entries of 64, index 2 starts at 1128. A header that would run past the
  // end comes back zeroed.
  auto section = [&](size_t index) {
    Elf64_Shdr s{};
    size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof s <= bytes.size()) std::copy_n(bytes.data() + at, sizeof s, reinterpret_cast<char*>(&s));
    return s;
  };
  const Elf64_Shdr strings = section(header.e_shstrndx);
  for (size_t i = 0; i < header.e_shnum; ++i) {
    // sh_name is an offset into the section name table, where names end in a zero byte, so
    // building a string from that position yields just one name.
    size_t at = strings.sh_offset + section(i).sh_name;
    if (at < bytes.size()) names.insert(bytes.c_str() + at);
  }
  return names;
}

// The two sets must be equal, so a missing file and an extra one both fail. Three programs with
// three files each and the five shared files make fourteen paths.
TEST_F(InstalledTree, HoldsTheProgramsTheirPagesAndCompletionsAndNothingElse) {
  const std::string doc = std::string("share/doc/") + QUINTARA_PACKAGE;
  const std::string shared = std::string("share/") + QUINTARA_PACKAGE;
  std::set<std::string> want = {doc + "/README.md", doc + "/copyright", shared + "/kalVNCCfg.rc",
                                shared + "/resource.h", shared + "/kalVNCCfg.ico"};
  for (std::string program : kPrograms) {
    want.insert("bin/" + program);
    want.insert("share/man/man1/" + program + ".1");
    want.insert("share/bash-completion/completions/" + program);
  }
  // No tests, benchmarks, fuzzers, helpers or build tools (rc, helpdoc).
  std::set<std::string> found;
  // Directories are skipped, so an empty one goes unnoticed.
  for (const auto& entry : fs::recursive_directory_iterator(*prefix_))
    if (!entry.is_directory()) found.insert(fs::relative(entry.path(), *prefix_).string());
  EXPECT_EQ(found, want);

  for (std::string program : kPrograms) {
    SCOPED_TRACE(program);
    auto perms = fs::status(Path("bin/" + program)).permissions();
    // The install must leave the programs executable for users other than the owner and group.
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
    // Stripped: no symbol table, no debug information.
    std::set<std::string> sections = SectionNames(Path("bin/" + program));
    // This check gives the next two their meaning: an unreadable file has no sections at all and
    // would pass both of them.
    EXPECT_TRUE(sections.count(".text")) << "not an ELF program";
    EXPECT_FALSE(sections.count(".symtab"));
    EXPECT_FALSE(sections.count(".debug_info"));
  }
}

TEST_F(InstalledTree, EveryProgramSaysItsVersion) {
  const std::string version = std::string(" (Quintara Configuration) ") + QUINTARA_VERSION + "\n";
  // The number comes from the header's constant, so a new layout version needs no edit here. Of
  // the three programs, kalVNCCfg alone prints this line.
  const std::string layouts =
      "command layouts: program version " + std::to_string(VT_CSerializeHeader::kCurrentProgramVersion) + "\n";
  struct Case {
    const char* program;
    std::string want;
  } cases[] = {
      {"kalVNCCfg", "kalVNCCfg" + version + layouts},
      {"reg", "reg" + version},
      {"dlgtest", "dlgtest" + version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    ChildResult run = RunChild(Path(std::string("bin/") + c.program), {"--version"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.want);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(InstalledTree, ProgramsWorkFromThereWithTheirSharedFiles) {
  // The example script opens from the shared folder, its header and icon beside it.
  ChildResult snapshot = RunChild(Path("bin/dlgtest"), {Path(std::string("share/") + QUINTARA_PACKAGE + "/kalVNCCfg.rc"),
                                                        "IDD_KALVNCCFG_DIALOG", "--snapshot"});
  EXPECT_EQ(snapshot.exitCode, 0) << snapshot.err;
  EXPECT_NE(snapshot.out.find("Quintara Configuration"), std::string::npos) << snapshot.out;
  EXPECT_NE(snapshot.out.find("Enable file transfers"), std::string::npos) << snapshot.out;

  // Stays in scope across both reg runs: the second process must read back what the first one
  // stored.
  TempStateDir state;
  ChildResult add = RunChild(Path("bin/reg"), {"add", "HKLM\\Software\\Veltrona\\kalVNCSrv", "/v", "DebugMode",
                                               "/t", "REG_DWORD", "/d", "2", "/f"});
  EXPECT_EQ(add.exitCode, 0) << add.err;
  ChildResult query = RunChild(Path("bin/reg"), {"query", "HKLM\\Software\\Veltrona\\kalVNCSrv", "/v", "DebugMode"});
  EXPECT_EQ(query.exitCode, 0) << query.err;
  // The 2 given in decimal to add comes back in hexadecimal, as 0x2.
  EXPECT_NE(query.out.find("DebugMode    REG_DWORD    0x2"), std::string::npos) << query.out;

  ChildResult help = RunChild(Path("bin/kalVNCCfg"), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // rfind with position 0 can match only at the start, so the usage line has to come first.
  EXPECT_EQ(help.out.rfind("usage: kalVNCCfg", 0), 0u) << help.out;
}

TEST_F(InstalledTree, ManualPagesLintClean) {
  ManLinter linter = FindManLinter();
  if (linter.command.empty()) GTEST_SKIP() << "neither mandoc nor groff is installed (scripts/deps.sh installs mandoc)";
  for (std::string program : kPrograms) {
    SCOPED_TRACE(program);
    // The first element of command is the program and the rest are its fixed arguments; the page
    // goes last.
    std::vector<std::string> args(linter.command.begin() + 1, linter.command.end());
    args.push_back(Path("share/man/man1/" + program + ".1"));
    ChildResult lint = RunChild(linter.command[0], args);
    EXPECT_EQ(lint.exitCode, 0);
    // A linter may print a warning and still exit with 0, so both streams must be empty as well.
    EXPECT_EQ(lint.out + lint.err, "");
  }
}

}  // namespace
