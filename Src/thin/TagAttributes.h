// Tag attributes: one int on a face, edge or vertex (field 0 of the
// definition FuAskTagAttdef) naming the entity it stood for before a copy,
// thickening or imprint. The kernel carries the value to the entities it
// derives from a tagged one; the feature reads it afterwards and detaches it.
//
// Every function returns the kernel's error code (0 success) and stops at
// the first failing call; nothing is reported here.
#pragma once

extern "C" {

// Tags the face with its own tag and each untagged edge and vertex of the
// face with theirs.
int JMTagFaceEdgesAndVertices(int face);
// Deletes the tag attributes of the face, then of its edges and vertices.
int JMDetachTagTranstively(int face);

}  // extern "C"

// Tags the face with value (a new attribute, without looking for an existing
// one) and each untagged edge and vertex of the face with its own tag.
int JMTagFaceEdgesAndVerticesWithValue(int face, int value);
// Deletes every tag attribute of the entity (none is no error).
int JMDetachTag(int entity);
// 0 with *value set when the entity's first tag attribute holds exactly one
// int; kTagValueMissing when it has none or a malformed one (*value is left
// as it was).
constexpr int kTagValueMissing = 3;
int JMAskTagValue(int entity, int* value);
