// Saving and loading where the name is not a plain file of its own: other
// kinds of file, links, shared names, folders that may not be changed, and
// error codes from other systems.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "FileChecks.h"
#include "TempDir.h"
#include "TestFields.h"
#ifdef TAMBRIS_POSIX_TESTS
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#endif

using namespace testing_fields;

namespace {

const std::string Saved = "3 3 2\r\n5 5\r\n";

// ---- Error codes --------------------------------------------------------------

// Numbers in the manner of another system, known to the standard library
// only through the portable conditions they correspond to.
class ForeignCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "foreign"; }
    std::string message(int value) const override { return "foreign " + std::to_string(value); }
    std::error_condition default_error_condition(int value) const noexcept override {
        switch (value) {
            case 2:
                return std::errc::no_such_file_or_directory;
            case 5:
                return std::errc::permission_denied;
            case 112:
                return std::errc::no_space_on_device;
            default:
                return {value, *this};
        }
    }
};

TEST(IoErrorText, TakesErrorCodesThroughTheirPortableCondition) {
    const ForeignCategory foreign;
    EXPECT_EQ(life::IoErrorText(std::error_code(2, foreign)), "File not found");
    EXPECT_EQ(life::IoErrorText(std::error_code(5, foreign)), "File access denied");
    EXPECT_EQ(life::IoErrorText(std::error_code(112, foreign)), "Disk full");
    EXPECT_EQ(life::IoErrorText(std::error_code(1392, foreign)), "I/O error 1392");
    EXPECT_EQ(life::IoErrorText(std::make_error_code(std::errc::too_many_files_open)),
              "Too many open files");
}

TEST(SaveField, NamesOutsideAsciiRoundTrip) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    const std::filesystem::path path = dir.Path() / std::filesystem::path(u8"поле ∑.tmb");
    life::SaveField(FieldOf("5 5"), path);
    EXPECT_TRUE(OnlyFileIn(dir.Path(), (const char*)u8"поле ∑.tmb"));
    life::TCellField field;
    life::LoadField(field, path);
    EXPECT_EQ(CellsOf(field), "5 5");
}

#ifdef TAMBRIS_POSIX_TESTS

// ---- Targets that are not plain files -----------------------------------------

struct OddFile {
    const char* name;
    // Makes the odd file in the folder and returns the path to use.
    std::function<std::filesystem::path(const TempDir&)> make;
};

std::filesystem::path MakeFifo(const TempDir& dir) {
    const auto path = dir / "fifo.tmb";
    EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
    return path;
}

std::filesystem::path MakeSocket(const TempDir& dir) {
    const auto path = dir / "socket.tmb";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);  // the name stays
    return path;
}

std::filesystem::path LinkTo(const TempDir& dir, const std::filesystem::path& target) {
    const auto path = dir / "link.tmb";
    std::filesystem::create_symlink(target, path);
    return path;
}

// A device file of our own, beside the others: never the system's, which a
// faulty writer running as root would replace. Only root may make one.
std::filesystem::path MakeZeroDevice(const TempDir& dir) {
    const auto path = dir / "zero.tmb";
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? path : std::filesystem::path();
}

const OddFile OddFiles[] = {
    {"Fifo", MakeFifo},
    {"LinkToFifo", [](const TempDir& d) { return LinkTo(d, MakeFifo(d)); }},
    {"Socket", MakeSocket},
    {"Folder",
     [](const TempDir& d) {
         std::filesystem::create_directory(d / "folder.tmb");
         return d / "folder.tmb";
     }},
    {"Device", MakeZeroDevice},
    {"LinkToDevice",
     [](const TempDir& d) {
         const auto device = MakeZeroDevice(d);
         return device.empty() ? device : LinkTo(d, device);
     }},
};

std::ostream& operator<<(std::ostream& out, const OddFile& file) {
    return out << file.name;
}

struct Identity {
    dev_t device;
    ino_t inode;
    mode_t mode;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, info.st_mode};
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OddTarget : public ::testing::TestWithParam<OddFile> {};

