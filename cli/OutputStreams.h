#pragma once

#include <juce_core/juce_core.h>

/** What became of syx2qvel's standard output and error: a write that failed (a full disk, a pipe
    whose reader has gone) fails the command, whatever it did besides.
*/
namespace outputstreams
{
/** Lets a write to a pipe that nobody reads fail with an error, instead of ending the process
    with SIGPIPE, so that it can be reported (nothing on Windows, which has no such signal).
*/
void install();

/** Flushes standard output and error and gives `exitCode` when everything written to them
    arrived. Otherwise gives 1, after saying on standard error, when that can still be written,
    "cannot write to standard output: " and the system's reason, followed by " (" + `done` + ")"
    when `done` is given: what the command did all the same ("the collection was written: ...").
    Said once: a later call gives 1 and says nothing more.
*/
int finish (int exitCode, const juce::String& done = {});
} // namespace outputstreams
