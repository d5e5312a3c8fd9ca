// Settings-file semantics (private-profile INI) and the file helpers.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/host/host_ini.h"
#include "file_limit.h"
#include "platform_fixture.h"

namespace {

const char* const SAMPLE =
    "; settings\n"
    "[General]\n"
    "  Speed = 12abc  \n"
    "name=\"quoted value\"\n"
    "single='x'\n"
    "half=\"open\n"
    "empty=\n"
    "neg=  -42\n"
    "rate=1.5e3x\n"
    "dup=1\n"
    ";hidden=1\n"
    "\n"
    "[general]\n"
    "dup=2\n"
    "[ Other ]\n"
    "key = value ; not a comment\n";

class IniTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    file_init();
    write("VELDRANE.INI", SAMPLE);
    ASSERT_GT(file_ini_set_path(path("VELDRANE.INI").c_str()), 0);
  }
};

TEST_F(IniTest, ReadsFollowProfileRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"general", "speed", "7", "12abc"},           // case-insensitive, trimmed
      {"GENERAL", "NAME", "", "quoted value"},      // one pair of quotes stripped
      {"general", "single", "", "x"},               // single quotes too
      {"general", "half", "", "\"open"},            // unmatched quote kept
      {"general", "empty", "dflt", ""},             // present but empty: not the default
      {"general", "missing", "dflt", "dflt"},       // missing key
      {"nosuch", "speed", "dflt", "dflt"},          // missing section
      {"general", "hidden", "d", "d"},              // commented-out key
      {"general", "dup", "", "1"},                  // the first matching section wins
      {"other", "key", "", "value ; not a comment"},  // ';' only starts a comment line
      {"general", "missing", "  padded  ", "padded"},  // the default is trimmed too
  };
  for (const Case& c : cases)
    EXPECT_STREQ(file_ini_read_string(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
}

TEST_F(IniTest, NumbersConvertLikeTheCRuntime) {
  EXPECT_EQ(file_ini_read_int("general", "speed", 7), 12);
  EXPECT_EQ(file_ini_read_int("general", "missing", 7), 7);
  EXPECT_EQ(file_ini_read_int("general", "missing", -3), -3);
  EXPECT_EQ(file_ini_read_int("general", "neg", 0), -42);
  EXPECT_EQ(file_ini_read_int("general", "name", 5), 0);  // no digits
  EXPECT_EQ(file_ini_read_int("general", "empty", 5), 0);
  EXPECT_FLOAT_EQ(file_ini_read_float("general", "rate", 0.0f), 1500.0f);
  EXPECT_FLOAT_EQ(file_ini_read_float("general", "missing", 2.25f), 2.25f);
}

TEST_F(IniTest, DefaultMayBeTheSharedBuffer) {
  file_ini_read_string("general", "single", "");
  EXPECT_STREQ(file_ini_read_string("general", "missing", file_ini_value), "x");
}

TEST_F(IniTest, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
  EXPECT_EQ(file_ini_write_int("GENERAL", "SPEED", 5), 1);
  EXPECT_EQ(read("VELDRANE.INI"), SAMPLE);  // written back once, by the flush
  EXPECT_EQ(file_ini_flush(), 1);
  std::string want = SAMPLE;
  want.replace(want.find("  Speed = 12abc  "), strlen("  Speed = 12abc  "), "SPEED=5");
  EXPECT_EQ(read("VELDRANE.INI"), want);
  EXPECT_EQ(file_ini_read_int("general", "speed", 0), 5);
}

TEST_F(IniTest, NewKeyGoesToTheEndOfItsSection) {
  file_ini_write_string("general", "added", "yes");
  file_ini_flush();
  std::string want = SAMPLE;
  want.insert(want.find(";hidden=1\n") + strlen(";hidden=1\n"), "added=yes\n");
  EXPECT_EQ(read("VELDRANE.INI"), want);
}

TEST_F(IniTest, NewSectionIsAppendedAndFloatsPrintShort) {
  file_ini_write_float("sound", "gain", 0.5f);
  file_ini_flush();
  EXPECT_EQ(read("VELDRANE.INI"), std::string(SAMPLE) + "[sound]\ngain=0.5\n");
}

TEST_F(IniTest, RemovingAKeyKeepsTheRest) {
  host_ini_write(file_ini_path, "other", "key", nullptr);
  std::string want = SAMPLE;
  want.erase(want.find("key = value"));
  EXPECT_EQ(read("VELDRANE.INI"), want);
}

TEST_F(IniTest, MissingFileIsCreatedAndCrlfFilesStayCrlf) {
  file_ini_set_path(path("NEW.INI").c_str());
  EXPECT_STREQ(file_ini_read_string("window", "lastgcs", "select"), "select");
  EXPECT_EQ(file_ini_write_string("window", "lastgcs", "pdrift"), 1);
  EXPECT_EQ(read("NEW.INI"), "<missing>");

  write("DOS.INI", "[a]\r\nx=1\r\n");
  file_ini_set_path(path("DOS.INI").c_str());  // another file: the first is written back
  EXPECT_EQ(read("NEW.INI"), "[window]\nlastgcs=pdrift\n");
  file_ini_write_int("a", "y", 2);
  file_ini_write_int("b", "z", 3);
  file_ini_flush();
  EXPECT_EQ(read("DOS.INI"), "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
}

TEST_F(IniTest, WritesNeedAPathAndAWritableFolder) {
  file_init();
  EXPECT_EQ(file_ini_write_int("a", "b", 1), 0);
  file_ini_set_path((dir + "/nofolder/X.INI").c_str());
  EXPECT_EQ(file_ini_write_int("a", "b", 1), 1);
  EXPECT_STREQ(file_ini_read_string("a", "b", "d"), "1");  // held until written back
  // The write-back fails, and says so.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(file_ini_flush(), 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("Cannot write the settings file " + dir + "/nofolder/X.INI: ", 0), 0u) << out;
  EXPECT_EQ(err, out);
}

// Line ends of every kind: LF, CR LF, and a CR alone (old Macintosh editors); a
// CR-only file keeps its line ends when written back.
TEST_F(IniTest, CarriageReturnsAloneEndLines) {
  write("MAC.INI", "[general]\rspeed=3\r[paths]\rroms=R\\\r");
  file_ini_set_path(path("MAC.INI").c_str());
  EXPECT_EQ(file_ini_read_int("general", "speed", 0), 3);
  EXPECT_STREQ(file_ini_read_string("paths", "roms", ""), "R\\");
  file_ini_write_int("general", "speed", 4);
  file_ini_write_int("general", "new", 1);
  file_ini_flush();
  EXPECT_EQ(read("MAC.INI"), "[general]\rspeed=4\rnew=1\r[paths]\rroms=R\\\r");

  write("MIX.INI", "[a]\r\nx=1\ry=2\nz=3");  // a bare CR inside a CR LF file
  file_ini_set_path(path("MIX.INI").c_str());
  EXPECT_EQ(file_ini_read_int("a", "y", 0), 2);
  EXPECT_EQ(file_ini_read_int("a", "z", 0), 3);
}

// The file is read once and written once, however many keys a run reads and writes;
// a file changed on disk while nothing waits to be written is read again.
TEST_F(IniTest, ReadOnceWrittenOnce) {
  for (int i = 0; i < 100; i++) file_ini_read_int("general", "speed", 0);
  write("VELDRANE.INI", "[general]\nspeed=77\n");  // edited behind the program's back
  EXPECT_EQ(file_ini_read_int("general", "speed", 0), 12);  // the copy in memory
  file_ini_set_path(path("VELDRANE.INI").c_str());
  EXPECT_EQ(file_ini_read_int("general", "speed", 0), 77);  // read again
  struct stat before;
  ASSERT_EQ(stat(path("VELDRANE.INI").c_str(), &before), 0);
  for (int i = 0; i < 46; i++) file_ini_write_int("general", "speed", i);
  struct stat after;
  ASSERT_EQ(stat(path("VELDRANE.INI").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced yet
  EXPECT_EQ(file_ini_flush(), 1);
  EXPECT_EQ(read("VELDRANE.INI"), "[general]\nspeed=45\n");
  struct stat flushed;
  ASSERT_EQ(stat(path("VELDRANE.INI").c_str(), &flushed), 0);
  EXPECT_NE(flushed.st_ino, before.st_ino);  // replaced whole
  EXPECT_EQ(file_ini_flush(), 1);            // nothing waiting: nothing written
  struct stat again;
  ASSERT_EQ(stat(path("VELDRANE.INI").c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, flushed.st_ino);
}

TEST_F(IniTest, RelativePathIsMadeAbsolute) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  file_ini_set_path("VELDRANE.INI");
  ASSERT_EQ(chdir(old), 0);
  char real[4096];
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(std::string(file_ini_path), std::string(real) + "/VELDRANE.INI");
  EXPECT_EQ(file_ini_read_int("general", "speed", 0), 12);
}

TEST(FileHelpers, NamePart) {
  EXPECT_STREQ(file_name_part("..\\GCS\\pdrift.gcs"), "pdrift.gcs");
  EXPECT_STREQ(file_name_part("a/b\\c"), "c");
  EXPECT_STREQ(file_name_part("plain"), "plain");
  EXPECT_STREQ(file_name_part("dir/"), "");
}

class FileTest : public ScratchDir {};

TEST_F(FileTest, LittleEndianWordsAndShortReads) {
  FILE* f = file_open(path("W.BIN").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_write_u32(0x12345678u, f), 0x12345678);
  EXPECT_EQ(file_write(" ", 1, f), 1u);
  file_close(f);
  EXPECT_EQ(read("W.BIN"), std::string("\x78\x56\x34\x12 ", 5));
  f = file_open(path("w.bin").c_str(), "rb");  // found in another case
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_read_u32(f), 0x12345678u);
  EXPECT_EQ(file_read_u32(f), 0x20u);  // one byte left: the rest reads as 0
  EXPECT_EQ(file_read_u32(f), 0u);     // nothing left
  file_close(f);
  EXPECT_EQ(file_open(path("none.bin").c_str(), "r"), nullptr);
}

TEST_F(FileTest, ExistsAndForEach) {
  ASSERT_EQ(mkdir(path("GCS").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("GCS/sub.gcs").c_str(), 0755), 0);  // a folder: skipped
  write("GCS/PDrift.GCS", "");
  write("GCS/alpha.gcs", "");
  write("GCS/readme.txt", "");
  int32_t out = 7;
  EXPECT_EQ(file_exists((dir + "\\gcs\\pdrift.gcs").c_str()), 1);
  EXPECT_EQ(file_exists_ex((dir + "/GCS").c_str(), 0, &out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(file_exists((dir + "/GCS/none.gcs").c_str()), 0);

  std::vector<std::string> seen;
  std::string pattern = dir + "\\gcs\\*.GCS";
  file_for_each(pattern.c_str(), 0,
                [](const char* p, int32_t attrib, void* user) {
                  EXPECT_EQ(attrib, 0);
                  static_cast<std::vector<std::string>*>(user)->push_back(p);
                },
                &seen);
  std::vector<std::string> want = {dir + "\\gcs\\PDrift.GCS", dir + "\\gcs\\alpha.gcs"};
  EXPECT_EQ(seen, want);
}

TEST_F(FileTest, ReplaceKeepsModeAndLeavesNothingBehind) {
  write("x.bin", "old");
  ASSERT_EQ(chmod(path("x.bin").c_str(), 0640), 0);
  // A link where a predictable temporary file would go must not be written through.
  write("victim", "victim");
  std::filesystem::create_symlink(path("victim"), path("x.bin.tmp"));
  EXPECT_EQ(file_replace(path("X.BIN").c_str(), "new!", 4), 0);  // found in another case
  EXPECT_EQ(read("x.bin"), "new!");
  EXPECT_EQ(read("victim"), "victim");
  struct stat st;
  ASSERT_EQ(stat(path("x.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new file gets the usual mode less the process's mask.
  mode_t old_mask = umask(022);
  EXPECT_EQ(file_replace(path("new.bin").c_str(), "n", 1), 0);
  umask(old_mask);
  ASSERT_EQ(stat(path("new.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4);
}

TEST_F(FileTest, FailedReplaceKeepsTheOldFileWhole) {
  write("x.bin", "old");
  std::string big(200000, 'b');
  {
    FileSizeLimit full(4096);  // the disk fills up part-way
    EXPECT_EQ(file_replace(path("x.bin").c_str(), big.data(), big.size()), -1);
  }
  EXPECT_EQ(read("x.bin"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // No folder to write into: refused, nothing created.
  EXPECT_EQ(file_replace(path("none/x.bin").c_str(), "a", 1), -1);
}

// A new file of its own, never over anything: the same bytes count as done, any
// other entry of that name (in any case, a link included) stays as it is, and a
// link on the way to the folder is not followed.
TEST_F(FileTest, CreateNewNeverReplacesNorFollowsLinks) {
  EXPECT_EQ(file_create_new(dir.c_str(), "dump.bin", "abc", 3), FILE_NEW_CREATED);
  EXPECT_EQ(read("dump.bin"), "abc");
  EXPECT_EQ(file_create_new(dir.c_str(), "dump.bin", "abc", 3), FILE_NEW_SAME);
  EXPECT_EQ(file_create_new(dir.c_str(), "DUMP.BIN", "xyz", 3), FILE_NEW_EXISTS);
  EXPECT_EQ(read("dump.bin"), "abc");
  write("victim", "victim");
  std::filesystem::create_symlink(path("victim"), path("link.bin"));
  EXPECT_EQ(file_create_new(dir.c_str(), "link.bin", "victim", 6), FILE_NEW_EXISTS);  // not read through
  EXPECT_EQ(file_create_new(dir.c_str(), "link.bin", "new", 3), FILE_NEW_EXISTS);
  EXPECT_EQ(read("victim"), "victim");
  ASSERT_EQ(mkdir(path("real").c_str(), 0755), 0);
  std::filesystem::create_directory_symlink(path("real"), path("folder_link"));
  errno = 0;
  EXPECT_EQ(file_create_new(path("folder_link").c_str(), "x.bin", "x", 1), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(file_create_new((dir + "\\FOLDER_LINK\\").c_str(), "x.bin", "x", 1), -1);
  EXPECT_FALSE(std::filesystem::exists(path("real/x.bin")));
  EXPECT_EQ(file_create_new((dir + "\\REAL\\").c_str(), "x.bin", "x", 1), FILE_NEW_CREATED);
  EXPECT_EQ(read("real/x.bin"), "x");
  EXPECT_EQ(file_create_new(path("missing").c_str(), "x.bin", "x", 1), -1);
  // Only the files named above: no temporary file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 5);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("real")), {}), 1);
}

TEST_F(FileTest, MissingSaveFoldersAreMade) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(file_make_folder(".\\saves\\game\\"), 0);  // inside the program's folder: the whole way
  EXPECT_TRUE(std::filesystem::is_directory("saves/game"));
  EXPECT_EQ(file_make_folder("SAVES/GAME/"), 0);  // found in another case
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("saves"), {}), 1);
  ASSERT_EQ(chdir(old), 0);
  // Elsewhere only the last folder, under a parent that exists.
  EXPECT_EQ(file_make_folder((dir + "/one/").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path("one")));
  EXPECT_EQ(file_make_folder((dir + "/two/three/").c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(path("two")));
  write("file", "x");
  EXPECT_EQ(file_make_folder(path("file").c_str()), -1);
}

// Only the program's own marked temporary files are left-overs: a user's backup and
// another program's (or an older build's) ".NAME.XXXXXX" stay, and so do a marked
// name that a save still holds, a link and a folder. A marked file of two links (the
// new file of file_create_new is its other name) goes, and the new file stays.
TEST_F(FileTest, StaleTemporariesAreOnlyTheProgramsOwn) {
  const char* removed[] = {".game.ram.veldrane-tmp-Ab12Cd", ".VELDRANE.INI.veldrane-tmp-zz99ZZ"};
  const char* kept[] = {
      ".VELDRANE.INI.backup", ".outrun.ram.before", ".LOFFIRE.NVR.v2copy",  // the user's own
      ".notes.txt.a1b2c3", ".game.ram.Ab12Cd",  // another program's, or an older build's
      ".game.ram.veldrane-tmp-abc",             // no six-letter tail
      "game.ram.veldrane-tmp-Ab12Cd",           // no leading dot
      ".busy.ram.veldrane-tmp-L0cked",          // a save still running
  };
  for (const char* f : removed) write(f, "partial");
  for (const char* f : kept) write(f, "keep");
  write("dump.bin", "whole");
  ASSERT_EQ(link(path("dump.bin").c_str(), path(".dump.bin.veldrane-tmp-Tw0Lnk").c_str()), 0);
  std::filesystem::create_symlink(path("dump.bin"), path(".link.ram.veldrane-tmp-Sym123"));
  ASSERT_EQ(mkdir(path(".dir.ram.veldrane-tmp-Fold3r").c_str(), 0755), 0);
  int busy = open(path(".busy.ram.veldrane-tmp-L0cked").c_str(), O_RDONLY);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(flock(busy, LOCK_EX), 0);
  EXPECT_EQ(file_remove_stale_temporaries(dir.c_str()), 3);
  for (const char* f : removed) EXPECT_EQ(read(f), "<missing>") << f;
  for (const char* f : kept) EXPECT_EQ(read(f), "keep") << f;
  EXPECT_EQ(read(".dump.bin.veldrane-tmp-Tw0Lnk"), "<missing>");
  EXPECT_EQ(read("dump.bin"), "whole");
  EXPECT_TRUE(std::filesystem::is_symlink(path(".link.ram.veldrane-tmp-Sym123")));
  EXPECT_TRUE(std::filesystem::is_directory(path(".dir.ram.veldrane-tmp-Fold3r")));
  close(busy);
  EXPECT_EQ(file_remove_stale_temporaries(dir.c_str()), 1);  // no longer held
}

namespace {

// Runs fn in a child process and returns its exit status.
template <class Fn>
int in_child(Fn fn) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string hook_folder;  // the folder the neighbour cleans up
int hook_stage = -1;      // the moment it does
int neighbour_removed = -1;

// Another instance starting while this one saves: its start-up clean-up, in a
// process of its own, at the chosen moment of the save.
void neighbour_cleans_up(int32_t stage, const char*) {
  if (stage == hook_stage)
    neighbour_removed = in_child([] { return file_remove_stale_temporaries(hook_folder.c_str()); });
}

}  // namespace

// A second instance's clean-up at either moment of a save in progress (its temporary
// file just created; written and about to be renamed or linked) removes nothing: the
// save ends with its file whole and leaves nothing behind.
TEST_F(FileTest, SaveInProgressSurvivesAnotherInstancesCleanUp) {
  hook_folder = dir;
  file_save_hook = neighbour_cleans_up;
  for (int stage : {int(FILE_SAVE_CREATED), int(FILE_SAVE_WRITTEN)}) {
    SCOPED_TRACE(stage);
    hook_stage = stage;
    write("x.bin", "old");
    neighbour_removed = -1;
    errno = 0;
    EXPECT_EQ(file_replace(path("x.bin").c_str(), "new", 3), 0) << strerror(errno);
    EXPECT_EQ(neighbour_removed, 0);
    EXPECT_EQ(read("x.bin"), "new");
    neighbour_removed = -1;
    EXPECT_EQ(file_create_new(dir.c_str(), ("dump" + std::to_string(stage)).c_str(), "d", 1), FILE_NEW_CREATED);
    EXPECT_EQ(neighbour_removed, 0);
  }
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".veldrane-tmp-"), std::string::npos) << e.path();
  file_save_hook = nullptr;
}

// A save killed once its temporary file is written leaves that file under the
// program's mark: the next start's clean-up removes it, and the old file is whole.
TEST_F(FileTest, TemporaryOfAKilledSaveIsRemovedAtTheNextStart) {
  write("x.bin", "old");
  std::string target = path("x.bin");
  int code = in_child([&] {
    file_save_hook = [](int32_t stage, const char*) {
      if (stage == FILE_SAVE_WRITTEN) _exit(7);  // killed before the rename
    };
    return file_replace(target.c_str(), "new", 3);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
  EXPECT_EQ(file_remove_stale_temporaries(dir.c_str()), 1);
  EXPECT_EQ(read("x.bin"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(FileTest, SpecialFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // opening it for reading would wait for a writer
  ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
  write("small", "12345");
  std::vector<uint8_t> out;
  for (const char* name : {"fifo", "folder", "missing"}) {
    EXPECT_EQ(file_open_regular(path(name).c_str()), nullptr) << name;
    EXPECT_EQ(file_read_regular(path(name).c_str(), 100, out), FILE_READ_OPEN) << name;
  }
  EXPECT_EQ(file_open(path("fifo").c_str(), "r"), nullptr);
  EXPECT_EQ(file_read_regular(path("small").c_str(), 5, out), 0);
  EXPECT_EQ(out.size(), 5u);
  EXPECT_EQ(file_read_regular(path("small").c_str(), 4, out), FILE_READ_SIZE);
  EXPECT_TRUE(out.empty());
}

}  // namespace