// Refused at once, whether anyone reads the FIFO or not, and nothing changes.
TEST_P(OddTarget, SaveIsRefusedAndTouchesNothing) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    const std::filesystem::path path = GetParam().make(dir);
    if (path.empty()) GTEST_SKIP() << "making a device file needs root";
    const auto names = NamesIn(dir.Path());
    const Identity before = IdentityOf(path);
    const Identity resolved = IdentityOf(std::filesystem::canonical(path));
    EXPECT_EQ(InChild(
                  [&] {
                      return FailsWith([&] { life::SaveField(FieldOf("5 5"), path); },
                                       "File access denied");
                  },
                  false),
              0);
    EXPECT_EQ(IdentityOf(path), before);
    EXPECT_EQ(IdentityOf(std::filesystem::canonical(path)), resolved);
    EXPECT_EQ(NamesIn(dir.Path()), names);
}

// Ends at once with an error instead of waiting for a writer or reading for ever.
TEST_P(OddTarget, LoadIsRefusedAndChangesNothing) {
    RulesGuard rules(4, 5, 6);
    TempDir dir;
    const std::filesystem::path path = GetParam().make(dir);
    if (path.empty()) GTEST_SKIP() << "making a device file needs root";
    EXPECT_EQ(InChild(
                  [&] {
                      life::TCellField field = FieldOf("20 20");
                      const int failed =
                          FailsWith([&] { life::LoadField(field, path); }, "File access denied");
                      return failed || CellsOf(field) != "20 20" || life::BornCount != 6;
                  },
                  false),
              0);
}

// Reading the system's own endless device harms nothing, whatever the reader does.
TEST(LoadField, RefusesALinkToTheSystemsZeroDevice) {
    RulesGuard rules(4, 5, 6);
    TempDir dir;
    const auto path = LinkTo(dir, "/dev/zero");
    EXPECT_EQ(InChild(
                  [&] {
                      life::TCellField field;
                      return FailsWith([&] { life::LoadField(field, path); }, "File access denied");
                  },
                  false),
              0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddTarget, ::testing::ValuesIn(OddFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveField, RefusesAFifoThatHasAReader) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    const auto path = MakeFifo(dir);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(InChild(
                  [&] {
                      return FailsWith([&] { life::SaveField(FieldOf("5 5"), path); },
                                       "File access denied");
                  },
                  false),
              0);
    char byte = 0;
    EXPECT_EQ(read(reader, &byte, 1), 0);  // nothing was written into it
    close(reader);
}

// ---- Standard output ------------------------------------------------------------

TEST(ReplaceFileContents, WritesOurOwnStandardOutputAsTheStreamItIs) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int status = InChild(
        [&] {
            close(pipeEnds[0]);
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[1]);
            return ErrorOf([] { life::ReplaceFileContents("/dev/stdout", "to the pipe\n"); }) ==
                           "no error"
                       ? 0
                       : 1;
        },
        false);
    close(pipeEnds[1]);
    std::string got;
    char buffer[64];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    close(pipeEnds[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "to the pipe\n");
}

// ---- Names and owners -------------------------------------------------------------

TEST(SaveField, AHardLinkedFileKeepsAllItsNames) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    WriteFile(dir / "p.tmb", "an older and much longer content\r\n");
    std::filesystem::create_hard_link(dir / "p.tmb", dir / "other.tmb");
    const Identity before = IdentityOf(dir / "p.tmb");
    life::SaveField(FieldOf("5 5"), dir / "p.tmb");
    EXPECT_EQ(ReadFile(dir / "p.tmb"), Saved);
    EXPECT_EQ(ReadFile(dir / "other.tmb"), Saved);
    EXPECT_EQ(IdentityOf(dir / "p.tmb"), before);
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "p.tmb"), 2u);
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"other.tmb", "p.tmb"}));
}

TEST(SaveField, AWritableFileInAClosedFolderIsWrittenInPlace) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    WriteFile(dir / "p.tmb", "an older and much longer content\r\n");
    std::filesystem::permissions(dir / "p.tmb", std::filesystem::perms(0666));
    const Identity before = IdentityOf(dir / "p.tmb");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0555));
    // As another user when we are root, for whom the folder would be open.
    EXPECT_EQ(InChild(
                  [&] {
                      return FailsWith([&] { life::SaveField(FieldOf("5 5"), dir / "p.tmb"); },
                                       "no error");
                  },
                  true),
              0);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    EXPECT_EQ(ReadFile(dir / "p.tmb"), Saved);
    EXPECT_EQ(IdentityOf(dir / "p.tmb"), before);
    EXPECT_TRUE(OnlyFileIn(dir.Path(), "p.tmb"));
}

