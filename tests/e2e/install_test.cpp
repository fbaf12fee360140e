// `cmake --install` into a scratch prefix: the programs, their manual pages and
// the sysop's documents land there, the pages format cleanly and name every
// option their program's --help names, and every link of the installed
// documents leads to an installed file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "e2e/program_run.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

struct Installed {
  TempDir tmp;
  std::string prefix = tmp.Path("prefix");
  ProgramResult install = RunProgram(tmp.root(), {TW_CMAKE_COMMAND, "--install", TW_BUILD_DIR, "--prefix", prefix},
                                     {}, 120000);
};

const Installed& TheInstall() {
  static const Installed* installed = new Installed;
  return *installed;
}

struct Page {
  const char* program;
  const char* page;  // under share/man
};
constexpr Page kPages[] = {
    {"tarnwick", "man1/tarnwick.1"},
    {"sysman", "man8/sysman.8"},
    {"mkboard", "man1/mkboard.1"},
    {"hostdump", "man1/hostdump.1"},
};

// The names in a --help text's tables: in the first column of every line that
// starts with two blanks, its first word and every word that starts with '-'
// ("  --dir DIR   where..." gives --dir; "  -S, -B  ..." gives -S and -B).
std::vector<std::string> HelpWords(const std::string& help) {
  std::vector<std::string> words;
  std::istringstream lines(help);
  static const std::regex kRow(R"(^  (\S.*?)(?:\s{2,}.*)?$)");
  static const std::regex kWord(R"(-{0,2}[A-Za-z][A-Za-z0-9_-]*)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.size() > 2 && line[2] == ' ') continue;  // a description carried on
    if (!std::regex_match(line, m, kRow)) continue;
    const std::string column = m[1];
    bool first = true;
    for (std::sregex_iterator it(column.begin(), column.end(), kWord), end; it != end; ++it, first = false) {
      if (first || it->str()[0] == '-') words.push_back(it->str());
    }
  }
  return words;
}

// A page's text with roff's escapes of '-' and the zero-width '\&' taken out.
std::string PageText(const std::string& source) {
  std::string out;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\' && i + 1 < source.size() && (source[i + 1] == '-' || source[i + 1] == '&')) {
      if (source[i + 1] == '-') out += '-';
      ++i;
    } else {
      out += source[i];
    }
  }
  return out;
}

TEST(Install, ProgramsPagesAndDocumentsLandUnderThePrefix) {
  const Installed& in = TheInstall();
  ASSERT_EQ(in.install.exitCode, 0) << in.install.out << in.install.err;
  for (const char* file : {"bin/tarnwick", "bin/sysman", "bin/mkboard", "bin/hostdump", "share/doc/tarnwick/README.md",
                           "share/doc/tarnwick/docs/hosting.md", "share/doc/tarnwick/docs/manager.md",
                           "share/doc/tarnwick/examples/guest-demo/tarnwick-guest",
                           "share/doc/tarnwick/examples/guest-demo/tarnwick-guest.socket"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(in.prefix) / file)) << file;
  }
  for (const char* program : {"bin/tarnwick", "bin/sysman", "share/doc/tarnwick/examples/guest-demo/tarnwick-guest"}) {
    EXPECT_TRUE((fs::status(fs::path(in.prefix) / program).permissions() & fs::perms::owner_exec) != fs::perms::none)
        << program;
  }
  // The installed door runs from the prefix.
  ProgramResult version = RunProgram(in.tmp.root(), {in.prefix + "/bin/tarnwick", "--version"}, {});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.out, ::testing::StartsWith("tarnwick "));
}

TEST(Install, EachPageFormatsCleanlyAndNamesEveryOptionOfItsHelp) {
  const Installed& in = TheInstall();
  ASSERT_EQ(in.install.exitCode, 0) << in.install.err;
  for (const Page& p : kPages) {
    SCOPED_TRACE(p.page);
    const std::string path = in.prefix + "/share/man/" + p.page;
    const std::string text = PageText(ReadHostFile(path));
    ASSERT_FALSE(text.empty());
    ProgramResult help = RunProgram(in.tmp.root(), {ProgramPath(p.program), "--help"}, {});
    ASSERT_EQ(help.exitCode, 0);
    const std::vector<std::string> words = HelpWords(help.out);
    EXPECT_THAT(words, ::testing::Contains("--help"));
    for (const std::string& word : words) EXPECT_NE(text.find(word), std::string::npos) << word << " from --help";

    if (HaveProgram("groff")) {
      ProgramResult groff = RunProgram(in.tmp.root(), {"/usr/bin/groff", "-man", "-ww", "-z", path}, {});
      EXPECT_EQ(groff.exitCode, 0);
      EXPECT_EQ(groff.err, "");
    }
    if (HaveProgram("man")) {
      ProgramResult man = RunProgram(in.tmp.root(), {"/usr/bin/man", "--warnings", "-l", path}, {{"MANPAGER", "cat"}});
      EXPECT_EQ(man.exitCode, 0);
      EXPECT_EQ(man.err, "");
      EXPECT_THAT(man.out, ::testing::HasSubstr("NAME"));
    }
  }
}

// A document that points at one that was not installed leaves the sysop with
// a dead end (README's docs/... links, the documents' links to each other).
TEST(Install, EveryLinkOfTheInstalledDocumentsLeadsToAnInstalledFile) {
  const Installed& in = TheInstall();
  ASSERT_EQ(in.install.exitCode, 0) << in.install.err;
  static const std::regex kLink(R"(\]\(([^)#:\s]+)(#[^)]*)?\))");
  int links = 0;
  for (const auto& entry : fs::recursive_directory_iterator(in.prefix + "/share/doc")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".md") continue;
    const std::string text = ReadHostFile(entry.path().string());
    for (std::sregex_iterator m(text.begin(), text.end(), kLink), end; m != end; ++m) {
      ++links;
      const fs::path target = entry.path().parent_path() / (*m)[1].str();
      EXPECT_TRUE(fs::exists(target)) << entry.path() << " links to " << (*m)[1].str();
    }
  }
  EXPECT_GT(links, 0);
}

}  // namespace
}  // namespace tw
