// Everything a failed recompute must leave as it was in a partition: its
// bodies, and of each of their faces and edges the tag, the amount (area or
// length), the attributes (definition and integer values), the persistent
// names and, for an edge, its two vertices in order (its sense).
#pragma once

#include <gmkernel/gm.h>
#include <gtest/gtest.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "body_checks.h"

struct EntityFacts {
    int tag = 0;
    double amount = 0;
    std::vector<std::vector<int>> attributes;  // per attribute: its definition, then its integers
    std::vector<int> names;
    int vertices[2] = {0, 0};
};

struct PartitionFacts {
    std::vector<int> bodies;
    std::vector<EntityFacts> entities;

    static std::vector<int> Tags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner) {
        int n = 0;
        GM_tag_t* tags = nullptr;
        std::vector<int> out;
        if (ask(owner, &n, &tags) == GM_ERR_OK) out.assign(tags, tags + n);
        GM_MEMORY_free(tags);
        return out;
    }

    static EntityFacts Of(int entity, bool edge) {
        EntityFacts e;
        e.tag = entity;
        e.amount = TopolAmount(entity);
        for (int attrib : Tags([](GM_tag_t o, int* n, GM_tag_t** a) { return GM_ENTITY_ask_attribs(o, 0, n, a); },
                               entity)) {
            std::vector<int> row(1, 0);
            GM_tag_t attdef = 0;
            GM_ATTRIB_ask_attdef(attrib, &attdef);
            row[0] = attdef;
            int n = 0;
            int* ints = nullptr;
            if (GM_ATTRIB_ask_ints(attrib, 0, &n, &ints) == GM_ERR_OK) row.insert(row.end(), ints, ints + n);
            GM_MEMORY_free(ints);
            e.attributes.push_back(row);
        }
        std::sort(e.attributes.begin(), e.attributes.end());
        int count = 0;
        int* ints = nullptr;
        if (NmAskEntityNameInts(entity, &count, &ints) == S_OK && ints) e.names.assign(ints, ints + count);
        NmFreeNameInts(ints);
        if (edge) {
            GM_tag_t v[2] = {0, 0};
            GM_EDGE_ask_vertices(entity, v);
            e.vertices[0] = v[0];
            e.vertices[1] = v[1];
        }
        return e;
    }

    static PartitionFacts Of(int partition) {
        PartitionFacts f;
        f.bodies = PartitionBodies(partition);
        std::sort(f.bodies.begin(), f.bodies.end());
        for (int body : f.bodies) {
            for (int face : Tags(GM_BODY_ask_faces, body)) f.entities.push_back(Of(face, false));
            for (int edge : Tags(GM_BODY_ask_edges, body)) f.entities.push_back(Of(edge, true));
        }
        std::sort(f.entities.begin(), f.entities.end(),
                  [](const EntityFacts& a, const EntityFacts& b) { return a.tag < b.tag; });
        return f;
    }
};

inline void ExpectSamePartition(const PartitionFacts& before, const PartitionFacts& after) {
    EXPECT_EQ(after.bodies, before.bodies);
    ASSERT_EQ(after.entities.size(), before.entities.size());
    for (size_t i = 0; i < before.entities.size(); ++i) {
        const EntityFacts &a = before.entities[i], &b = after.entities[i];
        SCOPED_TRACE(a.tag);
        EXPECT_EQ(b.tag, a.tag);
        EXPECT_NEAR(b.amount, a.amount, 1e-9 * std::max(1.0, std::fabs(a.amount)));
        EXPECT_EQ(b.attributes, a.attributes);
        EXPECT_EQ(b.names, a.names);
        EXPECT_EQ(b.vertices[0], a.vertices[0]);
        EXPECT_EQ(b.vertices[1], a.vertices[1]);
    }
}

// The integers of an entity's persistent names (its name ids), in order.
inline std::vector<int> EntityNameInts(int entity) {
    std::vector<int> names;
    int count = 0;
    int* ints = nullptr;
    if (NmAskEntityNameInts(entity, &count, &ints) == S_OK && ints) names.assign(ints, ints + count);
    NmFreeNameInts(ints);
    return names;
}
