// Saving and loading where the name is not a plain file of its own: other
// kinds of file, links, shared names, folders that may not be changed, and
// error codes from other systems.
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "FileChecks.h"
#include "TempDir.h"
#include "TestFields.h"
#ifdef TAMBRIS_POSIX_TESTS
#include <fcntl.h>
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

#endif  // TAMBRIS_POSIX_TESTS

}  // namespace
