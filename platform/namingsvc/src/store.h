// Names as kernel attributes (internal to the naming services).
#pragma once

#include "names.h"

#include <vector>

namespace nm {

struct Attdefs {
    int name;   // generated names: ints {feature id, role, key, subkey}
    int bound;  // bound names: ints {feature id}, string bind function, ints key bytes
    int ptd;    // parent links: ints {parent tag, parent's first name id}
};

Attdefs attdefs();
std::vector<int> attribsOf(int entity, int attdef);
std::vector<Name> namesOf(int entity);
// Whether namesOf(entity) holds a name, read more cheaply for the usual
// entity whose first name attribute is a well-formed generated name.
bool isNamed(int entity);
// The ints of the entity's first name attribute when that is a well-formed
// generated name (feature id, role, key, subkey), else none: one attribute
// read.
std::vector<int> firstGeneratedName(int entity);
// The faces of the body without a name, in the body's order; after the body
// named last, only the faces changed since it was named are read
// (unnamed_faces.cpp).
std::vector<int> unnamedFaces(int body);
// The faces of the body whose names may have changed since it was named
// last (every face when that is not known), in the body's order: the faces
// unnamedFaces reads.
std::vector<int> changedFaces(int body);
// Notes that the body's unnamed faces were just given names (named: those
// faces): the next unnamedFaces of the body reads what changes from now on.
void facesNamed(int body, const std::vector<int>& named);
// How the names' reads go (TARNBROOK_ATTRIB_INDEX, read once): 0 every
// attribute read, 1 from the kernel's attribute index and change records
// (the default), 2 as 1 and compared with the reads of every attribute.
int readsRoute();
// A difference found in route 2: counted (NmTestUnnamedFacesRoute) and
// reported on stderr.
void reportReadsMismatch(const char* what, int entity);
// Adds a name (once); on an entity marked for renaming the names of the
// same feature go first (see NmMarkForRenaming).
int addName(int entity, const Name& n);
int markForRenaming(int entity);
int clearRenameMarks(int entity);
int removeNames(int entity);
int replaceNames(int entity, const std::vector<Name>& names);
int classOf(int entity);
std::vector<int> ask(int (*f)(int, int*, int**), int entity);
std::vector<int> entitiesOfClass(int body, int cls);
std::vector<int> adjacentFaces(int entity);
int owningBody(int entity);

// Within a resolution batch (NmBeginResolveBatch) the names of an entity and
// the members of a body's class are read from the kernel once; outside one
// they are read each time into `scratch`. Any name written drops what the
// batch holds.
const std::vector<Name>& namesForResolution(int entity, std::vector<Name>& scratch);
const std::vector<int>& membersForResolution(int body, int cls, std::vector<int>& scratch);
const std::vector<int>& adjacentForResolution(int entity, std::vector<int>& scratch);
void dropResolutionBatch();
void beginResolutionBatch();
void endResolutionBatch();

}  // namespace nm
