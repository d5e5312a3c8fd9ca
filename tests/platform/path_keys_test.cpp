// Case-insensitive path lookup, wildcard matching and the set-1 key table.
#include <SDL.h>

#include "platform/host/host_keys.h"
#include "platform/host/host_path.h"
#include "platform_fixture.h"

namespace {

class PathTest : public ScratchDir {};

// The mixed-case names on disk match none of the spellings asked for below, so a hit needs the
// case-insensitive search, on a file system that tells case apart.
TEST_F(PathTest, LookupFixesTheCaseOfEachComponent) {
  ASSERT_EQ(mkdir(path("RomS").c_str(), 0755), 0);
  write("RomS/Epr-1234.BIN", "x");
  // Starts at neither result value, so a lookup that failed to set it would show.
  int32_t found = -1;
  EXPECT_EQ(host_path_lookup((dir + "\\roms\\EPR-1234.bin").c_str(), &found),
            dir + "/RomS/Epr-1234.BIN");
  EXPECT_EQ(found, 1);
  // A missing file keeps its own name inside the folder that was found.
  EXPECT_EQ(host_path_lookup((dir + "/ROMS/New.nvr").c_str(), &found), dir + "/RomS/New.nvr");
  EXPECT_EQ(found, 0);
  // Exact names are used as they are; "." and ".." pass through.
  EXPECT_EQ(host_path_lookup((dir + "/RomS/../RomS/Epr-1234.BIN").c_str(), &found),
            dir + "/RomS/../RomS/Epr-1234.BIN");
  EXPECT_EQ(found, 1);
  // Only the separators change here: GCS keeps its case, and no such folder has to exist.
  EXPECT_EQ(host_path_normalize("..\\GCS\\x.gcs"), "../GCS/x.gcs");
  // Opening by the wrong case and backslashes must reach the file written above; its single byte x
  // proves which one was opened.
  FILE* f = host_fopen((dir + "\\ROMS\\epr-1234.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fgetc(f), 'x');
  fclose(f);
}

// Neither name equals b.Txt exactly, so both are candidates. B (66) sorts before b (98) in byte
// order, which makes B.TXT the answer whatever order the folder lists them in.
TEST_F(PathTest, SeveralCaseMatchesPickTheFirstByName) {
  write("b.txt", "1");
  write("B.TXT", "2");
  EXPECT_EQ(host_path_lookup((dir + "/b.Txt").c_str()), dir + "/B.TXT");
}

// A pattern must cover the whole name: in xxaxxb the stars take xx and xx, but a trailing c leaves
// *a*b unmatched. A question mark needs exactly one character, while a star accepts none.
TEST(GlobMatch, Wildcards) {
  struct {
    const char* pattern;
    const char* name;
    int32_t want;
  } cases[] = {{"*.gcs", "PDRIFT.GCS", 1}, {"*.gcs", "pdrift.gcs.bak", 0}, {"a?c", "abc", 1},
               {"a?c", "ac", 0},           {"*", "", 1},                   {"*a*b", "xxaxxb", 1},
               {"*a*b", "xxaxxbc", 0}};
  for (auto& c : cases) EXPECT_EQ(host_glob_match(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
}

TEST(ScanCodes, SpotChecks) {
  struct {
    SDL_Scancode sdl;
    uint8_t want;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},  {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_RETURN, 28},  {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_LSHIFT, 42},  {SDL_SCANCODE_Z, 44},
      {SDL_SCANCODE_LALT, 56},   {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F10, 68},    {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_F12, 88},
      // extended keys share their keypad twin's code
      {SDL_SCANCODE_UP, 72},     {SDL_SCANCODE_KP_8, 72},    {SDL_SCANCODE_LEFT, 75},
      {SDL_SCANCODE_RIGHT, 77},  {SDL_SCANCODE_DOWN, 80},    {SDL_SCANCODE_KP_ENTER, 28},
      // except the right-hand Ctrl and Alt
      {SDL_SCANCODE_RCTRL, 120}, {SDL_SCANCODE_RALT, 121},
      {SDL_SCANCODE_AUDIOPLAY, 0},
  };
  for (auto& c : cases) EXPECT_EQ(host_key_to_set1(c.sdl), c.want) << SDL_GetScancodeName(c.sdl);
  // The values just outside SDL's scancode range give 0, the same answer as a key without a code.
  EXPECT_EQ(host_key_to_set1(-1), 0);
  EXPECT_EQ(host_key_to_set1(SDL_NUM_SCANCODES), 0);
}

}  // namespace
