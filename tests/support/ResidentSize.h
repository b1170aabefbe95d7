#pragma once

// How much of a stretch of this process's memory is resident, as the kernel counts it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// The resident size of the mappings in [begin, begin + size), as /proc/self/smaps gives
// each: its range on a line of its own, its resident size on a later line "Rss: <n> kB".
inline std::size_t residentKb(const void* begin, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    std::ifstream smaps("/proc/self/smaps");
    std::size_t kb = 0;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t low = 0;
        std::uintptr_t high = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low >= from && high <= from + size + page - 1;
            continue;
        }
        std::string key;
        std::istringstream words(line);
        std::size_t value = 0;
        if (inside && words >> key >> value && key == "Rss:")
            kb += value;
    }
    return kb;
}

} // namespace testing_support