// A shared folder with the sticky bit (as /tmp) keeps other users' names:
// their writable files are written in place.
TEST(SaveField, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to save as another user";
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(01777));
    WriteFile(dir / "p.tmb", "an older and much longer content\r\n");
    std::filesystem::permissions(dir / "p.tmb", std::filesystem::perms(0666));
    const Identity before = IdentityOf(dir / "p.tmb");
    EXPECT_EQ(InChild(
                  [&] {
                      return FailsWith([&] { life::SaveField(FieldOf("5 5"), dir / "p.tmb"); },
                                       "no error");
                  },
                  true),
              0);
    EXPECT_EQ(ReadFile(dir / "p.tmb"), Saved);
    EXPECT_EQ(IdentityOf(dir / "p.tmb"), before);
    EXPECT_TRUE(OnlyFileIn(dir.Path(), "p.tmb"));
}

TEST(SaveField, AReplacedFileKeepsItsModeOwnerAndGroup) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    WriteFile(dir / "p.tmb", "old\r\n");
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((dir / "p.tmb").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod((dir / "p.tmb").c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(stat((dir / "p.tmb").c_str(), &before), 0);
    life::SaveField(FieldOf("5 5"), dir / "p.tmb");
    struct stat after {};
    ASSERT_EQ(stat((dir / "p.tmb").c_str(), &after), 0);
    EXPECT_EQ(ReadFile(dir / "p.tmb"), Saved);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced as a whole, never half written
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(OnlyFileIn(dir.Path(), "p.tmb"));
    if (!root) std::cout << "[ note ] owner checked only as itself: not running as root\n";
}

#ifdef __linux__
// An access list that grants one more user, as the kernel stores it.
std::string AccessListForNobody() {
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, ~0u},    // owner: read, write
                             {0x02, 4, 65534},  // one more user: read
                             {0x04, 4, ~0u},    // owning group: read
                             {0x10, 4, ~0u},    // mask: read
                             {0x20, 0, ~0u}};   // others: nothing
    std::string bytes(reinterpret_cast<const char*>(&version), sizeof version);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
}

TEST(SaveField, AReplacedFileKeepsItsAccessList) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    WriteFile(dir / "p.tmb", "old\r\n");
    const std::string list = AccessListForNobody();
    if (setxattr((dir / "p.tmb").c_str(), "system.posix_acl_access", list.data(), list.size(), 0) !=
        0)
        GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
    life::SaveField(FieldOf("5 5"), dir / "p.tmb");
    std::string got(256, '\0');
    const ssize_t size =
        getxattr((dir / "p.tmb").c_str(), "system.posix_acl_access", got.data(), got.size());
    ASSERT_GT(size, 0);
    got.resize(size);
    EXPECT_EQ(got, list);
}
#endif

// ---- Symbolic links ---------------------------------------------------------------

TEST(SaveField, ADanglingLinkCreatesItsTarget) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("sub/second.tmb", dir / "first.tmb");  // relative to its folder
    std::filesystem::create_symlink("made.tmb", dir / "sub" / "second.tmb");
    life::SaveField(FieldOf("5 5"), dir / "first.tmb");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "first.tmb"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "sub" / "second.tmb"));
    EXPECT_EQ(ReadFile(dir / "sub" / "made.tmb"), Saved);
    EXPECT_EQ(NamesIn(dir / "sub"), (std::vector<std::string>{"made.tmb", "second.tmb"}));
}

// ---- Failures part way ----------------------------------------------------------

// A field whose file is some 28 KB: larger than any limit below.
life::TCellField BigField() {
    RulesGuard seed;
    life::RandomSeed = 0;
    life::TCellField field;
    life::RandomField(field);
    return field;
}

// An old content of 6000 bytes, larger than the limit, that the failed save must keep.
std::string OldContent() {
    std::string old = "4 5 6\r\n";
    while (old.size() < 6000) old += "10 " + std::to_string(old.size() % 130 + 3) + "\r\n";
    return old;
}

// Where a file is written in place: a second name, or a closed folder.
struct InPlaceCase {
    const char* name;
    bool closedFolder;
};

const InPlaceCase InPlaceCases[] = {{"HardLinked", false}, {"InAClosedFolder", true}};

std::ostream& operator<<(std::ostream& out, const InPlaceCase& c) {
    return out << c.name;
}

