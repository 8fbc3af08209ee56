/*
 * Checks the pattern text format and the file layer around it. FormatPattern writes a rule line
 * "min max born" and then one "column row" line per live cell in storage order, each ended by CR
 * LF, and ParsePattern reads such text back into a Pattern with the three values, the field, a
 * flag for cells that could not be placed and a flag for text without any number. Bad tokens throw
 * life::FileError with "Invalid numeric input" and the line where reading stopped. SaveField and
 * LoadField move patterns to and from files and put the rule values into the globals, and failures
 * carry the texts IoErrorText maps from system error numbers. Tests that change resource limits or
 * permissions run in a child process through InChild, only under TAMBRIS_POSIX_TESTS.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "FileChecks.h"
#ifdef TAMBRIS_POSIX_TESTS
#include <sys/resource.h>
#endif
#include "TempDir.h"
#include "TestFields.h"

using namespace testing_fields;

namespace {

// ---- The writer -------------------------------------------------------------

TEST(FormatPattern, WritesRulesThenCellsInStorageOrderWithCrLf) {
    // The three global values form the first line even for an empty field.
    RulesGuard rules(3, 3, 2);
    EXPECT_EQ(life::FormatPattern(life::TCellField{}), "3 3 2\r\n");
    EXPECT_EQ(life::FormatPattern(FieldOf("11 11, 10 12")), "3 3 2\r\n10 12\r\n11 11\r\n");
    // Column first, then row: 1 135 comes before 60 135 although it was given after it.
    EXPECT_EQ(life::FormatPattern(FieldOf("1 1, 60 135, 1 135")),
              "3 3 2\r\n1 1\r\n1 135\r\n60 135\r\n");

    // Values are written as stored, negative or far beyond six neighbours.
    RulesGuard odd(-7, 0, 2147483647);
    EXPECT_EQ(life::FormatPattern(life::TCellField{}), "-7 0 2147483647\r\n");
}

// ---- The reader -------------------------------------------------------------

struct ReadCase {
    // Text to read and what must come of it: the three rule values, the cells as CellsOf lists
    // them and whether any cell was dropped.
    const char* name;
    std::string text;
    int min, max, born;
    const char* cells;
    bool dropped;
};

class Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reader, ReadsRulesCellsAndDroppedFlag) {
    const ReadCase& t = GetParam();
    const life::Pattern p = life::ParsePattern(t.text);
    EXPECT_EQ(p.continueLifeMin, t.min);
    EXPECT_EQ(p.continueLifeMax, t.max);
    EXPECT_EQ(p.bornCount, t.born);
    EXPECT_EQ(CellsOf(p.field), t.cells);
    EXPECT_EQ(p.droppedCells, t.dropped);
}

// Numbers are read as a stream: a missing rule value is 0, so "4 5" gives born 0 and empty text 0
// 0 0; once a line's values are taken its rest is skipped, so "7\n8 9" makes the cell 7 8 and 9 is
// never read. Hexadecimal takes $, x or 0x in either case, so $3C X87 is 60 135. A pair with both
// coordinates below 1 is ignored silently, one below 1 or beyond 60 by 135 sets the dropped flag,
// and a lone CR does not end a line.
INSTANTIATE_TEST_SUITE_P(
    Corners, Reader,
    ::testing::Values(
        ReadCase{"CrLf", "3 3 2\r\n10 12\r\n11 11\r\n", 3, 3, 2, "10 12, 11 11", false},
        ReadCase{"LfOnly", "3 3 2\n10 12\n11 11\n", 3, 3, 2, "10 12, 11 11", false},
        ReadCase{"NoLastLineEnd", "3 3 2\r\n10 12", 3, 3, 2, "10 12", false},
        ReadCase{"EmptyFile", "", 0, 0, 0, "", false},
        ReadCase{"RulesOnly", "2 3 1", 2, 3, 1, "", false},
        ReadCase{"RulesCutShort", "4 5", 4, 5, 0, "", false},
        ReadCase{"RulesTakenUnchecked", "0 9 7\r\n", 0, 9, 7, "", false},
        ReadCase{"BlankLinesAddNothing", "3 3 2\n\n10 12\n\r\n   \n11 11\n\n\n", 3, 3, 2,
                 "10 12, 11 11", false},
        ReadCase{"NumberOnALaterLine", "3 3 2\n7\n8 9\n10 10\n", 3, 3, 2, "7 8, 10 10", false},
        ReadCase{"RulesOverSeveralLines", "3\n\n3\n2 99 junk\n10 10\n", 3, 3, 2, "10 10", false},
        ReadCase{"RestOfLineSkipped", "3 3 2 junk\n10 10 ?? 5\n", 3, 3, 2, "10 10", false},
        ReadCase{"Hexadecimal", "$3 x3 0X2\n0xA $c\n$3C X87\n", 3, 3, 2, "10 12, 60 135", false},
        ReadCase{"Signs", "+3 -0 -2147483648\n+10 +10\n", 3, 0, -2147483647 - 1, "10 10", false},
        ReadCase{"TabsAndControlCharactersAreBlanks",
                 "3\t3\v2\n\x01"
                 "10\x1f"
                 "10\n",
                 3, 3, 2, "10 10", false},
        ReadCase{"LoneCrIsNotALineEnd", "3 3 2\r10 10\r\n11 11\n", 3, 3, 2, "11 11", false},
        ReadCase{"BeyondTheFieldDropped", "3 3 2\n61 5\n5 136\n60 135\n", 3, 3, 2, "60 135", true},
        ReadCase{"ZeroPairsIgnored", "3 3 2\n0 0\n-1 -5\n10 10\n", 3, 3, 2, "10 10", false},
        ReadCase{"OneCoordinateBelowOneDropped", "3 3 2\n5 0\n0 5\n-3 4\n10 10\n", 3, 3, 2, "10 10",
                 true},
        ReadCase{"LonePairNumberAtEndDropped", "3 3 2\n10", 3, 3, 2, "", true},
        ReadCase{"CellListedTwice", "3 3 2\n10 10\n10 10\n", 3, 3, 2, "10 10", false},
        ReadCase{"TokenOf32Characters", "00000000000000000000000000000003 3 2\n", 3, 3, 2, "",
                 false},
        // Only 32 characters make a number; the rest of the run is the next one.
        ReadCase{"LongerRunSplitsAfter32Characters", "0000000000000000000000000000000045 6\n", 0,
                 45, 6, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each parameter is text that must throw FileError.
class BadNumber : public ::testing::TestWithParam<std::string> {};

TEST_P(BadNumber, IsInvalidNumericInput) {
    try {
        // Reaching this line means the text was accepted.
        life::ParsePattern(GetParam());
        FAIL() << "accepted: " << GetParam();
    } catch (const life::FileError& error) {
        EXPECT_STREQ(error.what(), "Invalid numeric input");
    }
}

// Values beyond the 32-bit int range, a prefix or sign with no digits, two signs, a sign after $,
// a decimal point, a comma and non-ASCII bytes all fail as numbers.
INSTANTIATE_TEST_SUITE_P(Tokens, BadNumber,
                         ::testing::Values("3 3 x\n", "3 3 2\n10 1O\n", "3 3 2\n2147483648 1\n",
                                           "-2147483649 3 2\n", "$80000000 3 2\n",
                                           "99999999999999999999999 1 1\n", "$ 3 2\n", "0x 3 2\n",
                                           "+ 3 2\n", "- 3 2\n", "$-5 3 2\n", "--5 3 2\n",
                                           "3.0 3 2\n", "3 3 2\n10 10\n\xD0\x90 1\n",
                                           "3 3 2\n1,2 3\n"));

// The line where reading stopped travels beside the window's text, which stays as it was.
struct StopCase {
    // Text that fails and the line number the error must carry.
    const char* name;
    const char* text;
    long long line;
};

class StoppedAt : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedAt, NamesTheLineBesideTheText) {
    try {
        life::ParsePattern(GetParam().text);
        FAIL() << "accepted";
    } catch (const life::FileError& error) {
        EXPECT_STREQ(error.what(), "Invalid numeric input");
        EXPECT_EQ(error.line, GetParam().line);
        // Parsing from text names no file, so the file name stays empty.
        EXPECT_EQ(error.file, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StoppedAt,
    ::testing::Values(StopCase{"FirstLine", "3 x 2\r\n10 10\r\n", 1},
                      StopCase{"SecondLine", "3 3 2\n1 0x\n", 2},
                      StopCase{"AfterBlankLines", "3 3 2\r\n\r\n\r\n10 10\r\n11 y\r\n", 5},
                      // The rest of a line is skipped unread, junk or not.
                      StopCase{"AfterSkippedJunk", "3 3 2 junk\n10 10 junk\nz 1\n", 3},
                      // A number may stand on a later line than the one before it.
                      StopCase{"RuleValueOnALaterLine", "3 3\n\n2\n1 q\n", 4},
                      StopCase{"LoneCarriageReturns", "3 3 2\r10 10\r\n$g 1\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Long runs of blanks and long skipped rests of lines, across the reader's
// blocks and buffer refills: the lines are still counted one by one.
TEST(ReadPattern, CountsLinesThroughLongBlankRunsAndSkippedRests) {
    // Each blank line is 64 bytes, so 3000 of them come to 192000 bytes.
    const std::string blanks = std::string(63, ' ') + "\n";
    std::string manyBlankLines;
    for (int i = 0; i < 3000; ++i) manyBlankLines += blanks;  // about three buffers
    const struct {
        std::string text;
        long long line;
    } cases[] = {
        {"3 3 2\n" + manyBlankLines + "1 q\n", 3002},
        {"3 3 2\n" + std::string(200000, ' ') + "\t\r\n\n 1 q\n", 4},
        {"3 3 2\n1 1 " + std::string(300000, '0') + "\n2 2\n$z 1\n", 4},
        {"3 3\n" + std::string(70000, '\n') + "2\n1 w\n", 70003},
        {std::string(65535, ' ') + "3 3 z", 1},
    };
    for (const auto& c : cases) {
        try {
            life::ParsePattern(c.text);
            // ADD_FAILURE lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted, " << c.line;
        } catch (const life::FileError& error) {
            EXPECT_EQ(error.line, c.line);
        }
    }
    // The 100000 zeros after 10 12 are the skipped rest of that line and add no cell.
    const life::Pattern p = life::ParsePattern("3 3 2\n" + manyBlankLines + "10 12 " +
                                               std::string(100000, '0') + "\n11 11\n");
    EXPECT_EQ(p.field, FieldOf("10 12, 11 11"));
}

// A UTF-8 byte-order mark before the first number: the same file without it.
TEST(ReadPattern, ReadsAFileWithAByteOrderMarkAsTheSameWithout) {
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string& text :
         std::initializer_list<std::string>{"3 3 2\r\n10 12\r\n11 11\r\n", "2 4 1", "", "\r\n",
                                            "0 9 7\n61 5\n", "\n\n3 3 2\n1 1\n"}) {
        // Every member of the Pattern must match, noRuleLine included, so the mark adds no line
        // and no number.
        const life::Pattern plain = life::ParsePattern(text),
                            marked = life::ParsePattern(mark + text);
        EXPECT_EQ(marked.continueLifeMin, plain.continueLifeMin) << text;
        EXPECT_EQ(marked.continueLifeMax, plain.continueLifeMax) << text;
        EXPECT_EQ(marked.bornCount, plain.bornCount) << text;
        EXPECT_EQ(marked.field, plain.field) << text;
        EXPECT_EQ(marked.droppedCells, plain.droppedCells) << text;
        EXPECT_EQ(marked.noRuleLine, plain.noRuleLine) << text;
    }
    // Errors name the same lines.
    for (const std::string& text :
         std::initializer_list<std::string>{"3 x 2\n", "3 3 2\n\n1 q\n"}) {
        // Zero means no error was caught; EXPECT_NE then requires that the plain text did fail.
        long long plain = 0, marked = 0;
        try {
            life::ParsePattern(text);
        } catch (const life::FileError& error) {
            plain = error.line;
        }
        try {
            life::ParsePattern(mark + text);
        } catch (const life::FileError& error) {
            marked = error.line;
        }
        EXPECT_NE(plain, 0) << text;
        EXPECT_EQ(marked, plain) << text;
    }
    // Only the whole mark, only at the start: anything else is a bad number.
    for (const std::string& text : std::initializer_list<std::string>{"\xEF\xBB"
                                                                      "3 3 2\n",
                                                                      "\xEF"
                                                                      "3 3 2\n",
                                                                      " \xEF\xBB\xBF"
                                                                      "3 3 2\n",
                                                                      "3 3 2\n\xEF\xBB\xBF"
                                                                      "1 1\n",
                                                                      mark + mark + "3 3 2\n"})
        EXPECT_THROW(life::ParsePattern(text), life::FileError) << text;

    // From a file, as the window opens it.
    RulesGuard rules;
    TempDir dir;
    // The file on disk starts with the mark, and LoadField must read it as the unmarked text.
    WriteFile(dir / "marked.tmb", mark + "2 4 1\r\n10 12\r\n");
    life::TCellField loaded;
    // LoadField's result carries droppedCells, while the rule values land in the three globals
    // checked below.
    EXPECT_FALSE(life::LoadField(loaded, dir / "marked.tmb").droppedCells);
    EXPECT_EQ(loaded, FieldOf("10 12"));
    EXPECT_EQ(life::ContinueLifeMin, 2);
    EXPECT_EQ(life::ContinueLifeMax, 4);
    EXPECT_EQ(life::BornCount, 1);
}

// Nothing but blanks reads as rules 0 0 0; the batch tool warns of it.
TEST(ReadPattern, TellsOfAFileWithoutARuleLine) {
    // A hundred NUL bytes read as blanks too, like the control characters in the reader cases.
    for (const std::string& text :
         {std::string(), std::string(100, '\0'), std::string("\r\n \t\n")})
        EXPECT_TRUE(life::ParsePattern(text).noRuleLine) << text.size();
    // Any number at all makes a rule line, even a single value or 0 0 0 after blank lines.
    for (const char* text : {"0 0 0\r\n", "3", "\n\n3 3 2\r\n"})
        EXPECT_FALSE(life::ParsePattern(text).noRuleLine) << text;
}

// ---- Files ------------------------------------------------------------------

TEST(SaveField, RoundTripsThroughLoadField) {
    RulesGuard rules(2, 4, 1);
    TempDir dir;
    const life::TCellField saved = FieldOf("1 1, 2 3, 59 100, 60 135");
    life::SaveField(saved, dir / "p.tmb");
    // The saved text has the same form FormatPattern writes, cells in storage order.
    EXPECT_EQ(ReadFile(dir / "p.tmb"), "2 4 1\r\n1 1\r\n2 3\r\n59 100\r\n60 135\r\n");

    // Globals set to 6 and a field holding 30 30 make it visible that loading replaces both.
    life::ContinueLifeMin = life::ContinueLifeMax = life::BornCount = 6;
    life::TCellField loaded = FieldOf("30 30");
    EXPECT_FALSE(life::LoadField(loaded, dir / "p.tmb").droppedCells);
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(life::ContinueLifeMin, 2);
    EXPECT_EQ(life::ContinueLifeMax, 4);
    EXPECT_EQ(life::BornCount, 1);
}

TEST(SaveField, ReplacesAFileKeepingItsPermissionsAndLeavesNoScratchFile) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    // The old content is longer than the new, so any leftover tail would show in the read below.
    WriteFile(dir / "p.tmb", "a much longer old content than the new one\r\n");
    std::filesystem::permissions(dir / "p.tmb", std::filesystem::perms(0640));
    life::SaveField(FieldOf("5 5"), dir / "p.tmb");
    EXPECT_EQ(ReadFile(dir / "p.tmb"), "3 3 2\r\n5 5\r\n");
    // Permissions 0640 must survive the replace.
    EXPECT_EQ(std::filesystem::status(dir / "p.tmb").permissions(), std::filesystem::perms(0640));
    // No scratch file may remain beside the saved one.
    EXPECT_TRUE(OnlyFileIn(dir.Path(), "p.tmb"));
}

TEST(SaveField, WritesThroughASymbolicLink) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    WriteFile(dir / "real.tmb", "old");
    std::filesystem::create_symlink(dir / "real.tmb", dir / "link.tmb");
    life::SaveField(FieldOf("5 5"), dir / "link.tmb");
    // The link stays a link and the text lands in its target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tmb"));
    EXPECT_EQ(ReadFile(dir / "real.tmb"), "3 3 2\r\n5 5\r\n");
}

TEST(SaveField, FailuresLeaveTheOldFileIntact) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    const std::string old = "3 3 2\r\n7 7\r\n";
    WriteFile(dir / "p.tmb", old);
    life::TCellField full;
    full.bytes.fill(1);  // some 70 KB of text

    // A path through a missing folder gives File not found and a folder as target File access
    // denied; the folder is removed afterwards so that OnlyFileIn below finds p.tmb alone.
    EXPECT_EQ(ErrorOf([&] { life::SaveField(full, dir / "missing" / "p.tmb"); }), "File not found");
    std::filesystem::create_directory(dir / "folder.tmb");
    EXPECT_EQ(ErrorOf([&] { life::SaveField(full, dir / "folder.tmb"); }), "File access denied");
    std::filesystem::remove(dir / "folder.tmb");

#ifdef TAMBRIS_POSIX_TESTS
    // Runs the save in a child process through InChild with its flag set, turning the expected
    // message into exit status 0.
    const auto SavedAsAnotherUserFails = [&] {
        return InChild(
                   [&] {
                       return ErrorOf([&] { life::SaveField(full, dir / "p.tmb"); }) ==
                                      "File access denied"
                                  ? 0
                                  : 1;
                   },
                   true) == 0;
    };

    // No room: the file may not grow past a few bytes.
    EXPECT_EQ(InChild(
                  [&] {
                      // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE fails with an error
                      // instead of killing the child; 1000 bytes is far below the size of the full
                      // field's text.
                      std::signal(SIGXFSZ, SIG_IGN);
                      rlimit limit{1000, 1000};
                      setrlimit(RLIMIT_FSIZE, &limit);
                      return ErrorOf([&] { life::SaveField(full, dir / "p.tmb"); }) == "Disk full"
                                 ? 0
                                 : 1;
                  },
                  false),
              0);
    // After the failed save the old content is all still there and no scratch file is left.
    EXPECT_EQ(ReadFile(dir / "p.tmb"), old);
    EXPECT_TRUE(OnlyFileIn(dir.Path(), "p.tmb"));

    // A read-only file stays refused, as overwriting it in place would be.
    std::filesystem::permissions(dir / "p.tmb", std::filesystem::perms(0444));
    EXPECT_TRUE(SavedAsAnotherUserFails());
    EXPECT_EQ(ReadFile(dir / "p.tmb"), old);
#endif
}

// A failed load keeps the field and the rule values exactly as they were.
struct LoadFailure {
    // A name, a function that prepares the failing path inside the temporary folder, and the
    // message expected.
    const char* name;
    std::function<std::filesystem::path(const TempDir&)> make;
    const char* message;
};

class FailedLoad : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(FailedLoad, ReportsTheErrorAndChangesNothing) {
    // Rule values 4 5 6 and the cells 20 20 and 21 21 are the state that must survive the failed
    // load.
    RulesGuard rules(4, 5, 6);
    TempDir dir;
    const std::filesystem::path path = GetParam().make(dir);
    life::TCellField field = FieldOf("20 20, 21 21");
    EXPECT_EQ(ErrorOf([&] { life::LoadField(field, path); }), GetParam().message);
    EXPECT_EQ(CellsOf(field), "20 20, 21 21");
    EXPECT_EQ(life::ContinueLifeMin, 4);
    EXPECT_EQ(life::ContinueLifeMax, 5);
    EXPECT_EQ(life::BornCount, 6);
}

// BadNumberAfterGoodCells shows that cells read before the bad token do not reach the field, and a
// 300-character name gives Invalid filename.
INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoad,
    ::testing::Values(
        LoadFailure{"Missing", [](const TempDir& d) { return d / "none.tmb"; }, "File not found"},
        LoadFailure{"Folder",
                    [](const TempDir& d) {
                        std::filesystem::create_directory(d / "f.tmb");
                        return d / "f.tmb";
                    },
                    "File access denied"},
        LoadFailure{"NameTooLong", [](const TempDir& d) { return d / std::string(300, 'a'); },
                    "Invalid filename"},
        LoadFailure{"BadNumberInFirstLine",
                    [](const TempDir& d) {
                        WriteFile(d / "p.tmb", "1 2 z\r\n10 10\r\n");
                        return d / "p.tmb";
                    },
                    "Invalid numeric input"},
        LoadFailure{"BadNumberAfterGoodCells",
                    [](const TempDir& d) {
                        WriteFile(d / "p.tmb", "1 2 3\r\n10 10\r\n11 11\r\n12 1x2\r\n13 13\r\n");
                        return d / "p.tmb";
                    },
                    "Invalid numeric input"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef TAMBRIS_POSIX_TESTS
TEST(LoadField, ReportsTooManyOpenFilesAndNoPermission) {
    TempDir dir;
    WriteFile(dir / "p.tmb", "3 3 2\r\n");
    EXPECT_EQ(InChild(
                  [&] {
                      // Only three descriptors are allowed, all already open, so opening the
                      // pattern file fails with Too many open files.
                      rlimit limit{3, 3};  // standard input, output and error only
                      setrlimit(RLIMIT_NOFILE, &limit);
                      life::TCellField field;
                      return ErrorOf([&] { life::LoadField(field, dir / "p.tmb"); }) ==
                                     "Too many open files"
                                 ? 0
                                 : 1;
                  },
                  false),
              0);
    // With no permissions at all the read is tried in a child with InChild's flag set, and must be
    // refused.
    std::filesystem::permissions(dir / "p.tmb", std::filesystem::perms::none);
    EXPECT_EQ(InChild(
                  [&] {
                      life::TCellField field;
                      return ErrorOf([&] { life::LoadField(field, dir / "p.tmb"); }) ==
                                     "File access denied"
                                 ? 0
                                 : 1;
                  },
                  true),
              0);
}

#endif

TEST(LoadField, StartsFromAClearedFieldAndReportsDroppedCells) {
    RulesGuard rules;
    TempDir dir;
    // 61 5 lies beyond column 60 and is dropped, while 10 10 loads.
    WriteFile(dir / "p.tmb", "2 3 1\n61 5\n10 10\n");
    life::TCellField field = FieldOf("30 30");
    EXPECT_TRUE(life::LoadField(field, dir / "p.tmb").droppedCells);
    // 30 30 is gone: loading begins from an empty field.
    EXPECT_EQ(CellsOf(field), "10 10");
    EXPECT_EQ(life::BornCount, 1);
}

struct ErrnoCase {
    int error;
    const char* text;
};

// Each system error number and the text the user sees; a number without a text of its own gives
// "I/O error" and the number, so 1 << 20 gives "I/O error 1048576".
TEST(IoErrorText, MapsSystemErrorsToTheUsersTexts) {
    const ErrnoCase cases[] = {
        {ENOENT, "File not found"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EISDIR, "File access denied"},
        {EROFS, "File access denied"},
        {ENXIO, "File access denied"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {ENOSPC, "Disk full"},
        {EFBIG, "Disk full"},
        {ENAMETOOLONG, "Invalid filename"},
        {EINVAL, "Invalid filename"},
        {EIO, "Input/output error"},
        {ENOTDIR, "Not a folder"},
        {EBADF, "File not open"},
        {ELOOP, "Too many levels of symbolic links"},
        {EPIPE, "Broken pipe: nothing reads the output"},
        {1 << 20, "I/O error 1048576"},
    };
    for (const auto& c : cases) EXPECT_EQ(life::IoErrorText(c.error), c.text) << c.error;
#ifdef EDQUOT
    // EDQUOT exists only on some systems, so it is checked only where it is defined.
    EXPECT_EQ(life::IoErrorText(EDQUOT), "Disk full");
#endif
}

}  // namespace
