// Facts about kernel bodies that the feature tests compare before and after a
// recompute: the bodies of a partition, the kernel's validity check and the
// persistent names of a body's faces.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>
#include <entlist/taglist.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// The amount of a face, edge or body (area, length or volume) and, when
// asked, its centre; 0 when the kernel cannot tell.
inline double TopolAmount(int topol, GM_vector_t* centre = nullptr) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &a, &m, &c, nullptr, nullptr);
    if (centre) *centre = c;
    return a;
}

inline std::vector<int> PartitionBodies(int partition) {
    int n = 0;
    int* bodies = nullptr;
    GM_PARTITION_ask_bodies(partition, &n, &bodies);
    std::vector<int> out(bodies, bodies + n);
    GM_MEMORY_free(bodies);
    return out;
}

inline bool KernelBodyValid(int body) {
    GM_logical_t ok = 0;
    return GM_TEST_check_body(body, &ok) == GM_ERR_OK && ok;
}

// The name ints of the body's faces, sorted, so that two bodies compare
// whatever the kernel's order of faces.
inline std::vector<std::vector<int>> SortedFaceNames(int body) {
    std::vector<std::vector<int>> out;
    int n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) {
        int count = 0;
        int* ints = nullptr;
        EXPECT_EQ(NmAskEntityNameInts(faces[i], &count, &ints), S_OK);
        out.emplace_back(ints, ints + count);
        NmFreeNameInts(ints);
    }
    GM_MEMORY_free(faces);
    std::sort(out.begin(), out.end());
    return out;
}

// The stored path of an entity of the body (the bytes a host keeps for a
// reference to it) in the naming domain; empty when no path can be made.
inline std::vector<std::uint8_t> EntityPathBytes(int entity, int body, IUnknown* domain) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> bytes;
    if (FAILED(NmCreateEntityPath(entity, body, domain, &path, nullptr, 1)) || !path) return bytes;
    int length = 0;
    unsigned char* data = nullptr;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    return bytes;
}

// The stored path of each face of the body (the bytes a host keeps for a
// reference to the face), in the kernel's order of faces.
inline std::vector<std::vector<unsigned char>> StoredFacePaths(int body) {
    std::vector<std::vector<unsigned char>> out;
    int n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) {
        std::vector<unsigned char> bytes = EntityPathBytes(faces[i], body, nullptr);
        EXPECT_FALSE(bytes.empty()) << "face " << faces[i] << " has no path";
        out.push_back(std::move(bytes));
    }
    GM_MEMORY_free(faces);
    return out;
}

// The faces of the body a stored path resolves to.
inline std::vector<int> ResolveStoredPath(const std::vector<unsigned char>& bytes, int body) {
    NmPath* path = nullptr;
    if (FAILED(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), nullptr, &path, 0, 0)) || !path) return {};
    TAG_LIST bodies, found;
    bodies.Add(body);
    NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    return std::vector<int>(found.Data(), found.Data() + found.Count());
}

// Face by face: every stored path finds exactly one face of the body, and
// no two paths find the same face. Gives the face each path found (0 where
// it found none or several).
inline std::vector<int> ExpectEachPathFindsItsOwnFace(const std::vector<std::vector<unsigned char>>& paths,
                                                      int body) {
    std::vector<int> found;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::vector<int> faces = ResolveStoredPath(paths[i], body);
        EXPECT_EQ(faces.size(), 1u) << "path " << i << " finds " << faces.size() << " faces";
        found.push_back(faces.size() == 1 ? faces[0] : 0);
    }
    std::vector<int> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "two paths find one face";
    return found;
}

// The key bytes an entity's name was bound with under a bind function; empty
// when it has none.
inline std::vector<unsigned char> BoundNameKey(int entity, const char* bindFunction) {
    int length = 0;
    unsigned char* bytes = nullptr;
    if (FAILED(NmAskBoundNameKey(entity, bindFunction, 0, &length, &bytes)) || !bytes) return {};
    std::vector<unsigned char> key(bytes, bytes + length);
    NmFreeBoundNameKey(bytes);
    return key;
}

// The name ints (name id) of one face, edge or vertex; empty when it has
// no name.
inline std::vector<int> EntityNameInts(int entity) {
    int count = 0;
    int* ints = nullptr;
    std::vector<int> out;
    if (NmAskEntityNameInts(entity, &count, &ints) == S_OK && ints) out.assign(ints, ints + count);
    NmFreeNameInts(ints);
    return out;
}
