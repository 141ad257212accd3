// What the benchmark programs share: loading the feature library built
// beside them (bin/../lib/libtarnbrook.so) into the relationship engine,
// once per process, and the grid of pockets cut into a block at once.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <relengine/relengine.h>

#include <unistd.h>

#include <string>

inline bool LoadLibrary() {
    static bool loaded = [] {
        char exe[4096] = {0};
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
        dir = dir.substr(0, dir.rfind('/'));
        std::string path = dir + "/../lib/libtarnbrook.so";
        return SUCCEEDED(ReLoadFeatureLibrary(path.c_str()));
    }();
    return loaded;
}

// N pockets, 2 by 2 and 2 deep, in the top face of a block 5 high, on a
// grid of 4 by 4 cells; the next pocket goes into the first free cell.
namespace pocketgrid {

constexpr double kPitch = 4.0;
constexpr double kPocketSize = 2.0;
constexpr double kBlockHeight = 5.0;
constexpr double kPocketDepth = 2.0;

inline int GridColumns(int n) {
    int columns = 1;
    while (columns * columns < n + 1) ++columns;
    return columns;
}

inline double CellCorner(int k, int columns, bool y) { return (y ? k / columns : k % columns) * kPitch + 1; }

// Cuts the first n cells of the grid into the block on the kernel layer.
inline int CutPockets(GM_tag_t block, int n, int columns) {
    return GM_TEST_cut_pocket_grid(block, n, columns, kPitch, 1, kPocketSize, kBlockHeight, kPocketDepth);
}

}  // namespace pocketgrid
