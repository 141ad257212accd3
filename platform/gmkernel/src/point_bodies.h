// The minimum bodies made of point entities (GM_POINT_ask_vertex).
#pragma once

// Notes the minimum body made of a point entity.
void gmkNotePointBody(int point, int body);
