#include "sound/sdl/MappedFile.h"

#include "sound/sdl/FileChecks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sound {

namespace {

using FileStatus = struct stat;
using SignalAction = struct sigaction;

// A mapping the SIGBUS handler rescues: its pages [begin, end), or none where begin is 0.
// Other threads fill and empty slots while the handler reads them, so a slot carries a
// version, odd while it is being written: bounds read under one even version, the same before
// and after, belong together. A slot that is being written holds a mapping nobody reads yet,
// or any longer, so the handler may pass it over.
struct Slot {
    std::atomic<std::uint64_t> version{0};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::uintptr_t>::is_always_lock_free,
              "the SIGBUS handler reads the table of mappings without a lock");

std::array<Slot, MappedFile::kMostAtOnce> g_slots;

// Both set once, before the handler is installed.
SignalAction g_previous{};
std::uintptr_t g_pageSize = 0;

// A free slot given the mapping, or -1 where there is none.
int remember(std::uintptr_t begin, std::uintptr_t end)
{
    for (int i = 0; i < MappedFile::kMostAtOnce; ++i) {
        Slot& slot = g_slots[static_cast<std::size_t>(i)];
        // A slot is taken by moving its version on from the even one under which it was seen
        // empty: of two threads after the same slot, one gets it, the other looks further.
        std::uint64_t version = slot.version.load();
        if (version % 2 == 0 && slot.begin.load() == 0 && slot.version.compare_exchange_strong(version, version + 1)) {
            slot.end.store(end);
            slot.begin.store(begin);
            slot.version.store(version + 2);
            return i;
        }
    }
    return -1;
}

void forget(int i)
{
    Slot& slot = g_slots[static_cast<std::size_t>(i)];
    // Nobody else writes a slot that holds a mapping: the others take only empty ones.
    const std::uint64_t version = slot.version.load();
    slot.version.store(version + 1);
    slot.begin.store(0);
    slot.end.store(0);
    slot.version.store(version + 2);
}

// Zeroed pages over the rest of the mapping that `address` lies in, from its page on, if it
// is one of ours. A page whose file part is gone has none after it either.
bool rescue(std::uintptr_t address)
{
    for (Slot& slot : g_slots) {
        const std::uint64_t version = slot.version.load();
        if (version % 2 != 0)
            continue;
        const std::uintptr_t begin = slot.begin.load();
        const std::uintptr_t end = slot.end.load();
        if (slot.version.load() != version || begin == 0 || address < begin || address >= end)
            continue;
        const std::uintptr_t from = address & ~(g_pageSize - 1);
        // The system call itself: a sanitizer's interceptor of mmap need not be safe here.
        return ::syscall(SYS_mmap, from, end - from, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                         -1, 0)
            != -1;
    }
    return false;
}

// What the process would have done with a SIGBUS that is not ours: the handler before ours
// (a sanitizer's, say), or the default action, which ends the process with the signal.
void passOn(int signal, siginfo_t* info, void* context)
{
    if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // A signal sent (kill, raise) arrives once; a fault comes again as the handler returns, and
    // is not ignored even where SIGBUS is, as the kernel does not ignore it.
    const bool sent = info->si_code <= 0 || info->si_code == BUS_MCEERR_AO;
    if (g_previous.sa_handler == SIG_IGN && sent)
        return;
    SignalAction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked until the handler returns, and then taken as the default action has it.
    if (sent)
        ::raise(signal);
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    // The kernel's word for a page it has nothing to fill with, as a page past the file's end:
    // a SIGBUS that was sent, or says anything else, no zeros would mend.
    if (info->si_code != BUS_ADRERR || !rescue(reinterpret_cast<std::uintptr_t>(info->si_addr)))
        passOn(signal, info, context);
    errno = saved;
}

bool installHandler()
{
    g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The handler before ours is read first and ours installed after, so that ours never runs
    // without it.
    if (::sigaction(SIGBUS, nullptr, &g_previous) != 0)
        return false;
    SignalAction action{};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
}

bool handlerInstalled()
{
    static const bool installed = installHandler();
    return installed;
}

// The kernel maps a large folio of the page cache whole on the first read of any page of it,
// into a mapping that holds the whole folio, whatever the mapping's advice: a file the page
// cache holds in large folios (one just written, as an installed or built one is) would be
// resident megabytes at a time from its first read. Split into pieces, each a mapping of its
// own to the kernel, a mapping holds no folio larger than a piece, and a read makes no more
// than a piece resident. What sets neighbouring pieces apart is a flag that changes nothing
// else here: a core dump leaves out file pages nobody wrote in any case.
void splitIntoPieces(std::uint8_t* data, std::size_t size)
{
    // However large the file, no more than so many pieces: each is an entry in the kernel's
    // list of the process's mappings, which has a limit.
    constexpr std::size_t kSmallest = 64 * 1024;
    constexpr std::size_t kMostPieces = 512;
    const std::size_t page = g_pageSize;
    std::size_t piece = std::max({kSmallest, page, size / kMostPieces});
    piece = (piece + page - 1) / page * page;
    for (std::size_t at = piece; at < size; at += 2 * piece)
        ::madvise(data + at, std::min(piece, size - at), MADV_DONTDUMP);
}

std::string errorWords(int error)
{
    return std::strerror(error);
}

} // namespace

FileMapping mapFile(const std::string& path)
{
    // Never waits for a pipe's writer, and never takes a terminal for the process's own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return {std::nullopt, fileProblem(path).value_or("cannot be read: " + errorWords(error))};
    }
    FileStatus status{};
    std::optional<std::string> problem;
    if (::fstat(fd, &status) != 0)
        problem = "cannot be read: " + errorWords(errno);
    else if (!S_ISREG(status.st_mode))
        problem = "not a regular file";
    else if (status.st_size == 0)
        problem = "empty file";
    else if (!handlerInstalled())
        problem = "cannot be mapped safely: no SIGBUS handler";
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapping = MAP_FAILED;
    if (!problem) {
        // Writable and private, so that nothing written to it can reach the file.
        mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED)
            problem = "cannot be mapped: " + errorWords(errno);
    }
    ::close(fd);
    if (problem)
        return {std::nullopt, std::move(problem)};

    auto* data = static_cast<std::uint8_t*>(mapping);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const int slot = remember(begin, begin + (size + g_pageSize - 1) / g_pageSize * g_pageSize);
    if (slot < 0) {
        ::munmap(mapping, size);
        return {std::nullopt,
                "cannot be mapped: " + std::to_string(MappedFile::kMostAtOnce) + " files are mapped already"};
    }
    splitIntoPieces(data, size);
    return {MappedFile(data, size, slot), std::nullopt};
}

MappedFile::MappedFile(std::uint8_t* data, std::size_t size, int slot)
    : m_data(data)
    , m_size(size)
    , m_slot(slot)
{
}

MappedFile::~MappedFile()
{
    release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_slot(std::exchange(other.m_slot, -1))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_slot = std::exchange(other.m_slot, -1);
    }
    return *this;
}

void MappedFile::release()
{
    if (m_data == nullptr)
        return;
    // Out of the table before the range is unmapped, and so before it can be anybody else's.
    forget(m_slot);
    ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
    m_slot = -1;
}

} // namespace sound
