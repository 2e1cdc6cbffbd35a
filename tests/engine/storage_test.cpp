/*
 * Checks everything that keeps data on disk, each test in a temporary folder of its own.
 * writeFileAtomic is the base; FileWriter puts a queue in front of it, Preferences stores typed
 * values, and ProtectedStorage encrypts its values under a key file. Most tests end a store or
 * writer by closing its scope and then open the file afresh, so they see what reached the disk and
 * not what was in memory. Failures are provoked by putting a folder or a plain file in the way of
 * the path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/class_level_state.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/protected_storage.h"
#include "tests/support/temp_folder.h"
#include "tests/support/threads.h"

using namespace engine;

namespace {

mode_t modeOf(const std::filesystem::path& p) {
    // The braces zero the struct, so a file that is not there gives mode 0 and fails the
    // comparison with 0600.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(Files, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
    testsupport::TempFolder dir;
    ASSERT_TRUE(writeFileAtomic(dir / "a.json", "first, longer text"));
    // The second text is shorter than the first: writing over the old bytes in place would leave
    // its tail behind.
    ASSERT_TRUE(writeFileAtomic(dir / "a.json", "second"));
    EXPECT_EQ(readTextFile(dir / "a.json").value(), "second");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(readTextFile(dir / "missing").has_value());
}

// The browser build copies the data folder to its store after every write: the
// hook runs once per file that was really written, never for a failed one.
TEST(Files, TheAfterWriteHookFollowsEverySuccessfulWriteOnly) {
    testsupport::TempFolder dir;
    int written = 0;
    // The hook is a global that refers to the local counter. Left set, it would count into a dead
    // variable when a later test writes a file.
    struct Unhook {
        ~Unhook() { afterWrite() = nullptr; }  // even when a check fails midway
    } unhook;
    afterWrite() = [&] { ++written; };
    EXPECT_TRUE(writeFileAtomic(dir / "a.json", "1"));
    EXPECT_TRUE(writeFileAtomic(dir / "a.json", "2", true));
    EXPECT_EQ(written, 2);
    ASSERT_TRUE(writeFileAtomic(dir / "plain", "a file, not a folder"));
    LogCapture log;
    EXPECT_FALSE(writeFileAtomic(dir / "plain" / "b.json", "cannot be written"));
    // The third write is the file "plain" itself; the failed one inside it adds nothing.
    EXPECT_EQ(written, 3);
    engine::ClassLevelState::resetAll();
    EXPECT_FALSE(afterWrite());  // a new process has none
}

TEST(Files, BackgroundWriterWritesTheNewestTextOfEachFileByTheFlush) {
    SKIP_WITHOUT_THREADS();
    testsupport::TempFolder dir;
    {
        FileWriter writer(FileWriter::Mode::Background);
        // The writer may skip texts that a newer one for the same file has replaced, but the
        // newest must be on disk when flush returns.
        for (int i = 1; i <= 500; ++i) writer.write(dir / "a.json", std::to_string(i));
        // The last argument asks for a file only its owner can read and write, checked below as
        // mode 0600.
        writer.write(dir / "secret.json", "s", true);
        writer.flush();
        EXPECT_EQ(readTextFile(dir / "a.json").value(), "500");
        EXPECT_EQ(modeOf(dir / "secret.json"), 0600u);
        int files = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 2) << "a temporary file was left behind";
        writer.write(dir / "a.json", "last");
    }  // destruction writes what is still queued
    EXPECT_EQ(readTextFile(dir / "a.json").value(), "last");
}

TEST(Files, ImmediateWriterWritesBeforeReturningAndAFailedWriteEndsTheFlush) {
    SKIP_WITHOUT_THREADS();
    testsupport::TempFolder dir;
    FileWriter immediate(FileWriter::Mode::Immediate);
    immediate.write(dir / "a.json", "now");
    EXPECT_EQ(readTextFile(dir / "a.json").value(), "now");

    ASSERT_TRUE(writeFileAtomic(dir / "plain", "a file, not a folder"));
    // Captured before the background writer is made, so the capture outlives the writer and its
    // thread.
    LogCapture log;
    FileWriter background(FileWriter::Mode::Background);
    background.write(dir / "plain" / "b.json", "cannot be written");
    // Queued behind the write that fails, this one must still be done, and flush must return and
    // not wait for the failed one.
    background.write(dir / "c.json", "can");
    background.flush();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(readTextFile(dir / "plain" / "b.json"));
    EXPECT_EQ(readTextFile(dir / "c.json").value(), "can");
}

TEST(Preferences, ValuesSurviveAReloadAndKeepTheirKind) {
    testsupport::TempFolder dir;
    {
        Preferences p(dir / "prefs.json");
        p.setInt("count", 7);
        p.setFloat("volume", 0.25f);
        p.setString("name", "road \"runner\"");
    }
    Preferences p(dir / "prefs.json");
    EXPECT_EQ(p.getInt("count", 1), 7);
    EXPECT_EQ(p.getFloat("volume", 1), 0.25f);
    EXPECT_EQ(p.getString("name"), "road \"runner\"");
    // The stored 0.25 is not turned into 0: a value of another kind counts as absent, and the
    // caller's default comes back.
    EXPECT_EQ(p.getInt("volume", 3), 3);  // a float is not read as an int
    EXPECT_EQ(p.getInt("absent", 10), 10);
}

TEST(Preferences, ABatchedStoreWritesAtMostOnceAnIntervalAndEverythingOnFlush) {
    testsupport::TempFolder dir;
    // Opens a second store on the same file, so it sees only what was really written. -1 means
    // there is no file or no such value.
    const auto onDisk = [&] { return Preferences(dir / "prefs.json").getInt("count", -1); };
#ifdef __EMSCRIPTEN__
    const FileWriter::Mode modes[] = {FileWriter::Mode::Immediate};  // no threads for a background writer
#else
    const FileWriter::Mode modes[] = {FileWriter::Mode::Immediate, FileWriter::Mode::Background};
#endif
    for (auto mode : modes) {
        FileWriter writer(mode);
        {
            Preferences p(dir / "prefs.json");
            p.batchWrites(&writer, 1.0);
            p.setInt("count", 1);
            EXPECT_EQ(onDisk(), -1);  // only marked
            EXPECT_TRUE(p.commitIfDue(10.0));
            // The times run from 10 + 2/60 to 10 + 59/60, all less than the one-second interval
            // after the commit at 10.0. The 58 changes therefore end up in the single commit at
            // 11.0.
            for (int i = 2; i < 60; ++i) {  // a change every frame for most of a second
                p.setInt("count", i);
                EXPECT_FALSE(p.commitIfDue(10.0 + i / 60.0)) << i;
            }
            EXPECT_TRUE(p.commitIfDue(11.0));
            EXPECT_FALSE(p.commitIfDue(13.0));  // nothing changed: nothing written
            EXPECT_EQ(p.commits(), 2u);
            // Nothing is dirty by now, but with the background writer the commit may still be
            // queued. flush has to wait for it before the disk can be read.
            p.flush();
            EXPECT_EQ(onDisk(), 59);
            p.setInt("count", 61);
            p.flush();  // at once, whatever the interval
            EXPECT_EQ(onDisk(), 61);
            p.setInt("count", 62);
        }
        // The store's destructor may only have handed its text to the writer, so the writer must
        // finish before the check.
        writer.flush();
        EXPECT_EQ(onDisk(), 62);  // the store's end writes what was still dirty
        // The next mode starts without a file, which its first check for -1 depends on.
        std::filesystem::remove(dir / "prefs.json");
    }
}

TEST(Preferences, ACorruptFileIsKeptAsideAndDefaultsUsed) {
    testsupport::TempFolder dir;
    // An empty file, one cut off in the middle and one that was never JSON. An empty file counts
    // as corrupt, unlike a missing one.
    for (const char* bad : {"", "{\"int\":{\"count\":", "not json"}) {
        ASSERT_TRUE(writeFileAtomic(dir / "prefs.json", bad));
        LogCapture log;
        Preferences p(dir / "prefs.json");
        EXPECT_EQ(p.getInt("count", 5), 5);
        EXPECT_EQ(log.lines().size(), 1u) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json"));
        // This store is not batched, so the value is on disk at once and a second store can read
        // it while the first is still open.
        p.setInt("count", 6);
        EXPECT_EQ(Preferences(dir / "prefs.json").getInt("count"), 6);
        std::filesystem::remove(dir / "prefs.json");
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.corrupt-1"));
}

// A write that fails (here a folder stands where the file goes) leaves the store
// dirty, so the next commit tries again, and the value is still read meanwhile.
TEST(Preferences, AWriteThatFailsIsTriedAgainByTheNextCommit) {
    testsupport::TempFolder dir;
    Preferences p(dir / "prefs.json");
    // The store was opened first and found no file. The folder made now blocks only its writes,
    // and having something inside keeps it from being simply replaced.
    std::filesystem::create_directories(dir / "prefs.json" / "in-the-way");
    {
        LogCapture log;
        p.setInt("count", 1);
        EXPECT_TRUE(log.contains("Cannot write"));
    }
    EXPECT_TRUE(p.dirty());
    EXPECT_EQ(p.getInt("count"), 1);
    std::filesystem::remove_all(dir / "prefs.json");
    // No value is set again here: the store still being dirty is what makes flush write.
    p.flush();
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(Preferences(dir / "prefs.json").getInt("count"), 1);
}

// A key that cannot be kept seals nothing: values sealed with it could never be
// opened again, so they stay in memory and no data file is written.
TEST(ProtectedStorage, AKeyThatCannotBeWrittenKeepsValuesInMemoryOnly) {
    testsupport::TempFolder dir;
    std::filesystem::create_directories(dir / "protected.key" / "in-the-way");
    {
        // The capture comes first because the constructor itself reports that the key cannot be
        // kept.
        LogCapture log;
        ProtectedStorage s(dir.path());
        EXPECT_TRUE(log.contains("values stay in memory"));
        s.set("token", "kept-for-this-run");
        EXPECT_EQ(s.get("token"), "kept-for-this-run");
        EXPECT_FALSE(log.contains("kept-for-this-run"));
    }
    // Checked after the scope, so neither set nor the destructor may have written the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "protected.dat"));
}

TEST(ProtectedStorage, EncryptsAtRestWithOwnerOnlyFiles) {
    testsupport::TempFolder dir;
    {
        ProtectedStorage s(dir.path());
        s.set("token", "secret-token-value");
    }
    const auto raw = readTextFile(dir / "protected.dat").value();
    EXPECT_EQ(raw.find("secret-token-value"), std::string::npos);
    // The names of the values are hidden too, not just their contents.
    EXPECT_EQ(raw.find("token"), std::string::npos);
    EXPECT_EQ(modeOf(dir / "protected.dat"), 0600u);
    EXPECT_EQ(modeOf(dir / "protected.key"), 0600u);
    // A new object has only the two files to work from, so the key must have been saved along with
    // the data.
    EXPECT_EQ(ProtectedStorage(dir.path()).get("token"), "secret-token-value");
    EXPECT_EQ(ProtectedStorage(dir.path()).get("absent"), "");
}

TEST(ProtectedStorage, TamperedOrKeylessDataStartsEmptyWithoutLeakingValues) {
    testsupport::TempFolder dir;
    ProtectedStorage(dir.path()).set("password", "hunter22");
    auto raw = readTextFile(dir / "protected.dat").value();
    // Any XOR with a nonzero value changes the byte, so the stored data is sure to differ from
    // what was sealed.
    raw[raw.size() - 1] ^= 0x5a;
    ASSERT_TRUE(writeFileAtomic(dir / "protected.dat", raw, true));
    {
        LogCapture log;
        ProtectedStorage s(dir.path());
        EXPECT_EQ(s.get("password"), "");
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_FALSE(log.contains("hunter22"));
        // Setting a value again writes data that opens with the present key. In the next step the
        // missing key is then the only reason left for an empty result.
        s.set("password", "again");
    }
    std::filesystem::remove(dir / "protected.key");
    LogCapture log;
    EXPECT_EQ(ProtectedStorage(dir.path()).get("password"), "");
    EXPECT_TRUE(log.contains("key is missing"));
}

}  // namespace
