// A file mapped whole for a sound to play from: what it reads once the file is cut short or
// replaced while it is mapped (the process lives on, and reads zeros where the file went);
// that every other SIGBUS still ends the process as it would have; what a file that cannot be
// mapped is said to be; and how much of a mapping a read makes resident.

#include "sound/sdl/MappedFile.h"
#include "support/ChildOutput.h"
#include "support/ResidentSize.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SignalAction = struct sigaction;

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// Bytes none of which is zero, so that a zero read is never the file's own.
std::string bytesOf(std::size_t n, char seed = 'a')
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seed + static_cast<char>(i % 23));
    return s;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file cut short in place, as an editor or a copy over it does.
void cutTo(const fs::path& path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// Every byte of the mapping, read through it.
std::string readThrough(const sound::MappedFile& file)
{
    return std::string(file.bytes());
}

const std::string kTableFull
    = "cannot be mapped: " + std::to_string(sound::MappedFile::kMostAtOnce) + " files are mapped already";

class MappedFileTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override
    {
        std::string name = (fs::temp_directory_path() / "horserace-mapped-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        // Its names private, its files reachable by the unprivileged user the permission
        // cases run as.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directory(folder / "SE");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder / "SE", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    // The file written and mapped.
    sound::MappedFile mapped(const fs::path& path, const std::string& bytes)
    {
        writeFile(path, bytes);
        sound::FileMapping mapping = sound::mapFile(path.string());
        EXPECT_EQ(mapping.problem, std::nullopt) << path;
        return mapping.file ? std::move(*mapping.file) : sound::MappedFile();
    }
};

// Five pages and a part of a sixth.
const std::size_t kFileSize = 5 * kPage + 300;

struct CutCase {
    const char* name;
    // What is left of the file.
    std::size_t kept;

    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class MappedFileCutTest : public MappedFileTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(MappedFileCutTest, TheFileLeftReadsAsWrittenAndTheRestAsZeros)
{
    const fs::path path = folder / "SE/asioto10.wav";
    const std::string written = bytesOf(kFileSize);
    const sound::MappedFile file = mapped(path, written);
    ASSERT_TRUE(file);
    ASSERT_EQ(file.size(), kFileSize);
    // What a race has played already is resident; the cut then takes it away as well.
    EXPECT_EQ(static_cast<volatile std::uint8_t*>(file.data())[0], static_cast<std::uint8_t>(written[0]));
    cutTo(path, GetParam().kept);

    const std::string expected = written.substr(0, GetParam().kept) + std::string(kFileSize - GetParam().kept, '\0');
    EXPECT_EQ(readThrough(file), expected);
    // And again, from the zeros put in.
    EXPECT_EQ(readThrough(file), expected);
}

INSTANTIATE_TEST_SUITE_P(Cuts, MappedFileCutTest,
                         ::testing::Values(CutCase{"to_nothing", 0}, CutCase{"within_the_first_page", 100},
                                           CutCase{"within_a_later_page", 2 * kPage + 1234},
                                           CutCase{"at_a_page_boundary", 3 * kPage}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MappedFileTest, AFileRenamedOverTheMappedOneLeavesTheMappingAsItWas)
{
    const fs::path path = folder / "SE/kansei.wav";
    const std::string before = bytesOf(kFileSize);
    const sound::MappedFile file = mapped(path, before);
    ASSERT_TRUE(file);
    const std::string after = bytesOf(kPage, 'A');
    writeFile(folder / "SE/kansei.wav.new", after);
    fs::rename(folder / "SE/kansei.wav.new", path);

    EXPECT_EQ(readThrough(file), before);
    const sound::FileMapping again = sound::mapFile(path.string());
    ASSERT_TRUE(again.file) << again.problem.value_or("");
    EXPECT_EQ(readThrough(*again.file), after);
}

TEST_F(MappedFileTest, AMovedMappingIsStillRescuedAndTheOneItReplacedIsFreed)
{
    const fs::path path = folder / "SE/gate2.wav";
    const std::string written = bytesOf(kFileSize);
    sound::MappedFile first = mapped(path, written);
    ASSERT_TRUE(first);
    sound::MappedFile second(std::move(first));
    sound::MappedFile third = mapped(folder / "SE/other.wav", bytesOf(kPage));
    ASSERT_TRUE(third);
    third = std::move(second);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.size(), 0u);

    cutTo(path, kPage);
    EXPECT_EQ(readThrough(third), written.substr(0, kPage) + std::string(kFileSize - kPage, '\0'));

    // The one mapping left holds the one place it had: the rest are all free.
    std::vector<sound::MappedFile> more;
    for (int i = 0; i < sound::MappedFile::kMostAtOnce - 1; ++i) {
        sound::FileMapping mapping = sound::mapFile((folder / "SE/other.wav").string());
        ASSERT_TRUE(mapping.file) << i << ": " << mapping.problem.value_or("");
        more.push_back(std::move(*mapping.file));
    }
    EXPECT_EQ(sound::mapFile((folder / "SE/other.wav").string()).problem, kTableFull);
}

TEST_F(MappedFileTest, AFullTableRefusesAMappingUntilAPlaceIsFreedWhichThenRescuesTheNewOne)
{
    const fs::path path = folder / "SE/asioto10.wav";
    const std::string written = bytesOf(kFileSize);
    writeFile(path, written);
    std::vector<sound::MappedFile> files;
    for (int i = 0; i < sound::MappedFile::kMostAtOnce; ++i) {
        sound::FileMapping mapping = sound::mapFile(path.string());
        ASSERT_TRUE(mapping.file) << i << ": " << mapping.problem.value_or("");
        files.push_back(std::move(*mapping.file));
    }
    const sound::FileMapping refused = sound::mapFile(path.string());
    EXPECT_FALSE(refused.file);
    EXPECT_EQ(refused.problem, kTableFull);

    files.erase(files.begin() + 17);
    sound::FileMapping again = sound::mapFile(path.string());
    ASSERT_TRUE(again.file) << again.problem.value_or("");
    cutTo(path, 100);
    const std::string expected = written.substr(0, 100) + std::string(kFileSize - 100, '\0');
    EXPECT_EQ(readThrough(*again.file), expected);
    EXPECT_EQ(readThrough(files.front()), expected);
    EXPECT_EQ(readThrough(files.back()), expected);
}

// The audio thread reads through a mapping that has lost its file while the main thread
// maps and unmaps others: each thread here does both at once with the others, and each fault
// must find its own mapping in the table however the others come and go. Two threads that
// took the same place in it would leave one mapping unprotected, and the process would die.
TEST_F(MappedFileTest, MappingsAreRescuedWhileOtherThreadsMapAndUnmap)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 1000;
    std::atomic<int> waiting = kThreads;
    std::atomic<int> failed = 0;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const fs::path path = folder / ("SE/cue" + std::to_string(t) + ".wav");
            const std::string written = bytesOf(kFileSize, static_cast<char>('a' + t));
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            --waiting;
            while (waiting > 0) {
            }
            for (int i = 0; i < kRounds; ++i) {
                if (::pwrite(fd, written.data(), written.size(), 0) != static_cast<ssize_t>(written.size())) {
                    ++failed;
                    break;
                }
                const sound::FileMapping mapping = sound::mapFile(path.string());
                const std::size_t kept = static_cast<std::size_t>(i) * 131 % kFileSize;
                if (!mapping.file || ::ftruncate(fd, static_cast<off_t>(kept)) != 0) {
                    ++failed;
                    break;
                }
                if (readThrough(*mapping.file) != written.substr(0, kept) + std::string(kFileSize - kept, '\0'))
                    ++wrong;
            }
            ::close(fd);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
}

// How a SIGBUS that is not ours ends the process. Under AddressSanitizer its own SIGBUS
// handler, to which ours passes such a signal on, reports it and exits with its exit code;
// GCC 12's, 14's and 16's report it as "AddressSanitizer: BUS on unknown address".
#if defined(__SANITIZE_ADDRESS__)
#define HORSERACE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORSERACE_ASAN 1
#endif
#endif
#ifdef HORSERACE_ASAN
bool diedOfBusError(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}
const char* const kBusErrorSaid = "AddressSanitizer: BUS";
#else
bool diedOfBusError(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}
const char* const kBusErrorSaid = "";
#endif

// A mapping of the whole file made without MappedFile, where `at` is if it is given.
const std::uint8_t* strangersMapping(const fs::path& path, std::size_t size, void* at = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* mapping = ::mmap(at, size, PROT_READ, MAP_PRIVATE | (at ? MAP_FIXED_NOREPLACE : 0), fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED || (at && mapping != at)) {
        std::fprintf(stderr, "no mapping of %s where asked\n", path.c_str());
        std::_Exit(3);
    }
    return static_cast<const std::uint8_t*>(mapping);
}

// Where each page read goes, so that no read is left out.
volatile std::uint8_t g_read = 0;

// Every page of the mapping read.
void readPages(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += kPage)
        g_read = static_cast<const volatile std::uint8_t*>(data)[at];
}

struct DeathCase {
    const char* name;
    // Makes the process take a SIGBUS that is none of ours, with a mapping of ours in
    // place, so that it is our handler that passes it on.
    void (*die)(const fs::path& folder);

    friend void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }
};