class FailedInPlaceSave : public ::testing::TestWithParam<InPlaceCase> {
  protected:
    // The old file in `folder`, set up for the case; the path to save to.
    std::filesystem::path Prepare(const std::filesystem::path& folder) {
        const auto path = folder / "old.tmb";
        WriteFile(path, OldContent());
        std::filesystem::permissions(path, std::filesystem::perms(0666));
        if (GetParam().closedFolder)
            std::filesystem::permissions(folder, std::filesystem::perms(0555));
        else
            std::filesystem::create_hard_link(path, folder / "other.tmb");
        return path;
    }
    // The save, in a child (as another user for a closed folder), ends with
    // "Disk full" once `limit` (when set) applies; 0 when it does.
    int SaveFails(const std::filesystem::path& path, rlim_t limit) {
        const life::TCellField field = BigField();
        return InChild(
            [&] {
                std::signal(SIGXFSZ, SIG_IGN);
                if (limit) {
                    const rlimit fileSize{limit, limit};
                    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 98;
                }
                return FailsWith([&] { life::SaveField(field, path); }, "Disk full");
            },
            GetParam().closedFolder);
    }
    void ExpectOldContent(const std::filesystem::path& folder) {
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
        EXPECT_EQ(ReadFile(folder / "old.tmb"), OldContent());
        std::vector<std::string> names{"old.tmb"};
        if (!GetParam().closedFolder) {
            EXPECT_EQ(ReadFile(folder / "other.tmb"), OldContent());
            names.push_back("other.tmb");
        }
        EXPECT_EQ(NamesIn(folder), names);
    }
};

// Under a file size limit (ulimit -f) the first bytes would be new and the rest old.
TEST_P(FailedInPlaceSave, UnderAFileSizeLimitLeavesTheOldContent) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    const auto path = Prepare(dir.Path());
    EXPECT_EQ(SaveFails(path, 4096), 0);
    ExpectOldContent(dir.Path());
}

