// Setting the feature ids an entity's names carry (around a kernel
// operation that replaces entities).
#pragma once

extern "C" {

// Sets the feature ids the entity's names carry, in name order: the first
// count names take ids[0 .. count-1], further names keep theirs. 0, or
// negative (no entity, count negative or ids missing).
int NmSetFeatureIds(int entity, const int* ids, int count);
// The same on an entity that replaces another whose ids were asked before
// an operation (all of them, beyond any buffer's capacity).
int NmSetFeatureIdsOnNewEntity(int entity, const int* ids, int count);

}  // extern "C"
