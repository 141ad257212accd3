// The face-index attribute: one int on a face or edge, the index of the
// offset-surface record it belongs to. It follows its entity through copies,
// so the faces of an offset sheet find the records of the faces they came from.
#pragma once

namespace surface {

// Sets the entity's index, creating the attribute when it has none.
int JMSetFaceIndexAttribute(int entity, int index);
// The entity's index, -1 when it has no such attribute.
int JMGetFaceIndexAttribute(int entity, int* index);
int JMDeleteFaceIndexAttributes(int entity);

}  // namespace surface