// A full disk: rewriting the old bytes over their own blocks needs no new space.
TEST_P(FailedInPlaceSave, OnAFullDiskLeavesTheOldContent) {
    RulesGuard rules(3, 3, 2);
    TempDir dir;
    const auto disk = dir / "disk";
    std::filesystem::create_directory(disk);
    if (mount("tambris-test", disk.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const auto path = Prepare(disk);
    {
        std::filesystem::permissions(disk, std::filesystem::perms(0755));
        const int filler = open((disk / ".filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
        if (GetParam().closedFolder)
            std::filesystem::permissions(disk, std::filesystem::perms(0555));
    }
    EXPECT_EQ(SaveFails(path, 0), 0);
    std::filesystem::permissions(disk, std::filesystem::perms(0755));
    std::filesystem::remove(disk / ".filler");
    ExpectOldContent(disk);
}

INSTANTIATE_TEST_SUITE_P(Where, FailedInPlaceSave, ::testing::ValuesIn(InPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer dropped before its end leaves the file as it was, wherever it writes.
TEST(FileWriter, WithoutCommitLeavesTheFileAsItWas) {
    TempDir dir;
    WriteFile(dir / "alone.txt", "old\n");
    WriteFile(dir / "linked.txt", "old\n");
    std::filesystem::create_hard_link(dir / "linked.txt", dir / "second.txt");
    for (const char* name : {"alone.txt", "linked.txt", "new.txt"}) {
        life::FileWriter writer(dir / name);
        writer.Write(std::string(100000, 'n'));  // more than it holds back
    }
    EXPECT_EQ(ReadFile(dir / "alone.txt"), "old\n");
    EXPECT_EQ(ReadFile(dir / "linked.txt"), "old\n");
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::vector<std::string>{"alone.txt", "linked.txt", "second.txt"}));
}

TEST(FileWriter, PiecesMakeTheWholeContent) {
    TempDir dir;
    WriteFile(dir / "linked.txt", "an older and much longer content\n");
    std::filesystem::create_hard_link(dir / "linked.txt", dir / "second.txt");
    std::string whole;
    for (const char* name : {"linked.txt", "new.txt"}) {
        life::FileWriter writer(dir / name);
        whole.clear();
        for (int i = 0; i < 20000; ++i) {
            const std::string line = std::to_string(i) + ",1,2,3\n";
            writer.Write(line);
            whole += line;
        }
        writer.Commit();
        EXPECT_EQ(ReadFile(dir / name), whole) << name;
    }
    EXPECT_EQ(ReadFile(dir / "second.txt"), whole);
}

// A file with a second name, much longer than what is saved over it: its
// old bytes are kept aside only as far as they are written over, in a file
// beside it that goes once the save ends, whether it ends well or not.
TEST(FileWriter, InPlaceKeepsNothingBehind) {
    TempDir dir;
    std::string old;
    for (int i = 0; old.size() < 3'000'000; ++i) old += "old line " + std::to_string(i) + "\n";
    WriteFile(dir / "linked.txt", old);
    std::filesystem::create_hard_link(dir / "linked.txt", dir / "second.txt");
    const std::vector<std::string> names{"linked.txt", "second.txt"};
    {
        life::FileWriter writer(dir / "linked.txt");
        writer.Write(std::string(200'000, 'n'));
        EXPECT_EQ(NamesIn(dir.Path()).size(), 3u);  // the old bytes aside
    }
    EXPECT_EQ(ReadFile(dir / "second.txt"), old);
    EXPECT_EQ(NamesIn(dir.Path()), names);
    life::ReplaceFileContents(dir / "linked.txt", "new\n");
    EXPECT_EQ(ReadFile(dir / "second.txt"), "new\n");
    EXPECT_EQ(NamesIn(dir.Path()), names);
}

// Files written together and synced once: nothing is in place before
// Commit(), and a batch dropped before it leaves every file as it was.
TEST(FileBatch, PutsEveryFileInPlaceAtCommitOnly) {
    TempDir dir;
    WriteFile(dir / "a.txt", "old a\n");
    {
        life::FileBatch batch;
        batch.Add(dir / "a.txt", "new a\n");
        batch.Add(dir / "b.txt", "new b\n");
        EXPECT_EQ(ReadFile(dir / "a.txt"), "old a\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
    }
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(dir / "a.txt"), "old a\n");

    life::FileBatch batch;
    for (int i = 0; i < 2000; ++i)  // more than a process may hold open at once
        batch.Add(dir / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
    batch.Add(dir / "a.txt", "new a\n");
    std::filesystem::create_directory(dir / "taken.txt");
    EXPECT_EQ(ErrorOf([&] { batch.Add(dir / "taken.txt", "x"); }), "File access denied");
    EXPECT_TRUE(batch.Commit().empty());
    EXPECT_EQ(ReadFile(dir / "a.txt"), "new a\n");
    EXPECT_EQ(ReadFile(dir / "f1999.txt"), "1999");
    EXPECT_EQ(NamesIn(dir.Path()).size(), 2002u);
}

// A failed write names its file.
TEST(FileWriter, ErrorsNameTheFile) {
    TempDir dir;
    try {
        life::FileWriter writer(dir / "nodir" / "out.csv");
        FAIL() << "no error";
    } catch (const life::FileError& error) {
        EXPECT_STREQ(error.what(), "File not found");
        EXPECT_EQ(error.file, (dir / "nodir" / "out.csv").string());
        EXPECT_EQ(error.errorNumber, ENOENT);
    }
}

// ---- Checked before writing --------------------------------------------------------

TEST(CheckWritable, TellsWhatWritingWouldEndWith) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(ErrorOf([&] { life::CheckWritable(dir / "nodir" / "out.tmb"); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { life::CheckWritable(dir / "file" / "out.tmb"); }), "Not a folder");
    EXPECT_EQ(ErrorOf([&] { life::CheckWritable(dir / "folder"); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { life::CheckWritable(dir / "new.tmb"); }), "no error");
    EXPECT_EQ(ErrorOf([&] { life::CheckWritable(dir / "file"); }), "no error");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"file", "folder"}));
}

#endif  // TAMBRIS_POSIX_TESTS

// ---- Long names ---------------------------------------------------------------------

// Every name the file system takes can be saved, and replaced: the scratch
// file beside it has a short name of its own.
TEST(SaveField, TheLongestNamesCanBeSavedAndReplaced) {
    RulesGuard rules(3, 3, 2);
    std::string cyrillic;
    for (int i = 0; i < 120; ++i) cyrillic += (const char*)u8"ж";
    for (const std::string& name : {std::string(251, 'n') + ".tmb", cyrillic + ".tmb"}) {
        TempDir dir;
        const std::filesystem::path path =
            dir.Path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
        EXPECT_EQ(ErrorOf([&] { life::SaveField(FieldOf("5 5"), path); }), "no error")
            << name.size();
        EXPECT_EQ(ErrorOf([&] { life::SaveField(FieldOf("6 6"), path); }), "no error")
            << name.size();
        life::TCellField field;
        life::LoadField(field, path);
        EXPECT_EQ(CellsOf(field), "6 6");
        EXPECT_TRUE(OnlyFileIn(dir.Path(), path.filename().string()));
    }
}

}  // namespace
