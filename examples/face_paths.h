// Stored paths to every face of a result body, and how many of them find
// exactly one face of it again: the check the weld scenarios make after a
// regeneration.
#pragma once

#include "example_output.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <cstddef>
#include <utility>
#include <vector>

inline std::vector<std::vector<unsigned char>> StoredFacePaths(int body) {
    std::vector<std::vector<unsigned char>> out;
    for (int face : AskTags(GM_BODY_ask_faces, body)) {
        NmPath* path = nullptr;
        std::vector<unsigned char> bytes;
        if (SUCCEEDED(NmCreateEntityPath(face, body, nullptr, &path, nullptr, 1)) && path) {
            int length = 0;
            unsigned char* data = nullptr;
            if (SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data) bytes.assign(data, data + length);
            NmFreePathBytes(data);
            NmFreePath(path);
        }
        out.push_back(std::move(bytes));
    }
    return out;
}

// How many of the paths find exactly one face of the body.
inline size_t StoredFacePathsFound(const std::vector<std::vector<unsigned char>>& paths, int body) {
    size_t found = 0;
    for (const auto& bytes : paths) {
        NmPath* path = nullptr;
        if (bytes.empty() ||
            FAILED(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), nullptr, &path, 0, 0)) || !path)
            continue;
        TAG_LIST bodies, faces;
        bodies.Add(body);
        NmResolvePath(path, &bodies, nullptr, &faces, 0, 0, 0, 0, 0, 1);
        NmFreePath(path);
        if (faces.Count() == 1) ++found;
    }
    return found;
}
