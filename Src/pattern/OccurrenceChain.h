// The chain of a feature-copy pattern's occurrences: each occurrence takes
// the body of the one before it as its body input, so that they apply one
// after another on the part body.
#pragma once

#include <com/com.h>

// Sets the occurrence's body input to the previous object (none: the input
// holds no object) and tells the previous result which feature follows it.
HRESULT ConnectOccurrenceToPrevious(IUnknown* occurrence, IUnknown* previous);

// Connects a single occurrence, or every occurrence of a group in order, to
// its predecessor: the end object of previous when given, else start, else
// nothing. The fourth argument is not read.
HRESULT ReconnectOccurrenceChain(IUnknown* start, IUnknown* previous, IUnknown* target, IUnknown* unused);
