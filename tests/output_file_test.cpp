// Files the player names for the game to write (--record, --export): a new name or a plain
// file is written, a link is followed to its plain file, and nothing else at the name (a
// pipe, a device, a folder, a socket, a link to nothing) is ever replaced.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/match_tape.h"
#include "app/output_file.h"

namespace fs = std::filesystem;

namespace tdx {
namespace {

struct OutputFile : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tdx_output_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(OutputFile, OnlyNewNamesAndPlainFilesAreWritten) {
  std::ofstream(Path("plain.tdxr")) << "an older recording";
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  fs::create_directory(Path("folder"));
  fs::create_symlink(Path("plain.tdxr"), Path("to-plain"));
  fs::create_symlink(Path("nothing-here"), Path("to-nothing"));
  fs::create_symlink(Path("pipe"), Path("to-pipe"));
  fs::create_symlink("/dev/null", Path("to-device"));
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = Path("socket");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  const struct {
    std::string name;
    std::string writesTo;  // "" refused
    std::string says;
  } cases[] = {
      {"new.tdxr", Path("new.tdxr"), ""},
      {"plain.tdxr", Path("plain.tdxr"), ""},
      {"to-plain", fs::canonical(Path("plain.tdxr")).string(), ""},
      {"pipe", "", "pipe is a named pipe, not a file the game may write"},
      {"folder", "", "folder is a folder"},
      {"socket", "", "socket is a socket"},
      {"to-device", "", "to-device links to /dev/null, which is a device"},
      {"to-pipe", "", "which is a named pipe"},
      {"to-nothing", "", "to-nothing links to a file that does not exist: " + Path("nothing-here")},
  };
  for (const auto& c : cases) {
    std::string resolved, error;
    const bool ok = ResolveOutputFile(Path(c.name), resolved, error);
    EXPECT_EQ(ok, !c.writesTo.empty()) << c.name << ": " << error;
    if (ok) {
      EXPECT_EQ(resolved, c.writesTo) << c.name;
    } else {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
      EXPECT_EQ(error.rfind(Path(c.name), 0), 0u) << "names the path: " << error;
    }
  }
  ::close(sock);
}

// Between the start of a recording and its end, something else may be put at its name: it
// is still not replaced, and the recording says why it was not written.
TEST_F(OutputFile, ARecordingNeverReplacesWhatAppearedAtItsName) {
  TapeHeader header;
  header.version = "1.0.0";
  header.snapshot = {1, 2, 3};
  TapeWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(Path("late.tdxr"), header, error)) << error;
  TapeFrame f;
  f.now = f.end = 1;
  writer.Add(f);
  ASSERT_EQ(::mkfifo(Path("late.tdxr").c_str(), 0644), 0);
  EXPECT_FALSE(writer.Finish(error));
  EXPECT_NE(error.find("is a named pipe"), std::string::npos) << error;
  struct stat st {};
  ASSERT_EQ(::lstat(Path("late.tdxr").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string(), "late.tdxr") << "a temporary was left";
  }
}

}  // namespace
}  // namespace tdx
