// Shell contract cases: permanent deletion of trees without crossing a link, deletion to the
// recycle bin with the item found whole there, and shortcut files read back.
#include "contracts/ShellContract.h"

#include "core/Text.h"
#include "platform/ports/ShellLinkFile.h"

namespace kestrover::testing {

std::optional<std::string> FindInFreedesktopTrash(FileSystemPort& files, std::string_view trash,
                                                  std::string_view originalPath) {
    const std::string original(originalPath);
    const std::size_t last = original.find_last_of('\\');
    // With no backslash, or only a leading one, there is no folder name to pair with the item, so
    // nothing can match.
    if (last == std::string::npos || last == 0) return std::nullopt;
    // last is above zero here, so last - 1 cannot wrap. Example: "C:\s\tree" gives last 4 and
    // before 2, so the suffix is "\s\tree", which becomes "/s/tree".
    const std::size_t before = original.find_last_of('\\', last - 1);
    std::string suffix = original.substr(before == std::string::npos ? 0 : before);
    for (char& c : suffix) {
        // Trash info files write Path with forward slashes, so the suffix must use them to
        // compare.
        if (c == '\\') c = '/';
    }

    const std::string info = std::string(trash) + "\\info";
    Result<std::vector<FileEntry>> entries = files.FindFiles(info + "\\*.trashinfo");
    if (!entries) return std::nullopt;
    for (const FileEntry& entry : *entries) {
        Result<std::vector<std::uint8_t>> bytes = files.ReadFile(info + "\\" + entry.name);
        if (!bytes) continue;
        // Each line is right-trimmed first, so trailing characters that TrimRight drops do not
        // spoil the ends_with test.
        for (const std::string& line : Split(std::string(bytes->begin(), bytes->end()), '\n')) {
            std::string text = TrimRight(line);
            // The suffix starts with a slash, so "/x/s/tree" matches "/s/tree" but "/x/as/tree"
            // does not.
            if (!text.starts_with("Path=") || !text.ends_with(suffix)) continue;
            // 10 is the length of ".trashinfo", which the FindFiles pattern guarantees:
            // "tree.trashinfo" gives "tree".
            const std::string name = entry.name.substr(0, entry.name.size() - 10);
            return std::string(trash) + "\\files\\" + name;
        }
    }
    return std::nullopt;
}

::testing::AssertionResult ShellContract::Write(std::string_view path, std::string_view text) {
    // Returns a failure carrying the port's error description when the file cannot be created.
    Result<std::unique_ptr<FileWriter>> writer = Files().CreateFile(path);
    if (!writer) {
        return ::testing::AssertionFailure() << "CreateFile(" << path
                                             << "): " << writer.error().Describe();
    }
    Status written = (*writer)->Write(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Close runs even when Write failed, so the writer is closed either way; a write or close
    // failure is reported without detail.
    Status closed = (*writer)->Close();
    if (!written || !closed) return ::testing::AssertionFailure() << "write " << path;
    return ::testing::AssertionSuccess();
}

std::string ShellContract::Read(std::string_view path) {
    Result<std::vector<std::uint8_t>> bytes = Files().ReadFile(path);
    // A sentinel string instead of an assertion, so a comparison at the caller shows a readable
    // mismatch.
    if (!bytes) return "<missing>";
    return std::string(bytes->begin(), bytes->end());
}

bool ShellContract::Exists(std::string_view path) {
    // True for a file or a folder, so one check covers both kinds of deleted item.
    return Files().FileExists(path) || Files().DirectoryExists(path);
}

// --- Permanent deletion -----------------------------------------------------------------------

TEST_P(ShellContract, PermanentDeletionRemovesAFileOrAWholeTree) {
    ASSERT_TRUE(Write(Path("single.txt"), "x"));
    ASSERT_TRUE(Files().CreateDirectory(Path("tree")).ok());
    ASSERT_TRUE(Files().CreateDirectory(Path("tree\\sub")).ok());
    ASSERT_TRUE(Files().CreateDirectory(Path("tree\\sub\\empty")).ok());
    ASSERT_TRUE(Write(Path("tree\\a.txt"), "a"));
    ASSERT_TRUE(Write(Path("tree\\sub\\b.txt"), "b"));
    ASSERT_TRUE(Write(Path("tree\\sub\\locked.txt"), "r"));
    // A read-only file deep in the tree checks that permanent deletion removes it too.
    ASSERT_TRUE(Files().SetAttributes(Path("tree\\sub\\locked.txt"), FileAttribute::ReadOnly).ok());

    for (const char* item : {"single.txt", "tree"}) {
        Status deleted = Shell().DeleteItem(Path(item), ShellDeletion::Permanent);
        ASSERT_TRUE(deleted.ok()) << item << ": " << deleted.error().Describe();
        EXPECT_FALSE(Exists(Path(item))) << item;
    }
    // After both deletions the scratch folder must hold nothing at all.
    Result<std::vector<FileEntry>> left = Files().FindFiles(Path("*"));
    ASSERT_TRUE(left.ok());
    EXPECT_TRUE(left->empty());
}

TEST_P(ShellContract, PermanentDeletionNeverCrossesALink) {
    ASSERT_TRUE(Files().CreateDirectory(Path("outside")).ok());
    ASSERT_TRUE(Write(Path("outside\\kept.txt"), "kept"));
    ASSERT_TRUE(Files().CreateDirectory(Path("tree")).ok());
    ASSERT_TRUE(Write(Path("tree\\a.txt"), "a"));
    // Both links must exist before any deletion; if either cannot be made, the case is skipped.
    if (!Harness().MakeFolderLink(Path("tree\\link"), Path("outside")) ||
        !Harness().MakeFolderLink(Path("top link"), Path("outside"))) {
        GTEST_SKIP() << "no folder links on this platform";
    }

    Status deleted = Shell().DeleteItem(Path("tree"), ShellDeletion::Permanent);
    ASSERT_TRUE(deleted.ok()) << deleted.error().Describe();
    EXPECT_FALSE(Exists(Path("tree")));
    // A link given itself goes alone too.
    deleted = Shell().DeleteItem(Path("top link"), ShellDeletion::Permanent);
    ASSERT_TRUE(deleted.ok()) << deleted.error().Describe();
    EXPECT_FALSE(Exists(Path("top link")));
    // kept.txt surviving both deletions shows that neither one followed a link into outside.
    EXPECT_EQ(Read(Path("outside\\kept.txt")), "kept");
}

TEST_P(ShellContract, DeletingNothingIsNotFound) {
    // Both deletion modes must report NotFound for a missing path, not success.
    for (ShellDeletion how : {ShellDeletion::Permanent, ShellDeletion::RecycleBin}) {
        Status deleted = Shell().DeleteItem(Path("missing.txt"), how);
        ASSERT_FALSE(deleted.ok());
        EXPECT_EQ(deleted.code(), ErrorCode::NotFound);
    }
}

// --- Recycle bin ------------------------------------------------------------------------------

TEST_P(ShellContract, RecycleBinTakesTheItemWhole) {
    ASSERT_TRUE(Write(Path("single.txt"), "one"));
    ASSERT_TRUE(Files().CreateDirectory(Path("tree")).ok());
    ASSERT_TRUE(Files().CreateDirectory(Path("tree\\sub")).ok());
    ASSERT_TRUE(Write(Path("tree\\a.txt"), "a"));
    ASSERT_TRUE(Write(Path("tree\\sub\\b.txt"), "b"));

    for (const char* item : {"single.txt", "tree"}) {
        Status recycled = Shell().DeleteItem(Path(item), ShellDeletion::RecycleBin);
        ASSERT_TRUE(recycled.ok()) << item << ": " << recycled.error().Describe();
        EXPECT_FALSE(Exists(Path(item))) << item;
    }

    // Each harness locates its own bin's copy; the tree must come back as a folder with its nested
    // files intact.
    std::optional<std::string> single = Harness().FindRecycled(Path("single.txt"));
    ASSERT_TRUE(single.has_value()) << "the bin holds no single.txt";
    EXPECT_EQ(Read(*single), "one");
    std::optional<std::string> tree = Harness().FindRecycled(Path("tree"));
    ASSERT_TRUE(tree.has_value()) << "the bin holds no tree";
    EXPECT_EQ(Read(*tree + "\\a.txt"), "a");
    EXPECT_EQ(Read(*tree + "\\sub\\b.txt"), "b");
}

// --- Shortcuts --------------------------------------------------------------------------------

TEST_P(ShellContract, ShortcutGivesTheTargetAndArgumentsItWasMadeWith) {
    const ShortcutTarget made{"C:\\Program Files\\Kestrover Test\\app.exe", "/open \"a b.txt\" -x"};
    // The target contains spaces and the arguments contain quotes, so ResolveShortcut must return
    // both exactly as they went into the built file.
    const std::vector<std::uint8_t> bytes = BuildShellLinkFile(made);
    ASSERT_TRUE(Write(Path("app.lnk"), std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                        bytes.size())));

    Result<ShortcutTarget> read = Harness().ShellLink().ResolveShortcut(Path("app.lnk"));
    ASSERT_TRUE(read.ok()) << read.error().Describe();
    EXPECT_EQ(read->target, made.target);
    EXPECT_EQ(read->arguments, made.arguments);

    // A missing shortcut gives NotFound, while a file that exists but is not a shortcut gives
    // InvalidData.
    Result<ShortcutTarget> missing = Harness().ShellLink().ResolveShortcut(Path("missing.lnk"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.code(), ErrorCode::NotFound);
    ASSERT_TRUE(Write(Path("text.lnk"), "no shortcut at all, only some text in a file"));
    Result<ShortcutTarget> text = Harness().ShellLink().ResolveShortcut(Path("text.lnk"));
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.code(), ErrorCode::InvalidData);
}

}  // namespace kestrover::testing
