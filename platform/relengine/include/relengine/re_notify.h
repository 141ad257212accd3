// Property notification and undo recording of the relationship engine.
#pragma once

#include <com/hresult.h>

extern "C" {
// Property notification and undo recording held back around work that
// changes the properties of several objects at once. Each pair nests:
// suspended while its count is above 0; a closing call without its opening
// one is E_UNEXPECTED. The flags of the undo pair are passed on unread.
HRESULT ReSuspendPropertyNotify();
HRESULT ReResumePropertyNotify();
HRESULT ReBeginUndoSuspend(int flags);
HRESULT ReEndUndoSuspend(int flags);
// How deep each is suspended now.
int ReAskPropertyNotifySuspensions();
int ReAskUndoSuspensions();

}  // extern "C"
