#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Test discovery runs the binaries at build time, often with no display at all.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // FluidSynth loads a soundfont in OpenMP threads, one per core, that spin while they
    // wait: on a busy machine they fight every other process for the cores, and a test that
    // renders notes took ten times as long. The game runs them one at a time too. The runtime
    // is in the process already, where the tests have it, so its environment setting would
    // come too late.
    using SetNumThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