class MappedFileSigbusTest : public MappedFileTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(MappedFileSigbusTest, EndsTheProcessWithTheSignal)
{
    writeFile(folder / "SE/ours.wav", bytesOf(kFileSize));
    writeFile(folder / "SE/theirs.wav", bytesOf(kFileSize));
    EXPECT_EXIT(GetParam().die(folder), diedOfBusError, kBusErrorSaid);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, MappedFileSigbusTest,
    ::testing::Values(DeathCase{"a_strangers_mapping_cut_short",
                                [](const fs::path& folder) {
                                    const sound::FileMapping ours = sound::mapFile((folder / "SE/ours.wav").string());
                                    const std::uint8_t* theirs = strangersMapping(folder / "SE/theirs.wav", kFileSize);
                                    cutTo(folder / "SE/theirs.wav", 0);
                                    readPages(theirs, kFileSize);
                                }},
                      // Unmapped, its range is taken by a stranger's mapping, which then faults.
                      DeathCase{"a_range_that_was_ours",
                                [](const fs::path& folder) {
                                    const sound::FileMapping ours = sound::mapFile((folder / "SE/ours.wav").string());
                                    sound::FileMapping gone = sound::mapFile((folder / "SE/ours.wav").string());
                                    if (!gone.file) {
                                        std::fprintf(stderr, "not mapped: %s\n", gone.problem.value_or("").c_str());
                                        std::_Exit(3);
                                    }
                                    void* const range = gone.file->data();
                                    gone.file.reset();
                                    const std::uint8_t* theirs
                                        = strangersMapping(folder / "SE/theirs.wav", kFileSize, range);
                                    cutTo(folder / "SE/theirs.wav", 0);
                                    readPages(theirs, kFileSize);
                                }},
                      // A SIGBUS sent, not taken: it says nothing of where, whatever its address reads.
                      DeathCase{"a_signal_sent",
                                [](const fs::path& folder) {
                                    const sound::FileMapping ours = sound::mapFile((folder / "SE/ours.wav").string());
                                    ::raise(SIGBUS);
                                    std::printf("lived on\n");
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A SIGBUS handler of somebody else's that was there before ours.
void theirHandler(int, siginfo_t*, void*)
{
    const char said[] = "their handler\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, said, sizeof said - 1);
    ::_exit(42);
}

TEST(MappedFileHandlerTest, AHandlerInstalledBeforeOursStillHasTheFaultsThatAreNotOurs)
{
    // A process started afresh, where no mapping was made before: ours is installed after theirs.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SignalAction theirs{};
            theirs.sa_sigaction = theirHandler;
            theirs.sa_flags = SA_SIGINFO;
            ::sigaction(SIGBUS, &theirs, nullptr);
            // Any regular file will do.
            const sound::FileMapping ours = sound::mapFile("/proc/self/exe");
            if (!ours.file) {
                std::fprintf(stderr, "not mapped: %s\n", ours.problem.value_or("").c_str());
                std::_Exit(3);
            }
            const int fd = ::memfd_create("theirs", MFD_CLOEXEC);
            const std::size_t size = 3 * kPage;
            if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
                std::_Exit(4);
            void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapping == MAP_FAILED || ::ftruncate(fd, 0) != 0)
                std::_Exit(5);
            readPages(static_cast<const std::uint8_t*>(mapping), size);
        },
        ::testing::ExitedWithCode(42), "their handler");
    GTEST_FLAG_SET(death_test_style, style);
}

struct PathCase {
    const char* name;
    void (*make)(const fs::path& folder);
    // The file mapped, in the folder.
    const char* file;
    std::string problem;

    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class MappedFilePathTest : public MappedFileTest, public ::testing::WithParamInterface<PathCase> {};

// What the checks say of `path`, asked as a user that the file's mode binds.
std::string askedUnprivileged(const std::string& path)
{
    return testing_support::askedUnprivileged(path, [](const std::string& p) {
        const sound::FileMapping mapping = sound::mapFile(p);
        return mapping.file ? std::string("mapped") : mapping.problem.value_or("neither mapped nor said why");
    });
}

TEST_P(MappedFilePathTest, EachProblemNamesItsCause)
{
    GetParam().make(folder);
    EXPECT_EQ(askedUnprivileged((folder / GetParam().file).string()), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MappedFilePathTest,
    ::testing::Values(
        PathCase{"readable", [](const fs::path& f) { writeFile(f / "SE/gate2.wav", "RIFF"); }, "SE/gate2.wav",
                 "mapped"},
        PathCase{"missing", [](const fs::path&) {}, "SE/gate2.wav", "no such file"},
        PathCase{"folder_missing", [](const fs::path& f) { fs::remove(f / "SE"); }, "SE/gate2.wav", "no such file"},
        PathCase{"folder_is_a_file",
                 [](const fs::path& f) {
                     fs::remove(f / "SE");
                     writeFile(f / "SE", "RIFF");
                 },
                 "SE/gate2.wav", "not found: a folder on its path is a file"},
        PathCase{"file_mode_000",
                 [](const fs::path& f) {
                     writeFile(f / "SE/gate2.wav", "RIFF");
                     fs::permissions(f / "SE/gate2.wav", fs::perms::none);
                 },
                 "SE/gate2.wav", "not readable: permission denied"},
        PathCase{"folder_mode_000",
                 [](const fs::path& f) {
                     writeFile(f / "SE/gate2.wav", "RIFF");
                     fs::permissions(f / "SE", fs::perms::none);
                 },
                 "SE/gate2.wav", "not readable: no permission to look into its folder"},
        PathCase{"a_folder", [](const fs::path& f) { fs::create_directory(f / "SE/gate2.wav"); }, "SE/gate2.wav",
                 "not a regular file"},
        // Opening a pipe to read would wait for a writer for ever.
        PathCase{"a_pipe", [](const fs::path& f) { ::mkfifo((f / "SE/gate2.wav").c_str(), 0644); }, "SE/gate2.wav",
                 "not a regular file"},
        PathCase{"a_device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f / "SE/gate2.wav"); },
                 "SE/gate2.wav", "not a regular file"},
        PathCase{"empty", [](const fs::path& f) { writeFile(f / "SE/gate2.wav", ""); }, "SE/gate2.wav", "empty file"}),
    [](const auto& info) { return std::string(info.param.name); });

using testing_support::residentKb;

// A file just written whole is in the page cache, where the kernel may hold it in large
// folios, each many pages: a read of one page must not make the whole folio resident.
TEST_F(MappedFileTest, AReadMakesLittleMoreThanItselfResident)
{
    const std::size_t size = 5 * 512 * 1024;
    const sound::MappedFile file = mapped(folder / "SE/asioto10.wav", bytesOf(size));
    ASSERT_TRUE(file);
    ASSERT_EQ(residentKb(file.data(), file.size()), 0u);
    // A piece of the mapping.
    const std::size_t pieceKb = 64;
    std::size_t readKb = 0;
    for (const std::size_t kb : {4, 256, 1024}) {
        readPages(file.data() + readKb * 1024, (kb - readKb) * 1024);
        readKb = kb;
        EXPECT_LE(residentKb(file.data(), file.size()), readKb + pieceKb) << "after the first " << readKb << " KB";
    }
    readPages(file.data(), file.size());
    EXPECT_EQ(residentKb(file.data(), file.size()), size / 1024) << "all of it read";
}

} // namespace
