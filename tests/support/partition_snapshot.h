// The whole state of a partition a failed recompute must leave as it was:
// its bodies in order and, for each, every entity (the body, its faces,
// edges and vertices) by tag with every attribute it carries (persistent
// names are attributes), field by field; and whether anything made after
// the snapshot (a body, a curve, a surface, a point, a transform) is still
// alive in the partition.
#pragma once

#include <gmkernel/gm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

struct PartitionSnapshot {
    struct Entity {
        int tag = 0;
        std::vector<std::string> attributes;  // sorted renderings
        bool operator==(const Entity& o) const { return tag == o.tag && attributes == o.attributes; }
    };
    int partition = 0;
    std::vector<int> bodies;
    std::vector<Entity> entities;
    int probe = 0;  // a tag made when the snapshot was taken (tags are never reused)

    static PartitionSnapshot Of(int partition) {
        PartitionSnapshot s;
        s.partition = partition;
        s.bodies = Tags(GM_PARTITION_ask_bodies, partition);
        for (int b : s.bodies) {
            s.entities.push_back(EntityOf(b));
            for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
                for (int t : Tags(ask, b)) s.entities.push_back(EntityOf(t));
        }
        s.probe = Probe(partition);
        return s;
    }

    // Tags of everything made between this snapshot and now that still
    // lives in the partition as a body or free geometry.
    std::vector<int> MadeSinceAndAlive() const {
        std::vector<int> alive;
        const int now = Probe(partition);
        for (int t = probe + 1; t < now; ++t) {
            GM_logical_t is = 0;
            int cls = 0, owner = 0;
            if (GM_ENTITY_is(t, &is) != GM_ERR_OK || !is || GM_ENTITY_ask_class(t, &cls) != GM_ERR_OK) continue;
            const bool made = cls == GM_CLASS_body || (cls >= 4001 && cls <= 4011) || (cls >= 3001 && cls <= 3010) ||
                              cls == GM_CLASS_point || cls == GM_CLASS_transf;
            if (made && GM_ENTITY_ask_partition(t, &owner) == GM_ERR_OK && owner == partition) alive.push_back(t);
        }
        return alive;
    }

private:
    template <typename Ask>
    static std::vector<int> Tags(Ask ask, int owner) {
        int n = 0;
        GM_tag_t* a = nullptr;
        std::vector<int> out;
        if (ask(owner, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
        GM_MEMORY_free(a);
        return out;
    }

    static int Probe(int partition) {
        GM_PARTITION_set_current(partition);
        GM_POINT_sf_t sf{};
        int point = 0;
        GM_POINT_create(&sf, &point);
        GM_ENTITY_delete(1, &point);
        return point;
    }

    static std::string Render(int attrib) {
        std::ostringstream out;
        out.precision(17);
        int attdef = 0;
        char* name = nullptr;
        GM_ATTRIB_ask_attdef(attrib, &attdef);
        if (GM_ATTDEF_ask_name(attdef, &name) == GM_ERR_OK && name) out << name;
        GM_MEMORY_free(name);
        for (int field = 0; field < 64; ++field) {
            int n = 0;
            int* ints = nullptr;
            double* reals = nullptr;
            char* text = nullptr;
            GM_vector_t* vectors = nullptr;
            if (GM_ATTRIB_ask_ints(attrib, field, &n, &ints) == GM_ERR_OK) {
                out << "|i";
                for (int i = 0; i < n; ++i) out << ' ' << ints[i];
                GM_MEMORY_free(ints);
            } else if (GM_ATTRIB_ask_doubles(attrib, field, &n, &reals) == GM_ERR_OK) {
                out << "|r";
                for (int i = 0; i < n; ++i) out << ' ' << reals[i];
                GM_MEMORY_free(reals);
            } else if (GM_ATTRIB_ask_string(attrib, field, &text) == GM_ERR_OK) {
                out << "|s " << (text ? text : "");
                GM_MEMORY_free(text);
            } else if (GM_ATTRIB_ask_vectors(attrib, field, &n, &vectors) == GM_ERR_OK) {
                out << "|v";
                for (int i = 0; i < n; ++i)
                    out << ' ' << vectors[i].coord[0] << ' ' << vectors[i].coord[1] << ' ' << vectors[i].coord[2];
                GM_MEMORY_free(vectors);
            } else {
                break;
            }
        }
        return out.str();
    }

    static Entity EntityOf(int tag) {
        Entity e;
        e.tag = tag;
        int n = 0;
        GM_tag_t* a = nullptr;
        if (GM_ENTITY_ask_attribs(tag, 0, &n, &a) == GM_ERR_OK && a)
            for (int i = 0; i < n; ++i) e.attributes.push_back(Render(a[i]));
        GM_MEMORY_free(a);
        std::sort(e.attributes.begin(), e.attributes.end());
        return e;
    }
};

// The partition is as the snapshot found it, tag by tag, and nothing made
// since is left in it.
inline void ExpectPartitionAsBefore(const PartitionSnapshot& before) {
    const PartitionSnapshot after = PartitionSnapshot::Of(before.partition);
    EXPECT_EQ(after.bodies, before.bodies);
    ASSERT_EQ(after.entities.size(), before.entities.size());
    for (std::size_t i = 0; i < before.entities.size(); ++i) {
        EXPECT_EQ(after.entities[i].tag, before.entities[i].tag) << "entity " << i;
        EXPECT_EQ(after.entities[i].attributes, before.entities[i].attributes) << "tag " << before.entities[i].tag;
    }
    EXPECT_EQ(before.MadeSinceAndAlive(), std::vector<int>{});
}
