// The two free ends of an open wire body (the start and the end), for the
// builders that grow walls from a profile: ribs, webs and cool vent bars.
#pragma once

struct WireEnds {
    int start;
    int end;
};
static_assert(sizeof(WireEnds) == 8);

// The wire's start and end vertices: 1 found, 0 not (ends zeroed), also for
// a wire with more or fewer than two free ends or a ring edge. With
// useAttributes the START and END attributes of the free vertices decide
// (a vertex with neither is passed over; two of one kind fail), and with
// deleteAttributes they are taken off; otherwise the free vertex that starts
// its edge is the start.
int JMGetWireStartEndVertices(int wire, WireEnds* ends, int useAttributes, int deleteAttributes);
