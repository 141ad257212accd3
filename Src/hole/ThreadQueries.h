// What the hole and thread commands ask of the thread tables: the row of a
// diameter, a thread's designation and diameters, whether a diameter is a
// thread size. Lookups load the tables on demand; those that take a loaded
// flag hand it back for JMClearThreadDiametersInfo, the others unload what
// they loaded. Designation outputs of char* take at least kThreadTextSize
// bytes and never receive more.
#pragma once

#include "hole/ThreadRecords.h"

extern "C" int JMGetThreadDiamInfo(double value, int entryIndex, int whichValue, int unit, double* diameterOut,
                                   int* classOut, char* designationOut, char* loadedOut);
extern "C" int JMGetThreadEntryInfo(double nominal, double value, int classKey, int whichValue, int unit,
                                    double* diameterOut, double* value1Out, double* value2Out,
                                    GUserText* designationOut, char* loadedOut);
extern "C" int JMGetPitchDiamInfo(double value, int mode, int unit, int classKey, int kindMask, double* valueOut,
                                  char* designationOut, int* entryIndexOut, char* loadedOut);
extern "C" int JMGetDBPitchDiameter(double value, int mode, int unit, int classKey, double* valueOut, char* loadedOut);
extern "C" int JMValidThreadDiameter(double diameter, int unit, int kindMask, int* entryIndexOut);
extern "C" int JMGetThreadType(int unit, const double* diameter, int classKey, int mode, double* valueOut,
                               GUserText* designationOut);
// The thread diameter (database units) of a diameter or, failing that, a
// designation: value2 of the row for valueSelector 1, value1 otherwise. The
// info's values that are not above 0 are filled from the row. 0 found, 1 not
// found, or a failing HRESULT.
int QXGetThreadDiameterFromParameters(const double* diameter, const char* designation, int valueSelector, int unit,
                                      double* diameterOut, JMThreadInfo* info);
